#include "SymbolMaker.h"

#include "Drawing.h"
#include "Ellipses.h"
#include "JCad.h"
#include "Lines.h"
#include "OndaError.h"
#include "PCDispositivo.h"
#include "Polylines.h"
#include "PuntiContatto.h"
#include "Rectangles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace {

// ---- colours of the families ($00BBGGRR) ---------------------------------------------------

constexpr TColor SourceFill = 0xC8F0FF;    // pale yellow
constexpr TColor TapFill = 0xD2F5D2;       // pale green
constexpr TColor SplitterFill = 0xFFE6C8;  // pale blue
constexpr TColor ActiveFill = 0xD7D7FF;    // pale red
constexpr TColor ModulatorFill = 0xFFD7EB; // pale violet
constexpr TColor OpticalFill = 0xB4E1FF;   // pale orange
constexpr TColor FittingFill = 0xDCDCDC;   // grey
constexpr TColor ToolFill = 0xF5F5F5;      // near white

constexpr int32_t WireWidth = 2;

enum TEdge { edLeft, edTop, edRight, edBottom };

// The signal's way through a symbol: the glyph is drawn in local coordinates where it flows
// along +x, then turned into the symbol's. Turn 0 flows right, 1 down, 2 left, 3 up.
struct TOrient {
    int32_t W = 0; // the symbol's size
    int32_t H = 0;
    int Turn = 0;

    int32_t LocalWidth() const { return Turn % 2 ? H : W; }
    int32_t LocalHeight() const { return Turn % 2 ? W : H; }
    TPoint ToSymbol(TPoint p) const {
        switch (Turn) {
        case 1:
            return {p.Y, p.X};
        case 2:
            return {W - p.X, p.Y};
        case 3:
            return {p.Y, H - p.X};
        default:
            return p;
        }
    }
    // Turns 0 to 2 are their own inverse.
    TPoint ToLocal(TPoint p) const { return Turn == 3 ? TPoint{H - p.Y, p.X} : ToSymbol(p); }
};

// One port with its wire, in local coordinates: from the port on the edge (At) inward to the
// content rectangle (End), then on to the glyph (Anchor, End when the glyph meets the pin).
struct TPin {
    TSymbolPort Port;
    TEdge Edge = edLeft; // in local coordinates
    TPoint At;
    TPoint End;
    TPoint Anchor;
    bool Input = false;       // inputs, mixer inputs, in/out ports
    bool Output = false;      // outputs, user outlets, source and amplifier outputs
    bool MixIn = false;       // a flagged input: joins after the amplification
    bool PassThrough = false; // a flagged amplifier output: fed before it
};

struct TBox {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    int32_t CX() const { return (Left + Right) / 2; }
    int32_t CY() const { return (Top + Bottom) / 2; }
};

int32_t Round(double v) {
    return static_cast<int32_t>(std::nearbyint(v));
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return lo <= hi ? std::clamp(v, lo, hi) : (lo + hi) / 2;
}

// The figures of one symbol in three layers of drawing order: the frame, the wires, the
// glyph. Points are local; the painter turns them into the symbol's.
class TSymbolPainter {
public:
    TSymbolPainter(TPCDrawing& drawing, const TOrient& orient) : FDrawing(drawing), FOrient(orient) {}

    TLayer* Layer() const { return FDrawing.LayerAt(0); }
    const TOrient& Orient() const { return FOrient; }

    void Frame(TColor fill) {
        FFrame = std::make_unique<TRectangle>(0, 0, FOrient.W, FOrient.H, 2, psSolid, clBlack, bsSolid, fill,
                                              Layer(), true, &FDrawing);
    }
    void Wire(TPoint a, TPoint b, int32_t rowStyle = rsNone) {
        if (a == b) return;
        FWires.push_back(MakeLine(a, b, WireWidth, rowStyle));
    }
    void Line(TPoint a, TPoint b, int32_t width = WireWidth, int32_t rowStyle = rsNone) {
        if (a == b) return;
        FGlyph.push_back(MakeLine(a, b, width, rowStyle));
    }
    void Shape(std::vector<TPoint> points, bool closed, TColor fill, int32_t width = WireWidth,
               bool filled = true) {
        for (TPoint& p : points)
            p = FOrient.ToSymbol(p);
        FGlyph.push_back(std::make_unique<TPolyline>(points, width, psSolid, clBlack,
                                                     filled ? bsSolid : bsClear, fill, rsNone, closed,
                                                     Layer(), true, &FDrawing));
    }
    void Curve(std::vector<TPoint> points, int32_t width = WireWidth) {
        for (TPoint& p : points)
            p = FOrient.ToSymbol(p);
        auto curve = std::make_unique<TPolyline>(points, width, psSolid, clBlack, bsClear, clWhite, rsNone,
                                                 false, Layer(), true, &FDrawing);
        curve->CurveAll();
        FGlyph.push_back(std::move(curve));
    }
    void Box(const TBox& box, TColor fill, int32_t width = WireWidth) {
        Shape({{box.Left, box.Top}, {box.Right, box.Top}, {box.Right, box.Bottom}, {box.Left, box.Bottom}},
              true, fill, width);
    }
    void Circle(TPoint c, int32_t r, TColor fill, bool filled = true, int32_t width = WireWidth) {
        c = FOrient.ToSymbol(c);
        FGlyph.push_back(std::make_unique<TCircle>(c.X, c.Y, r, width, psSolid, clBlack,
                                                   filled ? bsSolid : bsClear, fill, Layer(), true,
                                                   &FDrawing));
    }
    void Dot(TPoint c, int32_t r = 5) { Circle(c, r, clBlack, true, 1); }
    // An open arc; angles in radians from +x toward +y, in the symbol's own coordinates.
    void Arc(TPoint c, int32_t r, double from, double to) {
        c = FOrient.ToSymbol(c);
        FGlyph.push_back(std::make_unique<TArc>(c.X, c.Y, r, from, to, WireWidth, psSolid, clBlack, bsClear,
                                                clWhite, 0, Layer(), true, &FDrawing));
    }

    // Frame, wires and glyph into the symbol, in that order.
    void MoveInto(TPCDispositivo& symbol) {
        if (FFrame) symbol.AddFigure(std::move(FFrame));
        for (auto& figure : FWires)
            symbol.AddFigure(std::move(figure));
        for (auto& figure : FGlyph)
            symbol.AddFigure(std::move(figure));
        FWires.clear();
        FGlyph.clear();
    }

private:
    std::unique_ptr<TFigure> MakeLine(TPoint a, TPoint b, int32_t width, int32_t rowStyle) const {
        a = FOrient.ToSymbol(a);
        b = FOrient.ToSymbol(b);
        return std::make_unique<TLine>(a.X, a.Y, b.X, b.Y, width, psSolid, clBlack, rowStyle, Layer(), true,
                                       &FDrawing);
    }

    TPCDrawing& FDrawing;
    TOrient FOrient;
    std::unique_ptr<TFigure> FFrame;
    std::vector<std::unique_ptr<TFigure>> FWires;
    std::vector<std::unique_ptr<TFigure>> FGlyph;
};

// What a glyph works with: the content rectangle inside the pins and the pins, all local.
struct TGlyphContext {
    TSymbolPainter& Paint;
    TBox Content;
    std::vector<TPin>& Pins;

    TPin* MainInput() {
        for (TPin& pin : Pins)
            if (pin.Input && !pin.MixIn) return &pin;
        return nullptr;
    }
    TPin* MainOutput() {
        for (TPin& pin : Pins)
            if (pin.Output && !pin.PassThrough) return &pin;
        return nullptr;
    }
};

// ---- shared geometry ------------------------------------------------------------------------

TPoint Centroid(const std::vector<TPin>& pins, bool inputs) {
    int64_t x = 0, y = 0, n = 0;
    for (const TPin& pin : pins)
        if (inputs ? pin.Input : pin.Output) {
            x += pin.End.X;
            y += pin.End.Y;
            ++n;
        }
    if (n == 0) return {};
    return {static_cast<int32_t>(x / n), static_cast<int32_t>(y / n)};
}

// The meeting point of a fan: half-way between the inputs and the outputs.
TPoint Junction(const TGlyphContext& g) {
    const bool hasIn = std::any_of(g.Pins.begin(), g.Pins.end(), [](const TPin& p) { return p.Input; });
    const bool hasOut = std::any_of(g.Pins.begin(), g.Pins.end(), [](const TPin& p) { return p.Output; });
    const TPoint centre{g.Content.CX(), g.Content.CY()};
    const TPoint in = hasIn ? Centroid(g.Pins, true) : centre;
    const TPoint out = hasOut ? Centroid(g.Pins, false) : centre;
    return {(in.X + out.X) / 2, Clamp((in.Y + out.Y) / 2, g.Content.Top, g.Content.Bottom)};
}

// The point of a circle towards p.
TPoint OnCircle(TPoint c, int32_t r, TPoint p) {
    const double dx = p.X - c.X, dy = p.Y - c.Y;
    const double d = std::hypot(dx, dy);
    if (d < 1) return c;
    return {c.X + Round(dx / d * r), c.Y + Round(dy / d * r)};
}

// The foot of p on a horizontal wire from x1 to x2 at y, when it falls strictly inside.
std::optional<TPoint> OnWire(TPoint p, int32_t x1, int32_t x2, int32_t y) {
    if (x1 > x2) std::swap(x1, x2);
    if (p.X > x1 && p.X < x2 && p.Y != y) return TPoint{p.X, y};
    return std::nullopt;
}

// A sine of one period across [x1, x2] about y with amplitude a.
void Sine(TSymbolPainter& paint, int32_t x1, int32_t x2, int32_t y, int32_t a) {
    std::vector<TPoint> points;
    constexpr int Steps = 8;
    for (int i = 0; i <= Steps; ++i) {
        const double u = double(i) / Steps;
        points.push_back({x1 + Round((x2 - x1) * u), y - Round(a * std::sin(2 * std::numbers::pi * u))});
    }
    paint.Curve(points, WireWidth);
}

// A line from a to b ending in a filled arrowhead of length head at b.
void Arrow(TSymbolPainter& paint, TPoint a, TPoint b, int32_t head, int32_t width = 1) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double d = std::hypot(dx, dy);
    if (d < 1) return;
    const double ux = dx / d, uy = dy / d;
    const TPoint base{b.X - Round(ux * head), b.Y - Round(uy * head)};
    paint.Line(a, base, width);
    const double w = head * 0.45;
    paint.Shape({b,
                 {base.X + Round(-uy * w), base.Y + Round(ux * w)},
                 {base.X - Round(-uy * w), base.Y - Round(ux * w)}},
                true, clBlack, 1);
}

// A triangle pointing along +x from x0 to x1 about y with half-height h.
void Triangle(TSymbolPainter& paint, int32_t x0, int32_t x1, int32_t y, int32_t h) {
    paint.Shape({{x0, y - h}, {x1, y}, {x0, y + h}}, true, clWhite);
}

// ---- the glyphs -----------------------------------------------------------------------------

// A fan: every wire meets at one point.
void DrawSplitter(TGlyphContext& g) {
    const TPoint j = Junction(g);
    for (TPin& pin : g.Pins)
        if (pin.Input || pin.Output) pin.Anchor = j;
    g.Paint.Dot(j, 6);
}

// A white circle at c whose rim every wire reaches; its radius the content's smaller side
// divided by divisor, within [lo, hi].
int32_t RimCircle(TGlyphContext& g, TPoint c, int divisor, int32_t lo, int32_t hi) {
    const int32_t r = Clamp(std::min(g.Content.Width(), g.Content.Height()) / divisor, lo, hi);
    for (TPin& pin : g.Pins)
        if (pin.Input || pin.Output) pin.Anchor = OnCircle(c, r, pin.End);
    g.Paint.Circle(c, r, clWhite);
    return r;
}

// A fan through a coupler ring.
void DrawOpticalSplitter(TGlyphContext& g) {
    const TPoint j = Junction(g);
    RimCircle(g, j, 6, 8, 16);
    g.Paint.Dot(j, 4);
}

// A summing junction: a circle with a cross.
void DrawMixer(TGlyphContext& g) {
    const TPoint j = Junction(g);
    const int32_t r = RimCircle(g, j, 4, 12, 30);
    const int32_t a = Round(r * 0.7);
    g.Paint.Line({j.X - a, j.Y}, {j.X + a, j.Y});
    g.Paint.Line({j.X, j.Y - a}, {j.X, j.Y + a});
}

// A through line from the input to the output opposite it, and branches off it to the other
// outputs: arrows for a tap, sockets for an outlet.
void DrawTapLine(TGlyphContext& g, bool sockets) {
    TPin* in = g.MainInput();
    const TBox& c = g.Content;
    const int32_t y = in ? in->End.Y : c.CY();
    const int32_t x0 = in ? in->End.X : c.Left;
    TPin* through = nullptr;
    for (TPin& pin : g.Pins)
        if (pin.Output && pin.Edge == edRight &&
            (!through || std::abs(pin.End.Y - y) < std::abs(through->End.Y - y)))
            through = &pin;
    int32_t x1 = c.CX();
    if (through) {
        x1 = through->End.X;
        through->Anchor = {x1, y};
    }
    for (const TPin& pin : g.Pins)
        if (pin.Output && &pin != through) x1 = std::max(x1, pin.End.X);
    g.Paint.Line({x0, y}, {x1, y});
    for (TPin& pin : g.Pins) {
        if (!pin.Output || &pin == through) continue;
        const TPoint foot{Clamp(pin.End.X, x0, x1), y};
        pin.Anchor = pin.End; // the glyph draws the branch
        g.Paint.Dot(foot, 5);
        if (sockets && pin.Port.Kind == cpUscitaUtente) {
            g.Paint.Line(foot, pin.End);
            const TPoint mid{(foot.X + pin.End.X) / 2, (foot.Y + pin.End.Y) / 2};
            const int32_t length = std::max(std::abs(pin.End.X - foot.X), std::abs(pin.End.Y - foot.Y));
            const int32_t r = Clamp(length / 3, 8, 18);
            g.Paint.Circle(mid, r, clWhite);
            g.Paint.Dot(mid, std::max(3, r / 4));
        } else {
            Arrow(g.Paint, foot, pin.End, 12, WireWidth);
        }
    }
}

// The horizontal axis of an oriented glyph: the row of the first input when the first output
// stands in the same row, else the middle, kept h away from the content's edges.
int32_t Axis(TGlyphContext& g, int32_t h) {
    const TBox& c = g.Content;
    const TPin* in = g.MainInput();
    const TPin* out = g.MainOutput();
    int32_t y = c.CY();
    if (in && out && in->End.Y == out->End.Y)
        y = in->End.Y;
    else if (in && !out)
        y = in->End.Y;
    else if (out && !in)
        y = out->End.Y;
    return Clamp(y, c.Top + h, c.Bottom - h);
}

// Anchors of an active glyph whose body takes its inputs at x = inX (rows within inH of the
// axis) and gives its outputs at (outX, axis). Mix-in inputs and other outputs off the output
// side join the output wire where they stand above or below it; pass-through outputs and other
// inputs the input wire.
void AnchorActive(TGlyphContext& g, int32_t inX, int32_t inH, int32_t outX, int32_t axis) {
    TPin* in = g.MainInput();
    TPin* out = g.MainOutput();
    const int32_t inStart = in ? in->End.X : g.Content.Left;
    const int32_t outEnd = out ? out->End.X : g.Content.Right;
    for (TPin& pin : g.Pins) {
        if (!pin.Input && !pin.Output) continue;
        // After the body: its outputs, what joins them (mix-in and mixer inputs); before it:
        // its inputs, pass-through outputs and plain outputs fed by an input.
        const bool outputSide = (pin.Output && !pin.PassThrough && pin.Port.Kind != cpUscita) || pin.MixIn ||
                                pin.Port.Kind == cpIngressoMiscelatore;
        if (outputSide) {
            if (pin.Edge == edRight || &pin == out) {
                pin.Anchor = {outX, axis};
            } else if (auto foot = OnWire(pin.End, outX, outEnd, axis)) {
                pin.Anchor = *foot;
                g.Paint.Dot(*foot, 5);
            } else {
                pin.Anchor = {outX, axis};
            }
        } else {
            if (pin.Edge == edLeft || &pin == in) {
                pin.Anchor = {inX, Clamp(pin.End.Y, axis - inH, axis + inH)};
            } else if (auto foot = OnWire(pin.End, inStart, inX, axis)) {
                pin.Anchor = *foot;
                g.Paint.Dot(*foot, 5);
            } else {
                pin.Anchor = {inX, axis};
            }
        }
    }
}

struct TTriangleSpan {
    int32_t X0, X1, H;
};

TTriangleSpan TriangleSpan(const TBox& c, double share) {
    const int32_t length = Round(std::min(c.Width() * share, c.Height() * 0.9));
    const int32_t x0 = c.CX() - length / 2;
    return {x0, x0 + length, Clamp(Round(length * 0.55), 6, c.Height() / 2)};
}

// A triangle across the middle; returns its span and axis.
std::pair<TTriangleSpan, int32_t> AmplifierTriangle(TGlyphContext& g) {
    const TTriangleSpan t = TriangleSpan(g.Content, 0.5);
    const int32_t axis = Axis(g, t.H);
    AnchorActive(g, t.X0, t.H * 3 / 4, t.X1, axis);
    Triangle(g.Paint, t.X0, t.X1, axis, t.H);
    return {t, axis};
}

// An amplifier with automatic gain: the triangle crossed by an arrow.
void DrawAgcAmplifier(TGlyphContext& g) {
    const auto [t, axis] = AmplifierTriangle(g);
    const int32_t length = t.X1 - t.X0;
    Arrow(g.Paint, {t.X0 - length / 6, axis + t.H}, {t.X1 - length / 6, axis - t.H}, 10, 2);
}

// Two stages side by side, each with its own band: the input splits to both, both join the
// output.
void DrawTwoStageAmplifier(TGlyphContext& g) {
    const TBox& c = g.Content;
    const int32_t length = Round(std::min(c.Width() * 0.4, c.Height() * 0.4));
    const int32_t h = Clamp(Round(length * 0.45), 5, c.Height() / 4 - 3);
    const int32_t x0 = c.CX() - length / 2, x1 = x0 + length;
    const int32_t axis = Axis(g, 2 * h + 6);
    const int32_t split = x0 - Clamp(length / 3, 6, (x0 - c.Left) / 2 + 1);
    const int32_t join = x1 + Clamp(length / 3, 6, (c.Right - x1) / 2 + 1);
    AnchorActive(g, split, 0, join, axis);
    for (int32_t y : {axis - h - 6, axis + h + 6}) {
        g.Paint.Line({split, axis}, {split, y});
        g.Paint.Line({split, y}, {x0, y});
        g.Paint.Line({x1, y}, {join, y});
        g.Paint.Line({join, y}, {join, axis});
        Triangle(g.Paint, x0, x1, y, h);
    }
    g.Paint.Dot({split, axis}, 5);
    g.Paint.Dot({join, axis}, 5);
}

// Two sections one after the other.
void DrawInterstageAmplifier(TGlyphContext& g) {
    const TBox& c = g.Content;
    const int32_t length = Round(std::min(c.Width() * 0.3, c.Height() * 0.7));
    const int32_t h = Clamp(Round(length * 0.55), 6, c.Height() / 2);
    const int32_t gap = Clamp(length / 3, 6, 20);
    const int32_t x0 = c.CX() - length - gap / 2;
    const int32_t axis = Axis(g, h);
    AnchorActive(g, x0, h * 3 / 4, x0 + 2 * length + gap, axis);
    Triangle(g.Paint, x0, x0 + length, axis, h);
    g.Paint.Line({x0 + length, axis}, {x0 + length + gap, axis});
    Triangle(g.Paint, x0 + length + gap, x0 + 2 * length + gap, axis, h);
}

// A crossbar: a bus down from every input on the top edge and across to every output on the
// sides, with a dot where they meet.
void DrawMultiswitch(TGlyphContext& g) {
    const TBox& c = g.Content;
    g.Paint.Box(c, clWhite);
    std::vector<int32_t> columns, rows;
    for (TPin& pin : g.Pins) {
        pin.Anchor = pin.End;
        if (pin.Edge == edTop || pin.Edge == edBottom)
            columns.push_back(pin.End.X);
        else
            rows.push_back(pin.End.Y);
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int32_t x : columns)
        g.Paint.Line({x, c.Top}, {x, c.Bottom}, 1);
    for (int32_t y : rows)
        g.Paint.Line({c.Left, y}, {c.Right, y}, 1);
    for (int32_t x : columns)
        for (int32_t y : rows)
            g.Paint.Dot({x, y}, 4);
}

// A fishbone antenna on a mast within the box; returns the mast's foot.
TPoint DrawAntennaIn(TSymbolPainter& paint, const TBox& b) {
    const int32_t x = b.CX();
    const int32_t arm = std::max(6, b.Width() * 3 / 10);
    const int32_t step = std::max(4, b.Height() / 7);
    for (int i = 0; i < 3; ++i) {
        const int32_t y = b.Top + i * step;
        const int32_t a = arm - i * arm / 6;
        paint.Line({x - a, y}, {x, y + step}, 2);
        paint.Line({x + a, y}, {x, y + step}, 2);
    }
    paint.Line({x, b.Top}, {x, b.Bottom});
    return {x, b.Bottom};
}

// A dish opening to the right with its feed and head; returns the head's lower middle.
TPoint DrawDishIn(TSymbolPainter& paint, const TBox& b) {
    const int32_t r = std::max(8, std::min(b.Width() * 9 / 10, b.Height() * 11 / 20));
    const int32_t ry = Round(r * std::sin(std::numbers::pi / 3));
    const int32_t cy = b.Top + ry;
    const int32_t cx = b.Left + r;
    paint.Arc({cx, cy}, r, 2 * std::numbers::pi / 3, 4 * std::numbers::pi / 3);
    const int32_t rim = b.Left + r / 2; // the rim's x, where the arc ends
    const TPoint focus{cx - r / 5, cy};
    paint.Line({b.Left, cy}, focus, 1);
    const int32_t hw = std::max(4, r / 6), hh = std::max(3, r / 8);
    paint.Box({focus.X, cy - hh, focus.X + 2 * hw, cy + hh}, clWhite, 1);
    paint.Line({rim, cy + ry}, {rim, std::max(cy + ry, b.Bottom)}, 2);
    return {focus.X + hw, cy + hh};
}

// The anchors of a source: the wires of its outputs reach the mast or the head where they
// stand beside it, else its foot.
void AnchorSource(TGlyphContext& g, TPoint foot, int32_t fromY) {
    for (TPin& pin : g.Pins) {
        if (!pin.Output && !pin.Input) continue;
        if ((pin.Edge == edLeft || pin.Edge == edRight) && pin.End.Y >= fromY && pin.End.Y <= foot.Y)
            pin.Anchor = {foot.X, pin.End.Y};
        else
            pin.Anchor = foot;
    }
}

void DrawAntenna(TGlyphContext& g) {
    const TPoint foot = DrawAntennaIn(g.Paint, g.Content);
    AnchorSource(g, foot, g.Content.CY());
}

void DrawDish(TGlyphContext& g) {
    const TBox& c = g.Content;
    const TPoint head = DrawDishIn(g.Paint, {c.Left, c.Top, c.Right, c.Top + c.Height() * 7 / 10});
    const TPoint foot{head.X, c.Bottom};
    g.Paint.Line(head, foot, 1);
    AnchorSource(g, foot, head.Y);
}

// An antenna and a dish feeding one head end.
void DrawHeadEnd(TGlyphContext& g) {
    const TBox& c = g.Content;
    const int32_t half = c.Width() / 2;
    const int32_t top = c.Top + c.Height() * 6 / 10;
    DrawAntennaIn(g.Paint, {c.Left, c.Top, c.Left + half - 4, top}); // its mast reaches the head
    const TPoint d = DrawDishIn(g.Paint, {c.Left + half + 4, c.Top, c.Right, top - 10});
    const TBox head{c.Left + c.Width() / 5, top, c.Right - c.Width() / 5, c.Bottom};
    g.Paint.Line(d, {d.X, top}, 1);
    g.Paint.Box(head, clWhite);
    for (TPin& pin : g.Pins)
        if (pin.Output || pin.Input)
            pin.Anchor = {Clamp(pin.End.X, head.Left, head.Right), Clamp(pin.End.Y, head.Top, head.Bottom)};
}

// A generator: a circle with a sine wave.
void DrawModulator(TGlyphContext& g) {
    const TPoint centre{g.Content.CX(), g.Content.CY()};
    const int32_t r = RimCircle(g, centre, 3, 10, 60);
    Sine(g.Paint, centre.X - r * 6 / 10, centre.X + r * 6 / 10, centre.Y, r * 4 / 10);
}

// A converter: a square cut by its diagonal, the electrical side marked by a sine, the
// optical side by arrows of light (leaving for a transmitter, arriving for a receiver).
void DrawConverter(TGlyphContext& g, bool transmitter) {
    const TBox& c = g.Content;
    const int32_t side = std::min(c.Width(), c.Height()) * 8 / 10;
    TPin* in = g.MainInput();
    TPin* out = g.MainOutput();
    int32_t axis = c.CY();
    if (in && out && in->End.Y == out->End.Y) axis = in->End.Y;
    axis = Clamp(axis, c.Top + side / 2, c.Bottom - side / 2);
    const TBox s{c.CX() - side / 2, axis - side / 2, c.CX() + side / 2, axis + side / 2};
    AnchorActive(g, s.Left, side / 3, s.Right, axis);
    g.Paint.Box(s, clWhite);
    g.Paint.Line({s.Left, s.Bottom}, {s.Right, s.Top}, 1);
    const int32_t q = side / 4;
    // The electrical side: upper left for the transmitter, lower right for the receiver.
    const TPoint sine =
        transmitter ? TPoint{s.Left + q + 2, s.Top + q} : TPoint{s.Right - q - 2, s.Bottom - q};
    Sine(g.Paint, sine.X - q * 6 / 10, sine.X + q * 6 / 10, sine.Y, q / 3);
    const TPoint light = transmitter ? TPoint{s.Right - q, s.Bottom - q} : TPoint{s.Left + q, s.Top + q};
    const int32_t a = q * 7 / 10;
    for (int32_t dy : {-a / 2, a / 2})
        Arrow(g.Paint, {light.X - a, light.Y + dy}, {light.X + a, light.Y + dy}, 5);
}

// An F connector: a hexagonal nut, the body and the pin.
void DrawConnector(TGlyphContext& g) {
    const TBox& c = g.Content;
    const int32_t h = c.Height() / 2;
    const int32_t nut = std::max(6, c.Width() / 4);
    const int32_t y = c.CY();
    const int32_t x0 = c.Left + c.Width() / 10;
    g.Paint.Shape({{x0, y},
                   {x0 + nut / 4, y - h},
                   {x0 + nut * 3 / 4, y - h},
                   {x0 + nut, y},
                   {x0 + nut * 3 / 4, y + h},
                   {x0 + nut / 4, y + h}},
                  true, clWhite);
    const int32_t bodyEnd = c.Right - c.Width() / 5;
    g.Paint.Box({x0 + nut, y - h * 6 / 10, bodyEnd, y + h * 6 / 10}, clWhite);
    g.Paint.Line({bodyEnd, y}, {c.Right, y}, 3);
    for (TPin& pin : g.Pins)
        pin.Anchor = pin.End;
}

// A resistor to ground: a zigzag from the port, then the earth mark.
void DrawTerminator(TGlyphContext& g) {
    const TBox& c = g.Content;
    TPin* in = g.MainInput();
    const int32_t y = in ? Clamp(in->End.Y, c.Top, c.Bottom) : c.CY();
    const int32_t x0 = c.Left;
    const int32_t ground = c.Right - c.Width() / 6;
    const int32_t teeth = 6;
    const int32_t step = std::max(2, (ground - x0 - c.Width() / 8) / teeth);
    const int32_t a = std::max(4, std::min(c.Height() / 3, 14));
    TPoint p{x0, y};
    for (TPin& pin : g.Pins)
        if (pin.Input || pin.Output) pin.Anchor = p;
    for (int i = 0; i < teeth; ++i) {
        const TPoint next{x0 + (i + 1) * step, i == teeth - 1 ? y : (i % 2 == 0 ? y - a : y + a)};
        g.Paint.Line(p, next);
        p = next;
    }
    g.Paint.Line(p, {ground, y});
    const int32_t half = std::min(c.Height() / 2, 18);
    const int32_t spacing = std::max(3, (c.Right - ground) / 2);
    for (int i = 0; i < 3; ++i) {
        const int32_t x = ground + i * spacing;
        const int32_t h = half - i * half / 3;
        g.Paint.Line({x, y - h}, {x, y + h}, 2);
    }
}

// An arrow pointing along the signal: leaving the sheet (link to) or arriving (link from,
// with a notch at its back).
void DrawLink(TGlyphContext& g, bool notch) {
    const TBox& c = g.Content;
    const int32_t d = std::min(c.Height() / 2, c.Width() / 3);
    std::vector<TPoint> points{{c.Left, c.Top},
                               {c.Right - d, c.Top},
                               {c.Right, c.CY()},
                               {c.Right - d, c.Bottom},
                               {c.Left, c.Bottom}};
    if (notch) points.push_back({c.Left + d, c.CY()});
    g.Paint.Shape(points, true, clWhite);
    for (TPin& pin : g.Pins) {
        if (pin.Edge == edLeft)
            pin.Anchor = {notch ? c.Left + d : c.Left, Clamp(pin.End.Y, c.Top, c.Bottom)};
        else if (pin.Edge == edRight)
            pin.Anchor = {c.Right, c.CY()};
    }
}

// A comb: single conductors above the body, the bundle below.
void DrawComb(TGlyphContext& g) {
    const TBox& c = g.Content;
    const int32_t y0 = c.CY() - 6, y1 = c.CY() + 6;
    g.Paint.Box({c.Left, y0, c.Right, y1}, clWhite);
    constexpr int Teeth = 4;
    for (int i = 0; i < Teeth; ++i) {
        const int32_t x = c.Left + (2 * i + 1) * c.Width() / (2 * Teeth);
        g.Paint.Line({x, c.Top}, {x, y0}, 1);
    }
    const int32_t x = c.CX();
    g.Paint.Line({x, y1}, {x, c.Bottom}, 4);
    for (TPin& pin : g.Pins)
        pin.Anchor = pin.End;
}

struct TGlyph {
    void (*Draw)(TGlyphContext&);
    TColor Fill;
    bool Oriented;
};

const std::map<QString, TGlyph>& Glyphs() {
    static const std::map<QString, TGlyph> glyphs{
        {QStringLiteral("antenna"), {DrawAntenna, SourceFill, false}},
        {QStringLiteral("dish"), {DrawDish, SourceFill, false}},
        {QStringLiteral("headend"), {DrawHeadEnd, SourceFill, false}},
        {QStringLiteral("tap"), {[](TGlyphContext& g) { DrawTapLine(g, false); }, TapFill, true}},
        {QStringLiteral("outlet"), {[](TGlyphContext& g) { DrawTapLine(g, true); }, TapFill, true}},
        {QStringLiteral("splitter"), {DrawSplitter, SplitterFill, true}},
        {QStringLiteral("mixer"), {DrawMixer, SplitterFill, true}},
        {QStringLiteral("amplifier"), {[](TGlyphContext& g) { AmplifierTriangle(g); }, ActiveFill, true}},
        {QStringLiteral("amplifier-agc"), {DrawAgcAmplifier, ActiveFill, true}},
        {QStringLiteral("amplifier-2"), {DrawTwoStageAmplifier, ActiveFill, true}},
        {QStringLiteral("amplifier-interstage"), {DrawInterstageAmplifier, ActiveFill, true}},
        {QStringLiteral("multiswitch"), {DrawMultiswitch, ActiveFill, false}},
        {QStringLiteral("modulator"), {DrawModulator, ModulatorFill, false}},
        {QStringLiteral("optical-tx"), {[](TGlyphContext& g) { DrawConverter(g, true); }, OpticalFill, true}},
        {QStringLiteral("optical-rx"),
         {[](TGlyphContext& g) { DrawConverter(g, false); }, OpticalFill, true}},
        {QStringLiteral("optical-splitter"), {DrawOpticalSplitter, OpticalFill, true}},
        {QStringLiteral("connector"), {DrawConnector, FittingFill, false}},
        {QStringLiteral("terminator"), {DrawTerminator, FittingFill, true}},
        {QStringLiteral("link-to"), {[](TGlyphContext& g) { DrawLink(g, false); }, ToolFill, true}},
        {QStringLiteral("link-from"), {[](TGlyphContext& g) { DrawLink(g, true); }, ToolFill, true}},
        {QStringLiteral("comb"), {DrawComb, ToolFill, false}},
    };
    return glyphs;
}

bool IsInputKind(const TSymbolPort& p) {
    return p.Kind == cpIngresso || p.Kind == cpIngressoMiscelatore || p.Kind == cpInOut;
}
bool IsOutputKind(const TSymbolPort& p) {
    return p.Kind == cpUscita || p.Kind == cpUscitaUtente || p.Kind == cpUscitaSorgente ||
           p.Kind == cpUscitaAmpli;
}

TEdge EdgeOf(const TSymbolPort& p, int32_t w, int32_t h) {
    const bool inside = p.X >= 0 && p.X <= w && p.Y >= 0 && p.Y <= h;
    const bool vertical = p.X == 0 || p.X == w;
    const bool horizontal = p.Y == 0 || p.Y == h;
    if (!inside || vertical == horizontal)
        throw EOndaError(QStringLiteral("The port at (%1, %2) is not on an edge of the %3 x %4 symbol")
                             .arg(p.X)
                             .arg(p.Y)
                             .arg(w)
                             .arg(h));
    if (vertical) return p.X == 0 ? edLeft : edRight;
    return p.Y == 0 ? edTop : edBottom;
}

// The turn that makes the signal flow along +x: in at the first input's edge, else out at
// the first output's.
int TurnFor(const std::vector<TSymbolPort>& ports, int32_t w, int32_t h) {
    for (const TSymbolPort& p : ports)
        if (IsInputKind(p) && !(p.Kind == cpIngresso && p.Flag)) {
            static constexpr int fromInput[] = {0, 1, 2, 3}; // left, top, right, bottom
            return fromInput[EdgeOf(p, w, h)];
        }
    for (const TSymbolPort& p : ports)
        if (IsOutputKind(p)) {
            static constexpr int fromOutput[] = {2, 3, 0, 1};
            return fromOutput[EdgeOf(p, w, h)];
        }
    return 0;
}

// The edge of a port already known to lie on one (not at a corner), in local coordinates.
TEdge LocalEdge(TPoint local, int32_t w) {
    if (local.X == 0) return edLeft;
    if (local.X == w) return edRight;
    return local.Y == 0 ? edTop : edBottom;
}

} // namespace

const QStringList& SymbolGlyphs() {
    static const QStringList names = [] {
        QStringList list;
        for (const auto& [name, glyph] : Glyphs())
            list.append(name);
        return list;
    }();
    return names;
}

std::unique_ptr<TMSImmagine> MakeSymbolImage(TPCDrawing& drawing, int32_t width, int32_t height,
                                             const QString& glyphName, const std::vector<TSymbolPort>& ports,
                                             std::optional<uint32_t> fill) {
    const auto found = Glyphs().find(glyphName);
    if (found == Glyphs().end()) throw EOndaError(QStringLiteral("Unknown symbol glyph '%1'").arg(glyphName));
    if (width < SymbolMinimumSide || height < SymbolMinimumSide || width % SymbolGrid != 0 ||
        height % SymbolGrid != 0)
        throw EOndaError(QStringLiteral("A symbol of %1 x %2 is not allowed: each side a multiple of %3, at "
                                        "least %4")
                             .arg(width)
                             .arg(height)
                             .arg(SymbolGrid)
                             .arg(SymbolMinimumSide));
    const TGlyph& glyph = found->second;
    for (const TSymbolPort& p : ports)
        (void)EdgeOf(p, width, height);

    TOrient orient{width, height, glyph.Oriented ? TurnFor(ports, width, height) : 0};
    const int32_t w = orient.LocalWidth(), h = orient.LocalHeight();
    const int32_t inset = std::min(w, h) >= 80 ? 20 : 10;
    std::vector<TPin> pins;
    for (const TSymbolPort& port : ports) {
        TPin pin;
        pin.Port = port;
        pin.At = orient.ToLocal({port.X, port.Y});
        pin.Edge = LocalEdge(pin.At, w);
        switch (pin.Edge) {
        case edLeft:
            pin.End = {inset, pin.At.Y};
            break;
        case edRight:
            pin.End = {w - inset, pin.At.Y};
            break;
        case edTop:
            pin.End = {pin.At.X, inset};
            break;
        case edBottom:
            pin.End = {pin.At.X, h - inset};
            break;
        }
        pin.Anchor = pin.End;
        pin.Input = IsInputKind(port);
        pin.Output = IsOutputKind(port);
        pin.MixIn = port.Kind == cpIngresso && port.Flag;
        pin.PassThrough = port.Kind == cpUscitaAmpli && port.Flag;
        pins.push_back(pin);
    }

    TSymbolPainter paint(drawing, orient);
    paint.Frame(fill ? TColor(*fill) : glyph.Fill);
    TGlyphContext context{paint, {inset, inset, w - inset, h - inset}, pins};
    glyph.Draw(context);
    for (const TPin& pin : pins) {
        paint.Wire(pin.At, pin.End);
        paint.Wire(pin.End, pin.Anchor);
    }

    TPCDispositivo symbol(drawing.LayerAt(0), &drawing);
    symbol.BlockName = QStringLiteral("Symbol");
    paint.MoveInto(symbol);
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    symbol.GetExtent(maxX, maxY, minX, minY);
    if (minX != 0 || minY != 0 || maxX != width || maxY != height)
        throw EOndaError(
            QStringLiteral("The glyph '%1' leaves the %2 x %3 frame").arg(glyphName).arg(width).arg(height));
    auto image = std::make_unique<TMSImmagine>();
    symbol.SaveToStream(*image);
    image->SetPosition(0);
    image->Right = width;
    image->Bottom = height;
    return image;
}

QImage RenderSheetPage(TJCad& sheet, int32_t scale) {
    sheet.SetScale(scale);
    int32_t width = sheet.WorkWidth();
    int32_t height = sheet.WorkHeight();
    sheet.DrawingToPixels(width);
    sheet.DrawingToPixels(height);
    sheet.SetClientSize(QSize(width + 80, height + 80));
    sheet.HorizontalBar().SetPosition(0);
    sheet.VerticalBar().SetPosition(0);
    sheet.PaintEnabled = true;
    sheet.Refresh();
    // A sheet's drawing that is not shown paints only when it is looked at.
    sheet.PaintIfNeeded();
    return sheet.Bitmap().copy();
}
