// Links between sheets, the multi-cable comb and the graphic device: pairing across two sheets
// with its labels and names, the links inside a calculation with messages 180 and 181, the link
// forms, the comb's layouts and calculation, its form, the records and the snapshots.

#include "Collegamenti.h"
#include "NetworkKit.h"
#include "RecordBytes.h"
#include "TestPoint.h"

#include "Localizzazione.h"
#include "OndaError.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

// The kit devices get these codes, while the expected message texts carry the article names below.
// TLinkedSheets joins the two in the project's article table.
const QString LinkToCode = QStringLiteral("LT");
const QString LinkFromCode = QStringLiteral("LF");
const QString LinkToArticle = QStringLiteral("Link-to");
const QString LinkFromArticle = QStringLiteral("Link-from");

// Builds an expected message from the program's own message table, so the tests pin the number and
// the article but not the wording. Left without an article, the placeholder is replaced by
// nothing.
QString Msg(int n, const QString& article = QString()) {
    return FillPlaceholders(MessageText(n), {{QStringLiteral("<ARTICOLO>"), article}});
}

// Joining with line feeds makes a failed comparison print readable text. An empty list gives an
// empty string, which is how the tables say that no message was shown.
std::string Lines(const QStringList& texts) {
    return texts.join(QLatin1Char('\n')).toStdString();
}

// Saves one device by itself, so its record can be compared byte for byte or searched at its end
// without the bytes of a list around it.
QByteArray DeviceRecord(const TDispositivo& device, bool withUIDs) {
    TMemoryStream out;
    device.SaveToStream(out, true, withUIDs);
    return out.Bytes();
}

// A project of several sheets as the links see it.
class TLinksProject : public TFakeProject {
public:
    // The lists belong to the kit networks and are only pointed to here. They have to be filled in
    // before a link looks for its partner, because the search sees just what SheetDeviceLists
    // answers.
    std::vector<TListDispositivi*> Lists;
    // Calls are kept in the order they came, so a test can tell which sheet was shown first.
    std::vector<std::pair<TSheetLink*, TFigure*>> Shown;
    std::vector<TListDispositivi*> SheetDeviceLists() override { return Lists; }
    void ShowSheetFigure(TSheetLink& sheet, TFigure& figure) override { Shown.emplace_back(&sheet, &figure); }
};

// A sheet of that project shown by a fake drawing; it makes new symbols as plain rectangles
// over the members' extent and keeps the members for a look.
class TLinksSheet : public TSheetLink {
public:
    explicit TLinksSheet(TLinksProject& project) : FProject(project) {}
    TProjectLink& Project() override { return FProject; }
    TSchematicDrawing* Drawing() override { return FDrawing; }
    // Takes the members by value. When it answers nullptr they are freed on return and Members
    // stays as it was, which lets a test see that no symbol was made.
    TDeviceSymbol* NewDeviceSymbol(TDeviceSymbol& like,
                                   std::vector<std::unique_ptr<TFigure>> members) override {
        if (!MakesSymbols || members.empty()) return nullptr;
        // The extent starts from the first member and not from an empty rectangle, which would
        // pull the point 0,0 into the result. This is why an empty member list has to be turned
        // away before this line.
        TRect e = ExtentOf(*members.front());
        for (const auto& member : members) {
            const TRect m = ExtentOf(*member);
            e = TRect{std::min(e.Left, m.Left), std::min(e.Top, m.Top), std::max(e.Right, m.Right),
                      std::max(e.Bottom, m.Bottom)};
        }
        // The sheet keeps the figures alive for the test, after they have been measured. Another
        // layout on the same sheet replaces them, so Members shows the last comb built.
        Members = std::move(members);
        return FDrawing->MakeSymbol(e.Left, e.Top, e.Right - e.Left, e.Bottom - e.Top);
    }
    // Keeps the address only. The drawing has to be set before a symbol is made, since
    // NewDeviceSymbol uses it without asking for null.
    void SetDrawing(TFakeDrawing& drawing) { FDrawing = &drawing; }

    bool MakesSymbols = true;
    std::vector<std::unique_ptr<TFigure>> Members;

private:
    TLinksProject& FProject;
    TFakeDrawing* FDrawing = nullptr;
};

// Two sheets A and B of one project, each a kit network (devices, cables, a drawing); the
// calculation driver of A's kit sees both.
struct TLinkedSheets {
    // The order of these members matters. They are destroyed from the last to the first, so the
    // devices in B and A go while the sheets and the project they refer to still exist.
    TLinksProject Project;
    TLinksSheet SheetA{Project};
    TLinksSheet SheetB{Project};
    TKitNetwork A;
    TKitNetwork B;

    TLinkedSheets() {
        Project.Articles.insert(LinkToCode, LinkToArticle);
        Project.Articles.insert(LinkFromCode, LinkFromArticle);
        // The pairs hold pointers, so although the loop copies them the changes reach the real
        // networks and sheets.
        for (auto [net, sheet] : {std::pair{&A, &SheetA}, std::pair{&B, &SheetB}}) {
            sheet->SetDrawing(net->Drawing());
            // A link reaches the other sheets through its list: list, sheet, project, then the
            // project's device lists. A list without a sheet would leave its links with no partner
            // to find.
            net->Devices.Sheet = sheet;
            net->Cables.Sheet = sheet;
        }
        Project.Lists = {&A.Devices, &B.Devices};
        // There are two project objects. The sheets answer with Project, while the calculation
        // driver is given A.Project, so both need the same two lists for the driver to see sheet
        // B.
        A.Project.Lists = Project.Lists;
    }
    // The project answers none while it is being freed.
    ~TLinkedSheets() { Project.Lists.clear(); }

    // Sets this link's side of the pair only. The other half needs its own call with the two names
    // exchanged, and a test can leave one half out to get a broken pair.
    static TLinkTo& AddLinkTo(TKitNetwork& net, const QString& name, const QString& partner) {
        auto link = std::make_unique<TLinkTo>(&net.Devices);
        link->Points->Add(std::make_unique<TPuntoContattoIngresso>()).Bands->Add(40, 3000);
        // The constructor has already given the link the next free name of its sheet's project.
        // Setting the name here makes the test independent of the order in which links are added.
        link->SetLinkName(name);
        link->PartnerName = partner;
        return net.Add(std::move(link), LinkToCode);
    }
    // Mirror of AddLinkTo: the port is a source output, because for the cables of its sheet the
    // signal starts here.
    static TLinkFrom& AddLinkFrom(TKitNetwork& net, const QString& name, const QString& partner) {
        auto link = std::make_unique<TLinkFrom>(&net.Devices);
        link->Points->Add(std::make_unique<TPuntoContattoUscitaSorgente>()).Bands->Add(40, 3000);
        link->SetLinkName(name);
        link->PartnerName = partner;
        return net.Add(std::move(link), LinkFromCode);
    }
    // A comb as its catalogue item makes it: passive ports naming the two cable classes.
    // The first port may be of another kind.
    static TPettineCavoMultiplo&
    AddComb(TKitNetwork& net, int32_t count, bool gathering,
            const QStringList& portTypes = {QStringLiteral("TCavoCoassiale"), QStringLiteral("qualsiasi"),
                                            QStringLiteral("TCavoCoassialeMultiplo")},
            uint8_t firstKind = cpPassivo) {
        auto comb = std::make_unique<TPettineCavoMultiplo>(&net.Devices);
        int32_t x = 0;
        for (const QString& type : portTypes) {
            // The argument is worked out before Add runs, so the count is still 0 for the first
            // port alone and only that one gets firstKind.
            TPuntoContatto& port = comb->Points->Add(
                NewPortOfKind(comb->Points->Count() == 0 ? firstKind : uint8_t(cpPassivo)));
            port.ConnectorType = type;
            // Spreads the ports at X 10, 20, 30, so no two catalogue ports share a place.
            port.X = x += 10;
        }
        // Count and direction are only stored. The comb keeps its catalogue ports until the test
        // calls BuildLayout.
        comb->ConductorCount = count;
        comb->SinglesToMulti = gathering;
        return net.Add(std::move(comb), QStringLiteral("COMB"));
    }
};

// The text shown by the label's figure.
QString ShownText(const TDispositivo& device) {
    // A visible marker keeps a missing label apart from a label whose text is empty.
    if (!device.DeviceLabel || !device.DeviceLabel->TextFigure) return QStringLiteral("<none>");
    // The cast holds because the labels in these tests are drawn on a TFakeDrawing. With a figure
    // of another class it would be undefined behaviour.
    return static_cast<TFakeLabelFigure*>(device.DeviceLabel->TextFigure)->Text();
}

// Puts a port in the state it has once the calculation has reached it, so a device's own Calculate
// can be tested without a driver.
void Fill(TPuntoContatto& port, const std::vector<TKitChannel>& channels) {
    port.Channels = MakeChannels(channels);
    // The presence data is derived from the channels, so it is brought up to date after the new
    // list is in place.
    port.Channels.Write().UpdatePresence();
    port.Calculated = true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pairing, names and labels

TEST(Links, PairAcrossTwoSheetsWithTheirLabels) {
    TLinkedSheets s;
    TLinkTo& to = TLinkedSheets::AddLinkTo(s.A, QStringLiteral("Link1"), QStringLiteral("Link2"));
    TLinkFrom& from = TLinkedSheets::AddLinkFrom(s.B, QStringLiteral("Link2"), QStringLiteral("Link1"));
    EXPECT_EQ(to.FindLinkFrom(), &from);
    EXPECT_EQ(from.FindLinkTo(), &to);

    const TFontSpec font;
    ASSERT_NE(to.CreateLabel(font, slText, s.A.Drawing()), nullptr);
    ASSERT_NE(from.CreateLabel(font, slText, s.B.Drawing()), nullptr);
    // Both labels read from the link-to to the link-from, whichever of the two devices carries
    // them. The link-from therefore writes its partner's name first.
    EXPECT_EQ(ShownText(to), QStringLiteral("Link1 -> Link2"));
    EXPECT_EQ(ShownText(from), QStringLiteral("Link1 -> Link2"));
    // The label stands above the symbol.
    const TRect symbol = ExtentOf(to.SymbolFigure->Figure());
    // Y grows downwards, so a label above the symbol has its bottom edge at or before the symbol's
    // top edge.
    EXPECT_LE(ExtentOf(to.DeviceLabel->TextFigure->Figure()).Bottom, symbol.Top);

    // The partner name is a plain field and changing it does not touch the label. The text follows
    // only when RefreshLabel is called.
    from.PartnerName.clear();
    from.RefreshLabel();
    EXPECT_EQ(ShownText(from), QStringLiteral("Link2"));

    // A partner name that no link of the other class carries, and links on no sheet.
    to.PartnerName = QStringLiteral("Link1");
    // "Link1" is the name of this very link-to. The search looks at link-from devices alone, and
    // the one in the project is called "Link2".
    EXPECT_EQ(to.FindLinkFrom(), nullptr) << "a link-to is no link-from";
    TLinkTo loose;
    loose.PartnerName = QStringLiteral("Link2");
    EXPECT_EQ(loose.FindLinkFrom(), nullptr);
    TLinkFrom looseFrom;
    looseFrom.PartnerName = QStringLiteral("Link1");
    EXPECT_EQ(looseFrom.FindLinkTo(), nullptr);
    to.PartnerName.clear();
    EXPECT_EQ(to.FindLinkFrom(), nullptr);
}

// The next name is "Link" with the lowest number not in use, counted over both sheets and both
// link classes. With Link1 and Link3 present the answer is Link2, not Link4.
TEST(Links, NamesTable) {
    struct TCase {
        const char* Name;
        std::vector<const char*> Existing; // a link-to, then link-froms
        const char* Next;
    };
    const TCase cases[] = {
        {"no links", {}, "Link1"},
        {"Link1 and Link2", {"Link1", "Link2"}, "Link3"},
        {"a gap", {"Link1", "Link3"}, "Link2"},
        {"letter case counts", {"link1"}, "Link1"},
        {"other names", {"Uscita", "Link2"}, "Link1"},
    };
    for (const TCase& c : cases) {
        // Each case gets a new project, since names left from the case before would move the next
        // free number.
        TLinkedSheets s;
        bool first = true;
        for (const char* name : c.Existing) {
            if (first)
                TLinkedSheets::AddLinkTo(s.A, QString::fromLatin1(name), QString());
            else
                TLinkedSheets::AddLinkFrom(s.B, QString::fromLatin1(name), QString());
            first = false;
        }
        // Existing names are compared with letter case, so "link1" leaves "Link1" free, and names
        // of another form such as "Uscita" take no number.
        EXPECT_EQ(NextLinkName(s.Project), QString::fromLatin1(c.Next)) << c.Name;
        // A link made in a sheet's list takes that name; one made in no list is "Link1".
        TLinkFrom fresh(&s.B.Devices);
        // The link is given the list but is not added to it, so it has a project to ask for names
        // without becoming one of the names itself.
        EXPECT_EQ(fresh.LinkName(), QString::fromLatin1(c.Next)) << c.Name;
        // Without a list there is no project to ask, so the name is "Link1" even in the cases
        // where the project already has a link of that name.
        EXPECT_EQ(TLinkTo().LinkName(), QStringLiteral("Link1")) << c.Name;
    }
}

// A link may be inserted when it stands on a sheet and has a name that no other link of either
// class carries.
TEST(Links, CanInsertTable) {
    struct TCase {
        const char* Name;
        const char* OwnName;
        bool OnSheet;
        bool Expected;
    };
    // The project holds the link-to "Link1" and the link-from "Link2".
    const TCase cases[] = {
        {"a free name", "Link5", true, true},
        {"the name of a link-to", "Link1", true, false},
        {"the name of a link-from", "Link2", true, false},
        {"empty name", "", true, false},
        {"not on a sheet", "Link5", false, false},
    };
    for (const TCase& c : cases) {
        TLinkedSheets s;
        TLinkedSheets::AddLinkTo(s.A, QStringLiteral("Link1"), QString());
        TLinkedSheets::AddLinkFrom(s.B, QStringLiteral("Link2"), QString());
        // With a null list the link has no sheet. It is expected to be refused although its name
        // is free.
        auto link = std::make_unique<TLinkTo>(c.OnSheet ? &s.A.Devices : nullptr);
        link->SetLinkName(QString::fromLatin1(c.OwnName));
        // The plain pointer is taken before the link may be moved into the list. It stays valid
        // either way, owned by the list or by the local pointer until the end of the round.
        TLinkTo* asked = link.get();
        // The link is already in the list when it is asked, so its own name is among those found
        // and must not count as a clash. "Link5" is accepted for this reason.
        if (c.OnSheet) s.A.Devices.Add(std::move(link));
        EXPECT_EQ(asked->CanInsert(), c.Expected) << c.Name;
    }
}

// Freeing a link that is still in a sheet's list clears the partner name of the other link and
// refreshes its label. The list is what gives the destructor a way to the partner.
TEST(Links, FreeingOneLinkOfAPairUnpairsTheOther) {
    struct TCase {
        const char* Name;
        bool FreeTheLinkTo;
        bool ExtractFirst; // taken out of its list before it is freed: on no sheet any more
    };
    const TCase cases[] = {
        {"the link-to is deleted", true, false},
        {"the link-from is deleted", false, false},
        {"a link taken out of its list frees nothing else", true, true},
    };
    for (const TCase& c : cases) {
        TLinkedSheets s;
        // The deleted link stands in a list of its own on its sheet.
        auto doomed = std::make_unique<TListDispositivi>();
        TKitNetwork& home = c.FreeTheLinkTo ? s.A : s.B;
        // This list has a sheet but is not among the project's lists. Its link can therefore find
        // the partner in A or B, while resetting the list frees that one link and leaves the
        // networks whole.
        doomed->Sheet = c.FreeTheLinkTo ? &s.SheetA : &s.SheetB;
        TDispositivoLink* gone = nullptr;
        TDispositivoLink* kept = nullptr;
        if (c.FreeTheLinkTo) {
            // The list owns the link. The pointer is used up to the point where the list or the
            // extracted link is freed, and afterwards the test reads only the one that is kept.
            gone = &static_cast<TDispositivoLink&>(doomed->Add(std::make_unique<TLinkTo>(doomed.get())));
            kept = &TLinkedSheets::AddLinkFrom(s.B, QStringLiteral("Link2"), QStringLiteral("Link1"));
        } else {
            kept = &TLinkedSheets::AddLinkTo(s.A, QStringLiteral("Link1"), QStringLiteral("Link2"));
            gone = &static_cast<TDispositivoLink&>(doomed->Add(std::make_unique<TLinkFrom>(doomed.get())));
        }
        gone->SetLinkName(c.FreeTheLinkTo ? QStringLiteral("Link1") : QStringLiteral("Link2"));
        gone->PartnerName = c.FreeTheLinkTo ? QStringLiteral("Link2") : QStringLiteral("Link1");
        PlaceDevice(home.Drawing(), *gone, 500, 100, 40, 40);
        kept->CreateLabel(TFontSpec(), slText, c.FreeTheLinkTo ? s.B.Drawing() : s.A.Drawing());
        // The label has to show the pair before the other link goes, otherwise the text expected
        // at the end would prove nothing.
        ASSERT_EQ(ShownText(*kept), QStringLiteral("Link1 -> Link2")) << c.Name;

        // Extract hands over ownership, and the reset frees the link at once while it belongs to
        // no list. The list freed on the next line is then empty.
        if (c.ExtractFirst) doomed->Extract(0).reset();
        doomed.reset();
        if (c.ExtractFirst) {
            // A link on no sheet cannot reach its partner, so the remaining link keeps the name it
            // had.
            EXPECT_FALSE(kept->PartnerName.isEmpty()) << c.Name;
            continue;
        }
        EXPECT_TRUE(kept->PartnerName.isEmpty()) << c.Name;
        // Without a partner the label falls back to the link's own name, and the text has to
        // change with no further call from the test.
        EXPECT_EQ(ShownText(*kept), kept->LinkName()) << c.Name;
    }
}

TEST(Links, ShowPartnerShowsThePartnersSheetAndSymbol) {
    TLinkedSheets s;
    TLinkTo& to = TLinkedSheets::AddLinkTo(s.A, QStringLiteral("Link1"), QStringLiteral("Link2"));
    TLinkFrom& from = TLinkedSheets::AddLinkFrom(s.B, QStringLiteral("Link2"), QStringLiteral("Link1"));
    // Each link shows the other one: the call on the link-from on sheet B gives sheet A with the
    // link-to's figure, and the second call gives the reverse.
    from.ShowPartner();
    to.ShowPartner();
    ASSERT_EQ(s.Project.Shown.size(), 2u);
    EXPECT_EQ(s.Project.Shown[0].first, &s.SheetA);
    EXPECT_EQ(s.Project.Shown[0].second, &to.SymbolFigure->Figure());
    EXPECT_EQ(s.Project.Shown[1].first, &s.SheetB);
    EXPECT_EQ(s.Project.Shown[1].second, &from.SymbolFigure->Figure());
    from.PartnerName.clear();
    from.ShowPartner();
    EXPECT_EQ(s.Project.Shown.size(), 2u) << "without a partner nothing is shown";
}

// ---------------------------------------------------------------------------------------------
// Links in the calculation

namespace {

// Frequency and level of each channel. With two cables of 2 dB on the way, 80 at the source
// arrives as 76 and 78 arrives as 74.
const std::vector<TKitChannel> SourceChannels = {{200, 80}, {600, 78}, {1550, 75}};

// Sheet A: a source, 2 dB of cable, the link-to "Link1". Sheet B: the link-from "Link2", 2 dB
// of cable, a terminator.
struct TLinkChain : TLinkedSheets {
    // The kit networks own the devices and cables. These pointers are shortcuts for the tests and
    // are valid as long as the chain itself.
    TKitSource* Source;
    TLinkTo* To;
    TLinkFrom* From;
    TTerminatore* End;
    TCavo* Arriving;
    TCavo* Leaving;

    TLinkChain(const QString& toPartner = QStringLiteral("Link2"),
               const QString& fromPartner = QStringLiteral("Link1")) {
        Source = &A.AddSource(SourceChannels);
        To = &AddLinkTo(A, QStringLiteral("Link1"), toPartner);
        // The numbers are 10 m of cable at 20 dB per 100 m, which makes 10 * 20 / 100 = 2 dB.
        Arriving = &A.Join(Source->Points->Item(0), To->Points->Item(0), 10, 20);
        From = &AddLinkFrom(B, QStringLiteral("Link2"), fromPartner);
        End = &B.AddTerminator();
        Leaving = &B.Join(From->Points->Item(0), End->Points->Item(0), 10, 20);
        // The cable before the link-to and the one after the link-from must be the same article,
        // in code and in library, or the calculation stops with message 181. The failure table
        // changes one of the two at a time.
        Arriving->Code = Leaving->Code = QStringLiteral("K-1");
        Arriving->LibraryId = Leaving->LibraryId = QStringLiteral("{LIB}");
    }
};

} // namespace

TEST(Links, CalculationCarriesTheSignalAcrossTwoSheets) {
    TUIScope ui;
    TLinkChain c;
    // The driver gets A's project, but the chain can only be finished if it also reaches the
    // devices of sheet B through that project's lists.
    TCalcoloDistribuzione driver(c.A.Project);
    ASSERT_TRUE(driver.Calculate()) << Lines(ui.Messages());
    // Taken after the calculation, because a calculation replaces the ports' lists. Both
    // references are out of use again before the second run below.
    const TListCanaliTV& atLink = *c.To->Points->Item(0).Channels;
    const TListCanaliTV& delivered = *c.From->Points->Item(0).Channels;
    ASSERT_EQ(delivered.Count(), atLink.Count());
    for (int i = 0; i < atLink.Count(); ++i) {
        // The pair itself takes nothing away. The link-from delivers what reached the link-to,
        // here 80 - 2 = 78 for the first channel.
        EXPECT_DOUBLE_EQ(delivered.Item(i).Level, atLink.Item(i).Level);
        EXPECT_EQ(delivered.Item(i).Active, atLink.Item(i).Active);
    }
    const TListCanaliTV& arrived = *c.End->Points->Item(0).Channels;
    ASSERT_EQ(arrived.Count(), 3);
    EXPECT_DOUBLE_EQ(arrived.Item(0).Level, 80 - 2 - 2);
    EXPECT_DOUBLE_EQ(arrived.Item(1).Level, 78 - 2 - 2);
    EXPECT_TRUE(c.End->HasResults);
    EXPECT_TRUE(c.From->HasResults);
    // Twice in a row: the same channels.
    ASSERT_TRUE(driver.Calculate());
    // Still three channels: a second run has to start from fresh lists and not add to those of the
    // first. The port is read anew because its list may be another object by now.
    EXPECT_EQ(c.End->Points->Item(0).Channels->Count(), 3);
}

// Each failing case expects two messages in this order: the link's own reason, 180 or 181, and
// then 65 for the same article. The failing link is also the one device selected for the user.
TEST(Links, CalculationFailuresTable) {
    struct TCase {
        const char* Name;
        const char* ToPartner;
        const char* FromPartner;
        const char* LeavingCode;
        const char* LeavingLibrary;
        bool Result;
        QStringList Messages;
        bool FromSelected; // else the link-to
    };
    const TCase cases[] = {
        {"paired, same cable article", "Link2", "Link1", "K-1", "{LIB}", true, {}, false},
        {"the link-to names no link-from",
         "Link9",
         "Link1",
         "K-1",
         "{LIB}",
         false,
         {Msg(180, LinkToArticle), Msg(65, LinkToArticle)},
         false},
        {"the link-from names no link-to",
         "Link2",
         "",
         "K-1",
         "{LIB}",
         false,
         {Msg(180, LinkFromArticle), Msg(65, LinkFromArticle)},
         true},
        {"cables of another code",
         "Link2",
         "Link1",
         "K-2",
         "{LIB}",
         false,
         {Msg(181, LinkFromArticle), Msg(65, LinkFromArticle)},
         true},
        {"cables of another library",
         "Link2",
         "Link1",
         "K-1",
         "{OTHER}",
         false,
         {Msg(181, LinkFromArticle), Msg(65, LinkFromArticle)},
         true},
    };
    for (const TCase& t : cases) {
        TUIScope ui;
        TLinkChain c(QString::fromLatin1(t.ToPartner), QString::fromLatin1(t.FromPartner));
        // The chain is built with matching cables and only the leaving one is changed, so the
        // difference is found at the link-from, which is the device the messages name.
        c.Leaving->Code = QString::fromLatin1(t.LeavingCode);
        c.Leaving->LibraryId = QString::fromLatin1(t.LeavingLibrary);
        TCalcoloDistribuzione driver(c.A.Project);
        EXPECT_EQ(driver.Calculate(), t.Result) << t.Name;
        // Comparing the joined text checks the order and the number of the messages together with
        // their words.
        EXPECT_EQ(Lines(ui.Messages()), Lines(t.Messages)) << t.Name;
        if (t.Result) continue;
        ASSERT_EQ(c.A.Project.Selected.size(), 1u) << t.Name;
        // The cast gives both branches of the choice the common base type, as the two link classes
        // have no conversion to one another.
        EXPECT_EQ(c.A.Project.Selected.front(), t.FromSelected ? static_cast<TDispositivo*>(c.From) : c.To)
            << t.Name;
    }
}

// Asks the link-to directly, without a driver. Message 65 is missing here although the calculation
// shows it after 180, so it comes from the driver and not from the link.
TEST(Links, OwnChecksOfTheLinkTo) {
    struct TCase {
        const char* Name;
        const char* Partner;
        bool PartnerHasTwoPorts;
        int Expected;
        QStringList Messages;
    };
    const TCase cases[] = {
        {"paired", "Link2", false, crDone, {}},
        {"no partner", "Link9", false, crError, {Msg(180, LinkToArticle)}},
        {"partner of another layout", "Link2", true, crError, {}},
    };
    for (const TCase& t : cases) {
        TUIScope ui;
        TLinkChain c(QString::fromLatin1(t.Partner));
        // The partner now has two ports against the one of the link-to. The check fails for the
        // different layout but shows no message.
        if (t.PartnerHasTwoPorts) c.From->Points->Add(std::make_unique<TPuntoContattoUscitaSorgente>());
        TPuntoContatto& input = c.To->Points->Item(0);
        // The check reads this flag, which the cable would set during a calculation, so the test
        // sets it by hand.
        input.Connected = true; // as its cable's check leaves it
        EXPECT_EQ(c.To->CheckConnections(true), t.Expected) << t.Name;
        EXPECT_EQ(Lines(ui.Messages()), Lines(t.Messages)) << t.Name;
        // Its calculation only marks its input.
        EXPECT_EQ(c.To->Calculate(false), crNotReady) << t.Name;
        input.Calculated = true;
        EXPECT_EQ(c.To->Calculate(false), crDone) << t.Name;
        // The link-to makes no channels of its own. What it passes on is whatever its cable has
        // left at the input.
        EXPECT_TRUE(input.Channels->IsEmpty()) << t.Name;
    }
}

TEST(Links, LinkFromDeliversItsPartnersInputUnchanged) {
    TLinkChain c;
    TPuntoContatto& q = c.To->Points->Item(0);
    // The second channel is switched off, to show that the inactive state is carried over and that
    // such a channel is not dropped.
    Fill(q, {{474, 70}, {1550, 60, false}});
    q.Channels.Write().CsoTV = 58;
    q.Channels.Write().CtbSat = 41;
    q.Optical.Write().IsOptical = true;
    q.Optical.Write().OpticalPower = -3.5;
    // Two conductors reached the link-to through a bundle.
    std::vector<std::unique_ptr<TListCanaliTV>> conductors;
    conductors.push_back(MakeChannels({{200, 71}}));
    conductors.push_back(MakeChannels({{600, 72}, {700, 73}}));
    // The lists move into the link-to, so the local vector is not to be used after this line.
    c.To->SetConductorChannels(std::move(conductors));
    // There are two conductor lists but a single optical record. The link-from takes over both as
    // they are, and the counts below stay 2 and 1.
    c.To->ConductorOptical.push_back(std::make_unique<TCalcoloOttico>());

    ASSERT_EQ(c.From->Calculate(false), crDone);
    const TPuntoContatto& r = c.From->Points->Item(0);
    EXPECT_TRUE(r.Calculated);
    EXPECT_TRUE(r.Optical->IsOptical);
    EXPECT_DOUBLE_EQ(r.Optical->OpticalPower, -3.5);
    // The values are equal but the objects differ. Each port owns its data, so resetting one side
    // of the pair cannot reach the other.
    EXPECT_NE(r.Optical.get(), q.Optical.get());
    ASSERT_EQ(r.Channels->Count(), 2);
    EXPECT_DOUBLE_EQ(r.Channels->Item(0).Level, 70);
    EXPECT_FALSE(r.Channels->Item(1).Active);
    EXPECT_DOUBLE_EQ(r.Channels->CsoTV, 58);
    EXPECT_DOUBLE_EQ(r.Channels->CtbSat, 41);
    ASSERT_EQ(c.From->ConductorChannels().size(), 2u);
    EXPECT_EQ(c.From->ConductorChannels()[1]->Count(), 2);
    // The conductor lists are copied one by one too. Shared pointers to the same list would tie
    // the two devices together.
    EXPECT_NE(c.From->ConductorChannels()[1].get(), c.To->ConductorChannels()[1].get());
    EXPECT_EQ(c.From->ConductorOptical.size(), 1u);

    // Without its partner, or before the partner's input is reached.
    TLinkChain waiting;
    // The partner is found, but its input has not been calculated, so the link-from asks to be
    // tried again.
    EXPECT_EQ(waiting.From->Calculate(false), crNotReady);
    waiting.From->PartnerName = QStringLiteral("Link9");
    // With no link-to called "Link9" waiting would not help, so this is an error, and the output
    // stays uncalculated.
    EXPECT_EQ(waiting.From->Calculate(false), crError);
    EXPECT_FALSE(waiting.From->Points->Item(0).Calculated);
}

// ---------------------------------------------------------------------------------------------
// Link forms

TEST(Links, LinkToFormTable) {
    // A case gives the form's answer and what must be left on the link afterwards. When the form
    // is cancelled, the sheet is read-only or the name is refused, both links keep their names and
    // labels.
    struct TCase {
        const char* Name;
        bool Reset;
        bool ReadOnly;
        int FormResult;
        std::optional<QString> Answer; // none: the form writes nothing back
        bool Result;
        const char* ExpectName;
        const char* Raises; // the message of the raised error, nullptr for none
    };
    const TCase cases[] = {
        {"renamed", false, false, ModalResultOk, QStringLiteral("Link7"), true, "Link7", nullptr},
        {"unchanged name", false, false, ModalResultOk, QStringLiteral("Link1"), true, "Link1", nullptr},
        {"nothing written back", false, false, ModalResultOk, std::nullopt, true, "Link1", nullptr},
        {"cancelled", false, false, ModalResultCancel, QStringLiteral("Link7"), false, "Link1", nullptr},
        {"read-only sheet", false, true, ModalResultOk, QStringLiteral("Link7"), false, "Link1", nullptr},
        {"new link: the next name", true, false, ModalResultCancel, std::nullopt, false, "Link3", nullptr},
        {"empty name", false, false, ModalResultOk, QString(""), false, "Link1", "33"},
        {"name of another link", false, false, ModalResultOk, QStringLiteral("Link2"), false, "Link1", "34"},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TLinkedSheets s;
        TLinkTo& to = TLinkedSheets::AddLinkTo(s.A, QStringLiteral("Link1"), QStringLiteral("Link2"));
        TLinkFrom& from = TLinkedSheets::AddLinkFrom(s.B, QStringLiteral("Link2"), QStringLiteral("Link1"));
        to.CreateLabel(TFontSpec(), slText, s.A.Drawing());
        from.CreateLabel(TFontSpec(), slText, s.B.Drawing());
        s.A.Drawing().ReadOnly = c.ReadOnly;
        // Stands for the user: the function changes the fields of the open form and the result
        // closes it. A case without an answer leaves the fields as the form was opened.
        ui.UI.AnswerForm<TLinkToForm>(c.FormResult, [&c](TLinkToForm& f) {
            if (c.Answer) f.LinkName = *c.Answer;
        });
        if (c.Raises) {
            try {
                // With Reset the form starts from the next free name, Link3 here, as Link1 and
                // Link2 are taken. That is only a proposal, and the link keeps Link1 when the form
                // is cancelled.
                to.EditParameters(&s.SheetA, true, c.Reset);
                ADD_FAILURE() << c.Name << ": no error";
            } catch (const EOndaError& e) {
                // The case holds the message number as text, so that nullptr can mean that no
                // error is expected.
                EXPECT_EQ(e.Message(), MessageText(QString::fromLatin1(c.Raises).toInt())) << c.Name;
            }
        } else {
            EXPECT_EQ(to.EditParameters(&s.SheetA, true, c.Reset), c.Result) << c.Name;
        }
        const QString name = QString::fromLatin1(c.ExpectName);
        EXPECT_EQ(to.LinkName(), name) << c.Name;
        // Confirming counts as a change even if the name is the same, so the project is told and
        // the surface drawn once in those cases as well.
        const bool taken = c.Result && !c.Raises;
        // The pair is held together by names alone. Renaming the link-to has to write the new name
        // into its partner, or the two would lose each other.
        EXPECT_EQ(from.PartnerName, taken ? name : QStringLiteral("Link1")) << c.Name;
        EXPECT_EQ(ShownText(from), (taken ? name : QStringLiteral("Link1")) + QStringLiteral(" -> Link2"))
            << c.Name;
        EXPECT_EQ(ShownText(to), (taken ? name : QStringLiteral("Link1")) + QStringLiteral(" -> Link2"))
            << c.Name;
        EXPECT_EQ(s.Project.ChangedCalls, taken ? 1 : 0) << c.Name;
        EXPECT_EQ(s.A.Drawing().SurfaceRedraws, taken ? 1 : 0) << c.Name;

        ASSERT_EQ(ui.UI.Requests().size(), 1) << c.Name;
        const TUIRequest& r = ui.UI.Requests().front();
        EXPECT_EQ(r.Text, QStringLiteral("Tfm_params_linkto"));
        const TLinkToForm& shown = r.FormAs<TLinkToForm>();
        // The request keeps the form as it was opened. After a rename to Link7 it therefore still
        // shows Link1.
        EXPECT_EQ(shown.LinkName, c.Reset ? QStringLiteral("Link3") : QStringLiteral("Link1"));
        // The form's name check: the other link's name is used, the link's own and a new one
        // are free.
        ASSERT_TRUE(shown.NameIsFree) << c.Name;
        EXPECT_FALSE(shown.NameIsFree(QStringLiteral("Link2"))) << c.Name;
        // The link's own name must count as free, or the form could not be confirmed without a new
        // name.
        EXPECT_TRUE(shown.NameIsFree(to.LinkName())) << c.Name;
        EXPECT_TRUE(shown.NameIsFree(QStringLiteral("Link7"))) << c.Name;
        EXPECT_TRUE(shown.CancelAllowed);
        EXPECT_EQ(shown.ReadOnly, c.ReadOnly);
    }
}

// Choosing another starting link touches three devices: the link-from, the link-to it leaves and
// the one it joins. From Link1 to Link2, the first loses its partner, the second gets "Link3", and
// both labels follow.
TEST(Links, LinkFromFormTable) {
    // Link-to devices "Link1" (used by the link-from "Link3") and "Link2" (free).
    struct TCase {
        const char* Name;
        const char* AnswerName;
        const char* AnswerPartner;
        bool Raises;
        const char* FromName;
        const char* FromPartner;
        const char* Link1Partner;
        const char* Link2Partner;
    };
    const TCase cases[] = {
        {"another starting link", "Link3", "Link2", false, "Link3", "Link2", "", "Link3"},
        {"no starting link", "Link3", "", false, "Link3", "", "", ""},
        {"renamed, same starting link", "Link9", "Link1", false, "Link9", "Link1", "Link9", ""},
        {"a link-to no form offers", "Link3", "Link5", true, "Link3", "Link1", "Link3", ""},
        {"the name of a link-to", "Link2", "Link1", true, "Link3", "Link1", "Link3", ""},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TLinkedSheets s;
        TLinkTo& one = TLinkedSheets::AddLinkTo(s.A, QStringLiteral("Link1"), QStringLiteral("Link3"));
        TLinkTo& two = TLinkedSheets::AddLinkTo(s.A, QStringLiteral("Link2"), QString());
        TLinkFrom& from = TLinkedSheets::AddLinkFrom(s.B, QStringLiteral("Link3"), QStringLiteral("Link1"));
        for (TDispositivo* d : {static_cast<TDispositivo*>(&one), static_cast<TDispositivo*>(&two)})
            d->CreateLabel(TFontSpec(), slText, s.A.Drawing());
        from.CreateLabel(TFontSpec(), slText, s.B.Drawing());
        ui.UI.AnswerForm<TLinkFromForm>(ModalResultOk, [&c](TLinkFromForm& f) {
            f.LinkName = QString::fromLatin1(c.AnswerName);
            f.PartnerName = QString::fromLatin1(c.AnswerPartner);
        });
        if (c.Raises) {
            // The answer is checked before anything is written. The checks below then expect the
            // names, the partners and the labels as they were before the form.
            EXPECT_THROW(from.EditParameters(&s.SheetB, true, false), EOndaError) << c.Name;
        } else {
            EXPECT_TRUE(from.EditParameters(&s.SheetB, true, false)) << c.Name;
        }
        EXPECT_EQ(from.LinkName(), QString::fromLatin1(c.FromName)) << c.Name;
        EXPECT_EQ(from.PartnerName, QString::fromLatin1(c.FromPartner)) << c.Name;
        EXPECT_EQ(one.PartnerName, QString::fromLatin1(c.Link1Partner)) << c.Name;
        EXPECT_EQ(two.PartnerName, QString::fromLatin1(c.Link2Partner)) << c.Name;
        // Every label shows its pair as it now stands.
        for (const TDispositivoLink* link :
             {static_cast<TDispositivoLink*>(&one), static_cast<TDispositivoLink*>(&two),
              static_cast<TDispositivoLink*>(&from)}) {
            // Works out the expected label from the names as they are now: the link's name alone
            // without a partner, else the link-to's name first. After the rename to Link9, link-to
            // and link-from both read "Link1 -> Link9".
            QString expected = link->LinkName();
            if (!link->PartnerName.isEmpty())
                expected = link == &from ? link->PartnerName + QStringLiteral(" -> ") + link->LinkName()
                                         : link->LinkName() + QStringLiteral(" -> ") + link->PartnerName;
            EXPECT_EQ(ShownText(*link), expected) << c.Name;
        }
        EXPECT_EQ(s.Project.ChangedCalls, c.Raises ? 0 : 1) << c.Name;
        const TUIRequest& r = ui.UI.Requests().front();
        EXPECT_EQ(r.Text, QStringLiteral("Tfm_params_linkfrom"));
        EXPECT_EQ(r.FormAs<TLinkFromForm>().PartnerName, QStringLiteral("Link1"));
        // The form offers the link-to devices that are still free. Link1 is in use by this same
        // link-from, so it is missing from the list and comes as the current partner instead.
        EXPECT_EQ(r.FormAs<TLinkFromForm>().LinkToNames, QStringList{QStringLiteral("Link2")});
    }
}

TEST(Links, InsertingALinkFromPairsItWithTheChosenLinkTo) {
    // The form runs on a scratch device in no list; the sheet's real device then takes its
    // snapshot, and freeing the scratch device unpairs nothing.
    TUIScope ui;
    TLinkedSheets s;
    TLinkTo& to = TLinkedSheets::AddLinkTo(s.A, QStringLiteral("Link1"), QString());
    auto scratch = std::make_unique<TLinkFrom>();
    ui.UI.AnswerForm<TLinkFromForm>(ModalResultOk,
                                    [](TLinkFromForm& f) { f.PartnerName = QStringLiteral("Link1"); });
    ASSERT_TRUE(scratch->EditParameters(&s.SheetB, true, true));
    // The scratch device is in no list, so the project for the next name comes from the sheet
    // passed to the form. Link1 is taken there, which makes it Link2.
    EXPECT_EQ(scratch->LinkName(), QStringLiteral("Link2"));
    EXPECT_EQ(to.PartnerName, QStringLiteral("Link2"));
    // The snapshot is taken while the scratch device still exists, and it carries the names over
    // to the real device.
    std::unique_ptr<TParamDispositivo> snapshot = scratch->GetParams();
    scratch.reset();
    // The link-to has named Link2 as its partner since the form was confirmed. Clearing that when
    // the scratch device goes would leave the placed link without its pair.
    EXPECT_EQ(to.PartnerName, QStringLiteral("Link2"));
    auto& placed = static_cast<TLinkFrom&>(s.B.Devices.Add(std::make_unique<TLinkFrom>(&s.B.Devices)));
    // The placed link needs the name the link-to already holds. SetParams brings both name and
    // partner, after which each side finds the other.
    placed.SetParams(*snapshot);
    EXPECT_EQ(placed.LinkName(), QStringLiteral("Link2"));
    EXPECT_EQ(placed.FindLinkTo(), &to);
    EXPECT_EQ(to.FindLinkFrom(), &placed);
}

// ---------------------------------------------------------------------------------------------
// The comb

TEST(Pettine, LayoutTable) {
    // Checks the geometry in both directions. Each conductor takes 20 units of width, the symbol
    // is 30 high, and the multi-conductor port comes last in the list.
    struct TCase {
        const char* Name;
        int32_t Count;
        bool Gathering;
    };
    const TCase cases[] = {
        {"gathering 4", 4, true},
        {"spreading 3", 3, false},
        {"gathering 6", 6, true},
        {"spreading 6", 6, false},
    };
    for (const TCase& c : cases) {
        TLinkedSheets s;
        TPettineCavoMultiplo& comb = TLinkedSheets::AddComb(s.A, c.Count, c.Gathering);
        TDeviceSymbol* old = comb.SymbolFigure;
        // The address and the extent are taken now, because BuildLayout frees the old symbol.
        // Later the address is only compared and never followed.
        const TFigure* oldFigure = &old->Figure();
        const TRect oldExtent = ExtentOf(old->Figure());
        comb.BuildLayout();

        const int n = c.Count;
        ASSERT_EQ(comb.Points->Count(), n + 1) << c.Name;
        for (int i = 0; i <= n; ++i) {
            const TPuntoContatto& p = comb.Points->Item(i);
            const bool multi = i == n;
            // Single ports stand in the middle of their 20 units and the multi port in the middle
            // of the whole. For four conductors that is 10, 30, 50, 70 and, for the multi port,
            // 40.
            const int32_t x = multi ? n * 10 : 20 * i + 10;
            // Gathering puts the singles at the top, 0, and the multi port at the bottom, 30.
            // Spreading turns this round: for a single port both sides of the comparison are
            // false, which gives 30.
            const int32_t y = multi == c.Gathering ? 30 : 0;
            // The signal goes in at the singles when gathering and at the multi port when
            // spreading. The single ports of a spreading comb are user outlets, not plain outputs.
            const uint8_t kind =
                multi ? (c.Gathering ? cpUscita : cpIngresso) : (c.Gathering ? cpIngresso : cpUscitaUtente);
            EXPECT_EQ(p.Kind, kind) << c.Name << " port " << i;
            EXPECT_EQ(p.X, x) << c.Name << " port " << i;
            EXPECT_EQ(p.Y, y) << c.Name << " port " << i;
            EXPECT_EQ(p.ConnectorType,
                      multi ? QStringLiteral("TCavoCoassialeMultiplo") : QStringLiteral("TCavoCoassiale"));
            ASSERT_EQ(p.Bands->Count(), 1);
            EXPECT_DOUBLE_EQ(p.Bands->Item(0).Low.Frequency, 5);
            EXPECT_DOUBLE_EQ(p.Bands->Item(0).High.Frequency, 3000);
            EXPECT_EQ(p.GetPartner(), nullptr);
            // The port itself decides the count: the multi port answers with the comb's conductors
            // and a single port with 1.
            EXPECT_EQ(comb.GetConductorCount(&p), multi ? n : 1) << c.Name << " port " << i;
            EXPECT_EQ(p.GetDeviceLinkKind(), multi ? n : 1) << c.Name << " port " << i;
        }

        // The new symbol stands where the old one stood; the old one is gone.
        ASSERT_NE(comb.SymbolFigure, old) << c.Name;
        EXPECT_FALSE(s.A.Drawing().Holds(oldFigure)) << c.Name;
        auto* symbol = static_cast<TFakeSymbol*>(comb.SymbolFigure);
        EXPECT_EQ(symbol->Device(), &comb);
        const TRect e = ExtentOf(symbol->Figure());
        EXPECT_EQ(e.Left, oldExtent.Left) << c.Name;
        EXPECT_EQ(e.Top, oldExtent.Top) << c.Name;
        EXPECT_EQ(e.Right - e.Left, n * 20) << c.Name;
        EXPECT_EQ(e.Bottom - e.Top, 30) << c.Name;
        ASSERT_EQ(symbol->Circles.size(), static_cast<size_t>(n + 1));
        for (int i = 0; i <= n; ++i) {
            const TPuntoContatto& p = comb.Points->Item(i);
            EXPECT_EQ(p.Figure, symbol->Circles[static_cast<size_t>(i)]);
            // The ports hold places relative to the symbol's corner, so the corner is added to get
            // the centre of the circle on the drawing.
            EXPECT_EQ(symbol->Circles[static_cast<size_t>(i)]->Centre(), (TPoint{e.Left + p.X, e.Top + p.Y}));
        }

        // The members: N single lines, the small box, the body, the thick multi line and the
        // two lines of the fork.
        const auto& m = s.SheetA.Members;
        // For four conductors this makes nine figures. Their order is fixed, as the checks below
        // find each one by its index.
        ASSERT_EQ(m.size(), static_cast<size_t>(n + 5)) << c.Name;
        for (int i = 0; i < n; ++i) {
            const int32_t x = 20 * i + 10;
            const TRect line = ExtentOf(*m[static_cast<size_t>(i)]);
            EXPECT_EQ(line, (c.Gathering ? TRect{x, 0, x, 10} : TRect{x, 20, x, 30})) << c.Name;
            EXPECT_EQ(m[static_cast<size_t>(i)]->PenWidth, 1);
        }
        // The small box sits around x 10, the place of the first single port, in the half of the
        // body that faces the singles.
        EXPECT_EQ(ExtentOf(*m[n]), (c.Gathering ? TRect{5, 10, 15, 15} : TRect{5, 15, 15, 20})) << c.Name;
        EXPECT_EQ(ExtentOf(*m[n + 1]), (TRect{0, 10, n * 20, 20})) << c.Name;
        const int32_t x = n * 10;
        EXPECT_EQ(ExtentOf(*m[n + 2]), (c.Gathering ? TRect{x, 20, x, 30} : TRect{x, 0, x, 10})) << c.Name;
        EXPECT_EQ(m[n + 2]->PenWidth, 3);
        // Each fork line covers 5 units to one side of the multi port's x and the full height of
        // the body. For four conductors these are 35 to 40 and 40 to 45.
        EXPECT_EQ(ExtentOf(*m[n + 3]), (TRect{x - 5, 10, x, 20})) << c.Name;
        EXPECT_EQ(ExtentOf(*m[n + 4]), (TRect{x, 10, x + 5, 20})) << c.Name;
    }
}

// A layout replaces the comb's ports, so it is refused when a port is in use or not passive, or
// when the ports do not name both a single and a multiple cable class.
TEST(Pettine, LayoutRefusedTable) {
    struct TCase {
        const char* Name;
        QStringList Types;
        int CabledPort;  // -1 none
        bool ActivePort; // the first port is an input
        bool TestPoint;  // the first port carries a test point
        const char* Error;
    };
    const QString single = QStringLiteral("TFibraOttica");
    const QString multi = QStringLiteral("TFibraOtticaMultiplo");
    const TCase cases[] = {
        {"a port carries a cable", {single, multi}, 1, false, false, "Error 10"},
        {"a port carries a test point", {single, multi}, -1, false, true, "Error 10"},
        {"a port is not passive", {single, multi}, -1, true, false, "Error 11"},
        {"no multiple cable class", {single, QStringLiteral("qualsiasi")}, -1, false, false, "Error 12"},
        {"no single cable class",
         {QStringLiteral("TCavoCoassialeMultiplo"), multi},
         -1,
         false,
         false,
         "Error 12"},
        {"no port at all", {}, -1, false, false, "Error 12"},
    };
    for (const TCase& c : cases) {
        TLinkedSheets s;
        TPettineCavoMultiplo& comb =
            TLinkedSheets::AddComb(s.A, 4, true, c.Types, c.ActivePort ? cpIngresso : cpPassivo);
        // The source has no channels. It is there to give the cable a second end.
        if (c.CabledPort >= 0) s.A.Join(s.A.AddSource({}).Points->Item(0), comb.Points->Item(c.CabledPort));
        if (c.TestPoint) TTestPoint::Create(comb.Points->Item(0), TParamTestPoint());
        // Remembered to show that a refusal comes before any change: the same port list and the
        // same symbol must still be there afterwards, not equal new ones.
        const TListPC* ports = comb.Points.get();
        TDeviceSymbol* symbol = comb.SymbolFigure;
        try {
            comb.BuildLayout();
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EOndaError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Error)) << c.Name;
        }
        EXPECT_EQ(comb.Points.get(), ports) << c.Name;
        EXPECT_EQ(comb.Points->Count(), c.Types.size()) << c.Name;
        EXPECT_EQ(comb.SymbolFigure, symbol) << c.Name;
        // Nothing may have reached the sheet either, so the refusal has to happen before the
        // figures of the new symbol are handed over.
        EXPECT_TRUE(s.SheetA.Members.empty()) << c.Name;
    }
}

TEST(Pettine, LayoutWithoutANewSymbol) {
    // A sheet that makes no symbol: the ports are rebuilt on the old symbol. A comb without a
    // symbol gets its ports only.
    TLinkedSheets s;
    // Has to be set before BuildLayout, which then gets nullptr from the sheet and must carry on
    // with the symbol it has.
    s.SheetA.MakesSymbols = false;
    TPettineCavoMultiplo& placed = TLinkedSheets::AddComb(s.A, 3, false);
    TDeviceSymbol* old = placed.SymbolFigure;
    placed.BuildLayout();
    EXPECT_EQ(placed.SymbolFigure, old);
    ASSERT_EQ(placed.Points->Count(), 4);
    auto* symbol = static_cast<TFakeSymbol*>(old);
    // The old symbol gets a new circle for each of the 3 + 1 ports, and the ports point to those.
    ASSERT_EQ(symbol->Circles.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(placed.Points->Item(i).Figure, symbol->Circles[static_cast<size_t>(i)]);

    TPettineCavoMultiplo loose;
    loose.Points->Add(std::make_unique<TPuntoContattoPassivo>()).ConnectorType =
        QStringLiteral("TCavoGrafico");
    loose.Points->Add(std::make_unique<TPuntoContattoPassivo>()).ConnectorType =
        QStringLiteral("TCavoGraficoMultiplo");
    // This comb was never given a count, so the default of 4 makes five ports. The cable classes
    // come from the names on its two catalogue ports, and without a symbol no port has a figure.
    loose.BuildLayout();
    ASSERT_EQ(loose.Points->Count(), 5);
    EXPECT_EQ(loose.Points->Item(4).ConnectorType, QStringLiteral("TCavoGraficoMultiplo"));
    EXPECT_EQ(loose.Points->Item(4).Figure, nullptr);
}

namespace {

// Two sources feed a gathering comb of two; a two-conductor bundle of 10 m at 20 dB/100 m runs
// to a spreading comb of two, whose outlets stay free.
struct TCombChain : TLinkedSheets {
    TPettineCavoMultiplo* Gather;
    TPettineCavoMultiplo* Spread;
    TKitSource* First;
    TKitSource* Second;

    TCombChain() {
        // The two sources differ in frequencies and number of channels, so conductors that changed
        // places on the way would be noticed at the outlets.
        First = &A.AddSource({{200, 80}, {600, 78}});
        Second = &A.AddSource({{474, 70}});
        Gather = &AddComb(A, 2, true);
        Spread = &AddComb(A, 2, false);
        // Both layouts are built before the first cable is joined. BuildLayout refuses a comb with
        // a cabled port, and the new ports are the ones the cables must hold on to.
        Gather->BuildLayout();
        Spread->BuildLayout();
        A.Join(First->Points->Item(0), Gather->Points->Item(0), 10, 20);
        A.Join(Second->Points->Item(0), Gather->Points->Item(1), 10, 20);
        // With two conductors the multi port has index 2 on both combs: the output of the
        // gathering one and the input of the spreading one.
        auto& bundle =
            static_cast<TCavoCoassialeMultiplo&>(A.Join(Gather->Points->Item(2), Spread->Points->Item(2), 10,
                                                        20, true, QStringLiteral("TCavoCoassialeMultiplo")));
        bundle.ConductorCount = 2;
    }
};

} // namespace

TEST(Pettine, BundleBetweenTwoCombsInACalculation) {
    TUIScope ui;
    TCombChain c;
    TCalcoloDistribuzione driver(c.A.Project);
    ASSERT_TRUE(driver.Calculate()) << Lines(ui.Messages());
    const TListCanaliTV& first = *c.Spread->Points->Item(0).Channels;
    const TListCanaliTV& second = *c.Spread->Points->Item(1).Channels;
    ASSERT_EQ(first.Count(), 2);
    // Each conductor loses 2 dB in its own cable and 2 dB in the bundle, so 80 arrives as 76.
    // Conductor i of the gathering comb comes out at outlet i of the spreading one.
    EXPECT_DOUBLE_EQ(first.Item(0).Level, 80 - 2 - 2);
    EXPECT_DOUBLE_EQ(first.Item(1).Level, 78 - 2 - 2);
    ASSERT_EQ(second.Count(), 1);
    EXPECT_DOUBLE_EQ(second.Item(0).Level, 70 - 2 - 2);
    EXPECT_TRUE(c.Spread->HasResults);
    // The gathering comb's lists are its own copies: the ports kept theirs.
    ASSERT_EQ(c.Gather->ConductorChannels().size(), 2u);
    EXPECT_NE(c.Gather->ConductorChannels()[0].get(), c.Gather->Points->Item(0).Channels.get());
    // A second calculation resets the ports and frees their lists; the comb's copies stand.
    ASSERT_TRUE(driver.Calculate()) << Lines(ui.Messages());
    // The outlet's list is read again from the port, since the references taken above belong to
    // the first calculation.
    EXPECT_EQ(c.Spread->Points->Item(0).Channels->Count(), 2);
}

TEST(Pettine, GatheringKeepsCopiesAndSwitchesOffOnlyThem) {
    TLinkedSheets s;
    TPettineCavoMultiplo& comb = TLinkedSheets::AddComb(s.A, 2, true);
    comb.BuildLayout();
    // Input 0 has its cable, input 1 has none but carries channels all the same.
    s.A.Join(s.A.AddSource({}).Points->Item(0), comb.Points->Item(0));
    Fill(comb.Points->Item(0), {{200, 80}});
    // The two inputs differ only in having a cable or not, so the switched-off channels can be
    // traced to the missing cable.
    Fill(comb.Points->Item(1), {{474, 70}, {600, 68}});
    comb.Points->Item(0).Optical.Write().IsOptical = true;
    comb.Points->Item(0).Optical.Write().OpticalPower = 2.5;
    ASSERT_EQ(comb.Calculate(false), crDone);

    const auto& lists = comb.ConductorChannels();
    ASSERT_EQ(lists.size(), 2u);
    // The conductor whose input has a cable keeps its channels active. For the other one the
    // channels are kept as well but switched off.
    EXPECT_TRUE(lists[0]->Item(0).Active);
    ASSERT_EQ(lists[1]->Count(), 2);
    EXPECT_FALSE(lists[1]->Item(0).Active);
    EXPECT_FALSE(lists[1]->Item(1).Active);
    EXPECT_TRUE(comb.Points->Item(1).Channels->Item(0).Active) << "the port's own list is left alone";
    ASSERT_EQ(comb.ConductorOptical.size(), 2u);
    EXPECT_TRUE(comb.ConductorOptical[0]->IsOptical);
    EXPECT_DOUBLE_EQ(comb.ConductorOptical[0]->OpticalPower, 2.5);
    // The loop takes in the multi port too: gathering marks the output as calculated, which lets
    // the bundle go on from there.
    for (const auto& port : *comb.Points)
        EXPECT_TRUE(port->Calculated);

    // The driver's reset frees the ports' lists: the comb's copies are untouched, and freeing
    // the comb later frees each list once.
    for (const auto& port : *comb.Points) {
        // Assigning a new object frees the port's old one. If the comb had kept a pointer to it in
        // place of a copy, the two checks that follow would read freed memory.
        port->Channels = std::make_unique<TListCanaliTV>();
        port->Optical = std::make_unique<TCalcoloOttico>();
    }
    EXPECT_EQ(lists[1]->Count(), 2);
    EXPECT_DOUBLE_EQ(comb.ConductorOptical[0]->OpticalPower, 2.5);
    ASSERT_EQ(comb.Calculate(false), crDone);
    // The ports are empty by now and still marked as calculated. The second run has to replace the
    // comb's lists and not keep the earlier channels.
    EXPECT_TRUE(comb.ConductorChannels()[0]->IsEmpty());
}

// The lists that came with the bundle are handed out one per outlet. Their number must be equal to
// the number of outlets, while optical records of another number are just left out.
TEST(Pettine, SpreadingTable) {
    struct TCase {
        const char* Name;
        int Lists;
        int Records;
        int Expected;
    };
    const TCase cases[] = {
        {"one list per outlet and one record each", 3, 3, crDone},
        {"records of another count stay out", 3, 2, crDone},
        {"fewer lists than outlets", 2, 2, crError},
        {"more lists than outlets", 4, 4, crError},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TLinkedSheets s;
        TPettineCavoMultiplo& comb = TLinkedSheets::AddComb(s.A, 3, false);
        comb.BuildLayout();
        // Port 3 is the multi port of a comb of three, the input when spreading. It needs its
        // cable and the calculated mark before the comb will do its work.
        s.A.Join(s.A.AddSource({}).Points->Item(0), comb.Points->Item(3));
        comb.Points->Item(3).Calculated = true;
        std::vector<std::unique_ptr<TListCanaliTV>> lists;
        for (int i = 0; i < c.Lists; ++i) {
            // Values that grow with the index, 60, 61, 62, show that list i ends up at outlet i
            // and at no other.
            lists.push_back(MakeChannels({{200.0 + i, 60.0 + i}}));
            lists.back()->CtbTV = 50 + i;
        }
        comb.SetConductorChannels(std::move(lists));
        for (int i = 0; i < c.Records; ++i) {
            comb.ConductorOptical.push_back(std::make_unique<TCalcoloOttico>());
            comb.ConductorOptical.back()->IsOptical = true;
            comb.ConductorOptical.back()->OpticalPower = -i;
        }
        EXPECT_EQ(comb.Calculate(true), c.Expected) << c.Name;
        // Even the error cases stay silent, although Calculate is called with true.
        EXPECT_TRUE(ui.Messages().isEmpty()) << c.Name;
        for (int i = 0; i < 3; ++i) {
            const TPuntoContatto& outlet = comb.Points->Item(i);
            // The count is compared before the first outlet is filled, so an error leaves all
            // outlets uncalculated and empty.
            EXPECT_EQ(outlet.Calculated, c.Expected == crDone) << c.Name;
            if (c.Expected != crDone) {
                EXPECT_TRUE(outlet.Channels->IsEmpty()) << c.Name;
                continue;
            }
            ASSERT_EQ(outlet.Channels->Count(), 1) << c.Name;
            EXPECT_DOUBLE_EQ(outlet.Channels->Item(0).Level, 60.0 + i) << c.Name;
            EXPECT_DOUBLE_EQ(outlet.Channels->CtbTV, 50 + i) << c.Name;
            // With two records for three outlets none is used, not even for the first two outlets.
            // Three records give one to each.
            EXPECT_EQ(outlet.Optical->IsOptical, c.Records == 3) << c.Name;
        }
    }
}

TEST(Pettine, CalculationNeedsTheBuiltLayout) {
    TLinkedSheets s;
    TPettineCavoMultiplo& comb = TLinkedSheets::AddComb(s.A, 2, true);
    EXPECT_EQ(comb.CheckConnections(false), crDone) << "the catalogue's passive ports pass the check";
    // The three catalogue ports happen to be as many as a built comb of two has, 2 + 1, so their
    // number alone would not show that the layout is missing. It is an error all the same.
    EXPECT_EQ(comb.Calculate(false), crError);
    comb.BuildLayout();
    for (const auto& port : *comb.Points)
        port->Calculated = true;
    EXPECT_EQ(comb.Calculate(false), crDone);
    // The layout still has three ports, but a count of 3 would need four. Changing the count
    // without building the layout again is therefore an error.
    comb.ConductorCount = 3;
    EXPECT_EQ(comb.Calculate(false), crError);
}

// The form belongs to the insertion of a comb: without Reset it is not shown at all and the result
// is false. Counts from 2 to 20 are accepted, both ends included.
TEST(Pettine, FormTable) {
    struct TCase {
        const char* Name;
        bool Reset;
        bool ReadOnly;
        int FormResult;
        int32_t Count;
        bool Gathering;
        bool Result;
        bool Raises;
        bool FormShown;
    };
    const TCase cases[] = {
        {"opening a placed comb asks nothing", false, false, ModalResultOk, 6, false, false, false, false},
        {"confirmed", true, false, ModalResultOk, 6, false, true, false, true},
        {"bounds", true, false, ModalResultOk, 20, true, true, false, true},
        {"cancelled", true, false, ModalResultCancel, 6, false, false, false, true},
        {"read-only sheet", true, true, ModalResultOk, 6, false, false, false, true},
        {"count below the bounds", true, false, ModalResultOk, 1, false, false, true, true},
        {"count above the bounds", true, false, ModalResultOk, 21, false, false, true, true},
        {"count far below the bounds", true, false, ModalResultOk, std::numeric_limits<int32_t>::min(), false,
         false, true, true},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TLinkedSheets s;
        s.A.Drawing().ReadOnly = c.ReadOnly;
        TPettineCavoMultiplo comb;
        ui.UI.AnswerForm<TCombParamsForm>(c.FormResult, [&c](TCombParamsForm& f) {
            f.ConductorCount = c.Count;
            f.SinglesToMulti = c.Gathering;
        });
        if (c.Raises) {
            // A count outside the bounds raises and leaves the comb as it was. The smallest 32-bit
            // number is tried too, as a range check done by subtraction would overflow on it.
            EXPECT_THROW(comb.EditParameters(&s.SheetA, true, c.Reset), EStreamError) << c.Name;
        } else {
            EXPECT_EQ(comb.EditParameters(&s.SheetA, true, c.Reset), c.Result) << c.Name;
        }
        // Without a confirmed answer the comb keeps its defaults, four conductors and gathering.
        EXPECT_EQ(comb.ConductorCount, c.Result ? c.Count : 4) << c.Name;
        EXPECT_EQ(comb.SinglesToMulti, c.Result ? c.Gathering : true) << c.Name;
        EXPECT_EQ(s.Project.ChangedCalls, c.Result ? 1 : 0) << c.Name;
        ASSERT_EQ(ui.UI.Requests().size(), c.FormShown ? 1 : 0) << c.Name;
        if (!c.FormShown) continue;
        const TUIRequest& r = ui.UI.Requests().front();
        EXPECT_EQ(r.Text, QStringLiteral("Tfm_params_pettine"));
        const TCombParamsForm& shown = r.FormAs<TCombParamsForm>();
        EXPECT_EQ(shown.ConductorCount, 4);
        EXPECT_TRUE(shown.SinglesToMulti);
        EXPECT_EQ(shown.CountMin, 2);
        EXPECT_EQ(shown.CountMax, 20);
        EXPECT_EQ(shown.ReadOnly, c.ReadOnly);
    }
}

// ---------------------------------------------------------------------------------------------
// The graphic device and the flags of the classes

TEST(Collegamenti, ClassFlagsAndTheGraphicDevice) {
    const TLinkTo to;
    const TLinkFrom from;
    const TPettineCavoMultiplo comb;
    const TDispGrafico graphic;
    // The combs and links have parameters to edit and stay out of the bill of materials. The
    // graphic device, checked after the loop, has both flags off.
    for (const TDispositivo* d :
         {static_cast<const TDispositivo*>(&to), static_cast<const TDispositivo*>(&from),
          static_cast<const TDispositivo*>(&comb)}) {
        EXPECT_TRUE(d->HasParameters) << d->ClassName().toStdString();
        EXPECT_TRUE(d->NotInBillOfMaterials) << d->ClassName().toStdString();
    }
    EXPECT_FALSE(graphic.HasParameters);
    EXPECT_FALSE(graphic.NotInBillOfMaterials);
    EXPECT_EQ(comb.ConductorCount, 4);
    EXPECT_TRUE(comb.SinglesToMulti);

    // Neither checks, flags nor computes anything, even with an unconnected input.
    TLinkedSheets s;
    auto& symbol = s.A.Add(std::make_unique<TDispGrafico>(&s.A.Devices));
    symbol.Points->Add(std::make_unique<TPuntoContattoIngresso>());
    TUIScope ui;
    EXPECT_EQ(symbol.CheckConnections(true), crDone);
    EXPECT_EQ(symbol.Calculate(true), crDone);
    EXPECT_FALSE(symbol.Points->Item(0).Connected);
    EXPECT_FALSE(symbol.Points->Item(0).Calculated);
    EXPECT_TRUE(symbol.Points->Item(0).Channels->IsEmpty());
    EXPECT_TRUE(ui.Messages().isEmpty());
    // The comb makes no label.
    EXPECT_EQ(TLinkedSheets::AddComb(s.A, 2, true).CreateLabel(TFontSpec(), slText, s.A.Drawing()),
              nullptr);
}

// ---------------------------------------------------------------------------------------------
// Records and snapshots

TEST(Collegamenti, RecordsRoundTripInADeviceList) {
    TListDispositivi list;
    auto& to = static_cast<TLinkTo&>(list.Add(std::make_unique<TLinkTo>()));
    // A letter outside ASCII, to show that the name is written as the single byte E8 and is read
    // back as the same letter.
    to.SetLinkName(QStringLiteral("Uscita è"));
    to.PartnerName = QStringLiteral("Link2");
    auto& from = static_cast<TLinkFrom&>(list.Add(std::make_unique<TLinkFrom>()));
    from.SetLinkName(QStringLiteral("Link2"));
    auto& comb = static_cast<TPettineCavoMultiplo&>(list.Add(std::make_unique<TPettineCavoMultiplo>()));
    comb.ConductorCount = 17;
    comb.SinglesToMulti = false;
    list.Add(std::make_unique<TDispGrafico>());
    TMemoryStream out;
    list.SaveToStream(out, true, false);
    const QByteArray bytes = out.Bytes();

    // The class's own part closes each record.
    EXPECT_TRUE(DeviceRecord(to, false).endsWith(
        TRecordBytes().Text(1, "TLinkTo").Text(2, "1.0").Text(3, "Uscita \xE8").Text(4, "Link2").Bytes()));
    // Looking only at the end of the record keeps this check free of the part all devices share.
    // An empty partner name is still written as field 4, so the fields stay in a fixed order.
    EXPECT_TRUE(
        DeviceRecord(from, false)
            .endsWith(
                TRecordBytes().Text(1, "TLinkFrom").Text(2, "1.0").Text(3, "Link2").Text(4, "").Bytes()));
    EXPECT_TRUE(DeviceRecord(comb, false)
                    .endsWith(TRecordBytes()
                                  .Text(1, "TPettineCavoMultiplo")
                                  .Text(2, "1.0")
                                  .Int(3, 17)
                                  .Bool(4, false)
                                  .Bytes()));
    // The graphic device adds a class name and a version and no fields of its own. The field
    // numbers start again at 1 after field 17 of the part before it.
    EXPECT_TRUE(DeviceRecord(list.Item(3), false)
                    .endsWith(TRecordBytes().Int(17, 0).Text(1, "TDispGrafico").Text(2, "1.0").Bytes()));

    TMemoryStream in(bytes);
    std::unique_ptr<TListDispositivi> copy = TListDispositivi::LoadFromStream(in);
    ASSERT_EQ(copy->Count(), 4);
    // The cast relies on the list making each device from the class name in its record and keeping
    // the order of the records.
    EXPECT_EQ(static_cast<TLinkTo&>(copy->Item(0)).LinkName(), QStringLiteral("Uscita è"));
    EXPECT_EQ(static_cast<TLinkTo&>(copy->Item(0)).PartnerName, QStringLiteral("Link2"));
    EXPECT_EQ(static_cast<TLinkFrom&>(copy->Item(1)).LinkName(), QStringLiteral("Link2"));
    EXPECT_EQ(static_cast<TPettineCavoMultiplo&>(copy->Item(2)).ConductorCount, 17);
    EXPECT_FALSE(static_cast<TPettineCavoMultiplo&>(copy->Item(2)).SinglesToMulti);
    EXPECT_EQ(copy->Item(3).ClassName(), QStringLiteral("TDispGrafico"));
    TMemoryStream again;
    copy->SaveToStream(again, true, false);
    // Saving the copy again has to give the same bytes, which also covers the fields that are not
    // compared one by one.
    EXPECT_EQ(again.Bytes(), bytes);
    ExpectEveryTruncationFails(bytes, [](TStream& s) { TListDispositivi::LoadFromStream(s); });
}

TEST(Collegamenti, DamagedRecordsRaise) {
    TPettineCavoMultiplo comb;
    const QByteArray combBytes = DeviceRecord(comb, false);
    TLinkTo to;
    const QByteArray toBytes = DeviceRecord(to, false);
    // Counted from the end: field 4 is its tag and one byte for the flag, and field 3 is its tag
    // and four bytes for the count, 2 + 5 = 7 bytes in all.
    const int countAt = combBytes.size() - 2 - 5; // tag 3 and its four bytes before tag 4
    ASSERT_EQ(combBytes[countAt], char(3));
    // Puts another count into a copy of the record, lowest byte first: 20 becomes 14 00 00 00. The
    // conversion to unsigned gives a negative count a defined shift, so -4 becomes FC FF FF FF.
    const auto withCount = [&](int32_t count) {
        QByteArray bytes = combBytes;
        for (int i = 0; i < 4; ++i)
            bytes[countAt + 1 + i] = char((uint32_t(count) >> (8 * i)) & 0xFF);
        return bytes;
    };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        std::function<std::unique_ptr<TDispositivo>(TStream&)> Load;
        bool Raises;
    };
    const TCase cases[] = {
        {"comb of 2", withCount(2), &TPettineCavoMultiplo::LoadFromStream, false},
        {"comb of 20", withCount(20), &TPettineCavoMultiplo::LoadFromStream, false},
        {"comb of 1", withCount(1), &TPettineCavoMultiplo::LoadFromStream, true},
        {"comb of 21", withCount(21), &TPettineCavoMultiplo::LoadFromStream, true},
        {"comb of a huge count", withCount(0x7FFFFFFF), &TPettineCavoMultiplo::LoadFromStream, true},
        {"comb of a negative count", withCount(-4), &TPettineCavoMultiplo::LoadFromStream, true},
        {"link name under another tag", QByteArray(toBytes).replace(toBytes.size() - 9, 1, "\x05"),
         &TLinkTo::LoadFromStream, true},
        {"a link-to read as a link-from", toBytes, &TLinkFrom::LoadFromStream, true},
        {"a link-to read as a graphic device", toBytes, &TDispGrafico::LoadFromStream, true},
    };
    // Confirms the place used in the table. The last nine bytes are tag 3, a length, the five
    // letters of the default name Link1, then tag 4 and the length 0 of the empty partner name.
    ASSERT_EQ(toBytes[toBytes.size() - 9], char(3));
    for (const TCase& c : cases) {
        TMemoryStream in(c.Bytes);
        if (c.Raises) {
            // A count outside 2 to 20, a wrong field tag and the record of another class all have
            // to raise the stream error, so a damaged file cannot produce a half-read device.
            EXPECT_THROW(c.Load(in), EStreamError) << c.Name;
        } else {
            EXPECT_NO_THROW(c.Load(in)) << c.Name;
        }
    }
}

TEST(Collegamenti, RebuiltFromTheirRecordsByteForByte) {
    TListPuntatori registry;
    // The global points to a registry local to this test, so it is set back to null at the end.
    // Left in place it would point to a destroyed object.
    ListaPuntatori = &registry;
    for (bool withUIDs : {false, true}) {
        for (int kind = 0; kind < 4; ++kind) {
            TLinkedSheets s;
            // Stands for the ports of the catalogue item. The original and the rebuilt device each
            // get their own clone, so changing one leaves the other's starting point alone.
            TListPC catalogue;
            std::function<std::unique_ptr<TDispositivo>()> make;
            switch (kind) {
            case 0:
                catalogue.Add(std::make_unique<TPuntoContattoIngresso>()).X = 20;
                make = [&s] { return std::make_unique<TLinkTo>(&s.A.Devices); };
                break;
            case 1:
                catalogue.Add(std::make_unique<TPuntoContattoUscitaSorgente>()).X = 20;
                make = [&s] { return std::make_unique<TLinkFrom>(&s.A.Devices); };
                break;
            case 2:
                catalogue.Add(std::make_unique<TPuntoContattoPassivo>()).ConnectorType =
                    QStringLiteral("TCavoCoassiale");
                catalogue.Add(std::make_unique<TPuntoContattoPassivo>()).ConnectorType =
                    QStringLiteral("TCavoCoassialeMultiplo");
                make = [&s] { return std::make_unique<TPettineCavoMultiplo>(&s.A.Devices); };
                break;
            default:
                catalogue.Add(std::make_unique<TPuntoContattoPassivo>());
                make = [&s] { return std::make_unique<TDispGrafico>(&s.A.Devices); };
                break;
            }
            const auto place = [&](TDispositivo& d, TFakeDrawing& drawing, int32_t x, int32_t y) {
                d.SetPoints(catalogue.Clone());
                PlaceDevice(drawing, d, x, y, 40, 40);
            };
            TDispositivo& device = s.A.Devices.Add(make());
            device.Code = QStringLiteral("ART");
            device.LibraryId = QStringLiteral("{L}");
            place(device, s.A.Drawing(), 300, 500);
            if (auto* link = dynamic_cast<TDispositivoLink*>(&device)) {
                link->SetLinkName(QStringLiteral("Link7"));
                link->PartnerName = QStringLiteral("Link8");
            }
            if (auto* comb = dynamic_cast<TPettineCavoMultiplo*>(&device)) {
                comb->ConductorCount = 6;
                comb->SinglesToMulti = false;
                // Called after count and direction are set, as it builds the ports from them. The
                // connector code and the turn below come later because this call replaces the
                // ports.
                comb->BuildLayout();
            }
            device.Points->Item(0).SetConnectorCode(QStringLiteral("F-1"));
            device.Transform(stTurnLeft, true);
            device.CreateLabel(TFontSpec(), slText, s.A.Drawing());
            const QByteArray bytes = DeviceRecord(device, withUIDs);

            TMemoryStream in(bytes);
            // The loader is chosen by class name, as when a list is read. The position check after
            // it shows that the record is read to its last byte and not beyond.
            std::unique_ptr<TDispositivo> holder = DeviceClasses().Load(device.ClassName(), in);
            EXPECT_EQ(in.Position(), bytes.size()) << kind;
            // The loaded device only carries the data. The rebuilt one is a new device with the
            // catalogue's ports and its own symbol on the other sheet, and it takes over the
            // loaded values step by step.
            TDispositivo& rebuilt = s.B.Devices.Add(make());
            rebuilt.Code = holder->Code;
            rebuilt.LibraryId = holder->LibraryId;
            place(rebuilt, s.B.Drawing(), holder->X, holder->Y);
            std::unique_ptr<TParamDispositivo> snapshot = holder->GetParams();
            // For a comb this also builds the layout for the loaded count, as the ports checked at
            // the end show. The connectors are applied after it, since they need the final ports
            // to go to.
            rebuilt.SetParams(*snapshot);
            EXPECT_TRUE(rebuilt.ApplyLoadedConnectors()) << kind;
            rebuilt.ApplyOrientation();
            rebuilt.AttachLabelFigure(slText, s.B.Drawing());
            // The device number is copied by hand, and so are the identifiers when they were
            // saved, because the snapshot is not what brings them over.
            rebuilt.DeviceNumber = holder->DeviceNumber;
            if (withUIDs) rebuilt.RestoreUIDs(*holder);
            // If a step above were left out or lost a value, the rebuilt record would differ.
            // Comparing the bytes covers the shared part and the class's own part in one go.
            EXPECT_EQ(DeviceRecord(rebuilt, withUIDs), bytes) << kind << (withUIDs ? " with UIDs" : "");
            if (auto* comb = dynamic_cast<TPettineCavoMultiplo*>(&rebuilt)) {
                // Six user outlets and one multi-conductor input.
                ASSERT_EQ(comb->Points->Count(), 7);
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ(comb->Points->Item(i).Kind, cpUscitaUtente);
                // The saved comb is a spreading one, so its multi port has to be an input again
                // and carry the six conductors.
                EXPECT_EQ(comb->Points->Item(6).Kind, cpIngresso);
                EXPECT_EQ(comb->GetConductorCount(&comb->Points->Item(6)), 6);
            }
        }
    }
    ListaPuntatori = nullptr;
}

TEST(Collegamenti, SnapshotsGoToAnotherDeviceOfTheSameClass) {
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TDispositivo>()> Make;
        bool Label;
    };
    const TCase cases[] = {
        {"link-to", [] { return std::make_unique<TLinkTo>(); }, true},
        {"link-from", [] { return std::make_unique<TLinkFrom>(); }, false},
        {"comb", [] { return std::make_unique<TPettineCavoMultiplo>(); }, false},
        {"graphic device", [] { return std::make_unique<TDispGrafico>(); }, true},
    };
    for (const TCase& c : cases) {
        TLinkedSheets s;
        std::unique_ptr<TDispositivo> source = c.Make();
        // Values other than the defaults, so that a field the snapshot left out would show up on
        // the target.
        source->QuarterTurns = 3;
        source->Mirror = 4;
        source->LoadedConnectors = QStringList{QStringLiteral("C|||L")};
        if (c.Label) {
            PlaceDevice(s.A.Drawing(), *source, 100, 100, 40, 40);
            source->CreateLabel(TFontSpec(), slText, s.A.Drawing());
        }
        if (auto* link = dynamic_cast<TDispositivoLink*>(source.get())) {
            link->SetLinkName(QStringLiteral("Nord"));
            link->PartnerName = QStringLiteral("Sud");
        }
        if (auto* comb = dynamic_cast<TPettineCavoMultiplo*>(source.get())) {
            comb->ConductorCount = 5;
            comb->SinglesToMulti = false;
        }
        std::unique_ptr<TParamDispositivo> snapshot = source->GetParams();
        ASSERT_NE(snapshot, nullptr) << c.Name;
        // A device without a label gives a snapshot without one, and the target must then not end
        // up with an empty label.
        EXPECT_EQ(snapshot->DeviceLabel != nullptr, c.Label) << c.Name;

        std::unique_ptr<TDispositivo> target = c.Make();
        if (auto* comb = dynamic_cast<TPettineCavoMultiplo*>(target.get())) {
            // The target comb needs catalogue ports naming both cable classes, because SetParams
            // builds its layout. Without them BuildLayout would raise the error for missing
            // classes.
            comb->Points->Add(std::make_unique<TPuntoContattoPassivo>()).ConnectorType =
                QStringLiteral("TFibraOttica");
            comb->Points->Add(std::make_unique<TPuntoContattoPassivo>()).ConnectorType =
                QStringLiteral("TFibraOtticaMultiplo");
        }
        target->SetParams(*snapshot);
        EXPECT_EQ(target->QuarterTurns, 3) << c.Name;
        EXPECT_EQ(target->Mirror, 4) << c.Name;
        EXPECT_EQ(target->LoadedConnectors, source->LoadedConnectors) << c.Name;
        EXPECT_EQ(target->DeviceLabel != nullptr, c.Label) << c.Name;
        if (c.Label) {
            EXPECT_EQ(target->DeviceLabel->GetText(), source->DeviceLabel->GetText()) << c.Name;
            // The target gets a label of its own with the same text. It must name the target as
            // its owner and not the device the snapshot came from.
            EXPECT_EQ(target->DeviceLabel->OwnerDevice(), target.get()) << c.Name;
        }
        if (auto* link = dynamic_cast<TDispositivoLink*>(target.get())) {
            EXPECT_EQ(link->LinkName(), QStringLiteral("Nord")) << c.Name;
            EXPECT_EQ(link->PartnerName, QStringLiteral("Sud")) << c.Name;
        }
        if (auto* comb = dynamic_cast<TPettineCavoMultiplo*>(target.get())) {
            EXPECT_EQ(comb->ConductorCount, 5);
            EXPECT_FALSE(comb->SinglesToMulti);
            // Five conductors come from the snapshot and make 5 + 1 ports. The cable classes are
            // the target's own, as the source comb had no ports to take them from.
            ASSERT_EQ(comb->Points->Count(), 6);
            EXPECT_EQ(comb->Points->Item(0).ConnectorType, QStringLiteral("TFibraOttica"));
            EXPECT_EQ(comb->Points->Item(5).ConnectorType, QStringLiteral("TFibraOtticaMultiplo"));
        }
    }
}
