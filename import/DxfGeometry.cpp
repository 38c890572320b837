// The geometry and text entities of the DXF picture: what they read, the curves they become,
// their boxes and the decoding of their texts.

#include "Cp1252.h"
#include "DxfConverter.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

double Direction(double x, double y) {
    double a = std::atan2(y, x);
    if (a < 0) a += 2 * Pi;
    return a;
}

} // namespace

// ---- pen lines, lines, solids ----------------------------------------------------------------------

void TdiDXFPenLine::ReadProperty(TdiDXFConverter& c) {
    if (!c.ReadPoint(10, Point1) && !c.ReadPoint(210, Extrusion)) TdiDXFPenEntity::ReadProperty(c);
}

TDxfBox TdiDXFPenLine::GetBox() const {
    TDxfBox b;
    b.Add(Point1);
    return b;
}

void TdiDXFPenLine::Loaded(TdiDXFConverter&) {
    Point1 = ToWorld(Point1);
}

void TdiDXFLine::ReadProperty(TdiDXFConverter& c) {
    if (!c.ReadPoint(11, Point2)) TdiDXFPenLine::ReadProperty(c);
}

TDxfBox TdiDXFLine::GetBox() const {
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

void TdiDXFSolid::Loaded(TdiDXFConverter&) {
    Point1 = ToWorld(Point1);
    Point2 = ToWorld(Point2);
    Point3 = ToWorld(Point3);
    Point4 = ToWorld(Point4);
}

// ---- polylines --------------------------------------------------------------------------------------

bool TdiDXFPolyline::AddEntity(std::unique_ptr<TdiDXFEntity>& child) {
    auto* v = dynamic_cast<TdiDXFVertex*>(child.get());
    if (!v || v->FaceRecord()) return false;
    FVertices.push_back({v->Point, v->Bulge});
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
        PenLine.ReadProperty(c);
    }
}

void TdiDXFPolyline::Loaded(TdiDXFConverter&) {
    Finish();
}

void TdiDXFPolyline::Finish() {
    Points.clear();
    const size_t n = FVertices.size();
    Points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const auto& [p1, b] = FVertices[i];
        Points.push_back(p1);
        // A bulge arcs to the next vertex; the last one of a closed polyline to the first.
        if (b == 0 || !std::isfinite(b) || (i + 1 == n && !Closed) || n < 2) continue;
        const TDxfVec& p2 = FVertices[(i + 1) % n].first;
        const double mx = (double(p1.X) + p2.X) / 2;
        const double my = (double(p1.Y) + p2.Y) / 2;
        const double f = (1 - double(b) * b) / (2 * double(b));
        const double cx = mx + (p1.Y - my) * f;
        const double cy = my - (p1.X - mx) * f;
        const double r = std::hypot(cx - (mx - (p1.Y - my) * b), cy - (my + (p1.X - mx) * b));
        double a1 = Direction(p1.X - cx, p1.Y - cy);
        double a2 = Direction(p2.X - cx, p2.Y - cy);
        if (b > 0 && a1 > a2) a1 -= 2 * Pi;
        if (b < 0 && a1 < a2) a2 -= 2 * Pi;
        for (int k = 15; k >= 1; --k) {
            const double t = a2 + k * (a1 - a2) / 16;
            Points.push_back({float(cx + r * std::cos(t)), float(cy + r * std::sin(t)), 0});
        }
    }
    Layer = PenLine.Layer;
    for (TDxfVec& p : Points)
        p = PenLine.ToWorld(p);
    Box = TDxfBox();
    for (const TDxfVec& p : Points)
        Box.Add(p);
    Box.Widen(PenLine.Width);
    FVertices.clear();
    FVertices.shrink_to_fit();
}

void TdiDXFLWPolyline::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 43:
        PenLine.Width = c.Double();
        break;
    case 10:
        FVertices.push_back({{c.Float(), 0, 0}, 0});
        break;
    case 20:
        if (!FVertices.empty()) FVertices.back().first.Y = c.Float();
        break;
    case 30:
        if (!FVertices.empty()) FVertices.back().first.Z = c.Float();
        break;
    case 42:
        if (!FVertices.empty()) FVertices.back().second = c.Float();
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
        FControl.push_back({{c.Float(), 0, 0}, 0});
        break;
    case 20:
        if (!FControl.empty()) FControl.back().first.Y = c.Float();
        break;
    case 30:
        if (!FControl.empty()) FControl.back().first.Z = c.Float();
        break;
    case 11:
        FVertices.push_back({{c.Float(), 0, 0}, 0});
        break;
    case 21:
        if (!FVertices.empty()) FVertices.back().first.Y = c.Float();
        break;
    case 31:
        if (!FVertices.empty()) FVertices.back().first.Z = c.Float();
        break;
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
    PenLine.Extrusion = {0, 0, 1};
    if (FVertices.empty()) FVertices = std::move(FControl);
    FControl.clear();
    TdiDXFPolyline::Loaded(c);
}

// ---- circles, arcs, ellipses ------------------------------------------------------------------------

void TdiDXFCircle::ReadProperty(TdiDXFConverter& c) {
    if (c.Code() == 40)
        Radius = c.Double();
    else
        TdiDXFPolyline::ReadProperty(c);
}

void TdiDXFCircle::Loaded(TdiDXFConverter& c) {
    const TDxfArcParams a = GetArcParams();
    const double span = a.End - a.Start;
    const int n = std::max(4, int(std::nearbyint(span / 180 * 16)));
    const TDxfVec& centre = PenLine.Point1;
    FVertices.clear();
    for (int k = 0; k < n; ++k) {
        const double t = (a.Start + k * span / (n - 1)) / 180 * Pi;
        const double x = a.RadiusX * std::cos(t);
        const double y = a.RadiusY * std::sin(t);
        FVertices.push_back(
            {{float(centre.X + x * a.Cos - y * a.Sin), float(centre.Y + x * a.Sin + y * a.Cos), centre.Z},
             0});
    }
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
    // The start within half a turn of 0, the end after it by at most a turn; equal angles (to
    // the precision of the file's numbers) make a whole turn.
    const double start = StartAngle - 360 * std::nearbyint(StartAngle / 360);
    double span = std::fmod(EndAngle - StartAngle, 360.0);
    if (!std::isfinite(span)) span = 360;
    if (span < 0) span += 360;
    if (span < 1e-6 || span > 360 - 1e-6) span = 360;
    return {Radius, Radius, 1, 0, start + span, start};
}

void TdiDXFEllipse::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 11:
    case 21:
    case 31:
        c.ReadPoint(11, MajorAxis);
        break;
    case 40:
        Ratio = c.Double();
        break;
    case 41:
        StartAngle = c.Double() / Pi * 180;
        break;
    case 42:
        EndAngle = c.Double() / Pi * 180;
        break;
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
    TDxfArcParams a = TdiDXFArc::GetArcParams();
    a.RadiusY = a.RadiusX * Ratio;
    if (Radius > 0) {
        a.Cos = MajorAxis.X / Radius;
        a.Sin = MajorAxis.Y / Radius;
    }
    return a;
}

// ---- fonts ----------------------------------------------------------------------------------------------

void TmvFont::SetStyle(uint8_t style) {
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
    if (Orientation == Escapement) Orientation = value;
    Escapement = value;
}

TCanvasFont TmvExtFont::CanvasFont(TColor colour, int condensedWidth) const {
    TCanvasFont f;
    f.Name = Name;
    f.Height = std::max(1, std::abs(Height));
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
        if (Font.Color >= 0) Font.Color = DxfColourIndexToColour(c.Integer());
        break;
    default:
        TdiDXFCustomVertex::ReadProperty(c);
    }
}

void TdiDXFText::ApplyFormatCode(const QString& code) {
    // Only the font code counts: "\fName|b1|i1|...;".
    if (!code.startsWith(QLatin1String("\\f")) && !code.startsWith(QLatin1String("\\F"))) return;
    const QStringList fields = code.mid(2).split(QLatin1Char('|'));
    const QString name = fields.value(0).trimmed();
    if (!name.isEmpty()) {
        Font.Name = name;
        FontChosen = true;
    }
    for (const QString& field : fields.mid(1)) {
        const QString f = field.trimmed();
        if (f == QLatin1String("b1")) Font.SetFlag(fmBold, true);
        if (f == QLatin1String("i1")) Font.SetFlag(fmItalic, true);
    }
}

void TdiDXFText::Decode(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = raw[i];
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
            ++i;
            continue;
        }
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar k = raw[i + 1];
        switch (k.unicode()) {
        case 'P':
            out += QLatin1String("\r\n");
            i += 2;
            break;
        case 'L':
            Font.SetFlag(fmUnderline, true);
            i += 2;
            break;
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            i += 2;
            break;
        case '~':
            out += QLatin1Char(' ');
            i += 2;
            break;
        case '\\':
        case '{':
        case '}':
            out += k;
            i += 2;
            break;
        case 'M':
            // "\M+n" and four hexadecimal digits: two bytes of the code page.
            if (i + 8 < n && raw[i + 2] == QLatin1Char('+')) {
                bool ok = true;
                int bytes[2] = {0, 0};
                for (int d = 0; d < 4 && ok; ++d) {
                    const int h = DxfHexDigit(raw[i + 4 + d]);
                    ok = h >= 0;
                    bytes[d / 2] = bytes[d / 2] * 16 + h;
                }
                if (ok) {
                    for (int b : bytes)
                        if (b) out += Cp1252::ToUnicode(uchar(b));
                    i += 8;
                    break;
                }
            }
            out += c;
            ++i;
            break;
        case 'f':
        case 'F':
        case 'H':
        case 'W':
        case 'Q':
        case 'T':
        case 'A':
        case 'C':
        case 'c':
        case 'p':
        case 'S': {
            const qsizetype semi = raw.indexOf(QLatin1Char(';'), i + 2);
            if (semi < 0) {
                out += c;
                ++i;
                break;
            }
            const QString code = raw.mid(i, semi - i);
            if (k == QLatin1Char('S')) {
                // A stacked fraction shows as "a/b".
                QString s = code.mid(2);
                s.replace(QLatin1Char('^'), QLatin1Char('/')).replace(QLatin1Char('#'), QLatin1Char('/'));
                out += s;
            } else {
                ApplyFormatCode(code);
            }
            i = semi + 1;
            break;
        }
        default:
            out += c;
            ++i;
        }
    }
    Text = DecodeDxfSpecialCharacters(out);
}

void TdiDXFText::GetAlignment(double h, double w, TDxfVec& base, double& dx, double& dy) const {
    base = (HJust != 0 || VJust != 0) ? AlignPoint : Point;
    dx = (HJust == 1 || HJust == 4) ? -w / 2 : (HJust == 2 || HJust == 5) ? -w : 0;
    dy = VJust == 0 ? 0.75 * h : VJust == 1 ? h : VJust == 2 ? h / 2 : 0;
}

void TdiDXFText::MakeBox(double h, double w) {
    TDxfVec base;
    double dx = 0;
    double dy = 0;
    GetAlignment(h, w, base, dx, dy);
    const double a = Rotation / 180 * Pi;
    const double c = std::cos(a);
    const double s = std::sin(a);
    Box = TDxfBox();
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
    if (AlignPoint.X == AlignNotSet && AlignPoint.Y == AlignNotSet) HJust = VJust = 0;
    MakeBox(1.6 * Height, Text.size() * Height * WidthFactor);
}

void TdiDXFMText::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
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
    if (!(AlignPoint.X == AlignNotSet && AlignPoint.Y == AlignNotSet))
        Rotation = std::atan2(double(AlignPoint.Y), double(AlignPoint.X)) / Pi * 180;
    if (Text.startsWith(QLatin1Char('\\'))) {
        const qsizetype semi = Text.indexOf(QLatin1Char(';'));
        if (semi >= 0) Text = Text.mid(semi + 1);
    }
    // The widest line decides the width.
    qsizetype longest = 0;
    for (const QString& line : Text.split(QLatin1String("\r\n")))
        longest = std::max(longest, line.size());
    const double lines = Text.count(QLatin1String("\r\n")) + 1;
    const double w = std::max(ReferenceWidth, longest * Height * WidthFactor);
    const double h = std::max(MinimumHeight, 1.6 * Height * lines);
    MakeBox(h, w);
}

void TdiDXFAttdef::ReadProperty(TdiDXFConverter& c) {
    // The tag is shown; the default value (1) and the prompt (3) are not.
    if (c.Code() == 2)
        FRaw = c.Text();
    else if (c.Code() != 1 && c.Code() != 3)
        TdiDXFText::ReadProperty(c);
}
