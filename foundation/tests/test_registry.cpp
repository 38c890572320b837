/*
 * Checks how stored class names become objects and how objects are found again by their UID. The
 * first tests fill a TClassRegistry with creator functions and load through it, directly and by
 * way of ReadPolymorphicList. The UID tests use three small classes that differ in whether they
 * carry a UID and whether it may be set, then follow objects through TListPuntatori as they are
 * registered, freed and replaced. NewUID draws on a counter shared by the whole program, so exact
 * numbers can be expected only after a reset.
 */
#include "ClassRegistry.h"
#include "SampleRecord.h"
#include "UID.h"

#include <gtest/gtest.h>

namespace {

struct TThing {
    virtual ~TThing() = default;
    QString Kind;
};

TClassRegistry<TThing> CableRegistry() {
    TClassRegistry<TThing> r;
    for (const char* name : {"TCavoCoassiale", "TCavoGrafico", "TCavoGraficoMultiplo"}) {
        const QString kind = QString::fromLatin1(name);
        // The name is captured by value because the creator runs long after the loop variable is
        // gone. It ignores the stream and records only which creator was chosen.
        r.Register(kind, [kind](TStream&) {
            auto t = std::make_unique<TThing>();
            t->Kind = kind;
            return t;
        });
    }
    return r;
}

} // namespace

TEST(ClassRegistry, LooksUpStoredNames) {
    const TClassRegistry<TThing> r = CableRegistry();
    TMemoryStream s;
    struct Case {
        const char* Stored;
        const char* Loads; // nullptr: the load fails
    } cases[] = {
        {"TCavoGrafico", "TCavoGrafico"},
        {"TCavoElettrico", "TCavoGrafico"}, // old name
        {"TCavoElettricoMultiplo", "TCavoGraficoMultiplo"},
        {"tcavografico", "TCavoGrafico"}, // case is ignored...
        {"tcavoelettrico", nullptr},      // ...but the old-name table is exact
        {"TFibraOttica", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        if (c.Loads) {
            // Kind holds the name the creator was registered under, so it shows which entry
            // answered when the stored name was an old or differently cased one.
            EXPECT_EQ(r.Load(c.Stored, s)->Kind, QString(c.Loads)) << c.Stored;
        } else {
            EXPECT_EQ(r.IndexOf(c.Stored), -1) << c.Stored;
            EXPECT_THROW(r.Load(c.Stored, s), EStreamError) << c.Stored;
        }
    }
}

TEST(ClassRegistry, UnknownElementClassEndsTheListLoad) {
    TMemoryStream s;
    StreamUtil::WriteHeader(s, "TSampleShapeList");
    StreamUtil::WriteTaggedInt(3, s, 2);
    // Each element is its class name under tag 4 followed by the element's own record. The count
    // above promises two, but the second name has no creator.
    StreamUtil::WriteTaggedString(4, s, "TSampleCircle");
    TSampleCircle c;
    c.Save(s);
    StreamUtil::WriteTaggedString(4, s, "TSampleTriangle");
    s.SetPosition(0);
    std::vector<std::unique_ptr<TSampleShape>> got;
    EXPECT_THROW(ReadPolymorphicList(s, "TSampleShapeList", SampleShapeRegistry(),
                                     [&](std::unique_ptr<TSampleShape> p) { got.push_back(std::move(p)); }),
                 EStreamError);
    EXPECT_EQ(got.size(), 1u); // the first element was whole and handed over
}

namespace {

class TModel : public TOndaObject, public TUIDCarrier {
public:
    QString ClassName() const override { return QStringLiteral("TDispositivo"); }
};
class TBill : public TOndaObject, public TUIDCarrier {
public:
    // The UID is taken at construction, and UIDSettable then refuses any later change.
    TBill() { AssignUID(NewUID()); }
    QString ClassName() const override { return QStringLiteral("TListaMateriali"); }
    bool UIDSettable() const override { return false; }
};
class TPlain : public TOndaObject {
public:
    QString ClassName() const override { return QStringLiteral("TBanda"); }
};

// Returns the message so that a test can compare it directly. The marker text makes a call that
// raises nothing fail the comparison, and exceptions of other types pass through.
QString ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EOndaError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(UID, CounterAndFields) {
    ResetUIDCounter();
    EXPECT_EQ(NewUID(), "1");
    EXPECT_EQ(NewUID(), "2");

    TModel m;
    EXPECT_EQ(ErrorOf([&] { GetUID(m); }), "UID not initialized: TDispositivo");
    SetUID(m, "17");
    EXPECT_EQ(GetUID(m), "17");
    // The copy starts without a UID; otherwise two objects would both answer to 17.
    TModel copy = m; // a copy is another object
    EXPECT_EQ(ErrorOf([&] { GetUID(copy); }), "UID not initialized: TDispositivo");

    TBill bill;
    // The bill receives 3 because setting 17 by hand did not move the counter, which had last
    // given out 2.
    EXPECT_EQ(GetUID(bill), "3");
    EXPECT_EQ(ErrorOf([&] { SetUID(bill, "9"); }), "Object without UID: TListaMateriali");
    TPlain plain;
    EXPECT_EQ(ErrorOf([&] { GetUID(plain); }), "Object without UID: TBanda");
    EXPECT_EQ(ErrorOf([&] { SetUID(plain, "1"); }), "Object without UID: TBanda");
}

// Whatever text a UID is set to comes back exactly: numbers, signed and at the 32-bit limits,
// and texts that only look like numbers (leading zeros or signs, spaces, beyond the range).
TEST(UID, EveryTextComesBackAsItWasSet) {
    // A UID may be kept as a number only if converting it back gives the same text: "007" must not
    // return as "7", nor "+3" as "3".
    const char* const uids[] = {"1",  "-5", "2147483647", "-2147483648", "0",           "007",
                                "-0", "+3", "2147483648", "-2147483649", "99999999999", " 1",
                                "1 ", "-",  "1e3",        "abc",         "{6F9619FF}",  "\u00D8"};
    TModel m;
    for (const char* uid : uids) {
        SetUID(m, QString::fromUtf8(uid));
        EXPECT_EQ(GetUID(m), QString::fromUtf8(uid));
    }
    // Setting an empty text puts the object back in the uninitialized state, from which it can be
    // given a UID again.
    SetUID(m, "");
    EXPECT_EQ(ErrorOf([&] { GetUID(m); }), "UID not initialized: TDispositivo");
    SetUID(m, "12");
    EXPECT_EQ(GetUID(m), "12");
}

TEST(UID, RegistryFindsLiveObjectsOnly) {
    TListPuntatori registry;
    auto first = std::make_unique<TModel>();
    SetUID(*first, "5");
    // The registry does not own the object; the unique_ptr here does.
    registry.Register("5", first.get());
    EXPECT_EQ(registry.Find("5"), first.get());
    const QString absent = ErrorOf([&] { registry.Find("6"); });
    EXPECT_EQ(absent, "Errore: 6 non trovato");

    first.reset(); // freed: the registry must not hand it out
    // Nothing told the registry that the object was freed. TryFind answers null, while Find raises
    // the same error as for a UID that was never registered.
    EXPECT_EQ(registry.TryFind("5"), nullptr);
    EXPECT_EQ(ErrorOf([&] { registry.Find("5"); }), "Errore: 5 non trovato");

    // Re-created by undo: the UID is registered again (replacing silently) and rebound.
    TModel second;
    SetUID(second, "5");
    registry.Register("5", &second);
    registry.Register("5", &second);
    EXPECT_EQ(registry.Count(), 1);
    TModel third;
    SetUID(third, "5");
    registry.Rebind("5", &third);
    EXPECT_EQ(registry.Find("5"), &third);

    // Rebind needs an existing entry. RebindOrRegister, called with true, adds the missing one,
    // and Find("77") then returns an object whose own UID is 5: the key is not compared with the
    // field.
    EXPECT_EQ(ErrorOf([&] { registry.Rebind("77", &third); }), "Errore: 77 non sostituito");
    registry.RebindOrRegister("77", &third, true);
    EXPECT_EQ(registry.Find("77"), &third);

    // A live object whose UID field is empty fails the check on look-up.
    TModel unset;
    registry.Register("8", &unset);
    EXPECT_EQ(ErrorOf([&] { registry.Find("8"); }), "UID not initialized: TDispositivo");
    // A null registered on purpose is returned as null, unlike the entry of a freed object, which
    // makes Find raise.
    registry.Register("9", nullptr);
    EXPECT_EQ(registry.Find("9"), nullptr);
    TPlain plain;
    // An object that cannot carry a UID is refused on registration, not at a later look-up.
    EXPECT_THROW(registry.Register("8", &plain), EOndaError);
}
