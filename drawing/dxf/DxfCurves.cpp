/*
 * Turns polyline bulges, arcs, ellipses and splines into runs of points and moves points between
 * world and object coordinates. Arcs and ellipses take two steps: a parameter function normalises
 * the radii, direction and angles, then DxfCurvePoints samples them evenly. Bulge arcs skip the
 * parameters and are computed from the two vertices alone. The functions share no state, and both
 * coordinate conversions take their axes from DxfObjectAxes, which is what makes them inverses of
 * each other.
 */
#include "DxfCurves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;

// The direction of (x, y) in [0, 2 pi).
double Direction(double x, double y) {
    double a = std::atan2(y, x);
    if (a < 0) a += 2 * pi;
    return a;
}

TDxfPoint Cross(const TDxfPoint& a, const TDxfPoint& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

double Dot(const TDxfPoint& a, const TDxfPoint& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

} // namespace

TDxfPoint DxfUnitOrZ(const TDxfPoint& v) {
    const double len = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    // The test is a negation so that a NaN length, which fails the comparison, also takes the
    // fallback.
    if (!(len > 0) || !std::isfinite(len)) return {0, 0, 1};
    return {v.X / len, v.Y / len, v.Z / len};
}

void DxfObjectAxes(const TDxfPoint& extrusion, TDxfPoint& ax, TDxfPoint& ay, TDxfPoint& n) {
    n = DxfUnitOrZ(extrusion);
    // Near the Z axis a product with world Z would almost vanish, so world Y is used there. (0, 0,
    // 1) gives x (1, 0, 0) and y (0, 1, 0); (0, 0, -1) gives x (-1, 0, 0), a mirrored plane.
    ax = DxfUnitOrZ(std::fabs(n.X) < 1.0 / 64 && std::fabs(n.Y) < 1.0 / 64 ? Cross({0, 1, 0}, n)
                                                                           : Cross({0, 0, 1}, n));
    ay = DxfUnitOrZ(Cross(n, ax));
}

std::vector<TDxfPoint> DxfBulgePoints(std::span<const TDxfBulgeVertex> vertices, bool closed) {
    std::vector<TDxfPoint> points;
    const size_t n = vertices.size();
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const TDxfPoint& p1 = vertices[i].Point;
        const double b = vertices[i].Bulge;
        points.push_back(p1);
        // A bulge too small to bend the segment visibly would put the centre so far away that
        // the arc's points lose their precision: the segment stays straight.
        if (!(std::fabs(b) >= DxfMinimumBulge) || !std::isfinite(b) || (i + 1 == n && !closed) || n < 2)
            continue;
        const TDxfPoint& p2 = vertices[(i + 1) % n].Point;
        const double mx = (p1.X + p2.X) / 2;
        const double my = (p1.Y + p2.Y) / 2;
        // The centre lies on the chord's perpendicular bisector, f half-chords from its midpoint.
        // From (0, 0) to (2, 0), bulge 1 gives f 0 and centre (1, 0); bulge 0.5 gives f 0.75,
        // centre (1, 0.75) and radius 1.25.
        const double f = (1 - b * b) / (2 * b);
        const double cx = mx + (p1.Y - my) * f;
        const double cy = my - (p1.X - mx) * f;
        // The radius is the distance from the centre to the middle of the arc, which lies b
        // half-chords off the chord.
        const double r = std::hypot(cx - (mx - (p1.Y - my) * b), cy - (my + (p1.X - mx) * b));
        double a1 = Direction(p1.X - cx, p1.Y - cy);
        double a2 = Direction(p2.X - cx, p2.Y - cy);
        // One angle moves by a turn so that the sweep rises for a positive bulge and falls for a
        // negative one.
        if (b > 0 && a1 > a2) a1 -= 2 * pi;
        if (b < 0 && a1 < a2) a2 -= 2 * pi;
        // k counts down to run from p1 towards p2; both ends are left out because they are
        // vertices themselves.
        for (int k = DxfBulgeArcPoints; k >= 1; --k) {
            const double t = a2 + k * (a1 - a2) / (DxfBulgeArcPoints + 1);
            points.push_back({cx + r * std::cos(t), cy + r * std::sin(t), 0});
        }
    }
    return points;
}

TDxfArcParams DxfCircleParams(double radius) {
    return {radius, radius, 1, 0, 360, 0};
}

TDxfArcParams DxfArcParams(double radius, double startDegrees, double endDegrees) {
    // For 350 to 10 degrees the start becomes -10, the span goes from -340 to 20, and the end is
    // 10.
    const double start = startDegrees - 360 * std::nearbyint(startDegrees / 360);
    double span = std::fmod(endDegrees - startDegrees, 360.0);
    if (!std::isfinite(span)) span = 360;
    if (span < 0) span += 360;
    if (span < 1e-6 || span > 360 - 1e-6) span = 360;
    return {radius, radius, 1, 0, start + span, start};
}

TDxfArcParams DxfEllipseParams(const TDxfPoint& majorAxis, double ratio, double startDegrees,
                               double endDegrees) {
    const double length = std::hypot(majorAxis.X, majorAxis.Y, majorAxis.Z);
    TDxfArcParams a = DxfArcParams(length, startDegrees, endDegrees);
    a.RadiusY = a.RadiusX * ratio;
    // A major axis of no length keeps the default direction, which avoids a division by zero.
    if (length > 0) {
        a.Cos = majorAxis.X / length;
        a.Sin = majorAxis.Y / length;
    }
    return a;
}

std::vector<TDxfPoint> DxfCurvePoints(const TDxfArcParams& a, const TDxfPoint& centre) {
    const double span = a.End - a.Start;
    // A span the arc parameters never give (only a hand-made one) still makes a bounded curve.
    const double count = std::nearbyint(span / 180 * 16);
    // The clamp precedes the cast, since converting a double outside int's range is undefined. A
    // quarter turn gives 8 points; 20 degrees rounds to 2 and is raised to 4.
    const int n = std::isfinite(count) ? int(std::clamp(count, 4.0, 64.0)) : 4;
    std::vector<TDxfPoint> points;
    points.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        // Dividing by n - 1 puts the last point on End, so a full circle ends where it began.
        const double t = (a.Start + k * span / (n - 1)) / 180 * pi;
        const double x = a.RadiusX * std::cos(t);
        const double y = a.RadiusY * std::sin(t);
        points.push_back({centre.X + x * a.Cos - y * a.Sin, centre.Y + x * a.Sin + y * a.Cos, centre.Z});
    }
    return points;
}

std::vector<TDxfPoint> DxfSplinePoints(std::vector<TDxfPoint> fitPoints,
                                       std::vector<TDxfPoint> controlPoints) {
    return fitPoints.empty() ? std::move(controlPoints) : std::move(fitPoints);
}

TDxfPoint DxfWorldToObject(const TDxfPoint& p, const TDxfPoint& extrusion) {
    TDxfPoint ax, ay, n;
    DxfObjectAxes(extrusion, ax, ay, n);
    // Projecting onto the unit axes undoes DxfObjectToWorld for the same extrusion, up to
    // rounding.
    return {Dot(p, ax), Dot(p, ay), Dot(p, n)};
}

TDxfPoint DxfObjectToWorld(const TDxfPoint& p, const TDxfPoint& extrusion) {
    TDxfPoint ax, ay, n;
    DxfObjectAxes(extrusion, ax, ay, n);
    return {p.X * ax.X + p.Y * ay.X + p.Z * n.X, p.X * ax.Y + p.Y * ay.Y + p.Z * n.Y,
            p.X * ax.Z + p.Y * ay.Z + p.Z * n.Z};
}
