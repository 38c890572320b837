/*
 * Completes what a printer tells about its papers and bins, filling gaps from a built-in table of
 * standard papers. A printer's papers are held as parallel string lists in which one index means
 * one paper, with sizes as decimal text in tenths of a millimetre. NormalizePapers settles the
 * names first, then the custom paper, then missing sizes, and finally drops papers without a size;
 * the later steps rely on the earlier ones. NormalizeBins does the like for bins.
 * ScreenCapabilities fills the same lists straight from the table, without asking a printer.
 */
#include "PrinterCapabilities.h"

#include "Units.h"

#include <algorithm>
#include <array>

namespace {

// Width and Height are in inches when Inches is set, else in millimetres. A Width of 0 marks an
// entry that has a name but no size, as the custom paper does.
struct TStandardPaper {
    int Code;
    const char* Name;
    double Width; // portrait
    double Height;
    bool Inches;
};

constexpr char16_t Half = 0xBD; // the one-half sign of the names below

// The names are the engine's own, including their odd spellings ("8 12" for 8 1/2).
const std::array<TStandardPaper, 69> StandardPapers{{
    {1, "Letter 8 1/2 x 11 in", 8.5, 11, true},
    {2, "Letter 8 1/2 x 11 in", 8.5, 11, true},
    {3, "Tabloid 11 x 17 in", 11, 17, true},
    {4, "Ledger 17 x 11 in", 17, 11, true},
    {5, "Legal 8 12 x 14 in", 8.5, 14, true},
    {6, "Statement 5 1/2 x 8 12 in", 5.5, 8.5, true},
    {7, "Executive 7 14 x 10 1/2 in", 7.25, 10.5, true},
    {8, "A3 297 x 420 mm", 297, 420, false},
    {9, "A4 210 x 297 mm", 210, 297, false},
    {10, "A4 Small 210 x 297 mm", 210, 297, false},
    {11, "A5 148 x 210 mm", 148, 210, false},
    {12, "B4 (JIS) 250 x 354", 250, 354, false},
    {13, "B5 (JIS) 182 x 257 mm", 182, 257, false},
    {14, "Folio 8 1/2 x 13 in", 8.5, 13, true},
    {15, "Quarto 215 x 275 mm", 215, 275, false},
    {16, "10 x 14 in", 10, 14, true},
    {17, "11 x 17 in", 11, 17, true},
    {18, "Note 8 1/2 x 11 in", 8.5, 11, true},
    {19, "Envelope #9 3 7/8 x 8 7/8", 3.875, 8.875, true},
    {20, "Envelope #10 4 18 x 9 1/2", 4.125, 9.5, true},
    {21, "Envelope #11 4 12 x 10 3/8", 4.5, 10.375, true},
    {22, "Envelope #12 4 276 x 11", 4.75, 11, true},
    {23, "Envelope #14 5 x 11 1/2", 5, 11.5, true},
    {24, "C size sheet", 17, 22, true},
    {25, "D size sheet", 22, 34, true},
    {26, "E size sheet", 34, 44, true},
    {27, "Envelope DL 110 x 220mm", 110, 220, false},
    {28, "Envelope C5 162 x 229 mm", 162, 229, false},
    {29, " Envelope C3  324 x 458 mm", 324, 458, false},
    {30, "Envelope C4  229 x 324 mm", 229, 324, false},
    {31, "Envelope C6  114 x 162 mm", 114, 162, false},
    {32, "Envelope C65 114 x 229 mm", 114, 229, false},
    {33, "Envelope B4  250 x 353 mm", 250, 353, false},
    {34, "Envelope B5  176 x 250 mm", 176, 250, false},
    {35, "Envelope B6  176 x 125 mm", 176, 125, false},
    {36, "Envelope 110 x 230 mm", 110, 230, false},
    {37, "Envelope Monarch 3.875 x 7.5 in", 3.875, 7.5, true},
    {38, "6 34 Envelope 3 5/8 x 6 1/2 in", 3.625, 6.5, true},
    {39, "US Std Fanfold 14 7/8 x 11 in", 14.875, 11, true},
    {40, "German Std Fanfold 8 1/2 x 12 in", 8.5, 12, true},
    {41, "German Legal Fanfold 8 1/2 x 13 in", 8.5, 13, true},
    {42, "B4 (ISO) 250 x 353 mm", 250, 353, false},
    {43, "Japanese Postcard 100 x 148 mm", 100, 148, false},
    {44, "9 x 11 in", 9, 11, true},
    {45, "10 x 11 in", 10, 11, true},
    {46, "15 x 11 in", 15, 11, true},
    {47, "Envelope Invite 220 x 220 mm", 220, 220, false},
    {50, "Letter Extra 9 \x01 x 12 in", 9.5, 12, true},
    {51, "Legal Extra 9 \x01 x 15 in", 9.5, 15, true},
    {52, "Tabloid Extra 11.69 x 18 in", 11.69, 18, true},
    {53, "A4 Extra 9.27 x 12.69 in", 9.27, 12.69, true},
    {54, "Letter Transverse 8 \x01 x 11 in", 8.5, 11, true},
    {55, "A4 Transverse 210 x 297 mm", 210, 297, false},
    {56, "Letter Extra Transverse 9\x01 x 12 in", 9.5, 12, true},
    {57, "SuperASuperAA4 227 x 356 mm", 227, 356, false},
    {58, "SuperBSuperBA3 305 x 487 mm", 305, 487, false},
    {59, "Letter Plus 8.5 x 12.69 in", 8.5, 12.69, true},
    {60, "A4 Plus 210 x 330 mm", 210, 330, false},
    {61, "A5 Transverse 148 x 210 mm", 148, 210, false},
    {62, "B5 (JIS) Transverse 182 x 257 mm", 182, 257, false},
    {63, "A3 Extra 322 x 445 mm", 322, 445, false},
    {64, "A5 Extra 174 x 235 mm", 174, 235, false},
    {65, "B5 (ISO) Extra 201 x 276 mm", 201, 276, false},
    {66, "A2 420 x 594 mm", 420, 594, false},
    {67, "A3 Transverse 297 x 420 mm", 297, 420, false},
    {68, "A3 Extra Transverse 322 x 445 mm", 322, 445, false},
    {118, "DMPAPER_A3_EXTRA_TRANSVERSE", 0, 0, false},
    {rpCustomPaperCode, "Custom", 0, 0, false},
}};

// Searches by code, not by position, because the table has gaps: 48 and 49 are absent, and 118
// follows 68. The pointer leads into the constant table, so nobody frees it.
const TStandardPaper* FindStandardPaper(int code) {
    const auto it = std::find_if(StandardPapers.begin(), StandardPapers.end(),
                                 [code](const TStandardPaper& paper) { return paper.Code == code; });
    return it == StandardPapers.end() ? nullptr : &*it;
}

// Axis is 0 for a width and 1 for a height. As a measure of the result, 8.5 in is 2159 tenths of a
// millimetre.
int PaperTenths(double value, bool inches, int axis) {
    return inches ? UnitsToPaperTenths(utInches, axis, nullptr, value) : UnitsToPaperTenths(utMillimeters, axis, nullptr, value);
}

// The screen's papers, in the order its paper list shows them (A3 stands twice).
constexpr std::array<int, 14> ScreenPaperCodes{256, 1, 5, 8, 8, 9, 17, 39, 40, 19, 20, 21, 22, 23};

// An index past the end counts as missing, like an empty text. The text "0" counts as a value, so
// a size the printer gives as 0 is not replaced from the table.
bool HasValue(const QStringList& list, qsizetype index) {
    return index < list.size() && !list[index].isEmpty();
}

// Pads with empty texts up to the index, so that a list shorter than the others still gets the
// value at its own paper's place.
void SetAt(QStringList& list, qsizetype index, const QString& value) {
    while (list.size() <= index) list.append(QString());
    list[index] = value;
}

void RemoveAt(QStringList& list, qsizetype index) {
    if (index < list.size()) list.removeAt(index);
}

// Does nothing for the last item, an index past the end or an empty list.
void MoveToEnd(QStringList& list, qsizetype index) {
    if (index < list.size() - 1) list.move(index, list.size() - 1);
}

} // namespace

QString StandardPaperName(int code) {
    const TStandardPaper* paper = FindStandardPaper(code);
    // NormalizePapers compares with this exact text to notice a code outside the table; the two
    // must change together.
    if (!paper) return QStringLiteral("Unknown");
    QString name = QString::fromLatin1(paper->Name);
    // Character 1 holds the place of the one-half sign in the table's plain char names.
    name.replace(QChar(1), QChar(Half));
    return name;
}

QSize StandardPaperSize(int code) {
    const TStandardPaper* paper = FindStandardPaper(code);
    // A code outside the table and an entry without a size both give 0 x 0, which NormalizePapers
    // takes as no size.
    if (!paper || paper->Width <= 0) return QSize(0, 0);
    return QSize(PaperTenths(paper->Width, paper->Inches, 0), PaperTenths(paper->Height, paper->Inches, 1));
}

QString SizeName(int widthTenths, int heightTenths) {
    // Whole division drops the tenths: 2159 and 2794 give "215 x 279 mm".
    return QStringLiteral("%1 x %2 mm").arg(widthTenths / 10).arg(heightTenths / 10);
}

void TrpPrinterCapabilities::NormalizePapers() {
    // Names: cut to the codes, or made from the codes when the printer names fewer.
    if (PaperNames.size() > PaperNumbers.size()) {
        PaperNames = PaperNames.mid(0, PaperNumbers.size());
    } else if (PaperNames.size() < PaperNumbers.size()) {
        // A short list doesn't tell which papers lack a name, so the printer's names are all given
        // up and made anew. A code 300 outside the table, with sizes 1000 and 1500, becomes "100 x
        // 150 mm"; without sizes it becomes "Unknown: 300".
        PaperNames.clear();
        for (qsizetype i = 0; i < PaperNumbers.size(); ++i) {
            QString name = StandardPaperName(PaperNumbers[i].toInt());
            if (name == QLatin1String("Unknown"))
                name = HasValue(PaperWidths, i) && HasValue(PaperHeights, i)
                           ? SizeName(PaperWidths[i].toInt(), PaperHeights[i].toInt())
                           : QStringLiteral("Unknown: ") + PaperNumbers[i];
            PaperNames.append(name);
        }
    }

    // The custom paper: the one of code 256, else the first whose name says so.
    const QString customCode = QString::number(rpCustomPaperCode);
    qsizetype custom = PaperNumbers.indexOf(customCode);
    if (custom < 0) {
        for (qsizetype i = 0; i < PaperNames.size() && custom < 0; ++i) {
            // Upper case makes the search ignore case, so "User defined" matches too. Such a paper
            // keeps its own code and loses just its name.
            const QString upper = PaperNames[i].toUpper();
            if (upper.contains(QLatin1String("CUSTOM")) || upper.contains(QLatin1String("USER"))) custom = i;
        }
    }
    if (custom >= 0 && custom < PaperNames.size()) {
        // The steps below recognise the custom paper by exactly this name.
        PaperNames[custom] = QStringLiteral("Custom");
        if (PaperNumbers.size() == custom) PaperNumbers.append(customCode);
    } else if (custom < 0) {
        // A printer that lists no papers at all gets its single entry here; the size step then
        // gives it "0" by "0".
        PaperNames.append(QStringLiteral("Custom"));
        PaperNumbers.append(customCode);
    }

    // Sizes the printer left out come from the standard table.
    for (qsizetype i = 0; i < PaperNumbers.size(); ++i) {
        // A paper lacking either measure takes both from the table, so width and height come from
        // one source. Code 9 without sizes gets 2100 and 2970; an unlisted code gets "0" twice and
        // is removed below.
        if (HasValue(PaperWidths, i) && HasValue(PaperHeights, i)) continue;
        const QSize size = StandardPaperSize(PaperNumbers[i].toInt());
        SetAt(PaperWidths, i, QString::number(size.width()));
        SetAt(PaperHeights, i, QString::number(size.height()));
    }

    // Papers without a size are no papers, but for the custom one.
    for (qsizetype i = PaperNumbers.size() - 1; i >= 0; --i) {
        if (i < PaperNames.size() && PaperNames[i] == QLatin1String("Custom")) continue;
        // One measure of "0" is enough to drop the paper, and it leaves all four lists together to
        // keep the indexes matched.
        if (PaperWidths.value(i) != QLatin1String("0") && PaperHeights.value(i) != QLatin1String("0")) continue;
        for (QStringList* list : {&PaperNumbers, &PaperWidths, &PaperHeights, &PaperNames}) RemoveAt(*list, i);
    }

    // The custom paper goes last.
    custom = PaperNames.indexOf(QStringLiteral("Custom"));
    if (custom >= 0 && custom < PaperNames.size() - 1)
        for (QStringList* list : {&PaperNumbers, &PaperWidths, &PaperHeights, &PaperNames}) MoveToEnd(*list, custom);
}

void TrpPrinterCapabilities::NormalizeBins() {
    // A name without a number, or a number without a name, is cut off. Three names with two
    // numbers leave two bins.
    const qsizetype count = std::min(BinNames.size(), BinNumbers.size());
    BinNames = BinNames.mid(0, count);
    BinNumbers = BinNumbers.mid(0, count);
    // The default bin goes in front of both lists so that they stay matched; one the printer
    // already names stays where it is. A printer without bins ends with this one.
    if (!BinNames.contains(QStringLiteral("Default"))) {
        BinNames.prepend(QStringLiteral("Default"));
        BinNumbers.prepend(QString::number(rpDefaultBinNumber));
    }
}

TrpPrinterCapabilities ScreenCapabilities() {
    TrpPrinterCapabilities capabilities;
    capabilities.PrinterName = QStringLiteral("Screen");
    capabilities.BinNumbers = QStringList{QString::number(rpDefaultBinNumber)};
    capabilities.BinNames = QStringList{QStringLiteral("Default")};
    capabilities.CopiesSupported = false;
    // The custom paper comes first here, with size 0 x 0, and the repeated A3 is kept as two
    // entries.
    for (const int code : ScreenPaperCodes) {
        const QSize size = StandardPaperSize(code);
        capabilities.PaperNumbers.append(QString::number(code));
        capabilities.PaperNames.append(StandardPaperName(code));
        capabilities.PaperWidths.append(QString::number(size.width()));
        capabilities.PaperHeights.append(QString::number(size.height()));
    }
    return capabilities;
}
