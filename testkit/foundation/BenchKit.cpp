#include "BenchKit.h"

#include "ProcessHeap.h"

#include <QByteArray>
#include <QtGlobal>
#include <sys/resource.h>
#include <vector>
#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
#endif

namespace BenchKit {

namespace {

std::vector<std::function<void()>>& EndSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

} // namespace

void RunAtEnd(std::function<void()> step) {
    EndSteps().push_back(std::move(step));
}

void UseOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

double PeakResidentMB() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double HeapBytesInUse() {
#if __has_include(<mimalloc.h>)
    if (!ProcessHeap::AllocatorLinked()) return 0;
    double bytes = 0;
    mi_heap_visit_blocks(
        mi_heap_get_default(), true,
        [](const mi_heap_t*, const mi_heap_area_t*, void* block, size_t size, void* arg) {
            if (block) *static_cast<double*>(arg) += double(size);
            return true;
        },
        &bytes);
    return bytes;
#else
    return 0;
#endif
}

void ReportPeakMemory(benchmark::State& state) {
    state.counters["peak_MB"] = benchmark::Counter(PeakResidentMB());
}

} // namespace BenchKit

// Google Benchmark's own main, with the platform chosen before the first benchmark runs. The
// programs link the heap the program has (in large pages once started, platform/ProcessHeap.h).
int main(int argc, char** argv) {
    // The benchmarks run on the heap the program has once it has started; those of the program
    // as a whole start their measured processes as the program starts (app/bench).
    ProcessHeap::UseLargePages();
    BenchKit::UseOffscreenPlatform();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& steps = BenchKit::EndSteps();
    while (!steps.empty()) {
        const std::function<void()> step = std::move(steps.back());
        steps.pop_back();
        step();
    }
    return 0;
}
