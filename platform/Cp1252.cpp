/*
 * Converts between UTF-16 text and single bytes through one 32-entry table for 0x80 to 0x9F;
 * elsewhere byte and code unit have the same value. Whole texts are converted one character at a
 * time by the two single-character functions, so both directions rest on that table. Short
 * repeated texts can go through a per-thread cache, which needs no lock.
 */
#include "Cp1252.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// 0x80..0x9F; the undefined positions (81, 8D, 8F, 90, 9D) keep their C1 value.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

namespace Cp1252 {

QChar ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return QChar(kHigh[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

unsigned char FromUnicode(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
    // A search by value, the index giving the byte: U+20AC at index 0 gives 0x80. U+0080 is in no
    // slot and becomes '?', while U+0081 gives 0x81.
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

qsizetype EncodeTo(const QString& text, char* out) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out[n++] = '?'; // one character outside the BMP: one '?'
            ++i;
            continue;
        }
        if (c.unicode() == 0) continue;
        out[n++] = static_cast<char>(FromUnicode(c));
    }
    return n;
}

QByteArray Encode(const QString& text) {
    // Each UTF-16 unit gives at most one byte, so this is room enough; dropped NULs and surrogate
    // pairs leave a shorter result to truncate.
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(EncodeTo(text, out.data()));
    return out;
}

QString Decode(const char* bytes, qsizetype length) {
    QString out(length, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < length; ++i)
        dst[i] = ToUnicode(static_cast<unsigned char>(bytes[i]));
    return out;
}

QString DecodeShared(const char* bytes, qsizetype length) {
    // A small table, direct-mapped by a hash of the bytes, remembers the last text of each
    // slot; longer texts are decoded every time.
    constexpr qsizetype SharedMax = 48;
    if (length <= 0 || length > SharedMax) return Decode(bytes, length);
    struct TEntry {
        std::array<char, SharedMax> Bytes;
        // -1 marks an unused slot: it matches no length from 1 to 48, so the unset Bytes are not
        // compared.
        qsizetype Length = -1;
        QString Text;
    };
    thread_local std::array<TEntry, 256> table;
    uint32_t hash = 2166136261u;
    for (qsizetype i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    TEntry& entry = table[(hash ^ (hash >> 8) ^ uint32_t(length)) & 0xFF];
    // Different texts can share a slot, so length and bytes must both match; otherwise the new
    // text replaces the old.
    if (entry.Length == length && std::memcmp(entry.Bytes.data(), bytes, size_t(length)) == 0) return entry.Text;
    entry.Text = Decode(bytes, length);
    std::memcpy(entry.Bytes.data(), bytes, size_t(length));
    entry.Length = length;
    return entry.Text;
}

QString Decode(const QByteArray& bytes) {
    return Decode(bytes.constData(), bytes.size());
}

QString DecodeUtf8OrCp1252(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs on assignment to a QString, so hasError() has a meaning only after this
    // line.
    const QString text = utf8(bytes);
    return utf8.hasError() ? Decode(bytes) : text;
}

} // namespace Cp1252
