// The quote demo printed into a PDF file as a person would see it: every subtotal and the page
// numbers in the text of the file, and the grey of the subtotal boxes and of the stretching rows
// on the rasterised pages where the report's draw commands put them.
#include "DescribedReport.h"
#include "DrawCommand.h"
#include "FakePrinterList.h"
#include "FileAccess.h"
#include "Page.h"
#include "Printer.h"
#include "PrinterDevice.h"
#include "Report.h"
#include "ReportModelKit.h"
#include "UIServices.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr TColor SubtotalGrey = 0xD9D9D9, RowGrey = 0xEFEFEF;

struct TGreyBox {
    int Page = 0;
    QRect Box; // thousandths of a millimetre on the paper
    TColor Color = 0;
    QStringList Texts; // the texts printed inside
};

// Runs a program of the poppler utilities; false when it cannot be run.
bool RunTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output) *output = process.readAllStandardOutput();
    return true;
}

// The pixel of a 100 ppi page image at a point given in thousandths of a millimetre.
QRgb PixelAt(const QImage& image, int x, int y) {
    const int px = int(x / 254.0 + 0.5), py = int(y / 254.0 + 0.5);
    return image.pixel(std::clamp(px, 0, image.width() - 1), std::clamp(py, 0, image.height() - 1));
}

bool Near(QRgb pixel, TColor color) {
    const QColor expected(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    return std::abs(qRed(pixel) - expected.red()) <= 8 && std::abs(qGreen(pixel) - expected.green()) <= 8 &&
           std::abs(qBlue(pixel) - expected.blue()) <= 8;
}

TEST(QuoteDemo, PdfShowsTheSubtotalsPageNumbersAndGreyWhereTheReportPutsThem) {
    const TTestGuiApplication app;
    TScriptedUIServices services;
    SetUIServices(&services);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QStringLiteral(ONDA_REPORTS_DIR);
    const QByteArray json = ReadWholeFile(folder + QStringLiteral("/quote-demo.json"), MaxReportDescriptionBytes);
    const std::unique_ptr<TFakePrinterList> printers = OnePrinter({PaperA4});
    std::vector<TGreyBox> boxes;
    int pageCount = 0;
    {
        TrpDescribedReport report(ReadReportDescription(json, folder), *printers);
        TrpPrinterDevice device(std::make_unique<TrpPrinter>(*printers));
        device.Printer().OutputFileName = dir.filePath(QStringLiteral("quote.pdf"));
        device.SetPublisher(&report.Report().Publisher());
        device.OnPageReceive = [&](TrpDevice* receiver, TrpPage& page) {
            if (!receiver->IsRequestedPage() || receiver->IsMessagePage()) return;
            pageCount = std::max(pageCount, page.AbsolutePageNo);
            std::vector<TGreyBox> onPage;
            for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
                const auto* shape = dynamic_cast<const TrpDrawShape*>(page.GetDrawCommand(i));
                if (!shape || shape->Brush.Style != bsSolid) continue;
                if (shape->Brush.Color != SubtotalGrey && shape->Brush.Color != RowGrey) continue;
                onPage.push_back({page.AbsolutePageNo, QRect(shape->Left, shape->Top, shape->Width, shape->Height),
                                  shape->Brush.Color, {}});
            }
            for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
                const auto* text = dynamic_cast<const TrpDrawText*>(page.GetDrawCommand(i));
                if (!text) continue;
                for (TGreyBox& box : onPage)
                    if (box.Color == SubtotalGrey && box.Box.contains(text->Left, text->Top)) box.Texts << text->Text;
            }
            boxes.insert(boxes.end(), onPage.begin(), onPage.end());
        };
        device.RequestPages();
    }
    SetUIServices(nullptr);
    const auto count = [&](TColor color) {
        return std::count_if(boxes.begin(), boxes.end(), [&](const TGreyBox& box) { return box.Color == color; });
    };
    ASSERT_EQ(count(SubtotalGrey), 7); // six categories and the total
    ASSERT_GE(count(RowGrey), 150);    // a row continued on the next page counts twice
    ASSERT_GE(pageCount, 3);

    QByteArray text;
    ASSERT_TRUE(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), dir.filePath(QStringLiteral("quote.pdf")),
                                                  QStringLiteral("-")}, &text))
        << "pdftotext (poppler-utils) is needed";
    for (const TGreyBox& box : boxes) {
        for (const QString& inside : box.Texts) EXPECT_TRUE(text.contains(inside.toUtf8())) << inside.toStdString();
    }
    for (int page = 1; page <= pageCount; ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pageCount).toUtf8())) << page;

    ASSERT_TRUE(RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                                 dir.filePath(QStringLiteral("quote.pdf")), dir.filePath(QStringLiteral("p"))}))
        << "pdftoppm (poppler-utils) is needed";
    std::map<int, QImage> images;
    for (int page = 1; page <= pageCount; ++page) {
        // pdftoppm pads the page number to the width of the page count.
        const int digits = int(QString::number(pageCount).size());
        images[page].load(dir.filePath(QStringLiteral("p-%1.png").arg(page, digits, 10, QChar(u'0'))));
        ASSERT_FALSE(images[page].isNull()) << "page " << page;
    }
    for (const TGreyBox& box : boxes) {
        const QImage& image = images[box.Page];
        const int middle = box.Box.top() + box.Box.height() / 2;
        // Subtotal boxes: inside, just right of the frame and left of their texts; outside, white.
        // Rows: in the gap between the description and the quantity columns.
        const int inside = box.Color == SubtotalGrey ? box.Box.left() + 1000 : 126000;
        EXPECT_TRUE(Near(PixelAt(image, inside, middle), box.Color))
            << "page " << box.Page << " at " << inside << "," << middle << ": " << std::hex
            << PixelAt(image, inside, middle);
        if (box.Color == SubtotalGrey) {
            EXPECT_TRUE(Near(PixelAt(image, box.Box.left() - 2000, middle), clWhite)) << "page " << box.Page;
        }
    }
}

} // namespace
