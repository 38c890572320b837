// The drawing component's editing operations: move, turn, mirror, scale, duplicate, the
// rectangular and polar arrays, group and ungroup, drawing order, alignment and distribution,
// line bindings, styles and fonts, removal, and the bounded records they leave.

#include "DrawingFixture.h"
#include "Ellipses.h"
#include "TextFigure.h"

#include <cstdlib>
#include <functional>

namespace {

// A line that counts the live instances of its class.
class TCountedLine : public TLine {
public:
    // Makes a horizontal line ten units long on layer 0. The count goes up once the base is built
    // and down in the destructor, so it equals the number of instances not yet freed, whoever
    // holds them.
    TCountedLine(int32_t x, TPCDrawing& d)
        : TLine(x, 0, x + 10, 0, 1, psSolid, 0, rsNone, d.LayerAt(0), true, &d) {
        ++Alive;
    }
    ~TCountedLine() override { --Alive; }
    // Shared by every instance and so by every test that uses the class. Each such test sets it to
    // 0 before it starts.
    static int Alive;
};
int TCountedLine::Alive = 0;

// A figure that refuses every text attribute.
class TRefusingLine : public TLine {
public:
    using TLine::TLine;
    // Returning false says the attribute was not taken, which lets a test mix a refusing figure
    // with one that accepts.
    bool SetTextAttribute(int32_t, int32_t, TFontStyle, const QString&) override { return false; }
};

// Turned points are rounded to whole units, so a difference of one on each axis is accepted.
bool Near(TPoint a, TPoint b) {
    return std::abs(a.X - b.X) <= 1 && std::abs(a.Y - b.Y) <= 1;
}

// Lists the figures from bottom to top without owning them, so that the whole drawing order can be
// compared in one check.
std::vector<TFigure*> Raw(const TPCDrawing& d) {
    std::vector<TFigure*> list;
    for (const auto& f : d.Figures())
        list.push_back(f.get());
    return list;
}

// ---- Transformations ---------------------------------------------------------------------

TEST_F(TDrawingTest, MoveSelectionMovesTheSelectedFiguresAndReportsEachWithoutRepainting) {
    TRectangle* a = Rect(0, 0, 10, 10);
    TRectangle* b = Rect(100, 0, 110, 10);
    TRectangle* c = Rect(200, 0, 210, 10);
    Select({a, c});
    std::vector<std::pair<TFigure*, TPoint>> moved;
    // The list is captured by reference and gets one entry for each report, in the order the
    // reports arrive: a before c, as in the drawing.
    Drawing->OnFigureMoved = [&moved](TFigure* f, int32_t dx, int32_t dy) { moved.push_back({f, {dx, dy}}); };
    const int before = SelectionChanges;
    Drawing->MoveSelection(5, -7);
    EXPECT_EQ(a->GetPoint(1), (TPoint{5, -7}));
    EXPECT_EQ(b->GetPoint(1), (TPoint{100, 0}));
    EXPECT_EQ(c->GetPoint(1), (TPoint{205, -7}));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].first, a);
    EXPECT_EQ(moved[1].first, c);
    EXPECT_EQ(moved[1].second, (TPoint{5, -7}));
    // Moving must not announce a change of selection; the count read before the move has to be the
    // same after it.
    EXPECT_EQ(SelectionChanges, before);
}

TEST_F(TDrawingTest, ALineMovedTogetherWithTheFigureItIsBoundToMovesOnce) {
    TRectangle* box = Rect(0, 0, 100, 100);
    TLine* line = Line(100, 50, 300, 50);
    TLine* other = Line(100, 20, 300, 20);
    line->JoinStartTo(box);
    other->JoinStartTo(box);
    Select({box, line});
    // Both the box and the first line are selected. If the binding also dragged the line's start
    // after the line had moved itself, that end would travel twice and stand at (120, 60) instead
    // of (110, 55).
    Drawing->MoveSelection(10, 5);
    EXPECT_EQ(line->GetPoint(1), (TPoint{110, 55}));
    EXPECT_EQ(line->GetPoint(2), (TPoint{310, 55}));
    // An unselected line bound to the box follows at its bound end only.
    EXPECT_EQ(other->GetPoint(1), (TPoint{110, 25}));
    EXPECT_EQ(other->GetPoint(2), (TPoint{300, 20}));

    // The same for a line inside a selected group.
    Drawing->HasSelection = true;
    Drawing->DeSelectAll(0);
    Select({other});
    // The group stays selected after it is made, and the box is then added to the selection. The
    // line is now reached through its group and through its binding to the box, yet each end must
    // shift by (-10, -5) just once.
    Drawing->GroupSelection();
    Select({box});
    Drawing->MoveSelection(-10, -5);
    EXPECT_EQ(other->GetPoint(1), (TPoint{100, 20}));
    EXPECT_EQ(other->GetPoint(2), (TPoint{290, 15}));
}

TEST_F(TDrawingTest, RotateMirrorAndScaleActOnTheSelectedFiguresOnly) {
    TLine* a = Line(100, 0, 200, 0);
    TLine* b = Line(100, 50, 200, 50);
    Select({a});
    // Angles are in tenths of a degree, so 1800 is a half turn: about the origin, (100, 0) goes to
    // (-100, 0).
    Drawing->RotateSelection(1800, TPoint{0, 0});
    EXPECT_EQ(a->GetPoint(1), (TPoint{-100, 0}));
    EXPECT_EQ(a->GetPoint(2), (TPoint{-200, 0}));
    EXPECT_EQ(b->GetPoint(1), (TPoint{100, 50}));

    // The two points only define the axis and may lie anywhere along it. Mirroring on x = 0 brings
    // the turned line back to where it started, which the scaling below builds on.
    Drawing->MirrorSelection(TPoint{0, -10}, TPoint{0, 10}, false); // about the y axis
    EXPECT_EQ(a->GetPoint(1), (TPoint{100, 0}));
    EXPECT_EQ(a->GetPoint(2), (TPoint{200, 0}));

    // The factors are percentages for x and y about the given centre: an x of 200 at 200 percent
    // becomes 400.
    Drawing->ScaleSelection(200, 50, TPoint{0, 0});
    EXPECT_EQ(a->GetPoint(2), (TPoint{400, 0}));
    EXPECT_EQ(b->GetPoint(2), (TPoint{200, 50}));
}

TEST_F(TDrawingTest, MirrorWithCopyLeavesTheOriginalsAndSelectsTheMirroredCopies) {
    TLine* a = Line(100, 10, 200, 20);
    Select({a});
    Drawing->MirrorSelection(TPoint{-5, 0}, TPoint{5, 0}, true); // about the x axis
    ASSERT_EQ(Drawing->FigureCount(), 2);
    // The copy is added on top, at index 1, and takes over the selection. It alone is mirrored: y
    // 10 becomes -10 and 20 becomes -20, while the original keeps its points.
    TFigure* copy = Drawing->FigureAt(1);
    EXPECT_EQ(a->GetPoint(1), (TPoint{100, 10}));
    EXPECT_FALSE(a->Selected);
    EXPECT_TRUE(copy->Selected);
    EXPECT_EQ(copy->GetPoint(1), (TPoint{100, -10}));
    EXPECT_EQ(copy->GetPoint(2), (TPoint{200, -20}));
}

// ---- Copies and arrays -------------------------------------------------------------------

TEST_F(TDrawingTest, DuplicateSelectionSelectsTheCopiesAndRecordsThem) {
    TRectangle* a = Rect(0, 0, 10, 10);
    Line(0, 100, 10, 100);
    TRectangle* c = Rect(50, 50, 60, 60);
    Select({a, c});
    int inserted = 0;
    Drawing->OnObjectInserted = [&inserted](QObject*) { ++inserted; };
    Drawing->DuplicateSelection(100, 0);
    ASSERT_EQ(Drawing->FigureCount(), 5);
    // Three figures stood at indexes 0 to 2, so the copies follow at 3 and 4. They keep the order
    // of their originals, and the unselected line between them is not copied.
    TFigure* copyA = Drawing->FigureAt(3);
    TFigure* copyC = Drawing->FigureAt(4);
    EXPECT_EQ(copyA->GetPoint(1), (TPoint{100, 0}));
    EXPECT_EQ(copyC->GetPoint(1), (TPoint{150, 50}));
    EXPECT_FALSE(a->Selected);
    EXPECT_FALSE(c->Selected);
    EXPECT_EQ(Drawing->Selection(), (std::vector<TFigure*>{copyA, copyC}));
    // Each rectangle has eight grips, so two selected copies give 16. Grips left over from the
    // originals would make the number larger.
    EXPECT_EQ(Drawing->GripCount(), 16);
    EXPECT_NE(copyA->EnsureInspector(), nullptr);
    EXPECT_EQ(inserted, 2);
    // One operation leaves one record however many copies it makes, and the record lists them in
    // drawing order.
    ASSERT_EQ(Drawing->UndoRecords().size(), 1u);
    const TUndoAction& record = *Drawing->UndoRecords().front();
    EXPECT_EQ(record.Kind, 1);
    EXPECT_EQ(record.Figures, (std::vector<TFigure*>{copyA, copyC}));
}

// Nothing is selected here, so the call must not leave an empty record that a user would have to
// step through.
TEST_F(TDrawingTest, DuplicatingNothingChangesNothing) {
    Rect(0, 0, 10, 10);
    Drawing->DuplicateSelection(10, 10);
    EXPECT_EQ(Drawing->FigureCount(), 1);
    EXPECT_TRUE(Drawing->UndoRecords().empty());
}

TEST_F(TDrawingTest, ARectangularArrayFillsTheCellsButTheFirst) {
    TRectangle* a = Rect(0, 0, 10, 10);
    Select({a});
    int inserted = 0;
    Drawing->OnObjectInserted = [&inserted](QObject*) { ++inserted; };
    EXPECT_TRUE(Drawing->ArrayRectSelection(100, 50, 3, 2));
    ASSERT_EQ(Drawing->FigureCount(), 6);
    // Three columns 100 apart and two rows 50 apart make six cells. The original fills the first,
    // leaving 3 * 2 - 1 = 5 copies, made row by row.
    const std::vector<TPoint> expected{{100, 0}, {200, 0}, {0, 50}, {100, 50}, {200, 50}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Drawing->FigureAt(int(i) + 1)->GetPoint(1), expected[i]) << i;
        EXPECT_FALSE(Drawing->FigureAt(int(i) + 1)->Selected);
    }
    EXPECT_TRUE(a->Selected);
    // An array announces itself once for all its copies, whereas duplication announces each copy.
    // The original also stays selected and the copies do not.
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(Drawing->UndoRecords().front()->Count(), 5);
}

TEST_F(TDrawingTest, ARectangularArrayRefusesMoreCopiesThanTheLimit) {
    Select({Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
    // The product is 10^10 cells, which does not fit 32 bits, so the limit has to be checked in a
    // wider type or before multiplying.
    EXPECT_FALSE(Drawing->ArrayRectSelection(1, 1, 100000, 100000));
    // 50001 * 2 is 100002 cells; without the original's cell 100001 are left, and two figures in
    // each make 200002 copies.
    EXPECT_FALSE(Drawing->ArrayRectSelection(1, 1, 50001, 2)); // 100001 cells of two figures
    EXPECT_EQ(Drawing->FigureCount(), 2);
    EXPECT_TRUE(Drawing->ArrayRectSelection(1, 1, 0, 5)); // an empty array: nothing to make
    EXPECT_EQ(Drawing->FigureCount(), 2);
}

TEST_F(TDrawingTest, APolarArrayDividesTheFullTurnByTheSizeOfTheStep) {
    struct TCase {
        int32_t Step;
        bool Accepted;
        int Copies;
        int32_t Turn; // the angle between two copies, signed
    };
    // The step's size sets how many parts the full turn of 3600 is divided into. A step of 700
    // fits five times, so the true angle is 3600 / 5 = 720 and four copies join the original. A
    // full turn or more needs no copies and is still accepted, while a step of 0 is refused.
    const std::vector<TCase> cases = {
        {900, true, 3, 900}, {700, true, 4, 720}, {-900, true, 3, -900}, {1200, true, 2, 1200},
        {3600, true, 0, 0},  {4000, true, 0, 0},  {-3600, true, 0, 0},   {0, false, 0, 0},
        {1, false, 0, 0}, // 3599 copies of two figures exceed the limit only with a big selection: see below
    };
    for (const TCase& c : cases) {
        // A new drawing for each case, so that the copies and the selection of the last one cannot
        // enter the counts.
        Drawing = std::make_unique<TPCDrawing>();
        TLine* line = Line(100, 0, 200, 0);
        Select({line});
        // A step of 1 gives 3600 places and so 3599 copies of each figure. With 30 figures
        // selected that is 107970, which is refused; a single line would stay far lower.
        if (c.Step == 1) {
            // 3599 copies of 30 figures are more than the limit.
            for (int i = 0; i < 29; ++i)
                Line(100, 10 * i, 200, 10 * i)->Select();
            Drawing->Refresh();
        }
        const int figuresBefore = Drawing->FigureCount();
        EXPECT_EQ(Drawing->ArrayPolarSelection(TPoint{0, 0}, c.Step), c.Accepted) << c.Step;
        ASSERT_EQ(Drawing->FigureCount(), figuresBefore + c.Copies) << c.Step;
        for (int g = 1; g <= c.Copies; ++g) {
            // The original is at index 0, so copy g sits at index g. The refused case, which has
            // more figures, makes no copies and skips this loop.
            TFigure* copy = Drawing->FigureAt(g);
            // Each copy is turned from the original and not from the copy before it, so rounding
            // does not add up. A negative step turns the other way.
            const int32_t angle = g * c.Turn;
            EXPECT_TRUE(Near(copy->GetPoint(1), RotatePoint(angle, TPoint{0, 0}, TPoint{100, 0})))
                << c.Step << " copy " << g;
            EXPECT_TRUE(Near(copy->GetPoint(2), RotatePoint(angle, TPoint{0, 0}, TPoint{200, 0})))
                << c.Step << " copy " << g;
        }
    }
}

// Moves, copies and arrays that would carry the selection beyond the drawing's coordinate
// range change nothing: the checked move and copy raise the command line's refusal, the arrays
// answer false. Up to the range's edge they are made.
TEST_F(TDrawingTest, MovesAndArraysStayWithinTheCoordinateRange) {
    constexpr int32_t M = MaxCoordinate;
    TRectangle* box = Rect(0, 0, 100, 100);
    // The circle reaches from 950 to 1050 in x, further right than the box. The selection's right
    // edge is therefore 1050, the number the cases below are built on.
    auto* ring = Drawing->AddFigure(std::make_unique<TCircle>(1000, 0, 50, 1, psSolid, 0, bsClear, 0,
                                                              Drawing->LayerAt(0), true, Drawing.get()));
    Select({box, ring});
    struct TCase {
        const char* What;
        std::function<bool()> Run; // false: refused
        bool Refused;
    };
    // Turns the refusal exception into false, so that moves and copies can share a table with the
    // arrays, which answer false themselves. An exception of another type passes through and fails
    // the test.
    const auto checked = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const ENonvalidParameter&) {
            return false;
        }
        return true;
    };
    TPCDrawing& d = *Drawing;
    // The moves and arrays work on one drawing in turn, so the accepted cases come last. Moving
    // right by M - 1000 would put the edge at M + 50. The array with a step of 2^30 has its third
    // column at 2^31, already past a 32-bit integer.
    const TCase cases[] = {
        {"move past the right edge", [&] { return checked([&] { d.MoveSelectionInRange(M - 1000, 0); }); },
         true},
        {"move of the extremes",
         [&] { return checked([&] { d.MoveSelectionInRange(INT32_MIN, INT32_MAX); }); }, true},
        {"copy below the bottom", [&] { return checked([&] { d.DuplicateSelectionInRange(0, -M); }); }, true},
        {"array whose far column is beyond", [&] { return d.ArrayRectSelection(1 << 30, 0, 3, 1); }, true},
        {"array of the extreme step", [&] { return d.ArrayRectSelection(INT32_MIN, INT32_MIN, 2, 2); }, true},
        // Turned about a far centre, the copies would swing beyond the range.
        {"polar array about a far centre",
         [&] {
             // A quarter step includes a half turn, which carries the box's corner at x = 0 to 2 *
             // (M - 500), far past M.
             return d.ArrayPolarSelection(TPoint{M - 500, 0}, 900);
         },
         true},
        {"array to the edge", [&] { return d.ArrayRectSelection((M - 1050) / 2, 0, 3, 1); }, false},
        {"move to the edge", [&] { return checked([&] { d.MoveSelectionInRange(0, M - 100); }); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const int figures = Drawing->FigureCount();
        // Count and corner are read again for every case; a refused operation must leave both
        // alone, so it has to check the whole selection before moving the first figure.
        const TPoint corner = box->GetPoint(1);
        EXPECT_EQ(c.Run(), !c.Refused);
        if (c.Refused) {
            EXPECT_EQ(Drawing->FigureCount(), figures);
            EXPECT_EQ(box->GetPoint(1), corner);
        }
    }
    // Everything made stays where the drawing's files hold it.
    TMemoryStream file;
    EXPECT_NO_THROW(Drawing->SaveToStream(file));
}

// ---- Grouping ----------------------------------------------------------------------------

TEST_F(TDrawingTest, AGroupTakesTheLayerOfItsLowestFigureAndGoesOnTop) {
    Drawing->NewLayer(QStringLiteral("One"));
    Drawing->NewLayer(QStringLiteral("Two"));
    // The first figure is lowest in drawing order although its layer number is the highest of the
    // three. The group must take layer 2 from it, so the order decides and not the number.
    TRectangle* low = Rect(0, 0, 10, 10, 2);
    TRectangle* between = Rect(50, 0, 60, 10, 0);
    TRectangle* high = Rect(100, 0, 110, 10, 1);
    EXPECT_EQ(Drawing->GroupSelection(), 0); // nothing selected
    Select({low, high});
    // The property window has to be open and the drawing refreshed before grouping. The inspector
    // objects then exist, and the checks can see the members' being dropped and the group's taking
    // their place in the window.
    Drawing->ShowPropertyWindow();
    Drawing->Refresh();
    const int32_t handle = Drawing->GroupSelection();
    ASSERT_EQ(Drawing->FigureCount(), 2);
    // Both grouped figures left the list, so the one that stood between them has moved down to
    // index 0 and the group follows on top.
    EXPECT_EQ(Drawing->FigureAt(0), between);
    auto* group = dynamic_cast<TFigureGrp*>(Drawing->FigureAt(1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Handle(), handle);
    EXPECT_EQ(group->Layer, Drawing->LayerAt(2));
    ASSERT_EQ(group->MemberCount(), 2);
    EXPECT_EQ(group->Member(0), low);
    EXPECT_EQ(group->Member(1), high);
    EXPECT_FALSE(low->Selected);
    EXPECT_EQ(low->InspectorObject, nullptr);
    EXPECT_TRUE(group->Selected);
    EXPECT_EQ(Drawing->Selection(), (std::vector<TFigure*>{group}));
    EXPECT_EQ(Drawing->PropertyWindow().ActiveObject(), group->InspectorObject.get());
    EXPECT_EQ(Drawing->UndoRecords().front()->Kind, 4);
    // The record names the group itself and not its members, which are reached through it.
    EXPECT_EQ(Drawing->UndoRecords().front()->Figures, (std::vector<TFigure*>{group}));
}

TEST_F(TDrawingTest, UngroupingHandsTheMembersBackSelectedAndKeepsTheEmptyGroupInItsRecord) {
    TRectangle* a = Rect(0, 0, 10, 10);
    TRectangle* b = Rect(50, 0, 60, 10);
    TRectangle* c = Rect(100, 0, 110, 10);
    Select({a, b});
    Drawing->GroupSelection();
    // Adds a plain figure to the selection next to the group, to show that ungrouping passes over
    // it. It keeps its place, and the members go on top in the order they had inside the group.
    Select({c});
    Drawing->UnGroupSelection();
    ASSERT_EQ(Drawing->FigureCount(), 3);
    EXPECT_EQ(Raw(*Drawing), (std::vector<TFigure*>{c, a, b}));
    EXPECT_TRUE(a->Selected);
    EXPECT_TRUE(b->Selected);
    EXPECT_NE(a->EnsureInspector(), nullptr);
    const TUndoAction& record = *Drawing->UndoRecords().front();
    EXPECT_EQ(record.Kind, 5);
    ASSERT_EQ(record.Count(), 1);
    // The group has left the drawing but the record still keeps it alive, so reading it is valid
    // here. Its members were handed back, so freeing the record later cannot free them as well.
    EXPECT_EQ(static_cast<TFigureGrp*>(record.Figures[0])->MemberCount(), 0);
    // Ungrouping without a selected group records nothing.
    Drawing->HasSelection = true;
    Drawing->DeSelectAll(0);
    const size_t records = Drawing->UndoRecords().size();
    Drawing->UnGroupSelection();
    EXPECT_EQ(Drawing->UndoRecords().size(), records);
}

TEST_F(TDrawingTest, AGroupDissolvedFromItsOwnMenuLeavesNoTraceInTheDrawing) {
    TRectangle* a = Rect(0, 0, 10, 10);
    TRectangle* b = Rect(50, 0, 60, 10);
    Select({a, b});
    Drawing->GroupSelection();
    auto* group = dynamic_cast<TFigureGrp*>(Drawing->FigureAt(0));
    ASSERT_NE(group, nullptr);
    Drawing->ShowPropertyWindow();
    Drawing->Refresh();
    ASSERT_EQ(Drawing->PropertyWindow().ActiveObject(), group->InspectorObject.get());
    TPopupMenu menu;
    int32_t next = 100;
    // The menu items are numbered from the value in next, so the first gets 100 and the second
    // 101.
    group->FillPopupMenu(menu, next);
    group->PopupCommand(101); // "UnGroup": the group is freed
    EXPECT_EQ(Raw(*Drawing), (std::vector<TFigure*>{a, b}));
    // The window was showing the inspector of the group that has just been freed. It must fall
    // back to the drawing's own object and not keep a dangling pointer.
    EXPECT_EQ(Drawing->PropertyWindow().ActiveObject(), &Drawing->DrawingObject());
    EXPECT_EQ(Drawing->UndoRecords().front()->Kind, 4);
    // The grouping record stays in the list, but its pointer to the freed group has been taken
    // out, which leaves it empty.
    EXPECT_EQ(Drawing->UndoRecords().front()->Count(), 0);
    Drawing->Refresh();
    EXPECT_EQ(Drawing->Selection(), (std::vector<TFigure*>{a, b}));
}

// ---- Drawing order -----------------------------------------------------------------------

TEST_F(TDrawingTest, OrderSelectionMovesTheSelectedFiguresAsOneBlock) {
    struct TCase {
        const char* Name;
        uint8_t Mode;
        std::vector<int> Selected;
        std::vector<int> Order;
    };
    // Selected holds the indexes of the chosen figures, and Order the expected sequence from
    // bottom to top. Sending 0 and 2 to the front gives 1, 3, 0, 2: the chosen ones keep their
    // order among themselves. With 0 and 1 at the bottom, one step back does nothing, as 1 may not
    // overtake 0.
    const std::vector<TCase> cases = {
        {"front", 1, {0, 2}, {1, 3, 0, 2}},
        {"back", 0, {1, 3}, {1, 3, 0, 2}},
        {"one back", 2, {1, 3}, {1, 0, 3, 2}},
        {"one forward", 3, {0, 2}, {1, 0, 3, 2}},
        {"one back at the bottom keeps their order", 2, {0, 1}, {0, 1, 2, 3}},
        {"one forward at the top keeps their order", 3, {2, 3}, {0, 1, 2, 3}},
        {"one forward of a block", 3, {0, 1}, {2, 0, 1, 3}},
        {"front of all", 1, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"unknown mode", 7, {0}, {0, 1, 2, 3}},
    };
    for (const TCase& c : cases) {
        Drawing = std::make_unique<TPCDrawing>();
        std::vector<TFigure*> figures;
        for (int i = 0; i < 4; ++i)
            figures.push_back(Rect(i * 20, 0, i * 20 + 10, 10));
        for (int i : c.Selected)
            figures[size_t(i)]->Select();
        // Select() on a figure sets its own flag only. Without the drawing's flag OrderSelection
        // would return without doing anything.
        Drawing->HasSelection = true;
        Drawing->OrderSelection(c.Mode);
        EXPECT_EQ(Order(figures), c.Order) << c.Name;
        // An unknown mode changes no order and so must leave no record either.
        if (c.Mode > 3) {
            EXPECT_TRUE(Drawing->UndoRecords().empty()) << c.Name;
            continue;
        }
        ASSERT_EQ(Drawing->UndoRecords().size(), 1u) << c.Name;
        const TUndoAction& record = *Drawing->UndoRecords().front();
        EXPECT_EQ(record.Kind, 3);
        // Modes 2 and 3 move by one place and are marked as such; 0 and 1 go all the way to one
        // end.
        EXPECT_EQ(record.OneStep, c.Mode >= 2);
        ASSERT_EQ(record.Count(), int(c.Selected.size()));
        for (int k = 0; k < record.Count(); ++k) {
            EXPECT_EQ(record.Figures[size_t(k)], figures[size_t(c.Selected[size_t(k)])]) << c.Name;
            // The first value is a figure's index before the operation and the second its index
            // after it. In the front case figure 0 is recorded with 0 and 2, and figure 2 with 2
            // and 3.
            EXPECT_EQ(record.FirstValues[size_t(k)], c.Selected[size_t(k)]) << c.Name;
            EXPECT_EQ(record.SecondValues[size_t(k)], Drawing->IndexOfFigure(record.Figures[size_t(k)]))
                << c.Name;
        }
    }
}

TEST_F(TDrawingTest, OrderSelectionNeedsASelection) {
    TRectangle* a = Rect(0, 0, 10, 10);
    Rect(20, 0, 30, 10);
    a->Select(); // flag only: the drawing was not told
    Drawing->OrderSelection(1);
    EXPECT_EQ(Drawing->FigureAt(0), a);
}

// ---- Alignment ---------------------------------------------------------------------------

TEST_F(TDrawingTest, AlignmentMovesEveryFigureToTheAnchor) {
    struct TCase {
        const char* Name;
        uint8_t First, Second;
        TVertZero Vertical;
        THorzZero Horizontal;
        TRect Expected; // the bounds of the second figure afterwards
    };
    // The anchor spans (0, 0)-(100, 40); the other figure (300, 200)-(320, 260).
    const std::vector<TCase> cases = {
        {"tops, y up", 1, 0, vzBottom, vzLeft, TRect{300, -20, 320, 40}},
        {"tops, y down", 1, 0, vzTop, vzLeft, TRect{300, 0, 320, 60}},
        {"bottoms, y up", 2, 0, vzBottom, vzLeft, TRect{300, 0, 320, 60}},
        {"bottoms, y down", 2, 0, vzTop, vzLeft, TRect{300, -20, 320, 40}},
        {"vertical centres", 3, 0, vzBottom, vzLeft, TRect{300, -10, 320, 50}},
        {"left edges", 0, 1, vzBottom, vzLeft, TRect{0, 200, 20, 260}},
        {"left edges, x leftward", 0, 1, vzBottom, vzRight, TRect{80, 200, 100, 260}},
        {"right edges", 0, 2, vzBottom, vzLeft, TRect{80, 200, 100, 260}},
        {"right edges, x leftward", 0, 2, vzBottom, vzRight, TRect{0, 200, 20, 260}},
        {"horizontal centres", 0, 3, vzBottom, vzLeft, TRect{40, 200, 60, 260}},
        {"both", 1, 1, vzBottom, vzLeft, TRect{0, -20, 20, 40}},
    };
    for (const TCase& c : cases) {
        Drawing = std::make_unique<TPCDrawing>();
        Drawing->SetVerticalZero(c.Vertical);
        Drawing->SetHorizontalZero(c.Horizontal);
        // Created before the anchor and so lower in the drawing order. If the lowest figure led,
        // this one would stay and the anchor would move.
        TRectangle* other = Rect(300, 200, 320, 260);
        TRectangle* anchor = Rect(0, 0, 100, 40);
        // Selecting by area marks the first figure found as the anchor. The last argument says
        // whether to add to the selection, so the second call must pass true to keep it.
        Drawing->SelectWithInArea(0, TRect{0, 0, 5, 5}, false); // the anchor first
        Drawing->SelectWithInArea(0, TRect{300, 200, 305, 205}, true);
        ASSERT_TRUE(anchor->Anchor);
        Drawing->AlignSelection(c.First, c.Second);
        EXPECT_EQ(other->GetBoundsRect(), c.Expected) << c.Name;
        EXPECT_EQ(anchor->GetBoundsRect(), (TRect{0, 0, 100, 40})) << c.Name;
    }
}

TEST_F(TDrawingTest, WithoutAnAnchorTheFirstSelectedFigureLeads) {
    TRectangle* first = Rect(0, 0, 10, 10);
    TRectangle* second = Rect(50, 50, 60, 70);
    // Selected through the figures' flags, with no area, so no anchor is set. The first figure in
    // drawing order then leads, and the second moves from x = 50 to 0.
    Select({first, second});
    ASSERT_FALSE(first->Anchor);
    Drawing->AlignSelection(0, 1);
    EXPECT_EQ(second->GetBoundsRect().Left, 0);
    EXPECT_EQ(first->GetBoundsRect().Left, 0);
}

TEST_F(TDrawingTest, DistributionKeepsTheExtremesAndFillsTheInnerSlotsNearestFirst) {
    // Heights 20: centres at min y + 10. Drawing order decides who chooses first.
    TRectangle* a = Rect(0, 30, 10, 50);     // centre 40
    TRectangle* top = Rect(0, 400, 10, 420); // centre 410
    TRectangle* b = Rect(0, 100, 10, 120);   // centre 110
    TRectangle* bottom = Rect(0, 0, 10, 20); // centre 10
    TRectangle* c = Rect(0, 170, 10, 190);   // centre 180
    Select({a, top, b, bottom, c});
    // The value 4 asks for distribution. The outermost centres are 10 and 410, and five figures
    // leave four gaps of 100. Centre 40 is nearest to slot 110; b, already at 110, finds it taken
    // and moves to 210, which in turn pushes c to 310.
    Drawing->AlignSelection(0, 4);
    // Slots 10, 110, 210, 310, 410: a takes 110, b then 210, c then 310.
    EXPECT_EQ(a->GetBoundsRect().Top, 100);
    EXPECT_EQ(b->GetBoundsRect().Top, 200);
    EXPECT_EQ(c->GetBoundsRect().Top, 300);
    EXPECT_EQ(top->GetBoundsRect().Top, 400);
    EXPECT_EQ(bottom->GetBoundsRect().Top, 0);
    // Distribution along y must leave every x as it was.
    for (TRectangle* r : {a, b, c, top, bottom})
        EXPECT_EQ(r->GetBoundsRect().Left, 0);
}

TEST_F(TDrawingTest, HorizontalDistributionGoesByTheRightEdgesAndTiesTakeTheLowerSlot) {
    TRectangle* left = Rect(-10, 0, 10, 10);    // centre 0
    TRectangle* middle = Rect(140, 0, 160, 10); // centre 150, halfway between slots 100 and 200
    TRectangle* inner = Rect(50, 0, 70, 10);    // centre 60
    TRectangle* right = Rect(290, 0, 310, 10);  // centre 300
    Select({left, middle, inner, right});
    // The outermost right edges are 10 and 310, which makes left and right the extremes, with
    // centres 0 and 300. Middle is 50 away from both inner slots and goes to 100, so its left side
    // is at 90. Inner is nearer to 100 but chooses later and has to go to 200.
    Drawing->AlignSelection(4, 0);
    // Slots 0, 100, 200, 300: middle takes the lower of its two, inner the one left.
    EXPECT_EQ(middle->GetBoundsRect().Left, 90);
    EXPECT_EQ(inner->GetBoundsRect().Left, 190);
    EXPECT_EQ(left->GetBoundsRect().Left, -10);
    EXPECT_EQ(right->GetBoundsRect().Left, 290);
}

TEST_F(TDrawingTest, DistributingFiguresThatShareTheDecidingEdgeLeavesTheOneWithoutASlot) {
    TRectangle* a = Rect(0, 0, 10, 20);
    TRectangle* b = Rect(20, 0, 30, 40);
    TRectangle* c = Rect(40, 0, 50, 60);
    Select({a, b, c});
    Drawing->AlignSelection(0, 4); // all share min y 0: a is both extremes
    EXPECT_EQ(a->GetBoundsRect(), (TRect{0, 0, 10, 20}));
    // Slots 10, 10, 10 (the span is 0): b takes the single inner slot, c has none and stays.
    EXPECT_EQ(b->GetBoundsRect(), (TRect{20, -10, 30, 30}));
    EXPECT_EQ(c->GetBoundsRect(), (TRect{40, 0, 50, 60}));
}

// ---- Line bindings -----------------------------------------------------------------------

TEST_F(TDrawingTest, SelectedLinesAreBoundToTheLowestFigureUnderTheirEnds) {
    // Two identical boxes, so that only the drawing order can decide which one a line end is bound
    // to.
    TRectangle* lower = Rect(0, 0, 100, 100);
    TRectangle* upper = Rect(0, 0, 100, 100);
    TLine* line = Line(100, 50, 400, 50);
    // The last point lies on the boxes' right side and the first lies far outside, so the polyline
    // is bound at its end and the line at its start.
    auto polyPoints = std::vector<TPoint>{{400, 200}, {500, 200}, {100, 80}};
    auto* polyline = Drawing->AddFigure(std::make_unique<TPolyline>(
        polyPoints, 1, psSolid, 0, bsClear, 0, rsNone, false, Drawing->LayerAt(0), true, Drawing.get()));
    Select({line, polyline});
    Drawing->BoundSelectedLines();
    EXPECT_EQ(line->StartFigure(), lower);
    EXPECT_EQ(line->EndFigure(), nullptr);
    EXPECT_EQ(polyline->EndFigure(), lower);
    EXPECT_EQ(polyline->StartFigure(), nullptr);
    EXPECT_EQ(upper->JoinedLines.size(), 0u);

    // Works on the selected lines, releasing both ends and the entries that the box keeps for
    // them.
    Drawing->UnBoundLine();
    EXPECT_EQ(line->StartFigure(), nullptr);
    EXPECT_EQ(polyline->EndFigure(), nullptr);
    EXPECT_TRUE(lower->JoinedLines.empty());

    // The figures are given outright, start first and then end, and no position is looked up. Null
    // for both releases the line again and must also clear the box's list.
    Drawing->BoundLineToFigures(line, upper, lower);
    EXPECT_EQ(line->StartFigure(), upper);
    EXPECT_EQ(line->EndFigure(), lower);
    Drawing->BoundLineToFigures(line, nullptr, nullptr);
    EXPECT_TRUE(upper->JoinedLines.empty());
}

// ---- Styles ------------------------------------------------------------------------------

TEST_F(TDrawingTest, ModifySelectionNeedsTheSelectionFlag) {
    TRectangle* a = Rect(0, 0, 10, 10);
    a->Select();
    // The first argument names the property, here the pen width, and the second carries the value.
    // The same call is made twice, so only the drawing's flag can account for the different
    // result.
    Drawing->ModifySelection(1, 4);
    EXPECT_NE(a->PenWidth, 4); // the drawing has no selection
    Drawing->HasSelection = true;
    Drawing->ModifySelection(1, 4);
    EXPECT_EQ(a->PenWidth, 4);
}

TEST_F(TDrawingTest, FontAttributesChangeTheDrawingFontAndTheSelectedTexts) {
    // No figure exists yet, so these calls change the drawing's own font alone. Each attribute
    // reads one of the arguments: numbers come in the second, the name in the third and the style
    // in the fourth.
    Drawing->SetFontAttribute(taFontSize, 12, QString(), TFontStyle{});
    EXPECT_EQ(Drawing->Font.Size, 12);
    Drawing->SetFontAttribute(taFontName, 0, QStringLiteral("Courier"), TFontStyle{});
    EXPECT_EQ(Drawing->Font.Name, QStringLiteral("Courier"));
    Drawing->SetFontAttribute(taColor, 0x0000FF, QString(), TFontStyle{});
    EXPECT_EQ(Drawing->Font.Color, 0x0000FFu);
    Drawing->SetFontAttribute(taCharset, 238, QString(), TFontStyle{});
    EXPECT_EQ(Drawing->Font.Charset, 238);
    TFontStyle bold;
    bold.Bold = true;
    Drawing->SetFontAttribute(taStyle, 0, QString(), bold);
    EXPECT_TRUE(Drawing->Font.Style.Bold);

    auto* text = Drawing->AddFigure(std::make_unique<TText>(0, 0, 20, 1.0, QStringLiteral("Hello"),
                                                            QStringLiteral("Liberation Sans"), 0,
                                                            Drawing->LayerAt(0), true, Drawing.get()));
    // Added after the text and so visited last. An implementation that kept only the last figure's
    // answer would report that nothing changed.
    auto* refusing = Drawing->AddFigure(std::make_unique<TRefusingLine>(
        0, 0, 10, 0, 1, psSolid, 0, rsNone, Drawing->LayerAt(0), true, Drawing.get()));
    Select({text, refusing});
    const int before = SelectionChanges;
    Drawing->SetFontAttribute(taColor, 0x00FF00, QString(), TFontStyle{});
    EXPECT_EQ(text->Color, 0x00FF00u);
    // The last figure refused, the text took it: the drawing is shown again.
    EXPECT_GT(SelectionChanges, before);
}

// ---- Removal and records -----------------------------------------------------------------

TEST_F(TDrawingTest, RemovalTakesTheSelectionOutAndRecordsThePositionsAtRemoval) {
    TRectangle* a = Rect(0, 0, 10, 10);
    TRectangle* b = Rect(20, 0, 30, 10);
    TRectangle* c = Rect(40, 0, 50, 10);
    TRectangle* d = Rect(60, 0, 70, 10);
    // The names are read in advance, to be compared with those reported while the figures are
    // being removed, in drawing order.
    const QStringList names{b->Name(), d->Name()};
    Select({b, d});
    Drawing->ShowPropertyWindow();
    Drawing->Refresh();
    // With several figures selected the window shows the last of them. It is about to be removed,
    // so the window must be showing the drawing's own object afterwards.
    ASSERT_EQ(Drawing->PropertyWindow().ActiveObject(), d->InspectorObject.get());
    Drawing->RemoveSelection();
    EXPECT_EQ(Raw(*Drawing), (std::vector<TFigure*>{a, c}));
    EXPECT_EQ(BeforeDelete, names);
    EXPECT_FALSE(Drawing->HasSelection);
    EXPECT_EQ(Drawing->GripCount(), 0);
    EXPECT_TRUE(Drawing->Selection().empty());
    EXPECT_EQ(Drawing->PropertyWindow().ActiveObject(), &Drawing->DrawingObject());
    const TUndoAction& record = *Drawing->UndoRecords().front();
    EXPECT_EQ(record.Kind, 2);
    // The record owns the removed figures now, and that is why b can still be read below.
    EXPECT_EQ(record.Figures, (std::vector<TFigure*>{b, d}));
    EXPECT_EQ(record.FirstValues, (std::vector<int32_t>{1, 2})); // d was third once b had gone
    EXPECT_TRUE(b->Deleted);
    EXPECT_FALSE(b->Selected);
    // Without a selection nothing happens.
    Drawing->RemoveSelection();
    // The second call finds nothing selected and must not add an empty record.
    EXPECT_EQ(Drawing->UndoRecords().size(), 1u);
}

TEST_F(TDrawingTest, ARemovedFigureHoldsNoBindingAndIsHeldByNone) {
    TRectangle* box = Rect(0, 0, 100, 100);
    TRectangle* other = Rect(300, 0, 400, 100);
    TLine* toBox = Line(100, 50, 300, 50);
    toBox->JoinStartTo(box);
    toBox->JoinEndTo(other);
    Select({box});
    Drawing->RemoveSelection();
    // Only the end bound to the removed box is released; the other end stays with its figure.
    EXPECT_EQ(toBox->StartFigure(), nullptr);
    EXPECT_EQ(toBox->EndFigure(), other);
    EXPECT_TRUE(box->JoinedLines.empty());
    Select({toBox});
    // Now the line itself goes. The binding must be cut on both sides, or the remaining box would
    // list a line that is no longer in the drawing. The line can still be read because its record
    // keeps it.
    Drawing->RemoveSelection();
    EXPECT_TRUE(other->JoinedLines.empty());
    EXPECT_EQ(toBox->EndFigure(), nullptr);
}

TEST_F(TDrawingTest, RecordsAreBoundedAndFreeTheFiguresTheyKept) {
    TCountedLine::Alive = 0;
    // Goes five past the limit, with one figure and one record in each round, so the five oldest
    // records have to be dropped.
    for (int i = 0; i < MaxUndoRecords + 5; ++i) {
        TFigure* f = Drawing->AddFigure(std::make_unique<TCountedLine>(i * 20, *Drawing));
        Select({f});
        Drawing->RemoveSelection();
    }
    EXPECT_EQ(Drawing->UndoRecords().size(), size_t(MaxUndoRecords));
    // One instance for each record kept: dropping a record has freed the line it held, and none is
    // left in the drawing.
    EXPECT_EQ(TCountedLine::Alive, MaxUndoRecords);
    EXPECT_EQ(Drawing->FigureCount(), 0);
    // The records go with the drawing and take their figures along, bringing the count to zero.
    Drawing.reset();
    EXPECT_EQ(TCountedLine::Alive, 0);
}

TEST_F(TDrawingTest, RecordsLetGoOfFiguresFreedElsewhere) {
    TRectangle* a = Rect(0, 0, 10, 10);
    Select({a});
    Drawing->DuplicateSelection(50, 0);
    ASSERT_EQ(Drawing->UndoRecords().front()->Count(), 1);
    // Frees the copy that the record points to. The record itself stays in the list but must lose
    // its entry, or it would point to freed memory.
    Drawing->Clear(0);
    EXPECT_EQ(Drawing->UndoRecords().front()->Count(), 0);
}

TEST_F(TDrawingTest, RecordsAreNotKeptWhileRecordingIsOff) {
    TCountedLine::Alive = 0;
    Drawing->RecordUndo = false;
    Select({Drawing->AddFigure(std::make_unique<TCountedLine>(0, *Drawing))});
    Drawing->RemoveSelection();
    EXPECT_TRUE(Drawing->UndoRecords().empty());
    // With no record to take it over, the removed figure is freed at once.
    EXPECT_EQ(TCountedLine::Alive, 0);
}

} // namespace
