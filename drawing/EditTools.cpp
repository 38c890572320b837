/*
 * Turns mouse clicks into operations on the drawing's selection. RubberForPoint makes a tool with
 * its points all at the first click, ToolMove shifts the point that the next click will fix, and
 * ToolClick fixes it and returns true at the last one. CompleteTool then calls the drawing's
 * operation with what the points give and returns null, as there is no figure to insert. Draw
 * works in XOR, so a tool's points must be the same when its lines are erased as when they were
 * drawn.
 */
#include "EditTools.h"

#include "Drawing.h"

#include <cstdlib>

namespace {

// The grey line of the tools, in XOR.
void RubberLine(TPCDrawEngine& engine, TPoint a, TPoint b) {
    engine.DrawLine(a.X, a.Y, b.X, b.Y, clToolColor, 1, psSolid, rsNone);
}

// Null for a null host and for a host that is not a TPCDrawing; the CompleteTool methods then do
// nothing.
TPCDrawing* DrawingOf(TDrawingHost* host) {
    return dynamic_cast<TPCDrawing*>(host);
}

// A tool of class T with every point at (x, y).
template <class T> std::unique_ptr<TFigure> ToolAt(int32_t x, int32_t y) {
    auto tool = std::make_unique<T>(nullptr, nullptr, false);
    // The three-argument constructors leave InitDefaults to the caller, and the loop below needs
    // the PointCount it sets.
    tool->InitDefaults();
    for (int k = 1; k <= tool->PointCount; ++k)
        tool->SetPoint(k, TPoint{x, y});
    return tool;
}

int32_t Direction(TPoint from, TPoint to) {
    int quadrant = 0;
    return LineAngleTenths(from, to, quadrant);
}

// How many times the spacing fits in the extent; 0 for no spacing.
int64_t Fits(int32_t base, int32_t spacing, int32_t extent) {
    // Widened to 64 bits because the difference of two int32_t values can overflow. Only sizes
    // count, not sides: base 100, spacing 130 and extent 200 give step 30 and 100 / 30 = 3.
    const int64_t step = std::llabs(int64_t(spacing) - base);
    return step == 0 ? 0 : std::llabs(int64_t(extent) - base) / step;
}

} // namespace

// ---- Turning and the polar array -----------------------------------------------------------

TRotate::TRotate(TPoint centre, TPoint first, TPoint second) : TFigure(nullptr, false, nullptr) {
    TRotate::InitDefaults();
    SetPoint(1, centre);
    SetPoint(2, first);
    SetPoint(3, second);
    MakeDefaultName();
}

TRotate::TRotate(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

std::unique_ptr<TFigure> TRotate::RubberForPoint(int32_t x, int32_t y) {
    return ToolAt<TRotate>(x, y);
}

// Takes the second direction from the first, in this order, and does not bring the result into one
// turn: directions of 300 and 1200 tenths give -900.
int32_t TRotate::TurnAngle() const {
    return Direction(GetPoint(1), GetPoint(2)) - Direction(GetPoint(1), GetPoint(3));
}

std::unique_ptr<TFigure> TRotate::CompleteTool(TDrawingHost* drawing, TLayer*, TFigure& tool) {
    auto* rotate = dynamic_cast<TRotate*>(&tool);
    if (TPCDrawing* d = DrawingOf(drawing); d && rotate)
        d->RotateSelection(rotate->TurnAngle(), tool.GetPoint(1));
    return nullptr;
}

void TRotate::Draw(TPCDrawEngine& engine, bool) {
    engine.SetPenMode(pmXor);
    RubberLine(engine, GetPoint(1), GetPoint(2));
    RubberLine(engine, GetPoint(1), GetPoint(3));
}

// Point 1 is already in place from RubberForPoint, so the clicks that count are 2 and 3.
bool TRotate::ToolClick(int click, int32_t x, int32_t y) {
    if (click == 2 || click == 3) SetPoint(click, TPoint{x, y});
    return click == 3;
}

void TRotate::ToolMove(int click, int32_t x, int32_t y) {
    if (click == 1 || click == 2) SetPoint(click + 1, TPoint{x, y});
}

std::unique_ptr<TFigure> TArrayPol::RubberForPoint(int32_t x, int32_t y) {
    return ToolAt<TArrayPol>(x, y);
}

// The cast is to TArrayPol, so the tool must come from this class's own RubberForPoint; one made
// by TRotate would be ignored.
std::unique_ptr<TFigure> TArrayPol::CompleteTool(TDrawingHost* drawing, TLayer*, TFigure& tool) {
    auto* array = dynamic_cast<TArrayPol*>(&tool);
    TPCDrawing* d = DrawingOf(drawing);
    if (d && array && array->TurnAngle() != 0) d->ArrayPolarSelection(tool.GetPoint(1), array->TurnAngle());
    return nullptr;
}

// ---- Moving, copying and mirroring ---------------------------------------------------------

TMove::TMove(TPoint start, TPoint end) : TFigure(nullptr, false, nullptr) {
    TMove::InitDefaults();
    SetPoint(1, start);
    SetPoint(2, end);
    MakeDefaultName();
}

TMove::TMove(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

std::unique_ptr<TFigure> TMove::RubberForPoint(int32_t x, int32_t y) {
    return ToolAt<TMove>(x, y);
}

namespace {

// Point 1 is negated as int64_t, since negating the smallest int32_t would overflow.
int32_t OffsetX(const TFigure& tool) {
    return AddCoord(tool.GetPoint(2).X, -int64_t(tool.GetPoint(1).X));
}

int32_t OffsetY(const TFigure& tool) {
    return AddCoord(tool.GetPoint(2).Y, -int64_t(tool.GetPoint(1).Y));
}

} // namespace

std::unique_ptr<TFigure> TMove::CompleteTool(TDrawingHost* drawing, TLayer*, TFigure& tool) {
    if (TPCDrawing* d = DrawingOf(drawing)) {
        d->MoveSelection(OffsetX(tool), OffsetY(tool));
        d->Refresh();
    }
    return nullptr;
}

void TMove::Draw(TPCDrawEngine& engine, bool) {
    engine.SetPenMode(pmXor);
    RubberLine(engine, GetPoint(1), GetPoint(2));
}

bool TMove::ToolClick(int click, int32_t x, int32_t y) {
    if (click == 2) SetPoint(2, TPoint{x, y});
    return click == 2;
}

void TMove::ToolMove(int click, int32_t x, int32_t y) {
    if (click == 1) SetPoint(2, TPoint{x, y});
}

std::unique_ptr<TFigure> TDuplicate::RubberForPoint(int32_t x, int32_t y) {
    return ToolAt<TDuplicate>(x, y);
}

std::unique_ptr<TFigure> TDuplicate::CompleteTool(TDrawingHost* drawing, TLayer*, TFigure& tool) {
    if (TPCDrawing* d = DrawingOf(drawing)) d->DuplicateSelection(OffsetX(tool), OffsetY(tool));
    return nullptr;
}

std::unique_ptr<TFigure> TMirror::RubberForPoint(int32_t x, int32_t y) {
    return ToolAt<TMirror>(x, y);
}

// The two points go on as the mirror line itself, where TMove and TDuplicate pass only their
// difference.
std::unique_ptr<TFigure> TMirror::CompleteTool(TDrawingHost* drawing, TLayer*, TFigure& tool) {
    if (TPCDrawing* d = DrawingOf(drawing))
        d->MirrorSelection(tool.GetPoint(1), tool.GetPoint(2), d->PushShift().testFlag(Qt::ShiftModifier));
    return nullptr;
}

// ---- The rectangular array -----------------------------------------------------------------

TArrayRect::TArrayRect(TPoint p1, TPoint p2, TPoint p3, TPoint p4, TPoint p5)
    : TFigure(nullptr, false, nullptr) {
    TArrayRect::InitDefaults();
    const TPoint points[5] = {p1, p2, p3, p4, p5};
    for (int k = 1; k <= 5; ++k)
        SetPoint(k, points[k - 1]);
    MakeDefaultName();
}

TArrayRect::TArrayRect(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

std::unique_ptr<TFigure> TArrayRect::RubberForPoint(int32_t x, int32_t y) {
    return ToolAt<TArrayRect>(x, y);
}

// One more than the steps that fit, as the column at the base counts too: x at 0, 10 and 35 for
// points 1, 2 and 4 gives 3 + 1 = 4. The y of points 2 and 4 plays no part.
int64_t TArrayRect::Columns() const {
    return Fits(GetPoint(1).X, GetPoint(2).X, GetPoint(4).X) + 1;
}

int64_t TArrayRect::Rows() const {
    return Fits(GetPoint(1).Y, GetPoint(3).Y, GetPoint(5).Y) + 1;
}

std::unique_ptr<TFigure> TArrayRect::CompleteTool(TDrawingHost* drawing, TLayer*, TFigure& tool) {
    auto* array = dynamic_cast<TArrayRect*>(&tool);
    TPCDrawing* d = DrawingOf(drawing);
    if (!d || !array) return nullptr;
    // An array beyond any count of copies is refused by the drawing (nothing is made).
    const int32_t columns = int32_t(std::min<int64_t>(array->Columns(), INT32_MAX));
    const int32_t rows = int32_t(std::min<int64_t>(array->Rows(), INT32_MAX));
    d->ArrayRectSelection(AddCoord(tool.GetPoint(2).X, -int64_t(tool.GetPoint(1).X)),
                          AddCoord(tool.GetPoint(3).Y, -int64_t(tool.GetPoint(1).Y)), columns, rows);
    return nullptr;
}

void TArrayRect::Draw(TPCDrawEngine& engine, bool) {
    engine.SetPenMode(pmXor);
    const TPoint p1 = GetPoint(1), p2 = GetPoint(2), p3 = GetPoint(3), p4 = GetPoint(4), p5 = GetPoint(5);
    RubberLine(engine, p1, TPoint{p4.X, p1.Y});
    RubberLine(engine, p1, TPoint{p1.X, p5.Y});
    // Ticks 20 units to each side where the columns and the rows fall.
    const int64_t columns = std::min(Fits(p1.X, p2.X, p4.X), MaxArrayTicks);
    // Ticks are measured from the base in 64-bit arithmetic and run to the side of the spacing
    // point.
    for (int64_t i = 1; i <= columns; ++i) {
        const int32_t x = AddCoord(p1.X, i * (int64_t(p2.X) - p1.X));
        RubberLine(engine, TPoint{x, AddCoord(p1.Y, -20)}, TPoint{x, AddCoord(p1.Y, 20)});
    }
    const int64_t rows = std::min(Fits(p1.Y, p3.Y, p5.Y), MaxArrayTicks);
    for (int64_t i = 1; i <= rows; ++i) {
        const int32_t y = AddCoord(p1.Y, i * (int64_t(p3.Y) - p1.Y));
        RubberLine(engine, TPoint{AddCoord(p1.X, -20), y}, TPoint{AddCoord(p1.X, 20), y});
    }
}

// Clicks 2 and 3 carry the extent points 4 and 5 along, so right after them the extent equals the
// spacing: one step fits, which makes two columns or two rows. Clicks 4 and 5 then move the extent
// alone.
bool TArrayRect::ToolClick(int click, int32_t x, int32_t y) {
    const TPoint p{x, y};
    switch (click) {
    case 2:
        SetPoint(2, p);
        SetPoint(4, p);
        break;
    case 3:
        SetPoint(3, p);
        SetPoint(5, p);
        break;
    case 4:
        SetPoint(4, p);
        break;
    case 5:
        SetPoint(5, p);
        break;
    default:
        break;
    }
    return click == 5;
}

void TArrayRect::ToolMove(int click, int32_t x, int32_t y) {
    // After k clicks the move shapes what click k + 1 will fix.
    if (click >= 1 && click <= 4) ToolClick(click + 1, x, y);
}
