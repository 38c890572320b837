// Deleting layers by name: N layers made one by one, then deleted one by one by name in the order
// they were made (each deletion moves every layer above it down), each call refreshing the
// drawing and its properties as the program's do; and making as many, for comparison. The time
// is that of the deletions (or of the making) alone: each doubling of the layers about doubles
// it (10,000 / 20,000 / 40,000: 15-27 / 31-56 / 63-96 ms CPU on a loaded machine; with every
// layer above moved down at each deletion 51 / 277 / 823 ms, and with every layer's inspector
// refreshed twice besides, 20,000 took over a second and 40,000 several).

#include "Drawing.h"
#include "FigureTestHost.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

QString LayerName(int i) {
    return QStringLiteral("Layer %1").arg(i);
}

// Runs the step on a drawing of `made` layers besides the base layer, timing the step alone.
template <class TStep>
void OnDrawing(benchmark::State& state, int made, TStep step) {
    EnsureGuiApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<TPCDrawing>();
        drawing->SetPaintDeferred(true);
        for (int i = 1; i <= made; ++i)
            drawing->NewLayer(LayerName(i));
        state.ResumeTiming();
        step(*drawing);
        state.PauseTiming();
        drawing.reset();
        state.ResumeTiming();
    }
    state.counters["layers"] = double(state.range(0));
}

} // namespace

static void BM_DeleteLayersByName(benchmark::State& state) {
    const int count = int(state.range(0));
    OnDrawing(state, count, [&](TPCDrawing& drawing) {
        for (int i = 1; i <= count; ++i)
            benchmark::DoNotOptimize(drawing.DeleteLayer(LayerName(i)));
        if (drawing.LayerCount() != 1) state.SkipWithError("a layer was not deleted");
    });
}
BENCHMARK(BM_DeleteLayersByName)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_NewLayersOneByOne(benchmark::State& state) {
    const int count = int(state.range(0));
    OnDrawing(state, 0, [&](TPCDrawing& drawing) {
        for (int i = 1; i <= count; ++i)
            benchmark::DoNotOptimize(drawing.NewLayer(LayerName(i)));
    });
}
BENCHMARK(BM_NewLayersOneByOne)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
