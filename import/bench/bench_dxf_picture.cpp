// The DXF picture: a generated file of 50,000 entities loaded and recorded as the project's
// metafile.

#include "DxfGenerator.h"
#include "DxfImage.h"
#include "FigureTestHost.h"

#include <benchmark/benchmark.h>

static void BM_DxfPictureToMetafile(benchmark::State& state) {
    EnsureGuiApplication();
    const QByteArray bytes = GenerateDxf(int(state.range(0)));
    for (auto _ : state) {
        TdiDXFImage image;
        image.LoadFromBytes(bytes);
        image.Transparent = true;
        const auto metafile = image.ToMetafile(500000);
        benchmark::DoNotOptimize(metafile->Bytes().size());
        state.counters["records"] = double(metafile->Records().size());
    }
}
BENCHMARK(BM_DxfPictureToMetafile)->Arg(50000)->Unit(benchmark::kMillisecond);
