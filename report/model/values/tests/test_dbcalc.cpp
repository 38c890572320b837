// Database calculations and look-ahead: counts, sums, minimums, maximums and averages over the
// records a report traverses, restarted by their group, formatted as the user's locale writes
// numbers; the values a two-pass report records in its first pass and prints ahead in its
// second (a group total in the group's header), also for variables.

#include "DBCalc.h"
#include "Engine.h"
#include "Formatting.h"
#include "JITPipeline.h"
#include "LookAhead.h"
#include "Report.h"
#include "ReportModelKit.h"
#include "ReportRunKit.h"
#include "ReportTestKit.h"
#include "Variables.h"

#include "FixedMetricsCanvas.h"
#include "UIServices.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <bit>
#include <map>

namespace {

// The second section formats negative numbers. Comma and point in the pattern are placeholders for
// the locale's separators, so under Italian settings 3004.75 prints as "3.004,75".
const QString Money = QStringLiteral("#,0.00;-#,0.00");

// Italian number settings while it lives.
class TItalianNumbers {
public:
    // The current settings are saved in the initializer, before the body replaces them; the
    // destructor puts them back, so other tests keep their own number format.
    TItalianNumbers() : FSaved(CurrentFormatSettings()) {
        SetCurrentFormatSettings(FormatSettingsFor(QLocale(QLocale::Italian, QLocale::Italy)));
    }
    ~TItalianNumbers() { SetCurrentFormatSettings(FSaved); }

private:
    TFormatSettings FSaved;
};

// ---- A calculation over rows, record by record

class DBCalcs : public TBandTest {
protected:
    void SetUp() override {
        TBandTest::SetUp();
        Engine = UseReport();
    }

    TrpDBCalc* Calc(TrpTestPipeline& pipeline, TrpDBCalcType kind, const QString& format = Money) {
        pipeline.Open();
        auto* calc = Place<TrpDBCalc>(Band.get());
        calc->SetDataPipeline(&pipeline);
        calc->SetDataField(QStringLiteral("V"));
        calc->SetDBCalcType(kind);
        calc->SetDisplayFormat(format);
        // Reset comes last, when pipeline, field and kind are in place, so the aggregate starts
        // clean before the first record event.
        calc->Reset();
        return calc;
    }
    // Moves through the rows as the engine does: event 35 after each record; a group breaks
    // before the rows listed.
    void Traverse(TrpTestPipeline& pipeline, int rows, TrpGroup* group = nullptr, std::vector<int> breaks = {}) {
        // Going back to the first row does not reset the calculation: a second traversal adds to
        // what the first one left.
        pipeline.First();
        for (int row = 0; row < rows; ++row) {
            if (row > 0) pipeline.Next();
            // The break is signalled after moving to the new row but before its event, so that row
            // counts towards the new group.
            if (group && std::find(breaks.begin(), breaks.end(), row) != breaks.end()) group->DoAfterGroupBreak();
            Engine->SendEventNotify(Engine, evRecordsTraversed, nullptr);
        }
    }

    TFixedMetricsMeasuring Measuring;
    // As a fixture member it is constructed before SetUp runs and destroyed after TearDown, so the
    // whole test formats in Italian.
    TItalianNumbers Italian;
    TFakeEngine* Engine = nullptr;
};

TrpVariant Of(TrpVariantKind kind, int64_t value) {
    return TrpVariant::OfInteger(kind, value);
}

TEST_F(DBCalcs, AggregatesOverTheTraversedRecords) {
    struct TCase {
        const char* Name;
        TrpDBCalcType Kind;
        std::vector<TrpVariant> Values;
        QString Text;
        // The number of records the calculation saw, including those whose value adds nothing.
        double Divisor;
    };
    // The divisor counts rows, so the average with a text in it is (10 + 20 + 0) / 3 = 10. In the
    // last case -1 + 2 + 3000 + 0.5 + 1.25 + 2 = 3004.75: the date adds its day number and the
    // null adds 0. The lone first values above and below 0 show that the first record is taken as
    // it is, not compared with a starting 0, which would win against 8 as a minimum.
    const TCase cases[] = {
        {"a text adds 0", dcSum, {10, 20, "x"}, "30,00", 3},
        {"a text counts", dcCount, {10, 20, "x"}, "3,00", 3},
        {"average over three", dcAverage, {10, 20, "x"}, "10,00", 3},
        {"equal minimums keep", dcMinimum, {5, 5, 3}, "3,00", 3},
        {"equal maximums keep", dcMaximum, {2, 7, 7}, "7,00", 3},
        {"a first minimum above 0", dcMinimum, {8, 9}, "8,00", 2},
        {"a first maximum below 0", dcMaximum, {-8, -9}, "-8,00", 2},
        {"bytes, words, long words and booleans add 0", dcSum,
         {Of(TrpVariantKind::Byte, 5), Of(TrpVariantKind::Word, 7), Of(TrpVariantKind::LongWord, 9), true, 4},
         "4,00", 5},
        {"the other numbers add", dcSum,
         {Of(TrpVariantKind::ShortInt, -1), Of(TrpVariantKind::SmallInt, 2), Of(TrpVariantKind::Int64, 3000),
          TrpVariant::OfSingle(0.5f), TrpVariant::OfCurrency(1.25), TrpVariant::OfDate(2), TrpVariant::Null()},
         "3.004,75", 7},
    };
    for (const TCase& c : cases) {
        std::vector<std::vector<TrpVariant>> rows;
        for (const TrpVariant& value : c.Values)
            rows.push_back({value});
        TrpTestPipeline pipeline(&Form, {"V"}, rows);
        TrpDBCalc* calc = Calc(pipeline, c.Kind);
        Traverse(pipeline, int(rows.size()));
        EXPECT_EQ(calc->GetText(), c.Text) << c.Name;
        EXPECT_EQ(calc->Divisor, c.Divisor) << c.Name;
        // Freed before the pipeline it reads goes out of scope, and before the next case places
        // its own calculation in the same band.
        delete calc;
    }
}

TEST_F(DBCalcs, AGroupBreakRestartsTheAggregateAndFiresOnGroupBreakOnce) {
    TrpGroup* group = AddGroup(*Report);
    // The break falls between the second and third row: 5 and 3 make the first group, 9 and 12 the
    // second.
    TrpTestPipeline pipeline(&Form, {"V"}, {{5}, {3}, {9}, {12}});
    TrpDBCalc* minimum = Calc(pipeline, dcMinimum, QString());
    TrpDBCalc* sum = Calc(pipeline, dcSum, QString());
    minimum->SetResetGroup(group);
    sum->SetResetGroup(group);
    std::vector<double> breaks; // the sum when OnGroupBreak fires
    sum->OnGroupBreak = [&](TrpDBCalc* calc) { breaks.push_back(calc->Value); };
    int calcs = 0;
    sum->OnCalc = [&](TrpDBCalc*) { ++calcs; };

    Traverse(pipeline, 2, group);
    EXPECT_EQ(minimum->GetText(), QStringLiteral("3"));
    EXPECT_EQ(sum->GetText(), QStringLiteral("8"));
    group->DoAfterGroupBreak();
    // The break clears the divisor at once, but OnGroupBreak waits for the next computation, as
    // the breaks list shows below.
    EXPECT_EQ(sum->Divisor, 0);
    pipeline.Next();
    Engine->SendEventNotify(Engine, evRecordsTraversed, nullptr);
    pipeline.Next();
    Engine->SendEventNotify(Engine, evRecordsTraversed, nullptr);
    EXPECT_EQ(minimum->GetText(), QStringLiteral("9")) << "after a reset the first value is taken";
    EXPECT_EQ(sum->GetText(), QStringLiteral("21"));
    // The handler runs before the new record is added and after the old sum is cleared. It
    // therefore sees 0 both times, never the finished 8 of the first group; code that needs that
    // total must read it earlier.
    EXPECT_EQ(breaks, (std::vector<double>{0, 0})) << "at the first computation of each run";
    // OnCalc fires once for each of the four records, with no extra call for the break.
    EXPECT_EQ(calcs, 4);
    minimum->SetResetGroup(nullptr);
    sum->SetResetGroup(nullptr);
}

TEST_F(DBCalcs, ZeroAveragesAndDatesPrintAsTheyShould) {
    TrpTestPipeline empty(&Form, {"V"}, {});
    TrpDBCalc* average = Calc(empty, dcAverage);
    // No record means a divisor of 0; the average is then 0 and nothing is divided.
    EXPECT_EQ(average->GetText(), QStringLiteral("0,00")) << "an average over no records";
    average->SetBlankWhenZero(true);
    EXPECT_EQ(average->GetText(), QString());

    TrpTestPipeline numbers(&Form, {"V"}, {{3}, {-3}});
    TrpDBCalc* sum = Calc(numbers, dcSum);
    sum->SetBlankWhenZero(true);
    // 3 and -3 cancel out, so a sum over real records is blanked just like one over none.
    Traverse(numbers, 2);
    EXPECT_EQ(sum->GetText(), QString()) << "blank while the sum is 0";
    // A handler gets the formatted text: the display format applies even with one.
    TrpVariant handed;
    sum->SetBlankWhenZero(false);
    sum->OnFormat = [&](TrpCustomText*, const QString&, TrpDataType, const TrpVariant& value, QString& text) {
        handed = value;
        text += QStringLiteral(" EUR");
    };
    EXPECT_EQ(sum->GetText(), QStringLiteral("0,00 EUR"));
    // The handler receives the raw number next to the text "0,00" that was already formatted from
    // it.
    EXPECT_EQ(handed, TrpVariant(0.0));

    // A date field's aggregate is a date; one of 0 prints empty.
    TrpTestPipeline dates(&Form, {"V"}, {{TrpVariant::OfDate(45000)}, {TrpVariant::OfDate(45010)}});
    // The type is set before Calc opens the pipeline and binds the field.
    dates.FieldTypes = {dtDate};
    TrpDBCalc* latest = Calc(dates, dcMaximum, QStringLiteral("dd/mm/yyyy"));
    // No record has been seen yet, so the value is 0; as a date that would print a day at the end
    // of 1899, and the text stays empty instead.
    EXPECT_EQ(latest->GetText(), QString());
    Traverse(dates, 2);
    // Day 45010 is 25 March 2023, ten days after 45000, so the later of the two was kept.
    EXPECT_EQ(latest->GetText(), QStringLiteral("25/03/2023"));
    // The count stays an integer whatever the field.
    TrpDBCalc* count = Calc(dates, dcCount, QString());
    Traverse(dates, 2);
    EXPECT_EQ(count->GetText(), QStringLiteral("2"));
}

TEST_F(DBCalcs, TheDescriptionAndTheDesignTextNameTheKindAndField) {
    TrpTestPipeline pipeline(&Form, {"IMPORTO"}, {{1}});
    auto* calc = Place<TrpDBCalc>(Band.get());
    calc->SetUserName(QStringLiteral("Total"));
    // In the design state GetText gives the kind and field name instead of a computed value.
    calc->AddDesignState(dsDesigning);
    struct TCase {
        TrpDBCalcType Kind;
        QString Field, Description, Design;
    };
    // A count needs no field, so a missing one shows as "*"; for the other kinds a field is still
    // to be chosen, which "?" marks.
    const TCase cases[] = {
        {dcSum, "IMPORTO", "Total: Sum(IMPORTO)", "Sum(IMPORTO)"},
        {dcAverage, "IMPORTO", "Total: Average(IMPORTO)", "Average(IMPORTO)"},
        {dcCount, "", "Total: Count(*)", "Count(*)"},
        {dcMaximum, "", "Total: Maximum(?)", "Maximum(?)"},
        {dcMinimum, "", "Total: Minimum(?)", "Minimum(?)"},
    };
    for (const TCase& c : cases) {
        calc->SetDataPipeline(c.Field.isEmpty() ? nullptr : &pipeline);
        calc->SetDataField(c.Field);
        calc->SetDBCalcType(c.Kind);
        EXPECT_EQ(calc->GetDescription(), c.Description);
        EXPECT_EQ(calc->GetText(), c.Design);
        EXPECT_EQ(calc->Caption(), c.Design) << "a new kind shows in the caption";
    }
    calc->RemoveDesignState(dsDesigning);
}

TEST_F(DBCalcs, PlacedInAGroupBandWhileDesigningItFollowsThatGroup) {
    TrpGroup* group = AddGroup(*Report);
    auto* calc = new TrpDBCalc(&Form);
    calc->AddDesignState(dsDesigning);
    calc->SetBand(group->FooterBand());
    // Choosing the band chose the group. Moving on to a band outside any group clears it again, so
    // no stale group is left behind.
    EXPECT_EQ(calc->ResetGroup(), group);
    calc->SetBand(Band.get());
    EXPECT_EQ(calc->ResetGroup(), nullptr);
    calc->RemoveDesignState(dsDesigning);
    calc->SetBand(group->HeaderBand());
    // Outside the design state the band says nothing about the group, so code that places a
    // calculation has to call SetResetGroup itself.
    EXPECT_EQ(calc->ResetGroup(), nullptr) << "only while designing";
}

TEST_F(DBCalcs, LookAheadSwitchesToTwoPassesButNotWhilePrinting) {
    auto* calc = Place<TrpDBCalc>(Band.get());
    Report->SetPassSetting(psOnePass);
    Report->Printing = Engine->Printing = true;
    // A switch to two passes cannot take effect in a run that has started, so the request is
    // dropped whole: neither the property nor the pass setting moves.
    calc->SetLookAhead(true);
    EXPECT_FALSE(calc->LookAhead());
    EXPECT_EQ(Report->PassSetting(), psOnePass);
    Report->Printing = Engine->Printing = false;
    calc->SetLookAhead(true);
    EXPECT_TRUE(calc->LookAhead());
    EXPECT_EQ(Report->PassSetting(), psTwoPass);
    EXPECT_TRUE(calc->IsLookAheadActive());
    // Setting one pass by hand afterwards is allowed, and it makes look-ahead inactive; being
    // active needs both the property and two passes.
    Report->SetPassSetting(psOnePass);
    EXPECT_FALSE(calc->IsLookAheadActive());
    calc->ReportStarting();
    EXPECT_EQ(calc->LookAheadList(), nullptr) << "no list in a one-pass run";
}

TEST_F(DBCalcs, TheCacheRecordHoldsTheAggregateAndAFooterResetSavesItAgain) {
    TrpTestPipeline pipeline(&Form, {"V"}, {{2.5}, {4.0}});
    TrpDBCalc* calc = Calc(pipeline, dcSum, QString());
    ASSERT_EQ(calc->CacheRecordSize, TrpDBCalc::CacheSize);
    TrpCacheManager manager(nullptr);
    // Registers the calculation with the manager, so that SavePage writes its record for the page.
    manager.BuildFromList({calc});
    Engine->AbsolutePageNo = 1;
    Traverse(pipeline, 2);
    manager.SavePage(1);
    QByteArray record(TrpDBCalc::CacheSize, '\0');
    // Reads page 1's record afresh and decodes eight little-endian bytes at the offset as a
    // double. It also refills the shared record, so the checks of byte 9 see the state of the
    // latest call.
    auto recorded = [&](int offset) {
        EXPECT_TRUE(calc->ReadRecord(1, record));
        return std::bit_cast<double>(qFromLittleEndian<uint64_t>(record.constData() + offset));
    };
    EXPECT_EQ(recorded(16), 2.0) << "the divisor";
    // 2.5 + 4.0 from two records.
    EXPECT_EQ(recorded(24), 6.5) << "the value";
    EXPECT_EQ(record.at(9), 0) << "ResetOnCompute is off after computing";

    Traverse(pipeline, 1);
    // Without a reset the first row is added once more, 6.5 + 2.5 = 9. Restoring page 1 then takes
    // both the value and the divisor back to what was saved.
    EXPECT_EQ(calc->Value, 9.0);
    calc->RestoreFromCache(1);
    EXPECT_EQ(calc->Value, 6.5);
    EXPECT_EQ(calc->Divisor, 2.0);

    // In a detail band a reset leaves the record; in a footer band it writes the restart.
    calc->ResetValue();
    EXPECT_EQ(recorded(24), 6.5);
    // The same calculation moves to a footer band, and the manager's list is built again for it.
    calc->SetBand(AddBand<TrpFooterBand>(*Report));
    manager.BuildFromList({calc});
    Engine->AbsolutePageNo = 1; // the new band reset the engine
    Traverse(pipeline, 1);
    manager.SavePage(1);
    // The reset above cleared the live value even though the record kept 6.5, so one more row
    // makes 2.5, and saving page 1 again overwrites the old record.
    EXPECT_EQ(recorded(24), 2.5);
    calc->ResetValue();
    EXPECT_EQ(recorded(24), 0.0);
    // In a footer the reset rewrites the saved page: value 0 and the flag at byte 9 set, so the
    // next computation starts a new run.
    EXPECT_EQ(record.at(9), 1) << "the restart is on record";
}

TEST_F(DBCalcs, TheLookAheadKeyNamesTheBreakTheValueBelongsTo) {
    TrpGroup* group = AddGroup(*Report);
    // Column 2, two finished group footers and, set later, page 4 are three distinct sources,
    // except that column and group count share the value 2; the key's position tells them apart.
    Engine->CurrentColumn = 2;
    group->FooterDone();
    group->FooterDone();
    struct TCase {
        TrpBand* Band;
        TrpGroup* ResetGroup;
        QString Key;
    };
    // With a reset group the first part is the group's break count, whatever the band. Without one
    // the band decides: page header and footer use the page number, column bands add the column,
    // and detail or summary use 0|0, one key for the whole report.
    const TCase cases[] = {
        {Band.get(), group, LookAheadKey(2, 0)},
        {group->HeaderBand(), group, LookAheadKey(2, 0)},
        {AddBand<TrpHeaderBand>(*Report), nullptr, LookAheadKey(4, 0)},
        {AddBand<TrpFooterBand>(*Report), nullptr, LookAheadKey(4, 0)},
        {AddBand<TrpColumnHeaderBand>(*Report), nullptr, LookAheadKey(4, 2)},
        {AddBand<TrpColumnFooterBand>(*Report), nullptr, LookAheadKey(4, 2)},
        {Band.get(), nullptr, LookAheadKey(0, 0)},
        {AddBand<TrpSummaryBand>(*Report), nullptr, LookAheadKey(0, 0)},
    };
    for (const TCase& c : cases) {
        auto* calc = Place<TrpDBCalc>(c.Band);
        calc->SetResetGroup(c.ResetGroup);
        Engine->AbsolutePageNo = 4; // placing a component resets the report
        EXPECT_EQ(calc->GetLookAheadKey(), c.Key) << c.Band->ClassName().toStdString();
        calc->SetResetGroup(nullptr);
    }
}

TEST_F(DBCalcs, AVariablesLookAheadKeyFollowsItsResetEvent) {
    TrpGroup* group = AddGroup(*Report);
    TrpTestPipeline rows(&Form, {"V"}, {{1}, {2}, {3}, {4}});
    rows.Open();
    rows.First();
    rows.Next();
    rows.Next();
    // First does not count as a traversal; the two calls of Next do.
    ASSERT_EQ(rows.TraversalCount(), 2);
    Report->SetDataPipeline(&rows);
    Engine->CurrentColumn = 3;
    group->FooterDone();
    struct TCase {
        TrpVarEventType ResetType;
        TrpCommunicator* ResetComponent;
        QString Key;
    };
    // The reset event picks the key's source: the group's break count 1, page 7, page 7 with
    // column 3, or the traversal count 2. A component of the wrong kind, such as a pipeline for a
    // group event or a group for a pipeline event, falls back to 0|0.
    const TCase cases[] = {
        {veGroupEnd, group, LookAheadKey(1, 0)},
        {veGroupBeforeHeader, group, LookAheadKey(1, 0)},
        {veGroupStart, &rows, LookAheadKey(0, 0)},
        {vePageEnd, nullptr, LookAheadKey(7, 0)},
        {vePageStart, nullptr, LookAheadKey(7, 0)},
        {veColumnEnd, nullptr, LookAheadKey(7, 3)},
        {veReportEnd, nullptr, LookAheadKey(0, 0)},
        {veTraversal, nullptr, LookAheadKey(2, 0)},
        {veDataPipelineTraversal, &rows, LookAheadKey(2, 0)},
        {veDataPipelineTraversal, group, LookAheadKey(0, 0)},
    };
    for (const TCase& c : cases) {
        auto* variable = Place<TrpVariable>(Band.get());
        variable->SetResetType(c.ResetType);
        variable->SetResetComponent(c.ResetComponent);
        Engine->AbsolutePageNo = 7;
        EXPECT_EQ(variable->GetLookAheadKey(), c.Key) << int(c.ResetType);
        EXPECT_EQ(variable->GetTraversalCount(), 2) << "the report's pipeline";
        delete variable;
    }
    // The report belongs to the fixture and outlives the local rows, so it has to let go of them
    // here.
    Report->SetDataPipeline(nullptr);
}

// ---- The look-ahead list

class LookAheadLists : public ::testing::Test {
protected:
    // A draw command of the first pass waiting for the key's later values.
    std::unique_ptr<TrpDrawVariable> Waiting(const QString& key, const QString& text) {
        auto command = std::make_unique<TrpDrawVariable>();
        command->Text = text;
        // The last argument marks the first pass: the command gets the text known so far and is
        // kept for later updates.
        List.FillDrawCommand(*command, key, true);
        return command;
    }
    // Declared before the list, which takes its address and so must be destroyed first.
    TrpCommunicator Owner;
    TrpLookAheadList List{&Owner};
};

TEST_F(LookAheadLists, AKeyFreezesOnceTheNextKeyIsRecorded) {
    List.Record(LookAheadKey(1, 0), 1, QStringLiteral("10"));
    auto header = Waiting(LookAheadKey(1, 0), QStringLiteral("0"));
    EXPECT_EQ(header->Text, QStringLiteral("10")) << "the value recorded so far";
    List.Record(LookAheadKey(1, 0), 1, QStringLiteral("same count"));
    EXPECT_EQ(header->Text, QStringLiteral("10")) << "only a newer traversal count replaces it";
    List.Record(LookAheadKey(1, 0), 2, QStringLiteral("30"));
    // The command that was already handed out changes with the list; this is how a header drawn
    // early gets a later total.
    EXPECT_EQ(header->Text, QStringLiteral("30"));
    EXPECT_EQ(List.Entry(0).Text, QStringLiteral("30"));
    List.Record(LookAheadKey(1, 0), 2, QStringLiteral("stale"));
    EXPECT_EQ(List.Entry(0).Text, QStringLiteral("30")) << "no newer traversal count";

    // Recording another key closes the one before it, so "30" stays final while the second key
    // goes on to "12".
    List.Record(LookAheadKey(2, 0), 3, QStringLiteral("5"));
    EXPECT_FALSE(List.IsListening(0)) << "a later key started";
    EXPECT_TRUE(List.IsListening(1));
    List.Record(LookAheadKey(2, 0), 4, QStringLiteral("12"));
    EXPECT_EQ(header->Text, QStringLiteral("30"));
    EXPECT_TRUE(header->UpdateValue()) << "the header's value is final";
    EXPECT_EQ(List.Entry(0).Text, QStringLiteral("30"));
    EXPECT_EQ(List.Entry(1).Text, QStringLiteral("12"));
    EXPECT_EQ(List.Value(LookAheadKey(2, 0), QStringLiteral("none")), QStringLiteral("12"));
    EXPECT_EQ(List.Value(LookAheadKey(9, 0), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_FALSE(List.IsListening(1)) << "asking for an unknown key ends every entry's listening";
    // Both numbers are right-aligned to eight characters, so keys have a fixed width and 1|23
    // cannot be confused with 12|3.
    EXPECT_EQ(LookAheadKey(12, 3), QStringLiteral("      12|       3"));
}

TEST_F(LookAheadLists, ASecondPassCommandTakesTheFinalTextAndReleaseAndClearUnsubscribe) {
    List.Record(QStringLiteral("k"), 1, QStringLiteral("1"));
    List.Record(QStringLiteral("k"), 5, QStringLiteral("9"));
    TrpDrawVariable command;
    command.Text = QStringLiteral("running");
    // In the second pass the recorded text replaces the command's own at once, with no
    // subscription; a key that was not recorded leaves the text alone.
    List.FillDrawCommand(command, QStringLiteral("k"), false);
    EXPECT_EQ(command.Text, QStringLiteral("9"));
    EXPECT_FALSE(command.LookAhead()) << "nothing more to wait for";
    TrpDrawVariable unknown;
    unknown.Text = QStringLiteral("own");
    List.FillDrawCommand(unknown, QStringLiteral("other"), false);
    EXPECT_EQ(unknown.Text, QStringLiteral("own"));

    List.Record(QStringLiteral("m"), 6, QStringLiteral("2"));
    ASSERT_TRUE(List.IsListening(1));
    // Release ends the listening but keeps the texts for the second pass. Clear also drops the
    // entries, after which the owner has no subscribers left.
    List.Release();
    EXPECT_FALSE(List.IsListening(1));
    EXPECT_EQ(List.Count(), 2) << "entries and texts stay";
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(Owner.GetEventSubscriberCount(), 0);
}

// ---- Real pages

// The texts of the variable draw commands of each page a device asked for, by the tag of the
// component that made them.
class TTotalsRecorder : public TrpDevice {
public:
    QString ClassName() const override { return QStringLiteral("TTotalsRecorder"); }
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        // Pages passing by that were not asked for, and message pages, are left out of the record.
        if (!IsRequestedPage() || IsMessagePage()) return;
        std::map<int, QStringList>& texts = Pages[page.AbsolutePageNo];
        // A page number received again replaces its earlier texts; without this they would be
        // listed twice.
        texts.clear();
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (auto* variable = dynamic_cast<TrpDrawVariable*>(page.GetDrawCommand(i)))
                texts[variable->Tag] << variable->Text;
    }
    // Each page's texts by tag, by absolute page number.
    std::map<int, std::map<int, QStringList>> Pages;
};

// Rows of a category and an amount, grouped by category: a detail band of 10 mm, a group
// header and footer of 10 mm each.
class Totals : public ::testing::Test {
protected:
    static constexpr int HeaderTag = 1, FooterTag = 2;

    void SetUp() override { SetUIServices(&Services); }
    // Services is a member of the fixture, so the global pointer to it is removed before it is
    // destroyed.
    void TearDown() override { SetUIServices(nullptr); }

    void Rows(std::vector<std::pair<QString, TrpVariant>> rows) {
        Data = std::move(rows);
        Pipeline.SetName(QStringLiteral("Rows"));
        // Counts Data, since the parameter has just been moved from.
        Pipeline.SetRecordCount(int(Data.size()));
        Pipeline.DefineField(QStringLiteral("CAT"), dtString, 10);
        Pipeline.DefineField(QStringLiteral("AMOUNT"), dtDouble, 10);
        // The pipeline holds no rows itself: each value is looked up in Data by the current index,
        // so Data must stay unchanged while a report runs.
        Pipeline.OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
            const auto& row = Data.at(size_t(Pipeline.CurrentIndex()));
            value = field == QLatin1String("CAT") ? TrpVariant(row.first) : row.second;
        };
        Report = std::make_unique<TrpReport>(*Printers, &Form);
        Report->SetDataPipeline(&Pipeline);
        TrpBand* detail = Report->GetDetailBand();
        detail->SetmmHeight(10000);
        Group = new TrpGroup(&Form);
        Group->SetReport(Report.get());
        Group->SetDataPipeline(&Pipeline);
        // A change of category from one row to the next ends the group, so rows of one category
        // have to stand together.
        Group->SetBreakName(QStringLiteral("CAT"));
        GroupHeader = Report->CreateBand(btGroupHeader, 0);
        GroupHeader->SetmmHeight(10000);
        GroupFooter = Report->CreateBand(btGroupFooter, 0);
        GroupFooter->SetmmHeight(10000);
    }
    template <class T> T* Place(TrpBand* band, int tag) {
        auto* component = new T(band->Owner());
        component->SetBounds(0, 0, 50000, 5000);
        component->SetBand(band);
        // The recorder files texts under this tag, which lets one page hold several totals and
        // keep them apart.
        component->Tag = tag;
        return component;
    }
    TrpDBCalc* Total(TrpBand* band, int tag, bool lookAhead) {
        auto* calc = Place<TrpDBCalc>(band, tag);
        calc->SetDataPipeline(&Pipeline);
        calc->SetDataField(QStringLiteral("AMOUNT"));
        calc->SetDisplayFormat(Money);
        calc->SetResetGroup(Group);
        // Passing true also turns the report to two passes, so a test that wants one pass must set
        // that afterwards.
        calc->SetLookAhead(lookAhead);
        return calc;
    }
    // The pages of the run (all, or the one asked for).
    std::map<int, std::map<int, QStringList>> Run(int page = 0) {
        TTotalsRecorder device;
        RunReport(*Report, device, PagesRequested(page));
        return device.Pages;
    }
    // The texts of that tag over the pages, in page order.
    static QStringList Texts(const std::map<int, std::map<int, QStringList>>& pages, int tag) {
        QStringList texts;
        for (const auto& [number, page] : pages)
            if (auto found = page.find(tag); found != page.end()) texts << found->second;
        return texts;
    }

    TFixedMetricsMeasuring Measuring;
    TItalianNumbers Italian;
    TScriptedUIServices Services;
    // Printers, form, data and pipeline are declared before the report that uses them, so the
    // report is destroyed first.
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpOwner Form;
    std::vector<std::pair<QString, TrpVariant>> Data;
    TrpJITPipeline Pipeline;
    std::unique_ptr<TrpReport> Report;
    TrpGroup* Group = nullptr;
    TrpBand* GroupHeader = nullptr;
    TrpBand* GroupFooter = nullptr;
};

TEST_F(Totals, SumsPerCategoryAndTheirTotalsAheadInTheHeader) {
    Rows({{"A", 10}, {"A", 20}, {"B", 5}});
    Total(GroupFooter, FooterTag, false);
    TrpDBCalc* ahead = Total(GroupHeader, HeaderTag, true);
    ASSERT_EQ(Report->PassSetting(), psTwoPass);
    const auto pages = Run();
    EXPECT_EQ(Texts(pages, FooterTag), QStringList({"30,00", "5,00"}));
    // The header is drawn before its group's rows are read, so 30,00 can only come from what the
    // first pass recorded.
    EXPECT_EQ(Texts(pages, HeaderTag), QStringList({"30,00", "5,00"})) << "each group's final total";
    const TrpLookAheadList* list = ahead->LookAheadList();
    // One entry for each group, although three records were read.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_FALSE(list->IsListening(1)) << "the end of the first pass made every value final";
}

TEST_F(Totals, WithoutTwoPassesTheHeaderShowsTheRunningValue) {
    Rows({{"A", 10}, {"A", 20}, {"B", 5}});
    TrpDBCalc* ahead = Total(GroupHeader, HeaderTag, true);
    // A plain calculation in the same header, under the other tag, serves as the yardstick for the
    // running value.
    Total(GroupHeader, FooterTag, false);
    // Has to follow the look-ahead total, whose creation had set two passes.
    Report->SetPassSetting(psOnePass);
    const auto pages = Run();
    EXPECT_EQ(ahead->LookAheadList(), nullptr);
    EXPECT_EQ(Texts(pages, HeaderTag), Texts(pages, FooterTag)) << "LookAhead changes nothing in one pass";
    EXPECT_NE(Texts(pages, HeaderTag), QStringList({"30,00", "5,00"}));
}

TEST_F(Totals, ARegeneratedPageKeepsTheTotalsAhead) {
    // Two groups of 40 rows: the second group's header stands on page 2.
    std::vector<std::pair<QString, TrpVariant>> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({"A", 1.5});
    for (int i = 0; i < 40; ++i)
        rows.push_back({"B", 2});
    Rows(rows);
    Total(GroupHeader, HeaderTag, true);
    Total(GroupFooter, FooterTag, false);
    const auto pages = Run();
    // The header repeats on the pages its group continues on, with the group's total each time.
    QStringList headers = Texts(pages, HeaderTag);
    ASSERT_GT(headers.size(), 2);
    // Repeated headers of one group collapse into one text: 40 times 1.5 is 60,00 and 40 times 2
    // is 80,00. A running value on a continued page would leave a further text in the list.
    headers.removeDuplicates();
    ASSERT_EQ(headers, QStringList({"60,00", "80,00"}));
    ASSERT_EQ(Texts(pages, FooterTag), QStringList({"60,00", "80,00"}));
    int headerPage = 0; // the first page of the second group
    for (const auto& [number, page] : pages)
        if (!headerPage && page.count(HeaderTag) && page.at(HeaderTag).contains(QStringLiteral("80,00")))
            headerPage = number;
    // The page made again must not be the first, or it would not show that earlier state is
    // restored.
    ASSERT_GT(headerPage, 1);

    // Drops this page and those after it, so the next run has to build it anew. Only that page is
    // requested, and it must match the first run text for text.
    Report->DiscardPagesFrom(headerPage);
    const auto again = Run(headerPage);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.begin()->second, pages.at(headerPage)) << "made again from the cache";
    EXPECT_TRUE(Texts(again, HeaderTag).contains(QStringLiteral("80,00")));
}

TEST_F(Totals, AVariableLooksAheadToItsGroupsCount) {
    Rows({{"A", 1}, {"A", 1}, {"A", 1}, {"B", 1}, {"B", 1}});
    auto* count = Place<TrpVariable>(GroupHeader, HeaderTag);
    count->SetDataType(dtInteger);
    count->SetResetType(veGroupEnd);
    count->SetResetComponent(Group);
    // Adds 1 to the variable's current value at each calculation. The reset at the group's end
    // brings it back to 0, so A reaches 3 and B 2 instead of 5.
    count->OnCalc = [](TrpVariable*, TrpVariant& value) { value = TrpVariant(value.AsDouble() + 1); };
    count->SetLookAhead(true);
    ASSERT_EQ(Report->PassSetting(), psTwoPass);
    const auto pages = Run();
    EXPECT_EQ(Texts(pages, HeaderTag), QStringList({"3", "2"}));
    EXPECT_NE(count->LookAheadList(), nullptr);
}

} // namespace
