/*
 * Draws a parsed DXF drawing on a canvas and records the same drawing as a metafile. TdiDXFImage
 * measures the visible entities after a load, and its Draw fits those extents into the target box
 * through one transform from drawing units to pixels, with y flipped. A TDxfPainter carries that
 * transform to the entities, which map their points and choose their pens with it. Block inserts
 * swap the painter's transform and default colour, send their children back through DrawEntity,
 * then restore both.
 */
#include "DxfImage.h"

#include "MetafileCanvas.h"

#include <QLineF>
#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;
// Inserts nest at most this deep; one drawing draws at most this many entities through blocks.
constexpr int MaxInsertNesting = 32;
constexpr int64_t MaxDrawnThroughBlocks = 100000;
// The longest side of the picture in pixels, and the largest metafile side in hundredths of a
// millimetre.
constexpr double MaxPictureSide = 32767;
constexpr int MaxMetafileSide = 3276700;
// Pixel coordinates beyond this are not drawn.
constexpr int MaxPixel = 65535;

} // namespace

// ---- the painter ---------------------------------------------------------------------------------

TDxfPainter::TDxfPainter(TCanvas& canvas, const QTransform& toPixels, bool drawEverything)
    : Canvas(canvas), ToPixels(toPixels), DrawEverything(drawEverything),
      Recording(dynamic_cast<TMetafileCanvas*>(&canvas) != nullptr) {}

QPoint TDxfPainter::Map(const TDxfVec& p) const {
    const QPointF q = ToPixels.map(QPointF(p.X, p.Y));
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    auto clamp = [](double v) { return int(std::clamp(std::nearbyint(v), -1e9, 1e9)); };
    return QPoint(clamp(q.x()), clamp(q.y()));
}

double TDxfPainter::PixelsPerUnit() const {
    // Root of the area scale: 2 pixels per unit across and 8 up give a determinant of 16, so 4.
    // The y flip makes the determinant negative, hence the fabs.
    return std::sqrt(std::fabs(ToPixels.determinant()));
}

TColor TDxfPainter::Colour(int32_t colour) const {
    // Zero and unset both inherit the default colour; what is still unset or negative after that
    // becomes black.
    if (colour == DxfColourNotSet || colour == 0) colour = DefaultColour;
    if (colour == DxfColourNotSet || colour < 0) colour = 0;
    return TColor(colour) & 0xFFFFFF;
}

void TDxfPainter::UsePen(const TDxfPen& pen, double width) {
    TCanvasPen p;
    p.Color = Colour(pen.Color);
    p.Style = pen.Style;
    // Solid pens scale with the drawing: 0.5 units at 10 pixels per unit give 5 pixels. Other
    // styles get width 0, and the cap of 1e4 bounds the cast.
    p.Width =
        pen.Style == psSolid ? std::max(0, int(std::nearbyint(std::min(PixelsPerUnit() * width, 1e4)))) : 0;
    Canvas.SetPen(p);
}

void TDxfPainter::Warn(const QString& text) {
    // Without a list the text is dropped; with one, a repeated text is kept once.
    if (Warnings && !Warnings->contains(text)) Warnings->append(text);
}

void TDxfPainter::DrawEntity(const TdiDXFEntity& e) {
    if (!e.Drawable()) return;
    if (e.Layer && e.Layer->Hidden()) return;
    if (!DrawEverything) {
        const TDxfBox box = e.GetBox();
        if (!box.Valid()) return;
        QRect r;
        bool first = true;
        // All four corners are mapped, since a turned block can make any of them the outermost.
        for (const auto& [x, y] :
             {std::pair{box.X1, box.Y1}, {box.X2, box.Y1}, {box.X2, box.Y2}, {box.X1, box.Y2}}) {
            const QPointF q = ToPixels.map(QPointF(x, y));
            // The negated comparison also rejects NaN. One corner out of range drops the whole
            // entity.
            if (!(std::fabs(q.x()) <= MaxPixel) || !(std::fabs(q.y()) <= MaxPixel)) return;
            // One pixel per corner keeps the rectangle from being empty for a point or a straight
            // line.
            const QRect pixel(QPoint(int(std::floor(q.x())), int(std::floor(q.y()))), QSize(1, 1));
            r = first ? pixel : r.united(pixel);
            first = false;
        }
        r.adjust(-1, -1, 1, 1);
        // A recording keeps entities outside the canvas; other canvases skip them.
        if (!Recording && !r.intersects(QRect(QPoint(0, 0), Canvas.Size()))) return;
    }
    e.Draw(*this);
}

// ---- the entities ---------------------------------------------------------------------------------

void TdiDXFLine::Draw(TDxfPainter& p) const {
    p.UsePen(Pen, Width);
    const QPoint a = p.Map(Point1);
    const QPoint b = p.Map(Point2);
    p.Canvas.Line(a.x(), a.y(), b.x(), b.y());
}

void TdiDXFSolid::Draw(TDxfPainter& p) const {
    p.UsePen(Pen, 0);
    p.Canvas.SetPenWidth(0);
    p.Canvas.SetBrush({p.Canvas.Pen().Color, bsSolid});
    // Points 3 and 4 change places to follow the outline: with corners (0,0), (1,0), (0,1), (1,1)
    // the order 1, 2, 4, 3 goes round the square, while 1, 2, 3, 4 would cross itself.
    p.Canvas.Polygon(QPolygon({p.Map(Point1), p.Map(Point2), p.Map(Point4), p.Map(Point3)}));
    // Cleared again, or the next closed polyline would be filled with this colour.
    p.Canvas.SetBrushStyle(bsClear);
}

void TdiDXFPolyline::Draw(TDxfPainter& p) const {
    if (Points.empty()) return;
    p.UsePen(PenLine.Pen, PenLine.Width);
    QPolygon pixels;
    pixels.reserve(qsizetype(Points.size()));
    for (const TDxfVec& v : Points)
        pixels << p.Map(v);
    const int64_t m = MCount;
    const int64_t n = NCount;
    // A mesh stored row by row: MCount 3 and NCount 4 need exactly 12 points and give three lines
    // of 4 and four of 3. With another number of points it is drawn as a plain polyline.
    if (m > 1 && n > 1 && m * n == int64_t(pixels.size())) {
        for (int64_t i = 0; i < m; ++i)
            p.Canvas.Polyline(pixels.mid(qsizetype(i * n), qsizetype(n)));
        for (int64_t j = 0; j < n; ++j) {
            QPolygon column;
            for (int64_t i = 0; i < m; ++i)
                column << pixels[qsizetype(i * n + j)];
            p.Canvas.Polyline(column);
        }
    } else if (Closed) {
        p.Canvas.Polygon(pixels);
    } else {
        p.Canvas.Polyline(pixels);
    }
}

void TdiDXFInsert::Draw(TDxfPainter& p) const {
    if (!Block) return;
    // This also ends a block that inserts itself, directly or through others.
    if (p.Depth >= MaxInsertNesting) {
        p.Warn(QStringLiteral("Block %1 nests deeper than %2 levels").arg(Block->Name).arg(MaxInsertNesting));
        return;
    }
    // Block points relative to its base point, scaled, turned and placed at the insertion point
    // (in the insert's object coordinates), then into the enclosing block's.
    QTransform local;
    // QTransform applies the last call first. With base (1,1), scale 2, rotation 90 and insertion
    // point (10,0), the block point (2,1) becomes (1,0), (2,0), (0,2) and lastly (10,2).
    local.translate(Point.X, Point.Y);
    local.rotate(Rotation);
    local.scale(Scale.X, Scale.Y);
    local.translate(-Block->BasePoint.X, -Block->BasePoint.Y);
    if (!IsDefaultExtrusion(Extrusion)) {
        const TDxfVec ax = ObjectToWorld({1, 0, 0}, Extrusion);
        const TDxfVec ay = ObjectToWorld({0, 1, 0}, Extrusion);
        // The object axes projected on the drawing plane, their Z dropped; as the right factor
        // they apply after the placement.
        local *= QTransform(ax.X, ax.Y, ay.X, ay.Y, 0, 0);
    }
    const QTransform saved = p.ToPixels;
    const int32_t savedColour = p.DefaultColour;
    p.ToPixels = local * saved;
    if (Colour != 0 && Colour != DxfColourNotSet) p.DefaultColour = Colour;
    ++p.Depth;
    for (const auto& child : Block->Children) {
        // Counted across the whole drawing, since nested blocks multiply: three levels of 100
        // inserts each already place a million entities.
        if (++p.Drawn > MaxDrawnThroughBlocks) {
            p.Warn(QStringLiteral(
                       "The drawing places more than %1 entities through its blocks; the rest is left out")
                       .arg(MaxDrawnThroughBlocks));
            // Leaves the loop and not the method, so the painter's state is still restored for the
            // entities that follow.
            break;
        }
        p.DrawEntity(*child);
    }
    --p.Depth;
    p.ToPixels = saved;
    p.DefaultColour = savedColour;
}

void TdiDXFText::Draw(TDxfPainter& p) const {
    if (WidthFactor == 0 || Text.isEmpty()) return;
    const double a = Rotation / 180 * pi;
    const QPointF along(std::cos(a), std::sin(a));
    const QPointF up(-std::sin(a), std::cos(a));
    // Pixels a drawing unit spans along the text's baseline and across it, and the baseline's
    // direction on the canvas.
    const QPointF origin = p.ToPixels.map(QPointF(Point.X, Point.Y));
    const QLineF alongPx(origin, p.ToPixels.map(QPointF(Point.X, Point.Y) + along));
    const QLineF upPx(origin, p.ToPixels.map(QPointF(Point.X, Point.Y) + up));
    const double sx = alongPx.length();
    const double sy = upPx.length();
    // Stops a collapsed or NaN scale before the divisions by sx and sy below.
    if (!(sx > 0) || !(sy > 0)) return;
    TmvExtFont font = Font;
    // A Height of 2.5 at 10 pixels per unit gives 40 pixels here and, with a WidthFactor of 1, a
    // width of 16 below.
    font.Height = std::max(1, int(std::fabs(std::nearbyint(std::min(sy * std::fabs(Height) * 1.6, 1e5)))));
    if (!FontChosen)
        font.Width = int16_t(
            std::clamp(std::fabs(std::nearbyint(sx * std::fabs(Height) * 0.64 * WidthFactor)), 0.0, 30000.0));
    // The two minus signs cancel: a baseline rising at 30 degrees on the canvas gives 300, and the
    // largest result, 3600, fits int16_t.
    font.SetEscapement(int16_t(std::nearbyint(std::fmod(-alongPx.angle(), 360.0) * -10)));
    TColor colour = p.Colour(Font.Color);
    p.Canvas.SetFont(font.CanvasFont(colour));
    const QStringList lines = Text.split(QLatin1String("\r\n"));
    int w = 0;
    int lineHeight = 0;
    // Measured after SetFont, because the extent depends on the font; the widest and the tallest
    // line size the whole block.
    for (const QString& line : lines) {
        const QSize s = p.Canvas.TextExtent(line);
        w = std::max(w, s.width());
        lineHeight = std::max(lineHeight, s.height());
    }
    const int h = lineHeight * int(lines.size());
    TDxfVec base;
    double dx = 0;
    double dy = 0;
    // Alignment works in drawing units, so the measured pixels are divided back by the scales.
    GetAlignment(std::fabs(h / sy), std::fabs(w / sx), base, dx, dy);
    p.Canvas.SetPen({colour, std::max(1, font.Height / 10), psSolid, pmCopy});
    // The top-left corner of the text in drawing units, then each line one line lower.
    const QPointF topLeft = QPointF(base.X, base.Y) + along * dx + up * dy;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QPointF at = p.ToPixels.map(topLeft - up * (double(i) * lineHeight / sy));
        // Skips this line alone; others of the same text may still be in range.
        if (!(std::fabs(at.x()) <= MaxPixel) || !(std::fabs(at.y()) <= MaxPixel)) continue;
        p.Canvas.TextOut(int(std::nearbyint(at.x())), int(std::nearbyint(at.y())), lines[i]);
    }
}

// ---- the picture ---------------------------------------------------------------------------------

TdiDXFImage::TdiDXFImage() : FConverter(std::make_shared<TdiDXFConverter>()) {}
TdiDXFImage::~TdiDXFImage() = default;

void TdiDXFImage::LoadFromFile(const QString& fileName) {
    auto converter = std::make_shared<TdiDXFConverter>();
    converter->Progress = Progress;
    // The old drawing goes before reading starts, and the extents with it since Empty looks at
    // them, so a load that throws leaves an empty picture. The new converter is taken over after
    // it has loaded.
    FConverter = std::make_shared<TdiDXFConverter>();
    ComputeExtents();
    converter->LoadFromFile(fileName);
    FConverter = std::move(converter);
    ComputeExtents();
}

void TdiDXFImage::LoadFromBytes(QByteArray bytes) {
    auto converter = std::make_shared<TdiDXFConverter>();
    converter->Progress = Progress;
    // Same order as in LoadFromFile: empty first, read into a local converter, then take it over.
    FConverter = std::make_shared<TdiDXFConverter>();
    ComputeExtents();
    converter->LoadFromBytes(std::move(bytes));
    FConverter = std::move(converter);
    ComputeExtents();
}

void TdiDXFImage::Assign(const TdiDXFImage& source) {
    // A later load into either picture replaces its own pointer, so the other keeps this drawing.
    FConverter = source.FConverter;
    Transparent = source.Transparent;
    ComputeExtents();
}

void TdiDXFImage::ComputeExtents() {
    Extents = TDxfBox();
    for (int i = 0; i < FConverter->EntityCount(); ++i) {
        const TdiDXFEntity* e = FConverter->Entity(i);
        if (e->Drawable() && !(e->Layer && e->Layer->Hidden())) Extents.Unite(e->GetBox());
    }
    if (!Extents.Valid()) {
        // A unit square stands in, so that sizes and scales never divide by zero.
        ExtLeft = ExtBottom = 0;
        ExtRight = ExtTop = 1;
        PictureScale = 1;
        return;
    }
    double w = double(Extents.X2) - Extents.X1;
    // Y1 is the upper edge of the box, Y2 the lower.
    double h = double(Extents.Y1) - Extents.Y2;
    // A drawing of no width or no height (one straight line) still gets a side to show.
    if (w <= 0 && h <= 0) w = h = 1;
    if (w <= 0) w = h / 100;
    if (h <= 0) h = w / 100;
    const double cx = (double(Extents.X1) + Extents.X2) / 2;
    const double cy = (double(Extents.Y1) + Extents.Y2) / 2;
    // A width of 80 gets 10 units on each side, 100 in all.
    ExtLeft = cx - w / 2 - w / 8;
    ExtRight = cx + w / 2 + w / 8;
    ExtBottom = cy - h / 2 - h / 8;
    ExtTop = cy + h / 2 + h / 8;
    const double longer = std::max(ExtRight - ExtLeft, ExtTop - ExtBottom);
    // Pictures are scaled down but not up: a longer side of 65534 units gives 0.5, a small drawing
    // stays at one pixel per unit.
    PictureScale = longer > MaxPictureSide ? MaxPictureSide / longer : 1;
}

namespace {

// Pixels of a side of the picture: at least one, however thin the other side makes it.
int PictureSide(double side) {
    // Fractions round up, 10.2 to 11; whole sides end in a tie that goes to the even number, so 10
    // stays 10 and 11 becomes 12. A side of 32767 thus reaches 32768, the cap below.
    const double pixels = std::nearbyint(side + 0.5);
    return pixels >= 1 ? int(std::min(pixels, MaxPictureSide + 1)) : 1;
}

} // namespace

int TdiDXFImage::Width() const {
    return PictureSide((ExtRight - ExtLeft) * PictureScale);
}

int TdiDXFImage::Height() const {
    return PictureSide((ExtTop - ExtBottom) * PictureScale);
}

bool TdiDXFImage::Empty() const {
    return !Extents.Valid();
}

void TdiDXFImage::Draw(TCanvas& canvas, int left, int top, int right, int bottom) const {
    const int w = right - left;
    const int h = bottom - top;
    if (w == 0 || h == 0) return;
    if (!Transparent) {
        canvas.SetBrush({clWhite, bsSolid});
        canvas.FillRect(left, top, right, bottom);
    }
    if (Empty()) return;
    const double ew = ExtRight - ExtLeft;
    const double eh = ExtTop - ExtBottom;
    // The tighter direction sets the scale. With fabs, a box given right to left or bottom to top
    // still shows the drawing centred and not mirrored.
    const double s = std::min(std::fabs(w / ew), std::fabs(h / eh));
    // The extents centred in the box, y up.
    const double ox = left + (w - ew * s) / 2;
    const double oy = top + h - (h - eh * s) / 2;
    // Extents of 100 by 100 from (0,0) in a 200 by 100 box give a scale of 1: (0,0) lands on
    // (50,100) and (100,100) on (150,0).
    QTransform toPixels(s, 0, 0, -s, ox - ExtLeft * s, oy + ExtBottom * s);
    // Entities change all three while drawing; they are put back after the loop.
    const TCanvasPen pen = canvas.Pen();
    const TCanvasBrush brush = canvas.Brush();
    const TCanvasFont font = canvas.Font();
    canvas.SetBrushStyle(bsClear);
    TDxfPainter painter(canvas, toPixels, FConverter->DrawEverything);
    for (int i = 0; i < FConverter->EntityCount(); ++i)
        painter.DrawEntity(*FConverter->Entity(i));
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
    canvas.SetFont(font);
}

std::unique_ptr<TMetafile> TdiDXFImage::ToMetafile(int maxSize) const {
    if (Empty()) throw EOndaError(QStringLiteral("The DXF drawing holds nothing to draw"));
    const int m = std::clamp(maxSize, 1, MaxMetafileSide);
    const double aspect = double(Width()) / std::max(1, Height());
    int width = m;
    // With maxSize 500000, a picture of 400 by 200 pixels becomes 500000 by 250000.
    int height = m;
    if (aspect >= 1)
        height = int(std::nearbyint(m / aspect));
    else
        width = int(std::nearbyint(m * aspect));
    // The short side of a very thin drawing can round to 0.
    width = std::clamp(width, 1, MaxMetafileSide);
    height = std::clamp(height, 1, MaxMetafileSide);
    const double mmPerPixel = 25.4 / TMetafile::ScreenPixelsPerInch;
    // 2540 hundredths of a millimetre are one inch, so they give ScreenPixelsPerInch pixels.
    const int pw = std::max(1, int(std::nearbyint(width / (mmPerPixel * 100))));
    const int ph = std::max(1, int(std::nearbyint(height / (mmPerPixel * 100))));
    auto metafile = std::make_unique<TMetafile>();
    {
        // The scope destroys the recording canvas before the exact sizes are set, so nothing its
        // destructor does can come after them.
        TMetafileCanvas canvas(*metafile, pw, ph);
        Draw(canvas, 0, 0, pw, ph);
    }
    metafile->SetMMWidth(width);
    metafile->SetMMHeight(height);
    return metafile;
}
