/*
 * Checks the conversion between day numbers and local date-times, and the reading and writing of
 * short and ISO dates. A day number counts days from 30 December 1899, with the time of day as its
 * fraction. Short dates follow the format in TFormatSettings, which the tests set themselves or
 * take from the system, while ISO dates have one fixed form. The parsers return a success flag and
 * hand the date back through a reference.
 */
#include "DateTime.h"

#include <QTime>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace {

QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

TFormatSettings WithDateFormat(const char* format) {
    TFormatSettings settings;
    settings.ShortDateFormat = QString::fromUtf8(format);
    return settings;
}

} // namespace

TEST(DateTimeNumbers, KnownNumbersBothWays) {
    // Below zero the fraction still counts forward from the start of the day: -2.75 splits into
    // day -2, 28 December, and 0.75 of a day, 18:00. Plain subtraction would give 27 December
    // 06:00. The last two rows fall on the first and last days accepted, 1 January of year 1 and
    // 31 December 9999.
    const struct {
        double Number;
        QDateTime Moment;
    } cases[] = {
        {0, At(1899, 12, 30)},         {1.5, At(1899, 12, 31, 12)},  {2.25, At(1900, 1, 1, 6)},
        {45000, At(2023, 3, 15)},      {-1.25, At(1899, 12, 29, 6)}, // day before, plus the time of day
        {-2.75, At(1899, 12, 28, 18)}, {-693593, At(1, 1, 1)},       {2958465.5, At(9999, 12, 31, 12)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberToDateTime(c.Number), c.Moment) << c.Number;
        EXPECT_DOUBLE_EQ(DateTimeToNumber(c.Moment), c.Number) << c.Number;
    }
    // Below zero the integer part is rounded towards zero: -0.5 is noon of day 0.
    EXPECT_EQ(NumberToDateTime(-0.5), At(1899, 12, 30, 12));
    // Milliseconds survive the round trip; a time that rounds to midnight goes to the next day.
    const QDateTime precise = At(2024, 2, 29, 23, 59, 59, 123);
    EXPECT_EQ(NumberToDateTime(DateTimeToNumber(precise)), precise);
    // 0.9999999999 is about 9 microseconds short of midnight, which rounds to a full day in
    // milliseconds. In the next line day -1 carries over into day 0 in the same way.
    EXPECT_EQ(NumberToDateTime(0.9999999999), At(1899, 12, 31));
    EXPECT_EQ(NumberToDateTime(-1.9999999999), At(1899, 12, 30));
}

TEST(DateTimeNumbers, TimesInADaylightSavingGapStayValid) {
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Rome");
    tzset();
    // 26 March 2023: the clock jumps from 02:00 to 03:00.
    const double skipped =
        DateTimeToNumber(QDateTime(QDate(2023, 3, 26), QTime(0, 0), Qt::LocalTime)) + 2.5 / 24;
    // Midnight plus 2.5 hours is 02:30, which this day does not have, so the result moves on by
    // the missing hour to 03:30.
    const QDateTime moment = NumberToDateTime(skipped);
    ASSERT_TRUE(moment.isValid());
    EXPECT_EQ(moment.date(), QDate(2023, 3, 26));
    EXPECT_EQ(moment.time(), QTime(3, 30));
    // Times next to the gap and in the autumn overlap are what they say.
    EXPECT_EQ(NumberToDateTime(skipped - 1.0 / 24).time(), QTime(1, 30));
    EXPECT_EQ(NumberToDateTime(DateTimeToNumber(At(2023, 10, 29, 2, 30))), At(2023, 10, 29, 2, 30));
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    tzset();
}

TEST(DateTimeNumbers, InvalidNumbersGiveInvalidDates) {
    // -693594 and 2958466 lie one day outside the range. The literal 2958465.9999999999 is nearer
    // to 2958466 than to any other double and so becomes that value. Numbers such as 1e300 have to
    // be refused before any conversion to an integer, which C++ leaves undefined for them.
    for (double number :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          1e300, -1e300, -693594.0, 2958466.0, 2958465.9999999999, std::numeric_limits<double>::max()})
        EXPECT_FALSE(NumberToDateTime(number).isValid()) << number;
    EXPECT_TRUE(std::isnan(DateTimeToNumber(QDateTime())));
}

TEST(DateTimeNumbers, NowIsBetweenTheClockReadings) {
    const double before = DateTimeToNumber(QDateTime::currentDateTime());
    const double now = NowAsNumber();
    const double after = DateTimeToNumber(QDateTime::currentDateTime());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_GT(now, 45000); // after March 2023
}

TEST(ShortDate, FormatsAndParsesInTheOrderOfTheFormat) {
    const TFormatSettings italian = WithDateFormat("dd/MM/yyyy");
    const TFormatSettings english = WithDateFormat("MM/dd/yyyy");
    const TFormatSettings iso = WithDateFormat("yyyy-MM-dd");
    const QDate date(2023, 3, 5);
    EXPECT_EQ(FormatShortDate(date, italian), "05/03/2023");
    EXPECT_EQ(FormatShortDate(date, english), "03/05/2023");
    EXPECT_EQ(FormatShortDate(QDate(), italian), "");

    QDate parsed;
    EXPECT_TRUE(TryParseShortDate("5/3/2023", parsed, italian));
    EXPECT_EQ(parsed, QDate(2023, 3, 5));
    EXPECT_TRUE(TryParseShortDate("5/3/2023", parsed, english));
    EXPECT_EQ(parsed, QDate(2023, 5, 3));
    EXPECT_TRUE(TryParseShortDate("2023-3-5", parsed, iso));
    EXPECT_EQ(parsed, QDate(2023, 3, 5));
    for (const char* text : {" 05/03/2023 ", "05.03.2023", "5-3-2023", "05 03 2023", "05 / 03 / 2023"}) {
        // Cleared on each pass so that a date left by the previous text cannot satisfy the
        // comparison.
        parsed = QDate();
        EXPECT_TRUE(TryParseShortDate(QString::fromLatin1(text), parsed, italian)) << text;
        EXPECT_EQ(parsed, QDate(2023, 3, 5)) << text;
    }
    // A two-digit year falls within 50 years of today.
    EXPECT_TRUE(TryParseShortDate("05/03/23", parsed, italian));
    EXPECT_EQ(parsed, QDate(2023, 3, 5));

    for (const char* text :
         {"", "31/02/2023", "05/13/2023", "00/03/2023", "05/03", "05//03/2023", "a5/03/2023", "05/03/2023x",
          "123/03/2023", "05/03/20231", "05/03/0000", "5/3/2023/1"}) {
        // This date matches none of the texts, so it shows that a failed parse leaves the output
        // untouched. 05/13/2023 is refused too: the parser does not fall back to month first.
        parsed = QDate(1999, 1, 1);
        EXPECT_FALSE(TryParseShortDate(QString::fromLatin1(text), parsed, italian)) << text;
        EXPECT_EQ(parsed, QDate(1999, 1, 1)) << text;
    }
}

TEST(ShortDate, TheFormatsOwnTextMayBeGiven) {
    const TFormatSettings withSuffix = WithDateFormat("d.MM.yyyy 'г'.");
    const TFormatSettings rightToLeft = WithDateFormat("d\u200F/M\u200F/yyyy");
    EXPECT_EQ(FormatShortDate(QDate(2023, 1, 2), withSuffix), QString::fromUtf8("2.01.2023 г."));
    QDate parsed;
    // The suffix may be complete, missing or written without its blank, but other text after the
    // date is refused below.
    for (const char* text : {"2.01.2023 г.", "2.01.2023", "2.01.2023г."}) {
        parsed = QDate();
        EXPECT_TRUE(TryParseShortDate(QString::fromUtf8(text), parsed, withSuffix)) << text;
        EXPECT_EQ(parsed, QDate(2023, 1, 2)) << text;
    }
    EXPECT_FALSE(TryParseShortDate(QString::fromUtf8("2.01.2023 x"), parsed, withSuffix));
    EXPECT_TRUE(TryParseShortDate(FormatShortDate(QDate(2023, 1, 2), rightToLeft), parsed, rightToLeft));
    EXPECT_EQ(parsed, QDate(2023, 1, 2));
}

TEST(ShortDate, SystemSettingsReadBackWhatTheyWrite) {
    // The system's format is widened to four-digit years, so a date far from today survives.
    const TFormatSettings system = SystemFormatSettings();
    // The written text depends on the machine's locale, so the round trip is checked instead. With
    // a two-digit year, 1930 would come back as 2030.
    for (const QDate date : {QDate(1930, 6, 15), QDate(2099, 12, 31), QDate(2023, 1, 2)}) {
        QDate parsed;
        EXPECT_TRUE(TryParseShortDate(FormatShortDate(date, system), parsed, system))
            << FormatShortDate(date, system).toStdString();
        EXPECT_EQ(parsed, date);
    }
}

TEST(IsoDate, FormatAndParse) {
    EXPECT_EQ(FormatIsoDate(QDate(2023, 3, 15)), "2023-03-15");
    QDate parsed;
    EXPECT_TRUE(TryParseIsoDate("2023-03-15", parsed));
    EXPECT_EQ(parsed, QDate(2023, 3, 15));
    // Unpadded parts, another order and a trailing time are refused, as is a day the month lacks.
    for (const char* text : {"2023-3-15", "2023-02-30", "15/03/2023", "", "2023-03-15T10:00"})
        EXPECT_FALSE(TryParseIsoDate(QString::fromLatin1(text), parsed)) << text;
}
