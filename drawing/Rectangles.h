#pragma once
// The filled four-corner figure. Its corners are four independent points, so a rectangle can
// be turned and then resized in its own turned frame. Its grip-drag routine is the resize
// routine of every box-shaped figure: their drag ghost is a TRectangle.

#include "Figure.h"

class TRectangle : public TFigure {
public:
    // Corners (x1, y1), (x2, y1), (x2, y2), (x1, y2).
    TRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
               TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished,
               TDrawingHost* drawing);
    TRectangle(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TRectangle"); }
    static int ClassShapeKind() { return skBox; }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y) {
        return RubberForShapeKind(skBox, x, y);
    }
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // The resize by grip: reads the corners of source, writes the resized corners into target.
    static void ResizeByGrip(const TFigure& source, TFigure& target, int32_t gripIndex, int32_t x, int32_t y);

    int ShapeKind() const override { return ClassShapeKind(); }
    void AddGripHandles(std::vector<TModPoint*>& list) override;
    void InitDefaults() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    std::unique_ptr<TFigure> Clone() const override;
    std::unique_ptr<TFigure> Copy() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    // Complete at click 2, whose point is the opposite corner (whether or not a move reached
    // the tool before it).
    bool ToolClick(int click, int32_t x, int32_t y) override;
    void ToolMove(int click, int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> MakeGhost() const override;
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                     Qt::KeyboardModifiers shift) override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;
};
