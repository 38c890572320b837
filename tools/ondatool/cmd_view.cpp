// ondatool view-shot OUT.png: a drawing as its window shows it, with no window: rulers, zoom
// buttons, scroll bars, the page with its grid, two guides dragged from the rulers, figures
// and a selection with its grips; at 100 % on the left and at 250 % on the right, scrolled to
// the selection.

#include "Commands.h"
#include "ToolFiles.h"

#include "Drawing.h"
#include "Ellipses.h"
#include "Lines.h"
#include "PanelPainter.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "TextFigure.h"

#include <QPainter>
#include <algorithm>
#include <memory>

namespace {

// Fills a fixed sample drawing, renders its panel twice and joins the two images in one PNG.
// ViewShot sets the client size first, because DragGuide takes its mouse points from the client
// and surface sizes. Build then adds the figures and the selection, two simulated drags add the
// guides, and the same drawing is rendered, rescaled, scrolled and rendered again. The registrar
// at the end puts the command into the table that main searches.
constexpr int Gap = 12;

// A guide dragged from a ruler onto the surface, as the user makes one.
void DragGuide(TPCDrawing& drawing, bool horizontal, int32_t position) {
    // The conversion takes a whole point and works in place, so both coordinates get the position;
    // afterwards a horizontal guide uses y alone and a vertical one x alone.
    int32_t x = position, y = position;
    drawing.DrawingToScreen(x, y);
    // The press lands halfway into the ruler's thickness: on the top strip for a horizontal guide,
    // on the left strip for a vertical one.
    const QPoint from = horizontal ? QPoint(drawing.ClientSize().width() / 2, RulerThickness / 2)
                                   : QPoint(RulerThickness / 2, drawing.ClientSize().height() / 2);
    const QPoint to = drawing.SurfaceToPanel(horizontal ? QPoint(drawing.SurfaceSize().width() / 2, y)
                                                        : QPoint(x, drawing.SurfaceSize().height() / 2));
    drawing.InputMouseDown(Qt::LeftButton, Qt::NoModifier, from);
    drawing.InputMouseMove(Qt::NoModifier, to);
    drawing.InputMouseUp(Qt::LeftButton, Qt::NoModifier, to);
}

void Build(TPCDrawing& d) {
    d.SetWorkWidth(1800);
    d.SetWorkHeight(1300);
    TLayer* layer = d.LayerAt(0);
    const TPoint zigzag[] = {{1050, 300}, {1200, 520}, {1350, 300}, {1500, 520}, {1650, 300}};
    auto* rect = d.AddFigure(std::make_unique<TRectangle>(150, 700, 650, 1100, 2, psSolid, 0x404040, bsSolid,
                                                          0xFFD8B0, layer, true, &d));
    auto* circle = d.AddFigure(
        std::make_unique<TCircle>(900, 900, 180, 2, psSolid, 0x006000, bsSolid, 0xC8F0C8, layer, true, &d));
    d.AddFigure(std::make_unique<TEllipse>(1400, 950, 260, 130, 0, 1, psSolid, 0x800000, bsFDiagonal,
                                           0x800000, layer, true, &d));
    d.AddFigure(
        std::make_unique<TLine>(150, 250, 800, 500, 2, psSolid, 0x0000C0, rsRightSolid, layer, true, &d));
    auto* zig = d.AddFigure(std::make_unique<TPolyline>(zigzag, 2, psSolid, 0xC00000, bsClear, 0, rsNone,
                                                        false, layer, true, &d));
    d.AddFigure(std::make_unique<TText>(160, 1230, 70, 1.0, QStringLiteral("Ondaschema"),
                                        QStringLiteral("DejaVu Sans"), 0, layer, true, &d));
    // Three of the six figures are selected, so the picture shows figures both with and without
    // grips.
    for (TFigure* f : std::initializer_list<TFigure*>{rect, circle, zig})
        f->Select();
    d.HasSelection = true;
    d.SetSnapToGrids(true);
    d.Refresh();
}

int ViewShot(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: ondatool view-shot OUT.png\n";
        return 2;
    }
    TPCDrawing drawing;
    drawing.SetClientSize(QSize(800 + RulerThickness, 600 + RulerThickness + ButtonBarHeight));
    Build(drawing);
    DragGuide(drawing, true, 700);
    DragGuide(drawing, false, 1050);
    drawing.SetMouseMode(0);
    const QImage atActualSize = RenderPanel(drawing);

    // 250 %, scrolled so that the selection's upper-left part fills the view.
    drawing.SetScale(250);
    TRect extent;
    drawing.GetSelectionExtent(extent);
    const double p = drawing.PixelsPerMM();
    // Drawing units are tenths of a millimetre, hence the division by 10. For an extent starting
    // at the rectangle's left edge, 150, the bar goes to (150 - 50) / 10 = 10 mm in pixels,
    // leaving a 5 mm margin.
    drawing.HorizontalBar().SetPosition(int32_t(std::nearbyint(p * (extent.Left - 50) / 10.0)));
    // Heights grow upwards in the drawing while the bar counts from the top, so the extent's top
    // is taken from the work height: for a top of 1100, (1300 - 1100 - 50) / 10 = 15 mm.
    drawing.VerticalBar().SetPosition(
        int32_t(std::nearbyint(p * (drawing.WorkHeight() - extent.Top - 50) / 10.0)));
    drawing.Refresh();
    const QImage zoomed = RenderPanel(drawing);

    QImage shot(atActualSize.width() + Gap + zoomed.width(), std::max(atActualSize.height(), zoomed.height()),
                QImage::Format_RGB32);
    // A new QImage has undefined pixels; the fill gives the gap between the two views its colour.
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawImage(0, 0, atActualSize);
    painter.drawImage(atActualSize.width() + Gap, 0, zoomed);
    painter.end();

    if (!WritePngFile(QStringLiteral("view-shot"), args[0], shot, err)) return 1;
    out << "wrote " << args[0] << " (" << shot.width() << 'x' << shot.height() << ", "
        << drawing.FigureCount() << " figures, " << drawing.Selection().size() << " selected, "
        << drawing.GripCount() << " grips, " << drawing.Guides().size() << " guides)\n";
    return 0;
}

// Constructed before main runs, which is when the table must be filled; the Gui need makes main
// create a QGuiApplication, which drawing text requires.
const TCommandRegistrar
    ViewRegistrar("view-shot", "OUT.png",
              "a drawing in its view (rulers, grid, guides, selection with grips) at 100 % and 250 %",
              ViewShot, TCommandNeeds::Gui);

} // namespace
