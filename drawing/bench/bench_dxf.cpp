// The drawing's DXF import: a generated file of 50,000 entities (lines, arcs, circles,
// polylines, texts, inserts) read and turned into figures.

#include "Drawing.h"
#include "DxfGenerator.h"
#include "DxfModel.h"
#include "FigureTestHost.h"

#include <benchmark/benchmark.h>
#include <memory>

static void BM_DxfToFigures(benchmark::State& state) {
    EnsureGuiApplication();
    const QByteArray bytes = GenerateDxf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<TPCDrawing>();
        drawing->SetPaintDeferred(true);
        state.ResumeTiming();
        TDxfText text(bytes);
        DXF_Object document(QStringLiteral("bench.dxf"), text);
        const int64_t figures = ImportDxfIntoDrawing(document, *drawing, false, false);
        benchmark::DoNotOptimize(figures);
        state.counters["figures"] = double(figures);
        state.PauseTiming();
        drawing.reset(); // freeing the figures is not part of the import
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DxfToFigures)->Arg(50000)->Unit(benchmark::kMillisecond);

// The reading alone.
static void BM_DxfRead(benchmark::State& state) {
    const QByteArray bytes = GenerateDxf(int(state.range(0)));
    for (auto _ : state) {
        TDxfText text(bytes);
        DXF_Object document(QStringLiteral("bench.dxf"), text);
        benchmark::DoNotOptimize(document.EntityCount());
    }
}
BENCHMARK(BM_DxfRead)->Arg(50000)->Unit(benchmark::kMillisecond);
