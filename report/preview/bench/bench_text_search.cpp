// The speed of the text search: a report of 500 cached pages, each of 40 texts, searched from
// its first page to its last for a word that stands on every tenth page (target: under 1 s).
#include "BenchApplication.h"
#include "TextSearchKit.h"

#include <benchmark/benchmark.h>

namespace {

using namespace text_search_kit;

void BM_Search500CachedPages(benchmark::State& state) {
    EnsureGuiApplication();
    TSearchFixture f(500, true);
    f.Report.Contents = [](TrpPage& page, int number) {
        for (int i = 0; i < 40; ++i)
            AddText(page, QStringLiteral("Article %1 of page %2, a line of the bill").arg(i).arg(number), 10000,
                    10000 + 6000 * i);
        if (number % 10 == 0) AddText(page, QStringLiteral("the needle"), 20000, 260000);
    };
    f.Viewer.SetReport(&f.Report);
    f.Report.PublishRange(1, 500);
    f.Show(1);
    for (auto _ : state) {
        f.Engine.Reset();
        f.Engine.StartingPageNo = 1;
        f.Engine.SearchToLastPage = true;
        if (!f.Engine.Search(QStringLiteral("needle"))) state.SkipWithError("nothing found");
        f.Viewer.GotoPage(1);
    }
    if (f.Engine.TotalOccurrences() != 50) state.SkipWithError("matches lost");
}
BENCHMARK(BM_Search500CachedPages)->Unit(benchmark::kMillisecond);

} // namespace
