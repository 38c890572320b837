/*
 * Keeps an open or closed outline as vertices numbered from 1 and, for each, a segment that leads
 * to the next vertex as a line, a Bezier curve or an arc. The vertices are the base figure's
 * points while handles and arc centres sit in the segments, so each change of position has to
 * treat both. For drawing, OutlineChain joins the segments into one Bezier chain; extent and hit
 * test go through them one by one. Edits to the shape must drop the cached region, which Draw
 * builds again for a closed, finished figure. Saved segment tables are applied to segments that
 * exist already, so the vertices must be loaded first.
 */
#include "Polylines.h"

#include "FigureStream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>

namespace {

// The grip kinds: AddGripHandles assigns them, DrawGrips picks the helper lines by them, and
// ApplyGripRule picks the rule for a drag. The meaning of a grip's Index depends on its kind.
constexpr uint8_t gkVertex = 3;
constexpr uint8_t gkHandle = 12;
constexpr uint8_t gkArcCentre = 14;

// The point turned by pi about the centre.
TPoint Reflect(TPoint p, TPoint centre) {
    // Computes centre + (centre - p). For the centre (10, 10) the point (7, 12) gives (13, 8). The
    // difference is taken in 64 bits because two 32-bit coordinates can lie further apart than 32
    // bits hold.
    return TPoint{AddCoord(centre.X, int64_t(centre.X) - p.X), AddCoord(centre.Y, int64_t(centre.Y) - p.Y)};
}

// The four limits must hold a real point before the first call, as GetExtent arranges with vertex
// 1.
void Widen(TPoint p, int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    maxX = std::max(maxX, p.X);
    maxY = std::max(maxY, p.Y);
    minX = std::min(minX, p.X);
    minY = std::min(minY, p.Y);
}

void WidenRect(const TRect& r, int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    // Two opposite corners are enough, and their order does not matter, since each one is tested
    // against both the least and the greatest values.
    Widen(TPoint{r.Left, r.Top}, maxX, maxY, minX, minY);
    Widen(TPoint{r.Right, r.Bottom}, maxX, maxY, minX, minY);
}

// The point lies within the hit distance of the box of the points.
bool NearBox(std::initializer_list<TPoint> points, TPoint p) {
    // The limits are 64 bits wide so that the margin of 6 can be added at the very edge of the
    // coordinate range. A box from 0 to 10 accepts values from -6 to 16.
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const TPoint& q : points) {
        minX = std::min<int64_t>(minX, q.X);
        maxX = std::max<int64_t>(maxX, q.X);
        minY = std::min<int64_t>(minY, q.Y);
        maxY = std::max<int64_t>(maxY, q.Y);
    }
    return p.X >= minX - 6 && p.X <= maxX + 6 && p.Y >= minY - 6 && p.Y <= maxY + 6;
}

// Reads little-endian values from a byte table; Ok turns false once the table is exhausted.
struct TTableReader {
    // A reference, not a copy: the table must outlive the reader.
    const QByteArray& Bytes;
    qsizetype Pos = 0;
    bool Ok = true;

    // Once Ok is false each further read fails too and yields 0. A caller can therefore read a
    // whole record and test Ok once at its end.
    bool Has(qsizetype n) const { return Ok && Pos + n <= Bytes.size(); }
    int32_t I32() {
        if (!Has(4)) return Ok = false, 0;
        uint32_t v = 0;
        // Runs from the highest byte down, so the first byte ends up lowest: the bytes 1, 2, 0, 0
        // give 2 * 256 + 1 = 513.
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<uint8_t>(Bytes[Pos + i]);
        Pos += 4;
        return static_cast<int32_t>(v);
    }
    uint8_t Byte() {
        if (!Has(1)) return Ok = false, 0;
        return static_cast<uint8_t>(Bytes[Pos++]);
    }
    TPoint Point() {
        const int32_t x = I32();
        const int32_t y = I32();
        return TPoint{x, y};
    }
};

} // namespace

// ---- TPlSegment --------------------------------------------------------------------------

void TPlSegment::Offset(int32_t dx, int32_t dy) {
    ControlPoint1 = OffsetPoint(ControlPoint1, dx, dy);
    ControlPoint2 = OffsetPoint(ControlPoint2, dx, dy);
}

void TPlSegment::Rotate(int32_t angle, TPoint centre) {
    ControlPoint1 = RotatePoint(angle, centre, ControlPoint1);
    ControlPoint2 = RotatePoint(angle, centre, ControlPoint2);
}

void TPlSegment::Mirror(TPoint a, TPoint b) {
    ControlPoint1 = MirrorPoint(ControlPoint1, a, b);
    ControlPoint2 = MirrorPoint(ControlPoint2, a, b);
    // Mirroring reverses the sense of rotation. Without the change of flag, an arc would run round
    // the other part of its circle.
    Inverted = !Inverted;
}

void TPlSegment::Scale(int32_t percentX, int32_t percentY, TPoint origin) {
    ControlPoint1 = ScalePoint(percentX, percentY, origin, ControlPoint1);
    ControlPoint2 = ScalePoint(percentX, percentY, origin, ControlPoint2);
}

// ---- Construction ------------------------------------------------------------------------

TPolyline::TPolyline(std::span<const TPoint> points, int32_t penWidth, int32_t penStyle, TColor penColor,
                     int32_t brushStyle, TColor brushColor, int32_t rowStyle, bool closed, TLayer* layer,
                     bool finished, TDrawingHost* drawing)
    : TFigure(layer, finished, drawing) {
    // Must come before the points are set, because it clears the count and the segments.
    TPolyline::InitDefaults();
    RowStyle = rowStyle;
    int k = 0;
    for (const TPoint& p : points) {
        ++k;
        SetRefPoint(k, p);
        SetPoint(k, p);
    }
    PenWidth = penWidth;
    PenStyle = penStyle;
    PenColor = penColor;
    BrushStyle = brushStyle;
    BrushColor = brushColor;
    // Taken from the loop, so an empty span gives a polyline without vertices; Clone starts from
    // one and fills it afterwards.
    PointCount = k;
    Closed = closed;
    MakeDefaultName();
}

TPolyline::TPolyline(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

TPolyline::~TPolyline() {
    ClearJoins();
}

void TPolyline::InitDefaults() {
    PointCount = 0;
    CurrentSegment = 0;
    ShowHandles = false;
    Segments.clear();
}

void TPolyline::PointAdded() {
    // Appended at the end, so entry i - 1 belongs to vertex i. A new segment is a line, and its
    // control points mean nothing until SetSegmentType or a loaded record fills them.
    Segments.emplace_back(PointCount, TPoint{}, TPoint{}, sLine);
}

std::unique_ptr<TFigure> TPolyline::RubberForPoint(int32_t x, int32_t y) {
    // Two points in the same place: the first stays at the click, the second follows the mouse
    // through ToolMove.
    const TPoint p[2] = {{x, y}, {x, y}};
    return std::make_unique<TPolyline>(p, 1, psSolid, clToolColor, bsClear, clWhite, rsNone, false, nullptr,
                                       false, nullptr);
}

std::unique_ptr<TFigure> TPolyline::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    // Leaves out the point that follows the mouse and the one set by the last click. Starting from
    // two points, four clicks raise the count to 5 and leave three vertices; three clicks leave
    // two, the fewest accepted.
    const int count = tool.PointCount - 2;
    if (count < 2) return nullptr;
    std::vector<TPoint> points;
    for (int k = 1; k <= count; ++k)
        points.push_back(tool.GetPoint(k));
    const TFigureDefaults d = drawing ? drawing->Defaults() : TFigureDefaults{};
    return std::make_unique<TPolyline>(points, d.PenWidth, d.PenStyle, d.PenColor, d.BrushStyle, d.BrushColor,
                                       d.RowStyle, false, layer, true, drawing);
}

// ---- Segments ----------------------------------------------------------------------------

TPlSegment* TPolyline::Segment(int i) {
    // Segments count from 1. An index outside the range gives nullptr, so callers may ask for
    // segment 0, the value of CurrentSegment while no vertex is active.
    return i >= 1 && i <= SegmentCount() ? &Segments[static_cast<size_t>(i - 1)] : nullptr;
}

const TPlSegment* TPolyline::Segment(int i) const {
    return i >= 1 && i <= SegmentCount() ? &Segments[static_cast<size_t>(i - 1)] : nullptr;
}

void TPolyline::SetSegmentType(int i, TSegmentType type) {
    // Also refuses a segment beyond the vertex count, as the geometry below needs its vertices.
    TPlSegment* segment = i >= 1 && i <= PointCount ? Segment(i) : nullptr;
    if (!segment) return;
    // Stored before the geometry is worked out. A change to a line stops here and leaves the
    // control points as they were.
    segment->SegmentType = type;
    const int prev = Prev(i), next = Next(i), after = Next(next);
    const TPoint vPrev = GetPoint(prev), v = GetPoint(i), vNext = GetPoint(next), vAfter = GetPoint(after);
    if (type == sCurve) {
        const TPlSegment* before = Segment(prev);
        // If the curve before already has a handle at v, the new handle is its mirror image
        // through v. Both then lie on one straight line, and the outline passes v without a
        // corner.
        if (before && before->SegmentType == sCurve) {
            segment->ControlPoint1 = Reflect(before->ControlPoint2, v);
        } else {
            // With no curve to follow, the neighbouring vertices decide. SmoothHandles yields a
            // handle for each side of v, and this segment takes the one on its own side.
            TPoint towardPrevious, towardNext;
            SmoothHandles(vPrev, v, vNext, towardPrevious, towardNext);
            segment->ControlPoint1 = towardNext;
        }
        const TPlSegment* following = Segment(next);
        // The same at the far end. In a polyline of one vertex the following segment is this one,
        // already marked as a curve, and the index test keeps it from mirroring its own handle.
        if (following && following->SegmentType == sCurve && next != i) {
            segment->ControlPoint2 = Reflect(following->ControlPoint1, vNext);
        } else {
            TPoint towardPrevious, towardNext;
            SmoothHandles(v, vNext, vAfter, towardPrevious, towardNext);
            segment->ControlPoint2 = towardPrevious;
        }
    } else if (type == sArc) {
        // The centre follows from the difference between the direction arriving at v and the
        // direction leaving the next vertex. Both control points receive it; the arc code reads
        // the first.
        const double d = LineAngle(vPrev, v);
        const double f = LineAngle(vNext, vAfter);
        segment->ControlPoint1 = segment->ControlPoint2 = ArcCentre(v, vNext, d - f);
    }
    DropRegion();
}

void TPolyline::CurveAll() {
    // The order matters: from segment 2 on, each finds its predecessor already curved and
    // continues that one's handle.
    for (int i = 1; i <= PointCount; ++i)
        SetSegmentType(i, sCurve);
}

void TPolyline::LineAll() {
    for (int i = 1; i <= PointCount; ++i)
        SetSegmentType(i, sLine);
}

void TPolyline::SetClosed(bool value) {
    Closed = value;
    DropRegion();
}

// The two handles at a vertex belong to different segments: the arriving one is the second control
// point of the segment before, the leaving one the first of the vertex's own. A missing segment
// reads as (0, 0), and SetHandles passes over it.
std::pair<TPoint, TPoint> TPolyline::GetHandles(int v) const {
    const TPlSegment* before = Segment(Prev(v));
    const TPlSegment* after = Segment(v);
    return {before ? before->ControlPoint2 : TPoint{}, after ? after->ControlPoint1 : TPoint{}};
}

void TPolyline::SetHandles(int v, TPoint a, TPoint b) {
    if (TPlSegment* before = Segment(Prev(v))) before->ControlPoint2 = a;
    if (TPlSegment* after = Segment(v)) after->ControlPoint1 = b;
}

// Expects the vertex to be at its new place already. Curve handles shift by the same distance and
// keep their position relative to it, whereas an arc's centre is worked out again from the
// vertices.
void TPolyline::MoveVertexHandles(int v, int32_t dx, int32_t dy) {
    const int before = Prev(v);
    if (TPlSegment* s = Segment(before)) {
        if (s->SegmentType == sCurve)
            s->ControlPoint2 = OffsetPoint(s->ControlPoint2, dx, dy);
        else if (s->SegmentType == sArc)
            SetSegmentType(before, sArc);
    }
    if (TPlSegment* s = Segment(v)) {
        if (s->SegmentType == sCurve)
            s->ControlPoint1 = OffsetPoint(s->ControlPoint1, dx, dy);
        else if (s->SegmentType == sArc)
            SetSegmentType(v, sArc);
    }
}

bool TPolyline::IsSmooth(int v) const {
    const TPlSegment* s = Segment(v);
    return s && s->Smooth;
}

TSegmentType TPolyline::GetSegmentType(int v) const {
    const TPlSegment* s = Segment(v);
    // A missing segment counts as a line, so the popup menu can ask without an active vertex.
    return s ? s->SegmentType : sLine;
}

void TPolyline::ToggleArcInversion(int v) {
    if (TPlSegment* s = Segment(v)) s->Inverted = !s->Inverted;
    DropRegion();
}

void TPolyline::SetActiveVertex(int v) {
    // The active vertex decides which segment the popup commands change. The grips are redrawn at
    // once to show it, provided the figure is selected and its drawing has an engine.
    CurrentSegment = v;
    if (Drawing && Drawing->Engine() && Selected) DrawGrips(*Drawing->Engine(), false);
}

void TPolyline::ArcOf(int j, TPoint& centre, int32_t& radius, double& a1, double& a2) const {
    const TPlSegment* s = Segment(j);
    centre = s ? s->ControlPoint1 : TPoint{};
    const TPoint v = GetPoint(j), vNext = GetPoint(Next(j));
    // Measured from the start vertex alone; the centre is expected to lie equally far from the
    // next one.
    radius = RoundToInt(PointDistanceF(v, centre));
    a1 = LineAngle(centre, v);
    a2 = LineAngle(centre, vNext);
    // An end angle of 0 is taken as a full turn so that it comes after the start: an arc from 3/2
    // pi to 0 becomes 3/2 pi to 2 pi, a quarter turn.
    if (a2 == 0) a2 = 2 * std::numbers::pi;
    // Exchanging the angles selects the remaining part of the circle. The points then run from the
    // next vertex back to v, which OutlineChain has to undo.
    if (s && s->Inverted) std::swap(a1, a2);
}

TPointChain TPolyline::OutlineChain() const {
    // The chain grows as the segments need: no fixed bound on the number of points.
    TPointChain chain;
    if (PointCount < 1) return chain;
    // The chain is a start point followed by three points per piece: two controls and an end. Four
    // straight segments thus need 13 points; arcs may take more.
    chain.reserve(static_cast<size_t>(DrawnSegments()) * 3 + 1);
    chain.push_back(GetPoint(1));
    for (int j = 1; j <= DrawnSegments(); ++j) {
        const TPoint v = GetPoint(j), vNext = GetPoint(Next(j));
        const TPlSegment* s = Segment(j);
        const TSegmentType type = s ? s->SegmentType : sLine;
        if (type == sCurve) {
            chain.insert(chain.end(), {s->ControlPoint1, s->ControlPoint2, vNext});
            continue;
        }
        if (type == sArc) {
            TPoint c;
            int32_t r = 0;
            double a1 = 0, a2 = 0;
            ArcOf(j, c, r, a1, a2);
            TRealPointArray arc;
            EllipseArcPoints(arc, a1, a2, r, TRealPoint{double(c.X), double(c.Y)});
            TPointChain points = RoundChain(arc);
            // Fewer than four points do not make one Bezier piece; such an arc falls through to
            // the straight line below.
            if (points.size() >= 4) {
                // Restores the direction from v to the next vertex after ArcOf exchanged the
                // angles.
                if (s->Inverted) std::reverse(points.begin(), points.end());
                // The arc's first point is left out because the chain already ends at v.
                chain.insert(chain.end(), points.begin() + 1, points.end());
                continue;
            }
        }
        // A line written as a Bezier piece: with the controls on its own ends the curve is
        // straight, so the whole outline fits one chain.
        chain.insert(chain.end(), {v, vNext, vNext});
    }
    return chain;
}

// ---- End bindings ------------------------------------------------------------------------

void TPolyline::JoinStartTo(TFigure* figure) {
    RebindEnd(FStartFigure, figure);
}

void TPolyline::JoinEndTo(TFigure* figure) {
    RebindEnd(FEndFigure, figure);
}

void TPolyline::ClearJoins() {
    JoinStartTo(nullptr);
    JoinEndTo(nullptr);
}

void TPolyline::ReleaseJoinsTo(TFigure* figure) {
    // Two separate tests, since both ends may be bound to the same figure.
    if (FStartFigure == figure) JoinStartTo(nullptr);
    if (FEndFigure == figure) JoinEndTo(nullptr);
}

void TPolyline::MoveJoinedEnds(TFigure* figure, int32_t dx, int32_t dy) {
    if (!figure || PointCount < 1) return;
    // A figure bound to both ends takes both along.
    if (FStartFigure == figure) SetPoint(1, OffsetPoint(GetPoint(1), dx, dy));
    if (FEndFigure == figure) SetPoint(PointCount, OffsetPoint(GetPoint(PointCount), dx, dy));
    DropRegion();
}

// ---- Grips -------------------------------------------------------------------------------

void TPolyline::AddGripHandles(std::vector<TModPoint*>& list) {
    for (int i = 1; i <= PointCount; ++i) {
        const TPlSegment* s = Segment(i);
        // The last segment offers its handles when the polyline is closed; in an open one it is
        // not part of the outline.
        if (s && s->SegmentType == sCurve && (i < PointCount || Closed)) {
            // A handle's index is ten times its vertex plus its side: 2 for the leaving handle, 1
            // for the arriving one. Segment 3 gives 32 and 41, the latter belonging to vertex 4.
            // On the last segment the arriving handle belongs to vertex 1, hence 11.
            AddGrip(list, gkHandle, gsSquare, clRed, 2, s->ControlPoint1.X, s->ControlPoint1.Y, 10 * i + 2);
            AddGrip(list, gkHandle, gsSquare, clRed, 2, s->ControlPoint2.X, s->ControlPoint2.Y,
                    i == PointCount ? 11 : 10 * i + 11);
        } else if (s && s->SegmentType == sArc) {
            AddGrip(list, gkArcCentre, gsSquare, clGreen, 2, s->ControlPoint1.X, s->ControlPoint1.Y, i);
        }
        AddGrip(list, gkVertex, gsCircle, clBlue, 2, GetPoint(i).X, GetPoint(i).Y, i);
    }
}

void TPolyline::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    for (TModPoint* grip : Grips()) {
        const TColor own = greyed ? clGreyed : grip->Colour;
        if (grip->Kind == gkVertex) {
            // The active vertex is red, in a greyed drawing as well.
            engine.DrawGrip(grip->X, grip->Y, grip->Index == CurrentSegment ? clRed : own, grip->Size,
                            grip->Style);
        } else {
            engine.DrawGrip(grip->X, grip->Y, own, grip->Size, grip->Style);
            const TColor lineColour = greyed ? clGreyed : clRed;
            if (grip->Kind == gkHandle) {
                // Dividing by ten recovers the vertex: 32 leads to vertex 3, 41 to vertex 4.
                const TPoint v = GetPoint(grip->Index / 10);
                engine.DrawLine(grip->X, grip->Y, v.X, v.Y, lineColour, 1, PenStyle, rsNone);
            } else if (grip->Kind == gkArcCentre) {
                const TPoint v = GetPoint(grip->Index), vNext = GetPoint(Next(grip->Index));
                engine.DrawLine(grip->X, grip->Y, v.X, v.Y, lineColour, 1, PenStyle, rsNone);
                engine.DrawLine(grip->X, grip->Y, vNext.X, vNext.Y, lineColour, 1, PenStyle, rsNone);
            }
        }
        // The grip keeps the device position at which it was last drawn.
        const TPoint d = engine.ToDevice(TPoint{grip->X, grip->Y});
        grip->DeviceX = d.X;
        grip->DeviceY = d.Y;
    }
}

// Used on the ghost during a drag and on the figure itself at the end, so the result is what the
// ghost showed.
void TPolyline::ApplyGripRule(const TModPoint& grip, int32_t x, int32_t y) {
    const TPoint p{x, y};
    switch (grip.Kind) {
    case gkVertex: {
        const int v = grip.Index;
        if (v < 1 || v > PointCount) return;
        // The old position must be read before the vertex moves, as the handles need the distance.
        const TPoint old = GetPoint(v);
        SetPoint(v, p);
        // The distance is formed in 64 bits and limited to 32: from -2000000000 to 2000000000 it
        // would be 4000000000, which becomes 2147483647.
        MoveVertexHandles(
            v, static_cast<int32_t>(std::clamp<int64_t>(int64_t(x) - old.X, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(int64_t(y) - old.Y, INT32_MIN, INT32_MAX)));
        break;
    }
    case gkHandle: {
        const int v = grip.Index / 10, side = grip.Index % 10;
        // Takes the index apart as AddGripHandles built it; one that names no vertex or side
        // changes nothing.
        if (v < 1 || v > PointCount || (side != 1 && side != 2)) return;
        const TPoint vertex = GetPoint(v);
        auto [before, after] = GetHandles(v);
        // Both names refer to the local copies from GetHandles, so nothing reaches the segments
        // until SetHandles writes the pair back.
        TPoint& dragged = side == 1 ? before : after;
        TPoint& other = side == 1 ? after : before;
        // The handles lie on different segments: dragging the arriving one affects the partner on
        // the vertex's own segment, dragging the leaving one the partner on the segment before.
        const int otherSegment = side == 1 ? v : Prev(v);
        int quadrant = 0;
        // The old direction has to be measured before the handle is overwritten.
        const int32_t oldAngle = LineAngleTenths(vertex, dragged, quadrant);
        dragged = p;
        const int32_t newAngle = LineAngleTenths(vertex, dragged, quadrant);
        // At a smooth vertex the partner turns about the vertex by as much as the dragged handle
        // did, so the angle between them stays. It turns only if it belongs to a curve; on an arc
        // that control point is the centre.
        if (IsSmooth(v) && GetSegmentType(otherSegment) == sCurve)
            other = RotatePoint(-(newAngle - oldAngle), vertex, other);
        SetHandles(v, before, after);
        break;
    }
    case gkArcCentre: {
        const int v = grip.Index;
        TPlSegment* s = v >= 1 && v <= PointCount ? Segment(v) : nullptr;
        if (!s) return;
        const TPoint a = GetPoint(v), b = GetPoint(Next(v));
        const TPoint middle = MidPoint(a, b);
        int32_t nx = x, ny = y;
        // The centre must stay equally far from both ends, that is on the perpendicular through
        // the middle of the chord: for (0, 0) and (100, 0) it keeps x = 50. Normally the middle
        // and the present centre define that line. In a half circle the two coincide and define
        // none, so the bisector is derived from the ends.
        if (s->ControlPoint1 == middle)
            SnapToBisector(a, b, nx, ny);
        else
            SnapToLine(middle, s->ControlPoint1, nx, ny);
        s->ControlPoint1 = TPoint{nx, ny};
        break;
    }
    default:
        break;
    }
}

void TPolyline::GripDragFeedback(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                                 Qt::KeyboardModifiers) {
    // The drag changes the ghost alone; a ghost of another kind is left as it is.
    auto* polyline = dynamic_cast<TPolyline*>(ghost);
    if (!polyline) return;
    // Makes Draw add the lines from handles and centres to their vertices.
    polyline->ShowHandles = true;
    polyline->ApplyGripRule(grip, x, y);
}

void TPolyline::GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure*, int32_t x, int32_t y,
                            Qt::KeyboardModifiers shift) {
    ShowHandles = false;
    ApplyGripRule(grip, x, y);
    // Ctrl and Shift held while dropping the first or last vertex ask the drawing to bind that end
    // at the drop point. The vertex has been moved there already.
    if (drawing && grip.Kind == gkVertex && (grip.Index == 1 || grip.Index == PointCount) &&
        shift.testFlag(Qt::ControlModifier) && shift.testFlag(Qt::ShiftModifier))
        drawing->BoundLinePoint(this, grip.Index, TPoint{x, y});
    // Moving a vertex or handle does not by itself drop the region in each case, so it is done
    // here for all of them.
    DropRegion();
    Dirty = true;
}

// ---- Inspector ---------------------------------------------------------------------------

void TPolyline::BuildInspector() {
    // RowStyle and Closed come back to this class in ApplyInspectorChange; the other names go on
    // to ApplyStyleProperty.
    if (!BeginInspector(QStringLiteral("PolyLine"))) return;
    AddProperty<TLineStyleProperty>(QStringLiteral("PenStyle"), PenStyle, false);
    AddProperty<TLineWidthProperty>(QStringLiteral("PenWidth"), PenWidth, false);
    AddProperty<TRowStyleProperty>(QStringLiteral("RowStyle"), RowStyle, false);
    AddProperty<TColorProperty>(QStringLiteral("PenColor"), static_cast<int32_t>(PenColor), false);
    AddProperty<TBoolProperty>(QStringLiteral("Closed"), Closed, false);
    AddProperty<TBrushStyleProperty>(QStringLiteral("BrushStyle"), BrushStyle, false);
    AddProperty<TColorProperty>(QStringLiteral("BrushColor"), static_cast<int32_t>(BrushColor), false);
}

void TPolyline::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    RefreshShapeStyleValues();
    if (auto* v = PropertyValue(QStringLiteral("RowStyle"))) v->ByteValue = static_cast<uint8_t>(RowStyle);
    if (auto* v = PropertyValue(QStringLiteral("Closed"))) v->ByteValue = Closed ? 1 : 0;
}

void TPolyline::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    // Closed goes through SetClosed rather than the field, so that the region is dropped with it.
    if (propertyName == QLatin1String("RowStyle"))
        RowStyle = value.ByteValue;
    else if (propertyName == QLatin1String("Closed"))
        SetClosed(value.ByteValue != 0);
    else
        ApplyStyleProperty(propertyName, value);
    NotifyPropertyApplied(propertyName, value);
}

// ---- Geometry ----------------------------------------------------------------------------

void TPolyline::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    // The box starts from vertex 1 on both sides, so a one-vertex polyline is its own point.
    const TPoint first = GetPoint(1);
    maxX = minX = first.X;
    maxY = minY = first.Y;
    for (int j = 1; j <= DrawnSegments(); ++j) {
        const TPoint v = GetPoint(j), vNext = GetPoint(Next(j));
        const TPlSegment* s = Segment(j);
        const TSegmentType type = s ? s->SegmentType : sLine;
        if (type == sCurve) {
            WidenRect(BezierSegmentBounds(v, s->ControlPoint1, s->ControlPoint2, vNext), maxX, maxY, minX,
                      minY);
        } else if (type == sArc) {
            TPoint c;
            int32_t r = 0;
            double a1 = 0, a2 = 0;
            ArcOf(j, c, r, a1, a2);
            // The ends count in any case, as the arc's box comes from a rounded radius and may
            // miss them slightly.
            Widen(v, maxX, maxY, minX, minY);
            Widen(vNext, maxX, maxY, minX, minY);
            // If both angles are the same direction, the two ends alone make up the box.
            if (NormalizeAngle(a1) != NormalizeAngle(a2))
                WidenRect(ArcBounds(c, r, a1, a2, asOpen), maxX, maxY, minX, minY);
        } else {
            Widen(v, maxX, maxY, minX, minY);
            Widen(vNext, maxX, maxY, minX, minY);
        }
    }
}

void TPolyline::MoveBy(int32_t dx, int32_t dy) {
    TFigure::MoveBy(dx, dy);
    // The base moves the vertices; handles and centres must follow by the same distance or the
    // curves would change shape.
    for (TPlSegment& s : Segments)
        s.Offset(dx, dy);
}

void TPolyline::RotateBy(int32_t angle, TPoint centre) {
    // The types are put aside and each segment is a line while the points turn. Setting the types
    // again from segment 1 up works out handles and arc centres anew from the turned vertices.
    std::vector<TSegmentType> types;
    for (TPlSegment& s : Segments) {
        types.push_back(s.SegmentType);
        s.SegmentType = sLine;
    }
    TFigure::RotateBy(angle, centre);
    for (TPlSegment& s : Segments)
        s.Rotate(angle, centre);
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i] != sLine) SetSegmentType(static_cast<int>(i) + 1, types[i]);
}

void TPolyline::MirrorAbout(TPoint p1, TPoint p2) {
    TFigure::MirrorAbout(p1, p2);
    for (TPlSegment& s : Segments)
        s.Mirror(p1, p2);
}

void TPolyline::ScaleBy(int32_t percentX, int32_t percentY, TPoint origin) {
    TFigure::ScaleBy(percentX, percentY, origin);
    for (TPlSegment& s : Segments)
        s.Scale(percentX, percentY, origin);
}

bool TPolyline::HitTest(int32_t x, int32_t y) {
    // The inside counts for a closed figure with a visible brush. Such a hit returns before the
    // segments are tried and leaves the active vertex as it was.
    if (BrushStyle != bsClear && Closed && PointInRegion(x, y)) return true;
    const TPoint p{x, y};
    // The first segment hit wins, even if a later one lies nearer.
    for (int i = 1; i <= DrawnSegments(); ++i) {
        const TPoint v = GetPoint(i), vNext = GetPoint(Next(i));
        const TPlSegment* s = Segment(i);
        const TSegmentType type = s ? s->SegmentType : sLine;
        bool hit = false;
        if (type == sCurve) {
            // A curve lies within the box of its four points: farther away it cannot be hit.
            hit = NearBox({v, s->ControlPoint1, s->ControlPoint2, vNext}, p) &&
                  BezierSegmentHit(v, s->ControlPoint1, s->ControlPoint2, vNext, p);
        } else if (type == sArc) {
            const TPoint centre = s->ControlPoint1;
            // A cheap test before the arc itself: with a radius of 50, a point more than 56 away
            // from the centre in x or y cannot be on it.
            const int64_t reach = std::abs(int64_t(RoundToInt(PointDistanceF(v, centre)))) + 6;
            if (std::abs(int64_t(x) - centre.X) <= reach && std::abs(int64_t(y) - centre.Y) <= reach) {
                TPoint c;
                int32_t r = 0;
                double a1 = 0, a2 = 0;
                ArcOf(i, c, r, a1, a2);
                hit = ArcHitTest(c, r, a1, a2, asOpen, p);
            }
        } else {
            hit = PointNearLine(v, vNext, p);
        }
        if (hit) {
            // The hit test has this side effect: the start vertex of the segment becomes the
            // active one, which the popup menu then works on.
            SetActiveVertex(i);
            return true;
        }
    }
    return false;
}

std::unique_ptr<TFigure> TPolyline::Copy() const {
    // The bindings of the ends belong to the drawing's joins, not to the polyline.
    auto copy = BlankCopyOf(*this);
    // Unlike Clone, this also takes over the handle display and the active vertex.
    copy->ShowHandles = ShowHandles;
    copy->Closed = Closed;
    copy->Segments = Segments;
    copy->CurrentSegment = CurrentSegment;
    return copy;
}

std::unique_ptr<TFigure> TPolyline::Clone() const {
    auto copy =
        std::make_unique<TPolyline>(std::span<const TPoint>{}, PenWidth, PenStyle, PenColor, BrushStyle,
                                    BrushColor, RowStyle, Closed, Layer, Finished, Drawing);
    copy->Angle = Angle;
    // Goes by the number of stored points, which may differ from the vertex count; PointCount is
    // therefore set separately afterwards.
    for (int k = 1; k <= StoredPointCount(); ++k) {
        copy->SetPoint(k, GetPoint(k));
        copy->SetRefPoint(k, GetRefPoint(k));
    }
    copy->PointCount = PointCount;
    // Assigned after the points, replacing whatever segments came about while those were set.
    copy->Segments = Segments;
    copy->RotationAngle = RotationAngle;
    copy->RotationCentre = RotationCentre;
    // The extra points go along because ReadOldCurveTable takes its handles from them.
    for (int k = 1; k <= ExtraPointCount(); ++k)
        copy->SetExtraPoint(k, GetExtraPoint(k));
    return copy;
}

// ---- Drawing -----------------------------------------------------------------------------

void TPolyline::Draw(TPCDrawEngine& engine, bool greyed) {
    if (PointCount < 1) return;
    const TColor colour = DrawColor(PenColor, greyed);
    SetDrawMode(engine);
    const TPointChain chain = OutlineChain();
    if (ShowHandles) {
        for (int j = 1; j <= DrawnSegments(); ++j) {
            const TPlSegment* s = Segment(j);
            if (!s) continue;
            const TPoint v = GetPoint(j), vNext = GetPoint(Next(j));
            if (s->SegmentType == sArc) {
                engine.DrawLine(s->ControlPoint1.X, s->ControlPoint1.Y, v.X, v.Y, clToolColor, 1, psSolid,
                                rsNone);
            } else if (s->SegmentType == sCurve) {
                engine.DrawLine(v.X, v.Y, s->ControlPoint1.X, s->ControlPoint1.Y, clToolColor, 1, psSolid,
                                rsNone);
                engine.DrawLine(vNext.X, vNext.Y, s->ControlPoint2.X, s->ControlPoint2.Y, clToolColor, 1,
                                psSolid, rsNone);
            }
        }
        // Set again for the outline, after the helper lines have gone through the engine.
        SetDrawMode(engine);
    }
    // One Bezier piece needs four points; anything shorter has no outline to draw.
    if (chain.size() < 4) return;
    // Filling needs a path on the canvas. Open polylines, ghosts and tool figures get by with the
    // plain Bezier drawing at the end.
    if (Closed && Finished) {
        TCanvas& canvas = engine.Canvas();
        QPolygon device;
        device.reserve(static_cast<qsizetype>(chain.size()));
        for (const TPoint& p : chain) {
            const TPoint d = engine.ToDevice(p);
            device << QPoint(d.X, d.Y);
        }
        canvas.SetPenColor(colour);
        canvas.SetPenWidth(PenWidth);
        canvas.SetPenStyle(PenStyleFromOrdinal(PenStyle));
        canvas.SetBrushColor(BrushColor);
        canvas.SetBrushStyle(BrushStyleFromOrdinal(BrushStyle));
        canvas.BeginPath();
        canvas.PolyBezier(device);
        canvas.EndPath();
        canvas.StrokeAndFillPath();
        // The region is made once, from the same device points as the painted outline, and then
        // kept until DropRegion. A change of shape without that call would leave hits on the old
        // outline.
        if (!Region) {
            canvas.BeginPath();
            canvas.PolyBezier(device);
            canvas.EndPath();
            Region = std::make_unique<TRegion>(canvas.PathToRegion());
        }
        return;
    }
    engine.DrawBezier(chain, PenStyle, PenWidth, colour);
}

void TPolyline::DrawJoinMarks(TPCDrawEngine& engine) {
    SetDrawMode(engine);
    if (FStartFigure) engine.DrawGrip(GetPoint(1).X, GetPoint(1).Y, clRed, 5, gsPlus);
    if (FEndFigure) engine.DrawGrip(GetPoint(PointCount).X, GetPoint(PointCount).Y, clRed, 5, gsPlus);
}

// ---- Tool --------------------------------------------------------------------------------

bool TPolyline::ToolClick(int click, int32_t x, int32_t y) {
    // The first click adds nothing, as the tool figure begins with two points. Click 2 raises the
    // count to 3, fixes point 2 and puts point 3 in the same place, ready to follow the mouse.
    if (click > 1) {
        ++PointCount;
        SetPoint(click, TPoint{x, y});
        SetPoint(click + 1, TPoint{x, y});
    }
    return false;
}

void TPolyline::ToolMove(int click, int32_t x, int32_t y) {
    // After click n the loose point is n + 1, the one ToolClick has just added.
    if (click >= 1) SetPoint(click + 1, TPoint{x, y});
}

std::unique_ptr<TFigure> TPolyline::MakeGhost() const {
    std::vector<TPoint> points;
    for (int k = 1; k <= PointCount; ++k)
        points.push_back(GetPoint(k));
    // Unfinished and without a layer or drawing, so Draw takes the plain outline branch even when
    // the polyline is closed.
    auto ghost = std::make_unique<TPolyline>(points, 1, psSolid, clToolColor, bsClear, clWhite, rsNone,
                                             Closed, nullptr, false, nullptr);
    // The constructor made plain lines; types, control points and flags are copied over, up to the
    // smaller of the two counts.
    for (int i = 1; i <= std::min(SegmentCount(), ghost->SegmentCount()); ++i)
        *ghost->Segment(i) = *Segment(i);
    return ghost;
}

// ---- Popup -------------------------------------------------------------------------------

void TPolyline::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    // Remembered so that PopupCommand can turn a command back into its offset.
    PopupBase = next;
    const int32_t t = next;
    const TSegmentType active = GetSegmentType(CurrentSegment);
    menu.push_back(TPopupItem{QStringLiteral("Curve All"), t, false, {}});
    menu.push_back(TPopupItem{QStringLiteral("Line All"), t + 1, false, {}});
    // One of the two entries is shown, but each has its own offset, so the command says which
    // state is wanted.
    if (Closed)
        menu.push_back(TPopupItem{QStringLiteral("Open Figure"), t + 2, false, {}});
    else
        menu.push_back(TPopupItem{QStringLiteral("Close Figure"), t + 3, false, {}});
    TPopupItem segment{QStringLiteral("Segment"), t + 8, false, {}};
    segment.Items.push_back(TPopupItem{QStringLiteral("Linear"), t + 9, active == sLine, {}});
    segment.Items.push_back(TPopupItem{QStringLiteral("Curve"), t + 10, active == sCurve, {}});
    segment.Items.push_back(TPopupItem{QStringLiteral("Arc"), t + 11, active == sArc, {}});
    if (active == sArc) {
        segment.Items.push_back(TPopupItem{QStringLiteral("-"), -1, false, {}});
        segment.Items.push_back(TPopupItem{QStringLiteral("Invert Arc Segment"), t + 12, false, {}});
    }
    menu.push_back(std::move(segment));
    // Reserves offsets 0 to 12 even when some entries are absent, so the numbers of a following
    // menu part do not collide with these.
    next += 13;
}

void TPolyline::PopupCommand(int32_t command) {
    // With a base of 100, Arc arrives as 111 and gives case 11. The subtraction is done in 64 bits
    // so that a foreign command cannot overflow it.
    switch (int64_t(command) - PopupBase) {
    case 0:
        CurveAll();
        break;
    case 1:
        LineAll();
        break;
    case 2:
        SetClosed(false);
        break;
    case 3:
        SetClosed(true);
        break;
    case 9:
        SetSegmentType(CurrentSegment, sLine);
        break;
    case 10:
        SetSegmentType(CurrentSegment, sCurve);
        break;
    case 11:
        SetSegmentType(CurrentSegment, sArc);
        break;
    case 12:
        ToggleArcInversion(CurrentSegment);
        break;
    default:
        break;
    }
}

// ---- Record ------------------------------------------------------------------------------

void TPolyline::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    // The tags belong to this class: 90 is the row style here, while TWMFObject stores its brush
    // style under it. They must agree with LoadField.
    WriteTagByte(90, stream, static_cast<uint8_t>(RowStyle));
    WriteTagByte(91, stream, static_cast<uint8_t>(BrushStyle));
    WriteTagByte(92, stream, Closed ? 1 : 0);
    WriteTagInt(20, stream, static_cast<int32_t>(BrushColor));
    QByteArray table;
    // Lines get no record, so a segment absent from the table is left as it is on loading. A curve
    // takes 4 + 1 + 16 + 1 = 22 bytes, an arc 4 + 1 + 8 + 1 = 14; ReadSegmentTable relies on this
    // layout.
    for (int i = 1; i <= std::min(PointCount, SegmentCount()); ++i) {
        const TPlSegment& s = *Segment(i);
        if (s.SegmentType == sCurve) {
            PutI32(table, i);
            table.append(char(sCurve));
            PutI32(table, s.ControlPoint1.X);
            PutI32(table, s.ControlPoint1.Y);
            PutI32(table, s.ControlPoint2.X);
            PutI32(table, s.ControlPoint2.Y);
            table.append(char(s.Smooth ? 1 : 0));
        } else if (s.SegmentType == sArc) {
            PutI32(table, i);
            table.append(char(sArc));
            PutI32(table, s.ControlPoint1.X);
            PutI32(table, s.ControlPoint1.Y);
            table.append(char(s.Inverted ? 1 : 0));
        }
    }
    if (!table.isEmpty()) WriteTagBlock(151, stream, table.constData(), static_cast<uint32_t>(table.size()));
}

void TPolyline::ReadSegmentTable(const QByteArray& bytes) {
    // Record by record to the table's end. A record for a segment the polyline does not have
    // is read past; a record of an unknown type ends the table (its length is not known).
    TTableReader table{bytes};
    // Five bytes are the index and the type, the least a record can start with.
    while (table.Has(5)) {
        const int32_t index = table.I32();
        const uint8_t type = table.Byte();
        if (type == sCurve) {
            const TPoint p1 = table.Point(), p2 = table.Point();
            const uint8_t smooth = table.Byte();
            // Tested before anything is stored, so a record cut off in the middle changes no
            // segment.
            if (!table.Ok) return;
            if (TPlSegment* s = Segment(index)) {
                // Written directly rather than through SetSegmentType, which would replace the
                // stored handles with calculated ones.
                s->SegmentType = sCurve;
                s->ControlPoint1 = p1;
                s->ControlPoint2 = p2;
                s->Smooth = smooth == 1;
            }
        } else if (type == sArc) {
            const TPoint centre = table.Point();
            const uint8_t inverted = table.Byte();
            if (!table.Ok) return;
            if (TPlSegment* s = Segment(index)) {
                s->SegmentType = sArc;
                s->ControlPoint1 = centre;
                s->Inverted = inverted == 1;
            }
        } else {
            return;
        }
    }
}

void TPolyline::ReadOldCurveTable(const QByteArray& bytes) {
    // Each control point starts on its own end of the segment. A curve that gets a handle at one
    // end only then has the other resting on its vertex.
    for (int i = 1; i <= SegmentCount(); ++i) {
        Segment(i)->ControlPoint1 = GetPoint(i);
        Segment(i)->ControlPoint2 = GetPoint(Next(i));
    }
    int extra = 0;
    // One byte stands for one vertex; bytes beyond the last segment are ignored.
    const int count = std::min<int>(static_cast<int>(bytes.size()), SegmentCount());
    for (int k = 0; k < count; ++k) {
        const auto flag = static_cast<uint8_t>(bytes[k]);
        // A zero uses no extra points, so the counter moves on for marked vertices alone.
        if (flag == 0) continue;
        TPlSegment* current = Segment(k + 1);
        TPlSegment* before = Segment(Prev(k + 1));
        // A marked vertex bends the segments on both sides of it. Any value but 0 does so; 1 also
        // makes the vertex smooth.
        current->SegmentType = sCurve;
        current->Smooth = flag == 1;
        // Each marked vertex takes the next two extra points, first the arriving handle, then the
        // leaving one. For the bytes 0, 1, 0, 2, vertex 2 takes extra points 1 and 2, and vertex 4
        // takes 3 and 4. The extra points must be loaded by then.
        const TPoint a = GetExtraPoint(++extra);
        const TPoint b = GetExtraPoint(++extra);
        if (before) {
            before->SegmentType = sCurve;
            before->ControlPoint2 = a;
        }
        current->ControlPoint1 = b;
    }
}

void TPolyline::LoadField(const TFigureField& field) {
    switch (field.Tag) {
    case 20:
        BrushColor = static_cast<TColor>(field.AsInt());
        break;
    case 90:
        RowStyle = StyleFromByte(field.AsByte());
        break;
    case 91:
        BrushStyle = StyleFromByte(field.AsByte());
        break;
    case 92:
        Closed = field.AsByte() == 1;
        break;
    // Tag 150 is read but not written by this class; SaveToStream stores the segments under 151.
    // Both tables find their segments by number, so the vertices have to come earlier in the
    // record.
    case 150:
        ReadOldCurveTable(field.Data);
        break;
    case 151:
        ReadSegmentTable(field.Data);
        break;
    default:
        break;
    }
}
