#pragma once
// The DXF picture: a drawing read through TdiDXFConverter, drawn on any canvas (the screen, an
// image, the metafile recorder) into a box, its extents with a margin of an eighth on each side.
// The project turns a DXF file into a metafile picture for a sheet through it (ToMetafile).

#include "Canvas.h"
#include "DxfConverter.h"
#include "Metafile.h"

#include <QTransform>
#include <memory>

class TdiDXFImage : public TGraphic {
public:
    TdiDXFImage();
    ~TdiDXFImage() override;
    // Reads the file; EOndaError when it cannot be read, is binary or holds no DXF (the picture
    // is then empty).
    void LoadFromFile(const QString& fileName);
    void LoadFromBytes(QByteArray bytes);
    // Shares the other picture's drawing.
    void Assign(const TdiDXFImage& source);

    int Width() const override;
    int Height() const override;
    // No entity to draw.
    bool Empty() const override;
    void Draw(TCanvas& canvas, int left, int top, int right, int bottom) const override;
    // A metafile whose longer side is maxSize hundredths of a millimetre (at most 3276700) and
    // whose other side follows the picture's aspect; the caller owns it. An empty drawing is
    // refused with EOndaError.
    std::unique_ptr<TMetafile> ToMetafile(int maxSize) const;

    // Left out, the box is not filled white first.
    bool Transparent = false;
    // Called with (position, total) while a file loads; may be empty.
    TDxfProgressSink Progress;

    const TdiDXFConverter* Converter() const { return FConverter.get(); }
    // The extents with their margins, in drawing units, and pixels per drawing unit.
    double ExtLeft = 0, ExtRight = 0, ExtBottom = 0, ExtTop = 0;
    double PictureScale = 1;
    TDxfBox Extents;

private:
    void ComputeExtents();
    std::shared_ptr<TdiDXFConverter> FConverter;
};

// The state of one drawing of the picture, handed to the entities.
class TDxfPainter {
public:
    TDxfPainter(TCanvas& canvas, const QTransform& toPixels, bool drawEverything);
    TCanvas& Canvas;
    // Drawing units of the current block -> pixels.
    QTransform ToPixels;
    // The colour of entities without one: the enclosing insert's, black at the top.
    int32_t DefaultColour = 0;
    int Depth = 0;
    int64_t Drawn = 0;
    bool DrawEverything = false;
    bool Recording = false;
    QStringList* Warnings = nullptr;

    QPoint Map(const TDxfVec& p) const;
    // Pixels a drawing unit of the current block spans (the mean of both axes).
    double PixelsPerUnit() const;
    TColor Colour(int32_t colour) const;
    // The canvas pen of an entity's pen and width (drawing units).
    void UsePen(const TDxfPen& pen, double width);
    // Draws the entity unless its layer is off or its box lies outside the canvas.
    void DrawEntity(const TdiDXFEntity& entity);
    void Warn(const QString& text);
};
