// ondatool report preview REPORT.json: the report engine's own preview window over a page
// description's pages or a described report ("preview": text search, "outline", page cache).
// The tool registers only the engine's forms, so the window is the engine's standard one, with
// its toolbar, outline, find toolbar (when the text search is registered) and status bar. It
// returns when the window is closed.

#include "ReportPrintCommand.h"

#include "OndaError.h"
#include "Printer.h"
#include "Producer.h"


int ReportPreviewCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err << "usage: ondatool report preview REPORT.json\n";
        return 2;
    }
    const TrpSystemPrinterList printers;
    std::optional<TToolReport> loaded = LoadToolReport(args[0], printers, err);
    if (!loaded) return 1;
    TrpProducer& producer = loaded->Producer();
    RegisterToolReportForms();
    producer.SetDeviceType(QStringLiteral("Screen"));
    producer.ModalPreview = true;
    try {
        producer.Print();
    } catch (const EOndaError& error) {
        err << "ondatool: report: " << error.Message() << '\n';
        return 1;
    }
    out << "preview closed\n";
    return 0;
}
