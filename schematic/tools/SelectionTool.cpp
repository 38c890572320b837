/*
 * Selects figures by press or band, opens them for editing on a double click, and moves the
 * selection or a single grip. A press on a grip or a movable figure only arms a drag; the first
 * move off the press point has the surface begin it, and DragStart, DragOver, DragDrop and DragEnd
 * carry it out. FDragKind tells these four whether a grip or the selection is dragged. The
 * feedback is drawn in XOR on the overlay, so it must be erased before the tool figure or the
 * moving cable ends change.
 */
#include "SelectionTool.h"

#include "JCad.h"
#include "Lines.h"
#include "Localizzazione.h"
#include "PCSegmento.h"
#include "PCTestPoint.h"
#include "PCText.h"
#include "SheetToolContext.h"

namespace {

// The caption of the undo group of a changed figure (a message number).
constexpr int MsgModifyFigure = 98;

// The dark grey of the lines of moving cable ends.
constexpr TColor clMovingEnd = 3355443;

} // namespace

// ---- press --------------------------------------------------------------------------------------

bool TSelectionTool::PressOnGrip(Qt::MouseButton button, int32_t& x, int32_t& y) {
    TJCad& cad = Cad();
    if (cad.IsReadOnly()) return false;
    TModPoint* grip = cad.FindModPointAt(x, y);
    if (!grip) return false;
    // The caller's point moves onto the grip even when the result is false, so a right press goes
    // on to select at the grip's position.
    x = grip->X;
    y = grip->Y;
    // True means the press is used up. A grip of kind 0 takes a left press without arming a drag;
    // other buttons pass on to the selection.
    if (grip->Kind == 0 || button != Qt::LeftButton) return button == Qt::LeftButton;
    if (grip->Figure && grip->Figure->Locked) return true;
    FGripFigure = grip->Figure;
    // The grip is copied because the drag goes on after this press. FGripFigure stays a plain
    // pointer, so DragStart and DragDrop first check that the figure is still on the drawing.
    FGrip = std::make_unique<TModPoint>(*grip);
    FPendingDrag = true;
    FPressPoint = FLastDragPoint = {x, y};
    FDragKind = TDrag::Grip;
    cad.Surface().DragCursor = crCross;
    return true;
}

bool TSelectionTool::Picked(bool, Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {
    // The plain selection tool takes no pick for itself; an override that returns true ends
    // PressSelect there.
    return false;
}

TFigure* TSelectionTool::LabelAt(int32_t x, int32_t y) const {
    TJCad& cad = Cad();
    const int active = cad.ActiveLayer();
    // Active layer 0 leaves layer null, which lets labels of every visible layer through.
    const TLayer* layer = active == 0 ? nullptr : cad.LayerAt(active);
    // Runs from the end, so of several labels under the point the one with the highest index is
    // taken.
    for (int i = cad.FigureCount(); i-- > 0;) {
        TFigure* figure = cad.FigureAt(i);
        auto* text = dynamic_cast<TPCText*>(figure);
        if (!text || !text->Label() || (layer && figure->Layer != layer)) continue;
        if (figure->Layer && figure->Layer->ViewState != vsVisible) continue;
        if (figure->HitTest(x, y)) return figure;
    }
    return nullptr;
}

void TSelectionTool::PressSelect(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    TJCad& cad = Cad();
    const bool hit =
        cad.SelectByPoint(cad.ActiveLayer(), x, y, shift & (Qt::ShiftModifier | Qt::ControlModifier));
    // Asked after the hit test has changed the selection, but before a move or a band begins.
    if (Picked(hit, button, shift, x, y)) return;
    if (hit && button == Qt::LeftButton) {
        const std::vector<TFigure*> selected = cad.SelectedFigures();
        // A label a cable runs across: the press takes the label, which moves, in place of the
        // segment on top of it, which cannot.
        if (selected.size() == 1 && dynamic_cast<TSegmentFigure*>(selected.front()) && !cad.IsReadOnly())
            if (TFigure* label = LabelAt(x, y)) {
                cad.SelectFigure(label);
                PressSelectedForMove(x, y);
                return;
            }
        if (selected.size() == 1 && dynamic_cast<TSegmentFigure*>(selected.front())) {
            // A segment cannot be moved alone; its cable's style is still the selection's.
            FBanding = true;
            StartBand(x, y);
            cad.NotifySelectionStyle();
            return;
        }
        PressSelectedForMove(x, y);
        return;
    }
    if (!hit && button == Qt::LeftButton && !cad.IsReadOnly()) {
        FBanding = true;
        StartBand(x, y);
        cad.NotifySelectionStyle();
    }
}

void TSelectionTool::PressSelectedForMove(int32_t x, int32_t y) {
    TJCad& cad = Cad();
    cad.Surface().DragCursor = crCross;
    // Press and drop are snapped the same way, so their difference keeps to the grid: from (10,
    // 20) to (25, 20) the move is (15, 0) before clamping.
    cad.SnapPoint(x, y);
    SnapPointToGrid5(x, y);
    FPendingDrag = true;
    // DragOver advances FLastDragPoint step by step, while FPressPoint stays for the whole move in
    // DragDrop.
    FPressPoint = FLastDragPoint = {x, y};
    FDragKind = TDrag::Selection;
    cad.Refresh();
    cad.NotifySelectionStyle();
}

void TSelectionTool::Press(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    // Another button while the band is drawn is not a press of its own.
    if (FBanding) return;
    // Kept for the grip drag, as DragOver and DragDrop are given no modifiers.
    FShift = shift;
    if (PressOnGrip(button, x, y)) return;
    PressSelect(button, shift, x, y);
    // Comes after the selection, so the menu is built for the figure just picked.
    if (button == Qt::RightButton) Cad().ShowContextMenu(x, y);
}

// ---- move ---------------------------------------------------------------------------------------

bool TSelectionTool::StartPendingDrag(int32_t x, int32_t y) {
    if (!FPendingDrag || (x == FPressPoint.X && y == FPressPoint.Y)) return false;
    // Cleared before the drag begins, so a further move cannot begin it again.
    FPendingDrag = false;
    Cad().Surface().BeginDrag(true);
    return true;
}

void TSelectionTool::Move(Qt::KeyboardModifiers, int32_t x, int32_t y) {
    if (StartPendingDrag(x, y)) return;
    TJCad& cad = Cad();
    const bool band = FBanding && BandShown() && !cad.IsReadOnly();
    cad.AutoScroll(x, y, band ? TJCad::TAutoScroll::Band : TJCad::TAutoScroll::None);
    if (band && FDragKind == TDrag::None) FollowToolFigure(1, x, y);
    cad.ShowPositionStatus(x, y);
}

// ---- release ------------------------------------------------------------------------------------

void TSelectionTool::EndPress() {
    FPendingDrag = false;
    // While a drag kind is set the grip copy stays, since DragDrop still needs it.
    if (FDragKind == TDrag::None) FGrip.reset();
}

void TSelectionTool::Release(Qt::MouseButton, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    EndPress();
    if (FBanding && BandShown() && !Cad().IsReadOnly()) ReleaseBand(shift, x, y);
    FBanding = false;
}

void TSelectionTool::ReleaseBand(Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    TJCad& cad = Cad();
    const TPoint press = EndBand();
    if (x == press.X || y == press.Y) return;
    // The band may be drawn in any direction: press (80, 10) and release (20, 50) give the area
    // 20, 10, 80, 50.
    const TRect area{std::min(x, press.X), std::min(y, press.Y), std::max(x, press.X), std::max(y, press.Y)};
    cad.SelectWithInArea(cad.ActiveLayer(), area, shift & Qt::ShiftModifier);
    DropLooseSegments();
    cad.Refresh();
    cad.NotifySelectionStyle();
}

void TSelectionTool::DropLooseSegments() {
    // A segment stays selected only when both of its ends are: a port counts through its device, a
    // node through its own flag, and a missing end counts as not selected.
    const auto selectedEnd = [](const TFigure* end) {
        if (!end) return false;
        if (auto* port = dynamic_cast<const TPCPuntoContatto*>(end)) return port->IsDeviceSelected();
        return dynamic_cast<const TNodeFigure*>(end) && end->Selected;
    };
    bool dropped = false;
    for (TFigure* figure : Cad().SelectedFigures()) {
        auto* segment = dynamic_cast<TPCSegmento*>(figure);
        if (!segment || (selectedEnd(segment->StartFigure()) && selectedEnd(segment->EndFigure()))) continue;
        segment->Deselect();
        dropped = true;
    }
    if (dropped) Cad().RefreshSelection();
}

void TSelectionTool::Cancel() {
    FBanding = false;
}

// ---- double click -------------------------------------------------------------------------------

void TSelectionTool::DoubleClick(TPoint press) {
    TJCad& cad = Cad();
    // At most one figure is edited, from a copy of the selection.
    const std::vector<TFigure*> selected = cad.SelectedFigures();
    for (TFigure* figure : selected) {
        // Checked for being on the drawing first, so that HitTest is not called on a figure that
        // has left it.
        if (cad.IndexOfFigure(figure) < 0 || !figure->HitTest(press.X, press.Y)) continue;
        const bool cableFigure = dynamic_cast<TSegmentFigure*>(figure) || dynamic_cast<TNodeFigure*>(figure);
        // Cable figures are offered to the parameter editing first; when that returns false, their
        // own content is edited instead.
        if (cableFigure && Context.EditParametersOfSelection()) break;
        if (figure->EditContent()) cad.Refresh();
        break;
    }
    TSheetTool::DoubleClick(press);
}

// ---- moving the selection and dragging grips ----------------------------------------------------

void TSelectionTool::DrawMoveFeedback() {
    TJCad& cad = Cad();
    // Calling this twice without a change in between erases the feedback. Any change to the tool
    // figure or to FMovingEnds therefore belongs between two calls.
    if (cad.ToolFigure) cad.DrawOnOverlay(*cad.ToolFigure);
    for (const TCoordinate& end : FMovingEnds) {
        TLine line(end.FixedX, end.FixedY, end.MovingX, end.MovingY, 1, psSolid, clMovingEnd, rsNone, nullptr,
                   false, &cad);
        cad.DrawOnOverlay(line);
    }
}

void TSelectionTool::DragStart() {
    TJCad& cad = Cad();
    if (cad.IsReadOnly() || FDragKind == TDrag::None) return;
    if (FDragKind == TDrag::Grip) {
        if (!FGripFigure || cad.IndexOfFigure(FGripFigure) < 0) {
            FDragKind = TDrag::None;
            return;
        }
        // The ghost may be null. DragOver then does nothing, but DragDrop still hands the grip's
        // new position to the figure.
        cad.ToolFigure = FGripFigure->MakeGhost();
        if (cad.ToolFigure) cad.DrawOnOverlay(*cad.ToolFigure);
        return;
    }
    // Must run before the loop below, which reads the selection as this call leaves it.
    Context.PrepareSelectionForMove();
    auto outline = std::make_unique<TFigureGrp>(nullptr, &cad, false);
    FMovingEnds.clear();
    for (TFigure* figure : cad.SelectedFigures()) {
        if (std::unique_ptr<TFigure> ghost = figure->MakeGhost()) outline->AddFigure(std::move(ghost));
        // Collects the cable ends that move along, so that DrawMoveFeedback can draw a line from
        // each fixed end to its moving one.
        if (auto* node = dynamic_cast<TPCNodo*>(figure)) node->CollectCableEnds(FMovingEnds);
        if (auto* symbol = dynamic_cast<TPCDispositivo*>(figure)) symbol->CollectCableEnds(FMovingEnds);
        if (auto* point = dynamic_cast<TPCTestPoint*>(figure)) point->AddLeaderToDragList(FMovingEnds);
    }
    cad.ToolFigure = std::move(outline);
    // The group stays open over several events: DragDrop closes it after the move, and DragEnd
    // cancels it when no drop came.
    if (cad.UndoOn() && Context.SheetLink()) {
        cad.BeginUndoGroup(MessageText(MsgMoveSelection));
        FGroupOpen = true;
        Context.RecordSelectionMove(cad.SelectionBounds());
    }
    DrawMoveFeedback();
}

void TSelectionTool::DragOver(int32_t x, int32_t y) {
    TJCad& cad = Cad();
    if (FDragKind == TDrag::None || !cad.ToolFigure) return;
    if (x == FLastDragPoint.X && y == FLastDragPoint.Y) return;
    if (FDragKind == TDrag::Grip) {
        cad.DrawOnOverlay(*cad.ToolFigure);
        if (FGrip && FGripFigure)
            FGripFigure->GripDragFeedback(&cad, *FGrip, cad.ToolFigure.get(), x, y, FShift);
        cad.DrawOnOverlay(*cad.ToolFigure);
        FLastDragPoint = {x, y};
        return;
    }
    // After a repaint there is no old feedback to erase, and drawing it would leave a stray image
    // at the old place.
    if (cad.RedrawState == rdRepainted)
        cad.RedrawState = rdNoErase;
    else
        DrawMoveFeedback();
    // Clamped before the step is taken. If x is cut from 130 to 120 with the last point at 100,
    // the step is 20 and the next one starts from 120, so the outline and the cable ends stay
    // together.
    cad.ClampFigureMove(*cad.ToolFigure, x, y, true, FLastDragPoint.Y, FLastDragPoint.X);
    const int32_t dx = x - FLastDragPoint.X;
    const int32_t dy = y - FLastDragPoint.Y;
    cad.ToolFigure->MoveBy(dx, dy);
    for (TCoordinate& end : FMovingEnds) {
        end.MovingX += dx;
        end.MovingY += dy;
    }
    DrawMoveFeedback();
    FLastDragPoint = {x, y};
}

void TSelectionTool::EndDrag() {
    // Erases nothing and closes no undo group. Callers must do both first, because the tool figure
    // needed for erasing is gone afterwards.
    FDragKind = TDrag::None;
    FGripFigure = nullptr;
    FGrip.reset();
    FMovingEnds.clear();
    Cad().ToolFigure.reset();
    Cad().ClickCount = 0;
}

void TSelectionTool::DragDrop(int32_t x, int32_t y) {
    TJCad& cad = Cad();
    if (cad.IsReadOnly() || FDragKind == TDrag::None) return;
    // Whatever leaves by an exception, the group opened at the drag start is cancelled.
    struct TGroupGuard {
        TSelectionTool& Tool;
        ~TGroupGuard() {
            // Does nothing on the normal way out, where the flag was cleared before the group was
            // ended. The catch is needed because an exception leaving a destructor would end the
            // program.
            if (!Tool.FGroupOpen) return;
            Tool.FGroupOpen = false;
            try {
                Tool.Cad().CancelUndoGroup();
            } catch (...) {
            }
        }
    } guard{*this};
    if (FDragKind == TDrag::Grip) {
        if (cad.ToolFigure) cad.DrawOnOverlay(*cad.ToolFigure);
        TFigure* figure = FGripFigure;
        if (figure && FGrip && cad.IndexOfFigure(figure) >= 0) {
            TJCad::TEditGroup group(cad, MessageText(MsgModifyFigure));
            // Recorded before GripDragEnd changes the figure, and the points are joined before the
            // group closes, so that one undo group covers it all.
            Context.RecordFigureChange(*figure);
            figure->GripDragEnd(&cad, *FGrip, cad.ToolFigure.get(), x, y, FShift);
            FShift = {};
            Context.SetModified();
            Context.JoinPointsOf({figure});
            group.Close();
        }
        EndDrag();
        cad.Refresh();
        return;
    }
    // The draw box's snapping (guides, figure points) may leave the 5-unit grid: back onto it,
    // so that a move keeps devices and nodes on the grid.
    cad.SnapPoint(x, y);
    SnapPointToGrid5(x, y);
    // Erases the feedback where DragOver last drew it, so neither the outline nor the ends may be
    // moved before this.
    DrawMoveFeedback();
    // The move is measured from the press point in one go and does not depend on the steps
    // DragOver made.
    cad.ClampSelectionMove(x, y, true, FPressPoint.Y, FPressPoint.X);
    cad.MoveSelectionBy(x - FPressPoint.X, y - FPressPoint.Y);
    Context.SetModified();
    // Joined while the undo group is still open, so that the joins belong to the same group as the
    // move.
    Context.JoinPointsOfSelection();
    if (FGroupOpen) {
        FGroupOpen = false;
        cad.EndUndoGroup();
    }
    EndDrag();
    cad.Refresh();
}

void TSelectionTool::DragEnd() {
    // After a finished drop EndDrag has set the kind to None, so what follows is for a drag that
    // ended without one.
    if (FDragKind == TDrag::None) return;
    TJCad& cad = Cad();
    if (cad.ToolFigure) {
        // A selection drag has cable lines to erase besides the outline; a grip drag has its ghost
        // alone.
        if (FDragKind == TDrag::Selection)
            DrawMoveFeedback();
        else
            cad.DrawOnOverlay(*cad.ToolFigure);
    }
    if (FGroupOpen) {
        FGroupOpen = false;
        cad.CancelUndoGroup();
    }
    EndDrag();
}
