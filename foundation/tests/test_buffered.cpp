#include "BufferedStream.h"

#include <gtest/gtest.h>

namespace {

// Counts the reads that reach the wrapped stream.
class TCountingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void* buffer, int64_t count) override {
        ++Reads;
        return TMemoryStream::Read(buffer, count);
    }
    int Reads = 0;
};

QByteArray Pattern(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(i * 7 + i / 256);
    return b;
}

} // namespace

TEST(ReadBufferFilter, LargeReadSpansBuffers) {
    const QByteArray data = Pattern(20000);
    TCountingStream raw(data);
    TReadBufferFilter f(raw);
    QByteArray got(10000, '\0');
    EXPECT_EQ(f.Read(got.data(), 10000), 10000);
    EXPECT_EQ(got, data.left(10000));
    EXPECT_EQ(f.Position(), 10000);
    EXPECT_EQ(raw.Reads, 2);
    QByteArray rest(20000, '\0');
    EXPECT_EQ(f.Read(rest.data(), 20000), 10000); // short only at the end
    EXPECT_EQ(rest.left(10000), data.mid(10000));
}

TEST(ReadBufferFilter, ByteAtATimeThenEnd) {
    const QByteArray data = Pattern(9000);
    TCountingStream raw(data);
    TReadBufferFilter f(raw);
    QByteArray got;
    char c;
    while (f.Read(&c, 1) == 1)
        got.append(c);
    EXPECT_EQ(got, data);
    EXPECT_EQ(f.Read(&c, 1), 0);
    EXPECT_LE(raw.Reads, 4); // one per 8 KiB, not one per byte
}

TEST(ReadBufferFilter, RewindAndForbiddenSeeks) {
    const QByteArray data = Pattern(300);
    TMemoryStream raw(data);
    TReadBufferFilter f(raw);
    char buf[100];
    f.ReadBuffer(buf, 100);
    EXPECT_EQ(f.Seek(0, TSeekOrigin::Beginning), 0);
    f.ReadBuffer(buf, 1);
    EXPECT_EQ(buf[0], data[0]);

    for (auto [offset, origin] : {std::pair{5, TSeekOrigin::Beginning}, std::pair{1, TSeekOrigin::Current},
                                  std::pair{0, TSeekOrigin::End}}) {
        try {
            f.Seek(offset, origin);
            ADD_FAILURE() << "seek allowed";
        } catch (const EOndaError& e) {
            EXPECT_EQ(e.Message(), "Only soFromBeginning seek is possible");
        }
    }
    EXPECT_THROW(f.Size(), EOndaError);
    EXPECT_EQ(f.Write("x", 1), 0);
}

TEST(ReadBufferFilter, TextUpToZeroAcrossTheBufferEdge) {
    // A zero just before, at and just after the end of the first 8 KiB; the byte after the zero
    // is the next read, and a last text without its zero gives what there was and false.
    for (const int zeroAt : {0, 8190, 8191, 8192, 8193, 16384}) {
        QByteArray data(zeroAt, 'a');
        data.append('\0');
        data.append("bc");
        TCountingStream raw(data);
        TReadBufferFilter f(raw);
        QByteArray text("x");
        ASSERT_TRUE(f.ReadUpToZero(text)) << zeroAt;
        EXPECT_EQ(text, "x" + QByteArray(zeroAt, 'a')) << zeroAt;
        EXPECT_EQ(f.Position(), zeroAt + 1) << zeroAt;
        QByteArray rest;
        EXPECT_FALSE(f.ReadUpToZero(rest)) << zeroAt;
        EXPECT_EQ(rest, "bc") << zeroAt;
        EXPECT_LE(raw.Reads, data.size() / TReadBufferFilter::BufferSize + 2) << zeroAt; // and the one at the end
    }
}
