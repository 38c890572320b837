// The drawing engine on an image canvas: line ends, filled shapes and their regions, arcs,
// Bezier chains, pictures and bitmaps, text and grips, with and without coordinate
// conversions.

#include "DrawEngine.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using std::numbers::pi;
// A TColor holds red in its low byte and blue in its high one, the reverse of the order in qRgb,
// so the two forms must not be mixed.
constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Green = 0x00FF00;

// Counts the pixels that differ from the background. Both corners belong to the rectangle, so (0,
// 0, 399, 399) covers a whole 400 x 400 canvas.
int Ink(const TImageCanvas& c, int x0, int y0, int x1, int y1, TColor background = clWhite) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += c.Pixel(x, y) != background;
    return n;
}

// One red pixel on the left and one blue on the right: once stretched, a single sample from each
// half shows whether a picture is plain, mirrored or turned.
QImage RedBlue() {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    return image;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { Engine.SetCanvas(&Canvas); }
    // World units are half pixels, moved by (10, 20).
    void AttachHalfScale() {
        // The conversions come in the order device to world length, world to device length, device
        // to world point, world to device point. World (100, 400) lands on 100 / 2 + 10 = 60 and
        // 400 / 2 + 20 = 220, and (60 - 10) * 2 leads back to 100. Each pair must stay inverse.
        Engine.Attach(
            &Canvas, false, nullptr, [](int32_t& l) { l *= 2; }, [](int32_t& l) { l = RoundToInt(l / 2.0); },
            [](int32_t& x, int32_t& y) {
                x = (x - 10) * 2;
                y = (y - 20) * 2;
            },
            [](int32_t& x, int32_t& y) {
                x = RoundToInt(x / 2.0) + 10;
                y = RoundToInt(y / 2.0) + 20;
            });
    }

    // The engine holds a pointer to this canvas. Members are destroyed in reverse order, so
    // keeping the canvas first lets it outlive the engine.
    TImageCanvas Canvas{400, 400};
    TPCDrawEngine Engine;
};

} // namespace

TEST(ArrowHead, BaseCornersFiftyBackFiveAside) {
    using THead = std::array<TPoint, 3>;
    // The result holds one base corner, the tip and the other base corner. The first argument is
    // the tip; the second only gives the direction, from which the base is set 50 back with 5 to
    // either side.
    EXPECT_EQ(TPCDrawEngine::ArrowHead({200, 0}, {0, 0}), (THead{TPoint{150, -5}, {200, 0}, {150, 5}}));
    EXPECT_EQ(TPCDrawEngine::ArrowHead({0, 0}, {200, 0}), (THead{TPoint{50, -5}, {0, 0}, {50, 5}}));
    EXPECT_EQ(TPCDrawEngine::ArrowHead({0, 200}, {0, 0}), (THead{TPoint{-5, 150}, {0, 200}, {5, 150}}));
    EXPECT_EQ(TPCDrawEngine::ArrowHead({0, 0}, {0, 200}), (THead{TPoint{-5, 50}, {0, 0}, {5, 50}}));
    // Off the axes the head lies along the line toward the other end.
    for (const TPoint other : {TPoint{0, 0}, TPoint{300, -40}, TPoint{-200, 500}, TPoint{170, 260}}) {
        const TPoint tip{100, 100};
        // Two measures pin a corner down: its distance from the tip, about 50.25, and its
        // projection on the line, 50. The tolerance of 1 covers rounding to whole coordinates.
        const THead head = TPCDrawEngine::ArrowHead(tip, other);
        const double length = PointDistanceF(tip, other);
        for (const TPoint& b : {head[0], head[2]}) {
            EXPECT_NEAR(PointDistanceF(tip, b), std::hypot(50.0, 5.0), 1.0);
            // Distance from the line and position along it.
            const double along =
                ((b.X - tip.X) * double(other.X - tip.X) + (b.Y - tip.Y) * double(other.Y - tip.Y)) / length;
            EXPECT_NEAR(along, 50, 1.0) << other.X << "," << other.Y;
        }
    }
}

TEST_F(EngineTest, LineEndsByRowStyle) {
    struct TCase {
        int32_t RowStyle;
        bool Right, Left, Filled;
    };
    // The last two rows are values outside the known styles; they must give a bare line.
    const TCase cases[] = {
        {rsNone, false, false, false},      {rsRightSolid, true, false, true},
        {rsLeftSolid, false, true, true},   {rsBothSolid, true, true, true},
        {rsRightLight, true, false, false}, {rsLeftLight, false, true, false},
        {rsBothLight, true, true, false},   {9, false, false, false},
        {-1, false, false, false},
    };
    for (const TCase& k : cases) {
        // A fresh canvas for each style keeps the ink of earlier heads out of the checks.
        TImageCanvas c(400, 400);
        Engine.SetCanvas(&c);
        Engine.DrawLine(50, 200, 350, 200, clBlack, 1, psSolid, k.RowStyle);
        EXPECT_EQ(c.Pixel(200, 200), clBlack);
        // The heads' upper strokes pass (310, 196) and (90, 196); a filled head inks (310, 198).
        EXPECT_EQ(c.Pixel(310, 196) == clBlack, k.Right) << "row style " << k.RowStyle;
        // A head's edge rises 5 over a length of 50, so 40 units from the tip it is 4 away from
        // the line: x = 90 and y = 196 on the left, x = 310 on the right.
        EXPECT_EQ(c.Pixel(90, 196) == clBlack, k.Left) << "row style " << k.RowStyle;
        EXPECT_EQ(c.Pixel(310, 204) == clBlack, k.Right) << "row style " << k.RowStyle;
        // Row 198 lies between the edge at 196 and the line at 200, so ink there tells a filled
        // head from a light one.
        EXPECT_EQ(c.Pixel(310, 198) == clBlack, k.Right && k.Filled) << "row style " << k.RowStyle;
        EXPECT_EQ(c.Pixel(90, 198) == clBlack, k.Left && k.Filled) << "row style " << k.RowStyle;
        // The heads reach 5 to each side of row 200, so nothing may appear in rows up to 190 or
        // from 210 on.
        EXPECT_EQ(Ink(c, 0, 0, 399, 190) + Ink(c, 0, 210, 399, 399), 0) << "row style " << k.RowStyle;
    }
}

TEST_F(EngineTest, ConvertedLinesAndDeviceLinesAgree) {
    AttachHalfScale();
    Engine.DrawLine(100, 400, 700, 400, Red, 1, psSolid, rsBothSolid); // device (60, 220)-(360, 220)
    EXPECT_EQ(Canvas.Pixel(200, 220), Red);
    EXPECT_EQ(Canvas.Pixel(370, 220), clWhite);
    // Heads of 50 world units are 25 pixels: (345, 219) is inside, (330, 218) before it.
    EXPECT_EQ(Canvas.Pixel(345, 219), Red);
    // This point is 30 pixels from the tip, beyond the 25 of the scaled head. A head left at 50
    // pixels would ink it.
    EXPECT_EQ(Canvas.Pixel(330, 218), clWhite);
    EXPECT_EQ(Canvas.Pixel(75, 219), Red);
    EXPECT_EQ(Canvas.Pixel(90, 218), clWhite);

    TImageCanvas device(400, 400);
    // SetCanvas changes the canvas but keeps the conversions. DrawLineDevice takes its ends in
    // pixels, yet its heads must still be scaled to 25 pixels for the two images to be equal.
    Engine.SetCanvas(&device);
    Engine.DrawLineDevice(60, 220, 360, 220, Red, 1, psSolid, rsBothSolid);
    EXPECT_EQ(device.Image(), Canvas.Image());
}

TEST_F(EngineTest, PenStylesComeFromTheTableAndXorUndoes) {
    // A dotted line begins with ink at its first pixel, and pixel 4 falls in a gap.
    Engine.DrawLine(0, 10, 99, 10, clBlack, 1, psDot, rsNone);
    EXPECT_EQ(Canvas.Pixel(0, 10), clBlack);
    EXPECT_EQ(Canvas.Pixel(4, 10), clWhite);
    Engine.DrawLine(0, 20, 99, 20, clBlack, 1, 42, rsNone); // unknown: solid
    // Columns 0 to 99 make 100 pixels, so the line's last point is drawn too.
    EXPECT_EQ(Ink(Canvas, 0, 20, 99, 20), 100);
    Engine.DrawLine(0, 30, 99, 30, clBlack, 1, psClear, rsNone);
    EXPECT_EQ(Ink(Canvas, 0, 30, 99, 30), 0);

    // The snapshot needs its own pixels, since the canvas goes on drawing into the image it was
    // taken from.
    const QImage before = Canvas.Image().copy();
    Engine.SetPenMode(pmXor);
    Engine.DrawLine(0, 0, 300, 300, clToolColor, 1, psSolid, rsBothSolid);
    EXPECT_NE(Canvas.Image(), before);
    // Where heads and line overlap a pixel may be inverted more than once. The second call repeats
    // the same strokes, so the total is even at every pixel and the old picture returns.
    Engine.DrawLine(0, 0, 300, 300, clToolColor, 1, psSolid, rsBothSolid);
    EXPECT_EQ(Canvas.Image(), before);
}

TEST_F(EngineTest, PolygonAndCircleBuildTheirRegionOnce) {
    AttachHalfScale();
    const std::vector<TPoint> square{{30, 40}, {130, 40}, {130, 140}, {30, 140}}; // device (25,30)-(75,90)
    std::unique_ptr<TRegion> region;
    Engine.DrawPolygon(square, region, bsSolid, Red, psSolid, 1, clBlack);
    ASSERT_TRUE(region);
    // Regions are in device units: world (30, 40) becomes (25, 40) and (130, 140) becomes (75,
    // 90). The point (100, 100) would be inside in world units, so the check below fails if the
    // region is built before converting.
    EXPECT_TRUE(region->Contains(50, 50));
    EXPECT_FALSE(region->Contains(100, 100));
    EXPECT_EQ(Canvas.Pixel(50, 50), Red);
    EXPECT_EQ(Canvas.Pixel(25, 50), clBlack);
    // A cached region is kept as it is.
    const TRegion* cached = region.get();
    // The call passes another outline together with the existing region, and the region stays. A
    // caller that changes a shape must therefore reset its region first.
    Engine.DrawPolygon(std::vector<TPoint>{{0, 0}, {10, 0}, {0, 10}}, region, bsClear, Red, psSolid, 1,
                       clBlack);
    EXPECT_EQ(region.get(), cached);

    std::unique_ptr<TRegion> circle;
    Engine.DrawCircle({300, 300}, 100, circle, bsHorizontal, Blue, psSolid, 1, Red); // device (160, 170) r 50
    ASSERT_TRUE(circle);
    EXPECT_TRUE(circle->Contains(160, 170));
    // The offset from the centre is 47 in both directions, a distance of about 66, so a region
    // made from the bounding box would wrongly contain it.
    EXPECT_FALSE(circle->Contains(113, 123)); // box corner
    EXPECT_EQ(Canvas.Pixel(110, 170), Red);
    EXPECT_EQ(Canvas.Pixel(160, 120), Red);
    // The circle's lowest row is 170 + 50 = 220, so 221 must be blank.
    EXPECT_EQ(Canvas.Pixel(160, 221), clWhite);
    // A horizontal hatch: some rows inside are blue, others white.
    int blueRows = 0;
    // Of the 40 rows sampled, a solid fill would turn all blue and a missing one none. The limits
    // leave room for the spacing of the hatch.
    for (int y = 150; y < 190; ++y)
        blueRows += Canvas.Pixel(160, y) == Blue;
    EXPECT_GT(blueRows, 2);
    EXPECT_LT(blueRows, 20);

    std::unique_ptr<TRegion> device;
    // The centre and radius are given here in pixels, as the converted values of the world circle
    // above, so both calls must give the same region data.
    Engine.DrawCircleDevice({160, 170}, 50, device, bsSolid, Blue, psSolid, 1, Red);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Data(), circle->Data());
}

TEST_F(EngineTest, EllipsesPlainAndTurned) {
    TRect bounds;
    std::unique_ptr<TRegion> plain;
    Engine.DrawEllipse({200, 200}, 100, 50, 0, 16, bounds, plain, bsSolid, Red, psSolid, 1, clBlack);
    EXPECT_EQ(bounds, (TRect{100, 150, 300, 250}));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->Contains(200, 200));
    EXPECT_FALSE(plain->Contains(102, 152)); // an ellipse, not its box
    EXPECT_TRUE(plain->Contains(290, 200));
    EXPECT_EQ(Canvas.Pixel(280, 200), Red);

    const std::vector<TPoint> outline = TPCDrawEngine::EllipseOutline({200, 200}, 100, 50, 450, 16);
    // 16 segments need 17 points, because the first is repeated at the end to close the outline.
    ASSERT_EQ(outline.size(), 17u);
    EXPECT_EQ(outline.front(), outline.back());
    EXPECT_EQ(outline.front(), (TPoint{129, 271})); // (-100 cos 45, 100 sin 45) from the centre
    // The number of segments is limited at both ends: 5000 is cut to 1000, giving 1001 points, and
    // 0 is raised to 1, giving 2.
    EXPECT_EQ(TPCDrawEngine::EllipseOutline({0, 0}, 10, 10, 10, 5000).size(), 1001u);
    EXPECT_EQ(TPCDrawEngine::EllipseOutline({0, 0}, 10, 10, 10, 0).size(), 2u);

    TImageCanvas c(400, 400);
    Engine.SetCanvas(&c);
    std::unique_ptr<TRegion> turned;
    Engine.DrawEllipse({200, 200}, 100, 50, 450, 16, bounds, turned, bsSolid, Red, psSolid, 1, clBlack);
    ASSERT_TRUE(turned);
    // Turned by 45 degrees: the long axis runs from upper right to lower left on screen.
    EXPECT_TRUE(turned->Contains(140, 260));
    // Both test points are about 85 from the centre. That is within the long semi-axis of 100, so
    // (140, 260) is inside, but beyond the short one of 50 at (260, 260).
    EXPECT_FALSE(turned->Contains(260, 260));
    EXPECT_EQ(c.Pixel(150, 250), Red);
    EXPECT_EQ(c.Pixel(250, 250), clWhite);
    // The extremes start reversed so that the first point replaces all four. No conversions are
    // attached, so the outline's points can be compared directly with the reported bounds.
    int minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (const TPoint& p : outline) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    // For a turned ellipse the bounds follow the polygon's points, not the exact curve, so they
    // depend on the number of segments.
    EXPECT_EQ(bounds, (TRect{minX, minY, maxX, maxY}));
}

TEST_F(EngineTest, ArcsPiesChordsAndFullCircles) {
    TPoint start, end;
    std::unique_ptr<TRegion> region;
    // Equal angles: a full circle.
    Engine.DrawArc({200, 200}, 100, 1.0, 1.0, asOpen, start, end, region, bsClear, Red, psSolid, 1, clBlack);
    EXPECT_EQ(Canvas.Pixel(100, 200), clBlack);
    EXPECT_EQ(Canvas.Pixel(200, 100), clBlack);
    // Even in the open style a full circle encloses an area and gets a region, unlike the open
    // quarter tested next.
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->Contains(200, 200));
    EXPECT_EQ(start, end);
    EXPECT_EQ(start, (TPoint{254, 284})); // 100 (cos 1, sin 1) from the centre

    TImageCanvas open(400, 400);
    Engine.SetCanvas(&open);
    std::unique_ptr<TRegion> none;
    Engine.DrawArc({200, 200}, 100, 0, pi / 2, asOpen, start, end, none, bsSolid, Red, psSolid, 1, clBlack);
    // Start and end are results in world units. Angles grow toward +y, so pi/2 ends straight below
    // the centre, at 200 + 100.
    EXPECT_EQ(start, (TPoint{300, 200}));
    EXPECT_EQ(end, (TPoint{200, 300}));
    EXPECT_GT(Ink(open, 269, 269, 272, 272), 0); // the arc passes (270.7, 270.7)
    // The far side of the circle must stay blank, or the arc was drawn as a whole circle.
    EXPECT_EQ(open.Pixel(100, 200), clWhite);
    EXPECT_EQ(open.Pixel(250, 250), clWhite); // an open arc is not filled
    EXPECT_FALSE(none);                       // and builds no region

    struct TCase {
        int32_t Style;
        bool NearCentre; // (215, 215) lies in a pie, not in a chord
    };
    // The chord is the line x + y = 500. (215, 215) sums to 430 and is cut off by it but lies in
    // the pie, while (260, 260) sums to 520 at a distance of 85 and lies in both.
    for (const TCase& k : {TCase{asPie, true}, TCase{asChord, false}}) {
        TImageCanvas c(400, 400);
        Engine.SetCanvas(&c);
        std::unique_ptr<TRegion> shape;
        Engine.DrawArc({200, 200}, 100, 0, pi / 2, k.Style, start, end, shape, bsSolid, Red, psSolid, 1,
                       clBlack);
        EXPECT_EQ(end, (TPoint{200, 300})) << "style " << k.Style; // the arc's end, not the closure's
        ASSERT_TRUE(shape) << "style " << k.Style;
        EXPECT_TRUE(shape->Contains(260, 260)) << "style " << k.Style;
        // This point is in the next quarter, outside the sweep in either style.
        EXPECT_FALSE(shape->Contains(150, 250)) << "style " << k.Style;
        EXPECT_EQ(shape->Contains(215, 215), k.NearCentre) << "style " << k.Style;
        EXPECT_EQ(c.Pixel(260, 260), Red) << "style " << k.Style;
        EXPECT_EQ(c.Pixel(215, 215) == Red, k.NearCentre) << "style " << k.Style;
    }
}

TEST_F(EngineTest, BezierChainsOfAnyLength) {
    Engine.DrawBezier(TPointChain{{10, 50}, {100, 50}, {200, 50}, {300, 50}}, psSolid, 1, Blue);
    // All four points are on one row, so the curve is a straight run of 300 - 10 + 1 = 291 pixels.
    EXPECT_EQ(Ink(Canvas, 10, 50, 300, 50), 291);
    // A chain needs a start point and three more for each segment. Three points make no complete
    // segment, and nothing is drawn.
    Engine.DrawBezier(TPointChain{{10, 80}, {100, 80}, {200, 80}}, psSolid, 1, Blue);
    EXPECT_EQ(Ink(Canvas, 0, 80, 399, 80), 0);

    // Far more points than any fixed buffer would hold: 12,000 straight segments.
    TPointChain chain{{0, 300}};
    for (int i = 0; i < 12000; ++i) {
        // Multiplying before dividing keeps the pieces joined: x1 of one step equals x0 of the
        // next. The largest product is 12000 * 380 = 4,560,000, well within an int. With only 380
        // columns, many segments have no length, which must not upset the drawing.
        const int x0 = i * 380 / 12000, x1 = (i + 1) * 380 / 12000;
        chain.insert(chain.end(), {TPoint{x0, 300}, TPoint{x1, 300}, TPoint{x1, 300}});
    }
    // One start point and 3 * 12000 more.
    ASSERT_EQ(chain.size(), 36001u);
    Engine.DrawBezier(chain, psSolid, 1, Red);
    EXPECT_EQ(Canvas.Pixel(5, 300), Red);
    EXPECT_EQ(Canvas.Pixel(379, 300), Red);
}

TEST_F(EngineTest, PicturesInPlainMirroredAndTurnedFrames) {
    const TBitmapGraphic picture(RedBlue());
    // The frame's first point takes the picture's top-left corner and the second its top-right, so
    // the order of the points carries the mirroring and turning used below.
    Engine.DrawPictureInFrame(TFramePoints{TPoint{10, 10}, {110, 10}, {110, 60}, {10, 60}}, true, &picture,
                              psSolid, 1, clBlack);
    EXPECT_EQ(Canvas.Pixel(20, 30), Red);
    EXPECT_EQ(Canvas.Pixel(100, 30), Blue);
    // The second point left of the first: mirrored left to right.
    Engine.DrawPictureInFrame(TFramePoints{TPoint{110, 100}, {10, 100}, {10, 150}, {110, 150}}, true,
                              &picture, psSolid, 1, clBlack);
    EXPECT_EQ(Canvas.Pixel(20, 120), Blue);
    EXPECT_EQ(Canvas.Pixel(100, 120), Red);
    // Turned a quarter (the top side runs down the screen): red at the top, blue below.
    Engine.DrawPictureInFrame(TFramePoints{TPoint{200, 200}, {200, 300}, {150, 300}, {150, 200}}, true,
                              &picture, psSolid, 1, clBlack);
    EXPECT_EQ(Canvas.Pixel(175, 220), Red);
    EXPECT_EQ(Canvas.Pixel(175, 280), Blue);
    EXPECT_EQ(Canvas.Pixel(210, 250), clWhite);
    // Drawing in a turned frame must not leave a transform behind on the canvas, since it would
    // displace whatever is drawn afterwards.
    EXPECT_TRUE(Canvas.WorldTransform().isIdentity());
    // Without stretching the picture keeps its size at the frame's corner.
    Engine.DrawPictureInFrame(TFramePoints{TPoint{300, 10}, {390, 10}, {390, 60}, {300, 60}}, false, &picture,
                              psSolid, 1, clBlack);
    EXPECT_EQ(Canvas.Pixel(300, 10), Red);
    EXPECT_EQ(Canvas.Pixel(301, 10), Blue);
    // The picture is only 2 x 1 pixels, so the next column and the next row are blank. Column 302
    // is also on the frame's top side: the pen passed in does not outline the frame.
    EXPECT_EQ(Canvas.Pixel(302, 10), clWhite);
    EXPECT_EQ(Canvas.Pixel(300, 11), clWhite);
    // No picture: nothing drawn.
    const QImage before = Canvas.Image().copy();
    Engine.DrawPictureInFrame(TFramePoints{TPoint{0, 300}, {100, 300}, {100, 390}, {0, 390}}, true, nullptr,
                              psSolid, 1, clBlack);
    EXPECT_EQ(Canvas.Image(), before);
}

TEST_F(EngineTest, BitmapsCachedClippedAndTransparent) {
    const TBitmapGraphic picture(RedBlue());
    TBitmapGraphic cache;
    bool rebuild = true;
    const TFramePoints frame{TPoint{10, 10}, {110, 10}, {110, 60}, {10, 60}};
    Engine.DrawBitmap(frame, nullptr, cache, &picture, rebuild, false, psSolid, 1, Green);
    // The flag works both ways: the caller sets it when the cache is out of date, and DrawBitmap
    // clears it once the cache is prepared, here at the frame's size of 100 x 50.
    EXPECT_FALSE(rebuild);
    EXPECT_EQ(cache.Image.size(), QSize(100, 50));
    EXPECT_EQ(Canvas.Pixel(30, 30), Red);
    EXPECT_EQ(Canvas.Pixel(90, 30), Blue);
    EXPECT_EQ(Canvas.Pixel(60, 10), Green); // the frame's outline
    EXPECT_EQ(Canvas.Pixel(60, 9), clWhite);

    // Without the rebuild flag the cached image is drawn as it is.
    cache.Image.fill(qRgb(0, 255, 0));
    // The green fill marks the cache. If the picture were prepared again in spite of the cleared
    // flag, red would show at this point.
    Engine.DrawBitmap(frame, nullptr, cache, &picture, rebuild, false, psSolid, 1, clBlack);
    EXPECT_EQ(Canvas.Pixel(30, 30), Green);

    // A clip region limits the picture.
    TImageCanvas clipped(400, 400);
    Engine.SetCanvas(&clipped);
    const TRegion clip = TRegion::FromRect(0, 0, 50, 400);
    // The cache still holds the green mark, so it has to be prepared anew before red and blue can
    // be expected.
    rebuild = true;
    Engine.DrawBitmap(frame, &clip, cache, &picture, rebuild, false, psClear, 1, clBlack);
    EXPECT_EQ(clipped.Pixel(30, 30), Red);
    // x = 90 is inside the frame but right of the clip's edge at 50. The clear pen keeps the
    // frame's outline out of the test.
    EXPECT_EQ(clipped.Pixel(90, 30), clWhite);

    // Transparent: the bottom-left pixel's colour is left out.
    TImageCanvas transparent(400, 400, Green);
    Engine.SetCanvas(&transparent);
    rebuild = true;
    Engine.DrawBitmap(frame, nullptr, cache, &picture, rebuild, true, psClear, 1, clBlack);
    EXPECT_TRUE(cache.Transparent);
    // The bottom-left pixel is red, so the whole red half drops out and the green canvas shows
    // through.
    EXPECT_EQ(transparent.Pixel(30, 30), Green);
    EXPECT_EQ(transparent.Pixel(90, 30), Blue);

    // A turned frame turns the cache: 100 x 50 turned a quarter is 50 x 100.
    TImageCanvas turned(400, 400);
    Engine.SetCanvas(&turned);
    rebuild = true;
    Engine.DrawBitmap(TFramePoints{TPoint{200, 300}, {200, 200}, {250, 200}, {250, 300}}, nullptr, cache,
                      &picture, rebuild, false, psClear, 1, clBlack);
    // The frame's first side runs up the screen from (200, 300) to (200, 200), so the picture's
    // red left end is at the bottom and its blue right end at the top.
    EXPECT_EQ(cache.Image.size(), QSize(50, 100));
    EXPECT_EQ(turned.Pixel(225, 280), Red);
    EXPECT_EQ(turned.Pixel(225, 220), Blue);

    // Without a graphic nothing is drawn and the flag stays.
    TImageCanvas empty(400, 400);
    Engine.SetCanvas(&empty);
    rebuild = true;
    Engine.DrawBitmap(frame, nullptr, cache, nullptr, rebuild, false, psSolid, 1, clBlack);
    // Leaving the flag set means the cache is still prepared when a graphic arrives later;
    // clearing it here would leave an unprepared cache in use.
    EXPECT_TRUE(rebuild);
    EXPECT_EQ(Ink(empty, 0, 0, 399, 399), 0);
}

TEST_F(EngineTest, BitmapCacheStaysBoundedAndPrintingComposesOnTheBackground) {
    const TBitmapGraphic picture(RedBlue());
    TBitmapGraphic cache;
    bool rebuild = true;
    // A cache at the frame's size would be 40000 pixels wide. The height is checked as well,
    // because shrinking such a flat picture must not reduce it to no rows at all.
    Engine.DrawBitmap(TFramePoints{TPoint{0, 0}, {40000, 0}, {40000, 20}, {0, 20}}, nullptr, cache, &picture,
                      rebuild, false, psClear, 1, clBlack);
    EXPECT_LE(cache.Image.width(), 8192);
    EXPECT_GE(cache.Image.height(), 1);
    // Turned and far larger than the 400 x 400 canvas: the prepared picture stays near twice
    // the canvas's size (turning it at the frame's size would take seconds).
    rebuild = true;
    Engine.DrawBitmap(TFramePoints{TPoint{0, 0}, {30000, 30000}, {20000, 40000}, {-10000, 10000}}, nullptr,
                      cache, &picture, rebuild, false, psClear, 1, clBlack);
    // The frame's top side is about 42,400 long. The limit of 1200 is twice the canvas's 400 with
    // room for rounding and the turn.
    EXPECT_LE(std::max(cache.Image.width(), cache.Image.height()), 1200);

    auto background = std::make_unique<QImage>(400, 400, QImage::Format_RGB32);
    background->fill(qRgb(0, 255, 0));
    // The engine takes over the background image, which must have been filled before the move.
    // Empty conversions leave coordinates as they are.
    Engine.Attach(&Canvas, true, std::move(background), {}, {}, {}, {});
    ASSERT_NE(Engine.BackgroundBitmap(), nullptr);
    rebuild = true;
    const TFramePoints frame{TPoint{10, 100}, {110, 100}, {110, 150}, {10, 150}};
    Engine.DrawBitmap(frame, nullptr, cache, &picture, rebuild, true, psClear, 1, clBlack);
    EXPECT_EQ(Canvas.Pixel(30, 120), Green); // the transparent half shows the background
    EXPECT_EQ(Canvas.Pixel(90, 120), Blue);
    rebuild = true;
    Engine.DrawBitmap(frame, nullptr, cache, &picture, rebuild, false, psClear, 1, clBlack);
    // Without transparency the picture covers the background, red half included.
    EXPECT_EQ(Canvas.Pixel(30, 120), Red);
}

TEST(RotateImage, SizesAndCorners) {
    // Red fills the left two columns and blue the right two. The unequal sides, 4 and 2, make a
    // swapped width and height visible.
    QImage source(4, 2, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            source.setPixel(x, y, x < 2 ? qRgb(200, 0, 0) : qRgb(0, 0, 255));
    // The angle here is in radians, unlike the tenths of a degree that DrawEllipse and DrawText
    // take.
    const QImage quarter = TPCDrawEngine::RotateImage(source, pi / 2, false);
    EXPECT_EQ(quarter.size(), QSize(2, 4));
    // Counter-clockwise on screen: the right (blue) half goes up.
    EXPECT_EQ(QColor(quarter.pixel(0, 0)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(quarter.pixel(1, 3)), QColor(200, 0, 0));

    const QImage eighth = TPCDrawEngine::RotateImage(source, pi / 4, false);
    EXPECT_EQ(eighth.size(), QSize(4, 4)); // |2 sin| + |4 cos| = 4.24
    // Corners take the bottom-left pixel brightened by 100 a channel (capped), or the pixel
    // itself when transparent.
    EXPECT_EQ(QColor(eighth.pixel(0, 0)), QColor(255, 100, 100));
    // In a transparent picture the uncovered corners must have exactly the colour that is left out
    // when drawing, otherwise they would appear as triangles around the turned picture.
    EXPECT_EQ(QColor(TPCDrawEngine::RotateImage(source, pi / 4, true).pixel(0, 0)), QColor(200, 0, 0));
    // An empty image has no bottom-left pixel to read, so it must come back empty.
    EXPECT_TRUE(TPCDrawEngine::RotateImage(QImage(), 1.0, false).isNull());
}

TEST_F(EngineTest, TextAnchoredAndTurned) {
    TCanvasFont font;
    font.Name = QStringLiteral("DejaVu Sans");
    // The arguments after the font are the height, the width factor and the angle in tenths of a
    // degree.
    Engine.DrawText({100, 100}, QStringLiteral("HHH"), font, 20, 1.0, 0);
    int w = 0, h = 0;
    Engine.MeasureTextDevice(QStringLiteral("HHH"), font, 20, 1.0, 0, w, h);
    EXPECT_GT(w, 30);
    EXPECT_GE(h, 20);
    EXPECT_GT(Ink(Canvas, 100, 100, 100 + w, 100 + h), 40);
    // No ink left of or above (100, 100): the anchor is the top-left corner of level text.
    EXPECT_EQ(Ink(Canvas, 0, 0, 399, 99) + Ink(Canvas, 0, 0, 99, 399), 0);

    TImageCanvas turned(400, 400);
    Engine.SetCanvas(&turned);
    Engine.DrawText({100, 300}, QStringLiteral("HHH"), font, 20, 1.0, 900);
    // Turned by 900 the text runs up from its anchor, so width and height trade places: w pixels
    // upward from row 300 and h to the right of column 100.
    EXPECT_GT(Ink(turned, 100, 300 - w, 100 + h, 300), 40);
    EXPECT_EQ(Ink(turned, 0, 301, 399, 399) + Ink(turned, 0, 0, 99, 399), 0);

    // A height that converts to nothing still draws, one pixel high.
    TImageCanvas tiny(400, 400);
    Engine.SetCanvas(&tiny);
    // Only the conversion from world to device length is given, and it yields 0 for any height.
    // The empty ones change nothing, so the text still starts at (10, 10).
    Engine.Attach(&tiny, false, nullptr, {}, [](int32_t& l) { l = 0; }, {}, {});
    Engine.DrawText({10, 10}, QStringLiteral("HHH"), font, 20, 1.0, 0);
    EXPECT_EQ(tiny.Font().Height, 1);
}

TEST_F(EngineTest, TextWidthFactor) {
    TCanvasFont font;
    int natural = 0, wide = 0, narrow = 0, h = 0;
    const QString text = QStringLiteral("Amplificatore");
    Engine.MeasureTextDevice(text, font, 30, 1.0, 0, natural, h);
    Engine.MeasureTextDevice(text, font, 30, 2.0, 0, wide, h);
    Engine.MeasureTextDevice(text, font, 30, 0.5, 0, narrow, h);
    // Glyph widths are whole pixels and follow the factor only roughly, hence the wide tolerances.
    EXPECT_NEAR(double(wide) / natural, 2.0, 0.2);
    EXPECT_NEAR(double(narrow) / natural, 0.5, 0.1);
    // Nonsense factors draw at the natural width.
    int odd = 0;
    // NaN fails every ordered comparison, so a plain check for factors of zero or less would let
    // it pass.
    Engine.MeasureTextDevice(text, font, 30, std::nan(""), 0, odd, h);
    EXPECT_EQ(odd, natural);
    Engine.MeasureTextDevice(text, font, 30, -3, 0, odd, h);
    EXPECT_EQ(odd, natural);

    // The schematic's text never comes out wider than its factor asks.
    Engine.DrawRotatedText({10, 100}, text, font, 30, 0.5, 0);
    // The limit is half the natural width measured above. The blank area begins 3 pixels beyond
    // it, to allow for soft edges and rounding.
    const int limit = RoundToInt(natural * 0.5);
    EXPECT_EQ(Ink(Canvas, 10 + limit + 3, 90, 399, 150), 0);
    EXPECT_GT(Ink(Canvas, 10, 100, 10 + limit, 140), 50);
}

TEST_F(EngineTest, MeasureTextInFivesAtPointFourPixelsAUnit) {
    TCanvasFont font;
    int32_t w = 0, h = 0, dw = 0, dh = 0;
    for (const QString& text : {QStringLiteral("A"), QStringLiteral("Derivatore 4 uscite"), QString()}) {
        Engine.MeasureText(text, font, 17, 0, w, h);
        Engine.MeasureTextDevice(text, font, 17, 1.0, 0, dw, dh);
        EXPECT_EQ(w % 5, 0) << text.toStdString();
        EXPECT_EQ(h % 5, 0) << text.toStdString();
        // Widths are rounded up to a multiple of 5 and heights down. At 0.4 pixels a unit, 31
        // pixels are 77.5 units, which gives 80 as a width but 75 as a height.
        EXPECT_GE(w, RoundToInt(dw / 0.4)) << text.toStdString();
        EXPECT_LT(w, RoundToInt(dw / 0.4) + 5) << text.toStdString();
        EXPECT_LE(h, RoundToInt(dh / 0.4)) << text.toStdString();
        EXPECT_GT(h, RoundToInt(dh / 0.4) - 5) << text.toStdString();
    }
}

TEST_F(EngineTest, GripStyles) {
    struct TCase {
        int32_t Style;
        TPoint Inked, Blank;
    };
    // Grips of size 5 at (50, 50).
    const TCase cases[] = {
        {0, {46, 46}, {44, 50}},
        {1, {50, 45}, {45, 45}},
        {2, {55, 50}, {54, 54}},
        {3, {54, 54}, {54, 50}},
    };
    for (const TCase& k : cases) {
        TImageCanvas c(100, 100);
        Engine.SetCanvas(&c);
        // On a white canvas an inverting pen would not leave red, so the colour checks below also
        // show that the grip sets aside the mode chosen here.
        Engine.SetPenMode(pmXor); // grips always draw in copy mode
        Engine.DrawGrip(50, 50, Red, 5, k.Style);
        EXPECT_EQ(c.Pixel(50, 50), Red) << "style " << k.Style;
        EXPECT_EQ(c.Pixel(k.Inked.X, k.Inked.Y), Red) << "style " << k.Style;
        EXPECT_EQ(c.Pixel(k.Blank.X, k.Blank.Y), clWhite) << "style " << k.Style;
    }
    TImageCanvas c(100, 100);
    Engine.SetCanvas(&c);
    // A style outside 0 to 3 draws nothing at all.
    Engine.DrawGrip(50, 50, Red, 5, 7);
    EXPECT_EQ(Ink(c, 0, 0, 99, 99), 0);
}

TEST(EngineCanvas, OwnCanvasAndIdentityConversions) {
    TPCDrawEngine engine;
    TCanvas* own = &engine.Canvas();
    TImageCanvas other(10, 10);
    engine.SetCanvas(&other);
    EXPECT_EQ(&engine.Canvas(), &other);
    // A null canvas sends the engine back to the one it owns, so Canvas() refers to a real object
    // even when nothing is attached.
    engine.SetCanvas(nullptr);
    EXPECT_EQ(&engine.Canvas(), own);
    // Drawing on the own canvas is harmless.
    std::unique_ptr<TRegion> region;
    engine.DrawCircle({0, 0}, 5, region, bsSolid, Red, psSolid, 1, clBlack);
    // The region is built from the shape, whatever canvas is in use.
    EXPECT_TRUE(region);
    // Until conversions are attached, points and lengths pass through unchanged in both
    // directions, negative coordinates included.
    EXPECT_EQ(engine.ToDevice({7, -3}), (TPoint{7, -3}));
    EXPECT_EQ(engine.ToDeviceLength(12), 12);
    EXPECT_EQ(engine.ToWorld({7, -3}), (TPoint{7, -3}));
    EXPECT_EQ(engine.ToWorldLength(12), 12);
}
