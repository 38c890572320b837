// Polylines: segments and their handles, arcs, hit tests, grips, the tool, extents, records
// (segment table and the older curve table) and outlines of any length.

#include "FigureTestHost.h"
#include "Polylines.h"
#include "Rectangles.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Builds the polyline used by the cases below. Without a drawing the layer is null too, which is
// enough for pure geometry; cases that draw or read records pass a drawing, and its first layer is
// used. The default bsClear leaves the figure without a fill, so hits then depend on the outline.
std::unique_ptr<TPolyline> Poly(std::vector<TPoint> points, bool closed = false,
                                TTestDrawing* drawing = nullptr, int32_t brush = bsClear) {
    return std::make_unique<TPolyline>(points, 1, psSolid, 0, brush, 0x00FF00, rsNone, closed,
                                       drawing ? drawing->LayerAt(0) : nullptr, true, drawing);
}

double Length(TPoint a, TPoint b) {
    return PointDistanceF(a, b);
}

// The outline holds one start point plus three points for each straight segment. Three vertices
// give two drawn segments while open, 1 + 2 * 3 = 7 points, and three when closed, 1 + 3 * 3 = 10.
// SegmentCount is 3 even while open, because the closing segment exists but is not drawn.
TEST(Polylines, OpenDrawsOneSegmentFewerThanClosed) {
    auto p = Poly({{0, 0}, {100, 0}, {100, 100}});
    EXPECT_EQ(p->SegmentCount(), 3);
    EXPECT_EQ(p->OutlineChain().size(), 7u);
    p->SetClosed(true);
    const TPointChain chain = p->OutlineChain();
    ASSERT_EQ(chain.size(), 10u);
    EXPECT_EQ(chain.back(), (TPoint{0, 0}));
}

// Both figures have the same corners and a solid brush, so the closed flag alone decides about the
// fill. The point (60, 60) is the middle of the square, far from its edges; (60, 10) lies on the
// top edge, which the open figure still reports as hit.
TEST(Polylines, ClosedFilledPolylinesAreFilledOpenOnesAreNot) {
    TTestDrawing drawing(120, 120);
    auto closed = Poly({{10, 10}, {110, 10}, {110, 110}, {10, 110}}, true, &drawing, bsSolid);
    closed->Draw(*drawing.Engine(), false);
    EXPECT_EQ(drawing.Pixel(60, 60), 0x00FF00u);
    EXPECT_TRUE(closed->HitTest(60, 60)); // inside the region
    TTestDrawing other(120, 120);
    auto open = Poly({{10, 10}, {110, 10}, {110, 110}, {10, 110}}, false, &other, bsSolid);
    open->Draw(*other.Engine(), false);
    EXPECT_EQ(other.Pixel(60, 60), clWhite);
    EXPECT_FALSE(open->HitTest(60, 60));
    EXPECT_TRUE(open->HitTest(60, 10));
}

TEST(Polylines, CurveHandlesComeFromTheNeighboursOrTheNeighbouringCurve) {
    // Evenly spaced vertices on one line make the derived handles easy to check: segment 2 runs
    // from x = 100 to x = 200, and its handles land a quarter of the way in from each end, at 125
    // and 175.
    auto p = Poly({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
    p->SetSegmentType(2, sCurve);
    EXPECT_EQ(p->Segment(2)->ControlPoint1, (TPoint{125, 0}));
    EXPECT_EQ(p->Segment(2)->ControlPoint2, (TPoint{175, 0}));
    // Moves the handle off the line so that the next step can tell a mirrored handle from one
    // computed from the vertices. About vertex 2 at (100, 0), the point (130, 20) mirrors to (2 *
    // 100 - 130, 0 - 20) = (70, -20).
    p->Segment(2)->ControlPoint1 = {130, 20};
    p->SetSegmentType(1, sCurve);
    EXPECT_EQ(p->Segment(1)->ControlPoint2, (TPoint{70, -20})); // the reflection about vertex 2
    // GetHandles takes a vertex and returns the handle before it, which belongs to the segment
    // that ends there, and then the handle after it, from the segment that starts there.
    EXPECT_EQ(p->GetHandles(2), (std::pair<TPoint, TPoint>{{70, -20}, {130, 20}}));
    p->SetSegmentType(0, sCurve); // nothing
    p->SetSegmentType(9, sCurve); // no such segment
    EXPECT_EQ(p->GetSegmentType(3), sLine);
}

TEST(Polylines, SegmentTableRecordSizes) {
    TTestDrawing drawing;
    auto straight = Poly({{0, 0}, {100, 0}, {100, 100}}, false, &drawing);
    // The search starts at the "BaseEnd" marker so that a byte 151 in the common part of the
    // record cannot match. A polyline made of lines alone writes no segment table.
    EXPECT_EQ(RecordOf(*straight).indexOf(char(151), RecordOf(*straight).indexOf("BaseEnd")), -1);
    struct TCase {
        TSegmentType Type;
        int Bytes;
    };
    // An arc record is a 4-byte segment number, a type byte, an 8-byte centre and a flag byte, 14
    // in all. A curve stores a second control point, which adds 8 bytes and gives 22.
    for (const TCase c : {TCase{sArc, 14}, TCase{sCurve, 22}}) {
        auto p = Poly({{0, 0}, {100, 0}, {100, 100}}, false, &drawing);
        p->SetSegmentType(1, c.Type);
        const QByteArray record = RecordOf(*p);
        // Skips the seven letters of the marker and one byte after them. The four leading blocks
        // then take 3 * 2 + 5 = 11 bytes, which puts the table's tag at index 11 and the low byte
        // of its count at index 12.
        const QByteArray tail = record.mid(record.indexOf("BaseEnd") + 8);
        // 90, 91, 92 (2 bytes each), 20 (5 bytes), then 151 with its count.
        ASSERT_EQ(static_cast<uint8_t>(tail[11]), 151);
        EXPECT_EQ(static_cast<uint8_t>(tail[12]), c.Bytes);
        // The 5 here is the table's own header, its tag and count. The exact total also shows that
        // nothing is written after the table.
        EXPECT_EQ(tail.size(), 11 + 5 + c.Bytes);
        const auto back = ReadRecord(record, &drawing);
        auto* read = dynamic_cast<TPolyline*>(back.get());
        EXPECT_EQ(read->GetSegmentType(1), c.Type);
        EXPECT_EQ(read->Segment(1)->ControlPoint1, p->Segment(1)->ControlPoint1);
        // Saving what was read must give the same bytes, which covers fields that are not compared
        // one by one.
        EXPECT_EQ(RecordOf(*read), record);
    }
}

TEST(Polylines, DamagedSegmentTablesLoseOnlyWhatIsDamaged) {
    TTestDrawing drawing;
    auto p = Poly({{0, 0}, {100, 0}, {100, 100}}, false, &drawing);
    QByteArray record = RecordOf(*p);
    // Writes a 32-bit integer with its lowest byte first, as the table stores it: 7 becomes the
    // bytes 7, 0, 0, 0. The cast to unsigned keeps the shifts well defined for negative numbers.
    auto i32 = [](int32_t v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
        return b;
    };
    // Segment 7 does not exist (read past); segment 2 is an arc; then a record of an unknown
    // type ends the table.
    const QByteArray table = i32(7) + char(sArc) + i32(5) + i32(5) + char(0) + i32(2) + char(sArc) + i32(60) +
                             i32(60) + char(1) + i32(1) + char(9) + QByteArray(20, char(1));
    // The hand-made block goes after the complete record of a polyline with straight segments, so
    // whatever differs from lines after reading comes from this table.
    TMemoryStream extra;
    WriteTagBlock(151, extra, table.constData(), static_cast<uint32_t>(table.size()));
    const auto back = ReadRecord(record + extra.Bytes(), &drawing);
    auto* read = dynamic_cast<TPolyline*>(back.get());
    ASSERT_NE(read, nullptr);
    // Segment 1 is named by the record with type 9. The length of such a record cannot be known,
    // so reading stops there and the segment keeps its line type.
    EXPECT_EQ(read->GetSegmentType(1), sLine);
    EXPECT_EQ(read->GetSegmentType(2), sArc);
    EXPECT_EQ(read->Segment(2)->ControlPoint1, (TPoint{60, 60}));
    EXPECT_TRUE(read->Segment(2)->Inverted);
    // A table cut inside a record keeps the records before it.
    TMemoryStream cut;
    // Holds 4 + 1 + 8 = 13 of the 22 bytes a curve record needs: the first control point is there,
    // the second is not. The half-read record must not turn segment 2 into a curve.
    const QByteArray cutTable = i32(2) + char(sCurve) + i32(1) + i32(2);
    WriteTagBlock(151, cut, cutTable.constData(), static_cast<uint32_t>(cutTable.size()));
    const auto short_ = ReadRecord(record + cut.Bytes(), &drawing);
    EXPECT_EQ(dynamic_cast<TPolyline*>(short_.get())->GetSegmentType(2), sLine);
}

TEST(Polylines, OlderCurveTableMakesCurvesFromTheExtraPoints) {
    TTestDrawing drawing;
    auto p = Poly({{0, 0}, {100, 0}, {200, 0}}, false, &drawing);
    // In the older form the handles of a vertex are extra points: number 1 is the handle before
    // vertex 2 and number 2 the one after it. They become the end handle of segment 1 and the
    // start handle of segment 2.
    p->SetExtraPoint(1, {80, 10});
    p->SetExtraPoint(2, {120, -10});
    TMemoryStream record;
    p->SaveToStream(record);
    // One flag byte per vertex. Vertices 1 and 3 have 0, yet segments 1 and 2 both become curves,
    // because the flag of vertex 2 covers the segment on either side of it.
    const char flags[3] = {0, 2, 0}; // vertex 2: a curve on both sides, not smooth
    WriteTagBlock(150, record, flags, 3);
    const auto back = ReadRecord(record.Bytes(), &drawing);
    auto* read = dynamic_cast<TPolyline*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSegmentType(1), sCurve);
    EXPECT_EQ(read->GetSegmentType(2), sCurve);
    EXPECT_FALSE(read->IsSmooth(2));
    EXPECT_EQ(read->Segment(1)->ControlPoint2, (TPoint{80, 10}));
    EXPECT_EQ(read->Segment(2)->ControlPoint1, (TPoint{120, -10}));
    EXPECT_EQ(read->Segment(1)->ControlPoint1, (TPoint{0, 0})); // first the vertices themselves
    // Segment 3 is the closing one, from vertex 3 back to vertex 1. Its end handle therefore
    // starts out on vertex 1, even though the figure is open and the segment is not drawn.
    EXPECT_EQ(read->Segment(3)->ControlPoint2, (TPoint{0, 0}));
}

TEST(Polylines, DraggingAHandleOfASmoothVertexTurnsTheOtherOne) {
    auto p = Poly({{0, 0}, {100, 0}, {200, 0}});
    p->CurveAll();
    const TPoint vertex{100, 0};
    const auto [before0, after0] = p->GetHandles(2);
    const double otherLength = Length(vertex, before0);
    // Kind 12 is a curve handle. Its index is the vertex number times ten plus 1 for the handle
    // before the vertex or 2 for the one after, so 22 means the handle after vertex 2.
    TModPoint grip(p.get(), 12, gsSquare, 0, 2, after0.X, after0.Y, 22);
    p->GripDragEnd(nullptr, grip, nullptr, 100, 40, {});
    const auto [before, after] = p->GetHandles(2);
    EXPECT_EQ(after, (TPoint{100, 40}));
    // The opposite handle changes its direction but keeps its own length. It is not a mirror image
    // of the dragged one, and the tolerance of 1 allows for rounding to whole coordinates.
    EXPECT_NEAR(Length(vertex, before), otherLength, 1.0);
    EXPECT_NEAR(std::atan2(double(before.Y), double(before.X) - 100), -M_PI / 2,
                0.03); // opposite: straight up

    // Not smooth: the other handle stays.
    p->Segment(2)->Smooth = false;
    // Smoothness of a vertex is kept in the segment that starts there, so clearing the flag on
    // segment 2 frees the two handles of vertex 2 from each other.
    TModPoint again(p.get(), 12, gsSquare, 0, 2, 100, 40, 22);
    p->GripDragEnd(nullptr, again, nullptr, 140, 0, {});
    EXPECT_EQ(p->GetHandles(2).first, before);
    EXPECT_EQ(p->GetHandles(2).second, (TPoint{140, 0}));
}

// An arc is stored by its centre alone, so the centre must stay equally far from both end vertices
// or the drawn arc would miss one of them. Here the ends are (0, 0) and (100, 0), and any accepted
// centre has X = 50.
TEST(Polylines, DraggingAnArcCentreKeepsTheArcThroughBothVertices) {
    auto p = Poly({{0, 0}, {100, 0}, {100, 100}});
    p->SetSegmentType(1, sArc);
    const TPoint before = p->Segment(1)->ControlPoint1;
    EXPECT_EQ(Length(before, {0, 0}), Length(before, {100, 0}));
    // The targets lie on both sides of the chord, off its middle line, and with (50, 0) on the
    // chord itself, where the arc becomes a half circle.
    for (const TPoint to : {TPoint{73, -40}, TPoint{20, 35}, TPoint{50, 0}, TPoint{90, 90}}) {
        TModPoint grip(p.get(), 14, gsSquare, 0, 2, 0, 0, 1);
        p->GripDragEnd(nullptr, grip, nullptr, to.X, to.Y, {});
        const TPoint c = p->Segment(1)->ControlPoint1;
        EXPECT_NEAR(Length(c, {0, 0}), Length(c, {100, 0}), 1e-9) << to.X << "," << to.Y;
        // Segment 2 is straight and adds the last three points of the chain, so the fourth point
        // from the end is where the arc of segment 1 stops.
        const TPointChain chain = p->OutlineChain();
        // The arc's part of the outline ends on vertex 2 (within rounding).
        const TPoint end = chain[chain.size() - 4];
        EXPECT_LE(Length(end, {100, 0}), 1.5) << to.X << "," << to.Y;
    }
}

TEST(Polylines, VertexDragsCarryTheirHandles) {
    auto p = Poly({{0, 0}, {100, 0}, {200, 0}});
    p->CurveAll();
    const auto [b, a] = p->GetHandles(2);
    TModPoint grip(p.get(), 3, gsCircle, 0, 2, 100, 0, 2);
    const auto ghost = p->MakeGhost();
    // Feedback during the drag moves the ghost and turns its handles on; the polyline itself keeps
    // its vertex until GripDragEnd.
    p->GripDragFeedback(nullptr, grip, ghost.get(), 110, 20, {});
    auto* g = dynamic_cast<TPolyline*>(ghost.get());
    EXPECT_TRUE(g->ShowHandles);
    EXPECT_EQ(g->GetPoint(2), (TPoint{110, 20}));
    EXPECT_EQ(p->GetPoint(2), (TPoint{100, 0}));
    p->GripDragEnd(nullptr, grip, ghost.get(), 110, 20, {});
    EXPECT_FALSE(p->ShowHandles);
    EXPECT_EQ(p->GetPoint(2), (TPoint{110, 20}));
    // Both handles move by the same offset as the vertex, from (100, 0) to (110, 20), so the shape
    // around the vertex is kept.
    EXPECT_EQ(p->GetHandles(2).first, (TPoint{b.X + 10, b.Y + 20}));
    EXPECT_EQ(p->GetHandles(2).second, (TPoint{a.X + 10, a.Y + 20}));
}

TEST(Polylines, ScalingDoublesTheControlPoints) {
    auto p = Poly({{0, 0}, {100, 0}, {200, 50}});
    p->CurveAll();
    const TPoint c1 = p->Segment(1)->ControlPoint1, c2 = p->Segment(1)->ControlPoint2;
    // The factors are percentages about the given origin: 200 doubles, so (200, 50) goes to (400,
    // 100).
    p->ScaleBy(200, 200, {0, 0});
    EXPECT_EQ(p->Segment(1)->ControlPoint1, (TPoint{2 * c1.X, 2 * c1.Y}));
    EXPECT_EQ(p->Segment(1)->ControlPoint2, (TPoint{2 * c2.X, 2 * c2.Y}));
    EXPECT_EQ(p->GetPoint(3), (TPoint{400, 100}));
}

TEST(Polylines, TurningRecomputesCurveHandlesFromTheVertices) {
    auto p = Poly({{0, 0}, {100, 0}, {100, 100}, {0, 150}});
    p->SetSegmentType(2, sCurve);
    p->Segment(2)->ControlPoint1 = {999, 999}; // a hand-placed handle
    p->RotateBy(300, {50, 50});
    // The expected handles come from a new polyline built on the turned vertices, which already
    // contain the rounding. The handle placed at (999, 999) is thus expected to be lost by the
    // turn, not rotated with the figure.
    std::vector<TPoint> turned;
    for (int k = 1; k <= 4; ++k)
        turned.push_back(p->GetPoint(k));
    auto fresh = Poly(turned);
    fresh->SetSegmentType(2, sCurve);
    EXPECT_EQ(p->Segment(2)->ControlPoint1, fresh->Segment(2)->ControlPoint1);
    EXPECT_EQ(p->Segment(2)->ControlPoint2, fresh->Segment(2)->ControlPoint2);
    EXPECT_EQ(p->GetSegmentType(1), sLine);
}

TEST(Polylines, HitNearASegmentMakesItsVertexActive) {
    auto p = Poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // HitTest also changes state: it makes the vertex at the start of the hit segment active. This
    // point is 2 away from segment 3, which runs from (100, 100) to (0, 100).
    EXPECT_TRUE(p->HitTest(50, 102));
    EXPECT_EQ(p->ActiveVertex(), 3);
    EXPECT_FALSE(p->HitTest(2, 50)); // the closing segment is not drawn while open
    p->SetClosed(true);
    EXPECT_TRUE(p->HitTest(2, 50));
    EXPECT_EQ(p->ActiveVertex(), 4);
    p->SetSegmentType(1, sCurve);
    // The middle of the curve is the weighted mean (P1 + 3 * C1 + 3 * C2 + P2) / 8. That gives y =
    // (-180 - 180) / 8 = -45 and x = (90 + 210 + 100) / 8 = 50.
    p->Segment(1)->ControlPoint1 = {30, -60};
    p->Segment(1)->ControlPoint2 = {70, -60};
    EXPECT_TRUE(p->HitTest(50, -45)); // the curve bulges up to y = -45
    EXPECT_EQ(p->ActiveVertex(), 1);
    // The point is next to the old straight edge and inside the closed figure, but the segment now
    // runs elsewhere and the brush is clear, so it is no hit.
    EXPECT_FALSE(p->HitTest(50, 1));
}

TEST(Polylines, ToolOfFourClicksAndTheClosingActionHasFourVertices) {
    const TPoint clicks[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    auto tool = TPolyline::RubberForPoint(0, 0);
    int click = 0;
    for (const TPoint c : clicks) {
        ++click;
        // The mouse is moved 3 units past each coming vertex, so a position left over from moving
        // instead of the clicked one would show up in the finished points.
        if (click > 1) tool->ToolMove(click - 1, c.X + 3, c.Y + 3);
        EXPECT_FALSE(tool->ToolClick(click, c.X, c.Y));
    }
    // This click repeats the position of the fourth vertex. It must not add a fifth, as the
    // PointCount check shows.
    EXPECT_FALSE(tool->ToolClick(click + 1, 0, 100)); // the click that ends the figure
    TTestDrawing drawing;
    drawing.DefaultStyle.RowStyle = rsBothSolid;
    // CompleteTool takes the collected vertices from the rubber figure and the style from the
    // drawing's defaults. The result is open, whatever the last click was.
    const auto made = TPolyline::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->PointCount, 4);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(made->GetPoint(k), clicks[k - 1]);
    EXPECT_EQ(made->RowStyle, rsBothSolid);
    EXPECT_FALSE(dynamic_cast<TPolyline*>(made.get())->Closed);
    // Ended right after the first click: nothing to make.
    auto early = TPolyline::RubberForPoint(5, 5);
    early->ToolClick(1, 5, 5);
    EXPECT_EQ(TPolyline::CompleteTool(&drawing, drawing.LayerAt(0), *early), nullptr);
}

TEST(Polylines, ExtentOfOneVertexAndOfCurves) {
    auto one = Poly({{40, -30}});
    // A single vertex gives a rectangle without width or height at that vertex.
    EXPECT_EQ(one->GetBoundsRect(), (TRect{40, -30, 40, -30}));
    auto curve = Poly({{0, 0}, {100, 0}});
    curve->SetSegmentType(1, sCurve);
    curve->Segment(1)->ControlPoint1 = {0, 80};
    curve->Segment(1)->ControlPoint2 = {100, 80};
    // The box follows the curve itself: its lowest point is (3 * 80 + 3 * 80) / 8 = 60, while the
    // handles are at 80.
    EXPECT_EQ(curve->GetBoundsRect(), (TRect{0, 0, 100, 60})); // the curve reaches 3/4 of the handles
    auto arc = Poly({{0, 0}, {100, 0}});
    arc->Segment(1)->SegmentType = sArc;
    arc->Segment(1)->ControlPoint1 = {50, 0}; // a half circle below the chord
    const TRect box = arc->GetBoundsRect();
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Right, 100);
    // The radius is 50. Taking the larger of the two distances accepts the half circle on either
    // side of the chord.
    EXPECT_NEAR(std::max(std::abs(box.Top), std::abs(box.Bottom)), 50, 1);
}

TEST(Polylines, OutlinesOfAnyLengthAreBuiltWhole) {
    // 3500 vertices joined by half-circle arcs: 20995 outline points, more than a fixed
    // 20001-point buffer held.
    std::vector<TPoint> points;
    for (int i = 0; i < 3500; ++i)
        points.push_back({(i % 2) * 100, i * 10});
    TTestDrawing drawing(200, 200);
    auto p = Poly(points, false, &drawing);
    // Stops before the closing segment, since vertex i + 1 must exist. A centre in the middle of
    // the chord makes a half circle, which takes 6 outline points: 1 + 3499 * 6 = 20995.
    for (int i = 1; i < p->PointCount; ++i) {
        p->Segment(i)->SegmentType = sArc;
        p->Segment(i)->ControlPoint1 = MidPoint(p->GetPoint(i), p->GetPoint(i + 1));
    }
    const TPointChain chain = p->OutlineChain();
    EXPECT_EQ(chain.size(), 20995u);
    EXPECT_EQ(chain.back(), p->GetPoint(3500));
    p->Draw(*drawing.Engine(), false);
    EXPECT_EQ(drawing.Pixel(100, 10), 0u); // the first arc reaches vertex 2
}

TEST(Polylines, PopupItemsFollowTheStateAndCommandsAct) {
    auto p = Poly({{0, 0}, {100, 0}, {100, 100}});
    p->SetActiveVertex(2);
    p->SetSegmentType(2, sArc);
    TPopupMenu menu;
    int32_t next = 50;
    p->FillPopupMenu(menu, next);
    // The menu reserves 13 command numbers from the start value, 50 to 62, and moves the counter
    // on so that the caller can continue at 63. PopupCommand takes these full numbers, so the menu
    // has to be filled first.
    EXPECT_EQ(next, 63);
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[2].Caption, QStringLiteral("Close Figure"));
    EXPECT_EQ(menu[2].Command, 53);
    ASSERT_EQ(menu[3].Items.size(), 5u);
    EXPECT_TRUE(menu[3].Items[2].Checked);
    EXPECT_EQ(menu[3].Items[4].Caption, QStringLiteral("Invert Arc Segment"));
    // The commands act on the segment of the active vertex, here 2. Counted from 50, offset 12
    // inverts the arc, 3 opens or closes the figure, 10 makes a curve and 1 a line.
    p->PopupCommand(62);
    EXPECT_TRUE(p->Segment(2)->Inverted);
    p->PopupCommand(53);
    EXPECT_TRUE(p->Closed);
    p->PopupCommand(60);
    EXPECT_EQ(p->GetSegmentType(2), sCurve);
    p->PopupCommand(51);
    EXPECT_EQ(p->GetSegmentType(2), sLine);
    menu.clear();
    p->FillPopupMenu(menu, next);
    EXPECT_EQ(menu[2].Caption, QStringLiteral("Open Figure"));
    // The segment is a line again, so the submenu shrinks from five items to three and has no
    // entry for inverting an arc.
    EXPECT_EQ(menu[3].Items.size(), 3u);
}

TEST(Polylines, BoundEndsFollowAndClonesAreFree) {
    TRectangle a(0, 0, 10, 10, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    auto p = Poly({{0, 0}, {50, 50}, {100, 0}});
    p->JoinStartTo(&a);
    p->JoinEndTo(&a);
    // The bound ends move by the rectangle's own offset of (5, 0) and are not snapped to it:
    // vertex 3 goes from 100 to 105, far outside the rectangle. The middle vertex stays.
    a.MoveBy(5, 0);
    EXPECT_EQ(p->GetPoint(1), (TPoint{5, 0}));
    EXPECT_EQ(p->GetPoint(2), (TPoint{50, 50}));
    EXPECT_EQ(p->GetPoint(3), (TPoint{105, 0}));
    const auto clone = p->Clone();
    auto* copy = dynamic_cast<TPolyline*>(clone.get());
    EXPECT_EQ(copy->StartFigure(), nullptr);
    // The polyline is listed twice, once for each joined end. The clone copies the geometry but
    // not the joins, so it adds no entry.
    EXPECT_EQ(a.JoinedLines.size(), 2u);
    p->ClearJoins();
    EXPECT_TRUE(a.JoinedLines.empty());
}

TEST(Polylines, GripsPerVertexAndSegment) {
    TTestDrawing drawing;
    auto p = Poly({{0, 0}, {100, 0}, {100, 100}}, false, &drawing);
    p->SetSegmentType(1, sCurve);
    p->SetSegmentType(2, sArc);
    p->SetSegmentType(3, sCurve); // not drawn while open: no handle grips
    p->Select();
    std::vector<std::pair<int, int>> kinds;
    for (const TModPoint* g : p->Grips())
        kinds.emplace_back(g->Kind, g->Index);
    // Each pair is a grip kind and an index: 12 for curve handles, 14 for an arc centre with its
    // segment number, 3 for a vertex. Grips of a segment come before the grip of the vertex where
    // it starts, so this order is part of the expectation.
    EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{12, 12}, {12, 21}, {3, 1}, {14, 2}, {3, 2}, {3, 3}}));
}

} // namespace
