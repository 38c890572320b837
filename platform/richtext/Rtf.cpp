#include "Rtf.h"

#include "CodePages.h"
#include "Cp1252.h"
#include "RichTextFormat.h"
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

struct TGroupState {
    TDest Dest = TDest::Text;
    QTextCharFormat Format;
    int Uc = 1;
    QString Href;
    qsizetype GroupStart = 0;
    // Nothing but \* read in the group yet.
    bool Fresh = true;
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

// Destinations whose content is never text of the document.
bool IsSkippedDestination(const QByteArray& word) {
    static const char* const names[] = {"stylesheet",   "info",      "nonesttables",
                                        "header",       "footer",    "headerl",
                                        "headerr",      "headerf",   "footerl",
                                        "footerr",      "footerf",   "footnote",
                                        "xe",           "tc",        "rxe",
                                        "private",      "themedata", "filetbl",
                                        "revtbl",       "rsidtbl",   "nonshppict",
                                        "pntxtb",       "pntxta",    "generator",
                                        "latentstyles", "datastore", "colorschememapping",
                                        "fldinstresult"};
    for (const char* n : names)
        if (word == n) return true;
    return false;
}

// Destinations whose text goes into the document.
bool IsDocumentText(TDest dest) {
    return dest == TDest::Text || dest == TDest::Field || dest == TDest::FieldResult;
}

// Destinations after \* that we read.
bool IsKnownStarDestination(const QByteArray& word) {
    return word == "fldinst" || word == "pn" || word == "shppict" || word == "listtable" ||
           word == "listoverridetable" || word == "nesttableprops";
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
        if (dest == TDest::FontTable) CommitFont();
        FStack.pop_back();
        FStar = false;
        FSkip = 0;
        if (dest == TDest::ListProps && FListKind >= 0) FNumbering = FListKind;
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
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            const qsizetype start = FPos;
            while (FPos < FIn.size() && FPos - start < 32 &&
                   ((FIn[FPos] >= 'a' && FIn[FPos] <= 'z') || (FIn[FPos] >= 'A' && FIn[FPos] <= 'Z')))
                ++FPos;
            const QByteArray word = FIn.mid(start, FPos - start);
            bool hasParam = false;
            bool negative = false;
            int64_t param = 0;
            if (FPos < FIn.size() && FIn[FPos] == '-') {
                negative = true;
                ++FPos;
            }
            while (FPos < FIn.size() && FIn[FPos] >= '0' && FIn[FPos] <= '9') {
                hasParam = true;
                param = std::min<int64_t>(param * 10 + (FIn[FPos] - '0'), INT32_MAX);
                ++FPos;
            }
            if (negative) param = -param;
            if (FPos < FIn.size() && FIn[FPos] == ' ') ++FPos;
            if (FStack.empty()) return;
            if (word != "bin") FlushBytes();
            Word(word, hasParam, int(param));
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
            Word("par", false, 0);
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

    void Word(const QByteArray& word, bool hasParam, int param) {
        TGroupState& top = Top();
        if (word == "bin") {
            FlushBytes();
            FPos = std::min<qsizetype>(FIn.size(), FPos + std::max(0, param));
            return;
        }
        if (top.Dest == TDest::Skip) return;
        if (Skipping()) return;
        const bool star = FStar;
        FStar = false;
        const bool fresh = std::exchange(top.Fresh, false);
        if (word == "rtf") {
            FSawRtf = true;
            return;
        }
        if (word == "object" || word == "pict") {
            // Kept whole when it opens its group; elsewhere its group is no text.
            if (fresh)
                CaptureGroup(word == "pict");
            else
                top.Dest = TDest::Skip;
            return;
        }
        if (IsSkippedDestination(word) || (star && !IsKnownStarDestination(word))) {
            top.Dest = TDest::Skip;
            return;
        }
        if (word == "fonttbl") {
            top.Dest = TDest::FontTable;
            FFontIndex = -1;
            return;
        }
        if (word == "colortbl") {
            top.Dest = TDest::ColorTable;
            FColor = {};
            return;
        }
        if (word == "field") {
            top.Dest = TDest::Field;
            FFieldInst.clear();
            return;
        }
        if (word == "fldinst") {
            top.Dest = TDest::FieldInst;
            return;
        }
        if (word == "fldrslt") {
            top.Dest = TDest::FieldResult;
            static const QRegularExpression link(QStringLiteral("^\\s*HYPERLINK\\s+(?:\"([^\"]*)\"|(\\S+))"),
                                                 QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = link.match(FFieldInst);
            if (m.hasMatch()) top.Href = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
            return;
        }
        if (word == "pn") {
            top.Dest = TDest::ListProps;
            FListKind = -1;
            return;
        }
        if (word == "listtable") {
            top.Dest = TDest::ListTable;
            return;
        }
        if (word == "listoverridetable") {
            top.Dest = TDest::ListOverrides;
            return;
        }
        if (word == "nesttableprops") {
            // The nested row's definition is read as a row's; the outer row's is kept aside.
            if (!FOuterRow) {
                FOuterRow = TRowDefinition{FRowCells, FCellDef, FRowLeft, FRowGap};
                FNestPropsDepth = FStack.size();
            }
            top.Dest = TDest::NestProps;
            return;
        }
        if (word == "nestrow") {
            CloseNestRow(top.Dest == TDest::NestProps);
            return;
        }
        if (word == "listtext" || word == "pntext") {
            top.Dest = TDest::ListText;
            FListText.clear();
            return;
        }
        switch (top.Dest) {
        case TDest::FontTable:
            FontWord(word, param);
            return;
        case TDest::ColorTable:
            if (word == "red")
                FColor.R = std::clamp(param, 0, 255);
            else if (word == "green")
                FColor.G = std::clamp(param, 0, 255);
            else if (word == "blue")
                FColor.B = std::clamp(param, 0, 255);
            FColor.Set = true;
            return;
        case TDest::ListProps:
            ListWord(word, param);
            return;
        case TDest::ListTable:
        case TDest::LevelText:
            // \u characters of a level text are read as any text's.
            if (word == "u" || word == "uc") break;
            ListTableWord(word, param);
            return;
        case TDest::ListOverrides:
            if (word == "listid")
                FOverrideList = param;
            else if (word == "ls" && FListIds.size() < RtfMaxLists)
                FListIds[param] = FOverrideList;
            return;
        default:
            break;
        }
        if (word == "u") {
            Char(QChar(char16_t(param & 0xFFFF)));
            FSkip = top.Uc;
            return;
        }
        if (word == "uc") {
            top.Uc = std::clamp(param, 0, 16);
            return;
        }
        if (word == "ansicpg") {
            FAnsiCodePage = param;
            return;
        }
        if (word == "deff") {
            FDefaultFont = param;
            return;
        }
        if (word == "par") {
            EndParagraph();
            return;
        }
        if (word == "nestcell") {
            // Deeper tables stack in their level-2 cell.
            const bool nested = FPara.Level == 2;
            EndParagraph(false, nested);
            if (nested && ++FNestCellIndex > MaxTableCells)
                throw ERtfError(
                    QStringLiteral("The RTF table has a row of more than %1 cells").arg(MaxTableCells));
            return;
        }
        if (word == "pard") {
            FAlignment = Qt::AlignLeft;
            FNumbering = nbNone;
            FNumberingStart = 1;
            FPara = TParagraphProps();
            // A paragraph begins after the row: the document does not end with the row.
            FLastWasRowEnd = false;
            return;
        }
        if (word == "cell") {
            EndParagraph(true);
            if (++FCellIndex > MaxTableCells)
                throw ERtfError(
                    QStringLiteral("The RTF table has a row of more than %1 cells").arg(MaxTableCells));
            return;
        }
        if (word == "row") {
            // Text after the row's last cell stays in that cell.
            if (!FParagraph.Runs.empty()) EndParagraph();
            CloseRow();
            return;
        }
        if (ParagraphWord(word, hasParam, param)) return;
        if (word == "line") return Char(QChar(0x2028));
        if (word == "tab") return Char(QLatin1Char('\t'));
        if (word == "emdash") return Char(QChar(0x2014));
        if (word == "endash") return Char(QChar(0x2013));
        if (word == "bullet") return Char(QChar(0x2022));
        if (word == "lquote") return Char(QChar(0x2018));
        if (word == "rquote") return Char(QChar(0x2019));
        if (word == "ldblquote") return Char(QChar(0x201C));
        if (word == "rdblquote") return Char(QChar(0x201D));
        if (word == "ql")
            FAlignment = Qt::AlignLeft;
        else if (word == "qr")
            FAlignment = Qt::AlignRight;
        else if (word == "qc")
            FAlignment = Qt::AlignHCenter;
        else if (word == "qj")
            FAlignment = Qt::AlignJustify;
        else if (!FOptions.PlainText)
            CharacterWord(word, hasParam, param);
    }

    void CharacterWord(const QByteArray& word, bool hasParam, int param) {
        QTextCharFormat& f = Top().Format;
        const bool on = !hasParam || param != 0;
        if (word == "plain") {
            f = QTextCharFormat();
            SetFont(f, FDefaultFont);
        } else if (word == "b") {
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        } else if (word == "i") {
            f.setFontItalic(on);
        } else if (word == "strike") {
            f.setFontStrikeOut(on);
        } else if (word == "ul") {
            SetUnderlineType(f, on ? 1 : 0);
        } else if (word == "ulnone") {
            SetUnderlineType(f, 0);
        } else if (word == "ulw") {
            SetUnderlineType(f, 2);
        } else if (word == "uldb") {
            SetUnderlineType(f, 3);
        } else if (word == "uld") {
            SetUnderlineType(f, 4);
        } else if (word == "uldash") {
            SetUnderlineType(f, 5);
        } else if (word == "uldashd") {
            SetUnderlineType(f, 6);
        } else if (word == "uldashdd") {
            SetUnderlineType(f, 7);
        } else if (word == "ulwave") {
            SetUnderlineType(f, 8);
        } else if (word == "ulth") {
            SetUnderlineType(f, 9);
        } else if (word == "cf") {
            if (const std::optional<QColor> c = ColorAt(param))
                f.setForeground(*c);
            else
                f.clearForeground();
        } else if (word == "cb" || word == "highlight") {
            if (const std::optional<QColor> c = ColorAt(param))
                f.setBackground(*c);
            else
                f.clearBackground();
        } else if (word == "f") {
            SetFont(f, param);
        } else if (word == "fs") {
            if (param > 0) f.setFontPointSize(std::min(param, 3276) / 2.0);
        } else if (word == "super") {
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        } else if (word == "sub") {
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
        } else if (word == "nosupersub") {
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        } else if (word == "up") {
            f.setProperty(RichProp::Offset, std::clamp(hasParam ? param : 6, -32768, 32767) / 2.0);
        } else if (word == "dn") {
            f.setProperty(RichProp::Offset, -std::clamp(hasParam ? param : 6, -32768, 32767) / 2.0);
        } else if (word == "expndtw") {
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(std::clamp(param, -32768, 32767) / 20.0);
        } else if (word == "expnd") {
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(std::clamp(param, -32768, 32767) / 4.0);
        } else if (word == "kerning") {
            f.setProperty(RichProp::Kerning, std::clamp(param, 0, 32767) / 2.0);
            f.setFontKerning(param > 0);
        } else if (word == "lang") {
            f.setProperty(RichProp::Language, param & 0xFFFF);
        } else if (word == "scaps") {
            f.setFontCapitalization(on ? QFont::SmallCaps : QFont::MixedCase);
        } else if (word == "caps") {
            f.setFontCapitalization(on ? QFont::AllUppercase : QFont::MixedCase);
        } else if (word == "v") {
            f.setProperty(RichProp::Hidden, on);
        } else if (word == "outl") {
            f.setProperty(RichProp::Outline, on);
        } else if (word == "shad") {
            f.setProperty(RichProp::Shadow, on);
        } else if (word == "embo") {
            f.setProperty(RichProp::Emboss, on);
        } else if (word == "impr") {
            f.setProperty(RichProp::Imprint, on);
        } else if (word == "animtext") {
            f.setProperty(RichProp::Animation, std::clamp(param, 0, 255));
        }
    }

    void FontWord(const QByteArray& word, int param) {
        if (word == "f") {
            CommitFont();
            FFontIndex = param;
            FFont = TFontEntry();
        } else if (word == "fcharset") {
            FFont.Charset = std::clamp(param, 0, 255);
        } else if (word == "fprq") {
            FFont.Pitch = std::clamp(param, 0, 2);
        }
    }

    // The list table: lists of levels, each list named by its \\listid at its end.
    void ListTableWord(const QByteArray& word, int param) {
        if (word == "list") {
            FTableLevels.clear();
        } else if (word == "listlevel") {
            if (int(FTableLevels.size()) < RtfMaxListLevels) FTableLevels.emplace_back();
        } else if (word == "listid") {
            if (FLists.size() < RtfMaxLists) FLists[param] = FTableLevels;
        } else if (FTableLevels.empty()) {
            return;
        } else if (word == "levelnfc" || word == "levelnfcn") {
            FTableLevels.back().Format = param;
        } else if (word == "levelstartat") {
            FTableLevels.back().Start = std::clamp(param, 0, 32767);
        } else if (word == "leveltext") {
            Top().Dest = TDest::LevelText;
            FTableLevels.back().Text.clear();
        } else if (word == "levelnumbers") {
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

    void ListWord(const QByteArray& word, int param) {
        if (word == "pnlvlblt")
            FListKind = nbBullets;
        else if (word == "pndec" || word == "pnlcrm" || word == "pnucrm")
            FListKind = nbNumbers;
        else if (word == "pnlcltr")
            FListKind = nbLowerCase;
        else if (word == "pnucltr")
            FListKind = nbUpperCase;
        else if ((word == "pnlvlbody" || word == "pnlvlcont") && FListKind < 0)
            FListKind = nbNumbers;
        else if (word == "pnstart")
            FNumberingStart = std::clamp(param, -32768, 32767);
    }

    void CommitFont() {
        if (FFontIndex < 0) return;
        QString name = FFont.Name.trimmed();
        if (name.endsWith(QLatin1Char(';'))) name.chop(1);
        FFont.Name = name;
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
        if (it == FFonts.constEnd()) return;
        if (!it->Name.isEmpty()) f.setFontFamilies(QStringList{it->Name});
        f.setProperty(RichProp::Charset, it->Charset);
        if (it->Pitch != 0)
            f.setProperty(RichProp::Pitch, it->Pitch);
        else
            f.clearProperty(RichProp::Pitch);
        f.setFontFixedPitch(it->Pitch == 1);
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
        int codePage = CodePageOfCharset(Top().Format.intProperty(RichProp::Charset));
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
                else if (FFontIndex >= 0 && FFont.Name.size() < 256)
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
                // The bullet of the Symbol font, as list texts write it.
                if (c.unicode() == 0x00B7 &&
                    top.Format.fontFamilies().toStringList().contains(QStringLiteral("Symbol")))
                    c = QChar(0x2022);
                if (c.unicode() >= 0x20 || c == QLatin1Char('\t')) FListText += c;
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
    bool ParagraphWord(const QByteArray& word, bool hasParam, int param) {
        const int twips = RtfTwips(param);
        if (word == "li")
            FPara.Left = twips;
        else if (word == "ri")
            FPara.Right = twips;
        else if (word == "fi")
            FPara.First = twips;
        else if (word == "sb")
            FPara.Before = std::max(0, twips);
        else if (word == "sa")
            FPara.After = std::max(0, twips);
        else if (word == "sl")
            FPara.Line = twips;
        else if (word == "slmult")
            FPara.Multiple = !hasParam || param != 0;
        else if (word == "tqr")
            FPara.TabKind = TTabStop::Right;
        else if (word == "tqc")
            FPara.TabKind = TTabStop::Center;
        else if (word == "tqdec")
            FPara.TabKind = TTabStop::Decimal;
        else if (word == "tldot")
            FPara.TabLeader = TTabStop::Dots;
        else if (word == "tlhyph")
            FPara.TabLeader = TTabStop::Hyphens;
        else if (word == "tlul" || word == "tlth")
            FPara.TabLeader = TTabStop::Underline;
        else if (word == "tx" || word == "tb") {
            if (word == "tx" && int(FPara.Tabs.size()) < RtfMaxTabStops && twips >= 0)
                FPara.Tabs.push_back(TTabStop{twips, FPara.TabKind, FPara.TabLeader});
            FPara.TabKind = TTabStop::Left;
            FPara.TabLeader = TTabStop::None;
        } else if (word == "deftab")
            FDefaultTab = std::clamp(param, 1, RtfMaxTwips);
        else if (word == "ls")
            FPara.List = param;
        else if (word == "ilvl")
            FPara.ListLevel = std::clamp(param, 0, RtfMaxListLevels - 1);
        else if (word == "intbl")
            FPara.InTable = true;
        else if (word == "itap") {
            FPara.Level = std::clamp(param, 0, 64);
            FPara.InTable = param > 0;
        } else if (word == "trowd") {
            FRowCells.clear();
            FRowLeft = FRowGap = 0;
            FCellDef = TCellDef();
        } else if (word == "trgaph")
            FRowGap = std::clamp(param, 0, RtfMaxTwips);
        else if (word == "trleft")
            FRowLeft = twips;
        // Newer writers give the cells' inner margin as padding, beside or instead of the gap.
        else if (word == "trpaddl") {
            if (FRowGap == 0) FRowGap = std::clamp(param, 0, RtfMaxTwips);
        } else if (word == "cellx") {
            if (int(FRowCells.size()) >= MaxTableCells)
                throw ERtfError(
                    QStringLiteral("The RTF table has a row of more than %1 cells").arg(MaxTableCells));
            FCellDef.Right = twips;
            FRowCells.push_back(FCellDef);
            FCellDef = TCellDef();
            FBorderSide = 0;
        } else if (word == "clbrdrl" || word == "clbrdrt" || word == "clbrdrr" || word == "clbrdrb") {
            FBorderSide = word == "clbrdrl"   ? cbLeft
                          : word == "clbrdrt" ? cbTop
                          : word == "clbrdrr" ? cbRight
                                              : cbBottom;
            FCellDef.Borders |= FBorderSide;
        } else if (word == "brdrnone" || (word == "brdrw" && param <= 0)) {
            FCellDef.Borders &= ~FBorderSide;
        } else if (word == "clcbpat") {
            if (const std::optional<QColor> c = ColorAt(param)) FCellDef.Shading = c->rgb();
        } else if (word == "clshdng") {
            const int grey = 255 - std::clamp(param, 0, 10000) * 255 / 10000;
            if (!FCellDef.Shading && param > 0) FCellDef.Shading = qRgb(grey, grey, grey);
        } else
            return false;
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
        // Without its text as written, an item of the list table gets the number the table gives.
        if (FListText.isEmpty() && FPara.List > 0) FListText = ListTableText(FPara.List, FPara.ListLevel);
        if (!FListText.isEmpty()) format.setProperty(RichProp::ListText, std::exchange(FListText, QString()));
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

    // The row's paragraphs get their cells' places from the row definition; cells the
    // definition leaves out stand an inch wide after the last it gives.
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
    void PlaceCells(size_t first, const TTableKeys& keys, int row, bool defined) {
        const std::vector<TCellDef> none;
        const std::vector<TCellDef>& defs = defined ? FRowCells : none;
        const int rowLeft = defined ? FRowLeft : 0;
        const int gap = defined ? FRowGap : 0;
        int previousRight = rowLeft;
        std::vector<std::pair<int, int>> edges;
        for (const TCellDef& cell : defs) {
            const int right = std::max(cell.Right, previousRight + 2 * gap + 1);
            edges.emplace_back(previousRight, right);
            previousRight = right;
        }
        for (size_t i = first; i < FParagraphs.size(); ++i) {
            QTextBlockFormat& format = FParagraphs[i].Format;
            if (!format.hasProperty(keys.Row) || format.intProperty(keys.Row) != row) continue;
            const size_t index = size_t(format.intProperty(keys.Cell));
            while (edges.size() <= index)
                edges.emplace_back(edges.empty() ? rowLeft : edges.back().second,
                                   (edges.empty() ? rowLeft : edges.back().second) + 1440);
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
    void CaptureGroup(bool picture) {
        const qsizetype start = Top().GroupStart;
        qsizetype i = start;
        int depth = 0;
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
                const qsizetype wordStart = i;
                while (i < FIn.size() &&
                       ((FIn[i] >= 'a' && FIn[i] <= 'z') || (FIn[i] >= 'A' && FIn[i] <= 'Z')))
                    ++i;
                if (i == wordStart) {
                    ++i;
                    continue;
                }
                const bool isBin = FIn.mid(wordStart, i - wordStart) == "bin";
                int64_t param = 0;
                if (i < FIn.size() && FIn[i] == '-') ++i;
                while (i < FIn.size() && FIn[i] >= '0' && FIn[i] <= '9') {
                    param = std::min<int64_t>(param * 10 + (FIn[i] - '0'), INT32_MAX);
                    ++i;
                }
                if (i < FIn.size() && FIn[i] == ' ') ++i;
                if (isBin) i = std::min<qsizetype>(FIn.size(), i + qsizetype(param));
            } else {
                ++i;
            }
        }
        const QByteArray group = FIn.mid(start, i - start);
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
            out += Escape(f.Name, 0);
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

    TFontKey FontOf(const QTextCharFormat& f) const {
        const QStringList families = f.fontFamilies().toStringList();
        TFontKey key;
        key.Name = families.isEmpty() ? FDocument.defaultFont().family() : families.front();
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

    void CollectTables() {
        FontIndex(FontOf(QTextCharFormat()));
        for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat bf = block.blockFormat();
            for (const int shading : {RichProp::CellShading, RichProp::NestShading})
                if (bf.hasProperty(shading)) ColorIndex(QColor::fromRgb(QRgb(bf.property(shading).toUInt())));
            if (bf.hasProperty(RichProp::ListText)) FontIndex(FontOf(block.charFormat()));
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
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
            const QTextCharFormat f = block.charFormat();
            out += "{\\listtext" + Attributes(f) + ' ' +
                   Escape(bf.stringProperty(RichProp::ListText), f.intProperty(RichProp::Charset)) + '}';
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
