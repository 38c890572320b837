/*
 * Decides where the items of a toolbar or menu view go, from their measured sizes alone. One
 * TLayoutRun does one layout. It first picks the shown items, then lets some give way to the
 * chevron, then places the rest line by line with a running cursor. Height limiting, stretching of
 * line breaks and the chevron's area come after that, since they need the finished NewSize. The
 * steps share the result slots and must run in the order Run gives them. Helpers for "along" (the
 * direction items follow each other) and "across" let the same code serve vertical and horizontal
 * views.
 */
#include "TlbLayout.h"

#include <algorithm>

TTlbMargins ViewMargins(TTlbAxis axis) {
    if (axis == TTlbAxis::Floating) return {4, 2, 4, 1};
    return {};
}

namespace {

// Good for a single layout: the cursors and line state start from the field defaults and Run moves
// the result out. It keeps references to the items and parameters, so it must not outlive them.
class TLayoutRun {
public:
    TLayoutRun(const std::vector<TTlbLayoutItem>& items, const TTlbLayoutParams& params)
        : FItems(items), FParams(params), FVertical(params.Axis == TTlbAxis::Vertical),
          FMargins(ViewMargins(params.Axis)) {
        FResult.Slots.resize(items.size());
    }

    TTlbLayoutResult Run() {
        ChooseShown();
        HideTrailingSeparators();
        // Summed after trailing separators are gone and before anything gives way, so BaseSize
        // keeps the full unwrapped length even when the chevron hides items. The chevron itself is
        // not shown yet and adds nothing.
        int summed = 0;
        for (size_t i = 0; i < FItems.size(); ++i)
            if (Slot(i).Shown) summed += Along(FItems[i].Size);
        const int available = GiveWayToChevron(summed);
        HideTrailingSeparators();
        SetBaseSize(summed);
        Place();
        LimitHeight();
        StretchLineBreaks();
        PlaceChevron(available);
        // A zero width or height means there was nothing to measure, so both sizes fall back to
        // the empty view's; NewSize may still be larger through StartSize or the margins.
        if (FResult.BaseSize.width() == 0 || FResult.BaseSize.height() == 0) {
            FResult.BaseSize = EmptyViewSize;
            FResult.NewSize = FResult.NewSize.expandedTo(EmptyViewSize);
        }
        return std::move(FResult);
    }

private:
    TTlbLayoutSlot& Slot(size_t i) { return FResult.Slots[i]; }
    int Along(QSize size) const { return FVertical ? size.height() : size.width(); }
    int AlongOf(const TTlbRect& r) const { return FVertical ? r.Height() : r.Width(); }
    // Returned by reference, so PlaceItem can move the cursor without asking which axis runs along
    // the line.
    int& CursorAlong() { return FVertical ? FCursorY : FCursorX; }
    int& CursorAcross() { return FVertical ? FCursorX : FCursorY; }
    int MarginAlong() const { return FVertical ? FMargins.Top : FMargins.Left; }
    int NewAlong() const { return FVertical ? FResult.NewSize.height() : FResult.NewSize.width(); }
    void SetNewAlong(int value) {
        if (FVertical)
            FResult.NewSize.setHeight(value);
        else
            FResult.NewSize.setWidth(value);
    }

    // Controls and items follow their visibility; the chevron waits; a separator never
    // starts the items or follows another.
    void ChooseShown() {
        // Starting as if a separator had just passed is what drops a leading one. For example,
        // separator, A, separator, separator, B shows as A, separator, B.
        bool previousWasSeparator = true;
        for (size_t i = 0; i < FItems.size(); ++i) {
            const TTlbLayoutItem& item = FItems[i];
            if (item.Chevron) {
                FChevron = int(i);
                continue;
            }
            // A control marked as a separator counts as an ordinary item here, as it does in
            // IsShownSeparator.
            Slot(i).Shown = item.Candidate && !(item.Separator && !item.Control && previousWasSeparator);
            if (Slot(i).Shown) previousWasSeparator = item.Separator && !item.Control;
        }
    }

    bool IsShownSeparator(size_t i) const {
        return FResult.Slots[i].Shown && FItems[i].Separator && !FItems[i].Control;
    }

    // Returns the length the hidden separators took.
    int HideTrailingSeparators() {
        int hidden = 0;
        // Testing before the decrement lets the unsigned index stop after 0 and makes an empty
        // list do nothing.
        for (size_t i = FItems.size(); i-- > 0;) {
            if (!Slot(i).Shown) continue;
            if (!IsShownSeparator(i)) break;
            Slot(i).Shown = false;
            hidden += Along(FItems[i].Size);
        }
        return hidden;
    }

    // Items give way, last in keep order first, until the rest fits before the chevron;
    // returns the length left for them.
    int GiveWayToChevron(int summed) {
        if (FChevron < 0 || FParams.ChevronStart <= 0 || FParams.ChevronStart >= summed) return 0;
        FResult.ChevronNeeded = true;
        const int available = FParams.ChevronStart - FParams.ChevronLength;
        std::vector<int> order = FParams.KeepOrder;
        if (order.empty())
            for (size_t i = 0; i < FItems.size(); ++i)
                order.push_back(int(i));
        int length = summed;
        while (length > available) {
            int shownItems = 0;
            int last = -1;
            for (size_t i = 0; i < FItems.size(); ++i) {
                if (!Slot(i).Shown) continue;
                last = int(i);
                if (!IsShownSeparator(i)) ++shownItems;
            }
            // The last remaining item is never hidden, even if it is longer than the room left;
            // PlaceChevron then moves the chevron out past it.
            if (shownItems < 2) break;
            // A separator at the end goes before any further item, and the length is tested again,
            // since its room alone may be enough.
            if (IsShownSeparator(size_t(last))) {
                Slot(size_t(last)).Shown = false;
                length -= Along(FItems[size_t(last)].Size);
            } else {
                for (auto it = order.rbegin(); it != order.rend(); ++it) {
                    const size_t victim = size_t(*it);
                    // The cast turns a negative index into a huge one, so this test skips indices
                    // out of range at either end. Items already hidden are passed over, and
                    // separators are left to the other steps.
                    if (victim >= FItems.size() || !Slot(victim).Shown || IsShownSeparator(victim)) continue;
                    Slot(victim).Shown = false;
                    Slot(victim).Overflowed = true;
                    length -= Along(FItems[victim].Size);
                    // Controls that give way do not enable the chevron; if only controls went, it
                    // is shown but stays disabled.
                    if (!FItems[victim].Control) FResult.ChevronEnabled = true;
                    break;
                }
            }
            // Hiding an item can leave a separator at the start or two side by side. This sweep
            // hides them by the rule of ChooseShown and gives their length back before the next
            // test.
            bool previousWasSeparator = true;
            for (size_t i = 0; i < FItems.size(); ++i) {
                if (!Slot(i).Shown) continue;
                if (IsShownSeparator(i) && previousWasSeparator) {
                    Slot(i).Shown = false;
                    length -= Along(FItems[i].Size);
                } else {
                    previousWasSeparator = IsShownSeparator(i);
                }
            }
        }
        length -= HideTrailingSeparators();
        return available;
    }

    // The length is the sum from before items gave way, while the thickness counts only the items
    // still shown.
    void SetBaseSize(int summed) {
        int thickness = 0;
        for (size_t i = 0; i < FItems.size(); ++i)
            if (Slot(i).Shown)
                thickness = std::max(thickness, FVertical ? FItems[i].Size.width() : FItems[i].Size.height());
        FResult.BaseSize = FVertical ? QSize(thickness, summed) : QSize(summed, thickness);
    }

    void Place() {
        FWrap = FParams.WrapLength;
        // The right margin is added to NewSize at the end, so lines must wrap that much earlier:
        // floating, 100 becomes 96. The floor of 1 keeps a small wrap length from turning into 0,
        // which means no wrapping.
        if (FWrap > 0) FWrap = std::max(1, FWrap - FMargins.Right);
        FCursorX = FMargins.Left;
        FCursorY = FMargins.Top;
        FResult.NewSize = FParams.StartSize;
        bool previousToolbarSized = FParams.ForToolbar;
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (!Slot(i).Shown) continue;
            const bool toolbarSized = FItems[i].ToolbarSized;
            // The first item that is not toolbar-sized after one that is starts at the left
            // margin, below everything placed so far.
            if (previousToolbarSized && !toolbarSized) {
                FCursorX = FMargins.Left;
                FCursorY = FResult.NewSize.height();
            }
            previousToolbarSized = toolbarSized;
            PlaceItem(i);
            const TTlbRect& area = Slot(i).Area;
            // A line-break separator has no length along the line, so this step leaves the cursor
            // where PlaceItem put it.
            if (toolbarSized && !FVertical)
                FCursorX += area.Width();
            else
                FCursorY += area.Height();
            FResult.NewSize = FResult.NewSize.expandedTo(QSize(area.Right, area.Bottom));
        }
        // The last line has no following item to close it. This must come before the margins are
        // added, because FinishLine compares NewSize with FWrap, which excludes the right margin.
        if (FLineOpen) FinishLine(FItems.size(), true);
        FResult.NewSize += QSize(FMargins.Right, FMargins.Bottom);
        // Vertical lines were placed from left to right; mirroring puts the first line at the
        // right edge. In a width of 48, an item at 0..24 moves to 24..48.
        if (FVertical) {
            const int width = FResult.NewSize.width();
            for (TTlbLayoutSlot& slot : FResult.Slots)
                if (slot.Shown) slot.Area = {width - slot.Area.Right, slot.Area.Top, width - slot.Area.Left, slot.Area.Bottom};
        }
    }

    // The length of the shown items after the item, up to the next separator.
    int FollowingGroupLength(size_t index) const {
        int length = 0;
        for (size_t i = index + 1; i < FItems.size(); ++i) {
            if (!FResult.Slots[i].Shown) continue;
            if (IsShownSeparator(i)) break;
            length += Along(FItems[i].Size);
        }
        return length;
    }

    // Must be called before FinishLine, which clears the largest sizes this step relies on.
    void NextLine() {
        CursorAcross() += FVertical ? FLargestWidth : FLargestHeight;
    }

    void PlaceItem(size_t i) {
        const TTlbLayoutItem& item = FItems[i];
        TTlbLayoutSlot& slot = Slot(i);
        slot.Area = {0, 0, item.Size.width(), item.Size.height()};
        if (!FLineOpen) OpenLine(i);
        bool separatorBreak = false;
        const int position = CursorAlong();
        // An item at position 0 is placed even when it is longer than the wrap length, as a new
        // docked line would give it no more room.
        if (FWrap > 0 && position > 0) {
            const int end = position + Along(item.Size);
            // A separator breaks the line if the whole group after it would not fit, so groups
            // stay together where possible. With FWrap 100, a separator of 6 at position 72 and a
            // following group of 48 reach 126, so it breaks. It also breaks when the current line
            // began by wrapping an item, unless KeepSeparatorAfterWrap is set.
            if (IsShownSeparator(i) &&
                ((FPreviousLineWrapped && !item.KeepSeparatorAfterWrap) || end + FollowingGroupLength(i) > FWrap)) {
                FAnyWrap = true;
                ++FResult.WrappedLines;
                NextLine();
                CursorAlong() = 0;
                FinishLine(i, false);
                slot.Area = FVertical ? TTlbRect{0, 0, LineBreakThickness, 0} : TTlbRect{0, 0, 0, LineBreakThickness};
                slot.LineBreak = true;
                separatorBreak = true;
            } else if (end > FWrap) {
                FAnyWrap = true;
                FPreviousLineWrapped = true;
                ++FResult.WrappedLines;
                CursorAlong() = MarginAlong();
                NextLine();
                // Closes the line without this item, then opens a new one starting with it.
                FinishLine(i, false);
                OpenLine(i);
            }
        }
        if (!separatorBreak) {
            FLargestHeight = std::max(FLargestHeight, item.Size.height());
            FLargestWidth = std::max(FLargestWidth, item.Size.width());
        }
        slot.Area = slot.Area.Offset(std::max(0, FCursorX), std::max(0, FCursorY));
        if (separatorBreak) {
            CursorAlong() = MarginAlong();
            CursorAcross() += LineBreakThickness;
            FPreviousLineWrapped = false;
        }
    }

    void OpenLine(size_t i) {
        FLineOpen = true;
        FLineStart = i;
        FLargestHeight = 0;
        FLargestWidth = 0;
    }

    // Aligns the items from FLineStart up to, but not including, end, once the line's thickness is
    // known.
    void FinishLine(size_t end, bool lastLine) {
        // A wrapped view takes the full wrap length even if its lines are shorter; a chevron's
        // popup keeps the length its items need.
        if (FAnyWrap && !FParams.ChevronPopup) SetNewAlong(std::max(NewAlong(), FWrap));
        int largestHeight = FLargestHeight;
        int largestWidth = FLargestWidth;
        // A docked toolbar on a single line aligns within its whole thickness, including what
        // StartSize reserved, rather than just its thickest item.
        if (FParams.ForToolbar && lastLine && !FAnyWrap && FParams.Axis != TTlbAxis::Floating) {
            largestHeight = FResult.NewSize.height();
            largestWidth = FResult.NewSize.width();
        }
        int farItem = -1;
        int lastShown = -1;
        for (size_t j = FLineStart; j < end; ++j) {
            TTlbLayoutSlot& slot = Slot(j);
            if (!slot.Shown || slot.LineBreak) continue;
            const TTlbLayoutItem& item = FItems[j];
            if (FParams.ForToolbar) {
                // Separators are stretched to the line's thickness and other items centred: one 22
                // high on a line of 26 moves down by 2.
                if (IsShownSeparator(j)) {
                    if (FVertical)
                        slot.Area.Right = slot.Area.Left + largestWidth;
                    else
                        slot.Area.Bottom = slot.Area.Top + largestHeight;
                } else if (FVertical) {
                    slot.Area = slot.Area.Offset((largestWidth - item.Size.width()) / 2, 0);
                } else {
                    slot.Area = slot.Area.Offset(0, (largestHeight - item.Size.height()) / 2);
                }
            } else if (!item.ToolbarSized) {
                slot.Area.Right = slot.Area.Left + largestWidth;
            }
            if (item.AlignFar && farItem < 0) farItem = int(j);
            lastShown = int(j);
        }
        // The first AlignFar item and everything after it on the line move together, so that the
        // last one ends at the limit. If the limit is 200 and the last ends at 150, they move by
        // 50.
        if (farItem >= 0) {
            // Without a wrap length the line reaches as far as the view.
            const int limit = FWrap > 0 ? std::min(FWrap, NewAlong()) : NewAlong();
            const TTlbRect& last = Slot(size_t(lastShown)).Area;
            const int shift = limit - (FVertical ? last.Bottom : last.Right);
            if (shift > 0)
                for (int j = farItem; j <= lastShown; ++j)
                    if (Slot(size_t(j)).Shown)
                        Slot(size_t(j)).Area = Slot(size_t(j)).Area.Offset(FVertical ? 0 : shift, FVertical ? shift : 0);
        }
        FLineOpen = false;
        FLargestHeight = 0;
        FLargestWidth = 0;
    }

    // For a height of 300 and a limit of 200, the scroll position is held to 0..100. At 40 both
    // zones show, and only items lying wholly within 19..181 stay shown.
    void LimitHeight() {
        const int limit = FParams.HeightLimit;
        const int height = FResult.NewSize.height();
        if (limit <= 0 || height <= limit) {
            FResult.ScrollPos = 0;
            return;
        }
        const int scroll = std::clamp(FParams.ScrollPos, 0, height - limit);
        FResult.ScrollPos = scroll;
        FResult.UpZone = scroll > 0;
        FResult.DownZone = scroll < height - limit;
        for (TTlbLayoutSlot& slot : FResult.Slots) {
            if (!slot.Area.IsEmpty()) slot.Area = slot.Area.Offset(0, -scroll);
            if (!slot.Shown) continue;
            if ((FResult.UpZone && slot.Area.Top < ScrollZoneHeight) ||
                (FResult.DownZone && slot.Area.Bottom > limit - ScrollZoneHeight)) {
                slot.Shown = false;
                slot.Scrolled = true;
            }
        }
        FResult.NewSize.setHeight(limit);
    }

    void StretchLineBreaks() {
        if (!FParams.ForToolbar) return;
        for (TTlbLayoutSlot& slot : FResult.Slots) {
            if (!slot.Shown || !slot.LineBreak) continue;
            if (FVertical) {
                slot.Area.Top = 0;
                slot.Area.Bottom = FResult.NewSize.height();
            } else {
                slot.Area.Left = 0;
                slot.Area.Right = FResult.NewSize.width();
            }
        }
    }

    // ChevronNeeded is set only when FChevron names an item, so the index is valid. The chevron
    // starts where the available length ends, or after the items if they reach further.
    void PlaceChevron(int available) {
        if (!FResult.ChevronNeeded) return;
        const int p = std::max(available, NewAlong());
        TTlbLayoutSlot& slot = Slot(size_t(FChevron));
        slot.Shown = true;
        slot.Area = FVertical ? TTlbRect{0, p, FResult.NewSize.width(), p + FParams.ChevronLength}
                              : TTlbRect{p, 0, p + FParams.ChevronLength, FResult.NewSize.height()};
    }

    const std::vector<TTlbLayoutItem>& FItems;
    const TTlbLayoutParams& FParams;
    const bool FVertical;
    const TTlbMargins FMargins;
    TTlbLayoutResult FResult;
    int FChevron = -1;
    // The wrap length less the right margin; 0 means lines do not wrap.
    int FWrap = 0;
    int FCursorX = 0;
    int FCursorY = 0;
    // True while the current line began by wrapping an item; a separator's break clears it.
    bool FPreviousLineWrapped = false;
    // Stays set for the rest of the run once any line has wrapped.
    bool FAnyWrap = false;
    bool FLineOpen = false;
    size_t FLineStart = 0;
    int FLargestHeight = 0;
    int FLargestWidth = 0;
};

} // namespace

TTlbLayoutResult LayoutViewers(const std::vector<TTlbLayoutItem>& items, const TTlbLayoutParams& params) {
    return TLayoutRun(items, params).Run();
}
