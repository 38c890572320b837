// The calculation of a generated distribution tree carrying 100 channels: a source, a tree of
// 2-way splitters, and under each leaf a riser of eight outlet taps closed by a terminator;
// every device joined to the next by a coaxial cable. A full calculation resets every port
// and runs the check and the compute pass.

#include "GeneratedTree.h"

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TKitNetwork> PlainTree(int deviceCount) {
    return BuildTree(deviceCount);
}

// The first calculation of the process: its channel arrays take memory the process never held
// before, where the later cold iterations reuse what the network before them freed. Registered
// first, so that it is the first calculation also when every benchmark of the program runs.
void BM_CalculateTreeFirst(benchmark::State& state) {
    CalculateFirst(state, &PlainTree);
}

// The first calculation of a freshly built network, in a process that held one before.
void BM_CalculateTreeCold(benchmark::State& state) {
    CalculateCold(state, &PlainTree);
}

// A recalculation of a network calculated before.
void BM_CalculateTreeWarm(benchmark::State& state) {
    CalculateWarm(state, &PlainTree);
}

// The same on the calling thread alone, as a machine with one processor calculates.
void BM_CalculateTreeWarmOneThread(benchmark::State& state) {
    CalculateWarm(state, &PlainTree, 1);
}

} // namespace

BENCHMARK(BM_CalculateTreeFirst)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateTreeCold)->Arg(20000)->Arg(40000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateTreeWarm)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateTreeWarmOneThread)->Arg(20000)->Unit(benchmark::kMillisecond);
