#pragma once
// The print and dump modes of "ondatool report" (cmd_report_print.cpp).

#include "Archive.h"
#include "DescribedReport.h"
#include "PageDescription.h"
#include "Report.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>

int ReportPrintCommand(const QString& mode, const QStringList& args, QTextStream& out, QTextStream& err);
// "ondatool report raf-dump FILE.raf": an archive's header, index and pages in the text form.
int ReportArchiveDumpCommand(const QStringList& args, QTextStream& out, QTextStream& err);
// "ondatool report get|set REPORT.json OBJECT.PROPERTY [VALUE]" (cmd_report_props.cpp).
int ReportPropertyCommand(const QString& mode, const QStringList& args, QTextStream& out, QTextStream& err);
// Registers the program's Qt report forms (the print and cancel dialogs).
void RegisterToolReportForms();

// A report file of the tool: a page description's pages, a described report that generates its
// own, or a report archive (".raf") whose reader publishes the archived pages. Its document name
// is the file's when it has none.
struct TToolReport {
    std::unique_ptr<TrpPageListProducer> PageList;
    std::unique_ptr<TrpDescribedReport> Described;
    std::unique_ptr<TrpArchiveReader> Archive;
    TrpProducer& Producer() const {
        if (Archive) return *Archive;
        return Described ? static_cast<TrpProducer&>(Described->Report()) : *PageList;
    }
};
// Reads the file; nothing (after a message on err) when it cannot be read. A definition
// (".rtm", or any file given with dataFile) is loaded over the report that dataFile describes,
// whose pipelines and computations it takes. With records, a described report prints that many
// rows, its own repeated in turn. The components go into form when given.
std::optional<TToolReport> LoadToolReport(const QString& file, const TrpPrinterList& printers, QTextStream& err,
                                          const QString& dataFile = {}, int records = 0, TrpOwner* form = nullptr);
// Takes "--data FILE" out of the arguments: the file, or empty when the option is not there.
QString TakeDataOption(QStringList& args);
// Loads the definition file into the described report: its pipelines found by name, the
// variables' computations taken back by variable name. The names of the pipelines that no
// pipeline of the description has (the report prints without their data). Raises EOndaError.
QStringList LoadDefinitionOverDescription(TrpDescribedReport& described, const QString& file);
// The same for a definition's bytes.
QStringList LoadDefinitionBytesOverDescription(TrpDescribedReport& described, const QByteArray& definition);
// "report print FILE --background [--records N] [--cancel-after P]" (cmd_report_background.cpp):
// the producer, set up to print, is queued with the background print manager; "queued", then
// "done: N pages" or "cancelled" (the job stopped from the main thread once P pages were
// printed). The producer must be the report of a container made by MakeToolReportContainer.
int ReportPrintInBackground(TrpProducer& producer, int cancelAfter, QTextStream& out, QTextStream& err);
// The file's report (LoadToolReport) in a container that the background worker makes again
// without the definition file (which reaches it as the queued report's definition). Nothing
// (after a message on err) when it cannot be read.
class TrpReportContainer;
std::unique_ptr<TrpReportContainer> MakeToolReportContainer(const QString& file, const TrpPrinterList& printers,
                                                           QTextStream& err, const QString& dataFile, int records);
TrpProducer& ToolContainerProducer(TrpReportContainer& container);
// "ondatool report save REPORT.json OUT.rtm [--text]" and "rtm-dump FILE.rtm"
// (cmd_report_definition.cpp).
int ReportSaveCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int ReportDefinitionDumpCommand(const QStringList& args, QTextStream& out, QTextStream& err);
// "ondatool report preview REPORT.json": the engine's preview window over the report.
int ReportPreviewCommand(const QStringList& args, QTextStream& out, QTextStream& err);
