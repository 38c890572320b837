// ondatool report preview REPORT.json: the report engine's own preview window over a page
// description's pages or a described report ("preview": text search, "outline", page cache).
// The tool registers only the engine's forms, so the window is the engine's standard one, with
// its toolbar, outline, find toolbar (when the text search is registered) and status bar. With
// --program-preview the program's own preview window takes its place (its zoom and place are not
// kept). It returns when the window is closed.

#include "ReportPrintCommand.h"

#include "FmPrintPreview.h"
#include "OndaError.h"
#include "PrintEnvironment.h"
#include "Producer.h"
#include "QtPrinters.h"

int ReportPreviewCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files = args;
    const bool programPreview = files.removeAll(QStringLiteral("--program-preview")) > 0;
    const QString dataFile = TakeDataOption(files);
    if (files.size() != 1 || files[0].startsWith(QLatin1String("--"))) {
        err << "usage: ondatool report preview REPORT.json|FILE.rtm --data REPORT.json [--program-preview]\n";
        return 2;
    }
    const TrpSystemPrinterList printers;
    std::optional<TToolReport> loaded = LoadToolReport(files[0], printers, err, dataFile);
    if (!loaded) return 1;
    TrpProducer& producer = loaded->Producer();
    RegisterToolReportForms();
    TPrintEnvironment environment(printers, nullptr, nullptr);
    if (programPreview) RegisterPrintPreview(environment);
    producer.SetDevice(TrpDeviceChoice::Screen);
    producer.ModalPreview = true;
    // The window is captioned with the report's document name.
    producer.OnPreviewFormCreate = [](TrpProducer* report) {
        if (TrpCustomPreviewer* form = report->PreviewForm()) form->TakeDocumentName = true;
    };
    try {
        producer.Print();
    } catch (const EOndaError& error) {
        err << "ondatool: report: " << error.Message() << '\n';
        return 1;
    }
    out << "preview closed\n";
    return 0;
}
