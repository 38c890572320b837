#pragma once
// The bar code on a page. The command draws itself: for each device it builds the bar pattern
// at that device's resolution, one character per device pixel, so that bars are whole pixels
// on the printer as on the screen or in a picture. The same routine measures the code, which
// lets a component size itself.
//
// Encoding faults are told through the UI services (engine texts 451-458) unless NoMessages
// is set, which drawing on a printer does: such a code draws its background only.

#include "BarCodeEncoder.h"
#include "DrawCommand.h"

#include <QImage>

class TrpCustomPrinter;
class TrpPrinterDevice;

enum TrpBarCodeOrientation { orLeftToRight, orRightToLeft, orTopToBottom, orBottomToTop };

class TrpDrawBarCode : public TrpDrawCommandOf<TrpDrawBarCode, TrpDrawCommand> {
public:
    explicit TrpDrawBarCode(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpDrawBarCode"); }
    void Assign(const TrpDrawCommand& source) override;
    bool IsEqual(const TrpDrawCommand& other) const override;

    // A printer device draws the code on its page; other devices are asked as for any
    // command.
    bool Draw(TrpDevice& device) override;
    virtual bool DrawOnPrinter(TrpPrinterDevice& device);
    // Measures the code at the resolution (pixels an inch, x and y) and, with doDraw, draws
    // it with its top-left corner at (left, top).
    virtual void DrawBarCode(TCanvas& canvas, int left, int top, QPoint resolution, bool doDraw);
    // Builds the patterns (and stores a computed check digit in Data) at a resolution along
    // the bars.
    void BuildPatterns(int pixelsPerInch);
    // Width and Height become the measured size, in thousandths, at the printer's resolution
    // (without one, the screen's).
    void CalcSize(const TrpCustomPrinter* printer);
    // Measures on a canvas at its own resolution: Length and BarHeight only.
    void MeasureOnCanvas(TCanvas& canvas);
    // The code alone drawn at a resolution: Length x BarHeight pixels (turned with the
    // orientation). EOndaError when the picture would be too large.
    QImage RenderImage(int pixelsPerInch);

    // ---- Properties ----
    TAlignment Alignment = taLeftJustify;
    QString AddOnCode;
    bool AutoEncode = false;
    bool AutoSize = true;
    bool AutoSizeFont = true;
    TrpBarCodeType BarCodeType = bcUPC_A;
    TColor BarColor = clBlack;
    int BarWidth = 0; // narrow module, thousandths of a millimetre
    bool BearerBars = false;
    bool CalcCheckDigit = true;
    bool CodeOK = true;
    TColor Color = clBlack;
    QString Data;
    TrpFont Font;
    TrpBarCodeOrientation Orientation = orLeftToRight;
    bool PrintHumanReadable = true;
    bool Transparent = false;
    float WideBarRatio = 0;

    // ---- Measured (device pixels) ----
    bool NoMessages = false;
    int Length = 0;     // along the bars, quiet zones and supplement included
    int BarHeight = 0;  // across the bars, the text band included
    int QuietZone = 0;  // left quiet zone
    std::string AddOnPattern;
    std::string BarPattern;

    // The module width in inches (four decimals).
    double ModuleInches() const;
    // The narrow module in pixels at a resolution.
    int ModulePixels(int pixelsPerInch) const;
    bool Vertical() const { return Orientation == orTopToBottom || Orientation == orBottomToTop; }

private:
    struct TLayout;
    TLayout Measure(TCanvas& canvas, QPoint resolution);
    void FitFont(TCanvas& canvas, TLayout& layout);
    void DrawBars(TCanvas& canvas, const TLayout& layout);
    void DrawText(TCanvas& canvas, const TLayout& layout);
    int TextHeight(TCanvas& canvas) const;
    TCanvasFont CanvasFont(int pixelsPerInch, int sizeChange = 0) const;
};
