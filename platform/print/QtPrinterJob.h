#pragma once
// The print job on a printer of the system, through Qt's print support: the printer as it is
// set up (paper, orientation, resolution, copies), the job's title as its document name.

#include "PrintJob.h"

class QPrinter;

class TQtPrinterJob : public TPagedPrintJob {
public:
    // The printer is not owned; it must outlive the job.
    explicit TQtPrinterJob(QPrinter& printer);

protected:
    void DoBegin() override;
    void DoAbort() override;

private:
    QPrinter& FPrinter;
};
