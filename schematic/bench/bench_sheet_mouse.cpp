// The mouse on a sheet drawing: the device ghost moved over a sheet of 2,000 devices, and a
// selection of 200 devices with their cables dragged (each move redraws the XOR outline and
// the lines of the moving cable ends).

#include "EditingKit.h"

#include <benchmark/benchmark.h>

namespace {

// Devices in rows of 40, 200 units apart across and 150 down; each joined to the one before
// it in the row when cables is set.
void PlaceGrid(editkit::TEditFixture& kit, int count, bool cables) {
    TDispositivo* previous = nullptr;
    for (int d = 0; d < count; ++d) {
        TDispositivo& device = kit.Place(QStringLiteral("TAP"), 40 + 200 * (d % 40), 40 + 150 * (d / 40), false);
        if (cables && previous && d % 40 != 0) kit.Join(previous->Points->Item(1), device.Points->Item(0));
        previous = &device;
    }
}

QPoint PanelPoint(TJCad& cad, int32_t x, int32_t y) {
    cad.DrawingToScreen(x, y);
    return cad.SurfaceToPanel(QPoint(x, y));
}

void BM_GhostMoveOver2000Devices(benchmark::State& state) {
    editkit::TEditFixture kit;
    kit.Cad().SetWorkWidth(9000);
    kit.Cad().SetWorkHeight(8000);
    PlaceGrid(kit, 2000, false);
    kit.P().SetInsertDeviceItem(&kit.Catalogue.DeviceItem(QStringLiteral("TAP")), &kit.Catalogue.Library());
    kit.Sheet->SetWorkMode(swmDevice);
    TJCad& cad = kit.Cad();
    cad.SetShown(true);
    cad.Refresh();
    int step = 0;
    for (auto _ : state) {
        ++step;
        cad.InputMouseMove(Qt::NoModifier, PanelPoint(cad, 300 + 5 * (step % 100), 300 + 5 * (step % 37)));
    }
    state.SetLabel(cad.GhostShown ? "ghost shown" : "no ghost");
}
BENCHMARK(BM_GhostMoveOver2000Devices)->Unit(benchmark::kMicrosecond);

void BM_Drag200DevicesWithCables(benchmark::State& state) {
    editkit::TEditFixture kit;
    PlaceGrid(kit, 200, true);
    TJCad& cad = kit.Cad();
    cad.SetShown(true);
    cad.SelectAllVisible();
    cad.Refresh();
    const TRect box = ExtentOf(kit.Sheet->Devices().Item(0).SymbolFigure->Figure());
    const int32_t x = box.Left + 20, y = box.Top + 20;
    cad.InputMouseDown(Qt::LeftButton, Qt::NoModifier, PanelPoint(cad, x, y));
    cad.InputMouseMove(Qt::NoModifier, PanelPoint(cad, x + 10, y + 10));
    int step = 0;
    for (auto _ : state) {
        ++step;
        cad.InputMouseMove(Qt::NoModifier, PanelPoint(cad, x + 5 * (step % 40), y + 5 * (step % 30)));
    }
    state.SetLabel(cad.DragKind() == 1 ? "dragging" : "not dragging");
    cad.InputMouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
}
BENCHMARK(BM_Drag200DevicesWithCables)->Unit(benchmark::kMicrosecond);

} // namespace
