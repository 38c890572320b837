// The draw box: scale limits, conversions at several scales and zero corners, page sizes and
// orientations, fitting and area zoom, layout and scroll bars, grid painting, snapping,
// guides dragged from the rulers, the guide trace, and the relay of surface events.

#include "DrawBox.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

// These three have equal red, green and blue bytes, so the byte order of TColor does not matter
// when they are compared with pixels.
constexpr TColor White = 0xFFFFFF;
constexpr TColor GridGrey = 0xC0C0C0;
constexpr TColor Surround = 0x808080;

// The default box: a drawing area of 800 x 600, page 1000 x 1000 units at 100 %: 400 x 400
// pixels centred at (200, 100) of the surface.
class DrawBox : public ::testing::Test {
protected:
    // Runs before each test body, so the application object is there before a box is created.
    void SetUp() override { EnsureViewGuiApplication(); }
    // A surface pixel as a panel point.
    QPoint At(TPCDrawBox& box, int x, int y) const { return box.SurfaceToPanel({x, y}); }
};

// ---- scale ---------------------------------------------------------------------------------

struct TScaleCase {
    int32_t Start;
    // "3001" and "0" are passed to SetScale; the words call the zoom method they match in the test
    // body.
    const char* Action;
    int32_t Want;
    // Whether OnScale must fire, once; a refused change fires nothing.
    bool Event;
};

class ScaleLimits : public DrawBox, public ::testing::WithParamInterface<TScaleCase> {};

// A step that would leave the range is refused whole and not cut off at the limit. Zooming in adds
// 10: 2990 becomes 3000, but 2995 stays 2995 because 3005 is too large. Zooming out from 11 gives
// 1, and from 10 it would give 0, so 10 stays.
TEST_P(ScaleLimits, StaysWithinOneTo3000) {
    const TScaleCase c = GetParam();
    TPCDrawBox box;
    box.SetScale(c.Start);
    ASSERT_EQ(box.Scale(), c.Start);
    int events = 0;
    // Connected only after the starting scale is set, so the count holds just the events of the
    // action under test.
    box.OnScale = [&](QObject* sender) {
        EXPECT_EQ(sender, &box);
        ++events;
    };
    const QString action = c.Action;
    if (action == "3001") box.SetScale(3001);
    if (action == "0") box.SetScale(0);
    if (action == "in") box.ZoomIn();
    if (action == "out") box.ZoomOut();
    if (action == "actual") box.ActualSize();
    EXPECT_EQ(box.Scale(), c.Want);
    EXPECT_EQ(events, c.Event ? 1 : 0);
    // At 100 % a millimetre takes 4 pixels, so 110 % gives 4.4. A refused change must leave this
    // value alone as well.
    EXPECT_DOUBLE_EQ(box.PixelsPerMM(), c.Want / 100.0 * 4.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleLimits,
    ::testing::Values(TScaleCase{100, "3001", 100, false}, TScaleCase{100, "0", 100, false},
                      TScaleCase{2995, "in", 2995, false}, TScaleCase{10, "out", 10, false},
                      TScaleCase{11, "out", 1, true}, TScaleCase{100, "in", 110, true},
                      TScaleCase{2990, "in", 3000, true}, TScaleCase{250, "actual", 100, true}));

// ---- conversions ---------------------------------------------------------------------------

struct TConversionCase {
    // The two directions are separate cases: Pixels goes to WantUnits and Units goes to
    // WantPixels. They are not round trips.
    int32_t Scale;
    int32_t Pixels, WantUnits;
    int32_t Units, WantPixels;
};

class Conversions : public DrawBox, public ::testing::WithParamInterface<TConversionCase> {};

// Ten units make a millimetre, so at 100 % a pixel is 2.5 units and a unit 0.4 pixels. Halves go
// to the even neighbour: 1 pixel gives 2 units, 3 pixels give 7.5 and so 8. Converting there and
// back can lose the value, since 1 unit becomes 0 pixels.
TEST_P(Conversions, RoundHalfToEven) {
    const TConversionCase c = GetParam();
    TPCDrawBox box;
    box.SetScale(c.Scale);
    int32_t units = c.Pixels;
    // Both conversions overwrite their argument, so each gets a variable of its own.
    box.PixelsToDrawing(units);
    EXPECT_EQ(units, c.WantUnits);
    int32_t pixels = c.Units;
    box.DrawingToPixels(pixels);
    EXPECT_EQ(pixels, c.WantPixels);
}

// At 250 % a unit is exactly one pixel, so nothing is rounded. At 1 % a pixel covers 250 units and
// 25 units are only 0.1 pixel, which gives 0. At 3000 % a unit takes 12 pixels, so 100 pixels are
// 8.33 units and give 8.
INSTANTIATE_TEST_SUITE_P(Cases, Conversions,
                         ::testing::Values(TConversionCase{100, 1, 2, 1, 0},   // 2.5 -> 2, 0.4 -> 0
                                           TConversionCase{100, 3, 8, 25, 10}, // 7.5 -> 8
                                           TConversionCase{100, 5, 12, 5, 2},  // 12.5 -> 12
                                           TConversionCase{50, 1, 5, 13, 3},   // 2.6 -> 3
                                           TConversionCase{250, 3, 3, 25, 25},
                                           TConversionCase{3000, 1, 0, 1, 12}, // 0.083 -> 0
                                           TConversionCase{3000, 100, 8, 25, 300},
                                           TConversionCase{1, 1, 250, 1000, 4},
                                           TConversionCase{1, 3, 750, 25, 0}));

struct TZeroCase {
    // The pair names the page corner where the drawing's origin lies.
    THorzZero Horizontal;
    TVertZero Vertical;
    int Px, Py;   // relative to the page's left/top corner, in page pixels (0 or 400)
    int32_t X, Y; // drawing units
};

class ZeroCorners : public DrawBox, public ::testing::WithParamInterface<TZeroCase> {};

// Each axis is counted from its zero side towards the opposite one. For the pixel (100, 300) of
// the 400 x 400 page with the zero at the bottom left, x is 100 * 2.5 = 250 and y is (400 - 300) *
// 2.5 = 250. With the zero at the top right it is (400 - 100) * 2.5 = 750 and 300 * 2.5 = 750.
TEST_P(ZeroCorners, PageCornersMapToTheOriginAndFarCorner) {
    const TZeroCase c = GetParam();
    TPCDrawBox box;
    box.SetHorizontalZero(c.Horizontal);
    box.SetVerticalZero(c.Vertical);
    // Moving the zero corner changes the coordinates, not the place of the page: (800 - 400) / 2 =
    // 200 and (600 - 400) / 2 = 100 hold for each case.
    ASSERT_EQ(box.PageOffsetX(), 200);
    ASSERT_EQ(box.PageOffsetY(), 100);
    int32_t x = box.PageOffsetX() + c.Px, y = box.PageOffsetY() + c.Py;
    box.ScreenToDrawing(x, y);
    EXPECT_EQ(x, c.X);
    EXPECT_EQ(y, c.Y);
    // The way back is exact here because the chosen pixels fall on whole units.
    box.DrawingToScreen(x, y);
    EXPECT_EQ(x, box.PageOffsetX() + c.Px);
    EXPECT_EQ(y, box.PageOffsetY() + c.Py);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZeroCorners,
                         ::testing::Values(TZeroCase{vzLeft, vzBottom, 0, 400, 0, 0},
                                           TZeroCase{vzLeft, vzBottom, 400, 0, 1000, 1000},
                                           TZeroCase{vzLeft, vzBottom, 100, 300, 250, 250},
                                           TZeroCase{vzLeft, vzTop, 0, 0, 0, 0},
                                           TZeroCase{vzLeft, vzTop, 0, 400, 0, 1000},
                                           TZeroCase{vzRight, vzBottom, 400, 400, 0, 0},
                                           TZeroCase{vzRight, vzTop, 400, 0, 0, 0},
                                           TZeroCase{vzRight, vzTop, 100, 300, 750, 750}));

// ---- page ----------------------------------------------------------------------------------

struct TPageCase {
    TPageOrient Orient;
    TPageLayout Layout;
    // The size expected after the orientation is applied, in tenths of a millimetre: A4 upright is
    // 2100 x 2970.
    int32_t Width, Height;
};

class PageSizes : public DrawBox, public ::testing::WithParamInterface<TPageCase> {};

// The orientation is set first, so choosing a layout must give its sides already turned: A6 is 740
// x 1050 upright and comes out as 1050 x 740 in landscape. plCustom brings no size of its own and
// leaves the default 1000 x 1000.
TEST_P(PageSizes, LayoutInOrientation) {
    const TPageCase c = GetParam();
    TPCDrawBox box;
    box.SetPageOrient(c.Orient);
    box.SetPageLayout(c.Layout);
    EXPECT_EQ(box.WorkWidth(), c.Width);
    EXPECT_EQ(box.WorkHeight(), c.Height);
    EXPECT_EQ(box.PageLayout(), c.Layout);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageSizes,
    ::testing::Values(TPageCase{poPortrait, plA4, 2100, 2970}, TPageCase{poLandscape, plA4, 2970, 2100},
                      TPageCase{poLandscape, plA6, 1050, 740}, TPageCase{poPortrait, plA3, 2970, 4210},
                      TPageCase{poLandscape, plA2, 5940, 4210}, TPageCase{poPortrait, plA0, 8410, 11890},
                      TPageCase{poLandscape, plLetter, 2790, 2150},
                      TPageCase{poPortrait, plTabloid, 2790, 4310}, TPageCase{poPortrait, plB5, 1760, 2500},
                      TPageCase{poPortrait, plCustom, 1000, 1000}));

// Changing the orientation exchanges width and height and keeps the named layout. Setting a side
// by hand does the reverse: it drops the name to custom and derives the orientation from the two
// sides.
TEST_F(DrawBox, OrientationSwapsTheSidesAndWorkSizesMakeTheLayoutCustom) {
    TPCDrawBox box;
    box.SetPageLayout(plA4);
    box.SetPageOrient(poLandscape);
    EXPECT_EQ(box.WorkWidth(), 2970);
    EXPECT_EQ(box.WorkHeight(), 2100);
    box.SetPageOrient(poLandscape); // already landscape: no swap
    EXPECT_EQ(box.WorkWidth(), 2970);
    box.SetPageOrient(poPortrait);
    EXPECT_EQ(box.WorkWidth(), 2100);
    EXPECT_EQ(box.PageLayout(), plA4);

    // The sides go from 2100 x 2970 to 2100 x 2000 and then to 2000 x 2000. Only a height greater
    // than the width counts as portrait, as the 2500 below shows.
    box.SetWorkHeight(2000);
    box.SetWorkWidth(2000); // equal sides count as landscape
    EXPECT_EQ(box.PageLayout(), plCustom);
    EXPECT_EQ(box.PageOrient(), poLandscape);
    box.SetWorkHeight(2500);
    EXPECT_EQ(box.PageOrient(), poPortrait);
    // A stored value outside the table is taken as custom and keeps the size.
    box.SetPageLayout(static_cast<TPageLayout>(42));
    EXPECT_EQ(box.PageLayout(), plCustom);
    EXPECT_EQ(box.WorkWidth(), 2000);
}

// ---- fit and area zoom ---------------------------------------------------------------------

TEST_F(DrawBox, FitToWindowTakesTheSmallerScale) {
    TPCDrawBox box;
    box.SetScrollBars(false);
    SetAreaSize(box, 500, 400);
    ASSERT_EQ(box.SurfaceSize(), QSize(500, 400));
    // The page is 400 pixels square at 100 %, so 500 x 400 would allow 125 and 100 percent, less
    // one each. That single percent matters, because a page exactly as large as the area counts as
    // not fitting.
    box.FitToWindow(); // sx 124, sy 99
    EXPECT_EQ(box.Scale(), 99);

    box.SetWorkWidth(2000);
    box.SetWorkHeight(1000);
    SetAreaSize(box, 800, 600);
    // The page now takes 800 x 400 pixels at 100 %, so this time the width decides.
    box.ZoomToFit(); // sx 99, sy 149
    EXPECT_EQ(box.Scale(), 99);

    // With scroll bars the fit counts what they leave of the surface.
    TPCDrawBox barred;
    SetAreaSize(barred, 500, 400); // 400 pixels high: the vertical bar shows
    ASSERT_TRUE(barred.VerticalBarShown());
    // The vertical bar narrows the surface to 482 pixels, which still allows more than the height
    // does, so the height decides again.
    barred.FitToWindow();
    EXPECT_EQ(barred.Scale(), 99);
}

// The scale is chosen from the tighter side of the rectangle, then the scroll bars are set so that
// its upper left corner lands at the page margin of 5 pixels.
TEST_F(DrawBox, ZoomToRectBringsTheCornerToTheViewCorner) {
    TPCDrawBox box;
    box.SetPageOrient(poLandscape);
    box.SetPageLayout(plA4);                  // 2970 x 2100
    box.ZoomToRect({1000, 1000, 1500, 1500}); // top and bottom given the wrong way round
    EXPECT_EQ(box.Scale(), 282);              // min(382, 282)
    // ZoomToRect must end with painting enabled, since a bar change moves the page only then.
    EXPECT_TRUE(box.PaintEnabled);
    ASSERT_TRUE(box.HorizontalBarShown());
    ASSERT_TRUE(box.VerticalBarShown());
    // At 282 % a unit takes 1.128 pixels, so x 1000 lies 1128 pixels into the page. Vertically the
    // corner is 2100 - 1500 = 600 units below the page top: 676.8 pixels, rounded to 677.
    EXPECT_EQ(box.HorizontalBar().Position(), 1128);
    EXPECT_EQ(box.VerticalBar().Position(), 677);
    // With the zero at the bottom left, the upper left corner has the larger y, hence 1500 and not
    // 1000.
    int32_t x = 1000, y = 1500;
    box.DrawingToScreen(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);

    // A rectangle without width or height is refused.
    box.ZoomToRect({700, 700, 700, 900});
    EXPECT_EQ(box.Scale(), 282);
}

// ---- layout --------------------------------------------------------------------------------

struct TLayoutCase {
    // The size of the drawing area in pixels, before any scroll bar takes its strip. WorkW and
    // WorkH are in drawing units, 0.4 pixels each at the default scale.
    int AreaW, AreaH;
    int32_t WorkW, WorkH;
    bool ScrollBars;
    bool WantH, WantV;
    int32_t WantOffsetX, WantOffsetY; // -1: not checked
};

class Layout : public DrawBox, public ::testing::WithParamInterface<TLayoutCase> {};

// A page smaller than the area is centred; one as large or larger starts at a margin of 5 pixels
// and gets a bar if bars are allowed. At width 401 the 400 pixel page still fits and its offset is
// 0, half of the one spare pixel cut off. With a vertical bar the page is centred in what is left:
// (800 - 18 - 400) / 2 = 191.
TEST_P(Layout, CentresOrScrollsThePage) {
    const TLayoutCase c = GetParam();
    TPCDrawBox box;
    box.SetScrollBars(c.ScrollBars);
    box.SetWorkWidth(c.WorkW);
    box.SetWorkHeight(c.WorkH);
    SetAreaSize(box, c.AreaW, c.AreaH);
    EXPECT_EQ(box.HorizontalBarShown(), c.WantH);
    EXPECT_EQ(box.VerticalBarShown(), c.WantV);
    if (c.WantOffsetX >= 0) {
        EXPECT_EQ(box.PageOffsetX(), c.WantOffsetX);
    }
    if (c.WantOffsetY >= 0) {
        EXPECT_EQ(box.PageOffsetY(), c.WantOffsetY);
    }
    const QSize s = box.SurfaceSize();
    // A bar along the bottom costs height and one at the side costs width, so each extent depends
    // on the other axis' bar.
    EXPECT_EQ(s.width(), c.AreaW - (c.WantV ? ScrollStripThickness : 0));
    EXPECT_EQ(s.height(), c.AreaH - (c.WantH ? ScrollStripThickness : 0));
    if (c.WantH) {
        // The extra 10 pixels are the margin of 5 on both sides. For 3000 units that makes 1200 +
        // 10 = 1210.
        EXPECT_EQ(box.HorizontalBar().Max(), box.PagePixelWidth() + 10);
        EXPECT_EQ(box.HorizontalBar().PageSize(), uint32_t(s.width()));
        EXPECT_EQ(box.HorizontalBar().SmallChange(), 20);
        EXPECT_EQ(box.HorizontalBar().LargeChange(), 80);
        EXPECT_EQ(box.HorizontalBar().Min(), 0);
    }
    if (c.WantV) {
        EXPECT_EQ(box.VerticalBar().PageSize(), uint32_t(s.height()));
    }
    // The corner square is left over only where two strips meet, so with one bar or none it must
    // be empty.
    EXPECT_EQ(!box.CornerBounds().isEmpty(), c.WantH && c.WantV);
}

// The last case depends on order. 1100 units are 440 pixels, too high for 400, so the vertical bar
// comes first; the 800 pixel page then meets 810 - 18 = 792 and needs the horizontal one. Testing
// the width only once, before the vertical bar is known, would miss it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    ::testing::Values(TLayoutCase{800, 600, 1000, 1000, true, false, false, 200, 100}, // centred
                      TLayoutCase{400, 600, 1000, 1000, true, true, false, 5, -1},     // exactly as wide
                      TLayoutCase{401, 600, 1000, 1000, true, false, false, 0, -1},
                      TLayoutCase{800, 400, 1000, 1000, true, false, true, 191, 5}, // exactly as high
                      TLayoutCase{300, 300, 1000, 1000, false, false, false, 5, 5}, // no bars allowed
                      TLayoutCase{800, 600, 3000, 3000, true, true, true, 5, 5},
                      // The vertical bar takes 18 pixels, after which the page no longer fits
                      // across: the horizontal bar shows too.
                      TLayoutCase{810, 400, 2000, 1100, true, true, true, 5, 5}));

// The bar's position is subtracted from the margin of 5, so position 150 puts the page's left edge
// at 5 - 150 = -145.
TEST_F(DrawBox, ScrollingMovesThePageWhenPaintingIsEnabled) {
    TPCDrawBox box;
    box.SetWorkWidth(5000);
    ASSERT_TRUE(box.HorizontalBarShown());
    // The bar itself takes the new position; only the page stays where it is while painting is
    // off.
    box.HorizontalBar().SetPosition(100);
    EXPECT_EQ(box.PageOffsetX(), 5); // PaintEnabled is off in a plain box
    box.PaintEnabled = true;
    box.HorizontalBar().SetPosition(150);
    EXPECT_EQ(box.PageOffsetX(), -145);
    int32_t x = 0, y = 0;
    box.ScreenToDrawing(x, y);
    EXPECT_EQ(x, 362); // 145 pixels: 362.5 units, to the even neighbour
}

// ---- painting ------------------------------------------------------------------------------

TEST_F(DrawBox, GridLinesInsideThePageOnly) {
    TPCDrawBox box;
    box.PaintSurface(&box.Surface());
    const QImage& image = box.Bitmap();
    // Turns a QImage pixel into the byte order of TColor, so it can be compared with the constants
    // above.
    auto pixel = [&](int x, int y) { return QColorToColor(QColor::fromRgb(image.pixel(x, y))); };
    // Vertical lines at 50 .. 950 units: every 20 pixels from the page's left edge at 200.
    for (int i = 1; i <= 19; ++i)
        EXPECT_EQ(pixel(200 + 20 * i, 310), GridGrey) << i;
    // Row 310 is 190 pixels above the page bottom, between two horizontal lines, so only vertical
    // lines can show in it. Column 210 plays the same part for the checks of horizontal lines
    // below.
    EXPECT_EQ(pixel(210, 310), White);
    EXPECT_EQ(pixel(200, 310), clBlack); // the outline, no grid on the edge
    // The page covers the pixels 200 to 599, so its right outline is at 599 and the surround
    // starts at 600.
    EXPECT_EQ(pixel(599, 310), clBlack);
    EXPECT_EQ(pixel(600, 310), Surround);
    // Horizontal lines measured from the bottom edge at 500.
    EXPECT_EQ(pixel(210, 480), GridGrey);
    EXPECT_EQ(pixel(210, 470), White);
    EXPECT_EQ(pixel(100, 300), Surround);

    // No PaintSurface follows: the setter itself must bring the bitmap up to date. The pixel lay
    // on the first grid line before.
    box.SetGrids(false);
    EXPECT_EQ(QColorToColor(QColor::fromRgb(box.Bitmap().pixel(220, 310))), White);
}

TEST_F(DrawBox, InchGridIsDrawnInSixtyFourthsButSnapsInUnits) {
    TPCDrawBox box;
    box.SetRulerSystem(rsWhitworth);
    box.SetGridStep(64); // drawn every 127 units: 50.8 pixels
    box.PaintSurface(&box.Surface());
    auto pixel = [&](int x, int y) { return QColorToColor(QColor::fromRgb(box.Bitmap().pixel(x, y))); };
    EXPECT_EQ(pixel(200 + 51, 310), GridGrey);
    EXPECT_EQ(pixel(200 + 102, 310), GridGrey);
    EXPECT_EQ(pixel(200 + 152, 310), GridGrey);
    EXPECT_EQ(pixel(200 + 26, 310), White); // where a 64-unit grid would be
    box.SetSnapToGrids(true);
    // 70 is 6 from 64, and 120 is 8 from 128 but 56 from 64. Multiples of 127 would have given
    // other results.
    int32_t x = 70, y = 120;
    box.SnapPoint(x, y);
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 128);
}

// The outline is black by default and would vanish on a black page, so it switches to white. Again
// the setter alone must repaint the bitmap.
TEST_F(DrawBox, BlackPageIsOutlinedInWhite) {
    TPCDrawBox box;
    box.SetBackGround(clBlack);
    EXPECT_EQ(QColorToColor(QColor::fromRgb(box.Bitmap().pixel(200, 150))), White);
    EXPECT_EQ(QColorToColor(QColor::fromRgb(box.Bitmap().pixel(205, 150))), clBlack);
}

// ---- snapping ------------------------------------------------------------------------------

class TFigurePointBox : public TPCDrawBox {
public:
    // While false, no figure point is offered and the coordinates are left as they came in.
    bool HasPoint = false;
    TPoint Point;
    // Answers with the fixed point however far it is from the mouse. Whether it is near enough,
    // and nearer than grid or guide, is left to SnapPoint, which is what the cases test.
    bool NearestFigurePoint(int32_t& x, int32_t& y) override {
        if (!HasPoint) return false;
        x = Point.X;
        y = Point.Y;
        return true;
    }
};

struct TSnapCase {
    const char* Name;
    // Which kinds of snapping are switched on. Guides and the figure point exist in the box even
    // when their switch is off.
    bool Grids, Guides, Figure;
    int32_t GridStep;
    // Guides in the order they are added, which settles a tie between two of them.
    std::vector<TGuideLine> GuideList;
    TPoint FigurePoint;
    TPoint In, Want;
};

class Snapping : public DrawBox, public ::testing::WithParamInterface<TSnapCase> {};

// Places guides by dragging them from the rulers at the surface pixels of their positions.
void AddGuide(TPCDrawBox& box, const TGuideLine& g) {
    // Both coordinates get the position because only the one across the guide is used; the other
    // is replaced by a fixed pixel.
    int32_t x = g.Position, y = g.Position;
    box.DrawingToScreen(x, y);
    // Panel points on the rulers: the top ruler yields horizontal guides, the left one vertical
    // guides.
    const QPoint from = g.IsHorizontal ? QPoint(400, 10) : QPoint(10, 300);
    const QPoint to = box.SurfaceToPanel(g.IsHorizontal ? QPoint(300, y) : QPoint(x, 300));
    DragFromTo(box, from, to);
}

// Each axis goes to its nearest candidate closer than the tolerance. On a tie the grid comes
// before guides and figure points, and among guides the first one added wins.
TEST_P(Snapping, GridAgainstGuideAgainstFigurePoint) {
    const TSnapCase c = GetParam();
    TFigurePointBox box;
    box.SetScale(250); // 10 pixels a millimetre: every unit has its own pixel; tolerance 12
    box.SetWorkWidth(1000);
    box.SetGridStep(c.GridStep);
    for (const TGuideLine& g : c.GuideList)
        AddGuide(box, g);
    ASSERT_EQ(box.Guides().size(), c.GuideList.size());
    // Guides are placed through pixels, so they hit their exact positions only because a unit
    // equals a pixel at this scale. Checking here keeps a misplaced guide from looking like a
    // snapping error.
    for (size_t i = 0; i < c.GuideList.size(); ++i)
        ASSERT_EQ(box.Guides()[i]->Position, c.GuideList[i].Position);
    box.SetSnapToGrids(c.Grids);
    box.SetSnapToGuides(c.Guides);
    box.SetSnapToNearPoint(c.Figure);
    // The point is on offer in every case; SetSnapToNearPoint alone decides whether it counts.
    box.HasPoint = true;
    box.Point = c.FigurePoint;
    // The cases are built around this number, so a changed tolerance stops the test here.
    ASSERT_EQ(box.SnapTolerance(), 12);
    int32_t x = c.In.X, y = c.In.Y;
    box.SnapPoint(x, y);
    EXPECT_EQ(x, c.Want.X) << c.Name;
    EXPECT_EQ(y, c.Want.Y) << c.Name;
}

// Some distances worked out: x 103 is 3 from the grid at 100 and 3 from a guide at 106, so the
// grid takes it, while a guide at 105 is only 2 away and wins. With step 80, x 92 is exactly 12
// from 80 and stays, but y 170 is 10 from 160 and moves. At (3, 998) the page edges are close
// enough, but 0 and 1000 are not grid lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, Snapping,
    ::testing::Values(
        TSnapCase{"grid wins a tie with a guide",
                  true,
                  true,
                  false,
                  50,
                  {{false, 106}},
                  {},
                  {103, 500},
                  {100, 500}},
        TSnapCase{"closer guide wins", true, true, false, 50, {{false, 105}}, {}, {103, 500}, {105, 500}},
        TSnapCase{"figure point at the grid's distance loses",
                  true,
                  false,
                  true,
                  50,
                  {},
                  {106, 900},
                  {103, 497},
                  {100, 500}},
        TSnapCase{"closer figure point wins",
                  true,
                  true,
                  true,
                  50,
                  {{false, 105}},
                  {104, 498},
                  {103, 497},
                  {104, 498}},
        TSnapCase{"exactly the tolerance is not taken", true, false, false, 80, {}, {}, {92, 170}, {92, 160}},
        TSnapCase{
            "x to a guide, y to the grid", true, true, false, 50, {{false, 333}}, {}, {330, 103}, {333, 100}},
        TSnapCase{
            "horizontal guide takes y", false, true, false, 50, {{true, 612}}, {}, {330, 607}, {330, 612}},
        TSnapCase{"first of equal guides",
                  false,
                  true,
                  false,
                  50,
                  {{false, 410}, {false, 400}},
                  {},
                  {405, 0},
                  {410, 0}},
        TSnapCase{"page edges are no grid lines", true, false, false, 50, {}, {}, {3, 998}, {3, 998}},
        TSnapCase{
            "nothing on", false, false, false, 50, {{false, 101}}, {101, 101}, {100, 100}, {100, 100}}));

// Writes each surface operation into Log in the order it arrives, with the coordinates the box
// passes on in drawing units. The two switches let a test turn a press into a drag and decide
// whether the drag is accepted.
class TRecordingBox : public TPCDrawBox {
public:
    QStringList Log;
    QString Point(int32_t x, int32_t y) const { return QStringLiteral("(%1,%2)").arg(x).arg(y); }
    // Read on each drag step. It can only set accept to true; otherwise the value the box passed
    // in stays.
    bool AcceptDrags = false;
    bool DragOnPress = false;

    void SurfacePush(QObject* sender, Qt::MouseButton, Qt::KeyboardModifiers, int32_t x, int32_t y) override {
        EXPECT_EQ(sender, this);
        Log << "SurfacePush" + Point(x, y);
        // With false the drag stays pending until the mouse has moved far enough; a press without
        // that movement remains a click.
        if (DragOnPress) Surface().BeginDrag(false);
    }
    void SurfaceTrace(QObject*, Qt::KeyboardModifiers, int32_t x, int32_t y) override {
        Log << "SurfaceTrace" + Point(x, y);
    }
    void SurfacePull(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t x, int32_t y) override {
        Log << "SurfacePull" + Point(x, y);
    }
    void SurfaceDragDrop(QObject*, QObject* source, int32_t x, int32_t y) override {
        Log << "SurfaceDragDrop" + Point(x, y);
    }
    void SurfaceDragOver(QObject*, QObject* source, int32_t x, int32_t y, TDragState state,
                         bool& accept) override {
        // Indexed by the value of TDragState, so the names must keep the order of that
        // enumeration.
        const char* names[] = {"Enter", "Leave", "Move"};
        Log << QStringLiteral("SurfaceDragOver.%1").arg(names[int(state)]) + Point(x, y);
        if (AcceptDrags) accept = true;
    }
    void SurfaceDragEnd(QObject*, QObject* target, int32_t x, int32_t y) override {
        // The target tells whether the drop was taken: it is the surface after an accepted drop
        // and something else after a refused one.
        Log << QStringLiteral("SurfaceDragEnd.%1").arg(target == &Surface() ? "surface" : "none");
    }
    void SurfaceDragStart(QObject*, QObject*&) override { Log << "SurfaceDragStart"; }
    void SurfaceClick(QObject*) override { Log << "SurfaceClick"; }
    void SurfaceDblClick(QObject*) override { Log << "SurfaceDblClick"; }
    void SurfaceLeave(QObject*) override { Log << "SurfaceLeave"; }
};

// Points are passed on raw in modes 0 and 1 and snapped in 4 and 5. Mode 0 has an exception while
// a drag is under way, which the second half tests.
TEST_F(DrawBox, MouseModeDecidesWhetherMousePointsSnap) {
    struct {
        uint8_t Mode;
        bool WantSnapped;
    } const table[] = {{0, false}, {1, false}, {4, true}, {5, true}};
    for (const auto& row : table) {
        // A new box for each row, so its log starts empty and holds this click alone.
        TRecordingBox box;
        box.SetSnapToGrids(true);
        box.SetMouseMode(row.Mode);
        // Surface pixel (212, 388): 30, 280 units; the grid pulls x to 50 (20 away).
        ClickAt(box, At(box, 212, 388));
        const QString want = row.WantSnapped ? "SurfacePush(50,300)" : "SurfacePush(30,280)";
        EXPECT_TRUE(box.Log.contains(want)) << int(row.Mode) << ": " << box.Log.join(' ').toStdString();
    }
    // In select mode the points snap while the surface is dragged.
    TRecordingBox box;
    box.SetSnapToGrids(true);
    box.DragOnPress = true;
    box.AcceptDrags = true;
    // The press is logged raw because the drag has not begun yet. At x 252 the mouse is 52 pixels
    // into the page, 130 units, and the drag step reports it snapped to 150; y goes from 280 to
    // 300.
    DragFromTo(box, At(box, 212, 388), At(box, 252, 388));
    EXPECT_TRUE(box.Log.contains("SurfacePush(30,280)"));
    EXPECT_TRUE(box.Log.contains("SurfaceDragOver.Move(150,300)")) << box.Log.join(' ').toStdString();
}

// ---- surface events ------------------------------------------------------------------------

TEST_F(DrawBox, EventsFireBeforeTheVirtualOperations) {
    TRecordingBox box;
    box.OnSurfacePush = [&](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        EXPECT_EQ(s, &box);
        box.Log << "OnSurfacePush" + box.Point(x, y);
    };
    box.OnSurfacePull = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        box.Log << "OnSurfacePull" + box.Point(x, y);
    };
    box.OnSurfaceTrace = [&](QObject*, Qt::KeyboardModifiers, int x, int y) {
        box.Log << "OnSurfaceTrace" + box.Point(x, y);
    };
    box.OnSurfaceClick = [&](QObject*) { box.Log << "OnSurfaceClick"; };
    box.OnSurfaceDblClick = [&](QObject*) { box.Log << "OnSurfaceDblClick"; };
    box.OnSurfaceLeave = [&](QObject*) { box.Log << "OnSurfaceLeave"; };

    const QPoint p = At(box, 240, 400); // 100, 250 units
    box.InputMouseMove(Qt::NoModifier, p);
    box.InputMouseDown(Qt::LeftButton, Qt::NoModifier, p);
    box.InputMouseUp(Qt::LeftButton, Qt::NoModifier, p);
    // The last argument marks the second press of a double click.
    box.InputMouseDown(Qt::LeftButton, Qt::NoModifier, p, true);
    box.InputMouseUp(Qt::LeftButton, Qt::NoModifier, p);
    box.InputMouseMove(Qt::NoModifier, QPoint(10, 200)); // onto the left ruler
    // The whole log is compared, so an extra event fails as well. A click is reported at the
    // release, before the pull. The second press reports the double click before its push, and its
    // release brings no further click.
    EXPECT_EQ(box.Log,
              (QStringList{"OnSurfaceTrace(100,250)", "SurfaceTrace(100,250)", "OnSurfacePush(100,250)",
                           "SurfacePush(100,250)", "OnSurfaceClick", "SurfaceClick", "OnSurfacePull(100,250)",
                           "SurfacePull(100,250)", "OnSurfaceDblClick", "SurfaceDblClick",
                           "OnSurfacePush(100,250)", "SurfacePush(100,250)", "OnSurfacePull(100,250)",
                           "SurfacePull(100,250)", "OnSurfaceLeave", "SurfaceLeave"}));
}

// Once pressed, the surface keeps getting moves and the release even over a ruler, with
// coordinates that run on past the page. The leave is reported too.
TEST_F(DrawBox, APressedSurfaceKeepsTheMouseOutsideItsBounds) {
    TRecordingBox box;
    box.InputMouseMove(Qt::NoModifier, At(box, 240, 400));
    box.InputMouseDown(Qt::LeftButton, Qt::NoModifier, At(box, 240, 400));
    box.InputMouseMove(Qt::NoModifier, At(box, -20, 400)); // over the left ruler
    box.InputMouseUp(Qt::LeftButton, Qt::NoModifier, At(box, -20, 400));
    // -20 pixels from the surface: 220 pixels left of the page = -550 units.
    EXPECT_TRUE(box.Log.contains("SurfaceTrace(-550,250)")) << box.Log.join(' ').toStdString();
    EXPECT_TRUE(box.Log.contains("SurfacePull(-550,250)"));
    EXPECT_FALSE(box.Log.contains("SurfaceClick")); // released outside: no click
    EXPECT_TRUE(box.Log.contains("SurfaceLeave"));
}

// The end of the log tells the outcomes apart. Leave always comes before the drop or the end; a
// drop is reported only when the drag was accepted over the surface. The pixel (300, 400) is 100
// pixels from the left and from the bottom of the page, so 250 units each way.
TEST_F(DrawBox, SurfaceDragDroppedOnTheSurfaceOrElsewhere) {
    struct {
        QPoint To;
        bool Accept;
        // Only the last entries are compared, since the number of steps before them depends on how
        // DragFromTo moves the mouse.
        QStringList WantTail;
    } const table[] = {
        {QPoint(300, 400),
         true,
         {"SurfaceDragOver.Leave(250,250)", "SurfaceDragDrop(250,250)", "SurfaceDragEnd.surface"}},
        {QPoint(300, 400), false, {"SurfaceDragOver.Leave(250,250)", "SurfaceDragEnd.none"}},
        {QPoint(-20, 400), true, {"SurfaceDragOver.Leave(-550,250)", "SurfaceDragEnd.none", "SurfaceLeave"}},
    };
    // Each row has its own box, so no drag state or log entry carries over.
    for (const auto& row : table) {
        TRecordingBox box;
        box.DragOnPress = true;
        box.AcceptDrags = row.Accept;
        DragFromTo(box, At(box, 240, 400), At(box, row.To.x(), row.To.y()));
        ASSERT_GE(box.Log.size(), 3);
        EXPECT_EQ(box.Log.mid(box.Log.size() - row.WantTail.size()), row.WantTail)
            << box.Log.join(' ').toStdString();
        const int start = int(box.Log.indexOf("SurfaceDragStart"));
        // The press must come before the start of the drag, so the index has to be above 0. A
        // missing entry gives -1 and fails here before the log is indexed with it.
        ASSERT_GT(start, 0);
        // Every step over the surface reaches SurfaceTrace before SurfaceDragOver.
        EXPECT_TRUE(box.Log[start + 1].startsWith("SurfaceTrace"));
        EXPECT_TRUE(box.Log[start + 2].startsWith("SurfaceDragOver.Enter"));
    }
}

// The mouse moves just 3 and 2 pixels, which does not start the pending drag, so the release
// arrives as a normal pull.
TEST_F(DrawBox, APressThatNeverMovesFarEnoughIsAnOrdinaryClick) {
    TRecordingBox box;
    box.DragOnPress = true;
    DragFromTo(box, At(box, 240, 400), At(box, 243, 402));
    EXPECT_FALSE(box.Log.contains("SurfaceDragStart"));
    EXPECT_TRUE(box.Log.last().startsWith("SurfacePull"));
}

// ---- guides --------------------------------------------------------------------------------

bool OverlayEmpty(TPCDrawBox& box) {
    // The overlay holds only the temporary lines, and black means nothing is drawn there. The mask
    // leaves the top byte out of the comparison, since it carries no colour.
    const QImage& o = box.Overlay();
    for (int y = 0; y < o.height(); ++y)
        for (int x = 0; x < o.width(); ++x)
            if ((o.pixel(x, y) & 0xFFFFFF) != 0) return false;
    return true;
}

// Mode 4 and both snap settings would pull an ordinary mouse point to the grid. The guide must
// ignore them and stay at 250 * 2.5 = 625 units.
TEST_F(DrawBox, DroppedRulerDragMakesAnUnsnappedGuide) {
    TRecordingBox box;
    box.SetMouseMode(4);
    box.SetSnapToGrids(true);
    box.SetSnapToGuides(true);
    box.PaintSurface(&box.Surface());
    // From the top ruler to surface y 250: 250 pixels above the page bottom = 625 units,
    // half way between two grid lines.
    box.InputMouseDown(Qt::LeftButton, Qt::NoModifier, {400, 10});
    // The ruler, not the surface, is the source of a guide drag; that is also how a guide picked
    // up again is recognised below.
    EXPECT_EQ(box.DragSource(), &box.TopRuler());
    box.InputMouseMove(Qt::NoModifier, At(box, 300, 260));
    // The position is kept in surface pixels and follows the mouse, with the temporary line on the
    // overlay. The guide itself does not exist before the release.
    EXPECT_EQ(box.GuideDragPosition().y(), 260);
    EXPECT_FALSE(OverlayEmpty(box));
    box.InputMouseMove(Qt::NoModifier, At(box, 300, 250));
    box.InputMouseUp(Qt::LeftButton, Qt::NoModifier, At(box, 300, 250));
    ASSERT_EQ(box.Guides().size(), 1u);
    EXPECT_TRUE(box.Guides()[0]->IsHorizontal);
    EXPECT_EQ(box.Guides()[0]->Position, 625);
    EXPECT_EQ(box.GuideDragPosition(), QPoint(NoPosition, NoPosition));
    // The drag line is gone and the guide is painted across the whole surface.
    EXPECT_TRUE(OverlayEmpty(box));
    EXPECT_EQ(QColorToColor(QColor::fromRgb(box.Bitmap().pixel(310, 250))), box.GuideColor());
    // The pixel lies left of the page, so a guide cut off at the page edge would fail here.
    EXPECT_NE(QColorToColor(QColor::fromRgb(box.Bitmap().pixel(50, 250))), Surround);

    // From the left ruler: a vertical guide at the drop's x.
    DragFromTo(box, {10, 300}, At(box, 260, 300));
    ASSERT_EQ(box.Guides().size(), 2u);
    EXPECT_FALSE(box.Guides()[1]->IsHorizontal);
    // 260 - 200 = 60 pixels from the page's left edge, times 2.5.
    EXPECT_EQ(box.Guides()[1]->Position, 150);
}

// A press on a guide takes it out of the list and starts the same drag as one from the ruler. The
// drop then creates it again at the new place, or not at all if it ends off the surface.
TEST_F(DrawBox, PressingExactlyOnAGuidePicksItUp) {
    struct {
        int PressDy;      // pixels beside the guide
        QPoint ReleaseAt; // surface pixel, or a panel point when OnRuler
        bool OnRuler;
        bool WantPush;
        std::vector<int32_t> WantGuides;
    } const table[] = {
        {0, {300, 200}, false, false, {750}}, // moved to y 200 = 750 units
        {0, {10, 300}, true, false, {}},      // dropped on the ruler: deleted
        {0, {300, 250}, false, false, {625}}, // released where it was
        {1, {300, 251}, false, true, {625}},  // beside it: an ordinary press
    };
    for (const auto& row : table) {
        TRecordingBox box;
        int pushes = 0;
        box.OnSurfacePush = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++pushes; };
        // Puts the guide at surface row 250, so at 625 units; PressDy counts from that row.
        DragFromTo(box, {400, 10}, At(box, 300, 250));
        ASSERT_EQ(box.Guides().size(), 1u);
        const QPoint press = At(box, 300, 250 + row.PressDy);
        box.InputMouseMove(Qt::NoModifier, press);
        box.InputMouseDown(Qt::LeftButton, Qt::NoModifier, press);
        EXPECT_EQ(pushes, row.WantPush ? 1 : 0);
        if (!row.WantPush) {
            // The guide is gone from the list as soon as it is picked up, so until the drop only
            // the drag knows about it.
            EXPECT_TRUE(box.Guides().empty());
            EXPECT_EQ(box.DragSource(), &box.TopRuler());
            EXPECT_EQ(box.GuideDragPosition().y(), 250);
        }
        // On the ruler the release is already a panel point; otherwise it is a surface pixel that
        // has to be converted.
        const QPoint release = row.OnRuler ? row.ReleaseAt : At(box, row.ReleaseAt.x(), row.ReleaseAt.y());
        box.InputMouseMove(Qt::NoModifier, release);
        box.InputMouseUp(Qt::LeftButton, Qt::NoModifier, release);
        std::vector<int32_t> positions;
        for (const auto& g : box.Guides())
            positions.push_back(g->Position);
        // Rebuilt from the list after the release: row 200 is 300 pixels above the page bottom, so
        // 750 units, and a release at row 250 brings 625 back.
        EXPECT_EQ(positions, row.WantGuides);
        EXPECT_EQ(box.DragSource(), nullptr);
    }
}

// The temporary line must go when the mouse leaves the surface and when the drag is cancelled, and
// neither may leave a guide behind.
TEST_F(DrawBox, GuideDragLineLeavesWithTheMouse) {
    TPCDrawBox box;
    box.InputMouseDown(Qt::LeftButton, Qt::NoModifier, {400, 10});
    box.InputMouseMove(Qt::NoModifier, At(box, 300, 250));
    EXPECT_FALSE(OverlayEmpty(box));
    // Out over the left ruler, where the line's y is still on the surface: it goes.
    box.InputMouseMove(Qt::NoModifier, {10, 280});
    EXPECT_TRUE(OverlayEmpty(box));
    box.InputMouseUp(Qt::LeftButton, Qt::NoModifier, {10, 280});
    EXPECT_TRUE(box.Guides().empty());
    // Escape cancels a drag over the surface.
    box.InputMouseDown(Qt::LeftButton, Qt::NoModifier, {400, 10});
    box.InputMouseMove(Qt::NoModifier, At(box, 300, 250));
    // The true result says that the key was used. The drag ends at once, without waiting for the
    // button to come up.
    EXPECT_TRUE(box.InputKeyDown(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(box.DragSource(), nullptr);
    EXPECT_TRUE(OverlayEmpty(box));
    EXPECT_TRUE(box.Guides().empty());
}

// ---- guide trace ---------------------------------------------------------------------------

TEST_F(DrawBox, GuideTraceFollowsTheMouseAndLeavesNoTrace) {
    struct {
        TGuideTraces Trace;
    } const table[] = {{gtNinty}, {gtFortyFive}, {gtThirty}, {gtSixty}};
    for (const auto& row : table) {
        TPCDrawBox box;
        box.SetGuideTrace(row.Trace);
        // The first layout wiped the surface: the first move only notes that nothing is drawn.
        box.InputMouseMove(Qt::NoModifier, At(box, 290, 190));
        EXPECT_EQ(box.TracePosition().x(), TraceNone);
        EXPECT_TRUE(OverlayEmpty(box));
        box.InputMouseMove(Qt::NoModifier, At(box, 300, 200));
        EXPECT_EQ(box.TracePosition(), QPoint(300, 200));
        EXPECT_FALSE(OverlayEmpty(box)) << int(row.Trace);
        box.InputMouseMove(Qt::NoModifier, At(box, 320, 230));
        // Three positions have been visited by now, so an empty overlay means that the lines of
        // each were taken away, not just the last ones.
        box.InputMouseMove(Qt::NoModifier, {400, 10}); // onto the top ruler: the surface is left
        EXPECT_EQ(box.TracePosition().x(), TraceNone);
        EXPECT_TRUE(OverlayEmpty(box)) << int(row.Trace);
    }
}

// TraceWiped and TraceNone are different states. After a wipe the first move only changes the mark
// to TraceNone, and the one after it draws. The remembered position has to go with the overlay, or
// the next move would try to remove lines that are no longer there.
TEST_F(DrawBox, AResizeWipesTheTraceAndTheNextMoveStartsAfresh) {
    TPCDrawBox box;
    box.SetGuideTrace(gtFortyFive);
    box.InputMouseMove(Qt::NoModifier, At(box, 290, 190));
    box.InputMouseMove(Qt::NoModifier, At(box, 300, 200));
    ASSERT_FALSE(OverlayEmpty(box));
    // Nothing is drawn at the wiped mark itself (a 45 degree line through it would cross the
    // surface from its top-left corner).
    SetAreaSize(box, 700, 500);
    EXPECT_EQ(box.TracePosition().x(), TraceWiped);
    EXPECT_TRUE(OverlayEmpty(box));
    box.InputMouseMove(Qt::NoModifier, At(box, 310, 210));
    EXPECT_EQ(box.TracePosition().x(), TraceNone);
    EXPECT_TRUE(OverlayEmpty(box));
    box.InputMouseMove(Qt::NoModifier, At(box, 320, 220));
    EXPECT_EQ(box.TracePosition(), QPoint(320, 220));
    EXPECT_FALSE(OverlayEmpty(box));
    // Needs no resize: copying the bitmap clears the overlay too and must set the same mark.
    box.CopyBitmapToSurface(); // a new picture wipes the overlay
    EXPECT_TRUE(OverlayEmpty(box));
    EXPECT_EQ(box.TracePosition().x(), TraceWiped);
}

TEST_F(DrawBox, ComposedSurfaceLaysTheOverlayOverTheBitmapByXor) {
    TPCDrawBox box;
    box.PaintSurface(&box.Surface());
    // Drawing on this canvas changes the overlay only; the bitmap stays as painted until
    // ComposedSurface combines them.
    TCanvas& overlay = box.SurfaceCanvas();
    overlay.SetPen(TCanvasPen{0x00FFFF, 1, psSolid, pmXor});
    overlay.Line(0, 310, 800, 310);
    const QImage composed = box.ComposedSurface();
    // On white: white xor $00FFFF = $FF0000 (blue); on the grey surround: $80 xor.
    EXPECT_EQ(QColorToColor(QColor::fromRgb(composed.pixel(310, 310))), 0xFF0000u);
    // x 300 is the fifth grid line, 100 pixels into the page, so the grid colour is what gets
    // combined here.
    EXPECT_EQ(QColorToColor(QColor::fromRgb(composed.pixel(300, 310))), GridGrey ^ 0x00FFFFu);
    EXPECT_EQ(QColorToColor(QColor::fromRgb(composed.pixel(100, 310))), 0x807F7Fu);
    // The same line drawn a second time with xor cancels itself, which leaves the overlay without
    // effect.
    overlay.Line(0, 310, 800, 310);
    // QImage treats images of different formats as unequal, so the bitmap is brought to RGB32
    // before the comparison.
    EXPECT_EQ(box.ComposedSurface(), box.Bitmap().convertToFormat(QImage::Format_RGB32));
}

// ---- cursors and host ----------------------------------------------------------------------

TEST_F(DrawBox, MouseModeSetsTheSurfaceCursor) {
    TPCDrawBox box;
    TRecordingHost host;
    box.AttachHost(&host);
    // Puts the mouse over the surface first, so the surface's cursor is the one the host has to
    // show.
    box.InputMouseMove(Qt::NoModifier, At(box, 100, 100));
    struct {
        uint8_t Mode;
        TCursor Want;
    } const table[] = {{1, crZoom}, {4, crCross}, {2, crCross}, {0, crDefault}};
    for (const auto& row : table) {
        box.SetMouseMode(row.Mode);
        EXPECT_EQ(box.Surface().Cursor(), row.Want);
        ASSERT_FALSE(host.Cursors.empty());
        EXPECT_EQ(host.Cursors.back(), row.Want);
    }
    // The button does the same as choosing mode 1 directly.
    ClickAt(box, box.ZoomButtons()[2].Bounds.center()); // area zoom
    EXPECT_EQ(box.MouseMode(), 1);
    // The host was declared after the box and is destroyed before it, so the box must let go of it
    // first.
    box.AttachHost(nullptr);
}

TEST_F(DrawBox, ScrollBarChangesReachTheHost) {
    TPCDrawBox box;
    TRecordingHost host;
    box.AttachHost(&host);
    // Set back to zero after attaching, so that only changes caused by the wider page are counted.
    host.BarChanges = 0;
    // 5000 units are 2000 pixels in an area of 800, which makes the horizontal bar necessary.
    box.SetWorkWidth(5000);
    EXPECT_GT(host.BarChanges, 0);
    EXPECT_GT(host.Layouts, 0);
    box.AttachHost(nullptr);
}

} // namespace

namespace {

// Sizes the setters store unchecked: a zero or negative page or grid step, and a page as
// large as the integers go, lay out and paint without error or endless work.
TEST_F(DrawBox, OutlandishSizesLayOutAndPaintSafely) {
    // Each row goes through layout, painting, fitting and snapping. At 3000 % a unit is 12 pixels,
    // so a page of 2147483647 units would be about 25.8 thousand million pixels wide, far beyond
    // 32 bits. A grid step of 0 or below offers no way forward to a loop that adds it.
    struct {
        int32_t Width, Height, GridStep, Scale;
    } const table[] = {{0, 0, 50, 100},
                       {-1000, 500, 50, 100},
                       {1000, 1000, 0, 100},
                       {1000, 1000, -50, 100},
                       {2147483647, 2147483647, 1, 3000},
                       {2147483647, 10, 1, 1}};
    for (const auto& row : table) {
        // Adds the width to each failure message, since the checks at the end do not name the row.
        SCOPED_TRACE(row.Width);
        TPCDrawBox box;
        box.SetSnapToGrids(true);
        box.SetScale(row.Scale);
        box.SetWorkWidth(row.Width);
        box.SetWorkHeight(row.Height);
        box.SetGridStep(row.GridStep);
        box.PaintEnabled = true;
        // Scrolls to the far end, where the page offset is most negative. A page without size has
        // no bar to scroll.
        if (box.HorizontalBarShown()) box.HorizontalBar().Scroll(scBottom);
        box.PaintSurface(&box.Surface());
        box.FitToWindow();
        // Asks for the whole page. With a width of 0 the rectangle is refused and the scale stays.
        box.ZoomToRect({0, 0, row.Width, row.Height});
        int32_t x = 12345, y = 678;
        box.SnapPoint(x, y);
        box.ScreenToDrawing(x, y);
        (void)box.TopRuler().Image();
        (void)box.LeftRuler().Image();
        // Fitting an empty page or a huge one asks for scales far outside the range, and what is
        // stored must still lie within it.
        EXPECT_GE(box.Scale(), MinScale);
        EXPECT_LE(box.Scale(), MaxScale);
        // The bitmap has the size of the visible surface, not of the page, so a huge page does not
        // need a huge image.
        EXPECT_EQ(box.Bitmap().size(), box.SurfaceSize());
    }
}

} // namespace
