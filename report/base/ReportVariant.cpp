/*
 * Builds tagged values and converts them to numbers, booleans, dates and text. The kind says what
 * the value was given as, while the payload is one of five storage types, so several kinds share
 * one: all integer kinds are held as int64_t, and Single, Double, Currency and Date as double. The
 * numeric readers go by the payload and fall back on AsDouble for anything but text; AsString goes
 * by the kind.
 */
#include "ReportVariant.h"

#include "DateTime.h"
#include "Formatting.h"

#include <QRegularExpression>
#include <cmath>

TrpVariant TrpVariant::Null() {
    return TrpVariant(TrpVariantKind::Null, std::monostate());
}

// The casts keep only the low bits, so a Byte of 300 becomes 44 and a ShortInt of 200 becomes -56.
// A kind that is not one of the six narrower integers gives an Int64 with the value uncut.
TrpVariant TrpVariant::OfInteger(TrpVariantKind kind, int64_t value) {
    switch (kind) {
    case TrpVariantKind::Byte: return TrpVariant(kind, int64_t(uint8_t(value)));
    case TrpVariantKind::Word: return TrpVariant(kind, int64_t(uint16_t(value)));
    case TrpVariantKind::LongWord: return TrpVariant(kind, int64_t(uint32_t(value)));
    case TrpVariantKind::ShortInt: return TrpVariant(kind, int64_t(int8_t(value)));
    case TrpVariantKind::SmallInt: return TrpVariant(kind, int64_t(int16_t(value)));
    case TrpVariantKind::Integer: return TrpVariant(kind, int64_t(int32_t(value)));
    default: return TrpVariant(TrpVariantKind::Int64, value);
    }
}

TrpVariant TrpVariant::OfSingle(float value) {
    return TrpVariant(TrpVariantKind::Single, double(value));
}

TrpVariant TrpVariant::OfCurrency(double value) {
    // 1.23456 is scaled to 12345.6, rounded to 12346 and stored as 1.2346; halves go away from
    // zero. Infinities and NaN are kept as they are.
    return TrpVariant(TrpVariantKind::Currency, std::isfinite(value) ? std::round(value * 10000) / 10000 : value);
}

TrpVariant TrpVariant::OfDate(double dateTimeNumber) {
    return TrpVariant(TrpVariantKind::Date, dateTimeNumber);
}

bool TrpVariant::IsNumeric() const {
    // The payload decides, so a text such as "5" is not numeric although AsDouble can read it.
    return std::holds_alternative<bool>(FValue) || std::holds_alternative<int64_t>(FValue) ||
           std::holds_alternative<double>(FValue);
}

double TrpVariant::AsDouble() const {
    if (const auto* b = std::get_if<bool>(&FValue)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<int64_t>(&FValue)) return double(*i);
    if (const auto* d = std::get_if<double>(&FValue)) return *d;
    if (const auto* s = std::get_if<QString>(&FValue)) {
        double value = 0;
        if (TryParseNumber(*s, value)) return value;
        throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(*s));
    }
    return 0;
}

bool TrpVariant::AsBoolean() const {
    if (const auto* s = std::get_if<QString>(&FValue)) {
        if (s->compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
        if (s->compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
        double value = 0;
        if (TryParseNumber(*s, value)) return value != 0;
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(*s));
    }
    // Null and unassigned come back from AsDouble as 0 and so are false; NaN differs from 0 and is
    // true.
    return AsDouble() != 0;
}

double TrpVariant::AsDateTime() const {
    return AsDateTime(CurrentFormatSettings());
}

double TrpVariant::AsDateTime(const TFormatSettings& settings) const {
    const auto* s = std::get_if<QString>(&FValue);
    if (!s) return AsDouble();
    // A date in the short date format, then an optional time "h:mm" or "h:mm:ss".
    static const QRegularExpression timeAtEnd(QStringLiteral("\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    QString text = s->trimmed();
    QTime time(0, 0);
    const QRegularExpressionMatch match = timeAtEnd.match(text);
    if (match.hasMatch()) {
        // A missing seconds group reads as 0, and an hour such as 25 makes the time invalid, which
        // ends in the exception below. "1/2/2024 9:05" leaves "1/2/2024" for the date parser;
        // without a time part, midnight stands.
        time = QTime(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        text.truncate(match.capturedStart());
    }
    QDate date;
    if (time.isValid() && TryParseShortDate(text, date, settings)) return DateTimeToNumber(QDateTime(date, time));
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(*s));
}

QString TrpVariant::AsString() const {
    return AsString(CurrentFormatSettings());
}

QString TrpVariant::AsString(const TFormatSettings& settings) const {
    switch (FKind) {
    case TrpVariantKind::Unassigned:
    case TrpVariantKind::Null: return QString();
    case TrpVariantKind::Boolean: return std::get<bool>(FValue) ? QStringLiteral("True") : QStringLiteral("False");
    case TrpVariantKind::String: return std::get<QString>(FValue);
    case TrpVariantKind::Date: {
        QDate date;
        QTime time;
        if (!DecodeDateTimeNumber(std::get<double>(FValue), date, time))
            throw EConvertError(QStringLiteral("Invalid date-time number"));
        return FormatDateTime(QStringLiteral("c"), date, time, settings);
    }
    case TrpVariantKind::Single: { // seven significant digits, as a single holds
        // Seven digits hide the tail that widening to double brings out: 0.1 held as 0.10000000149
        // is written as 0.1. QString::number writes a point whatever the locale, so the separator
        // is put in afterwards.
        QString text = QString::number(double(float(std::get<double>(FValue))), 'g', 7);
        return text.replace(QLatin1Char('.'), settings.DecimalSeparator);
    }
    case TrpVariantKind::Double:
    case TrpVariantKind::Currency: return FormatFloat(QString(), std::get<double>(FValue), settings);
    // Only the integer kinds get here, and their constructors store int64_t; a new kind with
    // another payload needs its own case, or std::get throws.
    default: return QString::number(std::get<int64_t>(FValue));
    }
}
