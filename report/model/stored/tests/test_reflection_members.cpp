// What the report's objects offer by name beside their stored properties: the events with their
// numbers and parameters (checked against the events a printing report really sends), the
// methods and array properties called with parameter lists, and the engine objects they hold.

#include "EngineTestKit.h"
#include "ReportModelKit.h"
#include "ReportRunKit.h"

#include "AutoSearch.h"
#include "Definition.h"
#include "Band.h"
#include "DBCalc.h"
#include "Graphics.h"
#include "Group.h"
#include "Image.h"
#include "Memo.h"
#include "ModelReflection.h"
#include "Outline.h"
#include "Parameters.h"
#include "Reflection.h"
#include "RichText.h"
#include "ReportErrors.h"
#include "Report.h"
#include "SubReport.h"
#include "TextComponents.h"
#include "Variables.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <set>

namespace {

// "Name:type" for each parameter, ":var" for one passed by reference, the class or type after
// a slash.
QString ParamsText(const std::vector<TrfParamRec>& params) {
    // Indexed by the number of a TrfDataType, so the names must stand in the order of that
    // enumeration. The index is used as it comes, so a type added there needs its name here too.
    static const char* const types[] = {"None",     "Integer", "Single", "Double", "Extended", "Currency",
                                        "Char",     "String",  "DateTime", "Date", "Time",     "Boolean",
                                        "Variant",  "Pointer", "Class",  "Enum",   "Method"};
    QStringList parts;
    for (const TrfParamRec& p : params) {
        // A by-reference Boolean named Accept becomes "Accept:Boolean:var", and a class parameter
        // named Node becomes "Node:Class/TrpOutlineNode". The expectation tables below are written
        // in this form.
        QString part = p.Name + QLatin1Char(':') + QString::fromLatin1(types[p.DataType]);
        if (!p.ClassType.isEmpty()) part += QLatin1Char('/') + p.ClassType;
        if (!p.TypeName.isEmpty()) part += QLatin1Char('/') + p.TypeName;
        // IsConst is left out of the text, so a parameter described as const reads the same here
        // as one that is not.
        if (p.IsVar) part += QStringLiteral(":var");
        parts << part;
    }
    // An empty list gives an empty string, which is what the events without parameters are
    // compared with.
    return parts.join(QLatin1Char(' '));
}

// Looks the reflection up by class name, for classes the tests have no object of. An unknown name
// throws with that name in the message, so the test fails there instead of using a null reference.
const TrfClass& Rtti(const char* className) {
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClassByName(QString::fromLatin1(className));
    if (!rtti) throw std::runtime_error(std::string("no reflection of ") + className);
    return *rtti;
}

// Asks for the reflection of the object as it really is, whatever type the caller's reference has.
// That lets one loop serve labels, bands and pipelines alike.
const TrfClass& Rtti(TrpCommunicator& object) {
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(object);
    if (!rtti) throw std::runtime_error("no reflection");
    return *rtti;
}

// Gives each test a report over three records with one group, a label and a counting variable in
// the detail band, and a count in the group footer. Tests rely on the order in which SetUp adds
// these, because they ask for them by index, so an object put in between would shift the indexes
// they expect.
class ReflectionMembers : public TReportRun {
protected:
    void SetUp() override {
        TReportRun::SetUp();
        Report = NewReport(Rows);
        Group = AddGroup(*Report, Rows, 8000);
        Detail = Report->GetDetailBand();
        // The band takes the label over in SetBand and frees it, so the pointer kept here is for
        // access and must not be deleted. The detail band already holds an object from NewReport,
        // which makes the label Objects(1).
        Label = new TrpLabel(&Form);
        Label->SetBand(Detail);
        Label->SetBounds(60000, 0, 30000, 5000);
        Label->SetCaption(QStringLiteral("caption"));
        Counter = new TrpVariable(&Form);
        Counter->SetBand(Detail);
        Counter->SetBounds(100000, 0, 20000, 5000);
        Counter->SetDataType(dtInteger);
        // Adds one at each calculation. The value is read as a double and written back, so it
        // works whatever kind the variant holds when the handler starts.
        Counter->OnCalc = [](TrpVariable*, TrpVariant& value) { value = TrpVariant(value.AsDouble() + 1); };
        Sum = new TrpDBCalc(&Form);
        // The footer band exists because AddGroup ran above; with the group made later there would
        // be no band to put the calculation in.
        Sum->SetBand(Report->GetBand(btGroupFooter, 0));
        Sum->SetBounds(0, 0, 20000, 5000);
        Sum->SetDBCalcType(dcCount);
        Sum->SetDataPipeline(&Rows.Pipeline);
        Sum->SetDataField(QStringLiteral("NAME"));
    }

    // Calls a method by name on the object's reflection.
    static TrpParamList Call(TrpCommunicator& object, const char* name, TrpParamList params = {}) {
        // CallMethod writes its "Result" into the list it is given. The list here is this
        // function's own copy, so the caller's parameters stay as they were and can be used for
        // another call, while the returned copy carries the result.
        if (!Rtti(object).CallMethod(ReflectionHandle(object), QString::fromLatin1(name), params))
            throw std::runtime_error(std::string("no method ") + name);
        return params;
    }
    // Reads a held object by name. A null return means the property was read and holds nothing; a
    // name that cannot be read also returns null but records a failure, so the two cases stay
    // apart in the test's outcome.
    static TrpCommunicator* Held(TrpCommunicator& object, const char* name) {
        TrpCommunicator* held = nullptr;
        EXPECT_TRUE(Rtti(object).GetPropObject(ReflectionHandle(object), QString::fromLatin1(name), held)) << name;
        return held;
    }

    // The first two records share the value A and the third has B. The member stands before Report
    // because members are destroyed in reverse order: the report and its calculation point at this
    // pipeline, so it has to outlive them.
    TRows Rows{{"Anna", "Andrea", "Bruno"}, {"A", "A", "B"}};
    std::unique_ptr<TrpReport> Report;
    // These point into what the report owns. They are null until SetUp has run and dangle once the
    // object they name is freed or the report is gone.
    TrpGroup* Group = nullptr;
    TrpBand* Detail = nullptr;
    TrpLabel* Label = nullptr;
    TrpVariable* Counter = nullptr;
    TrpDBCalc* Sum = nullptr;
};

// Each event as the engine numbers it, with the parameters it is sent with; asked of the class
// that sends it or of a descendant, in any case; the event lists name them.
TEST_F(ReflectionMembers, EventsHaveTheirNumbersAndParameters) {
    struct Case {
        const char* className;
        const char* name;
        int id;
        const char* params;
    };
    // A number alone does not identify an event. 53 is sent for OnGetText and for OnGetRichText,
    // and 33 for both OnCalc events, which differ in parameters: none for TrpDBCalc, a
    // by-reference Value for TrpVariable. The class has to be part of each lookup.
    const Case cases[] = {
        {"TrpDataPipeline", "OnRecordPositionChange", 37, ""},
        {"TrpDataPipeline", "onmasterrecordpositionchange", 38, ""},
        {"TrpDataPipeline", "OnTraversal", 39, ""},
        {"TrpDataPipeline", "OnGotoBookmark", 40, ""},
        {"TrpDataPipeline", "OnDataChange", 41, ""},
        {"TrpDataPipeline", "OnFirst", 42, ""},
        {"TrpDataPipeline", "OnNext", 43, ""},
        {"TrpDataPipeline", "OnPrior", 44, ""},
        {"TrpDataPipeline", "OnLast", 45, ""},
        {"TrpDataPipeline", "OnOpen", 46, ""},
        {"TrpDataPipeline", "OnClose", 47, ""},
        {"TrpReport", "BeforeAutoSearchDialogCreate", 72, ""},
        {"TrpReport", "AfterAutoSearchDialogCreate", 10, ""},
        {"TrpReport", "OnAutoSearchDialogClose", 11, ""},
        {"TrpReport", "OnGetAutoSearchValues", 12, ""},
        {"TrpReport", "OnOutlineNodeCreate", 88, "Node:Class/TrpOutlineNode Accept:Boolean:var"},
        {"TrpReport", "OnEndColumn", 15, ""},
        {"TrpReport", "OnEndFirstPass", 16, ""},
        {"TrpChildReport", "OnEndPage", 17, ""},
        {"TrpReport", "OnEndSecondPass", 18, ""},
        {"TrpReport", "OnStartColumn", 19, ""},
        {"TrpReport", "OnStartFirstPass", 20, ""},
        {"TrpReport", "OnStartPage", 21, ""},
        {"TrpReport", "OnStartSecondPass", 22, ""},
        {"TrpReport", "OnNoData", 87,
         "aDialog:Class/TObject aShowDialog:Boolean:var aDrawCommand:Class/TObject aAddDrawCommand:Boolean:var"},
        {"TrpDetailBand", "AfterPrint", 23, ""},
        {"TrpGroupFooterBand", "BeforePrint", 24, ""},
        {"TrpHeaderBand", "AfterGenerate", 25, ""},
        {"TrpBand", "BeforeGenerate", 26, ""},
        {"TrpGroup", "AfterGroupBreak", 27, ""},
        {"TrpGroup", "BeforeGroupBreak", 28, ""},
        {"TrpGroup", "BeforeHeader", 29, ""},
        {"TrpGroup", "BeforeFooter", 30, ""},
        {"TrpGroup", "OnGetBreakValue", 31, "BreakValue:String:var"},
        {"TrpLabel", "OnGetText", 53, "Text:String:var"},
        {"TrpDBText", "ONGETTEXT", 53, "Text:String:var"},
        {"TrpDBCalc", "OnCalc", 33, ""},
        {"TrpVariable", "OnCalc", 33, "Value:Variant:var"},
        {"TrpVariable", "OnReset", 34, "Value:Variant:var"},
        {"TrpDBImage", "OnGetPicture", 69, "aPicture:Class/TPicture"},
        {"TrpLine", "OnPrint", 32, ""},
        {"TrpLabel", "OnDrawCommandCreate", 84, "aDrawCommand:Class/TObject"},
        {"TrpShape", "OnDrawCommandClick", 85, "aDrawCommand:Class/TObject"},
        {"TrpDBMemo", "OnGetMemo", 86, "Lines:Class/TStrings"},
        {"TrpRichText", "OnGetRichText", 53, "Text:String:var"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + "." + c.name);
        const TrfClass& rtti = Rtti(c.className);
        TrfPropRec rec;
        ASSERT_TRUE(rtti.GetPropRec(QString::fromLatin1(c.name), rec));
        EXPECT_EQ(rec.EventID, c.id);
        EXPECT_EQ(rec.DataType, rtMethod);
        // Events come back from the same record lookup as properties, as read-only entries of the
        // method type.
        EXPECT_TRUE(rec.ReadOnly);
        EXPECT_EQ(ParamsText(rec.Params), QString::fromLatin1(c.params));
        // The parameters can be had in two ways, inside the record and through GetParams. Both are
        // compared with the same text, so they cannot drift apart unnoticed.
        std::vector<TrfParamRec> params;
        ASSERT_TRUE(rtti.GetParams(QString::fromLatin1(c.name), params));
        EXPECT_EQ(ParamsText(params), QString::fromLatin1(c.params));
        // The table spells some names in another case, such as ONGETTEXT, while the list holds the
        // names as registered, so the comparison has to ignore case.
        EXPECT_TRUE(rtti.GetEventList().contains(QString::fromLatin1(c.name), Qt::CaseInsensitive));
    }
    // The handlers published without a number of their own are listed, with no number.
    EXPECT_TRUE(Rtti("TrpLabel").GetEventList().contains(QStringLiteral("OnFormat")));
    EXPECT_TRUE(Rtti("TrpVariable").GetEventList().contains(QStringLiteral("OldOnCalc")));
    TrfPropRec rec;
    ASSERT_TRUE(Rtti("TrpVariable").GetPropRec(QStringLiteral("OldOnCalc"), rec));
    // Minus one stands for an event without a number. It cannot match a number really sent, which
    // the search by number in the next test relies on.
    EXPECT_EQ(rec.EventID, -1);
    // A band's events are no group's; an unknown name ends at the root.
    EXPECT_FALSE(Rtti("TrpGroup").GetPropRec(QStringLiteral("AfterPrint"), rec));
    std::vector<TrfParamRec> none;
    EXPECT_FALSE(Rtti("TrpLabel").GetParams(QStringLiteral("NoSuchEvent"), none));
    // Caption exists, but GetParams answers false for it, the same as for a name nobody knows. A
    // caller cannot tell the two apart by this answer alone.
    EXPECT_FALSE(Rtti("TrpLabel").GetParams(QStringLiteral("Caption"), none)); // a property has none
}

// Printing sends the events as described: every numbered event the report's objects send with
// a description in their class goes with the described parameters, passed as described.
TEST_F(ReflectionMembers, TheEventsSentCarryTheDescribedParameters) {
    // Two passes are needed for the second-pass events 18 and 22 to be sent beside the first-pass
    // ones, 16 and 20. All four are required at the end of the test.
    Report->SetPassSetting(psTwoPass);
    TrpCommunicator listener(&Form);
    // The listener has to accept each number it wants to hear of. The range goes well past 88, the
    // highest number in the table above, so an event outside the table would be recorded as well.
    for (int id = 0; id < 256; ++id)
        listener.AcceptEvent(id);
    // What was sent is turned into text inside the notification, because the parameter list
    // belongs to the sender and is not kept beyond the call. The class recorded is that of the
    // actual sender, which decides how its event is described.
    struct TSent {
        const TrfClass* Class;
        QString Params; // name, then ":var" for a reference
    };
    std::map<int, std::vector<TSent>> sent;
    // An event without parameters may arrive with a null list. The loop condition checks for that
    // first, and the names then stay empty, which matches an empty description.
    listener.OnEventNotify = [&](TrpCommunicator* sender, int id, TrpParamList* params) {
        QStringList names;
        for (int i = 0; params && i < params->Count(); ++i)
            names << params->Name(i) + (params->IsReference(params->Name(i)) ? QStringLiteral(":var") : QString());
        sent[id].push_back({TrfRTTIClassRegistry::FindRTTIClass(*sender), names.join(QLatin1Char(' '))});
    };
    // Subscriptions are made object by object: the report, the group, each band and each object in
    // a band. Anything added to the report after this list is built would not be heard.
    std::vector<TrpCommunicator*> senders = {Report.get(), Group};
    for (int b = 0; b < Report->BandCount(); ++b) {
        senders.push_back(Report->Bands(b));
        for (int i = 0; i < Report->Bands(b)->ObjectCount(); ++i)
            senders.push_back(Report->Bands(b)->Objects(i));
    }
    for (TrpCommunicator* sender : senders)
        sender->AddEventNotify(&listener);
    // The text DumpReport returns is dropped; it is called for the printing it does, during which
    // the events are sent.
    DumpReport(*Report);
    // The listener is a local object and goes out of scope before the report does, so it is taken
    // off each sender again while both exist.
    for (TrpCommunicator* sender : senders)
        sender->RemoveEventNotify(&listener);

    // Holds the numbers that were really compared. Events that the class does not publish are
    // skipped below, so without the check against this set the test would pass even if nothing had
    // been sent.
    std::set<int> checked;
    for (const auto& [id, events] : sent)
        for (const TSent& e : events) {
            ASSERT_NE(e.Class, nullptr);
            QString eventName;
            for (const QString& name : e.Class->GetEventList()) {
                TrfPropRec rec;
                // Finds the published name for a number by going through the class's own event
                // list. Events without a number carry -1 and cannot match, since the recorded
                // numbers run from 0 to 255.
                if (e.Class->GetPropRec(name, rec) && rec.EventID == id) eventName = name;
            }
            if (eventName.isEmpty()) continue; // not one of the class's published events
            SCOPED_TRACE((e.Class->ClassName() + QLatin1Char('.') + eventName).toStdString());
            std::vector<TrfParamRec> params;
            ASSERT_TRUE(e.Class->GetParams(eventName, params));
            QStringList described;
            // A sent parameter list is compared by name and by whether each entry is a reference.
            // Order matters because the names are joined into one string; the data types are not
            // part of this comparison.
            for (const TrfParamRec& p : params)
                described << p.Name + (p.IsVar ? QStringLiteral(":var") : QString());
            EXPECT_EQ(e.Params, described.join(QLatin1Char(' ')));
            checked.insert(id);
        }
    // The bands', the group's, the texts', the variable's, the calculation's and the report's
    // passes and pages.
    for (const int id : {16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 53, 84})
        EXPECT_TRUE(checked.count(id)) << "event " << id << " not seen";
}

// Reading "Text" by name runs the whole text chain: the handler, then event 53, whose
// subscribers may change the text.
TEST_F(ReflectionMembers, ReadingTextByNameFiresOnGetText) {
    // Counts the handler's runs, so that reading the property once is also shown to run the chain
    // once. A second run could otherwise hide behind a correct final text.
    int handled = 0;
    Label->OnGetText = [&](TrpCustomText*, QString& text) {
        ++handled;
        text += QStringLiteral("+handler");
    };
    TrpCommunicator subscriber(&Form);
    subscriber.AcceptEvent(evGetText);
    // The subscriber receives the text under the name "Text" and writes it back under the same
    // name. The sender picks up the changed value, which is how a by-reference parameter works in
    // a notification.
    subscriber.OnEventNotify = [](TrpCommunicator*, int, TrpParamList* params) {
        params->SetValue(QStringLiteral("Text"), TrpVariant(params->Value(QStringLiteral("Text")).AsString() + "+event"));
    };
    Label->AddEventNotify(&subscriber);
    // The text grows in a fixed order: "caption" is the label's own, the handler makes it
    // "caption+handler", and the event makes it "caption+handler+event". With the two steps
    // swapped, the endings would come out in the other order.
    EXPECT_EQ(GetStrPropertyByName(Label, QStringLiteral("text")), QStringLiteral("caption+handler+event"));
    EXPECT_EQ(handled, 1);
    // The subscriber lives on this test's stack, while the label lives until the report is
    // destroyed, so the link is cut before the subscriber disappears.
    Label->RemoveEventNotify(&subscriber);
}

// The methods and array properties, each called by name with its parameters.
TEST_F(ReflectionMembers, MethodsAndArrayPropertiesAreCalledByName) {
    // Builds the parameter list of an array property: a single entry named "Index". Each call
    // makes a new list, so the cases do not share one.
    const auto at = [](int index) {
        TrpParamList p;
        p.AddValue(QStringLiteral("Index"), TrpVariant(index));
        return p;
    };
    struct Case {
        const char* what;
        TrpCommunicator* object;
        const char* method;
        TrpParamList params;
        TrpCommunicator* expected;
    };
    // The kind of band can be given by the name of the enumeration value, as here, or by its
    // number, as in the next list. Both forms have to reach the same GetBand.
    TrpParamList band;
    band.AddValue(QStringLiteral("BandType"), TrpVariant(QStringLiteral("btGroupFooter")));
    band.AddValue(QStringLiteral("GroupIndex"), TrpVariant(0));
    TrpParamList detail;
    detail.AddValue(QStringLiteral("BandType"), TrpVariant(int(btDetail)));
    detail.AddValue(QStringLiteral("GroupIndex"), TrpVariant(0));
    // The expected objects come from the direct accessors, so each case shows that the by-name
    // route ends at the same object. "Variables" counts only variables: the counter is number 0
    // there although the label and another object stand before it in "Objects".
    const Case cases[] = {
        {"a band by kind", Report.get(), "GetBand", band, Report->GetBand(btGroupFooter, 0)},
        {"a band by number", Report.get(), "getband", detail, Detail},
        {"a band by index", Report.get(), "Bands", at(1), Report->Bands(1)},
        {"a group by index", Report.get(), "Groups", at(0), Group},
        {"a group's header band", Report.get(), "GroupHeaderBand", at(0), Report->GetBand(btGroupHeader, 0)},
        {"a group's footer band", Report.get(), "GroupFooter", at(0), Report->GetBand(btGroupFooter, 0)},
        {"a band's object", Detail, "Objects", at(1), Label},
        {"a band's variable", Detail, "Variables", at(0), Counter},
        {"a pipeline's field", &Rows.Pipeline, "Fields", at(0), Rows.Pipeline.GetField(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TrpParamList result = Call(*c.object, c.method, c.params);
        // The pointers are compared, so an equal copy would not pass.
        EXPECT_EQ(result.Object<TrpCommunicator>(QStringLiteral("Result")), c.expected);
    }
    // An index outside the list is refused, not read.
    for (const char* method : {"Bands", "Groups", "GroupHeader"})
        EXPECT_THROW(Call(*Report, method, at(7)), EConvertError) << method;
    // The lower bound: -1 has to be refused just as 7 is refused above for being past the end.
    EXPECT_THROW(Call(*Detail, "Objects", at(-1)), EConvertError);
    TrpParamList unknownKind;
    unknownKind.AddValue(QStringLiteral("BandType"), TrpVariant(QStringLiteral("btNothing")));
    EXPECT_THROW(Call(*Report, "GetBand", unknownKind), EConvertError);

    // Search criteria made, found and described by name.
    TrpParamList create;
    // The operator is passed as the name of its enumeration value. The expression "Anna,Bruno" is
    // split at the comma into two search values, which the checks on "ValueCount" and "Values"
    // below depend on.
    create.AddValue(QStringLiteral("aDataPipelineName"), TrpVariant(QStringLiteral("Rows")));
    create.AddValue(QStringLiteral("aFieldName"), TrpVariant(QStringLiteral("NAME")));
    create.AddValue(QStringLiteral("aOperator"), TrpVariant(QStringLiteral("soEqual")));
    create.AddValue(QStringLiteral("aExpression"), TrpVariant(QStringLiteral("Anna,Bruno")));
    create.AddValue(QStringLiteral("aMandatory"), TrpVariant(false));
    auto* field = Call(*Report, "CreateAutoSearchCriteria", create).Object<TrpAutoSearchField>(QStringLiteral("Result"));
    // The criterion is used directly further down, so a null result has to end the test here.
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Report->AutoSearchFieldCount(), 1);
    TrpParamList byName;
    byName.AddValue(QStringLiteral("aDataPipelineName"), TrpVariant(QStringLiteral("Rows")));
    // Created as NAME and looked up as "name": finding the same criterion shows that the field
    // name is matched without regard to case.
    byName.AddValue(QStringLiteral("aFieldName"), TrpVariant(QStringLiteral("name")));
    EXPECT_EQ(Call(*Report, "AutoSearchCriteriaByName", byName).Object<TrpAutoSearchField>(QStringLiteral("Result")),
              field);
    EXPECT_EQ(Call(*Report, "AutoSearchFields", at(0)).Object<TrpAutoSearchField>(QStringLiteral("Result")), field);
    EXPECT_EQ(GetOrdPropertyByName(Report.get(), QStringLiteral("AutoSearchFieldCount")), 1);
    EXPECT_EQ(Call(*Report, "GetAutoSearchDescriptionAsString").Value(QStringLiteral("Result")).AsString(),
              Report->GetAutoSearchDescription());
    EXPECT_EQ(GetStrPropertyByName(Report.get(), QStringLiteral("AutoSearchDescription")),
              Report->GetAutoSearchDescription());
    QStringList lines;
    TrpParamList into;
    // The list is passed by address and the method fills the caller's own lines, so nothing needs
    // to be read from the returned parameters. The lines must outlive the call.
    into.AddObject(QStringLiteral("aLines"), &lines);
    Call(*Report, "GetAutoSearchDescriptionLines", into);
    QStringList expectedLines;
    Report->GetAutoSearchDescriptionLines(expectedLines);
    EXPECT_EQ(lines, expectedLines);
    // Without this, two empty lists would count as agreement.
    EXPECT_FALSE(lines.isEmpty());
    // The criterion's values by index; DisableCriteria.
    EXPECT_EQ(GetOrdPropertyByName(field, QStringLiteral("ValueCount")), 2);
    // "Anna,Bruno" gives value 0 as Anna and value 1 as Bruno. "Value" without an index reads the
    // first, and index 2 is one past the end and refused.
    EXPECT_EQ(Call(*field, "Values", at(1)).Value(QStringLiteral("Result")), TrpVariant(QStringLiteral("Bruno")));
    EXPECT_EQ(GetStrPropertyByName(field, QStringLiteral("Value")), QStringLiteral("Anna"));
    EXPECT_THROW(Call(*field, "Values", at(2)), EConvertError);
    Call(*field, "DisableCriteria");
    EXPECT_FALSE(field->CriteriaEnabled());

    // Every engine object answers its class name.
    EXPECT_EQ(Call(*Group, "ClassName").Value(QStringLiteral("Result")).AsString(), QStringLiteral("TrpGroup"));
    // The calculation's look-ahead value without look-ahead is "0"; Clear resets its value.
    Sum->Value = 7;
    // The value was set to 7 just before, so a zero afterwards can only come from the call.
    Call(*Sum, "Clear");
    EXPECT_EQ(Sum->Value, 0);
}

// The engine objects held, read by name and, where writable, set through the setters (a setter's
// refusal or an object of the wrong class leaves everything as it was).
TEST_F(ReflectionMembers, HeldObjectsAreReadAndSetByName) {
    EXPECT_EQ(Held(*Report, "DetailBand"), Detail);
    EXPECT_EQ(Held(*Report, "detail"), Detail);
    EXPECT_EQ(Held(*Report, "Header"), Report->GetBand(btHeader));
    // The report has no title band. The name is still known and the read succeeds, with null as
    // the answer.
    EXPECT_EQ(Held(*Report, "TitleBand"), nullptr);
    EXPECT_EQ(Held(*Report, "ActiveReport"), Report.get());
    EXPECT_EQ(Held(*Report, "CacheManager"), &Report->CacheManager());
    EXPECT_EQ(Held(*Report, "MainReport"), Report.get());
    EXPECT_EQ(Held(*Report, "DataPipeline"), &Rows.Pipeline);
    EXPECT_EQ(Held(*Detail, "Report"), Report.get());
    EXPECT_EQ(Held(*Group, "HeaderBand"), Report->GetBand(btGroupHeader, 0));
    EXPECT_EQ(Held(*Report->GetBand(btGroupFooter, 0), "Group"), Group);
    EXPECT_EQ(Held(*Detail, "CurrentObject"), nullptr); // not printing
    // A footer's print height is fixed: read, not written, by name.
    TrpBand* pageFooter = Report->GetBand(btFooter);
    // An enumeration read as a string comes back as its number in text, here "0", not as the name
    // of the value.
    EXPECT_EQ(GetStrPropertyByName(pageFooter, QStringLiteral("PrintHeight")), QStringLiteral("0"));
    // A property that is read-only for this class is refused by a false return, not by an
    // exception. The same name can be written on a detail band, as the table of records further
    // down shows.
    EXPECT_FALSE(Rtti(*pageFooter).SetPropValue(ReflectionHandle(*pageFooter), QStringLiteral("PrintHeight"),
                                                  TrpVariant(QStringLiteral("phDynamic"))));
    EXPECT_EQ(Held(*Group, "DataPipeline"), &Rows.Pipeline);
    EXPECT_EQ(Held(*Label, "Band"), Detail);
    EXPECT_EQ(Held(*Label, "Parent"), Detail);
    EXPECT_EQ(GetOrdPropertyByName(Label, QStringLiteral("Index")), Detail->IndexOfObject(Label));
    // Null until a group is set. The label's ResetGroup is set below through the same kind of
    // property.
    EXPECT_EQ(Held(*Counter, "ResetGroup"), nullptr);
    // A variable follows a group or a pipeline.
    ASSERT_TRUE(Rtti(*Counter).SetPropObject(ReflectionHandle(*Counter), QStringLiteral("CalcComponent"), &Rows.Pipeline));
    EXPECT_EQ(Counter->CalcComponent(), &Rows.Pipeline);
    ASSERT_TRUE(Rtti(*Counter).SetPropObject(ReflectionHandle(*Counter), QStringLiteral("ResetComponent"), Group));
    EXPECT_EQ(Held(*Counter, "ResetComponent"), Group);
    EXPECT_EQ(Held(*Detail->Objects(0), "DataPipeline"), &Rows.Pipeline);
    EXPECT_EQ(Held(*Rows.Pipeline.GetField(0), "DataPipeline"), &Rows.Pipeline);

    const TrfClass& label = Rtti(*Label);
    TrpBand* footer = Report->GetBand(btFooter);
    // From here on the label is in the footer and no longer among the detail band's objects. The
    // refusals that follow are checked against the footer for that reason.
    ASSERT_TRUE(label.SetPropObject(ReflectionHandle(*Label), QStringLiteral("band"), footer));
    EXPECT_EQ(Label->Band(), footer);
    EXPECT_FALSE(label.SetPropObject(ReflectionHandle(*Label), QStringLiteral("Band"), nullptr)); // would orphan it
    EXPECT_FALSE(label.SetPropObject(ReflectionHandle(*Label), QStringLiteral("Band"), Group));   // no band
    EXPECT_EQ(Label->Band(), footer);
    ASSERT_TRUE(label.SetPropObject(ReflectionHandle(*Label), QStringLiteral("ResetGroup"), Group));
    EXPECT_EQ(Label->ResetGroup(), Group);
    EXPECT_FALSE(label.SetPropObject(ReflectionHandle(*Label), QStringLiteral("NextSibling"), Counter)); // read-only
    EXPECT_FALSE(label.SetPropObject(ReflectionHandle(*Label), QStringLiteral("Parent"), nullptr));
    // Owned objects move between owners of their kind; what their maker owns is not given away.
    TrpLabel loose(&Form);
    // The label is a stack object without a band. A band frees what it holds, so accepting this
    // one would lead to its being destroyed twice: once by the band and once at the end of the
    // scope. The loose group and the loose parameter below are refused on the same ground.
    EXPECT_FALSE(Rtti(loose).SetPropObject(ReflectionHandle(loose), QStringLiteral("Band"), footer));
    EXPECT_EQ(loose.Band(), nullptr);
    TrpGroup looseGroup(&Form);
    EXPECT_FALSE(Rtti(looseGroup).SetPropObject(ReflectionHandle(looseGroup), QStringLiteral("Report"), Report.get()));
    // A null report would leave the group without the owner that frees it.
    EXPECT_FALSE(Rtti(*Group).SetPropObject(ReflectionHandle(*Group), QStringLiteral("Report"), nullptr));
    EXPECT_EQ(Group->Report(), Report.get());
    TrpParameter looseParameter;
    EXPECT_FALSE(Rtti(looseParameter).SetPropObject(ReflectionHandle(looseParameter), QStringLiteral("Parent"),
                                                    &Report->Parameters()));
    EXPECT_EQ(looseParameter.Parent(), nullptr);

    // The report's parameters: the list by name; a list given is copied into it.
    TrpParameterList source;
    source.Add(QStringLiteral("Year"), dtInteger, TrpVariant(2026));
    const TrfClass& report = Rtti(*Report);
    // The values are copied into the report's own list and the given list is not taken over. That
    // is why the source still counts one parameter afterwards and may be a local object.
    ASSERT_TRUE(report.SetPropObject(ReflectionHandle(*Report), QStringLiteral("Parameters"), &source));
    EXPECT_EQ(Held(*Report, "Parameters"), Report->ParametersIfAny());
    EXPECT_EQ(Report->Parameters().GetValue(QStringLiteral("year")), TrpVariant(2026));
    EXPECT_EQ(source.Count(), 1);
    EXPECT_FALSE(report.SetPropObject(ReflectionHandle(*Report), QStringLiteral("Parameters"), Label));

    // A parameter moved by its position; the record says what each name is.
    Report->Parameters().Add(QStringLiteral("Month"), dtInteger, TrpVariant(5));
    // Month was added after Year, so it is number 1. Setting its position to 0 puts it before
    // Year. The object itself stays the same, so the pointer taken here is still good after the
    // move.
    TrpParameter* month = Report->Parameters().Parameter(1);
    SetOrdPropertyByName(month, QStringLiteral("Position"), 0);
    EXPECT_EQ(Report->Parameters().Parameter(0), month);
    EXPECT_EQ(GetOrdPropertyByName(month, QStringLiteral("Index")), 0);

    // The field classOrType holds the type name for an enumeration and the class name for
    // everything else. It is empty for plain values and for array properties that do not return
    // objects.
    struct Record {
        const char* className;
        const char* name;
        TrfDataType type;
        const char* classOrType;
        bool readOnly;
        bool isArray;
    };
    // Arrays and methods share the method type and differ only in isArray: "Bands" is an array,
    // "GetBand" is not. Whether a name can be written depends on the class, as PrintHeight shows:
    // read-only on a footer band, writable on a detail band.
    const Record records[] = {
        {"TrpReport", "Parameters", rtClass, "TrpParameterList", false, false},
        {"TrpReport", "Bands", rtMethod, "TrpBand", true, true},
        {"TrpReport", "GetBand", rtMethod, "TrpBand", true, false},
        {"TrpReport", "AutoSearchFields", rtMethod, "TrpAutoSearchField", true, true},
        {"TrpReport", "Modified", rtBoolean, "", false, false},
        {"TrpReport", "PrintDateTime", rtDateTime, "", true, false},
        {"TrpLabel", "BandType", rtEnum, "TrpBandType", true, false},
        {"TrpLabel", "NextSibling", rtClass, "TrpComponent", true, false},
        {"TrpDetailBand", "Caption", rtString, "", false, false},
        {"TrpDetailBand", "Objects", rtMethod, "TrpComponent", true, true},
        {"TrpGroup", "Units", rtEnum, "TrpUnitType", false, false},
        {"TrpSubReport", "Expansions", rtMethod, "", true, true},
        {"TrpVariable", "AsDate", rtDate, "", false, false},
        {"TrpAutoSearchField", "Values", rtMethod, "", true, true},
        {"TrpFooterBand", "PrintHeight", rtEnum, "TrpPrintHeightType", true, false},
        {"TrpDetailBand", "PrintHeight", rtEnum, "TrpPrintHeightType", false, false},
        {"TrpDetailBand", "DataPipeline", rtClass, "TrpDataPipeline", false, false},
        {"TrpDetailBand", "BandsPerRecordCount", rtInteger, "", true, false},
        {"TrpGroupHeaderBand", "Group", rtClass, "TrpGroup", true, false},
        {"TrpGroupHeaderBand", "AlreadyPageBreak", rtBoolean, "", true, false},
        {"TrpHeaderBand", "CurrentObject", rtClass, "TrpComponent", true, false},
        {"TrpRegion", "Objects", rtMethod, "TrpComponent", true, true},
        {"TrpMemo", "ShiftRelativeTo", rtClass, "TrpStretchable", false, false},
        {"TrpMemo", "KeptTogether", rtBoolean, "", true, false},
        {"TrpLabel", "DataPipeline", rtClass, "TrpDataPipeline", false, false},
        {"TrpOutlineNode", "ChildNodes", rtMethod, "TrpTreeNode", true, true},
        {"TrpOutlineNode", "ParentNode", rtClass, "TrpTreeNode", false, false},
    };
    for (const Record& r : records) {
        SCOPED_TRACE(std::string(r.className) + "." + r.name);
        TrfPropRec rec;
        ASSERT_TRUE(Rtti(r.className).GetPropRec(QString::fromLatin1(r.name), rec));
        EXPECT_EQ(rec.DataType, r.type);
        // The record keeps the two kinds of name in separate fields, so the field to compare is
        // chosen by the expected type.
        EXPECT_EQ(r.type == rtEnum ? rec.TypeName : rec.ClassType, QString::fromLatin1(r.classOrType));
        EXPECT_EQ(rec.ReadOnly, r.readOnly);
        EXPECT_EQ(rec.IsArray, r.isArray);
    }
}

// Records marked read-only that are still written by name: a text's AutoSize (a shape's is not
// marked), a system variable's VarType, a DB calc's Value.
TEST_F(ReflectionMembers, ReadOnlyMarksStillWrittenByName) {
    // Given to the detail band on the next line, which then owns it; the same goes for the shape.
    auto* clock = new TrpSystemVariable(&Form);
    clock->SetBand(Detail);
    auto* shape = new TrpShape(&Form);
    shape->SetBand(Detail);
    struct Case {
        TrpCommunicator* object;
        const char* name;
        bool marked;
        TrpVariant written;
    };
    const Case cases[] = {
        {Label, "AutoSize", true, TrpVariant(true)},
        {shape, "AutoSize", false, TrpVariant(true)},
        {clock, "VarType", true, TrpVariant(int64_t(vtPageNo))},
        {Sum, "Value", true, TrpVariant(7.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrfClass& rtti = Rtti(*c.object);
        TrfPropRec rec;
        ASSERT_TRUE(rtti.GetPropRec(QString::fromLatin1(c.name).toLower(), rec));
        // The mark is information for whoever reads the record. The write that follows succeeds
        // whether or not it is set, so code must not take the mark as proof that SetPropValue will
        // refuse.
        EXPECT_EQ(rec.ReadOnly, c.marked);
        ASSERT_TRUE(rtti.SetPropValue(ReflectionHandle(*c.object), QString::fromLatin1(c.name), c.written));
        TrpVariant value;
        ASSERT_TRUE(rtti.GetPropValue(ReflectionHandle(*c.object), QString::fromLatin1(c.name), value));
        // Both sides are turned into numbers, so one comparison serves a Boolean, an enumeration
        // value and a fraction.
        EXPECT_EQ(value.AsDouble(), c.written.AsDouble());
    }
    EXPECT_EQ(clock->VarType(), vtPageNo);
    EXPECT_TRUE(Label->AutoSize());
}

// Objects of classes outside the engine's by name: the report's template and designer, a
// cacheable's stream, a field's picture (none for bytes that are no picture), a pipeline's view.
TEST_F(ReflectionMembers, ObjectsOutsideTheEngineByName) {
    // Reads a property whose type lies outside the engine's own classes, wrapped in a std::any.
    // The casts below must name exactly the type stored, including that it is a pointer, since
    // std::any_cast throws for any other type.
    const auto foreign = [](TrpCommunicator& object, const char* name) {
        std::any value;
        EXPECT_TRUE(Rtti(object).GetPropForeign(ReflectionHandle(object), QString::fromLatin1(name), value)) << name;
        return value;
    };
    TrfPropRec rec;
    ASSERT_TRUE(Rtti(*Report).GetPropRec(QStringLiteral("template"), rec));
    EXPECT_EQ(rec.ClassType, QStringLiteral("TrpReportTemplate"));
    EXPECT_EQ(std::any_cast<TrpReportTemplate*>(foreign(*Report, "Template")), &Report->Template());

    struct TQuietDesigner : TrpDesigner {
        void DesignerMessage(int, TrpCommunicator*, bool) override {}
    } designer;
    // With no designer set, the value still holds a TrpDesigner pointer, which is null. An empty
    // std::any would make the cast throw.
    EXPECT_EQ(std::any_cast<TrpDesigner*>(foreign(*Report, "ReportDesigner")), nullptr);
    Report->SetReportDesigner(&designer);
    EXPECT_EQ(std::any_cast<TrpDesigner*>(foreign(*Report, "ReportDesigner")), &designer);
    // The designer is local to this test and the report outlives it, so the report must let go of
    // it first. The label's stream is cleared below for the same reason.
    Report->SetReportDesigner(nullptr);

    QBuffer cache;
    Label->CacheStream = &cache;
    EXPECT_EQ(std::any_cast<QIODevice*>(foreign(*Label, "CacheStream")), &cache);
    Label->CacheStream = nullptr;
    std::any none;
    EXPECT_FALSE(Rtti(*Label).GetPropForeign(ReflectionHandle(*Label), QStringLiteral("Caption"), none));

    QByteArray bytes;
    {
        // Writes a small picture of 3 by 2 pixels into the bytes as BMP. The inner block ends the
        // buffer's life before the bytes are read elsewhere.
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "BMP");
    }
    // The bytes are captured by reference, so assigning to them later changes what the field
    // delivers without setting the handler again. The second half of the check depends on this.
    Rows.Pipeline.OnGetFieldAsPicture = [&bytes](const QString&) { return bytes; };
    TrpField* name = Rows.Pipeline.GetField(0);
    const TrpPicture picture = std::any_cast<TrpPicture>(foreign(*name, "AsPicture"));
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 2);
    bytes = "no picture";
    // A picture object comes back even for bytes that cannot be read as one; what is missing is
    // its graphic. Callers have to look at Graphic and not at whether the read succeeded.
    EXPECT_EQ(std::any_cast<TrpPicture>(foreign(*name, "AsPicture")).Graphic(), nullptr);

    // Starts with an object that is certainly not null, so the null afterwards shows that the call
    // wrote the answer.
    TrpCommunicator* view = Label;
    ASSERT_TRUE(Rtti(Rows.Pipeline).GetPropObject(ReflectionHandle(Rows.Pipeline), QStringLiteral("DataView"), view));
    EXPECT_EQ(view, nullptr);
}

// Create, Free and Assign by name. A new object goes at once to the holder that frees it (a band
// for a component, a report for a band or a group); one is freed only from its holder and not
// while its report prints; an object assigns only from one of its own class.
TEST_F(ReflectionMembers, ObjectsMadeFreedAndAssignedByName) {
    // Calls the constructor with a null handle, because there is no object yet; the class alone
    // decides what is made. The entry "Owner" is left out entirely for a null owner, so the
    // missing parameter is what gets tested.
    const auto make = [](const char* className, TrpCommunicator* owner) {
        TrpParamList params;
        if (owner) params.AddObject(QStringLiteral("Owner"), owner);
        EXPECT_TRUE(Rtti(className).CallMethod(nullptr, QStringLiteral("create"), params));
        return params.Object<TrpCommunicator>(QStringLiteral("Result"));
    };
    const auto callFree = [](TrpCommunicator& object) {
        TrpParamList none;
        return Rtti(object).CallMethod(ReflectionHandle(object), QStringLiteral("Free"), none);
    };
    TrfPropRec rec;
    ASSERT_TRUE(Rtti("TrpMemo").GetPropRec(QStringLiteral("Create"), rec));
    EXPECT_TRUE(rec.IsConstructor);
    EXPECT_EQ(rec.ClassType, QStringLiteral("TrpMemo"));
    // The description of a constructor includes its result as a last parameter, under the name
    // that the caller reads it back by.
    EXPECT_EQ(ParamsText(rec.Params), QStringLiteral("Owner:Class/TComponent Result:Class/TrpMemo"));

    const int objects = Detail->ObjectCount();
    auto* memo = dynamic_cast<TrpMemo*>(make("TrpMemo", Detail));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Band(), Detail);
    // The parameter called "Owner" is the band, which becomes the holder. The component's Owner is
    // then the band's own owner, not the band itself.
    EXPECT_EQ(memo->Owner(), Detail->Owner());
    const int groups = Report->GroupCount();
    auto* group = dynamic_cast<TrpGroup*>(make("TrpGroup", Report.get()));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Report->GroupCount(), groups + 1);

    // Refused, nothing made: no owner, an owner of the wrong kind, a class not made by name.
    const std::pair<const char*, TrpCommunicator*> refused[] = {
        {"TrpMemo", nullptr},          {"TrpMemo", Report.get()},         {"TrpGroup", Detail},
        {"TrpGroupHeaderBand", Report.get()}, {"TrpCustomText", Detail}, {"TrpReport", Detail},
    };
    for (const auto& [className, owner] : refused) {
        SCOPED_TRACE(className);
        TrpParamList params;
        if (owner) params.AddObject(QStringLiteral("Owner"), owner);
        EXPECT_THROW(Rtti(className).CallMethod(nullptr, QStringLiteral("Create"), params), EConvertError);
    }
    // Still one more than at the start, from the memo made above: none of the refused calls left
    // an object behind. The same holds for the group count.
    EXPECT_EQ(Detail->ObjectCount(), objects + 1);
    EXPECT_EQ(Report->GroupCount(), groups + 1);

    // Freed from their holders.
    EXPECT_TRUE(callFree(*memo));
    EXPECT_EQ(Detail->ObjectCount(), objects);
    EXPECT_TRUE(callFree(*group));
    EXPECT_EQ(Report->GroupCount(), groups);
    // Not: one its maker holds, the report, a pipeline; a component while the report prints.
    TrpLabel loose(&Form);
    for (TrpCommunicator* object : std::initializer_list<TrpCommunicator*>{&loose, Report.get(), &Rows.Pipeline})
        EXPECT_THROW(callFree(*object), EConvertError) << object->ClassName().toStdString();
    int refusedWhilePrinting = 0;
    // The refusal is caught inside the handler so that it does not break off the printing. The
    // test then needs the count to know that each attempt was refused.
    Detail->BeforePrint = [&](TrpBand*) {
        try {
            callFree(*Label);
        } catch (const EConvertError&) {
            ++refusedWhilePrinting;
        }
    };
    DumpReport(*Report);
    Detail->BeforePrint = nullptr;
    // The band prints once for each record in this report, so three names give three refusals.
    EXPECT_EQ(refusedWhilePrinting, int(Rows.Names.size()));
    EXPECT_EQ(Label->Band(), Detail);

    // Assign: a parameter from a parameter; not from an object of another class.
    TrpParameter* first = Report->Parameters().Add(QStringLiteral("First"), dtInteger, TrpVariant(7));
    TrpParameter* second = Report->Parameters().Add(QStringLiteral("Second"), dtString, TrpVariant(QStringLiteral("x")));
    TrpParamList source;
    source.AddObject(QStringLiteral("Source"), first);
    // Type and value both come from the source: the second parameter starts as the string "x" and
    // ends as the integer 7.
    EXPECT_TRUE(Rtti(*second).CallMethod(ReflectionHandle(*second), QStringLiteral("Assign"), source));
    EXPECT_EQ(second->DataType(), dtInteger);
    EXPECT_EQ(second->Value().AsDouble(), 7);
    TrpParamList wrong;
    wrong.AddObject(QStringLiteral("Source"), Label);
    EXPECT_THROW(Rtti(*second).CallMethod(ReflectionHandle(*second), QStringLiteral("Assign"), wrong), EConvertError);
    EXPECT_THROW(Rtti(*Label).CallMethod(ReflectionHandle(*Label), QStringLiteral("Assign"), source), EConvertError);
}

// A variable's typed values: the date and the time read the date-time value and writing any of
// them makes the variable a date-time; an empty value changes nothing; SaveToCache by name
// writes the page's record.
TEST_F(ReflectionMembers, AVariablesTypedValuesByName) {
    const TrfClass& rtti = Rtti(*Counter);
    void* handle = ReflectionHandle(*Counter);
    // The variable starts as an integer and becomes a date-time through this write. The number
    // 45000.5 carries half a day beside the date.
    ASSERT_TRUE(rtti.SetPropValue(handle, QStringLiteral("AsDate"), TrpVariant::OfDate(45000.5)));
    EXPECT_EQ(Counter->DataType(), dtDateTime);
    TrpVariant value;
    for (const char* name : {"AsDate", "AsTime", "AsDateTime"}) {
        ASSERT_TRUE(rtti.GetPropValue(handle, QString::fromLatin1(name), value)) << name;
        // All three names read the whole number back. AsDate does not cut off the half day, and
        // AsTime does not drop the days.
        EXPECT_EQ(value.AsDouble(), 45000.5) << name;
    }
    ASSERT_TRUE(rtti.SetPropValue(handle, QStringLiteral("AsCurrency"), TrpVariant(12.5)));
    EXPECT_EQ(Counter->DataType(), dtCurrency);
    ASSERT_TRUE(rtti.GetPropValue(handle, QStringLiteral("AsCurrency"), value));
    EXPECT_EQ(value, TrpVariant::OfCurrency(12.5));
    ASSERT_TRUE(rtti.SetPropValue(handle, QStringLiteral("AsChar"), TrpVariant(QStringLiteral("Q"))));
    EXPECT_EQ(GetStrPropertyByName(Counter, QStringLiteral("AsChar")), QStringLiteral("Q"));
    ASSERT_TRUE(rtti.SetPropValue(handle, QStringLiteral("AsInteger"), TrpVariant(41)));
    // An empty variant is accepted by the call, but the 41 written just before stays. Writing it
    // does not clear the variable.
    ASSERT_TRUE(rtti.SetPropValue(handle, QStringLiteral("Value"), TrpVariant()));
    EXPECT_EQ(GetOrdPropertyByName(Counter, QStringLiteral("AsInteger")), 41);

    // Cleared first so that the flag found set afterwards comes from this call and not from an
    // earlier one.
    Counter->JustSaved = false;
    TrpParamList page;
    page.AddValue(QStringLiteral("aCachePageNo"), TrpVariant(1));
    Call(*Counter, "SaveToCache", page);
    EXPECT_TRUE(Counter->JustSaved);
    TrpParamList wrong;
    wrong.AddValue(QStringLiteral("aCachePageNo"), TrpVariant(-3));
    EXPECT_THROW(Call(*Counter, "SaveToCache", wrong), EConvertError);
}

// A tree node by name: its counts, its walks, a child added and a clone placed under a parent.
TEST_F(ReflectionMembers, ATreeNodeIsWalkedByName) {
    TrpOutlineNode root;
    TrpTreeNode* first = root.Add();
    TrpTreeNode* second = root.Add();
    TrpTreeNode* deep = first->Add();
    // The tree has two children under the root and one below the first: first, deep, second. All
    // three are descendants, so the count is 3, although the root has only two direct children.
    // Levels start at 0 for the root, which puts the deep node at 2.
    EXPECT_EQ(GetOrdPropertyByName(&root, QStringLiteral("AbsoluteChildNodeCount")), 3);
    EXPECT_EQ(GetOrdPropertyByName(deep, QStringLiteral("Level")), 2);
    EXPECT_EQ(Call(root, "GetFirstChild").Object<TrpTreeNode>(QStringLiteral("Result")), first);
    // The walk goes down before it goes sideways: from the first node to its child, then on to the
    // second node. GetPrevious takes the same path backwards.
    EXPECT_EQ(Call(*first, "GetNext").Object<TrpTreeNode>(QStringLiteral("Result")), deep);
    EXPECT_EQ(Call(*deep, "GetNext").Object<TrpTreeNode>(QStringLiteral("Result")), second);
    EXPECT_EQ(Call(*second, "GetPrevious").Object<TrpTreeNode>(QStringLiteral("Result")), deep);
    EXPECT_EQ(Call(root, "GetLastChildDescendent").Object<TrpTreeNode>(QStringLiteral("Result")), second);
    TrpTreeNode* added = Call(*second, "Add").Object<TrpTreeNode>(QStringLiteral("Result"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->ParentNode(), second);
    TrpParamList clone;
    clone.AddObject(QStringLiteral("aNewParent"), second);
    clone.AddValue(QStringLiteral("aRecurse"), TrpVariant(true));
    // The copy goes under the second node. With aRecurse true it brings a copy of the first node's
    // one child, hence the child count of 1 below.
    TrpTreeNode* copy = Call(*first, "CloneNode", clone).Object<TrpTreeNode>(QStringLiteral("Result"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ParentNode(), second);
    EXPECT_EQ(copy->ChildNodeCount(), 1);
    TrpParamList orphan;
    orphan.AddValue(QStringLiteral("aRecurse"), TrpVariant(true));
    EXPECT_THROW(Call(*first, "CloneNode", orphan), EConvertError); // no one would own it
    const TrfClass& rtti = Rtti(*deep);
    // The order matters here: once the deep node is a child of the second, putting the second
    // under the deep one would close a circle, and that is what is refused further down.
    EXPECT_TRUE(rtti.SetPropObject(ReflectionHandle(*deep), QStringLiteral("ParentNode"), second));
    EXPECT_EQ(deep->ParentNode(), second);
    EXPECT_FALSE(rtti.SetPropObject(ReflectionHandle(*deep), QStringLiteral("ParentNode"), nullptr));
    EXPECT_FALSE(rtti.SetPropObject(ReflectionHandle(*second), QStringLiteral("ParentNode"), deep)); // its own child
    TrpOutlineNode other;
    EXPECT_FALSE(rtti.SetPropObject(ReflectionHandle(other), QStringLiteral("ParentNode"), second)); // its maker's
    // The refused moves left the second node where it was.
    EXPECT_EQ(second->ParentNode(), &root);
}

} // namespace

namespace {

// A report's search criteria travel into groups of copies and from there into another report:
// made there when it has none, copied onto its own when it has as many, refused when the counts
// differ; the groups end empty.
TEST_F(ReflectionMembers, SearchCriteriaTravelToACopyOfTheReport) {
    // Makes a criterion on the "Rows" pipeline that compares for equality and is not mandatory. It
    // returns the new field, so a caller can change it in the same statement.
    const auto criterion = [](TrpReport& report, const char* field, const char* expression) {
        return report.CreateAutoSearchCriteria(QStringLiteral("Rows"), QString::fromLatin1(field), soEqual,
                                               QString::fromLatin1(expression), false);
    };
    criterion(*Report, "NAME", "Anna");
    // Set on the second criterion so that the copies can be shown to carry this setting as well as
    // the expression.
    criterion(*Report, "GROUP", "A,B")->SetShowAllValues(true);
    EXPECT_TRUE(TrpAutoSearchRTTI::HasAutoSearchFields(Report.get()));
    EXPECT_FALSE(TrpAutoSearchRTTI::HasAutoSearchFields(nullptr));
    // Two criteria have the indexes 0 and 1. Past the end this lookup answers null, unlike the
    // by-name array property, which throws.
    EXPECT_EQ(TrpAutoSearchRTTI::GetAutoSearchField(Report.get(), 2), nullptr);

    TrpAutoSearchGroups groups;
    TrpAutoSearchRTTI::FillAutoSearchGroups(Report.get(), &groups);
    std::vector<TrpAutoSearchField*> copies;
    groups.AllFields(copies);
    ASSERT_EQ(copies.size(), 2u);
    for (size_t i = 0; i < copies.size(); ++i) {
        // The groups must hold separate objects, since the report keeps its own fields and the
        // groups may give theirs away.
        EXPECT_NE(copies[i], Report->GetAutoSearchField(int(i)));
        EXPECT_EQ(copies[i]->FieldName(), Report->GetAutoSearchField(int(i))->FieldName());
        EXPECT_EQ(copies[i]->SearchExpression(), Report->GetAutoSearchField(int(i))->SearchExpression());
        EXPECT_NE(copies[i]->Parent(), nullptr); // the group's
    }
    EXPECT_TRUE(copies[1]->ShowAllValues());

    // Into a report without criteria: made there.
    TrpOwner form;
    TrpReport copy(*Printers, &form);
    TrpAutoSearchRTTI::TransferAutoSearchFields(&copy, &groups);
    // The same vector is filled again and comes back empty, so AllFields replaces the old
    // contents. The pointers it held before the transfer are not to be used any more.
    groups.AllFields(copies);
    EXPECT_TRUE(copies.empty());
    ASSERT_EQ(copy.AutoSearchFieldCount(), 2);
    EXPECT_EQ(copy.GetAutoSearchField(0)->FieldName(), QStringLiteral("NAME"));
    EXPECT_EQ(copy.GetAutoSearchField(0)->PipelineName(), QStringLiteral("Rows"));
    EXPECT_EQ(copy.GetAutoSearchField(0)->SearchExpression(), QStringLiteral("Anna"));
    EXPECT_TRUE(copy.GetAutoSearchField(1)->ShowAllValues());

    // Onto the criteria it has: the search values change, the criteria stay.
    Report->GetAutoSearchField(0)->SetSearchExpression(QStringLiteral("Bruno"));
    // Remembered to show that the transfer writes into this criterion. A transfer that deleted and
    // remade the fields would give a different object at index 0.
    TrpAutoSearchField* kept = copy.GetAutoSearchField(0);
    TrpAutoSearchRTTI::FillAutoSearchGroups(Report.get(), &groups);
    TrpAutoSearchRTTI::TransferAutoSearchFields(&copy, &groups);
    ASSERT_EQ(copy.AutoSearchFieldCount(), 2);
    EXPECT_EQ(copy.GetAutoSearchField(0), kept);
    EXPECT_EQ(kept->SearchExpression(), QStringLiteral("Bruno"));

    // Three against two: refused, nothing copied.
    criterion(*Report, "SUB", "x")->SetSearchExpression(QStringLiteral("changed"));
    // A new value is put into the first criterion before the refused copy. If fields were copied
    // before the counts were compared, the other report would show Carla; it still shows Bruno.
    Report->GetAutoSearchField(0)->SetSearchExpression(QStringLiteral("Carla"));
    std::vector<TrpAutoSearchField*> three;
    for (int i = 0; i < Report->AutoSearchFieldCount(); ++i)
        three.push_back(Report->GetAutoSearchField(i));
    // Caught by hand because the message is part of what is checked. Reaching the line after the
    // call counts as a failure.
    try {
        TrpAutoSearchRTTI::CopyAutoSearchFields(&copy, three);
        ADD_FAILURE() << "copied";
    } catch (const EBackgroundPrintError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TrpAutoSearchRTTI.CopyAutoSearchFields: The report in the background "
                                              "thread has different autosearch fields than the request."));
    }
    EXPECT_EQ(kept->SearchExpression(), QStringLiteral("Bruno"));
}

} // namespace

namespace {

// A rich text by name: its selection, a search, and its text saved to a file and read back (a
// file that is not there is refused, the text unchanged).
TEST_F(ReflectionMembers, ARichTextIsSearchedAndFiledByName) {
    TrpRichText rich(&Form);
    rich.SetRichText(QStringLiteral("Hello world, hello"));
    TrpParamList find;
    find.AddValue(QStringLiteral("SearchStr"), TrpVariant(QStringLiteral("hello")));
    find.AddValue(QStringLiteral("StartPos"), TrpVariant(0));
    find.AddValue(QStringLiteral("Length"), TrpVariant(-1));
    find.AddValue(QStringLiteral("WholeWord"), TrpVariant(true));
    find.AddValue(QStringLiteral("MatchCase"), TrpVariant(false));
    // In "Hello world, hello" the first word starts at 0 and the last at 13. Ignoring case, the
    // search stops at the first; matching case, it passes over the capital H and finds 13. A
    // Length of -1 does not keep the search from reaching it.
    EXPECT_EQ(Call(rich, "FindText", find).Value(QStringLiteral("Result")).AsDouble(), 0);
    find.SetValue(QStringLiteral("MatchCase"), TrpVariant(true));
    EXPECT_EQ(Call(rich, "FindText", find).Value(QStringLiteral("Result")).AsDouble(), 13);

    // Positions count from 0: five characters from position 6 are the word "world". Writing
    // SelText then replaces exactly that part.
    SetOrdPropertyByName(&rich, QStringLiteral("SelStart"), 6);
    SetOrdPropertyByName(&rich, QStringLiteral("SelLength"), 5);
    EXPECT_EQ(GetStrPropertyByName(&rich, QStringLiteral("SelText")), QStringLiteral("world"));
    SetStrPropertyByName(&rich, QStringLiteral("SelText"), QStringLiteral("there"));
    EXPECT_EQ(rich.PlainText(), QStringLiteral("Hello there, hello"));
    // The replacement has to reach the formatted text too, not just the plain one.
    EXPECT_TRUE(rich.RichText().contains(QStringLiteral("there")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.rtf"));
    TrpParamList file;
    file.AddValue(QStringLiteral("aFileName"), TrpVariant(path));
    Call(rich, "SaveToFile", file);
    TrpRichText other(&Form);
    // A second object reads the file, so the text can only have come from there.
    Call(other, "LoadFromFile", file);
    EXPECT_EQ(other.PlainText(), QStringLiteral("Hello there, hello"));
    EXPECT_TRUE(other.RichText().contains(QStringLiteral("there")));
    TrpParamList missing;
    missing.AddValue(QStringLiteral("aFileName"), TrpVariant(dir.filePath(QStringLiteral("none.rtf"))));
    // The load fails before it touches the text, so the object still holds what the earlier load
    // gave it.
    EXPECT_THROW(Call(other, "LoadFromFile", missing), EOndaError);
    EXPECT_EQ(other.PlainText(), QStringLiteral("Hello there, hello"));
}

} // namespace

namespace {

// "PageLimitReached" called by name at the end of the first page ends the report there.
TEST_F(ReflectionMembers, AReportIsStoppedByName) {
    QStringList names;
    for (int i = 0; i < 80; ++i)
        names << QStringLiteral("N%1").arg(i);
    // Made before the report that reads from it, so it is destroyed after it.
    TRows many(names, QStringList(80, QStringLiteral("A")));
    auto report = NewReport(many);
    // Prints the whole report at each call and counts the lines of the dump that start with a page
    // heading. The multiline option makes the caret match at the start of every line; without it
    // only the very start of the text could match.
    const auto pages = [&report] {
        const QString dump = DumpReport(*report);
        return dump.count(QRegularExpression(QStringLiteral("^page \\d+ of"), QRegularExpression::MultilineOption));
    };
    const int all = pages();
    // With a single page, stopping after the first one would look the same as not stopping.
    ASSERT_GT(all, 1);
    report->OnEndPage = [](TrpCustomReport* r) { Call(*r, "PageLimitReached"); };
    EXPECT_EQ(pages(), 1);
    report->OnEndPage = nullptr;
    // The handler is taken off and the report reset before it prints again; the full number of
    // pages then shows that the stop belonged to that one run.
    report->Reset();
    EXPECT_EQ(pages(), all);
}

} // namespace

namespace {

// Lists of lines by name: a memo's lines and tab stops, a report's column positions in its units.
TEST_F(ReflectionMembers, ListsOfLinesAreReadAndWrittenByName) {
    TrpMemo memo(&Form);
    const TrfClass& rtti = Rtti(memo);
    void* handle = ReflectionHandle(memo);
    // The call hands over the complete list, and the memo then holds exactly these two lines.
    ASSERT_TRUE(rtti.SetPropLines(handle, QStringLiteral("lines"), {QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(memo.Lines(), QStringList({QStringLiteral("one"), QStringLiteral("two")}));
    QStringList lines;
    ASSERT_TRUE(rtti.GetPropLines(handle, QStringLiteral("Lines"), lines));
    EXPECT_EQ(lines, memo.Lines());
    TrfPropRec rec;
    ASSERT_TRUE(rtti.GetPropRec(QStringLiteral("TabStopPositions"), rec));
    // To a caller by name, a list of lines is a class property of type TStrings, although its
    // contents are passed as a QStringList through calls of their own.
    EXPECT_EQ(rec.DataType, rtClass);
    EXPECT_EQ(rec.ClassType, QStringLiteral("TStrings"));
    EXPECT_FALSE(rec.ReadOnly);
    EXPECT_FALSE(rtti.GetPropLines(handle, QStringLiteral("Caption"), lines)); // no list

    // The units are set first because the positions are given in them. In millimeters, "10" is
    // stored as 10000 thousandths and "70" as 70000; reading by name turns them back into the
    // report's units.
    Report->SetUnits(utMillimeters);
    ASSERT_TRUE(Rtti(*Report).SetPropLines(ReflectionHandle(*Report), QStringLiteral("ColumnPositions"),
                                           {QStringLiteral("10"), QStringLiteral("70")}));
    EXPECT_EQ(Report->mmColumnPositions(), QStringList({QStringLiteral("10000"), QStringLiteral("70000")}));
    ASSERT_TRUE(Rtti(*Report).GetPropLines(ReflectionHandle(*Report), QStringLiteral("ColumnPositions"), lines));
    EXPECT_EQ(lines, Report->ColumnPositions());
    // Still stored as before: the definition holds the lines in thousandths.
    EXPECT_TRUE(ReportDefinitionBytes(*Report, true).contains("ColumnPositions = ('10000' '70000')"));
}

} // namespace
