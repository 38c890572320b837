// The canvas checked through pixel probes on images.

#include "Canvas.h"
#include "OndaError.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;

int InkInRow(const TImageCanvas& c, int y, int x0, int x1, TColor background = clWhite) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += c.Pixel(x, y) != background;
    return n;
}

int InkInBox(const TImageCanvas& c, int x0, int y0, int x1, int y1, TColor background = clWhite) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        n += InkInRow(c, y, x0, x1, background);
    return n;
}

} // namespace

TEST(CanvasColour, ModelColoursAreBlueGreenRed) {
    EXPECT_EQ(ColorToQColor(Red), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(QColorToColor(QColor(0x99, 0x66, 0x33)), 0x00336699u);
    // The top byte (such as the "no colour" marker's) does not reach Qt.
    EXPECT_EQ(ColorToQColor(0x1FFFFFFF), QColor(255, 255, 255));
}

TEST(ImageCanvas, NewImageIsFilledWithTheBackground) {
    TImageCanvas c(17, 9, 0x00336699);
    EXPECT_EQ(c.Image().size(), QSize(17, 9));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            ASSERT_EQ(c.Pixel(x, y), 0x00336699u) << x << "," << y;
    EXPECT_EQ(QColor(c.Image().pixel(0, 0)), QColor(0x99, 0x66, 0x33));
    // Degenerate sizes still give a usable image.
    TImageCanvas empty(0, -4);
    EXPECT_EQ(empty.Image().size(), QSize(1, 1));
}

TEST(ImageCanvas, NoImageIsLargerThanARenderingMayBe) {
    // Sizes that fit stay; larger ones shrink to the limits in their proportions.
    const struct {
        double Width, Height;
        QSize Fitted;
    } cases[] = {
        {800, 600, {800, 600}},       {8192, 8192, {8192, 8192}},
        {16362, 16362, {8192, 8192}}, {2147483647.0, 2147483647.0, {8192, 8192}},
        {65536, 10, {8192, 1}},       {40000, 20000, {8192, 4096}},
        {20000, 2000, {8192, 819}},   {0, -3, {1, 1}},
        {std::nan(""), 50, {1, 50}},  {99.6, 50.2, {100, 50}},
    };
    for (const auto& c : cases) {
        const QSize fitted = FitRenderSize(c.Width, c.Height);
        EXPECT_EQ(fitted, c.Fitted) << c.Width << " x " << c.Height;
        EXPECT_LE(int64_t(fitted.width()) * fitted.height(), MaxRenderPixels);
    }
    EXPECT_THROW(TImageCanvas(8192, 8193), EOndaError);
    EXPECT_THROW(TImageCanvas(MaxRenderSide + 1, 1), EOndaError);
}

// Each pen style on a thin horizontal line: the pixels inked along the first 24 pixels.
TEST(CanvasPen, ThinPenStylesDrawTheirPatterns) {
    struct TCase {
        TPenStyle Style;
        const char* Pattern; // '#' ink, '.' gap, for x = 0..23
    };
    const TCase cases[] = {
        {psSolid, "########################"},       {psDash, "##################......"},
        {psDot, "###...###...###...###..."},         {psDashDot, "#########......###......"},
        {psDashDotDot, "#########...###...###..."},  {psClear, "........................"},
        {psInsideFrame, "########################"},
    };
    for (const TCase& k : cases) {
        TImageCanvas c(60, 20);
        c.SetPen(TCanvasPen{clBlack, 1, k.Style, pmCopy});
        c.Line(0, 10, 59, 10);
        QString drawn;
        for (int x = 0; x < 24; ++x)
            drawn += c.Pixel(x, 10) == clBlack ? QLatin1Char('#') : QLatin1Char('.');
        EXPECT_EQ(drawn, QString::fromLatin1(k.Pattern)) << "style " << k.Style;
        EXPECT_EQ(InkInRow(c, 9, 0, 59) + InkInRow(c, 11, 0, 59), 0) << "style " << k.Style;
    }
}

// The darkest grey of a picture (0 black, 255 white).
int DarkestGrey(const QImage& picture) {
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    int darkest = 255;
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            darkest = std::min(darkest, int(gray.constScanLine(y)[x]));
    return darkest;
}

// The first page of a PDF of the lines drawn on a canvas over a PDF writer at 1200 dpi,
// rendered by pdftoppm at each resolution asked (grey levels); none where pdftoppm is missing.
std::vector<QImage> PrintedLines(const std::function<void(TCanvas&)>& draw, std::initializer_list<int> resolutions) {
    const QString pdftoppm = QStringLiteral(ONDA_PDFTOPPM);
    if (pdftoppm.isEmpty()) return {};
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    const QString pdf = folder.filePath(QStringLiteral("lines.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(1200);
        writer.setPageMargins(QMarginsF()); // the canvas's pixels are the page's
        QPainter painter(&writer);
        TQtCanvas canvas(painter);
        draw(canvas);
    }
    std::vector<QImage> pages;
    for (const int resolution : resolutions) {
        const QString prefix = folder.filePath(QStringLiteral("page%1").arg(resolution));
        QProcess render;
        render.start(pdftoppm, {QStringLiteral("-r"), QString::number(resolution), QStringLiteral("-f"), QStringLiteral("1"),
                                QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-gray"), pdf, prefix});
        EXPECT_TRUE(render.waitForFinished(60000));
        EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        pages.emplace_back(prefix + QStringLiteral("-1.pgm"));
        EXPECT_FALSE(pages.back().isNull());
    }
    return pages;
}

// A pen of one pixel printed to a PDF is the device's thinnest line, which a viewer draws a
// pixel wide at any zoom: rendered at 150 dpi, a line drawn at 1200 dpi is as dark as on the
// screen, not a pale trace an eighth of a pixel wide. A wider pen keeps its width.
TEST(CanvasPen, APenOfOnePixelPrintsAsDarkAsItShows) {
    const std::vector<QImage> pages = PrintedLines(
        [](TCanvas& canvas) {
            canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
            canvas.Line(600, 600, 4200, 2400);
        },
        {150});
    if (pages.empty()) GTEST_SKIP() << "no pdftoppm";

    TImageCanvas screen(500, 300);
    screen.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    screen.Line(10, 10, 460, 235);
    const int shown = DarkestGrey(screen.Image());
    EXPECT_LE(DarkestGrey(pages[0]), shown + 64) << "printed " << DarkestGrey(pages[0]) << ", shown " << shown;
}

// Wider pens printed to a PDF: a two-pixel pen at 1200 dpi is a thirtieth of a pixel at 70 dpi,
// which a viewer draws as a pale trace beside the one-pixel pen's black line. Rendered at 70
// and 150 dpi, each pen (the symbols' two pixels, three, five, a report frame's twelve, two
// under a picture's reduced scale) is as dark as the one-pixel pen, and no pen lighter than a
// narrower one; a line as wide as the page makes it keeps its width.
TEST(CanvasPen, AWiderPenPrintsNoLighterThanTheThinnest) {
    struct TStroke {
        int Width;
        double Scale; // of the world transform the line is drawn under
    };
    const std::vector<TStroke> strokes{{1, 1}, {2, 1}, {3, 1}, {5, 1}, {12, 1}, {2, 0.8}};
    // Each stroke a diagonal in a band of its own, in device pixels at 1200 dpi.
    const auto band = [](size_t i) { return QRect(600, 600 + int(i) * 900, 3600, 600); };
    constexpr int WideWidth = 60, WideY = 7200;
    const std::vector<QImage> pages = PrintedLines(
        [&](TCanvas& canvas) {
            for (size_t i = 0; i < strokes.size(); ++i) {
                const QRect b = band(i);
                canvas.SetWorldTransform(QTransform::fromScale(strokes[i].Scale, strokes[i].Scale));
                canvas.SetPen(TCanvasPen{clBlack, strokes[i].Width, psSolid, pmCopy});
                const double k = 1 / strokes[i].Scale;
                canvas.Line(int(b.left() * k), int(b.top() * k), int(b.right() * k), int(b.bottom() * k));
            }
            canvas.ResetWorldTransform();
            canvas.SetPen(TCanvasPen{clBlack, WideWidth, psSolid, pmCopy});
            canvas.Line(600, WideY, 4200, WideY);
        },
        {70, 150});
    if (pages.empty()) GTEST_SKIP() << "no pdftoppm";

    const int resolutions[] = {70, 150};
    for (size_t r = 0; r < pages.size(); ++r) {
        SCOPED_TRACE(resolutions[r]);
        const double k = resolutions[r] / 1200.0;
        const QImage gray = pages[r].convertToFormat(QImage::Format_Grayscale8);
        const auto darkest = [&](const QRect& device) {
            const QRect box(QPoint(int(device.left() * k) - 2, int(device.top() * k) - 2),
                            QPoint(int(device.right() * k) + 2, int(device.bottom() * k) + 2));
            return DarkestGrey(gray.copy(box));
        };
        const int thinnest = darkest(band(0));
        EXPECT_LE(thinnest, 64);
        int narrower = thinnest;
        for (size_t i = 1; i < strokes.size(); ++i) {
            const int printed = darkest(band(i));
            EXPECT_LE(printed, thinnest + 32) << "pen " << strokes[i].Width << " at scale " << strokes[i].Scale;
            if (strokes[i].Scale == 1) {
                EXPECT_LE(printed, narrower + 32) << "pen " << strokes[i].Width << " against the narrower";
                narrower = printed;
            }
        }
        // The wide line: as many dark rows across it as its width makes at this resolution.
        const int x = int(2400 * k);
        int rows = 0;
        for (int y = int((WideY - 2 * WideWidth) * k); y <= int((WideY + 2 * WideWidth) * k); ++y)
            rows += gray.constScanLine(y)[x] < 128;
        EXPECT_NEAR(rows, WideWidth * k, 1.5);
    }
}

TEST(CanvasPen, WidePensDrawSolidWhateverTheStyle) {
    for (TPenStyle style : {psDash, psDot, psDashDot, psDashDotDot}) {
        TImageCanvas c(60, 20);
        c.SetPen(TCanvasPen{clBlack, 3, style, pmCopy});
        c.Line(5, 10, 50, 10);
        EXPECT_EQ(InkInRow(c, 10, 5, 50), 46) << "style " << style;
        EXPECT_GT(InkInRow(c, 9, 5, 50), 40) << "style " << style;
    }
}

// A pen wider than the widest Qt takes draws at that width, not as a hairline.
TEST(CanvasPen, HugePenWidthsDrawAtTheWidestWidth) {
    TImageCanvas c(60, 60);
    c.SetPen(TCanvasPen{clBlack, 2000000000, psSolid, pmCopy});
    c.Line(30, 30, 31, 30);
    EXPECT_EQ(c.Pixel(0, 0), clBlack);
    EXPECT_EQ(c.Pixel(59, 59), clBlack);
}

TEST(CanvasPen, InsideFrameKeepsTheOutlineInsideTheBox) {
    TImageCanvas solid(60, 60), inside(60, 60);
    for (TImageCanvas* c : {&solid, &inside}) {
        c->SetPen(TCanvasPen{clBlack, 6, c == &solid ? psSolid : psInsideFrame, pmCopy});
        c->SetBrushStyle(bsClear);
        c->Rectangle(10, 10, 50, 50);
    }
    // The centred pen spills over the box's edge, the inside-frame pen does not.
    EXPECT_EQ(solid.Pixel(8, 30), clBlack);
    EXPECT_EQ(inside.Pixel(8, 30), clWhite);
    EXPECT_EQ(inside.Pixel(9, 30), clWhite);
    EXPECT_EQ(inside.Pixel(10, 30), clBlack);
    EXPECT_EQ(inside.Pixel(49, 30), clBlack);
    EXPECT_EQ(inside.Pixel(50, 30), clWhite);
    EXPECT_EQ(inside.Pixel(30, 30), clWhite); // clear brush
}

TEST(CanvasShapes, BoxesExcludeTheirRightAndBottomEdges) {
    TImageCanvas c(40, 40);
    c.SetBrush(TCanvasBrush{Red, bsSolid});
    c.Rectangle(20, 20, 10, 10); // corners in any order
    EXPECT_EQ(c.Pixel(10, 15), clBlack);
    EXPECT_EQ(c.Pixel(19, 15), clBlack);
    EXPECT_EQ(c.Pixel(20, 15), clWhite);
    EXPECT_EQ(c.Pixel(15, 19), clBlack);
    EXPECT_EQ(c.Pixel(15, 20), clWhite);
    EXPECT_EQ(c.Pixel(15, 15), Red);

    c.SetPenStyle(psClear);
    c.Rectangle(25, 25, 30, 30);
    EXPECT_EQ(c.Pixel(25, 25), Red);
    EXPECT_EQ(c.Pixel(29, 29), Red);
    EXPECT_EQ(c.Pixel(30, 29), clWhite);
}

TEST(CanvasShapes, EllipsePolygonAndBezier) {
    TImageCanvas c(100, 100);
    c.SetBrush(TCanvasBrush{Blue, bsSolid});
    c.Ellipse(0, 0, 40, 20);
    EXPECT_EQ(c.Pixel(20, 10), Blue);
    EXPECT_EQ(c.Pixel(1, 1), clWhite); // outside the ellipse, inside its box
    EXPECT_EQ(c.Pixel(0, 10), clBlack);

    c.SetBrush(TCanvasBrush{Red, bsSolid});
    c.Polygon(QPolygon({QPoint(50, 50), QPoint(90, 50), QPoint(50, 90)}));
    EXPECT_EQ(c.Pixel(55, 55), Red);
    EXPECT_EQ(c.Pixel(85, 85), clWhite);

    c.SetPenColor(Blue);
    c.PolyBezier(QPolygon({QPoint(0, 95), QPoint(30, 95), QPoint(60, 95), QPoint(90, 95)}));
    EXPECT_EQ(InkInRow(c, 95, 0, 90), 91);
    // A Bezier list with fewer than four points draws nothing.
    c.PolyBezier(QPolygon({QPoint(0, 30), QPoint(50, 30), QPoint(90, 30)}));
    EXPECT_EQ(InkInRow(c, 30, 45, 90), 0);
}

// Each hatch: a black hatch over white; the background between the lines is left alone.
TEST(CanvasBrush, HatchesDrawTheirLines) {
    struct TCase {
        TBrushStyle Style;
        bool FullRow, FullColumn, Falling, Rising;
    };
    const TCase cases[] = {
        {bsHorizontal, true, false, false, false}, {bsVertical, false, true, false, false},
        {bsFDiagonal, false, false, true, false},  {bsBDiagonal, false, false, false, true},
        {bsCross, true, true, false, false},       {bsDiagCross, false, false, true, true},
    };
    for (const TCase& k : cases) {
        TImageCanvas c(64, 64);
        c.SetBrush(TCanvasBrush{clBlack, k.Style});
        c.FillRect(0, 0, 64, 64);
        const int ink = InkInBox(c, 0, 0, 63, 63);
        EXPECT_GT(ink, 64 * 4) << "style " << k.Style;
        EXPECT_LT(ink, 64 * 64 / 2) << "style " << k.Style;
        bool fullRow = false, fullColumn = false;
        for (int i = 0; i < 64; ++i) {
            fullRow |= InkInRow(c, i, 0, 63) == 64;
            fullColumn |= InkInBox(c, i, 0, i, 63) == 64;
        }
        EXPECT_EQ(fullRow, k.FullRow) << "style " << k.Style;
        EXPECT_EQ(fullColumn, k.FullColumn) << "style " << k.Style;
        // A falling diagonal (top-left to bottom-right) inks (x + 1, y + 1) after (x, y); a
        // rising one (x + 1, y - 1).
        int falling = 0, rising = 0, inked = 0;
        for (int y = 8; y < 56; ++y)
            for (int x = 8; x < 56; ++x) {
                if (c.Pixel(x, y) != clBlack || c.Pixel(x + 1, y) == clBlack || c.Pixel(x - 1, y) == clBlack)
                    continue;
                ++inked;
                falling += c.Pixel(x + 1, y + 1) == clBlack;
                rising += c.Pixel(x + 1, y - 1) == clBlack;
            }
        if (k.Falling || k.Rising) {
            ASSERT_GT(inked, 0) << "style " << k.Style;
        }
        EXPECT_EQ(falling > inked / 4, k.Falling) << "style " << k.Style;
        EXPECT_EQ(rising > inked / 4, k.Rising) << "style " << k.Style;
    }
    TImageCanvas solid(8, 8), clear(8, 8);
    solid.SetBrush(TCanvasBrush{Red, bsSolid});
    solid.FillRect(0, 0, 8, 8);
    clear.SetBrush(TCanvasBrush{Red, bsClear});
    clear.FillRect(0, 0, 8, 8);
    EXPECT_EQ(InkInBox(solid, 0, 0, 7, 7, Red), 0);
    EXPECT_EQ(InkInBox(clear, 0, 0, 7, 7), 0);
}

TEST(CanvasXor, DrawingTwiceRestoresTheImage) {
    TImageCanvas c(80, 80, 0x00204060);
    c.SetBrush(TCanvasBrush{Red, bsSolid});
    c.Ellipse(10, 10, 60, 60);
    const QImage before = c.Image().copy();

    c.SetPen(TCanvasPen{0x999999, 1, psSolid, pmXor});
    c.Line(0, 35, 79, 35);
    EXPECT_EQ(c.Pixel(5, 35), 0x00204060u ^ 0x999999u);
    EXPECT_EQ(c.Pixel(35, 35), Red ^ 0x999999u);
    c.Line(0, 35, 79, 35);
    EXPECT_EQ(c.Image(), before);

    // A black brush under XOR leaves what it covers unchanged; the outline shows.
    c.SetBrush(TCanvasBrush{clBlack, bsSolid});
    c.Polygon(QPolygon({QPoint(5, 5), QPoint(70, 5), QPoint(70, 70), QPoint(5, 70)}));
    EXPECT_EQ(c.Pixel(35, 35), Red);
    EXPECT_EQ(c.Pixel(5, 40), 0x00204060u ^ 0x999999u);
    c.Polygon(QPolygon({QPoint(5, 5), QPoint(70, 5), QPoint(70, 70), QPoint(5, 70)}));
    EXPECT_EQ(c.Image(), before);
}

TEST(CanvasXor, DevicesWithoutXorUseABackBuffer) {
    auto playback = [](bool twice) {
        QPicture picture;
        picture.setBoundingRect(QRect(0, 0, 50, 50));
        {
            TQtCanvas c(picture);
            EXPECT_FALSE(c.DirectXor());
            c.SetPen(TCanvasPen{Red, 1, psSolid, pmCopy});
            c.Line(0, 10, 49, 10);
            const TRegion clip = TRegion::FromRect(0, 0, 40, 50);
            c.SetClipRegion(&clip);
            c.SetPen(TCanvasPen{0x999999, 1, psSolid, pmXor});
            c.Line(0, 30, 49, 30);
            if (twice) c.Line(0, 30, 49, 30);
            c.SetClipRegion(nullptr);
        }
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.drawPicture(0, 0, picture);
        p.end();
        return image;
    };
    const QImage once = playback(false);
    EXPECT_EQ(QColor(once.pixel(20, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(once.pixel(20, 30)), QColor(0x99, 0x99, 0x99));
    EXPECT_EQ(QColor(once.pixel(45, 30)), QColor(255, 255, 255)); // outside the clip
    const QImage twice = playback(true);
    EXPECT_EQ(QColor(twice.pixel(20, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(twice.pixel(20, 30)), QColor(255, 255, 255));
}

TEST(CanvasText, TopLeftAnchorAndEscapement) {
    for (const char* face : {"Liberation Sans", "DejaVu Sans"}) {
        TCanvasFont font;
        font.Name = QString::fromLatin1(face);
        font.Height = 20;

        TImageCanvas flat(200, 200);
        flat.SetFont(font);
        flat.TextOut(100, 100, QStringLiteral("HHHH"));
        const QSize extent = flat.TextExtent(QStringLiteral("HHHH"));
        EXPECT_GT(extent.width(), 40) << face;
        EXPECT_GE(extent.height(), 20) << face;
        // The text hangs right and down from its anchor.
        EXPECT_GT(InkInBox(flat, 100, 100, 100 + extent.width(), 100 + extent.height()), 50) << face;
        EXPECT_EQ(InkInBox(flat, 0, 0, 199, 99), 0) << face;
        EXPECT_EQ(InkInBox(flat, 0, 0, 99, 199), 0) << face;

        // 900 turns the line counter-clockwise: it runs up from the anchor, the cell's top on
        // its left.
        font.Escapement = 900;
        TImageCanvas turned(200, 200);
        turned.SetFont(font);
        turned.TextOut(100, 100, QStringLiteral("HHHH"));
        EXPECT_GT(InkInBox(turned, 100, 100 - extent.width(), 100 + extent.height(), 100), 50) << face;
        EXPECT_EQ(InkInBox(turned, 0, 101, 199, 199), 0) << face;
        EXPECT_EQ(InkInBox(turned, 0, 0, 99, 199), 0) << face;
    }
}

TEST(CanvasText, WidthScalesTheCharacters) {
    TImageCanvas c(10, 10);
    TCanvasFont font;
    font.Height = 30;
    c.SetFont(font);
    const int natural = c.TextExtent(QStringLiteral("abcdefgh")).width();
    const int average = c.AverageCharWidth();
    ASSERT_GT(average, 0);
    font.Width = average * 2;
    c.SetFont(font);
    const int wide = c.TextExtent(QStringLiteral("abcdefgh")).width();
    EXPECT_NEAR(double(wide) / natural, 2.0, 0.2);
    EXPECT_EQ(c.AverageCharWidth(), average); // the natural width, whatever the Width asks
    // The text colour comes from the font.
    font.Width = 0;
    font.Color = Red;
    TImageCanvas coloured(100, 40);
    coloured.SetFont(font);
    coloured.TextOut(2, 2, QStringLiteral("H"));
    EXPECT_GT(InkInBox(coloured, 0, 0, 99, 39, clWhite) - 0, 0);
    bool red = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            red |= coloured.Pixel(x, y) == Red;
    EXPECT_TRUE(red);
}

TEST(CanvasPath, ShapesBetweenBeginAndEndGoIntoThePath) {
    TImageCanvas c(100, 100);
    c.BeginPath();
    EXPECT_TRUE(c.InPath());
    c.Polygon(QPolygon({QPoint(10, 10), QPoint(90, 10), QPoint(90, 90), QPoint(10, 90)}));
    c.Ellipse(30, 30, 70, 70);
    c.EndPath();
    EXPECT_EQ(InkInBox(c, 0, 0, 99, 99), 0); // nothing painted while recording
    c.SetBrush(TCanvasBrush{Red, bsSolid});
    c.SetFillMode(fmAlternate);
    c.FillPath();
    EXPECT_FALSE(c.InPath());
    EXPECT_EQ(c.Pixel(20, 20), Red);
    EXPECT_EQ(c.Pixel(50, 50), clWhite); // the ellipse is a hole under the alternate rule
    EXPECT_EQ(c.Pixel(95, 95), clWhite);

    TImageCanvas w(100, 100);
    w.BeginPath();
    w.Polygon(QPolygon({QPoint(10, 10), QPoint(90, 10), QPoint(90, 90), QPoint(10, 90)}));
    w.Polygon(QPolygon({QPoint(30, 30), QPoint(70, 30), QPoint(70, 70), QPoint(30, 70)}));
    w.EndPath();
    w.SetFillMode(fmWinding);
    w.SetBrush(TCanvasBrush{Blue, bsSolid});
    w.SetPen(TCanvasPen{Red, 1, psSolid, pmCopy});
    w.StrokeAndFillPath();
    EXPECT_EQ(w.Pixel(50, 50), Blue); // same winding: filled under the winding rule
    EXPECT_EQ(w.Pixel(10, 50), Red);
    EXPECT_EQ(w.Pixel(50, 10), Red);
}

TEST(CanvasRegion, BuildTestUniteAndClip) {
    const TRegion triangle = TRegion::FromPolygon(QPolygon({QPoint(0, 0), QPoint(40, 0), QPoint(0, 40)}));
    EXPECT_TRUE(triangle.Contains(5, 5));
    EXPECT_FALSE(triangle.Contains(35, 35));
    const TRegion ellipse = TRegion::FromEllipse(100, 100, 140, 120);
    EXPECT_TRUE(ellipse.Contains(120, 110));
    EXPECT_FALSE(ellipse.Contains(101, 101));
    const QRect box = ellipse.BoundingBox();
    EXPECT_EQ(box.left(), 100);
    EXPECT_EQ(box.right(), 139);
    EXPECT_NEAR(box.top(), 100, 1);
    EXPECT_NEAR(box.bottom(), 119, 1);
    TRegion both = triangle;
    both.Unite(ellipse);
    EXPECT_TRUE(both.Contains(5, 5));
    EXPECT_TRUE(both.Contains(120, 110));
    EXPECT_FALSE(both.Contains(60, 60));
    EXPECT_TRUE(TRegion().IsEmpty());
    EXPECT_TRUE(TRegion::FromPolygon(QPolygon({QPoint(0, 0), QPoint(9, 9)})).IsEmpty());

    TImageCanvas c(60, 60);
    c.BeginPath();
    c.Ellipse(10, 10, 50, 50);
    const TRegion fromPath = c.PathToRegion();
    EXPECT_TRUE(fromPath.Contains(30, 30));
    EXPECT_FALSE(fromPath.Contains(11, 11));
    EXPECT_FALSE(c.InPath());

    const TRegion clip = TRegion::FromRect(20, 20, 30, 30);
    c.SetClipRegion(&clip);
    c.SetBrush(TCanvasBrush{Red, bsSolid});
    c.FillRect(0, 0, 60, 60);
    EXPECT_EQ(c.Pixel(25, 25), Red);
    EXPECT_EQ(c.Pixel(19, 25), clWhite);
    EXPECT_EQ(c.Pixel(30, 25), clWhite);
    c.SetClipRegion(nullptr);
    c.FillRect(0, 0, 5, 5);
    EXPECT_EQ(c.Pixel(0, 0), Red);

    // A clip set again after clipping was switched off is honoured.
    const TRegion far = TRegion::FromEllipse(40, 40, 58, 58);
    c.SetClipRegion(&far);
    c.SetBrush(TCanvasBrush{Blue, bsSolid});
    c.SetPen(TCanvasPen{Blue, 1, psSolid, pmCopy});
    c.Polygon(QPolygon({QPoint(5, 30), QPoint(30, 30), QPoint(5, 55)}));
    EXPECT_EQ(c.Pixel(10, 40), clWhite);
    c.FillRect(0, 0, 60, 60);
    EXPECT_EQ(c.Pixel(49, 49), Blue);
    EXPECT_EQ(c.Pixel(10, 40), clWhite);
}

TEST(CanvasRegion, HugeShapesAreCutNotScanned) {
    // A triangle a thousand million pixels tall would take gigabytes as a region.
    const TRegion huge = TRegion::FromPolygon(
        QPolygon({QPoint(-1000000000, -1000000000), QPoint(1000000000, -1000000000), QPoint(0, 1000000000)}));
    EXPECT_TRUE(huge.Contains(0, 0));
    EXPECT_TRUE(huge.Contains(RegionLimit / 2, 0));
    EXPECT_FALSE(huge.Contains(RegionLimit + 10, 0));
    EXPECT_LE(huge.BoundingBox().height(), 2 * RegionLimit);
    // The shape is cut, not distorted: a thin sloped band keeps its slope near the origin.
    const TRegion band = TRegion::FromPolygon(
        QPolygon({QPoint(-10000000, -10000000), QPoint(10000000, 10000000), QPoint(10000000, 10000010)}));
    EXPECT_TRUE(band.Contains(1000, 1002));
    EXPECT_FALSE(band.Contains(1000, 990));
    const TRegion ellipse = TRegion::FromEllipse(-500000000, -500000000, 500000000, 500000000);
    EXPECT_TRUE(ellipse.Contains(0, 0));
    EXPECT_TRUE(ellipse.Contains(-RegionLimit + 5, RegionLimit - 5));
    EXPECT_TRUE(TRegion::FromRect(-2000000000, 0, 2000000000, 10).Contains(5, 5));

    // Painting with far-away coordinates draws the visible part.
    TImageCanvas c(100, 100);
    c.Line(-1000000000, 50, 1000000000, 50);
    EXPECT_EQ(InkInRow(c, 50, 0, 99), 100);
    c.SetBrush(TCanvasBrush{Red, bsSolid});
    c.Polygon(
        QPolygon({QPoint(-1000000000, -1000000000), QPoint(1000000000, -1000000000), QPoint(0, 1000000000)}));
    EXPECT_EQ(c.Pixel(50, 20), Red);
}

TEST(CanvasTransform, WorldTransformMapsTheDrawing) {
    TImageCanvas c(100, 100);
    // A quarter turn (x' = -y, y' = x) moved to (50, 50).
    c.SetWorldTransform(QTransform(0, 1, -1, 0, 50, 50));
    c.Line(0, 0, 20, 0);
    EXPECT_EQ(c.Pixel(50, 60), clBlack);
    EXPECT_EQ(c.Pixel(60, 50), clWhite);
    // A region clip stays in device pixels whatever the transform.
    const TRegion clip = TRegion::FromRect(0, 0, 100, 55);
    c.SetClipRegion(&clip);
    c.Line(0, 10, 40, 10); // device x = 40, y = 50 .. 90
    EXPECT_EQ(c.Pixel(40, 54), clBlack);
    EXPECT_EQ(c.Pixel(40, 56), clWhite);
    c.SetClipRegion(nullptr);
    c.ResetWorldTransform();
    EXPECT_TRUE(c.WorldTransform().isIdentity());
    c.Line(0, 5, 10, 5);
    EXPECT_EQ(c.Pixel(5, 5), clBlack);
}

TEST(CanvasImage, StretchMirrorAndTransparency) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));

    TImageCanvas c(40, 20);
    c.DrawImage(0, 0, 20, 10, image);
    EXPECT_EQ(c.Pixel(2, 5), Red);
    EXPECT_EQ(c.Pixel(17, 5), Blue);
    c.DrawImage(40, 10, 20, 20, image); // left > right: mirrored
    EXPECT_EQ(c.Pixel(22, 15), Blue);
    EXPECT_EQ(c.Pixel(37, 15), Red);

    // A transparent bitmap leaves out the colour of its bottom-left pixel.
    TBitmapGraphic graphic(image);
    EXPECT_EQ(graphic.TransparentColor(), Red);
    graphic.Transparent = true;
    TImageCanvas t(40, 20);
    graphic.Draw(t, 0, 0, 20, 10);
    EXPECT_EQ(t.Pixel(2, 5), clWhite);
    EXPECT_EQ(t.Pixel(17, 5), Blue);
}

TEST(ImageCanvas, RoundedRectanglesLeaveTheirCorners) {
    TImageCanvas c(100, 60);
    c.SetBrushColor(Red);
    c.SetPenColor(Red);
    c.RoundRect(10, 10, 90, 50, 40, 20); // corner ellipse 40 x 20
    EXPECT_EQ(c.Pixel(50, 30), Red);     // filled inside
    EXPECT_EQ(c.Pixel(11, 11), clWhite); // the corner is cut off
    EXPECT_EQ(c.Pixel(50, 10), Red);     // the straight edges reach the box
    EXPECT_EQ(c.Pixel(10, 30), Red);
    EXPECT_EQ(InkInBox(c, 0, 0, 99, 9), 0);
    EXPECT_EQ(InkInBox(c, 0, 50, 99, 59), 0);
}

namespace {

// A paint engine that keeps, for each text drawn, the state changes the painter passed on
// since the drawing before, and where the text went on the device.
class TRecordingEngine : public QPaintEngine {
public:
    struct TText {
        QPaintEngine::DirtyFlags Changes;
        QPointF Origin;
        QTransform Transform;
    };
    std::vector<TText> Texts;
    std::vector<std::vector<QLine>> LineCalls; // the lines of each call

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        FChanges |= state.state();
        FTransform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { FChanges = {}; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { FChanges = {}; }
    void drawLines(const QLine* lines, int count) override { LineCalls.emplace_back(lines, lines + count); }
    void drawLines(const QLineF* lines, int count) override {
        std::vector<QLine> rounded;
        for (int i = 0; i < count; ++i)
            rounded.push_back(lines[i].toLine());
        LineCalls.push_back(rounded);
    }
    void drawTextItem(const QPointF& p, const QTextItem&) override {
        Texts.push_back({FChanges, FTransform.map(p), FTransform});
        FChanges = {};
    }
    Type type() const override { return QPaintEngine::User; }

private:
    QPaintEngine::DirtyFlags FChanges;
    QTransform FTransform;
};

class TRecordingDevice : public QPaintDevice {
public:
    TRecordingEngine Engine;
    QPaintEngine* paintEngine() const override { return const_cast<TRecordingEngine*>(&Engine); }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight: return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }
};

} // namespace

TEST(CanvasText, TextsOfOneColourChangeNoStateBetweenThem) {
    const QPaintEngine::DirtyFlags changes = QPaintEngine::DirtyTransform | QPaintEngine::DirtyPen |
                                             QPaintEngine::DirtyBrush | QPaintEngine::DirtyClipEnabled |
                                             QPaintEngine::DirtyClipPath | QPaintEngine::DirtyClipRegion;
    TCanvasFont font;
    font.Height = 20;
    // Drawn twice each: the second time from the laid-out glyphs.
    const std::vector<std::pair<QPoint, QString>> texts = {
        {{10, 20}, QStringLiteral("abc")}, {{200, 20}, QStringLiteral("def")},
        {{10, 60}, QStringLiteral("abc")}, {{200, 60}, QStringLiteral("def")}};
    for (const auto use : {TQtCanvas::TPainterUse::HandedOver, TQtCanvas::TPainterUse::Lent}) {
        SCOPED_TRACE(use == TQtCanvas::TPainterUse::Lent ? "lent" : "handed over");
        TRecordingDevice device;
        QPainter painter(&device);
        painter.setPen(Qt::NoPen); // a lent painter gets it back after each text
        {
            TQtCanvas canvas(painter, use);
            canvas.SetWorldTransform(QTransform::fromTranslate(5, 7));
            canvas.SetFont(font);
            for (const auto& [at, text] : texts)
                canvas.TextOut(at.x(), at.y(), text);
        }
        const auto& drawn = device.Engine.Texts;
        ASSERT_EQ(drawn.size(), texts.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            // A text seen first goes at its anchor under the canvas's transform, hanging from its
            // top (one drawn from its glyphs carries its place in them).
            if (i < 2) {
                EXPECT_NEAR(drawn[i].Origin.x(), texts[i].first.x() + 5, 0.01) << i;
                EXPECT_GT(drawn[i].Origin.y(), texts[i].first.y() + 7) << i;
            }
            EXPECT_TRUE(drawn[i].Transform.isTranslating() && !drawn[i].Transform.isRotating()) << i;
            // A painter handed over goes from text to text with no change at all.
            if (i > 0 && use == TQtCanvas::TPainterUse::HandedOver) {
                EXPECT_EQ(int(drawn[i].Changes & changes), 0) << i;
            }
        }
    }
}

// A heading drawn again after thousands of texts drawn once each (a long report's codes and
// amounts) is still drawn from its glyphs: texts seen once do not push it out of the laid-out
// ones. Drawn from its glyphs, a text arrives at the paint engine at the origin.
TEST(CanvasText, TextsDrawnOnceLeaveTheRepeatedOnesLaidOut) {
    TCanvasFont font;
    font.Height = 20;
    TRecordingDevice device;
    QPainter painter(&device);
    TQtCanvas canvas(painter, TQtCanvas::TPainterUse::HandedOver);
    canvas.SetFont(font);
    const QString heading = QStringLiteral("Codice");
    canvas.TextOut(10, 20, heading);
    canvas.TextOut(10, 20, heading);
    for (int i = 0; i < 6000; ++i)
        canvas.TextOut(10, 40, QStringLiteral("PRS-%1").arg(i));
    const auto& drawn = device.Engine.Texts;
    ASSERT_EQ(drawn.size(), 6002u);
    EXPECT_NE(drawn[0].Origin, QPointF(0, 0));
    EXPECT_EQ(drawn[1].Origin, QPointF(0, 0));
    EXPECT_NE(drawn[2].Origin, QPointF(0, 0));
    canvas.TextOut(10, 20, heading);
    ASSERT_EQ(drawn.size(), 6003u);
    EXPECT_EQ(drawn.back().Origin, QPointF(0, 0));
}

TEST(CanvasText, LentPainterGetsItsStateBack) {
    TCanvasFont font;
    font.Height = 20;
    font.Color = Red;
    for (const int escapement : {0, 900}) {
        SCOPED_TRACE(escapement);
        TRecordingDevice device;
        QPainter painter(&device);
        const QPen pen(Qt::blue, 3);
        QFont own(QStringLiteral("DejaVu Sans"));
        own.setPixelSize(33);
        const QTransform transform = QTransform::fromTranslate(4, 9);
        painter.setPen(pen);
        painter.setFont(own);
        painter.setWorldTransform(transform);
        TQtCanvas canvas(painter);
        font.Escapement = escapement;
        canvas.SetFont(font);
        canvas.TextOut(10, 20, QStringLiteral("abc"));
        canvas.TextOut(10, 20, QStringLiteral("abc"));
        ASSERT_EQ(device.Engine.Texts.size(), 2u);
        EXPECT_EQ(device.Engine.Texts[1].Transform.isRotating(), escapement != 0);
        EXPECT_EQ(painter.pen(), pen);
        EXPECT_EQ(painter.font(), own);
        EXPECT_EQ(painter.worldTransform(), transform);
    }
}

// Lines drawn together leave the pixels their drawing one by one leaves: thin or wide, in any
// direction, dashed, XOR-drawn (each line on its own: a crossing inverts twice) and into a path;
// on a vector surface they arrive as one call.
TEST(CanvasLines, TogetherAsOneByOne) {
    const std::vector<QLine> lines = {{10, 10, 90, 10}, {10, 11, 90, 11}, {20, 30, 20, 80},
                                      {30, 30, 80, 70}, {30, 70, 80, 30}, {5, 90, 5, 90}};
    const TCanvasPen pens[] = {{clBlack, 1, psSolid, pmCopy},
                               {0x0000FF, 3, psSolid, pmCopy},
                               {clBlack, 1, psDash, pmCopy},
                               {0x999999, 1, psSolid, pmXor}};
    for (const TCanvasPen& pen : pens)
        for (const bool path : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << pen.Width << " style " << int(pen.Style)
                                            << " mode " << int(pen.Mode) << (path ? " path" : ""));
            TImageCanvas one(100, 100), together(100, 100);
            for (TImageCanvas* c : {&one, &together}) {
                c->SetPen(pen);
                if (path) c->BeginPath();
            }
            for (const QLine& l : lines)
                one.Line(l.x1(), l.y1(), l.x2(), l.y2());
            together.Lines(lines.data(), int(lines.size()));
            together.Lines(nullptr, 0);
            for (TImageCanvas* c : {&one, &together})
                if (path) {
                    c->EndPath();
                    c->StrokePath();
                }
            EXPECT_GT(InkInBox(one, 0, 0, 99, 99), 0);
            EXPECT_TRUE(one.Image() == together.Image());
        }

    TRecordingDevice device;
    {
        QPainter painter(&device);
        TQtCanvas canvas(painter, TQtCanvas::TPainterUse::HandedOver);
        canvas.Lines(lines.data(), int(lines.size()));
    }
    ASSERT_EQ(device.Engine.LineCalls.size(), 1u);
    EXPECT_EQ(device.Engine.LineCalls[0], lines);
}
