// Drawing-file and metafile-import benchmarks: a drawing file of 20,000 mixed figures loaded
// and saved, and an enhanced metafile of 50,000 records imported into figures. Run by hand;
// without a display they work off screen.

#include "Drawing.h"
#include "Ellipses.h"
#include "FigureTestHost.h"
#include "Groups.h"
#include "Lines.h"
#include "Metafile.h"
#include "MetafileCanvas.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "TextFigure.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int FigureCount = 20000;

// A drawing of 20,000 figures as a sheet holds them: lines (one in four bound at its start to
// a rectangle), rectangles, circles, texts, polylines and groups, the same on every run.
QByteArray DrawingFile() {
    EnsureGuiApplication();
    TPCDrawing d;
    d.SetPaintDeferred(true);
    d.SetWorkWidth(8410);
    d.SetWorkHeight(5940);
    TLayer* layer = d.LayerAt(0);
    std::mt19937 random(20240601);
    auto coord = [&](int limit) { return static_cast<int32_t>(random() % static_cast<unsigned>(limit)); };
    TRectangle* lastBox = nullptr;
    for (int i = 0; i < FigureCount; ++i) {
        const int32_t x = coord(8000) + 100, y = coord(5500) + 100, s = coord(60) + 20;
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3: {
            auto* line = d.AddFigure(
                std::make_unique<TLine>(x, y, x + s * 3, y, 1, psSolid, 0, rsNone, layer, true, &d));
            if (i % 4 == 0 && lastBox) line->JoinStartTo(lastBox);
            break;
        }
        case 4:
        case 5:
            lastBox = d.AddFigure(std::make_unique<TRectangle>(x, y, x + s, y - s, 1, psSolid, 0, bsSolid,
                                                               0xE0E0E0, layer, true, &d));
            break;
        case 6:
            d.AddFigure(
                std::make_unique<TCircle>(x, y, s / 2, 1, psSolid, 0xFF, bsClear, 0, layer, true, &d));
            break;
        case 7:
            d.AddFigure(std::make_unique<TText>(x, y, 25, 1.0, QStringLiteral("DU-14 %1").arg(i),
                                                QStringLiteral("DejaVu Sans"), 0, layer, true, &d));
            break;
        case 8: {
            const TPoint points[] = {{x, y}, {x + s, y + s}, {x + 2 * s, y}, {x + 3 * s, y + s}};
            d.AddFigure(std::make_unique<TPolyline>(points, 1, psSolid, 0, bsClear, 0, rsNone, false, layer,
                                                    true, &d));
            break;
        }
        default: {
            auto group = std::make_unique<TFigureGrp>(layer, &d);
            group->AddFigure(
                std::make_unique<TRectangle>(x, y, x + s, y - s, 2, psSolid, 0, bsClear, 0, layer, true, &d));
            group->AddFigure(
                std::make_unique<TCircle>(x, y, 5, 1, psSolid, 0, bsSolid, 0xFF, layer, true, &d));
            d.AddFigure(std::move(group));
            break;
        }
        }
    }
    TMemoryStream stream;
    d.SaveToStream(stream);
    return stream.Bytes();
}

const QByteArray& File() {
    static const QByteArray file = DrawingFile();
    return file;
}

void BM_LoadDrawingFile(benchmark::State& state) {
    const QByteArray& file = File();
    TPCDrawing drawing;
    drawing.SetPaintDeferred(true);
    for (auto _ : state) {
        TMemoryStream in(file);
        drawing.LoadFromStream(in);
        benchmark::DoNotOptimize(drawing.FigureCount());
    }
    state.counters["figures"] = drawing.FigureCount();
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(BM_LoadDrawingFile)->Unit(benchmark::kMillisecond);

void BM_SaveDrawingFile(benchmark::State& state) {
    TPCDrawing drawing;
    drawing.SetPaintDeferred(true);
    TMemoryStream in(File());
    drawing.LoadFromStream(in);
    for (auto _ : state) {
        TMemoryStream out;
        drawing.SaveToStream(out);
        benchmark::DoNotOptimize(out.Size());
    }
}
BENCHMARK(BM_SaveDrawingFile)->Unit(benchmark::kMillisecond);

// An enhanced metafile of 50,000 records: pens made and selected, lines, rectangles,
// ellipses and polylines, as a drawing's picture holds them.
TMetafile ImportPicture() {
    EnsureGuiApplication();
    TMetafile picture;
    {
        TMetafileCanvas canvas(picture, 2000, 1500);
        std::mt19937 random(7);
        auto coord = [&](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };
        for (int i = 0; i < 12500; ++i) {
            const int x = coord(1900), y = coord(1400);
            canvas.SetPen(TCanvasPen{TColor(i % 7) * 0x202020, 1 + i % 3, psSolid, pmCopy});
            switch (i % 4) {
            case 0:
                canvas.Line(x, y, x + 50, y + 20);
                break;
            case 1:
                canvas.Rectangle(x, y, x + 40, y + 30);
                break;
            case 2:
                canvas.Ellipse(x, y, x + 30, y + 30);
                break;
            default:
                canvas.Polyline(QPolygon({QPoint(x, y), QPoint(x + 20, y + 40), QPoint(x + 40, y)}));
                break;
            }
        }
    }
    return picture;
}

void BM_ImportMetafile(benchmark::State& state) {
    const TMetafile picture = ImportPicture();
    TPCDrawing drawing;
    drawing.SetPaintDeferred(true);
    int figures = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(drawing.ImportMetafile(0, 4000, 3000, picture));
        state.PauseTiming();
        figures = static_cast<TFigureGrp*>(drawing.FigureAt(0))->MemberCount();
        drawing.Clear(0);
        state.ResumeTiming();
    }
    state.counters["records"] = double(picture.Records().size());
    state.counters["figures"] = figures;
}
BENCHMARK(BM_ImportMetafile)->Unit(benchmark::kMillisecond);

} // namespace
