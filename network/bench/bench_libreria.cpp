// A generated library of 5,000 items (4,000 device items of six kinds with ports, stages,
// bands and values in 80 groups with sub-groups, 1,000 cable items with tables in 20 groups):
// building it in memory, writing its record, and loading it from memory and from a file
// through the buffered reader, as the program loads its catalogue at start-up.

#include "CatalogoKit.h"

#include "UIServices.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Items = 5000;

QByteArray LibraryRecord() {
    static const QByteArray record = [] {
        TMemoryStream out;
        catkit::MakeLibrary(Items)->SaveToStream(out);
        return out.Bytes();
    }();
    return record;
}

void BM_BuildLibrary(benchmark::State& state) {
    for (auto _ : state) {
        auto library = catkit::MakeLibrary(Items);
        benchmark::DoNotOptimize(library.get());
    }
    state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_BuildLibrary)->Unit(benchmark::kMillisecond);

void BM_SaveLibrary(benchmark::State& state) {
    auto library = catkit::MakeLibrary(Items);
    for (auto _ : state) {
        TMemoryStream out;
        library->SaveToStream(out);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetBytesProcessed(state.iterations() * LibraryRecord().size());
}
BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond);

void BM_LoadLibrary(benchmark::State& state) {
    const QByteArray record = LibraryRecord();
    for (auto _ : state) {
        TMemoryStream in(record);
        TLibraryRead read = TLibreria::LoadFromStream(in);
        if (!read.IsComplete()) state.SkipWithError("damaged");
        benchmark::DoNotOptimize(read.Library.get());
    }
    state.SetBytesProcessed(state.iterations() * record.size());
}
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);

void BM_LoadLibraryFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QMLib2.dat"));
    catkit::MakeLibrary(Items)->SaveToFile(path);
    for (auto _ : state) {
        TLibraryRead read = TLibreria::LoadFromFile(path);
        if (!read.IsComplete()) state.SkipWithError("damaged");
        benchmark::DoNotOptimize(read.Library.get());
    }
    state.SetBytesProcessed(state.iterations() * LibraryRecord().size());
}
BENCHMARK(BM_LoadLibraryFile)->Unit(benchmark::kMillisecond);

} // namespace
