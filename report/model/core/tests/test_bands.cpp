// Bands printing themselves: placing below the print position, running out of space, records,
// bands per record, PrintCount, AutoStop, print positions, invisible bands, continuing a band
// that did not fit, page bands, report bands, group bands and the page style. A small engine
// stands in for the page engine: it moves records and keeps the page's print position.

#include "BandEngine.h"
#include "FixedMetricsCanvas.h"
#include "JITPipeline.h"
#include "Memo.h"
#include "PlainText.h"
#include "ReportModelKit.h"

#include "ReportErrors.h"
#include "UIServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Moves a record counter; past the last record the data end (summary and group footers
// allowed). Every SyncData and NextRecord is counted.
class TBandTestEngine : public TFakeEngine {
public:
    using TFakeEngine::TFakeEngine;
    void SyncData() override { ++Syncs; }
    void NextRecord() override {
        // The call is counted before the end check, so a NextRecord made after the data end still
        // shows in NextRecords while Record stays where it is.
        ++NextRecords;
        if (AllDataTraversed) return;
        ++Record;
        // With Records = 3 the calls take Record from 0 to 1, 2 and 3; the third call reaches 3
        // and sets the end, so Record then stands one past the last valid index, 2.
        if (Record >= Records) {
            AllDataTraversed = true;
            IncludePrintableKinds(bkSummary | bkGroupFooter);
        }
    }
    int Record = 0;
    // Large enough that a test which leaves it alone does not run into the data end by accident.
    int Records = 1000;
    int Syncs = 0;
    int NextRecords = 0;
};

// A block of fixed height that prints at its place in the band and notes on which page and
// for which record it printed, and when it was drawn.
class TBlock : public TrpComponent {
public:
    using TrpComponent::TrpComponent;
    QString ClassName() const override { return QStringLiteral("TrpLabel"); }
    void Generate() override {
        DoOnPrint();
        // Both casts in this method are unchecked: the block has to sit in a TrpCustomBand whose
        // report runs on a TBandTestEngine.
        auto* band = static_cast<TrpCustomBand*>(Band());
        const QRect area = band->PrintPosRect();
        // The place follows from the band's print rectangle, so the band has to fix its own
        // PrintPosRect before it generates its components.
        const int top = area.top() + mmTop();
        PrintPosRect.setCoords(area.left() + mmLeft(), top, area.left() + mmLeft() + mmWidth(), top + mmHeight());
        SetSpaceUsed(mmHeight());
        GenerationComplete = true;
        const TBandTestEngine* engine = static_cast<TBandTestEngine*>(band->Report()->Engine());
        // Record is read while the band prints, before the engine moves on, so it is the index of
        // the record the block belongs to.
        Prints.push_back({engine->AbsolutePageNo, engine->Record, top});
    }
    void DrawToPage(TrpPage&) override {
        // A call for a component that is hidden or has nothing to draw is not counted, which keeps
        // "generated" (Prints) apart from "drawn" (Drawn).
        if (DrawComponent && Visible()) ++Drawn;
    }
    struct TPrint {
        int Page;
        int Record;
        int Top;
        // Lets EXPECT_EQ compare whole vectors of prints at once.
        bool operator==(const TPrint&) const = default;
    };
    std::vector<TPrint> Prints;
    int Drawn = 0;
};

// A text of Length thousandths that prints what fits above the band's page bottom and goes on
// at the top of the band on the next page.
class TFlowingText : public TBlock {
public:
    using TBlock::TBlock;
    // Replaces the block's Generate without calling it, so a flowing text leaves Prints empty and
    // is checked through Parts.
    void Generate() override {
        DoOnPrint();
        auto* band = static_cast<TrpCustomBand*>(Band());
        const bool continuing = band->PartialGeneration();
        // On a continuation the text moves up by the part of the band already printed, but not
        // above the band's top: an adjustment of at least mmTop() gives an offset of 0.
        const int top = band->PrintPosRect().top() + (continuing ? std::max(mmTop() - band->PartialAdjustment(), 0) : mmTop());
        const int room = band->PageBottom() - top;
        // Room can be negative when the text would start below the page bottom; it then prints a
        // part of 0 and waits. With Length 30000 and room 20000 the first part is 20000, and the
        // next page takes the remaining 10000.
        const int part = std::min(Length - Done, std::max(room, 0));
        Done += part;
        PrintPosRect.setCoords(band->PrintPosRect().left(), top, band->PrintPosRect().right(), top + part);
        SetSpaceUsed(part);
        // Stays false while text is left, which is what makes the band go on with it on the next
        // page. A Length of 0 is complete at once.
        GenerationComplete = Done == Length;
        Parts.push_back(part);
    }
    void Reset() override {
        TBlock::Reset();
        // Done starts over so the text can print again from its beginning. Parts is kept, so a
        // test sees the parts of all pages.
        Done = 0;
    }
    int Length = 0;
    int Done = 0;
    std::vector<int> Parts;
};

class Bands : public ::testing::Test {
protected:
    void SetUp() override {
        // The services are set before the report is built and taken away after it is destroyed, so
        // they are there for the report's whole life.
        SetUIServices(&Services);
        Report = std::make_unique<TTestReport>(*Printers, &Form);
        Report->SetEngine(std::make_unique<TBandTestEngine>(Report.get()));
        // Not an owner: the report holds the engine, and this pointer ends with it in TearDown.
        Engine = static_cast<TBandTestEngine*>(Report->Engine());
        Engine->Page().SetPrinterSetup(&Report->PrinterSetup());
        // With AutoStop on, the run would end after a single detail band, as the auto stop case of
        // RepeatOfTheDetailBand shows.
        Report->AutoStop = false;
        // Copied after the printer setup has been assigned, because the tests compute their
        // expected positions from these margins and sizes.
        Def = Engine->Page().PageDef();
        Bottom = Def.mmHeight - Def.mmMarginBottom;
    }
    void TearDown() override {
        Report.reset();
        SetUIServices(nullptr);
    }

    // A new page: the print position at the top margin, the page not started, the detail and
    // the page header allowed.
    void StartPage() {
        ++Engine->AbsolutePageNo;
        // Takes the larger value so that a page count set in advance by a test survives:
        // PageStylePrintsBehindTheBodyOfItsPages sets 2 before it starts page 1.
        Engine->AbsolutePageCount = std::max(Engine->AbsolutePageCount, Engine->AbsolutePageNo);
        // The rectangle spans the width between the margins and has equal top and bottom: nothing
        // is printed yet, and its top is where the next band goes.
        Engine->SetPrintPosRect(Def.mmMarginLeft, Def.mmMarginTop, Def.mmWidth - Def.mmMarginRight, Def.mmMarginTop);
        Engine->SetPageStarted(false);
        Engine->FirstDetailPrinted = false;
        Engine->PageBandCount = 1;
        // This call adds bkDetail alone; tests of page headers, footers, titles, summaries and
        // groups include their own kind before calling Generate.
        Engine->IncludePrintableKinds(bkDetail);
    }
    // Leaves room of that height above the page bottom.
    void LeaveRoom(int room) {
        // Call it after StartPage, which puts the print position back at the top margin and would
        // undo the move.
        const int top = Bottom - room;
        Engine->SetPrintPosRect(Def.mmMarginLeft, top, Def.mmWidth - Def.mmMarginRight, top);
    }
    int PrintTop() const { return Engine->PrintPosRect().top(); }

    // A detail band of that height with one block filling it.
    TrpDetailBand* Detail(int height, TBlock** block = nullptr) {
        auto* band = AddBand<TrpDetailBand>(*Report);
        band->SetmmHeight(height);
        band->DrawPage = true;
        TBlock* placed = Place<TBlock>(band, 0, 0, 10000, height);
        if (block) *block = placed;
        return band;
    }
    // Pages until the data end (at most 20), each generating the band after StartPage.
    int RunPages(TrpCustomBand* band) {
        int pages = 0;
        // The cap ends the loop for a band that does not move the record on; the caller's check of
        // the page count then fails instead of the test hanging. The caller has to call StartRun
        // first.
        while (!Engine->AllDataTraversed && pages < 20) {
            StartPage();
            band->Generate();
            ++pages;
        }
        return pages;
    }

    // Members are destroyed in reverse order, so the printers and the form, which the report is
    // built on, outlive it.
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpOwner Form;
    TScriptedUIServices Services;
    std::unique_ptr<TTestReport> Report;
    TBandTestEngine* Engine = nullptr;
    TrpPageDef Def;
    int Bottom = 0;
};

// ---- Detail bands

TEST_F(Bands, StaticDetailFillsThePageThenRunsOutOfSpace) {
    TBlock* block = nullptr;
    TrpDetailBand* band = Detail(10000, &block);
    Engine->Records = 3;
    band->StartRun();
    StartPage();
    // Room for two bands of 10000 with 5000 left over, so the third band has to run out of space.
    LeaveRoom(25000);
    const int start = PrintTop();
    band->Generate();
    EXPECT_TRUE(band->OutOfSpace());
    // Two records are printed and the index already points at the third, which waits for the next
    // page; running out of space does not skip it.
    EXPECT_EQ(Engine->Record, 2);
    EXPECT_EQ(PrintTop(), start + 20000);
    EXPECT_EQ(Engine->RecordCount, 2);
    EXPECT_EQ(Engine->SpaceUsed, 20000);

    StartPage();
    band->Generate();
    EXPECT_FALSE(band->OutOfSpace());
    // Printing record 2 moves the counter to 3, which equals Records, so the data end comes right
    // after the last band.
    EXPECT_TRUE(Engine->AllDataTraversed);
    const std::vector<TBlock::TPrint> expected = {
        {1, 0, start}, {1, 1, start + 10000}, {2, 2, Def.mmMarginTop}};
    EXPECT_EQ(block->Prints, expected);
    EXPECT_EQ(block->Drawn, 3);
}

TEST_F(Bands, RepeatOfTheDetailBand) {
    struct TCase {
        const char* Name;
        int Records;
        int BandsPerRecord;
        int PrintCount;
        bool AutoStop;
        std::vector<int> RecordsOnPage1; // the record of each band printed on page 1
        bool OutOfSpace;
    };
    // Three records with two bands each give six bands, and a PrintCount of 0 sets no limit. A
    // PrintCount of 3 ends the page as out of space although there is paper and data left, so the
    // report goes on with a new page. AutoStop ends the run without asking for one.
    const TCase cases[] = {
        {"bands per record 2", 3, 2, 0, false, {0, 0, 1, 1, 2, 2}, false},
        {"print count 3", 10, 1, 3, false, {0, 1, 2}, true},
        {"auto stop", 10, 1, 0, true, {0}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case builds its own report in place of the one before, so records, counters and
        // settings do not carry over. The TearDown at the end of the loop is followed by the
        // framework's own, which finds an empty Report pointer and does no harm.
        SetUp();
        TBlock* block = nullptr;
        TrpDetailBand* band = Detail(10000, &block);
        Engine->Records = c.Records;
        Report->AutoStop = c.AutoStop;
        band->SetBandsPerRecord(c.BandsPerRecord);
        band->SetPrintCount(c.PrintCount);
        band->StartRun();
        StartPage();
        band->Generate();
        std::vector<int> records;
        for (const TBlock::TPrint& print : block->Prints)
            if (print.Page == 1) records.push_back(print.Record);
        EXPECT_EQ(records, c.RecordsOnPage1);
        EXPECT_EQ(band->OutOfSpace(), c.OutOfSpace);
        if (c.AutoStop) {
            // The report ends after one band: the engine heard that the data ended.
            EXPECT_EQ(Engine->Stops, 1);
            // With ten records the counter cannot have reached the end after one band, so the flag
            // must come from the stop.
            EXPECT_TRUE(Engine->AllDataTraversed);
        }
        TearDown();
    }
}

TEST_F(Bands, PrintCountGivesTheDetailBandsOfEveryPage) {
    TBlock* block = nullptr;
    TrpDetailBand* band = Detail(10000, &block);
    Engine->Records = 7;
    band->SetPrintCount(3);
    band->StartRun();
    EXPECT_EQ(RunPages(band), 3);
    std::map<int, int> perPage;
    for (const TBlock::TPrint& print : block->Prints)
        ++perPage[print.Page];
    // Seven records at three per page: the first two pages end on PrintCount, the third on the
    // data end after one band.
    EXPECT_EQ(perPage, (std::map<int, int>{{1, 3}, {2, 3}, {3, 1}}));
}

TEST_F(Bands, InvisibleDetailPrintsNothingButMovesTheRecord) {
    TBlock* block = nullptr;
    TrpDetailBand* band = Detail(10000, &block);
    band->SetVisible(false);
    Engine->Records = 4;
    band->StartRun();
    StartPage();
    const int start = PrintTop();
    // Each call moves one record on.
    for (int record = 1; record <= 4; ++record) {
        band->Generate();
        EXPECT_EQ(Engine->Record, record);
    }
    // The fourth call brings Record to 4, equal to Records, so an invisible band still drives the
    // report to its end.
    EXPECT_TRUE(Engine->AllDataTraversed);
    EXPECT_TRUE(block->Prints.empty());
    EXPECT_EQ(block->Drawn, 0);
    // No paper is used: the print position stays and the record is not counted as printed.
    EXPECT_EQ(PrintTop(), start);
    EXPECT_EQ(Engine->RecordCount, 0);
    // Without the generate step the record's traversal is announced before each band.
    EXPECT_EQ(Engine->Syncs, 4);
}

TEST_F(Bands, PrintPositionBreaksThePageOnce) {
    TBlock* block = nullptr;
    TrpDetailBand* band = Detail(10000, &block);
    const int position = Def.mmMarginTop + 50000;
    band->SetUnits(utMillimeters);
    // The property is read in the band's current units, so SetUnits comes first; dividing by 1000
    // turns thousandths of a millimeter into millimeters. The assertion below checks that the
    // value comes back without rounding.
    band->SetPrintPosition(position / 1000.0);
    ASSERT_EQ(band->mmPrintPosition(), position);
    Engine->Records = 1;
    band->StartRun();

    // Below its position: the page breaks once.
    StartPage();
    // LeaveRoom sets the top to Bottom minus the room, here Bottom - (Bottom - position - 1000) =
    // position + 1000, so the page is already 1 mm past the wanted position.
    LeaveRoom(Bottom - position - 1000);
    band->Generate();
    EXPECT_TRUE(band->OutOfSpace());
    EXPECT_TRUE(band->PrintPositionBreak());
    EXPECT_TRUE(block->Prints.empty());

    // On the next page it prints at its position.
    StartPage();
    band->Generate();
    ASSERT_EQ(block->Prints.size(), 1u);
    EXPECT_EQ(block->Prints[0].Top, position);
    // The flag is cleared once the band has printed, so a later band can break the page again.
    EXPECT_FALSE(band->PrintPositionBreak());
    EXPECT_EQ(PrintTop(), position + 10000);
}

TEST_F(Bands, PrintPositionBelowThePageBottomIsAPrintError) {
    TrpDetailBand* band = Detail(10000);
    band->SetUnits(utMillimeters);
    // A position exactly at the page bottom already counts as an error: no page could hold the
    // band there, and breaking would go on without end.
    band->SetPrintPosition(Bottom / 1000.0);
    ASSERT_EQ(band->mmPrintPosition(), Bottom);
    band->StartRun();
    StartPage();
    try {
        band->Generate();
        FAIL() << "no error";
    } catch (const EPrintError& error) {
        // The message is a general text, a blank line and the particular reason closed with a
        // period.
        EXPECT_EQ(error.Message(), GetEngineMessage(1023) + "\r\n\r\n" + GetEngineMessage(415) + ".");
        // Guards the comparison above: if the text could not be found, both sides would be built
        // from an empty string and still match.
        EXPECT_FALSE(GetEngineMessage(415).isEmpty());
    }
    EXPECT_TRUE(Engine->StopPrinting());
    // The exception leaves Generate early, yet the band must not stay marked as generating.
    EXPECT_FALSE(band->Generating());
}

TEST_F(Bands, PartlyPrintedBandContinuesOnTheNextPageAndCountsOnce) {
    auto* band = AddBand<TrpDetailBand>(*Report);
    band->SetmmHeight(20000);
    band->SetPrintHeight(phDynamic);
    band->DrawPage = true;
    TBlock* caption = Place<TBlock>(band, 0, 0, 10000, 5000);
    TFlowingText* text = Place<TFlowingText>(band, 0, 5000, 10000, 15000);
    text->Length = 30000;
    Engine->Records = 1;
    band->StartRun();

    StartPage();
    // The text starts 5000 below the band's top, so of the 25000 left it gets 20000, and 10000 of
    // its 30000 remain for the next page.
    LeaveRoom(25000);
    band->Generate();
    EXPECT_TRUE(band->OutOfSpace());
    EXPECT_TRUE(band->PartialGeneration());
    EXPECT_EQ(text->Parts, std::vector<int>({20000}));
    // The record must stay while part of its band is still to print; moving on here would continue
    // the band with the data of the next record.
    EXPECT_EQ(Engine->NextRecords, 0);
    EXPECT_EQ(PrintTop(), Bottom);

    StartPage();
    band->Generate();
    EXPECT_FALSE(band->OutOfSpace());
    EXPECT_FALSE(band->PartialGeneration());
    // The rest at the top of the band; the caption printed once, before the break.
    EXPECT_EQ(text->Parts, std::vector<int>({20000, 10000}));
    EXPECT_EQ(caption->Prints.size(), 1u);
    EXPECT_EQ(Engine->RecordCount, 1);
    EXPECT_EQ(Engine->NextRecords, 1);
    // The continuation takes just the height of the remaining text, 10000, and not the band's
    // design height of 20000.
    EXPECT_EQ(PrintTop(), Def.mmMarginTop + 10000);
    // Once the band is complete the adjustment equals the full band height.
    EXPECT_EQ(band->PartialAdjustment(), band->mmHeight());
}

TEST_F(Bands, DetailBandSettings) {
    auto* band = AddBand<TrpDetailBand>(*Report);
    band->SetBandsPerRecord(0);
    EXPECT_EQ(band->BandsPerRecord(), 1);
    band->SetBandsPerRecord(-3);
    EXPECT_EQ(band->BandsPerRecord(), 1);

    band->SetPrintHeight(phDynamic);
    // Traversing columns from left to right needs bands of static height: it turns a dynamic band
    // static, and a later attempt to make it dynamic has no effect.
    band->SetColumnTraversal(ctLeftToRight);
    EXPECT_EQ(band->PrintHeight(), phStatic);
    band->SetPrintHeight(phDynamic);
    EXPECT_EQ(band->PrintHeight(), phStatic);

    TrpJITPipeline own, other, reports;
    Report->SetDataPipeline(&reports);
    // Assigning the report's own pipeline leaves the band without one of its own: DataPipeline
    // stays null and BandDataPipeline falls back to the report's.
    band->SetDataPipeline(&reports);
    EXPECT_EQ(band->DataPipeline(), nullptr);
    EXPECT_EQ(band->BandDataPipeline(), &reports);
    // Components following the band's pipeline move over; one bound elsewhere stays.
    auto* following = Place<TTestDBText>(band);
    auto* elsewhere = Place<TTestDBText>(band);
    elsewhere->SetDataPipeline(&other);
    band->SetDataPipeline(&own);
    EXPECT_EQ(band->BandDataPipeline(), &own);
    EXPECT_EQ(following->DataPipeline(), &own);
    EXPECT_EQ(elsewhere->DataPipeline(), &other);
    // The pipelines are locals of this test, so the band, the two texts and the report let go of
    // them before they are destroyed.
    band->SetDataPipeline(nullptr);
    delete following;
    delete elsewhere;
    Report->SetDataPipeline(nullptr);

    // Without a run there is no band engine and the state reads empty.
    EXPECT_EQ(band->BandEngine(), nullptr);
    EXPECT_EQ(band->BandsPerRecordCount(), 0);
    EXPECT_EQ(band->Count(), 0);
    EXPECT_EQ(band->Generate(), 0);
}

TEST_F(Bands, DetailEngineServesOnlyDetailBands) {
    TrpHeaderBand header(&Form);
    TrpVerticalBandEngine engine;
    try {
        engine.SetBand(&header);
        FAIL() << "no error";
    } catch (const EZovovuZadaruvError& error) {
        // The message names TrpDetailBandEngine although the engine made here is a
        // TrpVerticalBandEngine.
        EXPECT_EQ(error.Message(), "TrpDetailBandEngine.SetBand: Band must be a TrpDetailBand.");
    }
}

TEST_F(Bands, ComponentsGoIntoListsStaticsFirst) {
    auto* band = AddBand<TrpDetailBand>(*Report);
    auto* shifting = Place<TBlock>(band);
    shifting->SetShiftWithParent(true);
    auto* memo = Place<TrpMemo>(band);
    memo->SetStretch(true);
    auto* anchored = Place<TrpMemo>(band);
    // A component that shifts relative to another is laid out by that component, so this memo must
    // appear in none of the band's lists; otherwise it would be generated twice.
    anchored->SetShiftRelativeTo(memo);
    auto* stretching = Place<TBlock>(band);
    stretching->SetStretchWithParent(true);
    auto* plain = Place<TBlock>(band);
    auto* plainMemo = Place<TrpMemo>(band);
    // The band engine, which holds the lists, exists from StartRun on.
    band->StartRun();
    const TrpBandEngine* engine = band->BandEngine();
    std::map<QString, std::vector<TrpComponent*>> lists;
    for (int i = 0; i < engine->ObjectListCount(); ++i)
        lists[engine->ObjectListKey(i)] = engine->ObjectList(i);
    // The keys put fixed components first, then stretching memos, then those that stretch with the
    // band and last those that shift with it: the last two depend on a height that the first two
    // settle. Within a list the order of placing is kept.
    const std::map<QString, std::vector<TrpComponent*>> expected = {
        {"1", {plain, plainMemo}}, {"2", {memo}}, {"3", {stretching}}, {"4", {shifting}}};
    EXPECT_EQ(lists, expected);
    EXPECT_EQ(engine->ObjectListKey(0), "1");
    // The sixth component placed, counted from 0: sorting into lists does not renumber the
    // z-order.
    EXPECT_EQ(plainMemo->ZOrder, 5);
}

// ---- A memo overflowing its band

TEST_F(Bands, OverflowingMemoContinuesBelowTheRepeatedStaticsAndCountsOnce) {
    // Fixed metrics make the line height independent of the fonts installed on the machine. The
    // factory is shared by the whole process, so the test puts it back to null at its end.
    TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TFixedMetricsCanvas>(); };
    // The height of one text line, 20 screen pixels, in thousandths of a millimeter on the
    // vertical axis.
    const int line = UnitsToMMThousandths(utScreenPixels, 1, nullptr, 20);
    auto* band = AddBand<TrpDetailBand>(*Report);
    band->SetmmHeight(5000 + line);
    band->DrawPage = true;
    TBlock* caption = Place<TBlock>(band, 0, 0, 10000, 5000);
    auto* memo = Place<TrpMemo>(band, 0, 5000, 100000, line);
    // This also makes the band dynamic, which the assertion on PrintHeight below confirms; a
    // static band would not grow with the text.
    memo->SetStretch(true);
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("line%1").arg(i);
    memo->SetLines(lines);
    ASSERT_EQ(band->PrintHeight(), phDynamic);
    Engine->Records = 1;
    band->StartRun();

    QStringList printed;
    StartPage();
    // The caption takes 5000 and four and a half lines remain, so four lines print and the half
    // line cannot take a fifth.
    LeaveRoom(5000 + 4 * line + line / 2);
    band->Generate();
    EXPECT_TRUE(band->OverFlow());
    EXPECT_TRUE(band->OutOfSpace());
    EXPECT_EQ(memo->GetPrintLines().size(), 4);
    printed << memo->GetPrintLines();
    EXPECT_EQ(Engine->NextRecords, 0);

    StartPage();
    band->Generate();
    EXPECT_FALSE(band->OverFlow());
    printed << memo->GetPrintLines();
    // Four lines from the first page and six from the second give the ten lines in order, none
    // lost or repeated at the break.
    EXPECT_EQ(printed, lines);
    // The caption printed again at the top of the continuation, the memo below it.
    ASSERT_EQ(caption->Prints.size(), 2u);
    EXPECT_EQ(caption->Prints[1].Top, Def.mmMarginTop);
    EXPECT_EQ(memo->PrintPosRect.top(), Def.mmMarginTop + 5000);
    EXPECT_EQ(Engine->RecordCount, 1);
    EXPECT_EQ(Engine->NextRecords, 1);
    TrpPlainText::MeasuringCanvasFactory() = nullptr;
}

// ---- Page and report bands

TEST_F(Bands, PageBandsLeaveOutTheFirstOrLastPage) {
    struct TCase {
        const char* Name;
        bool OnFirst, OnLast;
        int Page, Count;
        uint16_t State;
        bool LastBandGenerated;
        bool Prints;
    };
    // In the second pass the page count is known, so the last page is found by comparing numbers.
    // In the first pass it is not: the header relies on the last band being generated or the
    // summary printing. The last case is page 2 of 2 and still prints, because the count is merely
    // that of the pages so far.
    const TCase cases[] = {
        {"first page, PrintOnFirstPage False", false, true, 1, 3, gsSecondPass, false, false},
        {"second page, PrintOnFirstPage False", false, true, 2, 3, gsSecondPass, false, true},
        {"last page of the second pass", true, false, 3, 3, gsSecondPass, false, false},
        {"not the last page of the second pass", true, false, 2, 3, gsSecondPass, false, true},
        {"first pass, last band generated", true, false, 2, 2, gsFirstPass, true, false},
        {"first pass, summary printing", true, false, 2, 2, gsFirstPass | gsSummary, false, false},
        {"first pass, data remain", true, false, 2, 2, gsFirstPass, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        auto* header = AddBand<TrpHeaderBand>(*Report);
        header->SetmmHeight(20000);
        header->SetPrintOnFirstPage(c.OnFirst);
        header->SetPrintOnLastPage(c.OnLast);
        TBlock* block = Place<TBlock>(header, 0, 0, 10000, 20000);
        header->StartRun();
        StartPage();
        // The page numbers are set after StartPage, which would otherwise count them on.
        Engine->AbsolutePageNo = c.Page;
        Engine->AbsolutePageCount = c.Count;
        Engine->SetGenerationState(c.State);
        Engine->LastBandGenerated = c.LastBandGenerated;
        Engine->IncludePrintableKinds(bkPageHeader);
        header->Generate();
        EXPECT_EQ(block->Prints.size(), c.Prints ? 1u : 0u);
        // A header that is left out takes no room, so the body starts at the top margin.
        EXPECT_EQ(PrintTop(), Def.mmMarginTop + (c.Prints ? 20000 : 0));
        TearDown();
    }
}

TEST_F(Bands, FooterPrintsAtTheFootOfEveryPage) {
    auto* footer = AddBand<TrpFooterBand>(*Report);
    footer->SetmmHeight(10000);
    // A page footer refuses a dynamic height: its place is worked out upwards from the page
    // bottom, so the height must be known beforehand.
    footer->SetPrintHeight(phDynamic);
    EXPECT_EQ(footer->PrintHeight(), phStatic);
    TBlock* block = Place<TBlock>(footer, 0, 0, 10000, 10000);
    footer->StartRun();
    // Whether much or little room is left, the footer must land at the same place, its own height
    // above the page bottom.
    for (const int room : {200000, 30000}) {
        StartPage();
        LeaveRoom(room);
        Engine->IncludePrintableKinds(bkPageFooter);
        footer->Generate();
    }
    ASSERT_EQ(block->Prints.size(), 2u);
    EXPECT_EQ(block->Prints[0].Top, Bottom - 10000);
    EXPECT_EQ(block->Prints[1].Top, Bottom - 10000);
}

TEST_F(Bands, TitleWithNewPageStandsAloneOnTheFirstPage) {
    auto* title = AddBand<TrpTitleBand>(*Report);
    title->SetmmHeight(30000);
    title->SetNewPage(true);
    TBlock* block = Place<TBlock>(title, 0, 0, 10000, 30000);
    title->StartRun();
    Engine->IncludePrintableKinds(bkTitle);
    StartPage();
    title->Generate();
    // The title has printed in full; out of space is how it asks for the new page that keeps the
    // body off its own.
    EXPECT_TRUE(title->OutOfSpace());
    EXPECT_TRUE(title->AlreadyPageBreak());
    EXPECT_TRUE(Engine->GenerationState() & gsTitle);

    StartPage();
    // The second call prints nothing and ends the title state, so the print position stays at the
    // top margin for the body.
    title->Generate();
    EXPECT_FALSE(title->OutOfSpace());
    EXPECT_FALSE(Engine->GenerationState() & gsTitle);
    EXPECT_EQ(block->Prints.size(), 1u);
    EXPECT_EQ(PrintTop(), Def.mmMarginTop);
}

TEST_F(Bands, SummaryWithNewPageStartsAPageOfItsOwn) {
    auto* summary = AddBand<TrpSummaryBand>(*Report);
    summary->SetmmHeight(10000);
    summary->SetNewPage(true);
    TBlock* block = Place<TBlock>(summary, 0, 0, 10000, 10000);
    summary->StartRun();
    Engine->IncludePrintableKinds(bkSummary);
    StartPage();
    LeaveRoom(100000);
    summary->Generate();
    // Unlike the title, the summary breaks before it prints: 100000 would easily hold its 10000,
    // yet it asks for a new page first.
    EXPECT_TRUE(summary->OutOfSpace());
    EXPECT_TRUE(block->Prints.empty());
    // The summary state is already on although nothing has printed, and PageEnd takes it off again
    // for the page being closed.
    EXPECT_TRUE(Engine->GenerationState() & gsSummary);
    summary->PageEnd();
    EXPECT_FALSE(Engine->GenerationState() & gsSummary);

    StartPage();
    summary->Generate();
    EXPECT_FALSE(summary->OutOfSpace());
    ASSERT_EQ(block->Prints.size(), 1u);
    EXPECT_EQ(block->Prints[0].Top, Def.mmMarginTop);
}

// ---- Group bands

class GroupBands : public Bands {
protected:
    void SetUp() override {
        // The base has to run first: AddGroup needs the report it builds.
        Bands::SetUp();
        Group = AddGroup(*Report, QStringLiteral("CODICE"));
        Header = static_cast<TrpGroupHeaderBand*>(Group->HeaderBand());
        Footer = static_cast<TrpGroupFooterBand*>(Group->FooterBand());
        Header->SetmmHeight(10000);
        Footer->SetmmHeight(10000);
        HeaderBlock = Place<TBlock>(Header, 0, 0, 10000, 10000);
        FooterBlock = Place<TBlock>(Footer, 0, 0, 10000, 10000);
    }
    // A page with a band printed already (the run starts in the middle of the page).
    void StartedPage(int room) {
        StartPage();
        LeaveRoom(room);
        // Comes after StartPage, which clears the flag.
        Engine->SetPageStarted(true);
    }
    TrpGroup* Group = nullptr;
    TrpGroupHeaderBand* Header = nullptr;
    TrpGroupFooterBand* Footer = nullptr;
    TBlock* HeaderBlock = nullptr;
    TBlock* FooterBlock = nullptr;
};

TEST_F(GroupBands, CaptionNamesTheGroupAndItsBreak) {
    const QString prefix = GetEngineMessage(192) + QStringLiteral(" [0]: ");
    EXPECT_EQ(Header->GetBandCaption(), prefix + QStringLiteral("CODICE"));
    Group->SetBreakName(QString());
    EXPECT_EQ(Header->GetBandCaption(), prefix + GetEngineMessage(301));
    Group->SetBreakType(btCustomField);
    // The break name is still empty here, so the break type is what changes the text from message
    // 301 to 300.
    EXPECT_EQ(Header->GetBandCaption(), prefix + GetEngineMessage(300));
}

TEST_F(GroupBands, NewPageBreaksBeforeEveryRunButTheFirst) {
    Group->SetNewPage(true);
    StartPage();
    Header->StartRun();
    // The first run starts as if its page break were already made, so NewPage does not leave an
    // empty page before it.
    EXPECT_TRUE(Header->AlreadyPageBreak());
    Engine->IncludePrintableKinds(bkGroupHeader);
    Header->Generate();
    EXPECT_FALSE(Header->OutOfSpace());
    EXPECT_EQ(HeaderBlock->Prints.size(), 1u);
    // The header has done its work for this run; StartBreak below is what makes it print again.
    EXPECT_FALSE(Header->Generation);
    EXPECT_EQ(Group->FirstPageNo, 1);

    // The next run breaks the page once, then prints at the top of the next page.
    StartedPage(200000);
    Group->StartBreak();
    Header->Generate();
    EXPECT_TRUE(Header->OutOfSpace());
    EXPECT_TRUE(Header->AlreadyPageBreak());
    EXPECT_EQ(HeaderBlock->Prints.size(), 1u);
    StartPage();
    Header->Generate();
    EXPECT_FALSE(Header->OutOfSpace());
    ASSERT_EQ(HeaderBlock->Prints.size(), 2u);
    EXPECT_EQ(HeaderBlock->Prints[1].Top, Def.mmMarginTop);
    // The second run met page 2, broke it and printed on page 3, so the group's first page is the
    // one its header landed on.
    EXPECT_EQ(Group->FirstPageNo, 3);
    EXPECT_FALSE(Header->AlreadyPageBreak());
}

TEST_F(GroupBands, NewPageThresholdMovesAHeaderWithTooLittleRoom) {
    Group->SetUnits(utMillimeters);
    // 30 mm is 30000 thousandths: a room of 40000 keeps the header on the page, one of 20000 moves
    // it on although the header itself needs just 10000.
    Group->SetNewPageThreshold(30);
    for (const int room : {40000, 20000}) {
        SCOPED_TRACE(room);
        StartedPage(room);
        Header->StartRun();
        // Cleared by hand so that the threshold decides, and not a page break that counts as
        // already made.
        Header->SetAlreadyPageBreak(false);
        Engine->IncludePrintableKinds(bkGroupHeader);
        Header->Generate();
        EXPECT_EQ(Header->OutOfSpace(), room < 30000);
    }
}

TEST_F(GroupBands, HeaderReprintsOnContinuationPagesOnlyWhenAsked) {
    for (const bool reprint : {true, false}) {
        SCOPED_TRACE(reprint);
        Group->SetReprintOnSubsequentPage(reprint);
        StartPage();
        Header->StartRun();
        Engine->IncludePrintableKinds(bkGroupHeader);
        Header->Generate();
        // The block collects the prints of both passes, so the continuation is checked against
        // this count rather than a fixed number.
        const size_t printed = HeaderBlock->Prints.size();
        // A continuation page of the same run: the page header kinds are allowed.
        StartPage();
        Engine->ExcludePrintableKinds(bkGroupHeader);
        Engine->IncludePrintableKinds(bkPageHeader);
        EXPECT_EQ((Header->GetBandKind() & bkPageHeader) != 0, reprint);
        Header->Generate();
        EXPECT_EQ(HeaderBlock->Prints.size(), printed + (reprint ? 1 : 0));
        // Taken out again so that the next pass starts its run with the group header kind and
        // without the page header kind.
        Engine->ExcludePrintableKinds(bkPageHeader);
    }
}

TEST_F(GroupBands, FooterClosesTheRunAndLetsTheRecordMoveOn) {
    StartPage();
    Footer->StartRun();
    // Without a break the footer does not print.
    Engine->IncludePrintableKinds(bkGroupFooter);
    Footer->Generate();
    EXPECT_TRUE(FooterBlock->Prints.empty());
    // A footer with nothing to close must still let the record move, or the details of the running
    // group would stop.
    EXPECT_TRUE(Engine->AdvanceRecord);

    // Cleared so that the true value checked below can come only from the second Generate.
    Engine->AdvanceRecord = false;
    Group->StartBreak();
    const int breakNo = Group->BreakNo();
    Footer->Generate();
    EXPECT_EQ(FooterBlock->Prints.size(), 1u);
    EXPECT_FALSE(Footer->Generation);
    // The number is read after StartBreak, so it is the footer, on closing the run, that counts it
    // up.
    EXPECT_EQ(Group->BreakNo(), breakNo + 1);
    EXPECT_TRUE(Engine->AdvanceRecord);

    // At the end of the data every footer closes its last run, and no record moves.
    Engine->AdvanceRecord = false;
    Engine->EndOfData();
    Engine->IncludePrintableKinds(bkSummary | bkGroupFooter);
    Footer->Generate();
    EXPECT_EQ(FooterBlock->Prints.size(), 2u);
    // There is no next record to move to after the data end, so the flag stays as it was set
    // before the call.
    EXPECT_FALSE(Engine->AdvanceRecord);
}

TEST_F(GroupBands, KeepTogetherRollsBackOnlyOnce) {
    Detail(10000);
    Group->SetKeepTogether(true);
    Engine->KeepTogetherGroup = Group;
    // The report keeps its page cache beside the group's.
    TrpCacheManager reportCache(Report.get());
    reportCache.Reset();
    reportCache.SavePage(0);
    Report->PrepareGeneration();
    StartedPage(50000);
    Header->StartRun();
    Engine->IncludePrintableKinds(bkGroupHeader);
    // A marker in the page's state: the rollback must bring back 7 after the test has written 8
    // over it.
    Engine->Page().AbsolutePageNo = 7;
    Header->Generate();
    EXPECT_FALSE(Group->KeptTogether());
    // The group does not fit: the engine rolls back to the moment the header began, with the
    // band states of that moment.
    Engine->Page().AbsolutePageNo = 8;
    Header->SetAlreadyPageBreak(true);
    // Values that differ from those at the header's start, so the checks below fail if the band
    // states are not restored.
    Header->SetPartialAdjustment(1234);
    Group->RestoreKeepTogether();
    EXPECT_FALSE(Header->AlreadyPageBreak());
    EXPECT_EQ(Header->PartialAdjustment(), Header->mmHeight());
    EXPECT_TRUE(Group->KeptTogether());
    EXPECT_EQ(Engine->Page().AbsolutePageNo, 7);
    EXPECT_EQ(Engine->PipelineRestores, 1);

    // On the next page the header prints again; a group longer than a page flows on.
    StartedPage(200000);
    Header->Generate();
    Engine->Page().AbsolutePageNo = 9;
    Group->RestoreKeepTogether();
    // KeptTogether is already set, so the second request restores nothing and the page marker
    // stays at 9. Without this limit a group too long for any page would be rolled back again and
    // again.
    EXPECT_EQ(Engine->PipelineRestores, 1);
    EXPECT_EQ(Engine->Page().AbsolutePageNo, 9);
}

// ---- Page style

TEST_F(Bands, PageStyleChoosesItsPages) {
    struct TCase {
        const char* Name;
        std::function<void(TrpPageStyle&)> Set;
        std::vector<bool> OnPages1To5;
    };
    const TCase cases[] = {
        {"all", [](TrpPageStyle&) {}, {true, true, true, true, true}},
        {"first page", [](TrpPageStyle& s) { s.SetPageSetting(psFirstPage); }, {true, false, false, false, false}},
        {"single page 3", [](TrpPageStyle& s) {
             s.SetSinglePage(3);
             s.SetPageSetting(psSinglePage);
         }, {false, false, true, false, false}},
        {"list 1,3-4", [](TrpPageStyle& s) { s.SetValidPages(QStringLiteral("1,3-4")); },
         {true, false, true, true, false}},
        {"range 2 to 4", [](TrpPageStyle& s) {
             s.SetStartPage(2);
             s.SetEndPage(4);
             s.SetPageSetting(psPageRange);
         }, {false, true, true, true, false}},
    };
    for (const TCase& c : cases) {
        // A new style for each case, as the settings of one would otherwise affect the next.
        SCOPED_TRACE(c.Name);
        TrpPageStyle style(&Form);
        c.Set(style);
        std::vector<bool> on;
        for (int page = 1; page <= 5; ++page)
            on.push_back(style.OnPage(page));
        EXPECT_EQ(on, c.OnPages1To5);
    }
    TrpPageStyle style(&Form);
    // Giving a page list switches the setting to psPageList by itself, which is why the list case
    // above sets no page setting. Single pages and ranges need theirs set as well.
    style.SetValidPages(QStringLiteral("2"));
    EXPECT_EQ(style.PageSetting(), psPageList);
}

TEST_F(Bands, PageStylePrintsBehindTheBodyOfItsPages) {
    auto* style = AddBand<TrpPageStyle>(*Report);
    style->SetmmHeight(50000);
    style->SetPageSetting(psLastPage);
    TBlock* block = Place<TBlock>(style, 0, 0, 10000, 50000);
    style->StartRun();
    // With the first pass done and a count of 2 the style can tell, while page 1 is generated,
    // that it is not the last page.
    Engine->FirstPassCompleted = true;
    Engine->AbsolutePageCount = 2;
    for (int page = 1; page <= 2; ++page) {
        StartPage();
        LeaveRoom(100000);
        const QRect before = Engine->PrintPosRect();
        Engine->IncludePrintableKinds(bkPageHeader);
        style->Generate();
        // The body must go on where it would without the style, whether or not the style printed
        // on this page.
        EXPECT_EQ(Engine->PrintPosRect(), before);
        EXPECT_TRUE(style->Visible() == (page == 2));
    }
    ASSERT_EQ(block->Prints.size(), 1u);
    EXPECT_EQ(block->Prints[0].Page, 2);
    // The style starts at the top margin although the print position had been moved down the page.
    EXPECT_EQ(block->Prints[0].Top, Def.mmMarginTop);
}

// ---- Page cache

TEST_F(Bands, BandStateComesBackFromThePageCache) {
    auto* header = static_cast<TrpGroupHeaderBand*>(AddGroup(*Report)->HeaderBand());
    auto* detail = AddBand<TrpDetailBand>(*Report);
    Place<TBlock>(detail);
    detail->StartRun();
    header->StartRun();
    EXPECT_EQ(detail->CacheRecordSize, 24);
    EXPECT_EQ(header->CacheRecordSize, 24);

    TrpCacheManager manager(nullptr);
    // The manager has no report here; it works on just the two bands of this list.
    manager.BuildFromList({detail, header});
    detail->SetObjectIndex(3);
    detail->SetPartialAdjustment(4200);
    detail->SetOverFlow(true);
    // This count is kept in the band's engine and not in the band, so the band's record has to
    // carry it too.
    static_cast<TrpDetailBandEngine*>(detail->BandEngine())->BandsPerRecordCount = 2;
    header->Generation = true;
    header->SetAlreadyPageBreak(true);
    header->SetPrintPositionBreak(true);
    manager.SavePage(1);

    // Starting the runs again and clearing the flags replaces the saved state, so the values
    // checked below can come only from the cache.
    detail->StartRun();
    header->StartRun();
    header->Generation = false;
    header->SetAlreadyPageBreak(false);
    manager.RestorePage(1);
    EXPECT_EQ(detail->ObjectIndex(), 3);
    EXPECT_EQ(detail->PartialAdjustment(), 4200);
    EXPECT_TRUE(detail->OverFlow());
    EXPECT_EQ(detail->BandsPerRecordCount(), 2);
    EXPECT_TRUE(header->Generation);
    EXPECT_TRUE(header->AlreadyPageBreak());
    EXPECT_TRUE(header->PrintPositionBreak());
}

} // namespace
