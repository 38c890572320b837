#pragma once
// The shared vocabulary of the CAD component: points and rectangles in world units, colours,
// style ordinals and enumerations, the integer point geometry with which figures rotate,
// mirror, scale and hit-test themselves, the region and transform helpers of the drawing
// engine, code pages and text splitting, and the drawing's undo record.
//
// Conventions: world coordinates are signed 32-bit integers; angles of figures are tenths of
// a degree (900 is a right angle), directions measured from +x toward +y (atan2(dy, dx));
// colours are $00BBGGRR; reals become coordinates by rounding halves to the even neighbour.

#include "Canvas.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// The drawing's coordinate range: every position read from a file (a figure's points, a
// device's, a port's, a cable's path, a label's, a test point's) lies within
// [-MaxCoordinate, MaxCoordinate] - 26.8 km in tenths of a millimetre - so that sums and
// differences of a few of them stay well inside 32 bits.
constexpr int32_t MaxCoordinate = 1 << 28;
// Whether a position or length lies in the drawing's coordinate range.
constexpr bool InCoordinateRange(double value) {
    return value >= -MaxCoordinate && value <= MaxCoordinate;
}
// Whether the box of a round figure - a centre and its radii along x and y - lies in the
// drawing's coordinate range.
constexpr bool RoundFigureInRange(double cx, double cy, double rx, double ry) {
    return InCoordinateRange((cx < 0 ? -cx : cx) + (rx < 0 ? -rx : rx)) &&
           InCoordinateRange((cy < 0 ? -cy : cy) + (ry < 0 ? -ry : ry));
}
// The value when it lies in the drawing's coordinate range; a record holding a position outside
// it is damaged: EStreamError.
int32_t CheckedCoordinate(int32_t value);
// to - from, computed wide and kept within the 32-bit range.
int32_t CoordDelta(int32_t to, int32_t from);

// A rectangle by its edges; Normalized orders them.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
    int64_t Width() const { return int64_t(Right) - Left; }
    int64_t Height() const { return int64_t(Bottom) - Top; }
    TRect Normalized() const;
};

// Colours of the drawing ($00BBGGRR); clNoColor ("no colour") is the canvas's.
constexpr TColor clGreyed = 0xC0C0C0;    // figures on greyed layers, greyed grips
constexpr TColor clToolColor = 0x999999; // figures drawn unfinished (tools, rubber bands, ghosts)

// -1 marks a figure's pen width, pen style, line ends, brush colour or brush style as not set.
constexpr int32_t NotSet = -1;

// Line ends: "Right" is the line's second point, "Left" its first; "Solid" a filled
// arrowhead, "Light" an open one.
enum TRowStyle : int32_t {
    rsNone,
    rsRightSolid,
    rsLeftSolid,
    rsBothSolid,
    rsRightLight,
    rsLeftLight,
    rsBothLight
};
enum TSegmentType : int32_t { sLine, sCurve, sArc };
enum TPageLayout : int32_t {
    plA0,
    plA1,
    plA2,
    plA3,
    plA4,
    plA5,
    plA6,
    plB4,
    plB5,
    plTabloid,
    plLetter,
    plCustom
};
enum TPageOrient : int32_t { poLandscape, poPortrait };
enum TGuideTraces : int32_t { gtNone, gtNinty, gtThirty, gtFortyFive, gtSixty };

// The pen style a stored ordinal stands for: the identity for 0 to 6, solid for anything else
// (including "not set").
TPenStyle PenStyleFromOrdinal(int32_t ordinal);
// The brush style a stored ordinal stands for: the identity for 0 to 7, solid otherwise.
TBrushStyle BrushStyleFromOrdinal(int32_t ordinal);

// Mouse and drag events of the draw box, each with the sender first.
enum class TDragState { Enter, Leave, Move };
using TMouseTraceEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)>;
using TMousePushEvent =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TMousePullEvent =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TDropDragEvent = std::function<void(QObject* sender, QObject* source, int x, int y)>;
using TDragTraceEvent =
    std::function<void(QObject* sender, QObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragEndEvent = std::function<void(QObject* sender, QObject* target, int x, int y)>;
using TDragStartEvent = std::function<void(QObject* sender, QObject*& dragObject)>;

class TFigure;

// One record of the drawing's own undo list. Kinds: 0 changed in place, 1 inserted, 2 removed,
// 3 reordered, 4 group made, 5 group dissolved, 6 bitmap clipped to a figure, 7 clip removed.
// The record does not own its figures; whoever records removed figures keeps them alive.
class TUndoAction {
public:
    explicit TUndoAction(uint8_t kind) : Kind(kind) {}
    // Appends one figure with its values (kept parallel).
    void Add(TFigure* figure, int32_t firstValue = 0, int32_t secondValue = 0, TFigure* partner = nullptr);
    int Count() const { return int(Figures.size()); }

    uint8_t Kind = 0;
    std::vector<TFigure*> Figures;
    // Per figure: the former position in the drawing's figure list (kinds 2 and 3).
    std::vector<int32_t> FirstValues;
    // Per figure: the partner figure (kinds 6 and 7).
    std::vector<TFigure*> Partners;
    // Per figure: the new position (kind 3).
    std::vector<int32_t> SecondValues;
    // Kind 3: false moved to an end, true one step.
    bool OneStep = false;
};

// ---- Numbers -------------------------------------------------------------------------------

// A real rounded to the nearest integer, halves to even. NaN gives 0; values beyond the
// 32-bit range are clamped to its ends (so are the infinities).
int32_t RoundToInt(double value);
// The same without rounding: toward zero, NaN 0, clamped.
int32_t TruncToInt(double value);

// ---- Point and line geometry ---------------------------------------------------------------

// The point turned about the centre by the angle (tenths of a degree); positive angles
// decrease the direction measured with atan2(dy, dx).
TPoint RotatePoint(int32_t angle, TPoint centre, TPoint point);
// The point turned about the centre by the angle in radians: (dx cos a - dy sin a,
// dx sin a + dy cos a) added to the centre.
TPoint RotatePointRad(TPoint centre, TPoint point, double angle);
// Per coordinate: origin - round((origin - point) x percent / 100); 100 keeps it exactly.
TPoint ScalePoint(double percentX, double percentY, TPoint origin, TPoint point);
// The reflection of the point about the line through l1 and l2 (the point itself when the
// two line points coincide).
TPoint MirrorPoint(TPoint point, TPoint l1, TPoint l2);
// Direction from p to q in radians, in [0, 2 pi); 0 when p = q.
double LineAngle(TPoint p, TPoint q);
// The same in tenths of a degree, rounded; quadrant 1..4 set for off-axis directions and left
// unchanged on the axes.
int32_t LineAngleTenths(TPoint p, TPoint q, int& quadrant);
double PointDistanceF(TPoint p, TPoint q);
// The line through p and q as y = slope x + intercept; false when p = q; a vertical line is
// reported by the flag (slope and intercept 0).
bool LineEquation(TPoint p, TPoint q, double& slope, double& intercept, bool& vertical);
// The perpendicular bisector of pq in the same form; false when p = q.
bool PerpendicularBisector(TPoint p, TPoint q, double& slope, double& intercept, bool& vertical);
// The midpoint of p and q with the coordinates halved toward zero.
TPoint MidPoint(TPoint p, TPoint q);
// Moves (x, y) onto the line pq (nothing when p = q).
void SnapToLine(TPoint p, TPoint q, int32_t& x, int32_t& y);
// Moves (x, y) onto the perpendicular bisector of pq (nothing when p = q).
void SnapToBisector(TPoint p, TPoint q, int32_t& x, int32_t& y);
// Replaces (x, y) by the meeting point of the parallel to pq through it with the bisector
// of pq (nothing when p = q).
void ParallelMeetsBisector(TPoint p, TPoint q, int32_t& x, int32_t& y);
// Left <= x <= Right and Top <= y <= Bottom.
bool PointInRect(TPoint point, const TRect& rect);
// The box spanned by the two corners, normalised, grown by 3 on every side.
TRect SegmentBoxInflated(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Within tolerance + 3 of the segment ab (the line distance, and inside the segment's
// inflated box).
bool PointNearSegment(TPoint point, TPoint a, TPoint b, int32_t tolerance);
// PointNearSegment with tolerance 1.
bool PointNearLine(TPoint a, TPoint b, TPoint point);

// ---- Regions and transforms of the engine (device pixels) ----------------------------------

// A band 2 pixels around the segment.
TRegion LineRegion(TPoint p1, TPoint p2);
// The rectangle (x, y)-(x + w, y + h) turned about (x, y) by the angle in radians.
TRegion RotatedRectRegion(TPoint corner, int32_t width, int32_t height, double angle);
// Sets the canvas's world transform to the turn by the angle (radians), no offset.
void SetRotationTransform(TCanvas& canvas, double angle);
// Back to the identity transform.
void ResetTransform(TCanvas& canvas);

// The most parts SplitCommaList and ParseCommandLine accept.
constexpr int MaxSplitParts = 100;
// Splits the text at every ","; an empty part between two commas counts, an empty part after a
// last comma does not. Returns the number of parts; 0 (and no parts) when there would be more
// than MaxSplitParts.
int SplitCommaList(const QString& text, QStringList& parts);
// words[0] := the text before the first blank (the whole line without one); the rest is split
// at every "," and every blank into words[1], ... (empty words between separators count, an
// empty word at the end does not). Returns the number of words after the first, 0 when there
// are none, -1 for an empty line and -1 (with no words) when there would be more than
// MaxSplitParts after the first.
int ParseCommandLine(const QString& line, QStringList& words);
