// The geometry and text entities of the DXF picture: what they read, the curves they become,
// their boxes and the decoding of their texts.

#include "Cp1252.h"
#include "DxfConverter.h"

#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;

} // namespace

// ---- pen lines, lines, solids ----------------------------------------------------------------------

void TdiDXFPenLine::ReadProperty(TdiDXFConverter& c) {
    // ReadPoint returns true when it took the pair, so the chain stops at the first taker. Each
    // class tries its own codes first and leaves the rest to its base.
    if (!c.ReadPoint(10, Point1) && !c.ReadPoint(210, Extrusion)) TdiDXFPenEntity::ReadProperty(c);
}

TDxfBox TdiDXFPenLine::GetBox() const {
    TDxfBox b;
    b.Add(Point1);
    return b;
}

void TdiDXFPenLine::Loaded(TdiDXFConverter&) {
    // Done after reading, not in ReadProperty, because the extrusion (210) may come after the
    // point it applies to.
    Point1 = ToWorld(Point1);
}

void TdiDXFLine::ReadProperty(TdiDXFConverter& c) {
    if (!c.ReadPoint(11, Point2)) TdiDXFPenLine::ReadProperty(c);
}

TDxfBox TdiDXFLine::GetBox() const {
    // A negative colour means the layer is switched off; the box returned then fails Valid().
    if (Pen.Color < 0) return TDxfBox::Hidden();
    TDxfBox b;
    b.Add(Point1);
    b.Add(Point2);
    b.Widen(Width);
    return b;
}

void TdiDXFSolid::ReadProperty(TdiDXFConverter& c) {
    if (!c.ReadPoint(12, Point3) && !c.ReadPoint(13, Point4)) TdiDXFLine::ReadProperty(c);
}

TDxfBox TdiDXFSolid::GetBox() const {
    if (Pen.Color < 0) return TDxfBox::Hidden();
    TDxfBox b;
    for (const TDxfVec& p : {Point1, Point2, Point3, Point4})
        b.Add(p);
    b.Widen(Width);
    return b;
}

// TdiDXFLine::Loaded leaves its points as read, so the solid turns all four corners into world
// coordinates itself.
void TdiDXFSolid::Loaded(TdiDXFConverter&) {
    Point1 = ToWorld(Point1);
    Point2 = ToWorld(Point2);
    Point3 = ToWorld(Point3);
    Point4 = ToWorld(Point4);
}

// ---- polylines --------------------------------------------------------------------------------------

bool TdiDXFPolyline::AddEntity(std::unique_ptr<TdiDXFEntity>& child) {
    // Vertices are collected in the order they arrive, still in object coordinates. A SEQEND or
    // any other type gives a null cast and is ignored.
    auto* v = dynamic_cast<TdiDXFVertex*>(child.get());
    if (!v || v->FaceRecord()) return false;
    FVertices.push_back({DxfPointOf(v->Point), v->Bulge});
    return false; // its point is kept, the object is not needed
}

void TdiDXFPolyline::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 40:
    case 41:
        PenLine.Width = c.Double();
        break;
    case 70:
        Closed = c.Integer() & 1;
        break;
    case 71:
        // A 71 counts only while MCount is 0, whereas 73 replaces it: 71 = 4 and 73 = 13 give 13
        // in either order. 72 and 74 do the same for NCount.
        if (MCount == 0) MCount = c.Integer();
        break;
    case 73:
        MCount = c.Integer();
        break;
    case 72:
        if (NCount == 0) NCount = c.Integer();
        break;
    case 74:
        NCount = c.Integer();
        break;
    default:
        // Layer, colour, first point and extrusion end up in PenLine, not in the polyline itself.
        PenLine.ReadProperty(c);
    }
}

void TdiDXFPolyline::Loaded(TdiDXFConverter&) {
    Finish();
}

void TdiDXFPolyline::Finish() {
    Points.clear();
    // Bulge arcs are worked out in the entity's own plane, before the points are turned to world
    // coordinates.
    const std::vector<TDxfPoint> points = DxfBulgePoints(FVertices, Closed);
    Points.reserve(points.size());
    for (const TDxfPoint& p : points)
        Points.push_back(DxfVecOf(p));
    // The layer pair was read by PenLine, so the polyline's own pointer has to be copied from
    // there.
    Layer = PenLine.Layer;
    for (TDxfVec& p : Points)
        p = PenLine.ToWorld(p);
    // The box is taken from the expanded points, not the vertices: a half circle between (0,0) and
    // (2,0) reaches 1 unit past both of them.
    Box = TDxfBox();
    for (const TDxfVec& p : Points)
        Box.Add(p);
    Box.Widen(PenLine.Width);
    // The vertices are released here, so a second call would have nothing to build Points from.
    FVertices.clear();
    FVertices.shrink_to_fit();
}

void TdiDXFLWPolyline::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 43:
        PenLine.Width = c.Double();
        break;
    case 10:
        // Code 10 opens a vertex and 20, 30 and 42 fill in the latest one; before the first 10
        // they are ignored. So 10=1, 20=2, 42=1, 10=5 gives (1,2) with bulge 1 and (5,0) with
        // bulge 0, a straight segment.
        FVertices.push_back({{c.Float(), 0, 0}, 0});
        break;
    case 20:
        if (!FVertices.empty()) FVertices.back().Point.Y = c.Float();
        break;
    case 30:
        if (!FVertices.empty()) FVertices.back().Point.Z = c.Float();
        break;
    case 42:
        if (!FVertices.empty()) FVertices.back().Bulge = c.Float();
        break;
    default:
        TdiDXFPolyline::ReadProperty(c);
    }
}

void TdiDXFSpline::ReadProperty(TdiDXFConverter& c) {
    // Control points (10) and fit points (11); the curve runs through the fit points when the
    // spline has them.
    switch (c.Code()) {
    case 10:
        FControl.push_back({c.Float(), 0, 0});
        break;
    case 20:
        if (!FControl.empty()) FControl.back().Y = c.Float();
        break;
    case 30:
        if (!FControl.empty()) FControl.back().Z = c.Float();
        break;
    case 11:
        FFit.push_back({c.Float(), 0, 0});
        break;
    case 21:
        if (!FFit.empty()) FFit.back().Y = c.Float();
        break;
    case 31:
        if (!FFit.empty()) FFit.back().Z = c.Float();
        break;
    // In a spline these are knots, weights, tolerances, the degree and counts. They are dropped
    // here because the polyline reader would take them for a width or mesh sizes.
    case 40:
    case 41:
    case 42:
    case 43:
    case 71:
    case 72:
    case 73:
    case 74:
        break;
    default:
        TdiDXFPolyline::ReadProperty(c);
    }
}

void TdiDXFSpline::Loaded(TdiDXFConverter& c) {
    // Spline points are already in world coordinates; the default extrusion makes ToWorld return
    // them unchanged.
    PenLine.Extrusion = {0, 0, 1};
    FVertices.clear();
    for (const TDxfPoint& p : DxfSplinePoints(std::move(FFit), std::move(FControl)))
        FVertices.push_back({p, 0});
    // The lists were handed over with std::move and may hold anything now, so they are emptied
    // explicitly.
    FFit.clear();
    FControl.clear();
    TdiDXFPolyline::Loaded(c);
}

// ---- circles, arcs, ellipses ------------------------------------------------------------------------

void TdiDXFCircle::ReadProperty(TdiDXFConverter& c) {
    // Must be caught here, as the polyline reader takes code 40 as the line width.
    if (c.Code() == 40)
        Radius = c.Double();
    else
        TdiDXFPolyline::ReadProperty(c);
}

void TdiDXFCircle::Loaded(TdiDXFConverter& c) {
    FVertices.clear();
    // GetArcParams is virtual, so arcs and ellipses share this method. The centre is still in
    // object coordinates; Finish turns the whole curve later. Going through TDxfVec rounds each
    // point to single precision.
    for (const TDxfPoint& p : DxfCurvePoints(GetArcParams(), DxfPointOf(PenLine.Point1)))
        FVertices.push_back({DxfPointOf(DxfVecOf(p)), 0});
    TdiDXFPolyline::Loaded(c);
}

void TdiDXFArc::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 50:
        StartAngle = c.Double();
        break;
    case 51:
        EndAngle = c.Double();
        break;
    default:
        TdiDXFCircle::ReadProperty(c);
    }
}

TDxfArcParams TdiDXFArc::GetArcParams() const {
    return DxfArcParams(Radius, StartAngle, EndAngle);
}

void TdiDXFEllipse::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 11:
    case 21:
    case 31:
        c.ReadPoint(11, MajorAxis);
        break;
    // For an ellipse 40 is the ratio of the minor to the major axis; the radius comes from the
    // axis in Loaded.
    case 40:
        Ratio = c.Double();
        break;
    case 41:
        // Ellipse parameters come in radians and are kept in degrees like an arc's angles: 1.5708
        // becomes 90.
        StartAngle = c.Double() / pi * 180;
        break;
    case 42:
        EndAngle = c.Double() / pi * 180;
        break;
    // Swallowed so that the arc reader cannot overwrite the angles set from 41 and 42.
    case 50:
    case 51:
        break;
    default:
        TdiDXFArc::ReadProperty(c);
    }
}

void TdiDXFEllipse::Loaded(TdiDXFConverter& c) {
    Radius = std::hypot(double(MajorAxis.X), double(MajorAxis.Y), double(MajorAxis.Z));
    TdiDXFCircle::Loaded(c);
}

TDxfArcParams TdiDXFEllipse::GetArcParams() const {
    return DxfEllipseParams(DxfPointOf(MajorAxis), Ratio, StartAngle, EndAngle);
}

// ---- fonts ----------------------------------------------------------------------------------------------

void TmvFont::SetStyle(uint8_t style) {
    // If both are asked for, the one already set is dropped; if neither was set, both are. FStyle
    // therefore never holds the two together.
    if ((style & fmUpward) && (style & fmDownward)) {
        const bool up = FStyle & fmUpward;
        const bool down = FStyle & fmDownward;
        if (up && !down)
            style &= uint8_t(~fmUpward);
        else if (down && !up)
            style &= uint8_t(~fmDownward);
        else
            style &= uint8_t(~(fmUpward | fmDownward));
    }
    FStyle = style;
}

void TmvExtFont::SetEscapement(int16_t value) {
    // The comparison has to come before Escapement changes. From 0 and 0, a value of 900 sets
    // both; an orientation of 100 would stay.
    if (Orientation == Escapement) Orientation = value;
    Escapement = value;
}

TCanvasFont TmvExtFont::CanvasFont(TColor colour, int condensedWidth) const {
    TCanvasFont f;
    f.Name = Name;
    f.Height = std::max(1, std::abs(Height));
    // A non-zero weight overrides the style: 400 is not bold even with fmBold set, 600 is.
    f.Bold = Weight ? Weight >= 600 : bool(Style() & fmBold);
    f.Italic = Style() & fmItalic;
    f.Underline = Style() & fmUnderline;
    f.StrikeOut = Style() & fmStrikeOut;
    f.Escapement = Escapement ? Escapement : StyleEscapement();
    f.Width = Width ? std::abs(Width) : (Style() & fmCondensed ? condensedWidth : 0);
    f.Color = colour;
    return f;
}

// ---- texts ----------------------------------------------------------------------------------------------

void TdiDXFText::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 1:
        FRaw = c.Text();
        break;
    case 3:
        // Long texts come as several code 3 pieces, appended in order; Loaded puts them before the
        // code 1 text.
        Prefix += c.Text();
        break;
    case 11:
    case 21:
    case 31:
        c.ReadPoint(11, AlignPoint);
        break;
    case 40:
        Height = c.Double();
        break;
    case 41:
        WidthFactor = c.Double();
        break;
    case 50:
        Rotation = c.Double();
        break;
    case 51:
        Font.SetFlag(fmItalic, c.Double() != 0);
        break;
    case 72:
        HJust = uint8_t(c.Integer());
        break;
    case 73:
        VJust = uint8_t(c.Integer());
        break;
    case 8:
        TdiDXFCustomVertex::ReadProperty(c);
        if (Layer) Font.Color = Layer->Pen.Color;
        break;
    case 62:
        // The layer's colour, taken at code 8, stays when negative, so an explicit colour does not
        // bring back a text on a switched-off layer.
        if (Font.Color >= 0) Font.Color = DxfColourIndexToColour(c.Integer());
        break;
    default:
        TdiDXFCustomVertex::ReadProperty(c);
    }
}

void TdiDXFText::Decode(const QString& raw) {
    TDxfTextFormat format;
    Text = DecodeDxfFormattedText(raw, &format);
    if (!format.FontName.isEmpty()) {
        Font.Name = format.FontName;
        FontChosen = true;
    }
    // Flags are only ever switched on here, so an italic set by the oblique angle (51) survives.
    if (format.Bold) Font.SetFlag(fmBold, true);
    if (format.Italic) Font.SetFlag(fmItalic, true);
    if (format.Underline) Font.SetFlag(fmUnderline, true);
}

void TdiDXFText::GetAlignment(double h, double w, TDxfVec& base, double& dx, double& dy) const {
    base = (HJust != 0 || VJust != 0) ? AlignPoint : Point;
    dx = (HJust == 1 || HJust == 4) ? -w / 2 : (HJust == 2 || HJust == 5) ? -w : 0;
    // The offset runs upwards from the base point to the top of the block. On the baseline with h
    // = 16 the top is 12 above and the bottom 4 below; 1 puts the bottom on the point, 2 the
    // middle, 3 the top.
    dy = VJust == 0 ? 0.75 * h : VJust == 1 ? h : VJust == 2 ? h / 2 : 0;
}

void TdiDXFText::MakeBox(double h, double w) {
    TDxfVec base;
    double dx = 0;
    double dy = 0;
    GetAlignment(h, w, base, dx, dy);
    const double a = Rotation / 180 * pi;
    const double c = std::cos(a);
    const double s = std::sin(a);
    Box = TDxfBox();
    // Corners are measured from the top-left one, shifted by the alignment, then turned about the
    // base point. At 90 degrees with no offset, (w, 0) lands w above it.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, -h}, {0.0, -h}}) {
        const double px = x + dx;
        const double py = y + dy;
        Box.Add({float(base.X + px * c - py * s), float(base.Y + px * s + py * c), 0});
    }
}

void TdiDXFText::Loaded(TdiDXFConverter&) {
    Decode(Prefix + FRaw);
    if (Font.Color < 0) {
        Box = TDxfBox::Hidden();
        return;
    }
    // Without an alignment point the justification is dropped; otherwise GetAlignment would use
    // the marker value as a position.
    if (AlignPoint.X == AlignNotSet && AlignPoint.Y == AlignNotSet) HJust = VJust = 0;
    // The size is an estimate that takes each character as wide as the text is high: 5 characters
    // of height 10 at factor 1 give 50 by 16.
    MakeBox(1.6 * Height, Text.size() * Height * WidthFactor);
}

void TdiDXFMText::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    // Code 41 is the frame width of an MTEXT, so it must not reach WidthFactor.
    case 41:
        ReferenceWidth = c.Double();
        break;
    case 44:
        MinimumHeight = c.Double();
        break;
    case 71:
        Attachment = c.Integer();
        break;
    case 72:
    case 73:
        break;
    default:
        TdiDXFText::ReadProperty(c);
    }
}

void TdiDXFMText::GetAlignment(double h, double w, TDxfVec& base, double& dx, double& dy) const {
    base = Point;
    // Attachment counts 1 to 9 by rows from the top left. For 5 with w = 100 and h = 32 the
    // offsets are -50 and 16; a value outside the range acts as 1.
    dx = (Attachment == 2 || Attachment == 5 || Attachment == 8)   ? -w / 2
         : (Attachment == 3 || Attachment == 6 || Attachment == 9) ? -w
                                                                   : 0;
    dy = (Attachment >= 4 && Attachment <= 6) ? h / 2 : (Attachment >= 7 && Attachment <= 9) ? h : 0;
}

void TdiDXFMText::Loaded(TdiDXFConverter&) {
    Decode(Prefix + FRaw);
    if (Font.Color < 0) {
        Box = TDxfBox::Hidden();
        return;
    }
    // In an MTEXT code 11 is a direction, not a position: (0, 1) gives 90 degrees and replaces any
    // angle from code 50.
    if (!(AlignPoint.X == AlignNotSet && AlignPoint.Y == AlignNotSet))
        Rotation = std::atan2(double(AlignPoint.Y), double(AlignPoint.X)) / pi * 180;
    const QStringList lines = DxfMTextLines(Text);
    Text = lines.join(QLatin1String("\r\n"));
    // The widest line decides the width.
    qsizetype longest = 0;
    for (const QString& line : lines)
        longest = std::max(longest, line.size());
    // The frame sizes act as minimums: lines of 4 and 7 characters at height 10 and factor 1 in a
    // frame 50 wide give 70 by 32.
    const double w = std::max(ReferenceWidth, longest * Height * WidthFactor);
    const double h = std::max(MinimumHeight, 1.6 * Height * double(lines.size()));
    MakeBox(h, w);
}

// With code 3 dropped Prefix stays empty, so the inherited Loaded decodes and measures the tag
// alone.
void TdiDXFAttdef::ReadProperty(TdiDXFConverter& c) {
    // The tag is shown; the default value (1) and the prompt (3) are not.
    if (c.Code() == 2)
        FRaw = c.Text();
    else if (c.Code() != 1 && c.Code() != 3)
        TdiDXFText::ReadProperty(c);
}
