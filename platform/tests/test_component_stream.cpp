/*
 * Checks the binary component format from both sides: TComponentWriter turns TStreamValue and
 * TStreamObject trees into bytes, and TComponentReader turns bytes back into equal trees. Values
 * are compared with exact bytes as well as read back, because a round trip alone would miss a
 * mistake that both sides share. A record is a signature followed by an object, whose properties
 * and children are two lists that each end with a zero byte. The later tests hand damaged bytes to
 * the reader and unwritable data to the writer, and expect EComponentStreamError from both.
 */
#include "ComponentStream.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The stream is new for each value, so the result holds the value's bytes alone, without the
// signature that starts a record.
QByteArray CsWrittenValue(const TStreamValue& value) {
    TMemoryStream stream;
    TComponentWriter writer(stream);
    writer.WriteValue(value);
    return stream.Bytes();
}

TStreamValue CsText(const QString& text) {
    return TStreamValue::OfText(text);
}

QByteArray CsHex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Taken by value and moved into place. In the stream the items stand between the type byte 01 and
// a closing 00.
TStreamValue CsListOf(std::vector<TStreamValue> items) {
    TStreamValue v;
    v.Type = TValueType::List;
    v.Items = std::move(items);
    return v;
}

// The type decides which number counts: Currency takes the integer, in ten-thousandths, while
// Single and Date take the real.
TStreamValue CsTyped(TValueType type, int64_t integer = 0, double real = 0) {
    TStreamValue v;
    v.Type = type;
    v.Integer = integer;
    v.Real = real;
    return v;
}

} // namespace

// Each value is written as the format says (type byte, smallest integer, texts by what cp1252 can
// hold) and reads back equal.
TEST(ComponentStream, ValuesAreWrittenAsTheFormatSaysAndReadBack) {
    // The type is set by hand because the plain texts below come out in the one-byte or UTF-8
    // forms. The wide form counts characters, not bytes: 2 for four bytes of text.
    TStreamValue wide;
    wide.Type = TValueType::WString;
    wide.Text = QStringLiteral("A\u00e9");
    TStreamValue collection;
    collection.Type = TValueType::Collection;
    // Two items, the second without properties. Each opens with 01 and ends with 00, and one more
    // 00 ends the collection, hence the tail 00, 01 00, 00.
    collection.Records = {{{"Width", TStreamValue::OfInteger(5)}}, {}};
    struct Case {
        const char* what;
        TStreamValue value;
        QByteArray bytes;
    };
    // Longer than the 255 that a one-byte length can hold, so the type changes to 0c with a
    // four-byte length: 2c010000 is 300, low byte first.
    const QString longText(300, QLatin1Char('x'));
    // Integers take the smallest size that holds them: 127 is the last for one byte, so 128
    // becomes 03 8000. Extended reals are eight bytes of mantissa with its leading 1 stored, then
    // sign and exponent: -2.5 is -1.25 times 2, which gives mantissa a0 at the top and c000 for
    // the sign with exponent 4000. A text with a zero character goes out as UTF-8, although its
    // characters would fit one byte each.
    const Case cases[] = {
        {"zero", TStreamValue::OfInteger(0), CsHex("0200")},
        {"int8 low", TStreamValue::OfInteger(-128), CsHex("0280")},
        {"int16", TStreamValue::OfInteger(128), CsHex("038000")},
        {"int16 low", TStreamValue::OfInteger(-129), CsHex("037fff")},
        {"int32", TStreamValue::OfInteger(32768), CsHex("0400800000")},
        {"int32 low", TStreamValue::OfInteger(INT32_MIN), CsHex("0400000080")},
        {"int64", TStreamValue::OfInteger(int64_t(1) << 32), CsHex("130000000001000000")},
        {"false", TStreamValue::OfBoolean(false), CsHex("08")},
        {"true", TStreamValue::OfBoolean(true), CsHex("09")},
        {"extended one", TStreamValue::OfReal(1.0),
         CsHex("05"
               "00000000000000"
               "80"
               "ff3f")},
        {"extended -2.5", TStreamValue::OfReal(-2.5), CsHex("0500000000000000a000c0")},
        {"extended zero", TStreamValue::OfReal(0.0), CsHex("0500000000000000000000")},
        {"short text", CsText(QStringLiteral("abc")), CsHex("0603616263")},
        {"cp1252 euro", CsText(QStringLiteral("\u20ac")), CsHex("060180")},
        {"empty text", CsText(QString()), CsHex("0600")},
        {"long text", CsText(longText), CsHex("0c2c010000") + QByteArray(300, 'x')},
        {"beyond cp1252", CsText(QStringLiteral("\u65e5")), CsHex("1403000000e697a5")},
        {"a zero inside", CsText(QString(QChar(0)) + QLatin1Char('a')), CsHex("14020000000061")},
        {"wide", wide,
         CsHex("1202000000"
               "4100e900")},
        {"ident", TStreamValue::OfIdent("clRed"), CsHex("0705") + QByteArray("clRed")},
        {"nil", CsTyped(TValueType::Nil), CsHex("0d")},
        {"binary", TStreamValue::OfBinary(CsHex("00ff")), CsHex("0a0200000000ff")},
        {"set", TStreamValue::OfSet({"fsBold", "fsItalic"}),
         CsHex("0b06") + "fsBold" + CsHex("08") + "fsItalic" + CsHex("00")},
        {"empty set", TStreamValue::OfSet({}), CsHex("0b00")},
        {"list", CsListOf({TStreamValue::OfInteger(1), CsText(QStringLiteral("a"))}),
         CsHex("010201060161"
               "00")},
        {"collection", collection,
         CsHex("0e01") + QByteArray("\x05Width") +
             CsHex("0205"
                   "00"
                   "0100"
                   "00")},
        {"single", CsTyped(TValueType::Single, 0, 1.5), CsHex("0f0000c03f")},
        {"currency", CsTyped(TValueType::Currency, 12345), CsHex("103930000000000000")},
        {"date", CsTyped(TValueType::Date, 0, 2.0), CsHex("110000000000000040")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(CsWrittenValue(c.value).toHex(), c.bytes.toHex());
        TComponentReader reader(c.bytes);
        EXPECT_EQ(reader.ReadValue(), c.value);
        // A reader that returned the right value but stopped before its closing byte would leave
        // something here.
        EXPECT_EQ(reader.BytesLeft(), 0);
    }
}

TEST(ComponentStream, ExtendedRealsConvertToAndFromDoubles) {
    // The extended format has more mantissa and exponent bits than a double, so each of these fits
    // without rounding, the smallest denormal included, and exact equality can be asked for.
    const double values[] = {1.0 / 3.0,
                             -1e300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             -0.0,
                             123456.789};
    for (double v : values) {
        unsigned char bytes[10];
        DoubleToExtended(v, bytes);
        const double back = ExtendedToDouble(bytes);
        EXPECT_EQ(back, v) << v;
        // Needed beside the comparison above, because -0.0 equals 0.0.
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
    }
    unsigned char nan[10];
    DoubleToExtended(std::numeric_limits<double>::quiet_NaN(), nan);
    // NaN is unequal even to itself, so it cannot go through the loop above.
    EXPECT_TRUE(std::isnan(ExtendedToDouble(nan)));
    // Extended values beyond the double's range: infinity, or zero below it.
    const QByteArray huge = CsHex("0000000000000080fe7f");
    // Exponent 7ffe is the highest of the finite extended values, so the bytes hold a finite
    // number that only the conversion turns into infinity.
    EXPECT_TRUE(std::isinf(ExtendedToDouble(reinterpret_cast<const unsigned char*>(huge.constData()))));
    // Exponent 0001 with the leading bit set is a normal extended value near 2 to the power
    // -16382, far below the smallest double, about 2 to the power -1074.
    const QByteArray tiny = CsHex("00000000000000800100");
    EXPECT_EQ(ExtendedToDouble(reinterpret_cast<const unsigned char*>(tiny.constData())), 0.0);
}

// Reals are read from every numeric type; texts from every text type; identifiers include the
// Boolean and nil types; a value of the wrong type is refused with the types named.
TEST(ComponentStream, TypedReadsAcceptTheirTypesAndRefuseOthers) {
    EXPECT_EQ(TComponentReader(CsHex("0205")).ReadReal(), 5.0);
    // The stored integer is 0x3039, or 12345, and currency counts ten-thousandths, which gives
    // 1.2345.
    EXPECT_EQ(TComponentReader(CsHex("103930000000000000")).ReadReal(), 1.2345);
    EXPECT_EQ(TComponentReader(CsHex("0f0000c03f")).ReadReal(), 1.5);
    EXPECT_EQ(TComponentReader(CsHex("12010000004100")).ReadText(), QStringLiteral("A"));
    // The stream holds only the type byte; the reader supplies the name that belongs to it.
    EXPECT_EQ(TComponentReader(CsHex("09")).ReadIdent(), QByteArray("True"));
    EXPECT_EQ(TComponentReader(CsHex("0d")).ReadIdent(), QByteArray("nil"));
    try {
        // Caught by hand because the message is checked too: it must name the type wanted and the
        // type found.
        TComponentReader(CsHex("0603616263")).ReadInteger();
        ADD_FAILURE() << "a text read as an integer";
    } catch (const EComponentStreamError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("integer expected, String found"))) << e.what();
    }
    // An integer 0 is not taken for False, nor converted to a text in the next check.
    EXPECT_THROW(TComponentReader(CsHex("0200")).ReadBoolean(), EComponentStreamError);
    EXPECT_THROW(TComponentReader(CsHex("0200")).ReadText(), EComponentStreamError);
    EXPECT_THROW(TComponentReader(CsHex("0603616263")).ReadReal(), EComponentStreamError);
}

TEST(ComponentStream, ObjectTreesRoundTripWithPrefixesAndChildren) {
    TStreamObject page;
    page.ClassName = "TrpPage";
    // A dotted name is one property with that whole name; no nested object stands behind it.
    page.Properties = {{"PageNo", TStreamValue::OfInteger(3)},
                       {"PrinterSetup.PaperName", CsText(QStringLiteral("A4"))}};
    TStreamObject text;
    text.ClassName = "TrpDrawText";
    text.Name = "Label1";
    text.Properties = {{"Text", CsText(QStringLiteral("Caf\u00e9 \u03a9"))},
                       {"Font.Style", TStreamValue::OfSet({"fsBold"})}};
    TStreamObject inherited;
    inherited.ClassName = "TrpDrawLine";
    // This child carries flags and a position and also has a child of its own, so the prefix is
    // read back in the middle of a tree and not just at a leaf.
    inherited.Flags = ffInherited | ffChildPos;
    inherited.ChildPos = 7;
    TStreamObject grandChild;
    grandChild.ClassName = "TrpOutlineNode";
    inherited.Children.push_back(grandChild);
    // The children are copied here, so the grandchild had to be attached first; a later change to
    // either local object would not reach the page.
    page.Children = {text, inherited};

    TMemoryStream stream;
    stream.WriteBuffer("xy", 2); // a record need not start the stream
    TComponentWriter(stream).WriteRecord(page);
    const QByteArray bytes = stream.Bytes();
    // Four bytes of signature, one of length and seven of name make the 12, counted from behind
    // the two leading bytes.
    EXPECT_EQ(bytes.mid(2, 12), QByteArray("TPF0\x07TrpPage"));
    EXPECT_EQ(bytes.right(2), CsHex("0000")); // the page's and its last child's ends

    stream.SetPosition(2);
    TComponentReader reader(stream);
    EXPECT_EQ(reader.ReadRecord(), page);
    // Moves the stream to the place where the reader stopped. The expected position counts from
    // the start of the stream, so it includes the two bytes before the record.
    reader.Sync();
    EXPECT_EQ(stream.Position(), bytes.size());
    EXPECT_EQ(page.Property("PageNo")->Integer, 3);
    // An absent property gives a null pointer, so a caller has to test the result unless it knows
    // that the property is there.
    EXPECT_EQ(page.Property("Missing"), nullptr);
}

// A reader over a file stream reads the bytes once and leaves the stream where it stopped.
TEST(ComponentStream, ReadsFromAFileStream) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("objects.bin"));
    TStreamObject object;
    object.ClassName = "TThing";
    object.Properties = {{"Count", TStreamValue::OfInteger(70000)}};
    {
        TFileStream out(path, TFileStream::TMode::Create);
        TComponentWriter writer(out);
        writer.WriteRecord(object);
        writer.WriteRecord(object);
        // Committed before the block ends the output stream's life; only then is the same path
        // opened for reading.
        out.Commit();
    }
    TFileStream in(path, TFileStream::TMode::Read);
    // Both records are the same object, so half the file is exactly one of them, and reading
    // begins at the second.
    const int64_t recordSize = in.Size() / 2;
    in.SetPosition(recordSize);
    TComponentReader reader(in);
    EXPECT_EQ(reader.ReadRecord(), object);
    reader.Sync();
    EXPECT_EQ(in.Position(), 2 * recordSize);
}

// Damaged bytes are refused with a message that says what is wrong and where, never read past
// their end, and never make the reader allocate what the bytes cannot hold.
TEST(ComponentStream, DamagedInputIsRefusedWithItsCause) {
    // Signature, class name "T" and an empty name, cut off before the property list ends. Most
    // cases below go on from here with 0150, a property named "P", and then a damaged value.
    const QByteArray object = QByteArray("TPF0") + CsHex("0154") + CsHex("00");
    // Forty lists opened and none closed: the limit of 32 is passed while bytes remain, so the
    // error names the nesting and not the end of the input.
    QByteArray deepList = QByteArray("TPF0") + CsHex("015400") + CsHex("0150");
    for (int i = 0; i < 40; ++i)
        deepList += CsHex("01");
    // Each group is an object with class "T", no name and no properties. What follows is read as
    // its children, so every group lies inside the one before.
    QByteArray deepObjects = QByteArray("TPF0");
    for (int i = 0; i < 40; ++i)
        deepObjects += CsHex("01540000");
    QByteArray okObjects = QByteArray("TPF0");
    for (int i = 0; i < TComponentReader::MaxNesting; ++i)
        okObjects += CsHex("01540000");
    // One zero for each open object ends its list of children, the innermost first.
    for (int i = 0; i < TComponentReader::MaxNesting; ++i)
        okObjects += CsHex("00");
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message; // part of the message
    };
    // The lengths are chosen to mislead: 15 hex is type 21, ffffffff reads as -1, and 1073741824
    // wide characters would need 2 to the power 31 bytes, one more than a signed 32-bit count can
    // hold. Each must be checked against the bytes left before memory is taken.
    const Case cases[] = {
        {"empty", QByteArray(), "does not start with \"TPF0\""},
        {"wrong signature", QByteArray("TPF1") + CsHex("01540000"), "does not start with \"TPF0\""},
        {"ends in the class name", QByteArray("TPF0") + CsHex("0554"), "5 bytes needed, 1 left"},
        {"empty class name", QByteArray("TPF0") + CsHex("000000"), "without a class name"},
        {"ends before the properties end", object, "1 bytes needed, 0 left"},
        {"unknown value type", object + CsHex("0150") + CsHex("15"), "unknown value type 21"},
        {"end of a list as a value", object + CsHex("0150") + CsHex("00"), "end of a list found"},
        {"text longer than the bytes", object + CsHex("01500cffffff7f41"), "a length of 2147483647 bytes"},
        {"negative length", object + CsHex("01500affffffff"), "a length of -1 bytes"},
        {"binary beyond the bytes", object + CsHex("01500a0500000041"), "a length of 5 bytes, 1 left"},
        {"wide text beyond the bytes", object + CsHex("0150120000004041"), "a text of 1073741824 characters"},
        {"utf8 text beyond the bytes", object + CsHex("015014ffff000041"), "a length of 65535 bytes"},
        {"extended cut short", object + CsHex("0150050000"), "10 bytes needed, 2 left"},
        {"set not ended", object + CsHex("01500b0141"), "1 bytes needed, 0 left"},
        {"lists nested too deep", deepList, "nested deeper than 32"},
        {"objects nested too deep", deepObjects, "nested deeper than 32"},
        {"list not ended", object + CsHex("0150010202"), "1 bytes needed, 0 left"},
        {"collection item not a list", object + CsHex("01500e0900"), "List expected, True found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComponentReader reader(c.bytes);
        try {
            (void)reader.ReadRecord();
            // Reached only if the damaged record was accepted.
            ADD_FAILURE() << "read";
        } catch (const EComponentStreamError& e) {
            // The cause differs from case to case, while the opening words with the byte position
            // are common to them.
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << e.what();
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Damaged component stream at byte ")))
                << e.what();
        }
    }
    // Exactly the deepest nesting allowed reads.
    TComponentReader ok(okObjects);
    EXPECT_NO_THROW((void)ok.ReadRecord());
}

TEST(ComponentStream, WriterRefusesWhatTheFormatCannotHold) {
    TMemoryStream stream;
    TComponentWriter writer(stream);
    // One byte more than a one-byte length can express.
    EXPECT_THROW(writer.WriteShortString(QByteArray(256, 'a')), EComponentStreamError);
    EXPECT_THROW(writer.WriteIdent(QByteArray()), EComponentStreamError);
    // A default object has no class name, which the reader refuses as well.
    EXPECT_THROW(writer.WriteObject(TStreamObject{}), EComponentStreamError);
    TStreamValue deep = TStreamValue::OfInteger(1);
    // After 32 rounds the integer lies inside 32 lists and is itself the 33rd level, one more than
    // allowed. The writer shares the reader's limit, so it does not produce a stream that could
    // not be read back.
    for (int i = 0; i < TComponentReader::MaxNesting; ++i)
        deep = CsListOf({deep});
    EXPECT_THROW(writer.WriteValue(deep), EComponentStreamError);
    EXPECT_THROW(writer.WriteValue(CsTyped(TValueType::Null)), EComponentStreamError);
}
