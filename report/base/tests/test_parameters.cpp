#include "Parameters.h"

#include "Reflection.h"
#include "ReportErrors.h"

#include <gtest/gtest.h>

namespace {

class ParametersTest : public ::testing::Test {
protected:
    // Called by the test framework once, before the first test of the suite, so that
    // TheListByReflection can look up TrpParameterList by name.
    static void SetUpTestSuite() {
        RegisterReportBaseReflection();
        RegisterParameterReflection();
    }
};

} // namespace

TEST_F(ParametersTest, ANewParameterAndItsDataTypes) {
    TrpParameter p;
    EXPECT_EQ(p.DataType(), dtString);
    // A new parameter holds an empty text, which is a value and not null.
    EXPECT_EQ(p.Value(), TrpVariant(QString()));
    EXPECT_FALSE(p.ValueIsNull());
    EXPECT_FALSE(p.HasPickList());
    p.PickList() << "a";
    EXPECT_TRUE(p.HasPickList());

    for (TrpDataType type : {dtDate, dtTime, dtExtended, dtChar, dtVariant, dtLongint, dtBLOB, dtMemo, dtGraphic,
                             dtNotKnown, TrpDataType(40)}) {
        // Caught by hand and not with EXPECT_THROW, because the text of the message is checked
        // too. ADD_FAILURE is reached only if the type was accepted.
        try {
            p.SetDataType(type);
            ADD_FAILURE() << "accepted " << int(type);
        } catch (const EParameterError& error) {
            if (type == dtMemo) {
                EXPECT_EQ(error.Message(), "TrpParameter.SetDataType: dtMemo data type is not supported");
            }
        }
        // A refused type leaves the old one in place, so each round of the loop starts from
        // dtString again.
        EXPECT_EQ(p.DataType(), dtString);
    }
    for (TrpDataType type : {dtBoolean, dtDateTime, dtInteger, dtSingle, dtDouble, dtCurrency, dtString, dtLargeInt})
        EXPECT_TRUE(TrpParameterDataTypeInfo::IsSupported(type)) << int(type);
    EXPECT_FALSE(TrpParameterDataTypeInfo::IsSupported(TrpDataType(-1)));

    // The smaller integer kinds all widen to dtInteger, and only Int64 needs dtLargeInt. Null
    // gives dtNotKnown, which SetDataType refuses, so the result cannot be passed on unchecked.
    const struct {
        TrpVariantKind Kind;
        TrpDataType Type;
    } kinds[] = {{TrpVariantKind::Byte, dtInteger},      {TrpVariantKind::SmallInt, dtInteger},
                 {TrpVariantKind::LongWord, dtInteger},  {TrpVariantKind::Int64, dtLargeInt},
                 {TrpVariantKind::Single, dtSingle},     {TrpVariantKind::Currency, dtCurrency},
                 {TrpVariantKind::Date, dtDateTime},     {TrpVariantKind::String, dtString},
                 {TrpVariantKind::Boolean, dtBoolean},   {TrpVariantKind::Null, dtNotKnown}};
    for (const auto& k : kinds) EXPECT_EQ(TrpParameter::VarTypeToDataType(k.Kind), k.Type) << int(k.Kind);
    // The way back is not the exact reverse for every kind: Byte, SmallInt and LongWord share one
    // data type.
    EXPECT_EQ(TrpParameter::DataTypeToVarType(dtCurrency), TrpVariantKind::Currency);
    EXPECT_EQ(TrpParameter::DataTypeToVarType(dtLargeInt), TrpVariantKind::Int64);
}

// Between text and numbers, empty and zero stand for each other: "" becomes 0, and the integer 0
// becomes "" and not "0". Other values are converted, so 5 becomes "5" and "12" becomes 12.
TEST_F(ParametersTest, ValuesFollowTheDataType) {
    const struct {
        TrpDataType From;
        TrpVariant Before;
        TrpDataType To;
        TrpVariant After;
    } switches[] = {
        {dtString, TrpVariant(QString()), dtInteger, TrpVariant(0)},
        {dtInteger, TrpVariant(0), dtString, TrpVariant(QString())},
        {dtInteger, TrpVariant(5), dtString, TrpVariant(QStringLiteral("5"))},
        {dtString, TrpVariant(QStringLiteral("12")), dtLargeInt, TrpVariant(int64_t(12))},
        {dtString, TrpVariant(QStringLiteral("true")), dtBoolean, TrpVariant(true)},
        {dtDouble, TrpVariant(2.5), dtCurrency, TrpVariant::OfCurrency(2.5)},
        {dtString, TrpVariant(QString()), dtDouble, TrpVariant(0.0)},
    };
    for (const auto& s : switches) {
        TrpParameter p;
        // The type is set before the value; otherwise Before would be converted to text first, and
        // the switch under test would not start from the intended type.
        p.SetDataType(s.From);
        p.SetValue(s.Before);
        p.SetDataType(s.To);
        EXPECT_EQ(p.Value(), s.After) << int(s.From) << " -> " << int(s.To);
        EXPECT_EQ(p.DataType(), s.To);
    }
    // A value that does not convert: type and value stay.
    TrpParameter text;
    text.SetValue(TrpVariant(QStringLiteral("abc")));
    // The conversion has to succeed before the type is changed, or the parameter would end up as
    // an integer holding "abc".
    EXPECT_THROW(text.SetDataType(dtInteger), EConvertError);
    EXPECT_EQ(text.DataType(), dtString);
    EXPECT_EQ(text.Value(), TrpVariant(QStringLiteral("abc")));

    // An assigned value is converted; null only marks it, no change is signalled.
    TrpParameter number;
    number.SetDataType(dtInteger);
    int changes = 0;
    // Attached after the type was set, so the count covers the assigned values alone.
    number.OnChange = [&](TrpParameter*) { ++changes; };
    number.SetValue(TrpVariant(QStringLiteral("7")));
    EXPECT_EQ(number.Value(), TrpVariant(7));
    EXPECT_EQ(changes, 1);
    // The old 7 stays readable behind the null mark, and OnChange is not called, so the count
    // remains 1.
    number.SetValue(TrpVariant::Null());
    EXPECT_EQ(number.Value(), TrpVariant(7));
    EXPECT_TRUE(number.ValueIsNull());
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(number.SetValue(TrpVariant(QStringLiteral("seven"))), EConvertError);
    // A proper number, but too large for dtInteger, so it is refused like a text that is no
    // number.
    EXPECT_THROW(number.SetValue(TrpVariant(1e12)), EConvertError);
    EXPECT_EQ(number.Value(), TrpVariant(7));
    // The failed assignments did not lift the null mark either; it goes only with a value that
    // converts.
    EXPECT_TRUE(number.ValueIsNull());
    EXPECT_EQ(changes, 1);
}

TEST_F(ParametersTest, TheListByNameInsertModeAndRefusals) {
    TrpParameterList list;
    // The list creates the parameter, owns it and returns it. The double 12.5 is converted to the
    // currency type given with it.
    TrpParameter* amount = list.Add(QStringLiteral("Amount"), dtCurrency, TrpVariant(12.5));
    EXPECT_EQ(list.GetItemForName(QStringLiteral("AMOUNT")), amount);
    EXPECT_EQ(list.GetValue(QStringLiteral("amount")), TrpVariant::OfCurrency(12.5));
    EXPECT_TRUE(list.InList(QStringLiteral("aMoUnT")));
    try {
        list.AddName(QStringLiteral("AMOUNT"));
        ADD_FAILURE() << "a name twice";
    } catch (const EParameterError& error) {
        // The message repeats the name as the caller wrote it, not as the list holds it.
        EXPECT_EQ(error.Message(), "TrpParameterList.Add: a Parameter named, AMOUNT, already exists.");
    }
    // Refusals add nothing: a name twice, an unsupported type, a value that does not convert,
    // a name that is no identifier.
    EXPECT_THROW(list.Add(QStringLiteral("amount"), dtString, TrpVariant(1)), EParameterError);
    EXPECT_THROW(list.Add(QStringLiteral("Memo"), dtMemo, TrpVariant(1)), EParameterError);
    // The type is fine and only the value fails, so the parameter must not be left behind half
    // made.
    EXPECT_THROW(list.Add(QStringLiteral("Count"), dtInteger, TrpVariant(QStringLiteral("x"))), EConvertError);
    EXPECT_THROW(list.AddName(QStringLiteral("two words")), EParameterError);
    EXPECT_EQ(list.Count(), 1);

    // Reading an absent name adds nothing; a value given to it adds exactly one parameter, of
    // the stand-in's type.
    EXPECT_EQ(list.GetValue(QStringLiteral("Customer")), TrpVariant(QString()));
    TrpParameter* standIn = list.GetItemForName(QStringLiteral("Customer"));
    EXPECT_EQ(standIn, list.InsertParameter());
    EXPECT_EQ(list.Count(), 1);
    // Null signals no change, as shown in ValuesFollowTheDataType, and so does not cause the
    // adoption.
    standIn->SetValue(TrpVariant::Null());
    EXPECT_EQ(list.Count(), 1);
    standIn->SetValue(TrpVariant(42));
    ASSERT_EQ(list.Count(), 2);
    // The same object is now the second entry, so a pointer taken before the adoption stays valid.
    EXPECT_EQ(list.Parameter(1), standIn);
    EXPECT_EQ(standIn->DataType(), dtString);
    EXPECT_EQ(standIn->Value(), TrpVariant(QStringLiteral("42")));
    EXPECT_NE(list.InsertParameter(), standIn);
    standIn->SetValue(TrpVariant(43)); // adopted: no second adoption
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.InsertParameter()->Value(), TrpVariant(QString()));

    list.InsertMode = false;
    try {
        list.GetItemForName(QStringLiteral("Missing"));
        ADD_FAILURE() << "an absent name without insert mode";
    } catch (const EParameterError& error) {
        EXPECT_EQ(error.Message(), "TrpParameterList.GetItemForName: No parameter named, Missing, exists");
    }
    // Removing an absent name does nothing. The next line removes Amount, which leaves only the
    // adopted parameter.
    list.Remove(QStringLiteral("missing"));
    list.Remove(QStringLiteral("AMOUNT"));
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ParametersTest, AssignReplacesEveryParameterUnderTheTargetsOwner) {
    // Declared before the lists, so the owners outlive the parameters that refer to them.
    TrpOwner sourceOwner, targetOwner;
    TrpParameterList source(&sourceOwner), target(&targetOwner);
    source.Add(QStringLiteral("From"), dtDateTime, TrpVariant::OfDate(46000.5));
    TrpParameter* region = source.Add(QStringLiteral("Region"), dtString, TrpVariant(QStringLiteral("North")));
    region->PickList() << "North" << "South";
    // Marks Region as null after its value and pick list are set, so the copy has to carry all
    // three.
    region->SetValue(TrpVariant::Null());
    target.Add(QStringLiteral("Old"), dtInteger, TrpVariant(1));
    target.Assign(&source);
    // An ASSERT, because the entries 0 and 1 are read below.
    ASSERT_EQ(target.Count(), 2);
    EXPECT_FALSE(target.InList(QStringLiteral("Old")));
    EXPECT_TRUE(target.EqualTo(source));
    // The target gets parameters of its own under its own owner, not pointers to those of the
    // source.
    EXPECT_EQ(target.Parameter(0)->Owner(), &targetOwner);
    EXPECT_EQ(target.Parameter(1)->PickListValues(), QStringList({"North", "South"}));
    EXPECT_TRUE(target.Parameter(1)->ValueIsNull());
    // Changes only the copy, which is enough to make the lists differ.
    target.Parameter(1)->SetValue(TrpVariant(QStringLiteral("South")));
    EXPECT_FALSE(target.EqualTo(source));
    // A null source is allowed and empties the target.
    target.Assign(nullptr);
    EXPECT_EQ(target.Count(), 0);
}

TEST_F(ParametersTest, TheListByReflection) {
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClassByName(QStringLiteral("TrpParameterList"));
    ASSERT_NE(rtti, nullptr);
    const QStringList names = rtti->GetPropList();
    // Properties and methods come in one list of names.
    for (const char* name : {"Count", "InsertMode", "Items", "ItemsByIndex", "Values", "AddName", "Add", "InList",
                             "Remove", "Clear", "Assign", "EqualTo", "Name"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    TrfPropRec rec;
    ASSERT_TRUE(rtti->GetPropRec(QStringLiteral("items"), rec));
    EXPECT_TRUE(rec.IsArray);
    // An indexed property names the class of its elements, and it is found here as "items" without
    // regard to case.
    EXPECT_EQ(rec.ClassType, "TrpParameter");
    ASSERT_TRUE(rtti->GetPropRec(QStringLiteral("count"), rec));
    EXPECT_TRUE(rec.ReadOnly);

    TrpParameterList list;
    void* handle = ReflectionHandle(list);
    // Puts the arguments into a parameter list, calls the method and returns that same list,
    // because the answer is written into it under "Result". The caller has to keep the list alive
    // while it uses the result.
    const auto call = [&](const QString& method, std::initializer_list<std::pair<QString, TrpVariant>> values) {
        auto params = std::make_unique<TrpParamList>();
        for (const auto& [name, value] : values) params->AddValue(name, value);
        EXPECT_TRUE(rtti->CallMethod(handle, method, *params)) << method.toStdString();
        return params;
    };
    // The data type and the value are both given as text; they are turned into dtInteger and 3 on
    // the way in.
    auto added = call(QStringLiteral("Add"), {{"Name", QStringLiteral("Copies")}, {"DataType", QStringLiteral("dtInteger")},
                                              {"Value", QStringLiteral("3")}});
    ASSERT_NE(added->Object<TrpParameter>(QStringLiteral("Result")), nullptr);
    // A call without a method name answers with the value of the named parameter.
    EXPECT_EQ(call(QString(), {{"Name", QStringLiteral("COPIES")}})->Value(QStringLiteral("Result")), TrpVariant(3));
    EXPECT_EQ(call(QStringLiteral("InList"), {{"Name", QStringLiteral("copies")}})->Value(QStringLiteral("Result")),
              TrpVariant(true));
    EXPECT_EQ(call(QStringLiteral("ItemsByIndex"), {{"Index", 0}})->Object<TrpParameter>(QStringLiteral("Result")),
              list.Parameter(0));
    // The list has one entry, so index 1 is the first one past the end. The exception of the list
    // comes through the reflection call unchanged.
    EXPECT_THROW(call(QStringLiteral("ItemsByIndex"), {{"Index", 1}}), EParameterError);
    EXPECT_THROW(call(QStringLiteral("Add"), {{"Name", QStringLiteral("X")}, {"DataType", QStringLiteral("dtNothing")},
                                              {"Value", 1}}),
                 EConvertError);
    TrpVariant count;
    ASSERT_TRUE(rtti->GetPropValue(handle, QStringLiteral("Count"), count));
    EXPECT_EQ(count, TrpVariant(1));
    // A read-only property is refused by returning false, without an exception.
    EXPECT_FALSE(rtti->SetPropValue(handle, QStringLiteral("Count"), TrpVariant(5)));
    EXPECT_TRUE(rtti->SetPropValue(handle, QStringLiteral("InsertMode"), TrpVariant(false)));
    // Read from the object itself, to show that the handle leads to list and not to a copy.
    EXPECT_FALSE(list.InsertMode);

    TrpParameterList other;
    other.Assign(&list);
    // Built by hand, because call() passes only plain values and EqualTo needs an object.
    TrpParamList equal;
    equal.AddObject(QStringLiteral("Source"), &other);
    ASSERT_TRUE(rtti->CallMethod(handle, QStringLiteral("EqualTo"), equal));
    EXPECT_EQ(equal.Value(QStringLiteral("Result")), TrpVariant(true));
    call(QStringLiteral("Clear"), {});
    EXPECT_EQ(list.Count(), 0);
}
