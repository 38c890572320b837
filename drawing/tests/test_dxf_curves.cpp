// The curves both DXF models draw with: bulge arcs, circles, arcs and ellipses as points, the
// points of a spline, the object coordinate system, and the decoding of formatted texts.

#include "DxfCurves.h"
#include "DxfText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;

void ExpectNear(const TDxfPoint& a, const TDxfPoint& b, const char* what) {
    EXPECT_NEAR(a.X, b.X, 1e-9) << what;
    EXPECT_NEAR(a.Y, b.Y, 1e-9) << what;
    EXPECT_NEAR(a.Z, b.Z, 1e-9) << what;
}

} // namespace

// A bulge b is tan(angle / 4): 1 a half circle, tan(pi / 8) a quarter; positive runs
// counter-clockwise. 15 points go between the ends, all on the circle, the 8th at the arc's middle.
TEST(DxfCurves, BulgeArcs) {
    struct TCase {
        const char* What;
        std::vector<TDxfBulgeVertex> Vertices;
        bool Closed;
        size_t Count;
        TDxfPoint Centre; // of the first arc
        double Radius;
        TDxfPoint Middle; // the arc's middle point (index 8 after the first vertex)
    };
    const double quarter = std::tan(pi / 8);
    const TCase cases[] = {
        {"half circle below", {{{0, 0, 0}, 1}, {{2, 0, 0}, 0}}, false, 17, {1, 0, 0}, 1, {1, -1, 0}},
        {"half circle above", {{{0, 0, 0}, -1}, {{2, 0, 0}, 0}}, false, 17, {1, 0, 0}, 1, {1, 1, 0}},
        {"quarter about the origin",
         {{{1, 0, 0}, quarter}, {{0, 1, 0}, 0}},
         false,
         17,
         {0, 0, 0},
         1,
         {std::cos(pi / 4), std::sin(pi / 4), 0}},
        {"three-quarters the long way",
         {{{1, 0, 0}, -1 / quarter}, {{0, 1, 0}, 0}},
         false,
         17,
         {0, 0, 0},
         1,
         {-std::cos(pi / 4), -std::sin(pi / 4), 0}},
        {"the last vertex of a closed polyline arcs to the first",
         {{{0, 0, 0}, 0}, {{2, 0, 0}, 1}},
         true,
         17,
         {1, 0, 0},
         1,
         {1, 1, 0}},
    };
    for (const TCase& c : cases) {
        const std::vector<TDxfPoint> points = DxfBulgePoints(c.Vertices, c.Closed);
        ASSERT_EQ(points.size(), c.Count) << c.What;
        // The arc of the first vertex with a bulge.
        const size_t start = c.Vertices[0].Bulge != 0 ? 1 : 2;
        for (size_t k = start; k < start + DxfBulgeArcPoints; ++k)
            EXPECT_NEAR(std::hypot(points[k].X - c.Centre.X, points[k].Y - c.Centre.Y), c.Radius, 1e-9)
                << c.What;
        ExpectNear(points[start + 7], c.Middle, c.What);
    }
    // No arc: a bulge of 0, one that is no number or too small, the last vertex of an open
    // polyline, a lone vertex.
    const struct {
        const char* What;
        std::vector<TDxfBulgeVertex> Vertices;
        bool Closed;
    } straight[] = {
        {"zero", {{{0, 0, 0}, 0}, {{2, 0, 0}, 0}}, true},
        {"not a number", {{{0, 0, 0}, std::nan("")}, {{2, 0, 0}, 0}}, false},
        {"too small to bend", {{{0, 0, 0}, -1e-17}, {{2, 0, 0}, 0}}, false},
        {"last of an open polyline", {{{0, 0, 0}, 0}, {{2, 0, 0}, 1}}, false},
        {"lone vertex", {{{3, 4, 5}, 1}}, true},
    };
    for (const auto& c : straight) {
        const std::vector<TDxfPoint> points = DxfBulgePoints(c.Vertices, c.Closed);
        ASSERT_EQ(points.size(), c.Vertices.size()) << c.What;
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(points[i], c.Vertices[i].Point) << c.What;
    }
}

// Circles, arcs and elliptic arcs: the number of points, where they start and end, and the
// shape of the ellipse.
TEST(DxfCurves, CirclesArcsAndEllipses) {
    struct TCase {
        const char* What;
        TDxfArcParams Arc;
        size_t Count;
        TDxfPoint First, Last;
    };
    const TDxfPoint c{10, 20, 3};
    const TCase cases[] = {
        {"circle", DxfCircleParams(2), 32, {12, 20, 3}, {12, 20, 3}},
        {"arc over 0 degrees: -10 to 10, raised to 4 points",
         DxfArcParams(1, 350, 10),
         4,
         {10 + std::cos(-pi / 18), 20 + std::sin(-pi / 18), 3},
         {10 + std::cos(pi / 18), 20 + std::sin(pi / 18), 3}},
        {"equal angles make a whole turn", DxfArcParams(1, 90, 90), 32, {10, 21, 3}, {10, 21, 3}},
        {"quarter arc", DxfArcParams(2, 0, 90), 8, {12, 20, 3}, {10, 22, 3}},
        {"whole ellipse", DxfEllipseParams({4, 0, 0}, 0.5, 0, 360), 32, {14, 20, 3}, {14, 20, 3}},
        {"quarter of a turned ellipse: from the major axis to the minor",
         DxfEllipseParams({2, 2, 0}, 0.5, 0, 90),
         8,
         {12, 22, 3},
         {9, 21, 3}},
    };
    for (const TCase& k : cases) {
        const std::vector<TDxfPoint> points = DxfCurvePoints(k.Arc, c);
        ASSERT_EQ(points.size(), k.Count) << k.What;
        ExpectNear(points.front(), k.First, k.What);
        ExpectNear(points.back(), k.Last, k.What);
    }
    // The whole ellipse keeps its axes: x within 4 of the centre, y within 2.
    for (const TDxfPoint& p : DxfCurvePoints(DxfEllipseParams({4, 0, 0}, 0.5, 0, 360), c)) {
        EXPECT_LE(std::fabs(p.X - c.X), 4 + 1e-9);
        EXPECT_LE(std::fabs(p.Y - c.Y), 2 + 1e-9);
        EXPECT_NEAR(std::pow((p.X - c.X) / 4, 2) + std::pow((p.Y - c.Y) / 2, 2), 1, 1e-9);
    }
}

TEST(DxfCurves, SplinesAndObjectCoordinates) {
    const std::vector<TDxfPoint> fit{{0, 0, 0}, {1, 1, 0}};
    const std::vector<TDxfPoint> control{{0, 0, 0}, {0, 2, 0}, {2, 2, 0}};
    EXPECT_EQ(DxfSplinePoints(fit, control), fit);
    EXPECT_EQ(DxfSplinePoints({}, control), control);
    // Downward extrusion: x turns over, y stays; every direction goes there and back.
    ExpectNear(DxfWorldToObject({1, 2, 3}, {0, 0, -1}), {-1, 2, -3}, "down");
    ExpectNear(DxfWorldToObject({1, 2, 3}, {0, 0, 1}), {1, 2, 3}, "up");
    for (const TDxfPoint& n :
         {TDxfPoint{0, 0, -1}, TDxfPoint{1, 1, 1}, TDxfPoint{0.001, 0, 1}, TDxfPoint{0, 1, 0}})
        ExpectNear(DxfObjectToWorld(DxfWorldToObject({1, 2, 3}, n), n), {1, 2, 3}, "there and back");
}

// Formatted texts: braces and format codes, the font code's name, bold and italic, line breaks
// and a multi-line text's leading code.
TEST(DxfCurves, FormattedTexts) {
    struct TCase {
        const char* Raw;
        const char* Text;
        const char* Font;
        bool Bold, Italic, Underline;
    };
    const TCase cases[] = {
        {"{\\fArial|b1|i0;Title}", "Title", "Arial", true, false, false},
        {"\\fTimes|i1;a\\Pb", "a\r\nb", "Times", false, true, false},
        {"\\Lunder\\l line\\~x", "under line x", "", false, false, true},
        {"1\\S1/2;\\\\ \\{x\\}", "11/2\\ {x}", "", false, false, false},
        {"%%c25 \\H2.5;big", "\u00D825 big", "", false, false, false},
        {"\\M+1C3A9", "\u00C3\u00A9", "", false, false, false}, // at the very end too
        {"\\fno end", "\\fno end", "", false, false, false},
    };
    for (const TCase& c : cases) {
        TDxfTextFormat format;
        EXPECT_EQ(DecodeDxfFormattedText(QString::fromUtf8(c.Raw), &format), QString::fromUtf8(c.Text))
            << c.Raw;
        EXPECT_EQ(format.FontName, QString::fromUtf8(c.Font)) << c.Raw;
        EXPECT_EQ(format.Bold, c.Bold) << c.Raw;
        EXPECT_EQ(format.Italic, c.Italic) << c.Raw;
        EXPECT_EQ(format.Underline, c.Underline) << c.Raw;
    }
    EXPECT_EQ(DxfMTextLines(QStringLiteral("\\A1;first\r\nsecond")), (QStringList{"first", "second"}));
    EXPECT_EQ(DxfMTextLines(QStringLiteral("one")), QStringList{"one"});
}
