// The figure creators and the figure-specific operations of the drawing component: the layer
// rule, selection and notification of the creators, lines joined into a polyline, pictures
// clipped to closed figures and given their clips back.

#include "BmpImage.h"
#include "DrawingFixture.h"
#include "Ellipses.h"
#include "OndaError.h"
#include "PictureFigures.h"
#include "TextFigure.h"

#include <QTemporaryDir>
#include <functional>
#include <numbers>

namespace {

// A line of the schematic's kind: a subclass the join leaves alone.
class TSegmentLine : public TLine {
public:
    using TLine::TLine;
};

// Adds a second layer and an insertion counter to the shared drawing fixture. Layers 0 and 1
// therefore exist in every test here, and the cases that ask for layer 2 or layer -1 rely on
// exactly that.
class DrawingCreate : public TDrawingTest {
protected:
    // The base set-up has to run first, because the next lines already use Drawing. The handler
    // captures this, so the counter lives as long as the fixture that owns it.
    void SetUp() override {
        TDrawingTest::SetUp();
        Drawing->NewLayer("Second");
        Drawing->OnObjectInserted = [this](QObject*) { ++Inserted; };
    }
    // The points of a polyline, in order.
    static std::vector<TPoint> Points(const TFigure& f) {
        std::vector<TPoint> points;
        // Figure points are numbered from 1 up to and including PointCount, unlike the vector they
        // are copied into.
        for (int k = 1; k <= f.PointCount; ++k)
            points.push_back(f.GetPoint(k));
        return points;
    }
    // Searches the figures standing in the drawing, so a figure that was removed, or a handle that
    // stands for none such as -1, gives null. Most callers use the result directly and so depend
    // on the creation having worked.
    TFigure* ByHandle(int32_t handle) const {
        for (const auto& f : Drawing->Figures())
            if (f->Handle() == handle) return f.get();
        return nullptr;
    }
    // Runs on through a whole test and is not reset between cases. A check must compare it with a
    // value read just before the call.
    int Inserted = 0;
};

// Every creator: the figure of its class goes on top on the layer of the number (layer 0 for a
// number past the last layer), selected when asked, and OnObjectInserted fires once.
TEST_F(DrawingCreate, CreatorsPutTheirFigureOnTheLayerAndSelectIt) {
    const std::vector<TPoint> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    struct TCase {
        const char* Class;
        std::function<int32_t(TPCDrawing&, int, bool)> Make;
    };
    // Each entry pairs the expected class name with a call that takes only the drawing, the layer
    // and the selection flag. The polyline and polygon entries capture the square by reference, so
    // it must outlive this table.
    const std::vector<TCase> cases{
        {"TLine",
         [](TPCDrawing& d, int l, bool s) { return d.Line(l, 0, 0, 10, 10, 2, psDash, 0xFF, rsNone, s); }},
        {"TVertex", [](TPCDrawing& d, int l, bool s) { return d.Vertex(l, 5, 5, s); }},
        {"TPolyline",
         [&](TPCDrawing& d, int l, bool s) {
             // Passes a count of 3 for a vector of four points, so the count given may be smaller
             // than the vector. The polygon entry below uses all four.
             return d.PolyLine(l, square, 3, 1, psSolid, 0, rsNone, bsClear, 0, false, s);
         }},
        {"TPolyline", [&](TPCDrawing& d, int l,
                          bool s) { return d.Polygon(l, square, 4, 1, psSolid, 0, bsSolid, 0xFF, s); }},
        {"TEllipse", [](TPCDrawing& d, int l,
                        bool s) { return d.EllipseByPoints(l, 0, 0, 50, 0, 0, 20, 1, 0, 0, bsClear, 0, s); }},
        {"TEllipse", [](TPCDrawing& d, int l,
                        bool s) { return d.Ellipse(l, 0, 0, 50, 20, 300, 1, 0, 0, bsClear, 0, s); }},
        {"TCircle",
         [](TPCDrawing& d, int l, bool s) { return d.Circle(l, 0, 0, 50, 1, 0, 0, bsClear, 0, s); }},
        {"TArc",
         [](TPCDrawing& d, int l, bool s) { return d.Arc(l, 0, 0, 50, 0, 90, 1, 0, 0, bsClear, 0, 1, s); }},
        {"TRectangle",
         [](TPCDrawing& d, int l, bool s) { return d.Rectangle(l, 0, 0, 40, 30, 1, 0, 0, bsClear, 0, s); }},
        {"TText", [](TPCDrawing& d, int l,
                     bool s) { return d.TextOut(l, 0, 0, 900, 50, 1.0, "Hi", "DejaVu Sans", 0, s); }},
    };
    for (const TCase& c : cases) {
        // With two layers, 1 is the last valid number. 2 is the first number past the end and -1
        // lies below the start, and both are expected to land on layer 0.
        for (const auto& [layer, expectedLayer] : {std::pair{1, 1}, std::pair{2, 0}, std::pair{-1, 0}}) {
            for (const bool select : {false, true}) {
                SCOPED_TRACE(std::string(c.Class) + " layer " + std::to_string(layer) +
                             (select ? " selected" : ""));
                // Figures pile up over the loop, and some were made selected. Without this,
                // HasSelection would still be true from an earlier round and could not be compared
                // with the flag of this one.
                Drawing->DeSelectAll(0);
                const int before = Inserted;
                const int32_t handle = c.Make(*Drawing, layer, select);
                // A new figure goes to the end of the list, which is the top of the drawing order,
                // so the last entry must be the one whose handle was returned.
                TFigure* f = Drawing->Figures().back().get();
                EXPECT_EQ(f->Handle(), handle);
                EXPECT_EQ(f->ClassName(), c.Class);
                EXPECT_EQ(f->Layer, Drawing->LayerAt(expectedLayer));
                EXPECT_EQ(f->Selected, select);
                EXPECT_EQ(Drawing->HasSelection, select);
                // The inspector object comes when the figure is first shown.
                EXPECT_EQ(f->InspectorObject, nullptr);
                // Creates the inspector on demand. It has to follow the null check above, which
                // would fail once this call had run.
                EXPECT_NE(f->EnsureInspector(), nullptr);
                EXPECT_TRUE(f->Finished);
                EXPECT_EQ(Inserted, before + 1);
            }
        }
    }
}

TEST_F(DrawingCreate, CreatorsGiveTheirFiguresTheirGeometry) {
    const std::vector<TPoint> points{{0, 0}, {10, 0}, {10, 10}};
    // A polyline of one point is answered with -1 and no exception, unlike a point out of range,
    // which throws. The figure count shows that nothing was half made.
    EXPECT_EQ(Drawing->PolyLine(0, points, 1, 1, 0, 0, 0, 0, 0, false, false), -1); // too few points
    EXPECT_EQ(Drawing->FigureCount(), 0);
    // The count 9 is larger than the three points supplied. The result must hold those three only,
    // which also shows that nothing past the vector's end is read into the figure.
    const auto* polygon = ByHandle(Drawing->Polygon(0, points, 9, 1, 0, 0, bsSolid, 0, false));
    EXPECT_EQ(Points(*polygon), points); // the count is cut to the points there are
    EXPECT_TRUE(static_cast<const TPolyline*>(polygon)->Closed);
    const auto* arc =
        static_cast<const TArc*>(ByHandle(Drawing->Arc(0, 0, 0, 50, 0, 90, 1, 0, 0, bsClear, 0, 2, false)));
    // The creator takes degrees while the arc stores radians: 90 * 0.01745... is about 1.5708, a
    // quarter turn.
    EXPECT_DOUBLE_EQ(arc->AngleF, 90 * 0.017453292519943295769);
    EXPECT_EQ(arc->ArcStyle, 2);
    const auto* rect = ByHandle(Drawing->Rectangle(0, 1, 2, 30, 40, 1, 0, 0, bsClear, 0, false));
    // Two opposite corners go in and four points come out, running from the first corner along x,
    // then y, then back: (1, 2), (30, 2), (30, 40), (1, 40).
    EXPECT_EQ(Points(*rect), (std::vector<TPoint>{{1, 2}, {30, 2}, {30, 40}, {1, 40}}));
    const auto* text = static_cast<const TText*>(
        ByHandle(Drawing->TextOut(0, 10, 10, 450, 50, 1.0, "Hi", "DejaVu Sans", 0, false)));
    // The angle of a text is kept in the unit it was given, tenths of a degree, so 450 is an
    // eighth of a turn. The arc above converts its angles instead.
    EXPECT_EQ(text->Angle, 450);
    EXPECT_EQ(text->Text, "Hi");
    // Files that cannot be read raise EOndaError. The count is taken first to show that a failed
    // load leaves no empty picture figure behind.
    const int before = Drawing->FigureCount();
    EXPECT_THROW(Drawing->InsertBitmap(0, 0, 0, "/no/such/picture.bmp", false, true), EOndaError);
    EXPECT_THROW(Drawing->InsertWMF(0, 0, 0, "/no/such/picture.emf", true), EOndaError);
    EXPECT_EQ(Drawing->FigureCount(), before);
}

// A figure the drawing's files could not hold is refused as the command line refuses it: a
// point beyond the coordinate range, a round figure whose box (turned with an ellipse) reaches
// beyond it, a negative radius, a text whose frame does. Nothing is made, nothing announced; the
// range's edges themselves are made.
TEST_F(DrawingCreate, FiguresBeyondTheCoordinateRangeAreRefused) {
    constexpr int32_t M = MaxCoordinate;
    // Only the last point is out of range, and by a single unit, so a check that stopped at the
    // first points would let this polyline through.
    const std::vector<TPoint> far{{0, 0}, {10, 0}, {M + 1, 10}};
    const std::vector<TPoint> edge{{-M, -M}, {M, M}};
    struct TCase {
        const char* What;
        std::function<int32_t(TPCDrawing&)> Make;
        bool Refused;
    };
    // Most refusals are paired with a neighbour that must succeed, so that the limit is fixed from
    // both sides. A circle centred at M - 10 is made with radius 10, reaching exactly M, and
    // refused with radius 11, reaching M + 1.
    const std::vector<TCase> cases{
        {"line end beyond", [](TPCDrawing& d) { return d.Line(0, 0, 0, M + 1, 0, 1, 0, 0, rsNone, false); },
         true},
        {"line of the extremes",
         [](TPCDrawing& d) {
             // The distance between these ends is 2^32 - 1 on each axis, which does not fit 32
             // bits. A check built on the difference of the ends in that width would wrap around.
             return d.Line(0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1, 0, 0, 0, false);
         },
         true},
        {"line on the edges", [](TPCDrawing& d) { return d.Line(0, -M, M, M, -M, 1, 0, 0, rsNone, false); },
         false},
        {"vertex beyond", [](TPCDrawing& d) { return d.Vertex(0, 0, -M - 1, false); }, true},
        {"polyline point beyond",
         [&](TPCDrawing& d) { return d.PolyLine(0, far, 3, 1, 0, 0, rsNone, bsClear, 0, false, false); },
         true},
        {"polyline on the edges",
         [&](TPCDrawing& d) { return d.PolyLine(0, edge, 2, 1, 0, 0, rsNone, bsClear, 0, false, false); },
         false},
        {"rectangle corner beyond",
         [](TPCDrawing& d) { return d.Rectangle(0, INT32_MIN, 0, 10, 10, 1, 0, 0, bsClear, 0, false); },
         true},
        {"circle of a negative radius",
         [](TPCDrawing& d) { return d.Circle(0, 0, 0, -5, 1, 0, 0, bsClear, 0, false); }, true},
        {"circle reaching beyond",
         [](TPCDrawing& d) { return d.Circle(0, M - 10, 0, 11, 1, 0, 0, bsClear, 0, false); }, true},
        {"circle of the largest radius",
         [](TPCDrawing& d) { return d.Circle(0, 0, 0, INT32_MAX, 1, 0, 0, bsClear, 0, false); }, true},
        {"circle touching the edge",
         [](TPCDrawing& d) { return d.Circle(0, M - 10, 0, 10, 1, 0, 0, bsClear, 0, false); }, false},
        {"arc whose circle reaches beyond",
         [](TPCDrawing& d) { return d.Arc(0, 0, -M + 1, 2, 0, 90, 1, 0, 0, bsClear, 0, 0, false); }, true},
        // Unturned, the ellipse keeps to its box; turned a quarter, its long axis stands upright.
        {"ellipse to the edge",
         [](TPCDrawing& d) { return d.Ellipse(0, 0, M - 100, M, 50, 0, 1, 0, 0, bsClear, 0, false); }, false},
        {"ellipse turned beyond",
         [](TPCDrawing& d) { return d.Ellipse(0, 0, M - 100, M, 50, 900, 1, 0, 0, bsClear, 0, false); },
         true},
        {"ellipse of a negative radius",
         [](TPCDrawing& d) { return d.Ellipse(0, 0, 0, -1, 50, 0, 1, 0, 0, bsClear, 0, false); }, true},
        // Its axes turned by 45 degrees: every point within, the box beyond.
        {"ellipse through points reaching beyond",
         [](TPCDrawing& d) {
             // The centre is (M - 10, 0) and the half axes are (10, 10) and (-10, 10), each about
             // 14.1 long. Equal and perpendicular, they make a circle of that radius, whose box
             // ends near M + 4 although the largest x passed in is M.
             return d.EllipseByPoints(0, M - 10, 0, M, 10, M - 20, 10, 1, 0, 0, bsClear, 0, false);
         },
         true},
        {"text whose frame reaches beyond",
         [](TPCDrawing& d) { return d.TextOut(0, M - 10, 0, 0, 500, 1.0, "Far", "DejaVu Sans", 0, false); },
         true},
        {"text at the edge",
         [](TPCDrawing& d) { return d.TextOut(0, -M, M, 0, 50, 1.0, "Near", "DejaVu Sans", 0, false); },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Both values are read anew for each case, since the accepted cases leave their figures in
        // the same drawing.
        const int before = Drawing->FigureCount();
        const int inserted = Inserted;
        if (c.Refused) {
            // The refusal must come before the figure is added and before the handler is called,
            // so neither the figure count nor the insertion counter may move.
            EXPECT_THROW(c.Make(*Drawing), ENonvalidParameter);
            EXPECT_EQ(Drawing->FigureCount(), before);
            EXPECT_EQ(Inserted, inserted);
        } else {
            EXPECT_NE(c.Make(*Drawing), 0);
            EXPECT_EQ(Drawing->FigureCount(), before + 1);
        }
    }
    // What was made is written and read back.
    TMemoryStream file;
    Drawing->SaveToStream(file);
    TPCDrawing back;
    // Writing leaves the stream at its end, so it has to be wound back before the second drawing
    // can read from the start.
    file.SetPosition(0);
    back.LoadFromStream(file);
    EXPECT_EQ(back.FigureCount(), Drawing->FigureCount());
}

// Plain lines join in drawing order: where a line does not start at the last point the join
// adds a straight segment; a subclass of a line stays as it is.
TEST_F(DrawingCreate, LinesJoinIntoAPolyline) {
    // Each line is given as x and y of its start followed by x and y of its end. An empty expected
    // list marks a case in which the join must decline.
    struct TCase {
        const char* Name;
        std::vector<std::array<int32_t, 4>> Lines;
        std::vector<TPoint> Expected; // empty: nothing joined
    };
    const std::vector<TCase> cases{
        {"continuing", {{0, 0, 100, 0}, {100, 0, 100, 100}}, {{0, 0}, {100, 0}, {100, 100}}},
        {"with a gap", {{0, 0, 100, 0}, {100, 50, 100, 100}}, {{0, 0}, {100, 0}, {100, 50}, {100, 100}}},
        {"one line", {{0, 0, 100, 0}}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing->Clear(0);
        std::vector<TFigure*> lines;
        for (const auto& l : c.Lines)
            lines.push_back(Line(l[0], l[1], l[2], l[3], 1));
        // Added after the plain lines and selected with them, so the join meets it among its
        // candidates. It sits on layer 0 while the plain lines are on layer 1, which lets the
        // later check tell whose layer the polyline took.
        auto* segment = Drawing->AddFigure(std::make_unique<TSegmentLine>(
            0, 0, 5, 5, 1, psSolid, 0, rsNone, Drawing->LayerAt(0), true, Drawing.get()));
        lines.push_back(segment);
        Select(lines);
        // Emptied right before the join, so its size afterwards counts just the figures deleted by
        // the join: one entry for each plain line.
        BeforeDelete.clear();
        const int32_t handle = Drawing->MakeSelectedLinesPolyline();
        // One plain line is not enough, even with the selected subclass beside it. The answer is 0
        // and both figures remain, hence the line count plus one.
        if (c.Expected.empty()) {
            EXPECT_EQ(handle, 0);
            EXPECT_EQ(Drawing->FigureCount(), int(c.Lines.size()) + 1);
            continue;
        }
        TFigure* joined = ByHandle(handle);
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(joined->ClassName(), "TPolyline");
        EXPECT_EQ(Points(*joined), c.Expected);
        EXPECT_EQ(joined->Layer, Drawing->LayerAt(1));
        EXPECT_TRUE(joined->Selected);
        EXPECT_EQ(BeforeDelete.size(), c.Lines.size());
        EXPECT_EQ(Drawing->FigureCount(), 2); // the segment stays
        // The joined lines below it are gone and the polyline was put on top, so the segment has
        // moved down to the bottom.
        EXPECT_EQ(Drawing->IndexOfFigure(segment), 0);
    }
}

// The lines' bindings go both ways before they are freed; a join of more than the most points
// is refused and changes nothing.
TEST_F(DrawingCreate, JoinedLinesReleaseTheirBindingsAndLongJoinsAreRefused) {
    TRectangle* box = Rect(200, 200, 300, 300);
    TLine* a = Line(0, 0, 200, 200);
    TLine* b = Line(200, 200, 400, 200);
    TLine* follower = Line(0, 0, 50, 50);
    // Sets up both directions of a binding: line a holds on to the box, while the follower holds
    // on to line b. The join frees a and b, so the box must forget a, and the follower must not
    // keep a pointer to b.
    a->JoinEndTo(box);
    follower->JoinStartTo(b);
    Select({a, b});
    ASSERT_NE(Drawing->MakeSelectedLinesPolyline(), 0);
    EXPECT_TRUE(box->JoinedLines.empty());
    EXPECT_EQ(follower->StartFigure(), nullptr);

    Drawing->Clear(0);
    std::vector<TFigure*> many;
    // Line i runs from (10i, 0) to (10i + 5, 5) and the next starts at (10i + 10, 0), so no end
    // point is shared. Each line adds both its points: 501 * 2 = 1002.
    for (int i = 0; i < 501; ++i) // 1002 points: every line apart from the last
        many.push_back(Line(i * 10, 0, i * 10 + 5, 5));
    Select(many);
    BeforeDelete.clear();
    // A refusal is the plain answer 0. All the lines must still be there and none may have been
    // announced as deleted, so the size has to be checked before the first line is taken out.
    EXPECT_EQ(Drawing->MakeSelectedLinesPolyline(), 0);
    EXPECT_EQ(Drawing->FigureCount(), 501);
    EXPECT_TRUE(BeforeDelete.isEmpty());
}

// Clipping takes exactly a bitmap picture and a closed figure of the drawing core; the figure
// leaves the drawing, released from its bindings, and comes back selected when unclipped.
TEST_F(DrawingCreate, PicturesClipToClosedFiguresOnly) {
    // Adds a small bitmap picture on top of the drawing and returns a pointer to it. The drawing
    // keeps the ownership.
    const auto picture = [this] {
        return Drawing->AddFigure(std::make_unique<TBMPObject>(
            0, 0, QImage(8, 8, QImage::Format_RGB32), "p.bmp", Drawing->LayerAt(0), true, Drawing.get()));
    };
    const std::vector<TPoint> triangle{{0, 0}, {100, 0}, {50, 80}};
    struct TCase {
        const char* Name;
        std::function<std::vector<TFigure*>()> Figures;
        bool Clips;
    };
    // The figures are built by functions because every case clears the drawing first; pointers
    // made in advance would be dangling by then. The order of picture and figure differs between
    // cases, since clipping must not depend on it.
    const std::vector<TCase> cases{
        {"rectangle",
         [&] {
             return std::vector<TFigure*>{picture(), Rect(0, 0, 50, 50)};
         },
         true},
        {"closed polyline",
         [&] {
             Drawing->Polygon(0, triangle, 3, 1, 0, 0, bsSolid, 0, false);
             // Braced lists are evaluated from left to right, so the polygon is read from the top
             // of the drawing before picture() puts another figure there.
             return std::vector<TFigure*>{Drawing->Figures().back().get(), picture()};
         },
         true},
        {"circle",
         [&] {
             Drawing->Circle(0, 0, 0, 20, 1, 0, 0, bsSolid, 0, false);
             // Taken before picture() is called, because afterwards the last figure would be the
             // picture.
             TFigure* circle = Drawing->Figures().back().get();
             return std::vector<TFigure*>{picture(), circle};
         },
         true},
        {"open polyline",
         [&] {
             Drawing->PolyLine(0, triangle, 3, 1, 0, 0, 0, bsSolid, 0, false, false);
             TFigure* open = Drawing->Figures().back().get();
             return std::vector<TFigure*>{picture(), open};
         },
         false},
        {"line",
         [&] {
             return std::vector<TFigure*>{picture(), Line(0, 0, 5, 5)};
         },
         false},
        {"two rectangles",
         [&] {
             return std::vector<TFigure*>{Rect(0, 0, 5, 5), Rect(0, 0, 9, 9)};
         },
         false},
        {"three figures",
         [&] {
             return std::vector<TFigure*>{picture(), Rect(0, 0, 5, 5), Rect(0, 0, 9, 9)};
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing->Clear(0);
        UI.Clear();
        const std::vector<TFigure*> figures = c.Figures();
        TLine* bound = Line(500, 500, 600, 600);
        // Binds a line to whichever figure was listed last. That is the clipping figure in the
        // rectangle and circle cases but the picture in the closed polyline case, and so the check
        // of the released binding further down is conditional.
        bound->JoinEndTo(figures.back());
        Select(figures);
        const int before = Drawing->FigureCount();
        EXPECT_EQ(Drawing->ClipSelBitmapToSelFigure(), c.Clips);
        if (!c.Clips) {
            // A selection that does not fit is answered with one message to the user and a drawing
            // left as it was, not with an exception.
            ASSERT_EQ(UI.Requests().size(), 1);
            EXPECT_EQ(UI.Requests()[0].Text, "Select a BitmapObj and a Closed Figure for Clipping");
            EXPECT_EQ(Drawing->FigureCount(), before);
            continue;
        }
        EXPECT_TRUE(UI.Requests().isEmpty());
        EXPECT_EQ(Drawing->FigureCount(), before - 1);
        // The cases list picture and figure in either order, so the type decides which of the two
        // is the picture.
        auto* clipped = dynamic_cast<TBMPObject*>(figures[0]) ? static_cast<TBMPObject*>(figures[0])
                                                              : static_cast<TBMPObject*>(figures[1]);
        ASSERT_NE(clipped->ClipFigure(), nullptr);
        // The clipping figure still exists, but the picture holds it now and the drawing's list
        // does not.
        EXPECT_EQ(Drawing->IndexOfFigure(clipped->ClipFigure()), -1);
        if (clipped->ClipFigure() == figures.back()) {
            EXPECT_EQ(bound->EndFigure(), nullptr);
        }
        EXPECT_EQ(Drawing->UndoRecords().front()->Kind, 6);
        // Nothing is selected again between the two operations, so this relies on the picture
        // staying selected through the clipping. The figure returns on top, where the check of the
        // last figure finds it, and a record of its own kind goes to the front.
        Drawing->UnclipSelectedBitmaps();
        EXPECT_EQ(clipped->ClipFigure(), nullptr);
        EXPECT_EQ(Drawing->FigureCount(), before);
        EXPECT_TRUE(Drawing->Figures().back()->Selected);
        EXPECT_EQ(Drawing->UndoRecords().front()->Kind, 7);
    }
}

TEST_F(DrawingCreate, SelectionOperationsReachTheirFiguresOnly) {
    const std::vector<TPoint> points{{0, 0}, {100, 0}, {100, 100}};
    auto* polyline =
        static_cast<TPolyline*>(ByHandle(Drawing->PolyLine(0, points, 3, 1, 0, 0, 0, 0, 0, false, true)));
    auto* picture = Drawing->AddFigure(std::make_unique<TBMPObject>(
        0, 0, QImage(4, 4, QImage::Format_RGB32), "p", Drawing->LayerAt(0), true, Drawing.get()));
    auto* arc = static_cast<TArc*>(ByHandle(Drawing->Arc(0, 0, 0, 50, 0, 90, 1, 0, 0, bsClear, 0, 0, true)));
    // The picture was added directly and not through a creator, so it is selected by hand. The
    // drawing's own selection flag was already set by the polyline, which was created selected.
    picture->Select();
    Drawing->CloseSelectedPolylines();
    EXPECT_TRUE(polyline->Closed);
    Drawing->ConvertToBezier();
    EXPECT_EQ(polyline->GetSegmentType(1), sCurve);
    Drawing->ConvertToPolyline();
    EXPECT_EQ(polyline->GetSegmentType(1), sLine);
    Drawing->OpenSelectedPolylines();
    EXPECT_FALSE(polyline->Closed);
    Drawing->ArrangeArcStyleOfSelection(1);
    EXPECT_EQ(arc->ArcStyle, 1);
    // Read before the inversion, since the arc's finishing angle must become exactly its former
    // starting angle.
    const double start = arc->AngleS;
    Drawing->InvertArcsOfSelection();
    EXPECT_EQ(arc->AngleF, start);
    // The argument picks the axis: 1 sets the horizontal flip and 0 the vertical one.
    Drawing->FlipImagesOfSelection(1);
    EXPECT_TRUE(picture->FlipHorizontal);
    Drawing->FlipImagesOfSelection(0);
    EXPECT_TRUE(picture->FlipVertical);
    Drawing->SetTransparentOfSelection(true);
    EXPECT_TRUE(picture->Transparent);
    // The figures keep their own Selected flags here; only the drawing's flag is taken away. That
    // alone must be enough to make the calls below do nothing.
    Drawing->HasSelection = false; // these need a selection
    Drawing->SetTransparentOfSelection(false);
    Drawing->FlipImagesOfSelection(1);
    EXPECT_TRUE(picture->Transparent);
    EXPECT_TRUE(picture->FlipHorizontal);
}

} // namespace
