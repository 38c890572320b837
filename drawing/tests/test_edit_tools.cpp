// The edit tools: their clicks and moves, the grey lines they draw in XOR, and the operation
// each completes on the selection without inserting a figure.

#include "DrawingFixture.h"
#include "EditTools.h"

#include <functional>

namespace {

using TEditTools = TDrawingTest;

// Completes the tool of the class on the drawing: no figure comes back.
void Complete(TPCDrawing& drawing, const QString& className, TFigure& tool) {
    const TFigureClass* c = FigureClasses().FindTool(className.toLower());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->CompleteTool(&drawing, drawing.LayerAt(0), tool), nullptr);
}

std::vector<TPoint> Ends(const TFigure& f) {
    return {f.GetPoint(1), f.GetPoint(2)};
}

TEST_F(TEditTools, RotateToolTurnsByTheAngleBetweenItsDirections) {
    TLine* line = Line(100, 0, 200, 0);
    Select({line});
    TRotate tool(TPoint{0, 0}, TPoint{100, 0}, TPoint{0, 100});
    Complete(*Drawing, "TRotate", tool);
    EXPECT_EQ(Ends(*line), (std::vector<TPoint>{{0, 100}, {0, 200}})); // (100, 0) onto (0, 100)
    EXPECT_EQ(Drawing->FigureCount(), 1);
}

TEST_F(TEditTools, MoveDuplicateAndMirrorTools) {
    TLine* line = Line(0, 0, 10, 0);
    Select({line});
    TMove move(TPoint{10, 10}, TPoint{40, -20});
    Complete(*Drawing, "TMove", move);
    EXPECT_EQ(Ends(*line), (std::vector<TPoint>{{30, -30}, {40, -30}}));
    EXPECT_EQ(Drawing->FigureCount(), 1);

    TDuplicate duplicate(TPoint{0, 0}, TPoint{0, 100});
    Complete(*Drawing, "TDuplicate", duplicate);
    ASSERT_EQ(Drawing->FigureCount(), 2);
    TFigure* copy = Drawing->Figures().back().get();
    EXPECT_EQ(Ends(*copy), (std::vector<TPoint>{{30, 70}, {40, 70}}));
    EXPECT_TRUE(copy->Selected);
    EXPECT_FALSE(line->Selected);

    // Without Shift at the last press the selection itself is mirrored, with it copies.
    TMirror mirror(TPoint{0, 0}, TPoint{100, 0});
    const QPoint onSurface = Drawing->SurfaceToPanel(QPoint(5, 5));
    Drawing->InputMouseDown(Qt::LeftButton, Qt::NoModifier, onSurface);
    Drawing->InputMouseUp(Qt::LeftButton, Qt::NoModifier, onSurface);
    Complete(*Drawing, "TMirror", mirror);
    EXPECT_EQ(Drawing->FigureCount(), 2);
    EXPECT_EQ(Ends(*copy), (std::vector<TPoint>{{30, -70}, {40, -70}}));
    Drawing->InputMouseDown(Qt::LeftButton, Qt::ShiftModifier, onSurface);
    Drawing->InputMouseUp(Qt::LeftButton, Qt::ShiftModifier, onSurface);
    Complete(*Drawing, "TMirror", mirror);
    ASSERT_EQ(Drawing->FigureCount(), 3);
    EXPECT_EQ(Ends(*copy), (std::vector<TPoint>{{30, -70}, {40, -70}}));
    EXPECT_EQ(Ends(*Drawing->Figures().back()), (std::vector<TPoint>{{30, 70}, {40, 70}}));
}

// Columns and rows from the spacings and extents: base (0, 0), spacing (100, 0) and (0, 50),
// extents (350, 0) and (0, 120) make 4 x 3 cells, 11 copies; a column spacing without width
// makes one column.
TEST_F(TEditTools, ArrayToolsMakeTheirCopies) {
    struct TCase {
        const char* Name;
        std::array<TPoint, 5> Points;
        int Copies;
    };
    const std::vector<TCase> cases{
        {"4 x 3", {{{0, 0}, {100, 0}, {0, 50}, {350, 0}, {0, 120}}}, 11},
        {"one column", {{{0, 0}, {0, 0}, {0, 50}, {350, 0}, {0, 120}}}, 2},
        {"a single cell", {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing->Clear(0);
        Select({Rect(0, 0, 10, 10)});
        const auto& p = c.Points;
        TArrayRect tool(p[0], p[1], p[2], p[3], p[4]);
        Complete(*Drawing, "TArrayRect", tool);
        EXPECT_EQ(Drawing->FigureCount(), 1 + c.Copies);
    }

    // The polar array: a quarter turn gives three copies; coinciding directions nothing.
    Drawing->Clear(0);
    Select({Rect(100, 0, 110, 10)});
    TArrayPol quarter(TPoint{0, 0}, TPoint{100, 0}, TPoint{0, 100});
    Complete(*Drawing, "TArrayPol", quarter);
    EXPECT_EQ(Drawing->FigureCount(), 4);
    TArrayPol none(TPoint{0, 0}, TPoint{100, 0}, TPoint{200, 0});
    Complete(*Drawing, "TArrayPol", none);
    EXPECT_EQ(Drawing->FigureCount(), 4);
}

// Clicks fix points in the order of the table of each tool; moves shape the point the next
// click fixes; the tool is done at its last click.
TEST_F(TEditTools, ClicksAndMovesShapeTheTools) {
    struct TStep {
        bool Click;
        int Number;
        TPoint At;
    };
    struct TCase {
        const char* Class;
        std::vector<TStep> Steps;
        std::vector<TPoint> Expected;
        int DoneAt;
    };
    const std::vector<TCase> cases{
        {"TRotate",
         {{false, 1, {5, 0}}, {true, 2, {10, 0}}, {false, 2, {0, 7}}, {true, 3, {0, 10}}},
         {{1, 1}, {10, 0}, {0, 10}},
         3},
        {"TMove", {{false, 1, {3, 3}}, {true, 2, {9, 9}}}, {{1, 1}, {9, 9}}, 2},
        {"TArrayRect",
         {{false, 1, {5, 1}},
          {true, 2, {10, 1}},
          {false, 2, {1, 4}},
          {true, 3, {1, 20}},
          {false, 3, {99, 1}},
          {true, 4, {100, 1}},
          {false, 4, {1, 60}},
          {true, 5, {1, 80}}},
         {{1, 1}, {10, 1}, {1, 20}, {100, 1}, {1, 80}},
         5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Class);
        std::unique_ptr<TFigure> tool = FigureClasses().FindTool(c.Class)->RubberForPoint(1, 1);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->ClassName(), c.Class);
        EXPECT_FALSE(tool->Finished);
        int done = 0;
        for (const TStep& s : c.Steps) {
            if (!s.Click) {
                tool->ToolMove(s.Number, s.At.X, s.At.Y);
                continue;
            }
            if (tool->ToolClick(s.Number, s.At.X, s.At.Y)) done = s.Number;
        }
        EXPECT_EQ(done, c.DoneAt);
        for (size_t k = 0; k < c.Expected.size(); ++k)
            EXPECT_EQ(tool->GetPoint(int(k) + 1), c.Expected[k]) << "point " << k + 1;
    }
    for (const char* name : {"TArrayPol", "TDuplicate", "TMirror"})
        EXPECT_EQ(FigureClasses().FindTool(name)->RubberForPoint(0, 0)->ClassName(), name);
}

// The tools' lines are grey and drawn in XOR: a second drawing takes them away again.
TEST_F(TEditTools, RubberLinesAreDrawnInXor) {
    TImageCanvas canvas(200, 200, clWhite);
    TPCDrawEngine engine;
    engine.SetCanvas(&canvas);
    TArrayRect tool({10, 100}, {40, 100}, {10, 70}, {190, 100}, {10, 10});
    tool.Draw(engine, false);
    canvas.Flush();
    EXPECT_NE(canvas.Pixel(85, 100), clWhite); // the column line
    EXPECT_NE(canvas.Pixel(70, 90), clWhite);  // a tick
    EXPECT_NE(canvas.Pixel(10, 55), clWhite);  // the row line
    tool.Draw(engine, false);
    canvas.Flush();
    for (const QPoint p : {QPoint(85, 100), QPoint(70, 90), QPoint(10, 55)})
        EXPECT_EQ(canvas.Pixel(p.x(), p.y()), clWhite);
}

} // namespace
