#pragma once
// The recording canvas of Windows metafiles, the 16-bit format that older programs read: every
// drawing operation becomes records of that format (pens, brushes and fonts as objects made
// and selected when they change, shapes, text and images). The format knows no world
// transforms, paths or clip regions: the canvas maps every point through its transform
// itself (a turned rectangle or ellipse becomes a polygon, turned text a font turned as far),
// keeps a path's outline until it is stroked or filled, and clips to the box around a clip
// region. Coordinates are 16-bit: points beyond that range are cut to it. A transparent
// colour of an image is not kept (the format has no transparent transfer).
//
//     TWmfCanvas canvas(2970, 2100, 254);   // 297 x 210 mm in tenths of a millimetre
//     canvas.Line(0, 0, 2970, 2100);
//     SaveBytes(canvas.Finish());

#include "Canvas.h"

#include <QByteArray>
#include <QPainterPath>
#include <memory>
#include <optional>
#include <vector>

class TWmfCanvas : public TCanvas {
public:
    // The largest picture side in logical units.
    static constexpr int MaxSide = 32767;

    // A picture of width x height logical units, unitsPerInch of them an inch (its physical
    // size); sides are limited to 1..MaxSide, the units per inch to 1..65535.
    TWmfCanvas(int width, int height, int unitsPerInch);
    ~TWmfCanvas() override;

    // Ends the recording and returns the whole file: placeable header, header, records and
    // the end record. Later drawing is not recorded.
    QByteArray Finish();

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
    void SetWorldTransform(const QTransform& transform) override { FTransform = transform; }
    void ResetWorldTransform() override { FTransform = QTransform(); }
    QTransform WorldTransform() const override { return FTransform; }
    QSize Size() const override { return QSize(FWidth, FHeight); }
    int PixelsPerInch() const override { return FUnitsPerInch; }

private:
    enum class TPathState { None, Recording, Closed };
    // One kind of object (pen, brush or font): its place in the object table and what it is.
    struct TSelected {
        int Place = -1;
        QByteArray Record; // the creating record without its place
    };
    // What the device context holds: kept by the save before a clip and brought back after.
    struct TDcState {
        TSelected Pen, Brush, Font;
        std::optional<TColor> TextColor;
        std::optional<TPenMode> Mix;
        std::optional<TFillMode> FillMode;
    };

    void Emit(uint16_t function, const QByteArray& parameters);
    // Makes the recorded state match the canvas's before a drawing operation.
    void SyncPen(bool clear = false);
    void SyncBrush();
    void SyncFont();
    void SyncTextColor();
    void SyncMix();
    void SyncFillMode();
    void Select(TSelected& slot, uint16_t function, const QByteArray& record);
    int NewPlace();
    void FreePlace(int place);
    // Points through the transform, in 16 bits.
    QPoint Map(double x, double y) const;
    QPolygon MapPolygon(const QPolygonF& polygon) const;
    bool AxisAligned() const;
    // The shape through the transform: drawn, or added to the path being recorded.
    void Shape(const QPainterPath& path, bool closed, bool filled);
    // A rectangle or an ellipse (by its function): the format's own record when the transform
    // keeps the axes, else the shape's polygon.
    void BoxShape(uint16_t function, int left, int top, int right, int bottom);
    void EmitPolyline(const QPolygon& points);
    void EmitPolygon(const QPolygon& points);
    void EndClip();

    int FWidth;
    int FHeight;
    int FUnitsPerInch;
    bool FFinished = false;
    QByteArray FRecords;
    uint32_t FLargestRecord = 0;
    std::vector<bool> FPlaces;
    TDcState FState;
    // The state saved before the clip in force, when there is one.
    std::optional<TDcState> FClipSaved;
    QTransform FTransform;
    TPathState FPathState = TPathState::None;
    QPainterPath FPath; // device units
    std::unique_ptr<TImageCanvas> FShadow;
};
