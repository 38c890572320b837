/*
 * Exercises TCanaleTV, a channel holding frequencies, modulation, level, noise and C/N, mostly
 * through tables of cases that each start from a new or cloned channel. Level steps take their
 * input level as an argument and leave the result in the channel, and UpdateCN then derives the
 * ratio from level and noise. Checks against a preset turn level and ratio into a code and a
 * colour. Copies of a channel share one part in ChannelInfoStore, whose count is process-wide, so
 * those tests compare with a count taken at their start. The stream tests pin the saved record
 * byte by byte and feed damaged ones to the loader.
 */
#include "Canali.h"
#include "Normativa.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The centre of the edges is (470 + 478) / 2 = 474 and the vision carrier is 471.25. The calc
// frequency 999 is neither, so a test can see whether a call replaced it or left it alone.
std::unique_ptr<TCanaleTV> Channel470() {
    auto c = std::make_unique<TCanaleTV>();
    c->SetLowerEdge(470);
    c->SetUpperEdge(478);
    c->SetVisionCarrier(471.25);
    c->SetSoundCarrier(476.75);
    c->SetCalcFrequency(999);
    return c;
}

} // namespace

// 9999999.0 is the ratio of a channel whose C/N has not been computed. It passes a minimum check,
// where 0 would fail it.
TEST(CanaleTV, NewChannelIsEmptyWithInfiniteCN) {
    const TCanaleTV c;
    EXPECT_TRUE(c.Name().isEmpty() && c.Label().isEmpty() && c.Band().isEmpty() && c.PlanName().isEmpty());
    EXPECT_FALSE(c.Active);
    EXPECT_EQ(c.ModulationType(), 0);
    EXPECT_EQ(c.Level, 0);
    EXPECT_EQ(c.Noise, 0);
    EXPECT_EQ(c.CalcFrequency(), 0);
    EXPECT_EQ(c.CN, 9999999.0);
}

// With SetFrequency true, types 1 to 3 take the vision carrier (471.25), types 4 to 7 the centre
// (474), and type 0 leaves the frequency at 999. Text that matches no modulation keeps the old
// type, but the frequency is still derived from it: "unknown" on type 4 gives 474. Empty text is a
// match and resets the type to 0.
TEST(CanaleTV, SetModulationText) {
    struct Case {
        const char* Text;
        bool SetFrequency;
        int InitialType;
        int ExpectedType;
        double ExpectedFrequency;
    } cases[] = {
        {"QAM", true, 0, 5, 474},        {"PAL", true, 0, 1, 471.25},   {"pal", true, 0, 0, 999},
        {"NTSC", true, 0, 2, 471.25},    {"SECAM", true, 0, 3, 471.25}, {"COFDM", true, 0, 4, 474},
        {"Sat.An.", true, 0, 6, 474},    {"QPSK", true, 0, 7, 474},     {"", true, 5, 0, 999},
        {"QPSK", false, 1, 7, 999},      {"unknown", false, 4, 4, 999}, {"unknown", true, 4, 4, 474},
        {"Sat.an.", true, 1, 1, 471.25}, {" PAL", true, 5, 5, 474},
    };
    for (const Case& k : cases) {
        auto c = Channel470();
        // Setting the type by number must not touch the calc frequency: the case "unknown" without
        // SetFrequency starts from type 4 and still expects 999.
        c->SetModulationType(k.InitialType);
        c->SetModulationText(QString::fromLatin1(k.Text), k.SetFrequency);
        EXPECT_EQ(c->ModulationType(), k.ExpectedType) << k.Text;
        EXPECT_EQ(c->CalcFrequency(), k.ExpectedFrequency) << k.Text;
    }
}

// Code and text must map both ways without loss. The static ModulationFromText has no earlier type
// to fall back on, so unknown text gives 0 here, whereas SetModulationText keeps the type the
// channel had.
TEST(CanaleTV, ModulationTextsAndBandwidths) {
    struct Case {
        const char* Text;
        int Code;
        double Bandwidth;
    } cases[] = {
        {"", 0, 36},     {"PAL", 1, 8}, {"NTSC", 2, 6},     {"SECAM", 3, 8},
        {"COFDM", 4, 8}, {"QAM", 5, 8}, {"Sat.An.", 6, 36}, {"QPSK", 7, 36},
    };
    for (const Case& k : cases) {
        const QString text = QString::fromLatin1(k.Text);
        EXPECT_EQ(TCanaleTV::ModulationFromText(text), k.Code) << k.Text;
        EXPECT_EQ(TCanaleTV::ModulationText(k.Code), text);
        EXPECT_EQ(TCanaleTV::GetBandwidth(text), k.Bandwidth) << k.Text;
        // The bandwidth hangs on the modulation alone: low, middle and high frequencies must all
        // give the same value.
        for (double f : {48.25, 950.0, 2150.0})
            EXPECT_EQ(TCanaleTV::GetBandwidthAt(text, f), k.Bandwidth) << k.Text;
        TCanaleTV c;
        c.SetModulationType(k.Code);
        EXPECT_EQ(c.GetModulationText(), text);
    }
    // Matching is exact, so a change of case or a trailing blank makes the text unknown. Unknown
    // text gets the bandwidth of type 0, which is 36.
    for (const char* other : {"qam", "Pal", "QPSK ", "xyz"}) {
        EXPECT_EQ(TCanaleTV::ModulationFromText(QString::fromLatin1(other)), 0) << other;
        EXPECT_EQ(TCanaleTV::GetBandwidth(QString::fromLatin1(other)), 36) << other;
    }
}

// Two stages are run in one call. The first gives 80 - 2 + 20 = 98, handed back through
// stageLevel; the second gives 98 - 3 + 10 = 105, which is returned and stored in Level.
TEST(CanaleTV, AmplifierStageArithmetic) {
    TCanaleTV c;
    double stageLevel = 0;
    EXPECT_EQ(c.ApplyAmplifierStage(80, 2, 3, 20, 10, stageLevel), 105);
    EXPECT_EQ(c.Level, 105);
    EXPECT_EQ(stageLevel, 98);
    // The input is the first argument, not the Level of 105 left by the stage above: 80 - 12.5 =
    // 67.5. To chain steps the caller must pass the previous result on, as the next line does.
    EXPECT_EQ(c.ApplyLoss(80, 12.5), 67.5);
    EXPECT_EQ(c.ApplyGain(67.5, 20), 87.5);
    // These two only compute, 87.5 + 2.5 and 87.5 - 7.5; the last check would fail if either
    // stored its result in Level.
    EXPECT_EQ(c.GetLevelPlus(2.5), 90);
    EXPECT_EQ(c.GetLevelMinus(7.5), 80);
    EXPECT_EQ(c.Level, 87.5);
}

// Whatever moves the level by a gain or a loss moves the noise with it, so the C/N a source
// gives its channel arrives unchanged at the end of a chain of losses and gains.
TEST(CanaleTV, ChainOfLossesAndGainsKeepsCN) {
    auto source = std::make_unique<TCanaleTV>();
    source->Active = true;
    // UpdateCN does nothing at 40 MHz or below, so without a frequency the ratio would stay at
    // 9999999.0 and the assertion below would fail.
    source->SetCalcFrequency(471.25);
    source->Level = 80;
    source->Noise = 30;
    source->UpdateCN();
    ASSERT_EQ(source->CN, 50);

    // The input level is passed beside the channel because the channel is already a clone for the
    // output. All amounts are multiples of 0.25, which doubles hold exactly, so the levels can be
    // compared without a tolerance.
    struct Step {
        const char* Name;
        std::function<void(TCanaleTV&, double inputLevel)> Apply;
        double ExpectedLevel;
    } steps[] = {
        {"cable loss", [](TCanaleTV& c, double in) { c.ApplyLoss(in, 12.5); }, 67.5},
        {"amplifier gain", [](TCanaleTV& c, double in) { c.ApplyGain(in, 30); }, 97.5},
        {"tap loss", [](TCanaleTV& c, double in) { c.ApplyLoss(in, 20.25); }, 77.25},
        {"interstage",
         [](TCanaleTV& c, double in) {
             double stageLevel = 0;
             c.ApplyAmplifierStage(in, 3, 4, 15, 10, stageLevel);
         },
         95.25},
        {"modulator gain", [](TCanaleTV& c, double in) { c.ApplyGain(in, -5); }, 90.25},
    };
    std::unique_ptr<TCanaleTV> current = std::move(source);
    for (const Step& s : steps) {
        // The clone starts with the input's level and noise, and the step has to shift both. After
        // the cable loss the level is 67.5, so the noise must have gone from 30 to 17.5 for the
        // difference to remain 50.
        auto next = current->Clone();
        s.Apply(*next, current->Level);
        EXPECT_EQ(next->Level, s.ExpectedLevel) << s.Name;
        EXPECT_EQ(next->Level - next->Noise, 50) << s.Name;
        EXPECT_EQ(next->CN, 50) << s.Name << ": the cloned ratio stays true";
        next->UpdateCN();
        EXPECT_EQ(next->CN, 50) << s.Name;
        EXPECT_EQ(current->Level - current->Noise, 50) << s.Name << ": the input is untouched";
        // The output becomes the next input and the former input is freed, so an error in one step
        // would carry on into the later ones.
        current = std::move(next);
    }
}

// The limit is exclusive: 40 leaves the ratio as it was, 40.01 gives 60 - 25 = 35.
TEST(CanaleTV, UpdateCNOnlyAbove40MHz) {
    struct Case {
        double Frequency;
        double ExpectedCN;
    } cases[] = {{40, 9999999.0}, {30, 9999999.0}, {40.01, 35}, {950, 35}};
    for (const Case& k : cases) {
        TCanaleTV c;
        c.SetCalcFrequency(k.Frequency);
        c.Level = 60;
        c.Noise = 25;
        c.UpdateCN();
        EXPECT_EQ(c.CN, k.ExpectedCN) << k.Frequency;
    }
}

// The codes are 0 for within the window or no limit, 1 for below, 2 for above and 3 for inactive,
// and both ends of the window belong to it. The frequency test comes before the activity test: at
// 40 MHz an inactive channel gives 0, not 3, though its colour is that of an inactive one. The PAL
// window holds below 950 and the QPSK window from 950 up; outside its own range a type has no
// limit.
TEST(CanaleTV, CheckLevelAndColourAgainstRecommendedLimits) {
    // Recommended PAL window 64..74, QPSK 47..77.
    const auto limits = CreateRecommendedPreset();
    struct Case {
        const char* Name;
        double Frequency;
        int Type;
        bool Active;
        double Level;
        int Check;
        int Color;
    } cases[] = {
        {"at LevelMin", 500, 1, true, 64, 0, 65280},
        {"at LevelMax", 500, 1, true, 74, 0, 65280},
        {"just below", 500, 1, true, 63.999, 1, 255},
        {"just above", 500, 1, true, 74.001, 2, 16711680},
        {"inactive", 500, 1, false, 10, 3, 16777215},
        {"40 MHz low", 40, 1, true, 0, 0, 16777215},
        {"40 MHz inactive", 40, 1, false, 200, 0, 16777215},
        {"QPSK at 950", 950, 7, true, 46, 1, 255},
        {"QPSK below 950: no limit", 949, 7, true, 1000, 0, 65280},
        {"PAL at 950: no limit", 950, 1, true, -50, 0, 65280},
        {"type 0: no limit", 500, 0, true, 1000, 0, 65280},
    };
    for (const Case& k : cases) {
        TCanaleTV c;
        c.SetCalcFrequency(k.Frequency);
        c.SetModulationType(k.Type);
        c.Active = k.Active;
        c.Level = k.Level;
        EXPECT_EQ(c.CheckLevel(*limits), k.Check) << k.Name;
        EXPECT_EQ(c.LevelColor(*limits), k.Color) << k.Name;
    }
}

// The ratio has only a lower limit, and CNMin itself passes. An inactive channel returns 3 but
// takes the colour of a good one, unlike LevelColor, which gives inactive channels a colour of
// their own.
TEST(CanaleTV, CheckCNAndColour) {
    const auto limits = CreateRecommendedPreset(); // PAL CNMin 44
    struct Case {
        const char* Name;
        double Frequency;
        bool Active;
        double CN;
        int Check;
        int Color;
    } cases[] = {
        {"inactive", 500, false, 0, 3, 65280},
        {"equal to CNMin", 500, true, 44, 0, 65280},
        {"below CNMin", 500, true, 43.9, 1, 255},
        {"no 40 MHz test", 30, true, 10, 1, 255},
        {"not computed", 500, true, 9999999.0, 0, 65280},
    };
    for (const Case& k : cases) {
        TCanaleTV c;
        c.SetModulationType(TCanaleTV::ModPAL);
        c.SetCalcFrequency(k.Frequency);
        c.Active = k.Active;
        // CN is written directly because UpdateCN would not compute it for the 30 MHz case, and
        // that case must show that CheckCN itself does not look at the frequency.
        c.CN = k.CN;
        EXPECT_EQ(c.CheckCN(*limits), k.Check) << k.Name;
        EXPECT_EQ(c.CNColor(*limits), k.Color) << k.Name;
    }
}

// SameAs compares name, band, edges and carriers; it ignores label, calc frequency, level and
// type. SameFrequencies compares the edges and the calc frequency but not the carriers. Both are
// exact: 1e-9 more on an edge of 470 makes a difference, and "e21" is not "E21".
TEST(CanaleTV, CloneSameAsAndSameFrequencies) {
    auto a = Channel470();
    a->SetName(QStringLiteral("E21"));
    a->SetLabel(QStringLiteral("E21"));
    a->SetBand(QStringLiteral("IV"));
    a->Active = true;
    a->SetModulationType(4);
    a->Level = 71.5;
    a->Noise = 21.5;
    a->CN = 50;
    a->SetPlanName(QStringLiteral("Test QM"));
    auto b = a->Clone();
    EXPECT_EQ(b->Name(), a->Name());
    EXPECT_EQ(b->Label(), a->Label());
    EXPECT_EQ(b->Band(), a->Band());
    EXPECT_EQ(b->SoundCarrier(), a->SoundCarrier());
    EXPECT_EQ(b->Active, a->Active);
    EXPECT_EQ(b->ModulationType(), a->ModulationType());
    EXPECT_EQ(b->Level, a->Level);
    EXPECT_EQ(b->CalcFrequency(), a->CalcFrequency());
    EXPECT_EQ(b->Noise, a->Noise);
    EXPECT_EQ(b->CN, a->CN);
    EXPECT_EQ(b->PlanName(), a->PlanName());
    EXPECT_TRUE(a->SameAs(*b));
    EXPECT_TRUE(a->SameFrequencies(*b));

    struct Case {
        const char* Name;
        std::function<void(TCanaleTV&)> Change;
        bool SameAs;
        bool SameFrequencies;
    } cases[] = {
        {"name", [](TCanaleTV& c) { c.SetName(QStringLiteral("e21")); }, false, true},
        {"label only", [](TCanaleTV& c) { c.SetLabel(QStringLiteral("x")); }, true, true},
        {"band", [](TCanaleTV& c) { c.SetBand(QStringLiteral("V")); }, false, true},
        {"lower edge", [](TCanaleTV& c) { c.SetLowerEdge(c.LowerEdge() + 1e-9); }, false, false},
        {"upper edge", [](TCanaleTV& c) { c.SetUpperEdge(479); }, false, false},
        {"vision", [](TCanaleTV& c) { c.SetVisionCarrier(471); }, false, true},
        {"sound", [](TCanaleTV& c) { c.SetSoundCarrier(476); }, false, true},
        {"calc frequency", [](TCanaleTV& c) { c.SetCalcFrequency(474); }, true, false},
        {"level and type",
         [](TCanaleTV& c) {
             c.Level = 1;
             c.SetModulationType(1);
         },
         true, true},
    };
    for (const Case& k : cases) {
        // Every case changes a new clone, so a difference made by one case cannot decide the
        // result of the next.
        auto c = a->Clone();
        k.Change(*c);
        EXPECT_EQ(a->SameAs(*c), k.SameAs) << k.Name;
        EXPECT_EQ(a->SameFrequencies(*c), k.SameFrequencies) << k.Name;
    }
}

// Copies share one part until one of them changes it; the last channel using a part frees
// it; copies, moves and assignments in every order leave the count of parts as it was.
TEST(CanaleTV, SharedPartsAreCountedAndFreed) {
    ChannelInfoStore::Empty(); // the store's own part, made with the first channel of the process
    const uint32_t before = ChannelInfoStore::PartsInUse();
    {
        TCanaleTV a;
        a.SetName(QStringLiteral("E21"));
        a.SetCalcFrequency(474);
        // Two setters on one channel cost a single part: once the channel is the only user of its
        // part, later changes are made in place.
        EXPECT_EQ(ChannelInfoStore::PartsInUse(), before + 1);
        std::vector<TCanaleTV> copies(50, a);
        copies.resize(200, a); // the array moves its channels
        EXPECT_EQ(ChannelInfoStore::PartsInUse(), before + 1);
        EXPECT_TRUE(copies.back().SharesInfoWith(a));

        // Taking the copy adds no part; the new name does, since 200 copies and a still use the
        // old one. The split must carry the other values over, hence the check for 474 below.
        TCanaleTV changed = copies[7];
        changed.SetName(QStringLiteral("E22"));
        EXPECT_EQ(ChannelInfoStore::PartsInUse(), before + 2);
        EXPECT_EQ(a.Name(), QStringLiteral("E21"));
        EXPECT_EQ(copies[7].Name(), QStringLiteral("E21"));
        EXPECT_EQ(changed.CalcFrequency(), 474);

        TCanaleTV moved = std::move(changed);
        EXPECT_EQ(moved.Name(), QStringLiteral("E22"));
        changed = a; // a moved-from channel takes a value again
        EXPECT_TRUE(changed.SharesInfoWith(a));
        // Assigning a channel to itself, by copy or by move, must not drop its part before taking
        // it again. This channel is the only user of "E22", so a drop first would free the part
        // and lose the name.
        TCanaleTV& self = moved;
        moved = self;
        moved = std::move(self);
        EXPECT_EQ(moved.Name(), QStringLiteral("E22"));
        moved = a; // the last use of "E22" goes
        EXPECT_EQ(ChannelInfoStore::PartsInUse(), before + 1);
        copies.clear();
        EXPECT_EQ(a.Name(), QStringLiteral("E21"));
    }
    // All channels of the block are gone here, whether copied, moved from or reassigned, so any
    // use counted twice or not given back shows as a difference.
    EXPECT_EQ(ChannelInfoStore::PartsInUse(), before);
    // A freed part's slot serves a new channel with nothing of the old one.
    TCanaleTV fresh;
    // Setting the label forces the channel to take a part of its own, which is when values left in
    // a reused slot would show up.
    fresh.SetLabel(QStringLiteral("x"));
    EXPECT_EQ(fresh.Name(), QString());
    EXPECT_EQ(fresh.CalcFrequency(), 0);
}

// While a thread defers its count changes, copies and drops leave the counts alone until the
// changes are applied; a scope puts back what was set before it, also when left by an exception.
TEST(CanaleTV, DeferredUsesWaitForApplyAndScopesRestore) {
    ChannelInfoStore::Empty();
    const uint32_t before = ChannelInfoStore::PartsInUse();
    auto a = std::make_unique<TCanaleTV>();
    a->SetName(QStringLiteral("E30"));
    ChannelInfoStore::TDeferredUses outer, inner;
    {
        const ChannelInfoStore::TDeferScope scope(outer);
        EXPECT_EQ(ChannelInfoStore::Deferred, &outer);
        // The exception leaves the nested scope by unwinding, so its destructor has to set
        // Deferred back to outer and not to null.
        try {
            const ChannelInfoStore::TDeferScope nested(inner);
            EXPECT_EQ(ChannelInfoStore::Deferred, &inner);
            throw std::runtime_error("left early");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(ChannelInfoStore::Deferred, &outer);
        // The copy's use and the original's drop wait in outer: the part outlives its first owner.
        auto copy = std::make_unique<TCanaleTV>(*a);
        a.reset();
        EXPECT_EQ(copy->Name(), QStringLiteral("E30"));
        EXPECT_EQ(ChannelInfoStore::PartsInUse(), before + 1);
        // Only the pointer moves, so no use is added or dropped and the channel itself outlives
        // the scope.
        a = std::move(copy);
    }
    EXPECT_EQ(ChannelInfoStore::Deferred, nullptr);
    // Outer holds one use for the copy and one drop for the original: 1 + 1 - 1 = 1, so the part
    // stays. Inner gathered nothing, as no channel was copied or destroyed in its scope.
    outer.Apply();
    inner.Apply();
    EXPECT_EQ(ChannelInfoStore::PartsInUse(), before + 1);
    a.reset(); // the one use left goes, and the part with it
    EXPECT_EQ(ChannelInfoStore::PartsInUse(), before);
}

// The activity flag and the number of the shared part lie in the same four bytes: writing one
// must leave the other, also for numbers that need every bit (more parts than one block holds).
TEST(CanaleTV, ActivityAndSharedPartKeepEachOther) {
    std::vector<TCanaleTV> channels(ChannelInfoStore::BlockSize + 100);
    for (size_t i = 0; i < channels.size(); ++i) {
        // A different name for each channel gives each its own part, and so its own number. With
        // BlockSize + 100 channels the numbers run past the first block.
        channels[i].SetName(QString::number(i));
        channels[i].Active = i % 2 == 0;
    }
    TCanaleTV copy;
    for (size_t i = 0; i < channels.size(); ++i) {
        TCanaleTV& c = channels[i];
        EXPECT_EQ(c.Active, i % 2 == 0);
        c.Active = !c.Active;
        ASSERT_EQ(c.Name(), QString::number(i));
        // AssignWith takes the shared part from c, but level, noise and activity from its
        // arguments. The remainders by 3 and by 2 differ, so the first four rounds already bring
        // every pairing of the two activity flags.
        copy.AssignWith(c, 1, 2, i % 3 == 0);
        EXPECT_TRUE(copy.SharesInfoWith(c));
        EXPECT_EQ(copy.Active, i % 3 == 0);
        EXPECT_EQ(c.Active, i % 2 != 0);
    }
    EXPECT_EQ(copy.Name(), QString::number(channels.size() - 1));
    EXPECT_EQ(copy.Level, 1);
    EXPECT_EQ(copy.Noise, 2);
}

// Frequencies from 41 up come first and those below 41 after them, rising within each group. So 30
// sorts behind 950 and 40.99 behind 41, while 0 still comes before 30.
TEST(CanaleTV, CompareByFrequency) {
    struct Case {
        double A, B;
        int Sign;
    } cases[] = {
        {950, 48.25, 1}, {48.25, 950, -1}, {30, 950, 1},  {950, 30, -1}, {41, 40.99, -1},
        {0, 30, -1},     {30, 30, 0},      {470, 470, 0}, {40.5, 41, 1},
    };
    for (const Case& k : cases) {
        TCanaleTV a, b;
        a.SetCalcFrequency(k.A);
        b.SetCalcFrequency(k.B);
        const int r = CompareChannelsByFrequency(a, b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ((r > 0) - (r < 0), k.Sign) << k.A << " vs " << k.B;
    }
}

namespace {

std::unique_ptr<TCanaleTV> SampleChannel() {
    auto c = std::make_unique<TCanaleTV>();
    c->SetName(QStringLiteral("S38"));
    c->SetLabel(QStringLiteral("S38"));
    c->SetBand(QStringLiteral("S"));
    c->SetLowerEdge(438);
    c->SetUpperEdge(446);
    c->SetVisionCarrier(439.25);
    c->SetSoundCarrier(0.1); // not exactly representable: must come back bit for bit
    c->Active = true;
    c->SetModulationType(5);
    c->Level = 77.123456789;
    c->SetCalcFrequency(442);
    c->Noise = -3.5;
    // The record has no field for the ratio, so this value is set only to show that it does not
    // come back after loading.
    c->CN = 80.623456789;
    c->SetPlanName(QStringLiteral("Città"));
    return c;
}

// The expected record of SampleChannel, built field by field without SaveToStream, so a change in
// the writer cannot change the expectation too. Both functions must be altered together. The plan
// name ends in the single byte E0, so the text is stored with one byte per character.
QByteArray SampleChannelBytes() {
    return TRecordBytes()
        .Text(1, "TCanaleTV")
        .Text(2, "1.0")
        .Text(3, "S38")
        .Text(4, "S38")
        .Text(5, "S")
        .Real(6, 438)
        .Real(7, 446)
        .Real(8, 439.25)
        .Real(9, 0.1)
        .Bool(10, true)
        .Int(11, 5)
        .Real(12, 77.123456789)
        .Real(13, 442)
        .Real(14, -3.5)
        .Text(15, "Citt\xE0")
        .Bytes();
}

} // namespace

TEST(CanaleTV, RecordIsExactAndRoundTripsByteForByte) {
    TMemoryStream out;
    SampleChannel()->SaveToStream(out);
    const QByteArray expected = SampleChannelBytes();
    // Comparing hex text makes a failure show which bytes differ.
    EXPECT_EQ(out.Bytes().toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    TMemoryStream in(out.Bytes());
    const auto loaded = TCanaleTV::LoadFromStream(in);
    // The loader must stop exactly at the end of its record, or whatever follows in a stream would
    // be read from the wrong place.
    EXPECT_EQ(in.Position(), in.Size());
    // A loaded channel starts with an uncomputed ratio although its level and noise are known;
    // UpdateCN has to be called to get it.
    EXPECT_EQ(loaded->CN, 9999999.0);
    EXPECT_EQ(loaded->PlanName(), QStringLiteral("Città"));
    TMemoryStream again;
    loaded->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

TEST(CanaleTV, DamagedRecordsRaiseStreamError) {
    const QByteArray good = SampleChannelBytes();
    const auto load = [](TStream& s) { TCanaleTV::LoadFromStream(s); };
    ExpectEveryTruncationFails(good, load);

    QByteArray wrongClass = good;
    wrongClass[1] = 'X';
    QByteArray wrongTag = good;
    // The first "S38" is the name, under tag 3. Its text takes three bytes and one more byte
    // follows, so the next tag lies at offset 3 + 1 = 4.
    wrongTag[good.indexOf("S38") + 4] = 5; // tag 4 (Label) replaced by tag 5
    // Type 8 is one past the highest code, 7. The other fields are well formed, so only the type
    // can be the reason for the refusal.
    const QByteArray badType = TRecordBytes()
                                   .Text(1, "TCanaleTV")
                                   .Text(2, "1.0")
                                   .Text(3, "")
                                   .Text(4, "")
                                   .Text(5, "")
                                   .Real(6, 0)
                                   .Real(7, 0)
                                   .Real(8, 0)
                                   .Real(9, 0)
                                   .Bool(10, false)
                                   .Int(11, 8)
                                   .Real(12, 0)
                                   .Real(13, 0)
                                   .Real(14, 0)
                                   .Text(15, "")
                                   .Bytes();
    for (const QByteArray& bad : {wrongClass, wrongTag, badType}) {
        TMemoryStream in(bad);
        EXPECT_THROW(TCanaleTV::LoadFromStream(in), EStreamError);
    }
}
