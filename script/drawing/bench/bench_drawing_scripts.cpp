// What drawing by script costs: a macro making 10,000 lines through "Line", and 100,000 lines
// through the exported pcLine. Each run starts from an empty drawing.

#include "DrawingScripts.h"
#include "OndaschemaPlugin.h"
#include "PlugInHost.h"

#include "Drawing.h"
#include "ScriptRegistry.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>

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

void BM_MacroOf10000Lines(benchmark::State& state) {
    BenchSetUp();
    const QStringList macro = {"var i: Integer;", "begin",
                               "  for i := 1 to 10000 do Line(0, i, 0, i + 100, 50);", "end."};
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<TPCDrawing>();
        drawing->SetPaintDeferred(true);
        state.ResumeTiming();
        drawing->RunMacro(macro);
        benchmark::DoNotOptimize(drawing->FigureCount());
        state.PauseTiming();
        drawing.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MacroOf10000Lines)->Unit(benchmark::kMillisecond);

void BM_100000LinesThroughPcLine(benchmark::State& state) {
    BenchSetUp();
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<TPCDrawing>();
        drawing->SetPaintDeferred(true);
        SetPluginDrawing(drawing.get());
        state.ResumeTiming();
        for (int32_t i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(pcLine(0, i, 0, i + 100, 50, 1, 0, 0, 0, 0));
        state.PauseTiming();
        SetPluginDrawing(nullptr);
        drawing.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_100000LinesThroughPcLine)->Unit(benchmark::kMillisecond);

} // namespace
