#pragma once
// Raster pictures as BMP file images, the form our drawing files keep them in. A file's header
// is checked before anything is decoded: a picture larger than the limits, or one whose
// uncompressed pixels need more bytes than the file holds, is refused, so that a damaged
// header never makes the decoder allocate without bound.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Bmp {

// The largest picture decoded: its sides and its number of pixels.
constexpr int MaxSide = 1 << 15;
constexpr qint64 MaxPixels = qint64(1) << 24;
// Whether a picture of that many pixels (each side at least 1) is within the limits.
constexpr bool WithinLimits(qint64 width, qint64 height) {
    return width <= MaxSide && height <= MaxSide && width * height <= MaxPixels;
}

// The picture of a BMP file image; EOndaError with the reason when the bytes are no BMP
// picture, a damaged one or one beyond the limits.
QImage Decode(const QByteArray& bytes);
// Reads and decodes a BMP file (a file larger than any picture within the limits is refused
// unread); EOndaError when it cannot be read or decoded.
QImage LoadFile(const QString& path);
// The BMP file image of a picture (24 bits a pixel, 32 when it has an alpha channel).
QByteArray Encode(const QImage& image);

} // namespace Bmp
