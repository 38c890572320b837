// The find criteria and the search steps over a project's devices and cables.

#include "CriteriRicerca.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Cavi.h"
#include "Dispositivi.h"
#include "Etichette.h"
#include "Figure.h"
#include "Foglio.h"
#include "FormFields.h"
#include "Libreria.h"
#include "Progetto.h"
#include "UIServices.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Pairs an object with the sheet it was collected from, so that a hit can report its sheet without
// searching for it. Both pointers are borrowed from the project.
template <class T> struct TCandidate {
    T* Object;
    TFoglio* Sheet;
};

// Filled anew in every FindNext call and dropped at its end. Two lists keep all devices ahead of
// all cables, whatever sheet they are on.
struct TCandidates {
    std::vector<TCandidate<TDispositivo>> Devices;
    std::vector<TCandidate<TCavo>> Cables;
};

// The top-left corner of the device's symbol (its stored place when it has none).
TPoint DeviceCorner(const TDispositivo& device) {
    if (!device.SymbolFigure) return TPoint{device.X, device.Y};
    // GetExtent takes the maxima before the minima; swapping the arguments would sort by the wrong
    // corner.
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    device.SymbolFigure->Figure().GetExtent(maxX, maxY, minX, minY);
    return TPoint{minX, minY};
}

// The sheet's devices by left edge, then top edge; its cables by the y, then the x of the point
// at half their drawn length; both appended to the candidates.
void AddSheet(TFoglio& sheet, TCandidates& candidates) {
    std::vector<std::pair<TPoint, TDispositivo*>> devices;
    for (const auto& device : sheet.Devices())
        devices.emplace_back(DeviceCorner(*device), device.get());
    // Corners (10,50), (10,20), (5,90) come out as (5,90), (10,20), (10,50). The sort is stable so
    // that devices with the same corner keep the sheet's order: each step rebuilds this list and
    // finds its place by the last hit, so ties must not change places between steps.
    std::stable_sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.X, a.first.Y) < std::pair(b.first.X, b.first.Y);
    });
    for (const auto& [corner, device] : devices)
        candidates.Devices.push_back({device, &sheet});

    std::vector<std::pair<TPoint, TCavo*>> cables;
    for (const auto& cable : sheet.Cables())
        cables.emplace_back(TEtichetta::GetCableAnchor(cable->Path), cable.get());
    // Here Y decides before X, unlike for devices: an anchor at (40,20) comes before one at
    // (10,50).
    std::stable_sort(cables.begin(), cables.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.Y, a.first.X) < std::pair(b.first.Y, b.first.X);
    });
    for (const auto& [anchor, cable] : cables)
        candidates.Cables.push_back({cable, &sheet});
}

// The start sheet if the project still holds it, else the project's current sheet.
TFoglio* EffectiveStartSheet(const TProgetto& project, TFoglio* start, const std::vector<TFoglio*>& sheets) {
    // The stored pointer is only compared, not followed, because the sheet may have been deleted
    // since the criteria were confirmed. The result can be null when the project has no current
    // sheet.
    if (start && std::find(sheets.begin(), sheets.end(), start) != sheets.end()) return start;
    return project.CurrentSheet();
}

// The first position after the object in the list; 0 when the list does not hold it.
template <class T> size_t PositionAfter(const std::vector<TCandidate<T>>& list, const T* object) {
    // A hit at index 2 of three gives 3, the list's size, so the caller's loop ends at once. A
    // null object, or one deleted since the last step, gives 0 and the list is searched from its
    // start.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Object == object) return i + 1;
    return 0;
}

// The name under which a library is offered and compared.
QString LibraryName(const TLibreria& library) {
    return library.ShortDescription;
}

// Sorted without regard to letter case (equal texts of another case next to each other), each
// exact text once, empty texts left out.
QStringList SortedDistinct(QStringList values) {
    values.removeAll(QString());
    // The exact comparison as tie-break puts identical texts side by side, which std::unique needs
    // because it drops only neighbouring repeats: "b", "A", "a", "A" sorts to "A", "A", "a", "b"
    // and leaves "A", "a", "b".
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

} // namespace

void TCriteriRicerca::Reset() {
    Code.clear();
    Article.clear();
    Library.clear();
    DeviceNumber = -1;
    Scope = scProject;
    StartSheet = nullptr;
    Restart();
}

void TCriteriRicerca::Restart() {
    FLastDevice = nullptr;
    FLastCable = nullptr;
}

// Scope and StartSheet do not count: they limit where to look, not what to look for. Device number
// 0 is a criterion, since only -1 means any.
bool TCriteriRicerca::IsEmpty() const {
    return Code.isEmpty() && Article.isEmpty() && Library.isEmpty() && DeviceNumber == -1;
}

// Collects the offered texts by resolving each device and cable to its catalogue item, shows the
// form with the present criteria, and writes to the members only after confirmation.
bool TCriteriRicerca::EditCriteria(TProgetto& project) {
    QStringList libraries, codes, articles;
    const auto offer = [&](const TLibreria* library, const TArticoloLibreria* item) {
        // An object whose article does not resolve adds nothing to the lists.
        if (!item) return;
        codes.append(item->Code);
        articles.append(item->Article);
        if (library) libraries.append(LibraryName(*library));
    };
    for (const TDispositivo* device : project.GetAllDevices()) {
        TLibreria* library = nullptr;
        TDispositivoLibreria* item = nullptr;
        project.FindDeviceItem(device->Code, device->LibraryId, true, library, item);
        offer(library, item);
    }
    for (const TCavo* cable : project.GetAllCables()) {
        TLibreria* library = nullptr;
        TCavoLibreria* item = nullptr;
        project.FindCableItem(cable->Code, cable->LibraryId, true, library, item);
        offer(library, item);
    }

    TFindForm form;
    form.Libraries = SortedDistinct(libraries);
    form.Codes = SortedDistinct(codes);
    form.Articles = SortedDistinct(articles);
    form.Library = Library;
    form.Code = Code;
    form.Article = Article;
    form.DeviceNumber = DeviceNumber;
    form.Scope = Scope;
    if (UIServices().ShowForm(form) != ModalResultOk) return false;

    // Must come before the assignments, which it would otherwise wipe. It also forgets the last
    // hit, so the new search does not continue from the old one.
    Reset();
    StartSheet = project.CurrentSheet();
    Library = form.Library;
    Code = form.Code;
    Article = form.Article;
    DeviceNumber = form.DeviceNumber;
    Scope = form.Scope == scCurrentSheet ? scCurrentSheet : scProject;
    return true;
}

// Rebuilds the candidates on each call and resumes after the remembered hit, so sheets and objects
// added, moved or removed between steps are taken into account.
TCriteriRicerca::TStep TCriteriRicerca::FindNext(TProgetto& project) {
    TStep step;
    // The step still holds its default result, frNoCriteria; the return for an empty candidate
    // list relies on the same default.
    if (IsEmpty()) return step;

    TCandidates candidates;
    const std::vector<TFoglio*> sheets = project.GetAllSheets();
    TFoglio* start = EffectiveStartSheet(project, StartSheet, sheets);
    if (start) AddSheet(*start, candidates);
    // The start sheet is already in the lists, so it is skipped here; otherwise its objects would
    // be found twice.
    if (Scope == scProject)
        for (TFoglio* sheet : sheets)
            if (sheet != start) AddSheet(*sheet, candidates);
    if (candidates.Devices.empty() && candidates.Cables.empty()) return step;

    // The item, its library and the texts it must carry.
    const auto matches = [this](const TLibreria* library, const TArticoloLibreria* item) {
        // Set criteria must all hold together. Without a catalogue item nothing matches, and a
        // library criterion also needs a resolved library.
        if (!item) return false;
        return (Code.isEmpty() || item->Code == Code) && (Article.isEmpty() || item->Article == Article) &&
               (Library.isEmpty() || (library && LibraryName(*library) == Library));
    };

    // A miss leaves the last hit in place, so further calls on an unchanged project keep answering
    // frEndReached until Restart or Reset.
    const bool continuation = FLastDevice || FLastCable;
    step.Result = frNotFound;
    // After a cable hit the devices are already done, so the start index is set to the list's size
    // and the device loop is skipped.
    const size_t firstDevice =
        FLastCable ? candidates.Devices.size() : PositionAfter(candidates.Devices, FLastDevice);
    for (size_t i = firstDevice; i < candidates.Devices.size(); ++i) {
        TDispositivo& device = *candidates.Devices[i].Object;
        // Tested before the catalogue lookup, which is then spared for devices with another
        // number.
        if (DeviceNumber != -1 && device.DeviceNumber != DeviceNumber) continue;
        TLibreria* library = nullptr;
        TDispositivoLibreria* item = nullptr;
        project.FindDeviceItem(device.Code, device.LibraryId, true, library, item);
        if (!matches(library, item)) continue;
        // Setting one pointer and clearing the other keeps at most one hit remembered; the start
        // positions of both loops depend on that.
        FLastDevice = &device;
        FLastCable = nullptr;
        return TStep{frFound, candidates.Devices[i].Sheet, true, &device, nullptr};
    }

    // A device number is no criterion a cable can meet.
    if (DeviceNumber == -1) {
        // With no cable hit yet this is 0, so after the last matching device the search runs on
        // into the first cable within the same call.
        const size_t firstCable = PositionAfter(candidates.Cables, FLastCable);
        for (size_t i = firstCable; i < candidates.Cables.size(); ++i) {
            TCavo& cable = *candidates.Cables[i].Object;
            TLibreria* library = nullptr;
            TCavoLibreria* item = nullptr;
            project.FindCableItem(cable.Code, cable.LibraryId, true, library, item);
            if (!matches(library, item)) continue;
            FLastDevice = nullptr;
            FLastCable = &cable;
            return TStep{frFound, candidates.Cables[i].Sheet, false, nullptr, &cable};
        }
    }
    // With two matches, the first two calls give frFound and the third frEndReached; with none,
    // the first call already gives frNotFound.
    step.Result = continuation ? frEndReached : frNotFound;
    return step;
}

void TFindForm::VisitFields(TFormFields& f) {
    f.Field("Libraries", Libraries);
    f.Field("Codes", Codes);
    f.Field("Articles", Articles);
    f.Field("Library", Library);
    f.Field("Code", Code);
    f.Field("Article", Article);
    f.Field("DeviceNumber", DeviceNumber);
    f.Field("Scope", Scope);
}
