#pragma once
// Arcs, pies and chords and the curved segments of polylines as chains of cubic Bezier
// segments: the chain of a circular arc, its closure into a pie or a chord, hit tests and
// bounds of chains, the centre of an arc through two points, the smooth handles of a vertex.
//
// A Bezier chain is P0, P1, ..., P(3n): n cubic segments (P(3i), P(3i+1), P(3i+2), P(3i+3))
// sharing their end points. Angles here are radians from +x toward +y; an arc runs from its
// start angle toward increasing angles.

#include "Geometry.h"

#include <span>
#include <vector>

struct TRealPoint {
    double X = 0;
    double Y = 0;
    friend bool operator==(const TRealPoint&, const TRealPoint&) = default;
};
using TRealPointArray = std::vector<TRealPoint>;
// A Bezier chain with integer coordinates.
using TPointChain = std::vector<TPoint>;

// How an arc is closed.
enum TArcStyle : int32_t { asOpen = 0, asPie = 1, asChord = 2 };

// Samples taken along one segment by the hit test and the bounds (both ends included).
constexpr int BezierSamples = 501;

// The same direction as an angle in [-pi, pi). NaN and the infinities give 0.
double NormalizeAngle(double angle);
// The Bezier chain of the unit-circle arc from start to end (each segment at most a quarter
// turn). The array is emptied first; equal directions give no points.
void ArcToBezierPoints(TRealPointArray& points, double start, double end);
void RotatePointArray(TRealPointArray& points, double angle);
void ScalePointArray(TRealPointArray& points, double fx, double fy);
void TranslatePointArray(TRealPointArray& points, double dx, double dy);
// ArcToBezierPoints scaled by the radius and moved to the centre.
void EllipseArcPoints(TRealPointArray& points, double start, double end, double radius, TRealPoint centre);
// Every coordinate rounded (halves to even).
TPointChain RoundChain(const TRealPointArray& points);
// The integer chain of the arc about centre with radius (empty for equal directions).
TPointChain ArcChain(TPoint centre, double radius, double start, double end);
// Appends the closing points of a pie (end -> centre -> start) or a chord (end -> start);
// nothing for an open arc, an unknown style or an empty chain.
void ArcClosure(TPointChain& chain, TPoint centre, int32_t arcStyle);
// The point of the cubic segment at parameter t.
TRealPoint BezierPoint(TPoint p0, TPoint p1, TPoint p2, TPoint p3, double t);
// True when one of the samples of the segment lies within 5 units of the point in x and in y.
bool BezierSegmentHit(TPoint p0, TPoint p1, TPoint p2, TPoint p3, TPoint point);
// BezierSegmentHit over the chain's segments, stopping at the first hit.
bool BezierPathHit(std::span<const TPoint> chain, TPoint point);
// The arc's chain, closed by style, tested with BezierPathHit.
bool ArcHitTest(TPoint centre, int32_t radius, double start, double end, int32_t arcStyle, TPoint point);
// (minX, minY, maxX, maxY) of the segment's samples, each rounded.
TRect BezierSegmentBounds(TPoint p0, TPoint p1, TPoint p2, TPoint p3);
// The union of the segments' bounds, starting from P0; an empty chain gives the empty rect.
TRect BezierPathBounds(std::span<const TPoint> chain);
// Bounds of the arc's closed chain.
TRect ArcBounds(TPoint centre, int32_t radius, double start, double end, int32_t arcStyle);
// The centre of the circular arc with the given sweep (radians) whose chord is p1-p2.
TPoint ArcCentre(TPoint p1, TPoint p2, double sweep);
// The smooth handles of the vertex between previous and next: a quarter of the way toward
// each neighbour, turned apart so that both lie on one straight line through the vertex.
void SmoothHandles(TPoint previous, TPoint vertex, TPoint next, TPoint& towardPrevious, TPoint& towardNext);
