/*
 * Joins a draw box to a Qt widget. Input events become Input calls on the box, and the box answers
 * through the TPCViewHost overrides with requests for repaints, layout, scroll bars, cursor, focus
 * and menus. FBox is not owned and may be null, so handlers test it before use. Scrolling makes a
 * round trip: a user's action on a bar goes to the model through BarAction, and the model's state
 * comes back to the bar through SyncBar.
 */
#include "DrawingView.h"

#include "PanelPainter.h"

#include <QBitmap>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace {

// The area-zoom cursor: a magnifying glass with its hot spot in the lens.
QCursor ZoomCursor() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The wider white strokes go first and leave a light edge around the black ones: a ring of 4
    // pixels under one of 2 shows about 1 pixel on either side, so the glass can be seen on dark
    // ground.
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QRect(2, 2, 16, 16));
    painter.drawLine(16, 16, 27, 27);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(QRect(2, 2, 16, 16));
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(16, 16, 27, 27);
    painter.end();
    // The lens spans 2 to 18 both ways, which puts its centre, the hot spot, at 10, 10.
    return QCursor(pixmap, 10, 10);
}

QCursor QtCursorOf(TCursor cursor) {
    switch (cursor) {
    case crCross:
        return Qt::CrossCursor;
    case crDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crZoom:
        return ZoomCursor();
    case crPanning:
        return Qt::OpenHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// An action without a scroll code of its own becomes scEndScroll, which BarAction takes as nothing
// to do.
TScrollCode ScrollCodeOf(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return scLineDown;
    case QAbstractSlider::SliderSingleStepSub:
        return scLineUp;
    case QAbstractSlider::SliderPageStepAdd:
        return scPageDown;
    case QAbstractSlider::SliderPageStepSub:
        return scPageUp;
    case QAbstractSlider::SliderToMinimum:
        return scTop;
    case QAbstractSlider::SliderToMaximum:
        return scBottom;
    case QAbstractSlider::SliderMove:
        return scTrack;
    default:
        return scEndScroll;
    }
}

} // namespace

TDrawingView::TDrawingView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and the box would not see the
    // pointer hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the widget before an opaque paint, so paintEvent has to cover the whole
    // exposed rectangle, with or without a box.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    FHorzBar = new QScrollBar(Qt::Horizontal, this);
    FVertBar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {FHorzBar, FVertBar}) {
        // Scroll bars never keep the focus: it stays with the drawing.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
            if (!FBox) return;
            BarAction(*bar, bar == FHorzBar ? FBox->HorizontalBar() : FBox->VerticalBar(), action);
        });
    }
}

TDrawingView::~TDrawingView() {
    if (FBox) FBox->AttachHost(nullptr);
}

// The old box is released before FBox is assigned, so a Detached call coming from it at that
// moment could not clear the new pointer. The new box gets its size before LayoutChanged and
// SyncBar read the bars' bounds and ranges from it.
void TDrawingView::Attach(TPCDrawBox* box) {
    if (box == FBox) return;
    if (FBox) FBox->AttachHost(nullptr);
    FBox = box;
    if (FBox) {
        FBox->AttachHost(this);
        FBox->SetClientSize(size());
        LayoutChanged();
        SyncBar(*FHorzBar, FBox->HorizontalBar());
        SyncBar(*FVertBar, FBox->VerticalBar());
    } else {
        LayoutChanged();
    }
    update();
}

QSize TDrawingView::sizeHint() const {
    return QSize(800 + RulerThickness, 600 + RulerThickness + ButtonBarHeight);
}

// ---- host ----------------------------------------------------------------------------------

void TDrawingView::InvalidatePanel(const QRect& rect) {
    if (rect.isEmpty())
        update();
    else
        update(rect);
}

void TDrawingView::LayoutChanged() {
    if (!FBox) {
        FHorzBar->hide();
        FVertBar->hide();
        return;
    }
    for (auto [widget, model] :
         {std::pair{FHorzBar, &FBox->HorizontalBar()}, std::pair{FVertBar, &FBox->VerticalBar()}}) {
        widget->setGeometry(model->Bounds());
        // A bar the model calls shown but gives no area stays hidden.
        widget->setVisible(model->Shown() && !model->Bounds().isEmpty());
    }
    update();
}

// Copies a model's state to its bar. With Min 0, Max 99 and a page of 10 the last position is 99 -
// 10 + 1 = 90; with Max 5 and the same page it would be -4, so it is raised to Min. The sums are
// done in 64 bits because Max and the page may be large. While FSyncing is set, BarAction ignores
// actions, so a half-set bar cannot scroll the model.
void TDrawingView::SyncBar(QScrollBar& widget, TPCScrollBar& model) {
    FSyncing = true;
    // The model's position runs from Min to Max - PageSize + 1 (to Max with a page of 0 or 1).
    const int64_t page = model.PageSize();
    const int64_t last = page > 1 ? int64_t(model.Max()) - page + 1 : model.Max();
    widget.setRange(model.Min(), int(std::max<int64_t>(model.Min(), last)));
    widget.setPageStep(int(std::clamp<int64_t>(page, 1, INT32_MAX)));
    widget.setSingleStep(model.SmallChange());
    widget.setValue(model.Position());
    FSyncing = false;
}

void TDrawingView::ScrollBarChanged(TPCScrollBar& bar) {
    if (!FBox) return;
    SyncBar(&bar == &FBox->HorizontalBar() ? *FHorzBar : *FVertBar, bar);
}

void TDrawingView::BarAction(QScrollBar& widget, TPCScrollBar& model, int action) {
    if (FSyncing) return;
    const TScrollCode code = ScrollCodeOf(action);
    if (code == scEndScroll) return;
    // At this point Qt has moved the slider's position but not yet its value, and it adopts as
    // value the position left here. That is what lets the model correct or refuse the move.
    model.Scroll(code, widget.sliderPosition());
    // The model decides: the slider shows the position it took.
    widget.setSliderPosition(model.Position());
}

void TDrawingView::SetCursorShape(TCursor cursor) {
    // FCursorShape starts as crDefault, so asking for crDefault first changes nothing and the
    // widget keeps the cursor it inherits.
    if (cursor == FCursorShape) return;
    FCursorShape = cursor;
    setCursor(QtCursorOf(cursor));
}

void TDrawingView::FocusSurface() {
    setFocus(Qt::OtherFocusReason);
}

// Calls itself for an item with items of its own; such an item becomes a submenu title, and its
// Command is not used.
void FillPopupMenu(QMenu& target, const TPopupMenu& items) {
    for (const TPopupItem& item : items) {
        if (item.Caption == QLatin1String("-")) {
            target.addSeparator();
            continue;
        }
        if (!item.Items.empty()) {
            QMenu* sub = target.addMenu(item.Caption);
            sub->setEnabled(item.Enabled);
            FillPopupMenu(*sub, item.Items);
            continue;
        }
        QAction* action = target.addAction(item.Caption);
        action->setData(item.Command);
        // PopupMenu returns -1 for no choice, so an item with a negative command is disabled and
        // cannot be chosen.
        action->setEnabled(item.Enabled && item.Command >= 0);
        action->setCheckable(item.Checked);
        action->setChecked(item.Checked);
        if (!item.Shortcut.isEmpty()) action->setShortcut(QKeySequence(item.Shortcut));
    }
}

int32_t TDrawingView::PopupMenu(const TPopupMenu& menu, QPoint panelPoint) {
    if (menu.empty()) return -1;
    QMenu popup(this);
    FillPopupMenu(popup, menu);
    // The menu runs its own event loop, in which the box may be detached; FBox is therefore tested
    // again afterwards.
    const QAction* chosen = popup.exec(mapToGlobal(panelPoint));
    // The menu took the release of the press that opened it.
    if (FBox) FBox->ReleaseMouseCapture();
    return chosen ? chosen->data().toInt() : -1;
}

// Forgets the box without calling it, unlike Attach(nullptr), which first tells the box that its
// host is gone.
void TDrawingView::Detached() {
    FBox = nullptr;
    FHorzBar->hide();
    FVertBar->hide();
    update();
}

// ---- events --------------------------------------------------------------------------------

void TDrawingView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!FBox) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    PaintPanel(painter, *FBox, event->rect(), false);
}

void TDrawingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (FBox) FBox->SetClientSize(size());
}

// buttons() already includes the button now pressed, so it is taken out: a right press while the
// left button is down reports the left one as held.
void TDrawingView::mousePressEvent(QMouseEvent* event) {
    if (!FBox) return;
    // A release another window took (a form opened by a double click) holds the mouse no longer.
    FBox->InputButtonsHeld(event->buttons() & ~event->button());
    FBox->InputMouseDown(event->button(), event->modifiers(), event->position().toPoint(), false);
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so this handler
// must report it as a press too, marked by the last argument.
void TDrawingView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!FBox) return;
    FBox->InputButtonsHeld(event->buttons() & ~event->button());
    FBox->InputMouseDown(event->button(), event->modifiers(), event->position().toPoint(), true);
}

void TDrawingView::mouseMoveEvent(QMouseEvent* event) {
    if (FBox) FBox->InputMouseMove(event->modifiers(), event->position().toPoint());
}

void TDrawingView::mouseReleaseEvent(QMouseEvent* event) {
    if (FBox) FBox->InputMouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void TDrawingView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (FBox) FBox->InputMouseLeave();
}

void TDrawingView::wheelEvent(QWheelEvent* event) {
    // Only vertical turning counts. A purely horizontal one gives 0 and is ignored, which passes
    // it to the parent widget.
    const int delta = event->angleDelta().y();
    if (FBox && delta != 0 && FBox->InputWheel(delta, event->modifiers(), event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}

void TDrawingView::keyPressEvent(QKeyEvent* event) {
    if (FBox && FBox->InputKeyDown(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TDrawingView::keyReleaseEvent(QKeyEvent* event) {
    if (FBox) FBox->InputKeyUp(event->key(), event->modifiers());
    QWidget::keyReleaseEvent(event);
}

bool TDrawingView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && FBox) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const TZoomButton& button : FBox->ZoomButtons())
            if (button.Bounds.contains(help->pos())) {
                // Giving the button's bounds to the tip makes Qt hide it once the pointer leaves
                // them.
                QToolTip::showText(help->globalPos(), button.Hint, this, button.Bounds);
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
