// Display formats of report values under Italian and English (United States) settings.
#include "DisplayFormat.h"

#include "DateTime.h"

#include <gtest/gtest.h>

namespace {

// The short date format is set by hand, so the expected texts do not depend on the pattern in the
// locale data of Qt. Everything else, such as separators and month names, comes from the locale.
TFormatSettings Italian() {
    TFormatSettings settings = FormatSettingsFor(QLocale(QLocale::Italian, QLocale::Italy));
    settings.ShortDateFormat = "dd/MM/yyyy";
    return settings;
}

TFormatSettings English() {
    TFormatSettings settings = FormatSettingsFor(QLocale(QLocale::English, QLocale::UnitedStates));
    settings.ShortDateFormat = "MM/dd/yyyy";
    return settings;
}

// The number form of a date and time as TrpVariant::OfDate takes it; a time left out means
// midnight.
double DateNumber(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return DateTimeToNumber(QDateTime(QDate(y, m, d), QTime(h, n, s)));
}

} // namespace

// Formats each value under both settings. The data type decides how a value is treated, not the
// kind of the variant: text "42" prints as a number under dtLongint, while the number 1 under
// dtBoolean is not taken for True.
TEST(DisplayFormat, ValuesAsAReportPrintsThem) {
    const QString euro = QString::fromUtf8("€");
    // Day 4 and month 3 show a swapped order, and 13:30 tells a 24-hour clock from AM/PM.
    const double date = DateNumber(1995, 3, 4, 13, 30, 55);
    // For "$" formats the layout belongs to the locale: -1234.4 with "($#,0.00)" as second section
    // prints in parentheses in English, but with a minus and the sign of the euro behind in
    // Italian. In the masks ";0" says that the value comes without the literals, so 5551234567
    // gains its brackets, space and dash on output.
    const struct {
        const char* Format;
        TrpDataType Type;
        TrpVariant Value;
        QString Italian;
        QString English;
    } cases[] = {
        // numbers: sections, grouping, the format's own decimals
        {"#,0.00;-#,0.00", dtDouble, 1234.4, "1.234,40", "1,234.40"},
        {"#,0.00;-#,0.00", dtDouble, -1234.4, "-1.234,40", "-1,234.40"},
        {"#,0.00;(#,0.00)", dtExtended, -1234.4, "(1.234,40)", "(1,234.40)"},
        {"#,###,###,##0.", dtInteger, 1234, "1.234", "1,234"},
        {"0.00 %", dtSingle, TrpVariant::OfSingle(-1234.4f), "-1234,40 %", "-1234.40 %"},
        {"", dtDouble, 1234.5, "1234,5", "1234.5"},
        {"", dtLargeInt, TrpVariant(int64_t(123456789012345)), "123456789012345", "123456789012345"},
        {"#,0", dtLongint, "42", "42", "42"}, // a number given as text
        // "$": the locale's currency with the format's decimals
        {"$#,0.00;($#,0.00)", dtDouble, 1234.4, "1.234,40 " + euro, "$1,234.40"},
        {"$#,0.00;($#,0.00)", dtCurrency, -1234.4, "-1.234,40 " + euro, "($1,234.40)"},
        {"$#,0;-$#,0", dtCurrency, 1234.4, "1.234 " + euro, "$1,234"},
        {"", dtCurrency, TrpVariant::OfCurrency(5), "5,00 " + euro, "$5.00"},
        {"#,0.00", dtCurrency, 1234.5, "1.234,50", "1,234.50"}, // no "$": no symbol
        // booleans
        {"Yes;No", dtBoolean, true, "Yes", "Yes"},
        {"Yes;No", dtBoolean, false, "No", "No"},
        {";Not OK", dtBoolean, true, "", ""},
        {";Not OK", dtBoolean, false, "Not OK", "Not OK"},
        {"OK", dtBoolean, false, "", ""},
        {"", dtBoolean, true, "True", "True"},
        {"Yes;No", dtBoolean, 1, "1", "1"}, // not a boolean: its own text
        // dates and times
        {"", dtDate, TrpVariant::OfDate(date), "04/03/1995", "03/04/1995"},
        {"", dtTime, TrpVariant::OfDate(date), "13:30:55", "1:30:55 PM"},
        {"", dtDateTime, TrpVariant::OfDate(date), "04/03/1995 13:30:55", "03/04/1995 1:30:55 PM"},
        {"mmmm d, yyyy", dtDate, TrpVariant::OfDate(date), "marzo 4, 1995", "March 4, 1995"},
        {"h:nn AM/PM", dtTime, TrpVariant::OfDate(date), "1:30 PM", "1:30 PM"},
        // texts through edit masks
        {"", dtString, "abc", "abc", "abc"},
        {"!\\(999\\)\\ 000\\-0000;0; ", dtString, "5551234567", "(555) 123-4567", "(555) 123-4567"},
        {"00000\\-9999;0; ", dtMemo, "123456789", "12345-6789", "12345-6789"},
        {">L", dtChar, "q", "Q", "Q"},
        // types that print nothing
        {"", dtVariant, "x", "", ""},
        {"", dtBLOB, "x", "", ""},
        {"", dtGraphic, "x", "", ""},
        {"", dtNotKnown, "x", "", ""},
    };
    // The format and the type name are added to each message, since the line number would be the
    // same for every row.
    for (const auto& c : cases) {
        EXPECT_EQ(TrpDisplayFormat::FormatValue(c.Format, c.Type, c.Value, Italian()), c.Italian)
            << c.Format << " " << DataTypeName(c.Type).toStdString();
        EXPECT_EQ(TrpDisplayFormat::FormatValue(c.Format, c.Type, c.Value, English()), c.English)
            << c.Format << " " << DataTypeName(c.Type).toStdString();
    }
}

// Runs through the data types by number and pairs each with formats that do not belong to it. Null
// has to be noticed before the value is converted or the format is read, or some of these pairs
// would throw or print something.
TEST(DisplayFormat, NullPrintsEmptyForEveryType) {
    for (int type = dtBoolean; type <= dtLargeInt; ++type) {
        for (const char* format : {"", "#,0.00;-#,0.00", "$0.00", "Yes;No", "dd/mm/yyyy", "000;0; "}) {
            EXPECT_EQ(TrpDisplayFormat::FormatValue(format, TrpDataType(type), TrpVariant::Null(), Italian()), "")
                << type << " " << format;
            // A variant that was never given a value prints like null.
            EXPECT_EQ(TrpDisplayFormat::FormatValue(format, TrpDataType(type), TrpVariant(), Italian()), "");
        }
    }
}

TEST(DisplayFormat, ValuesThatDoNotConvert) {
    EXPECT_THROW(TrpDisplayFormat::FormatValue("", dtDouble, "abc", Italian()), EConvertError);
    // There is no 31 February, and the text is not moved on to a day in March.
    EXPECT_THROW(TrpDisplayFormat::FormatValue("", dtDate, "31/02/2020", Italian()), EConvertError);
    // A valid double, but far beyond any date.
    EXPECT_THROW(TrpDisplayFormat::FormatValue("", dtDate, 1e300, Italian()), EConvertError);
    // A date given as text in the short date format converts.
    EXPECT_EQ(TrpDisplayFormat::FormatValue("yyyy", dtDate, "04/03/1995", Italian()), "1995");
}

// Counts the characters behind the "." of the first section: "$#,0.00" gives 2 and "$0.000" gives
// 3. With no "." at all, or nothing behind it, the result is 0.
TEST(DisplayFormat, DecimalsOfACurrencyFormat) {
    const struct {
        const char* Format;
        int Decimals;
    } cases[] = {
        {"$#,0.00;($#,0.00)", 2}, {"$#,0;-$#,0", 0}, {"$0.000", 3}, {"$0;0.0", 2}, // "." after ";" only: the first part's length
        {"$", 0},                 {"$.", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrpDisplayFormat::CurrencyDecimals(c.Format), c.Decimals) << c.Format;
}

// An entry is a sample text, the character 1 and the format that produces it, so a caller can show
// the first part and store the second.
TEST(DisplayFormat, FormatListsPerType) {
    // Filled beforehand, to show that the list is cleared even for a type that has no formats to
    // offer.
    QStringList list{"left over"};
    TrpDisplayFormat::GetFormatList(dtMemo, &list);
    EXPECT_TRUE(list.isEmpty());
    TrpDisplayFormat::GetFormatList(dtBoolean, &list);
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list[0], QString("Yes") + QChar(1) + "Yes;No");
    // The sample is empty because ";Not OK" prints nothing for True; the separator still has to be
    // there.
    EXPECT_EQ(list[6], QString(QChar(1)) + ";Not OK");
    TrpDisplayFormat::GetFormatList(dtDateTime, &list);
    EXPECT_EQ(list.size(), 11);
    EXPECT_EQ(list[2], QString("3/4/95") + QChar(1) + "m/d/yy");
    TrpDisplayFormat::GetFormatList(dtCurrency, &list);
    EXPECT_EQ(list.size(), 9);
    EXPECT_EQ(list[3], QString("($1,234.40)") + QChar(1) + "$#,0.00;($#,0.00)");
    TrpDisplayFormat::GetFormatList(dtString, &list);
    EXPECT_EQ(list.size(), 8);
    EXPECT_EQ(list[6], QString("Long Time") + QChar(1) + "!90:00:00\\ >LL;0; ");
    // Has no result to check; getting past the call is the test.
    TrpDisplayFormat::GetFormatList(dtString, nullptr); // nothing happens without a list
    // Every offered format formats a sample value.
    TrpDisplayFormat::GetFormatList(dtDouble, &list);
    // section() from 1 returns all that follows the separator, which is the format alone. The
    // negative value makes formats with a second section use it.
    for (const QString& entry : list)
        EXPECT_FALSE(TrpDisplayFormat::FormatValue(entry.section(QChar(1), 1), dtDouble, -1234.4, Italian()).isEmpty());
}

TEST(DisplayFormat, SmallUtilities) {
    EXPECT_EQ(TrpMath::Max(3, -7), 3);
    EXPECT_EQ(TrpMath::Max(-3, -2), -2);
    // A count beyond the length gives the whole text, and a negative one gives an empty text.
    EXPECT_EQ(TrpStrUtils::LeftPart("abcdef", 3), "abc");
    EXPECT_EQ(TrpStrUtils::LeftPart("ab", 5), "ab");
    EXPECT_EQ(TrpStrUtils::LeftPart("ab", -1), "");
    // Starts as a type other than the one expected, so the check shows that the lookup has written
    // it.
    TrpDataType type = dtString;
    // Names are matched without regard to case; the return value tells whether the type was set.
    EXPECT_TRUE(DataTypeFromName("DTCURRENCY", type));
    EXPECT_EQ(type, dtCurrency);
    EXPECT_FALSE(DataTypeFromName("dtNothing", type));
    EXPECT_EQ(DataTypeName(dtLargeInt), "dtLargeInt");
}
