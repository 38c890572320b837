#pragma once
// Lengths of the report engine. Every length is kept in thousandths of a millimetre (a signed
// 32-bit integer) and shown in a unit of choice: screen pixels, inches, millimetres, printer
// pixels or the thousandths themselves. Paper sizes of the printer are tenths of a millimetre.
//
// Inches and millimetres are converted with 0.03937 inches per millimetre, a single-precision
// value (not 1/25.4), everywhere: 11 inches are 279401 thousandths. Rounding goes to the
// nearest integer, halves to the even neighbour.
//
// The axis (0 horizontal, 1 vertical) matters only for printer pixels, whose horizontal and
// vertical resolutions may differ.

#include <QRect>
#include <cstdint>
#include <QStringList>

class TrpCustomPrinter;

// 8-bit, as stored: a value beyond the five names converts to 0 both ways.
enum TrpUnitType : uint8_t { utScreenPixels, utInches, utMillimeters, utPrinterPixels, utMMThousandths };

// The screen's pixels per inch, as the program's drawings use them.
constexpr int ScreenPixelsPerInch = 96;

// The paper and its margins, all in thousandths of a millimetre.
class TrpPageDef {
public:
    int mmHeight = 0;
    int mmWidth = 0;
    int mmMarginLeft = 0;
    int mmMarginRight = 0;
    int mmMarginTop = 0;
    int mmMarginBottom = 0;

    void Assign(const TrpPageDef& source) { *this = source; }
    // (left margin, top margin) to (width - right margin, height - bottom margin), as
    // left, top, right, bottom.
    QRect GetPrintableRect() const;
    bool IsEqual(const TrpPageDef& other) const { return *this == other; }
    // Negative when the margins are wider than the paper.
    int GetPrintableHeight() const { return mmHeight - mmMarginTop - mmMarginBottom; }
    int GetPrintableWidth() const { return mmWidth - mmMarginLeft - mmMarginRight; }
    int GetPrintableWidthPixels() const;
    int GetHeightPixels() const;
    int GetWidthPixels() const;

    friend bool operator==(const TrpPageDef&, const TrpPageDef&) = default;
};

// printer: the printer whose resolution printer pixels follow; without one, the screen's.
float MMThousandthsToUnits(int value, TrpUnitType unit, int axis, const TrpCustomPrinter* printer);
int UnitsToMMThousandths(TrpUnitType unit, int axis, const TrpCustomPrinter* printer, double value);
float ScreenPixelsToUnits(int pixels, TrpUnitType unit, int axis, const TrpCustomPrinter* printer);
int UnitsToScreenPixels(TrpUnitType unit, int axis, const TrpCustomPrinter* printer, double value);
float PaperTenthsToUnits(int tenths, TrpUnitType unit, int axis, const TrpCustomPrinter* printer);
int UnitsToPaperTenths(TrpUnitType unit, int axis, const TrpCustomPrinter* printer, double value);

// Each line, read as whole thousandths (no number: 0), becomes its value in the unit written
// with 7 significant digits.
void MMThousandthsListToUnits(QStringList& lines, TrpUnitType unit, int axis, const TrpCustomPrinter* printer);
// Each line, read as a value in the unit (no number: 0), becomes whole thousandths.
void UnitsListToMMThousandths(QStringList& lines, TrpUnitType unit, int axis, const TrpCustomPrinter* printer);
// The first "." of each line becomes the locale's decimal separator.
void LocalizeDecimalPoints(QStringList& lines);
// The smaller of a / c and b / d; 0 when c or d is not positive.
float ComputeFitScale(double a, double b, double c, double d);
