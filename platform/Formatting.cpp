/*
 * Turns numbers, dates and masked text into display text and reads typed numbers back, under a set
 * of format settings. The settings come from the system locale at first use and stay in one
 * process-wide object until replaced; overloads without a settings argument pass that object on. A
 * number is formatted in three steps: the picture is split into sections and parsed, the value is
 * rounded to decimal digits, and the digits are written with the picture's literals and
 * separators. Currency amounts round in their own way and join at the last step. FormatText hands
 * %f, %n, %g and %m to these same functions.
 */
#include "Formatting.h"

#include "OndaError.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// More decimals than this in a picture are ignored.
constexpr int MaxPictureDecimals = 100;

// The settings are made from the system locale at the first call, not at program start. The
// reference leads to the one stored object, so a later SetCurrentFormatSettings also shows through
// references handed out earlier.
TFormatSettings& CurrentSettingsStorage() {
    static TFormatSettings settings = SystemFormatSettings();
    return settings;
}

// Narrower than QChar::isDigit, which accepts the digits of other scripts too. TryParseInt
// subtracts '0' from the code unit, which gives the digit's value for ASCII digits alone.
bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A picture taken apart.
struct TPicture {
    // Literal text ahead of the first placeholder or decimal point. Literals that come later go to
    // Suffix, even between placeholders: "0-00" has three integer digits and the suffix "-", so
    // 123 is written "123-".
    QString Prefix;
    QString Suffix;
    bool HasNumber = false; // any placeholder or decimal point
    bool Grouping = false;
    int MinIntDigits = 0;
    // MaxDecimals is where the value is rounded, MinDecimals how many decimals stay even when they
    // are zeros. With "0.0#" (1 and 2), 1.5 is written "1.5" and 1.256 is written "1.26".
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
            // Quoted text is literal, so a 0 or a comma inside it has no meaning as a placeholder.
            // Without a closing quote the rest of the picture is literal. i is left on the closing
            // quote, and the loop's own step passes it.
            const qsizetype close = picture.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            literal = picture.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            result.HasNumber = true;
            if (inDecimals) {
                if (result.MaxDecimals < MaxPictureDecimals) {
                    ++result.MaxDecimals;
                    // A 0 makes its own place and those before it compulsory: "0.#0" needs two
                    // decimals, "0.0#" one.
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
            // A comma ahead of the decimal point switches grouping on wherever it stands and is
            // not written itself: "#,##0" and "#,0" group alike. After the point it is dropped
            // without effect.
            if (!inDecimals) result.Grouping = true;
            continue;
        } else {
            literal = c;
        }
        (result.HasNumber ? result.Suffix : result.Prefix) += literal;
    }
    // The places from the first 0 onwards must be filled, with zeros if need be. "#,##0" has four
    // placeholders and its first 0 at index 3, which gives 1; "0##" gives 3. Without a 0 the count
    // is 0, so "#.##" writes 0.5 as ".5".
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
        // Quoted parts are copied with their quotes, and a d, M or y inside them does not count as
        // a field.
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
    // A numeric format with the three fields keeps its layout: "M/d/yy" becomes "M/d/yyyy". When a
    // day or month name is in it, only the order survives: "d MMM yy" becomes "dd/MM/yyyy".
    if (!textual && order.size() == 3) return result;
    // A format that lacks one of the fields gives no full order, so day, month, year is taken.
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
    // Reached when no digit could take the carry: "99" has become "00" and now grows to "100".
    // Callers cut the decimals off the right end, so the new digit lands in the integer part.
    digits.insert(digits.begin(), '1');
}

// The integer and decimal digits of |value| rounded to decimals places, halves away from zero.
// Rounds exactly in 128-bit integers where the value and its decimals allow it (most values):
// |value| = m * 2^e, and |value| * 10^decimals is m * 10^decimals shifted by e, its remainder
// telling whether the dropped part is half or more.
bool FastRoundedDigits(double magnitude, int decimals, std::string& digits) {
    // 10^18 takes 60 bits and the mantissa 53, so their product stays below 2^113 and fits the
    // 128-bit integer. More decimals are left to the printed way in RoundedDigits.
    if (decimals > 18) return false;
    unsigned __int128 scaled = 1;
    for (int i = 0; i < decimals; ++i)
        scaled *= 10;
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    const auto mantissa = static_cast<unsigned __int128>(std::ldexp(fraction, 53)); // exact
    const int shift = 53 - exponent; // magnitude = mantissa / 2^shift
    unsigned __int128 quotient = 0;
    if (magnitude == 0) {
        quotient = 0;
    } else if (shift <= 0) {
        // A mantissa shifted by 14 takes 67 bits, and 60 more for the scale make 127. Values from
        // 2^67 upwards therefore go the printed way.
        if (-shift > 14) return false; // could overflow 128 bits
        quotient = (mantissa << -shift) * scaled;
    } else {
        // Shifting a 128-bit integer by 128 or more is undefined. The bound keeps well below that
        // and sends values under 2^-68 the printed way.
        if (shift > 120) return false;
        const unsigned __int128 product = mantissa * scaled;
        quotient = product >> shift;
        const unsigned __int128 remainder = product - (quotient << shift);
        // The dropped part is compared with half of 2^shift. 2.5 at no decimals has shift 51 and
        // mantissa 5 * 2^50: the quotient 2 leaves 2^50, exactly half, so the result is 3.
        if (remainder >= (static_cast<unsigned __int128>(1) << (shift - 1))) ++quotient; // halves away
    }
    char text[48];
    int n = 0;
    do {
        text[n++] = static_cast<char>('0' + static_cast<int>(quotient % 10));
        quotient /= 10;
    } while (quotient != 0);
    // Zeros fill up to one integer digit, because the caller cuts the last decimals digits off:
    // 0.05 at two decimals has the quotient 5 and must come out as "005". The digits are still in
    // reverse order here, so appending puts the zeros in front.
    while (n < decimals + 1)
        text[n++] = '0';
    std::reverse(text, text + n);
    digits.assign(text, static_cast<size_t>(n));
    return true;
}

// The sign is dropped; WritePicture or a negative section adds it back. intDigits has no leading
// zeros and is empty below one, while decDigits has exactly decimals digits: 0.05 at two decimals
// gives "" and "05". The integer arithmetic is tried first, and printing covers what it declines.
void RoundedDigits(double value, int decimals, std::string& intDigits, std::string& decDigits) {
    std::string rounded;
    if (FastRoundedDigits(std::fabs(value), decimals, rounded)) {
        intDigits = rounded.substr(0, rounded.size() - static_cast<size_t>(decimals));
        decDigits = rounded.substr(rounded.size() - static_cast<size_t>(decimals));
        const size_t firstNonZero = intDigits.find_first_not_of('0');
        intDigits.erase(0, firstNonZero == std::string::npos ? intDigits.size() : firstNonZero);
        return;
    }
    // Printing 2*decimals + 20 places is exact enough that no value near a half is taken for one.
    const int precision = 2 * decimals + 20;
    const double magnitude = std::fabs(value);
    // Most numbers fit a buffer on the stack: printed once.
    char buffer[512];
    const int length = std::max(std::snprintf(buffer, sizeof buffer, "%.*f", precision, magnitude), 0);
    std::string text;
    // snprintf returns the full length even when it cut the text short. 1e308 at 100 decimals
    // needs 309 digits, a point and 220 places, 530 characters in total, so it is printed again
    // into a string of that size.
    if (static_cast<size_t>(length) < sizeof buffer) {
        text.assign(buffer, static_cast<size_t>(length));
    } else {
        text.assign(static_cast<size_t>(length) + 1, '\0');
        std::snprintf(text.data(), text.size(), "%.*f", precision, magnitude);
        text.resize(static_cast<size_t>(length));
    }
    const size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1, static_cast<size_t>(decimals));
    // The first dropped digit alone decides. It is there because the text was printed with at
    // least 20 places more than are kept.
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
        // n - i digits are still to come, and a separator stands where that is a multiple of
        // three: before indexes 1 and 4 of "1234567". The test on i keeps "123" from starting with
        // one.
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
        // The first group may be short, the later ones may not: "12.345.678" gives "12345678",
        // while "1.23.456" is refused. On a refusal digits may already hold the first groups, so
        // the caller must not use it.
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
    // A lone separator is the decimal one whatever the locale says: "1.234" and "1,234" both read
    // as 1.234, not as a thousand. indexOf gives -1 for the sign that is absent, so the larger
    // index is the one present.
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
    // "1.234.567,89" splits at its comma into 1234567 and 89. In "1,234.5,6" the last separator is
    // a comma that also occurs earlier, so its role is unclear and the text is refused.
    if (mantissa.count(decimal) != 1) return false;
    const qsizetype at = std::max(lastDot, lastComma);
    decDigits = mantissa.mid(at + 1).toString();
    return TakeGroupedDigits(mantissa.left(at), thousands, intDigits);
}


// A null decimal separator falls back to a point. A null thousands separator is treated
// differently: WritePicture then leaves the digits ungrouped.
QChar DecimalSeparatorOf(const TFormatSettings& settings) {
    return settings.DecimalSeparator.isNull() ? QLatin1Char('.') : settings.DecimalSeparator;
}

// The ";" sections of a picture (at most three; quoted text may hold ";").
QStringList SplitSections(const QString& picture) {
    // The list starts with one empty section, so a first section exists even for a picture such as
    // ";0". Quotes stay in the section text because ParsePicture needs them to tell literals from
    // placeholders.
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            if (sections.size() == 3) break;
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

// The digits of a value rounded for a picture.
struct TRoundedNumber {
    std::string IntDigits;
    std::string DecDigits;
    // Judged after rounding: 0.004 at two decimals counts as zero. It decides whether a minus is
    // written and whether the zero section applies.
    bool IsZero = true;
};

TRoundedNumber RoundNumber(double value, const TPicture& picture) {
    TRoundedNumber result;
    RoundedDigits(value, picture.MaxDecimals, result.IntDigits, result.DecDigits);
    result.IsZero = result.IntDigits.empty() && result.DecDigits.find_first_not_of('0') == std::string::npos;
    const size_t lastKept = result.DecDigits.find_last_not_of('0');
    // Trailing zeros go, down to the compulsory decimals. With "0.0##", 1.5 is rounded to the
    // decimals "500" and keeps "5"; 2 keeps a single "0". MinDecimals is at most MaxDecimals, so
    // the resize does not lengthen the digits.
    const size_t keep = std::max(static_cast<size_t>(picture.MinDecimals),
                                 lastKept == std::string::npos ? size_t(0) : lastKept + 1);
    result.DecDigits.resize(keep);
    return result;
}

QString WritePicture(const TPicture& picture, const TRoundedNumber& number, bool minus,
                     const TFormatSettings& settings) {
    // A section without a placeholder is plain text, all of it gathered in Prefix, and is written
    // without digits or sign.
    if (!picture.HasNumber) return picture.Prefix;
    QString integer = QString::fromLatin1(number.IntDigits.data(), static_cast<qsizetype>(number.IntDigits.size()));
    // Padding comes before grouping, so the added zeros are grouped as well: 12 under "0,000"
    // becomes "0012" and then "0,012".
    if (integer.size() < picture.MinIntDigits)
        integer.prepend(QString(picture.MinIntDigits - integer.size(), QLatin1Char('0')));
    if (picture.Grouping && !settings.ThousandSeparator.isNull())
        integer = GroupDigits(integer, settings.ThousandSeparator);
    // The room for the whole text taken at once: a report formats a number on every record.
    const auto decimals = QLatin1StringView(number.DecDigits.data(), static_cast<qsizetype>(number.DecDigits.size()));
    QString result;
    result.reserve(1 + picture.Prefix.size() + integer.size() + 1 + decimals.size() + picture.Suffix.size());
    // The minus goes ahead of the prefix, so -5 under "$0.00" reads "-$5.00". A value rounded to
    // zero gets none, which avoids "-0.00".
    if (minus && !number.IsZero) result += QLatin1Char('-');
    result += picture.Prefix;
    result += integer;
    if (!number.DecDigits.empty()) {
        result += DecimalSeparatorOf(settings);
        result += decimals;
    }
    result += picture.Suffix;
    return result;
}

// The layouts of a currency amount, "$" for the symbol and "1" for the number.
constexpr const char* PositiveCurrencyLayouts[] = {"$1", "1$", "$ 1", "1 $"};
// The position in the table is the number kept in NegCurrFormat, as the table above is for
// CurrencyFormat. The order must stay, and the loops of TakeCurrencyLayout and the clamps of
// FormatCurrency count on 16 and 4 entries.
constexpr const char* NegativeCurrencyLayouts[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",
                                                   "1-$",  "1$-",  "-1 $", "-$ 1", "1 $-",  "$ 1-",
                                                   "$ -1", "1- $", "($ 1)", "(1 $)"};

// A currency amount of the locale reduced to its layout: the number becomes "1", the symbol "$",
// blanks of any width " ", direction marks disappear.
QString CurrencyLayout(const QLocale& locale, double value, int& decimals) {
    // A control character takes the place of the real symbol, whose own letters, blanks or points
    // could otherwise be mistaken for parts of the number or the layout.
    const QChar marker(0x1);
    const QString text = locale.toCurrencyString(value, QString(marker));
    QString layout;
    bool inNumber = false;
    decimals = 0;
    bool afterPoint = false;
    for (const QChar c : text) {
        // Separators belong to the number only once a digit has begun it. The whole run becomes a
        // single "1", so "1.00" adds one character to the layout and counts two decimals.
        if (c.isDigit() || (inNumber && (QString(c) == locale.decimalPoint() || QString(c) == locale.groupSeparator()))) {
            if (!inNumber) layout += QLatin1Char('1');
            inNumber = true;
            if (QString(c) == locale.decimalPoint()) afterPoint = true;
            else if (afterPoint && c.isDigit()) ++decimals;
            continue;
        }
        inNumber = false;
        if (c == marker) layout += QLatin1Char('$');
        else if (c.isSpace() || c == QChar(0x202F) || c == QChar(0xA0)) layout += QLatin1Char(' ');
        else if (c == QChar(0x2212) || c == QLatin1Char('-')) layout += QLatin1Char('-');
        else if (c.category() == QChar::Other_Format) continue;
        else layout += c;
    }
    return layout;
}

void TakeCurrencyLayout(const QLocale& locale, TFormatSettings& settings) {
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (!symbol.isEmpty()) settings.CurrencyString = symbol;
    int decimals = 2;
    // The amounts 1 and -1 show where symbol, blanks and sign go. A layout found in neither table
    // leaves the format number as the settings already had it.
    const QString positive = CurrencyLayout(locale, 1, decimals);
    settings.CurrencyDecimals = decimals;
    int ignored = 0;
    const QString negative = CurrencyLayout(locale, -1, ignored);
    for (int i = 0; i < 4; ++i)
        if (positive == QLatin1String(PositiveCurrencyLayouts[i])) settings.CurrencyFormat = i;
    for (int i = 0; i < 16; ++i)
        if (negative == QLatin1String(NegativeCurrencyLayouts[i])) settings.NegCurrFormat = i;
}

// A long time format without its time zone and with plain blanks.
QString PortableTimeFormat(const QString& format) {
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        // An unquoted t is the time zone in Qt's formats. "HH:mm:ss t" loses it here and the blank
        // before it by the trimming below.
        if (!quoted && c == QLatin1Char('t')) continue;
        result += c == QChar(0x202F) || c == QChar(0xA0) ? QLatin1Char(' ') : c;
    }
    result = result.trimmed();
    return result.isEmpty() ? QStringLiteral("HH:mm:ss") : result;
}

} // namespace

TFormatSettings SystemFormatSettings() {
    return FormatSettingsFor(QLocale::system());
}

TFormatSettings FormatSettingsFor(const QLocale& locale) {
    TFormatSettings result;
    const QString decimal = locale.decimalPoint();
    result.DecimalSeparator = decimal.size() == 1 ? decimal[0] : QLatin1Char('.');
    const QString group = locale.groupSeparator();
    // A group separator that is not a single character, or is the same as the decimal separator,
    // is replaced: by a point where decimals use a comma, otherwise by a comma. The two separators
    // thus differ.
    if (group.size() == 1 && group[0] != result.DecimalSeparator)
        result.ThousandSeparator = group[0];
    else
        result.ThousandSeparator =
            result.DecimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    result.ShortDateFormat = PortableDateFormat(locale.dateFormat(QLocale::ShortFormat));
    TakeCurrencyLayout(locale, result);
    result.LongTimeFormat = PortableTimeFormat(locale.timeFormat(QLocale::LongFormat));
    for (int month = 1; month <= 12; ++month) {
        result.ShortMonthNames[month - 1] = locale.monthName(month, QLocale::ShortFormat);
        result.LongMonthNames[month - 1] = locale.monthName(month, QLocale::LongFormat);
    }
    for (int day = 0; day < 7; ++day) { // Qt counts from Monday = 1 to Sunday = 7
        // Index 0 holds Sunday, which is why FormatDateTime looks names up with dayOfWeek() % 7.
        const int qtDay = day == 0 ? 7 : day;
        result.ShortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat);
        result.LongDayNames[day] = locale.dayName(qtDay, QLocale::LongFormat);
    }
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
    if (picture.isEmpty()) { // general format
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads "0.3". The exponent keeps
        // its C form here, "1e+20", where FloatToStr writes "1E20".
        QString text = QString::number(value, 'g', 15);
        text.replace(QLatin1Char('.'), DecimalSeparatorOf(settings));
        return text;
    }
    // The pictures taken apart lately serve again while they come (a report formats each of its
    // columns of values with a picture of its own, row after row).
    struct TParsedPicture {
        QString Picture;
        QStringList Sections;
        std::vector<TPicture> Parsed;
    };
    constexpr size_t KeptPictures = 8;
    // Each thread has a list of its own, so no lock is needed. Once eight pictures are held, the
    // slots are overwritten in turn, the one filled longest ago first, however often it was used.
    static thread_local std::vector<TParsedPicture> kept;
    static thread_local size_t nextReplaced = 0;
    auto found = std::find_if(kept.begin(), kept.end(), [&](const TParsedPicture& p) { return p.Picture == picture; });
    if (found == kept.end()) {
        TParsedPicture parsed{picture, SplitSections(picture), {}};
        for (const QString& section : parsed.Sections)
            parsed.Parsed.push_back(ParsePicture(section));
        if (kept.size() < KeptPictures) {
            found = kept.insert(kept.end(), std::move(parsed));
        } else {
            found = kept.begin() + std::ptrdiff_t(nextReplaced);
            *found = std::move(parsed);
            nextReplaced = (nextReplaced + 1) % KeptPictures;
        }
    }
    // From here on references lead into the kept entry. They hold because nothing below adds to or
    // replaces entries of the list.
    const QStringList& sections = found->Sections;
    const auto usable = [&](int index) { return index < sections.size() && !sections[index].isEmpty(); };
    // A missing or empty section falls back to the first: under "0.00;;none" a negative value uses
    // "0.00" with a minus sign, and 0 gives "none".
    const int index = value < 0 && usable(1) ? 1 : value == 0 && usable(2) ? 2 : 0;
    const TPicture& parsed = found->Parsed[size_t(index)];
    TRoundedNumber number = RoundNumber(value, parsed);
    // A value may become zero by rounding alone. Under "0.00;(0.00);none", -0.001 picks the
    // negative section, rounds to zero there and is written "none" instead of "(0.00)". Without a
    // third section the first one writes the zero. The zero is rounded anew because that section
    // can have other decimals.
    if (number.IsZero && index != 2) {
        const TPicture& zero = found->Parsed[usable(2) ? 2 : 0];
        return WritePicture(zero, RoundNumber(0, zero), false, settings);
    }
    // The first section writes the sign of a negative value; a negative section writes its own.
    return WritePicture(parsed, number, index == 0 && value < 0, settings);
}

QString FloatToStr(double value) {
    return FloatToStr(value, CurrentFormatSettings());
}

QString FloatToStr(double value, const TFormatSettings& settings) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // "1.5e-07" -> "1.5E-7", "1e+20" -> "1E20"
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        // The C format writes a sign in front of the exponent, plus or minus, so one character
        // goes in both cases; the loop below then strips leading zeros but leaves the last digit.
        exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
        text = mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    text.replace(QLatin1Char('.'), DecimalSeparatorOf(settings));
    return text;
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
    // Something is left over after the number, such as a unit or a blank between digits, and the
    // whole text is refused.
    if (i != n) return false;

    QString intDigits;
    QString decDigits;
    if (!SplitMantissa(mantissa, intDigits, decDigits)) return false;
    // Catches empty text, a sign alone and a separator alone; ".5" and "5." pass, as one side is
    // enough.
    if (intDigits.isEmpty() && decDigits.isEmpty()) return false;
    normal += intDigits.isEmpty() ? QStringLiteral("0") : intDigits;
    if (!decDigits.isEmpty()) normal += QLatin1Char('.') + decDigits;
    normal += exponent;

    bool ok = false;
    const double parsed = normal.toDouble(&ok); // always C notation
    // A number too large for a double, such as "1e999", is refused instead of becoming infinity.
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
        // Tested after each digit, so a long text cannot overflow the 64-bit sum. 2^31 itself must
        // pass here because -2147483648 is a valid int; its positive twin is refused by the
        // INT32_MAX test below.
        if (magnitude > int64_t(1) << 31) return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) return false;
    value = static_cast<int>(signedValue);
    return true;
}

// ---- Display formatting of reports: currency amounts, date-time patterns, edit masks ----

QString FormatCurrency(double value, int decimals, const TFormatSettings& settings) {
    // NaN and infinities have no digits to lay out, so they come back as FormatFloat's words,
    // without a symbol.
    if (!std::isfinite(value)) return FormatFloat(QStringLiteral("0"), value, settings);
    decimals = std::clamp(decimals, 0, 18);
    // Fifteen significant digits first, as every currency amount is shown; then the decimals,
    // rounded on those digits (halves away from zero).
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const std::string text(buffer);
    // The printed text is one digit, a point and fourteen digits; skipping the point gives fifteen
    // in a row. Rounding on these differs from FormatFloat: 1.005 is stored slightly below its
    // decimal value and gives "1.00" there, but its fifteen digits are 100500000000000, which
    // gives "1.01" here.
    const std::string mantissa = text.substr(0, 1) + text.substr(2, 14);
    const int pointAt = std::atoi(text.c_str() + text.find('e') + 1) + 1; // integer digits
    TRoundedNumber number;
    // Below 0.1 zeros have to be put between the point and the digits: 0.05 prints as 5e-02,
    // pointAt is -1, and one zero goes in front. At most 18 decimals are shown, so 40 zeros are
    // enough for the smallest values.
    if (pointAt <= 0) {
        number.DecDigits = std::string(static_cast<size_t>(std::min(-pointAt, 40)), '0') + mantissa;
    } else if (pointAt >= 15) {
        number.IntDigits = mantissa + std::string(static_cast<size_t>(pointAt - 15), '0');
    } else {
        number.IntDigits = mantissa.substr(0, static_cast<size_t>(pointAt));
        number.DecDigits = mantissa.substr(static_cast<size_t>(pointAt));
    }
    if (number.DecDigits.size() > static_cast<size_t>(decimals)) {
        const bool roundUp = number.DecDigits[static_cast<size_t>(decimals)] >= '5';
        number.DecDigits.resize(static_cast<size_t>(decimals));
        if (roundUp) {
            // Integer and decimal digits are joined so that a carry can cross the point: 9.995 at
            // two decimals gives "9" and "99", joined "999", which grows to "1000" and splits into
            // "10" and "00".
            std::string all = number.IntDigits + number.DecDigits;
            IncrementDigits(all);
            number.IntDigits = all.substr(0, all.size() - number.DecDigits.size());
            number.DecDigits = all.substr(all.size() - number.DecDigits.size());
        }
    } else {
        number.DecDigits.resize(static_cast<size_t>(decimals), '0');
    }
    const size_t firstNonZero = number.IntDigits.find_first_not_of('0');
    number.IntDigits.erase(0, firstNonZero == std::string::npos ? number.IntDigits.size() : firstNonZero);
    number.IsZero =
        number.IntDigits.empty() && number.DecDigits.find_first_not_of('0') == std::string::npos;
    // A picture set up by hand, equal to "#,##0" for the integer part. The digits are already
    // rounded, and WritePicture does not read the decimal counts, so they stay at 0.
    TPicture picture;
    picture.HasNumber = true;
    picture.Grouping = true;
    picture.MinIntDigits = 1;
    const QString amount = WritePicture(picture, number, false, settings);
    // A negative amount that rounds to zero takes the positive layout, so no sign or brackets
    // surround "0.00".
    const bool negative = value < 0 && !number.IsZero;
    const QString layout = negative ? QLatin1String(NegativeCurrencyLayouts[std::clamp(settings.NegCurrFormat, 0, 15)])
                                    : QLatin1String(PositiveCurrencyLayouts[std::clamp(settings.CurrencyFormat, 0, 3)]);
    QString result;
    // The layout is walked character by character instead of replacing text in it, because the
    // amount may itself hold a "1" and the symbol a "$". With "-$1", the symbol "$" and 1234.5
    // negative, the result is "-$1,234.50" under comma grouping.
    for (const QChar c : layout) {
        if (c == QLatin1Char('$')) result += settings.CurrencyString;
        else if (c == QLatin1Char('1')) result += amount;
        else result += c;
    }
    return result;
}

namespace {

// The number of times c repeats from position i (without regard to case), counted up to 4: no
// element of a pattern takes more, and counting a long run at each of its characters would make
// a pattern of many equal letters take time growing with the square of its length.
qsizetype RunLength(const QString& pattern, qsizetype i, QChar c) {
    qsizetype n = 0;
    while (n < 4 && i + n < pattern.size() && pattern[i + n].toLower() == c)
        ++n;
    return n;
}

bool StartsWithAt(const QString& pattern, qsizetype i, QLatin1String text) {
    // Near the end of the pattern mid() gives a shorter view, which compares as different, so no
    // length check is needed.
    return QStringView(pattern).mid(i, text.size()).compare(text, Qt::CaseInsensitive) == 0;
}

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString NameAt(const QStringList& names, int index) {
    // An index outside the list gives empty text. The month of an invalid QDate is 0, which
    // arrives here as -1.
    return index >= 0 && index < names.size() ? names[index] : QString();
}

// Whether the pattern writes the half of the day (AM/PM or a/p outside quotes).
bool HasHalfOfDay(const QString& pattern) {
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (StartsWithAt(pattern, i, QLatin1String("am/pm")) || StartsWithAt(pattern, i, QLatin1String("a/p"))) {
            return true;
        }
    }
    return false;
}

// The half-of-day marker written in the letter case of the pattern's text.
QString HalfOfDay(QStringView source, bool pm) {
    // The half that applies is cut out of the pattern, since its letters set the case: "AM/pm"
    // writes "AM" in the morning and "pm" in the afternoon. source must be the 5 characters of
    // "am/pm" or the 3 of "a/p".
    const QStringView chosen = source.size() == 5 ? (pm ? source.mid(3, 2) : source.mid(0, 2))
                                                  : (pm ? source.mid(2, 1) : source.mid(0, 1));
    if (source.size() == 5) {
        // The letters of "AM" and "PM" keep their places' case in the pattern.
        const QString word = pm ? QStringLiteral("PM") : QStringLiteral("AM");
        QString result;
        for (qsizetype k = 0; k < 2; ++k)
            result += chosen[k].isLower() ? word[k].toLower() : word[k];
        return result;
    }
    const QChar letter = pm ? QLatin1Char('p') : QLatin1Char('a');
    return chosen[0].isUpper() ? letter.toUpper() : letter;
}

} // namespace

QString FormatDateTime(const QString& pattern, const QDate& date, const QTime& time,
                       const TFormatSettings& settings) {
    // An invalid time counts as midnight, so a bare date can be formatted.
    const QTime clock = time.isValid() ? time : QTime(0, 0);
    const auto writeC = [&]() {
        QString text = date.isValid() ? date.toString(settings.ShortDateFormat) : QString();
        // Midnight is taken as "no time given" and is left out.
        if (clock != QTime(0, 0)) text += QLatin1Char(' ') + clock.toString(settings.LongTimeFormat);
        return text;
    };
    if (pattern.isEmpty()) return writeC();
    // This must be known before the first element is written: in "h:nn am/pm" the hour comes ahead
    // of the marker that decides between 12 and 24 hours.
    const bool twelveHours = HasHalfOfDay(pattern);
    QString result;
    bool afterHour = false; // an "m" right after an hour means minutes
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            result += QStringView(pattern).mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Tested ahead of the single letters; otherwise the m's of the marker would be read as
        // months or minutes.
        if (StartsWithAt(pattern, i, QLatin1String("am/pm")) || StartsWithAt(pattern, i, QLatin1String("a/p"))) {
            const qsizetype length = StartsWithAt(pattern, i, QLatin1String("am/pm")) ? 5 : 3;
            result += HalfOfDay(QStringView(pattern).mid(i, length), clock.hour() >= 12);
            i += length;
            continue;
        }
        const qsizetype run = RunLength(pattern, i, lower);
        if (lower == QLatin1Char('d')) {
            const qsizetype used = std::min<qsizetype>(run, 4);
            if (used == 1) result += QString::number(date.day());
            else if (used == 2) result += TwoDigits(date.day());
            else result += NameAt(used == 3 ? settings.ShortDayNames : settings.LongDayNames, date.dayOfWeek() % 7);
            i += used;
            afterHour = false;
        } else if (lower == QLatin1Char('m')) {
            // In "dd/mm/yyyy hh:mm" the first "mm" is the month and the second the minutes,
            // because an hour came just before it. Minutes take two letters at most; further m's
            // are read as a new element, then as the month.
            const qsizetype used = std::min<qsizetype>(run, afterHour ? 2 : 4);
            if (afterHour) result += used == 1 ? QString::number(clock.minute()) : TwoDigits(clock.minute());
            else if (used == 1) result += QString::number(date.month());
            else if (used == 2) result += TwoDigits(date.month());
            else result += NameAt(used == 3 ? settings.ShortMonthNames : settings.LongMonthNames, date.month() - 1);
            i += used;
            afterHour = false;
        } else if (lower == QLatin1Char('y')) {
            const int year = date.year();
            // One or two letters write two digits, three or more write four: 2024 gives "24" or
            // "2024". The remainder of a negative year is negative in C++, hence the added 100.
            result += run <= 2 ? TwoDigits(((year % 100) + 100) % 100) : QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
            i += run <= 2 ? run : std::min<qsizetype>(run, 4);
            afterHour = false;
        } else if (lower == QLatin1Char('h') || lower == QLatin1Char('n') || lower == QLatin1Char('s')) {
            const qsizetype used = std::min<qsizetype>(run, 2);
            int value = lower == QLatin1Char('n') ? clock.minute() : lower == QLatin1Char('s') ? clock.second() : clock.hour();
            // On the twelve-hour clock 0 and 12 both read 12, and 13 reads 1.
            if (lower == QLatin1Char('h') && twelveHours) value = value % 12 == 0 ? 12 : value % 12;
            result += used == 1 ? QString::number(value) : TwoDigits(value);
            i += used;
            afterHour = lower == QLatin1Char('h');
        } else if (lower == QLatin1Char('c')) {
            result += writeC();
            ++i;
            afterHour = false;
        } else {
            // A literal leaves afterHour alone, which lets the ":" of "h:mm" stand between the
            // hour and its minutes.
            result += c;
            ++i;
        }
    }
    return result;
}

namespace {

enum class TMaskCase { AsIs, Upper, Lower };

struct TMaskElement {
    bool Placeholder = false;
    QChar Literal;
    // The case in force where the element stands in the mask. Literals carry it too, but it is
    // applied to the characters of placeholders alone.
    TMaskCase Case = TMaskCase::AsIs;
};

bool IsMaskPlaceholder(QChar c) {
    // FormatMaskText records that a place is to be filled, not by which kind of character, so "L"
    // and "0" alike take whatever the text has next.
    return QStringView(u"LlAaCc09#").contains(c);
}

} // namespace

QString FormatMaskText(const QString& mask, const QString& text) {
    // The mask proper ends at the first ";" that is not escaped.
    std::vector<TMaskElement> elements;
    bool rightToLeft = false;
    TMaskCase letterCase = TMaskCase::AsIs;
    qsizetype i = 0;
    const qsizetype n = mask.size();
    for (; i < n; ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char(';')) break;
        if (c == QLatin1Char('\\')) {
            // The character after a backslash is a literal even if it is ";" or a placeholder
            // letter. A backslash at the very end of the mask adds nothing.
            if (i + 1 < n) elements.push_back({false, mask[++i], letterCase});
            continue;
        }
        if (c == QLatin1Char('!')) {
            rightToLeft = true;
        } else if (c == QLatin1Char('<') && i + 1 < n && mask[i + 1] == QLatin1Char('>')) {
            // "<>" ends a change of case and has to be tested before "<" alone, which would switch
            // to lower case.
            letterCase = TMaskCase::AsIs;
            ++i;
        } else if (c == QLatin1Char('>')) {
            letterCase = TMaskCase::Upper;
        } else if (c == QLatin1Char('<')) {
            letterCase = TMaskCase::Lower;
        } else if (IsMaskPlaceholder(c)) {
            elements.push_back({true, QChar(), letterCase});
        } else {
            elements.push_back({false, c == QLatin1Char('_') ? QLatin1Char(' ') : c, letterCase});
        }
    }
    // The fields behind the mask: whether the text holds the literals, and the blank character.
    const QStringList fields = i < n ? mask.mid(i + 1).split(QLatin1Char(';')) : QStringList();
    // The text counts as holding the literals unless the first field is "0". The second field's
    // first character fills places for which the text has run out, a blank being used when it is
    // missing.
    const bool textHasLiterals = fields.isEmpty() || fields[0].trimmed() != QLatin1String("0");
    const QChar blank = fields.size() >= 2 && !fields[1].isEmpty() ? fields[1][0] : QLatin1Char(' ');

    const auto cased = [](QChar c, TMaskCase mode) {
        return mode == TMaskCase::Upper ? c.toUpper() : mode == TMaskCase::Lower ? c.toLower() : c;
    };
    QString result;
    if (!rightToLeft) {
        qsizetype at = 0;
        for (const TMaskElement& e : elements) {
            if (e.Placeholder) {
                result += at < text.size() ? cased(text[at++], e.Case) : blank;
            } else {
                // A literal already in the text is stepped over so that it is not written twice:
                // under "(000) 000" both "123456" and "(123) 456" come out as "(123) 456".
                if (textHasLiterals && at < text.size() && text[at] == e.Literal) ++at;
                result += e.Literal;
            }
        }
        // Text longer than the mask is kept and follows behind it.
        result += QStringView(text).mid(at);
        return result;
    }
    // Filling starts at the last place, so the unfilled ones end up on the left: "12345" under
    // "!000-000" gives " 12-345", while without the "!" it would be "123-45 ". Surplus text goes
    // in front.
    qsizetype at = text.size();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (it->Placeholder) {
            result.prepend(at > 0 ? cased(text[--at], it->Case) : blank);
        } else {
            if (textHasLiterals && at > 0 && text[at - 1] == it->Literal) --at;
            result.prepend(it->Literal);
        }
    }
    result.prepend(QStringView(text).left(at));
    return result;
}

namespace {

bool IsIntegerArg(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default: return false;
    }
}

bool IsRealArg(const QVariant& v) {
    // Integers pass for real numbers, but not the reverse: %d with a double is refused.
    return IsIntegerArg(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Scientific notation as the format writes it: "1.50000000000000E+003" for precision 15.
QString Scientific(double value, int precision, QChar decimal) {
    if (std::isnan(value) || std::isinf(value)) return FloatToStr(value);
    // The precision counts significant digits, one of them before the point. The bounds also keep
    // the printed text well within the buffer.
    precision = std::clamp(precision, 1, 18);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*E", precision - 1, value);
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    // e + 2 is just past the E and its sign. C writes two exponent digits where two are enough, so
    // "E+03" is filled to "E+003".
    QString exponent = text.mid(e + 2);
    while (exponent.size() < 3) exponent.prepend(QLatin1Char('0'));
    text = text.left(e + 2) + exponent;
    text.replace(QLatin1Char('.'), decimal);
    return text;
}

} // namespace

// Walks the format once, copying plain text and turning each element into text by its type letter,
// which may be in either case. The optional parts come in a fixed order: an index with a colon,
// "-", a width, and a point with a precision. An unknown letter, a missing argument or one of the
// wrong type raises EOndaError for the whole text. Arguments left over are ignored.
QString FormatText(const QString& format, const QList<QVariant>& args) {
    const TFormatSettings& settings = CurrentFormatSettings();
    const auto invalid = [&]() -> EOndaError {
        return EOndaError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
    };
    QString out;
    qsizetype next = 0; // the next argument
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= n) throw invalid();
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // A number, or "*" taken from the arguments.
        const auto number = [&](int& value) -> bool {
            if (i < n && format[i] == QLatin1Char('*')) {
                if (next >= args.size() || !IsIntegerArg(args[next])) throw invalid();
                value = args[next++].toInt();
                ++i;
                return true;
            }
            const qsizetype start = i;
            qint64 v = 0;
            while (i < n && IsAsciiDigit(format[i])) {
                // Held at 2^20 so that a long run of digits cannot overflow; widths and precisions
                // are cut further down where they are used.
                v = std::min<qint64>(v * 10 + format[i].digitValue(), 1 << 20);
                ++i;
            }
            value = static_cast<int>(v);
            return i > start;
        };
        int index = -1;
        const qsizetype save = i;
        if (int value = 0; number(value) && i < n && format[i] == QLatin1Char(':')) {
            index = value;
            ++i;
        } else {
            // Digits without a colon after them were no index. In "%10d" the 10 is read here
            // first, then the position goes back and it is read again as the width.
            i = save;
        }
        bool left = false;
        if (i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        number(width);
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            precision = 0;
            number(precision);
        }
        if (i >= n) throw invalid();
        const QChar type = format[i].toLower();
        // Indexes count from 0, and later elements go on from there: "%1:s %s" takes the arguments
        // 1 and 2.
        if (index >= 0) next = index;
        if (next >= args.size()) throw invalid();
        const QVariant& arg = args[next++];
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u':
        case 'x': {
            if (!IsIntegerArg(arg)) throw invalid();
            // %x and %u below keep the low 32 bits, so -1 gives "FFFFFFFF" and "4294967295".
            const qlonglong v = arg.toLongLong();
            if (type == QLatin1Char('x'))
                text = QString::number(static_cast<quint32>(v), 16).toUpper();
            else if (type == QLatin1Char('u'))
                text = QString::number(static_cast<quint32>(v));
            else
                text = QString::number(v < 0 ? -v : v);
            if (precision > 0 && text.size() < std::min(precision, 1 << 10))
                text = QString(std::min(precision, 1 << 10) - text.size(), QLatin1Char('0')) + text;
            // The sign is added after the zeros, so the precision counts digits alone: -42 under
            // "%.5d" gives "-00042".
            if (type == QLatin1Char('d') && v < 0) text.prepend(QLatin1Char('-'));
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            if (!IsRealArg(arg)) throw invalid();
            const double v = arg.toDouble();
            // Two decimals unless the format says otherwise. 18 is also the limit of the exact
            // arithmetic in FastRoundedDigits.
            const int decimals = std::min(precision < 0 ? 2 : precision, 18);
            if (type == QLatin1Char('e')) {
                text = Scientific(v, precision < 0 ? 15 : precision, DecimalSeparatorOf(settings));
            } else if (type == QLatin1Char('g')) {
                text = FloatToStr(v, settings);
            } else if (type == QLatin1Char('m')) {
                text = FormatCurrency(v, precision < 0 ? settings.CurrencyDecimals : decimals, settings);
            } else {
                QString picture = type == QLatin1Char('n') ? QStringLiteral("#,##0") : QStringLiteral("0");
                // %f and %n become pictures for FormatFloat: "%.2n" is written with "#,##0.00", so
                // 1234.5 reads "1,234.50" where the separators are a comma and a point.
                if (decimals > 0) picture += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
                text = FormatFloat(picture, v, settings);
            }
            break;
        }
        case 's':
            // Numbers are not turned into text for %s; the argument must be a QString. A precision
            // cuts it to that many characters.
            if (arg.typeId() != QMetaType::QString) throw invalid();
            text = arg.toString();
            if (precision >= 0) text = text.left(precision);
            break;
        default: throw invalid();
        }
        width = std::min(width, 1 << 10);
        // The width is a minimum: shorter text is filled with blanks, on the right after "-" and
        // otherwise on the left, and longer text is left whole.
        if (text.size() < width) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}
