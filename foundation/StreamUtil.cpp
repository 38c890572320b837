/*
 * Writes and reads binary records in which each value is a one-byte tag followed by its data.
 * Integers go low byte first, texts are Windows-1252 bytes closed by a zero, and nested blocks
 * carry a four-byte length. The data itself does not tell its type or width, so a reader must ask
 * for the same tags, widths and order that the writer used. Tagged readers check the tag with
 * ExpectTag and leave the rest to the untagged ones. A wrong tag or an unfinished text raises
 * EStreamError, a width that is not allowed EOndaError.
 */
#include "StreamUtil.h"

#include "ClassRegistry.h"
#include "Clipboard.h"
#include "Cp1252.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Takes the bytes out by shifting, so the order does not depend on the host: 0x1234 at width 2
// goes out as 34 12. Higher bytes are dropped, so 300 at width 1 is stored as 44. The width must
// not exceed the 4 bytes of the array.
void WriteLE(TStream& stream, uint32_t value, int width) {
    std::array<uint8_t, 4> bytes{};
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    stream.WriteBuffer(bytes.data(), width);
}

// Guards the 4-byte arrays of the integer routines; 3 would fit but is refused as well.
void CheckIntWidth(int width) {
    if (width != 1 && width != 2 && width != 4) throw EOndaError(QStringLiteral("Invalid integer width"));
}

void CheckRealWidth(int width) {
    if (width != StreamUtil::RealWidth) throw EOndaError(QStringLiteral("Invalid real width"));
}

// The tag and the padded value go out as one write of 11 bytes. The filler comes from the
// zero-initialised array, so equal values always give equal bytes.
void WriteReal(uint8_t tag, TStream& stream, double value, int width) {
    CheckRealWidth(width);
    std::array<uint8_t, 1 + StreamUtil::RealWidth> bytes{}; // tag, double, two filler zeros
    bytes[0] = tag;
    std::memcpy(bytes.data() + 1, &value, 8); // little-endian host
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

constexpr int64_t kCopyChunk = 64 * 1024;

} // namespace

// The memcpy calls for reals move a fixed 8 bytes, so a platform with another size of double must
// fail to compile.
static_assert(sizeof(double) == 8);

// ---- writers

void StreamUtil::WriteTaggedInt(uint8_t tag, TStream& stream, int32_t value, int width) {
    // Checked before the tag is written, so that a bad width leaves the stream untouched.
    CheckIntWidth(width);
    stream.WriteBuffer(&tag, 1);
    WriteLE(stream, static_cast<uint32_t>(value), width);
}

void StreamUtil::WriteTaggedBool(uint8_t tag, TStream& stream, bool value) {
    WriteTaggedInt(tag, stream, value ? 1 : 0, 1);
}

void StreamUtil::WriteTaggedDouble(uint8_t tag, TStream& stream, double value, int width) {
    WriteReal(tag, stream, value, width);
}

// Stored exactly like a double; nothing in the bytes marks the value as a date.
void StreamUtil::WriteTaggedDateTime(uint8_t tag, TStream& stream, double value, int width) {
    WriteReal(tag, stream, value, width);
}

void StreamUtil::WriteTaggedString(uint8_t tag, TStream& stream, const QString& text) {
    // The tag, the text and its zero go out in one write, short texts without an allocation.
    std::array<char, 256> small;
    QByteArray large;
    char* bytes = small.data();
    // The 2 extra bytes are for the tag and the closing zero: 254 characters still fit the fixed
    // array, 255 need the large one. This counts on EncodeTo writing no more than one byte per
    // UTF-16 unit.
    if (text.size() + 2 > qsizetype(small.size())) {
        large.resize(text.size() + 2);
        bytes = large.data();
    }
    bytes[0] = static_cast<char>(tag);
    const qsizetype length = Cp1252::EncodeTo(text, bytes + 1);
    // Placed by the number of bytes encoded, not by the length of the text.
    bytes[length + 1] = '\0';
    stream.WriteBuffer(bytes, length + 2);
}

void StreamUtil::WriteTaggedStream(uint8_t tag, TStream& stream, TMemoryStream& block) {
    const int64_t size = block.Size();
    // The length field has 32 bits. The test comes before the first write, so a block that is too
    // large leaves no half record.
    if (size > UINT32_MAX) throw EOndaError(QStringLiteral("Block too large"));
    stream.WriteBuffer(&tag, 1);
    WriteLE(stream, static_cast<uint32_t>(size), 4);
    stream.WriteBuffer(block.Memory(), size);
    // The block is written whole from its memory, wherever it was positioned, and is left at its
    // end.
    block.Seek(0, TSeekOrigin::End);
}

// ---- untagged readers

uint8_t StreamUtil::ReadByte(TStream& stream) {
    uint8_t b = 0;
    stream.ReadBuffer(&b, 1);
    return b;
}

namespace {

// The text at the stream's position when the stream holds its bytes in memory; nothing for
// other streams. Raises EStreamError (the stream at its end) when the text has no end.
std::optional<THeldText> HeldText(TStream& stream) {
    const std::optional<THeldText> text = HeldTextAt(stream);
    if (text && !text->Terminated) {
        stream.SetPosition(text->At + text->Length);
        throw EStreamError(); // ended inside the text
    }
    return text;
}

// Reads the bytes of a text up to its terminating zero, which is read and not kept.
QByteArray ReadTextBytes(TStream& stream) {
    QByteArray bytes;
    if (!stream.ReadUpToZero(bytes)) throw EStreamError(); // ended inside the text
    return bytes;
}

} // namespace

void StreamUtil::ReadString(TStream& stream, QString& text) {
    // A record in memory (every project and library is read from one) gives its text at once.
    if (const std::optional<THeldText> held = HeldText(stream)) {
        text = Cp1252::DecodeShared(held->Start, held->Length);
        // The extra 1 steps over the closing zero: a text of 3 bytes at position 10 leaves the
        // stream at 14.
        stream.SetPosition(held->At + held->Length + 1);
        return;
    }
    // Collected as bytes first: a text is decoded once, not a character at a time.
    const QByteArray bytes = ReadTextBytes(stream);
    text = Cp1252::DecodeShared(bytes.constData(), bytes.size());
}

// Moves the stream just as ReadString does but decodes nothing; for a stream not held in memory
// the bytes are collected and dropped.
void StreamUtil::SkipString(TStream& stream) {
    if (const std::optional<THeldText> held = HeldText(stream))
        stream.SetPosition(held->At + held->Length + 1);
    else
        ReadTextBytes(stream);
}

QString StreamUtil::ReadString(TStream& stream) {
    QString text;
    ReadString(stream, text);
    return text;
}

// The result is unsigned and never sign-extended: the single byte FF gives 255.
uint32_t StreamUtil::ReadInt(TStream& stream, int width) {
    CheckIntWidth(width);
    std::array<uint8_t, 4> bytes{};
    stream.ReadBuffer(bytes.data(), width);
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// All RealWidth bytes are read to reach the next value, but only the first 8 count; the filler is
// not checked.
double StreamUtil::ReadDouble(TStream& stream, int width) {
    CheckRealWidth(width);
    std::array<uint8_t, RealWidth> bytes{};
    stream.ReadBuffer(bytes.data(), RealWidth);
    double value = 0;
    std::memcpy(&value, bytes.data(), 8);
    return value;
}

// Copies in pieces of at most 64 KB: 150000 bytes go as 65536, 65536 and 18928. If a later read
// raises, the pieces already written stay in the destination.
void StreamUtil::CopyBytes(TStream& source, TStream& destination, int64_t count) {
    if (count <= 0) return;
    std::array<char, kCopyChunk> buffer; // fixed: a declared count never sizes an allocation
    while (count > 0) {
        const int64_t chunk = std::min<int64_t>(count, kCopyChunk);
        source.ReadBuffer(buffer.data(), chunk);
        destination.WriteBuffer(buffer.data(), chunk);
        count -= chunk;
    }
}

// The block is filled from its beginning and left behind the last byte copied, so seek back before
// reading it.
void StreamUtil::ReadStream(TStream& stream, TMemoryStream& block) {
    const uint32_t length = ReadInt(stream, 4);
    block.SetPosition(0);
    CopyBytes(stream, block, length);
}

// ---- tagged readers

void StreamUtil::ExpectTag(uint8_t tag, TStream& stream) {
    // The byte is consumed even when it does not match, so this cannot be used to probe for an
    // optional tag.
    if (ReadByte(stream) != tag) throw EStreamError();
}

// Negative values come back as such only at width 4: -1 written at width 2 is read as 65535.
int32_t StreamUtil::ReadTaggedInt(uint8_t tag, TStream& stream, int width) {
    ExpectTag(tag, stream);
    return static_cast<int32_t>(ReadInt(stream, width));
}

// Any byte other than zero counts as true, although the writer stores only 0 or 1.
bool StreamUtil::ReadTaggedBool(uint8_t tag, TStream& stream) {
    return ReadTaggedInt(tag, stream, 1) != 0;
}

double StreamUtil::ReadTaggedDouble(uint8_t tag, TStream& stream, int width) {
    ExpectTag(tag, stream);
    return ReadDouble(stream, width);
}

double StreamUtil::ReadTaggedDateTime(uint8_t tag, TStream& stream, int width) {
    return ReadTaggedDouble(tag, stream, width);
}

void StreamUtil::ReadTaggedString(uint8_t tag, TStream& stream, QString& text) {
    ExpectTag(tag, stream);
    ReadString(stream, text);
}

QString StreamUtil::ReadTaggedString(uint8_t tag, TStream& stream) {
    QString text;
    ReadTaggedString(tag, stream, text);
    return text;
}

void StreamUtil::ReadTaggedStream(uint8_t tag, TStream& stream, TMemoryStream& block) {
    ExpectTag(tag, stream);
    ReadStream(stream, block);
}

// ---- clipboard

void StreamUtil::StreamToClipboard(TMemoryStream& block, uint16_t format) {
    Clipboard().Put(format, block.Bytes());
}

void StreamUtil::StreamFromClipboard(TMemoryStream& block, uint16_t format) {
    const std::optional<QByteArray> bytes = Clipboard().Take(format);
    // With nothing to take in this format the block stays as it was, and the caller gets no other
    // sign of it.
    if (!bytes) return;
    // Written at the block's current position, then rewound so that reading can start at once.
    block.WriteBuffer(bytes->constData(), bytes->size());
    block.SetPosition(0);
}

// ---- record conventions

void StreamUtil::WriteHeader(TStream& stream, const QString& className) {
    // Tags 1 and 2 open the record in this order; both header readers depend on it.
    WriteTaggedString(1, stream, className);
    WriteTaggedString(2, stream, Version);
}

// For callers that do not know the class beforehand. The name is returned as stored, without
// MapOldClassName.
QString StreamUtil::ReadHeaderName(TStream& stream) {
    QString name = ReadTaggedString(1, stream);
    ExpectTag(2, stream);
    SkipString(stream); // the version is not interpreted
    return name;
}

void StreamUtil::ReadHeader(TStream& stream, const QString& className) {
    const QString name = ReadTaggedString(1, stream);
    // A record under an old class name is accepted when that name maps to the expected one. A
    // mismatch raises before the version is read.
    if (name != className && MapOldClassName(name) != className) throw EStreamError();
    ExpectTag(2, stream);
    SkipString(stream);
}

void StreamUtil::WriteOptionalMarker(uint8_t tag, TStream& stream, bool present) {
    WriteTaggedString(tag, stream, present ? QStringLiteral("si") : QStringLiteral("no"));
}

// Only the exact text "si" means present; "no" and anything else, even "SI", mean absent.
bool StreamUtil::ReadOptionalMarker(uint8_t tag, TStream& stream) {
    return ReadTaggedString(tag, stream) == QLatin1String("si");
}
