// The main window with a generated project of 50 sheets and 20,000 devices (each labelled) and
// 19,950 cables, per sheet a source, 398 taps and a terminator joined in a chain, on the test
// catalogue: the file opened through the window's open command (every sheet's drawing rebuilt,
// the trees built, the first sheet attached to the drawing view) up to the first paint of the
// shown sheet; a repaint of that sheet at 100 %; and the bill-of-materials frame's total of
// the whole project (every sheet's devices and cables counted, merged, priced and shown).

#include "BenchKit.h"
#include "EditingKit.h"
#include "LibraryFileStartup.h"

#include "DrawBox.h"
#include "Drawing.h"
#include "DrawingView.h"
#include "FmFrameListaMateriali.h"
#include "FmMain.h"
#include "ProgettoFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Sheets = 50;
constexpr int DevicesPerSheet = 400;

// A widget application on the offscreen platform, made before the kit's; freed before main
// returns, after the generated project (BenchKit::RunAtEnd).
QApplication& App() {
    static int argc = 1;
    static char name[] = "ui_mainwindow_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app;
    if (!app) {
        app = std::make_unique<QApplication>(argc, argv);
        BenchKit::RunAtEnd([] { app.reset(); });
    }
    return *app;
}

struct TGenerated {
    TGenerated() {
        App();
        Project = std::make_unique<TProgettoFile>(&Kit.Catalogue.Catalogue, nullptr, &Kit.Host);
        editkit::AddChainSheets(Kit, *Project, Sheets, DevicesPerSheet);
        Path = Folder.filePath(QStringLiteral("generated.qmx"));
        LibraryPath = Folder.filePath(QStringLiteral("kit.dat"));
        if (!Project->SaveToFile(Path)) Path.clear();
        Kit.Catalogue.Library().SaveToFile(LibraryPath);
        Project.reset();
    }

    // The window's start-up: the kit's catalogue read back from its file.
    TMainStartup Startup() const { return LibraryFileStartup(LibraryPath); }

    editkit::TEditFixture Kit;
    std::unique_ptr<TProgettoFile> Project;
    QTemporaryDir Folder;
    QString Path;
    QString LibraryPath;
};

TGenerated& Generated() {
    static std::unique_ptr<TGenerated> generated = [] {
        // The widget application before the kit that the project's members build (the kit
        // would make a GUI application of its own, which the exit handlers then destroy).
        App();
        auto made = std::make_unique<TGenerated>();
        BenchKit::RunAtEnd([] { generated.reset(); });
        return made;
    }();
    return *generated;
}

std::unique_ptr<Tfm_main> ShownWindow() {
    // The generated project first: it makes the application the window needs.
    TGenerated& generated = Generated();
    auto window = std::make_unique<Tfm_main>(nullptr, false);
    if (!window->Start(generated.Startup())) return nullptr;
    window->resize(1280, 860);
    window->show();
    QApplication::processEvents();
    return window;
}

void BM_OpenToFirstPaint(benchmark::State& state) {
    TGenerated& generated = Generated();
    if (generated.Path.isEmpty()) {
        state.SkipWithError("the generated project was not saved");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Tfm_main> window = ShownWindow();
        if (!window) {
            state.SkipWithError("the window did not start");
            return;
        }
        state.ResumeTiming();
        window->Logic().OpenProjectFile(generated.Path);
        window->SheetView().repaint();
        state.PauseTiming();
        if (!window->SheetView().Box()) state.SkipWithError("no sheet shown");
        state.counters["devices"] = double(window->Logic().Project()->GetAllDevices().size());
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RepaintShownSheet(benchmark::State& state) {
    std::unique_ptr<Tfm_main> window = ShownWindow();
    if (!window) {
        state.SkipWithError("the window did not start");
        return;
    }
    window->Logic().OpenProjectFile(Generated().Path);
    TDrawingView& view = window->SheetView();
    if (!view.Box()) {
        state.SkipWithError("no sheet shown");
        return;
    }
    window->Logic().ZoomTextEntered(QStringLiteral("100%"));
    view.repaint();
    auto* drawing = dynamic_cast<TPCDrawing*>(view.Box());
    if (!drawing) {
        state.SkipWithError("the shown box is no drawing");
        return;
    }
    for (auto _ : state) {
        // Every figure drawn again into the surface, and the view painted from it.
        drawing->RedrawSurface();
        view.repaint();
    }
    state.counters["scale"] = view.Box()->Scale();
}
BENCHMARK(BM_RepaintShownSheet)->Unit(benchmark::kMillisecond);

void BM_MaterialsFrameShowTotal(benchmark::State& state) {
    App();
    editkit::TEditFixture kit;
    TProgetto& project = *kit.Project;
    editkit::AddChainSheets(kit, project, Sheets, DevicesPerSheet);
    QWidget panel;
    panel.resize(1000, 700);
    TMaterialsPanelFrame frame(&panel, project);
    frame.ShowNode(nullptr, nullptr);
    frame.SetNodeMaterials(project.Materials());
    const std::vector<TFoglio*> sheets = project.GetUnfrozenSheets();
    const std::vector<TListaMateriali*> bills = project.GetAllBOMs();
    for (auto _ : state) frame.ShowTotal(sheets, bills);
    state.counters["devices"] = double(project.GetAllDevices().size());
    state.counters["rows"] = double(frame.Frame()->Model().TotalRows().size());
}
BENCHMARK(BM_MaterialsFrameShowTotal)->Unit(benchmark::kMillisecond);

} // namespace
