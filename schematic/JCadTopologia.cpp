// The sheet drawing's part in the editing of cable paths: new nodes and segments, the
// junctions a new segment takes over from a drawn line, the selection and the figure order
// that the sheet's cable operations and their undo set, and the cable tool's way to the
// sheet.

#include "JCad.h"
#include "SheetToolContext.h"

#include "Foglio.h"
#include "PCSegmento.h"
#include "Progetto.h"

#include <algorithm>

TNodeFigure* TJCad::NewCableNode(int32_t x, int32_t y) {
    return AddFigure(std::make_unique<TPCNodo>(x, y, LayerAt(slNodi), this));
}

TSegmentFigure* TJCad::NewCableSegment(TPoint a, TPoint b) {
    return AddFigure(TPCSegmento::CreateOnBaseLayer(a.X, a.Y, *this, b.Y, b.X));
}

TFigure* TJCad::TakeStartJunction(TSegmentFigure& target, TSegmentFigure& source) {
    auto* to = dynamic_cast<TPCSegmento*>(&target);
    auto* from = dynamic_cast<TPCSegmento*>(&source);
    if (!to || !from) return nullptr;
    return TPCSegmento::TakeStartJunction(*to, *from, *this);
}

TFigure* TJCad::TakeEndJunction(TSegmentFigure& target, TSegmentFigure& source) {
    auto* to = dynamic_cast<TPCSegmento*>(&target);
    auto* from = dynamic_cast<TPCSegmento*>(&source);
    if (!to || !from) return nullptr;
    return TPCSegmento::TakeEndJunction(*to, *from, *this);
}

void TJCad::AddToSelection(const std::vector<TFigure*>& figures) {
    if (IsReadOnly()) return;
    bool any = false;
    for (TFigure* figure : figures) {
        if (!figure || figure->Selected) continue;
        figure->Select();
        any = true;
    }
    if (!any) return;
    HasSelection = true;
    RefreshSelection();
}

void TJCad::MoveFigureTo(TFigure& figure, int index) {
    int at = IndexOfFigure(&figure);
    if (at < 0) return;
    const int target = std::clamp(index, 0, FigureCount() - 1);
    while (at < target) {
        ExchangeFigures(at, at + 1);
        ++at;
    }
    while (at > target) {
        ExchangeFigures(at, at - 1);
        --at;
    }
}

void TJCad::SoundConnect() {
    ConnectBeep();
}

// ---- the cable tool ---------------------------------------------------------------------------

namespace {

// The sheet's new segment taken out of the figure list, for the tool to hand to the drawing.
std::unique_ptr<TPCSegmento> TakeOut(TPCDrawing& drawing, TSegmentFigure* segment) {
    if (!segment || !dynamic_cast<TPCSegmento*>(segment)) return nullptr;
    std::unique_ptr<TFigure> owned = drawing.ExtractFigure(&segment->Figure());
    if (!owned) return nullptr;
    return std::unique_ptr<TPCSegmento>(static_cast<TPCSegmento*>(owned.release()));
}

} // namespace

void TJCad::BeginUndoGroup(const QString& caption) {
    if (FSheet) FSheet->Project().BeginUndoGroup(caption, *FSheet);
}

void TJCad::EndUndoGroup() {
    if (FSheet) FSheet->Project().EndUndoGroup();
}

void TJCad::CancelUndoGroup() {
    FToolContext->CancelUndoGroup();
}

std::unique_ptr<TPCSegmento> TJCad::CreateCableFromSegment(TPoint start, TPCSegmento& tool, TPoint end) {
    TFoglio* sheet = FToolContext->Sheet();
    if (!sheet) {
        tool.DetachStart();
        tool.DetachEnd();
        return nullptr;
    }
    return TakeOut(*this, sheet->CreateCableFromSegment(start.X, start.Y, tool, end.Y, end.X));
}

std::unique_ptr<TPCSegmento> TJCad::AddSegmentToCable(int nodeCase, TPoint start, TPCSegmento& tool,
                                                      TPoint end) {
    TFoglio* sheet = FToolContext->Sheet();
    if (!sheet) {
        tool.DetachStart();
        tool.DetachEnd();
        return nullptr;
    }
    return TakeOut(*this, sheet->ExtendCableWithSegment(nodeCase, start, end, tool));
}
