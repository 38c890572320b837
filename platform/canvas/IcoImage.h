#pragma once
// Icon file images: a directory of pictures of one icon in several sizes and colour depths,
// each held as a device-independent bitmap with a transparency mask or as a PNG image. The
// largest picture is decoded (of equal sizes, the one with the most colours). Every offset and
// size is checked against the bytes, and a picture's size against the limits of BMP pictures,
// before anything is allocated for its pixels.

#include <QByteArray>
#include <QImage>

namespace Ico {

// The largest picture of an icon file image, with its transparency (ARGB32); EOndaError with
// the reason when the bytes are no icon, a damaged one or one beyond the limits.
QImage Decode(const QByteArray& bytes);

} // namespace Ico
