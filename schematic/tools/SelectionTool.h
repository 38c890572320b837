#pragma once
// The selection tool: a press picks the figure under the point (Shift or Ctrl add to the
// selection) or a grip of the selection; dragging moves the selection or the grip as one undo
// group; a press on empty space draws a rubber band that selects what it encloses. A press on a
// label takes the label, also where a cable runs across it (a segment cannot be moved alone,
// and can be picked anywhere else along its length). A right
// press shows the context menu. A double click edits the selected figure under the point.

#include "Layers.h"
#include "PCDispositivo.h"
#include "SheetTool.h"

#include <memory>
#include <vector>

class TSelectionTool : public TSheetTool {
public:
    using TSheetTool::TSheetTool;

    void Press(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Move(Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Release(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void DoubleClick(TPoint press) override;
    void Cancel() override;
    void DragStart() override;
    void DragOver(int32_t x, int32_t y) override;
    void DragDrop(int32_t x, int32_t y) override;
    void DragEnd() override;
    int DragKind() const override { return int(FDragKind); }

    // A press on a grip of the selection (none on a read-only drawing): the point goes onto
    // the grip and true for a left press, whose drag waits for the mouse to move (a locked
    // figure's grip or a fixed grip only takes the press).
    bool PressOnGrip(Qt::MouseButton button, int32_t& x, int32_t& y);
    // A press waiting for the mouse to move starts the draw box's drag once it has (true).
    bool StartPendingDrag(int32_t x, int32_t y);
    // The button came up before any drag.
    void EndPress();

protected:
    bool PansOnDoubleClick() const override { return true; }
    // The press picked a figure (hit) or not; true when the tool took the press as a pick of
    // its own (the calculation view), false to go on as a selection.
    virtual bool Picked(bool hit, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y);

private:
    enum class TDrag { None = 0, Selection = 1, Grip = 2 };
    void PressSelect(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y);
    // The topmost label text of the active layer under the point, hit and selectable; nullptr
    // when there is none.
    TFigure* LabelAt(int32_t x, int32_t y) const;
    // A left press on the selection: its move waits for the mouse to move.
    void PressSelectedForMove(int32_t x, int32_t y);
    void ReleaseBand(Qt::KeyboardModifiers shift, int32_t x, int32_t y);
    // Selected segments whose two ends are not both moving (a selected node, or a port of a
    // selected device) leave the selection.
    void DropLooseSegments();
    // The outline of a move and the lines of the moving cable ends, in XOR.
    void DrawMoveFeedback();
    void EndDrag();

    bool FBanding = false;     // a rubber band is drawn
    bool FPendingDrag = false; // a left press on the selection or a grip, not yet moved
    TDrag FDragKind = TDrag::None;
    TPoint FPressPoint;
    TPoint FLastDragPoint;
    Qt::KeyboardModifiers FShift;
    // The grip pressed: its figure and index (grips are rebuilt on every selection).
    TFigure* FGripFigure = nullptr;
    std::unique_ptr<TModPoint> FGrip;
    // The cable ends that follow a moving selection.
    std::vector<TCoordinate> FMovingEnds;
    // A group opened by a drag start, closed by its drop or cancelled by its end.
    bool FGroupOpen = false;
};
