/*
 * Checks numbers turned into text by a picture, and text turned back into numbers. FormatFloat
 * takes its separators from the settings passed in or, without them, from the current settings,
 * which are shared state that a test has to put back. The parsers take no settings: they accept
 * point and comma alike, and leave the caller's variable untouched when they return false.
 */
#include "Formatting.h"

#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>

namespace {

// The order is decimal separator, thousand separator, short date. English() swaps the two
// separators, so mixing them up shows under either setting.
TFormatSettings Italian() {
    return {QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy")};
}
TFormatSettings English() {
    return {QLatin1Char('.'), QLatin1Char(','), QStringLiteral("MM/dd/yyyy")};
}

struct TFormatCase {
    const char* Picture;
    double Value;
    const char* Italian;
    const char* English;
};

} // namespace

// In a picture the point and comma are fixed symbols, whatever the settings: the point starts the
// decimals and a comma switches on grouping by threes. A 0 forces a digit, a # writes one only
// where needed. With "####0.##", 12.504 is rounded to two places, 12.50, then loses its optional
// last zero and comes out as 12,5 in Italian.
TEST(FormatFloat, PicturesUnderBothSeparatorSettings) {
    const TFormatCase cases[] = {
        // fixed decimals
        {"####0.00", 62.5, "62,50", "62.50"},
        {"####0.00", 71, "71,00", "71.00"},
        {"#####0.00", 1e15, "1000000000000000,00", "1000000000000000.00"},
        {"0.0", 12.34, "12,3", "12.3"},
        {"0.0", 0.05, "0,1", "0.1"}, // the double lies just above the half
        // optional decimals are dropped when zero, and the separator with them
        {"####0.##", 47, "47", "47"},
        {"####0.##", 12.5, "12,5", "12.5"},
        {"####0.##", 12.504, "12,5", "12.5"},
        {"######0.##", 9.999, "10", "10"},
        {"0.0#", 1.5, "1,5", "1.5"},
        {"0.0#", 1.25, "1,25", "1.25"},
        // halves away from zero, on the exact value of the double
        {"####0.##", 0.125, "0,13", "0.13"},
        {"0", 2.5, "3", "3"},
        {"0", 3.5, "4", "4"},
        {"0", -2.5, "-3", "-3"},
        {"0.00", 1.005, "1,00", "1.00"}, // 1.00499999999999989...
        {"0.00", 2.675, "2,67", "2.67"}, // 2.67499999999999982...
        {"0.00", -0.125, "-0,13", "-0.13"},
        // grouping
        {"#,###,###,##0.00", 1234567.891, "1.234.567,89", "1,234,567.89"},
        {"#,###,###,##0.00", 123, "123,00", "123.00"},
        {"#,###,###,##0.##", 1234.5, "1.234,5", "1,234.5"},
        {"###,###,###,##0.##", -1234567.125, "-1.234.567,13", "-1,234,567.13"},
        {"#,0.00", 1234.5, "1.234,50", "1,234.50"},
        {"#,##0", 1e20, "100.000.000.000.000.000.000", "100,000,000,000,000,000,000"},
        // zero decimals: no separator at the end
        {"#,###,###,##0.", 1234, "1.234", "1,234"},
        {"#,###,###,##0.", 1234.5, "1.235", "1,235"},
        {"#,###,###,##0.", 999.5, "1.000", "1,000"},
        {"#,###,###,##0.", 0, "0", "0"},
        // zero padding
        {"00000", 42, "00042", "00042"},
        {"00000", 41.5, "00042", "00042"},
        {"00000", 123456, "123456", "123456"},
        {"000000", 7, "000007", "000007"},
        {"0", 1234567, "1234567", "1234567"},
        // a value that rounds to zero has no sign
        {"#,###,###,##0.00", -0.004, "0,00", "0.00"},
        {"0", -0.4, "0", "0"},
        {"0", -0.0, "0", "0"},
        // no required integer digit: a zero integer part is not written
        {"#", 0, "", ""},
        {"#", 5.5, "6", "6"},
        {"#.##", 0.5, ",5", ".5"},
        // literal text
        {"0.00 dB", 3, "3,00 dB", "3.00 dB"},
        {"'Tot: '0", 5, "Tot: 5", "Tot: 5"},
        {"\"<\"0\">\"", -5, "-<5>", "-<5>"},
    };
    for (const TFormatCase& c : cases) {
        const QString picture = QString::fromUtf8(c.Picture);
        EXPECT_EQ(FormatFloat(picture, c.Value, Italian()), QString::fromUtf8(c.Italian))
            << c.Picture << " " << c.Value;
        EXPECT_EQ(FormatFloat(picture, c.Value, English()), QString::fromUtf8(c.English))
            << c.Picture << " " << c.Value;
    }
    // Pictures taken apart before serve again: the cases backwards, and two pictures in turn,
    // each value still with its own picture.
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c->Picture), c->Value, Italian()), QString::fromUtf8(c->Italian))
            << c->Picture << " " << c->Value;
    // These pictures have a second section, after the semicolon, for negative values, and its
    // minus sign is part of the picture. Row 0 gives 1.234,5 and -2,50, row 2 gives 1.236,5 and
    // -4,50.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(FormatFloat("#,0.##;-#,0.##", 1234.5 + row, Italian()), QString("1.23%1,5").arg(4 + row));
        EXPECT_EQ(FormatFloat("#,0.00;-#,0.00", -2.5 - row, Italian()), QString("-%1,50").arg(2 + row));
    }
}

TEST(FormatFloat, NonFiniteValuesAndOddPictures) {
    // Values that are not finite ignore the picture, its decimals included, and give fixed words.
    EXPECT_EQ(FormatFloat("####0.00", std::nan(""), Italian()), "NAN");
    EXPECT_EQ(FormatFloat("####0.00", std::numeric_limits<double>::infinity(), Italian()), "INF");
    EXPECT_EQ(FormatFloat("####0.00", -std::numeric_limits<double>::infinity(), Italian()), "-INF");
    // Extremes neither crash nor lose digits.
    EXPECT_EQ(FormatFloat("0", std::numeric_limits<double>::max(), English()).size(), 309);
    // The smallest positive double rounds to zero, yet both required decimals are still written.
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::denorm_min(), English()), "0.00");
    // An empty picture gives the general format; one without placeholders its text.
    EXPECT_EQ(FormatFloat("", 1234.5, Italian()), "1234,5");
    EXPECT_EQ(FormatFloat("abc", 1234.5, Italian()), "abc");
    // An unterminated quote runs to the end; a huge decimal count stays bounded.
    EXPECT_EQ(FormatFloat("0'x", 1, Italian()), "1x");
    // Of the 1000 decimals asked for, 100 are written, so the length is that of "1." plus 100.
    EXPECT_EQ(FormatFloat("0." + QString(1000, QLatin1Char('0')), 1, English()).size(), 2 + 100);
}

TEST(FormatFloat, UsesTheCurrentSettings) {
    // The settings outlive the test, so they are put back at the end. The checks between are
    // EXPECT, not ASSERT, so that a failed one does not skip that step.
    const TFormatSettings saved = CurrentFormatSettings();
    SetCurrentFormatSettings(Italian());
    EXPECT_EQ(FormatFloat("#,###,###,##0.00", 1234.5), "1.234,50");
    SetCurrentFormatSettings(English());
    EXPECT_EQ(FormatFloat("#,###,###,##0.00", 1234.5), "1,234.50");
    SetCurrentFormatSettings(saved);
}

TEST(FormatSettings, SystemSettingsHaveDistinctSeparatorsAndAFourDigitYear) {
    // The values depend on the machine's locale, so only properties that must hold under any
    // locale are checked.
    const TFormatSettings system = SystemFormatSettings();
    EXPECT_FALSE(system.DecimalSeparator.isNull());
    EXPECT_NE(system.DecimalSeparator, system.ThousandSeparator);
    EXPECT_TRUE(system.ShortDateFormat.contains("yyyy")) << system.ShortDateFormat.toStdString();
}

// A separator that occurs once and alone marks the decimals. Where both kinds occur, the last one
// does and the other groups thousands, so 1.234,56 and 1,234.56 are the same number. One kind
// repeated can only be grouping: 1.234.567 is 1234567.
TEST(TryParseNumber, AcceptsEitherSeparator) {
    const struct {
        const char* Text;
        double Value;
    } cases[] = {
        {"1,5", 1.5},
        {"1.5", 1.5},
        {" 1.5 ", 1.5},
        {"\t-2,25\n", -2.25},
        {"+3", 3},
        {"007", 7},
        {"-0", 0},
        {".5", 0.5},
        {",5", 0.5},
        {"5.", 5},
        {"1,234", 1.234}, // one separator alone is the decimal separator
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1.234.567", 1234567},
        {"1,234,567.5", 1234567.5},
        {"1e3", 1000},
        {"1,5E-2", 0.015},
        {"-2.5e+1", -25},
    };
    for (const auto& c : cases) {
        // No case has this value, so a parser that returned true without storing a result would be
        // caught.
        double value = -999;
        EXPECT_TRUE(TryParseNumber(QString::fromUtf8(c.Text), value)) << c.Text;
        EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
    }
}

// Groups after the first must have exactly three digits, which rules out 1.23.456, and a group
// separator needs a digit before it, which rules out ,234.5. Blanks are accepted around a number
// but not inside it. 1e400 has valid syntax but exceeds the range of a double.
TEST(TryParseNumber, RejectsGarbageAndAmbiguity) {
    const char* cases[] = {
        "",       "   ",      "abc",   "12a",  "a12",  "1 234", "1e",      "e5",           "--1",
        "+-1",    "-",        ".",     ",",    "1,,2", "1.5.",  "1.2.3,4", "1,2.5",        "1.234,5,6",
        ",234.5", "1.23.456", "1e400", "0x10", "inf",  "nan",   "1e5.5",   "\xEF\xBC\x91", // fullwidth 1
    };
    for (const char* text : cases) {
        double value = 42;
        EXPECT_FALSE(TryParseNumber(QString::fromUtf8(text), value)) << text;
        EXPECT_EQ(value, 42) << text; // untouched on failure
    }
}

TEST(TryParseInt, RangeAndSyntax) {
    int value = 0;
    EXPECT_TRUE(TryParseInt(" -7 ", value));
    EXPECT_EQ(value, -7);
    EXPECT_TRUE(TryParseInt("+0", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(TryParseInt("2147483647", value));
    EXPECT_EQ(value, 2147483647);
    EXPECT_TRUE(TryParseInt("-2147483648", value));
    EXPECT_EQ(value, std::numeric_limits<int>::min());
    // The first two lie one step outside the range of int on either side, and the third is too
    // large even for 64 bits. 1.0 and 1e3 are refused for their syntax, although their values are
    // whole.
    for (const char* text :
         {"2147483648", "-2147483649", "99999999999999999999", "1.0", "", "-", "12 3", "1e3"}) {
        // Set again for each text, so that a value stored by one failed call cannot hide behind
        // another.
        value = 5;
        EXPECT_FALSE(TryParseInt(QString::fromUtf8(text), value)) << text;
        EXPECT_EQ(value, 5) << text;
    }
}
