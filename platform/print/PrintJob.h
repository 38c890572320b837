#pragma once
// The print job that the drawing prints to: a document of pages with a title, begun, given
// new pages and ended, with a canvas on the current page, its resolution and the corner of
// the paper's printable area where the canvas's (0, 0) lies. TPdfPrintJob (PdfPrintJob.h)
// writes a PDF file; TQtPrinterJob (QtPrinterJob.h) prints on a printer of the system.
//
//     TPdfPrintJob job(path, QSizeF(297, 210), 300);
//     job.SetTitle("Sheet");
//     job.BeginDoc();             // the first page is open
//     job.Canvas().Line(...);
//     job.NewPage();
//     job.EndDoc();               // the file is written

#include "Canvas.h"
#include "HeapReuse.h"

#include <QPoint>
#include <QSizeF>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPainter;

class TPrintJob {
public:
    virtual ~TPrintJob() = default;
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    // The document's name where the target keeps one; set before BeginDoc.
    void SetTitle(const QString& title) { FTitle = title; }
    const QString& Title() const { return FTitle; }
    // Starts the document with its first page; EOndaError when the target cannot be reached
    // (nothing is printed then).
    void BeginDoc();
    // Closes the current page and opens the next.
    void NewPage();
    // Ends the document and hands it to its target; EOndaError when that fails.
    void EndDoc();
    // Ends the document without handing it on: nothing reaches the target (a PDF job writes
    // no file, a printer job is withdrawn). Nothing when no document is begun.
    void Abort();
    // The paper (width x height in millimetres, portrait) and orientation of the pages that
    // BeginDoc or NewPage open from then on; a job of one fixed page size ignores it.
    virtual void SetPageLayout(QSizeF paperMM, bool landscape) {}
    bool Printing() const { return FPrinting; }
    // The pages of the document begun last (so far).
    int PageCount() const { return FPages; }

    // The canvas of the current page; std::logic_error outside BeginDoc .. EndDoc.
    virtual TCanvas& Canvas() = 0;
    virtual int PixelsPerInchX() const = 0;
    virtual int PixelsPerInchY() const = 0;
    // Where the canvas's (0, 0) lies on the paper, in pixels from its top-left corner.
    virtual QPoint PrintableOrigin() const = 0;

protected:
    TPrintJob() = default;
    virtual void DoBegin() = 0;
    virtual void DoNewPage() = 0;
    virtual void DoEnd() = 0;
    // Drops what the document holds; a job that hands nothing on before its end has nothing
    // to drop.
    virtual void DoAbort() {}

private:
    QString FTitle;
    bool FPrinting = false;
    int FPages = 0;
};

// A job over one of Qt's paged devices (a PDF writer, a printer).
class TPagedPrintJob : public TPrintJob {
public:
    ~TPagedPrintJob() override;
    TCanvas& Canvas() override;
    int PixelsPerInchX() const override;
    int PixelsPerInchY() const override;
    QPoint PrintableOrigin() const override;
    void SetPageLayout(QSizeF paperMM, bool landscape) override;

protected:
    // The device is not owned; it must outlive the job.
    explicit TPagedPrintJob(QPagedPaintDevice& device);
    void DoBegin() override;
    void DoNewPage() override;
    void DoEnd() override;
    void DoAbort() override;

private:
    QPagedPaintDevice& FDevice;
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<TQtCanvas> FCanvas;
    // From the beginning to the end of the document: the page buffers of the PDF engine are
    // the same memory on every page (HeapReuse.h).
    std::unique_ptr<THeapReuse> FHeapReuse;
};
