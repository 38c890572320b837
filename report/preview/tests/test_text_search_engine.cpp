// The text search engine over a viewer's report: which pages a search walks (from the page
// cache or requested one by one), the occurrences it finds in texts, memos and rich texts, the
// cursor, highlights on the page on screen, and cancelling.

#include "ReportEvents.h"
#include "TextSearchHighlight.h"
#include "TextSearchKit.h"
#include "TextSearchToolbox.h"

#include <gtest/gtest.h>

namespace {

using namespace text_search_kit;

// Pages holding "P<n>", and "needle" on the pages listed.
std::function<void(TrpPage&, int)> NeedleOn(std::vector<int> pages) {
    return [pages](TrpPage& page, int number) {
        AddText(page, QStringLiteral("P%1").arg(number), 10000, 10000);
        if (std::find(pages.begin(), pages.end(), number) != pages.end())
            AddText(page, QStringLiteral("a needle here"), 20000, 30000);
    };
}

TEST(TextSearchEngine, AMatchOnlyOnPageSevenOfTen) {
    struct TCase {
        const char* Name;
        bool Cache;
        int Generated; // pages in the cache before the search
        std::vector<int> Requested;
        int Highest;
        bool AllSearched;
    };
    const TCase cases[] = {
        // Every page cached: all ten are searched, none asked for.
        {"all cached", true, 10, {}, 10, true},
        // Cached up to page 3: pages 4 to 7 are asked for one at a time.
        {"cached to 3", true, 3, {4, 5, 6, 7}, 7, false},
        // No cache: the page shown comes from the viewer, the rest are asked for.
        {"no cache", false, 0, {2, 3, 4, 5, 6, 7}, 7, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSearchFixture f(10, c.Cache);
        f.Report.Contents = NeedleOn({7});
        f.Viewer.SetReport(&f.Report);
        if (c.Generated > 0) f.Report.PublishRange(1, c.Generated);
        f.Show(1);
        f.Report.Requested.clear();
        f.Engine.StartingPageNo = 1;
        EXPECT_TRUE(f.Engine.Search(QStringLiteral("needle")));
        EXPECT_EQ(f.Engine.GotoPageNo(), 7);
        EXPECT_EQ(f.Viewer.AbsolutePageNo(), 7);
        EXPECT_EQ(f.Engine.HighestPageNoSearched(), c.Highest);
        EXPECT_EQ(f.Engine.AllPagesSearched(), c.AllSearched);
        // The viewer asked for page 7 at the end (served from the cache when it holds it).
        std::vector<int> requested = f.Report.Requested;
        if (!requested.empty() && requested.back() == 7 && c.Requested.size() < requested.size())
            requested.pop_back();
        EXPECT_EQ(requested, c.Requested);
        EXPECT_EQ(f.Engine.TotalOccurrences(), 1);
        // The viewer's device is back on the publisher, the engine's own is not.
        EXPECT_EQ(f.Viewer.ScreenDevice().Publisher(), &f.Report.Publisher());
        EXPECT_EQ(f.Engine.OffScreenDevice().Publisher(), nullptr);
        EXPECT_EQ(f.Viewer.Report(), &f.Report);
    }
}

TEST(TextSearchEngine, ASearchThatFindsNothingLeavesTheViewer) {
    TSearchFixture f(4);
    f.Report.Contents = NeedleOn({});
    f.Show(2);
    f.Engine.StartingPageNo = 1;
    EXPECT_FALSE(f.Engine.Search(QStringLiteral("needle")));
    EXPECT_EQ(f.Engine.GotoPageNo(), -1);
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 2);
    EXPECT_EQ(f.Engine.HighestPageNoSearched(), 4);
    EXPECT_TRUE(f.Engine.AllPagesSearched());
}

TEST(TextSearchEngine, OccurrencesInTextsAndMemos) {
    TSearchFixture f(1);
    f.Report.Contents = [&](TrpPage& page, int) {
        AddText(page, QStringLiteral("nothing"));
        AddText(page, QStringLiteral("needle and needle"), 30000, 50000);
        AddMemo(page, {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("the needle")},
                20000, 80000);
        AddText(page, QStringLiteral("needles, needle-like"), 20000, 150000);
    };
    f.Show(1);
    f.Engine.StartingPageNo = 1;
    ASSERT_TRUE(f.Engine.Search(QStringLiteral("needle")));
    TrpTextSearchPage* page = f.Engine.PageSearchList().GetPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->OccurrenceCount(), 5);
    // Reading order: the line of two, the memo's third line, then the last text.
    const TrpTextSearchOccurrence* first = page->GetOccurrence(0);
    const TrpTextSearchOccurrence* second = page->GetOccurrence(1);
    EXPECT_EQ(first->DrawCommandIndex, 1);
    EXPECT_EQ(first->OccurrenceIndex, 1);
    EXPECT_EQ(second->OccurrenceIndex, 2);
    EXPECT_EQ(first->Left, 30001);
    EXPECT_EQ(second->Left, 30002);
    EXPECT_EQ(first->Top, 50000);
    const TrpTextSearchOccurrence* inMemo = page->GetOccurrence(2);
    EXPECT_EQ(inMemo->LineNumber, 3);
    // Two of the memo's lines as the screen shows them below its top.
    auto* shownMemo = dynamic_cast<TrpDrawText*>(f.Viewer.CurrentPage()->GetDrawCommand(2));
    ASSERT_TRUE(shownMemo && shownMemo->IsMemo);
    TImageCanvas canvas(1, 1);
    const int lineHeight =
        TrpTextSearchToolboxRegistry::GetToolbox().CalculateLineHeight(*shownMemo, &canvas, 1.0);
    EXPECT_GT(lineHeight, 3000);
    EXPECT_EQ(inMemo->Top, 80000 + 2 * lineHeight);

    // Whole word: "needles" and the needle of "needle-like"... the hyphen is a delimiter.
    f.Settings.WholeWord = true;
    f.Engine.Reset();
    f.Engine.StartingPageNo = 1;
    ASSERT_TRUE(f.Engine.Search(QStringLiteral("needle")));
    EXPECT_EQ(f.Engine.TotalOccurrences(), 4);
    // Case: "NEEDLE" matches only without CaseSensitive.
    f.Settings.WholeWord = false;
    f.Settings.CaseSensitive = true;
    f.Engine.Reset();
    EXPECT_FALSE(f.Engine.Search(QStringLiteral("NEEDLE")));
    f.Settings.CaseSensitive = false;
    f.Engine.Reset();
    EXPECT_TRUE(f.Engine.Search(QStringLiteral("NEEDLE")));
}

TEST(TextSearchEngine, ThreeMatchesInARichTextSpreadOverItsHeight) {
    TSearchFixture f(1);
    f.Report.Contents = [&](TrpPage& page, int) {
        AddRich(page, QStringLiteral("one needle, two needle, three needle"), 100000, 3000);
    };
    f.Show(1);
    f.Engine.StartingPageNo = 1;
    ASSERT_TRUE(f.Engine.Search(QStringLiteral("needle")));
    TrpTextSearchPage* page = f.Engine.PageSearchList().GetPage(0);
    ASSERT_EQ(page->OccurrenceCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page->GetOccurrence(i)->Top, 100000 + 1000 * i);
        EXPECT_EQ(page->GetOccurrence(i)->LineNumber, 0);
        EXPECT_EQ(page->GetOccurrence(i)->OccurrenceIndex, i);
    }
    EXPECT_EQ(page->GetOccurrence(0)->StartCharPosition, 4);
    EXPECT_EQ(page->GetOccurrence(2)->StartCharPosition, 30);
}

TEST(TextSearchEngine, TheRichHighlightIsRestoredOnErase) {
    TSearchFixture f(1);
    f.Report.Contents = [&](TrpPage& page, int) { AddRich(page, QStringLiteral("find the needle here")); };
    f.Show(1);
    f.Engine.StartingPageNo = 1;
    ASSERT_TRUE(f.Engine.Search(QStringLiteral("needle")));
    auto* rich = dynamic_cast<TrpDrawRichText*>(f.Viewer.CurrentPage()->GetDrawCommand(0));
    ASSERT_NE(rich, nullptr);
    const QByteArray original = rich->RichTextStream;
    const auto colours = [&](const QByteArray& stream) {
        std::unique_ptr<TRichEditEx> edit = CreateReportRichEdit();
        edit->SetRtf(stream);
        edit->SetSelection(9, 6);
        return std::make_pair(edit->SelAttributes().Color(), edit->SelAttributes().BackColor());
    };
    const auto before = colours(original);
    ASSERT_TRUE(f.Engine.FirstOccurrence());
    f.Engine.HighlightPage(f.Viewer.CurrentPage());
    EXPECT_EQ(f.Engine.HighlightCount(), 0); // the rich text changed itself
    EXPECT_EQ(colours(rich->RichTextStream).first, rpHighlightTextColor);
    EXPECT_EQ(colours(rich->RichTextStream).second, rpHighlightColor);
    f.Engine.ClearHighlights();
    EXPECT_EQ(colours(rich->RichTextStream).first, before.first);
    EXPECT_NE(colours(rich->RichTextStream).second, rpHighlightColor);
}

TEST(TextSearchEngine, AWordInATableCellIsFoundAndHighlightedInItsCell) {
    // Three cells an inch wide; "needle" in the third.
    const QByteArray table =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\trowd\\cellx1440\\cellx2880\\cellx4320 "
        "\\pard\\intbl alpha\\cell beta\\cell the needle\\cell\\row}";
    TSearchFixture f(1);
    f.Report.Contents = [&](TrpPage& page, int) {
        TrpDrawRichText* rich = AddRich(page, QStringLiteral("x"));
        rich->RichTextStream = table;
        rich->EndCharPos = 21;
    };
    f.Show(1);
    f.Engine.StartingPageNo = 1;
    ASSERT_TRUE(f.Engine.Search(QStringLiteral("needle")));
    TrpTextSearchPage* found = f.Engine.PageSearchList().GetPage(0);
    ASSERT_EQ(found->OccurrenceCount(), 1);
    EXPECT_EQ(found->GetOccurrence(0)->StartCharPosition, 15);
    ASSERT_TRUE(f.Engine.FirstOccurrence());
    f.Engine.HighlightPage(f.Viewer.CurrentPage());
    auto* rich = dynamic_cast<TrpDrawRichText*>(f.Viewer.CurrentPage()->GetDrawCommand(0));
    ASSERT_NE(rich, nullptr);
    // Drawn at 72 pixels an inch, the highlight's background stands in the third cell, on the word.
    class TFills : public TQtCanvas {
    public:
        using TQtCanvas::TQtCanvas;
        void FillRect(int left, int top, int right, int bottom) override {
            if (Brush().Color == rpHighlightColor)
                Fills.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
            TQtCanvas::FillRect(left, top, right, bottom);
        }
        std::vector<QRect> Fills;
    };
    QImage image(400, 100, QImage::Format_RGB32);
    TFills canvas(image);
    rich->DrawOnCanvas(canvas, QRect(0, 0, 400, 100), QPoint(72, 72));
    ASSERT_EQ(canvas.Fills.size(), 1u);
    // The cell's left edge is 144 pt in, the text inset by 45 twips; "the " comes first.
    EXPECT_GT(canvas.Fills[0].left(), 144 + 10);
    EXPECT_LT(canvas.Fills[0].right(), 216);
    EXPECT_LT(canvas.Fills[0].top(), 10);
    f.Engine.ClearHighlights();
    EXPECT_EQ(rich->RichTextStream.contains("\\cellx4320"), true);
}

TEST(TextSearchEngine, TextHighlightsStandOnTheMatchAndLeaveWithThePage) {
    TSearchFixture f(2);
    f.Report.Contents = [&](TrpPage& page, int) {
        AddText(page, QStringLiteral("Total amount"), 20000, 40000);
    };
    f.Show(1);
    f.Engine.StartingPageNo = 1;
    f.Engine.SearchToLastPage = true;
    ASSERT_TRUE(f.Engine.Search(QStringLiteral("amount")));
    ASSERT_TRUE(f.Engine.FirstOccurrence());
    TrpPage* shown = f.Viewer.CurrentPage();
    const int commands = shown->GetDrawCommandCount();
    f.Engine.HighlightPage(shown);
    ASSERT_EQ(f.Engine.HighlightCount(), 1);
    auto* highlight = dynamic_cast<TrpDrawText*>(f.Engine.Highlight(0));
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->Text, QStringLiteral("amount"));
    EXPECT_EQ(highlight->Page(), shown);
    EXPECT_EQ(shown->GetDrawCommandCount(), commands + 1);
    EXPECT_EQ(highlight->Top, 40000);
    // It starts where "Total " ends: more than five letters' width to the right.
    EXPECT_GT(highlight->Left, 20000 + 5000);
    EXPECT_LT(highlight->Left, 20000 + 20000);
    EXPECT_GT(highlight->Width, 100);
    EXPECT_EQ(highlight->Color, rpHighlightColor);
    // A search again does not find the highlight itself.
    EXPECT_EQ(f.Engine.TotalOccurrences(), 2);
    // The next page replaces the page on screen: the highlight goes with it.
    f.Viewer.GotoPage(2);
    EXPECT_EQ(f.Engine.HighlightCount(), 0);
}

TEST(TextSearchEngine, CurrentOccurrenceNumberCountsOverThreePages) {
    TSearchFixture f(3, true);
    f.Report.Contents = [](TrpPage& page, int number) {
        for (int i = 0; i < number; ++i)
            AddText(page, QStringLiteral("needle"), 20000, 20000 + 10000 * i);
    };
    f.Viewer.SetReport(&f.Report);
    f.Report.PublishRange(1, 3);
    f.Show(1);
    f.Engine.StartingPageNo = 1;
    ASSERT_TRUE(f.Engine.Search(QStringLiteral("needle")));
    EXPECT_EQ(f.Engine.TotalOccurrences(), 6);
    QList<int> numbers, pages;
    for (bool more = f.Engine.FirstOccurrence(); more; more = f.Engine.NextOccurrence()) {
        numbers << f.Engine.CurrentOccurrenceNumber();
        pages << f.Engine.CurrentPageNo();
    }
    EXPECT_EQ(numbers, (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(pages, (QList<int>{1, 2, 2, 3, 3, 3}));
    f.Engine.ResetSearchIndex(3);
    EXPECT_EQ(f.Engine.CurrentOccurrenceNumber(), 3);
    EXPECT_TRUE(f.Engine.GotoOccurrencePage(2));
    EXPECT_EQ(f.Engine.CurrentOccurrenceNumber(), 1);
}

TEST(TextSearchEngine, NavigateForwardFindsTheNextPageWithMatches) {
    TSearchFixture f(9);
    f.Report.Contents = NeedleOn({2, 5, 8});
    f.Show(1);
    f.Engine.StartingPageNo = 1;
    ASSERT_TRUE(f.Engine.Search(QStringLiteral("needle")));
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 2);
    EXPECT_EQ(f.Engine.NavigateForward(QStringLiteral("needle"), true), 5);
    EXPECT_EQ(f.Engine.TotalOccurrences(), 2);
    EXPECT_FALSE(f.Engine.AllPagesSearched());
    // Without stopping: to the last page, the last page with matches.
    EXPECT_EQ(f.Engine.NavigateForward(QStringLiteral("needle"), false), 8);
    EXPECT_TRUE(f.Engine.AllPagesSearched());
    EXPECT_EQ(f.Engine.TotalOccurrences(), 3);
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 2);
}

TEST(TextSearchEngine, CancellingStopsTheWalk) {
    TSearchFixture f(10);
    f.Report.Contents = NeedleOn({9});
    f.Show(1);
    int pumps = 0;
    SetReportEventPump([&] {
        if (++pumps == 3) f.Engine.CancelSearch();
    });
    f.Engine.StartingPageNo = 1;
    EXPECT_FALSE(f.Engine.Search(QStringLiteral("needle")));
    SetReportEventPump(nullptr);
    EXPECT_TRUE(f.Engine.Cancelled());
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 1);
    EXPECT_EQ(f.Engine.TotalOccurrences(), 0);
    EXPECT_EQ(f.Viewer.ScreenDevice().Publisher(), &f.Report.Publisher());
}

TEST(TextSearchEngine, RegistriesAndMisuse) {
    RegisterTextSearch();
    // The last registration of a name wins.
    TrpTextSearchEngineRegistry::Register(QStringLiteral("Full Search"),
                                          [] { return std::make_unique<TrpTextSearchEngine>(); });
    EXPECT_EQ(TrpTextSearchEngineRegistry::FindEngine(QStringLiteral("Full Search"))()->EngineName(),
              QStringLiteral("Standard Search"));
    TrpTextSearchEngineRegistry::UnRegister(QStringLiteral("Full Search"));
    EXPECT_EQ(TrpTextSearchEngineRegistry::FindEngine(QStringLiteral("Full Search"))()->EngineName(),
              QStringLiteral("Full Search"));
    EXPECT_FALSE(TrpTextSearchEngineRegistry::FindEngine(QStringLiteral("None")));
    EXPECT_THROW(TrpTextSearchEngineRegistry::Register(QStringLiteral("X"), nullptr), ESearchError);

    // A pair registered twice and unregistered once stays registered; a memo (a descendant
    // class's command) finds the text highlighter.
    const int count = TrpTextSearchDrawCommandHighlightRegistry::Count();
    TrpTextSearchDrawCommandHighlightRegistry::Register<TrpDrawText, TrpTextSearchSelectionHighlighter>();
    TrpTextSearchDrawCommandHighlightRegistry::UnRegister<TrpDrawText, TrpTextSearchSelectionHighlighter>();
    EXPECT_EQ(TrpTextSearchDrawCommandHighlightRegistry::Count(), count);
    TrpDrawVar variable;
    EXPECT_NE(dynamic_cast<TrpTextSearchSelectionHighlighter*>(
                  &TrpTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(variable)),
              nullptr);
    TrpDrawShape shape;
    EXPECT_FALSE(TrpTextSearchDrawCommandHighlightRegistry::IsRegistered(shape));
    EXPECT_THROW(TrpTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(shape),
                 ESearchError);

    // Without a viewer (or one without a report) there is nothing to search.
    TrpTextSearchRichTextEngine engine;
    EXPECT_THROW(engine.Search(QStringLiteral("x")), ESearchEngineError);
    TrpViewer viewer;
    EXPECT_THROW(engine.SetViewer(&viewer), ESearchEngineError);
    EXPECT_THROW(engine.NavigateForward(QStringLiteral("x"), true), ESearchEngineError);
    EXPECT_THROW(engine.CancelSearch(), ESearchEngineError);
}

} // namespace
