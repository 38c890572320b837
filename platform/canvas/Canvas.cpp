#include "Canvas.h"

#include "OndaError.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Takes the clip off a painter. Switching clipping off instead would leave a raster painter
// deaf to the next clip region it is given (it keeps the region switched off).
void LiftClip(QPainter& painter) {
    painter.setClipRegion(QRegion(), Qt::NoClip);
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

// The Qt pen of a canvas pen (not psClear) in the colour given, under the transform: thin pens
// draw their dashes with flat ends and square ends otherwise; wide pens draw solid with round
// ends and joins. A pen the transform would make thinner than a pixel draws one pixel, as the
// platform's graphics did: a picture played smaller than it was recorded keeps its lines. Qt
// refuses widths from 32768 on (and would draw one pixel), so wider pens draw at its widest.
// On a vector device (a PDF, a printer) a pen of one pixel is the device's thinnest line, a
// line of width zero, which a viewer draws one pixel wide at any zoom (a line one device pixel
// wide at 1200 dpi shows as a pale trace at a fraction of a screen pixel); its dashes keep the
// lengths they had.
QPen MakeQPen(const TCanvasPen& pen, const QColor& color, const QTransform& transform = QTransform(),
              bool vectorDevice = false) {
    QPen qpen(color);
    const int width = std::clamp(pen.Width, 1, 32767);
    const double scale = std::sqrt(std::abs(transform.determinant()));
    const bool hairline = vectorDevice && width <= 1;
    if (hairline) {
        qpen.setWidthF(0);
    } else if (width * scale < 1) {
        qpen.setWidth(1);
        qpen.setCosmetic(true);
    } else {
        qpen.setWidth(width);
    }
    QList<qreal> dashes = width <= 1 ? DashPattern(pen.Style) : QList<qreal>();
    if (hairline && scale > 1)
        for (qreal& length : dashes) length *= scale; // a hairline's dashes are in device pixels
    if (!dashes.isEmpty()) {
        qpen.setDashPattern(dashes);
        qpen.setCapStyle(Qt::FlatCap);
    } else {
        qpen.setCapStyle(width <= 1 ? Qt::SquareCap : Qt::RoundCap);
    }
    qpen.setJoinStyle(width <= 1 ? Qt::MiterJoin : Qt::RoundJoin);
    return qpen;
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

// ---- TRegion -------------------------------------------------------------------------------

namespace {

// Regions are scan-converted row by row, so their size grows with their height: shapes that
// reach beyond the limit box, far outside any screen, are cut to it.
const QRect& RegionLimitBox() {
    static const QRect box(-RegionLimit, -RegionLimit, 2 * RegionLimit, 2 * RegionLimit);
    return box;
}

// The region of a polygon, scan-converted here rather than by QRegion, whose own conversion
// takes time that grows with the square of the rectangles it makes (seconds for a jagged
// outline some thousands of pixels tall).
//
// The pixels are QRegion's: row y holds the pixels from x to x' - 1 for each pair of
// crossings of the outline with the row, where an edge from (x1, y1) down to (x2, y2) crosses
// the rows y1 to y2 - 1, row y at x1 + ceil((y - y1) (x2 - x1) / (y2 - y1)), and horizontal
// edges cross none. The rule pairs the crossings (odd-even: in order; winding: where the
// count of edges crossed downward less those crossed upward turns from zero and back). Rows
// and columns outside the limit box are left out.
//
// An outline so jagged that its region would take more than MaxRegionRects rectangles (a
// damaged file can hold one) keeps its detail that far; the rows after that are filled from
// their first crossing to their last.
constexpr size_t MaxRegionRects = size_t(1) << 22;

QRegion ScanPolygonRegion(const QPolygon& points, Qt::FillRule rule) {
    struct TEdge {
        int64_t Top, Bottom; // rows Top to Bottom - 1
        int64_t X0;          // x at the top
        int64_t Dx, Dy;      // down the edge
        int Direction;       // +1 drawn downward, -1 upward
        // Walking down: the row's x is X0 + C + (E > 0), C + E / Dy being (row - Top) Dx / Dy.
        int64_t C = 0, E = 0, Q = 0, R = 0;
        int64_t X = 0; // on the current row
    };
    const qsizetype n = points.size();
    if (n < 3) return QRegion();
    // The working lists are kept from call to call: regions are made one after another while
    // figures are drawn, and freeing and taking memory between them scatters the regions.
    struct TWork {
        std::vector<TEdge> Edges;
        std::vector<TEdge*> Active;                     // in the order of their crossings
        std::vector<std::pair<int, int>> Row, Previous; // spans [x, x') of this and the last row
        std::vector<QRect> Rects;
        std::vector<size_t> BandStart; // first rectangle of each band
    };
    thread_local TWork work;
    std::vector<TEdge>& edges = work.Edges;
    edges.clear();
    edges.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const QPoint& from = points[(i + n - 1) % n];
        const QPoint& to = points[i];
        if (from.y() == to.y()) continue;
        const bool down = from.y() < to.y();
        const QPoint& top = down ? from : to;
        const QPoint& bottom = down ? to : from;
        TEdge e;
        e.Top = top.y();
        e.Bottom = bottom.y();
        e.X0 = top.x();
        e.Dx = int64_t(bottom.x()) - top.x();
        e.Dy = int64_t(bottom.y()) - top.y();
        e.Direction = down ? 1 : -1;
        edges.push_back(e);
    }
    if (edges.empty()) return QRegion();
    std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.Top < b.Top; });
    int64_t lastRow = INT64_MIN;
    for (const TEdge& e : edges)
        lastRow = std::max(lastRow, e.Bottom);
    const int64_t firstRow = std::max<int64_t>(edges.front().Top, -RegionLimit);
    lastRow = std::min<int64_t>(lastRow, RegionLimit); // rows before it

    // Sets the edge's walk to the row.
    auto start = [](TEdge& e, int64_t row) {
        const __int128 a = __int128(row - e.Top) * e.Dx;
        __int128 c = a / e.Dy, r = a % e.Dy;
        if (r < 0) {
            r += e.Dy;
            --c;
        }
        e.C = int64_t(c);
        e.E = int64_t(r);
        e.Q = e.Dx / e.Dy;
        e.R = e.Dx % e.Dy;
        if (e.R < 0) {
            e.R += e.Dy;
            --e.Q;
        }
    };

    std::vector<TEdge*>& active = work.Active;
    std::vector<std::pair<int, int>>& row = work.Row;
    std::vector<std::pair<int, int>>& previous = work.Previous;
    std::vector<QRect>& rects = work.Rects;
    std::vector<size_t>& bandStart = work.BandStart;
    active.clear();
    row.clear();
    previous.clear();
    rects.clear();
    bandStart.clear();
    size_t next = 0;
    for (int64_t y = firstRow; y < lastRow; ++y) {
        // Edges that begin on this row (or above the first) join; edges that ended leave.
        while (next < edges.size() && edges[next].Top <= y) {
            TEdge& e = edges[next++];
            if (e.Bottom <= y) continue;
            start(e, y);
            active.push_back(&e);
        }
        active.erase(
            std::remove_if(active.begin(), active.end(), [y](const TEdge* e) { return e->Bottom <= y; }),
            active.end());
        if (active.empty()) {
            if (next >= edges.size()) break;
            previous.clear();
            continue;
        }
        for (TEdge* e : active) {
            e->X = e->X0 + e->C + (e->E > 0 ? 1 : 0);
            e->C += e->Q;
            e->E += e->R;
            if (e->E >= e->Dy) {
                e->E -= e->Dy;
                ++e->C;
            }
        }
        // From row to row the order changes little: insertion sort.
        for (size_t i = 1; i < active.size(); ++i) {
            TEdge* e = active[i];
            size_t j = i;
            for (; j > 0 && active[j - 1]->X > e->X; --j)
                active[j] = active[j - 1];
            active[j] = e;
        }
        row.clear();
        auto add = [&](int64_t from, int64_t to) {
            from = std::max<int64_t>(from, -RegionLimit);
            to = std::min<int64_t>(to, RegionLimit);
            if (from >= to) return;
            if (!row.empty() && row.back().second >= from)
                row.back().second = std::max(row.back().second, int(to));
            else
                row.emplace_back(int(from), int(to));
        };
        if (rule == Qt::OddEvenFill) {
            for (size_t i = 0; i + 1 < active.size(); i += 2)
                add(active[i]->X, active[i + 1]->X);
        } else {
            int winding = 0;
            int64_t from = 0;
            for (const TEdge* e : active) {
                const int before = winding;
                winding += e->Direction;
                if (before == 0 && winding != 0)
                    from = e->X;
                else if (before != 0 && winding == 0)
                    add(from, e->X);
            }
        }
        if (row.empty()) {
            previous.clear();
            continue;
        }
        if (rects.size() >= MaxRegionRects && row.size() > 1) row = {{row.front().first, row.back().second}};
        if (row == previous && !bandStart.empty() && rects.back().bottom() == int(y) - 1) {
            // The same as the row above: the band grows by a row.
            for (size_t i = bandStart.back(); i < rects.size(); ++i)
                rects[i].setBottom(int(y));
            continue;
        }
        bandStart.push_back(rects.size());
        for (const auto& [from, to] : row)
            rects.emplace_back(QPoint(from, int(y)), QPoint(to - 1, int(y)));
        std::swap(previous, row);
    }
    QRegion region;
    if (!rects.empty()) region.setRects(rects.data(), int(rects.size()));
    if (rects.capacity() > (size_t(1) << 16)) {
        // A huge region's lists are not kept.
        work = TWork{};
    }
    return region;
}

} // namespace

TRegion TRegion::FromPolygon(const QPolygon& points, TFillMode mode) {
    if (points.size() < 3) return TRegion();
    return TRegion(ScanPolygonRegion(points, ToFillRule(mode)));
}

TRegion TRegion::FromEllipse(int left, int top, int right, int bottom) {
    const QRect box = BoxRect(left, top, right, bottom);
    if (box.isEmpty()) return TRegion();
    // The outline that QRegion takes for an elliptic region, scan-converted here.
    QPainterPath path;
    path.addEllipse(box.x(), box.y(), box.width(), box.height());
    const QList<QPolygonF> outlines = path.toSubpathPolygons();
    if (outlines.isEmpty()) return TRegion();
    return TRegion(ScanPolygonRegion(outlines.front().toPolygon(), Qt::OddEvenFill));
}

TRegion TRegion::FromRect(int left, int top, int right, int bottom) {
    return TRegion(QRegion(BoxRect(left, top, right, bottom).intersected(RegionLimitBox())));
}

TRegion TRegion::FromPath(const QPainterPath& path) {
    const QPolygon polygon = path.toFillPolygon().toPolygon();
    if (polygon.size() < 3) return TRegion();
    return TRegion(ScanPolygonRegion(polygon, path.fillRule()));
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

// ---- Fonts ---------------------------------------------------------------------------------

// A Qt font with what text output asks of it again and again: the ascent, the cell height,
// and the advance of the texts measured so far. The font's direction and colour play no part.
struct TQtCanvas::TFontEntry {
    quint64 Serial = 0; // tells entries apart over the canvas's life
    TCanvasFont Key;
    QFont Font;
    int Ascent = 0;
    int Height = 0;
    int AverageWidth = -1; // of the face at its natural proportions; -1 until asked
    // The widths of texts in the face, shared by the thread's canvases (SharedAdvances).
    std::shared_ptr<QHash<QString, int>> Advances;
    // Texts drawn before: laid out the second time, drawn from their glyphs after that (see
    // TextOut).
    struct TLaidOut {
        bool Laid = false;
        QList<QGlyphRun> Runs;
        qreal Ascent = 0;
    };
    QHash<QString, TLaidOut> Layouts;
    // The texts seen once, by their hash, a slot each: a report's pages draw thousands of texts
    // once only (codes, descriptions, amounts), which would fill the layouts with texts never
    // drawn again and push out the headings that are. A text whose slot another took since is
    // laid out a time later; two texts of one hash, a time sooner. Empty until asked.
    static constexpr size_t SeenSlots = 2048;
    std::vector<size_t> Seen;
    // Notes the text; whether it was noted before.
    bool SeenBefore(const QString& text) {
        if (Seen.empty()) Seen.resize(SeenSlots);
        const size_t hash = qHash(text) | 1;
        size_t& slot = Seen[hash % SeenSlots];
        if (slot == hash) return true;
        slot = hash;
        return false;
    }
};

struct TQtCanvas::TFontCache {
    // Few faces and sizes are in use at a time; beyond these the cache starts afresh.
    static constexpr size_t MaxFonts = 32;
    static constexpr qsizetype MaxAdvances = 16384;
    static constexpr qsizetype MaxLayouts = 4096;
    std::vector<std::unique_ptr<TFontEntry>> Entries;
    TFontEntry* Last = nullptr;
    quint64 NextSerial = 1;
    // The pen of the texts, kept while their colour stays: a painter compares a pen it is given
    // with its own, which made anew at every text is an allocation each time.
    QPen TextPen;
};

namespace {

// Whether a text laid out as one line draws as drawText draws it: one line of left-to-right
// script without controls, in a face without underline or strike-out (drawn apart from the
// glyphs).
bool PlainLine(const QString& text, const TCanvasFont& font) {
    if (font.Underline || font.StrikeOut) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0x0590 && u < 0x0900) || u == 0x2028 ||
            u == 0x2029 || (u >= 0x200E && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069) || (u >= 0xFB1D && u < 0xFE00) || (u >= 0xFE70 && u < 0xFF00))
            return false;
    }
    return true;
}

bool SameFace(const TCanvasFont& a, const TCanvasFont& b) {
    return a.Height == b.Height && a.Width == b.Width && a.Bold == b.Bold && a.Italic == b.Italic &&
           a.Underline == b.Underline && a.StrikeOut == b.StrikeOut && a.Name == b.Name;
}

// The widths of texts in a face, shared by every canvas of the thread: a text measured while a
// report is laid out, on a measuring canvas, is measured again when its page is drawn, on the
// printer's, in the same face (a width depends on the face alone, not on the device). The
// faces last asked for are kept; a canvas keeps its own face's table while it uses it.
std::shared_ptr<QHash<QString, int>> SharedAdvances(const TCanvasFont& face) {
    constexpr size_t MaxFaces = 32;
    thread_local std::vector<std::pair<TCanvasFont, std::shared_ptr<QHash<QString, int>>>> faces;
    for (auto it = faces.begin(); it != faces.end(); ++it)
        if (SameFace(it->first, face)) {
            std::rotate(faces.begin(), it, it + 1);
            return faces.front().second;
        }
    if (faces.size() >= MaxFaces) faces.pop_back();
    faces.insert(faces.begin(), {face, std::make_shared<QHash<QString, int>>()});
    return faces.front().second;
}

// A raster painter keeps an image of each glyph it draws from its glyph cache, made at the
// larger of the font's own size and its size on the device, whatever part of it shows: text
// whose glyphs would be larger than this many pixels either way is filled as outlines, which
// costs what the device shows of it only.
constexpr double MaxCachedGlyphPixels = 512;

bool GlyphsTooLargeToCache(QPainter& painter, const QFont& font) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    const QTransform t = painter.combinedTransform();
    const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
    const double scale = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
    const double stretch = font.stretch() > 0 ? font.stretch() / 100.0 : 1.0;
    const double glyph = std::max(1, font.pixelSize()) * std::max(1.0, stretch) * std::max(1.0, scale);
    return !std::isfinite(glyph) || glyph > MaxCachedGlyphPixels;
}

QFont MakeQFont(const TCanvasFont& f) {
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

} // namespace

// ---- TQtCanvas -----------------------------------------------------------------------------

TQtCanvas::TQtCanvas(QPaintDevice& device) : FOwnPainter(std::make_unique<QPainter>(&device)) {
    FPainter = FOwnPainter.get();
    Init();
}

TQtCanvas::TQtCanvas(QPainter& painter, TPainterUse use)
    : FPainter(&painter), FLentPainter(use == TPainterUse::Lent) {
    Init();
}

TQtCanvas::~TQtCanvas() {
    Flush();
    FXorPainter.reset();
    if (FOwnPainter && FOwnPainter->isActive()) FOwnPainter->end();
    // A painter lent by the caller gets back without the device clip.
    if (!FOwnPainter && FPainter->isActive() && FDeviceClip && !FClipped) LiftClip(*FPainter);
}

void TQtCanvas::Init() {
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setBackgroundMode(Qt::TransparentMode);
    QPaintEngine* engine = FPainter->paintEngine();
    const QPaintDevice* device = FPainter->device();
    FDirectXor =
        engine && engine->type() == QPaintEngine::Raster && device && device->devType() == QInternal::Image;
    FPdf = engine && engine->type() == QPaintEngine::Pdf;
    FTransform = FPainter->worldTransform();
    // A painter that comes clipped keeps its clip until the canvas sets one.
    FDeviceClip = FDirectXor && device->devicePixelRatio() == 1.0 && !FPainter->hasClipping();
    if (FDeviceClip) SetDeviceClip(*FPainter);
    // Shapes are drawn straight into the pixels only through a painter of the canvas's own,
    // whose state no one else changes.
    if (FDeviceClip && FOwnPainter) {
        auto* image = static_cast<QImage*>(FPainter->device());
        if (image->format() == QImage::Format_RGB32 ||
            image->format() == QImage::Format_ARGB32_Premultiplied) {
            FShapeImage = image;
            FShapePixels = image->constBits();
        }
    }
}

void TQtCanvas::SetDeviceClip(QPainter& painter) {
    if (!FDeviceClip) {
        LiftClip(painter);
        return;
    }
    const QPaintDevice* device = FPainter->device();
    const QTransform saved = painter.worldTransform();
    painter.resetTransform();
    painter.setClipRect(QRect(0, 0, device->width(), device->height()));
    painter.setWorldTransform(saved);
}

QPainter& TQtCanvas::Prepare(bool withPen, bool withBrush) {
    QPainter& painter = PreparePainter();
    const TCanvasPen& pen = Pen();
    if (!withPen || pen.Style == psClear)
        painter.setPen(Qt::NoPen);
    else
        painter.setPen(MakeQPen(pen, ColorToQColor(pen.Color), FTransform, FPdf && &painter == FPainter));

    const TCanvasBrush& brush = Brush();
    if (!withBrush || brush.Style == bsClear)
        painter.setBrush(Qt::NoBrush);
    else
        painter.setBrush(QBrush(ColorToQColor(brush.Color), ToQtBrushStyle(brush.Style)));
    return painter;
}

// A viewer draws a PDF's line of width zero one pixel wide at any zoom, and a wider line at its
// width, which at a small zoom is a pale fraction of a pixel: a symbol's two-pixel pen at 1200
// dpi shown at 70 dpi is a thirtieth of a pixel wide, lighter than the one-pixel pens around it.
// So on a PDF a pen wider than the thinnest line strokes the shape's outline once more as the
// thinnest line, in its colour and without the brush: no pen shows lighter than the thinnest
// line nor than a narrower pen, and a line as wide as the drawing's scale makes it keeps its
// width, which covers the thin stroke along its middle.
template <class TPaint> void TQtCanvas::PaintPrepared(bool withPen, bool withBrush, const TPaint& paint) {
    QPainter& painter = Prepare(withPen, withBrush);
    paint(painter);
    if (!FPdf || &painter != FPainter) return;
    const QPen pen = painter.pen();
    if (pen.style() == Qt::NoPen || pen.widthF() == 0) return;
    const QBrush brush = painter.brush();
    QPen thinnest(pen.color());
    thinnest.setWidthF(0);
    thinnest.setJoinStyle(Qt::MiterJoin);
    painter.setPen(thinnest);
    painter.setBrush(Qt::NoBrush);
    paint(painter);
    painter.setPen(pen);
    painter.setBrush(brush);
}

QPainter& TQtCanvas::PreparePainter() {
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
            if (FClipped) FXorPainter->setClipRegion(FClip);
        }
        painter = FXorPainter.get();
        painter->setWorldTransform(FTransform);
    }
    painter->setCompositionMode(xorMode ? QPainter::RasterOp_SourceXorDestination
                                        : QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::TextAntialiasing, !xorMode);
    return *painter;
}

void TQtCanvas::Line(int x1, int y1, int x2, int y2) {
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.moveTo(x1, y1);
        shape.lineTo(x2, y2);
        FPath.addPath(FTransform.map(shape));
        return;
    }
    // Thin lines are quick to draw; wide ones (round ends) go through the shape cache.
    if (Pen().Width > 1 && FShapeImage) {
        const QPolygon points{QPoint(x1, y1), QPoint(x2, y2)};
        if (DrawCachedShape(TShape::Line, points, true, false)) return;
    }
    PaintPrepared(true, false, [&](QPainter& painter) { painter.drawLine(x1, y1, x2, y2); });
}

void TCanvas::Lines(const QLine* lines, int count) {
    for (int i = 0; i < count; ++i)
        Line(lines[i].x1(), lines[i].y1(), lines[i].x2(), lines[i].y2());
}

void TQtCanvas::Lines(const QLine* lines, int count) {
    if (count <= 0) return;
    if (FPathState == TPathState::Recording || (Pen().Width > 1 && FShapeImage)) {
        TCanvas::Lines(lines, count);
        return;
    }
    PaintPrepared(true, false, [&](QPainter& painter) { painter.drawLines(lines, count); });
}

void TQtCanvas::Polyline(const QPolygon& points) {
    if (points.isEmpty()) return;
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.addPolygon(QPolygonF(points));
        FPath.addPath(FTransform.map(shape));
        return;
    }
    if ((Pen().Width > 1 || points.size() >= 8) && DrawCachedShape(TShape::Polyline, points, true, false))
        return;
    PaintPrepared(true, false, [&](QPainter& painter) { painter.drawPolyline(points); });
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
    if ((Pen().Width > 1 || points.size() >= 6) && DrawCachedShape(TShape::Polygon, points, true, true))
        return;
    const Qt::FillRule rule = ToFillRule(FillMode());
    PaintPrepared(true, true, [&](QPainter& painter) { painter.drawPolygon(points, rule); });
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

QPainterPath BezierPath(const QPolygon& points) {
    QPainterPath shape;
    shape.moveTo(points[0]);
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        shape.cubicTo(points[i], points[i + 1], points[i + 2]);
    return shape;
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
    PaintPrepared(true, true, [&](QPainter& painter) { painter.drawRect(OutlineBox(painter, Pen(), box)); });
}

namespace {

QPainterPath RoundRectPath(const QRect& box, int cornerWidth, int cornerHeight) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(box), std::abs(cornerWidth) / 2.0, std::abs(cornerHeight) / 2.0);
    return shape;
}

} // namespace

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    const QRect box = BoxRect(left, top, right, bottom);
    Polygon(RoundRectPath(box, cornerWidth, cornerHeight).toFillPolygon().toPolygon());
}

void TQtCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    const QRect box = BoxRect(left, top, right, bottom);
    if (FPathState == TPathState::Recording) {
        FPath.addPath(FTransform.map(RoundRectPath(box, cornerWidth, cornerHeight)));
        return;
    }
    PaintPrepared(true, true, [&](QPainter& painter) {
        painter.drawRoundedRect(QRectF(OutlineBox(painter, Pen(), box)), std::abs(cornerWidth) / 2.0,
                                std::abs(cornerHeight) / 2.0);
    });
}

void TQtCanvas::Ellipse(int left, int top, int right, int bottom) {
    const QRect box = BoxRect(left, top, right, bottom);
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.addEllipse(box);
        FPath.addPath(FTransform.map(shape));
        return;
    }
    if (FShapeImage && QRect(0, 0, FShapeImage->width(), FShapeImage->height()).contains(box)) {
        const QPolygon corners{box.topLeft(), box.topLeft() + QPoint(box.width(), box.height())};
        if (DrawCachedShape(TShape::Ellipse, corners, true, true)) return;
    }
    PaintPrepared(true, true, [&](QPainter& painter) { painter.drawEllipse(OutlineBox(painter, Pen(), box)); });
}

void TQtCanvas::PolyBezier(const QPolygon& points) {
    if (points.size() < 4) return;
    if (FPathState == TPathState::Recording) {
        FPath.addPath(FTransform.map(BezierPath(points)));
        return;
    }
    if (DrawCachedShape(TShape::Bezier, points, true, false)) return;
    const QPainterPath curve = BezierPath(points);
    PaintPrepared(true, false, [&](QPainter& painter) { painter.drawPath(curve); });
}

void TQtCanvas::PaintShape(QPainter& painter, TShape shape, const QPolygon& points,
                           const QPainterPath* path) {
    switch (shape) {
    case TShape::Line:
        painter.drawLine(points[0], points[1]);
        break;
    case TShape::Polyline:
        painter.drawPolyline(points);
        break;
    case TShape::Polygon:
        painter.drawPolygon(points, ToFillRule(FillMode()));
        break;
    case TShape::Ellipse:
        painter.drawEllipse(OutlineBox(painter, Pen(), QRect(points[0], points[1] - QPoint(1, 1))));
        break;
    case TShape::Bezier:
        painter.drawPath(BezierPath(points));
        break;
    case TShape::Path:
        painter.drawPath(*path);
        break;
    }
}

// ---- Shape cache ---------------------------------------------------------------------------

// The painter takes several microseconds for a shape with a wide pen (its outline is built
// and filled as a polygon), an ellipse or a curve, however small, and a repaint draws the same
// shapes again: cable ends, ports and nodes, symbols. The cache keeps, for a shape with its
// pen and brush styles, the runs of pixels that the painter covers with the pen and with the
// brush, and later draws them in the current colours straight into the image.
//
// The painter's pixels of a shape do not change when the shape moves by whole pixels, so a
// shape is kept relative to its box. A shape is served only where the result is the
// painter's own: copy mode, solid or no brush, no world transform, no clip but the image's
// edge with the shape and its pen well inside it. A shape is drawn by the painter the first
// time it is seen, copied from a scratch image the second time and from the cache after that.
struct TQtCanvas::TShapeCache {
    // Shapes larger than this are left to the painter.
    static constexpr int MaxSide = 256;
    // The cache starts afresh beyond these.
    static constexpr size_t MaxShapes = 1 << 15;
    static constexpr size_t MaxRuns = 1 << 20;

    struct TRun {
        int16_t Y;
        int16_t X;
        uint16_t Length;
        bool Pen; // the pen's colour, else the brush's
    };
    struct TEntry {
        std::vector<int32_t> Key;
        bool Kept = false;      // else the painter draws the shape
        std::vector<TRun> Runs; // relative to the shape's box
        QRect Extent;           // of the runs, relative to the shape's box
    };

    // Shapes seen once are known by their hash alone (an open-addressed table, 0 for a free
    // slot), so that a first paint adds no allocations among those of the figures.
    std::vector<uint64_t> Seen;
    size_t SeenCount = 0;
    // Shapes seen twice or more.
    std::unordered_map<uint64_t, TEntry> Entries;
    size_t RunCount = 0;

    // Marks the hash seen; false when it was seen before.
    bool FirstSight(uint64_t hash) {
        hash |= 1; // never 0
        if (2 * (SeenCount + 1) > Seen.size()) {
            if (SeenCount >= MaxShapes) {
                Seen.assign(Seen.size(), 0);
                SeenCount = 0;
            } else {
                std::vector<uint64_t> old(std::max<size_t>(1024, 2 * Seen.size()), 0);
                old.swap(Seen);
                SeenCount = 0;
                for (const uint64_t h : old)
                    if (h != 0) FirstSight(h);
            }
        }
        const size_t mask = Seen.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            if (Seen[i] == hash) return false;
            if (Seen[i] == 0) {
                Seen[i] = hash;
                ++SeenCount;
                return true;
            }
        }
    }
    std::vector<int32_t> Key; // built here for each shape
    // Pens wider than this are left to the painter.
    static constexpr int MaxMargin = 32;
    // The scratch image that shapes are drawn on to be read off, with its painter.
    static constexpr int ScratchSide = MaxSide + 2 * MaxMargin + 1;
    QImage Scratch;
    std::unique_ptr<QPainter> ScratchPainter;
};

namespace {

uint64_t HashKey(const std::vector<int32_t>& key) {
    uint64_t h = 1469598103934665603ull;
    for (const int32_t v : key) {
        h ^= uint32_t(v);
        h *= 1099511628211ull;
        h ^= h >> 29;
    }
    return h;
}

// Sets count pixels from p on to the value (four at a time where it can).
inline void FillPixels(uint32_t* p, int count, uint32_t value) {
#if defined(__SSE2__)
    if (count >= 8) {
        for (; (reinterpret_cast<uintptr_t>(p) & 15) != 0; --count)
            *p++ = value;
        const __m128i four = _mm_set1_epi32(int(value));
        for (; count >= 4; count -= 4, p += 4)
            _mm_store_si128(reinterpret_cast<__m128i*>(p), four);
    }
#endif
    for (; count > 0; --count)
        *p++ = value;
}

// The colours a shape is drawn with on the scratch image, so that the runs of the pen and of
// the brush can be told apart, and the scratch image's background.
constexpr QRgb ScratchPen = 0xFF00FF00;
constexpr QRgb ScratchBrush = 0xFF0000FF;
constexpr QRgb ScratchBackground = 0xFF000000;

} // namespace

bool TQtCanvas::DrawCachedShape(TShape shape, const QPolygon& points, bool withPen, bool withBrush,
                                const QPainterPath* path) {
    if (!FShapeImage || FClipped || !FDeviceClip) return false;
    const TCanvasPen& pen = Pen();
    const TCanvasBrush& brush = Brush();
    const bool hasPen = withPen && pen.Style != psClear;
    const bool hasBrush = withBrush && brush.Style != bsClear;
    if (pen.Mode != pmCopy || (hasBrush && brush.Style != bsSolid) || (!hasPen && !hasBrush)) return false;
    if (!FTransform.isIdentity() || !FPainter->worldTransform().isIdentity() || FPainter->opacity() != 1.0 ||
        FPainter->testRenderHint(QPainter::Antialiasing) || FShapeImage->constBits() != FShapePixels)
        return false;

    // The shape's box (the control points hold a curve), and room around it for the pen, well
    // inside the image (which also keeps the sums below small).
    const QRect image(0, 0, FShapeImage->width(), FShapeImage->height());
    const QRect box = points.boundingRect();
    if (!image.contains(box) || box.width() > TShapeCache::MaxSide || box.height() > TShapeCache::MaxSide)
        return false;
    const int margin = (hasPen ? std::max(1, pen.Width) : 0) + 3;
    if (margin > TShapeCache::MaxMargin || !image.contains(box.adjusted(-margin, -margin, margin, margin)))
        return false;

    if (!FShapes) FShapes = std::make_unique<TShapeCache>();
    TShapeCache& cache = *FShapes;
    std::vector<int32_t>& key = cache.Key;
    key.clear();
    key.push_back(int32_t(shape));
    key.push_back(hasPen ? std::max(1, pen.Width) : -1);
    key.push_back(hasPen ? int32_t(pen.Style) : -1);
    key.push_back(hasBrush ? 1 : 0);
    key.push_back(shape == TShape::Polygon ? int32_t(FillMode()) : path ? int32_t(path->fillRule()) : 0);
    if (path)
        for (int i = 0; i < path->elementCount(); ++i)
            key.push_back(int32_t(path->elementAt(i).type));
    for (const QPoint& p : points) {
        key.push_back(p.x() - box.left());
        key.push_back(p.y() - box.top());
    }
    const uint64_t hash = HashKey(key);
    auto found = cache.Entries.find(hash);
    if (found == cache.Entries.end() || found->second.Key != key) {
        // First seen: the painter draws it.
        if (cache.FirstSight(hash)) return false;
        // Seen again: drawn on the scratch image, where its runs are read off.
        if (cache.Entries.size() >= TShapeCache::MaxShapes) {
            cache.Entries.clear();
            cache.RunCount = 0;
        }
        found = cache.Entries.insert_or_assign(hash, TShapeCache::TEntry{}).first;
        TShapeCache::TEntry& fresh = found->second;
        fresh.Key = key;
        if (!cache.ScratchPainter) {
            cache.Scratch = QImage(TShapeCache::ScratchSide, TShapeCache::ScratchSide, QImage::Format_RGB32);
            cache.ScratchPainter = std::make_unique<QPainter>(&cache.Scratch);
            cache.ScratchPainter->setRenderHint(QPainter::Antialiasing, false);
            cache.ScratchPainter->setClipRect(cache.Scratch.rect());
        }
        const QRect used(0, 0, box.width() + 2 * margin + 1, box.height() + 2 * margin + 1);
        QPainter& painter = *cache.ScratchPainter;
        painter.fillRect(used, QColor::fromRgb(ScratchBackground));
        painter.setPen(hasPen ? MakeQPen(pen, QColor::fromRgb(ScratchPen)) : QPen(Qt::NoPen));
        painter.setBrush(hasBrush ? QBrush(QColor::fromRgb(ScratchBrush)) : QBrush(Qt::NoBrush));
        const QPoint offset(margin - box.left(), margin - box.top());
        const QPainterPath moved = path ? path->translated(offset) : QPainterPath();
        PaintShape(painter, shape, points.translated(offset), path ? &moved : nullptr);
        const QImage& scratch = cache.Scratch;
        std::vector<TShapeCache::TRun> runs;
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (int y = 0; y < used.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
            for (int x = 0; x < used.width();) {
                const QRgb c = line[x];
                if (c == ScratchBackground) {
                    ++x;
                    continue;
                }
                if (c != ScratchPen && c != ScratchBrush) return false; // not the painter's plain colours
                int end = x + 1;
                while (end < used.width() && line[end] == c)
                    ++end;
                runs.push_back(TShapeCache::TRun{int16_t(y - margin), int16_t(x - margin), uint16_t(end - x),
                                                 c == ScratchPen});
                left = std::min(left, x);
                right = std::max(right, end - 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                x = end;
            }
        }
        // A shape that reached the scratch image's edge may have been cut there.
        if (!runs.empty() &&
            (left == 0 || top == 0 || right == used.width() - 1 || bottom == used.height() - 1))
            return false;
        if (cache.RunCount + runs.size() > TShapeCache::MaxRuns) {
            // Starting afresh drops this entry too: the painter draws the shape.
            cache.Entries.clear();
            cache.RunCount = 0;
            return false;
        }
        cache.RunCount += runs.size();
        fresh.Runs = std::move(runs);
        if (!fresh.Runs.empty())
            fresh.Extent =
                QRect(QPoint(left - margin, top - margin), QPoint(right - margin, bottom - margin));
        fresh.Kept = true;
    }
    const TShapeCache::TEntry& entry = found->second;
    if (!entry.Kept) return false;
    if (!entry.Runs.empty() && !image.contains(entry.Extent.translated(box.topLeft()))) return false;

    const uint32_t penColor = ColorToQColor(pen.Color).rgb();
    const uint32_t brushColor = ColorToQColor(brush.Color).rgb();
    uchar* pixels = const_cast<uchar*>(FShapePixels);
    const qsizetype stride = FShapeImage->bytesPerLine();
    for (const TShapeCache::TRun& run : entry.Runs) {
        auto* line = reinterpret_cast<uint32_t*>(pixels + qsizetype(box.top() + run.Y) * stride);
        FillPixels(line + box.left() + run.X, run.Length, run.Pen ? penColor : brushColor);
    }
    return true;
}

void TQtCanvas::FillRect(int left, int top, int right, int bottom) {
    QPainter& painter = Prepare(false, true);
    painter.drawRect(BoxRect(left, top, right, bottom));
}

TQtCanvas::TFontEntry& TQtCanvas::CurrentFont() {
    const TCanvasFont& f = Font();
    if (!FFonts) FFonts = std::make_unique<TFontCache>();
    if (FFonts->Last && SameFace(FFonts->Last->Key, f)) return *FFonts->Last;
    for (const auto& entry : FFonts->Entries)
        if (SameFace(entry->Key, f)) {
            FFonts->Last = entry.get();
            return *entry;
        }
    if (FFonts->Entries.size() >= TFontCache::MaxFonts) FFonts->Entries.clear();
    auto entry = std::make_unique<TFontEntry>();
    entry->Serial = FFonts->NextSerial++;
    entry->Key = f;
    entry->Font = MakeQFont(f);
    const QFontMetrics metrics(entry->Font);
    entry->Ascent = metrics.ascent();
    entry->Height = metrics.height();
    entry->Advances = SharedAdvances(f);
    FFonts->Last = entry.get();
    FFonts->Entries.push_back(std::move(entry));
    return *FFonts->Last;
}

void TQtCanvas::TextOut(int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    TFontEntry& font = CurrentFont();
    QTransform placement;
    placement.translate(x, y);
    placement.rotate(-Font().Escapement / 10.0);
    if (FPathState == TPathState::Recording) {
        QPainterPath shape;
        shape.addText(0, font.Ascent, font.Font, text);
        FPath.addPath((placement * FTransform).map(shape));
        return;
    }
    // The text is drawn with a pen of its colour and no brush. A painter that records its state
    // (a PDF page writes each change of pen, and a saved state given back as a change of
    // transform, before the next drawing) sees no change between texts of one colour: the pen
    // goes from one text to the next straight, and a painter lent by the caller gets the pen
    // and font it had back one by one. The canvas's own painter keeps the font: setting one
    // makes the painter look its face up again when it next draws.
    QPainter& painter = PreparePainter();
    const bool lent = FLentPainter && &painter == FPainter;
    struct TLentState {
        QPen Pen;
        QFont Font;
        QTransform Transform;
    };
    const std::optional<TLentState> given =
        lent ? std::optional<TLentState>({painter.pen(), painter.font(), painter.worldTransform()}) : std::nullopt;
    painter.setBrush(Qt::NoBrush);
    if (const QColor colour = ColorToQColor(Font().Color); FFonts->TextPen.color() != colour)
        FFonts->TextPen = QPen(colour);
    painter.setPen(FFonts->TextPen);
    if (&painter != FPainter || lent || FPainterFont != font.Serial) {
        painter.setFont(font.Font);
        if (&painter == FPainter && !lent) FPainterFont = font.Serial;
    }
    // Level text under a transform that only moves is drawn at its place under that transform:
    // the same device positions, and a paint engine that records its state (a PDF page writes
    // every change of transform into the page) sees no change at each text.
    const bool inPlace = Font().Escapement == 0 && FTransform.type() <= QTransform::TxTranslate &&
                         painter.worldTransform() == FTransform;
    const QPointF at = inPlace ? QPointF(x, y) : QPointF(0, 0);
    if (!inPlace) painter.setWorldTransform(placement * FTransform);
    const bool outlines = GlyphsTooLargeToCache(painter, font.Font);
    // Shaping a text costs more than drawing it: a text drawn again and again (every repaint
    // draws the same labels) is laid out once and drawn from its glyphs. A text seen for the
    // first time is only noted.
    auto found = outlines ? font.Layouts.end() : font.Layouts.find(text);
    if (!outlines && found == font.Layouts.end() && PlainLine(text, font.Key) && font.SeenBefore(text)) {
        if (font.Layouts.size() >= TFontCache::MaxLayouts) font.Layouts.clear();
        found = font.Layouts.insert(text, TFontEntry::TLaidOut{});
    }
    if (outlines) {
        QPainterPath shape;
        shape.addText(0, font.Ascent, font.Font, text);
        painter.fillPath(shape.translated(at), ColorToQColor(Font().Color));
    } else if (found != font.Layouts.end()) {
        if (!found->Laid) {
            QTextLayout layout(text, font.Font);
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            option.setTextDirection(Qt::LeftToRight);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setPosition(QPointF(0, 0));
            layout.endLayout();
            *found = TFontEntry::TLaidOut{true, layout.glyphRuns(), line.ascent()};
        }
        const QPointF origin = at + QPointF(0, font.Ascent - found->Ascent);
        for (const QGlyphRun& run : found->Runs)
            painter.drawGlyphRun(origin, run);
    } else if (FDeviceClip && !FClipped && &painter == FPainter &&
               (font.Key.Underline || font.Key.StrikeOut)) {
        // Under and strike-out lines of turned text are thin lines of fractional width, which
        // the painter blends by other rounding while clipped: they are drawn unclipped.
        LiftClip(painter);
        painter.drawText(at + QPointF(0, font.Ascent), text);
        SetDeviceClip(painter);
    } else {
        painter.drawText(at + QPointF(0, font.Ascent), text);
    }
    if (given) {
        painter.setPen(given->Pen);
        painter.setFont(given->Font);
    }
    if (!inPlace) painter.setWorldTransform(given ? given->Transform : FTransform);
}

QSize TQtCanvas::TextExtent(const QString& text) {
    TFontEntry& font = CurrentFont();
    QHash<QString, int>& advances = *font.Advances;
    auto found = advances.constFind(text);
    if (found == advances.cend()) {
        if (advances.size() >= TFontCache::MaxAdvances) advances.clear();
        found = advances.insert(text, QFontMetrics(font.Font).horizontalAdvance(text));
    }
    return QSize(*found, font.Height);
}

int TQtCanvas::AverageCharWidth() {
    TFontEntry& entry = CurrentFont();
    if (entry.AverageWidth < 0) {
        const TCanvasFont& natural = Font();
        QFont font(natural.Name);
        font.setPixelSize(std::max(1, natural.Height));
        font.setBold(natural.Bold);
        font.setItalic(natural.Italic);
        entry.AverageWidth = QFontMetrics(font).averageCharWidth();
    }
    return entry.AverageWidth;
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
    const QPainterPath path = FPath;
    AbortPath();
    DrawDevicePath(path, true, false);
}

void TQtCanvas::FillPath() {
    EndPath();
    if (FPathState != TPathState::Closed) return;
    QPainterPath path = FPath;
    path.setFillRule(ToFillRule(FillMode()));
    AbortPath();
    DrawDevicePath(path, false, true);
}

void TQtCanvas::StrokeAndFillPath() {
    EndPath();
    if (FPathState != TPathState::Closed) return;
    QPainterPath path = FPath;
    path.setFillRule(ToFillRule(FillMode()));
    AbortPath();
    DrawDevicePath(path, true, true);
}

void TQtCanvas::DrawDevicePath(const QPainterPath& path, bool withPen, bool withBrush) {
    // A path on whole pixels (curves of arcs and polylines, pies and chords) may come from the
    // shape cache.
    if (FShapeImage && !path.isEmpty()) {
        QPolygon points;
        points.reserve(path.elementCount());
        bool whole = true;
        for (int i = 0; i < path.elementCount() && whole; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            whole = e.x == std::trunc(e.x) && e.y == std::trunc(e.y) && std::fabs(e.x) < RegionLimit &&
                    std::fabs(e.y) < RegionLimit;
            if (whole) points.append(QPoint(int(e.x), int(e.y))); // only coordinates that fit an int
        }
        if (whole && DrawCachedShape(TShape::Path, points, withPen, withBrush, &path)) return;
    }
    PaintPrepared(withPen, withBrush, [&](QPainter& painter) {
        painter.save();
        painter.resetTransform(); // the path holds device points already
        painter.drawPath(path);
        painter.restore();
    });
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
            if (painter == FPainter)
                SetDeviceClip(*painter);
            else
                LiftClip(*painter);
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
    LiftClip(*FPainter);
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->drawImage(0, 0, overlay);
    FPainter->restore();
}

// ---- TImageCanvas --------------------------------------------------------------------------

namespace {

// Not-a-number and sizes below a pixel count as one pixel.
double AtLeastOne(double side) {
    return side >= 1 ? side : 1;
}

} // namespace

double RenderScale(double width, double height) {
    const double w = AtLeastOne(width), h = AtLeastOne(height);
    return std::min(
        {1.0, MaxRenderSide / w, MaxRenderSide / h, std::sqrt(double(MaxRenderPixels) / (w * h))});
}

QSize FitRenderSize(double width, double height) {
    const double k = RenderScale(width, height);
    const double w = AtLeastOne(width) * k, h = AtLeastOne(height) * k;
    // Rounded to the nearest pixel when nothing was scaled, else down, so that the product
    // stays within the limit.
    const auto side = [k](double v) {
        return std::clamp(int(k < 1 ? std::floor(v) : std::nearbyint(v)), 1, MaxRenderSide);
    };
    QSize size(side(w), side(h));
    while (int64_t(size.width()) * size.height() > MaxRenderPixels)
        (size.width() >= size.height() ? size.rwidth() : size.rheight()) -= 1;
    return size;
}

TImageCanvasStore::TImageCanvasStore(int width, int height, TColor background) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width > MaxRenderSide || height > MaxRenderSide || int64_t(width) * height > MaxRenderPixels)
        throw EOndaError(QStringLiteral("an image of %1 x %2 pixels is larger than a rendering may be "
                                        "(%3 pixels, %4 a side)")
                             .arg(width)
                             .arg(height)
                             .arg(MaxRenderPixels)
                             .arg(MaxRenderSide));
    FImage = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    if (FImage->isNull()) throw std::bad_alloc();
    FImage->fill(ColorToQColor(background));
}

TImageCanvas::TImageCanvas(int width, int height, TColor background)
    : TImageCanvasStore(width, height, background), TQtCanvas(*FImage) {}

TColor TImageCanvas::Pixel(int x, int y) const {
    if (!FImage->valid(x, y)) return 0;
    return RgbToColor(FImage->pixel(x, y));
}
