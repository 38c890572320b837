/*
 * Encodes, measures and paints bar codes on a canvas, a printer or an image. DrawOnPrinter,
 * CalcSize, MeasureOnCanvas and RenderImage all go through DrawBarCode, where BuildPatterns fills
 * the patterns, Measure derives QuietZone, Length, BarHeight and the font from them, and DrawBars
 * and DrawText then paint. That order matters, since each step reads what the one before left in
 * the members. Painting is done as if the code ran left to right; a world transform turns it. A
 * measuring pass also updates members, among them Data, CodeOK and Font.Size.
 */
#include "BarCode.h"

#include "EngineTexts.h"
#include "Printer.h"
#include "PrinterDevice.h"
#include "Units.h"

#include "Canvas.h"
#include "UIServices.h"

#include <algorithm>
#include <cmath>

namespace {

int Round(double x) {
    // The clamp keeps the result within int; halves round away from zero.
    return int(std::lround(std::clamp(x, -1e9, 1e9)));
}

} // namespace

// The pixel measures of one pass, handed from Measure to the painting methods. "Along" is the
// direction in which the bars follow each other, "across" the direction of their height.
struct TrpDrawBarCode::TLayout {
    int ResAlong = 96;
    int ResAcross = 96;
    int Module = 1;
    // Where the bars end and the text band starts; the band reaches down to BarHeight.
    int BarAreaBottom = 0;
    int TextHeight = 0;
    bool HumanReadable = false;
    TCanvasFont Font;
};

TrpDrawBarCode::TrpDrawBarCode(TrpOwner* owner) : TrpDrawCommandOf(owner) {
    DataType = dtString;
}

void TrpDrawBarCode::Assign(const TrpDrawCommand& source) {
    TrpDrawCommand::Assign(source);
    // A source of another kind passes on its common part only.
    const auto* code = dynamic_cast<const TrpDrawBarCode*>(&source);
    if (!code) return;
    Alignment = code->Alignment;
    AddOnCode = code->AddOnCode;
    AutoEncode = code->AutoEncode;
    AutoSize = code->AutoSize;
    AutoSizeFont = code->AutoSizeFont;
    BarCodeType = code->BarCodeType;
    BarColor = code->BarColor;
    BarWidth = code->BarWidth;
    BearerBars = code->BearerBars;
    CalcCheckDigit = code->CalcCheckDigit;
    CodeOK = code->CodeOK;
    Color = code->Color;
    Data = code->Data;
    Font = code->Font;
    Orientation = code->Orientation;
    PrintHumanReadable = code->PrintHumanReadable;
    Transparent = code->Transparent;
    WideBarRatio = code->WideBarRatio;
}

bool TrpDrawBarCode::IsEqual(const TrpDrawCommand& other) const {
    // Colours, font, ratio and check digit settings are not compared here, so codes differing in
    // those alone can count as equal.
    const auto* code = dynamic_cast<const TrpDrawBarCode*>(&other);
    return code && TrpDrawCommand::IsEqual(other) && code->BarCodeType == BarCodeType && code->Data == Data &&
           code->AddOnCode == AddOnCode && code->BarWidth == BarWidth && code->Orientation == Orientation;
}

double TrpDrawBarCode::ModuleInches() const {
    // BarWidth is in thousandths of a millimetre; the inches are rounded to four decimals. 330
    // gives 0.01299, rounded to 0.013, which at 300 pixels per inch is 3.9 and so 4 pixels in
    // ModulePixels.
    return std::round(BarWidth / 1000.0 * double(0.03937f) * 10000.0) / 10000.0;
}

int TrpDrawBarCode::ModulePixels(int pixelsPerInch) const {
    return Round(ModuleInches() * pixelsPerInch);
}

void TrpDrawBarCode::BuildPatterns(int pixelsPerInch) {
    // Cleared before any return, so a code that fails leaves no bars of an earlier one behind.
    BarPattern.clear();
    AddOnPattern.clear();
    // Nothing below turns a false CodeOK back to true: after a failure it has to be set from
    // outside this method before bars appear again.
    if (!CodeOK) return;
    // Data the symbology cannot hold is no code (the encoder would build what it can of it).
    if (const TrpBarCodeCheck check = CheckBarCodeData(BarCodeType, Data, CalcCheckDigit); !check.Valid) {
        CodeOK = false;
        if (!NoMessages && !check.Message.isEmpty())
            UIServices().MessageBox(TMsgKind::Information, QString(), check.Message, TMsgButtons::Ok);
        return;
    }
    TrpBarCodeOptions options;
    options.Type = BarCodeType;
    options.CalcCheckDigit = CalcCheckDigit;
    options.AutoEncode = AutoEncode;
    options.WideBarRatio = WideBarRatio;
    options.AddOnCode = AddOnCode;
    TrpBarCodePatterns patterns = BuildBarCodePatterns(Data, options, ModuleInches() * pixelsPerInch);
    CodeOK = patterns.CodeOK;
    if (CodeOK) {
        // The encoder's data replaces the member, and DrawText later cuts its digit groups from it
        // by position.
        Data = patterns.Data;
        BarPattern = std::move(patterns.BarPattern);
        AddOnPattern = std::move(patterns.AddOnPattern);
    }
    // Independent of CodeOK: the encoder's message is shown whenever there is one and messages are
    // allowed.
    if (patterns.Message != 0 && !NoMessages)
        UIServices().MessageBox(TMsgKind::Information, QString(),
                                FormatEngineMessage(patterns.Message, {{"character", patterns.MessageCharacter}}),
                                TMsgButtons::Ok);
}

TCanvasFont TrpDrawBarCode::CanvasFont(int pixelsPerInch, int sizeChange) const {
    TrpFont font = Font;
    // The change is made on a copy, and the floor of 1 matters for the reduced digits: size 2 with
    // a change of -2 would be 0.
    font.Size = std::max(1, font.Size + sizeChange);
    font.Color = BarColor;
    return CanvasFontOf(font, pixelsPerInch);
}

int TrpDrawBarCode::TextHeight(TCanvas& canvas) const {
    return canvas.TextExtent(QStringLiteral("0")).height();
}

TrpDrawBarCode::TLayout TrpDrawBarCode::Measure(TCanvas& canvas, QPoint resolution) {
    TLayout layout;
    // In a vertical code the bars follow each other down the page, so the two resolutions swap
    // roles.
    layout.ResAlong = std::max(1, Vertical() ? resolution.y() : resolution.x());
    layout.ResAcross = std::max(1, Vertical() ? resolution.x() : resolution.y());
    // At a low resolution a module can round to 0 pixels, which would collapse the quiet zones and
    // text boxes.
    layout.Module = std::max(1, ModulePixels(layout.ResAlong));
    const int m = layout.Module;
    // The patterns hold one character a pixel, not a module, so their sizes add directly to pixel
    // lengths.
    const int pattern = int(BarPattern.size());

    QuietZone = IsUpcEan(BarCodeType) ? 9 * m : BarCodeType == bcInt2of5 ? Round(0.03 * pattern) : 0;
    // With 4-pixel modules, a UPC-A pattern of 380 pixels and no add-on: 2 * 36 + 380 = 452. An
    // add-on brings its own pixels and a gap of 9 modules.
    Length = 2 * QuietZone + pattern + (AddOnPattern.empty() ? 0 : 9 * m + int(AddOnPattern.size()));

    // Corrects heights taken from lengths when the resolutions differ: with 300 along and 600
    // across the factor is 2.
    const double across = double(layout.ResAcross) / layout.ResAlong; // along pixels to across pixels
    const double moduleAcross = ModuleInches() * layout.ResAcross;
    if (AutoSize) {
        switch (BarCodeType) {
        case bcUPC_A:
        case bcUPC_E: BarHeight = Round(73.85 * moduleAcross); break;
        case bcEAN_13:
        case bcEAN_8: BarHeight = Round(0.85 * pattern * across); break;
        case bcInt2of5: BarHeight = Round(0.6 * Length * across); break;
        // At least a quarter inch at the resolution of the engine's printer: with none, the
        // screen's.
        case bcCode128: BarHeight = std::max(Round(0.15 * Length * across), ScreenPixelsPerInch / 4); break;
        case bcCode39:
        case bcCodabar: BarHeight = Round(0.25 * Length * across); break;
        // A fixed eighth of an inch whatever the length: 37.5 at 300 pixels per inch, rounded to
        // 38.
        case bcPostnet: BarHeight = Round(0.125 * layout.ResAcross); break;
        case bcFIM: BarHeight = Round(20 * moduleAcross); break;
        case bcMSI: BarHeight = Round(0.2 * Length * across); break;
        }
    } else {
        // The given size is used when AutoSize is off. It is the Width for a vertical code, whose
        // bars lie sideways: 12700 (12.7 mm) at 300 pixels per inch gives 150.
        BarHeight = Round((Vertical() ? Width : Height) / 1000.0 * double(0.03937f) * layout.ResAcross);
    }
    // Applied before the text height is added below, so an automatic code can end up higher than
    // the limit.
    BarHeight = std::clamp(BarHeight, 5, MaxBarCodePixels);

    // The fitted size depends on BarHeight and Length, so both must be set by now.
    if (AutoSizeFont && CodeOK && BarCodeType != bcFIM) FitFont(canvas, layout);
    else layout.Font = CanvasFont(layout.ResAcross);
    canvas.SetFont(layout.Font);
    layout.TextHeight = TextHeight(canvas);
    layout.HumanReadable = PrintHumanReadable && BarCodeType != bcFIM;
    layout.BarAreaBottom = BarHeight;
    if (layout.HumanReadable) {
        // Automatic codes grow by the text, fixed ones give up bar height for it. With BarHeight
        // 150 and text 30, the first has bars to 150 and a total of 180, the second bars to 120
        // and a total of 150.
        if (AutoSize) BarHeight += layout.TextHeight;
        else layout.BarAreaBottom = std::max(0, BarHeight - layout.TextHeight);
    }
    return layout;
}

void TrpDrawBarCode::FitFont(TCanvas& canvas, TLayout& layout) {
    double fraction = 0.25;
    if (IsUpcEan(BarCodeType)) fraction = 0.2;
    else if (BarCodeType == bcInt2of5) fraction = 0.15;
    else if (BarCodeType == bcPostnet) fraction = 0.5;
    // First guess: a share of the bar height, scaled from the canvas resolution to the screen's.
    int size = std::clamp(Round(fraction * BarHeight * ScreenPixelsPerInch / layout.ResAcross), 1, 1000);

    const int m = layout.Module;
    // The width the text takes and the width it may take.
    auto widths = [&](int points) {
        TrpFont font = Font;
        font.Size = points;
        canvas.SetFont(CanvasFontOf(font, layout.ResAcross));
        const int zero = canvas.TextExtent(QStringLiteral("0")).width();
        switch (BarCodeType) {
        // For UPC and EAN the text measured is the digit group DrawText sets in one box, here five
        // digits; the other types measure the whole data against the whole length.
        case bcUPC_A: return std::pair(5 * zero, 36 * m);
        case bcUPC_E: return std::pair(6 * zero, 42 * m);
        case bcEAN_13: return std::pair(canvas.TextExtent(QStringLiteral("000000")).width(), 42 * m);
        case bcEAN_8: return std::pair(canvas.TextExtent(QStringLiteral("0000")).width(), 28 * m);
        default: return std::pair(zero * int(Data.size()), Length);
        }
    };
    auto [width, room] = widths(size);
    if (width > room && size > 1) {
        // Text widths grow with the size: start near the size that fits, then step down.
        size = std::clamp(int(double(size) * room / std::max(1, width)) + 1, 1, size - 1);
        std::tie(width, room) = widths(size);
        while (width > room && size > 1)
            std::tie(width, room) = widths(--size);
    }
    // Kept in the member, because CanvasFont reads it here and again for the smaller outer digits.
    Font.Size = size;
    layout.Font = CanvasFont(layout.ResAcross);
}

void TrpDrawBarCode::DrawBarCode(TCanvas& canvas, int left, int top, QPoint resolution, bool doDraw) {
    BuildPatterns(std::max(1, Vertical() ? resolution.y() : resolution.x()));
    const TLayout layout = Measure(canvas, resolution);
    // A measuring pass ends here, with Length and BarHeight set and no transform, brush or pen
    // touched; the canvas font has been changed by Measure.
    if (!doDraw) return;

    const QTransform saved = canvas.WorldTransform();
    QTransform turn;
    // Each shift brings the turned code back so that left, top is the upper left corner of its
    // box. For orTopToBottom, a point x, y goes to left + BarHeight - y, top + x: the code starts
    // at the upper right and runs down.
    switch (Orientation) {
    case orLeftToRight: turn = QTransform(1, 0, 0, 1, left, top); break;
    case orRightToLeft: turn = QTransform(-1, 0, 0, -1, left + Length, top + BarHeight); break;
    case orTopToBottom: turn = QTransform(0, 1, -1, 0, left + BarHeight, top); break;
    case orBottomToTop: turn = QTransform(0, -1, 1, 0, left, top + Length); break;
    }
    // The turn is applied first, then the transform the canvas already had, so a caller's scaling
    // or offset still holds.
    canvas.SetWorldTransform(turn * saved);
    const TCanvasBrush savedBrush = canvas.Brush();
    const TCanvasPen savedPen = canvas.Pen();
    // Painted before CodeOK is tested, so an invalid code that is not transparent still shows its
    // background.
    if (!Transparent) {
        canvas.SetBrush(TCanvasBrush{Color, bsSolid});
        canvas.FillRect(0, 0, Length, BarHeight);
    }
    if (CodeOK) {
        DrawBars(canvas, layout);
        if (layout.HumanReadable) DrawText(canvas, layout);
    }
    canvas.SetBrush(savedBrush);
    canvas.SetPen(savedPen);
    canvas.SetWorldTransform(saved);
}

void TrpDrawBarCode::DrawBars(TCanvas& canvas, const TLayout& layout) {
    const int m = layout.Module;
    const int area = layout.BarAreaBottom;
    canvas.SetBrush(TCanvasBrush{BarColor, bsSolid});
    canvas.SetPen(TCanvasPen{BarColor, 1, psSolid, pmCopy});
    // UPC and EAN bars reach half way into the text band, where the digits' boxes leave only
    // the guard bars long.
    const int bottom = IsUpcEan(BarCodeType) && layout.HumanReadable ? std::max(0, area + layout.TextHeight / 2 - m) : area;
    const int pattern = int(BarPattern.size());
    // Equal neighbours are painted as one rectangle: "1110011" gives a bar 3 wide, a gap of 2 and
    // a bar 2 wide.
    for (int i = 0; i < pattern;) {
        const int x = QuietZone + i;
        if (x >= Length) break;
        const char c = BarPattern[size_t(i)];
        int run = 1;
        while (i + run < pattern && BarPattern[size_t(i + run)] == c)
            ++run;
        // Postnet tells its bars apart by height: "2" takes the full area, "1" the lower 0.4 of
        // it. In an area of 38 the short bar is 15 high, from 23 to 38.
        if (BarCodeType == bcPostnet) {
            if (c == '2') canvas.FillRect(x, 0, x + run, area);
            else if (c == '1') canvas.FillRect(x, area - Round(0.4 * area), x + run, area);
        } else if (c == '1') {
            canvas.FillRect(x, 0, x + run, bottom);
        }
        i += run;
    }
    if (BearerBars) {
        // Three modules thick and as long as the whole code, quiet zones included; the min and max
        // keep them inside a very low bar area.
        canvas.FillRect(0, 0, Length, std::min(area, 3 * m));
        canvas.FillRect(0, std::max(0, area - 3 * m), Length, area);
    }
    if (!AddOnPattern.empty()) {
        // The same 9-module gap that Measure counted into Length; change both together.
        const int start = QuietZone + pattern + 9 * m;
        // Leaves the band at the top free, where DrawText writes the add-on's digits.
        const int addOnTop = layout.HumanReadable ? layout.TextHeight : 0;
        for (size_t i = 0; i < AddOnPattern.size(); ++i)
            if (AddOnPattern[i] == '1') canvas.FillRect(start + int(i), addOnTop, start + int(i) + 1, area);
    }
}

void TrpDrawBarCode::DrawText(TCanvas& canvas, const TLayout& layout) {
    const int m = layout.Module;
    const int q = QuietZone;
    const int y = layout.BarAreaBottom;
    canvas.SetFont(layout.Font);
    // Digits centred on a box of the background, from the bar area down.
    auto boxed = [&](const QString& text, int from, int to) {
        canvas.SetBrush(TCanvasBrush{Color, bsSolid});
        // The box covers the lower ends of the bars, so DrawBars must have run before. It is
        // filled even for a transparent code. From 10 to 45 with 4-pixel modules spans 140 pixels,
        // starting 40 after the quiet zone.
        canvas.FillRect(q + from * m, y, q + to * m, BarHeight);
        canvas.SetBrushStyle(bsClear);
        const int width = canvas.TextExtent(text).width();
        canvas.TextOut(q + from * m + ((to - from) * m - width) / 2, y, text);
    };
    // The first and the check digit of UPC: smaller and lower, down to the text band's
    // bottom (half a font height lower would leave the code), the check digit ending two
    // widths of "0" after the module.
    auto outer = [&](const QString& first, const QString& check, int afterModule) {
        const TCanvasFont regular = canvas.Font();
        canvas.SetFont(CanvasFont(layout.ResAcross, -2));
        canvas.SetBrushStyle(bsClear);
        // Aligned with the bottom of the code, but never starting above the text band.
        const int lower = std::max(y, BarHeight - TextHeight(canvas));
        canvas.TextOut(0, lower, first);
        const int zero = canvas.TextExtent(QStringLiteral("0")).width();
        const int width = canvas.TextExtent(check).width();
        // With a quiet zone of 36, 4-pixel modules, afterModule 95 and a "0" 10 wide, the digit
        // ends at 36 + 380 + 20 = 436; Length is the limit.
        canvas.TextOut(std::min(q + afterModule * m + 2 * zero, Length) - width, lower, check);
        // The add-on's digits at the end of DrawText need the regular font again.
        canvas.SetFont(regular);
    };
    const QString& d = Data;
    switch (BarCodeType) {
    case bcUPC_A:
        // The cuts below need 12 digits: the first, two groups of five and the check digit.
        // Shorter data gets no text at all, the add-on's included.
        if (d.size() < 12) return;
        boxed(d.mid(1, 5), 10, 45);
        boxed(d.mid(6, 5), 50, 85);
        outer(d.left(1), d.mid(11, 1), 95);
        break;
    case bcUPC_E:
        if (d.size() < 7) return;
        boxed(d.left(6), 3, 42);
        outer(QStringLiteral("0"), d.mid(6, 1), 51);
        break;
    case bcEAN_13:
        if (d.size() < 13) return;
        boxed(d.mid(1, 6), 3, 45);
        boxed(d.mid(7, 6), 50, 92);
        canvas.SetBrushStyle(bsClear);
        // The thirteenth digit has no box: it stands at the left edge, where the quiet zone is.
        canvas.TextOut(0, BarHeight - layout.TextHeight, d.left(1));
        break;
    case bcEAN_8:
        if (d.size() < 8) return;
        boxed(d.left(4), 3, 31);
        boxed(d.mid(4, 4), 36, 64);
        break;
    default: {
        QString text = d;
        // Code 128 data can hold control characters; the text shows printable ASCII only, while
        // the bars keep them all.
        if (BarCodeType == bcCode128)
            text.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() > 126; });
        canvas.SetBrushStyle(bsClear);
        const int width = canvas.TextExtent(text).width();
        const int x = Alignment == taRightJustify ? Length - width : Alignment == taCenter ? (Length - width) / 2 : 0;
        canvas.TextOut(x, y, text);
        break;
    }
    }
    if (!AddOnPattern.empty()) {
        // The right end of the add-on's bars, one quiet zone before Length; its text is
        // right-aligned there.
        const int end = q + int(BarPattern.size()) + 9 * m + int(AddOnPattern.size());
        const QString code = AddOnCode.trimmed();
        canvas.SetBrushStyle(bsClear);
        canvas.TextOut(end - canvas.TextExtent(code).width(), 0, code);
    }
}

bool TrpDrawBarCode::Draw(TrpDevice& device) {
    // A printer is painted directly through its canvas; other devices get the command itself.
    if (auto* printer = dynamic_cast<TrpPrinterDevice*>(&device)) return DrawOnPrinter(*printer);
    return device.DrawCommand(*this);
}

bool TrpDrawBarCode::DrawOnPrinter(TrpPrinterDevice& device) {
    TCanvas* canvas = device.Printer().GetCanvas();
    if (!canvas) return false;
    // Message boxes are held back while printing, and the earlier setting is put back afterwards.
    const bool saved = NoMessages;
    NoMessages = true;
    device.CalcDrawRect(*this);
    DrawBarCode(*canvas, DrawLeft, DrawTop, device.Printer().GetPixelsPerInch(), true);
    NoMessages = saved;
    return true;
}

void TrpDrawBarCode::CalcSize(const TrpCustomPrinter* printer) {
    const QPoint resolution = printer ? printer->GetPixelsPerInch() : QPoint(ScreenPixelsPerInch, ScreenPixelsPerInch);
    // One pixel is enough, as the canvas serves only to measure text.
    TImageCanvas canvas(1, 1);
    DrawBarCode(canvas, 0, 0, resolution, false);
    const int along = Vertical() ? 1 : 0;
    const int across = 1 - along;
    const int length = UnitsToMMThousandths(utPrinterPixels, along, printer, Length);
    const int height = UnitsToMMThousandths(utPrinterPixels, across, printer, BarHeight);
    // Length runs along the code, so in a vertical one it becomes the Height. With AutoSize off,
    // Measure takes the bar height from one of these same two fields.
    Width = Vertical() ? height : length;
    Height = Vertical() ? length : height;
}

void TrpDrawBarCode::MeasureOnCanvas(TCanvas& canvas) {
    // The results stay in Length and BarHeight, in this canvas's pixels; Width and Height are not
    // updated.
    const int ppi = std::max(1, canvas.PixelsPerInch());
    DrawBarCode(canvas, 0, 0, QPoint(ppi, ppi), false);
}

QImage TrpDrawBarCode::RenderImage(int pixelsPerInch) {
    pixelsPerInch = std::max(1, pixelsPerInch);
    {
        // The image cannot be created before Length and BarHeight are known, hence a first pass
        // without painting at the same resolution.
        TImageCanvas measure(1, 1);
        DrawBarCode(measure, 0, 0, QPoint(pixelsPerInch, pixelsPerInch), false);
    }
    const int width = Vertical() ? BarHeight : Length;
    const int height = Vertical() ? Length : BarHeight;
    // A transparent code paints no background of its own and shows this white.
    TImageCanvas canvas(width, height, clWhite);
    DrawBarCode(canvas, 0, 0, QPoint(pixelsPerInch, pixelsPerInch), true);
    QImage image = canvas.Image().copy();
    // An inch is 0.0254 m: 300 pixels per inch become 11811 dots per metre, so the image keeps its
    // physical size.
    const int dotsPerMeter = Round(pixelsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}
