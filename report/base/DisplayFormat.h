#pragma once
// Display formats: a field's or variable's value turned into the text a report prints, by the
// component's DisplayFormat and the value's data type; and the sample formats offered per type.

#include "Formatting.h"
#include "ReportVariant.h"

#include <QString>
#include <QStringList>

// Its underlying type is fixed, so that a number read from a stream or set by name that names no
// type is still a value its reader can refuse.
enum TrpDataType : int {
    dtBoolean = 0,
    dtDate = 1,
    dtTime = 2,
    dtDateTime = 3,
    dtInteger = 4,
    dtSingle = 5,
    dtDouble = 6,
    dtExtended = 7,
    dtCurrency = 8,
    dtChar = 9,
    dtString = 10,
    dtVariant = 11,
    dtLongint = 12,
    dtBLOB = 13,
    dtMemo = 14,
    dtGraphic = 15,
    dtNotKnown = 16,
    dtLargeInt = 17,
};

// The number types: integers, reals and currency.
bool IsNumberDataType(TrpDataType type);
// The type's name ("dtDouble"), and the type of a name (false for none).
QString DataTypeName(TrpDataType type);
bool DataTypeFromName(const QString& name, TrpDataType& type);

class TrpDisplayFormat {
public:
    // The value as a report prints it under the current format settings. Null and unassigned
    // values print empty; a value that does not convert raises EConvertError.
    static void FormatValue(const QString& format, TrpDataType dataType, const TrpVariant& value, QString& text);
    static QString FormatValue(const QString& format, TrpDataType dataType, const TrpVariant& value,
                               const TFormatSettings& settings);
    // Clears the list and fills it with "sample\1format" entries for the type; nothing without a
    // list.
    static void GetFormatList(TrpDataType dataType, QStringList* list);
    // The decimals of a "$" format: the length of its part before the first ";" less the
    // position (from 1) of that part's first "."; 0 when the format has no "." at all.
    static int CurrencyDecimals(const QString& format);
};

class TrpMath {
public:
    static int Max(int a, int b) { return a > b ? a : b; }
};

class TrpStrUtils {
public:
    // The first count characters (none for a count below 1).
    static QString LeftPart(const QString& text, int count) { return count < 1 ? QString() : text.left(count); }
};
