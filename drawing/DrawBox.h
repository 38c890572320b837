#pragma once
// The scrollable, zoomable drawing surface on which every drawing is shown. The box owns the
// page (WorkWidth x WorkHeight drawing units on a grey surround, with a grid), the mapping
// between surface pixels and drawing units at the current Scale with a selectable zero
// corner, the scroll bars and the layout of the page in the visible surface, guide lines
// dragged from the rulers, the guide trace that follows the mouse, snapping of points to
// grid, guides and figure points, and the relay of every surface mouse and drag event,
// converted to drawing units and snapped, to a published event and then to a virtual
// operation that the drawing components override. It knows nothing of figures.
//
// Units: a drawing unit is 0.1 mm; "screen" points of the conversions are surface pixels.
// Painting goes into the off-screen bitmap (Bitmap). What is drawn over the picture for a
// moment (guide trace, guide drag line, and the subclasses' rubber bands and ghosts) goes in
// XOR into the surface overlay (SurfaceCanvas), which the host lays over the bitmap by
// exclusive-or when it shows the surface; drawing the same thing twice removes it. Presenting
// a new bitmap (CopyBitmapToSurface) wipes the overlay: whoever keeps XOR images on the
// surface must count them gone after every repaint.

#include "Panel.h"

#include <memory>
#include <optional>
#include <vector>

// The surface control: the drawing's paint box, which reports mouse leave too.
class TPaintBoxExt : public TViewControl {
    Q_OBJECT
public:
    using TViewControl::TViewControl;
};

// One guide line, in drawing units.
struct TGuideLine {
    TGuideLine(bool isHorizontal, int32_t position) : IsHorizontal(isHorizontal), Position(position) {}
    bool IsHorizontal; // a horizontal guide: Position is a y; otherwise an x
    int32_t Position;
};

// Page sizes in drawing units: long side, short side (plCustom: 0, 0).
struct TPageSize {
    int32_t Long;
    int32_t Short;
};
TPageSize PageSizeOf(TPageLayout layout);

// What a page leaves inside its margins, in drawing units (may be 0 or less).
struct TPageContent {
    int64_t Width;
    int64_t Height;
};
// The content of a page: the paper (a TPageLayout; plCustom takes the custom size, its longer
// side as the long side) in the orientation (portrait puts the short side across), less the
// left and right, top and bottom margins. Nothing for a paper or an orientation out of range,
// a custom size below 1 or a negative margin.
std::optional<TPageContent> PageContentOf(int32_t paper, int32_t orientation, int32_t customWidth,
                                          int32_t customHeight, int32_t left, int32_t right, int32_t top,
                                          int32_t bottom);

constexpr double DefaultBasePixelsPerMM = 4.0;
constexpr int32_t MinScale = 1;
constexpr int32_t MaxScale = 3000;
// Sentinels of the guide trace position.
constexpr int32_t TraceNone = -50000;  // no trace on the surface
constexpr int32_t TraceWiped = -25000; // the surface was repainted: the next move draws afresh
// Snapping reaches this many pixels.
constexpr int32_t SnapPixels = 12;

class TPCDrawBox : public TPCPanel {
    Q_OBJECT
public:
    explicit TPCDrawBox(QObject* parent = nullptr);
    ~TPCDrawBox() override;

    // ---- published events ----
    TMouseTraceEvent OnSurfaceTrace;
    TMousePushEvent OnSurfacePush;
    TMousePullEvent OnSurfacePull;
    TNotifyEvent OnSurfaceLeave;
    TNotifyEvent OnSurfaceClick;
    TNotifyEvent OnSurfaceDblClick;
    TDropDragEvent OnSurfaceDragDrop;
    TDragTraceEvent OnSurfaceDragOver;
    TDragEndEvent OnSurfaceDragEnd;
    TDragStartEvent OnSurfaceDragStart;
    TNotifyEvent OnScale;

    // ---- properties ----
    int32_t Scale() const { return FScale; }
    int32_t WorkWidth() const { return FWorkWidth; }
    void SetWorkWidth(int32_t value);
    int32_t WorkHeight() const { return FWorkHeight; }
    void SetWorkHeight(int32_t value);
    TPageLayout PageLayout() const { return FPageLayout; }
    void SetPageLayout(TPageLayout value);
    TPageOrient PageOrient() const { return FPageOrient; }
    void SetPageOrient(TPageOrient value);
    bool ScrollBars() const { return FScrollBars; }
    void SetScrollBars(bool value);
    TColor BackGround() const { return FBackGround; }
    void SetBackGround(TColor value);
    bool Grids() const { return FGrids; }
    void SetGrids(bool value);
    TColor GridColor() const { return FGridColor; }
    void SetGridColor(TColor value);
    int32_t GridStep() const { return FGridStep; }
    void SetGridStep(int32_t value);
    TColor GuideColor() const { return FGuideColor; }
    void SetGuideColor(TColor value);
    bool GuidesVisible() const { return FGuidesVisible; }
    void SetGuidesVisible(bool value);
    TGuideTraces GuideTrace() const { return FGuideTrace; }
    void SetGuideTrace(TGuideTraces value);
    bool SnapToGrids() const { return FSnapToGrids; }
    void SetSnapToGrids(bool value);
    bool SnapToGuides() const { return FSnapToGuides; }
    void SetSnapToGuides(bool value);
    bool SnapToNearPoint() const { return FSnapToNearPoint; }
    void SetSnapToNearPoint(bool value);
    uint8_t MouseMode() const { return FMouseMode; }
    // 0 select (default cursor), 1 area zoom (the zoom cursor), other values crosshair. A
    // drawing with tools of its own chooses its tool here.
    virtual void SetMouseMode(uint8_t mode);
    double BasePixelsPerMM() const { return FBasePixelsPerMM; }
    // The keys held at the last mouse press on the surface.
    Qt::KeyboardModifiers PushShift() const { return FPushShift; }

    // ---- layout state ----
    int32_t PageOffsetX() const { return FPageOffsetX; }
    int32_t PageOffsetY() const { return FPageOffsetY; }
    int32_t PagePixelWidth() const { return FPagePixelWidth; }
    int32_t PagePixelHeight() const { return FPagePixelHeight; }
    QPoint TracePosition() const { return FTracePosition; }
    QPoint GuideDragPosition() const { return FGuideDragPosition; }
    const std::vector<std::unique_ptr<TGuideLine>>& Guides() const { return FGuides; }
    // Appends a guide line (a drawing file brings its guides) and repaints.
    void AddGuide(bool horizontal, int32_t position);
    TPCScrollBar& HorizontalBar() { return *FHorzBar; }
    TPCScrollBar& VerticalBar() { return *FVertBar; }
    bool HorizontalBarShown() const { return FHorzBarShown; }
    bool VerticalBarShown() const { return FVertBarShown; }
    // The corner square between the two bars (panel coordinates); empty when not shown.
    QRect CornerBounds() const;

    // ---- the surface ----
    TPaintBoxExt& Surface() { return *FSurface; }
    // Visible surface size in pixels.
    QSize SurfaceSize() const { return FSurface->Bounds().size(); }
    // Surface pixels <-> panel points.
    QPoint SurfaceToPanel(QPoint p) const { return FSurface->ToPanel(p); }
    QPoint PanelToSurface(QPoint p) const { return FSurface->ToClient(p); }
    // The off-screen bitmap and its canvas.
    const QImage& Bitmap() const { return FBitmap.Image(); }
    TCanvas& BitmapCanvas() { return FBitmap; }
    // The XOR overlay of the surface and its canvas (black where nothing is drawn).
    const QImage& Overlay() const { return FOverlay.Image(); }
    // The overlay holds nothing to lay over the bitmap (black throughout).
    bool OverlayEmpty() const { return FOverlay.Untouched(); }
    TCanvas& SurfaceCanvas() { return FOverlay; }
    // Shows the off-screen bitmap on the surface: the overlay is wiped.
    void CopyBitmapToSurface();
    // The surface as the window shows it: the bitmap with the overlay laid over it by
    // exclusive-or.
    QImage ComposedSurface() const;
    // Paints the surface when it never was, or when its size changed since (the host calls it
    // before it shows the surface). A drawing whose painting is deferred is painted every time.
    void PaintIfNeeded();
    // A drawing that is not on screen need not keep its picture up to date: while painting is
    // deferred, a repaint only marks the picture out of date and single figures are not drawn
    // on it; the picture is painted whole when somebody looks at it (PaintIfNeeded).
    void SetPaintDeferred(bool deferred);
    bool PaintDeferred() const { return FPaintDeferred; }
    // Whether the picture shows the drawing as it stands, so that a changed figure may be drawn
    // on it alone: painted, and painting not deferred.
    bool PictureCurrent() const { return FPainted && !FPaintDeferred; }
    // While a hold lives, the drawing is not painted: a change of mode that shows and hides
    // layers, recolours figures and scrolls, each asking for a repaint, is painted once, when the
    // last hold ends and one of them asked for it (a picture whose painting is deferred stays
    // out of date until it is looked at). A hold left by an exception paints nothing: the
    // picture is painted when it is next looked at.
    class TPaintHold {
    public:
        explicit TPaintHold(TPCDrawBox& box);
        ~TPaintHold() noexcept(false);
        TPaintHold(const TPaintHold&) = delete;
        TPaintHold& operator=(const TPaintHold&) = delete;

    private:
        TPCDrawBox& FBox;
        int FExceptions;
    };

    // ---- conversions ----
    void PixelsToDrawing(int32_t& value) const;
    void DrawingToPixels(int32_t& value) const;
    void ScreenToDrawing(int32_t& x, int32_t& y) const;
    void DrawingToScreen(int32_t& x, int32_t& y) const;

    // ---- operations ----
    void ZoomToRect(TRect rect);
    void ZoomToFit() { FitToWindow(); }
    void UpdateLayout();
    // surface pixels; TraceNone erases, TraceWiped marks the trace as wiped.
    void DrawGuideTrace(int32_t x, int32_t y);
    // The snapping tolerance in drawing units.
    int32_t SnapTolerance() const;

    // ---- overrides of the panel ----
    void ZoomIn() override;
    void ZoomOut() override;
    void ZoomArea() override;
    void ActualSize() override;
    void FitToWindow() override;
    void PropertiesChanged() override {}

    // ---- virtual operations ----
    virtual void SetScale(int32_t value);
    virtual void SnapMousePoint(int32_t& x, int32_t& y);
    virtual void SnapPoint(int32_t& x, int32_t& y);
    virtual void SurfacePush(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x,
                             int32_t y) {}
    virtual void SurfaceTrace(QObject* sender, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {}
    virtual void SurfacePull(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x,
                             int32_t y) {}
    virtual void SurfaceDragDrop(QObject* sender, QObject* source, int32_t x, int32_t y) {}
    virtual void SurfaceDragOver(QObject* sender, QObject* source, int32_t x, int32_t y, TDragState state,
                                 bool& accept) {}
    // target: the control the drag was dropped on, nullptr when it was not dropped.
    virtual void SurfaceDragEnd(QObject* sender, QObject* target, int32_t x, int32_t y) {}
    virtual void SurfaceDragStart(QObject* sender, QObject*& dragObject) {}
    virtual void SurfaceClick(QObject* sender) {}
    virtual void SurfaceDblClick(QObject* sender) {}
    virtual void SurfaceLeave(QObject* sender) {}
    // Paints surround, page, grid and guides into the off-screen bitmap.
    virtual void PaintSurface(QObject* sender);
    virtual void Refresh() {}
    virtual void ResetAction() {}
    virtual void DropRegions() {}
    virtual bool NearestFigurePoint(int32_t& x, int32_t& y) { return false; }

protected:
    // While a hold lives, the property setters do not repaint; the hold's end repaints once
    // when one of them asked to (a page set up in several steps is painted once). A hold left
    // by an exception repaints nothing.
    class TSetterRepaintHold {
    public:
        explicit TSetterRepaintHold(TPCDrawBox& box);
        ~TSetterRepaintHold() noexcept(false);
        TSetterRepaintHold(const TSetterRepaintHold&) = delete;
        TSetterRepaintHold& operator=(const TSetterRepaintHold&) = delete;

    private:
        TPCDrawBox& FBox;
        int FExceptions;
    };

    void LayoutDrawingArea(QRect area) override;
    std::vector<TViewControl*> Controls() const override;
    void DrawPageAndGrid(TCanvas& canvas);
    // True when a repaint is to be skipped because painting is deferred or held; the picture is
    // then marked out of date. Every PaintSurface asks it first.
    bool SkipDeferredPaint();

private:
    void ShowHorizontalBar(bool show);
    void ShowVerticalBar(bool show);
    void PlaceStrips();
    void DrawingAreaResize();
    void ScrollChanged();
    void RepaintFromSetter();
    void DrawTraceLines(int32_t x, int32_t y);
    void DrawGuideDragLine(bool horizontal, int32_t position);

    // surface handlers
    void HandleMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void HandleMouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y);
    void HandleMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void HandleClick(QObject* sender);
    void HandleDblClick(QObject* sender);
    void HandleMouseLeave(QObject* sender);
    void HandleDragOver(QObject* sender, QObject* source, int x, int y, TDragState state, bool& accept);
    void HandleDragDrop(QObject* sender, QObject* source, int x, int y);
    void HandleStartDrag(QObject* sender, QObject*& dragObject);
    void HandleEndDrag(QObject* sender, QObject* target, int x, int y);

    bool FScrollBars = true;
    QPoint FTracePosition{NoPosition, NoPosition};
    QPoint FGuideDragPosition{NoPosition, NoPosition};
    bool FVertBarShown = false;
    bool FHorzBarShown = false;
    int32_t FWorkHeight = 1000;
    int32_t FWorkWidth = 1000;
    int32_t FScale = 100;
    double FBasePixelsPerMM = DefaultBasePixelsPerMM;
    int32_t FPageOffsetX = 5;
    int32_t FPageOffsetY = 5;
    int32_t FPagePixelWidth = 400;
    int32_t FPagePixelHeight = 400;
    bool FGuidesVisible = true;
    bool FGrids = true;
    TColor FBackGround = 0xFFFFFF;
    TColor FGridColor = 0xC0C0C0;
    TColor FGuideColor = 0x008000;
    int32_t FGridStep = 50;
    TPageOrient FPageOrient = poPortrait;
    TPageLayout FPageLayout = plCustom;
    TGuideTraces FGuideTrace = gtNone;
    uint8_t FMouseMode = 0;
    Qt::KeyboardModifiers FPushShift;
    bool FSnapToGuides = false;
    bool FSnapToNearPoint = false;
    bool FSnapToGrids = false;
    TBufferCanvas FBitmap;
    TBufferCanvas FOverlay;
    std::vector<std::unique_ptr<TGuideLine>> FGuides;
    std::unique_ptr<TPCScrollBar> FHorzBar;
    std::unique_ptr<TPCScrollBar> FVertBar;
    std::unique_ptr<TViewControl> FBottomStrip;
    std::unique_ptr<TViewControl> FRightStrip;
    std::unique_ptr<TViewControl> FCorner;
    std::unique_ptr<TPaintBoxExt> FSurface;
    QRect FDrawingAreaRect;
    bool FPainted = false;
    QSize FPaintedSize;
    int FSetterRepaintHolds = 0;
    bool FSetterRepaintMissed = false;
    bool FPaintDeferred = false;
    int FPaintHolds = 0;
    bool FPaintHeldMissed = false;
    // Set while PaintIfNeeded paints a drawing whose painting is deferred.
    bool FPaintForced = false;
};
