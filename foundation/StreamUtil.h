#pragma once
// The tagged field codec under every record the program writes of its own model: project,
// library, price and template files, the device clipboard and undo snapshots.
//
// A record is a flat sequence of fields, each one tag byte and a value of fixed layout:
//   integer     N = 1, 2 or 4 little-endian bytes (1 and 2 read back zero-extended)
//   boolean     one byte, 1 or 0; any non-zero byte reads true
//   real        10 bytes: an IEEE double, then two filler bytes 0 0 (never interpreted)
//   date-time   as a real; the double counts days since 30 December 1899
//   text        the cp1252 bytes of the text and a zero byte
//   block       an unsigned 32-bit length and that many bytes (a nested record)
// Readers take the fields in a fixed order and compare each tag with the one they expect;
// a wrong tag, a stream that ends inside a field, or a block length past the bytes present
// raises EStreamError.

#include "Stream.h"

#include <QString>
#include <cstdint>

class StreamUtil {
public:
    StreamUtil() = delete;

    static constexpr int RealWidth = 10;

    // ---- writers
    static void WriteTaggedInt(uint8_t tag, TStream& stream, int32_t value, int width = 4);
    static void WriteTaggedBool(uint8_t tag, TStream& stream, bool value);
    static void WriteTaggedDouble(uint8_t tag, TStream& stream, double value, int width = RealWidth);
    static void WriteTaggedDateTime(uint8_t tag, TStream& stream, double value, int width = RealWidth);
    // The text goes out in cp1252: characters it cannot hold become '?', NULs are dropped.
    static void WriteTaggedString(uint8_t tag, TStream& stream, const QString& text);
    // The memory stream's whole content as a block; it is left at its end.
    static void WriteTaggedStream(uint8_t tag, TStream& stream, TMemoryStream& block);

    // ---- untagged readers
    static uint8_t ReadByte(TStream& stream);
    static void ReadString(TStream& stream, QString& text);
    static QString ReadString(TStream& stream);
    // Reads past a text without decoding it.
    static void SkipString(TStream& stream);
    static uint32_t ReadInt(TStream& stream, int width);
    static double ReadDouble(TStream& stream, int width = RealWidth);
    // A 4-byte length and that many bytes into block from its position 0; block is left
    // after the copied bytes. The copy grows with the bytes actually read, never with the
    // declared length.
    static void ReadStream(TStream& stream, TMemoryStream& block);
    // Copies count bytes in bounded chunks; raises EStreamError when the source ends first.
    static void CopyBytes(TStream& source, TStream& destination, int64_t count);

    // ---- tagged readers: read the tag, raise EStreamError when it differs, read the value
    static int32_t ReadTaggedInt(uint8_t tag, TStream& stream, int width = 4);
    static bool ReadTaggedBool(uint8_t tag, TStream& stream);
    static double ReadTaggedDouble(uint8_t tag, TStream& stream, int width = RealWidth);
    static double ReadTaggedDateTime(uint8_t tag, TStream& stream, int width = RealWidth);
    static void ReadTaggedString(uint8_t tag, TStream& stream, QString& text);
    static QString ReadTaggedString(uint8_t tag, TStream& stream);
    static void ReadTaggedStream(uint8_t tag, TStream& stream, TMemoryStream& block);

    // ---- clipboard
    // Puts the memory stream's whole content on the clipboard under the registered format;
    // nothing happens when the clipboard cannot be reached.
    static void StreamToClipboard(TMemoryStream& block, uint16_t format);
    // Writes the clipboard's data of the format into block at its position and rewinds it;
    // nothing happens when the clipboard holds no such data. Readers of such data tolerate
    // bytes after the last record.
    static void StreamFromClipboard(TMemoryStream& block, uint16_t format);

    // ---- record conventions
    static inline const QString Version = QStringLiteral("1.0");
    // tag 1 class name, tag 2 version "1.0"
    static void WriteHeader(TStream& stream, const QString& className);
    // Reads tag 1 and tag 2; raises EStreamError when the class name differs (after mapping
    // the old cable class names). The version text is ignored.
    static void ReadHeader(TStream& stream, const QString& className);
    // Reads tag 1 and tag 2 and returns the stored class name as it stands.
    static QString ReadHeaderName(TStream& stream);
    // The "si"/"no" marker of an optional nested record.
    static void WriteOptionalMarker(uint8_t tag, TStream& stream, bool present);
    static bool ReadOptionalMarker(uint8_t tag, TStream& stream);

private:
    static void ExpectTag(uint8_t tag, TStream& stream);
};
