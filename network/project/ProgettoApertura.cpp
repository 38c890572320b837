// New and opened projects: the two ways the main window gets a project, and the project file
// that an opened project holds while it is open.

#include "ProgettoFile.h"

#include "BufferedStream.h"
#include "CatalogoArticolo.h"
#include "DateTime.h"
#include "DialoghiProgetto.h"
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

// Reads the project of the file. A file that cannot be opened gives nothing without a message;
// a failure that escapes the reader shows message 8 as the reader's own do.
std::unique_ptr<TProgettoFile> ReadFile(const TProjectEnvironment& environment, const QString& fileName) {
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileStream::TMode::Read);
    } catch (const EOndaError&) {
        return nullptr;
    }
    try {
        // A project is read from memory, where the reader finds each text at once; a file too
        // large for that (no project is) is read through the buffer.
        constexpr int64_t WholeFileLimit = int64_t(512) << 20;
        const int64_t size = file->Size();
        if (size >= 0 && size <= WholeFileLimit) {
            QByteArray bytes(qsizetype(size), Qt::Uninitialized);
            file->ReadBuffer(bytes.data(), size);
            file.reset();
            TMemoryStream memory(std::move(bytes));
            return TProgettoFile::LoadFromStream(environment, FileTypeOf(fileName), memory);
        }
        TReadBufferFilter buffered(*file);
        return TProgettoFile::LoadFromStream(environment, FileTypeOf(fileName), buffered);
    } catch (const std::exception&) {
        UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(8), TMsgButtons::Ok);
        return nullptr;
    }
}

// The rows of the form that lists the project's modified articles: code, article, description
// and the name of the loaded library the article comes from (empty when none is loaded).
std::vector<TModifiedArticleRow> ModifiedArticleRows(const TProgettoFile& project) {
    std::vector<TModifiedArticleRow> rows;
    const TLibreria* own = project.ProjectLibrary();
    if (!own) return rows;
    auto row = [&](const TArticoloLibreria& item) {
        QString libraryName;
        if (const TListLibrerie* libraries = project.Libraries())
            for (int i = 0; i < libraries->Count(); ++i)
                if (libraries->Item(i).Guid == item.LibraryId) {
                    libraryName = libraries->Item(i).ShortDescription;
                    break;
                }
        rows.push_back({item.Code, item.Article, item.Description, libraryName});
    };
    if (own->DeviceGroups->Count() > plgModified)
        if (auto* group = dynamic_cast<const TGruppoDispositivi*>(&own->DeviceGroups->Item(plgModified)))
            for (const auto& item : *group->Items)
                row(*item);
    if (own->CableGroups->Count() > plgModified)
        if (auto* group = dynamic_cast<const TGruppoCavi*>(&own->CableGroups->Item(plgModified)))
            for (const auto& item : *group->Items)
                row(*item);
    return rows;
}

} // namespace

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

    if (!QFileInfo(fileName).isFile()) {
        UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(271), TMsgButtons::Ok);
        return nullptr;
    }
    std::unique_ptr<TProgettoFile> project;
    bool keepsName = false;
    if (TFileLock::CanLockExclusively(fileName)) {
        // Nobody else has the file: it is read under an exclusive lock, then held.
        TFileLock reading;
        if (!reading.Acquire(fileName, TFileLock::TMode::Exclusive)) return nullptr;
        project = ReadFile(environment, fileName);
        // A converted older schema must be saved under a new name.
        keepsName = FileTypeOf(fileName) != QLatin1String("qmc");
    } else {
        // Held by another instance, or read-only: read-only on request, without a file name.
        if (UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(192), TMsgButtons::YesNo) !=
            TMsgResult::Yes)
            return nullptr;
        project = ReadFile(environment, fileName);
    }
    if (!project) return nullptr;
    if (keepsName) project->FileName = fileName;
    project->HoldProjectFile();
    project->DropMismatchedConnectors();
    if (project->ProjectLibrary()) {
        project->BuildSupersededList();
        if (const auto* superseded = project->GetSupersededItems(); superseded && !superseded->empty()) {
            TModifiedArticlesForm form;
            form.Articles = ModifiedArticleRows(*project);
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
