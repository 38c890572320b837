// The panel: scroll-bar model, ruler ticks and labels, ruler repaints, the ruler marker, the
// zoom buttons and key handling.

#include "Panel.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// ---- scroll bar ----------------------------------------------------------------------------

struct TParamsCase {
    int32_t Position, Min;
    uint32_t Page;
    int32_t Max;
    int32_t WantPosition;
    uint32_t WantPage;
};

class ScrollBarParams : public ::testing::TestWithParam<TParamsCase> {};

TEST_P(ScrollBarParams, LimitsPageAndPosition) {
    const TParamsCase c = GetParam();
    TPCPanel panel;
    TPCScrollBar bar(panel);
    int changes = 0;
    bar.OnChange = [&](QObject*) { ++changes; };
    bar.SetParams(c.Position, c.Min, c.Page, c.Max);
    EXPECT_EQ(bar.Position(), c.WantPosition);
    EXPECT_EQ(bar.PageSize(), c.WantPage);
    EXPECT_EQ(bar.Min(), c.Min);
    EXPECT_EQ(bar.Max(), c.Max);
    EXPECT_EQ(changes, c.WantPosition != 0 ? 1 : 0); // the bar starts at 0
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollBarParams,
    ::testing::Values(TParamsCase{0, 0, 200, 100, 0, 101}, // page limited to the range
                      TParamsCase{95, 0, 10, 100, 91, 10}, // position limited by the page
                      TParamsCase{95, 0, 1, 100, 95, 1},   // a page of 1 limits by Max only
                      TParamsCase{150, 0, 0, 100, 100, 0}, // no page: Max is the last
                      TParamsCase{-5, 10, 5, 50, 10, 5},   // below Min
                      TParamsCase{2147483647, 0, 2, 2147483647, 2147483646, 2})); // no overflow

TEST(ScrollBar, MaxBelowMinRaisesAndChangesNothing) {
    TPCPanel panel;
    TPCScrollBar bar(panel);
    bar.SetParams(40, 0, 10, 100);
    EXPECT_THROW(bar.SetParams(5, 10, 1, 9), EInvalidOperation);
    EXPECT_THROW(bar.SetMax(-1), EInvalidOperation);
    EXPECT_EQ(bar.Position(), 40);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.PageSize(), 10u);
}

TEST(ScrollBar, OnChangeOnlyWhenThePositionMoves) {
    TPCPanel panel;
    TPCScrollBar bar(panel);
    int changes = 0;
    bar.OnChange = [&](QObject*) { ++changes; };
    bar.SetParams(20, 0, 10, 100);
    bar.SetMax(200); // position stays
    bar.SetPageSize(50);
    EXPECT_EQ(changes, 1);
    bar.SetMax(60); // 20 > 60 - 50 + 1: pushed back to 11
    EXPECT_EQ(bar.Position(), 11);
    EXPECT_EQ(changes, 2);
}

// Each of the four setters goes through the one routine with the other three values as they
// were: the same limits and the same refusal.
TEST(ScrollBar, EachSetterKeepsTheOtherThreeValues) {
    const struct {
        const char* Name;
        std::function<void(TPCScrollBar&)> Set;
        int32_t Position, Min;
        uint32_t Page;
        int32_t Max;
    } cases[] = {
        {"position", [](TPCScrollBar& b) { b.SetPosition(30); }, 30, 10, 20, 100},
        {"position below min", [](TPCScrollBar& b) { b.SetPosition(3); }, 10, 10, 20, 100},
        {"min", [](TPCScrollBar& b) { b.SetMin(5); }, 40, 5, 20, 100},
        {"min above the position", [](TPCScrollBar& b) { b.SetMin(60); }, 60, 60, 20, 100},
        {"max", [](TPCScrollBar& b) { b.SetMax(50); }, 31, 10, 20, 50},
        {"page", [](TPCScrollBar& b) { b.SetPageSize(70); }, 31, 10, 70, 100},
    };
    for (const auto& c : cases) {
        TPCPanel panel;
        TPCScrollBar bar(panel);
        bar.SetParams(40, 10, 20, 100);
        c.Set(bar);
        EXPECT_EQ(bar.Position(), c.Position) << c.Name;
        EXPECT_EQ(bar.Min(), c.Min) << c.Name;
        EXPECT_EQ(bar.PageSize(), c.Page) << c.Name;
        EXPECT_EQ(bar.Max(), c.Max) << c.Name;
    }
    // A Min above Max is refused, nothing changed.
    TPCPanel panel;
    TPCScrollBar bar(panel);
    bar.SetParams(40, 10, 20, 100);
    EXPECT_THROW(bar.SetMin(101), EInvalidOperation);
    EXPECT_EQ(bar.Min(), 10);
    EXPECT_EQ(bar.Position(), 40);
}

struct TScrollCase {
    TScrollCode Code;
    int32_t Track;
    int32_t Want;
};

class ScrollBarScroll : public ::testing::TestWithParam<TScrollCase> {};

TEST_P(ScrollBarScroll, MovesByTheCodeWithinTheRange) {
    const TScrollCase c = GetParam();
    TPCPanel panel;
    TPCScrollBar bar(panel);
    bar.SetParams(50, 0, 20, 200); // last position 181
    bar.SetSmallChange(7);
    bar.SetLargeChange(40);
    bar.Scroll(c.Code, c.Track);
    EXPECT_EQ(bar.Position(), c.Want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollBarScroll,
                         ::testing::Values(TScrollCase{scLineUp, 0, 43}, TScrollCase{scLineDown, 0, 57},
                                           TScrollCase{scPageUp, 0, 10}, TScrollCase{scPageDown, 0, 90},
                                           TScrollCase{scTrack, 120, 120}, TScrollCase{scTrack, 500, 181},
                                           TScrollCase{scTop, 0, 0}, TScrollCase{scBottom, 0, 181},
                                           TScrollCase{scPosition, 99, 50},
                                           TScrollCase{scEndScroll, 99, 50}));

TEST(ScrollBar, OnScrollMayChangeThePosition) {
    TPCPanel panel;
    TPCScrollBar bar(panel);
    bar.SetParams(50, 0, 20, 200);
    TScrollCode seen = scEndScroll;
    int32_t proposed = -1;
    bar.OnScroll = [&](QObject*, TScrollCode code, int32_t& pos) {
        seen = code;
        proposed = pos;
        pos = 500; // clamped again when set
    };
    bar.Scroll(scPageUp);
    EXPECT_EQ(seen, scPageUp);
    EXPECT_EQ(proposed, 49); // large change 1 by default
    EXPECT_EQ(bar.Position(), 181);
}

TEST(ScrollBar, ChangingKindSwapsWidthAndHeight) {
    TPCPanel panel;
    TPCScrollBar bar(panel);
    EXPECT_EQ(bar.Size(), QSize(ScrollBarDefaultLength, ScrollStripThickness));
    bar.SetKind(sbVertical);
    EXPECT_EQ(bar.Size(), QSize(ScrollStripThickness, ScrollBarDefaultLength));
    bar.SetKind(sbVertical); // no change, no swap
    EXPECT_EQ(bar.Size(), QSize(ScrollStripThickness, ScrollBarDefaultLength));
}

// ---- rulers --------------------------------------------------------------------------------

// A panel whose rulers draw at the given scale, mode, unit system and origin.
struct TRulerSetup {
    double PixelsPerMM;
    uint8_t Mode;
    TRulerSystem System;
    QPoint Zero; // panel coordinates
};

TRecording DrawTop(const TRulerSetup& s, int width = 400) {
    TPCPanel panel;
    panel.SetPixelsPerMM(s.PixelsPerMM);
    panel.SetRulerMode(s.Mode);
    panel.SetRulerSystem(s.System);
    panel.SetZeroPoint(s.Zero);
    TRecordingCanvas canvas;
    panel.DrawHorizontalRuler(canvas, width, RulerThickness);
    return canvas.Data;
}

TRecording DrawLeft(const TRulerSetup& s, int height = 300) {
    TPCPanel panel;
    panel.SetPixelsPerMM(s.PixelsPerMM);
    panel.SetRulerMode(s.Mode);
    panel.SetRulerSystem(s.System);
    panel.SetZeroPoint(s.Zero);
    TRecordingCanvas canvas;
    panel.DrawVerticalRuler(canvas, RulerThickness, height);
    return canvas.Data;
}

int TickLength(const TRecording& c, int x) {
    const auto* line = c.LineFrom(x, RulerThickness);
    return line ? RulerThickness - line->Y2 : 0;
}

TEST(Rulers, MetricMillimetreTicksAtFourPixelsPerMillimetre) {
    const TRecording c = DrawTop({4.0, 2, rsMetric, {100, 0}});
    EXPECT_EQ(c.TextAt(10, 2), "cm");
    EXPECT_EQ(c.TextAt(102, 10), "0");
    EXPECT_EQ(TickLength(c, 100), 20); // the origin
    // Every 4 pixels a tick, 10 pixels every 5 mm, 20 pixels and a label every 10 mm.
    struct {
        int X, Length;
        const char* Label;
    } const table[] = {{104, 5, ""},   {116, 5, ""},   {120, 10, ""}, {140, 20, "1"}, {160, 10, ""},
                       {180, 20, "2"}, {220, 20, "3"}, {60, 20, "1"}, {80, 10, ""},   {32, 5, ""}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.X);
        EXPECT_EQ(TickLength(c, row.X), row.Length);
        EXPECT_EQ(c.TextAt(row.X + 2, RulerThickness - row.Length), QString::fromLatin1(row.Label));
    }
    EXPECT_EQ(TickLength(c, 28), 0); // above the left ruler
    EXPECT_EQ(TickLength(c, 102), 0);
}

TEST(Rulers, InchModeZeroCountsSixteenths) {
    // 1/128 inch is 4.7625 pixels at 24 pixels a millimetre.
    const TRecording c = DrawTop({24.0, 0, rsWhitworth, {40, 0}});
    EXPECT_EQ(c.TextAt(10, 2), "inch/16");
    EXPECT_EQ(TickLength(c, 78), 10); // k = 8: 78.1
    EXPECT_EQ(c.TextAt(80, 20), "1");
    EXPECT_EQ(TickLength(c, 116), 10); // k = 16: 116.2
    EXPECT_EQ(c.TextAt(118, 20), "2");
    EXPECT_EQ(TickLength(c, 45), 5); // k = 1: 44.76
    int labels = 0;
    for (const auto& t : c.Texts)
        labels += t.Text != "inch/16" && t.Text != "0";
    // Ticks k = 1 .. 77 to the right: a label at every 8th.
    EXPECT_EQ(labels, 9);
}

TEST(Rulers, TicksAboveTheLeftRulerAreSkippedButCounted) {
    // Origin left of the strip: ticks up to x = 30 are not drawn, yet the count goes on.
    const TRecording c = DrawTop({4.0, 2, rsMetric, {-20, 0}});
    for (const auto& line : c.Lines)
        EXPECT_GT(line.X1, 30);
    EXPECT_EQ(c.TextAt(22, 10), "");  // 10 mm at x = 20: skipped
    EXPECT_EQ(c.TextAt(62, 10), "2"); // 20 mm at x = 60
    EXPECT_EQ(TickLength(c, 32), 5);

    // Origin at x0 = 20: nothing to its left, ticks at 24 and 28 skipped.
    const TRecording d = DrawTop({4.0, 2, rsMetric, {20, 0}});
    for (const auto& line : d.Lines)
        EXPECT_GE(line.X1, 20);
    EXPECT_EQ(TickLength(d, 20), 20);
    EXPECT_EQ(TickLength(d, 24), 0);
    EXPECT_EQ(TickLength(d, 32), 5);
    EXPECT_EQ(d.TextAt(62, 10), "1");
}

TEST(Rulers, StepBelowFourPixelsDrawsOnlyTheUnit) {
    const TRecording top = DrawTop({4.0, 0, rsMetric, {100, 0}}); // 0.4 pixel steps
    EXPECT_TRUE(top.Lines.empty());
    ASSERT_EQ(top.Texts.size(), 1u);
    EXPECT_EQ(top.Texts[0].Text, "mm");
    const TRecording left = DrawLeft({4.0, 0, rsMetric, {0, 130}});
    EXPECT_TRUE(left.Lines.empty());
    EXPECT_TRUE(left.Texts.empty());
}

TEST(Rulers, LeftRulerCountsBothWaysFromTheOrigin) {
    // The left ruler starts 30 pixels down the panel: origin y 130 is 100 in the strip.
    const TRecording c = DrawLeft({4.0, 2, rsMetric, {0, 130}});
    EXPECT_EQ(c.TextAt(10, 102), "0");
    EXPECT_TRUE(c.LineFrom(30, 100));
    EXPECT_EQ(c.TextAt(10, 62), "1");  // 10 mm up
    EXPECT_EQ(c.TextAt(10, 22), "2");  // 20 mm up
    EXPECT_EQ(c.TextAt(10, 142), "1"); // 10 mm down
    EXPECT_EQ(c.TextAt(10, 182), "2");
    const auto* tick = c.LineFrom(30, 80); // 5 mm up
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->X2, 20);
    for (const auto& t : c.Texts)
        EXPECT_NE(t.Text, "cm"); // no unit on the left ruler
}

TEST(Rulers, AFarAwayOriginDrawsOnlyTheVisibleTicks) {
    // The origin two thousand million pixels away (a huge page scrolled far): only the ticks
    // on the strip are visited, with labels that still count from the origin.
    const TRecording c = DrawTop({4.0, 2, rsMetric, {-2000000000, 0}});
    ASSERT_FALSE(c.Lines.empty());
    EXPECT_LT(c.Lines.size(), 120u);
    for (const auto& line : c.Lines) {
        EXPECT_GT(line.X1, 30);
        EXPECT_LE(line.X1, 401);
    }
    bool bigLabel = false;
    for (const auto& t : c.Texts)
        bigLabel |= t.Text.toLongLong() >= 50000000;
    EXPECT_TRUE(bigLabel);
}

TEST(Rulers, ZeroPointRepaintsOnlyTheRulerWhoseZeroMoved) {
    TPCPanel panel;
    panel.SetZeroPoint({50, 70});
    const int top = panel.TopRuler().RepaintCount();
    const int left = panel.LeftRuler().RepaintCount();
    panel.SetZeroPoint({50, 90});
    EXPECT_EQ(panel.TopRuler().RepaintCount(), top);
    EXPECT_EQ(panel.LeftRuler().RepaintCount(), left + 1);
    panel.SetZeroPoint({60, 90});
    EXPECT_EQ(panel.TopRuler().RepaintCount(), top + 1);
    EXPECT_EQ(panel.LeftRuler().RepaintCount(), left + 1);
    panel.SetZeroPoint({60, 90});
    EXPECT_EQ(panel.TopRuler().RepaintCount(), top + 1);
    EXPECT_EQ(panel.LeftRuler().RepaintCount(), left + 1);
}

TEST(Rulers, MarkerIsDrawnInXorAndErasedAgain) {
    EnsureViewGuiApplication();
    TPCPanel panel;
    panel.SetZeroPoint({100, 100});
    const QImage top = panel.TopRuler().Image().copy();
    const QImage left = panel.LeftRuler().Image().copy();
    panel.ShowRulerMarker({200, 150});
    EXPECT_NE(panel.TopRuler().Image(), top);
    EXPECT_NE(panel.LeftRuler().Image(), left);
    // The marker column differs from the plain ruler, the next column does not.
    auto columnDiffers = [&](int x) {
        for (int y = 0; y < top.height(); ++y)
            if (panel.TopRuler().Image().pixel(x, y) != top.pixel(x, y)) return true;
        return false;
    };
    EXPECT_TRUE(columnDiffers(200));
    EXPECT_FALSE(columnDiffers(201));
    panel.ShowRulerMarker({NoPosition, NoPosition});
    EXPECT_EQ(panel.TopRuler().Image(), top);
    EXPECT_EQ(panel.LeftRuler().Image(), left);

    // A repaint keeps the marker where it stands, so erasing it afterwards still works.
    panel.ShowRulerMarker({210, 160});
    panel.SetPixelsPerMM(8.0);
    const QImage top8 = [&] {
        TPCPanel plain;
        plain.SetZeroPoint({100, 100});
        plain.SetPixelsPerMM(8.0);
        return plain.TopRuler().Image().copy();
    }();
    panel.ShowRulerMarker({NoPosition, NoPosition});
    EXPECT_EQ(panel.TopRuler().Image(), top8);

    // Hidden rulers only keep the point.
    panel.SetRulerVisible(false);
    panel.ShowRulerMarker({5, 6});
    EXPECT_EQ(panel.RulerMarker(), QPoint(5, 6));
}

// ---- frame layout --------------------------------------------------------------------------

TEST(PanelLayout, RulersAndButtonBarFrameTheDrawingArea) {
    TPCPanel panel;
    panel.SetClientSize({500, 400});
    EXPECT_EQ(panel.TopRuler().Bounds(), QRect(0, 0, 500, 30));
    EXPECT_EQ(panel.LeftRuler().Bounds(), QRect(0, 30, 30, 348));
    EXPECT_EQ(panel.ButtonBarBounds(), QRect(0, 378, 500, 22));
    EXPECT_EQ(panel.DrawingArea().Bounds(), QRect(30, 30, 470, 348));
    panel.SetRulerVisible(false);
    EXPECT_FALSE(panel.TopRuler().Shown());
    EXPECT_EQ(panel.DrawingArea().Bounds(), QRect(0, 0, 500, 378));
    panel.SetPanelVisible(false);
    EXPECT_EQ(panel.DrawingArea().Bounds(), QRect(0, 0, 500, 400));
    EXPECT_TRUE(panel.ZoomButtons()[0].Bounds.isEmpty());
}

// ---- zoom buttons and keys -----------------------------------------------------------------

class TCountingPanel : public TPCPanel {
public:
    std::vector<QString> Calls;
    bool HandleKeys = false;
    void ZoomIn() override { Calls.push_back("ZoomIn"); }
    void ZoomOut() override { Calls.push_back("ZoomOut"); }
    void ZoomArea() override { Calls.push_back("ZoomArea"); }
    void ActualSize() override { Calls.push_back("ActualSize"); }
    void FitToWindow() override { Calls.push_back("FitToWindow"); }
    void PropertiesChanged() override { Calls.push_back("PropertiesChanged"); }
    bool HandleKeyDown(int& key, Qt::KeyboardModifiers) override {
        Calls.push_back("HandleKeyDown");
        return HandleKeys;
    }
};

TEST(ZoomButtons, EachButtonCallsItsOperationThenItsEvent) {
    TCountingPanel panel;
    QStringList events;
    panel.OnZoomIn = [&](QObject*) { events << "OnZoomIn"; };
    panel.OnZoomOut = [&](QObject*) { events << "OnZoomOut"; };
    panel.OnZoomArea = [&](QObject*) { events << "OnZoomArea"; };
    panel.OnZoomActualSize = [&](QObject*) { events << "OnZoomActualSize"; };
    panel.OnZoomFitToWindow = [&](QObject*) { events << "OnZoomFitToWindow"; };
    const char* const ops[] = {"ZoomIn", "ZoomOut", "ZoomArea", "ActualSize", "FitToWindow"};
    const char* const evs[] = {"OnZoomIn", "OnZoomOut", "OnZoomArea", "OnZoomActualSize",
                               "OnZoomFitToWindow"};
    for (int i = 0; i < 5; ++i) {
        panel.Calls.clear();
        events.clear();
        ClickAt(panel, panel.ZoomButtons()[i].Bounds.center());
        ASSERT_EQ(panel.Calls.size(), 1u) << i;
        EXPECT_EQ(panel.Calls[0], ops[i]);
        EXPECT_EQ(events, QStringList{evs[i]});
        EXPECT_EQ(panel.ZoomButtons()[i].Hint, ops[i]);
    }
}

TEST(ZoomButtons, AreaZoomToggleCallsZoomAreaOnEveryClick) {
    TCountingPanel panel;
    const QPoint p = panel.ZoomButtons()[2].Bounds.center();
    ClickAt(panel, p);
    EXPECT_TRUE(panel.ZoomButtons()[2].Down);
    ClickAt(panel, p);
    EXPECT_FALSE(panel.ZoomButtons()[2].Down);
    EXPECT_EQ(panel.Calls, (std::vector<QString>{"ZoomArea", "ZoomArea"}));
    // A press on the button released elsewhere is no click.
    panel.InputMouseDown(Qt::LeftButton, Qt::NoModifier, p);
    panel.InputMouseUp(Qt::LeftButton, Qt::NoModifier, {5, 5});
    EXPECT_EQ(panel.Calls.size(), 2u);
}

TEST(PanelKeys, HandledKeysDoNotReachOnKeyDown) {
    TCountingPanel panel;
    int seen = 0;
    panel.OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) {
        ++seen;
        if (key == Qt::Key_A) key = 0;
    };
    EXPECT_FALSE(panel.InputKeyDown(Qt::Key_B, Qt::NoModifier));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(panel.InputKeyDown(Qt::Key_A, Qt::NoModifier)); // swallowed by the event
    EXPECT_EQ(seen, 2);
    panel.HandleKeys = true;
    EXPECT_TRUE(panel.InputKeyDown(Qt::Key_B, Qt::NoModifier));
    EXPECT_EQ(seen, 2);
}

TEST(PanelHost, AttachDetachAndDestruction) {
    TRecordingHost first, second;
    {
        TPCPanel panel;
        panel.AttachHost(&first);
        EXPECT_TRUE(panel.HasParent());
        EXPECT_GT(first.Layouts, 0);
        panel.AttachHost(&second);
        EXPECT_TRUE(first.DetachedCalled);
        EXPECT_FALSE(second.DetachedCalled);
        panel.SetZeroPoint({77, 88});
        EXPECT_FALSE(second.Invalidated.empty());
    }
    EXPECT_TRUE(second.DetachedCalled);
}

} // namespace

// ---- buffer canvas -------------------------------------------------------------------------

// A reset image is made when it is next read or drawn on; what was set in between (transform,
// clip) applies to it, and the last of several resets wins.
TEST(BufferCanvas, ResetImageIsMadeBeforeItsFirstUse) {
    constexpr TColor red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;
    TBufferCanvas canvas(clWhite);
    canvas.Reset(QSize(20, 10), red);
    EXPECT_EQ(canvas.Size(), QSize(20, 10));
    EXPECT_EQ(canvas.Pixel(19, 9), red);
    EXPECT_EQ(canvas.Image().size(), QSize(20, 10));

    canvas.Reset(QSize(5, 5), green);
    canvas.Reset(QSize(30, 30), blue);
    canvas.SetWorldTransform(QTransform::fromTranslate(10, 10));
    EXPECT_EQ(canvas.Size(), QSize(30, 30));
    canvas.SetPen(TCanvasPen{red, 1, psSolid, pmCopy});
    canvas.SetBrush(TCanvasBrush{red, bsSolid});
    canvas.FillRect(0, 0, 5, 5);
    EXPECT_EQ(canvas.Image().size(), QSize(30, 30));
    EXPECT_EQ(canvas.Pixel(12, 12), red) << "drawn through the transform set while pending";
    EXPECT_EQ(canvas.Pixel(2, 2), blue);

    // The same size: the next reset wipes what was drawn.
    canvas.Reset(QSize(30, 30), green);
    EXPECT_EQ(canvas.Pixel(12, 12), green);
    EXPECT_EQ(canvas.WorldTransform(), QTransform::fromTranslate(10, 10));
}

// Whether anything was drawn since the last fill, which lets a reader of an overlay skip it; a
// view-sized image (its pixels in pages of its own) is drawn on, read and replaced as a small one.
TEST(BufferCanvas, KnowsWhetherItWasDrawnOnSinceItsFill) {
    constexpr TColor red = 0x0000FF;
    TBufferCanvas canvas(clBlack);
    EXPECT_TRUE(canvas.Untouched());
    for (const QSize size : {QSize(1200, 700), QSize(900, 900), QSize(40, 30), QSize(1600, 1000)}) {
        canvas.Reset(size, clBlack);
        EXPECT_TRUE(canvas.Untouched());
        EXPECT_EQ(canvas.Pixel(size.width() - 1, size.height() - 1), clBlack);
        EXPECT_TRUE(canvas.Untouched()) << "reading draws nothing";
        canvas.SetPen(TCanvasPen{red, 1, psSolid, pmCopy});
        canvas.Line(0, size.height() - 1, size.width(), size.height() - 1);
        EXPECT_FALSE(canvas.Untouched());
        EXPECT_EQ(canvas.Pixel(size.width() - 1, size.height() - 1), red);
        EXPECT_EQ(canvas.Image().size(), size);
        const QImage kept = canvas.Image(); // a copy outlives the canvas's next image
        canvas.Reset(size, clBlack);
        EXPECT_EQ(canvas.Pixel(size.width() - 1, size.height() - 1), clBlack);
        EXPECT_EQ(QColorToColor(QColor::fromRgb(kept.pixel(size.width() - 1, size.height() - 1))), red);
    }
}
