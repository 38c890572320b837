#pragma once
// The recording canvas: every drawing operation becomes Enhanced Metafile records (pens,
// brushes and fonts as objects created and selected when they change, the mix mode, fill
// mode and text colour as state records, shapes, text, paths, clip regions, world transforms
// and images). Closing the canvas (or destroying it) hands the picture to its metafile.
//
//     TMetafile picture;
//     {
//         TMetafileCanvas canvas(picture, 200, 100);
//         canvas.Line(0, 0, 199, 99);
//     }
//     picture.SaveToFile(path);

#include "Canvas.h"
#include "Metafile.h"

#include <QByteArray>
#include <QRectF>
#include <QTransform>
#include <memory>
#include <optional>

class TMetafileCanvas : public TCanvas {
public:
    // Records a picture of width x height pixels at TMetafile::ScreenPixelsPerInch; its
    // frame (physical size) is that size. Sizes below 0 become 0.
    TMetafileCanvas(TMetafile& target, int width, int height);
    ~TMetafileCanvas() override;

    // Ends the recording and gives the metafile its picture; later drawing is not recorded.
    // Called by the destructor when not called before.
    void Close();
    bool Closed() const { return FClosed; }

    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(const QPolygon& points) override;
    void Polygon(const QPolygon& points) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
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
    QTransform WorldTransform() const override { return FTransform; }
    QSize Size() const override { return QSize(FWidth, FHeight); }
    int PixelsPerInch() const override { return TMetafile::ScreenPixelsPerInch; }

private:
    enum class TPathState { None, Recording, Closed };
    struct TObjectSlot {
        uint32_t Base = 0;    // the slot's first index; it alternates with the next
        uint32_t Current = 0; // 0 before the first object
    };

    bool Recording() const { return !FClosed; }
    void Emit(const QByteArray& record);
    // Makes the recorded state match the canvas's before a drawing operation.
    void SyncPen();
    void SyncBrush();
    void SyncFont();
    void SyncTextColor();
    void SyncMix();
    void SyncFillMode();
    void SelectNew(TObjectSlot& slot, const QByteArray& createRecord);
    // The device box (inclusive) of a shape in world coordinates, widened by the pen; added
    // to the picture's bounds (or the pending path's).
    QRect Touch(const QPolygonF& worldShape, bool withPen);
    void EmitPoly(uint32_t type16, uint32_t type32, const QPolygon& points, bool withBrush);
    void EmitBox(uint32_t type, int left, int top, int right, int bottom);
    void EmitPathOperation(uint32_t type, bool withPen, bool withBrush);
    void EnsurePathClosed();

    TMetafile* FTarget;
    int FWidth;
    int FHeight;
    bool FClosed = false;
    QByteArray FRecords;
    uint32_t FRecordCount = 0;
    QRect FBounds;     // device pixels; null while nothing was drawn
    QRect FPathBounds; // of the path being recorded
    // The canvas that measures text and keeps the path's geometry for PathToRegion.
    std::unique_ptr<TImageCanvas> FShadow;
    QTransform FTransform;
    TPathState FPathState = TPathState::None;

    // What the records have set so far.
    std::optional<TCanvasPen> FPenSet;
    std::optional<TCanvasBrush> FBrushSet;
    std::optional<TCanvasFont> FFontSet;
    std::optional<TColor> FTextColorSet;
    std::optional<TPenMode> FMixSet;
    std::optional<TFillMode> FFillModeSet;
    TObjectSlot FPenSlot{1, 0};
    TObjectSlot FBrushSlot{3, 0};
    TObjectSlot FFontSlot{5, 0};
};
