#pragma once
// Toolbars: dockable windows that own a root item (Items), a toolbar view that lays out and
// paints the items, and a chevron that offers, in a popup, the items that do not fit. A
// toolbar wraps every control placed on its client area in a control item, sizes itself to
// its items, gives way by chevron or by wrapping in a short dock row, steps through the
// sizes its items allow when its floating frame is resized, and can serve as a menu bar
// with keyboard access and shortcut processing.

#include "TlbDockable.h"
#include "TlbItem.h"
#include "TlbView.h"

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class TTlbCustomToolbar;

// The chevron's length along the toolbar.
constexpr int ChevronButtonLength = 12;

class TTlbToolbarView : public TTlbView {
    Q_OBJECT
public:
    TTlbToolbarView(TTlbCustomToolbar& toolbar, QWidget* window);
    TTlbCustomToolbar& Toolbar() const { return FToolbar; }

    bool IsToolbarView() const override { return true; }
    TTlbCustomItem* ChevronButtonItem() const override;
    QFont ItemFont() const override;
    QSize RelayoutStartSize() const override;
    void ApplyContentSize(QSize size) override;
    bool Loading() const override;

private:
    TTlbCustomToolbar& FToolbar;
};

// The chevron: opens a popup of the toolbar's hidden items.
class TTlbChevronItem : public TTlbCustomItem {
public:
    explicit TTlbChevronItem(TTlbCustomToolbar& toolbar);
    TTlbView* ChevronSourceView() const override;
    std::unique_ptr<TTlbItemViewer> CreateViewer(TTlbView& view) override;

private:
    TTlbCustomToolbar& FToolbar;
};

class TTlbChevronItemViewer : public TTlbItemViewer {
public:
    using TTlbItemViewer::TTlbItemViewer;
    void PaintItem(QPainter& painter, const QRect& rect, bool selected, bool pushed, bool disabledShadow) override;
};

class TTlbCustomToolbar : public TTlbCustomDockableWindow {
    Q_OBJECT
public:
    TTlbCustomToolbar(TTlbForm* form, const QString& name);
    ~TTlbCustomToolbar() override;

    TTlbRootItem& Items() { return *FItems; }
    TTlbChevronItem& Chevron() { return *FChevron; }
    TTlbToolbarView& View() { return *FView; }

    // Wrap width while floating; 0 one line.
    int FloatingWidth() const { return FFloatingWidth; }
    void SetFloatingWidth(int width);
    TTlbShrinkMode ShrinkMode() const { return FShrinkMode; }
    void SetShrinkMode(TTlbShrinkMode mode);
    // A menu bar: full size, wrapping, without a floating close button, processing shortcuts.
    bool MenuBar() const { return FMenuBar; }
    void SetMenuBar(bool menuBar);
    // The toolbar handles the shortcuts of its items while its form is active.
    bool ProcessShortCuts() const { return FProcessShortCuts; }
    void SetProcessShortCuts(bool process);
    // The items use the menu font rather than the toolbar's font; a change lays them out again.
    bool SystemFont() const { return FSystemFont; }
    void SetSystemFont(bool system);
    // The application's action update refreshes the actions of the items (RefreshActions).
    bool UpdateActions() const { return FUpdateActions; }
    void SetUpdateActions(bool update) { FUpdateActions = update; }
    // Tooltips of the items, also in the chevron's popup (the view's ShowHintsStyle).
    bool ShowHint() const { return FView->ShowHintsStyle; }
    void SetShowHint(bool show) { FView->ShowHintsStyle = show; }
    // The chevron's hint.
    QString ChevronHint() const { return FChevron->Hint(); }
    void SetChevronHint(const QString& hint) { FChevron->SetHint(hint); }
    // Offered every shortcut before the items.
    std::function<void(QKeyEvent& key, bool& handled)> OnShortCut;
    // Lines wrapped by the last size computation.
    int WrappedLines() const { return FWrappedLines; }

    // Opens the item of an accelerator (or, for a null character, the first item) from the
    // keyboard; false when nothing matched.
    bool KeyboardOpen(QChar character, bool explicitOnly);
    // The view's axis, chevron and wrap length from where the toolbar is.
    void UpdateViewProperties();

    // ---- the dockable window's part
    QSize ComputeContentSize(bool moveControls, TTlbDockKind kind) override;
    QSize ContentBaseSize() override;
    QSize ContentSize() override { return FLayoutSize; }
    int MinShrinkLength(TTlbDockKind kind) override;
    TTlbShrinkMode ShrinkKind() const override { return FShrinkMode; }
    int LayoutForLength(int length) override;
    bool IsOverChildControl(QPoint clientPoint) override;
    void ResizeStarting(int edge) override;
    void ResizeTracking(TTlbRect& rect, const TTlbRect& start) override;
    void ResizeAccepted() override;
    void ResizeFinished() override;
    void InitiateAction() override;
    // Alt shows a menu bar's accelerators; a character opens the item of that accelerator on
    // a toolbar that is no menu bar (explicit accelerators only); a menu key opens a menu
    // bar's item of that accelerator (any), and beeps when there is none but for '-'.
    bool KeyMessage(const TTlbKeyMessage& message) override;
    bool HandlesMenuEvents() const override { return FMenuBar; }
    void LoadExtraPosition(const QString& section, const TTlbPositionReader& reader) override;
    void SaveExtraPosition(const QString& section, const TTlbPositionWriter& writer) override;
    void ClientMousePress(QMouseEvent* event) override;
    void ClientMouseMove(QMouseEvent* event) override;
    void ClientLeave() override;
    bool ClientToolTip(const QHelpEvent& event) override;
    void PaintClient(QPainter& painter) override;

    // The view laid out (its new size) and its unwrapped size, told by the view.
    void ContentLaidOut(QSize unwrapped, QSize laidOut);
    // Controls are being added: the view waits with its layout.
    bool ControlsLoading() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class TShortcutClient : public ITlbHookClient {
    public:
        explicit TShortcutClient(TTlbCustomToolbar& toolbar) : FToolbar(toolbar) {}
        bool HookEvent(TTlbHookKind kind, QWidget* window, QEvent* event) override;

    private:
        TTlbCustomToolbar& FToolbar;
    };

    void WrapControl(QWidget* control);
    void UnwrapControl(QObject* control);
    void UpdateShortcutRegistration();
    bool ShortcutKey(QKeyEvent& event);
    void FinishLoading();

    std::unique_ptr<TTlbRootItem> FItems;
    std::unique_ptr<TTlbChevronItem> FChevron;
    std::unique_ptr<TTlbToolbarView> FView;
    TShortcutClient FShortcuts{*this};
    bool FShortcutsRegistered = false;
    int FFloatingWidth = 0;
    TTlbShrinkMode FShrinkMode = TTlbShrinkMode::tbsmChevron;
    bool FMenuBar = false;
    bool FProcessShortCuts = false;
    bool FSystemFont = true;
    bool FUpdateActions = true;
    int FWrappedLines = 0;
    QSize FContentSize{23, 22};
    QSize FLayoutSize{23, 22};
    bool FLoadingControls = false;
    bool FTearingDown = false;
    std::optional<TTlbSizeStepper> FStepper;
    int FEdge = -1;
    int FChosenWidth = -1;
};

// The toolbar as forms use it.
class TTlbToolbar : public TTlbCustomToolbar {
    Q_OBJECT
public:
    using TTlbCustomToolbar::TTlbCustomToolbar;
};
