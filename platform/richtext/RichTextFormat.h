#pragma once
// How rich text is kept in a QTextDocument: the character and paragraph attributes that Qt's
// own formats cannot hold live in user properties of those formats, so that the RTF reader,
// the RTF writer and the rich-edit model agree on one place for each.

#include <QTextFormat>
#include <cstdint>
#include <vector>

class QTextBlock;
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
// A picture among the object groups: its size on the page in twips and its kind.
inline constexpr int PictureWidth = QTextFormat::UserProperty + 14;  // int, twips
inline constexpr int PictureHeight = QTextFormat::UserProperty + 15; // int, twips
inline constexpr int PictureKind = QTextFormat::UserProperty + 16;   // int, TPictureKind
// Block format.
inline constexpr int Numbering = QTextFormat::UserProperty + 20;      // int, 0 none .. 4 upper-case letters
inline constexpr int NumberingStart = QTextFormat::UserProperty + 21; // int, 16-bit
// Indents and spacing in twips (1440 an inch), as the RTF gives them: left, right and first-line
// indent (the first relative to the left), space before and after, and the line spacing (\sl:
// at least that much when positive, exactly its magnitude when negative; with LineMultiple a
// multiple of single spacing in 240ths).
inline constexpr int LeftIndent = QTextFormat::UserProperty + 22;
inline constexpr int RightIndent = QTextFormat::UserProperty + 23;
inline constexpr int FirstIndent = QTextFormat::UserProperty + 24;
inline constexpr int SpaceBefore = QTextFormat::UserProperty + 25;
inline constexpr int SpaceAfter = QTextFormat::UserProperty + 26;
inline constexpr int LineSpacing = QTextFormat::UserProperty + 27;
inline constexpr int LineMultiple = QTextFormat::UserProperty + 28; // bool
// QString, the tab stops: "position kind leader" triples separated by ";" (see TTabStop).
inline constexpr int TabStops = QTextFormat::UserProperty + 29;
// QString, the number or bullet of a list item as the RTF wrote it (a tab usually follows).
inline constexpr int ListText = QTextFormat::UserProperty + 30;
inline constexpr int DefaultTab = QTextFormat::UserProperty + 31; // int, twips between default stops
// Table cells: the paragraphs of a cell carry the row they belong to (a number unique in the
// document), the cell's index in the row, its left and right edges and the gap inside them
// (twips from the text's left edge), its borders (TCellBorder bits) and shading (QRgb), the
// nesting level; the cell's last paragraph carries CellEnd.
inline constexpr int TableRow = QTextFormat::UserProperty + 32;
inline constexpr int TableCell = QTextFormat::UserProperty + 33;
inline constexpr int CellLeft = QTextFormat::UserProperty + 34;
inline constexpr int CellRight = QTextFormat::UserProperty + 35;
inline constexpr int CellGap = QTextFormat::UserProperty + 36;
inline constexpr int CellBorders = QTextFormat::UserProperty + 37;
inline constexpr int CellShading = QTextFormat::UserProperty + 38;
inline constexpr int CellEnd = QTextFormat::UserProperty + 39;
inline constexpr int TableLevel = QTextFormat::UserProperty + 40;
// A table nested in a cell (level 2): its paragraphs carry, besides the outer cell's, the nested
// row, the nested cell and its edges (twips from the outer cell's text), gap, borders and
// shading; the nested cell's last paragraph carries NestCellEnd. Deeper tables stack inside
// their level-2 cell.
inline constexpr int NestRow = QTextFormat::UserProperty + 41;
inline constexpr int NestCell = QTextFormat::UserProperty + 42;
inline constexpr int NestLeft = QTextFormat::UserProperty + 43;
inline constexpr int NestRight = QTextFormat::UserProperty + 44;
inline constexpr int NestGap = QTextFormat::UserProperty + 45;
inline constexpr int NestBorders = QTextFormat::UserProperty + 46;
inline constexpr int NestShading = QTextFormat::UserProperty + 47;
inline constexpr int NestCellEnd = QTextFormat::UserProperty + 48;
// The document's default font (the RTF's \\deff), carried by every paragraph read: its name,
// character set and pitch. Written back, it is the font numbered first.
inline constexpr int DefaultFontName = QTextFormat::UserProperty + 49;    // QString
inline constexpr int DefaultFontCharset = QTextFormat::UserProperty + 50; // int
inline constexpr int DefaultFontPitch = QTextFormat::UserProperty + 51;   // int
// The font a list item's number was written in (the RTF's \\listtext group's): its name (empty:
// the item's text's), character set and pitch. An item without it has its number in its text's
// font.
inline constexpr int ListFontName = QTextFormat::UserProperty + 52;    // QString
inline constexpr int ListFontCharset = QTextFormat::UserProperty + 53; // int
inline constexpr int ListFontPitch = QTextFormat::UserProperty + 54;   // int
} // namespace RichProp

// The properties that place the cells of one table level.
struct TTableKeys {
    int Row, Cell, Left, Right, Gap, Borders, Shading, End;
};
inline constexpr TTableKeys OuterTableKeys{RichProp::TableRow,  RichProp::TableCell,   RichProp::CellLeft,
                                           RichProp::CellRight, RichProp::CellGap,     RichProp::CellBorders,
                                           RichProp::CellShading, RichProp::CellEnd};
inline constexpr TTableKeys NestedTableKeys{RichProp::NestRow,   RichProp::NestCell,    RichProp::NestLeft,
                                            RichProp::NestRight, RichProp::NestGap,     RichProp::NestBorders,
                                            RichProp::NestShading, RichProp::NestCellEnd};

enum TPictureKind : int { pkOther = 0, pkPng = 1, pkJpeg = 2, pkEmf = 3, pkWmf = 4 };
enum TCellBorder : int { cbLeft = 1, cbTop = 2, cbRight = 4, cbBottom = 8 };

// The most cells a table row holds.
inline constexpr int MaxTableCells = 63;

// A tab stop: its position in twips from the paragraph's left edge, its alignment and leader.
struct TTabStop {
    enum TKind : int { Left = 0, Right = 1, Center = 2, Decimal = 3 };
    enum TLeader : int { None = 0, Dots = 1, Hyphens = 2, Underline = 3 };
    int Position = 0;
    int Kind = Left;
    int Leader = None;
    bool operator==(const TTabStop&) const = default;
};
QString EncodeTabStops(const std::vector<TTabStop>& stops);
std::vector<TTabStop> DecodeTabStops(const QString& text);

// The numbering kinds of a paragraph.
enum TNumbering : int { nbNone = 0, nbBullets = 1, nbNumbers = 2, nbLowerCase = 3, nbUpperCase = 4 };

// Gives text a font of an RTF font table: its name (an empty one leaves the family as it is),
// character set and pitch.
void SetRichFont(QTextCharFormat& format, const QString& name, int charset, int pitch);

// Whether text shows anything that RTF keeps: characters other than object marks and control
// characters (a tab and a line break are kept).
bool HasKeptText(const QString& text);

// Whether a run of text is one a list item's number takes its format from: it shows something
// RTF keeps, and is neither hidden nor an object.
bool IsVisibleText(const QTextCharFormat& format, const QString& text);

// The format a list item's number is shown and written in: that of the item's first visible
// text (hidden text, objects and text RTF keeps nothing of are passed over; an item without
// any has the document's default format), in the number's own font when it has one.
QTextCharFormat ListNumberFormat(const QTextBlock& block);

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
