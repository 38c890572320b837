#pragma once
// The sheet's interaction, one small tool per working mode and gesture: selection (picking,
// moving the selection, dragging grips, the rubber band), the calculation view (clicks on
// ports), hand panning, area zoom, device insertion (the ghost and its turns), cables (ports,
// nodes and the junction rules) and free figures. The drawing (TJCad) keeps the surface's
// entry points and hands each event to its current tool; the working mode, the drawing-tool
// choice, panning and the area zoom choose the tool. Tools know no widget: points arrive in
// drawing units, put on the 5-unit grid by the drawing.

#include "Geometry.h"
#include "PopupMenu.h"

#include <Qt>
#include <cstdint>

class TJCad;
class TSheetToolContext;

// The caption of the undo group of a moved selection (a message number): dragged by the
// selection tool or moved by the arrow keys.
inline constexpr int MsgMoveSelection = 93;

class TSheetTool {
public:
    explicit TSheetTool(TSheetToolContext& context);
    virtual ~TSheetTool() = default;
    TSheetTool(const TSheetTool&) = delete;
    TSheetTool& operator=(const TSheetTool&) = delete;

    // The tool becomes the drawing's current one.
    virtual void Begin() {}
    // A button went down, the mouse moved (no button dragging the selection), a button came up.
    virtual void Press(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y);
    virtual void Move(Qt::KeyboardModifiers shift, int32_t x, int32_t y);
    virtual void Release(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y);
    // A double click; press is the point of the press before it. With nothing selected it
    // toggles hand panning (on only where the tool allows it).
    virtual void DoubleClick(TPoint press);
    // A key the tool takes (true) before the sheet's editing keys.
    virtual bool Key(int key, Qt::KeyboardModifiers shift);
    // What is under construction is dropped (the drawing resets its tool figure after).
    virtual void Cancel() {}
    // The mouse left the surface.
    virtual void Leave() {}
    // The draw box's drag of the selection or a grip, started by a press of this tool.
    virtual void DragStart() {}
    virtual void DragOver(int32_t x, int32_t y) {}
    virtual void DragDrop(int32_t x, int32_t y) {}
    virtual void DragEnd() {}
    // 0 none, 1 moving the selection, 2 dragging a grip.
    virtual int DragKind() const { return 0; }
    // The items of the context menu at (x, y), built by the drawing's common menu; show is
    // cleared when no menu is to be shown.
    virtual TPopupMenu ContextMenu(int32_t x, int32_t y, bool& show);

protected:
    // Whether a double click on empty space turns panning on.
    virtual bool PansOnDoubleClick() const { return false; }
    TJCad& Cad() const;

    // The rubber band: a rectangle in XOR from the press point that follows the mouse.
    void StartBand(int32_t x, int32_t y);
    // The band's rectangle follows the point.
    void FollowToolFigure(int32_t clicks, int32_t x, int32_t y);
    // Erases the band and drops it; the press point it started at.
    TPoint EndBand();
    bool BandShown() const;

    TSheetToolContext& Context;

private:
    TPoint FBandStart;
};

// A tool taken up over the working mode's tool for a while (hand panning, the area zoom): the
// tool it was chosen from answers double clicks, leaving and the context menu, and is the one
// to return to.
class TInterimTool : public TSheetTool {
public:
    using TSheetTool::TSheetTool;

    void SetResume(TSheetTool& tool) { FResume = &tool; }
    TSheetTool* Resume() const { return FResume; }

    void DoubleClick(TPoint press) override;
    void Leave() override;
    TPopupMenu ContextMenu(int32_t x, int32_t y, bool& show) override;

private:
    TSheetTool* FResume = nullptr;
};
