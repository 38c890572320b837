#pragma once
// Date-time numbers as our files store them, and dates as the user writes them.
//
// A date-time number is a double: its integer part counts the days since 30 December 1899,
// its fraction is the time of day. Below zero the integer part is still the day (rounded
// towards zero) and the fraction, taken without its sign, is still the time of day:
// -1.25 is 29 December 1899 at 06:00. The numbers carry no time zone: a QDateTime is taken
// and made as the local wall-clock date and time it shows, without any conversion.

#include "Formatting.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The date-time number of the date and time that dateTime shows; NaN when it is invalid.
double DateTimeToNumber(const QDateTime& dateTime);
// The local date and time of a number, to the millisecond; invalid for NaN, infinities and
// numbers outside the years 1 to 9999. A time that the clock skips when daylight saving starts
// comes out as late as the gap is long (02:30 becomes 03:30).
QDateTime NumberToDateTime(double number);
// The date and the time of day that a number names, to the millisecond, with no time zone;
// false for NaN, infinities and numbers outside the years 1 to 9999.
bool DecodeDateTimeNumber(double number, QDate& date, QTime& time);
// The date-time number of this moment.
double NowAsNumber();

// The date in the current settings' short date format.
QString FormatShortDate(const QDate& date);
// The date in the given settings' short date format.
QString FormatShortDate(const QDate& date, const TFormatSettings& settings);
// Reads a date written in the order of the current short date format: day, month and year
// as numbers, separated by "/", "." or "-" and blanks, or by blanks alone; a two-digit year
// falls within 50 years of today; the format's own text before or after the numbers may be
// given. False when it is no valid date.
bool TryParseShortDate(const QString& text, QDate& date);
// As above under the given settings.
bool TryParseShortDate(const QString& text, QDate& date, const TFormatSettings& settings);

// The date as ISO 8601 text, "yyyy-MM-dd".
QString FormatIsoDate(const QDate& date);
// Reads a date from ISO 8601 text "yyyy-MM-dd"; false when it is no valid date.
bool TryParseIsoDate(const QString& text, QDate& date);
