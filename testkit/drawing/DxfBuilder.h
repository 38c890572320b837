/*
 * Appends lines of code and value to one byte buffer. The typed Pair overloads turn their value
 * into text and end in the QByteArray one, which does the padding and line ends; sections, headers
 * and lines are chains of such pairs. Nothing checks the nesting, so the caller closes each
 * section it opens and calls Eof last.
 */
#pragma once
// Writes DXF text for the tests: pairs of a group code (right-aligned in three characters, as
// DXF writers pad them, unless told otherwise) and a value, with the line end chosen.

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <utility>

class TDxfBuilder {
public:
    explicit TDxfBuilder(QByteArray eol = "\r\n", bool padCodes = true)
        : FEol(std::move(eol)), FPad(padCodes) {}

    TDxfBuilder& Pair(int code, const QByteArray& value) {
        QByteArray c = QByteArray::number(code);
        // Code 0 gets two spaces in front and 62 gets one; a code of three or more digits stays as
        // it is.
        if (FPad)
            while (c.size() < 3)
                c.prepend(' ');
        FBytes += c + FEol + value + FEol;
        return *this;
    }
    TDxfBuilder& Pair(int code, const char* value) { return Pair(code, QByteArray(value)); }
    // Twelve significant digits: 0.0 is written as 0, while 1e12 already takes the exponent form
    // 1e+12.
    TDxfBuilder& Pair(int code, double value) { return Pair(code, QByteArray::number(value, 'g', 12)); }
    TDxfBuilder& Pair(int code, int value) { return Pair(code, QByteArray::number(value)); }
    TDxfBuilder& Pairs(std::initializer_list<std::pair<int, const char*>> pairs) {
        for (const auto& [code, value] : pairs)
            Pair(code, value);
        return *this;
    }
    TDxfBuilder& Section(const char* name) { return Pair(0, "SECTION").Pair(2, name); }
    TDxfBuilder& EndSection() { return Pair(0, "ENDSEC"); }
    TDxfBuilder& Eof() { return Pair(0, "EOF"); }
    // $ACADVER and $EXTMIN/$EXTMAX in a HEADER section.
    TDxfBuilder& Header(const char* version, double minX, double minY, double maxX, double maxY,
                        const char* codePage = nullptr) {
        Section("HEADER").Pair(9, "$ACADVER").Pair(1, version);
        if (codePage) Pair(9, "$DWGCODEPAGE").Pair(3, codePage);
        Pair(9, "$EXTMIN").Pair(10, minX).Pair(20, minY).Pair(30, 0.0);
        Pair(9, "$EXTMAX").Pair(10, maxX).Pair(20, maxY).Pair(30, 0.0);
        return EndSection();
    }
    // In DXF colour 256 means "by layer", so by default the line takes its layer's colour.
    TDxfBuilder& Line(const char* layer, double x1, double y1, double x2, double y2, int colour = 256) {
        Pair(0, "LINE").Pair(8, layer).Pair(62, colour);
        return Pair(10, x1).Pair(20, y1).Pair(30, 0.0).Pair(11, x2).Pair(21, y2).Pair(31, 0.0);
    }
    // Bypasses padding and line ends, so malformed text can be written too.
    TDxfBuilder& Raw(const QByteArray& bytes) {
        FBytes += bytes;
        return *this;
    }
    // Refers to the builder's own buffer: copy it if it must outlive the builder.
    const QByteArray& Bytes() const { return FBytes; }

private:
    QByteArray FEol;
    bool FPad;
    QByteArray FBytes;
};
