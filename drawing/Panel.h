#pragma once
// The frame around a drawing surface: a ruler strip along the top and one along the left, a
// bar of five zoom buttons along the bottom and the drawing area that fills the rest. The
// panel paints the rulers in millimetres or inches at the current scale, keeps their zero at
// the drawing origin and offers the zoom commands as virtual operations for the draw box.
//
// None of this is a widget. The panel is a model of its controls (bounds, visibility,
// cursors, the images they show) with a small dispatcher that gives the window's mouse and
// key input to the control under the mouse, with press capture, clicks, double clicks, mouse
// leave and drag and drop. A host window (drawing/ViewHost.h) shows the images and feeds the
// input in panel coordinates; tests feed the same input with no window. "Screen" coordinates
// of the chain are panel coordinates.

#include "Canvas.h"
#include "Geometry.h"
#include "OndaError.h"
#include "ViewHost.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TPCPanel;

using TNotifyEvent = std::function<void(QObject* sender)>;
// A key event: key is a Qt::Key value and may be changed (0 swallows the key).
using TKeyEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;
// A wheel turn at a panel point; handled stops the default handling.
using TMouseWheelUpDownEvent =
    std::function<void(QObject* sender, Qt::KeyboardModifiers shift, QPoint point, bool& handled)>;
using TMouseDownEvent = TMousePushEvent;
using TMouseUpEvent = TMousePullEvent;
using TMouseMoveEvent = TMouseTraceEvent;

enum TRulerSystem : int32_t { rsMetric, rsWhitworth };
enum TVertZero : int32_t { vzBottom, vzTop };
enum THorzZero : int32_t { vzLeft, vzRight };
enum TDragMode : int32_t { dmManual, dmAutomatic };

// An operation that is not allowed in the object's state (a scroll range with Max < Min).
class EInvalidOperation : public EOndaError {
public:
    EInvalidOperation() : EOndaError(QString()) {}
};

// Sizes of the frame, in pixels.
constexpr int RulerThickness = 30;
constexpr int ButtonBarHeight = 22;
constexpr int ZoomButtonWidth = 23;
constexpr int ScrollStripThickness = 18;
constexpr int ScrollBarDefaultLength = 121;
// Nowhere: the sentinel of a point that is not on the panel.
constexpr int32_t NoPosition = -5000;

// A canvas over an image that can change its size: the canvas object stays the same (so a
// drawing engine may keep pointing at it) while the image under it is replaced. Pen, brush,
// font, fill mode, clip and world transform carry over to a new image. XOR drawing works on
// the image itself.
class TBufferCanvas : public TCanvas {
public:
    explicit TBufferCanvas(TColor fill = clWhite);
    ~TBufferCanvas() override;

    // Gives the image a new size (at least 1 x 1) and fills it with the colour; the same size
    // only fills.
    // The new image is made and filled when it is first drawn on or read: a hidden view is
    // resized many times while a drawing is built and most of those images are never used.
    void Reset(QSize size, TColor fill);
    void Reset(QSize size) { Reset(size, FFill); }
    const QImage& Image() const { return *Ready().FImage; }
    // Nothing has been drawn since the last Reset: the image is its fill colour throughout,
    // and a reader that knows the colour need not make the image.
    bool Untouched() const { return !FDrawn; }
    // $00BBGGRR of one pixel; 0 outside.
    TColor Pixel(int x, int y) const;
    // Called after every drawing operation (the owner asks its host to show the change).
    std::function<void()> OnDraw;

    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(const QPolygon& points) override;
    void Polygon(const QPolygon& points) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void PolyBezier(const QPolygon& points) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const QString& text) override;
    QSize TextExtent(const QString& text) override;
    int AverageCharWidth() override;
    void DrawImage(int left, int top, int right, int bottom, const QImage& image,
                   const TColor* transparentColor = nullptr) override;
    void BeginPath() override;
    void EndPath() override;
    void AbortPath() override;
    bool InPath() const override;
    void StrokePath() override;
    void FillPath() override;
    void StrokeAndFillPath() override;
    TRegion PathToRegion() override;
    void SetClipRegion(const TRegion* region) override;
    void SetWorldTransform(const QTransform& transform) override;
    void ResetWorldTransform() override;
    QTransform WorldTransform() const override;
    QSize Size() const override;
    int PixelsPerInch() const override;

private:
    TQtCanvas& Inner(); // with this canvas's pen, brush, font and fill mode
    void Drawn();
    // Makes the image a pending Reset asked for; returns this canvas.
    const TBufferCanvas& Ready() const;

    TColor FFill;
    mutable QSize FPendingSize; // valid while a Reset is pending
    mutable std::unique_ptr<QImage> FImage;
    mutable std::unique_ptr<TQtCanvas> FInner;
    bool FClipped = false;
    bool FDrawn = false;
    TRegion FClip;
};

// One control of the panel: a rectangle in panel coordinates that takes mouse input and
// can be the source or the target of a drag. Its owner assigns the events; x and y are in
// the control's client coordinates.
class TViewControl : public QObject {
    Q_OBJECT
public:
    explicit TViewControl(TPCPanel& owner);
    TPCPanel& Owner() const { return FOwner; }

    QRect Bounds() const { return FBounds; }
    // Placed on the panel and visible.
    bool Shown() const { return FShown; }
    // Point conversions; results beyond the integer range stop at its ends.
    QPoint ToClient(QPoint panelPoint) const { return Offset(panelPoint, -FBounds.x(), -FBounds.y()); }
    QPoint ToPanel(QPoint clientPoint) const { return Offset(clientPoint, FBounds.x(), FBounds.y()); }
    static QPoint Offset(QPoint p, int dx, int dy);

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);
    TDragMode DragMode = dmManual;
    TCursor DragCursor = crDrag;

    // Starts a drag with this control as its source: at once, or once the mouse has moved
    // more than threshold pixels from the press.
    void BeginDrag(bool immediate, int threshold = 5);
    // This control is the source of the running drag.
    bool Dragging() const;

    TMouseDownEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseUpEvent OnMouseUp;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMouseLeave;
    TDragTraceEvent OnDragOver;
    TDropDragEvent OnDragDrop;
    TDragEndEvent OnEndDrag;
    TDragStartEvent OnStartDrag;
    // After every change of the bounds.
    TNotifyEvent OnResize;

protected:
    friend class TPCPanel;
    friend class TPCDrawBox;
    // Sets bounds and visibility; a change of size calls BoundsChanged.
    void Place(QRect bounds, bool shown);
    // After a change of size: fires OnResize.
    virtual void BoundsChanged();

private:
    TPCPanel& FOwner;
    QRect FBounds;
    bool FShown = false;
    TCursor FCursor = crDefault;
};

// A control that paints itself into an image of its size: filled with Color, then OnPaint.
// Painting is lazy: Repaint marks the image stale and asks the host to show it again; the
// image is painted when it is next read (so a panel without a window paints nothing).
class TCanvasPanel : public TViewControl {
    Q_OBJECT
public:
    explicit TCanvasPanel(TPCPanel& owner);
    TColor Color = 0xF0F0F0;
    TNotifyEvent OnPaint;
    TCanvas& Canvas() { return FCanvas; }
    // The image, painted first when it is stale.
    const QImage& Image();
    // Marks the image stale and asks the host to show it again (nothing while not shown).
    void Repaint();
    // The image is stale: it will be painted when it is next read.
    bool Stale() const { return FStale; }
    // How many repaints were asked for (the rulers' repaints are observable this way).
    int RepaintCount() const { return FRepaintCount; }

protected:
    void BoundsChanged() override;

private:
    void PaintNow();

    TBufferCanvas FCanvas;
    int FRepaintCount = 0;
    bool FStale = true;
    bool FPainting = false;
};

// A ruler strip; its class tells the rulers apart from other drag sources.
class TRulerPanel : public TCanvasPanel {
    Q_OBJECT
public:
    using TCanvasPanel::TCanvasPanel;
};

enum TScrollBarKind : int32_t { sbHorizontal, sbVertical };
enum TScrollCode : int32_t {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
using TScrollEvent = std::function<void(QObject* sender, TScrollCode code, int32_t& scrollPos)>;

// A scroll bar: range, page, position and steps; the host shows it and reports the user's
// scroll actions through Scroll.
class TPCScrollBar : public TViewControl {
    Q_OBJECT
public:
    explicit TPCScrollBar(TPCPanel& owner);

    TScrollBarKind Kind() const { return FKind; }
    // A change swaps width and height.
    void SetKind(TScrollBarKind kind);
    QSize Size() const { return FSize; }
    void SetSize(QSize size) { FSize = size; }

    int32_t Position() const { return FPosition; }
    int32_t Min() const { return FMin; }
    int32_t Max() const { return FMax; }
    uint32_t PageSize() const { return FPageSize; }
    int32_t SmallChange() const { return FSmallChange; }
    int32_t LargeChange() const { return FLargeChange; }
    void SetPosition(int32_t value) { SetParams(value, FMin, FPageSize, FMax); }
    void SetMin(int32_t value) { SetParams(FPosition, value, FPageSize, FMax); }
    void SetMax(int32_t value) { SetParams(FPosition, FMin, FPageSize, value); }
    void SetPageSize(uint32_t value) { SetParams(FPosition, FMin, value, FMax); }
    // Below 1 becomes 1.
    void SetSmallChange(int32_t value);
    void SetLargeChange(int32_t value);
    // All four at once: max < min raises EInvalidOperation and changes nothing; the page is
    // limited to the range and the position to what the page leaves; OnChange when the
    // position changed.
    void SetParams(int32_t position, int32_t min, uint32_t pageSize, int32_t max);
    // A scroll action of the user (trackPosition for scTrack): the new position by the code,
    // clamped, handed to OnScroll, then set.
    void Scroll(TScrollCode code, int32_t trackPosition = 0);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;
    TNotifyEvent OnEnter;

private:
    int32_t Clamp(int32_t position, int32_t min, uint32_t pageSize, int32_t max) const;
    void Notify();

    TScrollBarKind FKind = sbHorizontal;
    QSize FSize;
    int32_t FPosition = 0;
    int32_t FMin = 0;
    int32_t FMax = 100;
    uint32_t FPageSize = 0;
    int32_t FSmallChange = 1;
    int32_t FLargeChange = 1;
};

// A zoom button of the button bar.
struct TZoomButton {
    int Tag = 0;  // 1 zoom in, 2 zoom out, 3 area zoom (toggle), 4 actual size, 5 fit
    QString Hint; // "ZoomIn" ...
    bool Down = false;
    QRect Bounds; // panel coordinates
};

class TPCPanel : public QObject {
    Q_OBJECT
public:
    explicit TPCPanel(QObject* parent = nullptr);
    ~TPCPanel() override;
    TPCPanel(const TPCPanel&) = delete;
    TPCPanel& operator=(const TPCPanel&) = delete;

    // ---- the host ----
    // Attaches a host (not owned; nullptr detaches). The previous host gets Detached.
    void AttachHost(TPCViewHost* host);
    TPCViewHost* Host() const { return FHost; }
    // The panel is shown in a window.
    bool HasParent() const { return FHost != nullptr; }

    // The host shows the panel rectangle again (nothing without a host); empty: all of it.
    void Invalidate(const QRect& rect = QRect());

    // The size of the panel; the host sets it from its window, tests set it directly. The
    // default leaves a drawing area of 800 x 600.
    QSize ClientSize() const { return FClientSize; }
    void SetClientSize(QSize size);

    // ---- input from the host, in panel coordinates ----
    void InputMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point,
                        bool doubleClick = false);
    void InputMouseMove(Qt::KeyboardModifiers shift, QPoint point);
    void InputMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point);
    // The mouse left the window.
    void InputMouseLeave();
    // A modal loop (a popup menu) run from a press took the press's release: the control that
    // held the mouse lets it go, with no release of its own.
    void ReleaseMouseCapture();
    // The buttons the platform says are held as a press comes (the press's own button left
    // out): a control that still holds the mouse for a button no longer held lost that
    // button's release to a window that took the mouse meanwhile (the form a double click
    // opened) and lets it go, as ReleaseMouseCapture; the press then goes where it points.
    void InputButtonsHeld(Qt::MouseButtons held);
    // True when the key was handled (HandleKeyDown, or a running drag cancelled by Escape).
    bool InputKeyDown(int key, Qt::KeyboardModifiers shift);
    void InputKeyUp(int key, Qt::KeyboardModifiers shift);
    // delta > 0 turns the wheel up (away from the user); true when handled.
    bool InputWheel(int delta, Qt::KeyboardModifiers shift, QPoint point);
    // The control under a panel point (topmost shown one), nullptr for none.
    TViewControl* ControlAt(QPoint point) const;
    // The source of the running drag, nullptr when none runs.
    QObject* DragSource() const;

    // ---- properties ----
    TRulerSystem RulerSystem() const { return FRulerSystem; }
    void SetRulerSystem(TRulerSystem value);
    bool RulerVisible() const { return FRulerVisible; }
    void SetRulerVisible(bool value);
    bool PanelVisible() const { return FPanelVisible; }
    void SetPanelVisible(bool value);
    TVertZero VerticalZero() const { return FVerticalZero; }
    void SetVerticalZero(TVertZero value);
    THorzZero HorizontalZero() const { return FHorizontalZero; }
    void SetHorizontalZero(THorzZero value);

    // ---- for the draw box ----
    double PixelsPerMM() const { return FPixelsPerMM; }
    void SetPixelsPerMM(double value);
    uint8_t RulerMode() const { return FRulerMode; }
    void SetRulerMode(uint8_t mode);
    QPoint ZeroPoint() const { return FZeroPoint; }
    void SetZeroPoint(QPoint point);
    QPoint RulerMarker() const { return FRulerMarker; }
    void ShowRulerMarker(QPoint point);
    // Gates repainting after a scale change and after scrolling (see the draw box).
    bool PaintEnabled = false;

    // ---- parts ----
    TRulerPanel& TopRuler() { return *FTopRuler; }
    TRulerPanel& LeftRuler() { return *FLeftRuler; }
    const std::array<TZoomButton, 5>& ZoomButtons() const { return FZoomButtons; }
    bool ButtonBarShown() const { return FPanelVisible; }
    QRect ButtonBarBounds() const { return FButtonBarBounds; }
    // The drawing area, which holds the surface and the scroll-bar strips.
    TViewControl& DrawingArea() { return *FDrawingArea; }
    // A click on zoom button tag (1..5).
    void ZoomButtonClick(int tag);

    // ---- ruler painting ----
    void DrawRulers();
    void DrawHorizontalRuler(TCanvas& canvas, int width, int height);
    void DrawVerticalRuler(TCanvas& canvas, int width, int height);
    // Tick step in pixels for a mode and unit system at pixelsPerMM.
    static double RulerStep(uint8_t mode, TRulerSystem system, double pixelsPerMM);

    // ---- events ----
    TNotifyEvent OnZoomIn;
    TNotifyEvent OnZoomOut;
    TNotifyEvent OnZoomArea;
    TNotifyEvent OnZoomActualSize;
    TNotifyEvent OnZoomFitToWindow;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TMouseWheelUpDownEvent OnMouseWheelDown;

    // ---- virtual operations ----
    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    virtual void ZoomArea() {}
    virtual void ActualSize() {}
    virtual void FitToWindow() {}
    virtual void PropertiesChanged() {}
    virtual void ZeroChanged() {}
    virtual bool HandleKeyDown(int& key, Qt::KeyboardModifiers shift) { return false; }

protected:
    friend class TViewControl;
    // Lays the panel's own parts out and then the drawing area's children (LayoutDrawingArea).
    void Realign();
    // Places the drawing area's children inside area; the draw box places its strips and the
    // surface here.
    virtual void LayoutDrawingArea(QRect area) {}
    // The controls in hit-test order, topmost first (the drawing area's children included).
    virtual std::vector<TViewControl*> Controls() const;
    // Hands a control's new cursor to the host when the mouse is over it.
    void CursorChanged(TViewControl& control);
    void StartDrag(TViewControl& source, bool immediate, int threshold);
    void Placed(TViewControl& control);

private:
    void PanelResize();
    void RulerDragOver(QObject* sender, QObject* source, int x, int y, TDragState state, bool& accept);
    void ApplyCursor();
    void DragMove(Qt::KeyboardModifiers shift, QPoint point);
    void FinishDrag(QPoint point, bool drop);
    void SetHover(TViewControl* control);
    void DrawMarker(QPoint point);
    void DrawMarkerOn(TRulerPanel& ruler, QPoint point);

    TPCViewHost* FHost = nullptr;
    QSize FClientSize;
    TRulerSystem FRulerSystem = rsMetric;
    bool FRulerVisible = true;
    bool FPanelVisible = true;
    QPoint FZeroPoint{NoPosition, NoPosition};
    double FPixelsPerMM = 4.0;
    QPoint FRulerMarker{NoPosition, NoPosition};
    uint8_t FRulerMode = 2;
    TVertZero FVerticalZero = vzBottom;
    THorzZero FHorizontalZero = vzLeft;
    std::unique_ptr<TRulerPanel> FTopRuler;
    std::unique_ptr<TRulerPanel> FLeftRuler;
    std::array<TZoomButton, 5> FZoomButtons;
    QRect FButtonBarBounds;
    std::unique_ptr<TViewControl> FDrawingArea;

    // input state
    TViewControl* FHover = nullptr;
    TViewControl* FCaptured = nullptr;
    Qt::MouseButton FCapturedButton = Qt::NoButton;
    bool FClicked = false;  // a left press on FCaptured that may end in a click
    int FPressedButton = 0; // the zoom button pressed, 0 for none
    QPoint FPressPoint;
    QPoint FLastPoint; // where the mouse was last seen
    // drag and drop
    TViewControl* FDragSource = nullptr;
    bool FDragPending = false;
    int FDragThreshold = 5;
    TViewControl* FDragTarget = nullptr;
    bool FDragAccepted = false;
};
