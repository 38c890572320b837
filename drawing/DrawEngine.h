#pragma once
// The drawing engine: draws every primitive of every figure onto a canvas (the screen's
// off-screen image, a printer page, a metafile, an exported image). Figures hand it world
// coordinates and lengths; it converts them to device pixels through the four conversions
// that the drawing component attaches before each drawing pass, so the same figure code
// serves screen, zoom, print and export. The engine never scales by itself: without attached
// conversions world units are pixels.
//
// Each routine sets the canvas's pen colour, width and style and the brush itself and
// restores nothing. The pen mode is the figure's choice (copy for finished figures, XOR for
// tools and ghosts): set it with SetPenMode before calling. Filled shapes build the region
// that the figure caches for hit tests, but only when the figure has none (the region is in
// device pixels).
//
// Colours are $00BBGGRR; their top byte is ignored. Pen and brush styles are the stored
// ordinals: an ordinal outside the table (such as -1, "not set") draws solid.

#include "Arcs.h"
#include "Canvas.h"
#include "Geometry.h"
#include "PenBrush.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Converts a point in place (world <-> device).
using TPointConverter = std::function<void(int32_t& x, int32_t& y)>;
// Converts a length in place (world <-> device).
using TLengthConverter = std::function<void(int32_t& length)>;

class TFigure;
class TLayer;

// What an output draws otherwise than the drawing shows it, without changing the drawing (a
// print that shows other layers than the screen, port circles in their results' colours): the
// view states (TViewState) of some layers, the others keeping theirs, and the pen and brush of
// some figures (Restyle answers for a figure that asks, nothing for one drawn as it is).
struct TOutputLook {
    std::vector<std::pair<const TLayer*, uint8_t>> Layers;
    std::function<std::optional<TPenBrush>(const TFigure& figure)> Restyle;
};

// The four corners of a picture's frame, in order.
using TFramePoints = std::array<TPoint, 4>;

// Line ends: 50 world units long, 5 to either side of the line.
constexpr int32_t ArrowLength = 50;
constexpr int32_t ArrowHalfWidth = 5;
// Most outline points of a rotated ellipse.
constexpr int32_t MaxEllipsePoints = 1000;

// What a dimension figure hands to the engine's dimension routines.
struct TDimensionStyle {
    int32_t EndType = 1;      // 0 no ends, 1 filled arrowheads, 2 dots, 3 slanted ticks
    int32_t TextLocation = 1; // 0 on the line (over opaque white), 1 above it, 2 below it
    // 0 inside; 1 and 2 on a leader beyond the first or the second end; 3 to 6 on a second
    // leader turning at a right angle (first end then up, down; second end then up, down).
    int32_t Labeling = 0;
    int32_t LabelHeight = 40; // world units
    TColor Color = 0;
    bool Bold = false;
    bool Italic = false;
    QString FontName;
    QString Label; // empty: no label
    bool AlwaysHorizontal = false; // aligned dimensions: the label stays horizontal
};

class QTextDocument;

class TPCDrawEngine {
public:
    // Creates the engine's own canvas (a small image) and its scratch image.
    TPCDrawEngine();
    ~TPCDrawEngine();
    TPCDrawEngine(const TPCDrawEngine&) = delete;
    TPCDrawEngine& operator=(const TPCDrawEngine&) = delete;

    // Points the engine at a canvas (not owned); nullptr goes back to the own canvas.
    void SetCanvas(TCanvas* canvas);
    TCanvas& Canvas() { return *FCanvas; }

    // Hands over the canvas, the printing flag, the background image (owned from now on;
    // nullptr for none) and the four conversions (an empty one is the identity).
    void Attach(TCanvas* canvas, bool printing, std::unique_ptr<QImage> background,
                TLengthConverter deviceToWorldLength, TLengthConverter worldToDeviceLength,
                TPointConverter deviceToWorldPoint, TPointConverter worldToDevicePoint);

    // The conversions (identity while empty).
    TPointConverter WorldToDevicePoint;
    TLengthConverter WorldToDeviceLength;
    TPointConverter DeviceToWorldPoint;
    TLengthConverter DeviceToWorldLength;
    // True while the target is a printer.
    bool Printing = false;

    // The look of the outputs that follow (not owned); nullptr: the drawing's own.
    void SetOutputLook(const TOutputLook* look) { FLook = look; }
    // The view state the figures of a layer are drawn in: the one the output's look gives it,
    // else the layer's own; a figure without a layer is visible.
    uint8_t LayerState(const TLayer* layer) const;
    // The pen and brush the output's look draws the figure in; nothing: its own.
    std::optional<TPenBrush> Restyled(const TFigure& figure) const;

    TPoint ToDevice(TPoint p) const;
    int32_t ToDeviceLength(int32_t length) const;
    TPoint ToWorld(TPoint p) const;
    int32_t ToWorldLength(int32_t length) const;

    const QImage* BackgroundBitmap() const { return FBackground.get(); }

    // The pen mode for the routines that follow.
    void SetPenMode(TPenMode mode) { FCanvas->SetPenMode(mode); }

    // A line from (x1, y1) to (x2, y2) with the row style's line ends (rsNone and any value
    // outside 1..6 draw none).
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color, int32_t width,
                  int32_t penStyle, int32_t rowStyle);
    // The same with the points in device pixels (the arrowhead sizes are still converted).
    void DrawLineDevice(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color, int32_t width,
                        int32_t penStyle, int32_t rowStyle);
    // A filled polygon; creates the polygon region (alternate rule) when region is empty.
    void DrawPolygon(std::span<const TPoint> points, std::unique_ptr<TRegion>& region, int32_t brushStyle,
                     TColor brushColor, int32_t penStyle, int32_t width, TColor color);
    // A filled circle; creates the elliptic region when region is empty.
    void DrawCircle(TPoint centre, int32_t radius, std::unique_ptr<TRegion>& region, int32_t brushStyle,
                    TColor brushColor, int32_t penStyle, int32_t width, TColor color);
    void DrawCircleDevice(TPoint centre, int32_t radius, std::unique_ptr<TRegion>& region, int32_t brushStyle,
                          TColor brushColor, int32_t penStyle, int32_t width, TColor color);
    // A filled ellipse turned by angle (tenths); a turned one is drawn as a polygon of
    // pointCount + 1 outline points (pointCount limited to 1..MaxEllipsePoints). bounds
    // receives the drawn box in world units.
    void DrawEllipse(TPoint centre, int32_t radiusX, int32_t radiusY, int32_t angle, int32_t pointCount,
                     TRect& bounds, std::unique_ptr<TRegion>& region, int32_t brushStyle, TColor brushColor,
                     int32_t penStyle, int32_t width, TColor color);
    // An arc (arcStyle 0), pie (1) or chord (2) from start to end (radians); equal angles draw
    // the full circle. startPoint and endPoint receive the ends of the arc itself (world).
    void DrawArc(TPoint centre, int32_t radius, double start, double end, int32_t arcStyle,
                 TPoint& startPoint, TPoint& endPoint, std::unique_ptr<TRegion>& region, int32_t brushStyle,
                 TColor brushColor, int32_t penStyle, int32_t width, TColor color);
    // The chain as cubic Bezier curves (world points; any length, incomplete tails ignored).
    void DrawBezier(std::span<const TPoint> chain, int32_t penStyle, int32_t width, TColor color);
    // A picture in a possibly turned and mirrored frame, stretched to it or at its natural size.
    void DrawPictureInFrame(const TFramePoints& frame, bool stretch, const TGraphic* graphic,
                            int32_t penStyle, int32_t width, TColor color);
    // A bitmap in a possibly turned frame, clipped (to clipRegion when given, else to the
    // frame), with transparency; the turned image is rebuilt into cache when rebuild is set
    // (rebuild is cleared).
    void DrawBitmap(const TFramePoints& frame, const TRegion* clipRegion, TBitmapGraphic& cache,
                    const TGraphic* graphic, bool& rebuild, bool transparent, int32_t penStyle, int32_t width,
                    TColor color);
    // One line of text (the schematic's figures): as DrawText, narrowed by 5 % steps while it
    // comes out wider than the width factor asks.
    void DrawRotatedText(TPoint point, const QString& text, const TCanvasFont& font, int32_t height,
                         double widthFactor, int32_t angle);
    // One line of text with its cell's top-left corner at the point; height in world units,
    // angle in tenths, widthFactor scales the characters' width.
    void DrawText(TPoint point, const QString& text, const TCanvasFont& font, int32_t height,
                  double widthFactor, int32_t angle);
    // The frame of a text figure in world units, measured at 0.4 pixels a unit: width raised
    // to a multiple of 5, height lowered to one.
    void MeasureText(const QString& text, const TCanvasFont& font, int32_t heightPixels, int32_t angle,
                     int32_t& width, int32_t& height);
    // The text's extent in pixels with DrawText's font set-up.
    void MeasureTextDevice(const QString& text, const TCanvasFont& font, int32_t height, double widthFactor,
                           int32_t angle, int32_t& width, int32_t& textHeight);
    // The graph of a function of x (the parser's expression) inside the frame (two opposite
    // corners, world), through the origin (world), unit world units per 1 on both axes: one
    // sample per device column, clipped to the frame; a value that cannot be computed keeps
    // the previous one (initially 0), an expression that does not compile draws flat at 0.
    // Then ticks every unit along both axes and their numbers (every numberStep-th tick, never
    // at the origin) in the scale colour; in pi scale the x axis has a tick every pi/2 and a
    // number every pi. A frame of no width or a unit below one device pixel draws nothing.
    // Only the columns and ticks on the canvas are drawn. Leaves no clip.
    void DrawFunctionPlot(TPoint corner1, TPoint corner2, TPoint origin, int32_t unit, const QString& expression,
                          int32_t penStyle, int32_t penWidth, TColor penColor, TColor scaleColor,
                          int32_t numberStep, bool polarScale, bool ticks, bool numbers);
    // Dimensions between the measured points p1 and p2, the dimension line placed by p3:
    // horizontal (the x distance, the line at p3's y), vertical (the y distance, the line at
    // p3's x) and aligned (along p1-p2, the line through p3). Each draws the extension lines,
    // the dimension line with its ends and leaders, and the label, with a 1-pixel solid pen,
    // and builds the hit region from bands around what it draws when region is empty.
    void DrawHDimLine(TPoint p1, TPoint p2, TPoint p3, std::unique_ptr<TRegion>& region,
                      const TDimensionStyle& style);
    void DrawVDimLine(TPoint p1, TPoint p2, TPoint p3, std::unique_ptr<TRegion>& region,
                      const TDimensionStyle& style);
    void DrawADimLine(TPoint p1, TPoint p2, TPoint p3, std::unique_ptr<TRegion>& region,
                      const TDimensionStyle& style);
    // The document's formatted text into the rectangle of the picture (the picture's logical
    // pixels; world units converted to device ones when convert is set), laid out at the
    // picture's resolution and drawn at its device pixel ratio, over what the picture holds.
    void RenderRichText(const QTextDocument* document, TRect rect, bool convert, QImage& picture);
    // The view of an embedded object into the rectangle of the picture: this system shows no
    // object's own view, so a grey crossed box with "Embedded object".
    void RenderOleObject(const QByteArray* object, TRect rect, bool convert, QImage& picture);
    // One grip: style 0 filled square, 1 filled circle, 2 plus sign, 3 diagonal cross.
    void DrawGrip(int32_t x, int32_t y, TColor color, int32_t size, int32_t style);
    // The graphic's pixels stretched into the device box (copy), for printers.
    void StretchBitmapBits(TCanvas& canvas, const TRect& destination, const TGraphic& graphic);

    // The open (light) or filled (solid) arrowhead with its tip at tip, for a line whose other
    // end is other, in world units: (B1, tip, B2).
    static std::array<TPoint, 3> ArrowHead(TPoint tip, TPoint other);
    // The outline points of an ellipse turned by angle (tenths), device pixels.
    static std::vector<TPoint> EllipseOutline(TPoint centre, int32_t radiusX, int32_t radiusY, int32_t angle,
                                              int32_t pointCount);
    // The image turned by angle (radians, y axis up) as the bitmap routine draws it: corners
    // outside the source take its bottom-left pixel, brightened by 100 a channel unless
    // transparent.
    static QImage RotateImage(const QImage& source, double angle, bool transparent);

private:
    friend class TDimensionPainter;
    void SetupPen(TColor color, int32_t width, int32_t penStyle);
    void SetupBrush(int32_t brushStyle, TColor brushColor);
    void DrawLineEnds(TPoint p1, TPoint p2, bool deviceInput, int32_t rowStyle);
    void DrawHead(TPoint tip, TPoint other, bool deviceInput, bool filled);
    TCanvasFont TextFont(const TCanvasFont& font, int32_t pixelHeight, double widthFactor, int32_t angle);

    std::unique_ptr<TCanvas> FOwnCanvas;
    TCanvas* FCanvas = nullptr;
    const TOutputLook* FLook = nullptr;
    QImage FScratch;
    std::unique_ptr<QImage> FBackground;
};
