#pragma once
// Device-independent bitmaps inside metafile records: our recorder writes 24-bit pixels (32-bit
// with alpha when the image has an alpha channel); the player reads the uncompressed forms of
// 1, 4, 8, 16, 24 and 32 bits per pixel (not part of the library's interface).

#include "Metafile.h"

#include <QByteArray>
#include <QImage>

namespace Dib {

// The largest bitmap the player decodes: sides and pixel count.
constexpr int MaxSide = 1 << 15;
constexpr qint64 MaxPixels = qint64(1) << 24;

// The 40-byte header and the bits (bottom-up rows, each padded to 4 bytes) of an image.
struct TEncoded {
    QByteArray Info;
    QByteArray Bits;
};
TEncoded Encode(const QImage& image);

// The bitmap whose header and bits lie at the given places of the record, as a top-down
// image; a null image when the bitmap is missing, too large or of a form not read.
QImage Decode(const TMetafileRecordView& record, uint32_t offInfo, uint32_t sizeInfo, uint32_t offBits,
              uint32_t sizeBits, uint32_t usage);

} // namespace Dib
