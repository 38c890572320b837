// Regions: their children (joining, band order, the layout lists, leaving), the frame inset by
// half the pen taken in thousandths, the brush and transparency, moving and resizing with the
// children; and real reports whose detail band holds a stretching region with a memo: a
// region kept together moves whole to the next page once, a continued region repeats its
// statics, and a page made again from the cache comes out the same.

#include "Region.h"

#include "FixedMetricsCanvas.h"
#include "Graphics.h"
#include "JITPipeline.h"
#include "Memo.h"
#include "Report.h"
#include "ReportErrors.h"
#include "ReportModelKit.h"
#include "TextComponents.h"
#include "UIServices.h"
#include "Units.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// ---- The region in its band

class Regions : public TBandTest {
protected:
    TFixedMetricsMeasuring Measuring;
    TrpRegion* NewRegion(int left = 20000, int top = 10000, int width = 100000, int height = 40000) {
        return Place<TrpRegion>(Band.get(), left, top, width, height);
    }
    template <class T = TrpLabel> T* Child(TrpRegion* region, int left, int top, int width = 10000, int height = 5000) {
        T* child = Place<T>(Band.get(), left, top, width, height);
        child->SetRegion(region);
        return child;
    }
    std::vector<TrpComponent*> BandOrder() const {
        std::vector<TrpComponent*> order;
        for (int i = 0; i < Band->ObjectCount(); ++i)
            order.push_back(Band->Objects(i));
        return order;
    }
};

TEST_F(Regions, ChildrenJoinTheRegionsBandAndFollowItInTheBandsOrder) {
    TrpDetailBand other(&Form);
    auto* before = Place<TrpLabel>(Band.get());
    auto* region = NewRegion();
    auto* after = Place<TrpLabel>(Band.get());
    auto* first = Place<TrpLabel>(&other);
    first->SetRegion(region);
    auto* second = Place<TrpLabel>(Band.get());
    second->SetRegion(region);
    // The one placed before the region moves behind it and its first child.
    before->SetRegion(region);

    EXPECT_EQ(first->Band(), Band.get());
    EXPECT_EQ(other.ObjectCount(), 0);
    EXPECT_EQ(BandOrder(), (std::vector<TrpComponent*>{region, first, second, before, after}));
    EXPECT_EQ(region->ObjectCount(), 3);
    EXPECT_EQ(region->GetNextSibling(), after);
    EXPECT_EQ(first->GetNextSibling(), second);
    EXPECT_EQ(before->GetNextSibling(), nullptr);

    // A child's parent is the region: ParentWidth spans the region, not the band.
    first->SetParentWidth(true);
    EXPECT_EQ(first->mmLeft(), region->mmLeft());
    EXPECT_EQ(first->mmWidth(), region->mmWidth());

    // Sent to the back it comes first among the children; to the front, last.
    before->SendToBack();
    EXPECT_EQ(region->Objects(0), before);
    EXPECT_EQ(BandOrder(), (std::vector<TrpComponent*>{region, before, first, second, after}));
    before->BringToFront();
    EXPECT_EQ(region->Objects(2), before);
    EXPECT_EQ(BandOrder(), (std::vector<TrpComponent*>{region, first, second, before, after}));

    // The region carries its children along.
    region->SendToBack();
    EXPECT_EQ(BandOrder(), (std::vector<TrpComponent*>{region, first, second, before, after}));
    region->BringToFront();
    EXPECT_EQ(BandOrder(), (std::vector<TrpComponent*>{after, region, first, second, before}));
    region->SetBand(&other);
    EXPECT_EQ(other.ObjectCount(), 4);
    EXPECT_EQ(second->Band(), &other);
    region->SetBand(Band.get());

    // Leaving, going to another band and being freed take the child out of the region.
    second->SetRegion(nullptr);
    EXPECT_EQ(region->IndexOfObject(second), -1);
    second->SetRegion(region);
    second->SetBand(&other);
    EXPECT_EQ(second->Region(), nullptr);
    EXPECT_EQ(region->IndexOfObject(second), -1);
    delete first;
    EXPECT_EQ(region->ObjectCount(), 1);
    EXPECT_EQ(region->Objects(0), before);
    // Freeing the region frees the children it still holds.
    delete region;
    EXPECT_EQ(BandOrder(), (std::vector<TrpComponent*>{after}));
}

TEST_F(Regions, ChildrenGoIntoTheLayoutListsStaticsFirst) {
    auto* region = NewRegion();
    auto* shifting = Child(region, 0, 30000);
    shifting->SetShiftWithParent(true);
    auto* memo = Child<TrpMemo>(region, 20000, 12000);
    memo->SetStretch(true);
    auto* anchored = Child<TrpMemo>(region, 20000, 20000);
    anchored->SetShiftRelativeTo(memo);
    auto* stretching = Child<TrpShape>(region, 20000, 10000);
    stretching->SetStretchWithParent(true);
    auto* plain = Child(region, 20000, 10000);
    // Neither a stretchable nor a custom component: the region does not lay it out.
    auto* foreign = Child<TTestLabel>(region, 20000, 10000);

    // A stretching child makes the region stretch, and the region its band dynamic.
    EXPECT_TRUE(region->Stretch());
    EXPECT_EQ(Band->PrintHeight(), phDynamic);

    region->Reset();
    std::map<QString, std::vector<TrpComponent*>> lists;
    for (int i = 0; i < region->ObjectListCount(); ++i)
        lists[region->ObjectListKey(i)] = region->ObjectList(i);
    const std::map<QString, std::vector<TrpComponent*>> expected = {
        {"1", {plain}}, {"2", {memo}}, {"3", {stretching}}, {"4", {shifting}}};
    EXPECT_EQ(lists, expected);
    EXPECT_EQ(region->ObjectListKey(0), "1");
    EXPECT_EQ(foreign->ZOrder, 5);

    // The band lays out the region alone: its children sit in none of the band's lists.
    Band->StartRun();
    const TrpBandEngine* engine = Band->BandEngine();
    ASSERT_EQ(engine->ObjectListCount(), 1);
    EXPECT_EQ(engine->ObjectList(0), std::vector<TrpComponent*>{region});

    // Inside a region nothing shifts relative to others but its own anchor; the region never
    // prints below one of its children.
    EXPECT_THROW(region->SetShiftRelativeTo(memo), EInvalidPropertyError);
}

TEST_F(Regions, MovingTheRegionMovesItsChildrenAndResizingRefitsThem) {
    UseReport(); // the band takes the page's width
    auto* region = NewRegion(20000, 10000, 100000, 40000);
    auto* label = Child<TTestLabel>(region, 25000, 12000, 10000, 5000);
    auto* spanning = Child<TTestLabel>(region, 0, 30000, 10000, 5000);
    spanning->SetParentWidth(true);
    ASSERT_EQ(spanning->mmLeft(), 20000);

    region->SetmmLeft(21000);
    EXPECT_EQ(label->mmLeft(), 26000);
    EXPECT_EQ(spanning->mmLeft(), 21000);
    region->SetBounds(21000, 11000, 100000, 40000);
    EXPECT_EQ(label->mmTop(), 13000);
    EXPECT_EQ(label->mmLeft(), 26000);
    EXPECT_EQ(label->mmWidth(), 10000);
    // A new width: the spanning child takes it, the other keeps its own.
    region->SetmmWidth(80000);
    EXPECT_EQ(spanning->mmWidth(), 80000);
    EXPECT_EQ(label->mmWidth(), 10000);
    EXPECT_EQ(label->mmLeft(), 26000);

    // Geometry read from a stream moves nothing, and counts as where the children stand.
    region->SetReading(true);
    region->SetLeft(4.0); // inches
    region->SetReading(false);
    region->Loaded();
    EXPECT_EQ(label->mmLeft(), 26000);
    region->SetmmLeft(region->mmLeft() + 1000);
    EXPECT_EQ(label->mmLeft(), 27000);
}

TEST_F(Regions, TheFrameIsInsetByHalfThePenInThousandths) {
    struct TCase {
        int Pen;
        int Inset;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {15, 7}};
    auto* region = NewRegion();
    region->PrintPosRect = QRect(QPoint(10000, 20000), QPoint(110000, 60000));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pen);
        TCanvasPen pen;
        pen.Width = c.Pen;
        region->SetPen(pen);
        TrpDrawShape shape;
        region->PropertiesToDrawCommand(shape);
        EXPECT_EQ(shape.Left, 10000 + c.Inset);
        EXPECT_EQ(shape.Top, 20000 + c.Inset);
        EXPECT_EQ(shape.Width, 100000 - 2 * c.Inset);
        EXPECT_EQ(shape.Height, 40000 - 2 * c.Inset);
        EXPECT_EQ(shape.ShapeType, stRectangle);
        EXPECT_EQ(shape.Pen.Width, c.Pen);
        EXPECT_EQ(shape.Band, Band.get());
    }
}

TEST_F(Regions, AClearBrushMakesTheRegionTransparentAndOpaqueMakesItSolid) {
    auto* region = NewRegion();
    EXPECT_FALSE(region->Transparent());
    TCanvasBrush brush;
    brush.Style = bsClear;
    region->SetBrush(brush);
    EXPECT_TRUE(region->Transparent());
    region->SetTransparent(false);
    EXPECT_EQ(region->Brush().Style, bsSolid);
    region->SetBackgroundColor(TColor(0xC0C0C0), false);
    EXPECT_EQ(region->Brush().Color, TColor(0xC0C0C0));
    region->SetBackgroundColor(TColor(0xC0C0C0), true);
    EXPECT_TRUE(region->Transparent());
    region->SetForegroundColor(TColor(0x0000FF), true);
    EXPECT_EQ(region->Pen().Style, psClear);
    region->SetForegroundColor(TColor(0x0000FF), false);
    EXPECT_EQ(region->Pen().Style, psSolid);
    EXPECT_EQ(region->Pen().Color, TColor(0x0000FF));
}

// ---- Real reports

int LineHeight() {
    return UnitsToMMThousandths(utScreenPixels, 1, nullptr, 20);
}

// What a page carries: its texts (a memo's lines one by one) and its shapes.
struct TPrinted {
    struct TText {
        QString Text;
        int Top = 0;
    };
    int AbsolutePageNo = 0;
    std::vector<TText> Texts;
    std::vector<QRect> Shapes; // left, top, width, height
    QStringList Lines() const {
        QStringList lines;
        for (const TText& text : Texts)
            lines << text.Text;
        return lines;
    }
    const TText* Find(const QString& text) const {
        for (const TText& t : Texts)
            if (t.Text == text) return &t;
        return nullptr;
    }
};

class TPrintedPages : public TrpDevice {
public:
    QString ClassName() const override { return QStringLiteral("TPrintedPages"); }
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        if (!IsRequestedPage() || IsMessagePage()) return;
        TPrinted printed;
        printed.AbsolutePageNo = page.AbsolutePageNo;
        for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
            TrpDrawCommand* command = page.GetDrawCommand(i);
            if (auto* text = dynamic_cast<TrpDrawText*>(command)) {
                const QStringList lines = text->IsMemo ? text->WrappedText : QStringList{text->Text};
                for (int l = 0; l < lines.size(); ++l)
                    printed.Texts.push_back({lines[l], text->Top + l * LineHeight()});
            } else if (auto* shape = dynamic_cast<TrpDrawShape*>(command)) {
                printed.Shapes.push_back(QRect(shape->Left, shape->Top, shape->Width, shape->Height));
            }
        }
        Pages.push_back(printed);
    }
    std::vector<TPrinted> Pages;
};

// Rows whose memo holds Counts[row] lines "<name><n>".
struct TMemoRows {
    TMemoRows(QStringList names, std::vector<int> counts) : Names(std::move(names)), Counts(std::move(counts)) {
        Pipeline.SetName(QStringLiteral("Rows"));
        Pipeline.SetRecordCount(int(Names.size()));
        Pipeline.DefineField(QStringLiteral("NAME"), dtString, 20);
        Pipeline.OnGetFieldValue = [this](const QString&, TrpVariant& value) { value = Names.value(Pipeline.CurrentIndex()); };
    }
    QStringList LinesOf(int row) const {
        QStringList lines;
        for (int n = 1; n <= Counts.at(size_t(row)); ++n)
            lines << Names.value(row) + QString::number(n);
        return lines;
    }
    QStringList Names;
    std::vector<int> Counts;
    TrpJITPipeline Pipeline;
};

class RegionReports : public ::testing::Test {
protected:
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }

    // A4 with margins of 6.35 mm and only a detail band: a stretching region (left 10 mm,
    // 150 mm wide, pen 3) holding a caption at its top and a memo 6 mm below it.
    std::unique_ptr<TrpReport> NewReport(TMemoRows& rows) {
        auto report = std::make_unique<TrpReport>(*Printers, &Form);
        report->SetDataPipeline(&rows.Pipeline);
        TrpBand* detail = report->GetDetailBand();
        detail->SetmmHeight(20000);
        Region = new TrpRegion(&Form);
        Region->SetBounds(10000, 0, 150000, 15000);
        Region->SetBand(detail);
        TCanvasPen pen;
        pen.Width = 3;
        Region->SetPen(pen);
        Caption = new TrpLabel(&Form);
        Caption->SetAutoSize(false);
        Caption->SetBounds(12000, 0, 50000, 5000);
        Caption->SetCaption(QStringLiteral("Caption"));
        Caption->SetBand(detail);
        Caption->SetRegion(Region);
        Memo = new TrpDBMemo(&Form);
        Memo->SetBounds(12000, 6000, 140000, LineHeight());
        Memo->SetBand(detail);
        Memo->SetRegion(Region);
        Memo->SetStretch(true);
        Memo->OnGetMemo = [&rows](TrpDBMemo*, QStringList& lines) { lines = rows.LinesOf(rows.Pipeline.CurrentIndex()); };
        return report;
    }

    static std::vector<TPrinted> Run(TrpReport& report, const TrpPageRequest& request = TrpPageRequest()) {
        TPrintedPages device;
        device.SetPageRequest(request);
        device.SetPublisher(&report.Publisher());
        device.RequestPages();
        device.SetPublisher(nullptr);
        return device.Pages;
    }
    // Every memo line of the pages, in order.
    static QStringList MemoLines(const std::vector<TPrinted>& pages) {
        QStringList lines;
        for (const TPrinted& page : pages)
            for (const QString& line : page.Lines())
                if (line != QStringLiteral("Caption")) lines << line;
        return lines;
    }
    static QStringList AllLines(const TMemoRows& rows) {
        QStringList lines;
        for (int row = 0; row < int(rows.Names.size()); ++row)
            lines << rows.LinesOf(row);
        return lines;
    }

    static constexpr int Top = 6350; // the top margin
    TFixedMetricsMeasuring Measuring;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpOwner Form;
    TScriptedUIServices Services;
    TrpRegion* Region = nullptr;
    TrpLabel* Caption = nullptr;
    TrpDBMemo* Memo = nullptr;
};

TEST_F(RegionReports, AKeptTogetherRegionThatDoesNotFitPrintsWholeOnTheNextPage) {
    // A page holds 53 lines of 5.29 mm. B does not fit below A, on a page of its own it does;
    // C fits below B.
    TMemoRows rows({"A", "B", "C"}, {10, 45, 2});
    auto report = NewReport(rows);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Region->SetKeepTogether(keep);
        const std::vector<TPrinted> pages = Run(*report);
        EXPECT_EQ(MemoLines(pages), AllLines(rows));
        ASSERT_EQ(pages.size(), 2u);
        if (!keep) {
            // B splits: its first lines below A.
            EXPECT_TRUE(pages[0].Find("B1"));
            continue;
        }
        EXPECT_EQ(MemoLines({pages[0]}), rows.LinesOf(0));
        // B whole on page 2, at its top, framed once; C below it.
        const TPrinted& second = pages[1];
        ASSERT_TRUE(second.Find("B1"));
        EXPECT_EQ(second.Find("B1")->Top, Top + 6000);
        EXPECT_TRUE(second.Find("C2"));
        ASSERT_EQ(second.Shapes.size(), 2u);
        EXPECT_EQ(second.Shapes[0].top(), Top + 1);
        EXPECT_EQ(second.Shapes[0].height(), 6000 + 45 * LineHeight() - 2);
        // Page 1 shows A's caption and frame only: what B had laid out was taken back.
        EXPECT_EQ(pages[0].Shapes.size(), 1u);
        EXPECT_EQ(pages[0].Lines().count(QStringLiteral("Caption")), 1);
    }
}

TEST_F(RegionReports, ARegionTallerThanAPageIsKeptTogetherOnlyOnce) {
    TMemoRows rows({"A", "D"}, {10, 70});
    auto report = NewReport(rows);
    Region->SetKeepTogether(true);
    const std::vector<TPrinted> pages = Run(*report);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(MemoLines({pages[0]}), rows.LinesOf(0));
    // D moved to page 2 and, not fitting there either, splits onto page 3.
    EXPECT_EQ(pages[1].Find("D1")->Top, Top + 6000);
    EXPECT_TRUE(pages[2].Find("D70"));
    EXPECT_EQ(MemoLines(pages), AllLines(rows));

    // Page 3 made again from the cache is the same page.
    TrpPageRequest single;
    single.PageSetting = psSinglePage;
    single.PageRequested = 3;
    const std::vector<TPrinted> again = Run(*report, single);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Lines(), pages[2].Lines());
    EXPECT_EQ(again[0].Shapes, pages[2].Shapes);
}

TEST_F(RegionReports, AContinuedRegionRepeatsItsStaticsAboveTheRestOfItsChildren) {
    TMemoRows rows({"E"}, {80});
    auto report = NewReport(rows);
    Caption->SetReprintOnOverFlow(true);
    const std::vector<TPrinted> pages = Run(*report);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(MemoLines(pages), AllLines(rows));
    for (const TPrinted& page : pages) {
        SCOPED_TRACE(page.AbsolutePageNo);
        ASSERT_TRUE(page.Find("Caption"));
        EXPECT_EQ(page.Find("Caption")->Top, Top);
        // The frame with a pen of 3 sits 1 thousandth inside the region.
        ASSERT_EQ(page.Shapes.size(), 1u);
        EXPECT_EQ(page.Shapes[0].left(), Top + 10000 + 1);
        EXPECT_EQ(page.Shapes[0].top(), Top + 1);
        EXPECT_EQ(page.Shapes[0].width(), 150000 - 2);
    }
    // The memo goes on below the repeated caption.
    const QString next = MemoLines({pages[0]}).size() ? QStringLiteral("E%1").arg(MemoLines({pages[0]}).size() + 1)
                                                      : QString();
    ASSERT_TRUE(pages[1].Find(next));
    EXPECT_EQ(pages[1].Find(next)->Top, Top + 5000);
}

} // namespace
