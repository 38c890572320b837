// Metafile import: the drawing records of an enhanced metafile become figures of the drawing
// (lines, polylines with straight and curved segments, rectangles, ellipses, arcs), drawn with
// the pens and brushes the metafile selects, grouped and centred on a point.
//
// Record coordinates are scaled by the ratio of the metafile's frame to its bounds (hundredths
// of a millimetre a device pixel) divided by 63, and turned over where the metafile's y axis
// runs the other way than the drawing's: downward in map mode 1 (MM_TEXT) and in the scaling
// modes 7 and 8 when the window and viewport y extents share their sign, upward otherwise.

#include "Drawing.h"

#include "Ellipses.h"
#include "EmfFormat.h"
#include "Lines.h"
#include "Metafile.h"
#include "Polylines.h"
#include "Rectangles.h"

#include <QPolygon>
#include <cmath>
#include <unordered_map>

using namespace Emf;

namespace {

// A pen or a brush as the metafile created it.
struct TImportObject {
    bool IsPen = false;
    int32_t Style = 0;
    int32_t Width = 1;
    TColor Color = 0;
};

int32_t PenStyleOf(uint32_t style) {
    const uint32_t s = style & PS_STYLE_MASK;
    return s <= PS_INSIDEFRAME ? int32_t(s) : int32_t(psSolid);
}

int32_t BrushStyleOf(uint32_t style, uint32_t hatch) {
    if (style == BS_NULL) return bsClear;
    if (style == BS_HATCHED) return bsHorizontal + int32_t(std::min<uint32_t>(hatch, HS_DIAGCROSS));
    return bsSolid;
}

} // namespace

// The state of one import.
class TPCDrawing::TImport {
public:
    TImport(TPCDrawing& drawing, TLayer* layer, const TMetafile& metafile)
        : FDrawing(drawing), FLayer(layer), FMetafile(metafile) {
        const TMetafileHeader& h = metafile.Header();
        FRatio =
            std::abs(double(h.Frame.Right) - h.Frame.Left) / std::abs(double(h.Bounds.Right) - h.Bounds.Left);
    }

    // Every record up to the end record; the figures made, selected.
    std::vector<TFigure*> Run() {
        for (size_t i = 1; i < FMetafile.Records().size(); ++i) {
            const TMetafileRecordView r = FMetafile.RecordView(i);
            if (r.Type() == EMR_EOF) break;
            try {
                Record(r);
            } catch (const EOndaError&) {
                // A record that does not read as its type says makes nothing.
            }
        }
        return FMade;
    }

private:
    int32_t X(int64_t x) const {
        const int32_t v = RoundToInt(double(x) * FRatio / 63.0);
        return FDrawing.HorizontalZero() == vzRight ? AddCoord(FDrawing.WorkWidth(), -int64_t(v)) : v;
    }
    int32_t Y(int64_t y) const {
        const int32_t v = RoundToInt(double(y) * FRatio / 63.0);
        return MetafileDown() != (FDrawing.VerticalZero() == vzTop)
                   ? AddCoord(FDrawing.WorkHeight(), -int64_t(v))
                   : v;
    }
    TPoint P(int64_t x, int64_t y) const { return TPoint{X(x), Y(y)}; }
    bool MetafileDown() const {
        if (FMapMode == MM_TEXT) return true;
        if (FMapMode == MM_ANISOTROPIC || FMapMode == MM_ISOTROPIC)
            return int64_t(FWindowY) * FViewportY >= 0;
        return false;
    }

    template <class T> T* Made(std::unique_ptr<T> figure) {
        T* raw = figure.get();
        figure->RowStyle = rsNone;
        // Selected by its flag: the import groups its figures at once, grips are not needed.
        figure->Selected = true;
        FDrawing.AppendFigure(std::move(figure));
        FMade.push_back(raw);
        return raw;
    }

    // An open or closed polyline through the points with the current pen; nothing for fewer
    // than two points.
    TPolyline* Polyline(const std::vector<TPoint>& points, bool closed, int32_t brushStyle,
                        TColor brushColor) {
        if (points.size() < 2) return nullptr;
        return Made(std::make_unique<TPolyline>(points, FPenWidth, FPenStyle, FPenColor, brushStyle,
                                                brushColor, rsNone, closed, FLayer, true, &FDrawing));
    }

    std::vector<TPoint> Points(const TMetafileRecordView& r, uint32_t at, uint32_t count, bool wide) const {
        std::vector<TPoint> points;
        points.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            points.push_back(wide ? P(r.I32(at + 8 * i), r.I32(at + 8 * i + 4))
                                  : P(r.I16(at + 4 * i), r.I16(at + 4 * i + 2)));
        return points;
    }

    void PolyPoly(const TMetafileRecordView& r, bool closed) {
        const uint32_t polygons = r.U32(24);
        uint32_t at = 32 + 4 * polygons;
        for (uint32_t i = 0; i < polygons; ++i) {
            const uint32_t count = r.U32(32 + 4 * i);
            Polyline(Points(r, at, count, false), closed, FBrushStyle, FBrushColor);
            at += 4 * count;
        }
    }

    // Vertices at the positions 0, 3, 6 ...; each segment a curve through the control points
    // between them.
    void Bezier(const TMetafileRecordView& r) {
        const std::vector<TPoint> all = Points(r, 28, r.U32(24), false);
        std::vector<TPoint> vertices;
        for (size_t i = 0; i < all.size(); i += 3)
            vertices.push_back(all[i]);
        TPolyline* polyline = Polyline(vertices, false, FBrushStyle, FBrushColor);
        if (!polyline) return;
        for (int s = 1; s < int(vertices.size()); ++s) {
            polyline->SetSegmentType(s, sCurve);
            const size_t first = size_t(3 * (s - 1) + 1);
            if (TPlSegment* segment = polyline->Segment(s); segment && first + 1 < all.size()) {
                segment->ControlPoint1 = all[first];
                segment->ControlPoint2 = all[first + 1];
            }
        }
        FLastCurve = polyline;
    }

    // ARC, CHORD and PIE: an arc of the circle in the middle of the box, between the rays
    // through the start and end points, counter-clockwise as the metafile shows it.
    void ArcRecord(const TMetafileRecordView& r, int32_t arcStyle) {
        const int64_t l = r.I32(8), t = r.I32(12), rr = r.I32(16), b = r.I32(20);
        const TPoint centre = P((l + rr) / 2, (t + b) / 2);
        const int64_t rx = std::llabs(int64_t(X(rr)) - X(l)), ry = std::llabs(int64_t(Y(b)) - Y(t));
        double start = LineAngle(centre, P(r.I32(24), r.I32(28)));
        double end = LineAngle(centre, P(r.I32(32), r.I32(36)));
        // The drawing's angles run counter-clockwise on the screen when exactly one of its axes
        // is turned over for the screen; the metafile's run so on its own screen.
        const bool reversed =
            (FDrawing.VerticalZero() == vzTop) != (FDrawing.HorizontalZero() == vzRight) || !MetafileDown();
        if (reversed) std::swap(start, end);
        Made(std::make_unique<TArc>(centre.X, centre.Y, int32_t((rx + ry) / 4), start, end, FPenWidth,
                                    FPenStyle, FPenColor, FBrushStyle, FBrushColor, arcStyle, FLayer, true,
                                    &FDrawing));
    }

    void Record(const TMetafileRecordView& r) {
        switch (r.Type()) {
        case EMR_POLYBEZIER:
            Polyline(Points(r, 28, r.U32(24), true), false, bsSolid, 0);
            break;
        case EMR_POLYGON:
            Polyline(Points(r, 28, r.U32(24), true), true, bsSolid, 0);
            break;
        case EMR_POLYLINE:
            Polyline(Points(r, 28, r.U32(24), true), false, bsSolid, 0);
            break;
        case EMR_SETWINDOWEXTEX:
            FWindowY = r.I32(12);
            break;
        case EMR_SETVIEWPORTEXTEX:
            FViewportY = r.I32(12);
            break;
        case EMR_SETMAPMODE:
            FMapMode = r.U32(8);
            break;
        case EMR_MOVETOEX:
            FCurrent = P(r.I32(8), r.I32(12));
            break;
        case EMR_SELECTOBJECT: {
            const auto found = FObjects.find(r.U32(8));
            if (found == FObjects.end()) break;
            const TImportObject& o = found->second;
            if (o.IsPen) {
                FPenStyle = o.Style;
                FPenWidth = o.Width;
                FPenColor = o.Color;
            } else {
                FBrushStyle = o.Style;
                FBrushColor = o.Color;
            }
            break;
        }
        case EMR_CREATEPEN:
            FObjects[r.U32(8)] = TImportObject{true, PenStyleOf(r.U32(12)), r.I32(16), r.U32(24) & 0xFFFFFF};
            break;
        case EMR_CREATEBRUSHINDIRECT:
            FObjects[r.U32(8)] =
                TImportObject{false, BrushStyleOf(r.U32(12), r.U32(20)), 0, r.U32(16) & 0xFFFFFF};
            break;
        case EMR_ELLIPSE: {
            const int64_t l = r.I32(8), t = r.I32(12), rr = r.I32(16), b = r.I32(20);
            const TPoint centre = P((l + rr) / 2, (t + b) / 2);
            const auto radius = [](int32_t a, int32_t c) { return int32_t(std::llabs(int64_t(a) - c) / 2); };
            Made(std::make_unique<TEllipse>(centre.X, centre.Y, radius(X(rr), X(l)), radius(Y(b), Y(t)), 0,
                                            FPenWidth, FPenStyle, FPenColor, FBrushStyle, FBrushColor, FLayer,
                                            true, &FDrawing));
            break;
        }
        case EMR_RECTANGLE:
            Made(std::make_unique<TRectangle>(X(r.I32(16)), Y(r.I32(12)), X(r.I32(8)), Y(r.I32(20)),
                                              FPenWidth, FPenStyle, FPenColor, FBrushStyle, FBrushColor,
                                              FLayer, true, &FDrawing));
            break;
        case EMR_ARC:
            ArcRecord(r, asOpen);
            break;
        case EMR_PIE:
            ArcRecord(r, asPie);
            break;
        case EMR_CHORD:
            ArcRecord(r, asChord);
            break;
        case EMR_LINETO: {
            const TPoint end = P(r.I32(8), r.I32(12));
            Made(std::make_unique<TLine>(FCurrent.X, FCurrent.Y, end.X, end.Y, FPenWidth, FPenStyle,
                                         FPenColor, rsNone, FLayer, true, &FDrawing));
            FCurrent = end;
            break;
        }
        case EMR_CLOSEFIGURE:
            if (FLastCurve) FLastCurve->SetClosed(true);
            break;
        case EMR_POLYBEZIER16:
            Bezier(r);
            break;
        case EMR_POLYGON16:
            Polyline(Points(r, 28, r.U32(24), false), true, FBrushStyle, FBrushColor);
            break;
        case EMR_POLYLINE16:
            Polyline(Points(r, 28, r.U32(24), false), false, FBrushStyle, FBrushColor);
            break;
        case EMR_POLYPOLYLINE16:
            PolyPoly(r, false);
            break;
        case EMR_POLYPOLYGON16:
            PolyPoly(r, true);
            break;
        default:
            break;
        }
    }

    TPCDrawing& FDrawing;
    TLayer* FLayer;
    const TMetafile& FMetafile;
    double FRatio = 1;
    int32_t FPenWidth = 1;
    TColor FPenColor = 0;
    int32_t FPenStyle = psClear;
    int32_t FBrushStyle = bsClear;
    TColor FBrushColor = 0xFFFFFF;
    uint32_t FMapMode = MM_TEXT;
    int32_t FWindowY = 1;
    int32_t FViewportY = 1;
    TPoint FCurrent;
    // Pens and brushes by their index: the last made for an index is the one selected.
    std::unordered_map<uint32_t, TImportObject> FObjects;
    TPolyline* FLastCurve = nullptr;
    std::vector<TFigure*> FMade;
};

int32_t TPCDrawing::ImportMetafile(int layer, int32_t x, int32_t y, const TMetafile& metafile) {
    // Without bounds there is no scale to take the records by.
    const TRectL& bounds = metafile.Header().Bounds;
    if (bounds.Right <= bounds.Left || bounds.Bottom < bounds.Top) return 0;
    DeSelectAll(0);
    const std::vector<TFigure*> made = TImport(*this, CreatorLayer(layer), metafile).Run();
    if (made.empty()) return 0;
    HasSelection = true;
    const int32_t handle = GroupSelection();
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    Figures().back()->GetExtent(maxX, maxY, minX, minY);
    const int64_t centreX = (int64_t(minX) + maxX) / 2, centreY = (int64_t(maxY) + minY) / 2;
    MoveSelection(AddCoord(x, -centreX), AddCoord(y, -centreY));
    HasSelection = true;
    Refresh();
    if (OnObjectInserted) OnObjectInserted(this);
    return handle;
}

int32_t TPCDrawing::ImportWMF(int layer, const QString& fileName) {
    TMetafile metafile;
    metafile.LoadFromFile(fileName);
    return ImportMetafile(layer, 0, 0, metafile);
}
