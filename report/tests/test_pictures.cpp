// The engine's drawn pictures and its pictures by name.

#include "MetaBitmap.h"
#include "ReportUtils.h"

#include <gtest/gtest.h>

namespace {

QColor At(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

TEST(Pictures, SizesAndBackgrounds) {
    struct TCase {
        const char* Name;
        QImage Image;
        QSize Size;
        QColor Background; // at the top right corner, which no picture paints
    };
    const TCase cases[] = {
        {"printer", CreateIconBitmap<TrpPrinterIcon>(), {16, 16}, rpIconColors::Green},
        {"auto-search", CreateIconBitmap<TrpAutoSearchIcon>(), {16, 16}, rpIconColors::Green},
        {"zoom 100 %", CreateIconBitmap<TrpZoom100PercentIcon>(), {16, 16}, rpIconColors::Green},
        {"next", CreateIconBitmap<TrpNextIcon>(), {32, 16}, rpIconColors::ButtonFace()},
        {"collated", CreateIconBitmap<TrpCollationBitmap>(), {102, 53}, rpIconColors::ButtonFace()},
        {"uncollated", CreateIconBitmap<TrpNonCollationBitmap>(), {102, 53}, rpIconColors::ButtonFace()},
        {"network printer", CreateIconBitmap<TrpNetworkPrinterIcon>(), {16, 16}, rpIconColors::Window()},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Image.size(), c.Size) << c.Name;
        EXPECT_EQ(At(c.Image, c.Size.width() - 1, 0), c.Background) << c.Name;
    }
    // The network printer differs from the local one by its cable.
    EXPECT_NE(CreateIconBitmap<TrpLocalPrinterIcon>(), CreateIconBitmap<TrpNetworkPrinterIcon>());
}

TEST(Pictures, NavigationGlyphs) {
    using namespace rpIconColors;
    const QImage prior = CreateIconBitmap<TrpPriorIcon>();
    // The arrow's tip is two pixels high; the disabled glyph is the same shape in grey.
    for (const int dx : {0, 16}) {
        const QColor color = dx == 0 ? Black : Grey;
        EXPECT_EQ(At(prior, 4 + dx, 7), color) << dx;
        EXPECT_EQ(At(prior, 4 + dx, 8), color) << dx;
        EXPECT_EQ(At(prior, 9 + dx, 2), color) << dx;
        EXPECT_EQ(At(prior, 9 + dx, 13), color) << dx;
        EXPECT_EQ(At(prior, 4 + dx, 6), ButtonFace()) << dx;
        EXPECT_EQ(At(prior, 4 + dx, 9), ButtonFace()) << dx;
    }
    const QImage first = CreateIconBitmap<TrpFirstIcon>();
    EXPECT_EQ(At(first, 3, 1), Black); // the bar, both ends included
    EXPECT_EQ(At(first, 4, 13), Black);
    EXPECT_EQ(At(first, 5, 7), ButtonFace());
    const QImage last = CreateIconBitmap<TrpLastIcon>();
    EXPECT_EQ(At(last, 27, 8), Grey); // disabled bar at x 26-27
    EXPECT_EQ(At(last, 7, 8), Black);
}

TEST(Pictures, CollationPages) {
    using namespace rpIconColors;
    const QImage collated = CreateIconBitmap<TrpCollationBitmap>();
    // The back page of the left stack: its frame at (18, 0)-(38, 25), white inside.
    EXPECT_EQ(At(collated, 18, 0), Black);
    EXPECT_EQ(At(collated, 38, 0), Black);
    EXPECT_EQ(At(collated, 36, 5), Window());
    // The front page of the right stack lies at (61, 26)-(81, 51).
    EXPECT_EQ(At(collated, 61, 51), Black);
    EXPECT_EQ(At(collated, 62, 50), Window());
    EXPECT_EQ(At(collated, 100, 52), ButtonFace());

    const QImage uncollated = CreateIconBitmap<TrpNonCollationBitmap>();
    for (const int a : {0, 36, 72}) {
        EXPECT_EQ(At(uncollated, a + 1, 45), Black) << a; // front page corner
        EXPECT_EQ(At(uncollated, a + 28, 7), Black) << a; // back page corner
    }
    // Each digit shows on its page: some dark pixels where "1" stands.
    int dark = 0;
    for (int y = 33; y < 44; ++y)
        for (int x = 14; x < 21; ++x) dark += At(uncollated, x, y).lightness() < 128;
    EXPECT_GT(dark, 2);
}

TEST(Pictures, ByName) {
    const QImage none = LoadBitmapFromModules("RPNOREPORTBITMAP");
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none.size(), QSize(16, 16));
    for (const char* name : {"NOSUCHBITMAP", "", "../texts/engine", "RPNOREPORTBITMAP.xpm"})
        EXPECT_TRUE(LoadBitmapFromModules(name).isNull()) << name;
}

} // namespace
