/*
 * Converts dates between Qt's types, a day number held in a double, and text in the user's short
 * format or ISO form. The whole part of the number counts days from 30 December 1899 and the size
 * of its fraction is the time of day. Short dates are parsed by taking three digit groups from the
 * text first and then giving them their meaning from the order of the fields in the format.
 * Functions that return false leave their output arguments unchanged.
 */
#include "DateTime.h"

#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr qint64 MSecsPerDay = 86400000;
// Day numbers of 1 January 0001 and 31 December 9999.
constexpr double FirstDay = -693593.0;
constexpr double LastDay = 2958465.0;

QDate DayZero() {
    return QDate(1899, 12, 30);
}

// An empty format falls back to the default one; formatting and parsing both ask here, so they
// work from the same pattern.
QString FormatOf(const TFormatSettings& settings) {
    return settings.ShortDateFormat.isEmpty() ? TFormatSettings().ShortDateFormat : settings.ShortDateFormat;
}

// The order in which day ('d'), month ('M') and year ('y') appear in a date format.
std::array<char, 3> FieldOrder(const QString& format) {
    // Each pair holds the first position of a letter outside quotes, so sorting the pairs gives
    // the field order: "yyyy-MM-dd" has y at 0, M at 5 and d at 8. A format lacking one of the
    // letters counts as day, month, year.
    std::array<std::pair<qsizetype, char>, 3> found{{{-1, 'd'}, {-1, 'M'}, {-1, 'y'}}};
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (quoted) continue;
        for (auto& field : found)
            if (field.first < 0 && c == QLatin1Char(field.second)) field.first = i;
    }
    if (std::any_of(found.begin(), found.end(), [](const auto& f) { return f.first < 0; }))
        return {'d', 'M', 'y'};
    std::sort(found.begin(), found.end());
    return {found[0].second, found[1].second, found[2].second};
}

bool IsDateSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-');
}

// Blanks, and the invisible direction marks some locales put around date separators.
bool IsBlank(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Format;
}

// The text without blanks and direction marks.
QString WithoutBlanks(QStringView text) {
    QString result;
    for (const QChar c : text)
        if (!IsBlank(c)) result += c;
    return result;
}

// The literal text before the first and after the last field of a date format ("г." in
// "d.MM.yyyy 'г'."), without blanks.
void FormatLiterals(const QString& format, QString& head, QString& tail) {
    QString literal;
    bool quoted = false;
    bool seenField = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'))) {
            // Text before the first field becomes the head. Clearing at every field letter drops
            // the separators, so only what follows the last field is left for the tail.
            if (!seenField) head = literal;
            seenField = true;
            literal.clear();
        } else {
            literal += c;
        }
    }
    head = WithoutBlanks(head);
    tail = seenField ? WithoutBlanks(literal) : QString();
}

// A year of one or two digits taken within 50 years of today.
int WindowedYear(int shortYear) {
    const int current = QDate::currentDate().year();
    int year = current - current % 100 + shortYear;
    // The result lies from current - 49 to current + 50. With 2024 as the current year, 74 gives
    // 2074, but 75 gives 2075, beyond the limit, and so 1975.
    if (year > current + 50)
        year -= 100;
    else if (year <= current - 50)
        year += 100;
    return year;
}

} // namespace

double DateTimeToNumber(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return std::nan("");
    const double days = static_cast<double>(DayZero().daysTo(dateTime.date()));
    const double fraction = static_cast<double>(dateTime.time().msecsSinceStartOfDay()) / MSecsPerDay;
    // The time is added away from zero, so before day 0 the fraction is subtracted: 29 December
    // 1899 06:00 is day -1 and becomes -1.25, not -0.75.
    return days >= 0 ? days + fraction : days - fraction;
}

bool DecodeDateTimeNumber(double number, QDate& date, QTime& time) {
    // The lower bound is one day below FirstDay because a time on that day makes the number
    // smaller: -693593.75 is still 1 January 0001, at 18:00.
    if (!std::isfinite(number) || number <= FirstDay - 1 || number >= LastDay + 1) return false;
    const double dayPart = std::trunc(number);
    qint64 day = static_cast<qint64>(dayPart);
    qint64 msecs = static_cast<qint64>(std::nearbyint(std::fabs(number - dayPart) * MSecsPerDay));
    if (msecs >= MSecsPerDay) { // rounded up to midnight
        msecs -= MSecsPerDay;
        // The next day is right for negative numbers too: -1.9999999999 is the last instant of day
        // -1 and rounds to midnight of day 0. On LastDay this step leads to year 10000, which the
        // check below rejects.
        ++day;
    }
    const QDate found = DayZero().addDays(day);
    if (!found.isValid() || found.year() < 1 || found.year() > 9999) return false;
    date = found;
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
    return true;
}

QDateTime NumberToDateTime(double number) {
    QDate date;
    QTime time;
    if (!DecodeDateTimeNumber(number, date, time)) return QDateTime();
    const QDateTime result(date, time, Qt::LocalTime);
    if (result.isValid()) return result;
    // A time the clock skips when daylight saving starts: the moment it names under the offset
    // in force before the jump, which the clock shows later by the length of the gap.
    const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore).toLocalTime();
}

double NowAsNumber() {
    return DateTimeToNumber(QDateTime::currentDateTime());
}

QString FormatShortDate(const QDate& date) {
    return FormatShortDate(date, CurrentFormatSettings());
}

QString FormatShortDate(const QDate& date, const TFormatSettings& settings) {
    if (!date.isValid()) return QString();
    return date.toString(FormatOf(settings));
}

bool TryParseShortDate(const QString& text, QDate& date) {
    return TryParseShortDate(text, date, CurrentFormatSettings());
}

bool TryParseShortDate(const QString& text, QDate& date, const TFormatSettings& settings) {
    // The format's own text before and after the numbers may be there or not.
    const QString format = FormatOf(settings);
    QString head;
    QString tail;
    FormatLiterals(format, head, tail);
    QString s = text.trimmed();
    if (!head.isEmpty()) {
        qsizetype first = 0;
        while (first < s.size() && !(s[first] >= QLatin1Char('0') && s[first] <= QLatin1Char('9')))
            ++first;
        // Leading text is removed only if it equals the format's own; any other stays and makes
        // the first digit group fail.
        if (WithoutBlanks(QStringView(s).left(first)) == head) s = s.mid(first);
    }
    std::array<int, 3> numbers{};
    std::array<qsizetype, 3> lengths{};
    qsizetype i = 0;
    for (int field = 0; field < 3; ++field) {
        if (field > 0) { // blanks, at most one separator, blanks
            const qsizetype start = i;
            int separators = 0;
            while (i < s.size() && (IsBlank(s[i]) || IsDateSeparator(s[i]))) {
                if (IsDateSeparator(s[i])) ++separators;
                ++i;
            }
            // Fields must be set apart: "5 3 2024" and "5. 3. 2024" pass, "5./3.2024" has two
            // separators in one gap and fails.
            if (i == start || separators > 1) return false;
        }
        const qsizetype start = i;
        int number = 0;
        // Four digits at most, which also keeps the number from overflowing. "05032024" stops
        // after 0503 and fails for want of a separator.
        while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9') && i - start < 4) {
            number = number * 10 + (s[i].unicode() - '0');
            ++i;
        }
        if (i == start) return false;
        numbers[field] = number;
        lengths[field] = i - start;
    }
    const QString rest = WithoutBlanks(QStringView(s).mid(i));
    if (!rest.isEmpty() && rest != tail) return false;

    const std::array<char, 3> order = FieldOrder(format);
    int day = 0, month = 0, year = 0;
    for (int field = 0; field < 3; ++field) {
        switch (order[field]) {
        case 'd':
            if (lengths[field] > 2) return false;
            day = numbers[field];
            break;
        case 'M':
            if (lengths[field] > 2) return false;
            month = numbers[field];
            break;
        default:
            // The count of digits typed decides, not the value: "24" is moved near today, "0024"
            // stays year 24.
            year = lengths[field] <= 2 ? WindowedYear(numbers[field]) : numbers[field];
            break;
        }
    }
    if (year < 1) return false;
    const QDate parsed(year, month, day);
    if (!parsed.isValid()) return false;
    date = parsed;
    return true;
}

QString FormatIsoDate(const QDate& date) {
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

bool TryParseIsoDate(const QString& text, QDate& date) {
    const QString s = text.trimmed();
    // The length check insists on full padding, so "2024-3-5" is refused before parsing.
    if (s.size() != 10) return false;
    const QDate parsed = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    if (!parsed.isValid()) return false;
    date = parsed;
    return true;
}
