// The recording canvas: what it writes, and a drawing played back against the same drawing
// made directly on an image.

#include "Metafile.h"
#include "MetafileCanvas.h"
#include "MetafileTestKit.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace Emf;

namespace {

QImage TestImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) % 2 ? 200 : 40));
    return image;
}

// Every kind of operation the recorder turns into records. Without the parts whose pixels
// do not mirror (text, hinted glyph by glyph, and hatches, whose pattern keeps to the
// device's pixel grid) when mirrorable is set.
void DrawScene(TCanvas& c, bool mirrorable = false) {
    c.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    c.Line(5, 5, 150, 5);
    c.SetPen(TCanvasPen{Red, 3, psSolid, pmCopy});
    c.Polyline(QPolygon({QPoint(5, 15), QPoint(60, 40), QPoint(120, 15), QPoint(190, 40)}));
    c.SetPen(TCanvasPen{Green, 1, psDash, pmCopy});
    c.SetBrush(TCanvasBrush{0xFFFF00, bsSolid});
    c.Polygon(QPolygon({QPoint(10, 60), QPoint(70, 60), QPoint(40, 110)}));
    c.SetPen(TCanvasPen{0x800000, 2, psSolid, pmCopy});
    c.SetBrush(TCanvasBrush{0x00FF00, bsSolid});
    c.Ellipse(90, 55, 160, 110);
    c.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    c.SetBrush(TCanvasBrush{Blue, mirrorable ? bsSolid : bsDiagCross});
    c.Rectangle(170, 55, 230, 110);
    c.SetBrush(TCanvasBrush{Blue, mirrorable ? bsSolid : bsHorizontal});
    c.Rectangle(200, 115, 235, 135);
    c.SetPen(TCanvasPen{Red, 1, psSolid, pmCopy});
    c.PolyBezier(QPolygon({QPoint(10, 130), QPoint(40, 100), QPoint(80, 160), QPoint(110, 130),
                           QPoint(140, 100), QPoint(170, 160), QPoint(195, 130)}));

    TCanvasFont font;
    if (!mirrorable) {
        font.Height = 16;
        font.Color = Blue;
        c.SetFont(font);
        c.TextOut(10, 165, QStringLiteral("Ondaschema 123"));
        font.Escapement = 900;
        font.Bold = true;
        font.Color = Red;
        c.SetFont(font);
        c.TextOut(215, 235, QStringLiteral("Vertical"));
    }

    // A filled path with a hole by the fill rule.
    c.SetBrush(TCanvasBrush{0x808000, bsSolid});
    c.SetFillMode(fmAlternate);
    c.BeginPath();
    c.Rectangle(130, 140, 190, 190);
    c.Ellipse(140, 150, 180, 180);
    c.EndPath();
    c.FillPath();

    // Under a world transform: turned a quarter and stretched.
    c.SetWorldTransform(QTransform(0, 1.5, -1.5, 0, 120, 190));
    c.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    c.SetBrush(TCanvasBrush{0x0080FF, bsSolid});
    c.Rectangle(0, 0, 20, 30);
    font = TCanvasFont();
    font.Height = 10;
    c.SetFont(font);
    if (!mirrorable) c.TextOut(2, 2, QStringLiteral("T"));
    c.ResetWorldTransform();

    // Fills, pictures and a clip.
    c.SetBrush(TCanvasBrush{0x00FFFF, bsSolid});
    c.FillRect(200, 5, 235, 20);
    const QImage image = TestImage(8, 6);
    c.DrawImage(10, 185, 42, 209, image);
    c.DrawImage(90, 185, 58, 209, image); // mirrored
    const TColor key = qRgb(0, 0, 40) & 0xFFFFFF;
    c.DrawImage(10, 212, 26, 224, image, &key);
    const TRegion clip = TRegion::FromEllipse(60, 200, 120, 238);
    c.SetClipRegion(&clip);
    c.SetBrush(TCanvasBrush{Red, bsSolid});
    c.FillRect(50, 195, 130, 240);
    c.SetClipRegion(nullptr);

    // An XOR line across everything, and one drawn twice (it cancels out).
    c.SetPen(TCanvasPen{0xFFFFFF, 1, psSolid, pmXor});
    c.Line(0, 120, 239, 125);
    c.Line(0, 50, 239, 50);
    c.Line(0, 50, 239, 50);
}

int CountDifferences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

// Pixels of b whose colour a has neither there nor at a pixel next to it.
int CountDifferencesBeyondAPixel(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = a.valid(x + dx, y + dy) &&
                            (a.pixel(x + dx, y + dy) & 0xFFFFFF) == (b.pixel(x, y) & 0xFFFFFF);
            n += !found;
        }
    return n;
}

} // namespace

// The recording plays back as the drawing itself: same pixels, after its bytes went through
// a save and a load; and a save of the loaded picture gives the same bytes.
TEST(MetafileRecording, PlaysBackAsDrawnDirectly) {
    constexpr int W = 240, H = 240;
    TImageCanvas direct(W, H);
    DrawScene(direct);

    TMetafile recorded;
    {
        TMetafileCanvas canvas(recorded, W, H);
        DrawScene(canvas);
    }
    const QByteArray bytes = recorded.SaveToBytes();
    TMetafile loaded;
    loaded.LoadFromBytes(bytes);
    TMetafile again;
    again.LoadFromBytes(loaded.SaveToBytes());
    EXPECT_EQ(again.SaveToBytes(), bytes);
    EXPECT_EQ(loaded.Width(), W);
    EXPECT_EQ(loaded.Height(), H);

    TImageCanvas played(W, H);
    loaded.Draw(played, 0, 0, W, H);
    // The same operations reach the same painter: no pixel may differ.
    EXPECT_EQ(CountDifferences(direct.Image(), played.Image()), 0);
}

// Played into a reversed box, a recording is the mirror image of the drawing, where lines,
// which lie on coordinates, may stand one pixel aside (x becomes W - x while a pixel p
// becomes W - 1 - p). Text and hatches are left out: glyphs are hinted as drawn and hatch
// patterns keep to the device's pixel grid.
TEST(MetafileRecording, PlaysMirroredAsTheMirrorImage) {
    constexpr int W = 240, H = 240;
    TImageCanvas direct(W, H);
    DrawScene(direct, true);
    TMetafile recorded;
    {
        TMetafileCanvas canvas(recorded, W, H);
        DrawScene(canvas, true);
    }
    TImageCanvas mirrored(W, H);
    recorded.Draw(mirrored, W, 0, 0, H);
    EXPECT_EQ(CountDifferencesBeyondAPixel(direct.Image().mirrored(true, false), mirrored.Image()), 0);
    TImageCanvas flipped(W, H);
    recorded.Draw(flipped, 0, H, W, 0);
    EXPECT_EQ(CountDifferencesBeyondAPixel(direct.Image().mirrored(false, true), flipped.Image()), 0);
}

// A picture played into another recording (as a print form puts a sheet's picture into a
// page's): the second recording plays as the first played in the same place.
TEST(MetafileRecording, PlayedIntoAnotherRecording) {
    constexpr int W = 240, H = 240;
    TMetafile inner;
    {
        TMetafileCanvas canvas(inner, W, H);
        DrawScene(canvas);
    }
    TMetafile outer;
    {
        TMetafileCanvas canvas(outer, 300, 280);
        canvas.SetWorldTransform(QTransform::fromTranslate(30, 20));
        inner.Draw(canvas, 0, 0, W, H);
    }
    TImageCanvas expected(300, 280);
    expected.SetWorldTransform(QTransform::fromTranslate(30, 20));
    inner.Draw(expected, 0, 0, W, H);
    TImageCanvas played(300, 280);
    outer.Draw(played, 0, 0, 300, 280);
    EXPECT_EQ(CountDifferences(expected.Image(), played.Image()), 0);
}

TEST(MetafileRecording, RecordsStateOnlyWhenItChanges) {
    TMetafile m;
    {
        TMetafileCanvas c(m, 100, 50);
        c.SetPen(TCanvasPen{Red, 2, psSolid, pmCopy});
        c.Line(10, 10, 90, 10);
        c.Line(10, 20, 90, 20);
        c.SetPenColor(Blue);
        c.Line(10, 30, 90, 30);
    }
    const std::vector<uint32_t> expected = {
        EMR_HEADER,       EMR_SETBKMODE, EMR_SETTEXTALIGN, EMR_SETROP2, EMR_CREATEPEN, EMR_SELECTOBJECT,
        EMR_MOVETOEX,     EMR_LINETO,    EMR_MOVETOEX,     EMR_LINETO,  EMR_CREATEPEN, EMR_SELECTOBJECT,
        EMR_DELETEOBJECT, EMR_MOVETOEX,  EMR_LINETO,       EMR_EOF};
    EXPECT_EQ(Types(m), expected);

    const TMetafileRecordView pen = m.RecordView(4);
    EXPECT_EQ(pen.U32(8), 1u);              // index
    EXPECT_EQ(pen.U32(12), 0u);             // solid
    EXPECT_EQ(pen.I32(16), 2);              // width
    EXPECT_EQ(pen.U32(24), Red);            // colour
    EXPECT_EQ(m.RecordView(10).U32(8), 2u); // the second pen takes the other index
    EXPECT_EQ(m.RecordView(12).U32(8), 1u); // and the first is deleted
    EXPECT_EQ(m.RecordView(3).U32(8), R2_COPYPEN);

    const TMetafileHeader& h = m.Header();
    EXPECT_EQ(h.Frame, (TRectL{0, 0, TMetafile::PixelsToMM(100), TMetafile::PixelsToMM(50)}));
    EXPECT_EQ(h.Handles, 7);
    EXPECT_EQ(h.Device, QSize(1920, 1440));
    EXPECT_EQ(h.Millimeters, QSize(508, 381));
    EXPECT_EQ(h.Micrometers, QSize(508000, 381000));
    // The bounds hold every line with its pen, and not much more.
    EXPECT_LE(h.Bounds.Left, 9);
    EXPECT_GE(h.Bounds.Left, 6);
    EXPECT_LE(h.Bounds.Top, 9);
    EXPECT_GE(h.Bounds.Right, 91);
    EXPECT_LE(h.Bounds.Right, 94);
    EXPECT_GE(h.Bounds.Bottom, 31);
    EXPECT_LE(h.Bounds.Bottom, 34);
}

TEST(MetafileRecording, BrushesAndMixModes) {
    const struct {
        TBrushStyle Style;
        uint32_t EmfStyle, Hatch;
    } cases[] = {{bsSolid, BS_SOLID, 0},      {bsClear, BS_NULL, 0},        {bsHorizontal, BS_HATCHED, 0},
                 {bsVertical, BS_HATCHED, 1}, {bsFDiagonal, BS_HATCHED, 2}, {bsBDiagonal, BS_HATCHED, 3},
                 {bsCross, BS_HATCHED, 4},    {bsDiagCross, BS_HATCHED, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Style));
        TMetafile m;
        {
            TMetafileCanvas canvas(m, 50, 50);
            canvas.SetBrush(TCanvasBrush{0x123456, c.Style});
            canvas.SetPenMode(pmXor);
            canvas.Rectangle(0, 0, 10, 10);
        }
        bool found = false;
        for (size_t i = 0; i < m.Records().size(); ++i) {
            const TMetafileRecordView r = m.RecordView(i);
            if (r.Type() == EMR_CREATEBRUSHINDIRECT) {
                found = true;
                EXPECT_EQ(r.U32(12), c.EmfStyle);
                EXPECT_EQ(r.U32(16), 0x123456u);
                EXPECT_EQ(r.U32(20), c.Hatch);
            }
            if (r.Type() == EMR_SETROP2) {
                EXPECT_EQ(r.U32(8), R2_XORPEN);
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(MetafileRecording, FontsAndText) {
    TMetafile m;
    TCanvasFont font;
    font.Name = QStringLiteral("Liberation Serif");
    font.Height = 20;
    font.Width = 7;
    font.Escapement = 450;
    font.Italic = true;
    font.Color = Green;
    int width = 0;
    {
        TMetafileCanvas c(m, 200, 200);
        c.SetFont(font);
        width = c.TextExtent(QStringLiteral("Ab\u00e8")).width();
        c.TextOut(30, 40, QStringLiteral("Ab\u00e8"));
    }
    int fontRecords = 0, textRecords = 0;
    for (size_t i = 0; i < m.Records().size(); ++i) {
        const TMetafileRecordView r = m.RecordView(i);
        if (r.Type() == EMR_EXTCREATEFONTINDIRECTW) {
            ++fontRecords;
            EXPECT_EQ(r.Size(), 332u);
            EXPECT_EQ(r.I32(12), -20); // character height
            EXPECT_EQ(r.I32(16), 7);
            EXPECT_EQ(r.I32(20), 450);
            EXPECT_EQ(r.I32(24), 450);
            EXPECT_EQ(r.I32(28), 400);
            EXPECT_EQ(r.U8(32), 1); // italic
            QString face;
            for (uint32_t k = 0; k < 32 && r.U16(40 + 2 * k); ++k)
                face.append(QChar(r.U16(40 + 2 * k)));
            EXPECT_EQ(face, font.Name);
        }
        if (r.Type() == EMR_SETTEXTCOLOR) {
            EXPECT_EQ(r.U32(8), Green);
        }
        if (r.Type() == EMR_EXTTEXTOUTW) {
            ++textRecords;
            EXPECT_EQ(r.I32(36), 30);
            EXPECT_EQ(r.I32(40), 40);
            ASSERT_EQ(r.U32(44), 3u);
            const uint32_t off = r.U32(48);
            EXPECT_EQ(r.U16(off), 'A');
            EXPECT_EQ(r.U16(off + 4), 0xE8);
            // The advances add up to the text's width.
            const uint32_t dx = r.U32(72);
            EXPECT_NEAR(r.I32(dx) + r.I32(dx + 4) + r.I32(dx + 8), width, 2);
        }
    }
    EXPECT_EQ(fontRecords, 1);
    EXPECT_EQ(textRecords, 1);
}

TEST(MetafileRecording, PointsBeyondSixteenBitsUseTheWideRecords) {
    const struct {
        QPolygon Points;
        uint32_t Type;
    } cases[] = {
        {QPolygon({QPoint(0, 0), QPoint(32767, -32768)}), EMR_POLYLINE16},
        {QPolygon({QPoint(0, 0), QPoint(32768, 5)}), EMR_POLYLINE},
        {QPolygon({QPoint(-40000, 0), QPoint(5, 5)}), EMR_POLYLINE},
    };
    for (const auto& c : cases) {
        TMetafile m;
        {
            TMetafileCanvas canvas(m, 10, 10);
            canvas.Polyline(c.Points);
        }
        const TMetafileRecordView r = m.RecordView(m.Records().size() - 2);
        EXPECT_EQ(r.Type(), c.Type);
        EXPECT_EQ(r.U32(24), 2u);
        const bool wide = c.Type == EMR_POLYLINE;
        EXPECT_EQ(wide ? r.I32(36) : r.I16(32), c.Points[1].x());
        EXPECT_EQ(wide ? r.I32(40) : r.I16(34), c.Points[1].y());
    }
}

TEST(MetafileRecording, ImagesAsDeviceIndependentBitmaps) {
    QImage withAlpha(4, 3, QImage::Format_ARGB32);
    withAlpha.fill(qRgba(10, 20, 30, 128));
    const struct {
        QImage Image;
        bool Transparent;
        uint32_t Type;
        uint16_t BitCount;
    } cases[] = {{TestImage(5, 3), false, EMR_STRETCHDIBITS, 24},
                 {withAlpha, false, EMR_STRETCHDIBITS, 32},
                 {TestImage(5, 3), true, EMR_TRANSPARENTBLT, 24}};
    for (const auto& c : cases) {
        TMetafile m;
        const TColor key = clBlack;
        {
            TMetafileCanvas canvas(m, 50, 50);
            canvas.DrawImage(1, 2, 21, 14, c.Image, c.Transparent ? &key : nullptr);
        }
        const TMetafileRecordView r = m.RecordView(m.Records().size() - 2);
        ASSERT_EQ(r.Type(), c.Type);
        const uint32_t offInfo = r.U32(c.Type == EMR_STRETCHDIBITS ? 48 : 84);
        EXPECT_EQ(r.U32(offInfo), 40u);
        EXPECT_EQ(r.I32(offInfo + 4), c.Image.width());
        EXPECT_EQ(r.I32(offInfo + 8), c.Image.height()); // bottom-up
        EXPECT_EQ(r.U16(offInfo + 14), c.BitCount);
        EXPECT_EQ(r.I32(24), 1);
        EXPECT_EQ(r.I32(28), 2);
    }
}

// The region of a path is the same whether made on an image or while recording.
TEST(MetafileRecording, PathToRegionAsOnAnImage) {
    auto build = [](TCanvas& c) {
        c.SetWorldTransform(QTransform::fromTranslate(5, 7));
        c.BeginPath();
        c.Polygon(QPolygon({QPoint(0, 0), QPoint(40, 0), QPoint(20, 30)}));
        c.Ellipse(30, 30, 60, 50);
        return c.PathToRegion();
    };
    TImageCanvas image(100, 100);
    TMetafile m;
    TMetafileCanvas recorder(m, 100, 100);
    const TRegion a = build(image);
    const TRegion b = build(recorder);
    EXPECT_FALSE(a.IsEmpty());
    EXPECT_EQ(a.Data(), b.Data());
    EXPECT_FALSE(recorder.InPath());
}

TEST(MetafileRecording, ClosingHandsOverThePictureOnce) {
    TMetafile m;
    TMetafileCanvas c(m, 30, 20);
    c.Line(0, 0, 10, 10);
    EXPECT_EQ(m.Width(), 0); // not yet
    c.Close();
    EXPECT_EQ(m.Width(), 30);
    const QByteArray bytes = m.Bytes();
    c.Line(0, 0, 20, 20); // after closing: not recorded
    c.Close();
    EXPECT_EQ(m.Bytes(), bytes);
}

// Lines of a picture played at a tenth of its size: one that would shrink below a pixel keeps
// one pixel, a wide one shrinks with the picture.
TEST(MetafileRecording, LinesKeepAPixelWhenThePictureShrinks) {
    TMetafile recorded;
    {
        TMetafileCanvas canvas(recorded, 1000, 1000);
        canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
        canvas.Line(0, 505, 1000, 505);
        canvas.SetPen(TCanvasPen{clBlack, 40, psSolid, pmCopy});
        canvas.Line(505, 0, 505, 1000);
    }
    TImageCanvas played(100, 100);
    recorded.Draw(played, 0, 0, 100, 100);
    const auto dark = [&played](int x, int y) { return (played.Pixel(x, y) & 0xFF) < 0x80; };
    int thinDark = 0;
    int wideDark = 0;
    for (int y = 40; y <= 60; ++y)
        thinDark += dark(20, y) ? 1 : 0;
    for (int x = 40; x <= 60; ++x)
        wideDark += dark(x, 20) ? 1 : 0;
    EXPECT_EQ(thinDark, 1) << "the thin line: one dark pixel across it";
    EXPECT_EQ(wideDark, 4) << "the wide line: a tenth of its 40";
}
