// Dimension lines: the label text, the tool's labeling and anchors, grip drags, turning,
// cloning, records, the popup, and what the engine draws (ends, labels over the line, the hit
// region).

#include "DimLines.h"
#include "FigureTestHost.h"
#include "Rectangles.h"

#include <gtest/gtest.h>

namespace {

// An ink that differs from the white Clear paints, so an exact pixel comparison tells drawn pixels
// from blank ones. A blended edge pixel does not count as ink.
constexpr TColor Ink = 0x0000FF;

// Figures made here are drawn on a real 400 x 300 canvas and checked through its pixels. Tests
// that need no canvas build their figures directly with a null layer and drawing instead.
struct TDimLineTest : ::testing::Test {
    void SetUp() override { EnsureGuiApplication(); }

    // The drawing takes ownership and the caller gets a plain pointer, valid until Clear or the
    // end of the test. The points go in through SetPoint exactly as given, so point 3 is not moved
    // to the middle as the tool and the grips would do.
    template <class T> T* Make(TPoint p1, TPoint p2, TPoint p3) {
        auto* d = drawing.Add(std::make_unique<T>(drawing.LayerAt(0), &drawing, true));
        d->SetPoint(1, p1);
        d->SetPoint(2, p2);
        d->SetPoint(3, p3);
        d->PenColor = Ink;
        d->LabelFont = QStringLiteral("DejaVu Sans");
        return d;
    }
    // Destroys the figures, so pointers from an earlier Make must not be used afterwards. Emptying
    // the list does not touch the canvas; the old pixels go only when the white rectangle is
    // painted.
    void Clear() {
        drawing.Figures.clear();
        // Paints the whole canvas white.
        TRectangle blank(0, 0, 400, 300, 1, psClear, 0xFFFFFF, bsSolid, 0xFFFFFF, nullptr, true, nullptr);
        // The rectangle is drawn straight on the engine and never joins Figures, so a later Paint
        // does not draw it again.
        blank.Draw(drawing.EngineObject, false);
    }
    // Both ends of each range are included, so the whole canvas is 0 to 399 by 0 to 299.
    int Count(TColor colour, int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += drawing.Pixel(x, y) == colour;
        return n;
    }

    TTestDrawing drawing{400, 300};
};

// The measured text is length times map scale divided by ten. At scale 50 the horizontal span of
// 1000 gives 1000 * 50 / 10 = 5000, and the aligned figure measures the hypotenuse of 300 and 400,
// so 500 gives 2500.
TEST_F(TDimLineTest, LabelTextCountsInRealWorldUnits) {
    drawing.MapScaleValue = 50;
    auto* h = Make<THDimLine>({0, 0}, {1000, 0}, {500, 100});
    h->LPrefix = QStringLiteral("L=");
    h->LSuffix = QStringLiteral(" mm");
    EXPECT_EQ(h->LabelText(), QStringLiteral("L=5000 mm"));
    EXPECT_EQ(h->MapScale, 50);
    // Only the y difference counts, without its sign: from 7 to -3 is 10 units, times 50 / 10 is
    // 50. The x span of 1000 plays no part.
    auto* v = Make<TVDimLine>({0, 7}, {1000, -3}, {0, 0});
    EXPECT_EQ(v->LabelText(), QStringLiteral("50")); // 10 units
    auto* a = Make<TADimLine>({0, 0}, {300, 400}, {0, 0});
    EXPECT_EQ(a->LabelText(), QStringLiteral("2500"));
    drawing.MapScaleValue = 1;
    auto* odd = Make<THDimLine>({0, 0}, {15, 0}, {0, 0});
    EXPECT_EQ(odd->LabelText(), QStringLiteral("2")); // 1.5 rounds to even
    // With AutoLabel off the stored Label is returned and nothing is measured, so the scale change
    // above no longer matters to this figure.
    a->AutoLabel = false;
    a->Label = QStringLiteral("fixed");
    EXPECT_EQ(a->LabelText(), QStringLiteral("fixed"));
    // An unfinished figure has an empty text even though a fixed Label is stored.
    a->Finished = false;
    EXPECT_EQ(a->LabelText(), QString());
}

// While the second point is being placed, ToolMove picks the labeling from the distance along the
// measured axis. Below 100 the label goes to 2 for horizontal and 1 for vertical; from exactly 100
// on it is 0. The sign and the other axis are ignored, so (-99, 300) still gives 2 for a
// horizontal one.
TEST_F(TDimLineTest, ToolLabelingByDistanceAndAnchors) {
    struct TCase {
        int Kind; // 0 horizontal, 1 vertical
        TPoint Move;
        int Expected;
    };
    const TCase cases[] = {
        {0, {99, 0}, 2}, {0, {100, 40}, 0}, {0, {-100, 0}, 0}, {0, {-99, 300}, 2},
        {1, {0, 99}, 1}, {1, {40, 100}, 0}, {1, {0, -100}, 0}, {1, {300, -99}, 1},
    };
    for (const TCase& c : cases) {
        auto tool = c.Kind == 0 ? THDimLine::RubberForPoint(0, 0) : TVDimLine::RubberForPoint(0, 0);
        auto* dim = dynamic_cast<TDimLine*>(tool.get());
        // ToolClick returns false while the figure still needs points and true on the third click.
        EXPECT_FALSE(dim->ToolClick(1, 0, 0));
        dim->ToolMove(1, c.Move.X, c.Move.Y);
        EXPECT_EQ(dim->Labeling, c.Expected) << c.Kind << " " << c.Move.X << "," << c.Move.Y;
        // Until the third point is being placed it travels with the mouse, together with the
        // second.
        EXPECT_EQ(dim->GetPoint(3), c.Move);
    }
    // Three clicks; the finished figure re-anchors point 3 and takes labeling and ends.
    auto tool = THDimLine::RubberForPoint(0, 0);
    tool->ToolClick(1, 0, 0);
    tool->ToolMove(1, 60, 0);
    // The click's own position becomes point 2, not that of the move before it. The y of 5 shows
    // up below, where the vertical figure centres on it.
    EXPECT_FALSE(tool->ToolClick(2, 61, 5));
    tool->ToolMove(2, 10, 80);
    EXPECT_TRUE(tool->ToolClick(3, 10, 90));
    // Set on the tool only after its last click, so the check below shows that CompleteTool copies
    // the end type from the tool.
    dynamic_cast<TDimLine*>(tool.get())->EndType = TDimLine::etDotEnd;
    auto made = THDimLine::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    auto* h = dynamic_cast<THDimLine*>(made.get());
    ASSERT_NE(h, nullptr);
    // The middle of 0 and 61 is 30.5, which becomes 30, while y keeps the 90 of the third click.
    EXPECT_EQ(h->GetPoint(3), (TPoint{30, 90}));
    EXPECT_EQ(h->Labeling, 2);
    EXPECT_EQ(h->EndType, TDimLine::etDotEnd);
    EXPECT_TRUE(h->Finished);
    // CompleteTool reads the points of whatever tool it is handed, so the horizontal tool serves
    // here too. The vertical figure keeps x at 10 and centres y between 0 and 5: 2.5 becomes 2.
    auto v = TVDimLine::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    EXPECT_EQ(v->GetPoint(3), (TPoint{10, 2}));
    auto atool = TADimLine::RubberForPoint(0, 0);
    atool->SetPoint(2, TPoint{100, 100});
    atool->SetPoint(3, TPoint{0, 100});
    auto a = TADimLine::CompleteTool(&drawing, drawing.LayerAt(0), *atool);
    EXPECT_EQ(a->GetPoint(3), (TPoint{0, 100})); // already on the bisector
    // Point 3 is projected onto the perpendicular through the middle (50, 50). From there (100,
    // 200) is (50, 150) away; the part along (-1, 1) is (-50, 50), which lands on (0, 100). The
    // distance from the measured line stays the same, only the sideways shift is lost.
    atool->SetPoint(3, TPoint{100, 200});
    a = TADimLine::CompleteTool(&drawing, drawing.LayerAt(0), *atool);
    EXPECT_EQ(a->GetPoint(3), (TPoint{0, 100}));
}

// Dragging an end centres point 3 again and chooses the labeling anew; dragging point 3 only moves
// the dimension line. With End 1 at (200, 50) the middle is (200 + 1000) / 2 = 600 and y stays
// 100. The vertical row with grip 3 has a y span of 0, yet its labeling stays 0, so that drag does
// not choose it again.
TEST_F(TDimLineTest, GripDragsReanchorPointThree) {
    struct TCase {
        int Kind; // 0 H, 1 V, 2 A
        int Grip;
        TPoint To;
        TPoint P1, P3;
        int Labeling;
    };
    const TCase cases[] = {
        {0, 1, {200, 50}, {200, 50}, {600, 100}, 0},
        {0, 1, {950, 50}, {950, 50}, {975, 100}, 2}, // 50 apart: on a leader
        {0, 3, {123, 300}, {0, 0}, {500, 300}, 0},
        {1, 3, {123, 300}, {0, 0}, {123, 0}, 0},
        {1, 1, {0, 900}, {0, 900}, {500, 450}, 0},
        {2, 3, {500, -77}, {0, 0}, {500, -77}, 0},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TDimLine> d;
        if (c.Kind == 0) d = std::make_unique<THDimLine>(nullptr, nullptr, true);
        else if (c.Kind == 1) d = std::make_unique<TVDimLine>(nullptr, nullptr, true);
        else d = std::make_unique<TADimLine>(nullptr, nullptr, true);
        d->SetPoint(1, {0, 0});
        d->SetPoint(2, {1000, 0});
        d->SetPoint(3, {500, 100});
        // The last argument is the number of the point that the grip moves.
        TModPoint grip(d.get(), gkLineEnd, gsSquare, 0, 5, 0, 0, c.Grip);
        auto ghost = d->MakeGhost();
        // Feedback changes only the ghost, and puts the raw mouse position there without centring.
        // GripDragEnd then applies the drag to the figure itself: the ghost shows (123, 300) where
        // the horizontal figure ends up with (500, 300).
        d->GripDragFeedback(nullptr, grip, ghost.get(), c.To.X, c.To.Y, {});
        EXPECT_EQ(ghost->GetPoint(c.Grip), c.To);
        d->GripDragEnd(nullptr, grip, ghost.get(), c.To.X, c.To.Y, {});
        EXPECT_EQ(d->GetPoint(1), c.P1) << c.Kind << " " << c.Grip;
        EXPECT_EQ(d->GetPoint(3), c.P3) << c.Kind << " " << c.Grip;
        EXPECT_EQ(d->Labeling, c.Labeling) << c.Kind << " " << c.Grip;
    }
}

// RotateBy leaves the points of a horizontal dimension alone, since turning it would break its
// axis, while an aligned one moves with its points.
TEST_F(TDimLineTest, OnlyAlignedDimensionsTurnAndClonesKeepEverything) {
    THDimLine h(nullptr, nullptr, true);
    TADimLine a(nullptr, nullptr, true);
    for (TDimLine* d : {static_cast<TDimLine*>(&h), static_cast<TDimLine*>(&a)}) {
        d->SetPoint(1, {0, 0});
        d->SetPoint(2, {100, 0});
        d->SetPoint(3, {50, 20});
        d->RotateBy(900, TPoint{0, 0});
    }
    EXPECT_EQ(h.GetPoint(2), (TPoint{100, 0}));
    EXPECT_NE(a.GetPoint(2), (TPoint{100, 0}));
    a.AlwaysHorizontal = true;
    a.LPrefix = QStringLiteral("p");
    a.LabelHeight = 77;
    a.TextLocation = TDimLine::tlOnLine;
    // The copy comes back through a base pointer, so the cast also proves that its class survived.
    // It is taken after the turn, so its point 2 must be the turned one.
    const auto copy = a.Clone();
    auto* c = dynamic_cast<TADimLine*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->AlwaysHorizontal);
    EXPECT_EQ(c->LPrefix, QStringLiteral("p"));
    EXPECT_EQ(c->LabelHeight, 77);
    EXPECT_EQ(c->TextLocation, TDimLine::tlOnLine);
    EXPECT_EQ(c->GetPoint(2), a.GetPoint(2));
}

// Each class is written, read back and written again. Several fields depend on the class so that a
// value left at one fixed setting would fail for at least one of them.
TEST_F(TDimLineTest, RecordsRoundTrip) {
    for (int kind = 0; kind < 3; ++kind) {
        std::unique_ptr<TDimLine> d;
        if (kind == 0) d = std::make_unique<THDimLine>(drawing.LayerAt(0), &drawing, true);
        else if (kind == 1) d = std::make_unique<TVDimLine>(drawing.LayerAt(0), &drawing, true);
        else d = std::make_unique<TADimLine>(drawing.LayerAt(0), &drawing, true);
        d->SetPoint(1, {1, 2});
        d->SetPoint(2, {300, 4});
        // This point is not centred between points 1 and 2: a horizontal figure would centre it at
        // x 150. Getting (5, 60) back shows that reading stores the points as they are.
        d->SetPoint(3, {5, 60});
        d->Label = QStringLiteral("Lbl");
        d->LPrefix = QStringLiteral("a");
        d->LSuffix = QStringLiteral("b");
        d->LabelFont = QStringLiteral("Fnt");
        d->LabelHeight = 55;
        d->LabelBold = true;
        d->LabelItalic = kind == 1;
        d->AutoLabel = false;
        d->TextLocation = TDimLine::tlBelowLine;
        d->EndType = TDimLine::etNickEnd;
        d->Labeling = 2;
        d->AlwaysHorizontal = kind == 2;
        d->PenColor = 0x123456;
        const QByteArray bytes = RecordOf(*d);
        const auto back = ReadRecord(bytes, &drawing);
        auto* r = dynamic_cast<TDimLine*>(back.get());
        ASSERT_NE(r, nullptr) << kind;
        EXPECT_EQ(r->ClassName(), d->ClassName());
        EXPECT_EQ(r->Label, QStringLiteral("Lbl"));
        EXPECT_EQ(r->LPrefix, QStringLiteral("a"));
        EXPECT_EQ(r->LSuffix, QStringLiteral("b"));
        EXPECT_EQ(r->LabelFont, QStringLiteral("Fnt"));
        EXPECT_EQ(r->LabelHeight, 55);
        EXPECT_TRUE(r->LabelBold);
        EXPECT_EQ(r->LabelItalic, kind == 1);
        EXPECT_FALSE(r->AutoLabel);
        // Prefix and suffix are stored, but they are added only to a measured text, so the fixed
        // label comes back bare.
        EXPECT_EQ(r->LabelText(), QStringLiteral("Lbl"));
        EXPECT_EQ(r->TextLocation, TDimLine::tlBelowLine);
        EXPECT_EQ(r->EndType, TDimLine::etNickEnd);
        EXPECT_EQ(r->Labeling, 2);
        EXPECT_EQ(r->AlwaysHorizontal, kind == 2);
        EXPECT_EQ(r->GetPoint(3), (TPoint{5, 60}));
        // Identical bytes on the second write also cover what has no check of its own above, such
        // as the pen colour.
        EXPECT_EQ(RecordOf(*r), bytes);
    }
}

// Both menus draw their ids from the same counter: the horizontal figure uses 100 to 117, the
// aligned one 118 to 132. That keeps a command id from meaning something in both.
TEST_F(TDimLineTest, PopupCommands) {
    THDimLine h(nullptr, nullptr, true);
    TADimLine a(nullptr, nullptr, true);
    TPopupMenu hm, am;
    int32_t next = 100;
    h.FillPopupMenu(hm, next);
    EXPECT_EQ(next, 118);
    ASSERT_EQ(hm.size(), 4u);
    EXPECT_EQ(hm[3].Items.size(), 7u);
    EXPECT_TRUE(hm[0].Items[1].Checked); // RowEnd
    EXPECT_TRUE(hm[1].Checked);          // AutoLabel
    a.FillPopupMenu(am, next);
    EXPECT_EQ(next, 133);
    ASSERT_EQ(am.size(), 5u);
    EXPECT_EQ(am[3].Items.size(), 3u);
    EXPECT_EQ(am[4].Caption, QStringLiteral("Always Horizontal"));
    struct TCase {
        TDimLine* Figure;
        int Offset;
        std::function<bool(const TDimLine&)> Check;
    };
    // The commands run in this order on the same two figures, so their effects add up. Offset 15
    // lies past the aligned figure's fifteen ids and must change nothing, which shows as the
    // Labeling 2 that offset 13 left behind.
    const TCase cases[] = {
        {&h, 3, [](const TDimLine& d) { return d.EndType == TDimLine::etDotEnd; }},
        {&h, 5, [](const TDimLine& d) { return !d.AutoLabel; }},
        {&h, 7, [](const TDimLine& d) { return d.TextLocation == TDimLine::tlOnLine; }},
        {&h, 17, [](const TDimLine& d) { return d.Labeling == 6; }},
        {&a, 13, [](const TDimLine& d) { return d.Labeling == 2; }},
        {&a, 14, [](const TDimLine& d) { return d.AlwaysHorizontal; }},
        {&a, 15, [](const TDimLine& d) { return d.Labeling == 2; }}, // beyond the aligned items
    };
    for (const TCase& c : cases) {
        c.Figure->PopupCommand(c.Figure->PopupBase + c.Offset);
        EXPECT_TRUE(c.Check(*c.Figure)) << c.Offset;
    }
}

// The hit region is a by-product of painting. Before the first Paint, HitTest fails and GetExtent
// leaves the caller's -1 values as they were; after DropRegion the figure cannot be hit again.
TEST_F(TDimLineTest, RegionExistsOnlyAfterDrawing) {
    auto* h = Make<THDimLine>({50, 100}, {350, 100}, {200, 200});
    int32_t maxX = -1, maxY = -1, minX = -1, minY = -1;
    h->GetExtent(maxX, maxY, minX, minY);
    EXPECT_EQ(maxX, -1);
    EXPECT_FALSE(h->HitTest(200, 200));
    drawing.Paint();
    EXPECT_TRUE(h->HitTest(200, 200));
    EXPECT_TRUE(h->HitTest(50, 150)); // on the extension line
    // Between the extension line at x 50 and the label there is nothing drawn, so the region
    // follows the strokes and is not the bounding box.
    EXPECT_FALSE(h->HitTest(120, 150));
    h->GetExtent(maxX, maxY, minX, minY);
    EXPECT_LE(minX, 52);
    EXPECT_GE(maxX, 348);
    EXPECT_LE(minY, 112);
    h->DropRegion();
    EXPECT_FALSE(h->HitTest(200, 200));
}

// What each end type draws at the left end (50, 200) of a horizontal dimension.
TEST_F(TDimLineTest, EndTypesAndLabelOverTheLine) {
    struct TCase {
        uint8_t EndType;
        QPoint Marked;   // drawn in the ink
        QPoint Unmarked; // left white
    };
    // Each pair of pixels pins a shape down. The dot reaches 8 pixels below the end but not the 11
    // or so to (60, 195). The nick passes 6 right and 6 up. The row end is still open 40 pixels
    // along the line, at 3 below it, yet too slim for (60, 208).
    const TCase cases[] = {
        {TDimLine::etClearEnd, {100, 200}, {90, 203}},
        {TDimLine::etRowEnd, {90, 203}, {60, 208}},
        {TDimLine::etDotEnd, {50, 208}, {60, 195}},
        {TDimLine::etNickEnd, {56, 194}, {90, 203}},
    };
    for (const TCase& c : cases) {
        Clear();
        auto* h = Make<THDimLine>({50, 100}, {350, 100}, {200, 200});
        h->EndType = c.EndType;
        h->AutoLabel = false;
        // Underscores put ink only at the foot of the text, so the label's middle holds no glyph
        // pixels that could be taken for the line.
        h->Label = QStringLiteral("__");
        drawing.Paint();
        EXPECT_EQ(drawing.Pixel(c.Marked.x(), c.Marked.y()), Ink) << int(c.EndType);
        EXPECT_EQ(drawing.Pixel(c.Unmarked.x(), c.Unmarked.y()), 0xFFFFFFu) << int(c.EndType);
    }
    // Above the line the label leaves the line whole; on it, it blanks the line under it.
    for (uint8_t location : {TDimLine::tlAboveLine, TDimLine::tlBelowLine, TDimLine::tlOnLine}) {
        Clear();
        auto* h = Make<THDimLine>({50, 100}, {350, 100}, {200, 200});
        h->AutoLabel = false;
        h->Label = QStringLiteral("__");
        h->TextLocation = location;
        drawing.Paint();
        // The pixel is the middle of the dimension line, where the label sits. The second check,
        // at x 120, is clear of the label and must be ink in all three places.
        EXPECT_EQ(drawing.Pixel(200, 200) == Ink, location != TDimLine::tlOnLine) << int(location);
        EXPECT_EQ(drawing.Pixel(120, 200), Ink);
    }
}

// Goes through all 42 combinations of class, labeling 0 to 6 and AlwaysHorizontal, including
// labelings the aligned menu does not offer. Clear at the top of each round keeps the ink of one
// round out of the next count.
TEST_F(TDimLineTest, EveryLabelingDrawsWithinBoundsAndKeepsTheLabel) {
    for (int kind = 0; kind < 3; ++kind) {
        for (uint8_t labeling = 0; labeling <= 6; ++labeling) {
            for (bool horizontal : {false, true}) {
                Clear();
                TDimLine* d = nullptr;
                if (kind == 0) d = Make<THDimLine>({100, 150}, {300, 150}, {200, 100});
                else if (kind == 1) d = Make<TVDimLine>({200, 80}, {200, 220}, {250, 150});
                else d = Make<TADimLine>({100, 200}, {300, 100}, {150, 100});
                d->Labeling = labeling;
                d->AlwaysHorizontal = horizontal;
                d->AutoLabel = false;
                d->Label = QStringLiteral("XX");
                d->TextLocation = TDimLine::tlBelowLine;
                drawing.Paint();
                // Extension lines, a label or leader: some ink, and a region to hit.
                EXPECT_GT(Count(Ink, 0, 0, 399, 299), 40) << kind << " " << int(labeling);
                // All four start at zero, so the comparison below fails if GetExtent finds no
                // region and leaves them alone.
                int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
                d->GetExtent(maxX, maxY, minX, minY);
                EXPECT_LT(minX, maxX) << kind << " " << int(labeling);
            }
        }
    }
    // Equal x: no dimension line, but extension lines and label.
    Clear();
    auto* h = Make<THDimLine>({200, 50}, {200, 250}, {200, 150});
    h->AutoLabel = false;
    h->Label = QStringLiteral("XX");
    drawing.Paint();
    // The strip lies just above the height of the dimension line at y 150 and is crossed by the
    // extension line coming down from (200, 50). The white pixel checked next lies at that height,
    // 50 to the left, where a line would show.
    EXPECT_GT(Count(Ink, 150, 100, 250, 149), 10);
    EXPECT_EQ(drawing.Pixel(150, 150), 0xFFFFFFu);
}

} // namespace
