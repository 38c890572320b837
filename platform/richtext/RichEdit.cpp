/*
 * Drives a QTextDocument as a rich text editor, with attribute objects, line lists, RTF and plain
 * text loading and saving, and URL marking. The attribute and line objects hold no text of their
 * own: they work on the editor's document through its one cursor, FCursor, or, for the default
 * attributes, on FDefaultFormat. Loading fills a separate document first and then moves the result
 * into the editor's. A change of the document reaches ContentChanged, which may mark URLs and then
 * raises OnChange, unless FQuiet or FDetecting holds it back. Positions count each paragraph end
 * as one character, while text handed out as whole paragraphs joins them with CR LF.
 */
#include "RichEdit.h"

#include "CodePages.h"
#include "Cp1252.h"
#include "FileAccess.h"
#include "RichTextFormat.h"
#include "Rtf.h"
#include "Stream.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Red sits in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128 and blue
// 255. The top byte is dropped, so special colour values must be handled before the call, as the
// setters do with clWindowText and clNoColor.
QColor QtColor(TColor c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQtColor(const QColor& c) {
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

// Runs the change under a counter that keeps the change events quiet.
class TQuiet {
public:
    // A counter rather than a flag lets quiet scopes nest: ReadRtfProperty holds one while
    // LoadBytes opens another, and events return only when the outermost ends. The destructor also
    // restores the count when an exception leaves the scope.
    explicit TQuiet(int& counter) : FCounter(counter) { ++FCounter; }
    ~TQuiet() { --FCounter; }
    TQuiet(const TQuiet&) = delete;
    TQuiet& operator=(const TQuiet&) = delete;

private:
    int& FCounter;
};

// The first range, '.' to ':', takes in the slash and the digits, and the second starts at '@', so
// addresses stay in one piece. Characters such as '-', '_', '?' and '=' fall outside and end a
// word for DetectURLs.
bool IsUrlCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '.' && u <= ':') || (u >= '@' && u <= 'Z') || u == '\\' || (u >= 'a' && u <= 'z');
}

// Points as the format keeps them: whole twips (1/20 point) within the field's range, rounded
// halves to even; a value that is no number is 0.
double InTwips(double points, double lowest, double highest) {
    if (!std::isfinite(points)) return 0;
    // Rounding comes before the limits, and the division turns twips back into points. For example
    // 1.13 points is 22.6 twips, rounds to 23 and is kept as 1.15, while 0.125 points is 2.5 twips
    // and rounds to the even 2, giving 0.1.
    return std::clamp(std::nearbyint(points * 20), lowest, highest) / 20;
}

} // namespace

// ---- URL kinds ------------------------------------------------------------------------------

TURLCollection TURLCollection::Defaults() {
    TURLCollection c;
    // The e-mail entry must stay first: KindOfWord and KindOfLink start their prefix search at
    // index 1 and use index 0 for addresses, which are known by their '@' and not by a prefix.
    for (const char* name : {"e-mail", "http", "file", "mailto", "ftp", "https", "gopher", "nntp", "prospero", "telnet",
                             "news", "wais"})
        c.FItems.push_back({QString::fromLatin1(name)});
    return c;
}

// An entry with the same name is replaced where it stands, so the indexes of the kinds do not
// shift. The comparison here minds case, unlike the matching of words and links.
void TURLCollection::Add(const TURLType& type) {
    for (TURLType& item : FItems)
        if (item.Name == type.Name) {
            item = type;
            return;
        }
    FItems.push_back(type);
}

// Going through Add means that of two types with one name the later settings win, at the place of
// the earlier one.
void TURLCollection::Assign(const std::vector<TURLType>& types) {
    FItems.clear();
    for (const TURLType& t : types)
        Add(t);
}

int TURLCollection::KindOfWord(const QString& word) const {
    for (int k = 1; k < Count(); ++k) {
        const QString prefix = FItems[size_t(k)].Name + QLatin1Char(':');
        if (word.size() > prefix.size() && word.startsWith(prefix, Qt::CaseInsensitive)) return k;
    }
    if (Count() == 0) return -1;
    const qsizetype at = word.indexOf(QLatin1Char('@'));
    // An address needs a character before the '@' and one after it.
    if (at <= 0 || at >= word.size() - 1) return -1;
    return word.indexOf(QLatin1Char('.'), at + 2) >= 0 ? 0 : -1;
}

// Looser than KindOfWord, because the text is already known to be a link: the name before the
// first colon must match a kind as a whole, and an '@' anywhere but at the start is enough for an
// address, with no dot asked for. An unknown name before the colon still falls through to the
// address test.
int TURLCollection::KindOfLink(const QString& url) const {
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        const QString name = url.left(colon);
        for (int k = 1; k < Count(); ++k)
            if (FItems[size_t(k)].Name.compare(name, Qt::CaseInsensitive) == 0) return k;
    }
    if (Count() > 0 && url.indexOf(QLatin1Char('@'), 1) > 0) return 0;
    return -1;
}

// ---- Character attributes --------------------------------------------------------------------

QTextCharFormat TTextAttributes98::Format() const {
    if (FScope == TScope::Default) return FEditor.DefAttributesFormat();
    const QTextCursor& cursor = FEditor.Cursor();
    if (!cursor.hasSelection()) return cursor.charFormat();
    // A cursor's charFormat describes the character before it, so a separate cursor steps one past
    // the selection start to read the first selected character. A selection of mixed formats
    // therefore reports that of its first character, and FCursor does not move.
    QTextCursor first(&FEditor.Document());
    first.setPosition(cursor.selectionStart());
    first.movePosition(QTextCursor::NextCharacter);
    return first.charFormat();
}

// The setters of the character attributes all pass through here with a function that changes one
// format. It may run many times, once per run of text and once for the typing format, so it must
// depend only on the format it is given.
void TTextAttributes98::Modify(const std::function<void(QTextCharFormat&)>& change) {
    if (FScope == TScope::Default) {
        FEditor.ModifyDefaultFormat(change);
        return;
    }
    QTextCursor& cursor = FEditor.Cursor();
    // The word is selected on a copy, so the user's own cursor keeps its place and stays without a
    // selection.
    QTextCursor range = cursor;
    if (!range.hasSelection() && FEditor.WordFormatting) range.select(QTextCursor::WordUnderCursor);
    if (range.hasSelection()) {
        const int start = range.selectionStart(), end = range.selectionEnd();
        // The runs of equal format inside the range, each changed on its own.
        struct TSegment {
            int Start, End;
            QTextCharFormat Format;
        };
        // The runs are gathered before the first change, since setting formats can split or join
        // fragments while the iterator walks them. Only formats change afterwards, so the stored
        // positions stay valid.
        std::vector<TSegment> segments;
        QTextDocument& document = FEditor.Document();
        for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int a = std::max(start, fragment.position());
                const int b = std::min(end, fragment.position() + fragment.length());
                if (a < b) segments.push_back({a, b, fragment.charFormat()});
            }
            // The paragraph end takes the format too, so that typing there continues it.
            const int paragraphEnd = block.position() + block.length() - 1;
            // The paragraph end counts only when the range covers it, and the last paragraph's end
            // is left out. With "ab", a paragraph end and "cd", the range 0 to 3 gives the runs
            // 0-2 and 2-3, while 0 to 2 gives only the first.
            if (paragraphEnd >= start && paragraphEnd < end && block.next().isValid())
                segments.push_back({paragraphEnd, paragraphEnd + 1, block.charFormat()});
        }
        QTextCursor part(&document);
        // One edit block makes the changes of all runs a single undo step.
        part.beginEditBlock();
        for (TSegment& segment : segments) {
            change(segment.Format);
            part.setPosition(segment.Start);
            part.setPosition(segment.End, QTextCursor::KeepAnchor);
            part.setCharFormat(segment.Format);
        }
        part.endEditBlock();
    }
    // Without a selection the changed format is also set on the cursor, so that the text typed
    // next takes it, even when no word was there to change.
    QTextCharFormat typing = cursor.charFormat();
    change(typing);
    if (!cursor.hasSelection()) cursor.setCharFormat(typing);
}

TColor TTextAttributes98::Color() const {
    const QTextCharFormat f = Format();
    return f.hasProperty(QTextFormat::ForegroundBrush) ? FromQtColor(f.foreground().color()) : clWindowText;
}

void TTextAttributes98::SetColor(TColor value) {
    Modify([value](QTextCharFormat& f) {
        // The window text colour is stored as no colour at all, and Color() reads the missing
        // property back as clWindowText. The background works the same way with clNoColor.
        if (value == clWindowText) f.clearForeground();
        else f.setForeground(QtColor(value));
    });
}

QString TTextAttributes98::Name() const {
    const QStringList families = Format().fontFamilies().toStringList();
    return families.isEmpty() ? FEditor.Document().defaultFont().family() : families.front();
}

void TTextAttributes98::SetName(const QString& value) {
    Modify([&value](QTextCharFormat& f) { f.setFontFamilies(QStringList{value}); });
}

TFontPitch TTextAttributes98::Pitch() const {
    switch (Format().intProperty(RichProp::Pitch)) {
    case 1:
        return fpFixed;
    case 2:
        return fpVariable;
    default:
        return fpDefault;
    }
}

void TTextAttributes98::SetPitch(TFontPitch value) {
    Modify([value](QTextCharFormat& f) {
        if (value == fpDefault) f.clearProperty(RichProp::Pitch);
        else f.setProperty(RichProp::Pitch, value == fpFixed ? 1 : 2);
        // The property keeps the three-way choice for Pitch(), since the font's own flag can only
        // tell fixed from not fixed.
        f.setFontFixedPitch(value == fpFixed);
    });
}

int TTextAttributes98::Size() const {
    const double size = Format().fontPointSize();
    return qRound(size > 0 ? size : FEditor.Document().defaultFont().pointSizeF());
}

void TTextAttributes98::SetSize(int points) {
    // Zero and negative sizes are ignored and leave the text as it is; sizes above 1638 are cut to
    // 1638.
    if (points <= 0) return;
    Modify([points](QTextCharFormat& f) { f.setFontPointSize(std::min(points, 1638)); });
}

int TTextAttributes98::Weight() const {
    const QTextCharFormat f = Format();
    return f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : QFont::Normal;
}

void TTextAttributes98::SetWeight(int value) {
    Modify([value](QTextCharFormat& f) { f.setFontWeight(std::clamp(value, 1, 1000)); });
}

TColor TTextAttributes98::BackColor() const {
    const QTextCharFormat f = Format();
    return f.hasProperty(QTextFormat::BackgroundBrush) ? FromQtColor(f.background().color()) : clNoColor;
}

void TTextAttributes98::SetBackColor(TColor value) {
    Modify([value](QTextCharFormat& f) {
        if (value == clNoColor) f.clearBackground();
        else f.setBackground(QtColor(value));
    });
}

int TTextAttributes98::Language() const {
    const QTextCharFormat f = Format();
    // Text without a language of its own reports the editor's, so a later SetLanguage on the
    // editor shows here too.
    return f.hasProperty(RichProp::Language) ? f.intProperty(RichProp::Language) : FEditor.Language();
}

void TTextAttributes98::SetLanguage(int value) {
    Modify([value](QTextCharFormat& f) { f.setProperty(RichProp::Language, value & 0xFFFF); });
}

int TTextAttributes98::SubscriptStyle() const {
    switch (Format().verticalAlignment()) {
    case QTextCharFormat::AlignSubScript:
        return 1;
    case QTextCharFormat::AlignSuperScript:
        return 2;
    default:
        return 0;
    }
}

void TTextAttributes98::SetSubscriptStyle(int value) {
    Modify([value](QTextCharFormat& f) {
        f.setVerticalAlignment(value == 1   ? QTextCharFormat::AlignSubScript
                               : value == 2 ? QTextCharFormat::AlignSuperScript
                                            : QTextCharFormat::AlignNormal);
    });
}

double TTextAttributes98::Offset() const {
    return Format().doubleProperty(RichProp::Offset);
}

void TTextAttributes98::SetOffset(double points) {
    const double value = InTwips(points, -32768, 32767);
    Modify([value](QTextCharFormat& f) { f.setProperty(RichProp::Offset, value); });
}

double TTextAttributes98::Spacing() const {
    const QTextCharFormat f = Format();
    // Only absolute spacing is in points; percentage spacing, Qt's default type, is reported as 0.
    // For this reason SetSpacing sets the type together with the value.
    return f.fontLetterSpacingType() == QFont::AbsoluteSpacing ? f.fontLetterSpacing() : 0;
}

void TTextAttributes98::SetSpacing(double points) {
    const double value = InTwips(points, -32768, 32767);
    Modify([value](QTextCharFormat& f) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(value);
    });
}

double TTextAttributes98::Kerning() const {
    return Format().doubleProperty(RichProp::Kerning);
}

void TTextAttributes98::SetKerning(double points) {
    // The smallest size that is kerned: never below 0.
    const double value = InTwips(points, 0, 65535);
    Modify([value](QTextCharFormat& f) {
        f.setProperty(RichProp::Kerning, value);
        f.setFontKerning(value > 0);
    });
}

int TTextAttributes98::UnderlineType() const {
    return UnderlineTypeOf(Format());
}

void TTextAttributes98::SetUnderlineType(int value) {
    Modify([value](QTextCharFormat& f) { ::SetUnderlineType(f, value); });
}

int TTextAttributes98::Animation() const {
    return Format().intProperty(RichProp::Animation);
}

void TTextAttributes98::SetAnimation(int value) {
    Modify([value](QTextCharFormat& f) { f.setProperty(RichProp::Animation, value & 0xFF); });
}

bool TTextAttributes98::Bold() const {
    return Weight() >= QFont::DemiBold;
}

void TTextAttributes98::SetBold(bool value) {
    Modify([value](QTextCharFormat& f) { f.setFontWeight(value ? QFont::Bold : QFont::Normal); });
}

bool TTextAttributes98::Italic() const {
    return Format().fontItalic();
}

void TTextAttributes98::SetItalic(bool value) {
    Modify([value](QTextCharFormat& f) { f.setFontItalic(value); });
}

bool TTextAttributes98::StrikeOut() const {
    return Format().fontStrikeOut();
}

void TTextAttributes98::SetStrikeOut(bool value) {
    Modify([value](QTextCharFormat& f) { f.setFontStrikeOut(value); });
}

bool TTextAttributes98::SmallCaps() const {
    return Format().fontCapitalization() == QFont::SmallCaps;
}

void TTextAttributes98::SetSmallCaps(bool value) {
    Modify([value](QTextCharFormat& f) {
        if (value) f.setFontCapitalization(QFont::SmallCaps);
        else if (f.fontCapitalization() == QFont::SmallCaps) f.setFontCapitalization(QFont::MixedCase);
    });
}

bool TTextAttributes98::AllCaps() const {
    return Format().fontCapitalization() == QFont::AllUppercase;
}

void TTextAttributes98::SetAllCaps(bool value) {
    Modify([value](QTextCharFormat& f) {
        if (value) f.setFontCapitalization(QFont::AllUppercase);
        else if (f.fontCapitalization() == QFont::AllUppercase) f.setFontCapitalization(QFont::MixedCase);
    });
}

// Defines a getter and a setter for a flag that is kept as a boolean property of the character
// format. A format without the property reads as false.
#define ONDA_FLAG_ATTRIBUTE(Name, Prop)                                                                                \
    bool TTextAttributes98::Name() const { return Format().boolProperty(Prop); }                                       \
    void TTextAttributes98::Set##Name(bool value) {                                                                    \
        Modify([value](QTextCharFormat& f) { f.setProperty(Prop, value); });                                           \
    }
ONDA_FLAG_ATTRIBUTE(Hidden, RichProp::Hidden)
ONDA_FLAG_ATTRIBUTE(Outline, RichProp::Outline)
ONDA_FLAG_ATTRIBUTE(Shadow, RichProp::Shadow)
ONDA_FLAG_ATTRIBUTE(Emboss, RichProp::Emboss)
ONDA_FLAG_ATTRIBUTE(Imprint, RichProp::Imprint)
#undef ONDA_FLAG_ATTRIBUTE

bool TTextAttributes98::Link() const {
    return Format().isAnchor();
}

void TTextAttributes98::SetLink(bool value) {
    Modify([value](QTextCharFormat& f) {
        f.setAnchor(value);
        // Switching the link off also drops its target, so none is left behind in the format.
        // Switching it on marks the text only and sets no target.
        if (!value) f.clearProperty(QTextFormat::AnchorHref);
    });
}

TFontStyle TTextAttributes98::Style() const {
    // A nonzero underline type of whatever kind counts as underlined. SetStyle passes only 1 or 0,
    // so reading a style and setting it again does not keep a special underline type.
    return TFontStyle{Bold(), Italic(), UnderlineType() != 0, StrikeOut()};
}

void TTextAttributes98::SetStyle(const TFontStyle& value) {
    // All four styles change within one Modify, which makes one undo step and one pass over the
    // runs.
    Modify([value](QTextCharFormat& f) {
        f.setFontWeight(value.Bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(value.Italic);
        f.setFontStrikeOut(value.StrikeOut);
        ::SetUnderlineType(f, value.Underline ? 1 : 0);
    });
}

void TTextAttributes98::Assign(const TTextAttributes98& source) {
    // The source is read before anything changes, because both objects may work on the same
    // editor. The format is then replaced as a whole, so link, colours and the RichProp values
    // come along and earlier ones are lost.
    const QTextCharFormat from = source.Format();
    Modify([&from](QTextCharFormat& f) { f = from; });
}

// ---- Paragraph attributes --------------------------------------------------------------------

void TParaAttributes98::ModifyBlocks(const std::function<void(QTextBlockFormat&)>& change) {
    const QTextCursor& cursor = FEditor.Cursor();
    QTextDocument& document = FEditor.Document();
    // Without a selection both ends lie in the same paragraph, and that one is changed. A
    // selection that ends at the very start of a paragraph includes that paragraph as well.
    QTextBlock block = document.findBlock(cursor.selectionStart());
    const QTextBlock last = document.findBlock(cursor.selectionEnd());
    QTextCursor edit(&document);
    edit.beginEditBlock();
    while (block.isValid()) {
        QTextBlockFormat format = block.blockFormat();
        change(format);
        edit.setPosition(block.position());
        edit.setBlockFormat(format);
        if (block == last) break;
        block = block.next();
    }
    edit.endEditBlock();
    // Numbering is kept as properties of the paragraphs, and the document's lists are built from
    // them, so they have to be renewed after each paragraph change.
    RefreshLists(document);
}

int TParaAttributes98::Alignment() const {
    const Qt::Alignment a = FEditor.Cursor().blockFormat().alignment();
    if (a & Qt::AlignHCenter) return 2;
    if (a & Qt::AlignJustify) return 3;
    if (a & Qt::AlignRight) return 1;
    return 0;
}

void TParaAttributes98::SetAlignment(int value) {
    // The order gives the values their meaning, 0 left, 1 right, 2 centred and 3 justified, and
    // must match what Alignment() returns.
    static const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    if (value < 0 || value > 3) return;
    ModifyBlocks([value](QTextBlockFormat& f) { f.setAlignment(alignments[value]); });
}

int TParaAttributes98::Numbering() const {
    return FEditor.Cursor().blockFormat().intProperty(RichProp::Numbering);
}

void TParaAttributes98::SetNumbering(int value) {
    if (value < nbNone || value > nbUpperCase) return;
    ModifyBlocks([value](QTextBlockFormat& f) {
        if (value == nbNone) f.clearProperty(RichProp::Numbering);
        else f.setProperty(RichProp::Numbering, value);
    });
}

int TParaAttributes98::NumberingStart() const {
    const QTextBlockFormat f = FEditor.Cursor().blockFormat();
    return f.hasProperty(RichProp::NumberingStart) ? f.intProperty(RichProp::NumberingStart) : 1;
}

void TParaAttributes98::SetNumberingStart(int value) {
    // The low 16 bits are read as a signed number, so 65535 is kept as -1 and 40000 as -25536.
    const int start = int(int16_t(value & 0xFFFF));
    ModifyBlocks([start](QTextBlockFormat& f) { f.setProperty(RichProp::NumberingStart, start); });
}

// ---- Lines ----------------------------------------------------------------------------------

QString TWideRichEditStrings98::Get(int index) const {
    // The check uses the number of paragraphs and not GetCount, so an empty last paragraph can
    // still be read although it is not counted as a line.
    CheckIndex(index, FEditor.Document().blockCount());
    return FEditor.Document().findBlockByNumber(index).text().left(MaxLineUnits);
}

int TWideRichEditStrings98::GetCount() const {
    const QTextDocument& document = FEditor.Document();
    // A last paragraph that holds nothing but its end is not a line: an empty document has 0
    // lines, "a" with a paragraph end after it has 1, and "a" and "b" in two paragraphs make 2.
    return document.blockCount() - (document.lastBlock().length() <= 1 ? 1 : 0);
}

void TWideRichEditStrings98::Put(int index, const QString& s) {
    CheckIndex(index, GetCount());
    const QTextBlock block = FEditor.Document().findBlockByNumber(index);
    QTextCursor cursor(block);
    // The selection stops before the paragraph end, so the line's text is replaced but the
    // paragraph and its format remain.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(s);
}

void TWideRichEditStrings98::SetTextStr(const QString& text) {
    FEditor.SetPlainText(text);
}

void TWideRichEditStrings98::SetLanguage(uint16_t value) {
    FEditor.SetLanguage(value);
}

uint16_t TWideRichEditStrings98::GetLanguage() const {
    return FEditor.Language();
}

void TWideRichEditStrings98::Clear() {
    FEditor.Clear();
}

void TWideRichEditStrings98::Delete(int index) {
    CheckIndex(index, GetCount());
    QTextDocument& document = FEditor.Document();
    const QTextBlock block = document.findBlockByNumber(index);
    QTextCursor cursor(&document);
    cursor.setPosition(block.position());
    // Selecting up to the next paragraph's start removes the line together with its end. The last
    // paragraph has none to remove: it is emptied and then no longer counts as a line.
    if (block.next().isValid()) cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    else cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TWideRichEditStrings98::Insert(int index, const QString& s) {
    QTextDocument& document = FEditor.Document();
    // One more than the number of paragraphs is let through, so that the index after the last one
    // can append.
    CheckIndex(index, document.blockCount() + 1);
    QTextCursor cursor(&document);
    const int before = document.characterCount();
    int at;
    if (index < document.blockCount()) {
        at = document.findBlockByNumber(index).position();
        cursor.setPosition(at);
        cursor.insertText(s);
        // Inserting before a paragraph puts the text first and the break after it, which pushes
        // the old line down. Appending below needs the reverse order, since the break has to part
        // the new line from the previous one.
        cursor.insertBlock();
    } else {
        const QTextBlock previous = document.findBlockByNumber(index - 1);
        at = previous.position() + previous.length() - 1;
        cursor.setPosition(at);
        cursor.insertBlock();
        cursor.insertText(s);
    }
    // The cursor must end exactly behind what was inserted. The growth of the document measures
    // this, so a line whose text itself contains breaks passes as well.
    if (cursor.position() != at + (document.characterCount() - before))
        throw EOndaError(QStringLiteral("RichEdit line insertion error"));
}

void TWideRichEditStrings98::LoadFromFile(const QString& path) {
    // Files and streams go through the byte list, so both line lists follow the same InputFormat,
    // OutputFormat and SelectedInOut.
    FEditor.Lines().LoadFromFile(path);
}

void TWideRichEditStrings98::LoadFromStream(TStream& stream) {
    FEditor.Lines().LoadFromStream(stream);
}

void TWideRichEditStrings98::SaveToFile(const QString& path) const {
    FEditor.Lines().SaveToFile(path);
}

void TWideRichEditStrings98::SaveToStream(TStream& stream) const {
    FEditor.Lines().SaveToStream(stream);
}

int TRichEditStrings98::Count() const {
    return FEditor.WideLines().GetCount();
}

QByteArray TRichEditStrings98::Get(int index) const {
    // The byte list is a view of the wide one: text is converted with the code page of the
    // editor's language on its way in and out, so SetLanguage changes how the same bytes are read.
    return WideToStringCP(FEditor.WideLines().Get(index), FEditor.CodePage());
}

void TRichEditStrings98::Put(int index, const QByteArray& s) {
    FEditor.WideLines().Put(index, StringToWideCP(s, FEditor.CodePage()));
}

void TRichEditStrings98::Insert(int index, const QByteArray& s) {
    FEditor.WideLines().Insert(index, StringToWideCP(s, FEditor.CodePage()));
}

int TRichEditStrings98::Add(const QByteArray& s) {
    return FEditor.WideLines().Add(StringToWideCP(s, FEditor.CodePage()));
}

void TRichEditStrings98::Delete(int index) {
    FEditor.WideLines().Delete(index);
}

void TRichEditStrings98::Clear() {
    FEditor.Clear();
}

QByteArray TRichEditStrings98::Text() const {
    return WideToStringCP(FEditor.WideLines().GetTextStr(), FEditor.CodePage());
}

void TRichEditStrings98::SetText(const QByteArray& text) {
    FEditor.SetPlainText(StringToWideCP(text, FEditor.CodePage()));
}

void TRichEditStrings98::LoadFromStream(TStream& stream) {
    const int64_t start = stream.Position();
    const int64_t size = stream.Size();
    // The size is checked before the buffer is reserved, so a stream that is too long costs no
    // memory.
    if (size - start > RtfLimits::MaxBytes) throw EOndaError(QStringLiteral("The text is too long"));
    QByteArray bytes;
    bytes.resize(qsizetype(std::max<int64_t>(0, size - start)));
    constexpr int64_t block = 64 * 1024;
    int64_t done = 0;
    while (done < bytes.size()) {
        const int64_t got = stream.Read(bytes.data() + done, std::min<int64_t>(block, bytes.size() - done));
        if (got <= 0) break;
        done += got;
        // Progress counts from the start of the stream. With full reads, a stream of 100000 bytes
        // read from position 10000 reports 75536 and then 100000.
        if (FEditor.OnLoadProgress) FEditor.OnLoadProgress(start + done, size);
    }
    // A stream that ends early leaves the buffer partly filled; the rest is cut off and what
    // arrived is loaded.
    bytes.resize(qsizetype(done));
    FEditor.LoadBytes(bytes, FEditor.InputFormat, FEditor.SelectedInOut);
}

void TRichEditStrings98::SaveToStream(TStream& stream) const {
    // The whole output is made before the first write, so an exception while encoding leaves the
    // stream untouched, and the progress total is the true number of bytes.
    const QByteArray bytes = FEditor.SaveBytes(FEditor.OutputFormat, FEditor.SelectedInOut);
    constexpr qsizetype block = 64 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += block) {
        const qsizetype n = std::min(block, bytes.size() - at);
        stream.WriteBuffer(bytes.constData() + at, n);
        if (FEditor.OnSaveProgress) FEditor.OnSaveProgress(at + n, bytes.size());
    }
}

void TRichEditStrings98::LoadFromFile(const QString& path) {
    FEditor.LoadBytes(ReadWholeFile(path, RtfLimits::MaxBytes), FEditor.InputFormat, FEditor.SelectedInOut);
}

void TRichEditStrings98::SaveToFile(const QString& path) const {
    WriteWholeFile(path, FEditor.SaveBytes(FEditor.OutputFormat, FEditor.SelectedInOut));
}

// ---- The editor -------------------------------------------------------------------------------

TRichEditEx::TRichEditEx()
    : FDocument(std::make_unique<QTextDocument>()), FCursor(FDocument.get()),
      FSelAttributes(*this, TTextAttributes98::TScope::Selection),
      FDefAttributes(*this, TTextAttributes98::TScope::Default), FParagraph(*this), FLines(*this), FWideLines(*this),
      FLanguage(uint16_t(UserDefaultLocaleId())) {
    // FRevision rises with every change signal, quiet ones included; only the events depend on
    // FQuiet.
    QObject::connect(FDocument.get(), &QTextDocument::contentsChanged, FDocument.get(), [this] {
        ++FRevision;
        ContentChanged();
    });
}

int TRichEditEx::Room(int replaced) const {
    if (MaxLength <= 0) return std::numeric_limits<int>::max();
    // The final paragraph end, which is always there, does not count, and the characters about to
    // be replaced are given back. With MaxLength 10, 8 characters and 3 of them replaced, there is
    // room for 10 - (8 - 3) = 5. A MaxLength of 0 or less means no limit.
    return std::max(0, MaxLength - (FDocument->characterCount() - 1 - std::max(0, replaced)));
}

TRichEditEx::~TRichEditEx() {
    // The connected function holds a plain pointer to this object, so it is cut off before the
    // members are destroyed and a late signal cannot reach it.
    QObject::disconnect(FDocument.get(), nullptr, nullptr, nullptr);
}

void TRichEditEx::ContentChanged() {
    // FDetecting matters as much as FQuiet here: marking URLs changes formats, which signals a
    // content change again and would otherwise lead back into the detection.
    if (FQuiet > 0 || FDetecting) return;
    // Links are marked before the event, so an OnChange handler sees them in place.
    if (AutoURLDetect == adExtended) DetectURLs();
    if (OnChange) OnChange();
}

void TRichEditEx::SelectionChanged() {
    if (FQuiet == 0 && OnSelectionChange) OnSelectionChange();
}

int TRichEditEx::CodePage() const {
    return LocaleCodePage(FLanguage);
}

int TRichEditEx::SelStart() const {
    return FCursor.selectionStart();
}

int TRichEditEx::SelLength() const {
    return FCursor.selectionEnd() - FCursor.selectionStart();
}

void TRichEditEx::SetSelection(int start, int length) {
    const int last = FDocument->characterCount() - 1;
    start = std::clamp(start, 0, last);
    // A negative length reaches to the end of the text, and a longer one than there is text is cut
    // there: in a text of 5 characters, start 3 and length 10 select 3 to 5.
    const int end = length < 0 ? last : std::clamp(start + length, start, last);
    FCursor.setPosition(start);
    FCursor.setPosition(end, QTextCursor::KeepAnchor);
    SelectionChanged();
}

void TRichEditEx::SelectAll() {
    SetSelection(0, -1);
}

QString TRichEditEx::SelText() const {
    QString text = FCursor.selectedText();
    // A paragraph end counts as one in SelLength but becomes two characters here, so the returned
    // text can be longer than SelLength.
    text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
    return text;
}

void TRichEditEx::SetSelText(const QString& text) {
    QString t = text;
    // CR LF has to be folded before the single CR, or each pair would make two paragraphs. Folding
    // also comes before the cut to Room, which counts a break as one character.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FCursor.insertText(t.left(Room(SelLength())));
}

QString TRichEditEx::Text() const {
    QStringList paragraphs;
    for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next())
        paragraphs << b.text();
    return paragraphs.join(QStringLiteral("\r\n"));
}

int TRichEditEx::TextLength() const {
    return FDocument->characterCount() - 1;
}

QString TRichEditEx::CharRange(int start, int count) const {
    const int length = TextLength();
    start = std::clamp(start, 0, length);
    // The start is limited first and the count by what remains after it, so a huge count cannot
    // overflow in the sum below.
    count = std::clamp(count, 0, length - start);
    if (count == 0) return QString();
    // The characters of the range only: a page's few asked of a long document cost no copy of it.
    QTextCursor range(FDocument.get());
    range.setPosition(start);
    range.setPosition(start + count, QTextCursor::KeepAnchor);
    // Paragraph ends stay single separator characters here, unlike in SelText, so the length of
    // the result matches the positions asked for.
    return range.selectedText();
}

namespace {

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

int TRichEditEx::FindText(const QString& searchStr, int startPos, int length, bool wholeWord, bool matchCase) const {
    if (searchStr.isEmpty()) return -1;
    // The raw text has one character for each document position, so an index found in it can be
    // returned as a position.
    const QString text = FDocument->toRawText().left(TextLength());
    const int from = std::clamp(startPos, 0, int(text.size()));
    // The sum is made in 64 bits, since a start plus a very large length would overflow an int.
    const int to = length < 0 ? int(text.size()) : int(std::min<qint64>(text.size(), qint64(from) + length));
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int at = text.indexOf(searchStr, from, cs); at >= 0 && at + searchStr.size() <= to;
         at = text.indexOf(searchStr, at + 1, cs)) {
        if (!wholeWord) return at;
        const int end = at + int(searchStr.size());
        // The neighbours are looked up in the whole text, even beyond the searched range. For the
        // whole word "cat" in "concat cat" the match at 3 fails, as an 'n' stands before it, and
        // the search goes on from 4 to the match at 7.
        if ((at == 0 || !IsWordChar(text[at - 1])) && (end >= int(text.size()) || !IsWordChar(text[end]))) return at;
    }
    return -1;
}

// Replaces the text without raising events, which is also what setting the text through the line
// lists does; SetText adds the notification. The cursor is made anew and stands at the start with
// no selection.
void TRichEditEx::SetPlainText(const QString& text) {
    TQuiet quiet(FQuiet);
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FDocument->setPlainText(t);
    FCursor = QTextCursor(FDocument.get());
}

void TRichEditEx::SetText(const QString& text) {
    SetPlainText(text);
    ContentChanged();
}

void TRichEditEx::Clear() {
    SetText(QString());
}

QTextCharFormat TRichEditEx::DefAttributesFormat() const {
    QTextCharFormat f = FDefaultFormat;
    const QFont font = FDocument->defaultFont();
    // Family and size are filled in from the document's font only where the stored format has
    // none, so callers always get both.
    if (!f.hasProperty(QTextFormat::FontFamilies)) f.setFontFamilies(QStringList{font.family()});
    if (!f.hasProperty(QTextFormat::FontPointSize)) f.setFontPointSize(font.pointSizeF());
    return f;
}

void TRichEditEx::ModifyDefaultFormat(const std::function<void(QTextCharFormat&)>& change) {
    QTextCharFormat f = DefAttributesFormat();
    change(f);
    FDefaultFormat = f;
    // Family, size, weight and italic are carried over to the document's default font, which text
    // without such settings of its own follows. The other attributes stay in FDefaultFormat alone.
    QFont font = FDocument->defaultFont();
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty()) font.setFamilies(families);
    if (f.fontPointSize() > 0) font.setPointSizeF(f.fontPointSize());
    font.setWeight(QFont::Weight(f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : QFont::Normal));
    font.setItalic(f.fontItalic());
    FDocument->setDefaultFont(font);
}

void TRichEditEx::LoadBytes(const QByteArray& bytes, TInputFormat format, bool selection) {
    if (bytes.size() > RtfLimits::MaxBytes) throw EOndaError(QStringLiteral("The text is too long"));
    // The input is read into a document of its own, so a failure while reading leaves the editor's
    // text as it was.
    QTextDocument loaded;
    loaded.setDefaultFont(FDocument->defaultFont());
    bool rich = false;
    if (format == ifRTF) {
        try {
            TRtfReadOptions options;
            options.PlainText = PlainRTF;
            ReadRtf(bytes, loaded, options);
            rich = true;
        } catch (const ERtfError&) {
            // Not RTF: read again as text.
        }
    }
    if (!rich) {
        QString text = format == ifUnicode ? DecodeWideText(bytes) : StringToWideCP(bytes, CodePage());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        loaded.setPlainText(text);
    }
    {
        // The quiet scope covers the replacement and the renewal of the lists. Callers that want
        // the change reported call ContentChanged afterwards, as SetRtf does.
        TQuiet quiet(FQuiet);
        if (selection) {
            FCursor.insertFragment(QTextDocumentFragment(&loaded));
        } else {
            FDocument->clear();
            QTextCursor cursor(FDocument.get());
            cursor.insertFragment(QTextDocumentFragment(&loaded));
            // A fragment does not carry the first paragraph's format into an empty document. Its
            // list belongs to the other document: the lists are made again below from the
            // paragraphs' numbering.
            QTextBlockFormat first = loaded.begin().blockFormat();
            first.clearProperty(QTextFormat::ObjectIndex);
            cursor.setPosition(0);
            cursor.setBlockFormat(first);
            FCursor = QTextCursor(FDocument.get());
        }
        RefreshLists(*FDocument);
    }
    if (AutoURLDetect == adExtended) DetectURLs();
}

QByteArray TRichEditEx::SaveBytes(TOutputFormat format, bool selection) const {
    QTextDocument selectionDocument;
    const QTextDocument* source = FDocument.get();
    if (selection) {
        selectionDocument.setDefaultFont(FDocument->defaultFont());
        // The selection is copied into a document of its own with the same default font, so that
        // the writers below handle whole and partial output alike.
        QTextCursor(&selectionDocument).insertFragment(FCursor.selection());
        source = &selectionDocument;
    }
    switch (format) {
    case ofRTF:
    case ofRTFNoObjs: {
        TRtfWriteOptions options;
        options.WithObjects = format == ofRTF;
        options.PlainText = PlainRTF;
        return WriteRtf(*source, options);
    }
    case ofUnicode: {
        QStringList paragraphs;
        for (QTextBlock b = source->begin(); b.isValid(); b = b.next())
            paragraphs << b.text();
        const QString text = paragraphs.join(QStringLiteral("\r\n"));
        QByteArray bytes;
        for (QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return bytes;
    }
    default: {
        QStringList paragraphs;
        for (QTextBlock b = source->begin(); b.isValid(); b = b.next())
            paragraphs << b.text().remove(QChar(QChar::ObjectReplacementCharacter));
        return WideToStringCP(paragraphs.join(QStringLiteral("\r\n")), CodePage());
    }
    }
}

QByteArray TRichEditEx::Rtf() const {
    return WriteRtf(*FDocument);
}

void TRichEditEx::SetRtf(const QByteArray& rtf) {
    LoadBytes(rtf, ifRTF, false);
    ContentChanged();
}

QByteArray TRichEditEx::SelectionRtf() const {
    return SaveBytes(ofRTF, true);
}

void TRichEditEx::InsertRtf(const QByteArray& rtf) {
    const int start = SelStart();
    // What lies outside the selection, and the room left, must be measured before loading, because
    // the insertion replaces the selection.
    const int kept = FDocument->characterCount() - 1 - SelLength();
    const int room = Room(SelLength());
    // One undo step: the insertion and the end of it beyond MaxLength dropped.
    QTextCursor block(FDocument.get());
    block.beginEditBlock();
    LoadBytes(rtf, ifRTF, true);
    const int added = FDocument->characterCount() - 1 - kept;
    // With MaxLength 10, 8 characters and 3 of them selected, kept and room are both 5. Inserting
    // 7 characters makes 12, so added is 7 and the two from start + 5 to start + 7 are removed,
    // leaving 10.
    if (added > room) {
        block.setPosition(start + room);
        block.setPosition(start + added, QTextCursor::KeepAnchor);
        block.removeSelectedText();
    }
    block.endEditBlock();
    ContentChanged();
}

QByteArray TRichEditEx::RtfProperty() const {
    // An empty document is stored as no bytes at all; otherwise a closing zero byte is added,
    // which ReadRtfProperty takes off again.
    if (FDocument->isEmpty()) return QByteArray();
    QByteArray bytes = Rtf();
    bytes.append('\0');
    return bytes;
}

void TRichEditEx::ReadRtfProperty(const QByteArray& value) {
    TQuiet quiet(FQuiet);
    QByteArray rtf = value;
    if (rtf.endsWith('\0')) rtf.chop(1);
    LoadBytes(rtf, ifRTF, false);
}

void TRichEditEx::InsertObject() {
    throw EOndaError(QStringLiteral("Embedded objects cannot be created on this system"));
}

void TRichEditEx::DoVerb(int) {
    throw EOndaError(QStringLiteral("Invalid Verb"));
}

// Returns the visible text of the link at the position, not its stored target, or an empty string
// when there is no link. The search stays within one paragraph.
QString TRichEditEx::URLAt(int position) const {
    const QTextBlock block = FDocument->findBlock(position);
    if (!block.isValid()) return QString();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // The end is exclusive: a position right behind a fragment belongs to the next one.
        if (position < fragment.position() || position >= fragment.position() + fragment.length()) continue;
        if (!fragment.charFormat().isAnchor()) return QString();
        // The link's range: the neighbouring fragments that are links too.
        int start = fragment.position(), end = start + fragment.length();
        // One link can consist of several fragments, for instance when part of it is bold, so the
        // range grows to both sides until a fragment without the link mark. Links that touch are
        // returned as one.
        for (auto back = it; back != block.begin();) {
            --back;
            if (!back.fragment().charFormat().isAnchor()) break;
            start = back.fragment().position();
        }
        for (auto next = it; !(++next).atEnd();) {
            if (!next.fragment().charFormat().isAnchor()) break;
            end = next.fragment().position() + next.fragment().length();
        }
        return block.text().mid(start - block.position(), end - start);
    }
    return QString();
}

int TRichEditEx::MouseMoveAt(int position) {
    const QString url = URLAt(position);
    // Returns -1 when there is no link at the position; a link of a single character is treated
    // the same and raises no event.
    if (url.size() <= 1) return -1;
    const int kind = CustomURLs.KindOfLink(url);
    if (OnURLMove) OnURLMove(url);
    // The cursor of the link's own kind goes first, then URLCursor, then -21; a 0 at either of the
    // first two means not set.
    if (kind >= 0 && CustomURLs[kind].Cursor != 0) return CustomURLs[kind].Cursor;
    return URLCursor != 0 ? URLCursor : -21;
}

void TRichEditEx::ClickAt(int position) {
    const QString url = URLAt(position);
    if (url.size() > 1 && OnURLClick) OnURLClick(url);
}

void TRichEditEx::DetectURLs() {
    if (CustomURLs.Count() == 0 || FDetecting) return;
    // Breaks are one character each in this text, so its indexes serve as document positions. Only
    // formats change below, so they hold throughout the loop.
    const QString text = FDocument->toPlainText();
    if (text.size() <= 2) return;
    FDetecting = true;
    // Guards the formatting done here: the changes raise no events and cannot start a second
    // detection. The edit block makes them one undo step.
    TQuiet quiet(FQuiet);
    QTextCursor cursor(FDocument.get());
    cursor.beginEditBlock();
    qsizetype i = 0;
    while (i < text.size()) {
        if (!IsUrlCharacter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && IsUrlCharacter(text[end]))
            ++end;
        const QString word = text.mid(i, end - i);
        const int kind = CustomURLs.KindOfWord(word);
        cursor.setPosition(int(i));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        QTextCursor probe(FDocument.get());
        // One past the word's start, because charFormat describes the character before the cursor,
        // here the first one of the word.
        probe.setPosition(int(i) + 1);
        const bool wasLink = probe.charFormat().isAnchor();
        if (kind >= 0) {
            const TURLType& type = CustomURLs[kind];
            QTextCharFormat f;
            f.setAnchor(true);
            f.setAnchorHref(word);
            f.setForeground(QtColor(type.Color == clWindowText ? URLColor : type.Color));
            ::SetUnderlineType(f, type.Underline ? 1 : 0);
            // Merging sets only the link, colour and underline, so the font, size and weight of
            // the word stay.
            cursor.mergeCharFormat(f);
        } else if (wasLink) {
            // A word that no longer reads as a URL loses the link's look; other words keep
            // the formatting their author gave them.
            QTextCharFormat f = probe.charFormat();
            f.setAnchor(false);
            f.clearProperty(QTextFormat::AnchorHref);
            f.clearForeground();
            ::SetUnderlineType(f, 0);
            // Here the full format is set and not merged, since a merge cannot remove the target
            // and colour that were cleared.
            cursor.setCharFormat(f);
        }
        i = end;
    }
    cursor.endEditBlock();
    FDetecting = false;
}
