/*
 * Carries out the undo and redo of changes to a sheet's selection, test points and free figures,
 * and makes the actions for them. Running an action applies its change and returns the inverse
 * action, so undo and redo keep handing over to each other. Objects are held by UID, with a
 * snapshot stream where they vanish, and whatever is rebuilt is bound to its old UID so that other
 * recorded actions still reach it. Several constructors read the live selection, so the order of
 * selecting, building the inverse, changing and deselecting inside an Execute matters.
 */
#include "UndoSelezione.h"

#include "CavoEdit.h"
#include "FigureBlocks.h"
#include "Foglio.h"
#include "JCad.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "PCTestPoint.h"
#include "PCText.h"
#include "SchematicUndo.h"
#include "StreamUtil.h"
#include "TestPoint.h"
#include "Utils.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The marker under tag 7 of a deletion snapshot: after "si" a label record follows in the stream,
// after "no" nothing does.
const QString LabelYes = QStringLiteral("si");
const QString LabelNo = QStringLiteral("no");

// The figure's UID, "" for a figure that carries none.
QString FigureUID(const TFigure& figure) {
    return dynamic_cast<const TUIDCarrier*>(&figure) ? GetUID(figure) : QString();
}

// Gives the object the UID and points the registry's entry at it.
void Rebind(TListPuntatori& registry, TOndaObject& object, const QString& uid) {
    // An empty UID stands for an object that had none when it was recorded; the new object then
    // keeps what it has.
    if (uid.isEmpty()) return;
    // Both steps are needed: later recordings read the UID from the object itself, while actions
    // already recorded reach the object through the registry entry.
    SetUID(object, uid);
    registry.RebindOrRegister(uid, &object, true);
}

// Puts item (of the list) at index; the others keep their order.
template <class TList, class TItem> void MoveToIndex(TList& list, TItem* item, int index) {
    const int from = list.IndexOf(item);
    // An item that is not in the list, or already in place, leaves the list untouched.
    if (from < 0 || from == index) return;
    std::unique_ptr<TItem> held = list.Extract(from);
    std::vector<std::unique_ptr<TItem>> tail;
    // Everything from the index on is taken off and added again behind the item. With A B C D and
    // D going to 1, D is held, B and C move to the tail, and the list becomes A D B C. An index
    // past the end appends, a negative one counts as 0.
    while (list.Count() > std::max(index, 0))
        tail.push_back(list.Extract(std::max(index, 0)));
    list.Add(std::move(held));
    for (auto& other : tail)
        list.Add(std::move(other));
}

// Each object found by its UID goes back to its recorded place, the lowest place first.
template <class TList, class TFind>
void RestorePlaces(TList& list, std::vector<std::pair<QString, int>> places, TFind find) {
    // A later insertion at a lower index would push an already placed item on. With C X Y, X meant
    // for 0 and Y for 1, the rising order gives X C Y and then X Y C; the falling order would end
    // in X C Y.
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // A UID that finds nothing is passed over and the remaining ones are still placed.
    for (const auto& [uid, index] : places)
        if (auto* item = find(uid)) MoveToIndex(list, item, index);
}

// The figures of the drawing whose UIDs the order names take the places such figures hold
// now, in the named order; the other figures stay where they are.
void RestoreDrawingOrder(TJCad& cad, const QStringList& order) {
    // Maps each UID to its position in the order. Empty entries are left out, so a figure without
    // UID is never matched, and emplace keeps the first position of a repeated UID.
    std::unordered_map<QString, int> rank;
    for (int i = 0; i < order.size(); ++i)
        if (!order[i].isEmpty()) rank.emplace(order[i], i);
    std::vector<std::pair<int, TFigure*>> named;
    std::vector<int> places;
    for (int i = 0; i < cad.FigureCount(); ++i) {
        TFigure* figure = cad.FigureAt(i);
        const auto at = rank.find(FigureUID(*figure));
        if (at == rank.end()) continue;
        named.emplace_back(at->second, figure);
        // Filled by a rising loop, so the places are already sorted and the k-th one belongs to
        // the k-th figure in the named order.
        places.push_back(i);
    }
    // Example: the drawing holds C x A B and the order is A B C. The places are 0, 2 and 3;
    // exchanging 0 with 2 gives A x C B, then 2 with 3 gives A x B C, and x has not moved.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Holds the current index of each figure, to spare a search per exchange; it must be updated
    // with every exchange or the next one would take the wrong figures.
    std::unordered_map<TFigure*, int> index;
    for (int i = 0; i < cad.FigureCount(); ++i)
        index.emplace(cad.FigureAt(i), i);
    for (size_t k = 0; k < named.size(); ++k) {
        TFigure* figure = named[k].second;
        const int target = places[k];
        const int current = index[figure];
        if (current == target) continue;
        TFigure* other = cad.FigureAt(target);
        cad.ExchangeFigures(target, current);
        index[other] = current;
        index[figure] = target;
    }
}

// The one figure of a figure block, loaded onto its layer with its UID.
TFigure& LoadFigureBlock(TMemoryStream& snapshot, int layer, TJCad& cad, TListPuntatori& registry) {
    snapshot.SetPosition(0);
    TMSBlock block;
    block.Bytes() = snapshot.Bytes();
    const std::vector<TFigure*> figures = block.LoadIntoDrawing(layer, cad);
    // Anything but exactly one figure counts as a failure, and what was loaded is deleted again
    // first, so that the drawing keeps no stray figures when message 122 is raised.
    if (figures.size() != 1) {
        for (TFigure* figure : figures)
            cad.DeleteFigure(figure);
        throw EOndaError(MessageText(122));
    }
    TFigure& figure = *figures.front();
    // The UID came along inside the block, so only the registry entry has to be pointed at the new
    // figure.
    if (const QString uid = FigureUID(figure); !uid.isEmpty()) registry.RebindOrRegister(uid, &figure, true);
    return figure;
}

// A free figure as a figure block with its UID, and its layer (7, else 8).
int StoreFigureBlock(TMemoryStream& snapshot, TFigure& figure, TJCad& cad) {
    TMSBlock block;
    block.StoreFigure(true, figure, cad);
    snapshot.Clear();
    snapshot.WriteBuffer(block.Bytes().constData(), block.Bytes().size());
    snapshot.SetPosition(0);
    // A figure on any layer other than slTextDraw is put down for slDraw; the caller keeps the
    // result for LoadFigureBlock.
    return cad.IndexOfLayer(figure.Layer) == slTextDraw ? slTextDraw : slDraw;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The common part

TJCad& TAzioneSelezione::Cad() const {
    // The cast of a null or foreign drawing gives null, so a missing sheet and a drawing of
    // another kind both end in message 119 and callers need no check of their own.
    auto* cad = Sheet ? dynamic_cast<TJCad*>(Sheet->SheetDrawing()) : nullptr;
    if (!cad) throw EOndaError(MessageText(119));
    return *cad;
}

// Figures that carry no UID are left out. The order of the UIDs matters, because SelectRecorded
// makes the first one the anchor again.
void TAzioneSelezione::RecordSelection() {
    // The anchor, which the alignments follow, comes first.
    std::vector<TFigure*> selected = Cad().SelectedFigures();
    // The stable partition keeps the others in selection order: A B C with B as anchor is recorded
    // as B A C.
    std::stable_partition(selected.begin(), selected.end(), [](const TFigure* f) { return f->Anchor; });
    for (TFigure* figure : selected)
        if (dynamic_cast<TUIDCarrier*>(figure)) RecordUID(*figure);
}

// Resolves the UIDs from the given position to the end. One that names no figure raises message
// 119 before the caller receives any, so nothing has been changed by then.
std::vector<TFigure*> TAzioneSelezione::RecordedFigures(int from) {
    std::vector<TFigure*> figures;
    for (int i = from; i < UIDs.size(); ++i) {
        auto* figure = dynamic_cast<TFigure*>(Resolve(i));
        if (!figure) throw EOndaError(MessageText(119));
        figures.push_back(figure);
    }
    return figures;
}

// Replaces the current selection by the recorded figures. They are resolved first, so a failure
// leaves the selection as it was; with none recorded the anchor loop does not run and front() is
// not reached.
std::vector<TFigure*> TAzioneSelezione::SelectRecorded() {
    std::vector<TFigure*> figures = RecordedFigures();
    TJCad& cad = Cad();
    cad.DeselectAllLayers();
    cad.AddToSelection(figures);
    for (TFigure* figure : figures)
        figure->Anchor = figure == figures.front();
    return figures;
}

// ---------------------------------------------------------------------------------------------
// Deleting the selection

TUEliminaSelezione::TUEliminaSelezione(TListPuntatori& registry, TStream& affectedCables, TFoglio* sheet,
                                       const QStringList& drawingOrder)
    : TAzioneSelezione(registry, sheet), DrawingOrder(drawingOrder) {
    // Needs the selected figures still on the drawing and the cut cables still in the list, marked
    // Replaced and with their Successors. The snapshot holds devices, cut cables, affected cables,
    // labels and free figures in that order, and Execute must read it in the same order.
    Caption = MessageText(92);
    TJCad& cad = Cad();
    const std::vector<TFigure*> selected = cad.SelectedFigures();
    for (TFigure* figure : selected)
        if (const QString uid = FigureUID(*figure); !uid.isEmpty()) {
            // Kept apart from UIDs, which here holds the label triples; this list becomes the UIDs
            // of the redo action, which selects the figures by it.
            FigureUIDs.append(uid);
            Registry.Register(uid, figure);
        }

    // The devices whose symbol is selected, with their places in the device list.
    const std::vector<TDispositivo*> devices = sheet->SelectedDevices();
    sheet->WriteDeviceList(Snapshot, devices, true, true);
    for (TDispositivo* device : devices)
        DevicePlaces.emplace_back(GetUID(*device), sheet->Devices().IndexOf(device));

    // The cut cables and their pieces.
    std::vector<TCavo*> cut;
    for (const auto& cable : sheet->Cables())
        if (cable->Replaced) cut.push_back(cable.get());
    StreamUtil::WriteTaggedInt(1, Snapshot, static_cast<int32_t>(cut.size()));
    for (TCavo* cable : cut) {
        const QString uid = GetUID(*cable);
        StreamUtil::WriteTaggedString(2, Snapshot, uid);
        Registry.Register(uid, cable);
        // The index is taken while the cut cable is still in the list, so it is the place Execute
        // has to give back.
        CablePlaces.emplace_back(uid, sheet->Cables().IndexOf(cable));
        StreamUtil::WriteTaggedInt(3, Snapshot, static_cast<int32_t>(cable->Successors.size()));
        for (const QString& pieceUID : cable->Successors) {
            TCavo* piece = sheet->FindCableByUID(pieceUID);
            if (!piece) throw EOndaError(MessageText(121));
            StreamUtil::WriteTaggedString(4, Snapshot, pieceUID);
            // Execute finds the pieces through the registry alone, so each must be registered
            // here; a piece that is not on the sheet has already raised message 121.
            Registry.Register(pieceUID, piece);
        }
    }
    TMemoryStream cables;
    // Copies from the stream's current position to its end: at position 120 of 500 that is 380
    // bytes. Wrapped as one tagged stream, Execute can take the cables out in a single read.
    StreamUtil::CopyBytes(affectedCables, cables, affectedCables.Size() - affectedCables.Position());
    StreamUtil::WriteTaggedStream(5, Snapshot, cables);

    // Labels deleted alone: their owner stays.
    StreamUtil::WriteTaggedInt(6, Snapshot, static_cast<int32_t>(selected.size()));
    for (TFigure* figure : selected) {
        auto* text = dynamic_cast<TLabelFigure*>(figure);
        // Null for a figure that is not a label's text; it then gets the "no" marker like the
        // other figures without a staying owner.
        TEtichetta* label = text ? text->Label() : nullptr;
        TOndaObject* owner = nullptr;
        // A device whose symbol is also selected is itself in the device record above, so its
        // label does not count as deleted alone.
        if (label)
            if (TDispositivo* device = label->OwnerDevice();
                device && !(device->SymbolFigure && device->SymbolFigure->Figure().Selected))
                owner = device;
        // A cut cable comes back from the affected cables, so only a label on an uncut cable is
        // recorded here.
        if (label)
            if (TCavo* cable = label->OwnerCable(); cable && !cable->Replaced) owner = cable;
        StreamUtil::WriteTaggedString(7, Snapshot, owner ? LabelYes : LabelNo);
        if (!owner) {
            // Every selected figure takes exactly three entries, empty ones included, because
            // Execute works out positions from the figure's number: figure 2 has its owner at 6,
            // its label at 7 and its text figure at 8.
            UIDs << QString() << QString() << QString();
            continue;
        }
        label->SaveToStream(Snapshot);
        UIDs.append(GetUID(*owner));
        RecordUID(*label);
        RecordUID(*figure);
    }

    // The free figures.
    for (const int layer : {int(slTextDraw), int(slDraw)}) {
        // A block is written for each of the two layers whatever was selected there, since Execute
        // reads exactly two, in this layer order.
        TMSBlock block;
        block.StoreSelection(true, layer, cad);
        block.SaveToStream(Snapshot);
    }
    Snapshot.SetPosition(0);
}

// Devices come back first because the cables join their ports, and the cables before the labels
// because a label needs its owner. The drawing order comes last, when all the figures exist again.
std::unique_ptr<TAzioneUndo> TUEliminaSelezione::Execute() {
    TFoglio& sheet = *Sheet;
    TJCad& cad = Cad();
    Snapshot.SetPosition(0);

    // The devices, each back at its place in the device list.
    sheet.LoadDevicesFromStream(Snapshot, true, true);
    RestorePlaces(sheet.Devices(), DevicePlaces, [&sheet](const QString& uid) { return sheet.FindDeviceByUID(uid); });

    // The pieces go; what they were is kept for a deletion done again.
    auto cut = std::make_unique<TMemoryStream>();
    // The new stream repeats tags 1 to 4 of the snapshot and adds, per piece, the number and UIDs
    // of its path figures under tags 5 and 6; RenamePieces reads this layout.
    const int32_t cutCount = StreamUtil::ReadTaggedInt(1, Snapshot);
    StreamUtil::WriteTaggedInt(1, *cut, cutCount);
    for (int32_t i = 0; i < cutCount; ++i) {
        StreamUtil::WriteTaggedString(2, *cut, StreamUtil::ReadTaggedString(2, Snapshot));
        const int32_t pieces = StreamUtil::ReadTaggedInt(3, Snapshot);
        StreamUtil::WriteTaggedInt(3, *cut, pieces);
        for (int32_t j = 0; j < pieces; ++j) {
            const QString pieceUID = StreamUtil::ReadTaggedString(4, Snapshot);
            auto* piece = dynamic_cast<TCavo*>(Registry.Find(pieceUID));
            if (!piece) throw EOndaError(MessageText(119));
            StreamUtil::WriteTaggedString(4, *cut, pieceUID);
            // The path has to be written out before the piece is deleted with its figures, as its
            // UIDs could not be read afterwards.
            StreamUtil::WriteTaggedInt(5, *cut, static_cast<int32_t>(piece->Path.size()));
            for (TFigure* figure : piece->Path)
                StreamUtil::WriteTaggedString(6, *cut, GetUID(*figure));
            CavoEdit::DeleteWithFigures(*piece);
        }
    }

    // The cables as they were, each back at its place in the cable list, joined to their ports
    // by UID.
    TMemoryStream cables;
    StreamUtil::ReadTaggedStream(5, Snapshot, cables);
    cables.SetPosition(0);
    // Taken from the whole device list, so it holds the devices just restored as well as those
    // that stayed, and a cable between the two kinds finds both ends.
    std::vector<TDispositivo*> devices;
    for (const auto& device : sheet.Devices())
        devices.push_back(device.get());
    sheet.LoadCablesFromStream(cables, devices, true);
    RestorePlaces(sheet.Cables(), CablePlaces, [&sheet](const QString& uid) { return sheet.FindCableByUID(uid); });

    // The labels deleted alone, on their owners.
    const int32_t figureCount = StreamUtil::ReadTaggedInt(6, Snapshot);
    for (int32_t i = 0; i < figureCount; ++i) {
        // No label record follows the other marker, so the stream already stands at the next
        // figure's marker.
        if (StreamUtil::ReadTaggedString(7, Snapshot) != LabelYes) continue;
        std::unique_ptr<TEtichetta> label = TEtichetta::LoadFromStream(Snapshot);
        // The pointer is moved into the owner below, but the object stays where it is, so this
        // reference remains usable for the rebinding.
        TEtichetta& kept = *label;
        const QString ownerUID = UIDs.value(3 * i);
        if (TDispositivo* device = sheet.FindDeviceByUID(ownerUID)) {
            label->SetOwner(device);
            device->DeviceLabel = std::move(label);
            device->AttachLabelFigure(slText, cad);
        } else if (TCavo* cable = sheet.FindCableByUID(ownerUID)) {
            label->SetOwner(cable);
            cable->Label = std::move(label);
            CavoEdit::AttachLabelFigure(*cable, slText, cad);
        } else {
            // The label's record has been read in full, so skipping it keeps the stream in step;
            // the label is freed with its pointer.
            continue; // no owner to show it
        }
        // Done after attaching, because the text figure is only there to receive its UID once the
        // label has been given its figure.
        Rebind(Registry, kept, UIDs.value(3 * i + 1));
        if (kept.TextFigure) Rebind(Registry, kept.TextFigure->Figure(), UIDs.value(3 * i + 2));
    }

    // The free figures.
    for (const int layer : {int(slTextDraw), int(slDraw)}) {
        const std::unique_ptr<TMSBlock> block = TMSBlock::LoadFromTaggedStream(Snapshot);
        for (TFigure* figure : block->LoadIntoDrawing(layer, cad))
            if (const QString uid = FigureUID(*figure); !uid.isEmpty()) Registry.RebindOrRegister(uid, figure, true);
    }

    // Must follow all the loading: only figures already in the drawing are given a place.
    RestoreDrawingOrder(cad, DrawingOrder);
    sheet.SetColourConnectedNodes(sheet.GetColourConnectedNodes());
    cad.Refresh();
    // The redo gets the UIDs of the figures that were selected, not the label triples, and takes
    // over the stream with the names of the pieces.
    return std::make_unique<TREliminaSelezione>(Registry, std::move(cut), FigureUIDs, Sheet);
}

TREliminaSelezione::TREliminaSelezione(TListPuntatori& registry, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet) {
    // Made from the live selection, with no CutCables: there is no earlier cut whose pieces would
    // need their old UIDs, so Execute skips the renaming.
    Caption = MessageText(92);
    RecordSelection();
}

TREliminaSelezione::TREliminaSelezione(TListPuntatori& registry, std::unique_ptr<TMemoryStream> cutCables,
                                       const QStringList& uids, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet), CutCables(std::move(cutCables)) {
    // Takes its UIDs ready made, because the figures just rebuilt need not be selected when the
    // undo hands over.
    Caption = MessageText(92);
    UIDs = uids;
}

// Cutting again makes new pieces. They take the UIDs of the earlier ones, matched by position
// among the cable's successors and along the path, so that actions recorded after the first
// deletion find them.
void TREliminaSelezione::RenamePieces(TFoglio& sheet) {
    TMemoryStream& in = *CutCables;
    in.SetPosition(0);
    const int32_t cutCount = StreamUtil::ReadTaggedInt(1, in);
    for (int32_t i = 0; i < cutCount; ++i) {
        auto* cable = dynamic_cast<TCavo*>(Registry.Find(StreamUtil::ReadTaggedString(2, in)));
        const int32_t pieces = StreamUtil::ReadTaggedInt(3, in);
        for (int32_t j = 0; j < pieces; ++j) {
            const QString pieceUID = StreamUtil::ReadTaggedString(4, in);
            const int32_t figureCount = StreamUtil::ReadTaggedInt(5, in);
            QStringList figureUIDs;
            for (int32_t k = 0; k < figureCount; ++k)
                figureUIDs.append(StreamUtil::ReadTaggedString(6, in));
            // Checked only after all the tags of the piece are read; leaving earlier would put the
            // stream out of step for the next piece.
            if (!cable || j >= cable->Successors.size()) continue;
            TCavo* piece = sheet.FindCableByUID(cable->Successors[j]);
            if (!piece) continue;
            Rebind(Registry, *piece, pieceUID);
            // The successor list must follow the new name, since the inverse built right
            // afterwards looks the pieces up by it.
            cable->Successors[j] = pieceUID;
            // With a different number of figures the positions no longer correspond, so the
            // figures keep their new UIDs; the piece itself has already taken its old one.
            if (piece->Path.size() != size_t(figureUIDs.size())) continue;
            for (size_t k = 0; k < piece->Path.size(); ++k)
                Rebind(Registry, *piece->Path[k], figureUIDs[int(k)]);
        }
    }
}

// The inverse is built inside the callback because it needs both the cut pieces and the selection,
// which no longer exists once the cut and deletion are over.
std::unique_ptr<TAzioneUndo> TREliminaSelezione::Execute() {
    TFoglio& sheet = *Sheet;
    SelectRecorded();
    std::unique_ptr<TAzioneUndo> inverse;
    sheet.CutAndDeleteSelection([&](TStream& affected, const QStringList& order) {
        // Has to come before the inverse, which records the UIDs of the pieces as it finds them.
        if (CutCables) RenamePieces(sheet);
        inverse = std::make_unique<TUEliminaSelezione>(Registry, affected, Sheet, order);
    });
    sheet.SetColourConnectedNodes(sheet.GetColourConnectedNodes());
    Cad().Refresh();
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// Moving, turning, ordering and aligning the selection

TUSpostaSelezione::TUSpostaSelezione(TListPuntatori& registry, int32_t top, int32_t left, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet), OldLeft(left), OldTop(top) {
    // The parameters give top before left; the call in Execute and the maker keep that order.
    Caption = MessageText(93);
    RecordSelection();
}

std::unique_ptr<TAzioneUndo> TUSpostaSelezione::Execute() {
    SelectRecorded();
    TJCad& cad = Cad();
    // Read before the move, as it serves twice. With the old left at 100 and the old top at 50,
    // bounds at 130 and 40 give a move by -30 and +10, and the inverse records 130 and 40.
    const TRect bounds = cad.SelectionBounds();
    cad.MoveSelectionBy(OldLeft - bounds.Left, OldTop - bounds.Top);
    cad.Refresh();
    auto inverse = std::make_unique<TUSpostaSelezione>(Registry, bounds.Top, bounds.Left, Sheet);
    // Only now, because the inverse's constructor has just read the selection.
    cad.DeselectAllLayers();
    return inverse;
}

TUTrasformaSelezione::TUTrasformaSelezione(TListPuntatori& registry, uint8_t code, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet), InverseCode(InverseOf(code)) {
    Caption = MessageText(94);
    RecordSelection();
}

// Codes 1 and 3 undo each other; any other code is taken as its own inverse.
uint8_t TUTrasformaSelezione::InverseOf(uint8_t code) {
    switch (code) {
    case 1:
        return 3;
    case 3:
        return 1;
    default:
        return code;
    }
}

std::unique_ptr<TAzioneUndo> TUTrasformaSelezione::Execute() {
    SelectRecorded();
    TJCad& cad = Cad();
    cad.TransformSelection(static_cast<TSheetTransform>(InverseCode)); // 0: none
    cad.Refresh();
    // Passes the code just applied, and the constructor inverts it again: after a transform by 1
    // this action holds 3, applies 3, and the new action holds 1.
    auto inverse = std::make_unique<TUTrasformaSelezione>(Registry, InverseCode, Sheet);
    cad.DeselectAllLayers();
    return inverse;
}

namespace {
// The selected figures with the ports and labels that an ordering moves along with them.
std::vector<TFigure*> FiguresOrderedWithSelection(TFoglio* sheet) {
    // A free function rather than a use of Cad(), because it runs as a constructor argument,
    // before the base part of the action exists. Without a usable drawing it gives an empty list,
    // and the constructor's own Cad() call then raises message 119.
    auto* cad = sheet ? dynamic_cast<TJCad*>(sheet->SheetDrawing()) : nullptr;
    return cad ? cad->FiguresToOrder(cad->SelectedFigures()) : std::vector<TFigure*>{};
}
} // namespace

TUOrdinaSelezione::TUOrdinaSelezione(TListPuntatori& registry, TFoglio* sheet)
    : TUOrdinaSelezione(registry, sheet, FiguresOrderedWithSelection(sheet)) {}

TUOrdinaSelezione::TUOrdinaSelezione(TListPuntatori& registry, TFoglio* sheet, const std::vector<TFigure*>& figures)
    : TAzioneSelezione(registry, sheet) {
    Caption = MenuText(19);
    TJCad& cad = Cad();
    for (TFigure* figure : figures) {
        const QString uid = FigureUID(*figure);
        if (uid.isEmpty()) continue;
        Registry.Register(uid, figure);
        // These entries are pairs of index and UID, so RecordedFigures cannot be used on them. The
        // padding makes the text sort follow the numbers: 000007 comes before 000042, while plain
        // 42 would come before 7. This holds up to index 999999.
        UIDs.append(JoinPairKey(QStringLiteral("%1").arg(cad.IndexOfFigure(figure), 6, 10, QLatin1Char('0')), uid));
    }
    std::sort(UIDs.begin(), UIDs.end());
}

std::unique_ptr<TAzioneUndo> TUOrdinaSelezione::Execute() {
    TJCad& cad = Cad();
    std::vector<std::pair<int, TFigure*>> recorded;
    std::vector<TFigure*> figures;
    for (const QString& key : UIDs) {
        QString index, uid;
        SplitPairKey(key, index, uid);
        // All figures are looked up before the first one moves, so an unknown UID leaves the
        // drawing order as it was.
        auto* figure = dynamic_cast<TFigure*>(Registry.Find(uid));
        if (!figure) throw EOndaError(MessageText(119));
        recorded.emplace_back(index.toInt(), figure);
        figures.push_back(figure);
    }
    // Built before the moves, so that it records the present indexes, and from the same figures
    // instead of working out the group again.
    auto inverse = std::make_unique<TUOrdinaSelezione>(Registry, Sheet, figures);
    // The figures leave their places for the top (keeping their order), then each goes to its
    // recorded index, the lowest first: the others keep their order around them.
    std::sort(figures.begin(), figures.end(),
              [&cad](TFigure* a, TFigure* b) { return cad.IndexOfFigure(a) < cad.IndexOfFigure(b); });
    for (TFigure* figure : figures)
        cad.MoveFigureTo(*figure, cad.FigureCount() - 1);
    // Example: A B C D became C D A B, with A recorded at 0 and B at 1. Both are already on top; A
    // to 0 gives A C D B, then B to 1 gives A B C D.
    std::stable_sort(recorded.begin(), recorded.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, figure] : recorded)
        cad.MoveFigureTo(*figure, index);
    cad.DeselectAllLayers();
    return inverse;
}

TUAllineaSelezione::TUAllineaSelezione(TListPuntatori& registry, uint8_t second, uint8_t first, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet), First(first), Second(second) {
    // Records where the figures are now, so it must be made before the alignment. Extents runs
    // parallel to UIDs, which lets Execute pair them by position.
    Caption = MessageText(95);
    RecordSelection();
    for (TFigure* figure : RecordedFigures())
        Extents.push_back(ExtentOf(*figure));
}

std::unique_ptr<TAzioneUndo> TUAllineaSelezione::Execute() {
    TJCad& cad = Cad();
    const std::vector<TFigure*> figures = RecordedFigures();
    for (size_t i = 0; i < figures.size() && i < Extents.size(); ++i) {
        // MoveSelectionBy shifts the whole selection by one offset, but each figure has its own
        // way back, so each is selected alone.
        cad.DeselectAllLayers();
        cad.AddToSelection({figures[i]});
        const TRect now = ExtentOf(*figures[i]);
        cad.MoveSelectionBy(Extents[i].Left - now.Left, Extents[i].Top - now.Top);
    }
    // The loop leaves only the last figure selected; the inverse's constructor needs all of them,
    // with the anchor first.
    SelectRecorded();
    cad.Refresh();
    auto inverse = std::make_unique<TRAllineaSelezione>(Registry, Second, First, Sheet);
    cad.DeselectAllLayers();
    return inverse;
}

TRAllineaSelezione::TRAllineaSelezione(TListPuntatori& registry, uint8_t second, uint8_t first, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet), First(first), Second(second) {
    // Stores no extents: running it works the alignment out again from the two codes and the
    // anchor.
    Caption = MessageText(95);
    RecordSelection();
}

std::unique_ptr<TAzioneUndo> TRAllineaSelezione::Execute() {
    SelectRecorded();
    TJCad& cad = Cad();
    // Made before aligning, unlike the inverses of a move or a transform, because its constructor
    // records the extents that the alignment is about to change.
    auto inverse = std::make_unique<TUAllineaSelezione>(Registry, Second, First, Sheet);
    cad.AlignSelection(First, Second);
    cad.Refresh();
    cad.DeselectAllLayers();
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// Test points

TUAggiungiTestPoint::TUAggiungiTestPoint(TListPuntatori& registry, TTestPoint& testPoint, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet) {
    Caption = MessageText(96);
    RecordUID(testPoint);
}

std::unique_ptr<TAzioneUndo> TUAggiungiTestPoint::Execute() {
    auto* testPoint = dynamic_cast<TTestPoint*>(Resolve(0));
    if (!testPoint || !testPoint->Point) throw EOndaError(MessageText(119));
    // Must come before the reset below, as it saves the test point's parameters, contact and
    // figures from the live objects.
    auto inverse = std::make_unique<TRAggiungiTestPoint>(Registry, *testPoint, Sheet);
    testPoint->Point->TestPoint.reset();
    return inverse;
}

TRAggiungiTestPoint::TRAggiungiTestPoint(TListPuntatori& registry, TTestPoint& testPoint, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet) {
    Caption = MessageText(96);
    // The positions in UIDs are fixed: 0 the test point, 1 its contact, 2 its figure, 3 the
    // figure's text. Missing figures get an empty entry so that the numbers hold, and Rebind
    // ignores those.
    RecordUID(testPoint);
    if (!testPoint.Point) throw EOndaError(MessageText(119));
    RecordUID(*testPoint.Point);
    TFigure* figure = testPoint.Figure ? &testPoint.Figure->Figure() : nullptr;
    auto* group = dynamic_cast<TPCTestPoint*>(figure);
    TFigure* text = group ? group->Text() : nullptr;
    if (figure && dynamic_cast<TUIDCarrier*>(figure))
        RecordUID(*figure);
    else
        UIDs.append(QString());
    if (text && dynamic_cast<TUIDCarrier*>(text))
        RecordUID(*text);
    else
        UIDs.append(QString());
    if (figure && Sheet && Sheet->SheetDrawing()) FigurePosition = Sheet->SheetDrawing()->IndexOfFigure(figure);
    testPoint.SaveToStream(Snapshot);
    Snapshot.SetPosition(0);
}

std::unique_ptr<TAzioneUndo> TRAggiungiTestPoint::Execute() {
    // Only the contact is resolved, since the test point itself has to be created anew on it.
    auto* point = dynamic_cast<TPuntoContatto*>(Resolve(1));
    if (!point) throw EOndaError(MessageText(119));
    Snapshot.SetPosition(0);
    const std::unique_ptr<TParamTestPoint> params = TTestPoint::LoadParamsFromStream(Snapshot);
    TTestPoint& testPoint = TTestPoint::Create(*point, *params);
    Rebind(Registry, testPoint, UIDs.value(0));
    if (testPoint.Figure) {
        TFigure& figure = testPoint.Figure->Figure();
        Rebind(Registry, figure, UIDs.value(2));
        if (auto* group = dynamic_cast<TPCTestPoint*>(&figure); group && group->Text())
            Rebind(Registry, *group->Text(), UIDs.value(3));
        // The figure goes back to its old index only when one was recorded, which needs a figure
        // and a drawing at that time.
        if (FigurePosition >= 0 && Sheet && Sheet->SheetDrawing())
            Sheet->SheetDrawing()->MoveFigureTo(figure, FigurePosition);
    }
    return std::make_unique<TUAggiungiTestPoint>(Registry, testPoint, Sheet);
}

// ---------------------------------------------------------------------------------------------
// Free figures

TUAggiungiFigura::TUAggiungiFigura(TListPuntatori& registry, TFigure& figure, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet) {
    Caption = MessageText(97);
    RecordUID(figure);
}

std::unique_ptr<TAzioneUndo> TUAggiungiFigura::Execute() {
    TFigure& figure = *RecordedFigures().front();
    // The inverse stores the figure as a block, so it has to be made while the figure still
    // exists.
    auto inverse = std::make_unique<TRAggiungiFigura>(Registry, figure, Sheet);
    Cad().DeleteFigure(&figure);
    return inverse;
}

TRAggiungiFigura::TRAggiungiFigura(TListPuntatori& registry, TFigure& figure, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet) {
    Caption = MessageText(97);
    // Records no UID of its own: the block carries it, and LoadFigureBlock points the registry at
    // the figure it loads.
    BlockLayer = StoreFigureBlock(Snapshot, figure, Cad());
}

std::unique_ptr<TAzioneUndo> TRAggiungiFigura::Execute() {
    TFigure& figure = LoadFigureBlock(Snapshot, BlockLayer, Cad(), Registry);
    return std::make_unique<TUAggiungiFigura>(Registry, figure, Sheet);
}

TUModificaFigura::TUModificaFigura(TListPuntatori& registry, TFigure& figure, TFoglio* sheet)
    : TAzioneSelezione(registry, sheet) {
    Caption = MessageText(98);
    RecordUID(figure);
    // Stores the figure as it is now, so the action must be made before the change it is to undo.
    BlockLayer = StoreFigureBlock(Snapshot, figure, Cad());
}

std::unique_ptr<TAzioneUndo> TUModificaFigura::Execute() {
    TJCad& cad = Cad();
    TFigure& current = *RecordedFigures().front();
    // The same class serves as its own inverse: it stores the present state before the figure is
    // deleted and the older one loaded.
    auto inverse = std::make_unique<TUModificaFigura>(Registry, current, Sheet);
    // Read before the deletion, since the restored figure is a new object and has to be moved to
    // this index to keep its depth among the others.
    const int place = cad.IndexOfFigure(&current);
    cad.DeleteFigure(&current);
    TFigure& restored = LoadFigureBlock(Snapshot, BlockLayer, cad, Registry);
    if (place >= 0) cad.MoveFigureTo(restored, place);
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// The makers

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeSelectionDeleted(TFoglio& sheet, TStream& affectedCables,
                                                                         const QStringList& drawingOrder) {
    return std::make_unique<TUEliminaSelezione>(FRegistry, affectedCables, &sheet, drawingOrder);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeSelectionInserted(TFoglio& sheet) {
    // Undoing an insertion means deleting what was inserted, so this is the redo class of a
    // deletion, made while the inserted figures are still selected.
    return std::make_unique<TREliminaSelezione>(FRegistry, &sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeSelectionOrdered(TFoglio& sheet) {
    return std::make_unique<TUOrdinaSelezione>(FRegistry, &sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeSelectionTransformed(TFoglio& sheet, int code) {
    // The code is narrowed to eight bits; the constructor expects the transform that was applied
    // and inverts it itself.
    return std::make_unique<TUTrasformaSelezione>(FRegistry, uint8_t(code), &sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeSelectionAligned(TFoglio& sheet, int first, int second) {
    // The constructor takes the second code before the first, the reverse of the parameters here.
    return std::make_unique<TUAllineaSelezione>(FRegistry, uint8_t(second), uint8_t(first), &sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeTestPointDeleted(TFoglio& sheet, TTestPoint& testPoint) {
    // Undoing a deletion is adding again, hence the redo class of the adding; the test point must
    // still exist with its contact.
    return std::make_unique<TRAggiungiTestPoint>(FRegistry, testPoint, &sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeTestPointAdded(TFoglio& sheet,
                                                                       TTestPoint& testPoint) {
    return std::make_unique<TUAggiungiTestPoint>(FRegistry, testPoint, &sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeSelectionMoved(TFoglio& sheet, int32_t top, int32_t left) {
    // Top and left are the selection's corner before the move, the place Execute brings it back
    // to.
    return std::make_unique<TUSpostaSelezione>(FRegistry, top, left, &sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeFigureAdded(TFoglio& sheet, TFigure& figure) {
    return std::make_unique<TUAggiungiFigura>(FRegistry, figure, &sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeFigureChanged(TFoglio& sheet, TFigure& figure) {
    return std::make_unique<TUModificaFigura>(FRegistry, figure, &sheet);
}
