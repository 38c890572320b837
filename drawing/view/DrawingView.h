#pragma once
// The window that shows a draw box (or any drawing component built on it): one widget that
// paints the rulers, the zoom button bar and the surface from the chain's images, with two
// real scroll bars over the chain's scroll-bar models. It forwards resize, mouse, wheel and
// key input to the chain and takes its repaint, layout, cursor and focus requests. A drawing
// lives without a window; attaching and detaching it is cheap.

#include "DrawBox.h"
#include "ViewHost.h"

#include <QWidget>

class QMenu;
class QScrollBar;

// A popup menu's items as actions of a menu: each action's data is its item's Command.
void FillPopupMenu(QMenu& target, const TPopupMenu& items);

class TDrawingView : public QWidget, public TPCViewHost {
    Q_OBJECT
public:
    explicit TDrawingView(QWidget* parent = nullptr);
    ~TDrawingView() override;

    // Shows the box (not owned; nullptr shows nothing). The box takes the window's size.
    void Attach(TPCDrawBox* box);
    TPCDrawBox* Box() const { return FBox; }

    QScrollBar& HorizontalScrollBar() const { return *FHorzBar; }
    QScrollBar& VerticalScrollBar() const { return *FVertBar; }
    // The cursor shape last asked for.
    TCursor CursorShape() const { return FCursorShape; }

    // TPCViewHost
    void InvalidatePanel(const QRect& rect) override;
    void LayoutChanged() override;
    void ScrollBarChanged(TPCScrollBar& bar) override;
    void SetCursorShape(TCursor cursor) override;
    void FocusSurface() override;
    // A QMenu at the point (disabled items greyed, shortcuts shown); modal until closed.
    int32_t PopupMenu(const TPopupMenu& menu, QPoint panelPoint) override;
    void Detached() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void SyncBar(QScrollBar& widget, TPCScrollBar& model);
    void BarAction(QScrollBar& widget, TPCScrollBar& model, int action);

    TPCDrawBox* FBox = nullptr;
    QScrollBar* FHorzBar = nullptr;
    QScrollBar* FVertBar = nullptr;
    TCursor FCursorShape = crDefault;
    bool FSyncing = false;
};
