// The speed of report archives and the component stream: a page of 10,000 draw commands
// streamed out and read back (target: under 50 ms), an archive of 1,000 pages written (target:
// under 2 s), and such an archive opened with page 500 read from it, and shown by the screen
// device as the preview asks for it (target: under 5 ms).
#include "Archive.h"
#include "BenchApplication.h"
#include "OutputReflection.h"
#include "ScreenDevice.h"

#include "Stream.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A page of texts, shapes and lines in a grid.
std::unique_ptr<TrpPage> ArchiveBenchPage(int commands, int pageNo) {
    auto page = std::make_unique<TrpPage>();
    page->AbsolutePageNo = pageNo;
    page->Final = true;
    page->DocumentName = QStringLiteral("Bench");
    for (int i = 0; i < commands; ++i) {
        TrpDrawCommand* command = nullptr;
        if (i % 4 == 0) {
            auto* shape = new TrpDrawShape;
            shape->Brush.Color = 0xDDDDDD;
            command = shape;
        } else if (i % 4 == 1) {
            command = new TrpDrawLine;
        } else {
            auto* text = new TrpDrawText;
            text->Text = QStringLiteral("Item %1 of page %2").arg(i).arg(pageNo);
            text->Font.Size = 8;
            command = text;
        }
        command->Left = 10000 + (i % 10) * 19000;
        command->Top = 10000 + (i / 10 % 50) * 5500;
        command->Width = 18000;
        command->Height = 5000;
        page->AddDrawCommand(command);
    }
    return page;
}

void BM_Stream10000CommandsOutAndIn(benchmark::State& state) {
    RegisterReportOutputReflection();
    const std::unique_ptr<TrpPage> page = ArchiveBenchPage(10000, 1);
    for (auto _ : state) {
        const QByteArray bytes = PageRecordBytes(*page);
        TComponentReader reader(bytes);
        const std::unique_ptr<TrpPage> back = ReadPageRecord(reader);
        if (back->GetDrawCommandCount() != 10000) state.SkipWithError("commands lost");
    }
}
BENCHMARK(BM_Stream10000CommandsOutAndIn)->Unit(benchmark::kMillisecond);

// The two halves apart: the page written, and its record read.
void BM_Stream10000CommandsOut(benchmark::State& state) {
    RegisterReportOutputReflection();
    const std::unique_ptr<TrpPage> page = ArchiveBenchPage(10000, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(PageRecordBytes(*page));
}
BENCHMARK(BM_Stream10000CommandsOut)->Unit(benchmark::kMillisecond);

void BM_Stream10000CommandsIn(benchmark::State& state) {
    RegisterReportOutputReflection();
    const QByteArray bytes = PageRecordBytes(*ArchiveBenchPage(10000, 1));
    for (auto _ : state) {
        TComponentReader reader(bytes);
        const std::unique_ptr<TrpPage> back = ReadPageRecord(reader);
        if (back->GetDrawCommandCount() != 10000) state.SkipWithError("commands lost");
    }
}
BENCHMARK(BM_Stream10000CommandsIn)->Unit(benchmark::kMillisecond);

QString WriteBenchArchive(const QString& path) {
    TrpArchiveDevice device;
    device.FileName = path;
    device.StartJob();
    for (int n = 1; n <= 1000; ++n) {
        std::unique_ptr<TrpPage> page = ArchiveBenchPage(50, n);
        page->LastPage = n == 1000;
        device.ReceivePage(*page);
    }
    device.EndJob();
    return path;
}

void BM_Write1000PageArchive(benchmark::State& state) {
    RegisterReportOutputReflection();
    QTemporaryDir dir;
    for (auto _ : state)
        WriteBenchArchive(dir.filePath(QStringLiteral("bench.raf")));
}
BENCHMARK(BM_Write1000PageArchive)->Unit(benchmark::kMillisecond);

// A 1,000-page archive written for the benchmarks that open it, and what they open it with.
struct TBenchArchive {
    TBenchArchive() {
        RegisterReportOutputReflection();
        Path = WriteBenchArchive(Dir.filePath(QStringLiteral("bench.raf")));
    }
    QTemporaryDir Dir;
    QString Path;
    const TrpNoPrinterList Printers;
};

void BM_Open1000PageArchiveAtPage500(benchmark::State& state) {
    const TBenchArchive archive;
    for (auto _ : state) {
        TrpArchiveReader reader(archive.Printers);
        reader.ArchiveFileName = archive.Path;
        reader.OpenArchive();
        const std::unique_ptr<TrpPage> page = reader.ReadArchivePage(500);
        if (!page || page->GetDrawCommandCount() != 50) state.SkipWithError("page 500 not read");
    }
}
BENCHMARK(BM_Open1000PageArchiveAtPage500)->Unit(benchmark::kMillisecond);

void BM_Open1000PageArchiveAndShowPage500(benchmark::State& state) {
    EnsureGuiApplication();
    rpSetScreenPixelsPerInch(96);
    const TBenchArchive archive;
    for (auto _ : state) {
        TrpArchiveReader reader(archive.Printers);
        reader.ArchiveFileName = archive.Path;
        TrpScreenDevice screen;
        screen.SetPublisher(&reader.Publisher());
        screen.GotoPage(500);
        if (screen.Page().AbsolutePageNo != 500 || screen.Page().GetDrawCommandCount() != 50)
            state.SkipWithError("page 500 not shown");
        screen.SetPublisher(nullptr);
    }
    rpSetScreenPixelsPerInch(0);
}
BENCHMARK(BM_Open1000PageArchiveAndShowPage500)->Unit(benchmark::kMillisecond);

} // namespace
