/*
 * Gives the sheet's tools their default reactions, keeps the rubber band they share and maps a
 * working mode to its tool. The band lives in the drawing's ToolFigure and DragState, not in the
 * tool: StartBand draws it on the overlay, FollowToolFigure moves it and EndBand draws it once
 * more to erase it. An interim tool passes double clicks, leaving and the context menu to the tool
 * it resumes, or uses the base behaviour when it has none.
 */
#include "SheetTool.h"

#include "JCad.h"
#include "Rectangles.h"
#include "SheetToolContext.h"
#include "SheetTools.h"

TSheetTool::TSheetTool(TSheetToolContext& context) : Context(context) {}

TJCad& TSheetTool::Cad() const {
    return Context.Cad();
}

void TSheetTool::Press(Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {}

void TSheetTool::Move(Qt::KeyboardModifiers, int32_t x, int32_t y) {
    Cad().AutoScroll(x, y, TJCad::TAutoScroll::None);
    Cad().ShowPositionStatus(x, y);
}

void TSheetTool::Release(Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {}

void TSheetTool::DoubleClick(TPoint) {
    TJCad& cad = Cad();
    if (!cad.SelectedFigures().empty()) return;
    // Only switching on asks the tool: panning that is already on can be ended by a double click
    // whatever PansOnDoubleClick says.
    const bool on = !cad.PanMode();
    if (on && !PansOnDoubleClick()) return;
    Context.SetPanMode(on);
}

bool TSheetTool::Key(int, Qt::KeyboardModifiers) {
    return false;
}

TPopupMenu TSheetTool::ContextMenu(int32_t x, int32_t y, bool& show) {
    show = true;
    return Cad().SheetMenu(x, y);
}

// ---- the rubber band ----------------------------------------------------------------------------

void TSheetTool::StartBand(int32_t x, int32_t y) {
    TJCad& cad = Cad();
    FBandStart = {x, y};
    cad.DragState = dsRubberBand;
    cad.ToolFigure =
        std::make_unique<TRectangle>(x, y, x, y, 1, 2, 0xFFFFFF, bsClear, 0, nullptr, false, &cad);
    cad.DrawOnOverlay(*cad.ToolFigure);
}

bool TSheetTool::BandShown() const {
    const TJCad& cad = Cad();
    return cad.ToolFigure && cad.DragState == dsRubberBand;
}

// XOR drawing erases by repeating, so the old shape is drawn again before ToolMove changes it. The
// first call after rdRepainted draws nothing and passes to rdNoErase; the next skips the erase,
// draws the new shape and returns to rdNormal.
void TSheetTool::FollowToolFigure(int32_t clicks, int32_t x, int32_t y) {
    TJCad& cad = Cad();
    if (cad.RedrawState == rdRepainted) {
        cad.RedrawState = rdNoErase;
        return;
    }
    if (cad.RedrawState == rdNormal) cad.DrawOnOverlay(*cad.ToolFigure);
    cad.RedrawState = rdNormal;
    cad.ToolFigure->ToolMove(clicks, x, y);
    cad.DrawOnOverlay(*cad.ToolFigure);
}

// Needs a band under way, because ToolFigure is used unchecked. The figure is drawn before it is
// reset, since the erase needs its last shape.
TPoint TSheetTool::EndBand() {
    TJCad& cad = Cad();
    cad.DragState = dsIdle;
    cad.DrawOnOverlay(*cad.ToolFigure);
    cad.ToolFigure.reset();
    return FBandStart;
}

// ---- interim tools ------------------------------------------------------------------------------

void TInterimTool::DoubleClick(TPoint press) {
    if (FResume)
        FResume->DoubleClick(press);
    else
        TSheetTool::DoubleClick(press);
}

void TInterimTool::Leave() {
    if (FResume) FResume->Leave();
}

TPopupMenu TInterimTool::ContextMenu(int32_t x, int32_t y, bool& show) {
    return FResume ? FResume->ContextMenu(x, y, show) : TSheetTool::ContextMenu(x, y, show);
}

// ---- the tools of a drawing ---------------------------------------------------------------------

TSheetTool& TSheetTools::OfMode(TSheetWorkMode mode) {
    switch (mode) {
    case swmCable:
        return Cable;
    case swmDevice:
        return Device;
    case swmFreeLine:
        return Free;
    case swmCalculation:
        return Calculation;
    case swmSelection:
    case swmList:
        break;
    }
    return Selection;
}
