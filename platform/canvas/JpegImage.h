#pragma once
// JPEG file images through libjpeg. A picture's size is checked against the limits of BMP
// pictures as soon as its header is read, before anything is allocated for its pixels. Grey
// pictures decode grey, colour and CMYK/YCCK pictures to RGB.

#include <QByteArray>
#include <QImage>

namespace Jpeg {

// The picture of a JPEG file image; EOndaError with the reason when the bytes are no JPEG
// picture, one too damaged to show or one beyond the limits. Damage libjpeg can step over
// (missing rows at the end, a broken marker) still gives the picture.
QImage Decode(const QByteArray& bytes);
// The JPEG file image of a picture, at a quality from 1 to 100 (clamped); grey pictures are
// written grey, the others in colour (an alpha channel is dropped).
QByteArray Encode(const QImage& image, int quality = 90);

} // namespace Jpeg
