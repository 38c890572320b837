// Arcs as Bezier chains: point counts, closures, hit tests, bounds, centres and handles.

#include "Arcs.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace {
using std::numbers::pi;
}

TEST(NormalizeAngle, IntoMinusPiToPi) {
    struct TCase {
        double Angle, Expected;
    };
    const TCase cases[] = {
        {0, 0},
        {pi / 2, pi / 2},
        {pi, -pi}, // pi itself is outside [-pi, pi)
        {-pi, -pi},
        {3 * pi / 2, -pi / 2},
        {-3 * pi / 2, pi / 2},
        {5 * pi, -pi},
        {7 * pi / 2, -pi / 2},
        {-7 * pi / 2, pi / 2},
        {4 * pi + 0.25, 0.25},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const TCase& k : cases)
        EXPECT_NEAR(NormalizeAngle(k.Angle), k.Expected, 1e-12) << k.Angle;
}

TEST(ArcToBezierPoints, PointCounts) {
    struct TCase {
        double Start, End;
        size_t Points;
    };
    const TCase cases[] = {
        {0, pi / 2, 4},          // one segment
        {0, 3 * pi / 2, 10},     // three segments
        {3 * pi / 2, pi / 2, 7}, // end below start: through 0, two segments
        {0, pi, 7},
        {0, 0.1, 4},
        {0, 2 * pi - 0.01, 13}, // just short of a full turn: four segments
        {0, 0, 0},              // equal angles give no points
        {1, 1 + 2 * pi, 0},     // the same direction
        {pi / 2, 0, 10},        // three quarters the long way round
        {0, 2 * pi, 0},         // a whole turn is the same direction
        {-pi / 4, pi / 4, 4},
    };
    for (const TCase& k : cases) {
        TRealPointArray points{{9, 9}};
        ArcToBezierPoints(points, k.Start, k.End);
        EXPECT_EQ(points.size(), k.Points) << k.Start << " -> " << k.End;
    }
}

TEST(ArcToBezierPoints, FollowsTheUnitCircleTowardIncreasingAngles) {
    TRealPointArray points;
    ArcToBezierPoints(points, 0, pi / 2);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_NEAR(points[0].X, 1, 1e-12);
    EXPECT_NEAR(points[0].Y, 0, 1e-12);
    EXPECT_NEAR(points[3].X, 0, 1e-12);
    EXPECT_NEAR(points[3].Y, 1, 1e-12);
    const double w = 4.0 / 3.0 * (std::sqrt(2.0) - 1); // the classic quarter-circle handle
    EXPECT_NEAR(points[1].X, 1, 1e-12);
    EXPECT_NEAR(points[1].Y, w, 1e-12);
    EXPECT_NEAR(points[2].X, w, 1e-12);
    EXPECT_NEAR(points[2].Y, 1, 1e-12);

    // Every segment of a long arc starts where the previous ends, and its samples stay on the
    // circle.
    ArcToBezierPoints(points, 3 * pi / 2, pi / 2);
    ASSERT_EQ(points.size(), 7u);
    EXPECT_NEAR(points[0].Y, -1, 1e-12); // starts straight up (y toward -1)
    EXPECT_NEAR(points[3].X, 1, 1e-12);  // through 0
    EXPECT_NEAR(points[6].Y, 1, 1e-12);
    for (size_t i = 0; i + 3 < points.size(); i += 3)
        for (int k = 0; k <= 10; ++k) {
            const double t = k / 10.0, u = 1 - t;
            const double x = u * u * u * points[i].X + 3 * u * u * t * points[i + 1].X +
                             3 * u * t * t * points[i + 2].X + t * t * t * points[i + 3].X;
            const double y = u * u * u * points[i].Y + 3 * u * u * t * points[i + 1].Y +
                             3 * u * t * t * points[i + 2].Y + t * t * t * points[i + 3].Y;
            EXPECT_NEAR(std::hypot(x, y), 1, 3e-4);
            EXPECT_GE(x, -1e-9); // the right half of the circle only
        }
}

TEST(PointArrays, RotateScaleTranslateAndPlaceAnArc) {
    TRealPointArray a{{1, 0}, {0, 2}};
    RotatePointArray(a, pi / 2);
    EXPECT_NEAR(a[0].X, 0, 1e-12);
    EXPECT_NEAR(a[0].Y, 1, 1e-12);
    EXPECT_NEAR(a[1].X, -2, 1e-12);
    EXPECT_NEAR(a[1].Y, 0, 1e-12);
    ScalePointArray(a, 3, -1);
    TranslatePointArray(a, 10, 20);
    EXPECT_NEAR(a[0].X, 10, 1e-12);
    EXPECT_NEAR(a[0].Y, 19, 1e-12);
    EXPECT_NEAR(a[1].X, 4, 1e-12);
    EXPECT_NEAR(a[1].Y, 20, 1e-12);

    TRealPointArray arc;
    EllipseArcPoints(arc, 0, pi / 2, 100, TRealPoint{50, 50});
    const TPointChain chain = RoundChain(arc);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[0], (TPoint{150, 50}));
    EXPECT_EQ(chain[1], (TPoint{150, 105})); // 55.23 rounded
    EXPECT_EQ(chain[2], (TPoint{105, 150}));
    EXPECT_EQ(chain[3], (TPoint{50, 150}));
    EXPECT_EQ(ArcChain({50, 50}, 100, 0, pi / 2), chain);
}

TEST(ArcClosure, PieAndChordPoints) {
    const TPointChain arc = ArcChain({0, 0}, 100, 0, pi / 2);
    ASSERT_EQ(arc.size(), 4u);
    struct TCase {
        int32_t Style;
        size_t Points;
    };
    for (const TCase& k :
         {TCase{asOpen, 4}, TCase{asPie, 10}, TCase{asChord, 7}, TCase{9, 4}, TCase{-1, 4}}) {
        TPointChain chain = arc;
        ArcClosure(chain, {0, 0}, k.Style);
        EXPECT_EQ(chain.size(), k.Points) << "style " << k.Style;
    }
    TPointChain pie = arc;
    ArcClosure(pie, {7, 8}, asPie);
    const TPointChain tail(pie.begin() + 4, pie.end());
    EXPECT_EQ(tail, (TPointChain{arc[3], {7, 8}, {7, 8}, {7, 8}, arc[0], arc[0]}));
    TPointChain chord = arc;
    ArcClosure(chord, {7, 8}, asChord);
    EXPECT_EQ(TPointChain(chord.begin() + 4, chord.end()), (TPointChain{arc[3], arc[0], arc[0]}));
    TPointChain empty;
    ArcClosure(empty, {1, 1}, asPie);
    EXPECT_TRUE(empty.empty());
}

TEST(BezierHit, StraightSegmentWithinFiveUnits) {
    struct TCase {
        TPoint Point;
        bool Hit;
    };
    const TCase cases[] = {
        {{50, 5}, true},   {{50, 6}, false}, {{50, -5}, true}, {{105, 0}, true},
        {{106, 0}, false}, {{-5, 5}, true},  {{-6, 0}, false},
    };
    for (const TCase& k : cases)
        EXPECT_EQ(BezierSegmentHit({0, 0}, {0, 0}, {100, 0}, {100, 0}, k.Point), k.Hit)
            << k.Point.X << "," << k.Point.Y;
    // A chain is hit in any of its segments; a tail of fewer than four points is no segment.
    const TPointChain chain{{0, 0}, {0, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 100}, {100, 100}};
    EXPECT_TRUE(BezierPathHit(chain, {100, 60}));
    EXPECT_FALSE(BezierPathHit(chain, {50, 60}));
    EXPECT_FALSE(BezierPathHit(TPointChain{{0, 0}, {0, 0}, {100, 0}}, {0, 0}));
}

TEST(ArcHitTest, OutlinesOfArcPieAndChord) {
    struct TCase {
        int32_t Style;
        TPoint Point;
        bool Hit;
    };
    const TCase cases[] = {
        {asOpen, {71, 71}, true},                            // on the circle at 45 degrees
        {asOpen, {100, 0}, true},   {asOpen, {0, 0}, false}, // the centre
        {asOpen, {-71, 71}, false},                          // on the circle, outside the sweep
        {asPie, {0, 0}, true},      {asPie, {50, 0}, true},  // on the edge to the start
        {asPie, {50, 50}, false},                            // inside: only the outline is hit
        {asChord, {50, 50}, true},                           // on the chord
        {asChord, {0, 0}, false},
    };
    for (const TCase& k : cases)
        EXPECT_EQ(ArcHitTest({0, 0}, 100, 0, pi / 2, k.Style, k.Point), k.Hit)
            << "style " << k.Style << " at " << k.Point.X << "," << k.Point.Y;
}

TEST(BezierBounds, SegmentsChainsAndArcs) {
    EXPECT_EQ(BezierSegmentBounds({0, 0}, {0, 100}, {100, 100}, {100, 0}), (TRect{0, 0, 100, 75}));
    EXPECT_EQ(BezierPathBounds(TPointChain{}), TRect{});
    EXPECT_EQ(BezierPathBounds(TPointChain{{5, 6}}), (TRect{5, 6, 5, 6}));
    struct TCase {
        double Start, End;
        int32_t Style;
        TRect Bounds;
    };
    const TCase cases[] = {
        {0, pi / 2, asOpen, {0, 0, 100, 100}},          {0, pi, asOpen, {-100, 0, 100, 100}},
        {-pi / 4, pi / 4, asOpen, {71, -71, 100, 71}},  {-pi / 4, pi / 4, asPie, {0, -71, 100, 71}},
        {-pi / 4, pi / 4, asChord, {71, -71, 100, 71}},
    };
    for (const TCase& k : cases)
        EXPECT_EQ(ArcBounds({0, 0}, 100, k.Start, k.End, k.Style), k.Bounds) << k.Start << " -> " << k.End;
}

TEST(ArcCentre, CentresOfArcsThroughTwoPoints) {
    struct TCase {
        TPoint P1, P2;
        double Sweep;
        TPoint Centre;
    };
    const TCase cases[] = {
        {{0, 0}, {100, 0}, pi, {50, 0}},
        {{0, 0}, {100, 0}, pi + 0.0005, {50, 0}}, // within the tolerance of a half turn
        {{0, 0}, {100, 0}, pi / 2, {50, -50}},
        {{0, 0}, {100, 0}, 3 * pi / 2, {50, 50}},
        {{0, 0}, {0, 100}, pi / 2, {50, 50}},
        {{10, 10}, {10, 10}, pi / 2, {10, 10}},
    };
    for (const TCase& k : cases)
        EXPECT_EQ(ArcCentre(k.P1, k.P2, k.Sweep), k.Centre) << k.Sweep;
    // Whatever the sweep, the centre is as far from both points.
    for (double sweep : {pi / 3, 2 * pi / 3, 4 * pi / 3, 0.2}) {
        const TPoint c = ArcCentre({-300, 120}, {500, 700}, sweep);
        EXPECT_NEAR(PointDistanceF(c, {-300, 120}), PointDistanceF(c, {500, 700}), 2.0) << sweep;
    }
    // A vanishing sweep puts the centre far away, not out of range.
    const TPoint far = ArcCentre({0, 0}, {100, 0}, 1e-12);
    EXPECT_EQ(far.X, 50);
    EXPECT_LE(far.Y, -INT32_MAX);
}

TEST(SmoothHandles, HandlesLieOnOneLineThroughTheVertex) {
    TPoint h1, h2;
    SmoothHandles({-100, 0}, {0, 0}, {100, 0}, h1, h2);
    EXPECT_EQ(h1, (TPoint{-25, 0}));
    EXPECT_EQ(h2, (TPoint{25, 0}));

    // A right angle: the handles turn 45 degrees apart each.
    SmoothHandles({-100, 0}, {0, 0}, {0, 100}, h1, h2);
    EXPECT_EQ(h1, (TPoint{-18, -18}));
    EXPECT_EQ(h2, (TPoint{18, 18}));

    // Both neighbours in one direction: the handles end up across the vertex.
    SmoothHandles({100, 0}, {0, 0}, {50, 0}, h1, h2);
    EXPECT_EQ(h1, (TPoint{0, 25}));
    EXPECT_EQ(h2, (TPoint{0, -12}));

    struct TCase {
        TPoint A, B, C;
    };
    const TCase cases[] = {
        {{1000, 100}, {0, 0}, {1000, -100}}, {{-400, 700}, {100, 100}, {900, 300}},
        {{0, 1000}, {0, 0}, {1000, 0}},      {{-500, -500}, {0, 0}, {600, -100}},
        {{300, 4000}, {0, 0}, {-200, 3800}},
    };
    for (const TCase& k : cases) {
        SmoothHandles(k.A, k.B, k.C, h1, h2);
        int q = 0;
        const int32_t d1 = LineAngleTenths(k.B, h1, q), d2 = LineAngleTenths(k.B, h2, q);
        int32_t between = std::abs(d1 - d2);
        EXPECT_NEAR(between, 1800, 4) << k.A.X << "," << k.A.Y;
        // Each handle stays about a quarter of the way to its neighbour.
        EXPECT_NEAR(PointDistanceF(k.B, h1), PointDistanceF(k.B, k.A) / 4, 1.5);
        EXPECT_NEAR(PointDistanceF(k.B, h2), PointDistanceF(k.B, k.C) / 4, 1.5);
        // The handle toward A stays on A's side: within a quarter turn of A's direction.
        const int32_t a1 = LineAngleTenths(k.B, k.A, q);
        int32_t off = std::abs(d1 - a1);
        off = std::min(off, 3600 - off);
        EXPECT_LE(off, 900) << k.A.X << "," << k.A.Y;
    }
}
