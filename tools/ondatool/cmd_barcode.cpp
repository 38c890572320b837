// ondatool barcode TYPE DATA OUT [--ppi N] [--pdf]: one bar code drawn by the report engine's
// bar code command. TYPE is the symbology's name (EAN_13, UPC_A, UPC_E, EAN_8, Int2of5,
// Code128, Code39, Postnet, FIM, Codabar, MSI); the module is 0.254 mm (0.01 inch) and wide
// elements three modules. Without --pdf OUT is a PNG picture of the code at N pixels an inch
// (300 unless told) with a white margin of a quarter inch; with --pdf OUT is a PDF of one A4
// page with the code printed through the printer device at 20 mm from the top-left corner.
// Either is written through the one safe write path: a target that is no regular file or is
// read-only is refused, and a file that cannot be written whole is left as it was.
// Code 128 data that does not begin with a START character (U+00D0 to U+00D2) is given its
// code sets automatically.

#include "Commands.h"

#include "BarCode.h"
#include "OndaError.h"
#include "Printer.h"
#include "PrinterDevice.h"
#include "ToolFiles.h"

#include <QPainter>

namespace {

int BarcodeUsage(QTextStream& err) {
    err << "usage: ondatool barcode TYPE DATA OUT [--ppi N] [--pdf]\n";
    return 2;
}

bool PrintToPdf(const TrpDrawBarCode& code, const QString& file, QTextStream& err) {
    const TrpNoPrinterList printers;
    TrpPublisher publisher;
    TrpPrinterDevice device(std::make_unique<TrpPrinter>(printers));
    device.Printer().OutputFileName = file;
    device.SetPublisher(&publisher);
    publisher.OnPageRequest = [&](TrpPublisher*, TrpPageRequest&) {
        TrpPage page;
        page.AbsolutePageNo = page.AbsolutePageCount = page.PageNo = page.PageCount = 1;
        page.FirstPage = page.LastPage = page.Final = true;
        page.DocumentName = QStringLiteral("Bar code");
        std::unique_ptr<TrpDrawCommand> copy = code.Clone();
        copy->Left = copy->Top = 20000;
        copy.release()->SetPage(&page);
        publisher.PublishPage(page);
    };
    try {
        device.RequestPages();
    } catch (const EOndaError& error) {
        err << "ondatool: barcode: " << error.Message() << '\n';
        return false;
    }
    return true;
}

int BarCode(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList rest;
    int ppi = 300;
    bool pdf = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pdf")) {
            pdf = true;
        } else if (args[i] == QLatin1String("--ppi") && i + 1 < args.size()) {
            bool ok = false;
            ppi = args[++i].toInt(&ok);
            if (!ok || ppi < 10 || ppi > 2400) {
                err << "ondatool: barcode: --ppi takes 10 to 2400\n";
                return 2;
            }
        } else {
            rest << args[i];
        }
    }
    if (rest.size() != 3) return BarcodeUsage(err);
    TrpBarCodeType type = bcUPC_A;
    if (!BarCodeTypeOfName(rest[0], type)) {
        err << "ondatool: barcode: unknown type '" << rest[0] << "'\n";
        return 2;
    }
    // The symbology's own check, as the component and the draw command make it.
    if (const TrpBarCodeCheck check = CheckBarCodeData(type, rest[1], true); !check.Valid) {
        err << "ondatool: barcode: '" << rest[1] << "' cannot be encoded as " << BarCodeTypeName(type) << ": "
            << check.Reason() << '\n';
        return 1;
    }
    TrpDrawBarCode code;
    code.BarCodeType = type;
    code.Data = rest[1];
    code.AutoEncode = type == bcCode128 && !(rest[1].startsWith(QChar(Code128::StartA)) ||
                                             rest[1].startsWith(QChar(Code128::StartB)) ||
                                             rest[1].startsWith(QChar(Code128::StartC)));
    code.BarWidth = 254;
    code.WideBarRatio = 3;
    code.Color = clWhite;

    QImage image;
    try {
        image = code.RenderImage(pdf ? PdfPixelsPerInch : ppi);
    } catch (const EOndaError& error) {
        err << "ondatool: barcode: " << error.Message() << '\n';
        return 1;
    }
    if (!code.CodeOK) {
        err << "ondatool: barcode: '" << rest[1] << "' cannot be encoded as " << BarCodeTypeName(type) << '\n';
        return 1;
    }
    if (pdf) {
        if (!PrintToPdf(code, rest[2], err)) return 1;
        out << BarCodeTypeName(type) << ' ' << code.Data << ": printed to " << rest[2] << '\n';
        return 0;
    }
    QImage page(image.width() + ppi / 2, image.height() + ppi / 2, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(image.dotsPerMeterX());
    page.setDotsPerMeterY(image.dotsPerMeterY());
    {
        QPainter painter(&page);
        painter.drawImage(ppi / 4, ppi / 4, image);
    }
    if (!WritePngFile(QStringLiteral("barcode"), rest[2], page, err)) return 1;
    out << BarCodeTypeName(type) << ' ' << code.Data << ": " << image.width() << " x " << image.height()
        << " pixels at " << ppi << " ppi to " << rest[2] << '\n';
    return 0;
}

const TCommandRegistrar BarcodeRegistrar("barcode", "TYPE DATA OUT [--ppi N] [--pdf]",
                            "one bar code (EAN_13, UPC_A, UPC_E, EAN_8, Int2of5, Code128, Code39, Postnet, FIM, "
                            "Codabar, MSI) drawn by the report engine into a PNG picture, or printed into a PDF",
                            &BarCode, TCommandNeeds::Gui);

} // namespace
