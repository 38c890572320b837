#pragma once
// How a dock arranges its windows, as a pure function over plain records: rows in the order
// of their requested row and position, windows kept at their requested positions where the
// row has room, pushed, shrunk or wrapped into a new row where it has not, full-size windows
// alone in a row, stretching windows filling the gaps.

#include <QSize>

#include <functional>
#include <vector>

// How a window gives way in a short row.
enum class TTlbShrinkMode { tbsmNone, tbsmWrap, tbsmChevron };

// One window of the dock as the arrangement sees it. Lengths run along the dock, thicknesses
// across it.
struct TTlbDockBar {
    int DockRow = 0;      // requested row
    int DockPos = -1;     // requested position; one not beyond the end of the window before it
                          // places it right after that window
    bool Shown = true;    // visible in this dock (a hidden one takes no room)
    bool FullSize = false;
    bool Stretch = false;
    bool NewRowBefore = false; // dropped on a row's leading edge: a row of its own before it
    bool Dragged = false;      // the window being dragged
    TTlbShrinkMode ShrinkMode = TTlbShrinkMode::tbsmNone;
    int FullLength = 0;     // content and frame at full length
    int MinLength = 0;      // the shortest it may become (at most FullLength)
    int BaseThickness = 0;  // content thickness at full length
    int CurrentThickness = 0; // content thickness now
    int ShrunkLength = 0;   // the length it was given when shrunk; 0 at full length
};

struct TTlbDockArrangeInput {
    int RowLength = 0;           // the dock's client length
    bool LimitToOneRow = false;  // every window in row 0, rows never wrap
    bool DragSplit = false;      // the dragged window moves within its row only
    bool AdoptPositions = false; // requested rows and positions become the arranged ones
    int FrameThickness = 4;      // the docked frame across a row
};

// Where one window went.
struct TTlbArrangedBar {
    int Row = -1;          // arranged row; -1 when not shown
    int Position = 0;      // along the dock
    int Length = 0;        // along the dock
    int Offset = 0;        // of its row, across the dock
    int Thickness = 0;     // of its row, frame included
    int RowThickness = 0;  // content thickness of its row
    int ShrunkLength = 0;  // 0 at full length
    bool Relayout = false; // its shrunk length changed: it lays out again
    int DockRow = 0;       // the requested row and position after the arrangement
    int DockPos = -1;
};

struct TTlbDockArrangement {
    std::vector<TTlbArrangedBar> Bars; // in the order of the input
    std::vector<int> Order;            // the input indices by row and position
    std::vector<int> RowThicknesses;   // frame included
    int Thickness = 0;                 // the rows' sum, without the dock's edges
    bool DragMaySplit = false;         // the dragged window shares its row
};

// Lays a wrapping window out for a shrunk length; returns its content thickness then.
using TTlbWrapLayout = std::function<int(int bar, int length)>;

TTlbDockArrangement ArrangeDockedWindows(const std::vector<TTlbDockBar>& bars, const TTlbDockArrangeInput& input,
                                         const TTlbWrapLayout& wrapLayout);
