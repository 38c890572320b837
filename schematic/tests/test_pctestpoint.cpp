// The figure of a test point on a sheet drawing: its frame and leader, how it lays out new
// lines, moves by itself and follows its port, the layer rules for hitting, selecting and
// editing, the drag list and ghost, its grips, its record in the figure registry; and the test
// point of the network model on the sheet: made at the port's circle, saved and rebuilt in the
// same place, freed with its figure, drawn on the rendered sheet.

#include "Formatting.h"
#include "Lines.h"
#include "PCTestPoint.h"
#include "SymbolTestSupport.h"
#include "TestPoint.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Shared ground for the figure tests: a sheet with its drawing from TSheetFixture, the test point
// layer shown, and one tap placed only when a test asks for it. Tests that need just the figure go
// through MakeFigure; those that need a port go through Tap and TTestPoint::Create.
class TestPointFigureTest : public ::testing::Test, public TSheetFixture {
protected:
    // The expected texts, such as "TV 65,50 dBµV", are written with a decimal comma, so the
    // separator is fixed here rather than taken from the machine's locale. The layer is shown
    // because hitting, selecting and editing are refused otherwise.
    TestPointFigureTest() {
        Cad->SetTestPointLayerVisible(true);
        FSavedFormat = CurrentFormatSettings();
        TFormatSettings format = FSavedFormat;
        format.DecimalSeparator = QLatin1Char(',');
        SetCurrentFormatSettings(format);
    }
    // The format settings outlive the fixture, so the saved ones go back for whatever test runs
    // next.
    ~TestPointFigureTest() override { SetCurrentFormatSettings(FSavedFormat); }

    // Left and Top place the text block, not the frame, which stands 10 units further out: (100,
    // 200) puts the frame's corner at (90, 190). ShowValues keeps its default here; a test that
    // wants levels sets it on the result.
    static TParamTestPoint Params(const QString& name, int32_t left, int32_t top) {
        TParamTestPoint params;
        params.Name = name;
        params.Left = left;
        params.Top = top;
        params.Font = TFontSpec{QStringLiteral("DejaVu Sans Mono"), 0, 0x000000, 30, 0};
        return params;
    }
    // A figure made by the drawing for a port centred at (x, y).
    TPCTestPoint& MakeFigure(int32_t x, int32_t y, const QString& name, int32_t left, int32_t top) {
        // The drawing has already entered the figure in its own list, so callers hold a plain
        // reference and must not free it.
        return *dynamic_cast<TPCTestPoint*>(Cad->CreateTestPointFigure(x, y, Params(name, left, top)));
    }
    // A tap at (300, 400): input centred at (300, 430), outlet at (380, 430), branch at (340, 460).
    TDispositivo& Tap() {
        // Placed on the first call and reused afterwards, so several calls in one test speak of
        // the same device, and moving or selecting it affects the port taken earlier.
        if (!FTap) FTap = &Place(MakeTap, 300, 400);
        return *FTap;
    }
    // An active channel at the port, as a calculation leaves it.
    static void AddChannel(TPuntoContatto& port, double frequency, double level) {
        // The channel is handed over to the port's list, so it has to be filled in completely
        // before the move.
        auto channel = std::make_unique<TCanaleTV>();
        channel->SetCalcFrequency(frequency);
        channel->Level = level;
        channel->Active = true;
        port.Channels.Write().Add(std::move(channel));
    }
    // Usable only while the test point has a figure: once the drawing is freed, Figure is null and
    // there is nothing to refer to.
    static TPCTestPoint& FigureOf(const TTestPoint& testPoint) {
        return *dynamic_cast<TPCTestPoint*>(testPoint.Figure);
    }
    // Frame and leader as they must stand around the text block, the leader from start.
    static void ExpectFitted(TPCTestPoint& figure, TPoint start, const char* what) {
        // The text block is the measure for everything else: the expected frame is worked out from
        // it with a margin of 10 on each side, so the check holds whatever width the font gives
        // the text.
        const TRect text = ExtentOf(*figure.Text());
        const TRect frame{text.Left - 10, text.Top - 10, text.Right + 10, text.Bottom + 10};
        EXPECT_EQ(ExtentOf(*figure.Frame()), frame) << what;
        // The whole figure has the frame's extent: the leader, which may reach far outside, is not
        // counted in it.
        EXPECT_EQ(ExtentOf(figure), frame) << what;
        // Points 1 and 3 are opposite corners, so these two checks also fix the orientation of the
        // frame, which the extent alone would not show.
        EXPECT_EQ(figure.Frame()->GetPoint(1), (TPoint{frame.Left, frame.Top})) << what;
        EXPECT_EQ(figure.Frame()->GetPoint(3), (TPoint{frame.Right, frame.Bottom})) << what;
        EXPECT_EQ(figure.Leader()->GetPoint(1), start) << what;
        // Computed with the same function the geometry test checks on its own, so here only the
        // inputs matter: the port's end of the leader and the current frame.
        EXPECT_EQ(figure.Leader()->GetPoint(2), NearestFrameCorner(start.X, start.Y, frame)) << what;
    }

private:
    // Null until Tap is first called.
    TDispositivo* FTap = nullptr;
    TFormatSettings FSavedFormat;
};

} // namespace

// ---- geometry -------------------------------------------------------------------------------

TEST(TestPointGeometry, TheLeaderEndsAtTheNearestFrameCornerTiesGoingRightAndDown) {
    const TRect frame{90, 190, 170, 240};
    struct TCase {
        int32_t X, Y;
        TPoint Corner;
    };
    // Each axis is decided by itself. At y = 215 the distances are 25 and 25, so the tie goes to
    // the bottom edge; at 214 they are 24 and 26, so the top wins. Points outside the frame follow
    // the same rule: x = -5 is 95 from the left edge and 175 from the right.
    const TCase cases[] = {
        {130, 300, {170, 240}}, // 40 = 40: the right edge; 60 < 110: the bottom edge
        {129, 300, {90, 240}},  {130, 215, {170, 240}}, {130, 214, {170, 190}},
        {20, 20, {90, 190}},    {400, 20, {170, 190}},  {-5, 1000, {90, 240}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NearestFrameCorner(c.X, c.Y, frame), c.Corner) << c.X << ", " << c.Y;
}

TEST_F(TestPointFigureTest, TheFigureFramesItsTextAndLeadsFromThePort) {
    TPCTestPoint& figure = MakeFigure(130, 600, QStringLiteral("TP1"), 100, 200);
    ASSERT_EQ(figure.MemberCount(), 3);
    ASSERT_TRUE(figure.Leader() && figure.Frame() && figure.Text());
    // A new figure goes to the end of the drawing's list.
    EXPECT_EQ(Cad->IndexOfFigure(&figure), Cad->FigureCount() - 1);
    EXPECT_EQ(figure.Layer, Cad->LayerAt(slTestPoint));
    // The members carry the layer as well as the group, so no part is left on another layer.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(figure.Member(i)->Layer, Cad->LayerAt(slTestPoint)) << i;
    EXPECT_EQ(figure.Lines(), QStringList{QStringLiteral("TP1")});
    EXPECT_EQ(ExtentOf(*figure.Text()).Left, 100);
    EXPECT_EQ(ExtentOf(*figure.Text()).Top, 200);
    EXPECT_GT(ExtentOf(*figure.Text()).Right, 100);
    ExpectFitted(figure, TPoint{130, 600}, "made");
    // The frame: black solid pen of width 1, a solid fill; the leader dotted, without ends.
    EXPECT_EQ(figure.Frame()->PenStyle, psSolid);
    EXPECT_EQ(figure.Frame()->PenWidth, 1);
    EXPECT_EQ(figure.Frame()->PenColor, clBlack);
    EXPECT_EQ(figure.Frame()->BrushStyle, bsSolid);
    // The exact fill is left open; it only has to differ from the black of the edge and the text.
    EXPECT_NE(figure.Frame()->BrushColor, clBlack);
    EXPECT_EQ(figure.Leader()->PenStyle, psDot);
    EXPECT_EQ(figure.Leader()->PenColor, clBlack);
    EXPECT_EQ(figure.Leader()->RowStyle, rsNone);
    EXPECT_FALSE(GetUID(figure).isEmpty());
    // The drawing makes the figure alone; the link to a test point of the network model comes from
    // TTestPoint::Create.
    EXPECT_EQ(figure.TestPoint(), nullptr);
    const std::optional<TFontSpec> font = figure.GetFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Size, 30) << "the size is the text height";
}

TEST_F(TestPointFigureTest, TheFigureStaysOnTheGridAndInsideTheWorkArea) {
    struct TCase {
        const char* Name;
        int32_t Left, Top;
    };
    const TCase cases[] = {
        {"off the grid", 103, 207}, {"beyond the left", -200, 300}, {"beyond the bottom", 400, 2095}};
    // The grid is checked on the frame's edges. As the margin of 10 is itself a multiple of 5, the
    // text block then lies on the grid too. ExpectFitted shows that a corrected place also
    // corrects the leader's end, while its start stays at (500, 500).
    for (const TCase& c : cases) {
        TPCTestPoint& figure = MakeFigure(500, 500, QStringLiteral("TP1"), c.Left, c.Top);
        const TRect e = ExtentOf(figure);
        EXPECT_GE(e.Left, 0) << c.Name;
        EXPECT_LE(e.Bottom, Cad->WorkHeight()) << c.Name;
        EXPECT_EQ(e.Left % 5, 0) << c.Name;
        EXPECT_EQ(e.Top % 5, 0) << c.Name;
        ExpectFitted(figure, TPoint{500, 500}, c.Name);
    }
}

TEST_F(TestPointFigureTest, NewLinesRefitTheFrameAndAimTheLeaderAgain) {
    TPCTestPoint& figure = MakeFigure(130, 600, QStringLiteral("TP1"), 100, 200);
    const TRect oneLine = ExtentOf(figure);
    const QStringList lines{QStringLiteral("TP1"), QStringLiteral("TV 62,50-71,00 dB\u00B5V"),
                            QStringLiteral("Sat 75,00 dB\u00B5V")};
    figure.SetLines(lines);
    EXPECT_EQ(figure.Lines(), lines);
    ExpectFitted(figure, TPoint{130, 600}, "three lines");
    // The top left corner is the anchor: longer or additional lines extend the box to the right
    // and downwards only, as long as the work area has room.
    const TRect three = ExtentOf(figure);
    EXPECT_EQ(three.Left, oneLine.Left);
    EXPECT_EQ(three.Top, oneLine.Top);
    EXPECT_GT(three.Right, oneLine.Right);
    EXPECT_GT(three.Bottom, oneLine.Bottom);
    TPCMultiLine& text = *figure.Text();
    // Lines are stacked with a gap of 5: one ending at y = 230 would have the next begin at 235.
    for (int i = 1; i < text.MemberCount(); ++i)
        EXPECT_EQ(ExtentOf(*text.Member(i)).Top, ExtentOf(*text.Member(i - 1)).Bottom + 5) << i;

    // Back to the name alone: the frame fits that line again.
    figure.SetLines({QStringLiteral("TP1")});
    // Exact equality shows that nothing of the larger block is left over after shrinking.
    EXPECT_EQ(ExtentOf(figure), oneLine);
    ExpectFitted(figure, TPoint{130, 600}, "one line");

    // No line at all (an unnamed test point without values): the block keeps its place and its
    // font in one empty line, and a later name finds them.
    figure.SetLines({});
    // An empty list reads back as one empty string, because the line that holds the place and the
    // font is itself a member of the block.
    EXPECT_EQ(figure.Lines(), QStringList{QString()});
    EXPECT_EQ(ExtentOf(*figure.Text()).Left, 100);
    EXPECT_EQ(ExtentOf(*figure.Text()).Top, 200);
    ExpectFitted(figure, TPoint{130, 600}, "no line");
    figure.SetLines({QStringLiteral("TP1")});
    EXPECT_EQ(ExtentOf(figure), oneLine);
    EXPECT_EQ(figure.GetFont()->Size, 30);
}

// A box placed at the edge of the work area with its name alone, whose levels then make it
// wider and taller, is pushed back inside as its placement keeps it; a box that still fits
// stays where it was.
TEST_F(TestPointFigureTest, LinesThatGrowTheBoxKeepItInsideTheWorkArea) {
    const QStringList levels{QStringLiteral("TP1"), QStringLiteral("TV 62,50-71,00 dB\u00B5V"),
                             QStringLiteral("Sat 75,00-80,25 dB\u00B5V")};
    struct TCase {
        const char* Name;
        int32_t PortX, PortY;  // the port's centre
        int32_t Right, Bottom; // where the one-line box's right and bottom edges are asked to be,
                               // counted back from the work area's
        bool Moves;
    };
    // A negative port coordinate counts back from the far side of the work area, so -30 means
    // WorkWidth() - 30. The last case is the control: it grows as the others do but has room, so
    // it must not shift.
    const TCase cases[] = {{"at the right edge", -30, 600, 0, 900, true},
                           {"at the bottom corner", -30, -30, 0, 0, true},
                           {"well inside", 130, 600, 1500, 900, false}};
    for (const TCase& c : cases) {
        const int32_t portX = c.PortX < 0 ? Cad->WorkWidth() + c.PortX : c.PortX;
        const int32_t portY = c.PortY < 0 ? Cad->WorkHeight() + c.PortY : c.PortY;
        // The name alone measured first, then the box made where its edges come to the place.
        TPCTestPoint& probe = MakeFigure(portX, portY, QStringLiteral("TP1"), 100, 100);
        // The size is that of the frame, margins included, and depends on the font, so it is
        // measured instead of assumed.
        const TRect size = ExtentOf(probe);
        // Turns the wanted right edge of the frame into the left of the text. With a work width of
        // 2000, Right 0 and a frame 80 wide, the frame starts at 1920 and the text at 1930, hence
        // the final + 10.
        const int32_t left = Cad->WorkWidth() - c.Right - (size.Right - size.Left) + 10;
        const int32_t top = Cad->WorkHeight() - c.Bottom - (size.Bottom - size.Top) + 10;
        TPCTestPoint& figure = MakeFigure(portX, portY, QStringLiteral("TP1"), left, top);
        const TRect before = ExtentOf(figure);
        // Asserted before the lines grow, so that a box already outside is not mistaken for a
        // failure of SetLines.
        ASSERT_LE(before.Right, Cad->WorkWidth()) << c.Name;
        ASSERT_LE(before.Bottom, Cad->WorkHeight()) << c.Name;
        figure.SetLines(levels);
        const TRect after = ExtentOf(figure);
        EXPECT_GE(after.Left, 0) << c.Name;
        EXPECT_GE(after.Top, 0) << c.Name;
        EXPECT_LE(after.Right, Cad->WorkWidth()) << c.Name;
        EXPECT_LE(after.Bottom, Cad->WorkHeight()) << c.Name;
        // Without real growth the bounds above would hold trivially.
        EXPECT_GT(after.Right - after.Left, before.Right - before.Left) << c.Name;
        EXPECT_EQ(after.Left != before.Left || after.Top != before.Top, c.Moves) << c.Name;
        // Pushing the box back must not drag the leader's start along; it still begins at the
        // port's centre.
        ExpectFitted(figure, TPoint{portX, portY}, c.Name);
    }
}

TEST_F(TestPointFigureTest, MovingTheFigureKeepsTheLeaderOnThePortAndMovingThePortMovesOnlyItsStart) {
    TPCTestPoint& figure = MakeFigure(130, 600, QStringLiteral("TP1"), 100, 200);
    const TRect before = ExtentOf(figure);
    figure.MoveBy(300, 50);
    const TRect moved = ExtentOf(figure);
    EXPECT_EQ(moved, (TRect{before.Left + 300, before.Top + 50, before.Right + 300, before.Bottom + 50}));
    // The frame now starts at x = 390, to the right of the port at 130, so the leader has to end
    // at a left corner chosen anew for the moved frame.
    ExpectFitted(figure, TPoint{130, 600}, "moved");

    // The arguments are an offset, not a position: (130, 600) becomes (110, 630). The leader's end
    // is chosen again for the new start.
    figure.FollowContactPoint(-20, 30);
    EXPECT_EQ(ExtentOf(figure), moved) << "the frame stays";
    ExpectFitted(figure, TPoint{110, 630}, "port moved");
}

TEST_F(TestPointFigureTest, ATestPointOnAPortFollowsItsDevice) {
    TPuntoContatto& outlet = Tap().Points->Item(1);
    TTestPoint& testPoint = TTestPoint::Create(outlet, Params(QStringLiteral("TP1"), 500, 200));
    TPCTestPoint& figure = FigureOf(testPoint);
    ExpectFitted(figure, TPoint{380, 430}, "at the outlet's centre");
    const TRect frame = ExtentOf(figure);
    // Only the device's figure is moved; the port at (380, 430) goes to (420, 405), and the leader
    // has to follow without the test telling it to.
    Tap().SymbolFigure->Figure().MoveBy(40, -25);
    EXPECT_EQ(ExtentOf(figure), frame);
    ExpectFitted(figure, TPoint{420, 405}, "the device moved");
}

// ---- the layer rules ------------------------------------------------------------------------

TEST_F(TestPointFigureTest, OnlyAShownLayerLetsTheFigureBeHitSelectedAndEdited) {
    TPuntoContatto& outlet = Tap().Points->Item(1);
    TTestPoint& testPoint = TTestPoint::Create(outlet, Params(QStringLiteral("TP1"), 500, 200));
    TPCTestPoint& figure = FigureOf(testPoint);
    const TRect e = ExtentOf(figure);
    struct TCase {
        uint8_t ViewState;
        bool Active;
    };
    // Of the three view states only vsVisible lets the figure react; the other two must refuse in
    // the same way.
    for (const TCase c : {TCase{vsVisible, true}, TCase{vsUnVisible, false}, TCase{vsFlue, false}}) {
        Cad->LayerAt(slTestPoint)->ViewState = c.ViewState;
        // ViewState is a uint8_t, which a stream would print as a character; the int makes the
        // failure message show a number.
        const int state = c.ViewState;
        EXPECT_EQ(figure.HitTest(e.Left, e.Top), c.Active) << state;
        EXPECT_EQ(figure.HitTest(e.Right, e.Bottom), c.Active) << state << " edges included";
        EXPECT_EQ(figure.HitTest((e.Left + e.Right) / 2, (e.Top + e.Bottom) / 2), c.Active) << state;
        // One unit past the right edge or above the top is already a miss, which together with the
        // checks above fixes the hit area to the frame's extent.
        EXPECT_FALSE(figure.HitTest(e.Right + 1, e.Bottom)) << state;
        EXPECT_FALSE(figure.HitTest(e.Left, e.Top - 1)) << state;
        // The leader is no part of the hit area.
        EXPECT_FALSE(figure.HitTest(380, 430)) << state;
        figure.Select();
        EXPECT_EQ(figure.Selected, c.Active) << state;
        // Clears the selection so that the next state starts from an unselected figure.
        figure.Deselect();
        // Counted before the call, since the forms add up over the loop: one more is expected on a
        // shown layer, none otherwise.
        const qsizetype forms = UI.Forms().size();
        EXPECT_EQ(figure.EditContent(), c.Active) << state;
        EXPECT_EQ(UI.Forms().size(), forms + (c.Active ? 1 : 0)) << state;
    }
    Cad->LayerAt(slTestPoint)->ViewState = vsVisible;
    // The layer is shown again first, so the refusal that follows can come only from the read-only
    // drawing.
    Cad->SetReadOnly(true);
    EXPECT_FALSE(figure.EditContent());
    Cad->SetReadOnly(false);
    figure.SetTestPoint(nullptr);
    EXPECT_FALSE(figure.EditContent()) << "without a test point";
    // The link is put back so that figure and test point know each other again when the fixture is
    // taken down.
    figure.SetTestPoint(&testPoint);
}

TEST_F(TestPointFigureTest, EditingRenamesTheTestPointAndRefitsTheFrame) {
    TPuntoContatto& outlet = Tap().Points->Item(1);
    // The level is on the port from the start, but the text shows the name alone until the form
    // turns ShowValues on.
    AddChannel(outlet, 200, 65.5);
    TTestPoint& testPoint = TTestPoint::Create(outlet, Params(QStringLiteral("TP1"), 500, 200));
    TPCTestPoint& figure = FigureOf(testPoint);
    const TRect before = ExtentOf(figure);
    // The answer has to be registered before EditContent, which opens the form and uses the result
    // within the same call.
    UI.UI.AnswerForm<TTestPointForm>(ModalResultOk, [](TTestPointForm& f) {
        f.Name = QStringLiteral("Presa 12");
        f.ShowValues = true;
    });
    EXPECT_TRUE(figure.EditContent());
    EXPECT_EQ(testPoint.Name, QStringLiteral("Presa 12"));
    // A single channel gives a single value and not a range; 65.5 is written with two decimals and
    // the fixture's comma.
    EXPECT_EQ(figure.Lines(),
              (QStringList{QStringLiteral("Presa 12"), QStringLiteral("TV 65,50 dB\u00B5V")}));
    EXPECT_GT(ExtentOf(figure).Bottom, before.Bottom);
    ExpectFitted(figure, TPoint{380, 430}, "renamed");
    ASSERT_FALSE(Sheet.ProjectObject.Log.empty());
    EXPECT_EQ(Sheet.ProjectObject.Log.back(), QStringLiteral("modified 1"))
        << "modified, the results as they were";
}

// ---- dragging -------------------------------------------------------------------------------

TEST_F(TestPointFigureTest, TheDragListAndTheGhostLeaveTheLeaderToASelectedDevice) {
    TPuntoContatto& outlet = Tap().Points->Item(1);
    TTestPoint& testPoint = TTestPoint::Create(outlet, Params(QStringLiteral("TP1"), 500, 200));
    TPCTestPoint& figure = FigureOf(testPoint);
    const TPoint atFrame = figure.Leader()->GetPoint(2);

    // While the frame is dragged, the leader is a line with one moving end at the frame and one
    // fixed end at the port, hence exactly one entry.
    std::vector<TCoordinate> list;
    figure.AddLeaderToDragList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ((TPoint{list[0].MovingX, list[0].MovingY}), atFrame);
    EXPECT_EQ((TPoint{list[0].FixedX, list[0].FixedY}), (TPoint{380, 430}));
    std::unique_ptr<TFigure> ghost = figure.MakeGhost();
    auto* group = dynamic_cast<TFigureGrp*>(ghost.get());
    ASSERT_NE(group, nullptr);
    // The ghost holds only the frame here, because the leader is already covered by the drag list;
    // having it in both would show it twice.
    ASSERT_EQ(group->MemberCount(), 1);
    EXPECT_EQ(ExtentOf(*group->Member(0)), ExtentOf(figure));
    // The ghost belongs to no layer and no drawing: it is a loose figure owned by the caller.
    EXPECT_EQ(ghost->Layer, nullptr);
    EXPECT_EQ(ghost->Drawing, nullptr);

    // With the device selected both ends of the leader move by the same amount, so nothing stays
    // fixed: the drag list gets no entry and the ghost carries the leader as its second member.
    Tap().SymbolFigure->Figure().Selected = true;
    list.clear();
    figure.AddLeaderToDragList(list);
    EXPECT_TRUE(list.empty()) << "the leader moves with the device";
    ghost = figure.MakeGhost();
    group = dynamic_cast<TFigureGrp*>(ghost.get());
    ASSERT_EQ(group->MemberCount(), 2);
    EXPECT_EQ(group->Member(1)->GetPoint(1), (TPoint{380, 430}));
    EXPECT_EQ(group->Member(1)->GetPoint(2), atFrame);
    Tap().SymbolFigure->Figure().Selected = false;

    // The device is deselected just before, so an empty list can now be due only to the layer.
    Cad->LayerAt(slTestPoint)->ViewState = vsFlue;
    figure.AddLeaderToDragList(list);
    EXPECT_TRUE(list.empty()) << "the layer is not shown";
}

TEST_F(TestPointFigureTest, SelectionMarksOutlineTheFrameTwoUnitsOut) {
    TPCTestPoint& figure = MakeFigure(130, 600, QStringLiteral("TP1"), 100, 200);
    figure.Select();
    ASSERT_TRUE(figure.Selected);
    // The figure offers no grip points, yet DrawGrips still marks the selection, with an outline
    // in place of handles.
    EXPECT_TRUE(figure.Grips().empty());
    TRecordingCanvas canvas(800, 800);
    TPCDrawEngine engine;
    engine.Attach(&canvas, false, nullptr, {}, {}, {}, {});
    figure.DrawGrips(engine, false);
    ASSERT_EQ(canvas.Shapes.size(), 1u);
    const auto& outline = canvas.Shapes[0];
    const TRect e = ExtentOf(figure);
    // A frame whose corner is at (90, 190) gets its outline from (88, 188), clear of the frame's
    // own edge.
    EXPECT_EQ(outline.Left, e.Left - 2);
    EXPECT_EQ(outline.Top, e.Top - 2);
    EXPECT_EQ(outline.Right, e.Right + 2);
    EXPECT_EQ(outline.Bottom, e.Bottom + 2);
    EXPECT_EQ(outline.Pen.Style, psDot);
    EXPECT_EQ(outline.Pen.Width, 1);
    EXPECT_EQ(outline.Pen.Color, clBlack);
    // A clear brush leaves the text and the fill under the outline visible.
    EXPECT_EQ(outline.Brush.Style, bsClear);
}

// ---- the test point on the sheet ------------------------------------------------------------

TEST_F(TestPointFigureTest, SavingAndRebuildingKeepsNameFramePositionFontAndFlag) {
    TPuntoContatto& branch = Tap().Points->Item(2);
    TParamTestPoint params = Params(QStringLiteral("Presa 3"), 600, 250);
    params.ShowValues = true;
    TTestPoint& testPoint = TTestPoint::Create(branch, params);
    // Moved after creation, so the saved place differs from the one in params: the text goes from
    // (600, 250) to (640, 265). A record that kept the original parameters would fail the frame
    // check below.
    FigureOf(testPoint).MoveBy(40, 15);
    const TRect frame = ExtentOf(FigureOf(testPoint));
    TMemoryStream first;
    testPoint.SaveToStream(first);

    TMemoryStream in(first.Bytes());
    const std::unique_ptr<TParamTestPoint> read = TTestPoint::LoadParamsFromStream(in);
    // The two indices are what ties the record to its port: the device within the sheet, then the
    // point within the device.
    EXPECT_EQ(read->PointIndex, 2);
    EXPECT_EQ(read->DeviceIndex, 0);
    // Frees the test point, so the reference testPoint must not be used from here on; the frame
    // and the bytes were copied out earlier for that reason.
    branch.TestPoint.reset();
    EXPECT_EQ(Cad->FiguresOfLayer(slTestPoint).size(), 0u) << "the figure went with the test point";

    TDispositivo& device = Sheet.Devices.Item(read->DeviceIndex);
    // Takes the way a loaded sheet would: the port is found through the indices that were read,
    // not through the branch variable.
    TTestPoint& rebuilt = TTestPoint::Create(device.Points->Item(read->PointIndex), *read);
    EXPECT_EQ(rebuilt.Name, QStringLiteral("Presa 3"));
    EXPECT_TRUE(rebuilt.ShowValues);
    EXPECT_EQ(ExtentOf(FigureOf(rebuilt)), frame);
    ExpectFitted(FigureOf(rebuilt), TPoint{340, 460}, "rebuilt");
    EXPECT_EQ(FigureOf(rebuilt).GetFont()->Size, 30);
    TMemoryStream second;
    rebuilt.SaveToStream(second);
    // Equal bytes also cover whatever the record holds beyond the fields compared above.
    EXPECT_EQ(second.Bytes(), first.Bytes());
}

TEST_F(TestPointFigureTest, TheTextTakesTheSettingsFontAndTurnsGreyWhenTheValuesAreOld) {
    TTestPoint& testPoint =
        TTestPoint::Create(Tap().Points->Item(1), Params(QStringLiteral("TP1"), 500, 200));
    EXPECT_FALSE(testPoint.ValuesCurrent) << "the fake project's results are invalid";
    // Looks the first line up anew on each call, so it stays valid if a refresh replaces the
    // members of the block.
    auto lineColour = [&] { return dynamic_cast<TJText*>(FigureOf(testPoint).Text()->Member(0))->Color; };
    EXPECT_EQ(FigureOf(testPoint).GetFontName(), Settings.Settings.FontTestPointDimmed.Name);
    EXPECT_EQ(lineColour(), TColor(Settings.Settings.FontTestPointDimmed.Color));
    // The change of state alone has to recolour the text; no redraw is asked for. The size stays
    // at the 30 given in the parameters, while name and colour come from the settings.
    testPoint.SetValuesCurrent(true);
    EXPECT_EQ(lineColour(), TColor(Settings.Settings.FontTestPoint.Color));
    EXPECT_EQ(FigureOf(testPoint).GetFont()->Size, 30);
}

TEST_F(TestPointFigureTest, AZoomStepRebuildsTheText) {
    TPuntoContatto& outlet = Tap().Points->Item(1);
    TTestPoint& testPoint = TTestPoint::Create(outlet, Params(QStringLiteral("TP1"), 500, 200));
    // Writing the fields directly does not refresh the text, so the figure keeps showing the name
    // alone until something rebuilds it.
    testPoint.ShowValues = true;
    outlet.Optical.Write().IsOptical = true;
    outlet.Optical.Write().OpticalPower = -3.2;
    TRecordingCanvas canvas(100, 100);
    TPCDrawEngine engine;
    engine.Attach(&canvas, false, nullptr, {}, {}, {}, {});
    // An ordinary draw leaves the lines as they are.
    FigureOf(testPoint).Draw(engine, false);
    EXPECT_EQ(FigureOf(testPoint).Lines(), QStringList{QStringLiteral("TP1")});
    // The flag makes Draw rebuild the lines from the port's present state, so the optical power
    // appears now: -3.2 as "-3,20".
    Cad->Zooming = true;
    FigureOf(testPoint).Draw(engine, false);
    Cad->Zooming = false;
    EXPECT_EQ(FigureOf(testPoint).Lines(),
              (QStringList{QStringLiteral("TP1"), QStringLiteral("PO -3,20 dBm")}));
}

TEST_F(TestPointFigureTest, ADrawingFreedFirstLeavesTheTestPointWithoutAFigure) {
    TPuntoContatto& outlet = Tap().Points->Item(1);
    TTestPoint& testPoint = TTestPoint::Create(outlet, Params(QStringLiteral("TP1"), 500, 200));
    // The sheet's pointer is cleared before the drawing goes, so the sheet never refers to a freed
    // drawing.
    Sheet.Cad = nullptr;
    Cad.reset();
    // The figure, freed along with its drawing, has to clear the test point's pointer to it; the
    // calls below rely on that null.
    EXPECT_EQ(testPoint.Figure, nullptr);
    testPoint.SetValuesCurrent(true); // nothing to refresh
    TMemoryStream out;
    testPoint.SaveToStream(out);
    // The reverse order of the usual teardown: the test point goes last and must not try to free
    // the figure again.
    outlet.TestPoint.reset();
}

// ---- the figure record ----------------------------------------------------------------------

TEST_F(TestPointFigureTest, TheFigureRecordReadsBackAsATestPointFigure) {
    TPCTestPoint& figure = MakeFigure(130, 600, QStringLiteral("TP1"), 100, 200);
    figure.SetLines({QStringLiteral("TP1"), QStringLiteral("TV 70,00 dB\u00B5V")});
    TMemoryStream stream;
    figure.SaveToStream(stream);
    // Writing left the position at the end, so it is set back before the record is read.
    stream.SetPosition(0);
    // The general reader is used, so the record itself has to say which class to build; the cast
    // below checks that it did.
    std::unique_ptr<TFigure> copy = TFigure::ReadFigure(stream, Cad->LayerAt(0), Cad.get(), true);
    auto* read = dynamic_cast<TPCTestPoint*>(copy.get());
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->Leader() && read->Frame() && read->Text());
    EXPECT_EQ(ExtentOf(*read), ExtentOf(figure));
    EXPECT_EQ(read->Lines(), figure.Lines());
    TMemoryStream again;
    read->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), stream.Bytes());

    // A record without members gives a figure that does nothing harmful.
    TPCTestPoint blank(Cad->LayerAt(slTestPoint), Cad.get(), true);
    blank.SetLines({QStringLiteral("X")});
    blank.FollowContactPoint(5, 5);
    blank.MoveBy(5, 5);
    EXPECT_FALSE(blank.HitTest(1, 1));
    // No line at all, unlike the block emptied by SetLines({}), which still has its one empty
    // line.
    EXPECT_EQ(blank.Lines(), QStringList());
    EXPECT_FALSE(blank.GetFont());
    std::vector<TCoordinate> list;
    blank.AddLeaderToDragList(list);
    EXPECT_TRUE(list.empty());
}

// ---- rendering ------------------------------------------------------------------------------

TEST_F(TestPointFigureTest, TheRenderedSheetShowsTheFilledFrameTheTextAndTheDottedLeader) {
    TPuntoContatto& outlet = Tap().Points->Item(1);
    // The channel is added before Create, so the first text already includes the level and the
    // frame is fitted to two lines.
    AddChannel(outlet, 200, 62.5);
    TParamTestPoint params = Params(QStringLiteral("TP1"), 500, 200);
    params.ShowValues = true;
    TTestPoint& testPoint = TTestPoint::Create(outlet, params);
    testPoint.SetValuesCurrent(true);
    TPCTestPoint& figure = FigureOf(testPoint);

    // A fixed window, scale and scroll position make the part of the sheet shown, and so the
    // pixels tested, the same on each run. Painting has to be enabled before Refresh for the
    // bitmap to be filled.
    Cad->SetClientSize(QSize(800, 600));
    Cad->SetScale(100);
    Cad->HorizontalBar().SetPosition(0);
    Cad->VerticalBar().SetPosition(0);
    Cad->PaintEnabled = true;
    Cad->Refresh();
    const QImage image = Cad->Bitmap();
    // Kept for looking at by eye; no check depends on whether the file could be written.
    image.save(QStringLiteral("/tmp/testpoint.png"));

    // DrawingToScreen changes its arguments in place, so x and y are taken by value and the
    // caller's coordinates stay in drawing units.
    auto pixel = [&](int32_t x, int32_t y) {
        Cad->DrawingToScreen(x, y);
        return image.pixelColor(x, y);
    };
    const TRect frame = ExtentOf(figure);
    const TRect text = ExtentOf(*figure.Text());
    const QColor fill = ColorToQColor(figure.Frame()->BrushColor);
    // Inside the frame, between its edge and the text: the fill.
    EXPECT_EQ(pixel(frame.Left + 5, (frame.Top + frame.Bottom) / 2), fill);
    // Both samples lie within the margin of 10 between edge and text: 5 in from the left and 4 up
    // from the bottom, where neither a letter nor the border should reach.
    EXPECT_EQ(pixel((frame.Left + frame.Right) / 2, frame.Bottom - 4), fill);
    // The frame's edges are black.
    EXPECT_EQ(pixel(frame.Left, (frame.Top + frame.Bottom) / 2), QColor(Qt::black));
    EXPECT_EQ(pixel((frame.Left + frame.Right) / 2, frame.Top), QColor(Qt::black));
    // The text is drawn inside its block: dark pixels there.
    int32_t left = text.Left, top = text.Top, right = text.Right, bottom = text.Bottom;
    Cad->DrawingToScreen(left, top);
    Cad->DrawingToScreen(right, bottom);
    int dark = 0;
    // The corners are sorted with min and max, so the scan does not depend on which way the axes
    // run on screen.
    for (int y = std::min(top, bottom); y <= std::max(top, bottom); ++y)
        for (int x = std::min(left, right); x <= std::max(left, right); ++x)
            dark += image.pixelColor(x, y).lightness() < 100;
    // Only a modest count is asked for, as the number of dark pixels varies with the font and its
    // smoothing.
    EXPECT_GT(dark, 20);
    // The dotted leader: some of its pixels are black, not all.
    const TPoint a = figure.Leader()->GetPoint(1), b = figure.Leader()->GetPoint(2);
    int black = 0, white = 0;
    // Samples 61 places between 20 and 80 percent of the leader, keeping away from the port's
    // circle and the frame's edge. Were the ends (380, 430) and (490, 270), i = 50 would give
    // (435, 350).
    for (int i = 20; i <= 80; ++i) {
        const QColor c = pixel(a.X + (b.X - a.X) * i / 100, a.Y + (b.Y - a.Y) * i / 100);
        black += c == QColor(Qt::black);
        white += c == QColor(Qt::white);
    }
    // Both counts are needed: a solid line would give no white and a missing one no black.
    EXPECT_GT(black, 3);
    EXPECT_GT(white, 3);
}
