// The picture of the selection that an object template carries at its start.

#include "JCad.h"

#include "Metafile.h"
#include "MetafileCanvas.h"

#include <cmath>

namespace {

// The picture is recorded at this many times its own resolution, so that its records keep
// the drawing's precision; it plays back at its own size.
constexpr double MetafileScale = 100.0;

// Whatever happens while the figures are drawn, the engine goes back to the screen and no
// figure keeps a hit region measured on the picture.
class TScreenEngineBack {
public:
    explicit TScreenEngineBack(TJCad& drawing) : FDrawing(drawing) {}
    ~TScreenEngineBack() {
        FDrawing.AttachScreenEngine();
        FDrawing.DropRegions();
    }
    TScreenEngineBack(const TScreenEngineBack&) = delete;
    TScreenEngineBack& operator=(const TScreenEngineBack&) = delete;

private:
    TJCad& FDrawing;
};

} // namespace

std::unique_ptr<TMetafile> TJCad::GetSelectionMetafile() {
    int32_t right = 0, bottom = 0, left = 0, top = 0;
    GetSelectionBounds(right, bottom, left, top);
    const double pixelsPerUnit = BasePixelsPerMM() / 10.0;
    const double width = std::abs(double(right) - left), height = std::abs(double(bottom) - top);
    const int32_t pixelWidth = RoundToInt(width * pixelsPerUnit);
    const int32_t pixelHeight = RoundToInt(height * pixelsPerUnit);

    // The selection's corner nearest the axes' zero comes to the picture's origin.
    const double factor = pixelsPerUnit * MetafileScale;
    const int64_t originX = HorizontalZero() == vzRight ? int64_t(WorkWidth()) - right : left;
    const int64_t originY = VerticalZero() == vzTop ? top : int64_t(WorkHeight()) - bottom;
    const double offsetX = -double(RoundToInt(double(originX) * factor));
    const double offsetY = -double(RoundToInt(double(originY) * factor));
    const int64_t workWidth = WorkWidth(), workHeight = WorkHeight();
    const bool flipX = HorizontalZero() == vzRight, flipY = VerticalZero() == vzBottom;

    auto picture = std::make_unique<TMetafile>();
    {
        TMetafileCanvas canvas(*picture, RoundToInt((double(pixelWidth) + 1) * MetafileScale),
                               RoundToInt((double(pixelHeight) + 1) * MetafileScale));
        canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
        canvas.SetBrushStyle(bsClear);
        {
            const TScreenEngineBack back(*this);
            // A region a figure kept from the screen would clip or place it wrongly here.
            DropRegions();
            AttachEngine(
                &canvas, false, nullptr, [factor](int32_t& v) { v = RoundToInt(v / factor); },
                [factor](int32_t& v) { v = RoundToInt(v * factor); },
                [=](int32_t& x, int32_t& y) {
                    const int32_t wx = RoundToInt((x - offsetX) / factor);
                    const int32_t wy = RoundToInt((y - offsetY) / factor);
                    x = flipX ? RoundToInt(double(workWidth) - wx) : wx;
                    y = flipY ? RoundToInt(double(workHeight) - wy) : wy;
                },
                [=](int32_t& x, int32_t& y) {
                    const double fx = flipX ? double(workWidth) - x : double(x);
                    const double fy = flipY ? double(workHeight) - y : double(y);
                    x = RoundToInt(double(RoundToInt(fx * factor)) + offsetX);
                    y = RoundToInt(double(RoundToInt(fy * factor)) + offsetY);
                });
            DrawSelectedFigures();
        }
        canvas.Close();
    }
    picture->SetWidth(pixelWidth);
    picture->SetHeight(pixelHeight);
    return picture;
}
