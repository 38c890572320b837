/*
 * Runs a print document through its states: the public calls of TPrintJob check and set the
 * printing flag and the page count, then leave the work to the Do methods. TPagedPrintJob does
 * that work with one painter and one canvas, which live from DoBegin to DoEnd or DoAbort and serve
 * all pages. The canvas draws through the painter, so it is made after it and dropped before it.
 */
#include "PrintJob.h"

#include "OndaError.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <stdexcept>

void TPrintJob::BeginDoc() {
    if (FPrinting) throw std::logic_error("TPrintJob: the document is begun already");
    // The state is set only after DoBegin succeeds: a refused document leaves the job not
    // printing, so BeginDoc may be called again.
    DoBegin();
    FPrinting = true;
    FPages = 1;
}

void TPrintJob::NewPage() {
    if (!FPrinting) throw std::logic_error("TPrintJob: no document is begun");
    // A page that fails to open is not counted, and the document stays begun, so Abort can still
    // drop it.
    DoNewPage();
    ++FPages;
}

void TPrintJob::EndDoc() {
    if (!FPrinting) throw std::logic_error("TPrintJob: no document is begun");
    // Cleared before DoEnd, so the document counts as over even when that throws, and a later
    // Abort does nothing.
    FPrinting = false;
    DoEnd();
}

void TPrintJob::Abort() {
    if (!FPrinting) return;
    FPrinting = false;
    DoAbort();
}

TPagedPrintJob::TPagedPrintJob(QPagedPaintDevice& device) : FDevice(device) {}

TPagedPrintJob::~TPagedPrintJob() {
    // Reached with a live painter when the document was never ended; the painter must end while
    // the device still exists.
    FCanvas.reset();
    if (FPainter && FPainter->isActive()) FPainter->end();
}

TCanvas& TPagedPrintJob::Canvas() {
    if (!FCanvas) throw std::logic_error("TPrintJob: no document is begun");
    return *FCanvas;
}

int TPagedPrintJob::PixelsPerInchX() const {
    return FDevice.logicalDpiX();
}

int TPagedPrintJob::PixelsPerInchY() const {
    return FDevice.logicalDpiY();
}

QPoint TPagedPrintJob::PrintableOrigin() const {
    return FDevice.pageLayout().paintRectPixels(FDevice.logicalDpiX()).topLeft();
}

void TPagedPrintJob::DoBegin() {
    FHeapReuse = std::make_unique<THeapReuse>();
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(&FDevice)) {
        FPainter.reset();
        FHeapReuse.reset();
        throw EOndaError(QStringLiteral("The printing cannot begin."));
    }
    FCanvas = std::make_unique<TQtCanvas>(*FPainter, TQtCanvas::TPainterUse::HandedOver);
}

void TPagedPrintJob::DoNewPage() {
    // What the canvas still holds belongs to the page being closed, so it goes out before the
    // device moves on.
    FCanvas->Flush();
    if (!FDevice.newPage()) throw EOndaError(QStringLiteral("The printer cannot begin a new page."));
}

void TPagedPrintJob::SetPageLayout(QSizeF paperMM, bool landscape) {
    // Written as a negated test so that NaN is turned away along with zero and negative sizes; the
    // layout then stays as it was.
    if (!(paperMM.width() > 0 && paperMM.height() > 0)) return;
    // The size is given in portrait and the orientation turns it: 210 x 297 mm in landscape at 72
    // per inch gives a page about 842 x 595 pixels. ExactMatch keeps a size close to a standard
    // one from being taken for it.
    const QPageSize size(paperMM, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    FDevice.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void TPagedPrintJob::DoAbort() {
    FCanvas.reset();
    if (FPainter && FPainter->isActive()) FPainter->end();
    FPainter.reset();
    FHeapReuse.reset();
}

void TPagedPrintJob::DoEnd() {
    FCanvas.reset();
    // The result is kept until painter and canvas are released, so a failed end leaves nothing of
    // them behind.
    const bool ended = FPainter->end();
    FPainter.reset();
    FHeapReuse.reset();
    if (!ended) throw EOndaError(QStringLiteral("The printing cannot be finished."));
}
