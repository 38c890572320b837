// The speed of report generation with real fonts: a 5,000-row report (a group every 20 rows with
// header and footer, four database texts a row, two passes) printed into a PDF file (target:
// under 1 s); page 400 of a 500-page report made again from the page cache once the first pass
// is done (target: under 20 ms); a memo of 100 KB wrapped across the pages of a stretching band
// (target: under 50 ms); 10,000 rows with a sum per 20-row group in the group's footer and, ahead,
// in its header, and a page count, two passes, to the dump device (target: under 1 s); the quote
// demo (a logo, regions stretching with wrapped descriptions, subtotals ahead and behind, "Page n
// of m") into a PDF file (target: under 300 ms); 1,000 masters of 10 details through a child
// subreport to the dump device (target: under 1 s); one word of 200,000 letters in a word-wrapped
// label and in a memo (targets: under 100 ms each); memos of 15,000 to 60,000 lines and of words
// of 1 MB and 4 MB over hundreds of pages (target: time in proportion to the pages).
#include "BenchKit.h"
#include "DBCalc.h"
#include "DescribedReport.h"
#include "DumpDevice.h"
#include "FileAccess.h"
#include "JITPipeline.h"
#include "Variables.h"
#include "FakePrinterList.h"
#include "Printer.h"
#include "PrinterDevice.h"
#include "Publisher.h"
#include "Report.h"
#include "SubReport.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Fonts need an application; the one made here lives as long as the process.
void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "printing_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

// Counts the finished pages it asked for.
class TCountingDevice : public TrpDevice {
public:
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        if (!IsRequestedPage() || IsMessagePage()) return;
        ++Pages;
        LastPage = page.AbsolutePageNo;
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (page.GetDrawCommand(i)->IsOutlineCommand())
                ++Outlines;
            else
                ++Commands;
    }
    int Pages = 0;
    int LastPage = 0;
    int64_t Commands = 0; // without the outline
    int Outlines = 0;
};

// Prints the report into a PDF file, timed from the request of the pages (the timing is paused
// when called); the number of pages printed.
int PrintToPdf(benchmark::State& state, TrpReport& report, const TrpPrinterList& printers, const QString& file) {
    TrpPrinterDevice device(std::make_unique<TrpPrinter>(printers));
    device.Printer().OutputFileName = file;
    device.SetPublisher(&report.Publisher());
    int pages = 0;
    device.OnPageReceive = [&pages](TrpDevice* receiver, TrpPage&) {
        if (receiver->IsRequestedPage() && !receiver->IsMessagePage()) ++pages;
    };
    state.ResumeTiming();
    device.RequestPages();
    return pages;
}

// Dumps the report's pages, timed from the request of the pages to their end (the timing is
// paused when called and when it returns); the dump's text.
QString DumpTimed(benchmark::State& state, TrpReport& report) {
    TrpDumpDevice device;
    device.SetPublisher(&report.Publisher());
    state.ResumeTiming();
    device.RequestPages();
    state.PauseTiming();
    return device.Text();
}

TrpComponentDescription Text(TrpDescribedComponentClass kind, const QString& fieldOrCaption, int left, int width) {
    TrpComponentDescription text;
    text.Class = kind;
    (kind == dccLabel ? text.Caption : text.Field) = fieldOrCaption;
    text.Left = left;
    text.Top = 500;
    text.Width = width;
    text.Height = 5000;
    text.Font.Name = QStringLiteral("Arial");
    return text;
}

TrpBandDescription Band(TrpDescribedBandKind kind, int height, std::vector<TrpComponentDescription> components) {
    TrpBandDescription band;
    band.Kind = kind;
    band.Height = height;
    band.Components = std::move(components);
    return band;
}

TrpReportDescription A4() {
    TrpReportDescription report;
    report.Setup = std::make_unique<TrpPrinterSetup>(nullptr);
    report.Setup->SetPaperSizeTenths(2100, 2970);
    report.Setup->SetMargins(6350, 6350, 6350, 6350);
    report.TwoPass = true;
    report.HasData = true;
    return report;
}

// rows rows of four fields; a group every groupEvery rows (0: no group).
TrpReportDescription PriceList(int rows, int groupEvery) {
    TrpReportDescription report = A4();
    report.Fields = {QStringLiteral("GRP"), QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("QTY"),
                     QStringLiteral("PRICE")};
    report.FieldTypes = {dtString, dtString, dtString, dtInteger, dtCurrency};
    for (int i = 0; i < rows; ++i)
        report.Rows.push_back({TrpVariant(QStringLiteral("G%1").arg(groupEvery ? i / groupEvery : 0)),
                               TrpVariant(QStringLiteral("C-%1").arg(i)),
                               TrpVariant(QStringLiteral("Article number %1").arg(i)), TrpVariant(int64_t(i % 97)),
                               TrpVariant::OfCurrency(i * 1.25)});
    report.Bands.push_back(Band(dbkHeader, 20000, {Text(dccLabel, QStringLiteral("Price list"), 10000, 100000)}));
    if (groupEvery) {
        report.Groups.push_back(TrpGroupDescription{QStringLiteral("GRP")});
        report.Bands.push_back(Band(dbkGroupHeader, 8000, {Text(dccDBText, QStringLiteral("GRP"), 10000, 50000)}));
        report.Bands.push_back(Band(dbkGroupFooter, 8000, {Text(dccLabel, QStringLiteral("End of group"), 10000, 50000)}));
    }
    std::vector<TrpComponentDescription> detail{Text(dccDBText, QStringLiteral("CODE"), 10000, 30000),
                                                Text(dccDBText, QStringLiteral("NAME"), 45000, 80000),
                                                Text(dccDBText, QStringLiteral("QTY"), 130000, 20000),
                                                Text(dccDBText, QStringLiteral("PRICE"), 155000, 35000)};
    detail[3].DisplayFormat = QStringLiteral("#,0.00");
    report.Bands.push_back(Band(dbkDetail, 10000, std::move(detail)));
    report.Bands.push_back(Band(dbkFooter, 10000, {Text(dccLabel, QStringLiteral("Footer"), 10000, 100000)}));
    return report;
}

void BM_Report5000RowsToPdf(benchmark::State& state) {
    EnsureGuiApplication();
    QTemporaryDir dir;
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    const TrpPrinterList& printers = *printerList;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrpDescribedReport report(PriceList(5000, 20), printers);
        pages = PrintToPdf(state, report.Report(), printers, dir.filePath(QStringLiteral("bench.pdf")));
    }
    state.counters["pages"] = pages;
    if (pages < 200) state.SkipWithError(QStringLiteral("%1 pages printed").arg(pages).toStdString().c_str());
}
BENCHMARK(BM_Report5000RowsToPdf)->Unit(benchmark::kMillisecond);

void BM_Page400Of500FromCache(benchmark::State& state) {
    EnsureGuiApplication();
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    const TrpPrinterList& printers = *printerList;
    TrpDescribedReport report(PriceList(500 * 25, 0), printers);
    TCountingDevice device;
    device.SetPublisher(&report.Report().Publisher());
    device.RequestPages(); // both passes: the cache knows every page
    if (device.Pages != 500) {
        state.SkipWithError(QStringLiteral("%1 pages, not 500").arg(device.Pages).toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        device.Pages = 0;
        device.Commands = 0;
        device.PageRequest().PageSetting = psSinglePage;
        device.PageRequest().PageRequested = 400;
        device.RequestPages();
    }
    // Page 400 itself, whole: header, 25 rows of four texts, footer.
    if (device.Pages != 1 || device.LastPage != 400 || device.Commands != 2 + 25 * 4)
        state.SkipWithError("page 400 was not made again whole");
}
BENCHMARK(BM_Page400Of500FromCache)->Unit(benchmark::kMillisecond);

// 500 pages (a group every 50 rows), both passes, with the report's outline on (argument 1:
// report, group and page nodes, a copy of the tree on every page) and off (argument 0). Target:
// on under 10 % slower than off.
void BM_Outline500Pages(benchmark::State& state) {
    EnsureGuiApplication();
    const bool outline = state.range(0) != 0;
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    const TrpPrinterList& printers = *printerList;
    int pages = 0, outlines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrpDescribedReport report(PriceList(500 * 25 - 10 * 16, 50), printers);
        report.Report().OutlineSettings().SetEnabled(outline);
        TCountingDevice device;
        device.SetPublisher(&report.Report().Publisher());
        state.ResumeTiming();
        device.RequestPages();
        pages = device.Pages;
        outlines = device.Outlines;
    }
    state.counters["pages"] = pages;
    if (pages < 450 || outlines != (outline ? pages : 0))
        state.SkipWithError(QStringLiteral("%1 pages, %2 outlines").arg(pages).arg(outlines).toStdString().c_str());
}
BENCHMARK(BM_Outline500Pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Prints the text as a database memo (or, with plain, as the lines of a memo) stretching over the
// pages of a dynamic band, timed from the request of the pages; the pages of the last print.
void MemoAcrossPages(benchmark::State& state, const QString& text, bool plain = false) {
    EnsureGuiApplication();
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    const TrpPrinterList& printers = *printerList;
    const QStringList lines = plain ? text.split(u'\n') : QStringList();
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrpReportDescription description = A4();
        description.TwoPass = false;
        description.Fields = {QStringLiteral("NOTES")};
        description.FieldTypes = {dtMemo};
        description.Rows = {{TrpVariant(plain ? QString() : text)}};
        TrpComponentDescription memo =
            plain ? Text(dccMemo, QString(), 10000, 190000) : Text(dccDBMemo, QStringLiteral("NOTES"), 10000, 190000);
        memo.Lines = lines;
        memo.Stretch = true;
        TrpBandDescription detail = Band(dbkDetail, 10000, {memo});
        detail.Dynamic = true;
        description.Bands.push_back(std::move(detail));
        TrpDescribedReport report(std::move(description), printers);
        TCountingDevice device;
        device.SetPublisher(&report.Report().Publisher());
        state.ResumeTiming();
        device.RequestPages();
        pages = device.Pages;
    }
    state.counters["pages"] = pages;
    if (pages < 10) state.SkipWithError("the memo did not go over pages");
}

void BM_Memo100KBAcrossPages(benchmark::State& state) {
    QString text;
    for (int i = 0; text.size() < 100 * 1024; ++i)
        text += QStringLiteral("word%1 signal level carrier noise amplifier%2 ").arg(i % 100).arg(i % 7);
    MemoAcrossPages(state, text);
}
BENCHMARK(BM_Memo100KBAcrossPages)->Unit(benchmark::kMillisecond);

// One word of 200,000 letters, broken where the lines are full: in a word-wrapped label 195 mm
// tall (target: under 100 ms), and in a memo stretching over the pages of a
// dynamic band (target: under 100 ms). Breaking a word measures beginnings of it, never the
// whole rest, so the time grows with the letters and not with their square.
QString LongWord() {
    QString word;
    word.reserve(200000);
    for (int i = 0; i < 200000; ++i)
        word += QChar(u'a' + i % 26);
    return word;
}

void BM_WordOf200000LettersInAWrappedLabel(benchmark::State& state) {
    EnsureGuiApplication();
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    const QString word = LongWord();
    int64_t commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrpReportDescription description = A4();
        description.TwoPass = false;
        description.Fields = {QStringLiteral("ROW")};
        description.FieldTypes = {dtString};
        description.Rows = {{TrpVariant(QStringLiteral("1"))}};
        TrpComponentDescription label = Text(dccLabel, word, 10000, 50000);
        label.WordWrap = true;
        label.AutoSize = false;
        label.Height = 195000;
        description.Bands.push_back(Band(dbkDetail, 200000, {label}));
        TrpDescribedReport report(std::move(description), *printerList);
        TCountingDevice device;
        device.SetPublisher(&report.Report().Publisher());
        state.ResumeTiming();
        device.RequestPages();
        commands = device.Commands;
    }
    if (commands < 1) state.SkipWithError("the label was not printed");
}
BENCHMARK(BM_WordOf200000LettersInAWrappedLabel)->Unit(benchmark::kMillisecond);

void BM_WordOf200000LettersInAMemo(benchmark::State& state) {
    MemoAcrossPages(state, LongWord());
}
BENCHMARK(BM_WordOf200000LettersInAMemo)->Unit(benchmark::kMillisecond);

// A memo of many lines over many pages: 15,000, 30,000 and 60,000 lines of a few words, as the
// lines of a memo (argument 1) and as the field of a database memo (0). Each page costs its own
// lines only: 60,000 lines within 5 times the time of 15,000.
void BM_MemoLinesAcrossPages(benchmark::State& state) {
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines << QStringLiteral("line %1 of the memo with a few words").arg(i);
    MemoAcrossPages(state, lines.join(u'\n'), state.range(1) != 0);
}
BENCHMARK(BM_MemoLinesAcrossPages)
    ->ArgsProduct({{15000, 30000, 60000}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Long words over many pages, as the lines of a memo: one word of 1 MB and of 4 MB letters, and
// eight lines of a word of 1 MB each (arguments: letters a line, lines). Each page costs its own
// lines only, however much of the word is left.
void BM_MemoLongWordsAcrossPages(benchmark::State& state) {
    const QString word(qsizetype(state.range(0)), u'x');
    QStringList lines;
    for (int i = 0; i < state.range(1); ++i)
        lines << word;
    MemoAcrossPages(state, lines.join(u'\n'), true);
}
BENCHMARK(BM_MemoLongWordsAcrossPages)
    ->Args({1000000, 1})
    ->Args({4000000, 1})
    ->Args({1000000, 8})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A component of the class in the band at the left, 5 mm high.
template <class T> T* Place(TrpBand* band, int left, int width) {
    auto* component = new T(band->Owner());
    component->SetAutoSize(false);
    component->SetBounds(left, 0, width, 5000);
    component->SetBand(band);
    return component;
}

void BM_GroupSums10000RowsToDump(benchmark::State& state) {
    EnsureGuiApplication();
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    constexpr int rows = 10000;
    int pages = 0, lastTotals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrpOwner form;
        TrpJITPipeline pipeline;
        pipeline.SetRecordCount(rows);
        pipeline.DefineField(QStringLiteral("GRP"), dtString, 10);
        pipeline.DefineField(QStringLiteral("AMOUNT"), dtDouble, 10);
        pipeline.OnGetFieldValue = [&pipeline](const QString& field, TrpVariant& value) {
            const int row = pipeline.CurrentIndex();
            value = field == QLatin1String("GRP") ? TrpVariant(QString::number(row / 20)) : TrpVariant(row * 0.5);
        };
        TrpReport report(*printerList, &form);
        report.SetDataPipeline(&pipeline);
        TrpBand* detail = report.GetDetailBand();
        detail->SetmmHeight(6000);
        Place<TrpDBText>(detail, 10000, 40000)->SetDataField(QStringLiteral("AMOUNT"));
        auto* group = new TrpGroup(&form);
        group->SetReport(&report);
        group->SetDataPipeline(&pipeline);
        group->SetBreakName(QStringLiteral("GRP"));
        TrpBand* header = report.CreateBand(btGroupHeader, 0);
        TrpBand* footer = report.CreateBand(btGroupFooter, 0);
        for (TrpBand* band : {header, footer}) {
            band->SetmmHeight(6000);
            auto* sum = Place<TrpDBCalc>(band, 10000, 40000);
            sum->SetDataPipeline(&pipeline);
            sum->SetDataField(QStringLiteral("AMOUNT"));
            sum->SetDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
            sum->SetResetGroup(group);
            sum->SetLookAhead(band == header);
        }
        TrpBand* pageFooter = report.CreateBand(btFooter);
        pageFooter->SetmmHeight(6000);
        Place<TrpSystemVariable>(pageFooter, 10000, 40000)->SetVarType(vtPageCount);
        report.SetPassSetting(psTwoPass);
        const QString dump = DumpTimed(state, report);
        pages = int(dump.count(QStringLiteral("\npage "))) + 1;
        // The last group's total (rows 9980 to 9999) in its header and footer.
        lastTotals = int(dump.count(QStringLiteral("\"99,895.00\"")));
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    if (pages < 100) state.SkipWithError(QStringLiteral("%1 pages printed").arg(pages).toStdString().c_str());
    if (lastTotals < 2) state.SkipWithError("the last group's total is not in its header and footer");
}
BENCHMARK(BM_GroupSums10000RowsToDump)->Unit(benchmark::kMillisecond);

// A report of rows of three database texts, a group every 20 rows with a header, one pass.
struct TRowsReport {
    TRowsReport(const TrpPrinterList& printers, int rows) : Report(printers, &Form) {
        Pipeline.SetRecordCount(rows);
        Pipeline.DefineField(QStringLiteral("GRP"), dtString, 10);
        Pipeline.DefineField(QStringLiteral("CODE"), dtString, 10);
        Pipeline.DefineField(QStringLiteral("AMOUNT"), dtDouble, 10);
        Pipeline.OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
            const int row = Pipeline.CurrentIndex();
            if (field == QLatin1String("GRP"))
                value = TrpVariant(QStringLiteral("Group %1").arg(row / 20));
            else if (field == QLatin1String("CODE"))
                value = TrpVariant(QStringLiteral("C-%1").arg(row));
            else
                value = TrpVariant(row * 0.5);
        };
        Report.SetDataPipeline(&Pipeline);
        TrpBand* detail = Report.GetDetailBand();
        detail->SetmmHeight(6000);
        int left = 10000;
        for (const char* field : {"GRP", "CODE", "AMOUNT"}) {
            Place<TrpDBText>(detail, left, 40000)->SetDataField(QString::fromLatin1(field));
            left += 50000;
        }
        auto* group = new TrpGroup(&Form);
        group->SetReport(&Report);
        group->SetDataPipeline(&Pipeline);
        group->SetBreakName(QStringLiteral("GRP"));
        TrpBand* header = Report.CreateBand(btGroupHeader, 0);
        header->SetmmHeight(6000);
        Place<TrpDBText>(header, 10000, 40000)->SetDataField(QStringLiteral("GRP"));
        Report.SetPassSetting(psOnePass);
    }
    TrpOwner Form;
    TrpJITPipeline Pipeline;
    TrpReport Report;
};

// Rows (first argument) of the rows report to a device that only counts, with the outline on
// (second argument 1: report, group and page nodes) and off (0). Targets: 100,000 rows within
// 11 times the time of 10,000; 1,000,000 with the outline within 1.2 times the time without.
// Every page holds the tree as it stands when the page ends, so the outline costs a constant
// share of each page only when a page never copies the whole tree and a node is added and freed
// in constant time.
void BM_RowsWithOutline(benchmark::State& state) {
    EnsureGuiApplication();
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    const int rows = static_cast<int>(state.range(0));
    const bool outline = state.range(1) != 0;
    int pages = 0, outlines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TRowsReport rowsReport(*printerList, rows);
            rowsReport.Report.OutlineSettings().SetEnabled(outline);
            TCountingDevice device;
            device.SetPublisher(&rowsReport.Report.Publisher());
            state.ResumeTiming();
            device.RequestPages();
            pages = device.Pages;
            outlines = device.Outlines;
            // The report, its pages and its outline freed within the timing.
        }
    }
    state.counters["pages"] = pages;
    state.counters["rows/s"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    if (pages < rows / 50 || outlines != (outline ? pages : 0))
        state.SkipWithError(
            QStringLiteral("%1 pages, %2 outlines").arg(pages).arg(outlines).toStdString().c_str());
}
BENCHMARK(BM_RowsWithOutline)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);


// 50,000 rows of the rows report (about a thousand pages of 46 texts), the outline on, printed
// to a device that only counts with the page cache on (argument 1) and off (0), and the memory
// the cached pages take (the heap's bytes in use after the report less before it, a page).
// Targets: the time with the cache within 1.3 times the time without; at most 50 KB a page.
void BM_RowsCachedForThePreview(benchmark::State& state) {
    EnsureGuiApplication();
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    const bool cache = state.range(0) != 0;
    int pages = 0, cached = 0;
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TRowsReport rowsReport(*printerList, 50000);
            rowsReport.Report.OutlineSettings().SetEnabled(true);
            // As a print job sets the publisher up.
            rowsReport.Report.SetCachePages(cache);
            rowsReport.Report.Publisher().SetCachePages(cache);
            TCountingDevice device;
            device.SetPublisher(&rowsReport.Report.Publisher());
            const double before = BenchKit::HeapBytesInUse();
            state.ResumeTiming();
            device.RequestPages();
            state.PauseTiming();
            grown = BenchKit::HeapBytesInUse() - before;
            pages = device.Pages;
            cached = rowsReport.Report.Publisher().GetCachedPageCount();
            device.SetPublisher(nullptr);
            state.ResumeTiming();
        }
    }
    state.counters["pages"] = pages;
    state.counters["KB_per_page"] = pages ? grown / 1024 / pages : 0;
    if (cached != (cache ? pages : 0))
        state.SkipWithError(QStringLiteral("%1 pages, %2 cached").arg(pages).arg(cached).toStdString().c_str());
}
BENCHMARK(BM_RowsCachedForThePreview)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same 50,000 rows with the page number and the page count in the page footer, as the print
// forms number their pages, printed with the page cache on (argument 1) and off (0). Target: the
// time with the cache within 1.3 times the time without.
void BM_NumberedRowsCachedForThePreview(benchmark::State& state) {
    EnsureGuiApplication();
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    const bool cache = state.range(0) != 0;
    int pages = 0, cached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TRowsReport rowsReport(*printerList, 50000);
            TrpBand* footer = rowsReport.Report.CreateBand(btFooter, 0);
            footer->SetmmHeight(6000);
            Place<TrpSystemVariable>(footer, 10000, 20000)->SetVarType(vtPageNo);
            Place<TrpSystemVariable>(footer, 40000, 20000)->SetVarType(vtPageCount);
            rowsReport.Report.SetCachePages(cache);
            rowsReport.Report.Publisher().SetCachePages(cache);
            TCountingDevice device;
            device.SetPublisher(&rowsReport.Report.Publisher());
            state.ResumeTiming();
            device.RequestPages();
            state.PauseTiming();
            pages = device.Pages;
            cached = rowsReport.Report.Publisher().GetCachedPageCount();
            device.SetPublisher(nullptr);
            state.ResumeTiming();
        }
    }
    state.counters["pages"] = pages;
    if (cached != (cache ? pages : 0))
        state.SkipWithError(
            QStringLiteral("%1 pages, %2 cached").arg(pages).arg(cached).toStdString().c_str());
}
BENCHMARK(BM_NumberedRowsCachedForThePreview)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QuoteDemoToPdf(benchmark::State& state) {
    EnsureGuiApplication();
    QTemporaryDir dir;
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    const TrpPrinterList& printers = *printerList;
    const QString folder = QStringLiteral(ONDA_REPORTS_DIR);
    const QByteArray json = ReadWholeFile(folder + QStringLiteral("/quote-demo.json"), MaxReportDescriptionBytes);
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrpDescribedReport report(ReadReportDescription(json, folder), printers);
        pages = PrintToPdf(state, report.Report(), printers, dir.filePath(QStringLiteral("quote.pdf")));
    }
    state.counters["pages"] = pages;
    if (pages < 3) state.SkipWithError(QStringLiteral("%1 pages printed").arg(pages).toStdString().c_str());
}
BENCHMARK(BM_QuoteDemoToPdf)->Unit(benchmark::kMillisecond);

} // namespace

// 1,000 masters of 10 details each, the details printed by a child subreport under their
// master, one pass, to the dump device.
void BM_SubreportMasterDetailToDump(benchmark::State& state) {
    EnsureGuiApplication();
    const std::unique_ptr<TFakePrinterList> printerList = OnePrinter({PaperA4});
    constexpr int masters = 1000, details = 10;
    int pages = 0, detailLines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrpOwner form;
        TrpJITPipeline masterPipeline, detailPipeline;
        masterPipeline.SetRecordCount(masters);
        masterPipeline.DefineField(QStringLiteral("NAME"), dtString, 10);
        masterPipeline.OnGetFieldValue = [&masterPipeline](const QString&, TrpVariant& value) {
            value = QStringLiteral("M%1").arg(masterPipeline.CurrentIndex() + 1);
        };
        detailPipeline.SetRecordCount(details);
        detailPipeline.DefineField(QStringLiteral("NAME"), dtString, 10);
        detailPipeline.OnGetFieldValue = [&](const QString&, TrpVariant& value) {
            value = QStringLiteral("D%1-%2").arg(masterPipeline.CurrentIndex() + 1).arg(detailPipeline.CurrentIndex() + 1);
        };
        TrpReport report(*printerList, &form);
        report.SetDataPipeline(&masterPipeline);
        TrpBand* detail = report.GetDetailBand();
        detail->SetmmHeight(10000);
        auto* masterText = Place<TrpDBText>(detail, 0, 40000);
        masterText->SetDataPipeline(&masterPipeline);
        masterText->SetDataField(QStringLiteral("NAME"));
        auto* sub = new TrpSubReport(&form);
        sub->SetBounds(0, 5000, 100000, 5000);
        sub->SetBand(detail);
        sub->SetDataPipeline(&detailPipeline);
        TrpBand* childDetail = sub->Report()->GetDetailBand();
        childDetail->SetmmHeight(5000);
        auto* detailText = Place<TrpDBText>(childDetail, 10000, 40000);
        detailText->SetDataPipeline(&detailPipeline);
        detailText->SetDataField(QStringLiteral("NAME"));
        const QString dump = DumpTimed(state, report);
        pages = int(dump.count(QStringLiteral("\npage "))) + 1;
        detailLines = int(dump.count(QStringLiteral("\"D")));
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    if (detailLines != masters * details)
        state.SkipWithError(QStringLiteral("%1 detail lines printed").arg(detailLines).toStdString().c_str());
}
BENCHMARK(BM_SubreportMasterDetailToDump)->Unit(benchmark::kMillisecond);
