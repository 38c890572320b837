// Playback of hand-built metafiles: the records other programs write, mapped into boxes,
// mirrored and under the canvas's transform, probed pixel by pixel.

#include "EmfBuilder.h"
#include "Metafile.h"
#include "MetafileTestKit.h"

#include <QElapsedTimer>
#include <QImage>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

using namespace Emf;

namespace {

constexpr TColor White = clWhite;
constexpr TColor Black = clBlack;

struct TProbe {
    int X, Y;
    TColor Color;
};

// Header, a red pen selected, a polyline and a rectangle filled green.
QByteArray PenPolylineRectangle() {
    TEmfBuilder b;
    b.Add(EMR_CREATEPEN, {1, PS_SOLID, 1, 0, Red});
    b.Add(EMR_SELECTOBJECT, {1});
    b.Add(EMR_CREATEBRUSHINDIRECT, {2, BS_SOLID, Green, 0});
    b.Add(EMR_SELECTOBJECT, {2});
    b.Poly16(EMR_POLYLINE16, {{10, 10}, {90, 10}, {90, 40}});
    b.Add(EMR_RECTANGLE, {20, 50, 80, 90});
    return b.Build();
}

TMetafile Load(const QByteArray& bytes) {
    TMetafile m;
    m.LoadFromBytes(bytes);
    return m;
}

void ExpectProbes(const TImageCanvas& image, const std::vector<TProbe>& probes) {
    for (const TProbe& p : probes)
        EXPECT_EQ(image.Pixel(p.X, p.Y), p.Color) << "at (" << p.X << ", " << p.Y << ")";
}

// A 2 x 2 bitmap of 8 bits per pixel with a palette: red, green / blue, white (top row
// first), stored bottom-up.
QByteArray PaletteBitmap() {
    QByteArray info;
    for (uint32_t v : {40u, 2u, 2u})
        TEmfBuilder::Put32(info, v);
    TEmfBuilder::Put16(info, 1);
    TEmfBuilder::Put16(info, 8);
    for (uint32_t v : {0u, 8u, 0u, 0u, 4u, 0u})
        TEmfBuilder::Put32(info, v);
    for (uint32_t color : {0x00FF0000u, 0x0000C000u, 0x000000FFu, 0x00FFFFFFu}) // RGBQUAD as B, G, R, 0
        TEmfBuilder::Put32(info, color);
    const QByteArray bits("\x02\x03\x00\x00\x00\x01\x00\x00", 8); // bottom row: blue, white
    return info + bits;
}

} // namespace

TEST(MetafilePlay, HandBuiltPictureIntoItsOwnBox) {
    const TMetafile m = Load(PenPolylineRectangle());
    TImageCanvas image(100, 100);
    m.Draw(image, 0, 0, 100, 100);
    ExpectProbes(image, {{50, 10, Red},
                         {90, 25, Red},
                         {50, 20, White},
                         {20, 70, Red},
                         {79, 70, Red},
                         {50, 50, Red},
                         {50, 89, Red},
                         {50, 70, Green},
                         {80, 70, White},
                         {50, 90, White}});
}

// A reversed box mirrors the picture's coordinates: x becomes 100 - x. Lines lie on
// coordinates and move with them; a fill covers the pixels between its edges, so pixel p
// lands on pixel 99 - p, which the probes, away from the edges, do not need to tell apart.
TEST(MetafilePlay, MirroredBoxesMirrorThePicture) {
    const TMetafile m = Load(PenPolylineRectangle());
    struct TCase {
        const char* Name;
        int Left, Top, Right, Bottom;
        bool MirrorX, MirrorY;
    };
    const TCase cases[] = {
        {"left to right", 100, 0, 0, 100, true, false},
        {"upside down", 0, 100, 100, 0, false, true},
        {"both", 100, 100, 0, 0, true, true},
    };
    // In the picture's coordinates: the polyline, the rectangle's outline (at 20 and 79, its
    // right edge excluded), its green inside, and white beside them.
    const std::vector<TProbe> probes = {{50, 10, Red}, {90, 25, Red},   {50, 25, White}, {20, 70, Red},
                                        {79, 70, Red}, {50, 70, Green}, {10, 70, White}, {85, 70, White},
                                        {50, 89, Red}, {50, 95, White}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageCanvas image(100, 100);
        m.Draw(image, c.Left, c.Top, c.Right, c.Bottom);
        for (const TProbe& p : probes) {
            const int x = c.MirrorX ? 100 - p.X : p.X, y = c.MirrorY ? 100 - p.Y : p.Y;
            EXPECT_EQ(image.Pixel(x, y), p.Color) << "picture (" << p.X << ", " << p.Y << ")";
        }
    }
}

TEST(MetafilePlay, StretchedAndUnderTheCanvasTransform) {
    const TMetafile m = Load(PenPolylineRectangle());
    {
        TImageCanvas image(200, 200);
        m.Draw(image, 0, 0, 200, 200);
        ExpectProbes(image,
                     {{100, 19, Red}, {100, 20, Red}, {180, 60, Red}, {100, 140, Green}, {100, 24, White}});
    }
    {
        TImageCanvas image(200, 200);
        const QTransform shift = QTransform::fromTranslate(50, 30);
        image.SetWorldTransform(shift);
        TCanvasPen pen{Blue, 3, psDot, pmCopy};
        image.SetPen(pen);
        image.SetBrush(TCanvasBrush{0x777777, bsCross});
        image.SetFillMode(fmWinding);
        m.Draw(image, 0, 0, 100, 100);
        ExpectProbes(image, {{100, 40, Red}, {100, 110, Green}, {50, 10, White}});
        // The canvas is as it was.
        EXPECT_EQ(image.WorldTransform(), shift);
        EXPECT_EQ(image.Pen().Color, Blue);
        EXPECT_EQ(image.Pen().Width, 3);
        EXPECT_EQ(image.Pen().Style, psDot);
        EXPECT_EQ(image.Brush().Style, bsCross);
        EXPECT_EQ(image.FillMode(), fmWinding);
    }
}

// What other programs write: map modes, 32-bit shapes, poly-polygons, stock objects, saved
// states, clips, bitmaps, text, and records the player does not know.
TEST(MetafilePlay, RecordsOfOtherPrograms) {
    struct TCase {
        const char* Name;
        std::function<void(TEmfBuilder&)> Records;
        std::vector<TProbe> Probes;
    };
    auto blackFill = [](TEmfBuilder& b) {
        b.Add(EMR_SELECTOBJECT, {int64_t(NULL_PEN)});
        b.Add(EMR_SELECTOBJECT, {int64_t(BLACK_BRUSH)});
    };
    const TCase cases[] = {
        {"anisotropic window onto viewport",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETMAPMODE, {MM_ANISOTROPIC});
             b.Add(EMR_SETWINDOWEXTEX, {1000, 1000});
             b.Add(EMR_SETVIEWPORTEXTEX, {100, 100});
             blackFill(b);
             b.Add(EMR_RECTANGLE, {500, 500, 900, 900});
         },
         {{70, 70, Black}, {52, 52, Black}, {40, 40, White}, {95, 95, White}}},
        {"anisotropic with y growing upward",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETMAPMODE, {MM_ANISOTROPIC});
             b.Add(EMR_SETWINDOWEXTEX, {1000, 1000});
             b.Add(EMR_SETVIEWPORTEXTEX, {100, -100});
             b.Add(EMR_SETVIEWPORTORGEX, {0, 100});
             blackFill(b);
             b.Add(EMR_RECTANGLE, {500, 500, 900, 900});
         },
         {{70, 30, Black}, {70, 70, White}}},
        {"isotropic takes the smaller scale",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETMAPMODE, {MM_ISOTROPIC});
             b.Add(EMR_SETWINDOWEXTEX, {1000, 500});
             b.Add(EMR_SETVIEWPORTEXTEX, {100, 100});
             blackFill(b);
             b.Add(EMR_RECTANGLE, {500, 500, 900, 900});
         },
         {{70, 70, Black}, {70, 95, White}}},
        {"hundredths of a millimetre, y upward",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETMAPMODE, {MM_HIMETRIC});
             blackFill(b);
             b.Add(EMR_RECTANGLE, {1000, -1000, 2000, -2000});
         },
         {{55, 55, Black}, {30, 55, White}, {55, 80, White}}},
        {"text mode with origins",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETWINDOWORGEX, {-10, 0});
             b.Add(EMR_SETVIEWPORTORGEX, {0, 20});
             blackFill(b);
             b.Add(EMR_RECTANGLE, {0, 0, 30, 30});
         },
         {{12, 22, Black}, {38, 48, Black}, {5, 30, White}, {20, 10, White}}},
        {"32-bit polygon",
         [&](TEmfBuilder& b) {
             blackFill(b);
             b.Poly32(EMR_POLYGON, {{10, 10}, {90, 10}, {50, 90}});
         },
         {{50, 30, Black}, {15, 80, White}}},
        {"poly-polygon with a hole",
         [&](TEmfBuilder& b) {
             blackFill(b);
             b.Add(EMR_POLYPOLYGON16, {0, 0, -1, -1, 2, 8, 4, 4,                       //
                                       0x000A000A, 0x000A005A, 0x005A005A, 0x005A000A, // outer
                                       0x001E001E, 0x001E0046, 0x00460046, 0x0046001E});
         },
         {{20, 20, Black}, {80, 50, Black}, {50, 50, White}}},
        {"poly-polygon filled by winding",
         [&](TEmfBuilder& b) {
             blackFill(b);
             b.Add(EMR_SETPOLYFILLMODE, {WINDING});
             b.Add(EMR_POLYPOLYGON16, {0, 0, -1, -1, 2, 8, 4, 4,                       //
                                       0x000A000A, 0x000A005A, 0x005A005A, 0x005A000A, //
                                       0x001E001E, 0x001E0046, 0x00460046, 0x0046001E});
         },
         {{20, 20, Black}, {50, 50, Black}}},
        {"created pen, line to and the current position",
         [&](TEmfBuilder& b) {
             b.Add(EMR_CREATEPEN, {3, PS_SOLID, 3, 0, Blue});
             b.Add(EMR_SELECTOBJECT, {3});
             b.Add(EMR_MOVETOEX, {10, 50});
             b.Add(EMR_LINETO, {90, 50});
             b.Add(EMR_LINETO, {90, 90});
         },
         {{50, 50, Blue}, {50, 51, Blue}, {90, 70, Blue}, {50, 60, White}}},
        {"saved and restored state",
         [&](TEmfBuilder& b) {
             b.Add(EMR_CREATEPEN, {1, PS_SOLID, 1, 0, Red});
             b.Add(EMR_CREATEPEN, {2, PS_SOLID, 1, 0, Blue});
             b.Add(EMR_SELECTOBJECT, {1});
             b.Add(EMR_SAVEDC, {});
             b.Add(EMR_SELECTOBJECT, {2});
             b.Add(EMR_MOVETOEX, {10, 20});
             b.Add(EMR_LINETO, {90, 20});
             b.Add(EMR_RESTOREDC, {-1});
             b.Add(EMR_MOVETOEX, {10, 40});
             b.Add(EMR_LINETO, {90, 40});
             b.Add(EMR_RESTOREDC, {-1}); // nothing left to restore: ignored
             b.Add(EMR_MOVETOEX, {10, 60});
             b.Add(EMR_LINETO, {90, 60});
         },
         {{50, 20, Blue}, {50, 40, Red}, {50, 60, Red}}},
        {"a deleted object is not selected",
         [&](TEmfBuilder& b) {
             b.Add(EMR_CREATEPEN, {1, PS_SOLID, 1, 0, Red});
             b.Add(EMR_CREATEPEN, {2, PS_SOLID, 1, 0, Blue});
             b.Add(EMR_SELECTOBJECT, {1});
             b.Add(EMR_DELETEOBJECT, {2});
             b.Add(EMR_SELECTOBJECT, {2});
             b.Add(EMR_MOVETOEX, {10, 20});
             b.Add(EMR_LINETO, {90, 20});
         },
         {{50, 20, Red}}},
        {"clip region, then none",
         [&](TEmfBuilder& b) {
             blackFill(b);
             b.Add(EMR_EXTSELECTCLIPRGN, {48, RGN_COPY, 32, 1, 1, 16, 0, 0, 50, 100, 0, 0, 50, 100});
             b.Add(EMR_RECTANGLE, {0, 0, 100, 50});
             b.Add(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY});
             b.Add(EMR_RECTANGLE, {0, 60, 100, 100});
         },
         {{25, 25, Black}, {75, 25, White}, {75, 80, Black}}},
        {"intersected and excluded clip rectangles",
         [&](TEmfBuilder& b) {
             blackFill(b);
             b.Add(EMR_INTERSECTCLIPRECT, {20, 20, 80, 80});
             b.Add(EMR_EXCLUDECLIPRECT, {40, 40, 60, 60});
             b.Add(EMR_RECTANGLE, {0, 0, 100, 100});
         },
         {{30, 30, Black}, {10, 10, White}, {50, 50, White}, {85, 50, White}}},
        {"bitmap of eight bits with a palette, stretched",
         [&](TEmfBuilder& b) {
             const QByteArray dib = PaletteBitmap();
             QByteArray body;
             for (int64_t v :
                  std::initializer_list<int64_t>{0LL, 0LL, -1LL, -1LL, 0LL, 0LL, 0LL, 0LL, 2LL, 2LL, 80LL,
                                                 56LL, 136LL, 8LL, 0LL, int64_t(SRCCOPY), 100LL, 100LL})
                 TEmfBuilder::Put32(body, uint32_t(v));
             b.AddRaw(EMR_STRETCHDIBITS, body + dib);
         },
         {{25, 25, Red}, {75, 25, Green}, {25, 75, Blue}, {75, 75, White}}},
        {"pattern fill without a bitmap",
         [&](TEmfBuilder& b) {
             b.Add(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, Blue, 0});
             b.Add(EMR_SELECTOBJECT, {1});
             QByteArray body;
             for (int64_t v : std::initializer_list<int64_t>{0LL, 0LL, -1LL, -1LL, 10LL, 10LL, 30LL, 20LL,
                                                             int64_t(PATCOPY), 0LL, 0LL})
                 TEmfBuilder::Put32(body, uint32_t(v));
             for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
                 uint32_t bits;
                 std::memcpy(&bits, &f, 4);
                 TEmfBuilder::Put32(body, bits);
             }
             for (int i = 0; i < 6; ++i)
                 TEmfBuilder::Put32(body, 0);
             b.AddRaw(EMR_BITBLT, body);
         },
         {{10, 10, Blue}, {39, 29, Blue}, {40, 20, White}, {20, 30, White}}},
        {"chord and pie",
         [&](TEmfBuilder& b) {
             blackFill(b);
             // The upper half of a circle: from the right point counter-clockwise to the left.
             b.Add(EMR_CHORD, {10, 10, 50, 50, 50, 30, 10, 30});
             // A quarter: from the top point counter-clockwise to the left one.
             b.Add(EMR_PIE, {50, 50, 90, 90, 70, 50, 50, 70});
         },
         {{30, 20, Black}, {30, 40, White}, {60, 60, Black}, {80, 80, White}}},
        {"records the player does not know are passed over",
         [&](TEmfBuilder& b) {
             b.Add(200, {1, 2, 3});
             b.Add(EMR_GDICOMMENT, {4, 0x41424344});
             b.Add(EMR_SETICMMODE, {1});
             blackFill(b);
             b.Add(EMR_RECTANGLE, {0, 0, 50, 50});
         },
         {{25, 25, Black}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEmfBuilder b;
        c.Records(b);
        TMetafile m;
        ASSERT_NO_THROW(m.LoadFromBytes(b.Build()));
        TImageCanvas image(100, 100);
        m.Draw(image, 0, 0, 100, 100);
        ExpectProbes(image, c.Probes);
    }
}

TEST(MetafilePlay, TextOfOtherPrograms) {
    // 8-bit text in a big font on an opaque green background, aligned on its baseline.
    TEmfBuilder b;
    QByteArray font;
    for (int64_t v : std::initializer_list<int64_t>{1LL, -40LL, 0LL, 0LL, 0LL, 700LL, 0LL, 0LL})
        TEmfBuilder::Put32(font, uint32_t(v));
    for (QChar c : QStringLiteral("Liberation Sans").leftJustified(32, QChar(0)))
        TEmfBuilder::Put16(font, c.unicode());
    b.AddRaw(EMR_EXTCREATEFONTINDIRECTW, font);
    b.Add(EMR_SELECTOBJECT, {1});
    b.Add(EMR_SETBKCOLOR, {Green});
    b.Add(EMR_SETTEXTCOLOR, {Red});
    b.Add(EMR_SETTEXTALIGN, {TA_BASELINE});
    b.AddRaw(EMR_EXTTEXTOUTA, [] {
        QByteArray body;
        for (int64_t v : std::initializer_list<int64_t>{0LL, 0LL, -1LL, -1LL, 1LL, 0LL, 0LL, 5LL, 60LL, 2LL,
                                                        76LL, 0LL, 0LL, 0LL, -1LL, -1LL, 0LL})
            TEmfBuilder::Put32(body, uint32_t(v));
        return body + QByteArray("HH");
    }());
    TMetafile m;
    m.LoadFromBytes(b.Build());
    TImageCanvas image(100, 100);
    m.Draw(image, 0, 0, 100, 100);
    int red = 0, green = 0, below = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const TColor c = image.Pixel(x, y);
            red += c == Red;
            green += c == Green;
            if (c != White && y >= 60 + 12) ++below; // well below the baseline: nothing
        }
    EXPECT_GT(red, 100);   // the glyphs
    EXPECT_GT(green, 100); // the opaque cell around them
    EXPECT_EQ(below, 0);
    EXPECT_EQ(image.Pixel(8, 45), Red); // the first H's left stem, above the baseline
}

// Records whose values are absurd but whose bytes are whole play without harm: nothing drawn
// or something drawn, never a crash, a hang or a runaway allocation.
TEST(MetafilePlay, AbsurdValuesPlaySafely) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    const std::function<void(TEmfBuilder&)> cases[] = {
        [](TEmfBuilder& b) {
            b.Add(EMR_RECTANGLE, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
        },
        [](TEmfBuilder& b) {
            b.Add(EMR_SETMAPMODE, {MM_ANISOTROPIC});
            b.Add(EMR_SETWINDOWEXTEX, {0, 0});
            b.Add(EMR_SETVIEWPORTEXTEX, {INT32_MAX, INT32_MIN});
            b.Add(EMR_ELLIPSE, {-5, -5, 5, 5});
        },
        [&](TEmfBuilder& b) {
            b.Add(EMR_SETWORLDTRANSFORM, {nanBits, 0, 0, nanBits, 0, 0});
            b.Add(EMR_RECTANGLE, {0, 0, 10, 10});
            b.Add(EMR_INTERSECTCLIPRECT, {0, 0, 10, 10});
        },
        [](TEmfBuilder& b) {
            b.Add(EMR_CREATEPEN, {1, 0xFFFF, INT32_MIN, 0, 0});
            b.Add(EMR_SELECTOBJECT, {1});
            b.Add(EMR_MOVETOEX, {0, 0});
            b.Add(EMR_LINETO, {50, 50});
        },
        [](TEmfBuilder& b) {
            QByteArray font;
            for (int64_t v : std::initializer_list<int64_t>{1LL, int64_t(INT32_MIN), int64_t(INT32_MIN),
                                                            int64_t(INT32_MAX), 0LL, 0LL, 0LL, 0LL})
                TEmfBuilder::Put32(font, uint32_t(v));
            font += QByteArray(64, '\0');
            b.AddRaw(EMR_EXTCREATEFONTINDIRECTW, font);
            b.Add(EMR_SELECTOBJECT, {1});
            b.AddRaw(EMR_EXTTEXTOUTW, [] {
                QByteArray body;
                for (int64_t v : std::initializer_list<int64_t>{0LL, 0LL, -1LL, -1LL, 1LL, 0LL, 0LL, 5LL, 5LL,
                                                                1LL, 76LL, 0LL, 0LL, 0LL, -1LL, -1LL, 0LL})
                    TEmfBuilder::Put32(body, uint32_t(v));
                return body + QByteArray("A\0\0\0", 4);
            }());
        },
        [](TEmfBuilder& b) {
            // A small bitmap flipped and squeezed to less than a pixel's height.
            b.AddRaw(EMR_SETWORLDTRANSFORM, [] {
                QByteArray body;
                for (float f : {0.48f, 0.0f, 0.0f, 0.021f, 0.0f, 0.0f}) {
                    uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    TEmfBuilder::Put32(body, bits);
                }
                return body;
            }());
            QByteArray body;
            for (int64_t v : std::initializer_list<int64_t>{
                     0, 0, -1, -1, 5, 5, 0, 0, 2, 2, 80, 40, 120, 16, 0, int64_t(SRCCOPY), 40, -30, 40, 2, 2})
                TEmfBuilder::Put32(body, uint32_t(v));
            TEmfBuilder::Put32(body, 0x00180001); // one plane, 24 bits
            for (int i = 0; i < 6; ++i)
                TEmfBuilder::Put32(body, 0);
            body += QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 16);
            b.AddRaw(EMR_STRETCHDIBITS, body);
        },
        [](TEmfBuilder& b) {
            for (int i = 0; i < 5000; ++i)
                b.Add(EMR_SAVEDC, {});
            b.Add(EMR_RESTOREDC, {INT32_MIN});
            b.Add(EMR_RESTOREDC, {INT32_MAX});
            b.Add(EMR_RESTOREDC, {3});
        },
        [](TEmfBuilder& b) {
            // A bitmap claiming to be enormous, with a few bytes of bits.
            QByteArray body;
            for (int64_t v : std::initializer_list<int64_t>{
                     0LL,     0LL,     -1LL, -1LL,    0LL,    0LL, 0LL, 0LL,
                     30000LL, 30000LL, 80LL, 40LL,    120LL,  4LL, 0LL, int64_t(SRCCOPY),
                     100LL,   100LL,   40LL, 30000LL, 30000LL})
                TEmfBuilder::Put32(body, uint32_t(v));
            TEmfBuilder::Put32(body, 0x00010001); // planes, 1 bit
            for (int i = 0; i < 7; ++i)
                TEmfBuilder::Put32(body, 0);
            b.AddRaw(EMR_STRETCHDIBITS, body);
        },
        [](TEmfBuilder& b) {
            b.Add(EMR_BEGINPATH, {});
            b.Add(EMR_MOVETOEX, {0, 0});
            b.Add(EMR_LINETO, {100, 0});
            b.Add(EMR_CLOSEFIGURE, {});
            b.Add(EMR_SELECTCLIPPATH, {99}); // an unknown combination
            // A path left open at the end.
            b.Add(EMR_BEGINPATH, {});
            b.Add(EMR_LINETO, {5, 5});
        },
    };
    int index = 0;
    for (const auto& make : cases) {
        SCOPED_TRACE(index++);
        TEmfBuilder b;
        make(b);
        TMetafile m;
        ASSERT_NO_THROW(m.LoadFromBytes(b.Build()));
        TImageCanvas image(100, 100);
        const QTransform before = image.WorldTransform();
        m.Draw(image, 0, 0, 100, 100);
        m.Draw(image, 100, 100, 0, 0);
        EXPECT_FALSE(image.InPath());
        EXPECT_EQ(image.WorldTransform(), before);
    }
}

// A big font through a page transform that crushes it to a sliver (a picture a few pixels
// wide and hundreds of metres tall, in tenths of a millimetre): the painter's glyph cache
// fails on such glyphs, so they are not drawn.
TEST(MetafilePlay, CrushedTextIsLeftOut) {
    TEmfBuilder b;
    b.Frame[3] = 16777046;
    QByteArray font;
    for (int64_t v : std::initializer_list<int64_t>{1, 32798, 16128, 900, 900, 700, 0x01000000, 0})
        TEmfBuilder::Put32(font, uint32_t(v));
    for (QChar c : QStringLiteral("Liberation Sans").leftJustified(32, QChar(0)))
        TEmfBuilder::Put16(font, c.unicode());
    b.AddRaw(EMR_EXTCREATEFONTINDIRECTW, font);
    b.Add(EMR_SELECTOBJECT, {1});
    b.Add(EMR_SETMAPMODE, {MM_LOMETRIC});
    b.AddRaw(EMR_EXTTEXTOUTW, [] {
        QByteArray body;
        for (int64_t v : std::initializer_list<int64_t>{0, 0, -1, -1, 1, 0, 0, 10, 10, 1, 76, ETO_OPAQUE, 0,
                                                        0, 50, 50, 80})
            TEmfBuilder::Put32(body, uint32_t(v));
        return body + QByteArray("X\0\0\0\7\0\0\0", 8);
    }());
    TMetafile m;
    m.LoadFromBytes(b.Build());
    TImageCanvas image(48, 48);
    m.Draw(image, 0, 0, 48, 48);
    m.Draw(image, 40, 44, 4, 2);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(image.Pixel(x, y), White) << x << ", " << y;
}

// The most memory the process has held, in bytes.
int64_t PeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}

// A font of 12,000 logical units played small enough to be read (2,400 pixels tall), with a
// character the face lacks: the painter's glyph cache would make an image of each glyph at
// 12,000 pixels, some hundreds of megabytes, for a picture 20 pixels wide. The glyphs are
// filled as outlines instead, at what shows of them: the stem of the H covers the picture.
TEST(MetafilePlay, BigTextPlayedSmallCostsWhatShows) {
    TEmfBuilder b;
    QByteArray font;
    for (int64_t v : std::initializer_list<int64_t>{1, -12000, 0, 0, 0, 400, 0, 0})
        TEmfBuilder::Put32(font, uint32_t(v));
    for (QChar c : QStringLiteral("Liberation Sans").leftJustified(32, QChar(0)))
        TEmfBuilder::Put16(font, c.unicode());
    b.AddRaw(EMR_EXTCREATEFONTINDIRECTW, font);
    b.Add(EMR_SELECTOBJECT, {1});
    b.Add(EMR_SETBKMODE, {TRANSPARENT});
    b.AddRaw(EMR_EXTTEXTOUTW, [] {
        QByteArray body;
        for (int64_t v :
             std::initializer_list<int64_t>{0, 0, -1, -1, 1, 0, 0, -1000, -3000, 3, 76, 0, 0, 0, -1, -1, 0})
            TEmfBuilder::Put32(body, uint32_t(v));
        return body + QByteArray("H\0e\x08M\0\0\0", 8);
    }());
    TMetafile m;
    m.LoadFromBytes(b.Build());
    const int64_t before = PeakMemory();
    TImageCanvas image(20, 20);
    m.Draw(image, 0, 0, 20, 20);
    m.Draw(image, 19, 19, -1, -1);
    EXPECT_LT(PeakMemory() - before, int64_t(100) << 20);
    EXPECT_EQ(image.Pixel(10, 10), Black);
}

// Clip boxes far larger than the device, turned by the world transform, are cut to the
// device before they become regions: a hundred of them play at once, not in minutes.
TEST(MetafilePlay, HugeTurnedClipBoxesStayCheap) {
    TEmfBuilder b;
    b.AddRaw(EMR_SETWORLDTRANSFORM, [] {
        QByteArray body;
        for (float f : {0.5f, 0.2f, -0.2f, 0.5f, 10.0f, 10.0f}) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            TEmfBuilder::Put32(body, bits);
        }
        return body;
    }());
    // Boxes some 30000 device pixels across, their slanted edges crossing as many rows.
    for (int i = 0; i < 100; ++i) {
        b.Add(EMR_EXCLUDECLIPRECT, {-120000 - i, -120000, 120000, 120000 + i});
        b.Add(EMR_INTERSECTCLIPRECT, {-110000, -110000 + i, 110000, 110000});
    }
    b.Add(EMR_RECTANGLE, {0, 0, 50, 50});
    TMetafile m;
    m.LoadFromBytes(b.Build());
    QElapsedTimer timer;
    timer.start();
    TImageCanvas image(48, 48);
    m.Draw(image, 0, 0, 48, 48);
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST(MetafilePlay, EmptyBoxesAndPicturesDrawNothing) {
    const TMetafile m = Load(PenPolylineRectangle());
    TImageCanvas image(100, 100);
    m.Draw(image, 10, 10, 10, 90);
    m.Draw(image, 10, 10, 90, 10);
    TMetafile empty;
    empty.Draw(image, 0, 0, 100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(image.Pixel(x, y), White);
}
