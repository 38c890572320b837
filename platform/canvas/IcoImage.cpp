#include "IcoImage.h"

#include "BmpImage.h"
#include "OndaError.h"

#include <QtEndian>
#include <algorithm>
#include <cstdint>

namespace Ico {

namespace {

[[noreturn]] void Refuse(const QString& reason) {
    throw EOndaError(QStringLiteral("The icon cannot be read: %1.").arg(reason));
}

// The bytes of one picture of the icon; every read is checked against its end.
class TBytes {
public:
    TBytes(const char* data, int64_t size) : FData(reinterpret_cast<const uint8_t*>(data)), FSize(size) {}
    int64_t Size() const { return FSize; }
    const uint8_t* At(int64_t offset, int64_t count) const {
        if (offset < 0 || count < 0 || offset > FSize || count > FSize - offset) Refuse(QStringLiteral("it is cut short"));
        return FData + offset;
    }
    uint32_t U8(int64_t offset) const { return *At(offset, 1); }
    uint32_t U16(int64_t offset) const { return qFromLittleEndian<quint16>(At(offset, 2)); }
    uint32_t U32(int64_t offset) const { return qFromLittleEndian<quint32>(At(offset, 4)); }
    uint32_t U32BigEndian(int64_t offset) const { return qFromBigEndian<quint32>(At(offset, 4)); }
    bool StartsWith(const char* prefix, int64_t length) const {
        return FSize >= length && std::equal(prefix, prefix + length, reinterpret_cast<const char*>(FData));
    }

private:
    const uint8_t* FData;
    int64_t FSize;
};

constexpr char PngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int64_t PngSignatureLength = 8;
constexpr int64_t DirectoryEntrySize = 16;

void CheckSize(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) Refuse(QStringLiteral("a picture has no pixels"));
    if (!Bmp::WithinLimits(width, height))
        Refuse(QStringLiteral("it is larger (%1 x %2 pixels) than a picture can be").arg(width).arg(height));
}

// A picture of the directory: its size as the directory gives it and where its bytes lie.
struct TEntry {
    int64_t Width = 0;
    int64_t Height = 0;
    uint32_t BitCount = 0;
    int64_t Offset = 0;
    int64_t Size = 0;
};

bool IsPng(const TBytes& picture) {
    return picture.StartsWith(PngSignature, PngSignatureLength);
}

// The colour depth of a picture: its own header's where it has one, else the directory's
// (which writers often leave 0).
uint32_t BitCountOf(const TEntry& entry, const TBytes& picture) {
    if (IsPng(picture)) return 32;
    if (picture.Size() >= 16) return picture.U16(14);
    return entry.BitCount;
}

QImage DecodePng(const QByteArray& bytes, const TEntry& entry) {
    const TBytes picture(bytes.constData() + entry.Offset, entry.Size);
    // The signature, then the IHDR chunk: length, type, width, height.
    if (picture.Size() < 24 || !std::equal(picture.At(12, 4), picture.At(12, 4) + 4, "IHDR"))
        Refuse(QStringLiteral("its PNG picture has no header"));
    CheckSize(picture.U32BigEndian(16), picture.U32BigEndian(20));
    QImage image;
    if (!image.loadFromData(bytes.mid(entry.Offset, entry.Size), "PNG") || image.isNull())
        Refuse(QStringLiteral("its PNG picture is damaged"));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A bitmap picture: a BITMAPINFOHEADER whose height counts the colour rows and the mask rows,
// the colour table of a paletted picture, the colour rows, then the 1-bit mask rows (set bits
// transparent); rows run bottom up, each padded to whole 32-bit words.
QImage DecodeDib(const TBytes& picture) {
    const uint32_t headerSize = picture.U32(0);
    if (headerSize < 40 || headerSize > picture.Size()) Refuse(QStringLiteral("a picture's header is damaged"));
    const int64_t width = int32_t(picture.U32(4));
    const int64_t doubleHeight = int32_t(picture.U32(8));
    const uint32_t bitCount = picture.U16(14);
    const uint32_t compression = picture.U32(16);
    const uint32_t coloursUsed = picture.U32(32);
    CheckSize(width, doubleHeight / 2);
    const int64_t height = doubleHeight / 2;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        Refuse(QStringLiteral("a picture has %1 bits a pixel").arg(bitCount));
    if (compression != 0) Refuse(QStringLiteral("a picture is compressed"));

    const int64_t paletteSize = bitCount <= 8 ? (coloursUsed != 0 ? coloursUsed : int64_t(1) << bitCount) : 0;
    if (paletteSize > (int64_t(1) << bitCount)) Refuse(QStringLiteral("a picture's colour table is damaged"));
    const int64_t colourRowBytes = (width * bitCount + 31) / 32 * 4;
    const int64_t maskRowBytes = (width + 31) / 32 * 4;
    const int64_t coloursAt = headerSize + paletteSize * 4;
    const int64_t maskAt = coloursAt + colourRowBytes * height;
    // Every row is there before the pixels are allocated; a 32-bit picture may leave out its
    // mask (or keep only part of it), its alpha channel carries the transparency.
    picture.At(coloursAt, colourRowBytes * height);
    const bool hasMask = bitCount != 32 || picture.Size() - maskAt >= maskRowBytes * height;
    if (hasMask) picture.At(maskAt, maskRowBytes * height);

    QRgb palette[256] = {};
    for (int64_t i = 0; i < paletteSize; ++i) {
        const uint8_t* p = picture.At(headerSize + 4 * i, 4);
        palette[i] = qRgb(p[2], p[1], p[0]);
    }
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull()) Refuse(QStringLiteral("there is no memory for its pixels"));
    bool anyAlpha = false;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = picture.At(coloursAt + (height - 1 - y) * colourRowBytes, colourRowBytes);
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (int64_t x = 0; x < width; ++x) {
            switch (bitCount) {
            case 32: {
                const uint8_t* p = row + 4 * x;
                out[x] = qRgba(p[2], p[1], p[0], p[3]);
                anyAlpha = anyAlpha || p[3] != 0;
                break;
            }
            case 24: {
                const uint8_t* p = row + 3 * x;
                out[x] = qRgb(p[2], p[1], p[0]);
                break;
            }
            default: {
                const int64_t bit = x * bitCount;
                const uint32_t index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                out[x] = palette[index];
            }
            }
        }
    }
    // A 32-bit picture with any alpha keeps it; the others take their transparency from the
    // mask, and are opaque without one.
    if (anyAlpha) return image;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = hasMask ? picture.At(maskAt + (height - 1 - y) * maskRowBytes, maskRowBytes) : nullptr;
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (int64_t x = 0; x < width; ++x)
            out[x] = row && (row[x / 8] >> (7 - x % 8)) & 1 ? qRgba(0, 0, 0, 0) : (out[x] | 0xFF000000u);
    }
    return image;
}

} // namespace

QImage Decode(const QByteArray& bytes) {
    const TBytes file(bytes.constData(), bytes.size());
    // The directory: reserved 0, type 1 (an icon), the number of pictures, then one entry each.
    if (file.Size() < 6 || file.U16(0) != 0 || file.U16(2) != 1) Refuse(QStringLiteral("it is not an icon"));
    const int64_t count = file.U16(4);
    if (count == 0) Refuse(QStringLiteral("it holds no picture"));
    if (6 + count * DirectoryEntrySize > file.Size()) Refuse(QStringLiteral("its directory is cut short"));

    TEntry best;
    uint32_t bestBits = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = 6 + i * DirectoryEntrySize;
        TEntry entry;
        entry.Width = file.U8(at) == 0 ? 256 : file.U8(at);
        entry.Height = file.U8(at + 1) == 0 ? 256 : file.U8(at + 1);
        entry.BitCount = file.U16(at + 6);
        entry.Size = file.U32(at + 8);
        entry.Offset = file.U32(at + 12);
        if (entry.Offset < 6 + count * DirectoryEntrySize || entry.Size == 0 || entry.Offset + entry.Size > file.Size())
            Refuse(QStringLiteral("picture %1 lies outside the file").arg(i + 1));
        const uint32_t bits = BitCountOf(entry, TBytes(bytes.constData() + entry.Offset, entry.Size));
        const int64_t area = entry.Width * entry.Height, bestArea = best.Width * best.Height;
        if (area > bestArea || (area == bestArea && bits > bestBits)) {
            best = entry;
            bestBits = bits;
        }
    }
    const TBytes picture(bytes.constData() + best.Offset, best.Size);
    return IsPng(picture) ? DecodePng(bytes, best) : DecodeDib(picture);
}

} // namespace Ico
