// Ellipses, circles and arcs: axis angles, hit tests, drawing through the axis points,
// arcs' angles, styles, popup, mirror, tools and records.

#include "Ellipses.h"
#include "FigureTestHost.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using std::numbers::pi;

// Angles are in tenths of a degree and count counter-clockwise on screen, where y grows downward:
// a first axis end straight above the centre gives 900 and one straight below gives -900. The
// upper-left direction would be 1350 by that count but is expected as -2250, the same direction
// less 3600, so raw values can differ for equal directions.
TEST(Ellipses, AxisAngleFromTheFirstSemiAxis) {
    struct TCase {
        TPoint P2;
        int32_t Angle;
    };
    const TCase cases[] = {{{110, 100}, 0},    {{90, 100}, 1800}, {{100, 110}, -900}, {{100, 90}, 900},
                           {{110, 110}, -450}, {{110, 90}, 450},  {{90, 90}, -2250},  {{90, 110}, -1350}};
    for (const TCase& c : cases) {
        // The third point stays at (100, 120) in each row, even where it falls on the line of the
        // first axis, so the angle has to come from the centre and P2 alone.
        auto e = TEllipse::CreateByPoints({100, 100}, c.P2, {100, 120}, 1, 0, 0, bsClear, 0, nullptr, true,
                                          nullptr);
        EXPECT_EQ(e->Angle, c.Angle) << c.P2.X << "," << c.P2.Y;
    }
}

TEST(Ellipses, ConstructorTurnsTheAxisEnds) {
    // A quarter turn counter-clockwise maps an offset (x, y) to (y, -x) when y grows downward. The
    // first axis end goes from (40, 0) to (0, -40) and the second from (0, 20) to (20, 0), while
    // RadiusX keeps its unturned length.
    TEllipse e(0, 0, 40, 20, 900, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    EXPECT_EQ(e.GetPoint(2), (TPoint{0, -40}));
    EXPECT_EQ(e.GetPoint(3), (TPoint{20, 0}));
    EXPECT_EQ(e.Angle, 900);
    EXPECT_EQ(e.RadiusX, 40);
}

TEST(Ellipses, OutlineHitsAndTheZeroSemiAxis) {
    TEllipse e(0, 0, 100, 50, 0, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    struct TCase {
        int32_t X, Y;
        bool Hit;
    };
    // The tolerance grows with the semi-axis and is not a fixed distance: 4 units past the long
    // axis is 104 / 100 = 1.04 and hits, but 3 units past the short one is 53 / 50 = 1.06 and
    // misses. (50, 0) is well inside, and with a clear brush the interior does not count.
    const TCase cases[] = {{100, 0, true}, {104, 0, true}, {106, 0, false},
                           {0, 50, true},  {0, 53, false}, {50, 0, false}};
    for (const TCase& c : cases)
        EXPECT_EQ(e.HitTest(c.X, c.Y), c.Hit) << c.X << "," << c.Y;
    // Turned by 900 the long axis is vertical.
    TEllipse turned(0, 0, 100, 50, 900, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    EXPECT_TRUE(turned.HitTest(0, -100));
    EXPECT_FALSE(turned.HitTest(100, 0));
    // With a semi-axis of zero the ratio of distance to radius has no value, so nothing may hit,
    // neither the end of the long axis nor the centre, even with a solid brush.
    TEllipse flat(0, 0, 100, 0, 0, 1, 0, 0, bsSolid, 0, nullptr, true, nullptr);
    EXPECT_FALSE(flat.HitTest(100, 0));
    EXPECT_FALSE(flat.HitTest(0, 0));
}

TEST(Ellipses, ATurnedEllipseIsDrawnThroughItsAxisPoints) {
    // Both orientations must give the same picture relative to the axis points. An angle applied
    // with the wrong sign under the flip would put the outline through the mirrored point instead.
    for (int32_t vZero : {1, 0}) {
        TTestDrawing drawing(200, 200);
        drawing.VZero = vZero;
        if (vZero == 0) // y grows upward: the device flips it
            drawing.Engine()->WorldToDevicePoint = [](int32_t&, int32_t& y) { y = 200 - y; };
        // The semi-axes are about 99 and 14 (70 and 10 times the root of 2), so the ellipse is
        // thin and its two diagonals cannot be confused.
        auto e = TEllipse::CreateByPoints({100, 100}, {170, 170}, {90, 110}, 3, psSolid, 0x0000FF, bsClear, 0,
                                          drawing.LayerAt(0), true, &drawing);
        e->Draw(*drawing.Engine(), false);
        const TPoint onAxis = drawing.Engine()->ToDevice({100 + 70, 100 + 70});
        const TPoint across = drawing.Engine()->ToDevice({100 + 70, 100 - 70});
        // The outline passes the first axis end; nothing is drawn at the same distance across.
        bool near = false;
        // Rounding of the outline's points can move the stroke slightly off the exact axis end, so
        // a match anywhere in a 5 x 5 square is enough.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                near = near || drawing.Pixel(onAxis.X + dx, onAxis.Y + dy) == 0x0000FFu;
        EXPECT_TRUE(near) << "vertical zero " << vZero;
        EXPECT_EQ(drawing.Pixel(across.X, across.Y), clWhite) << "vertical zero " << vZero;
        // The angle is kept in world terms, so it is the same -450 whether or not the device flips
        // y.
        EXPECT_EQ(e->Angle, -450);
        // The extent follows what was drawn.
        const TRect box = e->GetBoundsRect();
        // The long axis runs from (30, 30) to (170, 170), which gives the limits 40 and 160 some
        // slack. The flip leaves x alone, so the same limits hold in both passes.
        EXPECT_GT(box.Right, 160);
        EXPECT_LT(box.Left, 40);
    }
}

TEST(Ellipses, ExtentBeforeTheFirstDrawing) {
    // Without a drawing the box has to come from the radii and the angle: 100 - 40 = 60 and 100 -
    // 20 = 80 for the first corner. At 900 the two radii trade places between x and y.
    TEllipse e(100, 100, 40, 20, 0, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    EXPECT_EQ(e.GetBoundsRect(), (TRect{60, 80, 140, 120}));
    TEllipse turned(0, 0, 40, 20, 900, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    EXPECT_EQ(turned.GetBoundsRect(), (TRect{-20, -40, 20, 40}));
}

TEST(Ellipses, ToolNeedsThreeClicksAndGripsMoveAxisEnds) {
    // The clicks give the centre, the end of the first axis and the end of the second, in that
    // order, and ToolClick returns true when the figure is complete. The click's own position
    // counts, not the last move: the tool moves to (50, 10) but the click at (60, 10) sets point
    // 2.
    auto tool = TEllipse::RubberForPoint(10, 10);
    EXPECT_FALSE(tool->ToolClick(1, 10, 10));
    tool->ToolMove(1, 50, 10);
    EXPECT_FALSE(tool->ToolClick(2, 60, 10));
    tool->ToolMove(2, 10, 30);
    EXPECT_TRUE(tool->ToolClick(3, 10, 40));
    TTestDrawing drawing;
    const auto e = TEllipse::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    EXPECT_EQ(e->GetPoint(2), (TPoint{60, 10}));
    EXPECT_EQ(e->GetPoint(3), (TPoint{10, 40}));

    // The last argument, 3, picks the point that the grip moves, the same number GetPoint takes.
    // Feedback applies the drag to the ghost, and GripDragEnd then applies it to the figure
    // itself.
    TModPoint grip(e.get(), 10, gsSquare, 0, 5, 60, 10, 3);
    const auto ghost = e->MakeGhost();
    e->GripDragFeedback(&drawing, grip, ghost.get(), 10, 70, {});
    EXPECT_EQ(ghost->GetPoint(3), (TPoint{10, 70}));
    e->GripDragEnd(&drawing, grip, ghost.get(), 10, 70, {});
    EXPECT_EQ(e->GetPoint(3), (TPoint{10, 70}));
}

TEST(Ellipses, CloneKeepsATurnedEllipseWhole) {
    TEllipse e(50, 50, 30, 10, 0, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
    // Turning by 450 about a point other than the centre moves all three points to rounded
    // coordinates. A copy rebuilt from radii and angle could land a unit away, so the points
    // themselves have to match.
    e.RotateBy(450, {0, 0});
    const auto copy = e.Clone();
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(copy->GetPoint(k), e.GetPoint(k)) << k;
}

TEST(Circles, RingAndFilledInterior) {
    TTestDrawing drawing;
    TCircle clear(100, 100, 50, 1, psSolid, 0, bsClear, 0, drawing.LayerAt(0), true, &drawing);
    TCircle filled(100, 100, 50, 1, psSolid, 0, bsSolid, 0x00FF00, drawing.LayerAt(0), true, &drawing);
    // 1.04 r hits, 1.05 r does not: the test is on the squared ratio.
    EXPECT_TRUE(clear.HitTest(152, 100));
    EXPECT_FALSE(clear.HitTest(153, 100));
    // The engine builds a shape's region while drawing it, so the interior is tried after Draw.
    // The outline tests above need no drawing.
    filled.Draw(*drawing.Engine(), false);
    clear.Draw(*drawing.Engine(), false);
    EXPECT_TRUE(filled.HitTest(100, 100));
    EXPECT_FALSE(clear.HitTest(100, 100));
    // A zero radius is drawn first and still must not hit, not even at its own centre with a solid
    // brush.
    TCircle zero(0, 0, 0, 1, 0, 0, bsSolid, 0, drawing.LayerAt(0), true, &drawing);
    zero.Draw(*drawing.Engine(), false);
    EXPECT_FALSE(zero.HitTest(0, 0));
}

TEST(Circles, ToolTwoClicksRecordAndInspector) {
    auto tool = TCircle::RubberForPoint(0, 0);
    EXPECT_FALSE(tool->ToolClick(1, 0, 0));
    // The radius is the distance from the centre to the pointer: (3, 4) gives exactly 5, with no
    // rounding in play.
    tool->ToolMove(1, 3, 4);
    EXPECT_EQ(tool->Radius, 5);
    EXPECT_TRUE(tool->ToolClick(2, 3, 4));
    TTestDrawing drawing;
    const auto circle = TCircle::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    EXPECT_EQ(circle->Radius, 5);
    // The expected bytes include zeros, so the length of 20 is passed along; a QByteArray made
    // from the literal alone would end right after BaseEnd.
    EXPECT_TRUE(
        RecordOf(*circle).endsWith(QByteArray("BaseEnd\0\x5A\x01\x14\xFF\xFF\xFF\x1F\x15\x05\0\0\0", 20)));
    circle->BuildInspector();
    EXPECT_EQ(circle->InspectorObject->Count(), 8);
    EXPECT_TRUE(circle->InspectorObject->Find(QStringLiteral("Radius"))->ReadOnly);
}

TEST(Arcs, AnglesSurviveTheRecordBitForBit) {
    TTestDrawing drawing;
    // Neither value has a short decimal form: 0.1 + 0.2 is not the double nearest to 0.3. Storing
    // the angles as text with few digits or as floats would change their bits.
    const double s = 0.1 + 0.2, f = pi * 1.7;
    TArc arc(10, 20, 30, s, f, 1, 0, 0, bsSolid, 0, asChord, drawing.LayerAt(0), true, &drawing);
    const auto back = ReadRecord(RecordOf(arc), &drawing);
    auto* read = dynamic_cast<TArc*>(back.get());
    ASSERT_NE(read, nullptr);
    // Comparing memory is stricter than ==, which would accept 0.0 in place of -0.0.
    EXPECT_EQ(std::memcmp(&read->AngleS, &s, sizeof s), 0);
    EXPECT_EQ(std::memcmp(&read->AngleF, &f, sizeof f), 0);
    EXPECT_EQ(read->ArcStyle, asChord);
    EXPECT_EQ(read->Radius, 30);
}

TEST(Arcs, AnglesComeFromTheEndPointsWhenBothAreZero) {
    TTestDrawing drawing;
    // Two zero angles mean "not set yet", and Draw then works them out from points 2 and 3. Arc
    // angles are radians that grow toward +y, so (100, 150) below the centre is pi/2; this is the
    // opposite sense to an ellipse's Angle.
    TArc arc(100, 100, 50, 0, 0, 1, 0, 0, bsClear, 0, asOpen, drawing.LayerAt(0), true, &drawing);
    arc.SetPoint(2, {100, 150}); // direction pi/2
    arc.SetPoint(3, {50, 100});  // direction pi
    arc.Draw(*drawing.Engine(), false);
    EXPECT_DOUBLE_EQ(arc.AngleS, pi / 2);
    EXPECT_DOUBLE_EQ(arc.AngleF, pi);
    EXPECT_EQ(arc.GetPoint(2), (TPoint{100, 150}));
    EXPECT_EQ(arc.GetPoint(3), (TPoint{50, 100}));
}

TEST(Arcs, HitTestsByStyle) {
    TTestDrawing drawing;
    // A quarter from 0 to pi/2: from (150, 100) through (135, 135) to (100, 150).
    struct TCase {
        int32_t Style;
        int32_t Brush;
        TPoint Point;
        bool Hit;
    };
    // (135, 135) is 49.5 from the centre and so on the arc, while (100, 50) is on the circle but
    // outside the sweep. The chord is the line x + y = 250: (125, 125) lies on it, and (110, 110)
    // with a sum of 220 is on the centre's side. An open arc ignores its solid brush, so (120,
    // 120) misses.
    const TCase cases[] = {
        {asOpen, bsSolid, {135, 135}, true},   {asOpen, bsSolid, {100, 50}, false},
        {asOpen, bsSolid, {120, 120}, false},  {asPie, bsClear, {125, 100}, true}, // on the radius
        {asChord, bsClear, {125, 125}, true},                                      // on the chord
        {asPie, bsSolid, {115, 115}, true},    {asPie, bsClear, {115, 115}, false},
        {asChord, bsSolid, {110, 110}, false}, // the chord cuts this off
    };
    for (const TCase& c : cases) {
        TArc arc(100, 100, 50, 0, pi / 2, 1, psSolid, 0, c.Brush, 0xFF, c.Style, drawing.LayerAt(0), true,
                 &drawing);
        arc.Draw(*drawing.Engine(), false);
        EXPECT_EQ(arc.HitTest(c.Point.X, c.Point.Y), c.Hit)
            << "style " << c.Style << " brush " << c.Brush << " at " << c.Point.X << "," << c.Point.Y;
    }
    // Equal angles other than two zeros stand for a full turn, and both the hit test and the
    // extent must know this without a drawing.
    TArc full(100, 100, 50, 1.0, 1.0, 1, 0, 0, bsClear, 0, asOpen, drawing.LayerAt(0), true, &drawing);
    EXPECT_TRUE(full.HitTest(100, 50)); // equal angles: the whole circle
    EXPECT_EQ(full.GetBoundsRect(), (TRect{50, 50, 150, 150}));
}

TEST(Arcs, PopupStylesAndInvertTwiceIsIdentity) {
    TArc arc(0, 0, 10, 0.5, 2.0, 1, 0, 0, bsSolid, 0, asOpen, nullptr, true, nullptr);
    TPopupMenu menu;
    // Ids are handed out from next upward, so the styles open, pie and chord get 7, 8 and 9, the
    // invert command gets 10, and next comes back as 11, free for the following item.
    int32_t next = 7;
    arc.FillPopupMenu(menu, next);
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(next, 11);
    EXPECT_TRUE(menu[0].Checked);
    EXPECT_EQ(menu[3].Caption, QStringLiteral("Invert Arc"));
    // A change of style must drop the cached region, because the engine keeps a region it is given
    // and would go on using the old shape.
    arc.Region = std::make_unique<TRegion>();
    arc.PopupCommand(8);
    EXPECT_EQ(arc.ArcStyle, asPie);
    EXPECT_EQ(arc.Region, nullptr);
    arc.PopupCommand(9);
    EXPECT_EQ(arc.ArcStyle, asChord);
    const auto p2 = arc.GetPoint(2), p3 = arc.GetPoint(3);
    // Inverting exchanges start and end, in the angles as well as the points, which selects the
    // rest of the circle. As no arithmetic is involved, a second call restores the exact values
    // and they can be compared with ==.
    arc.PopupCommand(10);
    EXPECT_EQ(arc.AngleS, 2.0);
    EXPECT_EQ(arc.GetPoint(2), p3);
    arc.PopupCommand(10);
    EXPECT_EQ(arc.AngleS, 0.5);
    EXPECT_EQ(arc.AngleF, 2.0);
    EXPECT_EQ(arc.GetPoint(2), p2);
    // Ids just outside the range 7 to 10 belong to other items and must leave the arc alone.
    arc.PopupCommand(11);
    arc.PopupCommand(6);
    EXPECT_EQ(arc.ArcStyle, asChord);
    // An unknown style falls back to an open arc.
    arc.SetArcStyle(9);
    EXPECT_EQ(arc.ArcStyle, asOpen);
}

TEST(Arcs, MirrorCoversTheMirrorImageOfTheSweep) {
    // From 0 to pi/2 (the quarter toward +x +y), mirrored about the y axis: the quarter
    // toward -x +y, which runs from pi/2 to pi.
    TArc arc(0, 0, 100, 0, pi / 2, 1, 0, 0, bsClear, 0, asOpen, nullptr, true, nullptr);
    // Mirroring about the y axis sends an angle a to pi - a, so 0 becomes pi and pi/2 stays. It
    // also reverses the direction of the sweep, so start and end have to be exchanged; otherwise
    // the arc would cover the other three quarters.
    arc.MirrorAbout({0, 0}, {0, 10});
    EXPECT_NEAR(arc.AngleS, pi / 2, 1e-9);
    EXPECT_NEAR(arc.AngleF, pi, 1e-9);
    EXPECT_TRUE(arc.HitTest(-71, 71));
    EXPECT_FALSE(arc.HitTest(71, 71));
}

TEST(Arcs, TurningKeepsTheEndPointsAndAngles) {
    TArc arc(0, 0, 100, 0, pi / 2, 1, 0, 0, bsClear, 0, asOpen, nullptr, true, nullptr);
    // RotateBy takes tenths of a degree, counter-clockwise on screen, while arc angles grow the
    // other way. Turning by -900 therefore adds pi/2 to both angles.
    arc.RotateBy(-900, {0, 0}); // a quarter toward +y
    EXPECT_NEAR(arc.AngleS, pi / 2, 1e-9);
    EXPECT_NEAR(arc.AngleF, pi, 1e-9);
    EXPECT_TRUE(arc.HitTest(-71, 71));
}

TEST(Arcs, ToolNeedsThreeClicksAndGripsReshape) {
    auto tool = TArc::RubberForPoint(0, 0);
    EXPECT_FALSE(tool->ToolClick(1, 0, 0));
    tool->ToolMove(1, 0, 40);
    EXPECT_EQ(tool->Radius, 40);
    // The second click fixes both the radius, 50 in place of the 40 of the last move, and the
    // start angle 0. The third click gives only the end direction, here pi.
    EXPECT_FALSE(tool->ToolClick(2, 50, 0));
    tool->ToolMove(2, 0, 50);
    EXPECT_TRUE(tool->ToolClick(3, -50, 0));
    TTestDrawing drawing;
    const auto made = TArc::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    auto* arc = dynamic_cast<TArc*>(made.get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->Radius, 50);
    EXPECT_DOUBLE_EQ(arc->AngleS, 0);
    EXPECT_DOUBLE_EQ(arc->AngleF, pi);
    EXPECT_EQ(arc->ArcStyle, asOpen);

    const auto ghost = arc->MakeGhost();
    auto* g = dynamic_cast<TArc*>(ghost.get());
    // Grip 4 sets the radius to the pointer's distance from the centre, 80 for (0, 80). The
    // ghost's angles are made equal during the drag, so they must not be carried over to the
    // figure at the end.
    TModPoint radius(arc, 8, gsCircle, 0, 2, 0, 50, 4);
    arc->GripDragFeedback(&drawing, radius, ghost.get(), 0, 80, {});
    EXPECT_EQ(g->Radius, 80);
    EXPECT_EQ(g->AngleF, g->AngleS); // the ghost shows the whole circle
    arc->GripDragEnd(&drawing, radius, ghost.get(), 0, 80, {});
    EXPECT_EQ(arc->Radius, 80);
    EXPECT_DOUBLE_EQ(arc->AngleF, pi); // no angle copied on the figure
    // Only the direction counts for the start grip's angle: (0, -10) is straight above the centre,
    // hence 3 pi/2, though it lies far inside the radius of 80.
    TModPoint start(arc, 8, gsSquare, 0, 5, 80, 0, 2);
    arc->GripDragEnd(&drawing, start, ghost.get(), 0, -10, {});
    EXPECT_DOUBLE_EQ(arc->AngleS, 3 * pi / 2);
    // This grip has the same number, 2, as the start grip and differs in its kind, so the kind has
    // to be checked before the number is used.
    TModPoint centre(arc, gkShape, gsPlus, 0, 5, 0, 0, 2); // the centre grip reshapes nothing
    arc->GripDragEnd(&drawing, centre, ghost.get(), 30, 30, {});
    EXPECT_DOUBLE_EQ(arc->AngleS, 3 * pi / 2);
}

} // namespace
