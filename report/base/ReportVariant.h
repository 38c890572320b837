#pragma once
// The values that travel through the report engine: field values, variables, event parameters.
// A TrpVariant keeps the kind of value it was given, as the engine tells them apart (a Byte 5
// and a Double 5 are different values of equal worth). Unassigned is a value never given; Null
// is the explicit "no value" of a data field.

#include "Formatting.h"
#include "OndaError.h"

#include <QString>
#include <cstdint>
#include <variant>

// A value that cannot be read as the kind asked for ("abc" as a number, 1e300 as a date).
class EConvertError : public EOndaError {
public:
    using EOndaError::EOndaError;
};

enum class TrpVariantKind {
    Unassigned,
    Null,
    Boolean,
    Byte,
    Word,
    LongWord,
    ShortInt,
    SmallInt,
    Integer,
    Int64,
    Single,
    Double,
    Currency, // fixed point, four decimals
    Date,     // a date-time number (days since 30 December 1899, the time as fraction)
    String,
};

class TrpVariant {
public:
    TrpVariant() = default;
    TrpVariant(bool value) : FKind(TrpVariantKind::Boolean), FValue(value) {}
    TrpVariant(int value) : FKind(TrpVariantKind::Integer), FValue(int64_t(value)) {}
    TrpVariant(int64_t value) : FKind(TrpVariantKind::Int64), FValue(value) {}
    TrpVariant(double value) : FKind(TrpVariantKind::Double), FValue(value) {}
    TrpVariant(const QString& value) : FKind(TrpVariantKind::String), FValue(value) {}
    TrpVariant(const char* value) : TrpVariant(QString::fromUtf8(value)) {}

    static TrpVariant Null();
    // An integer of one of the integer kinds (the value is cut to the kind's width).
    static TrpVariant OfInteger(TrpVariantKind kind, int64_t value);
    // A Single (the value rounded to single precision).
    static TrpVariant OfSingle(float value);
    // A Currency amount (rounded to four decimals).
    static TrpVariant OfCurrency(double value);
    static TrpVariant OfDate(double dateTimeNumber);

    TrpVariantKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == TrpVariantKind::Null; }
    bool IsUnassigned() const { return FKind == TrpVariantKind::Unassigned; }
    // Null or unassigned: no value to show.
    bool IsEmpty() const { return IsNull() || IsUnassigned(); }
    bool IsString() const { return FKind == TrpVariantKind::String; }
    bool IsBoolean() const { return FKind == TrpVariantKind::Boolean; }
    // A number of any kind (integers, reals, currency, dates) or a boolean.
    bool IsNumeric() const;

    // The value as a number; a boolean is 1 or 0, a text is read as a number; EConvertError when
    // it is none (unassigned and null are 0).
    double AsDouble() const;
    // The value as a boolean: a number is true unless 0; the texts "True" and "False" (any case)
    // or a number; EConvertError otherwise.
    bool AsBoolean() const;
    // The value as a date-time number: a number as it is, a text in the short date format with
    // an optional time; EConvertError otherwise.
    double AsDateTime() const;
    double AsDateTime(const TFormatSettings& settings) const;
    // The value as text: booleans "True" and "False", numbers in general format with the current
    // decimal separator, dates as date and time; unassigned and null give the empty text.
    QString AsString() const;
    QString AsString(const TFormatSettings& settings) const;

    // The same kind and the same value.
    friend bool operator==(const TrpVariant& a, const TrpVariant& b) {
        return a.FKind == b.FKind && a.FValue == b.FValue;
    }

private:
    TrpVariant(TrpVariantKind kind, std::variant<std::monostate, bool, int64_t, double, QString> value)
        : FKind(kind), FValue(std::move(value)) {}

    TrpVariantKind FKind = TrpVariantKind::Unassigned;
    std::variant<std::monostate, bool, int64_t, double, QString> FValue;
};
