// Placement over Qt widgets on the offscreen platform: the main window's tool bars docked by
// default, stored and restored through the settings store, and forms placed by the settings.

#include "FormPlacement.h"
#include "Impostazioni.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TWidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ui_placement_tests";
        static char* argv[] = {name, nullptr};
        FApp = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { FApp.reset(); }

private:
    std::unique_ptr<QApplication> FApp;
};

const auto* const WidgetEnvironment = ::testing::AddGlobalTestEnvironment(new TWidgetEnvironment);

const QString Key = QStringLiteral("\\Software\\Veltrano\\Ondaschema");

// A main window with the program's tool bars, all in the top dock as a form would hold them.
class TTestMainWindow : public QMainWindow {
public:
    TTestMainWindow() {
        setCentralWidget(new QWidget(this));
        for (const char* name : {"ToolBarDraw", "ToolBarPrint", "ToolBarFont", "ToolBarStandard",
                                 "ToolBarEdit", "ToolBarFile", "ToolBarGrid", "ToolBarZoom"}) {
            auto* toolBar = new QToolBar(QString::fromLatin1(name), this);
            toolBar->setObjectName(QString::fromLatin1(name));
            toolBar->addAction(QString::fromLatin1(name));
            addToolBar(Qt::TopToolBarArea, toolBar);
        }
        setGeometry(40, 40, 700, 500);
    }
    QToolBar* Bar(const char* name) { return findChild<QToolBar*>(QString::fromLatin1(name)); }
    void Layout() {
        show();
        QApplication::processEvents();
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

    int Library = 177;
    int Calcolo = 120;
    bool Nodes = false;
    bool Labels = false;
};

} // namespace

TEST(ToolBars, DefaultDocks) {
    TTestMainWindow window;
    DockToolBars(window, DefaultToolBarDocks());
    window.Layout();
    for (const char* name : {"ToolBarZoom", "ToolBarGrid"})
        EXPECT_EQ(window.toolBarArea(window.Bar(name)), Qt::BottomToolBarArea) << name;
    for (const char* name :
         {"ToolBarDraw", "ToolBarFile", "ToolBarEdit", "ToolBarStandard", "ToolBarFont", "ToolBarPrint"})
        EXPECT_EQ(window.toolBarArea(window.Bar(name)), Qt::TopToolBarArea) << name;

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
    for (QToolBar* toolBar : window.findChildren<QToolBar*>())
        EXPECT_TRUE(toolBar->isVisible()) << toolBar->objectName().toStdString();

    // Docking again gives the same layout; an unknown name is passed over.
    const QByteArray once = window.saveState();
    QList<TToolBarDock> again = DefaultToolBarDocks();
    again.append({QStringLiteral("ToolBarNone"), TToolBarDockSide::Left, 0, 0});
    DockToolBars(window, again);
    QApplication::processEvents();
    EXPECT_EQ(window.saveState(), once);
}

TEST(ToolBars, StoredLayoutIsRestored) {
    QTemporaryDir dir;
    TSettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    const QString path = Key + QStringLiteral("\\ToolBar");

    TTestMainWindow saved;
    DockToolBars(saved, DefaultToolBarDocks());
    saved.addToolBar(Qt::LeftToolBarArea, saved.Bar("ToolBarPrint"));
    saved.Bar("ToolBarGrid")->hide();
    saved.Layout();
    std::optional<TSettingsKey> savedKey = store.OpenKey(path, true);
    SaveToolBarLayout(saved, *savedKey);

    TTestMainWindow restored;
    restored.Layout();
    ASSERT_TRUE(LoadToolBarLayout(restored, *store.OpenKeyReadOnly(path), ScreenWorkAreas()));
    QApplication::processEvents();
    for (QToolBar* toolBar : saved.findChildren<QToolBar*>()) {
        QToolBar* other = restored.Bar(toolBar->objectName().toLatin1().constData());
        EXPECT_EQ(restored.toolBarArea(other), saved.toolBarArea(toolBar))
            << toolBar->objectName().toStdString();
        EXPECT_EQ(other->isVisible(), toolBar->isVisible()) << toolBar->objectName().toStdString();
    }
    EXPECT_EQ(restored.toolBarArea(restored.Bar("ToolBarPrint")), Qt::LeftToolBarArea);
    EXPECT_FALSE(restored.Bar("ToolBarGrid")->isVisible());

    // A state that is missing, no base64 or no state of a main window restores nothing.
    for (const char* text :
         std::initializer_list<const char*>{nullptr, "", "@@@ not base64 @@@", "AAAA", "aGVsbG8gd29ybGQ="}) {
        auto key = store.OpenKey(path, true);
        if (text)
            key->WriteText(QStringLiteral("State"), QString::fromLatin1(text));
        else
            key->DeleteValue(QStringLiteral("State"));
        TTestMainWindow window;
        window.Layout();
        const QByteArray before = window.saveState();
        EXPECT_FALSE(LoadToolBarLayout(window, *key, ScreenWorkAreas())) << (text ? text : "(none)");
        EXPECT_EQ(window.saveState(), before);
    }
}

TEST(Forms, BoundsAndMaximizedStateOfAHiddenForm) {
    QWidget form;
    TQtFormPlacement placement(form);
    placement.SetNormalBounds({30, 40, 320, 240});
    EXPECT_EQ(placement.NormalBounds(), (TWindowRect{30, 40, 320, 240}));
    EXPECT_FALSE(placement.IsMaximized());
    placement.SetMaximized(true);
    EXPECT_TRUE(placement.IsMaximized());
    EXPECT_EQ(placement.NormalBounds(), (TWindowRect{30, 40, 320, 240}));
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.isMaximized());
    EXPECT_EQ(placement.NormalBounds(), (TWindowRect{30, 40, 320, 240}))
        << "the normal bounds of a maximized form";
    placement.SetNormalBounds({50, 60, 300, 200});
    EXPECT_FALSE(placement.IsMaximized());
    QApplication::processEvents();
    EXPECT_EQ(ToWindowRect(form.geometry()), (TWindowRect{50, 60, 300, 200}));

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
    settings.LoadFormPlacement(placement, QStringLiteral("PrintPreviewForm"), store);
    EXPECT_EQ(ToWindowRect(preview.geometry()),
              (TWindowRect{screen.Left + screen.Width - 200, screen.Top + 10, 200, 150}));

    // Not stored: the designed size centred.
    QWidget other;
    other.resize(300, 200);
    TQtFormPlacement otherPlacement(other);
    settings.LoadFormPlacement(otherPlacement, QStringLiteral("Tfm_stampa_schema"), store);
    EXPECT_EQ(ToWindowRect(other.geometry()), CentreInWorkArea(screen, 300, 200));
    EXPECT_FALSE(other.isMaximized());
}

TEST(MainWindow, PlacementRoundTripThroughTheSettings) {
    QTemporaryDir dir;
    TListValuta currencies;
    TImpostazioniGenerali settings(currencies);
    {
        TSettingsStore store(dir.filePath(QStringLiteral("settings.json")));
        TTestMainWindow window;
        TTestPlacement placement(window);
        settings.LoadMainFormPlacement(placement, store); // first start: default docks only
        EXPECT_EQ(window.toolBarArea(window.Bar("ToolBarZoom")), Qt::BottomToolBarArea);
        EXPECT_EQ(ToWindowRect(window.geometry()), (TWindowRect{40, 40, 700, 500})) << "as designed";
        window.addToolBar(Qt::RightToolBarArea, window.Bar("ToolBarEdit"));
        window.setGeometry(60, 70, 640, 480);
        window.setWindowState(Qt::WindowMaximized);
        window.Layout();
        placement.Library = 250;
        placement.Nodes = true;
        settings.SaveMainFormPlacement(placement, store);
        store.Flush();
    }
    const TSettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    TTestMainWindow window;
    TTestPlacement placement(window);
    settings.LoadMainFormPlacement(placement, store);
    EXPECT_EQ(window.toolBarArea(window.Bar("ToolBarEdit")), Qt::RightToolBarArea);
    EXPECT_EQ(window.toolBarArea(window.Bar("ToolBarZoom")), Qt::BottomToolBarArea);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(placement.NormalBounds(), (TWindowRect{60, 70, 640, 480}));
    EXPECT_EQ(placement.Library, 250);
    EXPECT_TRUE(placement.Nodes);
    EXPECT_FALSE(placement.Labels);
}
