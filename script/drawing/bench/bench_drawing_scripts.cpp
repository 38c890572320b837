// What drawing by script costs: a macro making 10,000 lines through "Line", 100,000 lines
// through the exported pcLine, and layers added by name, 8,000 and 32,000 of them, through the
// exported pcNewLayer and a macro's "NewLayer" (five runs each, with their min, median and max:
// the time grows in proportion to the count). Each run starts from an empty drawing.

#include "DrawingScripts.h"
#include "OndaschemaPlugin.h"
#include "PlugInHost.h"

#include "Drawing.h"
#include "ScriptRegistry.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct TDrawingScriptsBench {
    TDrawingScriptsBench() {
        static int argc = 1;
        static char name[] = "drawing_scripts_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) App = std::make_unique<QGuiApplication>(argc, argv);
        ScriptStartup();
        InstallDrawingScripts();
    }
    std::unique_ptr<QGuiApplication> App;
};

TDrawingScriptsBench& BenchSetUp() {
    static TDrawingScriptsBench setUp;
    return setUp;
}

// The run on a new drawing each time, attached to the exports, the drawing made and freed
// untimed; the check looks at the drawing the run left and says what went wrong, if anything.
void TimeOnNewDrawing(benchmark::State& state, const std::function<void(TPCDrawing&)>& run,
                      const std::function<const char*(const TPCDrawing&)>& check) {
    BenchSetUp();
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<TPCDrawing>();
        drawing->SetPaintDeferred(true);
        SetPluginDrawing(drawing.get());
        state.ResumeTiming();
        run(*drawing);
        state.PauseTiming();
        if (const char* wrong = check(*drawing)) state.SkipWithError(wrong);
        SetPluginDrawing(nullptr);
        drawing.reset();
        state.ResumeTiming();
    }
}

void BM_MacroOf10000Lines(benchmark::State& state) {
    const QStringList macro = {"var i: Integer;", "begin",
                               "  for i := 1 to 10000 do Line(0, i, 0, i + 100, 50);", "end."};
    TimeOnNewDrawing(
        state, [&](TPCDrawing& d) { d.RunMacro(macro); },
        [](const TPCDrawing& d) { return d.FigureCount() == 10000 ? nullptr : "a line was not made"; });
}
BENCHMARK(BM_MacroOf10000Lines)->Unit(benchmark::kMillisecond);

void BM_100000LinesThroughPcLine(benchmark::State& state) {
    TimeOnNewDrawing(
        state,
        [](TPCDrawing&) {
            for (int32_t i = 0; i < 100000; ++i)
                benchmark::DoNotOptimize(pcLine(0, i, 0, i + 100, 50, 1, 0, 0, 0, 0));
        },
        [](const TPCDrawing& d) { return d.FigureCount() == 100000 ? nullptr : "a line was not made"; });
}
BENCHMARK(BM_100000LinesThroughPcLine)->Unit(benchmark::kMillisecond);

double Least(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Most(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// 8,000 and 32,000 layers, five runs of each with their min, median and max.
void FiveRunsOfEachCount(benchmark::internal::Benchmark* b) {
    b->Arg(8000)
        ->Arg(32000)
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics("min", Least)
        ->ComputeStatistics("max", Most)
        ->Unit(benchmark::kMillisecond);
}

const char* AllLayersAdded(const TPCDrawing& d, int count) {
    return d.LayerCount() == count + 1 ? nullptr : "a layer was not added";
}

// Layers named "Layer" and their number, as a plug-in adds them, one call each.
void BM_NewLayersThroughPcNewLayer(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<QByteArray> names;
    for (int i = 1; i <= count; ++i)
        names.push_back("Layer" + QByteArray::number(i));
    TimeOnNewDrawing(
        state,
        [&](TPCDrawing&) {
            for (const QByteArray& name : names)
                benchmark::DoNotOptimize(pcNewLayer(name.constData()));
        },
        [count](const TPCDrawing& d) { return AllLayersAdded(d, count); });
}
BENCHMARK(BM_NewLayersThroughPcNewLayer)->Apply(FiveRunsOfEachCount);

// The same through a macro's "NewLayer", each name first looked up.
void BM_NewLayersThroughAMacro(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const QStringList macro = {
        "var i: Integer;", "begin", QStringLiteral("  for i := 1 to %1 do").arg(count),
        "    if GetLayerNbr('Layer' + IntToStr(i)) = -1 then NewLayer('Layer' + IntToStr(i));", "end."};
    TimeOnNewDrawing(
        state, [&](TPCDrawing& d) { d.RunMacro(macro); },
        [count](const TPCDrawing& d) { return AllLayersAdded(d, count); });
}
BENCHMARK(BM_NewLayersThroughAMacro)->Apply(FiveRunsOfEachCount);

} // namespace
