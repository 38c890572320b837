// The preview's text search as a person meets it: "needle" typed into the find toolbar of a
// search preview over 1,000 cached pages of 60 texts, the word on every tenth page, Enter
// pressed, and every page searched to the last (the toolbar, its status and the events between
// the pages included; target: under 200 ms).
#include "BenchKit.h"
#include "SearchToolbarKit.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace text_search_kit;

void BM_FindToolbarOver1000CachedPages(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "report_view_bench";
    static char* argv[] = {name, nullptr};
    // Freed when the benchmarks are done, before Qt's own globals go.
    if (!QApplication::instance()) {
        auto* app = new QApplication(argc, argv);
        BenchKit::RunAtEnd([app] { delete app; });
    }
    TSearchToolbarFixture f(1000, true, BillPage);
    f.Report.PublishRange(1, 1000);
    f.Engine.SearchToLastPage = true;
    for (auto _ : state) {
        state.PauseTiming();
        f.Preview.Engine()->Reset();
        f.Viewer.GotoPage(1);
        QApplication::processEvents();
        state.ResumeTiming();
        f.TypeAndEnter(QStringLiteral("needle"));
    }
    if (f.Viewer.AbsolutePageNo() != 10) state.SkipWithError("the first match was not shown");
}
BENCHMARK(BM_FindToolbarOver1000CachedPages)->Unit(benchmark::kMillisecond);

} // namespace
