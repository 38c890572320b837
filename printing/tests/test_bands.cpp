// Bands printing themselves: placing below the print position, running out of space, records,
// bands per record, PrintCount, AutoStop, print positions, invisible bands, continuing a band
// that did not fit, page bands, report bands, group bands and the page style. A small engine
// stands in for the page engine: it moves records and keeps the page's print position.

#include "BandEngine.h"
#include "JITPipeline.h"
#include "ReportModelKit.h"

#include "ReportErrors.h"
#include "UIServices.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Moves a record counter; past the last record the data end (summary and group footers
// allowed). Every SyncData and NextRecord is counted.
class TBandTestEngine : public TFakeEngine {
public:
    using TFakeEngine::TFakeEngine;
    void SyncData() override { ++Syncs; }
    void NextRecord() override {
        ++NextRecords;
        if (AllDataTraversed) return;
        ++Record;
        if (Record >= Records) {
            AllDataTraversed = true;
            IncludePrintableKinds(bkSummary | bkGroupFooter);
        }
    }
    int Record = 0;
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
        auto* band = static_cast<TrpCustomBand*>(Band());
        const QRect area = band->PrintPosRect();
        const int top = area.top() + mmTop();
        PrintPosRect.setCoords(area.left() + mmLeft(), top, area.left() + mmLeft() + mmWidth(), top + mmHeight());
        SetSpaceUsed(mmHeight());
        GenerationComplete = true;
        const TBandTestEngine* engine = static_cast<TBandTestEngine*>(band->Report()->Engine());
        Prints.push_back({engine->AbsolutePageNo, engine->Record, top});
    }
    void DrawToPage(TrpPage&) override {
        if (DrawComponent && Visible()) ++Drawn;
    }
    struct TPrint {
        int Page;
        int Record;
        int Top;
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
    void Generate() override {
        DoOnPrint();
        auto* band = static_cast<TrpCustomBand*>(Band());
        const bool continuing = band->PartialGeneration();
        const int top = band->PrintPosRect().top() + (continuing ? std::max(mmTop() - band->PartialAdjustment(), 0) : mmTop());
        const int room = band->PageBottom() - top;
        const int part = std::min(Length - Done, std::max(room, 0));
        Done += part;
        PrintPosRect.setCoords(band->PrintPosRect().left(), top, band->PrintPosRect().right(), top + part);
        SetSpaceUsed(part);
        GenerationComplete = Done == Length;
        Parts.push_back(part);
    }
    void Reset() override {
        TBlock::Reset();
        Done = 0;
    }
    int Length = 0;
    int Done = 0;
    std::vector<int> Parts;
};

class Bands : public ::testing::Test {
protected:
    void SetUp() override {
        SetUIServices(&Services);
        Report = std::make_unique<TTestReport>(*Printers, &Form);
        Report->SetEngine(std::make_unique<TBandTestEngine>(Report.get()));
        Engine = static_cast<TBandTestEngine*>(Report->Engine());
        Engine->Page().SetPrinterSetup(&Report->PrinterSetup());
        Report->AutoStop = false;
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
        Engine->AbsolutePageCount = std::max(Engine->AbsolutePageCount, Engine->AbsolutePageNo);
        Engine->SetPrintPosRect(Def.mmMarginLeft, Def.mmMarginTop, Def.mmWidth - Def.mmMarginRight, Def.mmMarginTop);
        Engine->SetPageStarted(false);
        Engine->FirstDetailPrinted = false;
        Engine->PageBandCount = 1;
        Engine->IncludePrintableKinds(bkDetail);
    }
    // Leaves room of that height above the page bottom.
    void LeaveRoom(int room) {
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
        while (!Engine->AllDataTraversed && pages < 20) {
            StartPage();
            band->Generate();
            ++pages;
        }
        return pages;
    }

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
    LeaveRoom(25000);
    const int start = PrintTop();
    band->Generate();
    EXPECT_TRUE(band->OutOfSpace());
    EXPECT_EQ(Engine->Record, 2);
    EXPECT_EQ(PrintTop(), start + 20000);
    EXPECT_EQ(Engine->RecordCount, 2);
    EXPECT_EQ(Engine->SpaceUsed, 20000);

    StartPage();
    band->Generate();
    EXPECT_FALSE(band->OutOfSpace());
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
    const TCase cases[] = {
        {"bands per record 2", 3, 2, 0, false, {0, 0, 1, 1, 2, 2}, false},
        {"print count 3", 10, 1, 3, false, {0, 1, 2}, true},
        {"auto stop", 10, 1, 0, true, {0}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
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
    EXPECT_TRUE(Engine->AllDataTraversed);
    EXPECT_TRUE(block->Prints.empty());
    EXPECT_EQ(block->Drawn, 0);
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
    band->SetPrintPosition(position / 1000.0);
    ASSERT_EQ(band->mmPrintPosition(), position);
    Engine->Records = 1;
    band->StartRun();

    // Below its position: the page breaks once.
    StartPage();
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
    EXPECT_FALSE(band->PrintPositionBreak());
    EXPECT_EQ(PrintTop(), position + 10000);
}

TEST_F(Bands, PrintPositionBelowThePageBottomIsAPrintError) {
    TrpDetailBand* band = Detail(10000);
    band->SetUnits(utMillimeters);
    band->SetPrintPosition(Bottom / 1000.0);
    ASSERT_EQ(band->mmPrintPosition(), Bottom);
    band->StartRun();
    StartPage();
    try {
        band->Generate();
        FAIL() << "no error";
    } catch (const EPrintError& error) {
        EXPECT_EQ(error.Message(), GetEngineMessage(1023) + "\r\n\r\n" + GetEngineMessage(415) + ".");
        EXPECT_FALSE(GetEngineMessage(415).isEmpty());
    }
    EXPECT_TRUE(Engine->StopPrinting());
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
    LeaveRoom(25000);
    band->Generate();
    EXPECT_TRUE(band->OutOfSpace());
    EXPECT_TRUE(band->PartialGeneration());
    EXPECT_EQ(text->Parts, std::vector<int>({20000}));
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
    EXPECT_EQ(PrintTop(), Def.mmMarginTop + 10000);
    EXPECT_EQ(band->PartialAdjustment(), band->mmHeight());
}

TEST_F(Bands, DetailBandSettings) {
    auto* band = AddBand<TrpDetailBand>(*Report);
    band->SetBandsPerRecord(0);
    EXPECT_EQ(band->BandsPerRecord(), 1);
    band->SetBandsPerRecord(-3);
    EXPECT_EQ(band->BandsPerRecord(), 1);

    band->SetPrintHeight(phDynamic);
    band->SetColumnTraversal(ctLeftToRight);
    EXPECT_EQ(band->PrintHeight(), phStatic);
    band->SetPrintHeight(phDynamic);
    EXPECT_EQ(band->PrintHeight(), phStatic);

    TrpJITPipeline own, reports;
    Report->SetDataPipeline(&reports);
    band->SetDataPipeline(&reports);
    EXPECT_EQ(band->DataPipeline(), nullptr);
    EXPECT_EQ(band->BandDataPipeline(), &reports);
    band->SetDataPipeline(&own);
    EXPECT_EQ(band->BandDataPipeline(), &own);
    band->SetDataPipeline(nullptr);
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
        EXPECT_EQ(error.Message(), "TrpDetailBandEngine.SetBand: Band must be a TrpDetailBand.");
    }
}

} // namespace
