// The drawing's DXF import: a generated file of 50,000 entities (lines, arcs, circles,
// polylines, texts, inserts) read and turned into figures; and the two shapes that must stay
// linear, 200,000 empty sections and 100,000 layers imported one drawing layer each, beside
// the splitting of the same text into pairs (the reading every DXF command shares).

#include "Drawing.h"
#include "DxfGenerator.h"
#include "DxfModel.h"
#include "FigureTestHost.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The whole import of the shape (read, converted, one drawing layer per DXF layer when asked).
void ImportShape(benchmark::State& state, const QByteArray& bytes, bool layers) {
    EnsureGuiApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<TPCDrawing>();
        drawing->SetPaintDeferred(true);
        state.ResumeTiming();
        TDxfText text(bytes);
        DXF_Object document(QStringLiteral("bench.dxf"), text);
        const int64_t figures = ImportDxfIntoDrawing(document, *drawing, layers, false);
        benchmark::DoNotOptimize(figures);
        state.counters["figures"] = double(figures);
        state.PauseTiming();
        drawing.reset(); // freeing the figures is not part of the import
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes.size());
}

} // namespace

static void BM_DxfToFigures(benchmark::State& state) {
    ImportShape(state, GenerateDxf(int(state.range(0))), false);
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

namespace {

// 200,000 empty sections of distinct names, then one line.
QByteArray ManySections() {
    TDxfBuilder b("\n", false);
    for (int i = 0; i < 200000; ++i)
        b.Section(QByteArray("S" + QByteArray::number(i)).constData()).EndSection();
    b.Section("ENTITIES").Line("0", 0, 0, 10, 10).EndSection();
    return b.Eof().Bytes();
}

// 100,000 layers in the layer table, one line on each.
QByteArray ManyLayers() {
    TDxfBuilder b("\n", false);
    b.Section("TABLES").Pair(0, "TABLE").Pair(2, "LAYER");
    for (int i = 0; i < 100000; ++i)
        b.Pair(0, "LAYER").Pair(2, QByteArray("L") + QByteArray::number(i)).Pair(62, 7);
    b.Pair(0, "ENDTAB").EndSection().Section("ENTITIES");
    for (int i = 0; i < 100000; ++i)
        b.Line((QByteArray("L") + QByteArray::number(i)).constData(), i % 100, i / 100, i % 100 + 1, i / 100);
    return b.EndSection().Eof().Bytes();
}

// The pairs of the same text alone: the yardstick the import is held to (three times at most).
void SplitShape(benchmark::State& state, const QByteArray& bytes) {
    for (auto _ : state) {
        TDxfText text(bytes);
        benchmark::DoNotOptimize(text.PairCount());
    }
}

} // namespace

static void BM_DxfImportManySections(benchmark::State& state) {
    static const QByteArray bytes = ManySections();
    ImportShape(state, bytes, false);
}
BENCHMARK(BM_DxfImportManySections)->Unit(benchmark::kMillisecond);

static void BM_DxfSplitManySections(benchmark::State& state) {
    static const QByteArray bytes = ManySections();
    SplitShape(state, bytes);
}
BENCHMARK(BM_DxfSplitManySections)->Unit(benchmark::kMillisecond);

static void BM_DxfImportManyLayers(benchmark::State& state) {
    static const QByteArray bytes = ManyLayers();
    ImportShape(state, bytes, true);
}
BENCHMARK(BM_DxfImportManyLayers)->Unit(benchmark::kMillisecond);

static void BM_DxfSplitManyLayers(benchmark::State& state) {
    static const QByteArray bytes = ManyLayers();
    SplitShape(state, bytes);
}
BENCHMARK(BM_DxfSplitManyLayers)->Unit(benchmark::kMillisecond);
