// The outline a report builds while it makes its pages: report, group and page nodes, the copy
// that every page carries, and what pages made again leave alone.

#include "ReportOutline.h"
#include "ReportRunKit.h"

#include "Memo.h"
#include "OutlineKit.h"
#include "ParamList.h"
#include "ReportErrors.h"
#include "SubReport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using outline_kit::Text;

class ReportOutline : public TReportRun {
protected:
    static std::vector<TOutlineCopy> Run(TrpReport& report, const TrpPageRequest& request = TrpPageRequest()) {
        TOutlineRecorder device;
        TReportRun::Run(report, device, request);
        return device.Pages;
    }
    // A one-pass report over the rows whose outline names groups only (no page nodes).
    std::unique_ptr<TrpReport> NewGroupsOnlyReport(TRows& rows) {
        auto report = NewReport(rows);
        report->SetPassSetting(psOnePass);
        report->OutlineSettings().SetCreatePageNodes(false);
        return report;
    }
    // The page a text of the report's dump prints on, its first time from the place given on; 0
    // when it is not there.
    static int PageOf(const QString& dump, const QString& text, qsizetype from = 0) {
        const qsizetype at = dump.indexOf(text, from);
        return at < 0 ? 0 : int(dump.left(at).count(QStringLiteral("page ")));
    }
    // The group footer grows with a memo of 150 lines, "L0" to "L149": over about three pages.
    void AddFooterMemo(TrpBand& footer) {
        footer.SetPrintHeight(phDynamic);
        auto* memo = new TrpMemo(&Form);
        memo->SetBounds(60000, 5000, 100000, 4000);
        memo->SetBand(&footer);
        memo->SetStretch(true);
        QStringList lines;
        for (int i = 0; i < 150; ++i) lines << QStringLiteral("L%1").arg(i);
        memo->SetLines(lines);
    }
    // A child subreport in the report's detail band over the rows, in groups of their key: a
    // 10 mm header that prints the key, a detail of 10 mm that prints the name, a footer of the
    // height given.
    TrpSubReport* AddGroupedSubreport(TrpReport& report, TRows& rows, int footerHeight) {
        auto* sub = new TrpSubReport(&Form);
        sub->SetBounds(0, 5000, 150000, 5000);
        sub->SetBand(report.GetDetailBand());
        sub->SetPrintBehavior(pbChild);
        sub->SetDataPipeline(&rows.Pipeline);
        TrpBandedReport& child = *sub->Report();
        child.SetDataPipeline(&rows.Pipeline);
        TrpBand* detail = child.GetDetailBand();
        detail->SetmmHeight(10000);
        AddField(*detail, rows, QStringLiteral("NAME"), 10000);
        auto* group = new TrpGroup(&Form);
        group->SetReport(&child);
        group->SetDataPipeline(&rows.Pipeline);
        group->SetBreakName(QStringLiteral("GROUP"));
        TrpBand* header = child.CreateBand(btGroupHeader, 0);
        header->SetmmHeight(10000);
        AddField(*header, rows, QStringLiteral("GROUP"));
        child.CreateBand(btGroupFooter, 0)->SetmmHeight(footerHeight);
        return sub;
    }
};

TEST_F(ReportOutline, ReportNodeWithAPageNodeAPage) {
    QStringList names, groups;
    AddRows(names, groups, QStringLiteral("Row"), 60);
    TRows rows(names, groups);
    auto report = NewReport(rows);
    const QString whole = QStringLiteral("R:@-1|.r:Main@1|..p:Page 1@1|..p:Page 2@2|..p:Page 3@3");
    // One pass: each page carries the tree as far as it stands, complete with the last band.
    report->SetPassSetting(psOnePass);
    std::vector<TOutlineCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].Tree, QStringLiteral("R:@-1|.r:Main@1|..p:Page 1@1"));
    EXPECT_EQ(pages[1].Tree, QStringLiteral("R:@-1|.r:Main@1|..p:Page 1@1|..p:Page 2@2"));
    EXPECT_EQ(pages[2].Tree, whole);
    EXPECT_FALSE(pages[1].Completed);
    EXPECT_TRUE(pages[2].Completed);
    // Two passes: the pages drawn in the second carry the whole tree, made once.
    report->SetPassSetting(psTwoPass);
    report->Reset();
    pages = Run(*report);
    ASSERT_EQ(pages.size(), 3u);
    for (const TOutlineCopy& page : pages) {
        EXPECT_EQ(page.Commands, 1) << page.Page;
        EXPECT_EQ(page.Tree, whole) << page.Page;
        EXPECT_TRUE(page.Completed) << page.Page;
    }
    // A page asked for again is made again from the cache and adds nothing.
    pages = Run(*report, [] {
        TrpPageRequest request;
        request.PageSetting = psSinglePage;
        request.PageRequested = 2;
        return request;
    }());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Tree, whole);
    EXPECT_EQ(Text(report->Outline().RootNode()), whole);
}

// Pages kept in the publisher's cache, their outlines first read after the whole report was
// made: each still shows the tree as it stood when it ended, as a device reading each page as it
// comes sees it.
TEST_F(ReportOutline, CachedPagesReadLaterShowTheTreeOfTheirEnd) {
    QStringList names, groups;
    AddRows(names, groups, QStringLiteral("A"), 3);
    AddRows(names, groups, QStringLiteral("B"), 30);
    AddRows(names, groups, QStringLiteral("C"), 30);
    TRows rows(names, groups);
    const auto grouped = [&] {
        auto report = NewReport(rows);
        report->SetPassSetting(psOnePass);
        AddGroup(*report, rows, 10000);
        return report;
    };
    auto seen = grouped();
    const std::vector<TOutlineCopy> pages = Run(*seen);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].Tree, QStringLiteral("R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|..g:B@1|...p:Page 1@1"));
    EXPECT_NE(pages[1].Tree, pages[2].Tree);

    auto cached = grouped();
    cached->Publisher().SetCachePages(true);
    TrpDevice unread;
    TReportRun::Run(*cached, unread);
    ASSERT_EQ(cached->Publisher().GetCachedPageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto* command = dynamic_cast<const TrpOutlineDrawCommand*>(
            cached->Publisher().GetCachedPage(i)->GetOutlineDrawCommand());
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(Text(command->RootNode()), pages[size_t(i)].Tree);
    }
}

TEST_F(ReportOutline, GroupNodesAtEachBreak) {
    struct Case {
        const char* what;
        int headerHeight;
        bool pageNodes;
        const char* tree;
    };
    // A: 3 rows, B: 30 rows (over pages 1 and 2), C: 2 rows.
    const Case cases[] = {
        {"headers", 10000, true,
         "R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|..g:B@1|...p:Page 1@1|...p:Page 2@2|..g:C@2|...p:Page 2@2"},
        {"headers of height 0: nodes at the first detail", 0, true,
         "R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|..g:B@1|...p:Page 1@1|...p:Page 2@2|..g:C@2|...p:Page 2@2"},
        {"no page nodes", 10000, false, "R:@-1|.r:Main@1|..g:A@1|..g:B@1|..g:C@2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList names, groups;
        AddRows(names, groups, QStringLiteral("A"), 3);
        AddRows(names, groups, QStringLiteral("B"), 30);
        AddRows(names, groups, QStringLiteral("C"), 2);
        TRows rows(names, groups);
        auto report = NewReport(rows);
        report->SetPassSetting(psTwoPass);
        AddGroup(*report, rows, c.headerHeight);
        report->OutlineSettings().SetCreatePageNodes(c.pageNodes);
        const std::vector<TOutlineCopy> pages = Run(*report);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[1].Tree, QString::fromUtf8(c.tree));
    }
}

// A kept-together group that does not fit where it starts moves on whole; its node names the
// page it then starts on. In one column that is the next page (the node opened for the first try
// is dropped at the page's end); in columns it is the next column of the same page, where the
// group prints before going on to the next page.
TEST_F(ReportOutline, KeptTogetherGroupNamesThePageItStartsOn) {
    struct Case {
        const char* what;
        int columns;
        int headerHeight;
        const char* groupB;
    };
    // A: 20 rows, B: 60 rows, too many for what A leaves of the first column or page.
    const Case cases[] = {
        {"one column: B moves to page 2", 1, 10000, "..g:B@2"},
        {"three columns: B moves to column 2 of page 1", 3, 10000, "..g:B@1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList names, groups;
        AddRows(names, groups, QStringLiteral("A"), 20);
        AddRows(names, groups, QStringLiteral("B"), 60);
        TRows rows(names, groups);
        auto report = NewGroupsOnlyReport(rows);
        if (c.columns > 1) {
            report->SetUnits(utMillimeters);
            report->SetColumns(c.columns);
            report->SetColumnWidth(60);
        }
        AddGroup(*report, rows, c.headerHeight)->SetKeepTogether(true);
        const std::vector<TOutlineCopy> pages = Run(*report);
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.back().Tree, QStringLiteral("R:@-1|.r:Main@1|..g:A@1|") + QString::fromUtf8(c.groupB));
        // The rows of B start where its node says.
        const int pageOfB1 = PageOf(DumpReport(*report), QStringLiteral("\"B1\""));
        ASSERT_GT(pageOfB1, 0);
        EXPECT_EQ(QStringLiteral("..g:B@") + QString::number(pageOfB1), QString::fromUtf8(c.groupB));
    }
}

// A child subreport kept together that does not fit below what its page holds moves on whole to
// the next page, and starts its run again there. The nodes its groups made for the try on the
// first page go with it; those of its run for the row before, which printed there, stay.
TEST_F(ReportOutline, GroupsOfASubreportMovedOnWholeNameThePageTheyPrintOn) {
    QStringList mainNames, mainGroups;
    AddRows(mainNames, mainGroups, QStringLiteral("M"), 2);
    TRows mainRows(mainNames, mainGroups);
    // Each run: X and Y of 8 rows, a header and a footer each: 200 mm, one run a page.
    QStringList names, groups;
    AddRows(names, groups, QStringLiteral("X"), 8);
    AddRows(names, groups, QStringLiteral("Y"), 8);
    TRows rows(names, groups);
    auto report = NewGroupsOnlyReport(mainRows);
    AddGroupedSubreport(*report, rows, 10000)->SetKeepTogether(true);

    const std::vector<TOutlineCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages.back().Tree.toStdString(), "R:@-1|.r:Main@1|..g:X@1|..g:Y@1|..g:X@2|..g:Y@2");
    // The second run's first rows print on page 2.
    const QString dump = DumpReport(*report);
    EXPECT_EQ(PageOf(dump, QStringLiteral("\"X1\""), dump.indexOf(QStringLiteral("\"M2\""))), 2);
}

// A group footer of a child subreport whose rows hold subreports of their own, that does not fit
// below its group's last rows and whose memo then runs on over the next pages, prints there under
// its group's header printed again. That header starts no group: it makes no node (it made one
// named after the next group, whose record was already read, beside that group's own).
TEST_F(ReportOutline, HeaderAboveAFooterGoingOnMakesNoNode) {
    QStringList mainNames, mainGroups;
    AddRows(mainNames, mainGroups, QStringLiteral("M"), 1);
    TRows mainRows(mainNames, mainGroups);
    QStringList names, groups;
    // A's rows fill page 1: its footer starts on page 2.
    AddRows(names, groups, QStringLiteral("A"), 23);
    AddRows(names, groups, QStringLiteral("B"), 2);
    TRows rows(names, groups);
    auto report = NewGroupsOnlyReport(mainRows);
    TrpSubReport* sub = AddGroupedSubreport(*report, rows, 10000);
    // Each of its rows holds a child subreport of one row.
    QStringList innerNames, innerGroups;
    AddRows(innerNames, innerGroups, QStringLiteral("I"), 1);
    TRows innerRows(innerNames, innerGroups);
    auto* inner = new TrpSubReport(&Form);
    inner->SetBounds(20000, 5000, 100000, 5000);
    inner->SetBand(sub->Report()->GetDetailBand());
    inner->SetPrintBehavior(pbChild);
    inner->SetDataPipeline(&innerRows.Pipeline);
    inner->Report()->SetDataPipeline(&innerRows.Pipeline);
    inner->Report()->GetDetailBand()->SetmmHeight(5000);
    AddField(*inner->Report()->GetDetailBand(), innerRows, QStringLiteral("NAME"), 20000);
    AddFooterMemo(*sub->Report()->Groups(0)->FooterBand());

    const std::vector<TOutlineCopy> pages = Run(*report);
    ASSERT_GE(pages.size(), 3u);
    // B starts where its node says.
    const int pageOfB1 = PageOf(DumpReport(*report), QStringLiteral("\"B1\""));
    ASSERT_GT(pageOfB1, 1);
    EXPECT_EQ(pages.back().Tree.toStdString(),
              "R:@-1|.r:Main@1|..g:A@1|..g:B@" + std::to_string(pageOfB1));
}

// A group footer that finds no room below its group's last rows goes to the next page, and its
// memo runs on over the pages after it: those pages are the group's, listed under its node. The
// footer's generation on the full page, which printed nothing, closed the node there, and the
// pages of the footer were listed under the report.
TEST_F(ReportOutline, PagesOfAFooterMovedOnAreItsGroups) {
    struct Case {
        const char* what;
        bool inSubreport;
        int rowsOfA; // as many as fill page 1
    };
    const Case cases[] = {
        {"group of the report", false, 24},
        {"group of a child subreport", true, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList mainNames, mainGroups;
        AddRows(mainNames, mainGroups, QStringLiteral("M"), 1);
        TRows mainRows(mainNames, mainGroups);
        QStringList names, groups;
        AddRows(names, groups, QStringLiteral("A"), c.rowsOfA);
        AddRows(names, groups, QStringLiteral("B"), 2);
        TRows rows(names, groups);
        std::unique_ptr<TrpReport> report;
        if (c.inSubreport) {
            report = NewReport(mainRows);
            AddFooterMemo(*AddGroupedSubreport(*report, rows, 10000)->Report()->Groups(0)->FooterBand());
        } else {
            report = NewReport(rows);
            AddFooterMemo(*AddGroup(*report, rows, 10000)->FooterBand());
        }
        report->SetPassSetting(psOnePass);
        const std::vector<TOutlineCopy> pages = Run(*report);
        const QString dump = DumpReport(*report);
        // The report as meant: A's rows fill page 1, its footer starts on page 2 and ends on a
        // later page, where B starts; B's footer runs on to the last page.
        const QString lastOfA = QStringLiteral("\"A%1\"").arg(c.rowsOfA);
        ASSERT_EQ(PageOf(dump, lastOfA), 1);
        ASSERT_EQ(PageOf(dump, QStringLiteral("\"L0")), 2);
        const int footerEnd = PageOf(dump, QStringLiteral("L149\""));
        ASSERT_GT(footerEnd, 2);
        ASSERT_EQ(PageOf(dump, QStringLiteral("\"B1\"")), footerEnd);

        QString expected = QStringLiteral("R:@-1|.r:Main@1|..g:A@1");
        for (int page = 1; page <= footerEnd; ++page)
            expected += QStringLiteral("|...p:Page %1@%1").arg(page);
        expected += QStringLiteral("|..g:B@%1").arg(footerEnd);
        for (int page = footerEnd; page <= int(pages.size()); ++page)
            expected += QStringLiteral("|...p:Page %1@%1").arg(page);
        EXPECT_EQ(pages.back().Tree.toStdString(), expected.toStdString());
    }
}

TEST_F(ReportOutline, RefusedNodesLeaveTheirPagesToTheirParent) {
    QStringList names, groups;
    AddRows(names, groups, QStringLiteral("A"), 3);
    AddRows(names, groups, QStringLiteral("B"), 30);
    TRows rows(names, groups);
    auto report = NewReport(rows);
    report->SetPassSetting(psTwoPass);
    AddGroup(*report, rows, 10000);
    // Group B's node is refused through event 88; the handler sees every node.
    QStringList offered;
    TrpCommunicator listener;
    listener.AcceptEvent(TrpReport::evOutlineNodeCreate);
    listener.OnEventNotify = [](TrpCommunicator*, int, TrpParamList* params) {
        auto* node = params->Object<TrpOutlineNode>(QStringLiteral("Node"));
        if (node && node->Caption == QLatin1String("B")) params->SetValue(QStringLiteral("Accept"), false);
    };
    report->AddEventNotify(&listener);
    report->OnOutlineNodeCreate = [&offered](TrpReport*, TrpOutlineNode* node, bool& accept) {
        offered << node->Caption + (accept ? QString() : QStringLiteral("-"));
    };
    const std::vector<TOutlineCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].Tree, QStringLiteral("R:@-1|.r:Main@1|..g:A@1|...p:Page 1@1|..p:Page 1@1|..p:Page 2@2"));
    EXPECT_EQ(offered, QStringList({"Main", "A", "B-", "Page 1", "Page 1", "Page 2"}));
}

TEST_F(ReportOutline, DisabledOutlineAddsNoCommand) {
    QStringList names, groups;
    AddRows(names, groups, QStringLiteral("Row"), 30);
    TRows rows(names, groups);
    auto report = NewReport(rows);
    report->OutlineSettings().SetEnabled(false);
    const std::vector<TOutlineCopy> pages = Run(*report);
    ASSERT_EQ(pages.size(), 2u);
    for (const TOutlineCopy& page : pages)
        EXPECT_EQ(page.Commands, 0);
    EXPECT_FALSE(report->HasOutline());
}

TEST_F(ReportOutline, Settings) {
    TrpOutlineReportSettings settings;
    settings.SetEnabled(false);
    EXPECT_FALSE(settings.Visible());
    settings.SetVisible(true);
    EXPECT_FALSE(settings.Visible()); // not while disabled
    settings.SetEnabled(true);
    settings.SetVisible(true);
    EXPECT_TRUE(settings.Visible());

    QStringList names, groups;
    TRows rows(names, groups);
    auto report = NewReport(rows);
    report->SetModified(false);
    TrpOutlineReportSettings other;
    other.SetCreatePageNodes(false);
    other.SetEnabled(false);
    other.CreateNode = false;
    report->SetOutlineSettings(other);
    EXPECT_FALSE(report->OutlineSettings().CreatePageNodes());
    EXPECT_FALSE(report->OutlineSettings().Enabled());
    EXPECT_FALSE(report->OutlineSettings().CreateNode);
    EXPECT_TRUE(report->Modified()); // the report is told
    report->OutlineSettings().SetEnabled(true);
    report->OutlineSettings().SetVisible(false);
    report->SetOutlineSettings(settings);
    EXPECT_FALSE(report->OutlineSettings().Visible()); // Visible is not copied

    TrpOutline orphan(nullptr);
    EXPECT_THROW(orphan.Initialize(), EOutlineError);
}

} // namespace
