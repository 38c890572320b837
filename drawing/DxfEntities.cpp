// The entities of the drawing's DXF import: their coordinate systems, colours, blocks, extents
// and the figures each makes.

#include "Drawing.h"
#include "DxfModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;

// The drawing's figure attributes every entity uses.
constexpr int32_t PenWidth = 1;
constexpr int32_t PenStyle = 0;
constexpr int32_t NoLineEnds = 0;
constexpr int32_t ClearBrush = 1;
constexpr TColor BrushColour = 0;

// How much a matrix scales lengths in the plane (the square root of its 2 x 2 determinant), and
// whether it mirrors.
double PlaneScale(const TDxfOptMatrix& m) {
    return m ? std::sqrt(std::fabs((*m)[0][0] * (*m)[1][1] - (*m)[0][1] * (*m)[1][0])) : 1.0;
}
bool Mirrors(const TDxfOptMatrix& m) {
    return m && (*m)[0][0] * (*m)[1][1] - (*m)[0][1] * (*m)[1][0] < 0;
}

// The direction an angle of the entity's plane takes through the matrix.
double MapAngle(const TDxfOptMatrix& m, double radians) {
    if (!m) return radians;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return std::atan2(c * (*m)[0][1] + s * (*m)[1][1], c * (*m)[0][0] + s * (*m)[1][0]);
}

} // namespace

// ---- matrices ----------------------------------------------------------------------------------

TDxfMatrix DxfIdentity() {
    TDxfMatrix m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1;
    return m;
}

TDxfMatrix DxfMultiply(const TDxfMatrix& a, const TDxfMatrix& b) {
    TDxfMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    return r;
}

TDxfPoint DxfTransform(const TDxfPoint& p, const TDxfMatrix& m) {
    return {p.X * m[0][0] + p.Y * m[1][0] + p.Z * m[2][0] + m[3][0],
            p.X * m[0][1] + p.Y * m[1][1] + p.Z * m[2][1] + m[3][1],
            p.X * m[0][2] + p.Y * m[1][2] + p.Z * m[2][2] + m[3][2]};
}

TDxfOptMatrix CombineMatrices(const TDxfOptMatrix& own, const TDxfOptMatrix& incoming) {
    if (own && incoming) return DxfMultiply(*own, *incoming);
    return own ? own : incoming;
}

TDxfOptMatrix DxfOcsMatrix(const TDxfPoint& extrusion) {
    TDxfPoint ax, ay, n;
    DxfObjectAxes(extrusion, ax, ay, n);
    if (n == TDxfPoint{0, 0, 1}) return std::nullopt;
    TDxfMatrix m = DxfIdentity();
    m[0] = {ax.X, ax.Y, ax.Z, 0};
    m[1] = {ay.X, ay.Y, ay.Z, 0};
    m[2] = {n.X, n.Y, n.Z, 0};
    return m;
}

TColor DxfColourOfNumber(int32_t number) {
    static constexpr TColor table[13] = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0x800080,
                                         0x000000, 0x008080, 0xFF00FF, 0x808000, 0x808080, 0x808080};
    const int64_t n = number < 0 ? -int64_t(number) : int64_t(number);
    return table[n % 13];
}

// ---- the run -------------------------------------------------------------------------------------

std::optional<TPoint> TDxfConversion::Point(const TDxfPoint& p, const TDxfOptMatrix& m) {
    std::optional<TPoint> point = Document.ToDrawingPoint(p, m);
    if (!point) OutOfRange = true;
    return point;
}

std::optional<int32_t> TDxfConversion::Radius(const TPoint& c, double radius, const TDxfOptMatrix& m) {
    // The circle's box must lie in the range the drawing's files hold.
    const double r = std::fabs(radius * PlaneScale(m) * 10);
    const double room = double(MaxCoordinate) - std::max(std::abs(double(c.X)), std::abs(double(c.Y)));
    if (!(r <= room)) {
        OutOfRange = true;
        return std::nullopt;
    }
    return RoundToInt(r);
}

std::optional<int32_t> TDxfConversion::Height(double height) {
    const double h = std::fabs(height);
    if (!(h <= MaxCoordinate)) {
        OutOfRange = true;
        return std::nullopt;
    }
    return RoundToInt(h);
}

int64_t DxfExpansionLimit(int64_t entitiesHeld) {
    const int64_t held = std::max<int64_t>(entitiesHeld, 0);
    return std::min(MaxDxfExpandedEntities, DxfExpansionBase + DxfExpansionPerEntity * held);
}

void TDxfConversion::Add(const DXF_Entity& entity, int layer, const TDxfOptMatrix& incoming) {
    try {
        entity.AddToDrawing(*this, layer, incoming);
    } catch (const ENonvalidParameter&) {
        OutOfRange = true;
    }
}

void TDxfConversion::Warn(const QString& text) {
    if (Warnings && !Warnings->contains(text)) Warnings->append(text);
}

// ---- entities ------------------------------------------------------------------------------------

void DXF_Entity::SetExtrusion(const TDxfPoint& extrusion) {
    Extrusion = DxfUnitOrZ(extrusion);
    OcsMatrix = DxfOcsMatrix(Extrusion);
}

void DXF_Entity::SetColourIndex(int32_t number) {
    ColourNumber = number;
    Colour = DxfColourOfNumber(number);
}

void DXF_Entity::Grow(const TDxfPoint& p, TDxfPoint& max, TDxfPoint& min) {
    if (p.X > max.X) max.X = p.X;
    if (p.Y > max.Y) max.Y = p.Y;
    if (p.Z > max.Z) max.Z = p.Z;
    if (p.X < min.X) min.X = p.X;
    if (p.Y < min.Y) min.Y = p.Y;
    if (p.Z < min.Z) min.Z = p.Z;
}

Block_::Block_(const QString& name, const TDxfPoint& base) : Name(name), BasePoint(base) {
    if (!(base == TDxfPoint{})) {
        TDxfMatrix m = DxfIdentity();
        m[3] = {-base.X, -base.Y, -base.Z, 1};
        OcsMatrix = m;
    }
}

void Block_::ResolveBlocks(Entity_List& blocks) {
    for (auto& e : Entities)
        e->ResolveBlocks(blocks);
}

void Block_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    const TDxfOptMatrix m = CombineMatrices(OcsMatrix, incoming);
    for (const auto& e : Entities) {
        if (++run.Expanded > run.ExpansionLimit) {
            run.Warn(QStringLiteral(
                         "The drawing places more than %1 entities through its blocks; the rest is left out")
                         .arg(run.ExpansionLimit));
            return;
        }
        run.Add(*e, layer, m);
    }
}

Point_::Point_(const TDxfPoint& p, const TDxfPoint& extrusion, int32_t colour) : Point1(p) {
    SetColourIndex(colour);
    SetExtrusion(extrusion);
}

void Point_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    if (!run.PointsAsVertices) return;
    if (const auto p = run.Point(Point1, CombineMatrices(OcsMatrix, incoming))) {
        run.Drawing.Vertex(layer, p->X, p->Y, false);
        ++run.Figures;
    }
}

Text_::Text_(const TDxfPoint& p, const TDxfPoint& align, double height, const QString& text,
             int justification, const TDxfPoint& extrusion, int32_t colour)
    : Point_(p, extrusion, colour), Height(height), Text(text), AlignPoint(align == TDxfPoint{} ? p : align),
      Justification(justification) {}

void Text_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    const auto p = run.Point(AlignPoint, CombineMatrices(OcsMatrix, incoming));
    const auto h = p ? run.Height(Height * 1.5 * 10) : std::nullopt;
    if (p && h) {
        run.Drawing.TextOut(layer, p->X, p->Y, 0, *h, 1.0,
                            DecodeDxfSpecialCharacters(Text), QStringLiteral("Arial"), 0, false);
        ++run.Figures;
    }
}

MText_::MText_(const TDxfPoint& p, double height, const QString& text, const TDxfPoint& extrusion,
               int32_t colour)
    : Text_(p, p, height, text, 0, extrusion, colour), Lines(DxfMTextLines(DecodeDxfFormattedText(text))) {}

void MText_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    const TDxfOptMatrix m = CombineMatrices(OcsMatrix, incoming);
    const auto h = run.Height(Height * 1.5 * 10);
    if (!h) return;
    // Inside blocks each line counts as an entity placed, so that a text of many lines
    // inserted many times stays within the bound of the expansion.
    if (run.Depth > 0) run.Expanded += Lines.size() - 1;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (Lines[i].trimmed().isEmpty()) continue;
        const auto p = run.Point({Point1.X, Point1.Y - 1.6 * Height * double(i), Point1.Z}, m);
        if (!p) return;
        run.Drawing.TextOut(layer, p->X, p->Y, 0, *h, 1.0, Lines[i], QStringLiteral("Arial"), 0, false);
        ++run.Figures;
    }
}

Attrib_::Attrib_(const TDxfPoint& p, const TDxfPoint& align, double height, int justification, int flags,
                 const QString& value, const QString& tag, const TDxfPoint& extrusion, int32_t colour)
    : Text_(p, align, height, tag, justification, extrusion, colour), AttribValue(value),
      Visible(!(flags & 1)) {}

void Attrib_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix&) const {
    if (!Visible) return;
    const auto p = run.Point(AlignPoint, OcsMatrix);
    const auto h = p ? run.Height(Height * 10) : std::nullopt;
    if (p && h) {
        run.Drawing.TextOut(layer, p->X, p->Y, 0, *h, 1.0,
                            DecodeDxfSpecialCharacters(AttribValue), QStringLiteral("Arial"), 0, false);
        ++run.Figures;
    }
}

Insert_::Insert_(const TDxfPoint& p, const QString& blockName, std::vector<std::unique_ptr<Attrib_>> attribs,
                 int32_t colour, double rotationDegrees, const TDxfPoint& scale, const TDxfPoint& extrusion)
    : Point_(p, {0, 0, 1}, colour), Attribs(std::move(attribs)), BlockName(blockName), Scale(scale),
      Rotation(rotationDegrees / 180 * pi) {
    SetExtrusion(extrusion);
}

void Insert_::SetExtrusion(const TDxfPoint& extrusion) {
    Extrusion = DxfUnitOrZ(extrusion);
    const double c = std::cos(Rotation);
    const double s = std::sin(Rotation);
    TDxfMatrix r = DxfIdentity();
    r[0] = {c, s, 0, 0};
    r[1] = {-s, c, 0, 0};
    TDxfMatrix sc = DxfIdentity();
    sc[0][0] = Scale.X;
    sc[1][1] = Scale.Y;
    sc[2][2] = Scale.Z;
    TDxfMatrix t = DxfIdentity();
    t[3] = {Point1.X, Point1.Y, Point1.Z, 1};
    TDxfMatrix m = DxfMultiply(DxfMultiply(r, sc), t);
    if (const TDxfOptMatrix o = DxfOcsMatrix(Extrusion)) m = DxfMultiply(m, *o);
    OcsMatrix = m;
}

Block_& Insert_::FindBlock() {
    if (!Block && BlockList)
        for (const auto& e : BlockList->Entities) {
            auto* b = static_cast<Block_*>(e.get());
            if (b->Name == BlockName) {
                Block = b;
                break;
            }
        }
    if (!Block)
        throw EOndaError(QStringLiteral("Block reference ") + BlockName + QStringLiteral(" not found"));
    return *Block;
}

void Insert_::ResolveBlocks(Entity_List& blocks) {
    BlockList = &blocks;
    if (!BlockName.isEmpty()) FindBlock();
}

void Insert_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    const TDxfOptMatrix m = CombineMatrices(OcsMatrix, incoming);
    // Inside blocks each attribute counts as an entity placed, as the lines of a text do.
    if (run.Depth > 0) run.Expanded += int64_t(Attribs.size());
    for (const auto& a : Attribs)
        a->AddToDrawing(run, layer, m);
    if (BlockName.isEmpty() || !Block) return;
    if (run.Depth >= MaxDxfNesting) {
        run.Warn(QStringLiteral("Block %1 nests deeper than %2 levels").arg(BlockName).arg(MaxDxfNesting));
        return;
    }
    ++run.Depth;
    Block->AddToDrawing(run, layer, m);
    --run.Depth;
}

Line_::Line_(const TDxfPoint& p1, const TDxfPoint& p2, int32_t colour)
    : Point_(p1, {0, 0, 1}, colour), Point2(p2) {}

void Line_::GrowExtents(TDxfPoint& max, TDxfPoint& min) const {
    Grow(Point1, max, min);
    Grow(Point2, max, min);
}

void Line_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    const TDxfOptMatrix m = CombineMatrices(OcsMatrix, incoming);
    const auto a = run.Point(Point1, m);
    const auto b = run.Point(Point2, m);
    if (!a || !b) return;
    run.Drawing.Line(layer, a->X, a->Y, b->X, b->Y, PenWidth, PenStyle, Colour, NoLineEnds, false);
    ++run.Figures;
}

Circle_::Circle_(const TDxfPoint& centre, double radius, const TDxfPoint& extrusion, int32_t colour)
    : Point_(centre, extrusion, colour), Radius(radius) {}

void Circle_::GrowExtents(TDxfPoint& max, TDxfPoint& min) const {
    Grow({Point1.X + Radius, Point1.Y + Radius, Point1.Z}, max, min);
    Grow({Point1.X - Radius, Point1.Y - Radius, Point1.Z}, max, min);
}

void Circle_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    // A circle inside a scaled insert grows with it.
    const TDxfOptMatrix m = CombineMatrices(OcsMatrix, incoming);
    const auto c = run.Point(Point1, m);
    const auto r = c ? run.Radius(*c, Radius, m) : std::nullopt;
    if (!r) return;
    run.Drawing.Circle(layer, c->X, c->Y, *r, PenWidth, PenStyle, Colour,
                       ClearBrush, BrushColour, false);
    ++run.Figures;
}

Arc_::Arc_(const TDxfPoint& centre, double radius, double startDegrees, double endDegrees,
           const TDxfPoint& extrusion, int32_t colour)
    : Circle_(centre, radius, extrusion, colour), StartAngle(startDegrees / 180 * pi),
      EndAngle(endDegrees / 180 * pi) {}

void Arc_::GrowExtents(TDxfPoint& max, TDxfPoint& min) const {
    auto at = [&](double radians) {
        return TDxfPoint{Point1.X + Radius * std::cos(radians), Point1.Y + Radius * std::sin(radians), 0};
    };
    Grow(at(StartAngle), max, min);
    Grow(at(EndAngle), max, min);
    // The quadrant points the arc passes, with both angles first brought into one turn.
    auto whole = [](double radians) {
        const double d = std::fmod(std::trunc(radians / pi * 180), 360.0);
        return std::isfinite(d) ? int(d < 0 ? d + 360 : d) : 0;
    };
    const int s = whole(StartAngle);
    int e = whole(EndAngle);
    if (e <= s) e += 360;
    const int stop = (e + 89) / 90 * 90;
    for (int a = (s / 90 + 1) * 90; a < stop; a += 90)
        Grow(at((a % 360) / 180.0 * pi), max, min);
}

void Arc_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    // The centre, the radius and both angles through the matrix: an arc of a turned, scaled or
    // mirrored insert (or of a downward extrusion) keeps its place on the circle.
    const TDxfOptMatrix m = CombineMatrices(OcsMatrix, incoming);
    const auto c = run.Point(Point1, m);
    const auto r = c ? run.Radius(*c, Radius, m) : std::nullopt;
    if (!r) return;
    double start = MapAngle(m, StartAngle);
    double end = MapAngle(m, EndAngle);
    if (Mirrors(m)) std::swap(start, end);
    if (m) {
        // Whole turns of the file's angles are kept (an arc from 0 to 360 stays a full circle).
        const double turns = std::floor((EndAngle - StartAngle) / (2 * pi));
        while (end < start)
            end += 2 * pi;
        end += turns > 0 ? turns * 2 * pi : 0;
    }
    run.Drawing.Arc(layer, c->X, c->Y, *r, RoundToInt(start / pi * 180),
                    RoundToInt(end / pi * 180), PenWidth, PenStyle, Colour, ClearBrush, BrushColour, 0,
                    false);
    ++run.Figures;
}

Polyline_::Polyline_(std::vector<TDxfPoint> vertices, bool closed, int32_t colour, const TDxfPoint& extrusion)
    : Closed(closed), Vertices(std::move(vertices)) {
    SetColourIndex(colour);
    SetExtrusion(extrusion);
}

void Polyline_::GrowExtents(TDxfPoint& max, TDxfPoint& min) const {
    for (const TDxfPoint& p : Vertices)
        Grow(p, max, min);
}

void Polyline_::AddPolyline(TDxfConversion& run, int layer, const TDxfOptMatrix& m,
                            const std::vector<int>& indexes, bool closed, bool polygon) const {
    std::vector<TPoint> points;
    points.reserve(indexes.size());
    for (int i : indexes) {
        if (i < 0 || i >= int(Vertices.size())) break;
        const auto p = run.Point(Vertices[size_t(i)], m);
        if (!p) return;
        points.push_back(*p);
    }
    if (points.size() < 2) return;
    const int n = int(points.size());
    if (polygon)
        run.Drawing.Polygon(layer, points, n, PenWidth, PenStyle, Colour, ClearBrush, BrushColour, false);
    else
        run.Drawing.PolyLine(layer, points, n, PenWidth, PenStyle, Colour, NoLineEnds, ClearBrush,
                             BrushColour, closed, false);
    ++run.Figures;
}

void Polyline_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    std::vector<int> all(Vertices.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    AddPolyline(run, layer, CombineMatrices(OcsMatrix, incoming), all, Closed, false);
}

Face3D_::Face3D_(std::vector<TDxfPoint> corners, int32_t colour)
    : Polyline_(std::move(corners), true, colour, {0, 0, 1}) {}

Solid_::Solid_(std::vector<TDxfPoint> corners, double thickness, int32_t colour, const TDxfPoint& extrusion)
    : Face3D_(std::move(corners), colour), Thickness(thickness) {
    SetExtrusion(extrusion);
}

Polygon_mesh_::Polygon_mesh_(std::vector<TDxfPoint> vertices, int m, int n, int flags, int32_t colour)
    : Polyline_(std::move(vertices), false, colour, {0, 0, 1}), MCount(m), NCount(n), ClosedM(flags & 1),
      ClosedN(flags & 32) {}

void Polygon_mesh_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    const TDxfOptMatrix m = CombineMatrices(OcsMatrix, incoming);
    std::vector<int> idx;
    for (int i = 0; i < MCount; ++i) {
        idx.clear();
        for (int j = 0; j < NCount; ++j)
            idx.push_back(i * NCount + j);
        AddPolyline(run, layer, m, idx, ClosedN, false);
    }
    for (int j = 0; j < NCount; ++j) {
        idx.clear();
        for (int i = 0; i < MCount; ++i)
            idx.push_back(j + i * NCount);
        AddPolyline(run, layer, m, idx, ClosedM, false);
    }
}

Polyface_mesh_::Polyface_mesh_(std::vector<TDxfPoint> vertices, std::vector<std::array<int, 4>> faces,
                               int32_t colour)
    : Polyline_(std::move(vertices), true, colour, {0, 0, 1}), Faces(std::move(faces)) {}

void Polyface_mesh_::AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const {
    const TDxfOptMatrix m = CombineMatrices(OcsMatrix, incoming);
    std::vector<int> idx;
    for (const auto& face : Faces) {
        idx.clear();
        for (int i : face) {
            if (i < 0) break;
            idx.push_back(i);
        }
        AddPolyline(run, layer, m, idx, true, true);
    }
}
