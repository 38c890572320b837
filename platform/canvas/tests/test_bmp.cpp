// BMP file images: a picture written reads back pixel for pixel; damaged or oversized headers
// are refused before anything is decoded.

#include "BmpImage.h"
#include "CanvasTestBytes.h"
#include "OndaError.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Six different colours in two unequal dimensions, so swapped rows, columns or colour channels
// change at least one pixel. A width of 3 also makes 24-bit rows need padding, from 9 bytes to 12.
QImage Sample() {
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb colours[6] = {qRgb(255, 0, 0),  qRgb(0, 255, 0),     qRgb(0, 0, 255),
                             qRgb(10, 20, 30), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image;
}

} // namespace

TEST(BmpImage, APictureReadsBackPixelForPixel) {
    const QByteArray bytes = Bmp::Encode(Sample());
    ASSERT_TRUE(bytes.startsWith("BM"));
    // The conversion makes alpha 255 on both sides, so the comparison below depends on colour
    // alone.
    const QImage back = Bmp::Decode(bytes).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.pixel(x, y), Sample().pixel(x, y)) << x << "," << y;
}

TEST(BmpImage, DamagedOrOversizedHeadersAreRefused) {
    const QByteArray good = Bmp::Encode(Sample());
    struct TCase {
        const char* Name;
        int At;         // the header field patched (-1: none)
        uint32_t Value; // its new 32-bit value
        int Keep;       // bytes kept (-1: all)
    };
    // Offsets count from the start of the file: 10 is where the pixels begin, 18 the width, 22 the
    // height, 28 the bit depth. Depth is a 16-bit field, so that patch also zeroes the low half of
    // the compression field after it. Keeping 20 bytes leaves the 14-byte file header and 6 bytes
    // of the next.
    const std::vector<TCase> cases{
        {"huge sides", 18, 100000, -1},         {"too many pixels", 22, 30000, -1},
        {"more rows than bytes", 22, 2000, -1}, {"no width", 18, 0, -1},
        {"seven bits a pixel", 28, 7, -1},      {"pixels past the end", 10, 1u << 20, -1},
        {"header cut short", -1, 0, 20},        {"rows cut short", -1, 0, int(good.size()) - 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case damages a fresh copy, so its refusal comes from that one change.
        QByteArray bad = c.Keep < 0 ? good : good.left(c.Keep);
        if (c.At >= 0) Put32(bad, c.At, c.Value);
        EXPECT_THROW(Bmp::Decode(bad), EOndaError);
    }
    EXPECT_THROW(Bmp::Decode("GIF89a and more bytes after it"), EOndaError);
    EXPECT_THROW(Bmp::LoadFile(QStringLiteral("/nonexistent/picture.bmp")), EOndaError);
}
