/*
 * Implements the script's dynamically typed value: its storage, its conversions, and the
 * arithmetic, logical and comparison operators that work on it. A binary operator changes its left
 * operand in place: NullOrBad first settles Null, arrays and objects, then NumberOf or LogicalOf
 * reads both operands, and the result replaces the left one. Whole numbers are calculated in 64
 * bits and stored through FromInt64, so a result too large for an Integer becomes a Double. Arrays
 * are shared between copies until one is changed through MutableElements. Failures are raised as
 * EVariantError.
 */
#include "ScriptValue.h"

#include "DateTime.h"
#include "Formatting.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <limits>

namespace {

// Elements returns a reference even for a value that is no array, so the empty array behind it has
// to outlive the call; hence the static.
const TScriptArray& NoElements() {
    static const TScriptArray none;
    return none;
}

[[noreturn]] void RaiseInvalidOperation() {
    throw EVariantError(QStringLiteral("Invalid variant operation"));
}

[[noreturn]] void RaiseDivisionByZero() {
    throw EVariantError(QStringLiteral("Division by zero"));
}

// A number taken out of a value for arithmetic: an integer unless a double or a date is involved.
struct TNumber {
    bool IsDouble = false;
    bool IsDate = false;
    int64_t I = 0;
    double D = 0;
    double AsDouble() const { return IsDouble ? D : static_cast<double>(I); }
};

TNumber NumberOf(const TScriptValue& v, TValueKind wanted) {
    TNumber n;
    switch (v.Kind()) {
    case TValueKind::Empty: return n;
    case TValueKind::Int: n.I = v.IntValue(); return n;
    case TValueKind::Bool: n.I = v.BoolValue() ? -1 : 0; return n;
    case TValueKind::Double: n.IsDouble = true; n.D = v.DoubleValue(); return n;
    case TValueKind::Date: n.IsDouble = true; n.IsDate = true; n.D = v.DoubleValue(); return n;
    case TValueKind::String: {
        int i = 0;
        // The integer reading goes first, so that whole-number text keeps integer arithmetic; only
        // text that fails it is tried as a Double.
        if (TryParseInt(v.StringValue(), i)) {
            n.I = i;
            return n;
        }
        double d = 0;
        if (TryParseNumber(v.StringValue(), d)) {
            n.IsDouble = true;
            n.D = d;
            return n;
        }
        RaiseConversion(TValueKind::String, wanted);
    }
    case TValueKind::Null:
    case TValueKind::Array:
    case TValueKind::Object: break;
    }
    RaiseConversion(v.Kind(), wanted);
}

// An integer result, or a double where it leaves 32 bits.
TScriptValue FromInt64(int64_t value) {
    TScriptValue v;
    v.SetWhole(value);
    return v;
}

TScriptValue FromDouble(double value, bool date) {
    return date ? TScriptValue::Date(value) : TScriptValue(value);
}

// Returns true when the operation is already decided, with a set to Null, and the caller must then
// stop. Arrays and objects are tested first, so Null combined with an array raises instead of
// giving Null.
bool NullOrBad(TScriptValue& a, const TScriptValue& b) {
    if (a.Kind() == TValueKind::Array || b.Kind() == TValueKind::Array || a.Kind() == TValueKind::Object ||
        b.Kind() == TValueKind::Object)
        RaiseInvalidOperation();
    if (a.IsNull() || b.IsNull()) {
        a = TScriptValue::Null();
        return true;
    }
    return false;
}

// A string read as a boolean ("True"/"False" in any case); false when it is none.
bool BoolText(const QString& text, bool& value) {
    // value is left untouched when the text is neither word; surrounding blanks are ignored.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

// Operand of a logical operator: a boolean, or an integer for the bitwise form.
struct TLogical {
    bool IsBool = false;
    bool B = false;
    int I = 0;
};

// A boolean also fills I, with -1 for True, so it can meet an integer in the bitwise form: True
// and 6 gives -1 & 6 = 6. Other values go through ToInt, so Empty is the integer 0, not False.
TLogical LogicalOf(const TScriptValue& v) {
    TLogical l;
    if (v.Kind() == TValueKind::Bool) {
        l.IsBool = true;
        l.B = v.BoolValue();
        l.I = l.B ? -1 : 0;
        return l;
    }
    if (v.IsString() && BoolText(v.StringValue(), l.B)) {
        l.IsBool = true;
        l.I = l.B ? -1 : 0;
        return l;
    }
    l.I = v.ToInt();
    return l;
}

// The result is a Boolean only if both operands are; a single integer operand makes the operation
// bitwise. Both operands are read before a is overwritten.
template <class TBoolOp, class TIntOp>
void Logical(TScriptValue& a, const TScriptValue& b, TBoolOp boolOp, TIntOp intOp) {
    if (NullOrBad(a, b)) return;
    const TLogical x = LogicalOf(a);
    const TLogical y = LogicalOf(b);
    if (x.IsBool && y.IsBool)
        a = TScriptValue(static_cast<bool>(boolOp(x.B, y.B)));
    else
        a = TScriptValue(static_cast<int>(intOp(x.I, y.I)));
}

int RoundToInt(double d, TValueKind from) {
    // So 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(d); // halves to even, as the platform rounds
    // Tested after rounding and in negated form: NaN fails both comparisons and therefore raises,
    // where a test for "too small or too large" would let it reach the cast.
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        RaiseConversion(from, TValueKind::Int);
    return static_cast<int>(r);
}

} // namespace

void CheckStringLength(qsizetype length) {
    if (length > MaxScriptStringLength) throw EVariantError(QStringLiteral("Out of memory"));
}

void RaiseConversion(TValueKind from, TValueKind to) {
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(TScriptValue::KindName(from), TScriptValue::KindName(to)));
}

QString TScriptValue::KindName(TValueKind kind) {
    switch (kind) {
    case TValueKind::Empty: return QStringLiteral("Empty");
    case TValueKind::Null: return QStringLiteral("Null");
    case TValueKind::Int: return QStringLiteral("Integer");
    case TValueKind::Double: return QStringLiteral("Double");
    case TValueKind::Bool: return QStringLiteral("Boolean");
    case TValueKind::Date: return QStringLiteral("Date");
    case TValueKind::String: return QStringLiteral("String");
    case TValueKind::Array: return QStringLiteral("Array Variant");
    case TValueKind::Object: return QStringLiteral("Object");
    }
    return QString();
}

// One element more than count, because element 0 is kept besides the values: NewArray(3) has the
// indexes 0 to 3.
TScriptValue TScriptValue::NewArray(int count) {
    return FromArray(TScriptArray(static_cast<size_t>(count) + 1));
}

TScriptValue TScriptValue::FromArray(TScriptArray elements) {
    TScriptValue v;
    v.FKind = TValueKind::Array;
    v.FArray = std::make_shared<TScriptArray>(std::move(elements));
    return v;
}

TScriptValue TScriptValue::Object(QObject* object) {
    TScriptValue v;
    v.FKind = TValueKind::Object;
    v.FObject = object;
    return v;
}

const TScriptArray& TScriptValue::Elements() const {
    return FKind == TValueKind::Array && FArray ? *FArray : NoElements();
}

// Copy on write: CopyFrom shares the element vector, so it is duplicated here while another value
// still holds it. Fetch the reference anew after the value has been copied; writing through an
// older one would change both copies.
TScriptArray& TScriptValue::MutableElements() {
    if (FKind != TValueKind::Array) RaiseInvalidOperation();
    if (FArray.use_count() > 1) FArray = std::make_shared<TScriptArray>(*FArray);
    return *FArray;
}

void TScriptValue::Clear() {
    FKind = TValueKind::Empty;
    FNum.D = 0;
    FString.clear();
    FArray.reset();
    FObject.clear();
}

TScriptValue& TScriptValue::Assign(const TScriptValue& other) {
    // Clear would wipe the source of a self-assignment before CopyFrom could read it.
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

// Copies only the payload that belongs to the kind and leaves the other fields as they are, so the
// target must be cleared beforehand, as Assign does.
void TScriptValue::CopyFrom(const TScriptValue& other) {
    FKind = other.FKind;
    FNum = other.FNum;
    if (other.FKind == TValueKind::String) FString = other.FString;
    if (other.FKind == TValueKind::Array) FArray = other.FArray;
    if (other.FKind == TValueKind::Object) FObject = other.FObject;
}

// Doubles and dates, also those read from text, are rounded by RoundToInt and raise outside 32
// bits. Null, arrays and objects raise too.
int TScriptValue::ToInt() const {
    switch (FKind) {
    case TValueKind::Empty: return 0;
    case TValueKind::Int: return FNum.I;
    case TValueKind::Bool: return FNum.B ? -1 : 0;
    case TValueKind::Double:
    case TValueKind::Date: return RoundToInt(FNum.D, FKind);
    case TValueKind::String: {
        const TNumber n = NumberOf(*this, TValueKind::Int);
        return n.IsDouble ? RoundToInt(n.D, FKind) : static_cast<int>(n.I);
    }
    default: RaiseConversion(FKind, TValueKind::Int);
    }
}

double TScriptValue::ToDouble() const {
    switch (FKind) {
    case TValueKind::Empty: return 0;
    case TValueKind::Int: return FNum.I;
    case TValueKind::Bool: return FNum.B ? -1 : 0;
    case TValueKind::Double:
    case TValueKind::Date: return FNum.D;
    case TValueKind::String: return NumberOf(*this, TValueKind::Double).AsDouble();
    default: RaiseConversion(FKind, TValueKind::Double);
    }
}

bool TScriptValue::ToBool() const {
    switch (FKind) {
    case TValueKind::Empty: return false;
    case TValueKind::Int: return FNum.I != 0;
    case TValueKind::Bool: return FNum.B;
    case TValueKind::Double:
    case TValueKind::Date: return FNum.D != 0;
    case TValueKind::String: {
        bool b = false;
        // The words are tried before numbers; other text must be numeric, so "0" is False and text
        // that is neither raises.
        if (BoolText(FString, b)) return b;
        return NumberOf(*this, TValueKind::Bool).AsDouble() != 0;
    }
    default: RaiseConversion(FKind, TValueKind::Bool);
    }
}

// Null raises here through ToBool; it does not count as False.
bool TScriptValue::IsTrue() const {
    return ToBool();
}

// Null gives an empty text here, although the numeric and boolean conversions refuse it.
QString TScriptValue::ToString() const {
    switch (FKind) {
    case TValueKind::Empty:
    case TValueKind::Null: return QString();
    case TValueKind::Int: return QString::number(FNum.I);
    case TValueKind::Double: return FloatToStr(FNum.D);
    case TValueKind::Bool: return FNum.B ? QStringLiteral("True") : QStringLiteral("False");
    case TValueKind::Date: {
        QDate date;
        QTime time;
        // A number that cannot be decoded as a date is shown as a plain number instead of raising.
        if (!DecodeDateTimeNumber(FNum.D, date, time)) return FloatToStr(FNum.D);
        return FormatDateTime(QString(), date, time, CurrentFormatSettings());
    }
    case TValueKind::String: return FString;
    default: RaiseConversion(FKind, TValueKind::String);
    }
}

// Changes only the text, not the kind, so the value must already be a String. When tail is this
// very string, a copy keeps the source unchanged while the target grows.
void TScriptValue::AppendString(const QString& tail) {
    if (&tail == &FString) {
        const QString copy = tail;
        FString.append(copy);
    } else {
        FString.append(tail);
    }
}

void ValueAdd(TScriptValue& a, const TScriptValue& b) {
    // Shortcut for the plain integer case. The sum is formed in 64 bits: 2147483647 + 1 gives
    // 2147483648, which FromInt64 stores as a Double.
    if (a.Kind() == TValueKind::Int && b.Kind() == TValueKind::Int) {
        a = FromInt64(static_cast<int64_t>(a.IntValue()) + b.IntValue());
        return;
    }
    if (NullOrBad(a, b)) return;
    // Two texts are joined, but a text and a number are added: "2" + "3" is "23", while "2" + 3 is
    // 5. This test must therefore come before NumberOf.
    if (a.IsString() && (b.IsString() || b.IsEmpty())) {
        CheckStringLength(a.StringValue().size() + b.StringValue().size());
        a.AppendString(b.StringValue());
        return;
    }
    if (a.IsEmpty() && b.IsString()) {
        a = b;
        return;
    }
    if (a.IsEmpty() && b.IsEmpty()) return;
    const TNumber x = NumberOf(a, TValueKind::Double);
    const TNumber y = NumberOf(b, TValueKind::Double);
    // The sum is a date as soon as one operand is, so a date plus a number of days stays a date.
    if (x.IsDouble || y.IsDouble)
        a = FromDouble(x.AsDouble() + y.AsDouble(), x.IsDate || y.IsDate);
    else
        a = FromInt64(x.I + y.I);
}

// Adds several terms to a in one go. If a is a String and the terms are texts or Empty, it returns
// the number of characters added: "ab" with "c" and "de" returns 3. Otherwise it returns the
// length of the resulting text.
qsizetype ValueAppend(TScriptValue& a, const TScriptValue* const* terms, int count) {
    bool texts = a.IsString();
    qsizetype length = a.StringValue().size();
    for (int i = 0; i < count && texts; ++i) {
        texts = terms[i]->IsString() || terms[i]->IsEmpty();
        length += terms[i]->StringValue().size();
    }
    if (texts) {
        // The total length is checked once before anything is appended, so a refusal leaves a
        // unchanged.
        CheckStringLength(length);
        const qsizetype before = a.StringValue().size();
        for (int i = 0; i < count; ++i)
            a.AppendString(terms[i]->StringValue());
        return length - before;
    }
    // Mixed terms are added from left to right, since the order decides between joining and
    // adding: "1", "2", 3 gives "12" and then 15. Working on a copy keeps a intact if a term
    // raises.
    TScriptValue sum = a;
    for (int i = 0; i < count; ++i)
        ValueAdd(sum, *terms[i]);
    a = std::move(sum);
    return a.StringValue().size();
}

void ValueSubtract(TScriptValue& a, const TScriptValue& b) {
    if (a.Kind() == TValueKind::Int && b.Kind() == TValueKind::Int) {
        a = FromInt64(static_cast<int64_t>(a.IntValue()) - b.IntValue());
        return;
    }
    if (NullOrBad(a, b)) return;
    const TNumber x = NumberOf(a, TValueKind::Double);
    const TNumber y = NumberOf(b, TValueKind::Double);
    // The difference of two dates is a plain number of days; with only one date involved the
    // result is a date.
    if (x.IsDouble || y.IsDouble)
        a = FromDouble(x.AsDouble() - y.AsDouble(), x.IsDate != y.IsDate);
    else
        a = FromInt64(x.I - y.I);
}

void ValueMultiply(TScriptValue& a, const TScriptValue& b) {
    if (NullOrBad(a, b)) return;
    const TNumber x = NumberOf(a, TValueKind::Double);
    const TNumber y = NumberOf(b, TValueKind::Double);
    // A product is never a date, even if an operand was one.
    if (x.IsDouble || y.IsDouble)
        a = TScriptValue(x.AsDouble() * y.AsDouble());
    else
        a = FromInt64(x.I * y.I);
}

// The quotient is always a Double, so 6 / 3 gives 2 as a Double. Null is settled before the
// divisor is tested, so Null / 0 is Null, whereas an Empty divisor counts as 0 and raises.
void ValueDivide(TScriptValue& a, const TScriptValue& b) {
    if (NullOrBad(a, b)) return;
    const double divisor = b.ToDouble();
    if (divisor == 0) RaiseDivisionByZero();
    a = TScriptValue(a.ToDouble() / divisor);
}

// Both operands are rounded to integers first, then the quotient is cut towards zero: -7 by 2
// gives -3. The 64-bit divisor widens the division, so -2147483648 by -1 gives 2147483648, stored
// as a Double, instead of overflowing.
void ValueIntDivide(TScriptValue& a, const TScriptValue& b) {
    if (NullOrBad(a, b)) return;
    const int64_t divisor = b.ToInt();
    if (divisor == 0) RaiseDivisionByZero();
    a = FromInt64(a.ToInt() / divisor);
}

// The remainder takes the sign of the left operand: -7 modulo 3 is -1.
void ValueModulo(TScriptValue& a, const TScriptValue& b) {
    if (NullOrBad(a, b)) return;
    const int64_t divisor = b.ToInt();
    if (divisor == 0) RaiseDivisionByZero();
    a = FromInt64(a.ToInt() % divisor);
}

void ValueShiftLeft(TScriptValue& a, const TScriptValue& b) {
    if (NullOrBad(a, b)) return;
    // Only the low five bits of the count are used, because shifting a 32-bit number by 32 or more
    // is undefined in C++; a count of 33 shifts by 1.
    a = TScriptValue(static_cast<int>(static_cast<uint32_t>(a.ToInt()) << (b.ToInt() & 31)));
}

void ValueShiftRight(TScriptValue& a, const TScriptValue& b) {
    if (NullOrBad(a, b)) return;
    // The unsigned cast fills with zero bits from the left, so -1 shifted by 1 gives 2147483647,
    // not -1.
    a = TScriptValue(static_cast<int>(static_cast<uint32_t>(a.ToInt()) >> (b.ToInt() & 31)));
}

void ValueAnd(TScriptValue& a, const TScriptValue& b) {
    Logical(a, b, [](bool x, bool y) { return x && y; }, [](int x, int y) { return x & y; });
}

void ValueOr(TScriptValue& a, const TScriptValue& b) {
    Logical(a, b, [](bool x, bool y) { return x || y; }, [](int x, int y) { return x | y; });
}

void ValueXor(TScriptValue& a, const TScriptValue& b) {
    Logical(a, b, [](bool x, bool y) { return x != y; }, [](int x, int y) { return x ^ y; });
}

// Null stays Null. Booleans and the texts "True" and "False" are negated logically, other values
// bit by bit: 5 becomes -6, and Empty becomes -1.
void ValueNot(TScriptValue& a) {
    if (a.IsNull()) return;
    if (a.Kind() == TValueKind::Array || a.Kind() == TValueKind::Object) RaiseInvalidOperation();
    const TLogical x = LogicalOf(a);
    a = x.IsBool ? TScriptValue(!x.B) : TScriptValue(~x.I);
}

void ValueNegate(TScriptValue& a) {
    if (a.IsNull()) return;
    if (a.Kind() == TValueKind::Array || a.Kind() == TValueKind::Object) RaiseInvalidOperation();
    const TNumber x = NumberOf(a, TValueKind::Double);
    // Negating in 64 bits lets -2147483648 become 2147483648 as a Double. A date stays a date, and
    // True, being -1, becomes the integer 1.
    a = x.IsDouble ? FromDouble(-x.D, x.IsDate) : FromInt64(-x.I);
}

// Strict equality without conversion: the kinds must match, so Integer 1 and Double 1 differ,
// although ValueCompare calls them equal. Null equals Null here, text is case-sensitive, and
// arrays are compared element by element, nested ones included.
bool ValueEquals(const TScriptValue& a, const TScriptValue& b) {
    if (a.Kind() != b.Kind()) return false;
    switch (a.Kind()) {
    case TValueKind::Empty:
    case TValueKind::Null: return true;
    case TValueKind::Int: return a.IntValue() == b.IntValue();
    case TValueKind::Bool: return a.BoolValue() == b.BoolValue();
    case TValueKind::Double:
    case TValueKind::Date: return a.DoubleValue() == b.DoubleValue();
    case TValueKind::String: return a.StringValue() == b.StringValue();
    case TValueKind::Object: return a.ObjectValue() == b.ObjectValue();
    case TValueKind::Array: {
        const TScriptArray& x = a.Elements();
        const TScriptArray& y = b.Elements();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!ValueEquals(x[i], y[i])) return false;
        return true;
    }
    }
    return false;
}

// Returns -1, 0 or 1. Null has no order and raises, unlike in ValueEquals.
int ValueCompare(const TScriptValue& a, const TScriptValue& b) {
    if (a.IsNull() || b.IsNull()) RaiseConversion(TValueKind::Null, TValueKind::Double);
    if (a.Kind() == TValueKind::Array || b.Kind() == TValueKind::Array || a.Kind() == TValueKind::Object ||
        b.Kind() == TValueKind::Object)
        RaiseInvalidOperation();
    // Two texts are ordered as text, with Empty as the empty one, but a text against a number is
    // compared by value: "10" comes before "9", yet "10" is greater than 9.
    if ((a.IsString() || a.IsEmpty()) && (b.IsString() || b.IsEmpty())) {
        const int c = a.StringValue().compare(b.StringValue());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Two booleans order False before True. This needs its own case, because as numbers True is -1
    // and would come first, as it does when compared with the integer 0.
    if (a.Kind() == TValueKind::Bool && b.Kind() == TValueKind::Bool)
        return static_cast<int>(a.BoolValue()) - static_cast<int>(b.BoolValue());
    if (a.Kind() == TValueKind::Int && b.Kind() == TValueKind::Int)
        return a.IntValue() < b.IntValue() ? -1 : a.IntValue() > b.IntValue() ? 1 : 0;
    const double x = NumberOf(a, TValueKind::Double).AsDouble();
    const double y = NumberOf(b, TValueKind::Double).AsDouble();
    // If either number is NaN both tests fail and the result is 0.
    return x < y ? -1 : x > y ? 1 : 0;
}
