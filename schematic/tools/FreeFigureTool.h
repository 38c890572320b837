#pragma once
// Free figures (lines, rectangles, circles, ellipses, texts, pictures): the chosen figure class
// is drawn by clicks on the chosen layer, once; then the sheet returns to the selection mode.

#include "PlacementTool.h"

#include <QString>

class TFreeFigureTool : public TPlacementTool {
public:
    // The free line on the free drawing's layer until another is chosen.
    explicit TFreeFigureTool(TSheetToolContext& context);

    // The figure class (a registered tool name) and the layer the tool draws; false (nothing
    // changes) for a class that is not registered.
    bool Choose(const QString& figureClass, int layer);
    const QString& ClassName() const { return FClassName; }
    int Layer() const { return FLayer; }

protected:
    TFigure* Make(TFigure& tool, std::unique_ptr<TFigure>& figure) override;
    bool GoOn(TFigure* made, int32_t x, int32_t y) override;

private:
    QString FClassName;
    int FLayer = 0;
};
