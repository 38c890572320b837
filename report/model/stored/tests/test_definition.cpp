// Report definitions: the model's reflection tables, a report saved and loaded in both forms,
// and definitions that are refused with the report left as it was.

#include "EngineTestKit.h"
#include "ReportModelKit.h"
#include "ReportRunKit.h"

#include "Band.h"
#include "BarCodeComponent.h"
#include "DBCalc.h"
#include "Definition.h"
#include "ComponentText.h"
#include "Graphics.h"
#include "JITPipeline.h"
#include "Group.h"
#include "Memo.h"
#include "Parameters.h"
#include "ModelReflection.h"
#include "Reflection.h"
#include "Region.h"
#include "Report.h"
#include "ReportErrors.h"
#include "SubReport.h"
#include "TextComponents.h"
#include "Variables.h"

#include "FileAccess.h"
#include "Formatting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds reports in code, turns them into definition bytes in the binary or the text form, and
// loads those bytes into other reports to compare properties, printed pages and bytes saved again.
// Sample() supplies the report most tests start from; Rewritten() parses binary bytes into a tree,
// lets a test change it and writes it back, so that faults can be planted in an otherwise good
// record. Of() finds objects in a live band and Find() finds records in such a tree. Objects in
// the definitions refer to each other by name, so NameDefinitionObjects must run before a
// hand-built report is saved.
class Definitions : public TReportRun {
protected:
    // The application object is a member declared ahead of Rows, so it exists before any test body
    // builds a label and outlives the locals of that body.
    const TTestGuiApplication App; // the labels measure their captions
    // A report with a little of everything: a header label, a detail memo that shifts below
    // another, a line, a region holding a shape, a variable reset by a group, a bar code, and a
    // group on the first letter of the name with its header and footer.
    std::unique_ptr<TrpReport> Sample() {
        // The components below are created with &Form and never deleted in this fixture; only the
        // report itself is handed out as an owning pointer.
        auto report = NewReport(Rows);
        TrpGroup* group = AddGroup(*report, Rows, 8000);
        group->SetNewPage(false);
        group->SetKeepTogether(true);
        report->SetColumns(1);
        // Seven is a recognisable value: later tests check PageLimit() for it to see that the
        // report's own properties survived when a bad item was left out.
        report->SetPageLimit(7);
        TrpBand* header = report->GetBand(btHeader);
        auto* title = new TrpLabel(&Form);
        title->SetBand(header);
        title->SetBounds(1000, 1000, 80000, 6000);
        // The euro sign lies outside Latin-1 and the caption contains quotes, so both forms have
        // to carry more than plain letters.
        title->SetCaption(QStringLiteral("Names \u20ac 'quoted'")); // auto-sized
        TrpBand* detail = report->GetDetailBand();
        auto* memo = new TrpMemo(&Form);
        memo->SetBand(detail);
        memo->SetBounds(60000, 0, 40000, 5000);
        memo->SetLines({QStringLiteral("first line"), QStringLiteral("second line")});
        // With stretching on, the memo may print taller than its 5000, which is what gives the
        // shift relation below something to do.
        memo->SetStretch(true);
        auto* below = new TrpDBMemo(&Form);
        below->SetBand(detail);
        // The top of 5000 is exactly the memo's bottom (0 + 5000), so growth of the memo would run
        // into this one if it did not shift.
        below->SetBounds(60000, 5000, 40000, 4000);
        below->SetDataPipeline(&Rows.Pipeline);
        below->SetDataField(QStringLiteral("GROUP"));
        // This is the first of the references between objects; it can be restored only after both
        // memos have been read, and the loading tests check that it points to the new memo.
        below->SetShiftRelativeTo(memo);
        auto* line = new TrpLine(&Form);
        line->SetBand(detail);
        line->SetBounds(0, 9000, 100000, 500);
        // A fractional weight makes the stored form depend on how decimals are written.
        line->SetWeight(1.5);
        auto* region = new TrpRegion(&Form);
        region->SetBand(detail);
        region->SetBounds(110000, 0, 30000, 9000);
        auto* shape = new TrpShape(&Form);
        shape->SetBand(detail);
        shape->SetRegion(region);
        // The shape lies inside the region set above: 111000 to 116000 across within 110000 to
        // 140000, and 1000 to 6000 down within 0 to 9000.
        shape->SetBounds(111000, 1000, 5000, 5000);
        shape->SetShape(stEllipse);
        auto* counter = new TrpVariable(&Form);
        counter->SetBand(detail);
        counter->SetBounds(150000, 0, 20000, 5000);
        counter->SetDataType(dtInteger);
        counter->SetResetType(veGroupEnd);
        // The reset component is a group, not an object in a band, so this reference crosses from
        // the band's objects to the report's groups.
        counter->SetResetComponent(group);
        auto* code = new TrpBarCode(&Form);
        code->SetBand(report->GetBand(btFooter));
        code->SetBounds(0, 0, 60000, 8000);
        code->SetBarCodeType(bcCode128);
        code->SetData(QStringLiteral("ABC-123"));
        // Names come last, when every object exists; an object added after this call would have no
        // name given here for a reference to use.
        NameDefinitionObjects(*report);
        return report;
    }

    // A definition's record rewritten: the function changes its tree.
    static QByteArray Rewritten(const QByteArray& bytes, const std::function<void(TStreamObject&)>& change) {
        // The tree is a separate copy, so the caller's bytes stay good and can be damaged again in
        // another way for the next case.
        TStreamObject tree = ReadDefinitionTree(bytes);
        change(tree);
        TMemoryStream stream;
        // The writer is a temporary that is gone at the end of this statement, before the stream's
        // bytes are taken.
        TComponentWriter(stream).WriteRecord(tree);
        return stream.Bytes();
    }
    // The first object of the class in the band.
    template <class T> static T* Of(TrpBand* band) {
        // The search runs in the band's order and dynamic_cast also accepts classes derived from
        // T, so where several objects match, the one added first wins.
        for (int i = 0; i < band->ObjectCount(); ++i)
            if (auto* found = dynamic_cast<T*>(band->Objects(i))) return found;
        // Callers either assert the result or rely on Sample() having put such an object in the
        // band.
        return nullptr;
    }
    // Searches depth first, the object itself before its children, and compares the exact class
    // name, unlike Of(). The pointer leads into the tree: use it before changing a Children list
    // on its path, since that may move the records.
    static TStreamObject* Find(TStreamObject& tree, const QByteArray& className) {
        if (tree.ClassName == className) return &tree;
        for (TStreamObject& child : tree.Children)
            if (TStreamObject* found = Find(child, className)) return found;
        return nullptr;
    }

    // Six rows whose second column is the first letter of the name, giving the runs A A, B, C C
    // and D.
    TRows Rows{{"Anna", "Andrea", "Bruno", "Carla", "Carlo", "Dario"}, {"A", "A", "B", "C", "C", "D"}};
};

// ---- reflection

TEST_F(Definitions, PropertiesAreReachedByNameThroughTheSetters) {
    auto report = Sample();
    TrpBand* detail = report->GetDetailBand();
    TrpGroup* group = report->Groups(0);
    auto* line = Of<TrpLine>(detail);
    ASSERT_NE(line, nullptr);
    // One attempt to set a property by name. The outcome is coded in the last field: a text means
    // the value was taken and reads back so, which need not be the value given, as with Columns,
    // where -3 reads back as 1.
    struct Case {
        TrpCommunicator* object;
        const char* name;
        TrpVariant value;
        const char* read; // the text read back; null: refused, unchanged
    };
    // The cases share one report and run in order, so a refused value is compared with what an
    // earlier case left: Weight stays 2.25 when 5000 is refused, and PassSetting stays psTwoPass
    // when 9 is.
    const Case cases[] = {
        {report.get(), "Columns", TrpVariant(int64_t(-3)), "1"}, // the setter's rule: at least 1
        {report.get(), "pagelimit", TrpVariant(int64_t(12)), "12"},
        {report.get(), "PassSetting", TrpVariant(QStringLiteral("psTwoPass")), "psTwoPass"},
        {report.get(), "PassSetting", TrpVariant(int64_t(9)), nullptr}, // beyond the type
        {report.get(), "BandCount", TrpVariant(int64_t(2)), nullptr},   // read-only
        {detail, "Visible", TrpVariant(false), "False"},
        {detail, "PrintHeight", TrpVariant(QStringLiteral("phDynamic")), "phDynamic"},
        {group, "ReprintOnSubsequentPage", TrpVariant(false), "False"},
        {group, "Position", TrpVariant(int64_t(3)), nullptr},
        {line, "Weight", TrpVariant(2.25), "2.25"},
        {line, "Weight", TrpVariant(5000.0), nullptr}, // the setter refuses it
        {line, "Style", TrpVariant(QStringLiteral("lsDouble")), "lsDouble"},
        {line, "mmWidth", TrpVariant(int64_t(1)), nullptr}, // stored, but read-only by name
        {line, "NoSuchProperty", TrpVariant(int64_t(1)), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The class is looked up from the object's real type, since the table holds the report, a
        // band, a group and a line through one base pointer.
        const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(*c.object);
        ASSERT_NE(rtti, nullptr);
        void* handle = ReflectionHandle(*c.object);
        // Read before the attempt, so that a refusal can be shown to have changed nothing. For a
        // name that does not exist, both reads simply have to agree.
        const QString before = rtti->GetPropText(handle, QString::fromLatin1(c.name));
        bool taken = false;
        // A refusal shows in two ways, a false result or EConvertError, and the table does not
        // tell them apart; both end as taken == false.
        try {
            taken = rtti->SetPropValue(handle, QString::fromLatin1(c.name), c.value);
        } catch (const EConvertError&) {
            taken = false;
        }
        EXPECT_EQ(taken, c.read != nullptr);
        EXPECT_EQ(rtti->GetPropText(handle, QString::fromLatin1(c.name)),
                  c.read ? QString::fromLatin1(c.read) : before);
    }
    // The name no class of the chain knows reaches the root and is refused there.
    TrpVariant value;
    // A read of an unknown name reports failure through its result, not through an exception.
    EXPECT_FALSE(TrfRTTIClassRegistry::FindRTTIClass(*line)->GetPropValue(ReflectionHandle(*line),
                                                                          QStringLiteral("Nothing"), value));
    // Names are compared without regard to case, up the chain (TrpPrintable's "Caption").
    auto* title = report->GetBand(btHeader)->Objects(0);
    EXPECT_EQ(GetStrPropertyByName(title, QStringLiteral("CAPTION")), QStringLiteral("Names \u20ac 'quoted'"));
    // Still 0 because the table's attempt to set Position to 3 was refused.
    EXPECT_EQ(GetStrPropertyByName(group, QStringLiteral("position")), QStringLiteral("0"));
}

TEST_F(Definitions, ThePrintableComponentsAreRegisteredInTheirGroups) {
    TrpReport report(*Printers, &Form); // registers the model's classes
    QStringList names;
    // The list is reached only inside the callback, so the entries are copied out as strings and
    // checked afterwards.
    WithRegisteredComponents([&](TrpRegList& list) {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Object(i)->GroupName.endsWith(QLatin1String("Components")))
                names.append(QStringLiteral("%1/%2/%3/%4")
                                 .arg(list.Object(i)->GroupName)
                                 .arg(list.Object(i)->Position)
                                 .arg(list.Name(i))
                                 .arg(list.Object(i)->Number));
    });
    // The count covers the registered classes whose group name ends in "Components"; registering
    // one more class in such a group means raising it.
    EXPECT_EQ(names.size(), 17);
    // The parts are group, position in the group, class and number, so TrpLabel is expected first
    // (position 0) in its group with the number 172.
    EXPECT_TRUE(names.contains(QStringLiteral("Standard Components/0/TrpLabel/172")));
    EXPECT_TRUE(names.contains(QStringLiteral("Data Components/3/TrpDBCalc/164")));
    EXPECT_TRUE(names.contains(QStringLiteral("Advanced Components/1/TrpSubReport/369")));
    for (const char* type : {"TrpColumnTraversalType", "TrpNoDataBehaviorType", "TrpPrintBehaviorType", "TrpVarType"})
        EXPECT_FALSE(EnumTypeValues(QString::fromLatin1(type)).isEmpty()) << type;
}

// ---- the definition stream

TEST_F(Definitions, AReportSavedAndLoadedPrintsAsBefore) {
    auto report = Sample();
    // Printed before saving, so that the comparison covers the report as built and would also show
    // a loss that both saves share.
    const QString printed = DumpReport(*report);
    const QByteArray binary = ReportDefinitionBytes(*report);
    const QByteArray text = ReportDefinitionBytes(*report, true);
    // The two forms are told apart by their first bytes; the load below gets no hint which one it
    // is given.
    ASSERT_TRUE(binary.startsWith("TPF0"));
    ASSERT_TRUE(text.startsWith("object "));
    for (const QByteArray& definition : {binary, text}) {
        SCOPED_TRACE(definition.left(20).toStdString());
        // A separate owner has no names taken yet, so the objects read can keep theirs and the
        // bytes can match. It is declared before the report so that the report is destroyed first.
        TrpOwner form;
        TrpReport loaded(*Printers, &form);
        // The report's own name is set by hand because the bytes saved again are compared with
        // those of the original, name included.
        loaded.SetName(report->Name());
        // The pipeline is not part of the definition: the caller offers a list of pipelines, and
        // the loaded objects are connected to one of them by name.
        LoadReportDefinition(loaded, definition, {&Rows.Pipeline});
        EXPECT_EQ(DumpReport(loaded).toStdString(), printed.toStdString());
        // The references followed the names; the group band sits in its group.
        auto* below = Of<TrpDBMemo>(loaded.GetDetailBand());
        ASSERT_NE(below, nullptr);
        // The target has to be the memo of the loaded report, not the original's memo of the same
        // name.
        EXPECT_EQ(below->ShiftTarget(), Of<TrpMemo>(loaded.GetDetailBand()));
        ASSERT_EQ(loaded.GroupCount(), 1);
        EXPECT_EQ(loaded.GetBand(btGroupHeader, 0)->Group(), loaded.Groups(0));
        // The reading state must be over for the report and for its objects once the load returns.
        EXPECT_FALSE(loaded.IsReading());
        EXPECT_FALSE(loaded.GetDetailBand()->Objects(0)->IsReading());
        // Saved again: the same bytes.
        EXPECT_EQ(ReportDefinitionBytes(loaded), binary);
        // Each load is saved in both forms, so a report read from text must also give the binary
        // bytes and the other way round: neither form may hold less than the other.
        EXPECT_EQ(ReportDefinitionBytes(loaded, true).toStdString(), text.toStdString());
    }
}

// A group breaking on a component keeps its break type and component through both forms: the
// group is read before it joins its report.
TEST_F(Definitions, ACustomBreakKeepsItsType) {
    auto report = Sample();
    TrpGroup* group = report->Groups(0);
    group->SetBreakType(btCustomField);
    group->SetBreakName(Of<TrpLabel>(report->GetBand(btHeader))->Name());
    // Checked before saving: had setting the name changed the break type, the loop would compare
    // the wrong thing.
    ASSERT_EQ(group->BreakType(), btCustomField);
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        TrpOwner form;
        TrpReport loaded(*Printers, &form);
        loaded.SetName(report->Name());
        LoadReportDefinition(loaded, ReportDefinitionBytes(*report, text), {&Rows.Pipeline});
        ASSERT_EQ(loaded.GroupCount(), 1);
        EXPECT_EQ(loaded.Groups(0)->BreakType(), btCustomField);
        // The component is found again by its name and must be the label in the loaded report's
        // own header band.
        EXPECT_EQ(loaded.Groups(0)->GetBreakComponent(), Of<TrpLabel>(loaded.GetBand(btHeader)));
    }
}

// The order of a band's saved texts and of its variables is stored with each of them and comes
// back on loading, whatever the order of the objects: each at its stored place.
TEST_F(Definitions, SavedTextsAndVariablesKeepTheirOrder) {
    auto report = NewReport(Rows);
    TrpBand* detail = report->GetDetailBand();
    std::vector<TrpLabel*> texts;
    std::vector<TrpVariable*> variables;
    // The objects are created in the order 0 to 3 and labels alternate with variables, so the
    // order among objects differs from both orders checked below.
    for (int i = 0; i < 4; ++i) {
        auto* label = new TrpLabel(&Form);
        label->SetBand(detail);
        label->SetBounds(i * 20000, 0, 15000, 4000);
        label->SetCaption(QString::number(i));
        // Marking the text as saved enters it in the band's list of saves, which starts in the
        // order of creation: 0, 1, 2, 3.
        label->SetSave(true);
        texts.push_back(label);
        auto* variable = new TrpVariable(&Form);
        variable->SetBand(detail);
        variable->SetBounds(i * 20000, 5000, 15000, 4000);
        variables.push_back(variable);
    }
    // Saved texts 3, 0, 2, 1; variables 2, 3, 1, 0.
    texts[3]->SetSaveOrder(0);
    // Moving text 3 to place 0 gave 3, 0, 1, 2; moving text 1 to place 3 now gives 3, 0, 2, 1.
    texts[1]->SetSaveOrder(3);
    // From 0, 1, 2, 3 this makes 1, 2, 3, 0; the next call takes variable 1 to place 2, which
    // gives 2, 3, 1, 0.
    variables[0]->SetCalcOrder(3);
    variables[1]->SetCalcOrder(2);
    NameDefinitionObjects(*report);
    // Collects names instead of pointers, so that the order in a loaded report can be compared
    // with that in the original.
    const auto order = [](TrpBand* band, bool saves) {
        QStringList names;
        for (int i = 0; i < (saves ? band->SaveCount() : band->VariableCount()); ++i)
            names << (saves ? band->Saves(i) : band->Variables(i))->Name();
        return names;
    };
    const QStringList saves = order(detail, true), calcs = order(detail, false);
    // The starting order is pinned down first; otherwise the loop could pass with both reports in
    // plain creation order.
    ASSERT_EQ(saves, QStringList({texts[3]->Name(), texts[0]->Name(), texts[2]->Name(), texts[1]->Name()}));
    ASSERT_EQ(calcs[0], variables[2]->Name());
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text);
        TrpOwner form;
        TrpReport loaded(*Printers, &form);
        loaded.SetName(report->Name());
        LoadReportDefinition(loaded, ReportDefinitionBytes(*report, text), {&Rows.Pipeline});
        EXPECT_EQ(order(loaded.GetDetailBand(), true), saves);
        EXPECT_EQ(order(loaded.GetDetailBand(), false), calcs);
    }
}

TEST_F(Definitions, ATextDefinitionDoesNotDependOnTheLocale) {
    auto report = Sample();
    // The weight needs a decimal separator when written, and that separator is a comma in Italian.
    Of<TrpLine>(report->GetDetailBand())->SetWeight(0.75);
    const QByteArray before = ReportDefinitionBytes(*report, true);
    // A default-constructed QLocale takes the current default, which makes this a copy of it to
    // put back later.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    const QByteArray under = ReportDefinitionBytes(*report, true);
    TrpOwner form;
    TrpReport loaded(*Printers, &form);
    loaded.SetName(report->Name());
    // Loading also happens while Italian is the default, so reading the decimal point is tested
    // and not just writing it.
    LoadReportDefinition(loaded, under, {&Rows.Pipeline});
    QLocale::setDefault(saved);
    EXPECT_EQ(under, before);
    // The number stands with a point although the text was written under a locale that uses a
    // comma.
    EXPECT_TRUE(under.contains("Weight = 0.75s"));
    EXPECT_EQ(ReportDefinitionBytes(loaded, true).toStdString(), before.toStdString());
}

// A database calculation and a database text show their values in the locale's number form; what
// they store does not follow it: loaded and saved under each locale, a definition keeps its bytes.
TEST_F(Definitions, ADefinitionLoadedAndSavedUnderAnyLocaleKeepsItsBytes) {
    auto report = NewReport(Rows);
    TrpBand* summary = report->CreateBand(btSummary);
    auto* total = new TrpDBCalc(&Form);
    total->SetBand(summary);
    total->SetBounds(0, 0, 30000, 5000);
    total->SetDataPipeline(&Rows.Pipeline);
    total->SetDataField(QStringLiteral("GROUP"));
    total->SetDBCalcType(dcCount);
    // The point here and the comma and point in the other format are pattern characters of the
    // stored string. German and Italian swap the two signs when showing numbers, so a conversion
    // by locale would change the bytes.
    total->SetDisplayFormat(QStringLiteral("0.00"));
    auto* text = new TrpDBText(&Form);
    text->SetBand(report->GetDetailBand());
    text->SetBounds(0, 6000, 30000, 5000);
    text->SetDataPipeline(&Rows.Pipeline);
    text->SetDataField(QStringLiteral("NAME"));
    text->SetDisplayFormat(QStringLiteral("#,##0.00"));
    NameDefinitionObjects(*report);
    // The settings are global to the process, so they are kept here and put back in every round.
    const TFormatSettings kept = CurrentFormatSettings();
    for (const bool form : {false, true}) {
        // Saved under the settings in force at the start; every locale below is measured against
        // these same bytes.
        const QByteArray saved = ReportDefinitionBytes(*report, form);
        for (const char* locale : {"C", "de_DE", "it_IT"}) {
            SCOPED_TRACE(std::string(locale) + (form ? " text" : " binary"));
            SetCurrentFormatSettings(FormatSettingsFor(QLocale(QString::fromLatin1(locale))));
            TrpOwner owner;
            TrpReport loaded(*Printers, &owner);
            loaded.SetName(report->Name());
            LoadReportDefinition(loaded, saved, {&Rows.Pipeline});
            // Saved while the foreign settings are still in force; putting them back first would
            // leave the writing side untested.
            const QByteArray again = ReportDefinitionBytes(loaded, form);
            SetCurrentFormatSettings(kept);
            EXPECT_EQ(again.toStdString(), saved.toStdString());
        }
    }
}

// The report's parameters travel with its definition, after its bands and groups: each with its
// type, its value of that type (null kept), its pick list; in both forms, saved again to the
// same bytes. A definition without them loads as before, and one whose parameters are wrong is
// refused with the report unchanged.
TEST_F(Definitions, TheParameterListIsStoredWithTheReport) {
    auto report = Sample();
    // Taken before the list is first asked for, so these bytes stand for a definition that knows
    // nothing of parameters.
    const QByteArray without = ReportDefinitionBytes(*report);
    TrpParameterList& list = report->Parameters();
    list.Add(QStringLiteral("Customer"), dtString, TrpVariant(QStringLiteral("Rossi & C. \u20ac")));
    list.Add(QStringLiteral("Amount"), dtCurrency, TrpVariant(12.5));
    // The fraction .25 is the time part of the value; a store that kept only the day would lose
    // it.
    list.Add(QStringLiteral("Since"), dtDateTime, TrpVariant::OfDate(45000.25));
    list.Add(QStringLiteral("Copies"), dtInteger, TrpVariant(3));
    list.Add(QStringLiteral("Ratio"), dtSingle, TrpVariant(0.5));
    list.Add(QStringLiteral("Urgent"), dtBoolean, TrpVariant(true));
    TrpParameter* region = list.Add(QStringLiteral("Region"), dtString, TrpVariant(QStringLiteral("North")));
    region->SetPickList({QStringLiteral("North"), QStringLiteral("South")});
    // Added with 1.0 and then set to null, so the parameter has a type but no value, and the null
    // has to be stored as such, not as 0.
    list.Add(QStringLiteral("Missing"), dtDouble, TrpVariant(1.0))->SetValue(TrpVariant::Null());
    // Index 7 is the eighth parameter added, counting from Customer at 0.
    ASSERT_TRUE(list.Parameter(7)->ValueIsNull());
    const QByteArray binary = ReportDefinitionBytes(*report);
    const QByteArray text = ReportDefinitionBytes(*report, true);
    EXPECT_TRUE(text.contains(": TrpParameterList"));
    // The line end in the search text keeps ": TrpGroup" from also matching TrpGroupHeaderBand and
    // TrpGroupFooterBand.
    EXPECT_GT(text.indexOf(": TrpParameterList"), text.lastIndexOf(": TrpGroup\n"));
    for (const QByteArray& definition : {binary, text}) {
        SCOPED_TRACE(definition.left(4).toStdString());
        TrpOwner form;
        TrpReport loaded(*Printers, &form);
        loaded.SetName(report->Name());
        LoadReportDefinition(loaded, definition, {&Rows.Pipeline});
        // ParametersIfAny() answers null when the report has no list, as the older definition
        // below shows, so the result is asserted before use.
        TrpParameterList* read = loaded.ParametersIfAny();
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->EqualTo(list));
        EXPECT_EQ(read->Parent(), &loaded);
        // The value was given as the plain number 12.5 and must come back as currency, the
        // parameter's declared type; the lookup also ignores case.
        EXPECT_EQ(read->GetItemForName(QStringLiteral("amount"))->Value().Kind(), TrpVariantKind::Currency);
        EXPECT_EQ(read->GetValue(QStringLiteral("Since")), TrpVariant::OfDate(45000.25));
        EXPECT_TRUE(read->GetItemForName(QStringLiteral("Missing"))->ValueIsNull());
        EXPECT_EQ(read->GetItemForName(QStringLiteral("Region"))->PickListValues(),
                  QStringList({QStringLiteral("North"), QStringLiteral("South")}));
        EXPECT_EQ(ReportDefinitionBytes(loaded), binary);
        EXPECT_EQ(ReportDefinitionBytes(loaded, true).toStdString(), text.toStdString());
    }
    // An older definition has none: it loads, and saves again as it was.
    TrpOwner form;
    TrpReport older(*Printers, &form);
    older.SetName(report->Name());
    LoadReportDefinition(older, without, {&Rows.Pipeline});
    // Loading a definition without parameters must not leave an empty list behind.
    EXPECT_EQ(older.ParametersIfAny(), nullptr);
    EXPECT_EQ(ReportDefinitionBytes(older), without);

    // Returns a reference into the tree, so a change made through it damages the record itself.
    // Find() must succeed, so the tree has to contain a parameter list.
    const auto parameterOf = [](TStreamObject& t, const QByteArray& name) -> TStreamObject& {
        TStreamObject* l = Find(t, "TrpParameterList");
        for (TStreamObject& child : l->Children)
            if (child.Name == name) return child;
        // This is not the exception type the loop below catches, so a mistyped parameter name in a
        // case fails the test and does not pass for a refusal.
        throw std::runtime_error("no such parameter");
    };
    // A way to spoil the good binary record, and a fragment that the resulting error message must
    // contain.
    struct Bad {
        const char* what;
        std::function<void(TStreamObject&)> change;
        const char* message;
    };
    const Bad bad[] = {
        {"a type no parameter holds",
         [&](TStreamObject& t) {
             // Copies was stored as an integer; only its type is replaced, the rest of the
             // parameter stays valid.
             for (TStreamProperty& p : parameterOf(t, "Copies").Properties)
                 if (p.Name == "DataType") p.Value = TStreamValue::OfIdent("dtMemo");
         },
         "DataType"},
        {"a value of no type",
         [&](TStreamObject& t) {
             // The declared type stays integer, so the text "three" cannot be turned into a value
             // of it.
             for (TStreamProperty& p : parameterOf(t, "Copies").Properties)
                 if (p.Name == "Value") p.Value = TStreamValue::OfText("three");
         },
         "Value"},
        {"a parameter outside its list",
         [&](TStreamObject& t) { t.Children.push_back(parameterOf(t, "Copies")); },
         "TrpParameter cannot stand in a TrpReport"},
        {"two lists", [&](TStreamObject& t) { t.Children.push_back(*Find(t, "TrpParameterList")); }, "second"},
        {"something else in the list",
         [&](TStreamObject& t) { Find(t, "TrpParameterList")->Children.push_back(*Find(t, "TrpLine")); },
         "TrpLine cannot stand in a TrpParameterList"},
    };
    const QByteArray before = ReportDefinitionBytes(*report);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        try {
            // The load goes into the full report, not a new one: a refusal halfway through would
            // show as missing or changed parts in the comparison below.
            LoadReportDefinition(*report, Rewritten(binary, b.change), {&Rows.Pipeline});
            // Reached only when the load did not throw, which is itself the failure.
            ADD_FAILURE() << "loaded";
        } catch (const EZovovuZadaruvError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(b.message))) << e.Message().toStdString();
        }
        EXPECT_EQ(ReportDefinitionBytes(*report), before);
    }
}

TEST_F(Definitions, TheBackgroundSettingsAreKeptBothOn) {
    auto report = Sample();
    // Settings at their defaults are not written at all, so the text does not even mention them.
    EXPECT_FALSE(ReportDefinitionBytes(*report, true).contains("BackgroundPrintSettings")); // defaults
    // Both flags are switched on and both are checked after loading, so that restoring one cannot
    // silently switch off the other.
    report->BackgroundPrintSettings.SetEnabled(true);
    report->BackgroundPrintSettings.SetActive(true);
    for (const bool text : {false, true}) {
        const QByteArray definition = ReportDefinitionBytes(*report, text);
        TrpOwner form;
        TrpReport loaded(*Printers, &form);
        loaded.SetName(report->Name());
        LoadReportDefinition(loaded, definition, {&Rows.Pipeline});
        EXPECT_TRUE(loaded.BackgroundPrintSettings.Enabled()) << text;
        EXPECT_TRUE(loaded.BackgroundPrintSettings.Active()) << text;
    }
}

TEST_F(Definitions, APipelineTheHostLacksLeavesTheObjectsWithoutData) {
    auto report = Sample();
    const QByteArray definition = ReportDefinitionBytes(*report);
    TrpOwner form;
    TrpReport loaded(*Printers, &form);
    // The empty list offers no pipeline, and that alone is no reason to refuse the definition.
    LoadReportDefinition(loaded, definition, {});
    EXPECT_EQ(loaded.DataPipeline(), nullptr);
    // The pointer is null but the stored name is kept, so the report still says which pipeline it
    // was made for.
    EXPECT_EQ(loaded.DataPipelineName, QStringLiteral("Rows"));
    EXPECT_EQ(Of<TrpDBMemo>(loaded.GetDetailBand())->DataPipeline(), nullptr);
    // It prints as a report without that data: its bands once, on one page.
    loaded.AutoStop = false;
    // A second load into the same report, this time with AutoStop stated as false in the record
    // itself.
    LoadReportDefinition(loaded, Rewritten(definition, [](TStreamObject& t) {
                             t.Properties.push_back({"AutoStop", TStreamValue::OfBoolean(false)});
                         }),
                         {});
    // False was set on the report and again in the record, yet without a pipeline the load is
    // expected to end with true.
    EXPECT_TRUE(loaded.AutoStop);
    // The blank after the second number matters: without it, "page 1 of 12" would match as well.
    EXPECT_TRUE(DumpReport(loaded).startsWith(QStringLiteral("page 1 of 1 ")));
}

// Each damaged or foreign definition is refused, naming what it found, and the report stays.
TEST_F(Definitions, BadDefinitionsLeaveTheReportAsItWas) {
    auto report = Sample();
    const QByteArray good = ReportDefinitionBytes(*report);
    // One report and 40 nested bands make 41 open objects, hence the 41 ends. The text is well
    // formed, and only its depth, beyond 32, is at fault.
    QByteArray deep = "object rpDeep: TrpReport\n";
    for (int i = 0; i < 40; ++i)
        deep += "object TrpDetailBand\n";
    for (int i = 0; i < 41; ++i)
        deep += "end\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message; // a part of the error's text
    };
    // Puts one object more than the limit into a single band, so that this band alone exceeds it.
    // The labels are nameless copies, so the case does not depend on names.
    const auto many = Rewritten(good, [](TStreamObject& tree) {
        TStreamObject* band = Find(tree, "TrpDetailBand");
        TStreamObject label;
        label.ClassName = "TrpLabel";
        // assign replaces the band's former children; the cast to size_t comes before the
        // addition.
        band->Children.assign(size_t(MaxDefinitionObjects) + 1, label);
    });
    // The first cases break the bytes or the text; those made with Rewritten() are well-formed
    // records with one wrong content each, so they get past the parser and have to be refused
    // while the report is being built.
    const Case cases[] = {
        {"no signature", "PK\x03\x04 not a definition", "Invalid Template Format"},
        {"cut short", good.left(good.size() / 2), "bytes needed"},
        {"text cut short", ReportDefinitionBytes(*report, true).left(300), "Line"},
        {"unknown class", Rewritten(good, [](TStreamObject& t) { Find(t, "TrpLine")->ClassName = "TrpGadget"; }),
         "Unknown class TrpGadget"},
        {"class out of its place",
         Rewritten(good, [](TStreamObject& t) { t.Children.push_back(*Find(t, "TrpLine")); }),
         "TrpLine cannot stand in a TrpReport"},
        {"page classes are no definition's",
         Rewritten(good, [](TStreamObject& t) { Find(t, "TrpLine")->ClassName = "TrpDrawText"; }),
         "TrpDrawText cannot stand"},
        {"unknown property",
         Rewritten(good, [](TStreamObject& t) {
             // The property is added to a class that is known and in its right place, so only the
             // name can be the reason.
             Find(t, "TrpShape")->Properties.push_back({"Sparkle", TStreamValue::OfInteger(1)});
         }),
         "Unknown property \"Sparkle\" of TrpShape"},
        {"wrong type",
         Rewritten(good, [](TStreamObject& t) { t.Properties.push_back({"Columns", TStreamValue::OfText("two")}); }),
         "Columns"},
        {"beyond the enumeration",
         Rewritten(good, [](TStreamObject& t) {
             // The property exists and the value has the right kind, an identifier, but the
             // enumeration has no such member.
             Find(t, "TrpShape")->Properties.push_back({"Shape", TStreamValue::OfIdent("stStar")});
         }),
         "stStar"},
        {"refused by the setter",
         Rewritten(good, [](TStreamObject& t) {
             // Appended after whatever the line's record already holds, so the negative weight
             // reaches the setter, which refuses it.
             Find(t, "TrpLine")->Properties.push_back({"Weight", TStreamValue::OfReal(-4)});
         }),
         "Weight"},
        {"reference to a missing object",
         Rewritten(good, [](TStreamObject& t) {
             // The existing reference is redirected; every object is still valid on its own, and
             // the fault shows only when names are resolved.
             for (TStreamProperty& p : Find(t, "TrpDBMemo")->Properties)
                 if (p.Name == "ShiftRelativeTo") p.Value = TStreamValue::OfIdent("rpNobody");
         }),
         "rpNobody"},
        {"a name twice",
         Rewritten(good, [](TStreamObject& t) { Find(t, "TrpLine")->Name = Find(t, "TrpShape")->Name; }),
         "stands twice"},
        {"foreign top class", Rewritten(good, [](TStreamObject& t) { t.ClassName = "TrpChildReport"; }),
         "where a TrpReport was expected"},
        {"nested too deep", deep, "deeper than 32"},
        {"too many components", many, "More than 10000"},
    };
    // Both the bytes and the printed pages are taken before the first bad load and serve all
    // cases, so damage done by one case also shows in those after it.
    const QByteArray before = ReportDefinitionBytes(*report);
    const QString printed = DumpReport(*report);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The target is the same filled report each time, since a refusal must leave its
            // present contents in place.
            LoadReportDefinition(*report, c.bytes, {&Rows.Pipeline});
            ADD_FAILURE() << "loaded";
        } catch (const EZovovuZadaruvError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
        EXPECT_EQ(ReportDefinitionBytes(*report), before);
        // The way out through an exception must end the reading state too, or the report would go
        // on behaving as if half loaded.
        EXPECT_FALSE(report->IsReading());
    }
    // Printing once after all the refusals shows that the report not only saves the same but still
    // works.
    EXPECT_EQ(DumpReport(*report), printed);
}

// A handler that answers "leave it out" reads on past each item that cannot be read: the rest of
// the definition loads; damaged bytes are refused all the same.
TEST_F(Definitions, ItemsLeftOutReadOnWhenTheHandlerSaysSo) {
    auto report = Sample();
    const QByteArray good = ReportDefinitionBytes(*report);
    // Counts the objects across all the bands, so an object lost or left over anywhere in them
    // changes the number.
    const auto objectCount = [](const TrpReport& r) {
        int count = 0;
        for (int b = 0; b < r.BandCount(); ++b)
            count += r.Bands(b)->ObjectCount();
        return count;
    };
    const int all = objectCount(*report);
    // Like the table of refusals, with the number of objects that must remain when the bad item
    // alone is dropped.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message; // the item named to the handler
        int objects;         // loaded
    };
    // Only the unknown class costs an object (all - 1). A misplaced line is an extra copy that is
    // dropped, and a bad property, reference or name leaves its object in place, so those cases
    // keep the full count.
    const Case cases[] = {
        {"unknown class", Rewritten(good, [](TStreamObject& t) { Find(t, "TrpLine")->ClassName = "TrpGadget"; }),
         "Unknown class TrpGadget", all - 1},
        {"class out of its place",
         Rewritten(good, [](TStreamObject& t) { t.Children.push_back(*Find(t, "TrpLine")); }),
         "TrpLine cannot stand in a TrpReport", all},
        {"unknown property",
         Rewritten(good, [](TStreamObject& t) {
             Find(t, "TrpShape")->Properties.push_back({"Sparkle", TStreamValue::OfInteger(1)});
         }),
         "Unknown property \"Sparkle\" of TrpShape", all},
        {"the report's own property of the wrong type",
         Rewritten(good, [](TStreamObject& t) { t.Properties.push_back({"Columns", TStreamValue::OfText("two")}); }),
         "Columns", all},
        {"reference to a missing object",
         Rewritten(good, [](TStreamObject& t) {
             for (TStreamProperty& p : Find(t, "TrpDBMemo")->Properties)
                 if (p.Name == "ShiftRelativeTo") p.Value = TStreamValue::OfIdent("rpNobody");
         }),
         "rpNobody", all},
        {"a name twice",
         Rewritten(good, [](TStreamObject& t) { Find(t, "TrpLine")->Name = Find(t, "TrpShape")->Name; }),
         "stands twice", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrpOwner form;
        TrpReport loaded(*Printers, &form);
        QStringList asked;
        // Returning true means leave the item out and read on; the messages are collected to check
        // what was asked.
        LoadReportDefinition(loaded, c.bytes, {&Rows.Pipeline}, [&asked](const QString& message) {
            asked << message;
            return true;
        });
        // One planted fault must lead to exactly one question. It is an assertion because asked[0]
        // is read next.
        ASSERT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
        EXPECT_TRUE(asked[0].contains(QString::fromUtf8(c.message))) << asked[0].toStdString();
        EXPECT_EQ(objectCount(loaded), c.objects);
        EXPECT_EQ(loaded.GroupCount(), 1);
        // The values from Sample() show that the rest was read. Columns is 1 even in the case
        // where its extra value "two" was dropped.
        EXPECT_EQ(loaded.PageLimit(), 7);
        EXPECT_EQ(loaded.Columns(), 1);
        EXPECT_FALSE(loaded.IsReading());
        // Whatever was read prints.
        EXPECT_TRUE(DumpReport(loaded).startsWith(QStringLiteral("page 1 of ")));
    }
    // Two objects of one name: both stay, each under a name of its own.
    TrpOwner form;
    TrpReport twice(*Printers, &form);
    // Index 5 is the case "a name twice"; a case inserted before it in the table means changing
    // this index.
    LoadReportDefinition(twice, cases[5].bytes, {&Rows.Pipeline}, [](const QString&) { return true; });
    QStringList names;
    for (int i = 0; i < twice.GetDetailBand()->ObjectCount(); ++i)
        names << twice.GetDetailBand()->Objects(i)->Name();
    // removeDuplicates() returns how many entries it took out, so 0 means that the names are all
    // different.
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(u' ').toStdString();
    EXPECT_FALSE(names.contains(QString()));

    // The handler that refuses, and damaged bytes, leave the report as it was.
    const QByteArray before = ReportDefinitionBytes(*report);
    int asked = 0;
    // The comma expression counts the question and then answers false, which turns the item into a
    // refusal of the whole definition.
    EXPECT_THROW(LoadReportDefinition(*report, cases[0].bytes, {&Rows.Pipeline},
                                      [&asked](const QString&) { return ++asked, false; }),
                 EInvalidTemplateError);
    // The first false ends the load: no further question follows.
    EXPECT_EQ(asked, 1);
    EXPECT_THROW(LoadReportDefinition(*report, good.left(good.size() / 2), {&Rows.Pipeline},
                                      [&asked](const QString&) { return ++asked, true; }),
                 EInvalidTemplateError);
    // Still 1: the second handler would have agreed to go on, but a record cut in half is refused
    // without asking it.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReportDefinitionBytes(*report), before);
}

TEST_F(Definitions, ASaveThatCannotBeWrittenKeepsTheOldFile) {
    auto report = Sample();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtm"));
    SaveReportDefinition(*report, path);
    EXPECT_EQ(ReadWholeFile(path, MaxDefinitionFileBytes), ReportDefinitionBytes(*report));
    // Without write permission, the next save to this path has to fail.
    QFile::setPermissions(path, QFile::ReadOwner);
    const QByteArray old = ReadWholeFile(path, MaxDefinitionFileBytes);
    // Changed so that the new definition differs from the old one; with the same contents, an
    // overwritten file could not be told from an untouched one.
    report->SetPageLimit(99);
    EXPECT_THROW(SaveReportDefinition(*report, path), ETemplateSaveError);
    EXPECT_EQ(ReadWholeFile(path, MaxDefinitionFileBytes), old);
    // A missing directory is reported as a failed save, the same way as a file that cannot be
    // written.
    EXPECT_THROW(SaveReportDefinition(*report, dir.filePath(QStringLiteral("missing/report.rtm"))),
                 ETemplateSaveError);
    // Write permission is given back so that the temporary directory can also be removed on
    // platforms that do not delete read-only files.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // A file that is no definition names the file and leaves the report.
    const QString other = dir.filePath(QStringLiteral("other.rtm"));
    WriteWholeFile(other, "plain words");
    try {
        LoadReportDefinitionFile(*report, other);
        ADD_FAILURE() << "loaded";
    } catch (const EInvalidTemplateError& e) {
        // The path is part of the message, so whoever loads several files can tell which one was
        // at fault.
        EXPECT_TRUE(e.Message().contains(other)) << e.Message().toStdString();
    }
    // The 99 set in memory survives the failed saves and the refused load; neither goes back to
    // the 7 in the file.
    EXPECT_EQ(report->PageLimit(), 99);
}

} // namespace

namespace {

// A definition an older engine wrote, made by hand: a report of that version with a dynamic
// detail band of 100 screen pixels holding a label 80 pixels high and an older calculated text
// (a page number), and a group on "NAME" that breaks onto a new page.
QByteArray OlderDefinition(const char* version, bool oldFieldName) {
    const auto object = [](const char* className, const char* name) {
        TStreamObject o;
        o.ClassName = className;
        o.Name = name;
        return o;
    };
    // RulerUnits set to millimetres is what later tests rely on when they expect 10.5 to become
    // 10500.
    TStreamObject report = object("TrpReport", "rpOld");
    report.Properties = {{"Version", TStreamValue::OfText(QString::fromLatin1(version))},
                         {"RulerUnits", TStreamValue::OfIdent("utMillimeters")},
                         {"Orientation", TStreamValue::OfIdent("poLandscape")},
                         {"NoDataPages", TStreamValue::OfInteger(4)},
                         {"AllowPrintCancel", TStreamValue::OfBoolean(true)}};
    TStreamObject detail = object("TrpDetailBand", "rpDetail");
    // The property is called mmHeight, but in a record of version 2.0 the 100 counts screen
    // pixels; the version decides how it is read.
    detail.Properties = {{"mmHeight", TStreamValue::OfInteger(100)},
                         {"PrintHeight", TStreamValue::OfIdent("phDynamic")},
                         {"SkipWhenNoRecords", TStreamValue::OfBoolean(true)}};
    TStreamObject label = object("TrpLabel", "rpLabel");
    // The height is given as 80.9, a real where a whole number is held, to show that the fraction
    // is cut off and not rounded up.
    label.Properties = {{"Caption", TStreamValue::OfText(QStringLiteral("Name"))},
                        {"AutoSize", TStreamValue::OfBoolean(false)},
                        {"mmLeft", TStreamValue::OfInteger(10)},
                        {"mmTop", TStreamValue::OfInteger(0)},
                        {"mmWidth", TStreamValue::OfInteger(96)},
                        {"mmHeight", TStreamValue::OfReal(80.9)},
                        {"ShiftWithBand", TStreamValue::OfBoolean(true)}};
    // It stands beside the label and is only 20 high, so the label alone decides how much of the
    // band is left free.
    TStreamObject calc = object("TrpCalc", "rpCalc");
    calc.Properties = {{"CalcType", TStreamValue::OfIdent("ctPageNo")}, {"mmLeft", TStreamValue::OfInteger(200)},
                       {"mmTop", TStreamValue::OfInteger(0)},          {"mmWidth", TStreamValue::OfInteger(50)},
                       {"mmHeight", TStreamValue::OfInteger(20)}};
    // The children are copied in, so the label and the calculation must be complete before this
    // line.
    detail.Children = {label, calc};
    TStreamObject group = object("TrpGroup", "rpGroup");
    group.Properties = {{"NewPage", TStreamValue::OfBoolean(true)},
                        {"ReprintOnSubsequent", TStreamValue::OfBoolean(false)}};
    if (oldFieldName)
        group.Properties.push_back({"FieldName", TStreamValue::OfText(QStringLiteral("NAME"))});
    else
        group.Properties.push_back({"BreakName", TStreamValue::OfText(QStringLiteral("NAME"))});
    group.Children = {object("TrpGroupHeaderBand", "rpGroupHeader"), object("TrpGroupFooterBand", "rpGroupFooter")};
    report.Children = {detail, group};
    TMemoryStream stream;
    TComponentWriter(stream).WriteRecord(report);
    return stream.Bytes();
}

} // namespace

// Version 2000: the reprint flags follow the old one, a new page is a new column too, pixels
// become mm, the dynamic band's bottom offset is what its objects leave free, the ruler's units
// are the report's, calculated texts become system variables, and the report stops at the data's
// end no longer and makes two passes.
TEST_F(Definitions, AnOlderDefinitionIsConverted) {
    // The report gets no name here, since its bytes are not compared with another's.
    TrpOwner form;
    TrpReport report(*Printers, &form);
    LoadReportDefinition(report, OlderDefinition("2.0", false), {&Rows.Pipeline});
    // After the load, the report carries the number 7040, not the 2000 it was stored with;
    // Converted() records that something was changed.
    EXPECT_EQ(report.VersionNo(), 7040);
    EXPECT_TRUE(report.Converted());
    EXPECT_EQ(report.Units(), utMillimeters);
    EXPECT_FALSE(report.AutoStop);
    EXPECT_EQ(report.PassSetting(), psTwoPass);
    // The limit comes from the old NoDataPages value of 4.
    EXPECT_EQ(report.PageLimit(), 4);
    // The record says landscape, but at this version the value is not carried over; the version
    // 1.0 load below shows the other side of the limit.
    EXPECT_EQ(report.PrinterSetup().Orientation(), TPrinterOrientation::poPortrait); // only below 1270
    ASSERT_EQ(report.GroupCount(), 1);
    TrpGroup* group = report.Groups(0);
    // The record holds only NewPage; NewColumn is derived from it.
    EXPECT_TRUE(group->NewColumn());
    // The single old flag ReprintOnSubsequent, stored as false, feeds both the page flag and the
    // column flag.
    EXPECT_FALSE(group->ReprintOnSubsequentPage());
    EXPECT_FALSE(group->ReprintOnSubsequentColumn());
    TrpBand* detail = report.GetDetailBand();
    // The second argument is 1 for heights and 0 for the label's width below.
    const int pixels100 = UnitsToMMThousandths(utScreenPixels, 1, nullptr, 100);
    EXPECT_EQ(detail->mmHeight(), pixels100);
    auto* label = Of<TrpLabel>(detail);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->mmHeight(), UnitsToMMThousandths(utScreenPixels, 1, nullptr, 80)); // 80.9 read as 80
    EXPECT_EQ(label->mmWidth(), UnitsToMMThousandths(utScreenPixels, 0, nullptr, 96));
    EXPECT_TRUE(label->ShiftWithParent());
    // Both objects start at 0, so the taller one decides: the band's 100 pixels less the label's
    // 80 leave 20. The difference is taken after conversion, so rounding agrees with the stored
    // heights.
    EXPECT_EQ(detail->mmBottomOffset(), pixels100 - label->mmHeight());
    // The old object is replaced, not kept beside its successor, and the successor takes over its
    // name so that references to it would still resolve.
    EXPECT_EQ(Of<TrpCalc>(detail), nullptr);
    auto* page = Of<TrpSystemVariable>(detail);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Name(), QStringLiteral("rpCalc"));

    // Version 2097 keeps the geometry; below 1270 the break is the old field name and the
    // orientation goes into the printer set-up.
    TrpOwner newer;
    TrpReport kept(*Printers, &newer);
    LoadReportDefinition(kept, OlderDefinition("2.097", false), {&Rows.Pipeline});
    // The same stored numbers now stand for themselves: 100 stays 100, and 80.9 still loses its
    // fraction.
    EXPECT_EQ(kept.GetDetailBand()->mmHeight(), 100);
    EXPECT_EQ(Of<TrpLabel>(kept.GetDetailBand())->mmHeight(), 80);
    // The record again holds the old flag as false, but at this version it no longer switches the
    // page flag off.
    EXPECT_TRUE(kept.Groups(0)->ReprintOnSubsequentPage());
    TrpOwner oldest;
    TrpReport first(*Printers, &oldest);
    LoadReportDefinition(first, OlderDefinition("1.0", true), {&Rows.Pipeline});
    // Here the break was stored as FieldName and has to arrive as the break name.
    EXPECT_EQ(first.Groups(0)->BreakName(), QStringLiteral("NAME"));
    EXPECT_EQ(first.PrinterSetup().Orientation(), TPrinterOrientation::poLandscape);
    EXPECT_FALSE(first.OutlineSettings().Enabled());
}

// Below 3000 sizes were held in the report's units: the paper, the column positions (a line that
// is no number becomes empty), the column width (cut to the printable width shared by the
// columns when no positions are given) and, up to 2096, the groups' threshold.
TEST_F(Definitions, AnOlderDefinitionsPaperColumnsAndThresholdsConvert) {
    // Adds the sizes to the older record. Without positions, the column width is 100 mm, too wide
    // for three columns, so that the cut to the shared width has to happen.
    const auto older = [](const char* version, bool positions) {
        return Rewritten(OlderDefinition(version, false), [positions](TStreamObject& t) {
            t.Properties.push_back({"Columns", TStreamValue::OfInteger(3)});
            t.Properties.push_back({"ColumnWidth", TStreamValue::OfReal(positions ? 2.5 : 100)});
            if (positions) {
                // The list mixes a number, an empty line, a line that is no number and another
                // number, so that the places of the lines can be checked as well as their values.
                TStreamValue lines;
                lines.Type = TValueType::List;
                for (const char* line : {"10.5", "", "x", "20"})
                    lines.Items.push_back(TStreamValue::OfText(QString::fromLatin1(line)));
                t.Properties.push_back({"ColumnPositions", lines});
            }
            // In millimetres, so 279.4 and 215.9 become 2794 and 2159 tenths.
            t.Properties.push_back({"PrinterSetup.PaperHeight", TStreamValue::OfReal(279.4)});
            t.Properties.push_back({"PrinterSetup.PaperWidth", TStreamValue::OfReal(215.9)});
            Find(t, "TrpGroup")->Properties.push_back({"NewPageThreshold", TStreamValue::OfReal(12.5)});
        });
    };
    // Expected results for one version; the special values 0 and -1 stand for results that depend
    // on the printer set-up and are worked out in the loop.
    struct Case {
        const char* version;
        bool positions;
        QStringList expectedPositions;
        int columnWidth; // -1: the printable width shared by the columns
        int paperWidth, paperHeight; // tenths of a millimetre; 0: as a new report's
        int threshold;
    };
    // The versions lie on both sides of two limits. At 2.0 everything converts, so 10.5 becomes
    // 10500 and the threshold 12.5 becomes 12500; at 2.097 the threshold no longer does; at 3.0
    // the position lines stay as written, even "x".
    const Case cases[] = {
        {"2.0", true, {"10500", "", "", "20000"}, 2500, 2159, 2794, 12500},
        {"2.0", false, {}, -1, 2159, 2794, 12500},
        {"2.097", true, {"10500", "", "", "20000"}, 2500, 2159, 2794, 0},
        {"3.0", true, {"10.5", "", "x", "20"}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.positions ? " with positions" : ""));
        TrpOwner form;
        TrpReport report(*Printers, &form);
        // Read before the load, because a case that expects no conversion must end with the paper
        // of a new report.
        const int newWidth = report.PrinterSetup().PaperWidthTenths();
        const int newHeight = report.PrinterSetup().PaperHeightTenths();
        const QString paperName = report.PrinterSetup().PaperName();
        LoadReportDefinition(report, older(c.version, c.positions), {&Rows.Pipeline});
        EXPECT_EQ(report.Columns(), 3);
        EXPECT_EQ(report.mmColumnPositions(), c.expectedPositions);
        // The width for -1 is computed after loading, since the printable width depends on the
        // paper just read; it is divided by the three columns.
        EXPECT_EQ(report.mmColumnWidth(), c.columnWidth < 0 ? report.GetPrintableWidth() / 3 : c.columnWidth);
        EXPECT_EQ(report.PrinterSetup().PaperWidthTenths(), c.paperWidth ? c.paperWidth : newWidth);
        EXPECT_EQ(report.PrinterSetup().PaperHeightTenths(), c.paperHeight ? c.paperHeight : newHeight);
        // Only the measurements change: the paper keeps its name even when it takes the stored
        // size.
        EXPECT_EQ(report.PrinterSetup().PaperName(), paperName);
        EXPECT_EQ(report.Groups(0)->mmNewPageThreshold(), c.threshold);
        // One stored threshold, NewPageThreshold, sets both the page and the column threshold.
        EXPECT_EQ(report.Groups(0)->mmNewColumnThreshold(), c.threshold);
    }
    // A paper size that is no number refuses the definition.
    TrpOwner form;
    TrpReport report(*Printers, &form);
    const QByteArray bad = Rewritten(OlderDefinition("2.0", false), [](TStreamObject& t) {
        // Unlike a column position, which merely becomes empty, a paper height that is no number
        // stops the load.
        t.Properties.push_back({"PrinterSetup.PaperHeight", TStreamValue::OfText(QStringLiteral("tall"))});
    });
    EXPECT_THROW(LoadReportDefinition(report, bad, {&Rows.Pipeline}), EZovovuZadaruvError);
}

// Margins stored in the report's units (millimetres here) become the page's; one beyond the
// paper keeps the margin it would replace; one below 0 refuses the definition.
TEST_F(Definitions, MarginsInTheReportsUnitsConvert) {
    // Takes the margins by value so that they can be moved into the tree; capturing them by
    // reference works because Rewritten() calls the function before it returns.
    const auto withMargins = [](const char* version, std::vector<TStreamProperty> margins) {
        return Rewritten(OlderDefinition(version, false), [&margins](TStreamObject& t) {
            for (TStreamProperty& margin : margins)
                t.Properties.push_back(std::move(margin));
        });
    };
    // The margins are expected to convert at both versions, although 5.0 lies beyond the 3000
    // where the other sizes stop converting.
    for (const char* version : {"2.0", "5.0"}) {
        SCOPED_TRACE(version);
        TrpOwner form;
        TrpReport report(*Printers, &form);
        // Kept to compare the margins that must not change: the right one, which the record leaves
        // out, and the bottom one, whose 90000 mm exceed the paper.
        const TrpPageDef before = report.PrinterSetup().PageDef();
        LoadReportDefinition(report,
                             withMargins(version, {{"PrinterSetup.MarginLeft", TStreamValue::OfReal(12.5)},
                                                   {"PrinterSetup.MarginTop", TStreamValue::OfInteger(20)},
                                                   {"PrinterSetup.MarginBottom", TStreamValue::OfInteger(90000)}}),
                             {&Rows.Pipeline});
        const TrpPageDef after = report.PrinterSetup().PageDef();
        // 12.5 mm are 12500 thousandths; the top margin's whole number 20 becomes 20000 in the
        // same way.
        EXPECT_EQ(after.mmMarginLeft, 12500);
        EXPECT_EQ(after.mmMarginTop, 20000);
        EXPECT_EQ(after.mmMarginRight, before.mmMarginRight);
        EXPECT_EQ(after.mmMarginBottom, before.mmMarginBottom);
    }
    TrpOwner form;
    TrpReport report(*Printers, &form);
    // The report is new and empty here, so its own bytes serve as the measure that the refused
    // margin of -1 left no trace.
    const QByteArray unchanged = ReportDefinitionBytes(report, true);
    EXPECT_THROW(LoadReportDefinition(report, withMargins("2.0", {{"PrinterSetup.MarginTop", TStreamValue::OfReal(-1)}}),
                                      {&Rows.Pipeline}),
                 EZovovuZadaruvError);
    EXPECT_EQ(ReportDefinitionBytes(report, true), unchanged);
}

// A definition after a leading area of the caller's: the save keeps the area's bytes, the load
// finds the definition at the offset, or where the area's first four bytes point.
TEST_F(Definitions, ALeadingAreaIsKept) {
    auto report = Sample();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("with-area.rtm"));
    // The first four bytes hold 24 with the lowest byte first, and 4 + 20 bytes make the area
    // exactly that long. The literal is split because the c of "caller's" would otherwise be read
    // as part of the last hex escape; the length is given because of the zero bytes.
    const QByteArray area("\x18\x00\x00\x00" "caller's own bytes..", 24);
    // The old content after the area is there to be replaced; anything left of it would show in
    // the comparison of everything from byte 24 on.
    WriteWholeFile(path, area + "an older definition that is longer than the new one");
    SaveReportDefinition(*report, path, false, 24);
    const QByteArray saved = ReadWholeFile(path, MaxDefinitionFileBytes);
    EXPECT_EQ(saved.left(24), area);
    EXPECT_EQ(saved.mid(24), ReportDefinitionBytes(*report));
    // 24 is the right place. At 0 and at 7 no definition begins, so the load has to follow the
    // number in the first four bytes to 24.
    for (const qsizetype asked : {qsizetype(24), qsizetype(0), qsizetype(7)}) {
        SCOPED_TRACE(asked);
        TrpOwner form;
        TrpReport loaded(*Printers, &form);
        // The offset goes both ways: it holds the place to try first, and afterwards the place
        // where the definition was found.
        qsizetype offset = asked;
        LoadReportDefinitionFile(loaded, path, {&Rows.Pipeline}, &offset);
        EXPECT_EQ(offset, 24); // at the offset, or where the first bytes point
        EXPECT_EQ(loaded.GroupCount(), 1);
    }
    // In the text form too; a file that only starts like one is refused.
    SaveReportDefinition(*report, path, true, 24);
    EXPECT_TRUE(ReadWholeFile(path, MaxDefinitionFileBytes).mid(24).startsWith("object "));
    // The answer -1 means that no definition was found.
    EXPECT_EQ(FindDefinitionOffset("\x04\x00\x00\x00TPF", 0), -1);
    // The offset asked for lies beyond the four bytes; the definition at the start is found all
    // the same.
    EXPECT_EQ(FindDefinitionOffset("TPF0", 9), 0);
}

// Loaded beside a report whose objects hold the same names, the objects read take other names
// and the references between them follow.
TEST_F(Definitions, ClashingNamesAreRenamedAndReferencesFollow) {
    auto report = Sample();
    const QByteArray definition = ReportDefinitionBytes(*report);
    // No name is set for this report, and its bytes are not compared, since the renamed objects
    // could not give the same ones.
    TrpReport second(*Printers, &Form); // the same form: every name is taken
    LoadReportDefinition(second, definition, {&Rows.Pipeline});
    auto* memo = Of<TrpMemo>(second.GetDetailBand());
    auto* below = Of<TrpDBMemo>(second.GetDetailBand());
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(below, nullptr);
    EXPECT_NE(memo->Name(), Of<TrpMemo>(report->GetDetailBand())->Name());
    EXPECT_FALSE(memo->Name().isEmpty());
    // The new name is also the one under which the form knows the object, so a lookup finds the
    // loaded memo and not the original's.
    EXPECT_EQ(Form.FindComponent(memo->Name()), memo);
    // The record names the old memo; the reference has to follow the renaming and not end at the
    // first report's memo of that name.
    EXPECT_EQ(below->ShiftTarget(), memo);
    EXPECT_EQ(DumpReport(second), DumpReport(*report));
}

// The methods reached by name: a pipeline's field values by alias (a null date reads 0, a null
// text the empty text) and a calculation's look-ahead value without look-ahead ("0").
TEST_F(Definitions, MethodsAreCalledByName) {
    TrpOwner form;
    TrpJITPipeline pipeline(&form);
    // One date and one text field, because a null is expected to read differently for each.
    pipeline.DefineField(QStringLiteral("WHEN"), dtDate, 8);
    pipeline.DefineField(QStringLiteral("WHAT"), dtString, 8);
    pipeline.SetRecordCount(1);
    // Every field answers null, so the results below come from the conversion of null alone.
    pipeline.OnGetFieldValue = [](const QString&, TrpVariant& value) { value = TrpVariant::Null(); };
    pipeline.Open();
    TrpReport report(*Printers, &form); // registers the classes
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(pipeline);
    ASSERT_NE(rtti, nullptr);
    // The second field is asked for as "what" though it was defined as WHAT, and the method name
    // below is in lower case too: both are found without regard to case.
    for (const auto& [field, expected] : {std::pair{"WHEN", TrpVariant(int64_t(0))}, std::pair{"what", TrpVariant(QString())}}) {
        TrpParamList params;
        // Arguments are passed by name; the call adds its answer to the same list under "Result".
        params.AddValue(QStringLiteral("Index"), TrpVariant(QString::fromLatin1(field)));
        ASSERT_TRUE(rtti->CallMethod(ReflectionHandle(pipeline), QStringLiteral("fieldvalues"), params));
        EXPECT_EQ(params.Value(QStringLiteral("Result")), expected) << field;
    }
    TrpDBCalc calc(&form);
    TrpParamList params;
    // The calculation has no look-ahead prepared, so the key finds nothing and the text "0" is
    // expected.
    params.AddValue(QStringLiteral("aLookAheadKey"), TrpVariant(QStringLiteral("1")));
    const TrfClass* calcClass = TrfRTTIClassRegistry::FindRTTIClass(calc);
    ASSERT_TRUE(calcClass->CallMethod(ReflectionHandle(calc), QStringLiteral("GetLookAheadValue"), params));
    EXPECT_EQ(params.Value(QStringLiteral("Result")).AsString(), QStringLiteral("0"));
    TrpParamList none;
    // An unknown method is reported through the result, as an unknown property is.
    EXPECT_FALSE(calcClass->CallMethod(ReflectionHandle(calc), QStringLiteral("NoSuchMethod"), none));
}

// A definition kept in a pipeline's field (a BLOB, or a memo with the text form) loads as the
// file form saved it; a missing record or a field of another type is refused, the report kept.
TEST_F(Definitions, ADefinitionLoadsFromAPipelineField) {
    auto report = Sample();
    const QByteArray binary = ReportDefinitionBytes(*report);
    const QByteArray text = ReportDefinitionBytes(*report, true);
    TrpOwner form;
    TrpJITPipeline templates(&form);
    templates.DefineField(QStringLiteral("NAME"), dtString, 20);
    templates.DefineField(QStringLiteral("BODY"), dtBLOB, 0);
    templates.DefineField(QStringLiteral("NOTES"), dtMemo, 0);
    templates.DefineField(QStringLiteral("KIND"), dtInteger, 4);
    templates.SetRecordCount(2);
    // Record 0 is "Other" and holds nothing usable, record 1 is "Sample" and holds the definition,
    // so the load has to find the right record and not take the first. The memo receives the text
    // form as a string, one character for each byte.
    templates.OnGetFieldValue = [&](const QString& field, TrpVariant& value) {
        const bool second = templates.CurrentIndex() == 1;
        if (field == QLatin1String("NAME")) value = TrpVariant(second ? QStringLiteral("Sample") : QStringLiteral("Other"));
        else if (field == QLatin1String("NOTES")) value = TrpVariant(second ? QString::fromLatin1(text) : QString());
        else value = TrpVariant(int64_t(1));
    };
    // The BLOB's bytes come through this second handler, not as a field value.
    templates.OnGetFieldAsPicture = [&](const QString&) {
        return templates.CurrentIndex() == 1 ? binary : QByteArray("no definition");
    };
    for (const char* field : {"BODY", "NOTES"}) {
        SCOPED_TRACE(field);
        TrpOwner target;
        TrpReport loaded(*Printers, &target);
        loaded.SetName(report->Name());
        // The arguments are the field to search, the field holding the definition, and the value
        // to look for.
        LoadReportDefinitionFromField(loaded, templates, QStringLiteral("NAME"), QString::fromLatin1(field),
                                      QStringLiteral("Sample"), {&Rows.Pipeline});
        // The memo held the text form, yet the report loaded from it must save to the same binary
        // bytes.
        EXPECT_EQ(ReportDefinitionBytes(loaded), binary);
    }
    TrpOwner target;
    TrpReport untouched(*Printers, &target);
    const QByteArray before = ReportDefinitionBytes(untouched);
    // No record has this name, so there is nothing to load; this counts as a failed load, not as a
    // bad definition.
    EXPECT_THROW(LoadReportDefinitionFromField(untouched, templates, QStringLiteral("NAME"), QStringLiteral("BODY"),
                                               QStringLiteral("Missing")),
                 ETemplateLoadError);
    // The record exists, but an integer field cannot hold a definition.
    EXPECT_THROW(LoadReportDefinitionFromField(untouched, templates, QStringLiteral("NAME"), QStringLiteral("KIND"),
                                               QStringLiteral("Sample")),
                 ETemplateLoadError);
    // Here the record and the field are right and the contents are not, hence the other error
    // type.
    EXPECT_THROW(LoadReportDefinitionFromField(untouched, templates, QStringLiteral("NAME"), QStringLiteral("BODY"),
                                               QStringLiteral("Other")),
                 EInvalidTemplateError);
    EXPECT_EQ(ReportDefinitionBytes(untouched), before);
}

// A child report moved to another subreport prints there.
TEST_F(Definitions, AChildReportMovedToAnotherSubreportPrintsThere) {
    // Builds a report with two subreports, each printing one label. The captions are parameters,
    // so that the order wanted after the move can also be built directly and used for comparison.
    const auto build = [this](TrpOwner& form, const QString& first, const QString& second) {
        auto report = std::make_unique<TrpReport>(*Printers, &form);
        report->SetDataPipeline(&Rows.Pipeline);
        TrpBand* detail = report->GetDetailBand();
        // Room for both subreports: the second ends at 6000 + 5000 = 11000.
        detail->SetmmHeight(12000);
        std::vector<TrpSubReport*> subs;
        for (const QString& caption : {first, second}) {
            auto* sub = new TrpSubReport(&form);
            sub->SetBand(detail);
            // The number of subreports made so far gives the top: 0 for the first and 6000 for the
            // second.
            sub->SetBounds(0, int(subs.size()) * 6000, 100000, 5000);
            sub->SetPrintBehavior(pbFixed);
            TrpBand* band = sub->Report()->GetDetailBand();
            band->SetmmHeight(5000);
            auto* label = new TrpLabel(&form);
            // Switched off before the bounds and the caption are set, so that the label keeps its
            // 40000 whatever the text.
            label->SetAutoSize(false);
            label->SetBand(band);
            label->SetBounds(0, 0, 40000, 4000);
            label->SetCaption(caption);
            subs.push_back(sub);
        }
        return std::make_pair(std::move(report), subs);
    };
    // The owners are declared before the reports made with them, so they are destroyed after them.
    TrpOwner expectedForm, movedForm;
    // The expected report is built with the captions already exchanged, and nothing in it is
    // moved.
    auto [expected, unused] = build(expectedForm, QStringLiteral("second"), QStringLiteral("first"));
    auto [moved, subs] = build(movedForm, QStringLiteral("first"), QStringLiteral("second"));
    TrpChildReport* firstReport = subs[0]->Report();
    // Ownership passes straight from one subreport to the other: the first gives its child report
    // up, and the second takes it and hands back the one it held, which the caller now owns.
    std::unique_ptr<TrpChildReport> old = subs[1]->TakeChildReport(subs[0]->ReleaseChildReport());
    ASSERT_NE(old, nullptr);
    // Between the two steps, the first subreport has no child report at all.
    EXPECT_EQ(subs[0]->Report(), nullptr);
    EXPECT_EQ(subs[1]->Report(), firstReport);
    EXPECT_EQ(firstReport->SubReport(), subs[1]);
    EXPECT_EQ(firstReport->ParentReport(), moved.get());
    // The child report taken out belongs to no report until it is given to a subreport again.
    EXPECT_EQ(old->ParentReport(), nullptr);
    // The first subreport was empty, so it has nothing to hand back, and the exchange is complete.
    EXPECT_EQ(subs[0]->TakeChildReport(std::move(old)), nullptr);
    // Equal pages show that the child reports print at their new places, not where they were
    // created.
    EXPECT_EQ(DumpReport(*moved), DumpReport(*expected));
}
