// A 2,000-record report (the price list demo, its rows repeated) printed into a PDF file in the
// foreground and by the background worker (target: the background under 10 % slower, the
// worker's own copy of the report built within the time). While the worker prints, the main
// thread's event loop runs a 10 ms timer: the longest gap between two of its ticks is the
// counter "longest_gap_ms" (target: under 50 ms).
#include "BackgroundPrint.h"
#include "BenchKit.h"
#include "DescribedReport.h"
#include "FakePrinterList.h"
#include "FileAccess.h"
#include "Printer.h"
#include "Report.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "background_bench";
    static char* argv[] = {name, nullptr};
    auto* app = new QGuiApplication(argc, argv);
    BenchKit::RunAtEnd([app] { delete app; });
}

const TrpPrinterList& Printers() {
    static const std::unique_ptr<TFakePrinterList> printers = OnePrinter({PaperA4});
    return *printers;
}

constexpr int Records = 2000;

// The demo's description with its rows repeated up to Records.
TrpReportDescription Description() {
    static const QByteArray json =
        ReadWholeFile(QStringLiteral(ONDA_REPORTS_DIR "/demo.json"), MaxReportDescriptionBytes);
    TrpReportDescription description = ReadReportDescription(json, QStringLiteral(ONDA_REPORTS_DIR));
    std::vector<std::vector<TrpVariant>> rows;
    for (int i = 0; i < Records; ++i) rows.push_back(description.Rows[size_t(i) % description.Rows.size()]);
    description.Rows = std::move(rows);
    return description;
}

class TBenchContainer : public TrpReportContainer {
public:
    TBenchContainer() : FDescribed(Description(), Printers(), this) {}
    QString ContainerClassName() const override { return QStringLiteral("TBenchContainer"); }
    TrpReport& Report() { return FDescribed.Report(); }

private:
    TrpDescribedReport FDescribed;
};

// The report set to print into the file without dialogs.
void ToPdf(TrpReport& report, const QString& file) {
    report.SetDeviceType(QStringLiteral("Printer"));
    report.PrinterSetup().SetOutputFileName(file);
    report.ShowPrintDialog = false;
    report.ShowCancelDialog = false;
}

void BM_ForegroundPrint2000(benchmark::State& state) {
    EnsureGuiApplication();
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        TBenchContainer container;
        ToPdf(container.Report(), dir.filePath(QStringLiteral("fg.pdf")));
        state.ResumeTiming();
        container.Report().Print();
    }
    if (!QFileInfo(dir.filePath(QStringLiteral("fg.pdf"))).size()) state.SkipWithError("no PDF file written");
}
BENCHMARK(BM_ForegroundPrint2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackgroundPrint2000(benchmark::State& state) {
    EnsureGuiApplication();
    QTemporaryDir dir;
    RegisterContainerClass(QStringLiteral("TBenchContainer"), [] { return std::make_unique<TBenchContainer>(); });
    CreateBackgroundPrintManager();
    TrpBackgroundPrintManager& manager = *BackgroundPrintManager();
    QString failure;
    manager.OnException = [&](const QString& message) { failure = message; };
    qint64 longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBenchContainer container;
        ToPdf(container.Report(), dir.filePath(QStringLiteral("bg.pdf")));
        container.Report().BackgroundPrintSettings.SetEnabled(true);
        container.Report().BackgroundPrintSettings.SetActive(true);
        QEventLoop loop;
        manager.OnAllThreadsTerminated = [&loop] { loop.quit(); };
        QElapsedTimer sinceTick;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        state.ResumeTiming();
        container.Report().Print();
        sinceTick.start();
        tick.start(10);
        loop.exec();
        state.PauseTiming();
        tick.stop();
        state.ResumeTiming();
    }
    FreeBackgroundPrintManager();
    UnregisterContainerClass(QStringLiteral("TBenchContainer"));
    state.counters["longest_gap_ms"] = double(longestGap);
    if (!failure.isEmpty()) state.SkipWithError(failure.toStdString().c_str());
    else if (!QFileInfo(dir.filePath(QStringLiteral("bg.pdf"))).size()) state.SkipWithError("no PDF file written");
}
BENCHMARK(BM_BackgroundPrint2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
