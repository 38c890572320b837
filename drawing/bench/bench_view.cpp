// Scrolling and zooming a drawing of 20,000 figures: the repaint of the visible surface at
// 100 % and 250 %, a scroll step, a zoom step, and the whole page fitted into the view.
// Painting needs fonts: the offscreen platform is used unless QT_QPA_PLATFORM says otherwise.
// The drawing and the application are freed before main returns (BenchKit::RunAtEnd).

#include "BenchKit.h"
#include "Drawing.h"
#include "Ellipses.h"
#include "Lines.h"
#include "PanelPainter.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "TextFigure.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr int FigureCount = 20000;

void EnsureApplication() {
    static std::unique_ptr<QGuiApplication> app;
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "drawing_view_bench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
    BenchKit::RunAtEnd([] { app.reset(); });
}

// An A0 landscape page (1189 x 841 mm) strewn with 20,000 figures of five kinds, a view of
// 800 x 600 pixels over it, scrolled to the middle of the page.
std::unique_ptr<TPCDrawing> MakeDrawing() {
    EnsureApplication();
    auto d = std::make_unique<TPCDrawing>();
    d->SetClientSize(QSize(800 + RulerThickness, 600 + RulerThickness + ButtonBarHeight));
    d->SetPageOrient(poLandscape);
    d->SetPageLayout(plA0);
    TLayer* layer = d->LayerAt(0);
    std::mt19937 random(20000);
    std::uniform_int_distribution<int32_t> x(0, d->WorkWidth() - 300), y(0, d->WorkHeight() - 300),
        size(20, 300), colour(0, 0xFFFFFF);
    for (int i = 0; i < FigureCount; ++i) {
        const int32_t x0 = x(random), y0 = y(random), s = size(random);
        const TColor c = TColor(colour(random));
        switch (i % 5) {
        case 0:
            d->AddFigure(std::make_unique<TRectangle>(x0, y0, x0 + s, y0 + s / 2, 1, psSolid, 0, bsSolid, c,
                                                      layer, true, d.get()));
            break;
        case 1:
            d->AddFigure(std::make_unique<TLine>(x0, y0, x0 + s, y0 + s / 3, 1, psSolid, c, rsRightSolid,
                                                 layer, true, d.get()));
            break;
        case 2:
            d->AddFigure(std::make_unique<TCircle>(x0 + s / 2, y0 + s / 2, s / 2, 1, psSolid, 0, bsSolid, c,
                                                   layer, true, d.get()));
            break;
        case 3: {
            const TPoint points[] = {{x0, y0}, {x0 + s / 3, y0 + s}, {x0 + 2 * s / 3, y0}, {x0 + s, y0 + s}};
            d->AddFigure(std::make_unique<TPolyline>(points, 1, psSolid, c, bsClear, 0, rsNone, false, layer,
                                                     true, d.get()));
            break;
        }
        default:
            d->AddFigure(std::make_unique<TText>(x0, y0, 40, 1.0, QStringLiteral("Label %1").arg(i),
                                                 QStringLiteral("DejaVu Sans"), 0, layer, true, d.get()));
            break;
        }
    }
    d->Refresh();
    return d;
}

TPCDrawing& Shared() {
    static std::unique_ptr<TPCDrawing> drawing = [] {
        std::unique_ptr<TPCDrawing> made = MakeDrawing();
        // The drawing goes before the application (the steps run last added first).
        BenchKit::RunAtEnd([] { drawing.reset(); });
        return made;
    }();
    return *drawing;
}

void ScrollToMiddle(TPCDrawing& d) {
    for (TPCScrollBar* bar : {&d.HorizontalBar(), &d.VerticalBar()})
        bar->SetPosition(int32_t((int64_t(bar->Max()) - bar->PageSize()) / 2));
}

void BM_RepaintVisible(benchmark::State& state) {
    TPCDrawing& d = Shared();
    d.SetScale(int32_t(state.range(0)));
    ScrollToMiddle(d);
    for (auto _ : state)
        d.PaintSurface(&d.Surface());
    state.counters["figures"] = d.FigureCount();
}
BENCHMARK(BM_RepaintVisible)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state) {
    TPCDrawing& d = Shared();
    d.SetScale(100);
    ScrollToMiddle(d);
    bool down = true;
    for (auto _ : state) {
        // One small step (5 mm) of the horizontal bar: the surface is painted anew.
        d.HorizontalBar().Scroll(down ? scLineDown : scLineUp);
        down = !down;
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

void BM_ZoomStep(benchmark::State& state) {
    TPCDrawing& d = Shared();
    d.SetScale(100);
    ScrollToMiddle(d);
    bool in = true;
    for (auto _ : state) {
        // Ten percentage points in or out: layout, rulers and the surface.
        if (in)
            d.ZoomIn();
        else
            d.ZoomOut();
        in = !in;
    }
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

void BM_FitToWindow(benchmark::State& state) {
    TPCDrawing& d = Shared();
    for (auto _ : state) {
        // The whole page in the view: every figure is on the surface.
        d.SetScale(100);
        d.FitToWindow();
    }
    state.counters["scale"] = d.Scale();
}
BENCHMARK(BM_FitToWindow)->Unit(benchmark::kMillisecond);

void BM_ShowSurface(benchmark::State& state) {
    // What the window does at each paint event: the bitmap with the XOR overlay laid over it.
    TPCDrawing& d = Shared();
    d.SetScale(100);
    ScrollToMiddle(d);
    d.SurfaceCanvas().SetPen(TCanvasPen{0x999999, 1, psSolid, pmXor});
    d.SurfaceCanvas().Rectangle(100, 100, 500, 400); // a rubber band
    QImage window(d.ClientSize(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&window);
        PaintPanel(painter, d, d.Surface().Bounds(), false);
    }
}
BENCHMARK(BM_ShowSurface)->Unit(benchmark::kMillisecond);

void BM_BoxOnly(benchmark::State& state) {
    // The page, grid and guides without figures, for comparison.
    EnsureApplication();
    TPCDrawBox box;
    box.SetPageOrient(poLandscape);
    box.SetPageLayout(plA0);
    for (auto _ : state)
        box.PaintSurface(&box.Surface());
}
BENCHMARK(BM_BoxOnly)->Unit(benchmark::kMillisecond);

} // namespace
