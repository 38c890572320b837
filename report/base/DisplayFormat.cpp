/*
 * Turns field values into display text according to a data type and an optional pattern, and
 * supplies the sample patterns offered for each type. Formatting branches first on whether the
 * type is a number, then on boolean, date and time, or text; an empty value gives empty text
 * before any of this. The pattern's syntax depends on that branch, so a pattern makes sense only
 * together with its type. The tables are constant and nothing is kept between calls;
 * locale-dependent choices come from the settings passed in.
 */
#include "DisplayFormat.h"

#include "DateTime.h"

#include <QDate>
#include <QTime>
#include <iterator>

namespace {

// A name's position is the numeric value of its TrpDataType, and both conversions below rely on
// that. A type inserted in the enumeration needs its name at the same position here, or every
// later name shifts.
const char* const DataTypeNames[] = {"dtBoolean", "dtDate",    "dtTime",    "dtDateTime", "dtInteger", "dtSingle",
                                     "dtDouble",  "dtExtended", "dtCurrency", "dtChar",   "dtString",  "dtVariant",
                                     "dtLongint", "dtBLOB",    "dtMemo",    "dtGraphic",  "dtNotKnown", "dtLargeInt"};

// Raises EConvertError when the number cannot be split into a date and a time, so a bad value is
// reported instead of printed as blank.
void DecodeDate(const TrpVariant& value, const TFormatSettings& settings, QDate& date, QTime& time) {
    const double number = value.AsDateTime(settings);
    if (!DecodeDateTimeNumber(number, date, time))
        throw EConvertError(QStringLiteral("%1 is not a valid date").arg(number));
}

struct TSample {
    const char* Sample;
    const char* Format;
};

// Each format is the true text, a semicolon, then the false text. The sample shows the true text,
// which is why ";Not OK" has an empty one.
const TSample BooleanFormats[] = {{"Yes", "Yes;No"}, {"Y", "Y;N"},       {"True", "True;False"}, {"T", "T;F"},
                                  {"OK", "OK;"},     {"Done", "Done;"}, {"", ";Not OK"},         {"", ";Not Done"}};
const TSample DateFormats[] = {{"3/4/95", "m/d/yy"},          {"03/04/95", "mm/dd/yy"},    {"03/04/1995", "mm/dd/yyyy"},
                               {"4-Mar-95 ", "d-mmm-yy"},     {"04-Mar-95 ", "dd-mmm-yy"}, {"March 4, 1995", "mmmm d, yyyy"},
                               {"3/4", "m/d"},                {"Mar-95", "mmm-yy"},        {"March-95", "mmmm-yy"}};
const TSample TimeFormats[] = {{"1:30 PM", "h:nn AM/PM"},
                               {"13:30", "h:nn"},
                               {"1:30:55 PM", "h:nn:ss AM/PM"},
                               {"13:30:55", "h:nn:ss"}};
const TSample DateTimeFormats[] = {{"3/4/95 1:30:55 PM", "m/d/yy h:nn:ss AM/PM"}, {"3/4/95 13:30:55", "m/d/yy h:nn:ss"}};
const TSample StringFormats[] = {{"Phone", "!\\(999\\)\\ 000\\-0000;0; "}, {"Extension", "!99999;0; "},
                                 {"Social Security", "000\\-00\\-0000;0; "}, {"Short Zip Code", "00000;0; "},
                                 {"Long Zip Code", "00000\\-9999;0; "},      {"Date", "!99/99/00;0; "},
                                 {"Long Time", "!90:00:00\\ >LL;0; "},       {"Short Time", "!90:00;0; "}};
const TSample NumberFormats[] = {{"-1,234", "#,0;-#,0"},
                                 {"-1,234.40", "#,0.00;-#,0.00"},
                                 {"(1,234.40)", "#,0.00;(#,0.00)"},
                                 {"($1,234.40)", "$#,0.00;($#,0.00)"},
                                 {"-$1,234.40", "$#,0.00;-$#,0.00"},
                                 {"-$1,234", "$#,0;-$#,0"},
                                 {"($1,234)", "$#,0;($#,0)"},
                                 {"-1234.4 %", "0 %"},
                                 {"-1234.40 %", "0.00 %"}};

template <size_t N>
void Append(QStringList& list, const TSample (&samples)[N]) {
    // Character 1 joins sample and format because the texts themselves contain commas, semicolons
    // and spaces. An entry reads "13:30", character 1, "h:nn".
    for (const TSample& s : samples)
        list.append(QString::fromUtf8(s.Sample) + QChar(1) + QString::fromUtf8(s.Format));
}

} // namespace

bool IsNumberDataType(TrpDataType type) {
    switch (type) {
    case dtInteger:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtLongint:
    case dtLargeInt: return true;
    default: return false;
    }
}

QString DataTypeName(TrpDataType type) {
    const int index = static_cast<int>(type);
    return index >= 0 && index < int(std::size(DataTypeNames)) ? QString::fromLatin1(DataTypeNames[index]) : QString();
}

// On failure the type is left as the caller had it. Case is ignored: "DTSTRING" matches position
// 10 and gives dtString.
bool DataTypeFromName(const QString& name, TrpDataType& type) {
    for (int i = 0; i < int(std::size(DataTypeNames)); ++i)
        if (name.compare(QLatin1String(DataTypeNames[i]), Qt::CaseInsensitive) == 0) {
            type = static_cast<TrpDataType>(i);
            return true;
        }
    return false;
}

int TrpDisplayFormat::CurrencyDecimals(const QString& format) {
    if (!format.contains(QLatin1Char('.'))) return 0;
    const qsizetype semicolon = format.indexOf(QLatin1Char(';'));
    const QString part = semicolon < 0 ? format : format.left(semicolon);
    // For "$#,0.00;($#,0.00)" the first section is "$#,0.00", 7 characters long; the position
    // after its point is 5, giving 2 decimals.
    const qsizetype point = part.indexOf(QLatin1Char('.')) + 1; // 0 when the part has none
    return static_cast<int>(part.size() - point);
}

void TrpDisplayFormat::FormatValue(const QString& format, TrpDataType dataType, const TrpVariant& value, QString& text) {
    text = FormatValue(format, dataType, value, CurrentFormatSettings());
}

QString TrpDisplayFormat::FormatValue(const QString& format, TrpDataType dataType, const TrpVariant& value,
                                      const TFormatSettings& settings) {
    if (value.IsEmpty()) return QString();
    if (IsNumberDataType(dataType)) {
        const double number = value.AsDouble();
        // A dollar sign selects currency output for every number type. Only the decimal count is
        // taken from the pattern; its other sections are not passed on.
        if (format.contains(QLatin1Char('$'))) return FormatCurrency(number, CurrencyDecimals(format), settings);
        if (!format.isEmpty()) return FormatFloat(format, number, settings);
        if (dataType == dtCurrency) return FormatCurrency(number, settings.CurrencyDecimals, settings);
        return FormatFloat(QString(), number, settings);
    }
    switch (dataType) {
    case dtBoolean: {
        if (format.isEmpty() || !value.IsBoolean()) return value.AsString(settings);
        const qsizetype semicolon = format.indexOf(QLatin1Char(';'));
        const QString trueText = semicolon < 0 ? format : format.left(semicolon);
        // Without a semicolon the whole format is the true text and false prints nothing, the same
        // result as "OK;".
        const QString falseText = semicolon < 0 ? QString() : format.mid(semicolon + 1);
        return value.AsBoolean() ? trueText : falseText;
    }
    case dtDate:
    case dtTime:
    case dtDateTime: {
        QDate date;
        QTime time;
        DecodeDate(value, settings, date, time);
        // A pattern applies alike to all three types; the type matters only for choosing the
        // default below.
        if (!format.isEmpty()) return FormatDateTime(format, date, time, settings);
        if (dataType == dtDate) return date.toString(settings.ShortDateFormat);
        if (dataType == dtTime) return time.toString(settings.LongTimeFormat);
        return FormatDateTime(QStringLiteral("c"), date, time, settings);
    }
    case dtChar:
    case dtString:
    case dtMemo: {
        const QString plain = value.AsString(settings);
        return format.isEmpty() ? plain : FormatMaskText(format, plain);
    }
    // Remaining types, such as dtBLOB and dtGraphic, have no text form here, even when the value
    // is not empty.
    default: return QString();
    }
}

void TrpDisplayFormat::GetFormatList(TrpDataType dataType, QStringList* list) {
    if (!list) return;
    // Cleared before the type is examined, so a type without samples, such as dtMemo, leaves an
    // empty list and not the previous type's entries.
    list->clear();
    if (IsNumberDataType(dataType)) {
        Append(*list, NumberFormats);
        return;
    }
    switch (dataType) {
    case dtBoolean: Append(*list, BooleanFormats); break;
    case dtDate: Append(*list, DateFormats); break;
    case dtTime: Append(*list, TimeFormats); break;
    case dtDateTime:
        Append(*list, DateTimeFormats);
        // A date-only pattern is also valid for a date with time, so these follow the two combined
        // ones.
        Append(*list, DateFormats);
        break;
    case dtString: Append(*list, StringFormats); break;
    default: break;
    }
}
