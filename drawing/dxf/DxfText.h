#pragma once
// The one reader of DXF text. A DXF file in its text form is a list of pairs: a line holding a
// group code (an integer, padded or not) and a line holding its value. TDxfText reads a whole
// file into memory, splits it into lines (CR, LF or CR LF; a NUL byte reads as a blank) and the
// lines into pairs, each with the number of its code line for messages, and indexes the
// sections by name in the same pass. Both DXF models of the program (the figure import of the
// drawing and the DXF picture) read through it: a cursor over the pairs with push-back and
// marks, numbers with "." whatever the locale, and text values decoded in one place (UTF-8 from
// the 2007 format on, else the code page the header names, cp1252 when it names none, with the
// \U+XXXX escapes).
//
// The binary form of DXF is refused, as is a file that holds no DXF pairs.

#include "OndaError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// One section of the file: the pairs from the one after its name (Begin) up to its "ENDSEC"
// pair (End; the pair count when the file ends first).
struct TDxfSectionSpan {
    QString Name; // upper case
    int Begin = 0;
    int End = 0;
};

class TDxfText {
public:
    // The most bytes a DXF file may have.
    static constexpr qint64 MaxFileBytes = qint64(512) << 20;

    // The file read whole; EOndaError with the reason when it cannot be read, is too large, is
    // binary DXF or holds no DXF.
    static TDxfText FromFile(const QString& path);
    // The same from bytes in memory.
    explicit TDxfText(QByteArray bytes);

    // ---- the pairs ------------------------------------------------------------------------------
    int PairCount() const { return static_cast<int>(FPairs.size()); }
    int CodeAt(int index) const { return FPairs[size_t(index)].Code; }
    int LineAt(int index) const { return FPairs[size_t(index)].Line; }
    // The value line as it stands (untrimmed).
    QByteArrayView RawAt(int index) const;
    // The value trimmed of blanks at both ends.
    QByteArrayView TrimmedAt(int index) const;
    // The value decoded as text (trailing blanks kept, as the line holds them).
    QString TextAt(int index) const { return DecodeText(RawAt(index)); }
    // Why reading ended before the end of the file (a line that is no group code, a value line
    // missing at the end); empty when every line was read.
    const QString& StopReason() const { return FStopReason; }
    // Lines in the file.
    int LineCount() const { return FLineCount; }

    // ---- the cursor -----------------------------------------------------------------------------
    // Next moves to the following pair (false at the end, where the code reads -2); PushBack
    // makes the next Next stay on the current pair. A mark is a position to return to.
    bool Next();
    void PushBack() { FPushedBack = true; }
    int Mark() const { return FPushedBack ? FPosition - 1 : FPosition; }
    void ReturnToMark(int mark);
    // The pair the cursor stands on: code -2 before the first Next and after the end.
    int Code() const { return Valid() ? FPairs[size_t(FPosition - 1)].Code : -2; }
    int Line() const { return Valid() ? FPairs[size_t(FPosition - 1)].Line : FLineCount; }
    QByteArrayView Raw() const { return Valid() ? RawAt(FPosition - 1) : QByteArrayView(); }
    QByteArrayView Trimmed() const { return Valid() ? TrimmedAt(FPosition - 1) : QByteArrayView(); }
    QString Text() const { return Valid() ? TextAt(FPosition - 1) : QString(); }
    // The trimmed value compared with an ASCII word (exactly, or ignoring case).
    bool Is(const char* word) const { return Trimmed() == QByteArrayView(word); }
    bool IsNoCase(const char* word) const;
    // Index of the current pair, -1 when none.
    int Index() const { return Valid() ? FPosition - 1 : -1; }

    // ---- numbers --------------------------------------------------------------------------------
    // The trimmed value as a number with "." as decimal point; false when it is none.
    static bool ToDouble(QByteArrayView value, double& result);
    static bool ToInteger(QByteArrayView value, int64_t& result);

    // ---- sections and header --------------------------------------------------------------------
    const std::vector<TDxfSectionSpan>& Sections() const { return FSections; }
    // The first section of that name (upper case), nullptr when the file has none.
    const TDxfSectionSpan* FindSection(const QString& name) const;
    // $ACADVER ("AC1009" for R12, "AC1015" for 2000, "AC1021" for 2007...), empty when absent.
    const QString& Version() const { return FVersion; }
    // $DWGCODEPAGE as the header names it, empty when absent.
    const QString& CodePage() const { return FCodePage; }
    // The text values are UTF-8 (the 2007 format or later).
    bool Utf8() const { return FUtf8; }
    // The name of the encoding the texts are decoded with ("UTF-8", "windows-1252"...).
    QString EncodingName() const;

    // Text of this file's encoding -> QString, \U+XXXX escapes resolved.
    QString DecodeText(QByteArrayView raw) const;
    // The \U+XXXX escapes of a text resolved (other backslashes stay).
    static QString ResolveUnicodeEscapes(const QString& text);

private:
    struct TPairEntry {
        int32_t Code;
        int32_t Line;
        uint32_t Offset;
        uint32_t Length;
    };
    bool Valid() const { return FPosition > 0 && FPosition <= PairCount(); }
    void Split();
    void IndexSections();
    void ReadHeaderVariables();

    QByteArray FBytes;
    std::vector<TPairEntry> FPairs;
    std::vector<TDxfSectionSpan> FSections;
    QString FStopReason;
    QString FVersion;
    QString FCodePage;
    QString FDecoderName; // empty: cp1252
    bool FUtf8 = false;
    int FLineCount = 0;
    int FPosition = 0; // 1 + index of the current pair; 0 before the first
    bool FPushedBack = false;
};

// The diameter signs U+2300 and U+2205 as U+00D8, the slashed O, which Windows-1252 holds: the
// texts of figures are stored in that code page, where the signs of their own would be saved as
// "?".
QString DiameterToCp1252(QString text);

// The special characters of DXF texts: "%%c" and the diameter signs become the diameter as
// U+00D8 (DiameterToCp1252), "%%d" the degree sign, "%%p" the plus-minus sign and "%%%" a
// percent sign (letters in either case).
QString DecodeDxfSpecialCharacters(const QString& text);

// What the format codes of a DXF text chose: the font code's name, bold and italic fields, and
// the underline code.
struct TDxfTextFormat {
    QString FontName;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

// A TEXT or MTEXT value as shown: braces dropped, format codes applied (the font code) or
// removed, "\P" a line break (CR LF), "\~" a space, "\\", "\{" and "\}" the character, "\S" a
// stacked fraction as "a/b", "\M+" and four hexadecimal digits the code page's characters, then
// the special characters (DecodeDxfSpecialCharacters). format may be nullptr.
QString DecodeDxfFormattedText(const QString& raw, TDxfTextFormat* format = nullptr);

// The lines of a decoded MTEXT: a leading format code the decoding left (up to its ";") is
// dropped, the rest split at its line breaks.
QStringList DxfMTextLines(const QString& decoded);

// The value of a hexadecimal digit, -1 for another character.
int DxfHexDigit(QChar c);

// Progress of long work: (position, total).
using TDxfProgressSink = std::function<void(int position, int total)>;
