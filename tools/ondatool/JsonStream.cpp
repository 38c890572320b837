#include "JsonStream.h"

#include "NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

// Held text is written out once it grows past this many characters.
constexpr qsizetype FlushSize = 64 * 1024;

QChar HexDigit(uint value) {
    return QLatin1Char(char(value < 10 ? '0' + value : 'a' + value - 10));
}

} // namespace

TJsonStream::TJsonStream(QTextStream& out) : Out(out) {
    Buffer.reserve(FlushSize + 1024);
}

TJsonStream::~TJsonStream() {
    Flush();
}

void TJsonStream::Flush() {
    Out << Buffer;
    Buffer.resize(0); // keeps its memory for the next block
}

void TJsonStream::Raw(const char* text) {
    Buffer += QLatin1String(text);
}

void TJsonStream::Indent(int level) {
    static const QString spaces(4 * 64, QLatin1Char(' '));
    for (qsizetype left = 4 * qsizetype(level); left > 0; left -= spaces.size())
        Buffer.append(QStringView(spaces).first(std::min(left, spaces.size())));
}

void TJsonStream::BeginValue() {
    if (AfterKey) {
        AfterKey = false;
        return;
    }
    if (Levels.empty()) return;
    TLevel& level = Levels.back();
    if (!level.Empty) Raw(",\n");
    level.Empty = false;
    Indent(int(Levels.size()));
}

TJsonStream& TJsonStream::Key(const QString& key) {
    TLevel& level = Levels.back();
    if (!level.Empty) Raw(",\n");
    level.Empty = false;
    Indent(int(Levels.size()));
    Buffer += QLatin1Char('"');
    Escaped(key);
    Raw("\": ");
    AfterKey = true;
    return *this;
}

void TJsonStream::BeginObject() {
    BeginValue();
    Raw("{\n");
    Levels.push_back({true, true});
}

void TJsonStream::BeginArray() {
    BeginValue();
    Raw("[\n");
    Levels.push_back({false, true});
}

void TJsonStream::EndObject() {
    End(QLatin1Char('}'));
}

void TJsonStream::EndArray() {
    End(QLatin1Char(']'));
}

void TJsonStream::End(QChar bracket) {
    if (!Levels.back().Empty) Buffer += QLatin1Char('\n');
    Levels.pop_back();
    Indent(int(Levels.size()));
    Buffer += bracket;
    if (Levels.empty()) Buffer += QLatin1Char('\n');
    if (Buffer.size() > FlushSize) Flush();
}

void TJsonStream::String(const QString& value) {
    BeginValue();
    Buffer += QLatin1Char('"');
    Escaped(value);
    Buffer += QLatin1Char('"');
}

void TJsonStream::Number(double value) {
    BeginValue();
    if (std::isfinite(value))
        AppendShortest(Buffer, value);
    else
        Raw("null");
}

void TJsonStream::Integer(qint64 value) {
    BeginValue();
    Buffer += QString::number(value);
}

void TJsonStream::Bool(bool value) {
    BeginValue();
    Raw(value ? "true" : "false");
}

void TJsonStream::Null() {
    BeginValue();
    Raw("null");
}

void TJsonStream::Strings(const QStringList& values) {
    BeginArray();
    for (const QString& value : values)
        String(value);
    EndArray();
}

// As QJsonDocument escapes: the quote, the backslash and the control characters below 32 (by
// their short form where JSON has one, else \u00XX), and a surrogate without its pair as \uXXXX;
// everything else as it stands.
void TJsonStream::Escaped(const QString& text) {
    const qsizetype size = text.size();
    // Most texts (every key, most names) need nothing escaped: they go in whole.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar ch) {
        const char16_t u = ch.unicode();
        return u >= 0x20 && u != '"' && u != '\\' && !ch.isSurrogate();
    });
    if (plain) {
        Buffer += text;
        return;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        const char16_t u = ch.unicode();
        if (u < 0x20 || u == '"' || u == '\\') {
            Buffer += QLatin1Char('\\');
            switch (u) {
            case '"':
                Buffer += QLatin1Char('"');
                break;
            case '\\':
                Buffer += QLatin1Char('\\');
                break;
            case 0x08:
                Buffer += QLatin1Char('b');
                break;
            case 0x0c:
                Buffer += QLatin1Char('f');
                break;
            case 0x0a:
                Buffer += QLatin1Char('n');
                break;
            case 0x0d:
                Buffer += QLatin1Char('r');
                break;
            case 0x09:
                Buffer += QLatin1Char('t');
                break;
            default:
                Buffer += QLatin1String("u00");
                Buffer += HexDigit(u >> 4);
                Buffer += HexDigit(u & 0xf);
            }
        } else if (ch.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            Buffer += ch;
            Buffer += text.at(++i);
        } else if (ch.isSurrogate()) {
            Buffer += QLatin1String("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                Buffer += HexDigit((u >> shift) & 0xf);
        } else {
            Buffer += ch;
        }
    }
}
