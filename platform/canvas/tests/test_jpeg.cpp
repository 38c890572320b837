// JPEG file images: pictures written read back within JPEG's tolerance, grey stays grey, CMYK
// files show their colours, and damaged or oversized files are refused with EOndaError.

#include "JpegImage.h"
#include "OndaError.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <vector>

namespace {

constexpr int Tolerance = 12; // per channel, at quality 90 in the middle of a flat patch

// A 32 x 32 picture of four flat quarters.
QImage Quarters() {
    QImage image(32, 32, QImage::Format_RGB32);
    const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(20, 40, 210), qRgb(240, 240, 240)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, colours[(y / 16) * 2 + x / 16]);
    return image;
}

void ExpectNear(QRgb actual, QRgb expected) {
    EXPECT_NEAR(qRed(actual), qRed(expected), Tolerance);
    EXPECT_NEAR(qGreen(actual), qGreen(expected), Tolerance);
    EXPECT_NEAR(qBlue(actual), qBlue(expected), Tolerance);
}

// A 16 x 16 CMYK file with an Adobe marker (inks stored inverted, as such files keep them),
// one ink colour all over. Written with libjpeg's own error handling: the input is fixed.
QByteArray CmykJpeg(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row;
    for (int x = 0; x < 16; ++x) row.insert(row.end(), {JSAMPLE(255 - c), JSAMPLE(255 - m), JSAMPLE(255 - y), JSAMPLE(255 - k)});
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// Where the frame header's height and width lie (big-endian 16 bits after the marker, its
// length and the sample precision).
int FrameHeader(const QByteArray& jpeg) {
    const int at = jpeg.indexOf("\xFF\xC0");
    return at < 0 ? -1 : at + 5;
}

void PutBig16(QByteArray& b, int at, int v) {
    b[at] = char((v >> 8) & 0xFF);
    b[at + 1] = char(v & 0xFF);
}

} // namespace

TEST(JpegImage, ColourAndGreyPicturesReadBackWithinTolerance) {
    const QImage colour = Jpeg::Decode(Jpeg::Encode(Quarters()));
    ASSERT_EQ(colour.size(), QSize(32, 32));
    EXPECT_FALSE(colour.isGrayscale());
    for (QPoint at : {QPoint(8, 8), QPoint(24, 8), QPoint(8, 24), QPoint(24, 24)}) {
        SCOPED_TRACE(at.x() * 100 + at.y());
        ExpectNear(colour.pixel(at), Quarters().pixel(at));
    }

    QImage ramp(40, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x) ramp.scanLine(y)[x] = uchar(x * 6);
    const QImage grey = Jpeg::Decode(Jpeg::Encode(ramp));
    ASSERT_EQ(grey.size(), ramp.size());
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    for (int x = 0; x < 40; x += 7) EXPECT_NEAR(grey.scanLine(4)[x], ramp.scanLine(4)[x], Tolerance) << x;

    // Quality is clamped, and a picture with alpha is written without it.
    QImage translucent(8, 8, QImage::Format_ARGB32);
    translucent.fill(qRgba(200, 100, 50, 128));
    for (int quality : {-5, 1, 100, 500}) EXPECT_EQ(Jpeg::Decode(Jpeg::Encode(translucent, quality)).size(), QSize(8, 8));
    EXPECT_THROW(Jpeg::Encode(QImage()), EOndaError);
}

TEST(JpegImage, CmykPicturesShowTheirColours) {
    struct TCase {
        uint8_t C, M, Y, K;
        QRgb Expected;
    };
    const std::vector<TCase> cases{
        {0, 255, 255, 0, qRgb(255, 0, 0)},   {255, 0, 255, 0, qRgb(0, 255, 0)},
        {0, 0, 0, 255, qRgb(0, 0, 0)},       {0, 0, 0, 0, qRgb(255, 255, 255)},
        {0, 0, 0, 128, qRgb(127, 127, 127)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        const QImage image = Jpeg::Decode(CmykJpeg(c.C, c.M, c.Y, c.K));
        ASSERT_EQ(image.size(), QSize(16, 16));
        ExpectNear(image.pixel(8, 8), c.Expected);
    }
}

TEST(JpegImage, DamagedOrOversizedFilesAreRefused) {
    const QByteArray good = Jpeg::Encode(Quarters());
    const int frame = FrameHeader(good);
    ASSERT_GT(frame, 0);
    struct TCase {
        const char* Name;
        int Height, Width; // written into the frame header (-1: kept)
        int Keep;          // bytes kept (-1: all)
        const char* Reason;
    };
    const std::vector<TCase> cases{
        {"empty", -1, -1, 0, "Empty"},
        {"cut short in its header", -1, -1, frame, ""},
        {"huge width", -1, 40000, -1, "larger"},
        {"too many pixels", 30000, 30000, -1, "larger"},
        {"no width", -1, 0, -1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bad = c.Keep < 0 ? good : good.left(c.Keep);
        if (c.Height >= 0) PutBig16(bad, frame, c.Height);
        if (c.Width >= 0) PutBig16(bad, frame + 2, c.Width);
        try {
            Jpeg::Decode(bad);
            ADD_FAILURE() << "decoded";
        } catch (const EOndaError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Reason))) << e.Message().toStdString();
        }
    }
    EXPECT_THROW(Jpeg::Decode("GIF89a and more bytes after it"), EOndaError);
    // Rows missing at the end of the scan are damage libjpeg steps over: the picture stays.
    const qsizetype scan = good.indexOf("\xFF\xDA");
    ASSERT_GT(scan, 0);
    EXPECT_EQ(Jpeg::Decode(good.left(scan + (good.size() - scan) / 2)).size(), QSize(32, 32));
}
