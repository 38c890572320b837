// ondatool report print|dump REPORT.json [--pdf F] [--printer P] [--pages T] [--copies N]
// [--collate] [--dialog]: publishes the pages a JSON page description holds (report/
// description/PageDescription.h), or those a described report generates (report/description/
// ReportDescription.h), to a printer, a PDF file (--pdf) or, dumped, as text on standard output.
// Without --dialog the tool's own print dialog takes the pages, copies and collation from the
// arguments; with it the program's print and cancel dialogs are shown. --fixed-metrics (dump)
// measures every character 10 pixels wide and every line 20 high, without printers, so that a
// dump does not depend on the fonts installed (the goldens of the report tests).
// --archive, --text (of a --text-type) and --report-text print into a file of the file device
// instead: an archive, the saved texts' fields, the pages as a text-mode printout.

#include "Commands.h"
#include "ReportPrintCommand.h"

#include "ComponentText.h"
#include "ObjectStream.h"

#include "DescribedReport.h"
#include "DumpDevice.h"
#include "FileAccess.h"
#include "FixedMetricsCanvas.h"
#include "OndaError.h"
#include "PageDescription.h"
#include "Printer.h"
#include "PrinterDevice.h"
#include "QtPrinters.h"
#include "Report.h"
#include "ReportDialogs.h"
#include "ReportUtils.h"
#include "UIServices.h"
#include "BackgroundPrint.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <limits>
#include <optional>
#include <set>

namespace {

struct TPrintArgs {
    QString File;
    QString Data; // a definition's described report: its pipelines and computations
    QString Pdf;
    QString Printer;
    QString Pages;
    int Copies = 1;
    bool Collate = false;
    bool Dialog = false;
    bool FixedMetrics = false;
    QString Archive;
    // A text file of the saved texts, of a type, or the report as a text-mode printout.
    QString Text;
    std::optional<TrpFileType> TextType;
    QString ReportText;
    // Printed on the background worker; the rows generated; the job stopped after so many pages.
    bool Background = false;
    int Records = 0;
    int CancelAfter = 0;
};


// The print dialog of the tool: the arguments are its choices.
class TArgumentPrintDialog : public TrpCustomPrintDialog {
public:
    int ShowModal() override {
        const TPrintArgs& args = *Args;
        TrpPrinterSetup& setup = Printer->GetPrinterSetup();
        setup.SetCopies(args.Copies);
        setup.SetCollation(args.Collate);
        if (!args.Pages.isEmpty()) {
            PageRequest->PageList = ParsePageRangeText(args.Pages, true);
            PageRequest->PageSetting = psPageList;
        }
        return rpModalOk;
    }
    static inline const TPrintArgs* Args = nullptr;
};

std::optional<TPrintArgs> ParseArgs(const QStringList& args, QTextStream& err) {
    TPrintArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value = [&](QString& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (arg == QLatin1String("--pdf")) {
            if (!value(parsed.Pdf)) return std::nullopt;
        } else if (arg == QLatin1String("--data")) {
            if (!value(parsed.Data)) return std::nullopt;
        } else if (arg == QLatin1String("--archive")) {
            if (!value(parsed.Archive)) return std::nullopt;
        } else if (arg == QLatin1String("--text")) {
            if (!value(parsed.Text)) return std::nullopt;
        } else if (arg == QLatin1String("--report-text")) {
            if (!value(parsed.ReportText)) return std::nullopt;
        } else if (arg == QLatin1String("--text-type")) {
            static const QStringList types{"comma", "tab", "fixed", "custom"};
            QString type;
            if (!value(type)) return std::nullopt;
            if (!types.contains(type)) {
                err << "ondatool: report: --text-type takes comma, tab, fixed or custom\n";
                return std::nullopt;
            }
            parsed.TextType = TrpFileType(types.indexOf(type));
        } else if (arg == QLatin1String("--printer")) {
            if (!value(parsed.Printer)) return std::nullopt;
        } else if (arg == QLatin1String("--pages")) {
            if (!value(parsed.Pages)) return std::nullopt;
            if (ParsePageRangeText(parsed.Pages, true).isEmpty()) {
                err << "ondatool: report: --pages '" << parsed.Pages << "' names no page\n";
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--copies")) {
            QString text;
            bool ok = false;
            if (!value(text)) return std::nullopt;
            parsed.Copies = text.toInt(&ok);
            if (!ok || parsed.Copies < 1 || parsed.Copies > TrpPrinterSetup::MaxCopies) {
                err << "ondatool: report: --copies takes 1 to " << TrpPrinterSetup::MaxCopies << '\n';
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--records") || arg == QLatin1String("--cancel-after")) {
            QString text;
            bool ok = false;
            if (!value(text)) return std::nullopt;
            const int number = text.toInt(&ok);
            if (!ok || number < 1 || number > MaxDescribedRows) {
                err << "ondatool: report: " << arg << " takes 1 to " << MaxDescribedRows << '\n';
                return std::nullopt;
            }
            (arg == QLatin1String("--records") ? parsed.Records : parsed.CancelAfter) = number;
        } else if (arg == QLatin1String("--background")) {
            parsed.Background = true;
        } else if (arg == QLatin1String("--collate")) {
            parsed.Collate = true;
        } else if (arg == QLatin1String("--dialog")) {
            parsed.Dialog = true;
        } else if (arg == QLatin1String("--fixed-metrics")) {
            parsed.FixedMetrics = true;
        } else if (!arg.startsWith(QLatin1String("--")) && parsed.File.isEmpty()) {
            parsed.File = arg;
        } else {
            return std::nullopt;
        }
    }
    if (parsed.File.isEmpty()) return std::nullopt;
    // One file output at a time; a type only for a text file.
    const int outputs = int(!parsed.Archive.isEmpty()) + int(!parsed.Text.isEmpty()) + int(!parsed.ReportText.isEmpty()) +
                        int(!parsed.Pdf.isEmpty());
    if (outputs > 1 || (parsed.TextType && parsed.Text.isEmpty())) return std::nullopt;
    // The background prints to a printer or a PDF file; with --dialog the print dialog asks first
    // (its background check box ticked).
    if (parsed.CancelAfter && !parsed.Background) return std::nullopt;
    if (parsed.Background && outputs != int(!parsed.Pdf.isEmpty())) return std::nullopt;
    return parsed;
}

// The lines of a text file: its line ends, and a last line without one. The file is read in
// pieces (a text of many pages is larger than a whole read may be), after the checks every read
// of a file makes.
int64_t FileLineCount(const QString& path) {
    const QString problem = ReadProblem(path, std::numeric_limits<int64_t>::max());
    if (!problem.isEmpty()) throw EOndaError(QStringLiteral("the file written cannot be read back: %1").arg(problem));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EOndaError(QStringLiteral("%1 cannot be read back: %2").arg(path, file.errorString()));
    int64_t lines = 0;
    char last = '\n';
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (qint64 got; (got = file.read(chunk.data(), chunk.size())) > 0;) {
        lines += std::count(chunk.constData(), chunk.constData() + got, '\n');
        last = chunk[got - 1];
    }
    return lines + (last != '\n' ? 1 : 0);
}

// The pages printed into a file of a file device (the producer's device set so): an archive,
// which is read back to count them, a text file or a report text file.
int FileDeviceReport(TrpProducer& producer, const TPrintArgs& args, QTextStream& out, QTextStream& err) {
    const bool archive = !args.Archive.isEmpty();
    const QString option = archive ? QStringLiteral("--archive") : !args.Text.isEmpty() ? QStringLiteral("--text")
                                                                                       : QStringLiteral("--report-text");
    const QString path = QFileInfo(archive ? args.Archive : !args.Text.isEmpty() ? args.Text : args.ReportText)
                             .absoluteFilePath();
    if (archive) {
        producer.SetDeviceType(TrpArchiveDevice::DeviceClassName());
        producer.ArchiveFileName = path;
    } else {
        producer.SetDeviceType(!args.Text.isEmpty() ? TrpTextFileDevice::DeviceClassName()
                                                    : TrpReportTextFileDevice::DeviceClassName());
        producer.TextFileName = path;
        producer.SetTextFileType(args.TextType.value_or(ftComma));
    }
    producer.ShowPrintDialog = false;
    producer.ShowCancelDialog = false;
    if (!args.Pages.isEmpty()) {
        // Without the dialog the pages come from the printer device's request, which the
        // file device takes: the whole report.
        err << "ondatool: report: --pages does not go with " << option << '\n';
        return 2;
    }
    int completed = 0;
    producer.OnPrintingComplete = [&](TrpProducer*) { ++completed; };
    try {
        producer.Print();
        if (!completed) {
            err << "ondatool: report: nothing was " << (archive ? "archived" : "written") << '\n';
            return 1;
        }
        if (!archive) {
            const int64_t lines = FileLineCount(path);
            out << "wrote " << producer.Publisher().AbsolutePageCount() << " page(s), " << lines << " line(s) to "
                << path << '\n';
            return 0;
        }
        const TrpNoPrinterList printers;
        TrpArchiveReader reader(printers);
        reader.ArchiveFileName = path;
        reader.OpenArchive();
        out << "archived " << reader.ArchivePageCount() << " page(s) to " << path << '\n';
    } catch (const EOndaError& error) {
        err << "ondatool: report: " << error.Message() << '\n';
        return 1;
    }
    return 0;
}

// The description's rows repeated in turn up to count rows (a detail's rows stay).
void RepeatRows(TrpReportDescription& description, int count) {
    if (description.Rows.empty())
        throw EOndaError(QStringLiteral("--records: the description has no rows to repeat"));
    std::vector<std::vector<TrpVariant>> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) rows.push_back(description.Rows[size_t(i) % description.Rows.size()]);
    description.Rows = std::move(rows);
}

int ReportPrintUsage(QTextStream& err) {
    err << "usage: ondatool report print|dump REPORT.json [--pdf F] [--printer P] [--pages T] [--copies N] "
           "[--collate] [--dialog] [--fixed-metrics] [--records N] [--background [--cancel-after P]] [--archive OUT.raf | --text OUT.txt [--text-type "
           "comma|tab|fixed|custom] | --report-text OUT.txt] | print|dump FILE.raf | print|dump FILE.rtm --data "
           "REPORT.json [options]\n";
    return 2;
}

} // namespace

int ReportPrintCommand(const QString& mode, const QStringList& args, QTextStream& out, QTextStream& err) {
    const std::optional<TPrintArgs> parsed = ParseArgs(args, err);
    if (!parsed) return ReportPrintUsage(err);
    const TrpSystemPrinterList systemPrinters;
    const TrpNoPrinterList noPrinters;
    if (parsed->FixedMetrics) {
        if (mode != QLatin1String("dump")) return ReportPrintUsage(err);
        TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TFixedMetricsCanvas>(); };
    }
    const TrpPrinterList& printers = parsed->FixedMetrics ? static_cast<const TrpPrinterList&>(noPrinters) : systemPrinters;
    if (parsed->Background && mode != QLatin1String("print")) return ReportPrintUsage(err);
    // A report printed in the background lives in a container that the worker makes again.
    std::unique_ptr<TrpReportContainer> container;
    std::optional<TToolReport> loaded;
    if (parsed->Background) {
        container = MakeToolReportContainer(parsed->File, printers, err, parsed->Data, parsed->Records);
        if (!container) return 1;
    } else {
        loaded = LoadToolReport(parsed->File, printers, err, parsed->Data, parsed->Records);
        if (!loaded) return 1;
    }
    TrpProducer& producer = container ? ToolContainerProducer(*container) : loaded->Producer();

    if (!parsed->Archive.isEmpty() || !parsed->Text.isEmpty() || !parsed->ReportText.isEmpty()) {
        if (loaded->Archive && !parsed->Archive.isEmpty()) {
            err << "ondatool: report: an archive cannot be printed into an archive\n";
            return 2;
        }
        return FileDeviceReport(producer, *parsed, out, err);
    }
    if (mode == QLatin1String("dump")) {
        TrpDumpDevice device;
        if (!parsed->Pages.isEmpty()) {
            device.PageRequest().PageList = ParsePageRangeText(parsed->Pages, true);
            device.PageRequest().PageSetting = psPageList;
        }
        device.SetPublisher(&producer.Publisher());
        try {
            device.RequestPages();
        } catch (const EOndaError& error) {
            err << "ondatool: report: " << error.Message() << '\n';
            return 1;
        }
        out << device.Text();
        return 0;
    }

    TrpPrinterSetup& setup = producer.PrinterSetup();
    if (!parsed->Printer.isEmpty()) {
        setup.SetPrinterName(parsed->Printer);
        if (setup.PrinterName() != parsed->Printer) {
            err << "ondatool: report: no printer '" << parsed->Printer << "'\n";
            return 1;
        }
    }
    setup.SetCopies(parsed->Copies);
    setup.SetCollation(parsed->Collate);
    producer.SetDeviceType(QStringLiteral("Printer"));
    if (!parsed->Pdf.isEmpty()) {
        // The print dialog offers the file and lets the user choose the printer instead.
        const QString pdf = QFileInfo(parsed->Pdf).absoluteFilePath();
        if (parsed->Dialog) {
            producer.SetDeviceType(PdfFileDeviceName());
            producer.TextFileName = pdf;
        } else {
            setup.SetOutputFileName(pdf);
        }
    }
    producer.AllowPrintToFile = parsed->Dialog;
    producer.AllowPrintToArchive = parsed->Dialog && !dynamic_cast<TrpArchiveReader*>(&producer);
    TArgumentPrintDialog::Args = &*parsed;
    if (parsed->Dialog) {
        RegisterToolReportForms();
    } else {
        // A report's search dialog asks the person at the screen; headless, the criteria keep
        // the values the description gives. The arguments answer the print dialog.
        RegisterToolReportForms();
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            UnregisterFormClass(TrpFormKind::AutoSearchDialog);
        RegisterFormClass(TrpFormKind::PrintDialog, [] { return std::make_unique<TArgumentPrintDialog>(); });
        UnregisterFormClass(TrpFormKind::CancelDialog);
    }
    if (parsed->Background) return ReportPrintInBackground(producer, parsed->CancelAfter, out, err);
    int completed = 0;
    producer.OnPrintingComplete = [&](TrpProducer*) { ++completed; };
    // The pages that reached the printer, each once whatever the copies: --pages may print
    // fewer than the report has.
    std::set<int> printedPages;
    producer.OnPrintDialogCreate = [&](TrpProducer* report) {
        report->PrinterDevice()->OnEndPage = [&](TrpPrinterDevice*, TrpPage& page) {
            printedPages.insert(page.AbsolutePageNo);
        };
    };
    // A text file or an archive the dialog chose, written by its own device.
    QString fileOutput;
    producer.OnPrintDialogClose = [&](TrpProducer* report) {
        const TrpCustomPrintDialog* dialog = report->PrintDialog();
        if (!dialog || dialog->ModalResult != rpModalOk) return;
        if (dialog->PrintToArchive) fileOutput = dialog->ArchiveFileName;
        else if (dialog->PrintToFile && !rpGetDeviceClassInfo(dialog->DeviceType).PrinterWrites)
            fileOutput = dialog->TextFileName;
    };
    try {
        producer.Print();
    } catch (const EOndaError& error) {
        err << "ondatool: report: " << error.Message() << '\n';
        return 1;
    }
    if (!completed) {
        err << "ondatool: report: nothing was printed\n";
        return 1;
    }
    if (fileOutput.isEmpty() && printedPages.empty()) {
        // A report without pages: the printer started no document.
        err << "ondatool: report: the report has no page: nothing was printed";
        if (!parsed->Pdf.isEmpty()) err << ", " << parsed->Pdf << " was not written";
        err << '\n';
        return 1;
    }
    if (!fileOutput.isEmpty()) {
        out << "wrote " << producer.Publisher().AbsolutePageCount() << " page(s) to " << fileOutput << '\n';
        return 0;
    }
    out << "printed " << printedPages.size() << " page(s) x " << parsed->Copies << " to "
        << (parsed->Pdf.isEmpty() ? setup.PrinterName() : parsed->Pdf) << '\n';
    return 0;
}

std::optional<TToolReport> LoadToolReport(const QString& file, const TrpPrinterList& printers, QTextStream& err,
                                          const QString& dataFile, int records, TrpOwner* form) {
    if (file.endsWith(QLatin1String(".rtm"), Qt::CaseInsensitive) || !dataFile.isEmpty()) {
        if (dataFile.isEmpty()) {
            err << "ondatool: report: " << file << ": a definition is printed with --data REPORT.json\n";
            return std::nullopt;
        }
        std::optional<TToolReport> described = LoadToolReport(dataFile, printers, err, QString(), records, form);
        if (!described) return std::nullopt;
        if (!described->Described) {
            err << "ondatool: report: " << dataFile << " describes no report\n";
            return std::nullopt;
        }
        try {
            const QStringList unresolved = LoadDefinitionOverDescription(*described->Described, file);
            for (const QString& name : unresolved)
                err << "ondatool: report: " << file << ": no pipeline " << name << " in " << dataFile << '\n';
        } catch (const EOndaError& error) {
            err << "ondatool: report: " << error.Message() << '\n';
            return std::nullopt;
        }
        return described;
    }
    TToolReport report;
    if (file.endsWith(QLatin1String(".raf"), Qt::CaseInsensitive)) {
        report.Archive = std::make_unique<TrpArchiveReader>(printers, form);
        report.Archive->SetName(QStringLiteral("rpArchive"));
        report.Archive->ArchiveFileName = QFileInfo(file).absoluteFilePath();
        try {
            report.Archive->OpenArchive();
        } catch (const EOndaError& error) {
            err << "ondatool: report: " << file << ": " << error.Message() << '\n';
            return std::nullopt;
        }
        // The archive's printer set-up, with the pages' own document name.
        return report;
    }
    try {
        const QByteArray json = ReadWholeFile(file, MaxReportDescriptionBytes);
        if (IsReportDescription(json)) {
            TrpReportDescription description = ReadReportDescription(json, QFileInfo(file).absolutePath());
            if (records > 0) RepeatRows(description, records);
            report.Described = std::make_unique<TrpDescribedReport>(std::move(description), printers, form);
        } else if (records > 0) {
            err << "ondatool: report: " << file << ": --records needs a described report\n";
            return std::nullopt;
        } else {
            report.PageList = std::make_unique<TrpPageListProducer>(printers);
            report.PageList->SetPages(ReadPageDescription(json, QFileInfo(file).absolutePath()));
        }
    } catch (const EOndaError& error) {
        err << "ondatool: report: " << file << ": " << error.Message() << '\n';
        return std::nullopt;
    }
    if (report.PageList && report.PageList->DocumentName.isEmpty())
        report.PageList->DocumentName = QFileInfo(file).completeBaseName();
    TrpProducer& producer = report.Producer();
    if (report.Described && producer.PrinterSetup().DocumentName().isEmpty())
        producer.PrinterSetup().SetDocumentName(QFileInfo(file).completeBaseName());
    return report;
}

void RegisterToolReportForms() {
    RegisterReportForms();
}

int ReportArchiveDumpCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err << "usage: ondatool report raf-dump FILE.raf\n";
        return 2;
    }
    const TrpNoPrinterList printers;
    TrpArchiveReader reader(printers);
    reader.ArchiveFileName = QFileInfo(args[0]).absoluteFilePath();
    reader.SkipOutline = true;
    try {
        reader.OpenArchive();
        out << "DataOffset " << reader.DataOffset() << '\n' << "pages " << reader.ArchivePageCount() << '\n';
        for (int k = 1; k <= reader.ArchivePageCount(); ++k) {
            const auto [start, end] = reader.RecordRange(k);
            out << "index " << k << ": record at " << start << ", " << (end - start) << " bytes, page number "
                << reader.IndexPageNumbers()[size_t(k - 1)] << '\n';
        }
        for (int k = 1; k <= reader.ArchivePageCount(); ++k) {
            out << "page " << k << '\n';
            const std::unique_ptr<TrpPage> page = reader.ReadArchivePage(k);
            out << ComponentObjectToText(StreamObjectOf(*page));
        }
    } catch (const EOndaError& error) {
        err << "ondatool: report: " << args[0] << ": " << error.Message() << '\n';
        return 1;
    }
    return 0;
}
