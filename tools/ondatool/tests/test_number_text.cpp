// The tool's numbers written without a locale read character for character as Qt's C-locale
// formatting of the same values: the fixed forms of the calculation's printout and the shortest
// forms of its JSON, over the cases where the two ways of rounding or choosing a form part.

#include "NumberText.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocale>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

QString QtFixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString OwnFixed(double value, int decimals) {
    QString text;
    AppendFixed(text, value, decimals);
    return text;
}

QString QtShortest(double value) {
    return QString::fromLatin1(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

QString OwnShortest(double value) {
    QString text;
    AppendShortest(text, value);
    return text;
}

void ExpectAsQt(double value) {
    for (int decimals = 0; decimals <= 4; ++decimals)
        ASSERT_EQ(OwnFixed(value, decimals), QtFixed(value, decimals)) << value << " with " << decimals;
    ASSERT_EQ(OwnShortest(value), QtShortest(value)) << value;
}

constexpr double Inf = std::numeric_limits<double>::infinity();

// Ties (x.125 and x.5 round away from zero, also through a carry over nines) and the numbers
// just beside them, signed zero, the reported infinity, both ends of the range and where a
// number's hundredths or units reach 2^52, the exponent form's choice (shorter only), NaN and the
// infinities.
TEST(NumberText, SpecialValuesAsQtWritesThem) {
    const std::vector<double> values{std::nextafter(0.125, 0.0),
                                     std::nextafter(0.125, 1.0),
                                     std::nextafter(-85.125, 0.0),
                                     std::nextafter(-85.125, -100.0),
                                     2.675,
                                     1.005,
                                     -1.005,
                                     0.045,
                                     45035996273704.95,
                                     45035996273704.96,
                                     45035996273705.0,
                                     4503599627370495.5,
                                     4503599627370496.0,
                                     0.0,
                                     -0.0,
                                     0.5,
                                     -0.5,
                                     2.5,
                                     0.125,
                                     -85.125,
                                     99.995,
                                     9.5,
                                     -99.5,
                                     999.875,
                                     0.995,
                                     -0.001,
                                     9999999,
                                     -9999999,
                                     1e5,
                                     1e-4,
                                     1e-5,
                                     0.1,
                                     1e15,
                                     1e16,
                                     1e21,
                                     1e22,
                                     1.5e-7,
                                     5e-324,
                                     1.7976931348623157e308,
                                     -1.7976931348623157e308,
                                     2057500,
                                     12345678,
                                     Inf,
                                     -Inf,
                                     std::nan(""),
                                     -std::nan("")};
    for (const double value : values)
        ExpectAsQt(value);
}

// Levels with any decimals, values of eighths (the ties of two decimals), integers of every
// size and powers of ten from 1e-30 to 1e30.
TEST(NumberText, RandomValuesAsQtWritesThem) {
    std::mt19937_64 random(67);
    std::uniform_real_distribution<double> level(-200, 200), wide(-1e6, 1e6), unit(1, 2);
    for (int i = 0; i < 20000; ++i) {
        ExpectAsQt(level(random));
        ExpectAsQt(std::round(wide(random)) / 8.0);
        ExpectAsQt(std::ldexp(unit(random), int(random() % 400) - 200));
        ExpectAsQt(double(int64_t(random() >> (random() % 64))));
        ExpectAsQt(std::pow(10.0, double(int(random() % 61) - 30)));
    }
}

// The shortest form of a number from 1 to 2^52 with decimals, found by its own way: the fewest
// decimals that read back (the most a magnitude can need, and fewer where they fit), the nearer
// of two texts, the ties (quarters of numbers near 2^50) and whole numbers left to the general
// way, the neighbours of powers of ten and two, the range's ends.
TEST(NumberText, ShortestOfFractionsAsQtWritesThem) {
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {1.0, "1"},
        {std::nextafter(1.0, 2.0), "1.0000000000000002"},
        {std::nextafter(1.0, 0.0), "0.9999999999999999"},
        {1.5, "1.5"},
        {-98.01412244897965, "-98.01412244897965"},
        {9.997464874551909, "9.997464874551909"},
        {100.3, "100.3"},
        {100.30000000000001, "100.30000000000001"},
        {std::nextafter(10.0, 0.0), "9.999999999999998"},
        {std::nextafter(100.0, 200.0), "100.00000000000001"},
        {4503599627370495.5, "4503599627370495.5"},
        {1125899906842625.25, "1125899906842625.2"},
        {1125899906842625.75, "1125899906842625.8"},
        {1125899906842624.25, "1125899906842624.2"},
        {1125899906842624.75, "1125899906842624.8"},
        {2251799813685247.75, "2251799813685247.8"},
        {4503599627370496.0, "4503599627370496"},
        {0x1p51, "2251799813685248"},
        {0x1p-1, "0.5"},
        {-0x1p1, "-2"},
        {1e15 + 0.5, "1000000000000000.5"},
        {123456.78901234567, "123456.78901234567"},
        {-1.1, "-1.1"},
        {2.675, "2.675"},
        {85.125, "85.125"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OwnShortest(c.Value), QLatin1String(c.Text)) << c.Value;
        EXPECT_EQ(OwnShortest(c.Value), QtShortest(c.Value)) << c.Value;
    }
    // Every significand's last bits at every exponent of the range (and beside it), and numbers
    // of a few bits of fraction, where the fewer decimals and the ties lie.
    std::mt19937_64 random(52);
    for (int exponent = -2; exponent <= 53; ++exponent)
        for (int i = 0; i < 2000; ++i) {
            const double unit = std::ldexp(1.0 + std::ldexp(double(random() >> 12), -52), exponent);
            ExpectAsQt(unit);
            ExpectAsQt(-unit);
            const double coarse =
                std::ldexp(std::floor(std::ldexp(unit, int(random() % 12))), -int(random() % 12));
            ASSERT_EQ(OwnShortest(coarse), QtShortest(coarse)) << coarse;
        }
}

// The padded form of the printout's columns: spaces on the left up to the width, never cut.
TEST(NumberText, FixedPaddedOnTheLeftNeverCut) {
    struct TCase {
        double Value;
        int Decimals;
        qsizetype Width;
        const char* Text;
    };
    const TCase cases[] = {{5.125, 2, 8, "    5.13"}, {-0.0, 2, 6, "  0.00"}, {9999999, 2, 6, "9999999.00"}};
    for (const TCase& c : cases) {
        QString text = QStringLiteral("x");
        AppendFixedRight(text, c.Value, c.Decimals, c.Width);
        EXPECT_EQ(text, QStringLiteral("x") + QLatin1String(c.Text));
        EXPECT_EQ(text.mid(1), QStringLiteral("%1").arg(c.Value, int(c.Width), 'f', c.Decimals));
    }
}

} // namespace
