// The drawing routines and constants of the scripts, each against the drawing it changes.

#include "ScriptDrawingFixture.h"

#include "Lines.h"
#include "Polylines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using DrawingBindings = TScriptDrawingTest;

// Each case runs a script that fills the point table and makes a figure from its first entries. In
// the second case only entries 0 and 1 are valid writes, so PolyLine(0, 2) still gives 1,1 2,2,
// while the counts 1 and 256 print -1 and make no figure.
TEST_F(DrawingBindings, PointTableMakesPolylines) {
    struct TCase {
        const char* Text;
        QStringList Figures;
        QStringList Printed;
    };
    const TCase cases[] = {
        {"SetPointArray(0, 0, 0); SetPointArray(1, 100, 0); SetPointArray(2, 100, 50); Print(PolyLine(0, 3) "
         "> 0);",
         {"TPolyline 0 0,0 100,0 100,50"},
         {"True"}},
        // Indices outside the table change nothing; counts outside 2 to 255 make nothing.
        {"SetPointArray(0, 1, 1); SetPointArray(1, 2, 2); SetPointArray(300, 9, 9); SetPointArray(-1, 9, 9); "
         "Print(PolyLine(0, 1)); Print(Polygon(0, 256)); PolyLine(0, 2);",
         {"TPolyline 0 1,1 2,2"},
         {"-1", "-1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // The figures and the printed lines are cleared before a case, not after it, so the last
        // case's polyline is still there for the check below the loop.
        Drawing->Clear(0);
        Printed.clear();
        EXPECT_EQ(Macro(QStringLiteral("begin %1 end.").arg(QString::fromUtf8(c.Text))), QString());
        EXPECT_EQ(Figures(), c.Figures);
        EXPECT_EQ(Printed, c.Printed);
    }
    auto* polyline = dynamic_cast<TPolyline*>(Drawing->Figures().front().get());
    ASSERT_NE(polyline, nullptr);
    // PolyLine leaves the figure open, a property that the text compared above does not show.
    EXPECT_FALSE(polyline->Closed);
}

TEST_F(DrawingBindings, SettingsAreReadBack) {
    struct TCase {
        const char* Text;
        const char* Printed;
    };
    // The drawing is not cleared between these cases, so settings carry over from one script to
    // the next. In the scale case 0 and 3001 are ignored and 250 stays. A new drawing has layer 0
    // already, so 'Walls' becomes layer 1 of 2, and a name not found gives -1.
    const TCase cases[] = {
        {"SetPenWidth(7); Print(PenWidth);", "7"},
        {"SetFontItalic(True); SetFontBold(True); SetFontBold(False); Print(FontBold); Print(FontItalic);",
         "False|True"},
        {"HideGrids; Print(Grids); ShowGrids; Print(Grids);", "False|True"},
        {"SetGridStep(25); Print(GetGridStep);", "25"},
        {"SetPageLayout(plA4); SetPageOrient(poLandscape); Print(GetPageLayout); Print(GetPageOrient);",
         "4|0"},
        {"SetScale(250); SetScale(0); SetScale(3001); Print(GetScale);", "250"},
        {"Print(NewLayer('Walls')); Print(GetLayerNbr('Walls')); Print(LayerCount); "
         "Print(GetLayerNbr('None'));",
         "1|1|2|-1"},
        {"SetFontName('Serif'); SetFontSize(12); Print(FontName); Print(FontSize);", "Serif|12"},
        {"Print(mmFontStyle); Print(RUSSIAN_CHARSET); Print(bsDiagCross);", "11|204|7"},
        {"Print(GetSelectionRectTop(0));", "0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        Printed.clear();
        // Macro gives the error text of the run, so an empty string means that the script ran to
        // its end.
        EXPECT_EQ(Macro(QStringLiteral("begin %1 end.").arg(QString::fromUtf8(c.Text))), QString());
        EXPECT_EQ(Printed.join(u'|'), QString::fromUtf8(c.Printed));
    }
    // These read the drawing itself after the whole table, so a later case that changes the pen
    // width or the font style would break them.
    EXPECT_EQ(Drawing->DefaultPenWidth(), 7);
    EXPECT_EQ(Drawing->Font.Style, (TFontStyle{false, true, false, false}));
}

TEST_F(DrawingBindings, SelectionRoutinesEditTheDrawing) {
    EXPECT_EQ(Macro("begin Line(0, 0, 0, 10, 0); SelectAll(0); MoveSelection(5, 5); "
                    "ArrayRectSelection(100, 0, 3, 1, 0); Print(GetSelectionRectLeft(0)); end."),
              QString());
    const QStringList figures = Figures();
    ASSERT_EQ(figures.size(), 3);
    // The line from 0,0 to 10,0 is moved by 5,5. The array counts the original among its 3
    // columns, so the copies lie 100 and 200 to the right and the last one starts at 205,5.
    EXPECT_EQ(figures[0], "TLine 0 5,5 15,5");
    EXPECT_EQ(figures[2], "TLine 0 205,5 215,5");
}

// What the drawing's command line refuses ends the script with its message and makes nothing:
// figures, moves and arrays beyond the coordinate range, a negative radius, a page size outside
// 1 to the range. What the script made before stays, and the drawing saved reads back.
TEST_F(DrawingBindings, ValuesBeyondTheCoordinateRangeEndTheScript) {
    // The range ends at 268435456 either way. Some values lie inside it and fail only by what they
    // lead to: the circle at 268435000 with radius 1000 reaches 268436000, and the move by
    // 268435456 would carry the line's end at 100 past the edge. The array step of 1073741824
    // doubled for the third column is 2147483648, one more than a 32-bit integer holds.
    const char* const refused[] = {
        "Line(0, 0, 0, 300000000, 10);",
        "Line(0, -268435457, 0, 0, 0);",
        "Rectangle(0, 0, 0, 268435457, 5);",
        "Circle(0, 0, 0, -5);",
        "Circle(0, 268435000, 0, 1000);",
        "Ellipse(0, 0, 100, 268435456, 10, 900);",
        "Arc(0, 0, 268435400, 100, 0, 90, 0, 0);",
        "Vertex(0, 268435457, 0);",
        "SetPointArray(0, 0, 0); SetPointArray(1, 268435457, 0); PolyLine(0, 2);",
        "TextOut(0, 268435457, 0, 0, 50, 1.0, 'x');",
        "SelectAll(0); MoveSelection(268435456, 0);",
        "SelectAll(0); DuplicateSelection(0, -268435457);",
        "SelectAll(0); ArrayRectSelection(1073741824, 0, 3, 1, 0);",
        "SelectAll(0); ArrayPolarSelection(0, 0, 0, 0);",
        "SetWorkWidth(2147483647);",
        "SetWorkHeight(-1);",
        "SetWorkWidth(0);",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        Drawing->Clear(0);
        Drawing->DeSelectAll(0);
        // The refused statement stands between two good lines. Finding only the first afterwards
        // proves both that earlier work stays and that nothing after the refusal runs.
        EXPECT_EQ(Macro(QStringLiteral("begin Line(0, 0, 0, 100, 100); %1 Line(0, 5, 5, 6, 6); end.")
                            .arg(QString::fromUtf8(text))),
                  QStringLiteral("Nonvalid parameter entered"));
        EXPECT_EQ(Figures(), QStringList{"TLine 0 0,0 100,100"});
        // The page keeps its 1000 by 1000 even in the page size cases: a refused size is not cut
        // down to the nearest allowed one.
        EXPECT_EQ(Drawing->WorkWidth(), 1000);
        EXPECT_EQ(Drawing->WorkHeight(), 1000);
    }
    // A script that draws a line and then one beyond the range: the first line alone.
    Drawing->Clear(0);
    QFile script(QStringLiteral(ONDA_TEST_DATA "/line-beyond-range.pas"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(Macro(QString::fromUtf8(script.readAll()).trimmed()),
              QStringLiteral("Nonvalid parameter entered"));
    EXPECT_EQ(Figures(), QStringList{"TLine 0 0,0 100,100"});
    // The range's edges are taken.
    Drawing->Clear(0);
    // The limits are inclusive, and a circle at the origin with the largest radius touches the
    // edge on every side without passing it.
    EXPECT_EQ(Macro("begin Line(0, -268435456, 268435456, 268435456, -268435456); "
                    "Circle(0, 0, 0, 268435456); SetWorkWidth(268435456); SelectAll(0); end."),
              QString());
    EXPECT_EQ(Drawing->FigureCount(), 2);
    EXPECT_EQ(Drawing->WorkWidth(), MaxCoordinate);
    TMemoryStream file;
    Drawing->SaveToStream(file);
    TPCDrawing back;
    // Writing leaves the position at the end of the stream, so it must go back to 0 before the
    // second drawing can read from the start.
    file.SetPosition(0);
    back.LoadFromStream(file);
    EXPECT_EQ(Figures(&back), Figures());
    EXPECT_EQ(back.WorkWidth(), MaxCoordinate);
}

TEST_F(DrawingBindings, InsertBlockFindsABareNameInTheBlockDirectory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A block file made by the drawing itself.
    EXPECT_EQ(Macro("begin Line(0, 0, 0, 10, 10); SelectAll(0); end."), QString());
    // The block is made from the selection that the macro left behind, so SelectAll must have run
    // before this call.
    ASSERT_TRUE(Drawing->MakeSelectionBlock(dir.filePath("part.blk")));
    Drawing->Clear(0);
    Drawing->BlockDirectory = dir.path() + QDir::separator();
    // A block file that does not exist makes no figure and does not end the script, so the count
    // below is 1.
    EXPECT_EQ(Macro("begin InsertBlock(0, 'part.blk', 50, 50); InsertBlock(0, 'absent.blk', 0, 0); end."),
              QString());
    EXPECT_EQ(Drawing->FigureCount(), 1);
    // The inserted block is counted under its file name without the extension.
    EXPECT_EQ(Drawing->CountBlock("part"), 1);
}

TEST_F(DrawingBindings, FiguresAreReturnedAsHandles) {
    EXPECT_EQ(Macro("begin Print(Line(0, 0, 0, 10, 10)); Print(Rectangle(0, 0, 0, 5, 5)); end."), QString());
    ASSERT_EQ(Printed.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // What the script printed is turned back into a number and looked up, which ties the
        // script's return value to the very figure in the drawing, in the order of making.
        TFigure* figure = Drawing->FigureByHandle(Printed[i].toInt());
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure, Drawing->FigureAt(i));
    }
    // Zero and negative numbers are no handles, and looking them up gives null.
    EXPECT_EQ(Drawing->FigureByHandle(0), nullptr);
    EXPECT_EQ(Drawing->FigureByHandle(-5), nullptr);
}

} // namespace
