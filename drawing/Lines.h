#pragma once
// Lines and vertices. A TLine is a straight segment whose ends carry a line-end style and can
// each be bound to another figure: a bound end follows that figure when it moves (this is what
// keeps a cable attached to a device). A TVertex is a single marked point.

#include "Figure.h"

class TLine : public TFigure {
public:
    TLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle, TColor penColor,
          int32_t rowStyle, TLayer* layer, bool finished, TDrawingHost* drawing);
    // A blank line for the record reader.
    TLine(TLayer* layer, TDrawingHost* drawing, bool finished);
    ~TLine() override;

    QString ClassName() const override { return QStringLiteral("TLine"); }
    static int ClassShapeKind() { return skLine; }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y) {
        return RubberForShapeKind(skLine, x, y);
    }
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // Binds the start / end to the figure, or releases it for nullptr.
    void JoinStartTo(TFigure* figure);
    void JoinEndTo(TFigure* figure);
    void ReleaseJoins();
    TFigure* StartFigure() const { return FStartFigure; }
    TFigure* EndFigure() const { return FEndFigure; }
    // The length of the current segment.
    double Length() const;

    int ShapeKind() const override { return ClassShapeKind(); }
    void InitDefaults() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    std::unique_ptr<TFigure> Clone() const override;
    std::unique_ptr<TFigure> Copy() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void DrawJoinMarks(TPCDrawEngine& engine) override;
    bool ToolClick(int click, int32_t x, int32_t y) override;
    void ToolMove(int click, int32_t x, int32_t y) override;
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                     Qt::KeyboardModifiers shift) override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;
    // Every end bound to the figure moves by (dx, dy) (current points only).
    void MoveJoinedEnd(TFigure* figure, int32_t dx, int32_t dy) override;
    void ReleaseJoinsTo(TFigure* figure) override;

private:
    TFigure* FStartFigure = nullptr;
    TFigure* FEndFigure = nullptr;
};

class TVertex : public TFigure {
public:
    TVertex(int32_t x, int32_t y, TLayer* layer, bool finished, TDrawingHost* drawing);
    TVertex(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TVertex"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    void AddGripHandles(std::vector<TModPoint*>& list) override;
    void InitDefaults() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    bool HitTest(int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> Clone() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    bool ToolClick(int click, int32_t x, int32_t y) override { return click == 1; }
    std::unique_ptr<TFigure> MakeGhost() const override;
};
