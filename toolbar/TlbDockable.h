#pragma once
// Dockable windows: what can sit in a dock or float in a small tool window of its own. A
// dockable window draws its docked frame (border, drag handle, optional close button) around
// its client area, changes between docked, floating and placed on its form only through
// ChangeParent, and is moved by the drag loop: docked again where the pointer comes near a
// dock (never while Ctrl is held), floating elsewhere. Floating, it lives in a
// TTlbFloatingWindowParent that draws its caption, close button and border and lets the
// user resize it. The drag, resize and close-button loops are modes of the session's filter.

#include "TlbDesktop.h"
#include "TlbDockArrange.h"
#include "TlbGeometry.h"
#include "TlbSession.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QHelpEvent;
class QKeyEvent;
class TTlbDock;
class TTlbFloatingWindowParent;
class TTlbForm;
class TTlbDragLoop;

enum class TTlbDockMode { dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks };
enum class TTlbDragHandleStyle { dhDouble, dhNone, dhSingle };
enum class TTlbFloatingMode { fmOnTopOfParentForm, fmOnTopOfAllForms };
enum class TTlbBorderStyle { bsNone, bsSingle };
// Where a window is: nowhere (on its form), floating, in a horizontal or a vertical dock.
enum class TTlbDockKind { None = 0, Floating = 1, Horizontal = 2, Vertical = 3 };

// A set of dock positions (bit 1 << position).
using TTlbDockableTo = quint8;
constexpr TTlbDockableTo AllDockPositions = 0x0F;

// A key that the controls of a form did not take, as the form offers it to its docks and
// toolbars (TTlbForm::RouteKey).
struct TTlbKeyMessage {
    enum class TKind {
        DialogKey,  // a key that is no character (Alt, Tab, Enter, the arrows...)
        DialogChar, // a character: a toolbar's item with that accelerator is clicked or opened
        KeyMenu,    // Alt and a character no accelerator took: the menu bars' turn
    };
    TKind Kind = TKind::DialogKey;
    int Key = 0;      // DialogKey
    QChar Character;  // DialogChar, KeyMenu
    Qt::KeyboardModifiers Modifiers;

    // A key event as a dialog character (it types a printable character) or a dialog key.
    static TTlbKeyMessage Of(const QKeyEvent& event);
};

// Reading and writing a window's extra stored values (TlbPositions.h).
struct TTlbPositionReader {
    std::function<int(const QString& section, const QString& name, int defaultValue)> ReadInteger;
    std::function<QString(const QString& section, const QString& name, const QString& defaultValue)> ReadString;
};
struct TTlbPositionWriter {
    std::function<void(const QString& section, const QString& name, int value)> WriteInteger;
    std::function<void(const QString& section, const QString& name, const QString& value)> WriteString;
};

class TTlbCustomDockableWindow : public QWidget, public ITlbHookClient {
    Q_OBJECT
public:
    // Hit codes of the docked frame.
    static constexpr int HitFrame = 2000;
    static constexpr int HitCloseButton = 2001;

    // A window of the form, placed on it until it is docked or floats; named for its stored
    // position.
    TTlbCustomDockableWindow(TTlbForm* form, const QString& name);
    ~TTlbCustomDockableWindow() override;

    TTlbForm* Form() const { return FForm; }
    // The area inside the docked frame, where the window's content lives.
    QWidget* Client() const { return FClient; }

    // ---- where it is
    TTlbDock* CurrentDock() const { return FCurrentDock; }
    // Docks into the dock; nullptr places the window on its form.
    void SetCurrentDock(TTlbDock* dock);
    TTlbDock* LastDock() const { return FLastDock; }
    void SetLastDock(TTlbDock* dock);
    TTlbDock* DefaultDock() const { return FDefaultDock; }
    void SetDefaultDock(TTlbDock* dock) { FDefaultDock = dock; }
    bool IsDocked() const { return FCurrentDock != nullptr; }
    bool IsFloating() const;
    TTlbDockKind DockKind() const;
    TTlbFloatingWindowParent* FloatFrame() const { return FFloatFrame; }
    // Changes the parent: a dock docks, the floating frame floats, the form places the window
    // on it. The only way the window changes state.
    void ChangeParent(QWidget* parent);
    // Floats (creating the frame) or goes back to the form.
    void MakeFloatingParent(bool floating);
    // The screen position of the floating frame.
    QPoint FloatPos() const { return FFloatPos; }
    void SetFloatPos(QPoint position);
    // Moves the floating frame into the work area of its screen (only when it lies wholly
    // outside it with onlyIfOutside).
    void MoveOnScreen(bool onlyIfOutside);

    // The requested row and position in a dock (-1, like any position not past the end of the
    // window before it, places it right after that window); a change rearranges the dock.
    int DockRow() const { return FDockRow; }
    void SetDockRow(int row);
    int DockPos() const { return FDockPos; }
    void SetDockPos(int position);
    bool FullSize() const { return FFullSize; }
    void SetFullSize(bool fullSize);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool stretch);
    // Remembers the last dock: set, the current dock becomes the last dock; cleared, the
    // last dock forgets the window.
    bool UseLastDock() const { return FUseLastDock; }
    void SetUseLastDock(bool use);

    // ---- properties
    bool AutoResize = true;
    bool ActivateParent = true;
    bool HideWhenInactive = true;
    bool CloseButton = true;
    // The docked frame: a close button in the drag handle, the border and the handle's grips;
    // a change gives the frame its new size and draws it again.
    bool CloseButtonWhenDocked() const { return FCloseButtonWhenDocked; }
    void SetCloseButtonWhenDocked(bool show);
    bool Resizable = true;
    // A caption on the floating frame; a change sizes the frame again and arranges.
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool show);
    TTlbBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TTlbBorderStyle style);
    TTlbDockMode DockMode = TTlbDockMode::dmCanFloat;
    TTlbDragHandleStyle DragHandleStyle() const { return FDragHandleStyle; }
    void SetDragHandleStyle(TTlbDragHandleStyle style);
    TTlbDockableTo DockableTo = AllDockPositions;
    // Floating above its form only (hidden with it) or above all windows; a change makes the
    // floating frame so and decides again whether it shows.
    TTlbFloatingMode FloatingMode() const { return FFloatingMode; }
    void SetFloatingMode(TTlbFloatingMode mode);
    bool SmoothDrag = true;

    // ---- events
    std::function<void(TTlbCustomDockableWindow&)> OnClose, OnDockChanged, OnMove, OnRecreated, OnRecreating,
        OnVisibleChanged;
    std::function<void(TTlbCustomDockableWindow&, bool& canClose)> OnCloseQuery;
    std::function<void(TTlbCustomDockableWindow&, bool floating, TTlbDock* dockingTo)> OnDockChanging,
        OnDockChangingHidden;

    // ---- behaviour
    // OnCloseQuery, then hidden and OnClose.
    void CloseWindow();
    // Floating: back into the last dock (the default dock, first in row 0, without one);
    // docked: floating at its last floating place.
    void DoubleClick();
    void BeginArrange();
    void EndArrange();
    // Lays the content out for where the window is and sizes the window to it.
    void Arrange();

    // ---- frame geometry
    // Width of the drag handle in a dock that allows dragging.
    int DragHandleSize(bool allowDrag = true) const;
    // The docked frame's size along and across (width, height) for a dock kind.
    QSize NonClientSize(TTlbDockKind kind) const;
    // Where the client area starts in the window.
    QPoint ClientOrigin() const;
    // The floating frame's border and caption.
    int FloatingBorder() const;
    int FloatingCaptionHeight() const;
    QSize FloatingNonClientSize() const;
    // The docked close button.
    QRect DockedCloseRect() const;
    // The docked frame's hit code at a point of the window (0 in the client area).
    int DockedHitTest(QPoint point) const;

    // ---- what the dock arrangement uses
    int ArrangedRow = -1;
    int ArrangedPos = 0;
    int RowThickness = 0;
    bool NewRowBefore = false;
    int ShrunkLength() const { return FShrunkLength; }
    void SetShrunkLength(int length) { FShrunkLength = length; }
    // Positioned by its dock without asking the dock again.
    void SetDockedBounds(const QRect& bounds);
    // The requested row and position set by its dock (an arrangement adopted), without
    // arranging again.
    void AdoptPlace(int row, int position) {
        FDockRow = row;
        FDockPos = position;
    }
    // The docked frame: 2 pixels on every side (the drag handle comes on top).
    static constexpr QSize DockedFrameSize() { return {4, 4}; }

    // ---- overridable
    // The content's size for a dock kind; with moveControls the content is laid out so.
    virtual QSize ComputeContentSize(bool moveControls, TTlbDockKind kind) = 0;
    // The content's size at full length.
    virtual QSize ContentBaseSize() = 0;
    // The content's current size (after its last layout).
    virtual QSize ContentSize() = 0;
    virtual int MinShrinkLength(TTlbDockKind kind);
    virtual TTlbShrinkMode ShrinkKind() const { return TTlbShrinkMode::tbsmNone; }
    // The content of a shrinking window laid out for a length along its dock; its thickness.
    virtual int LayoutForLength(int length);
    virtual void FloatingLimits(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
    // Whether a client point is over something of the window's own (a child control, an item)
    // rather than free for dragging.
    virtual bool IsOverChildControl(QPoint clientPoint);
    virtual bool ControlExempt(QWidget*) const { return false; }
    virtual void ResizeStarting(int edge);
    virtual void ResizeTracking(TTlbRect& rect, const TTlbRect& start);
    virtual void ResizeAccepted() {}
    virtual void ResizeFinished() {}
    // The window's part of the application's action update.
    virtual void InitiateAction() {}
    // A key the form's controls did not take; true when the window took it.
    virtual bool KeyMessage(const TTlbKeyMessage&) { return false; }
    // Whether the window takes the menu keys (KeyMenu), as a menu bar does.
    virtual bool HandlesMenuEvents() const { return false; }
    virtual void LoadExtraPosition(const QString& section, const TTlbPositionReader& reader);
    virtual void SaveExtraPosition(const QString& section, const TTlbPositionWriter& writer);
    // The client area's press, double click and painting.
    virtual void ClientMousePress(QMouseEvent* event);
    virtual void ClientMouseMove(QMouseEvent*) {}
    virtual void ClientLeave() {}
    // A tooltip asked for over the client area; false leaves it to the client area itself.
    virtual bool ClientToolTip(const QHelpEvent&) { return false; }
    virtual void PaintClient(QPainter&) {}

    // The dock it is in shows its background on its toolbars: the frame and the client area
    // show it too.
    bool ShowsDockBackground() const;
    // Fills a rectangle of the window or of a widget in it with its dock's picture.
    void PaintDockBackground(QPainter& painter, const QWidget& widget, const QRect& rect);

    // The client area stops passing its events on (its window is being destroyed).
    void StopClientEvents() { FClientEventsStopped = true; }
    bool ClientEventsStopped() const { return FClientEventsStopped; }

    // ---- drag loop
    // Further forms whose docks take the window when it is dragged (not owned; forgotten
    // when they go).
    std::vector<TTlbForm*> DockingForms() const;
    void AddDockingForm(TTlbForm* form);
    void RemoveDockingForm(TTlbForm* form);
    // The docks a drag may drop the window in, in the order they are tried: the current dock,
    // then those of the form it is on, then those of each docking form, the one activated
    // last first. A form's docks are collected level by level: its own docks (top, bottom,
    // left, right), then those inside each of its other shown controls in turn; a container
    // holding the window is passed over. Only docks that allow dragging at a position the
    // window may dock to count; with dmCannotFloatOrChangeDocks only the current dock.
    std::vector<TTlbDock*> CandidateDocks() const;
    void RunDragLoop(QPoint grabClient, QPoint cursor);
    bool Dragging() const { return FDragging; }

    // Shows or hides the floating frame as the window's visibility, its form and the
    // application's activity say.
    void UpdateVisibility();
    bool HookEvent(TTlbHookKind kind, QWidget* window, QEvent* event) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // After the content was laid out again: the window takes its new size (through its dock,
    // its floating frame or directly on its form).
    void SizeToContent();

private:
    friend class TTlbDragLoop;
    friend class TTlbFloatingWindowParent;
    void LayoutClient();
    bool Draggable() const;
    // Sets a field the dock's arrangement reads and has the dock arrange again.
    template <class T> void SetAndRearrange(T& field, T value);
    // Sets a field of the docked frame: the client area moves, the window takes its new size
    // and the frame is drawn again.
    template <class T> void SetFrameProperty(T& field, T value);

    TTlbForm* FForm;
    QWidget* FClient;
    QPointer<TTlbDock> FCurrentDock;
    QPointer<TTlbDock> FLastDock;
    QPointer<TTlbDock> FDefaultDock;
    QPointer<TTlbFloatingWindowParent> FFloatFrame;
    std::vector<QPointer<TTlbForm>> FDockingForms;
    QPoint FFloatPos;
    int FDockRow = 0;
    int FDockPos = -1;
    bool FFullSize = false;
    bool FStretch = false;
    bool FUseLastDock = true;
    bool FCloseButtonWhenDocked = false;
    bool FShowCaption = true;
    TTlbBorderStyle FBorderStyle = TTlbBorderStyle::bsSingle;
    TTlbDragHandleStyle FDragHandleStyle = TTlbDragHandleStyle::dhSingle;
    TTlbFloatingMode FFloatingMode = TTlbFloatingMode::fmOnTopOfParentForm;
    int FShrunkLength = 0;
    int FArrangeHold = 0;
    bool FArrangePending = false;
    int FBoundsUpdating = 0;
    int FHideCount = 0;
    int FMoveEventHold = 0;
    bool FDragging = false;
    bool FDragSmooth = false;
    bool FCloseDown = false;
    bool FCloseHot = false;
    bool FDestroying = false;
    bool FClientEventsStopped = false;
    std::unique_ptr<TTlbCaptureLoop> FLoop;
    std::unique_ptr<TTlbCaptureLoop> FFinishedLoop;
};

// The floating frame of a dockable window: a frameless tool window belonging to the window's
// form, drawing its own border, caption and close button, moved by the caption and resized by
// its edges.
class TTlbFloatingWindowParent : public QWidget {
    Q_OBJECT
public:
    static constexpr int HitCloseButton = 2001;
    static constexpr int HitCaption = 2002;
    // Sizing codes: 10 + edge (0 left, 1 right, 2 top, 3 top-left, 4 top-right, 5 bottom,
    // 6 bottom-left, 7 bottom-right).
    static constexpr int HitSizingFirst = 10;

    TTlbFloatingWindowParent(TTlbCustomDockableWindow& hosted, TTlbForm* homeForm);
    ~TTlbFloatingWindowParent() override;

    TTlbCustomDockableWindow* HostedWindow() const { return FHosted; }
    TTlbForm* HomeForm() const { return FHomeForm; }
    // The frame's own parts: its caption (above the client), its close button.
    QRect CaptionRect() const;
    QRect CloseButtonRect() const;
    // The hit code at a point of the frame: 0 in the client area.
    int HitTest(QPoint point) const;
    // The frame sized so that its client area is that size.
    void SetClientSize(QSize size);
    bool CloseButtonDown = false;
    bool CaptionInactive = false;
    bool ShouldShow = true;
    void UpdateShowing();
    // Stays on top of all windows when its window floats so (fmOnTopOfAllForms).
    void FollowFloatingMode();
    void RunResizeLoop(int edge, QPoint cursor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<TTlbCustomDockableWindow> FHosted;
    QPointer<TTlbForm> FHomeForm;
    std::unique_ptr<TTlbCaptureLoop> FLoop;
    std::unique_ptr<TTlbCaptureLoop> FFinishedLoop;
    friend class TTlbResizeLoop;
    friend class TTlbCloseLoop;
};
