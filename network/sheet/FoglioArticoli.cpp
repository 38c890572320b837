// The sheet's devices and cables and the catalogue items they are made from: devices of the
// insertion item, the items a sheet (or its selection) uses, the substitution of one article
// by another, and the deletion of what was made from given items.

#include "Foglio.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "CavoEdit.h"
#include "Figure.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "Undo.h"
#include "UndoFactory.h"
#include "Utils.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// The object was made from the item: same code, same library identity.
template <class TObject> bool MadeFrom(const TObject& object, const TArticoloLibreria& item) {
    return object.Code == item.Code && object.LibraryId == item.LibraryId;
}

// The object was made from one of the items of class TItem.
template <class TItem, class TObject>
bool MadeFromAny(const TObject& object, const std::vector<TArticoloLibreria*>& items) {
    return std::any_of(items.begin(), items.end(), [&object](const TArticoloLibreria* item) {
        return dynamic_cast<const TItem*>(item) && MadeFrom(object, *item);
    });
}

// The items of the (library identity, code) pairs of the objects (devices or cables, held by
// pointer), each pair once in key order, found with find (the project's own library first);
// EOndaError with message missing for a pair that has none.
template <class TItem, class TObjects>
std::vector<TItem*> ItemsOf(const TObjects& objects, const TProjectLink& project,
                            bool (TProjectLink::*find)(const QString&, const QString&, bool, TLibreria*&,
                                                       TItem*&) const,
                            int missing) {
    std::set<QString> keys;
    for (const auto& object : objects)
        keys.insert(JoinPairKey(object->LibraryId, object->Code));
    std::vector<TItem*> items;
    for (const QString& key : keys) {
        QString libraryId, code;
        SplitPairKey(key, libraryId, code);
        TLibreria* library = nullptr;
        TItem* item = nullptr;
        if (!(project.*find)(code, libraryId, true, library, item) || !item)
            throw EOndaError(MessageText(missing));
        items.push_back(item);
    }
    return items;
}

// The cable a port circle, node or segment belongs to; nullptr for another figure.
TCavo* CableOfPathFigure(TFigure& figure) {
    if (auto* port = dynamic_cast<TPortFigure*>(&figure)) return port->Cable();
    if (auto* node = dynamic_cast<TNodeFigure*>(&figure)) return node->Cable();
    if (auto* segment = dynamic_cast<TSegmentFigure*>(&figure)) return segment->Cable();
    return nullptr;
}

// Moves the element to position index of the owning list (the others keep their order).
template <class TList, class TElement> void PutAtIndex(TList& list, TElement& element, int index) {
    auto all = list.ReleaseAll();
    const auto from =
        std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.get() == &element; });
    if (from != all.end() && index >= 0 && index < static_cast<int>(all.size())) {
        const auto to = all.begin() + index;
        if (to < from)
            std::rotate(to, from, from + 1);
        else
            std::rotate(from, from + 1, to + 1);
    }
    for (auto& e : all)
        list.Add(std::move(e));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Devices of the insertion item

std::unique_ptr<TDispositivo> TFoglio::CreateDeviceFromCurrentItem(int32_t x, int32_t y) {
    if (FFrozen) return nullptr;
    // The insertion item, as the scratch device of an insertion names it.
    const std::unique_ptr<TDispositivo> chosen = FProject.CreateInsertDevice();
    if (!chosen) return nullptr;
    TLibreria* library = nullptr;
    TDispositivoLibreria* item = nullptr;
    if (!FProject.FindDeviceItem(chosen->Code, chosen->LibraryId, true, library, item) || !item)
        return nullptr;
    return CreateDeviceFromItem(*item, library, x, y);
}

TDispositivo* TFoglio::CreateDeviceAt(int32_t x, int32_t y) {
    std::unique_ptr<TDispositivo> device = CreateDeviceFromCurrentItem(x, y);
    return device ? &FDevices->Add(std::move(device)) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The items a sheet uses

std::vector<TDispositivoLibreria*> TFoglio::GetDeviceItems() const {
    if (FFrozen) return {};
    return ItemsOf(*FDevices, FProject, &TProjectLink::FindDeviceItem, 109);
}

std::vector<TDispositivoLibreria*> TFoglio::GetSelectedDeviceItems() const {
    if (FFrozen) return {};
    return ItemsOf(SelectedDevices(), FProject, &TProjectLink::FindDeviceItem, 109);
}

std::vector<TCavoLibreria*> TFoglio::GetCableItems() const {
    if (FFrozen) return {};
    return ItemsOf(*FCables, FProject, &TProjectLink::FindCableItem, 110);
}

std::vector<TCavoLibreria*> TFoglio::GetSelectedCableItems() const {
    if (FFrozen || !FDrawing) return {};
    std::vector<const TCavo*> cables;
    for (TFigure* figure : FDrawing->SelectedFigures())
        if (auto* segment = dynamic_cast<TSegmentFigure*>(figure);
            segment && segment->Cable() && segment->Cable()->Valid)
            cables.push_back(segment->Cable());
    return ItemsOf(cables, FProject, &TProjectLink::FindCableItem, 110);
}

// ---------------------------------------------------------------------------------------------
// Device substitution

TDispositivo& TFoglio::ReplaceDevice(TDispositivo& device, const TDispositivoLibreria& item,
                                     const TLibreria* library,
                                     const std::function<void(TDispositivo& replacement)>& beforeFreeing) {
    const int index = FDevices->IndexOf(&device);
    if (index < 0) throw EOndaError();
    int32_t left = device.X, top = device.Y;
    if (device.SymbolFigure) {
        int32_t maxX = 0, maxY = 0;
        device.SymbolFigure->Figure().GetExtent(maxX, maxY, left, top);
    }
    if (device.DeviceLabel) device.DeviceLabel->StorePosition();

    std::unique_ptr<TDispositivo> made = CreateDeviceFromItem(item, library, left, top);
    if (!made) throw EOndaError(MessageText(109));
    TDispositivo& replacement = FDevices->Add(std::move(made));
    bool connectionsMoved = false;
    try {
        std::unique_ptr<TParamDispositivo> snapshot = device.GetParams();
        if (!snapshot) {
            snapshot = std::make_unique<TParamDispositivo>();
            device.FillParams(*snapshot);
        }
        replacement.SetParams(*snapshot);
        snapshot.reset();
        replacement.ApplyOrientation();
        if (FDrawing)
            replacement.AttachLabelFigure(slText, *FDrawing);
        else if (replacement.DeviceLabel)
            replacement.DeviceLabel->SetOwner(&replacement);
        replacement.RefreshLabel();
        replacement.DeviceNumber = device.DeviceNumber;
        device.Points->MoveConnectionsTo(*replacement.Points);
        connectionsMoved = true;
        // A port the new article has not at that place lets its cable end go (a node stays
        // there): no path may keep a circle that is about to be freed.
        for (const auto& port : *device.Points)
            if (port->Figure && port->Figure->Cable()) DisconnectCableEnd(true, *port->Figure);
        if (beforeFreeing) beforeFreeing(replacement);
    } catch (...) {
        if (connectionsMoved) replacement.Points->MoveConnectionsTo(*device.Points);
        RemoveDevice(replacement);
        throw;
    }

    // The new figures take the places of the old ones in the drawing order, and the new device
    // the old one's place in the list, so that the sheet's record keeps its order.
    if (FDrawing) {
        std::vector<std::pair<TFigure*, TFigure*>> places{
            {FigureOf(device.SymbolFigure), FigureOf(replacement.SymbolFigure)}};
        for (int i = 0; i < std::min(device.Points->Count(), replacement.Points->Count()); ++i)
            places.emplace_back(FigureOf(device.Points->Item(i).Figure),
                                FigureOf(replacement.Points->Item(i).Figure));
        if (device.DeviceLabel && replacement.DeviceLabel)
            places.emplace_back(FigureOf(device.DeviceLabel->TextFigure),
                                FigureOf(replacement.DeviceLabel->TextFigure));
        for (const auto& [old, now] : places) {
            const int a = old ? FDrawing->IndexOfFigure(old) : -1;
            const int b = now ? FDrawing->IndexOfFigure(now) : -1;
            if (a >= 0 && b >= 0) FDrawing->ExchangeFigures(a, b);
        }
    }
    PutAtIndex(*FDevices, replacement, index);

    RemoveDevice(device);
    if (FDrawing) FDrawing->Refresh();
    return replacement;
}

void TFoglio::SubstituteDevice(TDispositivo& device, const TDispositivoLibreria& newItem) {
    if (EditingRefused()) return;
    FProject.MarkChanged(true, true);
    const TListLibrerie* libraries = FProject.Libraries();
    const TLibreria* library = libraries ? libraries->FindLibraryOfDevice(&newItem, true) : nullptr;
    ReplaceDevice(device, newItem, library, [this, &device](TDispositivo& replacement) {
        if (TUndoFactory* undo = FProject.UndoRecorder())
            FProject.AddUndo(undo->MakeDeviceReplaced(*this, replacement, device));
    });
}

void TFoglio::SubstituteDevicesInList(const std::vector<TDispositivo*>& devices,
                                      const TDispositivoLibreria& oldItem,
                                      const TDispositivoLibreria& newItem) {
    if (EditingRefused()) return;
    InUndoGroup(MessageText(102), [&] {
        for (TDispositivo* device : devices) {
            if (FDevices->IndexOf(device) < 0) continue;
            FProject.MarkChanged(true, true);
            if (MadeFrom(*device, oldItem)) SubstituteDevice(*device, newItem);
        }
    });
}

void TFoglio::SubstituteAllDevices(const TDispositivoLibreria& oldItem, const TDispositivoLibreria& newItem) {
    std::vector<TDispositivo*> devices;
    for (const auto& device : *FDevices)
        devices.push_back(device.get());
    SubstituteDevicesInList(devices, oldItem, newItem);
}

void TFoglio::SubstituteSelectedDevices(const TDispositivoLibreria& oldItem,
                                        const TDispositivoLibreria& newItem) {
    SubstituteDevicesInList(SelectedDevices(), oldItem, newItem);
}

// ---------------------------------------------------------------------------------------------
// Cable substitution

void TFoglio::SubstituteCablesInList(const std::vector<TCavo*>& cables, const TCavoLibreria& oldItem,
                                     const TCavoLibreria& newItem) {
    if (EditingRefused()) return;
    InUndoGroup(MessageText(103), [&] {
        for (TCavo* cable : cables) {
            const int index = FCables->IndexOf(cable);
            if (index < 0) continue;
            FProject.MarkChanged(true, true);
            if (!MadeFrom(*cable, oldItem)) continue;
            std::unique_ptr<TCavo> made =
                CavoEdit::ReplaceByCatalogueItem(*this, newItem.Code, *cable, newItem.LibraryId);
            FProject.RecordReplacement(*this, *made, *cable);
            made->SetValid();
            TCavo& replacement = FCables->Add(std::move(made));
            PutAtIndex(*FCables, replacement, index);
            // Its path and label went to the replacement.
            FCables->Extract(FCables->IndexOf(cable));
        }
    });
    if (FDrawing) FDrawing->Refresh();
}

void TFoglio::SubstituteAllCables(const TCavoLibreria& oldItem, const TCavoLibreria& newItem) {
    std::vector<TCavo*> cables;
    for (const auto& cable : *FCables)
        cables.push_back(cable.get());
    SubstituteCablesInList(cables, oldItem, newItem);
}

void TFoglio::SubstituteSelectedCables(const TCavoLibreria& oldItem, const TCavoLibreria& newItem) {
    std::vector<TCavo*> cables;
    if (FDrawing)
        for (TFigure* figure : FDrawing->SelectedFigures())
            if (TCavo* cable = CableOfPathFigure(*figure);
                cable && std::find(cables.begin(), cables.end(), cable) == cables.end())
                cables.push_back(cable);
    SubstituteCablesInList(cables, oldItem, newItem);
}

// ---------------------------------------------------------------------------------------------
// Deleting what was made from items

void TFoglio::DeleteObjectsOfItems(const std::vector<TArticoloLibreria*>& items) {
    if (FFrozen || !FDrawing) return;
    FDrawing->DeselectAllLayers();
    std::vector<TFigure*> figures;
    for (const auto& device : *FDevices)
        if (device->SymbolFigure && MadeFromAny<TDispositivoLibreria>(*device, items))
            figures.push_back(&device->SymbolFigure->Figure());
    // The segments and nodes of a cable: its port circles would select their devices.
    for (const auto& cable : *FCables)
        if (MadeFromAny<TCavoLibreria>(*cable, items))
            for (TFigure* figure : cable->Path)
                if (!dynamic_cast<TPortFigure*>(figure)) figures.push_back(figure);
    if (figures.empty()) return;
    FDrawing->SelectFigures(figures);
    // The test points and the figures go in one undo step.
    InUndoGroup(MessageText(92), [this] { DeleteSelection(false); });
}
