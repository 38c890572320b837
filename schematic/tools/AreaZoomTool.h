#pragma once
// Area zoom: a press starts a band, the release zooms the view to it. After a zoom the
// calculation view goes on with its own tool; any other mode returns the sheet to the selection
// mode. A band without width or height zooms nothing and the tool stays.

#include "SheetTool.h"

class TAreaZoomTool : public TInterimTool {
public:
    using TInterimTool::TInterimTool;

    void Press(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Move(Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Release(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
};
