// How a dock arranges its windows, as a pure function: positions kept where there is room,
// overlaps pushed, gaps closed from the end, rows wrapped, full-size windows alone, new rows
// opened by a drop, shrinking windows shrunk, and damaged requests that cannot hang it.

#include "TlbDockArrange.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TTlbDockBar Bar(int length, int row, int position, TTlbShrinkMode mode = TTlbShrinkMode::tbsmNone,
                int minimum = 0) {
    TTlbDockBar bar;
    bar.DockRow = row;
    bar.DockPos = position;
    bar.FullLength = length;
    bar.MinLength = minimum ? minimum : length;
    bar.BaseThickness = 22;
    bar.CurrentThickness = 22;
    bar.ShrinkMode = mode;
    return bar;
}

TTlbDockArrangeInput Dock(int length) {
    TTlbDockArrangeInput input;
    input.RowLength = length;
    return input;
}

// "row:position+length" for every bar.
std::string Places(const TTlbDockArrangement& result) {
    std::string places;
    for (const TTlbArrangedBar& bar : result.Bars) {
        if (!places.empty()) places += ' ';
        places += std::to_string(bar.Row) + ':' + std::to_string(bar.Position) + '+' + std::to_string(bar.Length);
    }
    return places;
}

// A row of bars in a dock of a length, and where they go.
struct TPlacesCase {
    const char* Name;
    std::vector<TTlbDockBar> Bars;
    int Length;
    std::string Places;
};

} // namespace

TEST(TlbDockArrange, PositionsKeptPushedOrClosedFromTheEnd) {
    const TPlacesCase cases[] = {
        {"overlap: the second pushed after the first",
         {Bar(100, 0, 0, TTlbShrinkMode::tbsmChevron, 30), Bar(100, 0, 50, TTlbShrinkMode::tbsmChevron, 30)},
         300,
         "0:0+100 0:100+100"},
        {"gaps closed from the end", {Bar(100, 0, 0), Bar(100, 0, 250)}, 300, "0:0+100 0:200+100"},
        {"room: the gap stays", {Bar(100, 0, 0), Bar(100, 0, 150)}, 300, "0:0+100 0:150+100"},
        {"-1 places each right after the one before", {Bar(100, 0, -1), Bar(80, 0, -1)}, 300, "0:0+100 0:100+80"},
        {"sorted by row and position", {Bar(100, 0, 200), Bar(100, 0, 0)}, 400, "0:200+100 0:0+100"},
        {"an empty row closes", {Bar(100, 3, 0), Bar(100, 7, 0)}, 300, "0:0+100 1:0+100"},
        {"hidden bars take no room",
         {Bar(100, 0, 0), [] {
              TTlbDockBar hidden = Bar(100, 0, 10);
              hidden.Shown = false;
              return hidden;
          }(),
          Bar(100, 0, 1)},
         300,
         "0:0+100 -1:0+0 0:100+100"},
    };
    for (const TPlacesCase& k : cases)
        EXPECT_EQ(Places(ArrangeDockedWindows(k.Bars, Dock(k.Length), nullptr)), k.Places) << k.Name;
}

TEST(TlbDockArrange, AWindowRequestedOverAnotherMakesItGiveWay) {
    // Chevron windows of 100 (30 at the least) in a row too short for them: a requested
    // position inside the window ahead asks that one to give way (a window dragged over
    // another); positions one after the other shrink the row from its end.
    const auto row = [](std::vector<int> positions) {
        std::vector<TTlbDockBar> bars;
        for (const int position : positions)
            bars.push_back(Bar(100, 0, position, TTlbShrinkMode::tbsmChevron, 30));
        return bars;
    };
    const TPlacesCase cases[] = {
        {"dragged to 50 over the first", row({0, 50}), 150, "0:0+50 0:50+100"},
        {"in order 0, 1, 2: the leading ones give way", row({0, 1, 2}), 250, "0:0+50 0:50+100 0:150+100"},
        {"-1 each: the same", row({-1, -1, -1}), 250, "0:0+50 0:50+100 0:150+100"},
        {"at their places: the last gives way", row({0, 100, 200}), 250, "0:0+100 0:100+100 0:200+50"},
        {"room for all: nobody gives way", row({0, 1, 2}), 300, "0:0+100 0:100+100 0:200+100"},
    };
    for (const TPlacesCase& k : cases)
        EXPECT_EQ(Places(ArrangeDockedWindows(k.Bars, Dock(k.Length), nullptr)), k.Places) << k.Name;

    // Adopted where there is room, positions in order become those places.
    TTlbDockArrangeInput wide = Dock(300);
    wide.AdoptPositions = true;
    const TTlbDockArrangement adopted = ArrangeDockedWindows(row({0, 1, 2}), wide, nullptr);
    std::vector<TTlbDockBar> placed = row({0, 1, 2});
    for (size_t i = 0; i < placed.size(); ++i)
        placed[i].DockPos = adopted.Bars[i].DockPos;
    EXPECT_EQ(Places(ArrangeDockedWindows(placed, Dock(250), nullptr)), "0:0+100 0:100+100 0:200+50");
}

TEST(TlbDockArrange, RowsWrapUnlessLimitedToOne) {
    const std::vector<TTlbDockBar> bars{Bar(150, 0, 0), Bar(150, 0, 150), Bar(150, 0, 300)};
    EXPECT_EQ(Places(ArrangeDockedWindows(bars, Dock(300), nullptr)), "0:0+150 0:150+150 1:150+150");
    TTlbDockArrangeInput one = Dock(300);
    one.LimitToOneRow = true;
    std::vector<TTlbDockBar> rows = bars;
    rows[2].DockRow = 5;
    const TTlbDockArrangement limited = ArrangeDockedWindows(rows, one, nullptr);
    for (const TTlbArrangedBar& bar : limited.Bars) {
        EXPECT_EQ(bar.Row, 0);
        EXPECT_EQ(bar.DockRow, 0) << "every requested row becomes 0";
    }
    // Chevron windows shrink to fit instead of wrapping, the last first, down to their minimum.
    const std::vector<TTlbDockBar> shrinking{Bar(150, 0, 0, TTlbShrinkMode::tbsmChevron, 45),
                                             Bar(150, 0, 150, TTlbShrinkMode::tbsmChevron, 45)};
    const TTlbDockArrangement shrunk = ArrangeDockedWindows(shrinking, Dock(240), nullptr);
    EXPECT_EQ(Places(shrunk), "0:0+150 0:150+90");
    EXPECT_EQ(shrunk.Bars[1].ShrunkLength, 90);
    EXPECT_TRUE(shrunk.Bars[1].Relayout);
    EXPECT_EQ(shrunk.Bars[0].ShrunkLength, 0);
    EXPECT_EQ(Places(ArrangeDockedWindows(shrinking, Dock(60), nullptr)), "0:0+60 1:0+60")
        << "minimums that do not fit wrap; alone in a row each shrinks";
}

TEST(TlbDockArrange, FullSizeWindowsAndDroppedRowsStandAlone) {
    // A full-size window takes a row of its own and the whole length of it.
    std::vector<TTlbDockBar> bars{Bar(100, 0, 0), Bar(120, 0, 100), Bar(90, 0, 220)};
    bars[1].FullSize = true;
    TTlbDockArrangement result = ArrangeDockedWindows(bars, Dock(400), nullptr);
    EXPECT_EQ(result.Bars[1].Row, 0);
    EXPECT_EQ(result.Bars[1].Position, 0);
    EXPECT_EQ(result.Bars[1].Length, 400);
    EXPECT_EQ(result.Bars[0].Row, 1);
    EXPECT_EQ(result.Bars[2].Row, 1);
    // Dropped with a new row before its row: alone in a row before the others.
    bars[1].FullSize = false;
    bars[2].NewRowBefore = true;
    bars[2].DockRow = 0;
    result = ArrangeDockedWindows(bars, Dock(400), nullptr);
    EXPECT_EQ(Places(result), "1:0+100 1:100+120 0:220+90");
    // A stretching window fills its row.
    std::vector<TTlbDockBar> stretch{Bar(100, 0, 0), Bar(100, 0, 250)};
    stretch[0].Stretch = true;
    EXPECT_EQ(Places(ArrangeDockedWindows(stretch, Dock(400), nullptr)), "0:0+300 0:300+100");
}

TEST(TlbDockArrange, RowsAreContentAndFrameThick) {
    std::vector<TTlbDockBar> bars{Bar(100, 0, 0), Bar(100, 1, 0)};
    bars[1].BaseThickness = 30;
    const TTlbDockArrangement result = ArrangeDockedWindows(bars, Dock(300), nullptr);
    EXPECT_EQ(result.RowThicknesses, (std::vector<int>{26, 34}));
    EXPECT_EQ(result.Thickness, 60);
    EXPECT_EQ(result.Bars[1].Offset, 26);
    EXPECT_EQ(result.Bars[1].RowThickness, 30);
    // A wrapping window shrunk in its row is as thick as its layout at that length.
    std::vector<TTlbDockBar> wrapping{Bar(400, 0, 0, TTlbShrinkMode::tbsmWrap, 50)};
    int laidOut = 0;
    const TTlbDockArrangement wrapped = ArrangeDockedWindows(wrapping, Dock(300), [&](int bar, int length) {
        EXPECT_EQ(bar, 0);
        laidOut = length;
        return 44;
    });
    EXPECT_EQ(laidOut, 300);
    EXPECT_EQ(wrapped.Thickness, 48);
}

TEST(TlbDockArrange, DamagedRequestsCannotHang) {
    // Rows far apart and positions far out: only the rows that hold windows are walked.
    std::vector<TTlbDockBar> bars{Bar(100, 1000, 100000), Bar(100, 0, -100000), Bar(100, 999, 0)};
    TTlbDockArrangeInput input = Dock(300);
    input.AdoptPositions = true;
    const TTlbDockArrangement result = ArrangeDockedWindows(bars, input, nullptr);
    EXPECT_EQ(Places(result), "2:200+100 0:0+100 1:0+100");
    EXPECT_EQ(result.Bars[0].DockRow, 2) << "adopted";
    EXPECT_EQ(result.Bars[0].DockPos, 200);
    EXPECT_EQ(result.Order, (std::vector<int>{1, 2, 0}));
}
