// The report model: bands in rank order, heights, groups and their breaks and page numbers,
// components in bands, naming, copying a report's content, and freeing in any order.

#include "DBCalc.h"
#include "DataView.h"
#include "Group.h"
#include "JITPipeline.h"
#include "Reflection.h"
#include "Report.h"
#include "ReportModelKit.h"
#include "SearchCriterion.h"
#include "SubReport.h"
#include "TextComponents.h"
#include "Variables.h"

#include "ReportErrors.h"
#include "UIServices.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// Reads the bands in the report's present order, so comparing the list checks both which bands
// exist and how they are sorted.
QStringList BandClasses(const TrpCustomReport& report) {
    QStringList classes;
    for (int i = 0; i < report.BandCount(); ++i)
        classes.append(report.Bands(i)->ClassName());
    return classes;
}

// A pipeline over the names of a form's rows.
struct TNameRows {
    // The handler captures this object's address, so a TNameRows must stay where it was made; a
    // copy's handler would still read the first one. The record count is taken once here, so names
    // added later would not become records. The field name is ignored: whatever field is asked
    // for, the answer is the current row's name, and an index outside the list gives an empty
    // string.
    explicit TNameRows(QStringList names) : Names(std::move(names)) {
        Pipeline.SetRecordCount(int(Names.size()));
        Pipeline.OnGetFieldValue = [this](const QString&, TrpVariant& value) {
            value = Names.value(Pipeline.CurrentIndex());
        };
    }
    // Declared before the pipeline, so the names are still there while the pipeline is being
    // destroyed.
    QStringList Names;
    TrpJITPipeline Pipeline;
};

// Members are destroyed in reverse order, so what the form still owns goes before the printer list
// it was made with. Reports that are local to a test are gone before TearDown runs.
class ReportModel : public ::testing::Test {
protected:
    // The services are installed through one global pointer to a member of this fixture. TearDown
    // has to clear it, or the pointer would outlive the fixture and reach into the next test.
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }

    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpOwner Form;
    TScriptedUIServices Services;
};

// ---- Bands

TEST_F(ReportModel, DefaultBandsComeInRankOrder) {
    struct TCase {
        int Columns;
        QStringList Bands;
    };
    const TCase cases[] = {
        {1, {"TrpHeaderBand", "TrpDetailBand", "TrpFooterBand"}},
        {2,
         {"TrpHeaderBand", "TrpColumnHeaderBand", "TrpDetailBand", "TrpColumnFooterBand", "TrpFooterBand"}},
    };
    // Each case has its own report with a column count set before the bands are made, because the
    // count decides whether column header and footer join the three basic bands.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Columns);
        TTestReport report(*Printers, &Form);
        EXPECT_EQ(report.BandCount(), 0);
        report.SetColumns(c.Columns);
        report.CreateDefaultBands();
        EXPECT_EQ(BandClasses(report), c.Bands);
        // A second call finds bands and adds none.
        report.CreateDefaultBands();
        EXPECT_EQ(report.BandCount(), c.Bands.size());
        for (int i = 0; i < report.BandCount(); ++i)
            EXPECT_EQ(report.Bands(i)->Owner(), &Form);
    }
}

TEST_F(ReportModel, EveryKindSortsIntoItsPlace) {
    TTestReport report(*Printers, &Form);
    // Added in a shuffled order.
    AddBand<TrpSummaryBand>(report);
    AddBand<TrpDetailBand>(report);
    AddBand<TrpPageStyle>(report);
    // A group brings its own header and footer band, so ten calls here make twelve bands. The
    // first group made is the outer one.
    TrpGroup* outer = AddGroup(report, "Region");
    AddBand<TrpTitleBand>(report);
    AddBand<TrpFooterBand>(report);
    TrpGroup* inner = AddGroup(report, "City");
    AddBand<TrpColumnFooterBand>(report);
    AddBand<TrpHeaderBand>(report);
    AddBand<TrpColumnHeaderBand>(report);

    QStringList expected = {"Title",        "Header", "ColumnHeader", "GroupHeader",
                            "GroupHeader",  "Detail", "GroupFooter",  "GroupFooter",
                            "ColumnFooter", "Footer", "Summary",      "PageStyle"};
    QStringList names;
    for (int i = 0; i < report.BandCount(); ++i)
        names.append(report.Bands(i)->UserName());
    EXPECT_EQ(names, expected);
    // Group headers from the outermost group in, footers from the innermost out.
    EXPECT_EQ(report.Bands(3), outer->HeaderBand());
    EXPECT_EQ(report.Bands(4), inner->HeaderBand());
    EXPECT_EQ(report.Bands(6), inner->FooterBand());
    EXPECT_EQ(report.Bands(7), outer->FooterBand());
    // While the report prints the page style comes first.
    report.Printing = true;
    report.SortBands();
    EXPECT_EQ(report.Bands(0)->UserName(), "PageStyle");
    report.Printing = false;
    report.SortBands();

    // Kind is an int so that values outside the enumeration, 10 and -1, can be asked for; they
    // give no band. The group index counts for group bands alone: the title is found with index 7,
    // while a group header with index 2 is not, as there are two groups.
    struct TLookUp {
        int Kind;
        int GroupIndex;
        TrpBand* Band;
    };
    const TLookUp lookUps[] = {
        {btGroupHeader, 1, inner->HeaderBand()},
        {btGroupFooter, 0, outer->FooterBand()},
        {btGroupHeader, 2, nullptr},
        {btGroupFooter, -1, nullptr},
        {btDetail, 0, report.Bands(5)},
        {btTitle, 7, report.Bands(0)},
        {10, 0, nullptr},
        {-1, 0, nullptr},
    };
    for (const TLookUp& l : lookUps) {
        SCOPED_TRACE(l.Kind);
        EXPECT_EQ(report.GetBand(l.Kind, l.GroupIndex), l.Band);
    }

    // Removing the outer group renumbers the inner one's bands.
    delete outer;
    EXPECT_EQ(report.GroupCount(), 1);
    EXPECT_EQ(inner->IndexOfGroup(), 0);
    EXPECT_EQ(report.GetBand(btGroupHeader, 0), inner->HeaderBand());
    EXPECT_EQ(report.BandCount(), 10);
}

TEST_F(ReportModel, NewBandAndItsPrintTimes) {
    // The bands of this test belong to the form but to no report, so the checks cover what a band
    // has on its own.
    TrpHeaderBand header(&Form);
    EXPECT_EQ(header.mmHeight(), 13229);
    EXPECT_TRUE(header.Visible());
    EXPECT_EQ(header.PrintHeight(), phStatic);
    EXPECT_FALSE(header.Save());
    EXPECT_EQ(header.Report(), nullptr);

    struct TCase {
        int Count;
        TrpPrintRepeat Header;
        TrpPrintRepeat Detail;
    };
    // The same two bands go through the cases in turn. A count of 0 means something different by
    // band kind: a header prints once, a detail band as long as it is allowed to. The -1 follows
    // the 0 and takes both bands back to prCount.
    const TCase cases[] = {{2, prCount, prCount}, {0, prOnce, prWhileAllowed}, {-1, prCount, prCount}};
    TrpDetailBand detail(&Form);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Count);
        header.SetPrintCount(c.Count);
        detail.SetPrintCount(c.Count);
        EXPECT_EQ(header.PrintRepeat(), c.Header);
        EXPECT_EQ(detail.PrintRepeat(), c.Detail);
    }
}

TEST_F(ReportModel, BandHeights) {
    TTestReport report(*Printers, &Form);
    auto* empty = AddBand<TrpHeaderBand>(report);
    // Zero is accepted here since the band has no objects; the detail band below refuses the same
    // value.
    EXPECT_TRUE(empty->SetmmHeight(0));
    EXPECT_EQ(empty->mmHeight(), 0);

    auto* detail = AddBand<TrpDetailBand>(report);
    ASSERT_TRUE(detail->SetmmHeight(20000));
    TrpComponent* low = Place(detail, 0, 12000, 10000, 6000);  // ends at 18000
    TrpComponent* tall = Place(detail, 0, 1000, 10000, 16000); // ends at 17000
    TrpComponent* high = Place(detail, 0, 0, 10000, 4000);     // ends at 4000

    struct TCase {
        int Height;
        bool Accepted;
        int Band;
        int LowTop, TallTop, HighTop;
    };
    const int pageHeight = report.GetPrintableHeight();
    // The cases run on one band, each starting from the state the last one left. Shrinking from
    // 20000 to 15000 moves the low object up until it ends at the band's edge, 15000 - 6000 =
    // 9000. The tall one, 16000 high, cannot fit and stops at 0, still reaching 1000 beyond the
    // edge. Growing again does not move objects back.
    const TCase cases[] = {
        {0, false, 20000, 12000, 1000, 0}, // refused with objects
        {-5, false, 20000, 12000, 1000, 0},
        {pageHeight + 1, false, 20000, 12000, 1000, 0}, // a static band above the page
        {15000, true, 15000, 9000, 0, 0},               // shrinking moves objects up; the tall one to 0
        {pageHeight, true, pageHeight, 9000, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Height);
        EXPECT_EQ(detail->SetmmHeight(c.Height), c.Accepted);
        EXPECT_EQ(detail->mmHeight(), c.Band);
        EXPECT_EQ(low->mmTop(), c.LowTop);
        EXPECT_EQ(tall->mmTop(), c.TallTop);
        EXPECT_EQ(high->mmTop(), c.HighTop);
    }
    // Outside design no warning is shown.
    EXPECT_TRUE(Services.Requests().isEmpty());

    // A dynamic band may be higher than the page.
    detail->SetPrintHeight(phDynamic);
    EXPECT_TRUE(detail->SetmmHeight(pageHeight + 1000));

    // At design time a refusal is explained.
    report.AddDesignState(dsDesigning);
    // The answer is queued before the call that asks, since the question is answered while
    // SetmmHeight is still running. The single request also shows that the refusals outside design
    // asked nothing.
    Services.AnswerMessage(TMsgResult::Ok);
    EXPECT_FALSE(detail->SetmmHeight(0));
    ASSERT_EQ(Services.Requests().size(), 1);
    EXPECT_EQ(Services.Requests().front().Text, GetEngineMessage(296));
    EXPECT_FALSE(GetEngineMessage(296).isEmpty());
}

TEST_F(ReportModel, StretchingObjectMakesBandDynamic) {
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    Place<TTestDBText>(detail);
    EXPECT_EQ(detail->PrintHeight(), phStatic);
    // Stretch is set before the object joins the band, because joining is the moment checked here.
    // The ordinary text placed first leaves the band static, so the change comes from the
    // stretching one.
    auto* stretching = new TTestDBText(&Form);
    stretching->Stretch = true;
    stretching->SetBand(detail);
    EXPECT_EQ(detail->PrintHeight(), phDynamic);
}

TEST_F(ReportModel, OlderCalculatedTextsAreReplacedWhenLoadingEnds) {
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    // The old object stands between two neighbours, so finding the new one at index 1 proves that
    // it takes the old place in the list instead of being added at the end.
    Place(detail);
    TrpComponent* calc = Place<TTestOldCalc>(detail, 1000, 2000, 3000, 4000);
    calc->SetName("rpCalc7");
    calc->SetUserName("Total");
    Place(detail);

    // After this call calc must not be used any more: the band now holds a new object that took
    // over its names and geometry, and the checks read that one.
    detail->ConvertCalcObjects();
    ASSERT_EQ(detail->ObjectCount(), 3);
    TrpComponent* variable = detail->Objects(1);
    EXPECT_EQ(variable->ClassName(), "TrpVariable");
    EXPECT_EQ(variable->Name(), "rpCalc7");
    EXPECT_EQ(variable->UserName(), "Total");
    EXPECT_EQ(variable->mmLeft(), 1000);
    EXPECT_EQ(variable->mmTop(), 2000);
    EXPECT_EQ(variable->mmWidth(), 3000);
    EXPECT_EQ(variable->mmHeight(), 4000);
    EXPECT_EQ(detail->VariableCount(), 1);
    // Nothing is left to replace.
    detail->ConvertCalcObjects();
    EXPECT_EQ(detail->Objects(1), variable);
}

// ---- Groups

TEST_F(ReportModel, PageRulesExcludeEachOther) {
    struct TCase {
        const char* Step;
        bool KeepTogether, NewPage, NewColumn;
    };
    TrpGroup group(&Form);
    // Both rules are on at the start, so the first step proves that keeping together clears the
    // two of them at once.
    group.SetNewPage(true);
    group.SetNewColumn(true);
    // The steps change one group in order and each expectation builds on the step before. Setting
    // a new page or a new column ends keeping together, and the reverse holds too.
    const std::array<std::pair<std::function<void()>, TCase>, 4> steps = {{
        {[&] { group.SetKeepTogether(true); }, {"keep together", true, false, false}},
        {[&] { group.SetNewPage(true); }, {"new page", false, true, false}},
        {[&] { group.SetKeepTogether(true); }, {"keep together again", true, false, false}},
        {[&] { group.SetNewColumn(true); }, {"new column", false, false, true}},
    }};
    for (const auto& [step, expected] : steps) {
        SCOPED_TRACE(expected.Step);
        step();
        EXPECT_EQ(group.KeepTogether(), expected.KeepTogether);
        EXPECT_EQ(group.NewPage(), expected.NewPage);
        EXPECT_EQ(group.NewColumn(), expected.NewColumn);
    }
}

// Counts the numbered events of an object it listens to.
struct TEventCounter : TrpCommunicator {
    // Accepts the given event numbers first and then subscribes to the source. The handler
    // captures this object's address, so a counter must not be copied. Numbers are kept in the
    // order they arrive, and a test may clear them between steps.
    explicit TEventCounter(TrpCommunicator& source, std::initializer_list<int> events) {
        for (int e : events)
            AcceptEvent(e);
        source.AddEventNotify(this);
        OnEventNotify = [this](TrpCommunicator*, int eventId, TrpParamList*) { Seen.push_back(eventId); };
    }
    int Count(int eventId) const { return int(std::count(Seen.begin(), Seen.end(), eventId)); }
    std::vector<int> Seen;
};

TEST_F(ReportModel, BreaksOnEveryChangeOfValue) {
    TNameRows rows({"Rome", "Rome", "rome", "ROME", "Milan", "Milan"});
    TTestReport report(*Printers, &Form);
    TrpGroup* group = AddGroup(report, "Name");
    group->SetDataPipeline(&rows.Pipeline);
    rows.Pipeline.Open();
    // InitBreaks takes the value of the current record as the starting point, so the pipeline has
    // to be open by then. The first record therefore sets the break value without causing a break.
    group->InitBreaks();
    EXPECT_EQ(group->BreakValue(), "Rome");
    EXPECT_FALSE(group->Breaking());
    TEventCounter counter(*group, {evGroupBreakStateChange});

    // The break starts on the record that brings a new value; a change of letter case is one.
    const bool breaks[] = {false, true, true, true, false};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        rows.Pipeline.Next();
        // Cleared before each check, so the count shows what this one record caused.
        counter.Seen.clear();
        group->CheckForBreak();
        EXPECT_EQ(counter.Count(evGroupBreakStateChange), breaks[i] ? 1 : 0);
        EXPECT_EQ(group->BreakValue(), rows.Names[i + 1]);
        // The prior value moves along on each check, also when nothing changed, so it names the
        // record just left and not the last different value.
        EXPECT_EQ(group->PriorValue(), rows.Names[i]);
    }
    // Still breaking although the last check found no change: the event marks the start of a
    // break, while the state lasts until something ends it, and no band has been printed here.
    EXPECT_TRUE(group->Breaking());
    EXPECT_TRUE(group->HeaderBand()->Generation);
    EXPECT_TRUE(group->FooterBand()->Generation);
}

TEST_F(ReportModel, EmptyPipelineBreaksOnEveryCheck) {
    TNameRows rows({});
    TTestReport report(*Printers, &Form);
    TrpGroup* group = AddGroup(report, "Name");
    group->SetDataPipeline(&rows.Pipeline);
    rows.Pipeline.Open();
    ASSERT_TRUE(rows.Pipeline.HasState(psNoRecords));
    group->InitBreaks();
    TEventCounter counter(*group, {evGroupBreakStateChange});
    // The value cannot change without records, yet each check starts a break: three checks, three
    // events. A comparison of old and new value alone would give none.
    for (int i = 0; i < 3; ++i)
        group->CheckForBreak();
    EXPECT_EQ(counter.Count(evGroupBreakStateChange), 3);
}

TEST_F(ReportModel, BreakValueCanBeChangedByHandlerAndSubscriber) {
    TNameRows rows({"a"});
    TTestReport report(*Printers, &Form);
    TrpGroup* group = AddGroup(report, "Name");
    group->SetDataPipeline(&rows.Pipeline);
    rows.Pipeline.Open();
    // The handler gets the value by reference and runs before the event is sent, so the subscriber
    // sees its result: "a" becomes "a-handler" and then "a-handler-event".
    group->OnGetBreakValue = [](TrpGroup*, QString& value) { value += "-handler"; };
    TrpCommunicator subscriber;
    subscriber.AcceptEvent(evGroupBreakValue);
    subscriber.OnEventNotify = [](TrpCommunicator*, int, TrpParamList* params) {
        // A subscriber answers by writing the parameter back; the group reads it again after the
        // event.
        params->SetValue("BreakValue", params->Value("BreakValue").AsString() + "-event");
    };
    group->AddEventNotify(&subscriber);
    EXPECT_EQ(group->GetCurrentBreakValue(), "a-handler-event");
}

TEST_F(ReportModel, GroupPagesCountFromItsFirstPage) {
    TTestReport report(*Printers, &Form);
    TFakeEngine* engine = report.UseFakeEngine();
    TrpGroup* group = AddGroup(report);
    group->ResetPageNo = true;
    group->InitBreaks();
    // The engine's page must be set before the header starts, because HeaderStarting takes it as
    // the group's first page. Later page numbers are counted from there: absolute page 6 is 6 - 4
    // + 1 = 3.
    engine->AbsolutePageNo = 4;
    group->HeaderStarting(false);
    EXPECT_EQ(group->FirstPageNo, 4);

    // Pages 4 to 6, each cached as it ends.
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    group->CacheStream = buffer.get();
    // One object uses the stream and it is the first, so its record for a page lies at that page's
    // index; the indexes start at 0, hence page - 4 below.
    group->CacheCount = 1;
    group->CachePosition = 0;
    for (int page = 4; page <= 6; ++page) {
        engine->AbsolutePageNo = page;
        // The page count is brought up to date before the page is cached. On page 6 this sets the
        // last page to 6 and also rewrites the records already stored for pages 4 and 5.
        group->UpdateGroupPageCount();
        group->SaveToCache(page - 4);
        EXPECT_EQ(group->GetPageNo(), page - 3);
        EXPECT_EQ(group->IsFirstPage(), page == 4);
    }
    EXPECT_EQ(group->GetPageCount(), 3);
    // Every cached page of the instance learnt its end: regenerated, each says page count 3.
    for (int page = 4; page <= 6; ++page) {
        SCOPED_TRACE(page);
        // Cleared first, so a last page of 6 can only come from the record: 6 - 4 + 1 = 3 pages,
        // even for the record first written on page 4.
        group->LastPageNo = 0;
        group->RestoreFromCache(page - 4);
        engine->AbsolutePageNo = page;
        EXPECT_EQ(group->GetPageNo(), page - 3);
        EXPECT_EQ(group->GetPageCount(), 3);
    }
    // The buffer is destroyed before the group is, so the group has to let go of it here.
    group->CacheStream = nullptr;
}

TEST_F(ReportModel, CachedPageRangeStopsAtTheLastWholeRecord) {
    // Two objects share the stream; this group is the second. The first has already written its
    // record for page 3, the group not yet: the stream holds 7 records. A quotient rounded to
    // the nearest (3.5 to 4) would name page 3, whose record of the group is missing, and update
    // nothing.
    TTestReport report(*Printers, &Form);
    TFakeEngine* engine = report.UseFakeEngine();
    TrpGroup* group = AddGroup(report);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Records of the two objects alternate: the one for a page lies at page x 2 + 1 for this
    // group. Pages 0 to 2 take the slots 1, 3 and 5, and slot 6 belongs to the other object's page
    // 3.
    group->CacheStream = &buffer;
    group->CacheCount = 2;
    group->CachePosition = 1;
    group->InitBreaks();
    engine->AbsolutePageNo = 2;
    group->HeaderStarting(false);
    for (int page = 0; page < 3; ++page)
        group->SaveToCache(page);
    // A recognisable filling that the group would not write itself, so a write to the wrong slot
    // shows in the comparison at the end.
    QByteArray other(TrpGroup::RecordSize, '\x7f');
    buffer.seek(6 * TrpGroup::RecordSize);
    buffer.write(other);
    ASSERT_EQ(buffer.size(), 7 * TrpGroup::RecordSize);

    // The group began on page 2 and has now reached page 4, so the three stored records must all
    // be changed to a last page of 4.
    engine->AbsolutePageNo = 4;
    group->UpdateGroupPageCount();
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // Both numbers are wiped before each restore, so values left from the page before cannot
        // pass for restored ones.
        group->FirstPageNo = group->LastPageNo = 0;
        group->RestoreFromCache(page);
        EXPECT_EQ(group->FirstPageNo, 2);
        EXPECT_EQ(group->LastPageNo, 4);
    }
    // The other object's record is left alone.
    buffer.seek(6 * TrpGroup::RecordSize);
    EXPECT_EQ(buffer.read(TrpGroup::RecordSize), other);
    group->CacheStream = nullptr;
}

TEST_F(ReportModel, CacheRecordRoundTrips) {
    TTestReport report(*Printers, &Form);
    TrpGroup* group = AddGroup(report);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    group->CacheStream = &buffer;
    group->CacheCount = 1;
    group->FirstPageNo = 3;
    group->LastPageNo = 5;
    group->FirstColumn = 2;
    // Puts the group into a break, so that the flag in the record differs from the zero that an
    // unwritten byte would show.
    group->StartBreak();
    group->SaveToCache(0);
    const QByteArray record = buffer.data();
    // The record's layout is fixed: first page at byte 0, last page at 4, the break flag at 8 and
    // the first column at 16, numbers in little-endian order. Changing a field's size or place
    // would break this test before it breaks stored caches.
    ASSERT_EQ(record.size(), 24);
    EXPECT_EQ(qFromLittleEndian<int32_t>(record.constData()), 3);
    EXPECT_EQ(qFromLittleEndian<int32_t>(record.constData() + 4), 5);
    EXPECT_EQ(record[8], 1);
    EXPECT_EQ(qFromLittleEndian<int32_t>(record.constData() + 16), 2);

    // Run between saving and restoring, so that the break state checked below is brought back by
    // the record.
    group->InitBreaks();
    group->RestoreFromCache(0);
    EXPECT_EQ(group->FirstPageNo, 3);
    EXPECT_EQ(group->LastPageNo, 5);
    EXPECT_EQ(group->FirstColumn, 2);
    EXPECT_TRUE(group->Breaking());
    group->CacheStream = nullptr;
}

TEST_F(ReportModel, GroupDescriptionAndCaptions) {
    TNameRows rows({"x"});
    TTestReport report(*Printers, &Form);
    // An unnamed first group pushes the tested one to index 1, the number seen in its description
    // and its header's caption.
    AddGroup(report);
    TrpGroup* group = AddGroup(report, "Name");
    group->SetDataPipeline(&rows.Pipeline);
    EXPECT_EQ(group->GetDescription(), "Group [1]: Name");
    EXPECT_TRUE(group->HeaderBand()->Caption().endsWith(" [1]: Name"));

    // A custom break names a component of the report, or nothing.
    group->SetBreakType(btCustomField);
    // An unknown name is not kept: the break name reads as empty afterwards, so a misspelt
    // component cannot linger as a reference. The same setter accepts "rpTotal" once a component
    // of that name is in the report.
    group->SetBreakName("rpNoSuchThing");
    EXPECT_EQ(group->BreakName(), "");
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpComponent* label = Place(detail);
    label->SetName("rpTotal");
    label->SetText("42");
    group->SetBreakName("rpTotal");
    EXPECT_EQ(group->GetBreakComponent(), label);
    // With a component as break source the value is its text, and the description shows its user
    // name instead of a field name.
    EXPECT_EQ(group->GetCurrentBreakValue(), "42");
    EXPECT_EQ(group->GetDescription(), "Group [1]: " + label->UserName());
    // A freed break component is forgotten.
    delete label;
    EXPECT_EQ(group->GetBreakComponent(), nullptr);
}

// ---- Components

TEST_F(ReportModel, ComponentRemembersItsBandKindAndGroup) {
    TTestReport report(*Printers, &Form);
    // Without a band a component counts as one of a detail band, with group number -1.
    auto* alone = new TTestLabel(&Form);
    EXPECT_EQ(alone->BandType(), btDetail);
    EXPECT_EQ(alone->GroupNo(), -1);

    AddGroup(report);
    TrpGroup* second = AddGroup(report);
    auto* header = AddBand<TrpHeaderBand>(report);
    struct TCase {
        TrpBand* Band;
        TrpBandType Type;
        int GroupNo;
    };
    // The label moves from one band to the next, so each case also tests leaving the last one.
    // Bands outside groups give -1 again, which shows that the number of the former group is not
    // kept.
    const TCase cases[] = {
        {second->FooterBand(), btGroupFooter, 1},
        {second->HeaderBand(), btGroupHeader, 1},
        {header, btHeader, -1},
        {report.GetBand(btGroupFooter, 0), btGroupFooter, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Band->ClassName().toStdString());
        alone->SetBand(c.Band);
        EXPECT_EQ(alone->BandType(), c.Type);
        EXPECT_EQ(alone->GroupNo(), c.GroupNo);
        EXPECT_EQ(alone->GetReport(), &report);
        EXPECT_EQ(c.Band->IndexOfObject(alone), 0);
    }
    // The first band visited is empty again, so joining a band really left the one before it.
    EXPECT_EQ(second->FooterBand()->ObjectCount(), 0);
}

TEST_F(ReportModel, OnlyTheDBCalculationAnswersTheClassMarker) {
    const TTestGuiApplication fonts; // the texts' fonts
    struct TCase {
        std::unique_ptr<TrpComponent> Component;
        bool Marker;
    };
    // Declared after the application object, so the components with their fonts are destroyed
    // first.
    TCase cases[6];
    cases[0] = {std::make_unique<TTestLabel>(&Form), false};
    cases[1] = {std::make_unique<TrpLabel>(&Form), false};
    cases[2] = {std::make_unique<TrpDBText>(&Form), false};
    cases[3] = {std::make_unique<TrpVariable>(&Form), false};
    cases[4] = {std::make_unique<TrpSystemVariable>(&Form), false};
    cases[5] = {std::make_unique<TrpDBCalc>(&Form), true};
    for (const TCase& c : cases)
        EXPECT_EQ(c.Component->ClassMarker(), c.Marker) << c.Component->ClassName().toStdString();
}

TEST_F(ReportModel, ComponentGeometryStaysInItsBand) {
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    detail->SetmmHeight(20000);
    const int bandWidth = detail->GetWidth();
    // The band is as wide as the printable page, since the report has a single column. The cases
    // below use this width as the right limit.
    ASSERT_EQ(bandWidth, report.GetPrintableWidth());
    TrpComponent* label = Place(detail, 1000, 1000, 5000, 5000);

    struct TCase {
        const char* What;
        bool Designing;
        std::function<void(TrpComponent&)> Set;
        int Left, Top, Width, Height;
    };
    // One label runs through all cases, so the expected values add up. Negative numbers become 0,
    // and a left edge beyond the band stops at the band's width. The top has a lower limit only at
    // design time: 30000 stays while designing is off, but setting it with designing on gives the
    // band's height, 20000.
    const TCase cases[] = {
        {"negative top", false, [](TrpComponent& c) { c.SetmmTop(-5); }, 1000, 0, 5000, 5000},
        {"negative left", false, [](TrpComponent& c) { c.SetmmLeft(-1); }, 0, 0, 5000, 5000},
        {"negative size", false, [](TrpComponent& c) { c.SetmmWidth(-1), c.SetmmHeight(-1); }, 0, 0, 0, 0},
        {"left beyond the band", false, [](TrpComponent& c) { c.SetmmLeft(999999); }, bandWidth, 0, 0, 0},
        {"top below the band while printing", false, [](TrpComponent& c) { c.SetmmTop(30000); }, bandWidth,
         30000, 0, 0},
        {"top below the band at design time", true, [](TrpComponent& c) { c.SetmmTop(30000); }, bandWidth,
         20000, 0, 0},
        {"bounds at design time", true, [](TrpComponent& c) { c.SetBounds(-3, 25000, 100, 200); }, 0, 20000,
         100, 200},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The state is set or removed for each case, so a case does not depend on what the one
        // before it chose.
        if (c.Designing)
            report.AddDesignState(dsDesigning);
        else
            report.RemoveDesignState(dsDesigning);
        c.Set(*label);
        EXPECT_EQ(label->mmLeft(), c.Left);
        EXPECT_EQ(label->mmTop(), c.Top);
        EXPECT_EQ(label->mmWidth(), c.Width);
        EXPECT_EQ(label->mmHeight(), c.Height);
    }
}

TEST_F(ReportModel, ParentWidthAndHeightSpanTheBand) {
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    detail->SetmmHeight(20000);
    TrpComponent* label = Place(detail, 1000, 2000, 3000, 4000);
    // Spanning the width takes over left and width but leaves the top where it was, at 2000.
    label->SetParentWidth(true);
    EXPECT_EQ(label->mmLeft(), 0);
    EXPECT_EQ(label->mmWidth(), detail->GetWidth());
    EXPECT_EQ(label->mmTop(), 2000);
    // Attempts to set the two spanned values are accepted without an error and have no effect
    // while the setting is on.
    label->SetmmLeft(500);
    label->SetmmWidth(500);
    EXPECT_EQ(label->mmLeft(), 0);
    EXPECT_EQ(label->mmWidth(), detail->GetWidth());

    label->SetParentHeight(true);
    EXPECT_EQ(label->mmTop(), 0);
    EXPECT_EQ(label->mmHeight(), 20000);
    label->SetmmTop(100);
    EXPECT_EQ(label->mmTop(), 0);
    // The band's new height and columns reach it.
    detail->SetmmHeight(15000);
    EXPECT_EQ(label->mmHeight(), 15000);
    // A detail band is as wide as a column, so going to two columns narrows the band and the label
    // follows it.
    report.SetColumns(2);
    EXPECT_EQ(label->mmWidth(), report.mmColumnWidth());
}

TEST_F(ReportModel, ParentDataPipelineBackAndForth) {
    // The rows are declared before the report and thus outlive it.
    TNameRows reportRows({"a"}), otherRows({"b"});
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    auto* text = Place<TTestDBText>(detail);
    report.SetDataPipeline(&reportRows.Pipeline);
    EXPECT_EQ(text->DataPipeline(), &reportRows.Pipeline);
    EXPECT_TRUE(text->ParentDataPipeline());

    // Giving the text a pipeline of its own ends its following of the parent. Turning the flag on
    // again looks the pipeline up afresh and drops the own one.
    text->SetDataPipeline(&otherRows.Pipeline);
    EXPECT_FALSE(text->ParentDataPipeline());
    text->SetParentDataPipeline(true);
    EXPECT_EQ(text->DataPipeline(), &reportRows.Pipeline);
    EXPECT_TRUE(text->ParentDataPipeline());
    // The band's own pipeline wins over the report's.
    detail->SetDataPipeline(&otherRows.Pipeline);
    text->SetParentDataPipeline(true);
    EXPECT_EQ(text->DataPipeline(), &otherRows.Pipeline);
}

TEST_F(ReportModel, ReportPipelineReachesObjectsAndGroupsThatFollowedIt) {
    TNameRows first({"a"}), second({"b"}), own({"c"});
    TTestReport report(*Printers, &Form);
    auto* header = AddBand<TrpHeaderBand>(report);
    auto* follower = Place<TTestDBText>(header);
    auto* independent = Place<TTestDBText>(header);
    TrpGroup* group = AddGroup(report, "Name");
    report.SetDataPipeline(&first.Pipeline);
    // AutoStop goes with the report's pipeline: false once one is set, true again when it is taken
    // away.
    EXPECT_FALSE(report.AutoStop);
    // The text followed the report until now; from here on it must be passed over when the
    // report's pipeline changes, while the header's other text and the group move along.
    independent->SetDataPipeline(&own.Pipeline);
    EXPECT_EQ(group->DataPipeline(), &first.Pipeline);

    report.SetDataPipeline(&second.Pipeline);
    EXPECT_EQ(follower->DataPipeline(), &second.Pipeline);
    EXPECT_EQ(independent->DataPipeline(), &own.Pipeline);
    EXPECT_EQ(group->DataPipeline(), &second.Pipeline);

    report.SetDataPipeline(nullptr);
    EXPECT_TRUE(report.AutoStop);
    EXPECT_EQ(follower->DataPipeline(), nullptr);
}

TEST_F(ReportModel, ResetGroupBreaksReachTheComponent) {
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpComponent* label = Place(detail);
    TrpGroup* group = AddGroup(report);
    int breaks = 0;
    // This is the label's own handler: as the reset group it was given sends its break event, the
    // label is the one that hears it.
    label->OnEventNotify = [&breaks](TrpCommunicator*, int eventId, TrpParamList*) {
        if (eventId == evAfterGroupBreak) ++breaks;
    };
    label->SetResetGroup(group);
    group->FooterDone();
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(group->BreakNo(), 1);
    // Taking the group away must also end the subscription, which is why the count stays at 1
    // after a second footer.
    label->SetResetGroup(nullptr);
    group->FooterDone();
    EXPECT_EQ(breaks, 1);
    label->SetResetGroup(group);
    // The group is freed while the label still refers to it, and the label has to drop the
    // reference by itself.
    delete group;
    EXPECT_EQ(label->ResetGroup(), nullptr);
}

// ---- Names

TEST_F(ReportModel, NewNamesFillTheLowestFreeNumber) {
    struct TCase {
        QStringList Taken;
        QString Next;
    };
    const TCase cases[] = {
        {{"Label1", "Label3"}, "Label2"},
        {{"Label1", "Label10", "Label2"}, "Label3"}, // as texts "Label10" would sort before "Label2"
        {{"Label2", "Label3"}, "Label1"},
        {{"Label1", "Label2", "Label3"}, "Label5"}, // "Label4" is another object's
        {{"Label1", "Labelx", "Label01"}, "Label2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Next.toStdString());
        // A new form and report for each case, so names taken earlier do not count.
        TrpOwner form;
        TTestReport report(*Printers, &form);
        auto* header = AddBand<TrpHeaderBand>(report);
        auto* detail = AddBand<TrpDetailBand>(report);
        for (const QString& name : c.Taken) {
            TrpComponent* label = Place(detail);
            label->SetUserName(name);
        }
        // Other classes do not count, but the name they hold is passed over.
        Place<TTestDBText>(header)->SetUserName("Label4");
        // The label gets its name on joining the band, so it is read after SetBand. It joins the
        // header while the taken names are in the detail band: numbers are counted over the whole
        // report.
        auto* added = new TTestLabel(&form);
        added->SetBand(header);
        EXPECT_EQ(added->UserName(), c.Next);
    }
}

// The names a new label takes follow the report as its labels are freed, renamed, moved to
// another report and to another band, and as the report's bands change.
TEST_F(ReportModel, NewNamesFollowTheLabelsAsTheyGoAndChange) {
    TrpOwner form;
    TTestReport report(*Printers, &form);
    TTestReport other(*Printers, &form);
    auto* detail = AddBand<TrpDetailBand>(report);
    auto* otherDetail = AddBand<TrpDetailBand>(other);
    std::vector<TrpComponent*> labels;
    for (int i = 0; i < 5; ++i)
        labels.push_back(Place(detail)); // Label1 ... Label5
    ASSERT_EQ(labels[4]->UserName(), "Label5");
    // Adds a label, notes its name and frees it again, so asking leaves the numbering as it was
    // and the same question can be put twice.
    const auto next = [&](TrpBand* band) {
        TrpComponent* added = Place(band);
        const QString name = added->UserName();
        delete added;
        return name;
    };
    EXPECT_EQ(next(detail), "Label6");
    delete labels[1];
    EXPECT_EQ(next(detail), "Label2");
    // A label renamed to something else gives its number back just as a freed one does.
    labels[2]->SetUserName("Total");
    EXPECT_EQ(next(detail), "Label2"); // 2 and 3 are free: the lowest
    Place(detail);                     // Label2
    EXPECT_EQ(next(detail), "Label3");
    labels[0]->SetBand(otherDetail); // Label1 goes to the other report, where it is the first
    EXPECT_EQ(labels[0]->UserName(), "Label1");
    EXPECT_EQ(next(otherDetail), "Label2");
    // The label that left for the other report freed number 1 here, though it still exists and
    // still bears that name there.
    EXPECT_EQ(next(detail), "Label1");
    EXPECT_EQ(report.FindUserName("label1"), nullptr);
    EXPECT_EQ(other.FindUserName("label1"), labels[0]);
    // A label moved to another band of the report keeps its number taken.
    auto* header = AddBand<TrpHeaderBand>(report);
    // The number 4 stays taken after the move between bands; the next free one is 1, as its owner
    // is still away.
    labels[3]->SetBand(header);
    EXPECT_EQ(report.FindUserName("LABEL4"), labels[3]);
    EXPECT_EQ(next(header), "Label1");
    // On its return the label takes 1 again. With 1, 2, 4 and 5 in use the next name is "Label3".
    labels[0]->SetBand(detail);
    EXPECT_EQ(next(header), "Label3");
}

TEST_F(ReportModel, UserNamesAreUniqueInTheReport) {
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpComponent* a = Place(detail);
    TrpComponent* b = Place(detail);
    a->SetUserName("Total");
    // Names are compared without regard to case, so "total" collides with "Total" and gets a
    // number, keeping the spelling that was asked for.
    b->SetUserName("total");
    EXPECT_EQ(b->UserName(), "total1");
    // The report and the bands keep their fixed names.
    EXPECT_EQ(report.UserName(), "Report");
    EXPECT_EQ(detail->UserName(), "Detail");
    EXPECT_EQ(report.FindUserName("DETAIL"), detail);
    EXPECT_EQ(report.FindUserName("Report"), &report);
    // A band of another report under the same owner is no match.
    TTestReport other(*Printers, &Form);
    auto* otherHeader = AddBand<TrpHeaderBand>(other);
    // Both reports have the same owner, so a search through the owner's components alone would
    // find the other report's band.
    EXPECT_EQ(report.FindUserName("Header"), nullptr);
    EXPECT_EQ(other.FindUserName("Header"), otherHeader);
}

// ---- Copying

TEST_F(ReportModel, TakeOverMovesEverythingAndLeavesTheSourceEmpty) {
    TrpOwner templateForm;
    TTestReport source(*Printers, &templateForm);
    auto* header = AddBand<TrpHeaderBand>(source);
    auto* detail = AddBand<TrpDetailBand>(source);
    TrpGroup* group = AddGroup(source, "Name");
    TrpComponent* title = Place(header);
    TrpComponent* row = Place(detail);
    // One object in a plain band, one in the detail band and one in a group's band, so that the
    // three places a component can stand in are covered.
    TrpComponent* total = Place(group->FooterBand());
    source.SetColumns(1);
    source.SetPageLimit(7);
    source.SetNoDataBehaviors(NoData(ndBlankReport));
    int endPages = 0;
    source.OnEndPage = [&endPages](TrpCustomReport*) { ++endPages; };

    title->SetName("rpLabel1");
    row->SetName("rpLabel2");
    total->SetName("rpLabel3");

    // The receiving form already holds an object of the row's names.
    TTestReport target(*Printers, &Form);
    auto* oldFooter = AddBand<TrpFooterBand>(target);
    Place(oldFooter);
    // Belongs to the receiving form but to neither report. TakeOver must leave its names alone and
    // rename the incoming row instead.
    auto* standalone = new TrpCommunicator(&Form);
    standalone->SetName("rpLabel2");
    standalone->SetUserName("Label2");

    // Moves the objects themselves and does not copy them: the pointers taken above stay valid,
    // and the checks compare them. The target's own footer band and its label make room first.
    target.TakeOver(&source);
    EXPECT_EQ(source.BandCount(), 0);
    EXPECT_EQ(source.GroupCount(), 0);
    EXPECT_EQ(BandClasses(target),
              QStringList({"TrpHeaderBand", "TrpGroupHeaderBand", "TrpDetailBand", "TrpGroupFooterBand"}));
    EXPECT_EQ(target.GroupCount(), 1);
    EXPECT_EQ(target.Groups(0), group);
    EXPECT_EQ(group->Report(), &target);
    EXPECT_EQ(title->Band(), header);
    EXPECT_EQ(row->Band(), detail);
    EXPECT_EQ(total->Band(), group->FooterBand());
    for (TrpCommunicator* moved : std::initializer_list<TrpCommunicator*>{
             header, detail, group, group->HeaderBand(), group->FooterBand(), title, row, total})
        EXPECT_EQ(moved->Owner(), &Form);
    EXPECT_EQ(templateForm.ComponentCount(), 1); // only the source report is left there
    // Component and user names stay unique under the new owner.
    QStringList names, userNames;
    // Names are compared in lower case because they are unique regardless of case. Reports and
    // bands are left out of the user names, since theirs are fixed and may repeat under one owner.
    for (int i = 0; i < Form.ComponentCount(); ++i) {
        TrpCommunicator* c = Form.Component(i);
        if (!c->Name().isEmpty()) names.append(c->Name().toLower());
        if (!c->UserName().isEmpty() && !dynamic_cast<TrpCustomReport*>(c) && !dynamic_cast<TrpBand*>(c))
            userNames.append(c->UserName().toLower());
    }
    // removeDuplicates returns how many entries it dropped, so 0 means the names were unique.
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(",").toStdString();
    EXPECT_EQ(userNames.removeDuplicates(), 0) << userNames.join(",").toStdString();
    EXPECT_EQ(standalone->Name(), "rpLabel2");
    EXPECT_EQ(standalone->UserName(), "Label2");

    EXPECT_EQ(target.PageLimit(), 7);
    EXPECT_EQ(target.NoDataBehaviors(), NoData(ndBlankReport));
    // The handler set on the source runs for the target's page end, so event handlers are taken
    // over along with the settings.
    target.DoEndPage();
    EXPECT_EQ(endPages, 1);
    // The target's own bands were freed.
    EXPECT_EQ(target.IndexOfBand(oldFooter), -1);
    delete standalone;
}

// ---- Designer

TEST_F(ReportModel, DesignerHearsOfBandsAddedAndRemoved) {
    TRecordingDesigner designer; // outlives the report
    TTestReport report(*Printers, &Form);
    report.SetReportDesigner(&designer);
    // Attaching the designer sends this message once, even before the report is in the design
    // state.
    ASSERT_EQ(designer.Find(1142).size(), 1u);
    report.AddDesignState(dsDesigning);

    auto* header = AddBand<TrpHeaderBand>(report);
    auto added = designer.Find(dmBandAdded);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Object, header);
    // The news of an added band is posted, while that of a removed one, checked below, is sent
    // directly.
    EXPECT_TRUE(added[0].Posted);
    // The band joined the design: it asked for its control.
    EXPECT_EQ(designer.Find(dmCreateBandControl).size(), 1u);

    header->SetReport(nullptr);
    auto removed = designer.Find(dmBandRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].Object, header);
    EXPECT_FALSE(removed[0].Posted);

    // While the report prints nothing reaches the designer.
    designer.Messages.clear();
    // Taking the band in and out and changing the columns would each be reported otherwise; the
    // printing flag silences all three.
    report.Printing = true;
    header->SetReport(&report);
    header->SetReport(nullptr);
    report.SetColumns(2);
    EXPECT_TRUE(designer.Messages.empty());
    report.Printing = false;

    // Outside design time bands come and go unannounced.
    report.RemoveDesignState(dsDesigning);
    // The list is cleared after the state change, so messages caused by leaving design time are
    // not counted.
    designer.Messages.clear();
    header->SetReport(&report);
    EXPECT_TRUE(designer.Find(dmBandAdded).empty());

    // Without a designer nothing is sent at all.
    report.SetReportDesigner(nullptr);
    designer.Messages.clear();
    report.AddDesignState(dsDesigning);
    // Freeing, adding and changing units are tried without a designer while the design state is
    // on, so it is the absent designer that keeps the list empty.
    delete header;
    AddBand<TrpDetailBand>(report);
    report.SetUnits(utMillimeters);
    EXPECT_TRUE(designer.Messages.empty());
}

TEST_F(ReportModel, DesignerHearsOfObjectsAndReportChanges) {
    TRecordingDesigner designer; // outlives the report
    TTestReport report(*Printers, &Form);
    // The band is added before the designer is attached, so its arrival is not among the messages
    // counted here.
    auto* detail = AddBand<TrpDetailBand>(report);
    report.SetReportDesigner(&designer);
    TrpComponent* label = Place(detail);
    EXPECT_EQ(designer.Find(dmObjectAdded).size(), 1u);
    detail->SetmmHeight(30000);
    EXPECT_EQ(designer.Find(dmBandHeightChanged).size(), 1u);
    report.SetUnits(utMillimeters);
    EXPECT_EQ(designer.Find(dmUnitsChanged).size(), 1u);
    // The new units also reach the label, which did not take part in the call.
    EXPECT_EQ(label->Units(), utMillimeters);
    report.SetColumns(2);
    ASSERT_EQ(designer.Find(dmColumnsChanged).size(), 1u);
    EXPECT_TRUE(designer.Find(dmColumnsChanged)[0].Posted);
    delete label;
    // Freeing an object gives two messages, one for its destruction and one for its leaving the
    // band.
    EXPECT_EQ(designer.Find(dmComponentDestroying).size(), 1u);
    EXPECT_EQ(designer.Find(dmObjectRemoved).size(), 1u);
    report.CreateDefaultBands(); // has bands: no batch
    EXPECT_TRUE(designer.Find(dmBeginDesignUpdate).empty());
}

// ---- Freeing in any order

TEST_F(ReportModel, FreeingBandGroupAndPipelineInAnyOrderLeavesNoLink) {
    // 0 the detail band, 1 the group's header band (holding the group's break component), 2 the
    // group, 3 the pipeline; a group freed first takes its header band with it.
    std::array<int, 4> order = {0, 1, 2, 3};
    // next_permutation starts from the sorted order and ends after the last one, so all 4! = 24
    // orders are run, each with a new report.
    do {
        SCOPED_TRACE(QString("%1%2%3%4").arg(order[0]).arg(order[1]).arg(order[2]).arg(order[3]).toStdString());
        auto report = std::make_unique<TTestReport>(*Printers, &Form);
        report->UseFakeEngine();
        // Made with new, because the place of its delete varies with the order.
        auto* rows = new TNameRows({"a", "b"});
        auto* detail = AddBand<TrpDetailBand>(*report);
        TrpGroup* group = AddGroup(*report);
        TrpBand* groupHeader = group->HeaderBand();
        auto* text = Place<TTestDBText>(detail);
        auto* groupText = Place<TTestDBText>(groupHeader);
        groupText->SetName("rpCityText");
        report->SetDataPipeline(&rows->Pipeline);
        detail->SetDataPipeline(&rows->Pipeline);
        // From here links of several kinds are made: the text to its reset group, the group to its
        // break component, and report, band and group to the pipeline. Each must be undone by
        // whichever end goes first.
        text->SetResetGroup(group);
        group->SetBreakType(btCustomField);
        group->SetBreakName("rpCityText");
        ASSERT_EQ(group->GetBreakComponent(), groupText);
        group->SetDataPipeline(&rows->Pipeline);
        group->SetKeepTogether(true);
        // Run so that the kept-together group has its cache built, which adds one more thing that
        // refers to the report's parts.
        report->PrepareGeneration();

        bool groupGone = false;
        for (int which : order) {
            if (which == 0) delete detail;
            // A freed group has already taken its header band with it, so deleting that band again
            // would free it twice.
            if (which == 1 && !groupGone) {
                delete groupHeader;
                // The group outlives its header band. It must forget both the band and the break
                // component that stood in it.
                EXPECT_EQ(group->HeaderBand(), nullptr);
                EXPECT_EQ(group->GetBreakComponent(), nullptr);
            }
            if (which == 2) {
                delete group;
                groupGone = true;
            }
            if (which == 3) delete rows;
        }
        EXPECT_EQ(report->BandCount(), 0);
        EXPECT_EQ(report->GroupCount(), 0);
        EXPECT_EQ(report->DataPipeline(), nullptr);
        // The report has lost its parts but is still used: resetting and clearing caches must not
        // reach anything freed.
        report->Reset();
        report->ClearCaches();
    } while (std::next_permutation(order.begin(), order.end()));

    // And the report first: its bands and groups go with it, the pipeline stays whole.
    TNameRows rows({"a"});
    auto report = std::make_unique<TTestReport>(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(*report);
    detail->SetDataPipeline(&rows.Pipeline);
    TrpGroup* group = AddGroup(*report, "Name");
    group->SetDataPipeline(&rows.Pipeline);
    report->SetDataPipeline(&rows.Pipeline);
    report.reset();
    // No listener is left on the pipeline, so its later destruction notifies nobody who is gone.
    EXPECT_EQ(rows.Pipeline.GetNotifyTargetCount(), 0);
    EXPECT_EQ(Form.ComponentCount(), 0);
}

// ---- Layout

TEST_F(ReportModel, ColumnsAreAtLeastOneAndShareThePrintableWidth) {
    TTestReport report(*Printers, &Form);
    // A4 is 210000 wide: margins of 5000 leave 200000.
    report.PrinterSetup().SetMargins(5000, 5000, 5000, 5000);
    ASSERT_EQ(report.GetPrintableWidth(), 200000);
    struct TCase {
        int Set;
        int Columns;
        int Width;
    };
    // Widths are divided as integers: 200000 / 3 = 66666. Counts below 1 become 1, and going back
    // to one column leaves the width as it was, which is why 0 and -3 still show 66666 and the
    // last case 100000.
    const TCase cases[] = {{3, 3, 66666}, {0, 1, 66666}, {-3, 1, 66666}, {2, 2, 100000}, {1, 1, 100000}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Set);
        report.SetColumns(c.Set);
        EXPECT_EQ(report.Columns(), c.Columns);
        EXPECT_EQ(report.mmColumnWidth(), c.Width);
    }

    // A column width that three columns no longer fit leaves two; none leaves one column.
    report.SetUnits(utMillimeters);
    report.SetColumns(3);
    // 80 mm are 80000, and 200000 / 80000 leaves room for 2 whole columns, so the count drops from
    // 3 to 2.
    report.SetColumnWidth(80);
    EXPECT_EQ(report.mmColumnWidth(), 80000);
    EXPECT_EQ(report.Columns(), 2);
    EXPECT_FLOAT_EQ(report.ColumnWidth(), 80.0f);
    report.SetColumnWidth(500); // capped at the printable width
    EXPECT_EQ(report.mmColumnWidth(), 200000);
    EXPECT_EQ(report.Columns(), 1);
    report.SetColumns(2);
    // A width of 0 is stored as it is, and the column count must not be worked out by dividing by
    // it; it becomes 1.
    report.SetColumnWidth(0);
    EXPECT_EQ(report.Columns(), 1);
    EXPECT_EQ(report.mmColumnWidth(), 0);
}

TEST_F(ReportModel, ColumnsAddColumnBandsToAReportWithBands) {
    TTestReport report(*Printers, &Form);
    report.CreateDefaultBands();
    report.SetColumns(2);
    EXPECT_EQ(BandClasses(report), QStringList({"TrpHeaderBand", "TrpColumnHeaderBand", "TrpDetailBand",
                                                "TrpColumnFooterBand", "TrpFooterBand"}));
    // Column bands are one column wide, while the page header keeps the full printable width.
    EXPECT_EQ(report.GetBand(btColumnHeader)->GetWidth(), report.mmColumnWidth());
    EXPECT_EQ(report.GetBand(btHeader)->GetWidth(), report.GetPrintableWidth());
}

TEST_F(ReportModel, LeavingColumnsAtDesignTimeAsksBeforeFreeingColumnBands) {
    TRecordingDesigner designer; // outlives the report
    TTestReport report(*Printers, &Form);
    report.CreateDefaultBands();
    report.SetColumns(2);
    report.SetReportDesigner(&designer);
    // The column footer holds an object, so leaving the columns would lose it together with its
    // band.
    Place(report.GetBand(btColumnFooter));

    // Cancelling has to undo the whole step: the count stays at 2 and the bands stay. Only after
    // the second answer are both column bands freed.
    Services.AnswerMessage(TMsgResult::Cancel);
    report.SetColumns(1);
    ASSERT_EQ(Services.Requests().size(), 1);
    EXPECT_EQ(Services.Requests()[0].Text, GetEngineMessage(295));
    EXPECT_EQ(report.Columns(), 2);
    EXPECT_NE(report.GetBand(btColumnFooter), nullptr);

    Services.AnswerMessage(TMsgResult::Ok);
    report.SetColumns(1);
    EXPECT_EQ(report.Columns(), 1);
    EXPECT_EQ(report.GetBand(btColumnFooter), nullptr);
    EXPECT_EQ(report.GetBand(btColumnHeader), nullptr);
}

TEST_F(ReportModel, ObjectsBeyondANarrowerWidthAreFreedOnlyWhenConfirmed) {
    TRecordingDesigner designer; // outlives the report
    TTestReport report(*Printers, &Form);
    auto* header = AddBand<TrpHeaderBand>(report);
    Place(header, 1000);
    // With a limit of 100000 this object lies beyond it and the one at 1000 does not, so a
    // confirmed question must free exactly one.
    Place(header, 150000);
    // True means the caller may go on. Without a designer it does so with the objects left in
    // place; with one, a cancel gives false and a confirmation frees them first.
    EXPECT_TRUE(
        report.ConfirmObjectsBeyondWidth(100000, txObjectsBeyondPageWidth)); // no designer: nothing asked
    EXPECT_EQ(header->ObjectCount(), 2);
    report.SetReportDesigner(&designer);
    Services.AnswerMessage(TMsgResult::Cancel);
    EXPECT_FALSE(report.ConfirmObjectsBeyondWidth(100000, txObjectsBeyondPageWidth));
    EXPECT_EQ(header->ObjectCount(), 2);
    Services.AnswerMessage(TMsgResult::Ok);
    EXPECT_TRUE(report.ConfirmObjectsBeyondWidth(100000, txObjectsBeyondPageWidth));
    EXPECT_EQ(header->ObjectCount(), 1);
    EXPECT_EQ(Services.Requests()[0].Text, GetEngineMessage(328));
    EXPECT_TRUE(
        report.ConfirmObjectsBeyondWidth(100000, txObjectsBeyondPageWidth)); // nothing beyond: nothing asked
    // Two of the four calls asked: one cancelled, one confirmed.
    EXPECT_EQ(Services.Requests().size(), 2);
}

TEST_F(ReportModel, NoDataBehaviorsKeepExactlyOneBlankKind) {
    struct TCase {
        TrpNoDataBehaviors Current;
        TrpNoDataBehaviors Set;
        TrpNoDataBehaviors Result;
    };
    const auto page = NoData(ndBlankPage), report_ = NoData(ndBlankReport), onPage = NoData(ndMessageOnPage),
               dialog = NoData(ndMessageDialog);
    // When both blank kinds are given, the one not set before wins: page with page and report
    // gives report, and the reverse. When neither is given, the current one stays. The message on
    // the page survives together with a blank report but is dropped with a blank page, while the
    // dialog goes with the blank page.
    const TCase cases[] = {
        {page, TrpNoDataBehaviors(page | report_), report_},
        {page, 0, page},
        {page, TrpNoDataBehaviors(onPage | page), page},
        {report_, TrpNoDataBehaviors(page | report_), page},
        {report_, TrpNoDataBehaviors(onPage | report_), TrpNoDataBehaviors(onPage | report_)},
        {page, dialog, TrpNoDataBehaviors(dialog | page)},
        {page, onPage, page},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Set));
        TTestReport report(*Printers, &Form);
        // The starting value goes through the same setter, and the ASSERT makes sure it was kept
        // before the real step is judged.
        report.SetNoDataBehaviors(c.Current);
        ASSERT_EQ(report.NoDataBehaviors(), c.Current);
        report.SetNoDataBehaviors(c.Set);
        EXPECT_EQ(report.NoDataBehaviors(), c.Result);
    }
}

TEST_F(ReportModel, UnitsReachGroupsBandsAndObjects) {
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpComponent* label = Place(detail, 0, 0, 25400, 12700);
    TrpGroup* group = AddGroup(report);
    report.SetUnits(utMillimeters);
    EXPECT_EQ(group->Units(), utMillimeters);
    EXPECT_EQ(detail->Units(), utMillimeters);
    // The height is the same 12700 as before; it merely reads as 12.7 now that the unit is
    // millimetres.
    EXPECT_FLOAT_EQ(label->Height(), 12.7f);
    detail->SetHeight(20);
    EXPECT_EQ(detail->mmHeight(), 20000);
    // Positions are given as text in the report's units and kept as text in thousandths: "20.5"
    // becomes "20500" and reads back as "20.5".
    report.SetColumnPositions({"10", "20.5"});
    EXPECT_EQ(report.mmColumnPositions(), QStringList({"10000", "20500"}));
    EXPECT_EQ(report.ColumnPositions(), QStringList({"10", "20.5"}));
}

// ---- Engine and run

TEST_F(ReportModel, NewEngineAndItsTriggers) {
    TTestReport report(*Printers, &Form);
    // Without an engine the report still answers, with zeros and false.
    EXPECT_EQ(report.CurrentColumn(), 0); // no engine
    EXPECT_EQ(report.PageNo(), 0);
    EXPECT_FALSE(report.FirstPass());
    TFakeEngine* engine = report.UseFakeEngine();
    EXPECT_EQ(engine->Report(), &report);
    EXPECT_EQ(engine->AbsolutePageNo, 0);
    EXPECT_EQ(engine->AbsolutePageCount, 0);
    EXPECT_EQ(engine->GenerationState(), 0);
    EXPECT_EQ(engine->PrintableKinds(), 0);

    // Triggers without handler do nothing; a flag not set stays unset.
    engine->OnEndPage = nullptr;
    engine->DoEndPage();
    engine->DoSendPage();
    engine->DoResetCache();
    engine->DoRestoreCache();
    engine->DoSaveCache();
    engine->NotifyPageSending();
    // Excluding a state that is not set must leave the others alone; toggling the bit would switch
    // it on. It is tried once with no state set and once beside the first pass.
    engine->ExcludeGenerationState(gsSecondPass);
    EXPECT_EQ(engine->GenerationState(), 0);
    report.IncludeEngineState(gsFirstPass);
    EXPECT_TRUE(report.FirstPass());
    EXPECT_FALSE(report.SecondPass());
    engine->ExcludeGenerationState(gsSecondPass);
    EXPECT_EQ(engine->GenerationState(), gsFirstPass);

    TEventCounter counter(*engine, {evPageSent});
    int sent = 0;
    engine->AfterSendPage = [&sent](TrpCustomEngine*) { ++sent; };
    engine->NotifyPageSent();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(counter.Count(evPageSent), 1);
    // The handler writes its answer into the reference, and the engine keeps it as the last cached
    // page.
    engine->OnGetCachedPageCount = [](TrpCustomEngine*, int& last) { last = 4; };
    engine->DoGetCachedPageCount();
    EXPECT_EQ(engine->LastPageCached, 4);

    // A change of layout resets the engine, but not while pages are produced.
    const int resets = engine->Resets;
    report.SetPageLimit(2);
    EXPECT_EQ(engine->Resets, resets + 1);
}

TEST_F(ReportModel, PageLimitStopsAfterTheEndOfItsPage) {
    struct TCase {
        int Limit;
        int Pages;
        int ReachedOn;
    };
    // A limit of 0 means no limit, so the fake engine makes its 10 pages, as it does with a limit
    // of 12 that is not reached. ReachedOn is 0 in both cases.
    const TCase cases[] = {{3, 3, 3}, {0, 10, 0}, {1, 1, 1}, {12, 10, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Limit);
        TTestReport report(*Printers, &Form);
        TFakeEngine* engine = report.UseFakeEngine();
        report.SetPageLimit(c.Limit);
        std::vector<QString> log;
        report.OnEndPage = [&](TrpCustomReport* r) {
            log.push_back(QString("end %1").arg(r->AbsolutePageNo()));
        };
        TEventCounter counter(report, {evEndPage, evStartPage});
        engine->GeneratePages(TrpPageRequest());
        EXPECT_EQ(int(log.size()), c.Pages);
        EXPECT_EQ(counter.Count(evEndPage), c.Pages);
        EXPECT_EQ(counter.Count(evStartPage), c.Pages);
        EXPECT_EQ(engine->LimitReachedOnPage, c.ReachedOn);
        // The page that meets the limit is finished normally: its end is the last entry in the
        // log, so the stop comes after the handler has run.
        if (c.ReachedOn) {
            EXPECT_EQ(log.back(), QString("end %1").arg(c.ReachedOn));
        }
    }
}

TEST_F(ReportModel, NoDataSubscribersMayChangeTheAnswer) {
    TTestReport report(*Printers, &Form);
    bool handlerSaw = false;
    // The handler runs first and sees the caller's true. The subscriber then turns it off, so the
    // answers written to the parameters have the last word in the caller's variables.
    report.OnNoData = [&](TrpCustomReport*, TrpForm*, bool& show, TrpDrawCommand*, bool&) {
        handlerSaw = show;
    };
    TrpCommunicator subscriber;
    subscriber.AcceptEvent(evNoData);
    subscriber.OnEventNotify = [](TrpCommunicator*, int, TrpParamList* params) {
        params->SetValue("aShowDialog", false);
        params->SetValue("aAddDrawCommand", true);
    };
    report.AddEventNotify(&subscriber);
    bool show = true, add = false;
    report.DoNoData(nullptr, show, nullptr, add);
    EXPECT_TRUE(handlerSaw);
    EXPECT_FALSE(show);
    EXPECT_TRUE(add);
}

TEST_F(ReportModel, FreedPipelineAndParentReportAreForgotten) {
    auto rows = std::make_unique<TNameRows>(QStringList{"a"});
    auto parent = std::make_unique<TTestReport>(*Printers, &Form);
    TTestReport child(*Printers, &Form);
    child.SetParentReport(parent.get());
    EXPECT_EQ(child.MainReport(), parent.get());
    child.SetDataPipeline(&rows->Pipeline);
    // Set by hand to false, so that the true found later must come from losing the pipeline.
    child.AutoStop = false;
    rows.reset();
    EXPECT_EQ(child.DataPipeline(), nullptr);
    EXPECT_TRUE(child.AutoStop);
    parent.reset();
    EXPECT_EQ(child.ParentReport(), nullptr);
    // Without a parent a report is its own main report.
    EXPECT_EQ(child.MainReport(), &child);
}

// ---- Dialogs of the report forms

class TFakeBandPositionDialog : public TrpCustomBandPositionDialog {
public:
    // Plays the user: changes the fields as if typed in and then calls OnApply, through which the
    // values reach the band.
    int ShowModal() override {
        Shown = true;
        Height = 1;
        PrintCount = 2;
        if (OnApply) OnApply(*this);
        return rpModalOk;
    }
    // Static because the dialog is made by the registered factory and is gone when the test looks;
    // an instance would be out of reach.
    static inline bool Shown = false;
};

class TFakePositionDialog : public TrpCustomPositionDialog {
public:
    int ShowModal() override {
        // Reads the field before overwriting it, so the test can tell that the dialog was filled
        // from the component beforehand.
        SeenLeft = Left;
        Left = 0.5;
        Width = 2;
        if (OnApply) OnApply(*this);
        return rpModalOk;
    }
    static inline double SeenLeft = -1;
};

TEST_F(ReportModel, PositionDialogsApplyThroughTheModel) {
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpComponent* label = Place(detail, 25400, 0, 1000, 1000);
    // None registered: nothing happens.
    detail->ShowPositionDialog();
    label->ShowPositionDialog();
    EXPECT_EQ(detail->mmHeight(), 13229);

    // The registration is global, so both kinds are unregistered after use, or later tests would
    // get these fakes.
    RegisterFormClass(TrpFormKind::BandPositionDialog,
                      [] { return std::make_unique<TFakeBandPositionDialog>(); });
    RegisterFormClass(TrpFormKind::PositionDialog, [] { return std::make_unique<TFakePositionDialog>(); });
    detail->ShowPositionDialog();
    label->ShowPositionDialog();
    UnregisterFormClass(TrpFormKind::BandPositionDialog);
    UnregisterFormClass(TrpFormKind::PositionDialog);
    EXPECT_TRUE(TFakeBandPositionDialog::Shown);
    EXPECT_EQ(detail->mmHeight(), 25400); // one inch
    EXPECT_EQ(detail->PrintRepeat(), prCount);
    // The label stood at 25400, shown to the dialog as 1 inch. The dialog's 0.5 and 2 inches come
    // back as 12700 and 50800.
    EXPECT_DOUBLE_EQ(TFakePositionDialog::SeenLeft, 1.0);
    EXPECT_EQ(label->mmLeft(), 12700);
    EXPECT_EQ(label->mmWidth(), 50800);
}

} // namespace

// ---- Data view

namespace {

// Lets a test choose the pipelines directly. They are plain pointers to objects the test owns, so
// the view must not outlive their use.
class TTestDataView : public TdvDataView {
public:
    using TdvDataView::TdvDataView;
    int GetPipelineCount() const override { return int(Pipelines.size()); }
    TrpDataPipeline* GetPipeline(int index) const override { return Pipelines.at(size_t(index)); }
    QString GetOwnText() const override { return OwnText; }
    std::vector<TrpDataPipeline*> Pipelines;
    QString OwnText;
};

TEST_F(ReportModel, DataViewDescribesItselfAndGivesTheReportItsPipeline) {
    TNameRows first({"a"}), second({"b"});
    first.Pipeline.SetUserName("Customers");
    TTestDataView view(&Form);
    view.OwnText = "Two tables";
    view.Pipelines = {&first.Pipeline, &second.Pipeline};
    // With two pipelines the view describes itself by its own text; with a single one the
    // pipeline's user name takes its place.
    EXPECT_EQ(view.GetDescription(), "Two tables");
    view.Pipelines = {&first.Pipeline};
    EXPECT_EQ(view.GetDescription(), "Customers");

    // A report without pipeline gets the view's first; one with a pipeline keeps it.
    TTestReport empty(*Printers, &Form);
    view.SetReport(&empty);
    EXPECT_EQ(empty.DataPipeline(), &first.Pipeline);
    TTestReport served(*Printers, &Form);
    served.SetDataPipeline(&second.Pipeline);
    view.SetReport(&served);
    EXPECT_EQ(served.DataPipeline(), &second.Pipeline);
    EXPECT_EQ(view.Report(), &served);
    // While the view is read nothing is assigned.
    TTestReport another(*Printers, &Form);
    // Loading must not alter reports: the same call that gave the first report its pipeline leaves
    // this one without.
    view.SetReading(true);
    view.SetReport(&another);
    view.SetReading(false);
    EXPECT_EQ(another.DataPipeline(), nullptr);
}

TEST_F(ReportModel, DataViewOptionsAndFreedReport) {
    TTestDataView view(&Form);
    EXPECT_EQ(view.FirstOptionSet(), 766);
    EXPECT_EQ(view.SecondOptionSet(), 766);
    std::vector<uint16_t> told;
    view.OnOptionSetChanged = [&told](TdvDataView*, uint16_t options) { told.push_back(options); };
    view.SetReading(true);
    view.SetFirstOptionSet(3);
    view.SetReading(false);
    // The handler is in place but not called while the view is read. The same setter reports the
    // new value once reading is over.
    EXPECT_TRUE(told.empty());
    view.SetFirstOptionSet(5);
    EXPECT_EQ(told, std::vector<uint16_t>({5}));
    EXPECT_EQ(view.FirstOptionSet(), 5);

    auto report = std::make_unique<TTestReport>(*Printers, &Form);
    view.SetReport(report.get());
    report.reset();
    EXPECT_EQ(view.Report(), nullptr);
}

} // namespace

// ---- Generation link

namespace {

// A component that records the generation hooks it was given.
class TRecordingText : public TTestLabel {
public:
    using TTestLabel::TTestLabel;
    // The hooks only write down their names, so the log shows which of them were called and in
    // which order.
    void ReportStarting() override { Log.append("start"); }
    void ReportEnded() override { Log.append("end"); }
    void ResetLookAhead() override { Log.append("look-ahead"); }
    QStringList Log;
};

TEST_F(ReportModel, GenerationHooksReachEveryObjectAndGroup) {
    TTestReport report(*Printers, &Form);
    report.UseFakeEngine();
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpGroup* group = AddGroup(report);
    // Keeping together is switched on before generation is prepared, since the group's cache is
    // checked at the end.
    group->SetKeepTogether(true);
    auto* inDetail = Place<TRecordingText>(detail);
    auto* inGroup = Place<TRecordingText>(group->HeaderBand());
    TEventCounter counter(report, {evGenerationStart});

    // This call sends the start event and PrepareGeneration gives the objects their start hook;
    // the two together must yield a single event.
    report.NotifyGenerationStart();
    report.PrepareGeneration();
    report.ResetLookAheads();
    report.EndGeneration();
    for (TRecordingText* text : {inDetail, inGroup})
        EXPECT_EQ(text->Log, QStringList({"start", "look-ahead", "end"}));
    EXPECT_EQ(counter.Count(evGenerationStart), 1);
    // Dropped once, the look-aheads are dropped again only after another generation started; an
    // object that joins meanwhile drops its own.
    report.ResetLookAheads();
    EXPECT_EQ(inDetail->Log.size(), 3);
    auto* joined = Place<TRecordingText>(detail);
    EXPECT_EQ(joined->Log, QStringList{"look-ahead"});
    report.PrepareGeneration();
    report.ResetLookAheads();
    EXPECT_EQ(inDetail->Log, QStringList({"start", "look-ahead", "end", "start", "look-ahead"}));
    EXPECT_EQ(joined->Log, QStringList({"look-ahead", "start", "look-ahead"}));
    // The kept-together group has its cache, which the report clears with its own.
    ASSERT_NE(group->CacheManager(), nullptr);
    EXPECT_EQ(group->CacheManager()->Report(), &report);
    report.ClearCaches();
    // A page count of -1 marks a cleared cache, as opposed to 0 for a first page.
    EXPECT_EQ(group->CacheManager()->PageCount(), -1);
}

TEST_F(ReportModel, KeptTogetherGroupRestoresItsPageWhenItDoesNotFit) {
    TTestReport report(*Printers, &Form);
    TFakeEngine* engine = report.UseFakeEngine();
    auto* detail = AddBand<TrpDetailBand>(report);
    Place(detail);
    TrpGroup* group = AddGroup(report);
    group->SetKeepTogether(true);
    engine->KeepTogetherGroup = group;
    report.PrepareGeneration();
    engine->SetPageStarted(true);
    engine->Page().AbsolutePageNo = 7;
    // Saves the state at page 7, before it is known whether the group fits. Saving alone does not
    // count as having kept it together.
    group->SaveKeepTogether();
    EXPECT_FALSE(group->KeptTogether());
    engine->Page().AbsolutePageNo = 8;
    // Going back sets the page number from 8 to 7 again and has the engine restore the pipelines
    // once.
    group->RestoreKeepTogether();
    EXPECT_TRUE(group->KeptTogether());
    EXPECT_EQ(engine->Page().AbsolutePageNo, 7);
    EXPECT_EQ(engine->PipelineRestores, 1);
    // Once moved to a new page it is not moved again.
    group->RestoreKeepTogether();
    EXPECT_EQ(engine->PipelineRestores, 1);
    // Finishing the footer clears the mark, so the group's next instance can be moved again.
    group->FooterDone();
    EXPECT_FALSE(group->KeptTogether());
}

TEST_F(ReportModel, PipelineClosingClearsTheCachesUnlessPrinting) {
    TNameRows rows({"a"});
    TTestReport report(*Printers, &Form);
    report.UseFakeEngine();
    AddBand<TrpDetailBand>(report);
    TrpGroup* group = AddGroup(report);
    group->SetKeepTogether(true);
    report.SetDataPipeline(&rows.Pipeline);
    report.PrepareGeneration();
    TrpCacheManager* manager = group->CacheManager();
    ASSERT_NE(manager, nullptr);
    manager->Build();
    // A stored page makes the count 1, so a clearing shows as the change to -1.
    manager->SavePage(1);
    ASSERT_EQ(manager->PageCount(), 1);
    report.Printing = true;
    // The event is sent by hand instead of closing the pipeline, so the same closing can be tried
    // twice, first with the printing flag on.
    rows.Pipeline.SendEventNotify(&rows.Pipeline, evPipelineClosing, nullptr);
    EXPECT_EQ(manager->PageCount(), 1);
    report.Printing = false;
    rows.Pipeline.SendEventNotify(&rows.Pipeline, evPipelineClosing, nullptr);
    EXPECT_EQ(manager->PageCount(), -1);
}

TEST_F(ReportModel, GenerationFailureBecomesAPrintError) {
    TTestReport report(*Printers, &Form);
    TFakeEngine* engine = report.UseFakeEngine();
    try {
        // Any failure during generation stops the engine and is thrown again as a print error with
        // the first message appended. The engine is marked as stopped even though the call does
        // not return.
        report.HandlePrintException(EDataError("Field not found: Name"));
        FAIL() << "no error";
    } catch (const EPrintError& error) {
        EXPECT_EQ(error.Message(), "Cannot generate report.\r\n\r\nField not found: Name");
    }
    EXPECT_TRUE(engine->StopPrinting());
    engine->SetStopPrinting(false);
    // With silent exceptions nothing is thrown, but printing must still stop, so the flag is reset
    // before this second try.
    engine->SilentExceptions = true;
    EXPECT_NO_THROW(report.HandlePrintException(std::runtime_error("disk full")));
    EXPECT_TRUE(engine->StopPrinting());
}

TEST_F(ReportModel, NarrowerPageAsksBeforeObjectsBeyondItAreFreed) {
    TTestReport report(*Printers, &Form);
    TRecordingDesigner designer;
    report.SetReportDesigner(&designer);
    auto* header = AddBand<TrpHeaderBand>(report);
    Place(header, 150000);
    TrpPageDef same = report.PrinterSetup().PageDef();
    // An unchanged page is accepted without a question, although a designer is attached.
    EXPECT_TRUE(report.CheckPageDefChange(same));
    EXPECT_TRUE(Services.Requests().isEmpty());

    TrpPageDef narrow = same;
    // The object begins at 150000, beyond even the full width of the narrower page, so it is
    // affected whatever the margins are.
    narrow.mmWidth = 140000;
    Services.AnswerMessage(TMsgResult::Cancel);
    EXPECT_FALSE(report.CheckPageDefChange(narrow));
    EXPECT_EQ(header->ObjectCount(), 1);
    Services.AnswerMessage(TMsgResult::Ok);
    EXPECT_TRUE(report.CheckPageDefChange(narrow));
    EXPECT_EQ(header->ObjectCount(), 0);

    // The change itself reaches the bands.
    designer.Messages.clear();
    report.PrinterSetup().SetMargins(1000, 1000, 1000, 1000);
    EXPECT_EQ(designer.Find(dmColumnsChanged).size(), 1u);
    // The designer was declared after the report and is destroyed first, so the report has to let
    // go of it here.
    report.SetReportDesigner(nullptr);
}

} // namespace

// ---- Outline, owner and design state

namespace {

TEST_F(ReportModel, GroupsOutlineEachOtherBelowTheReport) {
    TTestReport report(*Printers, &Form);
    AddBand<TrpDetailBand>(report);
    TrpGroup* outer = AddGroup(report);
    TrpGroup* inner = AddGroup(report);
    std::vector<TrpCommunicator*> children;
    // Groups form a chain in the outline: the report lists the outermost one alone, and each group
    // lists the next one inward.
    report.GetOutlineChildren(children);
    EXPECT_EQ(children, std::vector<TrpCommunicator*>({outer}));
    children.clear();
    outer->GetOutlineChildren(children);
    EXPECT_EQ(children, std::vector<TrpCommunicator*>({inner}));
    children.clear();
    inner->GetOutlineChildren(children);
    EXPECT_TRUE(children.empty());
    EXPECT_EQ(outer->GetOutlineParent(), &report);
    EXPECT_EQ(inner->GetOutlineParent(), outer);
    EXPECT_EQ(inner->GetNodeCreatorClassName(), "TrpOutlineGroupNodeCreator");
    TFakeEngine* engine = report.UseFakeEngine();
    const int resets = engine->Resets;
    inner->GetOutlineSettings().CreateNode = false;
    // The settings object is changed directly, which tells no one; this call announces the change
    // and resets the engine.
    inner->OutlineChanged();
    EXPECT_EQ(engine->Resets, resets + 1);
}

TEST_F(ReportModel, OwnerAndDesignStateReachEveryPart) {
    TTestReport report(*Printers, &Form);
    TFakeEngine* engine = report.UseFakeEngine();
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpComponent* label = Place(detail);
    TrpGroup* group = AddGroup(report);
    TrpComponent* inGroup = Place(group->FooterBand());

    report.AddDesignState(dsDisplayData);
    // The parts cover both ways down: through the bands to their objects, and through the group to
    // its own two bands. The engine is reached too.
    for (TrpCommunicator* part : std::initializer_list<TrpCommunicator*>{
             detail, label, group, group->HeaderBand(), group->FooterBand(), inGroup, engine})
        EXPECT_TRUE(part->DesignState() & dsDisplayData) << part->ClassName().toStdString();
    report.RemoveDesignState(dsDisplayData);
    EXPECT_FALSE(inGroup->DesignState() & dsDisplayData);
    // A band given to the report takes its show-data state.
    report.AddDesignState(dsDisplayData);
    auto* header = AddBand<TrpHeaderBand>(report);
    EXPECT_TRUE(header->DesignState() & dsDisplayData);

    TrpOwner other;
    report.SetOwnerComponent(&other);
    for (TrpCommunicator* part : std::initializer_list<TrpCommunicator*>{
             &report, detail, label, group, header, group->HeaderBand(), group->FooterBand(), inGroup})
        EXPECT_EQ(part->Owner(), &other) << part->ClassName().toStdString();
    EXPECT_EQ(Form.ComponentCount(), 0);
    // The report goes back to the fixture's form, because the other owner is declared after the
    // report and is destroyed before it.
    report.SetOwnerComponent(&Form);
}

} // namespace

// ---- Names and pipelines by name

namespace {

TEST_F(ReportModel, RenamedReportRenamesItsObjectsAtDesignTime) {
    TRecordingDesigner designer;
    TTestReport report(*Printers, &Form);
    report.SetName("rpSales");
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpComponent* own = Place(detail);
    own->SetName("rpSalesTotal");
    TrpComponent* other = Place(detail);
    other->SetName("rpTotal");
    TrpGroup* group = AddGroup(report);
    group->SetName("rpSalesGroup1");

    report.SetName("rpOrders"); // outside design time only the report changes
    // The report's name is a prefix of this one, but outside design time the prefix is not
    // followed.
    EXPECT_EQ(own->Name(), "rpSalesTotal");
    report.SetReportDesigner(&designer);
    report.AddDesignState(dsDesigning);
    report.SetName("rpSales");
    EXPECT_EQ(own->Name(), "rpSalesTotal"); // did not begin with "rpOrders"
    // Now the old name "rpSales" matches the beginning: "rpSalesTotal" becomes "rpStockTotal" and
    // "rpSalesGroup1" becomes "rpStockGroup1", while "rpTotal" is left alone.
    report.SetName("rpStock");
    EXPECT_EQ(own->Name(), "rpStockTotal");
    EXPECT_EQ(group->Name(), "rpStockGroup1");
    EXPECT_EQ(other->Name(), "rpTotal");
    // Two renamings of the report since the designer came, two messages: the objects renamed along
    // with it are not announced on their own.
    EXPECT_EQ(designer.Find(dmNameChanged).size(), 2u);
    report.SetReportDesigner(nullptr);
}

TEST_F(ReportModel, PipelinesFoundByNameAndRenamedFields) {
    TNameRows customers({"a"}), orders({"b"});
    customers.Pipeline.SetName("plCustomers");
    customers.Pipeline.SetUserName("Customers");
    orders.Pipeline.SetName("plOrders");
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpGroup* group = AddGroup(report, "City");
    // The names are matched without regard to case, as after reading a report whose pipelines are
    // known by name alone.
    report.DataPipelineName = "PLCUSTOMERS";
    group->DataPipelineName = "plOrders";
    // As after loading: the report's new pipeline is not handed on.
    report.SetReading(true);
    report.ResolveDataPipelines({&orders.Pipeline, &customers.Pipeline});
    report.SetReading(false);
    EXPECT_EQ(report.DataPipeline(), &customers.Pipeline);
    EXPECT_EQ(group->DataPipeline(), &orders.Pipeline);

    detail->SetDataPipeline(&orders.Pipeline);
    std::vector<TrpDataPipeline*> reachable;
    report.GetDataPipelines(reachable);
    // The orders pipeline is used by the group and by the detail band, yet it is listed once,
    // after the report's own.
    EXPECT_EQ(reachable, std::vector<TrpDataPipeline*>({&customers.Pipeline, &orders.Pipeline}));

    // A field renamed in another pipeline leaves the groups alone; in the report's, they follow.
    report.ChangeDataFieldName(&orders.Pipeline, "city", "Town");
    EXPECT_EQ(group->BreakName(), "City");
    // The field name is matched without regard to case: "city" finds the group's "City".
    report.ChangeDataFieldName(&customers.Pipeline, "city", "Town");
    EXPECT_EQ(group->BreakName(), "Town");

    // A pipeline replaced by user name.
    TNameRows replacement({"c"});
    // The pipeline to be replaced is found by its user name, "Customers", and not by its component
    // name.
    report.ReplaceDataPipeline(&replacement.Pipeline, "Customers");
    EXPECT_EQ(report.DataPipeline(), &replacement.Pipeline);
}

} // namespace

// ---- Z-order and the calculation-order dialog

namespace {

// Lists the objects from back to front: index 0 is the one at the very back of the band.
QStringList ObjectNames(const TrpBand& band) {
    QStringList names;
    for (int i = 0; i < band.ObjectCount(); ++i)
        names.append(band.Objects(i)->UserName());
    return names;
}

TEST_F(ReportModel, ObjectsRestackInTheirBand) {
    TRecordingDesigner designer;
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpComponent* a = Place(detail);
    TrpComponent* b = Place(detail);
    TrpComponent* c = Place(detail);
    ASSERT_EQ(ObjectNames(*detail), QStringList({"Label1", "Label2", "Label3"}));
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(c->GetNextSibling(), nullptr);
    report.SetReportDesigner(&designer);

    a->BringToFront();
    EXPECT_EQ(ObjectNames(*detail), QStringList({"Label2", "Label3", "Label1"}));
    // Bringing to front moves an object to the end of the list and sending to back moves it to
    // index 0, so 1 2 3 becomes 2 3 1 and then 3 2 1.
    c->SendToBack();
    EXPECT_EQ(ObjectNames(*detail), QStringList({"Label3", "Label2", "Label1"}));
    EXPECT_EQ(designer.Find(dmZOrderChanged).size(), 2u);
    // The target 99 is cut to the last index, 2, so the first object goes to the end: 3 2 1
    // becomes 2 1 3.
    detail->MoveObject(0, 99); // the target is kept within the list
    EXPECT_EQ(ObjectNames(*detail), QStringList({"Label2", "Label1", "Label3"}));
    EXPECT_EQ(c->IndexInBand(), 2);
    b->SetName("rpB");
    int bandIndex = -1, objectIndex = -1;
    EXPECT_TRUE(report.FindObjectByName("rpB", bandIndex, objectIndex));
    EXPECT_EQ(bandIndex, 0);
    EXPECT_EQ(objectIndex, 0);
    // A search without a match leaves both indexes as the last success set them, so the return
    // value has to be checked before they are used.
    EXPECT_FALSE(report.FindObjectByName("rpb", bandIndex, objectIndex)); // exact names only
    EXPECT_EQ(bandIndex, 0);
    EXPECT_EQ(objectIndex, 0);
    report.SetReportDesigner(nullptr);
}

class TFakeCalcOrderDialog : public TrpCustomCalcOrderDialog {
public:
    int ShowModal() override {
        ShownFor = Band;
        // Stands for a user who moves the second variable up. The band arrives as a general
        // communicator, so it is cast before its variables can be moved.
        if (auto* band = dynamic_cast<TrpBand*>(Band)) band->MoveVariable(1, 0);
        return rpModalOk;
    }
    static inline TrpCommunicator* ShownFor = nullptr;
};

TEST_F(ReportModel, CalcOrderDialogReordersTheVariables) {
    TTestReport report(*Printers, &Form);
    auto* detail = AddBand<TrpDetailBand>(report);
    TrpComponent* first = Place<TTestVariable>(detail);
    // A label between the two variables shows that the calculation order counts variables only.
    Place(detail);
    TrpComponent* second = Place<TTestVariable>(detail);
    ASSERT_EQ(detail->VariableCount(), 2);
    detail->ShowCalcOrderDialog(); // none registered
    EXPECT_EQ(detail->Variables(0), first);
    RegisterFormClass(TrpFormKind::CalcOrderDialog, [] { return std::make_unique<TFakeCalcOrderDialog>(); });
    detail->ShowCalcOrderDialog();
    UnregisterFormClass(TrpFormKind::CalcOrderDialog);
    EXPECT_EQ(TFakeCalcOrderDialog::ShownFor, detail);
    EXPECT_EQ(detail->Variables(0), second);
    EXPECT_EQ(detail->Variables(1), first);
    // A freed variable must leave the calculation order as well as the band's objects.
    delete second;
    EXPECT_EQ(detail->VariableCount(), 1);
}

} // namespace

// ---- Enumerations

// A report's making registers the enumeration types the engine's classes name, with their
// values by ordinal, for clients that read values by name.
TEST_F(ReportModel, TheEngineEnumerationsAreRegistered) {
    // A real report is made here, as its construction is what registers the types; the object
    // itself is not asked anything.
    TrpReport report(*Printers, &Form);
    for (const char* type : {"Boolean",
                             "TBrushStyle",
                             "TPenStyle",
                             "TAlignment",
                             "TrpBarCodeType",
                             "TrpBarCodeOrientation",
                             "TrpBreakType",
                             "TrpCalcType",
                             "TrpDataType",
                             "TrpDBCalcType",
                             "TrpDuplexType",
                             "TrpLanguageType",
                             "TrpLinePositionType",
                             "TrpLineStyleType",
                             "TrpPassSettingType",
                             "TrpPrintBehaviorType",
                             "TrpPrintHeightType",
                             "TrpRangeBeginType",
                             "TrpRangeEndType",
                             "TrpSearchOperatorType",
                             "TShapeType",
                             "TrpSortOrderType",
                             "TrpTextAlignment",
                             "TrpUnitType",
                             "TrpVarEventType",
                             "TrpVarType",
                             "TPrinterOrientation",
                             "TrpZoomSettingType",
                             "TWindowState"})
        EXPECT_FALSE(EnumTypeValues(QString::fromLatin1(type)).isEmpty()) << type;
    struct TCase {
        const char* type;
        int value;
        const char* name;
    };
    const TCase cases[] = {
        {"TrpBreakType", btCustomField, "btCustomField"},
        {"TrpDBCalcType", dcAverage, "dcAverage"},
        {"TrpPrintBehaviorType", pbFixed, "pbFixed"},
        {"TrpPrintHeightType", phDynamic, "phDynamic"},
        {"TrpVarEventType", veGroupBeforeFooter, "veGroupBeforeFooter"},
        {"TrpVarEventType", veReportEnd, "veReportEnd"},
        {"TrpLanguageType", lgCustom, "lgCustom"},
        {"TrpSearchOperatorType", soNotBlank, "soNotBlank"},
        {"TrpUnitType", utMMThousandths, "utMMThousandths"},
        {"TrpZoomSettingType", zsPercentage, "zsPercentage"},
        {"TWindowState", wsMaximized, "wsMaximized"},
    };
    // Each value is turned into its name and the name back into its value, so both directions of
    // the table have to agree.
    for (const TCase& c : cases) {
        EXPECT_EQ(GetEnumValueName(QString::fromLatin1(c.type), c.value), QString::fromLatin1(c.name))
            << c.type;
        EXPECT_EQ(GetEnumValue(QString::fromLatin1(c.type), QString::fromLatin1(c.name)), c.value) << c.type;
    }
}
