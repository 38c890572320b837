// The library's small geometric decisions: the rounded multiply-divide, accelerators, where
// popups open, how their animation steps, drags near docks and drops into rows, frames kept
// on screen, and the sizes a floating toolbar steps through.

#include "TlbGeometry.h"
#include "TlbLayout.h"

#include <gtest/gtest.h>

#include <climits>

// Halves round away from zero: 10 * 3 / 4 is 7.5 and gives 8, -7 / 2 is -3.5 and gives -4. A
// million squared overflows 32 bits, so the product needs a wider type. A zero divisor or a result
// beyond int gives -1, which looks the same as a true -1; INT_MIN itself fits and must come
// through.
TEST(TlbGeometry, MulDivRoundsAndRefusesAZeroDivisor) {
    struct Case {
        int Number, Numerator, Denominator, Expected;
    } cases[] = {
        {10, 3, 4, 8},   {-10, 3, 4, -8},         {7, 1, 2, 4},         {-7, 1, 2, -4},  {7, 1, -2, -4},
        {5, 1, 3, 2},    {1000000, 1000000, 1000, 1000000000}, {5, 1, 0, -1}, {INT_MAX, 2, 1, -1},
        {INT_MIN, 1, 1, INT_MIN},
    };
    for (const Case& k : cases)
        EXPECT_EQ(MulDiv(k.Number, k.Numerator, k.Denominator), k.Expected)
            << k.Number << " * " << k.Numerator << " / " << k.Denominator;
}

// The last single ampersand picks the accelerator, so A&b&c gives c. A doubled one is a literal
// ampersand and marks nothing, and one at the very end is dropped.
TEST(TlbGeometry, Accelerators) {
    struct Case {
        const char* Caption;
        QChar Accel;
        const char* Plain;
    } cases[] = {
        {"&File", u'F', "File"}, {"Save &As", u'A', "Save As"}, {"Fish && Chips", QChar(), "Fish & Chips"},
        {"A&b&c", u'c', "Abc"},  {"x&", QChar(), "x"},          {"", QChar(), ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(LastAccelChar(QString::fromUtf8(k.Caption)), k.Accel) << k.Caption;
        EXPECT_EQ(StripAccelerators(QString::fromUtf8(k.Caption)), QString::fromUtf8(k.Plain)) << k.Caption;
    }
}

// A submenu overlaps its anchor by 3 pixels: on the right it starts at 200 - 3 = 197, on the left
// at 900 - 150 + 3 = 753. When neither side fits, 50 - 200 + 3 = -147 is clamped to 0. A toolbar's
// popup tries below, then above (650 - 200 = 450); if both fail, it is clamped to 300 - 250 = 50
// and moved to x = 150, clear of the anchor it would otherwise cover.
TEST(TlbGeometry, PopupsOpenWhereTheyFit) {
    const TTlbRect screen{0, 0, 1000, 700};
    struct Case {
        const char* Name;
        TTlbPopupKind Kind;
        TTlbRect Anchor;
        QSize Size;
        bool ParentLeftward;
        TTlbRect Work;
        QPoint Expected;
        bool Leftward;
        quint8 Slide;
    } cases[] = {
        {"submenu on the right", TTlbPopupKind::Submenu, {100, 100, 200, 120}, {150, 100}, false, screen, {197, 97}, false, SlideRight},
        {"submenu on the left", TTlbPopupKind::Submenu, {900, 100, 990, 120}, {150, 100}, false, screen, {753, 97}, true, SlideLeft},
        {"submenu fitting neither side ends at the left edge", TTlbPopupKind::Submenu, {50, 100, 950, 120}, {200, 100}, false, screen, {0, 97}, true, SlideLeft},
        {"leftward preferred but only the right fits", TTlbPopupKind::Submenu, {100, 100, 200, 120}, {150, 100}, true, screen, {197, 97}, false, SlideRight},
        {"below the toolbar does not fit: above", TTlbPopupKind::FromToolbar, {100, 650, 150, 672}, {100, 200}, false, screen, {100, 450}, false, SlideUp},
        {"neither below nor above: clamped, beside the anchor", TTlbPopupKind::FromToolbar, {100, 100, 150, 122}, {100, 250}, false, {0, 0, 1000, 300}, {150, 50}, false, SlideRight},
        {"a chevron's popup ends at its right", TTlbPopupKind::Chevron, {500, 10, 512, 32}, {120, 30}, false, screen, {392, 32}, false, SlideDown},
        {"from a vertical view: on its left", TTlbPopupKind::FromVertical, {300, 100, 326, 122}, {120, 60}, false, screen, {180, 100}, false, SlideLeft},
    };
    for (const Case& k : cases) {
        TTlbPopupRequest request;
        request.Kind = k.Kind;
        request.HasAnchor = true;
        request.Anchor = k.Anchor;
        request.Size = k.Size;
        request.ParentOpensLeftward = k.ParentLeftward;
        request.ParentVertical = k.Kind == TTlbPopupKind::FromVertical;
        request.WorkArea = k.Work;
        const TTlbPopupPlacement placement = PlacePopup(request);
        EXPECT_EQ(placement.Position, k.Expected) << k.Name;
        EXPECT_EQ(placement.OpensLeftward, k.Leftward) << k.Name;
        EXPECT_EQ(placement.Slide, k.Slide) << k.Name;
    }
    // A free popup aligned right at a point near the left edge turns to the right of it.
    TTlbPopupRequest free;
    free.Alignment = 1;
    free.Point = {50, 50};
    free.Size = {100, 50};
    free.WorkArea = screen;
    EXPECT_EQ(PlacePopup(free).Position, QPoint(50, 50));
}

// Levels round down to a multiple of 16, and a tick draws only when that raises the level: 20 of
// 150 ms is about 34 of 256, so 32 is drawn once, and a second tick at 20 ms waits 8 ms for level
// 48. A negative elapsed time counts as zero. The finishing tick asks for no drawing and leaves
// the level at 240.
TEST(TlbGeometry, AnimationStepsBySixteen) {
    struct Case {
        int Level;
        qint64 Elapsed;
        int Duration;
        bool Finished;
        bool Draw;
        int NewLevel;
        int Wait;
    } cases[] = {
        {0, 0, 150, false, false, 0, 9},   {0, 20, 150, false, true, 32, 0},   {32, 20, 150, false, false, 32, 8},
        {32, 149, 150, false, true, 240, 0}, {240, 150, 150, true, false, 240, 0}, {0, -5, 150, false, false, 0, 9},
        {0, 10, 0, true, false, 0, 0},
    };
    for (const Case& k : cases) {
        const TTlbAnimationTick tick = AnimationTick(k.Level, k.Elapsed, k.Duration);
        EXPECT_EQ(tick.Finished, k.Finished) << k.Level << " at " << k.Elapsed;
        EXPECT_EQ(tick.Draw, k.Draw) << k.Level << " at " << k.Elapsed;
        EXPECT_EQ(tick.Level, k.NewLevel) << k.Level << " at " << k.Elapsed;
        EXPECT_EQ(tick.WaitMs, k.Wait) << k.Level << " at " << k.Elapsed;
    }
    const QSize size(100, 50);
    // The offset is the part of the size still to travel: all 50 at level 0, half at 128, nothing
    // at 255. Its sign is opposite to the direction of the slide, and combined directions offset
    // both axes.
    EXPECT_EQ(SlideOffset(size, 0, SlideDown), QPoint(0, -50));
    EXPECT_EQ(SlideOffset(size, 128, SlideDown), QPoint(0, -25));
    EXPECT_EQ(SlideOffset(size, 255, SlideDown), QPoint(0, 0));
    EXPECT_EQ(SlideOffset(size, 0, SlideUp), QPoint(0, 50));
    EXPECT_EQ(SlideOffset(size, 0, SlideLeft | SlideDown), QPoint(100, -50));
    EXPECT_EQ(SlideOffset(size, 0, SlideRight), QPoint(-100, 0));
}

TEST(TlbGeometry, DragsNearDocksAndDropsIntoRows) {
    // The grab point scales with the window: 10 of 100 becomes 20 of 200, so the left edge is 500
    // - 20 = 480; 5 of 30 becomes 10 of 60, so the top is 290.
    EXPECT_EQ(DragRectAt({500, 300}, {10, 5}, {100, 30}, {200, 60}), (TTlbRect{480, 290, 680, 350}));

    const TTlbRect top{0, 0, 800, 28};
    const TTlbRect left{0, 0, 28, 600};
    struct Case {
        const char* Name;
        TTlbRect Dock;
        bool Vertical;
        QPoint Cursor;
        QPoint Grab;
        QSize Outer;
        bool Near;
    } cases[] = {
        {"on the dock", top, false, {400, 20}, {10, 5}, {100, 30}, true},
        {"below it", top, false, {400, 40}, {10, 5}, {100, 30}, false},
        {"above it, the window reaching in", top, false, {400, -20}, {10, 5}, {100, 30}, true},
        {"far above", top, false, {400, -40}, {10, 5}, {100, 30}, false},
        {"beyond a vertical dock's end", left, true, {20, 700}, {10, 5}, {30, 100}, false},
        {"a one-pixel window", top, false, {400, 10}, {0, 0}, {1, 1}, true},
    };
    for (const Case& k : cases) {
        // Both sizes are the same, so the grab point is not scaled. With the cursor at -20 the
        // window spans -25 to 5 and reaches the dock's 0 to 28; at -40 it ends at -15 and misses.
        const TTlbRect prospective = DragRectAt(k.Cursor, k.Grab, k.Outer, k.Outer);
        EXPECT_EQ(DockIsNear(k.Dock, k.Vertical, k.Cursor, k.Grab, k.Outer, prospective), k.Near) << k.Name;
    }

    // The quarters of a 26-pixel row end at 6.5 and 19.5: 3 opens a row before it, 13 joins it, 22
    // opens one before row 1. A full-size window goes by halves, and 13 already counts as the
    // trailing one. An index equal to the row count lies past the last row and needs no new-row
    // flag.
    const std::vector<TTlbRowBand> rows{{26, false}, {26, false}};
    struct Drop {
        const char* Name;
        std::vector<TTlbRowBand> Rows;
        int Centre;
        bool FullSize;
        TTlbDropRow Expected;
    } drops[] = {
        {"leading quarter: a new row before", rows, 3, false, {0, true}},
        {"middle half: joins", rows, 13, false, {0, false}},
        {"trailing quarter: a new row before the next", rows, 22, false, {1, true}},
        {"the second row", rows, 40, false, {1, false}},
        {"after the last row", rows, 60, false, {2, false}},
        {"full size never joins", rows, 13, true, {1, true}},
        {"full size, leading half", rows, 5, true, {0, true}},
        {"a full-size row is never joined", {{26, true}}, 13, false, {1, false}},
        {"an empty row is passed over", {{26, false}, {0, false}, {26, false}}, 40, false, {2, false}},
    };
    for (const Drop& k : drops)
        EXPECT_EQ(DropRow(k.Rows, k.Centre, k.FullSize), k.Expected) << k.Name;
}

TEST(TlbGeometry, FloatingFramesStayReachable) {
    const TTlbRect screen{0, 0, 1920, 1050};
    // Without the flag the frame moves wholly inside and keeps its size: 1920 - 200 = 1720. With
    // it, the 20 pixels still showing are enough to leave the frame alone.
    EXPECT_EQ(KeepOnScreen({1900, 100, 2100, 150}, screen), (TTlbRect{1720, 100, 1920, 150}));
    EXPECT_EQ(KeepOnScreen({1900, 100, 2100, 150}, screen, true), (TTlbRect{1900, 100, 2100, 150}))
        << "still on the screen";
    EXPECT_EQ(KeepOnScreen({-500, -300, -300, -250}, screen, true), (TTlbRect{0, 0, 200, 50}));
    const TTlbRect work{0, 0, 1000, 700};
    // Only the vertical place changes, and the frame may stick out: at 691 nine pixels stay above
    // the work area's bottom, at -16 the lower 34 of 50 stay below its top.
    EXPECT_EQ(KeepReachable({100, 800, 300, 850}, work, 4, 20), (TTlbRect{100, 691, 300, 741}));
    EXPECT_EQ(KeepReachable({100, -50, 300, 0}, work, 4, 20), (TTlbRect{100, -16, 300, 34}));
    EXPECT_EQ(KeepReachable({100, 100, 300, 150}, work, 4, 20), (TTlbRect{100, 100, 300, 150}));
}

namespace {

// A floating toolbar of six 23-pixel items laid out at a floating width.
TTlbContentLayout SixItemsAt(int floatingWidth) {
    TTlbLayoutItem item;
    item.Size = {23, 22};
    TTlbLayoutParams params;
    params.Axis = TTlbAxis::Floating;
    // A width of 0 means no wrapping, which gives the single line.
    params.WrapLength = floatingWidth;
    const TTlbLayoutResult result = LayoutViewers(std::vector<TTlbLayoutItem>(6, item), params);
    return {result.NewSize, result.WrappedLines};
}

} // namespace

TEST(TlbGeometry, FloatingSizesStepByWrappedLines) {
    const QSize frame(8, 22);
    const std::vector<TTlbSizeStep> steps = FloatingSizeSteps(SixItemsAt, 8, frame, false);
    // Three items a line give 3 * 23 + 8 = 77 by 2 * 22 + 3 = 47. Four or five a line also wrap
    // once, so only the narrowest width for each line count is kept.
    const std::vector<TTlbSizeStep> expected{
        {QSize(146, 25) + frame, 0, 0}, {QSize(77, 47) + frame, 77, 1}, {QSize(54, 69) + frame, 54, 2},
        {QSize(31, 135) + frame, 31, 5}};
    EXPECT_EQ(steps, expected);
    const std::vector<TTlbSizeStep> byHeight = FloatingSizeSteps(SixItemsAt, 8, frame, true);
    ASSERT_EQ(byHeight.size(), 4u);
    EXPECT_EQ(byHeight.front().Size.height(), 157) << "tallest first";

    // A toolbar whose items never wrap offers one size: every request gets it.
    const std::vector<TTlbSizeStep> one =
        FloatingSizeSteps([](int) { return TTlbContentLayout{QSize(31, 25), 0}; }, 8, frame, false);
    ASSERT_EQ(one.size(), 1u);
    TTlbSizeStepper single(one, false, one.front().Size);
    for (const int request : {10, 39, 400})
        EXPECT_EQ(single.Track(request)->FloatingWidth, 0) << request;

    // Stepping from the single line: within the snap margin nothing changes; beyond it the
    // next narrower size; turning back within 12 pixels of the start snaps back.
    TTlbSizeStepper stepper(steps, false, steps.front().Size);
    // Requests are outer widths, and with the frame the steps are 154, 85, 62 and 39 wide: 150 is
    // within 12 of 154 and stays, 140 is not and takes 85, whose FloatingWidth is 77.
    EXPECT_EQ(stepper.SnapMargin(), 12);
    EXPECT_EQ(stepper.Track(150)->FloatingWidth, 0);
    EXPECT_EQ(stepper.Track(140)->FloatingWidth, 77);
    EXPECT_EQ(stepper.Track(70)->FloatingWidth, 54);
    EXPECT_EQ(stepper.Track(145)->FloatingWidth, 0) << "reversed within the margin";
    EXPECT_EQ(stepper.Track(20)->FloatingWidth, 31) << "narrower than any: the narrowest";
    EXPECT_EQ(stepper.Track(300)->FloatingWidth, 0) << "wider than any: the widest";
    // Starting from a middle size the margin shrinks to one less than the nearest step.
    TTlbSizeStepper middle(steps, false, steps[2].Size);
    // Both neighbours are 23 away; one less is 22, above the usual 12, so 12 stands.
    EXPECT_EQ(middle.SnapMargin(), 12);
    EXPECT_EQ(middle.Track(64)->FloatingWidth, 54);
    EXPECT_EQ(middle.Track(75)->FloatingWidth, 77) << "wider than the start: the next wider size";
    TTlbSizeStepper close({{QSize(50, 30), 0, 0}, {QSize(45, 60), 45, 1}}, false, {50, 30});
    // The steps are 5 apart, so the margin is 5 - 1 = 4; a margin of 12 would swallow the
    // neighbouring step.
    EXPECT_EQ(close.SnapMargin(), 4);
}
