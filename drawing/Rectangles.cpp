/*
 * Builds, draws, resizes and saves a figure made of four free corner points. Corners 1 to 4 run
 * around the outline, so 1 lies opposite 3. AddGripHandles gives corners odd grip numbers and edge
 * middles even ones, and ResizeByGrip decodes the same numbers, so the two must change together. A
 * grip drag runs on a ghost: MakeGhost copies the corners, GripDragFeedback recomputes the ghost
 * from the source figure's corners, and GripDragEnd takes the result over.
 */
#include "Rectangles.h"

#include <cmath>
#include <numbers>

TRectangle::TRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
                       TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished,
                       TDrawingHost* drawing)
    : TFigure(layer, finished, drawing) {
    const TPoint corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (int k = 1; k <= 4; ++k) {
        SetRefPoint(k, corners[k - 1]);
        SetPoint(k, corners[k - 1]);
    }
    PenWidth = penWidth;
    PenStyle = penStyle;
    PenColor = penColor;
    BrushStyle = brushStyle;
    BrushColor = brushColor;
    TRectangle::InitDefaults();
    MakeDefaultName();
}

TRectangle::TRectangle(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

void TRectangle::InitDefaults() {
    PointCount = 4;
}

std::unique_ptr<TFigure> TRectangle::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    const TFigureDefaults d = drawing ? drawing->Defaults() : TFigureDefaults{};
    const TPoint a = tool.GetPoint(1), c = tool.GetPoint(3);
    return std::make_unique<TRectangle>(a.X, a.Y, c.X, c.Y, d.PenWidth, d.PenStyle, d.PenColor, d.BrushStyle,
                                        d.BrushColor, layer, true, drawing);
}

void TRectangle::AddGripHandles(std::vector<TModPoint*>& list) {
    for (int i = 0; i < 4; ++i) {
        const TPoint corner = GetPoint(i + 1);
        // The successor wraps around: for i = 3 the middle lies between corners 4 and 1 and gets
        // grip number 8.
        const TPoint middle = MidPoint(corner, GetPoint((i + 1) % 4 + 1));
        AddGrip(list, gkBox, gsSquare, 0xFF0000, 5, corner.X, corner.Y, 2 * i + 1);
        AddGrip(list, gkBox, gsSquare, 0xFF0000, 5, middle.X, middle.Y, 2 * i + 2);
    }
}

void TRectangle::BuildInspector() {
    if (!BeginInspector(QStringLiteral("Rectangle"))) return;
    AddShapeStyleProperties();
}

void TRectangle::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    RefreshShapeStyleValues();
}

void TRectangle::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    ApplyStyleProperty(propertyName, value);
    NotifyPropertyApplied(propertyName, value);
}

std::unique_ptr<TFigure> TRectangle::Copy() const {
    return BlankCopyOf(*this);
}

std::unique_ptr<TFigure> TRectangle::Clone() const {
    // The constructor makes an upright box from these two corners; the loop below overwrites all
    // four points, which keeps the shape of a turned rectangle.
    const TPoint a = GetRefPoint(1), c = GetRefPoint(3);
    auto copy = std::make_unique<TRectangle>(a.X, a.Y, c.X, c.Y, PenWidth, PenStyle, PenColor, BrushStyle,
                                             BrushColor, Layer, Finished, Drawing);
    copy->Angle = Angle;
    for (int k = 1; k <= 4; ++k) {
        copy->SetPoint(k, GetPoint(k));
        copy->SetRefPoint(k, GetRefPoint(k));
    }
    copy->RotationCentre = RotationCentre;
    copy->KeepAspect = KeepAspect;
    return copy;
}

void TRectangle::Draw(TPCDrawEngine& engine, bool greyed) {
    SetDrawMode(engine);
    const TPoint corners[4] = {GetPoint(1), GetPoint(2), GetPoint(3), GetPoint(4)};
    engine.DrawPolygon(corners, Region, BrushStyle, DrawColor(BrushColor, greyed), PenStyle, PenWidth,
                       DrawColor(PenColor, greyed));
}

bool TRectangle::ToolClick(int click, int32_t x, int32_t y) {
    if (click != 2) return false;
    ToolMove(1, x, y);
    return true;
}

void TRectangle::ToolMove(int click, int32_t x, int32_t y) {
    if (click != 1) return;
    // Corner 1 is the anchor: with it at (10, 20) and the mouse at (50, 80), corners 2, 3 and 4
    // become (50, 20), (50, 80) and (10, 80).
    const TPoint p1 = GetPoint(1);
    SetPoint(2, TPoint{x, p1.Y});
    SetPoint(3, TPoint{x, y});
    SetPoint(4, TPoint{p1.X, y});
}

std::unique_ptr<TFigure> TRectangle::MakeGhost() const {
    const TPoint a = GetPoint(1), c = GetPoint(3);
    auto ghost = std::make_unique<TRectangle>(a.X, a.Y, c.X, c.Y, 1, psSolid, clToolColor, bsClear, clWhite,
                                              nullptr, false, nullptr);
    for (int k = 1; k <= 4; ++k)
        ghost->SetPoint(k, GetPoint(k));
    ghost->KeepAspect = KeepAspect;
    return ghost;
}

namespace {

int Sign(int64_t v) {
    return v < 0 ? -1 : 1;
}

} // namespace

// Turns the corners and the mouse into the figure's own frame, where the edges are upright,
// applies plain x and y offsets there and turns the results back. All source corners are read into
// p before the first write, so source and target may be the same figure. A grip number outside 1
// to 8 leaves target as it is.
void TRectangle::ResizeByGrip(const TFigure& source, TFigure& target, int32_t gripIndex, int32_t x,
                              int32_t y) {
    const TPoint p[5] = {{}, source.GetPoint(1), source.GetPoint(2), source.GetPoint(3), source.GetPoint(4)};
    // The frame angle from the edge P4 -> P3, in tenths of a degree.
    const int64_t fdx = int64_t(p[3].X) - p[4].X, fdy = int64_t(p[3].Y) - p[4].Y;
    int32_t frame = 0;
    // An edge from (0, 0) to (100, 100) gives -450. A level edge keeps 0 and skips the rotations;
    // a vertical one would divide by zero and is set to 900. An edge and its reverse give the same
    // angle, which is enough to make the sides upright.
    if (fdx != 0 && fdy != 0)
        frame = -RoundToInt(std::atan(double(fdy) / double(fdx)) * 180.0 / std::numbers::pi * 10.0);
    else if (fdx == 0)
        frame = 900;
    const TPoint pivot = p[4];
    auto unturn = [&](TPoint q) { return frame == 0 ? q : RotatePoint(-frame, pivot, q); };
    auto turnBack = [&](TPoint q) { return frame == 0 ? q : RotatePoint(frame, pivot, q); };
    const TPoint mouse = unturn(TPoint{x, y});

    auto moveAndWrite = [&](int index, int64_t dx, int64_t dy) {
        target.SetPoint(index, turnBack(OffsetPoint(unturn(p[index]), dx, dy)));
    };

    switch (gripIndex) {
    case 1:
    case 3:
    case 5:
    case 7: {
        // Dragged corner C, its neighbour A sharing C's frame x, B sharing its frame y, and
        // the opposite corner O that stays.
        static constexpr int corners[8][3] = {{1, 4, 2}, {}, {2, 3, 1}, {}, {3, 2, 4}, {}, {4, 1, 3}, {}};
        const int c = corners[gripIndex - 1][0], a = corners[gripIndex - 1][1], b = corners[gripIndex - 1][2];
        // The opposite corner is two places further round: c = 3 gives (3 + 1) % 4 + 1 = 1.
        const int o = (c + 1) % 4 + 1;
        const TPoint cu = unturn(p[c]);
        int64_t dx = int64_t(mouse.X) - cu.X;
        int64_t dy = int64_t(mouse.Y) - cu.Y;
        // The direction with the larger relative change leads and the other follows. With a 200 x
        // 100 box and corner 3 dragged outward by (40, 5), u is 0.2 and v is 0.05, so dy becomes
        // 20 and the box 240 x 120. If a side has length 0 there is no ratio to keep, and the drag
        // stays free.
        if (source.KeepAspect) {
            const double s = PointDistanceF(p[1], p[2]);
            const double t = PointDistanceF(p[2], p[3]);
            if (s > 0 && t > 0) {
                const TPoint ou = unturn(p[o]);
                // These signs point from the fixed corner to the dragged one, so that the
                // following side grows or shrinks together with the leading one, whichever corner
                // is held.
                const int outX = Sign(int64_t(cu.X) - ou.X), outY = Sign(int64_t(cu.Y) - ou.Y);
                const double u = std::fabs(double(dx)) / s, v = std::fabs(double(dy)) / t;
                if (u > v) {
                    const bool outward = Sign(dx) == outX;
                    dy = int64_t(RoundToInt(u * t)) * (outward ? outY : -outY);
                } else {
                    const bool outward = dy != 0 && Sign(dy) == outY;
                    dx = int64_t(RoundToInt(s * v)) * (outward ? outX : -outX);
                }
            }
        }
        // Each neighbour takes only the offset of the coordinate it shares with C, which keeps the
        // corners right-angled.
        moveAndWrite(c, dx, dy);
        moveAndWrite(a, dx, 0);
        moveAndWrite(b, 0, dy);
        target.SetPoint(o, p[o]);
        break;
    }
    case 2:
    case 4:
    case 6:
    case 8: {
        static constexpr int edges[8][2] = {{}, {1, 2}, {}, {2, 3}, {}, {3, 4}, {}, {4, 1}};
        const int e1 = edges[gripIndex - 1][0], e2 = edges[gripIndex - 1][1];
        const TPoint middle = unturn(MidPoint(p[e1], p[e2]));
        // Grips 2 and 6 sit on edges 1-2 and 3-4, which run along the frame's x, so only the
        // mouse's y counts; for grips 4 and 8 only its x does.
        const bool acrossY = gripIndex == 2 || gripIndex == 6;
        const int64_t offset = acrossY ? int64_t(mouse.Y) - middle.Y : int64_t(mouse.X) - middle.X;
        for (int k = 1; k <= 4; ++k)
            target.SetPoint(k, p[k]);
        moveAndWrite(e1, acrossY ? 0 : offset, acrossY ? offset : 0);
        moveAndWrite(e2, acrossY ? 0 : offset, acrossY ? offset : 0);
        break;
    }
    default:
        break;
    }
}

void TRectangle::GripDragFeedback(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                                  Qt::KeyboardModifiers) {
    if (!ghost) return;
    const TFigure& source = grip.Figure ? *grip.Figure : *this;
    ResizeByGrip(source, *ghost, grip.Index, x, y);
}

void TRectangle::GripDragEnd(TDrawingHost*, const TModPoint&, TFigure* ghost, int32_t, int32_t,
                             Qt::KeyboardModifiers) {
    if (ghost)
        for (int k = 1; k <= 4; ++k)
            SetPoint(k, ghost->GetPoint(k));
    // Without a ghost the corners stay, but the region is still dropped and the figure still
    // marked as changed.
    DropRegion();
    Dirty = true;
}

void TRectangle::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    SaveBrushFields(stream);
}

void TRectangle::LoadField(const TFigureField& field) {
    LoadBrushField(field);
}
