/*
 * Turns circular arcs into cubic Bezier chains and rounds, closes, hit-tests and measures those
 * chains. An arc is built on the unit circle in real coordinates, then scaled and moved, and only
 * then rounded; ArcHitTest and ArcBounds both start from that rounded chain and close it by style.
 * A chain has to keep a length of 3n + 1, because the path functions step three points at a time
 * and share end points. ArcCentre and SmoothHandles stand apart and work on single points. No
 * state is kept between calls.
 */
#include "Arcs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;

} // namespace

double NormalizeAngle(double angle) {
    if (!std::isfinite(angle)) return 0;
    // Counts in whole turns, then folds into [-0.5, 0.5): 3 pi / 2 is 0.75 turns, becomes -0.25
    // and returns as -pi / 2. Exactly half a turn returns as -pi.
    double f = std::fmod(angle / (2 * pi), 1.0); // keeps the sign of the angle
    if (f < -0.5)
        f += 1;
    else if (f >= 0.5)
        f -= 1;
    return f * 2 * pi;
}

void ArcToBezierPoints(TRealPointArray& points, double start, double end) {
    points.clear();
    const double s = NormalizeAngle(start);
    const double e = NormalizeAngle(end);
    // Half the sweep, lifted into [0, pi) so that the arc runs toward increasing angles. From 0 to
    // pi, e is -pi, half goes from -pi / 2 to pi / 2, n is 2, g is pi / 4 and 7 points result.
    double half = (e - s) / 2;
    if (half < 0) half += pi;
    // Directions that differ only by rounding (such as a and a + 2 pi) are equal: no points,
    // never a whole turn.
    if (half > pi - 1e-12) half = 0;
    // Each segment spans at most a quarter turn. The small allowance keeps a sweep of exactly
    // k quarter turns from asking for an extra segment because of rounding.
    const int n = std::max(0, int(std::ceil(half * 4 / pi - 1e-9)));
    const double g = n <= 1 ? half : half / n;
    // With g at zero, sn would be zero too and the division for w would fail.
    if (g < 1e-12 || n == 0) return;
    const double c = std::cos(g), sn = std::sin(g);
    // The handle length along the end tangents that puts the middle of the curve exactly on the
    // circle; about 0.5523 for a quarter turn.
    const double w = 4 * (1 - c) / (3 * sn);
    const TRealPoint base[4] = {
        {c, -sn},
        {c + w * sn, -sn + w * c},
        {c + w * sn, sn - w * c},
        {c, sn},
    };
    points.resize(size_t(3 * n + 1));
    for (int i = 0; i < n; ++i) {
        const double turn = s + (2 * i + 1) * g;
        const double ct = std::cos(turn), st = std::sin(turn);
        // Later segments skip k = 0, since that point is the last one of the segment before.
        for (int k = (i == 0 ? 0 : 1); k < 4; ++k)
            points[size_t(3 * i + k)] =
                TRealPoint{base[k].X * ct - base[k].Y * st, base[k].X * st + base[k].Y * ct};
    }
}

void RotatePointArray(TRealPointArray& points, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    for (TRealPoint& p : points)
        p = TRealPoint{p.X * c - p.Y * s, p.X * s + p.Y * c};
}

void ScalePointArray(TRealPointArray& points, double fx, double fy) {
    for (TRealPoint& p : points)
        p = TRealPoint{p.X * fx, p.Y * fy};
}

void TranslatePointArray(TRealPointArray& points, double dx, double dy) {
    for (TRealPoint& p : points)
        p = TRealPoint{p.X + dx, p.Y + dy};
}

void EllipseArcPoints(TRealPointArray& points, double start, double end, double radius, TRealPoint centre) {
    ArcToBezierPoints(points, start, end);
    // Scaling works about the origin, so it has to come before the move to the centre.
    ScalePointArray(points, radius, radius);
    TranslatePointArray(points, centre.X, centre.Y);
}

TPointChain RoundChain(const TRealPointArray& points) {
    TPointChain chain;
    chain.reserve(points.size());
    for (const TRealPoint& p : points)
        chain.push_back(TPoint{RoundToInt(p.X), RoundToInt(p.Y)});
    return chain;
}

TPointChain ArcChain(TPoint centre, double radius, double start, double end) {
    TRealPointArray points;
    EllipseArcPoints(points, start, end, radius, TRealPoint{double(centre.X), double(centre.Y)});
    return RoundChain(points);
}

void ArcClosure(TPointChain& chain, TPoint centre, int32_t arcStyle) {
    if (chain.empty()) return;
    // A straight side is a cubic segment with its handles on its own ends. A pie therefore adds
    // two segments (6 points) and a chord one (3 points): a quarter-turn pie grows from 4 to 10
    // points, still 3n + 1.
    const TPoint first = chain.front();
    const TPoint last = chain.back();
    if (arcStyle == asPie)
        chain.insert(chain.end(), {last, centre, centre, centre, first, first});
    else if (arcStyle == asChord)
        chain.insert(chain.end(), {last, first, first});
}

TRealPoint BezierPoint(TPoint p0, TPoint p1, TPoint p2, TPoint p3, double t) {
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return TRealPoint{b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X,
                      b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y};
}

bool BezierSegmentHit(TPoint p0, TPoint p1, TPoint p2, TPoint p3, TPoint point) {
    for (int k = 0; k < BezierSamples; ++k) {
        const TRealPoint s = BezierPoint(p0, p1, p2, p3, double(k) / (BezierSamples - 1));
        if (std::fabs(s.X - point.X) <= 5 && std::fabs(s.Y - point.Y) <= 5) return true;
    }
    return false;
}

bool BezierPathHit(std::span<const TPoint> chain, TPoint point) {
    // Writing i + 3 < size avoids the wrap of an unsigned size - 3. Fewer than four points hold no
    // segment and give no hit.
    for (size_t i = 0; i + 3 < chain.size(); i += 3)
        if (BezierSegmentHit(chain[i], chain[i + 1], chain[i + 2], chain[i + 3], point)) return true;
    return false;
}

bool ArcHitTest(TPoint centre, int32_t radius, double start, double end, int32_t arcStyle, TPoint point) {
    TPointChain chain = ArcChain(centre, radius, start, end);
    ArcClosure(chain, centre, arcStyle);
    // Only the outline counts: a point inside a pie but more than 5 units from its arc and sides
    // is a miss.
    return BezierPathHit(chain, point);
}

TRect BezierSegmentBounds(TPoint p0, TPoint p1, TPoint p2, TPoint p3) {
    TRect r{p0.X, p0.Y, p0.X, p0.Y};
    for (int k = 0; k < BezierSamples; ++k) {
        // The box follows points on the curve, so handles lying outside the curve do not widen it.
        const TRealPoint s = BezierPoint(p0, p1, p2, p3, double(k) / (BezierSamples - 1));
        const int32_t x = RoundToInt(s.X), y = RoundToInt(s.Y);
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
    }
    return r;
}

TRect BezierPathBounds(std::span<const TPoint> chain) {
    if (chain.empty()) return TRect{};
    TRect r{chain[0].X, chain[0].Y, chain[0].X, chain[0].Y};
    for (size_t i = 0; i + 3 < chain.size(); i += 3) {
        const TRect s = BezierSegmentBounds(chain[i], chain[i + 1], chain[i + 2], chain[i + 3]);
        r.Left = std::min(r.Left, s.Left);
        r.Top = std::min(r.Top, s.Top);
        r.Right = std::max(r.Right, s.Right);
        r.Bottom = std::max(r.Bottom, s.Bottom);
    }
    return r;
}

TRect ArcBounds(TPoint centre, int32_t radius, double start, double end, int32_t arcStyle) {
    TPointChain chain = ArcChain(centre, radius, start, end);
    ArcClosure(chain, centre, arcStyle);
    return BezierPathBounds(chain);
}

TPoint ArcCentre(TPoint p1, TPoint p2, double sweep) {
    const TPoint m = MidPoint(p1, p2);
    // For a half turn the centre is the chord's midpoint. The midpoint also serves when p1 equals
    // it, as there is then no chord direction to measure.
    if (std::fabs(pi - sweep) < 0.001 || p1 == m) return m;
    const double direction = LineAngle(p1, m);
    const double d = PointDistanceF(p1, m);
    const double t = std::tan(sweep / 2);
    // Distance from the chord to the centre. With half a chord of 100 and a sweep of pi / 2 it is
    // 100; beyond a half turn the tangent is negative and the centre changes sides. The centre is
    // placed as if the chord lay along +x, then turned about p1.
    const double offset = (t == 0 || !std::isfinite(t)) ? 0 : d / t;
    const TPoint flat{RoundToInt(double(p1.X) + RoundToInt(d)),
                      RoundToInt(double(p1.Y) - RoundToInt(offset))};
    return RotatePointRad(p1, flat, direction);
}

void SmoothHandles(TPoint previous, TPoint vertex, TPoint next, TPoint& towardPrevious, TPoint& towardNext) {
    int quadrant = 0;
    const int32_t a1 = LineAngleTenths(vertex, previous, quadrant);
    const int32_t a2 = LineAngleTenths(vertex, next, quadrant);
    int32_t e = std::abs(a2 - a1);
    // Folds the difference into 0..1800 tenths of a degree, so 3500 becomes 100. Each handle then
    // turns by half of what is missing to 1800: for e = 900, r is 450 and 90 + 45 + 45 gives 180
    // degrees.
    if (e > 1800) e = 3600 - e;
    const int32_t r = (1800 - e) / 2;
    const TPoint q1 = MidPoint(vertex, MidPoint(vertex, previous));
    const TPoint q2 = MidPoint(vertex, MidPoint(vertex, next));
    // The handle whose direction lies ahead (toward increasing angles) of the other turns on
    // toward increasing angles, the other back; a positive RotatePoint angle turns back.
    bool nextAhead;
    // Directions equal in tenths are told apart by their unrounded angles. Otherwise the
    // difference is taken modulo 3600: a1 = 3500 and a2 = 100 give 200, so next is ahead.
    if (e == 0)
        nextAhead = LineAngle(vertex, next) > LineAngle(vertex, previous);
    else
        nextAhead = ((a2 - a1) % 3600 + 3600) % 3600 <= 1800;
    if (nextAhead) {
        towardPrevious = RotatePoint(r, vertex, q1);
        towardNext = RotatePoint(-r, vertex, q2);
    } else {
        towardPrevious = RotatePoint(-r, vertex, q1);
        towardNext = RotatePoint(r, vertex, q2);
    }
}
