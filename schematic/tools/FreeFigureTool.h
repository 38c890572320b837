#pragma once
// Free figures (lines, rectangles, circles, ellipses, texts, pictures): the chosen figure class
// is drawn by clicks on the chosen layer, once; then the sheet returns to the selection mode.
// A figure of two or more points may also be dragged out: the press gives its first point and
// the release the next, as two clicks would.

#include "PlacementTool.h"

#include "Geometry.h"

#include <QString>
#include <optional>

class TFreeFigureTool : public TPlacementTool {
public:
    // The free line on the free drawing's layer until another is chosen.
    explicit TFreeFigureTool(TSheetToolContext& context);

    // The figure class (a registered tool name) and the layer the tool draws; false (nothing
    // changes) for a class that is not registered.
    bool Choose(const QString& figureClass, int layer);
    const QString& ClassName() const { return FClassName; }
    int Layer() const { return FLayer; }

    void Press(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Move(Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Release(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Cancel() override;

protected:
    TFigure* Make(TFigure& tool, std::unique_ptr<TFigure>& figure) override;
    bool GoOn(TFigure* made, int32_t x, int32_t y) override;

private:
    // The left button went down with no figure begun: where, until the pointer moves off it
    // (the drag then begins the figure there) or the button comes up.
    std::optional<TPoint> FPress;

    QString FClassName;
    int FLayer = 0;
};
