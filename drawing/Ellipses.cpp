/*
 * Implements the ellipse, circle and arc figures: creation by mouse, drawing, hit testing, grips,
 * inspector values, copying and tagged storage. Point 1 is the centre of each. An ellipse is ruled
 * by its points, and DeriveAxes gets the radii and the angle from them at each Draw. An arc is
 * ruled by Radius, AngleS and AngleF, and UpdateEndPoints sets points 2 and 3 from them; after a
 * turn or a mirroring the angles are read back from the points instead. Draw hands Region to the
 * engine, and a finished grip drag drops it because the shape has changed.
 */
#include "Ellipses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Outline steps of a turned ellipse: at most 500, fewer for an ellipse that is small on the
// device (a step is then at most 4 pixels of outline long, and there are at least 16), so
// that a page of small ellipses does not cost thousands of trigonometric points each.
constexpr int32_t EllipseSteps = 500;

// Takes the circle of the longer radius as the perimeter, which is never too short for the
// ellipse. Radii of 100 and 40 pixels give 628.3 / 4, so 158 steps; a radius of 10 gives 15.7 and
// is raised to 16. The clamp comes before the cast, as a quarter of a huge perimeter would not fit
// an int32_t.
int32_t OutlineSteps(int32_t radiusX, int32_t radiusY) {
    const double perimeter =
        2 * std::numbers::pi * std::max(std::abs(double(radiusX)), std::abs(double(radiusY)));
    return static_cast<int32_t>(std::clamp(std::ceil(perimeter / 4), 16.0, double(EllipseSteps)));
}

// The ring test of a circle: 0.9 < (dx² + dy²) / r² < 1.1.
bool OnCircleOutline(TPoint centre, int32_t radius, int32_t x, int32_t y) {
    if (radius == 0) return false;
    const double dx = double(x) - centre.X, dy = double(y) - centre.Y, r2 = double(radius) * radius;
    // The tolerance grows with the circle: at radius 100 a point hits from about 94.9 to 104.9
    // units from the centre.
    const double v = dx * dx / r2 + dy * dy / r2;
    return v > 0.9 && v < 1.1;
}

// The order has to match the numbers of asOpen, asPie and asChord, because the inspector shows
// ArcStyle through this list and its ByteValue comes back as the style.
const QStringList& ArcStyleNames() {
    static const QStringList names{QStringLiteral("OpenArc"), QStringLiteral("PieArc"),
                                   QStringLiteral("ChordArc")};
    return names;
}

} // namespace

// ---- TEllipse ----------------------------------------------------------------------------

TEllipse::TEllipse(int32_t cx, int32_t cy, int32_t radiusX, int32_t radiusY, int32_t angle, int32_t penWidth,
                   int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer,
                   bool finished, TDrawingHost* drawing)
    : TFigure(layer, finished, drawing) {
    TEllipse::InitDefaults();
    RadiusX = radiusX;
    RadiusY = radiusY;
    const TPoint c{cx, cy};
    // The axis ends are laid out unturned and then turned about the centre: radii 30 and 20 at (0,
    // 0) with angle 0 give points (30, 0) and (0, 20). The points have to agree with the radii and
    // the angle, since Draw derives both again from them.
    const TPoint axis1 = RotatePoint(angle, c, TPoint{AddCoord(cx, radiusX), cy});
    const TPoint axis2 = RotatePoint(angle, c, TPoint{cx, AddCoord(cy, radiusY)});
    const TPoint points[3] = {c, axis1, axis2};
    for (int k = 1; k <= 3; ++k) {
        SetRefPoint(k, points[k - 1]);
        SetPoint(k, points[k - 1]);
    }
    PenWidth = penWidth;
    PenStyle = penStyle;
    PenColor = penColor;
    BrushStyle = brushStyle;
    BrushColor = brushColor;
    Angle = angle;
    MakeDefaultName();
}

TEllipse::TEllipse(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

// Point 3 gives only a length, its distance from the centre; it need not lie at a right angle to
// the first axis. Reference and current points start out equal.
std::unique_ptr<TEllipse> TEllipse::CreateByPoints(TPoint p1, TPoint p2, TPoint p3, int32_t penWidth,
                                                   int32_t penStyle, TColor penColor, int32_t brushStyle,
                                                   TColor brushColor, TLayer* layer, bool finished,
                                                   TDrawingHost* drawing) {
    auto ellipse = std::make_unique<TEllipse>(layer, drawing, finished);
    // Has to come before the points are set, as the three-argument constructor does not call it.
    ellipse->InitDefaults();
    const TPoint points[3] = {p1, p2, p3};
    for (int k = 1; k <= 3; ++k) {
        ellipse->SetRefPoint(k, points[k - 1]);
        ellipse->SetPoint(k, points[k - 1]);
    }
    ellipse->PenWidth = penWidth;
    ellipse->PenStyle = penStyle;
    ellipse->PenColor = penColor;
    ellipse->BrushStyle = brushStyle;
    ellipse->BrushColor = brushColor;
    // A new ellipse knows its axes before it is first drawn, so it can be hit at once.
    ellipse->DeriveAxes();
    return ellipse;
}

void TEllipse::InitDefaults() {
    PointCount = 3;
}

// The three points coincide, so the rubber figure starts with both radii zero and grows as
// ToolMove shifts points 2 and 3.
std::unique_ptr<TFigure> TEllipse::RubberForPoint(int32_t x, int32_t y) {
    const TPoint p{x, y};
    return CreateByPoints(p, p, p, 1, psSolid, clToolColor, bsSolid, 0, nullptr, false, nullptr);
}

// Only the three points are taken from the tool. The style comes from the drawing's defaults, or
// from a default TFigureDefaults when there is no drawing.
std::unique_ptr<TFigure> TEllipse::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    const TFigureDefaults d = drawing ? drawing->Defaults() : TFigureDefaults{};
    return CreateByPoints(tool.GetPoint(1), tool.GetPoint(2), tool.GetPoint(3), d.PenWidth, d.PenStyle,
                          d.PenColor, d.BrushStyle, d.BrushColor, layer, true, drawing);
}

// Centre (0, 0) with point 2 at (30, 40) and point 3 at (0, 20) gives radii 50 and 20. Angle is
// that of the axis through point 2, in tenths of a degree. It has to run again after a point
// changes, or HitTest works with the old shape.
void TEllipse::DeriveAxes() {
    const TPoint p1 = GetPoint(1), p2 = GetPoint(2), p3 = GetPoint(3);
    Angle = AxisAngleTenths(p1, p2);
    RadiusX = RoundToInt(PointDistanceF(p1, p2));
    RadiusY = RoundToInt(PointDistanceF(p1, p3));
}

// The last argument is the grip's index. For the two square grips it is the number of the point
// they move, which the drag methods rely on; the centre's 0 matches neither.
void TEllipse::AddGripHandles(std::vector<TModPoint*>& list) {
    AddGrip(list, gkShape, gsPlus, clRed, 5, GetPoint(1).X, GetPoint(1).Y, 0);
    AddGrip(list, 10, gsSquare, clBlue, 5, GetPoint(2).X, GetPoint(2).Y, 2);
    AddGrip(list, 10, gsSquare, clBlue, 5, GetPoint(3).X, GetPoint(3).Y, 3);
}

void TEllipse::BuildInspector() {
    if (!BeginInspector(QStringLiteral("Ellipse"))) return;
    AddShapeStyleProperties();
}

void TEllipse::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    RefreshShapeStyleValues();
}

void TEllipse::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    ApplyStyleProperty(propertyName, value);
    NotifyPropertyApplied(propertyName, value);
}

void TEllipse::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    // After a drawing the box is the one kept in DrawnBounds; Normalized puts its sides in order
    // before they are handed out as maximum and minimum.
    if (HasBeenDrawn) {
        const TRect b = DrawnBounds.Normalized();
        maxX = b.Right;
        maxY = b.Bottom;
        minX = b.Left;
        minY = b.Top;
        return;
    }
    // Not drawn yet: the box of the ellipse whose first semi-axis runs to point 2 and whose
    // second, perpendicular to it, is as long as the distance to point 3.
    const TPoint c = GetPoint(1), p2 = GetPoint(2), p3 = GetPoint(3);
    const double ux = double(p2.X) - c.X, uy = double(p2.Y) - c.Y;
    const double rx = std::hypot(ux, uy), ry = PointDistanceF(c, p3);
    double hx = 0, hy = 0;
    if (rx > 0) {
        // (vx, vy) is the first semi-axis turned by a right angle and scaled to ry. Half the width
        // of a turned ellipse is the hypotenuse of the x parts of both semi-axes, and half the
        // height that of the y parts. With (ux, uy) = (30, 40) and ry = 20, (vx, vy) is (-16, 12),
        // so hx is 34 and hy about 41.8.
        const double vx = -uy / rx * ry, vy = ux / rx * ry;
        hx = std::hypot(ux, vx);
        hy = std::hypot(uy, vy);
    } else {
        // Point 2 lies on the centre, so there is no direction to turn and dividing by rx would
        // fail; the offset of point 3 serves as the half box.
        hx = std::fabs(double(p3.X) - c.X);
        hy = std::fabs(double(p3.Y) - c.Y);
    }
    maxX = RoundToInt(c.X + hx);
    minX = RoundToInt(c.X - hx);
    maxY = RoundToInt(c.Y + hy);
    minY = RoundToInt(c.Y - hy);
}

bool TEllipse::HitTest(int32_t x, int32_t y) {
    const TPoint c = GetPoint(1);
    // A flat ellipse cannot be hit, and the ring test below would divide by zero. The product is
    // taken in 64 bits because two int32_t radii can overflow.
    if (int64_t(RadiusX) * RadiusY == 0) return false;
    // The outline test reaches at most sqrt(1.1) times the longer semi-axis from the centre;
    // a point farther away needs no turning.
    const double ox = double(x) - c.X, oy = double(y) - c.Y;
    const double longer = std::max(std::abs(double(RadiusX)), std::abs(double(RadiusY)));
    bool outline = false;
    // The terms beyond 1.1 * longer * longer leave about one unit of room, since the turned point
    // is held in whole coordinates.
    if (ox * ox + oy * oy < 1.1 * longer * longer + 2 * longer + 1) {
        // Turning the point back by the axis angle puts it in the ellipse's own frame, where the
        // axes are level and upright. The smallest int32_t has no positive counterpart, so
        // INT32_MAX stands in for its negation.
        const TPoint p = RotatePoint(Angle == INT32_MIN ? INT32_MAX : -Angle, c, TPoint{x, y});
        const double dx = double(p.X) - c.X, dy = double(p.Y) - c.Y;
        // With radii 50 and 20, an offset of (30, 16) gives 0.36 + 0.64 = 1 and hits the outline;
        // (30, 10) gives 0.61 and can hit only through the fill.
        const double v = dx * dx / (double(RadiusX) * RadiusX) + dy * dy / (double(RadiusY) * RadiusY);
        outline = v > 0.9 && v < 1.1;
    }
    // Without a fill or a drawing the outline alone counts. Otherwise a point inside the region
    // hits too, even when the distance check above skipped the ring test.
    if (BrushStyle == bsClear || !Drawing) return outline;
    return outline || PointInRegion(x, y);
}

std::unique_ptr<TFigure> TEllipse::Copy() const {
    auto copy = BlankCopyOf(*this);
    copy->RadiusX = RadiusX;
    copy->RadiusY = RadiusY;
    // The box and its flag go together: GetExtent trusts DrawnBounds as soon as HasBeenDrawn is
    // set.
    copy->DrawnBounds = DrawnBounds;
    copy->HasBeenDrawn = HasBeenDrawn;
    return copy;
}

std::unique_ptr<TFigure> TEllipse::Clone() const {
    // All current and reference points are copied, so that a turned ellipse clones whole.
    auto copy = CreateByPoints(GetPoint(1), GetPoint(2), GetPoint(3), PenWidth, PenStyle, PenColor,
                               BrushStyle, BrushColor, Layer, Finished, Drawing);
    for (int k = 1; k <= 3; ++k)
        copy->SetRefPoint(k, GetRefPoint(k));
    // CreateByPoints has made the reference points equal to the current ones and derived radii and
    // angle anew, so the true values have to be written over them afterwards.
    copy->RadiusX = RadiusX;
    copy->RadiusY = RadiusY;
    copy->Angle = Angle;
    copy->RotationAngle = RotationAngle;
    copy->RotationCentre = RotationCentre;
    copy->DrawnBounds = DrawnBounds;
    copy->HasBeenDrawn = HasBeenDrawn;
    return copy;
}

void TEllipse::Draw(TPCDrawEngine& engine, bool greyed) {
    // Comes first because the points may have been moved by a tool or a grip, which sets them
    // without touching the radii.
    DeriveAxes();
    SetDrawMode(engine);
    // The outline is turned so that its first axis runs through point 2 as it lies on the
    // device: for a drawing whose y axis grows upward this is minus the axis angle, and it
    // stays right when the y axis grows downward.
    const int32_t turn = AxisAngleTenths(engine.ToDevice(GetPoint(1)), engine.ToDevice(GetPoint(2)));
    // The steps are counted from device lengths, so the same ellipse gets more of them when it is
    // shown larger.
    const int32_t steps = OutlineSteps(engine.ToDeviceLength(RadiusX), engine.ToDeviceLength(RadiusY));
    engine.DrawEllipse(GetPoint(1), RadiusX, RadiusY, turn, steps, DrawnBounds, Region, BrushStyle,
                       DrawColor(BrushColor, greyed), PenStyle, PenWidth, DrawColor(PenColor, greyed));
    // Set only after the engine has been given DrawnBounds, as GetExtent reads that box from now
    // on.
    HasBeenDrawn = true;
}

bool TEllipse::ToolClick(int click, int32_t x, int32_t y) {
    if (click == 2) SetPoint(2, TPoint{x, y});
    if (click == 3) SetPoint(3, TPoint{x, y});
    return click == 3;
}

// After click k the move shapes point k + 1. During the first stretch point 3 still lies on the
// centre, so RadiusY is 0 and the rubber ellipse is flat.
void TEllipse::ToolMove(int click, int32_t x, int32_t y) {
    if (click == 1) SetPoint(2, TPoint{x, y});
    if (click == 2) SetPoint(3, TPoint{x, y});
}

std::unique_ptr<TFigure> TEllipse::MakeGhost() const {
    return CreateByPoints(GetPoint(1), GetPoint(2), GetPoint(3), 1, psSolid, clToolColor, bsSolid, 0, nullptr,
                          false, nullptr);
}

// Only the ghost follows the mouse; the figure keeps its points until GripDragEnd. A null ghost or
// another grip index is ignored.
void TEllipse::GripDragFeedback(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                                Qt::KeyboardModifiers) {
    if (ghost && (grip.Index == 2 || grip.Index == 3)) ghost->SetPoint(grip.Index, TPoint{x, y});
}

void TEllipse::GripDragEnd(TDrawingHost*, const TModPoint& grip, TFigure*, int32_t x, int32_t y,
                           Qt::KeyboardModifiers) {
    if (grip.Index == 2 || grip.Index == 3) SetPoint(grip.Index, TPoint{x, y});
    // The region belongs to the shape before the drag. The radii catch up at the next Draw,
    // through DeriveAxes.
    DropRegion();
    Dirty = true;
}

void TEllipse::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    SaveBrushFields(stream);
    // Both radii can be derived from the points, but until the first Draw after loading HitTest
    // works with the stored ones.
    WriteTagInt(21, stream, RadiusX);
    WriteTagInt(22, stream, RadiusY);
}

// The brush fields get the first look at each field; tags that match neither them nor a radius are
// passed over. Tags 21 and 22 have to stay the ones SaveToStream writes.
void TEllipse::LoadField(const TFigureField& field) {
    if (LoadBrushField(field)) return;
    if (field.Tag == 21)
        RadiusX = CheckedCoordinate(field.AsInt());
    else if (field.Tag == 22)
        RadiusY = CheckedCoordinate(field.AsInt());
}

// ---- TCircle -----------------------------------------------------------------------------

TCircle::TCircle(int32_t x, int32_t y, int32_t radius, int32_t penWidth, int32_t penStyle, TColor penColor,
                 int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished, TDrawingHost* drawing)
    : TFigure(layer, finished, drawing) {
    TCircle::InitDefaults();
    // Unlike the ellipse and the arc, a circle gets no reference point here; Clone allows for
    // that.
    SetPoint(1, TPoint{x, y});
    Radius = radius;
    PenWidth = penWidth;
    PenStyle = penStyle;
    PenColor = penColor;
    BrushStyle = brushStyle;
    BrushColor = brushColor;
    MakeDefaultName();
}

TCircle::TCircle(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

void TCircle::InitDefaults() {
    PointCount = 1;
}

// Radius is a member of TFigure, so the tool needs no cast to a circle.
std::unique_ptr<TFigure> TCircle::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    const TFigureDefaults d = drawing ? drawing->Defaults() : TFigureDefaults{};
    const TPoint c = tool.GetPoint(1);
    return std::make_unique<TCircle>(c.X, c.Y, tool.Radius, d.PenWidth, d.PenStyle, d.PenColor, d.BrushStyle,
                                     d.BrushColor, layer, true, drawing);
}

void TCircle::BuildInspector() {
    if (!BeginInspector(QStringLiteral("Circle"))) return;
    AddShapeStyleProperties();
    AddProperty<TIntegerProperty>(QStringLiteral("Radius"), Radius, true);
}

void TCircle::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    RefreshShapeStyleValues();
    if (auto* v = PropertyValue(QStringLiteral("Radius"))) v->IntValue = Radius;
}

void TCircle::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    ApplyStyleProperty(propertyName, value);
    NotifyPropertyApplied(propertyName, value);
}

std::unique_ptr<TFigure> TCircle::Copy() const {
    return BlankCopyOf(*this);
}

// The copy is built at the reference point and then moved to the current centre. It is given a
// reference point only if this circle has one, so that both stay alike in that respect.
std::unique_ptr<TFigure> TCircle::Clone() const {
    const TPoint r = ReferencePoint(1);
    auto copy = std::make_unique<TCircle>(r.X, r.Y, Radius, PenWidth, PenStyle, PenColor, BrushStyle,
                                          BrushColor, Layer, Finished, Drawing);
    copy->Angle = Angle;
    if (RefPointCount() >= 1) copy->SetRefPoint(1, r);
    copy->SetPoint(1, GetPoint(1));
    copy->RotationCentre = RotationCentre;
    return copy;
}

void TCircle::Draw(TPCDrawEngine& engine, bool greyed) {
    SetDrawMode(engine);
    engine.DrawCircle(GetPoint(1), Radius, Region, BrushStyle, DrawColor(BrushColor, greyed), PenStyle,
                      PenWidth, DrawColor(PenColor, greyed));
}

void TCircle::DrawJoinMarks(TPCDrawEngine& engine) {
    SetDrawMode(engine);
    engine.DrawGrip(GetPoint(1).X, GetPoint(1).Y, clRed, 5, gsPlus);
}

// The second click finishes the circle. It goes through ToolMove so that the final radius is
// worked out just as it was during the move.
bool TCircle::ToolClick(int click, int32_t x, int32_t y) {
    if (click != 2) return false;
    ToolMove(click, x, y);
    return true;
}

// The click number is ignored: the radius is the distance from the centre to the mouse, so centre
// (0, 0) and mouse (3, 4) give 5.
void TCircle::ToolMove(int, int32_t x, int32_t y) {
    Radius = RoundToInt(PointDistanceF(GetPoint(1), TPoint{x, y}));
}

// Whichever grip is dragged, the ghost's radius follows the mouse, measured from the ghost's own
// centre. The circle itself stays as it is.
void TCircle::GripDragFeedback(TDrawingHost*, const TModPoint&, TFigure* ghost, int32_t x, int32_t y,
                               Qt::KeyboardModifiers) {
    if (ghost) ghost->Radius = RoundToInt(PointDistanceF(ghost->GetPoint(1), TPoint{x, y}));
}

void TCircle::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    SaveBrushFields(stream);
    // Tag 21 holds Radius here and in the arc, but RadiusX in the ellipse, so its meaning depends
    // on the class that reads it.
    WriteTagInt(21, stream, Radius);
}

void TCircle::LoadField(const TFigureField& field) {
    if (LoadBrushField(field)) return;
    if (field.Tag == 21) Radius = CheckedCoordinate(field.AsInt());
}

// ---- TArc --------------------------------------------------------------------------------

TArc::TArc(int32_t x, int32_t y, int32_t radius, double angleS, double angleF, int32_t penWidth,
           int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor, int32_t arcStyle,
           TLayer* layer, bool finished, TDrawingHost* drawing)
    : TFigure(layer, finished, drawing) {
    TArc::InitDefaults();
    SetRefPoint(1, TPoint{x, y});
    SetPoint(1, TPoint{x, y});
    Radius = radius;
    AngleS = angleS;
    AngleF = angleF;
    ArcStyle = arcStyle;
    PenWidth = penWidth;
    PenStyle = penStyle;
    PenColor = penColor;
    BrushStyle = brushStyle;
    BrushColor = brushColor;
    // Needs the centre, the radius and both angles in place. The reference points of the two ends
    // can be taken only after it has run.
    UpdateEndPoints();
    for (int k = 2; k <= 3; ++k)
        SetRefPoint(k, GetPoint(k));
    MakeDefaultName();
}

TArc::TArc(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

void TArc::InitDefaults() {
    PointCount = 3;
}

// Radius 0 with equal angles stands for a whole circle of no size, which the first mouse move
// opens up.
std::unique_ptr<TFigure> TArc::RubberForPoint(int32_t x, int32_t y) {
    return std::make_unique<TArc>(x, y, 0, 0.0, 0.0, 1, psSolid, clToolColor, bsClear, clWhite, asOpen,
                                  nullptr, false, nullptr);
}

std::unique_ptr<TFigure> TArc::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    const TFigureDefaults d = drawing ? drawing->Defaults() : TFigureDefaults{};
    // The angles belong to TArc, hence the cast; a tool of another class gives 0 and 0, which is a
    // whole circle. The new arc is open whatever the style of the tool.
    const auto* arc = dynamic_cast<const TArc*>(&tool);
    const double s = arc ? arc->AngleS : 0, f = arc ? arc->AngleF : 0;
    const TPoint c = tool.GetPoint(1);
    return std::make_unique<TArc>(c.X, c.Y, tool.Radius, s, f, d.PenWidth, d.PenStyle, d.PenColor,
                                  d.BrushStyle, d.BrushColor, asOpen, layer, true, drawing);
}

// Has to follow a change of the radius or of an angle. Angles are in radians: centre (100, 100),
// radius 50 and angles 0 and pi / 2 give ends (150, 100) and (100, 150). A NaN or infinite angle
// counts as 0, as it has no end point. The reference points are left alone.
void TArc::UpdateEndPoints() {
    const TPoint c = GetPoint(1);
    auto at = [&](double a) {
        if (!std::isfinite(a)) a = 0;
        return TPoint{RoundToInt(c.X + Radius * std::cos(a)), RoundToInt(c.Y + Radius * std::sin(a))};
    };
    SetPoint(2, at(AngleS));
    SetPoint(3, at(AngleF));
}

// A number that is neither pie nor chord becomes the open style. The region is dropped because the
// style decides what area the arc encloses.
void TArc::SetArcStyle(int32_t style) {
    ArcStyle = style == asPie || style == asChord ? style : asOpen;
    DropRegion();
}

// The arc runs from AngleS to AngleF in a fixed sense, so swapping them leaves the other part of
// the circle: a quarter from 0 to pi / 2 becomes the remaining three quarters.
void TArc::InvertArc() {
    std::swap(AngleS, AngleF);
    UpdateEndPoints();
}

void TArc::AddGripHandles(std::vector<TModPoint*>& list) {
    const TPoint c = GetPoint(1);
    // The centre grip has index 2 just like the start grip, so the drag methods have to check the
    // kind, 8, before the index.
    AddGrip(list, gkShape, gsPlus, clBlue, 5, c.X, c.Y, 2);
    AddGrip(list, 8, gsSquare, clBlue, 5, GetPoint(2).X, GetPoint(2).Y, 2);
    AddGrip(list, 8, gsSquare, clBlue, 5, GetPoint(3).X, GetPoint(3).Y, 3);
    // The point at angle 0 turned by the mean of both angles: for 0 and pi / 2 the grip sits at pi
    // / 4. Its index 4 means a drag of the radius.
    const TPoint mid = RotatePointRad(c, TPoint{AddCoord(c.X, Radius), c.Y}, (AngleS + AngleF) / 2);
    AddGrip(list, 8, gsCircle, clRed, 2, mid.X, mid.Y, 4);
}

void TArc::BuildInspector() {
    if (!BeginInspector(QStringLiteral("Arc"))) return;
    AddShapeStyleProperties();
    AddProperty<TIntegerProperty>(QStringLiteral("Radius"), Radius, true);
    AddProperty<TEnumProperty>(QStringLiteral("ArcStyle"), ArcStyle, ArcStyleNames(), true);
    AddProperty<TExtendedProperty>(QStringLiteral("AngleS"), static_cast<long double>(AngleS), false);
    AddProperty<TExtendedProperty>(QStringLiteral("AngleF"), static_cast<long double>(AngleF), false);
}

void TArc::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    RefreshShapeStyleValues();
    if (auto* v = PropertyValue(QStringLiteral("Radius"))) v->IntValue = Radius;
    if (auto* v = PropertyValue(QStringLiteral("ArcStyle"))) v->ByteValue = static_cast<uint8_t>(ArcStyle);
    if (auto* v = PropertyValue(QStringLiteral("AngleS"))) v->ExtValue = static_cast<long double>(AngleS);
    if (auto* v = PropertyValue(QStringLiteral("AngleF"))) v->ExtValue = static_cast<long double>(AngleF);
}

void TArc::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    if (propertyName == QLatin1String("ArcStyle")) {
        ArcStyle = value.ByteValue;
    } else if (propertyName == QLatin1String("AngleS") || propertyName == QLatin1String("AngleF")) {
        // A value that is not finite is stored as 0. The end points are then moved to match, so
        // the grips and the angles agree before the next Draw.
        const double angle = std::isfinite(double(value.ExtValue)) ? double(value.ExtValue) : 0.0;
        (propertyName == QLatin1String("AngleS") ? AngleS : AngleF) = angle;
        UpdateEndPoints();
    } else {
        ApplyStyleProperty(propertyName, value);
    }
    NotifyPropertyApplied(propertyName, value);
}

void TArc::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    const TPoint c = GetPoint(1);
    if (AngleS == AngleF) {
        // Equal angles draw the whole circle.
        maxX = AddCoord(c.X, Radius);
        minX = AddCoord(c.X, -int64_t(Radius));
        maxY = AddCoord(c.Y, Radius);
        minY = AddCoord(c.Y, -int64_t(Radius));
        return;
    }
    const TRect b = ArcBounds(c, Radius, AngleS, AngleF, ArcStyle);
    maxX = b.Right;
    maxY = b.Bottom;
    minX = b.Left;
    minY = b.Top;
}

// The base class turns the points only. The angles have to be read back from them, or the next
// UpdateEndPoints would put the ends where they were before the turn.
void TArc::RotateBy(int32_t angle, TPoint centre) {
    TFigure::RotateBy(angle, centre);
    AngleS = LineAngle(GetPoint(1), GetPoint(2));
    AngleF = LineAngle(GetPoint(1), GetPoint(3));
}

void TArc::MirrorAbout(TPoint p1, TPoint p2) {
    TFigure::MirrorAbout(p1, p2);
    AngleS = LineAngle(GetPoint(1), GetPoint(2));
    AngleF = LineAngle(GetPoint(1), GetPoint(3));
    // Mirroring reverses the sense in which the arc runs, so start and end change places. A
    // quarter from 0 to pi / 2, mirrored about the upright line through its centre, reads back as
    // pi to pi / 2 and has to become pi / 2 to pi.
    InvertArc();
}

bool TArc::HitTest(int32_t x, int32_t y) {
    const TPoint c = GetPoint(1);
    // Nothing of the arc, its radii or its chord lies outside the circle's box: a point more
    // than the hit distance away from it cannot hit (and needs no sampling of curves).
    const int64_t reach = std::abs(int64_t(Radius)) + 6;
    if (std::abs(int64_t(x) - c.X) > reach || std::abs(int64_t(y) - c.Y) > reach) return false;
    const bool outline = AngleS == AngleF ? OnCircleOutline(c, Radius, x, y)
                                          : ArcHitTest(c, Radius, AngleS, AngleF, ArcStyle, TPoint{x, y});
    // An area to click in exists only for a pie, a chord or a whole circle, and only with a brush.
    // Any other style number is treated as open here.
    if ((ArcStyle != asPie && ArcStyle != asChord && AngleS != AngleF) || BrushStyle == bsClear)
        return outline;
    return outline || PointInRegion(x, y);
}

std::unique_ptr<TFigure> TArc::Copy() const {
    auto copy = BlankCopyOf(*this);
    copy->ArcStyle = ArcStyle;
    copy->AngleS = AngleS;
    copy->AngleF = AngleF;
    return copy;
}

std::unique_ptr<TFigure> TArc::Clone() const {
    const TPoint r = GetRefPoint(1);
    auto copy = std::make_unique<TArc>(r.X, r.Y, Radius, AngleS, AngleF, PenWidth, PenStyle, PenColor,
                                       BrushStyle, BrushColor, ArcStyle, Layer, Finished, Drawing);
    copy->Angle = Angle;
    // The constructor worked out the ends from the reference centre, so current and reference
    // points are both written over with this arc's own.
    for (int k = 1; k <= 3; ++k) {
        copy->SetPoint(k, GetPoint(k));
        copy->SetRefPoint(k, GetRefPoint(k));
    }
    copy->RotationAngle = RotationAngle;
    copy->RotationCentre = RotationCentre;
    return copy;
}

void TArc::Draw(TPCDrawEngine& engine, bool greyed) {
    const TPoint c = GetPoint(1);
    if (AngleS == 0 && AngleF == 0) {
        // An arc made from points carries no angles: they come from its end points.
        AngleS = LineAngle(c, GetPoint(2));
        AngleF = LineAngle(c, GetPoint(3));
    }
    SetDrawMode(engine);
    TPoint first, last;
    engine.DrawArc(c, Radius, AngleS, AngleF, ArcStyle, first, last, Region, BrushStyle, BrushColor, PenStyle,
                   PenWidth, DrawColor(PenColor, greyed));
    // For a whole circle the ends are computed from the angles; otherwise the ends that the engine
    // gives back become points 2 and 3. Draw therefore changes the figure, not just the screen.
    if (AngleS == AngleF) {
        UpdateEndPoints();
    } else {
        SetPoint(2, first);
        SetPoint(3, last);
    }
}

// Click 2 fixes the radius and makes both angles equal, which shows a whole circle; click 3
// changes only AngleF. With centre (0, 0), clicks at (50, 0) and (0, 80) give radius 50 and an end
// at (0, 50), not at the mouse.
bool TArc::ToolClick(int click, int32_t x, int32_t y) {
    const TPoint c = GetPoint(1), p{x, y};
    if (click == 2) {
        Radius = RoundToInt(PointDistanceF(c, p));
        AngleS = AngleF = LineAngle(c, p);
        UpdateEndPoints();
        return false;
    }
    if (click == 3) {
        AngleF = LineAngle(c, p);
        UpdateEndPoints();
        return true;
    }
    return false;
}

// Before the second click the move does just what that click would do, and its result is not
// needed. After it only the end angle follows the mouse.
void TArc::ToolMove(int click, int32_t x, int32_t y) {
    if (click == 1)
        ToolClick(2, x, y);
    else if (click == 2) {
        AngleF = LineAngle(GetPoint(1), TPoint{x, y});
        UpdateEndPoints();
    }
}

std::unique_ptr<TFigure> TArc::MakeGhost() const {
    const TPoint c = GetPoint(1);
    return std::make_unique<TArc>(c.X, c.Y, Radius, AngleS, AngleF, 1, psSolid, clToolColor, bsClear, clWhite,
                                  ArcStyle, nullptr, false, nullptr);
}

void TArc::GripDragFeedback(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                            Qt::KeyboardModifiers) {
    auto* arc = dynamic_cast<TArc*>(ghost);
    if (!arc || grip.Kind != 8) return;
    // Angles and distances are measured from the centre of the figure that owns the grip, or of
    // this arc when the grip names none.
    const TPoint c = (grip.Figure ? grip.Figure : this)->GetPoint(1), p{x, y};
    switch (grip.Index) {
    case 2:
        arc->AngleS = LineAngle(c, p);
        break;
    case 3:
        arc->AngleF = LineAngle(c, p);
        break;
    case 4:
        arc->Radius = RoundToInt(PointDistanceF(c, p));
        // Equal angles make the ghost a whole circle while the radius is dragged. GripDragEnd
        // leaves the arc's own angles as they are.
        arc->AngleF = arc->AngleS;
        break;
    default:
        return;
    }
    arc->UpdateEndPoints();
}

void TArc::GripDragEnd(TDrawingHost*, const TModPoint& grip, TFigure*, int32_t x, int32_t y,
                       Qt::KeyboardModifiers) {
    // Only the arc's own grips reshape it: the centre grip changes nothing here.
    if (grip.Kind == 8) {
        const TPoint c = GetPoint(1), p{x, y};
        switch (grip.Index) {
        case 2:
            AngleS = LineAngle(c, p);
            break;
        case 3:
            AngleF = LineAngle(c, p);
            break;
        case 4:
            Radius = RoundToInt(PointDistanceF(c, p));
            break;
        default:
            break;
        }
        UpdateEndPoints();
    }
    DropRegion();
    Dirty = true;
}

// Takes four command numbers from next and moves it past them for whoever fills the menu after
// this. With next at 100 the pie is 101, the inversion 103 and next ends at 104. The first three
// items have to stay in the order of the style numbers.
void TArc::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    PopupBase = next;
    menu.push_back(TPopupItem{QStringLiteral("Open Arc"), next, ArcStyle == asOpen, {}});
    menu.push_back(TPopupItem{QStringLiteral("Pie Arc"), next + 1, ArcStyle == asPie, {}});
    menu.push_back(TPopupItem{QStringLiteral("Chord Arc"), next + 2, ArcStyle == asChord, {}});
    menu.push_back(TPopupItem{QStringLiteral("Invert Arc"), next + 3, false, {}});
    next += 4;
}

// The distance from PopupBase is the style itself for 0 to 2, so with a base of 100 command 102
// selects the chord. It is taken in 64 bits so that it cannot overflow, and numbers outside the
// four items do nothing.
void TArc::PopupCommand(int32_t command) {
    const int64_t offset = int64_t(command) - PopupBase;
    if (offset >= 0 && offset <= 2)
        SetArcStyle(static_cast<int32_t>(offset));
    else if (offset == 3)
        InvertArc();
}

// The brush style and colour are written here under tags 90 and 20; LoadField has no case for them
// and leaves them to LoadBrushField.
void TArc::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    WriteTagByte(90, stream, static_cast<uint8_t>(BrushStyle));
    WriteTagByte(91, stream, static_cast<uint8_t>(ArcStyle));
    WriteTagInt(20, stream, static_cast<int32_t>(BrushColor));
    WriteTagInt(21, stream, Radius);
    WriteTagDouble(220, stream, AngleS);
    WriteTagDouble(221, stream, AngleF);
}

// Fields come one at a time, so the end points are not worked out here; Draw brings points 2 and 3
// into line with the radius and the angles.
void TArc::LoadField(const TFigureField& field) {
    if (LoadBrushField(field)) return;
    switch (field.Tag) {
    case 91:
        ArcStyle = field.AsByte();
        break;
    case 21:
        Radius = CheckedCoordinate(field.AsInt());
        break;
    case 220:
        AngleS = field.AsDouble();
        break;
    case 221:
        AngleF = field.AsDouble();
        break;
    default:
        break;
    }
}
