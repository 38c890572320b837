/*
 * Draws the graph of a typed-in function inside a rectangle, with two axes crossing at an origin.
 * The origin is kept as a fifth point beside the rectangle's four, and OriginAtCentre decides
 * whether it follows the middle of the box while corners are dragged. The inherited pen describes
 * the curve and the inherited brush the fill; border, axes and scale have settings of their own.
 * Edits arrive from the inspector, the popup menu, the input box or grip drags, and Draw hands the
 * resulting state to the engine.
 */
#include "MathGraph.h"

#include "UIServices.h"

#include <algorithm>

TMathGraph::TMathGraph(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
                       TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished,
                       TDrawingHost* drawing)
    : TRectangle(x1, y1, x2, y2, penWidth, penStyle, penColor, brushStyle, brushColor, layer, finished, drawing) {
    // This has to follow the TRectangle constructor, because the border, axis and scale settings
    // are copied from the pen values passed to it. It also raises the point count to five before
    // the origin is stored as point 5.
    TMathGraph::InitDefaults();
    // The sum is formed in 64 bits: two coordinates of 2000000000 add up to 4000000000, which an
    // int32_t cannot hold. The division drops the fraction toward zero, so -3 and 0 give -1.
    const TPoint origin{int32_t((int64_t(x1) + x2) / 2), int32_t((int64_t(y1) + y2) / 2)};
    SetRefPoint(5, origin);
    SetPoint(5, origin);
    MakeDefaultName();
}

TMathGraph::TMathGraph(TLayer* layer, TDrawingHost* drawing, bool finished) : TRectangle(layer, drawing, finished) {
    MakeDefaultName();
}

void TMathGraph::InitDefaults() {
    PointCount = 5;
    Source = QStringLiteral("Sin(x)");
    UnitSize = 200;
    // These are copies, not links: a later change of PenColor recolours the curve and leaves
    // border, axes and scale as they are.
    BorderColor = AxisColor = ScaleColor = PenColor;
    BorderStyle = AxisStyle = PenStyle;
    BorderWidth = AxisWidth = PenWidth;
    ScaleStyle = ssBoth;
    PolarScale = false;
    NumberStep = 1;
    OriginAtCentre = true;
}

std::unique_ptr<TFigure> TMathGraph::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    const TFigureDefaults d = drawing ? drawing->Defaults() : TFigureDefaults{};
    // Points 1 and 3 are opposite corners, which is enough to rebuild the box.
    const TPoint a = tool.GetPoint(1), c = tool.GetPoint(3);
    return std::make_unique<TMathGraph>(a.X, a.Y, c.X, c.Y, d.PenWidth, d.PenStyle, d.PenColor, d.BrushStyle,
                                        d.BrushColor, layer, true, drawing);
}

void TMathGraph::SetOriginToCentre() {
    const TPoint centre = MidPoint(GetPoint(1), GetPoint(3));
    // Both the reference and the current point are moved, so the two agree again after the origin
    // has been dragged. Setting the flag makes the origin follow the centre in later drags.
    SetRefPoint(5, centre);
    SetPoint(5, centre);
    OriginAtCentre = true;
}

void TMathGraph::AddGripHandles(std::vector<TModPoint*>& list) {
    TRectangle::AddGripHandles(list);
    const TPoint origin = GetPoint(5);
    // GripDragFeedback recognises the origin grip by index 9, so the two numbers must stay equal.
    AddGrip(list, gkBox, gsCircle, 0x0000FF, 4, origin.X, origin.Y, 9);
}

bool TMathGraph::EditContent() {
    // The dialog works on a copy, so a cancelled input leaves Source untouched and returns false.
    // An accepted answer marks the figure dirty even when the text is the same.
    QString answer = Source;
    if (!UIServices().InputBox(QStringLiteral("MathGraph Source"),
                               QStringLiteral("Enter the function to be drawn. Use x as variable"), answer))
        return false;
    Source = answer;
    Dirty = true;
    return true;
}

void TMathGraph::BuildInspector() {
    if (!BeginInspector(QStringLiteral("MathGraph"))) return;
    // The property names are keys shared with RefreshInspector and ApplyInspectorChange; a renamed
    // one must be changed in all three.
    AddProperty<TStringProperty>(QStringLiteral("Source"), Source, false);
    AddProperty<TIntegerProperty>(QStringLiteral("UnitSize"), UnitSize, false);
    // The three Graph properties edit the inherited pen fields, just as the Fill properties edit
    // the brush.
    AddProperty<TLineStyleProperty>(QStringLiteral("GraphStyle"), PenStyle, false);
    AddProperty<TLineWidthProperty>(QStringLiteral("GraphWidth"), PenWidth, false);
    AddProperty<TColorProperty>(QStringLiteral("GraphColor"), int32_t(PenColor), false);
    AddProperty<TLineStyleProperty>(QStringLiteral("BorderStyle"), BorderStyle, false);
    AddProperty<TLineWidthProperty>(QStringLiteral("BorderWidth"), BorderWidth, false);
    AddProperty<TColorProperty>(QStringLiteral("BorderColor"), int32_t(BorderColor), false);
    AddProperty<TLineStyleProperty>(QStringLiteral("AxisStyle"), AxisStyle, false);
    AddProperty<TLineWidthProperty>(QStringLiteral("AxisWidth"), AxisWidth, false);
    AddProperty<TColorProperty>(QStringLiteral("AxisColor"), int32_t(AxisColor), false);
    AddProperty<TBrushStyleProperty>(QStringLiteral("FillStyle"), BrushStyle, false);
    AddProperty<TColorProperty>(QStringLiteral("FillColor"), int32_t(BrushColor), false);
    AddProperty<TColorProperty>(QStringLiteral("ScaleColor"), int32_t(ScaleColor), false);
    AddProperty<TIntegerProperty>(QStringLiteral("NumberStep"), NumberStep, false);
    // The position in this list is what gets stored as ScaleStyle, so the order of the texts must
    // follow the values of its enumeration.
    AddProperty<TEnumProperty>(QStringLiteral("ScaleStyle"), int(ScaleStyle),
                               QStringList{QStringLiteral("None"), QStringLiteral("Ticks"),
                                           QStringLiteral("Numbers"), QStringLiteral("Both")},
                               false);
    AddProperty<TBoolProperty>(QStringLiteral("PolarScale"), PolarScale, false);
}

void TMathGraph::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    // Styles, widths and flags travel in ByteValue, colours and counts in IntValue.
    // ApplyInspectorChange reads the same member for each name, so a property moved from one
    // helper to the other must be moved there too.
    auto setByte = [&](const char* name, int32_t value) {
        if (auto* v = PropertyValue(QLatin1String(name))) v->ByteValue = uint8_t(value);
    };
    auto setInt = [&](const char* name, int32_t value) {
        if (auto* v = PropertyValue(QLatin1String(name))) v->IntValue = value;
    };
    // Only the displayed text is cut to MaxPropertyText; Source keeps its full length.
    if (auto* v = PropertyValue(QStringLiteral("Source"))) v->StrValue = Source.left(MaxPropertyText);
    setInt("UnitSize", UnitSize);
    setByte("GraphStyle", PenStyle);
    setByte("GraphWidth", PenWidth);
    setInt("GraphColor", int32_t(PenColor));
    setByte("BorderStyle", BorderStyle);
    setByte("BorderWidth", BorderWidth);
    setInt("BorderColor", int32_t(BorderColor));
    setByte("AxisStyle", AxisStyle);
    setByte("AxisWidth", AxisWidth);
    setInt("AxisColor", int32_t(AxisColor));
    setByte("FillStyle", BrushStyle);
    setInt("FillColor", int32_t(BrushColor));
    setInt("ScaleColor", int32_t(ScaleColor));
    setInt("NumberStep", NumberStep);
    setByte("ScaleStyle", ScaleStyle);
    setByte("PolarScale", PolarScale ? 1 : 0);
}

void TMathGraph::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    const QString& n = propertyName;
    // One branch at most runs. A ScaleStyle byte above ssBoth is lowered to ssBoth, and any
    // nonzero byte turns PolarScale on.
    if (n == QLatin1String("Name")) ApplyStyleProperty(n, value);
    else if (n == QLatin1String("Source")) Source = value.StrValue;
    else if (n == QLatin1String("UnitSize")) UnitSize = value.IntValue;
    else if (n == QLatin1String("GraphStyle")) PenStyle = value.ByteValue;
    else if (n == QLatin1String("GraphWidth")) PenWidth = value.ByteValue;
    else if (n == QLatin1String("GraphColor")) PenColor = TColor(value.IntValue);
    else if (n == QLatin1String("BorderStyle")) BorderStyle = value.ByteValue;
    else if (n == QLatin1String("BorderWidth")) BorderWidth = value.ByteValue;
    else if (n == QLatin1String("BorderColor")) BorderColor = TColor(value.IntValue);
    else if (n == QLatin1String("AxisStyle")) AxisStyle = value.ByteValue;
    else if (n == QLatin1String("AxisWidth")) AxisWidth = value.ByteValue;
    else if (n == QLatin1String("AxisColor")) AxisColor = TColor(value.IntValue);
    else if (n == QLatin1String("FillStyle")) BrushStyle = value.ByteValue;
    else if (n == QLatin1String("FillColor")) BrushColor = TColor(value.IntValue);
    else if (n == QLatin1String("ScaleColor")) ScaleColor = TColor(value.IntValue);
    else if (n == QLatin1String("NumberStep")) NumberStep = value.IntValue;
    else if (n == QLatin1String("ScaleStyle")) ScaleStyle = std::min<uint8_t>(value.ByteValue, ssBoth);
    else if (n == QLatin1String("PolarScale")) PolarScale = value.ByteValue != 0;
    // The figure becomes dirty, and the notification goes out, even if no branch matched the name.
    Dirty = true;
    NotifyPropertyApplied(propertyName, value);
}

void TMathGraph::Draw(TPCDrawEngine& engine, bool greyed) {
    SetDrawMode(engine);
    const TPoint p[5] = {GetPoint(1), GetPoint(2), GetPoint(3), GetPoint(4), GetPoint(5)};
    // Only the first four points form the outline; the fifth is the origin and must stay out of
    // the polygon.
    engine.DrawPolygon(std::span<const TPoint>(p, 4), Region, BrushStyle, DrawColor(BrushColor, greyed), BorderStyle,
                       BorderWidth, DrawColor(BorderColor, greyed));
    const TColor axis = DrawColor(AxisColor, greyed);
    // Each axis spans the box and passes through the origin. With point 1 at (0, 0), point 2 at
    // (200, 0), point 3 at (200, 100) and the origin at (50, 40), the lines are (0, 40)-(200, 40)
    // and (50, 0)-(50, 100).
    engine.DrawLine(p[0].X, p[4].Y, p[1].X, p[4].Y, axis, AxisWidth, AxisStyle, rsNone);
    engine.DrawLine(p[4].X, p[0].Y, p[4].X, p[2].Y, axis, AxisWidth, AxisStyle, rsNone);
    // An unfinished figure, such as the ghost, or one with an empty source shows just its box and
    // axes.
    if (!Finished || Source.isEmpty())
        return;
    // The plot gets two opposite corners, the origin and the unit size. ssBoth switches on ticks
    // and numbers together, which is why it appears in both tests.
    engine.DrawFunctionPlot(p[0], p[2], p[4], UnitSize, Source, PenStyle, PenWidth, DrawColor(PenColor, greyed),
                            DrawColor(ScaleColor, greyed), NumberStep, PolarScale,
                            ScaleStyle == ssTicks || ScaleStyle == ssBoth,
                            ScaleStyle == ssNumbers || ScaleStyle == ssBoth);
}

std::unique_ptr<TFigure> TMathGraph::MakeGhost() const {
    const TPoint a = GetPoint(1), c = GetPoint(3);
    auto ghost = std::make_unique<TMathGraph>(a.X, a.Y, c.X, c.Y, 1, psSolid, clToolColor, bsClear, clWhite,
                                              nullptr, false, nullptr);
    // The constructor placed the origin in the middle, so copying all five points is what brings
    // over an origin that was moved away.
    for (int k = 1; k <= 5; ++k)
        ghost->SetPoint(k, GetPoint(k));
    ghost->OriginAtCentre = OriginAtCentre;
    return ghost;
}

void TMathGraph::GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x,
                                  int32_t y, Qt::KeyboardModifiers shift) {
    // The base class goes first because the centre computed below depends on the corners it may
    // have moved in the ghost.
    TRectangle::GripDragFeedback(drawing, grip, ghost, x, y, shift);
    if (!ghost) return;
    // Dragging the origin clears the flag on the figure itself, already during the drag, so the
    // recentring below is skipped and the origin stays under the pointer. For other grips the flag
    // decides: ghost corners (0, 0) and (200, 100) put the origin at (100, 50).
    if (grip.Index == 9) {
        ghost->SetPoint(5, TPoint{x, y});
        OriginAtCentre = false;
    }
    if (OriginAtCentre)
        ghost->SetPoint(5, MidPoint(ghost->GetPoint(1), ghost->GetPoint(3)));
}

void TMathGraph::GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                             Qt::KeyboardModifiers shift) {
    TRectangle::GripDragEnd(drawing, grip, ghost, x, y, shift);
    // The origin is taken over from the ghost, where the feedback left it; without a ghost it
    // stays where it was.
    if (ghost)
        SetPoint(5, ghost->GetPoint(5));
}

void TMathGraph::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    // The first command number is remembered so that PopupCommand can tell the entries apart. If
    // next is 100, the entries get 100 to 102 and next leaves as 103, free for whoever adds items
    // after this.
    PopupBase = next;
    menu.push_back(TPopupItem{QStringLiteral("Set Origin To Center"), next, false, {}});
    menu.push_back(TPopupItem{QStringLiteral("Zoom In"), next + 1, false, {}});
    menu.push_back(TPopupItem{QStringLiteral("Zoom Out"), next + 2, false, {}});
    next += 3;
}

void TMathGraph::PopupCommand(int32_t command) {
    // With a base of 100, command 101 gives offset 1 and zooms in. Zooming changes UnitSize by
    // UnitStep, computed in 64 bits and held between LeastUnit on the way down and INT32_MAX on
    // the way up. A command outside the three returns before the figure is marked dirty.
    const int64_t offset = int64_t(command) - PopupBase;
    if (offset == 0)
        SetOriginToCentre();
    else if (offset == 1)
        UnitSize = int32_t(std::min<int64_t>(int64_t(UnitSize) + UnitStep, INT32_MAX));
    else if (offset == 2)
        UnitSize = int32_t(std::max<int64_t>(int64_t(UnitSize) - UnitStep, LeastUnit));
    else
        return;
    DropRegion();
    Dirty = true;
}

void TMathGraph::SaveToStream(TStream& stream) const {
    TRectangle::SaveToStream(stream);
    // The tags are this record's own: 90 holds the brush style here but the row style in a line.
    // The Write call fixes a field's width, so LoadField must read each tag with the matching
    // AsByte, AsInt or AsText.
    WriteTagByte(90, stream, uint8_t(BrushStyle));
    WriteTagByte(91, stream, uint8_t(AxisStyle));
    WriteTagByte(92, stream, uint8_t(BorderStyle));
    WriteTagByte(93, stream, ScaleStyle);
    WriteTagInt(20, stream, int32_t(BrushColor));
    WriteTagInt(21, stream, int32_t(AxisColor));
    WriteTagInt(22, stream, int32_t(BorderColor));
    WriteTagInt(23, stream, AxisWidth);
    WriteTagInt(24, stream, BorderWidth);
    WriteTagInt(25, stream, UnitSize);
    WriteTagInt(26, stream, int32_t(ScaleColor));
    WriteTagInt(27, stream, NumberStep);
    WriteTagText(180, stream, Source);
}

void TMathGraph::LoadField(const TFigureField& field) {
    // The brush helper has the first look, and a field it accepts goes no further; tags 90 and 20
    // therefore have no case below. Unknown tags are ignored, and a tag missing from the record
    // leaves its member unchanged.
    if (LoadBrushField(field)) return;
    switch (field.Tag) {
    case 91: AxisStyle = StyleFromByte(field.AsByte()); break;
    case 92: BorderStyle = StyleFromByte(field.AsByte()); break;
    case 93: ScaleStyle = field.AsByte(); break;
    case 21: AxisColor = TColor(field.AsInt()); break;
    case 22: BorderColor = TColor(field.AsInt()); break;
    case 23: AxisWidth = field.AsInt(); break;
    case 24: BorderWidth = field.AsInt(); break;
    case 25: UnitSize = field.AsInt(); break;
    case 26: ScaleColor = TColor(field.AsInt()); break;
    case 27: NumberStep = field.AsInt(); break;
    case 180: Source = field.AsText(); break;
    default: break;
    }
}
