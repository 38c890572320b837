#pragma once
// Views: the live presentation of one level of the item tree in one window, a toolbar's or a
// popup's. A view keeps one viewer per item it shows, in step with the tree through the
// items' notices; lays them out (TlbLayout.h), tracks the selected (hot) viewer and the open
// popup, paints, and runs the menu loop that owns the mouse and keyboard while popups are
// open or a toolbar is worked from the keyboard. The loop is a mode of the session's filter
// (TlbSession.h); a click chosen in it runs after it has ended.

#include "TlbItem.h"
#include "TlbLayout.h"
#include "TlbSession.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class TTlbMenuLoop;
class TTlbPopupWindow;
class TTlbView;

// What a menu loop does once it has ended.
struct TTlbDeferredAction {
    enum class TKind { None, ClickItem, SystemMenuKey, Help };
    TKind Kind = TKind::None;
    TTlbCustomItem* Item = nullptr; // ClickItem
    bool PlaySound = false;         // ClickItem: the menu sound (none is configured)
    int HelpContext = 0;            // Help
};

// The state a menu loop shares with the viewers it calls.
struct TTlbLoopState {
    TTlbView* LoopView = nullptr;
    bool CloseOnRelease = false;
    bool Done = false;
    TTlbDeferredAction Deferred;
};

// Options of RunToolbarLoop.
enum TTlbLoopOption : unsigned {
    LoopFromMouse = 0x01,   // started by a mouse press
    LoopOpenPopup = 0x02,   // open the selected item's popup at once
    LoopSelectFirst = 0x04, // select the first item of an opened popup
};

// One item shown by one view: its area, how it is measured and painted, how it takes the
// mouse and keys.
class TTlbItemViewer {
public:
    TTlbItemViewer(TTlbView& view, TTlbCustomItem& item) : FView(view), FItem(item) {}
    virtual ~TTlbItemViewer() = default;
    TTlbItemViewer(const TTlbItemViewer&) = delete;
    TTlbItemViewer& operator=(const TTlbItemViewer&) = delete;

    TTlbView& View() const { return FView; }
    TTlbCustomItem& Item() const { return FItem; }

    TTlbRect Area;               // in the view's window
    bool Shown = false;          //
    bool Overflowed = false;     // hidden to make room for the chevron
    bool Scrolled = false;       // hidden under a popup's scroll zone
    bool NeedsFullRedraw = false;
    bool LineBreakSeparator = false;

    // Drawn and sized as a toolbar button: the view is a toolbar or the item has
    // tboToolbarStyle.
    bool IsToolbarStyle() const;
    // The view is a toolbar or the item has tboToolbarSize.
    bool IsToolbarSized() const;
    // The view is vertical and the item may turn its caption.
    bool IsRotated() const;
    // The image list the item draws from: its Images, else the nearest SubMenuImages.
    TTlbImageList* ImageList() const;
    bool ShowsImage() const;
    // The viewer is pressed: hot with the pointer held on it, or its popup open.
    bool IsPushed() const;

    virtual void MeasureItem(const QFont& font, int& width, int& height);
    virtual void PaintItem(QPainter& painter, const QRect& rect, bool selected, bool pushed, bool disabledShadow);
    virtual void SelectionGained();
    virtual void SelectionLost();
    virtual void CaptureLost();
    virtual QString ShownCaption() const { return FItem.ShownCaption(); }
    virtual bool ShowsCaption() const;
    // The cursor over the point (relative to the viewer) while the viewer is hot; false for
    // the default arrow.
    virtual bool CursorAt(QPoint, Qt::CursorShape&) const { return false; }
    // Whether (x, y), relative to the viewer, clicks the item rather than opening its popup.
    virtual bool InClickPart(int x, int y) const;
    virtual void HandleKeyDown(int&, Qt::KeyboardModifiers) {}
    virtual void HandleMouseDown(int x, int y, bool doubleClick, TTlbLoopState& state);
    virtual void HandleMouseMove(int, int) {}
    virtual void HandleMouseUp(int x, int y, TTlbLoopState& state);
    virtual void HandleMouseWheel(int, int, int) {}

private:
    // The item's image with its top-left corner there, from the list's companions where it
    // has them.
    void DrawImage(QPainter& painter, const TTlbImageList& images, int x, int y, bool hot) const;
    void PaintToolbarStyle(QPainter& painter, const QRect& rect, bool selected, bool pushed);
    void PaintMenuStyle(QPainter& painter, const QRect& rect, bool selected);

    TTlbView& FView;
    TTlbCustomItem& FItem;
};

// A view of one level of items in one window.
class TTlbView : public QObject, public ITlbItemListener {
    Q_OBJECT
public:
    // A view showing the children of parentItem (of its LinkSubitems target) in the window;
    // parentView is the view that opened this one (nullptr for a toolbar's).
    TTlbView(TTlbView* parentView, TTlbCustomItem* parentItem, QWidget* window, bool forToolbar,
             bool useKeepOrder);
    ~TTlbView() override;
    // Closes its popups, lets go of its items, its parent view and its viewers; the view is
    // then empty and inert (a discarded popup's view before the event loop frees it).
    void Shutdown();

    // ---- what it is
    QWidget* HostWindow() const { return FWindow; }
    TTlbView* ParentView() const { return FParentView; }
    TTlbCustomItem* SourceItem() const { return FSourceItem; }
    TTlbCustomItem* EffectiveParentItem() const { return FEffectiveParentItem; }
    bool ForToolbar() const { return FForToolbar; }
    void SetForToolbar(bool forToolbar) { FForToolbar = forToolbar; }
    bool ForPopup() const { return FForPopup; }
    virtual bool IsToolbarView() const { return false; }
    TTlbAxis Axis() const { return FAxis; }
    void SetAxis(TTlbAxis axis) { FAxis = axis; }

    // ---- layout parameters
    int ChevronStart = 0;
    int ChevronLength = 0;
    int WrapLength = 0;
    int HeightLimit = 0;
    TTlbRect PlacementArea;
    QSize UnwrappedSize;
    int WrappedLines = 0; // of the last relayout
    TTlbView* ChevronSourceView = nullptr;
    bool MenuBarStyle = false;
    bool ShowHintsStyle = false;

    // ---- state
    bool Capture() const { return FCapture; }
    void SetCapture(bool capture);
    bool LoopActive = false;
    bool PointerInside = false;
    bool PaintInOrder = false;
    bool OpensLeftward = false;
    bool AccelsShown = false;
    bool MenusOpenOnHover = false;
    bool SkipAnimation = false;
    bool PointerOnHot() const { return FPointerOnHot; }
    int ScrollPos = 0;
    bool UpZone = false;
    bool DownZone = false;

    // ---- viewers
    const std::vector<std::unique_ptr<TTlbItemViewer>>& Viewers() const { return FViewers; }
    int ViewerCount() const { return int(FViewers.size()); }
    TTlbItemViewer* ViewerAt(int index) const;
    int IndexOfViewer(const TTlbItemViewer* viewer) const;
    // The first shown viewer whose area holds the point (in the window).
    TTlbItemViewer* ViewerAtPoint(QPoint point) const;
    // The viewer of an item, if any.
    TTlbItemViewer* ViewerOf(const TTlbCustomItem* item) const;
    // The viewers in the order they give way to the chevron, the one kept longest first.
    const std::vector<TTlbItemViewer*>& KeepOrder() const { return FKeepOrder; }
    // A viewer used (clicked or opened by key) moves to the front of the keep order.
    void BumpKeepOrder(TTlbItemViewer* viewer);

    // ---- selection
    TTlbItemViewer* Hot() const { return FHot; }
    void SetHot(TTlbItemViewer* viewer);
    // Follows the pointer (screen coordinates; none when it is gone).
    void TrackPointer(std::optional<QPoint> screenPoint, bool allowSelection);
    TTlbItemViewer* StepSelectable(TTlbItemViewer* from, bool forward) const;
    TTlbItemViewer* InitialSelectable() const;
    // The accelerator search from the hot viewer: explicit accelerators (enabled, then
    // disabled items), then first letters of captions without one unless explicitOnly.
    TTlbItemViewer* FindAccelerator(QChar character, bool explicitOnly, bool& unique) const;

    // ---- the open popup
    TTlbItemViewer* OpenedViewer() const { return FOpenedViewer; }
    TTlbView* OpenedView() const;
    TTlbPopupWindow* OpenedWindow() const { return FOpenedWindow; }
    // Opens the viewer's item's popup (closing one already open).
    TTlbPopupWindow* OpenPopup(TTlbItemViewer& viewer, bool selectFirst);
    void OpenHotPopup(bool selectFirst);
    void CloseOpenPopups();

    // ---- layout
    void BeginUpdate();
    void EndUpdate();
    virtual void InvalidateLayout();
    // Cleared by every notice that asks for a new layout, set by Relayout.
    bool LayoutCurrent() const { return FLayoutCurrent; }
    void ValidateLayout();
    void TryValidateLayout();
    // While its owner is still being filled the view does not lay out on every change.
    virtual bool Loading() const { return false; }
    // The viewers measured and laid out; with moveControls the result goes into the
    // viewers and the hosted controls (returning whether anything changed).
    TTlbLayoutResult UpdateViewerPositions(bool moveControls, TTlbAxis axis, int chevronLength, int chevronStart,
                                           int wrapLength, QSize startSize, bool* changed = nullptr);
    virtual void Relayout();
    // Where a relayout's size starts (a toolbar: its row's thickness).
    virtual QSize RelayoutStartSize() const { return {}; }
    virtual void ApplyContentSize(QSize size);
    virtual TTlbCustomItem* ChevronButtonItem() const { return nullptr; }
    virtual QFont ItemFont() const;
    QColor EraseColor;

    // ---- painting
    void InvalidateViewer(TTlbItemViewer* viewer);
    void PaintViewers(QPainter& painter);
    void PaintViewer(TTlbItemViewer& viewer, QPainter& painter);
    void RefreshActions();

    // ---- keys and timers
    virtual void HandleKey(int& key, Qt::KeyboardModifiers modifiers, TTlbLoopState& state);
    void ArmTimer(int timer, int ms);
    void DisarmTimer(int timer);
    void DisarmAllTimers();
    bool TimerRunning(int timer) const { return FTimers[size_t(timer)]->isActive(); }
    // Scrolls a height-limited popup by one item; false when nothing scrolled.
    bool ScrollByItem(bool down);
    void ScrollSelectedIntoView();

    // The view at the root of this one's chain (the toolbar's), and the innermost open view.
    TTlbView* RootView();
    TTlbView* InnermostView();

    // ITlbItemListener
    void ItemNotify(TTlbCustomItem* ancestor, bool relayed, TTlbCustomItem* item, int index,
                    TTlbChangeKind kind) override;
    void ItemDestroying(TTlbCustomItem& item) override;

protected:
    void RebuildViewers();
    // The window is gone or going: the view stops touching it.
    void DetachWindow() { FWindow = nullptr; }

private:
    void AppendViewersOf(TTlbCustomItem* parent, std::vector<std::unique_ptr<TTlbItemViewer>>& into, int depth);
    void InsertViewersFor(TTlbCustomItem* item);
    void RemoveViewersFor(TTlbCustomItem* item);
    void RemoveViewer(TTlbItemViewer* viewer);
    // Puts a viewer of the class its item now asks for in the place of the viewer at the index
    // (in the keep order too).
    void ReplaceViewer(size_t index);
    void TimerFired(int timer);
    void SetEffectiveParentItem(TTlbCustomItem* item);

    TTlbView* FParentView;
    TTlbCustomItem* FSourceItem;
    TTlbCustomItem* FEffectiveParentItem = nullptr;
    QPointer<QWidget> FWindow;
    bool FForToolbar;
    bool FForPopup;
    bool FUseKeepOrder;
    TTlbAxis FAxis = TTlbAxis::Horizontal;
    bool FCapture = false;
    bool FPointerOnHot = false;
    std::vector<std::unique_ptr<TTlbItemViewer>> FViewers;
    std::vector<TTlbItemViewer*> FKeepOrder;
    TTlbItemViewer* FHot = nullptr;
    TTlbItemViewer* FOpenedViewer = nullptr;
    QPointer<TTlbPopupWindow> FOpenedWindow;
    int FUpdateDepth = 0;
    bool FLayoutCurrent = false;
    bool FRelaying = false;
    std::array<std::unique_ptr<QTimer>, 4> FTimers;
    TTlbItemViewer* FOpenTimerFor = nullptr;
    std::unique_ptr<TTlbMenuLoop> FMenuLoop;
    std::unique_ptr<TTlbMenuLoop> FFinishedLoop; // kept until the next loop: it may still be on the stack
    bool FShutDown = false;

    friend class TTlbMenuLoop;
    friend void RunToolbarLoop(TTlbView&, unsigned, std::optional<QPoint>, bool);
};

// The widget a view paints into: a toolbar's client area, a popup's inside.
class TTlbViewHost : public QWidget {
    Q_OBJECT
public:
    explicit TTlbViewHost(QWidget* parent);
    void SetView(TTlbView* view) { FView = view; }
    TTlbView* View() const { return FView; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TTlbView* FView = nullptr;
};

// The view inside a popup window.
class TTlbPopupView : public TTlbView {
    Q_OBJECT
public:
    TTlbPopupView(TTlbView* parentView, TTlbCustomItem* parentItem, QWidget* window);
    ~TTlbPopupView() override;
    QFont ItemFont() const override;
    void ApplyContentSize(QSize size) override;
};

// A popup: a frameless tool window shown without taking the focus, holding a popup view
// with a 3-pixel frame around it.
class TTlbPopupWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int Border = 3;

    TTlbPopupWindow(TTlbView* parentView, TTlbCustomItem* parentItem);
    ~TTlbPopupWindow() override;

    TTlbPopupView& View() { return *FView; }
    TTlbViewHost& Host() { return *FHost; }
    quint8 Slide = 0;

    // Shown, animated when the desktop animates menus and nothing is selected.
    void ShowPopup();
    // Hidden now and freed by the event loop; its view lets go of the items at once.
    void Discard();
    // Ends an opening animation with the full picture in place.
    void FinishAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TTlbViewHost* FHost;
    std::unique_ptr<TTlbPopupView> FView;
};

// Shows the viewer's item's short hint as a tooltip at the point (screen), kept while the
// pointer stays over the viewer; false, with any tooltip hidden, when the item has none.
bool ShowViewerHint(const TTlbItemViewer& viewer, QPoint globalPos);
// Gives the window the cursor of the viewer (hot, under the pointer) at the point (screen):
// its CursorAt there, else the arrow, as without a viewer.
void ShowViewerCursor(QWidget& window, const TTlbItemViewer* viewer, QPoint globalPos);

// Runs the menu loop on a toolbar's view: does nothing for a popup view or while a loop
// runs. With LoopFromMouse the press at pressPoint (screen) goes to the hot viewer.
void RunToolbarLoop(TTlbView& view, unsigned options, std::optional<QPoint> pressPoint = std::nullopt,
                    bool doubleClick = false);
