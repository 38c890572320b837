// Windows metafiles: files built here field by field are read as enhanced pictures of the same
// size that draw the same; the recording canvas writes files that read back with their
// physical size and draw what was drawn on them; damaged files are refused and change nothing.

#include "EmfFormat.h"
#include "Metafile.h"
#include "MetafileTestKit.h"
#include "OndaError.h"
#include "WmfCanvas.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace {

void Put16(QByteArray& b, uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void Put32(QByteArray& b, uint32_t v) {
    Put16(b, uint16_t(v & 0xFFFF));
    Put16(b, uint16_t(v >> 16));
}

// A Windows metafile assembled here, apart from the library's own writer.
class TWmfBuilder {
public:
    // A placeable header with this box and these units per inch (none when inch is 0).
    TWmfBuilder& Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch) {
        FPlaceable.clear();
        Put32(FPlaceable, 0x9AC6CDD7);
        Put16(FPlaceable, 0);
        for (int16_t v : {left, top, right, bottom})
            Put16(FPlaceable, uint16_t(v));
        Put16(FPlaceable, inch);
        Put32(FPlaceable, 0);
        uint16_t sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= uint16_t(uint8_t(FPlaceable[2 * i]) | uint8_t(FPlaceable[2 * i + 1]) << 8);
        Put16(FPlaceable, sum);
        return *this;
    }
    // A record of 16-bit parameters (a 32-bit value is given as two words, low first).
    TWmfBuilder& Add(uint16_t function, std::initializer_list<int> words) {
        QByteArray params;
        for (int w : words)
            Put16(params, uint16_t(w));
        return AddRaw(function, params);
    }
    TWmfBuilder& AddRaw(uint16_t function, QByteArray params) {
        if (params.size() % 2) params.append('\0');
        QByteArray record;
        Put32(record, uint32_t(3 + params.size() / 2));
        Put16(record, function);
        FRecords += record + params;
        return *this;
    }
    QByteArray Bytes(bool withEnd = true) const {
        QByteArray records = FRecords;
        if (withEnd) {
            Put32(records, 3);
            Put16(records, 0);
        }
        QByteArray header;
        Put16(header, 1);
        Put16(header, 9);
        Put16(header, 0x0300);
        Put32(header, uint32_t((18 + records.size()) / 2));
        Put16(header, 4);
        Put32(header, 0);
        Put16(header, 0);
        return FPlaceable + header + records;
    }

private:
    QByteArray FPlaceable;
    QByteArray FRecords;
};

bool Holds(const TMetafile& m, uint32_t type) {
    for (const TMetafileRecord& r : m.Records())
        if (r.Type == type) return true;
    return false;
}

TColor PixelAt(const TMetafile& m, int width, int height, int x, int y) {
    TImageCanvas image(width, height, clWhite);
    m.Draw(image, 0, 0, width, height);
    image.Flush();
    return image.Pixel(x, y);
}

} // namespace

// A placeable file: its box at its units per inch gives the size; pens, brushes and fonts take
// the lowest free place of the object table, so a font made after a pen was deleted takes the
// pen's place; the records draw as they say.
TEST(WindowsMetafile, PlaceableFileReadsAsAnEnhancedPictureOfItsSize) {
    TWmfBuilder b;
    b.Placeable(0, 0, 1000, 500, 1000);
    b.Add(0x020B, {0, 0}).Add(0x020C, {500, 1000});               // window origin and extent
    b.Add(0x02FA, {0, 30, 0, int(Red & 0xFFFF), int(Red >> 16)}); // pen 30 wide, red -> place 0
    b.Add(0x012D, {0});                                           // select it
    b.Add(0x02FC, {0, int(Blue & 0xFFFF), int(Blue >> 16), 0});   // solid blue brush -> place 1
    b.Add(0x012D, {1});
    b.Add(0x041B, {400, 900, 100, 100}); // rectangle 100,100 - 900,400
    b.Add(0x01F0, {0});                  // the pen goes
    QByteArray font;
    for (int v : {-40, 0, 0, 0, 400})
        Put16(font, uint16_t(v));
    font += QByteArray(8, '\0') + QByteArray("Arial") + QByteArray(27, '\0');
    b.AddRaw(0x02FB, font); // -> place 0 again
    TMetafile m;
    m.LoadFromBytes(b.Bytes());

    EXPECT_EQ(m.MMWidth(), 2540);
    EXPECT_EQ(m.MMHeight(), 1270);
    using namespace Emf;
    const std::vector<uint32_t> expected{
        EMR_HEADER,           EMR_SETMAPMODE,       EMR_SETWINDOWORGEX,         EMR_SETWINDOWEXTEX,
        EMR_SETVIEWPORTORGEX, EMR_SETVIEWPORTEXTEX, EMR_SETWINDOWORGEX,         EMR_SETWINDOWEXTEX,
        EMR_CREATEPEN,        EMR_SELECTOBJECT,     EMR_CREATEBRUSHINDIRECT,    EMR_SELECTOBJECT,
        EMR_RECTANGLE,        EMR_DELETEOBJECT,     EMR_EXTCREATEFONTINDIRECTW, EMR_EOF};
    EXPECT_EQ(Types(m), expected);
    // Table place + 1 is the enhanced index: the pen and the font share 1, the brush has 2.
    EXPECT_EQ(m.RecordView(8).U32(8), 1u);
    EXPECT_EQ(m.RecordView(10).U32(8), 2u);
    EXPECT_EQ(m.RecordView(14).U32(8), 1u);

    // Played into 200 x 100 pixels the rectangle covers (20, 20)-(180, 80), outlined in red.
    EXPECT_EQ(PixelAt(m, 200, 100, 100, 50), Blue);
    EXPECT_EQ(PixelAt(m, 200, 100, 5, 5), clWhite);
    EXPECT_EQ(PixelAt(m, 200, 100, 100, 20), Red);
}

// A file without a placeable header: the window its records set, else the box of what they
// draw, at 96 units an inch.
TEST(WindowsMetafile, PlainFileTakesItsSizeFromItsWindowOrItsDrawing) {
    struct TCase {
        const char* Name;
        TWmfBuilder File;
        int MMWidth, MMHeight;
    };
    std::vector<TCase> cases;
    cases.push_back({"window", TWmfBuilder().Add(0x020C, {96, 192}).Add(0x0213, {50, 50}), 5080, 2540});
    cases.push_back({"drawing", TWmfBuilder().Add(0x0325, {2, 10, 20, 106, 68}), 2540, 1270});
    cases.push_back({"nothing", TWmfBuilder(), 0, 0});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMetafile m;
        m.LoadFromBytes(c.File.Bytes());
        EXPECT_EQ(m.MMWidth(), c.MMWidth);
        EXPECT_EQ(m.MMHeight(), c.MMHeight);
    }
}

// Damaged files are refused with the metafile's error and leave the picture as it was; a
// record too short for its function is left out and the rest is read.
TEST(WindowsMetafile, DamagedFilesAreRefusedAndChangeNothing) {
    const QByteArray good = TWmfBuilder().Add(0x0213, {5, 5}).Bytes();
    QByteArray zeroSize = good;
    zeroSize[18] = 0; // the first record's size: 0 words
    QByteArray pastEnd = good;
    pastEnd[18] = char(0x40);
    const QByteArray noInch = TWmfBuilder().Placeable(0, 0, 10, 10, 0).Bytes();
    const QByteArray cutPlaceable = TWmfBuilder().Placeable(0, 0, 10, 10, 96).Bytes().left(20);
    const QByteArray cutRecord = good.left(good.size() - 8);
    // Cut after a whole record (the end record gone): the header still counts the bytes cut.
    const QByteArray cutBetweenRecords = good.left(good.size() - 6);
    for (const QByteArray& bad :
         {zeroSize, pastEnd, noInch, cutPlaceable, cutRecord, cutBetweenRecords, good.left(10)}) {
        TMetafile m;
        m.LoadFromBytes(TWmfBuilder().Placeable(0, 0, 96, 96, 96).Bytes());
        const QByteArray before = m.Bytes();
        EXPECT_THROW(m.LoadFromBytes(bad), EOndaError);
        EXPECT_EQ(m.Bytes(), before);
    }
    try {
        TMetafile m;
        m.LoadFromBytes(cutBetweenRecords);
    } catch (const EOndaError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("it has %1 bytes where its header says %2")
                                             .arg(cutBetweenRecords.size())
                                             .arg(good.size())))
            << e.Message().toStdString();
    }
    TMetafile m;
    m.LoadFromBytes(TWmfBuilder().Add(0x0325, {40}).Add(0x0213, {5, 5}).Bytes());
    EXPECT_FALSE(Holds(m, Emf::EMR_POLYLINE16));
    EXPECT_TRUE(Holds(m, Emf::EMR_LINETO));
}

// The recording canvas: the file reads back with the size it was given at its units per inch,
// turned shapes become polygons, paths are filled as polygon sets, and played back it shows
// what was drawn in place. Pens changed again and again leave a small object table.
TEST(WindowsMetafile, RecordedFileReadsBackAndDrawsWhatWasDrawn) {
    TWmfCanvas canvas(2970, 2100, 254); // 297 x 210 mm in tenths of a millimetre
    canvas.SetBrush(TCanvasBrush{clBlack, bsSolid});
    for (int width = 1; width <= 20; ++width) {
        canvas.SetPen(TCanvasPen{clBlack, width, psSolid, pmCopy});
        canvas.Line(0, 2000, 100, 2000);
    }
    canvas.Rectangle(100, 100, 1000, 600);
    canvas.SetWorldTransform(QTransform().translate(2000, 1000).rotate(30));
    canvas.Rectangle(-200, -200, 200, 200);
    canvas.ResetWorldTransform();
    canvas.SetBrush(TCanvasBrush{Blue, bsSolid});
    canvas.BeginPath();
    canvas.Polygon(QPolygon({QPoint(1500, 1500), QPoint(2500, 1500), QPoint(2500, 2000)}));
    canvas.EndPath();
    canvas.FillPath();
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    canvas.DrawImage(100, 1500, 500, 1900, red);
    canvas.TextOut(1200, 200, QStringLiteral("WMF"));
    const QByteArray file = canvas.Finish();

    // The placeable header's checksum is the exclusive-or of its first ten words.
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= uint16_t(uint8_t(file[2 * i]) | uint8_t(file[2 * i + 1]) << 8);
    EXPECT_EQ(sum, uint16_t(uint8_t(file[20]) | uint8_t(file[21]) << 8));
    const uint16_t objects = uint16_t(uint8_t(file[22 + 10]) | uint8_t(file[22 + 11]) << 8);
    EXPECT_LE(objects, 4);

    TMetafile m;
    m.LoadFromBytes(file);
    EXPECT_EQ(m.MMWidth(), 29700);
    EXPECT_EQ(m.MMHeight(), 21000);
    EXPECT_TRUE(Holds(m, Emf::EMR_RECTANGLE));
    EXPECT_TRUE(Holds(m, Emf::EMR_POLYGON16));
    EXPECT_TRUE(Holds(m, Emf::EMR_POLYPOLYGON16));
    EXPECT_TRUE(Holds(m, Emf::EMR_STRETCHDIBITS));
    EXPECT_TRUE(Holds(m, Emf::EMR_EXTTEXTOUTW));

    // At one pixel a millimetre: the rectangle, the turned square at (200, 100), the filled
    // triangle, the picture, and white where nothing was drawn.
    struct TProbe {
        int X, Y;
        TColor Colour;
    };
    TImageCanvas image(297, 210, clWhite);
    m.Draw(image, 0, 0, 297, 210);
    image.Flush();
    for (const TProbe& p : {TProbe{50, 30, clBlack}, TProbe{200, 100, clBlack}, TProbe{230, 170, Blue},
                            TProbe{30, 170, Red}, TProbe{150, 120, clWhite}, TProbe{280, 20, clWhite}})
        EXPECT_EQ(image.Pixel(p.X, p.Y), p.Colour) << p.X << "," << p.Y;
}
