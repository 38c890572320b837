#include "MainLogic.h"

#include "AppForms.h"
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "ChannelArrays.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "ElementForms.h"
#include "FileAccess.h"
#include "Foglio.h"
#include "FontDialogModel.h"
#include "Formatting.h"
#include "GruppoFogli.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "Prezzi.h"
#include "ProgettoFile.h"
#include "SchedaArticolo.h"
#include "SchedaLibreria.h"
#include "SearchForms.h"
#include "SheetForms.h"
#include "SymbolImage.h"
#include "UIServices.h"
#include "UpdateSettings.h"
#include "UpgradeForm.h"
#include "ValuteNazioni.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

const QString MainCatalogueLikeId = QStringLiteral("{5466BABE-6356-4311-B71A-7716BAB8F6C5}");

const QString SchemaOpenFilter = QStringLiteral(
    "All Ondaschema File (*.qmx; *.qmc)|*.qmx;*.qmc|Ondaschema Schema (*.qmx)|*.qmx|QMCad Schema (*.qmc)|*.qmc|"
    "All files (*.*)|*.*");
const QString SchemaSaveFilter = QStringLiteral("Ondaschema Schema (*.qmx)|*.qmx|All files (*.*)|*.*");
const QString TemplateFilter = QStringLiteral("Ondaschema Object Template (*.qmt)|*.qmt|All files (*.*)|*.*");
const QString TemplateTitle = QStringLiteral("Object Template");

// The tool a sheet's work mode shows, and the work mode of a tool: the cable mode (1) is the
// connection tool (2), the device mode (2) the insertion tool (1); the others keep their number.
int ToolOfSheetMode(int mode) {
    static const int tools[] = {0, 2, 1, 3, 4, 5};
    return mode >= 0 && mode <= 5 ? tools[mode] : 0;
}

int SheetModeOfTool(int tool) {
    return ToolOfSheetMode(tool);
}

// The item of a value in a list of count items starting at value first; -1 outside.
int ListItem(int value, int first, int count) {
    return value >= first && value - first < count ? value - first : -1;
}

std::unique_ptr<TTreeNode> SheetNode(TFoglio& sheet) {
    auto node = std::make_unique<TTreeNode>(TNodeKind::Sheet, sheet.Name, sheet.IsFrozen() ? tiFrozenSheet : tiSheet);
    node->Sheet = &sheet;
    return node;
}

// The device group's node with its sub-groups that hold devices other than connectors.
std::unique_ptr<TTreeNode> DeviceGroupNode(TGruppoLibreria& group) {
    if (TLibreria::CountGroupDevices(group) == 0) return nullptr;
    auto node = std::make_unique<TTreeNode>(TNodeKind::DeviceGroup, group.Name, tiGroup);
    node->LibraryGroup = &group;
    if (group.SubGroups)
        for (const auto& sub : *group.SubGroups)
            if (auto child = DeviceGroupNode(*sub)) node->Add(std::move(child));
    return node;
}

} // namespace

QString FileArgumentProblemText(const QByteArray& raw) {
    if (IsRepresentableName(raw)) return {};
    return MessageText(242) + LineBreak + QLatin1Char('\'') + EscapedName(raw) + QLatin1Char('\'');
}

TMainStartup ProgramStartup(const QString& dataFolder, const TListValuta& currencies, const TListNazione& nations,
                            const QString& fileArgument) {
    TMainStartup startup;
    startup.LoadLibraries = [dataFolder, &currencies](TListLibrerie& libraries, IProgressSink* sink) {
        return LoadStartupLibraries(libraries, dataFolder, currencies, sink);
    };
    startup.Currencies = &currencies;
    startup.Nations = &nations;
    startup.DataFolder = dataFolder;
    startup.FileArgument = fileArgument;
    return startup;
}

TMainLogic::TMainLogic(TMainView& view, TProjectHost* host) : FView_(view), FHost(host) {}

TMainLogic::~TMainLogic() {
    Release();
}

void TMainLogic::Release() {
    if (FProject) {
        FView_.ShowSheet(nullptr);
        FLibraries->ClearProjectLibrary();
        FProject.reset();
    }
    FProjectRoot.reset();
    FSelectedProjectNode = nullptr;
    FLibraryRoot.reset();
    FProjectLibraryNode = nullptr;
    FConversionLibrary.reset();
    FLibraries = std::make_unique<TListLibrerie>();
}

// ---- start-up

bool TMainLogic::Start(const TMainStartup& startup) {
    FDataFolder = startup.DataFolder;
    FFileArgument = startup.FileArgument;
    FFileArgumentProblem = startup.FileArgumentProblem;
    FUpdateCheck = startup.UpdateCheck;
    FSchemaConverter = startup.SchemaConverter;
    if (startup.LoadLibraries) {
        TStartupLibraries loaded = startup.LoadLibraries(*FLibraries, this);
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
    if (Impostazioni) {
        FDefaultStyle.FontName = Impostazioni->FontLabelDispositivi.Name;
        FDefaultStyle.FontSize = Impostazioni->FontLabelDispositivi.Size;
    }
    UpdateRecentFilesMenu();
    UpdateCaption();
    NewProject();
    return true;
}

void TMainLogic::StartupTimer() {
    const QString file = FFileArgument;
    FFileArgument.clear();
    if (!FFileArgumentProblem.isEmpty()) {
        const QString problem = std::exchange(FFileArgumentProblem, QString());
        UIServices().MessageBox(TMsgKind::Error, QString(), problem, TMsgButtons::Ok);
    }
    if (!file.isEmpty() && QuerySaveChanges()) RunGuarded([&] { OpenProjectFile(file); });
    StartUpdateCheck();
}

void TMainLogic::StartUpdateCheck() {
    if (!FUpdateCheck || FUpdateStarted || !Impostazioni || !Impostazioni->AutoUpdateEnabled ||
        !Impostazioni->IsUpdateCheckDue())
        return;
    Impostazioni->ScheduleNextUpdate(false);
    FView_.SetStatusText(4, QStringLiteral("  ") + MessageText(288) + QStringLiteral(" ..."));
    FUpdateStarted = true;
    const TLibreria* main = FLibraries->GetMainLibrary();
    FUpgradeState = std::make_shared<TStatoUpgrade>(main ? main->Version : 0);
    FUpdateId = FUpdateCheck->Start(FUpgradeState, UpdateSettingsOf(*Impostazioni, main ? main->Nation : QString()),
                                    [this](int id) { UpdateCheckFinished(id); });
}

void TMainLogic::UpdateCheckFinished(int id) {
    if (!FUpdateStarted || id != FUpdateId || !FUpgradeState) return;
    FView_.SetStatusText(4, QString());
    std::shared_ptr<TStatoUpgrade> state = std::move(FUpgradeState);
    if (state->UpdateAvailable()) ShowUpgradeWizard(std::move(state));
}

int TUpgradeThreadCheck::Start(std::shared_ptr<TStatoUpgrade> state, const TUpdateSettings& settings,
                               std::function<void(int id)> done) {
    TUpgradeThread* thread = TUpgradeThread::Launch(std::move(state), settings);
    QObject::connect(thread, &TUpgradeThread::Ended, thread, std::move(done));
    return thread->Id();
}

void TMainLogic::OnlineUpdate() {
    if (QuerySaveChanges()) ShowUpgradeWizard(nullptr);
}

void TMainLogic::ShowUpgradeWizard(std::shared_ptr<TStatoUpgrade> state) {
    const TLibreria* main = FLibraries->GetMainLibrary();
    TUpgradeForm form;
    form.State = std::move(state);
    form.LibraryVersion = main ? main->Version : 0;
    if (Impostazioni) {
        form.Settings = UpdateSettingsOf(*Impostazioni, main ? main->Nation : QString());
        form.EditOptions = []() -> std::optional<THttpSettings> {
            if (!Impostazioni || !Impostazioni->EditUpdateOptions()) return std::nullopt;
            return HttpSettingsOf(*Impostazioni);
        };
    } else {
        form.Settings.Page = EffectiveUpdatePage(QString());
    }
    UIServices().ShowForm(form);
    // Installers were handed to the desktop: the program ends through its normal close, which
    // asks to save.
    if (form.QuitRequested) FView_.CloseWindow();
}

bool TMainLogic::QuerySaveChanges() {
    if (!FProject || !FProject->IsModified()) return true;
    switch (UIServices().MessageBox(TMsgKind::Confirmation, QString(), MessageText(2), TMsgButtons::YesNoCancel)) {
    case TMsgResult::Yes:
        return SaveProject();
    case TMsgResult::No:
        return true;
    default:
        return false;
    }
}

// ---- file commands

void TMainLogic::DropProject() {
    FView_.ShowSheet(nullptr);
    FLibraries->ClearProjectLibrary();
    if (FProjectLibraryNode && FLibraryRoot) {
        FLibraryRoot->Extract(*FProjectLibraryNode);
        FProjectLibraryNode = nullptr;
        FView_.ShowLibraryTree(*FLibraryRoot);
    }
    FSelectedProjectNode = nullptr;
    FProjectRoot.reset();
    FProject.reset();
    // The channel arrays of a large project live in blocks of their own: give them back to the
    // system with the project, not when the process ends.
    ChannelArrays::ReleaseUnused();
}

void TMainLogic::AdoptProject(bool opened, const QString& fileName) {
    FProject->AddEventListener(*this);
    FProject->NotifyUndoRedoChanged();
    FProject->SetViewChoices(FView);
    BuildProjectTree();
    if (opened) {
        if (Impostazioni) Impostazioni->AddRecentFile(fileName);
        if (TLibreria* library = FProject->ProjectLibrary()) {
            FLibraries->SetProjectLibrary(library);
            if (FLibraryRoot)
                if (auto node = LibraryNode(*library)) {
                    FProjectLibraryNode = &FLibraryRoot->Add(std::move(node));
                    FView_.ShowLibraryTree(*FLibraryRoot);
                }
        }
    }
    FProject->SetDefaultFigureStyle(FDefaultStyle);
    SelectButtonClick();
}

void TMainLogic::NewProject() {
    if (!QuerySaveChanges()) return;
    DropProject();
    TProjectEnvironment environment;
    environment.Libraries = FLibraries.get();
    environment.ConversionLibrary = FConversionLibrary.get();
    environment.Host = FHost;
    FProject = TProgettoFile::NewOrRecover(environment);
    AdoptProject(false, QString());
    UpdateCaption();
}

void TMainLogic::OpenProjectDialog() {
    if (!QuerySaveChanges()) return;
    TFileRequest request;
    request.Title = CaptionText(1);
    request.Filter = SchemaOpenFilter;
    request.DefaultExt = QStringLiteral("qmx");
    if (UIServices().OpenFileDialog(request)) OpenProjectFile(request.FileName);
}

void TMainLogic::OpenFileAfterQuery(const QString& fileName) {
    if (QuerySaveChanges()) OpenProjectFile(fileName);
}

void TMainLogic::OpenRecentFile(int n) {
    if (!Impostazioni) return;
    const QString file = Impostazioni->GetRecentFile(n - 1, true);
    if (!file.isEmpty()) OpenFileAfterQuery(file);
}

void TMainLogic::OpenProjectFile(const QString& fileName) {
    // An older schema needs the conversion library: without it (missing, or refused at start)
    // the message names the file expected and the open project stays as it is.
    if (TProgettoFile::IsOlderSchemaFile(fileName) && !FConversionLibrary) {
        const QString expected = QDir(FDataFolder).filePath(LibraryFiles::Conversion);
        UIServices().MessageBox(TMsgKind::Error, QString(),
                                MessageText(123) + LineBreak + QDir::toNativeSeparators(expected),
                                TMsgButtons::Ok);
        return;
    }
    DropProject();
    TProjectEnvironment environment;
    environment.Libraries = FLibraries.get();
    environment.ConversionLibrary = FConversionLibrary.get();
    environment.Host = FHost;
    environment.Progress = this;
    environment.Converter = FSchemaConverter;
    // A file that is not there is only named in the project's message: no progress window
    // stands behind it.
    if (QFileInfo::exists(fileName)) FView_.BeginWork(QStringLiteral("Loading..."));
    FReadingFile = true;
    try {
        FProject = TProgettoFile::OpenFile(environment, fileName);
    } catch (...) {
        FReadingFile = false;
        FView_.EndWork();
        NewProject();
        throw;
    }
    FReadingFile = false;
    FView_.EndWork();
    if (FProject) {
        AdoptProject(true, fileName);
    } else {
        if (Impostazioni) Impostazioni->RemoveRecentFile(fileName);
        NewProject();
    }
    UpdateRecentFilesMenu();
    UpdateCaption();
}

bool TMainLogic::SaveProject() {
    if (!FProject) return false;
    if (!FProject->FileName.isEmpty()) {
        const bool saved = FProject->SaveToFile(FProject->FileName);
        UpdateCaption();
        return saved;
    }
    return SaveProjectAs();
}

bool TMainLogic::SaveProjectAs() {
    TFileRequest request;
    request.Title = CaptionText(2);
    request.Filter = SchemaSaveFilter;
    request.DefaultExt = QStringLiteral("qmx");
    request.OverwritePrompt = true;
    if (FProject) request.FileName = FProject->FileName;
    if (!UIServices().SaveFileDialog(request) || !FProject) return false;
    if (!FProject->SaveToFile(request.FileName)) return false;
    if (Impostazioni) Impostazioni->AddRecentFile(request.FileName);
    UpdateCaption();
    UpdateRecentFilesMenu();
    return true;
}

void TMainLogic::SaveSelectionAsTemplate() {
    TFileRequest request;
    request.Title = TemplateTitle;
    request.Filter = TemplateFilter;
    request.DefaultExt = QStringLiteral("qmt");
    request.OverwritePrompt = true;
    TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr;
    if (!sheet) return;
    if (UIServices().SaveFileDialog(request)) sheet->SaveTemplate(request.FileName);
}

void TMainLogic::InsertTemplateFile() {
    TFileRequest request;
    request.Title = TemplateTitle;
    request.Filter = TemplateFilter;
    request.TemplatePreview = true;
    request.DefaultExt = QStringLiteral("qmt");
    TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr;
    if (!sheet) return;
    if (UIServices().OpenFileDialog(request)) sheet->InsertTemplate(request.FileName);
}

void TMainLogic::OpenHelp() {
    const QString file = FDataFolder + QStringLiteral("help/index.html");
    if (!QFileInfo(file).isFile()) {
        UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(271) + LineBreak + file, TMsgButtons::Ok);
        return;
    }
    // A desktop that cannot show the page itself: the program's own help window does.
    if (!UIServices().ShellOpen(file)) FView_.ShowHelpWindow(file);
}

void TMainLogic::CreateFrozenCopyCommand(TTreeNode& sheetNode) {
    if (!FProject || !sheetNode.Sheet || !sheetNode.Parent()) return;
    if (!Ask(249, QStringLiteral("<SCHEMA>"), sheetNode.Sheet->Name)) return;
    TFoglio* copy = FProject->CreateFrozenCopy(*sheetNode.Sheet);
    if (!copy) return;
    sheetNode.Parent()->Add(SheetNode(*copy));
    ShowProjectTree(FSelectedProjectNode);
}

void TMainLogic::DuplicateSheetCommand(TTreeNode& sheetNode) {
    if (!FProject || !sheetNode.Sheet || !sheetNode.Parent()) return;
    if (!Ask(246, QStringLiteral("<SCHEMA>"), sheetNode.Sheet->Name)) return;
    TFoglio* copy = FProject->CopySheet(*sheetNode.Sheet, true);
    if (!copy) return;
    TTreeNode& node = sheetNode.Parent()->Add(SheetNode(*copy));
    ShowProjectTree(&node);
    MakeSheetCurrent(copy);
}

// ---- commands

void TMainLogic::RunGuarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        QString text = QString::fromUtf8(e.what());
        if (const auto* onda = dynamic_cast<const EOndaError*>(&e)) text = onda->Message();
        UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
    }
}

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

void TMainLogic::SaveImage() {
    if (TJCad* cad = CurrentCad()) cad->SaveSheetAsBitmap();
}

void TMainLogic::PrinterSetup() {
    if (FPrinterSetupCommand) FPrinterSetupCommand();
}

void TMainLogic::PrintQuote() {
    if (FProject) FProject->PrintQuote();
}

void TMainLogic::PrintSchema() {
    if (FProject) FProject->PrintSchema();
}

void TMainLogic::PrintTestPoints() {
    if (FProject) FProject->PrintTestPoints();
}

void TMainLogic::Exit() {
    FView_.CloseWindow();
}

void TMainLogic::Undo() {
    if (FProject && FCanUndo) FProject->Undo();
}

void TMainLogic::Redo() {
    if (FProject && FCanRedo) FProject->Redo();
}

void TMainLogic::Cut() {
    if (TFoglio* sheet = FocusedSheet()) sheet->CutCommand();
}

void TMainLogic::Copy() {
    if (TFoglio* sheet = FocusedSheet()) sheet->CopyCommand();
}

void TMainLogic::Paste() {
    if (TFoglio* sheet = FocusedSheet()) sheet->PasteCommand();
}

void TMainLogic::Delete() {
    if (TFoglio* sheet = FocusedSheet()) sheet->DeleteCommand();
}

void TMainLogic::SelectAll() {
    if (!FView_.DrawingHasFocus()) return;
    if (TJCad* cad = CurrentCad()) cad->SelectAllVisible();
}

void TMainLogic::Order(TSheetOrder order) {
    if (TFoglio* sheet = CurrentSheet()) sheet->OrderSelection(order);
}

void TMainLogic::Align(TSheetAlignment alignment) {
    if (TFoglio* sheet = CurrentSheet()) sheet->AlignSelection(alignment);
}

void TMainLogic::Transform(TSheetTransform transform) {
    TFoglio* sheet = CurrentSheet();
    TJCad* cad = CurrentCad();
    if (!sheet || !cad) return;
    // The selection in the selection mode (while the drawing has the keyboard focus), the ghost
    // of the device to insert in the device mode.
    if (sheet->GetWorkMode() == swmSelection && FView_.DrawingHasFocus())
        cad->TransformSelection(transform);
    else if (sheet->GetWorkMode() == swmDevice)
        cad->TransformGhost(transform);
}

namespace {

// The first node in depth-first order (this one included) that passes.
const TTreeNode* FindNode(const TTreeNode* node, const std::function<bool(const TTreeNode&)>& passes) {
    if (!node) return nullptr;
    if (passes(*node)) return node;
    for (const auto& child : node->Children())
        if (const TTreeNode* found = FindNode(child.get(), passes)) return found;
    return nullptr;
}

// The device group node whose own items hold the device.
bool HoldsDevice(const TTreeNode& node, const TDispositivoLibreria* device) {
    const auto* group = node.Kind == TNodeKind::DeviceGroup ? dynamic_cast<TGruppoDispositivi*>(node.LibraryGroup)
                                                             : nullptr;
    if (!group || !group->Items) return false;
    for (int i = 0; i < group->Items->Count(); ++i)
        if (&group->Items->Item(i) == device) return true;
    return false;
}

} // namespace

void TMainLogic::SearchLibrary() {
    if (FCurrentTool == 5)
        SearchMaterialsItem();
    else
        SearchLibraryDevice();
}

void TMainLogic::SearchLibraryDevice() {
    if (!FProject) return;
    const TQuickSearchResult found =
        ::SearchLibraryDevice(*FLibraries, FProject->GetSupersededItems(), FDeviceSearchState);
    FDeviceSearchState = found.Index;
    if (!found.Device) return;
    const TTreeNode* node =
        FindNode(FLibraryRoot.get(), [&found](const TTreeNode& n) { return HoldsDevice(n, found.Device); });
    if (!node) return;
    LibraryNodeClicked(node);
    FView_.SelectLibraryNode(node);
    if (FView_.SelectLibraryDevice(found.Device)) InsertionTool();
}

void TMainLogic::SearchMaterialsItem() {
    if (!FProject) return;
    const TQuickSearchResult found = SearchLibraryArticle(&FProject->CustomProducts(), *FLibraries,
                                                          FProject->GetSupersededItems(), FArticleSearchState);
    FArticleSearchState = found.Index;
    if (!found.Found()) return;
    const TTreeNode* node = FindNode(FLibraryRoot.get(), [&found](const TTreeNode& n) {
        return n.Kind == TNodeKind::Article && ((found.Device && n.Device == found.Device) ||
                                                (found.Cable && n.Cable == found.Cable) ||
                                                (found.Product && n.Product == found.Product) ||
                                                (found.Labour && n.Labour == found.Labour));
    });
    if (!node) return;
    LibraryNodeClicked(node);
    FView_.SelectLibraryNode(node);
}

void TMainLogic::SubstituteDevices() {
    if (FProject) FProject->SubstituteDevices(FProject->GetSupersededItems());
}

void TMainLogic::SubstituteCables() {
    if (FProject) FProject->SubstituteCables(FProject->GetSupersededItems());
}

void TMainLogic::Find() {
    if (FProject) FProject->Find();
}

void TMainLogic::FindNext() {
    if (FProject) FProject->FindNextAndShow();
}

void TMainLogic::ShowToolbar(const QString& toolbar, bool shown) {
    FView_.ShowToolbar(toolbar, shown);
}

void TMainLogic::Zoom(void (TPCDrawBox::*step)()) {
    if (auto* box = dynamic_cast<TPCDrawBox*>(CurrentDrawing())) {
        (box->*step)();
        ShowZoom();
    }
}

void TMainLogic::ZoomIn() {
    Zoom(&TPCDrawBox::ZoomIn);
}

void TMainLogic::ZoomOut() {
    Zoom(&TPCDrawBox::ZoomOut);
}

void TMainLogic::FitPage() {
    Zoom(&TPCDrawBox::FitToWindow);
}

void TMainLogic::ActualSize() {
    Zoom(&TPCDrawBox::ActualSize);
}

void TMainLogic::ZoomSelection() {
    // The device ghost is the pointer while the insertion tool is on.
    if (FCurrentTool == 1) return;
    // The dragged band zooms; the drawing then returns to the selection mode, whose change
    // shows the new scale.
    if (auto* box = dynamic_cast<TPCDrawBox*>(CurrentDrawing())) box->ZoomArea();
}

void TMainLogic::InsertionTool() {
    TLibreria* library = nullptr;
    TDispositivoLibreria* device = FView_.ChosenDevice(&library);
    InsertButtonClick(device, library);
    // The tool buttons show the mode, which stays when nothing was chosen.
    FView_.ShowTool(FCurrentTool);
}

void TMainLogic::DrawingTool(TDrawingTool tool) {
    if (!FProject) return;
    SetWorkMode(swmFreeLine);
    // A sheet that refused the mode leaves the window in the selection tool.
    if (FCurrentTool != 3) return;
    const TDrawingToolInfo& info = DrawingToolInfo(tool);
    ShowStyleControls(info.StyleKind, FDefaultStyle);
    if (TJCad* cad = CurrentCad()) cad->SetDrawingTool(QLatin1String(info.FigureClass), info.Layer);
    FView_.ShowDrawingTool(QLatin1String(info.Button));
}

void TMainLogic::CalculationTool() {
    if (FCurrentTool != 4) SetWorkMode(swmCalculation);
}

void TMainLogic::RecalculateCableLengths() {
    TFoglio* sheet = CurrentSheet();
    if (sheet && Ask(274)) sheet->RecalculateCableLengths();
}

void TMainLogic::ObsoleteProducts() {
    if (!FProject || !FProject->RemoveObsoleteProducts().Finished) return;
    // The removed articles are gone: the library list and tree take the project library as it
    // is now (none when it was left empty), and the command stays on only while superseded
    // items remain.
    if (TLibreria* own = FProject->ProjectLibrary())
        FLibraries->SetProjectLibrary(own);
    else
        FLibraries->ClearProjectLibrary();
    BuildLibraryTree();
    UpdateCommands();
}

void TMainLogic::SheetProperties() {
    if (TFoglio* sheet = CurrentSheet()) EditSheetProperties(*sheet);
}

void TMainLogic::EditSheetProperties(TFoglio& sheet) {
    sheet.EditProperties();
    if (TTreeNode* node = FProjectRoot ? FProjectRoot->FindSheet(&sheet) : nullptr) node->Text = sheet.Name;
    ShowProjectTree(FSelectedProjectNode);
    UpdateCaption();
}

void TMainLogic::ProjectProperties() {
    if (!FProject) return;
    FProject->EditProperties();
    if (FProjectRoot) FProjectRoot->Text = FProject->Name;
    ShowProjectTree(FSelectedProjectNode);
    UpdateCaption();
}

void TMainLogic::Options() {
    if (Impostazioni) Impostazioni->EditOptions(*FLibraries);
}

void TMainLogic::ProjectFinancialParameters() {
    if (FProject) FProject->EditFinancialParameters();
}

void TMainLogic::GeneralFinancialParameters() {
    if (Impostazioni) Impostazioni->EditFinancialParameters(FLibraries.get());
}

void TMainLogic::CustomProducts(TProductsScope scope) {
    if (scope == TProductsScope::Project) {
        if (FProject) FProject->EditCustomProducts();
        return;
    }
    if (!Impostazioni) return;
    TProgetto* project = FProject.get();
    Impostazioni->EditCustomProducts(project ? &project->CustomProducts() : nullptr,
                                     [project] { project->SetModified(true); });
}

void TMainLogic::PriceList(TProductsScope scope) {
    if (scope == TProductsScope::Project) {
        if (FProject) FProject->EditPriceList();
    } else if (Impostazioni) {
        Impostazioni->EditPriceList(FLibraries.get());
    }
}

void TMainLogic::ListTool() {
    if (FCurrentTool != 5) SetWorkMode(5);
}

void TMainLogic::StyleChosen(TStyleCombo combo, int itemOrColour) {
    switch (combo) {
    case TStyleCombo::PenColor:
        StyleColorChosen(fsPenColor, TColor(itemOrColour));
        break;
    case TStyleCombo::BrushColor:
        StyleColorChosen(fsBrushColor, TColor(itemOrColour));
        break;
    case TStyleCombo::PenWidth:
        StyleItemChosen(fsPenWidth, itemOrColour);
        break;
    case TStyleCombo::PenStyle:
        StyleItemChosen(fsPenStyle, itemOrColour);
        break;
    case TStyleCombo::BrushStyle:
        StyleItemChosen(fsBrushStyle, itemOrColour);
        break;
    }
}

void TMainLogic::About() {
    TAboutForm about;
    if (const TLibreria* main = FLibraries->GetMainLibrary()) about.LibraryVersion = main->Version;
    UIServices().ShowForm(about);
}

TJCad* TMainLogic::CurrentCad() const {
    return dynamic_cast<TJCad*>(CurrentDrawing());
}

// ---- style controls

QStringList TMainLogic::FontComboNames(const QStringList& families) {
    const QString standard = QStringLiteral("Default");
    QStringList names;
    for (const QString& family : families)
        if (!family.isEmpty() && family.compare(standard, Qt::CaseInsensitive) != 0) names.append(family);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    names.prepend(standard);
    return names;
}

const QStringList& TMainLogic::FontComboSizes() {
    return TFontDialogModel::StandardSizes();
}

void TMainLogic::ShowStyleControls(int kind, const TFigureStyle& style) {
    if (kind < 0 || kind > 3) kind = 0;
    FStyleKind = kind;
    TStyleControls controls;
    controls.Kind = kind;
    if (kind == 1 || kind == 2) {
        controls.PenColor = TColor(style.Values[fsPenColor]);
        controls.PenWidthItem = ListItem(style.Values[fsPenWidth], 1, PenWidthItems);
        controls.PenStyleItem = ListItem(style.Values[fsPenStyle], 0, PenStyleItems);
    }
    if (kind == 2) {
        controls.BrushColor = TColor(style.Values[fsBrushColor]);
        controls.BrushStyleItem = ListItem(style.Values[fsBrushStyle], 0, BrushStyleItems);
    }
    if (kind == 3) {
        controls.FontName = style.FontName;
        if (style.FontSize > 0) controls.FontSize = QString::number(style.FontSize);
    }
    FView_.ShowStyleControls(controls);
    UpdateCommands();
}

void TMainLogic::StyleItemChosen(TFigureStyleValue which, int item) {
    switch (which) {
    case fsPenWidth:
        if (item >= 0 && item < PenWidthItems) ApplyStyleValue(which, item + 1);
        break;
    case fsPenStyle:
        if (item >= 0 && item < PenStyleItems) ApplyStyleValue(which, item);
        break;
    case fsBrushStyle:
        if (item >= 0 && item < BrushStyleItems) ApplyStyleValue(which, item);
        break;
    default:
        break;
    }
}

void TMainLogic::StyleColorChosen(TFigureStyleValue which, TColor color) {
    if (which == fsPenColor || which == fsBrushColor) ApplyStyleValue(which, int(color & 0xFFFFFF));
}

void TMainLogic::ApplyStyleValue(TFigureStyleValue which, int value) {
    FDefaultStyle.Values[which] = value;
    if (FProject) FProject->SetDefaultFigureStyle(FDefaultStyle);
    TJCad* cad = CurrentCad();
    if (!cad) return;
    RunGuarded([&] {
        switch (which) {
        case fsPenColor:
            cad->SetSelectedPenColor(TColor(value));
            break;
        case fsBrushColor:
            cad->SetSelectedBrushColor(TColor(value));
            break;
        case fsPenWidth:
            cad->SetSelectedPenWidth(value);
            break;
        case fsPenStyle:
            cad->SetSelectedPenStyle(value);
            break;
        case fsBrushStyle:
            cad->SetSelectedBrushStyle(value);
            break;
        }
    });
}

void TMainLogic::FontChosen(const QString& name, const QString& sizeText) {
    const QString fontName = name.trimmed();
    int size = 0;
    if (fontName.isEmpty() || !TryParseInt(sizeText.trimmed(), size) || size < 1 || size > MaxFontSize)
        return;
    FDefaultStyle.FontName = fontName;
    FDefaultStyle.FontSize = size;
    if (FProject) FProject->SetDefaultFigureStyle(FDefaultStyle);
    if (TJCad* cad = CurrentCad()) RunGuarded([&] { cad->SetSelectedTextFont(fontName, size); });
}

// ---- modes

TSheetDrawing* TMainLogic::CurrentDrawing() const {
    TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr;
    return sheet ? sheet->SheetDrawing() : nullptr;
}

void TMainLogic::SetWorkMode(int mode) {
    if (!FProject) return;
    if (FProject->SetWorkMode(mode)) {
        FView_.ShowCalculationLayout(mode == 4);
        ShowSheetWorkMode(mode);
    } else {
        if (mode == 4) FProject->CollectSelectedFigures();
        FView_.ShowCalculationLayout(false);
        FProject->SetWorkMode(0);
        ShowTool(0);
        if (mode == 4) FProject->ShowFirstSelectedFigure();
    }
    UpdateCommands();
}

void TMainLogic::ShowSheetWorkMode(int sheetMode) {
    ShowTool(ToolOfSheetMode(sheetMode));
}

void TMainLogic::ShowTool(int tool) {
    const bool wasList = FCurrentTool == 5;
    FCurrentTool = tool;
    // Into or out of the bill-of-materials view: the library tree takes the view's form.
    if ((tool == 5) != wasList && FLibraries) BuildLibraryTree();
    // The drawing tools start with the pen of the default style and show the draw layer.
    ShowStyleControls(tool == 3 ? 1 : 0, FDefaultStyle);
    if (FProject) FProject->SetShowDrawLayer(tool == 3 || FView.Draw);
    ShowZoom();
    FView_.ShowTool(tool);
    UpdateCommands();
}

void TMainLogic::ShowZoom() {
    if (auto* box = dynamic_cast<TPCDrawBox*>(CurrentDrawing()))
        FView_.SetZoomText(QString::number(box->Scale()) + u'%');
}

bool TMainLogic::EditCalculationRange() {
    if (!Impostazioni || !Impostazioni->EditCalculationRange()) return false;
    // The ports take the colours of the new limits and the results are shown again.
    if (FProject && FProject->GetViewMode() == TProgetto::vmCalculation) {
        FProject->RefreshCalculationView();
        FProject->RefreshResultsState();
        FProject->ShowPointResults(FProject->ShownPoint());
    }
    return true;
}

void TMainLogic::SelectButtonClick() {
    SetWorkMode(0);
}

void TMainLogic::ConnectButtonClick() {
    if (!FProject) return;
    // The settings' default cables first, then the first cable of every library.
    TCavoLibreria* cable = nullptr;
    TLibreria* library = nullptr;
    if (Impostazioni)
        for (const TDefaultCableRef* ref : {&Impostazioni->DefaultCoaxialCable, &Impostazioni->DefaultFiberCable,
                                            &Impostazioni->DefaultGraphicCable})
            if (!cable && ref->IsSet()) cable = FProject->FindCableItem(ref->Code, ref->Library);
    if (!cable) {
        const TCableItems all = FLibraries->GetAllCables(true);
        if (!all.empty()) cable = all.front();
    }
    if (cable) library = FLibraries->FindLibraryOfCable(cable, true);
    if (cable) FProject->SetInsertCableItem(cable, library);
    SetWorkMode(1);
}

void TMainLogic::InsertButtonClick(TDispositivoLibreria* item, TLibreria* library) {
    if (!FProject || !item) return;
    FProject->SetInsertDeviceItem(item, library);
    SetWorkMode(FProject->GetInsertDeviceItem() ? 2 : 0);
}

void TMainLogic::PanButtonClick(bool down) {
    TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr;
    if (down && FCurrentTool != 0 && FCurrentTool != 4) {
        FView_.SetPanDown(false);
        return;
    }
    if (sheet) sheet->SetPanMode(down);
}

void TMainLogic::ZoomTextEntered(const QString& text) {
    QString number = text.trimmed();
    if (number.endsWith(u'%')) number.chop(1);
    bool ok = false;
    const int value = number.trimmed().toInt(&ok);
    if (!ok) return;
    auto* box = dynamic_cast<TPCDrawBox*>(CurrentDrawing());
    if (!box) return;
    box->SetScale(std::clamp(value, 10, 2000));
    ShowZoom();
}

void TMainLogic::SetViewChoice(const QString& id, bool checked) {
    const TCommandDef* def = FindCommand(id);
    if (def && def->Parent == QLatin1String("View1") && def->Checkable && def->Handler)
        def->Handler(*this, TickInput(checked));
}

void TMainLogic::SetViewChoice(TViewChoice choice, bool checked) {
    using TSetter = void (TProgetto::*)(bool);
    struct TChoice {
        bool TViewChoices::*Field;
        TSetter Setter;
    };
    // By TViewChoice.
    static const TChoice choices[] = {
        {&TViewChoices::Nodes, &TProgetto::SetShowNodes},
        {&TViewChoices::ColourConnectedNodes, &TProgetto::SetColourConnectedNodes},
        {&TViewChoices::Labels, &TProgetto::SetShowLabels},
        {&TViewChoices::TextDraw, &TProgetto::SetShowTextDrawLayer},
        {&TViewChoices::Draw, &TProgetto::SetShowDrawLayer},
        {&TViewChoices::Background, &TProgetto::SetShowBackgroundLayer},
        {&TViewChoices::TestPoints, &TProgetto::SetShowTestPoints},
        {&TViewChoices::DeviceNumbers, &TProgetto::SetShowProgressiveIDs},
        {&TViewChoices::Grid, &TProgetto::SetShowGrid},
        {&TViewChoices::Ruler, &TProgetto::SetShowRuler},
    };
    const TChoice& c = choices[static_cast<size_t>(choice)];
    FView.*c.Field = checked;
    if (FProject && c.Setter) RunGuarded([&] { (FProject.get()->*c.Setter)(checked); });
}

void TMainLogic::SetFormAvailable(std::function<bool(const QString&)> available) {
    FFormAvailable = std::move(available);
    UpdateCommands();
}

TCommandState TMainLogic::CommandState() const {
    TCommandState state;
    state.WorkMode = static_cast<TSheetWorkMode>(SheetModeOfTool(FCurrentTool));
    state.StyleKind = FStyleKind;
    TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr;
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

QStringList TMainLogic::LimitsSummary() {
    if (!Impostazioni) return {};
    const int limits = 255 + static_cast<int>(Impostazioni->CurrentLimitsChoice());
    return {MessageText(limits), MessageText(Impostazioni->OnlyOutlet ? 258 : 259),
            MessageText(Impostazioni->ColorateQuality ? 260 : 261)};
}

// ---- caption and recent files

void TMainLogic::UpdateCaption() {
    QString caption = QStringLiteral("Ondaschema ") + ProgramVersionText();
    if (FProject) {
        caption += QStringLiteral(" - ") + FProject->Name;
        if (TFoglio* sheet = FProject->CurrentSheet()) caption += QStringLiteral(": ") + sheet->Name;
        if (!FProject->FileName.isEmpty()) caption += QStringLiteral(" - ") + FProject->FileName;
    }
    FCaption = caption;
    FView_.SetCaption(caption);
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
        if (shown.isEmpty()) break;
        captions << QStringLiteral("&%1 %2").arg(n + 1).arg(shown);
    }
    FView_.SetRecentFiles(captions);
}

// ---- trees

std::unique_ptr<TTreeNode> TMainLogic::LibraryNode(TLibreria& library) const {
    // Libraries of connectors only have no node (there is no favourites library).
    if (library.CountDevicesWithoutConnectors() == 0) return nullptr;
    int image = tiLibrary;
    if (library.IsMainCatalogue || library.Guid == MainCatalogueLikeId)
        image = tiMainCatalogue;
    else if (library.HasToolItems())
        image = tiTools;
    auto node = std::make_unique<TTreeNode>(TNodeKind::Library, library.ShortDescription, image);
    node->Library = &library;
    if (library.DeviceGroups)
        for (const auto& group : *library.DeviceGroups)
            if (auto child = DeviceGroupNode(*group)) node->Add(std::move(child));
    return node;
}

void TMainLogic::LibraryNodeClicked(const TTreeNode* node) {
    if (FCurrentTool == 5) {
        if (!FProject || !node) return;
        if (node->Device) FProject->ListSelectDeviceItem(*node->Device);
        if (node->Cable) FProject->ListSelectCableItem(*node->Cable);
        if (node->Product) FProject->ListSelectExtraProduct(*node->Product);
        if (node->Labour) FProject->ListSelectLabour(*node->Labour);
        return;
    }
    if (FProject) FProject->SetInsertDeviceItem(nullptr, nullptr);
    SelectButtonClick();
}

std::unique_ptr<TTreeNode> TMainLogic::MaterialsLibraryNode(TLibreria& library) const {
    if (library.CountDevices() == 0 && library.CountCables() == 0) return nullptr;
    auto node = std::make_unique<TTreeNode>(TNodeKind::Library, library.ShortDescription,
                                            library.IsMainCatalogue ? tiMainCatalogue : tiLibrary);
    node->Library = &library;
    // A group's sub-groups, then its articles (the devices the project supersedes left out).
    std::function<std::unique_ptr<TTreeNode>(TGruppoLibreria&, bool)> group = [&](TGruppoLibreria& g, bool cables) {
        auto groupNode = std::make_unique<TTreeNode>(cables ? TNodeKind::CableGroup : TNodeKind::DeviceGroup, g.Name, tiGroup);
        groupNode->LibraryGroup = &g;
        if (g.SubGroups)
            for (const auto& sub : *g.SubGroups) groupNode->Add(group(*sub, cables));
        if (auto* devices = dynamic_cast<TGruppoDispositivi*>(&g); devices && devices->Items)
            for (int i = 0; i < devices->Items->Count(); ++i) {
                TDispositivoLibreria& item = devices->Items->Item(i);
                if (FProject && FProject->IsSupersededItem(&item)) continue;
                auto article = std::make_unique<TTreeNode>(TNodeKind::Article, item.Article, tiItem);
                article->Device = &item;
                groupNode->Add(std::move(article));
            }
        if (auto* cableGroup = dynamic_cast<TGruppoCavi*>(&g); cableGroup && cableGroup->Items)
            for (int i = 0; i < cableGroup->Items->Count(); ++i) {
                TCavoLibreria& item = cableGroup->Items->Item(i);
                auto article = std::make_unique<TTreeNode>(TNodeKind::Article, item.Article, tiCable);
                article->Cable = &item;
                groupNode->Add(std::move(article));
            }
        return groupNode;
    };
    const auto heading = [&](int caption, TListGruppiLibreria* groups, bool cables) {
        TTreeNode& under = node->Add(std::make_unique<TTreeNode>(TNodeKind::Heading, CaptionText(caption), tiGroup));
        if (groups)
            for (const auto& g : *groups) under.Add(group(*g, cables));
    };
    if (library.CountDevices() > 0) heading(345, library.DeviceGroups.get(), false);
    if (library.CountCables() > 0) heading(346, library.CableGroups.get(), true);
    return node;
}

std::vector<TLibraryListRow> TMainLogic::LibraryListRows(const TTreeNode& node, TColor background) const {
    std::vector<TLibraryListRow> rows;
    auto* group = dynamic_cast<TGruppoDispositivi*>(node.LibraryGroup);
    if (!group || !group->Items) return rows;
    TLibreria* owner = nullptr;
    for (const TTreeNode* up = &node; up && !owner; up = up->Parent())
        owner = up->Library;
    TSymbolImageSize size;
    size.Box = QSize(LibraryIconSide, LibraryIconSide);
    for (int i = 0; i < group->Items->Count(); ++i) {
        TDispositivoLibreria& device = group->Items->Item(i);
        if (device.Kind == dkConnettore || !device.Symbol) continue;
        if (FProject && FProject->IsSupersededItem(&device)) continue;
        QImage icon = DeviceSymbolImage(*device.Symbol, 0, size, background);
        if (icon.isNull()) continue;
        rows.push_back({&device, owner, device.Article, device.Description, std::move(icon)});
    }
    return rows;
}

void TMainLogic::BuildLibraryTree() {
    FLibraryRoot = std::make_unique<TTreeNode>(TNodeKind::LibrariesRoot, CaptionText(344), tiLibrariesRoot);
    FProjectLibraryNode = nullptr;
    if (FCurrentTool == 5 && FProject) {
        TListProdottiPersonalizzati& custom = FProject->CustomProducts();
        if (custom.AdditionalProducts.Count() > 0 || custom.Labour.Count() > 0) {
            TTreeNode& products =
                FLibraryRoot->Add(std::make_unique<TTreeNode>(TNodeKind::Heading, MessageText(232), tiLibrary));
            if (custom.AdditionalProducts.Count() > 0) {
                TTreeNode& under =
                    products.Add(std::make_unique<TTreeNode>(TNodeKind::Heading, MessageText(233), tiGroup));
                for (const auto& product : custom.AdditionalProducts) {
                    auto article = std::make_unique<TTreeNode>(TNodeKind::Article, product->Article, tiItem);
                    article->Product = product.get();
                    under.Add(std::move(article));
                }
            }
            if (custom.Labour.Count() > 0) {
                TTreeNode& under =
                    products.Add(std::make_unique<TTreeNode>(TNodeKind::Heading, MessageText(234), tiGroup));
                for (const auto& labour : custom.Labour) {
                    auto article = std::make_unique<TTreeNode>(TNodeKind::Article, labour->ShortDescription, tiItem);
                    article->Labour = labour.get();
                    under.Add(std::move(article));
                }
            }
        }
        for (int i = 0; i < FLibraries->Count(); ++i)
            if (!FLibraries->Item(i).HasToolItems())
                if (auto node = MaterialsLibraryNode(FLibraries->Item(i))) FLibraryRoot->Add(std::move(node));
        if (TLibreria* own = FProject->ProjectLibrary())
            if (auto node = MaterialsLibraryNode(*own)) FProjectLibraryNode = &FLibraryRoot->Add(std::move(node));
        FView_.ShowLibraryTree(*FLibraryRoot);
        return;
    }
    for (int i = 0; i < FLibraries->Count(); ++i)
        if (auto node = LibraryNode(FLibraries->Item(i))) FLibraryRoot->Add(std::move(node));
    if (TLibreria* own = FProject ? FProject->ProjectLibrary() : nullptr)
        if (auto node = LibraryNode(*own)) FProjectLibraryNode = &FLibraryRoot->Add(std::move(node));
    FView_.ShowLibraryTree(*FLibraryRoot);
}

std::unique_ptr<TTreeNode> TMainLogic::GroupNode(TGruppoFogli& group) const {
    auto node = std::make_unique<TTreeNode>(TNodeKind::SheetGroup, group.Name, tiGroup);
    node->Group = &group;
    for (int i = 0; i < group.SubGroups().Count(); ++i)
        node->Add(GroupNode(group.SubGroups().Item(i)));
    for (int i = 0; i < group.Sheets().Count(); ++i)
        node->Add(SheetNode(group.Sheets().Item(i)));
    return node;
}

void TMainLogic::BuildProjectTree() {
    FSelectedProjectNode = nullptr;
    FProjectRoot.reset();
    if (!FProject) return;
    FProjectRoot = std::make_unique<TTreeNode>(TNodeKind::ProjectRoot, FProject->Name, tiProjectRoot);
    for (int i = 0; i < FProject->Groups().Count(); ++i)
        FProjectRoot->Add(GroupNode(FProject->Groups().Item(i)));
    TTreeNode* first = FProjectRoot->FirstSheetNode();
    ShowProjectTree(first);
    if (first) MakeSheetCurrent(first->Sheet);
}

void TMainLogic::ShowProjectTree(TTreeNode* selected) {
    FSelectedProjectNode = selected;
    if (FProjectRoot) FView_.ShowProjectTree(*FProjectRoot, selected);
}

void TMainLogic::MakeSheetCurrent(TFoglio* sheet) {
    if (!FProject || !sheet) return;
    FProject->SetCurrentSheet(sheet, false);
    FView_.ShowSheet(FProject->CurrentSheet());
    UpdateCaption();
    if (TFoglio* current = FProject->CurrentSheet()) ShowSheetWorkMode(current->GetWorkMode());
}

void TMainLogic::SelectSheetNode(TFoglio& sheet) {
    if (TTreeNode* node = FProjectRoot ? FProjectRoot->FindSheet(&sheet) : nullptr) ProjectTreeSelect(*node);
}

void TMainLogic::ProjectTreeSelect(TTreeNode& node) {
    if (!FProject) return;
    FSelectedProjectNode = &node;
    FView_.SelectProjectNode(&node);
    switch (FProject->GetViewMode()) {
    case TProgetto::vmList:
        if (node.Kind == TNodeKind::ProjectRoot)
            FProject->ShowProjectBOM();
        else if (node.Kind == TNodeKind::SheetGroup)
            FProject->ShowGroupBOM(*node.Group);
        else if (node.Sheet)
            FProject->ShowSheetBOM(*node.Sheet);
        break;
    case TProgetto::vmCalculation:
        if (node.Kind != TNodeKind::Sheet || node.Sheet->IsFrozen()) {
            TFoglio* current = FProject->CurrentSheet();
            MakeSheetCurrent(current);
            FSelectedProjectNode = current ? FProjectRoot->FindSheet(current) : nullptr;
            FView_.SelectProjectNode(FSelectedProjectNode);
        } else {
            MakeSheetCurrent(node.Sheet);
        }
        break;
    default:
        if (node.Kind == TNodeKind::Sheet) MakeSheetCurrent(node.Sheet);
        break;
    }
    UpdateCommands();
}

bool TMainLogic::Ask(int message, const QString& placeholder, const QString& value) {
    const QString text = placeholder.isEmpty() ? FillPlaceholders(MessageText(message))
                                               : FillPlaceholders(MessageText(message), {{placeholder, value}});
    return UIServices().MessageBox(TMsgKind::Confirmation, QString(), text, TMsgButtons::YesNo) == TMsgResult::Yes;
}

void TMainLogic::Error(int message) {
    UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(message), TMsgButtons::Ok);
}

TPopupMenu TMainLogic::ProjectTreePopup(const TTreeNode& node) const {
    const auto formAvailable = [this](QLatin1String form) { return !FFormAvailable || FFormAvailable(form); };
    TPopupMenu menu;
    const auto add = [&menu](int text, TTreeCommand command, bool enabled = true) {
        menu.emplace_back(MenuText(text), static_cast<int32_t>(command));
        menu.back().Enabled = enabled;
    };
    switch (node.Kind) {
    case TNodeKind::ProjectRoot:
        add(56, TTreeCommand::AddGroup);
        add(60, TTreeCommand::ProjectProperties, formAvailable(FormNames::ParamsProgetto));
        break;
    case TNodeKind::SheetGroup:
        add(58, TTreeCommand::AddSheet);
        menu.emplace_back(QStringLiteral("-"));
        add(56, TTreeCommand::AddGroup);
        add(57, TTreeCommand::DeleteGroup);
        break;
    case TNodeKind::Sheet:
        add(59, TTreeCommand::DeleteSheet);
        add(61, TTreeCommand::SheetProperties, formAvailable(FormNames::ParamsFoglio));
        add(131, TTreeCommand::DuplicateSheet);
        add(132, TTreeCommand::FrozenCopy, node.Sheet && !node.Sheet->IsFrozen());
        break;
    default:
        break;
    }
    return menu;
}

TPopupMenu TMainLogic::LibraryTreePopup(const TTreeNode& node) const {
    const auto formAvailable = [this](QLatin1String form) { return !FFormAvailable || FFormAvailable(form); };
    TPopupMenu menu;
    const auto add = [&menu](const QString& text, TLibraryCommand command, bool enabled) {
        menu.emplace_back(text, static_cast<int32_t>(command));
        menu.back().Enabled = enabled;
    };
    const bool listView = FCurrentTool == 5;
    const bool levelOne = node.Parent() && node.Parent() == FLibraryRoot.get();
    const bool library = node.Kind == TNodeKind::Library && node.Library;
    if (levelOne && (!listView || library))
        add(CaptionText(357), TLibraryCommand::LibrarySheet, formAvailable(FormNames::SchedaLibreria));
    if (!listView || node.Kind != TNodeKind::Article) return menu;
    const bool sheet = formAvailable(FormNames::SchedaDispositivo);
    if (node.Device) add(MenuText(67), TLibraryCommand::DeviceSheet, sheet);
    if (node.Cable) add(MenuText(67), TLibraryCommand::CableSheet, sheet);
    if (node.Product) add(MenuText(67), TLibraryCommand::ProductSheet, sheet);
    if (node.Labour) add(MenuText(67), TLibraryCommand::LabourSheet, sheet);
    if (node.Product || node.Labour)
        add(MessageText(235), TLibraryCommand::CustomProducts, formAvailable(FormNames::ProdottiPersonalizzati));
    return menu;
}

void TMainLogic::LibraryPopupCommand(const TTreeNode& node, TLibraryCommand command) {
    RunGuarded([&] {
        TDataSheetForm sheet;
        switch (command) {
        case TLibraryCommand::LibrarySheet:
            if (node.Kind == TNodeKind::Library && node.Library) LibrarySheet::Show(*node.Library);
            return;
        case TLibraryCommand::CustomProducts:
            if (!FProject || (!node.Product && !node.Labour)) return;
            FProject->EditCustomProducts();
            // The tree drops the nodes of products the editor removed.
            BuildLibraryTree();
            return;
        case TLibraryCommand::DeviceSheet:
            if (!FProject || !node.Device) return;
            sheet = DataSheet::OfDeviceItem(FProject.get(), nullptr, FLibraries.get(), *node.Device);
            break;
        case TLibraryCommand::CableSheet:
            if (!FProject || !node.Cable) return;
            sheet = DataSheet::OfCableItem(FProject.get(), nullptr, FLibraries.get(), *node.Cable);
            break;
        case TLibraryCommand::ProductSheet:
            if (!FProject || !node.Product) return;
            sheet = DataSheet::OfAdditionalProduct(FProject.get(), FLibraries.get(), *node.Product);
            break;
        case TLibraryCommand::LabourSheet:
            if (!FProject || !node.Labour) return;
            sheet = DataSheet::OfLabour(FProject.get(), FLibraries.get(), *node.Labour);
            break;
        default:
            return;
        }
        UIServices().ShowForm(sheet);
    });
}

TPopupMenu TMainLogic::LibraryListPopup(const TDispositivoLibreria* device) const {
    TPopupMenu menu;
    if (!device || !FProject || FProject->GetViewMode() != TProgetto::vmEditing) return menu;
    menu.emplace_back(MenuText(67), 0);
    menu.back().Enabled = !FFormAvailable || FFormAvailable(FormNames::SchedaDispositivo);
    return menu;
}

void TMainLogic::LibraryListCommand(const TDispositivoLibreria& device) {
    if (!FProject) return;
    RunGuarded([&] {
        TDataSheetForm sheet = DataSheet::OfDeviceItem(FProject.get(), nullptr, FLibraries.get(), device);
        UIServices().ShowForm(sheet);
    });
}

void TMainLogic::ProjectTreeCommand(TTreeNode& node, TTreeCommand command) {
    if (!FProject) return;
    RunGuarded([&] {
        switch (command) {
        case TTreeCommand::AddGroup:
            if (node.Kind == TNodeKind::ProjectRoot || node.Kind == TNodeKind::SheetGroup)
                AddSheetGroupCommand(node);
            break;
        case TTreeCommand::DeleteGroup:
            if (node.Kind == TNodeKind::SheetGroup) DeleteSheetGroupCommand(node);
            break;
        case TTreeCommand::AddSheet:
            if (node.Kind == TNodeKind::SheetGroup) AddSheetCommand(node);
            break;
        case TTreeCommand::DeleteSheet:
            if (node.Kind == TNodeKind::Sheet && node.Parent() && node.Parent()->Group)
                DeleteSheetCommand(node);
            break;
        case TTreeCommand::SheetProperties:
            // The menu command's own operation, on this node's sheet, the node selected.
            if (node.Kind == TNodeKind::Sheet) {
                FSelectedProjectNode = &node;
                EditSheetProperties(*node.Sheet);
            }
            break;
        case TTreeCommand::ProjectProperties:
            if (node.Kind == TNodeKind::ProjectRoot) {
                FSelectedProjectNode = &node;
                ProjectProperties();
            }
            break;
        case TTreeCommand::DuplicateSheet:
            if (node.Kind == TNodeKind::Sheet) DuplicateSheetCommand(node);
            break;
        case TTreeCommand::FrozenCopy:
            if (node.Kind == TNodeKind::Sheet) CreateFrozenCopyCommand(node);
            break;
        }
    });
}

void TMainLogic::AddSheetGroupCommand(TTreeNode& node) {
    if (!Ask(197)) return;
    TListGruppiFogli& list = node.Kind == TNodeKind::ProjectRoot ? FProject->Groups() : node.Group->SubGroups();
    TGruppoFogli& group = FProject->AddSheetGroup(list);
    auto child = std::make_unique<TTreeNode>(TNodeKind::SheetGroup, group.Name, tiGroup);
    child->Group = &group;
    TTreeNode& added = node.Kind == TNodeKind::ProjectRoot ? node.Add(std::move(child))
                                                           : node.Insert(node.FirstSheetChild(), std::move(child));
    ShowProjectTree(&added);
}

void TMainLogic::DeleteSheetGroupCommand(TTreeNode& node) {
    if (!Ask(198, QStringLiteral("<GRUPPO>"), node.Group->Name)) return;
    if (!FProject->DeleteSheetGroup(*node.Group)) {
        Error(0);
        return;
    }
    TTreeNode* parent = node.Parent();
    parent->Extract(node);
    ShowProjectTree(parent);
}

void TMainLogic::AddSheetCommand(TTreeNode& node) {
    if (!Ask(195)) return;
    TFoglio& sheet = FProject->AddSheet(*node.Group);
    TTreeNode& added = node.Add(SheetNode(sheet));
    ShowProjectTree(&added);
    MakeSheetCurrent(&sheet);
}

void TMainLogic::DeleteSheetCommand(TTreeNode& node) {
    TFoglio& sheet = *node.Sheet;
    if (!Ask(196, QStringLiteral("<FOGLIO>"), sheet.Name)) return;
    // The drawing leaves the view before the sheet goes.
    const bool shown = FProject->CurrentSheet() == &sheet;
    if (shown) FView_.ShowSheet(nullptr);
    if (!FProject->DeleteSheet(sheet, *node.Parent()->Group)) {
        if (shown) FView_.ShowSheet(&sheet);
        Error(1);
        return;
    }
    node.Parent()->Extract(node);
    TTreeNode* first = FProjectRoot->FirstSheetNode();
    ShowProjectTree(first);
    if (first) MakeSheetCurrent(first->Sheet);
}

void TMainLogic::ProjectTreeRenamed(TTreeNode& node, const QString& text) {
    if (!FProject) return;
    QString* name = nullptr;
    if (node.Kind == TNodeKind::ProjectRoot)
        name = &FProject->Name;
    else if (node.Kind == TNodeKind::SheetGroup)
        name = &node.Group->Name;
    else if (node.Kind == TNodeKind::Sheet)
        name = &node.Sheet->Name;
    if (name) {
        if (text.isEmpty()) {
            node.Text = *name;
        } else if (text != *name) {
            *name = text;
            node.Text = text;
            FProject->SetModified(true);
        }
        ShowProjectTree(&node);
    }
    UpdateCaption();
}

void TMainLogic::ProjectTreeDropped(TTreeNode& dragged, TTreeNode& target) {
    if (!FProject || !FProjectRoot) return;
    const auto belowRoot = [this](const TTreeNode& node) {
        return &node != FProjectRoot.get() && FProjectRoot->Contains(&node);
    };
    if (&dragged == &target || !belowRoot(dragged) || !belowRoot(target)) return;
    // A group dropped into its own subtree would leave the project.
    if (dragged.Kind == TNodeKind::SheetGroup && dragged.Contains(&target)) return;
    if (dragged.Kind != TNodeKind::SheetGroup && dragged.Kind != TNodeKind::Sheet) return;
    if (target.Kind != TNodeKind::SheetGroup && target.Kind != TNodeKind::Sheet) return;
    if (!Ask(4)) return;

    TTreeNode* targetParent = target.Parent();
    if (dragged.Kind == TNodeKind::SheetGroup) {
        TGruppoFogli* group = dragged.Group;
        TListGruppiFogli* from = group->Parent;
        std::unique_ptr<TGruppoFogli> taken = from->Extract(from->IndexOf(group));
        std::unique_ptr<TTreeNode> node = dragged.Parent()->Extract(dragged);
        TTreeNode* moved = nullptr;
        if (target.Kind == TNodeKind::SheetGroup) {
            TListGruppiFogli* to = target.Group->Parent;
            to->Insert(to->IndexOf(target.Group), std::move(taken));
            moved = &targetParent->Insert(targetParent->IndexOf(&target), std::move(node));
        } else {
            // Into the sheet's group, before that group's sheets.
            targetParent->Group->SubGroups().Add(std::move(taken));
            moved = &targetParent->Insert(targetParent->FirstSheetChild(), std::move(node));
        }
        ShowProjectTree(moved);
    } else {
        TFoglio* sheet = dragged.Sheet;
        TGruppoFogli* fromGroup = FProject->GroupOfSheet(*sheet);
        if (!fromGroup) return;
        std::unique_ptr<TFoglio> taken = fromGroup->Sheets().Extract(fromGroup->Sheets().IndexOf(sheet));
        std::unique_ptr<TTreeNode> node = dragged.Parent()->Extract(dragged);
        TTreeNode* moved = nullptr;
        if (target.Kind == TNodeKind::Sheet) {
            TGruppoFogli* toGroup = FProject->GroupOfSheet(*target.Sheet);
            toGroup->Sheets().Insert(toGroup->Sheets().IndexOf(target.Sheet), std::move(taken));
            moved = &targetParent->Insert(targetParent->IndexOf(&target), std::move(node));
        } else {
            target.Group->Sheets().Add(std::move(taken));
            moved = &target.Add(std::move(node));
        }
        ShowProjectTree(moved);
    }
    FProject->SetModified(true);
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
    SelectButtonClick();
}

void TMainLogic::WorkModeChanged() {
    if (TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr) ShowSheetWorkMode(sheet->GetWorkMode());
}

void TMainLogic::PanModeChanged(bool down) {
    FView_.SetPanDown(down);
}

void TMainLogic::UndoRedoChanged(bool canUndo, bool canRedo, const QString& undoCaption, const QString& redoCaption) {
    FCanUndo = canUndo;
    FCanRedo = canRedo;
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
    FView_.SetZoomText(QString::number(percent) + u'%');
}

void TMainLogic::ShowSheet(TFoglio& sheet) {
    SelectSheetNode(sheet);
}

void TMainLogic::LibrariesChanged() {
    // Rebuilt every time, so that no list keeps an item that went.
    BuildLibraryTree();
}
