// The sheet's editing commands on the selection of its drawing: copy to the clipboard, cut,
// paste (with a growing offset or at a point) and delete, with the selection record they
// share with the object templates, the cutting of the cables that lose figures to a deletion
// and the new names of pasted links between sheets.
//
// Pasting reads the whole record into detached objects first: a damaged or foreign record
// changes nothing on the sheet.

#include "Foglio.h"

#include "CatalogoCavi.h"
#include "CavoEdit.h"
#include "Clipboard.h"
#include "Collegamenti.h"
#include "Figure.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "StreamUtil.h"
#include "TestPoint.h"
#include "UIServices.h"
#include "Undo.h"
#include "UndoFactory.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

// The clipboard format of a selection record.
uint16_t DevicesFormat() {
    // CopyToClipboard and PasteFromClipboard both get the format here, so a change of this name
    // makes a running older copy's data invisible to the paste.
    return RegisterClipboardFormat(QStringLiteral("Ondaschema Devices"));
}

// Each paste after a copy lands this much further right and down.
constexpr int64_t PasteStep = 10;

// These two words are stored in the record itself: writeLabel writes them and ReadLabelEntry
// accepts nothing else. They are data, not interface text, and must not be translated.
const QString LabelYes = QStringLiteral("si");
const QString LabelNo = QStringLiteral("no");

// The layers whose selected figures a selection record keeps, in record order.
constexpr int FreeTextLayer = slTextDraw;
constexpr int FreeDrawLayer = slDraw;

// A null pointer is not a port, since dynamic_cast of null yields null.
// ApplySelectionStackingOrder relies on this when a stored path place has no figure.
bool IsPort(const TFigure* figure) {
    return dynamic_cast<const TPortFigure*>(figure) != nullptr;
}

// The number of figures of a figure block's content (its first field); 0 for none.
int64_t BlockCount(const QByteArray& block) {
    // An empty block is valid: WriteSelectionRecord stores one when the sheet has no drawing.
    if (block.isEmpty()) return 0;
    TMemoryStream in(block);
    const int32_t count = StreamUtil::ReadTaggedInt(1, in);
    // The count later drives the read loops of ParseSelectionRecord, so it may not exceed the
    // bytes of the block: in a block of 40 bytes a count of 41 is refused, as is a negative one.
    if (count < 0 || count > block.size()) throw EStreamError();
    return count;
}

// The figure's UID, "" for a figure that carries none.
QString FigureUID(const TFigure& figure) {
    // The blank for a figure without UID keeps its place in the order list of
    // CutAndDeleteSelection, where the index of an entry is the position in the drawing.
    return dynamic_cast<const TUIDCarrier*>(&figure) ? GetUID(figure) : QString();
}

// A list of the sheet that lends the objects it holds for a record: the sheet's list keeps
// owning them and they go back to it whatever happens.
template <class TList, class TItem> class TBorrowedList {
public:
    // While the loan lasts, two lists hold a unique_ptr to the same object. No item may be freed
    // or removed from either list before GiveBack has run.
    TBorrowedList(TList& owner, const std::vector<TItem*>& items) : FOwner(owner) {
        FList.Sheet = owner.Sheet;
        try {
            for (TItem* item : items)
                FList.Add(std::unique_ptr<TItem>(item));
        } catch (...) {
            // The destructor does not run for an object whose constructor threw, so the items
            // added so far must be given back here, or FList would free objects the sheet still
            // owns.
            GiveBack();
            throw;
        }
    }
    ~TBorrowedList() { GiveBack(); }
    TBorrowedList(const TBorrowedList&) = delete;
    TBorrowedList& operator=(const TBorrowedList&) = delete;
    TList& List() { return FList; }

private:
    // Undoes the loan without freeing anything: Owner points to the sheet's list again, which
    // SelectedDevices tests for, and release drops the second ownership. After a first call FList
    // is empty.
    void GiveBack() {
        for (auto& item : FList.ReleaseAll()) {
            item->Owner = &FOwner;
            (void)item.release();
        }
    }

    // The lending list is held by reference and must outlive the loan.
    TList& FOwner;
    TList FList;
};

} // namespace

// What a selection record holds, as far as its stacking order follows it: per device the
// number of its stored ports, per cable the number of its stored path elements, and the
// number of figures of each figure block. ParseSelectionRecord also keeps the detached
// devices and cables it read.
struct TFoglio::TSelectionRecord {
    std::unique_ptr<TListDispositivi> Devices;
    std::unique_ptr<TListCavi> Cables;
    // Entry i belongs to device i of the record. The number comes from the stored data and may
    // differ from the ports of the device made from it, so the read loops go by this number.
    std::vector<int> Ports;
    // Entry i belongs to cable i and plays the same part for the path as Ports does for the
    // devices.
    std::vector<int> PathLengths;
    int64_t TextCount = 0;
    int64_t DrawCount = 0;
};

// ---------------------------------------------------------------------------------------------
// The edit menu

void TFoglio::InUndoGroup(const QString& caption, const std::function<void()>& edit) {
    // The answer is kept for the whole call, so that the begin and the end of the group stay
    // paired even if edit changes what UndoOn returns.
    const bool undo = UndoOn();
    if (undo) FProject.BeginUndoGroup(caption, *this);
    try {
        edit();
    } catch (...) {
        // The group is closed on failure too, or later edits would land in it. The exception still
        // reaches the caller.
        if (undo) FProject.EndUndoGroup();
        throw;
    }
    if (undo) FProject.EndUndoGroup();
}

void TFoglio::CopyCommand() {
    if (EditingRefused()) return;
    CopyToClipboard();
    // The first paste after a copy is shifted by one step and the next by two: 10, then 20.
    PasteCount = 1;
}

void TFoglio::PasteCommand() {
    if (!EditingRefused()) PasteWithOffset();
}

void TFoglio::CutCommand() {
    if (EditingRefused()) return;
    CutSelection();
    // With a count of 0 PasteWithOffset neither shifts nor counts up, so pastes after a cut land
    // where the figures were until the next copy command. CutSelection copies through
    // CopyToClipboard, which leaves the count alone.
    PasteCount = 0;
}

void TFoglio::DeleteCommand() {
    if (!EditingRefused()) InUndoGroup(MessageText(92), [this] { DeleteSelection(true); });
}

// ---------------------------------------------------------------------------------------------
// Copy

void TFoglio::SelectSegmentEnds() {
    // A segment selected by itself is a run of one path figure, which SelectedCablePieces drops.
    // With its ends added it becomes a run of up to three and can be copied as a cable piece.
    if (!FDrawing) return;
    std::vector<TFigure*> ends;
    for (TFigure* figure : FDrawing->SelectedFigures())
        if (auto* segment = dynamic_cast<TSegmentFigure*>(figure)) {
            if (TFigure* start = segment->StartFigure()) ends.push_back(start);
            if (TFigure* end = segment->EndFigure()) ends.push_back(end);
        }
    FDrawing->AddToSelection(ends);
    FDrawing->Refresh();
}

void TFoglio::CopyToClipboard() {
    if (EditingRefused() || !FDrawing) return;
    SelectSegmentEnds();
    TMemoryStream record;
    // PasteFromClipboard reads with the same false. The flag must agree on both sides, because it
    // decides how the cable ends are stored: by device index, or by UID.
    CopySelectionToStream(false, record);
    StreamUtil::StreamToClipboard(record, DevicesFormat());
}

void TFoglio::CopySelectionToStream(bool withUIDs, TStream& stream) {
    // Labels go into the record whether or not their text is selected.
    WriteSelectionRecord(stream, withUIDs, true);
}

std::vector<TDispositivo*> TFoglio::SelectedDevices() const {
    std::vector<TDispositivo*> devices;
    if (!FDrawing) return devices;
    // The result follows the order of the selected figures, not that of the device list. The
    // record stores devices in this order, and cable ends refer to them by index in it.
    for (TFigure* figure : FDrawing->SelectedFigures())
        if (auto* symbol = dynamic_cast<TDeviceSymbol*>(figure))
            if (TDispositivo* device = symbol->Device(); device && device->Owner == FDevices.get())
                devices.push_back(device);
    return devices;
}

// Splits each cable into its runs of neighbouring selected path figures and returns a detached
// cable per run. With figures 0, 1, 2 and 4 of a path selected, 0 to 2 make one piece and 4 is
// dropped, because a single figure is no cable.
std::vector<std::unique_ptr<TCavo>> TFoglio::SelectedCablePieces(bool everyLabel) const {
    std::vector<std::unique_ptr<TCavo>> pieces;
    for (const auto& cable : *FCables) {
        const TCablePath& path = cable->Path;
        size_t i = 0;
        while (i < path.size()) {
            if (!PathFigureSelected(path[i])) {
                ++i;
                continue;
            }
            // end is the last selected index of the run, inclusive, hence the + 1 when the range
            // is assigned to the piece.
            size_t end = i;
            while (end + 1 < path.size() && PathFigureSelected(path[end + 1]))
                ++end;
            if (end > i) {
                // The clone's path is replaced by pointers to the figures of the original cable;
                // the figures are not copied and stay in the drawing.
                std::unique_ptr<TCavo> piece = cable->Clone();
                piece->Path.assign(path.begin() + std::ptrdiff_t(i), path.begin() + std::ptrdiff_t(end) + 1);
                if (TEtichetta* label = cable->Label.get()) {
                    const bool labelSelected = label->TextFigure && label->TextFigure->Figure().Selected;
                    // Without everyLabel the label goes along only if its text is selected and the
                    // piece runs from port to port. With everyLabel each piece of a split cable
                    // gets its own copy.
                    if (everyLabel || (labelSelected && IsPort(path[i]) && IsPort(path[end]))) {
                        // The position must be stored before the label is cloned, because the
                        // clone is detached from the drawing and can only carry what the label has
                        // stored.
                        label->StorePosition();
                        piece->Label = label->CloneDetached();
                    }
                }
                pieces.push_back(std::move(piece));
            }
            i = end + 1;
        }
    }
    return pieces;
}

// Writes devices, cables, the text block, the drawing block and then the stacking order.
// ParseSelectionRecord and ReadSelectionRecord read in exactly this sequence, so a change here
// must be made in both.
void TFoglio::WriteSelectionRecord(TStream& stream, bool withUIDs, bool everyLabel) {
    const std::vector<TDispositivo*> devices = SelectedDevices();
    std::vector<std::unique_ptr<TCavo>> pieces = SelectedCablePieces(everyLabel);
    WriteDeviceList(stream, devices, everyLabel, withUIDs);
    {
        // The same devices in the same order as just written, so that the indices of the cable
        // ends match the stored device list. The inner scope returns the loan before the stacking
        // order is written.
        TBorrowedList<TListDispositivi, TDispositivo> deviceList(*FDevices, devices);
        // The pieces are written as a list of their own (their port ends by index into the
        // devices) and taken back for the stacking order; freeing them leaves the figures alone.
        TListCavi pieceList;
        // The list needs its sheet set by hand, as it is a local list that the sheet does not own.
        pieceList.Sheet = this;
        for (auto& piece : pieces)
            pieceList.Add(std::move(piece));
        pieceList.SaveToStream(deviceList.List(), stream, withUIDs, true);
        pieces = pieceList.ReleaseAll();
    }
    for (const int layer : {FreeTextLayer, FreeDrawLayer}) {
        // Without a drawing an empty block is still written, because the reader expects two
        // blocks.
        TMemoryStream block(FDrawing ? FDrawing->StoreSelectionBlock(layer, withUIDs) : QByteArray());
        // Both blocks carry tag 7 and are told apart by their order alone: texts first, then
        // drawings.
        StreamUtil::WriteTaggedStream(7, stream, block);
    }
    SaveSelectionStackingOrder(stream, devices, everyLabel, pieces);
}

void TFoglio::WriteDeviceList(TStream& stream, const std::vector<TDispositivo*>& devices, bool forceLabels,
                              bool withUIDs) const {
    TBorrowedList<TListDispositivi, TDispositivo> list(*FDevices, devices);
    list.List().SaveToStream(stream, forceLabels, withUIDs);
}

void TFoglio::SaveSelectionStackingOrder(TStream& stream, const std::vector<TDispositivo*>& devices,
                                         bool forceLabels, const std::vector<std::unique_ptr<TCavo>>& pieces) const {
    // Maps each figure to its index in the drawing once, so that the many lookups below need no
    // search through the figures.
    std::unordered_map<const TFigure*, int32_t> positions;
    if (FDrawing)
        for (int i = 0; i < FDrawing->FigureCount(); ++i)
            positions.emplace(FDrawing->FigureAt(i), i);
    // Yields -1 for a null figure and for one that is not in the drawing. The reader treats -1 as
    // "keys nothing".
    auto position = [&positions](const TFigure* figure) {
        const auto at = figure ? positions.find(figure) : positions.end();
        return at == positions.end() ? int32_t(-1) : at->second;
    };
    // A label takes two entries with the same tag when written, the word and the position, but a
    // single one when not. The reader must therefore look at the word before it knows what
    // follows.
    auto writeLabel = [&stream](uint8_t tag, bool written, int32_t at) {
        StreamUtil::WriteTaggedString(tag, stream, written ? LabelYes : LabelNo);
        if (written) StreamUtil::WriteTaggedInt(tag, stream, at);
    };
    // A device with two ports gives one entry with tag 1, two with tag 2 and a label entry with
    // tag 3. The number of ports is not repeated here; the reader has it from the device list.
    for (const TDispositivo* device : devices) {
        StreamUtil::WriteTaggedInt(1, stream, position(FigureOf(device->SymbolFigure)));
        for (const auto& port : *device->Points)
            StreamUtil::WriteTaggedInt(2, stream, position(FigureOf(port->Figure)));
        const TEtichetta* label = device->DeviceLabel.get();
        const TFigure* text = label ? FigureOf(label->TextFigure) : nullptr;
        writeLabel(3, label && (forceLabels || (text && text->Selected)), position(text));
    }
    for (const auto& piece : pieces) {
        for (const TFigure* figure : piece->Path)
            StreamUtil::WriteTaggedInt(4, stream, position(figure));
        const TEtichetta* label = piece->Label.get();
        const TFigure* text = label ? FigureOf(label->TextFigure) : nullptr;
        // A piece's label is a detached clone and may have no text figure. Its own FigureSelected
        // and FigurePosition then stand in for what the figure would tell.
        const bool written = label && (forceLabels || label->FigureSelected || (text && text->Selected));
        writeLabel(5, written, text ? position(text) : (label ? label->FigurePosition : -1));
    }
    // Leaving early keeps the record consistent: without a drawing both blocks were written empty,
    // so the reader expects no entries with tags 6 and 7.
    if (!FDrawing) return;
    for (const auto& [layer, tag] : {std::pair{FreeTextLayer, uint8_t(6)}, std::pair{FreeDrawLayer, uint8_t(7)}})
        for (TFigure* figure : FDrawing->FiguresOfLayer(layer))
            if (figure->Selected) StreamUtil::WriteTaggedInt(tag, stream, position(figure));
}

namespace {

// Reads the label entry of a stacking order: "si" and the position, or "no" (-1).
int32_t ReadLabelEntry(uint8_t tag, TStream& stream) {
    // Parsing and applying both read labels through this function, so they consume the same
    // entries. A word other than the two known ones means a damaged record.
    const QString written = StreamUtil::ReadTaggedString(tag, stream);
    if (written == LabelYes) return StreamUtil::ReadTaggedInt(tag, stream);
    if (written != LabelNo) throw EStreamError();
    return -1;
}

} // namespace

// For callers that have no parsed record: the counts are taken from the new objects, so the stream
// must hold exactly as many entries as these have ports, path elements and figures.
void TFoglio::ApplySelectionStackingOrder(TStream& stream, const std::vector<TDispositivo*>& newDevices,
                                          int firstPosition, const std::vector<TFigure*>& drawFigures,
                                          const std::vector<TFigure*>& textFigures,
                                          const std::vector<TCavo*>& newCables) {
    const TPastedSelection made{.Devices = newDevices,
                                .Cables = newCables,
                                .Figures = {},
                                .TextFigures = textFigures,
                                .DrawFigures = drawFigures};
    TSelectionRecord stored;
    for (const TDispositivo* device : newDevices)
        stored.Ports.push_back(device->Points->Count());
    // A cable whose path holds no figures yet is counted by its path records.
    for (const TCavo* cable : newCables)
        stored.PathLengths.push_back(int(cable->Path.empty() ? cable->PathRecords.size() : cable->Path.size()));
    stored.TextCount = int64_t(textFigures.size());
    stored.DrawCount = int64_t(drawFigures.size());
    ApplySelectionStackingOrder(stream, made, stored, firstPosition);
}

// Reads the stored positions in the order SaveSelectionStackingOrder wrote them, ties them to the
// new figures, and then rearranges the drawing from firstPosition on so that the new figures stand
// in the same relative order as their sources.
void TFoglio::ApplySelectionStackingOrder(TStream& stream, const TPastedSelection& made,
                                          const TSelectionRecord& stored, int firstPosition) {
    // Each new figure is keyed by the position its source had; a figure that is not there, or
    // a position of -1, keys nothing.
    std::vector<std::pair<int32_t, TFigure*>> keyed;
    auto key = [&keyed](TFigure* figure, int32_t position) {
        if (figure && position >= 0) keyed.emplace_back(position, figure);
    };
    for (size_t i = 0; i < made.Devices.size(); ++i) {
        const TDispositivo& device = *made.Devices[i];
        key(FigureOf(device.SymbolFigure), StreamUtil::ReadTaggedInt(1, stream));
        // The loop runs over the stored number, not the device's own, to stay in step with the
        // stream. If 3 ports were stored and the device now has 2, the third position is read and
        // dropped.
        for (int p = 0; p < stored.Ports.at(i); ++p) {
            const int32_t position = StreamUtil::ReadTaggedInt(2, stream);
            key(p < device.Points->Count() ? FigureOf(device.Points->Item(p).Figure) : nullptr, position);
        }
        const int32_t label = ReadLabelEntry(3, stream);
        key(device.DeviceLabel ? FigureOf(device.DeviceLabel->TextFigure) : nullptr, label);
    }
    for (size_t i = 0; i < made.Cables.size(); ++i) {
        const TCavo& cable = *made.Cables[i];
        for (int k = 0; k < stored.PathLengths.at(i); ++k) {
            const int32_t position = StreamUtil::ReadTaggedInt(4, stream);
            // A path shorter than the stored one leaves its surplus positions without a figure;
            // they are still read.
            TFigure* figure = size_t(k) < cable.Path.size() ? cable.Path[size_t(k)] : nullptr;
            // A port circle is keyed with its device.
            key(IsPort(figure) ? nullptr : figure, position);
        }
        const int32_t label = ReadLabelEntry(5, stream);
        key(cable.Label ? FigureOf(cable.Label->TextFigure) : nullptr, label);
    }
    for (const auto& [figures, count, tag] :
         {std::tuple{&made.TextFigures, stored.TextCount, uint8_t(6)},
          std::tuple{&made.DrawFigures, stored.DrawCount, uint8_t(7)}})
        for (int64_t i = 0; i < count; ++i) {
            // The position is read even if the layer gave fewer figures than the block promised,
            // since the next entry follows it.
            const int32_t position = StreamUtil::ReadTaggedInt(tag, stream);
            key(i < int64_t(figures->size()) ? (*figures)[size_t(i)] : nullptr, position);
        }
    // The return comes after the reading, so that the stream is consumed equally with and without
    // a drawing.
    if (!FDrawing) return;

    // The r-th smallest position goes to firstPosition + r.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Figures below firstPosition are not indexed and so cannot be moved: what was on the sheet
    // before keeps its place.
    std::unordered_map<TFigure*, int> index;
    for (int i = std::max(firstPosition, 0); i < FDrawing->FigureCount(); ++i)
        index.emplace(FDrawing->FigureAt(i), i);
    std::unordered_set<TFigure*> placed;
    int target = std::max(firstPosition, 0);
    // With first position 10, let A, B, C stand at 10, 11, 12 with stored positions 7, 3, 5. B is
    // exchanged with A, giving B, A, C; C is then exchanged with A, giving B, C, A; A is already
    // at 12.
    for (const auto& [position, figure] : keyed) {
        const auto at = index.find(figure);
        // A figure that is not among the new ones, or that was placed before, does not use up a
        // target, so the placed figures stay without gaps.
        if (at == index.end() || !placed.insert(figure).second) continue;
        if (at->second != target) {
            TFigure* other = FDrawing->FigureAt(target);
            FDrawing->ExchangeFigures(target, at->second);
            // The displaced figure may still have its turn, so its new index must be recorded or
            // the next exchange would move the wrong figure.
            index[other] = at->second;
            at->second = target;
        }
        ++target;
    }
}

// ---------------------------------------------------------------------------------------------
// Paste

TFoglio::TSelectionRecord TFoglio::ParseSelectionRecord(TStream& stream, bool withUIDs) const {
    // A trial run that makes nothing on the sheet: it reads through to the end of the record, so
    // that a fault shows up as an exception here, and collects the counts needed to apply the
    // stacking order.
    TSelectionRecord record;
    record.Devices = TListDispositivi::LoadFromStream(stream);
    // Port ends name the record's devices by index (or, with UIDs, the sheet's port circles).
    record.Cables = TListCavi::LoadFromStream(stream, withUIDs, withUIDs ? -1 : record.Devices->Count());
    for (int64_t* count : {&record.TextCount, &record.DrawCount}) {
        TMemoryStream block;
        StreamUtil::ReadTaggedStream(7, stream, block);
        *count = BlockCount(block.Bytes());
    }
    for (const auto& device : *record.Devices) {
        // The detached devices are counted by the connectors they were loaded with.
        const int ports = device->LoadedConnectors ? int(device->LoadedConnectors->size()) : 0;
        record.Ports.push_back(ports);
        // The positions are dropped in this pass. They are read to walk through the structure;
        // ApplySelectionStackingOrder reads them again with real figures at hand.
        StreamUtil::ReadTaggedInt(1, stream);
        for (int p = 0; p < ports; ++p)
            StreamUtil::ReadTaggedInt(2, stream);
        ReadLabelEntry(3, stream);
    }
    for (const auto& cable : *record.Cables) {
        record.PathLengths.push_back(int(cable->PathRecords.size()));
        for (size_t k = 0; k < cable->PathRecords.size(); ++k)
            StreamUtil::ReadTaggedInt(4, stream);
        ReadLabelEntry(5, stream);
    }
    for (int64_t i = 0; i < record.TextCount; ++i)
        StreamUtil::ReadTaggedInt(6, stream);
    for (int64_t i = 0; i < record.DrawCount; ++i)
        StreamUtil::ReadTaggedInt(7, stream);
    return record;
}

// Reads the record twice from the same position, first as a check and then for real. The result
// lists what was made; on failure the sheet is cleared of it, the stream goes back to where it
// was, and the exception continues.
TFoglio::TPastedSelection TFoglio::ReadSelectionRecord(TStream& stream, bool withUIDs, bool toEnd) {
    TPastedSelection made;
    if (FFrozen) return made;
    // The whole record is read and checked before the sheet sees any of it.
    const int64_t start = stream.Position();
    const TSelectionRecord stored = ParseSelectionRecord(stream, withUIDs);
    const int64_t end = stream.Position();
    // With toEnd, bytes left over after the record make it invalid. PasteFromStream asks for this,
    // as its stream must hold one record and nothing else.
    if (toEnd && end != stream.Size()) throw EStreamError();
    stream.SetPosition(start);

    // Figures loaded below are looked for from this index on when the stacking order is applied.
    const int first = FDrawing ? FDrawing->FigureCount() : 0;
    try {
        // The devices must come first, because the cable ends of the record are found through
        // them.
        made.Devices = LoadDevicesFromStream(stream, withUIDs, false);
        made.Cables = LoadCablesFromStream(stream, made.Devices, withUIDs);
        for (const auto& [layer, figures] : {std::pair{FreeTextLayer, &made.TextFigures},
                                             std::pair{FreeDrawLayer, &made.DrawFigures}}) {
            TMemoryStream block;
            StreamUtil::ReadTaggedStream(7, stream, block);
            if (FDrawing) *figures = FDrawing->LoadLayerBlock(layer, block.Bytes());
        }
        ApplySelectionStackingOrder(stream, made, stored, first);
    } catch (...) {
        // Nothing of the record stays on the sheet.
        for (const auto* figures : {&made.DrawFigures, &made.TextFigures})
            for (auto it = figures->rbegin(); it != figures->rend(); ++it)
                FDrawing->DeleteFigure(*it);
        // Cables go before devices: their paths can end at port circles that belong to the devices
        // removed next.
        for (auto it = made.Cables.rbegin(); it != made.Cables.rend(); ++it)
            CavoEdit::DeleteWithFigures(**it);
        for (auto it = made.Devices.rbegin(); it != made.Devices.rend(); ++it)
            RemoveDevice(**it);
        stream.SetPosition(start);
        throw;
    }
    // The end found by the trial run decides where the stream stands afterwards.
    stream.SetPosition(end);

    // Figures gathers what PasteFromStream will select: symbols, label texts, cable paths and the
    // free figures of both layers.
    for (const TDispositivo* device : made.Devices) {
        if (TFigure* symbol = FigureOf(device->SymbolFigure)) made.Figures.push_back(symbol);
        if (device->DeviceLabel)
            if (TFigure* text = FigureOf(device->DeviceLabel->TextFigure)) made.Figures.push_back(text);
    }
    for (const TCavo* cable : made.Cables) {
        made.Figures.insert(made.Figures.end(), cable->Path.begin(), cable->Path.end());
        if (cable->Label)
            if (TFigure* text = FigureOf(cable->Label->TextFigure)) made.Figures.push_back(text);
    }
    made.Figures.insert(made.Figures.end(), made.TextFigures.begin(), made.TextFigures.end());
    made.Figures.insert(made.Figures.end(), made.DrawFigures.begin(), made.DrawFigures.end());
    return made;
}

// Gives pasted links new names, so that they do not share a name with the links they were copied
// from. Returns true if a link named a partner that did not come along, which PasteFromStream
// reports to the user.
bool TFoglio::RenewLinkNames(TProjectLink& project, const std::vector<TDispositivo*>& devices) {
    std::vector<TLinkTo*> outgoing;
    std::vector<TLinkFrom*> incoming;
    for (TDispositivo* device : devices) {
        if (auto* to = dynamic_cast<TLinkTo*>(device)) outgoing.push_back(to);
        if (auto* from = dynamic_cast<TLinkFrom*>(device)) incoming.push_back(from);
    }
    // A pair that names each other gets a pair of new names.
    for (auto i = outgoing.size(); i-- > 0;) {
        // The walk goes from the last link to the first, so erasing entry i does not shift those
        // still to be visited.
        TLinkTo* to = outgoing[i];
        const auto partner = std::find_if(incoming.begin(), incoming.end(), [to](const TLinkFrom* from) {
            // Both sides must agree: a link P with partner Q pairs with an incoming link Q whose
            // partner is P. A one-sided reference does not count.
            return from->LinkName() == to->PartnerName && from->PartnerName == to->LinkName();
        });
        if (partner == incoming.end()) continue;
        TLinkFrom* from = *partner;
        to->SetLinkName(NextLinkName(project));
        from->SetLinkName(NextLinkName(project));
        // The partner names are set after both links have their new names, since each side stores
        // the other's new name.
        to->PartnerName = from->LinkName();
        from->PartnerName = to->LinkName();
        outgoing.erase(outgoing.begin() + std::ptrdiff_t(i));
        incoming.erase(partner);
        to->RefreshLabel();
        from->RefreshLabel();
    }
    bool partnerLost = false;
    std::vector<TDispositivoLink*> unpaired(outgoing.begin(), outgoing.end());
    unpaired.insert(unpaired.end(), incoming.begin(), incoming.end());
    for (TDispositivoLink* link : unpaired) {
        // A link that had no partner to begin with is renamed too, but does not cause the message.
        if (!link->PartnerName.isEmpty()) partnerLost = true;
        link->SetLinkName(NextLinkName(project));
        link->PartnerName.clear();
        link->RefreshLabel();
    }
    return partnerLost;
}

TFoglio::TPastedSelection TFoglio::PasteFromStream(bool withUIDs, TStream& stream) {
    TPastedSelection pasted = ReadSelectionRecord(stream, withUIDs, true);
    const bool partnerLost = RenewLinkNames(FProject, pasted.Devices);
    for (TCavo* cable : pasted.Cables)
        ColourCableNodes(*cable, FColourConnectedNodes);
    // PasteFromClipboard and PasteMoved work on the selection from here on, so it must hold
    // exactly the pasted figures.
    if (FDrawing) FDrawing->SelectFigures(pasted.Figures);
    if (partnerLost) UIServices().MessageBox(TMsgKind::Information, QString(), MessageText(5), TMsgButtons::Ok);
    return pasted;
}

bool TFoglio::PasteFromClipboard() {
    if (EditingRefused() || !FDrawing) return false;
    FProject.MarkChanged(true, true);
    const std::optional<QByteArray> data = Clipboard().Take(DevicesFormat());
    if (!data) return false;
    TMemoryStream stream(*data);
    try {
        const TPastedSelection pasted = PasteFromStream(false, stream);
        // A record may be valid and still yield nothing; then no undo step is recorded and
        // PasteMoved does not shift anything.
        if (pasted.Figures.empty() && pasted.Devices.empty() && pasted.Cables.empty()) return false;
    } catch (const EOndaError& error) {
        // A missing catalogue item has been reported already (message 111); anything else
        // means data that is not a selection record.
        if (error.Message() != MessageText(111) && error.Message() != MessageText(113))
            UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(8), TMsgButtons::Ok);
        return false;
    }
    // The undo step is given just the sheet, so it must be made while the pasted figures are still
    // the selection.
    if (TUndoFactory* undo = FProject.UndoRecorder()) FProject.AddUndo(undo->MakeSelectionInserted(*this));
    return true;
}

// Pastes, asks place for a shift from the bounds of what was pasted, and moves it there, as one
// undo group. The bounds are known only after the paste, which is why the shift comes as a
// function.
void TFoglio::PasteMoved(const std::function<TPoint(const TRect& bounds)>& place) {
    if (EditingRefused() || !FDrawing) return;
    InUndoGroup(MessageText(101), [this, &place] {
        if (!PasteFromClipboard()) return;
        const TPoint shift = place(FDrawing->SelectionBounds());
        if (shift.X || shift.Y) FDrawing->MoveSelectionBy(shift.X, shift.Y);
        // Points are joined after the move, at the final place; before it they could join to
        // whatever lies under the original position.
        JoinPointsOfSelection();
    });
    FDrawing->Refresh();
}

namespace {

// The shift that takes an edge at from by want, less what would pass limit at the far edge.
int32_t ClampedShift(int64_t want, int64_t farEdge, int64_t limit) {
    // With a wanted shift of 30, a far edge at 980 and a limit of 1000, 10 would stick out and the
    // shift becomes 20. If the far edge is already past the limit the result can be negative and
    // moves the figures back. The near edge is not considered.
    const int64_t over = farEdge + want - limit;
    if (over > 0) want -= over;
    return int32_t(std::clamp<int64_t>(want, INT32_MIN, INT32_MAX));
}

} // namespace

void TFoglio::PasteWithOffset() {
    PasteMoved([this](const TRect& bounds) {
        if (PasteCount <= 0) return TPoint{0, 0};
        // The product is formed in 64 bits, since PasteCount may grow up to INT32_MAX.
        const int64_t step = PasteStep * PasteCount;
        const TPoint shift{ClampedShift(step, bounds.Right, FDrawing->WorkAreaWidth()),
                           ClampedShift(step, bounds.Bottom, FDrawing->WorkAreaHeight())};
        if (PasteCount < INT32_MAX) ++PasteCount;
        return shift;
    });
}

void TFoglio::PasteAt(int32_t x, int32_t y) {
    PasteMoved([this, x, y](const TRect& bounds) {
        // Brings the upper left corner of the pasted figures to the point: for x = 200 and a left
        // edge at 50 the shift is 150, less what would pass the work area. PasteCount is not
        // touched.
        return TPoint{ClampedShift(int64_t(x) - bounds.Left, bounds.Right, FDrawing->WorkAreaWidth()),
                      ClampedShift(int64_t(y) - bounds.Top, bounds.Bottom, FDrawing->WorkAreaHeight())};
    });
}

// ---------------------------------------------------------------------------------------------
// Cut and delete

void TFoglio::CutSelection() {
    if (EditingRefused() || !FDrawing || FDrawing->SelectedFigures().empty()) return;
    InUndoGroup(MessageText(100), [this] {
        FProject.MarkChanged(true, true);
        // Copying comes first, as the deletion frees the figures. It also adds the ends of
        // selected segments to the selection, so these take part in the deletion as well.
        CopyToClipboard();
        DeleteSelection(false);
    });
}

bool TFoglio::DeleteSelection(bool ask) {
    if (EditingRefused() || !FDrawing || FDrawing->SelectedFigures().empty()) return false;
    // Without a settings object the question is asked.
    const bool confirm = !Impostazioni || Impostazioni->ConfirmDelete;
    if (ask && confirm &&
        UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(6), TMsgButtons::YesNo) != TMsgResult::Yes)
        return false;
    FProject.MarkChanged(true, true);
    // Both steps must precede the cut: the first enlarges the selection that is about to be
    // deleted, the second needs the ports of the selected devices still alive.
    SelectDegenerateCablesOfSelection();
    DeleteTestPointsOfSelection();
    TDeletionHook record;
    // Without an undo recorder the hook stays empty, and CutAndDeleteSelection then skips saving
    // the cables and the drawing order.
    if (TUndoFactory* undo = FProject.UndoRecorder())
        record = [this, undo](TStream& affected, const QStringList& order) {
            FProject.AddUndo(undo->MakeSelectionDeleted(*this, affected, order));
        };
    CutAndDeleteSelection(record);
    return true;
}

// Adds the segments of cables with no length, drawn or set, at the selected devices. Otherwise
// CutCable would replace the deleted port by a node and leave a cable of zero length behind.
void TFoglio::SelectDegenerateCablesOfSelection() {
    if (!FDrawing) return;
    std::vector<TFigure*> segments;
    for (const TDispositivo* device : SelectedDevices())
        for (const auto& port : *device->Points) {
            TCavo* cable = port->Figure ? port->Figure->Cable() : nullptr;
            // Three path figures mean end, segment, end; a longer path is left alone even if its
            // drawn length is zero.
            if (!cable || cable->Length > 0 || cable->Path.size() != 3 || GetDrawnCableLength(*cable) != 0)
                continue;
            if (auto* segment = dynamic_cast<TSegmentFigure*>(cable->Path[1])) segments.push_back(&segment->Figure());
        }
    FDrawing->AddToSelection(segments);
}

void TFoglio::DeleteTestPointsOfSelection() {
    if (!FDrawing) return;
    // A copy of the selection, because the loop deselects figures as it goes.
    const std::vector<TFigure*> selected = FDrawing->SelectedFigures();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        auto* figure = dynamic_cast<TTestPointFigure*>(*it);
        if (!figure) continue;
        (*it)->Deselect();
        if (TTestPoint* testPoint = figure->TestPoint(); testPoint && testPoint->Point)
            DeleteTestPoint(*testPoint->Point);
    }
    // Test points on the ports of selected devices go too, even if their own figure was not
    // selected. Ports already cleared above are passed over by DeleteTestPoint.
    for (const TDispositivo* device : SelectedDevices())
        for (const auto& port : *device->Points)
            DeleteTestPoint(*port);
}

void TFoglio::DeleteTestPoint(TPuntoContatto& port) {
    if (!port.TestPoint) return;
    // The undo step is made from the test point and so must come before it is deleted.
    if (TUndoFactory* undo = FProject.UndoRecorder()) FProject.AddUndo(undo->MakeTestPointDeleted(*this, *port.TestPoint));
    port.DeleteTestPoint();
}

bool TFoglio::OwnsPort(const TPuntoContatto& port) const {
    const TDispositivo* device = port.GetDevice();
    return device && device->Sheet() == this;
}

TTestPoint* TFoglio::AddTestPoint(TPuntoContatto& port) {
    // A port holds at most one test point, so a port that has one is refused, as is a port of
    // another sheet.
    if (FFrozen || port.TestPoint || !OwnsPort(port)) return nullptr;
    TTestPointForm form;
    form.CancelAllowed = true;
    form.Name = FProject.NextTestPointName();
    form.ShowValues = true;
    form.UsedNames = FProject.TestPointNames();
    if (UIServices().ShowForm(form) != ModalResultOk) return nullptr;
    if (!AcceptTestPointName(form.Name, QString(), &FProject)) return nullptr;
    // The test point is created after the last check, so a cancelled form or a refused name leaves
    // the port unchanged.
    TTestPoint& made = TTestPoint::Create(port, NewTestPointParams(port, form.Name, form.ShowValues));
    if (TUndoFactory* undo = FProject.UndoRecorder()) FProject.AddUndo(undo->MakeTestPointAdded(*this, made));
    // A test point changes no level: the results stay as they are, valid or not.
    FProject.SetModified(true);
    if (FDrawing) FDrawing->Refresh();
    return &made;
}

bool TFoglio::RemoveTestPoint(TPuntoContatto& port) {
    if (FFrozen || !port.TestPoint || !OwnsPort(port)) return false;
    // The figure leaves the selection before it is freed.
    if (port.TestPoint->Figure) port.TestPoint->Figure->Figure().Deselect();
    const bool group = FProject.UndoRecorder() != nullptr;
    if (group) FProject.BeginUndoGroup(MenuText(65), *this);
    DeleteTestPoint(port);
    if (group) FProject.EndUndoGroup();
    FProject.SetModified(true);
    if (FDrawing) FDrawing->Refresh();
    return true;
}

// Stores the cables that have a figure marked Deleted, in their state before the cut. It must run
// after the marking and before CutDeletedCables, which takes their paths apart.
void TFoglio::SaveAffectedCables(TStream& stream) const {
    std::vector<TCavo*> affected;
    for (int i = FCables->Count() - 1; i >= 0; --i) {
        TCavo& cable = FCables->Item(i);
        if (std::any_of(cable.Path.begin(), cable.Path.end(), [](const TFigure* f) { return f->Deleted; }))
            affected.push_back(&cable);
    }
    // The sheet's own device list is used for the port ends here, not just the selected devices.
    TBorrowedList<TListCavi, TCavo> list(*FCables, affected);
    list.List().SaveToStream(*FDevices, stream, true, true);
}

void TFoglio::CutDeletedCables() {
    // Running downwards matters: CutCable adds the pieces at the end of this list, where the loop
    // no longer comes by.
    for (int i = FCables->Count() - 1; i >= 0; --i)
        CutCable(FCables->Item(i));
}

// Cuts a cable at its figures marked Deleted. The remaining runs become new cables, and the old
// one stays in the list, emptied and flagged Replaced, until FreeDeletedCables. In a path port,
// segment, node, segment, port with the node marked, both segments go too and just the two ports
// are left.
void TFoglio::CutCable(TCavo& cable) {
    // The work is done on a copy of the path, so that its indices stay fixed and match marked
    // while the cable itself is changed.
    TCablePath path = cable.Path;
    const size_t count = path.size();
    std::vector<bool> marked(count);
    for (size_t i = 0; i < count; ++i)
        marked[i] = path[i]->Deleted;
    // A cable without marked figures stays the same object and keeps its label.
    if (std::none_of(marked.begin(), marked.end(), [](bool m) { return m; })) return;

    // A marked node or segment takes the unmarked segments beside it.
    std::vector<size_t> taken;
    for (size_t i = 0; i < count; ++i) {
        // The test looks at the figure's own mark, not at marked, so the marking does not spread
        // from a segment just taken to the next one. A marked port does not take its segment.
        if (!path[i]->Deleted || IsPort(path[i])) continue;
        // For i = 0 the index i - 1 wraps to the largest size_t and is ruled out by j < count, as
        // is i + 1 at the end.
        for (const size_t j : {i - 1, i + 1})
            if (j < count && !marked[j] && dynamic_cast<TSegmentFigure*>(path[j])) {
                marked[j] = true;
                taken.push_back(j);
            }
    }
    for (const size_t j : taken) {
        auto* segment = dynamic_cast<TSegmentFigure*>(path[j]);
        // The segment is detached from the cable before it is freed, and its places in both paths
        // are set to null, so that no later step touches it.
        segment->SetCable(nullptr);
        segment->RemoveAndFree();
        path[j] = nullptr;
        cable.Path[j] = nullptr;
    }

    // A marked port at an end whose segment stays gives its place to a new node.
    for (const size_t end : {size_t(0), count - 1}) {
        // With a single figure count - 2 wraps around, but the test of count on the next line
        // comes before the index is used.
        const size_t next = end == 0 ? 1 : count - 2;
        if (count < 2 || !marked[end] || marked[next]) continue;
        auto* port = dynamic_cast<TPortFigure*>(path[end]);
        if (!port) continue;
        TNodeFigure* node = DisconnectCableEnd(true, *port);
        path[end] = node ? &node->Figure() : nullptr;
        // If no node was made the place counts as cut, and the run begins at the segment beside
        // it.
        marked[end] = node == nullptr;
    }

    // Each run of unmarked figures becomes a cable of the same article and parameters.
    std::vector<TCavo*> kept;
    // In a path port, segment, port whose first port was marked, the place now holds a node, so
    // indices 0 to 2 form one run and the cable goes on with a free end.
    for (size_t i = 0; i < count;) {
        if (marked[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end + 1 < count && !marked[end + 1])
            ++end;
        TLibreria* library = nullptr;
        TCavoLibreria* item = nullptr;
        std::unique_ptr<TCavo> piece;
        if (FProject.FindCableItem(cable.Code, cable.LibraryId, true, library, item) && item)
            piece = item->CreateCable(FCables.get());
        // The library identity is set only on a cable made from the catalogue item; a clone is
        // left with what Clone gave it.
        if (piece)
            piece->LibraryId = FProject.LibraryIdFor(*item, library);
        else
            piece = cable.Clone(); // an article no longer found: a copy of the cable's own kind
        std::unique_ptr<TParametriCavo> params = cable.GetParams();
        // The pieces start without a label; the parameters would otherwise hand the old one to
        // each of them.
        params->Label.reset();
        piece->SetParams(*params);
        piece->Path.assign(path.begin() + std::ptrdiff_t(i), path.begin() + std::ptrdiff_t(end) + 1);
        // The figures must point to their new cable, as the old one is about to be freed.
        for (TFigure* figure : piece->Path)
            SetCableOfPathFigure(figure, piece.get());
        // A cable needs at least two figures. A lone figure is detached again below, because piece
        // is not added to the list and is freed at the end of this pass.
        if (end > i) {
            TCavo& added = FCables->Add(std::move(piece));
            ColourCableNodes(added, FColourConnectedNodes);
            kept.push_back(&added);
        } else if (auto* node = dynamic_cast<TNodeFigure*>(path[i])) {
            node->SetCable(nullptr);
            node->RemoveAndFree();
        } else if (auto* port = dynamic_cast<TPortFigure*>(path[i])) {
            // A lone port stays, as it belongs to its device; it just no longer has a cable.
            port->SetCable(nullptr);
            port->Figure().PenColor = 255;
            port->Figure().BrushColor = 255;
        }
        i = end + 1;
    }

    // The marked figures that remain (freed with the selection) no longer belong to a cable.
    for (size_t i = 0; i < count; ++i)
        if (marked[i] && path[i] && (!IsPort(path[i]) || dynamic_cast<TPortFigure*>(path[i])->Cable() == &cable))
            SetCableOfPathFigure(path[i], nullptr);
    // The figures now belong to the pieces or to the selection, so the old cable must let go of
    // them.
    cable.Path.clear();
    cable.Successors.clear();
    // The UIDs of the pieces are listed from the last piece to the first. A cable of which nothing
    // is left has no successors.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        cable.Successors.append(GetUID(**it));
    cable.Replaced = true;
}

void TFoglio::FreeDeletedCables() {
    // Goes downwards because Extract shifts the entries behind the extracted one.
    for (int i = FCables->Count() - 1; i >= 0; --i)
        if (FCables->Item(i).Replaced) {
            FCables->Item(i).Path.clear();
            FCables->Extract(i);
        }
}

void TFoglio::FreeDeletedDevices() {
    // RemoveDevice shortens the list, so this loop runs downwards as well.
    for (int i = FDevices->Count() - 1; i >= 0; --i)
        if (FDevices->Item(i).Deleted) RemoveDevice(FDevices->Item(i));
}

// Marks the figures to go, cuts the cables, then frees the replaced cables, the selected figures
// and lastly the devices. The hook is called between cutting and freeing, when old and new cables
// both exist.
void TFoglio::CutAndDeleteSelection(const TDeletionHook& afterCut) {
    if (!FDrawing) return;
    // Port circles are marked through their device, whether or not they are selected themselves,
    // so that CutCable sees the ends that are lost.
    for (const TDispositivo* device : SelectedDevices())
        for (const auto& port : *device->Points)
            if (port->Figure) port->Figure->Figure().Deleted = true;
    for (TFigure* figure : FDrawing->SelectedFigures())
        if (dynamic_cast<TNodeFigure*>(figure) || dynamic_cast<TSegmentFigure*>(figure)) figure->Deleted = true;

    if (afterCut) {
        // The order is taken before the cut, which frees segments and inserts nodes. Entry i is
        // the UID of the figure at position i.
        QStringList order;
        for (int i = 0; i < FDrawing->FigureCount(); ++i)
            order.append(FigureUID(*FDrawing->FigureAt(i)));
        TMemoryStream affected;
        SaveAffectedCables(affected);
        CutDeletedCables();
        // The stream stands at its end after the writing and is set back so that the hook can read
        // it.
        affected.SetPosition(0);
        // The replaced cables are still in the list here, with their Successors filled in.
        afterCut(affected, order);
    } else {
        CutDeletedCables();
    }
    FreeDeletedCables();

    // Each selected figure still in the drawing goes with what it shows.
    for (TFigure* figure : FDrawing->SelectedFigures()) {
        // An earlier pass may have freed this figure, so the pointer is looked up in the drawing
        // before anything is read through it.
        if (FDrawing->IndexOfFigure(figure) < 0) continue; // gone with its device or label
        if (auto* symbol = dynamic_cast<TDeviceSymbol*>(figure)) {
            // The device is only flagged; it is freed by FreeDeletedDevices once the loop is done
            // with the selected figures.
            if (TDispositivo* device = symbol->Device()) device->Deleted = true;
            symbol->RemoveAndFree();
        } else if (auto* text = dynamic_cast<TLabelFigure*>(figure)) {
            TEtichetta* label = text->Label();
            // A label with an owner is freed through that owner, so that the device or cable keeps
            // no pointer to it; a text without one is removed directly.
            if (TDispositivo* device = label ? label->OwnerDevice() : nullptr)
                device->FreeLabel();
            else if (TCavo* cable = label ? label->OwnerCable() : nullptr)
                cable->Label.reset();
            else
                text->RemoveAndFree();
        } else if (auto* node = dynamic_cast<TNodeFigure*>(figure)) {
            node->RemoveAndFree();
        } else if (auto* segment = dynamic_cast<TSegmentFigure*>(figure)) {
            segment->RemoveAndFree();
        } else if (auto* testPointFigure = dynamic_cast<TTestPointFigure*>(figure)) {
            TTestPoint* testPoint = testPointFigure->TestPoint();
            // The port owns the test point, so resetting the port's pointer is what deletes it.
            if (testPoint && testPoint->Point)
                testPoint->Point->TestPoint.reset();
            else
                testPointFigure->RemoveAndFree();
        } else if (!IsPort(figure)) {
            // A port circle goes only with its device.
            FDrawing->DeleteFigure(figure);
        }
    }
    FreeDeletedDevices();
    FDrawing->Refresh();
}
