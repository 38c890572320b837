#include "Formatting.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// More decimals than this in a picture are ignored.
constexpr int MaxPictureDecimals = 100;

TFormatSettings& CurrentSettingsStorage() {
    static TFormatSettings settings = SystemFormatSettings();
    return settings;
}

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A picture taken apart.
struct TPicture {
    QString Prefix;
    QString Suffix;
    bool HasNumber = false; // any placeholder or decimal point
    bool Grouping = false;
    int MinIntDigits = 0;
    int MinDecimals = 0;
    int MaxDecimals = 0;
};

TPicture ParsePicture(const QString& picture) {
    TPicture result;
    bool inDecimals = false;
    int intPlaceholders = 0;
    int firstIntZero = -1; // index among the integer placeholders
    const qsizetype n = picture.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = picture[i];
        QString literal;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = picture.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            literal = picture.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            result.HasNumber = true;
            if (inDecimals) {
                if (result.MaxDecimals < MaxPictureDecimals) {
                    ++result.MaxDecimals;
                    if (c == QLatin1Char('0')) result.MinDecimals = result.MaxDecimals;
                }
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0) firstIntZero = intPlaceholders;
                ++intPlaceholders;
            }
            continue;
        } else if (c == QLatin1Char('.')) {
            if (!inDecimals) {
                inDecimals = true;
                result.HasNumber = true;
                continue;
            }
            literal = c;
        } else if (c == QLatin1Char(',')) {
            if (!inDecimals) result.Grouping = true;
            continue;
        } else {
            literal = c;
        }
        (result.HasNumber ? result.Suffix : result.Prefix) += literal;
    }
    result.MinIntDigits = firstIntZero < 0 ? 0 : intPlaceholders - firstIntZero;
    return result;
}

// A short date format that reads back what it writes: four-digit years, and numbers in place
// of month or day names (kept in the locale's order of day, month and year).
QString PortableDateFormat(const QString& format) {
    QString result;
    QString order;
    bool textual = false;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (quoted || (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y'))) {
            result += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        for (; i < format.size() && format[i] == c; ++i)
            ++run;
        if (c != QLatin1Char('y') && run > 2) textual = true;
        if (!order.contains(c)) order += c;
        result += c == QLatin1Char('y') ? QStringLiteral("yyyy") : QString(run, c);
    }
    if (!textual && order.size() == 3) return result;
    if (order.size() != 3) order = QStringLiteral("dMy");
    QStringList fields;
    for (const QChar c : order)
        fields.append(c == QLatin1Char('y') ? QStringLiteral("yyyy") : QString(2, c));
    return fields.join(QLatin1Char('/'));
}

// Adds one to a string of decimal digits.
void IncrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The integer and decimal digits of |value| rounded to decimals places, halves away from zero.
void RoundedDigits(double value, int decimals, std::string& intDigits, std::string& decDigits) {
    // Printing 2*decimals + 20 places is exact enough that no value near a half is taken for one.
    const int precision = 2 * decimals + 20;
    const double magnitude = std::fabs(value);
    const int length = std::snprintf(nullptr, 0, "%.*f", precision, magnitude);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", precision, magnitude);
    text.resize(static_cast<size_t>(std::max(length, 0)));
    const size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1, static_cast<size_t>(decimals));
    const bool roundUp = text[point + 1 + static_cast<size_t>(decimals)] >= '5';
    if (roundUp) IncrementDigits(digits);
    intDigits = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    decDigits = digits.substr(digits.size() - static_cast<size_t>(decimals));
    const size_t firstNonZero = intDigits.find_first_not_of('0');
    intDigits.erase(0, firstNonZero == std::string::npos ? intDigits.size() : firstNonZero);
}

QString GroupDigits(const QString& digits, QChar separator) {
    QString result;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) result += separator;
        result += digits[i];
    }
    return result;
}

// Digits separated by one thousands separator in groups of three after a first group of 1-3.
bool TakeGroupedDigits(QStringView text, QChar separator, QString& digits) {
    const auto groups = text.split(separator);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QStringView group = groups[g];
        const bool sizeOk = g == 0 ? (group.size() >= 1 && group.size() <= 3) : group.size() == 3;
        if (!sizeOk) return false;
        digits += group;
    }
    return true;
}

// Splits the digits and separators of a number into its integer and decimal digits.
bool SplitMantissa(QStringView mantissa, QString& intDigits, QString& decDigits) {
    const qsizetype dots = mantissa.count(QLatin1Char('.'));
    const qsizetype commas = mantissa.count(QLatin1Char(','));
    if (dots + commas == 0) {
        intDigits = mantissa.toString();
        return true;
    }
    if (dots + commas == 1) {
        const qsizetype at = std::max(mantissa.indexOf(QLatin1Char('.')), mantissa.indexOf(QLatin1Char(',')));
        intDigits = mantissa.left(at).toString();
        decDigits = mantissa.mid(at + 1).toString();
        return true;
    }
    if (dots == 0 || commas == 0) // one separator repeated: thousands only
        return TakeGroupedDigits(mantissa, dots ? QLatin1Char('.') : QLatin1Char(','), intDigits);
    // Both: the last one is the decimal separator and must occur once.
    const qsizetype lastDot = mantissa.lastIndexOf(QLatin1Char('.'));
    const qsizetype lastComma = mantissa.lastIndexOf(QLatin1Char(','));
    const QChar decimal = lastDot > lastComma ? QLatin1Char('.') : QLatin1Char(',');
    const QChar thousands = lastDot > lastComma ? QLatin1Char(',') : QLatin1Char('.');
    if (mantissa.count(decimal) != 1) return false;
    const qsizetype at = std::max(lastDot, lastComma);
    decDigits = mantissa.mid(at + 1).toString();
    return TakeGroupedDigits(mantissa.left(at), thousands, intDigits);
}

} // namespace

TFormatSettings SystemFormatSettings() {
    const QLocale locale = QLocale::system();
    TFormatSettings result;
    const QString decimal = locale.decimalPoint();
    result.DecimalSeparator = decimal.size() == 1 ? decimal[0] : QLatin1Char('.');
    const QString group = locale.groupSeparator();
    if (group.size() == 1 && group[0] != result.DecimalSeparator)
        result.ThousandSeparator = group[0];
    else
        result.ThousandSeparator =
            result.DecimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    result.ShortDateFormat = PortableDateFormat(locale.dateFormat(QLocale::ShortFormat));
    return result;
}

const TFormatSettings& CurrentFormatSettings() {
    return CurrentSettingsStorage();
}

void SetCurrentFormatSettings(const TFormatSettings& settings) {
    CurrentSettingsStorage() = settings;
}

QString FormatFloat(const QString& picture, double value) {
    return FormatFloat(picture, value, CurrentFormatSettings());
}

QString FormatFloat(const QString& picture, double value, const TFormatSettings& settings) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const QChar decimalSeparator =
        settings.DecimalSeparator.isNull() ? QLatin1Char('.') : settings.DecimalSeparator;
    if (picture.isEmpty()) { // general format
        QString text = QString::number(value, 'g', 15);
        text.replace(QLatin1Char('.'), decimalSeparator);
        return text;
    }
    const TPicture parsed = ParsePicture(picture);
    if (!parsed.HasNumber) return parsed.Prefix;

    std::string intDigits;
    std::string decDigits;
    RoundedDigits(value, parsed.MaxDecimals, intDigits, decDigits);
    const bool isZero = intDigits.empty() && decDigits.find_first_not_of('0') == std::string::npos;
    const size_t lastKept = decDigits.find_last_not_of('0');
    const size_t keep = std::max(static_cast<size_t>(parsed.MinDecimals),
                                 lastKept == std::string::npos ? size_t(0) : lastKept + 1);
    decDigits.resize(keep);

    QString integer = QString::fromLatin1(intDigits.data(), static_cast<qsizetype>(intDigits.size()));
    if (integer.size() < parsed.MinIntDigits)
        integer.prepend(QString(parsed.MinIntDigits - integer.size(), QLatin1Char('0')));
    if (parsed.Grouping && !settings.ThousandSeparator.isNull())
        integer = GroupDigits(integer, settings.ThousandSeparator);

    QString result;
    if (value < 0 && !isZero) result += QLatin1Char('-');
    result += parsed.Prefix;
    result += integer;
    if (!decDigits.empty()) {
        result += decimalSeparator;
        result += QString::fromLatin1(decDigits.data(), static_cast<qsizetype>(decDigits.size()));
    }
    result += parsed.Suffix;
    return result;
}

bool TryParseNumber(const QString& text, double& value) {
    const QString s = text.trimmed();
    const qsizetype n = s.size();
    qsizetype i = 0;
    QString normal; // the number in C notation
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        if (s[i] == QLatin1Char('-')) normal += QLatin1Char('-');
        ++i;
    }
    const qsizetype mantissaStart = i;
    while (i < n && (IsAsciiDigit(s[i]) || s[i] == QLatin1Char('.') || s[i] == QLatin1Char(',')))
        ++i;
    const QStringView mantissa = QStringView(s).mid(mantissaStart, i - mantissaStart);
    QString exponent;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        const qsizetype exponentStart = ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
        const qsizetype digitsStart = i;
        while (i < n && IsAsciiDigit(s[i]))
            ++i;
        if (i == digitsStart) return false;
        exponent = QLatin1Char('e') + s.mid(exponentStart, i - exponentStart);
    }
    if (i != n) return false;

    QString intDigits;
    QString decDigits;
    if (!SplitMantissa(mantissa, intDigits, decDigits)) return false;
    if (intDigits.isEmpty() && decDigits.isEmpty()) return false;
    normal += intDigits.isEmpty() ? QStringLiteral("0") : intDigits;
    if (!decDigits.isEmpty()) normal += QLatin1Char('.') + decDigits;
    normal += exponent;

    bool ok = false;
    const double parsed = normal.toDouble(&ok); // always C notation
    if (!ok || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool TryParseInt(const QString& text, int& value) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    if (i == s.size()) return false;
    int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (!IsAsciiDigit(s[i])) return false;
        magnitude = magnitude * 10 + (s[i].unicode() - '0');
        if (magnitude > int64_t(1) << 31) return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) return false;
    value = static_cast<int>(signedValue);
    return true;
}
