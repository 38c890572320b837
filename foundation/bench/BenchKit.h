#pragma once
// What every benchmark program shares: its main (BenchMain.cpp) picks the offscreen platform
// before anything can make an application object, so that a benchmark runs without a display;
// and the process's peak resident size, for the benchmarks whose goal is memory.

#include <benchmark/benchmark.h>

namespace BenchKit {

// Sets QT_QPA_PLATFORM to offscreen unless the environment names a platform. The programs'
// main calls it first; a benchmark never needs to.
void UseOffscreenPlatform();

// The most memory the process has held resident so far, in MB (0 where the system does not
// tell).
double PeakResidentMB();

// Reports PeakResidentMB as the counter "peak_MB" of the benchmark.
void ReportPeakMemory(benchmark::State& state);

} // namespace BenchKit
