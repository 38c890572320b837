// The project file: writing the record and its blocks, saving through a temporary file that
// replaces the old one in one piece, and reading a project back (or handing an older schema to
// the converter).

#include "ProgettoFile.h"

#include "BufferedStream.h"
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "DamagedRecord.h"
#include "DateTime.h"
#include "DialoghiProgetto.h"
#include "Figure.h"
#include "FileAccess.h"
#include "Foglio.h"
#include "FoglioDrawing.h"
#include "GruppoFogli.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "StreamUtil.h"
#include "UIServices.h"
#include "ValuteNazioni.h"

#include <QFileInfo>

namespace {

// The steps the sink is told about while a project is read: one after the class header, four
// in the record fields, eight after the blocks and one after the final state.
constexpr int LoadingSteps = 14;

void ErrorBox(const QString& text) {
    UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
}

// The used-item block of a kind: the count, then per article its code, library identifier,
// class name and the record of the item, written with the list price the project keeps for
// the article when it keeps one.
template <class TItem>
void WriteUsedItems(TStream& stream, const std::vector<TUsedItem<TItem>>& items,
                    const TListPrezziProdotto& prices) {
    StreamUtil::WriteTaggedInt(1, stream, static_cast<int32_t>(items.size()));
    for (const TUsedItem<TItem>& used : items) {
        StreamUtil::WriteTaggedString(2, stream, used.Code);
        StreamUtil::WriteTaggedString(3, stream, used.LibraryId);
        StreamUtil::WriteTaggedString(4, stream, used.Item->ClassName());
        const TPrezziProdotto* entry = prices.FindPrice(used.Code, used.LibraryId);
        const std::optional<double> kept = entry ? ParseUserNumberText(entry->KeptListPrice) : std::nullopt;
        if (kept && *kept != used.Item->ListPrice) {
            std::unique_ptr<TItem> copy = used.Item->Clone();
            copy->ListPrice = *kept;
            copy->SaveToStream(stream);
        } else {
            used.Item->SaveToStream(stream);
        }
    }
}

// The first figure on a sheet's drawing whose record the project's reader would refuse (read
// inside the block that holds a sheet's figures), told with its sheet; empty when there is none.
QString UnwritableFigureText(const TProgetto& project) {
    for (const TFoglio* sheet : project.GetAllSheets()) {
        const TSheetDrawing* drawing = sheet->SheetDrawing();
        if (!drawing) continue;
        for (int i = 0; i < drawing->FigureCount(); ++i)
            if (const TFigure* figure = drawing->FigureAt(i); figure && !TFigure::ReadableRecord(*figure, 1))
                return QStringLiteral("The sheet \"%1\" cannot be saved. %2")
                    .arg(sheet->Name, TFigure::RecordRefusedText(*figure));
    }
    return {};
}

} // namespace

TProgettoFile::TProgettoFile(TListLibrerie* libraries, TLibreria* conversionLibrary, TProjectHost* host)
    : TProgetto(libraries, conversionLibrary, host) {}

TProgettoFile::~TProgettoFile() = default;

// ---------------------------------------------------------------------------------------------
// Writing

void TProgettoFile::SaveToStream(TStream& stream) {
    SaveDate = NowAsNumber();
    WriteRecord(stream);
}

void TProgettoFile::WriteRecord(TStream& stream) const {
    SaveRecordFields(stream);
    PriceList().SaveToStream(stream);
    SaveUsedDeviceItems(stream);
    SaveUsedCableItems(stream);
    CustomProducts().SaveToStream(stream);
    Groups().SaveToStream(stream);
    Materials().SaveToStream(stream);
    Activities().SaveToStream(stream);
}

void TProgettoFile::SaveUsedDeviceItems(TStream& stream) const {
    WriteUsedItems(stream, CollectUsedDeviceItems(), PriceList());
}

void TProgettoFile::SaveUsedCableItems(TStream& stream) const {
    WriteUsedItems(stream, CollectUsedCableItems(), PriceList());
}

bool TProgettoFile::SaveToFile(const QString& fileName) {
    ReleaseProjectFile();
    const double savedDate = SaveDate;
    // Every way out but success leaves the project as it was, holding its old file again.
    auto fail = [&](const QString& text) {
        SaveDate = savedDate;
        ErrorBox(text);
        HoldProjectFile();
        return false;
    };
    // Nothing is written that the reader would refuse.
    if (const QString refused = UnwritableFigureText(*this); !refused.isEmpty()) return fail(refused);
    TMemoryStream record;
    try {
        SaveToStream(record);
    } catch (const std::exception&) {
        return fail(QStringLiteral("Internal Error"));
    }
    // A read-only file refuses the save, and so does one that another instance holds: the
    // writer holds the file exclusively while it writes. A folder that does not exist, a
    // target that is no regular file, a name that cannot be represented are named.
    if (const QString problem = WriteProblem(fileName); !problem.isEmpty())
        return fail(SaveFailureText(fileName, problem));
    TFileLock writing;
    if (QFileInfo::exists(fileName) &&
        !writing.Acquire(fileName, TFileLock::TMode::Exclusive, LockWaitMilliseconds))
        return fail(MessageText(191));
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileStream::TMode::Create);
    } catch (const EOndaError& e) {
        writing.Release();
        return fail(e.Message());
    }
    try {
        file->WriteBuffer(record.Memory(), record.Size());
        file->Commit();
    } catch (const EOndaError& e) {
        // The file and the system's cause (a full disk). The temporary file is dropped with the
        // stream; the old file was never touched, and the project holds it again once the
        // writer lets go of it.
        file.reset();
        writing.Release();
        return fail(SaveFailureText(fileName, e.Message()));
    } catch (const std::exception&) {
        file.reset();
        writing.Release();
        return fail(QStringLiteral("Internal Error"));
    }
    file.reset();
    FileName = fileName;
    SetModified(false);
    HoldProjectFile();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

std::unique_ptr<TProgettoFile> TProgettoFile::LoadFromStream(const TProjectEnvironment& environment,
                                                             const QString& fileType, TStream& stream) {
    auto project =
        std::make_unique<TProgettoFile>(environment.Libraries, environment.ConversionLibrary, environment.Host);
    IProgressSink* sink = environment.Progress;
    if (sink) project->AddProgressListener(*sink);
    bool read = false;
    try {
        if (fileType == QLatin1String("qmc")) {
            if (!environment.ConversionLibrary) {
                ErrorBox(MessageText(123));
            } else {
                // Without a converter the older schema cannot be read at all.
                if (!environment.Converter) throw EStreamError();
                read = environment.Converter->Convert(*project, *environment.ConversionLibrary, stream);
            }
        } else {
            read = project->ReadProject(stream);
        }
    } catch (const EDamagedRecord& e) {
        // A damaged record that names its fault.
        project->FCorrespondences.reset();
        ErrorBox(MessageText(8) + LineBreak + e.Reason());
        read = false;
    } catch (const std::exception&) {
        // A damaged record, an item that cannot be rebuilt, a count the memory cannot hold.
        project->FCorrespondences.reset();
        ErrorBox(MessageText(8));
        read = false;
    }
    // The sink is not kept past the read.
    if (sink) project->RemoveProgressListener(*sink);
    if (!read) return nullptr;
    return project;
}

bool TProgettoFile::ReadProject(TStream& stream) {
    // The class is checked before the sink hears of the reading; the record fields read the
    // header again.
    const int64_t start = stream.Position();
    StreamUtil::ReadHeader(stream, ClassName());
    stream.SetPosition(start);
    BeginProgress(LoadingSteps, MessageText(284));
    StepProgress();

    // The codes of this installation, which a new project takes.
    const QString currentCurrency = InstallationCurrency;
    const QString currentNation = InstallationNation;
    LoadRecordFields(stream);

    // A currency the project cannot keep gives way to the first built-in one.
    const bool keepCurrency =
        ConversionFactor >= 0 && Currency().IsValid() && InstallationCurrency == currentCurrency;
    if (!keepCurrency) {
        MarkChanged(true, true);
        UseDefaultCurrency = true;
        const TListValuta builtIn;
        const TValuta& first = *builtIn.Item(0);
        // A negative (or not-a-number) factor is no factor: the neutral one instead.
        SetCurrency(first.Code, first.Decimals, first.Symbol, ConversionFactor >= 0 ? ConversionFactor : 1.0);
    }

    std::unique_ptr<TListPrezziProdotto> prices = TListPrezziProdotto::LoadFromStream(stream);
    // Kept list prices come back with the used items.
    prices->ClearKeptListPrices();
    SetPriceList(std::move(prices));
    StepProgress();
    FCorrespondences = std::make_unique<std::vector<TDispositivoCorrispondente>>();
    ReadUsedDeviceItems(stream);
    StepProgress();
    ReadUsedCableItems(stream);
    StepProgress();
    SetCustomProducts(TListProdottiPersonalizzati::LoadFromStream(stream));
    StepProgress();
    // The sheets are built here, joining cables through the correspondence records.
    std::unique_ptr<TListGruppiFogli> groups = TListGruppiFogli::LoadFromStream(*this, stream);
    while (groups->Count() > 0)
        Groups().Add(groups->Extract(0));
    StepProgress();
    FCorrespondences.reset();
    StepProgress();
    const std::unique_ptr<TListaMateriali> materials = TListaMateriali::LoadFromStream(stream, *this);
    for (const auto& entry : materials->CustomProducts())
        Materials().AddCustomProduct(entry->Identity, entry->Kind, entry->Quantity);
    for (const auto& entry : materials->LibraryArticles())
        Materials().AddLibraryArticle(entry->Code, entry->LibraryId, entry->Kind, entry->Quantity);
    StepProgress();
    SetActivities(TListAttivita::LoadFromStream(stream));
    StepProgress();
    // The stored counter is only where counting starts.
    RecountDeviceNumbers();
    // A replaced currency is a change to save.
    MarkChanged(!keepCurrency, true);
    StepProgress();

    if (InstallationCurrency == currentCurrency && InstallationNation == currentNation) return true;
    if (!RunNationWizard()) {
        UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(242), TMsgButtons::Ok);
        return false;
    }
    InstallationCurrency = currentCurrency;
    InstallationNation = currentNation;
    return true;
}

