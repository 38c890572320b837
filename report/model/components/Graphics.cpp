/*
 * Keeps the pen and brush of shapes and lines, turns them into draw commands for printing and
 * paints them in the designer. Setters store a value and end in the virtual GraphicChanged: the
 * base reports the change, then a shape matches Transparent to its brush and a line derives its
 * weight from the pen. Printing takes the box from PrintPosRect in thousandths of a millimetre,
 * design painting from the control's size in screen pixels. RegisterGraphicReflection makes the
 * properties known to the stored form.
 */
#include "Graphics.h"

#include "EngineTexts.h"
#include "ModelTables.h"
#include "ReportErrors.h"
#include "Units.h"

#include <algorithm>
#include <cmath>

namespace {

int ScreenToThousandths(int pixels, int axis) {
    return UnitsToMMThousandths(utScreenPixels, axis, nullptr, pixels);
}

int ThousandthsToScreen(int value, int axis) {
    return UnitsToScreenPixels(utMMThousandths, axis, nullptr, value);
}

// Points to screen pixels, to the nearest (halves to even).
int PointsToPixels(double points) {
    return int(std::lrint(points * ScreenPixelsPerInch / 72.0));
}

float PixelsToPoints(int pixels) {
    return float(double(pixels) / ScreenPixelsPerInch * 72.0);
}

} // namespace

// ---- TrpCustomGraphic

TrpCustomGraphic::TrpCustomGraphic(TrpOwner* owner) : TrpCustomComponent(owner) {
    SetmmWidth(ScreenToThousandths(50, 0));
    SetmmHeight(ScreenToThousandths(50, 1));
}

TrpCustomGraphic::~TrpCustomGraphic() = default;

void TrpCustomGraphic::SetBrush(const TCanvasBrush& brush) {
    FBrush = brush;
    GraphicChanged();
}

void TrpCustomGraphic::SetPen(const TCanvasPen& pen) {
    FPen = pen;
    GraphicChanged();
}

// The loading test ends only this base part. The overrides in TrpShape and TrpLine carry on after
// it, so Transparent and the weight are kept in step during loading too.
void TrpCustomGraphic::GraphicChanged() {
    if (IsLoading()) return;
    InvalidateDesignControl();
    Changed();
    NotifyBandOfChange();
}

void GetBrushColor(const TCanvasBrush& brush, TColor& color, bool& transparent) {
    color = brush.Color;
    transparent = brush.Style == bsClear;
}

void GetPenColor(const TCanvasPen& pen, TColor& color, bool& transparent) {
    color = pen.Color;
    transparent = pen.Style == psClear;
}

// Going transparent changes only the style: the colour argument is ignored and the old colour
// stays in the brush. A style other than bsClear survives a change of colour.
void SetBrushColor(TCanvasBrush& brush, TColor color, bool transparent) {
    if (transparent) {
        brush.Style = bsClear;
        return;
    }
    brush.Color = color;
    if (brush.Style == bsClear) brush.Style = bsSolid;
}

void SetPenColor(TCanvasPen& pen, TColor color, bool transparent) {
    if (transparent) {
        pen.Style = psClear;
        return;
    }
    pen.Color = color;
    if (pen.Style == psClear) pen.Style = psSolid;
}

void TrpCustomGraphic::GetBackgroundColor(TColor& color, bool& transparent) const {
    GetBrushColor(FBrush, color, transparent);
}

void TrpCustomGraphic::GetForegroundColor(TColor& color, bool& transparent) const {
    GetPenColor(FPen, color, transparent);
}

void TrpCustomGraphic::SetBackgroundColor(TColor color, bool transparent) {
    SetBrushColor(FBrush, color, transparent);
    GraphicChanged();
}

void TrpCustomGraphic::SetForegroundColor(TColor color, bool transparent) {
    SetPenColor(FPen, color, transparent);
    GraphicChanged();
}

void TrpCustomGraphic::SetPenWidth(int width) {
    FPen.Width = width;
    GraphicChanged();
}

// ---- Shape geometry

TrpShapeGeometry ComputeShapeGeometry(TShapeType shape, int width, int height, int penWidth) {
    // The pen lies half on each side of the outline, so the outline moves in by half its width,
    // rounded down: a pen of 3 gives 1. A negative width counts as 0.
    const int inset = std::max(penWidth, 0) / 2;
    TrpShapeGeometry geometry{inset, inset, width - inset, height - inset, 0};
    if (shape == stSquare || shape == stRoundSquare || shape == stCircle) {
        const int side = std::min(width, height);
        // The leftover is split over both sides, rounded down. A circle in a box of 101 x 50 with
        // a pen of 3 has side 50, dx 25 and dy 0: left goes from 1 to 26 and right from 100 to 75,
        // while top stays 1 and bottom 49. An odd difference leaves that axis one pixel longer.
        const int dx = (width - side) / 2;
        const int dy = (height - side) / 2;
        geometry.Left += dx;
        geometry.Right -= dx;
        geometry.Top += dy;
        geometry.Bottom -= dy;
    }
    // Taken from the whole box, not from the inset outline: 100 x 40 gives 10.
    geometry.CornerRound = std::min(width, height) / 4;
    return geometry;
}

// Relies on bounds from ComputeShapeGeometry, which are already narrowed to the square; the
// returned kind no longer says that the sides are equal.
TShapeType DeviceShapeType(TShapeType shape) {
    switch (shape) {
    case stSquare: return stRectangle;
    case stRoundSquare: return stRoundRect;
    case stCircle: return stEllipse;
    default: return shape;
    }
}

// ---- TrpShape

TrpShape::TrpShape(TrpOwner* owner) : TrpCustomGraphic(owner) {
    DrawCommandClass = [] { return std::make_unique<TrpDrawShape>(); };
    DefaultPropName = QStringLiteral("Shape");
    DefaultPropEditType = TrpPropEditType(4);
}

void TrpShape::SetShape(TShapeType value) {
    FShape = value;
    GraphicChanged();
}

void TrpShape::GraphicChanged() {
    TrpCustomGraphic::GraphicChanged();
    // The brush decides: a Transparent value set by other means is overwritten at the next change.
    const bool clear = Brush().Style == bsClear;
    if (Transparent() != clear) SetTransparent(clear);
}

void TrpShape::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomGraphic::PropertiesToDrawCommand(command);
    auto* shape = dynamic_cast<TrpDrawShape*>(&command);
    if (!shape) return;
    // The pen width is in screen pixels, so the box goes to pixels for the geometry and the result
    // back to thousandths. The geometry counts from the box's own corner, hence the PrintPosRect
    // offsets added below.
    const int width = ThousandthsToScreen(PrintPosRect.right() - PrintPosRect.left(), 0);
    const int height = ThousandthsToScreen(PrintPosRect.bottom() - PrintPosRect.top(), 1);
    const TrpShapeGeometry geometry = ComputeShapeGeometry(FShape, width, height, Pen().Width);
    const int left = ScreenToThousandths(geometry.Left, 0);
    const int top = ScreenToThousandths(geometry.Top, 1);
    const int right = ScreenToThousandths(geometry.Right, 0);
    const int bottom = ScreenToThousandths(geometry.Bottom, 1);
    const int corner = ScreenToThousandths(geometry.CornerRound, 0);
    shape->Brush = Brush();
    shape->Pen = Pen();
    shape->Left = PrintPosRect.left() + left;
    shape->Top = PrintPosRect.top() + top;
    shape->Height = bottom - top;
    shape->Width = right - left;
    shape->ShapeType = DeviceShapeType(FShape);
    shape->XCornerRound = corner;
    shape->YCornerRound = corner;
}

QString TrpShape::GetDefaultPropHint() const {
    return GetEngineMessage(118);
}

void TrpShape::GetDesignChoices(QStringList& list) {
    list.clear();
    for (int n = 318; n <= 323; ++n) list << GetEngineMessage(n);
}

// ---- TrpLine

TrpLine::TrpLine(TrpOwner* owner) : TrpCustomGraphic(owner) {
    DrawCommandClass = [] { return std::make_unique<TrpDrawLine>(); };
    SetmmWidth(ScreenToThousandths(50, 0));
    SetmmHeight(ScreenToThousandths(15, 1));
    SetTransparent(true);
    DefaultPropName = QStringLiteral("Position");
    DefaultPropEditType = TrpPropEditType(4);
}

void TrpLine::SetPosition(TrpLinePositionType value) {
    FPosition = value;
    GraphicChanged();
}

void TrpLine::SetStyle(TrpLineStyleType value) {
    FStyle = value;
    GraphicChanged();
}

void TrpLine::SetWeight(double value) {
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    // It throws before a field is touched.
    if (!(value >= 0 && value <= MaxWeight))
        throw EInvalidPropertyError(QStringLiteral("TrpLine.SetWeight: a line weight is 0 to %1 points, not %2")
                                        .arg(MaxWeight)
                                        .arg(value));
    // SetPenWidth comes back into GraphicChanged, which would derive the weight from the rounded
    // pen. At 96 pixels an inch, 1 point is 1.33 pixels, so a pen of 1, and would return as 0.75;
    // the flag keeps the 1.
    FSettingWeight = true;
    FWeight = float(value);
    SetPenWidth(PointsToPixels(FWeight));
    // Remembered so that a later change of colour, style or position, with the pen width
    // unchanged, leaves the exact weight alone.
    FLastPenWidth = Pen().Width;
    FSettingWeight = false;
}

void TrpLine::GraphicChanged() {
    TrpCustomGraphic::GraphicChanged();
    if (FSettingWeight || Pen().Width == FLastPenWidth) return;
    FLastPenWidth = Pen().Width;
    FWeight = PixelsToPoints(Pen().Width);
}

void TrpLine::ConvertLegacyValues(int version) {
    TrpCustomGraphic::ConvertLegacyValues(version);
    if (version < 3000) FWeight = PixelsToPoints(Pen().Width);
}

bool TrpLine::UsesDesignImage() const {
    return Pen().Color != TColor(0xFFFFFF);
}

void TrpLine::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomGraphic::PropertiesToDrawCommand(command);
    auto* line = dynamic_cast<TrpDrawLine*>(&command);
    if (!line) return;
    line->LineStyle = FStyle;
    line->LinePosition = FPosition;
    line->Left = PrintPosRect.left();
    line->Top = PrintPosRect.top();
    line->Width = PrintPosRect.right() - PrintPosRect.left();
    line->Height = PrintPosRect.bottom() - PrintPosRect.top();
    line->Pen = Pen();
    // The pen's width holds whole screen pixels only; the weight carries the fraction that
    // rounding lost.
    line->Weight = FWeight;
}

QString TrpLine::GetDefaultPropHint() const {
    return GetEngineMessage(117);
}

void TrpLine::GetDesignChoices(QStringList& list) {
    list.clear();
    for (int n : {182, 325, 181, 327}) list << GetEngineMessage(n);
}

// ---- Design painting

void TrpShape::PaintDesignControl(TCanvas& canvas) {
    // The same geometry as in PropertiesToDrawCommand, so inset, squares and corners follow one
    // rule in design and print. The default branch below takes the rectangle and the square.
    const TrpShapeGeometry g = ComputeShapeGeometry(FShape, spWidth(), spHeight(), Pen().Width);
    canvas.SetPen(Pen());
    canvas.SetBrush(Brush());
    switch (FShape) {
    case stRoundRect:
    case stRoundSquare:
        canvas.RoundRect(g.Left, g.Top, g.Right, g.Bottom, g.CornerRound, g.CornerRound);
        break;
    case stEllipse:
    case stCircle:
        canvas.Ellipse(g.Left, g.Top, g.Right, g.Bottom);
        break;
    default:
        canvas.Rectangle(g.Left, g.Top, g.Right, g.Bottom);
        break;
    }
}

void TrpLine::PaintDesignControl(TCanvas& canvas) {
    const int width = spWidth(), height = spHeight();
    // A pen of width 0 counts as one pixel here; with 0 both offsets of a double line would be 0
    // and the lines would coincide.
    const int pen = std::max(Pen().Width, 1);
    canvas.SetPen(Pen());
    // Each line inside the control, the second of a double line one pen width further in.
    const int lines = FStyle == lsDouble ? 2 : 1;
    for (int i = 0; i < lines; ++i) {
        // With a pen of 3 the offsets are 1 and 7: the lines cover pixels 0 to 2 and 6 to 8, with
        // a gap of 3 between them. At the bottom of a control 20 high they run at 18 and 12.
        const int offset = pen / 2 + i * 2 * pen;
        switch (FPosition) {
        case lpBottom:
            canvas.Line(0, height - 1 - offset, width, height - 1 - offset);
            break;
        case lpLeft:
            canvas.Line(offset, 0, offset, height);
            break;
        case lpRight:
            canvas.Line(width - 1 - offset, 0, width - 1 - offset, height);
            break;
        default:
            canvas.Line(0, offset, width, offset);
            break;
        }
    }
}

// ---- designer menu

void TrpShape::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomGraphic::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"ParentHeight", 370},
                                      {"ParentWidth", 371},
                                      {"ReprintOnOverFlow", 238},
                                      {"ShiftWithParent", 240},
                                      {"StretchWithParent", 244}});
}

void TrpLine::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomGraphic::CreatePopupMenu(menu);
    menu.AddItems(25, {{"StyleSingle", 241}, {"StyleDouble", 231}});
    menu.AddItem(26, QStringLiteral("StyleLine1"), 0, QStringLiteral("-"));
    menu.AddItems(PopupSettingItems, {{"ParentHeight", 370},
                                      {"ParentWidth", 371},
                                      {"ReprintOnOverFlow", 238},
                                      {"ShiftWithParent", 240},
                                      {"StretchWithParent", 244}});
}

void TrpLine::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomGraphic::UpdatePopupMenu(menu);
    const auto style = [&](const char* name, TrpLineStyleType value) {
        TrpPopupItem* item = menu.FindItem(QLatin1String(name));
        if (!item) return;
        item->Checkable = true;
        item->Checked = Style() == value;
        // The value is copied because the click comes after this lambda has returned. The
        // component is held by pointer and must still exist when the item is clicked.
        item->OnClick = [this, value] { SetStyle(value); };
    };
    style("StyleSingle", lsSingle);
    style("StyleDouble", lsDouble);
}

// ---- stored form

// Shapes and lines over their custom graphic.
void RegisterGraphicReflection() {
    using Gr = TrpCustomGraphic;
    // TrpCustomComponent, TBrush and TPen are looked up by name, so they must be registered before
    // this runs. The graphic class in turn is registered before the shape and the line, which take
    // it as their parent.
    auto graphic = MakeCommunicatorRTTI<Gr>(QStringLiteral("TrpCustomGraphic"),
                                            RegisteredModelClass("TrpCustomComponent"), false);
    const TrfClass* brush = RegisteredModelClass("TBrush");
    const TrfClass* pen = RegisteredModelClass("TPen");
    // The pointers lead straight to the component's own brush and pen, so a value written through
    // them does not pass through SetBrush or SetPen, nor the GraphicChanged call in them.
    TrfTable<Gr>(*graphic)
        .Owned<TCanvasBrush>(QStringLiteral("Brush"), brush,
                             [](Gr& g) { return const_cast<TCanvasBrush*>(&g.Brush()); })
        .Owned<TCanvasPen>(QStringLiteral("Pen"), pen,
                           [](Gr& g) { return const_cast<TCanvasPen*>(&g.Pen()); });
    const TrfClass* graphicClass = MrRegisterComponentClass(std::move(graphic));
    auto shape = MakeCommunicatorRTTI<TrpShape>(QStringLiteral("TrpShape"), graphicClass, true);
    MrProp(TrfTable<TrpShape>(*shape), "Shape", &TrpShape::Shape, &TrpShape::SetShape, TrpVariant(),
           "TShapeType");
    MrRegisterComponentClass(std::move(shape));
    auto line = MakeCommunicatorRTTI<TrpLine>(QStringLiteral("TrpLine"), graphicClass, true);
    {
        // The table works on the class object, so its scope ends before that object is moved into
        // the registration.
        TrfTable<TrpLine> t(*line);
        MrProp(t, "Position", &TrpLine::Position, &TrpLine::SetPosition, TrpVariant(), "TrpLinePositionType");
        MrProp(t, "Style", &TrpLine::Style, &TrpLine::SetStyle, TrpVariant(), "TrpLineStyleType");
        MrProp(t, "Weight", &TrpLine::Weight, &TrpLine::SetWeight);
    }
    MrRegisterComponentClass(std::move(line));
}
