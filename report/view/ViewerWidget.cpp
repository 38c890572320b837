/*
 * Puts a TrpViewer into a Qt widget: a paint box showing the viewer's image sits inside a scroll
 * box that fills the widget. The viewer holds the scroll state, and its hooks make the widgets
 * repaint or take that state over in SyncScrollBox. In the other direction ScrollBarMoved writes
 * the bars' positions back, while mouse, size and visibility events are passed to the viewer.
 * FSyncing keeps the two directions from answering each other.
 */
#include "ViewerWidget.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

// ---- TrpScrollBox

TrpScrollBox::TrpScrollBox(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ScrollBox"));
    setFrameShape(QFrame::NoFrame);
    // The paint box is sized by SyncScrollBox from the viewer's ranges, not by the scroll area.
    setWidgetResizable(false);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setTracking(true);
    // Qt emits actionTriggered when the slider position is already new but the value is still old,
    // hence sliderPosition() and not value().
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { DoVerticalScroll(verticalScrollBar()->sliderPosition(), action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { DoHorizontalScroll(horizontalScrollBar()->sliderPosition(), action); });
}

void TrpScrollBox::DoVerticalScroll(int position, int action) {
    if (OnVerticalScroll) OnVerticalScroll(this, position, action);
}

void TrpScrollBox::DoHorizontalScroll(int position, int action) {
    if (OnHorizontalScroll) OnHorizontalScroll(this, position, action);
}

void TrpScrollBox::wheelEvent(QWheelEvent* event) {
    // A notch of 120 moves 24 pixels at every zoom.
    QScrollBar* bar = verticalScrollBar();
    // angleDelta is 120 for one notch, and 120 / 5 = 24. Turning away from the user gives a
    // positive delta and so a smaller value; setValue keeps it within the bar's range.
    bar->setValue(bar->value() - event->angleDelta().y() / 5);
    // setValue does not emit actionTriggered, so the hook is called by hand, with the value the
    // bar really took.
    DoVerticalScroll(bar->value(), QAbstractSlider::SliderMove);
    event->accept();
}

// ---- TrpPaintBox

TrpPaintBox::TrpPaintBox(TrpViewer& viewer, QWidget* parent) : QWidget(parent), FViewer(viewer) {
    setObjectName(QStringLiteral("PaintBox"));
    // Moves must arrive with no button held too, so that the cursor can change over clickable
    // places.
    setMouseTracking(true);
    // Qt then does not clear the background, so paintEvent has to cover the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrpPaintBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage& image = FViewer.ScreenDevice().Image();
    const QRect area = event->rect();
    painter.fillRect(area, QColor(0x80, 0x80, 0x80));
    // The same rectangle serves as source and target, so image and paint box share one coordinate
    // system. Until the viewer is ready only the grey shows.
    if (FViewer.Ready()) painter.drawImage(area.topLeft(), image, area);
}

void TrpPaintBox::mousePressEvent(QMouseEvent* event) {
    FViewer.PaintBoxMouseDown();
    // (-1, -1) means that no left press is pending; a press of another button drops a pending one.
    FPressedAt = event->button() == Qt::LeftButton ? event->position().toPoint() : QPoint(-1, -1);
    QWidget::mousePressEvent(event);
}

void TrpPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Only whether a press is pending counts, not where it was: pressed at (10, 10) and released
    // at (50, 60), it is a click at (50, 60). A release outside the box is none.
    const bool click = event->button() == Qt::LeftButton && FPressedAt != QPoint(-1, -1) && rect().contains(at);
    FPressedAt = QPoint(-1, -1);
    if (click) FViewer.PaintBoxClick(at.x(), at.y());
    else QWidget::mouseReleaseEvent(event);
}

void TrpPaintBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (FViewer.Ready() && FViewer.IsClickableAt(at.x(), at.y())) setCursor(Qt::PointingHandCursor);
    else unsetCursor(); // the viewer's own cursor
    QWidget::mouseMoveEvent(event);
}

// ---- TrpViewerWidget

TrpViewerWidget::TrpViewerWidget(QWidget* parent) : QWidget(parent), FViewer(std::make_unique<TrpViewer>()) {
    setObjectName(QStringLiteral("Viewer"));
    FScrollBox = new TrpScrollBox(this);
    FScrollBox->hide();
    FPaintBox = new TrpPaintBox(*FViewer, FScrollBox);
    FPaintBox->hide();
    FScrollBox->setWidget(FPaintBox);
    FScrollBox->setGeometry(rect());
    TrpViewer& viewer = *FViewer;
    viewer.OnInvalidate = [this](const QRect& area) {
        if (area.isEmpty()) FPaintBox->update();
        else FPaintBox->update(area);
    };
    viewer.OnScrollBoxChange = [this] { SyncScrollBox(); };
    // Moves the pointer one pixel up and left and back again. The events are processed in between
    // so that the first move is handled before the second.
    viewer.OnNudgeCursor = [] {
        const QPoint at = QCursor::pos();
        QCursor::setPos(at - QPoint(1, 1));
        QCoreApplication::processEvents();
        QCursor::setPos(at);
    };
    connect(FScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { ScrollBarMoved(true, value); });
    connect(FScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { ScrollBarMoved(false, value); });
    // The hooks and the bars' signals are in place by now, so what these calls report reaches the
    // widgets.
    viewer.Resize(width(), height());
    viewer.CreateControls();
}

// The child widgets are still there in this body; QWidget's destructor deletes them afterwards.
TrpViewerWidget::~TrpViewerWidget() {
    // The viewer goes first: nothing it does reaches the widgets any more.
    FViewer->OnInvalidate = nullptr;
    FViewer->OnScrollBoxChange = nullptr;
    FViewer->OnNudgeCursor = nullptr;
    FViewer.reset();
}

void TrpViewerWidget::ScrollBarMoved(bool vertical, int position) {
    if (FSyncing) return;
    TrpScrollBoxState& box = FViewer->ScrollBox();
    if (vertical) box.VertPosition = position;
    else box.HorzPosition = position;
}

void TrpViewerWidget::SyncScrollBox() {
    // box refers to the viewer's live state. Without the flag, a bar adjusting itself during the
    // resize would overwrite the positions before they are read below.
    FSyncing = true;
    const TrpScrollBoxState& box = FViewer->ScrollBox();
    FScrollBox->setVisible(box.Visible);
    FScrollBox->setVerticalScrollBarPolicy(box.VertVisible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FScrollBox->setHorizontalScrollBarPolicy(box.HorzVisible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // At least 1 by 1 even for a range of 0. The resize comes before setValue, because the bars'
    // ranges follow from the paint box's size.
    FPaintBox->resize(std::max(1, box.HorzRange), std::max(1, box.VertRange));
    FPaintBox->setVisible(FViewer->PaintBoxVisible());
    FScrollBox->verticalScrollBar()->setValue(box.VertPosition);
    FScrollBox->horizontalScrollBar()->setValue(box.HorzPosition);
    // Cleared before the read-back, which ScrollBarMoved would otherwise ignore. With VertPosition
    // 500 and a bar that ends at 300, the viewer gets 300.
    FSyncing = false;
    // The bars may hold the positions nearer their own ranges.
    ScrollBarMoved(true, FScrollBox->verticalScrollBar()->value());
    ScrollBarMoved(false, FScrollBox->horizontalScrollBar()->value());
    FPaintBox->update();
}

void TrpViewerWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the scroll box, so it is fitted to the widget by hand.
    FScrollBox->setGeometry(rect());
    FViewer->Resize(width(), height());
}

void TrpViewerWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FViewer->SetVisible(true);
}

void TrpViewerWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FViewer->SetVisible(false);
}
