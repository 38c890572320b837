#pragma once
// The print job that writes a PDF file: pages of a given paper size without margins, at a
// given resolution. The document is made in memory and written when it ends, through a
// temporary file: a job that fails or is never ended leaves no file behind (and an older file
// of that name whole).

#include "PrintJob.h"

#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>
#include <QSizeF>

// The memory and the writer of a PDF job, made before the job's device is handed on.
struct TPdfPrintTarget {
    QByteArray Bytes;
    QBuffer Buffer{&Bytes};
    QPdfWriter Writer{&Buffer};
};

class TPdfPrintJob : private TPdfPrintTarget, public TPagedPrintJob {
public:
    // Pages of paperMM (width x height in millimetres) at pixelsPerInch.
    TPdfPrintJob(const QString& fileName, QSizeF paperMM, int pixelsPerInch);
    ~TPdfPrintJob() override;

protected:
    void DoBegin() override;
    void DoEnd() override;
    void DoAbort() override;

private:
    QString FFileName;
};
