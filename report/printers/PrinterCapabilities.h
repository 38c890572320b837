#pragma once
// What a printer can do: its papers with their standard paper codes and sizes, its bins and
// whether it makes copies itself. The lists are decimal texts or names and share positions
// within their kind (PaperNames[i] is the paper of PaperNumbers[i], PaperWidths[i] and
// PaperHeights[i]).
//
// A printer's answers are completed by NormalizePapers and NormalizeBins: every paper has a
// size (from the standard paper table when the printer gives none), sizeless papers are left
// out, the custom paper "Custom" (code 256) is always there and last, and the bin "Default"
// (number 7) always first. The screen lists the engine's own papers.

#include <QString>
#include <QStringList>
#include <QSize>

class TrpPrinterCapabilities {
public:
    QStringList BinNumbers;   // bin numbers
    QStringList BinNames;
    QStringList PaperHeights; // tenths of a millimetre, portrait
    QStringList PaperNames;
    QStringList PaperNumbers; // standard paper codes; 256 is the custom size
    QStringList PaperWidths;  // tenths of a millimetre, portrait
    QString PrinterName;
    bool CopiesSupported = false;

    // Completes the paper lists (see above).
    void NormalizePapers();
    // Cuts the longer bin list to the shorter and puts "Default" (7) first unless listed.
    void NormalizeBins();
};

// The custom paper's code and the code of the default bin.
constexpr int rpCustomPaperCode = 256;
constexpr int rpDefaultBinNumber = 7;

// The engine's standard paper table: the name of a paper code ("Unknown" for codes it does
// not list) and its portrait size in tenths of a millimetre (0 x 0 for codes without one).
QString StandardPaperName(int code);
QSize StandardPaperSize(int code);
// "210 x 297 mm" for 2100 x 2970 tenths.
QString SizeName(int widthTenths, int heightTenths);

// The papers and bin of the screen pseudo printer.
TrpPrinterCapabilities ScreenCapabilities();
