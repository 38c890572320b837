#include "Parameters.h"

#include "Reflection.h"
#include "ReportErrors.h"

#include <cmath>

namespace {

// A set of data types with one bit for each type's ordinal, tested by IsSupported. A type added
// here also needs its cases in DataTypeToVarType and ConvertToDataType, or SetDataType would let
// it through and the conversion would refuse it.
constexpr uint32_t SupportedParameterTypes = (1u << dtBoolean) | (1u << dtDateTime) | (1u << dtInteger) |
                                             (1u << dtSingle) | (1u << dtDouble) | (1u << dtCurrency) |
                                             (1u << dtString) | (1u << dtLargeInt);

// Rounds to a whole number and checks the bounds before the cast, since casting a double outside
// the target's range is undefined. In the default rounding mode halves go to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4.
int64_t ParameterInteger(const TrpVariant& value, double low, double high) {
    const double d = std::nearbyint(value.AsDouble());
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(d >= low && d <= high))
        throw EConvertError(QStringLiteral("\"%1\" is out of the integer range").arg(value.AsString()));
    return int64_t(d);
}

} // namespace

bool TrpParameterDataTypeInfo::IsSupported(TrpDataType type) {
    const int t = int(type);
    // The range is tested before the shift, because shifting a 32-bit value by a negative count or
    // by 32 and more is undefined.
    return t >= 0 && t < 32 && (SupportedParameterTypes & (1u << t)) != 0;
}

// ---- TrpParameter

TrpParameter::TrpParameter(TrpOwner* owner) : TrpRelative(owner) {}

TrpParameter::~TrpParameter() = default;

TrpVariantKind TrpParameter::DataTypeToVarType(TrpDataType type) {
    switch (type) {
    case dtBoolean: return TrpVariantKind::Boolean;
    case dtDateTime: return TrpVariantKind::Date;
    case dtInteger: return TrpVariantKind::Integer;
    case dtSingle: return TrpVariantKind::Single;
    case dtDouble: return TrpVariantKind::Double;
    case dtCurrency: return TrpVariantKind::Currency;
    case dtString: return TrpVariantKind::String;
    case dtLargeInt: return TrpVariantKind::Int64;
    default: return TrpVariantKind::Unassigned; // no parameter holds one
    }
}

// Not an exact inverse of DataTypeToVarType: the smaller integer kinds fold into dtInteger, so
// Byte goes to dtInteger and comes back as Integer.
TrpDataType TrpParameter::VarTypeToDataType(TrpVariantKind kind) {
    switch (kind) {
    case TrpVariantKind::Byte:
    case TrpVariantKind::Word:
    case TrpVariantKind::LongWord:
    case TrpVariantKind::ShortInt:
    case TrpVariantKind::SmallInt:
    case TrpVariantKind::Integer: return dtInteger;
    case TrpVariantKind::Single: return dtSingle;
    case TrpVariantKind::Double: return dtDouble;
    case TrpVariantKind::Currency: return dtCurrency;
    case TrpVariantKind::Date: return dtDateTime;
    case TrpVariantKind::String: return dtString;
    case TrpVariantKind::Boolean: return dtBoolean;
    case TrpVariantKind::Int64: return dtLargeInt;
    default: return dtNotKnown;
    }
}

// Builds a new value and touches no parameter, which lets the setters convert first and store
// afterwards. The integer types go through ParameterInteger: the text "70000" becomes 70000, while
// 3e9 is refused for dtInteger and accepted for dtLargeInt.
TrpVariant TrpParameter::ConvertToDataType(const TrpVariant& value, TrpDataType type) {
    switch (type) {
    case dtBoolean: return TrpVariant(value.AsBoolean());
    case dtDateTime: return TrpVariant::OfDate(value.AsDateTime());
    case dtInteger: return TrpVariant(int(ParameterInteger(value, INT32_MIN, INT32_MAX)));
    case dtSingle: return TrpVariant::OfSingle(float(value.AsDouble()));
    case dtDouble: return TrpVariant(value.AsDouble());
    case dtCurrency: return TrpVariant::OfCurrency(value.AsDouble());
    case dtString: return TrpVariant(value.AsString());
    // The bounds lie just inside the 64-bit range, whose limit is about 9.223e18, so the cast
    // cannot overflow.
    case dtLargeInt: return TrpVariant(ParameterInteger(value, -9.2e18, 9.2e18));
    default:
        throw EConvertError(QStringLiteral("A value cannot be converted to %1").arg(DataTypeName(type)));
    }
}

void TrpParameter::SetDataType(TrpDataType type) {
    // Checked ahead of the shortcut below, so an unsupported type is refused even while reading.
    // It also makes the refusal an EParameterError instead of the EConvertError that
    // ConvertToDataType would raise.
    if (!TrpParameterDataTypeInfo::IsSupported(type))
        throw EParameterError(
            QStringLiteral("TrpParameter.SetDataType: %1 data type is not supported").arg(DataTypeName(type)));
    if (type == FDataType || IsReading()) {
        FDataType = type;
        return;
    }
    // The empty text and zero stand for each other, since an empty text is no number to convert:
    // "" to dtInteger gives 0, and 0 to dtString gives "", not "0". A Boolean is left out of this,
    // so false becomes its own text.
    TrpVariant converted;
    if (FDataType == dtString && FValue == TrpVariant(QString()))
        converted = ConvertToDataType(TrpVariant(0), type);
    else if (type == dtString && FValue.IsNumeric() && !FValue.IsBoolean() && FValue.AsDouble() == 0)
        converted = TrpVariant(QString());
    else
        converted = ConvertToDataType(FValue, type);
    FValue = converted;
    FDataType = type;
}

void TrpParameter::SetValue(const TrpVariant& value) {
    if (value.IsEmpty()) {
        FValueIsNull = true;
        return;
    }
    FValue = ConvertToDataType(value, FDataType); // raises before anything changes
    FValueIsNull = false;
    // Runs last, with the value and the mark already in place, because the handler may be the
    // list's Adopt, which hands this parameter over to the list.
    if (OnChange) OnChange(this);
}

QStringList& TrpParameter::PickList() {
    if (!FPickList) FPickList = std::make_unique<QStringList>();
    return *FPickList;
}

// The type is copied straight into the field, so the old value is not converted to a type it may
// not fit. The source's value already has that type, and SetValue then takes it and runs OnChange.
void TrpParameter::Assign(const TrpParameter& source) {
    if (&source == this) return;
    SetName(source.Name());
    FDataType = source.FDataType;
    // The value is copied even when the source is marked null, so the value left under the mark
    // comes along.
    if (!source.FValue.IsEmpty()) SetValue(source.FValue);
    // The null mark too (taking the value cleared it).
    FValueIsNull = source.FValueIsNull;
    // A pick list is made here only when the source has one. Without one in the source, an
    // existing list is emptied but kept, so HasPickList may differ between the two afterwards.
    if (source.FPickList) PickList() = *source.FPickList;
    else if (FPickList) FPickList->clear();
}

// ---- TrpParameterList

TrpParameterList::TrpParameterList(TrpOwner* owner) : TrpRelative(owner) {
    NewInsertParameter();
}

TrpParameterList::~TrpParameterList() {
    FInsertParameter.reset();
    FreeChildren();
}

void TrpParameterList::NewInsertParameter() {
    FInsertParameter = std::make_unique<TrpParameter>();
    FInsertParameter->OnChange = [this](TrpParameter* parameter) { Adopt(parameter); };
}

void TrpParameterList::Adopt(TrpParameter* parameter) {
    if (parameter != FInsertParameter.get()) return;
    std::unique_ptr<TrpParameter> adopted = std::move(FInsertParameter);
    NewInsertParameter();
    adopted->OnChange = nullptr;
    AdoptChild(this, std::move(adopted));
}

TrpParameter* TrpParameterList::Parameter(int index) const {
    // The unchecked cast rests on the children being parameters. AddName, Adopt and Assign add
    // nothing else, and the reflection's AdoptChild refuses other classes.
    return static_cast<TrpParameter*>(GetChild(index));
}

TrpParameter* TrpParameterList::Find(const QString& name) const {
    for (int i = 0; i < ChildCount(); ++i) {
        auto* parameter = static_cast<TrpParameter*>(GetChild(i));
        if (parameter->Name().compare(name, Qt::CaseInsensitive) == 0) return parameter;
    }
    return nullptr;
}

TrpParameter* TrpParameterList::GetItemForName(const QString& name) {
    if (TrpParameter* found = Find(name)) return found;
    if (!InsertMode)
        throw EParameterError(
            QStringLiteral("TrpParameterList.GetItemForName: No parameter named, %1, exists").arg(name));
    // The name must be taken over unaltered, since a parameter is found again by its name; one
    // that SetName accepted in a changed form is refused too.
    if (!FInsertParameter->SetName(name) || FInsertParameter->Name() != name)
        throw EParameterError(QStringLiteral("TrpParameterList: %1 is not a valid parameter name").arg(name));
    return FInsertParameter.get();
}

TrpVariant TrpParameterList::GetValue(const QString& name) {
    const TrpParameter* parameter = GetItemForName(name);
    return parameter ? parameter->Value() : TrpVariant();
}

bool TrpParameterList::InList(const QString& name) const {
    return Find(name) != nullptr;
}

// The new parameter is of type dtString with an empty text. The list owns it; the pointer returned
// is for use, not for deletion.
TrpParameter* TrpParameterList::AddName(const QString& name) {
    if (Find(name))
        throw EParameterError(QStringLiteral("TrpParameterList.Add: a Parameter named, %1, already exists.").arg(name));
    auto parameter = std::make_unique<TrpParameter>();
    // Tested while the parameter is still held here, so a refused name frees it and leaves the
    // list untouched.
    if (!parameter->SetName(name) || parameter->Name() != name)
        throw EParameterError(QStringLiteral("TrpParameterList.Add: %1 is not a valid parameter name").arg(name));
    return AdoptChild(this, std::move(parameter));
}

TrpParameter* TrpParameterList::Add(const QString& name, TrpDataType type, const TrpVariant& value) {
    if (Find(name))
        throw EParameterError(QStringLiteral("TrpParameterList.Add: a Parameter named, %1, already exists.").arg(name));
    // Checked before the parameter joins the list, so that a refusal adds nothing.
    TrpParameter probe;
    // The type goes first because SetValue converts to the type of the moment: Add("Year",
    // dtInteger, "2024") stores the integer 2024. With a null value the parameter keeps the 0 that
    // the empty text became, marked null.
    probe.SetDataType(type);
    probe.SetValue(value);
    TrpParameter* parameter = AddName(name);
    parameter->SetDataType(type);
    parameter->SetValue(value);
    return parameter;
}

void TrpParameterList::Remove(const QString& name) {
    // Pointers to the parameter obtained earlier are dangling after this.
    if (TrpParameter* parameter = Find(name)) delete parameter;
}

void TrpParameterList::Clear() {
    FreeChildren();
}

void TrpParameterList::Assign(const TrpParameterList* source) {
    // Going on would replace the parameters by copies of themselves and leave pointers to the old
    // ones dangling.
    if (source == this) return;
    // The copies are made first, without owner: a copy refused leaves the list as it was.
    std::vector<std::unique_ptr<TrpParameter>> copies;
    if (source)
        for (int i = 0; i < source->Count(); ++i) {
            auto copy = std::make_unique<TrpParameter>();
            copy->Assign(*source->Parameter(i));
            copies.push_back(std::move(copy));
        }
    // Cleared before the names are checked with the owner below, because the old parameters may
    // hold those very names there.
    Clear();
    for (auto& copy : copies) {
        // Owned by the list's owner where its name is free there (another component of that
        // name would rename it, and a parameter is found by its name).
        if (Owner() && !Owner()->FindComponent(copy->Name())) copy->SetOwnerComponent(Owner());
        AdoptChild(this, std::move(copy));
    }
}

bool TrpParameterList::EqualTo(const TrpParameterList& other) const {
    if (other.Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i) {
        const TrpParameter& a = *Parameter(i);
        const TrpParameter& b = *other.Parameter(i);
        // Two null values are the same whatever an earlier value left behind.
        if (a.Name().compare(b.Name(), Qt::CaseInsensitive) != 0 || a.DataType() != b.DataType() ||
            a.ValueIsNull() != b.ValueIsNull() || (!a.ValueIsNull() && !(a.Value() == b.Value())) ||
            a.PickListValues() != b.PickListValues())
            return false;
    }
    return true;
}

// ---- reflection

namespace {

// Wraps a call on a typed list into the untyped form the registry keeps. The pointer passed in
// must have been a TrpParameterList*, since a cast from void* cannot check it.
TrfMethod ParameterListMethod(const QString& name, std::vector<TrfParamRec> params, QString resultClass,
                              std::function<void(TrpParameterList&, TrpParamList&)> call) {
    TrfMethod method;
    method.Name = name;
    method.Params = std::move(params);
    method.ResultClass = std::move(resultClass);
    method.Call = [call](void* list, TrpParamList& params) { call(*static_cast<TrpParameterList*>(list), params); };
    return method;
}

// A method's "Result": a parameter is added as an object, a value is set.
void ReturnParameter(TrpParamList& params, TrpParameter* parameter) {
    params.SetResultObject(parameter);
}

void ReturnValue(TrpParamList& params, const TrpVariant& value) {
    params.SetResult(value);
}

// Accepts the type as a name or as a number. A type within the range that a parameter cannot hold
// passes here and is refused by SetDataType inside Add.
TrpDataType DataTypeParam(const TrpParamList& params) {
    const TrpVariant value = params.Value(QStringLiteral("DataType"));
    TrpDataType type = dtString;
    if (value.IsString()) {
        if (!DataTypeFromName(value.AsString(), type))
            throw EConvertError(QStringLiteral("\"%1\" is no value of TrpDataType").arg(value.AsString()));
        return type;
    }
    const double d = value.AsDouble();
    // Refuses fractions such as 2.5 and NaN, which differs from itself, then values outside the
    // enumeration's range, all before the cast to int.
    if (d != std::trunc(d) || d < int(dtBoolean) || d > int(dtLargeInt))
        throw EConvertError(QStringLiteral("\"%1\" is no value of TrpDataType").arg(value.AsString()));
    return TrpDataType(int(d));
}

} // namespace

void RegisterParameterReflection() {
    using namespace TrfRTTIClassRegistry;
    // The list is registered last, so finding it means that TrpParameter is there too.
    if (FindRTTIClassByName(QStringLiteral("TrpParameterList"))) return; // registered before
    // Both classes descend from TrpRelative, whose entry must exist first; it is registered here
    // when nobody has done so yet.
    const TrfClass* relative = FindRTTIClassByName(QStringLiteral("TrpRelative"));
    if (!relative) {
        RegisterReportBaseReflection();
        relative = FindRTTIClassByName(QStringLiteral("TrpRelative"));
    }

    auto parameter = MakeCommunicatorRTTI<TrpParameter>(QStringLiteral("TrpParameter"), relative, true);
    TrfTable<TrpParameter>(*parameter)
        .Prop(
            QStringLiteral("DataType"), rtEnum, [](const TrpParameter& p) { return TrpVariant(int64_t(p.DataType())); },
            [](TrpParameter& p, const TrpVariant& v) { p.SetDataType(TrpDataType(int(v.AsDouble()))); },
            TrpVariant(int64_t(dtString)), QStringLiteral("TrpDataType"))
        // A value marked null reads (and is stored) as null.
        .Prop(
            QStringLiteral("Value"), rtVariant,
            [](const TrpParameter& p) { return p.ValueIsNull() ? TrpVariant::Null() : p.Value(); },
            [](TrpParameter& p, const TrpVariant& v) { p.SetValue(v); })
        .Prop(
            QStringLiteral("PickList"), rtString,
            [](const TrpParameter& p) {
                return TrpVariant(p.PickListValues().join(u'\n'));
            },
            [](TrpParameter& p, const TrpVariant& v) {
                // Splitting an empty text would give one empty entry instead of none. A list
                // holding a single empty entry therefore also comes back empty by this way.
                p.SetPickList(v.AsString().isEmpty() ? QStringList() : v.AsString().split(u'\n'));
            });
    // The pick list is stored as its lines.
    parameter->Properties.back().StreamOut = [](const void* o) {
        return LinesToStream(static_cast<const TrpParameter*>(o)->PickListValues());
    };
    // back() means PickList here, the last property added above. A property appended after it
    // would receive these stream handlers instead.
    parameter->Properties.back().StreamIn = [](void* o, const TStreamValue& v) {
        static_cast<TrpParameter*>(o)->SetPickList(LinesFromStream(v));
    };
    AssignByName<TrpParameter>(*parameter, [](TrpParameter& p, const TrpParameter& source) { p.Assign(source); });
    RegisterRTTIClass(std::move(parameter));

    auto list = MakeCommunicatorRTTI<TrpParameterList>(QStringLiteral("TrpParameterList"), relative, true);
    AssignByName<TrpParameterList>(
        *list, [](TrpParameterList& l, const TrpParameterList& source) { l.Assign(&source); });
    // A stream's parameters join the list in their order.
    list->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        // Checked while the unique_ptr still owns the child, so a refused child is freed when the
        // exception leaves.
        auto* parameter = dynamic_cast<TrpParameter*>(child.get());
        if (!parameter) throw EConvertError(QStringLiteral("a parameter list holds parameters only"));
        // Ownership passes to the list through SetParent; keeping it here as well would delete the
        // parameter twice.
        child.release();
        parameter->SetParent(static_cast<TrpParameterList*>(&c));
    };
    TrfTable<TrpParameterList>(*list)
        .Prop(
            QStringLiteral("Count"), rtInteger, [](const TrpParameterList& l) { return TrpVariant(l.Count()); },
            nullptr)
        .NotStored()
        .Prop(
            QStringLiteral("InsertMode"), rtBoolean, [](const TrpParameterList& l) { return TrpVariant(l.InsertMode); },
            [](TrpParameterList& l, const TrpVariant& v) { l.InsertMode = v.AsBoolean(); }, TrpVariant(true));
    const QString param = QStringLiteral("TrpParameter");
    const TrfParamRec result = TrfParam(QStringLiteral("Result"), rtClass, param);
    const TrfParamRec name = TrfParam(QStringLiteral("Name"), rtString);
    const TrfParamRec sourceParam = TrfParam(QStringLiteral("Source"), rtPointer, QStringLiteral("TrpParameterList"));
    const TrfParamRec boolean = TrfParam(QStringLiteral("Result"), rtBoolean);
    std::vector<TrfMethod>& methods = list->Methods;
    methods.push_back(ParameterListMethod(QStringLiteral("Assign"), {sourceParam}, QString(),
                                          [](TrpParameterList& l, TrpParamList& p) {
                                              // Object gives null when "Source" is missing or is
                                              // no parameter list, and Assign then empties the
                                              // list.
                                              l.Assign(p.Object<TrpParameterList>(QStringLiteral("Source")));
                                          }));
    methods.push_back(ParameterListMethod(
        QStringLiteral("EqualTo"), {sourceParam, boolean}, QString(), [](TrpParameterList& l, TrpParamList& p) {
            // A missing source, or one of another class, compares as unequal and does not raise.
            const TrpParameterList* source = p.Object<TrpParameterList>(QStringLiteral("Source"));
            ReturnValue(p, TrpVariant(source && l.EqualTo(*source)));
        }));
    methods.push_back(ParameterListMethod(QStringLiteral("AddName"), {name, result}, param,
                                          [](TrpParameterList& l, TrpParamList& p) {
                                              ReturnParameter(p, l.AddName(p.Value(QStringLiteral("Name")).AsString()));
                                          }));
    methods.push_back(ParameterListMethod(
        QStringLiteral("Add"), {name, TrfParam(QStringLiteral("DataType"), rtEnum, QStringLiteral("TrpDataType")),
                                 TrfParam(QStringLiteral("Value"), rtVariant), result},
        param, [](TrpParameterList& l, TrpParamList& p) {
            ReturnParameter(p, l.Add(p.Value(QStringLiteral("Name")).AsString(), DataTypeParam(p),
                                     p.Value(QStringLiteral("Value"))));
        }));
    methods.push_back(ParameterListMethod(QStringLiteral("Clear"), {}, QString(),
                                          [](TrpParameterList& l, TrpParamList&) { l.Clear(); }));
    methods.push_back(ParameterListMethod(
        QStringLiteral("InList"), {name, boolean}, QString(), [](TrpParameterList& l, TrpParamList& p) {
            ReturnValue(p, TrpVariant(l.InList(p.Value(QStringLiteral("Name")).AsString())));
        }));
    methods.push_back(ParameterListMethod(QStringLiteral("Remove"), {name}, QString(),
                                          [](TrpParameterList& l, TrpParamList& p) {
                                              l.Remove(p.Value(QStringLiteral("Name")).AsString());
                                          }));
    // The array properties: by name, by index, the values (also the default, unnamed one).
    const auto items = [](TrpParameterList& l, TrpParamList& p) {
        ReturnParameter(p, l.GetItemForName(p.Value(QStringLiteral("Name")).AsString()));
    };
    methods.push_back(ParameterListMethod(QStringLiteral("Items"), {name, result}, param, items));
    methods.push_back(ParameterListMethod(
        QStringLiteral("ItemsByIndex"), {TrfParam(QStringLiteral("Index"), rtInteger), result}, param, [](TrpParameterList& l, TrpParamList& p) {
            // Examined as a double before the cast, so 1.5 is refused instead of being cut to 1.
            // With three parameters 0 to 2 are accepted.
            const double index = p.Value(QStringLiteral("Index")).AsDouble();
            if (index != std::trunc(index) || index < 0 || index >= l.Count())
                throw EParameterError(QStringLiteral("TrpParameterList: no parameter at index %1").arg(index));
            ReturnParameter(p, l.Parameter(int(index)));
        }));
    const TrfParamRec variant = TrfParam(QStringLiteral("Result"), rtVariant);
    const auto values = [](TrpParameterList& l, TrpParamList& p) {
        ReturnValue(p, l.GetValue(p.Value(QStringLiteral("Name")).AsString()));
    };
    methods.push_back(ParameterListMethod(QStringLiteral("Values"), {name, variant}, QString(), values));
    methods.push_back(ParameterListMethod(QString(), {name, variant}, QString(), values));
    // Marks the entries read with an index or a name in brackets. The prefix test covers Items and
    // ItemsByIndex, and would also mark a later method whose name begins with "Items".
    for (TrfMethod& method : methods)
        method.IsArray = method.Name.isEmpty() || method.Name.startsWith(QLatin1String("Items")) ||
                         method.Name == QLatin1String("Values");
    RegisterRTTIClass(std::move(list));
}
