/*
 * Ties a toolbar's items, view and chevron to the dock or floating frame that holds them. Setters
 * end in an arrangement, for which ComputeContentSize gives the view its limits and has it lay
 * out; the view hands the sizes back through ApplyContentSize to ContentLaidOut, which stores
 * them. Trial layouts ask the view for sizes alone, to measure other lengths and floating widths.
 * Widgets put into the client area become items through the event filter, and mouse and keyboard
 * input starts a toolbar loop, during which the toolbar's own mouse handlers stand aside.
 */
#include "TlbToolbar.h"

#include "TlbDock.h"
#include "TlbForm.h"

#include <QApplication>
#include <QChildEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// A toolbar that is neither docked nor floating is laid out horizontally, through the default.
TTlbAxis AxisOf(TTlbDockKind kind) {
    switch (kind) {
    case TTlbDockKind::Vertical:
        return TTlbAxis::Vertical;
    case TTlbDockKind::Floating:
        return TTlbAxis::Floating;
    default:
        return TTlbAxis::Horizontal;
    }
}

// The length along the toolbar: a size of 30 x 200 gives 200 in a vertical dock and 30 otherwise.
int AlongOf(TTlbDockKind kind, QSize size) {
    return kind == TTlbDockKind::Vertical ? size.height() : size.width();
}

// The chevron's glyph: an 8 x 8 mask, bit 7 leftmost, set bits drawn.
void DrawMask(QPainter& painter, int left, int top, const std::initializer_list<int>& rows, const QColor& colour) {
    painter.setPen(colour);
    int y = top;
    for (const int row : rows) {
        for (int bit = 0; bit < 8; ++bit)
            if (row & (0x80 >> bit)) painter.drawPoint(left + bit, y);
        ++y;
    }
}

} // namespace

// ---- the toolbar's view

TTlbToolbarView::TTlbToolbarView(TTlbCustomToolbar& toolbar, QWidget* window)
    : TTlbView(nullptr, &toolbar.Items(), window, true, true), FToolbar(toolbar) {
    // While the base constructor runs, virtual calls do not reach this class, so
    // ChevronButtonItem() could not supply the chevron to viewers built there.
    RebuildViewers(); // now with the chevron
}

TTlbCustomItem* TTlbToolbarView::ChevronButtonItem() const {
    return &FToolbar.Chevron();
}

QFont TTlbToolbarView::ItemFont() const {
    return FToolbar.SystemFont() ? TTlbView::ItemFont() : FToolbar.font();
}

// The size the layout starts from. The row's thickness applies across the dock, and a full-size
// toolbar also starts at the wrapping length along it: in a horizontal dock with thickness 26 and
// WrapLength 400 the start is 400 x 26. Undocked and not full size, it stays an invalid QSize.
QSize TTlbToolbarView::RelayoutStartSize() const {
    QSize start;
    if (TTlbDock* dock = FToolbar.CurrentDock()) {
        const int thickness = dock->LargestRowThickness(FToolbar.ArrangedRow, &FToolbar);
        start = dock->IsVertical() ? QSize(thickness, 0) : QSize(0, thickness);
    }
    if (FToolbar.FullSize()) {
        if (Axis() == TTlbAxis::Vertical)
            start.setHeight(std::max(start.height(), WrapLength));
        else
            start.setWidth(std::max(start.width(), WrapLength));
    }
    return start;
}

void TTlbToolbarView::ApplyContentSize(QSize size) {
    FToolbar.ContentLaidOut(UnwrappedSize, size);
}

bool TTlbToolbarView::Loading() const {
    return FToolbar.ControlsLoading();
}

// ---- the chevron

TTlbChevronItem::TTlbChevronItem(TTlbCustomToolbar& toolbar) : FToolbar(toolbar) {
    SetBehaviour(Behaviour() | TTlbBehaviour::SubmenuOpener | TTlbBehaviour::NoHoverOpen);
    SetHint(QStringLiteral("More Buttons|"));
    // The chevron links to the toolbar's root item instead of holding items of its own, so the
    // root must exist before the chevron is made.
    SetLinkSubitems(&toolbar.Items());
}

TTlbView* TTlbChevronItem::ChevronSourceView() const {
    return &FToolbar.View();
}

std::unique_ptr<TTlbItemViewer> TTlbChevronItem::CreateViewer(TTlbView& view) {
    return std::make_unique<TTlbChevronItemViewer>(view, *this);
}

void TTlbChevronItemViewer::PaintItem(QPainter& painter, const QRect& rect, bool selected, bool pushed, bool) {
    const QPalette palette = QApplication::palette();
    const bool enabled = Item().Enabled();
    if (enabled) {
        if (pushed)
            qDrawShadePanel(&painter, rect, palette, true, 1);
        else if (selected)
            qDrawShadePanel(&painter, rect, palette, false, 1);
    }
    // A pushed chevron moves its glyph one pixel right and down with the sunken panel.
    const QPoint shift = pushed ? QPoint(1, 1) : QPoint();
    const bool vertical = View().Axis() == TTlbAxis::Vertical;
    // QRect::right() is one less than the edge, hence the + 1. In a rectangle from 0 with width 20
    // the mask starts at 19 + 1 - 9 = 11 and covers columns 11 to 18, leaving one free.
    const auto glyph = [&](QPoint offset, const QColor& colour) {
        if (vertical)
            DrawMask(painter, rect.right() + 1 - 9 + offset.x(), rect.top() + 2 + offset.y(),
                     {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20}, colour);
        else
            DrawMask(painter, rect.left() + 2 + offset.x(), 4 + offset.y(), {0xCC, 0x66, 0x33, 0x66, 0xCC}, colour);
    };
    if (enabled) {
        glyph(shift, palette.color(QPalette::ButtonText));
    } else {
        // The disabled look is engraved: the light copy, one pixel off, has to be drawn first so
        // that the dark one lies over it.
        glyph(shift + QPoint(1, 1), palette.color(QPalette::Light));
        glyph(shift, palette.color(QPalette::Dark));
    }
}

// ---- the toolbar

TTlbCustomToolbar::TTlbCustomToolbar(TTlbForm* form, const QString& name) : TTlbCustomDockableWindow(form, name) {
    // The order is fixed: the chevron links to the items, and the view's constructor uses both the
    // items and the chevron.
    FItems = std::make_unique<TTlbRootItem>();
    FItems->SetOwningToolbar(this);
    FChevron = std::make_unique<TTlbChevronItem>(*this);
    FView = std::make_unique<TTlbToolbarView>(*this, Client());
    FView->EraseColor = palette().color(QPalette::Button);
    FView->ShowHintsStyle = true;
    // Children are noticed only from here on, when the items that wrap them exist.
    Client()->installEventFilter(this);
    resize(23, 22);
}

TTlbCustomToolbar::~TTlbCustomToolbar() {
    // Set first, so that child and font events arriving during destruction no longer touch the
    // items or the view.
    FTearingDown = true;
    StopClientEvents(); // the items free their controls, which tell the client area
    Client()->removeEventFilter(this);
    // The session keeps a plain pointer to FShortcuts, a part of this object, so it has to go
    // before the object does.
    if (FShortcutsRegistered) TTlbSession::Of().UnregisterHook(&FShortcuts);
    FView->Shutdown();
}

bool TTlbCustomToolbar::ControlsLoading() const {
    return FLoadingControls;
}

// ---- wrapping child controls

bool TTlbCustomToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client() && !FTearingDown) {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // Qt sends ChildAdded while the child may still be under construction, so it is
            // treated as a plain QWidget and its layout is put off.
            if (child->isWidgetType()) WrapControl(static_cast<QWidget*>(child));
        } else if (event->type() == QEvent::ChildRemoved) {
            // A removed child may be partly destroyed already, so it is passed on as a QObject and
            // only compared.
            UnwrapControl(static_cast<QChildEvent*>(event)->child());
        }
    }
    return false;
}

void TTlbCustomToolbar::WrapControl(QWidget* control) {
    // A control that already has an item, for instance one whose item was added by code, is not
    // wrapped again.
    for (int i = 0; i < FItems->Count(); ++i)
        if (auto* item = dynamic_cast<TTlbControlItem*>(FItems->Items(i)); item && item->Hosts(control)) return;
    // A control is being made: the toolbar lays out when the event loop next runs, or when
    // it is arranged before then.
    if (!FLoadingControls) {
        // The flag lets one timer serve a whole batch: five controls made in one handler lead to
        // one Arrange. The toolbar is the timer's context, so the call is dropped if the toolbar
        // goes first. The flag is up before Add, so ControlsLoading() is already true when the
        // item enters.
        FLoadingControls = true;
        QTimer::singleShot(0, this, [this] { FinishLoading(); });
    }
    FItems->Add(std::make_unique<TTlbControlItem>(control));
}

void TTlbCustomToolbar::UnwrapControl(QObject* control) {
    // Runs backwards, so that deleting an item does not shift those still to be visited.
    for (int i = FItems->Count() - 1; i >= 0; --i) {
        auto* item = dynamic_cast<TTlbControlItem*>(FItems->Items(i));
        if (!item || !item->Hosts(control)) continue;
        // The control is leaving by itself, perhaps in its destructor, so the item must not free
        // it when it is deleted below.
        item->DontFreeControl = true;
        FItems->Delete(i).reset();
    }
}

void TTlbCustomToolbar::FinishLoading() {
    // An arrangement made before the timer fired has cleared the flag and laid out the controls,
    // so nothing is left to do.
    if (!FLoadingControls) return;
    FLoadingControls = false;
    Arrange();
}

// ---- properties

void TTlbCustomToolbar::SetFloatingWidth(int width) {
    if (width == FFloatingWidth) return;
    FFloatingWidth = width;
    // Elsewhere the width is only remembered; it takes effect in the next floating layout.
    if (IsFloating()) Arrange();
}

void TTlbCustomToolbar::SetShrinkMode(TTlbShrinkMode mode) {
    if (mode == FShrinkMode) return;
    FShrinkMode = mode;
    // In a dock the whole dock is arranged, since its windows share the rows. A floating toolbar
    // needs nothing, as UpdateViewProperties ignores the shrink mode there.
    if (TTlbDock* dock = CurrentDock())
        dock->ArrangeDockedWindows();
    else if (!IsFloating())
        Arrange();
}

// Sets a group of properties together, overwriting what was set for them before: turning the menu
// bar off gives chevron shrinking, a close button and no shortcuts, not the earlier values.
// FMenuBar changes first because the shortcut registration reads it.
void TTlbCustomToolbar::SetMenuBar(bool menuBar) {
    if (menuBar == FMenuBar) return;
    FMenuBar = menuBar;
    FView->MenuBarStyle = menuBar;
    SetFullSize(menuBar);
    SetShrinkMode(menuBar ? TTlbShrinkMode::tbsmWrap : TTlbShrinkMode::tbsmChevron);
    CloseButton = !menuBar;
    SetProcessShortCuts(menuBar);
}

void TTlbCustomToolbar::SetProcessShortCuts(bool process) {
    // There is no early return for an equal value: SetMenuBar relies on this call to renew the
    // registration after FMenuBar has changed.
    FProcessShortCuts = process;
    UpdateShortcutRegistration();
}

void TTlbCustomToolbar::SetSystemFont(bool system) {
    if (system == FSystemFont) return;
    FSystemFont = system;
    FView->InvalidateLayout();
    Arrange();
}

void TTlbCustomToolbar::changeEvent(QEvent* event) {
    TTlbCustomDockableWindow::changeEvent(event);
    // The items in the toolbar's own font are laid out in the new one.
    if (event->type() == QEvent::FontChange && !FSystemFont && !FTearingDown) {
        FView->InvalidateLayout();
        Arrange();
    }
}

void TTlbCustomToolbar::UpdateShortcutRegistration() {
    // Either property is enough, and FShortcutsRegistered keeps the session's count for this
    // client at one however often the setters run.
    const bool wanted = FProcessShortCuts || FMenuBar;
    if (wanted == FShortcutsRegistered) return;
    if (wanted)
        TTlbSession::Of().RegisterHook(&FShortcuts, 1u << unsigned(TTlbHookKind::Key));
    else
        TTlbSession::Of().UnregisterHook(&FShortcuts);
    FShortcutsRegistered = wanted;
}

// ---- sizes

void TTlbCustomToolbar::UpdateViewProperties() {
    const TTlbDockKind kind = DockKind();
    TTlbView& view = *FView;
    view.SetAxis(AxisOf(kind));
    view.ChevronLength = ChevronButtonLength;
    view.ChevronStart = 0;
    view.WrapLength = 0;
    const int frameAlong = AlongOf(kind, NonClientSize(kind));
    switch (kind) {
    case TTlbDockKind::Horizontal:
    case TTlbDockKind::Vertical:
        if (FShrinkMode == TTlbShrinkMode::tbsmChevron)
            view.ChevronStart = std::max(0, ShrunkLength() - frameAlong);
        else if (FShrinkMode == TTlbShrinkMode::tbsmWrap)
            view.WrapLength = (ShrunkLength() > 0 ? ShrunkLength() : CurrentDock()->RowLength()) - frameAlong;
        break;
    case TTlbDockKind::Floating:
        view.WrapLength = FFloatingWidth;
        break;
    case TTlbDockKind::None:
        // A toolbar whose width is its own gives way at that width.
        if (!AutoResize) {
            if (FShrinkMode == TTlbShrinkMode::tbsmChevron) view.ChevronStart = width();
            if (FShrinkMode == TTlbShrinkMode::tbsmWrap) view.WrapLength = width();
        }
        break;
    }
}

QSize TTlbCustomToolbar::ComputeContentSize(bool moveControls, TTlbDockKind kind) {
    // The real layout: it uses the toolbar's present DockKind(), not the kind passed in. Clearing
    // the loading flag makes the pending timer a no-op, and the limits must be set before
    // validation.
    if (moveControls) {
        FLoadingControls = false;
        UpdateViewProperties();
        FView->InvalidateLayout();
        FView->ValidateLayout();
        // Filled in by ContentLaidOut during the validation above.
        return FLayoutSize;
    }
    // A trial for the given kind that moves nothing: floating wraps at the chosen width, docked
    // kinds are measured unwrapped. It does update FWrappedLines.
    const int wrap = kind == TTlbDockKind::Floating ? FFloatingWidth : 0;
    const TTlbLayoutResult result =
        FView->UpdateViewerPositions(false, AxisOf(kind), ChevronButtonLength, 0, wrap, QSize());
    FWrappedLines = result.WrappedLines;
    return result.NewSize;
}

// The size without wrapping, unlike FLayoutSize, which is what the last layout really took.
QSize TTlbCustomToolbar::ContentBaseSize() {
    FLoadingControls = false;
    FView->ValidateLayout();
    return FContentSize;
}

void TTlbCustomToolbar::ContentLaidOut(QSize unwrapped, QSize laidOut) {
    FContentSize = unwrapped;
    FLayoutSize = laidOut;
    FWrappedLines = FView->WrappedLines;
    // Comes last, so that whatever the resizing asks for finds the new sizes stored.
    SizeToContent();
}

// The least length: the first shown item that is no separator, plus the frame and the chevron.
// With an item of 23, a frame of 10 and a chevron of 12 that is 45; without such an item only
// frame and chevron count.
int TTlbCustomToolbar::MinShrinkLength(TTlbDockKind kind) {
    int first = 0;
    for (TTlbItemViewer* viewer : FView->KeepOrder())
        if (viewer->Shown && !viewer->Item().Has(TTlbBehaviour::SeparatorItem)) {
            first = kind == TTlbDockKind::Vertical ? viewer->Area.Height() : viewer->Area.Width();
            break;
        }
    return first + AlongOf(kind, NonClientSize(kind)) + ChevronButtonLength;
}

// Measures how thick the content gets when wrapped to a length, without moving anything. At length
// 300 with a frame of 10 it wraps at 290. A length no larger than the frame wraps at 1, as 0 would
// stand for no wrapping.
int TTlbCustomToolbar::LayoutForLength(int length) {
    const TTlbDockKind kind = DockKind();
    const int wrap = length - AlongOf(kind, NonClientSize(kind));
    const TTlbLayoutResult result =
        FView->UpdateViewerPositions(false, AxisOf(kind), ChevronButtonLength, 0, std::max(1, wrap), QSize());
    return kind == TTlbDockKind::Vertical ? result.NewSize.width() : result.NewSize.height();
}

// ---- floating size steps

void TTlbCustomToolbar::ResizeStarting(int edge) {
    FEdge = edge;
    FChosenWidth = -1;
    const bool byHeight = edge == 2 || edge == 5;
    const TTlbMargins margins = ViewMargins(TTlbAxis::Floating);
    std::vector<TTlbSizeStep> steps = FloatingSizeSteps(
        [this](int floatingWidth) {
            const TTlbLayoutResult result =
                FView->UpdateViewerPositions(false, TTlbAxis::Floating, ChevronButtonLength, 0, floatingWidth, QSize());
            return TTlbContentLayout{result.NewSize, result.WrappedLines};
        },
        margins.Left + margins.Right, FloatingNonClientSize(), byHeight);
    // The stepper starts from the frame's outer size, the same measure as the rectangles tracked
    // later.
    const QSize start = FloatFrame() ? FloatFrame()->size() : size();
    FStepper.emplace(std::move(steps), byHeight, start);
}

void TTlbCustomToolbar::ResizeTracking(TTlbRect& rect, const TTlbRect&) {
    if (!FStepper) return;
    const bool byHeight = FEdge == 2 || FEdge == 5;
    const TTlbSizeStep* step = FStepper->Track(byHeight ? rect.Height() : rect.Width());
    // With no step to apply, the rectangle and the last chosen width stay as they are.
    if (!step) return;
    // The side opposite the dragged edge stays put: dragging the left edge with Right at 500 and a
    // step 120 wide gives Left 380. Both dimensions come from the step, since a new width also
    // changes the height.
    if (FEdge == 0)
        rect.Left = rect.Right - step->Size.width();
    else
        rect.Right = rect.Left + step->Size.width();
    if (FEdge == 2)
        rect.Top = rect.Bottom - step->Size.height();
    else
        rect.Bottom = rect.Top + step->Size.height();
    FChosenWidth = step->FloatingWidth;
}

void TTlbCustomToolbar::ResizeAccepted() {
    // No step picked leaves the width alone; 0 counts as a choice.
    if (FChosenWidth >= 0) SetFloatingWidth(FChosenWidth);
}

void TTlbCustomToolbar::ResizeFinished() {
    FStepper.reset();
    FEdge = -1;
}

// ---- actions

void TTlbCustomToolbar::InitiateAction() {
    // The view's actions are refreshed only while the toolbar allows it.
    if (FUpdateActions) FView->RefreshActions();
}

// ---- stored positions

void TTlbCustomToolbar::LoadExtraPosition(const QString& section, const TTlbPositionReader& reader) {
    SetFloatingWidth(std::max(0, reader.ReadInteger(section, QStringLiteral("FloatRightX"), 0)));
}

void TTlbCustomToolbar::SaveExtraPosition(const QString& section, const TTlbPositionWriter& writer) {
    writer.WriteInteger(section, QStringLiteral("FloatRightX"), FFloatingWidth);
}

// ---- the mouse

bool TTlbCustomToolbar::IsOverChildControl(QPoint clientPoint) {
    if (TTlbCustomDockableWindow::IsOverChildControl(clientPoint)) return true;
    // This query also moves the view's hot item to the point, and ClientMousePress reads that item
    // right after calling it. An item that lets the mouse through counts as empty toolbar.
    FView->TrackPointer(Client()->mapToGlobal(clientPoint), true);
    const TTlbItemViewer* hot = FView->Hot();
    return hot && !hot->Item().Has(TTlbBehaviour::MouseTransparent);
}

void TTlbCustomToolbar::ClientMousePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || TTlbSession::Of().LoopRunning()) return;
    const QPoint point = event->position().toPoint();
    // A press on empty toolbar belongs to the base class.
    if (!IsOverChildControl(point)) {
        TTlbCustomDockableWindow::ClientMousePress(event);
        return;
    }
    const TTlbItemViewer* hot = FView->Hot();
    // The base class may have answered for a child control with no hot item under the point; then
    // no loop starts.
    if (hot && !hot->Item().Has(TTlbBehaviour::MouseTransparent))
        RunToolbarLoop(*FView, LoopFromMouse, event->globalPosition().toPoint(),
                       event->type() == QEvent::MouseButtonDblClick);
}

void TTlbCustomToolbar::ClientMouseMove(QMouseEvent* event) {
    if (TTlbSession::Of().LoopRunning()) return;
    FView->TrackPointer(event->globalPosition().toPoint(), true);
    const TTlbItemViewer* hot = FView->Hot();
    ShowViewerCursor(*Client(), hot && FView->PointerOnHot() ? hot : nullptr,
                     event->globalPosition().toPoint());
    // Without a suitable item the hint is set to empty, which clears the last one; an unchanged
    // hint is ignored by the session, so calling this on every move is cheap.
    TTlbSession::Of().SetApplicationHint(
        hot && !hot->Item().HasOption(TTlbItemOption::tboLongHintInMenuOnly) ? hot->Item().LongHint() : QString());
}

void TTlbCustomToolbar::ClientLeave() {
    // A running loop or a view with the capture keeps its hot item when the pointer leaves.
    if (TTlbSession::Of().LoopRunning() || FView->Capture()) return;
    FView->TrackPointer(std::nullopt, false);
    TTlbSession::Of().SetApplicationHint(QString());
}

// ShowViewerHint is tried only when every other condition allows a hint; if any fails, or it shows
// none, the old tip is hidden. The event counts as handled either way.
bool TTlbCustomToolbar::ClientToolTip(const QHelpEvent& event) {
    // The item under the point, its hint kept while the pointer stays over it.
    const TTlbItemViewer* viewer = FView->ViewerAtPoint(event.pos());
    if (!viewer || !ShowHint() || TTlbSession::Of().LoopRunning() ||
        viewer->Item().HasOption(TTlbItemOption::tboLongHintInMenuOnly) || !ShowViewerHint(*viewer, event.globalPos()))
        QToolTip::hideText();
    return true;
}

void TTlbCustomToolbar::PaintClient(QPainter& painter) {
    if (ShowsDockBackground())
        PaintDockBackground(painter, *Client(), Client()->rect());
    else
        painter.fillRect(Client()->rect(), FView->EraseColor);
    // The viewers are painted at their laid-out places, so a pending layout has to be done first.
    FView->ValidateLayout();
    FView->PaintViewers(painter);
}

// ---- the keyboard

bool TTlbCustomToolbar::KeyboardOpen(QChar character, bool explicitOnly) {
    TTlbView& view = *FView;
    if (character.isNull()) {
        TTlbItemViewer* first = view.InitialSelectable();
        if (!first) return false;
        view.AccelsShown = true;
        view.SetHot(first);
        RunToolbarLoop(view, LoopSelectFirst);
        return true;
    }
    view.AccelsShown = true;
    bool unique = false;
    TTlbItemViewer* match = view.FindAccelerator(character, explicitOnly, unique);
    // The accelerators are shown just for the search, so a failed one leaves no underlines behind.
    view.AccelsShown = false;
    if (!match || !match->Item().Enabled()) return false;
    TTlbCustomItem& item = match->Item();
    // An opener whose submenu is empty counts as a plain button and is clicked.
    const bool opens = item.Has(TTlbBehaviour::SubmenuOpener) && item.EffectiveItem()->Count() > 0;
    if (unique && !opens) {
        // The viewer is used before the click and not after it, as the click's handlers may change
        // the items.
        view.BumpKeepOrder(match);
        item.PerformClick();
    } else if (unique) {
        view.SetHot(match);
        RunToolbarLoop(view, LoopOpenPopup | LoopSelectFirst);
    } else if (FMenuBar) {
        view.SetHot(match);
        RunToolbarLoop(view, LoopSelectFirst);
    }
    return true;
}

bool TTlbCustomToolbar::ShortcutKey(QKeyEvent& event) {
    QWidget* active = QApplication::activeWindow();
    // An active floating frame stands for its home form, so shortcuts keep working after a click
    // on a floating toolbar.
    if (auto* frame = qobject_cast<TTlbFloatingWindowParent*>(active)) active = frame->HomeForm();
    if (!Form() || active != Form() || !Form()->isEnabled() || TTlbSession::Of().LoopRunning()) return false;
    if (FProcessShortCuts) {
        bool handled = false;
        // The application's handler goes first and can keep the key from the items by setting
        // handled.
        if (OnShortCut) OnShortCut(event, handled);
        if (!handled) handled = FItems->ProcessShortCut(event.keyCombination().toCombined());
        if (handled) return true;
    }
    return false;
}

// Answers the stages of a key; true means it was used. Alt alone only reveals a menu bar's
// accelerators and goes on. Plain characters reach ordinary toolbars by explicit accelerators
// only, while Alt with a character belongs to the menu bar.
bool TTlbCustomToolbar::KeyMessage(const TTlbKeyMessage& message) {
    const bool usable = isEnabled() && isVisible();
    switch (message.Kind) {
    case TTlbKeyMessage::TKind::DialogKey:
        if (message.Key == Qt::Key_Alt && FMenuBar && !FView->AccelsShown) {
            FView->AccelsShown = true;
            Client()->update();
        }
        return false;
    case TTlbKeyMessage::TKind::DialogChar:
        return !FMenuBar && usable && KeyboardOpen(message.Character, true);
    case TTlbKeyMessage::TKind::KeyMenu:
        // Alt+Space is left to the window's system menu, and no loop starts while another runs or
        // a widget holds the mouse.
        if (!FMenuBar || !usable || message.Character == u' ' || TTlbSession::Of().LoopRunning() ||
            QWidget::mouseGrabber())
            return false;
        if (KeyboardOpen(message.Character, false)) return true;
        // The hyphen is refused only after the search, so an item with that accelerator still
        // opens; other unmatched characters beep and are used up.
        if (message.Character == u'-') return false;
        TlbBeep();
        return true;
    }
    return false;
}

bool TTlbCustomToolbar::TShortcutClient::HookEvent(TTlbHookKind kind, QWidget*, QEvent* event) {
    // The type test makes the cast below valid. A true result stops the key for later hook clients
    // and for its receiver.
    if (kind != TTlbHookKind::Key || event->type() != QEvent::KeyPress) return false;
    return FToolbar.ShortcutKey(*static_cast<QKeyEvent*>(event));
}
