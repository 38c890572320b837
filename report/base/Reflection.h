#pragma once
// Reflection: engine classes reached by name. Each described class has one reflection class
// (TrfClass, named "Trf" + class name + "RTTI") holding its property table in published order
// (name, data type, read, write, default, stored) and its methods; a class answers the names it
// knows and hands every other name to its ancestor's reflection. The table drives the by-name
// routines, the text of a value and the component stream of the output classes.
//
// Registries (the reflection classes, the enumeration types, the component classes) are made on
// first use and filled only by explicit start-up functions; every operation on them holds the
// registry's lock, so a background print may look classes up while another thread registers.

#include "ComponentStream.h"
#include "ParamList.h"
#include "ReportVariant.h"

#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

class TrpCommunicator;
class TrpOwner;
class TrpRelative;

enum TrfDataType : uint8_t {
    rtNone,
    rtInteger,
    rtSingle,
    rtDouble,
    rtExtended,
    rtCurrency,
    rtChar,
    rtString,
    rtDateTime,
    rtDate,
    rtTime,
    rtBoolean,
    rtVariant,
    rtPointer,
    rtClass,
    rtEnum,
    rtMethod,
};

// One parameter of a method, an array property or an event.
struct TrfParamRec {
    QString Name;
    TrfDataType DataType = rtNone;
    QString ClassType; // rtClass, rtPointer: the object's class
    QString TypeName;  // rtEnum: the enumeration type's name
    bool IsConst = false;
    bool IsVar = false; // the receiver may change the value and the sender reads it back
};

// A parameter of a type (for rtEnum typeName is the enumeration, for rtClass and rtPointer the
// class), and one passed by reference.
TrfParamRec TrfParam(const QString& name, TrfDataType type, const QString& typeName = {});
TrfParamRec TrfVarParam(const QString& name, TrfDataType type, const QString& typeName = {});

// The description of a property, method, constructor or event.
struct TrfPropRec {
    QString Name;
    QString ClassType; // rtClass: the value's class; a method: its object result's class
    QString TypeName;  // rtEnum: the enumeration type's name
    TrfDataType DataType = rtNone;
    bool IsPublished = false;
    bool ReadOnly = false;
    bool IsConstructor = false;
    bool IsArray = false;
    int EventID = -1;
    // The parameters of a method or an event (a result last, named "Result"); empty for a
    // property.
    std::vector<TrfParamRec> Params;
};

class TrfClass;

// One entry of a property table. The object handed to Get, Set and Object is the class's own
// object (see TrfClass::Own).
struct TrfProperty {
    QString Name;
    TrfDataType DataType = rtNone;
    QString TypeName; // rtEnum: the enumeration; rtClass: the owned object's class
    std::function<TrpVariant(const void*)> Get;
    std::function<void(void*, const TrpVariant&)> Set; // empty: read-only
    // A value equal to the default is not stored; unassigned: always stored.
    TrpVariant Default;
    bool Stored = true;
    // An owned object (a page's printer set-up, a text's font): its properties are stored in
    // place, each as this name, a dot and its own name.
    const TrfClass* Owned = nullptr;
    std::function<void*(void*)> Object;
    // A value the stream holds in a form of its own (a set, a list of lines, bytes): how it is
    // written, and how it is read (raising EConvertError for a value of the wrong form). Empty
    // for a property streamed by its data type.
    std::function<TStreamValue(const void*)> StreamOut;
    std::function<void(void*, const TStreamValue&)> StreamIn;
    // rtClass: the engine object the property holds, and (unless read-only) how one is set
    // (raising EConvertError for an object it refuses).
    std::function<TrpCommunicator*(const void*)> GetObject;
    std::function<void(void*, TrpCommunicator*)> SetObject;
    // rtClass: an object of a class outside the engine's (a stream, a picture, a form, an owned
    // object such as the report's template) reached by name: a pointer to it, or a picture made
    // when read held by value.
    std::function<std::any(const void*)> GetForeign;
    // A list of lines (class TStrings) reached by name, and (unless read-only) how one is set.
    std::function<QStringList(const void*)> GetLines;
    std::function<void(void*, const QStringList&)> SetLines;
    // Reached by name only: no part of the stream, neither written nor read.
    bool ByNameOnly = false;
};

struct TrfMethod {
    QString Name;
    // The parameters, the result last as "Result" when there is one.
    std::vector<TrfParamRec> Params;
    // The class of an object result (taken from an rtClass "Result" when empty).
    QString ResultClass;
    // Takes the parameters from the list and puts the result ("Result") and var parameters back.
    std::function<void(void*, TrpParamList&)> Call;
    // An array property read through the method (its index parameters, then "Result").
    bool IsArray = false;
    // A constructor: called on the class asked (the most derived), not on an object; its
    // "Result" is of that class.
    std::function<void(const TrfClass&, TrpParamList&)> Construct = nullptr;
};

// An event the class sends: its number and the parameters it sends with it (-1: a handler the
// class publishes without a number of its own).
struct TrfEvent {
    QString Name;
    int EventID = -1;
    std::vector<TrfParamRec> Params;
};

class TrfClass {
public:
    // className: the described class ("TrpPage"); parent: the ancestor's reflection or null.
    TrfClass(QString className, const TrfClass* parent);
    TrfClass(const TrfClass&) = delete;
    TrfClass& operator=(const TrfClass&) = delete;

    const QString& ClassName() const { return FClassName; }
    // "Trf" + class name + "RTTI".
    QString RTTIName() const { return QStringLiteral("Trf%1RTTI").arg(FClassName); }
    const TrfClass* Parent() const { return FParent; }
    bool DescendsFrom(const TrfClass& other) const;

    // The class's own object from the handle callers pass (a communicator for engine objects,
    // the object itself for owned values such as fonts).
    std::function<void*(void*)> Own = [](void* object) { return object; };
    // Whether a communicator is of the described class (or a descendant).
    std::function<bool(const TrpCommunicator&)> IsInstance;
    // A new object of the class, without parent; empty for classes that are not made by name.
    std::function<std::unique_ptr<TrpCommunicator>(TrpOwner*)> Create;

    // By name, "Create" gives a new object of the class to the owner named ("Owner"), which must
    // free it: how the owner takes it, raising EConvertError for an owner it cannot take. Empty:
    // the class is not made by name.
    std::function<void(TrpCommunicator& made, TrpCommunicator& owner)> AdoptMade;
    // By name, "Free": why the object may not be freed (an empty text: it may, its holder forgets
    // it as it goes). Empty: objects of the class are not freed by name.
    std::function<QString(const TrpCommunicator&)> FreeRefusal;
    // By name, "Assign": the object takes the source's settings, raising EConvertError for a
    // source it cannot take. Empty: the class assigns nothing.
    std::function<void(TrpCommunicator& target, TrpCommunicator& source)> AssignFrom;

    // The objects stored as the object's children, and how a child read is taken, where they
    // are not its own children (empty: the relative's children, taken by SetParent). Adopting
    // raises EConvertError for a child it cannot take.
    std::function<std::vector<const TrpRelative*>(const TrpCommunicator&)> StreamChildren;
    std::function<void(TrpCommunicator&, std::unique_ptr<TrpRelative>)> AdoptChild;

    std::vector<TrfProperty> Properties; // its own, in published order
    std::vector<TrfMethod> Methods;
    std::vector<TrfEvent> Events;
    // Names whose record this class marks read-only although they are written by name (the
    // entry that reads and writes them may be an ancestor's).
    QStringList ReadOnlyMarks;

    // Every property and method name, the ancestors' first.
    QStringList GetPropList() const;
    // Every event name, the ancestors' first.
    QStringList GetEventList() const;
    // The property, method or event of that name (case ignored): each class answers its own
    // names and hands the others to its ancestor.
    bool GetPropRec(const QString& name, TrfPropRec& rec) const;
    // The parameters of a method, array property or event; false for another name.
    bool GetParams(const QString& name, std::vector<TrfParamRec>& params) const;
    // The engine object an rtClass property holds (null for none); false for an unknown name.
    bool GetPropObject(void* handle, const QString& name, TrpCommunicator*& object) const;
    // Sets an rtClass property; false (nothing changed) for an unknown name, a read-only one or
    // an object the property refuses.
    bool SetPropObject(void* handle, const QString& name, TrpCommunicator* object) const;
    // An object outside the engine's classes (see TrfProperty::GetForeign); false for an unknown
    // name or one that holds no such object.
    bool GetPropForeign(void* handle, const QString& name, std::any& object) const;
    // A list of lines; false for an unknown name (and, setting, a read-only one or lines the
    // property refuses).
    bool GetPropLines(void* handle, const QString& name, QStringList& lines) const;
    bool SetPropLines(void* handle, const QString& name, const QStringList& lines) const;
    // The value of a property; false for an unknown name.
    bool GetPropValue(void* handle, const QString& name, TrpVariant& value) const;
    // Sets a property; false (the object unchanged) for an unknown name, a read-only property
    // or a value that does not convert to the property's type.
    bool SetPropValue(void* handle, const QString& name, const TrpVariant& value) const;
    // The value as text: numbers in the C locale's form, Booleans "True" and "False",
    // enumerations by their value's name; empty for an unknown name.
    QString GetPropText(void* handle, const QString& name) const;
    // Calls a method; false for an unknown name. A value that does not convert raises
    // EConvertError, the object unchanged.
    bool CallMethod(void* handle, const QString& name, TrpParamList& params) const;

    // The property and the class that declares it, "A.B" through owned objects: the owned
    // object's handle is put in handle. Null for an unknown name. byName: the entries only a
    // stream holds (older definitions' values) are passed over.
    const TrfProperty* FindProperty(const QString& name, void*& handle, const TrfClass** declaring = nullptr,
                                    bool byName = false) const;
    // Every property in stream order: the ancestors' first, each class's in its order.
    std::vector<const TrfProperty*> AllProperties() const;
    // What the component stream derives from the finished table (the order and names of the
    // stored values): made by make on first use, then kept with the class.
    const void* StreamPlan(const std::function<std::shared_ptr<const void>(const TrfClass&)>& make) const;

private:
    const TrfProperty* OwnProperty(const QString& name, bool byName) const;
    const TrfMethod* OwnMethod(const QString& name) const;
    const TrfEvent* OwnEvent(const QString& name) const;

    QString FClassName;
    const TrfClass* FParent;
    mutable std::once_flag FStreamPlanOnce;
    mutable std::shared_ptr<const void> FStreamPlan;
};

// The value converted to a property's data type (an enumeration from its ordinal or its value's
// name); EConvertError when it does not convert.
TrpVariant ConvertToPropertyType(const TrfProperty& property, const TrpVariant& value);

// A list of lines as a stream stores it: a list of texts (an empty list is not stored); reading
// raises EConvertError for a value of another form.
TStreamValue LinesToStream(const QStringList& lines);
QStringList LinesFromStream(const TStreamValue& value);
// A size or a position of an older stream: an integer or a real, finite and within ten million;
// EConvertError otherwise.
double LegacyStreamNumber(const TStreamValue& value);

// ---- registries

// Reflection classes by described class name, in registration order. The registry owns them.
namespace TrfRTTIClassRegistry {
// The first registration of a class name wins: a later one is ignored (and freed); the reflection
// that stays is returned.
const TrfClass* RegisterRTTIClass(std::unique_ptr<TrfClass> rtti);
void UnregisterRTTIClass(const QString& className);
// By exact class name, or null.
const TrfClass* FindRTTIClassByName(const QString& className);
// The object's class, or the most derived registered ancestor: of two unrelated candidates the
// first registered stays. Null when none describes it.
const TrfClass* FindRTTIClass(const TrpCommunicator& object);
// Every registered reflection, in registration order.
std::vector<const TrfClass*> RegisteredClasses();
} // namespace TrfRTTIClassRegistry

// Enumeration types by name: the names of their values by ordinal.
void RegisterEnumTypeInfo(const QString& typeName, const QStringList& valueNames);
void RegisterEnumTypeInfo(const QString& typeName, std::initializer_list<const char*> valueNames);
void UnregisterEnumTypeInfo(const QString& typeName);
// The value names of a registered type; empty when there is none.
QStringList EnumTypeValues(const QString& typeName);
// The name of a value; empty outside the type.
QString GetEnumValueName(const QString& typeName, int value);
// The ordinal of a value name (case ignored), -1 when the type has none.
int GetEnumValue(const QString& typeName, const QString& valueName);

// ---- by-name routines over the registered reflection (an unknown object or name: nothing)

bool HasPublishedProperty(TrpCommunicator* object, const QString& name);
int64_t GetOrdPropertyByName(TrpCommunicator* object, const QString& name);
QString GetStrPropertyByName(TrpCommunicator* object, const QString& name);
void SetOrdPropertyByName(TrpCommunicator* object, const QString& name, int64_t value);
void SetStrPropertyByName(TrpCommunicator* object, const QString& name, const QString& value);

// The reflection of the engine's base classes (TrpCommunicator, TrpRelative) and the base's
// enumeration types; called once at start-up, before any other unit registers its own.
void RegisterReportBaseReflection();

// ---- component class registration

// One registered printable component class.
struct TrpRegComponent {
    int ExtraNumber = 0;
    QString ClassName;
    int Position = 0; // within its group
    QString GroupName;
    QString ExtraText;
    int Number = 0; // the class's own number
    std::function<std::unique_ptr<TrpCommunicator>(TrpOwner*)> Create;
};

// Records by class name; adding and deleting tell the change handler once more after the list's
// own change.
class TrpRegList {
public:
    void AddObject(const QString& name, std::unique_ptr<TrpRegComponent> record);
    void Delete(int index);
    int IndexOf(const QString& name) const;
    int Count() const { return int(FNames.size()); }
    QString Name(int index) const { return FNames.at(index); }
    const TrpRegComponent* Object(int index) const { return FRecords.at(size_t(index)).get(); }
    std::function<void()> OnChange;

private:
    QStringList FNames;
    std::vector<std::unique_ptr<TrpRegComponent>> FRecords;
};

// Replaces an earlier registration of the same class.
void RegisterComponentClass(const QString& className, const QString& groupName, int position, int number,
                            const QString& extraText, int extraNumber,
                            std::function<std::unique_ptr<TrpCommunicator>(TrpOwner*)> create = {});
void UnregisterComponentClass(const QString& className);
// Runs f with the registry's list under its lock.
void WithRegisteredComponents(const std::function<void(TrpRegList&)>& f);

// ---- building a class's table

// A plain value (bool, an integer, an enumeration, float, double, QString) as a variant, and a
// variant as a plain value of that type.
template <class V> TrpVariant VariantOfPlain(const V& v) {
    if constexpr (std::is_same_v<V, bool>)
        return TrpVariant(v);
    else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>)
        return TrpVariant(int64_t(v));
    else if constexpr (std::is_same_v<V, float>)
        return TrpVariant::OfSingle(v);
    else if constexpr (std::is_floating_point_v<V>)
        return TrpVariant(double(v));
    else
        return TrpVariant(QString(v));
}
template <class V> V PlainOfVariant(const TrpVariant& v) {
    if constexpr (std::is_same_v<V, bool>)
        return v.AsBoolean();
    else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>)
        return static_cast<V>(int64_t(v.AsDouble()));
    else if constexpr (std::is_floating_point_v<V>)
        return static_cast<V>(v.AsDouble());
    else
        return v.AsString();
}

// Typed entries over the members and accessors of T.
template <class T> class TrfTable {
public:
    explicit TrfTable(TrfClass& rtti) : FClass(rtti) {}

    // A member of a plain type: int, bool, double, float, QString, or an enumeration (typeName).
    template <class V>
    TrfTable& Field(const QString& name, V T::*member, TrpVariant defaultValue = {},
                    const QString& typeName = {}) {
        TrfProperty p;
        p.Name = name;
        p.TypeName = typeName;
        p.Default = std::move(defaultValue);
        if constexpr (std::is_same_v<V, QString>)
            if (p.Default.IsUnassigned()) p.Default = TrpVariant(QString());
        if constexpr (std::is_same_v<V, bool>)
            p.DataType = rtBoolean;
        else if constexpr (std::is_enum_v<V>)
            p.DataType = rtEnum;
        else if constexpr (std::is_integral_v<V>)
            p.DataType = rtInteger;
        else if constexpr (std::is_same_v<V, float>)
            p.DataType = rtSingle;
        else if constexpr (std::is_floating_point_v<V>)
            p.DataType = rtDouble;
        else
            p.DataType = rtString;
        p.Get = [member](const void* o) { return VariantOfPlain<V>(static_cast<const T*>(o)->*member); };
        p.Set = [member](void* o, const TrpVariant& v) { static_cast<T*>(o)->*member = PlainOfVariant<V>(v); };
        FClass.Properties.push_back(std::move(p));
        return *this;
    }
    // A property through a getter and (unless read-only) a setter.
    TrfTable& Prop(const QString& name, TrfDataType type, std::function<TrpVariant(const T&)> get,
                   std::function<void(T&, const TrpVariant&)> set, TrpVariant defaultValue = {},
                   const QString& typeName = {}) {
        TrfProperty p;
        p.Name = name;
        p.DataType = type;
        p.TypeName = typeName;
        p.Default = std::move(defaultValue);
        p.Get = [get](const void* o) { return get(*static_cast<const T*>(o)); };
        if (set) p.Set = [set](void* o, const TrpVariant& v) { set(*static_cast<T*>(o), v); };
        FClass.Properties.push_back(std::move(p));
        return *this;
    }
    // An owned object whose properties are stored in place.
    template <class S>
    TrfTable& Owned(const QString& name, const TrfClass* ownedClass, std::function<S*(T&)> object) {
        TrfProperty p;
        p.Name = name;
        p.DataType = rtClass;
        p.TypeName = ownedClass->ClassName();
        p.Owned = ownedClass;
        p.Get = [](const void*) { return TrpVariant(); };
        p.Object = [object](void* o) -> void* { return object(*static_cast<T*>(o)); };
        p.GetForeign = [object](const void* o) {
            return std::any(object(*const_cast<T*>(static_cast<const T*>(o))));
        };
        FClass.Properties.push_back(std::move(p));
        return *this;
    }
    // A property streamed in a form of its own (see TrfProperty::StreamOut); its data type rtNone.
    // Without out it is only read (an older stored form).
    TrfTable& Custom(const QString& name, std::function<TStreamValue(const T&)> out,
                     std::function<void(T&, const TStreamValue&)> in) {
        TrfProperty p;
        p.Name = name;
        if (out) p.StreamOut = [out](const void* o) { return out(*static_cast<const T*>(o)); };
        p.StreamIn = [in](void* o, const TStreamValue& v) { in(*static_cast<T*>(o), v); };
        FClass.Properties.push_back(std::move(p));
        return *this;
    }
    // The last entry is also a list of lines by name (class TStrings); without set, read-only.
    TrfTable& AsLines(std::function<QStringList(const T&)> get, std::function<void(T&, const QStringList&)> set = {}) {
        TrfProperty& p = FClass.Properties.back();
        p.DataType = rtClass;
        p.TypeName = QStringLiteral("TStrings");
        p.GetLines = [get](const void* o) { return get(*static_cast<const T*>(o)); };
        if (set) p.SetLines = [set](void* o, const QStringList& lines) { set(*static_cast<T*>(o), lines); };
        return *this;
    }
    // The last entry is not stored.
    TrfTable& NotStored() {
        FClass.Properties.back().Stored = false;
        return *this;
    }
    // The last entry is reached by name only: no part of the stream.
    TrfTable& ByName() {
        FClass.Properties.back().Stored = false;
        FClass.Properties.back().ByNameOnly = true;
        return *this;
    }
    // An engine object reached by name (rtClass, of className); without set, read-only.
    TrfTable& Object(const QString& name, const QString& className, std::function<TrpCommunicator*(const T&)> get,
                     std::function<void(T&, TrpCommunicator*)> set = {}) {
        TrfProperty& p = ObjectEntry(name, className);
        p.GetObject = [get](const void* o) { return get(*static_cast<const T*>(o)); };
        if (set) p.SetObject = [set](void* o, TrpCommunicator* c) { set(*static_cast<T*>(o), c); };
        return *this;
    }
    // A read-only object outside the engine's classes reached by name (rtClass, of className).
    template <class V>
    TrfTable& Foreign(const QString& name, const QString& className, std::function<V(const T&)> get) {
        ObjectEntry(name, className).GetForeign = [get](const void* o) {
            return std::any(get(*static_cast<const T*>(o)));
        };
        return *this;
    }
    // A constructor (see TrfMethod::Construct).
    TrfTable& Constructor(const QString& name, std::vector<TrfParamRec> params,
                          std::function<void(const TrfClass&, TrpParamList&)> construct) {
        TrfMethod m;
        m.Name = name;
        m.Params = std::move(params);
        m.Construct = std::move(construct);
        FClass.Methods.push_back(std::move(m));
        return *this;
    }
    // A method (or, with isArray, an array property) called with a parameter list.
    TrfTable& Method(const QString& name, std::vector<TrfParamRec> params,
                     std::function<void(T&, TrpParamList&)> call, bool isArray = false) {
        TrfMethod m;
        m.Name = name;
        m.Params = std::move(params);
        m.Call = [call](void* o, TrpParamList& list) { call(*static_cast<T*>(o), list); };
        m.IsArray = isArray;
        FClass.Methods.push_back(std::move(m));
        return *this;
    }
    TrfTable& Event(const QString& name, int eventId, std::vector<TrfParamRec> params = {}) {
        FClass.Events.push_back({name, eventId, std::move(params)});
        return *this;
    }

private:
    // A new entry for an object reached by name only.
    TrfProperty& ObjectEntry(const QString& name, const QString& className) {
        TrfProperty p;
        p.Name = name;
        p.DataType = rtClass;
        p.TypeName = className;
        p.Stored = false;
        p.ByNameOnly = true;
        FClass.Properties.push_back(std::move(p));
        return FClass.Properties.back();
    }

    TrfClass& FClass;
};

// Raises EConvertError: the target cannot take the source (null: none given).
[[noreturn]] void RefuseAssign(const TrpCommunicator* source, const TrpCommunicator& target);

// "Assign" by name for a class T: the source must be a T too (EConvertError otherwise).
template <class T> void AssignByName(TrfClass& rtti, std::function<void(T&, const T&)> assign) {
    rtti.AssignFrom = [assign](TrpCommunicator& target, TrpCommunicator& source) {
        const auto* from = dynamic_cast<const T*>(&source);
        if (!from) RefuseAssign(&source, target);
        assign(dynamic_cast<T&>(target), *from);
    };
}

// A reflection class for an engine class T (a communicator): its own-object cast, its instance
// test and, for a class made by name, its factory.
template <class T>
std::unique_ptr<TrfClass> MakeCommunicatorRTTI(const QString& className, const TrfClass* parent,
                                               bool createByName) {
    auto rtti = std::make_unique<TrfClass>(className, parent);
    rtti->Own = [](void* handle) -> void* { return static_cast<T*>(static_cast<TrpCommunicator*>(handle)); };
    rtti->IsInstance = [](const TrpCommunicator& c) {
        if constexpr (std::is_same_v<T, TrpCommunicator>)
            return true;
        else
            return dynamic_cast<const T*>(&c) != nullptr;
    };
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TrpOwner*>)
        if (createByName)
            rtti->Create = [](TrpOwner* owner) -> std::unique_ptr<TrpCommunicator> {
                return std::make_unique<T>(owner);
            };
    return rtti;
}

// The handle reflection takes for an engine object.
inline void* ReflectionHandle(TrpCommunicator& object) {
    return static_cast<void*>(&object);
}
