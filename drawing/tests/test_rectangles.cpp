// Rectangles: corners, hit tests, the resize by grips (plain, proportional, turned), the
// tool, the record.

#include "FigureTestHost.h"
#include "Rectangles.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Checks how a rectangle is built, hit, resized, drawn by its tool, recorded and shown in the
// inspector. The tests compare the four corners in order: from the first given corner along x,
// then along y, and back round. The resize tests make a ghost, pass the drag to it through
// GripDragFeedback, and let GripDragEnd change the figure itself. Tests that draw, write a record
// or report a property change use a TTestDrawing; the purely geometric ones pass null for layer
// and drawing.
std::vector<TPoint> Corners(const TFigure& f) {
    return {f.GetPoint(1), f.GetPoint(2), f.GetPoint(3), f.GetPoint(4)};
}

TEST(Rectangles, CornersFromTwoOppositeCorners) {
    TRectangle r(10, 20, 50, 60, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    EXPECT_EQ(Corners(r), (std::vector<TPoint>{{10, 20}, {50, 20}, {50, 60}, {10, 60}}));
    EXPECT_EQ(r.PointCount, 4);
    EXPECT_EQ(r.GetRefPoint(3), (TPoint{50, 60}));
}

// The edge counts as a hit whatever the brush, but the inside needs both a solid brush and the
// region that Draw leaves behind. That is why the same point (60, 70) is asked of the filled
// figure before and after its drawing.
TEST(Rectangles, HitOnTheEdgeAlwaysInsideOnlyFilledAndDrawn) {
    TTestDrawing drawing;
    TRectangle clear(10, 20, 110, 120, 1, psSolid, 0, bsClear, 0, drawing.LayerAt(0), true, &drawing);
    TRectangle filled(10, 20, 110, 120, 1, psSolid, 0, bsSolid, 0xFF0000, drawing.LayerAt(0), true, &drawing);
    clear.Draw(*drawing.Engine(), false);
    EXPECT_TRUE(clear.HitTest(60, 20));
    EXPECT_TRUE(clear.HitTest(110, 70));
    EXPECT_FALSE(clear.HitTest(60, 70));
    EXPECT_FALSE(filled.HitTest(60, 70)); // no region before the first drawing
    filled.Draw(*drawing.Engine(), false);
    EXPECT_TRUE(filled.HitTest(60, 70));
    EXPECT_FALSE(filled.HitTest(200, 70));
    EXPECT_EQ(drawing.Pixel(60, 70), 0xFF0000u);
}

// A drag of each grip of the axis-parallel rectangle (10, 20)-(50, 60).
TEST(Rectangles, GripDragsOfAnUpRightRectangle) {
    struct TCase {
        int Grip;
        TPoint To;
        std::vector<TPoint> Expected;
    };
    // Odd grips are corners, grip g moving point (g + 1) / 2, and even grips are the sides between
    // them. A corner drag carries both neighbours along: grip 3 to (70, 10) sets point 2, gives
    // point 1 the new y and point 3 the new x, and leaves point 4 at (10, 60). The 999s stand in
    // the coordinate a side must ignore.
    const TCase cases[] = {
        {1, {0, 15}, {{0, 15}, {50, 15}, {50, 60}, {0, 60}}},
        {3, {70, 10}, {{10, 10}, {70, 10}, {70, 60}, {10, 60}}},
        {5, {55, 65}, {{10, 20}, {55, 20}, {55, 65}, {10, 65}}},
        {7, {5, 80}, {{5, 20}, {50, 20}, {50, 80}, {5, 80}}},
        {2, {999, 0}, {{10, 0}, {50, 0}, {50, 60}, {10, 60}}},    // top edge: only y
        {4, {80, 999}, {{10, 20}, {80, 20}, {80, 60}, {10, 60}}}, // right edge: points 2 and 3, x only
        {6, {-5, 70}, {{10, 20}, {50, 20}, {50, 70}, {10, 70}}},
        {8, {0, -40}, {{0, 20}, {50, 20}, {50, 60}, {0, 60}}},
        {9, {0, 0}, {{10, 20}, {50, 20}, {50, 60}, {10, 60}}}, // no such grip
    };
    for (const TCase& c : cases) {
        TRectangle r(10, 20, 50, 60, 1, 0, 0, bsSolid, 0, nullptr, true, nullptr);
        const auto ghost = r.MakeGhost();
        TModPoint grip(&r, gkBox, gsSquare, 0, 5, 0, 0, c.Grip);
        // Feedback may change only the ghost; the figure keeps its corners until the drag ends.
        r.GripDragFeedback(nullptr, grip, ghost.get(), c.To.X, c.To.Y, {});
        EXPECT_EQ(Corners(r), (std::vector<TPoint>{{10, 20}, {50, 20}, {50, 60}, {10, 60}}))
            << "figure unchanged";
        // A region is planted here so that the check below can see the end of the drag drop it; a
        // kept region would answer hit tests for the old shape.
        r.Region = std::make_unique<TRegion>();
        r.GripDragEnd(nullptr, grip, ghost.get(), c.To.X, c.To.Y, {});
        EXPECT_EQ(Corners(r), c.Expected) << "grip " << c.Grip;
        EXPECT_EQ(r.Region, nullptr);
    }
}

TEST(Rectangles, ProportionalCornerDragsKeepTheSideRatio) {
    struct TCase {
        int Grip;
        TPoint To;
    };
    // The figure is 100 by 50, a ratio of 2. A free drag would miss the tolerance in every case:
    // grip 5 to (130, 70) would give 130 / 70 = 1.86, and grip 3 to (200, 19) would give 200 / 31
    // = 6.45.
    const TCase cases[] = {{5, {130, 70}}, {5, {60, 200}}, {1, {-30, 0}},
                           {3, {200, 19}}, {7, {0, 120}},  {5, {40, 35}}};
    for (const TCase& c : cases) {
        TRectangle r(0, 0, 100, 50, 1, 0, 0, bsSolid, 0, nullptr, true, nullptr);
        r.KeepAspect = true;
        const auto ghost = r.MakeGhost();
        EXPECT_TRUE(ghost->KeepAspect);
        TModPoint grip(&r, gkBox, gsSquare, 0, 5, 0, 0, c.Grip);
        r.GripDragFeedback(nullptr, grip, ghost.get(), c.To.X, c.To.Y, {});
        r.GripDragEnd(nullptr, grip, ghost.get(), c.To.X, c.To.Y, {});
        const double s = PointDistanceF(r.GetPoint(1), r.GetPoint(2));
        const double t = PointDistanceF(r.GetPoint(2), r.GetPoint(3));
        // Guards the division below against a side that has collapsed to nothing.
        ASSERT_GT(t, 0) << c.Grip;
        // Corners are whole units, so the ratio is only near 2 after rounding.
        EXPECT_NEAR(s / t, 2.0, 0.05) << "grip " << c.Grip << " to " << c.To.X << "," << c.To.Y;
    }
}

TEST(Rectangles, ATurnedRectangleResizedByACornerStaysARectangleAtItsAngle) {
    TRectangle r(0, 0, 200, 100, 1, 0, 0, bsSolid, 0, nullptr, true, nullptr);
    // Angles are in tenths of a degree. Corner 3 lands near (123, 187), so the grip takes its
    // position from the figure and not from the unturned (200, 100).
    r.RotateBy(-300, {0, 0}); // 30 degrees toward +y
    const auto ghost = r.MakeGhost();
    const TPoint p3 = r.GetPoint(3);
    TModPoint grip(&r, gkBox, gsSquare, 0, 5, p3.X, p3.Y, 5);
    // Along the turned axes the step (40, 30) is about 50 units on the long side and 6 on the
    // short one, so the long side must grow past its 200.
    r.GripDragFeedback(nullptr, grip, ghost.get(), p3.X + 40, p3.Y + 30, {});
    r.GripDragEnd(nullptr, grip, ghost.get(), p3.X + 40, p3.Y + 30, {});
    const TPoint a = r.GetPoint(1), b = r.GetPoint(2), c = r.GetPoint(3), d = r.GetPoint(4);
    EXPECT_EQ(a, (TPoint{0, 0})); // the opposite corner stays
    auto angle = [](TPoint p, TPoint q) {
        return std::atan2(double(q.Y) - p.Y, double(q.X) - p.X) * 180 / M_PI;
    };
    EXPECT_NEAR(angle(a, b), 30, 1.0);
    EXPECT_NEAR(angle(d, c), 30, 1.0);
    EXPECT_NEAR(angle(a, d), 120, 1.0);
    EXPECT_NEAR(angle(b, c), 120, 1.0);
    EXPECT_GT(PointDistanceF(a, b), 200);
}

TEST(Rectangles, ToolTakesTwoClicks) {
    TTestDrawing drawing;
    drawing.DefaultStyle.BrushStyle = bsCross;
    auto tool = TRectangle::RubberForPoint(10, 10);
    // The first argument is the number of the click. The answer tells whether the tool has all it
    // needs: false after the first click, true after the second.
    EXPECT_FALSE(tool->ToolClick(1, 10, 10));
    tool->ToolMove(1, 60, 40);
    EXPECT_EQ(Corners(*tool), (std::vector<TPoint>{{10, 10}, {60, 10}, {60, 40}, {10, 40}}));
    tool->ToolMove(2, 0, 0); // after the second click nothing moves
    EXPECT_TRUE(tool->ToolClick(2, 60, 40));
    // The finished figure takes its corners from the rubber figure and its brush from the
    // drawing's default style, set to bsCross above.
    const auto r = TRectangle::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    EXPECT_EQ(Corners(*r), (std::vector<TPoint>{{10, 10}, {60, 10}, {60, 40}, {10, 40}}));
    EXPECT_EQ(r->BrushStyle, bsCross);
    EXPECT_TRUE(r->Finished);
}

TEST(Rectangles, RecordAndClone) {
    TTestDrawing drawing;
    TRectangle r(1, 2, 3, 4, 2, psDot, 0x10, bsBDiagonal, 0x20, drawing.LayerAt(0), true, &drawing);
    // The length is given because the bytes hold zeros: 8 for the end mark with its zero, 2 for
    // tag 5A with a one-byte value, 5 for tag 14 with the brush colour 0x20, low byte first.
    EXPECT_TRUE(RecordOf(r).endsWith(QByteArray("BaseEnd\0\x5A\x05\x14\x20\0\0\0", 15)));
    // Turned first, so that a clone rebuilt from the constructor's corners alone would not match.
    r.RotateBy(450, {0, 0});
    const auto copy = r.Clone();
    EXPECT_EQ(Corners(*copy), Corners(r));
    EXPECT_EQ(copy->GetRefPoint(4), r.GetRefPoint(4));
    EXPECT_EQ(copy->BrushColor, 0x20u);
    EXPECT_EQ(copy->RotationCentre, r.RotationCentre);
}

TEST(Rectangles, InspectorOrder) {
    TTestDrawing drawing;
    TRectangle r(1, 2, 3, 4, 2, psDot, 0x10, bsBDiagonal, 0x20, drawing.LayerAt(0), true, &drawing);
    r.BuildInspector();
    QStringList names;
    for (const auto& p : r.InspectorObject->Properties)
        names << p->Name;
    // The list is compared whole, so a property added, dropped or moved fails here.
    EXPECT_EQ(names, (QStringList{"Name", "Handle", "PenStyle", "PenWidth", "PenColor", "BrushStyle",
                                  "BrushColor"}));
    TPropertyValue value;
    value.ByteValue = bsClear;
    r.ApplyInspectorChange(QStringLiteral("BrushStyle"), value);
    EXPECT_EQ(r.BrushStyle, bsClear);
    EXPECT_EQ(drawing.PropertyChanges.size(), 1u);
}

} // namespace
