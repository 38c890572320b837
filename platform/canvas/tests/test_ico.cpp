// Icon file images built byte by byte: bitmap pictures of every depth with their masks, PNG
// pictures, the choice of the largest picture, and damaged files refused with EOndaError.

#include "CanvasTestBytes.h"
#include "IcoImage.h"
#include "OndaError.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QRgb Colours[6] = {qRgb(255, 0, 0),  qRgb(0, 255, 0),     qRgb(0, 0, 255),
                         qRgb(10, 20, 30), qRgb(255, 255, 255), qRgb(0, 0, 0)};

// The colour index of pixel (x, y) of a 3 x 2 sample picture of the given depth: as many of
// the six colours as the depth can index.
int SampleIndex(int x, int y, int bitCount) {
    return (y * 3 + x) % (bitCount == 1 ? 2 : bitCount == 4 ? 4 : 6);
}

QRgb SampleColour(int x, int y, int bitCount) {
    return Colours[SampleIndex(x, y, bitCount)];
}

// A bitmap picture of an icon, 3 x 2 pixels, with pixel (1, 0) masked out. A 32-bit picture
// carries alpha (pixel (1, 0) at 128 and the mask ignored) when withAlpha.
QByteArray Dib(int bitCount, bool withAlpha = false) {
    const int width = 3, height = 2;
    const int paletteSize = bitCount <= 8 ? 1 << bitCount : 0;
    const int rowBytes = (width * bitCount + 31) / 32 * 4, maskRowBytes = 4;
    QByteArray b(40 + paletteSize * 4 + (rowBytes + maskRowBytes) * height, '\0');
    Put32(b, 0, 40);
    Put32(b, 4, width);
    Put32(b, 8, height * 2);
    Put16(b, 12, 1);
    Put16(b, 14, bitCount);
    for (int i = 0; i < paletteSize && i < 6; ++i) {
        b[40 + 4 * i] = char(qBlue(Colours[i]));
        b[41 + 4 * i] = char(qGreen(Colours[i]));
        b[42 + 4 * i] = char(qRed(Colours[i]));
    }
    const int coloursAt = 40 + paletteSize * 4, maskAt = coloursAt + rowBytes * height;
    for (int y = 0; y < height; ++y) {
        const int row = coloursAt + (height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const QRgb colour = SampleColour(x, y, bitCount);
            const int index = SampleIndex(x, y, bitCount);
            if (bitCount <= 8) {
                const int bit = x * bitCount;
                b[row + bit / 8] = char(uint8_t(b[row + bit / 8]) | index << (8 - bitCount - bit % 8));
            } else {
                const int at = row + x * bitCount / 8;
                b[at] = char(qBlue(colour));
                b[at + 1] = char(qGreen(colour));
                b[at + 2] = char(qRed(colour));
                if (bitCount == 32 && withAlpha) b[at + 3] = char(x == 1 && y == 0 ? 128 : 255);
            }
        }
    }
    // Pixel (1, 0) masked: the top row is the last mask row.
    b[maskAt + (height - 1) * maskRowBytes] = char(0x40);
    return b;
}

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct TPicture {
    int Width; // as the directory gives it (256 written as 0)
    int Height;
    int BitCount;
    QByteArray Bytes;
};

QByteArray Icon(const std::vector<TPicture>& pictures) {
    QByteArray b(6 + 16 * int(pictures.size()), '\0');
    Put16(b, 2, 1);
    Put16(b, 4, uint32_t(pictures.size()));
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int at = 6 + 16 * int(i);
        b[at] = char(pictures[i].Width & 0xFF);
        b[at + 1] = char(pictures[i].Height & 0xFF);
        Put16(b, at + 4, 1);
        Put16(b, at + 6, pictures[i].BitCount);
        Put32(b, at + 8, uint32_t(pictures[i].Bytes.size()));
        Put32(b, at + 12, uint32_t(b.size()));
        b += pictures[i].Bytes;
    }
    return b;
}

} // namespace

TEST(IcoImage, BitmapPicturesOfEveryDepthDecodeWithTheirMask) {
    for (int bitCount : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bitCount);
        const QImage image = Ico::Decode(Icon({{3, 2, bitCount, Dib(bitCount)}}));
        ASSERT_EQ(image.size(), QSize(3, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const QRgb expected = x == 1 && y == 0 ? qRgba(0, 0, 0, 0) : SampleColour(x, y, bitCount);
                EXPECT_EQ(image.pixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST(IcoImage, AlphaOfA32BitPictureOverridesTheMask) {
    // A 32-bit picture may leave its mask out, wholly or in part.
    QByteArray withoutMask = Dib(32, true), partMask = Dib(32, true);
    withoutMask.chop(8);
    partMask.chop(3);
    for (const QByteArray& dib : {Dib(32, true), withoutMask, partMask}) {
        const QImage image = Ico::Decode(Icon({{3, 2, 32, dib}}));
        EXPECT_EQ(qAlpha(image.pixel(1, 0)), 128);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
        EXPECT_EQ(qRgb(qRed(image.pixel(2, 1)), qGreen(image.pixel(2, 1)), qBlue(image.pixel(2, 1))), Colours[5]);
    }
    // Without alpha and without mask every pixel is opaque.
    QByteArray plain = Dib(32);
    plain.chop(8);
    EXPECT_EQ(Ico::Decode(Icon({{3, 2, 32, plain}})).pixel(1, 0), SampleColour(1, 0, 32));
}

TEST(IcoImage, PngPictureDecodesThroughItsHeaderCheck) {
    QImage source(4, 3, QImage::Format_ARGB32);
    source.fill(qRgba(10, 200, 30, 255));
    source.setPixel(3, 2, qRgba(0, 0, 0, 0));
    const QImage image = Ico::Decode(Icon({{4, 3, 32, Png(source)}}));
    ASSERT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixel(0, 0), qRgba(10, 200, 30, 255));
    EXPECT_EQ(qAlpha(image.pixel(3, 2)), 0);
}

TEST(IcoImage, TheLargestPictureWithTheMostColoursIsChosen) {
    // The picture chosen is told by its size, or by pixel (2, 1), whose colour differs by depth.
    QImage big(5, 5, QImage::Format_ARGB32);
    big.fill(qRgb(1, 2, 3));
    const QImage chosen = Ico::Decode(Icon({{3, 2, 1, Dib(1)}, {3, 2, 24, Dib(24)}, {3, 2, 4, Dib(4)}}));
    EXPECT_EQ(chosen.pixel(2, 1), SampleColour(2, 1, 24));
    // A directory depth of 0 is read from the picture's own header.
    EXPECT_EQ(Ico::Decode(Icon({{3, 2, 0, Dib(8)}, {3, 2, 0, Dib(1)}})).pixel(2, 1), SampleColour(2, 1, 8));
    EXPECT_EQ(Ico::Decode(Icon({{3, 2, 32, Dib(32)}, {5, 5, 32, Png(big)}})).size(), QSize(5, 5));
}

TEST(IcoImage, DamagedOrOversizedIconsAreRefused) {
    const QByteArray good = Icon({{3, 2, 8, Dib(8)}});
    const int picture = 6 + 16; // where the only picture starts
    struct TCase {
        const char* Name;
        int At;             // the field patched (-1: none)
        int Width;          // its width: 16 or 32 bits
        uint32_t Value;     // its new value
        int Keep;           // bytes kept, the picture's size in the directory shortened alike (-1: all)
        const char* Reason; // a word of the message
    };
    const std::vector<TCase> cases{
        {"empty", -1, 0, 0, 0, "not an icon"},
        {"directory cut short", -1, 0, 0, 10, "directory"},
        {"a cursor, not an icon", 2, 16, 2, -1, "not an icon"},
        {"no pictures", 4, 16, 0, -1, "no picture"},
        {"more pictures than the directory holds", 4, 16, 100, -1, "directory"},
        {"picture past the end", 6 + 12, 32, 1u << 30, -1, "outside"},
        {"picture size past the end", 6 + 8, 32, 1u << 20, -1, "outside"},
        {"picture inside the directory", 6 + 12, 32, 4, -1, "outside"},
        {"picture of no bytes", 6 + 8, 32, 0, -1, "outside"},
        {"colour rows cut short", -1, 0, 0, picture + 40 + 1024 + 4, "cut short"},
        {"mask cut short", -1, 0, 0, int(good.size()) - 2, "cut short"},
        {"huge width", picture + 4, 32, 100000, -1, "larger"},
        {"huge height", picture + 8, 32, 2 * 100000, -1, "larger"},
        {"negative height", picture + 8, 32, uint32_t(-4), -1, "no pixels"},
        {"seven bits a pixel", picture + 14, 16, 7, -1, "7 bits"},
        {"compressed", picture + 16, 32, 1, -1, "compressed"},
        {"more colours than the depth", picture + 32, 32, 300, -1, "colour table"},
        {"header size past the picture", picture, 32, 5000, -1, "header"},
        {"header too small", picture, 32, 12, -1, "header"},
    };
    const auto expectRefused = [](const QByteArray& bytes, const char* reason) {
        try {
            Ico::Decode(bytes);
            ADD_FAILURE() << "decoded";
        } catch (const EOndaError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(reason))) << e.Message().toStdString();
        }
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bad = c.Keep < 0 ? good : good.left(c.Keep);
        if (c.Keep > picture) Put32(bad, 6 + 8, uint32_t(c.Keep - picture));
        if (c.Width == 16) Put16(bad, c.At, c.Value);
        if (c.Width == 32) Put32(bad, c.At, c.Value);
        expectRefused(bad, c.Reason);
    }

    // A PNG picture: the size in its header is checked before it is decoded (32768 x 32768
    // has sides within the limits but too many pixels), and damage is refused.
    QImage source(4, 4, QImage::Format_ARGB32);
    source.fill(Qt::red);
    QByteArray huge = Png(source);
    for (int at : {16, 20}) huge[at + 2] = char(0x80), huge[at + 3] = 0;
    QByteArray damaged = Png(source);
    damaged.truncate(40);
    expectRefused(Icon({{4, 4, 32, huge}}), "larger");
    expectRefused(Icon({{4, 4, 32, damaged}}), "PNG");
}
