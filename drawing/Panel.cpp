/*
 * Keeps the layout, painting and input of a drawing view apart from the widget that shows it: a
 * host passes size, mouse and key events in and is told what to redraw. The panel divides its
 * client area among two rulers, the drawing area and a bar of zoom buttons, and sends mouse input
 * to the control under the point or the one holding the capture. Rulers paint lazily into buffered
 * canvases: Repaint marks the image stale and the next Image call paints it. A canvas likewise
 * puts off a Reset until something draws or reads. Layout, cursor and scroll bar changes reach the
 * host through its callbacks, and the panel runs without one.
 */
#include "Panel.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647. Callers do their sums in 64 bits
// first and narrow the result here.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// round() of the rulers: nearest, ties to even, kept inside the int range.
int64_t RoundEven(double value) {
    // NaN and infinities give 0, because converting them to an integer is undefined; they can come
    // from divisions by a tiny or zero step.
    if (!std::isfinite(value)) return 0;
    // The limit lies just under 2 to the 53rd, so a double still holds whole numbers exactly there
    // and the cast cannot overflow. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    value = std::clamp(value, -9.0e15, 9.0e15);
    return static_cast<int64_t>(std::nearbyint(value));
}

#ifdef __linux__
// What munmap needs to give the pages back. It lives on the heap because it has to last as long as
// the pixels, which may outlive the function that mapped them.
struct TMappedPixels {
    void* Data;
    size_t Bytes;
};

// Cleanup function handed to QImage, which calls it when the last image sharing the buffer goes.
// It frees the pages and then the record itself, so it must run exactly once for a mapping.
void UnmapPixels(void* info) {
    const auto* mapped = static_cast<TMappedPixels*>(info);
    munmap(mapped->Data, mapped->Bytes);
    delete mapped;
}
#endif

// A view's image takes some megabytes and is made again whenever the view changes size. The
// heap keeps what is freed in its large pages for itself, so an image of a size left behind
// would stay in the process for good: a large image takes its pixels from pages of its own,
// which go back to the system with it.
std::unique_ptr<QImage> MakeViewImage(QSize size) {
#ifdef __linux__
    // In bytes, at four bytes a pixel: 300 by 200 takes 240000 and stays on the heap, 400 by 200
    // takes 320000 and gets pages of its own.
    constexpr qsizetype OwnPagesFrom = 256 * 1024;
    constexpr qsizetype Largest = qsizetype(1) << 30;
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    // Dividing the limit by the height, rather than multiplying width by height, keeps the test
    // itself from overflowing. The height is tested first, which also rules out a division by
    // zero.
    if (size.height() > 0 && bytesPerLine > 0 && bytesPerLine <= Largest / size.height()) {
        const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
        if (bytes >= size_t(OwnPagesFrom)) {
            void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (data != MAP_FAILED) {
                // From here the record owns the mapping. Either the image takes both over, or they
                // are released by hand below.
                auto* mapped = new TMappedPixels{data, bytes};
                auto image =
                    std::make_unique<QImage>(static_cast<uchar*>(data), size.width(), size.height(),
                                             bytesPerLine, QImage::Format_RGB32, &UnmapPixels, mapped);
                if (!image->isNull()) return image;
                UnmapPixels(mapped); // (a null image does not call its cleanup)
            }
        }
    }
#endif
    // Reached for small or oversized images, after a failed mapping, and on other systems. Unlike
    // fresh anonymous pages these pixels start undefined, so the caller has to fill them.
    return std::make_unique<QImage>(size, QImage::Format_RGB32);
}

} // namespace

// ---- TBufferCanvas -------------------------------------------------------------------------

TBufferCanvas::TBufferCanvas(TColor fill) : FFill(fill) {
    // Making the one-pixel image at once guarantees that FInner exists from here on. The transform
    // and clip methods use it directly, without calling Ready first.
    Reset(QSize(1, 1), fill);
    Ready();
}

TBufferCanvas::~TBufferCanvas() {
    // The painter has to end before the image it draws on is destroyed, whatever order the members
    // are declared in.
    FInner.reset();
}

// Only notes the wanted size and colour; the image is made or wiped in Ready. Several resets in a
// row therefore cost one image, and a canvas nobody reads costs none.
void TBufferCanvas::Reset(QSize size, TColor fill) {
    FFill = fill;
    FDrawn = false;
    // At least one pixel each way, since an image without area could not take a painter. A valid
    // FPendingSize is also the sign that a reset is waiting.
    FPendingSize = QSize(std::max(1, size.width()), std::max(1, size.height()));
}

// Carries out a waiting Reset and is cheap when there is none. Whatever draws on the image or
// reads it goes through here first, including const readers.
const TBufferCanvas& TBufferCanvas::Ready() const {
    if (!FPendingSize.isValid()) return *this;
    const QSize wanted = FPendingSize;
    FPendingSize = QSize();
    // Until now the old painter kept the transform and clip set meanwhile.
    const QTransform transform = FInner ? FInner->WorldTransform() : QTransform();
    FInner.reset(); // the painter ends before the image changes
    // An image of the right size is used again and merely filled, so repainting an unchanged view
    // allocates no pixels.
    if (!FImage || FImage->size() != wanted) {
        FImage.reset(); // the old pixels go before the new are taken
        FImage = MakeViewImage(wanted);
    }
    FImage->fill(ColorToQColor(FFill));
    FInner = std::make_unique<TQtCanvas>(*FImage);
    FInner->SetWorldTransform(transform);
    // A new painter starts unclipped, so the clip is given to it again from the copy kept in
    // SetClipRegion.
    if (FClipped) FInner->SetClipRegion(&FClip);
    return *this;
}

TColor TBufferCanvas::Pixel(int x, int y) const {
    Ready();
    // A point outside the image reads as 0, which cannot be told from a black pixel.
    if (!FImage->valid(x, y)) return 0;
    return QColorToColor(QColor::fromRgb(FImage->pixel(x, y)));
}

// Brings the painter up to date before it is used: a waiting reset is carried out, then the pen,
// brush, font and fill mode held by this canvas are copied over. Setting them on the canvas thus
// takes effect at the next call.
TQtCanvas& TBufferCanvas::Inner() {
    Ready();
    FInner->SetPen(Pen());
    FInner->SetBrush(Brush());
    FInner->SetFont(Font());
    FInner->SetFillMode(FillMode());
    return *FInner;
}

// Called after an operation that changes pixels. Measuring text and building a path leave the
// image as it was and do not come here; stroking or filling the path does.
void TBufferCanvas::Drawn() {
    FDrawn = true;
    if (OnDraw) OnDraw();
}

void TBufferCanvas::Line(int x1, int y1, int x2, int y2) {
    Inner().Line(x1, y1, x2, y2);
    Drawn();
}
void TBufferCanvas::Polyline(const QPolygon& points) {
    Inner().Polyline(points);
    Drawn();
}
void TBufferCanvas::Polygon(const QPolygon& points) {
    Inner().Polygon(points);
    Drawn();
}
void TBufferCanvas::Rectangle(int left, int top, int right, int bottom) {
    Inner().Rectangle(left, top, right, bottom);
    Drawn();
}
void TBufferCanvas::Ellipse(int left, int top, int right, int bottom) {
    Inner().Ellipse(left, top, right, bottom);
    Drawn();
}
void TBufferCanvas::PolyBezier(const QPolygon& points) {
    Inner().PolyBezier(points);
    Drawn();
}
void TBufferCanvas::FillRect(int left, int top, int right, int bottom) {
    Inner().FillRect(left, top, right, bottom);
    Drawn();
}
void TBufferCanvas::TextOut(int x, int y, const QString& text) {
    Inner().TextOut(x, y, text);
    Drawn();
}
QSize TBufferCanvas::TextExtent(const QString& text) {
    return Inner().TextExtent(text);
}
int TBufferCanvas::AverageCharWidth() {
    return Inner().AverageCharWidth();
}
void TBufferCanvas::DrawImage(int left, int top, int right, int bottom, const QImage& image,
                              const TColor* transparentColor) {
    Inner().DrawImage(left, top, right, bottom, image, transparentColor);
    Drawn();
}
void TBufferCanvas::BeginPath() {
    Inner().BeginPath();
}
void TBufferCanvas::EndPath() {
    Inner().EndPath();
}
void TBufferCanvas::AbortPath() {
    Inner().AbortPath();
}
bool TBufferCanvas::InPath() const {
    // Goes through Ready rather than Inner, because a const query has no need to pass on the pen
    // and brush.
    return Ready().FInner->InPath();
}
void TBufferCanvas::StrokePath() {
    Inner().StrokePath();
    Drawn();
}
void TBufferCanvas::FillPath() {
    Inner().FillPath();
    Drawn();
}
void TBufferCanvas::StrokeAndFillPath() {
    Inner().StrokeAndFillPath();
    Drawn();
}
TRegion TBufferCanvas::PathToRegion() {
    return Inner().PathToRegion();
}
void TBufferCanvas::SetClipRegion(const TRegion* region) {
    // The region is copied so that Ready can hand it to a later painter. The present painter gets
    // it too, even if a reset is waiting to replace it.
    FClipped = region != nullptr;
    FClip = region ? *region : TRegion();
    FInner->SetClipRegion(region);
}
void TBufferCanvas::SetWorldTransform(const QTransform& transform) {
    // Set on the present painter even while a reset is waiting; Ready reads it from there and
    // carries it over to the new one.
    FInner->SetWorldTransform(transform);
}
void TBufferCanvas::ResetWorldTransform() {
    FInner->ResetWorldTransform();
}
QTransform TBufferCanvas::WorldTransform() const {
    return FInner->WorldTransform();
}
QSize TBufferCanvas::Size() const {
    // Answers with the size asked for while a reset is waiting, without making the image just to
    // measure it.
    return FPendingSize.isValid() ? FPendingSize : FImage->size();
}
int TBufferCanvas::PixelsPerInch() const {
    return Ready().FInner->PixelsPerInch();
}

// ---- TViewControl --------------------------------------------------------------------------

TViewControl::TViewControl(TPCPanel& owner) : FOwner(owner) {}

QPoint TViewControl::Offset(QPoint p, int dx, int dy) {
    // The sums are taken in 64 bits and held at the int limits, so a point near a limit stops
    // there instead of jumping to the other side.
    return QPoint(ClampToInt32(int64_t(p.x()) + dx), ClampToInt32(int64_t(p.y()) + dy));
}

void TViewControl::SetCursor(TCursor cursor) {
    if (FCursor == cursor) return;
    FCursor = cursor;
    FOwner.CursorChanged(*this);
}

void TViewControl::BeginDrag(bool immediate, int threshold) {
    FOwner.StartDrag(*this, immediate, threshold);
}

bool TViewControl::Dragging() const {
    return FOwner.DragSource() == this;
}

// Stores the new place before telling anyone, so the handlers read the new bounds. BoundsChanged
// runs for a change of size alone; moving, showing or hiding reaches just the owner.
void TViewControl::Place(QRect bounds, bool shown) {
    const bool resized = bounds.size() != FBounds.size();
    const bool changed = resized || bounds != FBounds || shown != FShown;
    FBounds = bounds;
    FShown = shown;
    if (resized) BoundsChanged();
    if (changed) FOwner.Placed(*this);
}

void TViewControl::BoundsChanged() {
    if (OnResize) OnResize(this);
}

// ---- TCanvasPanel --------------------------------------------------------------------------

TCanvasPanel::TCanvasPanel(TPCPanel& owner) : TViewControl(owner) {
    // Drawing done outside a paint pass, such as the ruler marker, has to reach the screen by
    // itself. During PaintNow this is held back: the host may be reading the image at that moment,
    // and asking for another redraw would start the round again.
    FCanvas.OnDraw = [this] {
        if (!FPainting) Owner().Invalidate(Bounds());
    };
}

void TCanvasPanel::Repaint() {
    FStale = true; // a hidden panel paints when it is shown and read again
    if (!Shown() || Bounds().isEmpty()) return;
    ++FRepaintCount;
    Owner().Invalidate(Bounds());
}

// The one place where a stale panel is painted. Several Repaint calls between two reads therefore
// lead to one run of OnPaint.
const QImage& TCanvasPanel::Image() {
    if (FStale) PaintNow();
    return FCanvas.Image();
}

void TCanvasPanel::PaintNow() {
    // Cleared before OnPaint runs, so a Repaint made by the handler survives and leads to another
    // painting at the next read.
    FStale = false;
    FPainting = true;
    // Transform and clip are dropped before the reset, because Ready would otherwise carry the old
    // ones over to the new painter and the handler would start with them.
    FCanvas.ResetWorldTransform();
    FCanvas.SetClipRegion(nullptr);
    FCanvas.Reset(Bounds().size(), Color);
    try {
        if (OnPaint) OnPaint(this);
    } catch (...) {
        // Left set, the flag would keep later drawing from invalidating the panel.
        FPainting = false;
        throw;
    }
    FPainting = false;
}

void TCanvasPanel::BoundsChanged() {
    TViewControl::BoundsChanged();
    Repaint();
}

// ---- TPCScrollBar --------------------------------------------------------------------------

TPCScrollBar::TPCScrollBar(TPCPanel& owner)
    : TViewControl(owner), FSize(ScrollBarDefaultLength, ScrollStripThickness) {}

void TPCScrollBar::SetKind(TScrollBarKind kind) {
    if (kind == FKind) return;
    FKind = kind;
    // Width and height change places, so a bar keeps its length and thickness when it is turned.
    FSize = FSize.transposed();
    Notify();
}

void TPCScrollBar::SetSmallChange(int32_t value) {
    // A step below 1 would let the bar's arrows do nothing or run backwards.
    FSmallChange = std::max<int32_t>(1, value);
    Notify();
}

void TPCScrollBar::SetLargeChange(int32_t value) {
    FLargeChange = std::max<int32_t>(1, value);
    Notify();
}

// Holds a position within the range. With a page, the last position is the one where the page
// still ends at max: for 0 to 99 and a page of 10 that is 90. Pages of 0 and 1 both allow max
// itself.
int32_t TPCScrollBar::Clamp(int32_t position, int32_t min, uint32_t pageSize, int32_t max) const {
    int64_t pos = position;
    if (pos < min) pos = min;
    if (pageSize > 1) {
        const int64_t last = int64_t(max) - pageSize + 1;
        if (pos > last) pos = last;
    } else if (pos > max) {
        pos = max;
    }
    return ClampToInt32(pos);
}

void TPCScrollBar::SetParams(int32_t position, int32_t min, uint32_t pageSize, int32_t max) {
    // Thrown before anything is stored, so a refused call leaves the bar as it was. A range with
    // max equal to min is accepted and has one position.
    if (max < min) throw EInvalidOperation();
    const int64_t range = int64_t(max) - min + 1;
    // A page larger than the range shrinks to it: for 0 to 9 a page of 25 becomes 10, leaving 0 as
    // the only position. This also keeps the last position in Clamp from falling below min.
    if (int64_t(pageSize) > range) pageSize = static_cast<uint32_t>(std::min<int64_t>(range, UINT32_MAX));
    position = Clamp(position, min, pageSize, max);
    FMin = min;
    FMax = max;
    FPageSize = pageSize;
    const bool moved = position != FPosition;
    FPosition = position;
    // The host hears of every accepted call, since the range or page may have changed; OnChange
    // follows only when the position differs. All fields are stored by then, so handlers see a
    // consistent bar.
    Notify();
    if (moved && OnChange) OnChange(this);
}

void TPCScrollBar::Scroll(TScrollCode code, int32_t trackPosition) {
    // Kept in 64 bits because a step from a position near the int limit may pass it; the sum is
    // narrowed and clamped below.
    int64_t pos = FPosition;
    switch (code) {
    case scLineUp:
        pos -= FSmallChange;
        break;
    case scLineDown:
        pos += FSmallChange;
        break;
    case scPageUp:
        pos -= FLargeChange;
        break;
    case scPageDown:
        pos += FLargeChange;
        break;
    case scTrack:
        pos = trackPosition;
        break;
    case scTop:
        pos = FMin;
        break;
    case scBottom:
        pos = FMax;
        break;
    default:
        break;
    }
    int32_t scrollPos = Clamp(ClampToInt32(pos), FMin, FPageSize, FMax);
    if (OnScroll) OnScroll(this, code, scrollPos);
    // The limits are read after OnScroll has returned, so a handler that changed the range has its
    // new limits applied to the position.
    SetParams(scrollPos, FMin, FPageSize, FMax);
}

void TPCScrollBar::Notify() {
    if (Owner().Host()) Owner().Host()->ScrollBarChanged(*this);
}

// ---- TPCPanel ------------------------------------------------------------------------------

TPCPanel::TPCPanel(QObject* parent)
    : QObject(parent), FClientSize(800 + RulerThickness, 600 + RulerThickness + ButtonBarHeight),
      FTopRuler(std::make_unique<TRulerPanel>(*this)), FLeftRuler(std::make_unique<TRulerPanel>(*this)),
      FDrawingArea(std::make_unique<TViewControl>(*this)) {
    // A press on a ruler starts a drag at once, because DragMode is automatic. Both rulers also
    // share one handler that lets ruler drags pass over them.
    for (TRulerPanel* ruler : {FTopRuler.get(), FLeftRuler.get()}) {
        ruler->DragMode = dmAutomatic;
        ruler->OnDragOver = [this](QObject* sender, QObject* source, int x, int y, TDragState state,
                                   bool& accept) { RulerDragOver(sender, source, x, y, state, accept); };
    }
    FTopRuler->DragCursor = crVSplit;
    FLeftRuler->DragCursor = crHSplit;
    // Each ruler paints its own strip and then the marker, which a repaint would wipe.
    FTopRuler->OnPaint = [this](QObject*) {
        DrawHorizontalRuler(FTopRuler->Canvas(), FTopRuler->Bounds().width(), FTopRuler->Bounds().height());
        if (FRulerVisible) DrawMarkerOn(*FTopRuler, FRulerMarker);
    };
    FLeftRuler->OnPaint = [this](QObject*) {
        DrawVerticalRuler(FLeftRuler->Canvas(), FLeftRuler->Bounds().width(), FLeftRuler->Bounds().height());
        if (FRulerVisible) DrawMarkerOn(*FLeftRuler, FRulerMarker);
    };
    static const char* const hints[5] = {"ZoomIn", "ZoomOut", "ZoomArea", "ActualSize", "FitToWindow"};
    for (int i = 0; i < 5; ++i) {
        // Tags start at 1 because FPressedButton uses 0 for no button; the index of a button is
        // its tag less one.
        FZoomButtons[i].Tag = i + 1;
        FZoomButtons[i].Hint = QString::fromLatin1(hints[i]);
    }
    // The controls need their bounds before PanelResize, which sets the zero point if it has no
    // position yet and otherwise repaints the rulers.
    Realign();
    PanelResize();
}

TPCPanel::~TPCPanel() {
    if (FHost) {
        TPCViewHost* host = FHost;
        // Cleared before the call, so whatever the host does in Detached finds a panel without a
        // host and sends nothing back to it.
        FHost = nullptr;
        host->Detached();
    }
}

// Changes the host, or detaches it when given null. Hover, capture and a pressed button belong to
// the old host's mouse and are forgotten. The new host is in place before the old one is told, and
// is then asked to lay out and redraw.
void TPCPanel::AttachHost(TPCViewHost* host) {
    if (host == FHost) return;
    TPCViewHost* old = FHost;
    FHost = host;
    FHover = nullptr;
    FCaptured = nullptr;
    FPressedButton = 0;
    if (old) old->Detached();
    if (FHost) {
        FHost->LayoutChanged();
        FHost->InvalidatePanel(QRect());
    }
}

void TPCPanel::Invalidate(const QRect& rect) {
    if (FHost) FHost->InvalidatePanel(rect);
}

void TPCPanel::SetClientSize(QSize size) {
    // Negative sizes are raised to 0, so Realign can count on a client area that is not negative.
    size = size.expandedTo(QSize(0, 0));
    if (size == FClientSize) return;
    FClientSize = size;
    Realign();
    PanelResize();
}

// Divides the client area: the top ruler across the full width, the button bar at the bottom, the
// left ruler between them and the drawing area in what remains. Hidden parts get no space.
void TPCPanel::Realign() {
    const int w = FClientSize.width();
    const int h = FClientSize.height();
    // In a panel lower than the ruler the strip shrinks to fit. With top held to the height and
    // bottom to at least top, the heights below cannot turn negative.
    const int top = FRulerVisible ? std::min(RulerThickness, h) : 0;
    const int bottom = FPanelVisible ? std::max(top, h - ButtonBarHeight) : h;
    const int left = FRulerVisible ? std::min(RulerThickness, w) : 0;
    FButtonBarBounds = FPanelVisible ? QRect(0, bottom, w, h - bottom) : QRect();
    for (int i = 0; i < 5; ++i) {
        // Right-aligned, the first button outermost, inside the bar's one-pixel bevel.
        const int x = w - 1 - (i + 1) * ZoomButtonWidth;
        FZoomButtons[i].Bounds =
            FPanelVisible ? QRect(x, bottom + 1, ZoomButtonWidth, std::max(0, h - bottom - 2)) : QRect();
    }
    const QRect area(left, top, std::max(0, w - left), std::max(0, bottom - top));
    // Done before the controls are placed, because Place calls resize handlers that may already
    // rely on the new layout.
    LayoutDrawingArea(area);
    FTopRuler->Place(QRect(0, 0, w, top), FRulerVisible);
    FLeftRuler->Place(QRect(0, top, left, bottom - top), FRulerVisible);
    FDrawingArea->Place(area, true);
    // Place has told the host of single changes already; this last call covers the button bar,
    // whose bounds change without a Place.
    if (FHost) FHost->LayoutChanged();
    Invalidate();
}

void TPCPanel::Placed(TViewControl& control) {
    if (FHost) FHost->LayoutChanged();
}

void TPCPanel::PanelResize() {
    // The first layout puts the origin at the corner. Later resizes keep the origin and merely
    // repaint, since SetZeroPoint does nothing for an unchanged point.
    if (FZeroPoint.x() == NoPosition) {
        SetZeroPoint(QPoint(0, 0));
    } else {
        FTopRuler->Repaint();
        FLeftRuler->Repaint();
    }
}

std::vector<TViewControl*> TPCPanel::Controls() const {
    return {FTopRuler.get(), FLeftRuler.get(), FDrawingArea.get()};
}

TViewControl* TPCPanel::ControlAt(QPoint point) const {
    // Tried in the order of Controls, rulers before the drawing area. The zoom buttons are not
    // controls; InputMouseDown tests them beforehand. A point on the rest of the bar finds
    // nothing.
    for (TViewControl* control : Controls())
        if (control->Shown() && control->Bounds().contains(point)) return control;
    return nullptr;
}

QObject* TPCPanel::DragSource() const {
    return FDragSource;
}

// ---- properties ----

void TPCPanel::SetRulerSystem(TRulerSystem value) {
    FRulerSystem = value;
    FTopRuler->Repaint();
    FLeftRuler->Repaint();
}

void TPCPanel::SetRulerVisible(bool value) {
    FRulerVisible = value;
    Realign();
    PropertiesChanged();
}

void TPCPanel::SetPanelVisible(bool value) {
    FPanelVisible = value;
    Realign();
    PropertiesChanged();
}

void TPCPanel::SetVerticalZero(TVertZero value) {
    FVerticalZero = value;
    FLeftRuler->Repaint();
    ZeroChanged();
}

void TPCPanel::SetHorizontalZero(THorzZero value) {
    FHorizontalZero = value;
    FTopRuler->Repaint();
    ZeroChanged();
}

void TPCPanel::SetPixelsPerMM(double value) {
    FPixelsPerMM = value;
    FTopRuler->Repaint();
    FLeftRuler->Repaint();
}

void TPCPanel::SetRulerMode(uint8_t mode) {
    // The tick tables have six rows, 0 to 5, so higher modes count as 5.
    FRulerMode = std::min<uint8_t>(mode, 5);
    FTopRuler->Repaint();
    FLeftRuler->Repaint();
}

void TPCPanel::SetZeroPoint(QPoint point) {
    // The axes are compared separately, so moving the origin along one axis repaints just the
    // ruler that measures it.
    if (point.x() != FZeroPoint.x()) {
        FZeroPoint.setX(point.x());
        FTopRuler->Repaint();
    }
    if (point.y() != FZeroPoint.y()) {
        FZeroPoint.setY(point.y());
        FLeftRuler->Repaint();
    }
}

void TPCPanel::DrawMarkerOn(TRulerPanel& ruler, QPoint point) {
    if (!ruler.Shown() || ruler.Bounds().isEmpty()) return;
    TCanvas& canvas = ruler.Canvas();
    // With an exclusive-or pen, drawing the same line a second time brings back the pixels beneath
    // it. That is how the marker is removed without repainting the ruler.
    canvas.SetPen(TCanvasPen{0xC0C03F, 1, psDot, pmXor});
    const QPoint p = ruler.ToClient(point);
    if (&ruler == FTopRuler.get())
        canvas.Line(p.x(), 0, p.x(), ruler.Bounds().height());
    else
        canvas.Line(0, p.y(), ruler.Bounds().width(), p.y());
    // Puts a plain copying pen back, so later drawing on this canvas does not go on inverting.
    canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
}

void TPCPanel::DrawMarker(QPoint point) {
    // A stale ruler draws the marker where it then stands when it is painted.
    for (TRulerPanel* ruler : {FTopRuler.get(), FLeftRuler.get()})
        if (!ruler->Stale()) DrawMarkerOn(*ruler, point);
}

void TPCPanel::ShowRulerMarker(QPoint point) {
    // With the rulers hidden there is no line to wipe. The point is kept, and the rulers draw the
    // marker there when they are next painted.
    if (!FRulerVisible) {
        FRulerMarker = point;
        return;
    }
    // Wipes the old marker by drawing it again, so it must come before FRulerMarker changes. It
    // relies on a painted ruler holding the marker at exactly that point, which the OnPaint
    // handlers see to.
    DrawMarker(FRulerMarker);
    FRulerMarker = point;
    DrawMarker(FRulerMarker);
}

// ---- rulers ----

double TPCPanel::RulerStep(uint8_t mode, TRulerSystem system, double p) {
    if (system == rsWhitworth) {
        // A sixteenth of an inch in pixels, p being pixels a millimetre. At p = 3.78 that is about
        // 6, so mode 2 puts its ticks 6 pixels apart and mode 1 about 3.
        const double u = p * 2.54 * 10 / 16;
        switch (mode) {
        case 0:
            return u / 8;
        case 1:
            return u / 2;
        case 2:
            return u;
        case 3:
            return p * 2.54 * 10 / 2;
        case 4:
            return p * 25.4;
        default:
            return 10 * p * 25.4;
        }
    }
    // The distance between ticks in pixels: a tenth of a millimetre in mode 0, then a half, one,
    // five, ten and a hundred millimetres.
    switch (mode) {
    case 0:
        return p / 10;
    case 1:
        return p / 2;
    case 2:
        return p;
    case 3:
        return 5 * p;
    case 4:
        return 10 * p;
    default:
        return 100 * p;
    }
}

namespace {

// How the ticks of one mode are marked, counted in steps from the origin. A tick that is a
// multiple of neither M nor L is 5 pixels long and has no label.
struct TRulerTicks {
    int M;         // 10-pixel ticks every M
    int L;         // 20-pixel ticks every L
    bool LongOnly; // only the 20-pixel ticks carry labels
    int Q;         // label multiplier
    const char* Unit;
};

TRulerTicks TicksOf(uint8_t mode, TRulerSystem system) {
    // These rows belong to the steps of RulerStep and have to change with them: the step times the
    // label interval must come to Q units. In metric mode 1, 20 steps of half a millimetre make 1
    // cm; in mode 4, 10 steps of 1 cm make the 10 that Q stands for.
    static const TRulerTicks metric[6] = {{10, 100, false, 1, "mm"},  {2, 20, true, 1, "cm"},
                                          {5, 10, true, 1, "cm"},     {2, 20, false, 1, "cm"},
                                          {10, 100, false, 10, "cm"}, {1, 10, false, 10, "cm"}};
    static const TRulerTicks inch[6] = {{8, 128, false, 1, "inch/16"}, {2, 32, true, 1, "inch"},
                                        {8, 16, true, 1, "inch"},      {2, 20, false, 1, "inch"},
                                        {10, 100, false, 10, "inch"},  {1, 10, false, 10, "inch"}};
    mode = std::min<uint8_t>(mode, 5);
    return system == rsWhitworth ? inch[mode] : metric[mode];
}

TCanvasFont RulerFont() {
    TCanvasFont font;
    font.Name = QStringLiteral("Tahoma");
    font.Height = 9; // 7 points at 96 pixels an inch
    return font;
}

} // namespace

// One run of ticks away from the origin o (pixels along the ruler), in direction dir, for
// k = 1 .. count, drawing only ticks whose coordinate lies in [from, to]. The labels count the
// qualifying ticks from the origin, so the ticks that are skipped still advance the count.
template <typename TDrawTick>
static void RunTicks(double o, double step, int dir, int64_t count, const TRulerTicks& t, int from, int to,
                     TDrawTick drawTick) {
    // A count below 1 means the origin lies too far beyond the strip on this side. The step
    // divides below, so it must be positive.
    if (count < 1 || step <= 0) return;
    // Only the ticks that can fall inside [from, to] are visited: k from kFirst to kLast.
    const double lo = dir > 0 ? (from - o) / step : (o - to) / step;
    const double hi = dir > 0 ? (to - o) / step : (o - from) / step;
    // One extra tick at either end allows for rounding, and the position test below drops it if it
    // falls outside. With o = 0, step 6 and from = 31, lo is 5.17 and k starts at 4; the ticks at
    // 24 and 30 are dropped and the first one drawn is at 36.
    const int64_t kFirst = std::max<int64_t>(1, RoundEven(std::floor(lo)) - 1);
    const int64_t kLast = std::min<int64_t>(count, RoundEven(std::ceil(hi)) + 1);
    const int labelEvery = t.LongOnly ? t.L : t.M;
    for (int64_t k = kFirst; k <= kLast; ++k) {
        // Worked out from the origin for each tick rather than by adding steps, so a fractional
        // step does not build up an error along the ruler.
        const int64_t pos = RoundEven(o + dir * k * step);
        const int length = k % t.L == 0 ? 20 : (k % t.M == 0 ? 10 : 5);
        if (pos < from || pos > to) continue;
        const bool labelled = length == 20 || (length == 10 && !t.LongOnly);
        // In metric mode 2, k = 30 is a long tick and gets 30 / 10 = 3, for 3 cm; in mode 4, k =
        // 20 gets 2 times 10, for 20 cm. Labels have no sign, so both directions from the origin
        // count upwards.
        const int64_t counter = k / labelEvery;
        drawTick(static_cast<int>(pos), length, labelled ? QString::number(counter * t.Q) : QString());
    }
}

void TPCPanel::DrawHorizontalRuler(TCanvas& canvas, int width, int height) {
    if (!FRulerVisible) return;
    const TRulerTicks t = TicksOf(FRulerMode, FRulerSystem);
    const double step = RulerStep(FRulerMode, FRulerSystem, FPixelsPerMM);
    // The origin is held in panel coordinates and becomes relative to the strip here. The 64-bit
    // difference cannot overflow for an origin far away.
    const int64_t x0 = int64_t(FZeroPoint.x()) - FTopRuler->Bounds().x();
    canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    canvas.SetBrush(TCanvasBrush{clWhite, bsClear});
    canvas.SetFont(RulerFont());
    canvas.TextOut(10, 2, QString::fromLatin1(t.Unit));
    // Ticks closer than 4 pixels would run together, so just the unit is shown. Written as a
    // negation, the test also stops a NaN step.
    if (!(step >= 4)) return;
    const int h = height;
    // The zero tick is drawn apart, since RunTicks starts at k = 1. The range test also ensures
    // that x0 fits an int before the casts.
    if (x0 >= -1 && x0 <= width + 1) {
        canvas.Line(int(x0), h, int(x0), h - 20);
        canvas.TextOut(int(x0) + 2, h - 20, QStringLiteral("0"));
    }
    // Ticks grow upwards from the lower edge, next to the drawing area, with the label to the
    // right of the tick's upper end.
    auto tick = [&](int x, int length, const QString& label) {
        canvas.Line(x, h, x, h - length);
        if (!label.isEmpty()) canvas.TextOut(x + 2, h - length, label);
    };
    // To the right: k = 1 .. round((W - x0) / step) + 1, drawn where x > 30.
    RunTicks(double(x0), step, +1, RoundEven((width - x0) / step) + 1, t, RulerThickness + 1, width + 1,
             tick);
    // To the left, only when the origin lies right of the left ruler.
    if (x0 > RulerThickness)
        RunTicks(double(x0), step, -1, RoundEven(x0 / step) + 1, t, RulerThickness + 1, width + 1, tick);
}

void TPCPanel::DrawVerticalRuler(TCanvas& canvas, int width, int height) {
    if (!FRulerVisible) return;
    const TRulerTicks t = TicksOf(FRulerMode, FRulerSystem);
    const double step = RulerStep(FRulerMode, FRulerSystem, FPixelsPerMM);
    // Below 4 pixels a step this strip stays blank; the unit is written on the horizontal ruler
    // alone.
    if (!(step >= 4)) return;
    const int64_t y0 = int64_t(FZeroPoint.y()) - FLeftRuler->Bounds().y();
    const int w = width;
    canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    canvas.SetBrush(TCanvasBrush{clWhite, bsClear});
    canvas.SetFont(RulerFont());
    // Labels stand below their lines, so a line a little above the strip can still have its number
    // showing. Hence the start at -20, here and in the runs below.
    if (y0 >= -20 && y0 <= height + 1) {
        canvas.Line(w, int(y0), w - 20, int(y0));
        canvas.TextOut(w - 20, int(y0) + 2, QStringLiteral("0"));
    }
    auto tick = [&](int y, int length, const QString& label) {
        canvas.Line(w, y, w - length, y);
        if (!label.isEmpty()) canvas.TextOut(w - length, y + 2, label);
    };
    // Upwards: k = 1 .. round(y0 / step) + 1.
    RunTicks(double(y0), step, -1, RoundEven(y0 / step) + 1, t, -20, height + 1, tick);
    // Downwards, only when the origin lies above the strip's bottom.
    if (y0 < height)
        RunTicks(double(y0), step, +1, RoundEven((height - y0) / step) + 1, t, -20, height + 1, tick);
}

void TPCPanel::DrawRulers() {
    FTopRuler->Repaint();
    FLeftRuler->Repaint();
}

void TPCPanel::RulerDragOver(QObject* sender, QObject* source, int x, int y, TDragState state, bool& accept) {
    // Lets a drag that began on a ruler continue over either ruler without the no-drop cursor. For
    // other sources accept stays as it came in.
    if (source == FTopRuler.get() || source == FLeftRuler.get()) accept = true;
}

// ---- zoom buttons ----

void TPCPanel::ZoomButtonClick(int tag) {
    // The view changes first and the event follows, so a handler sees the new scale. Tags outside
    // 1 to 5 do nothing.
    switch (tag) {
    case 1:
        ZoomIn();
        if (OnZoomIn) OnZoomIn(this);
        break;
    case 2:
        ZoomOut();
        if (OnZoomOut) OnZoomOut(this);
        break;
    case 3:
        // A toggle that may be up alone: each click flips it, and each click zooms.
        FZoomButtons[2].Down = !FZoomButtons[2].Down;
        Invalidate(FZoomButtons[2].Bounds);
        ZoomArea();
        if (OnZoomArea) OnZoomArea(this);
        break;
    case 4:
        ActualSize();
        if (OnZoomActualSize) OnZoomActualSize(this);
        break;
    case 5:
        FitToWindow();
        if (OnZoomFitToWindow) OnZoomFitToWindow(this);
        break;
    default:
        break;
    }
}

// ---- input ----

void TPCPanel::ApplyCursor() {
    if (!FHost) return;
    // A drag still waiting for its threshold looks like an ordinary press, so the hovered
    // control's cursor stays until the drag really begins.
    if (FDragSource && !FDragPending)
        FHost->SetCursorShape(FDragAccepted ? FDragSource->DragCursor : crNoDrop);
    else
        FHost->SetCursorShape(FHover ? FHover->Cursor() : crDefault);
}

void TPCPanel::CursorChanged(TViewControl& control) {
    if (&control == FHover) ApplyCursor();
}

void TPCPanel::SetHover(TViewControl* control) {
    if (control == FHover) return;
    TViewControl* old = FHover;
    // Changed before OnMouseLeave runs, so a cursor set by the handler on the control just left no
    // longer reaches the host.
    FHover = control;
    if (old && old->OnMouseLeave) old->OnMouseLeave(old);
    ApplyCursor();
}

void TPCPanel::InputMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point,
                              bool doubleClick) {
    // Remembered because a key press brings no position, and Escape needs one to end a drag.
    FLastPoint = point;
    if (FDragSource) return; // the running drag has the mouse
    // The press only arms the button; InputMouseUp performs the zoom if the release falls on the
    // same button. No control gets this press, nor the capture.
    if (FPanelVisible && button == Qt::LeftButton) {
        for (const TZoomButton& b : FZoomButtons)
            if (b.Bounds.contains(point)) {
                FPressedButton = b.Tag;
                return;
            }
    }
    if (FCaptured) return; // another button is already held
    TViewControl* control = ControlAt(point);
    SetHover(control);
    if (!control) return;
    // The threshold of a drag begun by a handler of this press is measured from here in DragMove.
    FPressPoint = point;
    // Such a control gets the drag instead of OnMouseDown. A double click goes on to the ordinary
    // handlers, so it does not start a second drag.
    if (button == Qt::LeftButton && control->DragMode == dmAutomatic && !doubleClick) {
        StartDrag(*control, true, 5);
        return;
    }
    // Set before the handlers run, so that they can give the capture up again; the later test
    // against control notices that.
    FCaptured = control;
    FCapturedButton = button;
    // Marks a press that may end as a click. A double click does not qualify, so its release
    // raises no further OnClick.
    FClicked = button == Qt::LeftButton && !doubleClick;
    const QPoint p = control->ToClient(point);
    if (doubleClick && button == Qt::LeftButton && control->OnDblClick) control->OnDblClick(control);
    // A handler may have started a drag or detached the control.
    if (FCaptured == control && control->OnMouseDown)
        control->OnMouseDown(control, button, shift, p.x(), p.y());
}

void TPCPanel::InputMouseMove(Qt::KeyboardModifiers shift, QPoint point) {
    FLastPoint = point;
    if (FDragSource) {
        DragMove(shift, point);
        return;
    }
    SetHover(ControlAt(point));
    // The control that took the press keeps getting moves after the pointer has left it, so its
    // coordinates may be negative or beyond its size.
    TViewControl* target = FCaptured ? FCaptured : FHover;
    if (!target || !target->OnMouseMove) return;
    const QPoint p = target->ToClient(point);
    target->OnMouseMove(target, shift, p.x(), p.y());
}

void TPCPanel::InputMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) {
    if (FDragSource && FDragPending) {
        // Released before the drag began: it never happened, the press ends as usual.
        FDragSource = nullptr;
        FDragPending = false;
        ApplyCursor();
    } else if (FDragSource) {
        // One last move brings the target and its acceptance up to the release point, in case no
        // move event came for it.
        DragMove(shift, point);
        FinishDrag(point, true);
        FCaptured = nullptr;
        SetHover(ControlAt(point));
        return;
    }
    if (FPressedButton != 0) {
        const int tag = FPressedButton;
        // Cleared before the zoom runs, so a handler that brings in more input does not meet a
        // button still held.
        FPressedButton = 0;
        if (FZoomButtons[tag - 1].Bounds.contains(point)) ZoomButtonClick(tag);
        return;
    }
    TViewControl* control = FCaptured;
    // The release of a button other than the one that took the capture is ignored and the press
    // goes on.
    if (!control || button != FCapturedButton) return;
    FCaptured = nullptr;
    // A click needs the release inside the control that was pressed. OnClick comes before
    // OnMouseUp, and neither finds the capture still held.
    const bool click = FClicked && button == Qt::LeftButton && control->Bounds().contains(point);
    FClicked = false;
    if (click && control->OnClick) control->OnClick(control);
    const QPoint p = control->ToClient(point);
    if (control->OnMouseUp) control->OnMouseUp(control, button, shift, p.x(), p.y());
    SetHover(ControlAt(point));
}

// Ends a press silently: the control gets neither OnClick nor OnMouseUp.
void TPCPanel::ReleaseMouseCapture() {
    FCaptured = nullptr;
    FCapturedButton = Qt::NoButton;
    FClicked = false;
}

void TPCPanel::InputButtonsHeld(Qt::MouseButtons held) {
    // If the button that took the capture is no longer down, its release did not arrive here.
    // Without this the control would go on receiving moves.
    if (FCaptured && !(held & FCapturedButton)) ReleaseMouseCapture();
}

void TPCPanel::InputMouseLeave() {
    // While a control holds the mouse or a drag runs, the pointer may leave and come back, so the
    // hover stays as it is.
    if (FCaptured || FDragSource) return;
    SetHover(nullptr);
}

bool TPCPanel::InputKeyDown(int key, Qt::KeyboardModifiers shift) {
    // Escape cancels a drag that has begun. During a pending one the key goes the usual way.
    if (FDragSource && !FDragPending && key == Qt::Key_Escape) {
        FinishDrag(FLastPoint, false);
        return true;
    }
    // The panel's own keys come first, and OnKeyDown does not hear of those it used. A key that is
    // 0 after the event counts as handled.
    if (HandleKeyDown(key, shift)) return true;
    if (OnKeyDown) OnKeyDown(this, key, shift);
    return key == 0;
}

void TPCPanel::InputKeyUp(int key, Qt::KeyboardModifiers shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

bool TPCPanel::InputWheel(int delta, Qt::KeyboardModifiers shift, QPoint point) {
    bool handled = false;
    if (delta > 0 && OnMouseWheelUp) OnMouseWheelUp(this, shift, point, handled);
    if (delta < 0 && OnMouseWheelDown) OnMouseWheelDown(this, shift, point, handled);
    return handled;
}

// ---- drag and drop ----

void TPCPanel::StartDrag(TViewControl& source, bool immediate, int threshold) {
    // One drag at a time: a second request is ignored and the running drag keeps its source.
    if (FDragSource) return;
    FDragSource = &source;
    // A pending drag keeps the capture, so an early release still reaches the control as
    // OnMouseUp. An immediate one gives it up and raises OnStartDrag below.
    FDragPending = !immediate;
    FDragThreshold = std::max(0, threshold);
    FDragTarget = nullptr;
    FDragAccepted = false;
    // A press that asked for a drag raises no OnClick on release, even if the pointer did not go
    // far enough to begin it.
    FClicked = false;
    if (immediate) {
        FCaptured = nullptr;
        QObject* dragObject = nullptr;
        if (source.OnStartDrag) source.OnStartDrag(&source, dragObject);
    }
    ApplyCursor();
}

void TPCPanel::DragMove(Qt::KeyboardModifiers shift, QPoint point) {
    TViewControl* source = FDragSource;
    if (FDragPending) {
        const QPoint d = point - FPressPoint;
        // The axes are tested separately. With a threshold of 5, a move of 5 across and 5 down is
        // still pending, while 6 along one axis begins the drag; with 0, one pixel is enough.
        if (std::abs(d.x()) <= FDragThreshold && std::abs(d.y()) <= FDragThreshold) return;
        FDragPending = false;
        FCaptured = nullptr;
        QObject* dragObject = nullptr;
        if (source->OnStartDrag) source->OnStartDrag(source, dragObject);
        // The OnStartDrag handler may have ended the drag, and then there is nothing left to move.
        if (FDragSource != source) return;
    }
    TViewControl* target = ControlAt(point);
    // The control left behind hears Leave before the new one hears Enter. Its point is given in
    // its own coordinates and lies outside it.
    if (target != FDragTarget && FDragTarget) {
        TViewControl* old = FDragTarget;
        FDragTarget = nullptr;
        bool accept = false;
        const QPoint p = old->ToClient(point);
        if (old->OnDragOver) old->OnDragOver(old, source, p.x(), p.y(), TDragState::Leave, accept);
    }
    const TDragState state = target == FDragTarget ? TDragState::Move : TDragState::Enter;
    FDragTarget = target;
    // Acceptance starts at false for each move, so a target has to agree anew each time, and one
    // without an OnDragOver handler refuses.
    bool accept = false;
    if (target && target->OnDragOver) {
        const QPoint p = target->ToClient(point);
        target->OnDragOver(target, source, p.x(), p.y(), state, accept);
    }
    FDragAccepted = target && accept;
    ApplyCursor();
}

void TPCPanel::FinishDrag(QPoint point, bool drop) {
    TViewControl* source = FDragSource;
    if (!source) return;
    // A drag ended while still pending has no target, so just the source hears of it.
    const bool started = !FDragPending;
    TViewControl* target = started ? FDragTarget : nullptr;
    // Needs a real drop, a target and its consent at the last move. Escape passes drop as false,
    // so the target gets Leave without OnDragDrop.
    const bool accepted = drop && target && FDragAccepted;
    QPoint targetPoint(0, 0);
    // The drag runs until the source hears of its end: the target hears that the drag leaves
    // it, then gets the drop when it accepted.
    if (target) {
        targetPoint = target->ToClient(point);
        bool accept = false;
        if (target->OnDragOver)
            target->OnDragOver(target, source, targetPoint.x(), targetPoint.y(), TDragState::Leave, accept);
        if (accepted && target->OnDragDrop)
            target->OnDragDrop(target, source, targetPoint.x(), targetPoint.y());
    }
    // Cleared before OnEndDrag, so that handler finds Dragging false and may start another drag.
    FDragSource = nullptr;
    FDragPending = false;
    FDragTarget = nullptr;
    FDragAccepted = false;
    // Without an accepted drop the source gets no target and the point 0, 0, which is how it tells
    // a cancelled drag from a finished one.
    if (!accepted) targetPoint = QPoint(0, 0);
    if (source->OnEndDrag)
        source->OnEndDrag(source, accepted ? target : nullptr, targetPoint.x(), targetPoint.y());
    ApplyCursor();
}
