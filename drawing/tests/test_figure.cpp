// The figure base class and the editing protocol: points, rotation series, mirror, scale,
// hit tests by shape kind, extents, grips, ghosts, naming and the tool sequence.

#include "Ellipses.h"
#include "FigureTestHost.h"
#include "Lines.h"
#include "Rectangles.h"

#include <gtest/gtest.h>
#include <climits>
#include <set>

namespace {

// A figure of a chosen shape kind that counts the points it is given.
class TProbeFigure : public TFigure {
public:
    // PointCount is set directly and stores no points, so a probe made with 2 has an empty list
    // until SetPoint fills it, and Added starts at 0.
    TProbeFigure(int kind, TDrawingHost* drawing, int points = 0)
        : TFigure(nullptr, true, drawing), Kind(kind) {
        PointCount = points;
        // Called from this constructor's body because a virtual call made while the base is being
        // built would not reach the ClassName override below.
        MakeDefaultName();
    }
    QString ClassName() const override { return QStringLiteral("TProbe"); }
    int ShapeKind() const override { return Kind; }
    // Runs once for each point appended, fillers included, and not when an existing point is
    // overwritten; Added is how the tests see the list grow.
    void PointAdded() override { ++Added; }
    int Kind;
    int Added = 0;
};

// Point numbers start at 1 while the vector starts at 0, so point k lands at index k - 1. The loop
// stops at PointCount, not StoredPointCount: points stored beyond PointCount are left out.
std::vector<TPoint> Points(const TFigure& f) {
    std::vector<TPoint> points;
    for (int k = 1; k <= f.PointCount; ++k)
        points.push_back(f.GetPoint(k));
    return points;
}

TEST(FigurePoints, ListsGrowOnDemandWithOriginPoints) {
    TProbeFigure f(skLine, nullptr, 2);
    f.SetPoint(1, {1, 1});
    f.SetPoint(2, {2, 2});
    EXPECT_EQ(f.Added, 2);
    // An index without a point, whether past the end or the 0 before the first, reads as the
    // origin instead of failing.
    EXPECT_EQ(f.GetPoint(3), (TPoint{0, 0}));
    EXPECT_EQ(f.GetPoint(0), (TPoint{0, 0}));
    f.SetPoint(5, {9, 9});
    EXPECT_EQ(f.Added, 5); // points 3, 4 and 5 appended, one call each
    EXPECT_EQ(f.GetPoint(4), (TPoint{0, 0}));
    EXPECT_EQ(f.GetPoint(5), (TPoint{9, 9}));
    f.SetPoint(2, {3, 3}); // no growth, no call
    EXPECT_EQ(f.Added, 5);
    // Points kept as the list outgrows the room it first had (two points), and again.
    f.PointCount = 5;
    EXPECT_EQ(Points(f), (std::vector<TPoint>{{1, 1}, {3, 3}, {0, 0}, {0, 0}, {9, 9}}));
    // With five points stored this appends 6 to 12. PointCount is then raised by hand, as Points
    // would otherwise still stop at 5.
    f.SetPoint(12, {7, 7});
    f.PointCount = 12;
    EXPECT_EQ(Points(f)[4], (TPoint{9, 9}));
    EXPECT_EQ(Points(f)[11], (TPoint{7, 7}));
    EXPECT_EQ(f.StoredPointCount(), 12);
    // The main, reference and extra points are separate lists: twelve main points leave the other
    // two empty.
    EXPECT_EQ(f.RefPointCount(), 0);
    EXPECT_EQ(f.ExtraPointCount(), 0);
    f.SetRefPoint(0, {4, 4}); // no such point: nothing
    EXPECT_EQ(f.RefPointCount(), 0);
    // The reference list grows by the same rule as the main one: setting point 3 of an empty list
    // also creates 1 and 2 at the origin.
    f.SetRefPoint(3, {4, 4});
    EXPECT_EQ(f.RefPointCount(), 3);
    EXPECT_EQ(f.GetRefPoint(1), (TPoint{0, 0}));
    // A point copied takes both coordinates, the source unchanged.
    TPoint copy{-1, -1};
    const TPoint fifth = f.GetPoint(5);
    TFigure::AssignPoint(copy, fifth);
    EXPECT_EQ(copy, (TPoint{9, 9}));
    TFigure::AssignPoint(copy, {-3, 8});
    EXPECT_EQ(copy, (TPoint{-3, 8}));
}

TEST(FigureNames, DefaultNameIsClassWithoutTAndTheHandle) {
    // The first four arguments are the two ends, then come pen width, pen style, pen colour and
    // row style. The two null pointers are the layer and the drawing; a figure can be made and
    // named without either.
    TLine a(0, 0, 1, 1, 1, 0, 0, 0, nullptr, true, nullptr);
    TLine b(0, 0, 1, 1, 1, 0, 0, 0, nullptr, true, nullptr);
    TRectangle r(0, 0, 1, 1, 1, 0, 0, 0, 0, nullptr, true, nullptr);
    EXPECT_EQ(a.Name(), QStringLiteral("Line") + QString::number(a.Handle()));
    EXPECT_EQ(r.Name(), QStringLiteral("Rectangle") + QString::number(r.Handle()));
    // A set drops duplicates, so a size of 3 means that all three handles differ.
    const std::set<int32_t> handles{a.Handle(), b.Handle(), r.Handle()};
    EXPECT_EQ(handles.size(), 3u);
}

// Names are kept as a shared prefix and a number where they have that form: every name reads
// back as it was set, through a copy and through a record.
TEST(FigureNames, EveryNameReadsBackAsItWasSet) {
    // Each name strains the split into prefix and number: leading zeros that a number would lose,
    // digits with no prefix, 2147483647 as the largest int32_t and 2147483648 just past it, a
    // trailing space after the digits, and a minus sign that must not be taken for part of the
    // number.
    const QString names[] = {QStringLiteral("Line12"),      QStringLiteral("Line007"),
                             QStringLiteral("Line0"),       QStringLiteral("0"),
                             QStringLiteral("00"),          QStringLiteral("42"),
                             QStringLiteral("Door"),        QStringLiteral("x2147483647"),
                             QStringLiteral("x2147483648"), QStringLiteral("x99999999999"),
                             QStringLiteral("Äbc9"),        QStringLiteral("Line12 "),
                             QStringLiteral("-5"),          QString()};
    for (const QString& name : names) {
        TLine line(0, 0, 1, 1, 1, 0, 0, 0, nullptr, true, nullptr);
        line.SetName(name);
        EXPECT_EQ(line.Name(), name) << name.toStdString();
        // Every name is tried against every other, so that near pairs such as "0" and "00", or
        // "Line12" with and without the trailing space, cannot pass for each other.
        for (const QString& other : names)
            EXPECT_EQ(line.HasName(other), other == name) << name.toStdString() << " / " << other.toStdString();
        const auto copy = line.Copy();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Name(), name) << name.toStdString();
        // Renames the original after the copy was made; a copy still tied to the original's name
        // would now read "Other1".
        line.SetName(QStringLiteral("Other1"));
        EXPECT_EQ(copy->Name(), name) << name.toStdString(); // the copy keeps its own
    }
    // A name set over another, and the default name made again.
    TRectangle r(0, 0, 1, 1, 1, 0, 0, 0, 0, nullptr, true, nullptr);
    r.SetName(QStringLiteral("Kept name"));
    r.SetName(QStringLiteral("Box3"));
    EXPECT_EQ(r.Name(), QStringLiteral("Box3"));
    // The handle stays the same for the figure's whole life, so the default name made again is the
    // one it had at the start.
    r.MakeDefaultName();
    EXPECT_EQ(r.Name(), QStringLiteral("Rectangle") + QString::number(r.Handle()));
}

TEST(FigureNames, HandlesStayUniqueAmongLiveFiguresWhenTheCounterWraps) {
    // Each call makes a new line and so takes a new handle. A line not stored by the caller is
    // destroyed at the end of the statement and gives its handle back.
    const auto line = [] { return std::make_unique<TLine>(0, 0, 1, 1, 1, 0, 0, 0, nullptr, true, nullptr); };
    auto kept = line();
    {
        auto freed = line();
        const int32_t freedHandle = freed->Handle();
        // Frees the line early, since a handle can only be given again once its figure is gone.
        freed.reset();
        // The counter set back: a handle in use is skipped, a freed one is given again.
        TFigureHandles::RestartAfter(kept->Handle() - 1);
        // RestartAfter(n) makes n + 1 the next handle to try. If kept has 7, the counter restarts
        // after 6, skips 7 and gives 8. The temporary line dies with this statement, which leaves
        // its handle free for the check that follows.
        EXPECT_EQ(line()->Handle(), kept->Handle() + 1);
        TFigureHandles::RestartAfter(freedHandle - 1);
        EXPECT_EQ(line()->Handle(), freedHandle);
    }
    // At its end the counter starts again from 1, past the handles still in use.
    TFigureHandles::RestartAfter(INT32_MAX - 1);
    // Takes INT32_MAX, the largest handle, and stays alive so that the next line has to wrap
    // round.
    auto last = line();
    EXPECT_EQ(last->Handle(), INT32_MAX);
    // Keeps the 50 lines alive, so their handles are all in use at once and a repeated one would
    // be a real clash.
    std::vector<std::unique_ptr<TLine>> wrapped;
    // Starts with the two handles already in use, so a wrapped counter that ran into kept or last
    // would fail the insertion below.
    std::set<int32_t> seen{kept->Handle(), last->Handle()};
    for (int i = 0; i < 50; ++i) {
        wrapped.push_back(line());
        EXPECT_GE(wrapped.back()->Handle(), 1);
        // The second part of insert's result is false when the value was already in the set, that
        // is, when a live figure has this handle.
        EXPECT_TRUE(seen.insert(wrapped.back()->Handle()).second) << wrapped.back()->Handle();
    }
    EXPECT_EQ(wrapped.front()->Name(), QStringLiteral("Line") + QString::number(wrapped.front()->Handle()));
}

// Turns about one centre form a series: the angles are summed and the points worked out from the
// reference points held since its start. One turn of 900, two of 450 and nine of 100 must
// therefore agree to the unit. Turning the already rounded points each time would let small errors
// add up.
TEST(FigureRotation, SeriesAboutOneCentreDoesNotAccumulateRounding) {
    TLine once(0, 0, 137, 59, 1, 0, 0, 0, nullptr, true, nullptr);
    TLine twice(0, 0, 137, 59, 1, 0, 0, 0, nullptr, true, nullptr);
    TLine steps(0, 0, 137, 59, 1, 0, 0, 0, nullptr, true, nullptr);
    const TPoint centre{13, 7};
    once.RotateBy(900, centre);
    twice.RotateBy(450, centre);
    twice.RotateBy(450, centre);
    for (int i = 0; i < 9; ++i)
        steps.RotateBy(100, centre);
    EXPECT_EQ(Points(twice), Points(once));
    EXPECT_EQ(Points(steps), Points(once));
    // Holds the sum of the series, 450 + 450, not the last turn alone.
    EXPECT_EQ(twice.RotationAngle, 900);
    // Turned by 900 (a right angle, positive angles turning toward -y): (137, 59) about
    // (13, 7) lands at (13 + 52, 7 - 124).
    EXPECT_EQ(once.GetPoint(2), (TPoint{65, -117}));
}

TEST(FigureRotation, ANewCentreStartsANewSeries) {
    // The first turn takes (10, 0) and (20, 0) to (0, -10) and (0, -20). The second has another
    // centre, so these become the new reference points.
    TLine line(10, 0, 20, 0, 1, 0, 0, 0, nullptr, true, nullptr);
    line.RotateBy(900, {0, 0});
    line.RotateBy(900, {10, -10});
    EXPECT_EQ(line.RotationCentre, (TPoint{10, -10}));
    // The sum restarts with the series: 900 for the one turn about the new centre, not 1800.
    EXPECT_EQ(line.RotationAngle, 900);
    EXPECT_EQ(line.GetRefPoint(1), (TPoint{0, -10})); // the current points before the turn
    EXPECT_EQ(line.GetRefPoint(2), (TPoint{0, -20}));
    // From the centre (10, -10) the first end lies at offset (-10, 0), which a right angle turns
    // to (0, 10), giving (10, 0). The second goes from (-10, -10) to (-10, 10), giving (0, 0).
    EXPECT_EQ(line.GetPoint(1), (TPoint{10, 0}));
    EXPECT_EQ(line.GetPoint(2), (TPoint{0, 0}));
}

TEST(FigureRotation, AFigureReadFromARecordKeepsItsShape) {
    TTestDrawing drawing;
    TLine source(50, 10, 90, 40, 1, 0, 0, 0, drawing.LayerAt(0), true, &drawing);
    source.RotateBy(450, {0, 0});
    const auto back = ReadRecord(RecordOf(source), &drawing);
    // A record carries no reference points, so the first turn after reading has to start from the
    // current points.
    ASSERT_EQ(back->RefPointCount(), 0);
    const double before = PointDistanceF(back->GetPoint(1), back->GetPoint(2));
    back->RotateBy(300, {0, 0});
    // Compares lengths, not coordinates, because the ends are rounded to whole units by each of
    // the two turns. The line was 50 long (40 across, 30 down), and 1.5 leaves room for that
    // rounding at both ends.
    EXPECT_NEAR(PointDistanceF(back->GetPoint(1), back->GetPoint(2)), before, 1.5);
    // Turns about the origin keep the distance to it, so the first end stays about as far out as
    // (50, 10) was.
    EXPECT_NEAR(PointDistanceF({0, 0}, back->GetPoint(1)), PointDistanceF({0, 0}, {50, 10}), 1.0);
}

TEST(FigureRotation, AnEditBetweenTurnsIsNotUndoneByTheNextTurn) {
    // Turn, then drag an end, then turn again about the same centre: the dragged end turns
    // from where it was dropped.
    TLine line(0, 0, 100, 0, 1, 0, 0, 0, nullptr, true, nullptr);
    line.RotateBy(900, {0, 0});
    // The first turn took the end from (100, 0) to (0, -100), which is where the grip sits. Its
    // last argument, 2, is the number of the point it drags.
    TModPoint grip(&line, gkLineEnd, gsSquare, 0, 5, 0, -100, 2);
    line.GripDragEnd(nullptr, grip, nullptr, 0, -50, {});
    // Starts from the dropped end (0, -50) and gives (-50, 0). Had the old series gone on, (100,
    // 0) turned by 1800 would give (-100, 0) and the drag would be lost.
    line.RotateBy(900, {0, 0});
    EXPECT_EQ(line.GetPoint(2), (TPoint{-50, 0}));
    // And a move between turns keeps the move.
    TLine moved(0, 0, 100, 0, 1, 0, 0, 0, nullptr, true, nullptr);
    moved.RotateBy(900, {0, 0});
    moved.MoveBy(10, 0);
    moved.RotateBy(900, {0, 0});
    // The first turn gives (0, 0) and (0, -100), the move (10, 0) and (10, -100), the second turn
    // (0, -10) and (-100, -10). With the move lost, the ends would be (0, 0) and (-100, 0).
    EXPECT_EQ(moved.GetPoint(1), (TPoint{0, -10}));
    EXPECT_EQ(moved.GetPoint(2), (TPoint{-100, -10}));
}

TEST(FigureMirror, TwiceAboutTheSameAxisRestoresEverything) {
    struct TCase {
        TPoint A, B;
    };
    // One horizontal and one vertical axis, each given by two points. Mirroring there is exact in
    // whole numbers: about y = 5 a y of 9 becomes 1 and then 9 again, about x = -3 an x of 7
    // becomes -13 and then 7.
    const TCase axes[] = {{{0, 5}, {10, 5}}, {{-3, 0}, {-3, 10}}};
    for (const TCase& axis : axes) {
        TRectangle r(1, 2, 30, 40, 1, 0, 0, 0, 0, nullptr, true, nullptr);
        // Gives the rectangle an angle other than 0, without which the change of sign below would
        // not show.
        r.RotateBy(250, {0, 0});
        r.SetExtraPoint(1, {7, 9});
        const auto before = Points(r);
        const int32_t angle = r.RotationAngle;
        r.MirrorAbout(axis.A, axis.B);
        EXPECT_EQ(r.RotationAngle, -angle);
        // Guards the restore check: a mirror that did nothing would pass it as well.
        EXPECT_NE(Points(r), before);
        r.MirrorAbout(axis.A, axis.B);
        EXPECT_EQ(Points(r), before);
        EXPECT_EQ(r.RotationAngle, angle);
        EXPECT_EQ(r.GetExtraPoint(1), (TPoint{7, 9}));
    }
}

TEST(FigureScale, PercentagesPerAxisAndTheRadius) {
    TRectangle r(11, 3, 31, 43, 1, 0, 0, 0, 0, nullptr, true, nullptr);
    // Halves only the distance in y from the base point's y of 1: 3 becomes 1 + 2 / 2 = 2, and 43
    // becomes 1 + 42 / 2 = 22. The x values stay at 100 percent.
    r.ScaleBy(100, 50, {0, 1});
    EXPECT_EQ(r.GetPoint(1), (TPoint{11, 2}));
    EXPECT_EQ(r.GetPoint(3), (TPoint{31, 22}));
    TCircle c(0, 0, 15, 1, 0, 0, 0, 0, nullptr, true, nullptr);
    // The 300 percent in y must have no effect on the radius, which comes from 15 at 50 percent.
    c.ScaleBy(50, 300, {0, 0});
    EXPECT_EQ(c.Radius, 8); // 7.5 rounds to the even 8
    c.ScaleBy(100, 50, {0, 0});
    EXPECT_EQ(c.Radius, 8); // the radius follows x only
}

TEST(FigureHit, BoxIsHitInsideOnlyWithABrushAndARegion) {
    TTestDrawing drawing;
    struct TCase {
        int32_t Brush;
        bool Drawn;
        bool Inside;
    };
    // An inside hit takes both a brush other than bsClear and a region made by drawing. The first
    // row lacks the brush, the second the region. NotSet counts as a brush here.
    const TCase cases[] = {{bsClear, true, false},
                           {bsSolid, false, false},
                           {bsSolid, true, true},
                           {NotSet, true, true},
                           {bsCross, true, true}};
    for (const TCase& c : cases) {
        TRectangle r(10, 10, 110, 60, 1, psSolid, 0, c.Brush, 0x00FF00, drawing.LayerAt(0), true, &drawing);
        // Drawing is what creates the region that the inside test looks at.
        if (c.Drawn) r.Draw(*drawing.Engine(), false);
        // Two units below the top edge at y = 10, so the outline is hit whatever the brush and
        // whether or not a region exists.
        EXPECT_TRUE(r.HitTest(60, 12)) << c.Brush; // near an edge
        EXPECT_EQ(r.HitTest(60, 35), c.Inside) << c.Brush << " drawn " << c.Drawn;
        EXPECT_FALSE(r.HitTest(60, 70));
        r.MoveBy(200, 0); // a move drops the region: inside is no hit until the next draw
        // The same inside point as before, (60, 35), shifted by the 200 of the move.
        EXPECT_FALSE(r.HitTest(260, 35));
    }
}

TEST(FigureHit, CentreAndRadiusRing) {
    // A circle of radius 0 has no ring to hit, not even at its own centre.
    TCircle zero(0, 0, 0, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    EXPECT_FALSE(zero.HitTest(0, 0));
    TCircle ring(0, 0, 100, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    struct TCase {
        int32_t X, Y;
        bool Hit;
    };
    // What counts is the distance from the ring: 104 is 4 off and hits, 105 is 5 off and misses,
    // -96 is 4 off inside and hits, -94 is 6 off and misses. (71, 71) lies about 100.4 from the
    // centre and hits; the centre itself does not.
    const TCase cases[] = {{104, 0, true},  {105, 0, false}, {0, -96, true},
                           {0, -94, false}, {71, 71, true},  {0, 0, false}};
    for (const TCase& c : cases)
        EXPECT_EQ(ring.HitTest(c.X, c.Y), c.Hit) << c.X << "," << c.Y;
}

TEST(FigureOverlap, AnyCornerOrderAndTouchingCounts) {
    TRectangle r(10, 10, 20, 20, 1, 0, 0, 0, 0, nullptr, true, nullptr);
    struct TCase {
        TRect Rect;
        bool Overlaps;
    };
    // Sharing just the corner (10, 10) or (20, 20) is an overlap, also with the corners given in
    // reverse. One unit clear of the figure is not: a side at 9 ends before 10, one at 21 starts
    // after 20. The last rectangle lies wholly inside.
    const TCase cases[] = {{{0, 0, 10, 10}, true},  {{10, 10, 0, 0}, true},   {{25, 25, 20, 20}, true},
                           {{0, 0, 9, 30}, false},  {{30, 0, 21, 30}, false}, {{0, 21, 30, 40}, false},
                           {{12, 12, 14, 14}, true}};
    for (const TCase& c : cases)
        EXPECT_EQ(r.OverlapsRect(c.Rect), c.Overlaps) << c.Rect.Left << "," << c.Rect.Top;
}

TEST(FigureStyle, StyleKindsModulo128) {
    TProbeFigure f(skFree, nullptr);
    struct TCase {
        int32_t Kind, Value;
        // A pointer to member, so that each row can name the field its style kind should change.
        int32_t TFigure::*Field;
    };
    // Only the remainder by 128 counts: 129 is kind 1 and sets the pen width, 133 is kind 5 and
    // sets the row style.
    const TCase cases[] = {{1, 4, &TFigure::PenWidth},
                           {129, 3, &TFigure::PenWidth},
                           {3, 2, &TFigure::PenStyle},
                           {4, 6, &TFigure::BrushStyle},
                           {133, 5, &TFigure::RowStyle}};
    for (const TCase& c : cases) {
        f.SetStyleValue(c.Kind, c.Value);
        EXPECT_EQ(f.*c.Field, c.Value) << c.Kind;
    }
    // 128 leaves the remainder 0, the kind of the pen colour.
    f.SetStyleValue(128, 0x112233);
    EXPECT_EQ(f.PenColor, 0x112233u);
    f.SetStyleValue(2, 0x445566);
    EXPECT_EQ(f.BrushColor, 0x445566u);
    f.SetStyleValue(6, 99); // ignored
    // Still the 3 set by the row with kind 129, so kind 6 has not touched it.
    EXPECT_EQ(f.PenWidth, 3);
}

TEST(FigureGrips, SelectionBuildsOneSetOfGripsAndDeselectionFreesThem) {
    TTestDrawing drawing;
    // The drawing takes over ownership of the line and hands back a plain pointer for the test to
    // use.
    TLine* line =
        drawing.Add(std::make_unique<TLine>(0, 0, 10, 20, 1, 0, 0, 0, drawing.LayerAt(0), true, &drawing));
    line->Select();
    line->Select();
    // Two grips, not four, after two calls of Select. This is an ASSERT because the lines below
    // index into the list.
    ASSERT_EQ(line->Grips().size(), 2u);
    // Grips are listed with the figure and with the drawing; deselecting has to empty both lists.
    EXPECT_EQ(drawing.GripList.size(), 2u);
    EXPECT_EQ(line->Grips()[1]->Index, 2);
    EXPECT_EQ(line->Grips()[1]->Kind, gkLineEnd);
    EXPECT_EQ(line->Grips()[1]->X, 10);
    EXPECT_EQ(line->Grips()[1]->Y, 20);
    // Set by hand so that the check below can show Deselect clearing it.
    line->Anchor = true;
    line->Deselect();
    EXPECT_TRUE(drawing.GripList.empty());
    EXPECT_FALSE(line->Anchor);
    line->Deselect(); // nothing more
    EXPECT_TRUE(line->Grips().empty());
}

TEST(FigureGrips, GripsByShapeKind) {
    TTestDrawing drawing;
    struct TCase {
        int Kind;
        bool KeepAspect;
        size_t Count;
        std::vector<int> Indexes;
    };
    // A box has odd numbers for its corners and even ones for the side middles, corners first.
    // Keeping the aspect leaves only the corners. The four grips of a centre and radius shape all
    // carry index 0, as none stands for a stored point.
    const TCase cases[] = {{skLine, false, 2, {1, 2}},
                           {skBox, false, 8, {1, 3, 5, 7, 2, 4, 6, 8}},
                           {skBox, true, 4, {1, 3, 5, 7}},
                           {skCentreRadius, false, 4, {0, 0, 0, 0}},
                           {skFree, false, 0, {}}};
    for (const TCase& c : cases) {
        // The probe shows the base class's choice by shape kind alone; a real class may choose
        // otherwise, as the rectangle at the end does.
        TProbeFigure f(c.Kind, &drawing, 4);
        for (int k = 1; k <= 4; ++k)
            f.SetPoint(k, {k * 10, k * 20});
        f.KeepAspect = c.KeepAspect;
        f.Radius = 7;
        f.Select();
        ASSERT_EQ(f.Grips().size(), c.Count) << c.Kind;
        for (size_t i = 0; i < c.Count; ++i)
            EXPECT_EQ(f.Grips()[i]->Index, c.Indexes[i]);
        if (c.Kind == skCentreRadius) {
            // The centre is point 1 at (10, 20) and the radius 7, so the first grip sits at y = 27
            // and the last at x = 3.
            EXPECT_EQ(f.Grips()[0]->Y, 20 + 7);
            EXPECT_EQ(f.Grips()[3]->X, 10 - 7);
        }
        if (c.Kind == skBox && !c.KeepAspect) {
            // Points 1 and 2 have x = 10 and x = 20, so the fifth grip, the first of the side
            // middles, lies at 15.
            EXPECT_EQ(f.Grips()[4]->X, 15); // middle of 1-2
        }
    }
    // A rectangle offers its eight grips even when it keeps its side ratio.
    TRectangle r(0, 0, 10, 10, 1, 0, 0, 0, 0, drawing.LayerAt(0), true, &drawing);
    r.KeepAspect = true;
    r.Select();
    EXPECT_EQ(r.Grips().size(), 8u);
}

TEST(FigureGrips, BoundsGripsAndGreyedDrawing) {
    TTestDrawing drawing(100, 100);
    TRectangle r(10, 20, 60, 70, 1, 0, 0, bsClear, 0, drawing.LayerAt(0), true, &drawing);
    // Puts four grips on the corners of the extent in place of the rectangle's usual eight.
    r.BoundsGrips = true;
    r.Select();
    ASSERT_EQ(r.Grips().size(), 4u);
    EXPECT_EQ(r.Grips()[2]->X, 60);
    EXPECT_EQ(r.Grips()[2]->Y, 70);
    EXPECT_EQ(r.Grips()[0]->Style, gsCircle);
    EXPECT_EQ(r.Grips()[0]->Colour, 0x008000u);
    // Drawing also stores each grip's device position. These equal the figure's coordinates here,
    // so the pixel can be looked up at (60, 70).
    r.DrawGrips(*drawing.Engine(), true);
    EXPECT_EQ(drawing.Pixel(60, 70), clGreyed);
    EXPECT_EQ(r.Grips()[2]->DeviceX, 60);
    EXPECT_EQ(r.Grips()[2]->DeviceY, 70);
}

TEST(FigureGhosts, BaseGhostsByShapeKindAndTheirDrags) {
    TCircle circle(50, 50, 10, 3, psDash, 0xFF, bsSolid, 0xFF, nullptr, true, nullptr);
    const auto ghost = circle.MakeGhost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(ghost->Finished);
    EXPECT_EQ(ghost->PenColor, clToolColor);
    EXPECT_EQ(ghost->BrushStyle, bsClear);
    TModPoint grip(&circle, gkRadius, gsSquare, 0, 5, 60, 50, 0);
    // The new radius is the distance from the centre (50, 50) to the mouse at (50, 80), which is
    // 30. Feedback changes the ghost only; the circle keeps its 10 until the drag ends.
    circle.GripDragFeedback(nullptr, grip, ghost.get(), 50, 80, {});
    EXPECT_EQ(ghost->Radius, 30);
    EXPECT_EQ(circle.Radius, 10);
    // Sets up a region and a clean state, so that the end of the drag can be seen to drop the one
    // and set the other. A region kept from the old radius would give wrong inside hits.
    circle.Region = std::make_unique<TRegion>();
    circle.Dirty = false;
    circle.GripDragEnd(nullptr, grip, ghost.get(), 50, 80, {});
    EXPECT_EQ(circle.Radius, 30);
    EXPECT_EQ(circle.GetPoint(1), (TPoint{50, 50}));
    EXPECT_EQ(circle.Region, nullptr);
    EXPECT_TRUE(circle.Dirty);

    TLine line(0, 0, 10, 10, 1, 0, 0, 0, nullptr, true, nullptr);
    const auto lineGhost = line.MakeGhost();
    // Index 2 makes the drag move the second end; the first has to stay at the origin.
    TModPoint end(&line, gkLineEnd, gsSquare, 0, 5, 10, 10, 2);
    line.GripDragFeedback(nullptr, end, lineGhost.get(), 30, 40, {});
    EXPECT_EQ(lineGhost->GetPoint(2), (TPoint{30, 40}));
    line.GripDragEnd(nullptr, end, lineGhost.get(), 30, 40, {});
    EXPECT_EQ(line.GetPoint(1), (TPoint{0, 0}));
    EXPECT_EQ(line.GetPoint(2), (TPoint{30, 40}));

    TProbeFigure free(skFree, nullptr);
    // A shape kind without a ghost gives null, so a caller has to check before using the result.
    EXPECT_EQ(free.MakeGhost(), nullptr);
}

TEST(FigureTools, RubberFiguresByShapeKindAndCompletion) {
    TTestDrawing drawing;
    // These defaults belong to the drawing and should reach the finished line only, not the rubber
    // figure.
    drawing.DefaultStyle.PenWidth = 4;
    drawing.DefaultStyle.PenColor = 0x0000FF;
    drawing.DefaultStyle.RowStyle = rsRightSolid;
    // The class is found by "TLINE" here and by "tcircle" below, so letter case does not matter.
    const TFigureClass* lineClass = FigureClasses().FindTool(QStringLiteral("TLINE"));
    ASSERT_NE(lineClass, nullptr);
    auto tool = lineClass->RubberForPoint(5, 6);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->PenColor, clToolColor);
    EXPECT_EQ(tool->Layer, nullptr);
    EXPECT_EQ(tool->Drawing, nullptr);
    EXPECT_FALSE(tool->Finished);
    // The result tells whether the figure is complete: the first click of a line says no, the
    // second yes.
    EXPECT_FALSE(tool->ToolClick(1, 5, 6));
    tool->ToolMove(1, 40, 50);
    EXPECT_EQ(tool->GetPoint(2), (TPoint{40, 50}));
    // The last click also places the end, at (41, 51) and not at the (40, 50) of the move before
    // it.
    EXPECT_TRUE(tool->ToolClick(2, 41, 51));
    // The points come from the rubber figure, the style from the drawing's defaults.
    const auto line = lineClass->CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->Finished);
    EXPECT_EQ(line->GetPoint(1), (TPoint{5, 6}));
    EXPECT_EQ(line->GetPoint(2), (TPoint{41, 51}));
    EXPECT_EQ(line->PenWidth, 4);
    EXPECT_EQ(line->PenColor, 0x0000FFu);
    EXPECT_EQ(line->RowStyle, rsRightSolid);

    EXPECT_EQ(TFigure::RubberForShapeKind(skFree, 0, 0), nullptr);
    const auto box = TFigure::RubberForShapeKind(skBox, 3, 4);
    EXPECT_EQ(box->BrushStyle, bsClear);
    EXPECT_EQ(box->BrushColor, clWhite);
    const auto circle = FigureClasses().FindTool(QStringLiteral("tcircle"))->RubberForPoint(3, 4);
    EXPECT_EQ(circle->Radius, 0);
    EXPECT_EQ(circle->ShapeKind(), skCentreRadius);
}

TEST(FigureBindings, AMoveMovesEachBoundEndOnce) {
    TRectangle box(0, 0, 100, 100, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    TLine both(0, 0, 100, 0, 1, 0, 0, 0, nullptr, true, nullptr);
    TLine one(100, 100, 200, 200, 1, 0, 0, 0, nullptr, true, nullptr);
    both.JoinStartTo(&box);
    both.JoinEndTo(&box);
    one.JoinStartTo(&box);
    // There is one entry per bound end, not per line: two for the line joined at both ends and one
    // for the other.
    EXPECT_EQ(box.JoinedLines.size(), 3u);
    // Each entry must move its own end only. If it moved the whole line, the one joined twice
    // would shift by 20.
    box.MoveBy(10, 0);
    EXPECT_EQ(both.GetPoint(1), (TPoint{10, 0}));
    EXPECT_EQ(both.GetPoint(2), (TPoint{110, 0}));
    EXPECT_EQ(one.GetPoint(1), (TPoint{110, 100}));
    EXPECT_EQ(one.GetPoint(2), (TPoint{200, 200}));
    EXPECT_EQ(both.GetRefPoint(1), (TPoint{0, 0})); // only the current points move
}

TEST(FigureBindings, FreeingEitherSideLeavesNoDanglingBinding) {
    auto box = std::make_unique<TRectangle>(0, 0, 100, 100, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    auto line = std::make_unique<TLine>(0, 0, 100, 0, 1, 0, 0, 0, nullptr, true, nullptr);
    line->JoinStartTo(box.get());
    // The box has to clear the line's pointer to it as it goes, or StartFigure would return a
    // freed figure.
    box.reset();
    EXPECT_EQ(line->StartFigure(), nullptr);

    box = std::make_unique<TRectangle>(0, 0, 100, 100, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    line->JoinEndTo(box.get());
    line.reset();
    EXPECT_TRUE(box->JoinedLines.empty());
    // A move goes through JoinedLines, so an entry left by the freed line would be used here.
    box->MoveBy(5, 5);
}

TEST(FigureExtent, ByShapeKind) {
    TProbeFigure line(skLine, nullptr, 2);
    line.SetPoint(1, {30, -5});
    line.SetPoint(2, {-10, 8});
    // The extent takes the least and greatest value per axis, whichever point they come from: x
    // from -10 to 30, y from -5 to 8.
    EXPECT_EQ(line.GetBoundsRect(), (TRect{-10, -5, 30, 8}));
    TCircle c(100, 50, 20, 1, 0, 0, 0, 0, nullptr, true, nullptr);
    EXPECT_EQ(c.GetBoundsRect(), (TRect{80, 30, 120, 70}));
    TProbeFigure free(skFree, nullptr);
    int32_t maxX = 7, maxY = 7, minX = 7, minY = 7;
    free.GetExtent(maxX, maxY, minX, minY); // left as the caller set them
    EXPECT_EQ(maxX + maxY + minX + minY, 28);
}

TEST(FigureCopy, CopyBaseToCopiesGeometryAndPenButNotTheRest) {
    TRectangle source(1, 2, 3, 4, 5, psDot, 0x77, bsCross, 0x88, nullptr, true, nullptr);
    // Fills the reference points and the angle, which are then looked for in the target.
    source.RotateBy(100, {0, 0});
    source.SetExtraPoint(1, {9, 9});
    // A value a rectangle would not otherwise have, so that the 0 in the target shows the radius
    // was left out.
    source.Radius = 12;
    TProbeFigure target(skFree, nullptr);
    source.CopyBaseTo(target);
    EXPECT_EQ(target.PointCount, 4);
    EXPECT_EQ(Points(target), Points(source));
    EXPECT_EQ(target.GetRefPoint(3), source.GetRefPoint(3));
    EXPECT_EQ(target.RotationAngle, 100);
    EXPECT_EQ(target.PenWidth, 5);
    EXPECT_EQ(target.PenStyle, psDot);
    EXPECT_EQ(target.GetExtraPoint(1), (TPoint{9, 9}));
    // The target keeps the brush style it was made with, not the source's bsCross.
    EXPECT_EQ(target.BrushStyle, NotSet);
    EXPECT_EQ(target.Radius, 0);
    EXPECT_NE(target.Name(), source.Name());
}

} // namespace
