// The calculation of a generated distribution tree with amplifiers: the tree of
// GeneratedTree.h carrying 100 channels, each riser with an amplifier in front of its first and
// its fifth tap. Each amplifier has a terrestrial stage (30 dB with 6 dB of tilt) and a
// satellite stage (25 dB), with intermodulation ratings, so that every amplifier gathers its
// input, runs both stages and folds their CSO and CTB. A full calculation resets every port
// and runs the check and the compute pass.

#include "Amplificatori.h"
#include "GeneratedTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

namespace {

// Taps that get an amplifier in front of them.
constexpr int AmplifiedTaps[] = {0, 4};
constexpr int AmplifiersPerRiser = static_cast<int>(std::size(AmplifiedTaps));

std::unique_ptr<TStadioAmplificatore> BenchStage(double low, double high, double gain, double tilt) {
    auto stage = std::make_unique<TStadioAmplificatore>();
    stage->StageKind = skAmplifier;
    stage->Band = std::make_unique<TBanda>(low, high);
    stage->Gain = gain;
    stage->Tilt = tilt;
    stage->MaxOutput = 120;
    stage->CsoRating = 118;
    stage->CtbRating = 116;
    stage->ResetWorkingValues();
    return stage;
}

TPuntoContatto& InsertAmplifier(TKitNetwork& net, TPuntoContatto& feed, int tap) {
    if (std::find(std::begin(AmplifiedTaps), std::end(AmplifiedTaps), tap) == std::end(AmplifiedTaps))
        return feed;
    auto amp = std::make_unique<TAmplificatore>(&net.Devices);
    amp->Stages->Add(BenchStage(47, 862, 30, 6));
    amp->Stages->Add(BenchStage(950, 2150, 25, 0));
    TPuntoContatto& input = amp->Points->Add(std::make_unique<TPuntoContattoIngresso>());
    input.Bands->Add(40, 2400);
    auto output = std::make_unique<TPuntoContattoUscitaAmpli>();
    output->Bands->Add(40, 2400);
    output->PathTable->Add(40, 0.5);
    output->PathTable->Add(2400, 0.5);
    TPuntoContatto& out = amp->Points->Add(std::move(output));
    net.Add(std::move(amp), QStringLiteral("AMP"));
    net.Join(feed, input, 2, 18);
    return out;
}

std::unique_ptr<TKitNetwork> AmplifiedTree(int deviceCount) {
    return BuildTree(deviceCount, &InsertAmplifier, AmplifiersPerRiser);
}

// The first calculation of a freshly built network.
void BM_CalculateAmplifiedTreeCold(benchmark::State& state) {
    CalculateCold(state, &AmplifiedTree);
}

// A recalculation of a network calculated before.
void BM_CalculateAmplifiedTreeWarm(benchmark::State& state) {
    CalculateWarm(state, &AmplifiedTree);
}

} // namespace

BENCHMARK(BM_CalculateAmplifiedTreeCold)->Arg(20000)->Arg(40000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateAmplifiedTreeWarm)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
