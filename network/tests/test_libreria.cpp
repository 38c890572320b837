// Libraries: a new library, the library record and file (round trip, progress, damaged files),
// the walks over the group trees, the searches, the loaded libraries with their look-ups, and
// the start-up loading of the library files beside the program.

#include "CatalogoKit.h"
#include "RecordBytes.h"

#include "DateTime.h"
#include "Guid.h"
#include "Localizzazione.h"
#include "UIServices.h"
#include "ValuteNazioni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace catkit;

namespace {

// WriteRecord works on a const library and leaves Modified alone, whereas SaveToStream stamps it.
// Comparing a library just read with its source bytes therefore has to go through here, or the new
// time would make them differ.
QByteArray WrittenRecord(const TLibreria& library) {
    TMemoryStream out;
    library.WriteRecord(out);
    return out.Bytes();
}

// The codes of items, in order.
template <class TItems> QStringList Codes(const TItems& items) {
    QStringList codes;
    for (const auto* item : items)
        codes.append(item->Code);
    return codes;
}

// Begins and steps go into one list, so a test checks their order and interleaving as well as
// their number.
class TProgressLog : public IProgressSink {
public:
    void BeginProgress(int stepCount, const QString& caption) override {
        Log.append(QStringLiteral("begin %1 %2").arg(stepCount).arg(caption));
    }
    void StepProgress() override { Log.append(QStringLiteral("step")); }
    QStringList Log;
};

// Scripted UI services for one test.
class TUIScope {
public:
    // The destructor sets the services to null and doesn't restore earlier ones, so two scopes
    // must not overlap in one test.
    TUIScope() { SetUIServices(&UI); }
    ~TUIScope() { SetUIServices(nullptr); }
    // Gives the texts of the requests in order and checks on the way that each is an error message
    // with only an OK button. A request of another kind fails the test but is still listed, so the
    // comparison that follows shows it too.
    QStringList Errors() const {
        QStringList texts;
        for (const TUIRequest& r : UI.Requests()) {
            EXPECT_EQ(r.MsgKind, TMsgKind::Error);
            EXPECT_EQ(r.Buttons, TMsgButtons::Ok);
            texts.append(r.Text);
        }
        return texts;
    }
    TScriptedUIServices UI;
};

// A small library: device groups "ANTENNE" (a sub-group "Pali" with a tap and a connector,
// then its own amplifier) and "Prese" (a link-to tool in a nested group); cable groups "Coassiali"
// (two coax items, one multiple coax of 4) and "Fibre" (a fibre).
std::unique_ptr<TLibreria> SmallLibrary() {
    // The tests below count on the exact shape of this tree. Walks take sub-groups first, which
    // gives the devices XABY, F-CONN, AMP1, LINK and the cables RG6, RG11, RG6x4, SM1: four of
    // each, one connector among the devices.
    auto library = std::make_unique<TLibreria>();
    library->ShortDescription = QStringLiteral("Piccola");
    auto& antenne = static_cast<TGruppoDispositivi&>(library->DeviceGroups->Add(
        std::make_unique<TGruppoDispositivi>(QStringLiteral("ANTENNE"), QStringLiteral("a"))));
    auto& pali = static_cast<TGruppoDispositivi&>(
        antenne.SubGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Pali"), QString())));
    auto tap = MakeItem<TDerivatoreLibreria>(QStringLiteral("XABY"), {cpIngresso, cpUscita});
    // The accented capital lets the search tests show which letters are matched regardless of
    // case.
    tap->Maker = QStringLiteral("Émile");
    pali.Items->Add(std::move(tap));
    pali.Items->Add(MakeItem<TConnettoreLibreria>(QStringLiteral("F-CONN")));
    auto amp = MakeItem<TAmplificatoreLibreria>(QStringLiteral("AMP1"), {cpIngresso, cpUscitaAmpli});
    // The only description set here, so a search for "PALO" can match just this item.
    amp->Description = QStringLiteral("amplificatore da palo");
    antenne.Items->Add(std::move(amp));
    auto& prese = static_cast<TGruppoDispositivi&>(
        library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Prese"), QString())));
    auto& nested = static_cast<TGruppoDispositivi&>(
        prese.SubGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Attrezzi"), QString())));
    auto& deeper = static_cast<TGruppoDispositivi&>(
        nested.SubGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Link"), QString())));
    // Lies three groups down, Prese, Attrezzi, Link, so a walk that stops at the second level
    // misses it.
    deeper.Items->Add(MakeItem<TLinkToLibreria>(QStringLiteral("LINK"), {cpIngresso}));

    auto& coassiali = static_cast<TGruppoCavi&>(
        library->CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Coassiali"), QString())));
    coassiali.Items->Add(MakeCable<TCavoCoassialeLibreria>(QStringLiteral("RG6")));
    coassiali.Items->Add(MakeCable<TCavoCoassialeLibreria>(QStringLiteral("RG11")));
    auto multiple = MakeCable<TCavoCoassialeMultiploLibreria>(QStringLiteral("RG6x4"));
    // Tells this cable from other multiple ones: a query for 4 conductors finds it, one for 2
    // doesn't.
    multiple->ConductorCount = 4;
    coassiali.Items->Add(std::move(multiple));
    auto& fibre = static_cast<TGruppoCavi&>(
        library->CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Fibre"), QString())));
    fibre.Items->Add(MakeCable<TFibraOtticaLibreria>(QStringLiteral("SM1")));
    // Keeps the new library's own Guid but passes it on to the items, which is why it runs last.
    library->SetLibraryId(library->Guid, true);
    return library;
}

// ---- the library and its record ----------------------------------------------------------------

TEST(Library, NewLibrary) {
    TLibreria library;
    // A GUID text in braces: 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(library.Guid.size(), 38);
    EXPECT_TRUE(IsGuidText(library.Guid));
    EXPECT_EQ(library.Guid, library.Guid.toUpper());
    EXPECT_EQ(library.Currency, QStringLiteral("EUR"));
    EXPECT_EQ(library.Nation, QStringLiteral("ITA"));
    EXPECT_EQ(library.DeviceGroups->Count(), 0);
    EXPECT_EQ(library.CableGroups->Count(), 0);
    EXPECT_FALSE(library.IsMainCatalogue);
    // Creation time isn't filled in by the constructor; 0 stands until someone sets it.
    EXPECT_EQ(library.Created, 0);
    const QString before = library.Guid;
    library.NewId();
    EXPECT_NE(library.Guid, before);
}

// The values set first differ from those of a new library, so a field that was skipped in writing
// or reading would come back with its default and be noticed.
TEST(LibraryRecord, WrittenAndReadBackEqualAndByteIdentical) {
    auto library = SmallLibrary();
    library->Description = QStringLiteral("Descrizione");
    library->Author = QStringLiteral("Autore");
    library->Version = 12;
    library->Created = 44000.25;
    library->IsConversionLibrary = true;
    library->Currency = QStringLiteral("USD");
    library->Nation = QStringLiteral("FRA");
    library->AuxNumber = -3;
    library->AuxFlag = true;
    // Set only to show that the name isn't part of the record: the library read back has an empty
    // one.
    library->FileName = QStringLiteral("QMLib2.dat");

    // SaveToStream stamps Modified with the current time, so the value can't be known beforehand;
    // it is caught between two readings of the clock.
    const double before = NowAsNumber();
    TMemoryStream out;
    library->SaveToStream(out);
    const double after = NowAsNumber();
    EXPECT_GE(library->Modified, before);
    EXPECT_LE(library->Modified, after);

    TMemoryStream in(out.Bytes());
    TLibraryRead read = TLibreria::LoadFromStream(in);
    ASSERT_TRUE(read.IsComplete());
    const TLibreria& back = *read.Library;
    // Rewriting the library that was read must give the same bytes, which covers all written
    // fields at once, including those with no check of their own below.
    EXPECT_EQ(WrittenRecord(back), out.Bytes());
    EXPECT_EQ(back.Guid, library->Guid);
    EXPECT_EQ(back.Author, QStringLiteral("Autore"));
    EXPECT_EQ(back.Modified, library->Modified);
    EXPECT_EQ(back.AuxNumber, -3);
    EXPECT_TRUE(back.AuxFlag);
    EXPECT_TRUE(back.FileName.isEmpty());
    EXPECT_EQ(back.CountDevices(), library->CountDevices());
    EXPECT_EQ(back.CountCables(), library->CountCables());
    // Every item takes the stored identity of its library.
    back.ForEachDevice([&](TDispositivoLibreria& item) {
        EXPECT_EQ(item.LibraryId, library->Guid);
        return true;
    });
    // Groups that were read must know the list that now holds them, just as groups added by hand
    // do.
    EXPECT_EQ(back.DeviceGroups->Item(0).Owner, back.DeviceGroups.get());

    // The head of the record, field by field.
    const QByteArray head = TRecordBytes()
                                .Text(1, "TLibreria")
                                .Text(2, "1.0")
                                .Text(3, library->Guid.toLatin1().constData())
                                .Text(4, "Piccola")
                                .Text(5, "Descrizione")
                                .Text(6, "Autore")
                                .Int(7, 12)
                                .Real(8, 44000.25)
                                .Real(9, library->Modified)
                                .Bool(10, false)
                                .Bool(11, true)
                                .Text(12, "USD")
                                .Text(13, "FRA")
                                .Int(14, -3)
                                .Bool(15, true)
                                .Bool(16, false)
                                .Text(1, "TListGruppiLibreria")
                                .Text(2, "1.0")
                                .Int(3, 2)
                                .Text(4, "TGruppoDispositivi")
                                .Text(1, "ANTENNE")
                                .Text(2, "a")
                                .Text(1, "TGruppoDispositivi")
                                .Text(2, "1.0")
                                .Text(1, "TListDispositiviLibreria")
                                .Bytes();
    // Only the beginning is compared; the rest is covered by the round trip above.
    EXPECT_TRUE(out.Bytes().startsWith(head));
}

TEST(LibraryRecord, ReadingReportsProgressPerTopLevelList) {
    auto library = SmallLibrary();
    // An empty third cable group makes the two lists differ in length, 2 device groups against 3
    // cable groups, so mixed-up counts would show. It also proves that a group without items still
    // takes a step.
    library->CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Vuoto"), QString()));
    TMemoryStream out;
    library->SaveToStream(out);
    TProgressLog log;
    TMemoryStream in(out.Bytes());
    TLibraryRead read = TLibreria::LoadFromStream(in, &log);
    ASSERT_TRUE(read.IsComplete());
    const QString caption = MessageText(285);
    // One begin and its steps for each of the two lists. Pali and the other nested groups take no
    // step of their own, otherwise the device list would report more than 2.
    EXPECT_EQ(log.Log, QStringList({QStringLiteral("begin 2 ") + caption, "step", "step",
                                    QStringLiteral("begin 3 ") + caption, "step", "step", "step"}));
    // The sink is a local object that the library may outlive, so reading must leave no link to it
    // behind.
    EXPECT_FALSE(read.Library->HasProgressSinks());
}

TEST(LibraryRecord, FileCutInsideTheCableGroups) {
    auto library = SmallLibrary();
    TMemoryStream out;
    library->SaveToStream(out);
    const QByteArray bytes = out.Bytes();
    // The cut falls in the last cable group, when the device groups and the whole of Coassiali
    // have already gone by.
    const qsizetype cut = bytes.indexOf("SM1"); // inside the fibre group
    // indexOf gives -1 when the text is absent, and left(-1) would then hand over the full record,
    // so the test stops here in that case.
    ASSERT_GT(cut, 0);

    TUIScope ui;
    TMemoryStream in(bytes.left(cut));
    TLibraryRead read = TLibreria::LoadFromStream(in);
    EXPECT_EQ(read.State, TLibraryReadState::Damaged);
    EXPECT_FALSE(read.IsComplete());
    EXPECT_EQ(ui.Errors(), QStringList({MessageText(134)}));
    EXPECT_EQ(MessageText(134), QStringLiteral("Formato del file non valido"));
    // A damaged record still yields a library holding what was read before the break, so callers
    // must look at State and not only at the pointer.
    ASSERT_TRUE(read.Library);
    EXPECT_EQ(read.Library->ShortDescription, QStringLiteral("Piccola"));
    EXPECT_EQ(read.Library->CountDevices(), library->CountDevices());
    // The list being read at the break is dropped as a whole: Coassiali was complete, yet it isn't
    // kept.
    EXPECT_EQ(read.Library->CableGroups->Count(), 0);
}

// Damage takes the bytes by value, so each case spoils its own copy of the same good record. A
// plain function pointer is enough because the lambdas capture nothing.
struct TDamageCase {
    const char* Name;
    QByteArray (*Damage)(QByteArray);
};

TEST(LibraryRecord, DamagedRecordsAreReportedNeverHalfComplete) {
    // The replaced class names keep their length, for example TGruppoCavi and TGruppoXxxx with 11
    // characters each, so nothing behind them shifts and the name alone is what the reader meets
    // as wrong.
    const TDamageCase cases[] = {
        {"another class", [](QByteArray b) { return b.replace("TLibreria", "TLibrerix"); }},
        {"unknown group class", [](QByteArray b) { return b.replace("TGruppoCavi", "TGruppoXxxx"); }},
        {"unknown item class",
         [](QByteArray b) { return b.replace("TFibraOtticaLibreria", "TFibraOtticaLibrerix"); }},
        {"empty", [](QByteArray) { return QByteArray(); }},
        {"cut in the head", [](QByteArray b) { return b.left(40); }},
    };
    auto library = SmallLibrary();
    TMemoryStream out;
    library->SaveToStream(out);
    for (const TDamageCase& c : cases) {
        // A scope for each case starts with no requests, so the size below counts the messages of
        // that case only: one, however the record is damaged.
        TUIScope ui;
        TMemoryStream in(c.Damage(out.Bytes()));
        TLibraryRead read = TLibreria::LoadFromStream(in);
        EXPECT_EQ(read.State, TLibraryReadState::Damaged) << c.Name;
        EXPECT_EQ(ui.Errors().size(), 1) << c.Name;
    }
}

// A library record whose device tree nests depth groups deep.
QByteArray NestedRecord(int depth) {
    // After each Add the loop moves on to the sub-group list of the group just added, so a depth
    // of 3 gives one chain N, N, N and not three neighbours. Depth 0 leaves the tree empty.
    TLibreria library;
    TListGruppiLibreria* list = library.DeviceGroups.get();
    for (int i = 0; i < depth; ++i)
        list =
            list->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("N"), QString())).SubGroups.get();
    TMemoryStream out;
    library.WriteRecord(out);
    return out.Bytes();
}

// MaxDepth itself is still allowed and one more level is refused. The limit belongs to the reader:
// WriteRecord writes the deeper tree without complaint, which is how the test gets its bytes. The
// scope is there to take the message of the damaged read.
TEST(LibraryRecord, GroupNestingIsBounded) {
    TUIScope ui;
    TMemoryStream fine(NestedRecord(TGruppoLibreria::MaxDepth));
    EXPECT_TRUE(TLibreria::LoadFromStream(fine).IsComplete());
    TMemoryStream deep(NestedRecord(TGruppoLibreria::MaxDepth + 1));
    EXPECT_EQ(TLibreria::LoadFromStream(deep).State, TLibraryReadState::Damaged);
}

TEST(LibraryFile, SavedAndLoadedThroughAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lib.dat"));
    auto library = SmallLibrary();
    library->SaveToFile(path);
    TLibraryRead read = TLibreria::LoadFromFile(path);
    ASSERT_TRUE(read.IsComplete());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the record and nothing around it, so its bytes can be compared directly with
    // those of the library read back.
    EXPECT_EQ(WrittenRecord(*read.Library), file.readAll());

    // Installed only for the failing load, to show that a file that can't be opened sends no
    // message. The reason is left in Error for the caller to report, unlike a damaged record,
    // which the reader announces itself.
    TUIScope ui;
    TLibraryRead missing = TLibreria::LoadFromFile(dir.filePath(QStringLiteral("none.dat")));
    EXPECT_EQ(missing.State, TLibraryReadState::NotOpened);
    EXPECT_FALSE(missing.Library);
    EXPECT_FALSE(missing.Error.isEmpty());
    EXPECT_TRUE(ui.UI.Requests().isEmpty());
}

// ---- walks ---------------------------------------------------------------------------------------

TEST(LibraryWalks, CountsCollectionsAndWalkOrder) {
    auto library = SmallLibrary();
    EXPECT_EQ(library->CountDevices(), 4);
    // F-CONN is the one left out of the four.
    EXPECT_EQ(library->CountDevicesWithoutConnectors(), 3);
    EXPECT_EQ(library->CountCables(), 4);
    // Counts the sub-groups too but leaves connectors out: ANTENNE holds XABY, F-CONN and AMP1,
    // which makes 2.
    EXPECT_EQ(TLibreria::CountGroupDevices(library->DeviceGroups->Item(0)), 2);
    EXPECT_EQ(Codes(library->GetAllDeviceItems(true)), QStringList({"XABY", "F-CONN", "AMP1", "LINK"}));
    EXPECT_EQ(Codes(library->GetAllDeviceItems(false)), QStringList({"XABY", "AMP1", "LINK"}));
    EXPECT_EQ(Codes(library->GetConnectorItems()), QStringList({"F-CONN"}));
    EXPECT_EQ(Codes(library->GetAllCableItems()), QStringList({"RG6", "RG11", "RG6x4", "SM1"}));

    // The only tool item lies three groups down.
    EXPECT_TRUE(library->HasToolItems());
    // A group without items must not count as holding tools.
    TLibreria plain;
    plain.DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("G"), QString()));
    EXPECT_FALSE(plain.HasToolItems());

    // Items of a cable group that stands among the device groups are no device items.
    auto& stray = static_cast<TGruppoCavi&>(
        library->DeviceGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Stray"), QString())));
    stray.Items->Add(MakeCable<TCavoCoassialeLibreria>(QStringLiteral("STRAY")));
    EXPECT_EQ(library->CountDevices(), 4);
    EXPECT_EQ(library->CountCables(), 4);

    // With true the new identity goes to the library and down to its items, cables as well as
    // devices.
    library->SetLibraryId(LibraryIds::MainCatalogue, true);
    EXPECT_EQ(library->Guid, LibraryIds::MainCatalogue);
    EXPECT_EQ(library->FindCable(QStringLiteral("SM1"))->LibraryId, LibraryIds::MainCatalogue);
    // With false only the library changes; the items keep the identity from the call before, as
    // the next check shows.
    library->SetLibraryId(LibraryIds::Tools, false);
    EXPECT_EQ(library->FindDevice(QStringLiteral("AMP1"))->LibraryId, LibraryIds::MainCatalogue);
}

// ---- searches ------------------------------------------------------------------------------------

struct TSearchCase {
    // An empty text, or AnyDeviceKind for the kind, leaves that filter out. Expected lists the
    // codes in walk order.
    const char* Name;
    QString Code, Article;
    uint8_t Kind;
    QString Maker, Description;
    QStringList Expected;
};

TEST(LibrarySearch, SearchDevicesFilters) {
    const auto library = SmallLibrary();
    // A device must pass all the filters given: "x" alone would find XABY, but together with the
    // amplifier kind nothing is left. Texts match anywhere inside a field, so "ab" finds XABY.
    // Plain letters match in either case, while an accented letter matches only itself.
    const TSearchCase cases[] = {
        {"everything", {}, {}, AnyDeviceKind, {}, {}, {"XABY", "F-CONN", "AMP1", "LINK"}},
        {"code in lower case", QStringLiteral("ab"), {}, AnyDeviceKind, {}, {}, {"XABY"}},
        {"article part", {}, QStringLiteral("art amp"), AnyDeviceKind, {}, {}, {"AMP1"}},
        {"kind", {}, {}, dkConnettore, {}, {}, {"F-CONN"}},
        {"kind and code", QStringLiteral("x"), {}, dkAmplificatore, {}, {}, {}},
        {"accented capital matches itself", {}, {}, AnyDeviceKind, QStringLiteral("ÉMI"), {}, {"XABY"}},
        {"accented capital does not match the small letter",
         {},
         {},
         AnyDeviceKind,
         QStringLiteral("émi"),
         {},
         {}},
        {"description", {}, {}, AnyDeviceKind, {}, QStringLiteral("PALO"), {"AMP1"}},
        {"short description", {}, {}, AnyDeviceKind, {}, QStringLiteral("short link"), {"LINK"}},
    };
    for (const TSearchCase& c : cases)
        EXPECT_EQ(Codes(library->SearchDevices(c.Code, c.Article, c.Kind, c.Maker, c.Description)),
                  c.Expected)
            << c.Name;
    EXPECT_EQ(Codes(library->SearchCables(QStringLiteral("rg"), {}, {}, {})),
              QStringList({"RG6", "RG11", "RG6x4"}));
    // The words "cable sm" aren't set by SmallLibrary; they come from the texts MakeCable gives
    // each cable.
    EXPECT_EQ(Codes(library->SearchCables({}, {}, {}, QStringLiteral("cable sm"))), QStringList({"SM1"}));
}

TEST(LibrarySearch, LookUpsAndGroupNames) {
    const auto library = SmallLibrary();
    EXPECT_EQ(library->FindDevice(QStringLiteral("AMP1"))->Kind, dkAmplificatore);
    // Look-ups by code want the exact code, letter case included, unlike the searches above.
    EXPECT_EQ(library->FindDevice(QStringLiteral("amp1")), nullptr);
    EXPECT_EQ(library->FindCable(QStringLiteral("RG11"))->Code, QStringLiteral("RG11"));
    // Kind tells what was found: 1 for a device, 2 for a cable, 0 with a null Item for nothing.
    // The whole article must match, again with its letter case.
    EXPECT_EQ(library->FindItemByArticle(QStringLiteral("ART LINK")).Kind, 1);
    const TArticleMatch cable = library->FindItemByArticle(QStringLiteral("CAVO SM1"));
    EXPECT_EQ(cable.Kind, 2);
    EXPECT_EQ(cable.Item->Code, QStringLiteral("SM1"));
    EXPECT_EQ(library->FindItemByArticle(QStringLiteral("cavo sm1")).Kind, 0);
    EXPECT_EQ(library->FindItemByArticle(QStringLiteral("cavo sm1")).Item, nullptr);

    // The answer is the top-level group, not the one that holds the item: XABY lies in Pali but
    // gives Antenne. Device group names come back with a capital first letter and the rest small,
    // so the stored ANTENNE isn't returned as it stands.
    EXPECT_EQ(library->DeviceGroupNameOf(QStringLiteral("XABY")), QStringLiteral("Antenne"));
    EXPECT_EQ(library->DeviceGroupNameOf(QStringLiteral("LINK")), QStringLiteral("Prese"));
    EXPECT_EQ(library->DeviceGroupNameOf(QStringLiteral("NONE")), QString());
    EXPECT_EQ(library->CableGroupNameOf(QStringLiteral("RG6x4")), QStringLiteral("Coassiali"));
    // XABY is a device code, so the cable look-up doesn't know it and answers with an empty name.
    EXPECT_EQ(library->CableGroupNameOf(QStringLiteral("XABY")), QString());

    // Here the group name is compared regardless of case, and the items of its sub-groups are
    // included.
    EXPECT_EQ(Codes(library->GetGroupArticles(QStringLiteral("antenne"))),
              QStringList({"XABY", "F-CONN", "AMP1"}));
    // An empty name stands for all groups, devices first and then cables.
    EXPECT_EQ(Codes(library->GetGroupArticles(QString())),
              QStringList({"XABY", "F-CONN", "AMP1", "LINK", "RG6", "RG11", "RG6x4", "SM1"}));
    // Both filters count: AMP1 and SM1 contain a "1" too but lie in other groups.
    EXPECT_EQ(Codes(library->SearchInGroups(QStringLiteral("1"), {}, QStringLiteral("COASSIALI"), {}, {})),
              QStringList({"RG11"}));

    const TDispositivoLibreria& tap = *library->FindDevice(QStringLiteral("XABY"));
    // The device asked about is never part of its own answer, and no other one here has its
    // connection points.
    EXPECT_TRUE(library->SameLayoutDevices(tap).empty());
    // RG6 itself is left out, and RG6x4 is of another kind although it is a coaxial cable too.
    EXPECT_EQ(Codes(library->SameKindCables(*library->FindCable(QStringLiteral("RG6")))),
              QStringList({"RG11"}));
}

// The first item of the code in walk order and the name of the top-level group that holds it,
// found by walking the trees here (the answers the look-ups by code must give).
template <class TItem, class TGroup>
std::pair<const TItem*, QString> WalkedAnswer(const TListGruppiLibreria& groups, const QString& code) {
    // A std::function because the lambda calls itself by name. Sub-groups come before the group's
    // own items, the same order the library's walks use; turning it round would change which of
    // several equal codes is found.
    std::function<const TItem*(const TGruppoLibreria&)> walk =
        [&](const TGruppoLibreria& group) -> const TItem* {
        for (const auto& sub : *group.SubGroups)
            if (const TItem* found = walk(*sub)) return found;
        // A group of the other kind has no items to offer here, but its sub-groups have already
        // been searched.
        if (const auto* own = dynamic_cast<const TGroup*>(&group))
            for (const auto& item : *own->Items)
                if (item->Code == code) return item.get();
        return nullptr;
    };
    // Names the top-level group even when the item was found deeper, as the look-ups do.
    for (const auto& top : groups)
        if (const TItem* found = walk(*top)) return {found, top->Name};
    return {nullptr, QString()};
}

TEST(LibrarySearch, LookUpsByCodeAnswerAsTheWalkWhileTheCatalogueChanges) {
    // Codes met more than once: in a sub-group (walked before its group's own items), in its
    // group and in a later top-level group; a cable code in two top-level groups.
    TLibreria library;
    auto& antennas = static_cast<TGruppoDispositivi&>(library.DeviceGroups->Add(
        std::make_unique<TGruppoDispositivi>(QStringLiteral("ANTENNE"), QString())));
    auto& sub = static_cast<TGruppoDispositivi&>(
        antennas.SubGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Sub"), QString())));
    auto& outlets = static_cast<TGruppoDispositivi&>(
        library.DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("prese"), QString())));
    auto& coax = static_cast<TGruppoCavi&>(
        library.CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Coassiali"), QString())));
    auto& others = static_cast<TGruppoCavi&>(
        library.CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Altri"), QString())));
    sub.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("DUP")));
    antennas.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("DUP")));
    antennas.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("ONE")));
    outlets.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("DUP")));
    outlets.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("TWO")));
    others.Items->Add(MakeCable<TCavoCoassialeLibreria>(QStringLiteral("RG6")));
    coax.Items->Add(MakeCable<TCavoCoassialeLibreria>(QStringLiteral("RG6")));
    coax.Items->Add(MakeCable<TCavoCoassialeLibreria>(QStringLiteral("RG11")));

    // NEW and ZED exist only after later steps, "dup" checks that case matters, and the empty code
    // finds nothing until an item's code is cleared. Asking for absent codes at each step also
    // catches an index that remembers a miss for too long.
    const QStringList codes{"DUP", "ONE", "TWO", "NEW", "ZED", "RG6", "RG11", "dup", ""};
    struct TStep {
        const char* Name;
        std::function<void()> Change;
    };
    // Each step works on the tree the earlier ones left, so the order matters: sub is gone once
    // the sub-group list is replaced, and no later step may touch it. DUP shows the effect: it is
    // found in sub, then in ANTENNE when the item is taken out, in sub again after the new one is
    // added, and in ANTENNE once that code is cleared. Codes are changed directly on the item,
    // without a call to the list or the library.
    const TStep steps[] = {
        {"as built", [] {}},
        {"the sub-group's item taken out", [&] { sub.Items->Extract(0); }},
        {"an item added to the sub-group",
         [&] { sub.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("DUP"))); }},
        {"a code assigned", [&] { antennas.Items->Item(1).Code = QStringLiteral("NEW"); }},
        {"a code cleared", [&] { sub.Items->Item(0).Code.clear(); }},
        {"a top-level group added",
         [&] {
             auto& last = static_cast<TGruppoDispositivi&>(library.DeviceGroups->Add(
                 std::make_unique<TGruppoDispositivi>(QStringLiteral("z"), QString())));
             last.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("ZED")));
         }},
        {"a sub-group list replaced", [&] { antennas.SubGroups = std::make_unique<TListGruppiLibreria>(); }},
        {"a cable taken out", [&] { others.Items->Extract(0); }},
        {"the items of a group replaced",
         [&] { outlets.Items = std::make_unique<TListDispositiviLibreria>(); }},
    };
    for (const TStep& step : steps) {
        step.Change();
        // Enough look-ups at every step for the answers to come from the index.
        for (int round = 0; round < 20; ++round)
            for (const QString& code : codes) {
                // The expected answer is walked afresh for each look-up, so it can't be out of
                // date itself.
                const auto device =
                    WalkedAnswer<TDispositivoLibreria, TGruppoDispositivi>(*library.DeviceGroups, code);
                ASSERT_EQ(library.FindDevice(code), device.first) << step.Name << ": " << code.toStdString();
                // Builds the name the way the device look-up gives it: "prese" becomes "Prese" and
                // "ANTENNE" becomes "Antenne". Cable group names are compared as stored.
                ASSERT_EQ(library.DeviceGroupNameOf(code),
                          device.first ? device.second.left(1).toUpper() + device.second.mid(1).toLower()
                                       : QString())
                    << step.Name << ": " << code.toStdString();
                const auto cable = WalkedAnswer<TCavoLibreria, TGruppoCavi>(*library.CableGroups, code);
                ASSERT_EQ(library.FindCable(code), cable.first) << step.Name << ": " << code.toStdString();
                ASSERT_EQ(library.CableGroupNameOf(code), cable.second)
                    << step.Name << ": " << code.toStdString();
            }
    }
    // The first item of a code wins: the sub-group's before its group's and the later group's.
    EXPECT_EQ(library.DeviceGroupNameOf(QStringLiteral("NEW")), QStringLiteral("Antenne"));
    // The RG6 of the other group was taken out in an earlier step, so this is the one that
    // remains.
    EXPECT_EQ(library.FindCable(QStringLiteral("RG6")), &coax.Items->Item(0));
}

// ---- loaded libraries ----------------------------------------------------------------------------

TEST(LoadedLibraries, LookUpsAcrossLibrariesAndTheProject) {
    // Both libraries hold the same codes under different Guids, and the project repeats XABY, so a
    // code alone never tells where an item belongs.
    TListLibrerie libraries;
    TLibreria& first = libraries.Add(SmallLibrary());
    TLibreria& second = libraries.Add(SmallLibrary());
    second.IsMainCatalogue = true;
    TLibreria project;
    auto& group = static_cast<TGruppoDispositivi&>(
        project.DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("P"), QString())));
    group.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("XABY"), {cpIngresso, cpUscita}));
    libraries.SetProjectLibrary(&project);

    // The main library is known by its mark and not by its place in the list.
    EXPECT_EQ(libraries.GetMainLibrary(), &second);
    const TDispositivoLibreria* secondTap = second.FindDevice(QStringLiteral("XABY"));
    EXPECT_EQ(libraries.FindLibraryOfDevice(secondTap, false), &second);
    // The last argument decides whether the project's library is looked at; without it the
    // project's item belongs to no library.
    EXPECT_EQ(libraries.FindLibraryOfDevice(&group.Items->Item(0), false), nullptr);
    EXPECT_EQ(libraries.FindLibraryOfDevice(&group.Items->Item(0), true), &project);
    EXPECT_EQ(libraries.FindLibraryOfCable(second.FindCable(QStringLiteral("SM1")), true), &second);

    EXPECT_EQ(libraries.FindLibraryForDevice(second.Guid, QStringLiteral("XABY"), false), &second);
    // With the project allowed, its own item of that code goes before the library named by the
    // Guid. AMP1 isn't in the project, so the next look-up falls back to that library.
    EXPECT_EQ(libraries.FindLibraryForDevice(second.Guid, QStringLiteral("XABY"), true), &project);
    EXPECT_EQ(libraries.FindLibraryForDevice(second.Guid, QStringLiteral("AMP1"), true), &second);
    // An unknown Guid finds nothing, even though both loaded libraries have an AMP1.
    EXPECT_EQ(libraries.FindLibraryForDevice(QStringLiteral("{NONE}"), QStringLiteral("AMP1"), true),
              nullptr);
    EXPECT_EQ(libraries.FindLibraryForCable(first.Guid, QStringLiteral("RG6"), true), &first);

    // Three devices from each library without their connectors, then the project's one at the end.
    EXPECT_EQ(Codes(libraries.GetAllDevices(true, false)),
              QStringList({"XABY", "AMP1", "LINK", "XABY", "AMP1", "LINK", "XABY"}));
    EXPECT_EQ(libraries.GetConnectorItems(false).size(), 2u);
    // The project library may be one of the loaded ones: its items come once.
    libraries.SetProjectLibrary(&first);
    // With connectors each library has 4 devices, so 8 and not 12 shows that the first one isn't
    // added again as the project.
    EXPECT_EQ(libraries.GetAllDevices(true, true).size(), 8u);
    EXPECT_EQ(libraries.GetAllCables(true).size(), 8u);
    libraries.ClearProjectLibrary();
    EXPECT_EQ(libraries.GetProjectLibrary(), nullptr);

    const TDispositivoLibreria& tap = *first.FindDevice(QStringLiteral("XABY"));
    // The project is cleared by now and the tap itself doesn't count, which leaves the tap of the
    // second library.
    const TDeviceItems layouts = libraries.SameLayoutDevices(tap, false);
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0], secondTap);
    EXPECT_EQ(libraries.SameKindCables(*first.FindCable(QStringLiteral("SM1")), false).size(), 1u);
}

// ConnectorType is the name of a cable class without the "Libreria" ending of the library items,
// and Count is the number of conductors wanted.
struct TCableKindCase {
    QString ConnectorType;
    int Count;
    QStringList Expected;
};

TEST(LoadedLibraries, CablesOfAConnectorType) {
    TListLibrerie libraries;
    libraries.Add(SmallLibrary());
    // Type names are matched with their letter case, and the conductor count must be equal: RG6x4
    // has 4 and isn't offered for 2. ConnectorAny takes all the cables.
    const TCableKindCase cases[] = {
        {ConnectorAny, 0, {"RG6", "RG11", "RG6x4", "SM1"}},
        {QStringLiteral("TCavoCoassiale"), 1, {"RG6", "RG11"}},
        {QStringLiteral("TCavoCoassialeMultiplo"), 4, {"RG6x4"}},
        {QStringLiteral("TCavoCoassialeMultiplo"), 2, {}},
        {QStringLiteral("tcavocoassiale"), 1, {}},
        {QStringLiteral("TFibraOttica"), 1, {"SM1"}},
    };
    for (const TCableKindCase& c : cases)
        EXPECT_EQ(Codes(libraries.GetCablesOfKind(c.ConnectorType, c.Count, false)), c.Expected)
            << c.ConnectorType.toStdString();

    // The same object seen through its interface, which answers with a code and a library Guid
    // instead of a pointer to the item.
    const TCableCatalogue& catalogue = libraries;
    const QString guid = libraries.Item(0).Guid;
    EXPECT_EQ(catalogue.FirstCable(QStringLiteral("TFibraOttica"), 1),
              (TCableArticle{QStringLiteral("SM1"), guid}));
    EXPECT_FALSE(catalogue.FirstCable(QStringLiteral("TCavoGrafico"), 1).has_value());
    EXPECT_EQ(catalogue.FindCable(QStringLiteral("RG11"), guid),
              (TCableArticle{QStringLiteral("RG11"), guid}));
    // The code exists but not in a library of that Guid; the pair has to match. In the next check
    // the Guid is right and the code is a device's.
    EXPECT_FALSE(catalogue.FindCable(QStringLiteral("RG11"), QStringLiteral("{OTHER}")).has_value());
    EXPECT_FALSE(catalogue.FindCable(QStringLiteral("XABY"), guid).has_value());
}

// ---- start-up loading ----------------------------------------------------------------------------

class StartupLoading : public ::testing::Test {
protected:
    // Ends with a slash because file names are simply appended to it.
    QString Folder() const { return FDir.path() + QLatin1Char('/'); }
    void Write(const QString& name, TLibreria& library) { library.SaveToFile(Folder() + name); }
    void WriteBytes(const QString& name, const QByteArray& bytes) {
        // The file is closed when it goes out of scope, so the bytes are written before a test
        // loads them. A failed ASSERT leaves only this helper and not the test that called it.
        QFile file(Folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // USD and ESP differ from the EUR and ITA of a new library, so a test can tell that the
    // start-up values were taken from this file.
    static std::unique_ptr<TLibreria> Main() {
        auto library = SmallLibrary();
        library->IsMainCatalogue = true;
        library->Currency = QStringLiteral("USD");
        library->Nation = QStringLiteral("ESP");
        return library;
    }
    static std::unique_ptr<TLibreria> Tools() {
        auto library = std::make_unique<TLibreria>();
        auto& group = static_cast<TGruppoDispositivi&>(
            library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("T"), QString())));
        group.Items->Add(MakeItem<TLinkFromLibreria>(QStringLiteral("FROM"), {cpUscitaSorgente}));
        return library;
    }
    // Adds to the fixture's Libraries, so a test that loads a second time brings a list of its
    // own.
    TStartupLibraries Load() { return LoadStartupLibraries(Libraries, Folder(), Currencies, nullptr); }
    // Message 153 as it stands, then the file and what is wrong with it.
    QString Missing(const QString& name, const QString& reason) const {
        // The reason is the full wording after the file name, which gives message 153, a line
        // break and for example '<folder>/<name>' is damaged.
        return MessageText(153) + QStringLiteral("\n'") + Folder() + name + QStringLiteral("' ") + reason;
    }

    TListLibrerie Libraries;
    TListValuta Currencies;
    TUIScope UI;

private:
    // Removed with its contents when the test ends, so each test starts with an empty folder.
    QTemporaryDir FDir;
};

TEST_F(StartupLoading, MainAndToolsWithTheirIdentities) {
    auto main = Main();
    Write(LibraryFiles::MainCatalogue, *main);
    Write(LibraryFiles::Tools, *Tools());
    const TStartupLibraries startup = Load();
    EXPECT_FALSE(startup.Terminate);
    EXPECT_TRUE(UI.Errors().isEmpty());
    ASSERT_EQ(Libraries.Count(), 2);
    // The file was saved with the Guid of a new library; loading puts the fixed identity in its
    // place, on the items as well.
    EXPECT_EQ(Libraries.Item(0).Guid, LibraryIds::MainCatalogue);
    EXPECT_EQ(Libraries.Item(0).FindDevice(QStringLiteral("AMP1"))->LibraryId, LibraryIds::MainCatalogue);
    // The bare file name, without the folder.
    EXPECT_EQ(Libraries.Item(0).FileName, LibraryFiles::MainCatalogue);
    EXPECT_EQ(Libraries.Item(1).Guid, LibraryIds::Tools);
    EXPECT_EQ(startup.CurrencyCode, QStringLiteral("USD"));
    EXPECT_EQ(startup.NationCode, QStringLiteral("ESP"));
    // A missing conversion library is no error: the pointer stays empty, no message appears and
    // the program goes on.
    EXPECT_FALSE(startup.ConversionLibrary);
}

TEST_F(StartupLoading, MissingToolsEndsAfterOneMessage) {
    Write(LibraryFiles::MainCatalogue, *Main());
    EXPECT_TRUE(Load().Terminate);
    EXPECT_EQ(UI.Errors(), QStringList({Missing(LibraryFiles::Tools, "does not exist")}));
}

TEST_F(StartupLoading, DamagedMainCatalogueCountsAsMissing) {
    TMemoryStream out;
    Main()->SaveToStream(out);
    // Ten bytes off the end are enough: the record must be complete to its last field.
    WriteBytes(LibraryFiles::MainCatalogue, out.Bytes().left(out.Size() - 10));
    Write(LibraryFiles::Tools, *Tools());
    EXPECT_TRUE(Load().Terminate);
    EXPECT_EQ(UI.Errors(),
              QStringList({MessageText(134), Missing(LibraryFiles::MainCatalogue, "is damaged")}));
    // What could be read from the damaged file isn't kept, and the good tools file isn't in the
    // list either.
    EXPECT_EQ(Libraries.Count(), 0);
}

TEST_F(StartupLoading, DamagedToolsCountsAsMissing) {
    Write(LibraryFiles::MainCatalogue, *Main());
    TMemoryStream out;
    Tools()->SaveToStream(out);
    WriteBytes(LibraryFiles::Tools, out.Bytes().left(out.Size() - 3));
    EXPECT_TRUE(Load().Terminate);
    EXPECT_EQ(UI.Errors(), QStringList({MessageText(134), Missing(LibraryFiles::Tools, "is damaged")}));
    // The main catalogue was loaded before the tools failed and stays in the list; Terminate is
    // what tells the caller to stop.
    EXPECT_EQ(Libraries.Count(), 1);
}

TEST_F(StartupLoading, MarksThatDoNotFit) {
    auto unmarked = Main();
    // The file is intact and readable, so the missing mark is the only thing that can be refused.
    unmarked->IsMainCatalogue = false;
    Write(LibraryFiles::MainCatalogue, *unmarked);
    EXPECT_TRUE(Load().Terminate);
    EXPECT_EQ(UI.Errors(),
              QStringList({Missing(LibraryFiles::MainCatalogue, "is not marked as the main catalogue")}));

    // The first load has left its message in the services and may have touched Libraries, so the
    // second part starts with neither.
    UI.UI.Clear();
    TListLibrerie fresh;
    Write(LibraryFiles::MainCatalogue, *Main());
    auto tools = Tools();
    tools->IsMainCatalogue = true;
    Write(LibraryFiles::Tools, *tools);
    EXPECT_TRUE(LoadStartupLibraries(fresh, Folder(), Currencies, nullptr).Terminate);
    // A tools file marked as the main catalogue has a message of its own, without a file name or
    // reason.
    EXPECT_EQ(UI.Errors(), QStringList({MessageText(154)}));
}

TEST_F(StartupLoading, ConversionLibrary) {
    Write(LibraryFiles::MainCatalogue, *Main());
    Write(LibraryFiles::Tools, *Tools());
    auto conversion = SmallLibrary();
    conversion->IsConversionLibrary = true;
    Write(LibraryFiles::Conversion, *conversion);
    {
        // The conversion library comes back in the result and isn't added to the loaded ones, so
        // the count stays at 2.
        TStartupLibraries startup = Load();
        EXPECT_FALSE(startup.Terminate);
        ASSERT_TRUE(startup.ConversionLibrary);
        EXPECT_EQ(startup.ConversionLibrary->Guid, LibraryIds::Conversion);
        EXPECT_EQ(startup.ConversionLibrary->FileName, LibraryFiles::Conversion);
        EXPECT_EQ(Libraries.Count(), 2);
    }
    // A damaged conversion library is left out; its reader said so.
    TMemoryStream out;
    conversion->SaveToStream(out);
    WriteBytes(LibraryFiles::Conversion, out.Bytes().left(out.Size() / 2));
    TListLibrerie second;
    TStartupLibraries damaged = LoadStartupLibraries(second, Folder(), Currencies, nullptr);
    // Unlike the two required files, a damaged conversion library doesn't stop the program.
    EXPECT_FALSE(damaged.Terminate);
    EXPECT_FALSE(damaged.ConversionLibrary);
    // The only message since the test began, so this also shows that the first load was silent.
    EXPECT_EQ(UI.Errors(), QStringList({MessageText(134)}));
    // One without its mark ends the program.
    UI.UI.Clear();
    // Being optional covers absence and damage only: a readable file without the mark is refused
    // like a required one.
    conversion->IsConversionLibrary = false;
    Write(LibraryFiles::Conversion, *conversion);
    TListLibrerie third;
    EXPECT_TRUE(LoadStartupLibraries(third, Folder(), Currencies, nullptr).Terminate);
    EXPECT_EQ(UI.Errors(),
              QStringList({Missing(LibraryFiles::Conversion, "is not marked as a conversion library")}));
}

TEST_F(StartupLoading, WhatIsInTheWayOfARequiredLibraryIsNamed) {
    // A folder that does not exist, and files that are no library file: each is refused
    // before it is read, the message naming the file and why.
    const QString main = Folder() + LibraryFiles::MainCatalogue;
    // The trailing slash is needed in the folder argument, while the message names the folder
    // without it.
    const QString gone = Folder() + QStringLiteral("gone/");
    {
        TListLibrerie libraries;
        EXPECT_TRUE(LoadStartupLibraries(libraries, gone, Currencies, nullptr).Terminate);
        EXPECT_EQ(UI.Errors(), QStringList({MessageText(153) +
                                            QStringLiteral("\n'%1%2' does not exist: there is no folder '%3'")
                                                .arg(gone, LibraryFiles::MainCatalogue, Folder() + "gone")}));
    }
    // Make puts the obstacle at the path of the main catalogue, and Reason is the wording expected
    // after the file name. Opening a FIFO that has no writer blocks, so a loader that opened it
    // before checking its type would hang here instead of failing.
    struct TCase {
        const char* What;
        std::function<void()> Make;
        QString Reason;
    } const cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(main).constData(), 0644), 0); },
         "is a FIFO (named pipe), not a regular file (only a regular file of at most 64 MiB is read as a file of "
         "its kind)"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(main)); },
         "is a folder, not a regular file (only a regular file of at most 64 MiB is read as a file of its kind)"},
        {"a file larger than any library",
         [&] {
             QFile file(main);
             // One byte over the limit, the smallest size that must be refused.
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(TLibreria::MaxFileBytes + 1)); // sparse: nothing is written
         },
         QStringLiteral("has %1 bytes, more than the %2 a file of its kind may have (64 MiB)")
             .arg(TLibreria::MaxFileBytes + 1)
             .arg(TLibreria::MaxFileBytes)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        UI.UI.Clear();
        // All cases share one path, so the previous obstacle has to go first. remove takes away a
        // file or FIFO and rmdir the folder; the call that doesn't apply merely fails.
        QFile::remove(main);
        QDir().rmdir(main);
        c.Make();
        TListLibrerie libraries;
        EXPECT_TRUE(LoadStartupLibraries(libraries, Folder(), Currencies, nullptr).Terminate);
        EXPECT_EQ(UI.Errors(), QStringList({Missing(LibraryFiles::MainCatalogue, c.Reason)}));
    }
}

} // namespace
