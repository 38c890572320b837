// The loaded libraries (TListLibrerie, declared in Libreria.h) and the start-up loading of the
// library files beside the program.

#include "Libreria.h"

#include "Localizzazione.h"
#include "UIServices.h"
#include "ValuteNazioni.h"

#include <QFileInfo>
#include <unordered_set>

TListLibrerie::TListLibrerie() = default;

TListLibrerie::~TListLibrerie() = default;

// Takes ownership and refuses null, so no empty entry gets into FItems here and the loops below
// can dereference without a test. The reference returned is to the library object, not to its
// place in the vector, so it stays valid when FItems grows.
TLibreria& TListLibrerie::Add(std::unique_ptr<TLibreria> library) {
    if (!library) throw EOndaError(QStringLiteral("No library to add"));
    FItems.push_back(std::move(library));
    return *FItems.back();
}

// Loaded libraries come in the order they were added and the project's library last, so a
// first-match search reaches the project only after all the loaded ones. The pointers are borrowed
// from the list.
std::vector<TLibreria*> TListLibrerie::Searched(bool includeProject) const {
    std::vector<TLibreria*> libraries;
    libraries.reserve(FItems.size() + 1);
    for (const auto& library : FItems)
        libraries.push_back(library.get());
    if (includeProject && FProjectLibrary) libraries.push_back(FProjectLibrary);
    return libraries;
}

// Null when no loaded library is marked; if several are, the first one added counts.
TLibreria* TListLibrerie::GetMainLibrary() const {
    for (const auto& library : FItems)
        if (library->IsMainCatalogue) return library.get();
    return nullptr;
}

namespace {

// The first library whose walk meets the item object.
template <class TItem>
TLibreria* LibraryHolding(const std::vector<TLibreria*>& libraries, const TItem* item,
                          bool (TLibreria::*walk)(const std::function<bool(TItem&)>&) const) {
    if (!item) return nullptr;
    // The visitor returns false at the sought item, which cuts the walk short and makes the walk
    // itself return false; a walk that runs to its end returns true and the next library is tried.
    // Items are compared by address, so an equal copy of an item is not found.
    for (TLibreria* library : libraries)
        if (!(library->*walk)([item](TItem& other) { return &other != item; })) return library;
    return nullptr;
}

// The items of each library in turn that pass keep, each item once.
template <class TItem>
std::vector<TItem*> JoinItems(const std::vector<TLibreria*>& libraries,
                              bool (TLibreria::*walk)(const std::function<bool(TItem&)>&) const,
                              const std::function<bool(const TItem&)>& keep) {
    std::vector<TItem*> items;
    std::unordered_set<const TItem*> seen;
    for (TLibreria* library : libraries)
        (library->*walk)([&](TItem& item) {
            // An empty keep lets everything through. The insert reports false for an address
            // already seen, so an item met twice keeps its first place; the visitor returns true
            // either way, or the walk would stop there.
            if ((!keep || keep(item)) && seen.insert(&item).second) items.push_back(&item);
            return true;
        });
    return items;
}

} // namespace

TLibreria* TListLibrerie::FindLibraryOfDevice(const TDispositivoLibreria* item, bool includeProject) const {
    return LibraryHolding(Searched(includeProject), item, &TLibreria::ForEachDevice);
}

TLibreria* TListLibrerie::FindLibraryOfCable(const TCavoLibreria* item, bool includeProject) const {
    return LibraryHolding(Searched(includeProject), item, &TLibreria::ForEachCable);
}

// With preferProject the project's library wins when it holds the code, whatever guid says.
// Otherwise guid alone decides: the library returned need not hold the code, so a caller that
// needs the item itself must still look it up there.
TLibreria* TListLibrerie::FindLibraryForDevice(const QString& guid, const QString& code,
                                               bool preferProject) const {
    if (preferProject && FProjectLibrary && FProjectLibrary->FindDevice(code)) return FProjectLibrary;
    for (const auto& library : FItems)
        if (library->Guid == guid) return library.get();
    return nullptr;
}

// Chooses in the same order as FindLibraryForDevice, asking the project's library for a cable
// instead.
TLibreria* TListLibrerie::FindLibraryForCable(const QString& guid, const QString& code,
                                              bool preferProject) const {
    if (preferProject && FProjectLibrary && FProjectLibrary->FindCable(code)) return FProjectLibrary;
    for (const auto& library : FItems)
        if (library->Guid == guid) return library.get();
    return nullptr;
}

TDeviceItems TListLibrerie::GetAllDevices(bool includeProject, bool withConnectors) const {
    return JoinItems<TDispositivoLibreria>(Searched(includeProject), &TLibreria::ForEachDevice,
                                           [withConnectors](const TDispositivoLibreria& item) {
                                               return withConnectors || item.Kind != dkConnettore;
                                           });
}

TCableItems TListLibrerie::GetAllCables(bool includeProject) const {
    return JoinItems<TCavoLibreria>(Searched(includeProject), &TLibreria::ForEachCable, {});
}

TDeviceItems TListLibrerie::GetConnectorItems(bool includeProject) const {
    return JoinItems<TDispositivoLibreria>(
        Searched(includeProject), &TLibreria::ForEachDevice,
        [](const TDispositivoLibreria& item) { return item.Kind == dkConnettore; });
}

TCableItems TListLibrerie::GetCablesOfKind(const QString& connectorType, int count,
                                           bool includeProject) const {
    // ConnectorAny lifts both conditions, so count is ignored in that case.
    if (connectorType == ConnectorAny) return GetAllCables(includeProject);
    // The filter may capture by reference because JoinItems has finished with it before this
    // method returns.
    return JoinItems<TCavoLibreria>(
        Searched(includeProject), &TLibreria::ForEachCable, [&](const TCavoLibreria& item) {
            return item.GetCableClass() == connectorType && item.GetConductorCount() == count;
        });
}

// Each library makes its own selection, and the results are joined in library order without the
// address check of JoinItems.
TCableItems TListLibrerie::SameKindCables(const TCavoLibreria& item, bool includeProject) const {
    TCableItems items;
    for (TLibreria* library : Searched(includeProject)) {
        const TCableItems found = library->SameKindCables(item);
        items.insert(items.end(), found.begin(), found.end());
    }
    return items;
}

TDeviceItems TListLibrerie::SameLayoutDevices(const TDispositivoLibreria& item, bool includeProject) const {
    TDeviceItems items;
    for (TLibreria* library : Searched(includeProject)) {
        const TDeviceItems found = library->SameLayoutDevices(item);
        items.insert(items.end(), found.begin(), found.end());
    }
    return items;
}

// Looks in the loaded libraries only, not in the project's own. The article names the Guid of the
// library that holds the cable; the cable's own LibraryId serves only if no holder is found.
std::optional<TCableArticle> TListLibrerie::FirstCable(const QString& className, int conductorCount) const {
    const TCableItems cables = GetCablesOfKind(className, conductorCount, false);
    if (cables.empty()) return std::nullopt;
    const TLibreria* library = FindLibraryOfCable(cables.front(), false);
    return TCableArticle{cables.front()->Code, library ? library->Guid : cables.front()->LibraryId};
}

std::optional<TCableArticle> TListLibrerie::FindCable(const QString& code, const QString& libraryId) const {
    const TLibreria* library = FindLibraryForCable(libraryId, code, false);
    // The lookup by identity does not prove that the cable exists, so the code is checked in the
    // library found. A known library without this code gives no article, just like an unknown
    // library.
    if (!library || !library->FindCable(code)) return std::nullopt;
    return TCableArticle{code, library->Guid};
}

// ---- start-up -------------------------------------------------------------------------------

namespace {

void ShowLibraryError(const QString& text) {
    UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
}

// Message 153 as it stands, then which file and what is wrong with it.
QString MissingLibraryText(const QString& reason) {
    return MessageText(153) + QLatin1Char('\n') + reason;
}

// Why a library file that was not read whole cannot be used.
QString UnreadReason(const QString& path, const TLibraryRead& read) {
    // A file that never opened has only the reader's error to tell. A damaged one is named, with
    // the error added when there is one, as in "'a.lib' is damaged: bad header".
    if (read.State == TLibraryReadState::NotOpened) return read.Error;
    return QStringLiteral("'%1' is damaged").arg(path) +
           (read.Error.isEmpty() ? QString() : QStringLiteral(": ") + read.Error);
}

// Loads one required library file (OpenLibraryFile): the library, or none when it was refused
// (182, 183) or the program must end (153, 154; startup.Terminate is then set).
std::unique_ptr<TLibreria> OpenLibraryFile(const TListLibrerie& libraries, const QString& folder,
                                           const QString& fileName, const TListValuta& currencies,
                                           IProgressSink* sink, TStartupLibraries& startup) {
    // The two parts are joined as they stand, so folder must already end with a separator.
    const QString path = folder + fileName;
    TLibraryRead read = TLibreria::LoadFromFile(path, sink);
    // A file that cannot be opened or read whole counts as missing.
    if (!read.IsComplete()) {
        ShowLibraryError(MissingLibraryText(UnreadReason(path, read)));
        startup.Terminate = true;
        return nullptr;
    }
    std::unique_ptr<TLibreria> library = std::move(read.Library);
    // Guids must be unique in the list, because the lookups by Guid stop at the first match and
    // would never reach a second library with the same one.
    for (int i = 0; i < libraries.Count(); ++i)
        if (libraries.Item(i).Guid == library->Guid) {
            ShowLibraryError(FillPlaceholders(MessageText(182), {{QStringLiteral("<NOMEFILE>"), fileName}}));
            return nullptr;
        }
    // Only libraries with ordinary priced content must match the currency at start-up. The main
    // catalogue is exempt because it supplies that currency, and a library with tool items is
    // exempt altogether.
    if (!library->IsMainCatalogue && !library->HasToolItems() && library->Currency != startup.CurrencyCode) {
        ShowLibraryError(FillPlaceholders(
            MessageText(183),
            {{QStringLiteral("<NOMEFILE>"), fileName},
             {QStringLiteral("<VALUTA_LIBRERIA>"), currencies.GetNameByCode(library->Currency)},
             {QStringLiteral("<VALUTA_ONDASCHEMA>"), currencies.GetNameByCode(startup.CurrencyCode)}}));
        return nullptr;
    }
    library->FileName = fileName;
    // The file name and the mark must agree in both directions: the main catalogue's file must
    // carry the mark and no other file may. On a mismatch the library is still returned, so the
    // caller has to test Terminate before using it.
    if (fileName == LibraryFiles::MainCatalogue && !library->IsMainCatalogue) {
        ShowLibraryError(
            MissingLibraryText(QStringLiteral("'%1' is not marked as the main catalogue").arg(path)));
        startup.Terminate = true;
    } else if (fileName != LibraryFiles::MainCatalogue && library->IsMainCatalogue) {
        ShowLibraryError(MessageText(154));
        startup.Terminate = true;
    }
    return library;
}

} // namespace

TStartupLibraries LoadStartupLibraries(TListLibrerie& libraries, const QString& folder,
                                       const TListValuta& currencies, IProgressSink* sink) {
    TStartupLibraries startup;
    const auto missing = [&startup](const QString& reason) {
        ShowLibraryError(MissingLibraryText(reason));
        startup.Terminate = true;
        // The lambda holds startup by reference, so the move has to be written out; the result
        // owns the conversion library through a pointer that cannot be copied. After calling
        // missing, the caller must return at once.
        return std::move(startup);
    };
    const auto repeated = [](const QString& path) {
        return QStringLiteral("'%1' repeats the identity of a library already loaded").arg(path);
    };

    // A required file that cannot be read (missing too) ends the program with its reason.
    std::unique_ptr<TLibreria> main =
        OpenLibraryFile(libraries, folder, LibraryFiles::MainCatalogue, currencies, sink, startup);
    // Terminate is tested before the pointer: it means the user has already been told why, and a
    // second message must not follow. Nothing has been added to the list yet.
    if (startup.Terminate) return startup;
    // A refused library leaves Terminate unset and comes back as null, so it needs this test of
    // its own; Add would throw on it.
    if (!main) return missing(repeated(folder + LibraryFiles::MainCatalogue));
    TLibreria& mainLibrary = libraries.Add(std::move(main));
    mainLibrary.SetLibraryId(LibraryIds::MainCatalogue, true);
    // Must be set before the next OpenLibraryFile call, which compares a library's currency with
    // this one and names it in message 183.
    startup.CurrencyCode = mainLibrary.Currency;
    startup.NationCode = mainLibrary.Nation;

    const QString toolsPath = folder + LibraryFiles::Tools;
    std::unique_ptr<TLibreria> tools =
        OpenLibraryFile(libraries, folder, LibraryFiles::Tools, currencies, sink, startup);
    if (startup.Terminate) return startup;
    if (!tools) return missing(repeated(toolsPath));
    // Tested before Add, so a library without tools never enters the list.
    if (!tools->HasToolItems()) return missing(QStringLiteral("'%1' holds no graphic tools").arg(toolsPath));
    libraries.Add(std::move(tools)).SetLibraryId(LibraryIds::Tools, false);

    const QString conversionPath = folder + LibraryFiles::Conversion;
    // The conversion library is optional: without the file, start-up succeeds and
    // ConversionLibrary stays empty.
    if (!QFileInfo::exists(conversionPath)) return startup;
    // Read directly and not through OpenLibraryFile, so the Guid and currency checks do not apply
    // to it and a failed read does not end the program.
    TLibraryRead conversion = TLibreria::LoadFromFile(conversionPath, sink);
    // A damaged conversion library is not used; its reader has said so (message 134).
    if (conversion.State == TLibraryReadState::Damaged || !conversion.Library) return startup;
    conversion.Library->FileName = LibraryFiles::Conversion;
    conversion.Library->SetLibraryId(LibraryIds::Conversion, false);
    // A file that reads well but lacks the mark does end the program, unlike a damaged one. The
    // library is then destroyed with the local variable.
    if (!conversion.Library->IsConversionLibrary)
        return missing(QStringLiteral("'%1' is not marked as a conversion library").arg(conversionPath));
    // Handed over in the result and not added to the list, so the searches of TListLibrerie do not
    // meet its items.
    startup.ConversionLibrary = std::move(conversion.Library);
    return startup;
}
