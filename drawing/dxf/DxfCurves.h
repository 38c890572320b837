#pragma once
// The curves of DXF entities as points, for both DXF models of the program (the drawing's
// figure import and the DXF picture), so that the two draw a polyline's bulge arcs, an arc or an
// ellipse and a spline through the same points: the bulge arcs of polyline vertices, the points
// of circles, arcs and ellipses, and the points a spline is drawn through.
//
// Points are in the entity's own plane (its object coordinate system) unless said otherwise.

#include <cstddef>
#include <span>
#include <vector>

struct TDxfPoint {
    double X = 0;
    double Y = 0;
    double Z = 0;
    friend bool operator==(const TDxfPoint&, const TDxfPoint&) = default;
};

// A vertex of a polyline with the bulge of the segment that starts at it: the tangent of a
// quarter of the arc's angle, positive counter-clockwise, 0 for a straight segment.
struct TDxfBulgeVertex {
    TDxfPoint Point;
    double Bulge = 0;
};

// Points inserted between the two ends of a segment with a bulge.
constexpr int DxfBulgeArcPoints = 15;
// Smaller bulges leave their segments straight (the arc's height is under a millionth of its
// chord).
constexpr double DxfMinimumBulge = 1e-6;

// The points of a polyline with its bulge arcs: each vertex, followed by 15 points on the arc
// to the next vertex when its bulge is not 0 (nor below DxfMinimumBulge) (the last vertex's to the first when
// the polyline is closed). The arc points have z 0, as the vertices' plane.
std::vector<TDxfPoint> DxfBulgePoints(std::span<const TDxfBulgeVertex> vertices, bool closed);

// A circle, an arc or an elliptic arc: radii along its axes, the direction of its major axis
// (cosine, sine), the end and start angles in degrees.
struct TDxfArcParams {
    double RadiusX = 0;
    double RadiusY = 0;
    double Cos = 1;
    double Sin = 0;
    double End = 360;
    double Start = 0;
};

TDxfArcParams DxfCircleParams(double radius);
// The start within half a turn of 0, the end after it by at most a turn; equal angles (to the
// precision of a file's numbers) make a whole turn.
TDxfArcParams DxfArcParams(double radius, double startDegrees, double endDegrees);
// An ellipse of the major axis (relative to its centre, in its plane), the ratio of its minor
// axis to it and its start and end parameters in degrees.
TDxfArcParams DxfEllipseParams(const TDxfPoint& majorAxis, double ratio, double startDegrees,
                               double endDegrees);
// The points of the curve about the centre: round(span / 180 x 16), at least 4, from the start
// angle to the end angle (a full circle has 32); z is the centre's.
std::vector<TDxfPoint> DxfCurvePoints(const TDxfArcParams& arc, const TDxfPoint& centre);

// The points a spline is drawn through: its fit points when it has them, else its control
// points.
std::vector<TDxfPoint> DxfSplinePoints(std::vector<TDxfPoint> fitPoints,
                                       std::vector<TDxfPoint> controlPoints);

// The vector scaled to unit length; (0, 0, 1) for one of no length or no number.
TDxfPoint DxfUnitOrZ(const TDxfPoint& v);
// The axes of the object coordinate system of an extrusion direction (the arbitrary axis
// algorithm): x, y and the unit extrusion itself as z.
void DxfObjectAxes(const TDxfPoint& extrusion, TDxfPoint& ax, TDxfPoint& ay, TDxfPoint& n);

// An ellipse's centre and major axis are given in world coordinates; these give them in the
// object coordinate system of the extrusion direction (unit length), where the ellipse runs
// counter-clockwise like every other curve.
TDxfPoint DxfWorldToObject(const TDxfPoint& p, const TDxfPoint& extrusion);
TDxfPoint DxfObjectToWorld(const TDxfPoint& p, const TDxfPoint& extrusion);
