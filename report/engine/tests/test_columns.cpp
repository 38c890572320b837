// Columns and master-detail reports on real pages: records in columns top to bottom and left to
// right with their column headers and footers, group headers that break and repeat columns, wrong
// column positions, and a detail band whose pipeline follows the report's pipeline.

#include "Engine.h"
#include "EngineTestKit.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "Group.h"
#include "ReportTestKit.h"
#include "Report.h"
#include "TextComponents.h"

#include "EngineTexts.h"
#include "ReportErrors.h"
#include "UIServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int Margin = 6350;     // the report's margins on A4
constexpr int PageWidth = 210000;
constexpr int RowHeight = 10000;

// A text of the field, 30 x 5 mm at the band's top left.
TrpDBText* FieldText(TrpOwner& form, TrpBand* band, TrpDataPipeline& pipeline, const QString& field) {
    auto* text = new TrpDBText(&form);
    text->SetAutoSize(false);
    text->SetBounds(0, 0, 30000, 5000);
    text->SetBand(band);
    text->SetDataPipeline(&pipeline);
    text->SetDataField(field);
    return text;
}

class Columns : public ::testing::Test {
protected:
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }

    // A report over the rows in millimetres: a detail band of 10 mm with the row's name, and
    // column header and footer bands of 10 mm ("ColHead", "ColFoot").
    std::unique_ptr<TrpReport> NewReport(TRows& rows, int columns, TrpColumnTraversalType traversal) {
        auto report = std::make_unique<TrpReport>(*Printers, &Form);
        report->SetUnits(utMillimeters);
        report->SetDataPipeline(&rows.Pipeline);
        auto* detail = static_cast<TrpDetailBand*>(report->GetDetailBand());
        detail->SetmmHeight(RowHeight);
        detail->SetColumnTraversal(traversal);
        FieldText(Form, detail, rows.Pipeline, QStringLiteral("NAME"));
        report->SetColumns(columns);
        for (auto [type, caption] : {std::pair{btColumnHeader, "ColHead"}, std::pair{btColumnFooter, "ColFoot"}}) {
            TrpBand* band = report->GetBand(type);
            if (!band) band = report->CreateBand(type);
            band->SetmmHeight(RowHeight);
            auto* label = new TrpLabel(&Form);
            label->SetAutoSize(false);
            label->SetBounds(0, 0, 30000, 5000);
            label->SetCaption(QString::fromLatin1(caption));
            label->SetBand(band);
        }
        return report;
    }

    static std::vector<TPageCopy> Run(TrpReport& report, const TrpPageRequest& request = TrpPageRequest()) {
        return RunPages(report, request);
    }
    static TrpPageRequest Single(int page) { return SinglePage(page); }

    // The message the report stops with, empty when it prints.
    static QString ErrorOf(TrpReport& report) {
        try {
            Run(report);
        } catch (const EPrintError& error) {
            return error.Message();
        }
        return {};
    }

    TFixedMetricsMeasuring Measuring;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpOwner Form;
    TScriptedUIServices Services;
};

// The place of the text on the page; (-1, -1) when the page lacks it.
std::pair<int, int> PlaceOf(const TPageCopy& page, const QString& text) {
    for (const TText& t : page.Texts)
        if (t.Text == text) return {t.Left, t.Top};
    return {-1, -1};
}

std::vector<int> LeftsOf(const std::vector<TText>& texts) {
    std::vector<int> lefts;
    for (const TText& text : texts)
        lefts.push_back(text.Left);
    return lefts;
}

// The report hears a column start and end with each column's header and footer: in columns top
// to bottom and left to right; a report of one column has no columns to announce (nor column
// bands printed).
TEST_F(Columns, EachColumnIsAnnouncedWithItsHeaderAndFooter) {
    TRows rows(Numbered("Row", 60));
    struct TCase {
        int Columns;
        TrpColumnTraversalType Traversal;
        bool Announced;
    } const cases[] = {{2, ctTopToBottom, true}, {3, ctLeftToRight, true}, {1, ctTopToBottom, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Columns * 10 + c.Traversal);
        auto report = NewReport(rows, c.Columns, c.Traversal);
        report->SetPassSetting(psOnePass);
        size_t started = 0, ended = 0;
        report->OnStartColumn = [&started](TrpCustomReport*) { ++started; };
        report->OnEndColumn = [&ended](TrpCustomReport*) { ++ended; };
        size_t headers = 0, footers = 0;
        for (const TPageCopy& page : Run(*report)) {
            headers += page.Starting("ColHead").size();
            footers += page.Starting("ColFoot").size();
        }
        EXPECT_EQ(headers > 0, c.Announced);
        EXPECT_EQ(started, headers);
        EXPECT_EQ(ended, footers);
    }
}

// ---- Top to bottom

TEST_F(Columns, TopToBottomFillsAColumnThenTheNextAtItsLeft) {
    TRows rows(Numbered("Row", 60));
    auto report = NewReport(rows, 2, ctTopToBottom);
    const int width = report->mmColumnWidth();
    ASSERT_EQ(width, (PageWidth - 2 * Margin) / 2);
    // 297 mm less margins, column header and footer leave room for 26 rows a column.
    for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(pass);
        report->SetPassSetting(pass);
        const std::vector<TPageCopy> pages = Run(*report);
        ASSERT_EQ(pages.size(), 2u);
        const int bodyTop = Margin + RowHeight;
        struct TCase {
            int Page;
            const char* Row;
            int Left, Top;
        } const cases[] = {
            {0, "Row1", Margin, bodyTop},
            {0, "Row26", Margin, bodyTop + 25 * RowHeight},
            {0, "Row27", Margin + width, bodyTop},
            {0, "Row52", Margin + width, bodyTop + 25 * RowHeight},
            {1, "Row53", Margin, bodyTop},
            {1, "Row60", Margin, bodyTop + 7 * RowHeight},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Row);
            EXPECT_EQ(PlaceOf(pages[size_t(c.Page)], QLatin1String(c.Row)), std::pair(c.Left, c.Top));
        }
        EXPECT_EQ(pages[0].Starting("Row").size(), 52u);
        EXPECT_EQ(pages[1].Starting("Row").size(), 8u);
        // Every column has its header at its top and its footer at the page bottom.
        EXPECT_EQ(LeftsOf(pages[0].Starting("ColHead")), (std::vector{Margin, Margin + width}));
        EXPECT_EQ(LeftsOf(pages[0].Starting("ColFoot")), (std::vector{Margin, Margin + width}));
        EXPECT_EQ(LeftsOf(pages[1].Starting("ColHead")), std::vector{Margin});
        EXPECT_EQ(LeftsOf(pages[1].Starting("ColFoot")), std::vector{Margin});
        EXPECT_EQ(pages[0].Starting("ColHead").front().Top, Margin);
        EXPECT_EQ(pages[0].Starting("ColFoot").back().Top, 297000 - Margin - RowHeight);
    }
    // The second page made again on its own starts its first column where the whole run did.
    const std::vector<TPageCopy> second = Run(*report, Single(2));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Lines(), Run(*report)[1].Lines());
}

TEST_F(Columns, TopToBottomColumnsStandAtTheirPositions) {
    TRows rows(Numbered("Row", 40));
    auto report = NewReport(rows, 2, ctTopToBottom);
    report->SetColumnWidth(50);
    report->SetColumnPositions({QStringLiteral("20"), QStringLiteral("120")});
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(PlaceOf(pages[0], QStringLiteral("Row1")).first, 20000);
    EXPECT_EQ(PlaceOf(pages[0], QStringLiteral("Row27")), std::pair(120000, Margin + RowHeight));
    EXPECT_EQ(PlaceOf(pages[0], QStringLiteral("Row40")).first, 120000);
}

// ---- Left to right

TEST_F(Columns, LeftToRightPrintsRecordsSideBySide) {
    TRows rows(Numbered("Row", 7));
    auto report = NewReport(rows, 3, ctLeftToRight);
    const int width = report->mmColumnWidth();
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 1u);
    const int top = Margin + RowHeight;
    struct TCase {
        const char* Row;
        int Column, Line;
    } const cases[] = {{"Row1", 0, 0}, {"Row2", 1, 0}, {"Row3", 2, 0}, {"Row4", 0, 1}, {"Row6", 2, 1}, {"Row7", 0, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        EXPECT_EQ(PlaceOf(pages[0], QLatin1String(c.Row)), std::pair(Margin + c.Column * width, top + c.Line * RowHeight));
    }
    // Each column's header above its first record; every column's footer at the page end.
    const std::vector<int> lefts{Margin, Margin + width, Margin + 2 * width};
    EXPECT_EQ(LeftsOf(pages[0].Starting("ColHead")), lefts);
    for (const TText& header : pages[0].Starting("ColHead"))
        EXPECT_EQ(header.Top, Margin);
    std::vector<int> footers = LeftsOf(pages[0].Starting("ColFoot"));
    std::sort(footers.begin(), footers.end());
    EXPECT_EQ(footers, lefts);
}

TEST_F(Columns, LeftToRightRowsContinueOnTheNextPage) {
    // 26 rows of three records fit a page: 78 records, then the next page.
    TRows rows(Numbered("Row", 80));
    auto report = NewReport(rows, 3, ctLeftToRight);
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Starting("Row").size(), 78u);
    EXPECT_EQ(PlaceOf(pages[1], QStringLiteral("Row79")), std::pair(Margin, Margin + RowHeight));
    EXPECT_EQ(pages[1].Starting("ColHead").size(), 2u);
    report->SetPassSetting(psTwoPass);
    const std::vector<TPageCopy> second = Run(*report, Single(2));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Lines(), pages[1].Lines());
}

// ---- Group headers in columns

// Rows "A1".. of group "A" and so on, counts by group.
TRows GroupedRows(std::initializer_list<std::pair<const char*, int>> groups) {
    QStringList names;
    for (const auto& [key, count] : groups) names << Numbered(QLatin1String(key), count);
    return TRows(names, FirstLetters(names));
}

// A group on the key whose header (10 mm) prints the key; the footer takes no room.
TrpGroup* AddKeyGroup(TrpOwner& form, TrpReport& report, TRows& rows) {
    auto* group = new TrpGroup(&form);
    group->SetReport(&report);
    group->SetDataPipeline(&rows.Pipeline);
    group->SetBreakName(QStringLiteral("GROUP"));
    const int index = report.IndexOfGroup(group);
    TrpBand* header = report.CreateBand(btGroupHeader, index);
    header->SetmmHeight(RowHeight);
    FieldText(form, header, rows.Pipeline, QStringLiteral("GROUP"));
    report.CreateBand(btGroupFooter, index)->SetmmHeight(0);
    return group;
}

// Where a text stands: its page (1..), its column (1..) and its row in the column (0 at the top
// of the body, below the column header); page 0 when no page holds it.
struct TSpot {
    int Page = 0, Column = 0, Row = 0;
    bool operator==(const TSpot&) const = default;
};
void PrintTo(const TSpot& spot, std::ostream* os) {
    *os << "page " << spot.Page << " column " << spot.Column << " row " << spot.Row;
}
TSpot SpotOf(const std::vector<TPageCopy>& pages, const QString& text, int columnWidth, int occurrence = 0) {
    for (size_t p = 0; p < pages.size(); ++p)
        for (const TText& t : pages[p].Texts)
            if (t.Text == text && occurrence-- == 0)
                return {int(p) + 1, (t.Left - Margin) / columnWidth + 1, (t.Top - Margin - RowHeight) / RowHeight};
    return {};
}

// A group with NewColumn starts each run at the top of the next column (the first run where the
// report starts); the column after the last of a page is the first of the next page. NewPage
// alone breaks the page; with NewColumn the column break wins.
TEST_F(Columns, GroupsWithNewColumnStartEachRunInANewColumn) {
    const struct {
        bool NewColumn, NewPage;
        size_t Pages;
        TSpot B, C;
    } cases[] = {
        {true, false, 2, {1, 2, 0}, {2, 1, 0}},
        {false, true, 3, {2, 1, 0}, {3, 1, 0}},
        {true, true, 2, {1, 2, 0}, {2, 1, 0}},
        {false, false, 1, {1, 1, 4}, {1, 1, 8}},
    };
    for (const auto& c : cases)
        for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
            SCOPED_TRACE(testing::Message() << "new column " << c.NewColumn << " new page " << c.NewPage << " pass " << pass);
            TRows rows = GroupedRows({{"A", 3}, {"B", 3}, {"C", 3}});
            auto report = NewReport(rows, 2, ctTopToBottom);
            TrpGroup* group = AddKeyGroup(Form, *report, rows);
            group->SetNewColumn(c.NewColumn);
            group->SetNewPage(c.NewPage);
            report->SetPassSetting(pass);
            const int width = report->mmColumnWidth();
            const std::vector<TPageCopy> pages = Run(*report);
            ASSERT_EQ(pages.size(), c.Pages);
            EXPECT_EQ(SpotOf(pages, QStringLiteral("A"), width), (TSpot{1, 1, 0}));
            EXPECT_EQ(SpotOf(pages, QStringLiteral("A3"), width), (TSpot{1, 1, 3}));
            EXPECT_EQ(SpotOf(pages, QStringLiteral("B"), width), c.B);
            EXPECT_EQ(SpotOf(pages, QStringLiteral("B1"), width), (TSpot{c.B.Page, c.B.Column, c.B.Row + 1}));
            EXPECT_EQ(SpotOf(pages, QStringLiteral("C"), width), c.C);
            EXPECT_EQ(SpotOf(pages, QStringLiteral("C3"), width), (TSpot{c.C.Page, c.C.Column, c.C.Row + 3}));
        }
}

// A group header with less room left in its column than NewColumnThreshold moves to the next
// column; a threshold the room still holds keeps it where it is. A header of 10 mm and 20 rows
// leave 54.3 mm of the column's 264.3 mm.
TEST_F(Columns, AGroupHeaderBelowItsThresholdMovesToTheNextColumn) {
    const struct {
        double Threshold; // mm
        TSpot Header, FirstRow;
    } cases[] = {
        {0, {1, 1, 21}, {1, 1, 22}},
        {50, {1, 1, 21}, {1, 1, 22}},
        {60, {1, 2, 0}, {1, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Threshold);
        TRows rows = GroupedRows({{"A", 20}, {"B", 3}});
        auto report = NewReport(rows, 2, ctTopToBottom);
        TrpGroup* group = AddKeyGroup(Form, *report, rows);
        group->SetNewColumnThreshold(c.Threshold);
        const std::vector<TPageCopy> pages = Run(*report);
        const int width = report->mmColumnWidth();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(SpotOf(pages, QStringLiteral("B"), width), c.Header);
        EXPECT_EQ(SpotOf(pages, QStringLiteral("B1"), width), c.FirstRow);
        EXPECT_EQ(SpotOf(pages, QStringLiteral("A20"), width), (TSpot{1, 1, 20}));
    }
}

// A run longer than a column reprints its header at the top of every later column it reaches
// (of this page and the next) with ReprintOnSubsequentColumn, and only then.
TEST_F(Columns, ALongRunReprintsItsHeaderOnLaterColumns) {
    // 25 rows under the header fill a column; A's 60 rows reach the first column of page 2.
    for (auto [reprint, pass] : {std::pair{false, psOnePass}, std::pair{false, psTwoPass}, std::pair{true, psOnePass},
                                 std::pair{true, psTwoPass}}) {
        SCOPED_TRACE(testing::Message() << "reprint " << reprint << " pass " << pass);
        TRows rows = GroupedRows({{"A", 60}, {"B", 2}});
        auto report = NewReport(rows, 2, ctTopToBottom);
        TrpGroup* group = AddKeyGroup(Form, *report, rows);
        group->SetReprintOnSubsequentColumn(reprint);
        group->SetReprintOnSubsequentPage(false); // the first column of page 2 is a later column too
        report->SetPassSetting(pass);
        const std::vector<TPageCopy> pages = Run(*report);
        const int width = report->mmColumnWidth();
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(SpotOf(pages, QStringLiteral("A"), width), (TSpot{1, 1, 0}));
        EXPECT_EQ(SpotOf(pages, QStringLiteral("A25"), width), (TSpot{1, 1, 25}));
        if (reprint) {
            EXPECT_EQ(SpotOf(pages, QStringLiteral("A"), width, 1), (TSpot{1, 2, 0}));
            EXPECT_EQ(SpotOf(pages, QStringLiteral("A26"), width), (TSpot{1, 2, 1}));
            EXPECT_EQ(SpotOf(pages, QStringLiteral("A"), width, 2), (TSpot{2, 1, 0}));
            EXPECT_EQ(SpotOf(pages, QStringLiteral("A51"), width), (TSpot{2, 1, 1}));
        } else {
            EXPECT_EQ(SpotOf(pages, QStringLiteral("A"), width, 1), TSpot{});
            EXPECT_EQ(SpotOf(pages, QStringLiteral("A26"), width), (TSpot{1, 2, 0}));
            EXPECT_EQ(SpotOf(pages, QStringLiteral("A52"), width), (TSpot{2, 1, 0}));
        }
        // The next run's header prints once, where the run starts.
        EXPECT_EQ(SpotOf(pages, QStringLiteral("B"), width, 1), TSpot{});
        // A page made on its own is the page of the whole run.
        const std::vector<TPageCopy> second = Run(*report, Single(2));
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].Lines(), pages[1].Lines());
    }
}

// ---- Wrong column positions

TEST_F(Columns, AMissingColumnPositionStopsTheReportNamingTheColumn) {
    // Three columns left to right with positions for two: the third record has no place.
    TRows rows(Numbered("Row", 10));
    auto report = NewReport(rows, 3, ctLeftToRight);
    report->SetColumnWidth(50);
    report->SetColumnPositions({QStringLiteral("10"), QStringLiteral("70")});
    const QString message = ErrorOf(*report);
    EXPECT_EQ(message.toStdString(), (GetEngineMessage(1023) + QStringLiteral("\r\n\r\n") +
                                      QStringLiteral("Unable to find position for column 3."))
                                         .toStdString());
    EXPECT_FALSE(report->GetEngine()->Printing);
    // With positions for all three the same report prints.
    report->SetColumnPositions({QStringLiteral("10"), QStringLiteral("70"), QStringLiteral("130")});
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(PlaceOf(pages[0], QStringLiteral("Row3")).first, 130000);
}

// ---- Master-detail

// Masters "M1".."Mn" with keys 1..n and, for every master but those listed as empty, the given
// number of details "D<master>-<k>" linked through the key.
struct TMasterDetailRows {
    TMasterDetailRows(TrpOwner& form, int masters, int details, std::vector<int> empty = {})
        : Master(&form, {"Id", "Name"}, MasterRows(masters)), Detail(&form, {"MasterId", "Text"}, DetailRows(masters, details, empty)) {
        Master.SetUserName(QStringLiteral("Masters"));
        Detail.SetUserName(QStringLiteral("Details"));
        Detail.SetMasterDataPipeline(&Master);
        auto link = std::make_unique<TrpMasterFieldLink>(&form);
        link->MasterFieldName = QStringLiteral("Id");
        link->DetailFieldName = QStringLiteral("MasterId");
        Detail.AddLink(std::move(link));
    }
    static std::vector<std::vector<TrpVariant>> MasterRows(int masters) {
        std::vector<std::vector<TrpVariant>> rows;
        for (int m = 1; m <= masters; ++m)
            rows.push_back({TrpVariant(m), TrpVariant(QStringLiteral("M%1").arg(m))});
        return rows;
    }
    static std::vector<std::vector<TrpVariant>> DetailRows(int masters, int details, const std::vector<int>& empty) {
        std::vector<std::vector<TrpVariant>> rows;
        for (int m = 1; m <= masters; ++m)
            for (int k = 1; k <= details && std::find(empty.begin(), empty.end(), m) == empty.end(); ++k)
                rows.push_back({TrpVariant(m), TrpVariant(QStringLiteral("D%1-%2").arg(m).arg(k))});
        return rows;
    }
    TrpTestPipeline Master, Detail;
};

class MasterDetail : public Columns {
protected:
    // The report runs over the masters; a group on the master's name prints it in its header,
    // the detail band (over the detail pipeline) each detail's text; both 10 mm.
    std::unique_ptr<TrpReport> NewMasterDetailReport(TMasterDetailRows& data) {
        auto report = std::make_unique<TrpReport>(*Printers, &Form);
        report->SetDataPipeline(&data.Master);
        auto* detail = static_cast<TrpDetailBand*>(report->GetDetailBand());
        detail->SetDataPipeline(&data.Detail);
        detail->SetmmHeight(RowHeight);
        Text(detail, data.Detail, QStringLiteral("Text"));
        auto* group = new TrpGroup(&Form);
        group->SetReport(report.get());
        group->SetDataPipeline(&data.Master);
        group->SetBreakName(QStringLiteral("Name"));
        TrpBand* header = report->CreateBand(btGroupHeader, report->IndexOfGroup(group));
        header->SetmmHeight(RowHeight);
        Text(header, data.Master, QStringLiteral("Name"));
        report->CreateBand(btGroupFooter, report->IndexOfGroup(group))->SetmmHeight(0);
        return report;
    }
    void Text(TrpBand* band, TrpDataPipeline& pipeline, const QString& field) { FieldText(Form, band, pipeline, field); }
    static QStringList AllLines(const std::vector<TPageCopy>& pages) {
        QStringList lines;
        for (const TPageCopy& page : pages)
            lines << page.Lines();
        return lines;
    }
};

TEST_F(MasterDetail, EachMasterPrintsItsLinkedDetails) {
    struct TCase {
        int Masters, Details;
        std::vector<int> Empty;
        QStringList Expected;
    } const cases[] = {
        {3, 2, {}, {"M1", "D1-1", "D1-2", "M2", "D2-1", "D2-2", "M3", "D3-1", "D3-2"}},
        // A master without details is left out.
        {3, 1, {2}, {"M1", "D1-1", "M3", "D3-1"}},
        {2, 3, {}, {"M1", "D1-1", "D1-2", "D1-3", "M2", "D2-1", "D2-2", "D2-3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected.join(QLatin1Char(' ')).toStdString());
        TMasterDetailRows data(Form, c.Masters, c.Details, c.Empty);
        auto report = NewMasterDetailReport(data);
        for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
            report->SetPassSetting(pass);
            EXPECT_EQ(AllLines(Run(*report)), c.Expected);
        }
    }
}

TEST_F(MasterDetail, PagesBreakInsideAMastersDetails) {
    // 12 masters of 4 details: 60 rows of 10 mm; the master's header prints again above the
    // rest of its details on the next page.
    TMasterDetailRows data(Form, 12, 4);
    auto report = NewMasterDetailReport(data);
    report->SetPassSetting(psTwoPass);
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].Lines().size(), 28);
    EXPECT_EQ(pages[0].Lines().mid(25), (QStringList{"M6", "D6-1", "D6-2"}));
    EXPECT_EQ(pages[1].Lines().mid(0, 3), (QStringList{"M6", "D6-3", "D6-4"}));
    EXPECT_EQ(pages[2].Lines(), (QStringList{"M12", "D12-1", "D12-2", "D12-3", "D12-4"}));
    const std::vector<TText> rows = pages[1].Starting("D6-3");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().Top, Margin + RowHeight);
    // Each page made again on its own (from the positions kept at the end of the page before)
    // is the page of the whole run.
    for (int page : {3, 2, 1}) {
        SCOPED_TRACE(page);
        const std::vector<TPageCopy> single = Run(*report, Single(page));
        ASSERT_EQ(single.size(), 1u);
        EXPECT_EQ(single[0].Lines(), pages[size_t(page - 1)].Lines());
    }
}

} // namespace
