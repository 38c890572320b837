/*
 * Registers small test classes in a run-time type registry, then reads, writes and calls their
 * members purely by name. The suite setup builds one table per class, with field pointers, getter
 * and setter lambdas and a method handler, and hands the tables to the registry. The tests look a
 * class up by object or by name, turn the object into an untyped handle and pass that handle with
 * a member name to the class. The registry is shared by the tests, so the setup must run before
 * them, and a parent or nested class must be registered before the class that refers to it.
 */
#include "Reflection.h"

#include "Relative.h"

#include <gtest/gtest.h>

namespace {

// A plain struct with no common base class. It is reached through its holder by a dotted name such
// as Pen.Width.
struct TReflPen {
    int Width = 1;
    QString Style = QStringLiteral("solid");
};

// The order matters: the value names registered in the setup are matched to these enumerators by
// index, 0 for shLight and 1 for shDark.
enum TReflShade { shLight, shDark };

class TReflThing : public TrpRelative {
public:
    using TrpRelative::TrpRelative;
    QString ClassName() const override { return QStringLiteral("TReflThing"); }
    int Count = 0;
    bool Visible = true;
    double Amount = 0; // currency
    TReflShade Shade = shLight;
    QString Caption;
    TReflPen Pen;
    // Written only by the Twice method; its table entry has no setter, so setting it by name is
    // refused.
    int Doubled = 0;
};

// A class without reflection of its own, and one no registered class describes.
class TReflSubThing : public TReflThing {
public:
    using TReflThing::TReflThing;
    QString ClassName() const override { return QStringLiteral("TReflSubThing"); }
};

// Derives straight from TrpCommunicator and is never registered, so a lookup has to climb to that
// base.
class TReflStranger : public TrpCommunicator {
public:
    QString ClassName() const override { return QStringLiteral("TReflStranger"); }
};

class ReflectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Comes first because the lookup of TrpRelative below needs the base classes already in
        // the registry to supply a parent for TReflThing.
        RegisterReportBaseReflection();
        RegisterEnumTypeInfo(QStringLiteral("TReflShade"),
                             {QStringLiteral("shLight"), QStringLiteral("shDark")});
        auto pen = std::make_unique<TrfClass>(QStringLiteral("TReflPen"), nullptr);
        TrfTable<TReflPen>(*pen)
            .Field(QStringLiteral("Width"), &TReflPen::Width)
            .Field(QStringLiteral("Style"), &TReflPen::Style);
        // The registry takes ownership of the table and returns the class it keeps, so this
        // pointer, not the moved-from one, is what the Pen entry below must use.
        static const TrfClass* penClass = TrfRTTIClassRegistry::RegisterRTTIClass(std::move(pen));
        auto thing = MakeCommunicatorRTTI<TReflThing>(
            QStringLiteral("TReflThing"),
            TrfRTTIClassRegistry::FindRTTIClassByName(QStringLiteral("TrpRelative")), true);
        // Amount is a double in the object, so its getter wraps it as currency to keep that kind
        // when read. Doubled passes a null setter, which is what makes it read-only. Pen returns
        // the address of the member itself, so writes to Pen.Width change the object and not a
        // copy.
        TrfTable<TReflThing>(*thing)
            .Field(QStringLiteral("Count"), &TReflThing::Count, TrpVariant(0))
            .Field(QStringLiteral("Visible"), &TReflThing::Visible, TrpVariant(true))
            .Prop(
                QStringLiteral("Amount"), rtCurrency,
                [](const TReflThing& t) { return TrpVariant::OfCurrency(t.Amount); },
                [](TReflThing& t, const TrpVariant& v) { t.Amount = v.AsDouble(); })
            .Field(QStringLiteral("Shade"), &TReflThing::Shade, TrpVariant(0), QStringLiteral("TReflShade"))
            .Field(QStringLiteral("Caption"), &TReflThing::Caption)
            .Prop(
                QStringLiteral("Doubled"), rtInteger,
                [](const TReflThing& t) { return TrpVariant(t.Doubled); }, nullptr)
            .Owned<TReflPen>(QStringLiteral("Pen"), penClass, [](TReflThing& t) { return &t.Pen; });
        // The result is an ordinary named parameter: the handler writes it back into the list
        // under Result instead of returning it.
        thing->Methods.push_back({QStringLiteral("Twice"),
                                  {TrfParam(QStringLiteral("Value"), rtInteger),
                                   TrfParam(QStringLiteral("Result"), rtInteger)},
                                  QString(),
                                  [](void* o, TrpParamList& params) {
                                      // A cast from void* checks nothing and adjusts no address,
                                      // so the caller must pass a handle to a TReflThing.
                                      auto* t = static_cast<TReflThing*>(o);
                                      // The conversion to int drops a fraction before doubling:
                                      // 2.5 would become 2 and give 4.
                                      t->Doubled = int(params.Value(QStringLiteral("Value")).AsDouble()) * 2;
                                      params.SetValue(QStringLiteral("Result"), TrpVariant(t->Doubled));
                                  }});
        TrfRTTIClassRegistry::RegisterRTTIClass(std::move(thing));
    }
};

} // namespace

TEST_F(ReflectionTest, ClassesAreFoundByNameOrNearestAncestor) {
    TReflThing thing;
    TReflSubThing sub;
    TReflStranger stranger;
    const TrfClass* thingClass = TrfRTTIClassRegistry::FindRTTIClass(thing);
    ASSERT_NE(thingClass, nullptr);
    EXPECT_EQ(thingClass->RTTIName(), QStringLiteral("TrfTReflThingRTTI"));
    // TReflSubThing has its own class name but no table, so it shares its parent's class object,
    // the very same pointer.
    EXPECT_EQ(TrfRTTIClassRegistry::FindRTTIClass(sub), thingClass);
    // Served by the base's reflection: the nearest registered ancestor.
    EXPECT_EQ(TrfRTTIClassRegistry::FindRTTIClass(stranger)->ClassName(), QStringLiteral("TrpCommunicator"));
    // The first registration stays.
    auto second = std::make_unique<TrfClass>(QStringLiteral("TReflThing"), nullptr);
    // A second class of the same name is not installed; the call returns the existing one, so
    // callers should go on with the returned pointer.
    EXPECT_EQ(TrfRTTIClassRegistry::RegisterRTTIClass(std::move(second)), thingClass);
    EXPECT_EQ(TrfRTTIClassRegistry::FindRTTIClass(thing), thingClass);
    // Made by name.
    ASSERT_TRUE(thingClass->Create);
    EXPECT_EQ(thingClass->Create(nullptr)->ClassName(), QStringLiteral("TReflThing"));
    // UserName is not among the fields added in the setup, so the list also covers what the
    // ancestors publish.
    EXPECT_TRUE(thingClass->GetPropList().contains(QStringLiteral("UserName")));
}

TEST_F(ReflectionTest, RecordsDescribeEachKind) {
    const TrfClass* c = TrfRTTIClassRegistry::FindRTTIClassByName(QStringLiteral("TReflThing"));
    struct Case {
        const char* name;
        TrfDataType type;
        const char* typeName;
        bool readOnly;
    };
    // Covers the ways a name resolves: "visible" matches Visible whatever its case, Pen.Width goes
    // through the nested class, and Name comes from an ancestor. A method also has a record and
    // counts as read-only.
    const Case cases[] = {{"visible", rtBoolean, "", false},   {"Shade", rtEnum, "TReflShade", false},
                          {"Amount", rtCurrency, "", false},   {"Doubled", rtInteger, "", true},
                          {"Pen.Width", rtInteger, "", false}, {"Twice", rtMethod, "", true},
                          {"Name", rtString, "", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TrfPropRec rec;
        ASSERT_TRUE(c->GetPropRec(QString::fromLatin1(k.name), rec));
        EXPECT_EQ(rec.DataType, k.type);
        EXPECT_EQ(rec.TypeName, QString::fromLatin1(k.typeName));
        EXPECT_EQ(rec.ReadOnly, k.readOnly);
        EXPECT_EQ(rec.EventID, -1);
    }
    TrfPropRec rec;
    EXPECT_FALSE(c->GetPropRec(QStringLiteral("Missing"), rec));
    // The first part of the path exists here, so the refusal must come from the nested class.
    EXPECT_FALSE(c->GetPropRec(QStringLiteral("Pen.Missing"), rec));
}

// Values set by name convert to the property's type; what does not convert, an unknown name and
// a read-only property are refused, the object unchanged.
TEST_F(ReflectionTest, ValuesAreSetThroughTheTableOrRefused) {
    TReflThing thing;
    const TrfClass* c = TrfRTTIClassRegistry::FindRTTIClass(thing);
    void* h = ReflectionHandle(thing);
    struct Case {
        const char* name;
        TrpVariant value;
        bool accepted;
        const char* text; // GetPropText afterwards
    };
    // The rows run in order on one object, so a refused row shows the text left by the last
    // accepted one: Count becomes 42, then "abc" and 2.5 are refused and it still reads 42. Shade
    // accepts a name in any case or an index from 0 to 1, so 2 is refused. Pen as a whole and an
    // unknown name give empty text.
    const Case cases[] = {
        {"Count", TrpVariant(QStringLiteral("42")), true, "42"},
        {"Count", TrpVariant(QStringLiteral("abc")), false, "42"},
        {"Count", TrpVariant(2.5), false, "42"},
        {"Visible", TrpVariant(QStringLiteral("false")), true, "False"},
        {"Visible", TrpVariant(QStringLiteral("maybe")), false, "False"},
        {"Amount", TrpVariant(12.5), true, "12.50"},
        {"Shade", TrpVariant(QStringLiteral("SHDARK")), true, "shDark"},
        {"Shade", TrpVariant(1), true, "shDark"},
        {"Shade", TrpVariant(2), false, "shDark"},
        {"Shade", TrpVariant(QStringLiteral("shMedium")), false, "shDark"},
        {"Caption", TrpVariant(7), true, "7"},
        {"Doubled", TrpVariant(3), false, "0"},
        {"Pen.Width", TrpVariant(3), true, "3"},
        {"Pen", TrpVariant(3), false, ""},
        {"Missing", TrpVariant(3), false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString name = QString::fromLatin1(k.name);
        EXPECT_EQ(c->SetPropValue(h, name, k.value), k.accepted);
        EXPECT_EQ(c->GetPropText(h, name), QString::fromLatin1(k.text));
    }
    TrpVariant amount;
    ASSERT_TRUE(c->GetPropValue(h, QStringLiteral("Amount"), amount));
    // A plain double, 12.5, was set, yet the value comes back as currency because the getter
    // decides the kind.
    EXPECT_EQ(amount.Kind(), TrpVariantKind::Currency);
    EXPECT_EQ(thing.Pen.Width, 3);
    // The ordinal is the enumerator's index, so shDark reads as 1.
    EXPECT_EQ(GetOrdPropertyByName(&thing, QStringLiteral("Shade")), 1);
    EXPECT_EQ(GetStrPropertyByName(&thing, QStringLiteral("Pen.Style")), QStringLiteral("solid"));
    SetOrdPropertyByName(&thing, QStringLiteral("Count"), 9);
    EXPECT_EQ(thing.Count, 9);
    SetOrdPropertyByName(nullptr, QStringLiteral("Count"), 9); // nothing
    EXPECT_FALSE(HasPublishedProperty(&thing, QStringLiteral("Nothing")));
    EXPECT_TRUE(HasPublishedProperty(&thing, QStringLiteral("caption")));
}

TEST_F(ReflectionTest, MethodsTakeAndGiveParameterLists) {
    TReflThing thing;
    const TrfClass* c = TrfRTTIClassRegistry::FindRTTIClass(thing);
    TrpParamList params;
    params.AddValue(QStringLiteral("Value"), TrpVariant(21));
    TrpVariant result;
    // Added by reference so that the handler's SetValue reaches this local variable; it has to
    // live as long as the list is used.
    params.AddReference(QStringLiteral("Result"), &result);
    EXPECT_TRUE(c->CallMethod(ReflectionHandle(thing), QStringLiteral("twice"), params));
    EXPECT_EQ(result.AsDouble(), 42);
    EXPECT_FALSE(c->CallMethod(ReflectionHandle(thing), QStringLiteral("Thrice"), params));
}

TEST_F(ReflectionTest, EnumerationsAndComponentRegistrations) {
    EXPECT_EQ(GetEnumValueName(QStringLiteral("TrpDataType"), 6), QStringLiteral("dtDouble"));
    EXPECT_EQ(GetEnumValue(QStringLiteral("boolean"), QStringLiteral("TRUE")), 1);
    // An index past the last value gives an empty name rather than an error.
    EXPECT_EQ(GetEnumValueName(QStringLiteral("TrpDataType"), 99), QString());
    RegisterEnumTypeInfo(QStringLiteral("TReflTemp"), {QStringLiteral("a")});
    // Registering an enumeration again replaces its values, unlike a class, where the first
    // registration stays.
    RegisterEnumTypeInfo(QStringLiteral("TReflTemp"), {QStringLiteral("b")});
    EXPECT_EQ(EnumTypeValues(QStringLiteral("TReflTemp")), QStringList{QStringLiteral("b")});
    UnregisterEnumTypeInfo(QStringLiteral("TReflTemp"));
    EXPECT_TRUE(EnumTypeValues(QStringLiteral("TReflTemp")).isEmpty());

    int changes = 0;
    // The handler captures a local counter by reference while the list lives on between calls, so
    // it has to be removed before the test ends.
    WithRegisteredComponents([&](TrpRegList& list) { list.OnChange = [&] { ++changes; }; });
    RegisterComponentClass(QStringLiteral("TReflThing"), QStringLiteral("Standard Components"), 0, 172, {},
                           0);
    // The same name under another group replaces the earlier entry: one change for the first
    // registration and two for the replacement, three in total.
    RegisterComponentClass(QStringLiteral("TReflThing"), QStringLiteral("Data Components"), 3, 164, {}, 0);
    WithRegisteredComponents([&](TrpRegList& list) {
        const int at = list.IndexOf(QStringLiteral("TReflThing"));
        // Stops the lambda before Object is asked for index -1; it leaves only the lambda, not the
        // test.
        ASSERT_GE(at, 0);
        EXPECT_EQ(list.Object(at)->GroupName, QStringLiteral("Data Components"));
        EXPECT_EQ(list.Object(at)->Number, 164);
        int found = 0;
        for (int i = 0; i < list.Count(); ++i)
            found += list.Name(i) == QStringLiteral("TReflThing");
        EXPECT_EQ(found, 1);
    });
    EXPECT_EQ(changes, 3); // added, deleted, added
    UnregisterComponentClass(QStringLiteral("TReflThing"));
    WithRegisteredComponents([&](TrpRegList& list) {
        EXPECT_EQ(list.IndexOf(QStringLiteral("TReflThing")), -1);
        // Without this, a later registration would call a handler whose counter no longer exists.
        list.OnChange = nullptr;
    });
}
