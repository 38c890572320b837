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

#include <QChar>
#include <QString>

// The user's number and date conventions used by formatting and parsing.
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    // Qt date-format notation ("dd/MM/yyyy"): d day, M month, y year.
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
};

// The settings of the user's locale (QLocale::system()); the date format gets four-digit years
// and numbers in place of month and day names, so that dates read back as written.
TFormatSettings SystemFormatSettings();
// The process-wide settings that formatting uses by default (the system's until changed).
const TFormatSettings& CurrentFormatSettings();
// Replaces the process-wide settings (start-up, tests). Main thread only.
void SetCurrentFormatSettings(const TFormatSettings& settings);

// Formats value with picture under the current settings; NaN gives "NAN", infinities "INF"/"-INF".
QString FormatFloat(const QString& picture, double value);
// Formats value with picture under the given settings.
QString FormatFloat(const QString& picture, double value, const TFormatSettings& settings);

// Reads a real typed or stored with "," or "." as decimal separator (blanks around allowed,
// thousands separators only where unambiguous, optional sign and exponent); false on anything else.
bool TryParseNumber(const QString& text, double& value);
// Reads a 32-bit integer: optional sign and decimal digits, blanks around allowed; false otherwise.
bool TryParseInt(const QString& text, int& value);
