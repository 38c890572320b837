#pragma once
// The main window's logic in a test: the program's folders and global objects (StartupTest),
// the shipped catalogue in the program's data folder, a view that records what it is told and
// a host whose sheets have their drawings.

#include "StartupFixture.h"

#include "DataFolders.h"
#include "MainLogic.h"
#include "ModelLinks.h"
#include "SchematicUndo.h"
#include "SheetDrawing.h"
#include "ValuteNazioni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class TRecordingView : public TMainView {
public:
    void SetCaption(const QString& caption) override { Caption = caption; }
    void SetEnabledCommands(const QSet<QString>& enabled) override { Enabled = enabled; }
    void SetCommandText(const QString& id, const QString& text) override { Texts[id] = text; }
    void SetRecentFiles(const QStringList& captions) override { Recent = captions; }
    void ShowLibraryTree(const TTreeNode& root) override { LibraryRoot = &root; }
    void SelectLibraryNode(const TTreeNode* node) override { LibrarySelected = node; }
    // The list holds the devices of the selected group (the test names the library they are of).
    bool SelectLibraryDevice(const TDispositivoLibreria* device) override {
        ListDevice = const_cast<TDispositivoLibreria*>(device);
        return true;
    }
    TDispositivoLibreria* ChosenDevice(TLibreria** library) const override {
        if (library) *library = ChosenLibrary;
        return ListDevice;
    }
    void ShowProjectTree(const TTreeNode& root, const TTreeNode* selected) override {
        ProjectRoot = &root;
        Selected = selected;
        ++ProjectTreeShows;
    }
    void SelectProjectNode(const TTreeNode* node) override { Selected = node; }
    void ShowTool(TMainTool tool) override { Tool = tool; }
    void ShowDrawingTool(const QString& button) override { DrawingButton = button; }
    void ShowStyleControls(const TStyleControls& controls) override { Style = controls; }
    void SetPanDown(bool down) override { PanDown = down; }
    void ShowToolbar(const QString& toolbar, bool shown) override { Toolbars[toolbar] = shown; }
    void CloseWindow() override { ++Closes; }
    bool DrawingHasFocus() const override { return DrawingFocus; }
    void SetZoomText(const QString& text) override { Zoom = text; }
    void ShowCalculationLayout(bool calculation) override { Calculation = calculation; }
    void ShowSheet(TFoglio* sheet) override { Shown = sheet; }
    void SetStatusText(int panel, const QString& text) override { Status[panel] = text; }
    void BeginWork(const QString&) override { ++Works; }
    void ShowHelpWindow(const QString& file) override { HelpShown = file; }
    void BeginProgress(int steps, const QString&) override { Steps += steps; }

    QString Caption;
    QSet<QString> Enabled;
    QMap<QString, QString> Texts;
    QStringList Recent;
    const TTreeNode* LibraryRoot = nullptr;
    const TTreeNode* LibrarySelected = nullptr;
    TDispositivoLibreria* ListDevice = nullptr;
    TLibreria* ChosenLibrary = nullptr;
    const TTreeNode* ProjectRoot = nullptr;
    const TTreeNode* Selected = nullptr;
    int ProjectTreeShows = 0;
    int Tool = -1;
    QString DrawingButton;
    TStyleControls Style;
    bool PanDown = false;
    QMap<QString, bool> Toolbars;
    int Closes = 0;
    bool DrawingFocus = true;
    QString Zoom;
    bool Calculation = false;
    TFoglio* Shown = nullptr;
    QMap<int, QString> Status;
    int Works = 0;
    QString HelpShown;
    int Steps = 0;
};

// Sheets with their drawings, whose edits record their undo as in the program.
class TDrawnHost : public TProjectHost {
public:
    TSheetDrawingFactory* SheetDrawings() override { return &Factory; }
    TUndoFactory* UndoFactory() override {
        if (!Undo && ListaPuntatori) Undo = std::make_unique<TSchematicUndoFactory>(*ListaPuntatori);
        return Undo.get();
    }
    TSheetCadFactory Factory;
    std::unique_ptr<TSchematicUndoFactory> Undo;
};

class MainLogicTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        CopyCatalogue({QStringLiteral("QMLib2.dat"), QStringLiteral("QMTools.dat")});
        StartUp();
    }
    void TearDown() override {
        Logic.reset();
        StartupTest::TearDown();
    }

    // The two-sheet project copied into the test's own folder: an open project holds its file
    // locked, so tests running side by side never open the one built file.
    QString TwoSheetsCopy() {
        const QString copy = Folders.Root() + QStringLiteral("/two-sheets.qmx");
        if (!QFileInfo::exists(copy)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(ONDA_TWO_SHEETS), copy));
        }
        return copy;
    }

    void CopyCatalogue(const QStringList& files) {
        for (const QString& file : files)
            ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_CATALOGUE_DIR "/") + file, Folders.ProgramData() + file));
    }

    TMainStartup Startup(const QString& file = QString()) {
        return ProgramStartup(ProgramDataFolder(), *Globals().Currencies, *Globals().Nations, file);
    }

    // The logic started over the program's folder; the project's sheets drawn or headless.
    bool Start(const QString& file = QString(), bool drawn = false, IUpdateCheck* check = nullptr) {
        Logic = std::make_unique<TMainLogic>(View, drawn ? &Host : nullptr);
        TMainStartup startup = Startup(file);
        startup.UpdateCheck = check;
        return Logic->Start(startup);
    }

    QString Path(const QString& name) const { return Folders.Root() + u'/' + name; }

    TRecordingView View;
    TDrawnHost Host;
    std::unique_ptr<TMainLogic> Logic;
};
