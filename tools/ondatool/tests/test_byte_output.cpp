// The bytes the tool's large outputs are written with read byte for byte as the text stream
// writes the same pieces: to a device (the encoder's state kept from piece to piece, a surrogate
// without its pair as the stream encodes it), to a string, and after text the stream held.

#include "ByteOutput.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QTextStream>

#include <functional>
#include <string>
#include <vector>

namespace {

// One piece of a printout, written both ways.
struct TPiece {
    std::function<void(TByteOutput&)> Bytes;
    std::function<void(QTextStream&)> Stream;
};

TPiece Ascii(const char* text) {
    return {[text](TByteOutput& out) { out.Ascii(text); }, [text](QTextStream& out) { out << text; }};
}

TPiece Text(const QString& text) {
    return {[text](TByteOutput& out) { out.Text(text); }, [text](QTextStream& out) { out << text; }};
}

TPiece Padded(const QString& text, int width) {
    return {[text, width](TByteOutput& out) { out.TextPadded(text, width); },
            [text, width](QTextStream& out) { out << text.leftJustified(width); }};
}

TPiece Numbers(double value) {
    return {[value](TByteOutput& out) {
                out.Fixed(value, 2);
                out.Ascii(' ');
                out.FixedRight(value, 1, 9);
                out.Ascii(' ');
                out.Shortest(value);
                out.Ascii(' ');
                out.Integer(qint64(value));
            },
            [value](QTextStream& out) {
                QString text;
                AppendFixed(text, value, 2);
                text += QLatin1Char(' ');
                AppendFixedRight(text, value, 1, 9);
                text += QLatin1Char(' ');
                AppendShortest(text, value);
                out << text << ' ' << QString::number(qint64(value));
            }};
}

const QChar High(0xd83d);
const QChar Low(0xdcfa);

// The pieces of each case, in order.
std::vector<std::pair<const char*, std::vector<TPiece>>> Cases() {
    return {
        {"plain", {Ascii("Ports:\n"), Text(QStringLiteral("Sheet 'Scala 1'")), Ascii("\n")}},
        {"beyond ASCII",
         {Text(QStringLiteral("dBµV àè € ")), Text(QString::fromUtf8("\xF0\x9F\x93\xBA tv"))}},
        {"padded",
         {Padded(QStringLiteral("E21"), 6), Padded(QStringLiteral("COFDMXX"), 6), Padded(QString(), 3)}},
        {"numbers", {Numbers(85.125), Numbers(-0.001), Numbers(9999999), Numbers(2.675), Numbers(-85.125)}},
        {"numbers of many digits, repeated",
         {Numbers(1.0 / 3), Numbers(-98.01412244897965), Numbers(1.0 / 3), Numbers(123456.78901234567),
          Numbers(-98.01412244897965), Numbers(85.125)}},
        {"numbers after a lone high surrogate",
         {Text(QStringLiteral("a") + High), Numbers(2.0 / 3), Numbers(2.0 / 3), Numbers(45)}},
        {"a pair split over two pieces",
         {Text(QStringLiteral("a") + High), Text(QString(Low) + QStringLiteral("b"))}},
        {"a lone high surrogate before ASCII", {Text(QStringLiteral("a") + High), Ascii("b\n")}},
        {"a lone high surrogate before spaces", {Padded(QString(High), 4), Ascii("|")}},
        {"a lone high surrogate before a number", {Text(QString(High)), Numbers(1.5)}},
        {"lone surrogates inside", {Text(QString(Low) + High + QStringLiteral("x") + Low)}},
        {"a lone high surrogate at the end", {Ascii("end"), Text(QString(High))}},
        {"nothing", {}},
    };
}

// The bytes of the pieces written by the stream itself, to a device.
QByteArray StreamBytes(const std::vector<TPiece>& pieces, const char* before) {
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    {
        QTextStream out(&device);
        out << before;
        for (const TPiece& piece : pieces)
            piece.Stream(out);
    }
    return bytes;
}

// The same through the byte output, with a flush in the middle when told.
QByteArray OutputBytes(const std::vector<TPiece>& pieces, const char* before, bool flushBetween) {
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    {
        QTextStream out(&device);
        out << before;
        TByteOutput output(out);
        for (const TPiece& piece : pieces) {
            piece.Bytes(output);
            if (flushBetween) output.Flush();
        }
    }
    return bytes;
}

TEST(ByteOutput, WritesTheBytesTheStreamWrites) {
    for (const auto& [name, pieces] : Cases()) {
        for (const char* before : {"", "held by the stream, \u00e8\n"}) {
            const QByteArray expected = StreamBytes(pieces, before);
            EXPECT_EQ(OutputBytes(pieces, before, false), expected) << name;
            EXPECT_EQ(OutputBytes(pieces, before, true), expected) << name << ", flushed between pieces";
        }
    }
}

// A stream over a string gets the text itself (a lone surrogate stays as it is).
TEST(ByteOutput, AStreamOverAStringGetsTheText) {
    for (const auto& [name, pieces] : Cases()) {
        QString expected;
        {
            QTextStream out(&expected);
            out << "before ";
            for (const TPiece& piece : pieces)
                piece.Stream(out);
        }
        QString written;
        {
            QTextStream out(&written);
            out << "before ";
            TByteOutput output(out);
            for (const TPiece& piece : pieces)
                piece.Bytes(output);
        }
        EXPECT_EQ(written, expected) << name;
    }
}

// More than the buffer holds, in pieces larger than it too.
TEST(ByteOutput, LargeOutputsArriveWhole) {
    const QString line = QString(QStringLiteral("channel à")).repeated(1000) + QLatin1Char('\n');
    std::vector<TPiece> pieces;
    for (int i = 0; i < 300; ++i)
        pieces.push_back(i % 3 == 0 ? Text(line) : Ascii("    E21     474.00 MHz COFDM  level  80.12\n"));
    pieces.push_back(Text(line.repeated(200)));
    EXPECT_EQ(OutputBytes(pieces, "", false), StreamBytes(pieces, ""));
}

} // namespace
