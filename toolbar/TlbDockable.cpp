/*
 * Implements a window that moves between docks, its form and a floating frame, together with that
 * frame and the mouse loops that drag, resize and close it. A press is hit-tested and starts a
 * loop, kept in FLoop while it runs; a drag turns cursor positions into a target and ends in
 * ChangeParent, a new arrangement of the dock or a move of the frame. ChangeParent and Arrange use
 * paired hold counters, so that nested requests collapse into one. A finished loop is parked in
 * FFinishedLoop, because its own method is still running at that moment.
 */
#include "TlbDockable.h"

#include "TlbDock.h"
#include "TlbForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The client area: forwards its mouse and painting to its window.
class TTlbDockableClient : public QWidget {
public:
    // Mouse tracking brings moves without a button held, which hover effects need. The arrow
    // cursor is set explicitly because a child without its own cursor would show the frame's,
    // which LayoutClient sets to the move cursor.
    TTlbDockableClient(TTlbCustomDockableWindow& owner) : QWidget(&owner), FOwner(owner) {
        setMouseTracking(true);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The client is a child and is deleted by QWidget's destructor, after the owner's own
        // parts are gone, so a stopped owner must not be called from here.
        if (FOwner.ClientEventsStopped()) return;
        QPainter painter(this);
        FOwner.PaintClient(painter);
    }
    void mousePressEvent(QMouseEvent* event) override { Guard([&] { FOwner.ClientMousePress(event); }); }
    // Both kinds of press go to the same handler, which tells them apart by the event type.
    void mouseDoubleClickEvent(QMouseEvent* event) override { Guard([&] { FOwner.ClientMousePress(event); }); }
    void mouseMoveEvent(QMouseEvent* event) override { Guard([&] { FOwner.ClientMouseMove(event); }); }
    void leaveEvent(QEvent*) override { Guard([&] { FOwner.ClientLeave(); }); }
    bool event(QEvent* event) override {
        // If no tip was shown, or the call threw, the event takes its normal course through
        // QWidget.
        if (event->type() == QEvent::ToolTip && !FOwner.ClientEventsStopped()) {
            bool shown = false;
            Guard([&] { shown = FOwner.ClientToolTip(*static_cast<QHelpEvent*>(event)); });
            if (shown) return true;
        }
        return QWidget::event(event);
    }

private:
    template <class TCall> void Guard(TCall call) {
        // Exceptions must not travel through Qt's event dispatch, so they are caught at this
        // border and reported.
        if (FOwner.ClientEventsStopped()) return;
        try {
            call();
        } catch (const std::exception& error) {
            ReportTlbException(error);
        }
    }
    TTlbCustomDockableWindow& FOwner;
};

// The same border for the handlers of the window, the frame and the loops, without the test for
// stopped client events.
template <class TCall> void Guarded(TCall call) {
    try {
        call();
    } catch (const std::exception& error) {
        ReportTlbException(error);
    }
}

QPoint GlobalOf(const QMouseEvent* event) {
    return event->globalPosition().toPoint();
}

// A close button tracked while the left button is held: drawn pressed while the pointer is
// over it; a release over it closes.
class TTlbCloseLoop : public TTlbCaptureLoop {
public:
    // The loop gets callables instead of an owner because two kinds of widget use it: a docked
    // window and a floating frame. The finished callback has to move the loop from the owner's
    // running slot to its finished slot.
    TTlbCloseLoop(QWidget& widget, std::function<QRect()> button, std::function<void(bool)> setDown,
                  std::function<void()> close, std::function<void()> finished)
        : FWidget(&widget), FButton(std::move(button)), FSetDown(std::move(setDown)), FClose(std::move(close)),
          FFinished(std::move(finished)) {}

    // The press that started the loop was on the button, so it is drawn pressed at once, without
    // waiting for a move.
    void Start() {
        TTlbSession::Of().BeginLoop(*this, FWidget);
        FSetDown(true);
    }

protected:
    bool LoopEvent(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseMove:
            // The button's rectangle is asked for at every move, so a widget that changes size
            // while the button is held is still tracked correctly.
            if (FWidget) FSetDown(FButton().contains(FWidget->mapFromGlobal(GlobalOf(static_cast<QMouseEvent*>(event)))));
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            const bool over = FWidget && FButton().contains(FWidget->mapFromGlobal(GlobalOf(mouse)));
            Finish(over);
            break;
        }
        // A second left press means the first release was not seen, so the loop ends without
        // closing.
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Finish(false);
            break;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            Finish(false);
            return false; // the double click goes on to its window
        default:
            break; // keys and the other buttons are ignored
        }
        return true;
    }
    // With the widget gone, clearing the pointer makes Finish stop before it calls back into the
    // owner.
    void LoopCancelled(bool widgetGone) override {
        if (widgetGone) FWidget = nullptr;
        Finish(false);
    }

private:
    // Ends the loop once; FRunning turns later calls away. The button is released on screen before
    // the close runs, because closing calls out to the application.
    void Finish(bool close) {
        if (!FRunning) return;
        FRunning = false;
        TTlbSession::Of().EndLoop(*this);
        if (!FWidget) return;
        FSetDown(false);
        // The close call is copied to the stack, so running it does not depend on this loop
        // object, which by then sits in the owner's finished slot.
        const std::function<void()> closeCall = FClose;
        FFinished(); // hands the loop to its owner's finished slot
        if (close) Guarded(closeCall);
    }

    QPointer<QWidget> FWidget;
    std::function<QRect()> FButton;
    std::function<void(bool)> FSetDown;
    std::function<void()> FClose;
    std::function<void()> FFinished;
    bool FRunning = true;
};

} // namespace

// A key whose text starts with a printable character becomes a character message; anything else,
// such as F4 with no text or Escape with a control character, is passed on by key code. Only the
// first character of the text is used.
TTlbKeyMessage TTlbKeyMessage::Of(const QKeyEvent& event) {
    TTlbKeyMessage message;
    message.Modifiers = event.modifiers();
    const QString text = event.text();
    if (!text.isEmpty() && text.front().isPrint()) {
        message.Kind = TKind::DialogChar;
        message.Character = text.front();
    } else {
        message.Key = event.key();
    }
    return message;
}

// ---- the drag loop

class TTlbDragLoop : public TTlbCaptureLoop {
public:
    // The loop belongs to the window it refers to, through FLoop and later FFinishedLoop, so the
    // reference stays good for as long as the loop is kept there.
    explicit TTlbDragLoop(TTlbCustomDockableWindow& window) : FWindow(window) {}

    // Takes the grab point in client coordinates and the cursor in global ones. It records the
    // starting place, measures the window for every dock it might enter, and only then begins the
    // loop and evaluates the first position.
    void Start(QPoint grabClient, QPoint cursor) {
        TTlbCustomDockableWindow& w = FWindow;
        FStartDock = w.CurrentDock();
        FStartRow = w.DockRow();
        FStartPos = w.DockPos();
        FStartCursor = cursor;
        FKeyCtrl = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
        FCtrl = FKeyCtrl;
        // The flags are reset before the arrangement because DragMaySplit is read right after it,
        // to learn whether the window can be moved within its row only.
        if (TTlbDock* dock = FStartDock) {
            dock->DragBar = &w;
            dock->DragSplit = false;
            dock->DragMaySplit = false;
            dock->AdoptPositions = true;
            dock->ArrangeDockedWindows();
            FSplitPossible = dock->DragMaySplit;
        }
        // The choice is frozen for the whole drag. ChangeParent reads FDragSmooth too, and a
        // change of SmoothDrag halfway must not mix the two ways of dragging.
        w.FDragSmooth = w.SmoothDrag;
        w.FDragging = true;
        QWidget* outer = w.IsFloating() ? static_cast<QWidget*>(w.FloatFrame()) : &w;
        const QPoint clientOffset = w.IsFloating() ? w.Client()->mapTo(outer, QPoint(0, 0)) : w.ClientOrigin();
        // The grab point is kept relative to the outer widget. In a horizontal dock with a handle
        // of 6 the client starts at x = 8; a press at x = 3 on the handle arrives as -5 and
        // becomes 3 again here.
        FGrab = grabClient + clientOffset;
        FStartSize = outer->size();

        // Sizes and row bands are taken once, at the start. Apply picks rows from these bands, so
        // they do not shift under the pointer while a smooth drag rearranges the dock.
        for (TTlbDock* dock : w.CandidateDocks()) {
            dock->AdoptArrangedPositions();
            const TTlbDockKind kind = dock->IsVertical() ? TTlbDockKind::Vertical : TTlbDockKind::Horizontal;
            // In its present dock the window keeps the size it has, shrunk or not; for the others
            // its size is worked out for their direction.
            const QSize size =
                dock == w.CurrentDock() ? w.size() : w.ComputeContentSize(false, kind) + w.NonClientSize(kind);
            FCandidates.push_back({dock, size, dock->RowBands()});
        }
        FFloatingSize = w.IsFloating() ? w.FloatFrame()->size()
                                       : w.ComputeContentSize(false, TTlbDockKind::Floating) + w.FloatingNonClientSize();

        if (!w.FDragSmooth) FOutline = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
        QApplication::setOverrideCursor(Qt::SizeAllCursor);
        FCursorSet = true;
        TTlbSession::Of().BeginLoop(*this, &w);
        // The first evaluation may not dock a floating window, or merely pressing the caption of
        // one that lies near a dock would pull it in. From the next evaluation on docking is open.
        FDockingAllowed = !w.IsFloating();
        Evaluate(cursor);
        FDockingAllowed = true;
    }

protected:
    bool LoopEvent(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Both the press and the release of Escape cancel; after the first of them FRunning
            // makes the other harmless.
            if (key->key() == Qt::Key_Escape) {
                Finish(false);
            } else if (key->key() == Qt::Key_Control) {
                FKeyCtrl = event->type() == QEvent::KeyPress;
                // Ctrl takes effect without a mouse move: the last cursor position is evaluated
                // again, so a docked window leaves its dock as soon as the key goes down. Key
                // repeats change nothing.
                if (FKeyCtrl != FCtrl) {
                    FCtrl = FKeyCtrl;
                    Evaluate(FLastCursor);
                }
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Ctrl counts as held when either source says so, since the key event may have gone
            // unseen by this loop.
            const bool ctrl = FKeyCtrl || mouse->modifiers().testFlag(Qt::ControlModifier);
            const QPoint cursor = GlobalOf(mouse);
            // A move event that changes neither the position nor Ctrl would only repeat the
            // arrangement, so it is dropped.
            if (cursor != FLastCursor || ctrl != FCtrl) {
                FCtrl = ctrl;
                Evaluate(cursor);
            }
            break;
        }
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Finish(false);
            break;
        case QEvent::MouseButtonDblClick:
            // Another press ends the drag; a double click then goes on to its window.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            Finish(false);
            return false;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Finish(true);
            break;
        default:
            break;
        }
        return true;
    }

    // When the window itself is gone, nothing of it may be touched; only the application-wide
    // cursor is put back.
    void LoopCancelled(bool widgetGone) override {
        if (widgetGone) {
            FRunning = false;
            RestoreCursor();
            return;
        }
        Finish(false);
    }

private:
    // The docks are held weakly because an application may delete one during the drag; Evaluate
    // then skips its entry.
    struct TCandidate {
        QPointer<TTlbDock> Dock;
        QSize Size;
        std::vector<TTlbRowBand> Rows;
    };

    const TCandidate* CandidateOf(const TTlbDock* dock) const {
        for (const TCandidate& candidate : FCandidates)
            if (candidate.Dock == dock) return &candidate;
        return nullptr;
    }

    void SetCursor(Qt::CursorShape shape) {
        if (FCursorSet) QApplication::changeOverrideCursor(shape);
    }

    void RestoreCursor() {
        // Qt keeps override cursors on a stack, so exactly one restore must match the one set in
        // Start; clearing the flag prevents a second.
        if (FCursorSet) QApplication::restoreOverrideCursor();
        FCursorSet = false;
    }

    // Turns a cursor position into a target dock, or none for floating, and the rectangle the
    // window would take there. A smooth drag applies the result at once; an outline drag shows it
    // and leaves it for Finish.
    void Evaluate(QPoint cursor) {
        TTlbCustomDockableWindow& w = FWindow;
        FLastCursor = cursor;
        TTlbDock* target = nullptr;
        TTlbDock* current = w.CurrentDock();
        // Once the drag is limited to its row, the window stays with its dock however far the
        // pointer goes, and Ctrl no longer floats it.
        if (current && current->DragSplit) {
            target = current;
        } else if (FDockingAllowed && !FCtrl) {
            // The first dock that is near enough and accepted wins, so the order from
            // CandidateDocks decides between overlapping docks. A refusal through OnRequestDock
            // lets the next one try.
            for (const TCandidate& candidate : FCandidates) {
                TTlbDock* dock = candidate.Dock;
                if (!dock) continue;
                const TTlbRect dockRect = TTlbRect::At(dock->mapToGlobal(QPoint(0, 0)), dock->size());
                const TTlbRect prospective = DragRectAt(cursor, FGrab, FStartSize, candidate.Size);
                if (!DockIsNear(dockRect, dock->IsVertical(), cursor, FGrab, FStartSize, prospective)) continue;
                bool accept = true;
                if (dock->OnRequestDock) dock->OnRequestDock(*dock, w, accept);
                if (accept) {
                    target = dock;
                    break;
                }
            }
        }
        QPoint point = cursor;
        TTlbRect work;
        if (!target) {
            work = WorkAreaOf(cursor);
            // Right and Bottom lie just outside the area, hence the -1: with Right at 1920 the
            // last allowed x is 1919.
            if (!work.IsEmpty())
                point = {std::clamp(point.x(), work.Left, work.Right - 1), std::clamp(point.y(), work.Top, work.Bottom - 1)};
        }
        const TCandidate* candidate = CandidateOf(target);
        TTlbRect rect = DragRectAt(point, FGrab, FStartSize, candidate ? candidate->Size : FFloatingSize);
        if (!target) rect = KeepReachable(rect, work, w.FloatingBorder(), w.FloatingBorder() + w.FloatingCaptionHeight());
        // A window that may not float has no place away from docks. The empty rectangle keeps a
        // smooth drag from moving it and makes a drop do nothing.
        if (w.DockMode != TTlbDockMode::dmCanFloat && !target) {
            rect = {};
            SetCursor(Qt::ForbiddenCursor);
        } else if (target && target->DragSplit) {
            SetCursor(target->IsVertical() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        } else {
            SetCursor(Qt::SizeAllCursor);
        }
        FTarget = target;
        FRect = rect;
        if (w.FDragSmooth) {
            if (!rect.IsEmpty()) Apply(rect, target);
        } else if (FOutline) {
            if (rect.IsEmpty()) {
                FOutline->hide();
            } else {
                FOutline->setGeometry(rect.ToQRect());
                FOutline->show();
            }
        }
    }

    // Puts the window at the rectangle, given in global coordinates: into the target dock at the
    // row and position it covers, or floating when there is no target.
    void Apply(const TTlbRect& rect, TTlbDock* target) {
        TTlbCustomDockableWindow& w = FWindow;
        if (target) {
            const bool vertical = target->IsVertical();
            const QPoint origin = target->mapToGlobal(target->ClientRect().topLeft());
            const TTlbRect local = rect.Offset(-origin.x(), -origin.y());
            int row = w.DockRow();
            bool newRow = false;
            if (!target->DragSplit) {
                // The row is chosen by the middle of the rectangle across the dock, not by the
                // pointer, so it does not matter where the window was grabbed.
                const int centre = vertical ? (local.Left + local.Right) / 2 : (local.Top + local.Bottom) / 2;
                const TTlbCandidateRows rows = CandidateOf(target) ? CandidateOf(target)->Rows : TTlbCandidateRows();
                const TTlbDropRow drop = DropRow(rows, centre, w.FullSize());
                row = drop.Row;
                newRow = drop.NewRowBefore;
                if (newRow) FSplitPossible = false;
            }
            // This is decided once per drag. Moving at least 10 pixels along the dock within the
            // starting row limits the drag to that row; leaving the row first rules that out until
            // the drag ends.
            if (FSplitPossible && !FSplitDecided) {
                if (target == FStartDock && row == FStartRow) {
                    const int moved = vertical ? std::abs(FLastCursor.y() - FStartCursor.y())
                                               : std::abs(FLastCursor.x() - FStartCursor.x());
                    if (moved > 9) {
                        target->DragSplit = true;
                        FSplitDecided = true;
                        SetCursor(vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
                    }
                } else {
                    FSplitPossible = false;
                    FSplitDecided = true;
                }
            }
            w.AdoptPlace(row, vertical ? local.Top : local.Left);
            w.NewRowBefore = newRow;
            // ChangeParent arranges the new dock itself; within the same dock the changed row and
            // position need a direct call.
            if (w.parentWidget() != target)
                w.ChangeParent(target);
            else
                target->ArrangeDockedWindows();
            // The wish for a new row holds for one arrangement only. Left set, it would split the
            // row again each time the dock is arranged.
            w.NewRowBefore = false;
            if (!w.FDragSmooth) target->AdoptArrangedPositions();
        } else {
            FSplitPossible = false;
            // The position is stored before the window floats, because ChangeParent moves the
            // frame to the stored one.
            w.SetFloatPos(rect.TopLeft());
            if (!w.IsFloating()) w.MakeFloatingParent(true);
            w.MoveOnScreen(true);
        }
        w.update();
    }

    using TTlbCandidateRows = std::vector<TTlbRowBand>;

    // Ends the drag for a drop or a cancel. A cancel only withholds the drop of an outline drag; a
    // smooth drag has already moved the window, which stays where it is.
    void Finish(bool drop) {
        if (!FRunning) return;
        FRunning = false;
        TTlbCustomDockableWindow& w = FWindow;
        TTlbSession::Of().EndLoop(*this);
        RestoreCursor();
        if (FOutline) FOutline->hide();
        // The flag is remembered and cleared before the drop, since ChangeParent then has to do
        // the full change: drop the frame and record the last dock, which it puts off during a
        // smooth drag.
        const bool smooth = w.FDragSmooth;
        w.FDragSmooth = false;
        w.FDragging = false;
        w.FFinishedLoop = std::move(w.FLoop); // the loop is still on the stack
        Guarded([&] {
            if (drop && !smooth && !FRect.IsEmpty()) Apply(FRect, FTarget);
            // A smooth drag passes through docks without making them the last dock; the one it
            // ended in is recorded here.
            if (w.UseLastDock() && w.CurrentDock()) w.SetLastDock(w.CurrentDock());
            // A smooth drag also keeps its hidden frame for a possible return to floating, so a
            // window that ends up docked disposes of it now.
            if (w.FloatFrame() && !w.IsFloating()) {
                w.FloatFrame()->deleteLater();
                w.FFloatFrame = nullptr;
            }
        });
        if (FStartDock) {
            FStartDock->DragBar = nullptr;
            FStartDock->DragSplit = false;
        }
        // On its way the window may have taken rows and positions of docks it only crossed. Ending
        // outside a dock, it goes back to the ones it had at the start.
        if (!w.IsDocked()) w.AdoptPlace(FStartRow, FStartPos);
    }

    TTlbCustomDockableWindow& FWindow;
    QPointer<TTlbDock> FStartDock;
    int FStartRow = 0;
    int FStartPos = 0;
    QPoint FStartCursor;
    QPoint FLastCursor;
    QPoint FGrab;
    QSize FStartSize;
    std::vector<TCandidate> FCandidates;
    QSize FFloatingSize;
    QPointer<TTlbDock> FTarget;
    TTlbRect FRect;
    // False until the first evaluation of a window that was floating when the drag began.
    bool FDockingAllowed = false;
    bool FKeyCtrl = false; // Ctrl as the key events say
    bool FCtrl = false;
    // Whether the drag may still turn into one within the row; it starts from the dock's
    // DragMaySplit.
    bool FSplitPossible = false;
    bool FSplitDecided = false;
    bool FCursorSet = false;
    bool FRunning = true;
    std::unique_ptr<QRubberBand> FOutline;
};

// ---- the resize loop of a floating frame

class TTlbResizeLoop : public TTlbCaptureLoop {
public:
    // The edge is a code from 0 to 7, which the Moves methods below turn into the sides that
    // follow the pointer.
    TTlbResizeLoop(TTlbFloatingWindowParent& frame, int edge) : FFrame(&frame), FEdge(edge) {}

    // Works out the limits of the whole frame from those of the hosted window, so Track can
    // compare frame rectangles directly. With limits left at 1, a border of 4 and a caption of 15,
    // the smallest frame is 9 by 24.
    void Start(QPoint cursor) {
        TTlbCustomDockableWindow* hosted = FFrame->HostedWindow();
        int minWidth = 1, minHeight = 1, maxWidth = 0, maxHeight = 0;
        hosted->FloatingLimits(minWidth, minHeight, maxWidth, maxHeight);
        const QSize extra = hosted->FloatingNonClientSize();
        FMin = QSize(minWidth + extra.width(), minHeight + extra.height());
        // A maximum of 0 means no limit, so the frame's extra must not be added to it.
        FMax = QSize(maxWidth > 0 ? maxWidth + extra.width() : 0, maxHeight > 0 ? maxHeight + extra.height() : 0);
        hosted->ResizeStarting(FEdge);
        FStartCursor = cursor;
        FStart = TTlbRect::FromQRect(FFrame->geometry());
        FRect = FStart;
        FSmooth = hosted->SmoothDrag;
        if (!FSmooth) FOutline = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
        TTlbSession::Of().BeginLoop(*this, FFrame);
    }

protected:
    bool LoopEvent(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) Finish(false);
            break;
        case QEvent::MouseMove:
            Track(GlobalOf(static_cast<QMouseEvent*>(event)));
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Finish(true);
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Finish(false);
            break;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            Finish(false);
            return false; // the double click goes on to its window
        default:
            break;
        }
        return true;
    }

    void LoopCancelled(bool widgetGone) override {
        if (widgetGone) {
            FRunning = false;
            return;
        }
        Finish(false);
    }

private:
    // The codes run 0 left, 1 right, 2 top, 3 top left, 4 top right, 5 bottom, 6 bottom left and 7
    // bottom right, so a corner answers to two of these.
    bool MovesLeft() const { return FEdge == 0 || FEdge == 3 || FEdge == 6; }
    bool MovesRight() const { return FEdge == 1 || FEdge == 4 || FEdge == 7; }
    bool MovesTop() const { return FEdge == 2 || FEdge == 3 || FEdge == 4; }
    bool MovesBottom() const { return FEdge >= 5; }

    void Track(QPoint cursor) {
        if (cursor == FLastCursor || !FFrame) return;
        FLastCursor = cursor;
        // The distance is taken from the start of the drag, not from the last move. A size held at
        // a limit therefore follows the pointer again exactly where the pointer comes back into
        // range.
        const int dx = cursor.x() - FStartCursor.x();
        const int dy = cursor.y() - FStartCursor.y();
        TTlbRect rect = FStart;
        if (MovesLeft()) rect.Left += dx;
        if (MovesRight()) rect.Right += dx;
        if (MovesTop()) rect.Top += dy;
        if (MovesBottom()) rect.Bottom += dy;
        // Limits the length by moving the dragged side while the opposite one stays. With the
        // right side at 300, the left dragged to 295 and a minimum of 9, the left side goes back
        // to 291.
        const auto limit = [](int& moving, int fixed, int size, bool forward, int minimum, int maximum) {
            int length = forward ? moving - fixed : fixed - moving;
            if (length < minimum) length = minimum;
            if (maximum > 0 && length > maximum) length = maximum;
            moving = forward ? fixed + length : fixed - length;
            (void)size;
        };
        if (MovesLeft()) limit(rect.Left, rect.Right, 0, false, FMin.width(), FMax.width());
        if (MovesRight()) limit(rect.Right, rect.Left, 0, true, FMin.width(), FMax.width());
        if (MovesTop()) limit(rect.Top, rect.Bottom, 0, false, FMin.height(), FMax.height());
        if (MovesBottom()) limit(rect.Bottom, rect.Top, 0, true, FMin.height(), FMax.height());
        // The hosted window gets the rectangle by reference and may adjust it, so it is stored,
        // shown and applied only afterwards.
        FFrame->HostedWindow()->ResizeTracking(rect, FStart);
        FRect = rect;
        if (FSmooth)
            ApplyRect(rect);
        else if (FOutline) {
            FOutline->setGeometry(rect.ToQRect());
            FOutline->show();
        }
    }

    // The hold joins what the steps in between ask for into one arrangement, which runs at
    // EndArrange when frame and window already have their new sizes.
    void ApplyRect(const TTlbRect& rect) {
        TTlbCustomDockableWindow* hosted = FFrame->HostedWindow();
        hosted->BeginArrange();
        hosted->ResizeAccepted();
        FFrame->setGeometry(rect.ToQRect());
        hosted->resize(rect.Size() - hosted->FloatingNonClientSize());
        hosted->EndArrange();
        hosted->MoveOnScreen(true);
    }

    // A smooth resize has been applied during tracking, so only an outline needs applying here.
    // The hosted window is told of the end after a cancel as well, to match the ResizeStarting
    // call.
    void Finish(bool accept) {
        if (!FRunning) return;
        FRunning = false;
        TTlbSession::Of().EndLoop(*this);
        if (FOutline) FOutline->hide();
        if (!FFrame) return;
        FFrame->FFinishedLoop = std::move(FFrame->FLoop); // the loop is still on the stack
        TTlbCustomDockableWindow* hosted = FFrame->HostedWindow();
        Guarded([&] {
            if (accept && !FSmooth) ApplyRect(FRect);
            if (hosted) hosted->ResizeFinished();
        });
    }

    QPointer<TTlbFloatingWindowParent> FFrame;
    int FEdge;
    QSize FMin;
    QSize FMax;
    QPoint FStartCursor;
    QPoint FLastCursor;
    TTlbRect FStart;
    TTlbRect FRect;
    bool FSmooth = true;
    bool FRunning = true;
    std::unique_ptr<QRubberBand> FOutline;
};

// ---- dockable windows

TTlbCustomDockableWindow::TTlbCustomDockableWindow(TTlbForm* form, const QString& name)
    : QWidget(form), FForm(form) {
    setObjectName(name);
    setMouseTracking(true);
    // The client is a child of the window, so Qt deletes it with the window.
    FClient = new TTlbDockableClient(*this);
    if (form) {
        form->AddDockableWindow(this);
        // Visible unless hidden, also when made on a form already shown.
        setVisible(true);
    }
    // The mask holds one bit for each kind of event asked for. The destructor must unregister
    // again, or the session would keep a pointer to a dead window.
    TTlbSession::Of().RegisterHook(this, (1u << unsigned(TTlbHookKind::Activation)) |
                                             (1u << unsigned(TTlbHookKind::WindowChanged)) |
                                             (1u << unsigned(TTlbHookKind::WindowDestroyed)));
}

TTlbCustomDockableWindow::~TTlbCustomDockableWindow() {
    // Both flags come first, because the steps below change docks and parents and can send events
    // that must no longer reach the application or the client.
    FDestroying = true;
    FClientEventsStopped = true;
    TTlbSession& session = TTlbSession::Of();
    if (FLoop) session.EndLoop(*FLoop);
    TTlbCaptureLoop::Release(FLoop);
    TTlbCaptureLoop::Release(FFinishedLoop);
    session.UnregisterHook(this);
    session.RemoveFloating(this);
    if (FForm) FForm->RemoveDockableWindow(this);
    // A window can be listed by two docks, the one it is in and the last one it was in, so both
    // have to forget it.
    if (FCurrentDock) FCurrentDock->RemoveBar(this);
    if (FLastDock) FLastDock->RemoveBar(this);
    if (FFloatFrame && parentWidget() == FFloatFrame) {
        setParent(nullptr); // the frame goes with the window
        FFloatFrame->deleteLater();
    }
}

// Having a frame is not enough: during a smooth drag a docked window keeps its hidden frame, so
// the parent decides.
bool TTlbCustomDockableWindow::IsFloating() const {
    return FFloatFrame && parentWidget() == static_cast<QWidget*>(FFloatFrame.data());
}

TTlbDockKind TTlbCustomDockableWindow::DockKind() const {
    if (FCurrentDock) return FCurrentDock->IsVertical() ? TTlbDockKind::Vertical : TTlbDockKind::Horizontal;
    if (IsFloating()) return TTlbDockKind::Floating;
    return TTlbDockKind::None;
}

bool TTlbCustomDockableWindow::Draggable() const {
    return (FCurrentDock && FCurrentDock->AllowDrag()) || IsFloating();
}

// The room for the handle along the dock. A close button needs 14 pixels whatever the style;
// without one a double handle takes 9, a single one 6 and none 0.
int TTlbCustomDockableWindow::DragHandleSize(bool allowDrag) const {
    if (!allowDrag) return 0;
    if (FCloseButtonWhenDocked) return 14;
    switch (FDragHandleStyle) {
    case TTlbDragHandleStyle::dhDouble:
        return 9;
    case TTlbDragHandleStyle::dhNone:
        return 0;
    case TTlbDragHandleStyle::dhSingle:
        break;
    }
    return 6;
}

// What frame and handle add around the client in a dock of the given direction; the handle adds to
// the length only. An undocked window counts as having a handle, so it can be measured for a dock
// before it is in one. A floating window gets nothing here, since its surroundings belong to the
// frame.
QSize TTlbCustomDockableWindow::NonClientSize(TTlbDockKind kind) const {
    const bool allowDrag = !FCurrentDock || FCurrentDock->AllowDrag();
    const QSize frame = DockedFrameSize();
    switch (kind) {
    case TTlbDockKind::Horizontal:
        return frame + QSize(DragHandleSize(allowDrag), 0);
    case TTlbDockKind::Vertical:
        return frame + QSize(0, DragHandleSize(allowDrag));
    default:
        return {};
    }
}

// The frame is 2 pixels wide and the handle comes before the client: with a double handle a
// horizontal dock gives (11, 2) and a vertical one (2, 11). Floating, the client fills the window
// from (0, 0).
QPoint TTlbCustomDockableWindow::ClientOrigin() const {
    const TTlbDockKind kind = DockKind();
    const int handle = DragHandleSize(FCurrentDock && FCurrentDock->AllowDrag());
    if (kind == TTlbDockKind::Horizontal) return {2 + handle, 2};
    if (kind == TTlbDockKind::Vertical) return {2, 2 + handle};
    return {};
}

int TTlbCustomDockableWindow::FloatingBorder() const {
    return Resizable ? 4 : 3;
}

int TTlbCustomDockableWindow::FloatingCaptionHeight() const {
    if (!FShowCaption) return 0;
    QFont font = this->font();
    font.setBold(true);
    // A bold font 14 high gives 17; one 11 high would give 14 and is raised to 15.
    return std::max(15, QFontMetrics(font).height() + 3);
}

// With a border of 4 and a caption of 17 the frame adds 8 across and 25 down.
QSize TTlbCustomDockableWindow::FloatingNonClientSize() const {
    const int border = FloatingBorder();
    return {2 * border, 2 * border + FloatingCaptionHeight()};
}

// With the button on, the handle of 14 leaves a square of 11. It sits at the left end of a
// horizontal window and at the right end of a vertical one: at a width of 60 its x is 60 - 11 - 2
// = 47.
QRect TTlbCustomDockableWindow::DockedCloseRect() const {
    const int size = DragHandleSize(true) - 3;
    if (DockKind() == TTlbDockKind::Vertical) return QRect(width() - size - 2, 3, size, size);
    return QRect(3, 2, size, size);
}

// The client is tested first and gives 0. Any point that is in neither the client nor the button
// counts as frame, even one outside the window, so callers pass points of events the window
// received.
int TTlbCustomDockableWindow::DockedHitTest(QPoint point) const {
    if (FClient->geometry().contains(point)) return 0;
    if (FCloseButtonWhenDocked && FCurrentDock && FCurrentDock->AllowDrag() && DockedCloseRect().contains(point))
        return HitCloseButton;
    return HitFrame;
}

void TTlbCustomDockableWindow::LayoutClient() {
    const QSize inner = size() - NonClientSize(DockKind());
    // A window smaller than its frame and handle would give a negative size, so the client is held
    // at zero or more.
    FClient->setGeometry(QRect(ClientOrigin(), inner.expandedTo(QSize(0, 0))));
    if (DockKind() == TTlbDockKind::Horizontal || DockKind() == TTlbDockKind::Vertical)
        setCursor(Draggable() ? Qt::SizeAllCursor : Qt::ArrowCursor);
    else
        unsetCursor();
}

// The client is laid out explicitly because Qt sends no resize event when the size stays the same,
// and the handle may have changed all the same.
void TTlbCustomDockableWindow::SetDockedBounds(const QRect& bounds) {
    ++FBoundsUpdating;
    setGeometry(bounds);
    --FBoundsUpdating;
    LayoutClient();
}

void TTlbCustomDockableWindow::resizeEvent(QResizeEvent*) {
    LayoutClient();
}

void TTlbCustomDockableWindow::moveEvent(QMoveEvent*) {
    // Moved in its dock, the window shows another part of the dock's picture.
    if (ShowsDockBackground()) {
        update();
        FClient->update();
    }
}

bool TTlbCustomDockableWindow::ShowsDockBackground() const {
    return FCurrentDock && parentWidget() == FCurrentDock && FCurrentDock->BackgroundOnToolbars() &&
           FCurrentDock->UsingBackground();
}

// Paints nothing when no picture shows, so callers fill the background with a plain colour first.
void TTlbCustomDockableWindow::PaintDockBackground(QPainter& painter, const QWidget& widget, const QRect& rect) {
    if (ShowsDockBackground()) FCurrentDock->PaintBackgroundFor(painter, widget, rect);
}

// ---- changing places

void TTlbCustomDockableWindow::ChangeParent(QWidget* newParent) {
    // Moves the window to a dock, to its floating frame or to the form, and is the path the other
    // methods use for that. Docks, the window's own arrangement, move events and the frame's
    // visibility are held meanwhile, so the change shows as one step.
    TTlbDock* oldDock = FCurrentDock;
    TTlbDock* newDock = qobject_cast<TTlbDock*>(newParent);
    const bool toFloat = newParent && newParent == static_cast<QWidget*>(FFloatFrame.data());
    // With the parent unchanged only the dock's list of shown windows is refreshed; no change is
    // announced.
    if (newParent == parentWidget()) {
        FCurrentDock = newDock;
        if (newDock) newDock->UpdateShownBar(this);
        return;
    }
    // These calls run before any hold is taken and while the window is still in its old place.
    if (newParent && !FDestroying) {
        if (OnDockChanging) OnDockChanging(*this, toFloat, newDock);
        if (OnRecreating) OnRecreating(*this);
    }
    // Read before setParent, which hides a widget; a window that was not hidden is shown again in
    // its new place.
    const bool wasHidden = isHidden();
    const bool wasFloating = IsFloating();
    ++FHideCount;
    ++FMoveEventHold;
    if (oldDock) oldDock->BeginArrange();
    if (newDock) newDock->BeginArrange();
    ++FBoundsUpdating;
    if (OnDockChangingHidden && !FDestroying) OnDockChangingHidden(*this, toFloat, newDock);
    BeginArrange();
    // A length shrunk to fit the old dock means nothing in the new place, so the window starts
    // from full length.
    FShrunkLength = 0;
    try {
        // The last dock keeps the window in its list while the window is elsewhere, so that it can
        // return there.
        if (oldDock && !(FUseLastDock && FLastDock == oldDock)) oldDock->RemoveBar(this);
        setParent(newParent);
        if (!wasHidden) show();
        FCurrentDock = newDock;
        ArrangedRow = -1;
        if (oldDock) oldDock->UpdateShownBar(this);
        // During a smooth drag the frame is only hidden, as the next move may float the window
        // again; otherwise it goes. It is deleted later because one of its own events may still be
        // running.
        if (wasFloating && !toFloat) {
            TTlbSession::Of().RemoveFloating(this);
            if (FFloatFrame && !FDragSmooth) {
                FFloatFrame->hide();
                FFloatFrame->deleteLater();
                FFloatFrame = nullptr;
            } else if (FFloatFrame) {
                FFloatFrame->hide();
            }
        }
        if (newDock) {
            // Docks crossed in a smooth drag just list the window. Recording each as its last dock
            // would lose the one it came from.
            if (!FUseLastDock || FDragSmooth)
                newDock->AddBar(this);
            else
                SetLastDock(newDock);
            newDock->UpdateShownBar(this);
        }
        if (toFloat) {
            TTlbSession::Of().AddFloating(this);
            // Inside the frame the window sits below the border and the caption; the frame then
            // goes to the stored floating position.
            move(FloatingBorder(), FloatingBorder() + FloatingCaptionHeight());
            FFloatFrame->move(FFloatPos);
        }
        LayoutClient();
    } catch (...) {
        // The failure may have come before or after setParent, so the dock is read from the parent
        // the window really has. Every hold taken above is released before the exception goes on,
        // or the docks would stay frozen.
        FCurrentDock = qobject_cast<TTlbDock*>(parentWidget());
        --FBoundsUpdating;
        FArrangeHold = std::max(0, FArrangeHold - 1);
        if (newDock) newDock->EndArrange();
        if (oldDock) oldDock->EndArrange();
        --FMoveEventHold;
        --FHideCount;
        throw;
    }
    // Marked as pending so that EndArrange arranges in any case, unless an outer hold is still
    // open.
    FArrangePending = true;
    EndArrange();
    --FBoundsUpdating;
    if (newDock) newDock->EndArrange();
    if (oldDock) oldDock->EndArrange();
    --FMoveEventHold;
    --FHideCount;
    // Must follow the release of FHideCount, since a floating frame is shown only when that count
    // is zero.
    UpdateVisibility();
    if (parentWidget() && OnMove) OnMove(*this);
    if (newParent && !FDestroying) {
        if (OnRecreated) OnRecreated(*this);
        if (OnDockChanged) OnDockChanged(*this);
    }
}

// Without a dock the window goes back to its form, and it is an error to have none.
void TTlbCustomDockableWindow::SetCurrentDock(TTlbDock* dock) {
    if (dock) {
        ChangeParent(dock);
        return;
    }
    if (!FForm) throw ETlbInvalidOperation(QStringLiteral("Control '%1' has no parent window").arg(objectName()));
    ChangeParent(FForm);
}

void TTlbCustomDockableWindow::MakeFloatingParent(bool floating) {
    if (!floating) {
        SetCurrentDock(nullptr);
        return;
    }
    if (IsFloating()) return;
    // An existing frame is used again. A new one is sized around the client alone, so the docked
    // frame and handle do not add to the floating size.
    if (!FFloatFrame) {
        FFloatFrame = new TTlbFloatingWindowParent(*this, FForm);
        FFloatFrame->SetClientSize(size() - NonClientSize(DockKind()));
    }
    ChangeParent(FFloatFrame);
}

// The position is remembered while the window is docked as well and takes effect when it next
// floats.
void TTlbCustomDockableWindow::SetFloatPos(QPoint position) {
    FFloatPos = position;
    if (IsFloating()) FFloatFrame->move(position);
}

void TTlbCustomDockableWindow::MoveOnScreen(bool onlyIfOutside) {
    if (!IsFloating()) return;
    const TTlbRect frame = TTlbRect::FromQRect(FFloatFrame->geometry());
    const TTlbRect kept = KeepOnScreen(frame, WorkAreaOf(frame), onlyIfOutside);
    if (kept != frame) SetFloatPos(kept.TopLeft());
}

// While last docks are in use, a docked window's last dock is the dock it is in, whatever was
// passed. Passing a dock also turns the use of last docks on.
void TTlbCustomDockableWindow::SetLastDock(TTlbDock* dock) {
    if (FUseLastDock && FCurrentDock) dock = FCurrentDock;
    if (dock == FLastDock) return;
    // The old dock forgets the window unless the window is still inside it.
    if (FLastDock && FLastDock != parentWidget()) FLastDock->RemoveBar(this);
    FLastDock = dock;
    if (dock) {
        FUseLastDock = true;
        dock->AddBar(this);
    }
}

// An equal value returns early, which spares the dock a needless arrangement. An undocked window
// just stores the value for its next dock.
template <class T> void TTlbCustomDockableWindow::SetAndRearrange(T& field, T value) {
    if (field == value) return;
    field = value;
    if (FCurrentDock) FCurrentDock->ArrangeDockedWindows();
}

void TTlbCustomDockableWindow::SetDockRow(int row) {
    SetAndRearrange(FDockRow, row);
}

void TTlbCustomDockableWindow::SetDockPos(int position) {
    SetAndRearrange(FDockPos, position);
}

void TTlbCustomDockableWindow::SetFullSize(bool fullSize) {
    SetAndRearrange(FFullSize, fullSize);
}

void TTlbCustomDockableWindow::SetStretch(bool stretch) {
    SetAndRearrange(FStretch, stretch);
}

void TTlbCustomDockableWindow::SetUseLastDock(bool use) {
    if (use == FUseLastDock) return;
    // Set before SetLastDock, which looks at the flag: were it still true when turning off, a
    // docked window would put its current dock back in place of null.
    FUseLastDock = use;
    SetLastDock(use ? FCurrentDock.data() : nullptr);
}

// These properties can change the size of frame or handle, so the client is moved first, then the
// window and its dock are arranged, then the frame is repainted.
template <class T> void TTlbCustomDockableWindow::SetFrameProperty(T& field, T value) {
    if (field == value) return;
    field = value;
    LayoutClient();
    Arrange();
    update();
}

void TTlbCustomDockableWindow::SetCloseButtonWhenDocked(bool show) {
    SetFrameProperty(FCloseButtonWhenDocked, show);
}

void TTlbCustomDockableWindow::SetBorderStyle(TTlbBorderStyle style) {
    SetFrameProperty(FBorderStyle, style);
}

void TTlbCustomDockableWindow::SetDragHandleStyle(TTlbDragHandleStyle style) {
    SetFrameProperty(FDragHandleStyle, style);
}

void TTlbCustomDockableWindow::SetShowCaption(bool show) {
    if (show == FShowCaption) return;
    FShowCaption = show;
    // The frame is rebuilt around the window's present size, so the caption's height is added to
    // or taken from the frame and not from the window.
    if (IsFloating()) {
        FFloatFrame->SetClientSize(size());
        FFloatFrame->update();
    }
    Arrange();
}

void TTlbCustomDockableWindow::SetFloatingMode(TTlbFloatingMode mode) {
    if (mode == FFloatingMode) return;
    FFloatingMode = mode;
    // Changing the frame's flags hides it, so the visibility is worked out again right after.
    if (FFloatFrame) FFloatFrame->FollowFloatingMode();
    UpdateVisibility();
}

// ---- arranging

void TTlbCustomDockableWindow::BeginArrange() {
    ++FArrangeHold;
}

void TTlbCustomDockableWindow::EndArrange() {
    // The outermost EndArrange arranges, and only if something asked for it during the hold.
    if (FArrangeHold > 0 && --FArrangeHold == 0 && FArrangePending) Arrange();
}

// Lays the content out for the present kind of place and then fits the window, or its dock, to it.
// While held it only notes the request.
void TTlbCustomDockableWindow::Arrange() {
    if (FArrangeHold > 0 || !parentWidget() || FDestroying) {
        FArrangePending = true;
        return;
    }
    FArrangePending = false;
    // The hold turns requests made during the layout into a pending flag instead of a nested call.
    // It is lifted before SizeToContent, which would return at once under a hold.
    ++FArrangeHold;
    try {
        ComputeContentSize(true, DockKind());
        --FArrangeHold;
        SizeToContent();
        // The dock gave the window another length while it was being arranged: once more.
        if (FArrangePending) {
            FArrangePending = false;
            ++FArrangeHold;
            ComputeContentSize(true, DockKind());
            --FArrangeHold;
        }
    } catch (...) {
        // Wherever the exception came from, the count returns to zero, so later arrangements are
        // not blocked.
        FArrangeHold = 0;
        throw;
    }
}

void TTlbCustomDockableWindow::SizeToContent() {
    if (!AutoResize || FArrangeHold > 0 || FDestroying) return;
    switch (DockKind()) {
    case TTlbDockKind::Horizontal:
    case TTlbDockKind::Vertical:
        // Held while the dock arranges: if the dock changes this window's length and the window
        // asks to be arranged, Arrange finds the request pending and makes its second pass.
        ++FArrangeHold;
        FCurrentDock->ArrangeDockedWindows();
        --FArrangeHold;
        break;
    case TTlbDockKind::Floating: {
        const QSize content = ContentSize();
        FFloatFrame->SetClientSize(content);
        break;
    }
    case TTlbDockKind::None:
        resize(ContentSize());
        break;
    }
}

// By default the shortest length is the full length, so a plain window does not shrink.
int TTlbCustomDockableWindow::MinShrinkLength(TTlbDockKind kind) {
    const QSize full = ContentBaseSize() + NonClientSize(kind);
    return kind == TTlbDockKind::Vertical ? full.height() : full.width();
}

// The content does not depend on the length here, so only its extent across the dock is returned:
// the width in a vertical dock, else the height.
int TTlbCustomDockableWindow::LayoutForLength(int) {
    const QSize content = ContentSize();
    return DockKind() == TTlbDockKind::Vertical ? content.width() : content.height();
}

// Leaves the caller's values standing, which in the resize loop are a minimum of 1 and no maximum.
void TTlbCustomDockableWindow::FloatingLimits(int&, int&, int&, int&) {}

void TTlbCustomDockableWindow::ResizeStarting(int) {}

void TTlbCustomDockableWindow::ResizeTracking(TTlbRect&, const TTlbRect&) {}

void TTlbCustomDockableWindow::LoadExtraPosition(const QString&, const TTlbPositionReader&) {}

void TTlbCustomDockableWindow::SaveExtraPosition(const QString&, const TTlbPositionWriter&) {}

// ---- behaviour

void TTlbCustomDockableWindow::CloseWindow() {
    // The query may veto. Hiding comes before OnClose, so the application finds the window already
    // hidden in that call.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(*this, canClose);
    if (!canClose) return;
    hide();
    if (OnClose) OnClose(*this);
}

// Switches between floating and docked. The last dock is preferred, since the window's stored row
// and position belong to it.
void TTlbCustomDockableWindow::DoubleClick() {
    if (IsFloating()) {
        if (FLastDock) {
            ChangeParent(FLastDock);
        } else if (FDefaultDock) {
            // A position of -8 sorts ahead of windows at 0 or beyond, and the arrangement raises
            // it to 0, so the window comes first in the first row.
            FDockRow = 0;
            FDockPos = -8;
            ChangeParent(FDefaultDock);
        }
        // Without either the window stays floating: on the form its place would not be stored.
    } else if (IsDocked() && DockMode == TTlbDockMode::dmCanFloat) {
        MakeFloatingParent(true);
        MoveOnScreen(false);
    }
}

// Takes a point in client coordinates. Hidden and exempt children do not count, so a press on them
// drags the window like a press on the bare client.
bool TTlbCustomDockableWindow::IsOverChildControl(QPoint clientPoint) {
    for (QObject* child : FClient->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isHidden() && !ControlExempt(widget) && widget->geometry().contains(clientPoint))
            return true;
    }
    return false;
}

std::vector<TTlbForm*> TTlbCustomDockableWindow::DockingForms() const {
    // The forms are held weakly; those deleted since are left out.
    std::vector<TTlbForm*> forms;
    for (const QPointer<TTlbForm>& form : FDockingForms)
        if (form) forms.push_back(form);
    return forms;
}

void TTlbCustomDockableWindow::AddDockingForm(TTlbForm* form) {
    const std::vector<TTlbForm*> forms = DockingForms();
    if (form && std::find(forms.begin(), forms.end(), form) == forms.end()) FDockingForms.emplace_back(form);
}

void TTlbCustomDockableWindow::RemoveDockingForm(TTlbForm* form) {
    // Entries whose form has been deleted are cleared out on the same occasion.
    std::erase_if(FDockingForms, [&](const QPointer<TTlbForm>& f) { return !f || f == form; });
}

// Lists the docks a drag may enter, in the order in which they are tried: the current dock, then
// those on the window's own form, then those on the other docking forms, the most recently
// activated first.
std::vector<TTlbDock*> TTlbCustomDockableWindow::CandidateDocks() const {
    std::vector<TTlbDock*> docks;
    const auto add = [&](TTlbDock* dock) {
        // DockableTo has one bit per dock position. The search for duplicates is needed because
        // the current dock is met again when its form is walked.
        if (dock && dock->AllowDrag() && (DockableTo & (1u << unsigned(dock->Position()))) &&
            std::find(docks.begin(), docks.end(), dock) == docks.end())
            docks.push_back(dock);
    };
    add(FCurrentDock);
    if (DockMode == TTlbDockMode::dmCannotFloatOrChangeDocks) return docks;
    // A container's own shown docks by position, then the docks inside its other shown
    // controls that do not hold the window.
    const std::function<void(QWidget&)> collect = [&](QWidget& container) {
        std::vector<QWidget*> children;
        for (QObject* child : container.children())
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow() &&
                static_cast<QWidget*>(child)->isVisible())
                children.push_back(static_cast<QWidget*>(child));
        for (const TTlbDockPosition position : {TTlbDockPosition::dpTop, TTlbDockPosition::dpBottom,
                                                TTlbDockPosition::dpLeft, TTlbDockPosition::dpRight})
            for (QWidget* child : children)
                if (auto* dock = qobject_cast<TTlbDock*>(child); dock && dock->Position() == position) add(dock);
        for (QWidget* child : children)
            if (!qobject_cast<TTlbDock*>(child) && child != this && !child->isAncestorOf(this)) collect(*child);
    };
    // The form the window is on: its dock's form when docked, else its own.
    TTlbForm* parentForm = FCurrentDock ? qobject_cast<TTlbForm*>(FCurrentDock->window()) : nullptr;
    if (!parentForm) parentForm = FForm;
    std::vector<TTlbForm*> forms;
    if (parentForm) forms.push_back(parentForm);
    std::vector<TTlbForm*> others = DockingForms();
    const std::vector<QWidget*> activated = TTlbSession::Of().WindowsByActivation();
    // A form that was never activated ranks after all the others, and the stable sort leaves such
    // forms in the order in which they were added.
    const auto recency = [&](TTlbForm* form) {
        const auto it = std::find(activated.begin(), activated.end(), form);
        return it == activated.end() ? activated.size() : size_t(it - activated.begin());
    };
    std::stable_sort(others.begin(), others.end(), [&](TTlbForm* a, TTlbForm* b) { return recency(a) < recency(b); });
    for (TTlbForm* form : others)
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
    for (TTlbForm* form : forms)
        if (form->isVisible()) collect(*form);
    return docks;
}

void TTlbCustomDockableWindow::RunDragLoop(QPoint grabClient, QPoint cursor) {
    // One loop may run in the whole session. A loop that ended earlier is no longer on the stack,
    // so it can be let go now.
    if (TTlbSession::Of().LoopRunning() || FLoop) return;
    TTlbCaptureLoop::Release(FFinishedLoop);
    auto loop = std::make_unique<TTlbDragLoop>(*this);
    TTlbDragLoop& started = *loop;
    // Stored before it starts, because Finish moves the loop out of FLoop and may run at any event
    // after that. The reference stays good, as only the pointer moves and not the object.
    FLoop = std::move(loop);
    started.Start(grabClient, cursor);
}

// Serves both single and double presses from the client. Child controls come first; the rest of
// the client works as a handle.
void TTlbCustomDockableWindow::ClientMousePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    if (IsOverChildControl(point)) return;
    if (event->type() == QEvent::MouseButtonDblClick)
        DoubleClick();
    else if (Draggable())
        RunDragLoop(point, GlobalOf(event));
}

void TTlbCustomDockableWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Guarded([&] {
        const QPoint point = event->position().toPoint();
        const int hit = DockedHitTest(point);
        if (hit == HitCloseButton) {
            // A drag or resize still running elsewhere keeps the press from starting a second
            // loop.
            if (TTlbSession::Of().LoopRunning()) return;
            TTlbCaptureLoop::Release(FFinishedLoop);
            auto loop = std::make_unique<TTlbCloseLoop>(
                *this, [this] { return DockedCloseRect(); },
                [this](bool down) {
                    FCloseDown = down;
                    update();
                },
                [this] { CloseWindow(); }, [this] { FFinishedLoop = std::move(FLoop); });
            TTlbCloseLoop& started = *loop;
            FLoop = std::move(loop);
            started.Start();
        } else if (hit == HitFrame && Draggable()) {
            // Converted to client coordinates, which are negative on the frame and the handle; the
            // drag loop adds the same origin back.
            RunDragLoop(point - ClientOrigin(), GlobalOf(event));
        }
    });
}

void TTlbCustomDockableWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Guarded([&] {
        // A double click on the close button does nothing here, and the client passes its own on
        // separately.
        if (DockedHitTest(event->position().toPoint()) == HitFrame) DoubleClick();
    });
}

void TTlbCustomDockableWindow::mouseMoveEvent(QMouseEvent* event) {
    const bool hot = DockedHitTest(event->position().toPoint()) == HitCloseButton;
    // Repaints only when the pointer enters or leaves the button, not at every move.
    if (hot != FCloseHot) {
        FCloseHot = hot;
        update();
    }
}

void TTlbCustomDockableWindow::contextMenuEvent(QContextMenuEvent* event) {
    // An ignored event goes on to the parent, which can offer its own menu.
    event->ignore();
}

bool TTlbCustomDockableWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // These events tell that the window itself was shown or hidden, not a parent of it. The
        // dock's list is brought up to date before the application hears of the change.
        if (FCurrentDock && !FDestroying) FCurrentDock->UpdateShownBar(this);
        if (IsFloating()) UpdateVisibility();
        if (OnVisibleChanged && !FDestroying) OnVisibleChanged(*this);
        break;
    case QEvent::Move:
        // A floating window stays at a fixed place inside its frame, so its moves are reported by
        // the frame's moveEvent instead.
        if (FMoveEventHold == 0 && !IsFloating() && OnMove) OnMove(*this);
        break;
    case QEvent::WindowTitleChange:
        if (FFloatFrame) {
            FFloatFrame->setWindowTitle(windowTitle());
            FFloatFrame->update();
        }
        break;
    case QEvent::Leave:
        if (FCloseHot) {
            FCloseHot = false;
            update();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Paints the docked frame and handle. A floating window has neither, and its frame does its own
// painting.
void TTlbCustomDockableWindow::paintEvent(QPaintEvent*) {
    const TTlbDockKind kind = DockKind();
    if (kind != TTlbDockKind::Horizontal && kind != TTlbDockKind::Vertical) return;
    QPainter painter(this);
    const QPalette palette = this->palette();
    const QRect r = rect();
    painter.fillRect(r, palette.color(QPalette::Button));
    // Inside its outer line the frame and the handle show the dock's picture when it is drawn
    // on toolbars.
    PaintDockBackground(painter, *this, r.adjusted(1, 1, -1, -1));
    if (FBorderStyle == TTlbBorderStyle::bsSingle) { // a raised line: light above and left, dark below and right
        painter.setPen(palette.color(QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    if (!FCurrentDock->AllowDrag()) return;
    const bool vertical = kind == TTlbDockKind::Vertical;
    const int handle = DragHandleSize(true);
    const bool close = FCloseButtonWhenDocked;
    if (FDragHandleStyle != TTlbDragHandleStyle::dhNone) {
        const bool single = FDragHandleStyle == TTlbDragHandleStyle::dhSingle;
        // Without a close button, a double handle has grips at 4 and 7, each 3 pixels wide, and a
        // single one has its grip at 3.
        int start = single ? 3 : 4;
        if (close) start = single ? 7 : 5;
        const int bars = single ? 1 : 2;
        const int inset = single ? 1 : 0;
        int from = 2 + inset;
        const int to = (vertical ? r.width() : r.height()) - 2 - inset - (close ? handle : 0);
        if (close && !vertical) from += handle - 3;
        for (int b = 0; b < bars; ++b) {
            const int at = start + 3 * b;
            const QRect grip = vertical ? QRect(from, at, to - from, 3) : QRect(at, from, 3, to - from);
            qDrawShadePanel(&painter, grip, palette, false, 1);
        }
    }
    if (close) {
        const QRect button = DockedCloseRect();
        if (FCloseDown)
            qDrawShadePanel(&painter, button, palette, true, 1);
        else if (FCloseHot)
            qDrawShadePanel(&painter, button, palette, false, 1);
        // The cross moves one pixel down and right with the pressed button.
        const QPoint centre = button.center() + (FCloseDown ? QPoint(1, 1) : QPoint());
        painter.setPen(palette.color(QPalette::ButtonText));
        painter.drawLine(centre + QPoint(-3, -3), centre + QPoint(3, 3));
        painter.drawLine(centre + QPoint(-3, 3), centre + QPoint(3, -3));
    }
}

// ---- visibility of floating windows

void TTlbCustomDockableWindow::UpdateVisibility() {
    // Decides whether the floating frame should show and how its caption looks, from the window's
    // own state, its form and whether the application is active. An open hold from ChangeParent
    // counts as hidden.
    if (!IsFloating() || FDestroying) return;
    bool show = !isHidden() && FHideCount == 0;
    // A window tied to its form disappears with it, also when the form is minimised.
    if (show && FFloatingMode == TTlbFloatingMode::fmOnTopOfParentForm)
        show = FForm && FForm->isVisible() && !FForm->isMinimized();
    const bool active = AppHasActiveWindow();
    if (show && HideWhenInactive) show = active;
    // Only a window that stays visible in an inactive application needs the inactive caption.
    FFloatFrame->CaptionInactive = !HideWhenInactive && !active;
    FFloatFrame->ShouldShow = show;
    FFloatFrame->UpdateShowing();
}

bool TTlbCustomDockableWindow::HookEvent(TTlbHookKind kind, QWidget* window, QEvent* event) {
    if (!IsFloating()) return false;
    switch (kind) {
    case TTlbHookKind::Activation:
        UpdateVisibility();
        break;
    case TTlbHookKind::WindowChanged:
        // Only the showing and hiding of the window's own form matters here, and only in the mode
        // that ties the window to it.
        if (FFloatingMode == TTlbFloatingMode::fmOnTopOfParentForm && window == FForm &&
            (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            UpdateVisibility();
        break;
    default:
        break;
    }
    return false;
}

// ---- floating frames

TTlbFloatingWindowParent::TTlbFloatingWindowParent(TTlbCustomDockableWindow& hosted, TTlbForm* homeForm)
    : QWidget(homeForm, Qt::Tool | Qt::FramelessWindowHint), FHosted(&hosted), FHomeForm(homeForm) {
    // Relies on FHosted from the initialiser list, from which the mode is read.
    FollowFloatingMode();
    // The frame's address, in hexadecimal with at least 8 digits, tells living frames apart by
    // name.
    setObjectName(QStringLiteral("NBFloatingWindowParent_%1").arg(quintptr(this), 8, 16, QLatin1Char('0')));
    setWindowTitle(hosted.windowTitle());
    // Showing the frame leaves the keyboard focus with the form.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    setMinimumSize(1, 1);
}

TTlbFloatingWindowParent::~TTlbFloatingWindowParent() {
    TTlbSession& session = TTlbSession::Of();
    // A loop still running has to leave the session before it is released.
    if (FLoop) session.EndLoop(*FLoop);
    TTlbCaptureLoop::Release(FLoop);
    TTlbCaptureLoop::Release(FFinishedLoop);
}

QRect TTlbFloatingWindowParent::CaptionRect() const {
    if (!FHosted || !FHosted->ShowCaption()) return {};
    const int border = FHosted->FloatingBorder();
    // One pixel lower than the caption's full height, which leaves room for the line below it. A
    // frame 200 wide with a border of 4 and a caption of 17 gives 192 by 16 at (4, 4).
    return QRect(border, border, width() - 2 * border, FHosted->FloatingCaptionHeight() - 1);
}

QRect TTlbFloatingWindowParent::CloseButtonRect() const {
    const QRect caption = CaptionRect();
    if (caption.isEmpty() || !FHosted->CloseButton) return {};
    const int h = caption.height();
    // QRect's right() is its last column, so the +1 puts the square flush with the end: for a
    // caption from 4 to 195 and 16 high it covers 180 to 195.
    return QRect(caption.right() - h + 1, caption.top(), h, h);
}

// Gives -1 for nothing, 0 for the hosted window and otherwise a part of the frame. The top and
// bottom borders are tested before the sides, so a corner resizes the height.
int TTlbFloatingWindowParent::HitTest(QPoint point) const {
    if (!FHosted || !rect().contains(point)) return -1;
    if (FHosted->geometry().contains(point)) return 0;
    if (CaptionRect().contains(point)) return CloseButtonRect().contains(point) ? HitCloseButton : HitCaption;
    if (!FHosted->Resizable) return -1;
    const int border = FHosted->FloatingBorder();
    if (point.y() < border) return HitSizingFirst + 2;
    if (point.y() >= height() - border) return HitSizingFirst + 5;
    if (point.x() < border) return HitSizingFirst + 0;
    if (point.x() >= width() - border) return HitSizingFirst + 1;
    return HitCaption; // the line below the caption
}

// Sets the frame and the hosted window together, so that the frame always has exactly its border
// and caption to spare around this size.
void TTlbFloatingWindowParent::SetClientSize(QSize size) {
    if (!FHosted) return;
    const int border = FHosted->FloatingBorder();
    resize(size + FHosted->FloatingNonClientSize());
    FHosted->setGeometry(border, border + FHosted->FloatingCaptionHeight(), size.width(), size.height());
}

void TTlbFloatingWindowParent::UpdateShowing() {
    const bool show = ShouldShow && FHosted && !FHosted->isHidden();
    if (show && !isVisible())
        this->show();
    else if (!show && isVisible())
        hide();
}

void TTlbFloatingWindowParent::FollowFloatingMode() {
    const bool onTop = FHosted && FHosted->FloatingMode() == TTlbFloatingMode::fmOnTopOfAllForms;
    // Hidden by the change of its flags: shown again by its window's visibility.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void TTlbFloatingWindowParent::RunResizeLoop(int edge, QPoint cursor) {
    // Follows the same hand-over as RunDragLoop: store the loop first, then start it.
    if (TTlbSession::Of().LoopRunning() || FLoop) return;
    TTlbCaptureLoop::Release(FFinishedLoop);
    auto loop = std::make_unique<TTlbResizeLoop>(*this, edge);
    TTlbResizeLoop& started = *loop;
    FLoop = std::move(loop);
    started.Start(cursor);
}

void TTlbFloatingWindowParent::paintEvent(QPaintEvent*) {
    if (!FHosted) return;
    QPainter painter(this);
    const QPalette palette = this->palette();
    painter.fillRect(rect(), palette.color(QPalette::Button));
    qDrawWinPanel(&painter, rect(), palette, false);
    const QRect caption = CaptionRect();
    if (caption.isEmpty()) return;
    const QColor first = palette.color(CaptionInactive ? QPalette::Inactive : QPalette::Active, QPalette::Highlight);
    QLinearGradient gradient(caption.topLeft(), caption.topRight());
    gradient.setColorAt(0, CaptionInactive ? palette.color(QPalette::Mid) : first);
    gradient.setColorAt(1, CaptionInactive ? palette.color(QPalette::Midlight) : first.lighter(150));
    painter.fillRect(caption, gradient);
    QFont font = this->font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::HighlightedText));
    QRect text = caption.adjusted(3, 0, 0, 0);
    const QRect close = CloseButtonRect();
    // The title ends 2 pixels before the button and is shortened with an ellipsis to fit.
    if (!close.isEmpty()) text.setRight(close.left() - 2);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text.width()));
    painter.setPen(palette.color(QPalette::Button));
    painter.drawLine(caption.left(), caption.bottom() + 1, caption.right(), caption.bottom() + 1);
    if (!close.isEmpty()) {
        const QRect button = close.adjusted(2, 2, -2, -2);
        painter.fillRect(button, palette.color(QPalette::Button));
        qDrawWinPanel(&painter, button, palette, CloseButtonDown);
        const QPoint centre = button.center() + (CloseButtonDown ? QPoint(1, 1) : QPoint());
        painter.setPen(QPen(palette.color(QPalette::ButtonText), 1.5));
        painter.drawLine(centre + QPoint(-3, -3), centre + QPoint(3, 3));
        painter.drawLine(centre + QPoint(-3, 3), centre + QPoint(3, -3));
    }
}

void TTlbFloatingWindowParent::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FHosted) return;
    Guarded([&] {
        // The frame comes to the front first. Its form is activated as well, unless the frame is
        // on top of all forms, the window does not want it or the form is already active.
        raise();
        if (FHosted->FloatingMode() != TTlbFloatingMode::fmOnTopOfAllForms && FHosted->ActivateParent && FHomeForm &&
            !FHomeForm->isActiveWindow())
            FHomeForm->activateWindow();
        const QPoint point = event->position().toPoint();
        const int hit = HitTest(point);
        // The eight codes from HitSizingFirst on stand for the edges the resize loop knows, so the
        // difference is its edge code.
        if (hit >= HitSizingFirst && hit < HitSizingFirst + 8) {
            RunResizeLoop(hit - HitSizingFirst, GlobalOf(event));
        } else if (hit == HitCloseButton) {
            if (TTlbSession::Of().LoopRunning()) return;
            TTlbCaptureLoop::Release(FFinishedLoop);
            // The close call runs after the loop has ended and so holds the window weakly, in case
            // the window is gone by then.
            QPointer<TTlbCustomDockableWindow> hosted = FHosted;
            auto loop = std::make_unique<TTlbCloseLoop>(
                *this, [this] { return CloseButtonRect(); },
                [this](bool down) {
                    CloseButtonDown = down;
                    update();
                },
                [hosted] {
                    if (hosted) hosted->CloseWindow();
                },
                [this] { FFinishedLoop = std::move(FLoop); });
            TTlbCloseLoop& started = *loop;
            FLoop = std::move(loop);
            started.Start();
        } else if (hit == HitCaption) {
            // The hosted window's corner is taken off to get client coordinates, since a floating
            // window's client starts at its corner; on the caption y is negative.
            FHosted->RunDragLoop(point - FHosted->geometry().topLeft(), GlobalOf(event));
        }
    });
}

void TTlbFloatingWindowParent::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FHosted) return;
    Guarded([&] {
        if (HitTest(event->position().toPoint()) == HitCaption) FHosted->DoubleClick();
    });
}

void TTlbFloatingWindowParent::mouseMoveEvent(QMouseEvent* event) {
    // Works without a button held thanks to mouse tracking. Only the edges that HitTest reports
    // get a sizing cursor.
    switch (HitTest(event->position().toPoint())) {
    case HitSizingFirst + 0:
    case HitSizingFirst + 1:
        setCursor(Qt::SizeHorCursor);
        break;
    case HitSizingFirst + 2:
    case HitSizingFirst + 5:
        setCursor(Qt::SizeVerCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void TTlbFloatingWindowParent::moveEvent(QMoveEvent*) {
    // A frame can outlive the floating state for a while, hidden during a smooth drag; its moves
    // must not change the stored position then.
    if (!FHosted || FHosted->parentWidget() != this) return;
    FHosted->FFloatPos = pos();
    if (FHosted->OnMove) FHosted->OnMove(*FHosted);
}

void TTlbFloatingWindowParent::closeEvent(QCloseEvent* event) {
    // Closing the frame by the keyboard closes the form it belongs to.
    event->ignore();
    // The frame itself stays open, and the form's own close handling decides what happens.
    if (FHomeForm) FHomeForm->close();
}

void TTlbFloatingWindowParent::keyPressEvent(QKeyEvent* event) {
    // Plain Escape gives the keyboard back to the form and is not offered to the hosted window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && FHomeForm) {
        FHomeForm->activateWindow();
        FHomeForm->setFocus();
        return;
    }
    // A key nothing in the frame took: the hosted window first (its own accelerators), then
    // the form it belongs to.
    bool taken = false;
    // If a handler throws, taken stays false and the key follows QWidget's default path.
    Guarded([&] {
        taken = (FHosted && FHosted->KeyMessage(TTlbKeyMessage::Of(*event))) ||
                (FHomeForm && FHomeForm->RouteKey(*event));
    });
    if (taken)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TTlbFloatingWindowParent::contextMenuEvent(QContextMenuEvent* event) {
    event->ignore();
}
