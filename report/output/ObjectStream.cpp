/*
 * Turns report objects into trees of named, typed values for a component stream and builds objects
 * back from such trees. Writing walks the reflection classes to gather properties and children
 * into a TStreamObject, which TComponentWriter then stores. Reading finds each class by name,
 * checks its place against a registry of permitted parents, sets the properties and only then
 * attaches the children. The registry is shared by the whole process behind a mutex and starts
 * empty, so places must be registered before ObjectFromStream can build anything. Refusals made
 * here are thrown as EComponentStreamError.
 */
#include "ObjectStream.h"

#include "DrawCommand.h"
#include "Page.h"
#include "Reflection.h"

#include "Cp1252.h"
#include "DateTime.h"

#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace {

struct TStreamPlaces {
    std::mutex Lock;
    std::map<QString, std::set<QString>> Parents; // class -> the classes it may stand under ("" top)
};

TStreamPlaces& StreamPlaces() {
    // A function-local static is built on first use, so a registration that runs while another
    // source file's statics are being initialised still finds a constructed map.
    static TStreamPlaces places;
    return places;
}

} // namespace

// Whether a class may stand under an object described by parent (or at the top, null).
bool StreamPlaceAllowed(const QString& className, const TrfClass* parent) {
    TStreamPlaces& places = StreamPlaces();
    std::lock_guard lock(places.Lock);
    const auto it = places.Parents.find(className);
    // A class without a registered place is refused everywhere, even at the top.
    if (it == places.Parents.end()) return false;
    if (!parent) return it->second.count(QString()) > 0;
    // The parent's ancestors count too, so a place registered under a base class also holds under
    // the classes derived from it. The child gets no such treatment: its exact name must be
    // registered.
    for (const TrfClass* c = parent; c; c = c->Parent())
        if (it->second.count(c->ClassName())) return true;
    return false;
}

namespace {

// Does not return, so callers need no else branch: a pointer tested before the call is known to be
// non-null after it.
[[noreturn]] void StreamRefuse(const QString& message) {
    throw EComponentStreamError(message);
}

// The stream type follows the property's declared type, not what the variant happens to hold.
// PropertyValueOfStream is the way back and must accept what is produced here.
TStreamValue StreamValueOfProperty(const TrfProperty& p, const TrpVariant& v) {
    switch (p.DataType) {
    case rtInteger:
    case rtChar:
        return TStreamValue::OfInteger(int64_t(v.AsDouble()));
    case rtBoolean:
        return TStreamValue::OfBoolean(v.AsBoolean());
    case rtEnum: {
        const QString name = GetEnumValueName(p.TypeName, int(v.AsDouble()));
        // An ordinal without a name is written as a number, which PropertyValueOfStream also takes
        // for an enum.
        if (name.isEmpty()) return TStreamValue::OfInteger(int64_t(v.AsDouble()));
        return TStreamValue::OfIdent(name.toLatin1());
    }
    case rtSingle: {
        TStreamValue s;
        s.Type = TValueType::Single;
        // Narrowed to float first, so the tree holds the value that single precision can keep: 0.1
        // becomes about 0.10000000149.
        s.Real = double(float(v.AsDouble()));
        return s;
    }
    case rtCurrency: {
        TStreamValue s;
        s.Type = TValueType::Currency;
        // Currency travels as a whole number of ten-thousandths: 12.34 becomes 123400, and reading
        // divides by the same 10000. Rounding keeps a product that falls just below a whole number
        // from losing a unit.
        s.Integer = std::llround(v.AsDouble() * 10000.0);
        return s;
    }
    case rtDateTime:
    case rtDate:
    case rtTime: {
        TStreamValue s;
        s.Type = TValueType::Date;
        s.Real = v.AsDateTime();
        return s;
    }
    case rtDouble:
    case rtExtended:
        return TStreamValue::OfReal(v.AsDouble());
    default:
        return TStreamValue::OfText(v.AsString());
    }
}

// The value a stream holds for a property, as the property's type; EConvertError when the
// stream's type is wrong for it.
TrpVariant PropertyValueOfStream(const TrfProperty& p, const TStreamValue& s) {
    // Declared to return a variant although it only throws, so that each case can end with "return
    // wrong()".
    const auto wrong = [&]() -> TrpVariant {
        throw EConvertError(QStringLiteral("a value of type %1 for a property of type %2")
                                .arg(ValueTypeName(int(s.Type)))
                                .arg(int(p.DataType)));
    };
    switch (p.DataType) {
    case rtInteger:
    case rtChar:
        if (s.IsInteger()) return TrpVariant(s.Integer);
        // A real is cut toward zero, 2.9 to 2 and -2.9 to -2. Infinity and NaN become 0, because
        // converting them to an integer is undefined.
        if (s.IsReal()) return TrpVariant(int64_t(std::trunc(std::isfinite(s.Real) ? s.Real : 0)));
        return wrong();
    case rtBoolean:
        if (s.Type == TValueType::True || s.Type == TValueType::False)
            return TrpVariant(s.Type == TValueType::True);
        return wrong();
    case rtEnum:
        if (s.Type == TValueType::Ident) {
            const int ordinal = GetEnumValue(p.TypeName, QString::fromLatin1(s.Bytes));
            if (ordinal < 0)
                throw EConvertError(
                    QStringLiteral("\"%1\" is no value of %2").arg(QString::fromLatin1(s.Bytes), p.TypeName));
            return TrpVariant(int64_t(ordinal));
        }
        if (s.IsInteger()) return TrpVariant(s.Integer);
        return wrong();
    case rtString:
        if (s.IsText()) return TrpVariant(s.Text);
        return wrong();
    case rtCurrency:
        // Only a value of type Currency is scaled; a plain real or integer already counts whole
        // units. Currency 123400 gives 12.34, while the integer 12 gives 12.
        if (s.Type == TValueType::Currency) return TrpVariant::OfCurrency(double(s.Integer) / 10000.0);
        if (s.IsReal() || s.IsInteger())
            return TrpVariant::OfCurrency(s.IsReal() ? s.Real : double(s.Integer));
        return wrong();
    case rtSingle:
    case rtDouble:
    case rtExtended:
    case rtDateTime:
    case rtDate:
    case rtTime:
        if (s.IsReal()) return TrpVariant(s.Real);
        if (s.IsInteger()) return TrpVariant(double(s.Integer));
        return wrong();
    default:
        return wrong();
    }
}

} // namespace

// Appends the stored properties of one object to out, in the order of AllProperties. The
// properties of an owned object join the same flat list under a dotted prefix: a Size inside an
// owned Font would be named "Font.Size".
void StreamPropertiesOf(const TrfClass& rtti, void* handle, const QByteArray& prefix,
                        std::vector<TStreamProperty>& out) {
    for (const TrfProperty* p : rtti.AllProperties()) {
        if (!p->Stored) continue;
        const QByteArray name = prefix + p->Name.toLatin1();
        // Finds the class whose own list holds this very property, compared by address, because
        // the accessors below are called with what that class's Own makes of the handle. Without a
        // match rtti itself is used.
        const TrfClass* declaring = &rtti;
        for (const TrfClass* c = &rtti; c; c = c->Parent())
            for (const TrfProperty& own : c->Properties)
                if (&own == p) declaring = c;
        void* own = declaring->Own(handle);
        if (p->Owned) {
            // An owned object has no value of its own in the list, only its properties; when it is
            // null, nothing is added.
            if (void* owned = p->Object(own)) StreamPropertiesOf(*p->Owned, owned, name + '.', out);
            continue;
        }
        // A custom writer goes before Get and skips the comparison with the default; it leaves the
        // property out by returning a Null value.
        if (p->StreamOut) {
            TStreamValue value = p->StreamOut(own);
            if (value.Type != TValueType::Null) out.push_back({name, std::move(value)});
            continue;
        }
        if (!p->Get) continue;
        const TrpVariant value = p->Get(own);
        // A value equal to its default is left out, and reading then leaves that property as the
        // new object has it. Both sides are converted first, so a default given as another variant
        // type can still match. When a conversion fails, the value is written.
        if (!p->Default.IsUnassigned()) {
            try {
                if (ConvertToPropertyType(*p, p->Default) == ConvertToPropertyType(*p, value)) continue;
            } catch (const EConvertError&) {
            }
        }
        out.push_back({name, StreamValueOfProperty(*p, value)});
    }
}

void ApplyStreamProperty(const TrfClass& rtti, void* handle, const TStreamProperty& sp) {
    const TrfClass* declaring = nullptr;
    void* target = handle;
    const QString name = QString::fromLatin1(sp.Name);
    const TrfProperty* p = rtti.FindProperty(name, target, &declaring);
    // An owned object cannot be set as a whole, only through its dotted properties, and a property
    // with neither StreamIn nor Set cannot be written. Both are reported like a name that was not
    // found.
    if (!p || p->Owned || (!p->StreamIn && !p->Set))
        StreamRefuse(QStringLiteral("Unknown property \"%1\" of %2").arg(name, rtti.ClassName()));
    try {
        // StreamIn receives the stream's value untouched; Set receives it after two steps, first
        // to a variant that fits the declared type, then through ConvertToPropertyType.
        if (p->StreamIn)
            p->StreamIn(declaring->Own(target), sp.Value);
        else
            p->Set(declaring->Own(target), ConvertToPropertyType(*p, PropertyValueOfStream(*p, sp.Value)));
    } catch (const EConvertError& e) {
        // Only conversion errors are reworded, to add the property and the class; other exceptions
        // pass through unchanged.
        StreamRefuse(QStringLiteral("Wrong value for the property \"%1\" of %2: %3")
                         .arg(name, rtti.ClassName(), e.Message()));
    }
}

namespace {

// An object and its children as the stream holds them. The children's classes must have their
// own reflection (they are made by name when read); the top one, with nearestClass, may be
// described by an ancestor's (a report is made by its owner and read into).
TStreamObject StreamObjectAt(const TrpRelative& object, int depth, bool nearestClass = false) {
    // Depth starts at 0, so levels 0 to MaxNesting - 1 are accepted. The limit is the reader's
    // own, which makes a tree that is too deep fail when it is written.
    if (depth >= TComponentReader::MaxNesting)
        StreamRefuse(
            QStringLiteral("Objects nested deeper than %1 levels").arg(TComponentReader::MaxNesting));
    // ReflectionHandle is given a non-const object; StreamPropertiesOf then calls only the getters
    // on it, not the setters.
    auto& mutableObject = const_cast<TrpRelative&>(object);
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(object);
    if (!rtti || (!nearestClass && rtti->ClassName() != object.ClassName()))
        StreamRefuse(QStringLiteral("The class %1 cannot be stored").arg(object.ClassName()));
    TStreamObject tree;
    tree.ClassName = object.ClassName().toLatin1();
    tree.Name = Cp1252::Encode(object.Name());
    StreamPropertiesOf(*rtti, ReflectionHandle(mutableObject), QByteArray(), tree.Properties);
    // The nearest class up the chain with a StreamChildren hook decides which children are stored
    // and in what order. Without a hook they are all stored by index.
    const TrfClass* holder = rtti;
    while (holder && !holder->StreamChildren)
        holder = holder->Parent();
    if (holder) {
        for (const TrpRelative* child : holder->StreamChildren(object))
            tree.Children.push_back(StreamObjectAt(*child, depth + 1));
    } else {
        for (int i = 0; i < object.ChildCount(); ++i)
            tree.Children.push_back(StreamObjectAt(*object.GetChild(i), depth + 1));
    }
    return tree;
}

// Declared ahead because the two functions call each other: building an object adopts its
// children, and adopting builds each child.
std::unique_ptr<TrpRelative> ObjectFromStreamAt(const TStreamObject& tree, const TrfClass* parent,
                                                const QString& topClass);

// The children of a tree made (each in its place under rtti) and given to the object.
void AdoptStreamChildren(const TStreamObject& tree, const TrfClass& rtti, TrpRelative& object,
                         const QString& topClass) {
    const QString className = QString::fromLatin1(tree.ClassName);
    // Like StreamChildren on writing, the nearest AdoptChild up the chain is used, here for all
    // the children; without one they are attached through SetParent.
    const TrfClass* adopter = &rtti;
    while (adopter && !adopter->AdoptChild)
        adopter = adopter->Parent();
    for (const TStreamObject& child : tree.Children) {
        std::unique_ptr<TrpRelative> made = ObjectFromStreamAt(child, &rtti, topClass);
        if (adopter) {
            try {
                adopter->AdoptChild(object, std::move(made));
            } catch (const EConvertError& e) {
                StreamRefuse(QStringLiteral("A %1 refused its %2: %3")
                                 .arg(className, QString::fromLatin1(child.ClassName), e.Message()));
            }
            continue;
        }
        // From here no smart pointer guards the child. Once SetParent has attached it, it belongs
        // to the parent; both failure paths below must delete it themselves.
        TrpRelative* raw = made.release();
        try {
            raw->SetParent(&object);
        } catch (const EOndaError& e) {
            delete raw;
            StreamRefuse(QStringLiteral("A %1 refused its %2: %3")
                             .arg(className, QString::fromLatin1(child.ClassName), e.Message()));
        }
        // Catches a SetParent that returned without an exception but did not attach the child
        // here.
        if (raw->Parent() != &object) {
            delete raw;
            StreamRefuse(
                QStringLiteral("A %1 refused its %2").arg(className, QString::fromLatin1(child.ClassName)));
        }
    }
}

// Builds one object with its subtree. Class, place, expected type and number of children are
// checked before the object is created; if a later step throws, the unique_ptr destroys what was
// built so far.
std::unique_ptr<TrpRelative> ObjectFromStreamAt(const TStreamObject& tree, const TrfClass* parent,
                                                const QString& topClass) {
    const QString className = QString::fromLatin1(tree.ClassName);
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClassByName(className);
    if (!rtti || !rtti->Create) StreamRefuse(QStringLiteral("Unknown class %1").arg(className));
    if (!StreamPlaceAllowed(className, parent))
        StreamRefuse(
            parent ? QStringLiteral("The class %1 cannot stand in a %2").arg(className, parent->ClassName())
                   : QStringLiteral("The class %1 cannot start a record").arg(className));
    // Only the outermost object is held to topClass: the name is passed down, but parent is not
    // null there. Classes derived from topClass are accepted.
    if (!parent && !topClass.isEmpty()) {
        const TrfClass* wanted = TrfRTTIClassRegistry::FindRTTIClassByName(topClass);
        if (!wanted || !rtti->DescendsFrom(*wanted))
            StreamRefuse(QStringLiteral("A %1 where a %2 was expected").arg(className, topClass));
    }
    if (tree.Children.size() > size_t(MaxStreamChildren))
        StreamRefuse(QStringLiteral("More than %1 objects in a %2").arg(MaxStreamChildren).arg(className));
    std::unique_ptr<TrpCommunicator> made = rtti->Create(nullptr);
    // Create returns a more general type, so made keeps ownership until the cast has succeeded.
    // Then object takes the same pointer and made lets go, with nothing between the two that can
    // throw.
    auto* relative = dynamic_cast<TrpRelative*>(made.get());
    if (!relative) StreamRefuse(QStringLiteral("The class %1 cannot be read").arg(className));
    std::unique_ptr<TrpRelative> object(relative);
    made.release();
    // Properties come before children, so that AdoptChild or SetParent meets a parent that already
    // has its values.
    for (const TStreamProperty& p : tree.Properties)
        ApplyStreamProperty(*rtti, ReflectionHandle(*object), p);
    AdoptStreamChildren(tree, *rtti, *object, topClass);
    return object;
}

} // namespace

void RegisterStreamPlace(const QString& className, const QString& parentClassName) {
    TStreamPlaces& places = StreamPlaces();
    std::lock_guard lock(places.Lock);
    // Calls for the same class add up to a set of permitted parents; repeating a pair changes
    // nothing.
    places.Parents[className].insert(parentClassName);
}

// Strict form: even the outermost class needs its own reflection, since ObjectFromStream has to
// create it by name.
TStreamObject StreamObjectOf(const TrpRelative& object) {
    return StreamObjectAt(object, 0);
}

std::unique_ptr<TrpRelative> ObjectFromStream(const TStreamObject& tree, const QString& topClass) {
    return ObjectFromStreamAt(tree, nullptr, topClass);
}

void WritePageRecord(TStream& stream, const TrpPage& page) {
    TComponentWriter(stream).WriteRecord(StreamObjectOf(page));
}

QByteArray PageRecordBytes(const TrpPage& page) {
    TMemoryStream stream;
    WritePageRecord(stream, page);
    return stream.Bytes();
}

// The outermost object may be described by an ancestor's reflection here, but the record still
// carries its real class name, which ReadObjectFromStream compares with its target. The children
// stay under the strict rule.
void WriteObjectToStream(TStream& stream, const TrpRelative& object) {
    TComponentWriter(stream).WriteRecord(StreamObjectAt(object, 0, true));
}

// Fills an object that already exists, so no place at the top is needed for it. The class name
// must match exactly, not merely descend. What was applied before an exception stays in the
// object.
void ReadObjectFromStream(TComponentReader& reader, TrpRelative& object) {
    const TStreamObject tree = reader.ReadRecord();
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(object);
    if (!rtti) StreamRefuse(QStringLiteral("The class %1 cannot be read").arg(object.ClassName()));
    if (QString::fromLatin1(tree.ClassName) != object.ClassName())
        StreamRefuse(QStringLiteral("A %1 where a %2 was expected")
                         .arg(QString::fromLatin1(tree.ClassName), object.ClassName()));
    if (tree.Children.size() > size_t(MaxStreamChildren))
        StreamRefuse(
            QStringLiteral("More than %1 objects in a %2").arg(MaxStreamChildren).arg(object.ClassName()));
    // Clears the reading flag when an exception leaves the function part way.
    struct TReading {
        TrpRelative& Object;
        ~TReading() { Object.SetReading(false); }
    } reading{object};
    object.SetReading(true);
    for (const TStreamProperty& p : tree.Properties)
        ApplyStreamProperty(*rtti, ReflectionHandle(object), p);
    AdoptStreamChildren(tree, *rtti, object, QString());
    // Cleared before Loaded, so that Loaded runs on an object no longer marked as reading; the
    // guard's second clearing changes nothing.
    object.SetReading(false);
    object.Loaded();
}

std::unique_ptr<TrpPage> ReadPageRecord(TComponentReader& reader) {
    const TStreamObject tree = reader.ReadRecord();
    std::unique_ptr<TrpRelative> object = ObjectFromStream(tree, QStringLiteral("TrpPage"));
    // The descent from TrpPage was already checked through reflection; the cast confirms the C++
    // type. Ownership moves only afterwards, so a refusal still destroys the object.
    auto* page = dynamic_cast<TrpPage*>(object.get());
    if (!page) StreamRefuse(QStringLiteral("The record holds no page"));
    object.release();
    return std::unique_ptr<TrpPage>(page);
}
