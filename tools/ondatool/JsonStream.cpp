#include "JsonStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Levels whose separator and indent are slices of Leads; deeper ones are written piece by piece.
constexpr size_t PreparedLevels = 32;
// Leads are copied in blocks of this many bytes: the room claimed holds the last block whole,
// and the bytes past the lead are written over by what follows.
constexpr size_t LeadBlock = 16;

// ",\n" and the indent of the deepest prepared level, then a block's worth of spaces to spare.
constexpr auto Leads = [] {
    std::array<char, 2 + 4 * PreparedLevels + LeadBlock> text{};
    text[0] = ',';
    text[1] = '\n';
    for (size_t i = 2; i < text.size(); ++i)
        text[i] = ' ';
    return text;
}();

// The count bytes of Leads from offset on, at at; the end of them.
char* CopyLead(char* at, size_t offset, size_t count) {
    for (size_t i = 0; i < count; i += LeadBlock)
        std::memcpy(at + i, Leads.data() + offset + i, LeadBlock);
    return at + count;
}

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
    Lead();
}

char* TJsonStream::ClaimLead(size_t more) {
    if (Levels.empty() || Levels.size() > PreparedLevels) return nullptr;
    TLevel& level = Levels.back();
    const size_t skip = level.Empty ? 2 : 0;
    const size_t lead = 2 + 4 * Levels.size() - skip;
    char* const at = Out.Claim(lead + more + LeadBlock);
    if (!at) return nullptr;
    level.Empty = false;
    return CopyLead(at, skip, lead);
}

void TJsonStream::Lead() {
    if (char* at = ClaimLead(0)) return Out.Claimed(at);
    TLevel& level = Levels.back();
    if (!level.Empty) Out.Ascii(",\n");
    level.Empty = false;
    Indent(int(Levels.size()));
}

void TJsonStream::BeginKey() {
    Lead();
    AfterKey = true;
}

TJsonStream& TJsonStream::Key(QStringView key) {
    BeginKey();
    Out.Ascii('"');
    Escaped(key);
    Out.Ascii("\": ");
    return *this;
}

char* TJsonStream::ClaimKey(size_t size) {
    char* const at = ClaimLead(size + 4);
    if (!at) return nullptr;
    *at = '"';
    AfterKey = true;
    return at + 1;
}

TJsonStream& TJsonStream::KeyAside(std::string_view key) {
    BeginKey();
    Out.Ascii('"');
    Out.Ascii(key);
    Out.Ascii("\": ");
    return *this;
}

void TJsonStream::Open(char bracket) {
    if (!AfterKey)
        if (char* at = ClaimLead(2)) {
            at[0] = bracket;
            at[1] = '\n';
            Out.Claimed(at + 2);
            Levels.push_back({bracket == '{', true});
            return;
        }
    BeginValue();
    const char text[] = {bracket, '\n'};
    Out.Ascii(std::string_view(text, 2));
    Levels.push_back({bracket == '{', true});
}

void TJsonStream::BeginObject() {
    Open('{');
}

void TJsonStream::BeginArray() {
    Open('[');
}

void TJsonStream::EndObject() {
    End('}');
}

void TJsonStream::EndArray() {
    End(']');
}

void TJsonStream::End(char bracket) {
    const bool empty = Levels.back().Empty;
    Levels.pop_back();
    const size_t depth = Levels.size();
    // The line break after the last member, the indent and the bracket in one piece.
    if (depth <= PreparedLevels)
        if (char* at = Out.Claim(4 * depth + 3 + LeadBlock)) {
            at = CopyLead(at, empty ? 2 : 1, 4 * depth + (empty ? 0 : 1));
            *at++ = bracket;
            if (depth == 0) *at++ = '\n';
            Out.Claimed(at);
            return;
        }
    if (!empty) Out.Ascii('\n');
    Indent(int(depth));
    Out.Ascii(bracket);
    if (depth == 0) Out.Ascii('\n');
}

char* TJsonStream::BeginPlaced(size_t members, size_t room) {
    const size_t depth = Levels.size();
    if (AfterKey || depth == 0 || depth + 1 > PreparedLevels) return nullptr;
    // The lead and bracket, each member's lead, key quotes and ": ", the values (a number's room
    // after the last), the end.
    const size_t memberLead = 2 + 4 * (depth + 1) + LeadBlock;
    char* const at = Out.Claim(2 + 4 * depth + LeadBlock + 2 + members * (memberLead + 4) + room +
                               TByteOutput::MaxShortestText + 4 * depth + 3 + LeadBlock);
    if (!at) return nullptr;
    const size_t skip = Levels.back().Empty ? 2 : 0;
    char* const bracket = CopyLead(at, skip, 2 + 4 * depth - skip);
    bracket[0] = '{';
    bracket[1] = '\n';
    PlacedEmpty = true;
    return bracket + 2;
}

char* TJsonStream::PlacedKey(char* at, std::string_view key) {
    const size_t depth = Levels.size() + 1;
    const size_t skip = PlacedEmpty ? 2 : 0;
    PlacedEmpty = false;
    at = CopyLead(at, skip, 2 + 4 * depth - skip);
    *at++ = '"';
    std::memcpy(at, key.data(), key.size());
    std::memcpy(at + key.size(), "\": ", 3);
    return at + key.size() + 3;
}

char* TJsonStream::PlacedBool(char* at, std::string_view key, bool value) {
    at = PlacedKey(at, key);
    std::memcpy(at, value ? "true" : "false", 5);
    return at + (value ? 4 : 5);
}

char* TJsonStream::PlacedNumber(char* at, std::string_view key, double value) {
    at = PlacedKey(at, key);
    if (std::isfinite(value)) return Out.ShortestAt(at, value);
    std::memcpy(at, "null", 4);
    return at + 4;
}

char* TJsonStream::PlacedString(char* at, std::string_view key, QStringView value) {
    at = PlacedKey(at, key);
    *at++ = '"';
    const char16_t* const text = value.utf16();
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t u = text[i];
        if (u < 0x20 || u >= 0x80 || u == '"' || u == '\\') return nullptr;
        *at++ = char(u);
    }
    *at++ = '"';
    return at;
}

void TJsonStream::EndPlaced(char* at) {
    Levels.back().Empty = false;
    Out.Claimed(at);
    Levels.push_back({true, PlacedEmpty});
    End('}');
}

void TJsonStream::String(QStringView value) {
    BeginValue();
    // Text of printable ASCII, as it mostly is, goes as it stands in one piece.
    const qsizetype size = value.size();
    if (char* const start = Out.Claim(size_t(size) + 2)) {
        char* at = start;
        *at++ = '"';
        const char16_t* const text = value.utf16();
        qsizetype i = 0;
        for (; i < size; ++i) {
            const char16_t u = text[i];
            if (u < 0x20 || u >= 0x80 || u == '"' || u == '\\') break;
            *at++ = char(u);
        }
        if (i == size) {
            *at++ = '"';
            Out.Claimed(at);
            return;
        }
    }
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
