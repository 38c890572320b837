// Amplifiers, multiswitches and LB amplifiers: the port roles, a worked case with its CSO and
// CTB, duplicates and the mix-in, the channel-count correction, the stage checks and their
// messages, the LB's inputs by name, the parameter form and the snapshots, the records, and
// the C/N through a whole calculation.

#include "Amplificatori.h"
#include "ChannelCount.h"
#include "NetworkKit.h"
#include "RecordBytes.h"

#include "Localizzazione.h"
#include "OndaError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The article name the benches register under code AMP, the same code they give the device. Msg
// puts it into the expected texts, so a message matches only when it carries the article
// registered for that code.
const QString Article = QStringLiteral("AMP-30");

// Builds an expected message from the message table itself, so the tests fix the message number
// and the names filled in, not the wording. The stage stays empty where a test passes none, as in
// Msg(11).
QString Msg(int n, const QString& stage = QString()) {
    return FillPlaceholders(MessageText(n),
                            {{QStringLiteral("<ARTICOLO>"), Article}, {QStringLiteral("<STADIO>"), stage}});
}

// Joins the texts into one std::string, which googletest prints readably when a comparison fails.
// An empty list and a list of one empty text both give an empty string and compare equal.
std::string Lines(const QStringList& texts) {
    return texts.join(QLatin1Char('\n')).toStdString();
}

// An active PAL channel (QPSK from 950 MHz) 8 MHz wide at f with a level and a C/N.
std::unique_ptr<TCanaleTV> Channel(double f, double level, double cn = 50, bool active = true) {
    auto c = std::make_unique<TCanaleTV>();
    c->SetName(QStringLiteral("F%1").arg(f));
    c->SetLowerEdge(f - 4);
    c->SetUpperEdge(f + 4);
    c->SetVisionCarrier(f);
    // The calculation frequency is exactly f, the value that Find later compares without a
    // tolerance.
    c->SetCalcFrequency(f);
    c->SetModulationType(f >= 950 ? TCanaleTV::ModQPSK : TCanaleTV::ModPAL);
    c->Active = active;
    c->Level = level;
    // Noise is the level less the C/N: 70 dBuV with a C/N of 50 gives 20. The tests expect level,
    // noise and C/N to keep this relation after the stages too.
    c->Noise = level - cn;
    c->CN = cn;
    return c;
}

// The port's channels as the walk leaves them: the list, its presence flags, calculated.
void Fill(TPuntoContatto& port, std::initializer_list<TKitChannel> channels,
          double csoTV = TCanaleTV::Infinite) {
    // A new list replaces what the port had, so a test can call Fill again over the empty lists a
    // bench starts with. The presence flags are updated after the last channel is in. Calculated
    // is set even for an empty list, which then stands for an input that was reached but carries
    // nothing.
    port.Channels = std::make_unique<TListCanaliTV>();
    for (const TKitChannel& c : channels)
        port.Channels.Write().Add(Channel(c.Frequency, c.Level, 50, c.Active));
    port.Channels.Write().CsoTV = csoTV;
    port.Channels.Write().UpdatePresence();
    port.Calculated = true;
}

// The channel at a calculation frequency, nullptr when none.
const TCanaleTV* Find(const TListCanaliTV& list, double f) {
    // Exact comparison works because the tests use whole frequencies and expect them to come
    // through the device unchanged. If two channels share a frequency, the first one in the list
    // is returned.
    for (const auto& c : list)
        if (c.CalcFrequency() == f) return &c;
    return nullptr;
}

// A bare stage of the given kind and band. Both output limits start at 200 dBuV, above the levels
// the tests amplify to, so an output check fails only where a test lowers a limit.
std::unique_ptr<TStadioAmplificatore> Stage(uint8_t kind, double low, double high, const QString& name) {
    auto s = std::make_unique<TStadioAmplificatore>();
    s->StageKind = kind;
    s->StageName = name;
    s->Band = std::make_unique<TBanda>(low, high);
    s->MaxOutput = 200;
    s->MaxOutput2 = 200;
    return s;
}

// A stage of 30 dB, flat, as an amplifier stage (GainSet) and as an interstage (20 + 10 dB,
// no attenuation), so that every class gives the same gain.
std::unique_ptr<TStadioAmplificatore> Flat30(double low, double high, const QString& name) {
    auto s = Stage(skAmplifier, low, high, name);
    // An amplifier stage takes its gain from GainSet, an interstage from Gain and Gain2. Changing
    // GainSet alone leaves the interstage reading at 20 + 10 = 30 dB, which is how some tests tell
    // the two apart.
    s->GainSet = 30;
    s->Gain = 20;
    s->Gain2 = 10;
    s->CsoRating = 120;
    s->CtbRating = 118;
    return s;
}

// Adds a port of type T with one band to the device and returns it as T. The cast is valid because
// Add returns the port just handed over, whose type is T.
template <class T>
T& AddPort(TDispositivo& device, double pathLoss = 0, double low = 40, double high = 2400) {
    auto& port = static_cast<T&>(device.Points->Add(std::make_unique<T>()));
    port.Bands->Add(low, high);
    // Only ports with a path have a PathTable, so this block must be dropped at compile time for
    // the others; a plain if would not compile for them. Two points with the same loss make the
    // path flat from 40 to 2400 MHz. For a port without a path, pathLoss has no effect.
    if constexpr (std::is_base_of_v<TPuntoContattoConPercorso, T>) {
        port.PathTable->Add(40, pathLoss);
        port.PathTable->Add(2400, pathLoss);
    }
    return port;
}

// An amplifier or multiswitch on a sheet: ordinary inputs A and B, mix-in input M, amplifier
// outputs O (1 dB) and O2 (bands 40-500, 1 dB), pass-through P (2 dB) and passive output T
// (3 dB from A). Every input is fed by a cable from a holder; every output goes to a
// terminator.
template <class TDevice> struct TAmpBench {
    // Net owns the device once it has been added; the pointers below only refer to it and its
    // ports and are valid as long as the bench lives.
    TKitNetwork Net;
    TDevice* Amp = nullptr;
    TPuntoContattoIngresso* A = nullptr;
    TPuntoContattoIngresso* B = nullptr;
    TPuntoContattoIngresso* M = nullptr;
    TPuntoContattoUscitaAmpli* O = nullptr;
    TPuntoContattoUscitaAmpli* O2 = nullptr;
    TPuntoContattoUscitaAmpli* P = nullptr;
    TPuntoContattoUscita* T = nullptr;

    TAmpBench() {
        Net.Sheet.FakeProject.Articles.insert(QStringLiteral("AMP"), Article);
        auto amp = std::make_unique<TDevice>(&Net.Devices);
        A = &AddPort<TPuntoContattoIngresso>(*amp);
        M = &AddPort<TPuntoContattoIngresso>(*amp);
        // This flag alone makes M the mix-in input. M stands between A and B in the port list, so
        // position does not tell it apart, and a test that clears the flag turns it into a third
        // ordinary input.
        M->InputFlag = true;
        B = &AddPort<TPuntoContattoIngresso>(*amp);
        O = &AddPort<TPuntoContattoUscitaAmpli>(*amp, 1);
        P = &AddPort<TPuntoContattoUscitaAmpli>(*amp, 2);
        // The flag turns an amplifier output into the pass-through: same port class as O and O2,
        // but it gets the inputs without the stages' gain.
        P->OutputFlag = true;
        O2 = &AddPort<TPuntoContattoUscitaAmpli>(*amp, 1, 40, 500);
        T = &AddPort<TPuntoContattoUscita>(*amp, 3);
        // The passive output takes its channels from its partner input: 75 dBuV on A leaves T at
        // 72.
        T->Partner = A;
        // The move passes on ownership, not the device itself, so the port pointers taken above
        // stay valid.
        Amp = &Net.Add(std::move(amp), QStringLiteral("AMP"));
        for (TPuntoContatto* input : std::initializer_list<TPuntoContatto*>{A, M, B})
            Net.Join(Net.AddHolder({cpUscitaSorgente}).Points->Item(0), *input);
        for (TPuntoContatto* output : std::initializer_list<TPuntoContatto*>{O, P, O2, T})
            Net.Join(*output, Net.AddTerminator().Points->Item(0));
        // The inputs count as calculated from the start, so a test can call Calculate on the
        // device alone, without a walk through the network, and fill only the inputs it needs.
        Fill(*A, {});
        Fill(*B, {});
        Fill(*M, {});
        // As the cables' own checks leave them.
        for (TPuntoContatto* input : std::initializer_list<TPuntoContatto*>{A, M, B})
            input->Connected = true;
    }
    TListStadiAmplificatore& Stages() { return *Amp->Stages; }
};

// An LB amplifier: inputs named VHF and UHF, amplifier outputs O (1 dB) and O2 (bands 40-500,
// 1 dB, flagged: the LB does not tell them apart); stages VHF 47-230 MHz (20 dB) and UHF
// 470-862 MHz (30 dB).
struct TLBBench {
    // As in TAmpBench, Net owns the device and the pointers only refer to it.
    TKitNetwork Net;
    TAmplificatoreLB* Amp = nullptr;
    TPuntoContattoIngresso* Vhf = nullptr;
    TPuntoContattoIngresso* Uhf = nullptr;
    TPuntoContattoUscitaAmpli* O = nullptr;
    TPuntoContattoUscitaAmpli* O2 = nullptr;

    TLBBench() {
        Net.Sheet.FakeProject.Articles.insert(QStringLiteral("AMP"), Article);
        auto amp = std::make_unique<TAmplificatoreLB>(&Net.Devices);
        Vhf = &AddPort<TPuntoContattoIngresso>(*amp);
        // The LB pairs an input with a stage by comparing this text with the stage's name, so it
        // has to equal the StageName given below.
        Vhf->InputText = QStringLiteral("VHF");
        Uhf = &AddPort<TPuntoContattoIngresso>(*amp);
        Uhf->InputText = QStringLiteral("UHF");
        O = &AddPort<TPuntoContattoUscitaAmpli>(*amp, 1);
        O2 = &AddPort<TPuntoContattoUscitaAmpli>(*amp, 1, 40, 500);
        O2->OutputFlag = true;
        auto vhf = Flat30(47, 230, QStringLiteral("VHF"));
        // Only GainSet is lowered. The sections still add up to 30 dB, so a VHF stage wrongly read
        // as an interstage would show a level 10 dB too high.
        vhf->GainSet = 20;
        amp->Stages->Add(std::move(vhf));
        amp->Stages->Add(Flat30(470, 862, QStringLiteral("UHF")));
        Amp = &Net.Add(std::move(amp), QStringLiteral("AMP"));
        for (TPuntoContatto* input : {Vhf, Uhf})
            Net.Join(Net.AddHolder({cpUscitaSorgente}).Points->Item(0), *input);
        for (TPuntoContatto* output : {O, O2})
            Net.Join(*output, Net.AddTerminator().Points->Item(0));
        Fill(*Vhf, {});
        Fill(*Uhf, {});
        // Set by hand so that tests can call Calculate without CheckConnections first.
        Vhf->Connected = Uhf->Connected = true;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Amplifier and multiswitch: the calculation

TEST(Amplificatore, WorkedCaseWithIntermodulation) {
    TUIScope ui;
    TAmpBench<TAmplificatore> b;
    b.Stages().Add(Flat30(47, 862, QStringLiteral("UHF")));
    // A stage without channels in its band is skipped: its undeclared rating leaves the
    // figures known.
    auto idle = Stage(skOutput, 2200, 2300, QStringLiteral("IDLE"));
    // If this stage took part, its rating of -1 would make the output's figures unknown; the
    // CsoKnown check further down guards against that.
    idle->CsoRating = -1;
    b.Stages().Add(std::move(idle));
    // Input A: FM at 100 MHz, ten terrestrial channels and one at 474 MHz at 75 dBuV (12
    // channels in the stage's band), and a satellite channel; its path brought CSO 72 dB.
    Fill(*b.A,
         {{100, 65},
          {200, 60},
          {250, 60},
          {300, 60},
          {350, 60},
          {400, 60},
          {474, 75},
          {500, 60},
          {550, 60},
          {600, 60},
          {650, 60},
          {700, 60},
          {1550, 80}},
         72);
    // The connection check comes first, as it sets the ports' Connected flags that the calculation
    // relies on.
    ASSERT_EQ(b.Amp->CheckConnections(true), crDone);
    ASSERT_EQ(b.Amp->Calculate(true), crDone);
    EXPECT_TRUE(ui.Messages().isEmpty()) << Lines(ui.Messages());

    // The amplifier output: +30 dB, -1 dB of path; no satellite channel.
    const TListCanaliTV& out = *b.O->Channels;
    EXPECT_TRUE(b.O->Calculated);
    // Of the 13 channels on A, the one at 1550 MHz lies outside 47-862 MHz and in no other stage
    // with channels, so 12 remain.
    ASSERT_EQ(out.Count(), 12);
    EXPECT_EQ(Find(out, 1550), nullptr);
    // 65 + 30 - 1 = 94. The channel at 474 MHz gives 75 + 30 - 1 = 104 in the same way.
    EXPECT_DOUBLE_EQ(Find(out, 100)->Level, 94);
    EXPECT_DOUBLE_EQ(Find(out, 474)->Level, 104);
    // Gain and path loss move level and noise together, so the C/N of 50 comes out unchanged.
    for (const auto& c : out) {
        EXPECT_DOUBLE_EQ(c.CN, 50);
        EXPECT_DOUBLE_EQ(c.Noise, c.Level - 50);
    }
    // 12 channels: correction ChannelCountDb(12) = 5.5 dB; highest stage output 105 dBuV.
    // CSO: 60 + 120 - 105 - 5.5 = 69.5, power-summed with the 72 of the input:
    //      -10 log10(10^-7.2 + 10^-6.95) = 67.562.
    // CTB: 60 + 2 x 118 - 2 x 105 - 2 x 5.5 + 0.6 x 0 = 75 (the input had none).
    EXPECT_NEAR(out.CsoTV, 67.56224079643751, 1e-9);
    // The figures use the 105 dBuV at the stage's output, before the 1 dB of output path; with 104
    // the CTB would come out 2 dB higher, at 77.
    EXPECT_NEAR(out.CtbTV, 75, 1e-9);
    EXPECT_EQ(out.CsoSat, TCanaleTV::Infinite);
    EXPECT_TRUE(out.HasTV);
    EXPECT_FALSE(out.HasSat);
    EXPECT_TRUE(out.CsoKnown);
    // The second amplifier output passes only up to 500 MHz: the rest is there, switched off.
    const TListCanaliTV& out2 = *b.O2->Channels;
    // A channel outside the port's bands is switched off but not removed, so the count stays 12
    // although the list holds channels above 500 MHz.
    ASSERT_EQ(out2.Count(), 12);
    EXPECT_TRUE(Find(out2, 474)->Active);
    EXPECT_FALSE(Find(out2, 550)->Active);

    // The pass-through output: the inputs unamplified, the satellite channel too.
    const TListCanaliTV& through = *b.P->Channels;
    ASSERT_EQ(through.Count(), 13);
    EXPECT_DOUBLE_EQ(Find(through, 474)->Level, 73);
    EXPECT_DOUBLE_EQ(Find(through, 1550)->Level, 78);
    EXPECT_TRUE(Find(through, 1550)->Active);
    // The pass-through keeps the CSO of 72 that came in on A, since no stage adds its own
    // intermodulation to it.
    EXPECT_DOUBLE_EQ(through.CsoTV, 72);
    // The passive output: A's channels through 3 dB.
    EXPECT_DOUBLE_EQ(Find(*b.T->Channels, 474)->Level, 72);
    EXPECT_TRUE(b.T->Calculated);
}

TEST(Amplificatore, ChannelCountCorrectionOfOneChannel) {
    // One channel in the band: ChannelCountDb(1) = -4 dB (the line through 2 and 3 channels).
    TAmpBench<TAmplificatore> b;
    b.Stages().Add(Flat30(47, 862, QStringLiteral("UHF")));
    // The satellite channel lies outside the stage's band and must not count: the correction is
    // the one for a single channel. The 474 MHz channel leaves the stage at 70 + 30 = 100 dBuV,
    // the level used in the figures below.
    Fill(*b.A, {{474, 70}, {1550, 80}});
    ASSERT_EQ(b.Amp->Calculate(false), crDone);
    // CSO: 60 + 120 - 100 + 4 = 84; CTB: 60 + 236 - 200 + 8 = 104.
    EXPECT_NEAR(b.O->Channels->CsoTV, 84, 1e-9);
    EXPECT_NEAR(b.O->Channels->CtbTV, 104, 1e-9);
}

// An empty fixture: the typed suite runs each test body once for the amplifier and once for the
// multiswitch, with the class as TypeParam.
template <class TDevice> class AmplificatoreEMultiswitch : public ::testing::Test {};
using TGatheringClasses = ::testing::Types<TAmplificatore, TMultiswitch>;
TYPED_TEST_SUITE(AmplificatoreEMultiswitch, TGatheringClasses);

TYPED_TEST(AmplificatoreEMultiswitch, DuplicateInputsKeepTheLowerLevel) {
    for (bool interactive : {true, false}) {
        TUIScope ui;
        TAmpBench<TypeParam> b;
        b.Stages().Add(Flat30(47, 862, QStringLiteral("UHF")));
        // Both ordinary inputs carry 474 MHz, A at 72 and B at 70. The two copies become one
        // channel before the stage, so the output has three channels: 474, 600 and 650 MHz.
        Fill(*b.A, {{474, 72}, {600, 60}});
        Fill(*b.B, {{474, 70}, {650, 60}});
        ASSERT_EQ(b.Amp->Calculate(interactive), crDone);
        const TListCanaliTV& out = *b.O->Channels;
        ASSERT_EQ(out.Count(), 3);
        // 70 + 30 - 1 = 99 dBuV. Amplifying A's copy would give 101.
        EXPECT_DOUBLE_EQ(Find(out, 474)->Level, 70 + 30 - 1) << "the 70 dBuV copy was amplified";
        // Both classes keep the lower copy, but only the amplifier reports it, and only when the
        // calculation is interactive.
        const bool warns = std::is_same_v<TypeParam, TAmplificatore> && interactive;
        EXPECT_EQ(Lines(ui.Messages()), Lines(warns ? QStringList{Msg(17)} : QStringList()));
        if (warns) {
            // It is a warning and not an error: the calculation above still ended with crDone.
            EXPECT_EQ(ui.UI.Requests().front().MsgKind, TMsgKind::Warning);
        }
    }
}

TYPED_TEST(AmplificatoreEMultiswitch, MixInKeepsTheLowerLevelAndWarns) {
    TUIScope ui;
    TAmpBench<TypeParam> b;
    b.Stages().Add(Flat30(47, 862, QStringLiteral("UHF")));
    Fill(*b.A, {{474, 70}, {600, 60}});
    // The mix-in channel at 474 MHz (90) is below the amplified one (100) and stays; the one at
    // 1550 MHz joins unchanged, without any band test.
    Fill(*b.M, {{474, 90}, {1550, 60}, {610, 95, false}});
    ASSERT_EQ(b.Amp->Calculate(true), crDone);
    const TListCanaliTV& out = *b.O->Channels;
    // The output holds 474, 600, 610 and 1550 MHz. The two channels at 474 MHz have become one.
    ASSERT_EQ(out.Count(), 4);
    // The mix-in joins after the stages and before the output path: the lower of 100 and 90 is 90,
    // less 1 dB of path gives 89.
    EXPECT_DOUBLE_EQ(Find(out, 474)->Level, 89);
    // No gain is added to the mix-in, but the output's path still applies: 60 - 1 = 59.
    EXPECT_DOUBLE_EQ(Find(out, 1550)->Level, 59);
    EXPECT_DOUBLE_EQ(Find(out, 600)->Level, 89);
    // The inactive mix-in channel joins the list but stays inactive. Its frequency is found on no
    // other input, so it replaces nothing.
    EXPECT_FALSE(Find(out, 610)->Active);
    EXPECT_DOUBLE_EQ(out.Item(3).CalcFrequency(), 1550) << "sorted by frequency";
    // Message 18 comes from both classes, unlike message 17 for duplicate inputs. It appears once,
    // although the result goes to two amplifier outputs.
    EXPECT_EQ(Lines(ui.Messages()), Lines(QStringList{Msg(18)}));
    // The mix-in is not an ordinary input: the pass-through does not carry it.
    EXPECT_EQ(Find(*b.P->Channels, 1550), nullptr);
}

// CheckConnections must mark the outputs as connected too, not only the inputs, and an unconnected
// mix-in is enough to make it fail.
TYPED_TEST(AmplificatoreEMultiswitch, ConnectionCheckNeedsEveryInput) {
    TUIScope ui;
    TAmpBench<TypeParam> b;
    EXPECT_EQ(b.Amp->CheckConnections(false), crDone);
    for (const auto& port : *b.Amp->Points)
        EXPECT_TRUE(port->Connected);
    // A cable that is not valid leaves the input unconnected: message 11.
    b.M->Figure->Cable()->Valid = false;
    // The port was connected after the first check, so the check has to look at the cable again
    // and not keep the old flag.
    EXPECT_EQ(b.Amp->CheckConnections(true), crError);
    // Calculate refuses to run with an unconnected input and reports it itself, which is why
    // message 11 is expected twice.
    EXPECT_EQ(b.Amp->Calculate(true), crError);
    EXPECT_EQ(Lines(ui.Messages()), Lines(QStringList{Msg(11), Msg(11)}));
}

TEST(Multiswitch, EveryStageIsAnInterstage) {
    // Stage of kind 0 over 100-900 MHz: at 500 MHz the first attenuator gives 3 + 4 x 1/2 = 5 dB
    // and the second 3 dB; gains 20 and 15. From 80 dBuV: 95 after the first section, 107 after
    // the second. GainSet 99 would be the amplifier's gain: the multiswitch ignores it.
    struct TCase {
        const char* Name;
        double MaxOutput, MaxOutput2;
        int Result;
        bool Message;
    };
    // The levels are 80 + 20 - 5 = 95 after the first section and 95 + 15 - 3 = 107 after the
    // second. Limits equal to these levels pass, so the limit itself is still allowed; 1 dB less
    // on either section fails with the same message 176.
    const TCase cases[] = {
        {"both sections within their limits", 95, 107, crDone, false},
        {"first section above its limit", 94, 107, crError, true},
        {"second section above its limit", 95, 106, crError, true},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TAmpBench<TMultiswitch> b;
        auto s = Stage(skAmplifier, 100, 900, QStringLiteral("TERR"));
        s->GainSet = 99;
        s->Gain = 20;
        s->Gain2 = 15;
        s->Attenuation1Set = 3;
        s->Equalisation1Set = 4;
        s->Attenuation2Set = 3;
        s->MaxOutput = c.MaxOutput;
        s->MaxOutput2 = c.MaxOutput2;
        s->CsoRating = 120;
        s->CtbRating = 118;
        // The figures of the stage's output: the first section's fold takes its level (95).
        TListCanaliTV expected;
        expected.Add(std::make_unique<TCanaleTV>());
        expected.Item(0).Active = true;
        expected.Item(0).SetCalcFrequency(500);
        expected.Item(0).Level = 107;
        expected.SetStageLevel(0, 95);
        // The kind is passed as skInterstage although the stage says skAmplifier, since that is
        // how the multiswitch must read it. This has to happen before the stage is moved into the
        // bench, after which s is empty.
        s->AddIntermodulation(skInterstage, expected, TListCanaliTV(), ChannelCountDb(1));
        b.Stages().Add(std::move(s));
        Fill(*b.A, {{500, 80}});
        EXPECT_EQ(b.Amp->Calculate(true), c.Result) << c.Name;
        EXPECT_EQ(Lines(ui.Messages()),
                  Lines(c.Message ? QStringList{Msg(176, QStringLiteral("TERR"))} : QStringList()))
            << c.Name;
        // A failed calculation leaves no result on O to compare.
        if (c.Result != crDone) continue;
        const TCanaleTV& out = *Find(*b.O->Channels, 500);
        EXPECT_DOUBLE_EQ(out.Level, 107 - 1) << c.Name;
        EXPECT_DOUBLE_EQ(out.CN, 50) << c.Name;
        // The comparison has no tolerance: both sides are expected to come from the same function
        // with the same inputs.
        EXPECT_EQ(b.O->Channels->CsoTV, expected.CsoTV) << c.Name;
        EXPECT_EQ(b.O->Channels->CtbTV, expected.CtbTV) << c.Name;
        // The first section's level is a working value of the stage. Left on the port's channels,
        // the 95 would be carried on to the next device.
        EXPECT_EQ(b.O->Channels->StageLevel(0), 0) << "a port's channels have no stage level";
    }
}

TEST(Amplificatore, StageChecksTable) {
    struct TCase {
        const char* Name;
        uint8_t Kind;
        double Input;
        // The message number expected, 0 for a stage that passes.
        int Message;
    };
    // Kind 0: 30 dB up to 100 dBuV. Kind 1: AGC window [90 - 20, 90] to 100 dBuV. Kind 2:
    // 20 + 10 dB, at most 95 after the first section.
    const TCase cases[] = {
        {"amplifier within its highest output", skAmplifier, 70, 0},
        {"amplifier above its highest output", skAmplifier, 70.5, 176},
        {"AGC at the bottom of its window", skOutput, 70, 0},
        {"AGC below its window", skOutput, 69.9, 132},
        {"AGC at the top of its window", skOutput, 90, 0},
        {"AGC above its window", skOutput, 90.1, 133},
        {"interstage within its limit", skInterstage, 75, 0},
        {"interstage first section above its limit", skInterstage, 75.5, 176},
    };
    // The result must not depend on the interactive flag; only the message does.
    for (bool interactive : {true, false}) {
        for (const TCase& c : cases) {
            TUIScope ui;
            TAmpBench<TAmplificatore> b;
            auto s = Flat30(47, 862, QStringLiteral("UHF"));
            s->StageKind = c.Kind;
            // An amplifier reaches 70 + 30 = 100 and passes, while 70.5 gives 100.5 and fails. The
            // interstage's first section reaches 75 + 20 = 95 and passes, while 75.5 gives 95.5
            // and fails. The AGC cases pass with an output of 100 against a limit of 95, so this
            // limit does not apply to them.
            s->MaxOutput = c.Kind == skAmplifier ? 100 : 95;
            s->MaxInput = 90;
            // For an AGC stage Gain sets the width of the input window: with MaxInput 90 it runs
            // from 90 - 20 = 70 to 90, both ends included.
            if (c.Kind == skOutput) s->Gain = 20;
            s->OutputSet = 100;
            b.Stages().Add(std::move(s));
            // A channel that passes comes first: the failing one ends the stage.
            Fill(*b.A, {{474, 70}, {600, c.Input}});
            const std::string name = std::string(c.Name) + (interactive ? "" : ", not interactive");
            EXPECT_EQ(b.Amp->Calculate(interactive), c.Message ? crError : crDone) << name;
            const QStringList expected =
                c.Message && interactive ? QStringList{Msg(c.Message, QStringLiteral("UHF"))} : QStringList();
            EXPECT_EQ(Lines(ui.Messages()), Lines(expected)) << name;
            if (!expected.isEmpty()) {
                EXPECT_EQ(ui.UI.Requests().front().MsgKind, TMsgKind::Error) << name;
            }
            // The passive and pass-through outputs were written before the stages ran.
            EXPECT_TRUE(b.T->Calculated) << name;
            EXPECT_TRUE(b.P->Calculated) << name;
            // A failing stage must leave the amplifier output uncalculated, so that nothing
            // further on takes it for a result.
            EXPECT_EQ(b.O->Calculated, c.Message == 0) << name;
            if (c.Message == 0) {
                EXPECT_DOUBLE_EQ(Find(*b.O->Channels, 600)->CN, 50) << name;
            }
        }
    }
}

TEST(Amplificatore, InactiveChannelsAreCarriedUnamplified) {
    TAmpBench<TAmplificatore> b;
    auto s = Flat30(47, 862, QStringLiteral("UHF"));
    s->MaxOutput = 100;
    b.Stages().Add(std::move(s));
    // The inactive channel at 120 dBuV would fail the highest output if it were amplified.
    Fill(*b.A, {{474, 70}, {600, 120, false}});
    ASSERT_EQ(b.Amp->Calculate(false), crDone);
    const TCanaleTV* off = Find(*b.O->Channels, 600);
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->Active);
    // Neither the stage's 30 dB nor the output's 1 dB of path is applied to an inactive channel:
    // it arrives at the 120 it came in with.
    EXPECT_DOUBLE_EQ(off->Level, 120);
}

TEST(Amplificatore, OverlappingStagesDeliverTheLowerLevel) {
    TAmpBench<TAmplificatore> b;
    b.Stages().Add(Flat30(47, 862, QStringLiteral("A")));
    auto second = Flat30(470, 2150, QStringLiteral("B"));
    // At 474 MHz both stages deliver the channel, A at 100 and B at 70 + 10 = 80; the lower one
    // goes out at 79. Only B covers 1550 MHz, which gives 79 as well.
    second->GainSet = 10;
    b.Stages().Add(std::move(second));
    Fill(*b.A, {{474, 70}, {1550, 70}});
    {
        TUIScope ui;
        ASSERT_EQ(b.Amp->Calculate(true), crDone);
        EXPECT_DOUBLE_EQ(Find(*b.O->Channels, 474)->Level, 79);
        EXPECT_DOUBLE_EQ(Find(*b.O->Channels, 1550)->Level, 79);
        // The bench's mix-in carries nothing, but its merge reports what the stages met.
        EXPECT_EQ(Lines(ui.Messages()), Lines(QStringList{Msg(18)}));
    }
    // Without a mix-in the stages' duplicates are not reported.
    b.M->InputFlag = false;
    // O gets a fresh list, so the level checked below can only come from the second calculation.
    b.O->Channels = std::make_unique<TListCanaliTV>();
    TUIScope ui;
    ASSERT_EQ(b.Amp->Calculate(true), crDone);
    EXPECT_DOUBLE_EQ(Find(*b.O->Channels, 474)->Level, 79);
    EXPECT_TRUE(ui.Messages().isEmpty()) << Lines(ui.Messages());
}

// ---------------------------------------------------------------------------------------------
// LB amplifier

TEST(AmplificatoreLB, EachInputThroughTheStageOfItsName) {
    struct TCase {
        const char* Name;
        bool UhfCarries600;
        bool Active600;
        double Level600;
    };
    const TCase cases[] = {
        {"a UHF channel only on the VHF input stays off", false, false, 65},
        {"the UHF input carries it active: amplified there", true, true, 66 + 30 - 1},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TLBBench b;
        // The channel at 600 MHz lies outside the VHF stage's 47-230 MHz, so from this input alone
        // it is carried inactive, with its level of 65 untouched.
        Fill(*b.Vhf, {{200, 60}, {600, 65}});
        if (c.UhfCarries600)
            Fill(*b.Uhf, {{474, 70}, {600, 66}});
        else
            Fill(*b.Uhf, {{474, 70}});
        ASSERT_EQ(b.Amp->CheckConnections(true), crDone) << c.Name;
        ASSERT_EQ(b.Amp->Calculate(true), crDone) << c.Name;
        // When both inputs carry 600 MHz only the UHF stage delivers it active, so it does not
        // count as a duplicate and no message 17 appears.
        EXPECT_TRUE(ui.Messages().isEmpty()) << c.Name << Lines(ui.Messages());
        const TListCanaliTV& out = *b.O->Channels;
        EXPECT_TRUE(b.O->Calculated);
        // Three channels in both cases: the copies of 600 MHz are merged, and the active one wins
        // over the inactive one whatever their levels.
        ASSERT_EQ(out.Count(), 3) << c.Name;
        EXPECT_DOUBLE_EQ(out.Item(0).CalcFrequency(), 200);
        EXPECT_DOUBLE_EQ(out.Item(0).Level, 60 + 20 - 1) << c.Name;
        EXPECT_DOUBLE_EQ(Find(out, 474)->Level, 70 + 30 - 1) << c.Name;
        const TCanaleTV& ch600 = *Find(out, 600);
        EXPECT_EQ(ch600.Active, c.Active600) << c.Name;
        EXPECT_DOUBLE_EQ(ch600.Level, c.Level600) << c.Name;
        // Every amplifier output, flagged or not, through its own bands.
        const TListCanaliTV& out2 = *b.O2->Channels;
        ASSERT_EQ(out2.Count(), 3) << c.Name;
        EXPECT_TRUE(Find(out2, 474)->Active) << c.Name;
        // 600 MHz is above the 500 MHz where O2's band ends, so it is off here in both cases, even
        // when O delivers it active.
        EXPECT_FALSE(Find(out2, 600)->Active) << c.Name;
        EXPECT_TRUE(b.O2->Calculated);
    }
}

TEST(AmplificatoreLB, RulesAndFailures) {
    // Every stage amplifies, whatever its kind says (as an interstage it would give 30 dB).
    {
        TLBBench b;
        b.Amp->Stages->Item(1).StageKind = skInterstage;
        // A GainSet different from the sections' 20 + 10 dB makes the two readings give different
        // levels: 94 as an amplifier, 99 as an interstage.
        b.Amp->Stages->Item(1).GainSet = 25;
        Fill(*b.Uhf, {{474, 70}});
        ASSERT_EQ(b.Amp->Calculate(false), crDone);
        EXPECT_DOUBLE_EQ(Find(*b.O->Channels, 474)->Level, 70 + 25 - 1);
    }
    // A stage without an input of its name: 0 without a message.
    {
        TUIScope ui;
        TLBBench b;
        b.Amp->Stages->Add(Flat30(950, 2150, QStringLiteral("SAT")));
        EXPECT_EQ(b.Amp->Calculate(true), crError);
        EXPECT_TRUE(ui.Messages().isEmpty());
        b.Amp->Stages->Item(2).StageName = QStringLiteral("sat");
        // Now the third stage does have an input of its name, and the failure comes from the VHF
        // stage, whose input was renamed.
        b.Vhf->InputText = QStringLiteral("sat");
        EXPECT_EQ(b.Amp->Calculate(true), crError) << "the name must match exactly; VHF has lost its input";
    }
    // The highest output of a stage: message 176 with the stage's name.
    {
        TUIScope ui;
        TLBBench b;
        // The channel reaches 70 + 30 = 100, half a dB above this limit.
        b.Amp->Stages->Item(1).MaxOutput = 99.5;
        Fill(*b.Uhf, {{474, 70}});
        EXPECT_EQ(b.Amp->Calculate(true), crError);
        EXPECT_EQ(Lines(ui.Messages()), Lines(QStringList{Msg(176, QStringLiteral("UHF"))}));
        EXPECT_FALSE(b.O->Calculated);
    }
    // Two stages that deliver the same channel active: message 17, the lower level stays.
    {
        TUIScope ui;
        TLBBench b;
        // Widening the VHF band from 230 to 500 MHz makes both stages cover 474 MHz. They deliver
        // it at 60 + 20 = 80 and 70 + 30 = 100, and the 80 stays.
        b.Amp->Stages->Item(0).Band->High.Frequency = 500;
        Fill(*b.Vhf, {{474, 60}});
        Fill(*b.Uhf, {{474, 70}});
        ASSERT_EQ(b.Amp->Calculate(true), crDone);
        EXPECT_DOUBLE_EQ(Find(*b.O->Channels, 474)->Level, 60 + 20 - 1);
        EXPECT_EQ(Lines(ui.Messages()), Lines(QStringList{Msg(17)}));
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters

namespace {

// The stages of an article: an amplifier stage with a gain range, an AGC stage with an
// output range and an interstage with attenuators.
std::unique_ptr<TListStadiAmplificatore> ArticleStages() {
    // The windows the form tests rely on follow from these values: gain 40 - 20 to 40, tilt 0 to
    // 10, output 110 - 10 to 110, first attenuator 0 to 20, second equaliser 0 to 6.
    auto list = std::make_unique<TListStadiAmplificatore>();
    auto a = Stage(skAmplifier, 47, 862, QStringLiteral("TERR"));
    a->Gain = 40;
    a->GainRange = 20;
    a->Tilt = 10;
    a->TiltRange = 10;
    a->TiltStep1Present = true;
    a->TiltStep1 = -3;
    list->Add(std::move(a));
    auto b = Stage(skOutput, 950, 1450, QStringLiteral("SAT1"));
    b->MaxOutput = 110;
    b->OutputRange = 10;
    list->Add(std::move(b));
    auto c = Stage(skInterstage, 1450, 2150, QStringLiteral("SAT2"));
    c->Attenuation1 = 20;
    c->Attenuation1Range = 20;
    c->Equalisation2 = 6;
    c->Equalisation2Range = 6;
    list->Add(std::move(c));
    // Called last, once the article values are in, since the working values start from them: gain
    // 40, output 110, tilt and attenuators 0, steps out.
    list->ResetWorkingValues();
    return list;
}

} // namespace

TEST(Amplificatore, ParameterFormTable) {
    struct TCase {
        const char* Name;
        std::function<void(TListStadiAmplificatore&)> Article;
        bool Multiswitch;
        bool ReadOnly;
        int FormResult;
        bool FormShown;
        // Result is what EditParameters returns, Taken whether the answer reached the device and
        // the project was marked changed. They differ when there is nothing to adjust: no form
        // appears and the call still succeeds.
        bool Result;
        bool Taken;
    };
    const auto none = [](TListStadiAmplificatore&) {};
    // Clears each range that ArticleStages sets and its one switchable step, which leaves nothing
    // for a form to change.
    const auto fixed = [](TListStadiAmplificatore& l) {
        for (const auto& s : l)
            s->GainRange = s->TiltRange = s->OutputRange = s->Attenuation1Range = s->Equalisation2Range = 0;
        l.Item(0).TiltStep1Present = false;
    };
    const TCase cases[] = {
        {"confirmed", none, false, false, ModalResultOk, true, true, true},
        {"cancelled", none, false, false, ModalResultCancel, true, false, false},
        {"read-only sheet", none, false, true, ModalResultOk, true, false, false},
        {"no stages", [](auto& l) { l.Clear(); }, false, false, ModalResultOk, false, true, false},
        {"nothing adjustable", fixed, false, false, ModalResultOk, false, true, false},
        {"a step alone is adjustable",
         [&fixed](auto& l) {
             fixed(l);
             l.Item(0).GainStep2Present = true;
         },
         false, false, ModalResultOk, true, true, true},
        {"multiswitch with an adjustable interstage", none, true, false, ModalResultOk, true, true, true},
        {"multiswitch whose only adjustable stage is of kind 0",
         [](auto& l) {
             // With the interstage gone and the AGC's range cleared, only the first stage keeps
             // its gain range. The multiswitch does not use that gain, so it has nothing to show.
             l.Delete(2);
             l.Item(1).OutputRange = 0;
         },
         true, false, ModalResultOk, false, true, false},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TKitNetwork net;
        net.Drawing().ReadOnly = c.ReadOnly;
        std::unique_ptr<TDispositivoAmplificato> device;
        if (c.Multiswitch)
            device = std::make_unique<TMultiswitch>();
        else
            device = std::make_unique<TAmplificatore>();
        device->Stages = ArticleStages();
        c.Article(*device->Stages);
        // The form answers with the stages it was given and new working values.
        std::unique_ptr<TListStadiAmplificatore> answer = device->Stages->Clone();
        for (const auto& s : *answer) {
            s->GainSet = 25;
            s->OutputSet = 105;
            s->Attenuation1Set = 7;
            s->TiltStep1In = true;
        }
        // The handler refers to this copy, so it must live until EditParameters has run.
        const TCopyOf<TListStadiAmplificatore> answered(*answer);
        ui.UI.AnswerForm<TAmplifierParamsForm>(c.FormResult,
                                               [&answered](TAmplifierParamsForm& f) { f.Stages = answered; });
        EXPECT_EQ(device->EditParameters(&net.Sheet, true, false), c.Result) << c.Name;
        ASSERT_EQ(ui.UI.Requests().size(), c.FormShown ? 1 : 0) << c.Name;
        // The project is told of a change once when the answer is taken, and not at all otherwise,
        // even if a form was shown.
        EXPECT_EQ(net.Sheet.FakeProject.ChangedCalls, c.Taken ? 1 : 0) << c.Name;
        // Without stages there is no first one to look at, and no form was shown either.
        if (device->Stages->IsEmpty()) continue;
        // The default of 40 remains unless the answer's 25 was taken. In the case with a step
        // alone the gain has no range, yet the 25 is accepted, so a value without a range is not
        // held to a window.
        EXPECT_DOUBLE_EQ(device->Stages->Item(0).GainSet, c.Taken ? 25 : 40) << c.Name;
        EXPECT_EQ(device->Stages->Item(0).TiltStep1In, c.Taken) << c.Name;
        if (!c.FormShown) continue;
        const TUIRequest& r = ui.UI.Requests().front();
        EXPECT_EQ(r.Text, QStringLiteral("Tfm_params_amplificatore")) << c.Name;
        EXPECT_EQ(r.FormAs<TAmplifierParamsForm>().ReadOnly, c.ReadOnly) << c.Name;
        EXPECT_TRUE(r.FormAs<TAmplifierParamsForm>().CancelAllowed) << c.Name;
    }
}

TEST(Amplificatore, ParameterFormGetsValuesInsideTheirWindows) {
    TUIScope ui;
    TKitNetwork net;
    TAmplificatore amp;
    amp.Stages = ArticleStages();
    amp.Stages->Item(0).GainSet = 60;   // window 20-40
    amp.Stages->Item(0).TiltSet = 5;    // window 0-10: stays
    amp.Stages->Item(1).OutputSet = 99; // window 100-110
    ui.UI.AnswerForm<TAmplifierParamsForm>(ModalResultCancel);
    EXPECT_FALSE(amp.EditParameters(&net.Sheet, true, false));
    const TListStadiAmplificatore* given = ui.UI.FormRequest<TAmplifierParamsForm>(0).Stages.Get();
    ASSERT_NE(given, nullptr);
    EXPECT_DOUBLE_EQ(given->Item(0).GainSet, 40);
    EXPECT_DOUBLE_EQ(given->Item(0).TiltSet, 5);
    // A value outside its window goes back to the default, not to the nearest edge: 99 becomes
    // 110, although the window starts at 100.
    EXPECT_DOUBLE_EQ(given->Item(1).OutputSet, 110);
    // The correction is made in the copy given to the form, so the device still holds its 60.
    EXPECT_DOUBLE_EQ(amp.Stages->Item(0).GainSet, 60) << "a cancelled form changes nothing";
}

TEST(Amplificatore, ParameterFormWithResetStartsFromTheDefaults) {
    TUIScope ui;
    TKitNetwork net;
    TAmplificatoreLB amp;
    amp.Stages = ArticleStages();
    amp.Stages->Item(0).GainSet = 30;
    amp.Stages->Item(0).TiltStep1In = true;
    amp.Stages->Item(2).Attenuation1Set = 12;
    ui.UI.AnswerForm<TAmplifierParamsForm>(ModalResultCancel);
    EXPECT_FALSE(amp.EditParameters(&net.Sheet, true, true));
    // The reset acts on the device's own stages before the form opens, so cancelling the form does
    // not bring the old values back.
    EXPECT_DOUBLE_EQ(amp.Stages->Item(0).GainSet, 40);
    EXPECT_FALSE(amp.Stages->Item(0).TiltStep1In);
    EXPECT_DOUBLE_EQ(amp.Stages->Item(0).TiltSet, 0);
    EXPECT_DOUBLE_EQ(amp.Stages->Item(2).Attenuation1Set, 0);
}

TEST(Amplificatore, CancelledOrBadFormAnswerChangesNothing) {
    struct TCase {
        const char* Name;
        int Result;
        TCopyOf<TListStadiAmplificatore> Stages;
        bool Raises; // EStreamError; otherwise the answer is not taken (false)
    };
    std::unique_ptr<TListStadiAmplificatore> edited = ArticleStages();
    edited->Item(0).GainSet = 25;
    edited->Item(1).OutputSet = 105;
    std::unique_ptr<TListStadiAmplificatore> other = ArticleStages();
    // A different output range is enough for the answer to count as another article's, although
    // the number of stages is the same.
    other->Item(1).OutputRange = 12;
    std::unique_ptr<TListStadiAmplificatore> fewer = ArticleStages();
    fewer->Delete(2);
    // Working values the form's windows do not hold: gain window 20-40, output window
    // 100-110, first attenuator window 0-20 (ArticleStages).
    std::unique_ptr<TListStadiAmplificatore> highGain = ArticleStages();
    highGain->Item(0).GainSet = 41;
    std::unique_ptr<TListStadiAmplificatore> lowOutput = ArticleStages();
    lowOutput->Item(1).OutputSet = 99.5;
    std::unique_ptr<TListStadiAmplificatore> attenuation = ArticleStages();
    attenuation->Item(2).Attenuation1Set = -1;
    const TCase cases[] = {
        {"cancelled with new values", ModalResultCancel, TCopyOf<TListStadiAmplificatore>(*edited), false},
        {"no stages at all", ModalResultOk, TCopyOf<TListStadiAmplificatore>(), true},
        {"another article's stages", ModalResultOk, TCopyOf<TListStadiAmplificatore>(*other), true},
        {"one stage fewer", ModalResultOk, TCopyOf<TListStadiAmplificatore>(*fewer), true},
        {"a gain above its window", ModalResultOk, TCopyOf<TListStadiAmplificatore>(*highGain), false},
        {"an output level below its window", ModalResultOk, TCopyOf<TListStadiAmplificatore>(*lowOutput),
         false},
        {"an attenuation below its window", ModalResultOk, TCopyOf<TListStadiAmplificatore>(*attenuation),
         false},
    };
    // The saved bytes stand for the whole device, so a change in any saved value is noticed, not
    // only one in the gain checked by name.
    const auto record = [](const TDispositivo& device) {
        TMemoryStream out;
        device.SaveToStream(out, false, false);
        return out.Bytes();
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TKitNetwork net;
        TAmplificatore amp;
        amp.Stages = ArticleStages();
        // 33 is neither the default of 40 nor the 25 or 41 of the answers, so a reset and a partly
        // taken answer would both show.
        amp.Stages->Item(0).GainSet = 33;
        const QByteArray before = record(amp);
        ui.UI.AnswerForm<TAmplifierParamsForm>(c.Result,
                                               [&c](TAmplifierParamsForm& f) { f.Stages = c.Stages; });
        if (c.Raises) {
            // Stages that do not fit the article raise an exception, while values outside their
            // windows only give false. In both cases the device must be left as it was.
            EXPECT_THROW(amp.EditParameters(&net.Sheet, true, false), EStreamError) << c.Name;
        } else {
            EXPECT_FALSE(amp.EditParameters(&net.Sheet, true, false)) << c.Name;
        }
        EXPECT_DOUBLE_EQ(amp.Stages->Item(0).GainSet, 33) << c.Name;
        EXPECT_EQ(record(amp), before) << c.Name;
        EXPECT_EQ(net.Sheet.FakeProject.ChangedCalls, 0) << c.Name;
    }
}

TEST(Amplificatore, SnapshotTable) {
    struct TCase {
        const char* Name;
        std::function<void(TListStadiAmplificatore&)> Article; // the receiving device's article
        // Whether the snapshot's working values are expected back; otherwise all stages take the
        // defaults of the receiving article.
        bool Kept;
    };
    const TCase cases[] = {
        {"unchanged article: every working value comes back", [](auto&) {}, true},
        {"renamed stages and new ratings still match",
         [](auto& l) {
             l.Item(0).StageName = QStringLiteral("X");
             l.Item(0).CsoRating = 99;
         },
         true},
        {"one stage's gain range changed: every stage to the defaults",
         [](auto& l) { l.Item(0).GainRange = 15; }, false},
        {"a stage more: defaults", [](auto& l) { l.Add(Stage(skOutput, 2200, 2300, QStringLiteral("X"))); },
         false},
    };
    const auto classes = {QStringLiteral("TAmplificatore"), QStringLiteral("TMultiswitch"),
                          QStringLiteral("TAmplificatoreLB")};
    for (const QString& className : classes) {
        for (const TCase& c : cases) {
            const std::string name = className.toStdString() + ": " + c.Name;
            std::unique_ptr<TDispositivoAmplificato> from;
            std::unique_ptr<TDispositivoAmplificato> to;
            for (auto* device : {&from, &to}) {
                if (className == QLatin1String("TMultiswitch"))
                    *device = std::make_unique<TMultiswitch>();
                else if (className == QLatin1String("TAmplificatoreLB"))
                    *device = std::make_unique<TAmplificatoreLB>();
                else
                    *device = std::make_unique<TAmplificatore>();
                (*device)->Stages = ArticleStages();
            }
            // Only the receiving device's article is altered; the snapshot comes from the
            // unaltered one.
            c.Article(*to->Stages);
            from->QuarterTurns = 2;
            TStadioAmplificatore& s0 = from->Stages->Item(0);
            s0.GainSet = 27;
            s0.TiltSet = 4;
            s0.TiltStep1In = true;
            from->Stages->Item(1).OutputSet = 104;
            from->Stages->Item(2).Attenuation1Set = 9;
            from->Stages->Item(2).Equalisation2Set = 2;
            // With -1 in place, both outcomes need SetParams to write: 27 from the snapshot or the
            // default of 40.
            to->Stages->Item(0).GainSet = -1; // neither the snapshot's nor a default
            std::unique_ptr<TParamDispositivo> snapshot = from->GetParams();
            ASSERT_NE(dynamic_cast<TParamStadi*>(snapshot.get()), nullptr) << name;
            EXPECT_EQ(snapshot->QuarterTurns, 2) << name;
            // Changed after the snapshot was taken. If the snapshot shared the device's stages,
            // the 27 expected below would come back as 0.
            from->Stages->Item(0).GainSet = 0; // the snapshot holds its own copy
            to->SetParams(*snapshot);
            const TListStadiAmplificatore& got = *to->Stages;
            // The orientation comes back in each case, whether or not the stages match.
            EXPECT_EQ(to->QuarterTurns, 2) << name;
            EXPECT_DOUBLE_EQ(got.Item(0).GainSet, c.Kept ? 27 : 40) << name;
            EXPECT_DOUBLE_EQ(got.Item(0).TiltSet, c.Kept ? 4 : 0) << name;
            EXPECT_EQ(got.Item(0).TiltStep1In, c.Kept) << name;
            EXPECT_DOUBLE_EQ(got.Item(1).OutputSet, c.Kept ? 104 : 110) << name;
            EXPECT_DOUBLE_EQ(got.Item(2).Attenuation1Set, c.Kept ? 9 : 0) << name;
            EXPECT_DOUBLE_EQ(got.Item(2).Equalisation2Set, c.Kept ? 2 : 0) << name;
        }
    }
    // Each class hands out its own snapshot class.
    EXPECT_NE(dynamic_cast<TParamAmplificatore*>(TAmplificatore().GetParams().get()), nullptr);
    EXPECT_NE(dynamic_cast<TParamMultiswitch*>(TMultiswitch().GetParams().get()), nullptr);
    EXPECT_NE(dynamic_cast<TParamAmplificatoreLB*>(TAmplificatoreLB().GetParams().get()), nullptr);
    EXPECT_TRUE(TAmplificatoreLB().HasParameters);
}

// ---------------------------------------------------------------------------------------------
// Records

namespace {

QByteArray DeviceRecord(const TDispositivo& device, bool withUIDs) {
    TMemoryStream out;
    device.SaveToStream(out, true, withUIDs);
    return out.Bytes();
}

// A device of the article's stages and ports, placed on the drawing.
template <class T>
T& PlaceArticle(TListDispositivi& devices, TFakeDrawing& drawing, const TListPC& ports,
                const TListStadiAmplificatore& stages, int32_t left = 200, int32_t top = 300) {
    // The stages and ports are cloned, so the article's own lists stay unchanged and can serve
    // both the saved device and the rebuilt one.
    auto& device = static_cast<T&>(devices.Add(std::make_unique<T>(&devices)));
    device.Code = QStringLiteral("AMP");
    device.LibraryId = QStringLiteral("{LIB}");
    device.Stages = stages.Clone();
    device.SetPoints(ports.Clone());
    PlaceDevice(drawing, device, left, top, 40, 40);
    return device;
}

} // namespace

template <class TDevice> class AmplificatoriRecord : public ::testing::Test {};
using TAllClasses = ::testing::Types<TAmplificatore, TMultiswitch, TAmplificatoreLB>;
// The record tests run for the LB amplifier too, whereas the earlier typed suite covers only the
// two classes that gather their inputs.
TYPED_TEST_SUITE(AmplificatoriRecord, TAllClasses);

TYPED_TEST(AmplificatoriRecord, RoundTripsByteForByte) {
    TListPuntatori registry;
    // The global registry pointer refers to a local object here, so it is cleared again at the end
    // of the test, before that object goes.
    ListaPuntatori = &registry;
    TListPC ports;
    ports.Add(std::make_unique<TPuntoContattoIngresso>());
    ports.Add(std::make_unique<TPuntoContattoUscitaAmpli>()).X = 40;
    const std::unique_ptr<TListStadiAmplificatore> article = ArticleStages();
    for (bool withUIDs : {false, true}) {
        TFakeSheet sheet;
        TListDispositivi devices;
        devices.Sheet = &sheet;
        TypeParam& device = PlaceArticle<TypeParam>(devices, sheet.FakeDrawing, ports, *article);
        // The device is turned and mirrored before saving, so the round trip also has to bring
        // back its orientation.
        device.Transform(stTurnLeft, true);
        device.Stages->Item(0).GainSet = 31.5;
        device.Stages->Item(0).TiltStep1In = true;
        device.Stages->Item(1).OutputSet = 101.25;
        device.Stages->Item(2).Equalisation2Set = 3;
        device.Points->Item(1).SetConnectorCode(QStringLiteral("F-CONN"));
        const QByteArray bytes = DeviceRecord(device, withUIDs);
        // The class's own part comes last in the record: a header with the class name, then the
        // stage list.
        TMemoryStream tail;
        StreamUtil::WriteHeader(tail, device.ClassName());
        device.Stages->SaveToStream(tail);
        EXPECT_TRUE(bytes.endsWith(tail.Bytes()));

        // The sheet's way back: the holder's parameters go to a device of the same article.
        TMemoryStream in(bytes);
        std::unique_ptr<TDispositivo> holder = TypeParam::LoadFromStream(in);
        // The reader has to stop exactly at the record's end, as the next device in a list follows
        // directly.
        EXPECT_EQ(in.Position(), bytes.size());
        ASSERT_EQ(holder->ClassName(), device.ClassName());
        TListDispositivi rebuiltList;
        rebuiltList.Sheet = &sheet;
        TypeParam& rebuilt =
            PlaceArticle<TypeParam>(rebuiltList, sheet.FakeDrawing, ports, *article, holder->X, holder->Y);
        std::unique_ptr<TParamDispositivo> snapshot = holder->GetParams();
        // The parameters go in before the orientation is applied, because the snapshot brings the
        // quarter turns that ApplyOrientation works from.
        rebuilt.SetParams(*snapshot);
        EXPECT_TRUE(rebuilt.ApplyLoadedConnectors());
        rebuilt.ApplyOrientation();
        // The number is copied from the holder separately, and the UIDs only when the record holds
        // them; the byte comparison needs both to agree.
        rebuilt.DeviceNumber = holder->DeviceNumber;
        if (withUIDs) rebuilt.RestoreUIDs(*holder);
        EXPECT_EQ(DeviceRecord(rebuilt, withUIDs), bytes) << (withUIDs ? "with UIDs" : "without UIDs");
        ExpectEveryTruncationFails(bytes, [](TStream& s) { TypeParam::LoadFromStream(s); });
        // The contact point figures of both devices are freed while the sheet and the device lists
        // still exist.
        rebuilt.SymbolFigure->FreeContactPointFigures();
        device.SymbolFigure->FreeContactPointFigures();
    }
    ListaPuntatori = nullptr;
}

TEST(Amplificatori, DeviceListAndDamagedRecords) {
    TListDispositivi list;
    auto& amp = static_cast<TAmplificatore&>(list.Add(std::make_unique<TAmplificatore>()));
    amp.Stages = ArticleStages();
    // A device of another kind between the amplifiers checks that each record ends where the next
    // one starts.
    list.Add(std::make_unique<TDerivatore>());
    auto& ms = static_cast<TMultiswitch&>(list.Add(std::make_unique<TMultiswitch>()));
    ms.Stages->Add(Stage(skInterstage, 950, 2150, QStringLiteral("")));
    list.Add(std::make_unique<TAmplificatoreLB>());
    TMemoryStream out;
    list.SaveToStream(out, true, false);
    const QByteArray bytes = out.Bytes();
    TMemoryStream in(bytes);
    std::unique_ptr<TListDispositivi> copy = TListDispositivi::LoadFromStream(in);
    ASSERT_EQ(copy->Count(), 4);
    EXPECT_EQ(copy->Item(0).ClassName(), QStringLiteral("TAmplificatore"));
    EXPECT_EQ(copy->Item(2).ClassName(), QStringLiteral("TMultiswitch"));
    EXPECT_EQ(copy->Item(3).ClassName(), QStringLiteral("TAmplificatoreLB"));
    EXPECT_EQ(static_cast<TAmplificatore&>(copy->Item(0)).Stages->Count(), 3);
    EXPECT_EQ(static_cast<TMultiswitch&>(copy->Item(2)).Stages->Item(0).StageName, QStringLiteral("Stage1"))
        << "an unnamed stage is named on reading";
    ExpectEveryTruncationFails(bytes, [](TStream& s) { TListDispositivi::LoadFromStream(s); });

    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    const QByteArray one = DeviceRecord(amp, false);
    const TCase cases[] = {
        {"a stage list of another class",
         QByteArray(one).replace("TListStadiAmplificatore", "TListStadiAmplificatorX")},
        {"a stage of another class", QByteArray(one).replace("TStadioAmplificatore", "TStadioAmplificatorX")},
        {"another device class", QByteArray(one).replace("TAmplificatore", "TAmplificatorX")},
    };
    for (const TCase& c : cases) {
        TMemoryStream damaged(c.Bytes);
        EXPECT_THROW(TAmplificatore::LoadFromStream(damaged), EStreamError) << c.Name;
    }
    // This record is undamaged, but of another class: each class's reader accepts only its own.
    TMemoryStream asLB(one);
    EXPECT_THROW(TAmplificatoreLB::LoadFromStream(asLB), EStreamError);
}

// ---------------------------------------------------------------------------------------------
// Inside a whole calculation

TEST(Amplificatori, CNNeverImprovesThroughTheStages) {
    // Source -> splitter; one branch: amplifier -> multiswitch -> tap; the other: LB
    // amplifier (its UHF input) -> tap. Every channel of the source has C/N 50.
    TUIScope ui;
    TKitNetwork net;
    TKitSource& source = net.AddSource({{100, 70}, {474, 75}, {610, 72}, {1550, 80}});
    TPartitore& splitter = net.AddSplitter(2, 4);
    net.Join(source.Points->Item(0), splitter.Points->Item(0), 20, 10);

    auto amp = std::make_unique<TAmplificatore>(&net.Devices);
    auto& ampIn = AddPort<TPuntoContattoIngresso>(*amp);
    auto& ampOut = AddPort<TPuntoContattoUscitaAmpli>(*amp, 1);
    amp->Stages->Add(Flat30(47, 862, QStringLiteral("TERR")));
    auto agc = Stage(skOutput, 950, 2150, QStringLiteral("SAT"));
    // The AGC window runs from 90 - 30 = 60 to 90 dBuV, and the satellite channel, 80 at the
    // source, has to be inside it after the splitter and cables. The stage then puts it out at 100
    // whatever level came in.
    agc->Gain = 30;
    agc->MaxInput = 90;
    agc->OutputSet = 100;
    amp->Stages->Add(std::move(agc));
    net.Add(std::move(amp), QStringLiteral("AMP"));

    auto ms = std::make_unique<TMultiswitch>(&net.Devices);
    auto& msIn = AddPort<TPuntoContattoIngresso>(*ms);
    auto& msOut = AddPort<TPuntoContattoUscitaAmpli>(*ms, 2);
    auto inter = Flat30(47, 2150, QStringLiteral("ALL"));
    // The multiswitch uses these two gains, 15 dB together, and ignores the GainSet of 30 that
    // Flat30 left in the stage.
    inter->Gain = 10;
    inter->Gain2 = 5;
    inter->Attenuation1Set = 4;
    inter->Equalisation1Set = 3;
    ms->Stages->Add(std::move(inter));
    net.Add(std::move(ms), QStringLiteral("MS"));

    auto lb = std::make_unique<TAmplificatoreLB>(&net.Devices);
    auto& lbIn = AddPort<TPuntoContattoIngresso>(*lb);
    // The LB's only stage is named UHF, so its input must carry that name or the calculation
    // fails.
    lbIn.InputText = QStringLiteral("UHF");
    auto& lbOut = AddPort<TPuntoContattoUscitaAmpli>(*lb, 1);
    auto uhf = Flat30(470, 862, QStringLiteral("UHF"));
    uhf->TiltSet = 6;
    lb->Stages->Add(std::move(uhf));
    net.Add(std::move(lb), QStringLiteral("LB"));

    net.Join(splitter.Points->Item(1), ampIn, 30, 20);
    net.Join(ampOut, msIn, 10, 20);
    net.Join(splitter.Points->Item(2), lbIn, 30, 20);
    for (TPuntoContatto* out : {static_cast<TPuntoContatto*>(&msOut), static_cast<TPuntoContatto*>(&lbOut)}) {
        TDerivatore& tap = net.AddTap(1, 12);
        net.Join(*out, tap.Points->Item(0), 5, 20);
        net.Join(tap.Points->Item(1), net.AddTerminator().Points->Item(0), 1, 20);
    }

    TCalcoloDistribuzione driver(net.Project);
    ASSERT_TRUE(driver.Calculate()) << Lines(ui.Messages());
    EXPECT_TRUE(ui.Messages().isEmpty()) << Lines(ui.Messages());
    const TListCanaliTV& atSource = *source.Points->Item(0).Channels;
    int amplified = 0;
    for (const auto& device : net.Devices)
        for (const auto& port : *device->Points) {
            if (!port->Calculated) continue;
            for (const auto& c : *port->Channels) {
                // Inactive channels are skipped, as they pass through without being amplified.
                if (!c.Active) continue;
                const TCanaleTV* origin = Find(atSource, c.CalcFrequency());
                ASSERT_NE(origin, nullptr);
                EXPECT_LE(c.CN, origin->CN) << device->ClassName().toStdString() << " " << c.CalcFrequency();
                EXPECT_NEAR(c.Noise, c.Level - c.CN, 1e-9)
                    << device->ClassName().toStdString() << " " << c.CalcFrequency();
                // Counting the channels above their source level shows that the loop really met
                // amplified ones; without it the C/N checks could pass on attenuated channels
                // alone.
                if (c.Level > origin->Level) ++amplified;
            }
        }
    EXPECT_GT(amplified, 0);
    // The satellite channel left the AGC stage at 100 dBuV; 1 dB of output path and 2 dB of
    // cable; the multiswitch's gains 10 + 5 less its first attenuator, 4 dB with an equaliser
    // of 3 dB sloped over 47-2150 MHz (4 + 3 x (2150 - 1550) / 2103 at 1550 MHz); 2 dB of path.
    const TCanaleTV& sat = *Find(*msOut.Channels, 1550);
    // The attenuator takes 4 + 3 x 600 / 2103 = 4.856 dB, so the level is 100 - 1 - 2 + 15 - 4.856
    // - 2 = 105.144 dBuV.
    EXPECT_NEAR(sat.Level, 100 - 1 - 2 + 15 - (4 + 3.0 * (2150 - 1550) / (2150 - 47)) - 2, 1e-9);
    EXPECT_DOUBLE_EQ(sat.CN, 50);

    // Calculating again, in the channel objects of the first results, gives the same lists.
    const auto records = [&net] {
        TMemoryStream out;
        for (const auto& device : net.Devices)
            for (const auto& port : *device->Points)
                port->Channels->SaveToStream(out);
        return out.Bytes();
    };
    const QByteArray first = records();
    // The second run writes into lists that already hold results. Gains or intermodulation added
    // on top of the old values would change the bytes.
    ASSERT_TRUE(driver.Calculate()) << Lines(ui.Messages());
    EXPECT_EQ(records(), first);
}
