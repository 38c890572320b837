#pragma once
// The library's small geometric decisions as pure functions: where a popup opens, how a
// popup's opening animation steps, whether a dragged window is near a dock and which row it
// drops into, where a floating frame is kept on screen, and the sizes a floating toolbar
// steps through when its frame is resized.

#include "TlbDesktop.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <vector>

// ---- popups

// Slide directions of a popup's opening.
enum TTlbSlide : quint8 {
    SlideLeft = 0x01,  // enters moving left
    SlideRight = 0x02, // enters moving right
    SlideDown = 0x04,  // enters moving down
    SlideUp = 0x08,    // enters moving up
};

enum class TTlbPopupKind {
    Free,        // at a point, aligned to it
    Submenu,     // beside its item in a parent popup
    Chevron,     // below (beside) a toolbar's chevron
    FromToolbar, // below an item of a horizontal toolbar
    FromVertical // beside an item of a vertical view
};

struct TTlbPopupRequest {
    TTlbPopupKind Kind = TTlbPopupKind::Free;
    int Alignment = 0;      // free popups: 0 left, 1 right, 2 centred at the point
    QPoint Point;           // free popups (and a submenu without an item): the point
    bool HasAnchor = false; // the item it opens from, else the point
    TTlbRect Anchor;        // that item on the screen
    TTlbRect WorkArea;
    QSize Size;
    bool ParentVertical = false;     // the parent view lays out vertically
    bool ParentOpensLeftward = false; // the parent popup opened to the left
    bool VerticalToolbar = false;     // a chevron of a vertical toolbar
    std::vector<TTlbRect> ParentViewers; // the parent view's shown items on the screen
};

struct TTlbPopupPlacement {
    QPoint Position;
    bool OpensLeftward = false;
    quint8 Slide = 0;
};

TTlbPopupPlacement PlacePopup(const TTlbPopupRequest& request);

// One step of a popup's opening animation: a level (opacity or progress, 0..255) reached in
// steps of 16 as time goes, or the end.
struct TTlbAnimationTick {
    bool Finished = false;
    bool Draw = false;  // the level rose: draw the step
    int Level = 0;
    int WaitMs = 0;     // else: wait this long before the next look
};

TTlbAnimationTick AnimationTick(int level, qint64 elapsedMs, int durationMs);
// Where a sliding popup's picture lies at a level.
QPoint SlideOffset(QSize size, int level, quint8 slide);

// ---- dragging

// The outer rectangle of a dragged window at the cursor: the grab point keeps its place
// relative to the size (grab and start size from when the drag began).
TTlbRect DragRectAt(QPoint cursor, QPoint grab, QSize startSize, QSize size);

// Whether the cursor is near a dock for a window grabbed at a point of its outer size, and
// the window's rectangle there (prospective) meets the dock.
bool DockIsNear(const TTlbRect& dock, bool verticalDock, QPoint cursor, QPoint grab, QSize outerSize,
                const TTlbRect& prospective);

// A row of a dock as a drop sees it.
struct TTlbRowBand {
    int Thickness = 0; // 0 for an empty row
    bool FullSize = false;
};

struct TTlbDropRow {
    int Row = 0;
    bool NewRowBefore = false;
    friend bool operator==(const TTlbDropRow&, const TTlbDropRow&) = default;
};

// The row a window dropped with its centre there joins: the leading quarter of a row (half
// when the window or the row is full-size) opens a new row before it, the middle half joins
// it; after the last row, the next row.
TTlbDropRow DropRow(const std::vector<TTlbRowBand>& rows, int centre, bool fullSize);

// A floating frame moved into the work area: left and up so that its right and bottom lie
// inside, then right and down so that its left and top do. With onlyIfOutside, a frame that
// still meets the work area stays.
TTlbRect KeepOnScreen(const TTlbRect& frame, const TTlbRect& workArea, bool onlyIfOutside = false);

// A dragged floating frame kept within reach: moved to touch the work area shrunk by the
// border and 4 on each side when wholly outside it, its top no more than the caption above
// the work area.
TTlbRect KeepReachable(const TTlbRect& frame, const TTlbRect& workArea, int border, int topBorderAndCaption);

// ---- floating sizes

// One size a floating toolbar offers.
struct TTlbSizeStep {
    QSize Size;           // of the frame
    int FloatingWidth = 0; // the wrap width that gives it; 0 one line
    int WrappedLines = 0;
    friend bool operator==(const TTlbSizeStep&, const TTlbSizeStep&) = default;
};

// The toolbar laid out at a floating width (0: one line): its content size and wrapped lines.
struct TTlbContentLayout {
    QSize Size;
    int WrappedLines = 0;
};

// The sizes offered: the single line, then for each number of wrapped lines its narrowest
// layout, down to the narrowest that still fits its items; widest first (tallest first when
// byHeight). frameExtra turns a content size into the frame's size.
std::vector<TTlbSizeStep> FloatingSizeSteps(const std::function<TTlbContentLayout(int floatingWidth)>& layoutAt,
                                            int minimumWidth, QSize frameExtra, bool byHeight);

// A resize of a floating toolbar's frame stepping through its sizes.
class TTlbSizeStepper {
public:
    // The steps widest (tallest) first, measured by height for the top and bottom edges; the
    // frame's size when the resize began.
    TTlbSizeStepper(std::vector<TTlbSizeStep> steps, bool byHeight, QSize start);

    // Requests returning within this distance of the start snap back to it.
    int SnapMargin() const { return FSnap; }
    // The step for a requested width (height); nullptr when nothing is offered.
    const TTlbSizeStep* Track(int requested);

private:
    std::vector<TTlbSizeStep> FSteps;
    bool FByHeight;
    int FStart;
    int FSnap = 12;
    bool FMoved = false;
    int FLast = 0;
    int FDirection = 0;
};
