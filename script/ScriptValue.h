#pragma once
// The values of the script engine: a compact variant of the kinds empty, null, int32, double,
// string, boolean, date, array and object. Numbers, booleans and dates live inside the value
// (no allocation); strings share Qt's implicit copy; arrays share their elements until one copy
// changes them; objects are guarded references, so a freed object reads as nil.

#include "OndaError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A failed conversion or operation on script values.
class EVariantError : public EOndaError {
public:
    using EOndaError::EOndaError;
};

enum class TValueKind : uint8_t { Empty, Null, Int, Double, Bool, Date, String, Array, Object };

class TScriptValue;
using TScriptArray = std::vector<TScriptValue>;

class TScriptValue {
public:
    TScriptValue() = default;
    TScriptValue(int value) : FKind(TValueKind::Int) { FNum.I = value; }
    TScriptValue(double value) : FKind(TValueKind::Double) { FNum.D = value; }
    TScriptValue(bool value) : FKind(TValueKind::Bool) { FNum.B = value; }
    TScriptValue(const QString& value) : FKind(TValueKind::String), FString(value) {}
    TScriptValue(const char* value) : TScriptValue(QString::fromUtf8(value)) {}
    TScriptValue(const TScriptValue& other) { CopyFrom(other); }
    TScriptValue(TScriptValue&& other) noexcept = default;
    TScriptValue& operator=(const TScriptValue& other) {
        // Numbers over numbers: only the kind and the bits change.
        if (FKind <= TValueKind::Date && other.FKind <= TValueKind::Date) {
            FKind = other.FKind;
            FNum = other.FNum;
            return *this;
        }
        return Assign(other);
    }
    TScriptValue& operator=(TScriptValue&& other) noexcept = default;

    static TScriptValue Null() { TScriptValue v; v.FKind = TValueKind::Null; return v; }
    static TScriptValue Date(double number) { TScriptValue v; v.FKind = TValueKind::Date; v.FNum.D = number; return v; }
    // An array of count + 1 empty elements (indices 0 to count).
    static TScriptValue NewArray(int count);
    static TScriptValue FromArray(TScriptArray elements);
    static TScriptValue Object(QObject* object);

    TValueKind Kind() const { return FKind; }
    bool IsEmpty() const { return FKind == TValueKind::Empty; }
    bool IsNull() const { return FKind == TValueKind::Null; }
    bool IsString() const { return FKind == TValueKind::String; }
    bool IsArray() const { return FKind == TValueKind::Array; }

    int IntValue() const { return FNum.I; }
    double DoubleValue() const { return FNum.D; }
    bool BoolValue() const { return FNum.B; }
    const QString& StringValue() const { return FString; }
    // Appends to a string value in place, so that a loop that adds to a text grows it in
    // amortised linear time rather than copying it whole on every pass.
    void AppendString(const QString& tail);
    // The elements of an array value (empty for other kinds).
    const TScriptArray& Elements() const;
    // The elements for writing: shared elements are copied first.
    TScriptArray& MutableElements();
    // The object of an object value (nil once it is freed), else nullptr.
    QObject* ObjectValue() const { return FKind == TValueKind::Object ? FObject.data() : nullptr; }

    void Clear();
    // A number or a boolean put in place, without a value made for it (a text, an array or an
    // object held is let go first).
    [[gnu::always_inline]] void SetInt(int value) {
        Reset(TValueKind::Int);
        FNum.I = value;
    }
    [[gnu::always_inline]] void SetDouble(double value) {
        Reset(TValueKind::Double);
        FNum.D = value;
    }
    [[gnu::always_inline]] void SetBool(bool value) {
        Reset(TValueKind::Bool);
        FNum.B = value;
    }
    // An integer result, or a double where it leaves 32 bits.
    [[gnu::always_inline]] void SetWhole(int64_t value) {
        if (value < INT32_MIN || value > INT32_MAX)
            SetDouble(static_cast<double>(value));
        else
            SetInt(static_cast<int>(value));
    }

    // Conversions; a value that does not convert raises EVariantError.
    int ToInt() const;
    double ToDouble() const;
    bool ToBool() const;
    QString ToString() const;
    // The truth of a condition: False, 0, 0.0 and empty are false, other numbers and True are
    // true, a string converts ("True"/"False" in any case, or a number); null, arrays and
    // objects do not convert.
    bool IsTrue() const;
    // The platform's name of the kind, for messages ("Integer", "String" ...).
    static QString KindName(TValueKind kind);

private:
    void CopyFrom(const TScriptValue& other);
    TScriptValue& Assign(const TScriptValue& other);
    [[gnu::always_inline]] void Reset(TValueKind kind) {
        // Kinds up to Date hold nothing but their bits.
        if (FKind > TValueKind::Date) Clear();
        FKind = kind;
        FNum.D = 0;
    }

    TValueKind FKind = TValueKind::Empty;
    union {
        int32_t I;
        double D;
        bool B;
    } FNum{};
    QString FString;
    std::shared_ptr<TScriptArray> FArray;
    QPointer<QObject> FObject;
};

// The longest text a script may make (16 Mi characters): a longer one is EVariantError
// "Out of memory", so that a loop that doubles a text ends in an error, not in an exhausted
// machine.
constexpr qsizetype MaxScriptStringLength = 16 * 1024 * 1024;
void CheckStringLength(qsizetype length);

// The conversion error of a value into a kind.
[[noreturn]] void RaiseConversion(TValueKind from, TValueKind to);

// Operators of the interpreter; each leaves its result in a.
void ValueAdd(TScriptValue& a, const TScriptValue& b);
// a + terms[0] + terms[1] ... into a as one step: texts onto a text are appended in place, anything
// else is added term by term as ValueAdd does; a is unchanged when an addition fails. The
// characters handled (the texts appended, or the length of a text result made anew).
qsizetype ValueAppend(TScriptValue& a, const TScriptValue* const* terms, int count);
void ValueSubtract(TScriptValue& a, const TScriptValue& b);
void ValueMultiply(TScriptValue& a, const TScriptValue& b);
void ValueIntDivide(TScriptValue& a, const TScriptValue& b);
void ValueModulo(TScriptValue& a, const TScriptValue& b);
void ValueDivide(TScriptValue& a, const TScriptValue& b);
void ValueShiftLeft(TScriptValue& a, const TScriptValue& b);
void ValueShiftRight(TScriptValue& a, const TScriptValue& b);
void ValueAnd(TScriptValue& a, const TScriptValue& b);
void ValueOr(TScriptValue& a, const TScriptValue& b);
void ValueXor(TScriptValue& a, const TScriptValue& b);
void ValueNot(TScriptValue& a);
void ValueNegate(TScriptValue& a);
// "=": false when the kinds differ.
bool ValueEquals(const TScriptValue& a, const TScriptValue& b);
// Ordering: negative, 0 or positive; a string beside a number converts.
int ValueCompare(const TScriptValue& a, const TScriptValue& b);
