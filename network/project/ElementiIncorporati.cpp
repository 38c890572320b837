// The catalogue items a project carries in its file: the articles it uses, the reconciliation
// of the stored copies with the loaded libraries, the project library, the correspondence of
// moved ports, the installed items the project's own copies supersede, and the clean-ups of
// the project library and of connectors that no longer fit.

#include "ElementiIncorporati.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "Libreria.h"
#include "ListaMateriali.h"
#include "Localizzazione.h"
#include "PercorsoCavo.h"
#include "ProgettoFile.h"
#include "StreamUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace {

// ---- the articles in use ---------------------------------------------------------------------

// Articles by library identifier + "|||" + code, letter case ignored: each once (the first
// spelling met is kept), in key order.
class TArticleKeys {
public:
    void Add(const QString& libraryId, const QString& code) {
        FKeys.try_emplace(libraryId + QStringLiteral("|||") + code, TArticle{code, libraryId});
    }
    void AddBill(const TListaMateriali& bill, uint8_t kind) {
        for (const auto& entry : bill.LibraryArticles())
            if (entry->Kind == kind) Add(entry->LibraryId, entry->Code);
    }
    // Whether the article of the code and the library identifier is among them.
    bool Contains(const QString& libraryId, const QString& code) const {
        return FKeys.count(libraryId + QStringLiteral("|||") + code) > 0;
    }

    struct TArticle {
        QString Code;
        QString LibraryId;
    };
    template <class TVisit> void ForEach(TVisit&& visit) const {
        for (const auto& [key, article] : FKeys)
            visit(article);
    }

private:
    struct TLess {
        bool operator()(const QString& a, const QString& b) const {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };
    std::map<QString, TArticle, TLess> FKeys;
};

// The articles of the kind (bkDeviceArticle or bkCableArticle) in use in the project: depth
// first through the group tree (a group's sub-groups before the group itself) the group's bill
// of materials, then each of its sheets, frozen copies included, with the sheet's bill of
// materials; last the project's bill of materials.
TArticleKeys UsedArticles(const TProgetto& project, uint8_t kind) {
    TArticleKeys keys;
    auto visitSheet = [&](const TFoglio& sheet) {
        if (kind == bkDeviceArticle) {
            for (const auto& device : sheet.Devices()) {
                keys.Add(device->LibraryId, device->Code);
                if (device->Points)
                    for (const auto& port : *device->Points)
                        if (!port->ConnectorCode().isEmpty() && !port->ConnectorLibrary().isEmpty())
                            keys.Add(port->ConnectorLibrary(), port->ConnectorCode());
            }
        } else {
            for (const auto& cable : sheet.Cables())
                keys.Add(cable->LibraryId, cable->Code);
        }
        keys.AddBill(sheet.Materials(), kind);
    };
    std::function<void(const TGruppoFogli&)> visitGroup = [&](const TGruppoFogli& group) {
        for (const auto& sub : group.SubGroups())
            visitGroup(*sub);
        keys.AddBill(group.Materials(), kind);
        for (const auto& sheet : group.Sheets())
            visitSheet(*sheet);
    };
    for (const auto& group : project.Groups())
        visitGroup(*group);
    keys.AddBill(project.Materials(), kind);
    return keys;
}

// ---- the project library ---------------------------------------------------------------------

// The group of the list at index, of the group class; nullptr when there is none.
template <class TGroup> TGroup* GroupAt(const TListGruppiLibreria& groups, int index) {
    return index < groups.Count() ? dynamic_cast<TGroup*>(&groups.Item(index)) : nullptr;
}

// Takes the item out of whichever group of the list holds it (directly); true when one did.
template <class TGroup, class TItem>
bool TakeOutOfGroups(const TListGruppiLibreria& groups, const TItem* item) {
    for (const auto& group : groups)
        if (auto* own = dynamic_cast<TGroup*>(group.get()))
            if (const int index = own->Items->IndexOf(item); index >= 0) {
                own->Items->Extract(index);
                return true;
            }
    return false;
}

bool GroupsEmpty(const TListGruppiLibreria& groups) {
    for (const auto& group : groups) {
        if (const auto* devices = dynamic_cast<const TGruppoDispositivi*>(group.get());
            devices && devices->Items->Count())
            return false;
        if (const auto* cables = dynamic_cast<const TGruppoCavi*>(group.get());
            cables && cables->Items->Count())
            return false;
    }
    return true;
}

// The identity under which a superseded item is looked up: converted schemas name the main
// catalogue by the conversion library's identity.
QString SupersededLookupId(const QString& libraryId) {
    return libraryId == LibraryIds::Conversion ? LibraryIds::MainCatalogue : libraryId;
}

// ---- reading the used items -------------------------------------------------------------------

// One stored item of a used-item block: its code and library identifier (neither may be empty)
// and the item, read by its class's loader.
template <class TItem>
std::unique_ptr<TItem> ReadStoredItem(TStream& stream, const TCatalogueRegistry<TItem>& registry,
                                      QString& code, QString& libraryId) {
    code = StreamUtil::ReadTaggedString(2, stream);
    if (code.isEmpty()) throw EStreamError();
    libraryId = StreamUtil::ReadTaggedString(3, stream);
    if (libraryId.isEmpty()) throw EStreamError();
    const QString className = StreamUtil::ReadTaggedString(4, stream);
    return registry.Load(className, libraryId, stream);
}

// The end ports of a cable: the ports of its drawn path, or for a cable without drawing the
// ports its path records name on the sheet.
std::array<TPuntoContatto*, 2> CableEnds(const TFoglio& sheet, const TCavo& cable) {
    if (!cable.Path.empty()) return {cable.FirstPort(), cable.LastPort()};
    auto recorded = [&](const TParamCavo* record) -> TPuntoContatto* {
        const auto* end = dynamic_cast<const TParamPuntoContatto*>(record);
        if (!end || !end->Point() || end->DeviceIndex < 0 || end->DeviceIndex >= sheet.Devices().Count())
            return nullptr;
        const TDispositivo& device = sheet.Devices().Item(end->DeviceIndex);
        return device.Points ? device.Points->FindByPositionAndKind(*end->Point()) : nullptr;
    };
    if (cable.PathRecords.empty()) return {nullptr, nullptr};
    return {recorded(cable.PathRecords.front().get()), recorded(cable.PathRecords.back().get())};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The articles in use

std::vector<TArticleKey> UsedArticleKeys(const TProgetto& project, bool cables) {
    std::vector<TArticleKey> keys;
    UsedArticles(project, cables ? bkCableArticle : bkDeviceArticle).ForEach([&](const TArticleKeys::TArticle& article) {
        keys.push_back({article.Code, article.LibraryId});
    });
    return keys;
}

TUsedDeviceItems TProgettoFile::CollectUsedDeviceItems() const {
    TUsedDeviceItems items;
    UsedArticles(*this, bkDeviceArticle).ForEach([&](const TArticleKeys::TArticle& article) {
        TLibreria* library = nullptr;
        TDispositivoLibreria* item = nullptr;
        if (!FindDeviceItem(article.Code, article.LibraryId, true, library, item)) throw EOndaError();
        items.push_back({article.Code, article.LibraryId, item});
    });
    return items;
}

TUsedCableItems TProgettoFile::CollectUsedCableItems() const {
    TUsedCableItems items;
    UsedArticles(*this, bkCableArticle).ForEach([&](const TArticleKeys::TArticle& article) {
        TLibreria* library = nullptr;
        TCavoLibreria* item = nullptr;
        if (!FindCableItem(article.Code, article.LibraryId, true, library, item))
            throw EOndaError(QStringLiteral("Cavo non trovato !!! ") + article.Code + QLatin1Char(' ') +
                             article.LibraryId);
        items.push_back({article.Code, article.LibraryId, item});
    });
    return items;
}

// ---------------------------------------------------------------------------------------------
// The project library

TLibreria& TProgettoFile::CreateProjectLibrary() {
    if (TLibreria* existing = ProjectLibrary()) return *existing;
    auto library = std::make_unique<TLibreria>();
    library->ShortDescription = CaptionText(204);
    library->Description = CaptionText(205);
    library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(CaptionText(206), CaptionText(629)));
    library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(CaptionText(630), CaptionText(631)));
    library->CableGroups->Add(std::make_unique<TGruppoCavi>(CaptionText(207), CaptionText(632)));
    library->CableGroups->Add(std::make_unique<TGruppoCavi>(CaptionText(633), CaptionText(634)));
    SetProjectLibrary(std::move(library));
    return *ProjectLibrary();
}

void TProgettoFile::KeepInProjectLibrary(std::unique_ptr<TDispositivoLibreria> item,
                                         TProjectLibraryGroup group) {
    TLibreria& library = CreateProjectLibrary();
    auto* target = GroupAt<TGruppoDispositivi>(*library.DeviceGroups, group);
    if (!target)
        throw EOndaError(QStringLiteral("The project library has no device group %1").arg(int(group)));
    target->Items->Add(std::move(item));
}

void TProgettoFile::KeepInProjectLibrary(std::unique_ptr<TCavoLibreria> item, TProjectLibraryGroup group) {
    TLibreria& library = CreateProjectLibrary();
    auto* target = GroupAt<TGruppoCavi>(*library.CableGroups, group);
    if (!target)
        throw EOndaError(QStringLiteral("The project library has no cable group %1").arg(int(group)));
    target->Items->Add(std::move(item));
}

// ---------------------------------------------------------------------------------------------
// Reconciliation

namespace {

// An installed item used in place of the stored copy keeps the copy's list price in the price
// override of the article (made when there is none). A copy's price that is no number is none.
void KeepListPrice(TListPrezziProdotto& prices, const TArticoloLibreria& stored,
                   const TArticoloLibreria& installed, const QString& libraryId) {
    if (stored.ListPrice == installed.ListPrice || !std::isfinite(stored.ListPrice)) return;
    TPrezziProdotto* entry = prices.FindPrice(stored.Code, libraryId);
    if (!entry) {
        auto made = std::make_unique<TPrezziProdotto>();
        made->Code = stored.Code;
        made->Library = libraryId;
        entry = prices.AddPrice(std::move(made));
    }
    if (entry) entry->KeptListPrice = FormatUserNumberText(stored.ListPrice);
}

// Reads a used-item block. Each stored item is looked up in the loaded libraries (find gives
// the installed item or nullptr); one that is missing there, or differs, goes to keep with the
// project library's group for it, and one that is the same article to same.
template <class TItem, class TFind, class TKeep, class TSame>
void ReconcileUsedItems(TStream& stream, const TCatalogueRegistry<TItem>& registry, TFind&& find,
                        TKeep&& keep, TSame&& same) {
    const int32_t count = StreamUtil::ReadTaggedInt(1, stream);
    // Each item takes bytes of the stream: a count beyond them ends with the stream.
    for (int32_t i = 0; i < count; ++i) {
        QString code;
        QString libraryId;
        std::unique_ptr<TItem> stored = ReadStoredItem(stream, registry, code, libraryId);
        TItem* installed = find(code, libraryId);
        if (!installed || !stored->SameAs(*installed))
            keep(std::move(stored), installed ? plgModified : plgMissing);
        else
            same(*stored, *installed, libraryId);
    }
}

} // namespace

void TProgettoFile::ReadUsedDeviceItems(TStream& stream) {
    ReconcileUsedItems(
        stream, CatalogueDeviceClasses(),
        [this](const QString& code, const QString& libraryId) {
            TLibreria* library = nullptr;
            TDispositivoLibreria* item = nullptr;
            FindDeviceItem(code, libraryId, false, library, item);
            return item;
        },
        [this](std::unique_ptr<TDispositivoLibreria> item, TProjectLibraryGroup group) {
            KeepInProjectLibrary(std::move(item), group);
        },
        [this](const TDispositivoLibreria& stored, const TDispositivoLibreria& installed,
               const QString& libraryId) {
            // The installed item is used; the cables find its ports by where the copy had them.
            if (FCorrespondences)
                if (auto moved = TDispositivoLibreria::MatchItemPoints(installed, stored))
                    FCorrespondences->push_back({installed.Code, installed.LibraryId, std::move(*moved)});
            KeepListPrice(PriceList(), stored, installed, libraryId);
        });
}

void TProgettoFile::ReadUsedCableItems(TStream& stream) {
    ReconcileUsedItems(
        stream, CatalogueCableClasses(),
        [this](const QString& code, const QString& libraryId) {
            TLibreria* library = nullptr;
            TCavoLibreria* item = nullptr;
            FindCableItem(code, libraryId, false, library, item);
            return item;
        },
        [this](std::unique_ptr<TCavoLibreria> item, TProjectLibraryGroup group) {
            KeepInProjectLibrary(std::move(item), group);
        },
        [this](const TCavoLibreria& stored, const TCavoLibreria& installed, const QString& libraryId) {
            KeepListPrice(PriceList(), stored, installed, libraryId);
        });
}

TPuntoContatto* TProgettoFile::FindCorrespondingPoint(TDispositivo& device, const TPuntoContatto& stored) {
    if (FCorrespondences && device.Points)
        for (const TDispositivoCorrispondente& record : *FCorrespondences) {
            if (record.Code != device.Code || record.LibraryId != device.LibraryId) continue;
            for (const TPuntoCorrispondente& pair : record.Points)
                if (pair.X == stored.X && pair.Y == stored.Y)
                    return pair.Index >= 0 && pair.Index < device.Points->Count()
                               ? &device.Points->Item(pair.Index)
                               : nullptr;
            return nullptr;
        }
    return TProgetto::FindCorrespondingPoint(device, stored);
}

// ---------------------------------------------------------------------------------------------
// Superseded items

void TProgettoFile::BuildSupersededList() {
    FSuperseded.reset();
    const TLibreria* own = ProjectLibrary();
    if (!own) return;
    auto* devices = GroupAt<TGruppoDispositivi>(*own->DeviceGroups, plgModified);
    auto* cables = GroupAt<TGruppoCavi>(*own->CableGroups, plgModified);
    if ((!devices || devices->Items->Count() == 0) && (!cables || cables->Items->Count() == 0)) return;
    std::vector<TArticoloLibreria*> superseded;
    if (const TListLibrerie* libraries = Libraries()) {
        if (devices)
            for (const auto& item : *devices->Items)
                if (const TLibreria* library = libraries->FindLibraryForDevice(
                        SupersededLookupId(item->LibraryId), item->Code, false))
                    if (TDispositivoLibreria* installed = library->FindDevice(item->Code))
                        superseded.push_back(installed);
        if (cables)
            for (const auto& item : *cables->Items)
                if (const TLibreria* library = libraries->FindLibraryForCable(
                        SupersededLookupId(item->LibraryId), item->Code, false))
                    if (TCavoLibreria* installed = library->FindCable(item->Code))
                        superseded.push_back(installed);
    }
    FSuperseded = std::move(superseded);
}

const std::vector<TArticoloLibreria*>* TProgettoFile::GetSupersededItems() const {
    return FSuperseded ? &*FSuperseded : nullptr;
}

bool TProgettoFile::IsSupersededItem(const TArticoloLibreria* item) const {
    return item && FSuperseded &&
           std::find(FSuperseded->begin(), FSuperseded->end(), item) != FSuperseded->end();
}

void TProgettoFile::SetInsertDeviceItem(TDispositivoLibreria* item, TLibreria* library) {
    if (IsSupersededItem(item)) item = nullptr;
    TProgetto::SetInsertDeviceItem(item, item ? library : nullptr);
}

void TProgettoFile::SetInsertCableItem(TCavoLibreria* item, TLibreria* library) {
    if (IsSupersededItem(item)) item = nullptr;
    TProgetto::SetInsertCableItem(item, item ? library : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Clean-ups

void TProgettoFile::DeleteProjectArticles(const std::vector<TArticoloLibreria*>& items) {
    if (items.empty()) return;
    if (TLibreria* own = ProjectLibrary()) {
        // An article still drawn or listed stays: the file could not be written without it.
        const TArticleKeys usedDevices = UsedArticles(*this, bkDeviceArticle);
        const TArticleKeys usedCables = UsedArticles(*this, bkCableArticle);
        for (TArticoloLibreria* item : items) {
            if (auto* device = dynamic_cast<TDispositivoLibreria*>(item)) {
                if (usedDevices.Contains(device->LibraryId, device->Code)) continue;
                if (GetInsertDeviceItem() == device) TProgetto::SetInsertDeviceItem(nullptr, nullptr);
                TakeOutOfGroups<TGruppoDispositivi>(*own->DeviceGroups, device);
            } else if (auto* cable = dynamic_cast<TCavoLibreria*>(item)) {
                if (usedCables.Contains(cable->LibraryId, cable->Code)) continue;
                if (GetInsertCableItem() == cable) TProgetto::SetInsertCableItem(nullptr, nullptr);
                TakeOutOfGroups<TGruppoCavi>(*own->CableGroups, cable);
            }
        }
        if (GroupsEmpty(*own->DeviceGroups) && GroupsEmpty(*own->CableGroups)) {
            if (Libraries() && Libraries()->GetProjectLibrary() == own) Libraries()->ClearProjectLibrary();
            SetProjectLibrary(nullptr);
        }
    }
    BuildSupersededList();
    MarkChanged(true, true);
}

void TProgettoFile::DropMismatchedConnectors() {
    for (const TFoglio* sheet : GetUnfrozenSheets())
        for (const auto& cable : sheet->Cables()) {
            if (!cable->Valid) continue;
            for (TPuntoContatto* port : CableEnds(*sheet, *cable)) {
                if (!port || port->ConnectorCode().isEmpty() || port->ConnectorLibrary().isEmpty()) continue;
                TLibreria* library = nullptr;
                TDispositivoLibreria* item = nullptr;
                FindDeviceItem(port->ConnectorCode(), port->ConnectorLibrary(), true, library, item);
                const auto* connector = dynamic_cast<const TConnettoreLibreria*>(item);
                if (connector && connector->Multiplicity != port->Multiplicity) {
                    port->SetConnector(QString(), QString());
                }
            }
        }
}
