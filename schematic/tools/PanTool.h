#pragma once
// Hand panning: the left button drags the drawing under the pointer; the right button ends
// panning. Grips of the selection are still dragged (by the selection tool). Without a button
// the working mode's tool follows the pointer (the device ghost), and it answers double clicks,
// leaving and the context menu.

#include "SheetTool.h"

class TSelectionTool;

class TPanTool : public TInterimTool {
public:
    TPanTool(TSheetToolContext& context, TSelectionTool& grips);

    void Press(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Move(Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Release(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Cancel() override { FPressed = false; }
    void DragStart() override;
    void DragOver(int32_t x, int32_t y) override;
    void DragDrop(int32_t x, int32_t y) override;
    void DragEnd() override;
    int DragKind() const override;

private:
    TSelectionTool& FGrips;
    bool FPressed = false;
    TPoint FPressPoint;
};
