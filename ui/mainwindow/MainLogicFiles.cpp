// The file part of the main window's logic: a new project, another opened (from the dialog, the
// recent files or the command line), the project saved under its name or another, the current
// sheet's picture, object templates saved and inserted, the question that comes before a
// modified project is dropped, and the end of the program.

#include "MainLogic.h"

#include "ChannelArrays.h"
#include "Foglio.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "ProgettoFile.h"
#include "UIServices.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString SchemaOpenFilter = QStringLiteral("All Ondaschema File (*.qmx; *.qmc)|*.qmx;*.qmc|Ondaschema "
                                                "Schema (*.qmx)|*.qmx|QMCad Schema (*.qmc)|*.qmc|"
                                                "All files (*.*)|*.*");
const QString SchemaSaveFilter = QStringLiteral("Ondaschema Schema (*.qmx)|*.qmx|All files (*.*)|*.*");
const QString TemplateFilter = QStringLiteral("Ondaschema Object Template (*.qmt)|*.qmt|All files (*.*)|*.*");
const QString TemplateTitle = QStringLiteral("Object Template");

} // namespace

bool TMainLogic::QuerySaveChanges() {
    if (!FProject || !FProject->IsModified()) return true;
    switch (UIServices().MessageBox(TMsgKind::Confirmation, QString(), MessageText(2),
                                    TMsgButtons::YesNoCancel)) {
    case TMsgResult::Yes:
        return SaveProject();
    case TMsgResult::No:
        return true;
    default:
        return false;
    }
}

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

void TMainLogic::SaveImage() {
    if (TJCad* cad = CurrentCad()) cad->SaveSheetAsBitmap();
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

void TMainLogic::Exit() {
    FView_.CloseWindow();
}
