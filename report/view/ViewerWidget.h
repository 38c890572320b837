#pragma once
// The viewer on screen: a widget over the viewer (TrpViewer, report/preview/Viewer.h) that fills
// itself with the engine's scroll box, which holds the page area showing the screen device's
// image. The widget tells the viewer its size, shown state, clicks and mouse moves; the
// viewer tells the widget when its image, scroll ranges or positions change.

#include "Viewer.h"

#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <memory>

class TrpViewerWidget;

// The engine's scroll box: a scroll area that reports its scrolling as events (the position
// and the scroll bar's action, QAbstractSlider::SliderAction). A wheel notch (120) scrolls 24
// pixels, whatever the zoom.
class TrpScrollBox : public QScrollArea {
public:
    explicit TrpScrollBox(QWidget* parent = nullptr);

    virtual void DoVerticalScroll(int position, int action);
    virtual void DoHorizontalScroll(int position, int action);
    std::function<void(TrpScrollBox*, int position, int action)> OnVerticalScroll, OnHorizontalScroll;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// The page area: paints the part of the device's image that needs painting.
class TrpPaintBox : public QWidget {
public:
    TrpPaintBox(TrpViewer& viewer, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TrpViewer& FViewer;
    QPoint FPressedAt{-1, -1};
};

class TrpViewerWidget : public QWidget {
public:
    // The widget owns its viewer.
    explicit TrpViewerWidget(QWidget* parent = nullptr);
    ~TrpViewerWidget() override;

    TrpViewer& Viewer() { return *FViewer; }
    TrpScrollBox* ScrollBox() const { return FScrollBox; }
    TrpPaintBox* PaintBox() const { return FPaintBox; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Puts the scroll box and the page area where the viewer says.
    void SyncScrollBox();
    void ScrollBarMoved(bool vertical, int position);

    std::unique_ptr<TrpViewer> FViewer;
    TrpScrollBox* FScrollBox = nullptr;
    TrpPaintBox* FPaintBox = nullptr;
    bool FSyncing = false;
};
