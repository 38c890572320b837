// The layout of a view's items as a pure function: the chevron, separators, wrapping, line
// breaks, vertical columns, centring, menus and scrolling popups.

#include "TlbLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TTlbLayoutItem Button(int width = 23, int height = 22) {
    TTlbLayoutItem item;
    item.Size = {width, height};
    return item;
}

TTlbLayoutItem Separator() {
    TTlbLayoutItem item;
    item.Size = {6, 6};
    item.Separator = true;
    return item;
}

TTlbLayoutItem Chevron() {
    TTlbLayoutItem item;
    item.Chevron = true;
    return item;
}

// Items from a pattern: 'I' an item, 'S' a separator, 'H' a hidden item, 'C' a control.
std::vector<TTlbLayoutItem> Pattern(const std::string& pattern) {
    std::vector<TTlbLayoutItem> items;
    for (const char c : pattern) {
        TTlbLayoutItem item = c == 'S' ? Separator() : Button();
        item.Candidate = c != 'H';
        item.Control = c == 'C';
        items.push_back(item);
    }
    return items;
}

// One digit per slot in item order, so a chevron appended to the items is the last digit.
std::string Shown(const TTlbLayoutResult& result) {
    std::string shown;
    for (const TTlbLayoutSlot& slot : result.Slots)
        shown += slot.Shown ? '1' : '0';
    return shown;
}

} // namespace

TEST(TlbLayout, FiveItemsGiveWayToAChevron) {
    // Five items of 23 take 115, but the line ends at 90. The chevron takes 78 to 90, so 78 are
    // left: three items make 69 and a fourth would make 92. KeepOrder lists item numbers from the
    // one kept longest to the one given up first; with 1, 2, 3, 4, 0 the items 1, 2 and 3 stay.
    // Controls that overflow call for the chevron but do not enable it.
    struct Case {
        const char* Name;
        std::vector<int> KeepOrder;
        bool Controls;
        std::string Shown;
        std::string Overflowed;
        bool Enabled;
    } cases[] = {
        {"display order", {}, false, "111001", "000110", true},
        {"the first item kept least", {1, 2, 3, 4, 0}, false, "011101", "100010", true},
        {"controls only: the chevron stays disabled", {}, true, "111001", "000110", false},
    };
    for (const Case& k : cases) {
        std::vector<TTlbLayoutItem> items(5, Button());
        for (TTlbLayoutItem& item : items)
            item.Control = k.Controls;
        items.push_back(Chevron());
        TTlbLayoutParams params;
        params.ChevronStart = 90;
        params.ChevronLength = 12;
        params.KeepOrder = k.KeepOrder;
        const TTlbLayoutResult result = LayoutViewers(items, params);
        EXPECT_EQ(Shown(result), k.Shown) << k.Name;
        std::string overflowed;
        for (const TTlbLayoutSlot& slot : result.Slots)
            overflowed += slot.Overflowed ? '1' : '0';
        EXPECT_EQ(overflowed, k.Overflowed) << k.Name;
        EXPECT_TRUE(result.ChevronNeeded) << k.Name;
        EXPECT_EQ(result.ChevronEnabled, k.Enabled) << k.Name;
        EXPECT_EQ(result.Slots[5].Area, (TTlbRect{78, 0, 90, 22})) << k.Name << ": the chevron at 78-90";
        EXPECT_EQ(result.BaseSize, QSize(115, 22)) << k.Name << ": the unwrapped length counts every item";
        EXPECT_EQ(result.NewSize, QSize(69, 22)) << k.Name;
    }

    // Room enough, or no chevron start: no chevron.
    std::vector<TTlbLayoutItem> items(5, Button());
    items.push_back(Chevron());
    TTlbLayoutParams params;
    params.ChevronLength = 12;
    // 0 stands for no chevron start. At 115 the items fit to the pixel: the limit is inclusive,
    // and the chevron's 12 are set aside just when something overflows.
    for (const int start : {0, 115, 200}) {
        params.ChevronStart = start;
        const TTlbLayoutResult result = LayoutViewers(items, params);
        EXPECT_FALSE(result.ChevronNeeded) << start;
        EXPECT_EQ(Shown(result), "111110") << start;
    }
}

TEST(TlbLayout, AnEmptyViewIs23By22) {
    // No items, hidden items alone and separators alone come to the same: there is nothing to
    // show, yet the view keeps the size of one default button.
    for (const std::string& pattern : {std::string(), std::string("HH"), std::string("SS")}) {
        const TTlbLayoutResult result = LayoutViewers(Pattern(pattern), {});
        EXPECT_EQ(result.NewSize, QSize(23, 22)) << pattern;
        EXPECT_EQ(result.BaseSize, QSize(23, 22)) << pattern;
    }
}

TEST(TlbLayout, SeparatorsNeverStartEndOrTouch) {
    struct Case {
        std::string Pattern;
        std::string Shown;
    } cases[] = {
        {"SIS", "010"},     {"ISSI", "1101"},     {"ISHSI", "11001"}, {"IHSI", "1011"},
        {"ISCSI", "11111"}, {"SSIISS", "001100"}, {"ISI", "111"},     {"IS", "10"},
    };
    // Of separators that meet, the first stays, even when a hidden item lies between them: ISHSI
    // shows 11001.
    for (const Case& k : cases)
        EXPECT_EQ(Shown(LayoutViewers(Pattern(k.Pattern), {})), k.Shown) << k.Pattern;

    // Giving way to the chevron never leaves a separator at an end or beside another.
    std::vector<TTlbLayoutItem> items = Pattern("IISIISII");
    items.push_back(Chevron());
    TTlbLayoutParams params;
    params.ChevronLength = 12;
    // The chevron leaves 80 - 12 = 68. Two items take 46 and the separator brings them to 52, but
    // the third item would end at 75 and gives way; the separator would then stand last, so it
    // goes too.
    params.ChevronStart = 80;
    const TTlbLayoutResult result = LayoutViewers(items, params);
    EXPECT_EQ(Shown(result), "110000001") << "two items and the chevron";
}

TEST(TlbLayout, AWrapSeparatorIsASixPixelBarAcross) {
    // Three items, a separator, three items; a wrap length of 100 breaks at the separator.
    const std::vector<TTlbLayoutItem> items = Pattern("IIISIII");
    TTlbLayoutParams params;
    params.WrapLength = 100;
    // The separator ends at 75, the next item at 98 and the one after at 121, over 100. The break
    // goes back to the separator instead of falling before that last item, and the separator turns
    // into the bar. Height 50 is 22 + 6 + 22; WrappedLines counts breaks, so two lines give 1.
    const TTlbLayoutResult result = LayoutViewers(items, params);
    EXPECT_EQ(result.WrappedLines, 1);
    const TTlbLayoutSlot& bar = result.Slots[3];
    EXPECT_TRUE(bar.Shown);
    EXPECT_TRUE(bar.LineBreak);
    EXPECT_EQ(bar.Area, (TTlbRect{0, 22, 100, 28})) << "6 thick across the whole width";
    EXPECT_EQ(result.Slots[4].Area, (TTlbRect{0, 28, 23, 50})) << "the next line after the bar";
    EXPECT_EQ(result.NewSize, QSize(100, 50));
    EXPECT_EQ(result.BaseSize, QSize(144, 22));

    // Without a separator an item that does not fit starts the next line.
    const TTlbLayoutResult plain = LayoutViewers(Pattern("IIIII"), params);
    EXPECT_EQ(plain.WrappedLines, 1);
    EXPECT_EQ(plain.Slots[4].Area, (TTlbRect{0, 22, 23, 44}));
}

TEST(TlbLayout, VerticalWrapRunsRightToLeft) {
    TTlbLayoutParams params;
    params.Axis = TTlbAxis::Vertical;
    params.WrapLength = 50;
    // Two items reach 44 and a third would reach 66, over 50, so two columns of 23 make the width
    // 46. The height is the wrap length of 50, not the 44 in use.
    const TTlbLayoutResult result = LayoutViewers(Pattern("IIII"), params);
    EXPECT_EQ(result.WrappedLines, 1);
    EXPECT_EQ(result.NewSize, QSize(46, 50));
    // The first column is the right one.
    EXPECT_EQ(result.Slots[0].Area, (TTlbRect{23, 0, 46, 22}));
    EXPECT_EQ(result.Slots[1].Area, (TTlbRect{23, 22, 46, 44}));
    EXPECT_EQ(result.Slots[2].Area, (TTlbRect{0, 0, 23, 22}));
}

TEST(TlbLayout, ItemsCentreOnTheirLineAndMenusWiden) {
    // A toolbar: the short item is centred in the tallest's line; the separator fills it.
    std::vector<TTlbLayoutItem> items{Button(23, 22), Separator(), Button(30, 16)};
    TTlbLayoutResult result = LayoutViewers(items, {});
    EXPECT_EQ(result.Slots[2].Area, (TTlbRect{29, 3, 59, 19}));
    EXPECT_EQ(result.Slots[1].Area, (TTlbRect{23, 0, 29, 22}));
    // A toolbar in a thicker row: centred in the row.
    TTlbLayoutParams row;
    row.StartSize = {0, 30};
    result = LayoutViewers(items, row);
    EXPECT_EQ(result.Slots[0].Area, (TTlbRect{0, 4, 23, 26}));
    // A menu: rows one below the other, each as wide as the widest.
    TTlbLayoutParams menu;
    menu.ForToolbar = false;
    std::vector<TTlbLayoutItem> rows{Button(50, 20), Button(80, 20)};
    for (TTlbLayoutItem& item : rows)
        item.ToolbarSized = false;
    result = LayoutViewers(rows, menu);
    EXPECT_EQ(result.Slots[0].Area, (TTlbRect{0, 0, 80, 20}));
    EXPECT_EQ(result.Slots[1].Area, (TTlbRect{0, 20, 80, 40}));
    // Floating: the margins 4, 2, 4, 1.
    TTlbLayoutParams floating;
    // The margins add to the size of the view: 4 + 46 + 4 = 54 across and 2 + 22 + 1 = 25 down.
    floating.Axis = TTlbAxis::Floating;
    result = LayoutViewers(Pattern("II"), floating);
    EXPECT_EQ(result.Slots[0].Area, (TTlbRect{4, 2, 27, 24}));
    EXPECT_EQ(result.NewSize, QSize(54, 25));
}

TEST(TlbLayout, APopupOverItsLimitScrolls) {
    std::vector<TTlbLayoutItem> items(10, Button(60, 20));
    for (TTlbLayoutItem& item : items)
        item.ToolbarSized = false;
    TTlbLayoutParams params;
    params.ForToolbar = false;
    params.HeightLimit = 100;
    // Ten rows of 20 make 200 against a limit of 100, so the position is held between 0 and 100:
    // 500 becomes 100 and -5 becomes 0. A row is shown when it lies whole between the zones. At
    // 40, row 2 lies at 0 to 20 under the upper zone and row 6 at 80 to 100 under the lower one,
    // which leaves rows 3 to 5.
    struct Case {
        int ScrollPos;
        int Expected;
        bool Up;
        bool Down;
        std::string Shown;
    } cases[] = {
        {0, 0, false, true, "1111000000"},
        {40, 40, true, true, "0001110000"},
        {500, 100, true, false, "0000001111"},
        {-5, 0, false, true, "1111000000"},
    };
    for (const Case& k : cases) {
        params.ScrollPos = k.ScrollPos;
        const TTlbLayoutResult result = LayoutViewers(items, params);
        EXPECT_EQ(result.ScrollPos, k.Expected) << k.ScrollPos;
        EXPECT_EQ(result.UpZone, k.Up) << k.ScrollPos;
        EXPECT_EQ(result.DownZone, k.Down) << k.ScrollPos;
        EXPECT_EQ(Shown(result), k.Shown) << k.ScrollPos;
        EXPECT_EQ(result.NewSize.height(), 100) << k.ScrollPos;
        for (size_t i = 0; i < result.Slots.size(); ++i) {
            const TTlbLayoutSlot& slot = result.Slots[i];
            // Every item here is a candidate, so a slot that is not shown can be out of sight
            // through scrolling alone.
            EXPECT_EQ(slot.Scrolled, !slot.Shown) << k.ScrollPos << " item " << i;
            if (slot.Shown) {
                EXPECT_GE(slot.Area.Top, k.Up ? ScrollZoneHeight : 0) << k.ScrollPos << " item " << i;
                EXPECT_LE(slot.Area.Bottom, k.Down ? 100 - ScrollZoneHeight : 100) << k.ScrollPos << " item " << i;
            }
        }
    }
}
