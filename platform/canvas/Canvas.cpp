#include "Canvas.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <cmath>

QColor ColorToQColor(TColor color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color) {
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

namespace {

TColor RgbToColor(QRgb rgb) {
    return TColor(qRed(rgb)) | (TColor(qGreen(rgb)) << 8) | (TColor(qBlue(rgb)) << 16);
}

// (left, top, right, bottom) with right and bottom excluded -> an ordered Qt rectangle.
QRect BoxRect(int left, int top, int right, int bottom) {
    // In 64 bits: a box may span more than the int range (far off the device).
    const int64_t l = std::min(left, right), r = std::max(left, right);
    const int64_t t = std::min(top, bottom), b = std::max(top, bottom);
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    return QRect(int(l), int(t), int(std::min(r - l, kMax)), int(std::min(b - t, kMax)));
}

Qt::FillRule ToFillRule(TFillMode mode) {
    return mode == fmWinding ? Qt::WindingFill : Qt::OddEvenFill;
}

// Dash patterns of thin pens, in pixels: dash 18/6, dot 3/3, dash-dot 9/6/3/6,
// dash-dot-dot 9/3/3/3/3/3. Pens wider than one pixel draw solid.
QList<qreal> DashPattern(TPenStyle style) {
    switch (style) {
    case psDash:
        return {18, 6};
    case psDot:
        return {3, 3};
    case psDashDot:
        return {9, 6, 3, 6};
    case psDashDotDot:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style) {
    switch (style) {
    case bsSolid:
        return Qt::SolidPattern;
    case bsClear:
        return Qt::NoBrush;
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

// The image mirrored as the box asks, with the transparent colour made see-through.
QImage PrepareImage(const QImage& image, bool mirrorX, bool mirrorY, const TColor* transparentColor) {
    QImage result = (mirrorX || mirrorY) ? image.mirrored(mirrorX, mirrorY) : image;
    if (transparentColor) {
        result = result.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = ColorToQColor(*transparentColor).rgb() & 0xFFFFFF;
        for (int y = 0; y < result.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = 0; x < result.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
        }
    }
    return result;
}

} // namespace

// ---- TRegion -------------------------------------------------------------------------------

namespace {

// Regions are scan-converted row by row, so their size grows with their height (and Qt gives
// up on polygons about a hundred thousand rows tall): shapes that reach beyond the limit box,
// far outside any screen, are cut to it first.
const QRect& RegionLimitBox() {
    static const QRect box(-RegionLimit, -RegionLimit, 2 * RegionLimit, 2 * RegionLimit);
    return box;
}

QRegion LimitedPolygonRegion(const QPolygon& points, Qt::FillRule rule) {
    if (RegionLimitBox().contains(points.boundingRect())) return QRegion(points, rule);
    QPainterPath path;
    path.setFillRule(rule);
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    QPainterPath limit;
    limit.addRect(RegionLimitBox());
    const QPolygon clipped = path.intersected(limit).toFillPolygon().toPolygon();
    if (clipped.size() < 3) return QRegion();
    return QRegion(clipped, Qt::WindingFill);
}

} // namespace

TRegion TRegion::FromPolygon(const QPolygon& points, TFillMode mode) {
    if (points.size() < 3) return TRegion();
    return TRegion(LimitedPolygonRegion(points, ToFillRule(mode)));
}

TRegion TRegion::FromEllipse(int left, int top, int right, int bottom) {
    const QRect box = BoxRect(left, top, right, bottom);
    if (box.isEmpty()) return TRegion();
    if (RegionLimitBox().contains(box)) return TRegion(QRegion(box, QRegion::Ellipse));
    QPainterPath path;
    path.addEllipse(QRectF(box));
    return FromPath(path);
}

TRegion TRegion::FromRect(int left, int top, int right, int bottom) {
    return TRegion(QRegion(BoxRect(left, top, right, bottom).intersected(RegionLimitBox())));
}

TRegion TRegion::FromPath(const QPainterPath& path) {
    const QPolygon polygon = path.toFillPolygon().toPolygon();
    if (polygon.size() < 3) return TRegion();
    return TRegion(LimitedPolygonRegion(polygon, path.fillRule()));
}

// ---- TBitmapGraphic ------------------------------------------------------------------------

TColor TBitmapGraphic::TransparentColor() const {
    if (Image.isNull()) return clBlack;
    return RgbToColor(Image.pixel(0, Image.height() - 1));
}

void TBitmapGraphic::Draw(TCanvas& canvas, int left, int top, int right, int bottom) const {
    if (Empty()) return;
    const TColor key = TransparentColor();
    canvas.DrawImage(left, top, right, bottom, Image, Transparent ? &key : nullptr);
}

// ---- TQtCanvas -----------------------------------------------------------------------------

TQtCanvas::TQtCanvas(QPaintDevice& device) : FOwnPainter(std::make_unique<QPainter>(&device)) {
    FPainter = FOwnPainter.get();
    Init();
}

TQtCanvas::TQtCanvas(QPainter& painter) : FPainter(&painter) {
    Init();
}

TQtCanvas::~TQtCanvas() {
    Flush();
    FXorPainter.reset();
    if (FOwnPainter && FOwnPainter->isActive()) FOwnPainter->end();
}

void TQtCanvas::Init() {
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setBackgroundMode(Qt::TransparentMode);
    QPaintEngine* engine = FPainter->paintEngine();
    FDirectXor = engine && engine->type() == QPaintEngine::Raster && FPainter->device() &&
                 FPainter->device()->devType() == QInternal::Image;
    FTransform = FPainter->worldTransform();
}

QPainter& TQtCanvas::Prepare(bool withPen, bool withBrush) {
    QPainter* painter = FPainter;
    const TCanvasPen& pen = Pen();
    const bool xorMode = pen.Mode == pmXor;
    if (xorMode && !FDirectXor) {
        if (!FXorBuffer) {
            const QSize size = Size();
            FXorBuffer = std::make_unique<QImage>(std::max(1, size.width()), std::max(1, size.height()),
                                                  QImage::Format_RGB32);
            FXorBuffer->fill(Qt::black);
            FXorPainter = std::make_unique<QPainter>(FXorBuffer.get());
            FXorPainter->setRenderHint(QPainter::Antialiasing, false);
            if (FClipped)
                FXorPainter->setClipRegion(FClip);
        }
        painter = FXorPainter.get();
        painter->setWorldTransform(FTransform);
    }
    painter->setCompositionMode(xorMode ? QPainter::RasterOp_SourceXorDestination
                                        : QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::TextAntialiasing, !xorMode);

    if (!withPen || pen.Style == psClear) {
        painter->setPen(Qt::NoPen);
    } else {
        QPen qpen(ColorToQColor(pen.Color));
        const int width = std::max(1, pen.Width);
        qpen.setWidth(width);
        const QList<qreal> dashes = width <= 1 ? DashPattern(pen.Style) : QList<qreal>();
        if (!dashes.isEmpty()) {
            qpen.setDashPattern(dashes);
            qpen.setCapStyle(Qt::FlatCap);
        } else {
            qpen.setCapStyle(width <= 1 ? Qt::SquareCap : Qt::RoundCap);
        }
        qpen.setJoinStyle(width <= 1 ? Qt::MiterJoin : Qt::RoundJoin);
        painter->setPen(qpen);
    }

    const TCanvasBrush& brush = Brush();
    if (!withBrush || brush.Style == bsClear)
        painter->setBrush(Qt::NoBrush);
    else
        painter->setBrush(QBrush(ColorToQColor(brush.Color), ToQtBrushStyle(brush.Style)));
    return *painter;
}

void TQtCanvas::AddOrDraw(const QPainterPath& shape, bool fill) {
    if (FPathState == TPathState::Recording) {
        FPath.addPath(FTransform.map(shape));
        return;
    }
    QPainter& painter = Prepare(true, fill);
    QPainterPath path = shape;
    path.setFillRule(ToFillRule(FillMode()));
    painter.drawPath(path);
}

void TQtCanvas::Line(int x1, int y1, int x2, int y2) {
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.moveTo(x1, y1);
        shape.lineTo(x2, y2);
        FPath.addPath(FTransform.map(shape));
        return;
    }
    Prepare(true, false).drawLine(x1, y1, x2, y2);
}

void TQtCanvas::Polyline(const QPolygon& points) {
    if (points.isEmpty()) return;
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.addPolygon(QPolygonF(points));
        FPath.addPath(FTransform.map(shape));
        return;
    }
    Prepare(true, false).drawPolyline(points);
}

void TQtCanvas::Polygon(const QPolygon& points) {
    if (points.isEmpty()) return;
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.addPolygon(QPolygonF(points));
        shape.closeSubpath();
        FPath.addPath(FTransform.map(shape));
        return;
    }
    Prepare(true, true).drawPolygon(points, ToFillRule(FillMode()));
}

namespace {

// The box a shape's outline is centred on. A one-pixel outline of a Qt box covers one pixel
// more than its size, and our boxes exclude their right and bottom edges; an inside-frame pen
// keeps its whole width inside the box.
QRectF OutlineBox(const QPainter& painter, const TCanvasPen& pen, const QRect& box) {
    if (painter.pen().style() == Qt::NoPen) return box;
    const int width = std::max(1, pen.Width);
    if (pen.Style == psInsideFrame && width > 1) {
        const double half = width / 2.0;
        return QRectF(box.left() + half, box.top() + half, box.width() - width, box.height() - width);
    }
    return box.adjusted(0, 0, -1, -1);
}

} // namespace

void TQtCanvas::Rectangle(int left, int top, int right, int bottom) {
    const QRect box = BoxRect(left, top, right, bottom);
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.addRect(box);
        FPath.addPath(FTransform.map(shape));
        return;
    }
    QPainter& painter = Prepare(true, true);
    painter.drawRect(OutlineBox(painter, Pen(), box));
}

void TQtCanvas::Ellipse(int left, int top, int right, int bottom) {
    const QRect box = BoxRect(left, top, right, bottom);
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.addEllipse(box);
        FPath.addPath(FTransform.map(shape));
        return;
    }
    QPainter& painter = Prepare(true, true);
    painter.drawEllipse(OutlineBox(painter, Pen(), box));
}

void TQtCanvas::PolyBezier(const QPolygon& points) {
    if (points.size() < 4) return;
    QPainterPath shape;
    shape.moveTo(points[0]);
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        shape.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (FPathState == TPathState::Recording) {
        FPath.addPath(FTransform.map(shape));
        return;
    }
    Prepare(true, false).drawPath(shape);
}

void TQtCanvas::FillRect(int left, int top, int right, int bottom) {
    QPainter& painter = Prepare(false, true);
    painter.drawRect(BoxRect(left, top, right, bottom));
}

QFont TQtCanvas::MakeQFont() {
    const TCanvasFont& f = Font();
    QFont font(f.Name);
    font.setPixelSize(std::max(1, f.Height));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    font.setKerning(false);
    if (f.Width > 0) {
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0) {
            const double stretch = std::nearbyint(double(f.Width) * 100.0 / natural);
            font.setStretch(int(std::clamp(stretch, 1.0, 4000.0)));
        }
    }
    return font;
}

void TQtCanvas::TextOut(int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    const QFont font = MakeQFont();
    const QFontMetrics metrics(font);
    QTransform placement;
    placement.translate(x, y);
    placement.rotate(-Font().Escapement / 10.0);
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.addText(0, metrics.ascent(), font, text);
        FPath.addPath((placement * FTransform).map(shape));
        return;
    }
    QPainter& painter = Prepare(false, false);
    painter.save();
    painter.setPen(ColorToQColor(Font().Color));
    painter.setFont(font);
    painter.setWorldTransform(placement * FTransform);
    painter.drawText(0, metrics.ascent(), text);
    painter.restore();
}

QSize TQtCanvas::TextExtent(const QString& text) {
    const QFontMetrics metrics(MakeQFont());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

int TQtCanvas::AverageCharWidth() {
    TCanvasFont natural = Font();
    natural.Width = 0;
    QFont font(natural.Name);
    font.setPixelSize(std::max(1, natural.Height));
    font.setBold(natural.Bold);
    font.setItalic(natural.Italic);
    return QFontMetrics(font).averageCharWidth();
}

void TQtCanvas::DrawImage(int left, int top, int right, int bottom, const QImage& image,
                          const TColor* transparentColor) {
    if (image.isNull() || left == right || top == bottom) return;
    const QImage prepared = PrepareImage(image, left > right, top > bottom, transparentColor);
    QPainter& painter = Prepare(false, false);
    painter.drawImage(BoxRect(left, top, right, bottom), prepared);
}

void TQtCanvas::BeginPath() {
    FPath = QPainterPath();
    FPathState = TPathState::Recording;
}

void TQtCanvas::EndPath() {
    if (FPathState == TPathState::Recording) FPathState = TPathState::Closed;
}

void TQtCanvas::AbortPath() {
    FPath = QPainterPath();
    FPathState = TPathState::None;
}

void TQtCanvas::StrokePath() {
    EndPath();
    if (FPathState != TPathState::Closed) return;
    QPainterPath path = FPath;
    AbortPath();
    QPainter& painter = Prepare(true, false);
    painter.save();
    painter.resetTransform(); // the path holds device points already
    painter.drawPath(path);
    painter.restore();
}

void TQtCanvas::FillPath() {
    EndPath();
    if (FPathState != TPathState::Closed) return;
    QPainterPath path = FPath;
    path.setFillRule(ToFillRule(FillMode()));
    AbortPath();
    QPainter& painter = Prepare(false, true);
    painter.save();
    painter.resetTransform();
    painter.drawPath(path);
    painter.restore();
}

void TQtCanvas::StrokeAndFillPath() {
    EndPath();
    if (FPathState != TPathState::Closed) return;
    QPainterPath path = FPath;
    path.setFillRule(ToFillRule(FillMode()));
    AbortPath();
    QPainter& painter = Prepare(true, true);
    painter.save();
    painter.resetTransform();
    painter.drawPath(path);
    painter.restore();
}

TRegion TQtCanvas::PathToRegion() {
    EndPath();
    if (FPathState != TPathState::Closed) return TRegion();
    QPainterPath path = FPath;
    path.setFillRule(ToFillRule(FillMode()));
    AbortPath();
    return TRegion::FromPath(path);
}

void TQtCanvas::SetClipRegion(const TRegion* region) {
    FClipped = region != nullptr;
    FClip = region ? region->Data() : QRegion();
    for (QPainter* painter : {FPainter, FXorPainter.get()}) {
        if (!painter) continue;
        if (!region) {
            painter->setClipping(false);
            continue;
        }
        // The region is in device pixels: set it without the world transform.
        const QTransform saved = painter->worldTransform();
        painter->resetTransform();
        painter->setClipRegion(region->Data());
        painter->setWorldTransform(saved);
    }
}

void TQtCanvas::SetWorldTransform(const QTransform& transform) {
    FTransform = transform;
    FPainter->setWorldTransform(transform);
    if (FXorPainter) FXorPainter->setWorldTransform(transform);
}

void TQtCanvas::ResetWorldTransform() {
    SetWorldTransform(QTransform());
}

QTransform TQtCanvas::WorldTransform() const {
    return FTransform;
}

QSize TQtCanvas::Size() const {
    const QPaintDevice* device = FPainter->device();
    return device ? QSize(device->width(), device->height()) : QSize();
}

int TQtCanvas::PixelsPerInch() const {
    const QPaintDevice* device = FPainter->device();
    return device ? device->logicalDpiX() : 96;
}

void TQtCanvas::Flush() {
    if (!FXorBuffer) return;
    // The back buffer starts black and XOR drawing leaves black where it cancels out; the
    // rest is laid over the device.
    QImage overlay = FXorBuffer->convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < overlay.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        for (int x = 0; x < overlay.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0) line[x] = 0;
    }
    FPainter->save();
    FPainter->resetTransform();
    FPainter->setClipping(false);
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->drawImage(0, 0, overlay);
    FPainter->restore();
}

// ---- TImageCanvas --------------------------------------------------------------------------

TImageCanvasStore::TImageCanvasStore(int width, int height, TColor background)
    : FImage(std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32)) {
    FImage->fill(ColorToQColor(background));
}

TImageCanvas::TImageCanvas(int width, int height, TColor background)
    : TImageCanvasStore(width, height, background), TQtCanvas(*FImage) {}

TColor TImageCanvas::Pixel(int x, int y) const {
    if (!FImage->valid(x, y)) return 0;
    return RgbToColor(FImage->pixel(x, y));
}
