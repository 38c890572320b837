#pragma once
// The curved figures: a turnable ellipse given by its centre and the ends of its two
// semi-axes, a circle given by its centre and radius, and an arc: a part of a circle between
// two angles, drawn open, as a pie slice or as a chord.

#include "Figure.h"

class TEllipse : public TFigure {
public:
    // Point 1 the centre, points 2 and 3 the semi-axis ends (centre + (radiusX, 0) and
    // centre + (0, radiusY), turned by angle tenths about the centre).
    TEllipse(int32_t cx, int32_t cy, int32_t radiusX, int32_t radiusY, int32_t angle, int32_t penWidth,
             int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer,
             bool finished, TDrawingHost* drawing);
    TEllipse(TLayer* layer, TDrawingHost* drawing, bool finished);
    static std::unique_ptr<TEllipse> CreateByPoints(TPoint p1, TPoint p2, TPoint p3, int32_t penWidth,
                                                    int32_t penStyle, TColor penColor, int32_t brushStyle,
                                                    TColor brushColor, TLayer* layer, bool finished,
                                                    TDrawingHost* drawing);

    QString ClassName() const override { return QStringLiteral("TEllipse"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // The axis angle and both radii from the current points (what Draw derives first).
    void DeriveAxes();

    void AddGripHandles(std::vector<TModPoint*>& list) override;
    void InitDefaults() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    // The outline as last drawn; before the first drawing, the bounds of the ellipse that
    // the current points define.
    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    bool HitTest(int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> Clone() const override;
    std::unique_ptr<TFigure> Copy() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    bool ToolClick(int click, int32_t x, int32_t y) override;
    void ToolMove(int click, int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> MakeGhost() const override;
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                     Qt::KeyboardModifiers shift) override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;

    int32_t RadiusX = 0;
    int32_t RadiusY = 0;
    // Left, top, right, bottom of the outline as last drawn (world units).
    TRect DrawnBounds;
    bool HasBeenDrawn = false;
};

class TCircle : public TFigure {
public:
    TCircle(int32_t x, int32_t y, int32_t radius, int32_t penWidth, int32_t penStyle, TColor penColor,
            int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished, TDrawingHost* drawing);
    TCircle(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TCircle"); }
    static int ClassShapeKind() { return skCentreRadius; }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y) {
        return RubberForShapeKind(skCentreRadius, x, y);
    }
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    int ShapeKind() const override { return ClassShapeKind(); }
    void InitDefaults() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    std::unique_ptr<TFigure> Clone() const override;
    std::unique_ptr<TFigure> Copy() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void DrawJoinMarks(TPCDrawEngine& engine) override;
    // Complete at click 2, whose point gives the radius.
    bool ToolClick(int click, int32_t x, int32_t y) override;
    void ToolMove(int click, int32_t x, int32_t y) override;
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;
};

class TArc : public TFigure {
public:
    TArc(int32_t x, int32_t y, int32_t radius, double angleS, double angleF, int32_t penWidth,
         int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor, int32_t arcStyle,
         TLayer* layer, bool finished, TDrawingHost* drawing);
    TArc(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TArc"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // 1 pie, 2 chord, anything else open; drops the cached region.
    void SetArcStyle(int32_t style);
    // Exchanges the angles: the arc covers the rest of the circle.
    void InvertArc();
    // Points 2 and 3 := the circle points at AngleS and AngleF.
    void UpdateEndPoints();

    void AddGripHandles(std::vector<TModPoint*>& list) override;
    void InitDefaults() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    void RotateBy(int32_t angle, TPoint centre) override;
    void MirrorAbout(TPoint p1, TPoint p2) override;
    bool HitTest(int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> Clone() const override;
    std::unique_ptr<TFigure> Copy() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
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

    int32_t ArcStyle = 0;
    double AngleS = 0;
    double AngleF = 0;
};
