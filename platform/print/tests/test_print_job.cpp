// Print jobs: a PDF job writes its pages, at its resolution, only when the document ends; a
// job that fails or is never ended leaves no file; a printer job prints through Qt's printer
// (here into Qt's own PDF output).

#include "OndaError.h"
#include "PdfPrintJob.h"
#include "QtPrinterJob.h"
#include "Sanitizers.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page objects of a PDF file.
int PdfPages(const QByteArray& pdf) {
    return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

} // namespace

TEST(PdfPrintJob, WritesItsPagesWhenTheDocumentEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    TPdfPrintJob job(path, QSizeF(210, 297), 300);
    EXPECT_THROW(job.Canvas(), std::logic_error);
    job.SetTitle("Tiles");
    job.BeginDoc();
    EXPECT_EQ(job.PixelsPerInchX(), 300);
    EXPECT_EQ(job.PixelsPerInchY(), 300);
    EXPECT_EQ(job.PrintableOrigin(), QPoint(0, 0));
    // A4 at 300 per inch, no margins (to a pixel: the paper size passes through points).
    EXPECT_NEAR(job.Canvas().Size().width(), 2480, 1);
    EXPECT_NEAR(job.Canvas().Size().height(), 3508, 1);
    job.Canvas().Line(0, 0, 100, 100);
    job.NewPage();
    job.Canvas().Rectangle(10, 10, 200, 200);
    EXPECT_FALSE(QFile::exists(path)); // nothing before the end
    job.EndDoc();
    EXPECT_EQ(job.PageCount(), 2);
    const QByteArray pdf = Read(path);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(PdfPages(pdf), 2);
}

TEST(PdfPrintJob, AJobThatFailsOrNeverEndsLeavesNoFile) {
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept.pdf");
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old document");
    }
    {
        TPdfPrintJob job(kept, QSizeF(100, 100), 150);
        job.BeginDoc();
        job.Canvas().Line(0, 0, 10, 10);
    } // never ended
    EXPECT_EQ(Read(kept), QByteArray("old document"));

    // A target that cannot take the file is refused before a page is drawn.
    const QString nowhere = dir.filePath("no/such/folder/out.pdf");
    TPdfPrintJob refused(nowhere, QSizeF(100, 100), 150);
    EXPECT_THROW(refused.BeginDoc(), EOndaError);
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_THROW(refused.NewPage(), std::logic_error);

    // One whose folder goes while the pages are drawn fails at the end, and leaves nothing.
    ASSERT_TRUE(QDir().mkdir(dir.filePath("gone")));
    const QString lost = dir.filePath("gone/out.pdf");
    TPdfPrintJob failing(lost, QSizeF(100, 100), 150);
    failing.BeginDoc();
    ASSERT_TRUE(QDir().rmdir(dir.filePath("gone")));
    EXPECT_THROW(failing.EndDoc(), EOndaError);
    EXPECT_FALSE(QFile::exists(lost));
}

TEST(QtPrinterJob, PrintsThroughTheSystemsPrinter) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printer.pdf"));
    TQtPrinterJob job(printer);
    job.SetTitle("Sheet 1");
    job.BeginDoc();
    EXPECT_EQ(printer.docName(), "Sheet 1");
    EXPECT_EQ(job.PixelsPerInchX(), printer.logicalDpiX());
    job.Canvas().Line(0, 0, 500, 500);
    job.NewPage();
    job.EndDoc();
    EXPECT_EQ(PdfPages(Read(dir.filePath("printer.pdf"))), 2);
}

TEST(PdfPrintJob, PagesTakeTheirOwnPaperAndAnAbortWritesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("mixed.pdf");
    TPdfPrintJob job(path, QSizeF(210, 297), 72);
    job.SetPageLayout(QSizeF(210, 297), true); // the first page in landscape
    job.BeginDoc();
    EXPECT_NEAR(job.Canvas().Size().width(), 842, 1);
    EXPECT_NEAR(job.Canvas().Size().height(), 595, 1);
    job.SetPageLayout(QSizeF(297, 420), false); // A3 portrait from the next page on
    job.NewPage();
    EXPECT_NEAR(job.Canvas().Size().width(), 842, 1);
    EXPECT_NEAR(job.Canvas().Size().height(), 1191, 1);
    job.Abort();
    EXPECT_FALSE(job.Printing());
    EXPECT_FALSE(QFile::exists(path));
    job.Abort(); // nothing begun: nothing to do
}

#if defined(__GLIBC__) && !ONDA_ADDRESS_SANITIZER && !ONDA_THREAD_SANITIZER
namespace {

// On the C library's heap the buffers of 10 MB that the PDF engine takes for every page it
// compresses stay with the heap from page to page (they went back to the system and were mapped
// and touched anew at every page), and go back once the document has ended.
TEST(PdfPrintJob, APagesBuffersServeTheNextPage) {
    QTemporaryDir dir;
    constexpr size_t bufferBytes = 10 << 20;
    const auto freeInHeap = [] { return mallinfo2().fordblks; };
    TPdfPrintJob job(dir.filePath(QStringLiteral("pages.pdf")), QSizeF(210, 297), 600);
    job.BeginDoc();
    for (int page = 0; page < 4; ++page) {
        job.Canvas().Line(100, 100 + page, 2000, 100 + page);
        job.NewPage();
        if (page > 0) {
            EXPECT_GE(freeInHeap(), bufferBytes) << "after page " << page + 1;
        }
    }
    job.EndDoc();
    EXPECT_LT(freeInHeap(), bufferBytes);
}

} // namespace
#endif
