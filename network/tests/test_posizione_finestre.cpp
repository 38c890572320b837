// Window placement without a window: bounds kept inside the screens' work areas, the main
// window's placement and tool bars through a fake window, and other forms' placement.

#include "Impostazioni.h"
#include "OndaError.h"
#include "PosizioneFinestre.h"
#include "SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TWindowRect. Inside the unnamed namespace below it would not be found, and failed comparisons
// would not print readable rectangles.
void PrintTo(const TWindowRect& r, std::ostream* out) {
    *out << "(" << r.Left << ", " << r.Top << ", " << r.Width << " x " << r.Height << ")";
}

namespace {

const QString ProductKey = QStringLiteral("\\Software\\Veltrano\\Ondaschema");

// Gives the full path of a subkey, with one backslash between the product key and the name.
QString Sub(const QString& name) {
    return ProductKey + QLatin1Char('\\') + name;
}

// Two screens side by side, the left one with a panel along its top.
const QList<TWindowRect> TwoScreens{{0, 30, 1920, 1050}, {1920, 0, 1280, 1024}};

// A form as the placement code sees it, recording what it was told.
class TFakeForm : public TPlacementWindow {
public:
    // The top of 20 lies above the first work area, which starts at 30. Clamping would turn it
    // into 30, so a form still at 20 shows that its bounds were not touched.
    TWindowRect Bounds{10, 20, 400, 300};
    bool Maximized = false;
    QList<TWindowRect> Areas = TwoScreens;

    TWindowRect NormalBounds() const override { return Bounds; }
    bool IsMaximized() const override { return Maximized; }
    void SetNormalBounds(const TWindowRect& bounds) override { Bounds = bounds; }
    void SetMaximized(bool maximized) override { Maximized = maximized; }
    QList<TWindowRect> WorkAreas() const override { return Areas; }
};

// The bounds and the maximized state are passed on to an inner TFakeForm; the rest is kept in
// plain fields that a test sets before saving and reads after loading.
class TFakeMainWindow : public TMainPlacementWindow {
public:
    TFakeForm Form;
    // 177 and 120 differ from the fall-back sizes 180 and 250, so a test can tell an untouched
    // window from one that fell back.
    int Library = 177;
    int Calcolo = 120;
    bool Nodes = false;
    bool Labels = false;
    // Set only by ShowEveryView, so it tells whether loading took the fall-back path.
    bool EveryView = false;
    QString ToolBarState = QStringLiteral("designed");
    // Stays empty unless the loading code asked for default docks.
    QList<TToolBarDock> Docked;

    TWindowRect NormalBounds() const override { return Form.NormalBounds(); }
    bool IsMaximized() const override { return Form.IsMaximized(); }
    void SetNormalBounds(const TWindowRect& bounds) override { Form.SetNormalBounds(bounds); }
    void SetMaximized(bool maximized) override { Form.SetMaximized(maximized); }
    QList<TWindowRect> WorkAreas() const override { return Form.WorkAreas(); }
    int LibraryWidth() const override { return Library; }
    void SetLibraryWidth(int width) override { Library = width; }
    int CalcoloHeight() const override { return Calcolo; }
    void SetCalcoloHeight(int height) override { Calcolo = height; }
    bool ViewNode() const override { return Nodes; }
    void SetViewNode(bool checked) override { Nodes = checked; }
    bool ViewProductLabel() const override { return Labels; }
    void SetViewProductLabel(bool checked) override { Labels = checked; }
    void ShowEveryView() override { EveryView = true; }
    void SaveToolBars(TSettingsKey& key) const override {
        key.WriteText(QStringLiteral("State"), ToolBarState);
    }
    // Accepts only a state that starts with "layout", which lets a test store a damaged one. On
    // refusal the current state is left alone, and the false result is what makes the caller dock
    // the default bars.
    bool LoadToolBars(const TSettingsKey& key) override {
        QString state;
        if (!key.TryReadText(QStringLiteral("State"), state) || !state.startsWith(QLatin1String("layout")))
            return false;
        ToolBarState = state;
        return true;
    }
    void DockToolBars(const QList<TToolBarDock>& docks) override {
        Docked = docks;
        ToolBarState = QStringLiteral("default");
    }
};

// Gives each test its own temporary directory, so stores do not leak from one test to the next.
// The settings objects are built on FCurrencies and are locals of the tests, so they are gone
// before it is.
class PlacementTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so nothing is written when there is
    // no directory.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString StoreFile(const char* name = "settings.json") const {
        return FDir.filePath(QString::fromLatin1(name));
    }

    QTemporaryDir FDir;
    TListValuta FCurrencies;
};

} // namespace

// The window goes to the work area it overlaps most, or to the nearest if it touches none. It is
// shrunk if it is too large and then shifted by no more than is needed to fit.
TEST(WindowRect, ClampToWorkAreas) {
    // With this value as position and size, the right and bottom edges do not fit in an int, so
    // adding them up in int would overflow.
    constexpr int Huge = std::numeric_limits<int>::max();
    struct Case {
        const char* Name;
        // At 1800 with a width of 800, 120 columns lie on the first screen and 680 on the second,
        // so the left edge moves to 1920. At 1500 it is 420 against 380, so the window moves left
        // to 1920 - 800 = 1120.
        TWindowRect Bounds;
        // Work areas of zero size are skipped. If no usable one is left, the bounds come back as
        // they were given, even when they lie off to the left.
        QList<TWindowRect> Areas;
        // Sizes change only when the area is too small: 3000 x 2000 becomes 1920 x 1050, while a
        // window at 3500 keeps its 800 and moves to 3200 - 800 = 2400.
        TWindowRect Expected;
    } cases[] = {
        {"inside: unchanged", {100, 100, 800, 600}, TwoScreens, {100, 100, 800, 600}},
        {"under the panel", {100, 0, 800, 600}, TwoScreens, {100, 30, 800, 600}},
        {"mostly on the second screen", {1800, 100, 800, 600}, TwoScreens, {1920, 100, 800, 600}},
        {"mostly on the first screen", {1500, 100, 800, 600}, TwoScreens, {1120, 100, 800, 600}},
        {"a screen that is gone", {3500, 200, 800, 600}, TwoScreens, {2400, 200, 800, 600}},
        {"far left and above", {-5000, -5000, 800, 600}, TwoScreens, {0, 30, 800, 600}},
        {"below the second screen", {2500, 1500, 400, 300}, TwoScreens, {2500, 724, 400, 300}},
        {"larger than its screen", {-100, -100, 3000, 2000}, TwoScreens, {0, 30, 1920, 1050}},
        {"huge", {Huge - 10, Huge - 10, Huge, Huge}, TwoScreens, {1920, 0, 1280, 1024}},
        {"no screens", {-5000, 0, 800, 600}, {}, {-5000, 0, 800, 600}},
        {"only an empty screen", {-5000, 0, 800, 600}, {{0, 0, 0, 0}}, {-5000, 0, 800, 600}},
        {"an empty screen skipped",
         {-5000, 0, 800, 600},
         {{0, 0, 0, 0}, {0, 0, 1024, 768}},
         {0, 0, 800, 600}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ClampToWorkAreas(k.Bounds, k.Areas), k.Expected) << k.Name;
}

TEST(WindowRect, CentreInWorkArea) {
    // The offset is half the free space: (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390. The
    // extra parentheses around the expected value keep the macro from splitting it at the commas.
    EXPECT_EQ(CentreInWorkArea({0, 0, 1920, 1080}, 400, 300), (TWindowRect{760, 390, 400, 300}));
    // The area's own origin is added: 30 + (1050 - 300) / 2 = 405.
    EXPECT_EQ(CentreInWorkArea({0, 30, 1920, 1050}, 400, 300), (TWindowRect{760, 405, 400, 300}));
    EXPECT_EQ(CentreInWorkArea({1920, 0, 1280, 1024}, 401, 301), (TWindowRect{2360, 362, 401, 301}))
        << "439.5 and 361.5 round to even";
    // Here the halves are 438.5 and 360.5 and go down to 438 and 360, while the case before goes
    // up. Only the two together rule out both plain truncation and rounding half up.
    EXPECT_EQ(CentreInWorkArea({0, 0, 1280, 1024}, 403, 303), (TWindowRect{438, 360, 403, 303}));
}

TEST(ToolBarDocks, DefaultsWhenNoneAreStored) {
    const QList<TToolBarDock> expected{
        {QStringLiteral("ToolBarZoom"), TToolBarDockSide::Bottom, 0, 0},
        {QStringLiteral("ToolBarGrid"), TToolBarDockSide::Bottom, 1, 0},
        {QStringLiteral("ToolBarFile"), TToolBarDockSide::Top, 0, 0},
        {QStringLiteral("ToolBarEdit"), TToolBarDockSide::Top, 1, 0},
        {QStringLiteral("ToolBarStandard"), TToolBarDockSide::Top, 2, 0},
        {QStringLiteral("ToolBarFont"), TToolBarDockSide::Top, 0, 1},
        {QStringLiteral("ToolBarPrint"), TToolBarDockSide::Top, 1, 1},
    };
    // List equality also compares the order, so the sequence in which the bars are docked is fixed
    // here too.
    EXPECT_EQ(DefaultToolBarDocks(), expected);
}

// Saves through one store object and loads through another, so the values must really pass through
// the file.
TEST_F(PlacementTest, MainWindowRoundTrip) {
    TImpostazioniGenerali settings(FCurrencies);
    // This option and the window's own height, 310 below, are separate values; the different
    // numbers show whether one overwrites the other.
    settings.CalcoloFrameHeight = 222;
    TFakeMainWindow saved;
    saved.Form.Bounds = {1950, 40, 1000, 700};
    saved.Form.Maximized = true;
    saved.Library = 260;
    saved.Calcolo = 310;
    saved.Nodes = true;
    saved.ToolBarState = QStringLiteral("layout 1");
    {
        TSettingsStore store(StoreFile());
        // The options and the placement go to the same subkey, so the second save must add to the
        // values of the first and not replace them.
        settings.SaveSettings(store);
        settings.SaveMainFormPlacement(saved, store);
        // Written out before the block ends, so the second store finds the values in the file.
        store.Flush();
    }
    const TSettingsStore store(StoreFile());
    const auto general = store.OpenKeyReadOnly(Sub(QStringLiteral("General")));
    ASSERT_TRUE(general);
    EXPECT_EQ(general->ValueNames().size(), 18) << "the options and the placement share the subkey";
    EXPECT_TRUE(general->ReadBool(QStringLiteral("Maximized")));
    EXPECT_EQ(general->ReadInteger(QStringLiteral("Left")), 1950)
        << "the normal bounds of a maximized window";
    EXPECT_EQ(general->ReadInteger(QStringLiteral("Height")), 700);
    EXPECT_EQ(general->ReadInteger(QStringLiteral("CalcoloFrameHeight")), 222);
    EXPECT_EQ(store.OpenKeyReadOnly(Sub(QStringLiteral("ToolBar")))->ReadText(QStringLiteral("State")),
              QStringLiteral("layout 1"));

    TImpostazioniGenerali loadedSettings(FCurrencies);
    TFakeMainWindow loaded;
    loadedSettings.LoadMainFormPlacement(loaded, store);
    EXPECT_EQ(loaded.Form.Bounds, saved.Form.Bounds);
    EXPECT_TRUE(loaded.Form.Maximized);
    EXPECT_EQ(loaded.Library, 260);
    EXPECT_EQ(loaded.Calcolo, 310);
    EXPECT_TRUE(loaded.Nodes);
    EXPECT_FALSE(loaded.Labels);
    // A complete load must not take the fall-back path, and the stored tool bar state must not be
    // followed by default docks.
    EXPECT_FALSE(loaded.EveryView);
    EXPECT_EQ(loaded.ToolBarState, QStringLiteral("layout 1"));
    EXPECT_TRUE(loaded.Docked.isEmpty());
    EXPECT_EQ(loadedSettings.CalcoloFrameHeight, 222);

    // On a desk with only the first screen left the window comes back onto it.
    TFakeMainWindow oneScreen;
    oneScreen.Form.Areas = {TwoScreens.first()};
    loadedSettings.LoadMainFormPlacement(oneScreen, store);
    // The stored window starts at 1950, outside the one remaining area that ends at 1920, so its
    // left edge becomes 1920 - 1000 = 920. The top of 40 already fits.
    EXPECT_EQ(oneScreen.Form.Bounds, (TWindowRect{920, 40, 1000, 700}));
}

// Nothing stored differs from something stored badly: on a first start the window keeps its
// designed bounds and sizes, is not maximized, and only gets the default docks.
TEST_F(PlacementTest, MainWindowFirstStartAndDamagedToolBars) {
    TImpostazioniGenerali settings(FCurrencies);
    {
        TFakeMainWindow window;
        // No such file exists. The temporary store lives until the end of the statement, which
        // covers the whole load.
        settings.LoadMainFormPlacement(window, TSettingsStore(StoreFile("none.json")));
        EXPECT_EQ(window.Form.Bounds, (TWindowRect{10, 20, 400, 300})) << "as designed";
        EXPECT_FALSE(window.Form.Maximized);
        EXPECT_EQ(window.Library, 177);
        EXPECT_FALSE(window.EveryView);
        EXPECT_EQ(window.Docked, DefaultToolBarDocks());
        // The default of the option, not the 100 that the fall-back sets.
        EXPECT_EQ(settings.CalcoloFrameHeight, 180);
    }
    TSettingsStore store(StoreFile());
    // Only the tool bar key is created, so the placement is still missing and just the stored
    // state is unusable.
    store.OpenKey(Sub(QStringLiteral("ToolBar")), true)
        ->WriteText(QStringLiteral("State"), QStringLiteral("junk"));
    TFakeMainWindow window;
    settings.LoadMainFormPlacement(window, store);
    EXPECT_EQ(window.Docked, DefaultToolBarDocks())
        << "a layout the window cannot use gives the default docks";
}

// A value missing or unusable: the window is maximized with the fall-back sizes; what was
// applied before the failure stays.
TEST_F(PlacementTest, MainWindowFallBacks) {
    TImpostazioniGenerali settings(FCurrencies);
    TFakeMainWindow saved;
    saved.Form.Bounds = {100, 100, 900, 650};
    saved.Library = 260;
    saved.Calcolo = 310;
    saved.Nodes = true;
    saved.Labels = true;
    struct Case {
        const char* Value;
        bool Delete; // else the value is written as a text
        int Written; // else the integer written
        // Tells whether the saved bounds reach the window before the failure. They are applied as
        // one rectangle, so a missing Left or a Width of 0 or -5 leaves the designed bounds, while
        // a fault in a later value leaves the saved ones.
        bool BoundsSet;
    } cases[] = {
        {"Left", true, 0, false},
        {"Height", true, 0, false},
        {"Width", false, 0, false},
        {"Width", false, -5, false},
        {"Maximized", true, 0, true},
        {"LibraryWidth", false, -1, true},
        {"CalcoloFrameHeight", true, 0, true},
        {"ViewProductLabel", true, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Value) + (k.Delete ? " deleted" : " changed"));
        // Each case starts without a file, so a value damaged in an earlier case cannot affect it.
        QFile::remove(StoreFile());
        TSettingsStore store(StoreFile());
        // Differs from the fall-back value of 100 expected after loading.
        settings.CalcoloFrameHeight = 222;
        settings.SaveMainFormPlacement(saved, store);
        auto key = store.OpenKey(Sub(QStringLiteral("General")), false);
        if (k.Delete)
            key->DeleteValue(QString::fromLatin1(k.Value));
        else
            key->WriteInteger(QString::fromLatin1(k.Value), k.Written);

        // A fresh object, so its frame height below can only come from the load.
        TImpostazioniGenerali loadedSettings(FCurrencies);
        TFakeMainWindow window;
        loadedSettings.LoadMainFormPlacement(window, store);
        // The saved window was not maximized, so true here comes from the fall-back.
        EXPECT_TRUE(window.Form.Maximized);
        // The sizes fall back together: even where only ViewProductLabel is missing, the stored
        // 260 and 310 are not kept.
        EXPECT_EQ(window.Library, 180);
        EXPECT_EQ(window.Calcolo, 250);
        EXPECT_EQ(loadedSettings.CalcoloFrameHeight, 100);
        EXPECT_TRUE(window.EveryView);
        EXPECT_EQ(window.Form.Bounds, (k.BoundsSet ? saved.Form.Bounds : TWindowRect{10, 20, 400, 300}));
    }
    // ViewNode was read and applied before ViewProductLabel failed.
    TSettingsStore store(StoreFile("labels.json"));
    settings.SaveMainFormPlacement(saved, store);
    store.OpenKey(Sub(QStringLiteral("General")), false)->DeleteValue(QStringLiteral("ViewProductLabel"));
    TFakeMainWindow window;
    settings.LoadMainFormPlacement(window, store);
    // Views switched on before the failure stay on; the fall-back does not undo them.
    EXPECT_TRUE(window.Nodes);
}

// Other forms are stored by name, each in a subkey of its own. Unlike the main window, a form
// without a complete placement is centred, not maximized.
TEST_F(PlacementTest, OtherForms) {
    TImpostazioniGenerali settings(FCurrencies);
    TSettingsStore store(StoreFile());
    settings.SaveFormPlacement({{2000, 50, 700, 500}, true}, QStringLiteral("PrintPreviewForm"), store);
    const auto key = store.OpenKeyReadOnly(Sub(QStringLiteral("PrintPreviewForm")));
    ASSERT_TRUE(key);
    // The names come back sorted, and these five are the whole record of a form.
    EXPECT_EQ(key->ValueNames(),
              (QStringList{QStringLiteral("Height"), QStringLiteral("Left"), QStringLiteral("Maximized"),
                           QStringLiteral("Top"), QStringLiteral("Width")}));

    TFakeForm form;
    settings.LoadFormPlacement(form, QStringLiteral("PrintPreviewForm"), store);
    EXPECT_EQ(form.Placement(), (TFormPlacement{{2000, 50, 700, 500}, true}));

    // Off every screen now: back onto the nearest.
    settings.SaveFormPlacement({{5000, 50, 700, 500}, false}, QStringLiteral("fm_stampa_schema"), store);
    TFakeForm moved;
    settings.LoadFormPlacement(moved, QStringLiteral("fm_stampa_schema"), store);
    // The second area ends at 3200, so 5000 becomes 3200 - 700 = 2500, while the top and the size
    // stay.
    EXPECT_EQ(moved.Placement(), (TFormPlacement{{2500, 50, 700, 500}, false}));

    // Not stored, or not stored whole: the form's own size centred in the primary work area.
    store.OpenKey(Sub(QStringLiteral("Partial")), true)->WriteInteger(QStringLiteral("Left"), 5);
    // Loading is lenient: an empty name or one with a backslash counts as not stored, although
    // saving under the same names throws.
    for (const char* name : {"Unknown", "Partial", "", "General\\Fonts"}) {
        TFakeForm centred;
        // Set beforehand to show that loading turns it off when it centres the form.
        centred.Maximized = true;
        settings.LoadFormPlacement(centred, QString::fromLatin1(name), store);
        // The form's own 400 x 300 in the first area gives (1920 - 400) / 2 = 760 and 30 + (1050 -
        // 300) / 2 = 405.
        EXPECT_EQ(centred.Placement(), (TFormPlacement{{760, 405, 400, 300}, false})) << name;
    }
    TFakeForm headless;
    headless.Areas.clear();
    settings.LoadFormPlacement(headless, QStringLiteral("Unknown"), store);
    EXPECT_EQ(headless.Bounds, (TWindowRect{10, 20, 400, 300})) << "no screen: where it was";

    // A name that would not make a subkey of its own is refused and writes nothing.
    for (const char* name : {"", "General\\Fonts", "\\"}) {
        EXPECT_THROW(settings.SaveFormPlacement({{0, 0, 10, 10}, false}, QString::fromLatin1(name), store),
                     EOndaError)
            << name;
    }
    // The refusal has to come before the first write, so neither the General key nor a value
    // directly under the product key may appear.
    EXPECT_FALSE(store.KeyExists(Sub(QStringLiteral("General"))));
    EXPECT_FALSE(store.OpenKeyReadOnly(ProductKey)->ValueExists(QStringLiteral("Maximized")));
}

// Uses the overloads without a store argument, which go to the user's own settings. The
// configuration directory is redirected to the temporary one, so real settings are neither read
// nor changed.
TEST_F(PlacementTest, UserStoreIsWrittenAndRead) {
    const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
    // Kept apart from the value, because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    const bool hadHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit());
    TImpostazioniGenerali settings(FCurrencies);
    TFakeMainWindow window;
    window.Form.Bounds = {50, 60, 800, 600};
    window.ToolBarState = QStringLiteral("layout 2");
    settings.SaveMainFormPlacement(window);
    settings.SaveFormPlacement({{70, 80, 500, 400}, false}, QStringLiteral("PrintPreviewForm"));

    TFakeMainWindow loaded;
    settings.LoadMainFormPlacement(loaded);
    TFakeForm preview;
    settings.LoadFormPlacement(preview, QStringLiteral("PrintPreviewForm"));
    // The environment is put back before the checks, since it belongs to the whole process and
    // later tests would see the change.
    if (hadHome)
        qputenv("XDG_CONFIG_HOME", savedHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(loaded.Form.Bounds, (TWindowRect{50, 60, 800, 600}));
    EXPECT_EQ(loaded.ToolBarState, QStringLiteral("layout 2"));
    EXPECT_EQ(preview.Bounds, (TWindowRect{70, 80, 500, 400}));
}
