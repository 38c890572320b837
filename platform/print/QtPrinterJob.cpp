/*
 * Prints through a QPrinter, naming the document before the painter begins.
 */
#include "QtPrinterJob.h"

#include <QPrinter>

TQtPrinterJob::TQtPrinterJob(QPrinter& printer) : TPagedPrintJob(printer), FPrinter(printer) {}

void TQtPrinterJob::DoBegin() {
    FPrinter.setDocName(Title());
    TPagedPrintJob::DoBegin();
}

void TQtPrinterJob::DoAbort() {
    // The printer is told to abort before the painter ends, since ending it would finish the job
    // normally.
    FPrinter.abort();
    TPagedPrintJob::DoAbort();
}
