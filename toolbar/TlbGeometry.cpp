/*
 * Answers placement and sizing questions for popups, docks and floating frames with plain
 * arithmetic on rectangles. The free functions keep no state: callers pass in what is needed, such
 * as an animation's level and elapsed time, and apply the result themselves. FloatingSizeSteps
 * builds the kind of list TTlbSizeStepper works through, and the stepper remembers the drag
 * between calls, so what Track returns depends on the requests before it.
 */
#include "TlbGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

// ---- popups

namespace {

int Covered(const TTlbRect& popup, const std::vector<TTlbRect>& viewers) {
    return int(std::count_if(viewers.begin(), viewers.end(), [&](const TTlbRect& v) { return v.Intersects(popup); }));
}

} // namespace

// The kind gives a preferred corner, which is fitted vertically, then horizontally, then moved off
// the anchor; the slide direction is read from the final place. The order matters because the
// anchor test needs both coordinates already fitted.
TTlbPopupPlacement PlacePopup(const TTlbPopupRequest& r) {
    const int w = r.Size.width();
    const int h = r.Size.height();
    const TTlbRect anchor = r.HasAnchor ? r.Anchor : TTlbRect{r.Point.x(), r.Point.y(), r.Point.x(), r.Point.y()};
    const TTlbRect& area = r.WorkArea;
    const bool free = r.Kind == TTlbPopupKind::Free;
    const bool submenu = r.Kind == TTlbPopupKind::Submenu;
    TTlbPopupPlacement result;
    int x = 0;
    int y = 0;
    switch (r.Kind) {
    case TTlbPopupKind::Free:
        x = r.Point.x() - (r.Alignment == 1 ? w : r.Alignment == 2 ? w / 2 : 0);
        y = r.Point.y();
        break;
    case TTlbPopupKind::Submenu:
        // A submenu overlaps its item by 3 pixels; the leftward position below mirrors this with
        // anchor.Left + 3 - w.
        x = r.HasAnchor ? anchor.Right - 3 : r.Point.x();
        y = r.HasAnchor ? anchor.Top - 3 : r.Point.y();
        break;
    case TTlbPopupKind::Chevron:
        x = r.VerticalToolbar ? anchor.Left - w : anchor.Right - w;
        y = r.VerticalToolbar ? anchor.Top : anchor.Bottom;
        break;
    case TTlbPopupKind::FromVertical:
        x = anchor.Left - w;
        y = anchor.Top;
        break;
    case TTlbPopupKind::FromToolbar:
        x = anchor.Left;
        y = anchor.Bottom;
        break;
    }

    // Vertical fit: above the anchor when below does not fit, then into the work area.
    if (!r.ParentVertical && y + h > area.Bottom) {
        // With an anchor from 900 to 920, a popup 200 high and a work area ending at 1000, opening
        // at 920 would reach 1120, so a toolbar popup moves up to 700. A submenu goes to 723,
        // keeping its overlap.
        const int above = (submenu && r.HasAnchor ? anchor.Bottom + 3 : anchor.Top) - h;
        if (above >= area.Top) y = above;
    }
    // The top limit is applied last, so a popup taller than the work area loses its bottom, not
    // its top.
    y = std::max(std::min(y, area.Bottom - h), area.Top);

    const auto rectAt = [&](int px, int py) { return TTlbRect{px, py, px + w, py + h}; };
    if (submenu) {
        const int right = x;
        const int left = r.HasAnchor ? anchor.Left + 3 - w : r.Point.x() - w;
        const bool rightFits = right + w <= area.Right;
        const bool leftFits = left >= area.Left;
        // A submenu keeps to the side its parent opened to while there is room. For an item from
        // 800 to 950, a width of 200 and a work area ending at 1000, the right position 947 would
        // reach 1147, so the submenu opens leftward at 603.
        if (!rightFits || r.ParentOpensLeftward) {
            if (r.ParentOpensLeftward && !leftFits) {
                x = right;
            } else {
                x = left;
                result.OpensLeftward = true;
            }
        }
        x = std::max(x, area.Left);
    } else {
        // A right-aligned popup that runs off the left edge flips to start at its point: at point
        // 50 with width 200 and a work area from 0, x goes from -150 to 50.
        if (free && r.Alignment == 1 && x < area.Left) x += w;
        if (x + w > area.Right) x = (free && r.Alignment == 0) ? r.Point.x() - w : area.Right - w;
        x = std::max(x, area.Left);
        // The other side of the anchor is taken when it fits and covers fewer of the parent's
        // items, or the popup covers its anchor; still covering it, the popup moves past the
        // anchor along the other axis (before it when past it does not fit).
        const auto avoidAnchor = [&](int& first, int alternative, bool fits, int& second, int after, int before,
                                     int size, int end, int start) {
            const int covered = Covered(rectAt(x, y), r.ParentViewers);
            const bool overAnchor = rectAt(x, y).Intersects(anchor);
            const int kept = first;
            // first refers to the same x or y that rectAt reads, so this assignment tries the
            // alternative and the next line puts the old value back if it is no better.
            first = alternative;
            if (!(fits && (Covered(rectAt(x, y), r.ParentViewers) < covered || overAnchor))) first = kept;
            // A popup 800 high pushed up to y 200 may cover an anchor at 500 to 520 with no room
            // above either. If the anchor ends at x 160 and there is space beyond, the popup moves
            // to x 160.
            if (rectAt(x, y).Intersects(anchor)) second = std::max(after + size > end ? before : after, start);
        };
        if (!free && r.ParentVertical)
            avoidAnchor(x, anchor.Right, anchor.Right + w <= area.Right, y, anchor.Bottom, anchor.Top - h, h,
                        area.Bottom, area.Top);
        else if (!free)
            avoidAnchor(y, anchor.Top - h, anchor.Top - h >= area.Top, x, anchor.Right, anchor.Left - w, w, area.Right,
                        area.Left);
    }

    const TTlbRect placed = rectAt(x, y);
    if (submenu) {
        // Doubled centres are compared, which avoids losing half a pixel to integer division.
        result.Slide = (2 * x + w) < (anchor.Left + anchor.Right) ? SlideLeft : SlideRight;
    } else {
        // Flags can combine, as for a popup both below and to the right of its anchor. One that
        // still overlaps the anchor on both axes gets none.
        if (placed.Top >= anchor.Bottom) result.Slide |= SlideDown;
        if (placed.Bottom <= anchor.Top) result.Slide |= SlideUp;
        if (placed.Right <= anchor.Left) result.Slide |= SlideLeft;
        if (placed.Left >= anchor.Right) result.Slide |= SlideRight;
    }
    result.Position = {x, y};
    return result;
}

TTlbAnimationTick AnimationTick(int level, qint64 elapsedMs, int durationMs) {
    TTlbAnimationTick tick;
    tick.Level = level;
    // A negative time counts as zero, and a very long one is capped before it is narrowed to int.
    const int elapsed = int(std::clamp<qint64>(elapsedMs, 0, std::numeric_limits<int>::max()));
    const int raw = MulDiv(255, elapsed, durationMs);
    // A zero duration makes MulDiv give -1, which ends the animation at once.
    if (raw < 0) {
        tick.Finished = true;
        return tick;
    }
    const int step = raw - raw % 16;
    if (step > 240 || elapsed >= durationMs) {
        // The finished tick keeps the level passed in, so showing the complete popup is up to the
        // caller.
        tick.Finished = true;
        return tick;
    }
    if (level < step) {
        tick.Draw = true;
        tick.Level = step;
    } else {
        // With a duration of 255 and 100 ms gone, raw is 100 and the step 96. A level of 80 is
        // raised to 96; a level already at 96 waits 96 - 100 + 16 = 12 ms, until 112 is due. The
        // wait is at least 1 ms.
        tick.WaitMs = std::max(1, MulDiv(level - raw + 16, durationMs, 255));
    }
    return tick;
}

QPoint SlideOffset(QSize size, int level, quint8 slide) {
    const int w = size.width();
    const int h = size.height();
    int x = 0;
    int y = 0;
    if (slide & SlideDown)
        y = MulDiv(h, level, 255) - h;
    else if (slide & SlideUp)
        y = h - MulDiv(h, level, 255);
    if (slide & SlideRight)
        x = MulDiv(w, level, 255) - w;
    else if (slide & SlideLeft)
        x = w - MulDiv(w, level, 255);
    return {x, y};
}

// ---- dragging

TTlbRect DragRectAt(QPoint cursor, QPoint grab, QSize startSize, QSize size) {
    // Positions run from 0 to width - 1, so both sizes are reduced by one. Grabbing pixel 50 of a
    // window 101 wide and changing it to 201 puts the cursor over pixel 100.
    const int left = cursor.x() - MulDiv(size.width() - 1, grab.x(), startSize.width() - 1);
    const int top = cursor.y() - MulDiv(size.height() - 1, grab.y(), startSize.height() - 1);
    return TTlbRect::At({left, top}, size);
}

bool DockIsNear(const TTlbRect& dock, bool verticalDock, QPoint cursor, QPoint grab, QSize outerSize,
                const TTlbRect& prospective) {
    const TTlbRect near = dock.Inflated(3);
    // A window one pixel wide or high divides by zero: MulDiv gives -1, a shift of a pixel.
    const int gx = MulDiv(25, grab.x(), outerSize.width() - 1);
    const int gy = MulDiv(25, grab.y(), outerSize.height() - 1);
    const int cx = cursor.x();
    const int cy = cursor.y();
    // The 25 pixels of extra reach shift with the grab point. Held by its left edge, gx is 0 and
    // the cursor may be 25 before the dock; held by its right edge, gx is 25 and the reach lies
    // beyond it.
    if (!(near.Left - 25 + gx <= cx && cx < near.Right + gx)) return false;
    if (verticalDock && !(near.Top <= cy && cy < near.Bottom)) return false;
    if (!(near.Top - 25 + gy <= cy && cy < near.Bottom + gy)) return false;
    return prospective.Intersects(near);
}

TTlbDropRow DropRow(const std::vector<TTlbRowBand>& rows, int centre, bool fullSize) {
    int start = 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        const TTlbRowBand& band = rows[row];
        // An empty row is passed over but still counted, so the returned index fits the caller's
        // list.
        if (band.Thickness <= 0) continue;
        const bool full = fullSize || band.FullSize;
        const int d = full ? band.Thickness / 2 : band.Thickness / 4;
        if (centre < start + d) return {int(row), true};
        if (!full && centre < start + band.Thickness - d) return {int(row), false};
        // The trailing part of a row falls through to the next one. With two ordinary rows of 20,
        // a centre of 3 gives a new row before row 0, 10 joins row 0, and 17 gives a new row
        // before row 1.
        start += band.Thickness;
    }
    return {int(rows.size()), false};
}

TTlbRect KeepOnScreen(const TTlbRect& frame, const TTlbRect& workArea, bool onlyIfOutside) {
    if (workArea.IsEmpty() || (onlyIfOutside && frame.Intersects(workArea))) return frame;
    TTlbRect kept = frame;
    if (kept.Right > workArea.Right) kept = kept.Offset(workArea.Right - kept.Right, 0);
    if (kept.Bottom > workArea.Bottom) kept = kept.Offset(0, workArea.Bottom - kept.Bottom);
    // The left and top corrections come last so that an oversized frame shows its top left corner:
    // 0 to 1200 in an area of 0 to 1000 is first moved to -200, then back to 0.
    if (kept.Left < workArea.Left) kept = kept.Offset(workArea.Left - kept.Left, 0);
    if (kept.Top < workArea.Top) kept = kept.Offset(0, workArea.Top - kept.Top);
    return kept;
}

TTlbRect KeepReachable(const TTlbRect& frame, const TTlbRect& workArea, int border, int topBorderAndCaption) {
    if (workArea.IsEmpty()) return frame;
    const int inset = border + 4;
    const TTlbRect reach{workArea.Left + inset, workArea.Top + inset, workArea.Right - inset, workArea.Bottom - inset};
    TTlbRect kept = frame;
    // The extra pixel makes the frame really overlap the reach area instead of just touching it.
    // With reach.Top at 8 and a bottom of 5, the frame moves down 4, to a bottom of 9.
    if (kept.Bottom <= reach.Top) kept = kept.Offset(0, reach.Top - kept.Bottom + 1);
    if (kept.Top >= reach.Bottom) kept = kept.Offset(0, reach.Bottom - kept.Top - 1);
    if (kept.Right <= reach.Left) kept = kept.Offset(reach.Left - kept.Right + 1, 0);
    if (kept.Left >= reach.Right) kept = kept.Offset(reach.Right - kept.Left - 1, 0);
    const int highest = workArea.Top - topBorderAndCaption + 4;
    // This runs last and so overrules the earlier vertical moves. With 24 for border and caption,
    // the top may lie at most 20 above the work area, leaving 4 pixels of that strip inside.
    if (kept.Top < highest) kept = kept.Offset(0, highest - kept.Top);
    return kept;
}

// ---- floating sizes

std::vector<TTlbSizeStep> FloatingSizeSteps(const std::function<TTlbContentLayout(int floatingWidth)>& layoutAt,
                                            int minimumWidth, QSize frameExtra, bool byHeight) {
    std::vector<TTlbSizeStep> steps;
    const TTlbContentLayout single = layoutAt(0);
    steps.push_back({single.Size + frameExtra, 0, single.WrappedLines});
    int candidate = single.Size.width() - 1;
    while (candidate >= std::max(1, minimumWidth)) {
        const TTlbContentLayout layout = layoutAt(candidate);
        const int width = layout.Size.width();
        // A layout wider than asked for means the items no longer fit, so no narrower width is
        // tried.
        if (width > candidate) break;
        if (width == candidate) {
            const TTlbSizeStep step{layout.Size + frameExtra, candidate, layout.WrappedLines};
            // Widths fall as the loop runs, so replacing the last step leaves the narrowest for
            // that line count. The size check protects the single-line step from being replaced.
            if (steps.size() > 1 && steps.back().WrappedLines == step.WrappedLines)
                steps.back() = step;
            else
                steps.push_back(step);
            --candidate;
        } else {
            // The layout needed less than it was offered, so the search jumps to that width and
            // lays out again there. The candidate drops on each pass, which ends the loop.
            candidate = width;
        }
    }
    std::stable_sort(steps.begin(), steps.end(), [byHeight](const TTlbSizeStep& a, const TTlbSizeStep& b) {
        return byHeight ? a.Size.height() > b.Size.height() : a.Size.width() > b.Size.width();
    });
    return steps;
}

TTlbSizeStepper::TTlbSizeStepper(std::vector<TTlbSizeStep> steps, bool byHeight, QSize start)
    : FSteps(std::move(steps)), FByHeight(byHeight), FStart(byHeight ? start.height() : start.width()),
      FLast(FStart) {
    const auto length = [&](const TTlbSizeStep& s) { return FByHeight ? s.Size.height() : s.Size.width(); };
    // The margin of 12 shrinks to one less than the distance to the nearest different step, so
    // snapping cannot swallow that step: a start of 200 with a step at 195 gives 4.
    for (const TTlbSizeStep& step : FSteps)
        if (length(step) != FStart) FSnap = std::min(FSnap, std::abs(length(step) - FStart) - 1);
    FSnap = std::max(0, FSnap);
}

// The returned pointer refers to the stepper's own list, so it must not outlive the stepper.
const TTlbSizeStep* TTlbSizeStepper::Track(int requested) {
    if (FSteps.empty()) return nullptr;
    const auto length = [&](const TTlbSizeStep& s) { return FByHeight ? s.Size.height() : s.Size.width(); };
    const int direction = requested > FLast ? 1 : requested < FLast ? -1 : 0;
    const bool reversed = direction != 0 && FDirection != 0 && direction != FDirection;
    if (direction != 0) FDirection = direction;
    FLast = requested;
    // Snapping applies until a step of another size has been chosen, and after that only on the
    // call where the drag turns round. A repeated request leaves the remembered direction as it
    // was.
    if ((!FMoved || reversed) && std::abs(requested - FStart) <= FSnap) requested = FStart;
    const TTlbSizeStep* chosen = nullptr;
    // The steps must be sorted longest first. With steps 300, 200 and 120 and a start of 200, a
    // request of 230 takes the smallest step above it, 300, while 180 takes the largest not above
    // it, 120. Requests beyond either end get the end step.
    if (requested > FStart) {
        for (const TTlbSizeStep& step : FSteps)
            if (length(step) > requested) chosen = &step;
        if (!chosen) chosen = &FSteps.front();
    } else {
        for (const TTlbSizeStep& step : FSteps)
            if (length(step) <= requested) {
                chosen = &step;
                break;
            }
        if (!chosen) chosen = &FSteps.back();
    }
    if (length(*chosen) != FStart) FMoved = true;
    return chosen;
}
