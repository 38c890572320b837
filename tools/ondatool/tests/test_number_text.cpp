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
