// Device symbols and port circles on a sheet: the circles made, freed and linked both ways,
// moving, hitting and selecting, turning and mirroring a device with its circles, the
// insertion ghost and its transformations, inserting a device with the device tool, the
// device's popup commands, the circles' look after a calculation, and their records.

#include "Cavi.h"
#include "ListaCavi.h"
#include "StreamUtil.h"
#include "SymbolTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Base for the tests below. Figures made here belong to the drawing Cad, so the raw pointers and
// references a test holds stay good just until the drawing or the symbol frees them.
class DeviceSymbolTest : public ::testing::Test, public TSheetFixture {
protected:
    // A line bound at its start to the circle, running to (x, y).
    TLine* LineFrom(TFigure& circle, int32_t x, int32_t y) {
        // Points are counted from 1: a circle's point 1 is its centre, a line's point 1 its start
        // and point 2 its far end.
        const TPoint c = circle.GetPoint(1);
        auto* line = Cad->AddFigure(
            std::make_unique<TLine>(c.X, c.Y, x, y, 1, psSolid, 0, rsNone, Cad->LayerAt(0), true, Cad.get()));
        // The line already starts on the centre, so joining leaves its coordinates as they are.
        // The join is what makes the start follow the circle later; without it the line would stay
        // behind when the device moves.
        line->JoinStartTo(&circle);
        return line;
    }
};

TEST_F(DeviceSymbolTest, EachPortGetsItsCircleAtTheSymbolCornerPlusItsOffset) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TPCDispositivo& symbol = SymbolOf(tap);
    EXPECT_EQ(&symbol.Figure(), Cad->FigureAt(0));
    EXPECT_EQ(symbol.Device(), &tap);
    ASSERT_EQ(symbol.ContactPoints().size(), 3u);
    // The symbol's corner is (300, 400) and the tap's port offsets are (0, 30), (80, 30) and (40,
    // 60), so the third circle is centred at (300 + 40, 400 + 60) = (340, 460).
    const TPoint expected[] = {{300, 430}, {380, 430}, {340, 460}};
    for (int i = 0; i < 3; ++i) {
        TPuntoContatto& port = tap.Points->Item(i);
        TPCPuntoContatto& circle = CircleOf(port);
        EXPECT_EQ(symbol.ContactPoints()[size_t(i)], &circle);
        EXPECT_EQ(circle.GetPoint(1), expected[i]) << i;
        EXPECT_EQ(circle.Port(), &port);
        EXPECT_EQ(circle.DeviceSymbol(), &symbol);
        EXPECT_EQ(circle.Layer, Cad->LayerAt(slPuntiContatto));
        EXPECT_EQ(Cad->IndexOfFigure(&circle), i + 1); // appended after the symbol
        // Red, width 1, solid pen, red horizontal hatch, radius 12.
        EXPECT_EQ(circle.Radius, 12);
        // Colours keep red in the lowest byte, so 255 is pure red.
        EXPECT_EQ(circle.PenColor, 255u);
        EXPECT_EQ(circle.PenWidth, 1);
        EXPECT_EQ(circle.PenStyle, psSolid);
        EXPECT_EQ(circle.BrushColor, 255u);
        EXPECT_EQ(circle.BrushStyle, bsHorizontal);
        EXPECT_TRUE(circle.IsFree());
        EXPECT_EQ(circle.Cable(), nullptr);
    }
    // Every figure carries its own UID.
    QStringList uids{GetUID(symbol)};
    for (TPCPuntoContatto* circle : symbol.ContactPoints())
        uids.append(GetUID(*circle));
    // One symbol and three circles give four names; two figures sharing a UID would leave fewer
    // after the duplicates go.
    uids.removeDuplicates();
    EXPECT_EQ(uids.size(), 4);
}

TEST_F(DeviceSymbolTest, FreeingTheCirclesOrTheSymbolUnlinksEverything) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TPCDispositivo& symbol = SymbolOf(tap);
    // Takes the circles out of the drawing and clears each port's link to its circle. The symbol
    // stays, which is the one figure still counted.
    symbol.FreeContactPointFigures();
    EXPECT_TRUE(symbol.ContactPoints().empty());
    for (const auto& port : *tap.Points)
        EXPECT_EQ(port->Figure, nullptr);
    EXPECT_EQ(Cad->FigureCount(), 1);

    // Circles can be made again for the same ports once the old ones are freed: the symbol and
    // three new circles make four figures.
    symbol.CreateContactPointFigures(*tap.Points);
    EXPECT_EQ(Cad->FigureCount(), 4);
    // The symbol is destroyed together with its circles, so the reference to it is dead from here
    // on. The checks that follow go through the device and the drawing instead.
    symbol.RemoveAndFree();
    EXPECT_EQ(Cad->FigureCount(), 0);
    EXPECT_EQ(tap.SymbolFigure, nullptr);
    for (const auto& port : *tap.Points)
        EXPECT_EQ(port->Figure, nullptr);
}

TEST_F(DeviceSymbolTest, WhicheverGoesFirstTheOtherKeepsNoDanglingLink) {
    // The drawing frees the figures: the device and its ports let go of them.
    TDispositivo& tap = Place(MakeTap, 300, 400);
    // The device itself stays in the sheet's list; just its figures are freed, and their going
    // must clear the links the device and its ports hold.
    Cad->Clear(0);
    EXPECT_EQ(tap.SymbolFigure, nullptr);
    for (const auto& port : *tap.Points)
        EXPECT_EQ(port->Figure, nullptr);

    // The device goes first: the symbol and the circles let go of it and its ports.
    TDispositivo& other = Place(MakeTap, 100, 100);
    TPCDispositivo& symbol = SymbolOf(other);
    // A copy of the circle pointers, so that the check after the device has gone does not depend
    // on what the symbol's own list holds by then.
    std::vector<TPCPuntoContatto*> circles = symbol.ContactPoints().ToVector();
    // Extract hands the device over and the reset destroys it at once, while its symbol and
    // circles still stand in the drawing.
    Sheet.Devices.Extract(Sheet.Devices.IndexOf(&other)).reset();
    EXPECT_EQ(symbol.Device(), nullptr);
    for (TPCPuntoContatto* circle : circles)
        EXPECT_EQ(circle->Port(), nullptr);
    // Even with no device left, removing the symbol takes its circles along, so the drawing ends
    // up empty.
    symbol.RemoveAndFree();
    EXPECT_EQ(Cad->FigureCount(), 0);
}

TEST_F(DeviceSymbolTest, MovingADeviceCarriesItsCirclesTheirCableEndsAndItsLabel) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TPCDispositivo& symbol = SymbolOf(tap);
    TPCPuntoContatto& input = CircleOf(tap.Points->Item(0));
    // A horizontal line from the input's centre (300, 430) to (100, 430), whose far end is joined
    // to nothing.
    TLine* cable = LineFrom(input, 100, 430);
    ASSERT_NE(tap.CreateLabel(Settings.Settings.FontLabelDispositivi, slText, *Cad), nullptr);
    TFigure& text = tap.DeviceLabel->TextFigure->Figure();

    struct TCase {
        const char* Name;
        bool LabelFollows;
        bool LabelSelected;
        // Expected result: the device carries its label when LabelFollows is set and the label is
        // not itself selected. A selected label stays put under the symbol's own move.
        bool LabelMoves;
    };
    const TCase cases[] = {
        {"label follows", true, false, true},
        {"label selected itself", true, true, false},
        {"label left in place", false, false, false},
    };
    // The cases run one after another on the same device, so each compares with the position it
    // starts from. The input's centre goes from (300, 430) to (350, 410), (400, 390) and (450,
    // 370), while the cable's far end stays at (100, 430).
    for (const TCase& c : cases) {
        tap.LabelFollows = c.LabelFollows;
        // The selection lasts from one case to the next, so it is set or cleared here each time.
        if (c.LabelSelected)
            text.Select();
        else
            text.Deselect();
        const TRect before = ExtentOf(symbol);
        const TRect textBefore = ExtentOf(text);
        const TPoint inputBefore = input.GetPoint(1);
        symbol.MoveBy(50, -20);
        EXPECT_EQ(ExtentOf(symbol).Left, before.Left + 50) << c.Name;
        EXPECT_EQ(ExtentOf(symbol).Top, before.Top - 20) << c.Name;
        EXPECT_EQ(input.GetPoint(1), (TPoint{inputBefore.X + 50, inputBefore.Y - 20})) << c.Name;
        EXPECT_EQ(cable->GetPoint(1), input.GetPoint(1)) << c.Name;  // the joined end follows
        EXPECT_EQ(cable->GetPoint(2), (TPoint{100, 430})) << c.Name; // the far end stays
        const TRect textAfter = ExtentOf(text);
        EXPECT_EQ(textAfter.Left - textBefore.Left, c.LabelMoves ? 50 : 0) << c.Name;
        EXPECT_EQ(textAfter.Top - textBefore.Top, c.LabelMoves ? -20 : 0) << c.Name;
    }
}

TEST_F(DeviceSymbolTest, AClickInsideTheSymbolHitsItAndACircleOnlyWhileItsDeviceIsNotSelected) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TPCDispositivo& symbol = SymbolOf(tap);
    struct TCase {
        int32_t X, Y;
        bool Hit;
    };
    // The extent runs from (300, 400) to (380, 460) and its edges count as inside: x = 380 hits
    // and 381 misses, y = 460 hits and 461 misses. The point (340, 430) shows that the inside hits
    // too, not just the outline.
    const TCase cases[] = {{300, 400, true},  {380, 460, true},  {340, 430, true}, {299, 430, false},
                           {381, 430, false}, {340, 399, false}, {340, 461, false}};
    for (const TCase& c : cases)
        EXPECT_EQ(symbol.HitTest(c.X, c.Y), c.Hit) << c.X << "," << c.Y;

    TPCPuntoContatto& outlet = CircleOf(tap.Points->Item(1)); // centre (380, 430), radius 12
    // The point lies on the rim, 380 + 12 = 392, and outside the symbol's extent, so the hit can
    // come from the circle alone.
    EXPECT_TRUE(outlet.HitTest(392, 430));
    // Selecting the symbol switches off the hit test of its circles, and deselecting it switches
    // the test on again, with no other call in between.
    symbol.Select();
    EXPECT_FALSE(outlet.HitTest(392, 430));
    symbol.Deselect();
    EXPECT_TRUE(outlet.HitTest(392, 430));
}

TEST_F(DeviceSymbolTest, SelectingACircleSelectsItsDeviceOffThePortLayer) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TPCDispositivo& symbol = SymbolOf(tap);
    TPCPuntoContatto& input = CircleOf(tap.Points->Item(0));

    // The active layer decides what selecting a circle means, so it is set before each selection.
    // Off the port layer the circle passes the selection on to its device's symbol and stays
    // unselected itself.
    Cad->SetActiveLayer(slBase);
    Cad->SelectFigure(&input);
    EXPECT_TRUE(symbol.Selected);
    EXPECT_FALSE(input.Selected);
    EXPECT_TRUE(Cad->HasSelection);
    EXPECT_TRUE(input.IsDeviceSelected());
    // Deselecting goes the same way as selecting: asked of the circle, it clears the symbol.
    input.Deselect();
    EXPECT_FALSE(symbol.Selected);

    // With the port layer active the circle takes the selection for itself and the symbol is left
    // alone.
    Cad->SetActiveLayer(slPuntiContatto);
    Cad->SelectFigure(&input);
    EXPECT_TRUE(input.Selected);
    EXPECT_FALSE(symbol.Selected);
    input.Deselect();
    EXPECT_FALSE(input.Selected);
}

// Where the circles stand relative to the symbol's top-left corner.
std::vector<TPoint> CircleOffsets(const TDispositivo& device) {
    // The device must have its symbol and each port its circle, since both are dereferenced
    // unchecked. Offsets come out in port order, and being relative to the corner they do not
    // change when the whole device is moved.
    const TRect e = ExtentOf(device.SymbolFigure->Figure());
    std::vector<TPoint> offsets;
    for (const auto& port : *device.Points) {
        const TPoint c = port->Figure->Figure().GetPoint(1);
        offsets.push_back(TPoint{c.X - e.Left, c.Y - e.Top});
    }
    return offsets;
}

TEST_F(DeviceSymbolTest, TurningAndMirroringMoveTheCirclesWithTheSymbol) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    const std::vector<TPoint> original{{0, 30}, {80, 30}, {40, 60}};
    // Offsets of the three ports (input (0, 30), outlet (80, 30), branch (40, 60)) after each
    // operation on the original 80 x 60 symbol, and the corner the extent takes: turns go
    // about the top-left corner (a quarter turn lifts the symbol by its width), mirrors about
    // its left or top edge.
    struct TCase {
        // The number of the transformation, cast to TSheetTransform below: 1 to 3 are turns by
        // that many quarters, 4 and 5 the mirrors.
        int Operation;
        int32_t Width, Height;
        TPoint Corner;
        std::vector<TPoint> Offsets;
    };
    // With width 80 and height 60, a port at (x, y) goes to (y, 80 - x) under 1, (80 - x, 60 - y)
    // under 2, (60 - y, x) under 3, (80 - x, y) under 4 and (x, 60 - y) under 5. The branch (40,
    // 60) under 1 thus lands at (60, 40).
    const TCase cases[] = {
        {1, 60, 80, {300, 320}, {{30, 80}, {30, 0}, {60, 40}}},
        {2, 80, 60, {220, 340}, {{80, 30}, {0, 30}, {40, 0}}},
        {3, 60, 80, {240, 400}, {{30, 0}, {30, 80}, {0, 40}}},
        {4, 80, 60, {220, 400}, {{80, 30}, {0, 30}, {40, 60}}},
        {5, 80, 60, {300, 340}, {{0, 30}, {80, 30}, {40, 0}}},
    };
    for (const TCase& c : cases) {
        TPCDispositivo& symbol = SymbolOf(tap);
        // An operation and its inverse restore the shape but not the corner: after 1 the corner is
        // (300, 320), and 3 then turns about that corner and shifts the symbol left. Each case
        // therefore starts by bringing the corner back to (300, 400).
        symbol.MoveBy(300 - ExtentOf(symbol).Left, 400 - ExtentOf(symbol).Top);
        tap.Transform(static_cast<TSheetTransform>(c.Operation), false);
        const TRect e = ExtentOf(symbol);
        EXPECT_EQ((TPoint{e.Left, e.Top}), c.Corner) << c.Operation;
        EXPECT_EQ(e.Right - e.Left, c.Width) << c.Operation;
        EXPECT_EQ(e.Bottom - e.Top, c.Height) << c.Operation;
        EXPECT_EQ(CircleOffsets(tap), c.Offsets) << c.Operation;
        // Back by the inverse operation.
        const int inverse[] = {0, 3, 2, 1, 4, 5};
        // Operation 1 is undone by 3 and 3 by 1; the half turn and the two mirrors undo
        // themselves. Entry 0 just fills the place before the first operation.
        tap.Transform(static_cast<TSheetTransform>(inverse[c.Operation]), false);
        EXPECT_EQ(ExtentOf(symbol).Right - ExtentOf(symbol).Left, 80) << c.Operation;
        EXPECT_EQ(CircleOffsets(tap), original) << c.Operation;
    }
    // Four quarter turns give the identity: state, shape and ports.
    TPCDispositivo& symbol = SymbolOf(tap);
    // The record holds coordinates, so the symbol is moved to the origin before it is written.
    // Otherwise two equal shapes at different places would give different bytes.
    const QByteArray shape = [&] {
        TMemoryStream s;
        symbol.MoveBy(-ExtentOf(symbol).Left, -ExtentOf(symbol).Top);
        symbol.SaveToStream(s);
        return s.Bytes();
    }();
    // The count of turns must wrap from 3 to 0, not reach 4.
    for (int i = 0; i < 4; ++i)
        tap.Transform(stTurnLeft, true);
    EXPECT_EQ(tap.QuarterTurns, 0);
    EXPECT_EQ(CircleOffsets(tap), original);
    // Turning about the corner shifts the symbol a little further each time, so it goes back to
    // the origin before the second record is compared with the first.
    symbol.MoveBy(-ExtentOf(symbol).Left, -ExtentOf(symbol).Top);
    TMemoryStream after;
    symbol.SaveToStream(after);
    EXPECT_EQ(after.Bytes(), shape);
}

TEST_F(DeviceSymbolTest, TheGhostHasTheSymbolsSizeAndADrawnOutlineOfItsLastMember) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    // The ghost is owned by the caller and stands in no drawing and on no layer, which is why both
    // links are expected to be null below.
    std::unique_ptr<TFigure> ghost = SymbolOf(tap).MakeGhost();
    auto* outline = dynamic_cast<TPCDispositivo*>(ghost.get());
    ASSERT_NE(outline, nullptr);
    EXPECT_FALSE(outline->Finished);
    EXPECT_EQ(outline->Drawing, nullptr);
    EXPECT_EQ(outline->Layer, nullptr);
    ASSERT_EQ(outline->MemberCount(), 2);
    EXPECT_EQ(ExtentOf(*outline), ExtentOf(SymbolOf(tap)));
    // The last member becomes a clear rectangle over its extent.
    auto* last = dynamic_cast<TRectangle*>(outline->Member(1));
    ASSERT_NE(last, nullptr);
    // Only the kind and look of the last member change; the space it covers stays that of the
    // symbol's own member.
    EXPECT_EQ(ExtentOf(*last), ExtentOf(*SymbolOf(tap).Member(1)));
    EXPECT_EQ(last->PenStyle, psClear);
    EXPECT_EQ(last->PenColor, clNoColor);
    EXPECT_EQ(last->BrushColor, clNoColor);
}

TEST_F(DeviceSymbolTest, GhostTransformationsCountTurnsAndMirrorsAndKeepTheCorner) {
    // The image stays owned by the fixture while the project object holds a plain pointer to it.
    // It has to be in place before the device mode is set, because that is when the ghost is made.
    Sheet.ProjectObject.Symbol = (Image = MakeDeviceSymbol(*Cad, 80, 60)).get();
    Cad->SetWorkMode(swmDevice);
    ASSERT_NE(Cad->Ghost(), nullptr);
    Cad->Ghost()->MoveBy(200, 100);

    // From (turns, mirror), each kind gives (turns, mirror).
    struct TCase {
        int Kind;
        int Turns, Mirror;
        int NewTurns, NewMirror;
    };
    // Unmirrored, kind 1 adds a turn and kind 3 takes one away; mirrored, they swap, so 1 takes
    // (0, 4) to (3, 4). Kind 2 adds two turns, 4 flips the mirror between 0 and 4, and 5 does
    // both: (1, 4) becomes (3, 0). Turns are counted modulo 4. Kinds 0 and 6 change nothing.
    const TCase cases[] = {
        {1, 0, 0, 1, 0}, {1, 3, 0, 0, 0}, {1, 0, 4, 3, 4}, {1, 1, 4, 0, 4}, {2, 1, 0, 3, 0},
        {2, 3, 4, 1, 4}, {3, 0, 0, 3, 0}, {3, 2, 4, 3, 4}, {4, 2, 0, 2, 4}, {4, 2, 4, 2, 0},
        {5, 1, 0, 3, 4}, {5, 1, 4, 3, 0}, {0, 2, 4, 2, 4}, {6, 1, 0, 1, 0},
    };
    for (const TCase& c : cases) {
        // Setting the two counters does not reshape the ghost, whose outline goes on from the
        // previous case. The size is therefore compared with the one just before the call, not
        // with a fixed 80 x 60.
        Cad->GhostTurns = uint8_t(c.Turns);
        Cad->GhostMirror = uint8_t(c.Mirror);
        const TRect before = ExtentOf(*Cad->Ghost());
        Cad->TransformGhost(static_cast<TSheetTransform>(c.Kind));
        EXPECT_EQ(Cad->GhostTurns, c.NewTurns) << c.Kind << " from " << c.Turns << "/" << c.Mirror;
        EXPECT_EQ(Cad->GhostMirror, c.NewMirror) << c.Kind << " from " << c.Turns << "/" << c.Mirror;
        const TRect after = ExtentOf(*Cad->Ghost());
        EXPECT_EQ(after.Left, before.Left) << c.Kind;
        EXPECT_EQ(after.Top, before.Top) << c.Kind;
        // A quarter turn swaps width and height; the half turn, the mirrors and the two kinds
        // without effect keep them.
        const bool quarter = c.Kind == 1 || c.Kind == 3;
        EXPECT_EQ(after.Right - after.Left,
                  quarter ? before.Bottom - before.Top : before.Right - before.Left);
    }

    // Kinds 1, 1, 4, 1 from the start leave one turn, mirrored.
    Cad->GhostTurns = 0;
    Cad->GhostMirror = 0;
    // The counters go from (0, 0) to (1, 0), (2, 0), (2, 4) and, as the last turn is made mirrored
    // and counts backwards, (1, 4).
    for (int kind : {1, 1, 4, 1})
        Cad->TransformGhost(static_cast<TSheetTransform>(kind));
    EXPECT_EQ(Cad->GhostTurns, 1);
    EXPECT_EQ(Cad->GhostMirror, 4);
}

TEST_F(DeviceSymbolTest, CableEndsOnACircleMoveWithItAndLeaveItRed) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TPCPuntoContatto& outlet = CircleOf(tap.Points->Item(1)); // centre (380, 430)
    TLine* leaving = LineFrom(outlet, 500, 430);              // first point on the centre
    auto* arriving = Cad->AddFigure(
        std::make_unique<TLine>(380, 300, 380, 430, 1, psSolid, 0, rsNone, Cad->LayerAt(0), true, Cad.get()));
    arriving->JoinEndTo(&outlet); // second point on the centre
    // Joined to the same circle but selected, so it is left out of the ends collected below: three
    // lines are joined and two ends are expected.
    TLine* selected = LineFrom(outlet, 380, 600);
    selected->Select();
    EXPECT_FALSE(outlet.IsFree());

    std::vector<TCoordinate> ends;
    SymbolOf(tap).CollectCableEnds(ends);
    ASSERT_EQ(ends.size(), 2u);
    // The moving point is the end on the circle, whichever end of the line that is: the first
    // point of the leaving line, the second of the arriving one. The fixed point is the line's
    // other end.
    EXPECT_EQ((TPoint{ends[0].MovingX, ends[0].MovingY}), (TPoint{380, 430}));
    EXPECT_EQ((TPoint{ends[0].FixedX, ends[0].FixedY}), (TPoint{500, 430}));
    EXPECT_EQ((TPoint{ends[1].MovingX, ends[1].MovingY}), (TPoint{380, 430}));
    EXPECT_EQ((TPoint{ends[1].FixedX, ends[1].FixedY}), (TPoint{380, 300}));

    // A line that lets go turns the circle red; the line no longer follows it.
    outlet.PenColor = outlet.BrushColor = 0x00FF00;
    // Lets go of the joined line at index 0, here the leaving one, which was joined first. The
    // line's own link is cleared as well.
    outlet.MarkUnconnected(0);
    EXPECT_EQ(leaving->StartFigure(), nullptr);
    EXPECT_EQ(outlet.PenColor, 255u);
    EXPECT_EQ(outlet.BrushColor, 255u);
    // Green again, so that the red expected next can come from nothing but the following call.
    outlet.PenColor = outlet.BrushColor = 0x00FF00;
    // This clears the circle's side of the link alone; the line's end is released separately in
    // the next step.
    outlet.UnjoinSegment(arriving);
    arriving->JoinEndTo(nullptr); // the segment clears its own end
    EXPECT_EQ(outlet.BrushColor, 255u);
    // The two earlier lines are gone from the circle, so index 0 now means the selected line. Once
    // it is released the circle counts as free.
    outlet.MarkUnconnected(0);
    EXPECT_TRUE(outlet.IsFree());
    EXPECT_EQ(outlet.GetJoinedSegment(0), nullptr);
    // The circle's centre goes to (390, 440), while the released line keeps its start at (380,
    // 430).
    SymbolOf(tap).MoveBy(10, 10);
    EXPECT_EQ(leaving->GetPoint(1), (TPoint{380, 430}));
}

// A device with parameters that records how its form was asked for.
class TParamsDevice : public TTerminatore {
public:
    // EditContent looks at HasParameters before it asks for the form, so the flag has to be on for
    // the call to be recorded.
    explicit TParamsDevice(TListDispositivi* owner) : TTerminatore(owner) { HasParameters = true; }
    // Opens nothing: it notes its arguments and answers true, as if the form had been confirmed.
    bool EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) override {
        Asked.push_back({sheet, cancelAllowed, reset});
        return true;
    }
    struct TAsk {
        TSheetLink* Sheet;
        bool CancelAllowed, Reset;
    };
    std::vector<TAsk> Asked;
};

TEST_F(DeviceSymbolTest, OpeningASymbolOpensItsDevicesParametersAndItsFrameShowsTheHighlight) {
    TDispositivo& device = Place(
        [](TListDispositivi* owner) -> std::unique_ptr<TDispositivo> {
            return std::make_unique<TParamsDevice>(owner);
        },
        300, 400);
    TPCDispositivo& symbol = SymbolOf(device);
    // The result is false even though the device's form answered true; what counts here is that
    // the form was asked for once, with the sheet, with cancelling allowed and without a reset.
    EXPECT_FALSE(symbol.EditContent());
    auto& asked = dynamic_cast<TParamsDevice&>(device).Asked;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Sheet, &Sheet);
    EXPECT_TRUE(asked[0].CancelAllowed);
    EXPECT_FALSE(asked[0].Reset);
    // With the flag off, a second opening must not reach the device, so the number of recorded
    // calls stays at one.
    device.HasParameters = false;
    symbol.EditContent();
    EXPECT_EQ(asked.size(), 1u);

    EXPECT_FALSE(symbol.HasTextMember());
    symbol.AddFigure(std::make_unique<TText>(300, 400, 20, 1.0, QStringLiteral("A"), QStringLiteral("Arial"),
                                             0, Cad->LayerAt(0), true, Cad.get()));
    EXPECT_TRUE(symbol.HasTextMember());

    for (bool highlight : {false, true}) {
        symbol.Highlight = highlight;
        TRecordingCanvas canvas(100, 100);
        TPCDrawEngine engine;
        // No coordinate conversions are passed, so the shapes reach the recording canvas in
        // drawing coordinates and can be compared directly with the symbol's extent.
        engine.Attach(&canvas, false, nullptr, {}, {}, {}, {});
        symbol.DrawGrips(engine, false);
        // The frame, then a filled green mark centred on each corner of the extent.
        ASSERT_EQ(canvas.Shapes.size(), 5u);
        const auto& frame = canvas.Shapes[0];
        // Taken after the text was added, because the text is now a member of the symbol and
        // counts towards its extent.
        const TRect extent = ExtentOf(symbol);
        EXPECT_EQ((TRect{frame.Left, frame.Top, frame.Right, frame.Bottom}), extent);
        // Highlighted, the frame is solid, red and two wide; otherwise it is dotted, black and one
        // wide.
        EXPECT_EQ(frame.Pen.Style, highlight ? psSolid : psDot);
        EXPECT_EQ(frame.Pen.Width, highlight ? 2 : 1);
        EXPECT_EQ(frame.Pen.Color, highlight ? 255u : 0u);
        EXPECT_EQ(frame.Brush.Style, bsClear);
        // The corners run clockwise from the top left, in the order the marks are drawn. The frame
        // is shape 0, so corner i belongs to shape i + 1.
        const TPoint corners[4] = {{extent.Left, extent.Top}, {extent.Right, extent.Top},
                                   {extent.Right, extent.Bottom}, {extent.Left, extent.Bottom}};
        for (int i = 0; i < 4; ++i) {
            const auto& mark = canvas.Shapes[size_t(i) + 1];
            EXPECT_EQ(mark.Kind, QStringLiteral("ellipse"));
            EXPECT_EQ((mark.Left + mark.Right) / 2, corners[i].X) << i;
            EXPECT_EQ((mark.Top + mark.Bottom) / 2, corners[i].Y) << i;
            EXPECT_EQ(mark.Brush.Color, TColor(0x008000));
            EXPECT_EQ(mark.Brush.Style, bsSolid);
        }
    }
    // Greyed: grey marks; and none of them is a grip to drag.
    TRecordingCanvas canvas(100, 100);
    TPCDrawEngine engine;
    engine.Attach(&canvas, false, nullptr, {}, {}, {}, {});
    symbol.DrawGrips(engine, true);
    ASSERT_EQ(canvas.Shapes.size(), 5u);
    EXPECT_EQ(canvas.Shapes[4].Brush.Color, clGreyed);
    EXPECT_TRUE(symbol.Grips().empty());
}

// ---- inserting a device with the device tool ---------------------------------------------

class DeviceToolTest : public DeviceSymbolTest {
protected:
    // The project object gets its image before the device mode is set, since the mode makes its
    // ghost from it. The fixture keeps the image alive for as long as the project object points to
    // it.
    void SetUp() override {
        Image = MakeDeviceSymbol(*Cad, 80, 60, 500, 700);
        Sheet.ProjectObject.Symbol = Image.get();
        Cad->SetWorkMode(swmDevice);
    }
    // Does what a click with the device tool does: makes the rubber figure for the point, then
    // completes the tool with it. The rubber figure is freed on return, while the symbol belongs
    // to the drawing. The result is null when nothing was inserted.
    TPCDispositivo* ClickAt(int32_t x, int32_t y) {
        std::unique_ptr<TFigure> tool = TPCDispositivo::RubberForPoint(x, y);
        return TPCDispositivo::CompleteTool(*Cad, *tool);
    }
    const std::vector<QString>& Log() const { return Sheet.ProjectObject.Log; }
};

TEST_F(DeviceToolTest, ADeviceWithoutParametersIsPlacedLabelledAndJoinedInOneUndoGroup) {
    Sheet.ProjectObject.MakeDevice = MakeTap;
    TPCDispositivo* symbol = ClickAt(1000, 800);
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(Sheet.Devices.Count(), 1);
    TDispositivo& tap = Sheet.Devices.Item(0);
    EXPECT_EQ(symbol->Device(), &tap);
    // The clicked point becomes the top-left corner: 1000 + 80 = 1080 and 800 + 60 = 860.
    EXPECT_EQ(ExtentOf(*symbol), (TRect{1000, 800, 1080, 860}));
    EXPECT_TRUE(UI.UI.Requests().isEmpty()); // no dialog
    ASSERT_NE(tap.DeviceLabel, nullptr);
    EXPECT_EQ(tap.DeviceLabel->GetText(), QStringLiteral("Tap 1 way"));
    EXPECT_EQ(Sheet.Joined, std::vector<TFigure*>{symbol});
    // The order matters: device and label are both recorded between one begin and one end, so they
    // fall in the same undo group.
    EXPECT_EQ(Log(),
              (std::vector<QString>{QStringLiteral("begin Inserimento Dispositivo"),
                                    QStringLiteral("DeviceInserted TDerivatore"),
                                    QStringLiteral("LabelInserted TDerivatore"), QStringLiteral("end")}));
}

TEST_F(DeviceToolTest, WithoutLabelsOrUndoOnlyTheDeviceIsMade) {
    Settings.Settings.InsertLabelDevice = false;
    Settings.Settings.UndoEnabled = false;
    Sheet.ProjectObject.MakeDevice = MakeTap;
    ASSERT_NE(ClickAt(1000, 800), nullptr);
    EXPECT_EQ(Sheet.Devices.Item(0).DeviceLabel, nullptr);
    // Without undo not even the begin and end of a group are recorded.
    EXPECT_TRUE(Log().empty());
}

TEST_F(DeviceToolTest, ACancelledParameterFormMakesAndRecordsNothing) {
    Sheet.ProjectObject.MakeDevice = MakeMixer;
    // The answer has to be ready before the click, because the form is asked for while the tool is
    // being completed.
    UI.UI.AnswerForm<TDirectionForm>(ModalResultCancel);
    const int figures = Cad->FigureCount();
    EXPECT_EQ(ClickAt(1000, 800), nullptr);
    EXPECT_EQ(UI.Forms(), QStringList{QStringLiteral("Tfm_params_miscelatore")});
    EXPECT_EQ(Sheet.Devices.Count(), 0);
    EXPECT_EQ(Cad->FigureCount(), figures);
    EXPECT_TRUE(Log().empty());
    // The form was asked on a scratch device, made once and kept out of the sheet's list, so
    // cancelling leaves neither a device nor a figure behind.
    EXPECT_EQ(Sheet.ProjectObject.ScratchDevices, 1);
}

TEST_F(DeviceToolTest, AMixerUsedReversedStandsHalfATurnFurther) {
    struct TCase {
        int GhostTurns;
        bool NormalDirection;
        int Turns;
    };
    // A reversed mixer gets two more quarter turns than the ghost, modulo 4: 1 gives 3, 0 gives 2,
    // and 3 gives 5, that is 1. Used in the normal direction it keeps the ghost's turns.
    const TCase cases[] = {{1, false, 3}, {1, true, 1}, {0, false, 2}, {3, false, 1}, {2, true, 2}};
    for (const TCase& c : cases) {
        Sheet.ProjectObject.MakeDevice = MakeMixer;
        UI.UI.AnswerForm<TDirectionForm>(ModalResultOk,
                                         [&c](TDirectionForm& f) { f.NormalDirection = c.NormalDirection; });
        Cad->GhostTurns = uint8_t(c.GhostTurns);
        // The mirror goes over to the mixer unchanged, whatever the direction.
        Cad->GhostMirror = 4;
        TPCDispositivo* symbol = ClickAt(1000, 800);
        ASSERT_NE(symbol, nullptr);
        auto* mixer = dynamic_cast<TMiscelatore*>(symbol->Device());
        ASSERT_NE(mixer, nullptr);
        EXPECT_EQ(mixer->NormalDirection, c.NormalDirection);
        EXPECT_EQ(mixer->QuarterTurns, c.Turns) << c.GhostTurns << " " << c.NormalDirection;
        EXPECT_EQ(mixer->Mirror, 4);
        // The symbol stands turned: an odd number of turns puts it upright.
        const TRect e = ExtentOf(*symbol);
        EXPECT_EQ(e.Right - e.Left, c.Turns % 2 ? 60 : 80);
        // Removes the symbol and its circles, so that the next case does not insert on top of them
        // at the same point.
        symbol->RemoveAndFree();
    }
}

TEST_F(DeviceToolTest, ADevicePlacedAcrossTheEdgeIsPushedBackOntoTheGrid) {
    Sheet.ProjectObject.MakeDevice = MakeTap;
    Cad->GhostTurns = 1; // 60 wide, 80 high
    // With its corner at the clicked point, the turned symbol would reach 60 - 23 = 37 past the
    // right edge and 80 - 12 = 68 past the bottom one. It must end flush with both edges.
    TPCDispositivo* symbol = ClickAt(Cad->WorkWidth() - 23, Cad->WorkHeight() - 12);
    ASSERT_NE(symbol, nullptr);
    const TRect e = ExtentOf(*symbol);
    EXPECT_EQ(e.Right, Cad->WorkWidth());
    EXPECT_EQ(e.Bottom, Cad->WorkHeight());
    // The pushed-back corner still has to lie on a multiple of 5 both ways.
    EXPECT_EQ(e.Left % 5, 0);
    EXPECT_EQ(e.Top % 5, 0);
    // The circles went with it.
    EXPECT_EQ(CircleOffsets(Sheet.Devices.Item(0)), (std::vector<TPoint>{{30, 80}, {30, 0}, {60, 40}}));
}

TEST_F(DeviceToolTest, NothingIsInsertedOnAReadOnlyDrawingOrWithoutAnItem) {
    Sheet.ProjectObject.MakeDevice = MakeTap;
    Cad->SetReadOnly(true);
    EXPECT_EQ(ClickAt(1000, 800), nullptr);
    // Writing is allowed again before the second click; otherwise its null result would come from
    // the read-only state and say nothing about the absent item.
    Cad->SetReadOnly(false);
    Sheet.ProjectObject.MakeDevice = nullptr;
    EXPECT_EQ(ClickAt(1000, 800), nullptr);
    EXPECT_EQ(Sheet.Devices.Count(), 0);
    EXPECT_TRUE(Log().empty());
}

// ---- the device's popup menu ----------------------------------------------------------------

// A sheet link device that records when it is asked to show its partner.
class TLinkDevice : public TTerminatore, public TSheetLinkDevice {
public:
    explicit TLinkDevice(TListDispositivi* owner) : TTerminatore(owner) {}
    // This name shows up in the project's log, as in "LabelInserted TLinkTo".
    QString ClassName() const override { return QStringLiteral("TLinkTo"); }
    // The menu builds the caption of its link command from this name: "Visualizza dispositivo
    // Link1".
    QString LinkName() const override { return QStringLiteral("Link1"); }
    void ShowPartner() override { ++Shown; }
    int Shown = 0;
};

// Takes the list and returns an owned device like the other makers, so that Place can be given it.
std::unique_ptr<TDispositivo> MakeLink(TListDispositivi* owner) {
    auto link = std::make_unique<TLinkDevice>(owner);
    link->Code = QStringLiteral("DER-1");
    return link;
}

QStringList Captions(const TPopupMenu& menu) {
    QStringList captions;
    for (const TPopupItem& item : menu)
        captions.append(item.Caption);
    return captions;
}

// Numbers in menu order, to be read side by side with the captions. An entry that is listed but
// cannot be run has -1.
std::vector<int32_t> Commands(const TPopupMenu& menu) {
    std::vector<int32_t> commands;
    for (const TPopupItem& item : menu)
        commands.push_back(item.Command);
    return commands;
}

TEST_F(DeviceSymbolTest, ThePopupMenuOffersTheDeviceCommands) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TDispositivo& mixer = Place(MakeMixer, 600, 400);
    TDispositivo& link = Place(MakeLink, 900, 400);
    const QString edit = QStringLiteral("Modifica parametri\tF8"), sheet = QStringLiteral("Scheda Prodotto"),
                  extract = QStringLiteral("Estrai Etichetta Dispositivo\tF9"),
                  realign = QStringLiteral("Riallinea Etichetta Dispositivo\tF9"),
                  show = QStringLiteral("Visualizza dispositivo Link1");
    // The label is what turns the mixer's third entry from extracting into realigning; the tap and
    // the link have none.
    mixer.CreateLabel(Settings.Settings.FontLabelDispositivi, slText, *Cad);

    struct TCase {
        const char* Name;
        TDispositivo* Device;
        TSheetWorkMode Mode;
        bool ReadOnly;
        QStringList Captions;
        std::vector<int32_t> Commands; // from 30
    };
    // The numbers are the base 30 plus a fixed offset: 0 parameters, 1 data sheet, 2 label, 4
    // link, so the link entry is 34. An entry that cannot run keeps its place with -1, as the
    // parameters of the tap do. The calculation view drops everything but the link command, which
    // then takes offset 0 and becomes 30.
    const TCase cases[] = {
        {"tap", &tap, swmSelection, false, {edit, sheet, extract}, {-1, 31, 32}},
        {"mixer with a label", &mixer, swmSelection, false, {edit, sheet, realign}, {30, 31, 32}},
        {"link", &link, swmSelection, false, {edit, sheet, extract, show}, {-1, 31, 32, 34}},
        {"read-only link", &link, swmSelection, true, {edit, sheet, extract, show}, {-1, 31, -1, -1}},
        {"tap in the calculation view", &tap, swmCalculation, false, {}, {}},
        {"link in the calculation view", &link, swmCalculation, false, {show}, {30}},
    };
    for (const TCase& c : cases) {
        Cad->SetReadOnly(c.ReadOnly);
        Cad->SetWorkMode(c.Mode);
        TPopupMenu menu;
        int32_t next = 30;
        SymbolOf(*c.Device).FillPopupMenu(menu, next);
        EXPECT_EQ(Captions(menu), c.Captions) << c.Name;
        EXPECT_EQ(Commands(menu), c.Commands) << c.Name;
        // The symbol remembers the base it was given, from which a chosen number can be traced
        // back to its command.
        EXPECT_EQ(SymbolOf(*c.Device).PopupBase, 30) << c.Name;
        // Five numbers are taken whatever the menu shows, even when it stays empty, so the
        // commands added after these start at a known number.
        EXPECT_EQ(next, 35) << c.Name;
    }
}

TEST_F(DeviceSymbolTest, ThePopupCommandsActOnTheDevice) {
    TDispositivo& link = Place(MakeLink, 900, 400);
    TPCDispositivo& symbol = SymbolOf(link);
    auto& partner = dynamic_cast<TLinkDevice&>(link);
    // The menu is filled before each command because filling sets the base that the command number
    // is measured from. The drawing's mode and read-only state are thus those at the moment of the
    // call.
    auto run = [&](int32_t offset) {
        TPopupMenu menu;
        int32_t next = 40;
        symbol.FillPopupMenu(menu, next);
        symbol.PopupCommand(40 + offset);
    };

    run(dcDataSheet);
    EXPECT_EQ(UI.Forms(), QStringList{QStringLiteral("Tfm_scheda_dispositivo")});

    run(dcLabel); // no label yet: one is made
    ASSERT_NE(link.DeviceLabel, nullptr);
    ASSERT_NE(link.DeviceLabel->TextFigure, nullptr);
    TFigure& text = link.DeviceLabel->TextFigure->Figure();
    // Moved away by hand so that realigning has something to correct; this direct move adds
    // nothing to the log.
    text.MoveBy(300, 300);
    const TRect moved = ExtentOf(text);
    run(dcLabel); // with a label: realigned under the device
    EXPECT_NE(ExtentOf(text), moved);
    // Each of the two label commands records its own event followed by a change of the project.
    // The data sheet, opened before them, leaves no entry.
    EXPECT_EQ(Sheet.ProjectObject.Log,
              (std::vector<QString>{QStringLiteral("LabelInserted TLinkTo"), QStringLiteral("changed 1 0"),
                                    QStringLiteral("LabelMoved TEtichetta"), QStringLiteral("changed 1 0")}));

    run(dcShowLink);
    EXPECT_EQ(partner.Shown, 1);
    Cad->SetWorkMode(swmCalculation);
    run(0); // the link command is the only one in the calculation view
    EXPECT_EQ(partner.Shown, 2);
    // In the calculation view this number stands for no command, so the count of opened forms
    // stays at one.
    run(dcDataSheet);
    EXPECT_EQ(UI.Forms().size(), 1);

    // A read-only drawing runs no label or link command.
    Cad->SetWorkMode(swmSelection);
    Cad->SetReadOnly(true);
    Sheet.ProjectObject.Log.clear();
    // The number is passed straight to the symbol, although the menu gives these entries -1. The
    // command itself must therefore refuse on a read-only drawing, not just the menu.
    run(dcLabel);
    run(dcShowLink);
    EXPECT_TRUE(Sheet.ProjectObject.Log.empty());
    EXPECT_EQ(partner.Shown, 2);
}

// ---- the circles after a calculation ------------------------------------------------------

TEST_F(DeviceSymbolTest, CirclesDrawInTheirStatusColoursWithAPenThatGrowsWithTheZoom) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TPuntoContatto& outlet = tap.Points->Item(1);
    TPCPuntoContatto& circle = CircleOf(outlet);
    // No calculation is run: the channel is filled in by hand, UpdateCN is called after level and
    // noise are set, and the port is then marked as calculated.
    auto channel = std::make_unique<TCanaleTV>();
    channel->SetCalcFrequency(200);
    channel->Level = 70;
    channel->Noise = 20;
    channel->UpdateCN();
    outlet.Channels.Write().Add(std::move(channel));
    outlet.Calculated = true;
    // Read after the channel is added, since the colour is that of the port's channels. The cases
    // compare with this value instead of a fixed colour.
    const TColor status = static_cast<TColor>(outlet.Channels->StatusColor());

    struct TCase {
        const char* Name;
        bool Shown;
        bool Chosen;
        bool Calculated;
        int32_t Scale;
        bool Greyed;
        TColor Pen;
        int PenWidth;
        TPenStyle PenStyle;
        TBrushStyle Brush;
    };
    // The pen is 2 wide at 100 % and grows with the scale: 2 x 2.5 = 5 at 250 %. The chosen point
    // differs by its solid brush, greying replaces the status colour, and a port without a
    // calculation draws with clear pen and brush. When levels are not shown the circle keeps its
    // plain look, red and one wide.
    const TCase cases[] = {
        {"calculated", true, false, true, 100, false, status, 2, psSolid, bsHorizontal},
        {"the chosen point", true, true, true, 100, false, status, 2, psSolid, bsSolid},
        {"calculated at 250 %", true, false, true, 250, false, status, 5, psSolid, bsHorizontal},
        {"greyed", true, false, true, 100, true, clGreyed, 2, psSolid, bsHorizontal},
        {"no signal", true, false, false, 100, false, status, 2, psClear, bsClear},
        {"not shown", false, false, true, 100, false, 255, 1, psSolid, bsHorizontal},
    };
    for (const TCase& c : cases) {
        // The cases share one port, so each sets its whole state before drawing; the display call
        // carries just the two flags, and Calculated must already hold the case's value.
        outlet.Calculated = c.Calculated;
        outlet.UpdateLevelDisplay(c.Shown, c.Chosen);
        Cad->SetScale(c.Scale);
        TRecordingCanvas canvas(200, 200);
        TPCDrawEngine engine;
        engine.Attach(&canvas, false, nullptr, {}, {}, {}, {});
        // The circle is drawn on its own, not through the sheet, so exactly one shape is expected
        // on the canvas.
        circle.Draw(engine, c.Greyed);
        ASSERT_EQ(canvas.Shapes.size(), 1u) << c.Name;
        const auto& shape = canvas.Shapes[0];
        EXPECT_EQ(shape.Pen.Width, c.PenWidth) << c.Name;
        EXPECT_EQ(shape.Pen.Style, c.PenStyle) << c.Name;
        EXPECT_EQ(shape.Brush.Style, c.Brush) << c.Name;
        // With clear pen and brush the colours do not show, so they are not compared.
        if (c.PenStyle != psClear) {
            EXPECT_EQ(shape.Pen.Color, c.Pen) << c.Name;
            EXPECT_EQ(shape.Brush.Color, c.Pen) << c.Name;
        }
        EXPECT_EQ(shape.Pen.Mode, pmCopy) << c.Name;
        EXPECT_EQ(shape.Right - shape.Left, 24) << c.Name; // identity conversions: radius 12
    }
}

TEST_F(DeviceSymbolTest, ACalculatedPortShowsItsColourOnTheRenderedSheet) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TPuntoContatto& outlet = tap.Points->Item(1);
    auto channel = std::make_unique<TCanaleTV>();
    channel->SetCalcFrequency(200);
    channel->Level = 70;
    channel->Noise = 20;
    channel->UpdateCN();
    outlet.Channels.Write().Add(std::move(channel));
    outlet.Calculated = true;
    // Client size, scale and scroll positions are fixed so that the outlet at (380, 430) falls
    // inside the rendered part of the sheet.
    Cad->SetClientSize(QSize(800, 600));
    Cad->SetWorkMode(swmCalculation);
    Cad->SetScale(100);
    Cad->HorizontalBar().SetPosition(0);
    Cad->VerticalBar().SetPosition(0);
    // The point is shown as the chosen one to get a solid brush. The ordinary hatch could leave
    // the pixel at the centre uncoloured.
    outlet.UpdateLevelDisplay(true, true);
    Cad->PaintEnabled = true;
    Cad->Refresh();
    int32_t x = 380, y = 430; // the outlet's centre
    // Converts both variables in place; from here on they are a pixel position in the bitmap.
    Cad->DrawingToScreen(x, y);
    const QColor pixel = Cad->Bitmap().pixelColor(x, y);
    const auto status = static_cast<TColor>(outlet.Channels->StatusColor());
    // The colour has red in the low byte, then green, then blue, while QColor takes the three
    // separately.
    EXPECT_EQ(pixel, QColor(int(status & 0xFF), int((status >> 8) & 0xFF), int((status >> 16) & 0xFF)));
}

// ---- records --------------------------------------------------------------------------------

QByteArray RecordOf(const TFigure& figure) {
    TMemoryStream stream;
    figure.SaveToStream(stream);
    return stream.Bytes();
}

TEST_F(DeviceSymbolTest, SymbolAndCircleRecordsReadBackAsTheirOwnClassesByteForByte) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TPCDispositivo& symbol = SymbolOf(tap);
    TPCPuntoContatto& circle = CircleOf(tap.Points->Item(2));
    // The circle gets a look of its own, so that a copy made with the standard red pen and hatched
    // brush would not pass.
    circle.PenColor = 0x00FF00;
    circle.PenWidth = 2;
    circle.BrushStyle = bsSolid;
    for (TFigure* figure : std::initializer_list<TFigure*>{&symbol, &circle}) {
        const QByteArray bytes = RecordOf(*figure);
        TMemoryStream stream(bytes);
        std::unique_ptr<TFigure> copy = TFigure::ReadFigure(stream, Cad->LayerAt(0), Cad.get(), true);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ClassName(), figure->ClassName());
        // The bytes are equal although the two figures have different UIDs, so the UID is not part
        // of this record.
        EXPECT_EQ(RecordOf(*copy), bytes) << figure->ClassName().toStdString();
        EXPECT_EQ(ExtentOf(*copy), ExtentOf(*figure));
        EXPECT_TRUE(dynamic_cast<TUIDCarrier*>(copy.get())); // a new figure with a UID of its own
        EXPECT_NE(GetUID(*copy), GetUID(*figure));
    }
}

TEST_F(DeviceSymbolTest, AnImageOfADeviceSymbolPlacesADeviceSymbolAndADamagedOneNothing) {
    std::unique_ptr<TMSImmagine> image = MakeDeviceSymbol(*Cad, 80, 60, 500, 700);
    // Top comes before left in this call: 120 and 40 give the extent from (40, 120) to (40 + 80,
    // 120 + 60) = (120, 180).
    TFigure* placed = PlaceSymbolBlock(*image, slBase, *Cad, 120, 40);
    auto* symbol = dynamic_cast<TPCDispositivo*>(placed);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(ExtentOf(*symbol), (TRect{40, 120, 120, 180}));
    EXPECT_EQ(symbol->MemberCount(), 2);

    const int figures = Cad->FigureCount();
    // Cut near the start, in the middle and one byte short of the end. Each must raise before any
    // figure reaches the drawing.
    for (int64_t cut : {int64_t(10), image->Size() / 2, image->Size() - 1}) {
        TMSImmagine damaged;
        damaged.Bytes() = image->Bytes().left(qsizetype(cut));
        EXPECT_THROW(PlaceSymbolBlock(damaged, slBase, *Cad, 0, 0), EStreamError) << cut;
        EXPECT_EQ(Cad->FigureCount(), figures) << cut;
    }
}

// Devices of one article placed while the drawing reuses what it read: each symbol is an exact
// copy of the one read (same record but for the name, which carries the handle), with its own
// UID, handle and no device; the catalogue's image keeps its position; damaged bytes still
// raise with the drawing unchanged, and the reuse ends with what was read forgotten.
TEST_F(DeviceSymbolTest, SymbolsPlacedWhileReadSymbolsAreReusedEqualSymbolsReadEachTime) {
    std::unique_ptr<TMSImmagine> image = MakeDeviceSymbol(*Cad, 80, 60, 500, 700);
    // A position other than the start, so that it shows if placing the symbol leaves the
    // catalogue's image at another place.
    image->SetPosition(5);
    // The name ends in the handle, which differs for each figure, so it is blanked while the
    // record is written and then put back for the name check further on.
    auto recordOf = [](TDeviceSymbol* symbol) {
        EXPECT_NE(symbol, nullptr);
        TFigure& figure = symbol->Figure();
        const QString name = figure.Name();
        figure.SetName(QString());
        const QByteArray bytes = RecordOf(figure);
        figure.SetName(name);
        return bytes;
    };
    // Placed before reuse is switched on, as the reference the reused symbols are compared with.
    // Unlike PlaceSymbolBlock, this call takes left before top.
    TDeviceSymbol* readOnce = Cad->PlaceSymbol(*image, 40, 120);
    const QByteArray expected = recordOf(readOnce);

    Cad->ReuseReadSymbols(true);
    std::vector<TDeviceSymbol*> reused;
    for (int32_t x : {40, 400, 40})
        reused.push_back(Cad->PlaceSymbol(*image, x, 120));
    EXPECT_EQ(image->Position(), 5);
    // The record holds coordinates, so the symbol placed at 400 is brought to 400 - 360 = 40,
    // where the others stand. It also shows that moving one copy leaves the others alone.
    reused[1]->Figure().MoveBy(-360, 0);
    for (TDeviceSymbol* symbol : reused) {
        EXPECT_EQ(recordOf(symbol).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
        EXPECT_EQ(symbol->Device(), nullptr);
        EXPECT_EQ(symbol->Figure().Name(),
                  static_cast<TBlock&>(symbol->Figure()).BlockName + QString::number(symbol->Figure().Handle()));
        EXPECT_NE(GetUID(symbol->Figure()), GetUID(readOnce->Figure()));
    }
    // The copies must differ from each other too, not just from the symbol read first.
    EXPECT_NE(GetUID(reused[0]->Figure()), GetUID(reused[2]->Figure()));
    EXPECT_NE(reused[0]->Figure().Handle(), reused[2]->Figure().Handle());

    const int figures = Cad->FigureCount();
    TMSImmagine damaged;
    // Reuse is still on here: half of an image already read must be seen as different bytes and
    // fail, not be answered with the symbol kept from the whole one.
    damaged.Bytes() = image->Bytes().left(image->Bytes().size() / 2);
    EXPECT_THROW(Cad->PlaceSymbol(damaged, 0, 0), EStreamError);
    EXPECT_EQ(Cad->FigureCount(), figures);
    Cad->ReuseReadSymbols(false);
    EXPECT_EQ(recordOf(Cad->PlaceSymbol(*image, 40, 120)), expected);
}

// A sheet's device list written with its figures, read back and rebuilt on another drawing
// (symbol placed at the stored corner, circles, UIDs, label), written again: the same bytes.
TEST_F(DeviceSymbolTest, DeviceRecordsOfPlacedDevicesRoundTripByteForByte) {
    TDispositivo& tap = Place(MakeTap, 300, 400);
    TDispositivo& mixer = Place(MakeMixer, 605, 410);
    tap.CreateLabel(Settings.Settings.FontLabelDispositivi, slText, *Cad);
    tap.Transform(stTurnLeft, true);
    // Together with the turn and the mirror, this move gives the records a turned device, a
    // mirrored one and a label away from its usual place, so that values lost on the way would
    // change the bytes.
    tap.DeviceLabel->TextFigure->Figure().MoveBy(15, -10);
    mixer.Transform(stMirrorHorizontal, true);

    for (bool withUIDs : {false, true}) {
        TMemoryStream first;
        Sheet.Devices.SaveToStream(first, true, withUIDs);

        // The new sheet and drawing point to each other, one through the constructor and the other
        // through Cad, before any device is added.
        TFakeSheet otherSheet;
        TJCad other(nullptr, nullptr, nullptr, &otherSheet);
        other.SetVerticalZero(vzTop);
        otherSheet.Cad = &other;
        // Writing left the position at the end, so reading has to go back to the start.
        first.SetPosition(0);
        // The devices read here serve as holders of the stored values. Each is used to fill a
        // newly made device of the right class on the other sheet.
        std::unique_ptr<TListDispositivi> loaded = TListDispositivi::LoadFromStream(first);
        ASSERT_EQ(loaded->Count(), 2);
        for (int i = 0; i < loaded->Count(); ++i) {
            TDispositivo& holder = loaded->Item(i);
            // The classes go by position: the tap was placed first and the mixer second.
            std::unique_ptr<TDispositivo> device =
                i == 0 ? MakeTap(&otherSheet.Devices) : MakeMixer(&otherSheet.Devices);
            TDispositivo& placed = otherSheet.Devices.Add(std::move(device));
            // The stored corner is passed as Y, then X, because the call takes top before left.
            auto* symbol =
                dynamic_cast<TPCDispositivo*>(PlaceSymbolBlock(*Image, 0, other, holder.Y, holder.X));
            ASSERT_NE(symbol, nullptr);
            // Symbol and device are linked in both directions before the circles are made and the
            // orientation is applied.
            symbol->SetDevice(&placed);
            placed.SymbolFigure = symbol;
            symbol->CreateContactPointFigures(*placed.Points);
            placed.DeviceNumber = holder.DeviceNumber;
            auto params = holder.GetParams();
            placed.SetParams(*params);
            // Turns and mirror arrive with the parameters, so this comes after SetParams. It also
            // needs the circles to exist, since they have to turn with the symbol that was just
            // placed unturned.
            placed.ApplyOrientation();
            placed.AttachLabelFigure(slText, other);
            // Done last, once the symbol, the circles and the label's text exist to receive their
            // stored UIDs.
            placed.RestoreUIDs(holder);
        }
        TMemoryStream second;
        otherSheet.Devices.SaveToStream(second, true, withUIDs);
        EXPECT_EQ(second.Bytes(), first.Bytes()) << (withUIDs ? "with UIDs" : "without UIDs");
        // Frees the figures while the devices of the other sheet still exist, so that they let go
        // of their links before either goes out of scope.
        other.Clear(0);
    }
}

} // namespace
