#pragma once
// The layout of a view's items, as a pure function over plain records: which items are
// shown, which give way to the chevron, where lines wrap and separators break them, how items
// centre on their line, and how a popup taller than its limit scrolls. The view measures its
// items, calls LayoutViewers and copies the result into its viewers.

#include "TlbDesktop.h"

#include <QSize>

#include <vector>

// The direction a view lays its items out: a horizontal or vertical dock, or floating.
enum class TTlbAxis : quint8 { Horizontal = 0, Vertical = 1, Floating = 2 };

struct TTlbMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TTlbMargins&, const TTlbMargins&) = default;
};

// The margins of a view: 4, 2, 4, 1 pixels floating, none docked.
TTlbMargins ViewMargins(TTlbAxis axis);

// Height of a scroll zone of a popup taller than its limit.
constexpr int ScrollZoneHeight = 19;
// Thickness of the bar a separator becomes where a line breaks.
constexpr int LineBreakThickness = 6;
// Size of a view that shows nothing.
constexpr QSize EmptyViewSize{23, 22};

// One viewer as the layout sees it.
struct TTlbLayoutItem {
    QSize Size;                 // as measured (a control: its size)
    bool Candidate = true;      // may be shown (visible, its control present, not an inline group...)
    bool Separator = false;     //
    bool Control = false;       // a control item
    bool Chevron = false;       // the chevron's viewer
    bool ToolbarSized = true;   // the view is a toolbar or the item has tboToolbarSize
    bool KeepSeparatorAfterWrap = false;
    bool AlignFar = false;
};

struct TTlbLayoutParams {
    TTlbAxis Axis = TTlbAxis::Horizontal;
    int ChevronLength = 0; // length of the chevron button
    int ChevronStart = 0;  // length available before the chevron is needed; 0 no chevron
    int WrapLength = 0;    // length at which lines wrap; 0 none
    bool ForToolbar = true;    // a toolbar's view (else a menu's)
    bool ChevronPopup = false; // the popup of a chevron
    int HeightLimit = 0;       // a popup's height limit; 0 none
    int ScrollPos = 0;         // a height-limited popup's scroll position
    QSize StartSize;           // the new size starts here (a toolbar: its row's thickness)
    // Indices of the items in the order they give way to the chevron, the one kept longest
    // first; empty: the display order.
    std::vector<int> KeepOrder;
};

// Where one item went.
struct TTlbLayoutSlot {
    TTlbRect Area;
    bool Shown = false;
    bool Overflowed = false; // hidden to make room for the chevron
    bool Scrolled = false;   // hidden under a scroll zone
    bool LineBreak = false;  // a separator turned into a line break
    friend bool operator==(const TTlbLayoutSlot&, const TTlbLayoutSlot&) = default;
};

struct TTlbLayoutResult {
    std::vector<TTlbLayoutSlot> Slots; // one per item, in order
    QSize NewSize;                     // the bounding size with the margins
    QSize BaseSize;                    // the unwrapped size: every shown item's length summed, the largest thickness
    int WrappedLines = 0;
    bool ChevronNeeded = false;  // the chevron is shown (its slot holds its area)
    bool ChevronEnabled = false; // an item other than a control gave way to it
    int ScrollPos = 0;
    bool UpZone = false;
    bool DownZone = false;
};

TTlbLayoutResult LayoutViewers(const std::vector<TTlbLayoutItem>& items, const TTlbLayoutParams& params);
