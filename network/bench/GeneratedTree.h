#pragma once
// A generated distribution tree for the calculation benchmarks: a source carrying 100
// channels, a tree of 2-way splitters, and under each leaf a riser of eight outlet taps closed
// by a terminator; every device joined to the next by a coaxial cable. A riser can be given
// further devices (amplifiers, for instance) in front of chosen taps.

#include "BenchKit.h"
#include "ChannelArrays.h"
#include "NetworkKit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

inline constexpr int TapsPerRiser = 8;

// 90 terrestrial channels from 53.25 MHz every 8 MHz, falling from 85 dBuV, and 10 satellite
// channels from 1000 MHz every 100 MHz at 80 dBuV.
inline std::vector<TKitChannel> HundredChannels() {
    std::vector<TKitChannel> channels;
    for (int i = 0; i < 90; ++i)
        channels.push_back({50.0 + 8.0 * i + 3.25, 85.0 - 0.05 * i, true});
    for (int i = 0; i < 10; ++i)
        channels.push_back({1000.0 + 100.0 * i, 80.0, true});
    return channels;
}

// Puts a device of its own into a riser in front of tap number tap (0 to TapsPerRiser - 1),
// fed from feed; returns the port that goes on to the tap, or feed itself to add nothing.
using TRiserInsert = std::function<TPuntoContatto&(TKitNetwork& net, TPuntoContatto& feed, int tap)>;

// About deviceCount devices under one source; insertedPerRiser tells how many devices insert
// adds to each riser, so that the total stays near deviceCount.
inline std::unique_ptr<TKitNetwork> BuildTree(int deviceCount, const TRiserInsert& insert = nullptr,
                                              int insertedPerRiser = 0) {
    auto net = std::make_unique<TKitNetwork>();
    TKitSource& source = net->AddSource(HundredChannels());
    // Each leaf of the splitter tree feeds a riser of taps and a terminator.
    const int perLeaf = TapsPerRiser + 1 + insertedPerRiser;
    const int leaves = std::max(1, (deviceCount + 1) / (perLeaf + 1));
    std::deque<TPuntoContatto*> free{&source.Points->Item(0)};
    while (static_cast<int>(free.size()) < leaves) {
        TPuntoContatto* feed = free.front();
        free.pop_front();
        TPartitore& splitter = net->AddSplitter(2, 3.5);
        net->Join(*feed, splitter.Points->Item(0), 15, 18);
        free.push_back(&splitter.Points->Item(1));
        free.push_back(&splitter.Points->Item(2));
    }
    for (TPuntoContatto* feed : free) {
        TPuntoContatto* through = feed;
        for (int t = 0; t < TapsPerRiser; ++t) {
            if (insert) through = &insert(*net, *through, t);
            TDerivatore& tap = net->AddTap(1.5, 14 - t);
            net->Join(*through, tap.Points->Item(0), 3, 18);
            through = &tap.Points->Item(1);
        }
        TTerminatore& end = net->AddTerminator();
        net->Join(*through, end.Points->Item(0), 1, 18);
    }
    return net;
}

// The calculation benchmarks of a tree that build makes, three ways. First: the first Calculate
// of a fresh process, whose channel arrays take memory the process never held (one iteration,
// run before anything else). Cold: every iteration calculates a freshly built network once, as
// the first Calculate of a project opened after another one: the process already holds the
// memory of a network of that size (an untimed calculation before the first iteration), so
// that every size is measured alike. Warm: one network recalculated again and again. Building
// and freeing are never timed. All report the process's peak resident size so far; run one
// size alone (--benchmark_filter) for its own peak.
using TTreeBuilder = std::function<std::unique_ptr<TKitNetwork>(int deviceCount)>;

// A digest of every port's results to the bit (flags, ratios, and per channel its values and
// calculation frequency), so that runs of two builds show whether they calculated alike. 48
// bits, which a counter holds exactly.
inline double ResultsDigest(const TKitNetwork& net) {
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](const auto value) {
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        for (const unsigned char byte : bytes)
            hash = (hash ^ byte) * 1099511628211ull;
    };
    for (const auto& device : net.Devices)
        for (const auto& port : *device->Points) {
            mix(port->Calculated);
            mix(port->Connected);
            const TListCanaliTV& list = *port->Channels;
            for (const double ratio : {list.CsoTV, list.CsoSat, list.CtbTV, list.CtbSat})
                mix(ratio);
            for (const bool flag : {list.HasTV, list.HasSat, list.CsoKnown, list.CtbKnown})
                mix(flag);
            mix(list.Count());
            for (const TCanaleTV& channel : list) {
                for (const double value : {channel.Level, channel.Noise, channel.CN, channel.CalcFrequency()})
                    mix(value);
                mix(channel.Active);
            }
        }
    return static_cast<double>(hash >> 16);
}

// Besides the process's peak, where the memory of the network at the end lies: the channel
// arrays of its lists and the rest of the heap (both in MB).
inline void ReportTree(benchmark::State& state, const TKitNetwork& net) {
    state.counters["devices"] = net.Devices.Count() - 1;
    state.counters["cables"] = net.Cables.Count();
    state.counters["digest"] = ResultsDigest(net);
    BenchKit::ReportPeakMemory(state);
    state.counters["arrays_MB"] = static_cast<double>(ChannelArrays::PooledBytesInUse()) / (1024.0 * 1024.0);
    state.counters["heap_MB"] = BenchKit::HeapBytesInUse() / (1024.0 * 1024.0);
}

inline bool CalculateOnce(TKitNetwork& net) {
    TCalcoloDistribuzione driver(net.Project);
    driver.SetInteractive(false);
    return driver.Calculate();
}

inline void CalculateFresh(benchmark::State& state, const TTreeBuilder& build, bool memoryHeld) {
    std::unique_ptr<TKitNetwork> net;
    if (memoryHeld) {
        net = build(static_cast<int>(state.range(0)));
        if (!CalculateOnce(*net)) state.SkipWithError("the calculation failed");
    }
    for (auto _ : state) {
        state.PauseTiming();
        net.reset();
        net = build(static_cast<int>(state.range(0)));
        TCalcoloDistribuzione driver(net->Project);
        driver.SetInteractive(false);
        state.ResumeTiming();
        if (!driver.Calculate()) state.SkipWithError("the calculation failed");
    }
    ReportTree(state, *net);
}

inline void CalculateFirst(benchmark::State& state, const TTreeBuilder& build) {
    CalculateFresh(state, build, false);
}

inline void CalculateCold(benchmark::State& state, const TTreeBuilder& build) {
    CalculateFresh(state, build, true);
}

// threads as TCalcoloDistribuzione::SetThreads takes it (0: as many as the process may use).
inline void CalculateWarm(benchmark::State& state, const TTreeBuilder& build, int threads = 0) {
    const std::unique_ptr<TKitNetwork> net = build(static_cast<int>(state.range(0)));
    TCalcoloDistribuzione driver(net->Project);
    driver.SetInteractive(false);
    driver.SetThreads(threads);
    if (!driver.Calculate()) state.SkipWithError("the calculation failed");
    for (auto _ : state) {
        if (!driver.Calculate()) state.SkipWithError("the calculation failed");
    }
    ReportTree(state, *net);
}
