// The conversion of a DXF document into figures and the drawing component's DXF import.

#include "Drawing.h"
#include "DxfModel.h"
#include "UIServices.h"

int64_t ImportDxfIntoDrawing(DXF_Object& document, TPCDrawing& drawing, bool oneLayerPerDxfLayer,
                             bool pointsAsVertices, QStringList* warnings) {
    // The middle of the extents lands on the middle of the work area.
    const TDxfPoint e = document.ExtMax;
    const TDxfPoint m = document.ExtMin;
    document.OffsetY = RoundToInt((e.Y + m.Y) / 2 - drawing.WorkHeight() / 20.0);
    document.OffsetX = RoundToInt((e.X + m.X) / 2 - drawing.WorkWidth() / 20.0);
    TDxfConversion run{drawing, document, pointsAsVertices};
    run.Warnings = warnings;
    int layer = oneLayerPerDxfLayer ? 0 : drawing.NewLayer(QStringLiteral("DXFLayer"));
    for (const auto& dxfLayer : document.Layers) {
        if (oneLayerPerDxfLayer) layer = drawing.NewLayer(dxfLayer->Name);
        for (const auto& list : dxfLayer->Lists) {
            if (list->Name == QLatin1String("Block_")) continue;
            for (const auto& entity : list->Entities)
                entity->AddToDrawing(run, layer, std::nullopt);
        }
    }
    if (!oneLayerPerDxfLayer) {
        // The selection before the import is cleared; the imported figures are selected and
        // grouped. They are flagged without the grips SelectAll would give them, which the
        // grouping drops at once (tens of thousands of them for a large file).
        drawing.DeSelectAll(0);
        TLayer* dxfLayer = drawing.LayerAt(layer);
        bool any = false;
        for (const auto& figure : drawing.Figures())
            if (figure->Layer == dxfLayer) figure->Selected = any = true;
        drawing.HasSelection = any;
        if (any) drawing.GroupSelection();
    }
    return run.Figures;
}

bool TPCDrawing::ImportDXF(const QString& fileName, bool oneLayerPerDxfLayer, bool pointsAsVertices,
                           TDxfImportReport* report) {
    std::unique_ptr<DXF_Object> document;
    try {
        document = std::make_unique<DXF_Object>(fileName, report);
    } catch (const EOndaError& e) {
        UIServices().MessageBox(TMsgKind::Error, QStringLiteral("DXF Read Error"), e.Message(),
                                TMsgButtons::Ok);
        return false;
    }
    const bool paintEnabled = PaintEnabled;
    PaintEnabled = false;
    const int64_t figures = ImportDxfIntoDrawing(*document, *this, oneLayerPerDxfLayer, pointsAsVertices,
                                                 report ? &report->Warnings : nullptr);
    PaintEnabled = paintEnabled;
    if (report) report->Figures = figures;
    if (OnObjectInserted) OnObjectInserted(this);
    Refresh();
    return document->ReadComplete;
}
