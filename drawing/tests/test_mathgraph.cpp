// Function plots: the origin and its grip, the popup's zoom, the record, and what the plot
// routine draws (the curve, values that cannot be computed, the scale and its numbers).

#include "FigureTestHost.h"
#include "MathGraph.h"
#include "UIServices.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Each part of a plot gets a colour of its own, so that a pixel's colour alone tells whether the
// curve, the axes and frame, the scale or the background was drawn there.
constexpr TColor Curve = 0x0000FF;
constexpr TColor Axis = 0x00FF00;
constexpr TColor Scale = 0xFF0000;
constexpr TColor Back = 0xFFFFFF;

struct TMathGraphTest : ::testing::Test {
    void SetUp() override {
        EnsureGuiApplication();
        SetUIServices(&UI);
    }
    // Runs before the fixture's members are destroyed, so the global pointer is cleared while UI
    // still exists.
    void TearDown() override { SetUIServices(nullptr); }

    // A plot over the whole 400 x 300 test canvas, origin at (200, 150).
    TMathGraph* Plot(const QString& source, int32_t unit, uint8_t scaleStyle = TMathGraph::ssNone) {
        // The drawing takes ownership and the returned pointer is only borrowed: it dangles once
        // the test clears drawing.Figures.
        auto* plot = drawing.Add(std::make_unique<TMathGraph>(0, 0, 400, 300, 1, psSolid, Curve, bsSolid, Back,
                                                              drawing.LayerAt(0), true, &drawing));
        plot->Source = source;
        plot->UnitSize = unit;
        // The constructor copies the pen colour to the axes. Without these overrides axis and
        // frame pixels would pass for curve pixels in Pixel and Count.
        plot->AxisColor = Axis;
        plot->BorderColor = Axis;
        plot->ScaleColor = Scale;
        plot->ScaleStyle = scaleStyle;
        return plot;
    }
    // How many pixels of the colour lie in the box.
    int Count(TColor colour, int left, int top, int right, int bottom) const {
        int n = 0;
        // Both ends are inclusive, so the whole canvas is the box 0, 0, 399, 299.
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += drawing.Pixel(x, y) == colour;
        return n;
    }

    TScriptedUIServices UI;
    TTestDrawing drawing{400, 300};
};

TEST_F(TMathGraphTest, NewPlotCentresItsOriginAndTakesThePen) {
    TMathGraph plot(0, 0, 1000, 600, 3, psDash, 0x123456, bsSolid, 0xABCDEF, nullptr, true, nullptr);
    EXPECT_EQ(plot.PointCount, 5);
    // Point 5 is the origin, set to the middle of the frame: 1000 / 2 and 600 / 2.
    EXPECT_EQ(plot.GetPoint(5), (TPoint{500, 300}));
    EXPECT_EQ(plot.GetRefPoint(5), (TPoint{500, 300}));
    EXPECT_EQ(plot.UnitSize, 200);
    EXPECT_EQ(plot.Source, QStringLiteral("Sin(x)"));
    EXPECT_EQ(plot.AxisColor, 0x123456u);
    EXPECT_EQ(plot.BorderWidth, 3);
    EXPECT_EQ(plot.AxisStyle, psDash);
    EXPECT_EQ(plot.Name().left(9), QStringLiteral("MathGraph"));
    TMathGraph odd(-5, -5, 0, 0, 1, psSolid, 0, bsClear, 0, nullptr, true, nullptr);
    EXPECT_EQ(odd.GetPoint(5), (TPoint{-2, -2})); // halved toward zero
}

TEST_F(TMathGraphTest, PopupZoomsAndRecentres) {
    struct TCase {
        int32_t Unit;
        int Command;
        int32_t Expected;
    };
    // Zooming in adds 30, as in 200 to 230. Zooming out takes 45 to 15 and 30 to 10, and a unit of
    // 10 stays at 10.
    const TCase cases[] = {{30, 2, 10}, {10, 2, 10}, {45, 2, 15}, {200, 1, 230}, {10, 1, 40}};
    for (const TCase& c : cases) {
        TMathGraph plot(0, 0, 100, 100, 1, psSolid, 0, bsClear, 0, nullptr, true, nullptr);
        TPopupMenu menu;
        // A first id other than 0 shows that commands count from the id the menu was filled with:
        // 7 + 1 zooms in, 7 + 2 zooms out, and three entries leave the next free id at 10.
        int32_t next = 7;
        plot.FillPopupMenu(menu, next);
        ASSERT_EQ(menu.size(), 3u);
        EXPECT_EQ(menu[2].Caption, QStringLiteral("Zoom Out"));
        EXPECT_EQ(next, 10);
        // Set after the menu was filled, so the command has to work from the unit at the time it
        // is chosen.
        plot.UnitSize = c.Unit;
        plot.PopupCommand(7 + c.Command);
        EXPECT_EQ(plot.UnitSize, c.Expected) << c.Unit << " " << c.Command;
    }
}

TEST_F(TMathGraphTest, OriginGripMovesOnlyTheOriginUntilRecentred) {
    TMathGraph plot(0, 0, 100, 100, 1, psSolid, 0, bsClear, 0, nullptr, true, nullptr);
    // Plays one whole drag: a ghost copy, one feedback step, then the drop that changes the plot.
    // Grip index 5 pulls the frame corner held in point 3, while index 9 pulls the origin held in
    // point 5.
    auto drag = [&](int index, TPoint to) {
        TModPoint grip(&plot, gkBox, gsSquare, 0, 5, 0, 0, index);
        const auto ghost = plot.MakeGhost();
        plot.GripDragFeedback(nullptr, grip, ghost.get(), to.X, to.Y, {});
        plot.GripDragEnd(nullptr, grip, ghost.get(), to.X, to.Y, {});
    };
    drag(5, {200, 100}); // the frame follows, the origin follows the centre
    EXPECT_EQ(plot.GetPoint(3), (TPoint{200, 100}));
    EXPECT_EQ(plot.GetPoint(5), (TPoint{100, 50}));
    // Moving the origin by its own grip clears OriginAtCentre, which is why the next frame drag
    // leaves it at (30, 40).
    drag(9, {30, 40});
    EXPECT_EQ(plot.GetPoint(5), (TPoint{30, 40}));
    EXPECT_EQ(plot.GetPoint(3), (TPoint{200, 100}));
    EXPECT_FALSE(plot.OriginAtCentre);
    drag(5, {300, 300});
    EXPECT_EQ(plot.GetPoint(5), (TPoint{30, 40}));
    TPopupMenu menu;
    int32_t next = 0;
    plot.FillPopupMenu(menu, next);
    plot.PopupCommand(0); // "Set Origin To Center"
    EXPECT_EQ(plot.GetPoint(5), (TPoint{150, 150}));
    // The popup command also turned following on again: with the frame now 100 x 100, the origin
    // moves from (150, 150) to (50, 50).
    drag(5, {100, 100});
    EXPECT_EQ(plot.GetPoint(5), (TPoint{50, 50}));
}

TEST_F(TMathGraphTest, NeverTurnedMirroredOrDuplicated) {
    TMathGraph plot(0, 0, 100, 50, 1, psSolid, 0, bsClear, 0, nullptr, true, nullptr);
    plot.RotateBy(900, TPoint{0, 0});
    // Mirroring about the y axis would have put point 3 at (-100, 50).
    plot.MirrorAbout(TPoint{0, 0}, TPoint{0, 10});
    EXPECT_EQ(plot.GetPoint(3), (TPoint{100, 50}));
    EXPECT_EQ(plot.GetPoint(5), (TPoint{50, 25}));
    // Callers of Clone must be ready for a null result from this figure.
    EXPECT_EQ(plot.Clone(), nullptr);
}

TEST_F(TMathGraphTest, RecordKeepsEverythingButThePolarScale) {
    TMathGraph plot(10, 20, 310, 220, 2, psDot, 0x111111, bsSolid, 0x222222, drawing.LayerAt(0), true, &drawing);
    plot.Source = QStringLiteral("X^2-Cos(X)");
    plot.UnitSize = 77;
    plot.AxisColor = 0x333333;
    plot.AxisStyle = psDash;
    plot.AxisWidth = 4;
    plot.BorderColor = 0x444444;
    plot.BorderStyle = psDashDot;
    plot.BorderWidth = 5;
    plot.ScaleStyle = TMathGraph::ssTicks;
    plot.ScaleColor = 0x555555;
    plot.NumberStep = 3;
    plot.PolarScale = true;
    // Deliberately off the frame's centre, which is (160, 120), so a reader that recomputed the
    // origin would be noticed.
    plot.SetPoint(5, TPoint{40, 50});
    plot.OriginAtCentre = false;
    const auto back = ReadRecord(RecordOf(plot), &drawing);
    auto* read = dynamic_cast<TMathGraph*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Source, plot.Source);
    EXPECT_EQ(read->UnitSize, 77);
    EXPECT_EQ(read->AxisColor, 0x333333u);
    EXPECT_EQ(read->AxisStyle, psDash);
    EXPECT_EQ(read->AxisWidth, 4);
    EXPECT_EQ(read->BorderColor, 0x444444u);
    EXPECT_EQ(read->BorderStyle, psDashDot);
    EXPECT_EQ(read->BorderWidth, 5);
    EXPECT_EQ(read->ScaleStyle, TMathGraph::ssTicks);
    EXPECT_EQ(read->ScaleColor, 0x555555u);
    EXPECT_EQ(read->NumberStep, 3);
    EXPECT_EQ(read->BrushColor, 0x222222u);
    EXPECT_EQ(read->PenColor, 0x111111u);
    EXPECT_EQ(read->GetPoint(5), (TPoint{40, 50}));
    EXPECT_FALSE(read->PolarScale);
    // The flag is not kept: it was false when written and comes back true, although the origin
    // itself stays at (40, 50).
    EXPECT_TRUE(read->OriginAtCentre);
    // Equal records also cover fields without a check of their own. The two plots differ in
    // PolarScale and OriginAtCentre, so neither can have a part in the record.
    EXPECT_EQ(RecordOf(*read), RecordOf(plot));
}

TEST_F(TMathGraphTest, EditContentTakesAnyText) {
    TMathGraph plot(0, 0, 100, 100, 1, psSolid, 0, bsClear, 0, nullptr, true, nullptr);
    // This text does not compile, yet it is stored as typed; the expression is not checked on
    // entry.
    UI.AnswerInput(true, QStringLiteral("LN(("));
    EXPECT_TRUE(plot.EditContent());
    EXPECT_EQ(plot.Source, QStringLiteral("LN(("));
    EXPECT_EQ(UI.Requests().back().Caption, QStringLiteral("MathGraph Source"));
    // A cancelled dialog gives false and leaves the earlier text in place.
    UI.AnswerInput(false);
    EXPECT_FALSE(plot.EditContent());
    EXPECT_EQ(plot.Source, QStringLiteral("LN(("));
}

// Where the curve of each expression is (and is not) drawn, origin (200, 150), unit 20.
TEST_F(TMathGraphTest, CurveFollowsTheExpression) {
    struct TCase {
        const char* Source;
        std::vector<QPoint> On;
        std::vector<QPoint> Off;
    };
    // A value y at x lies at column 200 + 20x and row 150 - 20y. For "x", x = 2 gives (240, 110);
    // for "SQRT(X)+1", x = 0.25 gives 1.5 and so (205, 120).
    const TCase cases[] = {
        {"x", {{240, 110}, {160, 190}, {200, 150}}, {{240, 150}}},
        {"2", {{100, 110}, {300, 110}}, {{100, 150}}},
        // Does not compile: flat at 0, over the axis.
        {"SIN((X)", {{100, 150}, {300, 150}}, {{230, 130}}},
        // Fails right of x = 1: keeps the value at x = 1.
        {"X/HEAV(1-X)", {{200, 150}, {260, 130}, {390, 130}}, {{260, 90}}},
        // Fails left of the origin: 0 there (no good value yet).
        {"SQRT(X)+1", {{100, 150}, {205, 120}}, {{100, 130}}},
    };
    for (const TCase& c : cases) {
        // Leaves only this case's plot in the drawing, so no earlier curve can satisfy or spoil
        // the checks.
        drawing.Figures.clear();
        Plot(QString::fromLatin1(c.Source), 20);
        drawing.Paint();
        for (QPoint p : c.On)
            EXPECT_EQ(drawing.Pixel(p.x(), p.y()), Curve) << c.Source << " at " << p.x() << "," << p.y();
        for (QPoint p : c.Off)
            EXPECT_NE(drawing.Pixel(p.x(), p.y()), Curve) << c.Source << " at " << p.x() << "," << p.y();
    }
}

TEST_F(TMathGraphTest, SinSpansTheFrameAtTheDefaultUnit) {
    Plot(QStringLiteral("Sin(x)"), 200)->PolarScale = false;
    drawing.Paint();
    // x = pi/2 at column 200 + 314: beyond the frame; x = 0.5 at 300: sin 0.5 = 0.479.
    EXPECT_EQ(drawing.Pixel(300, 150 - int(std::lround(200 * std::sin(0.5)))), Curve);
    // The mirror point at x = -0.5: 200 * 0.479 rounds to 96, so the curve is at row 246 here and
    // at row 54 above.
    EXPECT_EQ(drawing.Pixel(100, 150 + int(std::lround(200 * std::sin(0.5)))), Curve);
}

TEST_F(TMathGraphTest, ScaleTicksAndNumbers) {
    struct TCase {
        uint8_t Style;
        int32_t Step;
        bool Ticks;
        bool NumberAt1;
        bool NumberAt2;
    };
    // A step of 0 numbers every unit just as 1 does. A step of 2 leaves out the number at 1 but
    // keeps its tick, since the step applies to numbers only.
    const TCase cases[] = {
        {TMathGraph::ssNone, 1, false, false, false}, {TMathGraph::ssTicks, 1, true, false, false},
        {TMathGraph::ssNumbers, 1, false, true, true}, {TMathGraph::ssBoth, 0, true, true, true},
        {TMathGraph::ssBoth, 2, true, false, true},
    };
    for (const TCase& c : cases) {
        drawing.Figures.clear();
        // The curve far above the axis, unit 60 pixels.
        TMathGraph* plot = Plot(QStringLiteral("5"), 60, c.Style);
        // The curve y = 5 would be at row 150 - 300 = -150, off the canvas, so it cannot cover the
        // scale.
        plot->NumberStep = c.Step;
        drawing.Paint();
        // The tick at x = 1 crosses the axis at (260, 148..152).
        EXPECT_EQ(drawing.Pixel(260, 152) == Scale, c.Ticks) << int(c.Style) << " " << c.Step;
        // Numbers right of the y axis beside y = 1 and y = 2, never at the origin.
        EXPECT_EQ(Count(Scale, 204, 90 - 15, 230, 90 + 15) > 0, c.NumberAt1) << int(c.Style) << " " << c.Step;
        EXPECT_EQ(Count(Scale, 204, 30 - 15, 230, 30 + 15) > 0, c.NumberAt2) << int(c.Style) << " " << c.Step;
        // The box stops at row 146, short of the ticks that start at row 148, so only a number at
        // the origin could put scale colour in it.
        EXPECT_EQ(Count(Scale, 204, 135, 230, 146), 0);
    }
}

TEST_F(TMathGraphTest, UnitBelowAPixelAndEmptyFrameDrawFrameAndAxesOnly) {
    TMathGraph* plot = Plot(QStringLiteral("x"), 0, TMathGraph::ssBoth);
    drawing.Paint();
    EXPECT_EQ(drawing.Pixel(200, 10), Axis);
    EXPECT_EQ(drawing.Pixel(10, 150), Axis);
    EXPECT_EQ(drawing.Pixel(0, 10), Axis); // the frame
    EXPECT_EQ(Count(Curve, 0, 0, 399, 299), 0);
    EXPECT_EQ(Count(Scale, 0, 0, 399, 299), 0);
    // A negative unit is treated like 0: no curve, rather than a mirrored one.
    plot->UnitSize = -20;
    drawing.Paint();
    EXPECT_EQ(Count(Curve, 0, 0, 399, 299), 0);
    // Destroys the first plot, so the plot pointer must not be used from here on.
    drawing.Figures.clear();
    auto* line = drawing.Add(std::make_unique<TMathGraph>(50, 0, 50, 299, 1, psSolid, Curve, bsSolid, Back,
                                                          drawing.LayerAt(0), true, &drawing));
    // Both start out in the pen colour, which is Curve here; left so, the frame and axes would be
    // counted as curve.
    line->BorderColor = line->AxisColor = Axis;
    line->Source = QStringLiteral("2");
    drawing.Paint();
    EXPECT_EQ(Count(Curve, 0, 0, 399, 299), 0);
}

TEST_F(TMathGraphTest, UnfinishedOrEmptySourceDrawsNoCurve) {
    TMathGraph* plot = Plot(QStringLiteral(""), 20);
    drawing.Paint();
    EXPECT_EQ(Count(Curve, 0, 0, 399, 299), 0);
    // A source that does draw when finished, so the missing curve below can only come from the
    // Finished flag.
    plot->Source = QStringLiteral("2");
    plot->Finished = false;
    drawing.Paint();
    EXPECT_EQ(Count(Curve, 0, 0, 399, 299), 0);
}

} // namespace
