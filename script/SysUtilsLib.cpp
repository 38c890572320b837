// The script unit "SysUtils": number and date conversions and formatting.

#include "ScriptLibraries.h"
#include "ScriptRegistry.h"

#include "DateTime.h"
#include "Formatting.h"

#include <QCollator>
#include <QVariant>
#include <cmath>

namespace {

using ScriptUnits::Fn;
using ScriptUnits::Proc;

// The user's collation, made once per case rule.
const QCollator& Collator(Qt::CaseSensitivity sensitivity) {
    // Both collators are built on the first call, whichever rule is asked for, and then live until
    // the program ends, so the returned reference stays good for every later comparison.
    static const QCollator sensitive = [] {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        return collator;
    }();
    static const QCollator insensitive = [] {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator;
    }();
    return sensitivity == Qt::CaseSensitive ? sensitive : insensitive;
}

// Reduces a comparison to -1, 0 or 1. QCollator::compare promises only the sign of its result,
// while a script may test the value against 1 or -1 directly.
int Sign(int value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Both parts go into one arg call, which fills the two places in a single pass: a script text that
// itself contains "%2" is shown as it is and not replaced by the second part.
[[noreturn]] void NotA(const QString& text, const char* what) {
    throw EVariantError(QStringLiteral("'%1' is not a valid %2").arg(text, QString::fromLatin1(what)));
}

// A date argument: a text is read as a date, anything else is a date number.
double DateOf(const TScriptValue& value) {
    // The result for a text is midnight at the start of that day. A text that is no date raises
    // through NotA, so the routines below need no check of their own.
    if (value.IsString()) {
        QDate date;
        if (!TryParseShortDate(value.StringValue(), date)) NotA(value.StringValue(), "date");
        return DateTimeToNumber(QDateTime(date, QTime(0, 0)));
    }
    // Numbers, booleans and dates pass through as they are; a kind that has no number raises
    // EVariantError here.
    return value.ToDouble();
}

// Splits a date number into its two parts and turns a refused number into a script error, so
// callers may use both parts as soon as this returns.
void Decode(double number, QDate& date, QTime& time) {
    if (!DecodeDateTimeNumber(number, date, time))
        throw EVariantError(QStringLiteral("Invalid argument to date encode"));
}

// Turns one script value into what FormatText takes. A date goes in as its plain number, not as
// date text, and True as -1. Null, arrays and objects raise.
QVariant FormatArgument(const TScriptValue& value) {
    switch (value.Kind()) {
    case TValueKind::Int: return QVariant(value.IntValue());
    case TValueKind::Double:
    case TValueKind::Date: return QVariant(value.DoubleValue());
    case TValueKind::Bool: return QVariant(value.BoolValue() ? -1 : 0);
    case TValueKind::String: return QVariant(value.StringValue());
    // A variable that was never assigned formats as 0 and does not fail.
    case TValueKind::Empty: return QVariant(0);
    default: throw EVariantError(QStringLiteral("Invalid variant type"));
    }
}

// The integer at the front of a text as Val reads it; code 0, or the 1-based position of the
// first character that is not part of it.
void ValOf(const QString& text, int& value, int& code) {
    // Set before anything is read, so each failure leaves 0 in value and only code tells a bad
    // text from a real zero.
    value = 0;
    code = 0;
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && text[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    // At most one sign is taken, and it comes before the "$": "-$10" gives -16. In "--5" the
    // second minus is no digit, so the reading stops there with code 2.
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) negative = text[i++] == QLatin1Char('-');
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    }
    const int start = i;
    int64_t v = 0;
    for (; i < n; ++i) {
        // QChar::digitValue also knows the digits of other scripts; the test against 128 keeps to
        // 0 to 9.
        const int digit = text[i].unicode() < 128 ? QChar(text[i]).digitValue() : -1;
        const int hex = base == 16 && text[i].toUpper() >= QLatin1Char('A') && text[i].toUpper() <= QLatin1Char('F')
                            ? text[i].toUpper().unicode() - 'A' + 10
                            : -1;
        const int d = digit >= 0 ? digit : hex;
        if (d < 0) break;
        v = v * base + d;
        // Stopping at the first value past the limit keeps v far inside 64 bits, however long the
        // text is. The decimal limit is one more than the largest int, because 2147483648 is right
        // after a minus; the sign is weighed below.
        if (v > (base == 16 ? 0xFFFFFFFFll : 0x80000000ll)) break;
    }
    // Three failures meet here: a character left over, no digit at all, or a decimal out of range.
    // "12a" gives code 3, an empty text code 1, and a trailing space counts as a character left
    // over.
    if (i < n || i == start || (base == 10 && v > (negative ? 0x80000000ll : 0x7FFFFFFFll))) {
        code = std::max(i, start) + 1;
        // Reached by 2147483648 without a minus: the loop read all ten digits, so i is 10 and the
        // code must name the tenth, not a position behind the text.
        if (i == n && i != start) code = i; // overflow at the last digit
        return;
    }
    // Hexadecimal digits are taken as the 32 bits of the number, so "$FFFFFFFF" is -1. A decimal
    // is negated while still 64 bits wide, which lets "-2147483648" through.
    const int32_t result = base == 16 ? static_cast<int32_t>(static_cast<uint32_t>(v)) : static_cast<int32_t>(negative ? -v : v);
    value = base == 16 && negative ? -result : result;
}

// Each routine finds its arguments in a, in the order of its parameter list, and a function leaves
// its result in r. Assigning to an element declared pkVariable is how a routine changes the
// script's variable.
void RegisterSysUtilsRoutines() {
    Fn("IntToHex", {pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        // The cast to unsigned writes a negative number as its 32 bits: -1 becomes FFFFFFFF rather
        // than a minus and a 1.
        QString text = QString::number(static_cast<uint32_t>(a[0].ToInt()), 16).toUpper();
        // The width only pads, up to 32 characters, and never cuts: 255 with width 4 gives 00FF,
        // with width 1 still FF.
        const int digits = std::min(a[1].ToInt(), 32);
        if (text.size() < digits) text.prepend(QString(digits - text.size(), QLatin1Char('0')));
        r = text;
    });
    Fn("IntToStr", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = QString::number(a[0].ToInt()); });
    Fn("Format", {pkValue, pkOpenArray}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        QList<QVariant> args;
        for (const TScriptValue& v : ArrayArgument(a[1])) args << FormatArgument(v);
        r = FormatText(a[0].ToString(), args);
    });
    Fn("AnsiUpperCase", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = a[0].ToString().toUpper(); });
    Fn("AnsiLowerCase", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = a[0].ToString().toLower(); });
    Fn("FloatToStr", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = FloatToStr(a[0].ToDouble()); });
    Fn("AnsiCompareStr", {pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = Sign(Collator(Qt::CaseSensitive).compare(a[0].ToString(), a[1].ToString()));
    });
    Fn("AnsiCompareText", {pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = Sign(Collator(Qt::CaseInsensitive).compare(a[0].ToString(), a[1].ToString()));
    });
    // Cuts every character up to the space, thus tabs, line breaks and other control characters
    // too, but not a no-break space. In a text of blanks alone start meets end, and the result is
    // empty.
    const auto trimmed = [](const QString& text, bool front, bool back) {
        qsizetype start = 0;
        qsizetype end = text.size();
        if (front)
            while (start < end && text[start].unicode() <= ' ') ++start;
        if (back)
            while (end > start && text[end - 1].unicode() <= ' ') --end;
        return text.mid(start, end - start);
    };
    Fn("Trim", {pkValue}, [trimmed](QObject*, TScriptValue* a, int, TScriptValue& r) { r = trimmed(a[0].ToString(), true, true); });
    Fn("TrimLeft", {pkValue}, [trimmed](QObject*, TScriptValue* a, int, TScriptValue& r) { r = trimmed(a[0].ToString(), true, false); });
    Fn("TrimRight", {pkValue}, [trimmed](QObject*, TScriptValue* a, int, TScriptValue& r) { r = trimmed(a[0].ToString(), false, true); });
    Proc("Val", {pkValue, pkVariable, pkVariable}, [](QObject*, TScriptValue* a, int, TScriptValue&) {
        int value = 0;
        int code = 0;
        // A bad text raises nothing here, unlike in StrToInt: the script gets 0 and the position
        // of the fault.
        ValOf(a[0].ToString(), value, code);
        a[1] = value;
        a[2] = code;
    });
    Fn("Date", {}, [](QObject*, TScriptValue*, int, TScriptValue& r) { r = TScriptValue::Date(std::floor(NowAsNumber())); });
    Fn("Time", {}, [](QObject*, TScriptValue*, int, TScriptValue& r) {
        // The clock is read once, so the number and the whole days taken from it belong to the
        // same moment and the fraction stays from 0 up to 1.
        const double now = NowAsNumber();
        r = TScriptValue::Date(now - std::floor(now));
    });
    Fn("Now", {}, [](QObject*, TScriptValue*, int, TScriptValue& r) { r = TScriptValue::Date(NowAsNumber()); });
    Fn("StrToDate", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        // Making a text of the argument first forces DateOf to parse it; a number given here is
        // read as date text, not taken as a date number.
        r = TScriptValue::Date(DateOf(TScriptValue(a[0].ToString())));
    });
    Fn("DateToStr", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        QDate date;
        QTime time;
        Decode(DateOf(a[0]), date, time);
        r = FormatShortDate(date);
    });
    Proc("DecodeDate", {pkValue, pkVariable, pkVariable, pkVariable}, [](QObject*, TScriptValue* a, int, TScriptValue&) {
        QDate date;
        QTime time;
        // Decoding comes before the assignments, so a date that fails leaves all three variables
        // untouched.
        Decode(DateOf(a[0]), date, time);
        a[1] = date.year();
        a[2] = date.month();
        a[3] = date.day();
    });
    Fn("EncodeDate", {pkValue, pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        const QDate date(a[0].ToInt(), a[1].ToInt(), a[2].ToInt());
        // QDate itself refuses days such as 30 February but accepts years outside 1 to 9999, hence
        // the separate test.
        if (!date.isValid() || date.year() < 1 || date.year() > 9999)
            throw EVariantError(QStringLiteral("Invalid argument to date encode"));
        r = TScriptValue::Date(DateTimeToNumber(QDateTime(date, QTime(0, 0))));
    });
    Fn("FormatDateTime", {pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        QDate date;
        QTime time;
        Decode(DateOf(a[1]), date, time);
        r = FormatDateTime(a[0].ToString(), date, time, CurrentFormatSettings());
    });
    Fn("StrToInt", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        const QString text = a[0].ToString();
        int value = 0;
        // Only a text that begins with "$" after its blanks goes to ValOf, as "$1F" for 31. ValOf
        // gets it untrimmed: leading spaces are skipped, a trailing one raises.
        if (text.trimmed().startsWith(QLatin1Char('$'))) {
            int code = 0;
            ValOf(text, value, code);
            if (code != 0) NotA(text, "integer value");
        } else if (!TryParseInt(text, value)) {
            NotA(text, "integer value");
        }
        r = value;
    });
    Fn("StrToFloat", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        const QString text = a[0].ToString();
        double value = 0;
        if (!TryParseNumber(text, value)) NotA(text, "floating point value");
        r = value;
    });
    Fn("FormatFloat", {pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = FormatFloat(a[0].ToString(), a[1].ToDouble());
    });
}

} // namespace

void InitSysUtilsUnit() {
    RegisterSysUtilsRoutines();
}
