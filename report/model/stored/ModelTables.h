#pragma once
// The builders of the report model's reflection tables. Every class of the model registers its
// stored form with them at the end of its own source, in a function per class family that the
// start-up calls in its order (RegisterReportModelReflection, ModelReflection.h):
// - Mr...: the entries of a definition, read through the class's getter and written through its
//   setter (so the setters' rules hold while a definition is read too); read-only entries are
//   never stored. Geometry is stored in thousandths of a millimetre ("mmLeft"...), the sizes in
//   the object's Units are reached by name only. References between the objects of one
//   definition are stored as the referenced object's component name and joined when the whole
//   definition is read (TrpDefinitionReferences).
// - Mm...: what a class offers by name beside its stored properties (values, engine objects,
//   array properties, making and freeing through its holder); none of it is part of a
//   definition.
// They stand on the base's reflection only.

#include "Communicator.h"
#include "DataPipeline.h"
#include "ModelReflection.h"
#include "Reflection.h"
#include "ReportErrors.h"

#include "Cp1252.h"

#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

// The reflection of a class an earlier family of the start-up registered; a missing one is a
// fault of the start-up's order (EOndaError naming it).
const TrfClass* RegisteredModelClass(const char* className);

// ---- entries of a definition

template <class V> constexpr TrfDataType MrTypeOf() {
    if constexpr (std::is_same_v<V, bool>)
        return rtBoolean;
    else if constexpr (std::is_enum_v<V>)
        return rtEnum;
    else if constexpr (std::is_integral_v<V>)
        return rtInteger;
    else if constexpr (std::is_same_v<V, float>)
        return rtSingle;
    else if constexpr (std::is_floating_point_v<V>)
        return rtDouble;
    else
        return rtString;
}

// A property read through the getter and written through the setter (its result, when it has
// one, is whether the value was taken: a refusal raises EConvertError).
template <class T, class R, class G, class A, class SR, class S>
void MrProp(TrfTable<T>& table, const char* name, R (G::*get)() const, SR (S::*set)(A), TrpVariant def = {},
            const char* typeName = nullptr) {
    using V = std::decay_t<R>;
    using In = std::decay_t<A>;
    table.Prop(
        QString::fromLatin1(name), MrTypeOf<V>(), [get](const T& o) { return VariantOfPlain<V>((o.*get)()); },
        [set, name](T& o, const TrpVariant& v) {
            try {
                if constexpr (std::is_same_v<SR, bool>) {
                    if (!(o.*set)(PlainOfVariant<In>(v)))
                        throw EConvertError(
                            QStringLiteral("%1 refuses %2").arg(QString::fromLatin1(name), v.AsString()));
                } else {
                    (void)name; // a setter without a result refuses by raising
                    (o.*set)(PlainOfVariant<In>(v));
                }
            } catch (const EConvertError&) {
                throw;
            } catch (const EOndaError& e) {
                throw EConvertError(e.Message());
            }
        },
        std::move(def), typeName ? QString::fromLatin1(typeName) : QString());
}

template <class T, class... Args> void MrProp(TrfTable<T>&& table, Args&&... args) {
    MrProp(table, std::forward<Args>(args)...);
}

// Read-only: reached by name, never stored.
template <class T, class R, class G>
void MrRead(TrfTable<T>& table, const char* name, R (G::*get)() const, const char* typeName = nullptr) {
    using V = std::decay_t<R>;
    table
        .Prop(
            QString::fromLatin1(name), MrTypeOf<V>(),
            [get](const T& o) { return VariantOfPlain<V>((o.*get)()); }, nullptr, TrpVariant(),
            typeName ? QString::fromLatin1(typeName) : QString())
        .NotStored();
}

// A read-only value computed from the object.
template <class T>
void MrValue(TrfTable<T>& table, const char* name, TrfDataType type,
             std::function<TrpVariant(const T&)> get) {
    table.Prop(QString::fromLatin1(name), type, std::move(get), nullptr).NotStored();
}

// A size in the object's Units: reached by name through its getter and setter, never stored
// (the mm value is).
template <class T, class G, class S, class SR>
void MrUnits(TrfTable<T>& table, const char* name, float (G::*get)() const, SR (S::*set)(double)) {
    MrProp(table, name, get, set);
    table.NotStored();
}

// A reference to another object of the definition: stored as its component name and joined
// when the definition is whole (see TrpDefinitionReferences); reached by name as its class.
template <class T, class Target>
void MrReference(TrfClass& rtti, const char* name, const char* className,
                 std::function<TrpCommunicator*(const T&)> get, std::function<void(T&, Target*)> set) {
    TrfProperty p;
    p.Name = QString::fromLatin1(name);
    p.DataType = rtClass;
    p.TypeName = QString::fromLatin1(className);
    p.Get = [](const void*) { return TrpVariant(); };
    // By name: the object itself; one of another class is refused.
    p.GetObject = [get](const void* o) { return get(*static_cast<const T*>(o)); };
    p.SetObject = [set, name](void* o, TrpCommunicator* target) {
        auto* typed = dynamic_cast<Target*>(target);
        if (target && !typed)
            throw EConvertError(
                QStringLiteral("%1 cannot be the %2").arg(target->ClassName(), QString::fromLatin1(name)));
        set(*static_cast<T*>(o), typed);
    };
    p.StreamOut = [get, name](const void* o) {
        const TrpCommunicator* target = get(*static_cast<const T*>(o));
        if (!target) {
            TStreamValue none;
            none.Type = TValueType::Null;
            return none;
        }
        if (target->Name().isEmpty())
            throw EComponentStreamError(QStringLiteral("The %1 refers to an object without a component name")
                                            .arg(QString::fromLatin1(name)));
        return TStreamValue::OfIdent(Cp1252::Encode(target->Name()));
    };
    p.StreamIn = [set, name](void* o, const TStreamValue& v) {
        if (v.Type == TValueType::Nil) {
            set(*static_cast<T*>(o), nullptr);
            return;
        }
        if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("a component name expected"));
        TrpDefinitionReferences* references = TrpDefinitionReferences::Current();
        if (!references) throw EConvertError(QStringLiteral("a reference outside a definition"));
        T* object = static_cast<T*>(o);
        references->References.push_back({object, QString::fromLatin1(name), Cp1252::Decode(v.Bytes),
                                          [object, set, name](TrpCommunicator* target) {
                                              auto* typed = dynamic_cast<Target*>(target);
                                              if (!typed)
                                                  throw EConvertError(
                                                      QStringLiteral("%1 cannot be the %2")
                                                          .arg(target->Name(), QString::fromLatin1(name)));
                                              set(*object, typed);
                                          }});
    };
    rtti.Properties.push_back(std::move(p));
}

// A pipeline stored by its component name: resolved against the host's pipelines after loading.
template <class T>
void MrPipelineName(TrfTable<T>& table, const char* name, std::function<TrpDataPipeline*(const T&)> pipeline,
                    QString T::*storedName) {
    table.Prop(
        QString::fromLatin1(name), rtString,
        [pipeline, storedName](const T& o) {
            const TrpDataPipeline* p = pipeline(o);
            return TrpVariant(p ? p->Name() : o.*storedName);
        },
        [storedName](T& o, const TrpVariant& v) { o.*storedName = v.AsString(); }, TrpVariant(QString()));
}

// An integer of an older definition, read as an integer or a truncated real.
int MrStreamInt(const TStreamValue& v);

// An mm value: read by name as an integer (read-only), stored always; reading takes an integer
// or a truncated real.
template <class T, class G, class S, class SR>
void MrMM(TrfClass& rtti, const char* name, int (G::*get)() const, SR (S::*set)(int)) {
    TrfProperty p;
    p.Name = QString::fromLatin1(name);
    p.DataType = rtInteger;
    p.Get = [get](const void* o) { return TrpVariant(int64_t((static_cast<const T*>(o)->*get)())); };
    p.StreamOut = [get](const void* o) {
        return TStreamValue::OfInteger((static_cast<const T*>(o)->*get)());
    };
    p.StreamIn = [set](void* o, const TStreamValue& v) { (static_cast<T*>(o)->*set)(MrStreamInt(v)); };
    rtti.Properties.push_back(std::move(p));
}

// An entry of older definitions that is read and dropped.
template <class T> void MrDropped(TrfTable<T>& table, const char* name) {
    table.Custom(QString::fromLatin1(name), nullptr, [](T&, const TStreamValue&) {});
}

// A class registered, with what it offers by name (members, when given, adds that to the table
// after its stored entries). The reflection that stays is returned.
const TrfClass* MrRegister(std::unique_ptr<TrfClass> rtti, void (*members)(TrfClass&) = nullptr);
// A component class registered so, with every entry stored whatever its value: the classes of
// one table start from different values (a rich text wraps its words, a label does not), so no
// value is left out as the default.
const TrfClass* MrRegisterComponentClass(std::unique_ptr<TrfClass> rtti,
                                         void (*members)(TrfClass&) = nullptr);

// ---- what a class offers by name

// A parameter of a method or an event, and one passed by reference (typeName: the enumeration of
// rtEnum, the class of rtClass).
TrfParamRec MmParam(const char* name, TrfDataType type, const char* typeName = nullptr);
TrfParamRec MmVarParam(const char* name, TrfDataType type, const char* typeName = nullptr);

// An index parameter within 0..count-1; EConvertError outside.
int MmIndex(const TrpParamList& params, int count, const char* name = "Index");

// A read-only value reached by name.
template <class T>
void MmRead(TrfTable<T>& table, const char* name, TrfDataType type, std::function<TrpVariant(const T&)> get) {
    table.Prop(QString::fromLatin1(name), type, std::move(get), nullptr).ByName();
}

// A value read and written by name.
template <class T>
void MmReadWrite(TrfTable<T>& table, const char* name, TrfDataType type,
                 std::function<TrpVariant(const T&)> get, std::function<void(T&, const TrpVariant&)> set,
                 const char* typeName = nullptr) {
    table
        .Prop(QString::fromLatin1(name), type, std::move(get), std::move(set), TrpVariant(),
              typeName ? QString::fromLatin1(typeName) : QString())
        .ByName();
}

// An engine object reached by name.
template <class T>
void MmObject(TrfTable<T>& table, const char* name, const char* className,
              std::function<TrpCommunicator*(const T&)> get,
              std::function<void(T&, TrpCommunicator*)> set = {}) {
    table.Object(QString::fromLatin1(name), QString::fromLatin1(className), std::move(get), std::move(set));
}

// An array property of objects: the index, then the object of that class.
template <class T>
void MmObjectArray(TrfTable<T>& table, const char* name, const char* className,
                   std::function<int(const T&)> count, std::function<TrpCommunicator*(const T&, int)> at) {
    table.Method(
        QString::fromLatin1(name), {MmParam("Index", rtInteger), MmParam("Result", rtClass, className)},
        [count, at](T& o, TrpParamList& params) { params.SetResultObject(at(o, MmIndex(params, count(o)))); },
        true);
}

// An object a setter takes: null, or one of the class.
template <class Target> Target* MmTarget(TrpCommunicator* object, const char* what) {
    if (!object) return nullptr;
    auto* target = dynamic_cast<Target*>(object);
    if (!target)
        throw EConvertError(
            QStringLiteral("%1 cannot be the %2").arg(object->ClassName(), QString::fromLatin1(what)));
    return target;
}

// A report owns its bands and groups: by name one only moves from report to report.
template <class T> void MmMoveToReport(T& object, TrpCommunicator* target) {
    using Report = std::remove_pointer_t<decltype(object.Report())>;
    auto* report = MmTarget<Report>(target, "Report");
    if (!report || !object.Report())
        throw EConvertError(QStringLiteral("It moves from report to report by name"));
    object.SetReport(report);
    if (object.Report() != report) throw EConvertError(QStringLiteral("The report refused it"));
}

// By name an object is made straight into its holder (holderClass: a band for a component, a
// report for a band or a group), which frees it, and freed only while a holder has it, so that the
// holder forgets it as it goes; neither while the holder's report prints (printing).
template <class T, class H>
void MmHeldBy(TrfClass& rtti, const char* holderClass, std::function<H*(const T&)> holder,
              std::function<void(T&, H*)> place, std::function<bool(const H&)> printing) {
    const QString holderName = QString::fromLatin1(holderClass);
    rtti.AdoptMade = [=](TrpCommunicator& made, TrpCommunicator& owner) {
        auto& object = dynamic_cast<T&>(made);
        auto* target = dynamic_cast<H*>(&owner);
        if (!target)
            throw EConvertError(
                QStringLiteral("A %1 is made by name only for a %2").arg(made.ClassName(), holderName));
        if (printing(*target))
            throw EConvertError(QStringLiteral("Nothing is made by name while the report prints"));
        place(object, target);
        if (holder(object) != target)
            throw EConvertError(
                QStringLiteral("The %1 refused the %2").arg(owner.ClassName(), made.ClassName()));
    };
    rtti.FreeRefusal = [=](const TrpCommunicator& c) {
        const H* h = holder(dynamic_cast<const T&>(c));
        if (!h)
            return QStringLiteral("A %1 outside a %2 is its maker's to free").arg(c.ClassName(), holderName);
        if (printing(*h)) return QStringLiteral("Nothing is freed by name while the report prints");
        return QString();
    };
}
