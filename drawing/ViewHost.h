#pragma once
// The window side of a drawing view, as the panel chain (TPCPanel > TPCDrawBox > the drawing
// components) sees it. The chain keeps every state of the view and paints into images of its
// own (the rulers, the surface's off-screen bitmap and its XOR overlay); a host shows them and
// feeds the chain the window's input (TPCPanel's Input... operations, in panel coordinates)
// and size (TPCPanel::SetClientSize). With no host attached the chain works headless: these
// requests go nowhere and the size is whatever SetClientSize last gave.
//
// Messages and questions do not pass through here: the chain asks the UI services
// (platform/UIServices.h) like the rest of the model.

#include "PopupMenu.h"

#include <QPoint>
#include <QRect>
#include <cstdint>

class TPCScrollBar;

// Cursor shapes by number: the platform's shapes are negative, the screen cursors loaded from
// resources positive.
using TCursor = int32_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crZoom = 30;    // area zoom
constexpr TCursor crPanning = 31; // hand panning

class TPCViewHost {
public:
    virtual ~TPCViewHost() = default;

    // Part of the panel looks different now: show it again. rect is in panel coordinates; an
    // empty rect means the whole panel.
    virtual void InvalidatePanel(const QRect& rect) = 0;
    // Bounds or visibility of the rulers, the button bar, the scroll bars or the surface
    // changed.
    virtual void LayoutChanged() = 0;
    // A scroll bar's range, page, steps or position changed.
    virtual void ScrollBarChanged(TPCScrollBar& bar) = 0;
    // The mouse pointer over the panel is to show this shape from now on.
    virtual void SetCursorShape(TCursor cursor) = 0;
    // The keyboard focus goes to the drawing surface.
    virtual void FocusSurface() = 0;
    // Pops up the menu at the panel point and waits for the choice: the chosen item's command,
    // -1 when the menu was closed without one (as with no window to show it in).
    virtual int32_t PopupMenu(const TPopupMenu& menu, QPoint panelPoint) { return -1; }
    // The panel lets go of this host (another host was attached, or the panel is being
    // destroyed): the host must not call the panel any more.
    virtual void Detached() = 0;
};
