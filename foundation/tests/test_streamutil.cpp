/*
 * Fixes the byte layout of tagged fields and records, and the way their readers behave on damaged
 * input. Fields are written to a memory stream and compared byte by byte, then read back from
 * memory or through a forward-only buffered filter, which must give the same results. A sample
 * record kept in a data file guards the whole layout and is also cut at every length to show that
 * a partial record is never accepted. Readers consume fields strictly in sequence, so most tests
 * rewind or create a new stream before reading again.
 */
#include "BufferedStream.h"
#include "SampleRecord.h"
#include "StreamUtil.h"

#include "Clipboard.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// ONDA_TEST_DATA must be a string literal supplied by the build, since it is joined to the file
// name at compile time.
const QString kGolden = QStringLiteral(ONDA_TEST_DATA "/sample_record.bin");

// Takes ints so that bytes above 127, such as 0xFB, can be listed without a narrowing error; the
// cast keeps the low eight bits.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// Gives an empty array when the file cannot be opened. Callers must check for that, or the
// truncation loop would run zero times and pass.
QByteArray ReadGolden() {
    QFile f(kGolden);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace

TEST(StreamUtil, SampleRecordMatchesGoldenFileAndReadsBackEqual) {
    const TSampleRecord example = TSampleRecord::Example();
    TMemoryStream out;
    example.Save(out);
    // With this variable set, the stored file is replaced by the current output, so the comparison
    // below passes whatever the layout is. The QFile closes at the end of the block, before the
    // file is read again.
    if (qEnvironmentVariableIsSet("ONDA_UPDATE_GOLDEN")) {
        QFile f(kGolden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out.Bytes());
    }
    const QByteArray golden = ReadGolden();
    ASSERT_FALSE(golden.isEmpty()) << "missing " << kGolden.toStdString();
    // Both sides are turned into hex so that a failure shows the differing bytes in readable form.
    EXPECT_EQ(out.Bytes().toHex(' ').toStdString(), golden.toHex(' ').toStdString());

    // Through the memory stream and through the buffered reader over the file.
    TMemoryStream in(golden);
    EXPECT_TRUE(TSampleRecord::Load(in).Equals(example));
    // The record must use up the whole file; leftover bytes would mean the reader skipped a field
    // that the writer stores.
    EXPECT_EQ(in.Position(), golden.size());
    TFileStream file(kGolden, TFileStream::TMode::Read);
    TReadBufferFilter buffered(file);
    EXPECT_TRUE(TSampleRecord::Load(buffered).Equals(example));
}

TEST(StreamUtil, FieldEncodings) {
    // Each expected row starts with the tag, and numbers follow with the lowest byte first: 70000
    // is 0x11170, hence 70 11 01 00. A narrow width keeps only the low bytes, so 300 (0x12C)
    // becomes 2C. A real is an eight-byte double plus two filler bytes. Texts end with a zero
    // byte, so a NUL inside one is dropped, and a character the code page lacks becomes '?'.
    struct Case {
        const char* Name;
        std::function<void(TStream&)> Write;
        QByteArray Expected;
    } cases[] = {
        {"int4 70000", [](TStream& s) { StreamUtil::WriteTaggedInt(3, s, 70000); },
         Bytes({3, 0x70, 0x11, 0x01, 0})},
        {"int4 -5", [](TStream& s) { StreamUtil::WriteTaggedInt(3, s, -5); },
         Bytes({3, 0xFB, 0xFF, 0xFF, 0xFF})},
        {"int2 -1", [](TStream& s) { StreamUtil::WriteTaggedInt(3, s, -1, 2); }, Bytes({3, 0xFF, 0xFF})},
        {"int1 300", [](TStream& s) { StreamUtil::WriteTaggedInt(3, s, 300, 1); }, Bytes({3, 0x2C})},
        {"bool", [](TStream& s) { StreamUtil::WriteTaggedBool(9, s, true); }, Bytes({9, 1})},
        {"real 1.0", [](TStream& s) { StreamUtil::WriteTaggedDouble(2, s, 1.0); },
         Bytes({2, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0})},
        {"empty text", [](TStream& s) { StreamUtil::WriteTaggedString(5, s, QString()); }, Bytes({5, 0})},
        {"text with NUL and a character cp1252 lacks",
         [](TStream& s) { StreamUtil::WriteTaggedString(5, s, QString("a") + QChar(0) + "b\u4E2D\u00E8"); },
         Bytes({5, 'a', 'b', '?', 0xE8, 0})},
        {"block",
         [](TStream& s) {
             // A block is stored as a four-byte length, here 2, followed by the contents.
             TMemoryStream b(QByteArray("xy"));
             StreamUtil::WriteTaggedStream(7, s, b);
             EXPECT_EQ(b.Position(), 2); // left at its end
         },
         Bytes({7, 2, 0, 0, 0, 'x', 'y'})},
        {"empty list",
         [](TStream& s) {
             // Even an empty list writes its full frame: the class name under tag 1, the text 1.0
             // under tag 2 and a four-byte count of zero under tag 3.
             std::vector<std::unique_ptr<TSampleShape>> none;
             WritePolymorphicList(s, "L", none);
         },
         Bytes({1, 'L', 0, 2, '1', '.', '0', 0, 3, 0, 0, 0, 0})},
        {"optional marker",
         [](TStream& s) {
             StreamUtil::WriteOptionalMarker(4, s, true);
             StreamUtil::WriteOptionalMarker(5, s, false);
         },
         Bytes({4, 's', 'i', 0, 5, 'n', 'o', 0})},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        c.Write(s);
        EXPECT_EQ(s.Bytes().toHex(' ').toStdString(), c.Expected.toHex(' ').toStdString()) << c.Name;
    }
}

TEST(StreamUtil, ReadingWidthsAndBooleans) {
    // One stream holds all five fields, so the reads below must follow the order and widths of
    // these bytes.
    TMemoryStream s(Bytes({3, 0xFF, 0xFF, 4, 0xFB, 0xFF, 0xFF, 0xFF, 5, 2, 6, 0, 7, 0x80}));
    // Narrow integers lose their sign: the -1 that was written in two bytes comes back as 65535,
    // while the four-byte -5 survives.
    EXPECT_EQ(StreamUtil::ReadTaggedInt(3, s, 2), 65535); // zero-extended
    EXPECT_EQ(StreamUtil::ReadTaggedInt(4, s, 4), -5);
    EXPECT_TRUE(StreamUtil::ReadTaggedBool(5, s)); // any non-zero byte
    EXPECT_FALSE(StreamUtil::ReadTaggedBool(6, s));
    EXPECT_EQ(StreamUtil::ReadTaggedInt(7, s, 1), 128);

    // The filler after a real is never interpreted.
    TMemoryStream r(Bytes({1, 0, 0, 0, 0, 0, 0, 0x04, 0x40, 0xAA, 0xBB, 2, 0}));
    EXPECT_EQ(StreamUtil::ReadTaggedDouble(1, r), 2.5);
    EXPECT_EQ(StreamUtil::ReadTaggedString(2, r), QString());
    // "si" announces an optional record; anything else is absent.
    TMemoryStream m(Bytes({1, 's', 'i', 0, 2, 'S', 'I', 0, 3, 0}));
    EXPECT_TRUE(StreamUtil::ReadOptionalMarker(1, m));
    EXPECT_FALSE(StreamUtil::ReadOptionalMarker(2, m));
    EXPECT_FALSE(StreamUtil::ReadOptionalMarker(3, m));
}

TEST(StreamUtil, WrongTagRaisesAfterTheTagByte) {
    TMemoryStream s(Bytes({4, 1, 0, 0, 0}));
    EXPECT_THROW(StreamUtil::ReadTaggedInt(3, s), EStreamError);
    // Only the tag has been consumed, so the position tells a caller where the unexpected field
    // begins: one byte back.
    EXPECT_EQ(s.Position(), 1);
    try {
        s.SetPosition(0);
        StreamUtil::ReadTaggedString(9, s);
    } catch (const EOndaError& e) {
        EXPECT_TRUE(e.Message().isEmpty());
    }
}

TEST(StreamUtil, TextsReadTheSameFromMemoryAndThroughAForwardOnlyStream) {
    // Many distinct texts, short (shared once decoded) and long, with characters beyond ASCII,
    // each written twice far apart and once skipped: every one reads back as written.
    QStringList texts{QString(), QStringLiteral("TPuntoContattoIngresso"), QStringLiteral("Qualità è €")};
    // The number makes every text distinct and the padding of 0 to 60 x's varies the length, so
    // T62 gets one x and T60 gets sixty.
    for (int i = 0; i < 3000; ++i)
        texts << QStringLiteral("T%1").arg(i) + QString(i % 61, QChar(u'x'));
    TMemoryStream out;
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& text : texts) {
            StreamUtil::WriteTaggedString(1, out, text);
            // This second text is the one that gets skipped. If a skip stopped a byte early or
            // late, the next tagged read would fail.
            StreamUtil::WriteTaggedString(2, out, text + QStringLiteral("!"));
        }
    TMemoryStream memory(out.Bytes());
    TMemoryStream wrapped(out.Bytes());
    TReadBufferFilter forward(wrapped);
    // The cast gives both pointers the common base type that the braced list needs.
    for (TStream* in : {static_cast<TStream*>(&memory), static_cast<TStream*>(&forward)})
        for (int pass = 0; pass < 2; ++pass)
            for (const QString& text : texts) {
                // ASSERT is used because after one bad read the stream is out of step and
                // thousands of further failures would follow.
                ASSERT_EQ(StreamUtil::ReadTaggedString(1, *in), text);
                // SkipString handles only the text itself, so its tag has to be taken first.
                ASSERT_EQ(StreamUtil::ReadByte(*in), 2);
                StreamUtil::SkipString(*in);
            }
    EXPECT_EQ(memory.Position(), memory.Size());
    // A text without its end raises, skipped or read, from either stream.
    const QByteArray open = Bytes({'a', 'b'});
    // Every call gets its own stream, since a failed read may already have moved the position.
    TMemoryStream cut(open), cutToo(open), cutWrapped(open);
    TReadBufferFilter cutForward(cutWrapped);
    EXPECT_THROW(StreamUtil::SkipString(cut), EStreamError);
    EXPECT_THROW(StreamUtil::ReadString(cutToo), EStreamError);
    EXPECT_THROW(StreamUtil::SkipString(cutForward), EStreamError);
}

TEST(StreamUtil, WrongHeaderClassRaises) {
    TMemoryStream s;
    StreamUtil::WriteHeader(s, "TCavoElettrico");
    s.SetPosition(0);
    EXPECT_NO_THROW(StreamUtil::ReadHeader(s, "TCavoGrafico")); // old name read as the new one
    // The header was consumed by the successful read above, so the stream has to be rewound to try
    // another class.
    s.SetPosition(0);
    EXPECT_THROW(StreamUtil::ReadHeader(s, "TCavoCoassiale"), EStreamError);
}

TEST(StreamUtil, EveryTruncationOfTheGoldenFileRaises) {
    const QByteArray golden = ReadGolden();
    ASSERT_FALSE(golden.isEmpty());
    // Runs from 0 bytes to one short of the full size; the complete file is the only length that
    // may load.
    for (qsizetype n = 0; n < golden.size(); ++n) {
        TMemoryStream s(golden.left(n));
        EXPECT_THROW(TSampleRecord::Load(s), EStreamError) << "truncated to " << n << " bytes";
    }
}

TEST(StreamUtil, BlockLengthPastTheDataRaisesWithoutAllocatingIt) {
    // The tag is followed by a length of 0xFFFFFFFF, but only 100 bytes of content are present.
    QByteArray data = Bytes({11, 0xFF, 0xFF, 0xFF, 0xFF});
    data.append(QByteArray(100, 'x'));
    TMemoryStream s(data);
    TMemoryStream block;
    EXPECT_THROW(StreamUtil::ReadTaggedStream(11, s, block), EStreamError);
    EXPECT_LE(block.Size(), 100); // grew only with the bytes present

    // The same through the buffered reader, which cannot tell its size.
    TMemoryStream raw(data);
    TReadBufferFilter buffered(raw);
    TMemoryStream block2;
    EXPECT_THROW(StreamUtil::ReadTaggedStream(11, buffered, block2), EStreamError);
}

TEST(StreamUtil, ListCountPastTheElementsRaises) {
    TMemoryStream s;
    StreamUtil::WriteHeader(s, "TSampleShapeList");
    // The count promises over two billion elements and none follows, so the load must fail at the
    // first one without calling the sink.
    StreamUtil::WriteTaggedInt(3, s, 0x7FFFFFFF);
    s.SetPosition(0);
    // Shared by both halves of the test: neither the excessive count nor the negative one may hand
    // over an element.
    int accepted = 0;
    EXPECT_THROW(ReadPolymorphicList(s, "TSampleShapeList", SampleShapeRegistry(),
                                     [&](std::unique_ptr<TSampleShape>) { ++accepted; }),
                 EStreamError);
    EXPECT_EQ(accepted, 0);

    // A negative count reads no element.
    TMemoryStream n;
    StreamUtil::WriteHeader(n, "TSampleShapeList");
    StreamUtil::WriteTaggedInt(3, n, -3);
    n.SetPosition(0);
    EXPECT_NO_THROW(ReadPolymorphicList(n, "TSampleShapeList", SampleShapeRegistry(),
                                        [&](std::unique_ptr<TSampleShape>) { ++accepted; }));
    EXPECT_EQ(accepted, 0);
}

TEST(StreamUtil, ClipboardCarriesARecord) {
    // An in-memory clipboard stands in for the real one, so the test neither depends on nor
    // disturbs what the user has copied.
    TMemoryClipboard clipboard;
    SetClipboard(&clipboard);
    const uint16_t format = RegisterClipboardFormat("Ondaschema Devices");
    TMemoryStream empty;
    StreamUtil::StreamFromClipboard(empty, format); // nothing there: nothing happens
    EXPECT_EQ(empty.Size(), 0);

    TMemoryStream out;
    TSampleRecord::Example().Save(out);
    StreamUtil::StreamToClipboard(out, format);
    TMemoryStream in;
    StreamUtil::StreamFromClipboard(in, format);
    // The received stream is left at its start, so Load can follow without a rewind.
    EXPECT_EQ(in.Position(), 0);
    EXPECT_TRUE(TSampleRecord::Load(in).Equals(TSampleRecord::Example()));
    TMemoryStream other;
    // Data is kept per format: asking for one that was not stored leaves the target stream empty.
    StreamUtil::StreamFromClipboard(other, RegisterClipboardFormat("Another format"));
    EXPECT_EQ(other.Size(), 0);
    // The clipboard object is local to this test, so the program-wide pointer has to be cleared
    // before the object goes out of scope.
    SetClipboard(nullptr);
}
