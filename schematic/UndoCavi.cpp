/*
 * Undoes and redoes the cable edits of a sheet. An action keeps the UIDs of the objects it
 * concerns and plain copies of the values the edit loses; Execute finds the live objects through
 * the registry, reverses the edit and returns the action that reverses it again, or null when
 * there is nothing to reverse. Objects made anew take over the recorded UIDs, so other actions
 * that name them still find them. Each Execute therefore has to build its inverse at the right
 * moment: before a step destroys what the inverse reads, or after new objects have their UIDs. The
 * makers at the end build the first action of each chain.
 */
#include "UndoCavi.h"

#include "CatalogoCavi.h"
#include "Cavi.h"
#include "CavoEdit.h"
#include "Figure.h"
#include "Foglio.h"
#include "Libreria.h"
#include "ListaCavi.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "SchematicUndo.h"
#include "StreamUtil.h"

#include <algorithm>
#include <utility>

namespace {

// Messages of the cable actions.
constexpr int MsgWrongPointer = 119;
constexpr int MsgJoinUndoError = 120;
constexpr int MsgNotACable = 121;

[[noreturn]] void Fail(int message) {
    throw EOndaError(MessageText(message));
}

// For the actions that must create or select figures and cannot go on without a drawing;
// PlaceFigures, by contrast, does nothing when there is none.
TSheetDrawing& DrawingOf(TFoglio& sheet) {
    TSheetDrawing* drawing = sheet.SheetDrawing();
    if (!drawing) Fail(MsgWrongPointer);
    return *drawing;
}

// The result -1 means that there is no place to restore; PlaceFigures skips such entries.
int FigureIndex(TFoglio& sheet, const TFigure* figure) {
    return sheet.SheetDrawing() ? sheet.SheetDrawing()->IndexOfFigure(figure) : -1;
}

// Puts each figure back at its place in the figure list, lowest place first, so that each
// lands where it stood among the figures that never left.
void PlaceFigures(TFoglio& sheet, std::vector<std::pair<TFigure*, int>> places) {
    TSheetDrawing* drawing = sheet.SheetDrawing();
    if (!drawing) return;
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [figure, index] : places)
        if (figure && index >= 0) drawing->MoveFigureTo(*figure, index);
}

// Puts the cable at that place of its list (the others keep their order).
void PlaceCable(TCavo& cable, int index) {
    TListCavi* list = cable.Owner;
    if (!list || index < 0) return;
    // A cable outside the list, or already at its place, is left alone, which spares the rebuild
    // below.
    const int from = list->IndexOf(&cable);
    if (from < 0 || from == index) return;
    std::vector<std::unique_ptr<TCavo>> cables = list->ReleaseAll();
    std::unique_ptr<TCavo> held = std::move(cables[size_t(from)]);
    cables.erase(cables.begin() + from);
    // The index counts places after the cable has been taken out. Moving D in A B C D to place 1
    // leaves A B C and gives A D B C; an index past the end, say 9, is cut to 3 and appends.
    cables.insert(cables.begin() + std::min<std::ptrdiff_t>(index, std::ptrdiff_t(cables.size())),
                  std::move(held));
    for (auto& each : cables)
        list->Add(std::move(each));
}

// Gives -1 for a null cable, which PlaceCable takes as "leave it where it is".
int CableIndex(TFoglio& sheet, const TCavo* cable) {
    return cable ? sheet.Cables().IndexOf(cable) : -1;
}

// A new cable of the article in the sheet's cable list (the project's own library first);
// message 113 when the project has it no more.
TCavo& AddCableOfArticle(TFoglio& sheet, const QString& code, const QString& libraryId) {
    TProjectLink& project = sheet.Project();
    TLibreria* library = nullptr;
    TCavoLibreria* item = nullptr;
    if (!project.FindCableItem(code, libraryId, true, library, item) || !item) Fail(113);
    std::unique_ptr<TCavo> made = item->CreateCable(&sheet.Cables());
    if (!made) Fail(113);
    // The id comes from the library in which the article was found, not from the id that was asked
    // for.
    made->LibraryId = project.LibraryIdFor(*item, library);
    return sheet.Cables().Add(std::move(made));
}

// Call this after the path and the Valid flag have their final values. The colouring follows the
// sheet's current setting, not the one in force when the action was recorded.
void Recolour(TFoglio& sheet, TCavo& cable) {
    sheet.ColourCableNodes(cable, sheet.GetColourConnectedNodes());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Base

TCableState TCableState::Of(const TCavo& cable, TFoglio& sheet) {
    // The article's code and library are kept to make the cable anew, the other values to be put
    // back on it. The pens are not part of the state; an action that needs them stores them
    // itself.
    TCableState state;
    state.Code = cable.Code;
    state.Library = cable.LibraryId;
    state.Length = cable.Length;
    state.LabelOffsetX = cable.LabelOffsetX;
    state.LabelOffsetY = cable.LabelOffsetY;
    state.Valid = cable.Valid;
    state.Index = CableIndex(sheet, &cable);
    return state;
}

// Code and Library are not written here: the caller uses them beforehand to get a cable of the
// right article. The cable must already be in its list, because PlaceCable works through Owner and
// does nothing without one.
void TCableState::ApplyTo(TCavo& cable) const {
    cable.Length = Length;
    cable.LabelOffsetX = LabelOffsetX;
    cable.LabelOffsetY = LabelOffsetY;
    cable.Valid = Valid;
    PlaceCable(cable, Index);
}

TAzioneCavo::TAzioneCavo(TListPuntatori& registry, TFoglio& sheet, int caption)
    : TAzioneUndo(registry, &sheet) {
    Caption = MessageText(caption);
}

TFoglio& TAzioneCavo::SheetOf() const {
    if (!Sheet) Fail(MsgWrongPointer);
    return *Sheet;
}

// A null pointer stays null through dynamic_cast, so an object that was not found and one of
// another type both end in the same message.
TCavo& TAzioneCavo::CableAt(int i) {
    auto* cable = dynamic_cast<TCavo*>(Resolve(i));
    if (!cable) Fail(MsgNotACable);
    return *cable;
}

// The type asked for may be the figure class itself or one of the port, node and segment
// interfaces. The index follows the order in which the constructor recorded the UIDs.
template <class T> T& TAzioneCavo::FigureAt(int i) {
    auto* item = dynamic_cast<T*>(Resolve(i));
    if (!item) Fail(MsgWrongPointer);
    return *item;
}

// Gives a remade object the UID of the one it replaces, in the object and in the registry alike.
// Without both, older actions that hold this UID would not resolve to the new object. Call it
// before building an inverse that records the object, or the inverse would note another UID.
void TAzioneCavo::Reassign(int i, TOndaObject& object) {
    SetUID(object, UIDs.at(i));
    Registry.RebindOrRegister(UIDs.at(i), &object, true);
}

// ---------------------------------------------------------------------------------------------
// A cable end merged into a port

TUFondiPCNodo::TUFondiPCNodo(TListPuntatori& registry, TNodeFigure& node, TPortFigure& port, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 84) {
    // Entry 0 is the port and entry 1 the node; Execute of this action and of its redo use these
    // positions.
    RecordUID(port.Figure());
    RecordUID(node.Figure());
    NodeIndex = FigureIndex(sheet, &node.Figure());
    // The redo builds this action before it merges, when the port has no cable yet and the cable
    // is reached through the node.
    if (TCavo* cable = port.Cable() ? port.Cable() : node.Cable()) CableValid = cable->Valid;
}

std::unique_ptr<TAzioneUndo> TUFondiPCNodo::Execute() {
    TFoglio& sheet = SheetOf();
    auto& port = FigureAt<TPortFigure>(0);
    // The merge used up the node, so separating the end yields a new one. It takes the old UID and
    // the old place in the figure list.
    TNodeFigure* node = sheet.DisconnectCableEnd(true, port);
    if (!node) Fail(MsgWrongPointer);
    Reassign(1, node->Figure());
    PlaceFigures(sheet, {{&node->Figure(), NodeIndex}});
    if (TCavo* cable = node->Cable()) {
        cable->Valid = CableValid;
        Recolour(sheet, *cable);
    }
    // Built last, because it records the node's UID, which must be the restored one by now.
    return std::make_unique<TRFondiPCNodo>(Registry, *node, port, sheet);
}

TRFondiPCNodo::TRFondiPCNodo(TListPuntatori& registry, TNodeFigure& node, TPortFigure& port, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 84) {
    RecordUID(port.Figure());
    RecordUID(node.Figure());
}

std::unique_ptr<TAzioneUndo> TRFondiPCNodo::Execute() {
    TFoglio& sheet = SheetOf();
    auto& port = FigureAt<TPortFigure>(0);
    auto& node = FigureAt<TNodeFigure>(1);
    // Read before the merge, to be compared with the port's cable afterwards.
    TCavo* cable = node.Cable();
    // Built before the merge, while the node still has its place in the figure list and its cable,
    // both of which the undo reads.
    auto inverse = std::make_unique<TUFondiPCNodo>(Registry, node, port, sheet);
    sheet.MergeNodeIntoPort(true, port, node);
    // Refused (the port took another cable meanwhile): nothing to undo.
    if (!cable || port.Cable() != cable) return nullptr;
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// Two cable ends merged

TUFondiNodi::TUFondiNodi(TListPuntatori& registry, TNodeFigure& node2, TNodeFigure& node1, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 85) {
    // Both nodes must still have their own cables, so this action is built before the merge, as
    // the redo does.
    TCavo* cable1 = node1.Cable();
    TCavo* cable2 = node2.Cable();
    if (!cable1 || !cable2) Fail(MsgNotACable);
    // The order is node 1, node 2, cable 1, cable 2, at entries 0 to 3. Only the second node and
    // the second cable are made anew by Execute, hence its Reassign calls for 1 and 3.
    RecordUID(node1.Figure());
    RecordUID(node2.Figure());
    RecordUID(*cable1);
    RecordUID(*cable2);
    // Notes at which end of its path each node stood. For a path of node 1, segment, port the flag
    // is true; for port, segment, node 1 it is false. The split needs both flags to give the two
    // parts their old direction.
    FirstIsHead = !cable1->Path.empty() && cable1->Path.front() == &node1.Figure();
    SecondIsHead = !cable2->Path.empty() && cable2->Path.front() == &node2.Figure();
    Node2Index = FigureIndex(sheet, &node2.Figure());
    Cable1Valid = cable1->Valid;
    Cable2 = TCableState::Of(*cable2, sheet);
    Cable2PenColor = cable2->PenColor;
    Cable2PenWidth = cable2->PenWidth;
    Cable2PenStyle = cable2->PenStyle;
}

std::unique_ptr<TAzioneUndo> TUFondiNodi::Execute() {
    TFoglio& sheet = SheetOf();
    auto& node1 = FigureAt<TNodeFigure>(0);
    // Cable 1 is taken from the node rather than from its recorded UID, so it is whichever cable
    // runs through the node now.
    TCavo* cable1 = node1.Cable();
    if (!cable1) Fail(MsgNotACable);
    TNodeFigure* node2 = sheet.SplitCableAtNode(node1, SecondIsHead, FirstIsHead);
    if (!node2 || !node2->Cable()) Fail(MsgWrongPointer);
    TCavo* cable2 = node2->Cable();
    // The split part is of node 1's article; cable 2 had its own.
    if (cable2->Code != Cable2.Code || cable2->LibraryId != Cable2.Library) {
        // The replacement is not in the sheet's list yet, so it is added and the split part taken
        // out. A plain pointer is kept because the ownership moves into the list.
        std::unique_ptr<TCavo> own =
            CavoEdit::ReplaceByCatalogueItem(sheet, Cable2.Code, *cable2, Cable2.Library);
        TCavo* made = own.get();
        // Looked up while the split part is still listed; Extract needs this place to remove it.
        const int at = CableIndex(sheet, cable2);
        sheet.Cables().Add(std::move(own));
        sheet.Cables().Extract(at);
        cable2 = made;
    }
    // Done after the possible change of article, so that entry 3 is bound to the cable that stays
    // and not to the split part just removed.
    Reassign(1, node2->Figure());
    Reassign(3, *cable2);
    CavoEdit::SetLineStyle(*cable2, Cable2PenColor, Cable2PenWidth, Cable2PenStyle);
    // Works only now that the cable is in the list, since it also moves the cable to its old
    // place.
    Cable2.ApplyTo(*cable2);
    cable1->Valid = Cable1Valid;
    PlaceFigures(sheet, {{&node2->Figure(), Node2Index}});
    // Both cables are coloured after their Valid flags are back.
    Recolour(sheet, *cable1);
    Recolour(sheet, *cable2);
    return std::make_unique<TRFondiNodi>(Registry, *node2, node1, sheet);
}

TRFondiNodi::TRFondiNodi(TListPuntatori& registry, TNodeFigure& node2, TNodeFigure& node1, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 85) {
    // Two nodes are enough here: the cables are reached through them at the time of the redo.
    RecordUID(node1.Figure());
    RecordUID(node2.Figure());
}

std::unique_ptr<TAzioneUndo> TRFondiNodi::Execute() {
    TFoglio& sheet = SheetOf();
    auto& node1 = FigureAt<TNodeFigure>(0);
    auto& node2 = FigureAt<TNodeFigure>(1);
    TCavo* cable1 = node1.Cable();
    if (!cable1) Fail(MsgNotACable);
    // A merge adds the figures of cable 2 to the path of cable 1, so an unchanged length shows
    // that none took place.
    const size_t before = cable1->Path.size();
    // Must come before the merge: its constructor fails when either node has no cable, and it
    // copies the state and pens of cable 2, which the merge ends.
    auto inverse = std::make_unique<TUFondiNodi>(Registry, node2, node1, sheet);
    sheet.MergeNodes(true, node1, node2);
    if (cable1->Path.size() == before) return nullptr; // refused: nothing to undo
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// A cable's article replaced

TUSostituzioneCavo::TUSostituzioneCavo(TListPuntatori& registry, TCavo& staying, TCavo& replaced,
                                       TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 86) {
    // Entry 0 is the cable now in the sheet, entry 1 the one it took the place of. The same class
    // serves undo and redo with these roles exchanged.
    RecordUID(staying);
    RecordUID(replaced);
    ItemCode = replaced.Code;
    ItemLibrary = replaced.LibraryId;
    // Needs the replaced cable still in the list; otherwise it is -1 and the remade cable stays
    // where it is added.
    ReplacedIndex = CableIndex(sheet, &replaced);
}

std::unique_ptr<TAzioneUndo> TUSostituzioneCavo::Execute() {
    TFoglio& sheet = SheetOf();
    TCavo& current = CableAt(0);
    std::unique_ptr<TCavo> made = CavoEdit::ReplaceByCatalogueItem(sheet, ItemCode, current, ItemLibrary);
    // Must precede the inverse, which records this cable as the one that stays.
    Reassign(1, *made);
    // Built while the current cable is still listed, so that its place can be read. If A was
    // replaced by B, this Execute makes A again and the inverse holds A as staying and B as
    // replaced.
    auto inverse = std::make_unique<TUSostituzioneCavo>(Registry, *made, current, sheet);
    TCavo& cable = sheet.Cables().Add(std::move(made));
    const int at = CableIndex(sheet, &current);
    if (at >= 0) sheet.Cables().Extract(at); // current goes; its label went to the new cable
    // Comes after the removal, so that the place is counted without the outgoing cable. With X B Y
    // and place 1, adding A gives X B Y A, removing B gives X Y A, and the move gives X A Y.
    PlaceCable(cable, ReplacedIndex);
    if (TSheetDrawing* drawing = sheet.SheetDrawing()) drawing->Refresh();
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// A drawn cable

TUAddCavo::TUAddCavo(TListPuntatori& registry, TCavo& cable, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 87) {
    RecordUID(cable);
    // The figures are made known to the registry but not listed in UIDs, as Execute needs only the
    // cable.
    for (TFigure* figure : cable.Path)
        Registry.Register(GetUID(*figure), figure);
}

std::unique_ptr<TAzioneUndo> TUAddCavo::Execute() {
    TFoglio& sheet = SheetOf();
    TCavo& cable = CableAt(0);
    // Must come before the deletion, since it stores the whole cable as a stream; the reference to
    // the cable must not be used after that.
    auto inverse = std::make_unique<TRAddCavo>(Registry, cable, sheet);
    CavoEdit::DeleteWithFigures(cable);
    return inverse;
}

TRAddCavo::TRAddCavo(TListPuntatori& registry, TCavo& cable, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 87) {
    RecordUID(cable);
    for (TFigure* figure : cable.Path) {
        RecordUID(*figure);
        // Ports belong to devices and stay in the sheet when the cable goes, so they get -1 and
        // are not moved. The entry is still pushed to keep this list in step with the path.
        FigureIndexes.push_back(dynamic_cast<TPortFigure*>(figure) ? -1 : FigureIndex(sheet, figure));
    }
    // The leading :: picks the function of this file, which the member of the same name would
    // otherwise hide.
    CableIndex = ::CableIndex(sheet, &cable);
    // A cable list of this one cable, its ports named by their devices' places in the sheet.
    TMemoryStream stream;
    StreamUtil::WriteHeader(stream, QStringLiteral("TListCavi"));
    StreamUtil::WriteTaggedInt(3, stream, 1);
    StreamUtil::WriteTaggedString(4, stream, cable.ClassName());
    cable.SaveToStream(sheet.Devices(), stream, false, false);
    Snapshot = stream.Bytes();
}

std::unique_ptr<TAzioneUndo> TRAddCavo::Execute() {
    TFoglio& sheet = SheetOf();
    // The stored cable names its ports by device place, so the devices are handed over in the
    // order of the sheet's own list.
    std::vector<TDispositivo*> devices;
    for (const auto& device : sheet.Devices())
        devices.push_back(device.get());
    TMemoryStream stream(Snapshot);
    const std::vector<TCavo*> loaded = sheet.LoadCablesFromStream(stream, devices, false);
    // Anything but exactly one cable counts as nothing restored, and no inverse is returned.
    if (loaded.size() != 1) return nullptr;
    TCavo& cable = *loaded.front();
    Recolour(sheet, cable);
    Reassign(0, cable);
    std::vector<std::pair<TFigure*, int>> places;
    // Path figure k has its UID at entry k + 1, because entry 0 is the cable. A path of three
    // figures uses entries 1 to 3.
    for (size_t k = 0; k < cable.Path.size() && int(k) + 1 < UIDs.size(); ++k) {
        Reassign(int(k) + 1, *cable.Path[k]);
        if (k < FigureIndexes.size()) places.emplace_back(cable.Path[k], FigureIndexes[k]);
    }
    PlaceFigures(sheet, places);
    PlaceCable(cable, CableIndex);
    // Built once all UIDs are back, so that it registers the new figures under the old ones.
    return std::make_unique<TUAddCavo>(Registry, cable, sheet);
}

// ---------------------------------------------------------------------------------------------
// A segment added to a cable

TUAddSegmentoACavo::TUAddSegmentoACavo(TListPuntatori& registry, TCavo* cable2, TCavo& cable1, TFigure& end,
                                       TFigure& start, TSegmentFigure& segment, bool joinedAtFirst, int mode,
                                       TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 88) {
    // The mode tells what came along with the segment: in mode 1 its end junction, in mode 2 its
    // start junction, and in mode 3 a whole second cable, which is why cable 2 is required there.
    if (mode < 1 || mode > 3 || (mode == 3 && !cable2)) Fail(MsgWrongPointer);
    // Entries 0 to 3 are the segment, cable 1, the start and the end; entry 4, cable 2, exists in
    // mode 3 only. The redo copies this list as it is.
    RecordUID(segment.Figure());
    RecordUID(cable1);
    RecordUID(start);
    RecordUID(end);
    Mode = static_cast<uint8_t>(mode);
    JoinedAtFirst = mode == 3 ? joinedAtFirst : true;
    // A far junction that is a node was made with the segment and goes with it; a port stays, so
    // the flag is false for it.
    StartIsNode = mode == 2 && dynamic_cast<TNodeFigure*>(&start);
    EndIsNode = mode == 1 && dynamic_cast<TNodeFigure*>(&end);
    Cable1Valid = cable1.Valid;
    if (mode == 3) {
        RecordUID(*cable2);
        // Must be read while cable 2 is still in the sheet's list, or its place is lost.
        Cable2 = TCableState::Of(*cable2, sheet);
    }
}

std::unique_ptr<TAzioneUndo> TUAddSegmentoACavo::Execute() {
    TFoglio& sheet = SheetOf();
    auto& segment = FigureAt<TSegmentFigure>(0);
    TCavo& cable1 = CableAt(1);
    TFigure& start = FigureAt<TFigure>(2);
    TFigure& end = FigureAt<TFigure>(3);
    TCablePath& path = cable1.Path;
    const int s = PathIndexOf(cable1, &segment.Figure());
    if (s < 0) Fail(MsgWrongPointer);
    // Built first, because it reads the segment's two points, its place and its junction, all gone
    // further down.
    auto inverse =
        std::make_unique<TRAddSegmentoACavo>(Registry, EndIsNode, StartIsNode, Mode, UIDs, segment, sheet);

    TCavo* cable2 = nullptr;
    TFigure* madeNode = nullptr;
    if (Mode == 1 || Mode == 2) {
        // The segment and its far junction leave the path at the end they were added to.
        TFigure& far = Mode == 1 ? end : start;
        const int f = PathIndexOf(cable1, &far);
        if (f < 0) Fail(MsgWrongPointer);
        // The higher place goes first so that the lower one stays right: for 3 and 4, erasing 3
        // first would shift the other figure away from place 4.
        path.erase(path.begin() + std::max(s, f));
        path.erase(path.begin() + std::min(s, f));
        if (Mode == 1 ? EndIsNode : StartIsNode)
            madeNode = &far;
        else
            SetCableOfPathFigure(&far, nullptr);
    } else {
        // Cable 2 was dissolved into cable 1, so an empty cable of its article is made to take its
        // figures back.
        cable2 = &AddCableOfArticle(sheet, Cable2.Code, Cable2.Library);
        const int e = PathIndexOf(cable1, &end);
        if (e < 0) Fail(MsgWrongPointer);
        std::vector<TFigure*> moving;
        // Collects the figures of cable 2 beginning with the end junction and going outwards,
        // whichever way cable 1 runs. In a path of j, t, end, segment, start the end is at place
        // 2: the reversed range gives end, t, j, and segment, start remain.
        if (s < e) {
            moving.assign(path.begin() + e, path.end());
            path.erase(path.begin() + e, path.end());
        } else {
            moving.assign(std::make_reverse_iterator(path.begin() + e + 1), path.rend());
            path.erase(path.begin(), path.begin() + e + 1);
        }
        // The figures come nearest first. If cable 2 was joined at its first figure they are
        // appended, giving end, t, j; otherwise each goes to the front, giving j, t, end.
        ExtendPathAtEnd(*cable2, !JoinedAtFirst, moving);
        // The place is looked up again, since erasing figures at the front may have shifted it:
        // from 3 to 0 in the example above.
        path.erase(path.begin() + PathIndexOf(cable1, &segment.Figure()));
        Reassign(4, *cable2);
        Cable2.ApplyTo(*cable2);
    }
    cable1.Valid = Cable1Valid;
    // Freed only after the path has let go of it, and before the node it is joined to.
    segment.RemoveAndFree();
    // With no node to remove the pointer is null, the cast yields null as well and nothing
    // happens.
    if (auto* node = dynamic_cast<TNodeFigure*>(madeNode)) node->RemoveAndFree();
    Recolour(sheet, cable1);
    if (cable2) Recolour(sheet, *cable2);
    return inverse;
}

TRAddSegmentoACavo::TRAddSegmentoACavo(TListPuntatori& registry, bool endIsNode, bool startIsNode,
                                       uint8_t mode, const QStringList& uids, TSegmentFigure& segment,
                                       TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 88) {
    // Taken over whole, so the entries keep the positions that the undo gave them.
    UIDs = uids;
    Mode = mode;
    StartIsNode = startIsNode;
    EndIsNode = endIsNode;
    // The points of a segment count from 1: the first is at the start junction, the second at the
    // end junction.
    const TPoint a = segment.Figure().GetPoint(1);
    const TPoint b = segment.Figure().GetPoint(2);
    X1 = a.X, Y1 = a.Y, X2 = b.X, Y2 = b.Y;
    SegmentIndex = FigureIndex(sheet, &segment.Figure());
    // Only a junction made together with the segment needs its place restored. In the other cases
    // the pointer is null, and Execute has no node to move either.
    TFigure* made = (mode == 1 && endIsNode)     ? segment.EndFigure()
                    : (mode == 2 && startIsNode) ? segment.StartFigure()
                                                 : nullptr;
    JunctionIndex = FigureIndex(sheet, made);
}

std::unique_ptr<TAzioneUndo> TRAddSegmentoACavo::Execute() {
    TFoglio& sheet = SheetOf();
    TSheetDrawing& drawing = DrawingOf(sheet);
    // The junction the segment is added at must still be an end of its cable: checked before
    // anything is made.
    auto endOf = [](TFigure& junction, TCavo*& cable) {
        // Also hands the junction's cable back through the second parameter, even when the test
        // fails.
        cable = CableOfPathFigure(&junction);
        return cable && !cable->Path.empty() &&
               (cable->Path.front() == &junction || cable->Path.back() == &junction);
    };
    TCavo* cable1 = nullptr;
    TCavo* cable2 = nullptr;
    TFigure* start = nullptr;
    TFigure* end = nullptr;
    // A junction left null in this block is one that went with the segment and has to be made
    // again below. Ports and the junctions of mode 3 are still there and are found by their UIDs.
    if (Mode == 1) {
        start = &FigureAt<TFigure>(2);
        if (!endOf(*start, cable1)) return nullptr;
        if (!EndIsNode) end = &FigureAt<TFigure>(3);
    } else if (Mode == 2) {
        end = &FigureAt<TFigure>(3);
        if (!endOf(*end, cable1)) return nullptr;
        if (!StartIsNode) start = &FigureAt<TFigure>(2);
    } else {
        start = &FigureAt<TFigure>(2);
        end = &FigureAt<TFigure>(3);
        // Both junctions must be ends of two different cables; joining a cable to itself is
        // refused.
        if (!endOf(*start, cable1) || !endOf(*end, cable2) || cable1 == cable2) return nullptr;
    }
    TFigure* madeNode = nullptr;
    // At most one of these two lines makes a node, since each mode leaves at most one junction
    // null.
    if (!start) start = madeNode = &drawing.NewCableNode(X1, Y1)->Figure();
    if (!end) end = madeNode = &drawing.NewCableNode(X2, Y2)->Figure();
    TSegmentFigure* segment = drawing.NewCableSegment(TPoint{X1, Y1}, TPoint{X2, Y2});
    segment->JoinStartTo(start);
    segment->JoinEndTo(end);
    Reassign(0, segment->Figure());
    Reassign(2, *start);
    Reassign(3, *end);
    // Cable 1 was reached through the junction, so its entry is bound to the cable found there.
    Reassign(1, *cable1);
    segment->SetCable(cable1);
    segment->Figure().PenColor = static_cast<TColor>(cable1->PenColor);
    segment->Figure().PenWidth = cable1->PenWidth;
    segment->Figure().PenStyle = cable1->PenStyle;

    // The figures that join cable 1 at its end, nearest first.
    const bool atFront = cable1->Path.front() == (Mode == 2 ? end : start);
    // The list runs outwards from the junction on cable 1, so the new segment always comes first.
    std::vector<TFigure*> joining{&segment->Figure()};
    // Read now because the path of cable 2 is cleared further down.
    const bool joinedAtFirst = Mode != 3 || cable2->Path.front() == end;
    if (Mode == 1)
        joining.push_back(end);
    else if (Mode == 2)
        joining.push_back(start);
    else {
        Reassign(4, *cable2);
        for (TFigure* figure : PathFromEnd(*cable2, joinedAtFirst))
            joining.push_back(figure);
    }
    // For cable 1 as a, s, start and cable 2 as end, t, b the list is segment, end, t, b, and the
    // path becomes a, s, start, segment, end, t, b.
    ExtendPathAtEnd(*cable1, atFront, joining);
    PlaceFigures(sheet, {{&segment->Figure(), SegmentIndex}, {madeNode, JunctionIndex}});
    // Must stand between the extension and the steps below: it still finds cable 2 in the list,
    // and it notes the Valid flag of cable 1 before SetValid can change it.
    auto inverse = std::make_unique<TUAddSegmentoACavo>(Registry, cable2, *cable1, *end, *start, *segment,
                                                        joinedAtFirst, Mode, sheet);
    if (cable2) {
        // Emptied first, because these figures now belong to cable 1 and must not leave with cable
        // 2.
        cable2->Path.clear();
        sheet.Cables().Extract(CableIndex(sheet, cable2));
        // Applies cable 1's own pens again, now that its path includes the figures taken over from
        // cable 2.
        CavoEdit::SetLineStyle(*cable1, cable1->PenColor, cable1->PenWidth, cable1->PenStyle);
    }
    if (CavoEdit::EndsAtPorts(*cable1)) cable1->SetValid();
    Recolour(sheet, *cable1);
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// Segments joined

TUUnisciSegmenti::TUUnisciSegmenti(TListPuntatori& registry, TCavo& cable, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 89) {
    // The run is read from the current selection, so this action has to be built while the figures
    // are selected and before they are joined.
    RecordUID(cable);
    // The run the join takes: from the first selected figure to the last one before the next
    // unselected figure.
    const TCablePath& path = cable.Path;
    size_t k = 0;
    while (k < path.size() && !PathFigureSelected(path[k]))
        ++k;
    for (; k < path.size() && PathFigureSelected(path[k]); ++k) {
        TFigure* figure = path[k];
        TElementoCavo element;
        element.ClassName = figure->ClassName();
        element.UID = GetUID(*figure);
        // A junction needs only this first point; a segment also stores its second one.
        const TPoint a = figure->GetPoint(1);
        element.X1 = a.X;
        element.Y1 = a.Y;
        if (auto* segment = dynamic_cast<TSegmentFigure*>(figure)) {
            const TPoint b = figure->GetPoint(2);
            element.X2 = b.X;
            element.Y2 = b.Y;
            // True when the segment was drawn in path direction. In n0, s, n1 it is true if s
            // starts at n0 and false if it starts at n1. A segment at place 0 has no figure before
            // it, and the first test keeps the index from going below zero.
            element.Forward = k == 0 || segment->StartFigure() == path[k - 1];
        }
        element.FigureIndex = FigureIndex(sheet, figure);
        Registry.Register(element.UID, figure);
        Elements.push_back(element);
    }
}

std::unique_ptr<TAzioneUndo> TUUnisciSegmenti::Execute() {
    TFoglio& sheet = SheetOf();
    TSheetDrawing& drawing = DrawingOf(sheet);
    TCavo& cable = CableAt(0);
    const int n = static_cast<int>(Elements.size());
    // The shortest run is junction, segment, junction.
    if (n < 3) Fail(MsgJoinUndoError);
    auto find = [this](const QString& uid) {
        TOndaObject* object = Registry.Find(uid);
        auto* figure = dynamic_cast<TFigure*>(object);
        if (!figure) Fail(MsgJoinUndoError);
        return figure;
    };
    TFigure* first = find(Elements.front().UID);
    const int a = PathIndexOf(cable, first);
    if (a < 0) Fail(MsgJoinUndoError);
    TFigure* last = find(Elements.back().UID);
    // After the join exactly one segment lies between the two outer junctions, which stayed: with
    // the first at place 2, the joined segment is at 3 and the last junction at 4.
    if (PathIndexOf(cable, last) != a + 2) Fail(MsgJoinUndoError);
    auto* joined = dynamic_cast<TSegmentFigure*>(cable.Path[size_t(a + 1)]);
    if (!joined) Fail(MsgJoinUndoError);
    for (int i = 1; i < n - 1; ++i)
        if (Elements[size_t(i)].ClassName != QLatin1String("TPCSegmento") &&
            Elements[size_t(i)].ClassName != QLatin1String("TPCNodo"))
            Fail(MsgJoinUndoError);
    // The inner figures must begin and end with a segment, as both outer junctions need one to
    // connect to. All these checks come before the sheet is changed.
    if (Elements[1].ClassName != QLatin1String("TPCSegmento") ||
        Elements[size_t(n - 2)].ClassName != QLatin1String("TPCSegmento"))
        Fail(MsgJoinUndoError);

    // Must precede the removal, as it records the UID of the joined segment at place a + 1.
    auto inverse = std::make_unique<TRUnisciSegmenti>(Registry, Elements, a + 1, cable, sheet);
    joined->RemoveAndFree();
    cable.Path.erase(cable.Path.begin() + a + 1);

    // Each segment is joined to the figure before it at the end it was drawn from; the last
    // one also to the last junction.
    std::vector<std::pair<TFigure*, int>> places;
    TFigure* previous = first;
    bool previousForward = true;
    // Rebuilds only the inner figures; the first and the last element are the junctions still
    // standing.
    for (int i = 1; i < n - 1; ++i) {
        const TElementoCavo& element = Elements[size_t(i)];
        TFigure* made = nullptr;
        if (element.ClassName == QLatin1String("TPCSegmento")) {
            // Two segments in a row have no junction to meet at, so the run must alternate.
            if (dynamic_cast<TSegmentFigure*>(previous)) Fail(MsgJoinUndoError);
            TSegmentFigure* segment =
                drawing.NewCableSegment(TPoint{element.X1, element.Y1}, TPoint{element.X2, element.Y2});
            if (element.Forward)
                segment->JoinStartTo(previous);
            else
                segment->JoinEndTo(previous);
            segment->SetCable(&cable);
            segment->Figure().PenColor = static_cast<TColor>(cable.PenColor);
            segment->Figure().PenWidth = cable.PenWidth;
            segment->Figure().PenStyle = cable.PenStyle;
            previousForward = element.Forward;
            made = &segment->Figure();
        } else {
            auto* segment = dynamic_cast<TSegmentFigure*>(previous);
            if (!segment) Fail(MsgJoinUndoError);
            TNodeFigure* node = drawing.NewCableNode(element.X1, element.Y1);
            node->SetCable(&cable);
            // The node goes to the free end of the segment before it: the end point if it was
            // drawn forwards, otherwise the start point.
            if (previousForward)
                segment->JoinEndTo(&node->Figure());
            else
                segment->JoinStartTo(&node->Figure());
            made = &node->Figure();
        }
        // Each figure lands just before the last junction. With the first junction at 2 and five
        // elements, the inner ones go to 3, 4 and 5 and the last junction moves to 6.
        cable.Path.insert(cable.Path.begin() + a + i, made);
        // Does what Reassign does, but with the UID kept in the element, since the run is not
        // listed in UIDs here.
        SetUID(*made, element.UID);
        Registry.RebindOrRegister(element.UID, made, true);
        places.emplace_back(made, element.FigureIndex);
        previous = made;
    }
    auto* tail = dynamic_cast<TSegmentFigure*>(previous);
    if (!tail) Fail(MsgJoinUndoError);
    if (previousForward)
        tail->JoinEndTo(last);
    else
        tail->JoinStartTo(last);
    // The places are restored together at the end, because PlaceFigures has to sort them over the
    // whole run.
    PlaceFigures(sheet, places);
    Recolour(sheet, cable);
    return inverse;
}

TRUnisciSegmenti::TRUnisciSegmenti(TListPuntatori& registry, const TElementiCavo& elements, int pathIndex,
                                   TCavo& cable, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 89) {
    // Entry 0 is the cable, entry 1 the joined segment and the entries from 2 on are the run,
    // outer junctions included.
    RecordUID(cable);
    if (pathIndex < 0 || pathIndex >= int(cable.Path.size())) Fail(MsgJoinUndoError);
    RecordUID(*cable.Path[size_t(pathIndex)]);
    for (const TElementoCavo& element : elements)
        UIDs.append(element.UID);
}

std::unique_ptr<TAzioneUndo> TRUnisciSegmenti::Execute() {
    TFoglio& sheet = SheetOf();
    TSheetDrawing& drawing = DrawingOf(sheet);
    TCavo& cable = CableAt(0);
    // Five is the least possible: the cable, the joined segment and a run of three.
    if (UIDs.size() < 5) Fail(MsgJoinUndoError);
    const QStringList run = UIDs.mid(2);
    std::vector<TFigure*> figures;
    int firstIndex = -1;
    // Collects the figures in path order and notes where the run begins; the joined segment will
    // follow that place.
    for (size_t k = 0; k < cable.Path.size(); ++k) {
        const QString uid = GetUID(*cable.Path[k]);
        if (!run.contains(uid)) continue;
        figures.push_back(cable.Path[k]);
        if (uid == run.front()) firstIndex = static_cast<int>(k);
    }
    // Every figure of the run must still be on this cable, or the join would cover less than it
    // did before.
    if (firstIndex < 0 || int(figures.size()) != run.size()) Fail(MsgJoinUndoError);
    // The selection must be set before the inverse is built, because its constructor finds the run
    // by what is selected.
    drawing.SelectFigures(figures);
    auto inverse = std::make_unique<TUUnisciSegmenti>(Registry, cable, sheet);
    sheet.JoinSegments(true, figures);
    drawing.DeselectAllLayers();
    if (firstIndex + 1 >= int(cable.Path.size())) Fail(MsgJoinUndoError);
    // The figure after the first junction is the new joined segment, which gets its recorded UID
    // back.
    Reassign(1, *cable.Path[size_t(firstIndex + 1)]);
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// Style and length

TUCambioStileCavo::TUCambioStileCavo(TListPuntatori& registry, TCavo& cable, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 90) {
    RecordUID(cable);
    OldPenColor = cable.PenColor;
    OldPenWidth = cable.PenWidth;
    OldPenStyle = cable.PenStyle;
}

std::unique_ptr<TAzioneUndo> TUCambioStileCavo::Execute() {
    TFoglio& sheet = SheetOf();
    TCavo& cable = CableAt(0);
    // Built before the change, so that it holds the style in force now. The same class therefore
    // works in both directions.
    auto inverse = std::make_unique<TUCambioStileCavo>(Registry, cable, sheet);
    CavoEdit::SetLineStyle(cable, OldPenColor, OldPenWidth, OldPenStyle);
    return inverse;
}

TUCambioLunghezzaCavo::TUCambioLunghezzaCavo(TListPuntatori& registry, TCavo& cable, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 276) {
    RecordUID(cable);
    OldLength = cable.Length;
}

std::unique_ptr<TAzioneUndo> TUCambioLunghezzaCavo::Execute() {
    TFoglio& sheet = SheetOf();
    TCavo& cable = CableAt(0);
    // Takes the present length before it is overwritten: going from 12 back to 10, the inverse
    // holds 12.
    auto inverse = std::make_unique<TUCambioLunghezzaCavo>(Registry, cable, sheet);
    cable.Length = OldLength;
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// A node inserted into a segment

TUAggiungiNodoSegmento::TUAggiungiNodoSegmento(TListPuntatori& registry, int position,
                                               TSegmentFigure& segment, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 91) {
    // Execute finds the split stretch by these two junctions, so a segment with a loose end cannot
    // be recorded.
    if (!segment.StartFigure() || !segment.EndFigure()) Fail(MsgWrongPointer);
    // The order is segment, start junction, end junction. The segment must not be split yet, or
    // its end would be the new node.
    RecordUID(segment.Figure());
    RecordUID(*segment.StartFigure());
    RecordUID(*segment.EndFigure());
    NodePosition = position;
    SegmentIndex = FigureIndex(sheet, &segment.Figure());
}

std::unique_ptr<TAzioneUndo> TUAggiungiNodoSegmento::Execute() {
    TFoglio& sheet = SheetOf();
    TSheetDrawing& drawing = DrawingOf(sheet);
    TFigure& j1 = FigureAt<TFigure>(1);
    TFigure& j2 = FigureAt<TFigure>(2);
    TCavo* cable = CableOfPathFigure(&j1);
    if (!cable) Fail(MsgNotACable);
    const int i1 = PathIndexOf(*cable, &j1);
    const int i2 = PathIndexOf(*cable, &j2);
    // Between the two junctions at least one figure must lie, so neighbours are refused. After one
    // insertion the path reads junction, segment, node, segment, junction, a distance of 4.
    if (i1 < 0 || i2 < 0 || std::abs(i1 - i2) < 2) Fail(MsgWrongPointer);
    // The segment may have been drawn against the path direction, so its start can stand after its
    // end.
    const int low = std::min(i1, i2);
    const int high = std::max(i1, i2);
    // Must precede the join, as it records the UIDs of the figures between the two junctions,
    // which the join replaces.
    auto inverse = std::make_unique<TRAggiungiNodoSegmento>(Registry, NodePosition, high, low, *cable, sheet);
    // A copy that includes both junctions, independent of the changes the join makes to the path.
    const std::vector<TFigure*> run(cable->Path.begin() + low, cable->Path.begin() + high + 1);
    drawing.SelectFigures(run);
    sheet.JoinSegments(true, run);
    drawing.DeselectAllLayers();
    if (low + 1 >= int(cable->Path.size())) Fail(MsgWrongPointer);
    TFigure* joined = cable->Path[size_t(low + 1)];
    // The joined segment takes the UID of the one that was split, so earlier actions on that
    // segment find it.
    Reassign(0, *joined);
    PlaceFigures(sheet, {{joined, SegmentIndex}});
    return inverse;
}

TRAggiungiNodoSegmento::TRAggiungiNodoSegmento(TListPuntatori& registry, int position, int high, int low,
                                               TCavo& cable, TFoglio& sheet)
    : TAzioneCavo(registry, sheet, 91) {
    RecordUID(cable);
    // Records what lies strictly between the junctions, from entry 1 on: for low 2 and high 6,
    // places 3, 4 and 5 go to entries 1, 2 and 3.
    for (int k = low + 1; k < high && k < int(cable.Path.size()); ++k)
        RecordUID(*cable.Path[size_t(k)]);
    NodePosition = position;
    Low = low;
    High = high;
}

std::unique_ptr<TAzioneUndo> TRAggiungiNodoSegmento::Execute() {
    TFoglio& sheet = SheetOf();
    TCavo& cable = CableAt(0);
    // With the node taken out, a single segment stands right after the lower junction.
    if (Low + 1 >= int(cable.Path.size())) Fail(MsgWrongPointer);
    auto* segment = dynamic_cast<TSegmentFigure*>(cable.Path[size_t(Low + 1)]);
    if (!segment) Fail(MsgWrongPointer);
    // Built before the insertion, while the segment still runs between its two original junctions.
    auto inverse = std::make_unique<TUAggiungiNodoSegmento>(Registry, NodePosition, *segment, sheet);
    sheet.InsertNodeInSegment(true, *segment, NodePosition);
    // The same counting as in the constructor: place k belongs to entry k - Low. High is the upper
    // junction's place with the node inserted, so it fits the path again at this point.
    for (int k = Low + 1; k < High && k < int(cable.Path.size()) && k - Low < UIDs.size(); ++k)
        Reassign(k - Low, *cable.Path[size_t(k)]);
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// The makers

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeCableAdded(TFoglio& sheet, TCavo& cable) {
    // Call it once the cable has its path, since the figures of the path are registered at that
    // moment.
    return std::make_unique<TUAddCavo>(Registry(), cable, sheet);
}

// Cable 2 may be null in modes 1 and 2; in mode 3 it must still be in the sheet's list.
std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeSegmentAddedToCable(TFoglio& sheet, TCavo* cable2,
                                                                            TCavo& cable1, TFigure& end,
                                                                            TFigure& start,
                                                                            TSegmentFigure& segment,
                                                                            bool joinedAtFirst, int mode) {
    return std::make_unique<TUAddSegmentoACavo>(Registry(), cable2, cable1, end, start, segment,
                                                joinedAtFirst, mode, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeNodeMergedIntoPort(TFoglio& sheet, TNodeFigure& node,
                                                                           TPortFigure& port) {
    return std::make_unique<TUFondiPCNodo>(Registry(), node, port, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeNodesMerged(TFoglio& sheet, TNodeFigure& node2,
                                                                    TNodeFigure& node1) {
    // To be called before the merge, while each node still has its own cable.
    return std::make_unique<TUFondiNodi>(Registry(), node2, node1, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeSegmentsJoined(TFoglio& sheet, TCavo& cable) {
    // To be called before the join, with the figures to be joined selected.
    return std::make_unique<TUUnisciSegmenti>(Registry(), cable, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeNodeInserted(TFoglio& sheet, int position,
                                                                     TSegmentFigure& segment) {
    // To be called before the node is inserted, with the segment joined at both ends.
    return std::make_unique<TUAggiungiNodoSegmento>(Registry(), position, segment, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeCableStyleChanged(TFoglio& sheet, TCavo& cable) {
    // To be called before the style changes, as the action copies the pens it finds; the length
    // maker below works in the same way.
    return std::make_unique<TUCambioStileCavo>(Registry(), cable, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeCableLengthChanged(TFoglio& sheet, TCavo& cable) {
    return std::make_unique<TUCambioLunghezzaCavo>(Registry(), cable, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeCableReplaced(TFoglio& sheet, TCavo& staying,
                                                                      TCavo& replaced) {
    // The replaced cable must still be in the list, so that its place can be recorded.
    return std::make_unique<TUSostituzioneCavo>(Registry(), staying, replaced, sheet);
}
