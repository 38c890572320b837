#pragma once
// Cables: the first click starts a rubber line (on a free port or cable end it is joined
// there), each click after adds a corner; a click on a free port or node ends the cable there,
// a click on a port or node that is no free cable end drops it. A cable ending in an open node
// goes on from it at once. Esc drops the rubber line.

#include "PlacementTool.h"

class TCableTool : public TPlacementTool {
public:
    explicit TCableTool(TSheetToolContext& context);

    bool Key(int key, Qt::KeyboardModifiers shift) override;

protected:
    TJunctionClick ClickOnJunction(int32_t x, int32_t y) override;
    TFigure* Make(TFigure& tool, std::unique_ptr<TFigure>& figure) override;
    bool GoOn(TFigure* made, int32_t x, int32_t y) override;
};
