// The sheet drawing's side of the sheet's clipboard, paste and delete commands.

#include "Dispositivi.h"
#include "Etichette.h"
#include "FigureBlocks.h"
#include "Foglio.h"
#include "JCad.h"
#include "SheetToolContext.h"
#include "Undo.h"
#include "UndoFactory.h"

#include <algorithm>

void TJCad::MoveSelectionBy(int32_t dx, int32_t dy) {
    MoveSelection(dx, dy);
}

// GetSelectionBounds fills right, bottom, left and top, in that order, while TRect is built from
// left, top, right and bottom, so the values are reordered here.
TRect TJCad::SelectionBounds() {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetSelectionBounds(maxX, maxY, minX, minY);
    return TRect{minX, minY, maxX, maxY};
}

QByteArray TJCad::StoreSelectionBlock(int n, bool withUIDs) {
    TMSBlock block;
    block.StoreSelection(withUIDs, n, *this);
    return block.Bytes();
}

// A null figure is ignored. The figure is marked deleted while it is still in the drawing. What
// ExtractFigure hands back is owned by the local pointer and destroyed when the function returns,
// so the caller must not use its pointer afterwards.
void TJCad::DeleteFigure(TFigure* figure) {
    if (!figure) return;
    figure->Deleted = true;
    std::unique_ptr<TFigure> owned = ExtractFigure(figure);
}

// ---- turning and mirroring the selection ------------------------------------------------------

void TJCad::TransformFreeFigure(TFigure& figure, TSheetTransform kind) {
    if (FReadOnly) return;
    TransformAboutCorner(figure, kind);
}

void TJCad::TransformSelection(TSheetTransform kind) {
    if (FReadOnly || !IsSheetTransform(kind)) return;
    const TRect bounds = SelectionBounds();
    const int64_t width = bounds.Width();
    const int64_t height = bounds.Height();
    const bool quarter = kind == stTurnLeft || kind == stTurnRight;
    // A quarter turn swaps the sides of the block: one 300 wide and 100 high needs a work area at
    // least 100 wide and 300 high, otherwise nothing is turned.
    if (quarter && (WorkHeight() < width || WorkWidth() < height)) return;
    if (TProjectLink* project = Project())
        if (TUndoFactory* undo = project->UndoRecorder())
            if (TFoglio* sheet = FToolContext->Sheet())
                project->AddUndo(undo->MakeSelectionTransformed(*sheet, kind));

    // A turned block that would pass the work area's far edges is shifted back.
    int32_t fx = 0, fy = 0;
    if (quarter) {
        // The turned block is as wide as the old one was high. With Left 900, height 200 and a
        // work width of 1000 it would end at 1100, so fx becomes 100.
        fx = int32_t(std::max<int64_t>(0, bounds.Left + height - WorkWidth()));
        fy = int32_t(std::max<int64_t>(0, bounds.Top + width - WorkHeight()));
        SnapPointToGrid5(fx, fy);
    }
    const int32_t L = bounds.Left, T = bounds.Top, R = bounds.Right, B = bounds.Bottom;
    for (TFigure* figure : SelectedFigures()) {
        if (dynamic_cast<TPortFigure*>(figure)) continue; // with its device
        int32_t r = 0, b = 0, l = 0, t = 0;
        // GetExtent gives right, bottom, left, top. The old extent must be read before the figure
        // is turned, because the target corner is worked out from it.
        figure->GetExtent(r, b, l, t);
        auto* symbol = dynamic_cast<TDeviceSymbol*>(figure);
        TDispositivo* device = symbol ? symbol->Device() : nullptr;
        auto* text = dynamic_cast<TLabelFigure*>(figure);
        if (device)
            device->Transform(kind, true);
        else if (text && text->Label())
            text->Label()->Transform(kind, true);
        else if (!dynamic_cast<TSegmentFigure*>(figure) && !dynamic_cast<TNodeFigure*>(figure))
            TransformFreeFigure(*figure, kind);
        // The extent is read again because a turn in place can shift the figure's corner. The
        // final move starts from this new corner, so the point each figure turned about does not
        // matter.
        int32_t newR = 0, newB = 0, newL = 0, newT = 0;
        figure->GetExtent(newR, newB, newL, newT);
        // Each mirror case replaces one of these coordinates, and the other keeps its old value.
        int64_t left = l, top = t;
        switch (kind) {
        case stTurnLeft:
            // With the block at L 100, T 100, R 400 and a figure at l 150, t 120, r 200, the
            // figure goes to left 120 and top 300: its distance from the right edge becomes its
            // distance from the top.
            left = int64_t(L) + (t - T) - fx;
            top = int64_t(T) + (R - r) - fy;
            break;
        case stTurnHalf:
            left = int64_t(L) + (R - r);
            top = int64_t(T) + (B - b);
            break;
        case stTurnRight:
            left = int64_t(L) + (B - b) - fx;
            top = int64_t(T) + (l - L) - fy;
            break;
        case stMirrorHorizontal:
            left = int64_t(L) + (R - r);
            break;
        case stMirrorVertical:
            top = int64_t(T) + (B - b);
            break;
        }
        // The label was turned on its own when it is selected; it does not follow the move.
        const bool follows = device ? device->LabelFollows : false;
        if (device) device->LabelFollows = false;
        figure->MoveBy(int32_t(left - newL), int32_t(top - newT));
        if (device) device->LabelFollows = follows;
    }
    if (TProjectLink* project = Project()) project->SetModified(true);
    Refresh();
}
