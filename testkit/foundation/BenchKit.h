#pragma once
// What every benchmark program shares: its main (BenchMain.cpp) picks the offscreen platform
// before anything can make an application object, so that a benchmark runs without a display;
// and the process's peak resident size, for the benchmarks whose goal is memory.

#include <benchmark/benchmark.h>

#include <functional>

namespace BenchKit {

// Sets QT_QPA_PLATFORM to offscreen unless the environment names a platform. The programs'
// main calls it first; a benchmark never needs to.
void UseOffscreenPlatform();

// The most memory the process has held resident so far, in MB (0 where the system does not
// tell).
double PeakResidentMB();

// The bytes of the blocks the heap has handed out and not got back (the program's heap of this
// thread; 0 where the heap cannot tell): what a data structure made in between holds, whatever
// the heap keeps of freed memory.
double HeapBytesInUse();

// Adds a step that main runs once the benchmarks are done, before it returns; the steps run
// last added first. What a benchmark keeps until the end (an application object above all)
// goes here: destroyed by the exit handlers, after Qt's own globals, it would crash the run.
void RunAtEnd(std::function<void()> step);

// Reports PeakResidentMB as the counter "peak_MB" of the benchmark.
void ReportPeakMemory(benchmark::State& state);

} // namespace BenchKit
