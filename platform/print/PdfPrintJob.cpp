#include "PdfPrintJob.h"

#include "OndaError.h"

#include <QPageLayout>
#include <QPageSize>
#include <QSaveFile>
#include <algorithm>

TPdfPrintJob::TPdfPrintJob(const QString& fileName, QSizeF paperMM, int pixelsPerInch)
    : TPagedPrintJob(Writer), FFileName(fileName) {
    Writer.setResolution(std::clamp(pixelsPerInch, 72, 2400));
    Writer.setPageLayout(QPageLayout(QPageSize(paperMM, QPageSize::Millimeter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

TPdfPrintJob::~TPdfPrintJob() = default;

void TPdfPrintJob::DoBegin() {
    Bytes.clear();
    Buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
    Writer.setTitle(Title());
    TPagedPrintJob::DoBegin();
}

void TPdfPrintJob::DoEnd() {
    TPagedPrintJob::DoEnd();
    Buffer.close();
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size() || !file.commit())
        throw EOndaError(QStringLiteral("Cannot write %1: %2").arg(FFileName, file.errorString()));
}
