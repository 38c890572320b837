/*
 * Computes where a dock's windows go from plain records, without touching a widget itself. The
 * windows are ordered first, then rows are split for windows that want one alone and empty row
 * numbers are closed. The rows are then arranged from the first down, and an overfull one may push
 * its tail into the next. A last pass turns rows and lengths into offsets and thicknesses. The
 * steps share arrays indexed like the input, not like the sorted order, and each relies on the one
 * before it, so their sequence matters.
 */
#include "TlbDockArrange.h"

#include <algorithm>
#include <numeric>

namespace {

// Good for one run, because Run moves the result out. It copies the records, since a one-row dock
// rewrites their rows, but keeps references to the input and the callback, which must outlive it.
class TArrangement {
public:
    TArrangement(const std::vector<TTlbDockBar>& bars, const TTlbDockArrangeInput& input,
                 const TTlbWrapLayout& wrapLayout)
        : FBars(bars), FInput(input), FWrapLayout(wrapLayout), FWorking(bars.size()), FPlaced(bars.size()),
          FLength(bars.size()), FPosition(bars.size()) {
        FResult.Bars.resize(bars.size());
    }

    TTlbDockArrangement Run() {
        // PlaceRows reads these same copies, so without AdoptPositions the result reports row 0 as
        // the requested one.
        if (FInput.LimitToOneRow)
            for (TTlbDockBar& bar : FBars)
                bar.DockRow = 0;
        Sort();
        // Every window starts in its requested row at full length. A hidden one is marked -1 in
        // FPlaced so that it takes no room, while FWorking still carries its row through the later
        // renumbering.
        for (size_t i = 0; i < FBars.size(); ++i) {
            FWorking[i] = FBars[i].DockRow;
            FPlaced[i] = FBars[i].Shown ? FBars[i].DockRow : -1;
            FLength[i] = FBars[i].FullLength;
        }
        if (!FInput.LimitToOneRow) GiveRowsOfTheirOwn([](const TTlbDockBar& b) { return b.NewRowBefore; });
        GiveRowsOfTheirOwn([](const TTlbDockBar& b) { return b.FullSize; });
        CloseEmptyRows();
        // The highest row is asked for again after each step, because a wrap in ArrangeRow can
        // create a row past the last one.
        for (int row = 0; row <= HighestPlacedRow(); ++row)
            ArrangeRow(row);
        PlaceRows();
        return std::move(FResult);
    }

private:
    // Orders the indices by row, then position; the stable sort leaves windows with equal requests
    // in input order. In split mode the dragged window is taken out first and put back at its
    // input index: with three windows, number 1 dragged and the others sorting to 2, 0, the order
    // becomes 2, 1, 0.
    void Sort() {
        std::vector<int>& order = FResult.Order;
        order.resize(FBars.size());
        std::iota(order.begin(), order.end(), 0);
        int dragged = -1;
        if (FInput.DragSplit)
            for (size_t i = 0; i < FBars.size(); ++i)
                if (FBars[i].Dragged) dragged = int(i);
        // The order still counts 0, 1, 2 here, so the dragged index is also its place in the
        // vector; after the sort that need not hold.
        if (dragged >= 0) order.erase(order.begin() + dragged);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (FBars[size_t(a)].DockRow != FBars[size_t(b)].DockRow)
                return FBars[size_t(a)].DockRow < FBars[size_t(b)].DockRow;
            return FBars[size_t(a)].DockPos < FBars[size_t(b)].DockPos;
        });
        // Split mode: the dragged window keeps its place in the list.
        if (dragged >= 0) order.insert(order.begin() + dragged, dragged);
    }

    int HighestPlacedRow() const {
        int highest = -1;
        for (const int row : FPlaced)
            highest = std::max(highest, row);
        return highest;
    }

    // A flagged window sharing its row gets it alone: every other window at or after that
    // row moves one row down.
    template <class TFlag> void GiveRowsOfTheirOwn(TFlag flagged) {
        // With a flagged A and B in row 0 and C in row 1, A stays, B moves to row 1 and C to row
        // 2. Rows are read afresh for each flagged window, so one that was moved earlier is tested
        // in its new row.
        for (const int index : FResult.Order) {
            const size_t i = size_t(index);
            if (!flagged(FBars[i]) || FPlaced[i] < 0) continue;
            const int row = FPlaced[i];
            bool shared = false;
            for (size_t j = 0; j < FBars.size(); ++j)
                if (j != i && FPlaced[j] == row) shared = true;
            if (!shared) continue;
            for (size_t j = 0; j < FBars.size(); ++j) {
                if (j == i) continue;
                if (FWorking[j] >= row) ++FWorking[j];
                if (FPlaced[j] >= row) ++FPlaced[j];
            }
        }
    }

    // Every row number after an empty row moves up by one.
    void CloseEmptyRows() {
        // Only rows with shown windows count as occupied. With 0, 2 and 5 occupied, 2 becomes 1
        // and 5 becomes 2; a hidden window asking for row 3 takes the number of the next occupied
        // row, here 2.
        std::vector<int> occupied;
        for (const int row : FPlaced)
            if (row >= 0) occupied.push_back(row);
        std::sort(occupied.begin(), occupied.end());
        occupied.erase(std::unique(occupied.begin(), occupied.end()), occupied.end());
        const auto compressed = [&](int row) {
            return int(std::lower_bound(occupied.begin(), occupied.end(), row) - occupied.begin());
        };
        for (size_t i = 0; i < FBars.size(); ++i) {
            FWorking[i] = compressed(FWorking[i]);
            if (FPlaced[i] >= 0) FPlaced[i] = compressed(FPlaced[i]);
        }
    }

    // std::clamp needs its bounds in order, so FullLength must not be negative.
    int MinLength(size_t i) const { return std::clamp(FBars[i].MinLength, 0, FBars[i].FullLength); }
    bool IsChevron(size_t i) const { return FBars[i].ShrinkMode == TTlbShrinkMode::tbsmChevron; }

    // Settles one row: wraps what cannot fit, finds the gaps and overlaps that the requested
    // positions imply, closes gaps or shrinks windows as far as their minimums allow, and last
    // hands spare room to stretching windows.
    void ArrangeRow(int row) {
        std::vector<size_t> members;
        for (const int index : FResult.Order)
            if (FPlaced[size_t(index)] == row) members.push_back(size_t(index));
        if (members.empty()) return;
        const int rowLength = FInput.RowLength;

        // Windows whose minimum lengths do not fit wrap into a row of their own.
        int minimumSum = 0;
        // Chevron windows count at their minimum, the others at full length. In a row of 100, a
        // window of 60, a chevron with minimum 30 and a window of 40 add up to 60, 90 and 130, so
        // the third wraps. The first window stays in any case, so each row keeps one and the
        // wrapping comes to an end.
        for (size_t k = 0; k < members.size(); ++k) {
            const size_t i = members[k];
            minimumSum += IsChevron(i) ? MinLength(i) : FBars[i].FullLength;
            if (k > 0 && minimumSum > rowLength && !FInput.LimitToOneRow) {
                WrapFrom(members, k, row);
                members.resize(k);
                break;
            }
        }

        const size_t n = members.size();
        int excess = -rowLength;
        for (const size_t i : members)
            excess += FBars[i].FullLength;

        std::vector<int> gaps(n, 0), overlaps(n, 0);
        int cursor = 0;
        // In an overfull row a gap is not kept; later requests move on by its size instead, which
        // keeps them comparable with the cursor.
        int push = 0;
        int minimumBefore = 0;
        int dragged = -1;
        int draggedWanted = 0;
        for (size_t k = 0; k < n; ++k) {
            const TTlbDockBar& bar = FBars[members[k]];
            int wanted = (k == 0 && (bar.FullSize || bar.Stretch)) ? 0 : bar.DockPos + push;
            if (bar.Dragged) {
                dragged = int(k);
                draggedWanted = wanted;
            }
            // The place asked for is held behind the minimum lengths ahead of it, which bounds the
            // overlap to what shrinking could free. After a first window of 80 with minimum 30, a
            // request for 10 becomes 30 and the overlap is 50.
            wanted = std::max(wanted, minimumBefore);
            if (cursor < wanted) {
                if (excess <= 0)
                    gaps[k] = wanted - cursor;
                else
                    push += wanted - cursor;
                cursor = wanted;
            } else if (wanted < cursor) {
                overlaps[k] = cursor - wanted;
            }
            cursor += FLength[members[k]];
            minimumBefore += MinLength(members[k]);
        }

        // Room in the row: the windows before the dragged one give up their gaps as far as
        // they reach past the place it is dragged to.
        if (excess <= 0 && dragged > 0) {
            // If a gap of 20 and a window of 50 come before a window dragged to 60, they end at
            // 70, so the gap loses 10.
            int end = 0;
            for (int k = 0; k < dragged; ++k)
                end += gaps[size_t(k)] + FLength[members[size_t(k)]];
            int amount = end - draggedWanted;
            for (int k = dragged - 1; k >= 0 && amount > 0; --k) {
                const int closed = std::min(gaps[size_t(k)], amount);
                gaps[size_t(k)] -= closed;
                amount -= closed;
            }
        }

        // Gaps close from the end as far as the row overflows.
        int over = -rowLength;
        for (size_t k = 0; k < n; ++k)
            over += gaps[k] + FLength[members[k]];
        for (size_t k = n; k-- > 0 && over > 0;) {
            const int closed = std::min(gaps[k], over);
            gaps[k] -= closed;
            over -= closed;
        }

        if (excess > 0) {
            if (dragged >= 0 && n > 1) FResult.DragMaySplit = true;
            // Overlapping windows shrink the chevron windows before them.
            int available = 0;
            for (size_t k = 0; k < n; ++k) {
                // Overlap not yet used up carries over to the next window, capped by what the row
                // still lacks. The nearest chevron window shrinks first, and windows behind the
                // dragged one leave it and those ahead of it alone.
                available = std::min(available + overlaps[k], excess);
                const int lowest = dragged >= 0 && dragged < int(k) ? dragged + 1 : 0;
                for (int j = int(k) - 1; j >= lowest && available > 0; --j) {
                    const size_t i = members[size_t(j)];
                    if (!IsChevron(i)) continue;
                    const int shrink = std::min(available, FLength[i] - MinLength(i));
                    if (shrink <= 0) continue;
                    FLength[i] -= shrink;
                    available -= shrink;
                    excess -= shrink;
                }
            }
            // The rest of the excess shrinks the shrinking windows from the end.
            for (size_t k = n; k-- > 0 && excess > 0;) {
                const size_t i = members[k];
                const TTlbShrinkMode mode = FBars[i].ShrinkMode;
                // A wrapping window shrinks only when it has the row to itself; beside others it
                // keeps its full length.
                if (mode == TTlbShrinkMode::tbsmNone || (mode == TTlbShrinkMode::tbsmWrap && n > 1)) continue;
                const int shrink = std::min(excess, FLength[i] - MinLength(i));
                if (shrink <= 0) continue;
                FLength[i] -= shrink;
                excess -= shrink;
            }
        }

        int position = 0;
        int lastStretch = -1;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = members[k];
            const TTlbDockBar& bar = FBars[i];
            if (bar.FullSize || bar.Stretch) {
                FLength[i] += gaps[k];
                gaps[k] = 0;
            }
            position += gaps[k];
            FPosition[i] = position;
            if (bar.FullSize) FLength[i] = std::max(FLength[i], rowLength);
            if (bar.Stretch) {
                lastStretch = int(k);
                if (k + 1 < n) {
                    FLength[i] += gaps[k + 1];
                    gaps[k + 1] = 0;
                }
            }
            position += FLength[i];
        }
        // The last stretching window takes what is left at the row's end.
        if (lastStretch >= 0 && position < rowLength) {
            // In a row of 200, a stretching window of 50 at 0 and a window of 40 at 100 first get
            // lengths 100 and 40; the remaining 60 make the first 160 long and move the second to
            // 160.
            const int free = rowLength - position;
            FLength[members[size_t(lastStretch)]] += free;
            for (size_t k = size_t(lastStretch) + 1; k < n; ++k)
                FPosition[members[k]] += free;
        }
    }

    // The member at k and every window after it in its row, and every later row, move one
    // row down.
    void WrapFrom(const std::vector<size_t>& members, size_t k, int row) {
        std::vector<bool> moving(FBars.size(), false);
        for (size_t m = k; m < members.size(); ++m)
            moving[members[m]] = true;
        // This catches hidden windows: one that asked for this row and follows the wrapped window
        // in the order moves down too, so it keeps its place among its neighbours.
        bool afterWrapped = false;
        for (const int index : FResult.Order) {
            const size_t i = size_t(index);
            if (i == members[k]) afterWrapped = true;
            if (moving[i] || FPlaced[i] > row) ++FPlaced[i];
            if (moving[i] || FWorking[i] > row || (FPlaced[i] < 0 && afterWrapped && FWorking[i] == row))
                ++FWorking[i];
        }
    }

    void PlaceRows() {
        int offset = 0;
        for (int row = 0; row <= HighestPlacedRow(); ++row) {
            int content = 0;
            bool any = false;
            for (const int index : FResult.Order) {
                const size_t i = size_t(index);
                if (FPlaced[i] != row) continue;
                any = true;
                const TTlbDockBar& bar = FBars[i];
                TTlbArrangedBar& out = FResult.Bars[i];
                out.ShrunkLength = FLength[i] < bar.FullLength ? FLength[i] : 0;
                const bool changed = out.ShrunkLength != bar.ShrunkLength;
                out.Relayout = changed && bar.ShrinkMode != TTlbShrinkMode::tbsmNone;
                int thickness = bar.BaseThickness;
                // When the shrunk length is the same as last time, the thickness the window has
                // now still holds and the callback is spared.
                if (bar.ShrinkMode == TTlbShrinkMode::tbsmWrap && out.ShrunkLength > 0)
                    thickness = changed && FWrapLayout ? FWrapLayout(int(i), FLength[i]) : bar.CurrentThickness;
                content = std::max(content, thickness);
            }
            const int thickness = any ? content + FInput.FrameThickness : 0;
            FResult.RowThicknesses.push_back(thickness);
            for (size_t i = 0; i < FBars.size(); ++i) {
                if (FPlaced[i] != row) continue;
                TTlbArrangedBar& out = FResult.Bars[i];
                out.Row = row;
                out.Position = FPosition[i];
                out.Length = FLength[i];
                out.Offset = offset;
                out.Thickness = thickness;
                out.RowThickness = content;
            }
            offset += thickness;
        }
        FResult.Thickness = offset;
        for (size_t i = 0; i < FBars.size(); ++i) {
            TTlbArrangedBar& out = FResult.Bars[i];
            out.DockRow = FBars[i].DockRow;
            out.DockPos = FBars[i].DockPos;
            // A hidden window takes over its renumbered row but keeps its requested position, as
            // none was worked out for it.
            if (FInput.AdoptPositions) {
                out.DockRow = FWorking[i];
                if (FPlaced[i] >= 0) out.DockPos = FPosition[i];
            }
        }
    }

    std::vector<TTlbDockBar> FBars;
    const TTlbDockArrangeInput& FInput;
    const TTlbWrapLayout& FWrapLayout;
    std::vector<int> FWorking;
    std::vector<int> FPlaced;
    std::vector<int> FLength;
    std::vector<int> FPosition;
    TTlbDockArrangement FResult;
};

} // namespace

TTlbDockArrangement ArrangeDockedWindows(const std::vector<TTlbDockBar>& bars, const TTlbDockArrangeInput& input,
                                         const TTlbWrapLayout& wrapLayout) {
    return TArrangement(bars, input, wrapLayout).Run();
}
