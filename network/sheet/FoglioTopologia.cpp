// How cables run and connect on a sheet: new cables from drawn lines, cables lengthened or
// joined, cable ends put on ports or taken off them, cables split and merged at nodes, nodes
// inserted into segments and runs of segments joined, points that meet joined, the selection
// made ready for a move, and the colours of cable ends and nodes.

#include "Foglio.h"

#include "CatalogoCavi.h"
#include "CavoEdit.h"
#include "Figure.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "Undo.h"
#include "UndoFactory.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>

namespace {

// Pen and fill colours of cable ends and nodes ($00BBGGRR).
constexpr TColor clPortInCable = 0x808080;
// In $00BBGGRR order this is red. It marks a port freed from its cable, and ColourCableNodes also
// gives it to ports that do carry a cable while the colouring of connected nodes is off.
constexpr TColor clFreePortColour = 0x0000FF;
constexpr TColor clInnerNodeConnected = 0x008000;
// Blue, for a node at the open end of a cable, and for inner nodes too while the colouring of
// connected nodes is off.
constexpr TColor clNodeColour = 0xFF0000;
// Centres closer than this join.
constexpr double CoincidenceDistance = 10.0;

// A path that has not the shape of a cable's path.
[[noreturn]] void PathError(int number) {
    // The number tells the failed checks apart: 1 to 3 come from DisconnectCableEnd, 4 from a node
    // that is not where its cable's path should have it, 5 and 6 from the segment beside such a
    // node.
    throw EOndaError(QStringLiteral("Error %1").arg(number));
}

// The figure at the other end of the path from the end at index (0 or the last).
TFigure* FarEnd(const TCavo& cable, int index) {
    // Any index other than 0 is taken for the last one, so callers must have checked that the
    // figure is an end of the path.
    return index == 0 ? cable.Path.back() : cable.Path.front();
}

TPoint Centre(const TFigure& figure) {
    return figure.GetPoint(1);
}

// The first unbroken run of selected figures of the path: from the first selected figure to
// the last one before the next unselected figure. false when none is selected.
bool FindSelectedRun(const TCavo& cable, int& first, int& last) {
    // With figures 1, 2 and 4 of a path selected, first becomes 1 and last 2. Figure 4 goes
    // unnoticed here, so a caller that needs the selection to be one run must look past last
    // itself.
    const int count = static_cast<int>(cable.Path.size());
    first = -1;
    for (int i = 0; i < count && first < 0; ++i)
        if (PathFigureSelected(cable.Path[size_t(i)])) first = i;
    if (first < 0) return false;
    last = first;
    while (last + 1 < count && PathFigureSelected(cable.Path[size_t(last + 1)]))
        ++last;
    return true;
}

// Ports and nodes are the figures a segment can end on; in a path they alternate with the
// segments, as in port, segment, node, segment, port.
bool IsJunction(TFigure* figure) {
    return dynamic_cast<TPortFigure*>(figure) || dynamic_cast<TNodeFigure*>(figure);
}

// The cable of the first node or segment of the list (device symbols are passed over when
// skipSymbols is set, any other figure first gives none).
TCavo* CableOfList(const std::vector<TFigure*>& figures, bool skipSymbols) {
    for (TFigure* figure : figures) {
        if (skipSymbols && dynamic_cast<TDeviceSymbol*>(figure)) continue;
        if (dynamic_cast<TNodeFigure*>(figure) || dynamic_cast<TSegmentFigure*>(figure))
            return CableOfPathFigure(figure);
        // With skipSymbols the search stops at the first foreign figure, so a mixed selection
        // gives no cable. Without it such figures, device symbols included, are passed over until
        // a node or segment turns up.
        if (skipSymbols) return nullptr;
    }
    return nullptr;
}

// No catalogue: no cable can be chosen.
class TNoCables : public TCableCatalogue {
public:
    // Both lookups answer with an empty optional, so code that takes a catalogue can work without
    // a null check when the project has no libraries.
    std::optional<TCableArticle> FirstCable(const QString&, int) const override { return std::nullopt; }
    std::optional<TCableArticle> FindCable(const QString&, const QString&) const override {
        return std::nullopt;
    }
};

// The segment takes the style its cable stores, which keeps a newly made segment looking like the
// rest of the path.
void ApplyCableLineStyle(TFigure& segment, const TCavo& cable) {
    segment.PenColor = static_cast<TColor>(cable.PenColor);
    segment.PenWidth = cable.PenWidth;
    segment.PenStyle = cable.PenStyle;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The figures of a drawn path

TCavo* CableOfPathFigure(TFigure* figure) {
    // The three figure kinds a path is made of are tried in turn. Any other figure gives nullptr,
    // the same answer as a path figure that belongs to no cable.
    if (auto* port = dynamic_cast<TPortFigure*>(figure)) return port->Cable();
    if (auto* node = dynamic_cast<TNodeFigure*>(figure)) return node->Cable();
    if (auto* segment = dynamic_cast<TSegmentFigure*>(figure)) return segment->Cable();
    return nullptr;
}

// Only the figure's own reference is set. The cable's Path is a separate list, and whoever calls
// this must keep the two in step.
void SetCableOfPathFigure(TFigure* figure, TCavo* cable) {
    if (auto* port = dynamic_cast<TPortFigure*>(figure))
        port->SetCable(cable);
    else if (auto* node = dynamic_cast<TNodeFigure*>(figure))
        node->SetCable(cable);
    else if (auto* segment = dynamic_cast<TSegmentFigure*>(figure))
        segment->SetCable(cable);
}

// The figure is found by address in a linear search, and -1 means it is not on this path. Callers
// test for -1 before they use the result as an index.
int PathIndexOf(const TCavo& cable, const TFigure* figure) {
    const auto at = std::find(cable.Path.begin(), cable.Path.end(), figure);
    return at == cable.Path.end() ? -1 : static_cast<int>(at - cable.Path.begin());
}

// A port counts as selected through its device, because selecting a device symbol does not by
// itself set Selected on the port figure.
bool PathFigureSelected(TFigure* figure) {
    if (figure->Selected) return true;
    auto* port = dynamic_cast<TPortFigure*>(figure);
    return port && port->IsDeviceSelected();
}

// The result is a copy of the path, listed outwards from the chosen end, so it stays usable while
// figures are moved to another cable. For the path P, S, N it gives P, S, N from the first end and
// N, S, P from the last.
std::vector<TFigure*> PathFromEnd(const TCavo& cable, bool fromFirst) {
    if (fromFirst) return {cable.Path.begin(), cable.Path.end()};
    return {cable.Path.rbegin(), cable.Path.rend()};
}

// The figures must come nearest first. Each one is put at the very end of the path, so at the
// front they finish in reverse: adding S then Q before N, T, P gives Q, S, N, T, P. The figures'
// cable reference is set here as well, but a path that held them before is left to the caller to
// clear.
void ExtendPathAtEnd(TCavo& cable, bool atFront, const std::vector<TFigure*>& figures) {
    for (TFigure* figure : figures) {
        SetCableOfPathFigure(figure, &cable);
        cable.Path.insert(atFront ? cable.Path.begin() : cable.Path.end(), figure);
    }
}

// ---------------------------------------------------------------------------------------------
// Helpers of the cable operations

namespace {

// The empty catalogue is static because a reference to it is returned and must outlive the call.
const TCableCatalogue& CatalogueOf(TProjectLink& project) {
    static const TNoCables none;
    if (const TListLibrerie* libraries = project.Libraries()) return *libraries;
    return none;
}

// The cable confirmation step when the cable ends at ports on both sides; the resulting cable.
TCavo* ConfirmWhenComplete(TFoglio& sheet, TCavo& cable, bool silent) {
    // A cable with an open end is handed back unconfirmed. Callers go on with the returned cable
    // rather than the one they passed in, since the confirmation decides which cable results.
    if (!CavoEdit::EndsAtPorts(cable)) return &cable;
    return sheet.ConfirmCable(cable, silent, 0);
}

// The segment beside the path figure at index, on the side of next, and which of its ends
// (start or end) is joined to that figure; raises notSegment when it is no segment and
// notJoined when no end of it is joined there.
struct TEndSegment {
    // The segment is held by pointer and not owned. AtStart matters because a segment may have
    // been drawn with or against the direction of its path, so the path index does not tell which
    // end is joined.
    TSegmentFigure* Segment;
    bool AtStart;
};
// Both indices must already be in range. Nothing is changed here, so callers run it before their
// first edit and a badly shaped path raises its error while the sheet is still untouched.
TEndSegment SegmentBeside(const TCavo& cable, int index, int next, int notSegment, int notJoined) {
    auto* segment = dynamic_cast<TSegmentFigure*>(cable.Path[size_t(next)]);
    if (!segment) PathError(notSegment);
    TFigure* figure = cable.Path[size_t(index)];
    const bool atStart = segment->StartFigure() == figure;
    if (!atStart && segment->EndFigure() != figure) PathError(notJoined);
    return {segment, atStart};
}

// That end of the segment leaves its figure for the figure given.
void Rejoin(const TEndSegment& end, TFigure* figure) {
    // The old join is released before the new one is made. The segment's drawn line is not
    // recomputed here; that is the work of UpdateFromEnds.
    if (end.AtStart) {
        end.Segment->DetachStart();
        end.Segment->JoinStartTo(figure);
    } else {
        end.Segment->DetachEnd();
        end.Segment->JoinEndTo(figure);
    }
}

// That end of the segment leaves its figure for a new node at the same point; the node.
TFigure* RejoinToNewNode(TSheetDrawing& drawing, const TEndSegment& end) {
    // The segment is passed both as the one to join and as the one to take the junction from.
    // Having just been detached, it has no figure at that end to hand over, so a new node is made
    // there.
    TSegmentFigure& segment = *end.Segment;
    if (end.AtStart) {
        segment.DetachStart();
        return drawing.TakeStartJunction(segment, segment);
    }
    segment.DetachEnd();
    return drawing.TakeEndJunction(segment, segment);
}

// Takes the cable out of its list and frees it with its label; the figures of its path
// belong to another cable or have gone.
void FreeCable(TCavo& cable) {
    // The path is emptied first so that the cable goes without any hold on figures that now belong
    // elsewhere. A cable with no owner, or one its owner does not list, only loses its path.
    cable.Path.clear();
    if (TListCavi* list = cable.Owner) {
        const int index = list->IndexOf(&cable);
        if (index >= 0) list->Extract(index);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// New cables, longer cables, joined cables

TSegmentFigure* TFoglio::CreateCableFromSegment(int32_t x1, int32_t y1, TSegmentFigure& drawn, int32_t y2,
                                                int32_t x2) {
    // The end point arrives as y2 before x2, the reverse of the start point, so callers have to
    // pass the coordinates in that order.
    if (FFrozen || !FDrawing) return nullptr;
    TLibreria* library = nullptr;
    TCavoLibreria* item = nullptr;
    try {
        const TCableArticle article = TCavo::ChooseDefaultCable(CatalogueOf(FProject), &drawn);
        if (!FProject.FindCableItem(article.Code, article.LibraryId, true, library, item) || !item)
            throw EOndaError(MessageText(113));
    } catch (...) {
        // On failure the drawn line lets go of its junctions before the error travels on. The line
        // itself is not freed here; it stays with the caller, as ConnectPorts shows.
        drawn.DetachStart();
        drawn.DetachEnd();
        throw;
    }
    return CreateCableWithItem(*item, library, drawn, TPoint{x1, y1}, TPoint{x2, y2});
}

TSegmentFigure* TFoglio::CreateCableWithItem(const TCavoLibreria& item, const TLibreria* library,
                                             TSegmentFigure& drawn, TPoint start, TPoint end) {
    if (FFrozen || !FDrawing) return nullptr;
    // Each early exit must release the drawn line's joins, or the ports and nodes it touched would
    // stay tied to a line that became no cable.
    auto abandon = [&drawn] {
        drawn.DetachStart();
        drawn.DetachEnd();
    };
    // The connection is tested before the project is marked changed or anything is drawn, so a
    // refused line returns nullptr and leaves no trace on the sheet.
    if (!TCavo::CanConnectTo(drawn.StartFigure(), drawn.EndFigure(), CatalogueOf(FProject))) {
        abandon();
        return nullptr;
    }
    std::unique_ptr<TCavo> made = item.CreateCable(FCables.get());
    if (!made) {
        abandon();
        throw EOndaError(MessageText(113));
    }
    FProject.MarkChanged(true, true);
    made->LibraryId = FProject.LibraryIdFor(item, library);

    // The cable gets a segment of its own, which takes the junctions over from the drawn line.
    // That line is left without joins and can be discarded by the caller.
    TSegmentFigure* segment = FDrawing->NewCableSegment(start, end);
    TFigure* first = FDrawing->TakeStartJunction(*segment, drawn);
    TFigure* last = FDrawing->TakeEndJunction(*segment, drawn);
    segment->UpdateFromEnds();
    TCavo& cable = FCables->Add(std::move(made));
    // The first path of a cable is junction, segment, junction. Three figures is the least that
    // the other operations accept when they look for a cable's end.
    for (TFigure* figure : {first, &segment->Figure(), last})
        SetCableOfPathFigure(figure, &cable);
    cable.Path = {first, &segment->Figure(), last};
    if (TUndoFactory* undo = FProject.UndoRecorder()) FProject.AddUndo(undo->MakeCableAdded(*this, cable));
    CavoEdit::SetLineStyle(cable, cable.PenColor, cable.PenWidth, cable.PenStyle);

    // From here on only the result is used, because the confirmation may hand back a cable other
    // than the one just added.
    TCavo* result = ConfirmWhenComplete(*this, cable, false);
    ColourCableNodes(*result, FColourConnectedNodes);
    return segment;
}

// The kind tells which end of the line meets an existing cable: 1 its start, 2 its end, 3 both,
// which joins two cables into one. All other values are refused without touching the drawn line.
TSegmentFigure* TFoglio::ExtendCableWithSegment(int kind, TPoint start, TPoint end, TSegmentFigure& drawn) {
    if (FFrozen || !FDrawing || kind < 1 || kind > 3) return nullptr;
    auto abandon = [&drawn] {
        drawn.DetachStart();
        drawn.DetachEnd();
    };
    // The cable end each node of the drawn line stands for: the node must be the first or the
    // last figure of its cable's path.
    auto cableEnd = [](TFigure* figure, TCavo*& cable, int& index) {
        // Only nodes qualify, never ports, and the path needs at least three figures. The index is
        // handed back because it later decides whether the path grows at its front or at its back.
        auto* node = dynamic_cast<TNodeFigure*>(figure);
        cable = node ? node->Cable() : nullptr;
        index = cable ? PathIndexOf(*cable, figure) : -1;
        return cable && cable->Path.size() >= 3 && (index == 0 || index == int(cable->Path.size()) - 1);
    };
    // a and b become the two ends of the finished cable, and the connection test is made on them
    // and not on the line's own ends. If a cable runs from port P to node N and the line goes from
    // N to port Q, the test is for P and Q.
    TFigure* startJoin = drawn.StartFigure();
    TFigure* endJoin = drawn.EndFigure();
    TCavo* cable1 = nullptr;
    TCavo* cable2 = nullptr;
    int index1 = -1, index2 = -1;
    TFigure* a = nullptr;
    TFigure* b = nullptr;
    bool shaped = false;
    switch (kind) {
    case 1:
        shaped = cableEnd(startJoin, cable1, index1);
        if (shaped) a = FarEnd(*cable1, index1), b = endJoin;
        break;
    case 2:
        shaped = cableEnd(endJoin, cable1, index1);
        if (shaped) a = FarEnd(*cable1, index1), b = startJoin;
        break;
    case 3:
        shaped = cableEnd(startJoin, cable1, index1) && cableEnd(endJoin, cable2, index2) && cable1 != cable2;
        if (shaped) a = FarEnd(*cable1, index1), b = FarEnd(*cable2, index2);
        break;
    }
    // A line from an inner node, or closing a cable on itself, cannot extend a cable.
    if (!shaped || !TCavo::CanConnectTo(a, b, CatalogueOf(FProject))) {
        abandon();
        return nullptr;
    }
    FProject.MarkChanged(true, true);
    TUndoFactory* undo = FProject.UndoRecorder();
    // The second cable is about to disappear and its figures take the first one's style, so its
    // own style is recorded while it can still be read.
    if (kind == 3 && undo) FProject.AddUndo(undo->MakeCableStyleChanged(*this, *cable2));

    TSegmentFigure* segment = FDrawing->NewCableSegment(start, end);
    TFigure* first = FDrawing->TakeStartJunction(*segment, drawn);
    TFigure* last = FDrawing->TakeEndJunction(*segment, drawn);
    segment->UpdateFromEnds();
    segment->SetCable(cable1);
    ApplyCableLineStyle(segment->Figure(), *cable1);
    // The figures that join cable1 at its end, nearest first.
    std::vector<TFigure*> joining{&segment->Figure()};
    // For kind 3 this tells which end of the second cable met the line. The other kinds have no
    // second cable and simply carry true into the undo record.
    const bool joinedAtFirst = kind != 3 || index2 == 0;
    if (kind == 1)
        joining.push_back(last);
    else if (kind == 2)
        joining.push_back(first);
    else
        for (TFigure* figure : PathFromEnd(*cable2, joinedAtFirst))
            joining.push_back(figure);
    // If the path is N, S, P and the line leaves N for Q, index1 is 0 and the new segment T and Q
    // go in at the front, giving Q, T, N, S, P. The meeting node is already in the path and is not
    // added again.
    ExtendPathAtEnd(*cable1, index1 == 0, joining);
    // The step is recorded before the second cable is freed, since it is given that cable by
    // pointer.
    if (undo)
        FProject.AddUndo(undo->MakeSegmentAddedToCable(*this, cable2, *cable1, *last, *first, *segment,
                                                       joinedAtFirst, kind));
    if (cable2) {
        FreeCable(*cable2);
        // The joined cable is drawn in one style, its own.
        CavoEdit::SetLineStyle(*cable1, cable1->PenColor, cable1->PenWidth, cable1->PenStyle);
    }

    TCavo* result = ConfirmWhenComplete(*this, *cable1, false);
    ColourCableNodes(*result, FColourConnectedNodes);
    return segment;
}

// Two ports are joined by imitating a drawn line, so the cable goes through the same article
// choice, checks and undo step as one made by hand. The helper line is removed on success, on
// refusal and on error alike.
void TFoglio::ConnectPorts(TPortFigure& a, TPortFigure& b) {
    if (FFrozen || !FDrawing) return;
    if (!TCavo::CanConnectTo(&a.Figure(), &b.Figure(), CatalogueOf(FProject))) return;
    const TPoint from = Centre(a.Figure());
    const TPoint to = Centre(b.Figure());
    // The line a user would have drawn from one centre to the other; the new cable's segment
    // takes its joins over, and it goes.
    TSegmentFigure* drawn = FDrawing->NewCableSegment(from, to);
    drawn->JoinStartTo(&a.Figure());
    drawn->JoinEndTo(&b.Figure());
    try {
        CreateCableFromSegment(from.X, from.Y, *drawn, to.Y, to.X);
    } catch (...) {
        drawn->RemoveAndFree();
        throw;
    }
    drawn->RemoveAndFree();
}

// ---------------------------------------------------------------------------------------------
// Cable ends on ports and nodes

TNodeFigure* TFoglio::DisconnectCableEnd(bool silent, TPortFigure& port) {
    // The port must hold the first or last place of its cable's path. The new node takes over
    // exactly that place, so the path keeps its length and order, and only then is the port
    // released and coloured as free.
    if (FFrozen || !FDrawing) return nullptr;
    TCavo* cable = port.Cable();
    const int count = cable ? static_cast<int>(cable->Path.size()) : 0;
    const int index = cable ? PathIndexOf(*cable, &port.Figure()) : -1;
    if (count < 3 || (index != 0 && index != count - 1)) PathError(1);
    const TEndSegment end = SegmentBeside(*cable, index, index == 0 ? 1 : count - 2, 2, 3);
    if (!silent) FProject.MarkChanged(true, true);

    TFigure* joined = RejoinToNewNode(*FDrawing, end);
    auto* node = dynamic_cast<TNodeFigure*>(joined);
    if (!node) PathError(3);
    node->SetCable(cable);
    cable->Path[size_t(index)] = joined;
    port.SetCable(nullptr);
    port.Figure().PenColor = clFreePortColour;
    port.Figure().BrushColor = clFreePortColour;
    // A cable with an open end joins nothing: it is no longer a valid cable.
    cable->Valid = false;
    return node;
}

// The node stays as the end of the old cable, and a new node at the same point begins the new one.
// Backwards picks the side that is split off, and append picks the direction in which the new path
// is stored. The new cable's node is returned, or nullptr when nothing lies on that side.
TNodeFigure* TFoglio::SplitCableAtNode(TNodeFigure& node, bool append, bool backwards) {
    if (FFrozen || !FDrawing) return nullptr;
    TCavo* cable = node.Cable();
    const int index = cable ? PathIndexOf(*cable, &node.Figure()) : -1;
    const int count = cable ? static_cast<int>(cable->Path.size()) : 0;
    if (index < 0) PathError(4);
    const int next = backwards ? index - 1 : index + 1;
    if (next < 0 || next >= count) return nullptr;
    // The neighbouring segment is checked before the new cable is made, so a misshapen path raises
    // its error without leaving an empty cable in the list.
    const TEndSegment end = SegmentBeside(*cable, index, next, 5, 6);

    // The article of the cable, as the project keeps it: a cable whose article has gone
    // cannot be made again, and the sheet stays as it is.
    TLibreria* library = nullptr;
    TCavoLibreria* item = nullptr;
    if (!FProject.FindCableItem(cable->Code, cable->LibraryId, true, library, item) || !item)
        throw EOndaError(MessageText(113));
    std::unique_ptr<TCavo> made = item->CreateCable(FCables.get());
    if (!made) throw EOndaError(MessageText(113));
    made->LibraryId = FProject.LibraryIdFor(*item, library);
    TCavo& part = FCables->Add(std::move(made));

    TFigure* joined = RejoinToNewNode(*FDrawing, end);
    SetCableOfPathFigure(joined, &part);
    part.Path.push_back(joined);
    // The part beyond the node, nearest first, leaves the old path, where the node stays the end.
    TCablePath& path = cable->Path;
    // Take the path P, S1, N, S2, Q split at N. Forwards, next is 3: S2 and Q leave and P, S1, N
    // stay. Backwards, next is 1: S1 and P leave, in that order, and N, S2, Q stay.
    std::vector<TFigure*> beyond;
    if (backwards) {
        beyond.assign(std::make_reverse_iterator(path.begin() + next + 1), path.rend());
        path.erase(path.begin(), path.begin() + next + 1);
    } else {
        beyond.assign(path.begin() + next, path.end());
        path.erase(path.begin() + next, path.end());
    }
    // The new node J is already in the new path, so the rest grows from it. With S2 and Q moving,
    // append gives J, S2, Q, and without it Q, S2, J.
    ExtendPathAtEnd(part, !append, beyond);
    return dynamic_cast<TNodeFigure*>(joined);
}

// The cable of node survives and takes over the figures of the other cable, while other is
// removed. Two nodes of the same cable are refused, as merging them would close the cable into a
// ring.
void TFoglio::MergeNodes(bool silent, TNodeFigure& node, TNodeFigure& other) {
    if (FFrozen || !FDrawing) return;
    TCavo* kept = node.Cable();
    TCavo* gone = other.Cable();
    if (!kept || !gone || kept == gone) return;
    // Both nodes must be ends of their paths, and the far ends must be allowed to connect, because
    // those become the two ends of the merged cable. All this is settled before the first change.
    const int keptCount = static_cast<int>(kept->Path.size());
    const int goneCount = static_cast<int>(gone->Path.size());
    const int keptIndex = PathIndexOf(*kept, &node.Figure());
    const int goneIndex = PathIndexOf(*gone, &other.Figure());
    if (keptCount < 3 || (keptIndex != 0 && keptIndex != keptCount - 1)) PathError(4);
    if (goneCount < 3 || (goneIndex != 0 && goneIndex != goneCount - 1)) PathError(4);
    const TEndSegment end = SegmentBeside(*gone, goneIndex, goneIndex == 0 ? 1 : goneCount - 2, 5, 6);
    if (!TCavo::CanConnectTo(FarEnd(*kept, keptIndex), FarEnd(*gone, goneIndex), CatalogueOf(FProject)))
        return;

    if (!silent) {
        FProject.MarkChanged(true, true);
        if (TUndoFactory* undo = FProject.UndoRecorder())
            FProject.AddUndo(undo->MakeNodesMerged(*this, other, node));
    }
    // The segment has to leave the other node before that node is freed, or it would keep a join
    // to a figure that no longer exists.
    Rejoin(end, &node.Figure());
    // The other cable's figures from the meeting point outwards, nearest first.
    std::vector<TFigure*> moving = PathFromEnd(*gone, goneIndex == 0);
    // The first figure of the list is the other node itself, whose place the kept node fills.
    // Merging P, S1, N with M, S2, Q at N and M leaves S2 and Q to move, giving P, S1, N, S2, Q.
    moving.erase(moving.begin());
    ExtendPathAtEnd(*kept, keptIndex == 0, moving);
    gone->Path.clear();
    other.RemoveAndFree();
    FreeCable(*gone);

    TCavo* result = ConfirmWhenComplete(*this, *kept, silent);
    FDrawing->SoundConnect();
    ColourCableNodes(*result, FColourConnectedNodes);
    FDrawing->Refresh();
}

// The port takes the node's place in the path, so unlike a merge of two nodes no figures move
// between cables. A port in use or a forbidden connection ends the call quietly, before anything
// has changed.
void TFoglio::MergeNodeIntoPort(bool silent, TPortFigure& port, TNodeFigure& node) {
    if (FFrozen || !FDrawing) return;
    TCavo* cable = node.Cable();
    const int count = cable ? static_cast<int>(cable->Path.size()) : 0;
    const int index = cable ? PathIndexOf(*cable, &node.Figure()) : -1;
    if (count < 3 || (index != 0 && index != count - 1)) PathError(4);
    // A port that already carries a cable takes no other.
    if (!port.IsFree() || port.Cable()) return;
    if (!TCavo::CanConnectTo(&port.Figure(), FarEnd(*cable, index), CatalogueOf(FProject))) return;
    const TEndSegment end = SegmentBeside(*cable, index, index == 0 ? 1 : count - 2, 5, 6);
    if (!silent) FProject.MarkChanged(true, true);

    Rejoin(end, &port.Figure());
    end.Segment->UpdateFromEnds();
    port.SetCable(cable);
    cable->Path[size_t(index)] = &port.Figure();
    if (!silent)
        if (TUndoFactory* undo = FProject.UndoRecorder())
            FProject.AddUndo(undo->MakeNodeMergedIntoPort(*this, node, port));
    // The node goes last: by now the segment and the path refer to the port, and the undo step has
    // been made while the node still existed.
    node.RemoveAndFree();

    TCavo* result = ConfirmWhenComplete(*this, *cable, silent);
    FDrawing->SoundConnect();
    ColourCableNodes(*result, FColourConnectedNodes);
}

// ---------------------------------------------------------------------------------------------
// Nodes in segments, runs of segments joined, deleted segments

void TFoglio::InsertNodeInSegment(bool silent, TSegmentFigure& segment, int position) {
    // The position picks the share of the way from the segment's start to its end: 0 the middle, 1
    // a fifth, 2 four fifths. From X 100 to X 200 they give 150, 120 and 180 before the grid snap.
    static constexpr double Fractions[] = {0.5, 0.2, 0.8};
    if (FFrozen || !FDrawing || position < 0 || position > 2) return;
    TCavo* cable = segment.Cable();
    const int index = cable ? PathIndexOf(*cable, &segment.Figure()) : -1;
    // The end figures are fetched now because the segment is freed before its two replacements are
    // made. An index below 1 covers both a segment on no path and one in first place, which has no
    // figure before it to compare with.
    TFigure* start = segment.StartFigure();
    TFigure* end = segment.EndFigure();
    if (index < 1 || !start || !end) return;
    if (!silent) {
        FProject.MarkChanged(true, true);
        if (TUndoFactory* undo = FProject.UndoRecorder())
            FProject.AddUndo(undo->MakeNodeInserted(*this, position, segment));
    }
    // The segment was drawn along the path or against it.
    const bool forward = cable->Path[size_t(index - 1)] == start;
    segment.RemoveAndFree();
    cable->Path.erase(cable->Path.begin() + index);

    const TPoint s = Centre(*start);
    const TPoint e = Centre(*end);
    // The differences are taken in double, so coordinates far apart cannot overflow 32 bits. The
    // rounded point is then snapped to the grid, so the node can lie slightly off the exact
    // fraction.
    const double t = Fractions[position];
    int32_t x = static_cast<int32_t>(std::nearbyint(s.X + (double(e.X) - s.X) * t));
    int32_t y = static_cast<int32_t>(std::nearbyint(s.Y + (double(e.Y) - s.Y) * t));
    SnapPointToGrid5(x, y);
    const TPoint at{x, y};

    TNodeFigure* node = FDrawing->NewCableNode(x, y);
    node->SetCable(cable);
    TSegmentFigure* before = FDrawing->NewCableSegment(s, at);
    TSegmentFigure* after = FDrawing->NewCableSegment(at, e);
    before->JoinStartTo(start);
    before->JoinEndTo(&node->Figure());
    after->JoinStartTo(&node->Figure());
    after->JoinEndTo(end);
    for (TSegmentFigure* piece : {before, after}) {
        piece->SetCable(cable);
        ApplyCableLineStyle(piece->Figure(), *cable);
    }
    // The pieces follow the segment's own direction, while the path may run the other way. For a
    // segment drawn against the path the run is therefore stored as after, node, before, so that
    // path neighbours stay joined.
    const std::vector<TFigure*> run =
        forward ? std::vector<TFigure*>{&before->Figure(), &node->Figure(), &after->Figure()}
                : std::vector<TFigure*>{&after->Figure(), &node->Figure(), &before->Figure()};
    cable->Path.insert(cable->Path.begin() + index, run.begin(), run.end());
    ColourCableNodes(*cable, FColourConnectedNodes);
    if (!silent) FDrawing->Refresh();
}

void TFoglio::DivideSegment(const std::vector<TFigure*>& figures) {
    if (FFrozen || !FDrawing || figures.size() != 1) return;
    auto* segment = dynamic_cast<TSegmentFigure*>(figures.front());
    if (!segment) return;
    // The answer is kept in a variable so that the group is closed exactly when it was opened, on
    // the normal way out and on an error alike.
    const bool undo = UndoOn();
    if (undo) FProject.BeginUndoGroup(MessageText(91), *this);
    try {
        InsertNodeInSegment(false, *segment, 0);
    } catch (...) {
        if (undo) FProject.EndUndoGroup();
        throw;
    }
    if (undo) FProject.EndUndoGroup();
}

void TFoglio::DeleteSegment(TSegmentFigure& segment) {
    if (FFrozen || !FDrawing) return;
    const bool undo = UndoOn();
    if (undo) FProject.BeginUndoGroup(MessageText(99), *this);
    try {
        FDrawing->SelectFigures({&segment.Figure()});
        DeleteSelection(false);
        // With a segment gone, nodes that were inner ones may have become cable ends, so the
        // cables are coloured anew.
        SetColourConnectedNodes(FColourConnectedNodes);
        FDrawing->Refresh();
    } catch (...) {
        if (undo) FProject.EndUndoGroup();
        throw;
    }
    if (undo) FProject.EndUndoGroup();
}

// A joinable selection is one unbroken run of a single cable that starts and ends on a port or
// node. The last test compares counts, so figures selected outside the run make the answer false.
bool TFoglio::CanJoinSelectedSegments(const std::vector<TFigure*>& figures) const {
    TCavo* cable = CableOfList(figures, true);
    if (!cable) return false;
    int first = -1, last = -1;
    if (!FindSelectedRun(*cable, first, last)) return false;
    // One unbroken run: nothing selected after it.
    for (size_t k = size_t(last) + 1; k < cable->Path.size(); ++k)
        if (PathFigureSelected(cable->Path[k])) return false;
    if (!IsJunction(cable->Path[size_t(first)]) || !IsJunction(cable->Path[size_t(last)])) return false;
    return static_cast<int>(figures.size()) == last - first + 1;
}

bool TFoglio::IsSingleInnerNode(const std::vector<TFigure*>& figures) const {
    if (figures.size() != 1) return false;
    auto* node = dynamic_cast<TNodeFigure*>(figures.front());
    return node && !node->IsCableEnd();
}

void TFoglio::JoinSegments(bool silent, const std::vector<TFigure*>& figures) {
    if (FFrozen || !FDrawing) return;
    // Five figures is the smallest run worth joining: junction, segment, node, segment, junction.
    // A silent call skips this test and needs only something between the two ends of the run.
    if (!silent && (figures.size() < 5 || !CanJoinSelectedSegments(figures))) return;
    TCavo* cable = CableOfList(figures, false);
    int first = -1, last = -1;
    if (!cable || !FindSelectedRun(*cable, first, last) || last - first < 2) return;
    TFigure* from = cable->Path[size_t(first)];
    TFigure* to = cable->Path[size_t(last)];
    if (!IsJunction(from) || !IsJunction(to)) return;

    // A silent call neither marks the project changed nor records undo, so a caller that wants
    // those must see to them.
    const bool group = !silent && UndoOn();
    if (!silent) FProject.MarkChanged(true, true);
    if (group) FProject.BeginUndoGroup(MessageText(105), *this);
    if (!silent)
        if (TUndoFactory* undo = FProject.UndoRecorder())
            FProject.AddUndo(undo->MakeSegmentsJoined(*this, *cable));

    // The segments go before the nodes they end on.
    const std::vector<TFigure*> inner(cable->Path.begin() + first + 1, cable->Path.begin() + last);
    // The path drops the inner figures before they are freed, so it never holds pointers to
    // figures that have gone. The copy in inner keeps them reachable for the removal.
    cable->Path.erase(cable->Path.begin() + first + 1, cable->Path.begin() + last);
    std::vector<TSegmentFigure*> segments;
    std::vector<TNodeFigure*> nodes;
    for (TFigure* figure : inner) {
        figure->Deleted = true;
        if (auto* segment = dynamic_cast<TSegmentFigure*>(figure))
            segments.push_back(segment);
        else if (auto* node = dynamic_cast<TNodeFigure*>(figure))
            nodes.push_back(node);
    }
    for (TSegmentFigure* segment : segments)
        segment->RemoveAndFree();
    for (TNodeFigure* node : nodes)
        node->RemoveAndFree();

    TSegmentFigure* joined = FDrawing->NewCableSegment(Centre(*from), Centre(*to));
    joined->JoinStartTo(from);
    joined->JoinEndTo(to);
    joined->SetCable(cable);
    ApplyCableLineStyle(joined->Figure(), *cable);
    // With first at 0 and last at 4, the path P, S1, N, S2, Q was cut down to P, Q, and the new
    // segment goes in at index 1 to give P, J, Q.
    cable->Path.insert(cable->Path.begin() + first + 1, &joined->Figure());
    ColourCableNodes(*cable, FColourConnectedNodes);
    FDrawing->DeselectAllLayers();
    FDrawing->Refresh();
    if (group) FProject.EndUndoGroup();
}

// ---------------------------------------------------------------------------------------------
// Points that meet

TFigure* TFoglio::FindCoincidentPoint(TFigure& circle) {
    // Finding a point also moves the circle onto it, so this is more than a query. The first match
    // wins, not the nearest: cable ends are searched before device ports, and a node therefore
    // takes precedence over a port at the same place.
    if (FFrozen || !FDrawing) return nullptr;
    const TPoint centre = Centre(circle);
    auto near = [&](TFigure* figure) {
        if (!figure || figure == &circle) return false;
        const TPoint at = Centre(*figure);
        // The comparison is strict, so centres exactly 10 apart do not meet.
        return PointDistance(centre.X, centre.Y, at.X, at.Y) < CoincidenceDistance;
    };
    TFigure* found = nullptr;
    for (const auto& cable : *FCables) {
        if (cable->Path.empty()) continue;
        for (TFigure* end : {cable->Path.front(), cable->Path.back()})
            if (!found && dynamic_cast<TNodeFigure*>(end) && near(end)) found = end;
        if (found) break;
    }
    // Ports that carry a cable take no other: only free ones are joined.
    for (const auto& device : *FDevices) {
        if (found) break;
        for (const auto& port : *device->Points)
            if (port->Figure && port->Figure->IsFree() && near(&port->Figure->Figure())) {
                found = &port->Figure->Figure();
                break;
            }
    }
    if (!found) return nullptr;
    const TPoint target = Centre(*found);
    const int32_t dx = CoordDelta(target.X, centre.X);
    const int32_t dy = CoordDelta(target.Y, centre.Y);
    // A node is moved by itself, but a port can only move with its whole device, and that happens
    // only when it meets a node. Two ports that meet both stay where they are and a cable bridges
    // the gap.
    if (dx != 0 || dy != 0) {
        if (dynamic_cast<TNodeFigure*>(&circle)) {
            circle.MoveBy(dx, dy);
        } else if (auto* port = dynamic_cast<TPortFigure*>(&circle);
                   port && dynamic_cast<TNodeFigure*>(found) && port->DeviceSymbol()) {
            port->DeviceSymbol()->Figure().MoveBy(dx, dy);
        }
    }
    return found;
}

// What is joined depends on the pair: two free ports get a new cable between them, a port and a
// cable-end node are merged into the port, and two cable-end nodes are merged into the circle's
// own node. Ports in use and inner nodes are left alone.
void TFoglio::JoinPoint(TFigure& circle) {
    if (FFrozen || !FDrawing) return;
    if (auto* port = dynamic_cast<TPortFigure*>(&circle)) {
        if (!port->IsFree()) return;
        TFigure* found = FindCoincidentPoint(circle);
        if (auto* other = dynamic_cast<TPortFigure*>(found)) {
            if (other->IsFree()) ConnectPorts(*port, *other);
        } else if (auto* node = dynamic_cast<TNodeFigure*>(found)) {
            if (node->IsCableEnd()) MergeNodeIntoPort(false, *port, *node);
        }
    } else if (auto* node = dynamic_cast<TNodeFigure*>(&circle)) {
        if (!node->IsCableEnd() || !node->Cable()) return;
        TFigure* found = FindCoincidentPoint(circle);
        // If the point found is on the node's own cable, joining it would close the cable on
        // itself, so nothing is done.
        if (!found || CableOfPathFigure(found) == node->Cable()) return;
        if (auto* port = dynamic_cast<TPortFigure*>(found)) {
            if (port->IsFree()) MergeNodeIntoPort(false, *port, *node);
        } else if (auto* other = dynamic_cast<TNodeFigure*>(found)) {
            if (other->IsCableEnd()) MergeNodes(false, *node, *other);
        }
    }
}

void TFoglio::JoinPointsOfList(const std::vector<TFigure*>& figures) {
    if (FFrozen || !FDrawing) return;
    // A join frees nodes: a listed figure is looked at only while the drawing still holds it.
    auto alive = [this](const TFigure* figure) { return FDrawing->IndexOfFigure(figure) >= 0; };
    // The check compares addresses only and must come before any cast, because a figure freed by
    // an earlier join may still be in the list.
    for (TFigure* figure : figures) {
        if (!alive(figure)) continue;
        if (auto* symbol = dynamic_cast<TDeviceSymbol*>(figure)) {
            TDispositivo* device = symbol->Device();
            if (!device) continue;
            // The circles are gathered before the first join, since joining changes cables and can
            // move the device; each is checked again just before its turn.
            std::vector<TFigure*> circles;
            for (const auto& port : *device->Points)
                if (port->Figure) circles.push_back(&port->Figure->Figure());
            for (TFigure* circle : circles)
                if (alive(circle)) JoinPoint(*circle);
        } else if (dynamic_cast<TNodeFigure*>(figure)) {
            JoinPoint(*figure);
        }
    }
}

void TFoglio::JoinPointsOfSelection() {
    if (FDrawing) JoinPointsOfList(FDrawing->SelectedFigures());
}

void TFoglio::JoinPointsOfFigure(TFigure& figure) {
    JoinPointsOfList({&figure});
}

// ---------------------------------------------------------------------------------------------
// Moves and colours

void TFoglio::PrepareSelectionForMove() {
    // The selection grows in two steps whose order matters: first the ends of selected segments
    // join it, then the segments lying between selected junctions. The second step reads the
    // selection afresh, so it also sees the nodes the first one added.
    if (FFrozen || !FDrawing) return;
    std::vector<TFigure*> ends;
    for (TFigure* figure : FDrawing->SelectedFigures())
        if (auto* segment = dynamic_cast<TSegmentFigure*>(figure))
            for (TFigure* end : {segment->StartFigure(), segment->EndFigure()})
                if (end && !end->Selected) ends.push_back(end);
    FDrawing->AddToSelection(ends);

    // Every segment whose two ends both move moves with them.
    std::vector<TFigure*> between;
    // A segment between two moving junctions is met once from each of them, so the list is
    // searched before it is added. The far end counts as moving if it is selected itself or is a
    // port of a selected device.
    auto lookAt = [&](TFigure* junction, TSegmentFigure* segment) {
        if (!segment || segment->Figure().Selected) return;
        TFigure* other = segment->StartFigure() == junction ? segment->EndFigure() : segment->StartFigure();
        if (other && PathFigureSelected(other) &&
            std::find(between.begin(), between.end(), &segment->Figure()) == between.end())
            between.push_back(&segment->Figure());
    };
    for (TFigure* figure : FDrawing->SelectedFigures()) {
        // A node or port is asked for up to two joined segments, and an empty place gives a null
        // that lookAt passes over.
        if (auto* node = dynamic_cast<TNodeFigure*>(figure)) {
            for (int i = 0; i < 2; ++i)
                lookAt(figure, node->GetJoinedSegment(i));
        } else if (auto* symbol = dynamic_cast<TDeviceSymbol*>(figure); symbol && symbol->Device()) {
            for (const auto& port : *symbol->Device()->Points)
                if (port->Figure)
                    for (int i = 0; i < 2; ++i)
                        lookAt(&port->Figure->Figure(), port->Figure->GetJoinedSegment(i));
        }
    }
    FDrawing->AddToSelection(between);
    FDrawing->Refresh();
}

// The flag is stored for the whole sheet even though only one cable is painted, so later
// operations colour their cables the same way. With it on, ports turn grey, inner nodes green and
// end nodes blue; with it off, ports are red and all nodes blue. Segments keep their colour.
void TFoglio::ColourCableNodes(TCavo& cable, bool flag) {
    FColourConnectedNodes = flag;
    for (TFigure* figure : cable.Path) {
        TColor colour = 0;
        if (dynamic_cast<TPortFigure*>(figure))
            colour = flag ? clPortInCable : clFreePortColour;
        else if (auto* node = dynamic_cast<TNodeFigure*>(figure))
            colour = flag && !node->IsCableEnd() ? clInnerNodeConnected : clNodeColour;
        else
            continue;
        figure->PenColor = colour;
        figure->BrushColor = colour;
    }
}

void TFoglio::SetColourConnectedNodes(bool on) {
    FColourConnectedNodes = on;
    for (const auto& cable : *FCables)
        ColourCableNodes(*cable, on);
}

void TFoglio::ApplyCableStyle(const QString& code, const QString& libraryId, int32_t penColor,
                              int32_t penWidth, int32_t penStyle) {
    if (FFrozen) return;
    // Both the code and the library must match, because the same code may occur in more than one
    // library. Each cable's old style is recorded before the new one replaces it.
    for (const auto& cable : *FCables) {
        if (cable->Code != code || cable->LibraryId != libraryId) continue;
        if (UndoOn()) FProject.RecordUndo(TUndoEdit::CableStyleChanged, *this, *cable);
        CavoEdit::SetLineStyle(*cable, penColor, penWidth, penStyle);
    }
}

int32_t TFoglio::GetProposedScale(const TCavo&) const {
    return 0;
}
