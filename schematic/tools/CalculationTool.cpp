/*
 * Turns the selection tool's press into a look at results. Picked runs after the base class's hit
 * test and, by returning true, keeps PressSelect from starting a move or a band. ContextMenu then
 * works from the selection that Picked left behind.
 */
#include "CalculationTool.h"

#include "JCad.h"
#include "SheetToolContext.h"

bool TCalculationTool::Picked(bool hit, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x,
                              int32_t y) {
    TJCad& cad = Cad();
    const bool add = shift & (Qt::ShiftModifier | Qt::ControlModifier);
    // The second test runs only when the first finds nothing. Shift or Ctrl extends the selection
    // with a test point, but not with a device.
    if (!hit) hit = cad.SelectByPoint(slTestPoint, x, y, add) || cad.SelectByPoint(slBase, x, y, false);
    if (!hit) return false;
    // Only a port, a test point or a device stays selected (for the menu); a left click clears
    // it.
    const std::vector<TFigure*> selected = cad.SelectedFigures();
    auto* port = selected.size() == 1 ? dynamic_cast<TPortFigure*>(selected.front()) : nullptr;
    const bool single = port || (selected.size() == 1 && (dynamic_cast<TDeviceSymbol*>(selected.front()) ||
                                                          dynamic_cast<TTestPointFigure*>(selected.front())));
    // A left click on a port shows its results.
    if (port && button == Qt::LeftButton) Context.ShowPortResults(*port);
    // Two figures picked with Shift are not single, so even a right click clears them.
    if (!single || button == Qt::LeftButton) cad.DeselectAllLayers();
    return true;
}

void TCalculationTool::DoubleClick(TPoint press) {
    // Goes past TSelectionTool::DoubleClick, which would edit the figure under the press.
    TSheetTool::DoubleClick(press);
}

TPopupMenu TCalculationTool::ContextMenu(int32_t, int32_t, bool& show) {
    TPopupMenu menu;
    show = true;
    const std::vector<TFigure*> selected = Cad().SelectedFigures();
    if (selected.size() == 1 &&
        (dynamic_cast<TPortFigure*>(selected.front()) || dynamic_cast<TTestPointFigure*>(selected.front()))) {
        int32_t next = ctFirstFigureCommand;
        selected.front()->FillPopupMenu(menu, next);
        return menu;
    }
    Cad().ResetTool();
    Context.NotifySelectTool();
    show = false;
    return menu;
}
