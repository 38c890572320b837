#include "BenchKit.h"

#include <QByteArray>
#include <QtGlobal>
#include <sys/resource.h>

namespace BenchKit {

void UseOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

double PeakResidentMB() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void ReportPeakMemory(benchmark::State& state) {
    state.counters["peak_MB"] = benchmark::Counter(PeakResidentMB());
}

} // namespace BenchKit

// Google Benchmark's own main, with the platform chosen before the first benchmark runs.
int main(int argc, char** argv) {
    BenchKit::UseOffscreenPlatform();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
