#pragma once
// Graphic report components: the shape (a rectangle, square, rounded rectangle or square,
// ellipse or circle drawn with a pen and a brush) and the line (single or double, along one
// edge of its box, with a weight in points). They print inside one band on one page like the
// texts (TrpCustomComponent's Generate, print position, shift and stretch with the band).
//
// Screen pixels here are the engine's fixed ScreenPixelsPerInch.
//
// Cache record: the component's 1 byte (DrawComponent).

#include "CustomComponent.h"

#include "Canvas.h"

#include <QRect>

// The colour rules of a pen and a brush (shapes, lines and regions): the brush colour is
// transparent with a bsClear brush, the pen colour with a psClear pen; setting transparent
// clears the brush (pen), setting a colour takes it and makes a cleared brush (pen) solid.
void GetBrushColor(const TCanvasBrush& brush, TColor& color, bool& transparent);
void GetPenColor(const TCanvasPen& pen, TColor& color, bool& transparent);
void SetBrushColor(TCanvasBrush& brush, TColor color, bool transparent);
void SetPenColor(TCanvasPen& pen, TColor color, bool transparent);

// Pen, brush and the common behaviour of shapes and lines.
class TrpCustomGraphic : public TrpCustomComponent {
public:
    // Takes the size of 50 x 50 screen pixels.
    explicit TrpCustomGraphic(TrpOwner* owner = nullptr);
    ~TrpCustomGraphic() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomGraphic"); }

    const TCanvasBrush& Brush() const { return FBrush; }
    const TCanvasPen& Pen() const { return FPen; }
    // Assign, then GraphicChanged.
    virtual void SetBrush(const TCanvasBrush& brush);
    virtual void SetPen(const TCanvasPen& pen);
    // Reports the change (design control, owner, band) unless reading.
    virtual void GraphicChanged();

    // The brush colour, transparent with a bsClear brush; the pen colour, transparent with a
    // psClear pen.
    void GetBackgroundColor(TColor& color, bool& transparent) const override;
    void GetForegroundColor(TColor& color, bool& transparent) const override;
    // Transparent clears the brush (pen); otherwise the colour is taken and a cleared brush
    // (pen) becomes solid.
    void SetBackgroundColor(TColor color, bool transparent) override;
    void SetForegroundColor(TColor color, bool transparent) override;
    void SetPenWidth(int width) override;
    bool HasFont() const override { return false; }

private:
    TCanvasBrush FBrush;
    TCanvasPen FPen;
};

// Where a shape's outline goes in a box of W x H pixels (left, top, right, bottom) and its
// corner rounding on both axes. The outline stays inside the box (inset by
// half the pen width); the square kinds are narrowed to a centred square.
struct TrpShapeGeometry {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int CornerRound = 0;
};
TrpShapeGeometry ComputeShapeGeometry(TShapeType shape, int width, int height, int penWidth);
// The shape the devices draw: the square kinds as their rectangular kind.
TShapeType DeviceShapeType(TShapeType shape);

class TrpShape : public TrpCustomGraphic {
public:
    explicit TrpShape(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpShape"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;

    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType value);

    // Also keeps Transparent equal to "the brush is bsClear".
    void GraphicChanged() override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    QString GetDefaultPropHint() const override;
    void GetDesignChoices(QStringList& list) override;
    // The shape drawn with its pen and brush in the control's pixels.
    void PaintDesignControl(TCanvas& canvas) override;

private:
    TShapeType FShape = stRectangle;
};

class TrpLine : public TrpCustomGraphic {
public:
    // 50 x 15 screen pixels, transparent, 0.75 points.
    explicit TrpLine(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpLine"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;

    TrpLinePositionType Position() const { return FPosition; }
    void SetPosition(TrpLinePositionType value);
    TrpLineStyleType Style() const { return FStyle; }
    void SetStyle(TrpLineStyleType value);
    float Weight() const { return FWeight; }
    // The thickest line, in points (a third of a metre).
    static constexpr int MaxWeight = 1000;
    // The pen width follows: weight in screen pixels, to the nearest (halves to even).
    // EInvalidPropertyError for a weight below 0, above MaxWeight or no number; the line
    // stays as it was.
    void SetWeight(double value);

    // A pen width set directly (not through the weight) defines the weight.
    void GraphicChanged() override;
    // Older streams (before 3000) kept only the pen width.
    void ConvertLegacyValues(int version) override;
    bool HasColor() const override { return false; }
    bool UsesDesignImage() const override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    QString GetDefaultPropHint() const override;
    void GetDesignChoices(QStringList& list) override;
    // The line (two for the double style) along its side of the control, with its pen.
    void PaintDesignControl(TCanvas& canvas) override;

private:
    int FLastPenWidth = 0;
    TrpLinePositionType FPosition = lpTop;
    bool FSettingWeight = false;
    TrpLineStyleType FStyle = lsSingle;
    float FWeight = 0.75f;
};

// Registers the reflection of the shapes and lines: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterGraphicReflection();
