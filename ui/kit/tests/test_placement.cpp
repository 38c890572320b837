// Placement over Qt widgets on the offscreen platform: the main window's tool bars docked by
// default, stored and restored through the settings store (an older stored state read as
// none), and forms placed by the settings.

#include "FormPlacement.h"
#include "Impostazioni.h"
#include "SettingsStore.h"
#include "TlbSampleForm.h"

#include "WidgetEnvironment.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Joined with "\\ToolBar" this names the key under which the layout tests keep their tool bars.
const QString Key = QStringLiteral("\\Software\\Veltrano\\Ondaschema");

// A main window with the program's docks and tool bars, all in the top dock's first row as a
// form would hold them.
class TTestMainWindow : public TTlbSampleForm {
public:
    // Every bar starts in row 0 of DockTop, with positions counting up from 0 in the order of
    // ToolbarNames(). A bar that a test later finds in another dock was therefore moved there by
    // docking or loading.
    TTestMainWindow() {
        int position = 0;
        for (const QString& name : ToolbarNames()) {
            TTlbToolbar* toolBar = Toolbar(name);
            toolBar->AdoptPlace(0, position++);
            toolBar->SetCurrentDock(DockTop);
        }
        setGeometry(40, 40, 700, 500);
    }
    TTlbToolbar* Bar(const char* name) { return Toolbar(QString::fromLatin1(name)); }
    // Showing the window and then running the pending events lets the docks lay out their bars
    // before a test reads geometry or Places(); without this the bounds may still be those from
    // construction.
    void Layout() {
        show();
        QApplication::processEvents();
    }
    // Where every tool bar is: its dock (or floating), visibility and bounds (of the shown ones),
    // a line each.
    std::string Places() {
        // The whole layout becomes one string, so a single comparison covers every bar. A hidden
        // bar counts with an empty rectangle, which ends its line in "0 0,0 0x0": bounds left over
        // from before it was hidden cannot make two equal layouts differ.
        QStringList places;
        for (const QString& name : ToolbarNames()) {
            const TTlbToolbar* toolBar = Toolbar(name);
            const QRect bounds = toolBar->isHidden()     ? QRect()
                                 : toolBar->IsFloating() ? toolBar->FloatFrame()->geometry()
                                                         : toolBar->geometry();
            // The first arg call fills %1 and %2 together and each later one fills the lowest
            // number left, so the calls must stay in the order visibility, x, y, width, height.
            places << QStringLiteral("%1 %2 %3 %4,%5 %6x%7")
                          .arg(name, toolBar->CurrentDock() ? toolBar->CurrentDock()->objectName() : QStringLiteral("+"))
                          .arg(toolBar->isHidden() ? 0 : 1)
                          .arg(bounds.x())
                          .arg(bounds.y())
                          .arg(bounds.width())
                          .arg(bounds.height());
        }
        return places.join(u'\n').toStdString();
    }
};

// The main window as the settings see it, its panels and views kept in plain fields.
class TTestPlacement : public TQtMainPlacementWindow {
public:
    using TQtMainPlacementWindow::TQtMainPlacementWindow;
    int LibraryWidth() const override { return Library; }
    void SetLibraryWidth(int width) override { Library = width; }
    int CalcoloHeight() const override { return Calcolo; }
    void SetCalcoloHeight(int height) override { Calcolo = height; }
    bool ViewNode() const override { return Nodes; }
    void SetViewNode(bool checked) override { Nodes = checked; }
    bool ViewProductLabel() const override { return Labels; }
    void SetViewProductLabel(bool checked) override { Labels = checked; }
    void ShowEveryView() override { Nodes = Labels = true; }

    // The starting values differ from what the round trip stores: a Library of 250 after a load
    // can only have come from the settings, not from this 177.
    int Library = 177;
    int Calcolo = 120;
    // Both views start off. Nodes is switched on before the save, while Labels must still be off
    // at the end, which a leftover effect of ShowEveryView would break, since that sets both.
    bool Nodes = false;
    bool Labels = false;
};

} // namespace

TEST(ToolBars, DefaultDocks) {
    TTestMainWindow window;
    DockToolBars(window, DefaultToolBarDocks());
    window.Layout();
    for (const char* name : {"ToolBarZoom", "ToolBarGrid"})
        EXPECT_EQ(window.Bar(name)->CurrentDock(), window.DockBottom) << name;
    for (const char* name :
         {"ToolBarDraw", "ToolBarFile", "ToolBarEdit", "ToolBarStandard", "ToolBarFont", "ToolBarPrint"})
        EXPECT_EQ(window.Bar(name)->CurrentDock(), window.DockTop) << name;

    // The lambdas read the geometry anew at each call, so they also serve after the resize below.
    // The coordinates are relative to the bar's parent, which is why only bars of one dock are
    // compared with each other.
    const auto x = [&](const char* name) { return window.Bar(name)->geometry().x(); };
    const auto y = [&](const char* name) { return window.Bar(name)->geometry().y(); };
    EXPECT_LT(x("ToolBarFile"), x("ToolBarEdit"));
    EXPECT_LT(x("ToolBarEdit"), x("ToolBarStandard"));
    EXPECT_EQ(y("ToolBarFile"), y("ToolBarStandard"));
    EXPECT_GT(y("ToolBarFont"), y("ToolBarFile")) << "row 1 below row 0";
    EXPECT_EQ(y("ToolBarFont"), y("ToolBarPrint"));
    EXPECT_LT(x("ToolBarFont"), x("ToolBarPrint"));
    EXPECT_LT(x("ToolBarZoom"), x("ToolBarGrid"));
    EXPECT_EQ(y("ToolBarZoom"), y("ToolBarGrid"));
    for (const QString& name : TTlbSampleForm::ToolbarNames())
        EXPECT_TRUE(window.Toolbar(name)->isVisible()) << name.toStdString();

    // A row too short for its tool bars gives way from its end: the positions in the list
    // are an order, not places over the tool bars ahead.
    window.resize(450, 500);
    // The new width reaches the docks through events; ShrunkLength() read before they have run
    // could still belong to the 700 wide window.
    QApplication::processEvents();
    for (const char* name : {"ToolBarFile", "ToolBarEdit", "ToolBarStandard"})
        EXPECT_EQ(window.Bar(name)->ShrunkLength(), 0) << name;
    EXPECT_GT(window.Bar("ToolBarDraw")->ShrunkLength(), 0) << "the last of the first row";
    // The shortened bar must stay in its row: moving down to another row would also make space,
    // but would change the stored order.
    EXPECT_EQ(window.Bar("ToolBarDraw")->DockRow(), 0);
    EXPECT_LT(x("ToolBarStandard"), x("ToolBarDraw"));
    // Back to the full width before the layout is taken, so that both strings compared below
    // describe a window of the same size.
    window.resize(700, 500);
    QApplication::processEvents();

    // Docking again gives the same layout; an unknown name is passed over.
    const std::string once = window.Places();
    // The list is the default one plus an entry for a name the form does not have. Equal strings
    // afterwards show both that docking twice moves nothing and that the extra entry disturbs no
    // other bar.
    QList<TToolBarDock> again = DefaultToolBarDocks();
    again.append({QStringLiteral("ToolBarNone"), TToolBarDockSide::Left, 0, 0});
    DockToolBars(window, again);
    QApplication::processEvents();
    EXPECT_EQ(window.Places(), once);
}

TEST(ToolBars, StoredLayoutIsRestored) {
    QTemporaryDir dir;
    TSettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    const QString path = Key + QStringLiteral("\\ToolBar");

    TTestMainWindow saved;
    DockToolBars(saved, DefaultToolBarDocks());
    // Two departures from the default docks, one bar moved and one hidden. A load that merely
    // applied the defaults again would fail the checks on both.
    saved.Bar("ToolBarPrint")->SetCurrentDock(saved.DockLeft);
    saved.Bar("ToolBarGrid")->hide();
    saved.Layout();
    std::optional<TSettingsKey> savedKey = store.OpenKey(path, true);
    // Planted before the save, so that its absence afterwards is the work of SaveToolBarLayout and
    // not just of a key that never held it.
    savedKey->WriteText(QStringLiteral("State"), QStringLiteral("AAAA"));
    SaveToolBarLayout(saved, *savedKey);
    EXPECT_FALSE(savedKey->ValueExists(QStringLiteral("State"))) << "an older state is gone after a save";

    // This window never gets DockToolBars: its bars all stand in the top row until the load, so
    // each other dock found below comes from the stored layout.
    TTestMainWindow restored;
    restored.Layout();
    // The opened key is a temporary that lives to the end of the whole expression, long enough for
    // the load. A failed load ends the test here, as the comparisons after it would mean nothing.
    ASSERT_TRUE(LoadToolBarLayout(restored, *store.OpenKeyReadOnly(path)));
    QApplication::processEvents();
    for (const QString& name : TTlbSampleForm::ToolbarNames()) {
        const TTlbToolbar* toolBar = saved.Toolbar(name);
        const TTlbToolbar* other = restored.Toolbar(name);
        // The two windows have docks of their own, so the pointers always differ and the docks are
        // compared by object name. This needs every bar to be docked, since a floating one has no
        // current dock to ask.
        EXPECT_EQ(other->CurrentDock()->objectName(), toolBar->CurrentDock()->objectName()) << name.toStdString();
        EXPECT_EQ(other->isVisible(), toolBar->isVisible()) << name.toStdString();
    }
    EXPECT_EQ(restored.Bar("ToolBarPrint")->CurrentDock(), restored.DockLeft);
    EXPECT_FALSE(restored.Bar("ToolBarGrid")->isVisible());
    EXPECT_EQ(restored.Places(), saved.Places());

    // A key holding no tool bar of the form (an older state alone, or damaged subkeys)
    // restores nothing.
    for (const char* text :
         std::initializer_list<const char*>{nullptr, "", "@@@ not base64 @@@", "AAAA", "aGVsbG8gd29ybGQ="}) {
        QTemporaryDir other;
        TSettingsStore oldStore(other.filePath(QStringLiteral("settings.json")));
        auto key = oldStore.OpenKey(path, true);
        // The null entry writes no State value at all, while the empty text writes one that is
        // empty; the two are separate cases.
        if (text) key->WriteText(QStringLiteral("State"), QString::fromLatin1(text));
        // The subkey carries the name of a real tool bar but only a Rev value: the mere presence
        // of such a subkey must not count as a stored layout.
        key->OpenSubKey(QStringLiteral("ToolBarZoom"), true)->WriteText(QStringLiteral("Rev"), QStringLiteral("1999"));
        TTestMainWindow window;
        window.Layout();
        // Taken after the layout has settled, so the comparison below shows that a refused load
        // leaves each bar exactly where it was, not half moved.
        const std::string before = window.Places();
        EXPECT_FALSE(LoadToolBarLayout(window, *key)) << (text ? text : "(none)");
        EXPECT_EQ(window.Places(), before);
    }
}

TEST(Forms, BoundsAndMaximizedStateOfAHiddenForm) {
    QWidget form;
    TQtFormPlacement placement(form);
    placement.SetNormalBounds({30, 40, 320, 240});
    EXPECT_EQ(placement.NormalBounds(), (TWindowRect{30, 40, 320, 240}));
    EXPECT_FALSE(placement.IsMaximized());
    // Maximizing must leave the normal bounds alone. They are checked while the form is hidden and
    // again once it is shown, when the widget's own geometry is that of the maximized window.
    placement.SetMaximized(true);
    EXPECT_TRUE(placement.IsMaximized());
    EXPECT_EQ(placement.NormalBounds(), (TWindowRect{30, 40, 320, 240}));
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.isMaximized());
    EXPECT_EQ(placement.NormalBounds(), (TWindowRect{30, 40, 320, 240}))
        << "the normal bounds of a maximized form";
    // Giving new normal bounds to a maximized form also ends the maximized state, in one call; the
    // events must run before the widget's geometry can be compared.
    placement.SetNormalBounds({50, 60, 300, 200});
    EXPECT_FALSE(placement.IsMaximized());
    QApplication::processEvents();
    EXPECT_EQ(ToWindowRect(form.geometry()), (TWindowRect{50, 60, 300, 200}));

    // An assertion that ends the test, because first() may not be called on an empty list.
    ASSERT_FALSE(ScreenWorkAreas().isEmpty());
    EXPECT_EQ(ScreenWorkAreas().first(), ToWindowRect(QGuiApplication::primaryScreen()->availableGeometry()));
}

TEST(Forms, SettingsPlaceTheFormOnTheScreen) {
    QTemporaryDir dir;
    TSettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    TListValuta currencies;
    TImpostazioniGenerali settings(currencies);
    const TWindowRect screen = ScreenWorkAreas().first();

    // Stored far off the screen: back inside it.
    settings.SaveFormPlacement({{screen.Left + screen.Width + 500, screen.Top + 10, 200, 150}, false},
                               QStringLiteral("PrintPreviewForm"), store);
    QWidget preview;
    TQtFormPlacement placement(preview);
    // The position is pulled back just far enough and the size is kept. With a work area 800 wide
    // starting at 0, the stored left edge of 1300 becomes 800 - 200 = 600, and the top, already
    // inside, stays 10 below the area's edge.
    settings.LoadFormPlacement(placement, QStringLiteral("PrintPreviewForm"), store);
    EXPECT_EQ(ToWindowRect(preview.geometry()),
              (TWindowRect{screen.Left + screen.Width - 200, screen.Top + 10, 200, 150}));

    // Not stored: the designed size centred.
    QWidget other;
    other.resize(300, 200);
    TQtFormPlacement otherPlacement(other);
    // Nothing was saved under this name, so the load has only the widget's own 300 by 200 to go
    // by.
    settings.LoadFormPlacement(otherPlacement, QStringLiteral("Tfm_stampa_schema"), store);
    EXPECT_EQ(ToWindowRect(other.geometry()), CentreInWorkArea(screen, 300, 200));
    EXPECT_FALSE(other.isMaximized());
}

TEST(MainWindow, PlacementRoundTripThroughTheSettings) {
    QTemporaryDir dir;
    TListValuta currencies;
    TImpostazioniGenerali settings(currencies);
    {
        // The block ends the first store, window and placement before the second set is made, so
        // the values can pass between them only through the file that Flush writes.
        TSettingsStore store(dir.filePath(QStringLiteral("settings.json")));
        TTestMainWindow window;
        TTestPlacement placement(window);
        settings.LoadMainFormPlacement(placement, store); // first start: default docks only
        EXPECT_EQ(window.Bar("ToolBarZoom")->CurrentDock(), window.DockBottom);
        EXPECT_EQ(ToWindowRect(window.geometry()), (TWindowRect{40, 40, 700, 500})) << "as designed";
        window.Bar("ToolBarEdit")->SetCurrentDock(window.DockRight);
        // The bounds are set before the window is maximized, since they are what must come back as
        // the normal bounds; set afterwards they would compete with the maximized geometry.
        window.setGeometry(60, 70, 640, 480);
        window.setWindowState(Qt::WindowMaximized);
        window.Layout();
        placement.Library = 250;
        placement.Nodes = true;
        settings.SaveMainFormPlacement(placement, store);
        store.Flush();
    }
    // Const, so the load has to manage with reading alone.
    const TSettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    // A fresh window has ToolBarEdit and ToolBarZoom both in the top dock, and a fresh placement
    // has its starting values, so every check below depends on the load.
    TTestMainWindow window;
    TTestPlacement placement(window);
    settings.LoadMainFormPlacement(placement, store);
    EXPECT_EQ(window.Bar("ToolBarEdit")->CurrentDock(), window.DockRight);
    EXPECT_EQ(window.Bar("ToolBarZoom")->CurrentDock(), window.DockBottom);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(placement.NormalBounds(), (TWindowRect{60, 70, 640, 480}));
    EXPECT_EQ(placement.Library, 250);
    EXPECT_TRUE(placement.Nodes);
    EXPECT_FALSE(placement.Labels);
}
