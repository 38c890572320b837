#include "DrawBox.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

namespace {

// The surround of the page (the platform's button-shadow colour).
constexpr TColor SurroundColor = 0x808080;
constexpr TColor TraceColor = 0x00FFFF;

int32_t Saturate(double value) {
    if (!std::isfinite(value)) return 0;
    value = std::nearbyint(value);
    if (value <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A trace or drag-line coordinate that stands for "nothing drawn".
bool IsSentinel(int32_t value) {
    return value == TraceNone || value == TraceWiped || value == NoPosition;
}

// Keeps a pixel coordinate where the painter handles it well; a line beyond the surface stays
// beyond it.
int ClampPixel(int64_t value, int limit) {
    return static_cast<int>(std::clamp<int64_t>(value, -2, int64_t(limit) + 2));
}

} // namespace

TPageSize PageSizeOf(TPageLayout layout) {
    switch (layout) {
    case plA0:
        return {11890, 8410};
    case plA1:
        return {8410, 5940};
    case plA2:
        return {5940, 4210};
    case plA3:
        return {4210, 2970};
    case plA4:
        return {2970, 2100};
    case plA5:
        return {2100, 1480};
    case plA6:
        return {1050, 740};
    case plB4:
        return {3530, 2500};
    case plB5:
        return {2500, 1760};
    case plTabloid:
        return {4310, 2790};
    case plLetter:
        return {2790, 2150};
    default:
        return {0, 0};
    }
}

std::optional<TPageContent> PageContentOf(int32_t paper, int32_t orientation, int32_t customWidth,
                                          int32_t customHeight, int32_t left, int32_t right, int32_t top,
                                          int32_t bottom) {
    if (paper < plA0 || paper > plCustom) return std::nullopt;
    if (orientation != poLandscape && orientation != poPortrait) return std::nullopt;
    if (left < 0 || right < 0 || top < 0 || bottom < 0) return std::nullopt;
    int64_t longSide = 0, shortSide = 0;
    if (paper == plCustom) {
        if (customWidth < 1 || customHeight < 1) return std::nullopt;
        longSide = std::max(customWidth, customHeight);
        shortSide = std::min(customWidth, customHeight);
    } else {
        const TPageSize size = PageSizeOf(TPageLayout(paper));
        longSide = size.Long;
        shortSide = size.Short;
    }
    const bool portrait = orientation == poPortrait;
    return TPageContent{(portrait ? shortSide : longSide) - left - right,
                        (portrait ? longSide : shortSide) - top - bottom};
}

TPCDrawBox::TPCDrawBox(QObject* parent)
    : TPCPanel(parent), FBitmap(SurroundColor), FOverlay(clBlack),
      FHorzBar(std::make_unique<TPCScrollBar>(*this)), FVertBar(std::make_unique<TPCScrollBar>(*this)),
      FBottomStrip(std::make_unique<TViewControl>(*this)), FRightStrip(std::make_unique<TViewControl>(*this)),
      FCorner(std::make_unique<TViewControl>(*this)), FSurface(std::make_unique<TPaintBoxExt>(*this)) {
    FVertBar->SetKind(sbVertical);
    for (TPCScrollBar* bar : {FHorzBar.get(), FVertBar.get()}) {
        bar->OnChange = [this](QObject*) { ScrollChanged(); };
        bar->OnEnter = [this](QObject*) {
            if (Host()) Host()->FocusSurface();
        };
    }
    DrawingArea().OnResize = [this](QObject*) { DrawingAreaResize(); };

    TPaintBoxExt& s = *FSurface;
    s.OnMouseDown = [this](QObject* sender, Qt::MouseButton b, Qt::KeyboardModifiers shift, int x, int y) {
        HandleMouseDown(sender, b, shift, x, y);
    };
    s.OnMouseMove = [this](QObject* sender, Qt::KeyboardModifiers shift, int x, int y) {
        HandleMouseMove(sender, shift, x, y);
    };
    s.OnMouseUp = [this](QObject* sender, Qt::MouseButton b, Qt::KeyboardModifiers shift, int x, int y) {
        HandleMouseUp(sender, b, shift, x, y);
    };
    s.OnClick = [this](QObject* sender) { HandleClick(sender); };
    s.OnDblClick = [this](QObject* sender) { HandleDblClick(sender); };
    s.OnMouseLeave = [this](QObject* sender) { HandleMouseLeave(sender); };
    s.OnDragOver = [this](QObject* sender, QObject* source, int x, int y, TDragState state, bool& accept) {
        HandleDragOver(sender, source, x, y, state, accept);
    };
    s.OnDragDrop = [this](QObject* sender, QObject* source, int x, int y) {
        HandleDragDrop(sender, source, x, y);
    };
    s.OnStartDrag = [this](QObject* sender, QObject*& dragObject) { HandleStartDrag(sender, dragObject); };
    s.OnEndDrag = [this](QObject* sender, QObject* target, int x, int y) {
        HandleEndDrag(sender, target, x, y);
    };
    s.OnResize = [this](QObject*) {
        // A new surface size: the overlay starts empty and the bitmap must be painted again.
        FOverlay.Reset(SurfaceSize(), clBlack);
        if (!IsSentinel(FTracePosition.x())) FTracePosition = {TraceWiped, TraceWiped};
        FGuideDragPosition = {NoPosition, NoPosition};
        FPainted = false;
    };
    FOverlay.OnDraw = [this] { Invalidate(FSurface->Bounds()); };

    SetPixelsPerMM(FScale / 100.0 * FBasePixelsPerMM);
    // The surface fills the drawing area; the first layout of the page follows at once, as
    // the first resize of the drawing area would bring it.
    LayoutDrawingArea(DrawingArea().Bounds());
    DrawingAreaResize();
}

TPCDrawBox::~TPCDrawBox() {
    AttachHost(nullptr);
}

// ---- layout --------------------------------------------------------------------------------

QRect TPCDrawBox::CornerBounds() const {
    return FCorner->Shown() ? FCorner->Bounds() : QRect();
}

std::vector<TViewControl*> TPCDrawBox::Controls() const {
    std::vector<TViewControl*> list{FSurface.get(), FHorzBar.get(),     FVertBar.get(),
                                    FCorner.get(),  FBottomStrip.get(), FRightStrip.get()};
    for (TViewControl* control : TPCPanel::Controls())
        list.push_back(control);
    return list;
}

void TPCDrawBox::LayoutDrawingArea(QRect area) {
    FDrawingAreaRect = area;
    if (FSurface) PlaceStrips();
}

void TPCDrawBox::PlaceStrips() {
    const QRect a = FDrawingAreaRect;
    const int t = ScrollStripThickness;
    const int bottomH = FHorzBarShown ? std::min(t, a.height()) : 0;
    const int rightW = FVertBarShown ? std::min(t, a.width()) : 0;
    // The bottom strip spans the area's width; the right strip stops above it; the corner
    // square sits at the bottom strip's right end so the horizontal bar stops short of the
    // vertical one.
    const QRect bottom(a.x(), a.y() + a.height() - bottomH, a.width(), bottomH);
    const QRect right(a.x() + a.width() - rightW, a.y(), rightW, a.height() - bottomH);
    const int cornerW = FVertBarShown && FHorzBarShown ? std::min(t, bottom.width()) : 0;
    const QRect corner(bottom.x() + bottom.width() - cornerW, bottom.y(), cornerW, bottom.height());
    FBottomStrip->Place(bottom, FHorzBarShown);
    FRightStrip->Place(right, FVertBarShown);
    FCorner->Place(corner, FHorzBarShown && FVertBarShown);
    const QRect hbar(bottom.x(), bottom.y(), bottom.width() - cornerW, bottom.height());
    FHorzBar->Place(hbar, FHorzBarShown);
    FHorzBar->SetSize(hbar.size());
    FVertBar->Place(right, FVertBarShown);
    FVertBar->SetSize(right.size());
    FSurface->Place(QRect(a.x(), a.y(), std::max(0, a.width() - rightW), std::max(0, a.height() - bottomH)),
                    true);
}

void TPCDrawBox::ShowHorizontalBar(bool show) {
    if (show == FHorzBarShown) return;
    FHorzBarShown = show;
    PlaceStrips();
}

void TPCDrawBox::ShowVerticalBar(bool show) {
    if (show == FVertBarShown) return;
    FVertBarShown = show;
    PlaceStrips();
}

void TPCDrawBox::UpdateLayout() {
    DropRegions();
    try {
        // Showing or hiding the vertical bar changes the width that the horizontal step
        // measured; the steps then run once more with the width that holds now.
        for (int pass = 0; pass < 2; ++pass) {
            const int widthBefore = SurfaceSize().width();
            FPageOffsetX = 5;
            FPageOffsetY = 5;
            const double p = PixelsPerMM();
            FPagePixelWidth = Saturate(FWorkWidth / 10.0 * p);
            FPagePixelHeight = Saturate(FWorkHeight / 10.0 * p);

            const int w = SurfaceSize().width();
            if (w > FPagePixelWidth) {
                FPageOffsetX = Saturate((int64_t(w) - FPagePixelWidth) / 2);
                ShowHorizontalBar(false);
            } else if (FScrollBars) {
                ShowHorizontalBar(true);
                FHorzBar->SetMax(Saturate(int64_t(FPagePixelWidth) + 10));
                FHorzBar->SetPageSize(static_cast<uint32_t>(std::max(0, SurfaceSize().width())));
                FHorzBar->SetSmallChange(Saturate(p * 5));
                FHorzBar->SetLargeChange(Saturate(p * 20));
            } else {
                ShowHorizontalBar(false);
            }

            const int h = SurfaceSize().height();
            if (h > FPagePixelHeight) {
                FPageOffsetY = Saturate((int64_t(h) - FPagePixelHeight) / 2);
                ShowVerticalBar(false);
            } else if (FScrollBars) {
                ShowVerticalBar(true);
                FVertBar->SetMax(Saturate(int64_t(FPagePixelHeight) + 10));
                FVertBar->SetPageSize(static_cast<uint32_t>(std::max(0, SurfaceSize().height())));
                FVertBar->SetSmallChange(Saturate(p * 5));
                FVertBar->SetLargeChange(Saturate(p * 20));
            } else {
                ShowVerticalBar(false);
            }
            if (SurfaceSize().width() == widthBefore) break;
        }

        // The finest tick step longer than 12 pixels; the coarsest when none is.
        uint8_t mode = 5;
        for (int m = 5; m >= 0; --m)
            if (RulerStep(uint8_t(m), RulerSystem(), PixelsPerMM()) > 12) mode = uint8_t(m);
        SetRulerMode(mode);
    } catch (...) {
        // What was set before the error stays.
    }
}

void TPCDrawBox::DrawingAreaResize() {
    UpdateLayout();
    DrawGuideTrace(TraceWiped, TraceWiped);
    FPainted = false;
    Invalidate(FSurface->Bounds());
}

void TPCDrawBox::ScrollChanged() {
    if (!PaintEnabled) return;
    DropRegions();
    PaintSurface(FSurface.get());
}

void TPCDrawBox::RepaintFromSetter() {
    if (FSetterRepaintHolds > 0) {
        FSetterRepaintMissed = true;
        return;
    }
    PaintSurface(FSurface.get());
}

TPCDrawBox::TSetterRepaintHold::TSetterRepaintHold(TPCDrawBox& box)
    : FBox(box), FExceptions(std::uncaught_exceptions()) {
    ++FBox.FSetterRepaintHolds;
}

TPCDrawBox::TSetterRepaintHold::~TSetterRepaintHold() noexcept(false) {
    if (--FBox.FSetterRepaintHolds > 0 || !FBox.FSetterRepaintMissed) return;
    FBox.FSetterRepaintMissed = false;
    if (std::uncaught_exceptions() == FExceptions) FBox.RepaintFromSetter();
}

// ---- conversions ---------------------------------------------------------------------------

void TPCDrawBox::PixelsToDrawing(int32_t& value) const {
    const double p = PixelsPerMM();
    if (!(p > 0)) return;
    value = Saturate(value / p * 10);
}

void TPCDrawBox::DrawingToPixels(int32_t& value) const {
    value = Saturate(value / 10.0 * PixelsPerMM());
}

void TPCDrawBox::ScreenToDrawing(int32_t& x, int32_t& y) const {
    const int64_t sx =
        HorizontalZero() == vzRight ? int64_t(FPageOffsetX) + FPagePixelWidth - x : int64_t(x) - FPageOffsetX;
    const int64_t sy =
        VerticalZero() == vzTop ? int64_t(y) - FPageOffsetY : int64_t(FPageOffsetY) + FPagePixelHeight - y;
    x = Saturate(sx);
    y = Saturate(sy);
    PixelsToDrawing(x);
    PixelsToDrawing(y);
}

void TPCDrawBox::DrawingToScreen(int32_t& x, int32_t& y) const {
    DrawingToPixels(x);
    DrawingToPixels(y);
    x = Saturate(HorizontalZero() == vzRight ? int64_t(FPageOffsetX) + FPagePixelWidth - x
                                             : int64_t(x) + FPageOffsetX);
    y = Saturate(VerticalZero() == vzTop ? int64_t(y) + FPageOffsetY
                                         : int64_t(FPageOffsetY) + FPagePixelHeight - y);
}

// ---- properties ----------------------------------------------------------------------------

void TPCDrawBox::SetScale(int32_t value) {
    if (value < MinScale || value > MaxScale) return;
    FScale = value;
    SetPixelsPerMM(value / 100.0 * FBasePixelsPerMM);
    UpdateLayout();
    if (PaintEnabled) PaintSurface(FSurface.get());
    if (OnScale) OnScale(this);
    PropertiesChanged();
}

void TPCDrawBox::SetWorkWidth(int32_t value) {
    FWorkWidth = value;
    FPageLayout = plCustom;
    FPageOrient = value < FWorkHeight ? poPortrait : poLandscape;
    UpdateLayout();
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetWorkHeight(int32_t value) {
    FWorkHeight = value;
    FPageLayout = plCustom;
    FPageOrient = FWorkWidth < value ? poPortrait : poLandscape;
    UpdateLayout();
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetPageLayout(TPageLayout value) {
    FPageLayout = value >= plA0 && value <= plCustom ? value : plCustom;
    const TPageSize size = PageSizeOf(FPageLayout);
    if (FPageLayout != plCustom) {
        FWorkWidth = FPageOrient == poPortrait ? size.Short : size.Long;
        FWorkHeight = FPageOrient == poPortrait ? size.Long : size.Short;
    }
    UpdateLayout();
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetPageOrient(TPageOrient value) {
    FPageOrient = value == poLandscape ? poLandscape : poPortrait;
    if ((FPageOrient == poPortrait && FWorkHeight < FWorkWidth) ||
        (FPageOrient == poLandscape && FWorkWidth < FWorkHeight))
        std::swap(FWorkWidth, FWorkHeight);
    UpdateLayout();
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetScrollBars(bool value) {
    if (value == FScrollBars) return;
    FScrollBars = value;
    UpdateLayout();
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetBackGround(TColor value) {
    FBackGround = value;
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetGrids(bool value) {
    FGrids = value;
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetGridColor(TColor value) {
    FGridColor = value;
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetGridStep(int32_t value) {
    FGridStep = value;
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetGuideColor(TColor value) {
    FGuideColor = value;
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetGuidesVisible(bool value) {
    FGuidesVisible = value;
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::AddGuide(bool horizontal, int32_t position) {
    FGuides.push_back(std::make_unique<TGuideLine>(horizontal, position));
    RepaintFromSetter();
}

void TPCDrawBox::SetGuideTrace(TGuideTraces value) {
    FGuideTrace = value;
    RepaintFromSetter();
    PropertiesChanged();
}

void TPCDrawBox::SetSnapToGrids(bool value) {
    FSnapToGrids = value;
    PropertiesChanged();
}

void TPCDrawBox::SetSnapToGuides(bool value) {
    FSnapToGuides = value;
    PropertiesChanged();
}

void TPCDrawBox::SetSnapToNearPoint(bool value) {
    FSnapToNearPoint = value;
    PropertiesChanged();
}

void TPCDrawBox::SetMouseMode(uint8_t mode) {
    FMouseMode = mode;
    FSurface->SetCursor(mode == 0 ? crDefault : (mode == 1 ? crZoom : crCross));
    PropertiesChanged();
}

// ---- zooming -------------------------------------------------------------------------------

void TPCDrawBox::ZoomIn() {
    SetScale(Saturate(int64_t(FScale) + 10));
}

void TPCDrawBox::ZoomOut() {
    SetScale(Saturate(int64_t(FScale) - 10));
}

void TPCDrawBox::ZoomArea() {
    SetMouseMode(1);
}

void TPCDrawBox::ActualSize() {
    SetScale(100);
}

void TPCDrawBox::FitToWindow() {
    if (FWorkWidth <= 0 || FWorkHeight <= 0 || !(FBasePixelsPerMM > 0)) return;
    const QSize s = SurfaceSize();
    const double sx = std::nearbyint(s.width() / (FWorkWidth / 10.0 * FBasePixelsPerMM) * 100) - 1;
    const double sy = std::nearbyint(s.height() / (FWorkHeight / 10.0 * FBasePixelsPerMM) * 100) - 1;
    SetScale(Saturate(std::min(sx, sy)));
}

void TPCDrawBox::ZoomToRect(TRect rect) {
    if (rect.Top < rect.Bottom) std::swap(rect.Top, rect.Bottom);
    const double dx = std::abs(double(rect.Left) - rect.Right) / 10 * FBasePixelsPerMM;
    const double dy = std::abs(double(rect.Top) - rect.Bottom) / 10 * FBasePixelsPerMM;
    // A rectangle without width or height has no scale to fit it: refused.
    if (!(dx > 0) || !(dy > 0)) return;
    PaintEnabled = false;
    const QRect area = DrawingArea().Bounds();
    const double scaleX = std::nearbyint((area.width() - 35) / dx * 100);
    const double scaleY = std::nearbyint((area.height() - 35) / dy * 100);
    SetScale(Saturate(std::min(scaleX, scaleY)));
    const double p = PixelsPerMM();
    if (FHorzBarShown)
        FHorzBar->SetPosition(Saturate(
            p * (HorizontalZero() == vzRight ? (double(FWorkWidth) - rect.Left) / 10 : rect.Left / 10.0)));
    if (FVertBarShown)
        FVertBar->SetPosition(Saturate(
            p * (VerticalZero() == vzTop ? rect.Bottom / 10.0 : (double(FWorkHeight) - rect.Top) / 10)));
    PaintEnabled = true;
    SetScale(FScale);
}

// ---- snapping ------------------------------------------------------------------------------

int32_t TPCDrawBox::SnapTolerance() const {
    const double p = PixelsPerMM();
    if (!(p > 0)) return 0;
    return Saturate(SnapPixels / p * 10);
}

namespace {

// The nearest multiple i x step (i = 1 .. n) to v when closer than distance: the proposal
// and its distance change; of two at equal distance the first (smaller i) stays.
void NearestGridLine(int32_t v, int32_t step, int64_t n, int64_t& proposal, int64_t& distance) {
    if (step <= 0 || n < 1) return;
    const int64_t i0 = static_cast<int64_t>(std::floor(double(v) / step));
    for (int64_t i = std::max<int64_t>(1, i0 - 1); i <= std::min<int64_t>(n, i0 + 2); ++i) {
        const int64_t candidate = i * step;
        const int64_t d = std::abs(candidate - v);
        if (d < distance) {
            distance = d;
            proposal = candidate;
        }
    }
}

int64_t GridCount(int32_t size, int32_t step) {
    if (step <= 0) return 0;
    int64_t n = size / step;
    if (n * step == size) --n;
    return n;
}

} // namespace

void TPCDrawBox::SnapPoint(int32_t& x, int32_t& y) {
    const int64_t t = SnapTolerance();
    struct TProposal {
        int64_t X = 0, Y = 0, DX = 0, DY = 0;
    };
    TProposal grid{0, 0, t, t}, guide{0, 0, t, t}, figure{0, 0, t, t};
    if (FSnapToGrids) {
        NearestGridLine(x, FGridStep, GridCount(FWorkWidth, FGridStep), grid.X, grid.DX);
        NearestGridLine(y, FGridStep, GridCount(FWorkHeight, FGridStep), grid.Y, grid.DY);
    }
    if (FSnapToGuides) {
        for (const auto& g : FGuides) {
            if (g->IsHorizontal) {
                const int64_t d = std::abs(int64_t(g->Position) - y);
                if (d < guide.DY) {
                    guide.DY = d;
                    guide.Y = g->Position;
                }
            } else {
                const int64_t d = std::abs(int64_t(g->Position) - x);
                if (d < guide.DX) {
                    guide.DX = d;
                    guide.X = g->Position;
                }
            }
        }
    }
    if (FSnapToNearPoint) {
        int32_t fx = x, fy = y;
        if (NearestFigurePoint(fx, fy)) {
            const int64_t dy = std::abs(int64_t(fy) - y);
            if (dy < figure.DY) {
                figure.DY = dy;
                figure.Y = fy;
            }
            const int64_t dx = std::abs(int64_t(fx) - x);
            if (dx < figure.DX) {
                figure.DX = dx;
                figure.X = fx;
            }
        }
    }
    // Per axis: the grid's proposal, the guide's when strictly closer, the figure point's
    // when strictly closer than both; nothing closer than the tolerance leaves it alone.
    auto decide = [t](int64_t value, int64_t g, int64_t gd, int64_t u, int64_t ud, int64_t f, int64_t fd) {
        int64_t result = value;
        int64_t best = t;
        if (gd < t) {
            result = g;
            best = gd;
        }
        if (ud < best) {
            result = u;
            best = ud;
        }
        if (fd < std::min(gd, ud)) result = f;
        return result;
    };
    x = Saturate(decide(x, grid.X, grid.DX, guide.X, guide.DX, figure.X, figure.DX));
    y = Saturate(decide(y, grid.Y, grid.DY, guide.Y, guide.DY, figure.Y, figure.DY));
}

void TPCDrawBox::SnapMousePoint(int32_t& x, int32_t& y) {
    if (FMouseMode == 1) return;
    if (FMouseMode == 0 && DragSource() != FSurface.get()) return;
    SnapPoint(x, y);
}

// ---- painting ------------------------------------------------------------------------------

bool TPCDrawBox::SkipDeferredPaint() {
    if (FPaintHolds > 0) {
        FPaintHeldMissed = true;
        FPainted = false;
        return true;
    }
    if (!FPaintDeferred || FPaintForced) return false;
    FPainted = false;
    return true;
}

TPCDrawBox::TPaintHold::TPaintHold(TPCDrawBox& box) : FBox(box), FExceptions(std::uncaught_exceptions()) {
    ++FBox.FPaintHolds;
}

TPCDrawBox::TPaintHold::~TPaintHold() noexcept(false) {
    if (--FBox.FPaintHolds > 0 || !FBox.FPaintHeldMissed) return;
    FBox.FPaintHeldMissed = false;
    if (std::uncaught_exceptions() == FExceptions) FBox.PaintSurface(FBox.FSurface.get());
}

void TPCDrawBox::SetPaintDeferred(bool deferred) {
    // What was painted while deferred may be out of date: either way the picture is painted
    // again when it is next looked at.
    if (deferred != FPaintDeferred) FPainted = false;
    FPaintDeferred = deferred;
}

void TPCDrawBox::PaintSurface(QObject* sender) {
    if (SkipDeferredPaint()) return;
    if (FHorzBarShown) FPageOffsetX = Saturate(5 - int64_t(FHorzBar->Position()));
    if (FVertBarShown) FPageOffsetY = Saturate(5 - int64_t(FVertBar->Position()));
    const int64_t ox = HorizontalZero() == vzRight ? int64_t(FPageOffsetX) + FPagePixelWidth : FPageOffsetX;
    const int64_t oy = VerticalZero() == vzTop ? FPageOffsetY : int64_t(FPageOffsetY) + FPagePixelHeight;
    SetZeroPoint(SurfaceToPanel(QPoint(Saturate(ox), Saturate(oy))));
    FBitmap.ResetWorldTransform();
    FBitmap.SetClipRegion(nullptr);
    FBitmap.Reset(SurfaceSize(), SurroundColor);
    DrawPageAndGrid(FBitmap);
    FPainted = true;
    FPaintedSize = SurfaceSize();
    Invalidate(FSurface->Bounds());
}

void TPCDrawBox::DrawPageAndGrid(TCanvas& canvas) {
    const int w = canvas.Size().width();
    const int h = canvas.Size().height();
    const int64_t left = FPageOffsetX, top = FPageOffsetY;
    const int64_t right = left + FPagePixelWidth, bottom = top + FPagePixelHeight;

    canvas.SetPen(TCanvasPen{FBackGround == 0 ? clWhite : clBlack, 1, psSolid, pmCopy});
    canvas.SetBrush(TCanvasBrush{FBackGround, bsSolid});
    canvas.Rectangle(ClampPixel(left, w), ClampPixel(top, h), ClampPixel(right, w), ClampPixel(bottom, h));

    const double p = PixelsPerMM();
    if (FGrids) {
        const double pitch = RulerSystem() == rsWhitworth ? FGridStep * 1.984375 : double(FGridStep);
        const double pitchPixels = pitch / 10 * p;
        if (pitch > 0 && pitchPixels > 0) {
            canvas.SetPen(TCanvasPen{FGridColor, 1, psSolid, pmCopy});
            // Only the lines that can fall on the surface are visited.
            auto lines = [&](int32_t size, int64_t nearEdge, int64_t farEdge, bool fromFar, int limit,
                             auto draw) {
                int64_t n = static_cast<int64_t>(std::trunc(size / pitch));
                if (double(n) * pitch == double(size)) --n;
                if (n < 1) return;
                // distances d from the zero side that land in [-2, limit + 2]
                const int64_t zero = fromFar ? farEdge : nearEdge;
                const double dLo = fromFar ? double(zero - limit - 2) : double(-2 - zero);
                const double dHi = fromFar ? double(zero + 2) : double(limit + 2 - zero);
                const int64_t iLo =
                    std::max<int64_t>(1, static_cast<int64_t>(std::floor(dLo / pitchPixels)) - 1);
                const int64_t iHi =
                    std::min<int64_t>(n, static_cast<int64_t>(std::ceil(dHi / pitchPixels)) + 1);
                int64_t last = std::numeric_limits<int64_t>::min();
                for (int64_t i = iLo; i <= iHi; ++i) {
                    const int64_t d = static_cast<int64_t>(std::nearbyint(double(i) * pitch / 10 * p));
                    if (d == last) continue; // a grid finer than a pixel: each pixel once
                    last = d;
                    draw(fromFar ? zero - d : zero + d);
                }
            };
            lines(FWorkWidth, left, right, HorizontalZero() == vzRight, w, [&](int64_t x) {
                if (x < 0 || x >= w) return;
                canvas.Line(int(x), ClampPixel(top + 1, h), int(x), ClampPixel(bottom - 1, h));
            });
            lines(FWorkHeight, top, bottom, VerticalZero() == vzBottom, h, [&](int64_t y) {
                if (y < 0 || y >= h) return;
                canvas.Line(ClampPixel(left + 1, w), int(y), ClampPixel(right - 1, w), int(y));
            });
        }
    }

    if (FGuidesVisible) {
        canvas.SetPen(TCanvasPen{FGuideColor ^ FBackGround, 1, psSolid, pmXor});
        for (const auto& g : FGuides) {
            int32_t gx = g->Position, gy = g->Position;
            DrawingToScreen(gx, gy);
            if (g->IsHorizontal) {
                if (gy >= 0 && gy < h) canvas.Line(0, gy, w, gy);
            } else if (gx >= 0 && gx < w) {
                canvas.Line(gx, 0, gx, h);
            }
        }
        canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    }
}

void TPCDrawBox::CopyBitmapToSurface() {
    FOverlay.Reset(SurfaceSize(), clBlack);
    // The XOR images went with the old picture.
    if (!IsSentinel(FTracePosition.x())) FTracePosition = {TraceWiped, TraceWiped};
    FGuideDragPosition = {NoPosition, NoPosition};
    Invalidate(FSurface->Bounds());
}

QImage TPCDrawBox::ComposedSurface() const {
    QImage result = Bitmap().convertToFormat(QImage::Format_RGB32);
    if (OverlayEmpty()) return result;
    const QImage& overlay = Overlay();
    const int w = std::min(result.width(), overlay.width());
    const int h = std::min(result.height(), overlay.height());
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x)
            dst[x] ^= src[x] & 0x00FFFFFF;
    }
    return result;
}

void TPCDrawBox::PaintIfNeeded() {
    if (FPaintDeferred) {
        const QScopedValueRollback<bool> forced(FPaintForced, true);
        PaintSurface(FSurface.get());
        return;
    }
    if (!FPainted || FPaintedSize != SurfaceSize()) PaintSurface(FSurface.get());
}

// ---- guide trace and guide lines -----------------------------------------------------------

void TPCDrawBox::DrawTraceLines(int32_t x, int32_t y) {
    if (FGuideTrace == gtNone) return;
    const int w = SurfaceSize().width();
    const int h = SurfaceSize().height();
    TCanvas& c = FOverlay;
    c.SetPen(TCanvasPen{TraceColor, 1, psDot, pmXor});
    c.SetBrush(TCanvasBrush{clWhite, bsClear});
    if (FGuideTrace == gtNinty) {
        c.Line(0, y, w, y);
        c.Line(x, 0, x, h);
        return;
    }
    const double a = FGuideTrace == gtThirty      ? std::numbers::pi / 6
                     : FGuideTrace == gtFortyFive ? std::numbers::pi / 4
                                                  : std::numbers::pi / 3;
    const double t = std::tan(a);
    const int64_t left = Saturate(t * x);
    const int64_t right = Saturate(t * (double(w) - x));
    c.Line(0, Saturate(y - left), w, Saturate(y + right));
    c.Line(0, Saturate(y + left), w, Saturate(y - right));
}

void TPCDrawBox::DrawGuideTrace(int32_t x, int32_t y) {
    try {
        // Sentinel positions stand for "nothing on the surface": nothing is drawn there.
        if (!IsSentinel(FTracePosition.x())) DrawTraceLines(FTracePosition.x(), FTracePosition.y());
        if (!IsSentinel(x)) DrawTraceLines(x, y);
        FTracePosition = QPoint(x, y);
    } catch (...) {
        // The trace keeps its old position.
    }
}

void TPCDrawBox::DrawGuideDragLine(bool horizontal, int32_t position) {
    if (IsSentinel(position)) return;
    const int w = SurfaceSize().width();
    const int h = SurfaceSize().height();
    FOverlay.SetPen(TCanvasPen{FBackGround ^ FGuideColor, 1, psSolid, pmXor});
    if (horizontal)
        FOverlay.Line(0, position, w, position);
    else
        FOverlay.Line(position, 0, position, h);
    FOverlay.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
}

// ---- surface events ------------------------------------------------------------------------

void TPCDrawBox::HandleMouseDown(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                 int y) {
    FPushShift = shift;
    int32_t px = x, py = y;
    ScreenToDrawing(px, py);
    if (button == Qt::LeftButton) {
        for (auto it = FGuides.begin(); it != FGuides.end(); ++it) {
            const TGuideLine& g = **it;
            if ((g.IsHorizontal && g.Position == py) || (!g.IsHorizontal && g.Position == px)) {
                // The guide is picked up: a drag of its ruler starts from its place on the
                // screen, and the guide is gone unless the drag is dropped on the surface.
                int32_t gx = g.Position, gy = g.Position;
                DrawingToScreen(gx, gy);
                if (g.IsHorizontal)
                    FGuideDragPosition.setY(gy);
                else
                    FGuideDragPosition.setX(gx);
                TRulerPanel& ruler = g.IsHorizontal ? TopRuler() : LeftRuler();
                FGuides.erase(it);
                ruler.BeginDrag(true);
                return;
            }
        }
    }
    SnapMousePoint(px, py);
    if (OnSurfacePush) OnSurfacePush(this, button, shift, px, py);
    SurfacePush(this, button, shift, px, py);
}

void TPCDrawBox::HandleMouseMove(QObject*, Qt::KeyboardModifiers shift, int x, int y) {
    if (FTracePosition.x() == TraceWiped)
        FTracePosition = {TraceNone, TraceNone};
    else
        DrawGuideTrace(x, y);
    int32_t px = x, py = y;
    ScreenToDrawing(px, py);
    SnapMousePoint(px, py);
    if (OnSurfaceTrace) OnSurfaceTrace(this, shift, px, py);
    SurfaceTrace(this, shift, px, py);
}

void TPCDrawBox::HandleMouseUp(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    int32_t px = x, py = y;
    ScreenToDrawing(px, py);
    SnapMousePoint(px, py);
    if (OnSurfacePull) OnSurfacePull(this, button, shift, px, py);
    SurfacePull(this, button, shift, px, py);
}

void TPCDrawBox::HandleClick(QObject*) {
    if (OnSurfaceClick) OnSurfaceClick(this);
    SurfaceClick(this);
}

void TPCDrawBox::HandleDblClick(QObject*) {
    if (OnSurfaceDblClick) OnSurfaceDblClick(this);
    SurfaceDblClick(this);
}

void TPCDrawBox::HandleMouseLeave(QObject*) {
    ShowRulerMarker(QPoint(NoPosition, NoPosition));
    DrawGuideTrace(TraceNone, TraceNone);
    if (OnSurfaceLeave) OnSurfaceLeave(this);
    SurfaceLeave(this);
}

void TPCDrawBox::HandleDragOver(QObject* sender, QObject* source, int x, int y, TDragState state,
                                bool& accept) {
    if (auto* ruler = dynamic_cast<TRulerPanel*>(source)) {
        accept = true;
        const bool horizontal = ruler == &TopRuler();
        const int32_t old = horizontal ? FGuideDragPosition.y() : FGuideDragPosition.x();
        DrawGuideDragLine(horizontal, old);
        // Leaving the surface takes the line away; otherwise it follows the mouse.
        const int32_t now = state == TDragState::Leave ? NoPosition : (horizontal ? y : x);
        DrawGuideDragLine(horizontal, now);
        if (horizontal)
            FGuideDragPosition.setY(now);
        else
            FGuideDragPosition.setX(now);
    }
    HandleMouseMove(sender, Qt::NoModifier, x, y);
    int32_t px = x, py = y;
    ScreenToDrawing(px, py);
    SnapMousePoint(px, py);
    if (OnSurfaceDragOver) OnSurfaceDragOver(this, source, px, py, state, accept);
    SurfaceDragOver(this, source, px, py, state, accept);
}

void TPCDrawBox::HandleDragDrop(QObject*, QObject* source, int x, int y) {
    if (auto* ruler = dynamic_cast<TRulerPanel*>(source)) {
        const bool horizontal = ruler == &TopRuler();
        int32_t gx = x, gy = y;
        ScreenToDrawing(gx, gy);
        DrawGuideDragLine(horizontal, horizontal ? FGuideDragPosition.y() : FGuideDragPosition.x());
        if (horizontal)
            FGuideDragPosition.setY(NoPosition);
        else
            FGuideDragPosition.setX(NoPosition);
        FGuides.push_back(std::make_unique<TGuideLine>(horizontal, horizontal ? gy : gx));
        // The new guide is painted at once.
        RepaintFromSetter();
    }
    int32_t px = x, py = y;
    ScreenToDrawing(px, py);
    SnapMousePoint(px, py);
    if (OnSurfaceDragDrop) OnSurfaceDragDrop(this, source, px, py);
    SurfaceDragDrop(this, source, px, py);
}

void TPCDrawBox::HandleStartDrag(QObject*, QObject*& dragObject) {
    if (OnSurfaceDragStart) OnSurfaceDragStart(this, dragObject);
    SurfaceDragStart(this, dragObject);
}

void TPCDrawBox::HandleEndDrag(QObject*, QObject* target, int x, int y) {
    int32_t px = x, py = y;
    ScreenToDrawing(px, py);
    SnapMousePoint(px, py);
    if (OnSurfaceDragEnd) OnSurfaceDragEnd(this, target, px, py);
    SurfaceDragEnd(this, target, px, py);
}
