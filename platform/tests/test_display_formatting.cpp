// Display formatting of reports: picture sections, currency amounts, date-time patterns and
// edit masks, under the settings of an Italian and an English (United States) locale.
#include "Formatting.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TFormatSettings ItalianLocale() {
    return FormatSettingsFor(QLocale(QLocale::Italian, QLocale::Italy));
}
TFormatSettings EnglishLocale() {
    return FormatSettingsFor(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace

TEST(FormatSettingsFor, TakesCurrencyTimeAndNamesFromTheLocale) {
    const TFormatSettings it = ItalianLocale();
    EXPECT_EQ(it.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(it.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(it.CurrencyString, QString::fromUtf8("€"));
    EXPECT_EQ(it.CurrencyFormat, 3);  // "1 €"
    EXPECT_EQ(it.NegCurrFormat, 8);   // "-1 €"
    EXPECT_EQ(it.CurrencyDecimals, 2);
    EXPECT_EQ(it.LongTimeFormat, "HH:mm:ss");
    EXPECT_EQ(it.LongMonthNames[0], "gennaio");
    EXPECT_EQ(it.ShortMonthNames[11], "dic");
    EXPECT_EQ(it.LongDayNames[0], "domenica");
    EXPECT_EQ(it.ShortDayNames[6], "sab");

    const TFormatSettings en = EnglishLocale();
    EXPECT_EQ(en.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(en.CurrencyString, "$");
    EXPECT_EQ(en.CurrencyFormat, 0); // "$1"
    EXPECT_EQ(en.NegCurrFormat, 0);  // "($1)"
    EXPECT_EQ(en.CurrencyDecimals, 2);
    EXPECT_EQ(en.LongTimeFormat, "h:mm:ss AP");
    EXPECT_EQ(en.LongMonthNames[2], "March");
    EXPECT_EQ(en.ShortDayNames[1], "Mon");

    // A currency without decimals.
    EXPECT_EQ(FormatSettingsFor(QLocale(QLocale::Japanese, QLocale::Japan)).CurrencyDecimals, 0);
}

TEST(FormatFloat, SectionsForPositiveNegativeAndZero) {
    const struct {
        const char* Picture;
        double Value;
        const char* Italian;
        const char* English;
    } cases[] = {
        {"#,0.00;-#,0.00", 1234.4, "1.234,40", "1,234.40"},
        {"#,0.00;-#,0.00", -1234.4, "-1.234,40", "-1,234.40"},
        {"#,0.00;(#,0.00)", -1234.4, "(1.234,40)", "(1,234.40)"},
        {"#,0;-#,0", -1234.4, "-1.234", "-1,234"},
        {"0.00;(0.00);zero", 0, "zero", "zero"},
        {"0.00;(0.00);zero", -0.001, "zero", "zero"},     // rounds to zero: the zero section
        {"0.00;(0.00)", -0.001, "0,00", "0.00"},          // without one, the first, unsigned
        {"0.00;;zero", -2.5, "-2,50", "-2.50"},           // an empty negative section: the first
        {"0.00;(0.00);", 0, "0,00", "0.00"},              // an empty zero section: the first
        {"0 %", -1234.4, "-1234 %", "-1234 %"},
        {"'a;b'0;'c;d'0", -3, "c;d3", "c;d3"},            // quoted ";" splits nothing
        {"0;(0);z;w", -5, "(5)", "(5)"},                    // a fourth section is ignored
        {";Negative", 5, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(c.Picture, c.Value, ItalianLocale()), QString::fromUtf8(c.Italian)) << c.Picture << " " << c.Value;
        EXPECT_EQ(FormatFloat(c.Picture, c.Value, EnglishLocale()), QString::fromUtf8(c.English)) << c.Picture << " " << c.Value;
    }
}

TEST(FormatCurrency, SymbolPositionAndDecimalsOfTheLocale) {
    EXPECT_EQ(FormatCurrency(1234.4, 2, ItalianLocale()), QString::fromUtf8("1.234,40 €"));
    EXPECT_EQ(FormatCurrency(-1234.4, 2, ItalianLocale()), QString::fromUtf8("-1.234,40 €"));
    EXPECT_EQ(FormatCurrency(1234.4, 0, ItalianLocale()), QString::fromUtf8("1.234 €"));
    EXPECT_EQ(FormatCurrency(1234.4, 2, EnglishLocale()), "$1,234.40");
    EXPECT_EQ(FormatCurrency(-1234.4, 2, EnglishLocale()), "($1,234.40)");
    EXPECT_EQ(FormatCurrency(0.125, 2, EnglishLocale()), "$0.13");              // halves away from zero
    EXPECT_EQ(FormatCurrency(0.1 + 0.2, 18, EnglishLocale()), "$0.300000000000000000");
    EXPECT_EQ(FormatCurrency(-0.001, 2, EnglishLocale()), "$0.00"); // rounds to zero: no sign
    // Fifteen significant digits, the decimals kept within 0 to 18.
    EXPECT_EQ(FormatCurrency(1234567890123456789.0, 0, EnglishLocale()), "$1,234,567,890,123,460,000");
    EXPECT_EQ(FormatCurrency(1, 99, EnglishLocale()), "$1.000000000000000000");
    EXPECT_EQ(FormatCurrency(1, -3, EnglishLocale()), "$1");
    TFormatSettings parentheses = EnglishLocale();
    parentheses.NegCurrFormat = 14;
    EXPECT_EQ(FormatCurrency(-5, 2, parentheses), "($ 5.00)");
    parentheses.NegCurrFormat = 99; // out of range: kept within the table
    EXPECT_FALSE(FormatCurrency(-5, 2, parentheses).isEmpty());
    EXPECT_EQ(FormatCurrency(std::nan(""), 2, EnglishLocale()), "NAN");
}

TEST(FormatDateTime, PatternLetters) {
    const QDate date(1995, 3, 4); // a Saturday
    const QTime afternoon(13, 30, 55);
    const struct {
        const char* Pattern;
        QTime Time;
        const char* Italian;
        const char* English;
    } cases[] = {
        {"m/d/yy", afternoon, "3/4/95", "3/4/95"},
        {"mm/dd/yyyy", afternoon, "03/04/1995", "03/04/1995"},
        {"d-mmm-yy", afternoon, "4-mar-95", "4-Mar-95"},
        {"mmmm d, yyyy", afternoon, "marzo 4, 1995", "March 4, 1995"},
        {"ddd dddd", afternoon, "sab sabato", "Sat Saturday"},
        {"DD/MM/YYYY", afternoon, "04/03/1995", "04/03/1995"}, // letters in any case
        {"h:nn AM/PM", afternoon, "1:30 PM", "1:30 PM"},
        {"h:nn am/pm", QTime(0, 5), "12:05 am", "12:05 am"},
        {"hh:nn:ss a/p", QTime(9, 7, 3), "09:07:03 a", "09:07:03 a"},
        {"h:nn:ss", afternoon, "13:30:55", "13:30:55"},
        {"hh:mm", afternoon, "13:30", "13:30"}, // m after an hour: minutes
        {"yyy y", afternoon, "1995 95", "1995 95"},
        {"c", afternoon, "04/03/1995 13:30:55", "03/04/1995 1:30:55 PM"},
        {"c", QTime(0, 0), "04/03/1995", "03/04/1995"}, // midnight: date only
        {"", afternoon, "04/03/1995 13:30:55", "03/04/1995 1:30:55 PM"},
        {"'d' \"m\" dd", afternoon, "d m 04", "d m 04"}, // quoted text
        {"dd 'open", afternoon, "04 open", "04 open"},   // quote left open
        {"ddddd", afternoon, "sabato4", "Saturday4"},
        // Runs longer than any element: the element, then what is left of the run.
        {"yyyyyy", afternoon, "199595", "199595"},
        {"mmmmmm", afternoon, "marzo03", "March03"},
        {"xxxxxxxx-", afternoon, "xxxxxxxx-", "xxxxxxxx-"},
    };
    TFormatSettings it = ItalianLocale();
    TFormatSettings en = EnglishLocale();
    en.ShortDateFormat = "MM/dd/yyyy"; // pinned: the system's own notation may vary
    it.ShortDateFormat = "dd/MM/yyyy";
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime(c.Pattern, date, c.Time, it), QString::fromUtf8(c.Italian)) << c.Pattern;
        EXPECT_EQ(FormatDateTime(c.Pattern, date, c.Time, en), QString::fromUtf8(c.English)) << c.Pattern;
    }
}

TEST(FormatMaskText, InsertsLiteralsAndPads) {
    const struct {
        const char* Mask;
        const char* Text;
        const char* Result;
    } cases[] = {
        {"!\\(999\\)\\ 000\\-0000;0; ", "5551234567", "(555) 123-4567"},
        {"!\\(999\\)\\ 000\\-0000;0; ", "1234567", "(   ) 123-4567"},   // from the right
        {"000\\-00\\-0000;0; ", "123456789", "123-45-6789"},
        {"000\\-00\\-0000;0; ", "1234", "123-4 -    "},                 // blanks behind
        {"00000\\-9999;0; ", "123456789", "12345-6789"},
        {"!99/99/00;0; ", "311299", "31/12/99"},
        {"!90:00:00\\ >LL;0; ", "93055pm", " 9:30:55 PM"},              // upper case
        {"<LLL;0;_", "ABcd", "abcd"},                                    // extra characters kept
        {"000;0;*", "1", "1**"},                                         // own blank character
        {"00\\-00;1;_", "12-34", "12-34"},                               // text with its literals
        {"00\\-00;1;_", "1234", "12-34"},                                // ... or without them
        {"00_00", "1234", "12 34"},
        {"", "abc", "abc"},
        {"\\", "x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.Mask), QString::fromUtf8(c.Text)), QString::fromUtf8(c.Result))
            << c.Mask << " " << c.Text;
}
