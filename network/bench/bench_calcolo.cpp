// The calculation of a generated distribution tree carrying 100 channels: a source, a tree of
// 2-way splitters, and under each leaf a riser of eight outlet taps closed by a terminator;
// every device joined to the next by a coaxial cable. A full calculation resets every port
// and runs the check and the compute pass.

#include "GeneratedTree.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CalculateTree(benchmark::State& state) {
    const std::unique_ptr<TKitNetwork> net = BuildTree(static_cast<int>(state.range(0)));
    TCalcoloDistribuzione driver(net->Project);
    driver.SetInteractive(false);
    for (auto _ : state) {
        if (!driver.Calculate()) state.SkipWithError("the calculation failed");
    }
    state.counters["devices"] = net->Devices.Count() - 1;
    state.counters["cables"] = net->Cables.Count();
}

} // namespace

BENCHMARK(BM_CalculateTree)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
