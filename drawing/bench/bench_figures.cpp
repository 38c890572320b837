// Figure model benchmarks: a full repaint of 10,000 mixed figures into a 1920x1080 image,
// and a hit test of one point against 10,000 figures. Run by hand; without a display they
// paint off screen.

#include "Ellipses.h"
#include "FigureTestHost.h"
#include "Groups.h"
#include "Lines.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "TextFigure.h"

#include <benchmark/benchmark.h>
#include <numbers>
#include <random>

namespace {

// Set before anything starts the GUI application.
constexpr int FigureCount = 10000;
constexpr int Width = 1920;
constexpr int Height = 1080;

// How the 10,000 figures are mixed.
enum class TMix {
    // As on a sheet of the schematic, per 20 figures: 8 lines (cable segments, one in eight
    // with a line end), 3 circles (ports and nodes), 3 texts (labels), 2 rectangles, one
    // group (a symbol), one polyline, one arc, one turned ellipse.
    Sheet,
    // Every kind equally often, lines with every line end and pen width 1 to 3.
    EveryKind,
};

// 10,000 figures spread over the page, the same on every run.
std::unique_ptr<TTestDrawing> MixedDrawing(TMix mix) {
    EnsureGuiApplication();
    auto drawing = std::make_unique<TTestDrawing>(Width, Height, false);
    TLayer* layer = drawing->LayerAt(0);
    TTestDrawing* d = drawing.get();
    std::mt19937 random(20240601);
    auto coord = [&](int limit) { return static_cast<int32_t>(random() % static_cast<unsigned>(limit)); };
    auto colour = [&] { return static_cast<TColor>(random() & 0xFFFFFF); };
    const double pi = std::numbers::pi;
    enum TKind { kLine, kCircle, kText, kRectangle, kGroup, kPolyline, kArc, kEllipse };
    static const TKind sheet[20] = {kLine,      kLine,      kLine,   kLine,     kLine, kLine,   kLine,
                                    kLine,      kCircle,    kCircle, kCircle,   kText, kText,   kText,
                                    kRectangle, kRectangle, kGroup,  kPolyline, kArc,  kEllipse};
    static const TKind every[8] = {kLine, kCircle, kText, kRectangle, kGroup, kPolyline, kArc, kEllipse};
    for (int i = 0; i < FigureCount; ++i) {
        const int32_t x = coord(Width - 80) + 40, y = coord(Height - 80) + 40;
        const int32_t s = coord(30) + 8;
        const TKind kind = mix == TMix::Sheet ? sheet[i % 20] : every[i % 8];
        switch (kind) {
        case kLine: {
            const bool sheetLine = mix == TMix::Sheet;
            const int32_t rowStyle = sheetLine ? (i % 160 == 0 ? rsRightSolid : rsNone) : i % 7;
            const int32_t width = sheetLine ? 1 + i % 2 : 1 + i % 3;
            drawing->Add(std::make_unique<TLine>(x, y, x + coord(120) - 60, y + coord(120) - 60, width,
                                                 sheetLine ? psSolid : i % 5, colour(), rowStyle, layer, true,
                                                 d));
            break;
        }
        case kRectangle:
            drawing->Add(std::make_unique<TRectangle>(x, y, x + 2 * s, y + s, 1, psSolid, colour(), i % 8,
                                                      colour(), layer, true, d));
            break;
        case kCircle:
            drawing->Add(std::make_unique<TCircle>(x, y, s / 2 + 3, 1, psSolid, colour(),
                                                   i % 3 ? bsSolid : bsClear, colour(), layer, true, d));
            break;
        case kEllipse:
            drawing->Add(std::make_unique<TEllipse>(x, y, s + 10, s, (i * 37) % 3600, 1, psSolid, colour(),
                                                    bsSolid, colour(), layer, true, d));
            break;
        case kArc:
            drawing->Add(std::make_unique<TArc>(x, y, s, (i % 6) * pi / 3, (i % 6) * pi / 3 + pi, 1, psSolid,
                                                colour(), bsSolid, colour(), i % 3, layer, true, d));
            break;
        case kPolyline: {
            const TPoint points[] = {
                {x, y}, {x + s, y - s}, {x + 2 * s, y}, {x + 3 * s, y - s}, {x + 4 * s, y}};
            auto polyline = std::make_unique<TPolyline>(points, 1, psSolid, colour(), bsClear, 0, rsNone,
                                                        false, layer, true, d);
            polyline->SetSegmentType(2, sCurve);
            polyline->SetSegmentType(3, sArc);
            drawing->Add(std::move(polyline));
            break;
        }
        case kGroup: {
            auto group = std::make_unique<TFigureGrp>(layer, d);
            group->AddFigure(std::make_unique<TRectangle>(x, y, x + s, y + s, 1, psSolid, colour(), bsClear,
                                                          0, layer, true, d));
            group->AddFigure(
                std::make_unique<TLine>(x, y, x + s, y + s, 1, psSolid, colour(), rsNone, layer, true, d));
            group->AddFigure(std::make_unique<TCircle>(x + s, y + s / 2, 3, 1, psSolid, 0, bsSolid, colour(),
                                                       layer, true, d));
            drawing->Add(std::move(group));
            break;
        }
        case kText: {
            auto text = std::make_unique<TText>(x, y, 12, 1.0, QStringLiteral("Tap %1").arg(i),
                                                QStringLiteral("DejaVu Sans"), 0, layer, true, d);
            text->Color = colour();
            drawing->Add(std::move(text));
            break;
        }
        }
    }
    drawing->Paint(); // texts measured, regions built: what stays for every later repaint
    return drawing;
}

void Repaint(benchmark::State& state, TMix mix) {
    const auto drawing = MixedDrawing(mix);
    TCanvas& canvas = drawing->Engine()->Canvas();
    for (auto _ : state) {
        canvas.SetPen(TCanvasPen{clWhite, 1, psSolid, pmCopy});
        canvas.SetBrush(TCanvasBrush{clWhite, bsSolid});
        canvas.FillRect(0, 0, Width, Height);
        drawing->Paint();
    }
    state.SetItemsProcessed(state.iterations() * FigureCount);
}

void BM_RepaintSheetOfTenThousandFigures(benchmark::State& state) {
    Repaint(state, TMix::Sheet);
}
BENCHMARK(BM_RepaintSheetOfTenThousandFigures)->Unit(benchmark::kMillisecond);

void BM_RepaintTenThousandFiguresEveryKindEqually(benchmark::State& state) {
    Repaint(state, TMix::EveryKind);
}
BENCHMARK(BM_RepaintTenThousandFiguresEveryKindEqually)->Unit(benchmark::kMillisecond);

// The first paint after the view changed (a zoom): a new canvas, on which no text has been
// laid out and no shape drawn yet, and figures whose hit regions are made anew.
void FirstPaint(benchmark::State& state, TMix mix) {
    const auto drawing = MixedDrawing(mix);
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = std::make_unique<TImageCanvas>(Width, Height);
        drawing->EngineObject.SetCanvas(canvas.get());
        drawing->Canvas = std::move(canvas);
        for (const auto& figure : drawing->Figures)
            figure->DropRegion();
        state.ResumeTiming();
        drawing->Paint();
    }
    state.SetItemsProcessed(state.iterations() * FigureCount);
}

void BM_FirstPaintSheetOfTenThousandFigures(benchmark::State& state) {
    FirstPaint(state, TMix::Sheet);
}
BENCHMARK(BM_FirstPaintSheetOfTenThousandFigures)->Unit(benchmark::kMillisecond);

void BM_FirstPaintTenThousandFiguresEveryKindEqually(benchmark::State& state) {
    FirstPaint(state, TMix::EveryKind);
}
BENCHMARK(BM_FirstPaintTenThousandFiguresEveryKindEqually)->Unit(benchmark::kMillisecond);

// The drawing's own hit search: from the top figure down to the first that is hit. The
// points hit nothing, so every figure is asked.
void BM_HitTestTenThousandFigures(benchmark::State& state) {
    const auto drawing = MixedDrawing(TMix::EveryKind);
    const TPoint misses[] = {{5, 5}, {Width - 5, 5}, {5, Height - 5}, {Width - 5, Height - 5}};
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const TPoint p = misses[i++ % 4];
        for (auto it = drawing->Figures.rbegin(); it != drawing->Figures.rend(); ++it)
            if ((*it)->HitTest(p.X, p.Y)) {
                ++hits;
                break;
            }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * FigureCount);
}
BENCHMARK(BM_HitTestTenThousandFigures)->Unit(benchmark::kMicrosecond);

// A point in the thick of the page: figures near it run their detailed tests.
void BM_HitTestCrowdedPoint(benchmark::State& state) {
    const auto drawing = MixedDrawing(TMix::EveryKind);
    std::mt19937 random(7);
    std::vector<TPoint> points;
    for (int i = 0; i < 64; ++i)
        points.push_back({static_cast<int32_t>(random() % Width), static_cast<int32_t>(random() % Height)});
    size_t i = 0;
    for (auto _ : state) {
        const TPoint p = points[i++ % points.size()];
        TFigure* found = nullptr;
        for (auto it = drawing->Figures.rbegin(); it != drawing->Figures.rend() && !found; ++it)
            if ((*it)->HitTest(p.X, p.Y)) found = it->get();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HitTestCrowdedPoint)->Unit(benchmark::kMicrosecond);

} // namespace
