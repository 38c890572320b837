// The page engine and the report: real reports (header, detail, footer, groups) over a
// just-in-time pipeline become pages that a recording device receives; the tests read the
// pages' texts, places and numbers.

#include "Engine.h"
#include "EngineTestKit.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "JITPipeline.h"
#include "PlainText.h"
#include "Report.h"
#include "Image.h"
#include "TextComponents.h"

#include "DrawCommand.h"
#include "DumpDevice.h"
#include "EngineTexts.h"
#include "ReportErrors.h"
#include "ReportForms.h"
#include "UIServices.h"

#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <vector>

namespace {

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        SetUIServices(&Services);
    }
    void TearDown() override { SetUIServices(nullptr); }
    TFixedMetricsMeasuring Measuring;

    // A report over the rows: header 20 mm ("Header"), detail 10 mm (the row's name), footer
    // 10 mm ("Footer" and the page number), A4 with margins of 6.35 mm.
    std::unique_ptr<TrpReport> NewReport(TRows& rows) {
        auto report = std::make_unique<TrpReport>(*Printers, &Form);
        report->SetDataPipeline(&rows.Pipeline);
        Header = report->CreateBand(btHeader);
        Header->SetmmHeight(20000);
        Label(Header, QStringLiteral("Header"));
        Detail = report->GetDetailBand();
        Detail->SetmmHeight(10000);
        Field(Detail, rows, QStringLiteral("NAME"));
        Footer = report->CreateBand(btFooter);
        Footer->SetmmHeight(10000);
        Label(Footer, QStringLiteral("Footer"));
        return report;
    }
    static TrpLabel* Label(TrpBand* band, const QString& caption, int top = 0) {
        auto* label = new TrpLabel(band->Owner());
        label->SetAutoSize(false);
        label->SetBounds(0, top, 50000, 5000);
        label->SetCaption(caption);
        label->SetBand(band);
        return label;
    }
    static TrpDBText* Field(TrpBand* band, TRows& rows, const QString& field, int top = 0) {
        auto* text = new TrpDBText(band->Owner());
        text->SetAutoSize(false);
        text->SetBounds(0, top, 50000, 5000);
        text->SetBand(band);
        text->SetDataPipeline(&rows.Pipeline);
        text->SetDataField(field);
        return text;
    }
    // A group on the field with a header ("Head" and the key) and a footer ("Foot" and the
    // key), each 10 mm.
    TrpGroup* AddGroup(TrpReport& report, TRows& rows, const QString& field) {
        auto* group = new TrpGroup(&Form);
        group->SetReport(&report);
        group->SetDataPipeline(&rows.Pipeline);
        group->SetBreakName(field);
        const int index = report.IndexOfGroup(group);
        TrpBand* header = report.CreateBand(btGroupHeader, index);
        header->SetmmHeight(10000);
        Label(header, QStringLiteral("Head"));
        Field(header, rows, field, 5000);
        TrpBand* footer = report.CreateBand(btGroupFooter, index);
        footer->SetmmHeight(10000);
        Label(footer, QStringLiteral("Foot"));
        Field(footer, rows, field, 5000);
        return group;
    }

    // The pages a device asking for the request receives.
    static std::vector<TPageCopy> Run(TrpReport& report, const TrpPageRequest& request = TrpPageRequest(),
                                      TPageRecorder* recorder = nullptr) {
        return RunPages(report, request, recorder);
    }
    static TrpPageRequest Single(int page) { return SinglePage(page); }
    // The texts of the page between the page header and the footer.
    static QStringList Body(const TPageCopy& page) {
        QStringList lines = page.Lines();
        lines.removeAll(QStringLiteral("Header"));
        lines.removeAll(QStringLiteral("Footer"));
        return lines;
    }

    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4, PaperA3});
    TrpOwner Form;
    TScriptedUIServices Services;
    TrpBand* Header = nullptr;
    TrpBand* Detail = nullptr;
    TrpBand* Footer = nullptr;
};

// ---- Pages of a plain list

TEST_F(Engine, SixtyRowsFillTwoPagesAndAThird) {
    TRows rows(Numbered("Row", 60));
    auto report = NewReport(rows);
    for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(pass);
        report->SetPassSetting(pass);
        const std::vector<TPageCopy> pages = Run(*report);
        ASSERT_EQ(pages.size(), 3u);
        const int perPage[] = {25, 25, 10};
        int row = 1;
        for (size_t p = 0; p < 3; ++p) {
            const std::vector<TText> details = pages[p].Starting("Row");
            ASSERT_EQ(int(details.size()), perPage[p]);
            EXPECT_EQ(details.front().Text, QStringLiteral("Row%1").arg(row));
            EXPECT_EQ(details.front().Top, 26350);
            EXPECT_EQ(details.front().Left, 6350);
            if (perPage[p] == 25) {
                EXPECT_EQ(details.back().Top, 266350);
            }
            row += perPage[p];
            ASSERT_EQ(pages[p].Starting("Header").size(), 1u);
            EXPECT_EQ(pages[p].Starting("Header").front().Top, 6350);
            ASSERT_EQ(pages[p].Starting("Footer").size(), 1u);
            EXPECT_EQ(pages[p].Starting("Footer").front().Top, 280650);
            EXPECT_EQ(pages[p].AbsolutePageNo, int(p) + 1);
        }
        // The free area reaches the right margin.
        EXPECT_EQ(report->GetEngine()->PrintPosRect().right(), 210000 - 6350);
    }
}

TEST_F(Engine, ThePageCacheKeepsTheEnginesStateInSixtyEightBytes) {
    TRows rows(Numbered("Row", 60));
    auto report = NewReport(rows);
    ASSERT_EQ(Run(*report).size(), 3u);
    QByteArray record;
    ASSERT_TRUE(report->GetEngine()->ReadRecord(1, record));
    ASSERT_EQ(record.size(), 68);
    const auto integer = [&record](int offset) {
        return qFromLittleEndian<int32_t>(record.constData() + offset);
    };
    // Page 1 ended in the detail list, the header and 25 rows printed, row 26 next.
    EXPECT_EQ(integer(8), 5);
    EXPECT_EQ(integer(12), 26);
    EXPECT_EQ(record[16], 1);   // initialised
    EXPECT_EQ(record[28], 1);   // detail bands allowed
    EXPECT_EQ(record[33], 1);   // master traversed
    EXPECT_EQ(record[35], 1);   // the next record's traversal not yet announced
    EXPECT_EQ(record[39], 1);   // master position bookmarked ...
    EXPECT_EQ(integer(40), 25); // ... at row 26
    EXPECT_EQ(integer(44), 25); // 25 moves on
}

TEST_F(Engine, AReportWithoutBodyBandsMakesOnePage) {
    TRows rows(Numbered("Row", 60));
    auto report = NewReport(rows);
    delete Detail;
    for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(pass);
        report->SetPassSetting(pass);
        const std::vector<TPageCopy> pages = Run(*report);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].Lines(), QStringList({"Header", "Footer"}));
    }
}

TEST_F(Engine, TwoPassesAnnounceEachPassOnceAndNumberEveryPage) {
    TRows rows(Numbered("Row", 60));
    auto report = NewReport(rows);
    std::vector<int> events;
    report->OnStartFirstPass = [&](TrpCustomReport*) { events.push_back(20); };
    report->OnEndFirstPass = [&](TrpCustomReport*) { events.push_back(16); };
    report->OnStartSecondPass = [&](TrpCustomReport*) { events.push_back(22); };
    report->OnEndSecondPass = [&](TrpCustomReport*) { events.push_back(18); };

    report->SetPassSetting(psTwoPass);
    std::vector<TPageCopy> pages = Run(*report);
    EXPECT_EQ(events, (std::vector<int>{20, 16, 22, 18}));
    ASSERT_EQ(pages.size(), 3u);
    for (const TPageCopy& page : pages) {
        EXPECT_EQ(page.AbsolutePageCount, 3);
        EXPECT_EQ(page.PageCount, 3);
        EXPECT_EQ(page.PageNo, page.AbsolutePageNo);
    }

    // One pass knows only the pages made so far.
    events.clear();
    report->SetPassSetting(psOnePass);
    pages = Run(*report);
    EXPECT_EQ(events, (std::vector<int>{20, 16}));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].AbsolutePageCount, 1);
    EXPECT_EQ(pages[2].AbsolutePageCount, 3);
}

// ---- Groups

TEST_F(Engine, NewPageGroupsStartPagesAndMayCountTheirOwn) {
    TRows rows({"A1", "A2", "B1", "C1", "C2"}, {"A", "A", "B", "C", "C"});
    auto report = NewReport(rows);
    report->SetPassSetting(psTwoPass);
    TrpGroup* group = AddGroup(*report, rows, QStringLiteral("GROUP"));
    group->SetNewPage(true);
    const QStringList bodies[] = {{"Head", "A", "A1", "A2", "Foot", "A"},
                                  {"Head", "B", "B1", "Foot", "B"},
                                  {"Head", "C", "C1", "C2", "Foot", "C"}};
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        group->ResetPageNo = reset;
        report->Reset();
        const std::vector<TPageCopy> pages = Run(*report);
        ASSERT_EQ(pages.size(), 3u);
        for (size_t p = 0; p < 3; ++p) {
            EXPECT_EQ(Body(pages[p]), bodies[p]);
            EXPECT_EQ(pages[p].PageNo, reset ? 1 : int(p) + 1);
            EXPECT_EQ(pages[p].PageCount, reset ? 1 : 3);
        }
    }
}

TEST_F(Engine, ATitleOnAPageOfItsOwnCountsAsPageOne) {
    TRows rows({"A1", "A2", "B1"}, {"A", "A", "B"});
    auto report = NewReport(rows);
    report->SetPassSetting(psTwoPass);
    auto* title = static_cast<TrpReportBand*>(report->CreateBand(btTitle));
    title->SetmmHeight(30000);
    title->SetNewPage(true);
    Label(title, QStringLiteral("Title"));
    TrpGroup* group = AddGroup(*report, rows, QStringLiteral("GROUP"));
    group->SetNewPage(true);
    group->ResetPageNo = true;
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 3u);
    // The title ends its page before the page header's turn.
    EXPECT_EQ(pages[0].Lines(), QStringList({"Title", "Footer"}));
    EXPECT_EQ(Body(pages[1]), QStringList({"Head", "A", "A1", "A2", "Foot", "A"}));
    EXPECT_EQ(Body(pages[2]), QStringList({"Head", "B", "B1", "Foot", "B"}));
    const std::pair<int, int> numbers[] = {{1, 1}, {1, 1}, {1, 1}};
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(pages[p].PageNo, numbers[p].first) << p;
        EXPECT_EQ(pages[p].PageCount, numbers[p].second) << p;
    }
}

TEST_F(Engine, NestedGroupsCloseWithTheOldRowAndOpenWithTheNew) {
    // The inner group breaks alone at the second row; both break at the third.
    TRows rows({"A1", "A2", "B1", "B2"}, {"A", "A", "B", "B"}, {"x", "w", "y", "y"});
    auto report = NewReport(rows);
    AddGroup(*report, rows, QStringLiteral("GROUP"));
    AddGroup(*report, rows, QStringLiteral("SUB"));
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Body(pages[0]), QStringList({"Head", "A",  "Head", "x",  "A1",   "Foot", "x",    "Head",
                                           "w",    "A2", "Foot", "w",  "Foot", "A",    "Head", "B",
                                           "Head", "y",  "B1",   "B2", "Foot", "y",    "Foot", "B"}));
}

TEST_F(Engine, KeepTogetherGroupMovesOnceAndALongOneFlows) {
    // Units of 10 mm: 25 fit below the page header. A takes 22, B 12 (moves to page 2), C 42
    // (moves to page 3 once, then flows on to page 4).
    const QStringList names = Numbered("A", 20) + Numbered("B", 10) + Numbered("C", 40);
    TRows rows(names, FirstLetters(names));
    auto report = NewReport(rows);
    AddGroup(*report, rows, QStringLiteral("GROUP"))->SetKeepTogether(true);
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(Body(pages[0]).mid(0, 3), QStringList({"Head", "A", "A1"}));
    EXPECT_EQ(Body(pages[0]).mid(Body(pages[0]).size() - 2), QStringList({"Foot", "A"}));
    EXPECT_EQ(Body(pages[1]).mid(0, 3), QStringList({"Head", "B", "B1"}));
    EXPECT_EQ(Body(pages[1]).mid(Body(pages[1]).size() - 2), QStringList({"Foot", "B"}));
    EXPECT_EQ(Body(pages[2]).mid(0, 3), QStringList({"Head", "C", "C1"}));
    // Every row once, in order.
    QStringList printed;
    for (const TPageCopy& page : pages)
        for (const QString& line : Body(page))
            if (line.size() > 1 && line[1].isDigit()) printed << line;
    EXPECT_EQ(printed, names);
}

// A kept-together group saves the page cache at every header and, at the next one, lets go of
// the record it saved, freeing the bookmark the record holds: the row the data stood on, the
// first row for the first group, the last of the group before for the others (its footer
// printed then). The last group's record is let go of with the run.
TEST_F(Engine, KeepTogetherFreesTheBookmarksOfTheRecordsItLetsGo) {
    const QStringList names = Numbered("A", 20) + Numbered("B", 10) + Numbered("C", 5) + Numbered("D", 5);
    TRows rows(names, FirstLetters(names));
    std::set<TrpBookmark> freed;
    rows.Pipeline.OnFreeBookmark = [&](TrpBookmark bookmark) { freed.insert(bookmark); };
    auto report = NewReport(rows);
    AddGroup(*report, rows, QStringLiteral("GROUP"))->SetKeepTogether(true);
    ASSERT_EQ(Run(*report).size(), 3u);
    EXPECT_EQ(freed, std::set<TrpBookmark>({0, 19, 29}));
}

// Over many pages the moment a kept-together group saves and the records the report keeps of
// its pages stand apart: renewing the group's moment at each header lets go of the group's own
// record only, so that no bookmark is freed twice (the page records' bookmarks, still held, were
// freed again at every page, more often the longer the report).
TEST_F(Engine, KeepTogetherFreesEachBookmarkOnceOverManyPages) {
    QStringList names;
    for (int group = 0; group < 60; ++group)
        names += Numbered(QStringLiteral("G%1-").arg(group, 2, 10, QLatin1Char('0')), 4);
    TRows rows(names, [&] {
        QStringList keys;
        for (const QString& name : names)
            keys << name.left(3);
        return keys;
    }());
    std::map<TrpBookmark, int> freed;
    rows.Pipeline.OnFreeBookmark = [&](TrpBookmark bookmark) { ++freed[bookmark]; };
    auto report = NewReport(rows);
    AddGroup(*report, rows, QStringLiteral("GROUP"))->SetKeepTogether(true);
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_GE(pages.size(), 10u);
    ASSERT_FALSE(freed.empty());
    for (const auto& [bookmark, times] : freed)
        EXPECT_EQ(times, 1) << "bookmark " << bookmark;
}

// A group kept together meets the page end at every place: its header, rows and footer print
// on one page, never a header alone at the foot of a page nor a footer alone at the top of the
// next. The group of one, two or three rows follows a first group of 16 to 23 rows (units of 10
// mm, 25 on a page). The groups are kept together alone, or each row is an inner group of its
// own with bands of no height (a category and its articles: kept together too, or the category
// plain), as the bill of materials groups its articles.
TEST_F(Engine, AGroupKeptTogetherNeverLeavesItsHeaderOrFooterAloneAtAPageEnd) {
    enum TNesting { Alone, InnerKept, OnlyInnerKept };
    for (const TNesting nesting : {Alone, InnerKept, OnlyInnerKept}) {
        for (int first = 16; first <= 23; ++first) {
            for (int second = 1; second <= 3; ++second) {
                SCOPED_TRACE(QStringLiteral("nesting %1, %2 rows then %3")
                                 .arg(int(nesting))
                                 .arg(first)
                                 .arg(second)
                                 .toStdString());
                const QStringList names = Numbered("A", first) + Numbered("B", second);
                TRows rows(names, FirstLetters(names), names);
                auto report = NewReport(rows);
                AddGroup(*report, rows, QStringLiteral("GROUP"))->SetKeepTogether(nesting != OnlyInnerKept);
                if (nesting != Alone) {
                    auto* inner = new TrpGroup(&Form);
                    inner->SetReport(report.get());
                    inner->SetDataPipeline(&rows.Pipeline);
                    inner->SetBreakName(QStringLiteral("SUB"));
                    inner->SetKeepTogether(true);
                    report->CreateBand(btGroupHeader, 1)->SetmmHeight(0);
                    report->CreateBand(btGroupFooter, 1)->SetmmHeight(0);
                }
                const std::vector<TPageCopy> pages = Run(*report);
                QStringList printed;
                for (size_t p = 0; p < pages.size(); ++p) {
                    const QStringList body = Body(pages[p]);
                    for (const QString& line : body)
                        if (line.size() > 1 && line[1].isDigit()) printed << line;
                    ASSERT_GE(body.size(), 2);
                    EXPECT_NE(body[body.size() - 2], QStringLiteral("Head"))
                        << "a header alone at the foot of page " << p + 1;
                    if (nesting != OnlyInnerKept) {
                        EXPECT_NE(body[0], QStringLiteral("Foot"))
                            << "a footer alone at the top of page " << p + 1;
                    }
                }
                EXPECT_EQ(printed, names); // every row once, in order
                // Each group kept together prints on one page; the second starts a page when
                // it does not fit after the first.
                if (nesting == OnlyInnerKept) continue;
                ASSERT_EQ(pages.size(), first + 2 + second + 2 <= 25 ? 1u : 2u);
                const QStringList last = Body(pages.back());
                const QStringList group =
                    QStringList{"Head", "B"} + Numbered("B", second) + QStringList{"Foot", "B"};
                EXPECT_EQ(last.mid(last.size() - group.size()), group);
            }
        }
    }
}

// ---- Page bands and limits

TEST_F(Engine, PageBandsLeaveTheLastPageWhenAsked) {
    TRows rows(Numbered("Row", 30));
    auto report = NewReport(rows);
    static_cast<TrpPageBand*>(Header)->SetPrintOnLastPage(false);
    static_cast<TrpPageBand*>(Footer)->SetPrintOnLastPage(false);
    for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(pass);
        report->SetPassSetting(pass);
        const std::vector<TPageCopy> pages = Run(*report);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].Starting("Header").size(), 1u);
        EXPECT_EQ(pages[0].Starting("Footer").size(), 1u);
        EXPECT_TRUE(pages[1].Starting("Header").empty());
        EXPECT_TRUE(pages[1].Starting("Footer").empty());
        // The body moves up into the header's place.
        ASSERT_EQ(pages[1].Starting("Row").size(), 5u);
        EXPECT_EQ(pages[1].Starting("Row").front().Top, 6350);
    }
}

TEST_F(Engine, PageLimitBandsPerRecordAndPrintCount) {
    struct TCase {
        const char* Name;
        std::function<void(TrpReport&, TrpDetailBand&)> Setup;
        int Rows;
        std::vector<QStringList> Pages;
    };
    const TCase cases[] = {
        {"page limit", [](TrpReport& r, TrpDetailBand&) { r.SetPageLimit(3); }, 200, {}},
        {"bands per record",
         [](TrpReport&, TrpDetailBand& d) { d.SetBandsPerRecord(2); },
         3,
         {{"Row1", "Row1", "Row2", "Row2", "Row3", "Row3"}}},
        {"print count",
         [](TrpReport&, TrpDetailBand& d) { d.SetPrintCount(3); },
         7,
         {{"Row1", "Row2", "Row3"}, {"Row4", "Row5", "Row6"}, {"Row7"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRows rows(Numbered("Row", c.Rows));
        auto report = NewReport(rows);
        report->SetPassSetting(psTwoPass);
        c.Setup(*report, *static_cast<TrpDetailBand*>(Detail));
        report->Reset();
        const std::vector<TPageCopy> pages = Run(*report);
        if (c.Pages.empty()) {
            ASSERT_EQ(pages.size(), 3u);
            EXPECT_EQ(pages[2].AbsolutePageCount, 3);
            EXPECT_EQ(pages[2].Starting("Row").back().Text, QStringLiteral("Row75"));
            continue;
        }
        ASSERT_EQ(pages.size(), c.Pages.size());
        for (size_t p = 0; p < pages.size(); ++p)
            EXPECT_EQ(Body(pages[p]), c.Pages[p]);
    }
}

// ---- Page requests

TEST_F(Engine, APageAheadIsReachedThroughCalculatedPages) {
    TRows rows(Numbered("Row", 200));
    auto report = NewReport(rows);
    TPageRecorder first;
    Run(*report, Single(2), &first);
    TPageRecorder second;
    const std::vector<TPageCopy> pages = Run(*report, Single(5), &second);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].AbsolutePageNo, 5);
    EXPECT_EQ(pages[0].Starting("Row").front().Text, QStringLiteral("Row101"));
    // Pages 1 and 2 come from the cache; 3 and 4 are only calculated.
    std::map<int, bool> calculated;
    for (const auto& [page, calculation] : second.Receipts)
        calculated[page] = calculation;
    EXPECT_EQ(calculated, (std::map<int, bool>{{3, true}, {4, true}, {5, false}}));
}

TEST_F(Engine, DiscardedPagesAreMadeAgainFromTheCache) {
    TRows rows(Numbered("Row", 100));
    auto report = NewReport(rows);
    ASSERT_EQ(Run(*report).size(), 4u);
    report->DiscardPagesFrom(2);
    EXPECT_EQ(report->AbsolutePageCount(), 2);
    TPageRecorder device;
    const std::vector<TPageCopy> pages = Run(*report, Single(3), &device);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Starting("Row").front().Text, QStringLiteral("Row51"));
    // Page 1 stays cached; page 2 is made again on the way.
    std::map<int, bool> calculated;
    for (const auto& [page, calculation] : device.Receipts)
        calculated[page] = calculation;
    EXPECT_EQ(calculated, (std::map<int, bool>{{2, true}, {3, false}}));
}

TEST_F(Engine, PagesMadeAgainFromTheCacheKeepTheirPictureNumbers) {
    TRows rows(Numbered("Row", 100));
    auto report = NewReport(rows);
    auto* logo = new TrpImage(Header->Owner());
    logo->SetName(QStringLiteral("Logo"));
    logo->SetBand(Header);
    // Each page header shows a picture of its own.
    int made = 0;
    Header->BeforePrint = [&](TrpBand*) {
        ++made;
        logo->SetPicture(TrpPicture::FromImage(QImage(made, 1, QImage::Format_RGB32)));
    };
    QStringList first;
    for (const TPageCopy& page : Run(*report)) first << page.Images;
    EXPECT_EQ(first, QStringList({"Logo1", "Logo2", "Logo3", "Logo4"}));
    // Pages made again from the cache name their pictures as they did the first time.
    QStringList again;
    for (int page : {2, 4, 1}) again << Run(*report, Single(page)).at(0).Images;
    EXPECT_EQ(made, 7);
    EXPECT_EQ(again, QStringList({"Logo2", "Logo4", "Logo1"}));
}

TEST_F(Engine, PageRequestsEndAndDrawWhatTheyAskFor) {
    TRows rows(Numbered("Row", 60));
    auto report = NewReport(rows);
    TrpPageRequest list;
    list.PageSetting = psPageList;
    list.PageList = QStringList({"1", "9"});
    TrpPageRequest range;
    range.PageSetting = psPageRange;
    TrpPageRequest last;
    last.PageSetting = psLastPage;
    TrpPageRequest garbage;
    garbage.PageSetting = psPageList;
    garbage.PageList = QStringList({"x", "-3", "0"});
    struct TCase {
        const char* Name;
        TrpPageRequest Request;
        TrpPassSettingType Pass;
        std::vector<int> Drawn;
    };
    const TCase cases[] = {
        {"list 1,9", list, psOnePass, {1}},
        {"list 1,9 two passes", list, psTwoPass, {1}},
        {"range", range, psOnePass, {}},
        {"last page", last, psTwoPass, {3}},
        {"beyond the last", Single(7), psTwoPass, {3}},
        {"far beyond, one pass", Single(1000000000), psOnePass, {3}},
        {"below the first", Single(-5), psTwoPass, {1}},
        {"list without a page", garbage, psTwoPass, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        report->SetPassSetting(c.Pass);
        report->Reset();
        TPageRecorder device;
        const std::vector<TPageCopy> pages = Run(*report, c.Request, &device);
        std::vector<int> drawn;
        for (const TPageCopy& page : pages)
            drawn.push_back(page.AbsolutePageNo);
        EXPECT_EQ(drawn, c.Drawn);
        // The run ended: every page of the report was made.
        EXPECT_EQ(report->AbsolutePageCount(), 3);
    }
}

// ---- No data

TEST_F(Engine, NoDataMakesNoPageAndTellsOnce) {
    TRows rows({});
    auto report = NewReport(rows);
    for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(pass);
        report->SetPassSetting(pass);
        int told = 0;
        report->OnNoData = [&](TrpCustomReport*, TrpForm*, bool&, TrpDrawCommand*, bool&) { ++told; };
        TPageRecorder device;
        EXPECT_TRUE(Run(*report, TrpPageRequest(), &device).empty());
        EXPECT_TRUE(device.Receipts.empty());
        EXPECT_EQ(told, 1);
    }
}

TEST_F(Engine, NoDataMessageStandsCentredInThePrintableWidth) {
    TRows rows({});
    auto report = NewReport(rows);
    report->SetNoDataBehaviors(NoData(ndBlankReport) | NoData(ndMessageOnPage));
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<TText> message = pages[0].Starting("No Data Found");
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0].Left, 90448);
    EXPECT_EQ(message[0].Width, 29104);
    EXPECT_EQ(message[0].Height, 4763);
    // Half way down the space the page used, to the bottom of its footer.
    EXPECT_EQ(message[0].Top, (290650 - 4763) / 2);

    // A handler that keeps the message off the page.
    report->OnNoData = [](TrpCustomReport*, TrpForm*, bool&, TrpDrawCommand* message, bool& add) {
        EXPECT_NE(message, nullptr);
        add = false;
    };
    report->Reset();
    const std::vector<TPageCopy> without = Run(*report);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_TRUE(without[0].Starting("No Data Found").empty());
}

// ---- Faults

TEST_F(Engine, ABandHigherThanThePageStopsTheReport) {
    TRows rows(Numbered("Row", 5));
    auto report = NewReport(rows);
    ASSERT_TRUE(Detail->SetmmHeight(270000));
    TPageRecorder device;
    try {
        Run(*report, TrpPageRequest(), &device);
        FAIL() << "no error";
    } catch (const EPrintError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot generate report.\r\n\r\nBand height cannot exceed page height."));
    }
    int pagesMade = 0;
    for (const auto& [page, calculation] : device.Receipts)
        pagesMade = std::max(pagesMade, page);
    EXPECT_LE(pagesMade, 2);
    EXPECT_FALSE(report->GetEngine()->Printing);
    EXPECT_FALSE(report->Printing);

    // With a band that fits the report prints again.
    ASSERT_TRUE(Detail->SetmmHeight(10000));
    EXPECT_EQ(Run(*report).size(), 1u);
}

TEST_F(Engine, LookupPipelinesOpenAndPipelinesThatCannotStopTheReport) {
    TRows rows(Numbered("Row", 3));
    TRows lookup({"Note"});
    lookup.Pipeline.SetName(QStringLiteral("Notes"));
    auto report = NewReport(rows);
    Field(Detail, lookup, QStringLiteral("NAME"), 5000);
    std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Starting("Note").size(), 3u);
    EXPECT_TRUE(lookup.Pipeline.Active());
    EXPECT_EQ(report->GetEngine()->LookupPipelines(), std::vector<TrpDataPipeline*>{&lookup.Pipeline});

    // A pipeline that does not open ends the report with the engine's text.
    lookup.Pipeline.Close();
    lookup.Pipeline.OnGetActive = [] { return false; };
    report->Reset();
    try {
        Run(*report);
        FAIL() << "no error";
    } catch (const EPrintError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot generate report.\r\n\r\nCould not open DataSet.: Notes"));
    }
    EXPECT_FALSE(report->GetEngine()->Printing);
}

TEST_F(Engine, AnotherPaperBetweenTwoRequestsMakesThePagesAnew) {
    TRows rows(Numbered("Row", 60));
    auto report = NewReport(rows);
    report->SetPassSetting(psTwoPass);
    ASSERT_EQ(Run(*report).size(), 3u);
    // The set-up changes without telling the report: the page request finds it out.
    report->PrinterSetup().ChangeSignalsEnabled = false;
    report->PrinterSetup().SetPrinterName(QStringLiteral("Office"));
    report->PrinterSetup().SetPaperName(QStringLiteral("A3"));
    report->PrinterSetup().ChangeSignalsEnabled = true;
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Starting("Row").size(), 37u);
    EXPECT_EQ(pages[0].Starting("Footer").front().Top, 420000 - 6350 - 10000);
    EXPECT_EQ(pages[1].AbsolutePageCount, 2);
}

TEST_F(Engine, GroupPagesCountWithinTheGroupAcrossPages) {
    QStringList names = Numbered("A", 40) + Numbered("B", 5);
    TRows rows(names, FirstLetters(names));
    auto report = NewReport(rows);
    report->SetPassSetting(psTwoPass);
    TrpGroup* group = AddGroup(*report, rows, QStringLiteral("GROUP"));
    group->SetNewPage(true);
    group->ResetPageNo = true;
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 3u);
    const std::pair<int, int> numbers[] = {{1, 2}, {2, 2}, {1, 1}};
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(pages[p].PageNo, numbers[p].first) << p;
        EXPECT_EQ(pages[p].PageCount, numbers[p].second) << p;
    }
}

TEST_F(Engine, GroupsBreakingTogetherBreakThePageOnce) {
    // Both groups start pages; at the third row both break.
    TRows rows({"A1", "A2", "B1"}, {"A", "A", "B"}, {"x", "y", "z"});
    auto report = NewReport(rows);
    AddGroup(*report, rows, QStringLiteral("GROUP"))->SetNewPage(true);
    AddGroup(*report, rows, QStringLiteral("SUB"))->SetNewPage(true);
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(Body(pages[0]), QStringList({"Head", "A", "Head", "x", "A1", "Foot", "x"}));
    // The outer group's header reprints on its continuation page.
    EXPECT_EQ(Body(pages[1]), QStringList({"Head", "A", "Head", "y", "A2", "Foot", "y", "Foot", "A"}));
    EXPECT_EQ(Body(pages[2]), QStringList({"Head", "B", "Head", "z", "B1", "Foot", "z", "Foot", "B"}));
}

TEST_F(Engine, AFooterWithoutRoomGoesOnBehindItsGroupsHeader) {
    // Page header 2 units, group header 1 and 24 rows fill the page: the footer moves on.
    QStringList names = Numbered("A", 24) + Numbered("B", 1);
    TRows rows(names, FirstLetters(names));
    auto report = NewReport(rows);
    AddGroup(*report, rows, QStringLiteral("GROUP"));
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Body(pages[0]).last(), QStringLiteral("A24"));
    EXPECT_EQ(Body(pages[1]), QStringList({"Head", "A", "Foot", "A", "Head", "B", "B1", "Foot", "B"}));
}

// ---- The report

TEST_F(Engine, BandedReportCreatesOnlyMissingBands) {
    TrpReport report(*Printers, &Form);
    TrpBand* detail = report.GetDetailBand();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(report.CreateBand(btDetail), nullptr);
    EXPECT_EQ(report.GetDetailBand(), detail);
    EXPECT_EQ(report.CreateBand(btGroupHeader, 0), nullptr); // no such group
    EXPECT_EQ(report.CreateBand(BandTypeCount), nullptr);

    TrpReport grouped(*Printers, &Form);
    for (int i = 0; i < 2; ++i)
        (new TrpGroup(&Form))->SetReport(&grouped);
    grouped.EnsureBands();
    QStringList classes;
    for (int i = 0; i < grouped.BandCount(); ++i)
        classes << grouped.Bands(i)->ClassName();
    EXPECT_EQ(classes,
              QStringList({"TrpHeaderBand", "TrpGroupHeaderBand", "TrpGroupHeaderBand", "TrpDetailBand",
                           "TrpGroupFooterBand", "TrpGroupFooterBand", "TrpFooterBand"}));
    EXPECT_NE(grouped.GetGroupHeaderBand(1), nullptr);
    EXPECT_NE(grouped.GetGroupFooterBand(1), nullptr);
}

TEST_F(Engine, ReportDescriptionAndCachePagesSetting) {
    TRows rows(Numbered("Row", 3));
    TrpReport report(*Printers, &Form);
    EXPECT_EQ(report.GetDescription(), QStringLiteral(": No Data Pipeline Assigned"));
    report.SetDataPipeline(&rows.Pipeline);
    EXPECT_EQ(report.GetDescription(), QStringLiteral(": Rows"));

    report.Printing = true;
    report.SetCachePages(true);
    EXPECT_FALSE(report.CachePages());
    report.Printing = false;
    report.SetModified(false);
    report.SetCachePages(true);
    EXPECT_TRUE(report.CachePages());
    EXPECT_TRUE(report.Modified());

    // Another report takes the setting over with the bands.
    TrpReport copy(*Printers, &Form);
    copy.TakeOver(&report);
    EXPECT_TRUE(copy.CachePages());
    EXPECT_EQ(copy.DataPipeline(), &rows.Pipeline);
}

TEST_F(Engine, TheDumpDeviceTakesThePages) {
    TRows rows(Numbered("Row", 60));
    auto report = NewReport(rows);
    report->SetPassSetting(psTwoPass);
    TrpDumpDevice device;
    device.SetPublisher(&report->Publisher());
    device.RequestPages();
    device.SetPublisher(nullptr);
    const QString text = device.Text();
    EXPECT_EQ(text.count(
                  QRegularExpression(QStringLiteral("^page \\d of 3 "), QRegularExpression::MultilineOption)),
              3);
    EXPECT_EQ(text.count(QStringLiteral("\"Row")), 60);
    EXPECT_TRUE(text.contains(QStringLiteral("\"Row60\"")));
}

TEST_F(Engine, ACancelFromTheMessageLoopStopsTheRun) {
    TRows rows(Numbered("Row", 200));
    auto report = NewReport(rows);
    int calls = 0;
    report->ProcessMessagesHook = [&] {
        ++calls;
        report->ProcessMessages(); // not entered again
        // Part way down page 2.
        if (report->ReportBandCount() >= 30) report->Cancel();
    };
    TPageRecorder device;
    Run(*report, TrpPageRequest(), &device);
    EXPECT_GT(calls, 0);
    int last = 0;
    for (const auto& [page, calculation] : device.Receipts)
        last = std::max(last, page);
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(report->GetEngine()->Printing);
}

// A no-data dialog that counts how often it was shown.
class TCountingNoDataDialog : public TrpCustomNoDataDialog {
public:
    int ShowModal() override {
        ++Shown;
        return rpModalOk;
    }
    static inline int Shown = 0;
};

TEST_F(Engine, NoDataDialogIsTheRegisteredForm) {
    RegisterFormClass(TrpFormKind::NoDataDialog, [] { return std::make_unique<TCountingNoDataDialog>(); });
    TRows rows({});
    auto report = NewReport(rows);
    report->SetNoDataBehaviors(NoData(ndBlankPage) | NoData(ndMessageDialog));
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        TCountingNoDataDialog::Shown = 0;
        TrpForm* given = nullptr;
        report->OnNoData = [&](TrpCustomReport*, TrpForm* dialog, bool& showDialog, TrpDrawCommand*, bool&) {
            given = dialog;
            if (!show) showDialog = false;
        };
        report->Reset();
        EXPECT_TRUE(Run(*report).empty());
        EXPECT_NE(given, nullptr);
        EXPECT_EQ(TCountingNoDataDialog::Shown, show ? 1 : 0);
    }
    UnregisterFormClass(TrpFormKind::NoDataDialog);
}

} // namespace

// ---- Group bands through the engine

namespace {

// The rows' numbers ("Row7" gives 7) and the other texts of a page, in page order.
QStringList Summary(const TPageCopy& page) {
    QStringList items;
    for (const TText& text : page.Texts)
        items << (text.Text.startsWith(QLatin1String("Row")) ? text.Text.mid(3) : text.Text);
    return items;
}

// The group keys of 60 rows: A (5 rows), B (45 rows, longer than a page), C (10 rows).
QStringList ThreeGroups() {
    QStringList keys;
    for (int i = 0; i < 60; ++i)
        keys << (i < 5 ? "A" : i < 50 ? "B" : "C");
    return keys;
}

QStringList Range(int from, int to) {
    QStringList numbers;
    for (int i = from; i <= to; ++i)
        numbers << QString::number(i);
    return numbers;
}

TEST_F(Engine, KeepTogetherPagesComeOutAlikeInOneAndTwoPasses) {
    TRows rows(Numbered("Row", 60), ThreeGroups());
    auto report = NewReport(rows);
    TrpGroup* group = AddGroup(*report, rows, "GROUP");
    group->SetReprintOnSubsequentPage(false);
    group->SetKeepTogether(true);
    const QStringList expected[] = {
        QStringList{"Header", "Head", "A"} + Range(1, 5) + QStringList{"Foot", "A", "Footer"},
        QStringList{"Header", "Head", "B"} + Range(6, 29) + QStringList{"Footer"},
        QStringList{"Header"} + Range(30, 50) + QStringList{"Foot", "B", "Footer"},
        QStringList{"Header", "Head", "C"} + Range(51, 60) + QStringList{"Foot", "C", "Footer"},
    };
    for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(pass);
        report->SetPassSetting(pass);
        const std::vector<TPageCopy> pages = Run(*report);
        ASSERT_EQ(pages.size(), 4u);
        for (size_t p = 0; p < 4; ++p)
            EXPECT_EQ(Summary(pages[p]), expected[p]) << "page " << p + 1;
    }
}

TEST_F(Engine, GroupHeaderRepeatsOnContinuationPagesAndPageStyleKeepsToItsRange) {
    TRows rows(Numbered("Row", 60), ThreeGroups());
    auto report = NewReport(rows);
    TrpGroup* group = AddGroup(*report, rows, "GROUP");
    group->SetReprintOnSubsequentPage(true);
    auto* style = static_cast<TrpPageStyle*>(report->CreateBand(btPageStyle));
    style->SetmmHeight(5000);
    Label(style, QStringLiteral("Style"));
    style->SetStartPage(2);
    style->SetEndPage(3);
    style->SetPageSetting(psPageRange);
    report->SetPassSetting(psTwoPass);
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 3u);
    // The page style is drawn first, from the top margin, without moving the body.
    EXPECT_EQ(pages[0].Starting("Style").size(), 0u);
    for (size_t p = 1; p < 3; ++p) {
        ASSERT_FALSE(pages[p].Texts.empty());
        EXPECT_EQ(pages[p].Texts.front().Text, QStringLiteral("Style"));
        EXPECT_EQ(pages[p].Texts.front().Top, 6350);
        EXPECT_EQ(pages[p].Starting("Header").front().Top, 6350);
    }
    // Run B continues on pages 2 and 3 under its header again.
    EXPECT_EQ(Summary(pages[1]).mid(1, 4), (QStringList{"Header", "Head", "B", "23"}));
    EXPECT_EQ(Summary(pages[2]).mid(1, 4), (QStringList{"Header", "Head", "B", "47"}));
}

} // namespace

// A group whose footer band is gone gets one when pages are asked for, as a print job makes it:
// the report ends after both groups instead of repeating the first break for ever.
TEST_F(Engine, AGroupWithoutFooterBandStillEndsItsGroups) {
    TRows rows(Numbered("Row", 6), {"A", "A", "A", "B", "B", "B"});
    auto report = NewReport(rows);
    TrpGroup* group = AddGroup(*report, rows, QStringLiteral("GROUP"));
    delete report->GetBand(btGroupFooter, report->IndexOfGroup(group));
    ASSERT_EQ(report->GetBand(btGroupFooter, report->IndexOfGroup(group)), nullptr);
    const std::vector<TPageCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 1u);
    const QStringList lines = pages[0].Lines();
    EXPECT_EQ(lines.filter(QStringLiteral("Row")).size(), 6);
    EXPECT_EQ(lines.count(QStringLiteral("Head")), 2);
}
