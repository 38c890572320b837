// The engine's dimension routines: extension lines, dimension line with its ends and leaders,
// and the label of horizontal, vertical and aligned dimensions.

#include "DrawEngine.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Saturates instead of wrapping: 3,000,000,000 comes back as 2,147,483,647. A leader end far
// outside the canvas then stays on the side where it belongs.
int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Callers add gaps and label widths in 64 bits and narrow the sum once, here, so that the steps in
// between cannot overflow.
TPoint Pt(int64_t x, int64_t y) {
    return TPoint{Clamp32(x), Clamp32(y)};
}

// 10 world units toward the dimension line.
int32_t Toward(int32_t from, int32_t to) {
    // Equal coordinates are not less, so they step by -10. Callers add the step to both ends of an
    // extension line.
    return from < to ? 10 : -10;
}

} // namespace

// What the three routines share: the fixed sizes in pixels, the pen, the ends, the label font
// and the region that grows from the bands of what is drawn.
class TDimensionPainter {
public:
    // Whether bands are collected is decided here, once: a region that already exists is left
    // alone. The painter keeps references to the region, the style and the canvas, so all of them
    // must outlive it.
    TDimensionPainter(TPCDrawEngine& engine, std::unique_ptr<TRegion>& region, const TDimensionStyle& style)
        : E(engine), C(*engine.FCanvas), S(style), FRegion(region), FBuild(!region), FSavedFont(C.Font()) {
        G = E.ToDeviceLength(80);
        G2 = E.ToDeviceLength(50);
        N = E.ToDeviceLength(10);
        H = E.ToDeviceLength(style.LabelHeight);
    }
    // The region is handed over only when the painter goes out of scope, so every return path of
    // the routines delivers it and puts the canvas font back. With no band collected the region
    // stays null.
    ~TDimensionPainter() {
        C.SetFont(FSavedFont);
        if (FBuild && FHasBand)
            FRegion = std::make_unique<TRegion>(std::move(FBands));
    }
    TDimensionPainter(const TDimensionPainter&) = delete;
    TDimensionPainter& operator=(const TDimensionPainter&) = delete;

    void Band(const TRegion& band) {
        if (!FBuild) return;
        if (FHasBand)
            FBands.Unite(band);
        else
            FBands = band;
        FHasBand = true;
    }
    // The box between two corners in any order.
    void Box(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, -RegionLimit, RegionLimit)); };
        Band(TRegion::FromRect(clamp(std::min(x1, x2)), clamp(std::min(y1, y2)), clamp(std::max(x1, x2) + 1),
                               clamp(std::max(y1, y2) + 1)));
    }
    // A piece of the dimension in pixels, arrowheads at the flagged ends when the end type asks
    // for them, and its band.
    void Segment(TPoint a, TPoint b, bool headAtA = false, bool headAtB = false) {
        E.SetupPen(S.Color, 1, psSolid);
        C.SetBrushColor(S.Color);
        C.SetBrushStyle(bsSolid);
        // Heads come first, while the brush is still solid. Two equal points give no direction, so
        // they get no head. The tip sits at the flagged end and the base lies toward the other
        // end.
        if (S.EndType == 1 && a != b) {
            if (headAtA) E.DrawHead(a, b, true, true);
            if (headAtB) E.DrawHead(b, a, true, true);
        }
        C.SetBrushStyle(bsClear);
        C.Line(a.X, a.Y, b.X, b.Y);
        Band(LineRegion(a, b));
    }
    // An extension line in world units and its band.
    void Extension(TPoint from, TPoint to) {
        E.DrawLine(from.X, from.Y, to.X, to.Y, S.Color, 1, psSolid, rsNone);
        Band(LineRegion(E.ToDevice(from), E.ToDevice(to)));
    }
    // The dot or the slanted tick at an end (pixels).
    void End(TPoint at) {
        if (S.EndType == 2) {
            // A region that is not null keeps the circle routine from building one that is not
            // needed.
            std::unique_ptr<TRegion> none = std::make_unique<TRegion>();
            E.DrawCircleDevice(at, N, none, bsSolid, S.Color, psSolid, 1, S.Color);
        } else if (S.EndType == 3) {
            Segment(Pt(int64_t(at.X) + N, int64_t(at.Y) - N), Pt(int64_t(at.X) - N, int64_t(at.Y) + N));
        }
    }
    // Selects the label font turned by the escapement (tenths); the label's width in pixels,
    // 0 without a label.
    int32_t LabelFont(int32_t escapement) {
        // Must run before Label, which relies on the font selected and the escapement remembered
        // here. An empty label leaves the canvas font alone, and its zero width drops out of the
        // leader lengths.
        if (S.Label.isEmpty()) return 0;
        TCanvasFont font;
        font.Name = S.FontName;
        font.Bold = S.Bold;
        font.Italic = S.Italic;
        font.Color = S.Color;
        C.SetFont(E.TextFont(font, H, 0.9, escapement));
        FEscapement = escapement;
        return C.TextExtent(S.Label).width();
    }
    // The label with its cell's top-left corner at p (pixels), over opaque white on the line.
    void Label(TPoint p) {
        if (S.Label.isEmpty()) return;
        if (S.TextLocation == 0) {
            // The white box is turned about p like the text, so that it hides the line just behind
            // the letters. A 40 by 12 cell at (100, 200) with escapement 900 covers x 100 to 112
            // and y 160 to 200. The sign changes because Qt turns clockwise on screen for positive
            // angles.
            const QSize cell = C.TextExtent(S.Label);
            QTransform placement;
            placement.translate(p.X, p.Y);
            placement.rotate(-FEscapement / 10.0);
            const QPolygon box = placement.mapToPolygon(QRect(0, 0, cell.width(), cell.height()));
            C.SetPenStyle(psClear);
            C.SetBrushColor(clWhite);
            C.SetBrushStyle(bsSolid);
            C.Polygon(box);
            C.SetPenStyle(psSolid);
        }
        C.SetBrushStyle(bsClear);
        C.TextOut(p.X, p.Y, S.Label);
    }
    // The top of the label's band for a line at y.
    int64_t BandTop(int64_t y) const {
        // With y = 100 and H = 20 the band starts at 80 (above the line), 100 (below it) or 90
        // (centred on it).
        return S.TextLocation == 1 ? y - H : S.TextLocation == 2 ? y : y - H / 2;
    }

    TPCDrawEngine& E;
    TCanvas& C;
    const TDimensionStyle& S;
    int32_t G = 0, G2 = 0, N = 0, H = 0;

private:
    std::unique_ptr<TRegion>& FRegion;
    bool FBuild;
    bool FHasBand = false;
    TRegion FBands;
    TCanvasFont FSavedFont;
    int32_t FEscapement = 0;
};


// The line lies at the height of p3 and spans the x range of p1 and p2. Labelings 1, 3 and 4 put
// the label out on the left, 2, 5 and 6 on the right, others between the ends; 3 to 6 also turn
// the leader and the text upright.
void TPCDrawEngine::DrawHDimLine(TPoint p1, TPoint p2, TPoint p3, std::unique_ptr<TRegion>& region,
                                 const TDimensionStyle& style) {
    TDimensionPainter d(*this, region, style);
    TPoint a = ToDevice(p1), b = ToDevice(p2);
    if (a.X > b.X) std::swap(a, b);
    const int64_t y = ToDevice(p3).Y;
    const int32_t labeling = style.Labeling;
    const bool upright = labeling >= 3 && labeling <= 6;
    // The width has to be known before the line is drawn, because the leader that carries the text
    // is lengthened by it.
    const int64_t w = d.LabelFont(upright ? 900 : 0);
    const int64_t g = d.G, h = d.H;

    for (TPoint p : {p1, p2}) {
        // From a point at y = 0 to a line at y = 200 the extension runs from 10 to 210: a gap at
        // the measured point and an overshoot past the line.
        const int32_t e = Toward(p.Y, p3.Y);
        d.Extension(Pt(p.X, int64_t(p.Y) + e), Pt(p.X, int64_t(p3.Y) + e));
    }
    const bool left = labeling == 1 || labeling == 3 || labeling == 4;
    const bool right = labeling == 2 || labeling == 5 || labeling == 6;
    if (a.X != b.X) {
        if (left) {
            // With the label outside, nothing is drawn between the ends; the two pieces beyond
            // them carry heads that point inward at each other.
            d.Segment(Pt(b.X, y), Pt(b.X + g, y), true);
            if (labeling == 1) {
                d.Segment(Pt(a.X - g - w, y), Pt(a.X, y), false, true);
            } else {
                d.Segment(Pt(a.X - g, y), Pt(a.X, y), false, true);
                d.Segment(Pt(a.X - g, y), Pt(a.X - g, labeling == 4 ? y + w + g / 2 : y - w - g / 2));
            }
        } else if (right) {
            d.Segment(Pt(a.X - g, y), Pt(a.X, y), false, true);
            if (labeling == 2) {
                d.Segment(Pt(b.X, y), Pt(b.X + g + w, y), true);
            } else {
                d.Segment(Pt(b.X, y), Pt(b.X + g, y), true);
                d.Segment(Pt(b.X + g, y), Pt(b.X + g, labeling == 6 ? y + w + g / 2 : y - w - g / 2));
            }
        } else {
            d.Segment(Pt(a.X, y), Pt(b.X, y), true, true);
        }
        if (style.EndType == 2) {
            for (TPoint p : {p1, p2}) {
                std::unique_ptr<TRegion> none = std::make_unique<TRegion>();
                DrawCircle(TPoint{p.X, p3.Y}, 10, none, bsSolid, style.Color, psSolid, 1, style.Color);
            }
        } else {
            d.End(Pt(a.X, y));
            d.End(Pt(b.X, y));
        }
    }
    if (style.Label.isEmpty()) return;
    if (upright) {
        // Upright text runs up from its start; its box is (x, y - w) to (x + h, y).
        const int64_t leader = labeling <= 4 ? a.X - g : b.X + g;
        const int64_t x = style.TextLocation == 1 ? leader - h : style.TextLocation == 2 ? leader : leader - h / 2;
        // With y = 200, g = 20 and w = 40, labelings 3 and 5 start the text at 196 and run up to
        // 156, beside a leader ending at 150; 4 and 6 start at 244 and run up to 204, beside one
        // going down to 250.
        const int64_t top = (labeling == 3 || labeling == 5) ? y - g / 2 + 6 : y + w + g / 2 - 6;
        d.Label(Pt(x, top));
        d.Box(x, top, x + h, top - w);
        return;
    }
    const int64_t band = d.BandTop(y);
    int64_t x = 0;
    if (labeling == 1) {
        x = a.X - g - w + 4;
    } else if (labeling == 2) {
        x = b.X + d.G2 + 4;
    } else {
        x = (int64_t(a.X) + b.X) / 2 - w / 2;
    }
    d.Label(Pt(x, band));
    d.Box(x, band, x + w, band + h);
}

// The line stands at the x of p3. The text direction is chosen the other way round from the
// horizontal case: labelings 1 and 2 keep it upright along the line, while 3 to 6 set it level
// beside a sideways leader.
void TPCDrawEngine::DrawVDimLine(TPoint p1, TPoint p2, TPoint p3, std::unique_ptr<TRegion>& region,
                                 const TDimensionStyle& style) {
    TDimensionPainter d(*this, region, style);
    TPoint a = ToDevice(p1), b = ToDevice(p2);
    if (a.Y > b.Y) std::swap(a, b);
    const TPoint anchor = ToDevice(p3);
    const int64_t x = anchor.X;
    const int32_t labeling = style.Labeling;
    const bool upright = labeling <= 2;
    const int64_t w = d.LabelFont(upright ? 900 : 0);
    const int64_t g = d.G, h = d.H;
    const int64_t tx = style.TextLocation == 1 ? x - h : style.TextLocation == 2 ? x : x - h / 2;

    for (TPoint p : {p1, p2}) {
        const int32_t e = Toward(p.X, p3.X);
        d.Extension(Pt(int64_t(p.X) + e, p.Y), Pt(int64_t(p3.X) + e, p.Y));
    }
    // Ends at the same height leave just the extension lines, with no line or label.
    if (a.Y == b.Y) return;
    // Upright labels: the box runs up from the start.
    auto uprightLabel = [&](int64_t top) {
        d.Label(Pt(tx, top));
        d.Box(tx, top, tx + h, top - w);
    };
    // Horizontal labels beside a leader at y.
    auto leaderLabel = [&](int64_t leaderY, bool toLeft) {
        // With x = 100, w = 40 and g = 20 the leader to the left ends at 50 with the text from 54
        // to 94; the one to the right ends at 150 with the text from 104 to 144.
        const int64_t end = toLeft ? x - w - g / 2 : x + w + g / 2;
        d.Segment(Pt(x, leaderY), Pt(end, leaderY));
        const int64_t lx = toLeft ? x - w - g / 2 + 4 : x + 4;
        const int64_t top = d.BandTop(leaderY);
        d.Label(Pt(lx, top));
        d.Box(lx, top, lx + w, top + h);
    };
    if (labeling == 1 || labeling == 3 || labeling == 4) {
        d.Segment(Pt(x, b.Y), Pt(x, b.Y + g), true);
        if (labeling == 1) {
            d.Segment(Pt(x, a.Y - g - w), Pt(x, a.Y), false, true);
            uprightLabel(a.Y - g + 4);
        } else {
            d.Segment(Pt(x, a.Y - g), Pt(x, a.Y), false, true);
            leaderLabel(a.Y - g, labeling == 3);
        }
    } else if (labeling == 2 || labeling == 5 || labeling == 6) {
        d.Segment(Pt(x, a.Y), Pt(x, a.Y - g), true);
        if (labeling == 2) {
            d.Segment(Pt(x, b.Y), Pt(x, b.Y + g + w), true);
            uprightLabel(b.Y + g + w - 4);
        } else {
            d.Segment(Pt(x, b.Y), Pt(x, b.Y + g), true);
            leaderLabel(b.Y + g, labeling == 5);
        }
    } else {
        d.Segment(Pt(x, a.Y), Pt(x, b.Y), true, true);
        // The text runs up from its start, so starting w / 2 below p3 centres it on the height of
        // p3, not on the middle of the line.
        uprightLabel(anchor.Y + w / 2);
    }
    if (style.EndType == 2) {
        for (TPoint p : {p1, p2}) {
            std::unique_ptr<TRegion> none = std::make_unique<TRegion>();
            DrawCircle(TPoint{p3.X, p.Y}, 10, none, bsSolid, style.Color, psSolid, 1, style.Color);
        }
    } else {
        d.End(Pt(x, a.Y));
        d.End(Pt(x, b.Y));
    }
}

// Positions are worked out in a frame turned about the left end, where the measured line is level,
// and back turns them to the screen before drawing. In that frame the layout resembles the
// horizontal one.
void TPCDrawEngine::DrawADimLine(TPoint p1, TPoint p2, TPoint p3, std::unique_ptr<TRegion>& region,
                                 const TDimensionStyle& style) {
    TDimensionPainter d(*this, region, style);
    TPoint d1 = ToDevice(p1), d2 = ToDevice(p2);
    // Ordering the ends by x keeps the turned text from running right to left.
    if (d1.X > d2.X) std::swap(d1, d2);
    const double angle = LineAngle(d1, d2);
    int quadrant = 0;
    const int32_t tenths = LineAngleTenths(d1, d2, quadrant);
    const TPoint a = d1;
    // For ends (100, 100) and (130, 140), 50 pixels apart, b becomes about (150, 100), level with
    // a; yd is the height of p3 in the same frame.
    const TPoint b = RotatePointRad(d1, d2, -angle);
    const int64_t yd = RotatePointRad(d1, ToDevice(p3), -angle).Y;
    const int64_t middle = (int64_t(a.X) + b.X) / 2;
    auto back = [&](int64_t x, int64_t y) { return RotatePointRad(d1, Pt(x, y), angle); };
    auto segment = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool headAtA = false, bool headAtB = false) {
        d.Segment(back(x1, y1), back(x2, y2), headAtA, headAtB);
    };
    // The labelings that turn a second leader are drawn as the plain leader on their side.
    const int32_t labeling = style.Labeling == 3 || style.Labeling == 4   ? 1
                             : style.Labeling == 5 || style.Labeling == 6 ? 2
                                                                          : style.Labeling;
    const bool horizontal = style.AlwaysHorizontal;
    const int64_t w = d.LabelFont(horizontal ? 0 : -tenths);
    const int64_t g = d.G, h = d.H, n = d.N;

    // With a.Y = 100, yd = 60 and n = 4 the extension lines run from 96 to 56, so gap and
    // overshoot both follow the side where p3 lies.
    const int64_t e = yd >= a.Y ? n : -n;
    segment(a.X, a.Y + e, a.X, yd + e);
    segment(b.X, b.Y + e, b.X, yd + e);

    // A label in the turned frame at (x, band top), or horizontal on the screen at p.
    auto turnedLabel = [&](int64_t x) {
        const TPoint p = back(x, d.BandTop(yd));
        d.Label(p);
        d.Band(RotatedRectRegion(p, int32_t(w), int32_t(h), angle));
    };
    auto screenLabel = [&](TPoint p) {
        d.Label(p);
        d.Box(p.X, p.Y, int64_t(p.X) + w, int64_t(p.Y) + h);
    };
    if (labeling == 1) {
        segment(horizontal ? a.X - g : a.X - g - w, yd, a.X, yd, false, true);
        segment(b.X, yd, b.X + g, yd, true);
        if (horizontal) {
            // A horizontal label cannot follow the turned leader, so a second, level one starts
            // where that ends and the text sits along it.
            const TPoint l = back(a.X - g, yd);
            d.Segment(l, Pt(l.X - w - g / 2, l.Y));
            screenLabel(Pt(l.X - w - g / 2 + 4, d.BandTop(l.Y)));
        } else {
            turnedLabel(a.X - w - g + 4);
        }
    } else if (labeling == 2) {
        segment(a.X - g, yd, a.X, yd, false, true);
        segment(b.X, yd, horizontal ? b.X + g : b.X + g + w, yd, true);
        if (horizontal) {
            const TPoint r = back(b.X + g, yd);
            d.Segment(r, Pt(r.X + w + g / 2, r.Y));
            screenLabel(Pt(r.X + 4, d.BandTop(r.Y)));
        } else {
            turnedLabel(b.X + g - 4);
        }
    } else {
        segment(a.X, yd, b.X, yd, true, true);
        if (horizontal) {
            const TPoint p = back(middle, yd - h / 2);
            screenLabel(Pt(p.X - w / 2, p.Y));
        } else {
            turnedLabel(middle - w / 2);
        }
    }
    if (style.EndType == 2) {
        for (int64_t x : {int64_t(a.X), int64_t(b.X)}) {
            std::unique_ptr<TRegion> none = std::make_unique<TRegion>();
            DrawCircleDevice(back(x, yd), d.N, none, bsSolid, style.Color, psSolid, 1, style.Color);
        }
    } else if (style.EndType == 3) {
        // Drawn through the turned frame, the ticks keep 45 degrees to the line at any slant.
        for (int64_t x : {int64_t(a.X), int64_t(b.X)})
            segment(x + n, yd - n, x - n, yd + n);
    }
}
