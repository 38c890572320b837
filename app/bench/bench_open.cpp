// Opening a calculated building of 20,000 devices in the program as the user meets it: a process
// of its own that has built nothing before starts the global objects (settings in a folder of
// the benchmark's), the main window over the shipped libraries (its heap in small pages until
// then, in large pages after, as the program's), shows it, and opens the project
// through the window's open path up to the repaint of its sheet view. The benchmark's process
// never starts Qt: it forks one child that builds, calculates and saves the project (made once
// per run, unless ONDA_BENCH_PROJECT names a project file to open in its place: made there when
// it does not exist yet, kept for the next runs and for a profiler's run of the program), then
// one child per measure, and reads the child's figures from a pipe.
// - BM_OpenFresh: the child's first open (the time of the benchmark); counters: the resident
//   size at rest after it (resident_MB, from /proc/self/statm once the events are handled) and
//   before it, with the window started (started_MB), the heap's bytes in use after and before it
//   (heap_MB, started_heap_MB), the peak resident size (peak_MB), the warm open (warm_ms:
//   the same file opened again in the same process after a new project took its place) and
//   fresh_over_warm. ONDA_BENCH_SMAPS=FILE keeps the memory map of the process at rest in FILE.
// Run it with tools/bench_processes.py for five processes and the first-touch probe beside.

#include "CalculatedBuilding.h"

#include "DrawingView.h"
#include "ProgettoFile.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace calculated_building;

// The process's resident size in bytes (/proc/self/statm), 0 where the system does not tell.
int64_t ResidentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    long size = 0;
    long resident = 0;
    const bool read = std::fscanf(statm, "%ld %ld", &size, &resident) == 2;
    std::fclose(statm);
    return read ? int64_t(resident) * sysconf(_SC_PAGESIZE) : 0;
}

// What a measure sends back.
struct TOpenFigures {
    int64_t FreshNs = 0;
    int64_t WarmNs = 0;
    int64_t StartedBytes = 0;
    int64_t ResidentBytes = 0;
    int64_t StartedHeapBytes = 0;
    int64_t HeapBytes = 0;
    int64_t PeakMB = 0;
};

// In a child: the program's start, then the open measured, the memory at rest, the warm open.
[[noreturn]] void MeasureOpen(const TBuildingFiles& files, int pipe) {
    TOpenFigures figures;
    {
        const std::unique_ptr<Tfm_main> window = StartProgramWindow(files);
        auto open = [&]() {
            const int64_t start = forked::MonotonicNanoseconds();
            window->Logic().OpenProjectFile(files.Project);
            window->SheetView().repaint();
            return forked::MonotonicNanoseconds() - start;
        };
        auto opened = [&]() {
            const TProgettoFile* project = window->Logic().Project();
            return project && project->GetAllDevices().size() >= size_t(BuildingDevices) * 9 / 10 &&
                   window->SheetView().Box();
        };
        figures.StartedBytes = ResidentBytes();
        figures.StartedHeapBytes = int64_t(BenchKit::HeapBytesInUse());
        figures.FreshNs = open();
        if (!opened()) _exit(3);
        HandleEvents();
        figures.ResidentBytes = ResidentBytes();
        figures.HeapBytes = int64_t(BenchKit::HeapBytesInUse());
        figures.PeakMB = int64_t(BenchKit::PeakResidentMB());
        // ONDA_BENCH_SMAPS names a file for the process's memory map at rest (which mapping holds
        // how much: the heap's, the libraries', the window's).
        if (const QByteArray smaps = qgetenv("ONDA_BENCH_SMAPS"); !smaps.isEmpty()) {
            std::ifstream map("/proc/self/smaps");
            std::ofstream(smaps.constData()) << map.rdbuf();
        }
        window->Logic().NewProject();
        HandleEvents();
        figures.WarmNs = open();
        if (!opened()) _exit(3);
        if (write(pipe, &figures, sizeof figures) != sizeof figures) _exit(4);
        // What is left goes to the system, as at the program's end.
        std::fflush(nullptr);
        _exit(0);
    }
}

void BM_OpenFresh(benchmark::State& state) {
    const TBuildingFiles* files = BuildingFiles();
    if (!files) {
        state.SkipWithError("the calculated building was not made");
        return;
    }
    TOpenFigures figures;
    for (auto _ : state) {
        int64_t end = 0;
        const std::string problem = forked::MeasureInChild([files](int pipe) { MeasureOpen(*files, pipe); }, figures, end);
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
        state.SetIterationTime(double(figures.FreshNs) / 1e9);
    }
    state.counters["warm_ms"] = double(figures.WarmNs) / 1e6;
    state.counters["fresh_over_warm"] = figures.WarmNs > 0 ? double(figures.FreshNs) / double(figures.WarmNs) : 0;
    state.counters["resident_MB"] = double(figures.ResidentBytes) / (1024.0 * 1024.0);
    state.counters["started_MB"] = double(figures.StartedBytes) / (1024.0 * 1024.0);
    state.counters["started_heap_MB"] = double(figures.StartedHeapBytes) / (1024.0 * 1024.0);
    state.counters["heap_MB"] = double(figures.HeapBytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = double(figures.PeakMB);
}
BENCHMARK(BM_OpenFresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
