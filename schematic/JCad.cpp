/*
 * Runs a circuit sheet's drawing: its layers, its working modes, the tool that receives the mouse,
 * the selection, the limits of the work area and the recording for output. A mode change goes from
 * SetWorkMode through ApplyModeSettings, which sets mouse mode, cursor, port layer and active
 * layer from a table, to UseTool, which makes one tool of FTools current. Panning and area zoom
 * are laid over the working mode: FWorkMode stays as it was, and each of the two tools is told
 * which tool to resume. The selection lives in the figures' own Selected marks and the summary
 * flag HasSelection, which have to agree. The constructor must create the tools before a mode can
 * be applied.
 */
#include "JCad.h"

#include "FigureBlocks.h"
#include "Formatting.h"
#include "Impostazioni.h"
#include "Metafile.h"
#include "PCDispositivo.h"
#include "PCFreeFigures.h"
#include "PCSegmento.h"
#include "PCTestPoint.h"
#include "PCText.h"
#include "PuntiContatto.h"
#include "SheetToolContext.h"
#include "SheetTools.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Indexed by layer number, so the order must agree with the sl constants. The constructor creates
// layers from index 1 on; index 0 is the layer the base class already has.
const char* const SheetLayerNames[SheetLayerCount] = {"Base Layer", "PuntiContatto", "Nodi",
                                                      "Text",       "ProgressiveID", "TestPoint",
                                                      "Sfondo",     "TextDraw",      "Draw"};

// What each working mode of the drawing sets, by mode.
struct TModeSettings {
    uint8_t MouseMode;
    // Goes to ToolClassName. In the free line mode ApplyModeSettings replaces it at once with the
    // class chosen on the Free tool.
    const char* Tool;
    TCursor Cursor;
    bool PortLayerShown;
    int ActiveLayer; // -1: the mode leaves the active layer alone
};

// Indexed directly by the mode's value, so the rows must stand in the order of the enumerators.
// The assertion below catches a missing row but not two rows swapped.
const TModeSettings ModeSettings[] = {
    {0, "None", crCross, false, -1},               // selection
    {4, "TPCSegmento", crCross, true, -1},         // cable
    {4, "TPCDispositivo", crNoPointer, false, -1}, // device
    {4, "TPCLine", crCross, false, slDraw},        // free line
    {0, "None", crCross, true, slPuntiContatto},   // calculation view
};
static_assert(std::size(ModeSettings) == swmCalculation + 1, "one row for each mode of the drawing");

// The draw box's mouse mode of the area zoom.
constexpr uint8_t AreaZoomMouseMode = 1;

} // namespace

// Goes by the exact class name, not by inheritance. KeepFigureInWorkArea and the selection moves
// exempt such figures from the border of the work area.
bool IsSheetPicture(const TFigure& figure) {
    return figure.ClassName() == QLatin1String("TPCImmagineWMF");
}

// Runs again for each drawing constructed, so the registrations have to tolerate being repeated.
void RegisterSheetFigureClasses() {
    RegisterDeviceFigureClasses();
    RegisterCablePathFigureClasses();
    RegisterTextFigureClasses();
    RegisterTestPointFigureClasses();
    RegisterFreeFigureClasses();
}

// The panel for y comes before the one for x in the parameters; both may be null, and so may the
// sheet link.
TJCad::TJCad(QObject* parent, TStatusPanel* yPanel, TStatusPanel* xPanel, TSheetLink* sheet, bool shown)
    : TPCDrawing(parent), FSheet(sheet), FXPanel(xPanel), FYPanel(yPanel), FShown(shown) {
    RegisterSheetFigureClasses();
    // The context must exist first because the tools are built on a reference to it. FTool is then
    // set directly, without UseTool, so the selection tool's Begin does not run here.
    FToolContext = std::make_unique<TSheetToolContext>(*this, sheet);
    FTools = std::make_unique<TSheetTools>(*FToolContext);
    FTool = &FTools->Selection;
    SetPaintDeferred(!shown);
    // The button bar carries the ruler and grid buttons and the status bar, and is hidden.
    FRulerButtonDown = RulerVisible();
    FGridButtonDown = Grids();
    const TSetterRepaintHold hold(*this);
    SetPanelVisible(false);
    // Without settings the step is 50 drawing units, which is 5 mm.
    SetGridStep(Impostazioni ? Impostazioni->GridStep : 50);
    DragState = dsIdle;
    ClickCount = 0;
    MouseCommands = true;
    // Layers 1 to 8 after the inherited "Base Layer", all hidden; layer 0 active.
    for (int n = 1; n < SheetLayerCount; ++n) {
        const int number = NewLayer(QString::fromLatin1(SheetLayerNames[n]));
        LayerAt(number)->ViewState = vsUnVisible;
    }
    SetActiveLayer(slBase);
    HasSelection = false;
    Surface().SetCursor(crCross);
    OnMouseWheelUp = [this](QObject*, Qt::KeyboardModifiers, QPoint point, bool& handled) {
        MouseWheel(true, point, handled);
    };
    OnMouseWheelDown = [this](QObject*, Qt::KeyboardModifiers, QPoint point, bool& handled) {
        MouseWheel(false, point, handled);
    };
}

// Defaulted here, where the tool classes are complete types, as destroying them through unique_ptr
// requires.
TJCad::~TJCad() = default;

// ---- Working modes --------------------------------------------------------------------------

void TJCad::RefuseWorkMode() {
    // The change goes through the sheet. Selection is one of the two modes SetWorkMode accepts on
    // a read-only drawing, so a call that comes back here is not refused a second time.
    if (FSheet) FSheet->SetWorkMode(swmSelection);
    if (TProjectLink* project = Project()) project->NotifyWorkModeChanged();
}

// Ignores modes that are not drawing modes. A read-only drawing takes only selection and
// calculation; a request for another mode sends the sheet back to selection.
void TJCad::SetWorkMode(TSheetWorkMode mode) {
    if (!IsDrawingWorkMode(mode)) return;
    if (FReadOnly && mode != swmSelection && mode != swmCalculation) {
        RefuseWorkMode();
        return;
    }
    // The ghost comes first: a damaged symbol leaves the drawing as it was.
    std::unique_ptr<TFigure> ghost = mode == swmDevice ? CreateInsertGhost() : nullptr;
    // Needed because table rows with -1 keep the active layer: going from free line to cable would
    // otherwise leave the free line's layer active.
    SetActiveLayer(slBase);
    ApplyModeSettings(mode, std::move(ghost));
    // Recorded last: while ApplyModeSettings runs, the new tool's Begin included, FWorkMode still
    // names the previous mode, and an exception leaves it so.
    FWorkMode = mode;
}

// The Free tool remembers the choice in whatever mode the drawing is. Outside the free line mode,
// or while panning, nothing else changes, and ApplyModeSettings picks the choice up later.
void TJCad::SetDrawingTool(const QString& figureClass, int layer) {
    if (!LayerAt(layer) || !FTools->Free.Choose(figureClass, layer)) return;
    if (FWorkMode != swmFreeLine || FPanMode) return;
    // Drops a half-drawn figure of the previous class before the class name changes.
    ResetTool();
    ToolClassName = figureClass;
    SetActiveLayer(layer);
}

const QString& TJCad::DrawingToolClass() const {
    return FTools->Free.ClassName();
}

// Does not cancel the tool it replaces; where a gesture in progress must end, the caller runs
// ResetTool first.
void TJCad::UseTool(TSheetTool& tool) {
    FTool = &tool;
    tool.Begin();
}

// Entering mode 1 puts the area zoom tool on top of the current one, and any other mode brings
// that tool back with a new Begin. Until the constructor has made FTools only the inherited mode
// is set.
void TJCad::SetMouseMode(uint8_t mode) {
    TPCDrawBox::SetMouseMode(mode);
    if (!FTools) return;
    TAreaZoomTool& zoom = FTools->AreaZoom;
    if (mode == AreaZoomMouseMode) {
        // A repeated request must not store the zoom tool as its own successor.
        if (FTool == &zoom) return;
        zoom.SetResume(*FTool);
        UseTool(zoom);
    } else if (FTool == &zoom && zoom.Resume()) {
        UseTool(*zoom.Resume());
    }
}

void TJCad::SetPanMode(bool on) {
    if (on) {
        FPanMode = true;
        // Leaves a running area zoom first, so that the ResetTool below cancels the tool that was
        // under it.
        SetMouseMode(0);
        ToolClassName = QStringLiteral("None");
        ResetTool();
        // Takes the working mode's tool rather than FTool, so that switching panning on twice does
        // not make the pan tool resume itself.
        FTools->Pan.SetResume(FTools->OfMode(FWorkMode));
        UseTool(FTools->Pan);
        Surface().SetCursor(crPanning);
        return;
    }
    // Read before FPanMode is cleared: if the symbol is damaged, the exception leaves panning on.
    std::unique_ptr<TFigure> ghost = FWorkMode == swmDevice ? CreateInsertGhost() : nullptr;
    // Must be cleared before the call below, which would otherwise put the pan tool back for the
    // selection and calculation modes.
    FPanMode = false;
    ApplyModeSettings(FWorkMode, std::move(ghost));
}

// The ghost is used only in the device mode and may be null, when no device symbol is chosen.
// FWorkMode is left to the caller.
void TJCad::ApplyModeSettings(TSheetWorkMode mode, std::unique_ptr<TFigure> ghost) {
    const TModeSettings& settings = ModeSettings[mode];
    SetMouseMode(settings.MouseMode);
    ToolClassName = QString::fromLatin1(settings.Tool);
    Surface().SetCursor(settings.Cursor);
    // Also clears the selection, even when the layer already has the wanted visibility, so a mode
    // change never keeps one.
    SetPortLayerShown(settings.PortLayerShown);
    if (settings.ActiveLayer >= 0) SetActiveLayer(settings.ActiveLayer);
    if (mode == swmFreeLine) {
        ToolClassName = FTools->Free.ClassName();
        SetActiveLayer(FTools->Free.Layer());
    }
    if (mode == swmDevice) FTools->Device.SetGhost(std::move(ghost));
    // FTool is still the outgoing tool here, so its Cancel runs before the new tool begins.
    ResetTool();
    TSheetTool& tool = FTools->OfMode(mode);
    if (FPanMode && (mode == swmSelection || mode == swmCalculation)) {
        // Still panning (the sheet ends it after a mode change; the drawing alone does not).
        FTools->Pan.SetResume(tool);
        UseTool(FTools->Pan);
        return;
    }
    UseTool(tool);
}

void TJCad::SetPortLayerShown(bool shown) {
    DeselectAllLayers();
    const TLayer* layer = LayerAt(slPuntiContatto);
    if (!layer) return;
    if (shown && layer->ViewState != vsVisible)
        ShowLayer(slPuntiContatto);
    else if (!shown && layer->ViewState != vsUnVisible)
        HideLayer(slPuntiContatto);
}

TFigure* TJCad::Ghost() const {
    return FTools->Device.Ghost();
}

// Goes further than ResetAction: the tool figure is discarded as well as the gesture.
void TJCad::ResetTool() {
    ResetAction();
    ToolFigure.reset();
}

// Turns the project's symbol record into an image, the image into a figure at (0, 0), and that
// figure into a ghost. The figure is only a pattern: it never joins the drawing and is destroyed
// on return. Null when there is no project, no record or no readable figure; damaged bytes raise
// an exception.
std::unique_ptr<TFigure> TJCad::CreateInsertGhost() {
    TProjectLink* project = Project();
    const QByteArray record = project ? project->InsertDeviceSymbol() : QByteArray();
    if (record.isEmpty()) return nullptr;
    TMemoryStream stream(record);
    std::unique_ptr<TMSImmagine> symbol = TMSImmagine::LoadFromStream(stream);
    std::unique_ptr<TFigure> figure = LoadSymbolFigureAt(*symbol, 0, 0, *this, slBase);
    return figure ? figure->MakeGhost() : nullptr;
}

void TJCad::TransformGhost(TSheetTransform kind) {
    FTools->Device.TransformGhost(kind);
}

TLabelFigure* TJCad::CreateLabelText(int layer, int32_t x, int32_t y, const TFontSpec& font,
                                     const QString& text) {
    // A number that is not a layer of the drawing falls back to the text layer. The drawing owns
    // the returned figure.
    if (layer < 0 || layer >= LayerCount()) layer = slText;
    auto figure = std::make_unique<TPCText>(x, y, text, font, LayerAt(layer), true, this);
    TPCText* created = AddFigure(std::move(figure));
    created->DrawOnce();
    return created;
}

TTestPointFigure* TJCad::CreateTestPointFigure(int32_t x, int32_t y, const TParamTestPoint& params) {
    return AddFigure(std::make_unique<TPCTestPoint>(x, y, params, LayerAt(slTestPoint), true, this));
}

// The flag is set before the mode is refused, so a mode request arriving meanwhile already meets a
// read-only drawing. Clearing the flag leaves the mode alone.
void TJCad::SetReadOnly(bool flag) {
    FReadOnly = flag;
    if (flag) RefuseWorkMode();
}

// ---- Layer visibility -----------------------------------------------------------------------

void TJCad::SetLayerVisible(int n, bool visible) {
    // Comes first so that no figure stays selected on a layer about to be hidden; it clears the
    // selection when showing a layer too.
    DeselectAllLayers();
    if (visible)
        ShowLayer(n);
    else
        HideLayer(n);
}

void TJCad::SetNodeLayerVisible(bool visible) {
    SetLayerVisible(slNodi, visible);
}

void TJCad::SetTextLayerVisible(bool visible) {
    SetLayerVisible(slText, visible);
}

void TJCad::SetTestPointLayerVisible(bool visible) {
    SetLayerVisible(slTestPoint, visible);
}

void TJCad::SetBackgroundLayerVisible(bool visible) {
    SetLayerVisible(slSfondo, visible);
}

void TJCad::SetTextDrawLayerVisible(bool visible) {
    SetLayerVisible(slTextDraw, visible);
}

void TJCad::SetDrawLayerVisible(bool visible) {
    SetLayerVisible(slDraw, visible);
}

void TJCad::SetGridShown(bool flag) {
    if (Grids() != flag) SetGrids(flag);
}

void TJCad::SetRulerShown(bool flag) {
    if (RulerVisible() != flag) SetRulerVisible(flag);
}

// ---- Grid and work area ---------------------------------------------------------------------

void TJCad::ClampPointToWorkArea(int32_t& x, int32_t& y, bool noSnap) {
    if (!noSnap) SnapPointToGrid5(x, y);
    // Clamping after snapping lets the border win over the grid: with a work width of 2003, a
    // snapped x of 2005 becomes 2003. The inner max keeps the upper bound from falling below 0,
    // which std::clamp does not allow.
    x = std::clamp<int32_t>(x, 0, std::max<int32_t>(0, WorkWidth()));
    y = std::clamp<int32_t>(y, 0, std::max<int32_t>(0, WorkHeight()));
}

// With keepPosition only the snapping is skipped; the border still applies. Pictures are left
// where they are.
void TJCad::KeepFigureInWorkArea(TFigure& figure, bool keepPosition) {
    if (IsSheetPicture(figure)) return;
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    if (!keepPosition) {
        figure.GetExtent(maxX, maxY, minX, minY);
        const int32_t dx = Grid5(minX) - minX;
        const int32_t dy = Grid5(minY) - minY;
        if (dx != 0 || dy != 0) figure.MoveBy(dx, dy);
    }
    // Read again because snapping may have moved an edge across the border.
    figure.GetExtent(maxX, maxY, minX, minY);
    int64_t dx = 0, dy = 0;
    if (minX < 0) dx = -int64_t(minX);
    // Replaces the shift from the left edge instead of adding to it, so the right border wins for
    // a figure that is too wide: at width 1000, an extent from -20 to 1010 gets dx 20, then -10,
    // and ends at -30 to 1000.
    if (maxX > WorkWidth()) dx = int64_t(WorkWidth()) - maxX;
    if (minY < 0) dy = -int64_t(minY);
    if (maxY > WorkHeight()) dy = int64_t(WorkHeight()) - maxY;
    if (dx != 0 || dy != 0) figure.MoveBy(AddCoord(0, dx), AddCoord(0, dy));
}

// A picture selected together with other figures does not count, and the group is held to the
// border.
bool TJCad::SelectionIsOnePicture() const {
    std::vector<TFigure*> selected;
    CollectSelectedFigures(&selected);
    return selected.size() == 1 && IsSheetPicture(*selected.front());
}

bool TJCad::CanMoveSelection(int32_t dx, int32_t dy) {
    if (SelectionIsOnePicture()) return true;
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetSelectionBounds(maxX, maxY, minX, minY);
    // Edges exactly on the border are allowed. The sums are made in 64 bits so that large
    // coordinates cannot overflow.
    return int64_t(minX) + dx >= 0 && int64_t(minY) + dy >= 0 && int64_t(maxX) + dx <= WorkWidth() &&
           int64_t(maxY) + dy <= WorkHeight();
}

// Here x and y are the pointer's target and the figures move by target minus start. At startX 150
// with an extent from 100 to 300, a target of 20 would put the left edge at -30, so x becomes 50
// and the edge lands on 0. The limit is applied after snapping, so the result may be off the grid.
void TJCad::ClampBoundsMove(int32_t maxX, int32_t maxY, int32_t minX, int32_t minY, int32_t& x, int32_t& y,
                            bool noSnap, int32_t startY, int32_t startX) {
    if (!noSnap) SnapPointToGrid5(x, y);
    int64_t tx = x, ty = y;
    // The target that puts an edge on the border: an edge beyond the far side wins.
    if (int64_t(minX) + (tx - startX) < 0) tx = int64_t(startX) - minX;
    if (int64_t(maxX) + (tx - startX) > WorkWidth()) tx = int64_t(startX) + WorkWidth() - maxX;
    if (int64_t(minY) + (ty - startY) < 0) ty = int64_t(startY) - minY;
    if (int64_t(maxY) + (ty - startY) > WorkHeight()) ty = int64_t(startY) + WorkHeight() - maxY;
    x = AddCoord(0, tx);
    y = AddCoord(0, ty);
}

// For a lone picture x and y come back as given, not even snapped.
void TJCad::ClampSelectionMove(int32_t& x, int32_t& y, bool noSnap, int32_t startY, int32_t startX) {
    if (SelectionIsOnePicture()) return;
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetSelectionBounds(maxX, maxY, minX, minY);
    ClampBoundsMove(maxX, maxY, minX, minY, x, y, noSnap, startY, startX);
}

// Unlike ClampSelectionMove, this makes no exception for pictures.
void TJCad::ClampFigureMove(TFigure& figure, int32_t& x, int32_t& y, bool noSnap, int32_t startY,
                            int32_t startX) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    ClampBoundsMove(maxX, maxY, minX, minY, x, y, noSnap, startY, startX);
}

void TJCad::GetDrawingBounds(int32_t& right, int32_t& bottom, int32_t& top, int32_t& left) {
    // Starting from 0 keeps the origin inside the bounds: a single figure from 100 to 300 gives
    // left 0 and right 300, and an empty drawing gives four zeros. Figures on hidden layers count
    // too.
    right = bottom = top = left = 0;
    for (const auto& figure : Figures()) {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        figure->GetExtent(maxX, maxY, minX, minY);
        right = std::max(right, maxX);
        bottom = std::max(bottom, maxY);
        left = std::min(left, minX);
        top = std::min(top, minY);
    }
}

// ---- Selection and view ---------------------------------------------------------------------

void TJCad::SelectFigures(const std::vector<TFigure*>& figures) {
    // A read-only drawing keeps the selection it has.
    if (FReadOnly) return;
    ClearHighlight();
    DeSelectAll(ActiveLayer());
    PropertyWindow().RefreshProperties();
    const TLayer* active = LayerAt(ActiveLayer());
    for (TFigure* figure : figures) {
        // With the base layer active, figures of any layer are accepted; otherwise only those of
        // the active layer. Null entries are skipped.
        if (!figure || (ActiveLayer() != slBase && figure->Layer != active)) continue;
        const bool first = !HasSelection;
        figure->Select();
        if (!figure->Selected) {
            // A port circle off the port layer selects its device's symbol.
            auto* port = dynamic_cast<TPCPuntoContatto*>(figure);
            if (!port || !port->Device() || !port->Device()->Selected) continue;
            figure = port->Device();
        }
        // By now figure may be the device's symbol, so the anchor goes to what is really selected,
        // and only to the first one.
        if (first) figure->Anchor = true;
        HasSelection = true;
    }
    RefreshSelection();
    PropertyWindow().RefreshProperties();
}

void TJCad::SelectFigure(TFigure* figure) {
    SelectFigures({figure});
}

void TJCad::SelectHighlighted(TFigure& symbol) {
    SelectFigure(&symbol);
    auto* device = dynamic_cast<TPCDispositivo*>(&symbol);
    // Select can leave the symbol unselected, for instance when it is not on the active layer; it
    // then gets no highlight.
    if (!device || !symbol.Selected) return;
    device->Highlight = true;
    FHighlighted = &symbol;
    RedrawSurface();
}

void TJCad::ClearHighlight() {
    if (!FHighlighted) return;
    // FHighlighted is a plain pointer that may outlive its figure, so it is looked up in the
    // figure list before being followed.
    if (IndexOfFigure(FHighlighted) >= 0)
        if (auto* device = dynamic_cast<TPCDispositivo*>(FHighlighted)) device->Highlight = false;
    FHighlighted = nullptr;
}

void TJCad::DeselectAllLayers() {
    ClearHighlight();
    // A figure may be marked selected while the summary flag is clear: it is cleared too.
    for (const auto& figure : Figures())
        if (figure->Selected) {
            HasSelection = true;
            break;
        }
    DeSelectAll(slBase);
}

// Adds to the present selection instead of replacing it and sets no anchor. A figure without a
// layer counts as visible, and Selected is read back because Select may not take effect.
void TJCad::SelectAllVisible() {
    if (FReadOnly) return;
    bool any = false;
    for (const auto& figure : Figures()) {
        if (figure->Selected || (figure->Layer && figure->Layer->ViewState == vsUnVisible)) continue;
        figure->Select();
        any = any || figure->Selected;
    }
    if (any) HasSelection = true;
    Refresh();
    PropertiesChanged();
}

// Scrolls only along an axis on which the figure sticks out of the view, and then brings its
// centre to the centre of the view. A figure larger than the view is centred as well.
void TJCad::ScrollToFigure(TFigure& figure) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    // The visible surface in drawing units.
    int32_t x1 = 0, y1 = 0;
    int32_t x2 = SurfaceSize().width(), y2 = SurfaceSize().height();
    ScreenToDrawing(x1, y1);
    ScreenToDrawing(x2, y2);
    // A reversed axis can swap the converted corners, hence the min and max.
    const int32_t visLeft = std::min(x1, x2), visRight = std::max(x1, x2);
    const int32_t visTop = std::min(y1, y2), visBottom = std::max(y1, y2);

    // Drawing units to scroll units: a small change per 50 units (5 mm).
    auto scroll = [](TPCScrollBar& bar, bool shown, int64_t units, bool reversed) {
        if (!shown) return;
        // With a small change of 10 the step is 0.2, so a figure centred 500 units away moves the
        // bar by 100, or by -100 on a reversed axis.
        const double step = double(bar.SmallChange()) / 50.0;
        const int64_t delta = int64_t(std::nearbyint(double(units) * step)) * (reversed ? -1 : 1);
        const int64_t position = std::max<int64_t>(0, bar.Position() + delta);
        bar.SetPosition(int32_t(std::min<int64_t>(position, INT32_MAX)));
    };
    if (minX < visLeft || maxX > visRight) {
        const int64_t centre = (int64_t(minX) + maxX) / 2;
        const int64_t viewCentre = (int64_t(visLeft) + visRight) / 2;
        scroll(HorizontalBar(), HorizontalBarShown(), centre - viewCentre, HorizontalZero() == vzRight);
    }
    if (minY < visTop || maxY > visBottom) {
        const int64_t centre = (int64_t(minY) + maxY) / 2;
        const int64_t viewCentre = (int64_t(visTop) + visBottom) / 2;
        scroll(VerticalBar(), VerticalBarShown(), centre - viewCentre, VerticalZero() == vzBottom);
    }
}

// Figures come in drawing order and stay owned by the drawing; a number that is not a layer gives
// an empty list.
std::vector<TFigure*> TJCad::FiguresOfLayer(int n) const {
    std::vector<TFigure*> figures;
    if (n < 0 || n >= LayerCount()) return figures;
    const TLayer* layer = LayerAt(n);
    for (const auto& figure : Figures())
        if (figure->Layer == layer) figures.push_back(figure.get());
    return figures;
}

void TJCad::SetStatusText(const QString& text) {
    FStatusFields[2].SetText(text);
}

void TJCad::ShowPositionStatus(int32_t x, int32_t y) {
    // Without an x panel the y panel is not written either.
    if (!FXPanel) return;
    auto text = [this](int32_t value) {
        // A unit is a tenth of a millimetre, so 100 make a centimetre and a value of 254 shows as
        // 1.00 inch.
        if (RulerSystem() == rsWhitworth) return FormatFloat(QStringLiteral("0.00"), value / 100.0 / 2.54);
        return QString::number(value);
    };
    FXPanel->SetText(QStringLiteral(" x: ") + text(x));
    if (FYPanel) FYPanel->SetText(QStringLiteral(" y: ") + text(y));
}

void TJCad::ClearPositionStatus() {
    if (FXPanel) FXPanel->SetText(QString());
    if (FYPanel) FYPanel->SetText(QString());
}

bool TJCad::ApplyPageSetup(int32_t paper, int32_t orientation, int32_t margin1, int32_t margin2,
                           int32_t margin3, int32_t margin4, int32_t customHeight, int32_t customWidth) {
    if (FReadOnly) return false;
    const std::optional<TPageContent> content =
        PageContentOf(paper, orientation, customWidth, customHeight, margin3, margin4, margin2, margin1);
    // Checked before the first setter, so a refused page leaves the present one as it was.
    if (!content || content->Width < 1 || content->Height < 1) return false;

    // The page is painted once, when it is set up; orientation before margins, so that the
    // margins fall on the axes of the oriented paper.
    const TSetterRepaintHold hold(*this);
    SetPageLayout(TPageLayout(paper));
    if (paper == plCustom) {
        SetWorkHeight(customHeight);
        SetWorkWidth(customWidth);
    }
    SetPageOrient(TPageOrient(orientation));
    // margin1 and margin2 reduce the height, margin3 and margin4 the width. An oriented height of
    // 2000 with margins of 100 and 150 leaves 1750.
    SetWorkHeight(WorkHeight() - margin2 - margin1);
    SetWorkWidth(WorkWidth() - margin4 - margin3);
    return true;
}

// ---- Button bar and overrides ---------------------------------------------------------------

void TJCad::ToolButtonClick(int tag) {
    if (tag == 1)
        SetRulerVisible(!RulerVisible());
    else if (tag == 2)
        SetGrids(!Grids());
}

// Copies the states back so that the buttons also follow changes made without them.
void TJCad::PropertiesChanged() {
    TPCDrawing::PropertiesChanged();
    FRulerButtonDown = RulerVisible();
    FGridButtonDown = Grids();
}

void TJCad::Refresh() {
    TPCDrawing::Refresh();
    // Set after the inherited repaint, which leaves no ghost on the surface; in the device mode
    // RedrawState records that the surface was repainted.
    GhostShown = false;
    if (FWorkMode == swmDevice) RedrawState = rdRepainted;
}

void TJCad::ResetAction() {
    // Cancels the gesture but keeps the tool current. FTool is still null early in construction.
    if (FTool) FTool->Cancel();
    DropCableRubber();
    DragState = dsIdle;
    ClickCount = 0;
}

std::unique_ptr<TMetafile> TJCad::GetSelectionMetafile() {
    return TPCDrawing::GetSelectionMetafile();
}

std::unique_ptr<TMetafile> TJCad::RecordSheet(const TSheetRecording& recording) {
    TOutputLook look;
    // The chosen visibility goes into the look handed to the recorder; the layers' own ViewState
    // is not changed.
    for (int n = 0; n < SheetLayerCount && n < LayerCount(); ++n)
        look.Layers.emplace_back(LayerAt(n),
                                 recording.Layers[size_t(n)] ? uint8_t(vsVisible) : uint8_t(vsUnVisible));
    if (recording.PortResults)
        look.Restyle = [](const TFigure& figure) -> std::optional<TPenBrush> {
            const auto* circle = dynamic_cast<const TPCPuntoContatto*>(&figure);
            // A circle without a port, like any other figure, returns no style of its own here and
            // keeps the one it has.
            if (!circle || !circle->Port()) return std::nullopt;
            return circle->Port()->LevelDisplayStyle(
                true, false,
                {figure.PenWidth, figure.PenColor, figure.PenStyle, figure.BrushColor, figure.BrushStyle});
        };
    return GetDrawingMetafileAtScale(recording.Scale, look);
}
