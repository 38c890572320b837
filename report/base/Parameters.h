#pragma once
// A report's parameters: named, typed values that a caller fills before printing and that the
// report reads by name. A parameter holds a value of its data type (a value assigned is
// converted to it) and an optional pick list of offered values; the list finds its parameters
// by name without regard to case.
//
// Insert mode: asking the list for a name it does not hold gives a stand-in parameter of that
// name outside the list; the first value given to the stand-in makes it a parameter of the list
// (reading an absent name adds nothing). With insert mode off an absent name is an error.
//
// Every refusal (a data type a parameter cannot hold, a name twice, an absent name) raises
// EParameterError and leaves the parameter or the list as it was; a value that does not convert
// raises EConvertError, the value unchanged.

#include "DisplayFormat.h"
#include "Relative.h"
#include "ReportVariant.h"

#include <QStringList>
#include <functional>
#include <memory>

class TrpParameter : public TrpRelative {
public:
    explicit TrpParameter(TrpOwner* owner = nullptr);
    ~TrpParameter() override;
    QString ClassName() const override { return QStringLiteral("TrpParameter"); }

    TrpDataType DataType() const { return FDataType; }
    // Converts the value to the new type (an empty text becomes 0, a 0 becomes the empty
    // text); while read from a stream only the type is taken. EParameterError for a type that
    // TrpParameterDataTypeInfo refuses; EConvertError for a value that does not convert.
    void SetDataType(TrpDataType type);
    const TrpVariant& Value() const { return FValue; }
    // A null or unassigned value only marks the value as null; any other is converted to the
    // data type and taken, then the change handler runs.
    void SetValue(const TrpVariant& value);
    bool ValueIsNull() const { return FValueIsNull; }
    // Made on first use.
    QStringList& PickList();
    bool HasPickList() const { return FPickList != nullptr; }
    // The pick list's values (none before it was made).
    QStringList PickListValues() const { return FPickList ? *FPickList : QStringList(); }
    void SetPickList(const QStringList& values) { PickList() = values; }
    // Name, data type (without conversion), the null mark, the value, the pick list.
    void Assign(const TrpParameter& source);

    // Runs after every value taken (the list's insert mode sets it on its stand-in).
    std::function<void(TrpParameter*)> OnChange;

    // The value kind a data type holds, and the data type of a value kind (dtNotKnown for
    // kinds no parameter holds).
    static TrpVariantKind DataTypeToVarType(TrpDataType type);
    static TrpDataType VarTypeToDataType(TrpVariantKind kind);
    // The value converted to the kind of a data type (EConvertError when it does not convert).
    static TrpVariant ConvertToDataType(const TrpVariant& value, TrpDataType type);

private:
    TrpDataType FDataType = dtString;
    TrpVariant FValue = TrpVariant(QString());
    bool FValueIsNull = false;
    std::unique_ptr<QStringList> FPickList;
};

// Which data types a parameter holds: Boolean, date-time, integer, single, double, currency,
// string and large integer.
struct TrpParameterDataTypeInfo {
    static bool IsSupported(TrpDataType type);
};

class TrpParameterList : public TrpRelative {
public:
    explicit TrpParameterList(TrpOwner* owner = nullptr);
    ~TrpParameterList() override;
    QString ClassName() const override { return QStringLiteral("TrpParameterList"); }

    bool InsertMode = true;

    int Count() const { return ChildCount(); }
    TrpParameter* Parameter(int index) const;
    // The parameter of that name (case ignored); absent: the stand-in named so in insert mode,
    // EParameterError without it.
    TrpParameter* GetItemForName(const QString& name);
    // Its value; unassigned when there is none.
    TrpVariant GetValue(const QString& name);
    bool InList(const QString& name) const;
    // A new parameter of that name (EParameterError when one is there or the name is no valid
    // component name).
    TrpParameter* AddName(const QString& name);
    // AddName, then the data type and the value (a refused type or value: nothing added).
    TrpParameter* Add(const QString& name, TrpDataType type, const TrpVariant& value);
    // Frees the parameter of that name; nothing when there is none.
    void Remove(const QString& name);
    void Clear();
    // Replaces the parameters by copies of the source's (null: none), each owned by this list's
    // owner unless another of its components has the name.
    void Assign(const TrpParameterList* source);
    // The same parameters in the same order: names (case ignored), types, null marks, values (of
    // those not null) and pick lists.
    bool EqualTo(const TrpParameterList& other) const;

    // The stand-in of insert mode (not in the list).
    const TrpParameter* InsertParameter() const { return FInsertParameter.get(); }

private:
    TrpParameter* Find(const QString& name) const;
    void NewInsertParameter();
    void Adopt(TrpParameter* parameter);
    std::unique_ptr<TrpParameter> FInsertParameter;
};

// The reflection of parameters and their list ("TrfTrpParameterListRTTI"), once; the report's
// construction calls it.
void RegisterParameterReflection();
