/*
 * Does the arithmetic with which figures are turned, mirrored, scaled, snapped to lines and
 * hit-tested, and splits command text into words. Nothing is kept between calls: results go back
 * by value or through reference parameters. Differences of coordinates are formed in 64 bits or in
 * double, and results come back to 32 bits through RoundToInt or ClampToInt, so extreme input ends
 * at a limit instead of wrapping. The snapping functions first obtain a line from LineEquation or
 * PerpendicularBisector and then choose among a vertical, a level and a sloped case. The region
 * builders turn their corners with RotatePointRad.
 */
#include "Geometry.h"

#include "OndaError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using std::numbers::pi;

// Pins a 64-bit intermediate to the nearer 32-bit limit; the caller must have widened before
// adding, since a sum that has already wrapped cannot be recovered here.
int32_t ClampToInt(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

TRect TRect::Normalized() const {
    return TRect{std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
}

// The range test relies on psSolid being the first and psInsideFrame the last enumerator; NotSet
// (-1) falls below it and so becomes solid.
TPenStyle PenStyleFromOrdinal(int32_t ordinal) {
    return ordinal >= psSolid && ordinal <= psInsideFrame ? TPenStyle(ordinal) : psSolid;
}

TBrushStyle BrushStyleFromOrdinal(int32_t ordinal) {
    return ordinal >= bsSolid && ordinal <= bsDiagCross ? TBrushStyle(ordinal) : bsSolid;
}

// The four lists are indexed together, so each call appends to all of them, with defaults where a
// kind has no use for a value.
void TUndoAction::Add(TFigure* figure, int32_t firstValue, int32_t secondValue, TFigure* partner) {
    Figures.push_back(figure);
    FirstValues.push_back(firstValue);
    SecondValues.push_back(secondValue);
    Partners.push_back(partner);
}

// ---- Numbers -------------------------------------------------------------------------------

int32_t RoundToInt(double value) {
    // NaN has to be caught first: it fails both limit comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(value)) return 0;
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(value);
    // The limits are compared before the cast because converting a double outside the 32-bit range
    // is undefined. Both limits are exact in a double.
    if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

int32_t TruncToInt(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::trunc(value);
    if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

// ---- Point and line geometry ---------------------------------------------------------------

TPoint RotatePoint(int32_t angle, TPoint centre, TPoint point) {
    // No turn gives the point back; the polar round trip below would only round to it again
    // (an unturned label's frame is made this way for every label).
    if (angle == 0) return point;
    // Polar form: direction phi and distance r from the centre, the angle taken off phi, then back
    // to x and y.
    const double dx = double(point.X) - centre.X;
    const double dy = double(point.Y) - centre.Y;
    double phi;
    // Directions on the axes are set outright, which also keeps dx = 0 out of the division below.
    // A point on the centre gets phi 0 and r 0 and so stays there.
    if (dy == 0)
        phi = dx >= 0 ? 0.0 : pi;
    else if (dx == 0)
        phi = dy > 0 ? pi / 2 : -pi / 2;
    else {
        // The arctangent of the absolute values gives an angle within the first quadrant; the
        // signs of dx and dy then place it. For (-10, 10), a is pi / 4 and phi is 3 pi / 4.
        const double a = std::atan(std::fabs(dy) / std::fabs(dx));
        if (dx > 0 && dy > 0)
            phi = a;
        else if (dx < 0 && dy > 0)
            phi = pi - a;
        else if (dx < 0)
            phi = pi + a;
        else
            phi = 2 * pi - a;
    }
    const double r = std::hypot(dx, dy);
    // Tenths of a degree become radians by pi / 1800. With angle 900 about (0, 0), the point (10,
    // 0) has phi 0 and t = -pi / 2 and lands on (0, -10).
    const double t = phi - double(angle) * pi / 1800.0;
    return TPoint{RoundToInt(centre.X + r * std::cos(t)), RoundToInt(centre.Y + r * std::sin(t))};
}

// Turns the opposite way from RotatePoint: pi / 2 about (0, 0) takes (10, 0) to (0, 10). Code that
// mixes the two must change the sign of the angle.
TPoint RotatePointRad(TPoint centre, TPoint point, double angle) {
    const double dx = double(point.X) - centre.X;
    const double dy = double(point.Y) - centre.Y;
    const double c = std::cos(angle), s = std::sin(angle);
    return TPoint{RoundToInt(centre.X + dx * c - dy * s), RoundToInt(centre.Y + dx * s + dy * c)};
}

TPoint ScalePoint(double percentX, double percentY, TPoint origin, TPoint point) {
    auto scale = [](double percent, int32_t o, int32_t p) -> int32_t {
        if (percent == 100.0) return p;
        // With 50 percent, origin 10 and point 20, the scaled difference is -5 and the result 15.
        // The difference is rounded before it is taken from the origin, so the origin itself never
        // shifts.
        return RoundToInt(double(o) - std::nearbyint((double(o) - p) * percent / 100.0));
    };
    return TPoint{scale(percentX, origin.X, point.X), scale(percentY, origin.Y, point.Y)};
}

TPoint MirrorPoint(TPoint point, TPoint l1, TPoint l2) {
    if (l1 == l2) return point;
    // Mirror lines along an axis are handled in whole numbers, so these reflections are exact:
    // about x = 10, x = 3 becomes 17.
    if (l1.X == l2.X) return TPoint{ClampToInt(2 * int64_t(l1.X) - point.X), point.Y};
    if (l1.Y == l2.Y) return TPoint{point.X, ClampToInt(2 * int64_t(l1.Y) - point.Y)};
    const double dx = double(l2.X) - l1.X, dy = double(l2.Y) - l1.Y;
    // t locates the foot of the perpendicular along the line, 0 at l1 and 1 at l2. For the line
    // (0, 0)-(10, 10) and the point (4, 0), t is 40 / 200 = 0.2, the foot is (2, 2) and the
    // mirrored point (0, 4).
    const double t = ((double(point.X) - l1.X) * dx + (double(point.Y) - l1.Y) * dy) / (dx * dx + dy * dy);
    const double fx = l1.X + t * dx, fy = l1.Y + t * dy;
    return TPoint{RoundToInt(2 * fx - point.X), RoundToInt(2 * fy - point.Y)};
}

double LineAngle(TPoint p, TPoint q) {
    if (p == q) return 0;
    double a = std::atan2(double(q.Y) - p.Y, double(q.X) - p.X);
    // atan2 gives negative angles for directions with falling y; a full turn brings them into the
    // promised range, so -pi / 2 becomes 3 pi / 2.
    if (a < 0) a += 2 * pi;
    return a;
}

int32_t LineAngleTenths(TPoint p, TPoint q, int& quadrant) {
    if (p == q) return 0;
    const int64_t dx = int64_t(q.X) - p.X, dy = int64_t(q.Y) - p.Y;
    if (dx > 0 && dy > 0)
        quadrant = 1;
    else if (dx < 0 && dy > 0)
        quadrant = 2;
    else if (dx < 0 && dy < 0)
        quadrant = 3;
    else if (dx > 0 && dy < 0)
        quadrant = 4;
    // A direction a hair below a full turn rounds to 3600, which is 0.
    const int32_t tenths = RoundToInt(LineAngle(p, q) * 1800.0 / pi);
    return tenths >= 3600 ? tenths - 3600 : tenths;
}

double PointDistanceF(TPoint p, TPoint q) {
    return std::hypot(double(q.X) - p.X, double(q.Y) - p.Y);
}

bool LineEquation(TPoint p, TPoint q, double& slope, double& intercept, bool& vertical) {
    if (p == q) return false;
    vertical = false;
    if (p.X == q.X) {
        // A vertical line reports slope 0 just as a level one does, so callers have to test the
        // flag before they test the slope.
        vertical = true;
        slope = 0;
        intercept = 0;
    } else if (p.Y == q.Y) {
        slope = 0;
        intercept = p.Y;
    } else {
        slope = (double(q.Y) - p.Y) / (double(q.X) - p.X);
        intercept = p.Y - slope * p.X;
    }
    return true;
}

TPoint MidPoint(TPoint p, TPoint q) {
    // Integer division truncates toward zero, as the halving is defined.
    return TPoint{int32_t((int64_t(p.X) + q.X) / 2), int32_t((int64_t(p.Y) + q.Y) / 2)};
}

bool PerpendicularBisector(TPoint p, TPoint q, double& slope, double& intercept, bool& vertical) {
    if (p == q) return false;
    // The bisector is laid through the midpoint in whole coordinates. For (0, 0) and (4, 2) that
    // is (2, 1); the slope 0.5 turns into -2 and the intercept is 1 + 2 * 2 = 5.
    const TPoint m = MidPoint(p, q);
    vertical = false;
    if (p.X == q.X) { // pq vertical: the bisector is horizontal
        slope = 0;
        intercept = m.Y;
    } else if (p.Y == q.Y) { // pq horizontal: the bisector is vertical
        vertical = true;
        slope = 0;
        intercept = 0;
    } else {
        const double s = (double(q.Y) - p.Y) / (double(q.X) - p.X);
        slope = -1.0 / s;
        intercept = m.Y - slope * m.X;
    }
    return true;
}

namespace {

// Moves (x, y) onto the line y = slope x + intercept (slope not 0): the nearer of the
// horizontal and the vertical candidate, the vertical one on a tie.
void SnapToSlopedLine(double slope, double intercept, int32_t& x, int32_t& y) {
    // Both candidates are computed from the unchanged point. For y = 0.5 x and (10, 3) they are x
    // = 6, a shift of 4, and y = 5, a shift of 2, so y moves. On a nearly level line the x
    // candidate can lie far out; RoundToInt then clamps it and the y candidate wins.
    const int32_t xs = RoundToInt((double(y) - intercept) / slope);
    const int32_t ys = RoundToInt(slope * x + intercept);
    const double dh = std::fabs(double(xs) - x);
    const double dv = std::fabs(double(ys) - y);
    if (dh < dv)
        x = xs;
    else
        y = ys;
}

} // namespace

void SnapToLine(TPoint p, TPoint q, int32_t& x, int32_t& y) {
    double slope, intercept;
    bool vertical;
    // The line is taken as endless: the snapped point may lie beyond p or q.
    if (!LineEquation(p, q, slope, intercept, vertical)) return;
    if (vertical)
        x = p.X;
    else if (slope == 0)
        y = RoundToInt(intercept);
    else
        SnapToSlopedLine(slope, intercept, x, y);
}

void SnapToBisector(TPoint p, TPoint q, int32_t& x, int32_t& y) {
    double slope, intercept;
    bool vertical;
    if (!PerpendicularBisector(p, q, slope, intercept, vertical)) return;
    const TPoint m = MidPoint(p, q);
    if (vertical)
        x = m.X;
    else if (slope == 0)
        y = m.Y;
    else
        SnapToSlopedLine(slope, intercept, x, y);
}

void ParallelMeetsBisector(TPoint p, TPoint q, int32_t& x, int32_t& y) {
    if (p == q) return;
    const TPoint m = MidPoint(p, q);
    // For a vertical or level pq the parallel keeps one coordinate of the point, and the bisector
    // supplies the other from the midpoint. This also keeps s away from 0 and from a division by
    // 0.
    if (p.X == q.X) {
        y = m.Y;
        return;
    }
    if (p.Y == q.Y) {
        x = m.X;
        return;
    }
    // Parallel: y = s x + b1; bisector: y = -x / s + b2. They meet where
    // x (s + 1 / s) = b2 - b1; s + 1 / s = (s^2 + 1) / s is never 0 for a real s.
    const double s = (double(q.Y) - p.Y) / (double(q.X) - p.X);
    // With p (0, 0), q (4, 2) and the point (0, 10): s = 0.5, b1 = 10, s2 = -2, b2 = 5. They meet
    // at x = (5 - 10) / 2.5 = -2 and y = 9.
    const double b1 = y - s * x;
    const double s2 = -1.0 / s;
    const double b2 = m.Y - s2 * m.X;
    const double xi = (b2 - b1) / (s - s2);
    const double yi = s * xi + b1;
    x = RoundToInt(xi);
    y = RoundToInt(yi);
}

bool PointInRect(TPoint point, const TRect& rect) {
    return rect.Left <= point.X && point.X <= rect.Right && rect.Top <= point.Y && point.Y <= rect.Bottom;
}

TRect SegmentBoxInflated(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return TRect{ClampToInt(int64_t(std::min(x1, x2)) - 3), ClampToInt(int64_t(std::min(y1, y2)) - 3),
                 ClampToInt(int64_t(std::max(x1, x2)) + 3), ClampToInt(int64_t(std::max(y1, y2)) + 3)};
}

bool PointNearSegment(TPoint point, TPoint a, TPoint b, int32_t tolerance) {
    const double reach = double(tolerance) + 3;
    // A segment without length has no direction and would divide by 0 below, so a square of
    // half-width reach around the point is tested instead.
    if (a == b) return std::fabs(double(point.X) - a.X) <= reach && std::fabs(double(point.Y) - a.Y) <= reach;
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    const double cross = (double(point.X) - a.X) * dy - (double(point.Y) - a.Y) * dx;
    // The cross product divided by the segment's length is the distance from the line; comparing
    // squares saves the root.
    const double squaredDistance = cross * cross / (dx * dx + dy * dy);
    if (squaredDistance > reach * reach) return false;
    // The distance alone is measured from the endless line, so the box cuts off what lies past the
    // ends: for (0, 0)-(100, 0), the point (104, 0) has distance 0 but the box stops at 103.
    return PointInRect(point, SegmentBoxInflated(a.X, a.Y, b.X, b.Y));
}

bool PointNearLine(TPoint a, TPoint b, TPoint point) {
    return PointNearSegment(point, a, b, 1);
}

// ---- Regions and transforms ----------------------------------------------------------------

TRegion LineRegion(TPoint p1, TPoint p2) {
    // The end with the smaller x becomes the start, so the segment never points to the left and
    // the order of the arguments matters only for a vertical one.
    const TPoint start = p1.X <= p2.X ? p1 : p2;
    const TPoint end = p1.X <= p2.X ? p2 : p1;
    const double a = LineAngle(start, end);
    // The segment is laid level by turning its end about the start by -a. The band is then a plain
    // rectangle grown by 2, whose corners are turned back by a.
    const TPoint flat = RotatePointRad(start, end, -a);
    const TPoint corners[4] = {
        {ClampToInt(int64_t(start.X) - 2), ClampToInt(int64_t(start.Y) - 2)},
        {ClampToInt(int64_t(flat.X) + 2), ClampToInt(int64_t(start.Y) - 2)},
        {ClampToInt(int64_t(flat.X) + 2), ClampToInt(int64_t(flat.Y) + 2)},
        {ClampToInt(int64_t(start.X) - 2), ClampToInt(int64_t(flat.Y) + 2)},
    };
    QPolygon polygon;
    for (const TPoint& c : corners) {
        const TPoint r = RotatePointRad(start, c, a);
        polygon << QPoint(r.X, r.Y);
    }
    return TRegion::FromPolygon(polygon, fmAlternate);
}

TRegion RotatedRectRegion(TPoint corner, int32_t width, int32_t height, double angle) {
    const TPoint corners[4] = {
        corner,
        {ClampToInt(int64_t(corner.X) + width), corner.Y},
        {ClampToInt(int64_t(corner.X) + width), ClampToInt(int64_t(corner.Y) + height)},
        {corner.X, ClampToInt(int64_t(corner.Y) + height)},
    };
    QPolygon polygon;
    for (const TPoint& c : corners) {
        const TPoint r = RotatePointRad(corner, c, angle);
        polygon << QPoint(r.X, r.Y);
    }
    return TRegion::FromPolygon(polygon, fmAlternate);
}

void SetRotationTransform(TCanvas& canvas, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Maps x to c x - s y and y to s x + c y, the same sense as RotatePointRad but about the
    // canvas origin.
    canvas.SetWorldTransform(QTransform(c, s, -s, c, 0, 0));
}

void ResetTransform(TCanvas& canvas) {
    canvas.ResetWorldTransform();
}

int SplitCommaList(const QString& text, QStringList& parts) {
    parts.clear();
    QStringList split = text.split(QLatin1Char(','));
    // One empty part at the end is dropped: "a,,b," gives a, an empty part and b, and "a,," gives
    // a and one empty part. An empty text splits into a single empty part and so ends with none.
    if (!split.isEmpty() && split.last().isEmpty()) split.removeLast();
    if (split.size() > MaxSplitParts) return 0;
    parts = std::move(split);
    return int(parts.size());
}

int ParseCommandLine(const QString& line, QStringList& words) {
    words.clear();
    if (line.isEmpty()) return -1;
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        words << line;
        return 0;
    }
    // Words are gathered apart and moved over at the end, so a line with too many leaves the
    // caller's list empty.
    QStringList result;
    result << line.left(blank);
    QString current;
    for (qsizetype i = blank + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(',') || c == QLatin1Char(' ')) {
            // Each separator closes a word, even an empty one: "L 10, 20" yields 10, an empty word
            // and 20, hence 3, while "L 10,20 " yields 2.
            result << current;
            current.clear();
            // The first word does not count toward the limit. Testing here stops an overlong line
            // early instead of collecting it whole.
            if (result.size() - 1 > MaxSplitParts) return -1;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) result << current;
    if (result.size() - 1 > MaxSplitParts) return -1;
    words = std::move(result);
    return int(words.size()) - 1;
}

int32_t CheckedCoordinate(int32_t value) {
    if (!InCoordinateRange(value)) throw EStreamError();
    return value;
}

int32_t CoordDelta(int32_t to, int32_t from) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(to) - from, INT32_MIN, INT32_MAX));
}
