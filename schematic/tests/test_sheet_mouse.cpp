// The mouse and keyboard protocol of the sheet drawing, driven through the draw box's input
// (panel points of drawing-unit positions) on a real project: placing devices, drawing and
// abandoning cables, dragging the selection, the arrow keys, panning and area zoom.

#include "EditingKit.h"
#include "Clipboard.h"
#include "Localizzazione.h"
#include "PCTestPoint.h"
#include "TestPoint.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using editkit::TCableFixture;

namespace {

TPuntoContatto& Port(TDispositivo& device, int i) {
    return device.Points->Item(i);
}

// Where the kit's devices stand here, and their ports' centres:
//   SRC at (100, 100): output 0 at (200, 125)
//   TAP at (500, 95):  input 0 at (500, 125), output 1 at (580, 125), outlet 2 at (540, 155)
class SheetMouseTest : public ::testing::Test, public TCableFixture {
public:
    void SetUp() override {
        Src = &Place(QStringLiteral("SRC"), 100, 100);
        Tap = &Place(QStringLiteral("TAP"), 500, 95);
    }

    // The panel point of a drawing point.
    QPoint At(int32_t x, int32_t y) {
        Cad().DrawingToScreen(x, y);
        return Cad().SurfaceToPanel(QPoint(x, y));
    }
    void Press(int32_t x, int32_t y, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers shift = Qt::NoModifier) {
        Cad().InputMouseDown(button, shift, At(x, y));
    }
    void Move(int32_t x, int32_t y) { Cad().InputMouseMove(Qt::NoModifier, At(x, y)); }
    void Release(int32_t x, int32_t y, Qt::MouseButton button = Qt::LeftButton) {
        Cad().InputMouseUp(button, Qt::NoModifier, At(x, y));
    }
    void Click(int32_t x, int32_t y, Qt::MouseButton button = Qt::LeftButton) {
        Press(x, y, button);
        Release(x, y, button);
    }
    bool Key(int key, Qt::KeyboardModifiers shift = Qt::NoModifier) { return Cad().InputKeyDown(key, shift); }

    void CableMode() { Sheet->SetWorkMode(swmCable); }
    int UndoCount() const { return Project->UndoList().Count(); }
    QString TopCaption() const {
        const TAzioneUndo* top = Project->UndoList().Top();
        return top ? top->Caption : QString();
    }
    TFigure* SrcOut() const { return Circle(*Src, 0); }
    TFigure* TapIn() const { return Circle(*Tap, 0); }
    static bool PortFree(const TFigure* port) {
        return TPCSegmento::IsFreeJunction(port) && port->PenColor == clFreePort;
    }
    TRect Extent(const TDispositivo& device) const { return ExtentOf(device.SymbolFigure->Figure()); }

    TDispositivo* Src = nullptr;
    TDispositivo* Tap = nullptr;
};

// ---- placing devices ---------------------------------------------------------------------------

TEST_F(SheetMouseTest, DeviceToolPlacesAtTheSnappedPointAndStays) {
    P().SetInsertDeviceItem(&Catalogue.DeviceItem(QStringLiteral("END")), &Catalogue.Library());
    Sheet->SetWorkMode(swmDevice);
    const int devices = Sheet->Devices().Count();
    Move(302, 398);
    Click(302, 398);
    ASSERT_EQ(Sheet->Devices().Count(), devices + 1);
    const TRect placed = Extent(Sheet->Devices().Item(devices));
    EXPECT_EQ(placed.Left % 5, 0);
    EXPECT_EQ(placed.Top % 5, 0);
    EXPECT_LE(std::abs(placed.Left - 302), 5);
    EXPECT_LE(std::abs(placed.Top - 398), 5);
    // The tool stays: a second click places a second device.
    EXPECT_EQ(Cad().GetWorkMode(), swmDevice);
    Click(700, 400);
    EXPECT_EQ(Sheet->Devices().Count(), devices + 2);
    EXPECT_EQ(TopCaption(), MessageText(79));
}

TEST_F(SheetMouseTest, TheFreeDrawingToolDrawsItsClassOnceInTheProjectsStyle) {
    Sheet->SetWorkMode(swmFreeLine);
    Cad().SetDrawingTool(QStringLiteral("TPCRectangle"), slDraw);
    // Panning and back keeps the tool chosen.
    Cad().SetPanMode(true);
    Cad().SetPanMode(false);
    EXPECT_EQ(Cad().ToolClassName, QStringLiteral("TPCRectangle"));
    const int figures = Cad().FigureCount();
    Click(300, 600);
    Move(400, 700);
    Click(400, 700);
    ASSERT_EQ(Cad().FigureCount(), figures + 1);
    const TFigure& box = *Cad().FigureAt(figures);
    EXPECT_EQ(box.ClassName(), QStringLiteral("TPCRectangle"));
    EXPECT_EQ(box.Layer, Cad().LayerAt(slDraw));
    // A new project's style: a black pen 1 wide, a white brush.
    EXPECT_EQ(box.PenColor, TColor(0));
    EXPECT_EQ(box.PenWidth, 1);
    EXPECT_EQ(box.BrushColor, TColor(0xFFFFFF));
    // One figure per choice of the tool: the sheet is back in the selection mode.
    EXPECT_EQ(Cad().GetWorkMode(), swmSelection);
}

// Each free tool makes a figure of the size the mouse gave it: clicks at the corners (or the
// centre and a point of the circle, or the ellipse's three points), with the pointer moved in
// between as the user does, or clicked at once at the next point without a move reaching the
// drawing first.
TEST_F(SheetMouseTest, EachFreeToolMakesAFigureOfTheSizeTheMouseGaveIt) {
    struct TCase {
        const char* Tool;
        std::vector<TPoint> Clicks;
    };
    const TCase cases[] = {
        {"TPCLine", {{300, 600}, {420, 700}}},
        {"TPCRectangle", {{300, 600}, {420, 700}}},
        {"TPCCircle", {{400, 650}, {460, 650}}},
        {"TPCEllipse", {{400, 650}, {480, 650}, {400, 700}}},
    };
    for (const TCase& c : cases) {
        for (const bool moved : {true, false}) {
            const std::string name = std::string(c.Tool) + (moved ? " moved" : " clicked");
            Sheet->SetWorkMode(swmFreeLine);
            Cad().SetDrawingTool(QLatin1String(c.Tool), slDraw);
            const int figures = Cad().FigureCount();
            for (const TPoint p : c.Clicks) {
                if (moved) {
                    Move(p.X - 10, p.Y - 10);
                    Move(p.X, p.Y);
                }
                Click(p.X, p.Y);
            }
            ASSERT_EQ(Cad().FigureCount(), figures + 1) << name;
            TFigure& made = *Cad().FigureAt(figures);
            EXPECT_EQ(made.ClassName(), QLatin1String(c.Tool)) << name;
            int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
            made.GetExtent(maxX, maxY, minX, minY);
            const TPoint a = c.Clicks[0], b = c.Clicks[1];
            if (made.ShapeKind() == skCentreRadius) {
                EXPECT_EQ(made.Radius, 60) << name;
                EXPECT_EQ(made.GetPoint(1), a) << name;
            } else if (c.Clicks.size() == 3) {
                EXPECT_NEAR(maxX - minX, 160, 2) << name; // semi-axes 80 and 50
                EXPECT_NEAR(maxY - minY, 100, 2) << name;
            } else {
                EXPECT_EQ((TRect{minX, minY, maxX, maxY}), (TRect{a.X, a.Y, b.X, b.Y})) << name;
            }
            Cad().DeselectAllLayers();
        }
    }
}

// Pressed at one point, dragged and released at another, the two-point tools make the figure
// the two clicks would, under the undo caption their button names; the drag shows the figure
// as it grows.
TEST_F(SheetMouseTest, TheTwoPointToolsDrawAFigureDraggedOut) {
    const struct {
        const char* Tool;
        TPoint Press, Release;
        int Caption; // caption text of the tool's button
    } cases[] = {
        {"TPCRectangle", {300, 600}, {420, 700}, 17},
        {"TPCCircle", {400, 650}, {460, 650}, 16},
        {"TPCLine", {300, 600}, {420, 700}, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tool);
        Sheet->SetWorkMode(swmFreeLine);
        Cad().SetDrawingTool(QLatin1String(c.Tool), slDraw);
        const int figures = Cad().FigureCount();
        Press(c.Press.X, c.Press.Y);
        EXPECT_EQ(Cad().ToolFigure, nullptr) << "nothing begins before the drag";
        Move(c.Press.X + 20, c.Press.Y + 10);
        EXPECT_NE(Cad().ToolFigure, nullptr) << "the figure grows with the drag";
        Move(c.Release.X, c.Release.Y);
        Release(c.Release.X, c.Release.Y);
        ASSERT_EQ(Cad().FigureCount(), figures + 1);
        TFigure& made = *Cad().FigureAt(figures);
        EXPECT_EQ(made.ClassName(), QLatin1String(c.Tool));
        if (made.ShapeKind() == skCentreRadius) {
            EXPECT_EQ(made.GetPoint(1), c.Press);
            EXPECT_EQ(made.Radius, c.Release.X - c.Press.X);
        } else {
            EXPECT_EQ(ExtentOf(made), (TRect{c.Press.X, c.Press.Y, c.Release.X, c.Release.Y}));
        }
        EXPECT_EQ(TopCaption(), CaptionText(c.Caption));
        EXPECT_EQ(Cad().GetWorkMode(), swmSelection);
        Cad().DeselectAllLayers();
    }
}

TEST_F(SheetMouseTest, DeviceModeWithoutAnInsertionItemDoesNothing) {
    Sheet->SetWorkMode(swmDevice);
    const std::string before = Dump();
    Click(300, 400);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(UndoCount(), 0);
}

// ---- drawing cables ----------------------------------------------------------------------------

TEST_F(SheetMouseTest, PortThenEmptySpaceMakesACableEndingInAnOpenNodeAndTheToolGoesOn) {
    CableMode();
    CancelCableDialog();
    Click(200, 125);
    Move(300, 300);
    Click(300, 300);
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    const TCavo& cable = Sheet->Cables().Item(0);
    EXPECT_EQ(cable.Path.front(), SrcOut());
    auto* node = dynamic_cast<TNodeFigure*>(cable.Path.back());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(cable.Path.back()->GetPoint(1), (TPoint{300, 300}));
    // The tool continues from the open end.
    EXPECT_EQ(Cad().ClickCount, 1);
    auto* rubber = dynamic_cast<TPCSegmento*>(Cad().ToolFigure.get());
    ASSERT_NE(rubber, nullptr);
    EXPECT_EQ(rubber->StartFigure(), cable.Path.back());
    // Esc drops the rubber: the node is a free end again, the cable stays.
    EXPECT_TRUE(Key(Qt::Key_Escape));
    EXPECT_EQ(Cad().ToolFigure, nullptr);
    EXPECT_EQ(Cad().ClickCount, 0);
    EXPECT_TRUE(TPCSegmento::IsFreeJunction(cable.Path.back()));
    EXPECT_EQ(Sheet->Cables().Count(), 1);
    EXPECT_EQ(TopCaption(), MessageText(87));
}

TEST_F(SheetMouseTest, EveryWayOfAbandoningACableLeavesThePortFree) {
    // A cable already on the TAP's input makes it a port that refuses a cable end.
    const struct {
        const char* Name;
        std::function<void(SheetMouseTest&)> Abandon;
    } cases[] = {
        {"Esc", [](SheetMouseTest& t) { t.Key(Qt::Key_Escape); }},
        {"right click", [](SheetMouseTest& t) { t.Click(400, 300, Qt::RightButton); }},
        {"mode change", [](SheetMouseTest& t) { t.Sheet->SetWorkMode(swmSelection); }},
        {"pan mode", [](SheetMouseTest& t) { t.Cad().SetPanMode(true); }},
        {"reset action", [](SheetMouseTest& t) { t.Cad().ResetAction(); }},
        {"too short", [](SheetMouseTest& t) { t.Click(205, 130); }},
        {"refused port", [](SheetMouseTest& t) { t.Click(580, 125); }},
    };
    Join(Port(*Tap, 1), Port(*Tap, 2), {{580, 300}, {540, 300}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CableMode();
        const std::string before = Dump();
        const int undos = UndoCount();
        Click(200, 125);
        ASSERT_NE(Cad().ToolFigure, nullptr);
        EXPECT_EQ(static_cast<TPCSegmento&>(*Cad().ToolFigure).StartFigure(), SrcOut());
        c.Abandon(*this);
        EXPECT_EQ(Cad().ToolFigure, nullptr);
        EXPECT_EQ(Cad().ClickCount, 0);
        EXPECT_TRUE(PortFree(SrcOut()));
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(UndoCount(), undos);
        if (Cad().PanMode()) Cad().SetPanMode(false);
    }
}

TEST_F(SheetMouseTest, AFirstClickOnAJoinedPortStartsNoCable) {
    Join(Port(*Src, 0), Port(*Tap, 0));
    CableMode();
    Click(200, 125);
    EXPECT_EQ(Cad().ToolFigure, nullptr);
    EXPECT_EQ(Cad().ClickCount, 0);
}

TEST_F(SheetMouseTest, PortToPortMakesOneCable) {
    CableMode();
    CancelCableDialog();
    Click(200, 125);
    Move(400, 125);
    Click(500, 125);
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    const TCavo& cable = Sheet->Cables().Item(0);
    EXPECT_EQ(cable.Path.size(), 3u);
    EXPECT_EQ(cable.Path.front(), SrcOut());
    EXPECT_EQ(cable.Path.back(), TapIn());
    EXPECT_EQ(Cad().ToolFigure, nullptr);
    EXPECT_EQ(Cad().ClickCount, 0);
}

// ---- moving the selection ----------------------------------------------------------------------

TEST_F(SheetMouseTest, DraggingADeviceMovesItsCableEndAndUndoesExactly) {
    TCavo& cable = Join(Port(*Src, 0), Port(*Tap, 0));
    // A test point on the outlet: its leader follows the port.
    TParamTestPoint params;
    params.Name = QStringLiteral("TP1");
    params.Left = 700;
    params.Top = 300;
    params.Font = Env.Settings.FontTestPoint;
    TTestPoint& testPoint = TTestPoint::Create(Port(*Tap, 2), params);
    auto* testPointFigure = dynamic_cast<TPCTestPoint*>(testPoint.Figure);
    ASSERT_NE(testPointFigure, nullptr);
    const auto leaderTouchesOutlet = [&] {
        const TLine* leader = testPointFigure->Leader();
        const TPoint outlet = Circle(*Tap, 2)->GetPoint(1);
        return leader && (leader->GetPoint(1) == outlet || leader->GetPoint(2) == outlet);
    };
    ASSERT_TRUE(leaderTouchesOutlet());
    const std::string before = Dump();
    const int undos = UndoCount();
    const TRect from = Extent(*Tap);
    Press(540, 110);
    Move(560, 150);
    Move(600, 210);
    Release(600, 210);
    EXPECT_EQ(Cad().DragKind(), 0);
    EXPECT_FALSE(P().UndoGroupOpen());
    const TRect to = Extent(*Tap);
    EXPECT_EQ(to.Left - from.Left, 60);
    EXPECT_EQ(to.Top - from.Top, 100);
    auto* segment = dynamic_cast<TPCSegmento*>(cable.Path[1]);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->GetPoint(2), TapIn()->GetPoint(1));
    EXPECT_EQ(TapIn()->GetPoint(1), (TPoint{560, 225}));
    EXPECT_TRUE(leaderTouchesOutlet());
    ASSERT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(TopCaption(), MessageText(93));
    const std::string after = Dump();
    ExpectUndoRedo(before, after);
}

TEST_F(SheetMouseTest, AMoveSnappedByTheDrawBoxStaysOnTheFiveUnitGrid) {
    // A grid of 33 units: its lines lie off the 5-unit grid of devices and nodes.
    Cad().SetGridStep(33);
    Cad().SetSnapToGrids(true);
    const TRect from = Extent(*Tap);
    Press(540, 110);
    Move(600, 200);
    Move(650, 260);
    Release(650, 260);
    const TRect to = Extent(*Tap);
    EXPECT_NE(to.Left, from.Left);
    EXPECT_EQ((to.Left - from.Left) % 5, 0);
    EXPECT_EQ((to.Top - from.Top) % 5, 0);
    EXPECT_EQ(TapIn()->GetPoint(1).X % 5, 0);
    EXPECT_EQ(TapIn()->GetPoint(1).Y % 5, 0);
}

TEST_F(SheetMouseTest, ADragReleasedOutsideMovesNothingAndLeavesNoGroupOpen) {
    const std::string before = Dump();
    Press(540, 110);
    Move(560, 150);
    Cad().InputMouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
    EXPECT_EQ(Cad().DragKind(), 0);
    EXPECT_FALSE(P().UndoGroupOpen());
    EXPECT_EQ(UndoCount(), 0);
    Cad().DeselectAllLayers();
    EXPECT_EQ(Dump(), before);
}

// ---- keys -----------------------------------------------------------------------------------

TEST_F(SheetMouseTest, ArrowKeysMoveTheSelectionOnTheScreensAxes) {
    const struct {
        int Key;
        Qt::KeyboardModifiers Shift;
        THorzZero Zero;
        int32_t Dx, Dy;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, vzLeft, -5, 0},    {Qt::Key_Right, Qt::NoModifier, vzLeft, 5, 0},
        {Qt::Key_Up, Qt::NoModifier, vzLeft, 0, -5},      {Qt::Key_Down, Qt::ControlModifier, vzLeft, 0, 25},
        {Qt::Key_Left, Qt::ControlModifier, vzRight, 25, 0}, {Qt::Key_Right, Qt::NoModifier, vzRight, -5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        Cad().SetHorizontalZero(c.Zero);
        Cad().SelectFigure(Tap->SymbolFigure->Figure());
        const TRect from = Extent(*Tap);
        const int undos = UndoCount();
        EXPECT_TRUE(Key(c.Key, c.Shift));
        const TRect to = Extent(*Tap);
        EXPECT_EQ(to.Left - from.Left, c.Dx);
        EXPECT_EQ(to.Top - from.Top, c.Dy);
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(TopCaption(), MessageText(93));
    }
}

TEST_F(SheetMouseTest, AnArrowPastTheWorkAreaRecordsNothing) {
    TDispositivo& edge = Place(QStringLiteral("END"), 0, 400);
    Cad().SelectFigure(edge.SymbolFigure->Figure());
    const std::string before = Dump();
    EXPECT_TRUE(Key(Qt::Key_Left));
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(SheetMouseTest, KeysDoNothingOnAReadOnlyDrawing) {
    Cad().SelectFigure(Tap->SymbolFigure->Figure());
    Cad().SetReadOnly(true);
    const TRect from = Extent(*Tap);
    EXPECT_FALSE(Key(Qt::Key_Right));
    EXPECT_EQ(Extent(*Tap), from);
}

// ---- panning and area zoom -------------------------------------------------------------------

TEST_F(SheetMouseTest, ADoubleClickOnEmptySpaceTogglesPanning) {
    Cad().InputMouseDown(Qt::LeftButton, Qt::NoModifier, At(1000, 800), true);
    Release(1000, 800);
    EXPECT_TRUE(Sheet->GetPanMode());
    EXPECT_TRUE(Cad().PanMode());
    Cad().InputMouseDown(Qt::LeftButton, Qt::NoModifier, At(1000, 800), true);
    Release(1000, 800);
    EXPECT_FALSE(Sheet->GetPanMode());
    EXPECT_FALSE(Cad().PanMode());
}

TEST_F(SheetMouseTest, AnAreaZoomBandZoomsToIt) {
    // The selection tool goes back to the selection mode; the calculation view keeps its mode
    // and takes port clicks again. Either way the project learns the new scale.
    for (const TSheetWorkMode mode : {swmSelection, swmCalculation}) {
        SCOPED_TRACE(mode);
        Sheet->SetWorkMode(mode);
        Cad().FitToWindow();
        const int32_t scale = Cad().Scale();
        projectkit::TKitEvents events;
        P().AddEventListener(events);
        Cad().SetMouseMode(1);
        Press(100, 100);
        Move(300, 250);
        Release(300, 250);
        P().RemoveEventListener(events);
        EXPECT_GT(Cad().Scale(), scale);
        EXPECT_EQ(Cad().ToolFigure, nullptr);
        EXPECT_TRUE(events.Log.contains(QStringLiteral("zoom %1").arg(Cad().Scale())));
        EXPECT_EQ(Cad().GetWorkMode(), mode);
        EXPECT_EQ(Cad().MouseMode(), 0);
    }
}

TEST_F(SheetMouseTest, PressingASegmentReportsItsCablesStyle) {
    TCavo& cable = Join(Port(*Src, 0), Port(*Tap, 0));
    projectkit::TKitEvents events;
    P().AddEventListener(events);
    const TPoint a = cable.Path[1]->GetPoint(1), b = cable.Path[1]->GetPoint(2);
    Click((a.X + b.X) / 2, (a.Y + b.Y) / 2);
    P().RemoveEventListener(events);
    ASSERT_EQ(Cad().SelectedFigures().size(), 1u);
    EXPECT_EQ(events.LastStyleKind, 1);
    EXPECT_EQ(events.LastStyle.Values[fsPenColor], cable.PenColor);
}

} // namespace

namespace {

// ---- the context menu and its commands ---------------------------------------------------------

// The common items' tags and whether each is enabled, in menu order (submenus flattened).
std::vector<std::pair<int32_t, bool>> CommonItems(const TPopupMenu& menu) {
    std::vector<std::pair<int32_t, bool>> items;
    for (const TPopupItem& item : menu) {
        if (item.Command >= ctFirstFigureCommand) continue;
        if (item.Command >= 0) items.emplace_back(item.Command, item.Enabled);
        for (const TPopupItem& sub : item.Items) items.emplace_back(sub.Command, sub.Enabled);
    }
    return items;
}

TEST_F(SheetMouseTest, InTheCalculationViewAClickOnAPortShowsItsResults) {
    Sheet->SetWorkMode(swmCalculation);
    TPuntoContatto& input = Port(*Tap, 0);
    // A port the calculation has not reached shows nothing.
    Click(500, 125);
    EXPECT_EQ(P().ShownPoint(), nullptr);
    input.Calculated = true;
    Click(500, 125);
    EXPECT_EQ(P().ShownPoint(), &input);
    EXPECT_TRUE(Cad().SelectedFigures().empty());
    // A click on a device shows nothing new and leaves nothing selected.
    Click(540, 110);
    EXPECT_EQ(P().ShownPoint(), &input);
    EXPECT_TRUE(Cad().SelectedFigures().empty());
}

// A double click on a device opens its form, which takes the mouse: the double click's own press
// never reaches the drawing. The calculation view's first click on a port still shows that port.
TEST_F(SheetMouseTest, AClickAfterADoubleClickWhosePressNeverCameIsNotSwallowed) {
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "the pointer left the sheet" : "the pointer moved on the sheet");
        Sheet->SetWorkMode(swmSelection);
        Cad().SurfaceDblClick(nullptr);
        if (leaves) Cad().SurfaceLeave(nullptr);
        Sheet->SetWorkMode(swmCalculation);
        TPuntoContatto& port = Port(*Tap, leaves ? 1 : 2);
        port.Calculated = true;
        const TPoint centre = port.Figure->Figure().GetPoint(1);
        if (!leaves) Move(centre.X + 5, centre.Y);
        Click(centre.X, centre.Y);
        EXPECT_EQ(P().ShownPoint(), &port);
    }
}

TEST_F(SheetMouseTest, WithNothingSelectedAndDevicesOnTheClipboardOnlyPasteIsEnabled) {
    TMemoryClipboard clipboard;
    SetClipboard(&clipboard);
    Cad().SelectFigure(Tap->SymbolFigure->Figure());
    Sheet->CopyToClipboard();
    Cad().DeselectAllLayers();
    bool show = false;
    const TPopupMenu menu = Cad().BuildContextMenu(1000, 800, show);
    SetClipboard(nullptr);
    EXPECT_TRUE(show);
    const auto items = CommonItems(menu);
    ASSERT_FALSE(items.empty());
    for (const auto& [tag, enabled] : items) EXPECT_EQ(enabled, tag == ctPaste) << tag;
    EXPECT_EQ(menu.front().Caption, MenuText(13));
    EXPECT_EQ(menu.front().Shortcut, QStringLiteral("Ctrl+X"));
}

TEST_F(SheetMouseTest, OnAReadOnlySheetEveryCommonItemIsDisabledAndDoesNothing) {
    Cad().SelectFigure(Tap->SymbolFigure->Figure());
    Cad().SetReadOnly(true);
    Cad().SelectFigures({&Tap->SymbolFigure->Figure()});
    bool show = false;
    const TPopupMenu menu = Cad().BuildContextMenu(540, 110, show);
    for (const auto& [tag, enabled] : CommonItems(menu)) EXPECT_FALSE(enabled) << tag;
    const std::string before = Dump();
    for (int32_t tag : {ctDelete, ctTurnRight, ctMirrorHorizontal, ctToFront, ctAlignFirst})
        Cad().PopupMenuClick(tag);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(SheetMouseTest, DeleteAnsweredNoLeavesNoGroupAndKeepsRedo) {
    Cad().SelectFigure(Tap->SymbolFigure->Figure());
    EXPECT_TRUE(Key(Qt::Key_Right));
    P().Undo();
    ASSERT_EQ(P().RedoList().Count(), 1);
    Env.Settings.ConfirmDelete = true;
    Env.UI.UI.AnswerMessage(TMsgResult::No);
    Cad().SelectFigure(Tap->SymbolFigure->Figure());
    Cad().PopupMenuClick(ctDelete);
    EXPECT_EQ(Sheet->Devices().Count(), 2);
    EXPECT_FALSE(P().UndoGroupOpen());
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(P().RedoList().Count(), 1);
}

TEST_F(SheetMouseTest, EachTurnItemTurnsTheSelectionItsOwnWay) {
    const struct {
        int32_t Tag;
        int Kind;
    } cases[] = {{ctTurnRight, 3}, {ctTurnLeft, 1}, {ctTurnHalf, 2}, {ctMirrorHorizontal, 4}, {ctMirrorVertical, 5}};
    const std::string before = Dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tag);
        Cad().SelectFigures({&Tap->SymbolFigure->Figure()});
        Cad().PopupMenuClick(c.Tag);
        const std::string byMenu = Dump();
        P().Undo();
        ASSERT_EQ(Dump(), before);
        Cad().SelectFigures({&Tap->SymbolFigure->Figure()});
        Cad().TransformSelection(static_cast<TSheetTransform>(c.Kind));
        EXPECT_EQ(byMenu, Dump());
        EXPECT_NE(byMenu, before);
        P().Undo();
    }
}

TEST_F(SheetMouseTest, AQuarterTurnThatWouldNotFitIsRefused) {
    TDispositivo& far = Place(QStringLiteral("END"), 2070, 100); // the selection is 2000 wide
    Cad().SetWorkHeight(1800);
    Cad().SelectFigures({&Src->SymbolFigure->Figure(), &far.SymbolFigure->Figure()});
    const std::string before = Dump();
    Cad().PopupMenuClick(ctTurnLeft);
    Cad().PopupMenuClick(ctTurnRight);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(SheetMouseTest, AligningLeftEdgesSnapsToTheGrid) {
    std::vector<TFigure*> figures;
    for (int32_t left : {12, 40, 97}) {
        auto box = std::make_unique<TRectangle>(left, 300 + left * 3, left + 50, 330 + left * 3, 1, psSolid, 0,
                                                bsClear, 0, Cad().LayerAt(slDraw), true, &Cad());
        figures.push_back(Cad().AddFigure(std::move(box)));
    }
    Cad().SelectFigures(figures);
    Cad().PopupMenuClick(ctAlignFirst + 3); // "Allinea a Sinistra"
    for (TFigure* figure : figures) EXPECT_EQ(ExtentOf(*figure).Left, 10);
    EXPECT_EQ(UndoCount(), 1);
}

// ---- test points from the popups ----------------------------------------------------------------

// The command of the item whose caption is the menu text; -1 when the menu has none.
int32_t CommandOf(const TPopupMenu& menu, int text) {
    for (const TPopupItem& item : menu)
        if (item.Caption == MenuText(text)) return item.Command;
    return -1;
}

// A right click on a port of the editing view selects its device; the menu there ends with the
// port's "Aggiungi Test-Point", which asks the test-point form with the next free name. Each
// answer is taken as the model checks it; what is made is one undo entry.
TEST_F(SheetMouseTest, APortsPopupAddsATestPointAsTheFormAnswers) {
    TPuntoContatto& taken = Port(*Src, 0);
    TTestPoint::Create(taken, NewTestPointParams(taken, QStringLiteral("TP1"), true));
    const struct {
        const char* Name;
        int Result;
        const char* Answer; // nullptr: the name proposed kept
        const char* Made;   // nullptr: no test point
        int Message;        // the refusal shown; 0 none
    } cases[] = {
        {"kept", ModalResultOk, nullptr, "TP2", 0},
        {"renamed", ModalResultOk, "Presa 1", "Presa 1", 0},
        {"taken name", ModalResultOk, "TP1", nullptr, 68},
        {"empty name", ModalResultOk, "", nullptr, 67},
        {"cancelled", ModalResultCancel, nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        P().SetModified(false);
        Click(540, 155, Qt::RightButton); // the tap's outlet
        ASSERT_EQ(Cad().SelectedFigures(), std::vector<TFigure*>{&Tap->SymbolFigure->Figure()});
        const int32_t add = CommandOf(Cad().ContextMenu(), 64);
        ASSERT_GE(add, ctFirstFigureCommand);
        EXPECT_LT(CommandOf(Cad().ContextMenu(), 65), 0);
        QString proposed;
        Env.UI.UI.Clear();
        Env.UI.UI.AnswerForm<TTestPointForm>(c.Result, [&](TTestPointForm& form) {
            proposed = form.Name;
            if (c.Answer) form.Name = QString::fromUtf8(c.Answer);
        });
        const std::string before = Dump();
        const int undoCount = UndoCount();
        Cad().PopupMenuClick(add);
        EXPECT_EQ(proposed, QStringLiteral("TP2"));
        const TTestPoint* made = Port(*Tap, 2).TestPoint.get();
        const auto& requests = Env.UI.UI.Requests();
        EXPECT_EQ(!requests.isEmpty() && requests.last().Kind == TUIRequest::TKind::MessageBox &&
                      requests.last().Text == MessageText(c.Message),
                  c.Message != 0);
        if (!c.Made) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(Dump(), before);
            EXPECT_EQ(UndoCount(), undoCount);
            EXPECT_FALSE(P().IsModified());
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Name, QString::fromUtf8(c.Made));
        EXPECT_TRUE(made->ShowValues);
        ASSERT_NE(made->Figure, nullptr);
        EXPECT_TRUE(P().IsModified());
        // No calculation was made: the results stay out of date, the values grey.
        EXPECT_TRUE(P().ResultsInvalid());
        EXPECT_FALSE(made->ValuesCurrent);
        EXPECT_EQ(TopCaption(), MessageText(96));
        ExpectUndoRedo(before, Dump());
        EXPECT_EQ(Port(*Tap, 2).TestPoint, nullptr);
    }
    // Away from the ports the device's menu has no test-point item.
    Click(520, 105, Qt::RightButton);
    EXPECT_LT(CommandOf(Cad().ContextMenu(), 64), 0);
}

// In the calculation view a port's menu adds its test point and the test point's own menu
// deletes it (undone as "Elimina Test-Point"); a frozen sheet's popups offer neither.
TEST_F(SheetMouseTest, InTheCalculationViewPortsAndTestPointsOfferTheirCommands) {
    Sheet->SetWorkMode(swmCalculation);
    Click(540, 155, Qt::RightButton);
    const int32_t add = CommandOf(Cad().ContextMenu(), 64);
    ASSERT_GE(add, ctFirstFigureCommand);
    Env.UI.UI.AnswerForm<TTestPointForm>(ModalResultOk);
    Cad().PopupMenuClick(add);
    TTestPoint* made = Port(*Tap, 2).TestPoint.get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name, QStringLiteral("TP1"));

    // The port now offers deleting it; so does the test point itself.
    Click(540, 155, Qt::RightButton);
    EXPECT_LT(CommandOf(Cad().ContextMenu(), 64), 0);
    EXPECT_GE(CommandOf(Cad().ContextMenu(), 65), ctFirstFigureCommand);
    const TRect frame = ExtentOf(made->Figure->Figure());
    Click((frame.Left + frame.Right) / 2, (frame.Top + frame.Bottom) / 2, Qt::RightButton);
    ASSERT_EQ(Cad().SelectedFigures(), std::vector<TFigure*>{&made->Figure->Figure()});
    const int32_t remove = CommandOf(Cad().ContextMenu(), 65);
    ASSERT_GE(remove, ctFirstFigureCommand);
    const std::string before = Dump();
    Cad().PopupMenuClick(remove);
    EXPECT_EQ(Port(*Tap, 2).TestPoint, nullptr);
    EXPECT_TRUE(Cad().SelectedFigures().empty());
    EXPECT_EQ(TopCaption(), MenuText(65));
    const std::string after = Dump();
    P().Undo();
    EXPECT_EQ(Dump(), before);
    ASSERT_NE(Port(*Tap, 2).TestPoint, nullptr);
    EXPECT_EQ(Port(*Tap, 2).TestPoint->Name, QStringLiteral("TP1"));
    P().Redo();
    EXPECT_EQ(Dump(), after);

    // Frozen: nothing to add, nothing to delete.
    TTestPoint::Create(Port(*Tap, 1), NewTestPointParams(Port(*Tap, 1), QStringLiteral("TP9"), true));
    Sheet->SetFrozen(true, false);
    Click(540, 155, Qt::RightButton);
    EXPECT_LT(CommandOf(Cad().ContextMenu(), 64), 0);
    Click(580, 125, Qt::RightButton);
    EXPECT_LT(CommandOf(Cad().ContextMenu(), 65), 0);
    const TRect kept = ExtentOf(Port(*Tap, 1).TestPoint->Figure->Figure());
    Click((kept.Left + kept.Right) / 2, (kept.Top + kept.Bottom) / 2, Qt::RightButton);
    EXPECT_LT(CommandOf(Cad().ContextMenu(), 65), 0);
}

// ---- zoom and the bitmap -------------------------------------------------------------------------

TEST_F(SheetMouseTest, ZoomStepsStopAtTheirLimits) {
    Cad().SetScale(2500);
    Cad().ZoomIn();
    EXPECT_EQ(Cad().Scale(), 2500);
    Cad().SetScale(5);
    bool handled = false;
    Cad().MouseWheel(false, At(300, 300), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Cad().Scale(), 5);
    Cad().SetScale(100);
    Cad().ZoomIn();
    EXPECT_GT(Cad().Scale(), 100);
}

TEST_F(SheetMouseTest, TheWheelKeepsThePointUnderTheMouse) {
    Cad().SetScale(300);
    const QPoint surface(200, 150);
    int32_t x1 = surface.x(), y1 = surface.y();
    Cad().ScreenToDrawing(x1, y1);
    bool handled = false;
    EXPECT_TRUE(Cad().InputWheel(120, Qt::NoModifier, Cad().SurfaceToPanel(surface)));
    EXPECT_GT(Cad().Scale(), 300);
    int32_t x2 = surface.x(), y2 = surface.y();
    Cad().ScreenToDrawing(x2, y2);
    EXPECT_NEAR(x2, x1, 10);
    EXPECT_NEAR(y2, y1, 10);
    (void)handled;
}

TEST_F(SheetMouseTest, ARubberBandDraggedPastTheViewsEdgeScrollsTowardsIt) {
    Cad().SetScale(400);
    ASSERT_TRUE(Cad().HorizontalBarShown() && Cad().VerticalBarShown());
    Cad().HorizontalBar().SetPosition(Cad().HorizontalBar().Max() / 2);
    Cad().VerticalBar().SetPosition(Cad().VerticalBar().Max() / 2);
    const TRect view = Cad().VisibleRectangle();
    const int32_t cx = (view.Left + view.Right) / 2 / 5 * 5, cy = (view.Top + view.Bottom) / 2 / 5 * 5;
    const int32_t x0 = Cad().HorizontalBar().Position(), y0 = Cad().VerticalBar().Position();
    Press(cx, cy);
    ASSERT_EQ(Cad().DragState, dsRubberBand);
    // Inside the view nothing scrolls.
    Move(cx + 20, cy + 20);
    EXPECT_EQ(Cad().HorizontalBar().Position(), x0);
    EXPECT_EQ(Cad().VerticalBar().Position(), y0);
    // Drawn past the right edge and moving on to the right: the view follows to the right only.
    Move(view.Right + 20, cy + 20);
    Move(view.Right + 40, cy + 20);
    EXPECT_GT(Cad().HorizontalBar().Position(), x0);
    EXPECT_EQ(Cad().VerticalBar().Position(), y0);
    // Past the top while moving up (the sheet's y grows downwards): the view goes up.
    const int32_t x1 = Cad().HorizontalBar().Position();
    Move(view.Right + 40, view.Top - 20);
    Move(view.Right + 40, view.Top - 40);
    EXPECT_LT(Cad().VerticalBar().Position(), y0);
    EXPECT_EQ(Cad().HorizontalBar().Position(), x1);
    Release(view.Right + 40, view.Top - 40);
}

TEST_F(SheetMouseTest, TheToolbarCommandsRunOnlyThoseThatKeepTheModelWhole) {
    TRectangle* box = Cad().AddFigure(std::make_unique<TRectangle>(
        300, 500, 400, 600, 1, psSolid, 0, bsClear, 0, Cad().LayerAt(slDraw), true, &Cad()));
    Cad().SelectFigure(Tap->SymbolFigure->Figure());
    const std::string before = Dump();
    // New drawing, clear, cut, paste, group, ungroup, order, align, insert a block, and the
    // insert tools (a line, a picture, a rich text, an embedded object, a plot would be figures
    // without model objects, saved with no sheet): refused.
    const uint8_t mode = Cad().MouseMode();
    const QString tool = Cad().ToolClassName;
    for (int32_t code : {1, 23, 25, 27, 38, 39, 40, 41, 42, 43, 58, 60, 63, 13, 20, 57, 85, 86, 87})
        Cad().ExecuteTBCommand(code);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Cad().MouseMode(), mode);
    EXPECT_EQ(Cad().ToolClassName, tool);
    EXPECT_EQ(Cad().IndexOfFigure(box), Cad().FigureCount() - 1);
    Cad().ExecuteTBCommand(79); // scale 200
    EXPECT_EQ(Cad().Scale(), 200);
    Cad().ExecuteTBCommand(112);
    EXPECT_GT(Cad().SelectedFigures().size(), 2u);
    Cad().ExecuteTBCommand(113);
    EXPECT_TRUE(Cad().SelectedFigures().empty());
}

TEST_F(SheetMouseTest, TheSheetBitmapAlwaysEndsInBmp) {
    const QString dir = QDir::tempPath() + QStringLiteral("/sheet_bitmap_test");
    QDir().mkpath(dir);
    for (const auto& [chosen, written] : {std::pair{"a.png", "a.png.bmp"}, std::pair{"b.BMP", "b.BMP"}}) {
        Env.UI.UI.AnswerFile(true, dir + QLatin1Char('/') + QLatin1String(chosen));
        EXPECT_EQ(Cad().SaveSheetAsBitmap(), dir + QLatin1Char('/') + QLatin1String(written));
        EXPECT_TRUE(QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(written))) << written;
    }
    Env.UI.UI.AnswerFile(false);
    EXPECT_TRUE(Cad().SaveSheetAsBitmap().isEmpty());
    QDir(dir).removeRecursively();
}

} // namespace

// ---- labels ---------------------------------------------------------------------------------

// A label goes where the mouse takes it on its first drag, selected or not, as any figure does:
// pressed and moved, it moves with the pointer, in one undo step. So does a label a cable
// runs across, pressed where the cable crosses it (the cable drawn after it lies on top).
TEST_F(SheetMouseTest, AFirstDragMovesALabelSelectedOrNot) {
    TLabelFigure* label = Src->DeviceLabel ? Src->DeviceLabel->TextFigure : nullptr;
    ASSERT_NE(label, nullptr);
    for (const int run : {0, 1, 2}) {
        const bool selectedFirst = run == 1, crossed = run == 2;
        SCOPED_TRACE(crossed ? "a cable across it" : selectedFirst ? "selected first" : "not selected");
        Cad().DeselectAllLayers();
        const TRect from = ExtentOf(label->Figure());
        const int32_t x = (from.Left + from.Right) / 2 / 5 * 5;
        const int32_t y = (from.Top + from.Bottom) / 2 / 5 * 5;
        if (crossed) {
            // From the tap's input across the label, round to the source's output.
            Join(Port(*Tap, 0), Port(*Src, 0),
                 {{500, y}, {from.Left - 30, y}, {from.Left - 30, 300}, {200, 300}});
            ASSERT_TRUE(dynamic_cast<TSegmentFigure*>(Cad().CheckByPoint(0, x, y)))
                << "the cable lies on top";
        }
        if (selectedFirst) Click(x, y);
        const int undos = UndoCount();
        Press(x, y);
        Move(x + 20, y + 15);
        Move(x + 40, y + 30);
        Release(x + 40, y + 30);
        const TRect to = ExtentOf(label->Figure());
        EXPECT_EQ(to.Left - from.Left, 40);
        EXPECT_EQ(to.Top - from.Top, 30);
        EXPECT_EQ(Extent(*Src), (TRect{100, 100, 200, 150})) << "the device stays";
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(TopCaption(), MessageText(93));
    }
}

// A device placed with a port on a cable's free end (within reach of it) takes the cable there,
// the cable's dialog asking its data. The device goes where the mouse puts its top-left corner,
// so a device whose corner is put on the end does not reach it: the end stays free.
TEST_F(SheetMouseTest, ADevicePlacedWithAPortOnAFreeCableEndTakesTheCable) {
    CableMode();
    CancelCableDialog();
    Click(200, 125);
    Move(300, 300);
    Click(300, 300);
    ASSERT_TRUE(Key(Qt::Key_Escape));
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    const TCavo& cable = Sheet->Cables().Item(0);
    P().SetInsertDeviceItem(&Catalogue.DeviceItem(QStringLiteral("TAP")), &Catalogue.Library());
    Sheet->SetWorkMode(swmDevice);
    const auto place = [&](int32_t x, int32_t y) -> const TDispositivo& {
        Move(x, y);
        Click(x, y);
        return Sheet->Devices().Item(Sheet->Devices().Count() - 1);
    };
    // The corner on the end: the tap's input (30 below its corner) is out of reach.
    const int dialogs = CableDialogs();
    place(300, 300);
    EXPECT_TRUE(TPCSegmento::IsFreeJunction(cable.Path.back()));
    EXPECT_FALSE(cable.Valid);
    // The input on the end.
    CancelCableDialog();
    const TDispositivo& tap = place(300, 270);
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    EXPECT_EQ(cable.Path.back(), &tap.Points->Item(0).Figure->Figure());
    EXPECT_TRUE(cable.Valid);
    EXPECT_EQ(CableDialogs(), dialogs + 1);
}
