// The mouse and keyboard protocol of the sheet drawing: the surface's events go to the current
// tool (tools/); the drawing keeps what every tool shares: the undo groups of edits, the XOR
// overlay, scrolling towards the pointer, the editing keys and the zoom to a rectangle.

#include "JCad.h"

#include "Impostazioni.h"
#include "Localizzazione.h"
#include "PCSegmento.h"
#include "SheetTool.h"
#include "SheetToolContext.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamps a scroll position to 0..max - page.
int32_t ClampScroll(TPCScrollBar& bar, int64_t position) {
    // With a maximum of 1000 and a page of 200 the position stays within 0 to 800. A page larger
    // than the maximum leaves only 0, which also keeps the bounds valid for std::clamp.
    const int64_t top = std::max<int64_t>(0, int64_t(bar.Max()) - int64_t(bar.PageSize()));
    return int32_t(std::clamp<int64_t>(position, 0, top));
}

} // namespace

// ---- undo groups ------------------------------------------------------------------------------

TJCad::TEditGroup::TEditGroup(TJCad& cad, const QString& caption) : FCad(cad) {
    // With undo switched off or no sheet the group stays closed, and then Close and the destructor
    // do nothing. Callers need not test for this themselves.
    if (!cad.UndoOn() || !cad.FSheet) return;
    cad.BeginUndoGroup(caption);
    FOpen = true;
}

TJCad::TEditGroup::~TEditGroup() {
    // A group that was not closed is cancelled, which covers early returns and exceptions.
    // Exceptions from the cancel are swallowed, because one leaving a destructor would end the
    // program.
    if (!FOpen) return;
    try {
        FCad.CancelUndoGroup();
    } catch (...) {
    }
}

void TJCad::TEditGroup::Close() {
    if (!FOpen) return;
    // The flag is cleared first, so that if EndUndoGroup throws, the destructor does not try to
    // cancel the same group.
    FOpen = false;
    FCad.EndUndoGroup();
}

bool TJCad::UndoOn() const {
    return Impostazioni && Impostazioni->UndoEnabled;
}

// ---- feedback ---------------------------------------------------------------------------------

void TJCad::DrawOnOverlay(TFigure& figure) {
    // The engine is pointed at the surface canvas for this one drawing, and the usual screen
    // engine is attached again afterwards.
    AttachEngine(
        &SurfaceCanvas(), false, nullptr, [this](int32_t& v) { PixelsToDrawing(v); },
        [this](int32_t& v) { DrawingToPixels(v); }, [this](int32_t& x, int32_t& y) { ScreenToDrawing(x, y); },
        [this](int32_t& x, int32_t& y) { DrawingToScreen(x, y); });
    figure.Draw(*Engine(), false);
    AttachScreenEngine();
}

// ---- the cable rubber -------------------------------------------------------------------------

void TJCad::DropCableRubber() {
    auto* rubber = dynamic_cast<TPCSegmento*>(ToolFigure.get());
    if (!rubber) return;
    // Both ends are detached while the segment still exists; only then is it destroyed and the
    // click and drag state reset. Any other tool figure is left alone.
    rubber->DetachStart();
    rubber->DetachEnd();
    ToolFigure.reset();
    ClickCount = 0;
    DragState = dsIdle;
}

// ---- the surface's events ----------------------------------------------------------------------

void TJCad::SurfacePush(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    if (!MouseCommands) return;
    SnapPointToGrid5(x, y);
    // The snapped point is recorded even for a press that is then skipped, because SurfaceDblClick
    // has no coordinates of its own and uses this one.
    FInput.LastPressPoint = {x, y};
    FInput.LastMovePoint = {-1, -1};
    if (FInput.SkipNextPress) {
        FInput.SkipNextPress = false;
        return;
    }
    AttachScreenEngine();
    FTool->Press(button, shift, x, y);
}

void TJCad::SurfaceTrace(QObject*, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    // The press a double click swallows comes with it, before anything else: a double click
    // whose press never came (its edit opened a form that took the mouse) swallows no later one.
    FInput.SkipNextPress = false;
    if (!MouseCommands) return;
    SnapPointToGrid5(x, y);
    FTool->Move(shift, x, y);
}

void TJCad::SurfacePull(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    FInput.SkipNextPress = false;
    if (!MouseCommands) return;
    SnapPointToGrid5(x, y);
    RedrawState = rdNormal;
    FTool->Release(button, shift, x, y);
}

void TJCad::SurfaceDragStart(QObject*, QObject*&) {
    FTool->DragStart();
}

void TJCad::SurfaceDragOver(QObject*, QObject* source, int32_t x, int32_t y, TDragState, bool& accept) {
    // Only drags that began on this surface are taken. For others accept keeps the value it came
    // with.
    if (FReadOnly || source != &Surface()) return;
    accept = true;
    FTool->DragOver(x, y);
}

void TJCad::SurfaceDragDrop(QObject*, QObject* source, int32_t x, int32_t y) {
    if (source != &Surface()) return;
    FTool->DragDrop(x, y);
}

void TJCad::SurfaceDragEnd(QObject*, QObject*, int32_t, int32_t) {
    FTool->DragEnd();
}

void TJCad::SurfaceDblClick(QObject*) {
    if (!MouseCommands) return;
    // The press that belongs to the double click arrives after it and must not start a new action
    // in the tool. A move, a release or leaving the surface clears the flag again.
    FInput.SkipNextPress = true;
    FTool->DoubleClick(FInput.LastPressPoint);
}

void TJCad::SurfaceLeave(QObject*) {
    FInput.SkipNextPress = false;
    FTool->Leave();
    ClearPositionStatus();
}

int TJCad::DragKind() const {
    return FTool->DragKind();
}

// ---- scrolling ----------------------------------------------------------------------------------

void TJCad::ScrollByDrawingUnits(int32_t dx, int32_t dy) {
    // Drawing directions are turned into screen directions, right and down positive, which is what
    // ScrollOnScreen expects.
    if (HorizontalZero() == vzRight) dx = -dx;
    if (VerticalZero() != vzTop) dy = -dy;
    ScrollOnScreen(dx, dy);
}

bool TJCad::ScrollOnScreen(int64_t dx, int64_t dy) {
    // Drawing units to scroll units (a small change is 5 mm), kept within 0..max - page.
    const auto scroll = [](TPCScrollBar& bar, int64_t d) {
        const int32_t before = bar.Position();
        // Fifty drawing units make one small change, and a positive distance lowers the position.
        // From position 100 with a small change of 10, d = 50 gives 90.
        bar.SetPosition(ClampScroll(bar, int64_t(std::lround(before - double(d) * bar.SmallChange() / 50.0))));
        return bar.Position() != before;
    };
    bool moved = false;
    if (dx && HorizontalBarShown()) moved = scroll(HorizontalBar(), dx);
    // The scroll call must stand before the "or": the other way round, a horizontal scroll that
    // moved would keep the vertical bar from being scrolled at all.
    if (dy && VerticalBarShown()) moved = scroll(VerticalBar(), dy) || moved;
    return moved;
}

void TJCad::AutoScroll(int32_t x, int32_t y, TAutoScroll what) {
    const TPoint last = FInput.LastMovePoint;
    // The point is stored before the early return, so that the next call can tell the pointer's
    // direction even if this one does not scroll.
    FInput.LastMovePoint = {x, y};
    const bool rubber = what == TAutoScroll::Band && ToolFigure;
    if (!rubber && what != TAutoScroll::Pointer) return;
    // Everything in drawing units along the screen's axes: right and down grow.
    const bool mirrorX = HorizontalZero() == vzRight;
    const bool mirrorY = VerticalZero() != vzTop;
    const auto alongX = [mirrorX](int32_t v) { return mirrorX ? -int64_t(v) : int64_t(v); };
    const auto alongY = [mirrorY](int32_t v) { return mirrorY ? -int64_t(v) : int64_t(v); };
    // Negating a mirrored axis swaps the lower and upper ends, so each pair is put in order again.
    const auto span = [](int64_t a, int64_t b) { return std::pair{std::min(a, b), std::max(a, b)}; };
    const TRect view = VisibleRectangle();
    const auto [viewLeft, viewRight] = span(alongX(view.Left), alongX(view.Right));
    const auto [viewTop, viewBottom] = span(alongY(view.Top), alongY(view.Bottom));
    const int64_t px = alongX(x), py = alongY(y);
    int64_t dx = 0, dy = 0;
    if (rubber) {
        int32_t right = 0, bottom = 0, left = 0, top = 0;
        ToolFigure->GetExtent(right, bottom, left, top);
        const auto [rubberLeft, rubberRight] = span(alongX(left), alongX(right));
        const auto [rubberTop, rubberBottom] = span(alongY(top), alongY(bottom));
        const int64_t lastX = alongX(last.X), lastY = alongY(last.Y);
        // The view follows the rubber only while the pointer moves towards that edge, so pulling
        // it back does not scroll on. With the view ending at 500 and the rubber at 530, dx is
        // -30, just enough to show its end.
        if (rubberRight > viewRight && px > lastX) dx = viewRight - rubberRight;
        else if (rubberLeft < viewLeft && px < lastX) dx = viewLeft - rubberLeft;
        if (rubberBottom > viewBottom && py > lastY) dy = viewBottom - rubberBottom;
        else if (rubberTop < viewTop && py < lastY) dy = viewTop - rubberTop;
    } else {
        // In pointer mode the step is a fixed 30 units for each call, however far outside the view
        // the pointer is.
        dx = px > viewRight ? -30 : px < viewLeft ? 30 : 0;
        dy = py > viewBottom ? -30 : py < viewTop ? 30 : 0;
    }
    if (!dx && !dy) return;
    if (RedrawState != rdNoErase) RedrawState = rdNormal;
    // The scrolled surface is painted again: the XOR images are gone.
    if (ScrollOnScreen(dx, dy)) RedrawState = rdRepainted;
}

// ---- the editing keys ---------------------------------------------------------------------------

bool TJCad::MoveSelectionAsEdit(int32_t dx, int32_t dy) {
    TSheetToolContext& context = *FToolContext;
    context.PrepareSelectionForMove();
    // The test comes after the preparation, on the selection as that leaves it, and before the
    // group is opened, so a refused move leaves nothing in the undo list.
    if (SelectedFigures().empty() || !CanMoveSelection(dx, dy)) return false;
    TEditGroup group(*this, MessageText(MsgMoveSelection));
    // The bounds are recorded before the move. Moving and joining points share one group, so a
    // single undo takes back both.
    if (UndoOn()) context.RecordSelectionMove(SelectionBounds());
    MoveSelectionBy(dx, dy);
    context.JoinPointsOfSelection();
    context.SetModified();
    group.Close();
    Refresh();
    return true;
}

bool TJCad::HandleKeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (FReadOnly || !KeyCommands) return false;
    // The tool sees each key first, and the keys below are handled only if it declines.
    if (FTool->Key(key, shift)) return true;
    const int32_t step = shift & Qt::ControlModifier ? 25 : 5;
    int32_t dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        // Up counts as positive for a vertical axis that grows upwards; the sign is turned below
        // when zero is at the top, so there the Up key gives -5.
        dy = step;
        break;
    case Qt::Key_Down:
        dy = -step;
        break;
    case Qt::Key_F8:
        FToolContext->EditParametersOfSelection();
        return true;
    case Qt::Key_F9:
        FToolContext->ToggleLabelOfSelection();
        return true;
    default:
        return false;
    }
    if (VerticalZero() == vzTop) dy = -dy;
    if (HorizontalZero() == vzRight) dx = -dx;
    // The key counts as handled even when the move is refused, so it is not passed on.
    MoveSelectionAsEdit(dx, dy);
    return true;
}

// ---- zoom -------------------------------------------------------------------------------------

void TJCad::ZoomToRectangle(TRect rect) {
    // The corners may come in any order, as from a drag in any direction. ZoomToRect gets Left not
    // above Right and Bottom not above Top, with Y growing upwards; ZoomBy passes them the other
    // way round and relies on this swap.
    if (rect.Left > rect.Right) std::swap(rect.Left, rect.Right);
    if (rect.Bottom > rect.Top) std::swap(rect.Bottom, rect.Top);
    ZoomToRect(rect);
    GhostShown = false;
    RedrawState = rdNoErase;
}
