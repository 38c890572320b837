/*
 * Keeps the symbol that stands for the next device and draws it in XOR on the overlay. Hover,
 * Leave and TransformGhost share the drawing's GhostShown flag, which tells them whether there is
 * a drawn ghost to erase before it changes. Make leaves the placing to
 * TPCDispositivo::CompleteTool.
 */
#include "DeviceTool.h"

#include "Etichette.h"

#include "FigureStream.h"
#include "JCad.h"
#include "PCDispositivo.h"
#include "SheetToolContext.h"

TDeviceTool::TDeviceTool(TSheetToolContext& context)
    : TPlacementTool(context, FigureClasses().FindTool(QStringLiteral("TPCDispositivo"))) {}

void TDeviceTool::SetGhost(std::unique_ptr<TFigure> ghost) {
    TJCad& cad = Cad();
    FGhost = std::move(ghost);
    cad.GhostShown = false;
    cad.GhostTurns = 0;
    cad.GhostMirror = 0;
}

void TDeviceTool::DrawGhost() {
    if (FGhost) Cad().DrawOnOverlay(*FGhost);
}

TFigure* TDeviceTool::Make(TFigure& tool, std::unique_ptr<TFigure>&) {
    return TPCDispositivo::CompleteTool(Cad(), tool);
}

bool TDeviceTool::ScrollsWhileHovering() const {
    return Cad().GhostShown;
}

void TDeviceTool::Hover(int32_t x, int32_t y) {
    TJCad& cad = Cad();
    if (!FGhost) return;
    // The first move after a repaint only steps the state on. The next one skips the erasing call,
    // since in XOR that call would draw a ghost where none is left.
    if (cad.RedrawState == rdRepainted) {
        cad.RedrawState = rdNoErase;
        return;
    }
    if (cad.RedrawState == rdNormal && cad.GhostShown) DrawGhost();
    cad.RedrawState = rdNormal;
    cad.ClampFigureMove(*FGhost, x, y, true, 0, 0);
    int32_t right = 0, bottom = 0, left = 0, top = 0;
    FGhost->GetExtent(right, bottom, left, top);
    // Brings the ghost's top-left corner to the point: with left at 30 and x at 100 it moves right
    // by 70.
    FGhost->MoveBy(x - left, y - top);
    DrawGhost();
    cad.GhostShown = true;
}

void TDeviceTool::Leave() {
    TJCad& cad = Cad();
    if (!cad.GhostShown) return;
    DrawGhost();
    cad.GhostShown = false;
}

void TDeviceTool::TransformGhost(TSheetTransform kind) {
    if (!IsSheetTransform(kind)) return;
    TJCad& cad = Cad();
    if (FGhost) {
        if (cad.GhostShown) DrawGhost();
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        FGhost->GetExtent(maxX, maxY, minX, minY);
        TransformAboutCorner(*FGhost, kind);
        int32_t newMaxX = 0, newMaxY = 0, newMinX = 0, newMinY = 0;
        FGhost->GetExtent(newMaxX, newMaxY, newMinX, newMinY);
        // Puts the corner back where it was: minX 40 and newMinX 25 give a move of 15. The 64-bit
        // difference cannot overflow.
        FGhost->MoveBy(AddCoord(0, int64_t(minX) - newMinX), AddCoord(0, int64_t(minY) - newMinY));
        if (cad.GhostShown) DrawGhost();
    }
    StepOrientation(cad.GhostTurns, cad.GhostMirror, kind);
}
