// Playback of a metafile's records onto a canvas. The records' logical coordinates pass
// through the world transform, the page transform (map mode, window and viewport), the map
// from the frame (in reference-device pixels) onto the destination box, and the canvas's own
// transform at the time of the call.

#include "Cp1252.h"
#include "Dib.h"
#include "EmfFormat.h"
#include "MetafileInternal.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

using namespace Emf;

namespace MetafileInternal {

namespace {

// How deep SAVEDC may nest, and how many rectangles a region may bring before its bounding
// box stands for it.
constexpr int MaxSavedStates = 4096;
// FillRegion obeys the same limit, and so does ApplyClip, where the clip combined from several
// records can have more rectangles than any one record brought.
constexpr uint32_t MaxRegionRects = 4096;
// Limits of font sizes and pen widths in logical units.
constexpr int64_t MaxFontSize = 1 << 16;
constexpr int64_t MaxPenWidth = 1 << 20;
// Device coordinates of clip regions are kept within this.
constexpr double MaxRegionCoordinate = 4.0 * RegionLimit;
// Stays in force when a font record gives height 0, and serves for the stock fonts.
constexpr int DefaultFontHeight = 16;
// Text taller or wider than this on the device is not drawn.
constexpr double MaxTextPixels = 16384;
// The largest ratio between the strongest and the weakest scaling of text that Legible accepts.
constexpr double MaxTextStretch = 64;

// One entry of the metafile's object table. Kind tells which of the three members counts; the
// others keep their defaults.
struct TObject {
    // Empty marks a slot not yet filled or deleted again. Other marks an object that takes up its
    // slot but changes nothing when selected, such as a palette.
    enum class TKind { Empty, Pen, Brush, Font, Other };
    TKind Kind = TKind::Empty;
    TCanvasPen Pen;
    TCanvasBrush Brush;
    TCanvasFont Font;
};

// The playback device context: what SAVEDC keeps and RESTOREDC brings back.
struct TDcState {
    TCanvasPen Pen;
    TCanvasBrush Brush{clWhite, bsSolid};
    TCanvasFont Font;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    // Opaque from the start, so text gets a background cell and hatches a background colour until
    // a record sets another mode.
    uint32_t BkMode = OPAQUE;
    uint32_t Rop2 = R2_COPYPEN;
    uint32_t TextAlign = 0;
    uint32_t MapMode = MM_TEXT;
    // Arc compares this with 2 for clockwise; every other value counts as counter-clockwise.
    uint32_t ArcDirection = 1; // counter-clockwise
    TFillMode FillMode = fmAlternate;
    QPointF WindowOrg{0, 0};
    QPointF ViewportOrg{0, 0};
    // The extents matter in the isotropic and anisotropic map modes alone; 1 by 1 in both gives a
    // scale of 1 there.
    QSizeF WindowExt{1, 1};
    QSizeF ViewportExt{1, 1};
    QTransform World;
    QPoint Current{0, 0};
    // False means no clip at all and Clip is ignored. True with an empty Clip is the opposite:
    // nothing shows.
    bool Clipped = false;
    // Kept after mapping, so that later changes of the world or page transform do not move a clip
    // already set.
    QRegion Clip; // destination device pixels
};

TCanvasFont DefaultFont() {
    TCanvasFont font;
    font.Height = DefaultFontHeight;
    return font;
}

// Relies on the hatch styles standing side by side in TBrushStyle, from bsHorizontal to
// bsDiagCross, as the cast in BrushFromStyle does.
bool IsHatch(TBrushStyle style) {
    return style >= bsHorizontal && style <= bsDiagCross;
}

// Infinities and NaNs can come straight from the floats of a world transform record, or from
// products that overflow. The drawing methods give up on such a transform before any point goes
// through it.
bool Finite(const QTransform& t) {
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
           std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// Coordinates handed to the canvas stay within this, so that its box widths fit an int.
constexpr double CoordinateLimit = (1 << 30) - 1;

// Rounds to a whole coordinate; NaN and infinity become 0. Two results differ by at most 2 *
// 1073741823 = 2147483646, which still fits an int, so right - left cannot overflow.
int Coord(double v) {
    if (!std::isfinite(v)) return 0;
    return int(std::nearbyint(std::clamp(v, -CoordinateLimit, CoordinateLimit)));
}

// The counterpart of Coord for clip regions, with a tighter limit. It leaves the rounding to the
// caller.
double ClampCoordinate(double v) {
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -MaxRegionCoordinate, MaxRegionCoordinate);
}

// Turns the style bits of a pen record into the nearest pen style of the canvas. A user-defined
// dash pattern becomes a plain dash, and styles without a case become solid. The top byte of the
// colour is dropped.
TCanvasPen PenFromStyle(uint32_t style, int64_t width, TColor color) {
    TCanvasPen pen;
    pen.Color = color & 0xFFFFFF;
    // The sign is removed in 64 bits, because the most negative 32-bit width has no positive
    // counterpart in 32 bits. A width of -3 gives 3; anything above 1048576 is cut to that.
    pen.Width = int(std::clamp<int64_t>(width < 0 ? -width : width, 0, MaxPenWidth));
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
    case PS_USERSTYLE:
        pen.Style = psDash;
        break;
    case PS_DOT:
    case PS_ALTERNATE:
        pen.Style = psDot;
        break;
    case PS_DASHDOT:
        pen.Style = psDashDot;
        break;
    case PS_DASHDOTDOT:
        pen.Style = psDashDotDot;
        break;
    case PS_NULL:
        pen.Style = psClear;
        break;
    case PS_INSIDEFRAME:
        pen.Style = psInsideFrame;
        break;
    default:
        pen.Style = psSolid;
        break;
    }
    return pen;
}

// The cast for hatches needs the bs styles from bsHorizontal on to follow the order of the HS_
// numbers: the hatch number is simply added to bsHorizontal. A hatch number above HS_DIAGCROSS
// falls through to a solid brush, as do other brush styles.
TCanvasBrush BrushFromStyle(uint32_t style, TColor color, uint32_t hatch) {
    TCanvasBrush brush;
    brush.Color = color & 0xFFFFFF;
    if (style == BS_NULL)
        brush.Style = bsClear;
    else if (style == BS_HATCHED && hatch <= HS_DIAGCROSS)
        brush.Style = TBrushStyle(bsHorizontal + int(hatch - HS_HORIZONTAL));
    else
        brush.Style = bsSolid;
    return brush;
}

// The average colour of a pattern, which stands for the pattern.
TColor AverageColor(const QImage& image) {
    // A null image gives black, which also keeps n from being 0 in the divisions below. The sums
    // are 64 bits wide, so large images do not overflow them.
    if (image.isNull()) return clBlack;
    uint64_t r = 0, g = 0, b = 0;
    const uint64_t n = uint64_t(image.width()) * uint64_t(image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            r += uint64_t(qRed(px));
            g += uint64_t(qGreen(px));
            b += uint64_t(qBlue(px));
        }
    // TColor holds red in the lowest byte, then green, then blue. Each mean is cut down to a whole
    // number: reds of 255 and 0 give 127.
    return TColor(r / n) | (TColor(g / n) << 8) | (TColor(b / n) << 16);
}

// One playback of one metafile. The constructor notes the caller's pen, brush, font, fill mode and
// transform, Run plays the records, and the destructor puts those settings back. State records
// mostly change FState alone; the drawing methods hand it to the canvas just before they draw. The
// metafile and the canvas are held by reference and must outlive the player.
class TPlayer {
public:
    TPlayer(const TMetafile& metafile, TCanvas& canvas, const QTransform& frameMap)
        : FMetafile(metafile), FCanvas(canvas), FObjects(metafile.Header().Handles) {
        FSavedPen = canvas.Pen();
        FSavedBrush = canvas.Brush();
        FSavedFont = canvas.Font();
        FSavedFillMode = canvas.FillMode();
        FSavedTransform = canvas.WorldTransform();
        // Qt applies the left factor first: a reference-device pixel goes into the destination
        // box, then through the transform the caller had set. Later calls replace the canvas's
        // transform outright, so the caller's has to be contained here.
        FDeviceMap = frameMap * FSavedTransform;
        // Lets the destructor tell a path the records left open from one the caller is still
        // building.
        FWasInPath = canvas.InPath();
        const QRectF limit(-RegionLimit, -RegionLimit, 2.0 * RegionLimit, 2.0 * RegionLimit);
        const QSize size = canvas.Size();
        // Clips are cut to the canvas with a margin of one pixel: a 200 x 100 canvas gives -1 to
        // 201 and -1 to 101. A canvas without a size gets the widest box regions allow.
        FDeviceBox = size.isEmpty()
                         ? limit
                         : QRectF(-1, -1, size.width() + 2.0, size.height() + 2.0).intersected(limit);
        FState.Font = DefaultFont();
        const TMetafileHeader& h = metafile.Header();
        // The reference device's resolution, for the metric map modes. 1920 pixels over 508 mm
        // give about 3.78 pixels per millimetre, the same as the fallback of 96 / 25.4 for a
        // header that lacks either size.
        FPixelsPerMMX = h.Device.width() > 0 && h.Millimeters.width() > 0
                            ? double(h.Device.width()) / h.Millimeters.width()
                            : TMetafile::ScreenPixelsPerInch / 25.4;
        FPixelsPerMMY = h.Device.height() > 0 && h.Millimeters.height() > 0
                            ? double(h.Device.height()) / h.Millimeters.height()
                            : TMetafile::ScreenPixelsPerInch / 25.4;
    }

    ~TPlayer() {
        // A path begun by the records and not finished is dropped; the caller's own stays open.
        if (FCanvas.InPath() && !FWasInPath) FCanvas.AbortPath();
        // Done only when a record changed the clip, so that a picture without clipping leaves the
        // canvas's clip as it was.
        if (FClipTouched) FCanvas.SetClipRegion(nullptr);
        FCanvas.SetPen(FSavedPen);
        FCanvas.SetBrush(FSavedBrush);
        FCanvas.SetFont(FSavedFont);
        FCanvas.SetFillMode(FSavedFillMode);
        FCanvas.SetWorldTransform(FSavedTransform);
    }

    // Plays the records in order up to the end record. The loop starts at 1 because record 0 is
    // the header. Errors are caught for each record, so one unreadable record does not stop those
    // after it.
    void Run() {
        const auto& records = FMetafile.Records();
        for (size_t i = 1; i < records.size(); ++i) {
            const TMetafileRecordView r = FMetafile.RecordView(i);
            if (r.Type() == EMR_EOF) break;
            try {
                // The figure gathered so far must reach the canvas before this record takes
                // effect: its points are logical, and a new transform or pen would otherwise apply
                // to them. This is also how a figure gets into the path before ENDPATH ends it.
                if (!ContinuesFigure(r.Type())) FlushFigure(false);
                Handle(r);
            } catch (const EOndaError&) {
                // A record that does not read as its type says draws nothing.
            }
        }
        // The last figure has no later record to send it. This matters when the caller's own path
        // is open; a path of the records that is still open here is aborted by the destructor.
        FlushFigure(false);
    }

private:
    // ---- Transforms ------------------------------------------------------------------------

    QTransform Page() const {
        // Builds the scale and shift from logical units to reference-device pixels. MM_TEXT and
        // unknown modes keep a scale of 1. The metric and English modes negate sy because their y
        // axis points up while the device's points down.
        double sx = 1, sy = 1;
        switch (FState.MapMode) {
        case MM_LOMETRIC:
            // A unit of 0.1 mm: at 3.78 pixels per millimetre, 100 units are 10 mm or about 38
            // pixels.
            sx = FPixelsPerMMX / 10;
            sy = -FPixelsPerMMY / 10;
            break;
        case MM_HIMETRIC:
            sx = FPixelsPerMMX / 100;
            sy = -FPixelsPerMMY / 100;
            break;
        case MM_LOENGLISH:
            // A unit of 0.01 inch, which is 0.254 mm; at 96 pixels per inch that is 0.96 of a
            // pixel.
            sx = FPixelsPerMMX * 0.254;
            sy = -FPixelsPerMMY * 0.254;
            break;
        case MM_HIENGLISH:
            sx = FPixelsPerMMX * 0.0254;
            sy = -FPixelsPerMMY * 0.0254;
            break;
        case MM_TWIPS:
            // A unit of 1/1440 inch, so that 15 units make one pixel at 96 pixels per inch.
            sx = FPixelsPerMMX * 25.4 / 1440;
            sy = -FPixelsPerMMY * 25.4 / 1440;
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            // A window extent of 0 leaves the scale at 1 instead of dividing by it. Extents of
            // opposite sign give a negative scale, which turns the axis over.
            if (FState.WindowExt.width() != 0) sx = FState.ViewportExt.width() / FState.WindowExt.width();
            if (FState.WindowExt.height() != 0) sy = FState.ViewportExt.height() / FState.WindowExt.height();
            // Both axes take the smaller scale, each with its own sign. A window of 100 x 100 on a
            // viewport of 200 x -50 gives 2 and -0.5, which become 0.5 and -0.5.
            if (FState.MapMode == MM_ISOTROPIC) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default:
            break;
        }
        // The shift is chosen so that the window origin lands on the viewport origin. With window
        // origin 10, viewport origin 5 and scale 2, the shift is 5 - 20 = -15, and x = 10 maps to
        // 20 - 15 = 5.
        return QTransform(sx, 0, 0, sy, FState.ViewportOrg.x() - FState.WindowOrg.x() * sx,
                          FState.ViewportOrg.y() - FState.WindowOrg.y() * sy);
    }

    // From logical coordinates to the canvas's device: world first, then page, then device map. It
    // is worked out afresh on each call, so state records have nothing to invalidate.
    QTransform Full() const { return FState.World * Page() * FDeviceMap; }

    // Sets the canvas's transform for logical coordinates; false when it cannot be used.
    bool ApplyTransform(const QTransform& transform) {
        // Replaces the canvas's transform rather than adding to it. On false the canvas keeps the
        // old one, so the caller must not draw.
        if (!Finite(transform)) return false;
        FCanvas.SetWorldTransform(transform);
        return true;
    }

    // ---- Drawing ---------------------------------------------------------------------------

    TPenMode Mix() const {
        // The three raster operations that invert what lies beneath become xor; all others are
        // drawn as a plain copy.
        return (FState.Rop2 == R2_XORPEN || FState.Rop2 == R2_NOTXORPEN || FState.Rop2 == R2_NOT) ? pmXor
                                                                                                  : pmCopy;
    }

    void UsePenAndBrush() {
        // The mode travels to the canvas in the pen, also for fills and images, so it is set on a
        // copy and FState.Pen stays as it was selected.
        TCanvasPen pen = FState.Pen;
        pen.Mode = Mix();
        FCanvas.SetPen(pen);
        FCanvas.SetBrush(FState.Brush);
        FCanvas.SetFillMode(FState.FillMode);
    }

    // Draws a shape with the current pen and brush; a hatched brush on an opaque background
    // first fills the shape with the background colour.
    void Shape(bool filled, const std::function<void()>& draw) {
        // The callback draws in logical coordinates and may run twice, so it must neither change
        // the player's state nor use up what it draws.
        if (!ApplyTransform(Full())) return;
        // Skipped inside a path, where drawing adds to the path: a second pass would add the shape
        // twice. The pass uses a clear pen, so the background fill leaves no outline of its own.
        if (filled && !FCanvas.InPath() && FState.BkMode == OPAQUE && IsHatch(FState.Brush.Style)) {
            TCanvasPen clear;
            clear.Style = psClear;
            clear.Mode = Mix();
            FCanvas.SetPen(clear);
            FCanvas.SetBrush(TCanvasBrush{FState.BkColor, bsSolid});
            FCanvas.SetFillMode(FState.FillMode);
            draw();
        }
        UsePenAndBrush();
        draw();
    }

    // Fills a box given in the coordinates of the passed transform. The canvas keeps that
    // transform and the brush afterwards, so a caller that goes on drawing has to set its own
    // again.
    void FillBox(const QTransform& transform, int left, int top, int right, int bottom, TCanvasBrush brush,
                 TPenMode mode) {
        if (!ApplyTransform(transform)) return;
        TCanvasPen pen;
        pen.Mode = mode;
        FCanvas.SetPen(pen);
        FCanvas.SetBrush(brush);
        FCanvas.FillRect(left, top, right, bottom);
    }

    // ---- Points ----------------------------------------------------------------------------

    static QPolygon Points(const TMetafileRecordView& r, uint32_t at, uint32_t count, bool wide) {
        // Wide points are two 32-bit numbers, 8 bytes in all; narrow ones are two 16-bit numbers,
        // 4 bytes. For points starting at byte 28, the third one is read at 28 + 16 = 44 or at 28
        // + 8 = 36.
        QPolygon points;
        points.reserve(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i) {
            if (wide)
                points.append(QPoint(r.I32(at + 8 * i), r.I32(at + 8 * i + 4)));
            else
                points.append(QPoint(r.I16(at + 4 * i), r.I16(at + 4 * i + 2)));
        }
        return points;
    }

    static bool ContinuesFigure(uint32_t type) {
        // Run leaves the figure open before these records. CLOSEFIGURE belongs here because it
        // needs the figure still gathered; otherwise Run would already have sent it as an open
        // polyline.
        return type == EMR_LINETO || type == EMR_POLYLINETO || type == EMR_POLYLINETO16 ||
               type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIERTO16 || type == EMR_CLOSEFIGURE ||
               type == EMR_ARCTO;
    }

    // Inside a path, lines and curves from the current position build one figure, which
    // goes to the canvas as a polyline (or a polygon when the figure is closed).
    void FlushFigure(bool close) {
        // With fewer than two points there is nothing to draw. That test comes first, so the usual
        // call with no figure leaves the canvas's transform and pen alone.
        if (FFigure.size() >= 2 && ApplyTransform(Full())) {
            UsePenAndBrush();
            if (close)
                FCanvas.Polygon(FFigure);
            else
                FCanvas.Polyline(FFigure);
        }
        // Emptied even when the transform was unusable, so that old points cannot run into the
        // next figure.
        FFigure.clear();
    }

    void ExtendFigure(const QPolygon& points) {
        // A new figure begins at the current position, so this must be called before
        // FState.Current moves on. Later points join directly, since the figure's last point is
        // then the current position.
        if (FFigure.isEmpty()) FFigure.append(FState.Current);
        FFigure += points;
    }

    // The points of cubic curves from start through the given control and end points.
    static QPolygon Flatten(const QPoint& start, const QPolygon& points) {
        // Used inside paths, where the figure is a polyline and cannot hold curves. The start
        // point is left out of the result because ExtendFigure has it already. Points left over
        // after the last full group of three are ignored, and the results are rounded to whole
        // logical units.
        QPainterPath path(start);
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        QPolygon result;
        const QList<QPolygonF> parts = path.toSubpathPolygons();
        for (const QPolygonF& part : parts)
            for (qsizetype i = 1; i < part.size(); ++i)
                result.append(part[i].toPoint());
        return result;
    }

    void LineTo(const QPolygon& points) {
        // Outside a path the line is drawn at once; inside one its points join the figure. The
        // current position moves to the last point in both cases, after its old value has served
        // as the start.
        if (points.isEmpty()) return;
        if (FCanvas.InPath()) {
            ExtendFigure(points);
        } else {
            QPolygon line = points;
            line.prepend(FState.Current);
            if (line.size() == 2)
                Shape(false, [&] { FCanvas.Line(line[0].x(), line[0].y(), line[1].x(), line[1].y()); });
            else
                Shape(false, [&] { FCanvas.Polyline(line); });
        }
        FState.Current = points.last();
    }

    void BezierTo(const QPolygon& points) {
        // Each curve needs three points, so the list is cut to a multiple of three: 7 points give
        // 7 / 3 * 3 = 6, and the seventh is dropped.
        const QPolygon curves = points.mid(0, points.size() / 3 * 3);
        if (curves.isEmpty()) return;
        if (FCanvas.InPath()) {
            ExtendFigure(Flatten(FState.Current, curves));
        } else {
            QPolygon all = curves;
            all.prepend(FState.Current);
            Shape(false, [&] { FCanvas.PolyBezier(all); });
        }
        FState.Current = curves.last();
    }

    // Several polygons filled as one shape (holes by the fill mode), through a path of the
    // canvas unless a path is being built already.
    void PolyPolygon(const std::vector<QPolygon>& polygons) {
        // Decided before drawing, because BeginPath itself makes InPath true. Shape may call the
        // callback twice for a hatch, and each pass then begins and finishes a path of its own.
        // With the caller's or the records' path open, the polygons just join that path.
        const bool own = !FCanvas.InPath();
        Shape(true, [&] {
            if (own) FCanvas.BeginPath();
            for (const QPolygon& polygon : polygons)
                FCanvas.Polygon(polygon);
            if (own) FCanvas.StrokeAndFillPath();
        });
    }

    std::vector<QPolygon> PolyPolyPoints(const TMetafileRecordView& r, bool wide) {
        // The number of polygons stands at byte 24, their point counts from byte 32, and the
        // points of all of them follow in one run. Two polygons of 3 and 4 narrow points start at
        // 32 + 8 = 40 and at 40 + 12 = 52.
        const uint32_t polys = r.U32(24);
        uint32_t at = 32 + 4 * polys;
        std::vector<QPolygon> result;
        for (uint32_t i = 0; i < polys; ++i) {
            const uint32_t count = r.U32(32 + 4 * i);
            result.push_back(Points(r, at, count, wide));
            at += count * (wide ? 8 : 4);
        }
        return result;
    }

    // The elliptic arc of the box from the ray through start to the ray through end.
    QPolygon Arc(const QRectF& rect, const QPointF& start, const QPointF& end) const {
        // Returns the arc as a polyline in logical units, or nothing for a box without width or
        // height. The comparisons are written negated so that NaN is turned away too.
        const double rx = rect.width() / 2, ry = rect.height() / 2;
        if (!(rx > 0) || !(ry > 0)) return {};
        const QPointF c = rect.center();
        // Dividing by the radii turns the ellipse into a unit circle, which gives the angle Qt
        // expects. The minus is there because Qt counts angles counter-clockwise while y grows
        // downwards. In a box from (0, 0) to (200, 100), the point (200, 50) is at 0 degrees and
        // (100, 0) at 90.
        const double t1 =
            std::atan2(-(start.y() - c.y()) / ry, (start.x() - c.x()) / rx) * 180 / std::numbers::pi;
        const double t2 =
            std::atan2(-(end.y() - c.y()) / ry, (end.x() - c.x()) / rx) * 180 / std::numbers::pi;
        double sweep = t2 - t1;
        // Brings the sweep to the sign of the direction. From 0 to 90 degrees it is 90
        // counter-clockwise, or 90 - 360 = -270 clockwise. Equal angles give a full turn, hence
        // the comparisons that include 0. Both angles lie within -180 to 180, so two steps
        // suffice.
        if (FState.ArcDirection == 2) {
            while (sweep >= 0)
                sweep -= 360;
        } else {
            while (sweep <= 0)
                sweep += 360;
        }
        QPainterPath path;
        // Moves to the start of the arc first; arcTo alone would draw a line to it from the path's
        // origin.
        path.arcMoveTo(rect, t1);
        path.arcTo(rect, t1, sweep);
        const QList<QPolygonF> parts = path.toSubpathPolygons();
        return parts.isEmpty() ? QPolygon() : parts.first().toPolygon();
    }

    // ---- Text ------------------------------------------------------------------------------

    static double EmPerCell(const QString& family) {
        // Each thread keeps its own: pages may be played on a printer's drawing thread.
        thread_local QHash<QString, double> cache;
        // The ratio of a family's em size to its full line height, measured at 1000 pixels so that
        // rounding hardly matters. A line height of 1150 gives about 0.87, with which FontFrom
        // turns a cell height of 23 into a font size of 20.
        const auto it = cache.constFind(family);
        if (it != cache.constEnd()) return *it;
        QFont font(family);
        font.setPixelSize(1000);
        const double height = QFontMetricsF(font).height();
        const double ratio = height > 0 ? 1000.0 / height : 1.0;
        // Families beyond the first 256 are measured on each use, which bounds the memory a thread
        // can spend on names taken from pictures.
        if (cache.size() < 256) cache.insert(family, ratio);
        return ratio;
    }

    // Reads a LOGFONTW at the given offset. A negative height is the em size itself, a positive
    // one is the cell height and goes through EmPerCell, and 0 keeps the default.
    static TCanvasFont FontFrom(const TMetafileRecordView& r, uint32_t at) {
        TCanvasFont font = DefaultFont();
        const int64_t height = r.I32(at);
        QString face;
        // The name fills at most 32 UTF-16 units and may lack a final zero, so the loop ends at
        // either.
        for (uint32_t i = 0; i < 32; ++i) {
            const uint16_t c = r.U16(at + 28 + 2 * i);
            if (c == 0) break;
            face.append(QChar(c));
        }
        // The name has to be settled before the height, because EmPerCell measures that very
        // family. An empty name keeps the default one.
        if (!face.isEmpty()) font.Name = face;
        if (height < 0)
            font.Height = int(std::clamp<int64_t>(-height, 1, MaxFontSize));
        else if (height > 0)
            font.Height = int(
                std::clamp<double>(std::nearbyint(double(height) * EmPerCell(font.Name)), 1, MaxFontSize));
        const int64_t width = r.I32(at + 4);
        font.Width = int(std::clamp<int64_t>(width < 0 ? -width : width, 0, MaxFontSize));
        // Tenths of a degree, reduced to less than a full turn with the sign kept: 3700 becomes
        // 100, and -900 stays -900.
        font.Escapement = int(r.I32(at + 8) % 3600);
        // The canvas knows only bold or not; weights from 600 (semibold) up count as bold, 500
        // (medium) does not.
        font.Bold = r.I32(at + 16) >= 600;
        font.Italic = r.U8(at + 20) != 0;
        font.Underline = r.U8(at + 21) != 0;
        font.StrikeOut = r.U8(at + 22) != 0;
        return font;
    }

    // Whether text of the font comes out at least half a pixel and at most MaxTextPixels
    // tall and wide through the transform, stretched no more than MaxTextStretch times one
    // way than the other (the font's own width included, against a natural width of about
    // half its height). The painter's glyph cache fails on glyphs squeezed beyond that, and
    // nobody reads them.
    static bool Legible(const QTransform& t, const TCanvasFont& font) {
        // Finds the transform's largest and smallest scaling in any direction, whatever its
        // rotation or shear. For scales of 2 and 0.5, sum is 4.25 and det is 1, so root is 3.75,
        // which gives sqrt(4) = 2 and sqrt(0.25) = 0.5. Rounding can push the differences slightly
        // below 0, so they are held at 0 before the square roots.
        const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
        const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
        const double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
        const double largest = std::sqrt((sum + root) / 2),
                     smallest = std::sqrt(std::max(0.0, (sum - root) / 2));
        const double size = std::max(1, font.Height);
        // A smallest scaling of 0 is turned away here as well, which keeps the division for the
        // stretch below from dividing by 0.
        if (!std::isfinite(largest) || smallest * size < 0.5) return false;
        if (largest * std::max<double>(size, 2.0 * font.Width) > MaxTextPixels) return false;
        double stretch = largest / smallest;
        // The font's own width stretches too, in either direction. Height 20 with width 40 gives
        // 4; width 5 gives 0.5, which counts as 2.
        if (font.Width > 0) {
            const double own = 2.0 * font.Width / size;
            stretch *= std::max(own, 1 / own);
        }
        return stretch <= MaxTextStretch;
    }

    static double Ascent(const TCanvasFont& f) {
        // The distance from the top of the text to its baseline in logical units, since the font
        // is built at its logical height. Qt requires a pixel size above 0.
        QFont font(f.Name);
        font.setPixelSize(std::max(1, f.Height));
        font.setBold(f.Bold);
        font.setItalic(f.Italic);
        return QFontMetricsF(font).ascent();
    }

    void Text(const TMetafileRecordView& r, bool wide) {
        // The opaque box comes first, then the background cell, then the text, each over the one
        // before. In between, the font is set before the text is measured, and the size is needed
        // to find the top left corner from the alignment. Offsets count from the start of the
        // record.
        const uint32_t count = r.U32(44), offset = r.U32(48), options = r.U32(52);
        QString text;
        if (wide) {
            text.resize(qsizetype(count));
            for (uint32_t i = 0; i < count; ++i)
                text[i] = QChar(r.U16(offset + 2 * i));
        } else if (count > 0 && r.Has(offset, count)) {
            // These bytes are read through a plain pointer, so their range is checked beforehand;
            // a range that does not fit leaves the text empty.
            text = Cp1252::Decode(r.Data() + offset, qsizetype(count));
        }
        // With TA_UPDATECP the text starts at the current position and the record's own point is
        // ignored.
        const QPoint reference =
            (FState.TextAlign & TA_UPDATECP) ? FState.Current : QPoint(r.I32(36), r.I32(40));
        const QTransform full = Full();

        // Drawn even when the record has no text, which is why the test for empty text comes after
        // it. Inside a path it is left out, because it would become part of the path.
        if ((options & ETO_OPAQUE) && !FCanvas.InPath()) {
            const int l = Coord(r.I32(56)), t = Coord(r.I32(60)), rr = Coord(r.I32(64)), b = Coord(r.I32(68));
            if (l < rr && t < b) FillBox(full, l, t, rr, b, TCanvasBrush{FState.BkColor, bsSolid}, pmCopy);
        }
        if (text.isEmpty()) return;

        TCanvasFont font = FState.Font;
        // The colour comes from the device context at the time of drawing, so a text colour set
        // after the font was selected still counts.
        font.Color = FState.TextColor;
        FCanvas.SetFont(font);
        // Text keeps upright when the page transform turns an axis over.
        const QTransform page = Page();
        QTransform unflip;
        // Mirrors around the reference point, which therefore stays in place: with y turned over
        // and the reference at 100, 110 goes to 90. Only the page transform is looked at, so a
        // world transform that mirrors still mirrors the text.
        if (page.m11() < 0 || page.m22() < 0) {
            unflip.translate(reference.x(), reference.y());
            unflip.scale(page.m11() < 0 ? -1 : 1, page.m22() < 0 ? -1 : 1);
            unflip.translate(-reference.x(), -reference.y());
        }
        const QTransform textTransform = unflip * full;
        if (!Legible(textTransform, font) || !ApplyTransform(textTransform)) return;

        const QSize extent = FCanvas.TextExtent(text);
        double dx = 0, dy = 0;
        // TA_CENTER (6) contains the bit of TA_RIGHT (2), so it serves as the mask and the result
        // is compared as a whole. Testing single bits would take centred text for right-aligned.
        const uint32_t horizontal = FState.TextAlign & TA_CENTER;
        if (horizontal == TA_CENTER)
            dx = extent.width() / 2.0;
        else if (horizontal == TA_RIGHT)
            dx = extent.width();
        // The same holds here: TA_BASELINE (24) contains the bit of TA_BOTTOM (8). Without either,
        // the reference is the top of the text.
        const uint32_t vertical = FState.TextAlign & TA_BASELINE;
        if (vertical == TA_BASELINE)
            dy = Ascent(font);
        else if (vertical == TA_BOTTOM)
            dy = extent.height();
        // Steps back from the reference by dx along the text and dy down from its top, both turned
        // by the escapement. At 900 (90 degrees, running up) with dx = 50 and dy = 0, the corner
        // lies 50 below the reference.
        const double angle = font.Escapement / 10.0 * std::numbers::pi / 180.0;
        const double c = std::cos(angle), s = std::sin(angle);
        const QPoint topLeft(Coord(reference.x() - dx * c - dy * s), Coord(reference.y() + dx * s - dy * c));

        if (FState.BkMode == OPAQUE && !FCanvas.InPath()) {
            // The cell is a box at the origin, moved to the corner and turned with the text. The
            // angle is negated because escapement runs counter-clockwise and QTransform::rotate
            // turns clockwise when y points down.
            QTransform cell;
            cell.translate(topLeft.x(), topLeft.y());
            cell.rotate(-font.Escapement / 10.0);
            FillBox(cell * textTransform, 0, 0, extent.width(), extent.height(),
                    TCanvasBrush{FState.BkColor, bsSolid}, pmCopy);
            // FillBox left the cell's transform on the canvas. The result needs no check, as the
            // same transform was accepted above.
            ApplyTransform(textTransform);
        }
        TCanvasPen pen = FState.Pen;
        pen.Mode = Mix();
        FCanvas.SetPen(pen);
        FCanvas.TextOut(topLeft.x(), topLeft.y(), text);
        // The position moves along the baseline direction by the width less twice the alignment
        // offset. For text 80 wide that is 80 when left-aligned, 80 - 160 = -80 when
        // right-aligned, and 0 when centred.
        if (FState.TextAlign & TA_UPDATECP)
            FState.Current = QPoint(Coord(reference.x() + (extent.width() - 2 * dx) * c),
                                    Coord(reference.y() - (extent.width() - 2 * dx) * s));
    }

    // ---- Bitmaps ---------------------------------------------------------------------------

    // Draws the part (xSrc, ySrc, cxSrc, cySrc) of the bitmap into the logical box at (x, y)
    // of size (cx, cy); ySrc counts from the bottom row when bottomOrigin is set.
    void Bitmap(const QImage& image, int64_t xSrc, int64_t ySrc, int64_t cxSrc, int64_t cySrc,
                bool bottomOrigin, int64_t x, int64_t y, int64_t cx, int64_t cy, TPenMode mode,
                const TColor* transparent) {
        // A negative cx or cy is allowed and mirrors the picture, while a source size of 0 or less
        // draws nothing.
        if (image.isNull() || cx == 0 || cy == 0 || cxSrc <= 0 || cySrc <= 0) return;
        // Counted from the bottom, a part 30 rows high at row 10 of a 100-row image starts at 100
        // - 10 - 30 = 60 from the top.
        if (bottomOrigin) ySrc = image.height() - ySrc - cySrc;
        // The 64-bit values are brought within Dib::MaxSide before they become ints, so that the
        // rectangle's arithmetic cannot overflow. Only pixels inside the image are then kept.
        const QRect source =
            QRect(int(std::clamp<int64_t>(xSrc, -Dib::MaxSide, Dib::MaxSide)),
                  int(std::clamp<int64_t>(ySrc, -Dib::MaxSide, Dib::MaxSide)),
                  int(std::min<int64_t>(cxSrc, Dib::MaxSide)), int(std::min<int64_t>(cySrc, Dib::MaxSide)))
                .intersected(image.rect());
        if (source.isEmpty()) return;
        const QImage part = source == image.rect() ? image : image.copy(source);
        const QTransform full = Full();
        if (!Finite(full)) return;
        TCanvasPen pen;
        pen.Mode = mode;
        FCanvas.SetPen(pen);
        if (full.type() <= QTransform::TxScale) {
            // Stretched and mirrored without turning: the box goes to the canvas in device
            // pixels, reversed where it mirrors, so that the painter only ever scales pictures
            // by positive factors (it reads outside them when flipping them very thin).
            const QPointF a = full.map(QPointF(double(x), double(y)));
            const QPointF b = full.map(QPointF(double(x + cx), double(y + cy)));
            // The corners have been through the full transform already, the caller's included, so
            // the canvas must not apply one again.
            if (!ApplyTransform(QTransform())) return;
            FCanvas.DrawImage(Coord(a.x()), Coord(a.y()), Coord(b.x()), Coord(b.y()), part, transparent);
            return;
        }
        // Turned: nothing to draw when the box comes out thinner than a pixel.
        const QPolygonF box = full.map(
            QPolygonF(QRectF(QPointF(double(x), double(y)), QPointF(double(x + cx), double(y + cy)))));
        // Two neighbouring sides are enough for a parallelogram. The negated comparisons also
        // reject lengths that are NaN.
        const double side1 = QLineF(box[0], box[1]).length(), side2 = QLineF(box[1], box[2]).length();
        if (!(side1 >= 1) || !(side2 >= 1)) return;
        ApplyTransform(full);
        FCanvas.DrawImage(Coord(double(x)), Coord(double(y)), Coord(double(x + cx)), Coord(double(y + cy)),
                          part, transparent);
    }

    void BitBlock(const TMetafileRecordView& r) {
        // The four block transfer records share one layout up to byte 100, where the source size
        // follows in all but BITBLT. The box is held in 64 bits so that x + cx cannot overflow.
        const int64_t x = r.I32(24), y = r.I32(28), cx = r.I32(32), cy = r.I32(36);
        const uint32_t rop = r.U32(40);
        const bool stretch = r.Type() != EMR_BITBLT;
        const uint32_t usage = r.U32(80), offInfo = r.U32(84), sizeInfo = r.U32(88), offBits = r.U32(92),
                       sizeBits = r.U32(96);
        // Raster operations other than the four below draw nothing when there is no source.
        if (sizeInfo == 0) {
            // No source: a fill of the pattern (the brush), or of black or white.
            const QTransform full = Full();
            const int l = Coord(double(x)), t = Coord(double(y)), rr = Coord(double(x + cx)),
                      b = Coord(double(y + cy));
            if (rop == PATCOPY)
                FillBox(full, l, t, rr, b, FState.Brush, pmCopy);
            else if (rop == PATINVERT)
                FillBox(full, l, t, rr, b, FState.Brush, pmXor);
            else if (rop == BLACKNESS || rop == WHITENESS)
                FillBox(full, l, t, rr, b, TCanvasBrush{rop == BLACKNESS ? clBlack : clWhite, bsSolid},
                        pmCopy);
            return;
        }
        const QImage image = Dib::Decode(r, offInfo, sizeInfo, offBits, sizeBits, usage);
        // A BITBLT does not scale, so its source is as large as its destination.
        const int64_t cxSrc = stretch ? r.I32(100) : cx, cySrc = stretch ? r.I32(104) : cy;
        if (r.Type() == EMR_TRANSPARENTBLT) {
            // In this record the field at byte 40 holds the colour to leave out, not a raster
            // operation.
            const TColor key = rop & 0xFFFFFF;
            Bitmap(image, r.I32(44), r.I32(48), cxSrc, cySrc, false, x, y, cx, cy, pmCopy, &key);
        } else if (r.Type() == EMR_ALPHABLEND) {
            // The blend function: a constant alpha (third byte) over the bitmap's own.
            const int constant = int((rop >> 16) & 0xFF);
            // This format stores colours not multiplied by alpha, so the loop below can scale
            // alpha alone; it also makes each pixel one QRgb, as the cast needs. With a constant
            // of 128, an alpha of 200 becomes 200 * 128 / 255 = 100.
            QImage blended = image.convertToFormat(QImage::Format_ARGB32);
            if (constant < 255)
                for (int row = 0; row < blended.height(); ++row) {
                    auto* line = reinterpret_cast<QRgb*>(blended.scanLine(row));
                    for (int col = 0; col < blended.width(); ++col)
                        line[col] = qRgba(qRed(line[col]), qGreen(line[col]), qBlue(line[col]),
                                          qAlpha(line[col]) * constant / 255);
                }
            Bitmap(blended, r.I32(44), r.I32(48), cxSrc, cySrc, false, x, y, cx, cy, pmCopy, nullptr);
        } else {
            // Of the raster operations with a source, SRCINVERT is drawn as xor and the rest as a
            // plain copy.
            Bitmap(image, r.I32(44), r.I32(48), cxSrc, cySrc, false, x, y, cx, cy,
                   rop == SRCINVERT ? pmXor : pmCopy, nullptr);
        }
    }

    // ---- Clipping --------------------------------------------------------------------------

    // The union of the parts, united in pairs, then pairs of pairs: each round costs the
    // size of the whole once (uniting them one by one would cost it once per part).
    template <class TPart, class TUnite> static TPart UniteAll(std::vector<TPart> parts, TUnite unite) {
        // Five parts become three, then two, then one; a part without a partner passes to the next
        // round as it is. The unite callback must merge its second argument into the first. No
        // parts at all give an empty region.
        while (parts.size() > 1) {
            std::vector<TPart> next;
            for (size_t i = 0; i < parts.size(); i += 2) {
                if (i + 1 < parts.size()) unite(parts[i], parts[i + 1]);
                next.push_back(std::move(parts[i]));
            }
            parts = std::move(next);
        }
        return parts.empty() ? TPart() : std::move(parts.front());
    }

    // The whole device, as far as clipping goes.
    QRegion Everything() const { return QRegion(FDeviceBox.toAlignedRect()); }

    // The box (right and bottom excluded) through the transform, in device pixels, cut to
    // the device (what lies beyond it never shows, and scan-converting it costs).
    QRegion MapBox(const QTransform& map, double left, double top, double right, double bottom) const {
        // An unusable transform gives an empty region, as does a box that vanishes in rounding or
        // lies off the device.
        if (!Finite(map)) return QRegion();
        if (map.type() <= QTransform::TxScale) {
            const QRectF box = map.mapRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized())
                                   .intersected(FDeviceBox);
            // Edges are rounded, not widths, so boxes that share an edge still meet afterwards
            // without gap or overlap. At scale 1.5, a box from 2 to 4 becomes 3 to 6.
            const int l = int(std::nearbyint(ClampCoordinate(box.left())));
            const int t = int(std::nearbyint(ClampCoordinate(box.top())));
            const int r = int(std::nearbyint(ClampCoordinate(box.right())));
            const int b = int(std::nearbyint(ClampCoordinate(box.bottom())));
            if (r <= l || b <= t) return QRegion();
            return QRegion(l, t, r - l, b - t);
        }
        QPolygonF mapped = map.map(QPolygonF(QRectF(QPointF(left, top), QPointF(right, bottom))));
        // Finite factors can still overflow for far points, so the mapped corners are checked
        // themselves.
        for (const QPointF& p : mapped)
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return QRegion();
        // The polygon is cut only when it reaches beyond the device; one that lies inside goes on
        // unchanged. Cutting can leave fewer than three points, which means nothing is visible.
        if (!FDeviceBox.contains(mapped.boundingRect())) mapped = mapped.intersected(QPolygonF(FDeviceBox));
        if (mapped.size() < 3) return QRegion();
        return QRegion(mapped.toPolygon());
    }

    // Region data (header and rectangles in reference-device pixels) in destination pixels.
    QRegion RegionFrom(const TMetafileRecordView& r, uint32_t at, uint32_t size) const {
        // The 32-byte header holds the count at byte 8 and the bounds at byte 16; rectangles of 16
        // bytes follow, so the third starts at at + 64. They are in device units, so the device
        // map applies without the world and page transforms.
        if (size < 32) return QRegion();
        const uint32_t count = r.U32(at + 8);
        if (count > MaxRegionRects)
            return MapBox(FDeviceMap, r.I32(at + 16), r.I32(at + 20), r.I32(at + 24), r.I32(at + 28));
        std::vector<QRegion> parts;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t p = at + 32 + 16 * i;
            parts.push_back(MapBox(FDeviceMap, r.I32(p), r.I32(p + 4), r.I32(p + 8), r.I32(p + 12)));
        }
        return UniteAll(std::move(parts), [](QRegion& a, const QRegion& b) { a += b; });
    }

    // Without a clip the whole device takes its place, so that excluding or intersecting has
    // something to work on. The region must be in destination pixels.
    void Combine(const QRegion& region, uint32_t mode) {
        const QRegion current = FState.Clipped ? FState.Clip : Everything();
        switch (mode) {
        case RGN_AND:
            FState.Clip = current.intersected(region);
            break;
        case RGN_OR:
            FState.Clip = current.united(region);
            break;
        case RGN_XOR:
            FState.Clip = current.xored(region);
            break;
        case RGN_DIFF:
            FState.Clip = current.subtracted(region);
            break;
        case RGN_COPY:
            FState.Clip = region;
            break;
        // An unknown mode leaves the clip as it was.
        default:
            return;
        }
        FState.Clipped = true;
        ApplyClip();
    }

    // Hands FState's clip to the canvas; whatever changes Clip or Clipped has to call it. No clip
    // is passed as a null pointer, but an empty clip as an empty region, which hides everything.
    void ApplyClip() {
        FClipTouched = true;
        if (!FState.Clipped) {
            FCanvas.SetClipRegion(nullptr);
            return;
        }
        TRegion region;
        if (FState.Clip.rectCount() > int(MaxRegionRects)) {
            // The right edge is left + width because QRect::right() is one pixel less than that.
            // FromRect is given edges that lie just past the last pixel.
            const QRect box = FState.Clip.boundingRect();
            region =
                TRegion::FromRect(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
        } else {
            std::vector<TRegion> parts;
            for (const QRect& box : FState.Clip)
                parts.push_back(TRegion::FromRect(box.left(), box.top(), box.left() + box.width(),
                                                  box.top() + box.height()));
            region = UniteAll(std::move(parts), [](TRegion& a, const TRegion& b) { a.Unite(b); });
        }
        FCanvas.SetClipRegion(&region);
    }

    void FillRegion(const TMetafileRecordView& r, uint32_t at, uint32_t size, const TCanvasBrush& brush) {
        // Fills the rectangles of region data laid out as RegionFrom reads it, straight through
        // the device map. The canvas is set up once for all of them, which FillBox would repeat
        // for each.
        if (size < 32) return;
        const uint32_t count = r.U32(at + 8);
        if (!ApplyTransform(FDeviceMap)) return;
        TCanvasPen pen;
        pen.Mode = Mix();
        FCanvas.SetPen(pen);
        FCanvas.SetBrush(brush);
        if (count > MaxRegionRects) {
            FCanvas.FillRect(Coord(r.I32(at + 16)), Coord(r.I32(at + 20)), Coord(r.I32(at + 24)),
                             Coord(r.I32(at + 28)));
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t p = at + 32 + 16 * i;
            FCanvas.FillRect(Coord(r.I32(p)), Coord(r.I32(p + 4)), Coord(r.I32(p + 8)), Coord(r.I32(p + 12)));
        }
    }

    // ---- Objects ---------------------------------------------------------------------------

    TObject* Slot(uint32_t index) {
        // Index 0 stands for the metafile itself and holds no object. The table gets its size in
        // the constructor and keeps it, so the returned pointer stays good.
        if (index == 0 || index >= FObjects.size()) return nullptr;
        return &FObjects[index];
    }

    void Select(uint32_t index) {
        // Stock objects are known by a flag in the index and need no table entry. Both kinds are
        // copied into FState, so deleting or replacing a table entry later does not change what is
        // selected.
        if (index & StockObjectFlag) {
            TCanvasPen pen;
            switch (index) {
            case WHITE_BRUSH:
            case DC_BRUSH:
                FState.Brush = TCanvasBrush{clWhite, bsSolid};
                break;
            case LTGRAY_BRUSH:
                FState.Brush = TCanvasBrush{0xC0C0C0, bsSolid};
                break;
            case GRAY_BRUSH:
                FState.Brush = TCanvasBrush{0x808080, bsSolid};
                break;
            case DKGRAY_BRUSH:
                FState.Brush = TCanvasBrush{0x404040, bsSolid};
                break;
            case BLACK_BRUSH:
                FState.Brush = TCanvasBrush{clBlack, bsSolid};
                break;
            case NULL_BRUSH:
                FState.Brush = TCanvasBrush{clWhite, bsClear};
                break;
            case WHITE_PEN:
                pen.Color = clWhite;
                FState.Pen = pen;
                break;
            case BLACK_PEN:
            case DC_PEN:
                FState.Pen = pen;
                break;
            case NULL_PEN:
                pen.Style = psClear;
                FState.Pen = pen;
                break;
            case OEM_FIXED_FONT:
            case ANSI_FIXED_FONT:
            case ANSI_VAR_FONT:
            case SYSTEM_FONT:
            case DEVICE_DEFAULT_FONT:
            case SYSTEM_FIXED_FONT:
            case DEFAULT_GUI_FONT:
                FState.Font = DefaultFont();
                break;
            default:
                break;
            }
            return;
        }
        // An index outside the table, an empty slot or an object of kind Other leaves the
        // selection unchanged.
        const TObject* object = Slot(index);
        if (!object) return;
        switch (object->Kind) {
        case TObject::TKind::Pen:
            FState.Pen = object->Pen;
            break;
        case TObject::TKind::Brush:
            FState.Brush = object->Brush;
            break;
        case TObject::TKind::Font:
            FState.Font = object->Font;
            break;
        default:
            break;
        }
    }

    void Create(const TMetafileRecordView& r) {
        TObject* slot = Slot(r.U32(8));
        if (!slot) return;
        // Built aside and stored at the end: if reading the record fails on the way, the slot
        // keeps what it had. An index already in use is simply replaced.
        TObject object;
        switch (r.Type()) {
        case EMR_CREATEPEN:
            object.Kind = TObject::TKind::Pen;
            object.Pen = PenFromStyle(r.U32(12), r.I32(16), r.U32(24));
            break;
        case EMR_EXTCREATEPEN:
            object.Kind = TObject::TKind::Pen;
            // An extended pen paints with a brush of its own, whose style stands at byte 36; a
            // null brush there makes the pen invisible whatever its line style.
            object.Pen =
                PenFromStyle(r.U32(36) == BS_NULL ? uint32_t(PS_NULL) : r.U32(28), r.U32(32), r.U32(40));
            break;
        case EMR_CREATEBRUSHINDIRECT:
            object.Kind = TObject::TKind::Brush;
            object.Brush = BrushFromStyle(r.U32(12), r.U32(16), r.U32(20));
            break;
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT:
            object.Kind = TObject::TKind::Brush;
            // The canvas gets no pattern, just its mean colour as a solid brush.
            object.Brush = TCanvasBrush{
                AverageColor(Dib::Decode(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), r.U32(12))), bsSolid};
            break;
        case EMR_EXTCREATEFONTINDIRECTW:
            object.Kind = TObject::TKind::Font;
            object.Font = FontFrom(r, 12);
            break;
        default:
            object.Kind = TObject::TKind::Other;
            break;
        }
        *slot = object;
    }

    // ---- Records ---------------------------------------------------------------------------

    void Handle(const TMetafileRecordView& r) {
        // Carries out one record. Its fields start at byte 8, after the type and size. State
        // records store into FState, and the canvas learns of them at the next drawing; clip
        // records are the exception and go to it at once. Unknown types are passed over.
        switch (r.Type()) {
        // State.
        case EMR_SETMAPMODE:
            FState.MapMode = r.U32(8);
            break;
        case EMR_SETWINDOWEXTEX:
            FState.WindowExt = QSizeF(r.I32(8), r.I32(12));
            break;
        case EMR_SETWINDOWORGEX:
            FState.WindowOrg = QPointF(r.I32(8), r.I32(12));
            break;
        case EMR_SETVIEWPORTEXTEX:
            FState.ViewportExt = QSizeF(r.I32(8), r.I32(12));
            break;
        case EMR_SETVIEWPORTORGEX:
            FState.ViewportOrg = QPointF(r.I32(8), r.I32(12));
            break;
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: {
            const double xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
            // A divisor of 0 leaves both extents alone. The products are kept as doubles, so
            // repeated scaling does not lose fractions to rounding.
            if (xd == 0 || yd == 0) break;
            QSizeF& ext = r.Type() == EMR_SCALEVIEWPORTEXTEX ? FState.ViewportExt : FState.WindowExt;
            ext = QSizeF(ext.width() * xn / xd, ext.height() * yn / yd);
            break;
        }
        case EMR_SETBKMODE:
            FState.BkMode = r.U32(8);
            break;
        case EMR_SETBKCOLOR:
            FState.BkColor = r.U32(8) & 0xFFFFFF;
            break;
        case EMR_SETTEXTCOLOR:
            FState.TextColor = r.U32(8) & 0xFFFFFF;
            break;
        case EMR_SETTEXTALIGN:
            FState.TextAlign = r.U32(8);
            break;
        case EMR_SETPOLYFILLMODE:
            FState.FillMode = r.U32(8) == WINDING ? fmWinding : fmAlternate;
            break;
        case EMR_SETROP2:
            FState.Rop2 = r.U32(8);
            break;
        case EMR_SETARCDIRECTION:
            FState.ArcDirection = r.U32(8);
            break;
        case EMR_SETWORLDTRANSFORM:
            // The record's order of scale, shear and shift is the one QTransform's constructor
            // takes.
            FState.World = QTransform(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
            break;
        case EMR_MODIFYWORLDTRANSFORM: {
            const QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
            switch (r.U32(32)) {
            case MWT_IDENTITY:
                FState.World = QTransform();
                break;
            case MWT_LEFTMULTIPLY:
                // The record's matrix acts first here, and last with MWT_RIGHTMULTIPLY. With a
                // world scale of 2 and a record that shifts by 10, x = 1 goes to (1 + 10) * 2 = 22
                // here and to 1 * 2 + 10 = 12 there.
                FState.World = x * FState.World;
                break;
            case MWT_RIGHTMULTIPLY:
                FState.World = FState.World * x;
                break;
            case MWT_SET:
                FState.World = x;
                break;
            default:
                break;
            }
            break;
        }
        case EMR_SAVEDC:
            if (int(FSaved.size()) < MaxSavedStates) FSaved.push_back(FState);
            break;
        case EMR_RESTOREDC: {
            // Negative numbers count back from the newest saved state, positive ones from the
            // oldest, starting at 1. With three states saved, -1 gives index 2 and 1 gives index
            // 0; 0 gives -1 and is ignored.
            const int64_t relative = r.I32(8);
            const int64_t index = relative < 0 ? int64_t(FSaved.size()) + relative : relative - 1;
            if (index < 0 || index >= int64_t(FSaved.size())) break;
            // Has to be found before FState is overwritten. The canvas needs no new clip when
            // neither state has one.
            const bool clipChanged = FState.Clipped || FSaved[size_t(index)].Clipped;
            FState = FSaved[size_t(index)];
            // The restored state and all saved after it are dropped.
            FSaved.resize(size_t(index));
            if (clipChanged) ApplyClip();
            break;
        }

        // Objects.
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_EXTCREATEFONTINDIRECTW:
        case EMR_CREATEPALETTE:
            Create(r);
            break;
        case EMR_SELECTOBJECT:
            Select(r.U32(8));
            break;
        case EMR_DELETEOBJECT:
            if (TObject* slot = Slot(r.U32(8))) *slot = TObject();
            break;

        // Lines and shapes.
        case EMR_MOVETOEX:
            // Run has already sent the open figure, so the next line or curve in a path starts a
            // new one here.
            FState.Current = QPoint(r.I32(8), r.I32(12));
            break;
        case EMR_LINETO:
            LineTo(QPolygon{QPoint(r.I32(8), r.I32(12))});
            break;
        case EMR_POLYLINETO:
        case EMR_POLYLINETO16:
            // The count stands at byte 24, after the record's bounds, and the points follow at
            // byte 28; the curve and polygon records below share this layout.
            LineTo(Points(r, 28, r.U32(24), r.Type() == EMR_POLYLINETO));
            break;
        case EMR_POLYBEZIERTO:
        case EMR_POLYBEZIERTO16:
            BezierTo(Points(r, 28, r.U32(24), r.Type() == EMR_POLYBEZIERTO));
            break;
        case EMR_CLOSEFIGURE:
            // Outside a path no figure is gathered, so there is nothing to close.
            if (FCanvas.InPath()) FlushFigure(true);
            break;
        case EMR_POLYLINE:
        case EMR_POLYLINE16: {
            const QPolygon points = Points(r, 28, r.U32(24), r.Type() == EMR_POLYLINE);
            if (points.size() >= 2) Shape(false, [&] { FCanvas.Polyline(points); });
            break;
        }
        case EMR_POLYGON:
        case EMR_POLYGON16: {
            const QPolygon points = Points(r, 28, r.U32(24), r.Type() == EMR_POLYGON);
            if (points.size() >= 2) Shape(true, [&] { FCanvas.Polygon(points); });
            break;
        }
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16: {
            const QPolygon points = Points(r, 28, r.U32(24), r.Type() == EMR_POLYBEZIER);
            // One curve takes a start point and three more.
            if (points.size() >= 4) Shape(false, [&] { FCanvas.PolyBezier(points); });
            break;
        }
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYLINE16:
            for (const QPolygon& points : PolyPolyPoints(r, r.Type() == EMR_POLYPOLYLINE))
                if (points.size() >= 2) Shape(false, [&] { FCanvas.Polyline(points); });
            break;
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYGON16:
            PolyPolygon(PolyPolyPoints(r, r.Type() == EMR_POLYPOLYGON));
            break;
        case EMR_RECTANGLE:
        case EMR_ELLIPSE: {
            const int l = Coord(r.I32(8)), t = Coord(r.I32(12)), rr = Coord(r.I32(16)), b = Coord(r.I32(20));
            if (r.Type() == EMR_RECTANGLE)
                Shape(true, [&] { FCanvas.Rectangle(l, t, rr, b); });
            else
                Shape(true, [&] { FCanvas.Ellipse(l, t, rr, b); });
            break;
        }
        case EMR_ROUNDRECT: {
            const QRectF box =
                QRectF(QPointF(r.I32(8), r.I32(12)), QPointF(r.I32(16), r.I32(20))).normalized();
            QPainterPath path;
            // The record gives the full width and height of the corner ellipse, so the radii are
            // half: a width of 20 means a radius of 10.
            path.addRoundedRect(box, std::abs(double(r.I32(24))) / 2, std::abs(double(r.I32(28))) / 2);
            const QPolygon outline = path.toFillPolygon().toPolygon();
            if (outline.size() >= 3) Shape(true, [&] { FCanvas.Polygon(outline); });
            break;
        }
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
        case EMR_ARCTO: {
            const QRectF box =
                QRectF(QPointF(r.I32(8), r.I32(12)), QPointF(r.I32(16), r.I32(20))).normalized();
            QPolygon arc = Arc(box, QPointF(r.I32(24), r.I32(28)), QPointF(r.I32(32), r.I32(36)));
            if (arc.size() < 2) break;
            if (r.Type() == EMR_ARC) {
                Shape(false, [&] { FCanvas.Polyline(arc); });
            } else if (r.Type() == EMR_ARCTO) {
                // LineTo first connects the current position with the start of the arc, and leaves
                // the current position at its end.
                LineTo(arc);
            } else {
                // A pie gets the centre as an extra corner. A chord needs none, since closing the
                // polygon draws the straight line itself.
                if (r.Type() == EMR_PIE)
                    arc.prepend(QPoint(Coord(box.center().x()), Coord(box.center().y())));
                Shape(true, [&] { FCanvas.Polygon(arc); });
            }
            break;
        }
        case EMR_SETPIXELV:
            // A pixel is drawn as a box of one logical unit, so it grows with the picture. Adding
            // 1.0 makes the sum a double, which cannot overflow at the largest int.
            FillBox(Full(), Coord(r.I32(8)), Coord(r.I32(12)), Coord(r.I32(8) + 1.0), Coord(r.I32(12) + 1.0),
                    TCanvasBrush{r.U32(16) & 0xFFFFFF, bsSolid}, pmCopy);
            break;

        // Paths.
        case EMR_BEGINPATH:
            // The path lives in the canvas and not in FState, so saving and restoring the state
            // leaves it alone.
            FCanvas.BeginPath();
            break;
        case EMR_ENDPATH:
            FCanvas.EndPath();
            break;
        case EMR_ABORTPATH:
            FCanvas.AbortPath();
            break;
        case EMR_STROKEPATH:
            if (ApplyTransform(Full())) {
                UsePenAndBrush();
                FCanvas.StrokePath();
            }
            break;
        case EMR_FILLPATH:
            if (ApplyTransform(Full())) {
                UsePenAndBrush();
                FCanvas.FillPath();
            }
            break;
        case EMR_STROKEANDFILLPATH:
            if (ApplyTransform(Full())) {
                UsePenAndBrush();
                FCanvas.StrokeAndFillPath();
            }
            break;
        case EMR_SELECTCLIPPATH: {
            // Set before the path is turned into a region, because it decides which enclosed areas
            // belong to it.
            FCanvas.SetFillMode(FState.FillMode);
            const TRegion region = FCanvas.PathToRegion();
            Combine(region.Data(), r.U32(8));
            break;
        }

        // Clipping.
        case EMR_EXTSELECTCLIPRGN: {
            const uint32_t size = r.U32(8), mode = r.U32(12);
            // A copy without a region takes the clip away. The other modes have nothing to combine
            // with and are ignored.
            if (size == 0) {
                if (mode == RGN_COPY) {
                    FState.Clipped = false;
                    FState.Clip = QRegion();
                    ApplyClip();
                }
                break;
            }
            Combine(RegionFrom(r, 16, size), mode);
            break;
        }
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT:
            // These boxes are logical, so unlike region data they pass through the world and page
            // transforms.
            Combine(MapBox(Full(), r.I32(8), r.I32(12), r.I32(16), r.I32(20)),
                    r.Type() == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
            break;
        case EMR_OFFSETCLIPRGN:
            if (FState.Clipped) {
                const QTransform full = Full();
                // Taking the difference of two mapped points removes the shift and leaves scale
                // and rotation. At scale 2 with a shift of 5, an offset of 3 gives 11 - 5 = 6.
                const QPointF offset = full.map(QPointF(r.I32(8), r.I32(12))) - full.map(QPointF(0, 0));
                FState.Clip.translate(int(std::nearbyint(ClampCoordinate(offset.x()))),
                                      int(std::nearbyint(ClampCoordinate(offset.y()))));
                ApplyClip();
            }
            break;
        case EMR_FILLRGN:
            if (r.U32(28) & StockObjectFlag) {
                // Select knows the stock brushes but writes into FState, so the state is set
                // aside, the brush taken out, and the state put back.
                const TDcState saved = FState;
                Select(r.U32(28));
                const TCanvasBrush brush = FState.Brush;
                FState = saved;
                FillRegion(r, 32, r.U32(24), brush);
            } else if (const TObject* object = Slot(r.U32(28));
                       object && object->Kind == TObject::TKind::Brush) {
                FillRegion(r, 32, r.U32(24), object->Brush);
            }
            break;
        case EMR_PAINTRGN:
            // This record names no brush, so its region data starts 4 bytes earlier than in
            // FILLRGN, at byte 28.
            FillRegion(r, 28, r.U32(24), FState.Brush);
            break;

        // Text and bitmaps.
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA:
            Text(r, r.Type() == EMR_EXTTEXTOUTW);
            break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_TRANSPARENTBLT:
        case EMR_ALPHABLEND:
            BitBlock(r);
            break;
        case EMR_STRETCHDIBITS: {
            const QImage image = Dib::Decode(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), r.U32(64));
            const uint32_t rop = r.U32(68);
            // The destination is split in this record: its corner stands at bytes 24 and 28, its
            // size at 72 and 76, after the source and bitmap fields.
            Bitmap(image, r.I32(32), r.I32(36), r.I32(40), r.I32(44), IsBottomUp(r), r.I32(24), r.I32(28),
                   r.I32(72), r.I32(76), rop == SRCINVERT ? pmXor : pmCopy, nullptr);
            break;
        }
        default:
            break;
        }
    }

    // Whether the bitmap of a STRETCHDIBITS record is stored from its bottom row up.
    static bool IsBottomUp(const TMetafileRecordView& r) {
        // The height stands 8 bytes into the bitmap header, and a positive one means bottom-up
        // rows. The check for 12 bytes covers the field; a header too short for it counts as
        // top-down.
        const uint32_t offInfo = r.U32(48);
        return r.Has(offInfo, 12) && r.I32(offInfo + 8) > 0;
    }

    const TMetafile& FMetafile;
    TCanvas& FCanvas;
    // Indexed by the records' object numbers, with slot 0 left unused.
    std::vector<TObject> FObjects;
    std::vector<TDcState> FSaved;
    TDcState FState;
    // The open figure of a path, in logical coordinates; it starts at the current position and
    // stays empty outside paths.
    QPolygon FFigure;
    // From reference-device pixels to the canvas's device pixels; fixed for the whole playback.
    QTransform FDeviceMap;
    QRectF FDeviceBox; // the device's pixels and one around them
    double FPixelsPerMMX = 1;
    double FPixelsPerMMY = 1;
    bool FClipTouched = false;
    bool FWasInPath = false;

    // The caller's settings, put back by the destructor.
    TCanvasPen FSavedPen;
    TCanvasBrush FSavedBrush;
    TCanvasFont FSavedFont;
    TFillMode FSavedFillMode = fmAlternate;
    QTransform FSavedTransform;
};

} // namespace

// Works out the map from the picture's frame onto the destination box and runs a player with it.
// An empty box draws nothing, while a box with right below left or bottom below top mirrors the
// picture.
void Play(const TMetafile& metafile, TCanvas& canvas, int left, int top, int right, int bottom) {
    if (left == right || top == bottom) return;
    const TMetafileHeader& h = metafile.Header();
    // The frame in reference-device pixels, whole pixels so that a picture played at its
    // own size maps pixel onto pixel.
    const double kx = h.Device.width() > 0 && h.Millimeters.width() > 0
                          ? double(h.Device.width()) / (h.Millimeters.width() * 100.0)
                          : TMetafile::ScreenPixelsPerInch / 2540.0;
    const double ky = h.Device.height() > 0 && h.Millimeters.height() > 0
                          ? double(h.Device.height()) / (h.Millimeters.height() * 100.0)
                          : TMetafile::ScreenPixelsPerInch / 2540.0;
    // The frame is in hundredths of a millimetre. At 1920 pixels over 508 mm, kx is about 0.0378,
    // so a frame 5292 wide gives 200.01, rounded to 200 pixels.
    double x0 = std::nearbyint(h.Frame.Left * kx), y0 = std::nearbyint(h.Frame.Top * ky);
    // Converted to double before subtracting, so that extreme edges cannot overflow.
    double w = std::nearbyint((double(h.Frame.Right) - h.Frame.Left) * kx);
    double hgt = std::nearbyint((double(h.Frame.Bottom) - h.Frame.Top) * ky);
    if (!(w > 0) || !(hgt > 0)) {
        // No frame: the bounds of what was drawn stand for it.
        x0 = h.Bounds.Left;
        y0 = h.Bounds.Top;
        // The bounds include their last pixel, hence the 1: from 0 to 99 is 100 pixels wide.
        w = double(h.Bounds.Right) - h.Bounds.Left + 1;
        hgt = double(h.Bounds.Bottom) - h.Bounds.Top + 1;
        if (!(w > 0) || !(hgt > 0)) return;
    }
    const double sx = (double(right) - left) / w, sy = (double(bottom) - top) / hgt;
    // The shift puts the frame's corner on the box's corner. With x0 = 10, w = 100 and a box from
    // 0 to 200, sx is 2 and the shift -20, so 10 maps to 0 and 110 to 200.
    const QTransform frameMap(sx, 0, 0, sy, left - x0 * sx, top - y0 * sy);
    if (!Finite(frameMap)) return;
    // The canvas gets its settings back when the player goes out of scope, also when an exception
    // leaves Run.
    TPlayer player(metafile, canvas, frameMap);
    player.Run();
}

} // namespace MetafileInternal
