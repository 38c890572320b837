// The report description with any bytes, and the report it describes generated: a description
// is read or refused with an error; a report is built and its pages made, or generation stops
// with a print error, never a crash, a hang or an unbounded allocation. A report that would never
// end is a finding: the engine itself ends one whose pages stop moving on (with an engine error),
// so a run that goes on past PageCap pages, drawn or only calculated, aborts. Every table is cut
// to MaxRows rows and every detail band to MaxBandsPerRecord bands a record, so that a report that
// ends stays far below the cap. Texts are measured on a canvas of fixed metrics.
#include "Canvas.h"
#include "DescribedReport.h"
#include "DumpDevice.h"
#include "OndaError.h"
#include "PlainText.h"
#include "Report.h"
#include "GuiFuzzStart.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class TFuzzCanvas : public TImageCanvas {
public:
    TFuzzCanvas() : TImageCanvas(1, 1) {}
    QSize TextExtent(const QString& text) override { return {7 * int(text.size()), 16}; }
    int AverageCharWidth() override { return 7; }
};

class TNoPrinters : public TrpPrinterList {
public:
    QStringList PrinterNames() const override { return {}; }
    QString DefaultPrinterName() const override { return QString(); }
    std::vector<TrpPaper> Papers(const QString&) const override { return {}; }
    std::optional<TrpPaper> DefaultPaper(const QString&) const override { return std::nullopt; }
};

constexpr int PageCap = 2000;
constexpr size_t MaxRows = 30;
constexpr int MaxBandsPerRecord = 3;

void Trim(TrpReportDescription& description);

void Trim(TrpComponentDescription& component) {
    if (component.SubReport) Trim(*component.SubReport);
    for (TrpComponentDescription& child : component.Children)
        Trim(child);
}

void Trim(TrpReportDescription& description) {
    if (description.Rows.size() > MaxRows) description.Rows.resize(MaxRows);
    if (description.DetailRows.size() > MaxRows) description.DetailRows.resize(MaxRows);
    for (TrpBandDescription& band : description.Bands) {
        band.BandsPerRecord = std::min(band.BandsPerRecord, MaxBandsPerRecord);
        for (TrpComponentDescription& component : band.Components)
            Trim(component);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TFuzzCanvas>(); };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const TNoPrinters printers;
    try {
        TrpReportDescription description = ReadReportDescription(bytes);
        Trim(description);
        TrpDescribedReport described(std::move(description), printers);
        TrpReport& report = described.Report();
        report.OnEndPage = [](TrpCustomReport* sender) {
            if (sender->AbsolutePageNo() <= PageCap) return;
            std::fprintf(stderr, "fuzz_report_description: %d pages made and the report has not ended\n",
                         PageCap);
            std::abort();
        };
        TrpDumpDevice device;
        device.SetPublisher(&report.Publisher());
        device.RequestPages();
    } catch (const EOndaError&) {
    }
    return 0;
}
