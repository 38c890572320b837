// A report definition with any bytes, in both forms: the bytes are loaded as they are (the
// signature tells binary from text) and, when they hold a binary record, its text form is loaded
// too; a definition refused is loaded again leaving out every item that cannot be read, and the
// bytes are read as a report module's definition both ways. A definition is refused with an error
// and the report (the module) left as it was, or it loads and its pages are made over a
// just-in-time pipeline of MaxRows records, or generation stops with a print error: never a crash,
// a hang or an unbounded allocation. A report that would never end is a finding: the engine
// itself ends one whose pages stop moving on (with an engine error), so a run that goes on past
// PageCap pages, drawn or only calculated, aborts. The definition's own page limit stands; every
// detail band prints at most MaxBandsPerRecord bands a record, so that a report that ends stays
// far below the cap. Texts are measured on a canvas of fixed metrics.
#include "Band.h"
#include "Canvas.h"
#include "ComponentText.h"
#include "Definition.h"
#include "DumpDevice.h"
#include "GuiFuzzStart.h"
#include "JITPipeline.h"
#include "OndaError.h"
#include "PlainText.h"
#include "Report.h"
#include "ReportModule.h"
#include "SubReport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class TDefinitionFuzzCanvas : public TImageCanvas {
public:
    TDefinitionFuzzCanvas() : TImageCanvas(1, 1) {}
    QSize TextExtent(const QString& text) override { return {7 * int(text.size()), 16}; }
    int AverageCharWidth() override { return 7; }
};

class TDefinitionFuzzPrinters : public TrpPrinterList {
public:
    QStringList PrinterNames() const override { return {}; }
    QString DefaultPrinterName() const override { return QString(); }
    std::vector<TrpPaper> Papers(const QString&) const override { return {}; }
    std::optional<TrpPaper> DefaultPaper(const QString&) const override { return std::nullopt; }
};

constexpr int PageCap = 2000;
constexpr int MaxRows = 30;
constexpr int MaxBandsPerRecord = 3;

// The report's detail bands, and those of its subreports' reports, print at most
// MaxBandsPerRecord bands a record.
void TrimBandsPerRecord(TrpCustomReport& report) {
    for (int i = 0; i < report.BandCount(); ++i) {
        TrpBand* band = report.Bands(i);
        if (auto* detail = dynamic_cast<TrpDetailBand*>(band);
            detail && detail->BandsPerRecord() > MaxBandsPerRecord)
            detail->SetBandsPerRecord(MaxBandsPerRecord);
        for (int o = 0; o < band->ObjectCount(); ++o)
            if (auto* sub = dynamic_cast<TrpSubReport*>(band->Objects(o)); sub && sub->Report())
                TrimBandsPerRecord(*sub->Report());
    }
}

// Every item that cannot be read left out.
bool LeaveOut(const QString&) {
    return true;
}

// Read as a module's definition: all or nothing, and the module whole either way.
void LoadAsModule(const QByteArray& bytes, bool leaveOut) {
    TrpOwner form;
    TrpReportModule module(&form);
    module.SetName(QStringLiteral("rmFuzz"));
    try {
        LoadModuleDefinition(module, bytes, leaveOut ? TrpDefinitionErrorHandler(LeaveOut) : TrpDefinitionErrorHandler());
    } catch (const EOndaError&) {
        if (module.ChildCount() != 0 || module.IsReading()) std::abort();
    }
}

bool LoadAndPrint(const QByteArray& bytes, bool leaveOut) {
    static const TDefinitionFuzzPrinters printers;
    TrpOwner form;
    // The pipeline the examples name, with their fields.
    TrpJITPipeline rows(&form);
    rows.SetName(QStringLiteral("plRows"));
    for (const char* field : {"CODE", "DESCRIPTION", "QTY", "PRICE", "NAME", "GROUP", "CATEGORY"})
        rows.DefineField(QLatin1String(field), dtString, 20);
    rows.SetRecordCount(MaxRows);
    rows.OnGetFieldValue = [&rows](const QString& field, TrpVariant& value) {
        value = TrpVariant(QStringLiteral("%1 %2").arg(field).arg(rows.CurrentIndex() / 7));
    };
    TrpReport report(printers, &form);
    report.SetName(QStringLiteral("rpFuzz"));
    try {
        LoadReportDefinition(report, bytes, {&rows}, leaveOut ? TrpDefinitionErrorHandler(LeaveOut) : TrpDefinitionErrorHandler());
    } catch (const EOndaError&) {
        if (report.BandCount() != 0 || report.IsReading()) std::abort(); // the report stayed as it was
        return false;
    }
    TrimBandsPerRecord(report);
    const auto endPage = report.OnEndPage;
    report.OnEndPage = [endPage](TrpCustomReport* sender) {
        if (endPage) endPage(sender);
        if (sender->AbsolutePageNo() <= PageCap) return;
        std::fprintf(stderr, "fuzz_report_definition: %d pages made and the report has not ended\n", PageCap);
        std::abort();
    };
    try {
        TrpDumpDevice device;
        device.SetPublisher(&report.Publisher());
        device.RequestPages();
    } catch (const EOndaError&) {
    }
    return true;
}

// Strictly, then leaving out what cannot be read when that was refused.
void LoadBothWays(const QByteArray& bytes) {
    if (!LoadAndPrint(bytes, false)) LoadAndPrint(bytes, true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TDefinitionFuzzCanvas>(); };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    LoadBothWays(bytes);
    LoadAsModule(bytes, false);
    LoadAsModule(bytes, true);
    if (bytes.startsWith("TPF0")) {
        QByteArray text;
        try {
            text = ComponentObjectToText(ReadDefinitionTree(bytes)).toLatin1();
        } catch (const EOndaError&) {
            return 0;
        }
        LoadBothWays(text);
    }
    return 0;
}
