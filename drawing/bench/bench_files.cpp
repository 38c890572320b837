// Drawing-file and metafile-import benchmarks: a drawing file of 20,000 mixed figures loaded
// (again and again, and as the first load in a process) and saved, the largest drawing file
// accepted (lines) read from disk with the peak memory it takes, and an enhanced metafile of
// 50,000 records imported into figures. Run by hand; without a display they work off screen.

#include "BenchKit.h"
#include "Drawing.h"
#include "Ellipses.h"
#include "FigureTestHost.h"
#include "Groups.h"
#include "Lines.h"
#include "Metafile.h"
#include "MetafileCanvas.h"
#include "Polylines.h"
#include "ProcessHeap.h"
#include "Rectangles.h"
#include "TextFigure.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>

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

// The same file's first load in a process: a new drawing each time, the memory of the one
// before given back to the system (a program that has just started holds none), so that the
// pages the figures take are touched for the first time.
void BM_LoadDrawingFileCold(benchmark::State& state) {
    const QByteArray& file = File();
    std::unique_ptr<TPCDrawing> drawing;
    for (auto _ : state) {
        state.PauseTiming();
        drawing.reset();
        ProcessHeap::ReleaseFreeMemory();
        state.ResumeTiming();
        drawing = std::make_unique<TPCDrawing>();
        drawing->SetPaintDeferred(true);
        TMemoryStream in(file);
        drawing->LoadFromStream(in);
        benchmark::DoNotOptimize(drawing->FigureCount());
    }
    state.counters["figures"] = drawing ? drawing->FigureCount() : 0;
    BenchKit::ReportPeakMemory(state);
}
BENCHMARK(BM_LoadDrawingFileCold)->Unit(benchmark::kMillisecond)->Iterations(5);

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

// The process's resident memory: now (VmRSS) or its peak (VmHWM), in bytes.
int64_t Resident(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field) + 1)) * 1024;
    return 0;
}

// Starts a new peak of the resident memory (Linux: 5 written to clear_refs).
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A drawing file just within the size a drawing reads (TPCDrawing::MaxFileBytes): lines, each a
// record of its own, as a large plan holds them. Named as the program names them, each its own
// name ("Line" and seven digits), or all of the same name (texts read alike share their
// characters, so this is the lighter case).
// Written record by record from one drawing's file, with only one line made as a figure.
QString LargeDrawingFile(const QString& folder, bool ownNames) {
    EnsureGuiApplication();
    TPCDrawing d;
    d.SetPaintDeferred(true);
    d.AddFigure(std::make_unique<TLine>(100, 100, 400, 100, 1, psSolid, 0, rsNone, d.LayerAt(0), true, &d))
        ->SetName(QStringLiteral("Line0000000"));
    TMemoryStream one;
    d.SaveToStream(one);
    // The file's sections: "Document", "Layers", "Figures" (a count and one record), "Joins".
    const QByteArray bytes = one.Bytes();
    const auto u32 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    const auto put32 = [](QByteArray& to, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            to.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray head = bytes.left(11), figures, tail;
    qsizetype at = 11;
    while (at < bytes.size()) {
        const uint32_t length = u32(at);
        const qsizetype nameEnd = bytes.indexOf('\0', at + 4);
        const QByteArray name = bytes.mid(at + 4, nameEnd - at - 4);
        const QByteArray whole = bytes.mid(at, nameEnd + 1 + length - at);
        if (name == "Figures") figures = bytes.mid(nameEnd + 1, length);
        else if (figures.isNull()) head += whole;
        else tail += whole;
        at = nameEnd + 1 + length;
    }
    QByteArray record = figures.mid(4); // the length and the record of the one line
    const qsizetype digits = record.indexOf("Line0000000") + 4;
    // The Figures section's own bytes: its length, its name and NUL, the figure count.
    const int64_t sectionHead = 4 + 8 + 4;
    const int64_t room = TPCDrawing::MaxFileBytes - head.size() - tail.size() - sectionHead;
    const uint32_t count = uint32_t(room / record.size());
    const QString path = folder + QStringLiteral("/large.pwd");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(head);
    QByteArray section;
    put32(section, uint32_t(4 + int64_t(count) * record.size()));
    section += "Figures";
    section += '\0';
    put32(section, count);
    file.write(section);
    for (uint32_t i = 0; i < count; ++i) {
        if (ownNames)
            for (uint32_t n = i + 1, k = 7; k-- > 0; n /= 10)
                record[digits + k] = char('0' + n % 10);
        file.write(record);
    }
    file.write(tail);
    return path;
}

// The largest drawing file read whole: the time, and the peak memory the reading took as a
// multiple of the file's size. Argument 1: every line its own name; 0: all of one name.
void BM_LoadLargeDrawingFile(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = LargeDrawingFile(folder.path(), state.range(0) != 0);
    const int64_t fileBytes = QFile(path).size();
    double peak = 0;
    int64_t figures = 0;
    for (auto _ : state) {
        auto drawing = std::make_unique<TPCDrawing>();
        drawing->SetPaintDeferred(true);
        const int64_t before = Resident("VmRSS:");
        ResetPeak();
        drawing->LoadFromFile(path);
        peak = std::max(peak, double(Resident("VmHWM:") - before));
        figures = drawing->FigureCount();
        state.PauseTiming();
        drawing.reset();
        // The next run starts from the memory it would find in a new process.
        ProcessHeap::ReleaseFreeMemory();
        state.ResumeTiming();
    }
    state.counters["figures"] = double(figures);
    state.counters["file_MB"] = double(fileBytes) / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_file_byte"] = peak / double(fileBytes);
}
BENCHMARK(BM_LoadLargeDrawingFile)->ArgName("own_names")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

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
