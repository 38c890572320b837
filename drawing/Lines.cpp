/*
 * Implements a two-point line whose ends can be bound to other figures, and a one-point vertex
 * mark. Both are drawn first as an unfinished tool figure, and CompleteTool then builds the
 * finished one from the tool's points. The line changes its bindings through RebindEnd only, and
 * MoveJoinedEnd shifts the ends bound to a moved figure. Dragging a grip of a line alters a ghost
 * until GripDragEnd writes the point into the line itself. Current points and reference points are
 * kept apart, which matters most in the Clone methods.
 */
#include "Lines.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr TColor clJoinMark = 0x0000FF;
} // namespace

// ---- TLine -------------------------------------------------------------------------------

TLine::TLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
             TColor penColor, int32_t rowStyle, TLayer* layer, bool finished, TDrawingHost* drawing)
    : TFigure(layer, finished, drawing) {
    TLine::InitDefaults();
    RowStyle = rowStyle;
    SetPoint(1, TPoint{x1, y1});
    SetPoint(2, TPoint{x2, y2});
    PenWidth = penWidth;
    PenColor = penColor;
    PenStyle = penStyle;
    MakeDefaultName();
}

TLine::TLine(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

TLine::~TLine() {
    // Releasing here takes the same RebindEnd path as any other unbinding, so the ends are not
    // simply dropped along with the object.
    ReleaseJoins();
}

// Besides setting the point count this unbinds both ends, so calling it on a line in use detaches
// that line.
void TLine::InitDefaults() {
    PointCount = 2;
    ReleaseJoins();
}

std::unique_ptr<TFigure> TLine::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    // Only the two points come from the tool. Pen and row style are the drawing's current
    // defaults, or a default-built TFigureDefaults when there is no drawing.
    const TFigureDefaults d = drawing ? drawing->Defaults() : TFigureDefaults{};
    const TPoint a = tool.GetPoint(1), b = tool.GetPoint(2);
    return std::make_unique<TLine>(a.X, a.Y, b.X, b.Y, d.PenWidth, d.PenStyle, d.PenColor, d.RowStyle, layer,
                                   true, drawing);
}

void TLine::JoinStartTo(TFigure* figure) {
    // The member itself is handed over, and RebindEnd updates it. Assigning FStartFigure directly
    // would bypass whatever else a binding involves.
    RebindEnd(FStartFigure, figure);
}

void TLine::JoinEndTo(TFigure* figure) {
    RebindEnd(FEndFigure, figure);
}

void TLine::ReleaseJoins() {
    JoinStartTo(nullptr);
    JoinEndTo(nullptr);
}

void TLine::ReleaseJoinsTo(TFigure* figure) {
    // The ends are tested separately because both can be bound to the same figure.
    if (FStartFigure == figure) JoinStartTo(nullptr);
    if (FEndFigure == figure) JoinEndTo(nullptr);
}

void TLine::MoveJoinedEnd(TFigure* figure, int32_t dx, int32_t dy) {
    // An unbound end holds nullptr, so without this test a null figure would match it and move it.
    if (!figure) return;
    // Only a bound end moves. A line from (0, 0) to (100, 0) whose end alone is bound, shifted by
    // (5, 3), afterwards runs to (105, 3) from the same start, so its length changes too.
    if (FStartFigure == figure) SetPoint(1, OffsetPoint(GetPoint(1), dx, dy));
    if (FEndFigure == figure) SetPoint(2, OffsetPoint(GetPoint(2), dx, dy));
    DropRegion();
}

double TLine::Length() const {
    return PointDistanceF(GetPoint(1), GetPoint(2));
}

void TLine::BuildInspector() {
    if (!BeginInspector(QStringLiteral("Line"))) return;
    AddProperty<TLineStyleProperty>(QStringLiteral("PenStyle"), PenStyle, false);
    AddProperty<TLineWidthProperty>(QStringLiteral("PenWidth"), PenWidth, true);
    AddProperty<TRowStyleProperty>(QStringLiteral("RowStyle"), RowStyle, false);
    AddProperty<TColorProperty>(QStringLiteral("PenColor"), static_cast<int32_t>(PenColor), false);
    // The key is spelled "Lenght" in RefreshInspector as well, which finds the property by that
    // text; changing one alone would stop the shown length from being updated. The value is
    // derived from the points, and ApplyInspectorChange never writes it back.
    AddProperty<TExtendedProperty>(QStringLiteral("Lenght"), static_cast<long double>(Length()), true);
}

void TLine::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    if (auto* v = PropertyValue(QStringLiteral("PenStyle"))) v->ByteValue = static_cast<uint8_t>(PenStyle);
    if (auto* v = PropertyValue(QStringLiteral("PenWidth"))) v->ByteValue = static_cast<uint8_t>(PenWidth);
    if (auto* v = PropertyValue(QStringLiteral("RowStyle"))) v->ByteValue = static_cast<uint8_t>(RowStyle);
    if (auto* v = PropertyValue(QStringLiteral("PenColor"))) v->IntValue = static_cast<int32_t>(PenColor);
    if (auto* v = PropertyValue(QStringLiteral("Lenght"))) v->ExtValue = static_cast<long double>(Length());
}

void TLine::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    // The row style is stored here, while the name and pen properties go to the shared
    // ApplyStyleProperty. The notification below is sent for any property name, handled or not.
    if (propertyName == QLatin1String("RowStyle"))
        RowStyle = value.ByteValue;
    else if (propertyName == QLatin1String("Name") || propertyName == QLatin1String("PenStyle") ||
             propertyName == QLatin1String("PenWidth") || propertyName == QLatin1String("PenColor"))
        ApplyStyleProperty(propertyName, value);
    NotifyPropertyApplied(propertyName, value);
}

std::unique_ptr<TFigure> TLine::Clone() const {
    // The new line is first built from the reference points. It starts unbound: the joined figures
    // are not carried over.
    const TPoint a = ReferencePoint(1), b = ReferencePoint(2);
    auto line = std::make_unique<TLine>(a.X, a.Y, b.X, b.Y, PenWidth, PenStyle, PenColor, RowStyle, Layer,
                                        Finished, Drawing);
    line->Angle = Angle;
    // A line made from points has no reference points of its own: the clone keeps this one's.
    for (int k = 1; k <= std::min(RefPointCount(), 2); ++k)
        line->SetRefPoint(k, GetRefPoint(k));
    // The constructor has put the reference points into the current ones, so these two calls must
    // follow it. For a line turned from (0, 0)-(10, 0) to (0, 0)-(0, 10), leaving them out would
    // show the clone unturned.
    line->SetPoint(1, GetPoint(1));
    line->SetPoint(2, GetPoint(2));
    line->RotationCentre = RotationCentre;
    return line;
}

std::unique_ptr<TFigure> TLine::Copy() const {
    // The bindings of the ends belong to the drawing's joins, not to the line.
    return BlankCopyOf(*this);
}

void TLine::Draw(TPCDrawEngine& engine, bool greyed) {
    SetDrawMode(engine);
    const TPoint a = GetPoint(1), b = GetPoint(2);
    engine.DrawLine(a.X, a.Y, b.X, b.Y, DrawColor(PenColor, greyed), PenWidth, PenStyle, RowStyle);
}

void TLine::DrawJoinMarks(TPCDrawEngine& engine) {
    SetDrawMode(engine);
    if (FStartFigure) engine.DrawGrip(GetPoint(1).X, GetPoint(1).Y, clJoinMark, 5, gsPlus);
    if (FEndFigure) engine.DrawGrip(GetPoint(2).X, GetPoint(2).Y, clJoinMark, 5, gsPlus);
}

bool TLine::ToolClick(int click, int32_t x, int32_t y) {
    // The second click fixes the end and returns true; other clicks change nothing.
    if (click != 2) return false;
    SetPoint(2, TPoint{x, y});
    return true;
}

void TLine::ToolMove(int click, int32_t x, int32_t y) {
    // The free end follows the pointer only between the first and the second click.
    if (click == 1) SetPoint(2, TPoint{x, y});
}

void TLine::GripDragFeedback(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                             Qt::KeyboardModifiers) {
    // Only the ghost is changed here, so the line keeps its place until the drag ends.
    if (ghost && (grip.Index == 1 || grip.Index == 2)) ghost->SetPoint(grip.Index, TPoint{x, y});
}

void TLine::GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure*, int32_t x, int32_t y,
                        Qt::KeyboardModifiers shift) {
    if (grip.Index == 1 || grip.Index == 2) {
        SetPoint(grip.Index, TPoint{x, y});
        // Both Ctrl and Shift must be held when the drag ends for the drawing to be asked to bind
        // this end. The point has already been set to the drop position by then.
        if (drawing && shift.testFlag(Qt::ControlModifier) && shift.testFlag(Qt::ShiftModifier))
            drawing->BoundLinePoint(this, grip.Index, TPoint{x, y});
    }
    DropRegion();
    Dirty = true;
}

void TLine::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    // Tag 90 has a meaning per record type: here it is the row style, in a layer record the view
    // state. LoadField must read it back under the same number.
    WriteTagByte(90, stream, static_cast<uint8_t>(RowStyle));
}

void TLine::LoadField(const TFigureField& field) {
    if (field.Tag == 90) RowStyle = StyleFromByte(field.AsByte());
}

// ---- TVertex -----------------------------------------------------------------------------

TVertex::TVertex(int32_t x, int32_t y, TLayer* layer, bool finished, TDrawingHost* drawing)
    : TFigure(layer, finished, drawing) {
    TVertex::InitDefaults();
    // Reference and current point start out equal; Clone relies on this and then replaces the
    // current one.
    SetRefPoint(1, TPoint{x, y});
    SetPoint(1, TPoint{x, y});
    MakeDefaultName();
}

TVertex::TVertex(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

void TVertex::InitDefaults() {
    PointCount = 1;
}

std::unique_ptr<TFigure> TVertex::RubberForPoint(int32_t x, int32_t y) {
    // The rubber vertex has no layer and no drawing and is unfinished. MakeGhost uses it too.
    return std::make_unique<TVertex>(x, y, nullptr, false, nullptr);
}

std::unique_ptr<TFigure> TVertex::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    const TPoint p = tool.GetPoint(1);
    return std::make_unique<TVertex>(p.X, p.Y, layer, true, drawing);
}

void TVertex::AddGripHandles(std::vector<TModPoint*>& list) {
    AddGrip(list, gkShape, gsPlus, 0xFF0000, 5, GetPoint(1).X, GetPoint(1).Y, 0);
}

void TVertex::BuildInspector() {
    BeginInspector(QStringLiteral("Vertex"));
}

void TVertex::RefreshInspector() {
    RefreshBaseInspector();
}

void TVertex::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    if (propertyName == QLatin1String("Name")) ApplyStyleProperty(propertyName, value);
    NotifyPropertyApplied(propertyName, value, false);
}

void TVertex::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    const TPoint p = GetPoint(1);
    // The margin of 10 matches the reach of the strokes in Draw, so a change to one needs the
    // other.
    maxX = AddCoord(p.X, 10);
    maxY = AddCoord(p.Y, 10);
    minX = AddCoord(p.X, -10);
    minY = AddCoord(p.Y, -10);
}

bool TVertex::HitTest(int32_t x, int32_t y) {
    const TPoint p = GetPoint(1);
    // The comparisons are strict: a vertex at x = 50 is hit from 41 to 59, while its extent runs
    // from 40 to 60.
    return int64_t(p.X) - 10 < x && x < int64_t(p.X) + 10 && int64_t(p.Y) - 10 < y && y < int64_t(p.Y) + 10;
}

std::unique_ptr<TFigure> TVertex::Clone() const {
    const TPoint r = GetRefPoint(1);
    auto vertex = std::make_unique<TVertex>(r.X, r.Y, Layer, Finished, Drawing);
    vertex->SetPoint(1, GetPoint(1));
    return vertex;
}

void TVertex::Draw(TPCDrawEngine& engine, bool greyed) {
    SetDrawMode(engine);
    const TColor colour = greyed ? clGreyed : 0x0000FF;
    const TPoint p = GetPoint(1);
    auto stroke = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        engine.DrawLine(AddCoord(p.X, x1), AddCoord(p.Y, y1), AddCoord(p.X, x2), AddCoord(p.Y, y2), colour, 1,
                        psSolid, rsNone);
    };
    // The offsets are relative to the vertex. At (100, 100) the first stroke runs from (90, 100)
    // to (110, 100); the four together make a star with eight arms.
    stroke(-10, 0, 10, 0);
    stroke(0, -10, 0, 10);
    stroke(-10, -10, 10, 10);
    stroke(10, -10, -10, 10);
}

std::unique_ptr<TFigure> TVertex::MakeGhost() const {
    return RubberForPoint(GetPoint(1).X, GetPoint(1).Y);
}
