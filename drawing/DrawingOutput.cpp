// The drawing on other devices than the screen: printed on one page or in tiles, recorded as
// metafiles (the work area, the selection, a file), rendered into bitmaps (the work area,
// one figure, a stretched copy) and drawn on any canvas. Every output attaches the engine
// with its own conversion from drawing units to device pixels and lets the figures draw
// themselves; afterwards the engine goes back to the screen and the figures drop the hit
// regions they measured on the other device.

#include "Drawing.h"

#include "BmpImage.h"
#include "FileAccess.h"
#include "Groups.h"
#include "MetafileCanvas.h"
#include "OndaError.h"
#include "PictureFigures.h"
#include "PrintJob.h"
#include "WmfCanvas.h"

#include <cmath>

namespace {

// The largest bitmap rendered: its sides and its pixels.
constexpr int MaxBitmapSide = 1 << 15;
constexpr int64_t MaxBitmapPixels = int64_t(1) << 26;
// Tiles overlap by this many millimetres.
constexpr int32_t TileOverlap = 20;

[[noreturn]] void CannotWrite(const QString& fileName, const QString& reason) {
    throw EOndaError(QStringLiteral("Cannot write %1: %2").arg(fileName, reason));
}

// Through the one safe write path: a device, a FIFO or a read-only file is refused and left
// as it is, and a failed write leaves the old file whole.
void SaveBytes(const QString& fileName, const QByteArray& bytes) {
    WriteWholeFile(fileName, bytes);
}

// A bitmap's pixels for a length of drawing units at pixelsPerMM.
int BitmapSide(int32_t units, double pixelsPerMM) {
    return RoundToInt(units / 10.0 * pixelsPerMM);
}

QImage NewBitmap(int width, int height, TColor background) {
    if (width < 1 || height < 1 || width > MaxBitmapSide || height > MaxBitmapSide ||
        int64_t(width) * height > MaxBitmapPixels)
        throw EOndaError(
            QStringLiteral("The picture would be %1 x %2 pixels: too large to make.").arg(width).arg(height));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ColorToQColor(background));
    return image;
}

} // namespace

// ---- Conversions ---------------------------------------------------------------------------

// Whatever happens while the figures are drawn elsewhere, the engine goes back to the screen
// in the drawing's own look, and no figure keeps a hit region measured on the other device.
class TPCDrawing::TOutputScope {
public:
    explicit TOutputScope(TPCDrawing& drawing) : FDrawing(drawing) { FDrawing.DropRegions(); }
    ~TOutputScope() {
        FDrawing.FEngine.SetOutputLook(nullptr);
        FDrawing.AttachScreenEngine();
        FDrawing.DropRegions();
    }
    TOutputScope(const TOutputScope&) = delete;
    TOutputScope& operator=(const TOutputScope&) = delete;

private:
    TPCDrawing& FDrawing;
};

void TPCDrawing::AttachOutput(TCanvas* canvas, bool printing, std::unique_ptr<QImage> background,
                              const TOutputMap& map) {
    const bool flipX = HorizontalZero() == vzRight, flipY = VerticalZero() == vzBottom;
    const double width = WorkWidth(), height = WorkHeight();
    AttachEngine(
        canvas, printing, std::move(background), [map](int32_t& v) { v = RoundToInt(v / map.Length); },
        [map](int32_t& v) { v = RoundToInt(v * map.Length); },
        [map, flipX, flipY, width, height](int32_t& x, int32_t& y) {
            const double fx = (x - map.OffsetX) / map.ScaleX + map.TileX;
            const double fy = (y - map.OffsetY) / map.ScaleY + map.TileY;
            x = RoundToInt(flipX ? width - fx : fx);
            y = RoundToInt(flipY ? height - fy : fy);
        },
        [map, flipX, flipY, width, height](int32_t& x, int32_t& y) {
            const double fx = (flipX ? width - x : double(x)) - map.TileX;
            const double fy = (flipY ? height - y : double(y)) - map.TileY;
            x = RoundToInt(fx * map.ScaleX + map.OffsetX);
            y = RoundToInt(fy * map.ScaleY + map.OffsetY);
        });
}

TPCDrawing::TOutputMap TPCDrawing::UniformMap(double pixelsPerMM) {
    TOutputMap map;
    map.ScaleX = map.ScaleY = map.Length = pixelsPerMM / 10.0;
    return map;
}

// ---- Printing ------------------------------------------------------------------------------

void TPCDrawing::PrintDrawing(TPrintJob& job, const QString& title) {
    OutputScale = job.PixelsPerInchX() / 25.4;
    const TOutputMap printer = UniformMap(OutputScale);
    const TOutputScope scope(*this);
    job.SetTitle(title);
    job.BeginDoc();
    for (size_t i = 0; i < FFigures.size(); ++i) {
        TFigure& figure = *FFigures[i];
        const uint8_t state = figure.Layer ? figure.Layer->ViewState : uint8_t(vsVisible);
        if (state == vsUnVisible) continue;
        const bool greyed = state == vsFlue;
        auto* picture = dynamic_cast<TBMPObject*>(&figure);
        if (!picture || !picture->Transparent) {
            AttachOutput(&job.Canvas(), true, nullptr, printer);
            figure.Draw(FEngine, greyed);
            continue;
        }
        // A transparent picture is printed over a bitmap of what lies below it.
        const TRect extent = figure.GetBoundsRect().Normalized();
        const double w = double(extent.Right) - extent.Left;
        {
            TImageCanvas scratch(5, 5);
            AttachOutput(&scratch, true, nullptr, printer);
            figure.Draw(FEngine, greyed);
        }
        auto background = std::make_unique<QImage>(NewBitmap(
            std::max(1, picture->Bitmap.Width()), std::max(1, picture->Bitmap.Height()), BackGround()));
        const double scale = w > 0 ? background->width() / (w / 10.0) : 1.0;
        {
            TQtCanvas canvas(*background);
            TOutputMap below;
            below.ScaleX = below.ScaleY = below.Length = scale / 10.0;
            // The figure's extent fills the bitmap: its corner nearest the zero is its origin.
            const bool flipX = HorizontalZero() == vzRight, flipY = VerticalZero() == vzBottom;
            below.TileX = flipX ? double(WorkWidth()) - extent.Right : extent.Left;
            below.TileY = flipY ? double(WorkHeight()) - extent.Bottom : extent.Top;
            AttachOutput(&canvas, false, nullptr, below);
            for (size_t j = 0; j < i; ++j) {
                TFigure& under = *FFigures[j];
                const uint8_t s = under.Layer ? under.Layer->ViewState : uint8_t(vsVisible);
                if (s != vsUnVisible || dynamic_cast<TFigureGrp*>(&under)) under.Draw(FEngine, s == vsFlue);
            }
        }
        DropRegions();
        AttachOutput(&job.Canvas(), true, std::move(background), printer);
        figure.Draw(FEngine, greyed);
    }
    job.EndDoc();
}

void TPCDrawing::PrintByTiling(TPrintJob& job, const QString& title, int32_t tileWidth, int32_t tileHeight) {
    // A tile must be wider than the overlap, or the tiles would not advance.
    if (tileWidth <= TileOverlap || tileHeight <= TileOverlap)
        throw EOndaError(QStringLiteral("The tiles must be larger than %1 mm.").arg(TileOverlap));
    OutputScale = job.PixelsPerInchX() / 25.4;
    const auto steps = [](int32_t work, int32_t tile, int64_t& step) {
        if (int64_t(work) == int64_t(tile) * 10) {
            step = tile;
            return int64_t(1);
        }
        step = tile - TileOverlap;
        return std::max<int64_t>(1, (int64_t(work) + 10 * step - 1) / (10 * step));
    };
    int64_t rowStep = 0, columnStep = 0;
    const int64_t rows = steps(WorkHeight(), tileHeight, rowStep);
    const int64_t columns = steps(WorkWidth(), tileWidth, columnStep);
    const TOutputScope scope(*this);
    job.SetTitle(title);
    job.BeginDoc();
    for (int64_t i = 1; i <= rows; ++i)
        for (int64_t j = 1; j <= columns; ++j) {
            TOutputMap tile = UniformMap(OutputScale);
            tile.TileX = double((j - 1) * columnStep * 10);
            tile.TileY = double((i - 1) * rowStep * 10);
            AttachOutput(&job.Canvas(), true, nullptr, tile);
            DrawFigures();
            DropRegions();
            if (i != rows || j != columns) job.NewPage();
        }
    job.EndDoc();
}

// ---- Metafiles -----------------------------------------------------------------------------

std::unique_ptr<TMetafile> TPCDrawing::RecordWorkArea(const TOutputLook* look) {
    // The picture at the screen's resolution (times the metafile scale); lengths (line ends,
    // text heights) at the same scale as points, so that it shows what the drawing shows.
    OutputScale = BasePixelsPerMM();
    const double pixelsPerMM = TMetafile::ScreenPixelsPerInch / 25.4;
    const TOutputMap map = UniformMap(pixelsPerMM * MetafileScale);
    auto picture = std::make_unique<TMetafile>();
    {
        const TOutputScope scope(*this);
        FEngine.SetOutputLook(look);
        TMetafileCanvas canvas(*picture, RoundToInt(WorkWidth() / 10.0 * pixelsPerMM * MetafileScale),
                               RoundToInt(WorkHeight() / 10.0 * pixelsPerMM * MetafileScale));
        AttachOutput(&canvas, false, nullptr, map);
        DrawFigures();
        canvas.Close();
    }
    picture->SetMMWidth(RoundToInt(WorkWidth() * 10.0 * MetafileScale));
    picture->SetMMHeight(RoundToInt(WorkHeight() * 10.0 * MetafileScale));
    if (PictureCurrent()) Draw();
    return picture;
}

std::unique_ptr<TMetafile> TPCDrawing::BuildDrawingMetafile() {
    return RecordWorkArea();
}

std::unique_ptr<TMetafile> TPCDrawing::GetDrawingMetafileAtScale(double scale, const TOutputLook& look) {
    const double kept = MetafileScale;
    MetafileScale = scale;
    try {
        std::unique_ptr<TMetafile> picture = RecordWorkArea(&look);
        MetafileScale = kept;
        return picture;
    } catch (...) {
        MetafileScale = kept;
        throw;
    }
}

void TPCDrawing::WriteDrawingMetafile(const QString& fileName, bool enhanced) {
    if (enhanced) {
        RecordWorkArea()->SaveToFile(fileName);
        return;
    }
    // The Windows metafile counts in tenths of a millimetre, the drawing's own unit, 254 of
    // them an inch: its physical size is the work size exactly.
    if (WorkWidth() < 1 || WorkHeight() < 1 || WorkWidth() > TWmfCanvas::MaxSide ||
        WorkHeight() > TWmfCanvas::MaxSide)
        CannotWrite(fileName, QStringLiteral("a Windows metafile holds at most %1 mm a side")
                                  .arg(TWmfCanvas::MaxSide / 10.0, 0, 'f', 1));
    OutputScale = BasePixelsPerMM();
    QByteArray bytes;
    {
        const TOutputScope scope(*this);
        TWmfCanvas canvas(WorkWidth(), WorkHeight(), 254);
        AttachOutput(&canvas, false, nullptr, UniformMap(10.0));
        DrawFigures();
        bytes = canvas.Finish();
    }
    if (PictureCurrent()) Draw();
    SaveBytes(fileName, bytes);
}

void TPCDrawing::ExportAsWmf(const QString& fileName) {
    const double kept = MetafileScale;
    MetafileScale = 1.0;
    try {
        WriteDrawingMetafile(fileName, false);
    } catch (...) {
        MetafileScale = kept;
        throw;
    }
    MetafileScale = kept;
}

std::unique_ptr<TMetafile> TPCDrawing::GetSelectionMetafile() {
    OutputScale = BasePixelsPerMM();
    int32_t right = 0, bottom = 0, left = 0, top = 0;
    GetSelectionBounds(right, bottom, left, top);
    const double pixelsPerUnit = OutputScale / 10.0;
    const double width = std::abs(double(right) - left), height = std::abs(double(bottom) - top);
    const int32_t pixelWidth = RoundToInt(width * pixelsPerUnit);
    const int32_t pixelHeight = RoundToInt(height * pixelsPerUnit);

    // The selection's corner nearest the axes' zero comes to the picture's origin.
    const double factor = pixelsPerUnit * MetafileScale;
    const int64_t originX = HorizontalZero() == vzRight ? int64_t(WorkWidth()) - right : left;
    const int64_t originY = VerticalZero() == vzTop ? top : int64_t(WorkHeight()) - bottom;
    TOutputMap map;
    map.ScaleX = map.ScaleY = map.Length = factor;
    map.OffsetX = -double(RoundToInt(double(originX) * factor));
    map.OffsetY = -double(RoundToInt(double(originY) * factor));

    auto picture = std::make_unique<TMetafile>();
    {
        TMetafileCanvas canvas(*picture, RoundToInt((double(pixelWidth) + 1) * MetafileScale),
                               RoundToInt((double(pixelHeight) + 1) * MetafileScale));
        canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
        canvas.SetBrushStyle(bsClear);
        {
            const TOutputScope scope(*this);
            AttachOutput(&canvas, false, nullptr, map);
            DrawSelectedFigures();
        }
        canvas.Close();
    }
    picture->SetWidth(pixelWidth);
    picture->SetHeight(pixelHeight);
    return picture;
}

// ---- Bitmaps and canvases ------------------------------------------------------------------

QImage TPCDrawing::RenderWorkArea() {
    OutputScale = BasePixelsPerMM();
    QImage image =
        NewBitmap(BitmapSide(WorkWidth(), OutputScale), BitmapSide(WorkHeight(), OutputScale), BackGround());
    {
        TQtCanvas canvas(image);
        const TOutputScope scope(*this);
        AttachOutput(&canvas, false, nullptr, UniformMap(OutputScale));
        DrawFigures();
    }
    return image;
}

void TPCDrawing::SaveAsBitmap(const QString& fileName) {
    SaveBytes(fileName, Bmp::Encode(RenderWorkArea()));
}

QImage TPCDrawing::RenderFigureToBitmap(int index) {
    TFigure* figure = FigureAt(index);
    if (!figure) return QImage();
    OutputScale = BasePixelsPerMM();
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure->GetExtent(maxX, maxY, minX, minY);
    QImage image = NewBitmap(BitmapSide(std::max(maxX, 0), OutputScale) + 3,
                             BitmapSide(std::max(maxY, 0), OutputScale) + 3, BackGround());
    {
        TQtCanvas canvas(image);
        const TOutputScope scope(*this);
        AttachOutput(&canvas, false, nullptr, UniformMap(OutputScale));
        figure->Draw(FEngine, false);
    }
    return image;
}

void TPCDrawing::DrawToDC(TCanvas& canvas, int32_t offsetX, int32_t offsetY, int32_t scale) {
    OutputScale = scale / 100.0 * BasePixelsPerMM();
    TOutputMap map = UniformMap(OutputScale);
    map.OffsetX = offsetX;
    map.OffsetY = offsetY;
    const TOutputScope scope(*this);
    AttachOutput(&canvas, false, nullptr, map);
    DrawFigures();
}

void TPCDrawing::StretchToDC(TCanvas& canvas, int left, int top, int right, int bottom) {
    canvas.DrawImage(left, top, right, bottom, RenderWorkArea());
}
