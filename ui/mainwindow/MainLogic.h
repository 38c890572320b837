#pragma once
// The main window without its widgets: start-up with the libraries, the one open project and
// its file commands, the caption and the recent files, the working modes with the enabled
// commands, the library and project trees, and the window's side of the project's events and
// of the progress of long readings. The Qt window (Tfm_main) shows what this class decides
// through TMainView and hands it the user's commands; tests drive it with scripted UI services
// and a recording view.

#include "MainCommands.h"
#include "MainTrees.h"
#include "PopupMenu.h"
#include "Progetto.h"

#include "Canvas.h"
#include "Libreria.h"
#include "UpgradeThread.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ISchemaConverter;
class TDispositivoLibreria;
class TJCad;
class TPCDrawBox;
class TListNazione;
class TListValuta;
class TProgettoFile;
class TSheetDrawing;

// The main window's tools, as its tool buttons show them. The sheet's work modes number the
// insertion and the connection the other way round (TMainLogic::ToolOfSheetMode).
enum TMainTool : int {
    mtSelection = 0,
    mtInsertion = 1,
    mtConnection = 2,
    mtDrawing = 3,
    mtCalculation = 4,
    mtList = 5
};

// What the style controls show: the kind (0 none, 1 line, 2 closed figure, 3 text), the colour of
// each colour combo, the item of each list (-1 and no colour: nothing shown) and the two font
// texts.
struct TStyleControls {
    int Kind = 0;
    std::optional<TColor> PenColor;
    int PenWidthItem = -1;
    int PenStyleItem = -1;
    std::optional<TColor> BrushColor;
    int BrushStyleItem = -1;
    QString FontName;
    QString FontSize;
    friend bool operator==(const TStyleControls&, const TStyleControls&) = default;
};

// A device the library list offers: its article, description, the device and its library, and
// its symbol as an icon.
struct TLibraryListRow {
    TDispositivoLibreria* Device = nullptr;
    TLibreria* Library = nullptr;
    QString Article;
    QString Description;
    QImage Icon;
};

// What the logic asks of the window that shows it. Everything has a default that does nothing,
// so a test's view records only what it checks.
class TMainView {
public:
    virtual ~TMainView() = default;
    virtual void SetCaption(const QString& caption) {}
    // Every command of the table gets its enabled state (a disabled one takes no shortcut).
    virtual void SetEnabledCommands(const QSet<QString>& enabled) {}
    // The undo and redo texts: the menu item's caption and the button's hint.
    virtual void SetCommandText(const QString& id, const QString& text) {}
    // The recent-file items: item n shown with captions[n - 1] while there is one.
    virtual void SetRecentFiles(const QStringList& captions) {}
    virtual void ShowLibraryTree(const TTreeNode& root) {}
    // A library tree node selected, expanded and scrolled into view, the library list showing
    // what a click on it shows (the devices of a device group); nullptr: nothing changes.
    virtual void SelectLibraryNode(const TTreeNode* node) {}
    // The library list's entry of the device selected, focused and scrolled into view; false
    // when the list has none.
    virtual bool SelectLibraryDevice(const TDispositivoLibreria* device) { return false; }
    // The project tree is rebuilt from root (a new project, a group or sheet added, moved or
    // removed, a node renamed), with that node selected.
    virtual void ShowProjectTree(const TTreeNode& root, const TTreeNode* selected) {}
    // Only the selection of the project tree moves (a click, a sheet the project shows).
    virtual void SelectProjectNode(const TTreeNode* node) {}
    // The tool button that is down.
    virtual void ShowTool(TMainTool tool) {}
    // The drawing tool's button that is down (LineaButton ... ImageButton) once the drawing
    // tool is on.
    virtual void ShowDrawingTool(const QString& button) {}
    // What the style controls show (which are on comes with the enabled commands).
    virtual void ShowStyleControls(const TStyleControls& controls) {}
    virtual void SetPanDown(bool down) {}
    // A toolbar shown or hidden (the toolbar menu's items).
    virtual void ShowToolbar(const QString& toolbar, bool shown) {}
    // The library list's device chosen for insertion and its library; nullptr: none chosen.
    virtual TDispositivoLibreria* ChosenDevice(TLibreria** library) const { return nullptr; }
    // The window closes (File > Exit), asking as closing it does.
    virtual void CloseWindow() {}
    // The current sheet's drawing has the keyboard focus: the clipboard, select-all and
    // transform commands act only then (so that keys meant for a tree or a text field never
    // reach the sheet).
    virtual bool DrawingHasFocus() const { return true; }
    virtual void SetZoomText(const QString& text) {}
    // The calculation view's layout (legend and results panel) or the editing one.
    virtual void ShowCalculationLayout(bool calculation) {}
    // The sheet whose drawing the sheet panel shows; nullptr: none.
    virtual void ShowSheet(TFoglio* sheet) {}
    // The progress of a project file being read (the work-in-progress form) or of the
    // libraries at start (the splash).
    // A text of the status bar's panels 0-4 (panel 4: the update check).
    virtual void SetStatusText(int panel, const QString& text) {}
    virtual void BeginWork(const QString& caption) {}
    // The help page (an HTML file that exists) in the program's own help window.
    virtual void ShowHelpWindow(const QString& file) {}
    virtual void EndWork() {}
    virtual void BeginProgress(int steps, const QString& caption) {}
    virtual void StepProgress() {}
};

// The background check for a newer program or library. Started at most once a run; it fills
// the state it is given, and its end comes back on the main thread, queued, with the id Start
// gave.
class IUpdateCheck {
public:
    virtual ~IUpdateCheck() = default;
    virtual int Start(std::shared_ptr<TStatoUpgrade> state, const TUpdateSettings& settings,
                      std::function<void(int id)> done) = 0;
};

// The check on its own thread (TUpgradeThread).
class TUpgradeThreadCheck : public IUpdateCheck {
public:
    int Start(std::shared_ptr<TStatoUpgrade> state, const TUpdateSettings& settings,
              std::function<void(int id)> done) override;
};

// What the program hands the window at start.
struct TMainStartup {
    // Loads the program's libraries into the list (main() hands the loader in: the window does
    // not know where they lie). nullptr: no library is loaded.
    std::function<TStartupLibraries(TListLibrerie& libraries, IProgressSink* sink)> LoadLibraries;
    // The built-in currencies and nations the main catalogue's codes must name; nullptr: not
    // checked.
    const TListValuta* Currencies = nullptr;
    const TListNazione* Nations = nullptr;
    // The program's data folder, where the help lies.
    QString DataFolder;
    // The project file named on the command line, opened at the first timer event.
    QString FileArgument;
    // Why the name given on the command line names no file (its bytes are not valid in the file
    // system's encoding), said at the first timer event in place of opening it; empty: nothing.
    QString FileArgumentProblem;
    // The update check; nullptr: none starts. Not owned.
    IUpdateCheck* UpdateCheck = nullptr;
    // The converter of the older product's schemas (".qmc"); nullptr: they cannot be opened.
    // Not owned.
    ISchemaConverter* SchemaConverter = nullptr;
    // The printer set-up of the program's report printer (the File menu's command); nullptr:
    // the command does nothing.
    std::function<void()> PrinterSetup;
};

// The start-up of the program's data folder: the libraries there loaded and checked against
// the built-in currencies and nations (both must outlive the start-up).
TMainStartup ProgramStartup(const QString& dataFolder, const TListValuta& currencies,
                            const TListNazione& nations, const QString& fileArgument = QString());
// The message for the bytes of a name given on the command line that name no file (they are not
// valid in the file system's encoding), in the program's language: message 242 and the name, its
// bad bytes written \xHH; empty for a name that can be used.
QString FileArgumentProblemText(const QByteArray& raw);

// The library tree's popup commands (the tags of its entries).
enum class TLibraryCommand : int {
    LibrarySheet = 1,
    DeviceSheet = 2,
    CableSheet = 3,
    ProductSheet = 4,
    LabourSheet = 5,
    CustomProducts = 6
};

// The project tree's popup commands.
enum class TTreeCommand {
    AddGroup,
    DeleteGroup,
    AddSheet,
    DeleteSheet,
    SheetProperties,
    ProjectProperties,
    DuplicateSheet,
    FrozenCopy
};

class TMainLogic : public IProgressSink,
                   public IProjectEvents,
                   public TCommandTarget,
                   public TFileCommands,
                   public TEditCommands,
                   public TViewCommands,
                   public TPrintCommands,
                   public THelpCommands {
public:
    // host: what the window gives its projects (drawings, frames, status panels); not owned,
    // may be nullptr (headless sheets).
    TMainLogic(TMainView& view, TProjectHost* host);
    // The project goes before the libraries whose items it holds.
    ~TMainLogic() override;
    TMainLogic(const TMainLogic&) = delete;
    TMainLogic& operator=(const TMainLogic&) = delete;

    // ---- start-up and end
    // Loads the libraries, builds the library tree, the recent files and the caption, and
    // makes the first project. False when the program must end at once (message 153 or 154
    // has been shown; also 153 when the built-in lists lack the main catalogue's currency or
    // nation): no project is made.
    bool Start(const TMainStartup& startup);
    bool Started() const { return FProject != nullptr; }
    // The first timer event: the command line's file, after asking to save a modified project,
    // then the update check when one is given, enabled in the settings and due.
    void StartupTimer();
    void StartUpdateCheck();
    // The check's end: ignored unless it is the check started; the status panel cleared, then
    // the update wizard on the check's offer when it found an update.
    void UpdateCheckFinished(int id);
    // True when the caller may discard the project: not modified, or saved (Yes) or discarded
    // (No) at message 2.
    bool QuerySaveChanges();
    // Closing the window: whether it may close.
    bool CanClose() { return QuerySaveChanges(); }
    // Frees the project, then the libraries (the window's destruction).
    void Release();
    // The program's end, after the last question: the view lets go of the sheet, the project
    // stores what it keeps in the settings, the update's state goes (its downloads and folder
    // removed unless a running check still holds it), and the project, the trees and the
    // libraries are left to the operating system unfreed (ProcessEnd.h). The window is then
    // destroyed as usual, with nothing left to free of the model.
    void LeaveToSystem();

    // ---- commands (MainLogic.cpp)
    // A menu item, button or combo of the table by its id: its handler runs, guarded, when it
    // is enabled. False when there is no such entry, it is disabled or has no handler.
    bool Trigger(const QString& id, const TCommandInput& input = {});
    bool Trigger(const QString& id, bool checked) { return Trigger(id, TickInput(checked)); }
    // Runs a command guarded: an exception becomes one error message.
    void RunGuarded(const std::function<void()>& command);
    // What the enabled set depends on, as it stands.
    TCommandState CommandState() const;
    // Whether a form has its dialog (the registry's answer); null: every form has.
    void SetFormAvailable(std::function<bool(const QString&)> available);
    void UpdateCommands();

    // ---- files (TFileCommands, MainLogicFiles.cpp)
    void NewProject() override;
    void OpenProject() override { OpenProjectDialog(); }
    void OpenRecent(int n) override { OpenRecentFile(n); }
    void Save() override { SaveProject(); }
    void SaveAs() override { SaveProjectAs(); }
    void SaveImage() override;
    void SaveTemplate() override { SaveSelectionAsTemplate(); }
    void InsertTemplate() override { InsertTemplateFile(); }
    void Exit() override;
    void OpenProjectDialog();
    void OpenFileAfterQuery(const QString& fileName);
    // Recent file number n (1-10).
    void OpenRecentFile(int n);
    void OpenProjectFile(const QString& fileName);
    // Whether the project was written.
    bool SaveProject();
    bool SaveProjectAs();
    void SaveSelectionAsTemplate();
    void InsertTemplateFile();

    // ---- editing (TEditCommands, MainLogicEditing.cpp)
    void Undo() override;
    void Redo() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void Delete() override;
    void SelectAll() override;
    void Order(TSheetOrder order) override;
    void Align(TSheetAlignment alignment) override;
    void Transform(TSheetTransform transform) override;
    void SearchLibrary() override;
    // The device search: the device found is selected in its group's list and inserted.
    void SearchLibraryDevice();
    // The article search of the bill-of-materials view: the article's node selected and the
    // article handed to the frame's add fields.
    void SearchMaterialsItem();
    // The rows the two searches select first (what they answered last time).
    int DeviceSearchState() const { return FDeviceSearchState; }
    int ArticleSearchState() const { return FArticleSearchState; }
    void SubstituteDevices() override;
    void SubstituteCables() override;
    void Find() override;
    void FindNext() override;
    void RecalculateCableLengths() override;
    void ObsoleteProducts() override;
    // The current sheet's properties; its node takes the new name.
    void SheetProperties() override;
    void ProjectProperties() override;

    // ---- view and modes (TViewCommands, MainLogicViews.cpp)
    void SetViewChoice(TViewChoice choice, bool checked) override;
    void ShowToolbar(const QString& toolbar, bool shown) override;
    void ZoomIn() override;
    void ZoomOut() override;
    void ZoomSelection() override;
    void FitPage() override;
    void ActualSize() override;
    void ZoomText(const QString& text) override { ZoomTextEntered(text); }
    void Pan(bool down) override { PanButtonClick(down); }
    void SelectionTool() override { SelectButtonClick(); }
    // The device chosen in the library list (the view's answer); none chosen: the mode stays.
    void InsertionTool() override;
    void ConnectionTool() override { ConnectButtonClick(); }
    void DrawingTool(TDrawingTool tool) override;
    void CalculationTool() override;
    void ListTool() override;
    void StyleChosen(TStyleComboKind combo, int itemOrColour) override;
    void SetWorkMode(TSheetWorkMode mode);
    // The legend's Modifica: the limits form; confirmed, the calculation view shows the new
    // limits' colours and the results again. True when the limits were taken.
    bool EditCalculationRange();
    void ShowTool(TMainTool tool);
    void ShowSheetWorkMode(TSheetWorkMode sheetMode);
    TMainTool CurrentTool() const { return FCurrentTool; }
    void SelectButtonClick();
    void ConnectButtonClick();
    // The device the library list offers; nullptr: nothing selected there (the mode stays).
    void InsertButtonClick(TDispositivoLibreria* item, TLibreria* library);
    void PanButtonClick(bool down);
    // A zoom text typed and confirmed: one trailing "%" dropped, a whole number raised to 10
    // and lowered to 2000; a text that is no number is ignored.
    void ZoomTextEntered(const QString& text);
    // The view's choices by the view items' ids: the ten items' ticks.
    void SetViewChoice(const QString& id, bool checked);
    const TViewChoices& ViewChoices() const { return FView; }
    // The legend's limits summary as the settings stand: the limits chosen (message 255, 256 or
    // 257), the ports shown (258 outlets only, 259 all), the colouring (260 quality, 261
    // level).
    static QStringList LimitsSummary();

    // ---- printing and prices (TPrintCommands, MainLogicPrinting.cpp)
    // The printer set-up: what the program handed in at start (TMainStartup::PrinterSetup).
    void PrinterSetup() override;
    void PrintQuote() override;
    void PrintSchema() override;
    void PrintTestPoints() override;
    void Options() override;
    void ProjectFinancialParameters() override;
    void GeneralFinancialParameters() override;
    void CustomProducts(TProductsScope scope) override;
    void PriceList(TProductsScope scope) override;

    // ---- help and update (THelpCommands, MainLogicHelp.cpp)
    void Help() override { OpenHelp(); }
    void OnlineUpdate() override;
    void About() override;
    // The help in the data folder through the desktop; a file that cannot be opened is named
    // in message 271.
    void OpenHelp();
    // The update wizard: on the background check's offer (state), or from its start page
    // (nullptr); installers handed to the desktop close the window.
    void ShowUpgradeWizard(std::shared_ptr<TStatoUpgrade> state);

    // ---- style controls (MainLogicViews.cpp)
    // The lists of the style combos: pen widths 1 to PenWidthItems (item = width - 1), pen
    // styles 0 to PenStyleItems - 1 and brush styles 0 to BrushStyleItems - 1 (item = style).
    static constexpr int PenWidthItems = 10;
    static constexpr int PenStyleItems = 5;
    static constexpr int BrushStyleItems = 8;
    // The largest font size the size combo takes.
    static constexpr int MaxFontSize = 999;
    // The font combo's names: "Default" first, then the families sorted (case ignored), each
    // once.
    static QStringList FontComboNames(const QStringList& families);
    // The common sizes of the size combo.
    static const QStringList& FontComboSizes();
    // The style controls of the kind on, the others off; each shows the style's value (the pen
    // for kinds 1 and 2, the brush for 2, the font for 3), the others nothing.
    void ShowStyleControls(int kind, const TFigureStyle& style);
    int StyleKind() const { return FStyleKind; }
    // A style combo's choice: an item of the width or a style list (which: fsPenWidth,
    // fsPenStyle, fsBrushStyle) or a colour (fsPenColor, fsBrushColor). The value goes into the
    // default style, which the project receives whole, and onto the current sheet's selection.
    // An item outside its list changes nothing.
    void StyleItemChosen(TFigureStyleValue which, int item);
    void StyleColorChosen(TFigureStyleValue which, TColor color);
    // Either font combo changed: the name text and the size text, a whole number from 1 to
    // MaxFontSize (another text, or an empty name, changes nothing); as the other values.
    void FontChosen(const QString& name, const QString& sizeText) override;

    // ---- trees (MainLogicTrees.cpp)
    // A library tree node clicked. In the bill-of-materials view an article node's article goes
    // to the frame's add fields (through the project) and the view stays. Otherwise no device is
    // chosen for insertion any longer and the selection tool is on.
    void LibraryNodeClicked(const TTreeNode* node = nullptr);
    // The side of the library list's icons, in pixels.
    static constexpr int LibraryIconSide = 32;
    // What the library list shows for a library tree node: the devices of a device group that
    // are no connectors, not superseded in the project and have a symbol that draws, each with
    // its symbol fitted into an icon on the background colour; nothing for another node.
    std::vector<TLibraryListRow> LibraryListRows(const TTreeNode& node, TColor background) const;
    TTreeNode* LibraryRoot() const { return FLibraryRoot.get(); }
    TTreeNode* ProjectRoot() const { return FProjectRoot.get(); }
    // The library tree: in the bill-of-materials view the materials form (the custom products,
    // then every library without tool items with its devices and cables down to the articles),
    // else the editing form (the device groups).
    void BuildLibraryTree();
    void BuildProjectTree();
    // A click on a project tree node.
    void ProjectTreeSelect(TTreeNode& node);
    void MakeSheetCurrent(TFoglio* sheet);
    void SelectSheetNode(TFoglio& sheet);
    TTreeNode* SelectedProjectNode() const { return FSelectedProjectNode; }
    // The project tree's popup menu on a node: each item's Command a TTreeCommand, enabled as
    // the node and the registered forms allow; empty for a node without one.
    TPopupMenu ProjectTreePopup(const TTreeNode& node) const;
    // A popup command on a node.
    void ProjectTreeCommand(TTreeNode& node, TTreeCommand command);
    // The library tree's popup on a node: "Informazioni sulla libreria" on a library's node
    // (in the bill-of-materials view on the libraries' own nodes only), and there the data
    // sheets of the articles, with the custom-products editor on the custom products; each
    // item's Command a TLibraryCommand.
    TPopupMenu LibraryTreePopup(const TTreeNode& node) const;
    void LibraryPopupCommand(const TTreeNode& node, TLibraryCommand command);
    // The library list's popup on the device under the mouse (nullptr: none): its data sheet,
    // in the editing view only. Its one item's Command is 0.
    TPopupMenu LibraryListPopup(const TDispositivoLibreria* device) const;
    void LibraryListCommand(const TDispositivoLibreria& device);
    // A node's text edited: root, group or sheet take it as their name (an empty text keeps
    // the name); the project is marked modified.
    void ProjectTreeRenamed(TTreeNode& node, const QString& text);
    // A node dragged onto another, after message 4; a group onto its own subtree is refused.
    void ProjectTreeDropped(TTreeNode& dragged, TTreeNode& target);
    // The sheet's frozen copy (after question 249) and its duplicate (after question 246),
    // each a new node beside the sheet's; the duplicate becomes the current sheet.
    void CreateFrozenCopyCommand(TTreeNode& sheetNode);
    void DuplicateSheetCommand(TTreeNode& sheetNode);

    // ---- state
    TProgettoFile* Project() const { return FProject.get(); }
    TListLibrerie& Libraries() { return *FLibraries; }
    TLibreria* ConversionLibrary() const { return FConversionLibrary.get(); }
    QString Caption() const { return FCaption; }
    // Where the file dialogs open (TUIServices::DocumentsFolder, kept with the caption): the
    // folder of the project's file, else of the file last opened; empty without either.
    QString DocumentsFolder() const;
    const TFigureStyle& DefaultStyle() const { return FDefaultStyle; }

    // ---- IProgressSink
    void BeginProgress(int stepCount, const QString& caption) override;
    void StepProgress() override;
    // ---- IProjectEvents
    void SelectTool() override;
    void WorkModeChanged() override;
    void PanModeChanged(bool down) override;
    void UndoRedoChanged(bool canUndo, bool canRedo, const QString& undoCaption,
                         const QString& redoCaption) override;
    void SelectionStyle(int kind, const TFigureStyle& style) override;
    void ZoomChanged(int percent) override;
    void ShowSheet(TFoglio& sheet) override;
    void LibrariesChanged() override;

private:
    // The tool a sheet's work mode shows, and the work mode of a tool.
    static TMainTool ToolOfSheetMode(TSheetWorkMode mode);
    static TSheetWorkMode SheetModeOfTool(TMainTool tool);
    std::function<void()> FPrinterSetupCommand; // TMainStartup::PrinterSetup
    void UpdateCaption();
    void UpdateRecentFilesMenu();
    // The open project replaced: the old one freed first, its library node and the list view
    // cleared.
    void DropProject();
    // After a new or opened project: listener, undo state, view choices, tree, style, tool.
    void AdoptProject(bool opened, const QString& fileName);
    void ShowZoom();
    TSheetDrawing* CurrentDrawing() const;
    // The node rebuilt in the view, selected.
    void ShowProjectTree(TTreeNode* selected);
    void AddSheetGroupCommand(TTreeNode& node);
    void DeleteSheetGroupCommand(TTreeNode& node);
    void AddSheetCommand(TTreeNode& node);
    void DeleteSheetCommand(TTreeNode& node);
    bool Ask(int message, const QString& placeholder = QString(), const QString& value = QString());
    void Error(int message);
    std::unique_ptr<TTreeNode> LibraryNode(TLibreria& library) const;
    std::unique_ptr<TTreeNode> MaterialsLibraryNode(TLibreria& library) const;
    std::unique_ptr<TTreeNode> GroupNode(TGruppoFogli& group) const;
    TJCad* CurrentCad() const;
    // The current sheet when there is a project and it has one; nullptr otherwise.
    TFoglio* CurrentSheet() const;
    // The sheet's clipboard and select-all commands act only while its drawing has the focus.
    TFoglio* FocusedSheet() const;
    // A zoom step of the current drawing, its scale shown after.
    void Zoom(void (TPCDrawBox::*step)());
    // The sheet's properties edited, its node renamed and the tree shown again.
    void EditSheetProperties(TFoglio& sheet);
    // The value stored in the default style, the project told, the current sheet's selection
    // restyled.
    void ApplyStyleValue(TFigureStyleValue which, int value);

    TMainView& FView_;
    TProjectHost* FHost;
    std::unique_ptr<TListLibrerie> FLibraries = std::make_unique<TListLibrerie>();
    std::unique_ptr<TLibreria> FConversionLibrary;
    std::unique_ptr<TTreeNode> FLibraryRoot;
    TTreeNode* FProjectLibraryNode = nullptr;
    std::unique_ptr<TTreeNode> FProjectRoot;
    TTreeNode* FSelectedProjectNode = nullptr;
    std::unique_ptr<TProgettoFile> FProject;
    QString FDataFolder;
    QString FFileArgument;
    QString FFileArgumentProblem;
    IUpdateCheck* FUpdateCheck = nullptr;
    ISchemaConverter* FSchemaConverter = nullptr;
    bool FUpdateStarted = false;
    int FUpdateId = 0;
    std::shared_ptr<TStatoUpgrade> FUpgradeState;
    QString FCaption;
    TMainTool FCurrentTool = mtSelection;
    bool FCanUndo = false;
    bool FCanRedo = false;
    bool FReadingFile = false;
    TViewChoices FView;
    TFigureStyle FDefaultStyle = InitialFigureStyle();
    int FStyleKind = 0;
    std::function<bool(const QString&)> FFormAvailable;
    int FDeviceSearchState = 0;
    int FArticleSearchState = 0;
};
