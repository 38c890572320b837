/*
 * Runtime reflection for the report's objects: each class holds tables of properties, methods and
 * events, and a lookup walks from the class asked up through its parents. Reads and writes by name
 * go through FindProperty, which resolves dotted names and moves the handle to the owned object,
 * and then call the accessor found. Classes, enum value lists and component records sit in one
 * process-wide registry behind a single non-recursive mutex, so a callback that runs under it must
 * not call back into the registry. A class keeps a plain pointer to its parent, so the parent must
 * outlive it.
 */
#include "Reflection.h"

#include "Communicator.h"
#include "DataPipeline.h"
#include "DisplayFormat.h"
#include "Relative.h"

#include <QLocale>
#include <cmath>
#include <map>
#include <mutex>

TrfClass::TrfClass(QString className, const TrfClass* parent)
    : FClassName(std::move(className)), FParent(parent) {}

// A class counts as its own descendant. Names are compared as well as addresses, so a second
// description object of the same class name is taken for the same class.
bool TrfClass::DescendsFrom(const TrfClass& other) const {
    for (const TrfClass* c = this; c; c = c->FParent)
        if (c == &other || c->FClassName == other.FClassName) return true;
    return false;
}

// The type name lands in TypeName for an enum and in ClassType for a class or pointer; for other
// types it is dropped.
TrfParamRec TrfParam(const QString& name, TrfDataType type, const QString& typeName) {
    TrfParamRec rec;
    rec.Name = name;
    rec.DataType = type;
    if (type == rtEnum)
        rec.TypeName = typeName;
    else if (type == rtClass || type == rtPointer)
        rec.ClassType = typeName;
    return rec;
}

TrfParamRec TrfVarParam(const QString& name, TrfDataType type, const QString& typeName) {
    TrfParamRec rec = TrfParam(name, type, typeName);
    rec.IsVar = true;
    return rec;
}

namespace {

// Whether a table entry is reached by name: not one only an older stream holds.
bool ReflectedByName(const TrfProperty& p) {
    return p.Get || p.Set || p.Owned || p.GetObject || p.SetObject || p.GetLines || p.GetForeign;
}

} // namespace

// Ancestors come first, then this class's own entries, with method names mixed in after the
// properties. Events are left to GetEventList.
QStringList TrfClass::GetPropList() const {
    QStringList names = FParent ? FParent->GetPropList() : QStringList();
    for (const TrfProperty& p : Properties)
        if (ReflectedByName(p)) names.append(p.Name);
    for (const TrfMethod& m : Methods)
        names.append(m.Name);
    return names;
}

QStringList TrfClass::GetEventList() const {
    QStringList names = FParent ? FParent->GetEventList() : QStringList();
    for (const TrfEvent& e : Events)
        names.append(e.Name);
    return names;
}


// With byName set, an entry that fails ReflectedByName is passed over as if absent, so
// FindProperty can still find the same name in an ancestor.
const TrfProperty* TrfClass::OwnProperty(const QString& name, bool byName) const {
    for (const TrfProperty& p : Properties)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0 && (!byName || ReflectedByName(p))) return &p;
    return nullptr;
}

const TrfMethod* TrfClass::OwnMethod(const QString& name) const {
    for (const TrfMethod& m : Methods)
        if (m.Name.compare(name, Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

const TrfEvent* TrfClass::OwnEvent(const QString& name) const {
    for (const TrfEvent& e : Events)
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

// For "Font.Size" the head "Font" is looked up here and the rest, "Size", in the class that Font
// owns, and so on for deeper paths. On success handle points at the object holding the last part,
// and declaring is the class whose table lists it; accessors need both, as declaring->Own(handle).
const TrfProperty* TrfClass::FindProperty(const QString& name, void*& handle, const TrfClass** declaring,
                                          bool byName) const {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString head = dot < 0 ? name : name.left(dot);
    for (const TrfClass* c = this; c; c = c->FParent) {
        const TrfProperty* p = c->OwnProperty(head, byName);
        // Going on to the parent only when the name is absent here lets the nearest declaration
        // hide those further up.
        if (!p) continue;
        if (dot < 0) {
            if (declaring) *declaring = c;
            return p;
        }
        // A path can only pass through an owned object. The nearest entry settles this, so
        // ancestors are not tried.
        if (!p->Owned) return nullptr;
        // Without an object (a record asked for) the owned class answers alone.
        if (handle) {
            // Own is asked of the class that declares the entry, not of the class the search began
            // with. A null owned object ends the path as not found.
            handle = p->Object(c->Own(handle));
            if (!handle) return nullptr;
        }
        return p->Owned->FindProperty(name.mid(dot + 1), handle, declaring, byName);
    }
    return nullptr;
}

// Gives even the entries that ReflectedByName leaves out, ancestors first. The pointers lead into
// the classes' own tables and must not outlive them.
std::vector<const TrfProperty*> TrfClass::AllProperties() const {
    std::vector<const TrfProperty*> all =
        FParent ? FParent->AllProperties() : std::vector<const TrfProperty*>();
    for (const TrfProperty& p : Properties)
        all.push_back(&p);
    return all;
}

const void*
TrfClass::StreamPlan(const std::function<std::shared_ptr<const void>(const TrfClass&)>& make) const {
    // Built once per class, whichever thread comes first; a make passed later is ignored. If make
    // throws, the flag stays unset and the next call tries again. A make that asks the same class
    // for its plan would wait on itself.
    std::call_once(FStreamPlanOnce, [&] { FStreamPlan = make(*this); });
    return FStreamPlan.get();
}

namespace {

void FillPropertyRec(const TrfProperty& p, TrfPropRec& rec) {
    // The record may be reused by the caller, so everything left from an earlier lookup is cleared
    // first.
    rec = TrfPropRec();
    rec.Name = p.Name;
    rec.DataType = p.DataType;
    rec.TypeName = p.DataType == rtEnum ? p.TypeName : QString();
    rec.ClassType = p.DataType == rtClass ? p.TypeName : QString();
    rec.IsPublished = true;
    // One setter of any of the three kinds is enough to make the property writable.
    rec.ReadOnly = !p.Set && !p.SetObject && !p.SetLines;
}

// A method's parameters; a constructor's result is of the class asked.
std::vector<TrfParamRec> ConstructedParams(const TrfMethod& m, const TrfClass& asked) {
    std::vector<TrfParamRec> params = m.Params;
    // The table of an ancestor cannot know which class will be made, so the result's class is
    // filled in per request: asked of TrpRelative, the Create declared by TrpCommunicator reports
    // a Result of class TrpRelative.
    if (m.Construct && !params.empty() && params.back().DataType == rtClass) params.back().ClassType = asked.ClassName();
    return params;
}

void FillMethodRec(const QString& name, const std::vector<TrfParamRec>& params, TrfPropRec& rec) {
    rec = TrfPropRec();
    rec.Name = name;
    rec.DataType = rtMethod;
    rec.ReadOnly = true;
    rec.Params = params;
    // A function is recognised by a last parameter named Result; only a class result gives the
    // record a ClassType.
    if (!params.empty() && params.back().DataType == rtClass &&
        params.back().Name.compare(QLatin1String("Result"), Qt::CaseInsensitive) == 0)
        rec.ClassType = params.back().ClassType;
}

} // namespace

// Describes a property, method or event without needing an object. Within one class properties are
// tried before methods and methods before events, and a nearer class beats a further one whatever
// the kind.
bool TrfClass::GetPropRec(const QString& name, TrfPropRec& rec) const {
    void* none = nullptr;
    if (name.contains(QLatin1Char('.'))) {
        // A null handle makes FindProperty follow the owned classes alone. Dotted names reach
        // properties only.
        const TrfProperty* p = FindProperty(name, none, nullptr, true);
        if (p) FillPropertyRec(*p, rec);
        return p != nullptr;
    }
    bool markedReadOnly = false;
    for (const TrfClass* c = this; c; c = c->FParent) {
        // Marks are gathered on the way up, before the class's own table is searched, so a
        // descendant can mark an inherited property read-only. Marks in classes above the
        // declaring one are not reached and do not count.
        markedReadOnly = markedReadOnly || c->ReadOnlyMarks.contains(name, Qt::CaseInsensitive);
        if (const TrfProperty* p = c->OwnProperty(name, true)) {
            FillPropertyRec(*p, rec);
            rec.ReadOnly = rec.ReadOnly || markedReadOnly;
            return true;
        }
        if (const TrfMethod* m = c->OwnMethod(name)) {
            FillMethodRec(m->Name, ConstructedParams(*m, *this), rec);
            // An explicit result class overrides the one FillMethodRec took from the Result
            // parameter, so this must follow that call.
            if (!m->ResultClass.isEmpty()) rec.ClassType = m->ResultClass;
            rec.IsArray = m->IsArray;
            rec.IsConstructor = bool(m->Construct);
            return true;
        }
        if (const TrfEvent* e = c->OwnEvent(name)) {
            FillMethodRec(e->Name, e->Params, rec);
            rec.EventID = e->EventID;
            return true;
        }
    }
    return false;
}

bool TrfClass::GetParams(const QString& name, std::vector<TrfParamRec>& params) const {
    for (const TrfClass* c = this; c; c = c->FParent) {
        // A property hides a method or event of the same name further up, in step with GetPropRec,
        // and has no parameters to give.
        if (c->OwnProperty(name, true)) return false;
        if (const TrfMethod* m = c->OwnMethod(name)) {
            params = ConstructedParams(*m, *this);
            return true;
        }
        if (const TrfEvent* e = c->OwnEvent(name)) {
            params = e->Params;
            return true;
        }
    }
    return false;
}

// The handle is taken by value, so when FindProperty moves it along a dotted path the caller's
// pointer stays as it was. On false, value is untouched.
bool TrfClass::GetPropValue(void* handle, const QString& name, TrpVariant& value) const {
    const TrfClass* declaring = nullptr;
    const TrfProperty* p = FindProperty(name, handle, &declaring, true);
    // A property that owns an object has no plain value; its parts are read through a dotted name.
    if (!p || !p->Get || p->Owned) return false;
    value = p->Get(declaring->Own(handle));
    return true;
}

// True means that the property exists and was read; the object may still be null, as Parent is for
// a report object without one.
bool TrfClass::GetPropObject(void* handle, const QString& name, TrpCommunicator*& object) const {
    const TrfClass* declaring = nullptr;
    const TrfProperty* p = FindProperty(name, handle, &declaring, true);
    if (!p || !p->GetObject) return false;
    object = p->GetObject(declaring->Own(handle));
    return true;
}

bool TrfClass::GetPropForeign(void* handle, const QString& name, std::any& object) const {
    const TrfClass* declaring = nullptr;
    const TrfProperty* p = FindProperty(name, handle, &declaring, true);
    if (!p || !p->GetForeign) return false;
    object = p->GetForeign(declaring->Own(handle));
    return true;
}

bool TrfClass::GetPropLines(void* handle, const QString& name, QStringList& lines) const {
    const TrfClass* declaring = nullptr;
    const TrfProperty* p = FindProperty(name, handle, &declaring, true);
    if (!p || !p->GetLines) return false;
    lines = p->GetLines(declaring->Own(handle));
    return true;
}

bool TrfClass::SetPropLines(void* handle, const QString& name, const QStringList& lines) const {
    const TrfClass* declaring = nullptr;
    const TrfProperty* p = FindProperty(name, handle, &declaring, true);
    if (!p || !p->SetLines) return false;
    // A setter refuses a value by throwing EConvertError, which becomes false here; other
    // exceptions go through to the caller.
    try {
        p->SetLines(declaring->Own(handle), lines);
    } catch (const EConvertError&) {
        return false;
    }
    return true;
}

bool TrfClass::SetPropObject(void* handle, const QString& name, TrpCommunicator* object) const {
    const TrfClass* declaring = nullptr;
    const TrfProperty* p = FindProperty(name, handle, &declaring, true);
    if (!p || !p->SetObject) return false;
    // Refusals such as those of the Parent setter arrive as EConvertError and are turned into
    // false, so their message text is lost on this path.
    try {
        p->SetObject(declaring->Own(handle), object);
    } catch (const EConvertError&) {
        return false;
    }
    return true;
}

// Brings a value to the property's declared type, so that a setter finds the kind it expects, or
// throws EConvertError. Enum values leave as their ordinal.
TrpVariant ConvertToPropertyType(const TrfProperty& property, const TrpVariant& value) {
    switch (property.DataType) {
    case rtInteger: {
        const double d = value.AsDouble();
        // 3.0 passes as 3, while 3.5 and 3000000000 are refused. NaN fails the first comparison
        // and infinity the range, so the cast below never sees either.
        if (d != std::trunc(d) || d < INT32_MIN || d > INT32_MAX)
            throw EConvertError(QStringLiteral("\"%1\" is not an integer").arg(value.AsString()));
        return TrpVariant(int64_t(d));
    }
    case rtBoolean:
        return TrpVariant(value.AsBoolean());
    case rtSingle:
        return TrpVariant::OfSingle(float(value.AsDouble()));
    case rtDouble:
    case rtExtended:
        return TrpVariant(value.AsDouble());
    case rtCurrency:
        return TrpVariant::OfCurrency(value.AsDouble());
    case rtDateTime:
    case rtDate:
    case rtTime:
        return TrpVariant::OfDate(value.AsDateTime());
    case rtString:
    case rtChar:
        return TrpVariant(value.AsString());
    case rtVariant:
        return value;
    case rtEnum: {
        // An unregistered enum type gives an empty list, so every value for it is refused.
        const QStringList names = EnumTypeValues(property.TypeName);
        if (value.IsString()) {
            // Text is matched by name only, ignoring case: for TAlignment "tacenter" gives 2, but
            // the text "2" is refused.
            const int ordinal = GetEnumValue(property.TypeName, value.AsString());
            if (ordinal >= 0) return TrpVariant(int64_t(ordinal));
        } else if (value.IsNumeric()) {
            const double d = value.AsDouble();
            // TAlignment has three names, so 0, 1 and 2 pass, while 3, -1 and 1.5 fall through to
            // the exception.
            if (d == std::trunc(d) && d >= 0 && d < names.size()) return TrpVariant(int64_t(d));
        }
        throw EConvertError(
            QStringLiteral("\"%1\" is no value of %2").arg(value.AsString(), property.TypeName));
    }
    default:
        throw EConvertError(QStringLiteral("The property %1 cannot take a value").arg(property.Name));
    }
}

bool TrfClass::SetPropValue(void* handle, const QString& name, const TrpVariant& value) const {
    const TrfClass* declaring = nullptr;
    const TrfProperty* p = FindProperty(name, handle, &declaring, true);
    if (!p || !p->Set || p->Owned) return false;
    TrpVariant converted;
    try {
        // Only the conversion is guarded. The setter runs outside the try, so an exception it
        // throws reaches the caller instead of turning into false.
        converted = ConvertToPropertyType(*p, value);
    } catch (const EConvertError&) {
        return false;
    }
    p->Set(declaring->Own(handle), converted);
    return true;
}

// Text of a property by its declared type. An unknown name, an owned object and a type without a
// text form all give an empty string, which cannot be told from an empty text value.
QString TrfClass::GetPropText(void* handle, const QString& name) const {
    const TrfClass* declaring = nullptr;
    const TrfProperty* p = FindProperty(name, handle, &declaring, true);
    if (!p || !p->Get || p->Owned) return QString();
    const TrpVariant value = p->Get(declaring->Own(handle));
    switch (p->DataType) {
    case rtInteger:
    case rtChar:
    case rtString:
        return value.AsString();
    case rtSingle:
    case rtDouble:
    case rtExtended:
        // The shortest digits that read back as the same double, so 0.1 stays "0.1".
        // QString::number ignores the user's locale, and the decimal sign is a point.
        return QString::number(value.AsDouble(), 'g', QLocale::FloatingPointShortest);
    case rtCurrency:
        // Always two decimals: 12.5 becomes "12.50".
        return QString::number(value.AsDouble(), 'f', 2);
    case rtBoolean:
        return value.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case rtEnum:
        return GetEnumValueName(p->TypeName, int(value.AsDouble()));
    case rtDateTime:
    case rtDate:
    case rtTime:
    case rtVariant:
        return value.AsString();
    default:
        return QString();
    }
}

// Runs the nearest method of that name. False means only that no such method exists; a method that
// refuses its work throws, and that exception passes through.
bool TrfClass::CallMethod(void* handle, const QString& name, TrpParamList& params) const {
    for (const TrfClass* c = this; c; c = c->FParent)
        for (const TrfMethod& m : c->Methods)
            if (m.Name.compare(name, Qt::CaseInsensitive) == 0) {
                // A constructor has no object yet, so it gets the class asked instead of the
                // handle. That is *this and not c, or an inherited Create would make the ancestor.
                if (m.Construct)
                    m.Construct(*this, params);
                else
                    m.Call(c->Own(handle), params);
                return true;
            }
    return false;
}

// A list of lines: a list of texts; an empty list is not stored.
TStreamValue LinesToStream(const QStringList& lines) {
    TStreamValue v;
    if (lines.isEmpty()) {
        v.Type = TValueType::Null;
        return v;
    }
    v.Type = TValueType::List;
    for (const QString& line : lines)
        v.Items.push_back(TStreamValue::OfText(line));
    return v;
}

QStringList LinesFromStream(const TStreamValue& v) {
    // The Null that LinesToStream gives for no lines is refused here like any other type that is
    // not a list.
    if (v.Type != TValueType::List) throw EConvertError(QStringLiteral("a list of lines expected"));
    QStringList lines;
    for (const TStreamValue& item : v.Items) {
        if (!item.IsText()) throw EConvertError(QStringLiteral("a list of lines expected"));
        lines.append(item.Text);
    }
    return lines;
}

// Takes a real or an integer alike and gives a double.
double LegacyStreamNumber(const TStreamValue& v) {
    double value = 0;
    if (v.IsReal())
        value = v.Real;
    else if (v.IsInteger())
        value = double(v.Integer);
    else
        throw EConvertError(QStringLiteral("a number expected"));
    // The limit holds for both signs and is inclusive: 10000000 passes, 10000001 does not. NaN and
    // infinity are caught first.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e7) throw EConvertError(QStringLiteral("a number out of range"));
    return value;
}

// ---- registries

namespace {

// All shared state of the registries. Lock guards every member, so code that touches one must hold
// it.
struct TReflectionRegistries {
    std::mutex Lock;
    // Held by pointer so that growth of the vector moves no class and the addresses handed out
    // stay good.
    std::vector<std::unique_ptr<TrfClass>> Classes; // registration order
    std::map<QString, QStringList> Enums;           // by lower-case name
    std::map<QString, QString> EnumNames;           // lower-case -> as registered
    TrpRegList Components;
};

TReflectionRegistries& ReflectionRegistries() {
    // Created on first use, so registration works even from static initialisers that run before
    // this file's own; the language makes that first use thread-safe.
    static TReflectionRegistries registries;
    return registries;
}

// The caller must already hold Lock; taking it again here would block, as std::mutex is not
// recursive. The comparison is case-sensitive.
const TrfClass* ReflectionFindByNameLocked(TReflectionRegistries& r, const QString& className) {
    for (const auto& c : r.Classes)
        if (c->ClassName() == className) return c.get();
    return nullptr;
}

} // namespace

// Takes ownership. Callers must go on with the returned pointer, because for a name already
// registered the object passed in is destroyed and the earlier one returned.
const TrfClass* TrfRTTIClassRegistry::RegisterRTTIClass(std::unique_ptr<TrfClass> rtti) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    if (const TrfClass* existing = ReflectionFindByNameLocked(r, rtti->ClassName())) return existing;
    r.Classes.push_back(std::move(rtti));
    return r.Classes.back().get();
}

// Destroys the class, so pointers to it end here, the parent pointers of its descendants included;
// descendants have to go first. An unknown name is ignored.
void TrfRTTIClassRegistry::UnregisterRTTIClass(const QString& className) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    for (auto it = r.Classes.begin(); it != r.Classes.end(); ++it)
        if ((*it)->ClassName() == className) {
            r.Classes.erase(it);
            return;
        }
}

const TrfClass* TrfRTTIClassRegistry::FindRTTIClassByName(const QString& className) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    return ReflectionFindByNameLocked(r, className);
}

// An exact class name wins; otherwise the most derived registered class that accepts the object is
// taken, or null if none does. IsInstance runs under the lock and must not use the registry.
const TrfClass* TrfRTTIClassRegistry::FindRTTIClass(const TrpCommunicator& object) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    if (const TrfClass* exact = ReflectionFindByNameLocked(r, object.ClassName())) return exact;
    const TrfClass* best = nullptr;
    for (const auto& c : r.Classes) {
        if (!c->IsInstance || !c->IsInstance(object)) continue;
        // Makes the result independent of registration order: if TrpCommunicator and TrpRelative
        // both accept the object, TrpRelative replaces TrpCommunicator as best but never the
        // reverse.
        if (!best || c->DescendsFrom(*best)) best = c.get();
    }
    return best;
}

// A snapshot in registration order. The list is the caller's own, but the classes in it still
// belong to the registry.
std::vector<const TrfClass*> TrfRTTIClassRegistry::RegisteredClasses() {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    std::vector<const TrfClass*> classes;
    classes.reserve(r.Classes.size());
    for (const auto& c : r.Classes)
        classes.push_back(c.get());
    return classes;
}

void RegisterEnumTypeInfo(const QString& typeName, std::initializer_list<const char*> valueNames) {
    QStringList names;
    for (const char* name : valueNames)
        names.append(QString::fromLatin1(name));
    RegisterEnumTypeInfo(typeName, names);
}

// A name's position in the list is its ordinal, so the order must match the enumeration.
// Registering a type again replaces its list.
void RegisterEnumTypeInfo(const QString& typeName, const QStringList& valueNames) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    r.Enums[typeName.toLower()] = valueNames;
    r.EnumNames[typeName.toLower()] = typeName;
}

void UnregisterEnumTypeInfo(const QString& typeName) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    r.Enums.erase(typeName.toLower());
    r.EnumNames.erase(typeName.toLower());
}

// Returns a copy, so the caller works on it without the lock. An unknown type gives an empty list,
// which GetEnumValue and GetEnumValueName turn into -1 and an empty string.
QStringList EnumTypeValues(const QString& typeName) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    const auto it = r.Enums.find(typeName.toLower());
    return it == r.Enums.end() ? QStringList() : it->second;
}

QString GetEnumValueName(const QString& typeName, int value) {
    const QStringList names = EnumTypeValues(typeName);
    return value >= 0 && value < names.size() ? names.at(value) : QString();
}

int GetEnumValue(const QString& typeName, const QString& valueName) {
    const QStringList names = EnumTypeValues(typeName);
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(valueName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// ---- by name

namespace {

const TrfClass* ReflectionOf(TrpCommunicator* object) {
    return object ? TrfRTTIClassRegistry::FindRTTIClass(*object) : nullptr;
}

} // namespace

bool HasPublishedProperty(TrpCommunicator* object, const QString& name) {
    const TrfClass* rtti = ReflectionOf(object);
    // The handle starts as the object's TrpCommunicator address. Because it is not null, a dotted
    // name also needs the owned objects on its path to exist, unlike in GetPropRec.
    void* handle = object;
    return rtti && rtti->FindProperty(name, handle, nullptr, true) != nullptr;
}

// Gives 0 for a null object, an unknown property or a value that is no number, so 0 alone does not
// show that the property was read. Fractions are cut off toward zero.
int64_t GetOrdPropertyByName(TrpCommunicator* object, const QString& name) {
    const TrfClass* rtti = ReflectionOf(object);
    TrpVariant value;
    if (!rtti || !rtti->GetPropValue(object, name, value)) return 0;
    try {
        return int64_t(value.AsDouble());
    } catch (const EConvertError&) {
        return 0;
    }
}

QString GetStrPropertyByName(TrpCommunicator* object, const QString& name) {
    const TrfClass* rtti = ReflectionOf(object);
    TrpVariant value;
    if (!rtti || !rtti->GetPropValue(object, name, value)) return QString();
    return value.AsString();
}

// A null object, an unknown or read-only property and a value that does not convert are passed
// over silently, since the result of SetPropValue is dropped.
void SetOrdPropertyByName(TrpCommunicator* object, const QString& name, int64_t value) {
    if (const TrfClass* rtti = ReflectionOf(object)) rtti->SetPropValue(object, name, TrpVariant(value));
}

void SetStrPropertyByName(TrpCommunicator* object, const QString& name, const QString& value) {
    if (const TrfClass* rtti = ReflectionOf(object)) rtti->SetPropValue(object, name, TrpVariant(value));
}

// ---- component registration

void TrpRegList::AddObject(const QString& name, std::unique_ptr<TrpRegComponent> record) {
    // Names and records are parallel lists: index i in one belongs to index i in the other, so
    // both change together and before OnChange is told.
    FNames.append(name);
    FRecords.push_back(std::move(record));
    if (OnChange) OnChange();
}

// The index must be valid; callers here check IndexOf for -1 first.
void TrpRegList::Delete(int index) {
    FNames.removeAt(index);
    FRecords.erase(FRecords.begin() + index);
    if (OnChange) OnChange();
}

int TrpRegList::IndexOf(const QString& name) const {
    return int(FNames.indexOf(name));
}

void RegisterComponentClass(const QString& className, const QString& groupName, int position, int number,
                            const QString& extraText, int extraNumber,
                            std::function<std::unique_ptr<TrpCommunicator>(TrpOwner*)> create) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    const int existing = r.Components.IndexOf(className);
    // A class registered again is replaced and moves to the end of the list. OnChange then fires
    // twice, for the removal and the addition, both times under the lock.
    if (existing >= 0) r.Components.Delete(existing);
    auto record = std::make_unique<TrpRegComponent>();
    record->ExtraNumber = extraNumber;
    record->ClassName = className;
    record->Position = position;
    record->GroupName = groupName;
    record->ExtraText = extraText;
    record->Number = number;
    record->Create = std::move(create);
    r.Components.AddObject(className, std::move(record));
}

void UnregisterComponentClass(const QString& className) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    const int existing = r.Components.IndexOf(className);
    if (existing >= 0) r.Components.Delete(existing);
}

// Lends the list to f for the length of the call. The lock is held throughout, so f must not call
// the registry functions, and must not keep the reference for later.
void WithRegisteredComponents(const std::function<void(TrpRegList&)>& f) {
    TReflectionRegistries& r = ReflectionRegistries();
    std::lock_guard lock(r.Lock);
    f(r.Components);
}

// ---- the base's reflection

namespace {

// The hook of the class or of its nearest ancestor that has one.
template <class F> F FirstHook(const TrfClass& rtti, F TrfClass::*hook) {
    // Hooks are inherited: the nearest class that sets one decides, and null means that no class
    // up to the root has it.
    for (const TrfClass* c = &rtti; c; c = c->Parent())
        if (c->*hook) return c->*hook;
    return nullptr;
}

} // namespace

// Always throws, so code after a call to it is not reached. A null source is named "nil" in the
// message.
void RefuseAssign(const TrpCommunicator* source, const TrpCommunicator& target) {
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(source ? source->ClassName() : QStringLiteral("nil"), target.ClassName()));
}

// Registers the two base classes and the common enum types. The order matters for the classes:
// TrpRelative needs the registered TrpCommunicator as its parent.
void RegisterReportBaseReflection() {
    using namespace TrfRTTIClassRegistry;
    auto communicator =
        MakeCommunicatorRTTI<TrpCommunicator>(QStringLiteral("TrpCommunicator"), nullptr, false);
    TrfTable<TrpCommunicator>(*communicator)
        .Prop(
            QStringLiteral("Name"), rtString, [](const TrpCommunicator& c) { return TrpVariant(c.Name()); },
            nullptr)
        .NotStored()
        .Prop(
            QStringLiteral("UserName"), rtString,
            [](const TrpCommunicator& c) { return TrpVariant(c.UserName()); },
            [](TrpCommunicator& c, const TrpVariant& v) { c.SetUserName(v.AsString()); })
        .NotStored();
    TrfTable<TrpCommunicator>(*communicator)
        .Method(QStringLiteral("ClassName"), {TrfParam(QStringLiteral("Result"), rtString)},
                [](TrpCommunicator& c, TrpParamList& params) { params.SetResult(TrpVariant(c.ClassName())); })
        // A new object of the class asked, handed at once to the owner that frees it (a band for
        // a component, a report for a band or a group): none is left without one.
        .Constructor(QStringLiteral("Create"),
                     {TrfParam(QStringLiteral("Owner"), rtClass, QStringLiteral("TComponent")),
                      TrfParam(QStringLiteral("Result"), rtClass)},
                     [](const TrfClass& made, TrpParamList& params) {
                         const auto adopt = FirstHook(made, &TrfClass::AdoptMade);
                         // Create must be set on the class asked itself, while the adopting hook
                         // may come from an ancestor. Both are checked before anything is made.
                         if (!made.Create || !adopt)
                             throw EConvertError(QStringLiteral("A %1 is not made by name").arg(made.ClassName()));
                         TrpCommunicator* owner = params.Object<TrpCommunicator>(QStringLiteral("Owner"));
                         if (!owner)
                             throw EConvertError(QStringLiteral("A %1 is made by name only for an owner").arg(made.ClassName()));
                         std::unique_ptr<TrpCommunicator> object = made.Create(owner->Owner());
                         // Until adoption succeeds the unique_ptr still owns the object, so an
                         // exception from the hook destroys it. Only afterwards is it released,
                         // and the result is a plain pointer.
                         adopt(*object, *owner);
                         params.SetResultObject(object.release());
                     })
        // Only an object its holder forgets as it goes (a band's component, a report's band or
        // group), and not while its report prints.
        .Method(QStringLiteral("Free"), {},
                [](TrpCommunicator& c, TrpParamList&) {
                    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(c);
                    const auto refusal = rtti ? FirstHook(*rtti, &TrfClass::FreeRefusal) : nullptr;
                    // The hook answers with the reason for refusing, and an empty text is consent.
                    // Without a hook the object is refused.
                    const QString why = refusal ? refusal(c) : QStringLiteral("A %1 is not freed by name").arg(c.ClassName());
                    if (!why.isEmpty()) throw EConvertError(why);
                    // Ends the life of the object the method was called on, so nothing may use c
                    // or the caller's handle afterwards.
                    delete &c;
                })
        .Method(QStringLiteral("Assign"), {TrfParam(QStringLiteral("Source"), rtClass, QStringLiteral("TPersistent"))},
                [](TrpCommunicator& c, TrpParamList& params) {
                    TrpCommunicator* source = params.Object<TrpCommunicator>(QStringLiteral("Source"));
                    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(c);
                    const auto assign = rtti ? FirstHook(*rtti, &TrfClass::AssignFrom) : nullptr;
                    // RefuseAssign throws, so past this line both source and assign are known to
                    // be set.
                    if (!source || !assign) RefuseAssign(source, c);
                    assign(c, *source);
                });
    // The returned pointer is used as the parent below, because on a repeated registration the
    // object built above is dropped for the earlier one.
    const TrfClass* base = RegisterRTTIClass(std::move(communicator));

    using R = TrpRelative;
    auto relative = MakeCommunicatorRTTI<R>(QStringLiteral("TrpRelative"), base, false);
    TrfTable<R>(*relative)
        .Prop(
            QStringLiteral("AllChildCount"), rtInteger, [](const R& r) { return TrpVariant(r.GetAllChildCount()); },
            nullptr)
        .ByName()
        .Prop(
            QStringLiteral("ChildCount"), rtInteger, [](const R& r) { return TrpVariant(r.ChildCount()); }, nullptr)
        .ByName()
        .Prop(
            QStringLiteral("ChildType"), rtInteger, [](const R& r) { return TrpVariant(r.ChildType()); },
            [](R& r, const TrpVariant& v) { r.SetChildType(int(v.AsDouble())); })
        .ByName()
        .Prop(
            QStringLiteral("FreeingChildren"), rtBoolean, [](const R& r) { return TrpVariant(r.FreeingChildren()); },
            nullptr)
        .ByName()
        .Prop(QStringLiteral("Index"), rtInteger, [](const R& r) { return TrpVariant(r.Index()); }, nullptr)
        .ByName()
        .Prop(
            QStringLiteral("OrderedChildren"), rtBoolean, [](const R& r) { return TrpVariant(r.OrderedChildren()); },
            nullptr)
        .ByName()
        .Prop(
            QStringLiteral("Position"), rtInteger, [](const R& r) { return TrpVariant(r.Position()); },
            [](R& r, const TrpVariant& v) { r.SetPosition(int(v.AsDouble())); })
        .ByName()
        // Another parent takes the object over. An object without a parent belongs to whoever
        // made it, and one without would belong to no one: by name an object only moves from
        // one parent to another (a parent that refuses it leaves it where it was).
        .Object(
            QStringLiteral("Parent"), QStringLiteral("TrpRelative"), [](const R& r) -> TrpCommunicator* { return r.Parent(); },
            [](R& r, TrpCommunicator* c) {
                auto* parent = dynamic_cast<TrpRelative*>(c);
                // The cast gives null for a null argument as well as for an object of another
                // kind, so clearing the parent is refused here too.
                if (!parent) throw EConvertError(QStringLiteral("The parent must be a report object"));
                if (!r.Parent()) throw EConvertError(QStringLiteral("An object its maker owns is not given away by name"));
                r.SetParent(parent);
                // SetParent reports no result, so a refusal is seen by asking for the parent
                // again.
                if (r.Parent() != parent) throw EConvertError(QStringLiteral("The parent refused the object"));
            });
    RegisterRTTIClass(std::move(relative));

    RegisterEnumTypeInfo(QStringLiteral("Boolean"), {QStringLiteral("False"), QStringLiteral("True")});
    RegisterEnumTypeInfo(
        QStringLiteral("TAlignment"),
        {QStringLiteral("taLeftJustify"), QStringLiteral("taRightJustify"), QStringLiteral("taCenter")});
    RegisterEnumTypeInfo(
        QStringLiteral("TrpRangeBeginType"),
        {QStringLiteral("rbFirstRecord"), QStringLiteral("rbLastRecord"), QStringLiteral("rbCurrentRecord")});
    RegisterEnumTypeInfo(QStringLiteral("TrpRangeEndType"),
                         {QStringLiteral("reFirstRecord"), QStringLiteral("reLastRecord"),
                          QStringLiteral("reCurrentRecord"), QStringLiteral("reCount")});
    RegisterEnumTypeInfo(QStringLiteral("TrpSortOrderType"),
                         {QStringLiteral("soAscending"), QStringLiteral("soDescending")});
    QStringList dataTypes;
    // The names are gathered in the order of the enumeration, so the ordinal of each is its
    // distance from dtBoolean.
    for (int t = dtBoolean; t <= dtLargeInt; ++t)
        dataTypes.append(DataTypeName(TrpDataType(t)));
    RegisterEnumTypeInfo(QStringLiteral("TrpDataType"), dataTypes);
}
