#pragma once
// Number formatting with format pictures and tolerant number parsing.
//
// A format picture reads: "0" a required digit, "#" an optional digit, "," anywhere before the
// decimal point switches thousands grouping on, "." places the decimal separator. The
// placeholders after the point fix the number of decimals: the value is rounded to that many
// (exact decimal value of the double, halves away from zero), the decimals up to the last "0"
// are always written and the further "#" decimals are dropped when they are zero. With no
// decimals written there is no decimal separator either. The "0"s before the point, counted
// from the first "0" up to the point, give the minimum number of integer digits; with none
// (a picture such as "#" or "#.##") a zero integer part is not written at all. Other
// characters, and text in single or double quotes, are copied: those before the first
// placeholder in front of the number, all others behind it.

//
// A picture may have up to three sections separated by ";" (outside quotes): the first for
// positive values, the second for negative ones, the third for zero. A negative value formatted
// by its own section gets no minus sign from the formatter (the section writes what it wants);
// an empty or missing section is replaced by the first, which writes "-" in front of a negative
// value. A value that rounds to zero takes the zero section when there is one, else the first
// section, without a sign.

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QList>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <QTime>

// The user's number and date conventions used by formatting and parsing.
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    // Qt date-format notation ("dd/MM/yyyy"): d day, M month, y year.
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    // Currency amounts: the symbol; where it stands by a positive amount (0 "$1", 1 "1$",
    // 2 "$ 1", 3 "1 $"); how a negative amount is written (0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-",
    // 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1",
    // 13 "1- $", 14 "($ 1)", 15 "(1 $)"); the usual number of decimals.
    QString CurrencyString = QStringLiteral("$");
    int CurrencyFormat = 0;
    int NegCurrFormat = 1;
    int CurrencyDecimals = 2;
    // Qt time-format notation ("HH:mm:ss"), without a time zone.
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
    // Month names from January, day names from Sunday.
    QStringList ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QStringList LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    QStringList ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

// The settings of the user's locale (QLocale::system()); the date format gets four-digit years
// and numbers in place of month and day names, so that dates read back as written.
TFormatSettings SystemFormatSettings();
// The settings of a given locale, made as SystemFormatSettings makes the system's.
TFormatSettings FormatSettingsFor(const QLocale& locale);
// The process-wide settings that formatting uses by default (the system's until changed).
const TFormatSettings& CurrentFormatSettings();
// Replaces the process-wide settings (start-up, tests). Main thread only.
void SetCurrentFormatSettings(const TFormatSettings& settings);

// Formats value with picture under the current settings; NaN gives "NAN", infinities "INF"/"-INF".
QString FormatFloat(const QString& picture, double value);
// Formats value with picture under the given settings.
QString FormatFloat(const QString& picture, double value, const TFormatSettings& settings);

// A real in the general form of 15 significant digits: fixed notation without trailing zeros,
// scientific ("1E20", "1.5E-7") below 1E-4 and from 1E15; the current settings' decimal
// separator; NaN "NAN", infinities "INF"/"-INF".
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);

// A text formatted with arguments: "%" [index ":"] ["-"] [width] ["." precision] type, width
// and precision also "*" (taken from the arguments); "%%" writes "%". Types: d (integer;
// precision: least digits), u (unsigned), x (hexadecimal), e (scientific, precision the
// significant digits, 15 by default), f (fixed, precision decimals, 2 by default), g (general,
// 15 significant digits), n (as f with thousands separators), m (currency), s (text; precision:
// most characters). Integers are accepted by the real types. A missing argument or one of the
// wrong type raises EOndaError "Format '...' invalid or incompatible with argument".
QString FormatText(const QString& format, const QList<QVariant>& args);

// Reads a real typed or stored with "," or "." as decimal separator (blanks around allowed,
// thousands separators only where unambiguous, optional sign and exponent); false on anything else.
bool TryParseNumber(const QString& text, double& value);
// Reads a 32-bit integer: optional sign and decimal digits, blanks around allowed; false otherwise.
bool TryParseInt(const QString& text, int& value);

// ---- Display formatting of reports: currency amounts, date-time patterns, edit masks ----

// A currency amount as the settings write one: grouped digits, the given number of decimals
// (0 to 18), the symbol placed by CurrencyFormat or NegCurrFormat. The value is first taken to
// 15 significant digits. NaN and infinities are written as FormatFloat writes them.
QString FormatCurrency(double value, int decimals, const TFormatSettings& settings);

// A date and time written by a pattern. Letters are read without regard to case:
//   d dd        day of the month, without or with a leading zero
//   ddd dddd    short or long day name
//   m mm        month number without or with a leading zero; minutes when it follows an hour
//   mmm mmmm    short or long month name
//   yy yyyy     two-digit or four-digit year (one or two "y" give two digits, more give four)
//   h hh        hour, without or with a leading zero (1-12 when the pattern has AM/PM or a/p)
//   n nn        minutes; s ss seconds
//   AM/PM a/p   the half of the day, in the letter case of the pattern
//   c           the short date, then a blank and the long time unless the time is midnight
//   "x" 'x'     quoted text, copied as it stands
// Anything else is copied. An empty pattern writes what "c" writes.
QString FormatDateTime(const QString& pattern, const QDate& date, const QTime& time,
                       const TFormatSettings& settings);

// A text laid into an edit mask "MASK;SAVE;BLANK". The mask's placeholders (L l A a C c 0 9 #)
// each take one character of the text, or the blank character (third field, " " by default)
// when the text has run out; its literals (any other character, "\x" for a placeholder or
// directive character x, "_" for a blank) are inserted. SAVE "0" means the text holds no
// literals; otherwise the text's characters that equal the literal due are taken as it. The
// directive "!" anywhere fills from the right (blanks at the front), ">" writes the following
// characters in upper case, "<" in lower case, "<>" as they are. Characters of the text beyond
// the placeholders are kept (behind, or in front when filling from the right).
QString FormatMaskText(const QString& mask, const QString& text);
