#pragma once
// A dock: a strip along one edge of a form that holds dockable windows (toolbars) in rows
// (columns for left and right docks). It arranges them with ArrangeDockedWindows
// (TlbDockArrange.h) whenever they change, keeps each at its requested row and position
// where there is room, and sizes itself to the sum of its rows plus its bound lines. A dock
// may be filled with a background picture (TTlbBasicBackground) that adjacent docks continue
// and its toolbars show too, and passes the keys its form's controls did not take on to its
// toolbars, floating ones included.

#include "TlbDockArrange.h"
#include "TlbGeometry.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;
class TTlbCustomDockableWindow;
class TTlbForm;
struct TTlbKeyMessage;

// Told when a background's picture changes.
class ITlbBackgroundListener {
public:
    virtual ~ITlbBackgroundListener() = default;
    virtual void BackgroundChanged() = 0;
};

// A picture a dock, and the toolbars in it, are filled with. The application supplies none.
// A painter draws its picture in the coordinates of the docks' parent, so that adjacent docks
// continue one picture, and tells the listeners registered with it when the picture changes.
class TTlbBasicBackground : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Draws the part of the picture in the rectangle (coordinates of the docks' parent).
    virtual void Draw(QPainter& painter, const QRect& rect) = 0;
    // The colours a dock and the toolbars in it take while the picture shows (light text on a
    // dark picture); none keeps theirs.
    virtual std::optional<QPalette> GetPalette() = 0;
    virtual void RegisterChanges(ITlbBackgroundListener* listener) = 0;
    // The system's colours changed.
    virtual void SysColorChange() = 0;
    virtual void UnregisterChanges(ITlbBackgroundListener* listener) = 0;
    // Whether it has a picture to draw.
    virtual bool UsingBackground() = 0;
};

enum class TTlbDockPosition { dpTop, dpBottom, dpLeft, dpRight };

// Sides of a dock's 1-pixel bound lines.
enum TTlbDockBoundLine : quint8 { blTop = 0x01, blBottom = 0x02, blLeft = 0x04, blRight = 0x08 };
constexpr quint8 AllBoundLines = blTop | blBottom | blLeft | blRight;

class TTlbDock : public QWidget, public ITlbBackgroundListener {
    Q_OBJECT
public:
    TTlbDock(TTlbForm* form, TTlbDockPosition position, const QString& name);
    ~TTlbDock() override;

    TTlbForm* Form() const { return FForm; }
    TTlbDockPosition Position() const { return FPosition; }
    // ETlbInvalidOperation "Cannot change Position of a TTlbDock if it already contains
    // controls" while it holds windows.
    void SetPosition(TTlbDockPosition position);
    bool IsVertical() const { return FPosition == TTlbDockPosition::dpLeft || FPosition == TTlbDockPosition::dpRight; }

    // Toolbars here show drag handles and can be dragged; a dock that does not allow it is
    // never a drop target and is not named in its windows' stored positions.
    bool AllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool allow);
    quint8 BoundLines() const { return FBoundLines; }
    void SetBoundLines(quint8 lines);
    // An empty dock stays 1 pixel thick.
    bool FixAlign() const { return FFixAlign; }
    void SetFixAlign(bool fix);
    // Every window in row 0; rows never wrap.
    bool LimitToOneRow() const { return FLimitToOneRow; }
    void SetLimitToOneRow(bool limit);

    // The picture the dock is filled with (not owned; forgotten when it goes), and whether it
    // also fills the docked toolbars.
    TTlbBasicBackground* Background() const { return FBackground; }
    void SetBackground(TTlbBasicBackground* background);
    bool BackgroundOnToolbars() const { return FBackgroundOnToolbars; }
    void SetBackgroundOnToolbars(bool onToolbars);
    // A background is assigned and has a picture.
    virtual bool UsingBackground() const;
    // Has the background draw the rectangle; painter and rectangle in the coordinates of the
    // dock's parent.
    virtual void DrawBackground(QPainter& painter, const QRect& rect);
    // Fills a rectangle of the dock or of a widget in it (a toolbar, its client area) with its
    // part of the picture.
    void PaintBackgroundFor(QPainter& painter, const QWidget& widget, const QRect& rect);
    // The system's colours changed: the background hears it and the dock takes its colours again.
    void SysColorChange();
    // The picture changed: the dock and its toolbars are repainted.
    void BackgroundChanged() override;

    // A key the form's controls did not take: offered first to the windows of AllBars that take
    // menu keys and are floating, shown and enabled (they are not in the dock), then, unless it
    // is a menu key, to the windows docked here. True when one took it.
    bool KeyMessage(const TTlbKeyMessage& message);

    // Asked before the dock becomes the target of a drag.
    std::function<void(TTlbDock& dock, TTlbCustomDockableWindow& bar, bool& accept)> OnRequestDock;
    // A window joined (inserting) or left the dock's visible windows.
    std::function<void(TTlbDock& dock, bool inserting, TTlbCustomDockableWindow& bar)> OnInsertRemoveBar;

    // Pixels the bound lines take across (left and right) and down (top and bottom).
    int EdgeWidth() const;
    int EdgeHeight() const;
    // The area inside the bound lines.
    QRect ClientRect() const;
    // The dock's length inside its bound lines along its edge.
    int RowLength() const;
    // Its thickness across the edge as last arranged, bound lines included.
    int Thickness() const { return FThickness; }

    // ---- windows
    // Every window docked here or floating with this dock as its last dock.
    std::vector<TTlbCustomDockableWindow*> AllBars() const;
    // The visible windows parented here.
    std::vector<TTlbCustomDockableWindow*> ShownBars() const;
    void AddBar(TTlbCustomDockableWindow* bar);
    void RemoveBar(TTlbCustomDockableWindow* bar);
    // Keeps ShownBars the visible windows parented here; arranges when it changed.
    void UpdateShownBar(TTlbCustomDockableWindow* bar);

    // ---- arranging
    void BeginArrange();
    void EndArrange();
    void ArrangeDockedWindows();
    // The requested rows and positions of the shown windows become the arranged ones.
    void AdoptArrangedPositions();
    // The windows parented here (hidden ones too) take as their requested positions their
    // places one after the other at full length in their rows, then the dock arranges. A
    // position before the end of the window ahead of it asks that window to give way in a
    // short row (as when a window is dragged over another); windows docked by their order
    // (positions 0, 1, 2...) call this so that a short row shrinks from its end.
    void AdoptPackedPositions();
    // The row whose band holds the coordinate across the dock; past the last, the next row.
    int RowAt(int coordinate) const;
    // The largest content thickness recorded by the other windows of the row.
    int LargestRowThickness(int row, const TTlbCustomDockableWindow* except) const;
    // The rows as last arranged.
    std::vector<TTlbRowBand> RowBands() const;

    // ---- dragging
    TTlbCustomDockableWindow* DragBar = nullptr; // the window dragged in this dock
    bool DragSplit = false;                       // the drag moves it within its row only
    bool DragMaySplit = false;                    // it shares its row
    bool AdoptPositions = false;                  // the next arrangement adopts its result

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void SetThickness(int thickness);
    // The dock and its toolbars, frames included, repainted.
    void InvalidateWithBars();
    // The dock takes the background's colours while it shows, else its own again.
    void ApplyBackgroundPalette();
    // The windows as the arrangement sees them; everyParented counts hidden ones as shown.
    std::vector<TTlbDockBar> BarRecords(const std::vector<TTlbCustomDockableWindow*>& bars, bool everyParented) const;

    TTlbForm* FForm;
    TTlbDockPosition FPosition;
    bool FAllowDrag = true;
    quint8 FBoundLines = 0;
    bool FFixAlign = false;
    bool FLimitToOneRow = false;
    int FArrangeHold = 0;
    bool FArrangePending = false;
    int FThickness = 0;
    std::vector<QPointer<TTlbCustomDockableWindow>> FAllBars;
    std::vector<QPointer<TTlbCustomDockableWindow>> FShownBars;
    std::vector<TTlbRowBand> FRows;
    QPointer<TTlbBasicBackground> FBackground;
    bool FBackgroundOnToolbars = true;
    std::optional<QPalette> FOwnPalette; // its own colours while it shows the background's
};
