#include "JsonStream.h"

#include <algorithm>
#include <cmath>

namespace {

char HexDigit(uint value) {
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

} // namespace

TJsonStream::TJsonStream(QTextStream& out) : Out(out) {}

TJsonStream::~TJsonStream() {
    Flush();
}

void TJsonStream::Flush() {
    Out.Flush();
}

void TJsonStream::Indent(int level) {
    Out.Spaces(4 * qsizetype(level));
}

void TJsonStream::BeginValue() {
    if (AfterKey) {
        AfterKey = false;
        return;
    }
    if (Levels.empty()) return;
    TLevel& level = Levels.back();
    if (!level.Empty) Out.Ascii(",\n");
    level.Empty = false;
    Indent(int(Levels.size()));
}

void TJsonStream::BeginKey() {
    TLevel& level = Levels.back();
    if (!level.Empty) Out.Ascii(",\n");
    level.Empty = false;
    Indent(int(Levels.size()));
    AfterKey = true;
}

TJsonStream& TJsonStream::Key(QStringView key) {
    BeginKey();
    Out.Ascii('"');
    Escaped(key);
    Out.Ascii("\": ");
    return *this;
}

TJsonStream& TJsonStream::Key(std::string_view key) {
    BeginKey();
    Out.Ascii('"');
    Out.Ascii(key);
    Out.Ascii("\": ");
    return *this;
}

void TJsonStream::BeginObject() {
    BeginValue();
    Out.Ascii("{\n");
    Levels.push_back({true, true});
}

void TJsonStream::BeginArray() {
    BeginValue();
    Out.Ascii("[\n");
    Levels.push_back({false, true});
}

void TJsonStream::EndObject() {
    End('}');
}

void TJsonStream::EndArray() {
    End(']');
}

void TJsonStream::End(char bracket) {
    if (!Levels.back().Empty) Out.Ascii('\n');
    Levels.pop_back();
    Indent(int(Levels.size()));
    Out.Ascii(bracket);
    if (Levels.empty()) Out.Ascii('\n');
}

void TJsonStream::String(QStringView value) {
    BeginValue();
    Out.Ascii('"');
    Escaped(value);
    Out.Ascii('"');
}

void TJsonStream::Number(double value) {
    BeginValue();
    if (std::isfinite(value))
        Out.Shortest(value);
    else
        Out.Ascii("null");
}

void TJsonStream::Integer(qint64 value) {
    BeginValue();
    Out.Integer(value);
}

void TJsonStream::Bool(bool value) {
    BeginValue();
    Out.Ascii(value ? "true" : "false");
}

void TJsonStream::Null() {
    BeginValue();
    Out.Ascii("null");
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
void TJsonStream::Escaped(QStringView text) {
    const qsizetype size = text.size();
    // The characters from start on go as they stand, up to the next one escaped.
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        const char16_t u = ch.unicode();
        const bool pair = ch.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate();
        if (u >= 0x20 && u != '"' && u != '\\' && (!ch.isSurrogate() || pair)) {
            if (pair) ++i;
            continue;
        }
        Out.Text(text.sliced(start, i - start));
        start = i + 1;
        if (ch.isSurrogate()) {
            const char escape[] = {'\\',
                                   'u',
                                   HexDigit((u >> 12) & 0xf),
                                   HexDigit((u >> 8) & 0xf),
                                   HexDigit((u >> 4) & 0xf),
                                   HexDigit(u & 0xf)};
            Out.Ascii(std::string_view(escape, sizeof escape));
            continue;
        }
        switch (u) {
        case '"':
            Out.Ascii("\\\"");
            break;
        case '\\':
            Out.Ascii("\\\\");
            break;
        case 0x08:
            Out.Ascii("\\b");
            break;
        case 0x0c:
            Out.Ascii("\\f");
            break;
        case 0x0a:
            Out.Ascii("\\n");
            break;
        case 0x0d:
            Out.Ascii("\\r");
            break;
        case 0x09:
            Out.Ascii("\\t");
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', HexDigit(u >> 4), HexDigit(u & 0xf)};
            Out.Ascii(std::string_view(escape, sizeof escape));
        }
        }
    }
    Out.Text(text.sliced(start));
}
