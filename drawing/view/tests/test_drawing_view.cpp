// The drawing window on the offscreen platform: mouse input through the widget reaches the
// drawing converted and snapped (a grip dragged, figures selected by a rubber band drawn as
// an XOR overlay), the scroll bars follow the model and drive it, the wheel and keys arrive,
// the widget shows rulers, page and grid, and attaching and detaching are safe either way.

#include "DrawingView.h"

#include "Drawing.h"
#include "PanelPainter.h"
#include "Rectangles.h"
#include "WidgetEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A drawing that edits with the mouse in the plainest way: a press on a grip drags the grip
// (through the surface's drag and drop, as the sheet does), a press anywhere else draws a
// rubber band in XOR that selects, on release, every figure it touches.
class TEditingDrawing : public TPCDrawing {
public:
    void SurfacePush(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int32_t x, int32_t y) override {
        if (button != Qt::LeftButton) return;
        if (TModPoint* grip = FindModPointAt(x, y)) {
            FGrip = *grip;
            FGhost = grip->Figure->MakeGhost();
            Surface().BeginDrag(false);
            return;
        }
        FBand = true;
        FBandStart = FBandEnd = {x, y};
        DrawBand();
    }
    void SurfaceTrace(QObject*, Qt::KeyboardModifiers, int32_t x, int32_t y) override {
        if (!FBand) return;
        DrawBand();
        FBandEnd = {x, y};
        DrawBand();
        BandSeen = BandSeen || OverlayHasInk();
    }
    void SurfacePull(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t x, int32_t y) override {
        if (!FBand) return;
        DrawBand();
        FBand = false;
        SelectWithInArea(0, TRect{FBandStart.X, FBandStart.Y, x, y}, false);
    }
    void SurfaceDragOver(QObject*, QObject* source, int32_t x, int32_t y, TDragState, bool& accept) override {
        if (source != &Surface() || !FGhost) return;
        accept = true;
        FGrip.Figure->GripDragFeedback(this, FGrip, FGhost.get(), x, y, Qt::NoModifier);
    }
    void SurfaceDragDrop(QObject*, QObject* source, int32_t x, int32_t y) override {
        if (source != &Surface() || !FGhost) return;
        SnapPoint(x, y); // the drop snaps as the sheet's does
        FGrip.Figure->GripDragEnd(this, FGrip, FGhost.get(), x, y, Qt::NoModifier);
        Dropped = {x, y};
        FGhost.reset();
        Reselect();
        Refresh();
    }
    void SurfaceDragEnd(QObject*, QObject*, int32_t, int32_t) override { FGhost.reset(); }

    bool OverlayHasInk() const {
        const QImage& o = Overlay();
        for (int y = 0; y < o.height(); ++y)
            for (int x = 0; x < o.width(); ++x)
                if (o.pixel(x, y) & 0xFFFFFF) return true;
        return false;
    }

    bool BandSeen = false;
    TPoint Dropped{-1, -1};

private:
    void DrawBand() {
        int32_t x1 = FBandStart.X, y1 = FBandStart.Y, x2 = FBandEnd.X, y2 = FBandEnd.Y;
        DrawingToScreen(x1, y1);
        DrawingToScreen(x2, y2);
        TCanvas& canvas = SurfaceCanvas();
        canvas.SetPen(TCanvasPen{clToolColor, 1, psSolid, pmXor});
        canvas.SetBrush(TCanvasBrush{clWhite, bsClear});
        canvas.Rectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
    }

    bool FBand = false;
    TPoint FBandStart, FBandEnd;
    TModPoint FGrip{nullptr, 0, 0, 0, 0, 0, 0, 0};
    std::unique_ptr<TFigure> FGhost;
};

void Send(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(p), QPointF(w.mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// A press, moves in steps and a release, through the widget's event handlers.
void Drag(QWidget& w, QPoint from, QPoint to) {
    Send(w, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    Send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
        Send(w, QEvent::MouseMove, from + (to - from) * i / 5, Qt::NoButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

class DrawingView : public ::testing::Test {
protected:
    void SetUp() override {
        View = std::make_unique<TDrawingView>();
        View->resize(830, 652);
        Drawing = std::make_unique<TEditingDrawing>();
        View->Attach(Drawing.get());
        View->show();
    }
    void TearDown() override {
        View.reset();
        Drawing.reset();
    }

    TRectangle* Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        auto* r = Drawing->AddFigure(std::make_unique<TRectangle>(
            x1, y1, x2, y2, 1, psSolid, 0, bsSolid, 0xFFCC99, Drawing->LayerAt(0), true, Drawing.get()));
        r->BuildInspector();
        return r;
    }
    // The widget point of a drawing point.
    QPoint At(int32_t x, int32_t y) const {
        Drawing->DrawingToScreen(x, y);
        return Drawing->SurfaceToPanel({x, y});
    }

    std::unique_ptr<TDrawingView> View;
    std::unique_ptr<TEditingDrawing> Drawing;
};

TEST_F(DrawingView, TheBoxTakesTheWindowSize) {
    EXPECT_EQ(Drawing->ClientSize(), QSize(830, 652));
    EXPECT_EQ(Drawing->SurfaceSize(), QSize(800, 600));
    View->resize(600, 400);
    EXPECT_EQ(Drawing->ClientSize(), QSize(600, 400));
    EXPECT_EQ(Drawing->SurfaceSize(), QSize(552, 348)); // the vertical bar takes 18
    EXPECT_FALSE(View->HorizontalScrollBar().isVisible());
    EXPECT_TRUE(View->VerticalScrollBar().isVisible()); // 400 pixels of page in 348
    EXPECT_EQ(View->VerticalScrollBar().geometry(), Drawing->VerticalBar().Bounds());
}

TEST_F(DrawingView, DraggingAGripReshapesTheFigureAtTheSnappedPoint) {
    TRectangle* r = Rect(100, 100, 300, 250);
    r->Select();
    Drawing->HasSelection = true;
    Drawing->Refresh();
    ASSERT_EQ(Drawing->GripCount(), 8);
    ASSERT_EQ(Drawing->FindModPointAt(100, 100)->Index, 1);
    Drawing->SetSnapToGrids(true);
    // To about (152, 58): snapped to the grid line crossing at (150, 50).
    Drag(*View, At(100, 100), At(152, 58));
    EXPECT_EQ(Drawing->Dropped, (TPoint{150, 50}));
    EXPECT_EQ(r->GetPoint(1), (TPoint{150, 50}));
    EXPECT_EQ(Drawing->DragSource(), nullptr);
    // The grips were rebuilt where the figure now is.
    ASSERT_NE(Drawing->FindModPointAt(150, 50), nullptr);
    EXPECT_EQ(Drawing->FindModPointAt(150, 50)->Figure, r);
}

TEST_F(DrawingView, ARubberBandSelectsWhatItTouches) {
    TRectangle* a = Rect(100, 100, 300, 250);
    TRectangle* b = Rect(600, 600, 800, 900);
    TRectangle* c = Rect(400, 700, 500, 800);
    // A click on a selects it (a band of one point).
    Drag(*View, At(200, 200), At(200, 200));
    EXPECT_TRUE(a->Selected);
    // A band from (350, 950) to (850, 550) touches b and c, not a.
    Drag(*View, At(350, 950), At(850, 550));
    EXPECT_TRUE(Drawing->BandSeen);
    EXPECT_FALSE(a->Selected);
    EXPECT_TRUE(b->Selected);
    EXPECT_TRUE(c->Selected);
    EXPECT_EQ(Drawing->Selection().size(), 2u);
    // The band was an overlay: nothing of it stays.
    EXPECT_FALSE(Drawing->OverlayHasInk());
}

TEST_F(DrawingView, TheWindowShowsRulersPageGridAndFigures) {
    Rect(100, 100, 300, 250)->Select();
    Drawing->HasSelection = true;
    Drawing->Refresh();
    const QImage shot = View->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(830, 652));
    const QImage model = RenderPanel(*Drawing);
    // Outside the scroll bars the window shows exactly what the panel paints.
    EXPECT_EQ(shot.copy(0, 0, 830, 630), model.copy(0, 0, 830, 630));
    auto colour = [&](QPoint p) { return QColorToColor(QColor::fromRgb(shot.pixel(p))); };
    const QPoint pageInside = At(20, 20);
    EXPECT_EQ(colour(pageInside), clWhite);
    EXPECT_EQ(colour(At(50, 20)), 0xC0C0C0u);                        // a grid line
    EXPECT_EQ(colour(Drawing->SurfaceToPanel({10, 10})), 0x808080u); // the surround
    EXPECT_EQ(colour(At(200, 180)), 0xFFCC99u);                      // inside the figure
    // Ticks on the top ruler at the page's left edge (the drawing origin).
    const QPoint origin = At(0, 0);
    EXPECT_EQ(colour({origin.x(), 25}), clBlack);
}

TEST_F(DrawingView, ScrollBarsFollowTheModelAndDriveIt) {
    Drawing->SetWorkWidth(5000);
    QScrollBar& bar = View->HorizontalScrollBar();
    ASSERT_TRUE(bar.isVisible());
    TPCScrollBar& model = Drawing->HorizontalBar();
    EXPECT_EQ(bar.maximum(), model.Max() - int(model.PageSize()) + 1);
    EXPECT_EQ(bar.pageStep(), int(model.PageSize()));
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(model.Position(), 20);
    EXPECT_EQ(bar.value(), 20);
    EXPECT_EQ(Drawing->PageOffsetX(), -15);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd); // the model's large change: 80
    EXPECT_EQ(model.Position(), 100);
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(model.Position(), model.Max() - int(model.PageSize()) + 1);
    EXPECT_EQ(bar.value(), model.Position());
    model.SetPosition(40); // from the model side
    EXPECT_EQ(bar.value(), 40);
    EXPECT_EQ(Drawing->PageOffsetX(), -35);
}

TEST_F(DrawingView, WheelAndKeysReachTheDrawing) {
    QPoint wheelAt;
    int ups = 0, downs = 0;
    Drawing->OnMouseWheelUp = [&](QObject*, Qt::KeyboardModifiers, QPoint p, bool& handled) {
        ++ups;
        wheelAt = p;
        handled = true;
    };
    Drawing->OnMouseWheelDown = [&](QObject*, Qt::KeyboardModifiers, QPoint, bool&) { ++downs; };
    const QPoint p(300, 200);
    QWheelEvent up(QPointF(p), QPointF(View->mapToGlobal(p)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View.get(), &up);
    EXPECT_TRUE(up.isAccepted());
    QWheelEvent down(QPointF(p), QPointF(View->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View.get(), &down);
    EXPECT_FALSE(down.isAccepted()); // not handled: it goes on to the parents
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(wheelAt, p);

    int keys = 0;
    Drawing->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Delete) ++keys;
    };
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(View.get(), &key);
    EXPECT_EQ(keys, 1);
}

TEST_F(DrawingView, CursorFollowsTheMouseMode) {
    Send(*View, QEvent::MouseMove, At(500, 500), Qt::NoButton, Qt::NoButton);
    Drawing->SetMouseMode(4);
    EXPECT_EQ(View->cursor().shape(), Qt::CrossCursor);
    Drawing->SetMouseMode(1);
    EXPECT_EQ(View->CursorShape(), crZoom);
    EXPECT_EQ(View->cursor().shape(), Qt::BitmapCursor);
    Send(*View, QEvent::MouseMove, QPoint(400, 10), Qt::NoButton, Qt::NoButton); // the top ruler
    EXPECT_EQ(View->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DrawingView, AttachingAndDetachingAreSafeEitherWay) {
    auto other = std::make_unique<TEditingDrawing>();
    View->Attach(other.get());
    EXPECT_EQ(Drawing->Host(), nullptr);
    EXPECT_EQ(other->Host(), View.get());
    EXPECT_EQ(other->ClientSize(), QSize(830, 652));
    other.reset(); // the drawing goes first: the window lets go
    EXPECT_EQ(View->Box(), nullptr);
    View->repaint();
    View->Attach(Drawing.get());
    View.reset(); // the window goes first: the drawing works on without it
    EXPECT_EQ(Drawing->Host(), nullptr);
    Drawing->SetScale(200);
    EXPECT_EQ(Drawing->Scale(), 200);
}

} // namespace
