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

TFigure* TFreeFigureTool::Make(TFigure& tool, std::unique_ptr<TFigure>& figure) {
    const TFigureClass* c = FigureClass();
    if (!c || !c->CompleteTool) return nullptr;
    TJCad& cad = Cad();
    figure = c->CompleteTool(&cad, cad.LayerAt(FLayer), tool);
    return figure.get();
}

bool TFreeFigureTool::GoOn(TFigure* made, int32_t, int32_t) {
    // One figure per choice of the tool.
    if (made) Context.ReturnToSelection();
    return false;
}
