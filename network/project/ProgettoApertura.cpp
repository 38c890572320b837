// New and opened projects: the two ways the main window gets a project, and the project file
// that an opened project holds while it is open.

#include "ProgettoFile.h"

#include "CatalogoArticolo.h"
#include "DateTime.h"
#include "DialoghiProgetto.h"
#include "FileAccess.h"
#include "GruppoFogli.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "UIServices.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace {

// The file type: the three characters after the dot of the file name's extension.
QString FileTypeOf(const QString& fileName) {
    return QFileInfo(fileName).suffix().left(3);
}

void ShowError(const QString& text) {
    UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
}

// Reads the project of the file. A file that cannot be read shows the reason; a failure that
// escapes the reader shows message 8 as the reader's own do.
std::unique_ptr<TProgettoFile> ReadFile(const TProjectEnvironment& environment, const QString& fileName) {
    try {
        // A project is read from memory, where the reader finds each text at once.
        TMemoryStream memory(ReadWholeFile(fileName, TProgettoFile::MaxFileBytes));
        return TProgettoFile::LoadFromStream(environment, FileTypeOf(fileName), memory);
    } catch (const EStreamError&) {
        ShowError(MessageText(8));
    } catch (const EOndaError& e) {
        ShowError(e.Message());
    } catch (const std::exception&) {
        ShowError(MessageText(8));
    }
    return nullptr;
}

} // namespace

bool TProgettoFile::IsOlderSchemaFile(const QString& fileName) {
    return FileTypeOf(fileName) == QLatin1String("qmc");
}

// ---------------------------------------------------------------------------------------------
// New projects

std::unique_ptr<TProgettoFile> TProgettoFile::NewOrRecover(const TProjectEnvironment& environment) {
    auto project =
        std::make_unique<TProgettoFile>(environment.Libraries, environment.ConversionLibrary, environment.Host);
    project->ResetDates();
    TGruppoFogli& group = project->AddSheetGroup(project->Groups());
    project->AddSheet(group);
    project->MarkChanged(false, true);
    if (Impostazioni) {
        project->SetPriceList(Impostazioni->PriceList().Clone());
        project->SetCustomProducts(Impostazioni->CustomProducts().Clone());
        project->ConnectorCalculation = Impostazioni->ConnectorCalculation;
        // The seven percentages; the eighth value stays 0.
        project->Financial = Impostazioni->Financial;
    }
    return project;
}

void TProgettoFile::ResetDates() {
    CreationDate = NowAsNumber();
    SaveDate = CreationDate;
    ThirdDate = 0;
}

// ---------------------------------------------------------------------------------------------
// Opened projects

std::unique_ptr<TProgettoFile> TProgettoFile::OpenFile(const TProjectEnvironment& environment,
                                                       const QString& fileName) {
    // The drawing area is hidden while the project opens and shown again as it was, whatever
    // the outcome.
    TSheetDrawingFactory* area = environment.Host ? environment.Host->SheetDrawings() : nullptr;
    const bool areaWasVisible = area && area->DrawingAreaVisible();
    if (area) area->SetDrawingAreaVisible(false);
    const auto showArea = qScopeGuard([area, areaWasVisible] {
        if (area) area->SetDrawingAreaVisible(areaWasVisible);
    });

    if (const QString problem = ReadProblem(fileName, MaxFileBytes); !problem.isEmpty()) {
        if (!QFileInfo::exists(fileName))
            UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(271) + LineBreak + fileName,
                                    TMsgButtons::Ok);
        else
            ShowError(problem);
        return nullptr;
    }
    // The file is read under a shared lock, so that nobody writes it meanwhile. Opened for
    // editing, it is first taken exclusively for a moment: that fails while another instance
    // holds it, or when it may not be written.
    TFileLock reading;
    bool readOnly = false;
    if (environment.ReadingOnly) {
        readOnly = !TFileLock::CanLockExclusively(fileName);
    } else if (!reading.Acquire(fileName, TFileLock::TMode::Exclusive) || !reading.Downgrade()) {
        // Held by another instance, or read-only: read-only on request, without a file name.
        if (UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(192), TMsgButtons::YesNo) !=
            TMsgResult::Yes)
            return nullptr;
        readOnly = true;
    }
    if (!reading.IsHeld() && !reading.Acquire(fileName, TFileLock::TMode::Shared, LockWaitMilliseconds)) {
        ShowError(QStringLiteral("'%1' is being written by another program").arg(fileName));
        return nullptr;
    }
    // (Held until the project holds the file itself.)
    std::unique_ptr<TProgettoFile> project = ReadFile(environment, fileName);
    // A converted older schema must be saved under a new name.
    const bool keepsName = !readOnly && !IsOlderSchemaFile(fileName);
    if (!project) return nullptr;
    project->FOpenedReadOnly = readOnly;
    if (keepsName) project->FileName = fileName;
    project->HoldProjectFile();
    project->DropMismatchedConnectors();
    if (project->ProjectLibrary()) {
        project->BuildSupersededList();
        if (const auto* superseded = project->GetSupersededItems(); superseded && !superseded->empty()) {
            TModifiedArticlesForm form;
            form.Articles = project->ModifiedArticleRows();
            UIServices().ShowForm(form);
        }
    }
    return project;
}

bool TProgettoFile::HoldProjectFile() {
    if (FHeldFile.IsHeld() || FileName.isEmpty() || !QFileInfo(FileName).isFile()) return false;
    return FHeldFile.Acquire(FileName, TFileLock::TMode::Shared);
}

bool TProgettoFile::ReleaseProjectFile() {
    return FHeldFile.Release();
}
