#pragma once
// "ondatool print KIND FILE.qmx OUT.pdf [options]": the program's print forms run headless on a
// project file (cmd_print.cpp). Each kind of print registers itself with a static
// TPrintKindRegistrar naming the options it takes; the command opens the project (with its
// sheets drawn off-screen for a kind that draws or calculates them), answers the print dialog
// with the PDF file and hands the kind the project and the print environment.

#include "OpenedProject.h"
#include "PrintEnvironment.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <set>

class QDialog;
class TrpReport;

// The arguments of a print.
struct TPrintRequest {
    QString Kind;
    QString Project;
    QString Pdf;             // absolute
    QString Dump;            // empty: no dump
    std::set<QString> Flags; // the options given, "--all-points" ...
    bool Has(const char* flag) const { return Flags.count(QLatin1String(flag)) > 0; }
};

// What a kind of print is handed: the request, the opened project and an environment over the
// system's printers (no report printer, no saved device mode; the user data of the tool's
// settings).
struct TPrintCommandJob {
    const TPrintRequest& Request;
    TOpenedProject& Opened;
    TPrintEnvironment& Environment;
    QTextStream& Out;
    QTextStream& Err;
};

using TPrintKindFn = int (*)(TPrintCommandJob& job);

struct TPrintKindRegistrar {
    // flags: the options of the kind besides --dump and --dialog. drawnSheets: the project is
    // opened with its sheets drawn, as the program holds it; a print of the bills alone reads
    // none of the drawing.
    TPrintKindRegistrar(const char* kind, const char* flags, TPrintKindFn fn, bool drawnSheets = true);
};

// The report's pages into the request's PDF (the report's device the printer, the dialogs
// answered without a person); the dump first when asked for, into its file. print runs the form's own print
// path (the model's Print) and returns false when it printed nothing. The number of pages the PDF holds (each
// copy counted); -1 after a failure, told on err.
int PrintToPdf(TPrintCommandJob& job, TrpReport& report, const std::function<bool()>& print);

// --dialog: shows the print form (made over the model that prints report) where the screen is
// (offscreen without a display) until it is closed; true when it printed the report into the
// PDF. Closed without printing, or after a preview alone, nothing was printed.
bool ShowPrintForm(TrpReport& report, QDialog& form);
