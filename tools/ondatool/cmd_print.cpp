// ondatool print: the program's print forms on a project file, into a PDF file.
//
//   print KIND FILE.qmx OUT.pdf [options] [--dump OUT.txt]
//       KIND testpoints  the calculation results of the test points (--all-points: of every
//                        port of every device); the project is calculated first
//       KIND bom         the bill of materials with prices (--no-prices, --long-descriptions)
//       --dialog         the print form itself, shown with those options: its "Stampa..."
//                        prints into the file, closed without printing nothing is written
//       --dump OUT.txt   the report's pages as the dump device writes them, every text of the
//                        run (the PDF's too) measured with fixed metrics (the goldens of the
//                        tests)
//   prints "wrote OUT.pdf: N pages" (bom: and the total). Nothing to print: the form's message
//   on standard error, no file.
//
// Exit codes: 0 printed, 1 a file, project or print failure or nothing to print, 2 wrong usage.

#include "Commands.h"
#include "PrintCommand.h"

#include "DumpDevice.h"
#include "FileAccess.h"
#include "FixedMetricsCanvas.h"
#include "FmPrintPreview.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "OndaError.h"
#include "PlainText.h"
#include "PrinterDevice.h"
#include "ProcessEnd.h"
#include "QtPrinters.h"
#include "Report.h"
#include "ReportDialogs.h"
#include "ReportForms.h"
#include "ValuteNazioni.h"

#include <QDialog>
#include <QFileInfo>
#include <map>
#include <optional>

namespace {

struct TPrintKind {
    QStringList Flags;
    TPrintKindFn Fn = nullptr;
    bool DrawnSheets = true;
};

std::map<QString, TPrintKind>& Kinds() {
    static std::map<QString, TPrintKind> kinds;
    return kinds;
}

// The print dialog of a headless print: confirmed as it stands.
class TConfirmedPrintDialog : public TrpCustomPrintDialog {
public:
    int ShowModal() override { return rpModalOk; }
};

int PrintCommandUsage(QTextStream& err) {
    err << "usage: ondatool print KIND FILE.qmx OUT.pdf [--dump OUT.txt] [options]; kinds and options:";
    for (const auto& [kind, entry] : Kinds())
        err << ' ' << kind << (entry.Flags.isEmpty() ? "" : " [") << entry.Flags.join(QLatin1String("] ["))
            << (entry.Flags.isEmpty() ? "" : "]");
    err << '\n';
    return 2;
}

int Print(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() < 3 || !Kinds().count(args[0])) return PrintCommandUsage(err);
    TPrintRequest request;
    request.Kind = args[0];
    request.Project = args[1];
    request.Pdf = QFileInfo(args[2]).absoluteFilePath();
    const TPrintKind& kind = Kinds().at(request.Kind);
    for (qsizetype i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dump") && i + 1 < args.size()) {
            request.Dump = args[++i];
        } else if (kind.Flags.contains(args[i])) {
            request.Flags.insert(args[i]);
        } else {
            err << "print: " << request.Kind << " takes no " << args[i] << '\n';
            return PrintCommandUsage(err);
        }
    }
    // A dump does not depend on the fonts installed: the texts of the whole run, the forms'
    // own sizes included, are measured with fixed metrics.
    std::optional<TFixedMetricsMeasuring> measuring;
    if (!request.Dump.isEmpty()) measuring.emplace();
    TOpenedProject opened;
    if (!OpenProjectFile(QStringLiteral("print"), request.Project, opened, err, kind.DrawnSheets)) return 1;
    const TrpSystemPrinterList printers;
    TPrintEnvironment environment(printers, nullptr, nullptr);
    environment.UserData = PrintUserDataOf(&opened.Environment.Settings());
    const TListNazione nations;
    environment.TakeNationOf(opened.Libraries, nations);
    TPrintCommandJob job{request, opened, environment, out, err};
    const int result = kind.Fn(job);
    // The process ends with the command: the project, the largest of what was made, is left to
    // the system as the program leaves it, unfreed.
    ProcessEnd::LeaveToSystem(std::move(opened.Project));
    return result;
}

const TCommandRegistrar
    PrintRegistrar("print", "KIND FILE.qmx OUT.pdf [options] [--dump OUT.txt]",
                   "a print form of the program run on a project into a PDF file: testpoints "
                   "[--all-points], bom [--no-prices] [--long-descriptions]",
                   Print, TCommandNeeds::ShownWidgets);

} // namespace

TPrintKindRegistrar::TPrintKindRegistrar(const char* kind, const char* flags, TPrintKindFn fn,
                                         bool drawnSheets) {
    Kinds()[QLatin1String(kind)] = {QString::fromLatin1(flags).split(u' ', Qt::SkipEmptyParts), fn,
                                    drawnSheets};
}

int PrintToPdf(TPrintCommandJob& job, TrpReport& report, const std::function<bool()>& print) {
    const TPrintRequest& request = job.Request;
    RegisterReportForms();
    // A preview from the print form (--dialog) is the program's own window.
    RegisterPrintPreview(job.Environment);
    RegisterFormClass(TrpFormKind::PrintDialog, [] { return std::make_unique<TConfirmedPrintDialog>(); });
    UnregisterFormClass(TrpFormKind::CancelDialog);
    if (!request.Dump.isEmpty()) {
        // The pages dumped, then made anew for the PDF.
        QString text;
        {
            TrpDumpDevice device;
            device.SetPublisher(&report.Publisher());
            try {
                device.RequestPages();
            } catch (const EOndaError& error) {
                job.Err << "print: " << error.Message() << '\n';
                return -1;
            }
            device.SetPublisher(nullptr);
            text = device.Text();
            report.Reset();
        }
        try {
            WriteWholeFile(request.Dump, text.toUtf8());
        } catch (const EOndaError& error) {
            job.Err << "print: " << request.Dump << " cannot be written: " << error.Message() << '\n';
            return -1;
        }
    }
    // The printer writes the file: the dialog offers no other file or archive to choose.
    report.SetDevice(TrpDeviceChoice::Printer);
    report.PrinterSetup().SetOutputFileName(request.Pdf);
    report.AllowPrintToFile = false;
    report.AllowPrintToArchive = false;
    report.AllowPrintToPdf = false;
    int completed = 0;
    // The pages the printer wrote, every copy counted.
    int written = 0;
    report.OnPrintingComplete = [&, previous = report.OnPrintingComplete](TrpProducer* producer) {
        ++completed;
        if (const TrpPrinterDevice* printer = producer->PrinterDevice()) written = printer->PagesPrinted();
        if (previous) previous(producer);
    };
    try {
        if (!print()) return -1;
    } catch (const EOndaError& error) {
        job.Err << "print: " << error.Message() << '\n';
        return -1;
    }
    if (!completed || !QFileInfo::exists(request.Pdf)) {
        job.Err << "print: nothing was printed\n";
        return -1;
    }
    return written;
}

bool ShowPrintForm(TrpReport& report, QDialog& form) {
    bool printed = false;
    const std::function<void(TrpProducer*)> previous = report.OnPrintingComplete;
    report.OnPrintingComplete = [&printed, &previous](TrpProducer* producer) {
        if (!producer->DeviceIs(TrpDeviceChoice::Screen)) printed = true;
        if (previous) previous(producer);
    };
    form.exec();
    report.OnPrintingComplete = previous;
    return printed;
}
