#pragma once
// The function plot: the graph of a function of x that the user types (such as "Sin(x)"),
// drawn inside a filled, framed box with a horizontal and a vertical axis through a movable
// origin and optional ticks and numbers on the axes. It is a box with a fifth point, the
// origin, which follows the frame's centre until the user moves it.

#include "Rectangles.h"

class TMathGraph : public TRectangle {
public:
    TMathGraph(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle, TColor penColor,
               int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished, TDrawingHost* drawing);
    TMathGraph(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TMathGraph"); }
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // The origin back to the middle of the frame, and following it again.
    void SetOriginToCentre();

    void AddGripHandles(std::vector<TModPoint*>& list) override;
    void InitDefaults() override;
    bool EditContent() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    // A plot is never turned or mirrored, nor duplicated.
    void RotateBy(int32_t, TPoint) override {}
    void MirrorAbout(TPoint, TPoint) override {}
    std::unique_ptr<TFigure> Clone() const override { return nullptr; }
    bool HitTest(int32_t x, int32_t y) override { return PointInRegion(x, y); }
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    std::unique_ptr<TFigure> MakeGhost() const override;
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                     Qt::KeyboardModifiers shift) override;
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    void PopupCommand(int32_t command) override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;

    // What the axes are marked with.
    enum TScaleStyle : uint8_t { ssNone, ssTicks, ssNumbers, ssBoth };
    // Zoom In and Zoom Out change the unit by this much; Zoom Out stops at the least unit.
    static constexpr int32_t UnitStep = 30;
    static constexpr int32_t LeastUnit = 10;

    QString Source = QStringLiteral("Sin(x)");
    int32_t UnitSize = 200;
    TColor BorderColor = 0;
    int32_t BorderStyle = psSolid;
    int32_t BorderWidth = 1;
    TColor AxisColor = 0;
    int32_t AxisStyle = psSolid;
    int32_t AxisWidth = 1;
    uint8_t ScaleStyle = ssBoth;
    bool PolarScale = false;
    TColor ScaleColor = 0;
    int32_t NumberStep = 1;
    bool OriginAtCentre = true;
};
