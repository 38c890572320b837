/*
 * Paints lines with arrowheads, filled shapes, arcs, pictures, text and grips on whichever canvas
 * is attached. World coordinates pass through the attached converters, or go unchanged when there
 * are none, and the pen, brush or font is set on the shared canvas before the drawing call. Those
 * settings stay in force afterwards, so the order of the calls matters. Shapes that take a region
 * build it only when it is null, so a caller resets it to have it made again. Bitmaps are likewise
 * prepared once into a cache and rebuilt on request.
 */
#include "DrawEngine.h"

#include "Layers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;

QPolygon ToPolygon(std::span<const TPoint> points) {
    QPolygon polygon;
    polygon.reserve(qsizetype(points.size()));
    for (const TPoint& p : points)
        polygon << QPoint(p.X, p.Y);
    return polygon;
}

// Needs at least one point, since the first one seeds the box. The corners may come in any order.
TRect BoxOf(std::span<const TPoint> points) {
    TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint& p : points) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

// Puts the frame's corners in reading order: exchanges P1/P2 and P4/P3 when P2 lies left of
// P1 (mirrored left to right), P1/P4 and P2/P3 when P4 lies above P1 (upside down).
void NormaliseFrame(TFramePoints& p, bool& mirrorX, bool& mirrorY) {
    // Corners (100, 0), (0, 0), (0, 50), (100, 50) set mirrorX and become (0, 0), (100, 0), (100,
    // 50), (0, 50). Both pairs are exchanged together so that the corners still run round the
    // frame.
    mirrorX = p[1].X < p[0].X;
    if (mirrorX) {
        std::swap(p[0], p[1]);
        std::swap(p[3], p[2]);
    }
    // Tested after the first exchange, so it compares the edge that is now on the left.
    mirrorY = p[3].Y < p[0].Y;
    if (mirrorY) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

int ClampChannel(int v) {
    return std::clamp(v, 0, 255);
}

// RoundToInt inline for the hot loops: half to even under the default rounding mode. Adding
// 1.5 * 2^52 to a double of magnitude below 2^51 rounds it to an integer (IEEE arithmetic,
// which the build keeps strict), taking it away again is exact; anything larger, and NaN, goes
// the long way.
inline int32_t RoundNear(double value) {
    constexpr double Shift = 6755399441055744.0;
    // NaN fails both comparisons and so takes the long way too. Within the open bounds the rounded
    // result fits an int32: 2.5 gives 2 and 3.5 gives 4.
    if (value > -2147483648.0 && value < 2147483647.0) return int32_t((value + Shift) - Shift);
    return RoundToInt(value);
}

// cos and sin of 2 pi k / m for k = 0..m, computed once per step count m: the outline of every
// turned ellipse walks one of these. A thread keeps a bounded number of them.
const std::vector<std::pair<double, double>>& UnitCircle(int32_t m) {
    constexpr size_t MaxKeptPoints = 1 << 18;
    struct TTables {
        std::vector<std::vector<std::pair<double, double>>> ByCount;
        size_t Points = 0;
    };
    // Being per thread, the tables need no lock. A reference returned from here holds until a
    // later call on the same thread empties the tables to make room, so callers must not keep it.
    thread_local TTables tables;
    if (tables.ByCount.empty()) tables.ByCount.resize(size_t(MaxEllipsePoints) + 1);
    std::vector<std::pair<double, double>>& table = tables.ByCount[size_t(m)];
    if (table.empty()) {
        if (tables.Points + size_t(m) + 1 > MaxKeptPoints) {
            // Swapping with an empty vector gives the memory back, which clear would not. The
            // outer vector is not resized again, so the reference to the table being filled stays
            // valid.
            for (auto& t : tables.ByCount)
                std::vector<std::pair<double, double>>().swap(t);
            tables.Points = 0;
        }
        table.reserve(size_t(m) + 1);
        // k = m repeats the first direction, which closes the outline. The count must be at least
        // 1, as it is divided by.
        for (int32_t k = 0; k <= m; ++k) {
            const double t = 2 * pi * k / m;
            table.emplace_back(std::cos(t), std::sin(t));
        }
        tables.Points += table.size();
    }
    return table;
}

// The outline of a turned ellipse (see EllipseOutline) in steps steps (1..MaxEllipsePoints):
// point(x, y) for each of its steps + 1 points.
template <class TAdd>
void ForEachOutlinePoint(TPoint centre, int32_t radiusX, int32_t radiusY, int32_t angle, int32_t steps,
                         TAdd&& point) {
    // The angle is in tenths of a degree, counter-clockwise on screen. At 0 the walk starts at the
    // leftmost point; with 900 and radiusX = 10 it starts at (centre.X, centre.Y + 10).
    const double a = double(angle) * pi / 1800.0;
    const double ca = std::cos(a), sa = std::sin(a);
    for (const auto& [ct, st] : UnitCircle(steps))
        point(RoundNear(centre.X - radiusX * ct * ca + radiusY * st * sa),
              RoundNear(centre.Y + radiusX * ct * sa + radiusY * st * ca));
}

} // namespace

// A look overrides the layer's own state, and its first entry for the layer wins. Without a layer
// the answer is visible.
uint8_t TPCDrawEngine::LayerState(const TLayer* layer) const {
    if (!layer) return vsVisible;
    if (FLook)
        for (const auto& [named, state] : FLook->Layers)
            if (named == layer) return state;
    return layer->ViewState;
}

// Empty when no look is set or the look has no restyle function; otherwise that function decides.
std::optional<TPenBrush> TPCDrawEngine::Restyled(const TFigure& figure) const {
    if (!FLook || !FLook->Restyle) return std::nullopt;
    return FLook->Restyle(figure);
}

// The one-pixel canvas keeps FCanvas from being null, so fonts can be measured and shapes drawn
// before a real canvas is set.
TPCDrawEngine::TPCDrawEngine() : FOwnCanvas(std::make_unique<TImageCanvas>(1, 1)) {
    FCanvas = FOwnCanvas.get();
}

TPCDrawEngine::~TPCDrawEngine() = default;

// The canvas passed in is borrowed, not owned: it has to live until another is set. Null goes back
// to the engine's own one.
void TPCDrawEngine::SetCanvas(TCanvas* canvas) {
    FCanvas = canvas ? canvas : FOwnCanvas.get();
}

// Replaces the whole setup at once, the background included, so a null background drops the former
// one. Converters left empty mean that world units and pixels are the same.
void TPCDrawEngine::Attach(TCanvas* canvas, bool printing, std::unique_ptr<QImage> background,
                           TLengthConverter deviceToWorldLength, TLengthConverter worldToDeviceLength,
                           TPointConverter deviceToWorldPoint, TPointConverter worldToDevicePoint) {
    SetCanvas(canvas);
    Printing = printing;
    FBackground = std::move(background);
    DeviceToWorldLength = std::move(deviceToWorldLength);
    WorldToDeviceLength = std::move(worldToDeviceLength);
    DeviceToWorldPoint = std::move(deviceToWorldPoint);
    WorldToDevicePoint = std::move(worldToDevicePoint);
}

// The converter changes its arguments in place; p is a copy, so the caller's point stays as it
// was.
TPoint TPCDrawEngine::ToDevice(TPoint p) const {
    if (WorldToDevicePoint) WorldToDevicePoint(p.X, p.Y);
    return p;
}

int32_t TPCDrawEngine::ToDeviceLength(int32_t length) const {
    if (WorldToDeviceLength) WorldToDeviceLength(length);
    return length;
}

TPoint TPCDrawEngine::ToWorld(TPoint p) const {
    if (DeviceToWorldPoint) DeviceToWorldPoint(p.X, p.Y);
    return p;
}

int32_t TPCDrawEngine::ToWorldLength(int32_t length) const {
    if (DeviceToWorldLength) DeviceToWorldLength(length);
    return length;
}

void TPCDrawEngine::SetupPen(TColor color, int32_t width, int32_t penStyle) {
    FCanvas->SetPenColor(color);
    FCanvas->SetPenWidth(width);
    FCanvas->SetPenStyle(PenStyleFromOrdinal(penStyle));
}

void TPCDrawEngine::SetupBrush(int32_t brushStyle, TColor brushColor) {
    FCanvas->SetBrushColor(brushColor);
    FCanvas->SetBrushStyle(BrushStyleFromOrdinal(brushStyle));
}

// ---- Lines ---------------------------------------------------------------------------------

namespace {

std::array<TPoint, 3> HeadPoints(TPoint tip, TPoint other, int32_t length, int32_t halfWidth) {
    auto add = [](int32_t a, int64_t b) { return RoundToInt(double(a) + double(b)); };
    // Level and upright lines skip the rotation and its rounding. A tip at (100, 50) with the
    // other end at (0, 50), length 20 and half width 5 gives (80, 45), (100, 50), (80, 55): base,
    // tip, base, so an open polyline draws a V. Equal points also end up here.
    if (tip.Y == other.Y) {
        const int64_t back = other.X < tip.X ? -int64_t(length) : int64_t(length);
        return {TPoint{add(tip.X, back), add(tip.Y, -halfWidth)}, tip,
                TPoint{add(tip.X, back), add(tip.Y, halfWidth)}};
    }
    if (tip.X == other.X) {
        const int64_t back = other.Y < tip.Y ? -int64_t(length) : int64_t(length);
        return {TPoint{add(tip.X, -halfWidth), add(tip.Y, back)}, tip,
                TPoint{add(tip.X, halfWidth), add(tip.Y, back)}};
    }
    // The head pointing along +x, turned about the tip onto the direction of the other end.
    int quadrant = 0;
    const int32_t direction = LineAngleTenths(tip, other, quadrant);
    const TPoint b1{add(tip.X, length), add(tip.Y, -halfWidth)};
    const TPoint b2{add(tip.X, length), add(tip.Y, halfWidth)};
    return {RotatePoint(-direction, tip, b1), tip, RotatePoint(-direction, tip, b2)};
}

} // namespace

std::array<TPoint, 3> TPCDrawEngine::ArrowHead(TPoint tip, TPoint other) {
    return HeadPoints(tip, other, ArrowLength, ArrowHalfWidth);
}

// With deviceInput the ends are pixels and just the head's size is converted; otherwise the head
// is built in world units and its corners are converted. Filling uses the brush that is set, so
// the caller has to make it solid first.
void TPCDrawEngine::DrawHead(TPoint tip, TPoint other, bool deviceInput, bool filled) {
    std::array<TPoint, 3> head;
    if (deviceInput) {
        head = HeadPoints(tip, other, ToDeviceLength(ArrowLength), ToDeviceLength(ArrowHalfWidth));
    } else {
        head = ArrowHead(tip, other);
        for (TPoint& p : head)
            p = ToDevice(p);
    }
    if (filled)
        FCanvas->Polygon(ToPolygon(head));
    else
        FCanvas->Polyline(ToPolygon(head));
}

void TPCDrawEngine::DrawLineEnds(TPoint p1, TPoint p2, bool deviceInput, int32_t rowStyle) {
    if (rowStyle < rsRightSolid || rowStyle > rsBothLight || p1 == p2) return;
    // Heads are drawn with a solid pen whatever the line's style, so that they stay whole.
    FCanvas->SetPenStyle(psSolid);
    // Relies on the order of the row styles: the solid ones come before the light ones, and the
    // range check above admits nothing else.
    const bool solid = rowStyle <= rsBothSolid;
    const bool right = rowStyle == rsRightSolid || rowStyle == rsBothSolid || rowStyle == rsRightLight ||
                       rowStyle == rsBothLight;
    const bool left = rowStyle == rsLeftSolid || rowStyle == rsBothSolid || rowStyle == rsLeftLight ||
                      rowStyle == rsBothLight;
    if (right) DrawHead(p2, p1, deviceInput, solid);
    if (left) DrawHead(p1, p2, deviceInput, solid);
}

void TPCDrawEngine::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color, int32_t width,
                             int32_t penStyle, int32_t rowStyle) {
    SetupPen(color, width, penStyle);
    FCanvas->SetBrushColor(color);
    FCanvas->SetBrushStyle(bsSolid);
    DrawLineEnds(TPoint{x1, y1}, TPoint{x2, y2}, false, rowStyle);
    const TPoint a = ToDevice(TPoint{x1, y1});
    const TPoint b = ToDevice(TPoint{x2, y2});
    FCanvas->SetBrushStyle(bsClear);
    // DrawLineEnds may have left a solid pen, so the line's own style is set again; without this a
    // dashed line with heads would come out solid.
    FCanvas->SetPenStyle(PenStyleFromOrdinal(penStyle));
    FCanvas->Line(a.X, a.Y, b.X, b.Y);
}

// The ends are pixels already, but the heads still follow the scale, since DrawHead converts their
// size.
void TPCDrawEngine::DrawLineDevice(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color,
                                   int32_t width, int32_t penStyle, int32_t rowStyle) {
    SetupPen(color, width, penStyle);
    FCanvas->SetBrushColor(color);
    FCanvas->SetBrushStyle(bsSolid);
    DrawLineEnds(TPoint{x1, y1}, TPoint{x2, y2}, true, rowStyle);
    FCanvas->SetBrushStyle(bsClear);
    FCanvas->SetPenStyle(PenStyleFromOrdinal(penStyle));
    FCanvas->Line(x1, y1, x2, y2);
}

// ---- Filled shapes -------------------------------------------------------------------------

void TPCDrawEngine::DrawPolygon(std::span<const TPoint> points, std::unique_ptr<TRegion>& region,
                                int32_t brushStyle, TColor brushColor, int32_t penStyle, int32_t width,
                                TColor color) {
    if (points.empty()) return;
    std::vector<TPoint> device;
    device.reserve(points.size());
    for (const TPoint& p : points)
        device.push_back(ToDevice(p));
    SetupPen(color, width, penStyle);
    SetupBrush(brushStyle, brushColor);
    const QPolygon polygon = ToPolygon(device);
    FCanvas->Polygon(polygon);
    // Built only when the caller passes none, from the same pixels that were painted. The
    // alternate rule leaves out parts that an outline crossing itself encloses twice.
    if (!region) region = std::make_unique<TRegion>(TRegion::FromPolygon(polygon, fmAlternate));
}

void TPCDrawEngine::DrawCircle(TPoint centre, int32_t radius, std::unique_ptr<TRegion>& region,
                               int32_t brushStyle, TColor brushColor, int32_t penStyle, int32_t width,
                               TColor color) {
    DrawCircleDevice(ToDevice(centre), ToDeviceLength(radius), region, brushStyle, brushColor, penStyle,
                     width, color);
}

void TPCDrawEngine::DrawCircleDevice(TPoint centre, int32_t radius, std::unique_ptr<TRegion>& region,
                                     int32_t brushStyle, TColor brushColor, int32_t penStyle, int32_t width,
                                     TColor color) {
    SetupPen(color, width, penStyle);
    SetupBrush(brushStyle, brushColor);
    const int32_t l = RoundToInt(double(centre.X) - radius), t = RoundToInt(double(centre.Y) - radius);
    const int32_t r = RoundToInt(double(centre.X) + radius), b = RoundToInt(double(centre.Y) + radius);
    FCanvas->Ellipse(l, t, r, b);
    if (!region) region = std::make_unique<TRegion>(TRegion::FromEllipse(l, t, r, b));
}

// Returns steps + 1 points, the last repeating the first. A count of 0 or less becomes 1 step, and
// one too large stops at MaxEllipsePoints.
std::vector<TPoint> TPCDrawEngine::EllipseOutline(TPoint centre, int32_t radiusX, int32_t radiusY,
                                                  int32_t angle, int32_t pointCount) {
    const int32_t steps = std::clamp(pointCount, 1, MaxEllipsePoints);
    std::vector<TPoint> outline;
    outline.reserve(size_t(steps) + 1);
    ForEachOutlinePoint(centre, radiusX, radiusY, angle, steps, [&](int32_t x, int32_t y) {
        outline.push_back(TPoint{x, y});
    });
    return outline;
}

void TPCDrawEngine::DrawEllipse(TPoint centre, int32_t radiusX, int32_t radiusY, int32_t angle,
                                int32_t pointCount, TRect& bounds, std::unique_ptr<TRegion>& region,
                                int32_t brushStyle, TColor brushColor, int32_t penStyle, int32_t width,
                                TColor color) {
    const TPoint c = ToDevice(centre);
    const int32_t rx = ToDeviceLength(radiusX), ry = ToDeviceLength(radiusY);
    SetupPen(color, width, penStyle);
    SetupBrush(brushStyle, brushColor);
    // The conversion may turn an axis over, so the box is put in order again after it.
    auto worldBox = [this](const TRect& box) {
        const TPoint a = ToWorld(TPoint{box.Left, box.Top});
        const TPoint b = ToWorld(TPoint{box.Right, box.Bottom});
        return TRect{a.X, a.Y, b.X, b.Y}.Normalized();
    };
    // An ellipse that is not turned can use the canvas's own; a turned one becomes a polygon, and
    // pointCount matters just there.
    if (angle == 0) {
        const TRect box{RoundToInt(double(c.X) - rx), RoundToInt(double(c.Y) - ry),
                        RoundToInt(double(c.X) + rx), RoundToInt(double(c.Y) + ry)};
        FCanvas->Ellipse(box.Left, box.Top, box.Right, box.Bottom);
        bounds = worldBox(box);
        if (!region)
            region =
                std::make_unique<TRegion>(TRegion::FromEllipse(box.Left, box.Top, box.Right, box.Bottom));
        return;
    }
    const int32_t steps = std::clamp(pointCount, 1, MaxEllipsePoints);
    QPolygon polygon;
    polygon.reserve(steps + 1);
    // Starts inside out, so that the first point sets all four sides; the clamp above guarantees
    // that there is one.
    TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    ForEachOutlinePoint(c, rx, ry, angle, steps, [&](int32_t x, int32_t y) {
        polygon.append(QPoint(x, y));
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x);
        box.Bottom = std::max(box.Bottom, y);
    });
    FCanvas->Polygon(polygon);
    bounds = worldBox(box);
    if (!region) region = std::make_unique<TRegion>(TRegion::FromPolygon(polygon, fmAlternate));
}

void TPCDrawEngine::DrawArc(TPoint centre, int32_t radius, double start, double end, int32_t arcStyle,
                            TPoint& startPoint, TPoint& endPoint, std::unique_ptr<TRegion>& region,
                            int32_t brushStyle, TColor brushColor, int32_t penStyle, int32_t width,
                            TColor color) {
    TPointChain chain = ArcChain(centre, radius, start, end);
    if (chain.empty()) {
        // Equal directions: the whole circle.
        const double s = NormalizeAngle(start);
        startPoint =
            TPoint{RoundToInt(centre.X + radius * std::cos(s)), RoundToInt(centre.Y + radius * std::sin(s))};
        endPoint = startPoint;
        DrawCircle(centre, radius, region, brushStyle, brushColor, penStyle, width, color);
        return;
    }
    // Taken before ArcClosure works on the chain, while its first and last points are still those
    // of the arc.
    startPoint = chain.front();
    endPoint = chain.back();
    // An open arc encloses nothing: it returns from here without building a region or using the
    // brush.
    if (arcStyle != asPie && arcStyle != asChord) {
        DrawBezier(chain, penStyle, width, color);
        return;
    }
    ArcClosure(chain, centre, arcStyle);
    SetupPen(color, width, penStyle);
    FCanvas->SetBrushStyle(bsClear);
    QPolygon device;
    device.reserve(qsizetype(chain.size()));
    for (const TPoint& p : chain) {
        const TPoint d = ToDevice(p);
        device << QPoint(d.X, d.Y);
    }
    // When a region is wanted the path is recorded twice, once to be turned into the region and
    // again to be painted.
    if (!region) {
        FCanvas->BeginPath();
        FCanvas->PolyBezier(device);
        FCanvas->EndPath();
        region = std::make_unique<TRegion>(FCanvas->PathToRegion());
    }
    FCanvas->BeginPath();
    FCanvas->PolyBezier(device);
    FCanvas->EndPath();
    SetupBrush(brushStyle, brushColor);
    FCanvas->StrokeAndFillPath();
}

void TPCDrawEngine::DrawBezier(std::span<const TPoint> chain, int32_t penStyle, int32_t width, TColor color) {
    SetupPen(color, width, penStyle);
    // A cubic curve needs a start, two control points and an end. Anything shorter just sets the
    // pen.
    if (chain.size() < 4) return;
    QPolygon device;
    device.reserve(qsizetype(chain.size()));
    for (const TPoint& p : chain) {
        const TPoint d = ToDevice(p);
        device << QPoint(d.X, d.Y);
    }
    FCanvas->PolyBezier(device);
}

// ---- Pictures ------------------------------------------------------------------------------

void TPCDrawEngine::DrawPictureInFrame(const TFramePoints& frame, bool stretch, const TGraphic* graphic,
                                       int32_t penStyle, int32_t width, TColor color) {
    TFramePoints p;
    for (size_t i = 0; i < 4; ++i)
        p[i] = ToDevice(frame[i]);
    SetupPen(color, width, penStyle);
    FCanvas->SetPenMode(pmCopy);
    FCanvas->SetBrushStyle(bsClear);
    bool mirrorX = false, mirrorY = false;
    NormaliseFrame(p, mirrorX, mirrorY);
    const double a = LineAngle(p[0], p[1]);
    if (a != 0) {
        // The canvas is turned and the corners are turned back by the same angle about the origin,
        // so the frame lands where it was while the picture can be drawn into an upright box.
        SetRotationTransform(*FCanvas, a);
        for (TPoint& q : p)
            q = RotatePointRad(TPoint{0, 0}, q, -a);
    }
    if (graphic && !graphic->Empty()) {
        const TRect box = BoxOf(p);
        // A mirrored picture is drawn with its edges exchanged: a box from 10 to 110 is passed as
        // 110 to 10. Without stretching the picture keeps its own size at the top-left corner and
        // is not mirrored.
        if (stretch)
            graphic->Draw(*FCanvas, mirrorX ? box.Right : box.Left, mirrorY ? box.Bottom : box.Top,
                          mirrorX ? box.Left : box.Right, mirrorY ? box.Top : box.Bottom);
        else
            graphic->Draw(*FCanvas, box.Left, box.Top, box.Left + graphic->Width(),
                          box.Top + graphic->Height());
    }
    // The transform belongs to the shared canvas; left on, it would turn whatever is drawn
    // afterwards.
    if (a != 0) ResetTransform(*FCanvas);
}

// Walks the target and fetches for each pixel the source pixel it comes from, so the result has no
// holes. Nothing is blended, so the picture's colours stay exactly as they were.
QImage TPCDrawEngine::RotateImage(const QImage& source, double angle, bool transparent) {
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    if (w <= 0 || h <= 0) return QImage();
    const double s = std::sin(angle), c = std::cos(angle);
    // (DrawBitmap sized the source so that the turned copy fits a rendering.)
    const QSize turned =
        FitRenderSize(std::fabs(h * s) + std::fabs(w * c), std::fabs(w * s) + std::fabs(h * c));
    const int tw = turned.width(), th = turned.height();
    // Fills the corners that the turned picture does not cover. For a transparent picture it is
    // the colour of the bottom-left pixel itself, otherwise that colour made lighter by 100 a
    // channel, so 200 ends at 255.
    QRgb fill = src.pixel(0, h - 1);
    if (!transparent)
        fill = qRgb(ClampChannel(qRed(fill) + 100), ClampChannel(qGreen(fill) + 100),
                    ClampChannel(qBlue(fill) + 100));
    QImage target(tw, th, QImage::Format_RGB32);
    // Pixel centres are taken at half-pixel positions; the target turns the source
    // counter-clockwise on screen (y axis up).
    const double scx = w / 2.0, scy = h / 2.0, tcx = tw / 2.0, tcy = th / 2.0;
    for (int y = 0; y < th; ++y) {
        auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
        const double dy = y + 0.5 - tcy;
        for (int x = 0; x < tw; ++x) {
            const double dx = x + 0.5 - tcx;
            const double sx = dx * c - dy * s + scx;
            const double sy = dx * s + dy * c + scy;
            // Rounding down sends -0.3 to -1, which the range test rejects; a plain cast would
            // make it 0 and repeat the edge pixels outside the picture.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            line[x] = (ix >= 0 && ix < w && iy >= 0 && iy < h) ? src.pixel(ix, iy) : fill;
        }
    }
    return target;
}

void TPCDrawEngine::DrawBitmap(const TFramePoints& frame, const TRegion* clipRegion, TBitmapGraphic& cache,
                               const TGraphic* graphic, bool& rebuild, bool transparent, int32_t penStyle,
                               int32_t width, TColor color) {
    TFramePoints p;
    for (size_t i = 0; i < 4; ++i)
        p[i] = ToDevice(frame[i]);
    TRegion ownClip;
    if (!clipRegion) {
        ownClip = TRegion::FromPolygon(ToPolygon(p), fmAlternate);
        clipRegion = &ownClip;
    }
    if (!graphic) return;
    SetupPen(color, width, penStyle);
    FCanvas->SetPenMode(pmCopy);
    FCanvas->SetBrushStyle(bsClear);
    bool mirrorX = false, mirrorY = false;
    NormaliseFrame(p, mirrorX, mirrorY);

    // Preparing the picture is the slow part, so it is done only on request or when the cache is
    // empty; other calls just draw the cached image.
    if (rebuild || cache.Image.isNull()) {
        const int64_t dx = int64_t(p[1].X) - p[0].X, dy = int64_t(p[1].Y) - p[0].Y;
        double direction;
        if (dy == 0)
            direction = 0;
        else if (dx == 0)
            direction = pi / 2;
        else {
            // The y difference is negated because pixel rows count downward. An edge with dx = 10
            // and dy = 10 gives -45 degrees, stored as 315.
            direction = std::atan2(-double(dy), double(dx));
            if (direction < 0) direction += 2 * pi;
        }
        // The frame's size in pixels, scaled down where the picture or its turned copy would be
        // larger than a rendering may be. A prepared picture larger than twice the canvas would
        // also hold pixels that never show (and take long to turn): it is made smaller and
        // stretched.
        double width = std::max(1.0, PointDistanceF(p[0], p[1]));
        double height = std::max(1.0, PointDistanceF(p[0], p[3]));
        const QSize device = FCanvas->Size();
        if (!device.isEmpty()) {
            // On an 800 by 600 canvas the limit is 1600, so a 3200 by 800 frame is prepared at
            // 1600 by 400.
            const double limit = 2.0 * std::max(device.width(), device.height());
            const double fit = std::min(1.0, limit / std::max(width, height));
            width = std::max(1.0, width * fit);
            height = std::max(1.0, height * fit);
        }
        const double s = std::fabs(std::sin(direction)), c = std::fabs(std::cos(direction));
        // The scale is chosen for the box round the turned copy, which at a slant is larger than
        // the frame itself, and is then applied to the frame's sides.
        const double k = RenderScale(width * c + height * s, width * s + height * c);
        const QSize size = FitRenderSize(width * k, height * k);
        const int bw = size.width(), bh = size.height();
        TImageCanvas stretched(bw, bh, clWhite);
        graphic->Draw(stretched, 0, 0, bw, bh);
        stretched.Flush();
        // The copy keeps the cache independent of the temporary canvas, which ends with this
        // block.
        cache.Image = direction != 0 ? RotateImage(stretched.Image(), direction, transparent)
                                     : stretched.Image().copy();
    }
    cache.Transparent = transparent;
    // The prepared picture fills the whole box round a turned frame; with the frame's own outline
    // as the clip, its corners stay hidden. The clip is lifted again before the outline is drawn,
    // which would otherwise lose the part lying outside.
    FCanvas->SetClipRegion(clipRegion);
    const TRect box = BoxOf(p);
    if (Printing && transparent) {
        // For printing, transparency is worked out here on a white image of the picture's size,
        // with the background laid in first, and the result goes out as one finished image.
        FScratch = QImage(cache.Image.size(), QImage::Format_RGB32);
        FScratch.fill(Qt::white);
        {
            // The inner block ends the scratch canvas before FScratch is read.
            TQtCanvas scratch(FScratch);
            if (FBackground)
                scratch.DrawImage(0, 0, FBackground->width(), FBackground->height(), *FBackground);
            cache.Draw(scratch, 0, 0, FScratch.width(), FScratch.height());
        }
        StretchBitmapBits(*FCanvas, box, TBitmapGraphic(FScratch));
    } else if (Printing) {
        TBitmapGraphic opaque(cache.Image);
        StretchBitmapBits(*FCanvas, box, opaque);
    } else {
        cache.Draw(*FCanvas, box.Left, box.Top, box.Right, box.Bottom);
    }
    FCanvas->SetClipRegion(nullptr);
    QPolygon outline = ToPolygon(p);
    // A polyline does not close itself, so the first corner is repeated.
    outline << outline.front();
    FCanvas->Polyline(outline);
    rebuild = false;
}

void TPCDrawEngine::StretchBitmapBits(TCanvas& canvas, const TRect& destination, const TGraphic& graphic) {
    const TPenMode mode = canvas.Pen().Mode;
    canvas.SetPenMode(pmCopy);
    graphic.Draw(canvas, destination.Left, destination.Top, destination.Right, destination.Bottom);
    canvas.SetPenMode(mode);
}

// ---- Text ----------------------------------------------------------------------------------

TCanvasFont TPCDrawEngine::TextFont(const TCanvasFont& font, int32_t pixelHeight, double widthFactor,
                                    int32_t angle) {
    // Keeps the height at 1 pixel or more. A width factor other than 1 is turned into a character
    // width from the natural average: 8 pixels at 0.9 give 7.2, so 7. A factor that is not finite
    // or not positive counts as 1.
    TCanvasFont f = font;
    f.Height = std::max(1, pixelHeight);
    f.Escapement = angle;
    f.Width = 0;
    if (std::isfinite(widthFactor) && widthFactor > 0 && widthFactor != 1.0) {
        // Measuring needs the font selected, so this call can change the canvas font; callers
        // select the returned one afterwards.
        FCanvas->SetFont(f);
        f.Width = std::max(1, RoundToInt(FCanvas->AverageCharWidth() * widthFactor));
    }
    return f;
}

void TPCDrawEngine::DrawText(TPoint point, const QString& text, const TCanvasFont& font, int32_t height,
                             double widthFactor, int32_t angle) {
    FCanvas->SetFont(TextFont(font, ToDeviceLength(height), widthFactor, angle));
    FCanvas->SetBrushStyle(bsClear);
    const TPoint p = ToDevice(point);
    FCanvas->TextOut(p.X, p.Y, text);
}

void TPCDrawEngine::DrawRotatedText(TPoint point, const QString& text, const TCanvasFont& font,
                                    int32_t height, double widthFactor, int32_t angle) {
    const int32_t pixels = ToDeviceLength(height);
    double factor = (std::isfinite(widthFactor) && widthFactor > 0) ? widthFactor : 1.0;
    if (factor != 1.0 && !text.isEmpty()) {
        FCanvas->SetFont(TextFont(font, pixels, 1.0, angle));
        // The width asked for is a share of the natural one: 200 pixels at 0.8 allow 160.
        const double limit = FCanvas->TextExtent(text).width() * factor;
        // Narrow in 5 % steps while the face comes out wider than asked (a bounded number of
        // times: a face may not narrow at all).
        for (int step = 0; step < 20; ++step) {
            FCanvas->SetFont(TextFont(font, pixels, factor, angle));
            if (FCanvas->TextExtent(text).width() <= limit) break;
            factor *= 0.95;
        }
    }
    // Needed after the loop too: the twentieth step lowers the factor once more after selecting,
    // and a factor of 1 never enters the loop.
    FCanvas->SetFont(TextFont(font, pixels, factor, angle));
    FCanvas->SetBrushStyle(bsClear);
    const TPoint p = ToDevice(point);
    FCanvas->TextOut(p.X, p.Y, text);
}

void TPCDrawEngine::MeasureText(const QString& text, const TCanvasFont& font, int32_t heightPixels,
                                int32_t angle, int32_t& width, int32_t& height) {
    FCanvas->SetFont(TextFont(font, heightPixels, 1.0, angle));
    const QSize extent = FCanvas->TextExtent(text);
    // An extent of 43 pixels becomes 107.5; a width is rounded and raised to a multiple of 5, here
    // 110, and a height is lowered to one, here 105.
    width = RoundToInt(extent.width() / 0.4);
    if (width % 5 != 0) width += 5 - width % 5;
    height = RoundToInt(extent.height() / 0.4);
    height -= height % 5;
}

// Takes the height in world units and returns plain pixels, where MeasureText takes pixels and
// scales and rounds its result.
void TPCDrawEngine::MeasureTextDevice(const QString& text, const TCanvasFont& font, int32_t height,
                                      double widthFactor, int32_t angle, int32_t& width,
                                      int32_t& textHeight) {
    FCanvas->SetFont(TextFont(font, ToDeviceLength(height), widthFactor, angle));
    const QSize extent = FCanvas->TextExtent(text);
    width = extent.width();
    textHeight = extent.height();
}

// ---- Grips ---------------------------------------------------------------------------------

void TPCDrawEngine::DrawGrip(int32_t x, int32_t y, TColor color, int32_t size, int32_t style) {
    FCanvas->SetPen(TCanvasPen{color, 1, psSolid, pmCopy});
    FCanvas->SetBrush(TCanvasBrush{color, bsSolid});
    const TPoint p = ToDevice(TPoint{x, y});
    // The size is half a side: s = 4 gives a square from p.X - 4 to p.X + 4. The disc of style 1
    // reaches one pixel further on each side.
    const int32_t s = ToDeviceLength(size);
    switch (style) {
    case 0:
        FCanvas->Rectangle(p.X - s, p.Y - s, p.X + s, p.Y + s);
        break;
    case 1:
        FCanvas->Ellipse(p.X - s - 1, p.Y - s - 1, p.X + s + 1, p.Y + s + 1);
        break;
    case 2:
        FCanvas->Line(p.X - s, p.Y, p.X + s, p.Y);
        FCanvas->Line(p.X, p.Y - s, p.X, p.Y + s);
        break;
    case 3:
        FCanvas->Line(p.X - s, p.Y - s, p.X + s, p.Y + s);
        FCanvas->Line(p.X - s, p.Y + s, p.X + s, p.Y - s);
        break;
    default:
        break;
    }
}
