#pragma once
// The 2D canvas: one interface with what the drawing engine and the report engine paint with
// (pens, brushes, fonts with escapement and width, lines, polygons, ellipses, Bezier curves,
// text, paths, regions, clipping, world transforms, XOR overlays), and its implementation
// over QPainter on any paint device. Colours are $00BBGGRR integers, as our files and
// figures keep them; they are turned into Qt colours here and nowhere else.

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <memory>

class QPainter;
class QPaintDevice;

// A colour as $00BBGGRR (red in the low byte).
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNoColor = 0x1FFFFFFF; // "no colour"

// $00BBGGRR -> Qt colour (opaque; the top byte is ignored).
QColor ColorToQColor(TColor color);
// Qt colour -> $00BBGGRR (alpha dropped).
TColor QColorToColor(const QColor& color);

// Pen styles by ordinal, as stored in figures.
enum TPenStyle : int32_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Brush styles by ordinal, as stored in figures.
enum TBrushStyle : int32_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
// The Qt pattern of a brush style.
Qt::BrushStyle ToQtBrushStyle(TBrushStyle style);
// How the pen and brush combine with what is already on the device: copy, or exclusive-or
// of the colour bits (drawing the same thing twice in XOR restores the pixels).
enum TPenMode : int32_t { pmCopy, pmXor };
// Fill rule of polygons, paths and polygon regions.
enum TFillMode : int32_t { fmAlternate, fmWinding };

struct TCanvasPen {
    TColor Color = clBlack;
    int Width = 1; // pixels; 0 draws as 1
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
};

struct TCanvasBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// The style of a font: bold, italic, underlined, struck out.
struct TFontStyle {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    friend bool operator==(const TFontStyle&, const TFontStyle&) = default;
};

struct TCanvasFont {
    QString Name = QStringLiteral("Liberation Sans");
    int Height = 13;    // character height (em) in pixels; below 1 draws as 1
    int Width = 0;      // average character width in pixels; 0 keeps the face's own proportions
    int Escapement = 0; // direction of the baseline, tenths of a degree counter-clockwise
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = clBlack;
};

// How far from the origin a region reaches, in pixels; shapes beyond it are cut.
constexpr int RegionLimit = 1 << 15;

// An area of device pixels: built from a polygon, an ellipse, a rectangle or a path; united;
// tested for points; used as a clip. A default region is empty. Regions reach at most
// RegionLimit pixels from the origin in each direction (they serve hit tests and clips on
// surfaces far smaller).
class TRegion {
public:
    TRegion() = default;
    static TRegion FromPolygon(const QPolygon& points, TFillMode mode = fmAlternate);
    // The ellipse inscribed in the box from (left, top) to (right, bottom), right and bottom
    // excluded; the corners may come in any order.
    static TRegion FromEllipse(int left, int top, int right, int bottom);
    static TRegion FromRect(int left, int top, int right, int bottom);
    // The area a path encloses (its fill rule decides), to the nearest pixel.
    static TRegion FromPath(const QPainterPath& path);

    void Unite(const TRegion& other) {
        FRegion = FRegion.united(other.FRegion);
        FBounds = FRegion.boundingRect();
    }
    bool Contains(int x, int y) const { return FBounds.contains(x, y) && FRegion.contains(QPoint(x, y)); }
    bool IsEmpty() const { return FRegion.isEmpty(); }
    // The smallest box holding every pixel of the region, as (left, top, right, bottom) with
    // right and bottom the last pixels inside.
    QRect BoundingBox() const { return FBounds; }
    const QRegion& Data() const { return FRegion; }

private:
    explicit TRegion(QRegion region) : FRegion(std::move(region)), FBounds(FRegion.boundingRect()) {}
    QRegion FRegion;
    // Kept beside the region: most points a hit test asks about lie outside it, and are told
    // without reaching into the region's own data.
    QRect FBounds;
};

// A picture that can draw itself into a box of a canvas (bitmaps here; metafiles later).
class TCanvas;
class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Stretches the picture into the box (left, top)-(right, bottom), right and bottom
    // excluded; left > right mirrors it left to right, top > bottom upside down.
    virtual void Draw(TCanvas& canvas, int left, int top, int right, int bottom) const = 0;
};

// A raster picture. When Transparent is set, the pixels of the colour of its bottom-left
// pixel are not drawn.
class TBitmapGraphic : public TGraphic {
public:
    TBitmapGraphic() = default;
    explicit TBitmapGraphic(QImage image) : Image(std::move(image)) {}
    int Width() const override { return Image.width(); }
    int Height() const override { return Image.height(); }
    void Draw(TCanvas& canvas, int left, int top, int right, int bottom) const override;
    // The colour that drawing leaves out when Transparent is set.
    TColor TransparentColor() const;

    QImage Image;
    bool Transparent = false;
};

// What every surface that figures and reports are painted on offers. The state (pen, brush,
// font, fill mode) lives here; the drawing operations take it at the time of the call.
// Between BeginPath and EndPath the outline operations (lines, polylines, polygons,
// rectangles, ellipses, Bezier curves) add to the path instead of painting; the path is then
// stroked, filled or turned into a region, which uses it up.
class TCanvas {
public:
    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    virtual ~TCanvas() = default;

    const TCanvasPen& Pen() const { return FPen; }
    void SetPen(const TCanvasPen& pen) { FPen = pen; }
    void SetPenColor(TColor color) { FPen.Color = color; }
    void SetPenWidth(int width) { FPen.Width = width; }
    void SetPenStyle(TPenStyle style) { FPen.Style = style; }
    void SetPenMode(TPenMode mode) { FPen.Mode = mode; }

    const TCanvasBrush& Brush() const { return FBrush; }
    void SetBrush(const TCanvasBrush& brush) { FBrush = brush; }
    void SetBrushColor(TColor color) { FBrush.Color = color; }
    void SetBrushStyle(TBrushStyle style) { FBrush.Style = style; }

    const TCanvasFont& Font() const { return FFont; }
    void SetFont(const TCanvasFont& font) { FFont = font; }

    TFillMode FillMode() const { return FFillMode; }
    void SetFillMode(TFillMode mode) { FFillMode = mode; }

    // Outlines and shapes. Boxes are (left, top, right, bottom) with right and bottom
    // excluded, corners in any order.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Lines apart from one another, each as Line draws it, in order. A surface that strokes them
    // together does so (a PDF page writes them as one path, stroked once).
    virtual void Lines(const QLine* lines, int count);
    virtual void Polyline(const QPolygon& points) = 0;
    virtual void Polygon(const QPolygon& points) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // A rectangle whose corners are quarters of an ellipse of cornerWidth x cornerHeight.
    // Surfaces without rounded rectangles of their own get it as a polygon.
    virtual void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    // Cubic Bezier curves: the first point, then three points per curve.
    virtual void PolyBezier(const QPolygon& points) = 0;
    // Fills the box with the brush, no outline.
    virtual void FillRect(int left, int top, int right, int bottom) = 0;

    // Text: the top-left corner of the text's cell at (x, y); with an escapement the line
    // turns about that corner.
    virtual void TextOut(int x, int y, const QString& text) = 0;
    // Width and height of the text's cell in pixels with the current font (unturned).
    virtual QSize TextExtent(const QString& text) = 0;
    // The current font's average character width in pixels at its natural proportions.
    virtual int AverageCharWidth() = 0;

    // Draws an image stretched into the box (mirrored when left > right or top > bottom);
    // transparentColor, when given, is left out.
    virtual void DrawImage(int left, int top, int right, int bottom, const QImage& image,
                           const TColor* transparentColor = nullptr) = 0;

    // Paths.
    virtual void BeginPath() = 0;
    virtual void EndPath() = 0;
    virtual void AbortPath() = 0;
    virtual bool InPath() const = 0;
    virtual void StrokePath() = 0;
    virtual void FillPath() = 0;
    virtual void StrokeAndFillPath() = 0;
    virtual TRegion PathToRegion() = 0;

    // Clipping: nullptr removes the clip.
    virtual void SetClipRegion(const TRegion* region) = 0;

    // World transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
    virtual void SetWorldTransform(const QTransform& transform) = 0;
    virtual void ResetWorldTransform() = 0;
    virtual QTransform WorldTransform() const = 0;

    // Size of the surface in pixels and its resolution.
    virtual QSize Size() const = 0;
    virtual int PixelsPerInch() const = 0;

private:
    TCanvasPen FPen;
    TCanvasBrush FBrush;
    TCanvasFont FFont;
    TFillMode FFillMode = fmAlternate;
};

// The canvas over a QPainter. On a raster image XOR drawing works on the image itself; on
// any other device XOR drawing goes into a back buffer as large as the device, which is laid
// over the device when the canvas is flushed or destroyed, so that drawing an overlay twice
// still removes it.
//
// A canvas keeps what repaints ask for again: fonts with their measures and laid-out texts,
// and, on a raster image of its own, the pixels of small shapes that the painter is slow to
// draw (wide pens, ellipses, curves), drawn again from there exactly as the painter draws
// them.
class TQtCanvas : public TCanvas {
public:
    // Paints on the device with a painter of its own (begun here, ended at destruction).
    explicit TQtCanvas(QPaintDevice& device);
    // Paints through a painter that the caller keeps active for the canvas's lifetime. A lent
    // painter gets back the pen and font it had after each text; a painter handed over serves
    // only the canvas, which leaves them as its drawing needs them.
    enum class TPainterUse { Lent, HandedOver };
    explicit TQtCanvas(QPainter& painter, TPainterUse use = TPainterUse::Lent);
    ~TQtCanvas() override;

    void Line(int x1, int y1, int x2, int y2) override;
    void Lines(const QLine* lines, int count) override;
    void Polyline(const QPolygon& points) override;
    void Polygon(const QPolygon& points) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) override;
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
    bool InPath() const override { return FPathState != TPathState::None; }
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

    // Whether XOR drawing works on the device itself (true on raster images).
    bool DirectXor() const { return FDirectXor; }
    // Lays the XOR back buffer (if any) over the device.
    void Flush();

private:
    enum class TPathState { None, Recording, Closed };
    void Init();
    // Clips the painter to the whole device (see FDeviceClip), or lifts its clip where that
    // does not apply.
    void SetDeviceClip(QPainter& painter);
    // The painter to draw with for the current pen mode, set up with the pen and brush.
    QPainter& Prepare(bool withPen, bool withBrush);
    // Draws with the painter set up so (paint(QPainter&) draws the shape), and on a PDF, where
    // the pen is wider than the device's thinnest line, strokes the shape's outline once more
    // as that line (see the source).
    template <class TPaint> void PaintPrepared(bool withPen, bool withBrush, const TPaint& paint);
    // The painter to draw with (the XOR buffer's for an XOR pen), its mode and hints set.
    QPainter& PreparePainter();
    // The Qt font of the current font with its measures, made once per face and size.
    struct TFontCache;
    struct TFontEntry;
    TFontEntry& CurrentFont();
    // Shapes drawn again and again (see TShapeCache in the source).
    enum class TShape { Line, Polyline, Polygon, Ellipse, Bezier, Path };
    struct TShapeCache;
    // Draws the shape from the cache when it is one the cache serves; false when the caller
    // draws it with the painter. A path comes with its points in order.
    bool DrawCachedShape(TShape shape, const QPolygon& points, bool withPen, bool withBrush,
                         const QPainterPath* path = nullptr);
    // Draws the shape with a painter that is prepared with the pen and brush.
    void PaintShape(QPainter& painter, TShape shape, const QPolygon& points, const QPainterPath* path);
    // Strokes and/or fills a path that holds device points.
    void DrawDevicePath(const QPainterPath& path, bool withPen, bool withBrush);

    std::unique_ptr<QPainter> FOwnPainter;
    QPainter* FPainter = nullptr;
    bool FLentPainter = false;
    bool FDirectXor = false;
    // Painting on a PDF (a file or a printer): lines of width zero are the device's thinnest.
    bool FPdf = false;
    // On a raster image an unclipped painter draws thin lines pixel by pixel through its
    // clipping layer; clipped to a rectangle as large as the image it writes them straight
    // into the pixels, the same pixels several times faster. True when the canvas keeps the
    // painter clipped to the image while no clip region is set.
    bool FDeviceClip = false;
    std::unique_ptr<QImage> FXorBuffer;
    std::unique_ptr<QPainter> FXorPainter;
    TPathState FPathState = TPathState::None;
    QPainterPath FPath;
    QTransform FTransform;
    bool FClipped = false;
    QRegion FClip; // device pixels
    std::unique_ptr<TFontCache> FFonts;
    // The font last set on the canvas's own painter (its serial in the cache; 0 for none).
    quint64 FPainterFont = 0;
    // The raster image painted on, when shapes may be drawn from the cache straight into its
    // pixels (32-bit formats), and where its pixels were when painting began.
    QImage* FShapeImage = nullptr;
    const uchar* FShapePixels = nullptr;
    std::unique_ptr<TShapeCache> FShapes;
};

// The most pixels an image rendered from a picture or a drawing may have (64 megapixels, 256 MB
// at 32 bits a pixel), and the longest side: no image is sized beyond them, whatever a file's
// header claims.
constexpr int64_t MaxRenderPixels = int64_t(64) << 20;
constexpr int MaxRenderSide = 8192;
// The factor (at most 1) that brings a size within MaxRenderPixels and MaxRenderSide.
double RenderScale(double width, double height);
// The size asked in whole pixels (each side at least 1) when it fits within MaxRenderPixels and
// MaxRenderSide; else scaled down to fit, keeping its proportions as nearly as whole pixels can.
QSize FitRenderSize(double width, double height);

// Holds the image of TImageCanvas so that it exists before the painter starts on it.
struct TImageCanvasStore {
    TImageCanvasStore(int width, int height, TColor background);
    std::unique_ptr<QImage> FImage;
};

// An image with its canvas: the image (32-bit RGB) is filled with the background colour
// before anything is drawn on it. Sizes below 1 become 1; a size beyond MaxRenderPixels or
// MaxRenderSide raises EOndaError.
class TImageCanvas : private TImageCanvasStore, public TQtCanvas {
public:
    TImageCanvas(int width, int height, TColor background = clWhite);

    // The image as painted so far (XOR drawing works on it directly).
    const QImage& Image() const { return *FImage; }
    // The colour of one pixel as $00BBGGRR; 0 outside the image.
    TColor Pixel(int x, int y) const;
};
