#pragma once
// The bar patterns of the eleven symbologies: UPC-A, UPC-E, EAN-13, EAN-8, Interleaved 2 of 5,
// Code 128, Code 39, POSTNET, the facing identification mark (FIM), Codabar and MSI, with their
// check digits and the 2- and 5-digit supplements of UPC and EAN.
//
// A pattern holds one character per device pixel along the code: '1' bar, '0' space; for
// POSTNET '2' a full bar, '1' a half bar. Narrow elements are the module taken to whole pixels
// (at least one), wide ones the module times the wide-bar ratio (at least as wide as a narrow
// one); symbologies measured in modules repeat the narrow width. Data that cannot be encoded
// gives no pattern (CodeOK false); the builders never raise. A code longer than
// MaxBarCodePixels is no code.
//
// Code 128 data holds its characters and single characters for the special symbols: U+00D0,
// U+00D1, U+00D2 START A, B, C (first only); U+00C9 FNC3, U+00CA FNC2, U+00CB SHIFT, U+00CC
// CODE C, U+00CD CODE B (FNC4 in set B), U+00CE CODE A (FNC4 in set A), U+00CF FNC1; U+00D3 to
// U+00F2 the control characters 0 to 31 of set A.

#include <QString>
#include <string>
#include <vector>

enum TrpBarCodeType {
    bcUPC_A,
    bcUPC_E,
    bcEAN_13,
    bcEAN_8,
    bcInt2of5,
    bcCode128,
    bcCode39,
    bcPostnet,
    bcFIM,
    bcCodabar,
    bcMSI,
};

// The type's name without "bc" ("EAN_13", "Code128"); its type by that name (any case), false
// for none.
QString BarCodeTypeName(TrpBarCodeType type);
bool BarCodeTypeOfName(const QString& name, TrpBarCodeType& type);
bool IsUpcEan(TrpBarCodeType type);

constexpr int MaxBarCodePixels = 100000;

// The special characters of Code 128 data.
namespace Code128 {
constexpr char16_t Fnc3 = 201, Fnc2 = 202, Shift = 203, CodeC = 204, CodeB = 205, CodeA = 206, Fnc1 = 207,
                   StartA = 208, StartB = 209, StartC = 210, FirstControl = 211, LastControl = 242;
}

struct TrpBarCodeOptions {
    TrpBarCodeType Type = bcUPC_A;
    bool CalcCheckDigit = true;
    bool AutoEncode = false;
    float WideBarRatio = 0;
    QString AddOnCode;
};

struct TrpBarCodePatterns {
    bool CodeOK = true;
    std::string BarPattern;
    std::string AddOnPattern;
    // The data as encoded: a computed check digit in place, Code 39's stars added.
    QString Data;
    // The engine text of the first encoding fault (451-458), 0 for none; its character.
    int Message = 0;
    QString MessageCharacter;
};

// What checking data against a symbology found: valid, or the message telling what the
// symbology accepts. Empty or blank data is invalid without a message (a designer is not told
// while it has typed nothing); Reason then says that a bar code needs its data.
struct TrpBarCodeCheck {
    bool Valid = true;
    QString Message;
    QString Reason() const;
};
// The one check of the data for every symbology, made by the component, the draw command and
// the tool before anything is encoded (the encoder below builds what it is given).
TrpBarCodeCheck CheckBarCodeData(TrpBarCodeType type, const QString& data, bool calcCheckDigit);

// modulePixels: the narrow module in device pixels along the code (not rounded).
TrpBarCodePatterns BuildBarCodePatterns(const QString& data, const TrpBarCodeOptions& options, double modulePixels);

// ---- Check digits (digits in, the digit out; '\0' when the text is not all digits) ----
// UPC and EAN: weights 3 and 1 from the rightmost digit, the digit completing a multiple of 10.
QChar Mod10CheckDigit(const QString& digits);
// MSI: every second digit from the rightmost doubled (9 taken from two-digit products).
QChar MsiCheckDigit(const QString& digits);
// POSTNET: the digit completing the digit sum to a multiple of 10.
QChar PostnetCheckDigit(const QString& digits);
// The UPC-A number (11 digits) a UPC-E number of 6 digits stands for; empty when not 6 digits.
QString ExpandUpcE(const QString& digits);

// ---- Code 128 ----
struct TrpCode128Symbols {
    std::vector<int> Values; // start, data symbols, check symbol (not the stop)
    bool CodeOK = true;
    int Message = 0;
    QString MessageCharacter;
};
TrpCode128Symbols EncodeCode128(const QString& data);
// The data rewritten with the START and CODE characters that make it shortest.
QString AutoEncodeCode128(const QString& data);
// The six element widths of symbol 0-105 ("212222"), or the seven of the stop (106).
const char* Code128Widths(int value);
