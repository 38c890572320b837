/*
 * Converts lengths between thousandths of a millimetre and the display units. MMThousandthsToUnits
 * and UnitsToMMThousandths do the arithmetic; most other conversions chain the two, so a value
 * passes through whole thousandths and picks up their rounding. Paper tenths in inches take a
 * further detour through whole screen pixels. Nearest and Truncated turn results into integers and
 * keep them within range.
 */
#include "Units.h"

#include "Printer.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// Inches per millimetre, the single-precision value every conversion uses.
const double InchesPerMM = double(0.03937f);

// Only printer pixels with a printer at hand use its resolution, vertical for axis 1 and
// horizontal for any other axis; the rest falls back on 96.
double PixelsPerInch(TrpUnitType unit, int axis, const TrpCustomPrinter* printer) {
    if (unit == utPrinterPixels && printer) {
        const QPoint ppi = printer->GetPixelsPerInch();
        return axis == 1 ? ppi.y() : ppi.x();
    }
    return ScreenPixelsPerInch;
}

// The nearest integer, halves to the even neighbour, kept within 32 bits.
int Nearest(double x) {
    // Follows the floating-point rounding mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(x);
    if (!(r == r)) return 0;
    // The limits are checked before the cast, since converting a double beyond int's range is
    // undefined.
    if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(r);
}

// Cuts towards zero, so -2.7 gives -2, with the same guards as Nearest.
int Truncated(double x) {
    if (!(x == x)) return 0;
    if (x >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (x <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(std::trunc(x));
}

} // namespace

QRect TrpPageDef::GetPrintableRect() const {
    // QRect counts its corner points as inside, so its width() is one more than GetPrintableWidth:
    // a 210000 wide page with margins of 10000 runs from 10000 to 200000 and reports 190001.
    return QRect(QPoint(mmMarginLeft, mmMarginTop), QPoint(mmWidth - mmMarginRight, mmHeight - mmMarginBottom));
}

int TrpPageDef::GetPrintableWidthPixels() const {
    // The conversion already yields whole pixels, so the cut only changes the type.
    return Truncated(MMThousandthsToUnits(GetPrintableWidth(), utScreenPixels, 0, nullptr));
}

int TrpPageDef::GetHeightPixels() const {
    return Truncated(MMThousandthsToUnits(mmHeight, utScreenPixels, 1, nullptr));
}

int TrpPageDef::GetWidthPixels() const {
    return Truncated(MMThousandthsToUnits(mmWidth, utScreenPixels, 0, nullptr));
}

float MMThousandthsToUnits(int value, TrpUnitType unit, int axis, const TrpCustomPrinter* printer) {
    const double mm = value / 1000.0;
    switch (unit) {
    case utScreenPixels:
    case utPrinterPixels:
        // 210000 thousandths are 210 mm, 8.2677 inches and 793.7 screen pixels, so 794.
        return float(Nearest(mm * InchesPerMM * PixelsPerInch(unit, axis, printer)));
    // Kept to four decimals, which hides the inexact factor: 279401 thousandths give 11, not
    // 11.00002.
    case utInches: return float(Nearest(mm * InchesPerMM * 10000) / 10000.0);
    case utMillimeters: return float(mm);
    case utMMThousandths: return float(value);
    }
    return 0;
}

int UnitsToMMThousandths(TrpUnitType unit, int axis, const TrpCustomPrinter* printer, double value) {
    switch (unit) {
    case utScreenPixels:
    case utPrinterPixels: return Nearest(value / PixelsPerInch(unit, axis, printer) / InchesPerMM * 1000);
    case utInches: return Nearest(value / InchesPerMM * 1000);
    case utMillimeters: return Nearest(value * 1000);
    // Thousandths are cut, not rounded like the other units: 2.7 gives 2.
    case utMMThousandths: return Truncated(value);
    }
    return 0;
}

float ScreenPixelsToUnits(int pixels, TrpUnitType unit, int axis, const TrpCustomPrinter* printer) {
    return MMThousandthsToUnits(UnitsToMMThousandths(utScreenPixels, axis, printer, pixels), unit, axis, printer);
}

int UnitsToScreenPixels(TrpUnitType unit, int axis, const TrpCustomPrinter* printer, double value) {
    return Truncated(MMThousandthsToUnits(UnitsToMMThousandths(unit, axis, printer, value), utScreenPixels, axis, printer));
}

float PaperTenthsToUnits(int tenths, TrpUnitType unit, int axis, const TrpCustomPrinter* printer) {
    switch (unit) {
    case utInches: {
        // The detour through pixels snaps the length to 1/96 inch: 2100 tenths become 794 pixels
        // and then 8.2708 inches, where the direct way would give 8.2677.
        const int pixels = UnitsToScreenPixels(utMMThousandths, axis, printer, double(tenths) * 100);
        return ScreenPixelsToUnits(pixels, utInches, axis, printer);
    }
    // Whole millimetres only: 2159 tenths show as 216.
    case utMillimeters: return float(Nearest(tenths / 10.0));
    case utMMThousandths: return float(double(tenths) * 100);
    case utScreenPixels:
    case utPrinterPixels: return MMThousandthsToUnits(Truncated(double(tenths) * 100), unit, axis, printer);
    }
    return 0;
}

int UnitsToPaperTenths(TrpUnitType unit, int axis, const TrpCustomPrinter* printer, double value) {
    switch (unit) {
    case utInches: {
        const int pixels = UnitsToScreenPixels(utInches, axis, printer, value);
        // 8.5 inches become 816 pixels, 215900 thousandths and 2159 tenths. For 11 inches the cut
        // drops the odd thousandth of 279401, giving 2794.
        return Truncated(ScreenPixelsToUnits(pixels, utMMThousandths, axis, printer) / 100);
    }
    case utMillimeters: return Nearest(value * 10);
    case utMMThousandths: return Nearest(value / 100);
    case utScreenPixels:
    case utPrinterPixels: return UnitsToMMThousandths(unit, axis, printer, value) / 100;
    }
    return 0;
}

void MMThousandthsListToUnits(QStringList& lines, TrpUnitType unit, int axis, const TrpCustomPrinter* printer) {
    for (QString& line : lines) {
        bool ok = false;
        // Whole numbers only: a text such as "12.5" does not parse and counts as 0.
        int value = line.trimmed().toInt(&ok);
        if (!ok) value = 0;
        const float units = MMThousandthsToUnits(value, unit, axis, printer);
        line = std::isfinite(units) ? QString::number(double(units), 'g', 7) : QStringLiteral("0.0");
    }
}

void UnitsListToMMThousandths(QStringList& lines, TrpUnitType unit, int axis, const TrpCustomPrinter* printer) {
    for (QString& line : lines) {
        bool ok = false;
        double value = line.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value)) value = 0;
        line = QString::number(UnitsToMMThousandths(unit, axis, printer, value));
    }
}

// Meant as the last step before display: UnitsListToMMThousandths reads "." as the decimal point,
// so "8,5" would come back as 0.
void LocalizeDecimalPoints(QStringList& lines) {
    const QString separator = QLocale().decimalPoint();
    for (QString& line : lines) {
        const qsizetype at = line.indexOf(u'.');
        if (at >= 0) line.replace(at, 1, separator);
    }
}

// The smaller ratio makes both sides fit: 200 and 100 against 400 and 400 give 0.5 and 0.25, so
// 0.25.
float ComputeFitScale(double a, double b, double c, double d) {
    if (c <= 0 || d <= 0) return 0;
    return float(std::min(a / c, b / d));
}
