// The calculation of a generated distribution tree carrying 100 channels: a source, a tree of
// 2-way splitters, and under each leaf a riser of eight outlet taps closed by a terminator;
// every device joined to the next by a coaxial cable. A full calculation resets every port
// and runs the check and the compute pass.

#include "NetworkKit.h"

#include <benchmark/benchmark.h>

#include <deque>

namespace {

constexpr int TapsPerRiser = 8;

std::vector<TKitChannel> HundredChannels() {
    std::vector<TKitChannel> channels;
    for (int i = 0; i < 90; ++i)
        channels.push_back({50.0 + 8.0 * i + 3.25, 85.0 - 0.05 * i});
    for (int i = 0; i < 10; ++i)
        channels.push_back({1000.0 + 100.0 * i, 80.0});
    return channels;
}

// About deviceCount passive devices (splitters, taps, terminators) under one source.
std::unique_ptr<TKitNetwork> BuildTree(int deviceCount) {
    auto net = std::make_unique<TKitNetwork>();
    TKitSource& source = net->AddSource(HundredChannels());
    // Each leaf of the splitter tree feeds a riser of taps and a terminator.
    const int perLeaf = TapsPerRiser + 1;
    const int leaves = std::max(1, (deviceCount + 1) / (perLeaf + 1));
    std::deque<TPuntoContatto*> free{&source.Points->Item(0)};
    int splitters = 0;
    while (static_cast<int>(free.size()) < leaves) {
        TPuntoContatto* feed = free.front();
        free.pop_front();
        TPartitore& splitter = net->AddSplitter(2, 3.5);
        net->Join(*feed, splitter.Points->Item(0), 15, 18);
        free.push_back(&splitter.Points->Item(1));
        free.push_back(&splitter.Points->Item(2));
        ++splitters;
    }
    for (TPuntoContatto* feed : free) {
        TPuntoContatto* through = feed;
        for (int t = 0; t < TapsPerRiser; ++t) {
            TDerivatore& tap = net->AddTap(1.5, 14 - t);
            net->Join(*through, tap.Points->Item(0), 3, 18);
            through = &tap.Points->Item(1);
        }
        TTerminatore& end = net->AddTerminator();
        net->Join(*through, end.Points->Item(0), 1, 18);
    }
    return net;
}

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
