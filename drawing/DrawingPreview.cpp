/*
 * Drives a borrowed drawing as a file preview: switching on, or selecting a file while on, leads
 * to Load, which checks the path, reads the file and fits it.
 */
#include "DrawingPreview.h"

#include "Drawing.h"
#include "OndaError.h"

#include <QFileInfo>

TDrawingPreview::TDrawingPreview(TPCDrawing& drawing) : FDrawing(drawing) {
    FDrawing.SetWorkHeight(450);
    FDrawing.SetWorkWidth(300);
    FDrawing.SetRulerVisible(false);
    FDrawing.SetPanelVisible(false);
    FDrawing.SetScrollBars(false);
}

void TDrawingPreview::SetEnabled(bool enabled) {
    FEnabled = enabled;
    if (enabled)
        Load();
    else
        FDrawing.Clear(0);
}

void TDrawingPreview::SetFile(const QString& path) {
    // Stored even while switched off, so that SetEnabled can load it later.
    FFile = path;
    if (FEnabled) Load();
}

void TDrawingPreview::Load() {
    const QFileInfo info(FFile);
    if (FFile.isEmpty() || !info.isFile() || !info.isReadable()) return;
    // Only EOndaError is handled here; other exceptions reach the caller.
    try {
        FDrawing.LoadFromFile(FFile);
        FDrawing.ZoomToFit();
    } catch (const EOndaError&) {
        // Whatever the file is, the preview shows no drawing of it.
        FDrawing.Clear(0);
    }
}
