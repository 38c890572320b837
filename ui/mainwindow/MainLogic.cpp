// The main window's logic: its making and end, the start-up with the program's libraries, the
// table's commands run guarded and the enabled set, the caption and the recent files, and the
// window's side of the project's events and of the progress of long readings. The commands
// themselves live in the files of their parts (CommandTarget.h): MainLogicFiles.cpp,
// MainLogicEditing.cpp, MainLogicViews.cpp (view and modes), MainLogicPrinting.cpp (printing and
// prices) and MainLogicHelp.cpp (help and update); the library and project trees in
// MainLogicTrees.cpp.

#include "MainLogic.h"

#include "FileAccess.h"
#include "Foglio.h"
#include "Formatting.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "ProcessEnd.h"
#include "ProgettoFile.h"
#include "UIServices.h"
#include "ValuteNazioni.h"

#include <QFileInfo>
#include <functional>
#include <utility>

QString FileArgumentProblemText(const QByteArray& raw) {
    if (IsRepresentableName(raw)) return {};
    return MessageText(242) + LineBreak + QLatin1Char('\'') + EscapedName(raw) + QLatin1Char('\'');
}

TMainStartup ProgramStartup(const QString& dataFolder, const TListValuta& currencies,
                            const TListNazione& nations, const QString& fileArgument) {
    TMainStartup startup;
    // The folder is copied into the lambda because Start calls the loader later, when the argument
    // may be gone; the currencies are held by reference.
    startup.LoadLibraries = [dataFolder, &currencies](TListLibrerie& libraries, IProgressSink* sink) {
        return LoadStartupLibraries(libraries, dataFolder, currencies, sink);
    };
    startup.Currencies = &currencies;
    startup.Nations = &nations;
    startup.DataFolder = dataFolder;
    startup.FileArgument = fileArgument;
    // FileArgumentProblem, UpdateCheck, SchemaConverter and PrinterSetup keep their empty defaults
    // here; a caller that wants them sets them on the result before Start.
    return startup;
}

TMainLogic::TMainLogic(TMainView& view, TProjectHost* host) : FView_(view), FHost(host) {}

// With a project still open this calls the view, so the view must still exist when the logic is
// destroyed.
TMainLogic::~TMainLogic() {
    Release();
}

void TMainLogic::Release() {
    if (FProject) {
        // The sheet on view belongs to the project, so the view drops it before the project is
        // freed.
        FView_.ShowSheet(nullptr);
        FLibraries->ClearProjectLibrary();
        FProject.reset();
    }
    FProjectRoot.reset();
    // This and FProjectLibraryNode are bare pointers that own nothing; they are cleared together
    // with the trees so that neither is left dangling.
    FSelectedProjectNode = nullptr;
    FLibraryRoot.reset();
    FProjectLibraryNode = nullptr;
    FConversionLibrary.reset();
    // An empty list rather than null: Libraries() and Start dereference FLibraries without a
    // check.
    FLibraries = std::make_unique<TListLibrerie>();
}

void TMainLogic::LeaveToSystem() {
    FView_.ShowSheet(nullptr);
    // The project is left unfreed below and its destructor does not run, so its settings have to
    // be stored explicitly, while it is still held here.
    if (FProject) FProject->StoreFrameSettings();
    FUpgradeState.reset();
    FSelectedProjectNode = nullptr;
    FProjectLibraryNode = nullptr;
    // The project first: it holds items of the libraries, which must outlive it.
    ProcessEnd::LeaveToSystem(std::move(FProject));
    ProcessEnd::LeaveToSystem(std::move(FProjectRoot));
    ProcessEnd::LeaveToSystem(std::move(FLibraryRoot));
    ProcessEnd::LeaveToSystem(std::move(FConversionLibrary));
    // The exchange leaves an empty list behind, so that FLibraries stays non-null for the Release
    // that the destructor still runs.
    ProcessEnd::LeaveToSystem(std::exchange(FLibraries, std::make_unique<TListLibrerie>()));
}

// ---- start-up

bool TMainLogic::Start(const TMainStartup& startup) {
    // These values are kept as members because the first timer event and later commands need them
    // after Start has returned.
    FDataFolder = startup.DataFolder;
    FFileArgument = startup.FileArgument;
    FFileArgumentProblem = startup.FileArgumentProblem;
    FUpdateCheck = startup.UpdateCheck;
    FSchemaConverter = startup.SchemaConverter;
    FPrinterSetupCommand = startup.PrinterSetup;
    if (startup.LoadLibraries) {
        // The logic passes itself as the progress sink, so the loader's steps reach the view
        // through BeginProgress and StepProgress.
        TStartupLibraries loaded = startup.LoadLibraries(*FLibraries, this);
        // No tree or project has been built at this point, so Started() stays false.
        if (loaded.Terminate) return false;
        // The program's currency and nation come from the main catalogue: codes the built-in
        // lists lack leave the program without them.
        if ((startup.Currencies && !startup.Currencies->FindByCode(loaded.CurrencyCode)) ||
            (startup.Nations && !startup.Nations->FindByCode(loaded.NationCode))) {
            Error(153);
            return false;
        }
        FConversionLibrary = std::move(loaded.ConversionLibrary);
    }
    BuildLibraryTree();
    // Without settings the default style keeps the font of InitialFigureStyle().
    if (Impostazioni) {
        FDefaultStyle.FontName = Impostazioni->FontLabelDispositivi.Name;
        FDefaultStyle.FontSize = Impostazioni->FontLabelDispositivi.Size;
    }
    UpdateRecentFilesMenu();
    // At start there is no project yet: the caption is the program's name and version alone, and
    // the documents folder comes from the recent files.
    UpdateCaption();
    NewProject();
    return true;
}

void TMainLogic::StartupTimer() {
    // Taken out of the member before any message box opens: a box runs its own event loop, and a
    // further timer event must not open the file a second time.
    const QString file = FFileArgument;
    FFileArgument.clear();
    if (!FFileArgumentProblem.isEmpty()) {
        const QString problem = std::exchange(FFileArgumentProblem, QString());
        UIServices().MessageBox(TMsgKind::Error, QString(), problem, TMsgButtons::Ok);
    }
    // The question comes first, so a refusal keeps the present project. The opening is guarded, so
    // a file that fails to open gives a message and the update check below still starts.
    if (!file.isEmpty() && QuerySaveChanges()) RunGuarded([&] { OpenProjectFile(file); });
    StartUpdateCheck();
}

// ---- commands

void TMainLogic::RunGuarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        QString text = QString::fromUtf8(e.what());
        // An EOndaError brings its text through Message(); for other exceptions what() is read as
        // UTF-8.
        if (const auto* onda = dynamic_cast<const EOndaError*>(&e)) text = onda->Message();
        UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
    }
}

// The state is computed afresh instead of relying on what the view shows, so a menu item that has
// not been updated yet is still refused. True means that the handler was run, not that it
// succeeded: RunGuarded turns its exception into a message and the result stays true.
bool TMainLogic::Trigger(const QString& id, const TCommandInput& input) {
    const TCommandDef* def = FindCommand(id);
    if (!def || !def->Handler || !IsCommandEnabled(*def, CommandState())) return false;
    RunGuarded([&] { def->Handler(*this, input); });
    return true;
}

TFoglio* TMainLogic::CurrentSheet() const {
    return FProject ? FProject->CurrentSheet() : nullptr;
}

TFoglio* TMainLogic::FocusedSheet() const {
    return FView_.DrawingHasFocus() ? CurrentSheet() : nullptr;
}

TSheetDrawing* TMainLogic::CurrentDrawing() const {
    TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr;
    return sheet ? sheet->SheetDrawing() : nullptr;
}

// nullptr both without a drawing and when the drawing is not a TJCad, since dynamic_cast passes a
// null pointer through.
TJCad* TMainLogic::CurrentCad() const {
    return dynamic_cast<TJCad*>(CurrentDrawing());
}

bool TMainLogic::Ask(int message, const QString& placeholder, const QString& value) {
    const QString text = placeholder.isEmpty()
                             ? FillPlaceholders(MessageText(message))
                             : FillPlaceholders(MessageText(message), {{placeholder, value}});
    // An answer other than Yes counts as a refusal.
    return UIServices().MessageBox(TMsgKind::Confirmation, QString(), text, TMsgButtons::YesNo) ==
           TMsgResult::Yes;
}

void TMainLogic::Error(int message) {
    UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(message), TMsgButtons::Ok);
}

void TMainLogic::SetFormAvailable(std::function<bool(const QString&)> available) {
    FFormAvailable = std::move(available);
    // The availability of forms is part of CommandState, so the enabled set is recomputed at once.
    UpdateCommands();
}

TCommandState TMainLogic::CommandState() const {
    TCommandState state;
    // The mode comes from the tool shown in the window, not from the sheet, so it is defined
    // without a project too.
    state.WorkMode = SheetModeOfTool(FCurrentTool);
    state.StyleKind = FStyleKind;
    TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr;
    // Without a project or a current sheet this is false, as is HasSupersededItems without a
    // project.
    state.Frozen = sheet && sheet->IsFrozen();
    state.CanUndo = FCanUndo;
    state.CanRedo = FCanRedo;
    const auto* superseded = FProject ? FProject->GetSupersededItems() : nullptr;
    state.HasSupersededItems = superseded && !superseded->empty();
    state.FormAvailable = FFormAvailable;
    return state;
}

void TMainLogic::UpdateCommands() {
    FView_.SetEnabledCommands(EnabledCommands(CommandState()));
}

// ---- caption and recent files

void TMainLogic::UpdateCaption() {
    // A project Casa with the sheet Piano saved as /p/casa gives "Ondaschema", the version, then "
    // - Casa: Piano - /p/casa"; an unsaved project has no last part.
    QString caption = QStringLiteral("Ondaschema ") + ProgramVersionText();
    if (FProject) {
        caption += QStringLiteral(" - ") + FProject->Name;
        if (TFoglio* sheet = FProject->CurrentSheet()) caption += QStringLiteral(": ") + sheet->Name;
        if (!FProject->FileName.isEmpty()) caption += QStringLiteral(" - ") + FProject->FileName;
    }
    FCaption = caption;
    FView_.SetCaption(caption);
    // Set along with the caption because both depend on the project's file name: after a change of
    // name the file dialogs follow to the new folder.
    UIServices().SetDocumentsFolder(DocumentsFolder());
}

QString TMainLogic::DocumentsFolder() const {
    if (FProject && !FProject->FileName.isEmpty()) return QFileInfo(FProject->FileName).absolutePath();
    const QString last = Impostazioni ? Impostazioni->GetRecentFile(0, true) : QString();
    return last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
}

void TMainLogic::UpdateRecentFilesMenu() {
    QStringList captions;
    for (int n = 0; Impostazioni && n < TImpostazioniGenerali::MaxRecentFiles; ++n) {
        const QString shown = Impostazioni->GetRecentFile(n, false);
        // The first empty entry ends the list, so entries after a gap would not be shown.
        if (shown.isEmpty()) break;
        // Entries count from 0 and the menu from 1: entry 0 named casa becomes "&1 casa", with 1
        // as its mnemonic. The name is filled in last, so a "%1" inside a file name is not taken
        // for a placeholder.
        captions << QStringLiteral("&%1 %2").arg(n + 1).arg(shown);
    }
    FView_.SetRecentFiles(captions);
}

// ---- IProgressSink: while a project file is read the work-in-progress form, before the
// window is shown the splash; the view knows which is open.

void TMainLogic::BeginProgress(int stepCount, const QString& caption) {
    FView_.BeginProgress(stepCount, caption);
}

void TMainLogic::StepProgress() {
    FView_.StepProgress();
}

// ---- IProjectEvents

void TMainLogic::SelectTool() {
    // The project's request takes the same path as a press of the selection button.
    SelectButtonClick();
}

void TMainLogic::WorkModeChanged() {
    // Without a current sheet the tool buttons stay as they are.
    if (TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr)
        ShowSheetWorkMode(sheet->GetWorkMode());
}

void TMainLogic::PanModeChanged(bool down) {
    FView_.SetPanDown(down);
}

void TMainLogic::UndoRedoChanged(bool canUndo, bool canRedo, const QString& undoCaption,
                                 const QString& redoCaption) {
    // Stored before UpdateCommands below, which reads both flags through CommandState.
    FCanUndo = canUndo;
    FCanRedo = canRedo;
    // With something to undo, text 23 is followed by the action's caption; otherwise text 25
    // stands alone and undoCaption is ignored. Redo does the same with 24 and 26.
    const QString undo = canUndo ? CaptionText(23) + u' ' + undoCaption : CaptionText(25);
    const QString redo = canRedo ? CaptionText(24) + u' ' + redoCaption : CaptionText(26);
    FView_.SetCommandText(QStringLiteral("Undo1"), undo);
    FView_.SetCommandText(QStringLiteral("UndoButton"), undo);
    FView_.SetCommandText(QStringLiteral("Ripeti1"), redo);
    FView_.SetCommandText(QStringLiteral("RedoButton"), redo);
    UpdateCommands();
}

void TMainLogic::SelectionStyle(int kind, const TFigureStyle& style) {
    ShowStyleControls(kind, style);
}

void TMainLogic::ZoomChanged(int percent) {
    // 150 is shown as "150%"; ZoomTextEntered drops one trailing "%", so the text shown can be
    // confirmed unchanged.
    FView_.SetZoomText(QString::number(percent) + u'%');
}

void TMainLogic::ShowSheet(TFoglio& sheet) {
    SelectSheetNode(sheet);
}

void TMainLogic::LibrariesChanged() {
    // Rebuilt every time, so that no list keeps an item that went.
    BuildLibraryTree();
}
