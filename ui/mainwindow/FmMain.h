#pragma once
// The main window on screen: a QMainWindow for the menu bar, the status bar and the central
// widget, which is the form of the four docks and eight toolbars around the library panel and
// the sheet panel. Menus and toolbars are built from the command table; what they do and
// which are enabled is TMainLogic's. The window is its projects' host: the sheets' drawings,
// shown one at a time in the sheet panel's drawing view, the results frame in the calculation
// panel, the status panels.

#include "MainLogic.h"
#include "PosizioneFinestre.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class THelpWindow;
class TDrawingView;
class TFm_WorkInProgress;
class TFormRegistry;
class TProjectTreeView;
class TSchematicUndoFactory;
class TTlbForm;
class TTlbToolbar;
class Tfm_splash;

class Tfm_main : public QMainWindow, public TMainView, public TProjectHost {
    Q_OBJECT
public:
    // forms: the registry whose forms are available (commands asking for another are off);
    // nullptr: every form counts as available.
    explicit Tfm_main(const TFormRegistry* forms = nullptr, bool splash = true);
    ~Tfm_main() override;

    // Start-up behind the splash: libraries, trees, the first project, then the layout
    // restored from the settings and the texts applied. False when the program must end.
    bool Start(const TMainStartup& startup);
    // Stores the layout into the settings (closing the window does it too).
    void SaveLayout();

    TMainLogic& Logic() { return *FLogic; }
    QAction* Action(const QString& id) const { return FActions.value(id); }
    TTlbToolbar* Toolbar(const QString& name) const;
    TTlbForm& DockForm() const { return *FDockForm; }
    TDrawingView& SheetView() const { return *FSheetView; }
    QTreeWidget& ProjectTree() const;
    QTreeWidget& LibraryTree() const { return *FLibraryTree; }
    QListWidget& LibraryList() const { return *FLibraryList; }
    QLabel& StatusPanel(int index) const { return *FStatus.at(index); }

    // ---- TMainView
    void SetCaption(const QString& caption) override;
    void SetEnabledCommands(const QSet<QString>& enabled) override;
    void SetCommandText(const QString& id, const QString& text) override;
    void SetRecentFiles(const QStringList& captions) override;
    void ShowLibraryTree(const TTreeNode& root) override;
    void SelectLibraryNode(const TTreeNode* node) override;
    bool SelectLibraryDevice(const TDispositivoLibreria* device) override;
    void ShowProjectTree(const TTreeNode& root, const TTreeNode* selected) override;
    void SelectProjectNode(const TTreeNode* node) override;
    void ShowTool(TMainTool tool) override;
    void ShowDrawingTool(const QString& button) override;
    void ShowStyleControls(const TStyleControls& controls) override;
    void SetPanDown(bool down) override;
    void ShowToolbar(const QString& toolbar, bool shown) override;
    TDispositivoLibreria* ChosenDevice(TLibreria** library) const override;
    void CloseWindow() override;
    bool DrawingHasFocus() const override;
    void SetZoomText(const QString& text) override;
    void ShowCalculationLayout(bool calculation) override;
    void ShowSheet(TFoglio* sheet) override;
    void SetStatusText(int panel, const QString& text) override;
    void BeginWork(const QString& caption) override;
    void EndWork() override;
    void ShowHelpWindow(const QString& file) override;
    // The help window once it was asked for; nullptr before.
    THelpWindow* HelpWindow() const { return FHelp; }
    void BeginProgress(int steps, const QString& caption) override;
    void StepProgress() override;

    // ---- TProjectHost
    std::unique_ptr<TResultsFrame> CreateResultsFrame(TResultsNavigator& navigator) override;
    std::unique_ptr<TMaterialsFrame> CreateMaterialsFrame(TProgetto& project) override;
    void SetModifiedText(const QString& text) override;
    TSheetDrawingFactory* SheetDrawings() override;
    TStatusPanel* SheetStatusPanel(int index) override;
    TProgressDisplay* CalculationProgress() override;
    TDxfPictureLoader* DxfPictureLoader() override { return FDxfPictures; }
    // The schematic's undo actions, registered in the program's UID registry (none without one).
    TUndoFactory* UndoFactory() override;
    // The loader of DXF pictures main() installs (not owned; nullptr: a DXF picture is refused
    // with a message).
    void SetDxfPictureLoader(TDxfPictureLoader* loader) { FDxfPictures = loader; }

signals:
    // The window closed for good (the program then ends, floating toolbars or not).
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class TPlacement;
    class TLabelPanel;
    void BuildCommands();
    // Every menu of the menu bar and every item of a menu takes a mnemonic letter of its own
    // among its neighbours, the text tables' own '&' kept, the items' first letters first;
    // F10 opens the first menu.
    void AssignMnemonics();
    void BuildToolbars();
    void BuildPanels();
    // A combo of ToolBarDraw or ToolBarFont filled with its choices and joined to the logic.
    void BuildStyleCombo(QComboBox& combo, const QString& id);
    QComboBox* StyleCombo(const char* id) const { return FStyleCombos.value(QLatin1String(id)); }
    void ProjectPopup(const QPoint& pos);
    void LibraryItemClicked(QTreeWidgetItem* item);
    // The library list shows what the logic offers for the node.
    void FillLibraryList(const TTreeNode& node);
    void LibraryPopup(const QPoint& pos);
    void LibraryListPopup(const QPoint& pos);
    TTreeNode* NodeOf(QTreeWidgetItem* item) const;
    void UpdateFloatingToolbars();
    void ShowLimitsSummary();

    std::unique_ptr<TMainLogic> FLogic;
    const TFormRegistry* FForms;
    std::unique_ptr<TSheetDrawingFactory> FFactory;
    std::unique_ptr<TSchematicUndoFactory> FUndo;
    std::vector<std::unique_ptr<TLabelPanel>> FPanels;
    QMap<QString, QAction*> FActions;
    QMap<QString, QMenu*> FMenus;
    // The library tree's current item was changed by a press, whose click follows.
    bool FLibraryChangedByPress = false;
    THelpWindow* FHelp = nullptr;
    // The library panel's first width was chosen from the group names.
    bool FLibraryWidthChosen = false;
    QActionGroup* FTools = nullptr;
    TTlbForm* FDockForm = nullptr;
    TDxfPictureLoader* FDxfPictures = nullptr;
    QSplitter* FSplitter = nullptr;
    QTabWidget* FPages = nullptr;
    QTreeWidget* FLibraryTree = nullptr;
    QListWidget* FLibraryList = nullptr;
    TProjectTreeView* FProjectTree = nullptr;
    QWidget* FCalcoloPanel = nullptr;
    QWidget* FLegend = nullptr;
    QWidget* FFoglioPanel = nullptr;
    TDrawingView* FSheetView = nullptr;
    QComboBox* FZoom = nullptr;
    QMap<QString, QComboBox*> FStyleCombos;
    std::vector<QLabel*> FStatus;
    std::vector<QLabel*> FSummary;
    QPointer<Tfm_splash> FSplash;
    std::unique_ptr<TFm_WorkInProgress> FWork;
    std::unique_ptr<TFm_WorkInProgress> FCalculationWork;
    QTimer FTimer;
    bool FShown = false;
    bool FBuilding = false;
    bool FLayoutSaved = false;
    bool FFontChangePending = false;
};
