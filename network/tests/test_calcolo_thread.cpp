// The compute pass on worker threads: a large network gives the results of one thread to the
// bit, in its first calculation and in a recalculation, with amplifiers and with a mixer that
// two branches feed; the shared parts' use counts end as one thread leaves them; a device of a
// branch that asks for a message makes the pass run again on one thread, with the messages
// and the failure of one thread.

#include "NetworkKit.h"

#include "Amplificatori.h"
#include "Localizzazione.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int TapsPerRiser = 4;

// One amplifier stage over the terrestrial range: 20 dB, at most maxOutput dBuV out.
std::unique_ptr<TStadioAmplificatore> TerrestrialStage(double maxOutput) {
    auto stage = std::make_unique<TStadioAmplificatore>();
    stage->StageKind = skAmplifier;
    stage->StageName = QStringLiteral("TV");
    stage->Band = std::make_unique<TBanda>(47, 862);
    stage->GainSet = 20;
    stage->MaxOutput = maxOutput;
    stage->CsoRating = 118;
    stage->CtbRating = 116;
    return stage;
}

// An amplifier with one input (port 0) and one amplifier output (port 1).
TAmplificatore& AddAmplifier(TKitNetwork& net, double maxOutput) {
    auto amp = std::make_unique<TAmplificatore>(&net.Devices);
    amp->Stages->Add(TerrestrialStage(maxOutput));
    amp->Points->Add(std::make_unique<TPuntoContattoIngresso>()).Bands->Add(40, 2400);
    auto output = std::make_unique<TPuntoContattoUscitaAmpli>();
    output->Bands->Add(40, 2400);
    output->PathTable->Add(40, 0.5);
    output->PathTable->Add(2400, 0.5);
    amp->Points->Add(std::move(output));
    return net.Add(std::move(amp), QStringLiteral("AMP"));
}

struct TTreeShape {
    int Devices = 2400;
    // Every so many risers start with an amplifier (0: none).
    int AmplifierEvery = 0;
    double MaxOutput = 200;
    // The first two risers end in one mixer (its output closed by a terminator) instead of
    // their terminators.
    bool Mixed = false;
};

// A source, a tree of 2-way splitters and under each leaf a riser of taps closed by a
// terminator.
std::unique_ptr<TKitNetwork> BuildTree(const std::vector<TKitChannel>& channels, const TTreeShape& shape) {
    auto net = std::make_unique<TKitNetwork>();
    TKitSource& source = net->AddSource(channels);
    const int leaves = shape.Devices / (TapsPerRiser + 2);
    std::vector<TPuntoContatto*> feeds{&source.Points->Item(0)};
    for (size_t next = 0; feeds.size() - next < static_cast<size_t>(leaves); ++next) {
        TPartitore& splitter = net->AddSplitter(2, 3.5);
        net->Join(*feeds[next], splitter.Points->Item(0), 15, 18);
        feeds.push_back(&splitter.Points->Item(1));
        feeds.push_back(&splitter.Points->Item(2));
        feeds[next] = nullptr;
    }
    std::vector<TPuntoContatto*> ends;
    int riser = 0;
    for (TPuntoContatto* feed : feeds) {
        if (!feed) continue;
        TPuntoContatto* through = feed;
        if (shape.AmplifierEvery > 0 && riser % shape.AmplifierEvery == 0) {
            TAmplificatore& amp = AddAmplifier(*net, shape.MaxOutput);
            net->Join(*through, amp.Points->Item(0), 2, 18);
            through = &amp.Points->Item(1);
        }
        for (int t = 0; t < TapsPerRiser; ++t) {
            TDerivatore& tap = net->AddTap(1.5, 14 - t);
            net->Join(*through, tap.Points->Item(0), 3, 18);
            through = &tap.Points->Item(1);
        }
        if (shape.Mixed && riser < 2) {
            ends.push_back(through);
        } else {
            net->Join(*through, net->AddTerminator().Points->Item(0), 1, 18);
        }
        ++riser;
    }
    if (shape.Mixed) {
        auto mixer = std::make_unique<TMiscelatore>(&net->Devices);
        TPuntoContatto& common = mixer->Points->Add(std::make_unique<TPuntoContattoUscitaSorgente>());
        common.Bands->Add(40, 2400);
        TKitNetwork::AddPathOutput<TPuntoContattoIngressoMiscelatore>(*mixer, common, 3, 3);
        TKitNetwork::AddPathOutput<TPuntoContattoIngressoMiscelatore>(*mixer, common, 3, 3);
        TMiscelatore& m = net->Add(std::move(mixer));
        net->Join(*ends[0], m.Points->Item(1));
        net->Join(*ends[1], m.Points->Item(2));
        net->Join(m.Points->Item(0), net->AddTerminator().Points->Item(0));
    }
    net->Sheet.FakeProject.Articles.insert(QStringLiteral("AMP"), QStringLiteral("Amplificatore 1"));
    return net;
}

// Every result of every port to the bit.
std::vector<uint64_t> ResultBits(const TKitNetwork& net) {
    // Room for them all first: the networks are large, and growing the vector step by step
    // copied it over and over.
    size_t size = 0;
    for (const auto& device : net.Devices)
        for (const auto& port : *device->Points)
            size += 8 + 6 * static_cast<size_t>(port->Channels->Count());
    std::vector<uint64_t> bits;
    bits.reserve(size);
    const auto add = [&bits](double value) { bits.push_back(std::bit_cast<uint64_t>(value)); };
    for (const auto& device : net.Devices)
        for (const auto& port : *device->Points) {
            bits.push_back(uint64_t{port->Calculated} | uint64_t{port->Connected} << 1);
            const TListCanaliTV& list = *port->Channels;
            for (const double ratio : {list.CsoTV, list.CsoSat, list.CtbTV, list.CtbSat})
                add(ratio);
            bits.push_back(uint64_t{list.HasTV} | uint64_t{list.HasSat} << 1 | uint64_t{list.CsoKnown} << 2 |
                           uint64_t{list.CtbKnown} << 3);
            bits.push_back(static_cast<uint64_t>(list.Count()));
            for (int i = 0; i < list.Count(); ++i) {
                const TCanaleTV& channel = list.Item(i);
                for (const double value :
                     {channel.Level, channel.Noise, channel.CN, channel.CalcFrequency(), list.StageLevel(i)})
                    add(value);
                bits.push_back(channel.Active);
            }
            add(port->Optical->OpticalPower);
        }
    return bits;
}

std::vector<TKitChannel> Channels(int terrestrial) {
    std::vector<TKitChannel> channels;
    for (int i = 0; i < terrestrial; ++i)
        channels.push_back({53.25 + 8.0 * i, 85.0 - 0.05 * i, i % 7 != 3});
    channels.push_back({1000, 80, true});
    channels.push_back({2600, 70, true}); // outside every port's bands: switched off
    return channels;
}

// The run of one driver over a network: results, messages and failure.
struct TRun {
    bool Ok = false;
    std::vector<uint64_t> Bits;
    QStringList Messages;
    std::optional<TCalcoloDistribuzione::TFailure> Failure;
    int OnWorkers = 0;
};

TRun Calculate(TKitNetwork& net, TCalcoloDistribuzione& driver) {
    TUIScope ui;
    TRun run;
    run.Ok = driver.Calculate();
    run.Bits = ResultBits(net);
    run.Messages = ui.Messages();
    run.Failure = driver.LastFailure();
    run.OnWorkers = driver.DevicesOnWorkers();
    return run;
}

void ExpectSameRun(const TRun& threads, const TRun& one) {
    EXPECT_EQ(threads.Ok, one.Ok);
    EXPECT_TRUE(threads.Bits == one.Bits) << "the results differ";
    EXPECT_EQ(threads.Messages, one.Messages);
    ASSERT_EQ(threads.Failure.has_value(), one.Failure.has_value());
    if (one.Failure) {
        EXPECT_EQ(threads.Failure->Pass, one.Failure->Pass);
        EXPECT_EQ(threads.Failure->Sweep, one.Failure->Sweep);
    }
    EXPECT_EQ(one.OnWorkers, 0);
}

} // namespace

TEST(CalcoloThreads, SameResultsAsOneThread) {
    struct TCase {
        const char* Name;
        TTreeShape Shape;
    };
    const TCase cases[] = {
        {"plain", {}},
        {"amplified", {2400, 3, 200, false}},
        {"mixed", {2400, 5, 200, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ChannelInfoStore::Empty();
        const uint32_t partsBefore = ChannelInfoStore::PartsInUse();
        {
            // Two equal networks, one calculated on four threads, one on the calling thread: first
            // calculations, then recalculations after a change of the source.
            std::vector<TKitChannel> channels = Channels(60);
            auto threaded = BuildTree(channels, c.Shape);
            auto single = BuildTree(channels, c.Shape);
            TCalcoloDistribuzione onThreads(threaded->Project);
            onThreads.SetInteractive(false);
            onThreads.SetThreads(4);
            TCalcoloDistribuzione onOne(single->Project);
            onOne.SetInteractive(false);
            onOne.SetThreads(1);
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE(round);
                const TRun one = Calculate(*single, onOne);
                const TRun threads = Calculate(*threaded, onThreads);
                ASSERT_TRUE(one.Ok);
                ExpectSameRun(threads, one);
                EXPECT_GT(threads.OnWorkers, threaded->Devices.Count() / 2)
                    << "most devices go to the workers";
                EXPECT_EQ(ChannelInfoStore::PartsInUse(),
                          partsBefore + 2 * static_cast<uint32_t>(channels.size()))
                    << "the channels of both networks share the parts their sources made";
                channels = Channels(60 + 10 * (round + 1));
                channels[5].Level -= 10;
                for (TKitNetwork* net : {threaded.get(), single.get()})
                    dynamic_cast<TKitSource&>(net->Devices.Item(0)).Channels = channels;
            }
        }
        EXPECT_EQ(ChannelInfoStore::PartsInUse(), partsBefore) << "every part went with its last channel";
    }
}

TEST(CalcoloThreads, MessagesOfABranchComeAsOnOneThread) {
    std::vector<TKitChannel> duplicated = Channels(40);
    duplicated.push_back({duplicated[4].Frequency, 70, true});
    struct TCase {
        const char* Name;
        std::vector<TKitChannel> Channels;
        double MaxOutput;
        bool Quiet;
    };
    const TCase cases[] = {
        // Nothing to say: the branches stay on the workers.
        {"quiet", Channels(40), 200, true},
        // Every amplifier warns of the channels its input carries twice, and goes on.
        {"warnings", duplicated, 200, false},
        // The first amplifier the walk reaches fails and stops the calculation.
        {"failure", Channels(40), 40, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TTreeShape shape{2400, 4, c.MaxOutput, false};
        auto threaded = BuildTree(c.Channels, shape);
        auto single = BuildTree(c.Channels, shape);
        TCalcoloDistribuzione onThreads(threaded->Project);
        onThreads.SetThreads(4);
        TCalcoloDistribuzione onOne(single->Project);
        onOne.SetThreads(1);
        const TRun one = Calculate(*single, onOne);
        const TRun threads = Calculate(*threaded, onThreads);
        EXPECT_EQ(one.Ok, c.Name != std::string("failure"));
        EXPECT_EQ(one.Messages.isEmpty(), c.Quiet);
        ExpectSameRun(threads, one);
        if (c.Quiet)
            EXPECT_GT(threads.OnWorkers, 0);
        else
            EXPECT_EQ(threads.OnWorkers, 0) << "the pass ran again on one thread";
        if (one.Failure && threads.Failure) {
            // The failing device is the same amplifier of the other network.
            EXPECT_EQ(one.Failure->Device,
                      &single->Devices.Item(threaded->Devices.IndexOf(threads.Failure->Device)));
        }
    }
}

// A recalculation checks on the workers the branches the calculation before measured. Where the
// check then fails inside one (a tap's output left without a valid cable, a port that takes
// another connector than its cable's), the calculation fails as on one thread: the same
// messages, failure and ports; mended, it calculates as on one thread again.
TEST(CalcoloThreads, ACheckFailingInABranchFailsAsOnOneThread) {
    struct TCase {
        const char* Name;
        bool Interactive;
        bool Connector;
    };
    const TCase cases[] = {
        {"cable, quiet", false, false},
        {"cable, shown", true, false},
        {"connector, quiet", false, true},
        {"connector, shown", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto threaded = BuildTree(Channels(40), {});
        auto single = BuildTree(Channels(40), {});
        TCalcoloDistribuzione onThreads(threaded->Project);
        onThreads.SetInteractive(c.Interactive);
        onThreads.SetThreads(4);
        TCalcoloDistribuzione onOne(single->Project);
        onOne.SetInteractive(c.Interactive);
        onOne.SetThreads(1);
        ExpectSameRun(Calculate(*threaded, onThreads), Calculate(*single, onOne));
        // Deep in a riser, far from where the walk starts.
        const int cable = threaded->Cables.Count() - 50;
        const int device = threaded->Devices.Count() - 30;
        const auto breakOrMend = [&](bool broken) {
            for (TKitNetwork* net : {threaded.get(), single.get()}) {
                if (c.Connector)
                    net->Devices.Item(device).Points->Item(0).ConnectorType =
                        broken ? QStringLiteral("TFibraOttica") : ConnectorAny;
                else
                    net->Cables.Item(cable).Valid = !broken;
            }
        };
        breakOrMend(true);
        const TRun one = Calculate(*single, onOne);
        const TRun threads = Calculate(*threaded, onThreads);
        EXPECT_FALSE(one.Ok);
        ASSERT_TRUE(one.Failure);
        EXPECT_EQ(one.Failure->Pass, 1);
        EXPECT_EQ(one.Messages.isEmpty(), !c.Interactive);
        ExpectSameRun(threads, one);
        if (threads.Failure) {
            EXPECT_EQ(one.Failure->Device,
                      &single->Devices.Item(threaded->Devices.IndexOf(threads.Failure->Device)));
        }
        breakOrMend(false);
        const TRun mended = Calculate(*threaded, onThreads);
        EXPECT_TRUE(mended.Ok);
        ExpectSameRun(mended, Calculate(*single, onOne));
        EXPECT_GT(mended.OnWorkers, threaded->Devices.Count() / 2);
    }
}
