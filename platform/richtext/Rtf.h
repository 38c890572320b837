#pragma once
// Our own reader and writer of RTF, for the subset that rich-text figures, drawing files and
// the clipboard carry: the font and colour tables, the character attributes (bold, italic,
// underline types, strike-out, colours, font, size, sub- and superscript, offset, spacing,
// kerning, language, small and all capitals, hidden, outline, shadow, emboss, imprint,
// animation), paragraph alignment, bullets and numbered lists with their start number,
// hyperlink fields, \u and \'hh characters (in the code page of the character set of their
// font, a font's name in that of the font it names), the special spaces, line breaks, and
// section, page and column breaks as paragraph ends. Unknown control words are passed over,
// unknown destinations skipped; embedded objects and pictures are kept as opaque groups and
// written back unchanged.
//
// Reading is bounded: the text's size, the nesting of groups, the number of fonts and colours.
// What breaks a bound, or text that is not RTF, raises ERtfError with the reason and leaves the
// document as it was.

#include "OndaError.h"

#include <QByteArray>

class QTextDocument;

class ERtfError : public EOndaError {
public:
    using EOndaError::EOndaError;
};

namespace RtfLimits {
inline constexpr qsizetype MaxBytes = 32 * 1024 * 1024;
inline constexpr int MaxDepth = 256;
inline constexpr int MaxFonts = 4096;
inline constexpr int MaxColors = 4096;
} // namespace RtfLimits

// Whether the bytes begin as RTF does ("{\rtf", after blanks).
bool LooksLikeRtf(const QByteArray& bytes);

struct TRtfReadOptions {
    // Only the text and its paragraphs: every attribute is passed over.
    bool PlainText = false;
};

// Replaces the document's content with the RTF's.
void ReadRtf(const QByteArray& rtf, QTextDocument& document, const TRtfReadOptions& options = {});

struct TRtfWriteOptions {
    // Embedded objects and pictures are left out.
    bool WithObjects = true;
    // Only the text and its paragraphs, no attributes.
    bool PlainText = false;
};

// The document as RTF (the code page 1252 for 8-bit characters, \u for the rest).
QByteArray WriteRtf(const QTextDocument& document, const TRtfWriteOptions& options = {});
