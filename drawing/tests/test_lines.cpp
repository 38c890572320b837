// Lines and vertices: end bindings, inspector, hit tests, records, grip drags.

#include "FigureTestHost.h"
#include "Lines.h"
#include "Rectangles.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Covers lines and vertices, above all the two-way tie between a line's ends and the figures they
// are joined to. A line knows its start and end figure, and each figure lists the line once for
// every end joined to it, so Occurrences can be 2 when both ends sit on the same figure. Moving a
// figure passes the shift on to the joined ends. The other tests drive the inspector, records,
// grips and drawing, with a test drawing where changes or pixels have to be observed and without
// one where plain geometry is enough.
int Occurrences(const TFigure& figure, const TFigure* line) {
    return static_cast<int>(std::count(figure.JoinedLines.begin(), figure.JoinedLines.end(), line));
}

// Every test gets new objects. Line is declared last and so destroyed first, while the figures it
// may still be joined to exist.
struct TBindFixture : ::testing::Test {
    TRectangle A{0, 0, 10, 10, 1, 0, 0, bsClear, 0, nullptr, true, nullptr};
    TRectangle B{100, 100, 110, 110, 1, 0, 0, bsClear, 0, nullptr, true, nullptr};
    TLine Line{0, 0, 100, 100, 1, 0, 0, 0, nullptr, true, nullptr};
};

TEST_F(TBindFixture, JoinAndReleaseKeepTheListsInStep) {
    // Each step: the call, then how often the line stands in A's and B's lists.
    struct TStep {
        const char* What;
        std::function<void()> Do;
        int InA, InB;
    };
    // The steps build on each other, so their order matters. Joining the same end to A twice must
    // not add a second entry; the other end does, giving 2. Moving the start to B takes one entry
    // from A and gives it to B, and releasing a free end changes nothing.
    const std::vector<TStep> steps = {
        {"start to A", [&] { Line.JoinStartTo(&A); }, 1, 0},
        {"start to A again", [&] { Line.JoinStartTo(&A); }, 1, 0},
        {"end to A", [&] { Line.JoinEndTo(&A); }, 2, 0},
        {"start to B", [&] { Line.JoinStartTo(&B); }, 1, 1},
        {"release the end", [&] { Line.JoinEndTo(nullptr); }, 0, 1},
        {"release the free end again", [&] { Line.JoinEndTo(nullptr); }, 0, 1},
        {"end to B", [&] { Line.JoinEndTo(&B); }, 0, 2},
        {"release both", [&] { Line.ReleaseJoins(); }, 0, 0},
    };
    for (const TStep& step : steps) {
        step.Do();
        EXPECT_EQ(Occurrences(A, &Line), step.InA) << step.What;
        EXPECT_EQ(Occurrences(B, &Line), step.InB) << step.What;
    }
}

TEST_F(TBindFixture, MovesFollowTheCurrentBinding) {
    Line.JoinStartTo(&A);
    Line.JoinStartTo(&B);
    // A was replaced by B as the start figure, so its move must no longer reach the line.
    A.MoveBy(5, 5);
    EXPECT_EQ(Line.GetPoint(1), (TPoint{0, 0}));
    B.MoveBy(5, 7);
    // The end is shifted by the figure's displacement, (0, 0) + (5, 7), and not pulled to the
    // figure, which stands near (100, 100). The free end stays.
    EXPECT_EQ(Line.GetPoint(1), (TPoint{5, 7}));
    EXPECT_EQ(Line.GetPoint(2), (TPoint{100, 100}));
}

TEST_F(TBindFixture, ACloneIsFreeAtBothEnds) {
    Line.JoinStartTo(&A);
    Line.JoinEndTo(&B);
    // Rotating first gives the reference points and the rotation centre something for the copy to
    // carry over.
    Line.RotateBy(300, {50, 50});
    const auto clone = Line.Clone();
    auto* copy = dynamic_cast<TLine*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->StartFigure(), nullptr);
    EXPECT_EQ(copy->EndFigure(), nullptr);
    // The copy must not be in the figures' lists either, or moving A or B would drag it along.
    EXPECT_EQ(Occurrences(A, copy) + Occurrences(B, copy), 0);
    EXPECT_EQ(copy->GetPoint(1), Line.GetPoint(1));
    EXPECT_EQ(copy->GetPoint(2), Line.GetPoint(2));
    EXPECT_EQ(copy->GetRefPoint(2), Line.GetRefPoint(2));
    EXPECT_EQ(copy->RotationCentre, Line.RotationCentre);
    TLine fresh(0, 0, 1, 1, 1, 0, 0, 0, nullptr, true, nullptr);
    EXPECT_EQ(fresh.StartFigure(), nullptr);
    EXPECT_EQ(fresh.EndFigure(), nullptr);
}

TEST(Lines, InspectorPropertiesAndChanges) {
    TTestDrawing drawing;
    TLine line(0, 0, 3, 4, 2, psDash, 0x0000FF, rsLeftLight, drawing.LayerAt(0), true, &drawing);
    line.BuildInspector();
    ASSERT_NE(line.InspectorObject, nullptr);
    EXPECT_EQ(line.InspectorObject->TypeName, QStringLiteral("Line"));
    QStringList names;
    for (const auto& p : line.InspectorObject->Properties)
        names << p->Name;
    EXPECT_EQ(names,
              (QStringList{"Name", "Handle", "PenStyle", "PenWidth", "RowStyle", "PenColor", "Lenght"}));
    EXPECT_TRUE(line.InspectorObject->Find(QStringLiteral("Handle"))->ReadOnly);
    EXPECT_TRUE(line.InspectorObject->Find(QStringLiteral("Lenght"))->ReadOnly);
    // The points (0, 0) and (3, 4) give a length of 5.
    EXPECT_EQ(line.InspectorObject->Find(QStringLiteral("Lenght"))->Value->ExtValue, 5.0L);

    TPropertyValue value;
    value.ByteValue = rsBothSolid;
    // The value is put into the inspector's own property first, because NotifyChange passes on
    // what that property holds.
    line.InspectorObject->Find(QStringLiteral("RowStyle"))->Value->ByteValue = rsBothSolid;
    line.InspectorObject->NotifyChange(*line.InspectorObject->Find(QStringLiteral("RowStyle")));
    EXPECT_EQ(line.RowStyle, rsBothSolid);
    ASSERT_EQ(drawing.PropertyChanges.size(), 1u);
    EXPECT_EQ(drawing.PropertyChanges[0].Name, QStringLiteral("RowStyle"));
    // A line's change also leaves an entry in Applied; the vertex test below expects none.
    EXPECT_EQ(drawing.InspectorObject.Applied.size(), 1);

    value.StrValue = QStringLiteral("Cable");
    line.ApplyInspectorChange(QStringLiteral("Name"), value);
    EXPECT_EQ(line.Name(), QStringLiteral("Cable"));
    // A rename reaches the inspector object as well, without building it again.
    EXPECT_EQ(line.InspectorObject->Name, QStringLiteral("Cable"));
    value.IntValue = 0x00FF00;
    line.ApplyInspectorChange(QStringLiteral("BrushColor"), value); // not a line's property
    EXPECT_EQ(line.BrushColor, clNotSet);

    // The length shown is derived from the points, so it is checked after a refresh: (6, 8) gives
    // 10.
    line.SetPoint(2, {6, 8});
    line.RefreshInspector();
    EXPECT_EQ(line.InspectorObject->Find(QStringLiteral("Lenght"))->Value->ExtValue, 10.0L);
}

TEST(Lines, HitTestOnAndJustOff) {
    TLine line(0, 0, 100, 0, 1, 0, 0, 0, nullptr, true, nullptr);
    struct TCase {
        int32_t X, Y;
        bool Hit;
    };
    // The margin is 3 on either side and past the ends. At a corner it is square: (-3, -3) is more
    // than 4 away from the end point and still hits.
    const TCase cases[] = {{50, 3, true},   {50, 4, false}, {103, 0, true},
                           {104, 0, false}, {-3, -3, true}, {-4, 0, false}};
    for (const TCase& c : cases)
        EXPECT_EQ(line.HitTest(c.X, c.Y), c.Hit) << c.X << "," << c.Y;
}

TEST(Vertices, HitExtentAndClone) {
    TVertex v(50, 50, nullptr, true, nullptr);
    // The hit area stops short of the extent: 9 off is a hit and 10 off is not, while the bounds
    // reach the full 10 each way.
    EXPECT_TRUE(v.HitTest(59, 50));
    EXPECT_FALSE(v.HitTest(60, 50));
    EXPECT_FALSE(v.HitTest(50, 40));
    EXPECT_EQ(v.GetBoundsRect(), (TRect{40, 40, 60, 60}));
    v.MoveBy(5, 0);
    const auto copy = v.Clone();
    EXPECT_EQ(copy->GetPoint(1), (TPoint{55, 50}));
    EXPECT_TRUE(v.ToolClick(1, 0, 0));
    EXPECT_FALSE(v.ToolClick(2, 0, 0));
}

TEST(Vertices, InspectorChangeFiresWithoutRepaint) {
    TTestDrawing drawing;
    TVertex v(0, 0, drawing.LayerAt(0), true, &drawing);
    v.BuildInspector();
    ASSERT_EQ(v.InspectorObject->Count(), 2);
    EXPECT_EQ(v.InspectorObject->TypeName, QStringLiteral("Vertex"));
    TPropertyValue value;
    value.StrValue = QStringLiteral("P");
    v.ApplyInspectorChange(QStringLiteral("Name"), value);
    EXPECT_EQ(v.Name(), QStringLiteral("P"));
    EXPECT_EQ(drawing.PropertyChanges.size(), 1u);
    EXPECT_TRUE(drawing.InspectorObject.Applied.isEmpty());
}

TEST(Lines, RecordsEndWithTheRowStyleOrAtBaseEnd) {
    TTestDrawing drawing;
    TLine line(0, 0, 10, 10, 1, 0, 0, rsRightLight, drawing.LayerAt(0), true, &drawing);
    const QByteArray record = RecordOf(line);
    // After the end mark of the base fields a line adds only tag 90 with its row style, here 4. A
    // vertex adds nothing, so its record stops at the mark.
    EXPECT_TRUE(record.endsWith(QByteArray("BaseEnd\0\x5A\x04", 10)));
    EXPECT_EQ(ReadRecord(record, &drawing)->RowStyle, rsRightLight);
    TVertex vertex(0, 0, drawing.LayerAt(0), true, &drawing);
    EXPECT_TRUE(RecordOf(vertex).endsWith(QByteArray("BaseEnd\0", 8)));
    // A line whose line ends are not set keeps "not set" through its record.
    line.RowStyle = NotSet;
    EXPECT_EQ(ReadRecord(RecordOf(line), &drawing)->RowStyle, NotSet);
}

TEST(Lines, EndGripDropBindsOnlyWithCtrlAndShift) {
    struct TCase {
        Qt::KeyboardModifiers Keys;
        bool Bound;
    };
    const TCase cases[] = {{Qt::ControlModifier | Qt::ShiftModifier, true},
                           {Qt::ControlModifier, false},
                           {Qt::ShiftModifier, false},
                           {Qt::NoModifier, false}};
    for (const TCase& c : cases) {
        TTestDrawing drawing;
        // The drop point (200, 250) lies on the left edge of this box, which matters because the
        // box has a clear brush.
        TRectangle* target = drawing.Add(std::make_unique<TRectangle>(200, 200, 300, 300, 1, 0, 0, bsClear, 0,
                                                                      drawing.LayerAt(0), true, &drawing));
        TLine* line = drawing.Add(
            std::make_unique<TLine>(0, 0, 100, 100, 1, 0, 0, 0, drawing.LayerAt(0), true, &drawing));
        line->Select();
        // Index 1 is the second grip, the one at the line's end point.
        const TModPoint& grip = *line->Grips()[1];
        const auto ghost = line->MakeGhost();
        line->GripDragFeedback(&drawing, grip, ghost.get(), 200, 250, c.Keys);
        line->GripDragEnd(&drawing, grip, ghost.get(), 200, 250, c.Keys);
        // The end goes to the drop point whatever keys are held; the keys decide only about the
        // binding.
        EXPECT_EQ(line->GetPoint(2), (TPoint{200, 250}));
        EXPECT_EQ(line->EndFigure(), c.Bound ? target : nullptr);
        EXPECT_TRUE(line->Dirty);
    }
}

TEST(Lines, DrawnWithPenOrGreyAndToolsInXor) {
    EnsureGuiApplication();
    TTestDrawing drawing(120, 60);
    TLine line(10, 30, 110, 30, 1, psSolid, 0x0000FF, rsNone, drawing.LayerAt(0), true, &drawing);
    line.Draw(*drawing.Engine(), false);
    EXPECT_EQ(drawing.Pixel(60, 30), 0x0000FFu);
    line.Draw(*drawing.Engine(), true);
    EXPECT_EQ(drawing.Pixel(60, 30), clGreyed);

    const QImage before = drawing.Image().copy();
    const auto tool = TLine::RubberForPoint(10, 10);
    // Drags the rubber line's free end away from its start so that there is something to see.
    tool->ToolMove(1, 110, 50);
    tool->Draw(*drawing.Engine(), false);
    EXPECT_NE(drawing.Image(), before);
    tool->Draw(*drawing.Engine(), false); // drawn twice in XOR: gone again
    EXPECT_EQ(drawing.Image(), before);
}

TEST(Lines, JoinMarksAtBoundEndsOnly) {
    TTestDrawing drawing(120, 60);
    TRectangle box(0, 0, 5, 5, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    TLine line(20, 30, 100, 30, 1, psSolid, 0, rsNone, drawing.LayerAt(0), true, &drawing);
    // Joining does not move the end: the box is far off at the origin, and the mark is still
    // expected at (100, 30).
    line.JoinEndTo(&box);
    line.DrawJoinMarks(*drawing.Engine());
    EXPECT_EQ(drawing.Pixel(100, 25), 0x0000FFu); // the plus sign's upper arm at the end
    // The same spot above the free start, 5 units up, must stay empty.
    EXPECT_EQ(drawing.Pixel(20, 25), clWhite);
}

} // namespace
