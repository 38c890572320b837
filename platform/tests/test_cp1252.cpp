/*
 * Checks the Windows-1252 conversion with fixed pairs of text and bytes and with a round trip over
 * the byte values 1 to 255.
 */
#include "Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EncodesTheHighHalfAndReplacesTheRest) {
    struct Case {
        QString Text;
        QByteArray Bytes;
    } cases[] = {
        {QStringLiteral("abc"), QByteArray("abc")},
        {QStringLiteral("\u20AC"), QByteArray("\x80")},           // euro sign
        {QStringLiteral("\u00E8\u00B5"), QByteArray("\xE8\xB5")}, // è µ
        {QStringLiteral("\u201C\u201D\u2026"), QByteArray("\x93\x94\x85")},
        {QStringLiteral("\u0178\u017E"), QByteArray("\x9F\x9E")},
        {QStringLiteral("\u4E2D"), QByteArray("?")},                  // not in the code page
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QByteArray("?")},     // outside the BMP: one '?'
        {QString(QChar(0)) + "a" + QChar(0) + "b", QByteArray("ab")}, // NUL dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1252::Encode(c.Text), c.Bytes) << c.Text.toStdString();
}

TEST(Cp1252, EveryNonZeroByteRoundTrips) {
    QByteArray all;
    // Starts at 1 because Encode drops NUL, so a zero byte could not come back.
    for (int b = 1; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = Cp1252::Decode(all);
    ASSERT_EQ(text.size(), 255);
    // The text begins with byte 1, so byte b sits at index b - 1: 0x80, the euro sign, is at 127.
    EXPECT_EQ(text.at(0x80 - 1), QChar(0x20AC));
    EXPECT_EQ(text.at(0xE8 - 1), QChar(0x00E8));
    EXPECT_EQ(Cp1252::Encode(text), all);
}
