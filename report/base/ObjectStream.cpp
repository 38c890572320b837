/*
 * Turns trees of engine objects into component stream records and back, driven by the reflection
 * tables. A class's table is flattened once into a TStreamPlan, whose leaves give both directions
 * the names, the order and the way to the object that holds a value. Writing walks the leaves,
 * drops values equal to their defaults, then goes on to the children. Reading works from a parsed
 * TStreamObject: the class of an object to be made is checked against the registered places, the
 * object is made, its properties are applied, and then its children are made and attached. The
 * table of places is shared behind a lock and must be filled through RegisterStreamPlace before
 * objects can be made from a stream.
 */
#include "ObjectStream.h"

#include "Reflection.h"
#include "Relative.h"

#include "Cp1252.h"
#include "DateTime.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace {

// Lock guards Parents, which RegisterStreamPlace fills and StreamPlaceAllowed reads, possibly from
// different threads.
struct TStreamPlaces {
    std::mutex Lock;
    std::map<QString, std::set<QString>> Parents; // class -> the classes it may stand under ("" top)
};

// The table is a local static, so it is constructed at the first call, even when that call comes
// from another file's static initialisation.
TStreamPlaces& StreamPlaces() {
    static TStreamPlaces places;
    return places;
}

} // namespace

// The class itself is looked up by its exact name, so a descendant of a registered class needs a
// registration of its own. Ancestors count on the parent's side alone.
bool StreamPlaceAllowed(const QString& className, const TrfClass* parent) {
    TStreamPlaces& places = StreamPlaces();
    std::lock_guard lock(places.Lock);
    const auto it = places.Parents.find(className);
    if (it == places.Parents.end()) return false;
    if (!parent) return it->second.count(QString()) > 0;
    // Walks from the parent's class up to its root: a class registered under B may also stand in a
    // C that descends from B.
    for (const TrfClass* c = parent; c; c = c->Parent())
        if (it->second.count(c->ClassName())) return true;
    return false;
}

namespace {

// Being noreturn, it lets callers use a pointer or reference after their check without a further
// branch.
[[noreturn]] void StreamRefuse(const QString& message) {
    throw EComponentStreamError(message);
}

// A variant by its kind: an empty one as nil, numbers in the stream's type of their kind.
TStreamValue StreamValueOfVariant(const TrpVariant& v) {
    // For a variant there is no declared type to go by, so the kind is kept in the stream's type;
    // the rtVariant case of PropertyValueOfStream turns it back.
    TStreamValue s;
    switch (v.Kind()) {
    case TrpVariantKind::Unassigned:
    case TrpVariantKind::Null:
        s.Type = TValueType::Nil;
        return s;
    case TrpVariantKind::Boolean:
        return TStreamValue::OfBoolean(v.AsBoolean());
    case TrpVariantKind::Single:
        s.Type = TValueType::Single;
        s.Real = v.AsDouble();
        return s;
    case TrpVariantKind::Double:
        return TStreamValue::OfReal(v.AsDouble());
    case TrpVariantKind::Currency:
        s.Type = TValueType::Currency;
        // Currency travels as a whole number of ten-thousandths: 12.34 is stored as 123400.
        // Rounding, not truncating, keeps a product that falls just below the whole number from
        // losing a unit.
        s.Integer = std::llround(v.AsDouble() * 10000.0);
        return s;
    case TrpVariantKind::Date:
        s.Type = TValueType::Date;
        s.Real = v.AsDouble();
        return s;
    case TrpVariantKind::String:
        return TStreamValue::OfText(v.AsString());
    default:
        return TStreamValue::OfInteger(int64_t(v.AsDouble()));
    }
}

// The property's declared type chooses the stream's type, whatever kind the getter returned; only
// rtVariant goes by the value. PropertyValueOfStream is the way back, so a type added here needs
// its case there.
TStreamValue StreamValueOfProperty(const TrfProperty& p, const TrpVariant& v) {
    switch (p.DataType) {
    case rtVariant:
        return StreamValueOfVariant(v);
    case rtInteger:
    case rtChar:
        return TStreamValue::OfInteger(int64_t(v.AsDouble()));
    case rtBoolean:
        return TStreamValue::OfBoolean(v.AsBoolean());
    case rtEnum: {
        const QString name = GetEnumValueName(p.TypeName, int(v.AsDouble()));
        // An ordinal without a name is written as a number, which PropertyValueOfStream also
        // accepts for an enumeration.
        if (name.isEmpty()) return TStreamValue::OfInteger(int64_t(v.AsDouble()));
        return TStreamValue::OfIdent(name.toLatin1());
    }
    case rtSingle: {
        TStreamValue s;
        s.Type = TValueType::Single;
        // The detour through float gives the value that single precision can hold: 0.1 becomes
        // about 0.100000001.
        s.Real = double(float(v.AsDouble()));
        return s;
    }
    case rtCurrency: {
        TStreamValue s;
        s.Type = TValueType::Currency;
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

// The integer part of a real; EConvertError for one that no integer holds.
int64_t StreamIntegerPart(double real) {
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double whole = std::trunc(real);
    // The bounds lie just inside the range of int64_t (about 9.22e18), so the cast below is
    // defined; isfinite catches NaN, which would pass both comparisons, and the infinities.
    if (!std::isfinite(whole) || whole < -9.0e18 || whole > 9.0e18)
        throw EConvertError(QStringLiteral("%1 is not an integer").arg(real));
    return int64_t(whole);
}

// The value a stream holds for a property, as the property's type; EConvertError when the
// stream's type is wrong for it.
TrpVariant PropertyValueOfStream(const TrfProperty& p, const TStreamValue& s) {
    // Throws in every case. The return type is there so that a case can end with "return wrong()".
    const auto wrong = [&]() -> TrpVariant {
        throw EConvertError(QStringLiteral("a value of type %1 for a property of type %2")
                                .arg(ValueTypeName(int(s.Type)))
                                .arg(int(p.DataType)));
    };
    switch (p.DataType) {
    case rtInteger:
    case rtChar:
        if (s.IsInteger()) return TrpVariant(s.Integer);
        if (s.IsReal()) return TrpVariant(StreamIntegerPart(s.Real));
        return wrong();
    // Numbers are not taken for booleans: an integer 1 is refused here.
    case rtBoolean:
        if (s.Type == TValueType::True || s.Type == TValueType::False)
            return TrpVariant(s.Type == TValueType::True);
        return wrong();
    case rtEnum:
        if (s.Type == TValueType::Ident) {
            // A negative ordinal means that the type has no such name.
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
        // This test comes first because the Integer of a Currency value counts ten-thousandths:
        // 123400 gives 12.34. In the line below a plain integer is the amount itself, so 12 gives
        // 12.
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
    // The stream's type decides the variant's kind. Single, Currency and Date have their own cases
    // so that they come back as the kinds StreamValueOfVariant wrote, and not as plain numbers.
    case rtVariant:
        switch (s.Type) {
        case TValueType::Nil:
            return TrpVariant();
        case TValueType::True:
        case TValueType::False:
            return TrpVariant(s.Type == TValueType::True);
        case TValueType::Single:
            return TrpVariant::OfSingle(float(s.Real));
        case TValueType::Currency:
            return TrpVariant::OfCurrency(double(s.Integer) / 10000.0);
        case TValueType::Date:
            return TrpVariant::OfDate(s.Real);
        default:
            if (s.IsInteger()) return TrpVariant(s.Integer);
            if (s.IsReal()) return TrpVariant(s.Real);
            if (s.IsText()) return TrpVariant(s.Text);
            return wrong();
        }
    default:
        return wrong();
    }
}

// A value the stream holds, as the class's table gives it: the property, the class that declares
// it, its name in the stream ("Font.Color" for a property of an owned object) and the owned
// objects on the way to it.
struct TStreamLeaf {
    QByteArray Name;
    const TrfProperty* Property = nullptr;
    // Its Own turns a handle to the whole object into the one this property's accessors expect.
    const TrfClass* Declaring = nullptr;
    std::vector<std::pair<const TrfProperty*, const TrfClass*>> Path; // outermost first
    // False when the property, or an owned object on the way to it, is not stored. The leaf stays
    // in the plan all the same, so such a value is still accepted when read.
    bool Stored = true;
    // False also when the table's default does not convert to the property's type; the value is
    // then written without a comparison.
    bool HasDefault = false;
    TrpVariant Default; // converted to the property's type
};

// A class's values in stream order: made once a class, on first use.
struct TStreamPlan {
    std::vector<TStreamLeaf> Leaves;
    // The leaf of a name, looked for from the leaf after the one found before (a record holds
    // its values in this order); -1 when there is none.
    int Find(const QByteArray& name, size_t& from) const {
        // The search goes once round the list: with 5 leaves and from at 3 it tries 3, 4, 0, 1, 2.
        // Values in plan order are thus found at the first try, and values out of order are still
        // found. After the last leaf from equals count, which the remainder takes back to 0; a
        // miss leaves from as it was.
        const size_t count = Leaves.size();
        for (size_t k = 0; k < count; ++k) {
            const size_t at = (from + k) % count;
            if (Leaves[at].Name == name) {
                from = at + 1;
                return int(at);
            }
        }
        return -1;
    }
};

// Calls itself for owned objects, carrying down the name prefix, the path and whether everything
// above is stored.
void AddStreamLeaves(const TrfClass& rtti, const QByteArray& prefix,
                     const std::vector<std::pair<const TrfProperty*, const TrfClass*>>& path, bool stored,
                     TStreamPlan& plan) {
    for (const TrfProperty* p : rtti.AllProperties()) {
        // Such properties get no leaf, so they are not written, and ApplyStreamProperty refuses
        // them when read.
        if (p->ByNameOnly) continue;
        const TrfClass* declaring = &rtti;
        // The declaring class is found by the property's address, so the loop must go over
        // references to the tables' own entries; a copy would not match. Without a match the class
        // itself stands.
        for (const TrfClass* c = &rtti; c; c = c->Parent())
            for (const TrfProperty& own : c->Properties)
                if (&own == p) declaring = c;
        const QByteArray name = prefix + p->Name.toLatin1();
        if (p->Owned) {
            // A copy, so that the next properties of this level do not inherit this step. The
            // owned object gets no leaf of its own: a Font gives "Font.Color" and the like, but no
            // "Font".
            auto inner = path;
            inner.emplace_back(p, declaring);
            AddStreamLeaves(*p->Owned, name + '.', inner, stored && p->Stored, plan);
            continue;
        }
        TStreamLeaf leaf;
        leaf.Name = name;
        leaf.Property = p;
        leaf.Declaring = declaring;
        leaf.Path = path;
        leaf.Stored = stored && p->Stored;
        // Converted once here, so that writing can compare values without converting the default
        // for each object.
        if (!p->Default.IsUnassigned()) {
            try {
                leaf.Default = ConvertToPropertyType(*p, p->Default);
                leaf.HasDefault = true;
            } catch (const EConvertError&) {
            }
        }
        plan.Leaves.push_back(std::move(leaf));
    }
}

// The class keeps the plan as a shared_ptr to void, which still destroys it as a TStreamPlan. The
// cast relies on this being the type put in by the function passed here.
const TStreamPlan& StreamPlanOf(const TrfClass& rtti) {
    return *static_cast<const TStreamPlan*>(rtti.StreamPlan([](const TrfClass& c) {
        auto plan = std::make_shared<TStreamPlan>();
        AddStreamLeaves(c, QByteArray(), {}, true, *plan);
        return std::shared_ptr<const void>(std::move(plan));
    }));
}

// The object that holds a leaf's value (null when an owned object on the way is missing).
void* StreamLeafObject(const TStreamLeaf& leaf, void* handle) {
    // For "Font.Color" the path has one step: the handle is adjusted to the class declaring Font,
    // then replaced by the Font object. The last line adjusts that one to the class declaring
    // Color.
    for (const auto& [owner, declaring] : leaf.Path) {
        handle = owner->Object(declaring->Own(handle));
        if (!handle) return nullptr;
    }
    return leaf.Declaring->Own(handle);
}

// Calls store(name, value) for every value the object stores, in stream order.
template <class Store> void ForEachStoredValue(const TrfClass& rtti, void* handle, Store store) {
    const TStreamPlan& plan = StreamPlanOf(rtti);
    for (const TStreamLeaf& leaf : plan.Leaves) {
        const TrfProperty* p = leaf.Property;
        // A property that has neither a stream writer nor a getter cannot be written.
        if (!leaf.Stored || (!p->StreamOut && !p->Get)) continue;
        void* own = StreamLeafObject(leaf, handle);
        if (!own) continue;
        // A property with its own stream writer is not compared with the default. It answers Null
        // to have nothing stored, which differs from Nil, a value that is written.
        if (p->StreamOut) {
            TStreamValue value = p->StreamOut(own);
            if (value.Type != TValueType::Null) store(leaf.Name, std::move(value));
            continue;
        }
        const TrpVariant value = p->Get(own);
        if (leaf.HasDefault) {
            // A value of the default's kind is in the property's type already.
            if (value.Kind() == leaf.Default.Kind()) {
                if (value == leaf.Default) continue;
            } else {
                // Kinds may differ while the values agree, as an integer 1 against a default of
                // 1.0, so the value is converted before comparing. One that does not convert
                // counts as different from the default.
                try {
                    if (leaf.Default == ConvertToPropertyType(*p, value)) continue;
                } catch (const EConvertError&) {
                }
            }
        }
        store(leaf.Name, StreamValueOfProperty(*p, value));
    }
}

// A value read applied to the object; from: where the plan is searched from (see TStreamPlan).
void ApplyStreamProperty(const TrfClass& rtti, void* handle, const TStreamProperty& sp, size_t& from) {
    // The plan is tried first, by exact name; the slower search in the reflection table follows on
    // a miss.
    const TrfProperty* p = nullptr;
    void* target = nullptr;
    const TStreamPlan& plan = StreamPlanOf(rtti);
    const int found = plan.Find(sp.Name, from);
    if (found >= 0) {
        const TStreamLeaf& leaf = plan.Leaves[size_t(found)];
        p = leaf.Property;
        target = StreamLeafObject(leaf, handle);
    } else {
        // Names differing in case only.
        const TrfClass* declaring = nullptr;
        target = handle;
        p = rtti.FindProperty(QString::fromLatin1(sp.Name), target, &declaring);
        if (p && declaring) target = declaring->Own(target);
    }
    // Refused alike are a name not found, an owned object missing on the way, an owned object
    // given as a whole, a property reached by name only and one that cannot be set.
    if (!p || !target || p->Owned || p->ByNameOnly || (!p->StreamIn && !p->Set))
        StreamRefuse(QStringLiteral("Unknown property \"%1\" of %2")
                         .arg(QString::fromLatin1(sp.Name), rtti.ClassName()));
    // A property's own stream reader gets the raw value. Others take two steps: the stream's type
    // is checked against the property's, then the result is converted for the setter. Conversion
    // errors become stream errors that name the property; other exceptions pass through.
    try {
        if (p->StreamIn)
            p->StreamIn(target, sp.Value);
        else
            p->Set(target, ConvertToPropertyType(*p, PropertyValueOfStream(*p, sp.Value)));
    } catch (const EConvertError& e) {
        StreamRefuse(QStringLiteral("Wrong value for the property \"%1\" of %2: %3")
                         .arg(QString::fromLatin1(sp.Name), rtti.ClassName(), e.Message()));
    }
}

// The reflection an object is stored by: the children's classes must have their own (they are
// made by name when read); the top one, with nearestClass, may be described by an ancestor's (a
// report is made by its owner and read into).
const TrfClass& StoredClassOf(const TrpRelative& object, int depth, bool nearestClass) {
    // Depth counts from 0 at the top, so MaxNesting - 1 is the deepest level written, and the
    // recursion is bounded.
    if (depth >= TComponentReader::MaxNesting)
        StreamRefuse(
            QStringLiteral("Objects nested deeper than %1 levels").arg(TComponentReader::MaxNesting));
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(object);
    // The registry may answer with an ancestor's table. For a child that is refused, since reading
    // looks the written class name up and would not find it.
    if (!rtti || (!nearestClass && rtti->ClassName() != object.ClassName()))
        StreamRefuse(QStringLiteral("The class %1 cannot be stored").arg(object.ClassName()));
    return *rtti;
}

// The objects stored as the object's children.
std::vector<const TrpRelative*> StoredChildrenOf(const TrfClass& rtti, const TrpRelative& object) {
    // The nearest class with a StreamChildren function decides alone: its list replaces the plain
    // list of children and is not added to it.
    const TrfClass* holder = &rtti;
    while (holder && !holder->StreamChildren)
        holder = holder->Parent();
    if (holder) return holder->StreamChildren(object);
    std::vector<const TrpRelative*> children;
    children.reserve(size_t(object.ChildCount()));
    for (int i = 0; i < object.ChildCount(); ++i)
        children.push_back(object.GetChild(i));
    return children;
}

// An object and its children as the stream holds them.
TStreamObject StreamObjectAt(const TrpRelative& object, int depth, bool nearestClass = false) {
    const TrfClass& rtti = StoredClassOf(object, depth, nearestClass);
    TStreamObject tree;
    tree.ClassName = object.ClassName().toLatin1();
    tree.Name = Cp1252::Encode(object.Name());
    // The reflection handle is not const, hence the cast; writing goes through the getters and
    // stream writers alone.
    ForEachStoredValue(rtti, ReflectionHandle(const_cast<TrpRelative&>(object)),
                       [&](const QByteArray& name, TStreamValue&& value) {
                           tree.Properties.push_back({name, std::move(value)});
                       });
    const std::vector<const TrpRelative*> children = StoredChildrenOf(rtti, object);
    tree.Children.reserve(children.size());
    for (const TrpRelative* child : children)
        tree.Children.push_back(StreamObjectAt(*child, depth + 1));
    return tree;
}

// The same written straight to the writer, without the tree in between; the children skip
// leaves out are left out.
void WriteObjectAt(TComponentWriter& writer, const TrpRelative& object, int depth, bool nearestClass,
                   bool (*skip)(const TrpRelative&) = nullptr) {
    // Must write what StreamObjectAt describes: class name, object name, properties, end of list,
    // children, end of list. A change to one of the two needs the same change in the other.
    const TrfClass& rtti = StoredClassOf(object, depth, nearestClass);
    const QByteArray className = object.ClassName().toLatin1();
    if (className.size() >= 0xF0) {
        // Such a name needs the empty filer prefix that the writer of trees puts before it.
        writer.WriteObject(StreamObjectAt(object, depth, nearestClass));
        return;
    }
    writer.WriteShortString(className);
    writer.WriteShortString(Cp1252::Encode(object.Name()));
    ForEachStoredValue(
        rtti, ReflectionHandle(const_cast<TrpRelative&>(object)),
        [&](const QByteArray& name, const TStreamValue& value) { writer.WriteProperty(name, value); });
    // Ends the properties; the second end, after the loop, closes the children. Both are written
    // even when the lists are empty.
    writer.WriteListEnd();
    // The recursive call passes no skip, so the choice applies to the direct children of the
    // object that starts the record, not to deeper levels.
    for (const TrpRelative* child : StoredChildrenOf(rtti, object))
        if (!skip || !skip(*child)) WriteObjectAt(writer, *child, depth + 1, false);
    writer.WriteListEnd();
}

// The class of an object read under parent (null: at the top of a record), registered for its
// place (and at the top of the topClass wanted, when one is).
const TrfClass* StreamClassFor(const QByteArray& name, const TrfClass* parent, const QString& topClass) {
    // A class must be known, able to be created and registered for its place before anything is
    // made of it.
    const QString className = QString::fromLatin1(name);
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClassByName(className);
    if (!rtti || !rtti->Create) StreamRefuse(QStringLiteral("Unknown class %1").arg(className));
    if (!StreamPlaceAllowed(className, parent))
        StreamRefuse(
            parent ? QStringLiteral("The class %1 cannot stand in a %2").arg(className, parent->ClassName())
                   : QStringLiteral("The class %1 cannot start a record").arg(className));
    // Children are checked with a parent, so topClass, though handed down through the recursion,
    // has no effect on them.
    if (!parent && !topClass.isEmpty()) {
        const TrfClass* wanted = TrfRTTIClassRegistry::FindRTTIClassByName(topClass);
        if (!wanted || !rtti->DescendsFrom(*wanted))
            StreamRefuse(QStringLiteral("A %1 where a %2 was expected").arg(className, topClass));
    }
    return rtti;
}

// Declared ahead because it and AdoptStreamChildren call each other, once per level of the tree.
std::unique_ptr<TrpRelative> ObjectFromStreamAt(const TStreamObject& tree, const TrfClass& rtti,
                                                const QString& topClass);

// The children of a tree made (each in its place under rtti) and given to the object.
void AdoptStreamChildren(const TStreamObject& tree, const TrfClass& rtti, TrpRelative& object,
                         const QString& topClass) {
    const auto refused = [&](const QByteArray& child, const QString& why) {
        StreamRefuse(QStringLiteral("A %1 refused its %2%3")
                         .arg(QString::fromLatin1(tree.ClassName), QString::fromLatin1(child), why));
    };
    // The nearest class up the chain that has an AdoptChild function takes the children; without
    // one they are attached through SetParent.
    const TrfClass* adopter = &rtti;
    while (adopter && !adopter->AdoptChild)
        adopter = adopter->Parent();
    // The children's classes, each looked up once (a page holds thousands of a few classes).
    std::vector<std::pair<QByteArray, const TrfClass*>> classes;
    for (const TStreamObject& child : tree.Children) {
        // The outcome of the class check depends on the child's class name and on rtti, which is
        // fixed for this loop, so one check serves all children of a class.
        auto known = std::find_if(classes.begin(), classes.end(),
                                  [&](const auto& entry) { return entry.first == child.ClassName; });
        if (known == classes.end())
            known = classes.insert(classes.end(),
                                   {child.ClassName, StreamClassFor(child.ClassName, &rtti, topClass)});
        // The child is complete, with its own properties and children, before it is attached.
        std::unique_ptr<TrpRelative> made = ObjectFromStreamAt(child, *known->second, topClass);
        if (adopter) {
            try {
                adopter->AdoptChild(object, std::move(made));
            } catch (const EConvertError& e) {
                refused(child.ClassName, QStringLiteral(": ") + e.Message());
            }
            continue;
        }
        // Ownership is let go before SetParent, since an attached child belongs to its parent and
        // must not be deleted here as well. Until the attachment has succeeded, the failure paths
        // below must delete it.
        TrpRelative* raw = made.release();
        try {
            raw->SetParent(&object);
        } catch (const EOndaError& e) {
            delete raw;
            refused(child.ClassName, QStringLiteral(": ") + e.Message());
        }
        // SetParent can also leave the child elsewhere without raising, so the result is checked;
        // otherwise the child would leak and be missing unnoticed.
        if (raw->Parent() != &object) {
            delete raw;
            refused(child.ClassName, QString());
        }
    }
}

std::unique_ptr<TrpRelative> ObjectFromStreamAt(const TStreamObject& tree, const TrfClass& rtti,
                                                const QString& topClass) {
    // Made without a parent; AdoptStreamChildren attaches it once it is complete.
    std::unique_ptr<TrpCommunicator> made = rtti.Create(nullptr);
    auto* relative = dynamic_cast<TrpRelative*>(made.get());
    if (!relative)
        StreamRefuse(QStringLiteral("The class %1 cannot be read").arg(QString::fromLatin1(tree.ClassName)));
    // The new pointer takes the object over and the old one lets go at once, with nothing between
    // them that can throw, so it has one owner and is freed if a property is refused.
    std::unique_ptr<TrpRelative> object(relative);
    made.release();
    // Kept across the loop, so that a record in plan order finds each property at the first try.
    size_t from = 0;
    for (const TStreamProperty& p : tree.Properties)
        ApplyStreamProperty(rtti, ReflectionHandle(*object), p, from);
    // Children come after the properties, the order in which the record holds them.
    AdoptStreamChildren(tree, rtti, *object, topClass);
    return object;
}

} // namespace

// For a single property: the search starts at the first leaf, with no position kept between calls.
void ApplyStreamProperty(const TrfClass& rtti, void* handle, const TStreamProperty& sp) {
    size_t from = 0;
    ApplyStreamProperty(rtti, handle, sp, from);
}

// A class may stand in several places, one call for each; repeating a call changes nothing.
void RegisterStreamPlace(const QString& className, const QString& parentClassName) {
    TStreamPlaces& places = StreamPlaces();
    std::lock_guard lock(places.Lock);
    places.Parents[className].insert(parentClassName);
}

TStreamObject StreamObjectOf(const TrpRelative& object) {
    return StreamObjectAt(object, 0);
}

// A null parent means the top of a record, so the class must be registered with an empty parent
// name.
std::unique_ptr<TrpRelative> ObjectFromStream(const TStreamObject& tree, const QString& topClass) {
    return ObjectFromStreamAt(tree, *StreamClassFor(tree.ClassName, nullptr, topClass), topClass);
}

void WriteObjectRecord(TStream& stream, const TrpRelative& object, bool (*leaveOut)(const TrpRelative&)) {
    TComponentWriter writer(stream);
    writer.WriteSignature();
    WriteObjectAt(writer, object, 0, false, leaveOut);
}

// Unlike WriteObjectRecord, accepts an object described by an ancestor's table, as
// ReadObjectFromStream does.
void WriteObjectToStream(TStream& stream, const TrpRelative& object) {
    TComponentWriter writer(stream);
    writer.WriteSignature();
    WriteObjectAt(writer, object, 0, true);
}

void ReadObjectFromStream(TComponentReader& reader, TrpRelative& object) {
    // The whole record is parsed before the object is touched, so malformed bytes leave it
    // unchanged.
    const TStreamObject tree = reader.ReadRecord();
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(object);
    if (!rtti) StreamRefuse(QStringLiteral("The class %1 cannot be read").arg(object.ClassName()));
    if (QString::fromLatin1(tree.ClassName) != object.ClassName())
        StreamRefuse(QStringLiteral("A %1 where a %2 was expected")
                         .arg(QString::fromLatin1(tree.ClassName), object.ClassName()));
    // Ends the reading state when a property or child is refused and the exception leaves this
    // function; Loaded is not called then.
    struct TReading {
        TrpRelative& Object;
        ~TReading() { Object.SetReading(false); }
    } reading{object};
    object.SetReading(true);
    size_t from = 0;
    for (const TStreamProperty& p : tree.Properties)
        ApplyStreamProperty(*rtti, ReflectionHandle(object), p, from);
    AdoptStreamChildren(tree, *rtti, object, QString());
    // Cleared here and not left to the guard, because Loaded must run with the reading state off.
    // The guard clears it once more on return, which is harmless.
    object.SetReading(false);
    object.Loaded();
}

bool FindStreamProperty(TComponentReader& reader, const QByteArray& name) {
    while (!reader.EndOfList()) {
        if (reader.ReadShortString().compare(name, Qt::CaseInsensitive) == 0) return true;
        // Names and values alternate, so the value has to be passed over before the next name can
        // be read.
        reader.SkipValue();
    }
    return false;
}

QString ReadComponentName(const TComponentReader& reader, const QByteArray& propertyName) {
    // The search moves this copy; the caller's reader stays where it is.
    TComponentReader ahead = reader;
    if (!FindStreamProperty(ahead, propertyName) || ahead.NextValue() != TValueType::Ident) return QString();
    const QByteArray reference = ahead.ReadIdent();
    // Without a "." lastIndexOf gives -1, so the text is taken from 0, that is whole.
    return QString::fromLatin1(reference.mid(reference.lastIndexOf('.') + 1));
}

// The type is looked at before reading, because reals need ReadReal and truncation: 7.9 gives 7.
// Everything else goes to ReadInteger.
int64_t ReadIntegerValue(TComponentReader& reader) {
    const TValueType type = reader.NextValue();
    if (type == TValueType::Extended || type == TValueType::Single || type == TValueType::Date ||
        type == TValueType::Currency) {
        const double real = reader.ReadReal();
        try {
            return StreamIntegerPart(real);
        } catch (const EConvertError& e) {
            // Reported through the reader, so that the caller gets a stream error and not a
            // conversion error.
            reader.Fail(e.Message());
        }
    }
    return reader.ReadInteger();
}
