#pragma once
// How rich text is kept in a QTextDocument: the character and paragraph attributes that Qt's
// own formats cannot hold live in user properties of those formats, so that the RTF reader,
// the RTF writer and the rich-edit model agree on one place for each.

#include <QTextFormat>
#include <cstdint>

class QTextDocument;

namespace RichProp {
// Character format.
inline constexpr int UnderlineType = QTextFormat::UserProperty + 1; // int, 0 none, 1 single ...
inline constexpr int Offset = QTextFormat::UserProperty + 2;        // double, points up (+) or down
inline constexpr int Kerning = QTextFormat::UserProperty + 3;       // double, points
inline constexpr int Language = QTextFormat::UserProperty + 4;      // int, locale identifier
inline constexpr int Hidden = QTextFormat::UserProperty + 5;        // bool
inline constexpr int Outline = QTextFormat::UserProperty + 6;       // bool
inline constexpr int Shadow = QTextFormat::UserProperty + 7;        // bool
inline constexpr int Emboss = QTextFormat::UserProperty + 8;        // bool
inline constexpr int Imprint = QTextFormat::UserProperty + 9;       // bool
inline constexpr int Animation = QTextFormat::UserProperty + 10;    // int
inline constexpr int Charset = QTextFormat::UserProperty + 11;      // int, the font's character set
inline constexpr int Pitch = QTextFormat::UserProperty + 12;        // int, 0 default, 1 fixed, 2 variable
inline constexpr int ObjectGroup = QTextFormat::UserProperty + 13;  // QByteArray, an embedded RTF group
// Block format.
inline constexpr int Numbering = QTextFormat::UserProperty + 20;      // int, 0 none .. 4 upper-case letters
inline constexpr int NumberingStart = QTextFormat::UserProperty + 21; // int, 16-bit
} // namespace RichProp

// The numbering kinds of a paragraph.
enum TNumbering : int { nbNone = 0, nbBullets = 1, nbNumbers = 2, nbLowerCase = 3, nbUpperCase = 4 };

// Underline types: 1 single, 2 words, 3 double, 4 dotted, 5 dash, 6 dash-dot, 7 dash-dot-dot,
// 8 wave, 9 thick. Sets the type and the Qt underline style that shows it.
void SetUnderlineType(QTextCharFormat& format, int type);
int UnderlineTypeOf(const QTextCharFormat& format);

// The lists Qt shows follow the paragraphs' numbering properties: runs of paragraphs with the
// same numbering kind and start become one list each.
void RefreshLists(QTextDocument& document);

// Removes the text marked hidden (RTF \v), as a view of the content shows it: the rendering
// of a rich-text figure works on a copy of its document with this done.
void RemoveHiddenText(QTextDocument& document);

// The code page of a font character set (0 when the set has none: the document's own).
int CodePageOfCharset(int charset);
