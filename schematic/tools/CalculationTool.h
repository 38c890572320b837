#pragma once
// The calculation view: the selection tool whose picks look at the results instead of editing.
// A press picks on the port layer, else a test point, else a device; only a single port, test
// point or device stays selected (for the context menu) and a left click on a port shows its
// results. The context menu holds the port's or the test point's own items only; without a
// single one of them selected the view returns to the selection tool.

#include "SelectionTool.h"

class TCalculationTool : public TSelectionTool {
public:
    using TSelectionTool::TSelectionTool;

    // No figure is edited here; a double click on empty space toggles panning.
    void DoubleClick(TPoint press) override;
    TPopupMenu ContextMenu(int32_t x, int32_t y, bool& show) override;

protected:
    bool Picked(bool hit, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
};
