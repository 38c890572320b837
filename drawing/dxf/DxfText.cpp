/*
 * Reads DXF text into an index of code and value pairs, and turns the raw values into numbers or
 * displayable strings. The constructor does all the parsing: it checks and cleans the bytes,
 * splits them into pairs, finds the sections, and then reads the header, which settles the
 * encoding that DecodeText uses. Pairs hold offsets into FBytes rather than copies, so the buffer
 * must not change once Split has run. The free functions work on strings already decoded: format
 * codes are resolved first, then the "%%" characters, then the diameter signs.
 */
#include "DxfText.h"

#include "FileAccess.h"

#include "Cp1252.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only blanks and tabs go; a value made of nothing else becomes an empty view, because the second
// loop stops at b.
QByteArrayView Trim(QByteArrayView v) {
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && IsBlank(v[b]))
        ++b;
    while (e > b && IsBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// A number's text without one leading "+", which from_chars does not take.
QByteArrayView WithoutPlus(QByteArrayView v) {
    // "+70" becomes "70". Only one sign is removed, so "++70" still fails to parse.
    if (!v.isEmpty() && v[0] == '+') return v.sliced(1);
    return v;
}

// The encoding a $DWGCODEPAGE names, empty for cp1252 (ours) or an unknown name.
QString DecoderForCodePage(const QString& codePage) {
    const QString cp = codePage.trimmed().toUpper();
    QString name;
    if (cp.startsWith(QLatin1String("ANSI_"))) {
        // Text that is no number gives 0, which matches no case and leaves the name empty.
        const int n = cp.mid(5).toInt();
        switch (n) {
        case 1252:
            return QString();
        case 932:
            name = QStringLiteral("Shift_JIS");
            break;
        case 936:
            name = QStringLiteral("GBK");
            break;
        case 949:
            name = QStringLiteral("EUC-KR");
            break;
        case 950:
            name = QStringLiteral("Big5");
            break;
        default:
            if (n == 874 || (n >= 1250 && n <= 1258)) name = QStringLiteral("windows-%1").arg(n);
        }
    } else if (cp.startsWith(QLatin1String("DOS"))) {
        bool ok = false;
        const int n = cp.mid(3).toInt(&ok);
        // "DOS437" becomes "IBM437".
        if (ok) name = QStringLiteral("IBM%1").arg(n);
    }
    if (name.isEmpty()) return QString();
    // Which encodings can be opened depends on the Qt build, so the name is tried here. A name
    // that passes can be opened again by DecodeText; one that fails falls back to cp1252.
    QStringDecoder probe(name.toLatin1().constData());
    return probe.isValid() ? name : QString();
}

} // namespace

TDxfText TDxfText::FromFile(const QString& path) {
    // Only a regular file, refused by its size before a byte is read.
    return TDxfText(ReadWholeFile(path, MaxFileBytes));
}

// The steps depend on their order: cleaning must precede Split, which records offsets; sections
// are built from pairs; and the header is looked up among the sections.
TDxfText::TDxfText(QByteArray bytes) : FBytes(std::move(bytes)) {
    // Checked here too, as bytes from memory have not passed through ReadWholeFile. The limit also
    // keeps every offset and length within the 32 bits of TPairEntry.
    if (FBytes.size() > MaxFileBytes)
        throw EOndaError(QStringLiteral("The data is too large for a DXF file"));
    if (FBytes.startsWith("AutoCAD Binary DXF"))
        throw EOndaError(QStringLiteral("The file is a binary DXF file: only DXF text can be read"));
    // A UTF-8 byte order mark would make the first line fail as a group code and end the reading
    // there.
    if (FBytes.startsWith("\xEF\xBB\xBF")) FBytes.remove(0, 3);
    FBytes.replace('\0', ' ');
    Split();
    IndexSections();
    // A file that stops early is still accepted if it holds a section; the reason then stays
    // available through StopReason.
    if (FSections.empty()) {
        QString reason = QStringLiteral("The file is not a DXF file: it holds no DXF section");
        if (!FStopReason.isEmpty()) reason += QStringLiteral(" (") + FStopReason + QLatin1Char(')');
        throw EOndaError(reason);
    }
    ReadHeaderVariables();
}

void TDxfText::Split() {
    const char* data = FBytes.constData();
    const qsizetype size = FBytes.size();
    qsizetype pos = 0;
    int line = 0;
    // The next line as (start, length); false at the end of the data.
    auto nextLine = [&](qsizetype& start, qsizetype& length) {
        if (pos >= size) return false;
        start = pos;
        qsizetype i = pos;
        while (i < size && data[i] != '\r' && data[i] != '\n')
            ++i;
        length = i - start;
        if (i < size) {
            // CR LF counts as one line end; otherwise an empty line would appear between any two
            // lines and shift the line numbers.
            if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
            ++i;
        }
        pos = i;
        ++line;
        return true;
    };
    // A guess of 16 bytes a pair, to save reallocations; it sets no limit.
    FPairs.reserve(size_t(size / 16));
    qsizetype start = 0;
    qsizetype length = 0;
    while (nextLine(start, length)) {
        const QByteArrayView codeText = Trim(QByteArrayView(data + start, length));
        // This applies to code lines only: an empty value line is a valid value and is kept.
        if (codeText.isEmpty()) continue; // empty code lines are passed over
        int code = 0;
        const QByteArrayView digits = WithoutPlus(codeText);
        const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
        // The number must fill the whole line, so "10x" and "10.0" are refused, as is a value too
        // large for int.
        if (err != std::errc() || end != digits.data() + digits.size()) {
            FStopReason = QStringLiteral("line %1 is not a group code").arg(line);
            break;
        }
        // Kept because reading the value advances the line counter, while messages and the pair
        // refer to the code line.
        const int codeLine = line;
        if (!nextLine(start, length)) {
            FStopReason = QStringLiteral("the value of the group code at line %1 is missing").arg(codeLine);
            break;
        }
        FPairs.push_back({code, codeLine, uint32_t(start), uint32_t(length)});
    }
    // Lines not read as pairs still count.
    while (pos < size) {
        qsizetype s = 0;
        qsizetype l = 0;
        nextLine(s, l);
    }
    FLineCount = line;
}

// Records each section as a half-open range of pairs. With SECTION at pair 0, its name at 1 and
// ENDSEC at 5, Begin is 2, End is 5 and the search goes on at 6.
void TDxfText::IndexSections() {
    const int count = PairCount();
    int i = 0;
    while (i < count) {
        if (CodeAt(i) != 0 || TrimmedAt(i) != QByteArrayView("SECTION")) {
            ++i;
            continue;
        }
        TDxfSectionSpan span;
        int j = i + 1;
        // A section without a name pair is still recorded, with an empty name and its content
        // starting right after SECTION.
        if (j < count && CodeAt(j) == 2) {
            span.Name = QString::fromLatin1(TrimmedAt(j)).toUpper();
            ++j;
        }
        span.Begin = j;
        // A new SECTION also closes the current one, so a missing ENDSEC does not swallow the
        // sections that follow.
        while (j < count && !(CodeAt(j) == 0 && (TrimmedAt(j) == QByteArrayView("ENDSEC") ||
                                                 TrimmedAt(j) == QByteArrayView("SECTION"))))
            ++j;
        span.End = j;
        FSections.push_back(span);
        // ENDSEC is stepped over, but a SECTION that ended the range is left for the outer loop to
        // open.
        i = (j < count && TrimmedAt(j) == QByteArrayView("ENDSEC")) ? j + 1 : j;
    }
}

void TDxfText::ReadHeaderVariables() {
    const TDxfSectionSpan* header = FindSection(QStringLiteral("HEADER"));
    if (!header) return;
    // A variable's name has code 9 and its value is the next pair, so the loop stops one short of
    // End. If a variable is repeated, the last one wins.
    for (int i = header->Begin; i + 1 < header->End; ++i) {
        if (CodeAt(i) != 9) continue;
        const QByteArrayView name = TrimmedAt(i);
        if (name == QByteArrayView("$ACADVER") && CodeAt(i + 1) == 1)
            FVersion = QString::fromLatin1(TrimmedAt(i + 1));
        else if (name == QByteArrayView("$DWGCODEPAGE") && CodeAt(i + 1) == 3)
            FCodePage = QString::fromLatin1(TrimmedAt(i + 1));
    }
    // "AC1021" yields 1021 and selects UTF-8; "AC1015" yields 1015 and leaves the choice to the
    // code page. A version that does not parse counts as older.
    if (FVersion.size() >= 6 && FVersion.startsWith(QLatin1String("AC"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int release = FVersion.mid(2).toInt(&ok);
        FUtf8 = ok && release >= 1021;
    }
    if (!FUtf8) FDecoderName = DecoderForCodePage(FCodePage);
}

// The view points into FBytes and owns nothing, so it must not outlive this object. The index is
// not checked; callers keep it below PairCount().
QByteArrayView TDxfText::RawAt(int index) const {
    const TPairEntry& e = FPairs[size_t(index)];
    return QByteArrayView(FBytes.constData() + e.Offset, e.Length);
}

QByteArrayView TDxfText::TrimmedAt(int index) const {
    return Trim(RawAt(index));
}

// FPosition runs from 0, before the first pair, to PairCount() + 1, past the last. A push-back is
// used up without moving, and the result then tells whether the cursor stands on a pair. Further
// calls at the end keep returning false.
bool TDxfText::Next() {
    if (FPushedBack) {
        FPushedBack = false;
        return Valid();
    }
    if (FPosition < PairCount()) {
        ++FPosition;
        return true;
    }
    FPosition = PairCount() + 1;
    return false;
}

// The cursor lands so that the following Next gives the same pair as it would have when the mark
// was taken. With pair 3 pushed back, Mark is 2, and Next after the return reaches 3 again. A mark
// from past the end is clamped to the last pair, after which Next returns false.
void TDxfText::ReturnToMark(int mark) {
    FPosition = std::clamp(mark, 0, PairCount());
    FPushedBack = false;
}

bool TDxfText::IsNoCase(const char* word) const {
    return QLatin1StringView(Trimmed()).compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
}

// On failure result is left untouched, so a caller may preset a default.
bool TDxfText::ToDouble(QByteArrayView value, double& result) {
    const QByteArrayView v = WithoutPlus(Trim(value));
    if (v.isEmpty()) return false;
    double d = 0;
    const auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), d);
    // from_chars also accepts "inf" and "nan", hence the isfinite test.
    if (err != std::errc() || end != v.data() + v.size() || !std::isfinite(d)) return false;
    result = d;
    return true;
}

bool TDxfText::ToInteger(QByteArrayView value, int64_t& result) {
    const QByteArrayView v = WithoutPlus(Trim(value));
    if (v.isEmpty()) return false;
    int64_t n = 0;
    const auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (err != std::errc() || end != v.data() + v.size()) return false;
    result = n;
    return true;
}

const TDxfSectionSpan* TDxfText::FindSection(const QString& name) const {
    for (const TDxfSectionSpan& s : FSections)
        if (s.Name == name) return &s;
    return nullptr;
}

QString TDxfText::EncodingName() const {
    if (FUtf8) return QStringLiteral("UTF-8");
    return FDecoderName.isEmpty() ? QStringLiteral("windows-1252") : FDecoderName;
}

QString TDxfText::DecodeText(QByteArrayView raw) const {
    QString text;
    if (FUtf8) {
        text = QString::fromUtf8(raw);
    } else if (!FDecoderName.isEmpty()) {
        // A new decoder for each value keeps an incomplete multi-byte sequence from carrying over
        // into the next.
        QStringDecoder decoder(FDecoderName.toLatin1().constData());
        text = decoder.decode(raw);
    } else {
        text = Cp1252::Decode(raw.data(), raw.size());
    }
    if (text.contains(QLatin1String("\\U+"), Qt::CaseInsensitive)) text = ResolveUnicodeEscapes(text);
    return text;
}

QString TDxfText::ResolveUnicodeEscapes(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The escape is seven characters long, so the last digit is at i + 6. "\U+00E9" gives 233;
        // i moves on by 6 and the loop adds the seventh.
        if (text[i] == QLatin1Char('\\') && i + 6 < n &&
            (text[i + 1] == QLatin1Char('U') || text[i + 1] == QLatin1Char('u')) &&
            text[i + 2] == QLatin1Char('+')) {
            int code = 0;
            bool ok = true;
            for (int k = 3; k < 7; ++k) {
                const int d = DxfHexDigit(text[i + k]);
                if (d < 0) {
                    ok = false;
                    break;
                }
                code = code * 16 + d;
            }
            if (ok) {
                // Code 0 becomes a blank, as NUL bytes do in the constructor. Each escape gives
                // one UTF-16 unit, so two in a row can form a surrogate pair.
                out += code == 0 ? QChar(u' ') : QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        // A malformed escape reaches this line too: its backslash is copied and the rest follows
        // as ordinary text.
        out += text[i];
    }
    return out;
}

QString DiameterToCp1252(QString text) {
    // Read first: a text with no such sign stays shared with the caller's.
    const auto isDiameter = [](QChar c) { return c == QChar(0x2300) || c == QChar(0x2205); };
    if (std::none_of(std::as_const(text).begin(), std::as_const(text).end(), isDiameter)) return text;
    for (QChar& c : text)
        if (isDiameter(c)) c = QChar(0x00D8);
    return text;
}

QString DecodeDxfSpecialCharacters(const QString& text) {
    if (!text.contains(QLatin1String("%%"))) return DiameterToCp1252(text);
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // "%%c20" becomes the slashed O and "20". An unknown letter leaves r null, and the percent
        // signs are copied as they stand.
        if (c == QLatin1Char('%') && i + 2 < n && text[i + 1] == QLatin1Char('%')) {
            const QChar k = text[i + 2].toLower();
            QChar r;
            if (k == QLatin1Char('c'))
                r = QChar(0x00D8);
            else if (k == QLatin1Char('d'))
                r = QChar(0x00B0);
            else if (k == QLatin1Char('p'))
                r = QChar(0x00B1);
            else if (k == QLatin1Char('%'))
                r = QLatin1Char('%');
            if (!r.isNull()) {
                out += r;
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return DiameterToCp1252(out);
}

int DxfHexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

namespace {

// Of the format codes only the font code counts: "\fName|b1|i1|...;".
void ApplyFontCode(const QString& code, TDxfTextFormat& format) {
    // Other codes ending in ";" also arrive here and change nothing, so the caller need not sort
    // them.
    if (!code.startsWith(QLatin1String("\\f")) && !code.startsWith(QLatin1String("\\F"))) return;
    const QStringList fields = code.mid(2).split(QLatin1Char('|'));
    const QString name = fields.value(0).trimmed();
    if (!name.isEmpty()) format.FontName = name;
    // "\fName|b1|i0" sets the name and Bold. Fields only ever switch a flag on, so bold or italic
    // set by one font code stays set for the whole text.
    for (const QString& field : fields.mid(1)) {
        const QString f = field.trimmed();
        if (f == QLatin1String("b1")) format.Bold = true;
        if (f == QLatin1String("i1")) format.Italic = true;
    }
}

} // namespace

// One pass over the text in which every branch advances i itself. Letters are matched by case,
// since "\P" is a line break while "\p" is a code with a parameter. The format is only added to,
// not reset, so the caller should pass a fresh one.
QString DecodeDxfFormattedText(const QString& raw, TDxfTextFormat* format) {
    TDxfTextFormat ignored;
    TDxfTextFormat& f = format ? *format : ignored;
    QString out;
    out.reserve(raw.size());
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = raw[i];
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
            ++i;
            continue;
        }
        // A backslash at the very end has no code after it and is kept as text.
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar k = raw[i + 1];
        switch (k.unicode()) {
        case 'P':
            out += QLatin1String("\r\n");
            i += 2;
            break;
        case 'L':
            f.Underline = true;
            i += 2;
            break;
        // These codes take no parameter and are dropped. "\l" does not clear Underline, which
        // records that the text used underlining at all.
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            i += 2;
            break;
        case '~':
            out += QLatin1Char(' ');
            i += 2;
            break;
        case '\\':
        case '{':
        case '}':
            out += k;
            i += 2;
            break;
        case 'M':
            // "\M+n" and four hexadecimal digits: two bytes of the code page.
            if (i + 8 <= n && raw[i + 2] == QLatin1Char('+')) {
                bool ok = true;
                int bytes[2] = {0, 0};
                for (int d = 0; d < 4 && ok; ++d) {
                    const int h = DxfHexDigit(raw[i + 4 + d]);
                    ok = h >= 0;
                    bytes[d / 2] = bytes[d / 2] * 16 + h;
                }
                if (ok) {
                    // "\M+100E9" holds the bytes 0 and 0xE9; the zero byte is skipped and one
                    // character results.
                    for (int b : bytes)
                        if (b) out += Cp1252::ToUnicode(uchar(b));
                    i += 8;
                    break;
                }
            }
            // Too short or with a bad digit, the sequence is no code: the backslash is copied and
            // the rest read as text.
            out += c;
            ++i;
            break;
        case 'f':
        case 'F':
        case 'H':
        case 'W':
        case 'Q':
        case 'T':
        case 'A':
        case 'C':
        case 'c':
        case 'p':
        case 'S': {
            const qsizetype semi = raw.indexOf(QLatin1Char(';'), i + 2);
            // Without a closing ";" there is no telling where the parameter ends, so the backslash
            // stays as text.
            if (semi < 0) {
                out += c;
                ++i;
                break;
            }
            const QString code = raw.mid(i, semi - i);
            if (k == QLatin1Char('S')) {
                // A stacked fraction shows as "a/b".
                QString s = code.mid(2);
                // "\S1^2;" and "\S1#2;" both show as "1/2".
                s.replace(QLatin1Char('^'), QLatin1Char('/')).replace(QLatin1Char('#'), QLatin1Char('/'));
                out += s;
            } else {
                ApplyFontCode(code, f);
            }
            i = semi + 1;
            break;
        }
        // The backslash of an unknown code is kept, which is how a leading code can reach
        // DxfMTextLines.
        default:
            out += c;
            ++i;
        }
    }
    // Runs last, over the whole result, so that "%%" characters inside a stacked fraction are
    // converted as well.
    return DecodeDxfSpecialCharacters(out);
}

QStringList DxfMTextLines(const QString& decoded) {
    QString text = decoded;
    if (text.startsWith(QLatin1Char('\\'))) {
        // "\X1;Top" becomes "Top"; without a ";" the text is left whole.
        const qsizetype semi = text.indexOf(QLatin1Char(';'));
        if (semi >= 0) text = text.mid(semi + 1);
    }
    // Empty parts are kept, so blank lines survive and an empty text gives one empty line.
    return text.split(QLatin1String("\r\n"));
}
