// Metafile bytes: the header and the records as read, loading from bytes, streams and files,
// damaged input, and the picture's size.

#include "EmfBuilder.h"
#include "Metafile.h"
#include "MetafileCanvas.h"
#include "Stream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace Emf;

namespace {

// A small valid picture: a red pen selected, a polyline and a rectangle.
QByteArray SamplePicture() {
    // The pen sits at offset 88, right after a header with no description, followed by selection
    // (12 bytes), polyline (40), rectangle (24) and end record (20). With the pen's 28 that makes
    // 212 bytes and six records. The damage cases below patch fixed offsets in this layout, so
    // adding or reordering records here shifts what they hit.
    TEmfBuilder b;
    b.Add(EMR_CREATEPEN, {1, PS_SOLID, 1, 0, 0x0000FF});
    b.Add(EMR_SELECTOBJECT, {1});
    b.Poly16(EMR_POLYLINE16, {{10, 10}, {90, 10}, {90, 50}});
    b.Add(EMR_RECTANGLE, {20, 60, 80, 90});
    return b.Build();
}

} // namespace

TEST(MetafileHeader, NewMetafileIsAnEmptyValidPicture) {
    TMetafile m;
    EXPECT_EQ(m.Width(), 0);
    EXPECT_EQ(m.Height(), 0);
    EXPECT_TRUE(m.Empty());
    // An ASSERT, because the two lines after it index the records and must not run on a shorter
    // list.
    ASSERT_EQ(m.Records().size(), 2u);
    EXPECT_EQ(m.Records()[0].Type, uint32_t(EMR_HEADER));
    EXPECT_EQ(m.Records()[1].Type, uint32_t(EMR_EOF));
    // Its bytes are a metafile another reader can take: load them back.
    TMetafile copy;
    copy.LoadFromBytes(m.SaveToBytes());
    EXPECT_EQ(copy.Bytes(), m.Bytes());
    EXPECT_EQ(copy.Header().Bytes, uint32_t(m.Bytes().size()));
}

TEST(MetafileHeader, FieldsAndRecordsAsWritten) {
    TEmfBuilder b;
    b.Bounds[0] = 3;
    b.Bounds[1] = 4;
    b.Bounds[2] = 150;
    b.Bounds[3] = 75;
    b.Frame[2] = 5292;
    b.Frame[3] = 2646;
    b.Handles = 3;
    // The 16 units are 15 written characters plus the literal's own terminating null. The length
    // is passed because the text holds nulls inside it. At two bytes a unit it adds 32 bytes to
    // the header.
    b.Description = QString::fromUtf16(u"Maker\0Picture\0\0", 16);
    b.Add(EMR_CREATEPEN, {1, PS_DASH, 2, 0, 0x00FF00});
    b.Add(EMR_SELECTOBJECT, {1});
    b.Add(EMR_MOVETOEX, {1, 2});
    b.Add(EMR_LINETO, {30, 40});
    const QByteArray bytes = b.Build();

    TMetafile m;
    m.LoadFromBytes(bytes);
    const TMetafileHeader& h = m.Header();
    EXPECT_EQ(h.Bounds, (TRectL{3, 4, 150, 75}));
    EXPECT_EQ(h.Frame, (TRectL{0, 0, 5292, 2646}));
    EXPECT_EQ(h.Bytes, uint32_t(bytes.size()));
    // Four added records plus the header and the end record, which the builder supplies itself.
    EXPECT_EQ(h.Records, 6u);
    EXPECT_EQ(h.Handles, 3);
    EXPECT_EQ(h.Device, QSize(1920, 1440));
    EXPECT_EQ(h.Millimeters, QSize(508, 381));
    EXPECT_EQ(h.Micrometers, QSize(0, 0)); // the base header has no such field
    EXPECT_EQ(h.Description, QString::fromUtf16(u"Maker\0Picture\0\0", 16));
    EXPECT_EQ(m.MMWidth(), 5292);
    EXPECT_EQ(m.MMHeight(), 2646);
    // The size in pixels follows from the frame, not from Bounds: 5292 hundredths of a millimetre
    // * 96 / 2540 = 200.01, so 200. Bounds, 3 to 150 across, would give another width.
    EXPECT_EQ(m.Width(), 200);
    EXPECT_EQ(m.Height(), 100);

    // The 88-byte base header plus the 32 bytes of description. Each later offset is the sum of
    // the sizes before it: the line record starts at 120 + 28 + 12 + 16 = 176.
    const uint32_t headerSize = 88 + 32;
    const struct {
        uint32_t Type, Offset, Size;
    } expected[] = {{EMR_HEADER, 0, headerSize},
                    {EMR_CREATEPEN, headerSize, 28},
                    {EMR_SELECTOBJECT, headerSize + 28, 12},
                    {EMR_MOVETOEX, headerSize + 40, 16},
                    {EMR_LINETO, headerSize + 56, 16},
                    {EMR_EOF, headerSize + 72, 20}};
    ASSERT_EQ(m.Records().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.Records()[i].Type, expected[i].Type);
        EXPECT_EQ(m.Records()[i].Offset, expected[i].Offset);
        EXPECT_EQ(m.Records()[i].Size, expected[i].Size);
    }
    const TMetafileRecordView line = m.RecordView(4);
    // View offsets count from the start of the record, whose type and size take the first 8 bytes.
    // The x of the line is therefore at 8 and the y at 12, and offset 16 is already the record's
    // end.
    EXPECT_EQ(line.I32(8), 30);
    EXPECT_EQ(line.I32(12), 40);
    EXPECT_THROW(line.U32(16), EOndaError); // past the record
    EXPECT_THROW(m.RecordView(6), EOndaError);
    EXPECT_EQ(TMetafile::RecordTypeName(EMR_LINETO), QStringLiteral("EMR_LINETO"));
    EXPECT_EQ(TMetafile::RecordTypeName(EMR_EXTTEXTOUTW), QStringLiteral("EMR_EXTTEXTOUTW"));
    // A type without a name yields its number instead of an error.
    EXPECT_EQ(TMetafile::RecordTypeName(69), QStringLiteral("EMR_#69"));
}

TEST(MetafileLoad, SaveLoadSaveKeepsTheBytes) {
    TMetafile a;
    a.LoadFromBytes(SamplePicture());
    TMetafile b;
    b.LoadFromBytes(a.SaveToBytes());
    EXPECT_EQ(b.SaveToBytes(), SamplePicture());
}

TEST(MetafileLoad, BytesAfterTheMetafileAreNotPartOfIt) {
    TMetafile m;
    // The length comes from the total in the header, so a longer buffer is accepted and the
    // surplus is dropped from Bytes().
    m.LoadFromBytes(SamplePicture() + QByteArray("trailing bytes"));
    EXPECT_EQ(m.Bytes(), SamplePicture());
}

// An object template keeps a metafile in front of other data, with no length before it.
TEST(MetafileLoad, StreamReadsExactlyOneMetafile) {
    TMemoryStream stream(QByteArray("LEAD") + SamplePicture() + QByteArray("TAIL"));
    stream.SetPosition(4);
    TMetafile m;
    m.LoadFromStream(stream);
    EXPECT_EQ(m.Bytes(), SamplePicture());
    // The stream must stop on the first byte after the end record, here 4 + 212 = 216, or whatever
    // follows the picture would be read from the wrong place.
    EXPECT_EQ(stream.Position(), 4 + SamplePicture().size());
    char tail[4];
    stream.ReadBuffer(tail, 4);
    EXPECT_EQ(QByteArray(tail, 4), QByteArray("TAIL"));

    // A metafile that claims more than the stream holds is refused before anything is
    // allocated for it.
    QByteArray huge = SamplePicture();
    // Offset 48 of the header holds the total size. 200 << 20 claims 209,715,200 bytes where the
    // stream holds 212.
    TEmfBuilder::Set32(huge, 48, 200u << 20);
    TMemoryStream short_(huge);
    EXPECT_THROW(m.LoadFromStream(short_), EOndaError);
    EXPECT_EQ(m.Bytes(), SamplePicture());
}

TEST(MetafileLoad, FilesRoundTripAndFailuresSayWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture.emf"));
    TMetafile m;
    m.LoadFromBytes(SamplePicture());
    m.SaveToFile(path);
    TMetafile read;
    read.LoadFromFile(path);
    EXPECT_EQ(read.Bytes(), SamplePicture());

    try {
        read.LoadFromFile(dir.filePath(QStringLiteral("missing.emf")));
        FAIL() << "a missing file loaded";
    } catch (const EOndaError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing.emf"))) << e.what();
    }
    const QString text = dir.filePath(QStringLiteral("notes.emf"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // At 200 bytes the text is longer than the 88-byte header, so it gets past the length check
    // and is refused for its signature, the reason expected below.
    file.write(QByteArray(200, 'x'));
    file.close();
    try {
        read.LoadFromFile(text);
        FAIL() << "a text file loaded";
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("This is not an enhanced metafile."));
    }
    EXPECT_EQ(read.Bytes(), SamplePicture()); // kept what it had

    // A save that cannot be made leaves no file and raises.
    EXPECT_THROW(m.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/p.emf"))), EOndaError);
}

// Damaged bytes raise the metafile's error with its reason and leave the picture as it was.
TEST(MetafileLoad, DamagedBytesAreRefused) {
    // The lambdas capture this by reference and change a copy. QByteArray detaches on write, so
    // one case's damage does not reach the next.
    const QByteArray good = SamplePicture();
    const int firstRecord = 88; // the pen
    const int polyline = 88 + 28 + 12;
    struct TCase {
        const char* Name;
        std::function<QByteArray()> Make;
        const char* Reason;
    };
    // Each case tries to break one rule and keep the others, since the expected reason must come
    // from that rule and not from an earlier check. Where a patch would upset the totals as well,
    // the case corrects them.
    const TCase cases[] = {
        {"empty", [] { return QByteArray(); }, "shorter than a header"},
        {"cut inside the header", [&] { return good.left(50); }, "shorter than a header"},
        {"cut inside the records", [&] { return good.left(good.size() - 8); }, "cut short"},
        {"wrong signature",
         [&] {
             QByteArray b = good;
             b[40] = 'X';
             return b;
         },
         "not an enhanced metafile"},
        {"header size below the base",
         [&] {
             QByteArray b = good;
             // Offset 4 is the size of the header record. 84 is still a multiple of four, so what
             // fails is the minimum of 88.
             TEmfBuilder::Set32(b, 4, 84);
             return b;
         },
         "header has a wrong size"},
        {"total size not a multiple of four",
         [&] {
             // The four extra bytes keep the claimed 214 within the data, so the total fails for
             // not being a multiple of four and not for being cut short.
             QByteArray b = good + QByteArray(4, '\0');
             TEmfBuilder::Set32(b, 48, uint32_t(good.size() + 2));
             return b;
         },
         "wrong total size"},
        {"total larger than any picture",
         [&] {
             QByteArray b = good;
             // This total also exceeds the bytes given, yet the reason expected is the size limit
             // and not "cut short".
             TEmfBuilder::Set32(b, 48, 0xFFFFFFF0u);
             return b;
         },
         "larger"},
        {"record size zero",
         [&] {
             QByteArray b = good;
             // A zero size would leave a walk over the records standing on the same record for
             // ever.
             TEmfBuilder::Set32(b, firstRecord + 4, 0);
             return b;
         },
         "wrong size (0)"},
        {"record size not a multiple of four",
         [&] {
             QByteArray b = good;
             TEmfBuilder::Set32(b, firstRecord + 4, 30);
             return b;
         },
         "wrong size (30)"},
        {"record past the end",
         [&] {
             QByteArray b = good;
             TEmfBuilder::Set32(b, firstRecord + 4, 0x10000);
             return b;
         },
         "runs past the end"},
        {"huge point count",
         [&] {
             QByteArray b = good;
             // The point count lies 24 bytes into the record, after type, size and bounds.
             // 0x40000000 points of 4 bytes are 0x100000000, which wraps to 0 in 32 bits, so a
             // check that multiplies in 32 bits would let it through.
             TEmfBuilder::Set32(b, polyline + 24, 0x40000000);
             return b;
         },
         "more points than bytes"},
        {"selection of an object beyond the table",
         [] {
             TEmfBuilder b;
             b.Handles = 2;
             b.Add(EMR_SELECTOBJECT, {5});
             return b.Build();
         },
         "outside the object table"},
        {"creation at index 0",
         [] {
             TEmfBuilder b;
             b.Add(EMR_CREATEBRUSHINDIRECT, {0, BS_SOLID, 0, 0});
             return b.Build();
         },
         "outside the object table"},
        {"deletion of a stock object",
         [] {
             TEmfBuilder b;
             // Stock objects may be selected but not deleted, as they have no slot in the
             // picture's own table.
             b.Add(EMR_DELETEOBJECT, {int64_t(BLACK_PEN)});
             return b.Build();
         },
         "outside the object table"},
        {"poly-polygon counting more points than it holds",
         [] {
             TEmfBuilder b;
             // One polygon and a total of two points, which agrees with the two packed points at
             // the end. Only the polygon's own count, 1000, is wrong, so checking the total alone
             // would not catch it.
             b.Add(EMR_POLYPOLYGON16, {0, 0, 0, 0, 1, 2, 1000, 0x00010001, 0x00020002});
             return b.Build();
         },
         "counts more points"},
        {"text longer than its record",
         [] {
             TEmfBuilder b;
             // The 17 values and the 8 bytes before them make a record of 76 bytes, so text at
             // offset 76 starts at its very end. In 32 bits, 0x7FFFFFFF characters of 2 bytes plus
             // 76 wrap to 74, which would look as if it fitted.
             b.Add(EMR_EXTTEXTOUTW, {0, 0, -1, -1, 1, 0, 0, 5, 5, 0x7FFFFFFF, 76, 0, 0, 0, -1, -1, 0});
             return b.Build();
         },
         "text outside"},
        {"bitmap outside its record",
         [] {
             TEmfBuilder b;
             // The record is 80 bytes long, so the bitmap's header at 80 lies outside it just as
             // its bits do.
             b.Add(EMR_STRETCHDIBITS,
                   {0, 0, -1, -1, 0, 0, 0, 0, 1, 1, 80, 40, 0x7FFFFFF0, 4, 0, int64_t(SRCCOPY), 1, 1});
             return b.Build();
         },
         "bitmap outside"},
        {"clip region with more rectangles than bytes",
         [] {
             TEmfBuilder b;
             // The region data is a 32-byte header with no rectangles behind it. 0x10000000
             // rectangles of 16 bytes again wrap to 0 in 32 bits.
             b.Add(EMR_EXTSELECTCLIPRGN, {32, RGN_COPY, 32, 1, 0x10000000, 0, 0, 0, 10, 10});
             return b.Build();
         },
         "more rectangles"},
        {"fixed part missing",
         [] {
             TEmfBuilder b;
             b.Add(EMR_RECTANGLE, {1, 2});
             return b.Build();
         },
         "too short"},
        {"no end record",
         [&] {
             // Drops the 20-byte end record, then sets the total and the count (five) to match,
             // leaving its absence as the only fault.
             QByteArray b = good.left(good.size() - 20);
             TEmfBuilder::Set32(b, 48, uint32_t(b.size()));
             TEmfBuilder::Set32(b, 52, 5);
             return b;
         },
         "no end record"},
        {"record count disagreeing",
         [&] {
             QByteArray b = good;
             TEmfBuilder::Set32(b, 52, 9);
             return b;
         },
         "counts 9 records"},
        {"more records than counted",
         [&] {
             QByteArray b = good;
             TEmfBuilder::Set32(b, 52, 3);
             return b;
         },
         "more records than"},
        {"bytes after the end record",
         [&] {
             QByteArray b = good + QByteArray(8, '\0');
             TEmfBuilder::Set32(b, 48, uint32_t(b.size()));
             return b;
         },
         "after its end record"},
        {"description outside the header",
         [&] {
             QByteArray b = good;
             // 40 characters from offset 88 run to 168. That is inside the 212-byte file but
             // beyond the 88-byte header, which is the limit that counts.
             TEmfBuilder::Set32(b, 60, 40);
             TEmfBuilder::Set32(b, 64, 88);
             return b;
         },
         "description"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMetafile m;
        // Loading a good picture first gives the failed load something to destroy, which the
        // comparison after the catch would show.
        m.LoadFromBytes(good);
        try {
            m.LoadFromBytes(c.Make());
            // ADD_FAILURE records the failure and goes on, where FAIL would return and skip the
            // remaining cases.
            ADD_FAILURE() << "loaded";
        } catch (const EOndaError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Reason))) << e.what();
        }
        EXPECT_EQ(m.Bytes(), good);
    }
}

// An inch is 96 pixels or 2540 hundredths of a millimetre, so 100 pixels are 2645.83, rounded to
// 2646. 1188 pixels give exactly 31432.5 and must become 31432, so rounding halves up would fail
// here. Each value must also convert back to the same pixels.
TEST(MetafileSize, PixelsAndHundredthsOfAMillimetre) {
    const struct {
        int Pixels, MM;
    } cases[] = {{0, 0}, {1, 26}, {96, 2540}, {100, 2646}, {200, 5292}, {1188, 31432}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pixels);
        EXPECT_EQ(TMetafile::PixelsToMM(c.Pixels), c.MM);
        EXPECT_EQ(TMetafile::MMToPixels(c.MM), c.Pixels);
    }
}

// A picture recorded large and given a smaller size plays whole into its new size, and the
// size survives its bytes.
TEST(MetafileSize, NewSizeKeepsWhatThePictureShows) {
    TMetafile m;
    {
        // The inner scope destroys the recording canvas before the picture is measured or played.
        TMetafileCanvas c(m, 400, 200);
        c.SetBrush(TCanvasBrush{0x0000FF, bsSolid});
        // Without an outline the fill alone decides where the red begins.
        c.SetPenStyle(psClear);
        c.Rectangle(200, 0, 400, 200); // the right half red
    }
    EXPECT_EQ(m.Width(), 400);
    m.SetWidth(100);
    m.SetHeight(50);
    EXPECT_EQ(m.Width(), 100);
    EXPECT_EQ(m.Height(), 50);
    EXPECT_EQ(m.MMWidth(), TMetafile::PixelsToMM(100));
    TMetafile reloaded;
    reloaded.LoadFromBytes(m.SaveToBytes());
    EXPECT_EQ(reloaded.Width(), 100);
    EXPECT_EQ(reloaded.Height(), 50);

    // The edge recorded at 200 of 400 lands at 50 of 100. The probes at 49 and 51 stand on either
    // side of it and leave pixel 50 itself open.
    for (TMetafile* picture : {&m, &reloaded}) {
        TImageCanvas image(100, 50);
        picture->Draw(image, 0, 0, picture->Width(), picture->Height());
        EXPECT_EQ(image.Pixel(25, 25), clWhite);
        EXPECT_EQ(image.Pixel(75, 25), 0x0000FFu);
        EXPECT_EQ(image.Pixel(99, 49), 0x0000FFu);
        EXPECT_EQ(image.Pixel(49, 25), clWhite);
        EXPECT_EQ(image.Pixel(51, 25), 0x0000FFu);
    }

    // Larger again (the other way of keeping the resolution).
    reloaded.SetMMWidth(TMetafile::PixelsToMM(800));
    EXPECT_EQ(reloaded.Width(), 800);
    TImageCanvas wide(800, 50);
    reloaded.Draw(wide, 0, 0, 800, 50);
    EXPECT_EQ(wide.Pixel(395, 25), clWhite);
    EXPECT_EQ(wide.Pixel(405, 25), 0x0000FFu);

    // Size 0 x 0: an empty picture that draws nothing.
    reloaded.SetWidth(0);
    EXPECT_TRUE(reloaded.Empty());
}
