#pragma once
// What the tools that build a figure by clicks share (devices, cables, free figures): the
// first click starts the class's tool figure (a single-step class is complete at once), each
// click after gives it a point, and the complete tool figure makes the figure on the drawing.
// The drawing's click count and tool figure (TPCDrawing::ClickCount, ToolFigure) hold the
// figure under construction. A right click abandons it and returns the sheet to the
// selection mode.

#include "SheetTool.h"

#include <memory>

class TFigure;
struct TFigureClass;

class TPlacementTool : public TSheetTool {
public:
    TPlacementTool(TSheetToolContext& context, const TFigureClass* figureClass);

    const TFigureClass* FigureClass() const { return FClass; }

    void Move(Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Release(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;

protected:
    void SetFigureClass(const TFigureClass* figureClass) { FClass = figureClass; }
    // A click at (x, y) on a port or node: joined to the figure under construction, refused
    // (no figure is to start or go on there), or none under the point.
    enum class TJunctionClick { None, Joined, Refused };
    virtual TJunctionClick ClickOnJunction(int32_t x, int32_t y);
    // Whether a click can start a figure now (false: the click is ignored).
    virtual bool Ready() const { return true; }
    // The figure made from the complete tool figure: the one appended to the drawing (figure)
    // or placed by the model; nullptr when none was made.
    virtual TFigure* Make(TFigure& tool, std::unique_ptr<TFigure>& figure);
    // After a figure was made (made may be nullptr); true when the tool goes on at once with a
    // new figure from (x, y).
    virtual bool GoOn(TFigure* made, int32_t x, int32_t y);
    // The pointer moved without a figure under construction.
    virtual void Hover(int32_t x, int32_t y) {}
    // Whether the pointer near the view's edge scrolls the view without a figure under
    // construction.
    virtual bool ScrollsWhileHovering() const { return false; }

private:
    // The tool figure complete: the figure is made (the XOR tool figure erased when shown).
    void Complete(Qt::KeyboardModifiers shift, int32_t x, int32_t y, bool shown);

    const TFigureClass* FClass = nullptr;
};
