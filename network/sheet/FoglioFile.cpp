// The sheet's record: writing it, reading it back (devices and cables re-created from their
// catalogue items, the free figures of the drawing, the test points, the stacking order of the
// figures, the sheet's own bill of materials and prices), and the device and cable loaders that
// the clipboard, the templates and undo share.

#include "Foglio.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "CavoEdit.h"
#include "Figure.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "PercorsoCavo.h"
#include "TestPoint.h"
#include "UIServices.h"

#include <algorithm>
#include <unordered_map>

// A device re-created from a record: the new device, and what its record held that the
// stacking order follows (the number of ports, whether it had a label).
struct TFoglio::TLoadedDevice {
    TDispositivo* Device = nullptr;
    int StoredPorts = 0;
    bool StoredLabel = false;
};

// A cable re-created from a record, with the same for its path and label.
struct TFoglio::TLoadedCable {
    TCavo* Cable = nullptr;
    bool StoredLabel = false;
};

namespace {

// The layers whose figures the sheet record keeps, in record order.
constexpr std::array<int, 3> FreeLayers{slTextDraw, slDraw, slSfondo};

// The number of figures a figure block holds (its first field, tag 1); 0 for an empty block.
int64_t BlockFigureCount(const QByteArray& block) {
    if (block.isEmpty()) return 0;
    TMemoryStream in(block);
    const int32_t count = StreamUtil::ReadTaggedInt(1, in);
    if (count < 0) throw EStreamError();
    return count;
}

TFigure* LabelFigureOf(const TEtichetta* label) {
    return label ? FigureOf(label->TextFigure) : nullptr;
}

// The stacking key of a stored position is its six digits with leading zeros, ordered as text.
// Below 1,000,000 that is the order of the numbers, so only larger positions build the text.
bool StackingKeyLess(int32_t a, int32_t b) {
    constexpr int32_t SixDigits = 1000000;
    if (a < SixDigits && b < SixDigits) return a < b;
    auto key = [](int32_t position) { return QStringLiteral("%1").arg(position, 6, 10, QLatin1Char('0')); };
    return key(a) < key(b);
}

// The catalogue item a look-up found (item is read after the look-up has filled it); without
// one message 111 is shown and the message numbered raised is raised.
template <class TItem> TItem& FoundItem(bool found, TItem* const& item, int raised) {
    if (!found || !item) {
        UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(111), TMsgButtons::Ok);
        throw EOndaError(MessageText(raised));
    }
    return *item;
}

// The first and last stored path elements are port ends.
bool StoredEndsAtPorts(const std::vector<std::unique_ptr<TParamCavo>>& records) {
    return !records.empty() && dynamic_cast<const TParamPuntoContatto*>(records.front().get()) &&
           dynamic_cast<const TParamPuntoContatto*>(records.back().get());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void TFoglio::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedString(3, stream, Name);
    StreamUtil::WriteTaggedInt(4, stream, Orientation);
    StreamUtil::WriteTaggedInt(5, stream, Paper);
    StreamUtil::WriteTaggedInt(6, stream, CustomHeight);
    StreamUtil::WriteTaggedInt(7, stream, CustomWidth);
    StreamUtil::WriteTaggedInt(8, stream, RightMargin);
    StreamUtil::WriteTaggedInt(9, stream, LeftMargin);
    StreamUtil::WriteTaggedInt(10, stream, TopMargin);
    StreamUtil::WriteTaggedInt(11, stream, BottomMargin);
    StreamUtil::WriteTaggedInt(12, stream, Scale);
    StreamUtil::WriteTaggedString(13, stream, Description);
    StreamUtil::WriteTaggedInt(14, stream, QuantityMultiplier);
    StreamUtil::WriteTaggedBool(15, stream, FFrozen);

    FDevices->SaveToStream(stream, true, false);
    FCables->SaveToStream(*FDevices, stream, false, true);
    for (size_t k = 0; k < FreeLayers.size(); ++k) {
        TMemoryStream block(FDrawing ? FDrawing->StoreLayerBlock(FreeLayers[k]) : FLayerBlocks[k]);
        StreamUtil::WriteTaggedStream(7, stream, block);
    }
    const std::vector<TTestPoint*> testPoints = GetTestPoints();
    StreamUtil::WriteTaggedInt(1, stream, static_cast<int32_t>(testPoints.size()));
    for (const TTestPoint* testPoint : testPoints)
        testPoint->SaveToStream(stream);
    SaveStackingOrder(stream);
    FMaterials->SaveToStream(stream);
    FCustomProducts->SaveToStream(stream);
    FPrices->SaveToStream(stream);
}

void TFoglio::SaveStackingOrder(TStream& stream) const {
    std::unordered_map<const TFigure*, int32_t> positions;
    if (FDrawing)
        for (int i = 0; i < FDrawing->FigureCount(); ++i)
            positions.emplace(FDrawing->FigureAt(i), i);
    std::vector<std::pair<uint8_t, int32_t>> order;
    auto write = [&](uint8_t tag, const TFigure* figure) {
        const auto at = figure ? positions.find(figure) : positions.end();
        order.emplace_back(tag, at == positions.end() ? -1 : at->second);
    };
    for (const auto& device : *FDevices) {
        write(1, FigureOf(device->SymbolFigure));
        for (const auto& port : *device->Points)
            write(2, FigureOf(port->Figure));
        if (device->DeviceLabel) write(3, LabelFigureOf(device->DeviceLabel.get()));
    }
    for (const auto& cable : *FCables) {
        if (!cable->Path.empty())
            for (const TFigure* figure : cable->Path)
                write(4, figure);
        else
            for (size_t i = 0; i < cable->PathRecords.size(); ++i)
                write(4, nullptr);
        if (cable->Label) write(5, LabelFigureOf(cable->Label.get()));
    }
    for (size_t k = 0; k < FreeLayers.size(); ++k) {
        const auto tag = static_cast<uint8_t>(6 + k);
        if (FDrawing)
            for (const TFigure* figure : FDrawing->FiguresOfLayer(FreeLayers[k]))
                write(tag, figure);
        else
            for (int64_t i = BlockFigureCount(FLayerBlocks[k]); i > 0; --i)
                write(tag, nullptr);
    }
    for (const TTestPoint* testPoint : GetTestPoints())
        write(9, FigureOf(testPoint->Figure));
    // Without a drawing the positions read are written back as long as the sheet still has the
    // figures they were read for.
    if (!FDrawing && std::equal(order.begin(), order.end(), FStoredOrder.begin(), FStoredOrder.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }))
        order = FStoredOrder;
    for (const auto& [tag, position] : order)
        StreamUtil::WriteTaggedInt(tag, stream, position);
}

// ---------------------------------------------------------------------------------------------
// Reading

std::unique_ptr<TFoglio> TFoglio::LoadFromStream(TProjectLink& project, TSheetDrawingFactory* drawingParent,
                                                 TStream& stream, TStatusPanel* panel1,
                                                 TStatusPanel* panel2) {
    auto sheet = std::make_unique<TFoglio>(project, panel1, panel2, drawingParent);
    StreamUtil::ReadHeader(stream, sheet->ClassName());
    sheet->Name = StreamUtil::ReadTaggedString(3, stream);
    sheet->Orientation = StreamUtil::ReadTaggedInt(4, stream);
    sheet->Paper = StreamUtil::ReadTaggedInt(5, stream);
    sheet->CustomHeight = StreamUtil::ReadTaggedInt(6, stream);
    sheet->CustomWidth = StreamUtil::ReadTaggedInt(7, stream);
    sheet->RightMargin = CheckedCoordinate(StreamUtil::ReadTaggedInt(8, stream));
    sheet->LeftMargin = CheckedCoordinate(StreamUtil::ReadTaggedInt(9, stream));
    sheet->TopMargin = CheckedCoordinate(StreamUtil::ReadTaggedInt(10, stream));
    sheet->BottomMargin = CheckedCoordinate(StreamUtil::ReadTaggedInt(11, stream));
    sheet->Scale = StreamUtil::ReadTaggedInt(12, stream);
    sheet->Description = StreamUtil::ReadTaggedString(13, stream);
    sheet->QuantityMultiplier = StreamUtil::ReadTaggedInt(14, stream);
    const bool frozen = StreamUtil::ReadTaggedBool(15, stream);
    sheet->ApplyPageSetup();

    const std::vector<TLoadedDevice> devices = sheet->LoadDevices(stream, false, true);
    std::vector<TDispositivo*> deviceList;
    deviceList.reserve(devices.size());
    for (const TLoadedDevice& loaded : devices)
        deviceList.push_back(loaded.Device);
    const std::vector<TLoadedCable> cables = sheet->LoadCables(stream, deviceList, false);

    std::array<std::vector<TFigure*>, 3> layerFigures;
    std::array<int64_t, 3> layerCounts{};
    for (size_t k = 0; k < FreeLayers.size(); ++k) {
        TMemoryStream block;
        StreamUtil::ReadTaggedStream(7, stream, block);
        layerCounts[k] = BlockFigureCount(block.Bytes());
        if (sheet->FDrawing)
            layerFigures[k] = sheet->FDrawing->LoadLayerBlock(FreeLayers[k], block.Bytes());
        else
            sheet->FLayerBlocks[k] = block.Bytes();
    }
    // The background block's figures become background figures at the back; the stacking order
    // read below puts every figure where it was stored. The drawing is not yet read-only: a
    // frozen sheet's freezes at the end.
    if (sheet->FDrawing) sheet->FDrawing->SetFiguresAsBackground(layerFigures[2], true);

    // Test points, each on the port its record names.
    const int32_t testPointCount = StreamUtil::ReadTaggedInt(1, stream);
    for (int32_t i = 0; i < testPointCount; ++i) {
        const std::unique_ptr<TParamTestPoint> params = TTestPoint::LoadParamsFromStream(stream);
        if (params->DeviceIndex < 0 || params->DeviceIndex >= sheet->FDevices->Count()) throw EStreamError();
        TDispositivo& device = sheet->FDevices->Item(params->DeviceIndex);
        if (params->PointIndex < 0 || params->PointIndex >= device.Points->Count()) throw EStreamError();
        TTestPoint::Create(device.Points->Item(params->PointIndex), *params);
    }
    // A font that is not installed keeps its name (it is drawn with a fallback): a save
    // writes the fonts the file held.
    sheet->LoadStackingOrder(stream, devices, cables, layerFigures, layerCounts, testPointCount);

    TBillProject* bills = project.BillProject();
    if (!bills) throw EOndaError(QStringLiteral("The project cannot read a sheet's bill of materials"));
    sheet->FMaterials = TListaMateriali::LoadFromStream(stream, *bills);
    sheet->FMaterials->Owner = sheet.get();
    sheet->FCustomProducts = TListProdottiPersonalizzati::LoadFromStream(stream);
    sheet->FPrices = TListPrezziProdotto::LoadFromStream(stream);
    sheet->SetFrozen(frozen, false);
    return sheet;
}

std::vector<TDispositivo*> TFoglio::LoadDevicesFromStream(TStream& stream, bool restoreUIDs,
                                                          bool keepDeviceNumbers) {
    std::vector<TDispositivo*> result;
    for (const TLoadedDevice& loaded : LoadDevices(stream, restoreUIDs, keepDeviceNumbers))
        result.push_back(loaded.Device);
    return result;
}

std::vector<TFoglio::TLoadedDevice> TFoglio::LoadDevices(TStream& stream, bool restoreUIDs,
                                                         bool keepDeviceNumbers) {
    const std::unique_ptr<TListDispositivi> holders = TListDispositivi::LoadFromStream(stream);
    std::vector<TLoadedDevice> loaded;
    // Devices of one article share its symbol as it was read once.
    struct TSymbolReuse {
        TSheetDrawing* Drawing;
        explicit TSymbolReuse(TSheetDrawing* drawing) : Drawing(drawing) {
            if (Drawing) Drawing->ReuseReadSymbols(true);
        }
        ~TSymbolReuse() {
            if (Drawing) Drawing->ReuseReadSymbols(false);
        }
        TSymbolReuse(const TSymbolReuse&) = delete;
        TSymbolReuse& operator=(const TSymbolReuse&) = delete;
    } reuse(FDrawing.get());
    try {
        for (const auto& holder : *holders) {
            TLibreria* library = nullptr;
            TDispositivoLibreria* found = nullptr;
            const TDispositivoLibreria& item = FoundItem(
                FProject.FindDeviceItem(holder->Code, holder->LibraryId, true, library, found), found, 111);
            std::unique_ptr<TDispositivo> created = CreateDeviceFromItem(item, library, holder->X, holder->Y);
            if (!created) throw EOndaError(MessageText(111)); // a frozen sheet takes no device
            TDispositivo& device = *created;
            if (std::unique_ptr<TParamDispositivo> snapshot = holder->GetParams())
                device.SetParams(*snapshot);
            device.ApplyLoadedConnectors();
            FDevices->Add(std::move(created));
            loaded.push_back({&device, holder->LoadedConnectors ? int(holder->LoadedConnectors->size()) : 0,
                              holder->DeviceLabel != nullptr});
            device.ApplyOrientation();
            if (FDrawing)
                device.AttachLabelFigure(slText, *FDrawing);
            else if (device.DeviceLabel)
                device.DeviceLabel->SetOwner(&device);
            if (keepDeviceNumbers) device.DeviceNumber = holder->DeviceNumber;
            if (restoreUIDs) device.RestoreUIDs(*holder);
        }
    } catch (...) {
        // Nothing of the record stays on the sheet.
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
            RemoveDevice(*it->Device);
        throw;
    }
    return loaded;
}

std::vector<TCavo*> TFoglio::LoadCablesFromStream(TStream& stream, const std::vector<TDispositivo*>& devices,
                                                  bool byUID) {
    std::vector<TCavo*> result;
    for (const TLoadedCable& loaded : LoadCables(stream, devices, byUID))
        result.push_back(loaded.Cable);
    return result;
}

std::vector<TFoglio::TLoadedCable>
TFoglio::LoadCables(TStream& stream, const std::vector<TDispositivo*>& devices, bool byUID) {
    const std::unique_ptr<TListCavi> stored =
        TListCavi::LoadFromStream(stream, byUID, byUID ? -1 : static_cast<int>(devices.size()));

    // Port circles by their UIDs, for a path that names its ports by UID.
    std::unordered_map<QString, TPortFigure*> circlesByUID;
    if (byUID)
        for (const auto& device : *FDevices)
            for (const auto& port : *device->Points)
                if (port->Figure) circlesByUID.emplace(GetUID(port->Figure->Figure()), port->Figure);

    std::vector<TLoadedCable> loaded;
    try {
        for (const auto& source : *stored) {
            TLibreria* library = nullptr;
            TCavoLibreria* found = nullptr;
            const TCavoLibreria& item = FoundItem(
                FProject.FindCableItem(source->Code, source->LibraryId, true, library, found), found, 113);
            std::unique_ptr<TCavo> cable = item.CreateCable(FCables.get());
            if (!cable) throw EOndaError(MessageText(113));
            cable->LibraryId = FProject.LibraryIdFor(item, library);
            if (std::unique_ptr<TParametriCavo> snapshot = source->GetParams()) cable->SetParams(*snapshot);

            const QStringList* uids =
                source->StoredUIDs && source->StoredUIDs->size() == int(source->PathRecords.size()) + 3
                    ? &*source->StoredUIDs
                    : nullptr;
            auto portFor = [&](int index, const TParamPuntoContatto& element) -> TPortFigure* {
                if (byUID && uids) {
                    const auto at = circlesByUID.find(uids->at(index + 1));
                    if (at != circlesByUID.end()) return at->second;
                }
                if (element.DeviceIndex < 0 || element.DeviceIndex >= int(devices.size()) || !element.Point())
                    return nullptr;
                TPuntoContatto* port = FProject.FindCorrespondingPoint(
                    *devices[static_cast<size_t>(element.DeviceIndex)], *element.Point());
                return port ? port->Figure : nullptr;
            };
            const bool endsAtPorts = StoredEndsAtPorts(source->PathRecords);
            if (FDrawing) {
                FDrawing->BuildCablePath(source->PathRecords, *cable, portFor);
            } else {
                // Without a drawing the path stays as its records (the list reader bounded their
                // device indexes).
                cable->PathRecords = std::move(source->PathRecords);
            }
            TCavo& added = FCables->Add(std::move(cable));
            loaded.push_back({&added, source->Label != nullptr});
            if (FDrawing ? CavoEdit::EndsAtPorts(added) : endsAtPorts) added.SetValid();
            if (FDrawing)
                CavoEdit::AttachLabelFigure(added, slText, *FDrawing);
            else if (added.Label)
                added.Label->SetOwner(&added);
            if (byUID) TCavo::ApplyStoredUIDs(*source, added);
        }
    } catch (...) {
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
            CavoEdit::DeleteWithFigures(*it->Cable);
        throw;
    }
    return loaded;
}

void TFoglio::LoadStackingOrder(TStream& stream, const std::vector<TLoadedDevice>& devices,
                                const std::vector<TLoadedCable>& cables,
                                const std::array<std::vector<TFigure*>, 3>& layerFigures,
                                const std::array<int64_t, 3>& layerCounts, int32_t testPointCount) {
    // Each rebuilt figure is keyed by the position its record gave it; a figure without a
    // drawing, or written as not in the figure list (-1), gets no key.
    std::vector<std::pair<int32_t, TFigure*>> keyed;
    auto read = [&](uint8_t tag, TFigure* figure) {
        const int32_t position = StreamUtil::ReadTaggedInt(tag, stream);
        if (!FDrawing) FStoredOrder.emplace_back(tag, position);
        if (figure && position >= 0) keyed.emplace_back(position, figure);
    };
    for (const TLoadedDevice& loaded : devices) {
        const TDispositivo& device = *loaded.Device;
        read(1, FigureOf(device.SymbolFigure));
        for (int i = 0; i < loaded.StoredPorts; ++i)
            read(2, i < device.Points->Count() ? FigureOf(device.Points->Item(i).Figure) : nullptr);
        if (loaded.StoredLabel) read(3, LabelFigureOf(device.DeviceLabel.get()));
    }
    for (const TLoadedCable& loaded : cables) {
        const TCavo& cable = *loaded.Cable;
        const size_t count = cable.Path.empty() ? cable.PathRecords.size() : cable.Path.size();
        for (size_t i = 0; i < count; ++i) {
            TFigure* figure = cable.Path.empty() ? nullptr : cable.Path[i];
            // A port circle was placed with its device.
            read(4, dynamic_cast<TPortFigure*>(figure) ? nullptr : figure);
        }
        if (loaded.StoredLabel) read(5, LabelFigureOf(cable.Label.get()));
    }
    for (size_t k = 0; k < layerFigures.size(); ++k)
        for (int64_t i = 0; i < layerCounts[k]; ++i)
            read(static_cast<uint8_t>(6 + k),
                 i < int64_t(layerFigures[k].size()) ? layerFigures[k][static_cast<size_t>(i)] : nullptr);
    const std::vector<TTestPoint*> testPoints = GetTestPoints();
    for (int32_t i = 0; i < testPointCount; ++i)
        read(9,
             i < int32_t(testPoints.size()) ? FigureOf(testPoints[static_cast<size_t>(i)]->Figure) : nullptr);
    if (!FDrawing) return;

    // The r-th smallest key goes to position r; the figures without a key end up after them.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return StackingKeyLess(a.first, b.first); });
    std::unordered_map<TFigure*, int> index;
    index.reserve(size_t(FDrawing->FigureCount()));
    for (int i = 0; i < FDrawing->FigureCount(); ++i)
        index.emplace(FDrawing->FigureAt(i), i);
    // Positions below r hold the figures placed so far, so a figure met again is below r.
    int r = 0;
    for (const auto& [key, figure] : keyed) {
        const auto at = index.find(figure);
        if (at == index.end() || at->second < r) continue;
        const int current = at->second;
        if (current != r) {
            TFigure* other = FDrawing->FigureAt(r);
            FDrawing->ExchangeFigures(r, current);
            index[other] = current;
            at->second = r;
        }
        ++r;
    }
}
