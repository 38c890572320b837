// The figure creators of the drawing component and the operations that change the selected
// polylines, arcs and bitmap pictures, join lines into a polyline and clip a picture.

#include "Drawing.h"

#include "Ellipses.h"
#include "Lines.h"
#include "PictureFigures.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "TextFigure.h"
#include "UIServices.h"

#include <cmath>
#include <numbers>
#include <typeinfo>
#include <unordered_set>

// ---- Creators ------------------------------------------------------------------------------

namespace {

// Marked noreturn because the creators go on as if the check had passed. The exception leaves the
// creator before anything is added, and ExecuteCommand turns it into a message.
[[noreturn]] void RefuseFigure() {
    throw ENonvalidParameter();
}

bool PointInRange(int32_t x, int32_t y) {
    return InCoordinateRange(x) && InCoordinateRange(y);
}

// The box of an ellipse of those radii, turned by the angle (tenths of a degree) about its
// centre, lies in the drawing's coordinate range; radii are lengths, never negative.
bool EllipseInRange(int32_t cx, int32_t cy, int32_t radiusX, int32_t radiusY, int32_t angle) {
    // The sign has to be tested here, because hypot below would make a negative radius look like a
    // positive one.
    if (radiusX < 0 || radiusY < 0) return false;
    const double turn = double(angle) / 1800.0 * std::numbers::pi;
    const double c = std::cos(turn), s = std::sin(turn);
    // Half the width of the turned box is the root of (radiusX * c)² + (radiusY * s)², and half
    // the height swaps c and s. Radii 300 and 100 turned by 900 tenths give c = 0 and s = 1, so
    // the box reaches 100 sideways and 300 up and down.
    return RoundFigureInRange(cx, cy, std::hypot(radiusX * c, radiusY * s),
                              std::hypot(radiusX * s, radiusY * c));
}

// Every point the figure's record holds lies in the drawing's coordinate range (what a text's
// or a picture's size makes of its position).
bool RecordPointsInRange(const TFigure& figure) {
    // Points are numbered from 1 to PointCount inclusive, and so are the extra points below.
    for (int k = 1; k <= figure.PointCount; ++k)
        if (const TPoint p = figure.GetPoint(k); !PointInRange(p.X, p.Y)) return false;
    for (int k = 1; k <= figure.ExtraPointCount(); ++k)
        if (const TPoint p = figure.GetExtraPoint(k); !PointInRange(p.X, p.Y)) return false;
    return true;
}

} // namespace

TLayer* TPCDrawing::CreatorLayer(int n) const {
    // A layer number out of range falls back to layer 0 instead of failing, so layer 0 must exist
    // whenever a figure is created.
    return LayerInRange(n) ? FLayers[size_t(n)].get() : FLayers[0].get();
}

// The common end of the creators: checks the finished figure, hands it to the drawing, selects it
// if asked, tells the listener and gives back the handle. The creators check their own parameters
// first; this check covers points that only the built figure knows.
int32_t TPCDrawing::AddCreated(std::unique_ptr<TFigure> figure, bool select) {
    // Must come before AppendFigure: the figure still belongs to this function, so the exception
    // destroys it and the drawing stays unchanged.
    if (!RecordPointsInRange(*figure)) RefuseFigure();
    // Taken before the move, which leaves the unique_ptr empty. From then on the drawing owns the
    // figure and raw is a plain reference to it.
    TFigure* raw = figure.get();
    AppendFigure(std::move(figure));
    if (select) {
        raw->Select();
        HasSelection = true;
    }
    // Called once the figure is in the drawing and selected. The handler must leave the figure
    // alive, because its handle is read on the next line.
    if (OnObjectInserted) OnObjectInserted(this);
    return raw->Handle();
}

int32_t TPCDrawing::Line(int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth,
                         int32_t penStyle, TColor penColor, int32_t rowStyle, bool select) {
    if (!PointInRange(x1, y1) || !PointInRange(x2, y2)) RefuseFigure();
    return AddCreated(std::make_unique<TLine>(x1, y1, x2, y2, penWidth, penStyle, penColor, rowStyle,
                                              CreatorLayer(layer), true, this),
                      select);
}

int32_t TPCDrawing::Vertex(int layer, int32_t x, int32_t y, bool select) {
    if (!PointInRange(x, y)) RefuseFigure();
    return AddCreated(std::make_unique<TVertex>(x, y, CreatorLayer(layer), true, this), select);
}

int32_t TPCDrawing::PolyLine(int layer, std::span<const TPoint> points, int count, int32_t penWidth,
                             int32_t penStyle, TColor penColor, int32_t rowStyle, int32_t brushStyle,
                             TColor brushColor, bool closed, bool select) {
    // count is raised to 0 before the cast, as a negative one would become a huge size_t. With
    // four points, a count of 10 uses 4 and a count of -1 uses none.
    const size_t n = std::min(points.size(), size_t(std::max(count, 0)));
    // Too few points are no error: -1 tells the caller that nothing was made, and ExecuteCommand
    // compares with it. A point out of range throws instead.
    if (n < 2) return -1;
    for (const TPoint& p : points.first(n))
        if (!PointInRange(p.X, p.Y)) RefuseFigure();
    return AddCreated(std::make_unique<TPolyline>(points.first(n), penWidth, penStyle, penColor, brushStyle,
                                                  brushColor, rowStyle, closed, CreatorLayer(layer), true,
                                                  this),
                      select);
}

int32_t TPCDrawing::Polygon(int layer, std::span<const TPoint> points, int count, int32_t penWidth,
                            int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor,
                            bool select) {
    // A polygon is a closed polyline without a row style, so it shares the count rule, the range
    // check and the -1 result.
    return PolyLine(layer, points, count, penWidth, penStyle, penColor, rsNone, brushStyle, brushColor, true,
                    select);
}

int32_t TPCDrawing::EllipseByPoints(int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                    int32_t y3, int32_t penWidth, int32_t penStyle, TColor penColor,
                                    int32_t brushStyle, TColor brushColor, bool select) {
    if (!PointInRange(x1, y1) || !PointInRange(x2, y2) || !PointInRange(x3, y3)) RefuseFigure();
    std::unique_ptr<TEllipse> ellipse =
        TEllipse::CreateByPoints(TPoint{x1, y1}, TPoint{x2, y2}, TPoint{x3, y3}, penWidth, penStyle, penColor,
                                 brushStyle, brushColor, CreatorLayer(layer), true, this);
    // The radii and the angle are known only once the ellipse is built from its points, so the
    // range check follows the construction. On a refusal the unique_ptr frees the ellipse.
    if (!EllipseInRange(x1, y1, ellipse->RadiusX, ellipse->RadiusY, ellipse->Angle)) RefuseFigure();
    return AddCreated(std::move(ellipse), select);
}

int32_t TPCDrawing::Ellipse(int layer, int32_t cx, int32_t cy, int32_t radiusX, int32_t radiusY,
                            int32_t angle, int32_t penWidth, int32_t penStyle, TColor penColor,
                            int32_t brushStyle, TColor brushColor, bool select) {
    if (!EllipseInRange(cx, cy, radiusX, radiusY, angle)) RefuseFigure();
    return AddCreated(std::make_unique<TEllipse>(cx, cy, radiusX, radiusY, angle, penWidth, penStyle,
                                                 penColor, brushStyle, brushColor, CreatorLayer(layer), true,
                                                 this),
                      select);
}

int32_t TPCDrawing::Circle(int layer, int32_t cx, int32_t cy, int32_t radius, int32_t penWidth,
                           int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor,
                           bool select) {
    // A circle looks the same at any turn, so its radius serves as both half-sides of the box.
    if (radius < 0 || !RoundFigureInRange(cx, cy, radius, radius)) RefuseFigure();
    return AddCreated(std::make_unique<TCircle>(cx, cy, radius, penWidth, penStyle, penColor, brushStyle,
                                                brushColor, CreatorLayer(layer), true, this),
                      select);
}

int32_t TPCDrawing::Arc(int layer, int32_t cx, int32_t cy, int32_t radius, int32_t startAngle,
                        int32_t endAngle, int32_t penWidth, int32_t penStyle, TColor penColor,
                        int32_t brushStyle, TColor brushColor, int32_t arcStyle, bool select) {
    // The angles arrive in whole degrees and the figure takes radians: 90 becomes about 1.5708.
    constexpr double radiansPerDegree = 0.017453292519943295769;
    // The box of the full circle has to fit, even when the arc covers a small part of it.
    if (radius < 0 || !RoundFigureInRange(cx, cy, radius, radius)) RefuseFigure();
    return AddCreated(std::make_unique<TArc>(cx, cy, radius, startAngle * radiansPerDegree,
                                             endAngle * radiansPerDegree, penWidth, penStyle, penColor,
                                             brushStyle, brushColor, arcStyle, CreatorLayer(layer), true,
                                             this),
                      select);
}

int32_t TPCDrawing::Rectangle(int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth,
                              int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor,
                              bool select) {
    if (!PointInRange(x1, y1) || !PointInRange(x2, y2)) RefuseFigure();
    return AddCreated(std::make_unique<TRectangle>(x1, y1, x2, y2, penWidth, penStyle, penColor, brushStyle,
                                                   brushColor, CreatorLayer(layer), true, this),
                      select);
}

int32_t TPCDrawing::TextOut(int layer, int32_t x, int32_t y, int32_t angle, int32_t height, double hwRatio,
                            const QString& text, const QString& fontName, int32_t charset, bool select) {
    // Checks the position and the height alone; the points that follow from the text's size are
    // checked in AddCreated.
    if (!PointInRange(x, y) || !InCoordinateRange(height)) RefuseFigure();
    auto figure = std::make_unique<TText>(x, y, height, hwRatio, text, fontName, charset, CreatorLayer(layer),
                                          true, this);
    figure->Angle = angle;
    // The angle is set after construction, so the frame is worked out again before AddCreated
    // reads the figure's points.
    figure->RecalcTextFrame();
    return AddCreated(std::move(figure), select);
}

int32_t TPCDrawing::InsertBitmap(int layer, int32_t x, int32_t y, const QString& fileName, bool transparent,
                                 bool select) {
    if (!PointInRange(x, y)) RefuseFigure();
    auto figure = std::make_unique<TBMPObject>(x, y, fileName, CreatorLayer(layer), true, this);
    figure->SetTransparent(transparent);
    const int32_t handle = AddCreated(std::move(figure), select);
    // Redraws at once, while creators such as Line and Circle leave that to their caller, as
    // ExecuteCommand does after its command.
    Refresh();
    return handle;
}

int32_t TPCDrawing::InsertWMF(int layer, int32_t x, int32_t y, const QString& fileName, bool select) {
    if (!PointInRange(x, y)) RefuseFigure();
    const int32_t handle =
        AddCreated(std::make_unique<TWMFObject>(x, this, true, CreatorLayer(layer), fileName, y), select);
    // Unlike InsertBitmap, redraws only while painting is enabled.
    if (PaintEnabled) Refresh();
    return handle;
}

// ---- Polylines, arcs and pictures of the selection ------------------------------------------

namespace {

// Calls fn on every selected figure of class T (subclasses included).
template <class T, class F> void ForSelected(const std::vector<TFigure*>& figures, F fn) {
    // Figures of other types are passed over silently, so a mixed selection is fine and one
    // without a T changes nothing.
    for (TFigure* figure : figures)
        if (auto* typed = dynamic_cast<T*>(figure)) fn(*typed);
}

} // namespace

void TPCDrawing::CloseSelectedPolylines() {
    // There is no HasSelection test here or in the next three methods: with no polyline selected
    // they just redraw.
    ForSelected<TPolyline>(SelectedFigures(), [](TPolyline& p) { p.SetClosed(true); });
    Refresh();
}

void TPCDrawing::OpenSelectedPolylines() {
    ForSelected<TPolyline>(SelectedFigures(), [](TPolyline& p) { p.SetClosed(false); });
    Refresh();
}

void TPCDrawing::ConvertToBezier() {
    ForSelected<TPolyline>(SelectedFigures(), [](TPolyline& p) { p.CurveAll(); });
    Refresh();
}

void TPCDrawing::ConvertToPolyline() {
    ForSelected<TPolyline>(SelectedFigures(), [](TPolyline& p) { p.LineAll(); });
    Refresh();
}

void TPCDrawing::InvertArcsOfSelection() {
    if (!HasSelection) return;
    ForSelected<TArc>(SelectedFigures(), [](TArc& a) { a.InvertArc(); });
    Refresh();
}

void TPCDrawing::ArrangeArcStyleOfSelection(int32_t style) {
    if (!HasSelection) return;
    ForSelected<TArc>(SelectedFigures(), [style](TArc& a) { a.SetArcStyle(style); });
    Refresh();
}

void TPCDrawing::FlipImagesOfSelection(int32_t direction) {
    if (!HasSelection) return;
    ForSelected<TBMPObject>(SelectedFigures(), [direction](TBMPObject& b) {
        // 1 flips horizontally; any other value flips vertically.
        if (direction == 1)
            b.DoFlipHorizontal();
        else
            b.DoFlipVertical();
    });
    Refresh();
}

void TPCDrawing::SetTransparentOfSelection(bool value) {
    if (!HasSelection) return;
    ForSelected<TBMPObject>(SelectedFigures(), [value](TBMPObject& b) { b.SetTransparent(value); });
    Refresh();
}

// ---- Lines into a polyline -----------------------------------------------------------------

int32_t TPCDrawing::MakeSelectedLinesPolyline() {
    // Plain lines only: a subclass (a cable segment of the schematic) belongs to its owner.
    std::vector<TLine*> lines;
    for (TFigure* figure : SelectedFigures())
        if (typeid(*figure) == typeid(TLine)) lines.push_back(static_cast<TLine*>(figure));
    if (lines.empty()) return 0;
    // The chain starts with both ends of the first line; the others follow in selection order,
    // each from its point 1 to its point 2.
    std::vector<TPoint> points{lines.front()->GetPoint(1), lines.front()->GetPoint(2)};
    for (size_t i = 1; i < lines.size(); ++i) {
        // A shared corner is stored once: (0,0)-(10,0) and (10,0)-(10,5) give three points. Where
        // the next line starts elsewhere, its start is added as well and the polyline gets a side
        // across the gap. A line drawn the other way round is not reversed.
        if (lines[i]->GetPoint(1) != points.back()) points.push_back(lines[i]->GetPoint(1));
        points.push_back(lines[i]->GetPoint(2));
        // Nothing has been changed yet, so giving up here leaves the lines as they were.
        if (points.size() > size_t(MaxJoinedPoints)) return 0;
    }
    // Stops a single line, which has two points; two lines already give at least three.
    if (points.size() < 3) return 0;
    const TLine& first = *lines.front();
    // Built before the lines go, because pen, row style and layer are read from first. After
    // FreeFiguresWhere neither first nor the pointers in lines may be used.
    auto polyline = std::make_unique<TPolyline>(points, first.PenWidth, first.PenStyle, first.PenColor,
                                                bsSolid, 0, first.RowStyle, false, first.Layer, true, this);
    const std::unordered_set<const TFigure*> joined(lines.begin(), lines.end());
    FreeFiguresWhere([&joined](const TFigure& f) { return joined.count(&f) != 0; });
    TPolyline* raw = polyline.get();
    AppendFigure(std::move(polyline));
    raw->Select();
    if (OnObjectInserted) OnObjectInserted(this);
    HasSelection = true;
    return raw->Handle();
}

// ---- Clipping pictures ---------------------------------------------------------------------

namespace {

// A closed figure of the drawing core itself (no subclass).
bool IsClosedCoreFigure(const TFigure& f) {
    // typeid gives the exact type of the object, so a class derived from one of these does not
    // match, as it would with dynamic_cast.
    const std::type_info& t = typeid(f);
    if (t == typeid(TRectangle) || t == typeid(TCircle) || t == typeid(TEllipse)) return true;
    return t == typeid(TPolyline) && static_cast<const TPolyline&>(f).Closed;
}

} // namespace

bool TPCDrawing::ClipSelBitmapToSelFigure() {
    const std::vector<TFigure*> list = SelectedFigures();
    TBMPObject* picture = nullptr;
    TFigure* clip = nullptr;
    if (list.size() == 2) {
        for (int i = 0; i < 2; ++i) {
            auto* candidate = dynamic_cast<TBMPObject*>(list[size_t(i)]);
            // Both orders are tried, so it does not matter which of the two was selected first. A
            // picture that already has a clip figure is refused.
            if (candidate && !candidate->ClipFigure() && IsClosedCoreFigure(*list[size_t(1 - i)])) {
                picture = candidate;
                clip = list[size_t(1 - i)];
            }
        }
    }
    if (!picture) {
        UIServices().MessageBox(TMsgKind::Error, QStringLiteral("Error"),
                                QStringLiteral("Select a BitmapObj and a Closed Figure for Clipping"),
                                TMsgButtons::Ok);
        return false;
    }
    // The figure is deselected and its bindings are released while it is still in the drawing,
    // before ExtractFigure takes it out.
    clip->Deselect();
    ReleaseBindings(clip);
    std::unique_ptr<TFigure> taken = ExtractFigure(clip);
    taken->InspectorObject.reset();
    // Ownership passes from the drawing to the picture. clip stays a plain pointer to the same
    // figure, and the record below stores it as the picture's partner.
    picture->SetClipFigure(std::move(taken));
    auto record = std::make_unique<TUndoAction>(6);
    record->Add(picture, 0, 0, clip);
    AddUndoRecord(std::move(record));
    // Asked afresh, because the clip figure has left the selection while the picture may still be
    // in it.
    HasSelection = AnySelected();
    Refresh();
    return true;
}

void TPCDrawing::UnclipSelectedBitmaps() {
    auto record = std::make_unique<TUndoAction>(7);
    ForSelected<TBMPObject>(SelectedFigures(), [this, &record](TBMPObject& picture) {
        // Setting no clip figure hands the old one back to the caller. A picture without one gives
        // null and gets no entry in the record.
        std::unique_ptr<TFigure> clip = picture.SetClipFigure(nullptr);
        if (!clip) return;
        TFigure* raw = clip.get();
        raw->Deselect();
        // The drawing owns the figure again from here, which is why raw was taken first; it is
        // then selected as a figure of the drawing.
        AppendFigure(std::move(clip));
        raw->Select();
        record->Add(&picture, 0, 0, raw);
    });
    if (record->Count() > 0) HasSelection = true;
    // No test for an empty record is needed, since AddUndoRecord drops one. The count is read
    // above because the record is moved away here.
    AddUndoRecord(std::move(record));
    Refresh();
}
