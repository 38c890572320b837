// The settings' recent-file list and its menu form, the update check's due day, and the
// three dialogs that edit the settings (run through scripted UI services).

#include "CatalogoKit.h"
#include "Cavi.h"
#include "DialoghiImpostazioni.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "SafeFile.h"
#include "SettingsStore.h"
#include "UIServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Root of the settings in the store; subkeys such as \RecentFile are appended to it.
const QString Key = QStringLiteral("\\Software\\Veltrano\\Ondaschema");

QStringList Paths(std::initializer_list<const char*> paths) {
    QStringList list;
    for (const char* p : paths)
        list.append(QString::fromUtf8(p));
    return list;
}

// Gives each test a settings store of its own in a temporary directory and answers dialogs from a
// script, so that no test reads or changes the settings of the user who runs it.
class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // Whether the variable was set is kept apart from its value, because qgetenv returns an
        // empty array both for an unset variable and for an empty one. TearDown needs the
        // difference to restore the environment exactly.
        FHadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        FSavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // Set before a test opens a store, since the store's default path has to lie in the
        // temporary directory.
        qputenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit());
        SetUIServices(&FUI);
    }
    void TearDown() override {
        // The services pointer leads to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        SetUIServices(nullptr);
        if (FHadConfigHome)
            qputenv("XDG_CONFIG_HOME", FSavedConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // The settings as the user's store holds them now.
    std::unique_ptr<TImpostazioniGenerali> Stored() const {
        // A new object is loaded each time, so that a check sees what reached the store and not
        // what the edited object holds in memory.
        auto s = std::make_unique<TImpostazioniGenerali>(FCurrencies);
        s->LoadSettings();
        return s;
    }
    // The directory starts empty for each test, so the file exists only once a test has saved
    // something.
    bool StoreWritten() const { return QFile::exists(TSettingsStore::DefaultFilePath()); }
    // What the last form was given.
    template <class T> const T& FormData() const { return FUI.FormRequest<T>(); }

    QTemporaryDir FDir;
    // Each settings object is constructed with this list; as a member of the fixture it outlives
    // those made in the test bodies.
    TListValuta FCurrencies;
    TScriptedUIServices FUI;

private:
    bool FHadConfigHome = false;
    QByteArray FSavedConfigHome;
};

} // namespace

// ---- the list

TEST_F(RecentFilesTest, AddRemoveAndGet) {
    TImpostazioniGenerali s(FCurrencies);
    // Added in the order a to d and expected in reverse: a new file goes to the top.
    for (const char* p : {"/p/a.qmx", "/p/b.qmx", "/p/c.qmx", "/p/d.qmx"})
        s.AddRecentFile(QString::fromLatin1(p));
    EXPECT_EQ(s.RecentFiles(), Paths({"/p/d.qmx", "/p/c.qmx", "/p/b.qmx", "/p/a.qmx"}));

    s.AddRecentFile(QStringLiteral("/p/b.qmx")); // third: to the top, the count unchanged
    EXPECT_EQ(s.RecentFiles(), Paths({"/p/b.qmx", "/p/d.qmx", "/p/c.qmx", "/p/a.qmx"}));
    s.AddRecentFile(QStringLiteral("/P/B.qmx")); // another case is another file
    // An empty path is ignored, so the list grows by one entry here and not by two.
    s.AddRecentFile(QString());
    EXPECT_EQ(s.RecentFiles(), Paths({"/P/B.qmx", "/p/b.qmx", "/p/d.qmx", "/p/c.qmx", "/p/a.qmx"}));

    s.RemoveRecentFile(QStringLiteral("/p/d.qmx"));
    // Removing a path that is not listed, or an empty one, changes nothing.
    s.RemoveRecentFile(QStringLiteral("/p/none.qmx"));
    s.RemoveRecentFile(QString());
    EXPECT_EQ(s.RecentFiles(), Paths({"/P/B.qmx", "/p/b.qmx", "/p/c.qmx", "/p/a.qmx"}));

    // Four entries are left, so seven more make eleven and the limit of ten pushes out the last
    // one, /p/a.qmx. That leaves /p/c.qmx at the end.
    for (int i = 1; i <= 7; ++i)
        s.AddRecentFile(QStringLiteral("/q/%1.qmx").arg(i));
    ASSERT_EQ(s.RecentFiles().size(), 10) << "an eleventh file drops the oldest";
    EXPECT_EQ(s.RecentFiles().first(), QStringLiteral("/q/7.qmx"));
    EXPECT_EQ(s.RecentFiles().last(), QStringLiteral("/p/c.qmx"));
    EXPECT_FALSE(s.RecentFiles().contains(QStringLiteral("/p/a.qmx")));

    const QString deep = QStringLiteral("/home/mario/Progetti/Condominio Via Roma/schema.qmx");
    // The list is full, so this entry drops /p/c.qmx and shifts the rest by one: /q/7.qmx moves to
    // index 1 and /p/b.qmx to index 9.
    s.AddRecentFile(deep);
    // With true the path comes back whole, with false in the shortened form for the menu. An index
    // outside the list gives an empty string in either form.
    EXPECT_EQ(s.GetRecentFile(0, true), deep);
    EXPECT_EQ(s.GetRecentFile(0, false), QStringLiteral("/home/mario/Progetti/.../schema.qmx"));
    EXPECT_EQ(s.GetRecentFile(1, false), QStringLiteral("/q/7.qmx"));
    EXPECT_EQ(s.GetRecentFile(9, true), QStringLiteral("/p/b.qmx"));
    EXPECT_EQ(s.GetRecentFile(10, true), QString());
    EXPECT_EQ(s.GetRecentFile(-1, false), QString());

    // A list that is not full ends at its own count, not at ten: index 3 of three entries is
    // already outside.
    TImpostazioniGenerali three(FCurrencies);
    for (const char* p : {"/a", "/b", "/c"})
        three.AddRecentFile(QString::fromLatin1(p));
    EXPECT_EQ(three.GetRecentFile(3, false), QString());
    EXPECT_EQ(three.GetRecentFile(2, false), QStringLiteral("/a"));
}

TEST_F(RecentFilesTest, MostRecentIsStoredFirstAndReadBack) {
    TImpostazioniGenerali s(FCurrencies);
    for (const char* p : {"/p/a.qmx", "/p/b.qmx", "/p/c.qmx"})
        s.AddRecentFile(QString::fromLatin1(p));
    s.SaveSettings();
    const TSettingsStore store;
    const auto key = store.OpenKeyReadOnly(Key + QStringLiteral("\\RecentFile"));
    // Stops the test here if the save wrote no such key, since the lines below dereference it.
    ASSERT_TRUE(key);
    // Entries are numbered from 1 with the newest first. The missing File4 reads as an empty text,
    // which marks the end of a three-entry list.
    EXPECT_EQ(key->ReadText(QStringLiteral("File1")), QStringLiteral("/p/c.qmx"));
    EXPECT_EQ(key->ReadText(QStringLiteral("File3")), QStringLiteral("/p/a.qmx"));
    EXPECT_EQ(key->ReadText(QStringLiteral("File4")), QString());
    // The order must survive too. A loader that put each entry on top as it read File1, File2 and
    // File3 would turn the list round.
    EXPECT_EQ(Stored()->RecentFiles(), s.RecentFiles());
}

// Up to 40 characters a path stays as it is. Beyond that, as many leading parts as fit are kept,
// then /.../ and the last part. In the first case C:/Programmi/Ondaschema has 23 characters, and
// with 5 and 10 more makes 38; adding /Progetti would make 47, so it is left out.
TEST(ShortenPathForDisplay, Table) {
    // 53 characters whose outer parts alone exceed the limit: 25 + 5 + 25 = 55. The cut keeps 37,
    // of which 7 are y, and the three dots fill up to 40.
    const QString wide =
        QString(25, QLatin1Char('x')) + QStringLiteral("/m/") + QString(25, QLatin1Char('y'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // a pair of UTF-16 units
    // Places the cut inside a pair: 25 + 5 + 6 = 36 units come before the first emoji, so unit 37
    // would be its first half. The text is cut at 36 instead and ends up 39 long.
    QString pairs = QString(25, QLatin1Char('x')) + QStringLiteral("/m/aaaaaa");
    for (int i = 0; i < 10; ++i)
        pairs += emoji;
    struct Case {
        QString Path;
        QString Expected;
    } cases[] = {
        {QStringLiteral("C:/Programmi/Ondaschema/Progetti/Cliente/schema.qmx"),
         QStringLiteral("C:/Programmi/Ondaschema/.../schema.qmx")},
        {QStringLiteral("/home/mario/Progetti/Condominio Via Roma/schema.qmx"),
         QStringLiteral("/home/mario/Progetti/.../schema.qmx")},
        // a trailing separator gives no empty last part
        {QStringLiteral("/home/mario/Progetti/Condominio Via Roma/"),
         QStringLiteral("/home/mario/.../Condominio Via Roma")},
        // adjacent separators give empty parts, which are kept
        {QStringLiteral("//server//impianti/2024/Condominio/schema.qmx"),
         QStringLiteral("//server//impianti/2024/.../schema.qmx")},
        {QStringLiteral("/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u.qmx"),
         QStringLiteral("/a/b/c/d/e/f/g/h/i/j/k/l/m/n/.../u.qmx")},
        // 40 characters or fewer: unchanged
        {QStringLiteral("/home/mario/Progetti/Condominio/a.qmx"),
         QStringLiteral("/home/mario/Progetti/Condominio/a.qmx")},
        {QStringLiteral("/home/mario/Progetti/Condominio/abcd.qmx"),
         QStringLiteral("/home/mario/Progetti/Condominio/abcd.qmx")},
        // fewer than three parts: unchanged at any length
        {QStringLiteral("a/") + QString(43, QLatin1Char('b')),
         QStringLiteral("a/") + QString(43, QLatin1Char('b'))},
        // "\" separates nothing
        {QStringLiteral("C:\\Programmi\\Ondaschema\\Progetti\\Cliente\\schema.qmx"),
         QStringLiteral("C:\\Programmi\\Ondaschema\\Progetti\\Cliente\\schema.qmx")},
        // first and last parts alone too long: cut to 37 characters and "..."
        {wide, QString(25, QLatin1Char('x')) + QStringLiteral("/.../") + QString(7, QLatin1Char('y')) +
                   QStringLiteral("...")},
        {QStringLiteral("/home/u/") + QString(40, QLatin1Char('z')) + QStringLiteral(".qmx"),
         QStringLiteral("/.../") + QString(32, QLatin1Char('z')) + QStringLiteral("...")},
        // the cut never splits a character in two
        {pairs, QString(25, QLatin1Char('x')) + QStringLiteral("/.../aaaaaa...")},
        {QString(), QString()},
    };
    for (const Case& k : cases) {
        const QString shown = TImpostazioniGenerali::ShortenPathForDisplay(k.Path);
        EXPECT_EQ(shown, k.Expected) << k.Path.toStdString();
        // A path of fewer than three parts may stay longer than 40, so the bound is the larger of
        // the limit and the path's own length. The type is spelled out because std::max needs both
        // arguments alike.
        EXPECT_LE(shown.size(), std::max<qsizetype>(40, k.Path.size()));
    }
    // Nothing but separators: still a short text, no failure.
    const QString slashes(60, QLatin1Char('/'));
    EXPECT_LE(TImpostazioniGenerali::ShortenPathForDisplay(slashes).size(), 40);
}

// ---- the update check

TEST_F(RecentFilesTest, UpdateCheckIsDueOnItsDayOrLater) {
    // A fixed day keeps the table independent of the clock. Only the date counts: 23:59 on this
    // day is already due, midnight of the next is not. A missing date counts as due, but with
    // checking switched off nothing is.
    const QDate today(2024, 3, 10);
    struct Case {
        bool Enabled;
        QDateTime Next;
        bool Due;
    } cases[] = {
        {true, QDateTime(today, QTime(23, 59)), true},
        {true, QDateTime(today.addDays(-40), QTime(0, 0)), true},
        {true, QDateTime(today.addDays(1), QTime(0, 0)), false},
        {false, QDateTime(today.addDays(-1), QTime(0, 0)), false},
        {true, QDateTime(), true},
        {false, QDateTime(), false},
    };
    for (const Case& k : cases) {
        TImpostazioniGenerali s(FCurrencies);
        s.AutoUpdateEnabled = k.Enabled;
        s.AutoUpdateNext = k.Next;
        EXPECT_EQ(s.IsUpdateCheckDue(today), k.Due) << k.Enabled << " " << k.Next.toString().toStdString();
    }
    TImpostazioniGenerali fresh(FCurrencies);
    // A new object has checking enabled and no next date, which is the fifth row of the table.
    // Scheduling then sets a later day, so the same object is no longer due.
    EXPECT_TRUE(fresh.IsUpdateCheckDue()) << "a first start is due for a check";
    fresh.ScheduleNextUpdate(false);
    EXPECT_FALSE(fresh.IsUpdateCheckDue());
}

// ---- the options form

namespace {

// Libraries with a coaxial cable, a multiple coaxial cable, a graphic cable and no fibre.
std::unique_ptr<TListLibrerie> CableLibraries() {
    auto library = std::make_unique<TLibreria>();
    library->ShortDescription = QStringLiteral("Catalogo");
    // Add takes ownership and returns the stored item as a reference to its base type; the cast
    // gives access to Items.
    auto& group = static_cast<TGruppoCavi&>(
        library->CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Cavi"), QString())));
    group.Items->Add(catkit::MakeCable<TCavoCoassialeLibreria>(QStringLiteral("CX1")));
    group.Items->Add(catkit::MakeCable<TCavoCoassialeLibreria>(QStringLiteral("CX22")));
    // A cable with four conductors, present so that the tests can show it is not offered as a
    // default cable.
    auto multiple = catkit::MakeCable<TCavoCoassialeMultiploLibreria>(QStringLiteral("CXM"));
    multiple->ConductorCount = 4;
    group.Items->Add(std::move(multiple));
    group.Items->Add(catkit::MakeCable<TCavoGraficoLibreria>(QStringLiteral("GR1")));
    // Set once the group holds its cables. The form's rows are later checked to carry this same
    // Guid as their library.
    library->SetLibraryId(library->Guid, true);
    auto libraries = std::make_unique<TListLibrerie>();
    libraries->Add(std::move(library));
    return libraries;
}

// The arguments follow the member order of TFontSpec: name, character set, colour, size, style.
// Charset and colour are both plain integers, so swapped values would compile.
TFontSpec Font(const char* name, int charset, int color, int size, int style) {
    return {QString::fromLatin1(name), charset, color, size, style};
}

// Keeps the order of the rows, so a comparison with its result also checks their sorting.
QStringList RowCodes(const TDefaultCableChoice& choice) {
    QStringList codes;
    for (const TArticleRow& row : choice.Rows)
        codes.append(row.Code);
    return codes;
}

} // namespace

TEST_F(RecentFilesTest, OptionsFormIsFilledFromTheSettings) {
    const auto libraries = CableLibraries();
    const QString guid = libraries->Item(0).Guid;
    TImpostazioniGenerali s(FCurrencies);
    s.Imprise = QStringLiteral("Impianti Rossi");
    s.HttpProxyPort = 3128;
    s.AutoUpdate = 3;
    s.DefaultCoaxialCable = {QStringLiteral("CX22"), guid};
    // The answer is queued before the dialog is opened. The callback plays the user's typing, and
    // the modal result says how the form is closed; here a change is typed and then cancelled.
    FUI.AnswerForm<TOptionsForm>(ModalResultCancel,
                                 [](TOptionsForm& f) { f.UserData->Imprise = QStringLiteral("changed"); });
    EXPECT_FALSE(s.EditOptions(*libraries));

    // Holds the form's data as handed over, before the callback ran. That is why Imprise still
    // reads Impianti Rossi here and not the typed text.
    const TOptionsForm& data = FormData<TOptionsForm>();
    EXPECT_EQ(FUI.Requests().last().Text, QStringLiteral("Tfm_params_ondaschema"));
    EXPECT_EQ(data.Pages, (QStringList{QStringLiteral("tbEditor"), QStringLiteral("tbDatiUtente"),
                                       QStringLiteral("tbCavi"), QStringLiteral("tbAggiornamento")}));
    EXPECT_TRUE(data.StartPage.isEmpty());
    // These sections are optional, so they are tested before the lines below look into them.
    ASSERT_TRUE(data.Editor && data.UserData && data.Cables);
    EXPECT_EQ(data.UserData->Imprise, QStringLiteral("Impianti Rossi"));
    EXPECT_EQ(data.Update.HttpProxyPort, 3128);
    EXPECT_EQ(data.Update.AutoUpdate, 3);
    EXPECT_EQ(data.Editor->FontTestPoint, Font("Courier new", 1, 0, 6, 0));
    EXPECT_EQ(data.Editor->FontPointNumber, Font("Courier new", 1, 16711680, 2, 0));
    // the single-conductor cables of each kind, the multiple one left out; no fibre at all
    EXPECT_EQ(RowCodes(data.Cables->Coassial), (QStringList{QStringLiteral("CX1"), QStringLiteral("CX22")}));
    EXPECT_EQ(RowCodes(data.Cables->Grafic), QStringList{QStringLiteral("GR1")});
    EXPECT_TRUE(data.Cables->Fiber.Rows.empty());
    const TArticleRow& row = data.Cables->Coassial.Rows.at(1);
    EXPECT_EQ(row.LibraryId, guid);
    // The row text joins the cable's description with the ShortDescription of its library, so
    // equal codes from two libraries can be told apart.
    EXPECT_EQ(row.Text, QStringLiteral("CAVO CX22 - Catalogo"));
    EXPECT_EQ(data.Cables->Coassial.Chosen.Code, QStringLiteral("CX22"));
    EXPECT_EQ(data.Cables->Coassial.Chosen.Library, guid);

    // cancelled: nothing changes and nothing is written
    EXPECT_EQ(s.Imprise, QStringLiteral("Impianti Rossi"));
    EXPECT_FALSE(StoreWritten());
}

// The cables page shows, for each kind, the cable a new cable of the kind takes: the setting, or
// while none is set (or it names a cable no library offers) the kind's first cable of the
// libraries, which is not the first the page's sorted rows would show. Confirmed, new cables
// take what the page showed.
TEST_F(RecentFilesTest, TheCablesPageShowsTheCableANewCableTakes) {
    auto library = std::make_unique<TLibreria>();
    library->ShortDescription = QStringLiteral("Catalogo");
    auto& group = static_cast<TGruppoCavi&>(
        library->CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Cavi"), QString())));
    // CX5 goes in before CX10, while sorting by characters puts CX10 first, as 1 comes before 5.
    // The library's first cable and the page's first row therefore differ, and the test can tell
    // which of them was taken.
    group.Items->Add(catkit::MakeCable<TCavoCoassialeLibreria>(QStringLiteral("CX5")));
    group.Items->Add(catkit::MakeCable<TCavoCoassialeLibreria>(QStringLiteral("CX10")));
    library->SetLibraryId(library->Guid, true);
    TListLibrerie libraries;
    // The id is read from the reference that Add returns, since the local pointer is empty after
    // the move.
    const QString guid = libraries.Add(std::move(library)).Guid;
    TImpostazioniGenerali s(FCurrencies);
    // ChooseDefaultCable is given no settings and reads the global ones, so the global has to
    // point at s during the loop.
    TImpostazioniGenerali* const saved = Impostazioni;
    Impostazioni = &s;
    const struct {
        const char* Name;
        TDefaultCableRef Setting;
        const char* Shown;
    } cases[] = {
        {"none set", {}, "CX5"},
        {"set", {QStringLiteral("CX10"), guid}, "CX10"},
        {"no library offers it", {QStringLiteral("CX99"), guid}, "CX5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set anew in each round, because confirming the form stores the shown cable in the
        // settings. After the row with CX99, for instance, the setting names CX5.
        s.DefaultCoaxialCable = c.Setting;
        EXPECT_EQ(TCavo::ChooseDefaultCable(libraries, nullptr).Code, QLatin1String(c.Shown));
        // Confirmed without a callback: the form returns exactly what it was given, like a user
        // who only presses OK.
        FUI.AnswerForm<TOptionsForm>(ModalResultOk);
        ASSERT_TRUE(s.EditOptions(libraries));
        const TOptionsForm& data = FormData<TOptionsForm>();
        ASSERT_TRUE(data.Cables);
        EXPECT_EQ(data.Cables->Coassial.Chosen, (TDefaultCableRef{QLatin1String(c.Shown), guid}));
        // The same choice as before the dialog: confirming turns an implied default into a stored
        // one without changing what a new cable takes.
        EXPECT_EQ(TCavo::ChooseDefaultCable(libraries, nullptr).Code, QLatin1String(c.Shown));
    }
    // s ends with this test, so the global must not keep its address.
    Impostazioni = saved;
}

TEST_F(RecentFilesTest, ConfirmedOptionsAreTakenRescheduledAndSaved) {
    const auto libraries = CableLibraries();
    const QString guid = libraries->Item(0).Guid;
    TImpostazioniGenerali s(FCurrencies);
    // Starts with another period and a distant date, so that the check below can only pass if
    // confirming sets a new date.
    s.AutoUpdate = 4;
    s.AutoUpdateNext = QDateTime(QDate::currentDate().addDays(50), QTime(0, 0));
    // Writes a value other than the default into most of the fields, so that one not carried over
    // to the settings shows up below.
    FUI.AnswerForm<TOptionsForm>(ModalResultOk, [&guid](TOptionsForm& f) {
        TEditorOptions& e = *f.Editor;
        e.ConfirmDelete = e.AutomaticaLength = e.InsertLabelDevice = e.InsertLabelCable = e.BeepOnConnect =
            false;
        e.FontLabelDispositivi = Font("Arial", 0, 255, 10, 1);
        e.FontLabelCable = Font("Verdana", 238, 65280, 12, 0);
        e.FontTestPoint = Font("Tahoma", 1, 255, 7, 4);
        e.FontDeviceNumber = Font("Arial", 1, 0, 9, 0);
        e.FontPointNumber = Font("Arial", 1, 0, 3, 0);
        TUserDataOptions& u = *f.UserData;
        u.Imprise = QStringLiteral("Impianti Rossi");
        u.Address = QStringLiteral("Via Roma 1\nMilano");
        u.VATCode = QStringLiteral("IT0123");
        u.Contact1 = QStringLiteral("tel");
        u.Contact4 = QStringLiteral("web");
        u.PathLogo = QStringLiteral("/home/u/logo.png");
        f.Cables->Coassial.Chosen = {QStringLiteral("CX22"), guid};
        f.Cables->Grafic.Chosen = {QStringLiteral("GR1"), guid};
        f.Update.HttpUsaProxy = true;
        f.Update.HttpProxy = QStringLiteral("proxy.local");
        f.Update.HttpProxyPort = 8080;
        f.Update.HttpProxyUser = QStringLiteral("user");
        f.Update.HttpProxyPass = QStringLiteral("secret");
        f.Update.AutoUpdateEnabled = false;
        f.Update.AutoUpdate = 0;
    });
    ASSERT_TRUE(s.EditOptions(*libraries));

    EXPECT_FALSE(s.ConfirmDelete || s.AutomaticaLength || s.InsertLabelDevice || s.InsertLabelCable ||
                 s.BeepOnConnect);
    EXPECT_EQ(s.FontLabelDispositivi, (TFontSpec{QStringLiteral("Arial"), 0, 255, 10, 1}));
    EXPECT_EQ(s.FontLabelCable, (TFontSpec{QStringLiteral("Verdana"), 238, 65280, 12, 0}));
    EXPECT_EQ(s.FontTestPoint, (TFontSpec{QStringLiteral("Tahoma"), 1, 255, 7, 4}));
    // The dimmed font is not in the form. It is derived from the test-point font and differs from
    // it in the colour only.
    EXPECT_EQ(s.FontTestPointDimmed, (TFontSpec{QStringLiteral("Tahoma"), 1, 12632256, 7, 4}))
        << "the dimmed font follows the new test-point font";
    EXPECT_EQ(s.FontDeviceNumber.Size, 9);
    EXPECT_EQ(s.FontPointNumber.Size, 3);
    EXPECT_EQ(s.Address, QStringLiteral("Via Roma 1\nMilano"));
    EXPECT_EQ(s.Contact4, QStringLiteral("web"));
    EXPECT_EQ(s.DefaultCoaxialCable, (TDefaultCableRef{QStringLiteral("CX22"), guid}));
    EXPECT_EQ(s.DefaultGraphicCable, (TDefaultCableRef{QStringLiteral("GR1"), guid}));
    // The libraries hold no fibre cable, so there was none to offer and the reference stays unset.
    EXPECT_FALSE(s.DefaultFiberCable.IsSet());
    EXPECT_TRUE(s.HttpUsaProxy);
    EXPECT_EQ(s.HttpProxyPort, 8080);
    EXPECT_EQ(s.HttpProxyPass, QStringLiteral("secret"));
    EXPECT_FALSE(s.AutoUpdateEnabled);
    EXPECT_EQ(s.AutoUpdate, 0);
    // Period 0 allows one day, so a date 50 days ahead is brought back to tomorrow. This happens
    // although the same form switches the check off.
    EXPECT_EQ(s.AutoUpdateNext.date(), QDate::currentDate().addDays(1))
        << "50 days away is out of a day's range";

    ASSERT_TRUE(StoreWritten());
    // Read into a second object, which shows that confirming also saved; the caller of EditOptions
    // need not do so.
    const auto stored = Stored();
    EXPECT_EQ(stored->Imprise, s.Imprise);
    EXPECT_EQ(stored->FontLabelCable, s.FontLabelCable);
    EXPECT_EQ(stored->HttpProxyUser, s.HttpProxyUser);
    EXPECT_EQ(stored->AutoUpdate, 0);
    EXPECT_EQ(stored->AutoUpdateNext.date(), s.AutoUpdateNext.date());
    // The cable references are read by a call of their own into an object that holds none, so a
    // match can only come from the store.
    TImpostazioniGenerali cables(FCurrencies);
    ASSERT_TRUE(cables.LoadDefaultCableRefs(TSettingsStore()));
    EXPECT_EQ(cables.DefaultCoaxialCable, s.DefaultCoaxialCable);
}

TEST_F(RecentFilesTest, OptionsConfirmedUnchangedKeepEveryValue) {
    const auto libraries = CableLibraries();
    TImpostazioniGenerali s(FCurrencies);
    s.AutomaticaLength = false;
    s.FontTestPoint = TFontSpec{QStringLiteral("Tahoma"), 0, 128, 7, 2};
    // Assigning FontTestPoint directly leaves the dimmed font as it was, so it is rebuilt by hand
    // to keep the pair matching.
    s.RebuildDimmedTestPointFont();
    s.FontDeviceNumber = TFontSpec{QStringLiteral("Arial"), 1, 255, 5, 0};
    s.DefaultCoaxialCable = {QStringLiteral("CX1"), libraries->Item(0).Guid};
    // Three days ahead lies within the default period of two weeks. Confirming may shorten a date
    // that is too far away but must not push a near one further.
    s.AutoUpdateNext = QDateTime(QDate::currentDate().addDays(3), QTime(0, 0));
    const TFontSpec pointNumber = s.FontPointNumber;
    FUI.AnswerForm<TOptionsForm>(ModalResultOk);
    ASSERT_TRUE(s.EditOptions(*libraries));
    EXPECT_FALSE(s.AutomaticaLength);
    EXPECT_EQ(s.FontTestPoint, (TFontSpec{QStringLiteral("Tahoma"), 0, 128, 7, 2}));
    EXPECT_EQ(s.FontDeviceNumber, (TFontSpec{QStringLiteral("Arial"), 1, 255, 5, 0}));
    EXPECT_EQ(s.FontPointNumber, pointNumber);
    EXPECT_EQ(s.DefaultCoaxialCable.Code, QStringLiteral("CX1"));
    EXPECT_EQ(s.AutoUpdateNext.date(), QDate::currentDate().addDays(3)) << "within two weeks: not moved";
}

TEST_F(RecentFilesTest, UnusableValuesFromTheOptionsFormAreNotTaken) {
    const auto libraries = CableLibraries();
    const QString guid = libraries->Item(0).Guid;
    TImpostazioniGenerali s(FCurrencies);
    // Starting values that differ from what the cases send, so a value wrongly taken over can be
    // recognised.
    s.HttpProxyPort = 3128;
    s.DefaultCoaxialCable = {QStringLiteral("CX1"), guid};
    s.DefaultGraphicCable = {QStringLiteral("GR1"), guid};
    const TFontSpec cableFont = s.FontLabelCable;
    struct Case {
        const char* Name;
        std::function<void(TOptionsForm&)> Answer;
    } cases[] = {
        {"port above 65535", [](TOptionsForm& f) { f.Update.HttpProxyPort = 70000; }},
        {"negative port", [](TOptionsForm& f) { f.Update.HttpProxyPort = -1; }},
        {"unknown period", [](TOptionsForm& f) { f.Update.AutoUpdate = 7; }},
        {"negative period", [](TOptionsForm& f) { f.Update.AutoUpdate = -1; }},
        {"font without a size",
         [](TOptionsForm& f) { f.Editor->FontLabelCable = Font("Arial", 1, 0, 0, 0); }},
        {"font without a name", [](TOptionsForm& f) { f.Editor->FontLabelCable = Font("", 1, 0, 10, 0); }},
        // the multiple cable, and a cable of another library, were not offered
        {"multiple cable",
         [&guid](TOptionsForm& f) {
             // The multiple cable is in the library, but the page leaves it out of its rows. A
             // choice is checked against the rows offered and not against the library.
             f.Cables->Coassial.Chosen = {QStringLiteral("CXM"), guid};
         }},
        {"another library",
         [](TOptionsForm& f) {
             f.Cables->Coassial.Chosen = {QStringLiteral("CX22"),
                                          QStringLiteral("{00000000-0000-0000-0000-000000000000}")};
         }},
        {"a cable of another kind",
         [&guid](TOptionsForm& f) {
             // GR1 is offered, but as a graphic cable; each kind accepts only codes from its own
             // rows.
             f.Cables->Coassial.Chosen = {QStringLiteral("GR1"), guid};
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        FUI.AnswerForm<TOptionsForm>(ModalResultOk, k.Answer);
        // The form still counts as confirmed: one unusable value is passed over by itself and the
        // old one stays. The settings object is kept between cases, so damage from an earlier case
        // would show in the later ones too.
        ASSERT_TRUE(s.EditOptions(*libraries));
        EXPECT_EQ(s.HttpProxyPort, 3128);
        EXPECT_EQ(s.AutoUpdate, 2);
        EXPECT_EQ(s.DefaultCoaxialCable, (TDefaultCableRef{QStringLiteral("CX1"), guid}));
        EXPECT_EQ(s.FontLabelCable.Name, cableFont.Name);
        EXPECT_EQ(s.FontLabelCable.Size, cableFont.Size);
    }
    // A selection cleared in the form leaves no default cable of that kind.
    FUI.AnswerForm<TOptionsForm>(ModalResultOk,
                                 [](TOptionsForm& f) { f.Cables->Grafic.Chosen.Code.clear(); });
    // The form empties only Code and leaves the library id in place, which is enough to unset the
    // reference. An empty choice is thus obeyed, while one that was not offered is ignored.
    ASSERT_TRUE(s.EditOptions(*libraries));
    EXPECT_FALSE(s.DefaultGraphicCable.IsSet());
}

TEST_F(RecentFilesTest, UpdateOptionsShowOnlyTheUpdatePage) {
    TImpostazioniGenerali s(FCurrencies);
    s.Imprise = QStringLiteral("Impianti Rossi");
    s.AutoUpdate = 2;
    s.AutoUpdateNext = QDateTime(QDate::currentDate().addDays(5), QTime(0, 0));
    FUI.AnswerForm<TOptionsForm>(ModalResultOk, [](TOptionsForm& f) {
        // A form that writes values of pages it does not show.
        f.UserData.emplace().Imprise = QStringLiteral("other");
        // The form was opened without these sections, so emplace has to create them before a value
        // can be written.
        f.Editor.emplace().ConfirmDelete = false;
        f.Update.HttpUsaProxy = true;
        f.Update.HttpProxy = QStringLiteral("proxy.local");
        f.Update.HttpProxyPort = 8080;
        f.Update.AutoUpdate = 1;
    });
    ASSERT_TRUE(s.EditUpdateOptions());
    const TOptionsForm& data = FormData<TOptionsForm>();
    EXPECT_EQ(FUI.Requests().last().Text, QStringLiteral("Tfm_params_ondaschema"));
    EXPECT_EQ(data.Pages, QStringList{QStringLiteral("tbAggiornamento")});
    EXPECT_EQ(data.StartPage, QStringLiteral("tbAggiornamento"));
    // Sections of pages that are not shown are left empty and not filled with current values, so
    // the form has nothing to display or hand back for them.
    EXPECT_FALSE(data.Editor);
    EXPECT_FALSE(data.UserData);
    EXPECT_FALSE(data.Cables);

    EXPECT_EQ(s.Imprise, QStringLiteral("Impianti Rossi")) << "only the proxy and update values are taken";
    EXPECT_TRUE(s.ConfirmDelete);
    EXPECT_TRUE(s.HttpUsaProxy);
    EXPECT_EQ(s.HttpProxyPort, 8080);
    EXPECT_EQ(s.AutoUpdate, 1);
    // Period 1 allows seven days. The date five days ahead fits, so it stays although the period
    // was changed from 2.
    EXPECT_EQ(s.AutoUpdateNext.date(), QDate::currentDate().addDays(5)) << "5 days is within a week";
    EXPECT_EQ(Stored()->HttpProxy, QStringLiteral("proxy.local"));

    FUI.AnswerForm<TOptionsForm>(ModalResultCancel,
                                 [](TOptionsForm& f) { f.Update.HttpProxy = QStringLiteral("x"); });
    EXPECT_FALSE(s.EditUpdateOptions());
    EXPECT_EQ(s.HttpProxy, QStringLiteral("proxy.local"));
}

// ---- the limits form

TEST_F(RecentFilesTest, CalculationRangeTakesTheChoiceAndCustomValues) {
    TImpostazioniGenerali s(FCurrencies);
    // Recommended is the choice of a new object, so another one is selected to make an unwanted
    // change visible.
    s.SelectLimits(TLimitsChoice::Standard);
    const TNormativa customBefore = s.CustomLimits();

    FUI.AnswerForm<TCalculationRangeForm>(ModalResultCancel, [](TCalculationRangeForm& f) {
        f.SelectedLimits = 2;
        f.OnlyOutlet = true;
    });
    EXPECT_FALSE(s.EditCalculationRange());
    const TCalculationRangeForm& data = FormData<TCalculationRangeForm>();
    EXPECT_EQ(FUI.Requests().last().Text, QStringLiteral("Tfm_rangecalcolo"));
    EXPECT_EQ(data.StandardLimits, s.StandardLimits());
    EXPECT_EQ(data.MakerLimits, s.RecommendedLimits());
    EXPECT_EQ(data.CustomLimits, s.CustomLimits());
    // The form numbers the choices: 0 is the standard set, 1 the recommended one and 2 the custom
    // one.
    EXPECT_EQ(data.SelectedLimits, 0);
    EXPECT_EQ(s.CurrentLimitsChoice(), TLimitsChoice::Standard);
    EXPECT_FALSE(s.OnlyOutlet);
    EXPECT_FALSE(StoreWritten());

    // Custom values edited, then the recommended preset chosen: both are kept.
    TNormativa edited = customBefore;
    // One ordinary number and one NoRequirement marker, so that the special value is also followed
    // through the form and the store.
    edited.LevelMin[TNormativa::PAL] = 58.5;
    edited.CTBMin[TNormativa::QPSK] = TNormativa::NoRequirement;
    FUI.AnswerForm<TCalculationRangeForm>(ModalResultOk, [&edited](TCalculationRangeForm& f) {
        f.CustomLimits = edited;
        f.SelectedLimits = 1;
        f.OnlyOutlet = true;
        f.ColorateQuality = true;
    });
    ASSERT_TRUE(s.EditCalculationRange());
    EXPECT_EQ(s.CustomLimits(), edited);
    // Addresses are compared, not values: CurrentLimits has to return the chosen set itself and no
    // copy of it.
    EXPECT_EQ(&s.CurrentLimits(), &s.RecommendedLimits());
    EXPECT_TRUE(s.OnlyOutlet && s.ColorateQuality);
    EXPECT_EQ(s.RecommendedLimits(), *CreateRecommendedPreset()) << "a preset never changes";
    const auto stored = Stored();
    EXPECT_EQ(stored->CustomLimits(), edited);
    EXPECT_EQ(stored->CurrentLimitsChoice(), TLimitsChoice::Recommended);
    EXPECT_TRUE(stored->ColorateQuality);

    // Only the choice is changed. The custom values come back as the form received them, so the
    // edit confirmed before is still in place.
    FUI.AnswerForm<TCalculationRangeForm>(ModalResultOk,
                                          [](TCalculationRangeForm& f) { f.SelectedLimits = 2; });
    ASSERT_TRUE(s.EditCalculationRange());
    EXPECT_EQ(&s.CurrentLimits(), &s.CustomLimits()) << "the custom set itself becomes current";
}

TEST_F(RecentFilesTest, ConfirmedSettingsThatCannotBeWrittenAreReportedAndTheStoreKept) {
    TImpostazioniGenerali s(FCurrencies);
    FUI.AnswerForm<TOptionsForm>(ModalResultOk,
                                 [](TOptionsForm& f) { f.Update.HttpProxy = QStringLiteral("one"); });
    // A first save without a fault creates the file, giving the failing saves below something to
    // preserve.
    ASSERT_TRUE(s.EditUpdateOptions());
    const QString store = TSettingsStore::DefaultFilePath();
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    // Both dialogs save by themselves, so each has to report a failed write. Every edit queues its
    // own answer, as it runs once for each fault.
    const struct {
        const char* What;
        std::function<bool()> Edit;
    } edits[] = {
        {"update options",
         [&] {
             FUI.AnswerForm<TOptionsForm>(
                 ModalResultOk, [](TOptionsForm& f) { f.Update.HttpProxy = QStringLiteral("two"); });
             return s.EditUpdateOptions();
         }},
        {"calculation range",
         [&] {
             FUI.AnswerForm<TCalculationRangeForm>(ModalResultOk,
                                                   [](TCalculationRangeForm& f) { f.OnlyOutlet = true; });
             return s.EditCalculationRange();
         }},
    };
    for (const auto& edit : edits)
        for (const TWriteFault fault : {TWriteFault::LastWrite, TWriteFault::Sync}) {
            SCOPED_TRACE(edit.What);
            // The fault is active only around the edit. The result is kept in a variable so that
            // the fault is cleared before an expectation is checked or the file is opened again.
            SetWriteFault(fault);
            const bool taken = edit.Edit();
            SetWriteFault(TWriteFault::None);
            // Taken for this run, the disk's refusal said with the file and the cause.
            EXPECT_TRUE(taken);
            EXPECT_EQ(FUI.Requests().last().Text.toStdString(),
                      ("'" + store + "': No space left on device").toStdString());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The bytes must equal those of the first save, not merely be readable: a write that
            // failed halfway may leave no trace in the store.
            EXPECT_EQ(file.readAll(), old);
            file.close();
        }
    // Memory and file now differ on purpose: the run goes on with "two" while the store still
    // holds "one".
    EXPECT_EQ(s.HttpProxy, QStringLiteral("two"));
    EXPECT_TRUE(s.OnlyOutlet);
}

TEST_F(RecentFilesTest, CalculationRangeRefusesUnusableCustomValues) {
    TImpostazioniGenerali s(FCurrencies);
    const TNormativa before = s.CustomLimits();
    // Each bad set differs from the valid one in a single value, so the refusal can have no other
    // cause.
    TNormativa minAboveMax = before;
    minAboveMax.SetValueAt(TNormativa::QAM, 200.0); // LevelMin QAM above LevelMax QAM
    TNormativa notANumber = before;
    notANumber.SetValueAt(5, std::numeric_limits<double>::quiet_NaN());
    TNormativa infinite = before;
    infinite.SetValueAt(20, std::numeric_limits<double>::infinity());
    TNormativa lastInfinite = before;
    // The last index shows that the check runs over all values and that negative infinity is
    // refused like positive.
    lastInfinite.SetValueAt(TNormativa::ValueCount - 1, -std::numeric_limits<double>::infinity());
    // A minimum above its maximum is told with message 265, a value that is no finite number with
    // 264.
    struct Case {
        const char* Name;
        TNormativa Values;
        int Message;
    } cases[] = {
        {"minimum above maximum", minAboveMax, 265},
        {"no number", notANumber, 264},
        {"infinite", infinite, 264},
        {"the last value infinite", lastInfinite, 264},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // Drops the requests of the round before, so that exactly two are counted below: the form
        // and the warning after it.
        FUI.Clear();
        FUI.AnswerForm<TCalculationRangeForm>(ModalResultOk, [&k](TCalculationRangeForm& f) {
            f.CustomLimits = k.Values;
            f.SelectedLimits = 2;
            f.OnlyOutlet = true;
        });
        // Refused as a whole, unlike the options form: one bad limit also discards the new choice
        // and OnlyOutlet, and the call returns false although OK was pressed.
        EXPECT_FALSE(s.EditCalculationRange());
        EXPECT_EQ(s.CustomLimits(), before);
        EXPECT_EQ(s.CurrentLimitsChoice(), TLimitsChoice::Recommended);
        EXPECT_FALSE(s.OnlyOutlet);
        ASSERT_EQ(FUI.Requests().size(), 2);
        EXPECT_EQ(FUI.Requests().at(1).Kind, TUIRequest::TKind::MessageBox);
        EXPECT_EQ(FUI.Requests().at(1).MsgKind, TMsgKind::Warning);
        EXPECT_EQ(FUI.Requests().at(1).Text, MessageText(k.Message));
    }
    // Checked after all four rounds: a refused form does not reach the point of saving.
    EXPECT_FALSE(StoreWritten());
}
