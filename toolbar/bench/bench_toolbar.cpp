// The time a resize takes to re-arrange the top dock with its six toolbars, wide enough for
// all and short enough to shrink some: the dock resized alone (the library's work), the whole
// form resized through the platform (with its painting), and the arrangement's pure function.

#include "TlbDockArrange.h"
#include "TlbSampleForm.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "toolbar_bench";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

int ShrunkToolbars(const TTlbSampleForm& form) {
    int shrunk = 0;
    for (const TTlbCustomDockableWindow* bar : form.DockTop->ShownBars())
        shrunk += bar->ShrunkLength() > 0;
    return shrunk;
}

void DockResizeRearranges(benchmark::State& state) {
    Application();
    TTlbSampleForm form;
    form.setGeometry(20, 20, 900, 500);
    form.show();
    QApplication::processEvents();
    TTlbDock& dock = *form.DockTop;
    bool wide = false;
    int shrunk = 0;
    for (auto _ : state) {
        dock.resize(wide ? 900 : 420, dock.height());
        shrunk += ShrunkToolbars(form);
        wide = !wide;
    }
    state.counters["shrunk toolbars"] = benchmark::Counter(shrunk, benchmark::Counter::kAvgIterations);
}
BENCHMARK(DockResizeRearranges)->Unit(benchmark::kMicrosecond);

void FormResizeRearranges(benchmark::State& state) {
    Application();
    TTlbSampleForm form;
    form.setGeometry(20, 20, 900, 500);
    form.show();
    QApplication::processEvents();
    bool wide = false;
    int shrunk = 0;
    for (auto _ : state) {
        const int width = wide ? 900 : 420;
        form.resize(width, 500);
        QApplication::processEvents(); // the platform delivers the new size; the form paints
        if (form.DockTop->width() != width) state.SkipWithError("the dock did not follow the form");
        shrunk += ShrunkToolbars(form);
        wide = !wide;
    }
    state.counters["shrunk toolbars"] = benchmark::Counter(shrunk, benchmark::Counter::kAvgIterations);
}
BENCHMARK(FormResizeRearranges)->Unit(benchmark::kMicrosecond);

void ArrangementAlone(benchmark::State& state) {
    std::vector<TTlbDockBar> bars;
    for (int i = 0; i < 6; ++i) {
        TTlbDockBar bar;
        bar.DockRow = i / 4;
        bar.DockPos = i * 100;
        bar.FullLength = 120 + 10 * i;
        bar.MinLength = 45;
        bar.BaseThickness = bar.CurrentThickness = 22;
        bar.ShrinkMode = TTlbShrinkMode::tbsmChevron;
        bars.push_back(bar);
    }
    TTlbDockArrangeInput input;
    bool wide = false;
    for (auto _ : state) {
        input.RowLength = wide ? 900 : 480;
        wide = !wide;
        benchmark::DoNotOptimize(ArrangeDockedWindows(bars, input, nullptr));
    }
}
BENCHMARK(ArrangementAlone)->Unit(benchmark::kMicrosecond);

} // namespace
