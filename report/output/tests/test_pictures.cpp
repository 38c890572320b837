// The engine's drawn pictures and its pictures by name.

#include "BmpImage.h"
#include "JpegImage.h"
#include "MetaBitmap.h"
#include "OndaError.h"
#include "PictureKit.h"
#include "ReportUtils.h"
#include "WmfCanvas.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// QImage gives an invalid QColor for a point outside the image, and that equals none of the
// expected colours, so a picture drawn too small fails its comparison instead of reading stray
// memory.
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
        // The corner follows from the expected size, for example (101, 0) for the collated picture
        // of 102 by 53.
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
        // A navigation picture holds two glyphs side by side in 32 by 16 pixels: the enabled one
        // from x 0, the disabled one from x 16. So dx moves every point below into the other half.
        const QColor color = dx == 0 ? Black : Grey;
        EXPECT_EQ(At(prior, 4 + dx, 7), color) << dx;
        EXPECT_EQ(At(prior, 4 + dx, 8), color) << dx;
        // Five columns right of the tip the arrow has grown five rows each way: 7 - 5 = 2 at the
        // top and 8 + 5 = 13 at the bottom.
        EXPECT_EQ(At(prior, 9 + dx, 2), color) << dx;
        EXPECT_EQ(At(prior, 9 + dx, 13), color) << dx;
        // Background straight above and below the tip proves that it covers rows 7 and 8 and no
        // more.
        EXPECT_EQ(At(prior, 4 + dx, 6), ButtonFace()) << dx;
        EXPECT_EQ(At(prior, 4 + dx, 9), ButtonFace()) << dx;
    }
    const QImage first = CreateIconBitmap<TrpFirstIcon>();
    EXPECT_EQ(At(first, 3, 1), Black); // the bar, both ends included
    EXPECT_EQ(At(first, 4, 13), Black);
    // The bar takes x 3 and 4; the column beside it must stay clear, or bar and arrow would run
    // together.
    EXPECT_EQ(At(first, 5, 7), ButtonFace());
    const QImage last = CreateIconBitmap<TrpLastIcon>();
    // In the disabled half x 27 is column 11 of the glyph, since 16 + 11 = 27.
    EXPECT_EQ(At(last, 27, 8), Grey); // disabled bar at x 26-27
    EXPECT_EQ(At(last, 7, 8), Black);
}

TEST(Pictures, CollationPages) {
    using namespace rpIconColors;
    const QImage collated = CreateIconBitmap<TrpCollationBitmap>();
    // The back page of the left stack: its frame at (18, 0)-(38, 25), white inside.
    EXPECT_EQ(At(collated, 18, 0), Black);
    EXPECT_EQ(At(collated, 38, 0), Black);
    // Two pixels inside the right edge and five below the top, clear of the frame.
    EXPECT_EQ(At(collated, 36, 5), Window());
    // The front page of the right stack lies at (61, 26)-(81, 51).
    EXPECT_EQ(At(collated, 61, 51), Black);
    // One pixel in from the corner checked above, so the frame is one pixel thick here.
    EXPECT_EQ(At(collated, 62, 50), Window());
    EXPECT_EQ(At(collated, 100, 52), ButtonFace());

    const QImage uncollated = CreateIconBitmap<TrpNonCollationBitmap>();
    // The stacks repeat every 36 pixels; the last back page corner falls at 72 + 28 = 100, still
    // inside the width of 102.
    for (const int a : {0, 36, 72}) {
        EXPECT_EQ(At(uncollated, a + 1, 45), Black) << a; // front page corner
        EXPECT_EQ(At(uncollated, a + 28, 7), Black) << a; // back page corner
    }
    // Each digit shows on its page: some dark pixels where "1" stands.
    int dark = 0;
    for (int y = 33; y < 44; ++y)
        for (int x = 14; x < 21; ++x) dark += At(uncollated, x, y).lightness() < 128;
    // The exact pixels of a digit depend on the font that draws it, so the test counts dark ones
    // in an area of 7 by 11 and asks for at least three.
    EXPECT_GT(dark, 2);
}

TEST(Pictures, ByName) {
    const QImage none = LoadBitmapFromModules("RPNOREPORTBITMAP");
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none.size(), QSize(16, 16));
    // A name that is not found gives a null image, not an exception. The lookup takes the bare
    // name: the picture loaded above is not found once a file extension is added, and a relative
    // path finds nothing either.
    for (const char* name : {"NOSUCHBITMAP", "", "../texts/engine", "RPNOREPORTBITMAP.xpm"})
        EXPECT_TRUE(LoadBitmapFromModules(name).isNull()) << name;
}

} // namespace

// ---- The picture of components and draw commands

namespace {

QByteArray WmfBytes(int width, int height) {
    TWmfCanvas canvas(width, height, 96);
    canvas.Rectangle(0, 0, width, height);
    return canvas.Finish();
}

// The file is closed, and so flushed, when it goes out of scope, which lets the caller read the
// path at once. The directory must outlive every use of that path, because QTemporaryDir removes
// its contents when destroyed.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(ReportPicture, CopiesShareTheGraphicAndEveryChangeIsTold) {
    TrpPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(picture.Width(), 0);

    const TrpPicture raster = TrpPicture::FromImage(QImage(30, 20, QImage::Format_RGB32));
    picture.Assign(raster);
    EXPECT_EQ(changes, 1);
    // Equal pointers, not just equal pixels: assigning shares one graphic between both pictures.
    EXPECT_EQ(picture.Graphic(), raster.Graphic());
    EXPECT_EQ(QSize(picture.Width(), picture.Height()), QSize(30, 20));
    EXPECT_FALSE(picture.IsMetafile());

    // A copy takes the graphic, not the change event.
    TrpPicture copy(picture);
    EXPECT_FALSE(copy.OnChange);
    EXPECT_EQ(copy.Graphic(), picture.Graphic());
    // Assignment replaces the graphic but keeps the target's own OnChange, so the count goes on
    // from 1 to 2.
    picture = RuledMetafile(100, 50);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(picture.IsMetafile());
    EXPECT_EQ(QSize(picture.Width(), picture.Height()), QSize(100, 50)) << "a metafile's size in screen pixels";
    EXPECT_EQ(QSize(copy.Width(), copy.Height()), QSize(30, 20)) << "the copy keeps its own";

    picture.Clear();
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(picture.Empty());
    // A null image makes an empty picture, not one holding a graphic of no size.
    EXPECT_TRUE(TrpPicture::FromImage(QImage()).Empty());

    // A picture that cannot be read leaves the picture and tells no change.
    picture = copy;
    // The bytes open with the signature of a bitmap file, so a look at the beginning is not enough
    // to refuse them. The count stays at 4, the fourth being the assignment just before.
    EXPECT_THROW(picture.LoadFromBytes("BM but no bitmap"), EOndaError);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(picture.Graphic(), copy.Graphic());
}

TEST(ReportPicture, FilesAreReadByTheirContent) {
    QTemporaryDir dir;
    QImage image(12, 7, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize size;
        bool metafile;
    };
    // The names say nothing: the content decides.
    const Case cases[] = {
        {"bitmap.emf", Bmp::Encode(image), {12, 7}, false},
        {"enhanced.bmp", RuledMetafileGraphic(40, 30)->Bytes(), {40, 30}, true},
        {"windows", WmfBytes(64, 32), {64, 32}, true},
        {"photo.bmp", Jpeg::Encode(image), {12, 7}, false},
        {"icon.jpg", PngIconBytes(QImage(9, 11, QImage::Format_ARGB32)), {9, 11}, false},
    };
    for (const Case& c : cases) {
        TrpPicture picture;
        picture.LoadFromFile(WriteFile(dir, c.name, c.bytes));
        EXPECT_EQ(QSize(picture.Width(), picture.Height()), c.size) << c.name;
        EXPECT_EQ(picture.IsMetafile(), c.metafile) << c.name;
    }
    TrpPicture read;
    read.LoadFromBytes(Bmp::Encode(image));
    const auto* bitmap = dynamic_cast<const TBitmapGraphic*>(read.Graphic());
    ASSERT_NE(bitmap, nullptr);
    // The colour can be compared exactly because the bitmap is stored without loss; a JPEG could
    // return a slightly different one.
    EXPECT_EQ(bitmap->Image.pixel(3, 3), qRgb(10, 200, 30));

    // What is no picture, or cannot be read as a file, leaves the picture as it was.
    const QByteArray bmp = Bmp::Encode(image);
    const QByteArray jpeg = Jpeg::Encode(image);
    // Besides damaged files of each kind the list has a missing file, a directory and a device
    // that never ends, where reading up to the end would not return.
    const QString unreadable[] = {
        WriteFile(dir, "cut-photo", jpeg.left(20)),
        WriteFile(dir, "cut-icon", PngIconBytes(image).left(30)),
        WriteFile(dir, "empty", QByteArray()),
        WriteFile(dir, "text", "just some words, no picture"),
        WriteFile(dir, "cut", bmp.left(bmp.size() / 2)),
        WriteFile(dir, "cut-metafile", RuledMetafileGraphic(40, 30)->Bytes().left(100)),
        dir.filePath("missing"),
        dir.path(),
        QStringLiteral("/dev/zero"),
    };
    for (const QString& path : unreadable) {
        TrpPicture picture = RuledMetafile(5, 5);
        // Kept for comparing addresses only: the same address afterwards means the failed load did
        // not replace the graphic.
        const TGraphic* before = picture.Graphic();
        EXPECT_THROW(picture.LoadFromFile(path), EOndaError) << path.toStdString();
        EXPECT_EQ(picture.Graphic(), before) << path.toStdString();
    }
}

TEST(ReportPicture, TheGraphicTypeRegistry) {
    // The lookup ignores case and answers with the spelling used at registration; an unknown name
    // gives an empty string.
    EXPECT_EQ(rpFindGraphicType("metafile"), "MetaFile");
    EXPECT_EQ(rpFindGraphicType("BITMAP"), "Bitmap");
    EXPECT_EQ(rpFindGraphicType("GIF"), "") << "no GIF class";
    EXPECT_THROW(rpLoadGraphic("GIF", Bmp::Encode(QImage(2, 2, QImage::Format_RGB32))), EOndaError);
    // Each entry reads its own kind only, whatever the case of its name.
    const QImage image(2, 3, QImage::Format_RGB32);
    const std::pair<const char*, QByteArray> kinds[] = {
        {"bitmap", Bmp::Encode(image)},
        {"ICON", PngIconBytes(image)},
        {"jpeg", Jpeg::Encode(image)},
        {"MetaFile", RuledMetafileGraphic(2, 3)->Bytes()},
    };
    for (const auto& [type, _] : kinds)
        for (const auto& [kind, bytes] : kinds) {
            // This compares addresses, not letters. Both loops run over the same array, so the two
            // are equal just when they come from the same entry: of the 16 pairs 4 must load and
            // 12 must throw.
            if (type == kind) {
                EXPECT_EQ(rpLoadGraphic(type, bytes)->Height(), 3) << type;
                // Both sides are lowered because the table spells the names in mixed case on
                // purpose, such as "ICON" for "Icon".
                EXPECT_EQ(BytesGraphicType(bytes).toLower(), QString(type).toLower());
            } else {
                EXPECT_THROW(rpLoadGraphic(type, bytes), EOndaError) << type << " " << kind;
            }
        }

    QStringList names = rpGraphicTypeNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
    // The exact list holds only before the registrations below, which this test does not undo.
    EXPECT_EQ(names, QStringList({"Bitmap", "Icon", "JPEG", "MetaFile"}));

    // A new name is added in its place; an existing one (in any case) gets the new class.
    const auto sized = [](int side) {
        // The loader ignores its bytes and returns a square of the given side, so the width of a
        // loaded graphic tells which registration answered. The side is captured by value because
        // the loader outlives this call.
        return [side](const QByteArray&) -> std::shared_ptr<const TGraphic> {
            return std::make_shared<const TBitmapGraphic>(QImage(side, side, QImage::Format_RGB32));
        };
    };
    rpRegisterGraphicType("Aardvark", sized(1));
    rpRegisterGraphicType("AARDVARK", sized(2));
    const QStringList after = rpGraphicTypeNames();
    // Two registrations add one entry, since the names differ only in case.
    EXPECT_EQ(after.size(), names.size() + 1);
    // The entry keeps its first spelling although the second call wrote it in capitals.
    EXPECT_EQ(after.first(), "Aardvark");
    // A width of 2 comes from the second loader, so the later registration has replaced the first.
    EXPECT_EQ(rpLoadGraphic("aardvark", "x")->Width(), 2);
}
