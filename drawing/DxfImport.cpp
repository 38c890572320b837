// The conversion of a DXF document into figures and the drawing component's DXF import.

#include "Drawing.h"
#include "DxfModel.h"
#include "UIServices.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each entity of the drawing (not of a block definition), in file order by layer.
template <typename F>
void ForEachEntity(const DXF_Object& document, F&& f) {
    for (const auto& dxfLayer : document.Layers)
        for (const auto& list : dxfLayer->Lists) {
            if (list->Name == QLatin1String("Block_")) continue;
            for (const auto& entity : list->Entities)
                f(*dxfLayer, *entity);
        }
}

// The DXF units the drawing's coordinate range spans, the work area kept free at its middle.
double RangeSpan(const TPCDrawing& drawing) {
    return (2.0 * MaxCoordinate - std::max(drawing.WorkWidth(), drawing.WorkHeight())) / 10;
}

bool Fits(double min, double max, double span) {
    return std::isfinite(min) && std::isfinite(max) && max - min <= span;
}

// The window [lo, lo + span] over the sorted values that holds the most of them; of windows
// holding as many, the one nearest to 0.
std::pair<double, double> BusiestWindow(std::vector<double>& values, double span) {
    std::sort(values.begin(), values.end());
    size_t bestFirst = 0, bestCount = 0;
    double bestDistance = 0;
    size_t last = 0;
    for (size_t first = 0; first < values.size(); ++first) {
        last = std::max(last, first);
        while (last + 1 < values.size() && values[last + 1] - values[first] <= span)
            ++last;
        const size_t count = last - first + 1;
        const double distance = std::min(std::fabs(values[first]), std::fabs(values[last]));
        if (count > bestCount || (count == bestCount && distance < bestDistance)) {
            bestFirst = first;
            bestCount = count;
            bestDistance = distance;
        }
    }
    if (bestCount == 0) return {0, 0};
    return {values[bestFirst], values[bestFirst + bestCount - 1]};
}

// The extents the drawing is centred on. The document's own when the drawing's range holds
// them; else those of the entities where most of them lie (by the middles of their own
// extents, or their insertion points), the others to be passed over.
void ExtentsToCentre(const DXF_Object& document, const TPCDrawing& drawing, TDxfPoint& min, TDxfPoint& max) {
    min = document.GetExtMin();
    max = document.GetExtMax();
    const double span = RangeSpan(drawing);
    if (Fits(min.X, max.X, span) && Fits(min.Y, max.Y, span)) return;
    // Each entity's own extents (an insert's or a text's: its point).
    std::vector<std::pair<TDxfPoint, TDxfPoint>> boxes;
    ForEachEntity(document, [&](const DXF_Layer&, const DXF_Entity& entity) {
        constexpr double big = std::numeric_limits<double>::max();
        TDxfPoint high{-big, -big, -big}, low{big, big, big};
        entity.GrowExtents(high, low);
        if (low.X > high.X || low.Y > high.Y) {
            const auto* point = dynamic_cast<const Point_*>(&entity);
            if (!point) return;
            low = high = point->Point1;
        }
        boxes.emplace_back(low, high);
    });
    const auto middle = [](double low, double high) { return low / 2 + high / 2; };
    std::vector<double> xs, ys;
    for (const auto& [low, high] : boxes) {
        xs.push_back(middle(low.X, high.X));
        ys.push_back(middle(low.Y, high.Y));
    }
    const auto [left, right] = BusiestWindow(xs, span);
    const auto [bottom, top] = BusiestWindow(ys, span);
    // The extents of the entities whose middles lie in both windows.
    constexpr double big = std::numeric_limits<double>::max();
    min = {big, big, 0};
    max = {-big, -big, 0};
    for (const auto& [low, high] : boxes) {
        const double x = middle(low.X, high.X), y = middle(low.Y, high.Y);
        if (!(x >= left && x <= right && y >= bottom && y <= top)) continue;
        min = {std::min(min.X, low.X), std::min(min.Y, low.Y), 0};
        max = {std::max(max.X, high.X), std::max(max.Y, high.Y), 0};
    }
    // An entity may reach far beyond its middle: the window itself, then.
    if (!Fits(min.X, max.X, span) || !Fits(min.Y, max.Y, span)) {
        min = {left, bottom, 0};
        max = {right, top, 0};
    }
}

} // namespace

int64_t ImportDxfIntoDrawing(DXF_Object& document, TPCDrawing& drawing, bool oneLayerPerDxfLayer,
                             bool pointsAsVertices, TDxfImportReport* report) {
    // The middle of the extents lands on the middle of the work area.
    TDxfPoint m, e;
    ExtentsToCentre(document, drawing, m, e);
    document.OffsetY = RoundToInt(e.Y / 2 + m.Y / 2 - drawing.WorkHeight() / 20.0);
    document.OffsetX = RoundToInt(e.X / 2 + m.X / 2 - drawing.WorkWidth() / 20.0);
    TDxfConversion run{drawing, document, pointsAsVertices};
    run.ExpansionLimit = DxfExpansionLimit(document.EntitiesHeld());
    run.Warnings = report ? &report->Warnings : nullptr;
    int layer = 0;
    int nextLayer = 0;
    if (oneLayerPerDxfLayer) {
        // One drawing layer per DXF layer, made at once.
        QStringList names;
        names.reserve(qsizetype(document.Layers.size()));
        for (const auto& dxfLayer : document.Layers)
            names.append(dxfLayer->Name);
        nextLayer = drawing.NewLayers(names);
    } else {
        layer = drawing.NewLayer(QStringLiteral("DXFLayer"));
    }
    for (const auto& dxfLayer : document.Layers) {
        if (oneLayerPerDxfLayer) layer = nextLayer++;
        for (const auto& list : dxfLayer->Lists) {
            if (list->Name == QLatin1String("Block_")) continue;
            for (const auto& entity : list->Entities) {
                run.OutOfRange = false;
                run.Add(*entity, layer, std::nullopt);
                if (run.OutOfRange) ++run.PassedOver;
            }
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
    if (report) {
        report->Figures = run.Figures;
        report->PassedOver = run.PassedOver;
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
    ImportDxfIntoDrawing(*document, *this, oneLayerPerDxfLayer, pointsAsVertices, report);
    PaintEnabled = paintEnabled;
    if (OnObjectInserted) OnObjectInserted(this);
    Refresh();
    return document->ReadComplete;
}
