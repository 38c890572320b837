// The figure records: tag classes, the base fields, the golden line record, round trips of
// every class, and damaged records.

#include "Ellipses.h"
#include "FigureStream.h"
#include "FigureTestHost.h"
#include "Groups.h"
#include "KeptFigure.h"
#include "Lines.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "TextFigure.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened comes back as an empty array, not as an error, so a caller has to
// check the size before it trusts the bytes. ONDA_TEST_DATA must expand to a string literal, since
// it is joined to "/" at compile time.
QByteArray ReadGolden(const char* name) {
    QFile file(QStringLiteral(ONDA_TEST_DATA "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The tags of a record's base section in order, read field by field after the two names.
std::vector<int> BaseTags(const QByteArray& record) {
    TMemoryStream stream(record);
    QString text;
    // The class name and the figure's name carry no tag, so they are read as bare NUL-ended
    // strings. One variable serves for both, because these calls are needed just to bring the
    // stream to the first tag.
    ReadZString(stream, text);
    ReadZString(stream, text);
    std::vector<int> tags;
    TFigureField field;
    while (ReadFigureField(stream, field)) {
        tags.push_back(field.Tag);
        // Tag and text must both match before the loop ends. The tag is stored before this check,
        // so a complete base section gives a list that ends in 180, while a list without it means
        // the fields ran out first.
        if (field.Tag == 180 && field.AsText() == QLatin1String("BaseEnd")) break;
    }
    return tags;
}

// A record built by hand: class name, name, then the given bytes.
QByteArray Record(const char* className, const QByteArray& fields) {
    // Building a QByteArray from a C string drops the terminator, so each NUL is appended by hand.
    // The name is the single letter n, which makes the header of a "TLine" record 6 + 2 = 8 bytes
    // long.
    QByteArray bytes(className);
    bytes.append('\0');
    bytes.append("n", 1);
    bytes.append('\0');
    return bytes + fields;
}

// Gives the four bytes of a value with the lowest first, as the records store it: 1000 becomes E8
// 03 00 00. The cast to unsigned keeps the shifts free of the sign, and -1 becomes four FF bytes.
QByteArray I32(int32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
    return b;
}

// With no value this is a lone tag. A value passed as a plain string literal ends at its first
// NUL, so values that contain or end in a NUL need a QByteArray with an explicit length.
QByteArray Tag(uint8_t tag, const QByteArray& value = {}) {
    return QByteArray(1, char(tag)) + value;
}

// The 32-bit count after the tag is in bytes, not items. Two points of two 32-bit coordinates
// therefore make a count of 16, and an empty block is still five bytes long.
QByteArray Block(uint8_t tag, const QByteArray& bytes) {
    return Tag(tag, I32(static_cast<int32_t>(bytes.size())) + bytes);
}

// The length of 8 takes in the NUL behind the seven letters. Without it the reader would run on
// into the class fields while looking for the end of the text.
const QByteArray BaseEnd = Tag(180, QByteArray("BaseEnd", 8));

// The tag number alone decides how many bytes follow, which lets a reader step over a field it
// does not know. The table holds the first and last tag of each range, so a border moved by one
// fails: 89 is still a 32-bit value, 90 is a byte.
TEST(TagClasses, RangesFixTheWidth) {
    struct TCase {
        int Tag;
        TTagClass Class;
    };
    const TCase cases[] = {
        {0, TTagClass::None},     {19, TTagClass::None},    {20, TTagClass::Int32},  {89, TTagClass::Int32},
        {90, TTagClass::Byte},    {119, TTagClass::Byte},   {120, TTagClass::Int16}, {149, TTagClass::Int16},
        {150, TTagClass::Block},  {179, TTagClass::Block},  {180, TTagClass::Text},  {219, TTagClass::Text},
        {220, TTagClass::Double}, {239, TTagClass::Double}, {240, TTagClass::None},  {255, TTagClass::None}};
    for (const TCase& c : cases)
        EXPECT_EQ(TagClassOf(uint8_t(c.Tag)), c.Class) << c.Tag;
}

TEST(StreamFunctions, ZStringsAndTextFields) {
    TMemoryStream stream;
    WriteTagText(200, stream, QString());
    EXPECT_EQ(stream.Bytes(), QByteArray("\xC8\0", 2)); // an empty text is the tag and a NUL
    WriteZString(stream, QStringLiteral("caf\u00E9"));
    EXPECT_EQ(stream.Bytes().mid(2), QByteArray("caf\xE9\0", 5)); // cp1252 in the file

    TMemoryStream cut(QByteArray("abc", 3));
    QString text;
    EXPECT_FALSE(ReadZString(cut, text)); // the stream ends first: what was read so far
    EXPECT_EQ(text, QStringLiteral("abc"));

    TMemoryStream source(QByteArray("12345", 5)), target;
    // Three of the five bytes are used up here, so two are left when the same call is made again.
    // A copy that cannot be completed throws; it does not pass on a shorter piece.
    CopyStreamBytes(source, target, 3);
    EXPECT_EQ(target.Bytes(), QByteArray("123"));
    EXPECT_THROW(CopyStreamBytes(source, target, 3), EStreamError);
}

TEST(StreamFunctions, BlockFieldsAreNeverAllocatedBeyondTheBytesPresent) {
    // The count claims almost 2 GB while two bytes follow it. It has to be compared with what is
    // left in the stream before a buffer is made. A stream that ends before a tag is different:
    // the read returns false and nothing is thrown.
    TMemoryStream stream(Tag(160, I32(0x7FFFFFF0)) + QByteArray("xy"));
    TFigureField field;
    EXPECT_THROW(ReadFigureField(stream, field), EStreamError);
    TMemoryStream empty;
    EXPECT_FALSE(ReadFigureField(empty, field));
}

// The result is tag 155, the count 4 and the four letters, nine bytes in all. Since the block's
// position is left at 4, a caller that wants to read the block again has to seek back to its
// start.
TEST(StreamFunctions, WriteTagStreamLeavesTheBlockAtItsEnd) {
    TMemoryStream block(QByteArray("abcd"));
    TMemoryStream out;
    WriteTagStream(155, out, block);
    EXPECT_EQ(out.Bytes(), Block(155, "abcd"));
    EXPECT_EQ(block.Position(), 4);
}

// GoogleTest makes a new fixture object for each test, so layers added to Drawing in one test do
// not reach the next. Drawing is constructed before SetUp runs, so its constructor cannot count on
// the application object made there.
class FigureStreamTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
    TTestDrawing Drawing;
};

// The 75 bytes add up as 6 for the class name, 2 for "L", 35 for seven 32-bit fields, 21 for the
// block of two points, 9 for "BaseEnd" and 2 for the row style. Writer and reader are each held to
// the stored file, so a format change made in both alike still fails here.
TEST_F(FigureStreamTest, GoldenLineRecord) {
    const QByteArray golden = ReadGolden("line_L.bin");
    // An unreadable file has size 0 and stops the test at this point, before the comparisons below
    // could report misleading differences.
    ASSERT_EQ(golden.size(), 75);
    auto line =
        std::make_unique<TLine>(0, 0, 100, 50, 1, psSolid, 0, rsNone, Drawing.LayerAt(0), true, &Drawing);
    line->SetName(QStringLiteral("L"));
    EXPECT_EQ(RecordOf(*line), golden);

    const auto read = ReadRecord(golden, &Drawing);
    ASSERT_NE(read, nullptr);
    auto* back = dynamic_cast<TLine*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name(), QStringLiteral("L"));
    EXPECT_EQ(back->Layer, Drawing.LayerAt(0));
    EXPECT_EQ(back->GetPoint(1), (TPoint{0, 0}));
    EXPECT_EQ(back->GetPoint(2), (TPoint{100, 50}));
    EXPECT_EQ(back->PenWidth, 1);
    EXPECT_EQ(back->PenColor, 0u);
    EXPECT_EQ(back->PenStyle, psSolid);
    EXPECT_EQ(back->RowStyle, rsNone);
    EXPECT_EQ(RecordOf(*back), golden);
}

TEST_F(FigureStreamTest, BaseSectionOrderWithAndWithoutExtraPoints) {
    TRectangle plain(0, 0, 10, 10, 1, psSolid, 0, bsClear, 0, Drawing.LayerAt(0), true, &Drawing);
    EXPECT_EQ(BaseTags(RecordOf(plain)), (std::vector<int>{21, 22, 23, 24, 26, 27, 28, 150, 180}));
    // Extra points are numbered from 1, and setting number 2 on a figure that has none raises the
    // count to two. Tags 25 and 151 appear in the record just for figures with such points, each
    // at its fixed place in the order.
    plain.SetExtraPoint(2, TPoint{7, 8});
    EXPECT_EQ(BaseTags(RecordOf(plain)), (std::vector<int>{21, 22, 23, 24, 25, 26, 27, 28, 150, 151, 180}));
    const auto back = ReadRecord(RecordOf(plain), &Drawing);
    EXPECT_EQ(back->ExtraPointCount(), 2);
    EXPECT_EQ(back->GetExtraPoint(2), (TPoint{7, 8}));
}

TEST_F(FigureStreamTest, WhatTheBaseRecordKeepsAndWhatItDoesNot) {
    TLayer* layer = Drawing.AddLayer(QStringLiteral("Draw"));
    TRectangle source(10, 20, 50, 60, 3, psDash, 0x123456, bsCross, 0x00FF00, layer, true, &Drawing);
    source.SetName(QStringLiteral("Box"));
    // The angle is in tenths of a degree, so this is 30 degrees. The corners are stored as already
    // turned, and a reader that applied RotationAngle to them again would fail the point
    // comparison below. Angle gets a different value to show that the two are separate fields.
    source.RotateBy(300, TPoint{0, 0});
    source.Angle = 77;
    const auto back = ReadRecord(RecordOf(source), &Drawing);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name(), QStringLiteral("Box"));
    EXPECT_EQ(back->Layer, layer);
    EXPECT_EQ(back->RotationAngle, 300);
    EXPECT_EQ(back->Angle, 77);
    EXPECT_EQ(back->PenWidth, 3);
    EXPECT_EQ(back->PenColor, 0x123456u);
    EXPECT_EQ(back->PenStyle, psDash);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(back->GetPoint(k), source.GetPoint(k));
    EXPECT_EQ(back->RefPointCount(), 0); // reference points are not stored
    // The brush comes back through the rectangle's own fields.
    EXPECT_EQ(back->BrushStyle, bsCross);
    EXPECT_EQ(back->BrushColor, 0x00FF00u);
}

TEST_F(FigureStreamTest, PointCountZeroWritesAnEmptyBlock) {
    TFigureGrp group(Drawing.LayerAt(0), &Drawing);
    const QByteArray record = RecordOf(group);
    // Even with no points, tag 150 is written with a byte count of zero. indexOf gives -1 when the
    // bytes are absent.
    EXPECT_NE(record.indexOf(Block(150, QByteArray())), -1);
    const auto back = ReadRecord(record, &Drawing);
    EXPECT_EQ(back->PointCount, 0);
    EXPECT_EQ(back->StoredPointCount(), 0);
}

// An unknown class is reported by a null result, not by an exception, so callers must check for
// it. Position 6 is just past the five letters and their NUL; the rest of the record is left
// unread, and a caller that wants to go on behind it must find its end by other means.
TEST_F(FigureStreamTest, UnknownClassGivesNothingAndStopsAfterTheName) {
    auto line =
        std::make_unique<TLine>(0, 0, 100, 50, 1, psSolid, 0, rsNone, Drawing.LayerAt(0), true, &Drawing);
    QByteArray record = RecordOf(*line);
    record[0] = 't'; // "tLine": the comparison is exact
    TMemoryStream stream(record);
    EXPECT_EQ(TFigure::ReadFigure(stream, nullptr, &Drawing, true), nullptr);
    EXPECT_EQ(stream.Position(), 6);
}

TEST_F(FigureStreamTest, UnexpectedBaseFieldsAreReadPast) {
    // A 12-byte block of tag 160, a 16-bit value, a double and a lone tag among the base
    // fields; then a class field that must still be found.
    const QByteArray fields = Tag(21, I32(0)) + Tag(24, I32(2)) + Block(160, QByteArray(12, char(180))) +
                              Tag(130, "\x01\x02") + Tag(225, QByteArray(8, '\0')) + Tag(5) +
                              Block(150, I32(1) + I32(2) + I32(3) + I32(4)) + BaseEnd + Tag(90, "\x03");
    // The twelve filler bytes have the value 180, the tag of the "BaseEnd" text. A reader that did
    // not skip the block by its count would take them for text fields and lose its place. The row
    // style of 3 proves that the class field was still read in step.
    const auto back = ReadRecord(Record("TLine", fields), &Drawing);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPoint(2), (TPoint{3, 4}));
    EXPECT_EQ(back->RowStyle, rsBothSolid);
}

TEST_F(FigureStreamTest, PointBlockIsReadByItsByteCount) {
    // The point count claims 5 points, the block holds 2: only those are taken, the count
    // follows, and the class field after the block is read in step.
    const QByteArray shortBlock =
        Tag(24, I32(5)) + Block(150, I32(1) + I32(2) + I32(3) + I32(4)) + BaseEnd + Tag(90, "\x02");
    // The block's 16 bytes hold two points of 8 bytes, so PointCount drops from the claimed 5 to
    // 2. Keeping 5 would leave three points with no stored position behind them.
    auto back = ReadRecord(Record("TLine", shortBlock), &Drawing);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->PointCount, 2);
    EXPECT_EQ(back->GetPoint(2), (TPoint{3, 4}));
    EXPECT_EQ(back->RowStyle, rsLeftSolid);

    // A block longer than the points asked for: the rest is skipped, not read as fields.
    const QByteArray longBlock =
        Tag(24, I32(1)) + Block(150, I32(9) + I32(8) + QByteArray(10, char(180))) + BaseEnd + Tag(90, "\x01");
    // The block has 18 bytes and one point uses 8 of them. The other 10 must be skipped by the
    // block's count, since each has the value of a text tag.
    back = ReadRecord(Record("TLine", longBlock), &Drawing);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->PointCount, 1);
    EXPECT_EQ(back->GetPoint(1), (TPoint{9, 8}));
    EXPECT_EQ(back->RowStyle, rsRightSolid);

    // A huge point count with no block allocates nothing.
    back = ReadRecord(Record("TPolyline", Tag(24, I32(0x7FFFFFFF)) + BaseEnd), &Drawing);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->PointCount, 0);
    // The figure with the corrected count must also write a record that reads back and gives the
    // same length again. The sizes are compared here, not the bytes.
    EXPECT_EQ(RecordOf(*back).size(), RecordOf(*ReadRecord(RecordOf(*back), &Drawing)).size());
}

TEST_F(FigureStreamTest, DamagedRecordsAreErrors) {
    const QByteArray good = RecordOf(TLine(0, 0, 10, 10, 1, 0, 0, 0, nullptr, true, &Drawing));
    // Each entry breaks one rule: data that ends early, a count larger than what follows, or a
    // position out of range. In the circle, tag 21 stands after "BaseEnd" and so is the class's
    // own field, not the layer number that 21 means in the base section. MaxCoordinate + 1 is
    // refused, while the limit itself is accepted further down.
    const std::vector<QByteArray> damaged = {
        QByteArray(),                                            // nothing at all
        QByteArray("TLine", 5),                                  // a name without its NUL
        good.left(good.indexOf("BaseEnd")),                      // ends before "BaseEnd"
        good.left(30),                                           // ends inside a field
        Record("TLine", Tag(150, I32(1000)) + QByteArray(8, 0)), // block count past the end
        Record("TLine", BaseEnd + Tag(20, "\x01\x02")),          // class field cut short
        Record("TLine", BaseEnd + Tag(181, "abc")),              // class text without NUL
        // Positions beyond the drawing's coordinate range.
        Record("TLine", Tag(24, I32(2)) + Block(150, I32(0) + I32(0) + I32(0x7FFFFFFF) + I32(5)) + BaseEnd),
        Record("TLine", Tag(24, I32(1)) + Block(150, I32(MaxCoordinate + 1) + I32(0)) + BaseEnd),
        Record("TLine", Tag(24, I32(1)) + Block(150, I32(0) + I32(-MaxCoordinate - 1)) + BaseEnd),
        Record("TCircle", Tag(24, I32(1)) + Block(150, I32(0) + I32(0)) + BaseEnd + Tag(21, I32(0x7FFFFFFF))),
    };
    for (size_t i = 0; i < damaged.size(); ++i)
        EXPECT_THROW(ReadRecord(damaged[i], &Drawing), EStreamError) << "case " << i;
    // The range's edges are positions still.
    const auto edge = ReadRecord(
        Record("TLine", Tag(24, I32(2)) +
                            Block(150, I32(MaxCoordinate) + I32(-MaxCoordinate) + I32(0) + I32(0)) + BaseEnd),
        &Drawing);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->GetPoint(1), (TPoint{MaxCoordinate, -MaxCoordinate}));
}

// A record of a class that is not registered, kept: written back byte for byte on the layer it
// was read for, whatever its own layer number says, and taking no part in the drawing; a
// damaged one is refused as any record is.
TEST_F(FigureStreamTest, KeptRecordsGoBackWholeAndTakeNoPart) {
    TLayer* draw = Drawing.AddLayer(QStringLiteral("Draw"));
    // With no registered class to say which fields follow "BaseEnd", they must be walked by tag
    // class alone. The sample therefore mixes a byte, a block, a double, a lone tag and a text.
    const QByteArray classFields = Tag(90, "\x01") + Block(160, QByteArray("\x01\x00\x00\x00EMF", 7)) +
                                   Tag(225, QByteArray(8, '\x40')) + Tag(5) +
                                   Tag(190, QByteArray("note\0", 5));
    const QByteArray record =
        Record("TPicture", Tag(21, I32(0)) + Tag(24, I32(2)) +
                               Block(150, I32(10) + I32(20) + I32(90) + I32(80)) + BaseEnd + classFields);
    const std::unique_ptr<TKeptFigure> kept = TKeptFigure::Read(record, draw, &Drawing);
    EXPECT_EQ(kept->StoredClassName(), QStringLiteral("TPicture"));
    EXPECT_EQ(kept->Layer, draw);
    // The calls from here to Select would change an ordinary figure. Comparing the whole record
    // after them shows that none reached the stored bytes. The hit test uses (10, 20), the first
    // stored point, and the rectangle covers both points, so the stored positions take no part
    // either.
    kept->MoveBy(5, 5);
    kept->RotateBy(900, TPoint{0, 0});
    kept->ScaleBy(200, 200, TPoint{0, 0});
    kept->SetStyleValue(0, 0xFF);
    kept->Select();
    EXPECT_FALSE(kept->Selected);
    EXPECT_TRUE(kept->Grips().empty());
    EXPECT_FALSE(kept->HitTest(10, 20));
    EXPECT_FALSE(kept->OverlapsRect(TRect{-100, -100, 100, 100}));
    EXPECT_EQ(kept->GetBoundsRect(), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(RecordOf(*kept), record);

    // The widths of the fields after "BaseEnd" are checked as well, although their meaning is
    // unknown. The damage thus shows when the record is read, not after it has been written into
    // another file.
    const std::vector<QByteArray> damaged = {
        QByteArray("TPicture", 8),                               // a class name without its NUL
        record.left(record.indexOf("BaseEnd")),                  // ends before "BaseEnd"
        record.chopped(1),                                       // the last text without its NUL
        Record("TPicture", BaseEnd + Tag(160, I32(1000)) + "x"), // block count past the end
        Record("TPicture", BaseEnd + Tag(225, "\x01\x02")),      // a double cut short
    };
    for (size_t i = 0; i < damaged.size(); ++i)
        EXPECT_THROW(TKeptFigure::Read(damaged[i], draw, &Drawing), EStreamError) << "case " << i;
}

TEST_F(FigureStreamTest, LayerNumberFallsBackToTheCallersLayerThenToLayerZero) {
    TLayer* second = Drawing.AddLayer(QStringLiteral("Draw"));
    // This layer is not in Drawing's list, so a figure found on it can have got it just from the
    // argument. Numbers 0 and 1 exist in the drawing; 2 is the first one past the end and -1 lies
    // before the start.
    TLayer own(QStringLiteral("Own"), nullptr);
    const QByteArray points = Block(150, I32(0) + I32(0) + I32(1) + I32(1));
    struct TCase {
        int32_t Number;
        TLayer* Given;
        TLayer* Expected;
    };
    const TCase cases[] = {{1, &own, second},
                           {2, &own, &own},
                           {-1, &own, &own},
                           {-5, nullptr, Drawing.LayerAt(0)},
                           {1, nullptr, second}};
    // A number that exists wins over the given layer, as 1 does with own. Otherwise the given
    // layer is used, and with none given, layer 0, as for -5. The figure is gone at the end of
    // each pass, before the layer it points to.
    for (const TCase& c : cases) {
        const auto back = ReadRecord(
            Record("TLine", Tag(21, I32(c.Number)) + Tag(24, I32(2)) + points + BaseEnd), &Drawing, c.Given);
        EXPECT_EQ(back->Layer, c.Expected) << c.Number;
    }
}

TEST_F(FigureStreamTest, DeeplyNestedGroupsAreRefusedNotOverflowed) {
    QByteArray record = RecordOf(TLine(0, 0, 1, 1, 1, 0, 0, 0, nullptr, true, &Drawing));
    // Each pass wraps the record so far in one more group. Tag 150 appears twice with different
    // meanings: before "BaseEnd" it is the empty point block, after it the block with the child's
    // record. Reading goes one level deeper per group, so the depth needs a limit, and 200 levels
    // must exceed it.
    for (int i = 0; i < 200; ++i)
        record = Record("TFigureGrp", Tag(24, I32(0)) + Block(150, {}) + BaseEnd + Block(150, record));
    EXPECT_THROW(ReadRecord(record, &Drawing), EStreamError);
}

// Every class goes out and back: the second record equals the first, byte for byte.
TEST_F(FigureStreamTest, EveryClassRoundTripsThroughItsRecord) {
    TLayer* layer = Drawing.LayerAt(0);
    std::vector<std::unique_ptr<TFigure>> figures;
    figures.push_back(
        std::make_unique<TLine>(1, 2, 300, -40, 2, psDot, 0x0000FF, rsBothLight, layer, true, &Drawing));
    figures.push_back(std::make_unique<TVertex>(-5, 7, layer, true, &Drawing));
    figures.push_back(std::make_unique<TRectangle>(10, 20, 50, 60, 1, psSolid, 0, bsDiagCross, 0xFF00FF,
                                                   layer, true, &Drawing));
    figures.push_back(std::make_unique<TEllipse>(100, 100, 40, 20, 300, 1, psSolid, 0, bsSolid, 0x00FFFF,
                                                 layer, true, &Drawing));
    figures.push_back(
        std::make_unique<TCircle>(5, 5, 33, 1, psSolid, 0, bsHorizontal, 0x808080, layer, true, &Drawing));
    figures.push_back(std::make_unique<TArc>(0, 0, 50, 0.25, 4.5, 1, psSolid, 0, bsSolid, 0xFF, asPie, layer,
                                             true, &Drawing));
    const TPoint pts[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    auto poly = std::make_unique<TPolyline>(pts, 1, psSolid, 0, bsSolid, 0xFF, rsRightSolid, true, layer,
                                            true, &Drawing);
    // A different type on two segments makes the record carry a mixture. Values away from the
    // defaults matter throughout this list: a field the reader passed over comes back as its
    // default, and the second record differs just when the original value was another one.
    poly->SetSegmentType(2, sCurve);
    poly->SetSegmentType(3, sArc);
    figures.push_back(std::move(poly));
    auto text = std::make_unique<TText>(10, 10, 30, 0.8, QStringLiteral("Caf\u00E9 12"),
                                        QStringLiteral("DejaVu Sans"), 0, layer, true, &Drawing);
    text->Font.Italic = true;
    text->Color = 0x00AA00;
    figures.push_back(std::move(text));
    auto block = std::make_unique<TBlock>(layer, &Drawing);
    block->BlockName = QStringLiteral("Amp");
    // The child line makes the block's record contain another complete record, so this case covers
    // the nested reading and writing too.
    block->AddFigure(std::make_unique<TLine>(0, 0, 5, 5, 1, 0, 0, 0, layer, true, &Drawing));
    block->Combined = true;
    figures.push_back(std::move(block));

    for (const auto& figure : figures) {
        const QByteArray first = RecordOf(*figure);
        const auto back = ReadRecord(first, &Drawing);
        ASSERT_NE(back, nullptr) << figure->ClassName().toStdString();
        EXPECT_EQ(back->ClassName(), figure->ClassName());
        EXPECT_EQ(RecordOf(*back), first) << figure->ClassName().toStdString();
    }
    // And every registered class as its record reader makes it: read once (which gives it its
    // defaults), it goes out and back the same.
    for (int i = 0; i < FigureClasses().Count(); ++i) {
        const TFigureClass& figureClass = FigureClasses().At(i);
        SCOPED_TRACE(figureClass.Name.toStdString());
        const auto made = ReadRecord(RecordOf(*figureClass.Create(layer, &Drawing, true)), &Drawing);
        ASSERT_NE(made, nullptr);
        const QByteArray first = RecordOf(*made);
        const auto back = ReadRecord(first, &Drawing);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(RecordOf(*back), first);
    }
}

// Records need the exact class name, while a tool may be named in any case. A second registration
// must leave the count as it is, so callers may register without asking whether it was done
// before.
TEST(FigureRegistry, ExactNamesForRecordsAndAnyCaseForTools) {
    RegisterStandardFigureClasses();
    const int count = FigureClasses().Count();
    RegisterStandardFigureClasses(); // added only once
    EXPECT_EQ(FigureClasses().Count(), count);
    ASSERT_NE(FigureClasses().Find(QStringLiteral("TLine")), nullptr);
    EXPECT_EQ(FigureClasses().Find(QStringLiteral("tline")), nullptr);
    const TFigureClass* tool = FigureClasses().FindTool(QStringLiteral("trectangle"));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Name, QStringLiteral("TRectangle"));
    EXPECT_EQ(tool->ShapeKind(), skBox);
    EXPECT_FALSE(tool->SingleStepPlacement());
}

} // namespace

namespace {

TEST(Clipboard, StreamsGoOnTheClipboardAndComeBackRewound) {
    EnsureGuiApplication();
    // The explicit length of 23 keeps the text behind the inner NUL; a plain literal would end
    // after 12 bytes.
    TMemoryStream out(QByteArray("figure bytes\0with a NUL", 23));
    StreamToClipboard(out, QStringLiteral("ZazivUza Figure"));
    TMemoryStream in(QByteArray("head:"));
    // A stream made from bytes starts at position 0. Moving to the end first makes the clipboard
    // data follow "head:" instead of overwriting it, which gives 5 + 23 = 28 bytes. Afterwards the
    // position is back at 0, so a reader meets the head first.
    in.Seek(0, TSeekOrigin::End);
    ClipboardToStream(in, QStringLiteral("ZazivUza Figure"));
    EXPECT_EQ(in.Bytes(), QByteArray("head:figure bytes\0with a NUL", 28));
    EXPECT_EQ(in.Position(), 0);
    TMemoryStream other;
    ClipboardToStream(other, QStringLiteral("Another Format")); // no such data: nothing
    EXPECT_EQ(other.Size(), 0);
}

} // namespace
