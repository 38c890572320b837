/*
 * Draws the PDF into the memory of TPdfPrintTarget and writes that to the file as the last step of
 * DoEnd, so an abort or an error before it leaves the file untouched.
 */
#include "PdfPrintJob.h"

#include "FileAccess.h"
#include "OndaError.h"

#include <QPageLayout>
#include <QPageSize>
#include <algorithm>

TPdfPrintJob::TPdfPrintJob(const QString& fileName, QSizeF paperMM, int pixelsPerInch)
    : TPagedPrintJob(Writer), FFileName(fileName) {
    // Keeps the resolution within 72 to 2400, so a 0 becomes 72.
    Writer.setResolution(std::clamp(pixelsPerInch, 72, 2400));
    Writer.setPageLayout(QPageLayout(QPageSize(paperMM, QPageSize::Millimeter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

TPdfPrintJob::~TPdfPrintJob() = default;

void TPdfPrintJob::DoBegin() {
    // A target that cannot take the file is refused before any page is drawn.
    if (const QString problem = WriteProblem(FFileName); !problem.isEmpty()) throw EOndaError(problem);
    // The buffer must be empty and open before the painter begins on the writer, which writes into
    // it.
    Bytes.clear();
    Buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
    Writer.setTitle(Title());
    TPagedPrintJob::DoBegin();
}

void TPdfPrintJob::DoEnd() {
    // Ending the painter completes the PDF in Bytes; if that throws, the file is not written.
    TPagedPrintJob::DoEnd();
    Buffer.close();
    WriteWholeFile(FFileName, Bytes);
}

void TPdfPrintJob::DoAbort() {
    TPagedPrintJob::DoAbort();
    Buffer.close();
    Bytes.clear();
}
