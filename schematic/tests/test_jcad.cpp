// The sheet's drawing: its layers, working modes, read-only state and pan mode, grid and
// work-area rules, selection helpers, scrolling to a figure, status texts, page set-up, and
// the hidden renderer without a sheet.

#include "Formatting.h"
#include "Impostazioni.h"
#include "SheetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drives one TJCad per test through its public calls and reads back its state, with no window on
// screen and a fake sheet that records what the drawing asks of it. SetUp builds the drawing
// afresh, so no test depends on another, and SelectTwoFigures gives a known selection to tests
// that expect it to be cleared. Most tests run a table of cases in a loop on the same drawing, so
// a case starts from what the one before left behind, and the order of the rows matters where
// modes or layers change. Two tests build drawings without sheet or panels, the way the hidden
// renderer does.
class JCadTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        RegisterMarkedClasses();
        // The constructor takes the y panel before the x panel. Swapping them still compiles, and
        // only the texts checked in StatusTexts would show it.
        Cad = std::make_unique<TJCad>(nullptr, &YPanel, &XPanel, &Sheet);
        Cad->SetVerticalZero(vzTop);
    }

    // Figures on the port layer and the draw layer, both selected.
    void SelectTwoFigures() {
        // With another layer active, SelectFigures would skip figures that are not on it. Layer 0
        // accepts figures of any layer, even hidden ones, which both layers used here are in a new
        // drawing.
        Cad->SetActiveLayer(slBase);
        // Each call adds a new pair, and the two pointers then refer to the latest one. Earlier
        // pairs stay in the drawing.
        OnPorts = AddLine(*Cad, slPuntiContatto, 0, 0, 10, 10);
        OnDraw = AddLine(*Cad, slDraw, 20, 20, 30, 30);
        Cad->SelectFigures({OnPorts, OnDraw});
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(OnPorts->Selected && OnDraw->Selected);
    }

    // The drawing holds pointers to the panels and the sheet. Members are destroyed in reverse
    // order of declaration, so Cad must stay declared after them to go first.
    TStatusPanel XPanel, YPanel;
    TFakeSheet Sheet;
    std::unique_ptr<TJCad> Cad;
    TMarkedLine* OnPorts = nullptr;
    TMarkedLine* OnDraw = nullptr;
};

// A layer's number is its position in this table, and GetLayerNbr must find the same number from
// the name. The other tests rely on this numbering, for instance 1 for the ports and 8 for the
// free lines.
TEST_F(JCadTest, ANewSheetDrawingHasNineLayersAllButTheFirstHidden) {
    const char* names[] = {"Base Layer", "PuntiContatto", "Nodi",     "Text", "ProgressiveID",
                           "TestPoint",  "Sfondo",        "TextDraw", "Draw"};
    // Stops the test on a mismatch, because the loop indexes the table of names with the same
    // count. A new layer needs its name here as well.
    ASSERT_EQ(Cad->LayerCount(), SheetLayerCount);
    for (int n = 0; n < SheetLayerCount; ++n) {
        EXPECT_EQ(Cad->LayerAt(n)->Name(), QString::fromLatin1(names[n]));
        EXPECT_EQ(Cad->LayerAt(n)->ViewState, n == 0 ? vsVisible : vsUnVisible) << n;
        EXPECT_EQ(Cad->GetLayerNbr(QString::fromLatin1(names[n])), n);
    }
    EXPECT_EQ(Cad->ActiveLayer(), 0);
    EXPECT_EQ(Cad->GetWorkMode(), swmSelection);
    EXPECT_FALSE(Cad->IsReadOnly());
    EXPECT_FALSE(Cad->PanMode());
    EXPECT_FALSE(Cad->HasSelection);
    EXPECT_EQ(Cad->DragState, dsIdle);
    EXPECT_EQ(Cad->ClickCount, 0);
    EXPECT_TRUE(Cad->MouseCommands);
    EXPECT_FALSE(Cad->PanelVisible()); // the button bar is hidden
    EXPECT_EQ(Cad->Surface().Cursor(), crCross);
    EXPECT_EQ(Cad->GridStep(), 50);
    EXPECT_TRUE(Sheet.RequestedModes.empty()); // construction reports nothing
}

// The constructor reads the step through the global settings pointer. 70 differs from the 50 a new
// drawing has in the test above, so the value can only come from these settings.
TEST_F(JCadTest, TheGridStepComesFromTheSettings) {
    const TListValuta currencies;
    TImpostazioniGenerali settings(currencies);
    settings.GridStep = 70;
    TImpostazioniGenerali* saved = Impostazioni;
    Impostazioni = &settings;
    TJCad cad(nullptr, nullptr, nullptr, nullptr);
    // Put back before the check, since the settings are a local object and later tests must not
    // find a pointer to it. The step still reads 70 afterwards, which shows that the drawing took
    // its own copy when it was built.
    Impostazioni = saved;
    EXPECT_EQ(cad.GridStep(), 70);
}

// The modes that draw use mouse mode 4 and name a figure class as tool; selection and calculation
// use 0 and "None". The port layer shows in cable and calculation mode and is hidden in the other
// three.
TEST_F(JCadTest, EachWorkingModeSetsMouseToolCursorPortLayerAndActiveLayer) {
    std::unique_ptr<TMSImmagine> symbol = MakeSymbol(*Cad, QStringLiteral("Amp"), 100, 100);
    // Device mode takes its symbol from the project, so this must be set before the loop reaches
    // that row.
    Sheet.ProjectObject.Symbol = symbol.get();
    struct TCase {
        TSheetWorkMode Mode;
        uint8_t MouseMode;
        const char* Tool;
        TCursor Cursor;
        uint8_t PortLayer;
        int ActiveLayer;
    };
    // Modes come up more than once with different predecessors, so that nothing survives from the
    // mode before. Calculation, for example, follows free line once and device once, and must show
    // the port layer again each time.
    const TCase cases[] = {
        {swmCable, 4, "TPCSegmento", crCross, vsVisible, 0},
        {swmSelection, 0, "None", crCross, vsUnVisible, 0},
        {swmFreeLine, 4, "TPCLine", crCross, vsUnVisible, 8},
        {swmCalculation, 0, "None", crCross, vsVisible, 1},
        {swmDevice, 4, "TPCDispositivo", crNoPointer, vsUnVisible, 0},
        {swmCalculation, 0, "None", crCross, vsVisible, 1},
        {swmCable, 4, "TPCSegmento", crCross, vsVisible, 0},
        {swmFreeLine, 4, "TPCLine", crCross, vsUnVisible, 8},
        {swmSelection, 0, "None", crCross, vsUnVisible, 0},
    };
    for (const TCase& c : cases) {
        // Also sets the active layer back to 0. A 0 in the last column therefore means that the
        // mode leaves the layer alone, while free line moves to 8 and calculation to 1.
        SelectTwoFigures();
        // Click count, drag state and tool figure are given values of an unfinished action, so
        // that the reset by SetWorkMode can be seen.
        Cad->ClickCount = 2;
        Cad->DragState = dsRubberBand;
        Cad->ToolFigure = TFigure::RubberForShapeKind(skLine, 0, 0);
        Cad->SetWorkMode(c.Mode);
        EXPECT_EQ(Cad->GetWorkMode(), c.Mode);
        EXPECT_EQ(Cad->MouseMode(), c.MouseMode) << c.Mode;
        EXPECT_EQ(Cad->ToolClassName, QString::fromLatin1(c.Tool)) << c.Mode;
        EXPECT_EQ(Cad->Surface().Cursor(), c.Cursor) << c.Mode;
        EXPECT_EQ(Cad->LayerAt(slPuntiContatto)->ViewState, c.PortLayer) << c.Mode;
        EXPECT_EQ(Cad->ActiveLayer(), c.ActiveLayer) << c.Mode;
        // Every mode change clears every selection and resets the tool.
        EXPECT_FALSE(OnPorts->Selected) << c.Mode;
        EXPECT_FALSE(OnDraw->Selected) << c.Mode;
        EXPECT_FALSE(Cad->HasSelection) << c.Mode;
        EXPECT_EQ(Cad->ClickCount, 0) << c.Mode;
        EXPECT_EQ(Cad->DragState, dsIdle) << c.Mode;
        EXPECT_EQ(Cad->ToolFigure, nullptr) << c.Mode;
    }
    // Changing the mode of an editable drawing asks nothing of the sheet. Requests go out only in
    // the read-only cases tested below.
    EXPECT_TRUE(Sheet.RequestedModes.empty());

    // The list view has no tool: the drawing keeps its mode.
    Cad->SetWorkMode(swmCable);
    Cad->SetWorkMode(swmList);
    EXPECT_EQ(Cad->GetWorkMode(), swmCable);
    EXPECT_EQ(Cad->ToolClassName, QStringLiteral("TPCSegmento"));
}

TEST_F(JCadTest, TheDeviceModeBuildsAGhostOfTheChosenSymbol) {
    std::unique_ptr<TMSImmagine> symbol = MakeSymbol(*Cad, QStringLiteral("Amp"), 300, 400);
    Sheet.ProjectObject.Symbol = symbol.get();
    // Left-overs of an earlier ghost: shown, turned and mirrored. A new ghost must start with all
    // three cleared, or the next symbol would appear in the orientation of the last one.
    Cad->GhostShown = true;
    Cad->GhostTurns = 3;
    Cad->GhostMirror = 4;
    const int figures = Cad->FigureCount();
    Cad->SetWorkMode(swmDevice);
    ASSERT_NE(Cad->Ghost(), nullptr);
    // The ghost is 60 wide and 40 high and starts at (0, 0), whatever the 300 and 400 given to
    // MakeSymbol.
    EXPECT_EQ(ExtentOf(*Cad->Ghost()), (TRect{0, 0, 60, 40})); // top-left at the origin
    EXPECT_FALSE(Cad->Ghost()->Finished);                      // drawn in XOR
    EXPECT_EQ(Cad->Ghost()->Drawing, nullptr);
    EXPECT_FALSE(Cad->GhostShown);
    EXPECT_EQ(Cad->GhostTurns, 0);
    EXPECT_EQ(Cad->GhostMirror, 0);
    EXPECT_EQ(Cad->FigureCount(), figures); // the ghost is not a figure of the drawing

    // Without a chosen item there is no ghost.
    Sheet.ProjectObject.Symbol = nullptr;
    // The drawing is already in device mode. Setting the same mode again is not skipped: it
    // rebuilds the ghost from the current choice, and here that removes it.
    Cad->SetWorkMode(swmDevice);
    EXPECT_EQ(Cad->Ghost(), nullptr);

    // A damaged symbol is reported and leaves the drawing in its mode.
    Cad->SetWorkMode(swmCable);
    TMSImmagine damaged;
    // Only the first 20 bytes of a good symbol, so reading it runs out of data.
    damaged.Bytes() = symbol->Bytes().left(20);
    Sheet.ProjectObject.Symbol = &damaged;
    // The symbol has to be read before mode, tool or layers change; otherwise the exception would
    // leave the drawing between two modes.
    EXPECT_THROW(Cad->SetWorkMode(swmDevice), EStreamError);
    EXPECT_EQ(Cad->GetWorkMode(), swmCable);
    EXPECT_EQ(Cad->ToolClassName, QStringLiteral("TPCSegmento"));
    EXPECT_EQ(Cad->LayerAt(slPuntiContatto)->ViewState, vsVisible);
}

TEST_F(JCadTest, AReadOnlyDrawingRefusesTheEditingModes) {
    Cad->SetWorkMode(swmCalculation);
    // Turning read-only on sends the request for selection mode and one notice by itself, even
    // from calculation, which a read-only drawing accepts.
    Cad->SetReadOnly(true);
    EXPECT_TRUE(Cad->IsReadOnly());
    EXPECT_EQ(Sheet.RequestedModes, std::vector<TSheetWorkMode>{swmSelection});
    EXPECT_EQ(Sheet.ProjectObject.WorkModeNotices, 1);

    struct TCase {
        TSheetWorkMode Mode;
        bool Accepted;
    };
    // The last row repeats the refusal of device mode after calculation was accepted, so the mode
    // to be kept is a different one from that of the first rows.
    const TCase cases[] = {{swmDevice, false},   {swmCable, false},      {swmFreeLine, false},
                           {swmSelection, true}, {swmCalculation, true}, {swmDevice, false}};
    for (const TCase& c : cases) {
        const TSheetWorkMode before = Cad->GetWorkMode();
        const QString tool = Cad->ToolClassName;
        // The fake sheet keeps adding to its records, so they are emptied before each case to
        // count one call at a time.
        Sheet.RequestedModes.clear();
        Sheet.ProjectObject.WorkModeNotices = 0;
        Cad->SetWorkMode(c.Mode);
        if (c.Accepted) {
            EXPECT_EQ(Cad->GetWorkMode(), c.Mode);
            EXPECT_TRUE(Sheet.RequestedModes.empty()) << c.Mode;
            EXPECT_EQ(Sheet.ProjectObject.WorkModeNotices, 0) << c.Mode;
        } else {
            // A refusal leaves mode and tool as they were. The drawing does not switch to
            // selection on its own; it asks the sheet for that mode and sends one notice.
            EXPECT_EQ(Cad->GetWorkMode(), before) << c.Mode;
            EXPECT_EQ(Cad->ToolClassName, tool) << c.Mode;
            EXPECT_EQ(Sheet.RequestedModes, std::vector<TSheetWorkMode>{swmSelection}) << c.Mode;
            EXPECT_EQ(Sheet.ProjectObject.WorkModeNotices, 1) << c.Mode;
        }
    }

    // Read-only drawings change no selection either.
    TMarkedLine* line = AddLine(*Cad, slBase, 0, 0, 10, 10);
    Cad->SelectFigure(line);
    Cad->SelectAllVisible();
    EXPECT_FALSE(line->Selected);
    // Paper, orientation and zero margins are all valid here, so the refusal comes from the
    // read-only state alone.
    EXPECT_FALSE(Cad->ApplyPageSetup(plA4, poPortrait, 0, 0, 0, 0, 0, 0));

    Cad->SetReadOnly(false);
    Cad->SetWorkMode(swmCable);
    EXPECT_EQ(Cad->GetWorkMode(), swmCable);
}

// Pan mode lies over the working mode: GetWorkMode keeps its answer while mouse mode, tool and
// cursor are replaced. Leaving pan mode sets the working mode's values up again.
TEST_F(JCadTest, PanModeAndBackRestoresTheWorkingMode) {
    std::unique_ptr<TMSImmagine> symbol = MakeSymbol(*Cad, QStringLiteral("Amp"), 0, 0);
    Sheet.ProjectObject.Symbol = symbol.get();
    struct TCase {
        TSheetWorkMode Mode;
        uint8_t MouseMode;
        const char* Tool;
        TCursor Cursor;
        uint8_t PortLayer;
        int ActiveLayer;
    };
    const TCase cases[] = {
        {swmSelection, 0, "None", crCross, vsUnVisible, 0},
        {swmCable, 4, "TPCSegmento", crCross, vsVisible, 0},
        {swmDevice, 4, "TPCDispositivo", crNoPointer, vsUnVisible, 0},
        {swmFreeLine, 4, "TPCLine", crCross, vsUnVisible, 8},
        {swmCalculation, 0, "None", crCross, vsVisible, 1},
    };
    for (const TCase& c : cases) {
        Cad->SetWorkMode(c.Mode);
        // The text layer is no mode's own layer, so after panning it shows which modes choose a
        // layer. Cable comes back with the text layer still active, free line with 8.
        Cad->SetActiveLayer(slText);
        Cad->ClickCount = 1;
        Cad->SetPanMode(true);
        EXPECT_TRUE(Cad->PanMode());
        EXPECT_EQ(Cad->MouseMode(), 0) << c.Mode;
        EXPECT_EQ(Cad->ToolClassName, QStringLiteral("None")) << c.Mode;
        EXPECT_EQ(Cad->Surface().Cursor(), crPanning) << c.Mode;
        EXPECT_EQ(Cad->ClickCount, 0) << c.Mode;
        EXPECT_EQ(Cad->GetWorkMode(), c.Mode);

        // Turned while panning, to show that leaving pan mode builds a new ghost in device mode
        // instead of keeping the old turns.
        Cad->GhostTurns = 2;
        Cad->SetPanMode(false);
        EXPECT_FALSE(Cad->PanMode());
        EXPECT_EQ(Cad->MouseMode(), c.MouseMode) << c.Mode;
        EXPECT_EQ(Cad->ToolClassName, QString::fromLatin1(c.Tool)) << c.Mode;
        EXPECT_EQ(Cad->Surface().Cursor(), c.Cursor) << c.Mode;
        EXPECT_EQ(Cad->LayerAt(slPuntiContatto)->ViewState, c.PortLayer) << c.Mode;
        // Only the free-line mode and the calculation view choose their layer again.
        EXPECT_EQ(Cad->ActiveLayer(), c.ActiveLayer == 0 ? int(slText) : c.ActiveLayer) << c.Mode;
        if (c.Mode == swmDevice) {
            EXPECT_NE(Cad->Ghost(), nullptr);
            EXPECT_EQ(Cad->GhostTurns, 0);
        }
    }
}

// The selection goes both when a layer is shown and when it is hidden, and on every layer: OnPorts
// lies on the port layer, which none of these setters touches.
TEST_F(JCadTest, LayerVisibilitySettersClearTheSelectionFirst) {
    using TSetter = void (TJCad::*)(bool);
    struct TCase {
        TSetter Setter;
        int Layer;
    };
    const TCase cases[] = {
        {&TJCad::SetNodeLayerVisible, slNodi},           {&TJCad::SetTextLayerVisible, slText},
        {&TJCad::SetTestPointLayerVisible, slTestPoint}, {&TJCad::SetBackgroundLayerVisible, slSfondo},
        {&TJCad::SetTextDrawLayerVisible, slTextDraw},   {&TJCad::SetDrawLayerVisible, slDraw},
    };
    for (const TCase& c : cases) {
        SelectTwoFigures();
        (Cad.get()->*c.Setter)(true);
        EXPECT_EQ(Cad->LayerAt(c.Layer)->ViewState, vsVisible) << c.Layer;
        EXPECT_FALSE(OnPorts->Selected || OnDraw->Selected) << c.Layer;
        EXPECT_FALSE(Cad->HasSelection);
        // The first setter call cleared the selection, so hiding needs a new one to have something
        // to clear.
        SelectTwoFigures();
        (Cad.get()->*c.Setter)(false);
        EXPECT_EQ(Cad->LayerAt(c.Layer)->ViewState, vsUnVisible) << c.Layer;
        EXPECT_FALSE(OnPorts->Selected || OnDraw->Selected) << c.Layer;
        // Once hidden again, the layer must leave the drawing as a new one is: every layer but the
        // base layer hidden. This catches a setter that also shows a neighbour.
        for (int n = 0; n < SheetLayerCount; ++n)
            if (n != c.Layer && n != 0) {
                EXPECT_EQ(Cad->LayerAt(n)->ViewState, vsUnVisible) << n;
            }
    }
}

// Button 1 switches the ruler and button 2 the grid. Each button's down state follows the
// property, whichever way the property was changed.
TEST_F(JCadTest, GridRulerAndTheirButtons) {
    Cad->SetGridShown(false);
    EXPECT_FALSE(Cad->Grids());
    EXPECT_FALSE(Cad->GridButtonDown());
    Cad->SetRulerShown(false);
    EXPECT_FALSE(Cad->RulerVisible());
    EXPECT_FALSE(Cad->RulerButtonDown());
    Cad->ToolButtonClick(1);
    EXPECT_TRUE(Cad->RulerVisible());
    EXPECT_TRUE(Cad->RulerButtonDown());
    EXPECT_FALSE(Cad->GridButtonDown());
    Cad->ToolButtonClick(2);
    EXPECT_TRUE(Cad->Grids());
    EXPECT_TRUE(Cad->GridButtonDown());
    Cad->SetGrids(false); // any change of the property moves the button
    EXPECT_FALSE(Cad->GridButtonDown());
    // Button 3 belongs to neither. The grid was just turned off and the ruler is on, and both stay
    // so.
    Cad->ToolButtonClick(3);
    EXPECT_FALSE(Cad->Grids());
    EXPECT_TRUE(Cad->RulerVisible());
}

// The step here is a fixed 5, independent of the drawing's GridStep. The remainder is dropped, not
// rounded: 9 becomes 5, and -4 becomes 0 rather than -5. The extreme values must not overflow:
// 2147483647 loses 2 and -2147483648 gains 3.
TEST_F(JCadTest, SnapPointToGrid5TruncatesTowardZero) {
    struct TCase {
        int32_t X, Y, SnappedX, SnappedY;
    };
    const TCase cases[] = {{12, -7, 10, -5},   {4, 4, 0, 0},
                           {-4, -5, 0, -5},    {5, 9, 5, 5},
                           {-11, 14, -10, 10}, {INT32_MAX, INT32_MIN, 2147483645, -2147483645}};
    for (const TCase& c : cases) {
        int32_t x = c.X, y = c.Y;
        SnapPointToGrid5(x, y);
        EXPECT_EQ(x, c.SnappedX) << c.X;
        EXPECT_EQ(y, c.SnappedY) << c.Y;
    }
}

// The edges belong to the area, so x may be 0 to 1000 and y 0 to 800. NoSnap only turns off the
// grid of 5: (12, 13) stays as it is, but 1003 is still brought back to 1000.
TEST_F(JCadTest, ClampPointToWorkArea) {
    Cad->SetWorkWidth(1000);
    Cad->SetWorkHeight(800);
    struct TCase {
        int32_t X, Y;
        bool NoSnap;
        int32_t ClampedX, ClampedY;
    };
    const TCase cases[] = {
        {12, 13, false, 10, 10},      {12, 13, true, 12, 13},      {-3, -20, false, 0, 0},
        {1003, 804, true, 1000, 800}, {999, 799, false, 995, 795}, {2000, -1, false, 1000, 0},
    };
    for (const TCase& c : cases) {
        int32_t x = c.X, y = c.Y;
        Cad->ClampPointToWorkArea(x, y, c.NoSnap);
        EXPECT_EQ(x, c.ClampedX) << c.X << "," << c.Y;
        EXPECT_EQ(y, c.ClampedY) << c.X << "," << c.Y;
    }
}

// The figure is shifted as a whole and keeps its size. KeepPosition only prevents the snap of its
// top-left corner to the grid of 5; a figure outside the area is moved in either case, as the box
// at -25 shows.
TEST_F(JCadTest, KeepFigureInWorkArea) {
    Cad->SetWorkWidth(1000);
    Cad->SetWorkHeight(500);
    struct TCase {
        const char* Name;
        TRect Box;
        bool KeepPosition;
        TRect Expected;
    };
    // A box from -10 to 1030 is 1040 wide and cannot fit into 1000. Its right edge ends at 1000,
    // which leaves the left one at -40. The same on y: 550 high in 500, so the top ends at -50.
    const TCase cases[] = {
        {"inside, on the grid", {100, 100, 200, 150}, false, {100, 100, 200, 150}},
        {"inside, snapped to the grid", {103, 108, 203, 158}, false, {100, 105, 200, 155}},
        {"inside, position kept", {103, 108, 203, 158}, true, {103, 108, 203, 158}},
        {"left of the area", {-40, 10, 60, 20}, false, {0, 10, 100, 20}},
        {"above the area", {10, -25, 20, 75}, true, {10, 0, 20, 100}},
        {"beyond the right edge", {950, 10, 1030, 20}, false, {920, 10, 1000, 20}},
        {"beyond the bottom", {10, 480, 20, 520}, false, {10, 460, 20, 500}},
        {"both edges: the far side wins", {-10, 10, 1030, 20}, true, {-40, 10, 1000, 20}},
        {"both on y", {10, -20, 20, 530}, true, {10, -50, 20, 500}},
    };
    for (const TCase& c : cases) {
        TMarkedRectangle* box = AddBox(*Cad, slDraw, c.Box.Left, c.Box.Top, c.Box.Right, c.Box.Bottom);
        Cad->KeepFigureInWorkArea(*box, c.KeepPosition);
        EXPECT_EQ(ExtentOf(*box), c.Expected) << c.Name;
    }
}

TEST_F(JCadTest, SelectionMovesStayInsideTheWorkArea) {
    Cad->SetWorkWidth(1000);
    Cad->SetWorkHeight(500);
    TMarkedRectangle* a = AddBox(*Cad, slBase, 100, 100, 200, 150);
    TMarkedRectangle* b = AddBox(*Cad, slBase, 300, 120, 400, 300);
    Cad->SelectFigures({a, b}); // bounds (100, 100)-(400, 300)
    struct TCase {
        int32_t Dx, Dy;
        bool CanMove;
    };
    // In an area of 1000 by 500 the bounds can go 100 left or up, 600 right (1000 - 400) and 200
    // down (500 - 300). One unit more is refused.
    const TCase moves[] = {{0, 0, true},     {-100, -100, true}, {-101, 0, false},
                           {600, 200, true}, {601, 0, false},    {0, 201, false}};
    for (const TCase& c : moves)
        EXPECT_EQ(Cad->CanMoveSelection(c.Dx, c.Dy), c.CanMove) << c.Dx << "," << c.Dy;

    struct TClamp {
        int32_t X, Y;
        bool NoSnap;
        int32_t ExpectedX, ExpectedY;
    };
    // The move starts at (150, 120).
    const TClamp clamps[] = {
        {160, 130, true, 160, 130},   {163, 137, false, 160, 135}, {0, 0, true, 50, 20},
        {2000, 2000, true, 750, 320}, {-999, 999, false, 50, 320},
    };
    for (const TClamp& c : clamps) {
        int32_t x = c.X, y = c.Y;
        // The start is passed with y before x, unlike the point itself. Both are plain integers,
        // so the compiler would not notice a swap.
        Cad->ClampSelectionMove(x, y, c.NoSnap, 120, 150);
        EXPECT_EQ(x, c.ExpectedX) << c.X << "," << c.Y;
        EXPECT_EQ(y, c.ExpectedY) << c.X << "," << c.Y;
        // Ties the two methods together: whatever the clamp returns must be a move that
        // CanMoveSelection accepts.
        EXPECT_TRUE(Cad->CanMoveSelection(x - 150, y - 120));
    }

    // One figure's extent: the ghost's top-left corner is its own start.
    int32_t x = 980, y = 490;
    Cad->ClampFigureMove(*a, x, y, true, 100, 100);
    EXPECT_EQ(x, 900);
    EXPECT_EQ(y, 450);
}

TEST_F(JCadTest, DrawingBoundsAlwaysHoldTheOrigin) {
    // Start values of 1 show that all four results are written even for an empty drawing. Mind the
    // order of the arguments: right, bottom, top, left.
    int32_t right = 1, bottom = 1, top = 1, left = 1;
    Cad->GetDrawingBounds(right, bottom, top, left);
    EXPECT_EQ((TRect{left, top, right, bottom}), (TRect{0, 0, 0, 0}));
    // The draw layer is hidden in a new drawing, yet its figures count for the bounds. Left and
    // top stay 0 although the box starts at (100, 200), because the origin is included.
    AddBox(*Cad, slDraw, 100, 200, 300, 400);
    Cad->GetDrawingBounds(right, bottom, top, left);
    EXPECT_EQ((TRect{left, top, right, bottom}), (TRect{0, 0, 300, 400}));
    AddLine(*Cad, slText, -50, -60, 10, 10);
    Cad->GetDrawingBounds(right, bottom, top, left);
    EXPECT_EQ((TRect{left, top, right, bottom}), (TRect{-50, -60, 300, 400}));
}

// Selecting a figure takes no account of whether its layer is visible; the text and draw layers
// are hidden here. What counts is the active layer, where 0 stands for any.
TEST_F(JCadTest, SelectFigureReplacesTheSelectionOfTheActiveLayer) {
    TMarkedLine* onText = AddLine(*Cad, slText, 0, 0, 10, 10);
    TMarkedLine* onDraw = AddLine(*Cad, slDraw, 0, 0, 10, 10);
    TMarkedLine* other = AddLine(*Cad, slDraw, 50, 50, 60, 60);

    Cad->SelectFigure(onText); // active layer 0: any layer
    EXPECT_TRUE(onText->Selected);
    EXPECT_TRUE(onText->Anchor);
    EXPECT_TRUE(Cad->HasSelection);
    EXPECT_EQ(Cad->Selection(), std::vector<TFigure*>{onText});

    Cad->SelectFigure(onDraw); // replaces the selection
    EXPECT_FALSE(onText->Selected);
    EXPECT_TRUE(onDraw->Selected);
    EXPECT_TRUE(onDraw->Anchor);

    Cad->SetActiveLayer(slDraw);
    // The old selection is cleared before the layer is checked, so a refused figure leaves nothing
    // selected instead of the previous figure.
    Cad->SelectFigure(onText); // not on the active layer: not selected
    EXPECT_FALSE(onText->Selected);
    EXPECT_FALSE(onDraw->Selected);
    EXPECT_FALSE(Cad->HasSelection);

    // The text line is skipped because the draw layer is still active. The anchor goes to the
    // first figure accepted, not to the first in the list.
    Cad->SelectFigures({onText, onDraw, other});
    EXPECT_FALSE(onText->Selected);
    EXPECT_TRUE(onDraw->Selected);
    EXPECT_TRUE(onDraw->Anchor);
    EXPECT_TRUE(other->Selected);
    EXPECT_FALSE(other->Anchor); // only the first into an empty selection
    EXPECT_EQ(Cad->Selection().size(), 2u);

    Cad->DeselectAllLayers();
    EXPECT_FALSE(onDraw->Selected || other->Selected);
    EXPECT_FALSE(Cad->HasSelection);
    EXPECT_EQ(Cad->GripCount(), 0);
}

TEST_F(JCadTest, SelectAllVisibleSkipsHiddenLayers) {
    TMarkedLine* base = AddLine(*Cad, slBase, 0, 0, 10, 10);
    TMarkedLine* hidden = AddLine(*Cad, slText, 0, 0, 10, 10);
    TMarkedLine* greyed = AddLine(*Cad, slDraw, 0, 0, 10, 10);
    Cad->FlueLayer(slDraw); // hidden layers stay hidden
    // Greying works on a shown layer only, so the layer is shown first and then greyed.
    // SelectAllVisible counts a greyed layer as visible.
    Cad->ShowLayer(slDraw);
    Cad->FlueLayer(slDraw);
    Cad->SelectAllVisible();
    EXPECT_TRUE(base->Selected);
    EXPECT_FALSE(hidden->Selected);
    EXPECT_TRUE(greyed->Selected);
    EXPECT_TRUE(Cad->HasSelection);
}

TEST_F(JCadTest, FiguresOfLayer) {
    TMarkedLine* a = AddLine(*Cad, slNodi, 0, 0, 1, 1);
    AddLine(*Cad, slText, 0, 0, 1, 1);
    TMarkedLine* c = AddLine(*Cad, slNodi, 0, 0, 1, 1);
    // Figures come back in the order they were added. A number outside 0 to 8 gives an empty list,
    // not an error.
    EXPECT_EQ(Cad->FiguresOfLayer(slNodi), (std::vector<TFigure*>{a, c}));
    EXPECT_TRUE(Cad->FiguresOfLayer(slDraw).empty());
    EXPECT_TRUE(Cad->FiguresOfLayer(9).empty());
    EXPECT_TRUE(Cad->FiguresOfLayer(-1).empty());
}

TEST_F(JCadTest, ScrollToFigureCentresAFigureOutOfView) {
    Cad->SetClientSize(QSize(400, 300));
    Cad->SetWorkWidth(5000);
    Cad->SetWorkHeight(5000);
    // The positions below mean something only if both bars are there, so the test stops without
    // them.
    ASSERT_TRUE(Cad->HorizontalBarShown());
    ASSERT_TRUE(Cad->VerticalBarShown());
    const QSize surface = Cad->SurfaceSize();

    // Fully visible: nothing moves.
    TMarkedRectangle* near = AddBox(*Cad, slBase, 100, 100, 200, 200);
    Cad->ScrollToFigure(*near);
    EXPECT_EQ(Cad->HorizontalBar().Position(), 0);
    EXPECT_EQ(Cad->VerticalBar().Position(), 0);

    // Far away on both axes: its centre comes to the middle of the view.
    TMarkedRectangle* far = AddBox(*Cad, slBase, 3000, 2000, 3200, 2100);
    Cad->ScrollToFigure(*far);
    EXPECT_GT(Cad->HorizontalBar().Position(), 0);
    // The centre of the far box: (3000 + 3200) / 2 and (2000 + 2100) / 2. Converted to the screen
    // it must fall in the middle of the surface, with 3 pixels allowed for rounding.
    int32_t cx = 3100, cy = 2050;
    Cad->DrawingToScreen(cx, cy);
    EXPECT_NEAR(cx, surface.width() / 2, 3);
    EXPECT_NEAR(cy, surface.height() / 2, 3);

    // Out of view on x only: y stays.
    const int32_t vertical = Cad->VerticalBar().Position();
    int32_t left = 0, top = 0;
    // Gives the drawing coordinates of the view's top-left corner. The next box is placed just
    // below that height, so it is in view on y and far to the left on x.
    Cad->ScreenToDrawing(left, top);
    TMarkedRectangle* side = AddBox(*Cad, slBase, 100, top + 10, 150, top + 20);
    Cad->ScrollToFigure(*side);
    EXPECT_EQ(Cad->VerticalBar().Position(), vertical);
    EXPECT_EQ(Cad->HorizontalBar().Position(), 0); // below 0 becomes 0
}

TEST_F(JCadTest, StatusTexts) {
    Cad->ShowPositionStatus(1250, -40);
    EXPECT_EQ(XPanel.Text(), QStringLiteral(" x: 1250"));
    EXPECT_EQ(YPanel.Text(), QStringLiteral(" y: -40"));
    Cad->SetRulerSystem(rsWhitworth);
    // Under rsWhitworth the value is divided by 100 and by 2.54: 254 gives 1.00 and 1000 gives
    // 3.94. Under the ruler system before, the number was shown unchanged.
    Cad->ShowPositionStatus(254, 1000);
    EXPECT_EQ(XPanel.Text(), QStringLiteral(" x: ") + FormatFloat(QStringLiteral("0.00"), 1.0));
    EXPECT_EQ(YPanel.Text(),
              QStringLiteral(" y: ") + FormatFloat(QStringLiteral("0.00"), 1000 / 100.0 / 2.54));
    Cad->ClearPositionStatus();
    EXPECT_TRUE(XPanel.Text().isEmpty());
    EXPECT_TRUE(YPanel.Text().isEmpty());

    Cad->SetStatusText(QStringLiteral("Ready"));
    EXPECT_EQ(Cad->StatusField(2).Text(), QStringLiteral("Ready"));
    Cad->Refresh(); // the drawing's refresh clears the status text
    EXPECT_TRUE(Cad->StatusField(2).Text().isEmpty());
}

TEST_F(JCadTest, ApplyPageSetupTakesTheMarginsOffTheOrientedPaper) {
    struct TCase {
        const char* Name;
        TPageOrient Before;
        // Custom height comes before custom width, while the expected width comes before the
        // height. In landscape the two custom sizes change places: height 3000 and width 1000 give
        // an area 3000 wide and 1000 high.
        int32_t Paper, Orientation, M1, M2, M3, M4, CustomHeight, CustomWidth;
        int32_t Width, Height;
    };
    // For A4 landscape with uneven margins the paper is 2970 by 2100, so the area is 2970 - 30 -
    // 40 = 2900 wide and 2100 - 10 - 20 = 2070 high. The first two rows differ only in the
    // orientation before, which must not affect the result.
    const TCase cases[] = {
        {"A4 landscape, even margins", poPortrait, plA4, poLandscape, 150, 150, 150, 150, 0, 0, 2670, 1800},
        {"A4 landscape from landscape", poLandscape, plA4, poLandscape, 150, 150, 150, 150, 0, 0, 2670, 1800},
        // Margins 1 and 2 come off the height, 3 and 4 off the width of the oriented paper.
        {"A4 landscape, uneven margins", poPortrait, plA4, poLandscape, 10, 20, 30, 40, 0, 0, 2900, 2070},
        {"A4 portrait from landscape", poLandscape, plA4, poPortrait, 10, 20, 30, 40, 0, 0, 2030, 2940},
        {"A3 portrait, no margins", poPortrait, plA3, poPortrait, 0, 0, 0, 0, 0, 0, 2970, 4210},
        {"A6 landscape", poPortrait, plA6, poLandscape, 0, 0, 0, 0, 0, 0, 1050, 740},
        {"custom portrait", poLandscape, plCustom, poPortrait, 100, 0, 0, 50, 3000, 1000, 950, 2900},
        {"custom landscape", poPortrait, plCustom, poLandscape, 0, 0, 0, 0, 3000, 1000, 3000, 1000},
    };
    for (const TCase& c : cases) {
        // A new drawing for each case, with A5 and the given orientation set beforehand, so that
        // no result depends on the row above.
        TJCad cad(nullptr, nullptr, nullptr, nullptr);
        cad.SetPageLayout(plA5);
        cad.SetPageOrient(c.Before);
        EXPECT_TRUE(
            cad.ApplyPageSetup(c.Paper, c.Orientation, c.M1, c.M2, c.M3, c.M4, c.CustomHeight, c.CustomWidth))
            << c.Name;
        EXPECT_EQ(cad.WorkWidth(), c.Width) << c.Name;
        EXPECT_EQ(cad.WorkHeight(), c.Height) << c.Name;
    }
}

TEST_F(JCadTest, ApplyPageSetupRefusesWhatLeavesNoWorkArea) {
    struct TCase {
        const char* Name;
        int32_t Paper, Orientation, M1, M2, M3, M4, CustomHeight, CustomWidth;
    };
    // An area of exactly 0 is refused too: 1050 + 1050 uses up the 2100 of A4 landscape, and 2000
    // + 100 the 2100 of A4 portrait. In the last row the sum of the margins does not fit into 32
    // bits, and it must still count as too large.
    const TCase cases[] = {
        {"margins as high as the paper", plA4, poLandscape, 1050, 1050, 0, 0, 0, 0},
        {"margins wider than the paper", plA4, poPortrait, 0, 0, 2000, 100, 0, 0},
        {"a negative margin", plA4, poPortrait, -10, 0, 0, 0, 0, 0},
        {"custom size of 0", plCustom, poPortrait, 0, 0, 0, 0, 0, 1000},
        {"negative custom size", plCustom, poPortrait, 0, 0, 0, 0, 1000, -5},
        {"unknown paper", 12, poPortrait, 0, 0, 0, 0, 0, 0},
        {"unknown orientation", plA4, 2, 0, 0, 0, 0, 0, 0},
        {"huge margins", plA0, poPortrait, INT32_MAX, INT32_MAX, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        // Sizes that no paper here would give, so any partial change by a refused call shows up.
        // The refused paper must not become the page layout either.
        Cad->SetWorkWidth(1234);
        Cad->SetWorkHeight(567);
        EXPECT_FALSE(Cad->ApplyPageSetup(c.Paper, c.Orientation, c.M1, c.M2, c.M3, c.M4, c.CustomHeight,
                                         c.CustomWidth))
            << c.Name;
        EXPECT_EQ(Cad->WorkWidth(), 1234) << c.Name;
        EXPECT_EQ(Cad->WorkHeight(), 567) << c.Name;
        EXPECT_EQ(Cad->PageLayout(), plCustom) << c.Name;
    }
}

TEST_F(JCadTest, ARepaintWipesTheGhost) {
    std::unique_ptr<TMSImmagine> symbol = MakeSymbol(*Cad, QStringLiteral("Amp"), 0, 0);
    Sheet.ProjectObject.Symbol = symbol.get();
    Cad->SetWorkMode(swmDevice);
    Cad->GhostShown = true;
    Cad->RedrawState = rdNormal;
    Cad->Refresh();
    // The ghost is drawn in XOR, so drawing it a second time erases it. A repaint has already
    // removed it; if the flag stayed set, the next erasing would paint a ghost instead.
    EXPECT_FALSE(Cad->GhostShown);
    EXPECT_EQ(Cad->RedrawState, rdRepainted);

    Cad->SetWorkMode(swmSelection);
    Cad->GhostShown = true;
    Cad->RedrawState = rdNormal;
    Cad->Refresh();
    EXPECT_FALSE(Cad->GhostShown);
    // Outside device mode the flag is cleared as well, but RedrawState keeps its value:
    // rdRepainted is reported only in the first half, where there is a ghost.
    EXPECT_EQ(Cad->RedrawState, rdNormal);
}

// The hidden renderer of catalogue symbols: no sheet, no project, no panels.
TEST_F(JCadTest, AnOffScreenDrawingNeedsNoSheet) {
    auto cad = std::make_unique<TJCad>(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(cad->Sheet(), nullptr);
    cad->SetVerticalZero(vzTop);
    EXPECT_TRUE(cad->ApplyPageSetup(plCustom, poPortrait, 0, 0, 0, 0, 1000, 1000));
    cad->SetGridShown(false);
    cad->SetRulerShown(false);
    cad->SetScale(100);
    std::unique_ptr<TMSImmagine> symbol = MakeSymbol(*cad, QStringLiteral("Amp"), 0, 0);
    // The stored origin decides where the symbol is placed: 60 by 40 from (100, 200) reaches to
    // (160, 240).
    symbol->Left = 100;
    symbol->Top = 200;
    TFigure* placed = PlaceSymbolAtStoredOrigin(*symbol, slBase, *cad);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(ExtentOf(*placed), (TRect{100, 200, 160, 240}));
    cad->Refresh();
    // Painted: the symbol's black line crosses the white page.
    int32_t x = 130, y = 200;
    cad->DrawingToScreen(x, y);
    // The mask drops the alpha byte, so 0 means black whatever the opacity.
    EXPECT_EQ(cad->Bitmap().pixel(x, y) & 0xFFFFFF, 0u);

    // Without panels both calls must simply do nothing; the test passes if they return.
    cad->ShowPositionStatus(1, 2);
    cad->ClearPositionStatus();
    cad->SetWorkMode(swmDevice); // no project: no ghost
    EXPECT_EQ(cad->Ghost(), nullptr);
    cad->SetReadOnly(true); // nobody to tell
    // Read-only refuses the mode here as well, and the request that would go to the sheet has to
    // be left out. Device mode stays, although it has no ghost.
    cad->SetWorkMode(swmCable);
    EXPECT_EQ(cad->GetWorkMode(), swmDevice);
    // Destroyed inside the test, so that tearing down a drawing without a sheet is part of what is
    // tested.
    cad.reset();
}

} // namespace
