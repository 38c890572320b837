#pragma once
// The edit tools: figure classes that exist only to drive an editing operation of the
// selection through the figure-creation protocol. The user picks one as the current tool and
// clicks its reference points while grey lines follow the mouse (drawn in XOR, so drawing
// them twice removes them); at the last click CompleteTool calls the drawing's operation and
// inserts nothing. They are never finished, never stored and never added to a drawing.
//
//   TRotate    centre, first direction, second direction: turns the selection by the angle
//              that carries the first direction onto the second
//   TArrayPol  the same points: copies around the centre in steps of that angle
//   TMove      start, end: moves the selection
//   TDuplicate start, end: copies the selection moved by the offset
//   TMirror    two points of the mirror line: mirrors the selection (copies of it when Shift
//              was held at the last mouse press)
//   TArrayRect base point, column spacing, row spacing, extent of the columns, extent of the
//              rows: a rectangular array of copies

#include "Figure.h"

// The most ticks the array tool draws along each axis.
constexpr int64_t MaxArrayTicks = 10000;

class TRotate : public TFigure {
public:
    TRotate(TPoint centre, TPoint first, TPoint second);
    TRotate(TLayer* layer, TDrawingHost* drawing, bool finished);
    QString ClassName() const override { return QStringLiteral("TRotate"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);
    void InitDefaults() override { PointCount = 3; }
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    bool ToolClick(int click, int32_t x, int32_t y) override;
    void ToolMove(int click, int32_t x, int32_t y) override;

protected:
    // The angle that carries the direction 1 -> 2 onto 1 -> 3, in tenths of a degree.
    int32_t TurnAngle() const;
};

class TArrayPol : public TRotate {
public:
    using TRotate::TRotate;
    QString ClassName() const override { return QStringLiteral("TArrayPol"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    // Nothing when the two directions coincide (no step to divide the turn by).
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);
};

class TMove : public TFigure {
public:
    TMove(TPoint start, TPoint end);
    TMove(TLayer* layer, TDrawingHost* drawing, bool finished);
    QString ClassName() const override { return QStringLiteral("TMove"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);
    void InitDefaults() override { PointCount = 2; }
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    bool ToolClick(int click, int32_t x, int32_t y) override;
    void ToolMove(int click, int32_t x, int32_t y) override;
};

class TDuplicate : public TMove {
public:
    using TMove::TMove;
    QString ClassName() const override { return QStringLiteral("TDuplicate"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);
};

class TMirror : public TMove {
public:
    using TMove::TMove;
    QString ClassName() const override { return QStringLiteral("TMirror"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);
};

class TArrayRect : public TFigure {
public:
    TArrayRect(TPoint p1, TPoint p2, TPoint p3, TPoint p4, TPoint p5);
    TArrayRect(TLayer* layer, TDrawingHost* drawing, bool finished);
    QString ClassName() const override { return QStringLiteral("TArrayRect"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);
    void InitDefaults() override { PointCount = 5; }
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    bool ToolClick(int click, int32_t x, int32_t y) override;
    void ToolMove(int click, int32_t x, int32_t y) override;
    // Columns and rows the points ask for: the extent divided by the spacing, plus one (one
    // for no spacing).
    int64_t Columns() const;
    int64_t Rows() const;
};
