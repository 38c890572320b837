#pragma once
// The multi-vertex figure: an open or closed chain of vertices whose every segment is
// straight, a cubic Bezier curve or a circular arc. Segment i runs from vertex i to vertex
// i + 1; segment N runs from the last vertex back to the first and is drawn only when the
// polyline is closed. Like a line, a polyline carries line ends and can bind its first and
// last vertex to other figures.

#include "Figure.h"

#include <span>
#include <utility>

// The shape of one segment. For a curve the control points are the Bezier handles next to
// the start and the end vertex; for an arc ControlPoint1 is the circle's centre (and
// ControlPoint2 a copy of it).
class TPlSegment {
public:
    TPlSegment() = default;
    TPlSegment(int32_t index, TPoint p2, TPoint p1, TSegmentType type)
        : Index(index), SegmentType(type), ControlPoint1(p1), ControlPoint2(p2) {}

    void Offset(int32_t dx, int32_t dy);
    void Rotate(int32_t angle, TPoint centre);
    // Mirrors both control points and flips Inverted.
    void Mirror(TPoint a, TPoint b);
    void Scale(int32_t percentX, int32_t percentY, TPoint origin);
    TPlSegment Clone() const { return *this; }

    int32_t Index = 0;
    TSegmentType SegmentType = sLine;
    TPoint ControlPoint1;
    TPoint ControlPoint2;
    // The vertex at the segment's start is smooth: its two handles stay opposite.
    bool Smooth = true;
    // An arc runs the other way about its centre.
    bool Inverted = false;
};

class TPolyline : public TFigure {
public:
    TPolyline(std::span<const TPoint> points, int32_t penWidth, int32_t penStyle, TColor penColor,
              int32_t brushStyle, TColor brushColor, int32_t rowStyle, bool closed, TLayer* layer,
              bool finished, TDrawingHost* drawing);
    TPolyline(TLayer* layer, TDrawingHost* drawing, bool finished);
    ~TPolyline() override;

    QString ClassName() const override { return QStringLiteral("TPolyline"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    // The polyline through the tool's points 1 to PointCount - 2 (the last two are the rubber
    // point and the point of the closing click); nullptr when fewer than two vertices remain.
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // ---- Segments (1-based) ----------------------------------------------------------------
    int SegmentCount() const { return static_cast<int>(Segments.size()); }
    // Segment i, or nullptr outside 1..SegmentCount.
    TPlSegment* Segment(int i);
    const TPlSegment* Segment(int i) const;
    void SetSegmentType(int i, TSegmentType type);
    void CurveAll();
    void LineAll();
    void SetClosed(bool value);
    // The handles of vertex v: (ControlPoint2 of segment v - 1, ControlPoint1 of segment v),
    // segment 0 being segment N.
    std::pair<TPoint, TPoint> GetHandles(int v) const;
    void SetHandles(int v, TPoint a, TPoint b);
    void MoveVertexHandles(int v, int32_t dx, int32_t dy);
    bool IsSmooth(int v) const;
    TSegmentType GetSegmentType(int v) const;
    void ToggleArcInversion(int v);
    int32_t ActiveVertex() const { return CurrentSegment; }
    void SetActiveVertex(int v);
    // The Bezier chain that Draw strokes: vertex 1, then three points per drawn segment (arcs
    // as many as their quarter turns need).
    TPointChain OutlineChain() const;

    // ---- End bindings ----------------------------------------------------------------------
    void JoinStartTo(TFigure* figure);
    void JoinEndTo(TFigure* figure);
    void MoveJoinedEnds(TFigure* figure, int32_t dx, int32_t dy);
    void ClearJoins();
    TFigure* StartFigure() const { return FStartFigure; }
    TFigure* EndFigure() const { return FEndFigure; }

    void AddGripHandles(std::vector<TModPoint*>& list) override;
    void PointAdded() override;
    void InitDefaults() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    void RotateBy(int32_t angle, TPoint centre) override;
    void MirrorAbout(TPoint p1, TPoint p2) override;
    void ScaleBy(int32_t percentX, int32_t percentY, TPoint origin) override;
    bool HitTest(int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> Clone() const override;
    std::unique_ptr<TFigure> Copy() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
    void DrawJoinMarks(TPCDrawEngine& engine) override;
    bool ToolClick(int click, int32_t x, int32_t y) override;
    void ToolMove(int click, int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> MakeGhost() const override;
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                     Qt::KeyboardModifiers shift) override;
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    void PopupCommand(int32_t command) override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;
    void MoveJoinedEnd(TFigure* figure, int32_t dx, int32_t dy) override { MoveJoinedEnds(figure, dx, dy); }
    void ReleaseJoinsTo(TFigure* figure) override;

    bool ShowHandles = false;
    bool Closed = false;
    std::vector<TPlSegment> Segments;
    // The vertex the segment commands act on.
    int32_t CurrentSegment = 0;

private:
    int DrawnSegments() const { return Closed ? PointCount : std::max(PointCount - 1, 0); }
    int Next(int i) const { return i >= PointCount ? 1 : i + 1; }
    int Prev(int i) const { return i <= 1 ? PointCount : i - 1; }
    // The arc of segment j: centre, radius and both angles as Draw uses them.
    void ArcOf(int j, TPoint& centre, int32_t& radius, double& a1, double& a2) const;
    void ApplyGripRule(const TModPoint& grip, int32_t x, int32_t y);
    void ReadSegmentTable(const QByteArray& table);
    void ReadOldCurveTable(const QByteArray& table);

    TFigure* FStartFigure = nullptr;
    TFigure* FEndFigure = nullptr;
};
