// The speed of report archives and the component stream: a page of 10,000 draw commands
// streamed out and read back (target: under 50 ms), an archive of 1,000 pages written (target:
// under 2 s), and such an archive opened with page 500 read from it, and shown by the screen
// device as the preview asks for it (target: under 5 ms). An archive of a report with a long
// outline (10,000, 20,000 and 50,000 nodes: a group node and its page node for every row, ten
// rows a page) read whole, as a print or a dump reads it, and paged through in the preview,
// page after page with its outline beside it (target: linear in pages plus nodes).
#include "Archive.h"
#include "BenchApplication.h"
#include "OutlineViewer.h"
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

// ---- An archive of a long outline

// The outline of a report of groups, ten a page: "Main" and under it a node for each group with
// a node for its page; nodes in all.
std::shared_ptr<TrpOutlineNode> GroupsOutline(int nodes) {
    auto root = std::make_shared<TrpOutlineNode>();
    root->NodeType = ntRoot;
    auto* report = static_cast<TrpOutlineNode*>(root->Add());
    report->Caption = QStringLiteral("Main");
    report->NodeType = ntReport;
    report->PageReference = 1;
    for (int g = 0; 2 * g + 3 <= nodes; ++g) {
        auto* group = static_cast<TrpOutlineNode*>(report->Add());
        group->Caption = QStringLiteral("C%1").arg(g, 5, 10, QLatin1Char('0'));
        group->NodeType = ntGroup;
        group->PageReference = g / 10 + 1;
        auto* page = static_cast<TrpOutlineNode*>(group->Add());
        page->Caption = QStringLiteral("Page %1").arg(g / 10 + 1);
        page->NodeType = ntPage;
        page->PageReference = g / 10 + 1;
    }
    return root;
}

// The archive of such a report: its pages of texts, the whole outline on the last one.
struct TOutlineArchive {
    explicit TOutlineArchive(int nodes) : Pages(std::max(1, nodes / 20)) {
        RegisterReportOutputReflection();
        Path = Dir.filePath(QStringLiteral("outline.raf"));
        TrpArchiveDevice device;
        device.FileName = Path;
        device.StartJob();
        for (int n = 1; n <= Pages; ++n) {
            std::unique_ptr<TrpPage> page = ArchiveBenchPage(30, n);
            page->LastPage = n == Pages;
            if (page->LastPage) {
                auto* outline = new TrpOutlineDrawCommand;
                outline->SetRootNode(GroupsOutline(nodes));
                outline->Completed = true;
                page->AddDrawCommand(outline);
            }
            device.ReceivePage(*page);
        }
        device.EndJob();
    }
    QTemporaryDir Dir;
    QString Path;
    int Pages;
    const TrpNoPrinterList Printers;
};

// Takes every page and looks at the outline each carries, as a dump of the archive does.
class TOutlineCounter : public TrpDevice {
public:
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        const auto* outline = dynamic_cast<const TrpOutlineDrawCommand*>(page.GetOutlineDrawCommand());
        if (outline && outline->RootNode()) ++Outlines;
        ++Pages;
    }
    int Pages = 0;
    int Outlines = 0;
};

void BM_ArchiveOfALongOutlineRead(benchmark::State& state) {
    const TOutlineArchive archive(int(state.range(0)));
    for (auto _ : state) {
        TrpArchiveReader reader(archive.Printers);
        reader.ArchiveFileName = archive.Path;
        TOutlineCounter counter;
        counter.SetPublisher(&reader.Publisher());
        counter.RequestPages();
        if (counter.Pages != archive.Pages || counter.Outlines != archive.Pages)
            state.SkipWithError("pages or outlines lost");
        counter.SetPublisher(nullptr);
    }
    state.counters["pages"] = archive.Pages;
}
BENCHMARK(BM_ArchiveOfALongOutlineRead)->Arg(10000)->Arg(20000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ArchiveOfALongOutlinePaged(benchmark::State& state) {
    EnsureGuiApplication();
    rpSetScreenPixelsPerInch(96);
    const TOutlineArchive archive(int(state.range(0)));
    for (auto _ : state) {
        TrpArchiveReader reader(archive.Printers);
        reader.ArchiveFileName = archive.Path;
        reader.PrepareArchive();
        TrpScreenDevice screen;
        screen.SetPublisher(&reader.Publisher());
        TrpOutlineViewer outline;
        outline.ShowOutline(true);
        for (int n = 1; n <= archive.Pages; ++n) {
            screen.GotoPage(n);
            outline.UpdateForPage(screen.Page());
            outline.ScrollToPage(n);
        }
        if (outline.LoadedNodeCount() != unsigned(state.range(0)) - 1 || !outline.OutlineComplete())
            state.SkipWithError("outline not shown whole");
        screen.SetPublisher(nullptr);
    }
    state.counters["pages"] = archive.Pages;
    rpSetScreenPixelsPerInch(0);
}
BENCHMARK(BM_ArchiveOfALongOutlinePaged)->Arg(10000)->Arg(20000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
