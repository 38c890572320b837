// The report description with any bytes, and the report it describes generated: a description
// is read or refused with an error; a report is built and its pages made (at most three, the
// page limit lowered to 3) or generation stops with a print error, never a crash, a hang or an
// unbounded allocation. Texts are measured on a canvas of fixed metrics.
#include "Canvas.h"
#include "DescribedReport.h"
#include "DumpDevice.h"
#include "OndaError.h"
#include "PlainText.h"
#include "Report.h"
#include "GuiFuzzStart.h"

#include <cstdint>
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

// Counts the pages it is given.
class TCountingDevice : public TrpDumpDevice {
public:
    void ReceivePage(TrpPage& page) override {
        TrpDumpDevice::ReceivePage(page);
        if (page.AbsolutePageNo > 3) std::abort();
    }
};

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
        if (description.PageLimit == 0 || description.PageLimit > 3) description.PageLimit = 3;
        TrpDescribedReport report(std::move(description), printers);
        TCountingDevice device;
        device.SetPublisher(&report.Report().Publisher());
        device.RequestPages();
    } catch (const EOndaError&) {
    }
    return 0;
}
