/*
 * Keeps rich-edit attributes that Qt's formats can't fully express as extra properties beside the
 * Qt attributes, and reads them back from there. Underline and font setters write both sides
 * together, so Qt draws an approximation while the exact value survives. Paragraph numbering
 * likewise lives in block properties, and the Qt lists are rebuilt from it by a pass over the
 * whole document, to be run again after those properties change. The rest decides which text
 * counts as visible, deletes hidden text, maps charsets to code pages and packs tab stops into a
 * string.
 */
#include "RichTextFormat.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <utility>
#include <vector>

// The exact type goes into the property because several types share one Qt style: 2 is drawn as a
// single underline, yet UnderlineTypeOf still returns 2. Zero is stored too, not cleared, so that
// an explicit "none" is found before the Qt style is consulted.
void SetUnderlineType(QTextCharFormat& format, int type) {
    if (type <= 0) {
        format.setProperty(RichProp::UnderlineType, 0);
        format.setUnderlineStyle(QTextCharFormat::NoUnderline);
        return;
    }
    format.setProperty(RichProp::UnderlineType, type);
    switch (type) {
    case 4:
        format.setUnderlineStyle(QTextCharFormat::DotLine);
        break;
    case 5:
        format.setUnderlineStyle(QTextCharFormat::DashUnderline);
        break;
    case 6:
        format.setUnderlineStyle(QTextCharFormat::DashDotLine);
        break;
    case 7:
        format.setUnderlineStyle(QTextCharFormat::DashDotDotLine);
        break;
    case 8:
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        break;
    default:
        format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        break;
    }
}

int UnderlineTypeOf(const QTextCharFormat& format) {
    if (format.hasProperty(RichProp::UnderlineType)) return format.intProperty(RichProp::UnderlineType);
    return format.fontUnderline() ? 1 : 0;
}

// An empty name leaves the font family as it was, while the charset is always written, even 0.
// ListNumberFormat relies on both.
void SetRichFont(QTextCharFormat& format, const QString& name, int charset, int pitch) {
    if (!name.isEmpty()) format.setFontFamilies(QStringList{name});
    format.setProperty(RichProp::Charset, charset);
    if (pitch != 0)
        format.setProperty(RichProp::Pitch, pitch);
    else
        format.clearProperty(RichProp::Pitch);
    format.setFontFixedPitch(pitch == 1);
}

// Object placeholders and control characters other than tab and line breaks do not count, so empty
// text gives false but a single space gives true.
bool HasKeptText(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u != QChar::ObjectReplacementCharacter && (u >= 0x20 || u == '\t' || u == '\n' || u == '\r');
    });
}

bool IsVisibleText(const QTextCharFormat& format, const QString& text) {
    return !format.hasProperty(RichProp::ObjectGroup) && !format.boolProperty(RichProp::Hidden) && HasKeptText(text);
}

// The number takes the format of the paragraph's first visible fragment, or a default format if
// there is none. A list font stored on the block then overrides its family, charset and pitch,
// leaving size, colour and the rest; the charset property alone signals that such a font exists.
QTextCharFormat ListNumberFormat(const QTextBlock& block) {
    QTextCharFormat format;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!IsVisibleText(fragment.charFormat(), fragment.text())) continue;
        format = fragment.charFormat();
        break;
    }
    const QTextBlockFormat bf = block.blockFormat();
    if (bf.hasProperty(RichProp::ListFontCharset))
        SetRichFont(format, bf.stringProperty(RichProp::ListFontName), bf.intProperty(RichProp::ListFontCharset),
                    bf.intProperty(RichProp::ListFontPitch));
    return format;
}

namespace {

QTextListFormat::Style ListStyle(int numbering) {
    switch (numbering) {
    case nbBullets:
        return QTextListFormat::ListDisc;
    case nbLowerCase:
        return QTextListFormat::ListLowerAlpha;
    case nbUpperCase:
        return QTextListFormat::ListUpperAlpha;
    default:
        return QTextListFormat::ListDecimal;
    }
}

} // namespace

void RemoveHiddenText(QTextDocument& document) {
    // The ranges first, then removed from the last to the first so the earlier stay valid.
    std::vector<std::pair<int, int>> ranges;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().boolProperty(RichProp::Hidden)) continue;
            // Touching fragments merge: one at 5 of length 3 and one at 8 of length 2 become a
            // single range of 5 characters. Ranges never join across paragraphs, since the
            // paragraph end takes a position between them, so paragraph ends stay.
            if (!ranges.empty() && ranges.back().first + ranges.back().second == fragment.position())
                ranges.back().second += fragment.length();
            else
                ranges.emplace_back(fragment.position(), fragment.length());
        }
    QTextCursor cursor(&document);
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

// Consecutive paragraphs with the same kind and start share one list; an unnumbered paragraph or a
// change of either value begins another.
void RefreshLists(QTextDocument& document) {
    QTextList* current = nullptr;
    int currentKind = 0, currentStart = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const int kind = format.intProperty(RichProp::Numbering);
        const int start =
            format.hasProperty(RichProp::NumberingStart) ? format.intProperty(RichProp::NumberingStart) : 1;
        QTextList* list = block.textList();
        if (kind == nbNone) {
            if (list) list->remove(block);
            current = nullptr;
            continue;
        }
        if (current && kind == currentKind && start == currentStart) {
            if (list != current) {
                if (list) list->remove(block);
                current->add(block);
            }
            continue;
        }
        // An existing list is kept only by its first paragraph. If B in a list A, B, C loses its
        // numbering, C still belongs to A's list but is not its first item, so it gets a new one.
        if (list && list->count() > 0 && list->item(0) == block &&
            list->format().style() == ListStyle(kind)) {
            current = list;
        } else {
            if (list) list->remove(block);
            QTextListFormat listFormat;
            listFormat.setStyle(ListStyle(kind));
            listFormat.setIndent(1);
            // The cursor has no selection, so the new list takes in this paragraph alone; later
            // ones join through the branch above.
            QTextCursor cursor(block);
            current = cursor.createList(listFormat);
        }
        currentKind = kind;
        currentStart = start;
    }
}

// Returns 0 for a charset without an entry here, which callers must tell apart from a real code
// page.
int CodePageOfCharset(int charset) {
    switch (charset) {
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// Stops at 720 and 1440 might give "720 0 0;1440 2 1": position, kind and leader, in the order
// given. No stops give an empty string, which decodes to no stops.
QString EncodeTabStops(const std::vector<TTabStop>& stops) {
    QStringList parts;
    for (const TTabStop& stop : stops)
        parts << QStringLiteral("%1 %2 %3").arg(stop.Position).arg(stop.Kind).arg(stop.Leader);
    return parts.join(QLatin1Char(';'));
}

std::vector<TTabStop> DecodeTabStops(const QString& text) {
    std::vector<TTabStop> stops;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char(' '));
        // A malformed stop is dropped without losing the others. A field that is not a number
        // reads as 0, and kind and leader are forced into 0 to 3, so a kind of 7 comes back as 3;
        // the position is not limited.
        if (fields.size() != 3) continue;
        TTabStop stop;
        stop.Position = fields[0].toInt();
        stop.Kind = std::clamp(fields[1].toInt(), 0, 3);
        stop.Leader = std::clamp(fields[2].toInt(), 0, 3);
        stops.push_back(stop);
    }
    return stops;
}
