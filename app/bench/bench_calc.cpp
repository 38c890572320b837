// The calculation command of the program on a calculated building of 20,000 devices as the user
// meets it: a process of its own starts the main window over the shipped libraries, opens the
// project (whose results are to be calculated again after the open) and runs the command through
// the window's own handler of the menu item, up to the repaint of the sheet view in the results
// mode. The project file: CalculatedBuilding.h (ONDA_BENCH_PROJECT names one to keep).
// - BM_CalculationCommand: the first command after the open (the time of the benchmark);
//   counters: the same command again after the selection tool and an edit that leaves the
//   results to be calculated again (again_ms), and the switch into the results mode alone, with
//   the results up to date (switch_ms).
// Run it with tools/bench_processes.py for five processes and the first-touch probe beside.

#include "CalculatedBuilding.h"

#include "DrawingView.h"
#include "ProgettoFile.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace calculated_building;

struct TCalcFigures {
    int64_t FirstNs = 0;
    int64_t AgainNs = 0;
    int64_t SwitchNs = 0;
};

// In a child: the program's start and the open, then the command measured.
[[noreturn]] void MeasureCalculation(const TBuildingFiles& files, int pipe) {
    TCalcFigures figures;
    {
        const std::unique_ptr<Tfm_main> window = StartProgramWindow(files);
        window->Logic().OpenProjectFile(files.Project);
        TProgettoFile* project = window->Logic().Project();
        if (!project || project->GetAllDevices().size() < size_t(BuildingDevices) * 9 / 10) {
            std::fprintf(stderr, "the project was not opened (a copy of it open elsewhere?)\n");
            _exit(3);
        }
        window->SheetView().repaint();
        HandleEvents();
        // The command as the menu item runs it, up to the sheet's repaint in the results mode.
        auto command = [&]() {
            const int64_t start = forked::MonotonicNanoseconds();
            window->Logic().CalculationTool();
            window->SheetView().repaint();
            return forked::MonotonicNanoseconds() - start;
        };
        auto calculated = [&]() {
            return project->GetViewMode() == TProgetto::vmCalculation && !project->ResultsInvalid();
        };
        auto toSelection = [&](bool edited) {
            window->Logic().SelectionTool();
            if (edited) project->SetResultsInvalid(true);
            window->SheetView().repaint();
            HandleEvents();
        };
        figures.FirstNs = command();
        if (!calculated()) _exit(6);
        HandleEvents();
        toSelection(true);
        figures.AgainNs = command();
        if (!calculated()) _exit(7);
        HandleEvents();
        toSelection(false);
        figures.SwitchNs = command();
        if (!calculated()) _exit(8);
        if (write(pipe, &figures, sizeof figures) != sizeof figures) _exit(4);
        std::fflush(nullptr);
        _exit(0);
    }
}

void BM_CalculationCommand(benchmark::State& state) {
    const TBuildingFiles* files = BuildingFiles();
    if (!files) {
        state.SkipWithError("the calculated building was not made");
        return;
    }
    TCalcFigures figures;
    for (auto _ : state) {
        int64_t end = 0;
        const std::string problem =
            forked::MeasureInChild([files](int pipe) { MeasureCalculation(*files, pipe); }, figures, end);
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
        state.SetIterationTime(double(figures.FirstNs) / 1e9);
    }
    state.counters["again_ms"] = double(figures.AgainNs) / 1e6;
    state.counters["switch_ms"] = double(figures.SwitchNs) / 1e6;
}
BENCHMARK(BM_CalculationCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
