/*
 * Turns BMP bytes into images and back, checking the header by hand before Qt's decoder sees the
 * data. Loading a file bounds its size, then decoding checks signature, dimensions, depth and
 * pixel extent in an order where each test makes the next one's arithmetic valid. Failed checks
 * end in the same exception type, with a reason.
 */
#include "BmpImage.h"

#include "FileAccess.h"
#include "OndaError.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace Bmp {

namespace {

[[noreturn]] void Refuse(const QString& reason) {
    throw EOndaError(QStringLiteral("The picture cannot be read: %1.").arg(reason));
}

uint32_t U16(const QByteArray& b, int at) {
    // Low byte first. Going through uint8_t stops a byte such as 0xFF from being sign-extended
    // over the upper bits; the caller must have checked the range.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}

uint32_t U32(const QByteArray& b, int at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// The largest file a picture within the limits can have: 32-bit pixels, the largest
// headers and colour tables, and room for padding.
constexpr qint64 MaxFileBytes = MaxPixels * 4 + MaxSide * qint64(4) + (1 << 16);

void CheckHeader(const QByteArray& b) {
    // 26 bytes are the 14-byte file header plus the smallest picture header, so the reads up to
    // offset 25 stay inside.
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') Refuse(QStringLiteral("it is not a BMP picture"));
    const uint32_t bitsAt = U32(b, 10), headerSize = U32(b, 14);
    int64_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = 0;
    if (headerSize == 12) {
        width = U16(b, 18);
        height = U16(b, 20);
        bitCount = U16(b, 24);
    } else if (headerSize >= 40 && b.size() >= 14 + 40) {
        width = int32_t(U32(b, 18));
        height = int32_t(U32(b, 22));
        bitCount = U16(b, 28);
        compression = U32(b, 30);
    } else {
        Refuse(QStringLiteral("its header is damaged"));
    }
    // A negative height marks rows stored from the top down. The 64-bit value lets even the lowest
    // 32-bit height be negated.
    height = std::llabs(height);
    if (width <= 0 || height <= 0) Refuse(QStringLiteral("it has no pixels"));
    if (!WithinLimits(width, height))
        Refuse(QStringLiteral("it is larger (%1 x %2 pixels) than a picture can be").arg(width).arg(height));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        Refuse(QStringLiteral("it has %1 bits a pixel").arg(bitCount));
    if (bitsAt >= uint32_t(b.size())) Refuse(QStringLiteral("its pixels lie outside the file"));
    // Uncompressed pixels must all be there: rows of whole 32-bit words.
    const bool compressed = compression == 1 || compression == 2;
    // Rounds each row up to four bytes: 3 pixels of 24 bits are 72 bits, giving 103 / 32 = 3
    // words, or 12 bytes.
    const int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
    if (!compressed && rowBytes * height > int64_t(b.size()) - bitsAt)
        Refuse(QStringLiteral("it is cut short"));
}

} // namespace

QImage Decode(const QByteArray& bytes) {
    CheckHeader(bytes);
    QImage image;
    if (!image.loadFromData(bytes, "BMP") || image.isNull()) Refuse(QStringLiteral("its pixels are damaged"));
    return image;
}

QImage LoadFile(const QString& path) {
    return Decode(ReadWholeFile(path, MaxFileBytes));
}

QByteArray Encode(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Settling the format first fixes the depth written, whatever format the image came in.
    const QImage source = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                                  : image.convertToFormat(QImage::Format_RGB888);
    if (!source.save(&buffer, "BMP")) throw EOndaError(QStringLiteral("The picture cannot be written."));
    return bytes;
}

} // namespace Bmp
