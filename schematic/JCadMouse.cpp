// The mouse and keyboard protocol of the sheet drawing: selecting, moving the selection,
// dragging grips, rubber-band selection, area zoom, panning, placing a device, drawing cables
// and free figures, double-click editing and the editing keys.

#include "JCad.h"

#include "Foglio.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "PCDispositivo.h"
#include "PCSegmento.h"
#include "PCTestPoint.h"
#include "Progetto.h"
#include "Rectangles.h"
#include "SchematicUndo.h"
#include "UndoSelezione.h"

#include <algorithm>
#include <cmath>

namespace {

// Captions of the undo groups (message numbers).
constexpr int MsgMoveSelection = 93;
constexpr int MsgModifyFigure = 98;

// The dark grey of the lines of moving cable ends.
constexpr TColor clMovingEnd = 3355443;

// Clamps a scroll position to 0..max - page.
int32_t ClampScroll(TPCScrollBar& bar, int64_t position) {
    const int64_t top = std::max<int64_t>(0, int64_t(bar.Max()) - int64_t(bar.PageSize()));
    return int32_t(std::clamp<int64_t>(position, 0, top));
}

} // namespace

// ---- undo groups ------------------------------------------------------------------------------

TJCad::TEditGroup::TEditGroup(TJCad& cad, const QString& caption) : FCad(cad) {
    if (!cad.UndoOn() || !cad.FSheet) return;
    cad.BeginUndoGroup(caption);
    FOpen = true;
}

TJCad::TEditGroup::~TEditGroup() {
    if (!FOpen) return;
    try {
        FCad.CancelUndoGroup();
    } catch (...) {
    }
}

void TJCad::TEditGroup::Close() {
    if (!FOpen) return;
    FOpen = false;
    FCad.EndUndoGroup();
}

bool TJCad::UndoOn() const {
    return Impostazioni && Impostazioni->UndoEnabled;
}

// ---- feedback ---------------------------------------------------------------------------------

void TJCad::DrawOnOverlay(TFigure& figure) {
    AttachEngine(
        &SurfaceCanvas(), false, nullptr, [this](int32_t& v) { PixelsToDrawing(v); },
        [this](int32_t& v) { DrawingToPixels(v); }, [this](int32_t& x, int32_t& y) { ScreenToDrawing(x, y); },
        [this](int32_t& x, int32_t& y) { DrawingToScreen(x, y); });
    figure.Draw(*Engine(), false);
    AttachScreenEngine();
}

void TJCad::DrawMoveFeedback() {
    if (ToolFigure) DrawOnOverlay(*ToolFigure);
    for (const TCoordinate& end : FMouse.MovingEnds) {
        TLine line(end.FixedX, end.FixedY, end.MovingX, end.MovingY, 1, psSolid, clMovingEnd, rsNone, nullptr,
                   false, this);
        DrawOnOverlay(line);
    }
}

// ---- the cable rubber -------------------------------------------------------------------------

void TJCad::DropCableRubber() {
    auto* rubber = dynamic_cast<TPCSegmento*>(ToolFigure.get());
    if (!rubber) return;
    rubber->DetachStart();
    rubber->DetachEnd();
    ToolFigure.reset();
    ClickCount = 0;
    DragState = dsIdle;
}

// ---- press ------------------------------------------------------------------------------------

bool TJCad::PressOnGrip(Qt::MouseButton button, int32_t& x, int32_t& y) {
    if (FReadOnly) return false;
    TModPoint* grip = FindModPointAt(x, y);
    if (!grip) return false;
    x = grip->X;
    y = grip->Y;
    if (grip->Kind == 0 || button != Qt::LeftButton) return button == Qt::LeftButton;
    if (grip->Figure && grip->Figure->Locked) return true;
    FMouse.GripFigure = grip->Figure;
    FMouse.GripIndex = grip->Index;
    FMouse.Grip = std::make_unique<TModPoint>(*grip);
    FMouse.PendingDrag = true;
    FMouse.PressPoint = FMouse.LastDragPoint = {x, y};
    FMouse.DragKind = 2;
    Surface().DragCursor = crCross;
    return true;
}

void TJCad::StartRubberBand(int32_t x, int32_t y) {
    ClickCount = 1;
    FMouse.PressPoint = {x, y};
    DragState = dsRubberBand;
    ToolFigure = std::make_unique<TRectangle>(x, y, x, y, 1, 2, 0xFFFFFF, bsClear, 0, nullptr, false, this);
    DrawOnOverlay(*ToolFigure);
}

void TJCad::PressSelect(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    const bool add = shift & (Qt::ShiftModifier | Qt::ControlModifier);
    bool hit = SelectByPoint(ActiveLayer(), x, y, add);
    if (!hit && FWorkMode == swmCalculation) hit = SelectByPoint(slTestPoint, x, y, add) || SelectByPoint(0, x, y, false);
    if (hit && FWorkMode == swmCalculation) {
        // Only a port or a device stays selected (for the menu); a left click clears it.
        const std::vector<TFigure*> selected = SelectedFigures();
        auto* port = selected.size() == 1 ? dynamic_cast<TPortFigure*>(selected.front()) : nullptr;
        const bool single = port || (selected.size() == 1 && dynamic_cast<TDeviceSymbol*>(selected.front()));
        // A left click on a port shows its results.
        if (port && button == Qt::LeftButton && port->Port())
            if (auto* project = dynamic_cast<TProgetto*>(Project())) project->ShowPointResults(port->Port());
        if (!single || button == Qt::LeftButton) DeselectAllLayers();
        return;
    }
    if (hit && button == Qt::LeftButton) {
        const std::vector<TFigure*> selected = SelectedFigures();
        if (selected.size() == 1 && dynamic_cast<TSegmentFigure*>(selected.front())) {
            // A segment cannot be moved alone; its cable's style is still the selection's.
            StartRubberBand(x, y);
            NotifySelectionStyle();
            return;
        }
        Surface().DragCursor = crCross;
        SnapPoint(x, y);
        SnapPointToGrid5(x, y);
        FMouse.PendingDrag = true;
        FMouse.PressPoint = FMouse.LastDragPoint = {x, y};
        FMouse.DragKind = 1;
        Refresh();
        NotifySelectionStyle();
        return;
    }
    if (!hit && button == Qt::LeftButton && !FReadOnly) {
        StartRubberBand(x, y);
        NotifySelectionStyle();
    }
}

void TJCad::SurfacePush(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    if (!MouseCommands) return;
    SnapPointToGrid5(x, y);
    FMouse.Shift = shift;
    FMouse.LastPressPoint = {x, y};
    FMouse.LastMovePoint = {-1, -1};
    if (FMouse.SkipNextPress) {
        FMouse.SkipNextPress = false;
        return;
    }
    AttachScreenEngine();
    if (MouseMode() == 0 && ClickCount == 0) {
        if (PressOnGrip(button, x, y)) return;
        if (FPanMode) {
            if (button == Qt::LeftButton) {
                ClickCount = 1;
                FMouse.PressPoint = {x, y};
                ToolFigure.reset();
            }
            return;
        }
        PressSelect(button, shift, x, y);
        if (button == Qt::RightButton) ShowContextMenu(x, y);
        return;
    }
    if (MouseMode() == 1) StartRubberBand(x, y);
}

// ---- move -------------------------------------------------------------------------------------

void TJCad::ScrollByDrawingUnits(int32_t dx, int32_t dy) {
    if (HorizontalZero() == vzRight) dx = -dx;
    if (VerticalZero() != vzTop) dy = -dy;
    ScrollOnScreen(dx, dy);
}

bool TJCad::ScrollOnScreen(int64_t dx, int64_t dy) {
    // Drawing units to scroll units (a small change is 5 mm), kept within 0..max - page.
    const auto scroll = [](TPCScrollBar& bar, int64_t d) {
        const int32_t before = bar.Position();
        bar.SetPosition(ClampScroll(bar, int64_t(std::lround(before - double(d) * bar.SmallChange() / 50.0))));
        return bar.Position() != before;
    };
    bool moved = false;
    if (dx && HorizontalBarShown()) moved = scroll(HorizontalBar(), dx);
    if (dy && VerticalBarShown()) moved = scroll(VerticalBar(), dy) || moved;
    return moved;
}

void TJCad::AutoScroll(int32_t x, int32_t y) {
    const bool rubber = DragState == dsRubberBand && ToolFigure && ClickCount >= 1 && !FReadOnly;
    const bool ghost = FWorkMode == swmDevice && GhostShown && !FReadOnly;
    const bool tool = MouseMode() == 4 && ToolFigure && ClickCount >= 1 && !FReadOnly;
    const TPoint last = FMouse.LastMovePoint;
    FMouse.LastMovePoint = {x, y};
    if (!rubber && !ghost && !tool) return;
    // Everything in drawing units along the screen's axes: right and down grow.
    const bool mirrorX = HorizontalZero() == vzRight;
    const bool mirrorY = VerticalZero() != vzTop;
    const auto alongX = [mirrorX](int32_t v) { return mirrorX ? -int64_t(v) : int64_t(v); };
    const auto alongY = [mirrorY](int32_t v) { return mirrorY ? -int64_t(v) : int64_t(v); };
    const auto span = [](int64_t a, int64_t b) { return std::pair{std::min(a, b), std::max(a, b)}; };
    const TRect view = VisibleRectangle();
    const auto [viewLeft, viewRight] = span(alongX(view.Left), alongX(view.Right));
    const auto [viewTop, viewBottom] = span(alongY(view.Top), alongY(view.Bottom));
    const int64_t px = alongX(x), py = alongY(y);
    int64_t dx = 0, dy = 0;
    if (rubber) {
        int32_t right = 0, bottom = 0, left = 0, top = 0;
        ToolFigure->GetExtent(right, bottom, left, top);
        const auto [rubberLeft, rubberRight] = span(alongX(left), alongX(right));
        const auto [rubberTop, rubberBottom] = span(alongY(top), alongY(bottom));
        const int64_t lastX = alongX(last.X), lastY = alongY(last.Y);
        if (rubberRight > viewRight && px > lastX) dx = viewRight - rubberRight;
        else if (rubberLeft < viewLeft && px < lastX) dx = viewLeft - rubberLeft;
        if (rubberBottom > viewBottom && py > lastY) dy = viewBottom - rubberBottom;
        else if (rubberTop < viewTop && py < lastY) dy = viewTop - rubberTop;
    } else {
        dx = px > viewRight ? -30 : px < viewLeft ? 30 : 0;
        dy = py > viewBottom ? -30 : py < viewTop ? 30 : 0;
    }
    if (!dx && !dy) return;
    if (RedrawState != rdNoErase) RedrawState = rdNormal;
    // The scrolled surface is painted again: the XOR images are gone.
    if (ScrollOnScreen(dx, dy)) RedrawState = rdRepainted;
}

void TJCad::PanTo(int32_t x, int32_t y) {
    ScrollByDrawingUnits(x - FMouse.PressPoint.X, y - FMouse.PressPoint.Y);
}

void TJCad::SurfaceTrace(QObject*, Qt::KeyboardModifiers, int32_t x, int32_t y) {
    if (!MouseCommands) return;
    SnapPointToGrid5(x, y);
    if (FMouse.PendingDrag && (x != FMouse.PressPoint.X || y != FMouse.PressPoint.Y)) {
        FMouse.PendingDrag = false;
        Surface().BeginDrag(true);
        return;
    }
    if (FPanMode && ClickCount == 1) {
        PanTo(x, y);
        return;
    }
    AutoScroll(x, y);
    if (ToolFigure && ClickCount >= 1 && !FReadOnly && FMouse.DragKind == 0) {
        if (RedrawState == rdRepainted) {
            RedrawState = rdNoErase;
        } else {
            if (RedrawState == rdNormal) DrawOnOverlay(*ToolFigure);
            RedrawState = rdNormal;
            ToolFigure->ToolMove(ClickCount, x, y);
            DrawOnOverlay(*ToolFigure);
        }
    } else if (FWorkMode == swmDevice && FGhost && !FReadOnly) {
        if (RedrawState == rdRepainted) {
            RedrawState = rdNoErase;
        } else {
            if (RedrawState == rdNormal && GhostShown) DrawGhost();
            RedrawState = rdNormal;
            ClampFigureMove(*FGhost, x, y, true, 0, 0);
            int32_t right = 0, bottom = 0, left = 0, top = 0;
            FGhost->GetExtent(right, bottom, left, top);
            FGhost->MoveBy(x - left, y - top);
            DrawGhost();
            GhostShown = true;
        }
    }
    ShowPositionStatus(x, y);
}

// ---- release ----------------------------------------------------------------------------------

void TJCad::ReleaseRubberBand(Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    DragState = dsIdle;
    DrawOnOverlay(*ToolFigure);
    const TPoint press = FMouse.PressPoint;
    ToolFigure.reset();
    if (x == press.X || y == press.Y) return;
    const TRect area{std::min(x, press.X), std::min(y, press.Y), std::max(x, press.X), std::max(y, press.Y)};
    SelectWithInArea(ActiveLayer(), area, shift & Qt::ShiftModifier);
    DropLooseSegments();
    Refresh();
    NotifySelectionStyle();
}

void TJCad::DropLooseSegments() {
    const auto selectedEnd = [](const TFigure* end) {
        if (!end) return false;
        if (auto* port = dynamic_cast<const TPCPuntoContatto*>(end)) return port->IsDeviceSelected();
        return dynamic_cast<const TNodeFigure*>(end) && end->Selected;
    };
    bool dropped = false;
    for (TFigure* figure : SelectedFigures()) {
        auto* segment = dynamic_cast<TPCSegmento*>(figure);
        if (!segment || (selectedEnd(segment->StartFigure()) && selectedEnd(segment->EndFigure()))) continue;
        segment->Deselect();
        dropped = true;
    }
    if (dropped) RefreshSelection();
}

TJCad::TJunctionClick TJCad::CableClickOnJunction(int32_t x, int32_t y) {
    auto* rubber = dynamic_cast<TPCSegmento*>(ToolFigure.get());
    if (!rubber) return TJunctionClick::None;
    TFigure* junction = CheckByPoint(slPuntiContatto, x, y);
    if (!junction) junction = CheckByPoint(slNodi, x, y);
    if (!junction) return TJunctionClick::None;
    if (!TPCSegmento::IsFreeJunction(junction)) return TJunctionClick::Refused;
    if (ClickCount == 1)
        rubber->JoinStartTo(junction);
    else
        rubber->JoinEndTo(junction);
    ConnectBeep();
    return TJunctionClick::Joined;
}

void TJCad::CompleteToolFigure(Qt::KeyboardModifiers shift, int32_t x, int32_t y, bool shown) {
    if (shown) DrawOnOverlay(*ToolFigure);
    std::unique_ptr<TFigure> tool = std::move(ToolFigure);
    TFigure* made = nullptr;
    std::unique_ptr<TFigure> figure;
    if (ToolClassName.compare(QLatin1String("TPCDispositivo"), Qt::CaseInsensitive) == 0) {
        made = TPCDispositivo::CompleteTool(*this, *tool);
    } else if (const TFigureClass* c = FigureClasses().FindTool(ToolClassName)) {
        figure = c->CompleteTool(this, LayerAt(ActiveLayer()), *tool);
        made = figure.get();
    }
    if (auto* rubber = dynamic_cast<TPCSegmento*>(tool.get())) {
        rubber->DetachStart();
        rubber->DetachEnd();
    }
    if (made) {
        if (figure) AppendFigure(std::move(figure));
        if (!(shift & (Qt::ShiftModifier | Qt::ControlModifier))) DeselectAllLayers();
        if (AutoSelect) {
            SelectFigure(made);
            HasSelection = true;
        }
        if (OnObjectInserted) OnObjectInserted(this);
    }
    auto* segment = dynamic_cast<TPCSegmento*>(made);
    if (segment) {
        // An open cable end at the release point: the tool goes on from it.
        for (TFigure* end : {segment->StartFigure(), segment->EndFigure()}) {
            auto* node = dynamic_cast<TNodeFigure*>(end);
            if (!node || end->GetPoint(1) != TPoint{x, y} || !TPCSegmento::IsFreeJunction(end)) continue;
            ClickCount = 1;
            ToolFigure = TPCSegmento::RubberForPoint(x, y);
            ToolFigure->ToolClick(1, x, y);
            static_cast<TPCSegmento&>(*ToolFigure).JoinStartTo(end);
            ConnectBeep();
            Refresh();
            return;
        }
    } else if (made && FWorkMode == swmFreeLine && FSheet) {
        FSheet->SetWorkMode(swmSelection);
        if (TProjectLink* project = Project()) project->NotifyWorkModeChanged();
    }
    ClickCount = 0;
    DragState = dsIdle;
    Refresh();
}

void TJCad::ReleaseTool(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    if (button == Qt::RightButton) {
        DropCableRubber();
        ResetTool();
        if (FSheet) FSheet->SetWorkMode(swmSelection);
        if (TProjectLink* project = Project()) project->NotifyWorkModeChanged();
        return;
    }
    const bool isDevice = ToolClassName.compare(QLatin1String("TPCDispositivo"), Qt::CaseInsensitive) == 0;
    if (FReadOnly) {
        ClickCount = 0;
        return;
    }
    const TFigureClass* c = FigureClasses().FindTool(ToolClassName);
    if (!c) return;
    // A click in device mode without an insertion item does nothing.
    if (isDevice && !FGhost) {
        ClickCount = 0;
        return;
    }
    bool complete = false;
    bool single = false;
    if (ClickCount == 1) {
        ToolFigure.reset();
        ClampPointToWorkArea(x, y, true);
        ToolFigure = c->RubberForPoint ? c->RubberForPoint(x, y) : nullptr;
        if (!ToolFigure) {
            ClickCount = 0;
            return;
        }
        single = c->SingleStepPlacement && c->SingleStepPlacement();
        complete = single;
    }
    if (!ToolFigure) {
        ClickCount = 0;
        return;
    }
    if (!complete) {
        ClampPointToWorkArea(x, y, true);
        const TJunctionClick junction = CableClickOnJunction(x, y);
        if (junction == TJunctionClick::Refused) {
            // A port or node that is no free cable end: no cable starts, or the cable is
            // abandoned.
            if (ClickCount > 1) DrawOnOverlay(*ToolFigure);
            DropCableRubber();
            Refresh();
            return;
        }
        if (ClickCount > 1) DrawOnOverlay(*ToolFigure);
        complete = ToolFigure->ToolClick(ClickCount, x, y);
        if (ClickCount > 1 && junction == TJunctionClick::Joined) {
            ToolFigure->ToolClick(ClickCount + 1, x + 1, y + 1);
            complete = true;
        }
        if (ClickCount == 1) DragState = dsIdle;
        DrawOnOverlay(*ToolFigure);
    }
    if (complete && !FReadOnly)
        CompleteToolFigure(shift, x, y, !single);
    else if (complete)
        ResetTool();
}

void TJCad::SurfacePull(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    if (!MouseCommands) return;
    SnapPointToGrid5(x, y);
    RedrawState = rdNormal;
    ++ClickCount;
    switch (MouseMode()) {
    case 0:
        FMouse.PendingDrag = false;
        if (FMouse.DragKind == 0) FMouse.Grip.reset();
        if (ToolFigure && ClickCount == 2 && !FReadOnly && DragState == dsRubberBand)
            ReleaseRubberBand(shift, x, y);
        if (FPanMode && button == Qt::RightButton) {
            ResetTool();
            if (auto* sheet = dynamic_cast<TFoglio*>(FSheet))
                sheet->SetPanMode(false);
            else
                SetPanMode(false);
            if (TProjectLink* project = Project()) project->NotifyPanModeChanged(false);
        }
        ClickCount = 0;
        break;
    case 1:
        if (ToolFigure && DragState == dsRubberBand) {
            DragState = dsIdle;
            DrawOnOverlay(*ToolFigure);
            ToolFigure.reset();
            const TPoint press = FMouse.PressPoint;
            if (x != press.X && y != press.Y) {
                ZoomToRectangle({press.X, press.Y, x, y});
                Refresh();
                if (auto* project = dynamic_cast<TProgetto*>(Project())) project->NotifyZoomChanged(Scale());
                if (FWorkMode != swmCalculation) {
                    if (FSheet) FSheet->SetWorkMode(swmSelection);
                    if (TProjectLink* project = Project()) project->NotifyWorkModeChanged();
                } else {
                    // The calculation view goes on with its own clicks on ports.
                    SetMouseMode(0);
                }
            }
        }
        ClickCount = 0;
        break;
    case 4:
        ReleaseTool(button, shift, x, y);
        break;
    default:
        ClickCount = 0;
        break;
    }
}

// ---- moving the selection and dragging grips --------------------------------------------------

void TJCad::SurfaceDragStart(QObject*, QObject*&) {
    if (FReadOnly || FMouse.DragKind == 0) return;
    if (FMouse.DragKind == 2) {
        if (!FMouse.GripFigure || IndexOfFigure(FMouse.GripFigure) < 0) {
            FMouse.DragKind = 0;
            return;
        }
        ToolFigure = FMouse.GripFigure->MakeGhost();
        if (ToolFigure) DrawOnOverlay(*ToolFigure);
        return;
    }
    if (auto* sheet = dynamic_cast<TFoglio*>(FSheet)) sheet->PrepareSelectionForMove();
    auto outline = std::make_unique<TFigureGrp>(nullptr, this, false);
    FMouse.MovingEnds.clear();
    for (TFigure* figure : SelectedFigures()) {
        if (std::unique_ptr<TFigure> ghost = figure->MakeGhost()) outline->AddFigure(std::move(ghost));
        if (auto* node = dynamic_cast<TPCNodo*>(figure)) node->CollectCableEnds(FMouse.MovingEnds);
        if (auto* symbol = dynamic_cast<TPCDispositivo*>(figure)) symbol->CollectCableEnds(FMouse.MovingEnds);
        if (auto* point = dynamic_cast<TPCTestPoint*>(figure)) point->AddLeaderToDragList(FMouse.MovingEnds);
    }
    ToolFigure = std::move(outline);
    if (UndoOn() && FSheet) {
        BeginUndoGroup(MessageText(MsgMoveSelection));
        FMouse.GroupOpen = true;
        RecordSelectionMove();
    }
    DrawMoveFeedback();
}

void TJCad::SurfaceDragOver(QObject*, QObject* source, int32_t x, int32_t y, TDragState, bool& accept) {
    if (FReadOnly) return;
    if (source != &Surface()) return;
    accept = true;
    if (FMouse.DragKind == 0 || !ToolFigure) return;
    if (x == FMouse.LastDragPoint.X && y == FMouse.LastDragPoint.Y) return;
    if (FMouse.DragKind == 2) {
        DrawOnOverlay(*ToolFigure);
        if (FMouse.Grip && FMouse.GripFigure)
            FMouse.GripFigure->GripDragFeedback(this, *FMouse.Grip, ToolFigure.get(), x, y, FMouse.Shift);
        DrawOnOverlay(*ToolFigure);
        FMouse.LastDragPoint = {x, y};
        return;
    }
    if (RedrawState == rdRepainted)
        RedrawState = rdNoErase;
    else
        DrawMoveFeedback();
    ClampFigureMove(*ToolFigure, x, y, true, FMouse.LastDragPoint.Y, FMouse.LastDragPoint.X);
    const int32_t dx = x - FMouse.LastDragPoint.X;
    const int32_t dy = y - FMouse.LastDragPoint.Y;
    ToolFigure->MoveBy(dx, dy);
    for (TCoordinate& end : FMouse.MovingEnds) {
        end.MovingX += dx;
        end.MovingY += dy;
    }
    DrawMoveFeedback();
    FMouse.LastDragPoint = {x, y};
}

void TJCad::EndDrag() {
    FMouse.DragKind = 0;
    FMouse.GripFigure = nullptr;
    FMouse.Grip.reset();
    FMouse.MovingEnds.clear();
    ToolFigure.reset();
    ClickCount = 0;
}

void TJCad::SurfaceDragDrop(QObject*, QObject* source, int32_t x, int32_t y) {
    if (FReadOnly || source != &Surface() || FMouse.DragKind == 0) return;
    // Whatever leaves by an exception, the group opened at the drag start is cancelled.
    struct TGroupGuard {
        TJCad& Cad;
        ~TGroupGuard() {
            if (!Cad.FMouse.GroupOpen) return;
            Cad.FMouse.GroupOpen = false;
            try {
                Cad.CancelUndoGroup();
            } catch (...) {
            }
        }
    } guard{*this};
    auto* sheet = dynamic_cast<TFoglio*>(FSheet);
    if (FMouse.DragKind == 2) {
        if (ToolFigure) DrawOnOverlay(*ToolFigure);
        TFigure* figure = FMouse.GripFigure;
        if (figure && FMouse.Grip && IndexOfFigure(figure) >= 0) {
            TEditGroup group(*this, MessageText(MsgModifyFigure));
            RecordFigureChange(*figure);
            figure->GripDragEnd(this, *FMouse.Grip, ToolFigure.get(), x, y, FMouse.Shift);
            FMouse.Shift = {};
            if (TProjectLink* project = Project()) project->SetModified(true);
            if (sheet) sheet->JoinPointsOfList({figure});
            group.Close();
        }
        EndDrag();
        Refresh();
        return;
    }
    // The draw box's snapping (guides, figure points) may leave the 5-unit grid: back onto it,
    // so that a move keeps devices and nodes on the grid.
    SnapPoint(x, y);
    SnapPointToGrid5(x, y);
    DrawMoveFeedback();
    ClampSelectionMove(x, y, true, FMouse.PressPoint.Y, FMouse.PressPoint.X);
    MoveSelectionBy(x - FMouse.PressPoint.X, y - FMouse.PressPoint.Y);
    if (TProjectLink* project = Project()) project->SetModified(true);
    if (sheet) sheet->JoinPointsOfSelection();
    if (FMouse.GroupOpen) {
        FMouse.GroupOpen = false;
        EndUndoGroup();
    }
    EndDrag();
    Refresh();
}

void TJCad::SurfaceDragEnd(QObject*, QObject*, int32_t, int32_t) {
    if (FMouse.DragKind == 0) return;
    if (ToolFigure) {
        if (FMouse.DragKind == 1)
            DrawMoveFeedback();
        else
            DrawOnOverlay(*ToolFigure);
    }
    if (FMouse.GroupOpen) {
        FMouse.GroupOpen = false;
        CancelUndoGroup();
    }
    EndDrag();
}

void TJCad::RecordSelectionMove() {
    TProjectLink* project = Project();
    auto* sheet = dynamic_cast<TFoglio*>(FSheet);
    if (!project || !sheet) return;
    auto* undo = dynamic_cast<TSchematicUndoFactory*>(project->UndoRecorder());
    if (!undo) return;
    const TRect bounds = SelectionBounds();
    project->AddUndo(std::make_unique<TUSpostaSelezione>(undo->Registry(), bounds.Top, bounds.Left, sheet));
}

void TJCad::RecordFigureChange(TFigure& figure) {
    TProjectLink* project = Project();
    auto* sheet = dynamic_cast<TFoglio*>(FSheet);
    if (!project || !sheet) return;
    auto* undo = dynamic_cast<TSchematicUndoFactory*>(project->UndoRecorder());
    if (!undo) return;
    project->AddUndo(std::make_unique<TUModificaFigura>(undo->Registry(), figure, sheet));
}

// ---- double click, leave, keys ----------------------------------------------------------------

void TJCad::SurfaceDblClick(QObject*) {
    if (!MouseCommands) return;
    FMouse.SkipNextPress = true;
    auto* sheet = dynamic_cast<TFoglio*>(FSheet);
    if (FWorkMode == swmSelection) {
        // At most one figure is edited, from a copy of the selection.
        const std::vector<TFigure*> selected = SelectedFigures();
        for (TFigure* figure : selected) {
            if (IndexOfFigure(figure) < 0 || !figure->HitTest(FMouse.LastPressPoint.X, FMouse.LastPressPoint.Y))
                continue;
            auto* segment = dynamic_cast<TSegmentFigure*>(figure);
            auto* node = dynamic_cast<TNodeFigure*>(figure);
            if ((segment || node) && sheet)
                sheet->EditParametersOfSelection();
            else if (figure->EditContent())
                Refresh();
            break;
        }
    }
    if (!SelectedFigures().empty()) return;
    const bool on = !FPanMode;
    if (on && FWorkMode != swmSelection && FWorkMode != swmCalculation) return;
    if (sheet)
        sheet->SetPanMode(on);
    else
        SetPanMode(on);
    if (TProjectLink* project = Project()) project->NotifyPanModeChanged(on);
}

void TJCad::SurfaceLeave(QObject*) {
    if (FWorkMode == swmDevice && GhostShown) {
        DrawGhost();
        GhostShown = false;
    }
    ClearPositionStatus();
}

bool TJCad::MoveSelectionAsEdit(int32_t dx, int32_t dy) {
    auto* sheet = dynamic_cast<TFoglio*>(FSheet);
    if (sheet) sheet->PrepareSelectionForMove();
    if (SelectedFigures().empty() || !CanMoveSelection(dx, dy)) return false;
    TEditGroup group(*this, MessageText(MsgMoveSelection));
    if (UndoOn()) RecordSelectionMove();
    MoveSelectionBy(dx, dy);
    if (sheet) sheet->JoinPointsOfSelection();
    if (TProjectLink* project = Project()) project->SetModified(true);
    group.Close();
    Refresh();
    return true;
}

bool TJCad::HandleKeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (FReadOnly || !KeyCommands) return false;
    auto* sheet = dynamic_cast<TFoglio*>(FSheet);
    const int32_t step = shift & Qt::ControlModifier ? 25 : 5;
    int32_t dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Escape:
        if (MouseMode() == 4 && dynamic_cast<TPCSegmento*>(ToolFigure.get()) && ClickCount >= 1) {
            DrawOnOverlay(*ToolFigure);
            DropCableRubber();
            Refresh();
        }
        return true;
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = step;
        break;
    case Qt::Key_Down:
        dy = -step;
        break;
    case Qt::Key_F8:
        if (sheet) sheet->EditParametersOfSelection();
        return true;
    case Qt::Key_F9:
        if (sheet) sheet->ToggleLabelOfSelection();
        return true;
    default:
        return false;
    }
    if (VerticalZero() == vzTop) dy = -dy;
    if (HorizontalZero() == vzRight) dx = -dx;
    MoveSelectionAsEdit(dx, dy);
    return true;
}

// ---- zoom -------------------------------------------------------------------------------------

void TJCad::ZoomToRectangle(TRect rect) {
    if (rect.Left > rect.Right) std::swap(rect.Left, rect.Right);
    if (rect.Bottom > rect.Top) std::swap(rect.Bottom, rect.Top);
    ZoomToRect(rect);
    GhostShown = false;
    RedrawState = rdNoErase;
}
