// The speed of the text search: reports of cached pages searched from their first page to their
// last for a word that stands on every tenth page: 500 pages of 40 texts (target: under 1 s) and
// 1,000 pages of 60 (the preview's, target: under 200 ms); and the memory a cached page of 60
// texts takes (target: at most 50 KB).
#include "BenchKit.h"
#include "BenchApplication.h"
#include "TextSearchKit.h"

#include <benchmark/benchmark.h>
#include <functional>

namespace {

using namespace text_search_kit;

// Searches the pages, made by contents, for "needle", which stands on every tenth page.
void SearchCachedPages(benchmark::State& state, int pages, const std::function<void(TrpPage&, int)>& contents) {
    EnsureGuiApplication();
    TSearchFixture f(pages, true);
    f.Report.Contents = contents;
    f.Viewer.SetReport(&f.Report);
    f.Report.PublishRange(1, pages);
    f.Show(1);
    for (auto _ : state) {
        f.Engine.Reset();
        f.Engine.StartingPageNo = 1;
        f.Engine.SearchToLastPage = true;
        if (!f.Engine.Search(QStringLiteral("needle"))) state.SkipWithError("nothing found");
        f.Viewer.GotoPage(1);
    }
    if (f.Engine.TotalOccurrences() != pages / 10) state.SkipWithError("matches lost");
}

void BM_Search500CachedPages(benchmark::State& state) {
    SearchCachedPages(state, 500, [](TrpPage& page, int number) {
        for (int i = 0; i < 40; ++i)
            AddText(page, QStringLiteral("Article %1 of page %2, a line of the bill").arg(i).arg(number), 10000,
                    10000 + 6000 * i);
        if (number % 10 == 0) AddText(page, QStringLiteral("the needle"), 20000, 260000);
    });
}
BENCHMARK(BM_Search500CachedPages)->Unit(benchmark::kMillisecond);

void BM_Search1000CachedPages(benchmark::State& state) {
    SearchCachedPages(state, 1000, BillPage);
}
BENCHMARK(BM_Search1000CachedPages)->Unit(benchmark::kMillisecond);


// 1,000 pages of 60 texts published into the cache: the heap's bytes in use a page.
void BM_CachedPageBytes(benchmark::State& state) {
    EnsureGuiApplication();
    double perPage = 0;
    for (auto _ : state) {
        TSearchFixture f(1000, true);
        f.Report.Contents = BillPage;
        const double before = BenchKit::HeapBytesInUse();
        f.Report.PublishRange(1, 1000);
        perPage = (BenchKit::HeapBytesInUse() - before) / 1000;
        if (f.Report.Publisher().GetCachedPageCount() != 1000) state.SkipWithError("pages not cached");
    }
    state.counters["KB_per_page"] = perPage / 1024;
}
BENCHMARK(BM_CachedPageBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
