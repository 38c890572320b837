// Point and line geometry, regions, rounding, code pages and text splitting.

#include "CodePages.h"
#include "Geometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace {
using std::numbers::pi;
}

// Converting a NaN or a double outside the int32 range to an integer is undefined in C++, so both
// functions must deal with these before the cast. NaN gives 0 and values too large stop at the
// nearest limit. Ties go to the even neighbour, so 1.5 and 2.5 both round to 2, while truncation
// simply drops the fraction toward zero.
TEST(Rounding, HalvesGoToEvenAndNothingOverflows) {
    struct TCase {
        double Value;
        int32_t Rounded, Truncated;
    };
    const TCase cases[] = {
        {0.5, 0, 0},
        {1.5, 2, 1},
        {2.5, 2, 2},
        {-0.5, 0, 0},
        {-1.5, -2, -1},
        {-2.5, -2, -2},
        {2.4999, 2, 2},
        {-7.6, -8, -7},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {std::numeric_limits<double>::infinity(), INT32_MAX, INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN, INT32_MIN},
        {1e12, INT32_MAX, INT32_MAX},
        {-1e12, INT32_MIN, INT32_MIN},
        {2147483647.4, INT32_MAX, INT32_MAX},
    };
    for (const TCase& k : cases) {
        EXPECT_EQ(RoundToInt(k.Value), k.Rounded) << k.Value;
        EXPECT_EQ(TruncToInt(k.Value), k.Truncated) << k.Value;
    }
}

// Angles are tenths of a degree. With offsets (dx, dy) from the centre, the result is (dx cos + dy
// sin, dy cos - dx sin), so a quarter turn takes +x to -y. For (5, 15) about (5, 5) the offset (0,
// 10) becomes (10, 0), which gives (15, 5).
TEST(RotatePoint, QuarterTurnsAndIdentity) {
    struct TCase {
        int32_t Angle;
        TPoint Centre, Point, Expected;
    };
    const TCase cases[] = {
        {900, {0, 0}, {10, 0}, {0, -10}},  {-900, {0, 0}, {10, 0}, {0, 10}},
        {1800, {0, 0}, {10, 0}, {-10, 0}}, {3600, {0, 0}, {10, 0}, {10, 0}},
        {900, {5, 5}, {5, 15}, {15, 5}},  // below the centre turns to its right
        {900, {0, 0}, {-10, 0}, {0, 10}}, // left of the centre
        {900, {0, 0}, {0, -10}, {-10, 0}}, {450, {0, 0}, {10, 10}, {14, 0}}, // sqrt(200) = 14.14
        {1234, {7, -3}, {7, -3}, {7, -3}},                                   // about the point itself
        {900, {0, 0}, {3, -4}, {-4, -3}},                                    // fourth quadrant
        {900, {0, 0}, {-3, -4}, {-4, 3}},                                    // third quadrant
        {900, {0, 0}, {-3, 4}, {4, 3}},                                      // second quadrant
    };
    for (const TCase& k : cases)
        EXPECT_EQ(RotatePoint(k.Angle, k.Centre, k.Point), k.Expected)
            << k.Angle << " (" << k.Point.X << "," << k.Point.Y << ")";
}

// Here a positive angle takes +x to +y, so going from tenths to radians needs a change of sign as
// well as of unit. An eighth of a turn puts (10, 0) at 7.07 on both axes, which rounds to 7.
TEST(RotatePoint, RadiansTurnTowardIncreasingAngles) {
    EXPECT_EQ(RotatePointRad({0, 0}, {10, 0}, pi / 2), (TPoint{0, 10}));
    EXPECT_EQ(RotatePointRad({10, 10}, {20, 10}, pi), (TPoint{0, 10}));
    EXPECT_EQ(RotatePointRad({0, 0}, {10, 0}, pi / 4), (TPoint{7, 7}));
    // The tenths form turns the other way round.
    EXPECT_EQ(RotatePointRad({0, 0}, {10, 0}, -pi / 2), RotatePoint(900, {0, 0}, {10, 0}));
}

// The offset from the origin is multiplied by the percentage of its axis and added back. For (20,
// 30) about (10, 10) at 50 percent the offsets 10 and 20 become 5 and 10, giving (15, 20). Zero
// percent collapses a point onto the origin and a negative value flips it to the other side.
// Doubling 2000000000 leaves the int32 range, so the result stops at the limit.
TEST(ScalePoint, PercentagesAboutAnOrigin) {
    struct TCase {
        double Px, Py;
        TPoint Origin, Point, Expected;
    };
    const TCase cases[] = {
        {100, 100, {0, 0}, {11, 3}, {11, 3}},
        {50, 200, {0, 0}, {11, 3}, {6, 6}}, // -5.5 rounds to the even -6
        {50, 50, {10, 10}, {20, 30}, {15, 20}},
        {100, 50, {0, 0}, {7, 9}, {7, 4}}, // 4.5 -> 4
        {0, 0, {3, 4}, {100, -100}, {3, 4}},
        {-100, 100, {0, 0}, {5, 5}, {-5, 5}},
        {200, 200, {0, 0}, {2000000000, -2000000000}, {INT32_MAX, INT32_MIN}}, // clamped
    };
    for (const TCase& k : cases)
        EXPECT_EQ(ScalePoint(k.Px, k.Py, k.Origin, k.Point), k.Expected) << k.Px << "/" << k.Py;
}

// F is the foot of the perpendicular from the point to the line. For (1, 0) and the line through
// (2, 1), F is 2/5 of (2, 1), or (0.8, 0.4), and 2F - P is (0.6, 0.8) before rounding. Two equal
// line points give no direction to reflect about, so the point is returned as it came.
TEST(MirrorPoint, AboutAxesDiagonalsAndDegenerateLines) {
    struct TCase {
        TPoint Point, L1, L2, Expected;
    };
    const TCase cases[] = {
        {{3, 7}, {10, 0}, {10, 50}, {17, 7}}, // vertical: (2 x1 - x, y)
        {{3, 7}, {0, 10}, {50, 10}, {3, 13}}, // horizontal: (x, 2 y1 - y)
        {{5, 0}, {0, 0}, {10, 10}, {0, 5}},   // the diagonal exchanges x and y
        {{1, 0}, {0, 0}, {2, 1}, {1, 1}},     // 2F - P = (0.6, 0.8) -> (1, 1)
        {{4, 4}, {0, 0}, {10, 10}, {4, 4}},   // on the line
        {{9, 9}, {2, 2}, {2, 2}, {9, 9}},     // no line: unchanged
    };
    for (const TCase& k : cases)
        EXPECT_EQ(MirrorPoint(k.Point, k.L1, k.L2), k.Expected) << k.Point.X << "," << k.Point.Y;
    // Twice about one line gives the point back.
    const TPoint p{37, -12};
    // The first reflection gives (37, 22) and the second returns to -12. A level line keeps the
    // coordinates whole, so no rounding comes between; on a slanted line each pass rounds.
    EXPECT_EQ(MirrorPoint(MirrorPoint(p, {0, 5}, {100, 5}), {0, 5}, {100, 5}), p);
}

// Angles run from +x toward +y, from 0 up to but not including 3600. The quadrant is set just for
// directions off the axes, so a caller has to give it a value beforehand. The direction (100000,
// -1) lies about 0.006 tenths below a full turn; it would round to 3600 and is brought back to 0,
// yet its quadrant is still 4.
TEST(LineAngle, DirectionsAndQuadrants) {
    struct TCase {
        TPoint Q;
        int32_t Tenths;
        int Quadrant; // 0: left unchanged (preset to 9)
    };
    const TCase cases[] = {
        {{10, 10}, 450, 1}, {{-10, 10}, 1350, 2}, {{-10, -10}, 2250, 3}, {{10, -10}, 3150, 4},
        {{0, 10}, 900, 9},  {{-10, 0}, 1800, 9},  {{0, -10}, 2700, 9},   {{10, 0}, 0, 9},
        {{0, 0}, 0, 9},     {{100000, -1}, 0, 4}, // a hair below a full turn is 0, not 3600
    };
    for (const TCase& k : cases) {
        // The preset 9 is no quadrant number, so finding it again afterwards proves that the
        // function left the variable alone.
        int quadrant = 9;
        EXPECT_EQ(LineAngleTenths({0, 0}, k.Q, quadrant), k.Tenths) << k.Q.X << "," << k.Q.Y;
        EXPECT_EQ(quadrant, k.Quadrant) << k.Q.X << "," << k.Q.Y;
    }
    EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {0, 10}), pi / 2);
    EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {0, -10}), 3 * pi / 2);
    EXPECT_DOUBLE_EQ(LineAngle({5, 5}, {5, 5}), 0);
    EXPECT_DOUBLE_EQ(PointDistanceF({0, 0}, {3, 4}), 5);
}

TEST(LineEquation, SlopesAndDegenerateLines) {
    // The odd starting values make it visible that the function really writes its results, such as
    // the 0 for slope and intercept of a vertical line. Those zeros are also the numbers of the x
    // axis, so callers must look at the vertical flag before they use them.
    double slope = 9, intercept = 9;
    bool vertical = true;
    EXPECT_FALSE(LineEquation({1, 1}, {1, 1}, slope, intercept, vertical));
    ASSERT_TRUE(LineEquation({3, 0}, {3, 10}, slope, intercept, vertical));
    EXPECT_TRUE(vertical);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(intercept, 0);
    ASSERT_TRUE(LineEquation({0, 7}, {10, 7}, slope, intercept, vertical));
    EXPECT_FALSE(vertical);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(intercept, 7);
    // The rise of 4 over a run of 2 gives slope 2, and the line passes x = 0 at y = 1.
    ASSERT_TRUE(LineEquation({0, 1}, {2, 5}, slope, intercept, vertical));
    EXPECT_DOUBLE_EQ(slope, 2);
    EXPECT_DOUBLE_EQ(intercept, 1);

    // Two equal points have no bisector, and false is returned. The bisector of a vertical pair is
    // horizontal, and the other way round, so the flag is the opposite of what LineEquation gives
    // for the same points.
    EXPECT_FALSE(PerpendicularBisector({1, 1}, {1, 1}, slope, intercept, vertical));
    ASSERT_TRUE(PerpendicularBisector({0, 0}, {0, 9}, slope, intercept, vertical)); // vertical pq
    EXPECT_FALSE(vertical);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(intercept, 4);                                                         // 4.5 halved toward zero
    ASSERT_TRUE(PerpendicularBisector({0, 0}, {-9, 0}, slope, intercept, vertical)); // horizontal pq
    EXPECT_TRUE(vertical);
    // The midpoint is (5, 5) and the slope is the negative inverse of 1. From 5 = -5 + b the
    // intercept is 10.
    ASSERT_TRUE(PerpendicularBisector({0, 0}, {10, 10}, slope, intercept, vertical));
    EXPECT_DOUBLE_EQ(slope, -1);
    EXPECT_DOUBLE_EQ(intercept, 10);
    EXPECT_EQ(MidPoint({-3, 3}, {0, 0}), (TPoint{-1, 1})); // toward zero on both sides
}

// SnapToLine does not drop a perpendicular: it moves the point along one axis, whichever is
// shorter. From (2, 8) to the line of slope 2, going up or down means 4 steps and going sideways
// 2, so the result is (4, 8). On a tie x is kept, which gives (2, 2) on the diagonal. Where p and
// q coincide, the coordinates stay as they are.
TEST(Snapping, OntoLinesAndBisectors) {
    struct TCase {
        const char* Name;
        void (*Snap)(TPoint, TPoint, int32_t&, int32_t&);
        TPoint P, Q, Start, Expected;
    };
    // ParallelMeetsBisector intersects the parallel to pq through the point with the bisector of
    // pq. In the sloped case the lines y = x + 4 and y = 10 - x meet at (3, 7). SnapToBisector
    // uses the same bisector but moves along an axis, so (0, 0) goes to (0, 10).
    const TCase cases[] = {
        {"line horizontal", SnapToLine, {0, 0}, {10, 0}, {5, 7}, {5, 0}},
        {"line vertical", SnapToLine, {3, 0}, {3, 10}, {5, 7}, {3, 7}},
        {"line diagonal tie", SnapToLine, {0, 0}, {10, 10}, {2, 8}, {2, 2}},
        {"line diagonal nearer horizontal", SnapToLine, {0, 0}, {10, 20}, {2, 8}, {4, 8}},
        {"line diagonal nearer vertical", SnapToLine, {0, 0}, {20, 10}, {8, 2}, {8, 4}},
        {"line degenerate", SnapToLine, {4, 4}, {4, 4}, {9, 1}, {9, 1}},
        {"bisector of vertical pq", SnapToBisector, {0, 0}, {0, 10}, {7, 9}, {7, 5}},
        {"bisector of horizontal pq", SnapToBisector, {0, 0}, {10, 0}, {7, 9}, {5, 9}},
        {"bisector sloped", SnapToBisector, {0, 0}, {10, 10}, {0, 0}, {0, 10}},
        {"bisector degenerate", SnapToBisector, {4, 4}, {4, 4}, {9, 1}, {9, 1}},
        {"parallel of vertical pq", ParallelMeetsBisector, {0, 0}, {0, 10}, {7, 9}, {7, 5}},
        {"parallel of horizontal pq", ParallelMeetsBisector, {0, 0}, {10, 0}, {7, 9}, {5, 9}},
        {"parallel sloped", ParallelMeetsBisector, {0, 0}, {10, 10}, {0, 4}, {3, 7}},
        {"parallel degenerate", ParallelMeetsBisector, {4, 4}, {4, 4}, {9, 1}, {9, 1}},
    };
    for (const TCase& k : cases) {
        // The snap functions change the coordinates in place through references, so each case
        // works on copies and the constant table keeps its start points.
        int32_t x = k.Start.X, y = k.Start.Y;
        k.Snap(k.P, k.Q, x, y);
        EXPECT_EQ((TPoint{x, y}), k.Expected) << k.Name;
    }
}

// Two conditions must both hold: the point lies in the segment's box grown by 3, and its distance
// from the line is at most 4. The box cuts off the ends, which is why (105, 105) fails although it
// lies on the line itself. For a level or upright segment the box is the tighter limit, so 3 is
// near and 4 is not.
TEST(HitTests, PointNearLineOnAndJustOff) {
    struct TCase {
        TPoint A, B, Point;
        bool Near;
    };
    const TCase cases[] = {
        // Horizontal: 4 from the line but outside the box grown by 3 is not near.
        {{0, 0}, {100, 0}, {50, 3}, true},
        {{0, 0}, {100, 0}, {50, 4}, false},
        {{0, 0}, {100, 0}, {50, -3}, true},
        {{0, 0}, {100, 0}, {103, 0}, true},
        {{0, 0}, {100, 0}, {104, 0}, false},
        {{0, 0}, {100, 0}, {-3, 2}, true},
        {{0, 0}, {100, 0}, {-4, 0}, false},
        {{0, 0}, {0, 100}, {3, 50}, true},
        {{0, 0}, {0, 100}, {4, 50}, false},
        // Diagonal: the distance |x - y| / sqrt 2 decides inside the box.
        {{0, 0}, {100, 100}, {52, 48}, true}, // 2.83
        {{0, 0}, {100, 100}, {48, 52}, true},
        {{0, 0}, {100, 100}, {53, 47}, false}, // 4.24
        {{0, 0}, {100, 100}, {44, 56}, false},
        {{0, 0}, {100, 100}, {105, 105}, false}, // on the line, beyond the box
        // Direction (3, 4): the distance is |4x - 3y| / 5; (20, 20) is exactly 4 away.
        {{0, 0}, {30, 40}, {20, 20}, true},
        {{0, 0}, {30, 40}, {21, 20}, false}, // 4.8
        // A segment of one point: both offsets at most 4.
        {{10, 10}, {10, 10}, {14, 6}, true},
        {{10, 10}, {10, 10}, {15, 10}, false},
        {{10, 10}, {10, 10}, {10, 5}, false},
    };
    for (const TCase& k : cases)
        EXPECT_EQ(PointNearLine(k.A, k.B, k.Point), k.Near)
            << "(" << k.A.X << "," << k.A.Y << ")-(" << k.B.X << "," << k.B.Y << ") at " << k.Point.X << ","
            << k.Point.Y;
    // A larger tolerance widens the distance, not the box: it reaches further from a diagonal
    // but not from a horizontal segment.
    EXPECT_FALSE(PointNearSegment({50, 40}, {0, 0}, {100, 100}, 1)); // 7.07 from the line
    // With a tolerance of 5 the reach is 8, the tolerance plus 3: 7.07 is near and 8.49 is not.
    // The grown box stays the same, which is why the point 5 away from a level segment is refused
    // next.
    EXPECT_TRUE(PointNearSegment({50, 40}, {0, 0}, {100, 100}, 5));
    EXPECT_FALSE(PointNearSegment({50, 38}, {0, 0}, {100, 100}, 5)); // 8.49
    EXPECT_FALSE(PointNearSegment({50, 5}, {0, 0}, {100, 0}, 5));
    EXPECT_TRUE(PointNearSegment({10, 17}, {10, 10}, {10, 10}, 5)); // a point: both offsets <= 8
    // Far-apart coordinates do not overflow.
    EXPECT_TRUE(PointNearLine({INT32_MIN, 0}, {INT32_MAX, 0}, {0, 1}));
    // The difference between the two ends is 4294967295, more than 32 bits with a sign can hold,
    // so the arithmetic has to be done in a wider type. The point is about 70.7 from the line.
    EXPECT_FALSE(PointNearLine({INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 100}));
    // The ends may come in any order: the coordinates are sorted first and then moved outward by
    // 3, so x from 0 to 10 becomes -3 to 13. At the limits of int32 the growth stops instead of
    // wrapping round to the other sign.
    EXPECT_EQ(SegmentBoxInflated(10, 20, 0, 5), (TRect{-3, 2, 13, 23}));
    EXPECT_EQ(SegmentBoxInflated(INT32_MAX, 0, 0, INT32_MIN), (TRect{-3, INT32_MIN, INT32_MAX, 3}));
    // All four edges belong to the rectangle, so one with no extent still contains its single
    // point.
    EXPECT_TRUE(PointInRect({0, 0}, TRect{0, 0, 0, 0}));
    EXPECT_FALSE(PointInRect({1, 0}, TRect{0, 0, 0, 0}));
}

// The region is a narrow band along the line, a little longer than the line itself, as (9, 51)
// shows. The checks keep away from its exact edges: 2 to the side is inside, while 4 or 5 is
// outside.
TEST(Regions, LineBandAndTurnedRectangle) {
    const TRegion flat = LineRegion({10, 50}, {90, 50});
    EXPECT_TRUE(flat.Contains(50, 50));
    EXPECT_TRUE(flat.Contains(50, 48));
    EXPECT_TRUE(flat.Contains(9, 51));
    EXPECT_FALSE(flat.Contains(50, 54));
    EXPECT_FALSE(flat.Contains(50, 45));
    EXPECT_FALSE(flat.Contains(95, 50));
    // Either end first gives the same band.
    const TRegion diagonal = LineRegion({100, 100}, {0, 0});
    // Comparing the region data, not just a few points, requires the ends to be put in a fixed
    // order before the outline is built. The point (0, 100) further down is a corner of the
    // bounding box and must stay outside the band.
    EXPECT_EQ(diagonal.Data(), LineRegion({0, 0}, {100, 100}).Data());
    EXPECT_TRUE(diagonal.Contains(50, 50));
    EXPECT_TRUE(diagonal.Contains(51, 49));
    EXPECT_FALSE(diagonal.Contains(56, 44));
    EXPECT_FALSE(diagonal.Contains(0, 100));

    // The arguments are a corner, a width, a height and an angle in radians. Without a turn the
    // box runs from x 10 to 50 and from y 10 to 30.
    const TRegion upright = RotatedRectRegion({10, 10}, 40, 20, 0);
    EXPECT_TRUE(upright.Contains(45, 25));
    EXPECT_FALSE(upright.Contains(55, 25));
    // A quarter turn about the corner (toward increasing angles) lays the box to the left of
    // it: x from -10 to 10, y from 10 to 50.
    const TRegion turned = RotatedRectRegion({10, 10}, 40, 20, pi / 2);
    // Seen from the corner, (0, 40) is (-10, 30). Turned back by a quarter it is (30, 10), inside
    // the 40 by 20 box. The same steps take (20, 40) to (30, -10), which is outside.
    EXPECT_TRUE(turned.Contains(0, 40));
    EXPECT_FALSE(turned.Contains(20, 40));
    EXPECT_FALSE(turned.Contains(0, 5));
}

TEST(Transforms, RotationAndReset) {
    TImageCanvas canvas(100, 100);
    // The turn has the same direction as RotatePointRad, taking (10, 0) to (0, 10). The matrix
    // entries are compared with a tolerance because the cosine of pi / 2 is not exactly 0 in
    // floating point.
    SetRotationTransform(canvas, pi / 2);
    const QTransform t = canvas.WorldTransform();
    EXPECT_NEAR(t.m11(), 0, 1e-12);
    EXPECT_NEAR(t.m12(), 1, 1e-12);
    EXPECT_NEAR(t.m21(), -1, 1e-12);
    EXPECT_NEAR(t.m22(), 0, 1e-12);
    EXPECT_EQ(t.map(QPointF(10, 0)).toPoint(), QPoint(0, 10));
    // Drawn through the canvas: a line along +x comes out along +y.
    canvas.Line(10, 0, 40, 0);
    // Pixel reads the image itself, without the transform. The line from x 10 to 40 therefore
    // shows at y 25 on the left edge, and its untransformed place stays white.
    EXPECT_EQ(canvas.Pixel(0, 25), clBlack);
    EXPECT_EQ(canvas.Pixel(25, 0), clWhite);
    ResetTransform(canvas);
    EXPECT_TRUE(canvas.WorldTransform().isIdentity());
}

// The pen table ends at 6 and the brush table at 7, so 7 is a valid brush but falls back to solid
// for a pen. Without the range check an ordinal from outside would become an enum value that no
// drawing code expects.
TEST(Styles, OrdinalsOutsideTheTablesDrawSolid) {
    EXPECT_EQ(PenStyleFromOrdinal(3), psDashDot);
    EXPECT_EQ(PenStyleFromOrdinal(6), psInsideFrame);
    EXPECT_EQ(PenStyleFromOrdinal(-1), psSolid);
    EXPECT_EQ(PenStyleFromOrdinal(7), psSolid);
    EXPECT_EQ(BrushStyleFromOrdinal(7), bsDiagCross);
    EXPECT_EQ(BrushStyleFromOrdinal(-1), bsSolid);
    EXPECT_EQ(BrushStyleFromOrdinal(8), bsSolid);
    // Each axis is put in order on its own: 5 and 1 change places, and so do 9 and 2.
    EXPECT_EQ((TRect{5, 9, 1, 2}.Normalized()), (TRect{1, 2, 5, 9}));
}

TEST(UndoAction, KeepsItsListsParallel) {
    TUndoAction action(3);
    EXPECT_EQ(action.Kind, 3);
    EXPECT_EQ(action.Count(), 0);
    // These addresses are made up and point to no object. The test works because adding and
    // counting entries just stores the pointers; an Add that looked into the figure would crash
    // here.
    auto* a = reinterpret_cast<TFigure*>(0x10);
    auto* b = reinterpret_cast<TFigure*>(0x20);
    action.Add(a, 4, 0);
    action.Add(b, 7, 2, a);
    ASSERT_EQ(action.Count(), 2);
    // The same index in every list describes one entry, so each Add must extend them all. An entry
    // added without a partner gets a null pointer to keep the lists equally long.
    EXPECT_EQ(action.FirstValues, (std::vector<int32_t>{4, 7}));
    EXPECT_EQ(action.SecondValues, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(action.Partners, (std::vector<TFigure*>{nullptr, a}));
}

// The return value is the number of parts. A comma ends a part, and what follows the last one
// counts just when it is not empty. So "a," gives one part, "," gives one empty part, and an empty
// text gives none.
TEST(SplitCommaList, PartsAndTheLimit) {
    struct TCase {
        QString Text;
        QStringList Parts;
    };
    const TCase cases[] = {
        {QStringLiteral("12,34"), {QStringLiteral("12"), QStringLiteral("34")}},
        {QStringLiteral(",a"), {QString(), QStringLiteral("a")}},
        {QStringLiteral("a,"), {QStringLiteral("a")}},
        {QStringLiteral("a,,b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QString(), {}},
        {QStringLiteral(","), {QString()}},
    };
    for (const TCase& k : cases) {
        // The leftover entry shows that the function replaces the list instead of adding to it,
        // even when the text is empty.
        QStringList parts{QStringLiteral("stale")};
        EXPECT_EQ(SplitCommaList(k.Text, parts), k.Parts.size()) << k.Text.toStdString();
        EXPECT_EQ(parts, k.Parts) << k.Text.toStdString();
    }
    // 100 parts are taken; 101 are refused with no parts.
    QStringList hundred;
    for (int i = 0; i < MaxSplitParts; ++i)
        hundred << QString::number(i);
    QStringList parts;
    EXPECT_EQ(SplitCommaList(hundred.join(QLatin1Char(',')), parts), 100);
    EXPECT_EQ(parts, hundred);
    // One part too many discards the whole list instead of cutting it at the limit. The result 0
    // is the same as for an empty text, so a caller that must tell the two apart has to look at
    // the text.
    EXPECT_EQ(SplitCommaList(hundred.join(QLatin1Char(',')) + QStringLiteral(",x"), parts), 0);
    EXPECT_TRUE(parts.isEmpty());
    // A long list of commas is refused without harm.
    EXPECT_EQ(SplitCommaList(QString(100000, QLatin1Char(',')), parts), 0);
}

// The first space ends the command word; after it both spaces and commas separate parameters. In
// "MOVE 1, 2" the comma and the space each end a part, which leaves an empty one between them and
// a result of 3. A line with a word and no parameters gives 0, while an empty line gives -1.
TEST(ParseCommandLine, WordAndParameters) {
    struct TCase {
        QString Line;
        int Result;
        QStringList Words;
    };
    const TCase cases[] = {
        {QStringLiteral("LINE 10,20"),
         2,
         {QStringLiteral("LINE"), QStringLiteral("10"), QStringLiteral("20")}},
        {QStringLiteral("ZOOM"), 0, {QStringLiteral("ZOOM")}},
        {QString(), -1, {}},
        {QStringLiteral("MOVE 1, 2"),
         3,
         {QStringLiteral("MOVE"), QStringLiteral("1"), QString(), QStringLiteral("2")}},
        {QStringLiteral("MOVE 1,"), 1, {QStringLiteral("MOVE"), QStringLiteral("1")}},
        {QStringLiteral("MOVE "), 0, {QStringLiteral("MOVE")}},
        {QStringLiteral("MOVE ,5"), 2, {QStringLiteral("MOVE"), QString(), QStringLiteral("5")}},
        {QStringLiteral(" 5"), 1, {QString(), QStringLiteral("5")}},
        {QStringLiteral("ARC >10 <20"),
         2,
         {QStringLiteral("ARC"), QStringLiteral(">10"), QStringLiteral("<20")}},
    };
    for (const TCase& k : cases) {
        QStringList words{QStringLiteral("stale")};
        EXPECT_EQ(ParseCommandLine(k.Line, words), k.Result) << k.Line.toStdString();
        EXPECT_EQ(words, k.Words) << k.Line.toStdString();
    }
    QStringList params;
    for (int i = 0; i < MaxSplitParts; ++i)
        params << QString::number(i);
    QStringList words;
    EXPECT_EQ(ParseCommandLine(QStringLiteral("POLYLINE ") + params.join(QLatin1Char(',')), words), 100);
    // The list holds the word as well as the parameters, so after a successful call it is one
    // longer than the result. The limit of 100 applies to the parameters alone.
    EXPECT_EQ(words.size(), 101);
    EXPECT_EQ(ParseCommandLine(
                  QStringLiteral("POLYLINE ") + params.join(QLatin1Char(',')) + QStringLiteral(",7"), words),
              -1);
    EXPECT_TRUE(words.isEmpty());
    // Each further space ends another empty parameter, so a long run of blanks exceeds the limit
    // and gives -1 just as too many commas do.
    EXPECT_EQ(ParseCommandLine(QStringLiteral("X ") + QString(50000, QLatin1Char(' ')), words), -1);
}

TEST(CodePages, LocalesAndConversions) {
    EXPECT_EQ(LocaleLanguageName(0x410), QStringLiteral("Italian (Italy)"));
    EXPECT_EQ(LocaleLanguageName(0x409), QStringLiteral("English (United States)"));
    // The check covers the beginning of the name, so the country that follows may be spelled in
    // more than one way.
    EXPECT_TRUE(LocaleLanguageName(0x81A).startsWith(QStringLiteral("Serbian (Latin")));
    EXPECT_TRUE(LocaleLanguageName(0x12345).isEmpty());
    EXPECT_EQ(LocaleFromId(0x407).language(), QLocale::German);
    EXPECT_EQ(LocaleFromId(0x12345), QLocale::c());

    struct TCase {
        uint32_t Id;
        int CodePage, Charset;
    };
    // Each row gives a Windows locale id with its ANSI code page and the matching font charset.
    // The last id is unknown and falls back to the Western pair 1252 and 0, so callers get a
    // usable page for any id in the table.
    const TCase cases[] = {
        {0x410, 1252, 0},   {0x415, 1250, 238}, {0x419, 1251, 204}, {0x408, 1253, 161}, {0x41F, 1254, 162},
        {0x40D, 1255, 177}, {0x401, 1256, 178}, {0x426, 1257, 186}, {0x42A, 1258, 163}, {0x41E, 874, 222},
        {0x411, 932, 128},  {0x804, 936, 134},  {0x412, 949, 129},  {0x404, 950, 136},  {0x99999, 1252, 0},
    };
    for (const TCase& k : cases) {
        EXPECT_EQ(LocaleCodePage(k.Id), k.CodePage) << std::hex << k.Id;
        EXPECT_EQ(CharsetFromLocale(k.Id), k.Charset) << std::hex << k.Id;
    }

    // Byte 80 is the euro sign in code page 1252 but the control character U+0080 in 28591, which
    // is Latin-1, so it shows which table was really used. Page 0 is treated like 1252 here, and
    // 65001 is UTF-8, where the accented letter takes two bytes.
    const QByteArray euro("\x80 caff\xe8", 7);
    EXPECT_EQ(StringToWideCP(euro, 1252), QString::fromUtf8("€ caffè"));
    EXPECT_EQ(StringToWideCP(euro, 0), QString::fromUtf8("€ caffè"));
    EXPECT_EQ(StringToWideCP(QByteArray("caff\xc3\xa8"), 65001), QString::fromUtf8("caffè"));
    EXPECT_EQ(StringToWideCP(QByteArray("\x80"), 28591), QString(QChar(0x80)));
    EXPECT_TRUE(StringToWideCP(QByteArray(), 1252).isEmpty());
    EXPECT_EQ(WideToStringCP(QString::fromUtf8("€ caffè"), 1252), euro);
    // A character the page does not hold becomes a question mark, one for each, and no error is
    // reported. Latin-1 lacks both of these, while 1252 lacks just the Greek letter. Writing such
    // a text and reading it back therefore loses it.
    EXPECT_EQ(WideToStringCP(QString::fromUtf8("ω€"), 28591), QByteArray("??"));
    EXPECT_EQ(WideToStringCP(QString::fromUtf8("ω"), 1252), QByteArray("?"));
    EXPECT_TRUE(WideToStringCP(QString(), 1252).isEmpty());
    // A round trip through the Western page keeps every character it holds.
    const QString western = QString::fromUtf8("àèìòù ÄÖÜß ‰ œ");
    // The last two symbols lie in the range 80 to 9F, where 1252 differs from Latin-1, so mixing
    // up the two pages would show here even if the accented letters came through.
    EXPECT_EQ(StringToWideCP(WideToStringCP(western, 1252), 1252), western);
}
