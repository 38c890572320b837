// Subreports on real pages: a report over master rows whose detail band holds a subreport over
// detail rows; the pages go to the dump device and the tests read its lines (texts with their
// places in mm).

#include "DumpDevice.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "JITPipeline.h"
#include "Region.h"
#include "Report.h"
#include "ReportModelKit.h"
#include "ReportOutputKit.h"
#include "ReportRunKit.h"
#include "SubReport.h"
#include "TextComponents.h"

#include "DrawCommand.h"
#include "Engine.h"
#include "Page.h"
#include "UIServices.h"
#include "EngineTexts.h"
#include "Viewer.h"

#include <QDir>
#include <QFile>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

// Lists read as text in failure messages.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '"' << list.join(QStringLiteral("\", \"")).toStdString() << '"';
}

namespace {

// A text line of the dump: its text and its top in mm.
struct TLine {
    QString Text;
    double Top = 0;
};

// The pages of a dump, each as its text lines in order.
std::vector<std::vector<TLine>> Pages(const QString& dump) {
    static const QRegularExpression text(QStringLiteral(R"re(^\s+text [-\d.]+,([-\d.]+) \S+ "([^"]*)")re"));
    std::vector<std::vector<TLine>> pages;
    for (const QString& line : dump.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("page "))) pages.emplace_back();
        const QRegularExpressionMatch match = text.match(line);
        if (match.hasMatch() && !pages.empty()) pages.back().push_back({match.captured(2), match.captured(1).toDouble()});
    }
    return pages;
}

// The texts from the top of the page down (texts at the same height by their text).
// The numbers each page of a dump carries ("3/9": page 3 of 9).
QStringList PageNumbers(const QString& dump) {
    static const QRegularExpression page(QStringLiteral(R"re(^page (\d+) of (\d+))re"));
    static const QRegularExpression numbered(QStringLiteral(R"re(^\s+numbered (\d+) of (\d+))re"));
    QStringList numbers;
    for (const QString& line : dump.split(QLatin1Char('\n'))) {
        QRegularExpressionMatch match = page.match(line);
        if (!match.hasMatch()) match = numbered.match(line);
        if (!match.hasMatch()) continue;
        const QString number = match.captured(1) + QLatin1Char('/') + match.captured(2);
        if (line.startsWith(QStringLiteral("page ")))
            numbers << number;
        else if (!numbers.isEmpty())
            numbers.last() = number;
    }
    return numbers;
}

QStringList Texts(std::vector<TLine> page) {
    std::stable_sort(page.begin(), page.end(), [](const TLine& a, const TLine& b) {
        return a.Top < b.Top || (a.Top == b.Top && a.Text < b.Text);
    });
    QStringList texts;
    for (const TLine& line : page)
        texts << line.Text;
    return texts;
}

// Rows of one field "NAME" from a function of the row.
class TRowSource {
public:
    TRowSource(const QString& name, int count, std::function<QString(int)> value) : FValue(std::move(value)) {
        Pipeline.SetName(name);
        Pipeline.SetRecordCount(count);
        Pipeline.DefineField(QStringLiteral("NAME"), dtString, 20);
        Pipeline.OnGetFieldValue = [this](const QString&, TrpVariant& result) {
            result = FValue(Pipeline.CurrentIndex());
        };
    }
    TrpJITPipeline Pipeline;

private:
    std::function<QString(int)> FValue;
};

class SubReports : public ::testing::Test {
protected:
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }

    // Masters "M1".. and, under each, its details "M1-1".. (linked: the detail rows follow
    // the master's current row).
    void MakeMasterDetail(int masters, int details) {
        Masters = std::make_unique<TRowSource>(QStringLiteral("Masters"), masters,
                                               [](int row) { return QStringLiteral("M%1").arg(row + 1); });
        Details = std::make_unique<TRowSource>(QStringLiteral("Details"), details, [this](int row) {
            return QStringLiteral("M%1-%2").arg(Masters->Pipeline.CurrentIndex() + 1).arg(row + 1);
        });
    }

    // A report over the masters: its detail band (10 mm) holds the master's name and, below
    // it, a subreport whose detail band (5 mm) prints the detail's name.
    std::unique_ptr<TrpReport> NewReport(TrpPrintBehaviorType behavior = pbChild) {
        auto report = std::make_unique<TrpReport>(*Printers, &Form);
        report->SetDataPipeline(&Masters->Pipeline);
        MasterBand = report->GetDetailBand();
        MasterBand->SetmmHeight(10000);
        Field(MasterBand, Masters->Pipeline, 0);
        Sub = new TrpSubReport(&Form);
        Sub->SetBounds(0, 5000, 100000, 5000);
        Sub->SetBand(MasterBand);
        Sub->SetPrintBehavior(behavior);
        Sub->SetDataPipeline(&Details->Pipeline);
        TrpBand* childDetail = Sub->Report()->GetDetailBand();
        childDetail->SetmmHeight(5000);
        Field(childDetail, Details->Pipeline, 0);
        return report;
    }
    static TrpDBText* Field(TrpBand* band, TrpJITPipeline& pipeline, int top) {
        auto* text = new TrpDBText(band->Owner());
        text->SetAutoSize(false);
        text->SetBounds(0, top, 50000, 5000);
        text->SetBand(band);
        text->SetDataPipeline(&pipeline);
        text->SetDataField(QStringLiteral("NAME"));
        return text;
    }
    static TrpLabel* Label(TrpBand* band, const QString& caption, int top = 0) {
        auto* label = new TrpLabel(band->Owner());
        label->SetAutoSize(false);
        label->SetBounds(0, top, 30000, 5000);
        label->SetCaption(caption);
        label->SetBand(band);
        return label;
    }
    // The pages the dump device receives (all, or the one page asked for).
    static std::vector<std::vector<TLine>> Print(TrpReport& report, int singlePage = 0) {
        return Pages(Dump(report, singlePage));
    }
    static QString Dump(TrpReport& report, int singlePage = 0) { return DumpReport(report, singlePage); }

    TFixedMetricsMeasuring Measuring;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpOwner Form;
    TScriptedUIServices Services;
    std::unique_ptr<TRowSource> Masters, Details;
    TrpBand* MasterBand = nullptr;
    TrpSubReport* Sub = nullptr;
};

// ---- Child subreports

TEST_F(SubReports, AChildSubreportPrintsTheLinkedDetailsUnderEachMaster) {
    MakeMasterDetail(3, 2);
    auto report = NewReport();
    for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(pass);
        report->SetPassSetting(pass);
        const auto pages = Print(*report);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<TLine>& lines = pages[0];
        EXPECT_EQ(Texts(lines), QStringList({"M1", "M1-1", "M1-2", "M2", "M2-1", "M2-2", "M3", "M3-1", "M3-2"}));
        // Each detail under its master, 5 mm apart; the next master below the last detail.
        ASSERT_EQ(lines.size(), 9u);
        for (size_t m = 0; m < 3; ++m) {
            const double top = lines[m * 3].Top;
            EXPECT_DOUBLE_EQ(lines[m * 3 + 1].Top, top + 5);
            EXPECT_DOUBLE_EQ(lines[m * 3 + 2].Top, top + 10);
            if (m > 0) {
                EXPECT_DOUBLE_EQ(top, lines[m * 3 - 1].Top + 5);
            }
        }
        EXPECT_DOUBLE_EQ(lines[0].Top, 6.35);
    }
}

TEST_F(SubReports, DetailsThatDoNotFitContinueOnTheNextPage) {
    // 60 details of 5 mm under one master take a page and a half of the A4's 284.3 mm.
    MakeMasterDetail(2, 60);
    auto report = NewReport();
    report->SetPassSetting(psTwoPass);
    const auto pages = Print(*report);
    ASSERT_EQ(pages.size(), 3u);
    QStringList all;
    for (const auto& page : pages)
        all << Texts(page);
    QStringList expected;
    for (int m = 1; m <= 2; ++m) {
        expected << QStringLiteral("M%1").arg(m);
        for (int d = 1; d <= 60; ++d)
            expected << QStringLiteral("M%1-%2").arg(m).arg(d);
    }
    EXPECT_EQ(all, expected);
    // The continuation starts at the top margin of the next page.
    ASSERT_FALSE(pages[1].empty());
    EXPECT_DOUBLE_EQ(pages[1].front().Top, 6.35);
    // A page asked for again is made from the state the cache kept for the page before it.
    for (int page : {2, 1, 3}) {
        SCOPED_TRACE(page);
        const auto again = Print(*report, page);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(Texts(again[0]), Texts(pages[size_t(page - 1)]));
    }
    // Every page lies within the paper.
    for (const auto& page : pages)
        for (const TLine& line : page)
            EXPECT_LE(line.Top + 5, 297 - 6.35 + 0.001) << line.Text.toStdString();
}

TEST_F(SubReports, KeepTogetherMovesAChildRunThatDoesNotFitToTheNextPage) {
    // Each master takes 5 mm and its 30 details 150 mm: the second master's details do not
    // fit below it on the first page.
    MakeMasterDetail(2, 30);
    auto report = NewReport();
    struct TCase {
        bool KeepTogether;
        int DetailsOfM2OnPageOne;
    };
    for (const TCase& c : {TCase{false, 24}, TCase{true, 0}}) {
        SCOPED_TRACE(c.KeepTogether);
        Sub->SetKeepTogether(c.KeepTogether);
        report->Reset();
        const auto pages = Print(*report);
        ASSERT_EQ(pages.size(), 2u);
        const QStringList first = Texts(pages[0]);
        EXPECT_EQ(first.filter(QRegularExpression(QStringLiteral("^M2-"))).size(), c.DetailsOfM2OnPageOne);
        EXPECT_TRUE(first.contains(QStringLiteral("M2")));
        QStringList all = first + Texts(pages[1]);
        EXPECT_EQ(all.size(), 62);
        EXPECT_EQ(all.filter(QStringLiteral("M2-")).size(), 30);
        EXPECT_EQ(Texts(pages[1]).last(), QStringLiteral("M2-30"));
    }
}

// ---- Drill-down

TEST_F(SubReports, AnUnexpandedDrillDownPrintsNothingAndAClickExpandsIt) {
    for (TrpPassSettingType pass : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(pass);
        MakeMasterDetail(3, 2);
        auto report = NewReport();
        report->SetPassSetting(pass);
        TrpLabel* more = Label(MasterBand, QStringLiteral("More"));
        more->SetmmLeft(60000);
        Sub->SetDrillDownComponent(more);
        auto pages = Print(*report);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(Texts(pages[0]), QStringList({"M1", "More", "M2", "More", "M3", "More"}));

        // The drill-down texts of the page carry the key of their master's run; clicking the
        // second (on a copy of the page, as the preview shows it) expands the second master.
        TrpPage page;
        page.Assign(report->GetEngine()->Page());
        std::vector<TrpDrawCommand*> clickable;
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (page.GetDrawCommand(i)->Clickable) clickable.push_back(page.GetDrawCommand(i));
        ASSERT_EQ(clickable.size(), 3u);
        EXPECT_EQ(clickable[1]->ExpansionKey, QStringLiteral("       1"));
        clickable[1]->Click();
        EXPECT_TRUE(clickable[1]->RedrawPage);
        EXPECT_EQ(Sub->Expansions(), QStringList({"       1"}));
        pages = Print(*report);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(Texts(pages[0]), QStringList({"M1", "More", "M2", "More", "M2-1", "M2-2", "M3", "More"}));

        // A second click folds it again; ExpandAll shows every master's details.
        page.Assign(report->GetEngine()->Page());
        for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
            TrpDrawCommand* command = page.GetDrawCommand(i);
            if (command->Clickable && command->ExpansionKey == QStringLiteral("       1")) {
                command->Click();
                break;
            }
        }
        EXPECT_TRUE(Sub->Expansions().isEmpty());
        EXPECT_EQ(Texts(Print(*report)[0]), QStringList({"M1", "More", "M2", "More", "M3", "More"}));
        Sub->SetExpandAll(true);
        report->Reset();
        EXPECT_EQ(Texts(Print(*report)[0]),
                  QStringList({"M1", "More", "M1-1", "M1-2", "M2", "More", "M2-1", "M2-2", "M3", "More", "M3-1", "M3-2"}));
    }
}

// The preview: the page shown is a copy; a click on its drill-down text expands the master
// and the viewer has the page made again.
TEST_F(SubReports, ADrillDownClickedInThePreviewExpandsAndThePageIsMadeAgain) {
    const TTestGuiApplication app; // the screen draws with real fonts
    MakeMasterDetail(3, 2);
    auto report = NewReport();
    TrpLabel* more = Label(MasterBand, QStringLiteral("More"));
    more->SetmmLeft(60000);
    Sub->SetDrillDownComponent(more);
    TrpViewer viewer;
    viewer.Resize(800, 600);
    viewer.SetReport(report.get());
    viewer.ScreenDevice().RequestPages();
    ASSERT_EQ(viewer.AbsolutePageNo(), 1);
    const auto shownTexts = [&] {
        QStringList texts;
        const TrpPage& page = *viewer.CurrentPage();
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (const auto* text = dynamic_cast<const TrpDrawText*>(page.GetDrawCommand(i))) texts << text->Text;
        return texts;
    };
    EXPECT_EQ(shownTexts(), QStringList({"M1", "More", "M2", "More", "M3", "More"}));
    ASSERT_EQ(viewer.CurrentPage()->GetClickableCount(), 3);
    const QPoint second = viewer.CurrentPage()->GetClickable(1)->GetDrawRect().center();
    viewer.PaintBoxClick(second.x(), second.y());
    EXPECT_EQ(Sub->Expansions(), QStringList({"       1"}));
    EXPECT_EQ(viewer.AbsolutePageNo(), 1);
    // In the order the page holds them: the details come before the master's drill-down text.
    EXPECT_EQ(shownTexts(), QStringList({"M1", "More", "M2", "M2-1", "M2-2", "More", "M3", "More"}));
}

// ---- Fixed subreports

TEST_F(SubReports, AFixedSubreportShorterThanItsSpaceMovesOnWithoutGenerating) {
    MakeMasterDetail(1, 10);
    auto report = NewReport(pbFixed);
    // The master's band stands 10 mm above the bottom margin: a fixed subreport of 20 mm
    // there does not fit.
    auto* title = report->CreateBand(btTitle);
    title->SetmmHeight(297000 - 2 * 6350 - 10000);
    Sub->SetmmHeight(20000);
    int childPagesOnPageOne = -1;
    report->OnEndPage = [&](TrpCustomReport* r) {
        if (r->AbsolutePageNo() == 1) childPagesOnPageOne = Sub->Report()->AbsolutePageNo();
    };
    const auto pages = Print(*report);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Texts(pages[0]), QStringList({"M1"}));
    EXPECT_EQ(childPagesOnPageOne, 0) << "the child report generated on the page it did not fit";
    // On the next page the fixed block shows what 20 mm hold: four details.
    EXPECT_EQ(Texts(pages[1]), QStringList({"M1-1", "M1-2", "M1-3", "M1-4"}));
}

// ---- Sections

TEST_F(SubReports, SectionPagesFollowTheirMasterAndRestartTheirNumbers) {
    MakeMasterDetail(2, 60);
    auto report = NewReport(pbSection);
    report->SetPassSetting(psTwoPass);
    Label(report->CreateBand(btHeader), QStringLiteral("Header"))->Band()->SetmmHeight(10000);
    Label(report->CreateBand(btFooter), QStringLiteral("Footer"))->Band()->SetmmHeight(10000);
    // A section page holds 56 details of 5 mm (284.3 mm between the margins).
    struct TCase {
        bool ResetPageNo;
        QStringList Numbers;
    };
    for (const TCase& c : {TCase{true, {"1/6", "1/1", "2/2", "4/6", "1/1", "2/2"}},
                           TCase{false, {"1/6", "2/6", "3/6", "4/6", "5/6", "6/6"}}}) {
        SCOPED_TRACE(c.ResetPageNo);
        Sub->SetResetPageNo(c.ResetPageNo);
        report->Reset();
        const QString dump = Dump(*report);
        const auto pages = Pages(dump);
        ASSERT_EQ(pages.size(), 6u);
        EXPECT_EQ(PageNumbers(dump), c.Numbers);
        for (int m = 0; m < 2; ++m) {
            const QString master = QStringLiteral("M%1").arg(m + 1);
            // The master's page, then the section's two pages without the main report's header
            // and footer.
            EXPECT_EQ(Texts(pages[size_t(m * 3)]), QStringList({"Header", master, "Footer"}));
            const QStringList first = Texts(pages[size_t(m * 3 + 1)]);
            ASSERT_EQ(first.size(), 56);
            EXPECT_EQ(first.front(), master + QStringLiteral("-1"));
            EXPECT_EQ(Texts(pages[size_t(m * 3 + 2)]),
                      QStringList({master + "-57", master + "-58", master + "-59", master + "-60"}));
        }
        EXPECT_DOUBLE_EQ(pages[1].front().Top, 6.35);
        // A section page made again from the cache.
        const auto again = Pages(Dump(*report, 5));
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(Texts(again[0]), Texts(pages[4]));
    }
}

TEST_F(SubReports, ANewPrintJobSectionPrintsItsPagesThroughItsOwnPrinterDevice) {
    TTestGuiApplication app; // the printer draws with real fonts
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("section.pdf"));
    MakeMasterDetail(1, 60);
    auto report = NewReport();
    Sub->SetNewPrintJob(true);
    Sub->SetParentPrinterSetup(false);
    Sub->Report()->PrinterSetup().SetOutputFileName(file);
    Label(report->CreateBand(btHeader), QStringLiteral("Header"))->Band()->SetmmHeight(10000);
    report->SetDeviceType(QStringLiteral("Printer"));
    report->SetPassSetting(psTwoPass);
    // Which pages of the second pass had the section's device on the publisher.
    QList<int> withDevice;
    report->OnEndPage = [&](TrpCustomReport* r) {
        if (r->SecondPass() && Sub->SectionPrintDevice()) withDevice << r->AbsolutePageNo();
    };
    ASSERT_EQ(Print(*report).size(), 3u);
    EXPECT_EQ(withDevice, QList<int>({2, 3}));
    EXPECT_EQ(Sub->SectionPrintDevice(), nullptr);
    EXPECT_EQ(report->Publisher().GetDeviceCount(), 0);
    // The section's job holds the section's pages, not the master's.
    ONDA_SKIP_CHILD_PROCESSES();
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(20000)) << "pdftotext (poppler-utils) is needed";
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("M1-1\n"))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("M1-60")));
    EXPECT_FALSE(text.contains(QStringLiteral("Header")));
}

// ---- Outline

TEST_F(SubReports, SubreportsTakeTheirPlaceInTheOutline) {
    MakeMasterDetail(1, 1);
    auto report = NewReport();
    auto subreportIn = [this](TrpBand* band) {
        auto* sub = new TrpSubReport(&Form);
        sub->SetBand(band);
        return sub;
    };
    TrpSubReport* inTitle = subreportIn(report->CreateBand(btTitle));
    TrpSubReport* inSummary = subreportIn(report->CreateBand(btSummary));
    std::vector<TrpCommunicator*> children;
    report->GetOutlineChildren(children);
    EXPECT_EQ(children, (std::vector<TrpCommunicator*>{inTitle, Sub, inSummary}));
    EXPECT_EQ(Sub->GetOutlineParent(), report.get());

    // With groups the detail band's subreports hang below the last group.
    auto* outer = new TrpGroup(&Form);
    outer->SetReport(report.get());
    auto* inner = new TrpGroup(&Form);
    inner->SetReport(report.get());
    children.clear();
    report->GetOutlineChildren(children);
    EXPECT_EQ(children, (std::vector<TrpCommunicator*>{inTitle, outer, inSummary}));
    children.clear();
    inner->GetOutlineChildren(children);
    EXPECT_EQ(children, (std::vector<TrpCommunicator*>{Sub}));
    EXPECT_EQ(Sub->GetOutlineParent(), inner);
    EXPECT_EQ(Sub->GetNodeCreatorClassName(), QStringLiteral("TrpOutlineReportNodeCreator"));

    // A subreport's children are those of its report's body.
    TrpSubReport* nested = subreportIn(Sub->Report()->GetDetailBand());
    children.clear();
    Sub->GetOutlineChildren(children);
    EXPECT_EQ(children, (std::vector<TrpCommunicator*>{nested}));
    EXPECT_EQ(nested->GetOutlineParent(), Sub);
}

// A section's pages hang under a node of their own; child subreports make none; a drill-down
// that folds its runs leaves the report without an outline.
TEST_F(SubReports, SectionsAndDrillDownsInTheOutline) {
    const auto outline = [](TrpReport& report) {
        TOutlineRecorder device;
        RunReport(report, device);
        return device.Pages;
    };
    MakeMasterDetail(2, 60);
    auto report = NewReport(pbSection);
    report->SetPassSetting(psTwoPass);
    Sub->SetUserName(QStringLiteral("Items"));
    auto pages = outline(*report);
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages.back().Tree, QStringLiteral("R:@-1|.r:Main@1|..p:Page 1@1|..s:Items@2|...p:Page 2@2|...p:Page 3@3|"
                                                "..p:Page 4@4|..s:Items@5|...p:Page 5@5|...p:Page 6@6"));
    // A page made again from the cache adds no node.
    TOutlineRecorder again;
    RunReport(*report, again, PagesRequested(3));
    ASSERT_EQ(again.Pages.size(), 1u);
    EXPECT_EQ(again.Pages[0].Tree, pages.back().Tree);

    Sub->SetPrintBehavior(pbChild);
    report->Reset();
    pages = outline(*report);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back().Tree, QStringLiteral("R:@-1|.r:Main@1|..p:Page 1@1|..p:Page 2@2|..p:Page 3@3"));

    TrpLabel* more = Label(MasterBand, QStringLiteral("More"));
    Sub->SetDrillDownComponent(more);
    report->Reset();
    pages = outline(*report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Tree, QStringLiteral("R:@-1|.-:NoOutline: DrillDown not supported@-1"));
    EXPECT_TRUE(pages[0].Completed);
    // Unfolded for good, the runs print and the outline is built.
    Sub->SetExpandAll(true);
    report->Reset();
    pages = outline(*report);
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(pages.back().Tree.startsWith(QStringLiteral("R:@-1|.r:Main@1|..p:Page 1@1|"))) << pages.back().Tree.toStdString();
}

// ---- Settings

TEST_F(SubReports, PrintBehaviorRules) {
    MakeMasterDetail(1, 1);
    auto report = NewReport();
    // NewPrintJob makes a section; in a region a section is refused, and a section moved into
    // a region becomes fixed.
    Sub->SetNewPrintJob(true);
    EXPECT_EQ(Sub->PrintBehavior(), pbSection);
    EXPECT_TRUE(Sub->ParentWidth());
    auto* region = new TrpRegion(&Form);
    region->SetBounds(0, 0, 150000, 10000);
    region->SetBand(MasterBand);
    Sub->SetRegion(region);
    EXPECT_EQ(Sub->PrintBehavior(), pbFixed);
    EXPECT_FALSE(Sub->NewPrintJob());
    Sub->SetPrintBehavior(pbSection);
    EXPECT_EQ(Sub->PrintBehavior(), pbFixed);
    Sub->SetNewPrintJob(true);
    EXPECT_EQ(Sub->PrintBehavior(), pbFixed);
    Sub->SetRegion(nullptr);

    struct TCase {
        TrpPrintBehaviorType Behavior;
        bool Stretch;
        uint16_t DefaultBands;
    };
    for (const TCase& c : {TCase{pbChild, true, 146}, TCase{pbFixed, false, 273}, TCase{pbSection, false, 273}}) {
        SCOPED_TRACE(int(c.Behavior));
        Sub->SetPrintBehavior(c.Behavior);
        EXPECT_EQ(Sub->Stretch(), c.Stretch);
        EXPECT_EQ(Sub->Report()->DefaultBands, c.DefaultBands);
    }
    // A drill-down component only for a child subreport.
    TrpLabel* label = Label(MasterBand, QStringLiteral("More"));
    Sub->SetDrillDownComponent(label);
    EXPECT_EQ(Sub->DrillDownComponent(), nullptr);
    Sub->SetPrintBehavior(pbChild);
    Sub->SetDrillDownComponent(label);
    EXPECT_EQ(Sub->DrillDownComponent(), label);
    Sub->SetPrintBehavior(pbSection);
    EXPECT_EQ(Sub->DrillDownComponent(), nullptr);
}

// What a child report forwards to the reports above it, and takes from them.
TEST_F(SubReports, ChildReportsForwardToTheReportsAboveThem) {
    MakeMasterDetail(1, 1);
    const struct {
        const char* Name;
        std::function<void(TrpReport& main, TrpSubReport& sub, TrpChildReport& child)> Act;
        bool MainModified, ParentPrinterSetup, ChildTemplate;
    } cases[] = {
        {"modified", [](TrpReport&, TrpSubReport&, TrpChildReport& child) { child.SetModified(true); }, true, true, false},
        {"modified, a template",
         [](TrpReport&, TrpSubReport&, TrpChildReport& child) {
             child.SaveAsTemplate = true;
             child.SetModified(true);
         },
         false, true, true},
        {"margins of its own",
         [](TrpReport&, TrpSubReport&, TrpChildReport& child) { child.PrinterSetup().SetMargins(1000, 1000, 1000, 1000); },
         false, false, false},
        {"the parent's margins again",
         [](TrpReport&, TrpSubReport&, TrpChildReport& child) { child.PrinterSetup().SetMargins(6350, 6350, 6350, 6350); },
         false, true, false},
        {"copies of its own", [](TrpReport&, TrpSubReport&, TrpChildReport& child) { child.PrinterSetup().SetCopies(3); },
         false, false, false},
        {"the parent's setup without its own",
         [](TrpReport&, TrpSubReport& sub, TrpChildReport& child) {
             sub.SetParentPrinterSetup(false);
             child.PrinterSetup().SetMargins(1000, 1000, 1000, 1000);
             sub.SetParentPrinterSetup(true);
         },
         false, true, false},
        {"taking over another report",
         [this](TrpReport&, TrpSubReport&, TrpChildReport& child) {
             TrpChildReport other(*Printers, &Form);
             other.SaveAsTemplate = true;
             child.SaveAsTemplate = true;
             // The other's setup, taken over with the rest: the check comes with the take-over.
             TrpPrinterSetup landscape(nullptr);
             landscape.Assign(child.PrinterSetup());
             landscape.SetOrientation(TPrinterOrientation::poLandscape);
             other.PrinterSetup().Assign(landscape);
             child.TakeOver(&other);
         },
         false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto report = NewReport();
        TrpChildReport& child = *Sub->Report();
        ASSERT_TRUE(Sub->ParentPrinterSetup());
        ASSERT_TRUE(child.PrinterSetup().IsEqual(report->PrinterSetup()));
        report->SetModified(false);
        c.Act(*report, *Sub, child);
        EXPECT_EQ(report->Modified(), c.MainModified);
        EXPECT_EQ(Sub->ParentPrinterSetup(), c.ParentPrinterSetup);
        EXPECT_EQ(child.SaveAsTemplate, c.ChildTemplate);
    }

    // A subreport's user name is made by the main report, any other by the child report.
    auto report = NewReport();
    Sub->SetUserName(QStringLiteral("SubReport1"));
    Label(MasterBand, QStringLiteral("In the master"))->SetUserName(QStringLiteral("Label1"));
    TrpBand* childDetail = Sub->Report()->GetDetailBand();
    auto* nested = new TrpSubReport(&Form);
    nested->SetBand(childDetail);
    TrpLabel* childLabel = Label(childDetail, QStringLiteral("In the child"));
    EXPECT_EQ(Sub->Report()->MakeUniqueUserName(nested), QStringLiteral("SubReport2"));
    EXPECT_EQ(report->MakeUniqueUserName(nested), QStringLiteral("SubReport2"));
    EXPECT_EQ(Sub->Report()->MakeUniqueUserName(childLabel), QStringLiteral("Label1"));

    // A main report's setup changed after the subreport took it reaches the child at the next
    // run (a section's own print job would print on the old printer, into the old file).
    report->PrinterSetup().SetOutputFileName(QStringLiteral("report.pdf"));
    report->PrinterSetup().SetCopies(2);
    EXPECT_FALSE(Sub->Report()->PrinterSetup().IsEqual(report->PrinterSetup()));
    Print(*report);
    EXPECT_TRUE(Sub->Report()->PrinterSetup().IsEqual(report->PrinterSetup()));
    EXPECT_TRUE(Sub->ParentPrinterSetup());
}

// The child report speaks the language of the report that holds it.
TEST_F(SubReports, ChildReportsTakeTheLanguageOfTheirReport) {
    TrpResourceManager& manager = TrpResourceManager::Get();
    const QString folderBefore = manager.ModuleFolder();
    const QTemporaryDir folder;
    QFile module(QDir(folder.path()).filePath(EngineModuleName() + QStringLiteral(".ita")));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.write("engine\t22\t\"Stampa\"\n");
    module.close();
    manager.SetModuleFolder(folder.path());
    manager.AddModule(EngineModuleName());

    MakeMasterDetail(1, 1);
    auto report = NewReport();
    TrpChildReport& child = *Sub->Report();
    TrpSubReport* nested = new TrpSubReport(&Form);
    nested->SetBand(child.GetDetailBand());
    report->SetLanguage(lgItalian);
    EXPECT_EQ(child.Language(), lgItalian);
    EXPECT_EQ(nested->Report()->Language(), lgItalian);
    // A subreport placed now takes it at once.
    auto* later = new TrpSubReport(&Form);
    later->SetBand(MasterBand);
    EXPECT_EQ(later->Report()->Language(), lgItalian);
    report->SetLanguage(lgDefault);
    EXPECT_EQ(child.Language(), lgDefault);
    EXPECT_EQ(nested->Report()->Language(), lgDefault);
    manager.SetModuleFolder(folderBefore);
}

TEST_F(SubReports, CaptionsNameThePipeline) {
    MakeMasterDetail(1, 1);
    auto report = NewReport();
    Sub->SetUserName(QStringLiteral("Orders"));
    EXPECT_EQ(Sub->Caption(), QStringLiteral("Orders: Details"));
    EXPECT_EQ(Sub->Report()->GetDescription(), QStringLiteral("Orders: Details"));
    Sub->SetDataPipeline(nullptr);
    EXPECT_EQ(Sub->Caption(), QStringLiteral("Orders: No Data Pipeline Assigned"));
    EXPECT_EQ(Sub->Report()->DataPipeline(), nullptr);
    EXPECT_EQ(Sub->Report()->MainReport(), report.get());
}

} // namespace
