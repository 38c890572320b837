/*
 * Adds a choice of class and layer to the clicks of TPlacementTool and lets a drag stand for two
 * of them. The base class counts clicks in Release, so Press notes the point, the first Move off
 * it sends a Release there, and the real release becomes the second click.
 */
#include "FreeFigureTool.h"

#include "FigureStream.h"
#include "JCad.h"
#include "SheetToolContext.h"

TFreeFigureTool::TFreeFigureTool(TSheetToolContext& context)
    : TPlacementTool(context, FigureClasses().FindTool(QStringLiteral("TPCLine"))),
      FClassName(QStringLiteral("TPCLine")), FLayer(slDraw) {}

bool TFreeFigureTool::Choose(const QString& figureClass, int layer) {
    const TFigureClass* c = FigureClasses().FindTool(figureClass);
    if (!c) return false;
    SetFigureClass(c);
    FClassName = figureClass;
    FLayer = layer;
    return true;
}

void TFreeFigureTool::Press(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    TPlacementTool::Press(button, shift, x, y);
    const TFigureClass* c = FigureClass();
    // A class without SingleStepPlacement counts as one of several points.
    const bool severalPoints = c && !(c->SingleStepPlacement && c->SingleStepPlacement());
    FPress.reset();
    if (button == Qt::LeftButton && severalPoints && Cad().ClickCount == 0 && !Cad().IsReadOnly())
        FPress = TPoint{x, y};
}

void TFreeFigureTool::Move(Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    // Moved off the press point with the button down: the press was the figure's first click.
    if (FPress && (x != FPress->X || y != FPress->Y)) {
        const TPoint press = *FPress;
        // Cleared first, so that one press gives one extra click. Press at (10, 10), move to (12,
        // 10) and release at (50, 40): the clicks are (10, 10) and (50, 40).
        FPress.reset();
        TPlacementTool::Release(Qt::LeftButton, shift, press.X, press.Y);
    }
    TPlacementTool::Move(shift, x, y);
}

void TFreeFigureTool::Release(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    FPress.reset();
    TPlacementTool::Release(button, shift, x, y);
}

void TFreeFigureTool::Cancel() {
    FPress.reset();
    TPlacementTool::Cancel();
}

TFigure* TFreeFigureTool::Make(TFigure& tool, std::unique_ptr<TFigure>& figure) {
    const TFigureClass* c = FigureClass();
    if (!c || !c->CompleteTool) return nullptr;
    TJCad& cad = Cad();
    // The chosen layer is used here, where the base version takes the active one.
    figure = c->CompleteTool(&cad, cad.LayerAt(FLayer), tool);
    return figure.get();
}

bool TFreeFigureTool::GoOn(TFigure* made, int32_t, int32_t) {
    // One figure per choice of the tool.
    if (made) Context.ReturnToSelection();
    // False lets Complete go on to reset the click count and drag state.
    return false;
}
