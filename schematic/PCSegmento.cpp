/*
 * Builds and edits the cable lines of a sheet and the round nodes they end in. The cable tool
 * drags an unfinished TPCSegmento as its rubber; CompleteTool finds the sheet that takes cables,
 * and CompleteCable checks the ends and lets that sheet create the real segment inside an undo
 * group. TakeJunction passes the port or node at an end from one segment to another, or makes a
 * new node where there is none. Joins are kept in the TLine base, and releasing one also resets
 * the colour of the figure it held.
 */
#include "PCSegmento.h"

#include "Cavi.h"
#include "Drawing.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Localizzazione.h"
#include "PCDispositivo.h"
#include "PercorsoCavo.h"
#include "Utils.h"

#include <algorithm>
#include <array>

namespace {

// The function-local static is built on first use, so a sound can be set at any point of start-up.
// It stays empty until then.
std::function<void()>& ConnectSound() {
    static std::function<void()> sound;
    return sound;
}

// Undo counts as on while no settings object exists.
bool UndoOn() {
    return !Impostazioni || Impostazioni->UndoEnabled;
}

// The layer of that number in the drawing; layer 0 when the drawing has no such layer.
TLayer* LayerOf(TDrawingHost& drawing, int number) {
    TLayer* layer = drawing.LayerAt(number);
    return layer ? layer : drawing.LayerAt(slBase);
}

// Draws one figure on the drawing's surface in the normal mode while the drawing paints.
void RedrawOnSurface(TFigure& figure) {
    auto* drawing = dynamic_cast<TPCDrawing*>(figure.Drawing);
    if (!drawing || !drawing->PaintEnabled || !drawing->PictureCurrent()) return;
    drawing->AttachScreenEngine();
    figure.Draw(*drawing->Engine(), false);
}

// Whether the figure is in the figure list of the drawing. A drawing that cannot tell
// (another host than the drawing component) counts as holding it.
bool InFigureList(TDrawingHost* host, const TFigure* figure) {
    if (!figure) return false;
    auto* drawing = dynamic_cast<TPCDrawing*>(host);
    return !drawing || drawing->IndexOfFigure(figure) >= 0;
}

} // namespace

// One sound serves the whole program; an empty function turns it off.
void SetConnectSound(std::function<void()> sound) {
    ConnectSound() = std::move(sound);
}

// Only existing settings with BeepOnConnect off silence the sound. The sound is tested before the
// call because calling an empty std::function throws.
void ConnectBeep() {
    if (Impostazioni && !Impostazioni->BeepOnConnect) return;
    if (ConnectSound()) ConnectSound()();
}

// ---------------------------------------------------------------------------------------------
// TPCNodo

TPCNodo::TPCNodo(TLayer* layer, TDrawingHost* drawing, bool finished) : TCircle(layer, drawing, finished) {
    AssignUID(NewUID());
    MakeDefaultName();
}

// Pen and brush both start as clNode, the colour DetachEndAt gives back to a node it releases.
TPCNodo::TPCNodo(int32_t x, int32_t y, TLayer* layer, TDrawingHost* drawing)
    : TCircle(x, y, NodeRadius, 1, psSolid, clNode, bsHorizontal, clNode, layer, true, drawing) {
    AssignUID(NewUID());
    MakeDefaultName();
}

TPCNodo::~TPCNodo() = default;

// Only the position comes from the record; the constructor assigns a new UID and a default name.
std::unique_ptr<TPCNodo> TPCNodo::CreateFromParam(const TParamNodo& record, TDrawingHost& drawing) {
    return std::make_unique<TPCNodo>(record.X, record.Y, LayerOf(drawing, slNodi), &drawing);
}

std::unique_ptr<TParamNodo> TPCNodo::MakeParamRecord() {
    return TParamNodo::MakeFromFigure(*this);
}

// Detaching goes through the segment, so this node's colour is reset as well. A segment that is
// not joined here is left unchanged.
void TPCNodo::RemoveJoinedSegment(TPCSegmento& segment) {
    if (segment.StartFigure() == this)
        segment.DetachStart();
    else if (segment.EndFigure() == this)
        segment.DetachEnd();
}

void TPCNodo::CollectCableEnds(std::vector<TCoordinate>& list) const {
    CollectCableEndsAt(*this, list);
}

void TPCNodo::MoveBy(int32_t dx, int32_t dy) {
    MoveKeepingCableLabel(FCable, *this, dx, dy);
}

void TPCNodo::Redraw() {
    RedrawOnSurface(*this);
}

// Returns nullptr for an index out of range and also for a joined line that is no TSegmentFigure,
// so a loop over the joined lines has to test each result.
TSegmentFigure* TPCNodo::GetJoinedSegment(int index) const {
    if (index < 0 || index >= static_cast<int>(JoinedLines.size())) return nullptr;
    return dynamic_cast<TSegmentFigure*>(JoinedLines[static_cast<size_t>(index)]);
}

void TPCNodo::RemoveAndFree() {
    ExtractAndFree();
}

void TPCNodo::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TFigure::DrawGrips(engine, greyed);
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetExtent(maxX, maxY, minX, minY);
    // The frame lies one unit outside the extent: an extent of 10 to 20 gives a frame from 9 to
    // 21.
    const std::array<TPoint, 4> frame = {
        TPoint{AddCoord(minX, -1), AddCoord(minY, -1)}, TPoint{AddCoord(maxX, 1), AddCoord(minY, -1)},
        TPoint{AddCoord(maxX, 1), AddCoord(maxY, 1)}, TPoint{AddCoord(minX, -1), AddCoord(maxY, 1)}};
    std::unique_ptr<TRegion> region;
    engine.DrawPolygon(frame, region, bsClear, clNoColor, psDot, 0, clNode);
}

// ---------------------------------------------------------------------------------------------
// TPCSegmento

TPCSegmento::TPCSegmento(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TLine(layer, drawing, finished) {
    AssignUID(NewUID());
    MakeDefaultName();
}

TPCSegmento::TPCSegmento(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
                         TColor penColor, int32_t rowStyle, TLayer* layer, TDrawingHost* drawing)
    : TLine(x1, y1, x2, y2, penWidth, penStyle, penColor, rowStyle, layer, true, drawing) {
    AssignUID(NewUID());
    MakeDefaultName();
}

TPCSegmento::~TPCSegmento() = default;

// The second point is passed y2 first, then x2. Both have the same type, so a swapped call would
// still compile.
std::unique_ptr<TPCSegmento> TPCSegmento::CreateOnBaseLayer(int32_t x1, int32_t y1, TDrawingHost& drawing,
                                                            int32_t y2, int32_t x2) {
    return std::make_unique<TPCSegmento>(x1, y1, x2, y2, 1, psSolid, 0, rsNone,
                                         LayerOf(drawing, slBase), &drawing);
}

std::unique_ptr<TPCSegmento> TPCSegmento::CreateFromParam(const TParamSegmento& record,
                                                          TDrawingHost& drawing) {
    return CreateOnBaseLayer(record.X1, record.Y1, drawing, record.Y2, record.X2);
}

std::unique_ptr<TParamSegmento> TPCSegmento::MakeParamRecord() {
    return TParamSegmento::MakeFromFigure(*this);
}

std::unique_ptr<TFigure> TPCSegmento::RubberForPoint(int32_t x, int32_t y) {
    auto rubber =
        std::make_unique<TPCSegmento>(x, y, x, y, 1, psSolid, clCableRubber, rsNone, nullptr, nullptr);
    // The constructor used above passes finished as true, so the flag is cleared afterwards.
    rubber->Finished = false;
    return rubber;
}

void TPCSegmento::Redraw() {
    RedrawOnSurface(*this);
}

// End 1 is the start; other values mean the end. The joined figure is fetched before the join is
// cleared, since its colour is set afterwards. An unjoined end is left as it is.
void TPCSegmento::DetachEndAt(int end) {
    TFigure* joined = end == 1 ? TLine::StartFigure() : TLine::EndFigure();
    if (!joined) return;
    if (end == 1)
        TLine::JoinStartTo(nullptr);
    else
        TLine::JoinEndTo(nullptr);
    if (dynamic_cast<TPortFigure*>(joined)) {
        joined->PenColor = clFreePort;
        joined->BrushColor = clFreePort;
    } else if (dynamic_cast<TNodeFigure*>(joined)) {
        joined->PenColor = clNode;
        joined->BrushColor = clNode;
    }
}

void TPCSegmento::DetachStart() {
    DetachEndAt(1);
}

void TPCSegmento::DetachEnd() {
    DetachEndAt(2);
}

// Detaching writes colours into the joined figure, so it is done only while that figure is still
// in the drawing's list. ExtractAndFree comes last because the detaching still uses this segment.
void TPCSegmento::RemoveAndFree() {
    if (InFigureList(Drawing, TLine::StartFigure())) DetachStart();
    if (InFigureList(Drawing, TLine::EndFigure())) DetachEnd();
    ExtractAndFree();
}

// An end without a join keeps its point. The region is dropped after both points are set, so none
// based on the old points remains.
void TPCSegmento::SnapEndsToJoins() {
    if (TFigure* start = TLine::StartFigure()) SetPoint(1, start->GetPoint(1));
    if (TFigure* end = TLine::EndFigure()) SetPoint(2, end->GetPoint(1));
    DropRegion();
}

// A null figure, or one that is neither node nor port, fails both casts and gives false.
bool TPCSegmento::IsFreeJunction(const TFigure* figure) {
    if (auto* node = dynamic_cast<const TNodeFigure*>(figure)) return node->IsCableEnd();
    if (auto* port = dynamic_cast<const TPortFigure*>(figure)) return port->IsFree();
    return false;
}

TFigure* TPCSegmento::TakeJunction(TPCSegmento& target, TPCSegmento& source, TDrawingHost& drawing, int end) {
    TFigure* joined = end == 1 ? source.TLine::StartFigure() : source.TLine::EndFigure();
    if (joined) {
        // The source lets go first, so its colour reset comes before the target's join and the
        // junction is not held by both.
        source.DetachEndAt(end);
        ConnectBeep();
    } else {
        const TPoint at = source.GetPoint(end);
        auto node = std::make_unique<TPCNodo>(at.X, at.Y, LayerOf(drawing, slNodi), &drawing);
        // The plain pointer is taken before the move, which hands ownership to the drawing and
        // empties the unique_ptr.
        joined = node.get();
        drawing.AppendFigure(std::move(node));
    }
    if (end == 1)
        target.TLine::JoinStartTo(joined);
    else
        target.TLine::JoinEndTo(joined);
    return joined;
}

TFigure* TPCSegmento::TakeStartJunction(TPCSegmento& target, TPCSegmento& source, TDrawingHost& drawing) {
    return TakeJunction(target, source, drawing, 1);
}

TFigure* TPCSegmento::TakeEndJunction(TPCSegmento& target, TPCSegmento& source, TDrawingHost& drawing) {
    return TakeJunction(target, source, drawing, 2);
}

std::unique_ptr<TPCSegmento> TPCSegmento::CompleteCable(TCableToolSheet& sheet, TPCSegmento& tool) {
    TFigure* startJoin = tool.TLine::StartFigure();
    TFigure* endJoin = tool.TLine::EndFigure();
    // A joined end uses the junction's own point, not the place where the pointer stopped.
    const TPoint start = startJoin ? startJoin->GetPoint(1) : tool.GetPoint(1);
    const TPoint end = endJoin ? endJoin->GetPoint(1) : tool.GetPoint(2);
    auto* startNode = dynamic_cast<TNodeFigure*>(startJoin);
    auto* endNode = dynamic_cast<TNodeFigure*>(endJoin);
    // 0 means no node, 1 a node at the start, 2 at the end, 3 at both; a port adds nothing, so
    // port to node gives 2. With 3, the test below also needs a cable to be present, or two nodes
    // without one would compare equal.
    const int nodeCase = (startNode ? 1 : 0) + (endNode ? 2 : 0);

    auto abandon = [&tool] {
        tool.DetachStart();
        tool.DetachEnd();
    };
    // A cable cannot be closed on itself.
    if (nodeCase == 3 && startNode->Cable() && startNode->Cable() == endNode->Cable()) {
        abandon();
        return nullptr;
    }
    // A length exactly equal to the minimum is accepted. Both refusals come before the undo group
    // is opened, so they leave no group behind.
    if (PointDistance(start.X, start.Y, end.X, end.Y) < MinCableToolLength) {
        abandon();
        return nullptr;
    }

    // Read once, so that opening and closing the group agree even if the setting changes
    // meanwhile.
    const bool undo = UndoOn();
    if (undo) sheet.BeginUndoGroup(MessageText(87));
    std::unique_ptr<TPCSegmento> segment;
    try {
        segment = nodeCase == 0 ? sheet.CreateCableFromSegment(start, tool, end)
                                : sheet.AddSegmentToCable(nodeCase, start, tool, end);
    } catch (...) {
        // On an exception the group is cancelled and the exception passed on; a nullptr result
        // still closes it normally.
        if (undo) sheet.CancelUndoGroup();
        throw;
    }
    if (undo) sheet.EndUndoGroup();
    return segment;
}

std::unique_ptr<TFigure> TPCSegmento::CompleteTool(TDrawingHost* drawing, TLayer*, TFigure& tool) {
    auto* rubber = dynamic_cast<TPCSegmento*>(&tool);
    if (!rubber) return nullptr;
    TCableToolSheet* sheet = nullptr;
    if (auto* cad = dynamic_cast<TJCad*>(drawing)) {
        // The sheet itself is preferred; the TJCad drawing stands in only when it has a sheet that
        // does not take cables.
        sheet = dynamic_cast<TCableToolSheet*>(cad->Sheet());
        // The drawing of a sheet of the network model hands the tool on to its sheet.
        if (!sheet && cad->Sheet()) sheet = cad;
    }
    if (!sheet) {
        // With no taker the rubber releases its junctions, as CompleteCable does when it refuses.
        rubber->DetachStart();
        rubber->DetachEnd();
        return nullptr;
    }
    return CompleteCable(*sheet, *rubber);
}

// Only unjoined ends get a handle, numbered 1 or 2 by its last argument.
void TPCSegmento::AddGripHandles(std::vector<TModPoint*>& list) {
    if (!TLine::StartFigure()) AddGrip(list, gkLineEnd, gsSquare, clNode, 5, GetPoint(1).X, GetPoint(1).Y, 1);
    if (!TLine::EndFigure()) AddGrip(list, gkLineEnd, gsSquare, clNode, 5, GetPoint(2).X, GetPoint(2).Y, 2);
}

// A point on a joined node does not hit the segment, so the node can be picked there. Ports get no
// such precedence.
bool TPCSegmento::HitTest(int32_t x, int32_t y) {
    for (TFigure* end : {TLine::StartFigure(), TLine::EndFigure()})
        if (dynamic_cast<TNodeFigure*>(end) && end->HitTest(x, y)) return false;
    return TLine::HitTest(x, y);
}

void TPCSegmento::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TFigure::DrawGrips(engine, greyed);
    const TPoint a = GetPoint(1), b = GetPoint(2);
    // White goes first in the full width, so the gaps of the dotted line drawn over it show white;
    // the reverse order would cover the dots.
    engine.DrawLine(a.X, a.Y, b.X, b.Y, 0xFFFFFF, PenWidth, psSolid, RowStyle);
    engine.DrawLine(a.X, a.Y, b.X, b.Y, DrawColor(PenColor, greyed), 1, psDot, RowStyle);
}

// ---------------------------------------------------------------------------------------------

void RegisterCablePathFigureClasses() {
    // The names are given as text, so renaming a class does not change its registered name.
    FigureClasses().Add(MakeFigureClass<TPCSegmento>(QStringLiteral("TPCSegmento")));
    FigureClasses().Add(MakeFigureClass<TPCNodo>(QStringLiteral("TPCNodo")));
}
