/*
 * Checks the channel list from four sides: distortion figures and their sums, presence flags and
 * verdicts against the limits, the channel container with its spare objects, and the pooled arrays
 * behind it. Most tests fill a fresh list through AddChannel, call one operation and compare the
 * resulting figures, flags or colours. Distortion figures are ratios where a larger number is
 * better, and 9999999 stands for no distortion yet. The presence flags are separate state that
 * UpdatePresence or the amplifier call must refresh after the channels change. Lists are local to
 * each test, but the array pool is shared, so its test measures against a starting count.
 */
#include "Frequenze.h"
#include "ListaCanali.h"
#include "Normativa.h"
#include "RecordBytes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Ownership of the new channel passes to the list, and the reference returned is to the object the
// list holds, so callers can set CN or Noise on it afterwards. The test that keeps addresses over
// several adds calls Reserve first.
TCanaleTV& AddChannel(TListCanaliTV& list, double frequency, double level, int type = TCanaleTV::ModPAL,
                      bool active = true) {
    auto c = std::make_unique<TCanaleTV>();
    c->SetName(QStringLiteral("C%1").arg(frequency));
    c->SetLabel(c->Name());
    c->SetCalcFrequency(frequency);
    c->Level = level;
    c->SetModulationType(type);
    c->Active = active;
    return list.Add(std::move(c));
}

} // namespace

// The known flags start out true because later operations only clear them: one undeclared rating
// is enough to make a whole sum unknown. The ratios start at 9999999, which the sums treat as
// nothing to add.
TEST(ListCanaliTV, NewListValues) {
    const TListCanaliTV l;
    EXPECT_EQ(l.CsoTV, 9999999.0);
    EXPECT_EQ(l.CsoSat, 9999999.0);
    EXPECT_EQ(l.CtbTV, 9999999.0);
    EXPECT_EQ(l.CtbSat, 9999999.0);
    EXPECT_FALSE(l.HasTV || l.HasSat);
    EXPECT_TRUE(l.CsoKnown && l.CtbKnown);
    EXPECT_TRUE(l.PlanName.isEmpty());
}

TEST(ListCanaliTV, AmplifierIntermodulationTerrestrial) {
    TListCanaliTV l;
    // The arguments are the terrestrial and satellite maximum levels, the correction, the four
    // incoming ratios, then the CSO and CTB ratings and the tilt. The expected values fit 60 +
    // (120 - 105 - 3) = 72 for CSO and 60 + 2 * (118 - 105 - 3) + 0.6 * 10 = 86 for CTB. A
    // satellite maximum of -1 means no channel there, so those ratios and the flag stay as they
    // were.
    l.AddAmplifierIntermodulation(105, -1, 3, l.CsoTV, l.CtbTV, l.CsoSat, l.CtbSat, 120, 118, 10);
    EXPECT_DOUBLE_EQ(l.CsoTV, 72);
    EXPECT_DOUBLE_EQ(l.CtbTV, 86);
    EXPECT_TRUE(l.HasTV);
    EXPECT_FALSE(l.HasSat);
    EXPECT_EQ(l.CsoSat, 9999999.0);
    // The first result now goes in as input, so two equal contributions combine. That costs 10 *
    // log10(2) = 3.01 dB in CSO and 20 * log10(2) = 6.02 dB in CTB, hence 68.99 and 79.98.
    l.AddAmplifierIntermodulation(105, -1, 3, l.CsoTV, l.CtbTV, l.CsoSat, l.CtbSat, 120, 118, 10);
    EXPECT_NEAR(l.CsoTV, 72 - 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(l.CsoTV, 68.99, 0.005);
    EXPECT_NEAR(l.CtbTV, 86 - 20 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(l.CtbTV, 79.98, 0.005);
    EXPECT_TRUE(l.CsoKnown && l.CtbKnown);
}

TEST(ListCanaliTV, AmplifierIntermodulationCases) {
    struct Case {
        const char* Name;
        // A maximum of -1 stands for a range without channels, whose ratios pass through
        // unchanged. A rating of 0 adds nothing, while -1 is undeclared: it clears the known flag
        // and still enters the arithmetic, giving 60 + (-1 - 100) = -41 for CSO and 60 + 2 * (-1 -
        // 100) = -142 for CTB. The satellite row uses 35 in place of 60: 35 + (110 - 100 - 2) =
        // 43.
        double MaxTV, MaxSat, Correction, InCsoTV, InCtbTV, InCsoSat, InCtbSat, Cso, Ctb, Tilt;
        double CsoTV, CtbTV, CsoSat, CtbSat;
        bool HasTV, HasSat, CsoKnown, CtbKnown;
    } cases[] = {
        {"no terrestrial channel", -1, -1, 3, 50, 51, 52, 53, 120, 118, 10, 50, 51, 52, 53, false, false,
         true, true},
        {"satellite reference 35", -1, 100, 2, 50, 51, 9999999, 9999999, 110, 100, 5, 50, 51, 43, 34, false,
         true, true, true},
        {"ratings 0 keep the input", 100, 100, 0, 50, 51, 52, 53, 0, 0, 0, 50, 51, 52, 53, true, true, true,
         true},
        {"undeclared CSO still enters", 100, -1, 0, 9999999, 9999999, 9, 9, -1, 0, 0, -41, 9999999, 9, 9,
         true, false, false, true},
        {"undeclared CTB", 100, -1, 0, 9999999, 9999999, 9, 9, 0, -1, 0, 9999999, -142, 9, 9, true, false,
         true, false},
    };
    for (const Case& k : cases) {
        TListCanaliTV l;
        // Both flags begin true so that the rows expecting false prove the call assigns them from
        // the maxima, and does not merely set them.
        l.HasTV = l.HasSat = true;
        l.AddAmplifierIntermodulation(k.MaxTV, k.MaxSat, k.Correction, k.InCsoTV, k.InCtbTV, k.InCsoSat,
                                      k.InCtbSat, k.Cso, k.Ctb, k.Tilt);
        EXPECT_DOUBLE_EQ(l.CsoTV, k.CsoTV) << k.Name;
        EXPECT_DOUBLE_EQ(l.CtbTV, k.CtbTV) << k.Name;
        EXPECT_DOUBLE_EQ(l.CsoSat, k.CsoSat) << k.Name;
        EXPECT_DOUBLE_EQ(l.CtbSat, k.CtbSat) << k.Name;
        EXPECT_EQ(l.HasTV, k.HasTV) << k.Name;
        EXPECT_EQ(l.HasSat, k.HasSat) << k.Name;
        EXPECT_EQ(l.CsoKnown, k.CsoKnown) << k.Name;
        EXPECT_EQ(l.CtbKnown, k.CtbKnown) << k.Name;
    }
}

// CSO ratios add as powers (divisor 10) and CTB ratios as voltages (divisor 20). Mixing the two up
// would give 3.01 dB where 6.02 dB is due.
TEST(ListCanaliTV, PowerSums) {
    EXPECT_NEAR(TListCanaliTV::SumCso(60, 60), 60 - 10 * std::log10(2.0), 1e-12);
    // 60 and 66 become 0.001 and about 0.000501, and their sum of 0.001501 goes back to about
    // 56.47: the result is below the worse of the two inputs.
    EXPECT_NEAR(TListCanaliTV::SumCtb(60, 66), -20 * std::log10(std::pow(10, -3.0) + std::pow(10, -3.3)),
                1e-12);
    EXPECT_DOUBLE_EQ(TListCanaliTV::SumCso(50, 70), TListCanaliTV::SumCso(70, 50));
    // Two very large finite ratios: the sum stays finite.
    const double big = TListCanaliTV::SumCso(5000, 5000);
    // Converting 5000 directly would mean 10^-500, which underflows a double to 0, and the
    // logarithm of 0 is infinite. The sum therefore has to work relative to one of its inputs; the
    // CTB pair below would underflow in the same way.
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_NEAR(big, 5000 - 10 * std::log10(2.0), 1e-9);
    EXPECT_TRUE(std::isfinite(TListCanaliTV::SumCtb(4e6, 5e6)));
}

TEST(ListCanaliTV, DeviceIntermodulation) {
    TListCanaliTV l;
    // The first four arguments are the incoming CsoTV, CtbTV, CsoSat and CtbSat, and the last two
    // are the device's own CSO and CTB. With both device figures at 9999999 the input is taken
    // over as it is.
    l.AddDeviceIntermodulation(60, 70, 9999999, 50, 9999999, 9999999);
    EXPECT_EQ(l.CsoTV, 60);
    EXPECT_EQ(l.CtbTV, 70);
    EXPECT_EQ(l.CsoSat, 9999999.0);
    EXPECT_EQ(l.CtbSat, 50);
    // The one device pair applies to both ranges: 60 meets CsoTV and CsoSat, 70 meets CtbTV and
    // CtbSat.
    l.AddDeviceIntermodulation(60, 70, 9999999, 50, 60, 70);
    EXPECT_NEAR(l.CsoTV, 60 - 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(l.CtbTV, 70 - 20 * std::log10(2.0), 1e-12);
    EXPECT_EQ(l.CsoSat, 60); // an infinite input is replaced, never summed
    // 50 and 70 combine to about 49.17, so the much better figure still costs a little under 1 dB.
    EXPECT_NEAR(l.CtbSat, TListCanaliTV::SumCtb(50, 70), 1e-12);
    EXPECT_FALSE(l.HasTV); // flags untouched
    EXPECT_TRUE(l.CsoKnown);
}

TEST(ListCanaliTV, MergeIntermodulation) {
    // Merging keeps the lower, and so worse, of two ratios; it does not add powers as the
    // amplifier and device calls do. A range is merged only if the other list's presence flag for
    // it is set, so that flag must be right before the call.
    TListCanaliTV a;
    a.CsoTV = 60;
    a.CtbTV = 65;
    a.CsoSat = 40;
    a.CtbSat = 45;
    TListCanaliTV b;
    b.CsoTV = 50;
    b.CtbTV = 70;
    b.CsoSat = 30;
    b.CtbSat = 35;
    b.HasTV = false;
    b.HasSat = true;
    b.CsoKnown = false;
    a.MergeIntermodulation(b);
    EXPECT_EQ(a.CsoTV, 60); // b's terrestrial figures are ignored: it has no terrestrial channel
    EXPECT_EQ(a.CtbTV, 65);
    EXPECT_EQ(a.CsoSat, 30);
    EXPECT_EQ(a.CtbSat, 35);
    EXPECT_FALSE(a.HasTV);
    EXPECT_TRUE(a.HasSat);
    EXPECT_FALSE(a.CsoKnown);
    EXPECT_TRUE(a.CtbKnown);
    TListCanaliTV c; // flags are only ever set, and known flags only ever cleared
    c.CsoKnown = true;
    a.MergeIntermodulation(c);
    EXPECT_TRUE(a.HasSat);
    EXPECT_FALSE(a.CsoKnown);
    c.HasTV = true;
    c.CsoTV = 55;
    a.MergeIntermodulation(c);
    // Now that c has its terrestrial flag, 55 replaces 60. Its CTB is still 9999999, so the
    // minimum leaves 65 in place.
    EXPECT_EQ(a.CsoTV, 55);
    EXPECT_EQ(a.CtbTV, 65);
    EXPECT_TRUE(a.HasTV);
}

TEST(ListCanaliTV, PresenceAndExtremeLevels) {
    TListCanaliTV l;
    // With no channel in range both extremes answer -1, the same value AddAmplifierIntermodulation
    // takes as an empty range.
    EXPECT_EQ(l.GetMinLevelTV(), -1.0);
    EXPECT_EQ(l.GetMaxLevelTV(), -1.0);
    EXPECT_EQ(l.IndexOfFirstAbsent(), -1);
    AddChannel(l, 100, 0);
    AddChannel(l, 200, -5);
    // Levels of 0 and -5 still give a maximum of -1: a highest level of 0 reads the same as no
    // channel at all. The minimum has no such floor and reports -5.
    EXPECT_EQ(l.GetMaxLevelTV(), -1.0);
    EXPECT_EQ(l.GetMinLevelTV(), -5);
    AddChannel(l, 41, 70);
    AddChannel(l, 862, 80);
    AddChannel(l, 863, 90);
    AddChannel(l, 500, 95, TCanaleTV::ModPAL, false);
    AddChannel(l, 950, 60, TCanaleTV::ModQPSK);
    AddChannel(l, 3000, 65, TCanaleTV::ModQPSK);
    // Sets the stage level of the 3000 MHz channel, the last one added so far. It is held apart
    // from Level, which is why the two satellite maxima differ: 65 by Level and 88 by stage level.
    l.SetStageLevel(l.Count() - 1, 88);
    AddChannel(l, 40, 20);
    // Both edges count, 41 and 862. The 90 at 863 MHz lies outside the range and the 95 at 500 MHz
    // is inactive, so 80 is the maximum.
    EXPECT_EQ(l.GetMaxLevelTV(), 80);
    EXPECT_EQ(l.GetMinLevelTV(), -5);
    EXPECT_EQ(l.GetMaxLevelSat(), 65);
    EXPECT_EQ(l.GetMinLevelSat(), 60);
    EXPECT_EQ(l.GetMaxStageLevelSat(), 88);
    // No terrestrial channel was given a stage level, so they all stand at 0 and the maximum falls
    // back to -1.
    EXPECT_EQ(l.GetMaxStageLevelTV(), -1.0);
    // Index 8 is the 40 MHz channel, the last added. The one at 863 MHz, index 4, is in neither
    // range either but does not count as absent.
    EXPECT_EQ(l.IndexOfFirstAbsent(), 8);
    EXPECT_TRUE(l.HasAbsent());
    EXPECT_TRUE(l.HasTVChannels());
    EXPECT_TRUE(l.HasSatChannels());
    EXPECT_TRUE(l.HasActiveIn(863, 949)); // active, but outside both named ranges
    EXPECT_FALSE(l.HasActiveIn(864, 949));
    l.UpdatePresence();
    EXPECT_TRUE(l.HasTV && l.HasSat);

    TListCanaliTV only;
    AddChannel(only, 500, 80, TCanaleTV::ModPAL, false);
    AddChannel(only, 40, 80);
    AddChannel(only, 3000.5, 80);
    EXPECT_FALSE(only.HasAnyChannel());
    // Set wrongly on purpose: UpdatePresence has to clear flags as well as set them. None of the
    // three channels counts, one being inactive and the others just outside the ranges.
    only.HasTV = only.HasSat = true;
    only.UpdatePresence();
    EXPECT_FALSE(only.HasTV || only.HasSat);
}

// The flags UpdatePresence sets agree with the range tests over every choice of channels at
// and beside the edges of both ranges, active or not.
TEST(ListCanaliTV, UpdatePresenceAgreesWithTheRangeTests) {
    const std::pair<double, bool> probes[] = {{40.9, true},  {41, true},   {862, true},  {862.5, true},
                                              {949.9, true}, {950, true},  {3000, true}, {3000.5, true},
                                              {500, false},  {1200, false}};
    // Ten probes give 1024 subsets. Bit i of the subset number adds probes[i], so subset 5 holds
    // the channels at 40.9 and 862 MHz, and subset 0 is the empty list.
    constexpr int count = static_cast<int>(std::size(probes));
    for (int subset = 0; subset < (1 << count); ++subset) {
        TListCanaliTV l;
        for (int i = 0; i < count; ++i)
            if (subset & (1 << i)) AddChannel(l, probes[i].first, 70, TCanaleTV::ModPAL, probes[i].second);
        // Each flag starts as the opposite of the right answer, so a flag that UpdatePresence
        // leaves untouched fails in every subset.
        l.HasTV = !l.HasTVChannels();
        l.HasSat = !l.HasSatChannels();
        l.UpdatePresence();
        EXPECT_EQ(l.HasTV, l.HasTVChannels()) << subset;
        EXPECT_EQ(l.HasSat, l.HasSatChannels()) << subset;
    }
}

TEST(ListCanaliTV, SortByFrequency) {
    TListCanaliTV l;
    // The two channels at 470 MHz test stability, and 30, 0 and 40.5 lie below the terrestrial
    // range.
    for (double f : {950.0, 48.25, 30.0, 0.0, 470.0, 40.5, 470.0})
        AddChannel(l, f, 70);
    l.Item(4).SetName(QStringLiteral("first 470"));
    l.SortByFrequency();
    // Frequencies below the terrestrial range go behind all the others, and each group ascends on
    // its own. A plain ascending sort would put 0 first.
    const double expected[] = {48.25, 470, 470, 950, 0, 30, 40.5};
    ASSERT_EQ(l.Count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(l.Item(i).CalcFrequency(), expected[i]) << i;
    EXPECT_EQ(l.Item(1).Name(), QStringLiteral("first 470")); // equal frequencies keep their order
}

// The stage levels kept beside the channels follow their channels through inserts, deletes
// and sorts, and go with a reset.
TEST(ListCanaliTV, StageLevelsFollowTheirChannels) {
    TListCanaliTV l;
    for (double f : {950.0, 48.25, 470.0})
        AddChannel(l, f, 70);
    // A channel that was never given a stage level reads 0.
    EXPECT_EQ(l.StageLevel(2), 0);
    l.SetStageLevel(0, 91);
    l.SetStageLevel(2, 93);
    EXPECT_THROW(l.SetStageLevel(3, 1), std::out_of_range);
    EXPECT_THROW((void)l.StageLevel(-1), std::out_of_range);
    // Looks a stage level up by frequency, because the positions shift as the test goes on. It
    // gives -1 when the frequency is missing, which cannot be mistaken for the default of 0.
    const auto levelOf = [&l](double f) {
        for (int i = 0; i < l.Count(); ++i)
            if (l.Item(i).CalcFrequency() == f) return l.StageLevel(i);
        return -1.0;
    };
    // After this insert and the following add the order is 950, 600, 48.25, 470, 100. The stage
    // level 93 has moved from index 2 to index 3 along with its channel, and the newcomers read 0.
    auto inserted = std::make_unique<TCanaleTV>();
    inserted->SetCalcFrequency(600);
    l.Insert(1, std::move(inserted));
    AddChannel(l, 100, 70);
    EXPECT_EQ(levelOf(950), 91);
    EXPECT_EQ(levelOf(600), 0);
    EXPECT_EQ(levelOf(470), 93);
    EXPECT_EQ(levelOf(100), 0);
    l.Delete(0);
    EXPECT_EQ(levelOf(470), 93);
    // With 950 deleted the last channel is the one at 100 MHz, so 94 belongs to it and must land
    // at index 1 after the sort.
    l.SetStageLevel(l.Count() - 1, 94);
    l.SortByFrequency();
    const double order[] = {48.25, 100, 470, 600};
    const double levels[] = {0, 94, 93, 0};
    ASSERT_EQ(l.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l.Item(i).CalcFrequency(), order[i]) << i;
        EXPECT_EQ(l.StageLevel(i), levels[i]) << i;
    }
    EXPECT_EQ(l.GetMaxStageLevelTV(), 94);
    l.ResetKeepingSpares();
    // The new channel may be laid over an object left by the reset, so this also checks that no
    // old stage level of 91, 93 or 94 comes back with it.
    AddChannel(l, 470, 70);
    EXPECT_EQ(l.StageLevel(0), 0);
    EXPECT_EQ(l.GetMaxStageLevelTV(), -1.0);
}

TEST(ListCanaliTV, CheckLevels) {
    // The answers are 0 for correct, 1 for too low, 2 for too high and 3 when there is no active
    // channel to judge. Both limits are included, so 64 and 74 pass. A list with 64, 63 and 80 has
    // faults on both sides and gives 1.
    const auto limits = CreateRecommendedPreset(); // PAL 64..74
    struct Case {
        const char* Name;
        std::vector<std::pair<double, bool>> Channels; // level, active (PAL at 500 MHz)
        int Expected;
    } cases[] = {
        {"empty", {}, 3},
        {"all inactive", {{10, false}, {100, false}}, 3},
        {"correct", {{64, true}, {74, true}, {10, false}}, 0},
        {"one low", {{64, true}, {63, true}, {80, true}}, 1},
        {"one high", {{64, true}, {75, true}}, 2},
    };
    for (const Case& k : cases) {
        TListCanaliTV l;
        for (const auto& [level, active] : k.Channels)
            AddChannel(l, 500, level, TCanaleTV::ModPAL, active);
        EXPECT_EQ(l.CheckLevels(*limits), k.Expected) << k.Name;
    }
    // Level 0 would fail the lower limit of 64 if it were compared. The absent channel is not
    // compared, yet it keeps the list from answering 3.
    TListCanaliTV absentOnly; // a channel at 40 MHz counts as correct
    AddChannel(absentOnly, 40, 0);
    AddChannel(absentOnly, 500, 0, TCanaleTV::ModPAL, false);
    EXPECT_EQ(absentOnly.CheckLevels(*limits), 0);
}

TEST(ListCanaliTV, CheckQuality) {
    const auto limits = CreateRecommendedPreset(); // PAL CN 44 CSO 57 CTB 57; QPSK CSO 29 CTB 29
    // Answers are 0 for correct, 1 for a failure, 3 for nothing active and 4 for a verdict left
    // open by a missing rating. The C/N limit is checked per channel, while CSO and CTB are list
    // figures held against the strictest limit in their range.
    struct Case {
        const char* Name;
        std::function<void(TListCanaliTV&)> Fill;
        int Expected;
    } cases[] = {
        {"empty", [](TListCanaliTV&) {}, 3},
        {"correct",
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70).CN = 50;
             l.HasTV = true;
             // Exactly on the limit of 57, which passes; 56.9 in the cases further down does not.
             l.CsoTV = 57;
             l.CtbTV = 57;
         },
         0},
        {"C/N fails", [](TListCanaliTV& l) { AddChannel(l, 500, 70).CN = 43; }, 1},
        {"CSO below",
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70).CN = 50;
             l.HasTV = true;
             l.CsoTV = 56.9;
         },
         1},
        {"CTB below",
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70).CN = 50;
             l.HasTV = true;
             l.CtbTV = 56.9;
         },
         1},
        {"CSO below but no TV",
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70).CN = 50;
             // HasTV stays false here, so the terrestrial figure of 10 is not looked at.
             l.CsoTV = 10;
         },
         0},
        {"CSO below, rating missing",
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70).CN = 50;
             l.HasTV = true;
             l.CsoTV = 10;
             // With the rating missing, 10 against a limit of 57 is not counted as a failure; the
             // answer is 4, undecided.
             l.CsoKnown = false;
         },
         4},
        {"CTB rating missing, CSO failing",
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70).CN = 50;
             l.HasTV = true;
             l.CsoTV = 10;
             // Only CTB is undecided here. CSO is known and 10 is below 57, and a proven failure
             // takes precedence over a missing rating, so the answer is 1.
             l.CtbKnown = false;
         },
         1},
        {"limits from inactive channels too",
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70, TCanaleTV::ModCOFDM).CN = 50; // CSO 39
             AddChannel(l, 600, 70, TCanaleTV::ModPAL, false);    // CSO 57, inactive
             l.HasTV = true;
             // 50 satisfies the active channel's limit of 39 but not the 57 of the inactive PAL
             // channel, which counts all the same.
             l.CsoTV = 50;
         },
         1},
        {"satellite maximum",
         [](TListCanaliTV& l) {
             AddChannel(l, 1200, 70, TCanaleTV::ModQPSK).CN = 20;
             l.HasSat = true;
             // 28 is just under the QPSK limit of 29, so the satellite side alone causes the
             // failure.
             l.CsoSat = 28;
             l.CsoTV = 0; // no terrestrial channel: terrestrial maximum is -999999999
             l.HasTV = true;
         },
         1},
        {"satellite fine",
         [](TListCanaliTV& l) {
             AddChannel(l, 1200, 70, TCanaleTV::ModQPSK).CN = 20;
             l.HasSat = true;
             l.CsoSat = 29;
             l.CtbSat = 29;
         },
         0},
    };
    for (const Case& k : cases) {
        TListCanaliTV l;
        k.Fill(l);
        EXPECT_EQ(l.CheckQuality(*limits), k.Expected) << k.Name;
    }
}

TEST(ListCanaliTV, CheckSpread) {
    auto limits = CreateRecommendedPreset(); // PAL Diff 12
    // The spread is the highest level minus the lowest among active channels of one modulation
    // type, and 5 is returned when it exceeds that type's Diff. SpreadText and SpreadColor must
    // follow the same verdict, so each row states all three.
    struct Case {
        const char* Name;
        double PalDiff;
        std::function<void(TListCanaliTV&)> Fill;
        int Expected;
        const char* Text;
        int Color;
    } cases[] = {
        {"empty", 12, [](TListCanaliTV&) {}, 3, "--", 12632256},
        {"PAL 70 and 80, Diff 12", 12,
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70);
             AddChannel(l, 600, 80);
         },
         0, "OK", 65280},
        {"PAL 70 and 80, Diff 0", 0,
         [](TListCanaliTV& l) {
             // A Diff of 0 is a real limit and does not switch the check off: 80 - 70 = 10 is more
             // than 0.
             AddChannel(l, 500, 70);
             AddChannel(l, 600, 80);
         },
         5, "OUT", 16711935},
        {"exactly Diff", 10,
         [](TListCanaliTV& l) {
             // A spread equal to Diff is still accepted, 10 against 10.
             AddChannel(l, 500, 70);
             AddChannel(l, 600, 80);
         },
         0, "OK", 65280},
        {"inactive at 40 dBuV", 12,
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70);
             AddChannel(l, 600, 80);
             AddChannel(l, 700, 40, TCanaleTV::ModPAL, false);
         },
         0, "OK", 65280},
        {"channel at 40 MHz ignored", 12,
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70);
             AddChannel(l, 40, 0);
         },
         0, "OK", 65280},
        {"types apart", 12,
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70);
             AddChannel(l, 600, 40, TCanaleTV::ModCOFDM);
         },
         0, "OK", 65280},
        {"QPSK below 950 ignored", 12,
         [](TListCanaliTV& l) {
             AddChannel(l, 500, 70);
             // The QPSK channel at 600 MHz is outside the satellite range, so its 10 is not set
             // against the 90 at 1200 MHz; the difference of 80 would otherwise fail.
             AddChannel(l, 600, 10, TCanaleTV::ModQPSK);
             AddChannel(l, 1200, 90, TCanaleTV::ModQPSK);
         },
         0, "OK", 65280},
        {"QPSK spread 16 > 15", 12,
         [](TListCanaliTV& l) {
             AddChannel(l, 1000, 60, TCanaleTV::ModQPSK);
             AddChannel(l, 1200, 76, TCanaleTV::ModQPSK);
         },
         5, "OUT", 16711935},
        {"PAL above 950 ignored", 0,
         [](TListCanaliTV& l) {
             AddChannel(l, 1000, 60);
             AddChannel(l, 1200, 76);
         },
         0, "OK", 65280},
        {"only inactive", 12, [](TListCanaliTV& l) { AddChannel(l, 500, 70, 1, false); }, 0, "OK", 65280},
    };
    for (const Case& k : cases) {
        // All the cases share one limits object, so every row writes its own PAL Diff; otherwise
        // the value of the previous row would carry over.
        limits->Diff[TNormativa::PAL] = k.PalDiff;
        TListCanaliTV l;
        k.Fill(l);
        EXPECT_EQ(l.CheckSpread(*limits), k.Expected) << k.Name;
        EXPECT_EQ(l.SpreadText(*limits), QString::fromLatin1(k.Text)) << k.Name;
        EXPECT_EQ(l.SpreadColor(*limits), k.Color) << k.Name;
    }
}

TEST(ListCanaliTV, StatusAndIntermodulationColours) {
    const auto limits = CreateRecommendedPreset();
    TListCanaliTV empty;
    // The second argument selects the verdict shown: false for levels, true for quality. An empty
    // list has the same colour for both.
    EXPECT_EQ(empty.StatusColor(*limits, false), 12632256);
    EXPECT_EQ(empty.StatusColor(*limits, true), 12632256);

    TListCanaliTV l;
    AddChannel(l, 500, 70).CN = 50;
    l.HasTV = true;
    EXPECT_EQ(l.StatusColor(*limits, false), 65280);
    EXPECT_EQ(l.StatusColor(*limits, true), 65280);
    // A missing CTB rating affects the quality colour alone. Once CSO drops to 50, below 57, the
    // failure colour replaces it, in the same precedence as CheckQuality.
    l.CtbKnown = false;
    EXPECT_EQ(l.StatusColor(*limits, true), 355995);
    l.CsoTV = 50;
    EXPECT_EQ(l.StatusColor(*limits, true), 255);
    EXPECT_EQ(l.StatusColor(*limits, false), 65280);
    // 80 is over the upper limit of 74. The 50 added next is under 64, and the too-low colour then
    // wins even though the high channel comes first in the list.
    AddChannel(l, 600, 80);
    EXPECT_EQ(l.StatusColor(*limits, false), 16711680);
    AddChannel(l, 700, 50);
    EXPECT_EQ(l.StatusColor(*limits, false), 255);

    // Figures against the greatest limit of the range's channels, active or not.
    TListCanaliTV m;
    AddChannel(m, 500, 70, TCanaleTV::ModCOFDM);      // CSO 39
    AddChannel(m, 600, 70, TCanaleTV::ModPAL, false); // CSO 57
    AddChannel(m, 1200, 70, TCanaleTV::ModQPSK);      // CSO 29
    // The inactive PAL channel sets the terrestrial limit at 57, so 57 passes and 56.99 fails;
    // against COFDM's 39 both would pass. HasTV and HasSat are still false here, and the figure
    // colours do not depend on them.
    m.CsoTV = 57;
    m.CtbTV = 56.99;
    m.CsoSat = 28.99;
    m.CtbSat = 29;
    EXPECT_EQ(m.CsoTVColor(*limits), 65280);
    EXPECT_EQ(m.CtbTVColor(*limits), 255);
    EXPECT_EQ(m.CsoSatColor(*limits), 255);
    EXPECT_EQ(m.CtbSatColor(*limits), 65280);
    TListCanaliTV none; // no channel: limit -999999999
    none.CsoTV = -5;
    EXPECT_EQ(none.CsoTVColor(*limits), 65280);
}

TEST(ListCanaliTV, ClonesAndBands) {
    TListCanaliTV l;
    l.PlanName = QStringLiteral("Plan");
    AddChannel(l, 100, 70);
    AddChannel(l, 1000, 70);
    AddChannel(l, 500, 70, TCanaleTV::ModPAL, false);
    l.CsoTV = 60;
    l.CtbSat = 40;
    l.HasTV = true;
    l.CtbKnown = false;
    // The clone has channel objects of its own and copies the figures and flags, but not the plan
    // name.
    const auto c = l.Clone();
    EXPECT_EQ(c->Count(), 3);
    EXPECT_TRUE(c->PlanName.isEmpty());
    EXPECT_EQ(c->CsoTV, 60);
    EXPECT_EQ(c->CtbSat, 40);
    EXPECT_TRUE(c->HasTV);
    EXPECT_FALSE(c->CtbKnown);
    EXPECT_NE(&c->Item(0), &l.Item(0));

    TListBande bands;
    bands.Add(47, 862);
    // Only active channels inside a band are copied: 1000 MHz is out of the band, and 500 MHz is
    // inside it but inactive. The figures come over unchanged and are not worked out again for the
    // smaller set.
    const auto inBands = l.CloneInBands(bands);
    ASSERT_EQ(inBands->Count(), 1);
    EXPECT_EQ(inBands->Item(0).CalcFrequency(), 100);
    EXPECT_EQ(inBands->CsoTV, 60);
    EXPECT_FALSE(inBands->CtbKnown);

    // Extract hands the channel to the caller and closes the gap; Insert takes it back at another
    // position. The list then holds three channels, so 3 is already out of range for Delete and 4
    // for Insert.
    auto extracted = l.Extract(1);
    EXPECT_EQ(extracted->CalcFrequency(), 1000);
    EXPECT_EQ(l.Count(), 2);
    l.Insert(0, std::move(extracted));
    EXPECT_EQ(l.Item(0).CalcFrequency(), 1000);
    EXPECT_EQ(l.IndexOf(&l.Item(2)), 2);
    EXPECT_THROW(l.Delete(3), EOndaError);
    EXPECT_THROW(l.Insert(4, std::make_unique<TCanaleTV>()), EOndaError);
}

namespace {

// Every field of a channel: the record's, then CN.
QByteArray ChannelBytes(const TCanaleTV& c) {
    // The record does not contain CN, so its raw bytes are added behind it. Comparing the result
    // then covers CN bit for bit as well.
    TMemoryStream out;
    c.SaveToStream(out);
    QByteArray bytes = out.Bytes();
    bytes.append(reinterpret_cast<const char*>(&c.CN), sizeof c.CN);
    return bytes;
}

} // namespace

TEST(ListCanaliTV, ResetKeepsChannelObjectsForTheNextClones) {
    TListCanaliTV l;
    l.PlanName = QStringLiteral("Plan");
    // Space for three is set aside first, so the addresses collected in held stay good while the
    // channels are added and can be compared after the reset.
    l.Reserve(3);
    std::vector<const TCanaleTV*> held;
    for (const double f : {100.0, 200.0, 300.0})
        held.push_back(&AddChannel(l, f, 70));
    l.CsoTV = 50;
    l.CtbSat = 40;
    l.HasTV = l.HasSat = true;
    l.CsoKnown = l.CtbKnown = false;

    l.ResetKeepingSpares();
    const TListCanaliTV fresh;
    EXPECT_EQ(l.Count(), 0);
    EXPECT_TRUE(l.PlanName.isEmpty());
    EXPECT_EQ(l.CsoTV, fresh.CsoTV);
    EXPECT_EQ(l.CtbSat, fresh.CtbSat);
    EXPECT_EQ(l.HasTV, fresh.HasTV);
    EXPECT_EQ(l.HasSat, fresh.HasSat);
    EXPECT_EQ(l.CsoKnown, fresh.CsoKnown);
    EXPECT_EQ(l.CtbKnown, fresh.CtbKnown);

    // Clones are built in the old places, in the order the list held them, and equal what
    // TCanaleTV::Clone makes, and share the unchanging part of the channel they were made
    // from.
    TCanaleTV source;
    source.SetName(QStringLiteral("E5"));
    source.SetLabel(QStringLiteral("Label"));
    source.SetBand(QStringLiteral("VHF III"));
    source.SetPlanName(QStringLiteral("CCIR"));
    source.SetLowerEdge(174);
    source.SetUpperEdge(181);
    source.SetVisionCarrier(175.25);
    source.SetSoundCarrier(180.75);
    source.Active = true;
    source.SetModulationType(TCanaleTV::ModCOFDM);
    source.Level = 71.5;
    source.SetCalcFrequency(177.5);
    source.Noise = 20.25;
    source.CN = 51.25;
    // Taken from a clone made without any list, as the reference for the clones laid over old
    // objects. Nothing of the earlier 100, 200 and 300 MHz channels may show through.
    const QByteArray expected = ChannelBytes(*source.Clone());
    TCanaleTV& first = l.AddClone(source);
    EXPECT_EQ(&first, held[0]);
    EXPECT_EQ(ChannelBytes(first), expected);
    EXPECT_TRUE(first.SharesInfoWith(source));
    const TCanaleTV second = TListCanaliTV::CloneChannel(source);
    EXPECT_EQ(ChannelBytes(second), expected);
    EXPECT_TRUE(second.SharesInfoWith(source));
    EXPECT_EQ(l.Count(), 1) << "CloneChannel adds nothing";
    // Passing the clone by value must use the next spare just as AddClone does, so it lands at the
    // second old address.
    l.Add(TListCanaliTV::CloneChannel(l.Item(0)));
    EXPECT_EQ(&l.Item(1), held[1]);
    EXPECT_EQ(ChannelBytes(l.Item(1)), expected);
    EXPECT_EQ(&l.AddClone(source), held[2]);
    // Without spares the clones are new objects.
    TCanaleTV& fourth = l.AddClone(source);
    // The three spares are used up, so the fourth clone must be at none of the recorded addresses.
    EXPECT_EQ(std::count(held.begin(), held.end(), &fourth), 0);
    EXPECT_EQ(ChannelBytes(fourth), expected);
    // A clone that is changed gets an unchanging part of its own; the source keeps its own.
    fourth.SetName(QStringLiteral("E6"));
    // Setting the name detached the clone from the shared part first; writing in place would have
    // renamed the source as well.
    EXPECT_FALSE(fourth.SharesInfoWith(source));
    EXPECT_EQ(source.Name(), QStringLiteral("E5"));

    // A reset with spares left over keeps them too; freeing them leaves the channels alone.
    l.ResetKeepingSpares();
    // The second reset leaves four spares. This clone uses one and FreeSpareChannels drops the
    // rest, which must not disturb the channel in use.
    l.AddClone(source);
    l.FreeSpareChannels();
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(ChannelBytes(l.Item(0)), expected);
    EXPECT_EQ(l.ReleaseAll().size(), 1u);
    EXPECT_EQ(l.Count(), 0);
}

// A clone with a loss, or switched off, equals bit for bit the clone that ApplyLoss or the
// switch makes, whether it is new or laid over a spare; a spare whose values differ from the
// clone's only in their bits (0 and -0, one NaN and another) takes the clone's.
TEST(ListCanaliTV, ClonesWithALossOverSparesEqualTheirReference) {
    const double nan = std::nan("");
    const double otherNan = std::nan("7");
    struct TCase {
        // A loss lowers Level and Noise alike and leaves CN alone: 80, 30 and 50 with a loss of
        // 2.5 become 77.5, 27.5 and 50. The second row puts exactly those values into the spare
        // beforehand.
        const char* Name;
        double Level, Noise, CN, Loss; // of the channel cloned
        bool Active;
        double SpareLevel, SpareNoise, SpareCN; // of the spare it is laid over
    } cases[] = {
        {"all values new", 80, 30, 50, 2.5, true, 11, 12, 13},
        {"the spare holds the clone already", 80, 30, 50, 2.5, true, 77.5, 27.5, 50},
        {"-0 over 0", -0.0, -0.0, -0.0, 0, true, 0, 0, 0},
        {"0 over -0", 0, 0, 0, 0, true, -0.0, -0.0, -0.0},
        {"one NaN over another", otherNan, 1, otherNan, 0, true, nan, 1, nan},
        {"switched off", 80, 30, 50, 0, false, 80, 30, 50},
    };
    // Compares bit patterns because == is wrong both ways here: it calls 0 and -0 equal and a NaN
    // unequal to itself.
    const auto bits = [](const TCanaleTV& c) {
        return std::vector<uint64_t>{std::bit_cast<uint64_t>(c.Level), std::bit_cast<uint64_t>(c.Noise),
                                     std::bit_cast<uint64_t>(c.CN), uint64_t{c.Active}};
    };
    for (const TCase& c : cases) {
        TCanaleTV channel;
        channel.SetCalcFrequency(500);
        channel.Level = c.Level;
        channel.Noise = c.Noise;
        channel.CN = c.CN;
        channel.Active = c.Active;
        // The reference goes the long way, first a plain clone and then the loss or the switch;
        // the add lambda below does both in one call.
        TCanaleTV reference = TListCanaliTV::CloneChannel(channel);
        if (c.Active)
            reference.ApplyLoss(channel.Level, c.Loss);
        else
            reference.Active = false;
        const auto add = [&](TListCanaliTV& list) {
            if (c.Active)
                list.AddCloneWithLoss(channel, c.Loss);
            else
                list.AddCloneSwitchedOff(channel);
        };
        TListCanaliTV fresh;
        add(fresh);
        TListCanaliTV reused;
        TCanaleTV& spare = AddChannel(reused, 600, c.SpareLevel);
        spare.Noise = c.SpareNoise;
        spare.CN = c.SpareCN;
        // The spare starts with the opposite Active state, so a clone that fails to write the flag
        // is noticed.
        spare.Active = !c.Active;
        // Turns the prepared channel into a spare, so the next add is laid over its values.
        reused.ResetKeepingSpares();
        add(reused);
        for (const TListCanaliTV* list : {&fresh, &reused}) {
            ASSERT_EQ(list->Count(), 1) << c.Name;
            EXPECT_EQ(bits(list->Item(0)), bits(reference)) << c.Name;
            EXPECT_TRUE(list->Item(0).SharesInfoWith(channel)) << c.Name;
        }
    }
}

TEST(ListCanaliTV, RecordRoundTripsByteForByte) {
    TListCanaliTV l;
    AddChannel(l, 471.25, 80.5).Noise = 30;
    AddChannel(l, 1200, 70, TCanaleTV::ModQPSK, false);
    for (int i = 0; i < l.Count(); ++i)
        l.Item(i).UpdateCN();
    l.CsoTV = 72.5;
    l.CtbTV = 0.1;
    l.HasTV = true;
    l.HasSat = true;
    l.CsoKnown = false;
    l.PlanName = QStringLiteral("not stored");

    TRecordBytes expected;
    // Tag 1 is the class name, tag 2 the version and tag 3 the channel count, followed by the
    // channel records without tags of their own around them.
    expected.Text(1, "TListCanaliTV").Text(2, "1.0").Int(3, 2);
    for (int i = 0; i < l.Count(); ++i) {
        TMemoryStream channel;
        l.Item(i).SaveToStream(channel);
        expected.Raw(channel.Bytes());
    }
    // The figures are stored as CsoTV, CsoSat, CtbTV, CtbSat, so the two terrestrial values are
    // not next to each other. The satellite ones were never set and go out as 9999999.
    expected.Real(4, 72.5).Real(5, 9999999.0).Real(6, 0.1).Real(7, 9999999.0);

    TMemoryStream out;
    l.SaveToStream(out);
    EXPECT_EQ(out.Bytes().toHex(' ').toStdString(), expected.Bytes().toHex(' ').toStdString());

    TMemoryStream in(out.Bytes());
    const auto loaded = TListCanaliTV::LoadFromStream(in);
    EXPECT_EQ(in.Position(), in.Size());
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ(loaded->Item(0).CN, 9999999.0);
    EXPECT_EQ(loaded->Item(0).Noise, 30);
    EXPECT_EQ(loaded->CtbTV, 0.1);
    EXPECT_TRUE(loaded->PlanName.isEmpty());
    // The flags are not stored. A loaded list reports no channels until UpdatePresence is called,
    // although its figures are already there.
    EXPECT_FALSE(loaded->HasTV);
    EXPECT_FALSE(loaded->HasSat);
    EXPECT_TRUE(loaded->CsoKnown);
    loaded->UpdatePresence();
    EXPECT_TRUE(loaded->HasTV);
    EXPECT_FALSE(loaded->HasSat); // its satellite channel is inactive
    TMemoryStream again;
    loaded->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());

    // The record has no optional tail: cut off at any length, it must raise an error and not load
    // partly. A negative count is refused too.
    ExpectEveryTruncationFails(out.Bytes(), [](TStream& s) { TListCanaliTV::LoadFromStream(s); });
    TMemoryStream negative(TRecordBytes().Text(1, "TListCanaliTV").Text(2, "1.0").Int(3, -1).Bytes());
    EXPECT_THROW(TListCanaliTV::LoadFromStream(negative), EStreamError);
}

// The arrays of lists of many sizes live side by side without touching each other; the
// largest come from the heap.
TEST(ChannelArrays, ListsOfEverySizeKeepTheirChannels) {
    // The sizes run from a single channel up to arrays too large for the pool. All lists are
    // filled before the first is checked, so damage done by a later array to an earlier one is
    // seen.
    const std::vector<int> sizes{1, 2, 7, 100, 101, 1638, 2000};
    std::vector<std::unique_ptr<TListCanaliTV>> lists;
    for (const int size : sizes) {
        auto& list = *lists.emplace_back(std::make_unique<TListCanaliTV>());
        list.Reserve(size);
        for (int i = 0; i < size; ++i)
            AddChannel(list, 100 + i, size + i / 1000.0);
    }
    for (size_t n = 0; n < sizes.size(); ++n) {
        const TListCanaliTV& list = *lists[n];
        ASSERT_EQ(list.Count(), sizes[n]);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&list.Item(0)) % alignof(TCanaleTV), 0u);
        for (int i = 0; i < sizes[n]; ++i) {
            ASSERT_EQ(list.Item(i).CalcFrequency(), 100 + i) << sizes[n];
            ASSERT_EQ(list.Item(i).Level, sizes[n] + i / 1000.0) << sizes[n];
        }
    }
}

// A freed array serves the next of its size; blocks whose arrays are all freed go back to the
// system, and what stays works on. (Built with the address sanitizer, arrays come from the heap
// and there is no pool to look at.)
TEST(ChannelArrays, FreedArraysAreReusedAndEmptyBlocksGoBack) {
    // Other live lists may already hold pooled arrays, so the counts below are compared with this
    // starting value and not with 0.
    const std::size_t before = ChannelArrays::PooledBytesInUse();
    void* first = ChannelArrays::Allocate(4000);
    if (ChannelArrays::PooledBytesInUse() == before) {
        ChannelArrays::Free(first, 4000);
        GTEST_SKIP() << "arrays come from the heap in this build";
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % ChannelArrays::Granule, 0u);
    // The request for 4000 bytes is counted as 4032, which is 63 * 64. The 3970 bytes asked for
    // further down round up to the same 4032, which is why they get the freed array back.
    EXPECT_EQ(ChannelArrays::PooledBytesInUse(), before + 4032);
    ChannelArrays::Free(first, 4000);
    EXPECT_EQ(ChannelArrays::PooledBytesInUse(), before);
    // Any size that rounds to the same steps takes the freed array.
    void* again = ChannelArrays::Allocate(3970);
    EXPECT_EQ(again, first);
    ChannelArrays::Free(again, 3970);

    // More than one block's worth, then all of it freed: at least one whole block goes back.
    const std::size_t blocksBefore = ChannelArrays::BlockBytes();
    // 20000 arrays of 4032 bytes are about 80 MB.
    std::vector<void*> arrays;
    for (int i = 0; i < 20000; ++i) {
        arrays.push_back(ChannelArrays::Allocate(4000));
        // Writes the last byte asked for, which shows that the array is usable over its full
        // length.
        static_cast<char*>(arrays.back())[3999] = 1;
    }
    EXPECT_GT(ChannelArrays::BlockBytes(), blocksBefore);
    for (void* array : arrays)
        ChannelArrays::Free(array, 4000);
    EXPECT_EQ(ChannelArrays::PooledBytesInUse(), before);
    // Freeing an array only puts it aside for reuse; blocks go back to the system in this call. A
    // second call finds nothing more to release.
    EXPECT_GT(ChannelArrays::ReleaseUnused(), 0u);
    EXPECT_EQ(ChannelArrays::ReleaseUnused(), 0u);
    // The free lists hold nothing of the blocks that went: new arrays are all usable.
    arrays.clear();
    for (int i = 0; i < 20000; ++i) {
        arrays.push_back(ChannelArrays::Allocate(4000));
        static_cast<char*>(arrays.back())[0] = 1;
        // Touches both ends of each array. Had a free list kept an entry from a released block,
        // the array handed out here would lie in memory already given back.
        static_cast<char*>(arrays.back())[3999] = 1;
    }
    for (void* array : arrays)
        ChannelArrays::Free(array, 4000);
    EXPECT_EQ(ChannelArrays::PooledBytesInUse(), before);
}
