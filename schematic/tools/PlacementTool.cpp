/*
 * Runs the clicks that build a figure: Release counts the click, starts the tool figure on the
 * first and gives it points until ToolClick reports it complete, then Complete has Make turn it
 * into the real figure. Derived tools step in through Ready, ClickOnJunction, Make, GoOn and
 * Hover. The tool figure is drawn in XOR, so it has to be erased in its old shape before a click
 * changes it.
 */
#include "PlacementTool.h"

#include "FigureStream.h"
#include "JCad.h"
#include "SheetToolContext.h"

TPlacementTool::TPlacementTool(TSheetToolContext& context, const TFigureClass* figureClass)
    : TSheetTool(context), FClass(figureClass) {}

TPlacementTool::TJunctionClick TPlacementTool::ClickOnJunction(int32_t, int32_t) {
    return TJunctionClick::None;
}

TFigure* TPlacementTool::Make(TFigure& tool, std::unique_ptr<TFigure>& figure) {
    if (!FClass || !FClass->CompleteTool) return nullptr;
    TJCad& cad = Cad();
    // The unique_ptr keeps ownership; the raw pointer returned lets Complete select the figure
    // after it was appended.
    figure = FClass->CompleteTool(&cad, cad.LayerAt(cad.ActiveLayer()), tool);
    return figure.get();
}

bool TPlacementTool::GoOn(TFigure*, int32_t, int32_t) {
    return false;
}

void TPlacementTool::Move(Qt::KeyboardModifiers, int32_t x, int32_t y) {
    TJCad& cad = Cad();
    const bool building = cad.ToolFigure && cad.ClickCount >= 1 && !cad.IsReadOnly();
    const bool scroll = building || (ScrollsWhileHovering() && !cad.IsReadOnly());
    cad.AutoScroll(x, y, scroll ? TJCad::TAutoScroll::Pointer : TJCad::TAutoScroll::None);
    if (building)
        FollowToolFigure(cad.ClickCount, x, y);
    else if (!cad.IsReadOnly())
        Hover(x, y);
    cad.ShowPositionStatus(x, y);
}

void TPlacementTool::Release(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    TJCad& cad = Cad();
    // Counted before the checks, so below 1 means the click that starts a figure. A read-only
    // drawing or a tool that is not ready sets it back to 0.
    ++cad.ClickCount;
    if (button == Qt::RightButton) {
        cad.DropCableRubber();
        cad.ResetTool();
        Context.ReturnToSelection();
        return;
    }
    if (cad.IsReadOnly()) {
        cad.ClickCount = 0;
        return;
    }
    if (!FClass) return;
    if (!Ready()) {
        cad.ClickCount = 0;
        return;
    }
    bool complete = false;
    bool single = false;
    if (cad.ClickCount == 1) {
        cad.ToolFigure.reset();
        cad.ClampPointToWorkArea(x, y, true);
        cad.ToolFigure = FClass->RubberForPoint ? FClass->RubberForPoint(x, y) : nullptr;
        if (!cad.ToolFigure) {
            cad.ClickCount = 0;
            return;
        }
        single = FClass->SingleStepPlacement && FClass->SingleStepPlacement();
        complete = single;
    }
    if (!cad.ToolFigure) {
        cad.ClickCount = 0;
        return;
    }
    if (!complete) {
        cad.ClampPointToWorkArea(x, y, true);
        const TJunctionClick junction = ClickOnJunction(x, y);
        if (junction == TJunctionClick::Refused) {
            // A port or node that is no free cable end: no cable starts, or the cable is
            // abandoned.
            if (cad.ClickCount > 1) cad.DrawOnOverlay(*cad.ToolFigure);
            cad.DropCableRubber();
            cad.Refresh();
            return;
        }
        // On the first click nothing is drawn yet, so there is nothing to erase.
        if (cad.ClickCount > 1) cad.DrawOnOverlay(*cad.ToolFigure);
        complete = cad.ToolFigure->ToolClick(cad.ClickCount, x, y);
        if (cad.ClickCount > 1 && junction == TJunctionClick::Joined) {
            // A joined end finishes the figure whatever ToolClick answered. A third click at (50,
            // 20) gives ToolClick(3, 50, 20) and then ToolClick(4, 51, 21).
            cad.ToolFigure->ToolClick(cad.ClickCount + 1, x + 1, y + 1);
            complete = true;
        }
        if (cad.ClickCount == 1) cad.DragState = dsIdle;
        cad.DrawOnOverlay(*cad.ToolFigure);
    }
    // A single-step figure was not drawn on the overlay; erasing it in XOR would make it appear.
    if (complete) Complete(shift, x, y, !single);
}

void TPlacementTool::Complete(Qt::KeyboardModifiers shift, int32_t x, int32_t y, bool shown) {
    TJCad& cad = Cad();
    if (shown) cad.DrawOnOverlay(*cad.ToolFigure);
    // Taken out of the drawing before GoOn, which may put a new tool figure in its place.
    std::unique_ptr<TFigure> tool = std::move(cad.ToolFigure);
    std::unique_ptr<TFigure> figure;
    TFigure* made = Make(*tool, figure);
    if (made) {
        if (figure) cad.AppendFigure(std::move(figure));
        // With Shift or Ctrl the earlier selection stays and AutoSelect adds the new figure to it.
        if (!(shift & (Qt::ShiftModifier | Qt::ControlModifier))) cad.DeselectAllLayers();
        if (cad.AutoSelect) {
            cad.SelectFigure(made);
            cad.HasSelection = true;
        }
        if (cad.OnObjectInserted) cad.OnObjectInserted(&cad);
    }
    // Also called when nothing was made. A tool that goes on has set its own click count, which
    // the reset below would destroy.
    if (GoOn(made, x, y)) return;
    cad.ClickCount = 0;
    cad.DragState = dsIdle;
    cad.Refresh();
}
