// The search preview without widgets: commands, the status bar's texts, the controls' states,
// following the page shown, and cancelling.

#include "ReportEvents.h"
#include "SearchPreview.h"
#include "TextSearchKit.h"

#include <gtest/gtest.h>

namespace {

using namespace text_search_kit;

// Pages with "needle" on the pages listed (twice on page 3 of the default).
struct TPreviewFixture : TSearchFixture {
    explicit TPreviewFixture(int pageCount = 5, std::vector<int> needles = {2, 3, 3})
        : TSearchFixture(pageCount) {
        Report.Contents = [needles](TrpPage& page, int number) {
            AddText(page, QStringLiteral("P%1").arg(number), 10000, 10000);
            int top = 30000;
            for (int n : needles)
                if (n == number) AddText(page, QStringLiteral("a needle"), 20000, top += 10000);
        };
        Preview.OnError = [this](const QString& message) { Errors << message; };
        StartSearchPreview(*this, Preview, Bar);
    }
    QString Panel2() const { return Bar.PanelText(1); }
    TrpStatusBar Bar;
    TrpCustomSearchPreview Preview;
    QStringList Errors;
};

TEST(SearchPreview, EnterSearchesAndStepsThroughTheMatches) {
    TPreviewFixture f;
    EXPECT_TRUE(f.Preview.ToolbarVisible());
    EXPECT_EQ(f.Preview.Controls().EditText, QStringLiteral("<FindText>"));
    f.Preview.EditEnter(QStringLiteral("needle"));
    // The first match's page is shown and highlighted; more pages may hold matches.
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 2);
    EXPECT_EQ(f.Panel2(), QStringLiteral("Found 1 of 1...more..."));
    EXPECT_EQ(f.Bar.Panels[0].Width, 275);
    EXPECT_EQ(f.Preview.Engine()->HighlightCount(), 1);
    EXPECT_TRUE(f.Preview.Controls().NextEnabled);
    EXPECT_FALSE(f.Preview.Controls().PriorEnabled);
    EXPECT_TRUE(f.Preview.Controls().DoneEnabled);
    EXPECT_EQ(f.Preview.Controls().DoneCaption, QStringLiteral("Done"));

    // Next at the last match found so far searches on to page 3.
    f.Preview.RunCommand(scNext);
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 3);
    EXPECT_TRUE(f.Panel2().startsWith(QStringLiteral("Found 2 of 3")));
    f.Preview.RunCommand(scNext);
    EXPECT_EQ(f.Preview.CurrentOccurrenceNo(), 2);
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 3);
    // Past the last match the rest of the report is searched: nothing more.
    f.Preview.RunCommand(scNext);
    EXPECT_EQ(f.Preview.CurrentOccurrenceNo(), 2);
    EXPECT_EQ(f.Panel2(), QStringLiteral("Found 3 of 3"));
    EXPECT_FALSE(f.Preview.Controls().NextEnabled);
    f.Preview.RunCommand(scFirst);
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 2);
    EXPECT_EQ(f.Panel2(), QStringLiteral("Found 1 of 3"));
    f.Preview.RunCommand(scLast);
    EXPECT_EQ(f.Panel2(), QStringLiteral("Found 3 of 3"));
    f.Preview.RunCommand(scPrior);
    EXPECT_EQ(f.Panel2(), QStringLiteral("Found 2 of 3"));

    // Done clears the search and its highlights.
    f.Preview.DoneClick();
    EXPECT_EQ(f.Panel2(), QString());
    EXPECT_EQ(f.Preview.Engine()->HighlightCount(), 0);
    EXPECT_FALSE(f.Preview.Controls().DoneEnabled);
    EXPECT_TRUE(f.Errors.isEmpty());
}

// A match below or beside the part of the page in view is scrolled into the box; one in view
// leaves the box where it is.
TEST(SearchPreview, TheMatchShownIsScrolledIntoView) {
    TSearchFixture f(3);
    f.Report.Contents = [](TrpPage& page, int number) {
        AddText(page, QStringLiteral("top needle"), 20000, 20000);
        if (number == 2) AddText(page, QStringLiteral("low needle"), 150000, 250000);
    };
    TrpStatusBar bar;
    TrpCustomSearchPreview preview;
    StartSearchPreview(f, preview, bar);
    const TrpScrollBoxState& box = f.Viewer.ScrollBox();
    ASSERT_TRUE(box.VertVisible); // an A4 page at 100 % in a box of 800 x 600
    const auto inView = [&](const TrpDrawCommand* command) {
        const QRect rect = command->GetDrawRect();
        return rect.top() >= box.VertPosition && rect.bottom() <= box.VertPosition + box.Height &&
               rect.left() >= box.HorzPosition && rect.right() <= box.HorzPosition + box.Width;
    };
    preview.EditEnter(QStringLiteral("needle"));
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 1);
    EXPECT_EQ(box.VertPosition, 0); // the first match is in view already
    preview.RunCommand(scNext);
    preview.RunCommand(scNext);
    ASSERT_EQ(f.Viewer.AbsolutePageNo(), 2);
    ASSERT_EQ(preview.CurrentOccurrenceNo(), 2);
    auto* engine = dynamic_cast<TrpTextSearchEngine*>(preview.Engine());
    ASSERT_TRUE(engine && engine->CursorDrawCommand());
    EXPECT_GT(box.VertPosition, 0);
    EXPECT_TRUE(inView(engine->CursorDrawCommand()));
    // Back to the match at the top: the box goes up to it.
    preview.RunCommand(scPrior);
    EXPECT_TRUE(inView(engine->CursorDrawCommand()));
    EXPECT_LT(box.VertPosition, 100);
}

// Stepping from a match to the next on the same page leaves only the new one highlighted on
// screen.
TEST(SearchPreview, TheMatchLeftBehindLosesItsHighlight) {
    TPreviewFixture f;
    const auto highlighted = [&](const QRect& rect) {
        const QImage& image = f.Viewer.ScreenDevice().Image();
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.valid(x, y) && image.pixelColor(x, y) == QColor(10, 36, 106)) ++count;
        return count;
    };
    f.Preview.EditEnter(QStringLiteral("needle"));
    f.Preview.RunCommand(scNext);
    ASSERT_EQ(f.Viewer.AbsolutePageNo(), 3);
    auto* engine = dynamic_cast<TrpTextSearchEngine*>(f.Preview.Engine());
    ASSERT_TRUE(engine && engine->CursorDrawCommand());
    const QRect first = engine->CursorDrawCommand()->GetDrawRect();
    EXPECT_GT(highlighted(first), 0);
    f.Preview.RunCommand(scNext);
    ASSERT_EQ(f.Preview.CurrentOccurrenceNo(), 2);
    EXPECT_EQ(highlighted(first), 0);
    EXPECT_GT(highlighted(engine->CursorDrawCommand()->GetDrawRect()), 0);
}

TEST(SearchPreview, ShowAllSearchesTheWholeReportAndDisablesTheNavigation) {
    TPreviewFixture f;
    f.Preview.MenuClick(0);
    f.Preview.MenuClick(2);
    f.Preview.EditEnter(QStringLiteral("needle"));
    EXPECT_EQ(f.Panel2(), QStringLiteral("Found 3          Show All          Whole Word"));
    for (bool enabled : {f.Preview.Controls().FirstEnabled, f.Preview.Controls().PriorEnabled,
                         f.Preview.Controls().NextEnabled, f.Preview.Controls().LastEnabled})
        EXPECT_FALSE(enabled);
    EXPECT_TRUE(f.Preview.Controls().DoneEnabled);
    // Every match of a page shown is highlighted.
    f.Viewer.GotoPage(3);
    EXPECT_EQ(f.Preview.Engine()->HighlightCount(), 2);
    f.Viewer.GotoPage(1);
    EXPECT_EQ(f.Preview.Engine()->HighlightCount(), 0);
}

TEST(SearchPreview, CancellingASearchShowsItInTheStatusBar) {
    TPreviewFixture f(30, {29});
    bool pressed = false;
    QString doneWhileBusy;
    SetReportEventPump([&] {
        if (f.Preview.Busy() && !pressed) {
            pressed = true;
            doneWhileBusy = f.Preview.Controls().DoneCaption;
            f.Preview.DoneClick();
        }
    });
    f.Preview.EditEnter(QStringLiteral("needle"));
    SetReportEventPump(nullptr);
    EXPECT_EQ(doneWhileBusy, QStringLiteral("Cancel"));
    EXPECT_EQ(f.Panel2(), QStringLiteral("Text Search Cancelled"));
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 1);
    EXPECT_FALSE(f.Preview.HasResults());
    EXPECT_EQ(f.Preview.Controls().DoneCaption, QStringLiteral("Done"));
    EXPECT_EQ(f.Viewer.ScreenDevice().Publisher(), &f.Report.Publisher());
}

TEST(SearchPreview, ToggleAndMisuse) {
    TPreviewFixture f;
    f.Preview.EditEnter(QStringLiteral("needle"));
    f.Preview.ToggleToolbar();
    EXPECT_FALSE(f.Preview.ToolbarVisible());
    EXPECT_FALSE(f.Preview.HasResults());
    EXPECT_EQ(f.Preview.Engine()->HighlightCount(), 0);
    f.Preview.ToggleToolbar();
    EXPECT_TRUE(f.Preview.ToolbarVisible());

    f.Bar.SimplePanel = true;
    EXPECT_THROW(f.Preview.StatusChange(), ESearchError);
    TrpCustomSearchPreview alone;
    EXPECT_THROW(alone.BeforePreview(), ESearchError);
}

} // namespace
