#pragma once
// Pictures for the tests: a metafile of a given size in screen pixels whose only record is a
// rule across its middle (so a player shows one horizontal stroke), and the bytes of small
// pictures of each kind.

#include "Metafile.h"
#include "MetafileCanvas.h"
#include "Picture.h"

#include <QBuffer>
#include <QImage>
#include <memory>

inline std::shared_ptr<TMetafile> RuledMetafileGraphic(int width, int height) {
    auto metafile = std::make_shared<TMetafile>();
    TMetafileCanvas canvas(*metafile, width, height);
    canvas.Line(0, height / 2, width, height / 2);
    canvas.Close();
    return metafile;
}

inline TrpPicture RuledMetafile(int width, int height) {
    return TrpPicture(RuledMetafileGraphic(width, height));
}

// An icon file of one picture, held as PNG.
inline QByteArray PngIconBytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const auto le = [](uint32_t value, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i) b += char((value >> (8 * i)) & 0xFF);
        return b;
    };
    return le(0, 2) + le(1, 2) + le(1, 2) + char(image.width() & 0xFF) + char(image.height() & 0xFF) + le(0, 2) + le(1, 2) +
           le(32, 2) + le(uint32_t(png.size()), 4) + le(22, 4) + png;
}
