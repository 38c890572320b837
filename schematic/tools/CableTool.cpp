/*
 * Draws cables with a TPCSegmento rubber on top of the click sequence of TPlacementTool.
 * ClickOnJunction ties the rubber's ends to what lies under the click, Make unties them once the
 * segment was made, and GoOn may start the next rubber at an open node. The drawing's ToolFigure
 * and ClickCount carry the state between these calls.
 */
#include "CableTool.h"

#include "FigureStream.h"
#include "JCad.h"
#include "PCSegmento.h"

TCableTool::TCableTool(TSheetToolContext& context)
    : TPlacementTool(context, FigureClasses().FindTool(QStringLiteral("TPCSegmento"))) {}

TPlacementTool::TJunctionClick TCableTool::ClickOnJunction(int32_t x, int32_t y) {
    TJCad& cad = Cad();
    auto* rubber = dynamic_cast<TPCSegmento*>(cad.ToolFigure.get());
    if (!rubber) return TJunctionClick::None;
    // Ports are asked before nodes, so a port wins where both lie under the point.
    TFigure* junction = cad.CheckByPoint(slPuntiContatto, x, y);
    if (!junction) junction = cad.CheckByPoint(slNodi, x, y);
    if (!junction) return TJunctionClick::None;
    if (!TPCSegmento::IsFreeJunction(junction)) return TJunctionClick::Refused;
    // Release has already counted this click: 1 is the click that created the rubber, a higher
    // count ties the far end.
    if (cad.ClickCount == 1)
        rubber->JoinStartTo(junction);
    else
        rubber->JoinEndTo(junction);
    ConnectBeep();
    return TJunctionClick::Joined;
}

TFigure* TCableTool::Make(TFigure& tool, std::unique_ptr<TFigure>& figure) {
    TFigure* made = TPlacementTool::Make(tool, figure);
    if (auto* rubber = dynamic_cast<TPCSegmento*>(&tool)) {
        rubber->DetachStart();
        rubber->DetachEnd();
    }
    return made;
}

bool TCableTool::GoOn(TFigure* made, int32_t x, int32_t y) {
    auto* segment = dynamic_cast<TPCSegmento*>(made);
    if (!segment) return false;
    TJCad& cad = Cad();
    // An open cable end at the release point: the tool goes on from it.
    for (TFigure* end : {segment->StartFigure(), segment->EndFigure()}) {
        auto* node = dynamic_cast<TNodeFigure*>(end);
        if (!node || end->GetPoint(1) != TPoint{x, y} || !TPCSegmento::IsFreeJunction(end)) continue;
        // Returning true makes Complete skip its own reset, so the count of 1 set here stands and
        // the next click is the second.
        cad.ClickCount = 1;
        cad.ToolFigure = TPCSegmento::RubberForPoint(x, y);
        cad.ToolFigure->ToolClick(1, x, y);
        static_cast<TPCSegmento&>(*cad.ToolFigure).JoinStartTo(end);
        ConnectBeep();
        cad.Refresh();
        return true;
    }
    return false;
}

bool TCableTool::Key(int key, Qt::KeyboardModifiers) {
    TJCad& cad = Cad();
    if (key != Qt::Key_Escape || !dynamic_cast<TPCSegmento*>(cad.ToolFigure.get()) || cad.ClickCount < 1)
        return false;
    // The second XOR drawing erases the line, which needs the rubber to exist still.
    cad.DrawOnOverlay(*cad.ToolFigure);
    cad.DropCableRubber();
    cad.Refresh();
    return true;
}
