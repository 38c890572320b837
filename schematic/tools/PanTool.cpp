/*
 * Scrolls the view by the pointer's distance from the press point and leaves grips to the
 * selection tool. Press and Move offer the event to FGrips before acting themselves, and the drag
 * calls go straight there because that tool holds the state of a grip drag.
 */
#include "PanTool.h"

#include "JCad.h"
#include "SelectionTool.h"
#include "SheetToolContext.h"

TPanTool::TPanTool(TSheetToolContext& context, TSelectionTool& grips)
    : TInterimTool(context), FGrips(grips) {}

void TPanTool::Press(Qt::MouseButton button, Qt::KeyboardModifiers, int32_t x, int32_t y) {
    if (FPressed) return;
    // A press on a locked figure's grip is also used up here, so it starts no panning.
    if (FGrips.PressOnGrip(button, x, y)) return;
    if (button != Qt::LeftButton) return;
    FPressed = true;
    FPressPoint = {x, y};
    Cad().ToolFigure.reset();
}

void TPanTool::Move(Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    if (FGrips.StartPendingDrag(x, y)) return;
    if (FPressed) {
        Cad().ScrollByDrawingUnits(x - FPressPoint.X, y - FPressPoint.Y);
        return;
    }
    if (TSheetTool* resume = Resume())
        resume->Move(shift, x, y);
    else
        TSheetTool::Move(shift, x, y);
}

void TPanTool::Release(Qt::MouseButton button, Qt::KeyboardModifiers, int32_t, int32_t) {
    // Done for any button, since a left release must end the pending grip drag too.
    FGrips.EndPress();
    FPressed = false;
    if (button != Qt::RightButton) return;
    Cad().ResetTool();
    Context.SetPanMode(false);
}

void TPanTool::DragStart() {
    FGrips.DragStart();
}

void TPanTool::DragOver(int32_t x, int32_t y) {
    FGrips.DragOver(x, y);
}

void TPanTool::DragDrop(int32_t x, int32_t y) {
    FGrips.DragDrop(x, y);
}

void TPanTool::DragEnd() {
    FGrips.DragEnd();
}

int TPanTool::DragKind() const {
    return FGrips.DragKind();
}
