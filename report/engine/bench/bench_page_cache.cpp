// The speed of the page cache: the records of 500 cacheable objects saved and restored for one
// page (target: under 1 ms).
#include "PageCache.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// A record like a band's or a component's: a few numbers, flags and a bookmark.
class TBenchCacheable : public TrpCacheable {
public:
    explicit TBenchCacheable(int recordSize) { CacheRecordSize = recordSize; }
    void SaveToCache(int page) override {
        TrpCacheRecord record(CacheRecordSize);
        record.PutInteger(Value + page);
        record.PutBoolean(true);
        record.PutBookmark(Value);
        WriteRecord(page, record.Data());
    }
    void RestoreFromCache(int page) override {
        TrpCacheRecord record(CacheRecordSize);
        if (ReadRecord(page, record.Data())) Value = record.GetInteger() - page;
    }
    int Value = 0;
};

void BM_SaveAndRestore500(benchmark::State& state) {
    std::vector<std::unique_ptr<TBenchCacheable>> objects;
    std::vector<TrpCacheable*> list;
    for (int i = 0; i < 500; ++i) {
        objects.push_back(std::make_unique<TBenchCacheable>(13 + 4 * (i % 5)));
        objects.back()->Value = i;
        list.push_back(objects.back().get());
    }
    TrpCacheManager manager(nullptr);
    manager.BuildFromList(list);
    int page = 0;
    for (auto _ : state) {
        manager.SavePage(page);
        manager.RestorePage(page);
        page = (page + 1) % 50;
    }
}
BENCHMARK(BM_SaveAndRestore500)->Unit(benchmark::kMicrosecond);

} // namespace
