/*
 * Turns the band dragged between press and release into the new view rectangle, then hands the
 * sheet on according to its work mode.
 */
#include "AreaZoomTool.h"

#include "JCad.h"
#include "SheetToolContext.h"

void TAreaZoomTool::Press(Qt::MouseButton, Qt::KeyboardModifiers, int32_t x, int32_t y) {
    StartBand(x, y);
}

void TAreaZoomTool::Move(Qt::KeyboardModifiers, int32_t x, int32_t y) {
    TJCad& cad = Cad();
    const bool band = BandShown() && !cad.IsReadOnly();
    cad.AutoScroll(x, y, band ? TJCad::TAutoScroll::Band : TJCad::TAutoScroll::None);
    if (band) FollowToolFigure(1, x, y);
    cad.ShowPositionStatus(x, y);
}

void TAreaZoomTool::Release(Qt::MouseButton, Qt::KeyboardModifiers, int32_t x, int32_t y) {
    if (!BandShown()) return;
    TJCad& cad = Cad();
    // The band ends before the size test, so one from (10, 20) to (10, 80) is finished too, though
    // it zooms nothing.
    const TPoint press = EndBand();
    if (x == press.X || y == press.Y) return;
    cad.ZoomToRectangle({press.X, press.Y, x, y});
    cad.Refresh();
    Context.NotifyZoomChanged();
    if (cad.GetWorkMode() == swmCalculation) {
        // The calculation view goes on with its own clicks on ports.
        cad.SetMouseMode(0);
    } else {
        Context.ReturnToSelection();
    }
}
