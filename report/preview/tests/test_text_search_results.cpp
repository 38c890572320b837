// The text search's settings, results with their cursor, and the matching toolbox.

#include "DrawCommand.h"
#include "ProducerSettings.h"
#include "TextSearchResults.h"
#include "TextSearchToolbox.h"

#include "Canvas.h"

#include <gtest/gtest.h>

namespace {

// A list of pages numbered from 1 holding the given numbers of matches.
std::unique_ptr<TrpTextSearchPageList> ListOf(std::initializer_list<int> counts) {
    auto list = std::make_unique<TrpTextSearchPageList>();
    int pageNo = 0;
    for (int count : counts) {
        auto page = std::make_unique<TrpTextSearchPage>();
        // Pages are numbered from 1 in list order, so ListOf({2, 3, 1}) gives pages 1, 2 and 3 at
        // indexes 0, 1 and 2.
        page->PageNo = ++pageNo;
        for (int i = 0; i < count; ++i) {
            auto occurrence = std::make_unique<TrpTextSearchOccurrence>();
            // The index encodes page and position: the first match of page 2 gets 2 * 10 + 0 = 20,
            // which lets a test tell the page from the number alone.
            occurrence->DrawCommandIndex = pageNo * 10 + i;
            page->AddOccurrence(std::move(occurrence));
        }
        list->AddPage(std::move(page));
    }
    return list;
}

// The cursor as "page:index" (or "-" for no match).
QString At(const TrpTextSearchPageList& list, const TrpTextSearchOccurrence* occurrence) {
    // A null match gives "-" without reading the cursor, which may still stand on the last page it
    // reached.
    if (!occurrence) return QStringLiteral("-");
    return QStringLiteral("%1:%2").arg(list.CurrentPageNo()).arg(list.CurrentOccurrenceIndex());
}

TEST(TextSearchSettings, VisibleFollowsEnabledUnlessSearchOnPreview) {
    TrpTextSearchSettings settings;
    EXPECT_TRUE(settings.Enabled);
    EXPECT_FALSE(settings.Visible());
    EXPECT_EQ(settings.DefaultString, QStringLiteral("<FindText>"));
    settings.Enabled = false;
    // With Enabled off, Visible() reads false even after SetVisible(true); turning on the search
    // on preview then makes it true with no second SetVisible call.
    settings.SetVisible(true);
    EXPECT_FALSE(settings.Visible());
    settings.SetSearchOnPreview(true);
    EXPECT_TRUE(settings.Visible());
    // A new settings object starts with Enabled true and Visible() false, so the opposite values
    // read below can only have come from Assign.
    TrpTextSearchSettings copy;
    copy.Assign(settings);
    EXPECT_TRUE(copy.Visible());
    EXPECT_FALSE(copy.Enabled);
    EXPECT_TRUE(copy.SearchOnPreview());
}

TEST(TextSearchResults, OccurrencesSortIntoReadingOrder) {
    TrpTextSearchPage page;
    // Each pair is top, then left. Top decides first, so number 2 at (100, 9000) leads despite its
    // large left; 1 and 3 at (500, 100) follow, and 0 at (500, 2000) ends the order.
    const std::pair<int, int> places[] = {{500, 2000}, {500, 100}, {100, 9000}, {500, 100}};
    int index = 0;
    for (auto [top, left] : places) {
        auto occurrence = std::make_unique<TrpTextSearchOccurrence>();
        occurrence->Top = top;
        occurrence->Left = left;
        occurrence->DrawCommandIndex = index++;
        page.AddOccurrence(std::move(occurrence));
    }
    page.SortOccurrences();
    QList<int> order;
    for (int i = 0; i < page.OccurrenceCount(); ++i) order << page.GetOccurrence(i)->DrawCommandIndex;
    // Equal places stay in the order they were found.
    EXPECT_EQ(order, (QList<int>{2, 1, 3, 0}));
    // Four matches make 0 to 3 the valid indexes; a step outside at either end throws instead of
    // returning null.
    EXPECT_THROW(page.GetOccurrence(4), ESearchError);
    EXPECT_THROW(page.GetOccurrence(-1), ESearchError);
}

TEST(TextSearchResults, CursorWalksPagesInOrder) {
    auto list = ListOf({2, 3, 1});
    EXPECT_EQ(list->TotalOccurrences(), 6);
    QStringList forwards;
    // At takes the list by reference and reads the cursor in its body, after the move made in its
    // argument.
    forwards << At(*list, list->FirstOccurrence());
    // Five of the six steps reach the remaining matches; the sixth runs off the end and yields the
    // closing "-".
    for (int i = 0; i < 6; ++i) forwards << At(*list, list->NextOccurrence());
    EXPECT_EQ(forwards.join(' '), QStringLiteral("1:0 1:1 2:0 2:1 2:2 3:0 -"));
    // Running off the end leaves the page index on the last page, 2 counted from zero.
    EXPECT_EQ(list->CurrentTextSearchPageIndex(), 2);
    QStringList backwards;
    backwards << At(*list, list->LastOccurrence());
    for (int i = 0; i < 6; ++i) backwards << At(*list, list->PriorOccurrence());
    EXPECT_EQ(backwards.join(' '), QStringLiteral("3:0 2:2 2:1 2:0 1:1 1:0 -"));

    // ResetSearchIndex 4: the second page, its third match; Next: the third page's only one.
    list->ResetSearchIndex(4);
    EXPECT_EQ(At(*list, list->CurrentOccurrence()), QStringLiteral("2:2"));
    EXPECT_EQ(At(*list, list->NextOccurrence()), QStringLiteral("3:0"));
    // Six matches make 0 to 5 the valid numbers, so 6 is the first one refused.
    EXPECT_THROW(list->ResetSearchIndex(6), ESearchError);
    EXPECT_THROW(list->ResetSearchIndex(-1), ESearchError);

    // GotoPage makes the page's first match current.
    EXPECT_EQ(list->GotoPage(2)->PageNo, 2);
    EXPECT_EQ(list->CurrentDrawCommandIndex(), 20);
    EXPECT_EQ(list->FindPageIndex(3), 2);
    EXPECT_EQ(list->FindPageIndex(9), -1);
    // GotoPage(2) stood at page index 1, yet 2 is expected here: a FindPageIndex that succeeds
    // also moves the current page, and the failed search for 9 leaves it there.
    EXPECT_EQ(list->CurrentTextSearchPageIndex(), 2);
}

TEST(TextSearchResults, CurrentOccurrenceNumberIsTheInverseOfResetSearchIndex) {
    auto list = ListOf({2, 3, 1});
    // Counting from the first match: 0, 1, 2... over the three pages.
    QList<int> numbers;
    // The loop header moves the cursor and the body asks for its number, so the number is read
    // from the list's state and not from the occurrence.
    for (auto* occurrence = list->FirstOccurrence(); occurrence; occurrence = list->NextOccurrence())
        numbers << list->CurrentOccurrenceNumber();
    EXPECT_EQ(numbers, (QList<int>{0, 1, 2, 3, 4, 5}));
    for (int number = 0; number < 6; ++number) {
        list->ResetSearchIndex(number);
        EXPECT_EQ(list->CurrentOccurrenceNumber(), number);
    }
}

TEST(TextSearchResults, AnEmptyListHasNoMatches) {
    TrpTextSearchPageList list;
    EXPECT_EQ(list.FirstOccurrence(), nullptr);
    EXPECT_EQ(list.NextOccurrence(), nullptr);
    EXPECT_EQ(list.PriorOccurrence(), nullptr);
    EXPECT_EQ(list.CurrentOccurrence(), nullptr);
    // LastOccurrence is the exception on an empty list: it throws, where the other moves return
    // null.
    EXPECT_THROW(list.LastOccurrence(), ESearchError);
    EXPECT_EQ(list.CurrentPageNo(), -1);
    EXPECT_EQ(list.CurrentDrawCommandIndex(), -1);
    EXPECT_EQ(list.GotoPage(1), nullptr);
    EXPECT_EQ(list.TotalOccurrences(), 0);
    EXPECT_EQ(list.CurrentOccurrenceNumber(), -1);
    auto full = ListOf({1, 1});
    // Moves the cursor to the second page, so that Clear has a position to reset and not just
    // pages to drop.
    full->LastOccurrence();
    full->Clear();
    EXPECT_EQ(full->PageCount(), 0);
    EXPECT_EQ(full->CurrentTextSearchPageIndex(), -1);
    EXPECT_EQ(full->CurrentTextSearchPage(), nullptr);
}

TEST(TextSearchToolbox, FindText) {
    // FindText returns a position counted from 1, with 0 for no match.
    const TrpTextSearchToolbox& toolbox = TrpTextSearchToolboxRegistry::GetToolbox();
    struct TCase {
        const char* Text;
        const char* Search;
        bool WholeWord;
        bool CaseSensitive;
        int Expected;
    };
    // With whole words, "abcd abc" passes over the candidate at 1, which a d follows, and finds
    // the one at 6. "x\tabc" gives 0 because a tab does not count as a delimiter, and an empty
    // search text gives 0 too.
    const TCase cases[] = {
        {"abc def", "abc", true, false, 1},   {"x abc", "abc", true, false, 3},
        {"x (abc)", "abc", true, false, 4},   {"abcd", "abc", true, false, 0},
        {"x abcd", "abc", true, false, 0},    {"abcd abc", "abc", true, false, 6},
        {"ab", "abc", true, false, 0},        {"a,b", ",", true, false, 2},
        {"xABC", "abc", false, false, 2},     {"xABC", "abc", false, true, 0},
        {"ABC abc", "abc", true, true, 5},    {"x\tabc", "abc", true, false, 0},
        {"", "abc", false, false, 0},         {"abc", "", false, false, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(toolbox.FindText(QString::fromUtf8(c.Text), QString::fromUtf8(c.Search), c.WholeWord,
                                   c.CaseSensitive),
                  c.Expected)
            << c.Text << " / " << c.Search;
    EXPECT_EQ(TrpTextSearchToolboxRegistry::WordDelimiters().size(), 30);
    // The two flags do not mean what FindText's mean: true, true replaces the capital A along with
    // the small ones, while false, false below replaces just the exact "A".
    EXPECT_EQ(toolbox.ReplaceText("a-A-a", "a", true, true, "b"), QStringLiteral("b-b-b"));
    EXPECT_EQ(toolbox.ReplaceText("a-A-a", "A", false, false, "b"), QStringLiteral("a-b-a"));
}

TEST(TextSearchToolbox, ARegisteredToolboxReplacesTheStandardOne) {
    struct TExact : TrpTextSearchToolbox {
        // Matches the whole text or nothing, so "abc" in "abc d" gives 0 here and 1 with the
        // standard toolbox; the result shows which one answered.
        int FindText(const QString& text, const QString& searchText, bool, bool) const override {
            return text == searchText ? 1 : 0;
        }
    };
    TrpTextSearchToolboxRegistry::Register(std::make_shared<TExact>());
    EXPECT_EQ(TrpTextSearchToolboxRegistry::GetToolbox().FindText("abc d", "abc", false, false), 0);
    // The registration is shared through static calls, so it has to be undone here or later tests
    // would get the exact matcher. The toolbox is fetched anew after each change.
    TrpTextSearchToolboxRegistry::UnRegister();
    EXPECT_EQ(TrpTextSearchToolboxRegistry::GetToolbox().FindText("abc d", "abc", false, false), 1);
}

TEST(TextSearchToolbox, LineHeightTakesTheDrawnLineWhenCloseToTheMeasuredOne) {
    TImageCanvas canvas(10, 10);
    const TrpTextSearchToolbox& toolbox = TrpTextSearchToolboxRegistry::GetToolbox();
    TrpDrawText text;
    text.Font.Size = 10;
    // The canvas gets the same font as the text, so the height measured here is the one the
    // toolbox should arrive at.
    canvas.SetFont(CanvasFontOf(text.Font, canvas.PixelsPerInch()));
    const int measured = canvas.TextExtent(QStringLiteral("Wg")).height();
    // Pixels over pixels per inch gives inches, and dividing by 0.03937 gives millimetres. At 96
    // per inch, 96 pixels are 25.4 mm, or 25400 thousandths.
    const auto thousandths = [&](int pixels) {
        return int(std::lround(pixels / double(canvas.PixelsPerInch()) / double(0.03937f) * 1000));
    };
    // A line drawn one pixel taller than measured counts as drawn; far off, the measure holds.
    text.DrawTop = 0;
    text.DrawBottom = measured + 1;
    // One extra pixel is accepted from a measured height of 10 pixels up; for a smaller font it is
    // already too far off and the measured height is expected.
    EXPECT_EQ(toolbox.CalculateLineHeight(text, &canvas, 1.0), thousandths(measured + (measured >= 10 ? 1 : 0)));
    text.DrawBottom = measured + 5;
    EXPECT_EQ(toolbox.CalculateLineHeight(text, &canvas, 1.0), thousandths(measured));
    // A memo of three lines drawn in three measured heights gives one line.
    text.IsMemo = true;
    text.WrappedText = QStringList{"a", "b", "c"};
    // Three lines share the drawn height, so 3 * measured / 3 comes back to one measured line.
    text.DrawBottom = 3 * measured;
    EXPECT_EQ(toolbox.CalculateLineHeight(text, &canvas, 1.0), thousandths(measured));
    // At double scale the page's height stays.
    EXPECT_NEAR(toolbox.CalculateLineHeight(text, &canvas, 2.0), thousandths(measured), 300);
    // The calls above, the scaled one included, must leave the caller's canvas font as they found
    // it.
    EXPECT_EQ(canvas.Font().Height, CanvasFontOf(text.Font, canvas.PixelsPerInch()).Height);
    EXPECT_THROW(toolbox.CalculateLineHeight(text, nullptr, 1.0), ESearchError);
}

} // namespace
