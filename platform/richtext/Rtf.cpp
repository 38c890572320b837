#include "Rtf.h"

#include "CodePages.h"
#include "Cp1252.h"
#include "RichTextFormat.h"
#include "RtfKeywords.h"
#include "RtfPicture.h"

#include <QColor>
#include <QMap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

bool LooksLikeRtf(const QByteArray& bytes) {
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

namespace {

// ---- Reading -------------------------------------------------------------------------------

enum class TDest {
    Text,
    Skip,
    FontTable,
    ColorTable,
    Field,
    FieldInst,
    FieldResult,
    ListProps,
    ListText,
    ListTable,
    LevelText,
    ListOverrides,
    // The definition of a nested table's row.
    NestProps
};

struct TFontEntry {
    QString Name;
    int Charset = 0;
    int Pitch = 0;
};

struct TRun {
    QString Text;
    QTextCharFormat Format;
};

struct TParagraph {
    QTextBlockFormat Format;
    std::vector<TRun> Runs;
};

// The paragraph properties besides alignment and numbering, as \pard resets them.
struct TParagraphProps {
    int Left = 0, Right = 0, First = 0, Before = 0, After = 0, Line = 0;
    bool Multiple = false;
    std::vector<TTabStop> Tabs;
    int TabKind = TTabStop::Left, TabLeader = TTabStop::None;
    bool InTable = false;
    int Level = 0;
    // The list (\\ls) and its level (\\ilvl) when the paragraph is an item of the list table's.
    int List = 0, ListLevel = 0;
};

// The paragraph's properties as the words before its end set them. A group keeps them as it
// keeps the character format: what a group changes (a \\pard in a list item's number, say) is
// undone when it closes.
struct TParagraphState {
    Qt::Alignment Alignment = Qt::AlignLeft;
    int Numbering = nbNone;
    int NumberingStart = 1;
    TParagraphProps Props;
};

struct TGroupState {
    TDest Dest = TDest::Text;
    QTextCharFormat Format;
    int Uc = 1;
    QString Href;
    qsizetype GroupStart = 0;
    // Nothing but \* read in the group yet.
    bool Fresh = true;
    // The paragraph's properties when the group opened.
    TParagraphState Paragraph;
};

// A level of a list of the list table: its number format (\\levelnfc: 0 decimal, 1 and 2 upper-
// and lower-case Roman, 3 and 4 upper- and lower-case letters, 23 bullet, 255 nothing), its
// start and its text (characters below 9 stand for the number of that level).
struct TListLevel {
    int Format = 0;
    int Start = 1;
    QString Text;
};

// The most lists of a list table, and levels of a list.
constexpr int RtfMaxLists = 1024;
constexpr int RtfMaxListLevels = 9;

QString RtfRoman(int value, bool upper) {
    static const std::pair<int, const char*> parts[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString text;
    value = std::clamp(value, 1, 3999);
    for (const auto& [amount, letters] : parts)
        for (; value >= amount; value -= amount)
            text += QLatin1String(letters);
    return upper ? text.toUpper() : text;
}

QString RtfLetters(int value, bool upper) {
    QString text;
    for (value = std::max(1, value); value > 0; value = (value - 1) / 26)
        text.prepend(QChar((upper ? 'A' : 'a') + (value - 1) % 26));
    return text;
}

QString RtfNumberText(int format, int value) {
    switch (format) {
    case 1:
        return RtfRoman(value, true);
    case 2:
        return RtfRoman(value, false);
    case 3:
        return RtfLetters(value, true);
    case 4:
        return RtfLetters(value, false);
    case 23:
    case 255:
        return {};
    default:
        return QString::number(value);
    }
}

// A cell of the row definition (\trowd ... \cellx).
struct TCellDef {
    int Right = 0;
    int Borders = 0;
    std::optional<QRgb> Shading;
};

// The most tab stops a paragraph keeps, and the furthest any length reaches (in twips).
constexpr int RtfMaxTabStops = 64;
constexpr int RtfMaxTwips = 31680 * 4;

int RtfTwips(int value) {
    return std::clamp(value, -RtfMaxTwips, RtfMaxTwips);
}

// The most characters of a font's name that the font table keeps.
constexpr int RtfMaxFontName = 256;

// A font's name as the font table keeps it: without control characters, line breaks and
// objects (no name holds them, and the writer leaves them out), to its first ";" (which ends a
// name), without blanks at its ends, at most RtfMaxFontName characters. Written back, it reads
// as it is.
QString RtfFontName(const QString& name) {
    QString kept;
    kept.reserve(std::min<qsizetype>(name.size(), RtfMaxFontName));
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == ';') break;
        if (u < 0x20 || u == 0x2028 || u == 0x2029 || c == QChar::ObjectReplacementCharacter) continue;
        kept += c;
    }
    return kept.trimmed().left(RtfMaxFontName).trimmed();
}

// Whether text is in the Symbol font, whose byte b7 list texts write for a bullet.
bool IsSymbolFont(const QTextCharFormat& format) {
    return format.fontFamilies().toStringList().contains(QStringLiteral("Symbol"));
}

// Destinations whose text goes into the document.
bool IsDocumentText(TDest dest) {
    return dest == TDest::Text || dest == TDest::Field || dest == TDest::FieldResult;
}

class TRtfReader {
public:
    TRtfReader(const QByteArray& in, const TRtfReadOptions& options) : FIn(in), FOptions(options) {}

    std::vector<TParagraph> Read() {
        if (FIn.size() > RtfLimits::MaxBytes) throw ERtfError(QStringLiteral("The RTF text is too long"));
        if (!LooksLikeRtf(FIn)) throw ERtfError(QStringLiteral("The text is not RTF"));
        while (FPos < FIn.size()) {
            const char c = FIn[FPos];
            if (c == '{') {
                FlushBytes();
                if (int(FStack.size()) >= RtfLimits::MaxDepth)
                    throw ERtfError(QStringLiteral("The RTF groups are nested too deeply"));
                // A group inside ends the freshness of the one around it.
                if (!FStack.empty()) Top().Fresh = false;
                TGroupState state = FStack.empty() ? TGroupState() : FStack.back();
                state.GroupStart = FPos;
                state.Fresh = true;
                state.Paragraph = TParagraphState{FAlignment, FNumbering, FNumberingStart, FPara};
                FStack.push_back(state);
                FStar = false;
                FSkip = 0;
                ++FPos;
            } else if (c == '}') {
                FlushBytes();
                ++FPos;
                EndGroup();
                if (FStack.empty()) break;
            } else if (c == '\\') {
                ++FPos;
                Control();
            } else if (c == '\r' || c == '\n' || c == 0) {
                ++FPos;
            } else {
                ++FPos;
                if (FStack.empty()) continue;
                if (uint8_t(c) >= 0x80) {
                    Byte(uint8_t(c));
                } else {
                    FlushBytes();
                    Char(QChar(QLatin1Char(c)));
                }
            }
        }
        FlushBytes();
        if (!FSawRtf) throw ERtfError(QStringLiteral("The text is not RTF"));
        if (FStack.size() > 0 && FStack.back().Dest == TDest::FontTable) CommitFont();
        // A document that ends with a table row has no paragraph after it.
        // The paragraph the end of the text closes is no item of a list table when it is empty.
        if (FParagraph.Runs.empty()) FPara.List = 0;
        if (!(FLastWasRowEnd && FParagraph.Runs.empty())) EndParagraph();
        CloseRow();
        return std::move(FParagraphs);
    }

    // The distance between default tab stops, in twips.
    int DefaultTab() const { return FDefaultTab; }

private:
    TGroupState& Top() { return FStack.back(); }

    void EndGroup() {
        if (FStack.empty()) return;
        const TDest dest = Top().Dest;
        if (dest == TDest::FontTable) {
            CommitFont();
            // Text before any \\f is in the default font, which the table has named now.
            if (!FOptions.PlainText)
                for (TGroupState& state : FStack)
                    if (!state.Format.hasProperty(QTextFormat::FontFamilies))
                        SetFont(state.Format, FDefaultFont);
        }
        // The paragraph's properties as they were before the group; the last paragraph of the
        // text keeps those the outermost group gave it.
        const int numberingStart = FNumberingStart;
        if (FStack.size() > 1) {
            const TParagraphState& outer = Top().Paragraph;
            FAlignment = outer.Alignment;
            FNumbering = outer.Numbering;
            FNumberingStart = outer.NumberingStart;
            FPara = outer.Props;
        }
        FStack.pop_back();
        FStar = false;
        FSkip = 0;
        // A paragraph's numbering group numbers the paragraph it stands in.
        if (dest == TDest::ListProps) {
            if (FListKind >= 0) FNumbering = FListKind;
            FNumberingStart = numberingStart;
        }
        // The outer row's definition again, after a nested row's.
        if (FOuterRow && FStack.size() < FNestPropsDepth) {
            FRowCells = std::move(FOuterRow->Cells);
            FCellDef = FOuterRow->Cell;
            FRowLeft = FOuterRow->Left;
            FRowGap = FOuterRow->Gap;
            FOuterRow.reset();
        }
    }

    // A control word or symbol; the backslash is read.
    void Control() {
        if (FPos >= FIn.size()) return;
        const char c = FIn[FPos];
        if (IsRtfLetter(c)) {
            const TRtfControlWord word = ScanRtfControlWord(FIn, FPos);
            if (FStack.empty()) return;
            const TRtfKeyword& keyword = FindRtfKeyword(word.Name);
            if (keyword.Word != TRtfWord::Bin) FlushBytes();
            Word(keyword, word.HasParam, word.Param);
            return;
        }
        ++FPos;
        if (FStack.empty()) return;
        if (c == '\'') {
            int value = 0;
            for (int k = 0; k < 2; ++k) {
                const char h = FPos < FIn.size() ? FIn[FPos] : 0;
                const int digit = (h >= '0' && h <= '9')   ? h - '0'
                                  : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                  : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                           : -1;
                if (digit < 0) break;
                value = value * 16 + digit;
                ++FPos;
            }
            Byte(uint8_t(value));
            return;
        }
        FlushBytes();
        switch (c) {
        case '\\':
        case '{':
        case '}':
            Char(QChar(QLatin1Char(c)));
            break;
        case '~':
            Char(QChar(0x00A0));
            break;
        case '-':
            Char(QChar(0x00AD));
            break;
        case '_':
            Char(QChar(0x2011));
            break;
        case '*':
            FStar = true;
            break;
        case '\r':
        case '\n':
            Word(FindRtfKeyword("par"), false, 0);
            break;
        default:
            break;
        }
    }

    bool Skipping() {
        if (FSkip > 0) {
            --FSkip;
            return true;
        }
        return false;
    }

    void Word(const TRtfKeyword& keyword, bool hasParam, int param) {
        const TRtfWord word = keyword.Word;
        TGroupState& top = Top();
        if (word == TRtfWord::Bin) {
            FlushBytes();
            FPos += RtfBinaryCount(FIn, FPos, param);
            return;
        }
        if (top.Dest == TDest::Skip) return;
        if (Skipping()) return;
        const bool star = FStar;
        FStar = false;
        const bool fresh = std::exchange(top.Fresh, false);
        switch (word) {
        case TRtfWord::Rtf:
            FSawRtf = true;
            return;
        case TRtfWord::Object:
        case TRtfWord::Pict:
            // Kept whole when it opens its group; elsewhere its group is no text.
            if (fresh)
                CaptureGroup(word == TRtfWord::Pict);
            else
                top.Dest = TDest::Skip;
            return;
        default:
            break;
        }
        if (word == TRtfWord::SkippedDestination || (star && !keyword.StarDestination)) {
            top.Dest = TDest::Skip;
            return;
        }
        if (DestinationWord(word, top)) return;
        switch (top.Dest) {
        case TDest::FontTable:
            // \u characters of a name are read as any text's (the writer writes so what the
            // code page of the font table does not hold).
            if (word == TRtfWord::U || word == TRtfWord::Uc) break;
            FontWord(word, param);
            return;
        case TDest::ColorTable:
            if (word == TRtfWord::Red)
                FColor.R = std::clamp(param, 0, 255);
            else if (word == TRtfWord::Green)
                FColor.G = std::clamp(param, 0, 255);
            else if (word == TRtfWord::Blue)
                FColor.B = std::clamp(param, 0, 255);
            FColor.Set = true;
            return;
        case TDest::ListProps:
            ListWord(word, param);
            return;
        case TDest::ListTable:
        case TDest::LevelText:
            // \u characters of a level text are read as any text's.
            if (word == TRtfWord::U || word == TRtfWord::Uc) break;
            ListTableWord(word, param);
            return;
        case TDest::ListOverrides:
            if (word == TRtfWord::Listid)
                FOverrideList = param;
            else if (word == TRtfWord::Ls && FListIds.size() < RtfMaxLists)
                FListIds[param] = FOverrideList;
            return;
        default:
            break;
        }
        if (DocumentWord(word, top, param)) return;
        if (ParagraphWord(word, hasParam, param)) return;
        if (!FOptions.PlainText) CharacterWord(word, hasParam, param);
    }

    // Words that open a destination of their own. False for other words.
    bool DestinationWord(TRtfWord word, TGroupState& top) {
        switch (word) {
        case TRtfWord::Fonttbl:
            top.Dest = TDest::FontTable;
            FFontIndex = -1;
            return true;
        case TRtfWord::Colortbl:
            top.Dest = TDest::ColorTable;
            FColor = {};
            return true;
        case TRtfWord::Field:
            top.Dest = TDest::Field;
            FFieldInst.clear();
            return true;
        case TRtfWord::Fldinst:
            top.Dest = TDest::FieldInst;
            return true;
        case TRtfWord::Fldrslt: {
            top.Dest = TDest::FieldResult;
            static const QRegularExpression link(QStringLiteral("^\\s*HYPERLINK\\s+(?:\"([^\"]*)\"|(\\S+))"),
                                                 QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = link.match(FFieldInst);
            if (m.hasMatch()) top.Href = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
            return true;
        }
        case TRtfWord::Pn:
            top.Dest = TDest::ListProps;
            FListKind = -1;
            return true;
        case TRtfWord::Listtable:
            top.Dest = TDest::ListTable;
            return true;
        case TRtfWord::Listoverridetable:
            top.Dest = TDest::ListOverrides;
            return true;
        case TRtfWord::Nesttableprops:
            // The nested row's definition is read as a row's; the outer row's is kept aside.
            if (!FOuterRow) {
                FOuterRow = TRowDefinition{FRowCells, FCellDef, FRowLeft, FRowGap};
                FNestPropsDepth = FStack.size();
            }
            top.Dest = TDest::NestProps;
            return true;
        case TRtfWord::Nestrow:
            CloseNestRow(top.Dest == TDest::NestProps);
            return true;
        case TRtfWord::Listtext:
        case TRtfWord::Pntext:
            top.Dest = TDest::ListText;
            FListText.clear();
            FListFont.reset();
            return true;
        default:
            return false;
        }
    }

    // Characters, paragraph and cell ends, alignment and the document's settings. False for
    // other words.
    bool DocumentWord(TRtfWord word, TGroupState& top, int param) {
        switch (word) {
        case TRtfWord::U:
            Char(QChar(char16_t(param & 0xFFFF)));
            FSkip = top.Uc;
            return true;
        case TRtfWord::Uc:
            top.Uc = std::clamp(param, 0, 16);
            return true;
        case TRtfWord::Ansicpg:
            FAnsiCodePage = param;
            return true;
        case TRtfWord::Deff:
            FDefaultFont = param;
            return true;
        case TRtfWord::Par:
        // A section, page or column break ends the paragraph: the text after it begins a new
        // one (there are no pages or columns to break to).
        case TRtfWord::Sect:
        case TRtfWord::Page:
        case TRtfWord::Column:
            EndParagraph();
            return true;
        case TRtfWord::Nestcell: {
            // Deeper tables stack in their level-2 cell.
            const bool nested = FPara.Level == 2;
            EndParagraph(false, nested);
            if (nested && ++FNestCellIndex > MaxTableCells)
                throw ERtfError(
                    QStringLiteral("The RTF table has a row of more than %1 cells").arg(MaxTableCells));
            return true;
        }
        case TRtfWord::Pard:
            FAlignment = Qt::AlignLeft;
            FNumbering = nbNone;
            FNumberingStart = 1;
            FPara = TParagraphProps();
            // A paragraph begins after the row: the document does not end with the row.
            FLastWasRowEnd = false;
            return true;
        case TRtfWord::Cell:
            EndParagraph(true);
            if (++FCellIndex > MaxTableCells)
                throw ERtfError(
                    QStringLiteral("The RTF table has a row of more than %1 cells").arg(MaxTableCells));
            return true;
        case TRtfWord::Row:
            // Text after the row's last cell stays in that cell.
            if (!FParagraph.Runs.empty()) EndParagraph();
            CloseRow();
            return true;
        case TRtfWord::Line:
        case TRtfWord::Softline:
        case TRtfWord::Lbr:
            Char(QChar(0x2028));
            return true;
        case TRtfWord::Emspace:
            Char(QChar(0x2003));
            return true;
        case TRtfWord::Enspace:
            Char(QChar(0x2002));
            return true;
        case TRtfWord::Qmspace:
            Char(QChar(0x2005));
            return true;
        case TRtfWord::Tab:
            Char(QLatin1Char('\t'));
            return true;
        case TRtfWord::Emdash:
            Char(QChar(0x2014));
            return true;
        case TRtfWord::Endash:
            Char(QChar(0x2013));
            return true;
        case TRtfWord::Bullet:
            Char(QChar(0x2022));
            return true;
        case TRtfWord::Lquote:
            Char(QChar(0x2018));
            return true;
        case TRtfWord::Rquote:
            Char(QChar(0x2019));
            return true;
        case TRtfWord::Ldblquote:
            Char(QChar(0x201C));
            return true;
        case TRtfWord::Rdblquote:
            Char(QChar(0x201D));
            return true;
        case TRtfWord::Ql:
            FAlignment = Qt::AlignLeft;
            return true;
        case TRtfWord::Qr:
            FAlignment = Qt::AlignRight;
            return true;
        case TRtfWord::Qc:
            FAlignment = Qt::AlignHCenter;
            return true;
        case TRtfWord::Qj:
            FAlignment = Qt::AlignJustify;
            return true;
        default:
            return false;
        }
    }

    void CharacterWord(TRtfWord word, bool hasParam, int param) {
        QTextCharFormat& f = Top().Format;
        const bool on = !hasParam || param != 0;
        switch (word) {
        case TRtfWord::Plain:
            f = QTextCharFormat();
            SetFont(f, FDefaultFont);
            break;
        case TRtfWord::B:
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
            break;
        case TRtfWord::I:
            f.setFontItalic(on);
            break;
        case TRtfWord::Strike:
            f.setFontStrikeOut(on);
            break;
        case TRtfWord::Ul:
            SetUnderlineType(f, on ? 1 : 0);
            break;
        case TRtfWord::Ulnone:
            SetUnderlineType(f, 0);
            break;
        case TRtfWord::Ulw:
            SetUnderlineType(f, 2);
            break;
        case TRtfWord::Uldb:
            SetUnderlineType(f, 3);
            break;
        case TRtfWord::Uld:
            SetUnderlineType(f, 4);
            break;
        case TRtfWord::Uldash:
            SetUnderlineType(f, 5);
            break;
        case TRtfWord::Uldashd:
            SetUnderlineType(f, 6);
            break;
        case TRtfWord::Uldashdd:
            SetUnderlineType(f, 7);
            break;
        case TRtfWord::Ulwave:
            SetUnderlineType(f, 8);
            break;
        case TRtfWord::Ulth:
            SetUnderlineType(f, 9);
            break;
        case TRtfWord::Cf:
            if (const std::optional<QColor> c = ColorAt(param))
                f.setForeground(*c);
            else
                f.clearForeground();
            break;
        case TRtfWord::Cb:
        case TRtfWord::Highlight:
            if (const std::optional<QColor> c = ColorAt(param))
                f.setBackground(*c);
            else
                f.clearBackground();
            break;
        case TRtfWord::F:
            SetFont(f, param);
            break;
        case TRtfWord::Fs:
            if (param > 0) f.setFontPointSize(std::min(param, 3276) / 2.0);
            break;
        case TRtfWord::Super:
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
            break;
        case TRtfWord::Sub:
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
            break;
        case TRtfWord::Nosupersub:
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
            break;
        // The offset in half points either way, as far up as down: written back as \\up or
        // \\dn, it reads back as it was.
        case TRtfWord::Up:
            f.setProperty(RichProp::Offset, std::clamp(hasParam ? param : 6, -32767, 32767) / 2.0);
            break;
        case TRtfWord::Dn:
            f.setProperty(RichProp::Offset, -std::clamp(hasParam ? param : 6, -32767, 32767) / 2.0);
            break;
        // The spacing in twips (\\expnd gives quarter points), as far as \\expndtw, which the
        // writer writes, reaches.
        case TRtfWord::Expndtw:
        case TRtfWord::Expnd: {
            const int64_t twips = word == TRtfWord::Expnd ? int64_t(param) * 5 : param;
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(double(std::clamp<int64_t>(twips, -32768, 32767)) / 20.0);
            break;
        }
        case TRtfWord::Kerning:
            f.setProperty(RichProp::Kerning, std::clamp(param, 0, 32767) / 2.0);
            f.setFontKerning(param > 0);
            break;
        case TRtfWord::Lang:
            f.setProperty(RichProp::Language, param & 0xFFFF);
            break;
        case TRtfWord::Scaps:
            f.setFontCapitalization(on ? QFont::SmallCaps : QFont::MixedCase);
            break;
        case TRtfWord::Caps:
            f.setFontCapitalization(on ? QFont::AllUppercase : QFont::MixedCase);
            break;
        case TRtfWord::V:
            f.setProperty(RichProp::Hidden, on);
            break;
        case TRtfWord::Outl:
            f.setProperty(RichProp::Outline, on);
            break;
        case TRtfWord::Shad:
            f.setProperty(RichProp::Shadow, on);
            break;
        case TRtfWord::Embo:
            f.setProperty(RichProp::Emboss, on);
            break;
        case TRtfWord::Impr:
            f.setProperty(RichProp::Imprint, on);
            break;
        case TRtfWord::Animtext:
            f.setProperty(RichProp::Animation, std::clamp(param, 0, 255));
            break;
        default:
            break;
        }
    }

    void FontWord(TRtfWord word, int param) {
        if (word == TRtfWord::F) {
            CommitFont();
            FFontIndex = param;
            FFont = TFontEntry();
        } else if (word == TRtfWord::Fcharset) {
            FFont.Charset = std::clamp(param, 0, 255);
        } else if (word == TRtfWord::Fprq) {
            FFont.Pitch = std::clamp(param, 0, 2);
        }
    }

    // The list table: lists of levels, each list named by its \\listid at its end.
    void ListTableWord(TRtfWord word, int param) {
        if (word == TRtfWord::List) {
            FTableLevels.clear();
        } else if (word == TRtfWord::Listlevel) {
            if (int(FTableLevels.size()) < RtfMaxListLevels) FTableLevels.emplace_back();
        } else if (word == TRtfWord::Listid) {
            if (FLists.size() < RtfMaxLists) FLists[param] = FTableLevels;
        } else if (FTableLevels.empty()) {
            return;
        } else if (word == TRtfWord::Levelnfc || word == TRtfWord::Levelnfcn) {
            FTableLevels.back().Format = param;
        } else if (word == TRtfWord::Levelstartat) {
            FTableLevels.back().Start = std::clamp(param, 0, 32767);
        } else if (word == TRtfWord::Leveltext) {
            Top().Dest = TDest::LevelText;
            FTableLevels.back().Text.clear();
        } else if (word == TRtfWord::Levelnumbers) {
            Top().Dest = TDest::Skip;
        }
    }

    // The text of an item of a list of the list table, its counters moved on; empty when the
    // list or its level is not in the table.
    QString ListTableText(int list, int level) {
        const auto id = FListIds.constFind(list);
        const auto levels = id == FListIds.constEnd() ? FLists.constEnd() : FLists.constFind(*id);
        if (levels == FLists.constEnd() || level < 0 || level >= int(levels->size())) return {};
        // -1: the level has had no item since the level above it had one.
        std::vector<int>& counters = FListCounters[list];
        counters.resize(size_t(RtfMaxListLevels), -1);
        int& counter = counters[size_t(level)];
        counter = counter < 0 ? (*levels)[size_t(level)].Start : counter + 1;
        std::fill(counters.begin() + level + 1, counters.end(), -1);
        const TListLevel& format = (*levels)[size_t(level)];
        // The level text's first character is its length.
        const QString pattern = format.Text.mid(1, format.Text.isEmpty() ? 0 : format.Text.at(0).unicode());
        QString text;
        for (const QChar c : pattern) {
            const int referenced = c.unicode();
            if (referenced < RtfMaxListLevels) {
                if (referenced < int(levels->size()))
                    text +=
                        RtfNumberText((*levels)[size_t(referenced)].Format,
                                      counters[size_t(referenced)] < 0 ? (*levels)[size_t(referenced)].Start
                                                                       : counters[size_t(referenced)]);
            } else if (c.unicode() == 0xF0B7) {
                // The bullet of the Symbol font, as the level text writes it.
                text += QChar(0x2022);
            } else if (c != QLatin1Char(';')) {
                text += c;
            }
        }
        if (text.isEmpty() && format.Format == 23) text = QStringLiteral("\u2022");
        return text.isEmpty() ? text : text + QLatin1Char('\t');
    }

    void ListWord(TRtfWord word, int param) {
        switch (word) {
        case TRtfWord::Pnlvlblt:
            FListKind = nbBullets;
            break;
        case TRtfWord::Pndec:
        case TRtfWord::Pnlcrm:
        case TRtfWord::Pnucrm:
            FListKind = nbNumbers;
            break;
        case TRtfWord::Pnlcltr:
            FListKind = nbLowerCase;
            break;
        case TRtfWord::Pnucltr:
            FListKind = nbUpperCase;
            break;
        case TRtfWord::Pnlvlbody:
        case TRtfWord::Pnlvlcont:
            if (FListKind < 0) FListKind = nbNumbers;
            break;
        case TRtfWord::Pnstart:
            FNumberingStart = std::clamp(param, -32768, 32767);
            break;
        default:
            break;
        }
    }

    void CommitFont() {
        if (FFontIndex < 0) return;
        FFont.Name = RtfFontName(FFont.Name);
        if (!FFonts.contains(FFontIndex) && FFonts.size() >= RtfLimits::MaxFonts)
            throw ERtfError(QStringLiteral("The RTF font table has too many fonts"));
        FFonts.insert(FFontIndex, FFont);
        FFontIndex = -1;
    }

    std::optional<QColor> ColorAt(int index) const {
        if (index < 0 || index >= int(FColors.size())) return std::nullopt;
        return FColors[index];
    }

    void SetFont(QTextCharFormat& f, int index) {
        const auto it = FFonts.constFind(index);
        if (it != FFonts.constEnd()) SetRichFont(f, it->Name, it->Charset, it->Pitch);
    }

    // An 8-bit character, decoded with those next to it in the font's code page.
    void Byte(uint8_t byte) {
        Top().Fresh = false;
        if (Skipping()) return;
        FBytes.append(char(byte));
    }

    void FlushBytes() {
        if (FBytes.isEmpty() || FStack.empty()) {
            FBytes.clear();
            return;
        }
        // A font's name is in the code page of its own character set, the text in its font's.
        const bool fontName = Top().Dest == TDest::FontTable && FFontIndex >= 0;
        int codePage =
            CodePageOfCharset(fontName ? FFont.Charset : Top().Format.intProperty(RichProp::Charset));
        if (codePage == 0) codePage = FAnsiCodePage;
        const QByteArray bytes = std::exchange(FBytes, QByteArray());
        Text(codePage == 1252 || codePage == 0 ? Cp1252::Decode(bytes) : StringToWideCP(bytes, codePage));
    }

    void Char(QChar c) {
        Top().Fresh = false;
        if (Skipping()) return;
        Text(QString(c));
    }

    void Text(const QString& text) {
        TGroupState& top = Top();
        switch (top.Dest) {
        case TDest::FontTable:
            for (QChar c : text) {
                if (c == QLatin1Char(';'))
                    CommitFont();
                else if (FFontIndex >= 0 && FFont.Name.size() < RtfMaxFontName)
                    FFont.Name += c;
            }
            return;
        case TDest::ColorTable:
            for (QChar c : text) {
                if (c != QLatin1Char(';')) continue;
                if (int(FColors.size()) >= RtfLimits::MaxColors)
                    throw ERtfError(QStringLiteral("The RTF colour table has too many colours"));
                FColors.push_back(FColor.Set ? std::optional<QColor>(QColor(FColor.R, FColor.G, FColor.B))
                                             : std::nullopt);
                FColor = {};
            }
            return;
        case TDest::FieldInst:
            if (FFieldInst.size() < 4096) FFieldInst += text;
            return;
        case TDest::LevelText:
            if (!FTableLevels.empty() && FTableLevels.back().Text.size() < 64)
                FTableLevels.back().Text += text.left(64);
            return;
        case TDest::ListText:
            for (QChar c : text) {
                if (FListText.size() >= 64) break;
                if (c.unicode() < 0x20 && c != QLatin1Char('\t')) continue;
                // The number keeps the font it is written in (its first character's).
                if (FListText.isEmpty() && !FOptions.PlainText &&
                    (top.Format.hasProperty(QTextFormat::FontFamilies) || top.Format.hasProperty(RichProp::Charset)))
                    FListFont = TFontEntry{top.Format.fontFamilies().toStringList().value(0),
                                           top.Format.intProperty(RichProp::Charset),
                                           top.Format.intProperty(RichProp::Pitch)};
                // The bullet of the Symbol font, as list texts write it.
                if (c.unicode() == 0x00B7 &&
                    (FListFont ? FListFont->Name == QStringLiteral("Symbol") : IsSymbolFont(top.Format)))
                    c = QChar(0x2022);
                FListText += c;
            }
            return;
        default:
            break;
        }
        if (!IsDocumentText(top.Dest)) return;
        // Control characters (but the tab) and stray object characters are no text.
        QString kept = text;
        kept.removeIf([](QChar c) {
            return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c == QChar::ObjectReplacementCharacter;
        });
        if (kept.isEmpty()) return;
        QTextCharFormat format = top.Format;
        if (!top.Href.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(top.Href);
        }
        if (!FParagraph.Runs.empty() && FParagraph.Runs.back().Format == format)
            FParagraph.Runs.back().Text += kept;
        else
            FParagraph.Runs.push_back({kept, format});
    }

    // Paragraph properties: indents, spacing, tab stops and table rows. False for other words.
    bool ParagraphWord(TRtfWord word, bool hasParam, int param) {
        const int twips = RtfTwips(param);
        switch (word) {
        case TRtfWord::Li:
            FPara.Left = twips;
            break;
        case TRtfWord::Ri:
            FPara.Right = twips;
            break;
        case TRtfWord::Fi:
            FPara.First = twips;
            break;
        case TRtfWord::Sb:
            FPara.Before = std::max(0, twips);
            break;
        case TRtfWord::Sa:
            FPara.After = std::max(0, twips);
            break;
        case TRtfWord::Sl:
            FPara.Line = twips;
            break;
        case TRtfWord::Slmult:
            FPara.Multiple = !hasParam || param != 0;
            break;
        case TRtfWord::Tqr:
            FPara.TabKind = TTabStop::Right;
            break;
        case TRtfWord::Tqc:
            FPara.TabKind = TTabStop::Center;
            break;
        case TRtfWord::Tqdec:
            FPara.TabKind = TTabStop::Decimal;
            break;
        case TRtfWord::Tldot:
            FPara.TabLeader = TTabStop::Dots;
            break;
        case TRtfWord::Tlhyph:
            FPara.TabLeader = TTabStop::Hyphens;
            break;
        case TRtfWord::Tlul:
        case TRtfWord::Tlth:
            FPara.TabLeader = TTabStop::Underline;
            break;
        case TRtfWord::Tx:
        case TRtfWord::Tb:
            if (word == TRtfWord::Tx && int(FPara.Tabs.size()) < RtfMaxTabStops && twips >= 0)
                FPara.Tabs.push_back(TTabStop{twips, FPara.TabKind, FPara.TabLeader});
            FPara.TabKind = TTabStop::Left;
            FPara.TabLeader = TTabStop::None;
            break;
        case TRtfWord::Deftab:
            FDefaultTab = std::clamp(param, 1, RtfMaxTwips);
            break;
        case TRtfWord::Ls:
            FPara.List = param;
            break;
        case TRtfWord::Ilvl:
            FPara.ListLevel = std::clamp(param, 0, RtfMaxListLevels - 1);
            break;
        case TRtfWord::Intbl:
            FPara.InTable = true;
            break;
        case TRtfWord::Itap:
            FPara.Level = std::clamp(param, 0, 64);
            FPara.InTable = param > 0;
            break;
        case TRtfWord::Trowd:
            FRowCells.clear();
            FRowLeft = FRowGap = 0;
            FCellDef = TCellDef();
            break;
        case TRtfWord::Trgaph:
            FRowGap = std::clamp(param, 0, RtfMaxTwips);
            break;
        case TRtfWord::Trleft:
            FRowLeft = twips;
            break;
        case TRtfWord::Trpaddl:
            // Newer writers give the cells' inner margin as padding, beside or instead of the gap.
            if (FRowGap == 0) FRowGap = std::clamp(param, 0, RtfMaxTwips);
            break;
        case TRtfWord::Cellx:
            if (int(FRowCells.size()) >= MaxTableCells)
                throw ERtfError(
                    QStringLiteral("The RTF table has a row of more than %1 cells").arg(MaxTableCells));
            FCellDef.Right = twips;
            FRowCells.push_back(FCellDef);
            FCellDef = TCellDef();
            FBorderSide = 0;
            break;
        case TRtfWord::Clbrdrl:
            FBorderSide = cbLeft;
            FCellDef.Borders |= FBorderSide;
            break;
        case TRtfWord::Clbrdrt:
            FBorderSide = cbTop;
            FCellDef.Borders |= FBorderSide;
            break;
        case TRtfWord::Clbrdrr:
            FBorderSide = cbRight;
            FCellDef.Borders |= FBorderSide;
            break;
        case TRtfWord::Clbrdrb:
            FBorderSide = cbBottom;
            FCellDef.Borders |= FBorderSide;
            break;
        case TRtfWord::Brdrnone:
            FCellDef.Borders &= ~FBorderSide;
            break;
        case TRtfWord::Brdrw:
            if (param <= 0) FCellDef.Borders &= ~FBorderSide;
            break;
        case TRtfWord::Clcbpat:
            if (const std::optional<QColor> c = ColorAt(param)) FCellDef.Shading = c->rgb();
            break;
        case TRtfWord::Clshdng: {
            const int grey = 255 - std::clamp(param, 0, 10000) * 255 / 10000;
            if (!FCellDef.Shading && param > 0) FCellDef.Shading = qRgb(grey, grey, grey);
            break;
        }
        default:
            return false;
        }
        return true;
    }

    void EndParagraph(bool cellEnd = false, bool nestCellEnd = false) {
        QTextBlockFormat& format = FParagraph.Format;
        format.setAlignment(FAlignment);
        if (FNumbering != nbNone) format.setProperty(RichProp::Numbering, FNumbering);
        if (FNumbering != nbNone || FNumberingStart != 1)
            format.setProperty(RichProp::NumberingStart, FNumberingStart);
        const auto set = [&format](int property, int value) {
            if (value != 0) format.setProperty(property, value);
        };
        set(RichProp::LeftIndent, FPara.Left);
        set(RichProp::RightIndent, FPara.Right);
        set(RichProp::FirstIndent, FPara.First);
        set(RichProp::SpaceBefore, FPara.Before);
        set(RichProp::SpaceAfter, FPara.After);
        set(RichProp::LineSpacing, FPara.Line);
        if (FPara.Line != 0 && FPara.Multiple) format.setProperty(RichProp::LineMultiple, true);
        if (!FPara.Tabs.empty()) format.setProperty(RichProp::TabStops, EncodeTabStops(FPara.Tabs));
        if (FDefaultTab != 720) format.setProperty(RichProp::DefaultTab, FDefaultTab);
        if (const auto font = FFonts.constFind(FDefaultFont);
            font != FFonts.constEnd() && !font->Name.isEmpty() && !FOptions.PlainText) {
            format.setProperty(RichProp::DefaultFontName, font->Name);
            format.setProperty(RichProp::DefaultFontCharset, font->Charset);
            format.setProperty(RichProp::DefaultFontPitch, font->Pitch);
        }
        // Without its text as written, an item of the list table gets the number the table gives.
        if (FListText.isEmpty() && FPara.List > 0) FListText = ListTableText(FPara.List, FPara.ListLevel);
        if (!FListText.isEmpty()) {
            format.setProperty(RichProp::ListText, std::exchange(FListText, QString()));
            if (FListFont) {
                format.setProperty(RichProp::ListFontName, FListFont->Name);
                format.setProperty(RichProp::ListFontCharset, FListFont->Charset);
                format.setProperty(RichProp::ListFontPitch, FListFont->Pitch);
            } else if (const auto text = std::find_if(FParagraph.Runs.begin(), FParagraph.Runs.end(),
                                                      [](const TRun& run) { return IsVisibleText(run.Format, run.Text); });
                       text != FParagraph.Runs.end() && IsSymbolFont(text->Format)) {
                // A number without a font of its own shows in its text's: in the Symbol font, its
                // b7 is the bullet, as in a number that names the font.
                QString number = format.stringProperty(RichProp::ListText);
                format.setProperty(RichProp::ListText, number.replace(QChar(0x00B7), QChar(0x2022)));
            }
        }
        FListFont.reset();
        // What editors show of the same: Qt's margins in pixels at 96 an inch.
        if (FPara.Left != 0) format.setLeftMargin(FPara.Left / 15.0);
        if (FPara.Right != 0) format.setRightMargin(FPara.Right / 15.0);
        if (FPara.First != 0) format.setTextIndent(FPara.First / 15.0);
        if (FPara.Before != 0) format.setTopMargin(FPara.Before / 15.0);
        if (FPara.After != 0) format.setBottomMargin(FPara.After / 15.0);
        if (FPara.Line != 0) {
            if (FPara.Multiple)
                format.setLineHeight(std::max(1, FPara.Line) * 100.0 / 240,
                                     QTextBlockFormat::ProportionalHeight);
            else if (FPara.Line > 0)
                format.setLineHeight(FPara.Line / 15.0, QTextBlockFormat::MinimumHeight);
            else
                format.setLineHeight(-FPara.Line / 15.0, QTextBlockFormat::FixedHeight);
        }
        if (!FPara.Tabs.empty()) {
            QList<QTextOption::Tab> tabs;
            for (const TTabStop& stop : FPara.Tabs)
                tabs.append(QTextOption::Tab(stop.Position / 15.0,
                                             stop.Kind == TTabStop::Right     ? QTextOption::RightTab
                                             : stop.Kind == TTabStop::Center  ? QTextOption::CenterTab
                                             : stop.Kind == TTabStop::Decimal ? QTextOption::DelimiterTab
                                                                              : QTextOption::LeftTab));
            format.setTabPositions(tabs);
        }
        const bool inTable = FPara.InTable || cellEnd;
        if (inTable) {
            if (!FRowOpen) {
                FRowOpen = true;
                FRowFirst = FParagraphs.size();
            }
            format.setProperty(RichProp::TableRow, FRowSerial);
            format.setProperty(RichProp::TableCell, FCellIndex);
            set(RichProp::TableLevel, FPara.Level > 1 ? FPara.Level : 0);
            if (cellEnd) format.setProperty(RichProp::CellEnd, true);
            if (FPara.Level >= 2) {
                if (!FNestOpen) {
                    FNestOpen = true;
                    FNestFirst = FParagraphs.size();
                }
                format.setProperty(RichProp::NestRow, FNestSerial);
                format.setProperty(RichProp::NestCell, FNestCellIndex);
                if (nestCellEnd) format.setProperty(RichProp::NestCellEnd, true);
            } else {
                CloseNestRow(false);
            }
        } else if (FRowOpen) {
            CloseRow();
        }
        FParagraphs.push_back(std::move(FParagraph));
        FParagraph = TParagraph();
        FLastWasRowEnd = false;
    }

    // The row's paragraphs get their cells' places from the row definition.
    void CloseRow() {
        if (!FRowOpen) return;
        CloseNestRow(false);
        FRowOpen = false;
        PlaceCells(FRowFirst, OuterTableKeys, FRowSerial, true);
        ++FRowSerial;
        FCellIndex = 0;
        FLastWasRowEnd = true;
    }

    // The nested row ends: with the definition just read, or (a row its writer never closed)
    // with cells an inch wide.
    void CloseNestRow(bool defined) {
        if (!FNestOpen) return;
        FNestOpen = false;
        PlaceCells(FNestFirst, NestedTableKeys, FNestSerial, defined);
        ++FNestSerial;
        FNestCellIndex = 0;
    }

    // The paragraphs of the row (from first on) get their cells' edges, gap, borders and shading.
    // Cells beyond those the definition gives stay inside the row: the last defined cell is
    // shared out evenly between itself and them, and they take its borders and shading. Without
    // a definition each cell stands an inch wide after the one before. Every cell is wider than
    // its gaps, those shared out and those added too: the edges written back as a definition
    // read back as they are.
    void PlaceCells(size_t first, const TTableKeys& keys, int row, bool defined) {
        const std::vector<TCellDef> none;
        std::vector<TCellDef> defs = defined ? FRowCells : none;
        const int rowLeft = defined ? FRowLeft : 0;
        const int gap = defined ? FRowGap : 0;
        const int narrowest = 2 * gap + 1;
        const auto inRow = [&](const QTextBlockFormat& format) {
            return format.hasProperty(keys.Row) && format.intProperty(keys.Row) == row;
        };
        size_t cells = 0;
        for (size_t i = first; i < FParagraphs.size(); ++i)
            if (inRow(FParagraphs[i].Format))
                cells =
                    std::max(cells, size_t(std::max(0, FParagraphs[i].Format.intProperty(keys.Cell))) + 1);
        int previousRight = rowLeft;
        std::vector<std::pair<int, int>> edges;
        for (const TCellDef& cell : defs) {
            const int right = std::max(cell.Right, previousRight + narrowest);
            edges.emplace_back(previousRight, right);
            previousRight = right;
        }
        if (!edges.empty() && cells > edges.size()) {
            const auto [left, right] = edges.back();
            const int parts = int(cells - edges.size()) + 1;
            edges.pop_back();
            for (int k = 0, from = left; k < parts; ++k) {
                const int to = std::max(left + int(int64_t(right - left) * (k + 1) / parts), from + narrowest);
                edges.emplace_back(from, to);
                from = to;
            }
            const TCellDef last = defs.back();
            defs.resize(cells, last);
        }
        for (size_t i = first; i < FParagraphs.size(); ++i) {
            QTextBlockFormat& format = FParagraphs[i].Format;
            if (!inRow(format)) continue;
            const size_t index = size_t(format.intProperty(keys.Cell));
            while (edges.size() <= index)
                edges.emplace_back(edges.empty() ? rowLeft : edges.back().second,
                                   (edges.empty() ? rowLeft : edges.back().second) + std::max(1440, narrowest));
            format.setProperty(keys.Left, edges[index].first);
            format.setProperty(keys.Right, edges[index].second);
            if (gap != 0) format.setProperty(keys.Gap, gap);
            if (index < defs.size()) {
                if (defs[index].Borders != 0) format.setProperty(keys.Borders, defs[index].Borders);
                if (defs[index].Shading) format.setProperty(keys.Shading, uint(*defs[index].Shading));
            }
        }
    }

    // The group that began at the top state's brace is kept whole, as one object character.
    // A group that the text ends inside is closed, a backslash that ends the text is left out
    // (before the closing braces it would make the first of them a brace of the text), and a
    // \\bin word whose count goes beyond the text counts what there is: written back, the group
    // reads as it was read.
    void CaptureGroup(bool picture) {
        const qsizetype start = Top().GroupStart;
        qsizetype i = start;
        int depth = 0;
        bool danglingBackslash = false;
        // Where the parameter of a \\bin word cut short by the text's end begins.
        qsizetype cutParam = -1, cutData = 0;
        while (i < FIn.size()) {
            const char c = FIn[i];
            if (c == '{') {
                ++depth;
                ++i;
            } else if (c == '}') {
                ++i;
                if (--depth == 0) break;
            } else if (c == '\\') {
                ++i;
                if (i >= FIn.size()) {
                    danglingBackslash = true;
                    break;
                }
                if (!IsRtfLetter(FIn[i])) {
                    ++i;
                    continue;
                }
                const TRtfControlWord word = ScanRtfControlWord(FIn, i);
                if (FindRtfKeyword(word.Name).Word != TRtfWord::Bin) continue;
                const qsizetype count = RtfBinaryCount(FIn, i, word.Param);
                if (count < word.Param) {
                    cutParam = word.Name.data() + word.Name.size() - FIn.constData();
                    cutData = i;
                }
                i += count;
            } else {
                ++i;
            }
        }
        QByteArray group;
        if (cutParam >= 0)
            group = FIn.mid(start, cutParam - start) + QByteArray::number(i - cutData) + ' ' +
                    FIn.mid(cutData, i - cutData);
        else
            group = FIn.mid(start, i - start);
        if (danglingBackslash) group.chop(1);
        if (depth > 0) group += QByteArray(depth, '}');
        FStack.pop_back();
        FPos = i;
        FStar = false;
        FSkip = 0;
        if (FStack.empty() || !IsDocumentText(Top().Dest) || FOptions.PlainText) return;
        QTextCharFormat format = Top().Format;
        format.setProperty(RichProp::ObjectGroup, group);
        if (picture) {
            const TRtfPicture info = ReadRtfPicture(group, false);
            format.setProperty(RichProp::PictureKind, info.Kind);
            format.setProperty(RichProp::PictureWidth, info.Width);
            format.setProperty(RichProp::PictureHeight, info.Height);
        }
        FParagraph.Runs.push_back({QString(QChar(QChar::ObjectReplacementCharacter)), format});
    }

    const QByteArray& FIn;
    const TRtfReadOptions FOptions;
    qsizetype FPos = 0;
    std::vector<TGroupState> FStack;
    bool FSawRtf = false;
    bool FStar = false;
    int FSkip = 0;
    QByteArray FBytes;
    int FAnsiCodePage = 1252;
    int FDefaultFont = 0;
    QMap<int, TFontEntry> FFonts;
    int FFontIndex = -1;
    TFontEntry FFont;
    struct {
        int R = 0, G = 0, B = 0;
        bool Set = false;
    } FColor;
    std::vector<std::optional<QColor>> FColors;
    QString FFieldInst;
    int FListKind = -1;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    int FNumbering = nbNone;
    int FNumberingStart = 1;
    TParagraphProps FPara;
    QMap<int, std::vector<TListLevel>> FLists;
    std::vector<TListLevel> FTableLevels;
    QMap<int, int> FListIds;
    int FOverrideList = 0;
    std::map<int, std::vector<int>> FListCounters;
    int FDefaultTab = 720;
    QString FListText;
    // The font of the list text's first character.
    std::optional<TFontEntry> FListFont;
    std::vector<TCellDef> FRowCells;
    TCellDef FCellDef;
    int FBorderSide = 0;
    int FRowLeft = 0;
    int FRowGap = 0;
    int FRowSerial = 0;
    int FCellIndex = 0;
    bool FRowOpen = false;
    size_t FRowFirst = 0;
    // The nested row open, where its paragraphs begin, its number and its cell.
    bool FNestOpen = false;
    size_t FNestFirst = 0;
    int FNestSerial = 0;
    int FNestCellIndex = 0;
    // The outer row's definition while a nested row's is read (until the stack falls below
    // the depth it was read at).
    struct TRowDefinition {
        std::vector<TCellDef> Cells;
        TCellDef Cell;
        int Left = 0, Gap = 0;
    };
    std::optional<TRowDefinition> FOuterRow;
    size_t FNestPropsDepth = 0;
    bool FLastWasRowEnd = false;
    TParagraph FParagraph;
    std::vector<TParagraph> FParagraphs;
};

} // namespace

void ReadRtf(const QByteArray& rtf, QTextDocument& document, const TRtfReadOptions& options) {
    TRtfReader reader(rtf, options);
    const std::vector<TParagraph> paragraphs = reader.Read();
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    bool first = true;
    for (const TParagraph& p : paragraphs) {
        const QTextCharFormat start = p.Runs.empty() ? QTextCharFormat() : p.Runs.front().Format;
        if (first) {
            cursor.setBlockFormat(p.Format);
            cursor.setBlockCharFormat(start);
        } else {
            cursor.insertBlock(p.Format, start);
        }
        first = false;
        for (const TRun& run : p.Runs)
            cursor.insertText(run.Text, run.Format);
    }
    cursor.endEditBlock();
    // Editors that show the document put their default tab stops where the RTF does.
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(reader.DefaultTab() / 15.0);
    document.setDefaultTextOption(option);
    RefreshLists(document);
}

// ---- Writing -------------------------------------------------------------------------------

namespace {

class TRtfWriter {
public:
    TRtfWriter(const QTextDocument& document, const TRtfWriteOptions& options)
        : FDocument(document), FOptions(options) {}

    QByteArray Write() {
        CollectTables();
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
        if (FDocument.begin().blockFormat().hasProperty(RichProp::DefaultTab))
            out += "\\deftab" +
                   QByteArray::number(FDocument.begin().blockFormat().intProperty(RichProp::DefaultTab));
        out += "{\\fonttbl";
        for (int i = 0; i < int(FFonts.size()); ++i) {
            const TFontKey& f = FFonts[i];
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray::number(f.Charset);
            if (f.Pitch != 0) out += "\\fprq" + QByteArray::number(f.Pitch);
            out += ' ';
            // In the code page of the font's own character set, as the reader reads it.
            out += Escape(f.Name, f.Charset);
            out += ";}";
        }
        out += '}';
        if (!FColors.empty()) {
            out += "{\\colortbl ;";
            for (const QRgb c : FColors)
                out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                       "\\blue" + QByteArray::number(qBlue(c)) + ';';
            out += '}';
        }
        out += '\n';
        int openRow = -1;
        QTextBlock nestFirst;
        for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            const int row =
                format.hasProperty(RichProp::TableRow) ? format.intProperty(RichProp::TableRow) : -1;
            if (row >= 0 && row != openRow) {
                RowDefinition(out, block, OuterTableKeys);
                out += '\n';
            }
            openRow = row;
            // A nested row's definition follows its cells.
            const int nest = row >= 0 && format.hasProperty(RichProp::NestRow)
                                 ? format.intProperty(RichProp::NestRow)
                                 : -1;
            if (nest >= 0 && !nestFirst.isValid()) nestFirst = block;
            Paragraph(out, block);
            const QTextBlock next = block.next();
            const auto leaves = [&next](int property, int value) {
                return value >= 0 && (!next.isValid() || !next.blockFormat().hasProperty(property) ||
                                      next.blockFormat().intProperty(property) != value);
            };
            const bool rowEnds = leaves(RichProp::TableRow, row);
            const bool nestEnds = rowEnds || leaves(RichProp::NestRow, nest);
            if (format.boolProperty(RichProp::NestCellEnd))
                out += "\\nestcell";
            else if (format.boolProperty(RichProp::CellEnd))
                out += "\\cell";
            else if (next.isValid() || rowEnds)
                out += "\\par";
            if (nest >= 0 && nestEnds) {
                out += "{\\*\\nesttableprops";
                RowDefinition(out, nestFirst, NestedTableKeys);
                out += "\\nestrow}{\\nonesttables\\par}";
                nestFirst = QTextBlock();
            }
            if (rowEnds) {
                out += "\\row";
                openRow = -1;
            }
            if (next.isValid() || rowEnds) out += '\n';
        }
        out += "}\n";
        return out;
    }

private:
    struct TFontKey {
        QString Name;
        int Charset = 0;
        int Pitch = 0;
        bool operator==(const TFontKey&) const = default;
    };

    // The font of a format, its name as it reads back (a name that reads back empty gives
    // text no font: it is the document's).
    TFontKey FontOf(const QTextCharFormat& f) const {
        const QStringList families = f.fontFamilies().toStringList();
        TFontKey key;
        key.Name = families.isEmpty() ? QString() : RtfFontName(families.front());
        if (key.Name.isEmpty()) key.Name = RtfFontName(FDocument.defaultFont().family());
        key.Charset = f.intProperty(RichProp::Charset);
        key.Pitch = f.intProperty(RichProp::Pitch);
        return key;
    }

    int FontIndex(const TFontKey& key) {
        const auto it = std::find(FFonts.begin(), FFonts.end(), key);
        if (it != FFonts.end()) return int(it - FFonts.begin());
        FFonts.push_back(key);
        return int(FFonts.size()) - 1;
    }

    int ColorIndex(const QColor& c) {
        const QRgb rgb = c.rgb() | 0xFF000000u;
        const auto it = std::find(FColors.begin(), FColors.end(), rgb);
        if (it != FColors.end()) return int(it - FColors.begin()) + 1;
        FColors.push_back(rgb);
        return int(FColors.size());
    }

    // The document's default font: the one its RTF named so, else the document's own.
    TFontKey DefaultFont() const {
        const QTextBlockFormat first = FDocument.begin().blockFormat();
        if (!first.hasProperty(RichProp::DefaultFontName)) return FontOf(QTextCharFormat());
        return TFontKey{RtfFontName(first.stringProperty(RichProp::DefaultFontName)),
                        first.intProperty(RichProp::DefaultFontCharset),
                        first.intProperty(RichProp::DefaultFontPitch)};
    }

    void CollectTables() {
        // The default font is the first, as \\deff0 says.
        FontIndex(DefaultFont());
        for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat bf = block.blockFormat();
            for (const int shading : {RichProp::CellShading, RichProp::NestShading})
                if (bf.hasProperty(shading)) ColorIndex(QColor::fromRgb(QRgb(bf.property(shading).toUInt())));
            if (bf.hasProperty(RichProp::ListText)) FontIndex(FontOf(ListNumberFormat(block)));
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                // An object is written as it was read, without the font and colours around it:
                // the tables hold only what the text names (a table entry no text names would be
                // gone from the next rewrite).
                if (f.hasProperty(RichProp::ObjectGroup)) continue;
                FontIndex(FontOf(f));
                if (f.hasProperty(QTextFormat::ForegroundBrush)) ColorIndex(f.foreground().color());
                if (f.hasProperty(QTextFormat::BackgroundBrush)) ColorIndex(f.background().color());
            }
        }
    }

    static int NumberingOf(const QTextBlock& block) {
        const QTextBlockFormat f = block.blockFormat();
        if (f.hasProperty(RichProp::Numbering)) return f.intProperty(RichProp::Numbering);
        if (const QTextList* list = block.textList()) {
            switch (list->format().style()) {
            case QTextListFormat::ListDisc:
            case QTextListFormat::ListCircle:
            case QTextListFormat::ListSquare:
                return nbBullets;
            case QTextListFormat::ListLowerAlpha:
                return nbLowerCase;
            case QTextListFormat::ListUpperAlpha:
                return nbUpperCase;
            default:
                return nbNumbers;
            }
        }
        return nbNone;
    }

    // The row definition of the row that begins at the block: each cell's edges, borders and
    // shading from the last paragraph of the cell.
    void RowDefinition(QByteArray& out, QTextBlock block, const TTableKeys& keys) {
        const QTextBlockFormat first = block.blockFormat();
        const int row = first.intProperty(keys.Row);
        std::vector<QTextBlockFormat> cells;
        for (; block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            if (!format.hasProperty(keys.Row) || format.intProperty(keys.Row) != row)
                break;
            const size_t cell =
                size_t(std::clamp(format.intProperty(keys.Cell), 0, MaxTableCells - 1));
            if (cells.size() <= cell) cells.resize(cell + 1);
            cells[cell] = format;
        }
        out += "\\trowd\\trgaph" + QByteArray::number(first.intProperty(keys.Gap)) + "\\trleft" +
               QByteArray::number(first.intProperty(keys.Left));
        int right = first.intProperty(keys.Left);
        for (const QTextBlockFormat& cell : cells) {
            const int borders = cell.intProperty(keys.Borders);
            static const std::pair<int, const char*> sides[] = {
                {cbTop, "\\clbrdrt"}, {cbLeft, "\\clbrdrl"}, {cbBottom, "\\clbrdrb"}, {cbRight, "\\clbrdrr"}};
            for (const auto& [bit, word] : sides)
                if (borders & bit) out += QByteArray(word) + "\\brdrs\\brdrw10";
            if (cell.hasProperty(keys.Shading))
                out += "\\clcbpat" + QByteArray::number(ColorIndex(QColor::fromRgb(
                                         QRgb(cell.property(keys.Shading).toUInt()))));
            // A cell the paragraphs do not reach keeps its place an inch wide.
            right =
                cell.hasProperty(keys.Right) ? cell.intProperty(keys.Right) : right + 1440;
            out += "\\cellx" + QByteArray::number(right);
        }
    }

    void Paragraph(QByteArray& out, const QTextBlock& block) {
        out += "\\pard";
        const QTextBlockFormat bf = block.blockFormat();
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        else if (a & Qt::AlignRight)
            out += "\\qr";
        if (bf.hasProperty(RichProp::TableRow)) {
            out += "\\intbl";
            if (bf.intProperty(RichProp::TableLevel) > 1)
                out += "\\itap" + QByteArray::number(bf.intProperty(RichProp::TableLevel));
        }
        static const std::pair<int, const char*> lengths[] = {
            {RichProp::LeftIndent, "\\li"},  {RichProp::RightIndent, "\\ri"},
            {RichProp::FirstIndent, "\\fi"}, {RichProp::SpaceBefore, "\\sb"},
            {RichProp::SpaceAfter, "\\sa"},  {RichProp::LineSpacing, "\\sl"}};
        for (const auto& [property, word] : lengths)
            if (bf.intProperty(property) != 0) out += word + QByteArray::number(bf.intProperty(property));
        if (bf.intProperty(RichProp::LineSpacing) != 0)
            out += bf.boolProperty(RichProp::LineMultiple) ? "\\slmult1" : "\\slmult0";
        static const char* const kinds[] = {"", "\\tqr", "\\tqc", "\\tqdec"};
        static const char* const leaders[] = {"", "\\tldot", "\\tlhyph", "\\tlul"};
        for (const TTabStop& stop : DecodeTabStops(bf.stringProperty(RichProp::TabStops)))
            out += QByteArray(kinds[stop.Kind]) + leaders[stop.Leader] + "\\tx" +
                   QByteArray::number(stop.Position);
        out += ' ';
        if (bf.hasProperty(RichProp::ListText) && !FOptions.PlainText) {
            // In the format the layout shows it in, its font read back as the number's own.
            const QTextCharFormat f = ListNumberFormat(block);
            const int charset = f.intProperty(RichProp::Charset);
            // A bullet in the Symbol font as the font has it, as it is read.
            QByteArrayList pieces;
            for (const QString& piece : bf.stringProperty(RichProp::ListText).split(QChar(0x2022)))
                pieces << Escape(piece, charset);
            out += "{\\listtext" + Attributes(f) + ' ' +
                   pieces.join(IsSymbolFont(f) ? QByteArray("\\'b7") : Escape(QString(QChar(0x2022)), charset)) +
                   '}';
        }
        const int numbering = NumberingOf(block);
        if (numbering == nbBullets) {
            out += "{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}";
        } else if (numbering != nbNone) {
            const int start =
                bf.hasProperty(RichProp::NumberingStart) ? bf.intProperty(RichProp::NumberingStart) : 1;
            out += "{\\*\\pn\\pnlvlbody";
            out += numbering == nbLowerCase   ? "\\pnlcltr"
                   : numbering == nbUpperCase ? "\\pnucltr"
                                              : "\\pndec";
            out += "\\pnstart" + QByteArray::number(start) + "\\pnindent0{\\pntxta.}}";
        }
        // Neighbouring pieces of text that write alike are written as one run: the document
        // may hold them apart for what RTF does not carry, and read back they would be one, so
        // that a document written, read and written again would not write the same.
        QByteArray runAttributes;
        QString runText;
        int runCharset = 0;
        const auto flush = [&] {
            if (runAttributes.isEmpty()) return;
            // Text of which RTF keeps nothing writes no run (read back, there would be none).
            const QByteArray text = Escape(runText, runCharset);
            if (!text.isEmpty()) out += '{' + runAttributes + ' ' + text + '}';
            runAttributes.clear();
            runText.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            if (f.hasProperty(RichProp::ObjectGroup)) {
                flush();
                if (FOptions.WithObjects)
                    for (qsizetype k = 0; k < fragment.text().size(); ++k)
                        out += f.property(RichProp::ObjectGroup).toByteArray();
                continue;
            }
            const int charset = f.intProperty(RichProp::Charset);
            if (f.isAnchor() && !f.anchorHref().isEmpty() && !FOptions.PlainText) {
                flush();
                const QByteArray run = '{' + Attributes(f) + ' ' + Escape(fragment.text(), charset) + '}';
                QString href = f.anchorHref();
                href.remove(QLatin1Char('"'));
                out += "{\\field{\\*\\fldinst{HYPERLINK \"" + Escape(href, 0) + "\"}}{\\fldrslt" + run + "}}";
                continue;
            }
            const QByteArray attributes = Attributes(f);
            if (attributes != runAttributes || charset != runCharset) {
                flush();
                runAttributes = attributes;
                runCharset = charset;
            }
            runText += fragment.text();
        }
        flush();
    }

    QByteArray Attributes(const QTextCharFormat& f) {
        QByteArray a = "\\f" + QByteArray::number(FontIndex(FontOf(f)));
        if (FOptions.PlainText) return a;
        const double size = f.fontPointSize() > 0 ? f.fontPointSize() : FDocument.defaultFont().pointSizeF();
        if (size > 0) a += "\\fs" + QByteArray::number(qRound(size * 2));
        if (f.fontWeight() >= QFont::DemiBold) a += "\\b";
        if (f.fontItalic()) a += "\\i";
        if (f.fontStrikeOut()) a += "\\strike";
        static const char* const underlines[] = {"",         "\\ul",      "\\ulw",      "\\uldb",   "\\uld",
                                                 "\\uldash", "\\uldashd", "\\uldashdd", "\\ulwave", "\\ulth"};
        const int underline = UnderlineTypeOf(f);
        if (underline > 0 && underline < 10) a += underlines[underline];
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            a += "\\cf" + QByteArray::number(ColorIndex(f.foreground().color()));
        if (f.hasProperty(QTextFormat::BackgroundBrush))
            a += "\\highlight" + QByteArray::number(ColorIndex(f.background().color()));
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            a += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            a += "\\sub";
        const double offset = f.doubleProperty(RichProp::Offset);
        if (offset > 0)
            a += "\\up" + QByteArray::number(qRound(offset * 2));
        else if (offset < 0)
            a += "\\dn" + QByteArray::number(qRound(-offset * 2));
        if (f.hasProperty(QTextFormat::FontLetterSpacing) &&
            f.fontLetterSpacingType() == QFont::AbsoluteSpacing && f.fontLetterSpacing() != 0)
            a += "\\expndtw" + QByteArray::number(qRound(f.fontLetterSpacing() * 20));
        if (f.doubleProperty(RichProp::Kerning) > 0)
            a += "\\kerning" + QByteArray::number(qRound(f.doubleProperty(RichProp::Kerning) * 2));
        if (f.hasProperty(RichProp::Language))
            a += "\\lang" + QByteArray::number(f.intProperty(RichProp::Language));
        if (f.fontCapitalization() == QFont::SmallCaps)
            a += "\\scaps";
        else if (f.fontCapitalization() == QFont::AllUppercase)
            a += "\\caps";
        if (f.boolProperty(RichProp::Hidden)) a += "\\v";
        if (f.boolProperty(RichProp::Outline)) a += "\\outl";
        if (f.boolProperty(RichProp::Shadow)) a += "\\shad";
        if (f.boolProperty(RichProp::Emboss)) a += "\\embo";
        if (f.boolProperty(RichProp::Imprint)) a += "\\impr";
        if (f.intProperty(RichProp::Animation) > 0)
            a += "\\animtext" + QByteArray::number(f.intProperty(RichProp::Animation));
        return a;
    }

    // Text for RTF: 8-bit characters of code page 1252 (fonts of the Western set) as \'hh, the
    // rest as \u with "?" for readers without Unicode.
    static QByteArray Escape(const QString& text, int charset) {
        QByteArray out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u == 0x2028 || u == 0x2029 || u == '\n' || u == '\r') {
                out += "\\line ";
            } else if (u == 0x00A0) {
                out += "\\~";
            } else if (u == 0x00AD) {
                out += "\\-";
            } else if (u == 0x2011) {
                out += "\\_";
            } else if (u == QChar::ObjectReplacementCharacter || u < 0x20) {
            } else if (u < 0x80) {
                out += char(u);
            } else if (charset == 0 && Cp1252::FromUnicode(c) != '?') {
                out += "\\'" + QByteArray::number(Cp1252::FromUnicode(c), 16).rightJustified(2, '0');
            } else {
                out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
            }
        }
        return out;
    }

    const QTextDocument& FDocument;
    const TRtfWriteOptions FOptions;
    std::vector<TFontKey> FFonts;
    std::vector<QRgb> FColors;
};

} // namespace

QByteArray WriteRtf(const QTextDocument& document, const TRtfWriteOptions& options) {
    return TRtfWriter(document, options).Write();
}
