// Optical transmitters, receivers and splitters: what each puts on its outputs, the receiver's
// noise and intermodulation, both directions of the splitter, the connection checks, the
// parameters, snapshots and records, and a whole optical stretch inside a calculation.

#include "NetworkKit.h"
#include "Ottici.h"
#include "RecordBytes.h"

#include "Localizzazione.h"
#include "OndaError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Name the benches register under the code OPT, so a message that names the device's article can
// be compared with the text Msg builds from it.
const QString Article = QStringLiteral("OPT-1");

// Builds the expected wording from the program's own message table and puts the article into its
// placeholder. The tests therefore compare by message number, and rewording a message does not
// break them.
QString Msg(int n) {
    return FillPlaceholders(MessageText(n), {{QStringLiteral("<ARTICOLO>"), Article}});
}

// Joins a message list into one string, so a mismatch prints the texts themselves. An empty list
// gives an empty string, which is why the tests can use std::string() for "no messages".
std::string Lines(const QStringList& texts) {
    return texts.join(QLatin1Char('\n')).toStdString();
}

// A channel 8 MHz wide around its calculation frequency, with C/N = level - noise.
struct TChannel {
    double Frequency;
    double Level;
    double Noise;
    // Rows may leave this out; a switched off channel has to say false as its fourth value.
    bool Active = true;
};

// Builds a channel whose three figures agree from the start: level 70 and noise 20 give C/N 50.
// The calculation frequency is also the vision carrier and sits in the middle, with edges at 4 MHz
// on either side. From 950 MHz upwards the channel is made as QPSK, below that as PAL.
std::unique_ptr<TCanaleTV> MakeChannel(const TChannel& spec) {
    auto c = std::make_unique<TCanaleTV>();
    const double f = spec.Frequency;
    c->SetName(QStringLiteral("F%1").arg(f));
    c->SetLowerEdge(f - 4);
    c->SetUpperEdge(f + 4);
    c->SetVisionCarrier(f);
    c->SetCalcFrequency(f);
    c->Level = spec.Level;
    c->Noise = spec.Noise;
    c->CN = spec.Level - spec.Noise;
    c->Active = spec.Active;
    c->SetModulationType(f >= 950 ? TCanaleTV::ModQPSK : TCanaleTV::ModPAL);
    return c;
}

// The device owns the new port and the caller gets a plain reference. That reference stays good
// when the unique_ptr holding the device is moved on, because the device itself does not change
// its place. The cast is exact, since the port was created as a T in the same expression.
template <class T> T& AddPort(TDispositivo& device, double low = 40, double high = 3000) {
    auto& port = static_cast<T&>(device.Points->Add(std::make_unique<T>()));
    port.Bands->Add(low, high);
    return port;
}

// A path port with a flat loss over 40-3000 MHz.
template <class T>
T& AddPathPort(TDispositivo& device, TPuntoContatto* partner, double loss, double low = 40,
               double high = 3000) {
    // Goes through AddPort, so the port's bands follow low and high while the loss table below
    // runs from 40 to 3000 whatever the bands are.
    T& port = AddPort<T>(device, low, high);
    // May be null: the fixtures use that for an output that names no input to take its signal
    // from.
    port.Partner = partner;
    // The same loss at both ends keeps the expected figures independent of the channel's
    // frequency, so a 2 dB path is 2 dB at 175.25 as well as at 1550 MHz.
    port.PathTable->Add(40, loss);
    port.PathTable->Add(3000, loss);
    return port;
}

// The channels as the walk leaves them at a computed input.
void Fill(TPuntoContatto& port, const std::vector<TChannel>& channels) {
    port.Channels = std::make_unique<TListCanaliTV>();
    for (const TChannel& c : channels)
        port.Channels.Write().Add(MakeChannel(c));
    // Has to follow the last Add, because HasTV and HasSat are derived from the channels in the
    // list.
    port.Channels.Write().UpdatePresence();
    port.Calculated = true;
}

// A device on a kit sheet. Feed joins an input to a holder's source output and leaves it as
// the cable's check does (connected); Load joins an output to a terminator.
template <class T> struct TBench {
    // Owns the device once it has been added; Device below is a plain pointer into it and lives as
    // long as the bench.
    TKitNetwork Net;
    T* Device = nullptr;

    // The article is entered in the project under the same code the device is added with, which is
    // what ties the device to the name in its messages. The device moves into the network here, so
    // tests take their port references from the fixture first.
    explicit TBench(std::unique_ptr<T> device) {
        Net.Sheet.FakeProject.Articles.insert(QStringLiteral("OPT"), Article);
        Device = &Net.Add(std::move(device), QStringLiteral("OPT"));
    }
    // Every call adds a new holder with one source output. The flag is set by hand because no
    // cable is calculated in these tests; outputs joined with Load are left for CheckConnections
    // to mark.
    void Feed(TPuntoContatto& input) {
        Net.Join(Net.AddHolder({cpUscitaSorgente}).Points->Item(0), input);
        input.Connected = true;
    }
    void Load(TPuntoContatto& output) { Net.Join(output, Net.AddTerminator().Points->Item(0)); }
};

// Checks the rule that noise is level minus C/N, for instance 73 - 50 = 23. A device that changes
// one of the three figures and forgets another breaks it. Switched off channels are passed over.
void ExpectNoiseFollowsCN(const TListCanaliTV& list, const std::string& where) {
    for (const auto& c : list)
        if (c.Active) {
            EXPECT_NEAR(c.Noise, c.Level - c.CN, 1e-9) << where << " at " << c.CalcFrequency();
        }
}

// What a channel should look like at an output.
struct TExpected {
    double Frequency;
    bool Active;
    double Level;
    double Noise;
    double CN;
};

// Compares row by row, so the order of the channels is part of the expectation. Frequencies have
// to be equal, while level, noise and C/N come out of logarithms and sums and get a tolerance of
// 1e-9.
void ExpectChannels(const TListCanaliTV& list, const std::vector<TExpected>& expected,
                    const std::string& where) {
    // Stops before the loop when the counts differ, so Item is not asked for a row beyond the
    // list. It leaves this helper only; the calling test goes on.
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size())) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        const TCanaleTV& c = list.Item(static_cast<int>(i));
        const TExpected& e = expected[i];
        const std::string row = where + ", row " + std::to_string(i);
        EXPECT_DOUBLE_EQ(c.CalcFrequency(), e.Frequency) << row;
        EXPECT_EQ(c.Active, e.Active) << row;
        EXPECT_NEAR(c.Level, e.Level, 1e-9) << row;
        EXPECT_NEAR(c.Noise, e.Noise, 1e-9) << row;
        EXPECT_NEAR(c.CN, e.CN, 1e-9) << row;
    }
}

// ---- the transmitter: RF input I, optical output O (40-862 MHz), RF output R (2 dB path)
struct TTx {
    // Must stay the first member: the port pointers below are initialised from it in order of
    // declaration. After Device has been moved out they still point to the ports, but Device
    // itself is null.
    std::unique_ptr<TTxOttico> Device = std::make_unique<TTxOttico>();
    TPuntoContatto* I = &AddPort<TPuntoContattoIngresso>(*Device);
    TPuntoContatto* O = &AddPort<TPuntoContattoUscitaSorgente>(*Device, 40, 862);
    // The third port, index 2. It is given no partner on purpose, to show that the transmitter
    // feeds it from the input all the same.
    TPuntoContatto* R = &AddPathPort<TPuntoContattoUscita>(*Device, nullptr, 2);
};

// ---- the receiver: optical input I, RF output O (40-862 MHz), mixer input M (2 dB path)
struct TRx {
    std::unique_ptr<TRxOttico> Device = std::make_unique<TRxOttico>();
    TPuntoContatto* I = &AddPort<TPuntoContattoIngresso>(*Device);
    TPuntoContatto* O = &AddPort<TPuntoContattoUscitaSorgente>(*Device, 40, 862);
    // Stays null unless the mixer is asked for. It is made in the constructor body because its
    // path needs O as partner, so O has to exist first.
    TPuntoContatto* M = nullptr;
    explicit TRx(bool mixer = false) {
        if (mixer) M = &AddPathPort<TPuntoContattoIngressoMiscelatore>(*Device, O, 2);
    }
};

// ---- the splitter: input I, outputs A (3.5 dB), B (user outlet, 7 dB, 40-862 MHz) and C
// (no partner)
struct TSplitter {
    // Port order is I, A, B, C, that is index 0 to 3. The whole stretch at the end of the tests
    // removes B by its index, so a port added in between would shift it.
    std::unique_ptr<TSplitterOttico> Device = std::make_unique<TSplitterOttico>();
    TPuntoContatto* I = &AddPort<TPuntoContattoIngresso>(*Device);
    TPuntoContatto* A = &AddPathPort<TPuntoContattoUscita>(*Device, I, 3.5);
    // The narrower bands make this the port where a satellite channel goes off, while A with the
    // same input keeps it on.
    TPuntoContatto* B = &AddPathPort<TPuntoContattoUscitaUtente>(*Device, I, 7, 40, 862);
    TPuntoContatto* C = &AddPathPort<TPuntoContattoUscita>(*Device, nullptr, 1);
};

// A splitter that may be reversed: input (40-862 MHz), outputs of 3.5 and 7 dB. Reversed, the
// input becomes the common output and the outputs its mixer inputs.
std::unique_ptr<TSplitterOttico> MakeCombiner() {
    auto device = std::make_unique<TSplitterOttico>();
    // Needed before any reversal: without it SetParams leaves the direction as it is.
    device->DualUse = true;
    TPuntoContatto& in = AddPort<TPuntoContattoIngresso>(*device, 40, 862);
    AddPathPort<TPuntoContattoUscita>(*device, &in, 3.5);
    AddPathPort<TPuntoContattoUscita>(*device, &in, 7);
    return device;
}

// Reverses a splitter the way an insertion does: through a snapshot.
void Reverse(TSplitterOttico& splitter) {
    auto snapshot = splitter.GetParams();
    static_cast<TParamSplitterOttico&>(*snapshot).NormalDirection = false;
    splitter.SetParams(*snapshot);
}

// The power sum of the carried noise and of noise lying cn below the level, in dBuV.
double WithOwnNoise(double level, double noise, double cn) {
    return 10 * std::log10(std::pow(10, (level - cn) / 10) + std::pow(10, noise / 10));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Transmitter

TEST(TxOttico, OpticalOutputRaisesLevelAndNoise) {
    // Gathers the messages shown while it lives, so it is made before the device does any work.
    TUIScope ui;
    TTx tx;
    // The values of 99 would throw every level far off if the wrong entry were read as the gain.
    tx.Device->TxValues = {99, 10, 99, 99}; // only the second value is a gain
    TPuntoContatto& i = *tx.I;
    TPuntoContatto& o = *tx.O;
    TPuntoContatto& r = *tx.R;
    TBench<TTxOttico> b(std::move(tx.Device));
    b.Feed(i);
    b.Load(o);
    b.Load(r);
    // One row for each case: inside the bands, above them, switched off on arrival, and exactly at
    // the upper limit of 862. They are deliberately not in order of frequency, since the outputs
    // are expected to keep the input's order.
    Fill(i, {{471.25, 70, 20}, {1550, 70, 20}, {623.25, 65, 10, false}, {862, 60, 15}});
    // Set away from the fresh list's state, so finding 58 and a false flag at the output proves
    // they were copied.
    i.Channels.Write().CsoTV = 58;
    i.Channels.Write().CtbKnown = false;
    ASSERT_EQ(b.Device->CheckConnections(true), crDone);
    EXPECT_TRUE(r.Connected);
    ASSERT_EQ(b.Device->Calculate(true), crDone);
    EXPECT_TRUE(ui.Messages().isEmpty()) << Lines(ui.Messages());

    // Active channels inside the bands gain 10 dB in level and noise alike, so 70/20 becomes 80/30
    // and C/N stays 50. A channel that is off, or goes off here, keeps the input's figures without
    // the gain.
    ExpectChannels(*o.Channels,
                   {
                       {471.25, true, 80, 30, 50},
                       {1550, false, 70, 20, 50}, // outside the optical output's bands, in its place
                       {623.25, false, 65, 10, 55},
                       {862, true, 70, 25, 45}, // at the band's upper edge
                   },
                   "optical output");
    // Power 0 is the starting point of the optical path; the fibres then subtract their loss from
    // it.
    EXPECT_TRUE(o.Optical->IsOptical);
    EXPECT_DOUBLE_EQ(o.Optical->OpticalPower, 0);
    EXPECT_TRUE(o.Calculated);
    EXPECT_DOUBLE_EQ(o.Channels->CsoTV, 58) << "intermodulation copied";
    EXPECT_FALSE(o.Channels->CtbKnown);
    EXPECT_TRUE(o.Channels->HasTV);
    EXPECT_FALSE(o.Channels->HasSat) << "the satellite channel arrived switched off";

    // The RF output takes the input through its own path although it names no partner.
    ExpectChannels(*r.Channels,
                   {
                       {471.25, true, 68, 18, 50},
                       {1550, true, 68, 18, 50},
                       {623.25, false, 65, 10, 55},
                       {862, true, 58, 13, 45},
                   },
                   "RF output");
    EXPECT_TRUE(r.Calculated);
    // The optical record belongs to the optical output alone; neither the RF output nor the input
    // may be marked by the calculation.
    EXPECT_FALSE(r.Optical->IsOptical);
    EXPECT_FALSE(i.Optical->IsOptical);
}

TEST(Ottici, MissingInputOrOutputGivesErrorWithoutMessage) {
    struct TCase {
        const char* Name;
        bool Receiver;
        // Kind of the single port the device gets, so the other one it needs is absent.
        uint8_t OnlyPort;
    };
    const TCase cases[] = {
        {"transmitter without input", false, cpUscitaSorgente},
        {"transmitter without optical output", false, cpIngresso},
        {"receiver without input", true, cpUscitaSorgente},
        {"receiver without output", true, cpIngresso},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        std::unique_ptr<TDispositivo> device;
        if (c.Receiver)
            device = std::make_unique<TRxOttico>();
        else
            device = std::make_unique<TTxOttico>();
        device->Points->Add(NewPortOfKind(c.OnlyPort)).Bands->Add(40, 3000);
        TBench<TDispositivo> b(std::move(device));
        // Joins whatever port there is, so the connection check passes and the error can come from
        // Calculate alone.
        for (const auto& port : *b.Device->Points) {
            if (port->IsInputRole()) {
                b.Feed(*port);
                Fill(*port, {{471.25, 70, 20}});
            } else {
                b.Load(*port);
            }
        }
        EXPECT_EQ(b.Device->CheckConnections(true), crDone) << c.Name;
        EXPECT_EQ(b.Device->Calculate(true), crError) << c.Name;
        EXPECT_TRUE(ui.Messages().isEmpty()) << c.Name;
        // The failed calculation must leave no channels behind on an output. In the cases that
        // have just an input there is nothing to look at here.
        for (const auto& port : *b.Device->Points)
            if (!port->IsInputRole()) {
                EXPECT_EQ(port->Channels->Count(), 0) << c.Name;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Receiver

TEST(RxOttico, OwnNoiseIsAPowerSum) {
    const double inf = TCanaleTV::Infinite;
    struct TCase {
        const char* Name;
        // In each row the gain is applied to level and noise first, and the receiver's own noise
        // is then placed RxCN below the raised level.
        double Gain;
        double RxCN;
        double Frequency;
        double Level;
        double Noise;
        bool Active;
        TExpected Out;
    };
    // With equal powers the sum rises by 10 log 2, about 3.01 dB: level 80 and own C/N 50 put the
    // own noise at 30, next to 30 carried, so the noise becomes 33.01 and C/N 46.99. The last two
    // rows expect the input's figures untouched, without gain or own noise, because the channel is
    // off at the output.
    const TCase cases[] = {
        {"own noise 45 dB below the level",
         5,
         45,
         471.25,
         75,
         25,
         true,
         {471.25, true, 80, WithOwnNoise(80, 30, 45), 80 - WithOwnNoise(80, 30, 45)}},
        {"infinite own C/N adds nothing", 5, inf, 471.25, 75, 25, true, {471.25, true, 80, 30, 50}},
        {"equal noise powers",
         0,
         50,
         471.25,
         80,
         30,
         true,
         {471.25, true, 80, 30 + 10 * std::log10(2.0), 50 - 10 * std::log10(2.0)}},
        {"own noise far below",
         10,
         80,
         623.25,
         60,
         0,
         true,
         {623.25, true, 70, WithOwnNoise(70, 10, 80), 70 - WithOwnNoise(70, 10, 80)}},
        {"own noise far above",
         0,
         20,
         623.25,
         80,
         10,
         true,
         {623.25, true, 80, WithOwnNoise(80, 10, 20), 80 - WithOwnNoise(80, 10, 20)}},
        {"outside the output's bands", 5, 45, 1550, 75, 25, true, {1550, false, 75, 25, 50}},
        {"switched off at the input", 5, 45, 471.25, 75, 25, false, {471.25, false, 75, 25, 50}},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TRx rx;
        // Just the first value is the gain; the 99s would show up in the level if another entry
        // were used.
        rx.Device->RxValues = {c.Gain, 99, 99, 99, 99, 99};
        rx.Device->RxCN = c.RxCN;
        TPuntoContatto& i = *rx.I;
        TPuntoContatto& o = *rx.O;
        TBench<TRxOttico> b(std::move(rx.Device));
        b.Feed(i);
        b.Load(o);
        Fill(i, {{c.Frequency, c.Level, c.Noise, c.Active}});
        ASSERT_EQ(b.Device->CheckConnections(true), crDone) << c.Name;
        ASSERT_EQ(b.Device->Calculate(true), crDone) << c.Name;
        ExpectChannels(*o.Channels, {c.Out}, c.Name);
        // The small allowance covers rounding in the row with infinite own C/N, where both sides
        // are 50.
        EXPECT_LE(o.Channels->Item(0).CN, c.Level - c.Noise + 1e-12)
            << c.Name << ": never better than at the input";
        EXPECT_TRUE(o.Calculated);
        EXPECT_FALSE(o.Optical->IsOptical) << "the RF output";
        EXPECT_TRUE(ui.Messages().isEmpty()) << c.Name;
    }
    // The figures of the description: 75 dBuV with 25 dBuV of noise, gain 5, own C/N 45.
    EXPECT_NEAR(WithOwnNoise(80, 30, 45), 36.19, 0.005);
}

TEST(RxOttico, OwnIntermodulation) {
    const double inf = TCanaleTV::Infinite;
    struct TCase {
        const char* Name;
        double RxCso;
        double RxCtb;
        // One value serves CSO and CTB, for TV and satellite, so each figure at the output can be
        // checked against one expected number per kind.
        double In; // the input's four figures
        double Cso;
        double Ctb;
    };
    // An infinite figure means no contribution, so the other one passes unchanged. Two figures of
    // 60 give 60 - 3.01 = 56.99 when powers add and 60 - 6.02 = 53.98 when voltages add.
    const TCase cases[] = {
        {"nothing of its own", inf, inf, 60, 60, 60},
        {"nothing at the input", 60, 62, inf, 60, 62},
        {"both: CSO by power, CTB by voltage", 60, 60, 60, 60 - 10 * std::log10(2.0),
         60 - 20 * std::log10(2.0)},
    };
    for (const TCase& c : cases) {
        TRx rx;
        rx.Device->RxCso = c.RxCso;
        rx.Device->RxCtb = c.RxCtb;
        TPuntoContatto& i = *rx.I;
        TPuntoContatto& o = *rx.O;
        TBench<TRxOttico> b(std::move(rx.Device));
        b.Feed(i);
        b.Load(o);
        // The satellite channel is there so that the input has satellite presence, which the
        // output must lose although the satellite figures are still worked out and checked.
        Fill(i, {{471.25, 75, 25}, {1550, 70, 55}});
        TListCanaliTV& in = i.Channels.Write();
        in.CsoTV = in.CtbTV = in.CsoSat = in.CtbSat = c.In;
        // Cleared to see where the flag at the output comes from: the receiver's own figures must
        // not turn it back on.
        in.CsoKnown = false;
        ASSERT_EQ(b.Device->Calculate(false), crDone) << c.Name;
        const TListCanaliTV& out = *o.Channels;
        EXPECT_NEAR(out.CsoTV, c.Cso, 1e-9) << c.Name;
        EXPECT_NEAR(out.CsoSat, c.Cso, 1e-9) << c.Name;
        EXPECT_NEAR(out.CtbTV, c.Ctb, 1e-9) << c.Name;
        EXPECT_NEAR(out.CtbSat, c.Ctb, 1e-9) << c.Name;
        EXPECT_FALSE(out.CsoKnown) << c.Name << ": the flags come from the input";
        EXPECT_TRUE(out.HasTV) << c.Name;
        EXPECT_FALSE(out.HasSat) << c.Name << ": the satellite channel is outside the output's bands";
    }
}

TEST(RxOttico, MixerInputMergesThroughItsPath) {
    // Both modes have to give the same channels; the difference is whether message 17 is shown.
    for (bool interactive : {true, false}) {
        TUIScope ui;
        TRx rx(true);
        // The receiver's own ratios keep their initial values here, and the C/N of 50 at the
        // output shows that those add nothing.
        rx.Device->RxValues[0] = 5;
        TPuntoContatto& i = *rx.I;
        TPuntoContatto& o = *rx.O;
        TPuntoContatto& m = *rx.M;
        TBench<TRxOttico> b(std::move(rx.Device));
        b.Feed(i);
        b.Feed(m);
        b.Load(o);
        // 623.25 arrives on both inputs. The optical path gives 70 + 5 = 75 and the mixer path 68
        // - 2 = 66, so the merged list holds the lower one, 66 with noise 16. The merged list is
        // in order of frequency, unlike the lists given here.
        Fill(i, {{471.25, 75, 25}, {623.25, 70, 20}});
        i.Channels.Write().CsoTV = 65;
        Fill(m, {{623.25, 68, 18}, {175.25, 80, 30}, {1550, 70, 50}});
        m.Channels.Write().CsoTV = 55;
        ASSERT_EQ(b.Device->CheckConnections(interactive), crDone);
        ASSERT_EQ(b.Device->Calculate(interactive), crDone);
        ExpectChannels(*o.Channels,
                       {
                           {175.25, true, 78, 28, 50},
                           {471.25, true, 80, 30, 50},
                           {623.25, true, 66, 16, 50}, // the mixer input's is lower than 75: it stays
                           {1550, false, 70, 50, 20},  // outside the output's bands
                       },
                       interactive ? "interactive" : "silent");
        // The two figures, 65 and 55, are not added up: the result is exactly the lower of them.
        EXPECT_DOUBLE_EQ(o.Channels->CsoTV, 55) << "the worse of the two paths";
        EXPECT_EQ(Lines(ui.Messages()), interactive ? Lines({Msg(17)}) : std::string());
        EXPECT_TRUE(o.Calculated);
    }
}

// ---------------------------------------------------------------------------------------------
// Connection checks

TEST(Ottici, EveryInputMustBeConnected) {
    struct TCase {
        const char* Name;
        bool Receiver;
        bool JoinInput;
        bool JoinMixer;
        int Expected;
    };
    // A free optical input and a free mixer input are each tried with the other one joined, so
    // neither can stand in for the other.
    const TCase cases[] = {
        {"transmitter", false, true, false, crDone},
        {"transmitter with its input free", false, false, false, crError},
        {"receiver with its mixer input", true, true, true, crDone},
        {"receiver with its mixer input free", true, true, false, crError},
        {"receiver with its optical input free", true, false, true, crError},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        std::unique_ptr<TDispositivo> device;
        TPuntoContatto* input = nullptr;
        TPuntoContatto* output = nullptr;
        TPuntoContatto* mixer = nullptr;
        if (c.Receiver) {
            // The fixture is gone at the end of this block. The pointers kept outside remain valid
            // because the device they point into has been moved to the outer unique_ptr.
            TRx rx(true);
            input = rx.I;
            output = rx.O;
            mixer = rx.M;
            device = std::move(rx.Device);
        } else {
            TTx tx;
            input = tx.I;
            output = tx.O;
            // The bench loads one output, the optical one. Taking the RF output away leaves the
            // input's connection as the one thing that differs between the two transmitter rows.
            tx.Device->Points->Extract(2); // no RF output
            device = std::move(tx.Device);
        }
        TBench<TDispositivo> b(std::move(device));
        if (c.JoinInput) b.Feed(*input);
        if (mixer && c.JoinMixer) b.Feed(*mixer);
        b.Load(*output);
        EXPECT_EQ(b.Device->CheckConnections(true), c.Expected) << c.Name;
        EXPECT_EQ(Lines(ui.Messages()), c.Expected == crDone ? std::string() : Lines({Msg(11)})) << c.Name;
        // The output is always joined, so a false flag here comes from the failed input check and
        // not from a missing cable.
        EXPECT_EQ(output->Connected, c.Expected == crDone) << c.Name << ": every port marked only on success";
    }
}

// ---------------------------------------------------------------------------------------------
// Splitter

TEST(SplitterOttico, SplittingLowersLevelAndNoiseAlike) {
    TUIScope ui;
    TSplitter s;
    TPuntoContatto& i = *s.I;
    TPuntoContatto& a = *s.A;
    TPuntoContatto& outlet = *s.B;
    TPuntoContatto& c = *s.C;
    TBench<TSplitterOttico> b(std::move(s.Device));
    b.Feed(i);
    // A and C get a terminator but the user outlet does not, and the check below still passes.
    b.Load(a);
    b.Load(c);
    Fill(i, {{471.25, 80, 30}, {1550, 75, 55}, {623.25, 70, 20, false}});
    i.Channels.Write().CsoTV = 61;
    // Filled in at the input to show that it stays there: the outputs must still have an empty
    // optical record afterwards.
    i.Optical.Write().IsOptical = true; // as a fibre leaves it
    i.Optical.Write().OpticalPower = -2;
    ASSERT_EQ(b.Device->CheckConnections(true), crDone);
    ASSERT_EQ(b.Device->Calculate(true), crDone);
    // The path's loss is taken from level and noise together: 80 - 3.5 = 76.5 and 30 - 3.5 = 26.5,
    // so C/N stays 50. The outlet loses 7 dB in the same way, and its switched off rows keep 75/55
    // and 70/20 as they arrived.
    ExpectChannels(*a.Channels,
                   {
                       {471.25, true, 76.5, 26.5, 50},
                       {1550, true, 71.5, 51.5, 20},
                       {623.25, false, 70, 20, 50},
                   },
                   "output");
    ExpectChannels(*outlet.Channels,
                   {
                       {471.25, true, 73, 23, 50},
                       {1550, false, 75, 55, 20},
                       {623.25, false, 70, 20, 50},
                   },
                   "user outlet");
    // Such an output still counts as calculated, as the loop below checks; it just carries no
    // channels. This differs from the transmitter, whose RF output needs no partner.
    EXPECT_EQ(c.Channels->Count(), 0) << "no partner, no source";
    for (TPuntoContatto* port : {&a, &outlet, &c}) {
        EXPECT_TRUE(port->Calculated);
        EXPECT_FALSE(port->Optical->IsOptical) << "the splitter writes no optical record";
        EXPECT_DOUBLE_EQ(port->Optical->OpticalPower, 0);
    }
    EXPECT_DOUBLE_EQ(a.Channels->CsoTV, 61);
    EXPECT_TRUE(a.Channels->HasSat);
    EXPECT_FALSE(outlet.Channels->HasSat);
    EXPECT_TRUE(ui.Messages().isEmpty()) << Lines(ui.Messages());
}

TEST(SplitterOttico, CombiningMergesThroughEachPath) {
    for (bool interactive : {true, false}) {
        TUIScope ui;
        TBench<TSplitterOttico> b(MakeCombiner());
        TSplitterOttico& splitter = *b.Device;
        Reverse(splitter);
        ASSERT_TRUE(splitter.Combines());
        // The ports are looked up after the reversal, by index. The order is kept: the former
        // input is still at 0, now as the common output, followed by the two former outputs.
        const TListPC& ports = *splitter.Points;
        ASSERT_EQ(ports.Count(), 3);
        TPuntoContatto& out = ports.Item(0);
        TPuntoContatto& m1 = ports.Item(1);
        TPuntoContatto& m2 = ports.Item(2);
        ASSERT_EQ(out.Kind, cpUscitaSorgente);
        ASSERT_EQ(m1.Kind, cpIngressoMiscelatore);
        // The mixer inputs need the common output as partner, since their path loss leads to it.
        ASSERT_EQ(m2.GetPartner(), &out);
        b.Feed(m1);
        b.Feed(m2);
        b.Load(out);
        // The same 623.25 at 80 dBuV enters both ports. The paths of 3.5 and 7 dB bring it to 76.5
        // and 73, and the lower one is kept, with its noise of 23. The switched off 950 channel
        // passes with its figures unchanged.
        Fill(m1, {{623.25, 80, 30}, {471.25, 80, 30}});
        // Each input is given a different figure, CSO here and CTB on the other, so the output
        // must take one from each of them.
        m1.Channels.Write().CsoTV = 57;
        Fill(m2, {{623.25, 80, 30}, {1550, 70, 50}, {950, 70, 50, false}});
        m2.Channels.Write().CtbTV = 59;
        ASSERT_EQ(splitter.CheckConnections(interactive), crDone);
        ASSERT_EQ(splitter.Calculate(interactive), crDone);
        ExpectChannels(*out.Channels,
                       {
                           {471.25, true, 76.5, 26.5, 50},
                           {623.25, true, 73, 23, 50}, // both active: the lower stays
                           {950, false, 70, 50, 20},
                           {1550, false, 70, 50, 20}, // outside the common output's bands
                       },
                       interactive ? "interactive" : "silent");
        ExpectNoiseFollowsCN(*out.Channels, "combined output");
        EXPECT_TRUE(out.Calculated);
        EXPECT_FALSE(out.Optical->IsOptical);
        EXPECT_DOUBLE_EQ(out.Channels->CsoTV, 57) << "the inputs' figures are merged, the worst stays";
        EXPECT_DOUBLE_EQ(out.Channels->CtbTV, 59);
        EXPECT_TRUE(out.Channels->HasTV);
        EXPECT_EQ(Lines(ui.Messages()), interactive ? Lines({Msg(17)}) : std::string());
    }
}

TEST(SplitterOttico, CombinerWaitsForItsInputsAndNeedsOne) {
    TUIScope ui;
    // A free mixer input: the combiner waits, without a message.
    TBench<TSplitterOttico> b(MakeCombiner());
    Reverse(*b.Device);
    // The second mixer input is left free. The result is "not ready" and not the error that
    // transmitters and receivers give for a free input.
    b.Feed(b.Device->Points->Item(1));
    b.Load(b.Device->Points->Item(0));
    EXPECT_EQ(b.Device->CheckConnections(true), crNotReady);

    // Reversed without any mixer input: an error, without a message.
    TSplitterOttico bare;
    // Set directly, with the reversed common output added by hand, because the device is meant to
    // have no port that could become a mixer input.
    bare.NormalDirection = false;
    AddPort<TPuntoContattoUscitaSorgente>(bare);
    EXPECT_EQ(bare.Calculate(true), crError);
    EXPECT_TRUE(ui.Messages().isEmpty()) << Lines(ui.Messages());
}

// ---------------------------------------------------------------------------------------------
// Parameters and snapshots

TEST(Ottici, ParameterDialogs) {
    TUIScope ui;
    TFakeSheet sheet;
    TTxOttico tx;
    TRxOttico rx;
    EXPECT_FALSE(tx.HasParameters);
    EXPECT_FALSE(rx.HasParameters);
    // Without a dialog the call returns true straight away, so a caller sees it as accepted.
    EXPECT_TRUE(tx.EditParameters(&sheet, true, true));
    EXPECT_TRUE(rx.EditParameters(&sheet, true, true));
    EXPECT_TRUE(ui.UI.Requests().isEmpty()) << "neither has a dialog";

    // The splitter asks its direction at insertion, with the splitter's form.
    TSplitterOttico splitter;
    EXPECT_TRUE(splitter.HasParameters);
    splitter.DualUse = true;
    EXPECT_FALSE(splitter.EditParameters(&sheet, true, false)) << "opening the symbol asks nothing";
    EXPECT_TRUE(ui.UI.Requests().isEmpty());
    // Queues the answer for the next form, so it must come before the call that opens it. The
    // function plays the user, who picks the reversed direction and confirms.
    ui.UI.AnswerForm<TDirectionForm>(ModalResultOk, [](TDirectionForm& f) { f.NormalDirection = false; });
    EXPECT_TRUE(splitter.EditParameters(&sheet, true, true));
    ASSERT_EQ(ui.UI.Requests().size(), 1);
    EXPECT_EQ(ui.UI.Requests().front().Text, QStringLiteral("Tfm_params_partitore"));
    EXPECT_FALSE(splitter.NormalDirection);
    // One change notice for the accepted form; the earlier call that asked nothing must not have
    // added one.
    EXPECT_EQ(sheet.FakeProject.ChangedCalls, 1);
}

TEST(Ottici, SnapshotsCarryToAnotherDeviceOfTheClass) {
    // The base part travels with every class.
    const auto fillBase = [](TDispositivo& d) {
        d.QuarterTurns = 3;
        d.Mirror = 4;
        d.LoadedConnectors = QStringList{QStringLiteral("C|||L")};
    };
    const auto expectBase = [](const TDispositivo& d, const char* name) {
        EXPECT_EQ(d.QuarterTurns, 3) << name;
        EXPECT_EQ(d.Mirror, 4) << name;
        EXPECT_EQ(d.LoadedConnectors, QStringList{QStringLiteral("C|||L")}) << name;
    };

    TTxOttico tx;
    fillBase(tx);
    // The four gains belong to the article, so the receiving device must still have its zeros
    // after SetParams.
    tx.TxValues = {1, 2, 3, 4};
    TTxOttico otherTx;
    auto txSnapshot = tx.GetParams();
    EXPECT_NE(dynamic_cast<TParamTxOttico*>(txSnapshot.get()), nullptr);
    otherTx.SetParams(*txSnapshot);
    expectBase(otherTx, "transmitter");
    EXPECT_EQ(otherTx.TxValues, (std::array<double, 4>{})) << "the catalogue's values never travel";

    TRxOttico rx;
    fillBase(rx);
    // The receiver divides its figures: the three ratios travel in the snapshot, while RxValues
    // stays with the article.
    rx.RxCN = 47;
    rx.RxCso = 61;
    rx.RxCtb = 63;
    rx.RxValues[0] = 9;
    TRxOttico otherRx;
    auto rxSnapshot = rx.GetParams();
    otherRx.SetParams(*rxSnapshot);
    expectBase(otherRx, "receiver");
    EXPECT_DOUBLE_EQ(otherRx.RxCN, 47);
    EXPECT_DOUBLE_EQ(otherRx.RxCso, 61);
    EXPECT_DOUBLE_EQ(otherRx.RxCtb, 63);
    EXPECT_DOUBLE_EQ(otherRx.RxValues[0], 0);

    // The splitter's direction goes over only where the article may be reversed.
    for (bool dualUse : {true, false}) {
        TSplitterOttico splitter;
        fillBase(splitter);
        splitter.NormalDirection = false;
        TSplitterOttico other;
        other.DualUse = dualUse;
        TPuntoContatto& in = AddPort<TPuntoContattoIngresso>(other);
        AddPathPort<TPuntoContattoUscita>(other, &in, 3);
        auto snapshot = splitter.GetParams();
        ASSERT_NE(dynamic_cast<TParamSplitterOttico*>(snapshot.get()), nullptr);
        other.SetParams(*snapshot);
        expectBase(other, "splitter");
        EXPECT_EQ(other.NormalDirection, !dualUse);
        EXPECT_EQ(other.Points->Item(0).Kind, dualUse ? cpUscitaSorgente : cpIngresso);
        EXPECT_EQ(other.Points->Item(1).Kind, dualUse ? cpIngressoMiscelatore : cpUscita);
    }
}

// ---------------------------------------------------------------------------------------------
// Records

namespace {

QByteArray DeviceRecord(const TDispositivo& device, bool withUIDs) {
    TMemoryStream out;
    device.SaveToStream(out, true, withUIDs);
    return out.Bytes();
}

// Saves a placed device, reads it back as a holder and rebuilds it as the sheet does (the
// article's device at the holder's place, given its parameters, connectors, orientation and
// UIDs): the record comes back byte for byte.
template <class T>
void ExpectRoundTrip(const T& device, const TListPC& catalogue, const std::function<void(T&)>& article,
                     TFakeDrawing& drawing, bool withUIDs, const QByteArray& ownPart) {
    const QByteArray bytes = DeviceRecord(device, withUIDs);
    // The class's own fields close the record, so the test can spell out these bytes and leave the
    // base part to the round trip.
    EXPECT_TRUE(bytes.endsWith(ownPart)) << device.ClassName().toStdString();
    TMemoryStream in(bytes);
    std::unique_ptr<TDispositivo> holder = T::LoadFromStream(in);
    EXPECT_EQ(in.Position(), bytes.size()) << "the whole record is read";
    auto rebuilt = std::make_unique<T>();
    // Brings back what the record does not hold. It has to run before SetParams, because a
    // splitter without DualUse would refuse the saved reversal.
    article(*rebuilt);
    rebuilt->Code = holder->Code;
    rebuilt->LibraryId = holder->LibraryId;
    // Starts from a fresh copy of the catalogue's ports in normal direction. Kinds, connectors and
    // orientation are then put back from the holder.
    rebuilt->SetPoints(catalogue.Clone());
    PlaceDevice(drawing, *rebuilt, holder->X, holder->Y, 40, 40);
    rebuilt->SetParams(*holder->GetParams());
    // Works on the connector list that SetParams has just handed over, so it cannot come earlier.
    EXPECT_TRUE(rebuilt->ApplyLoadedConnectors());
    rebuilt->ApplyOrientation();
    rebuilt->DeviceNumber = holder->DeviceNumber;
    // Done last, on ports that are in their final state. Without UIDs in the record there is
    // nothing to restore, and the two records are compared without them.
    if (withUIDs) rebuilt->RestoreUIDs(*holder);
    EXPECT_EQ(DeviceRecord(*rebuilt, withUIDs), bytes)
        << device.ClassName().toStdString() << (withUIDs ? " with UIDs" : " without UIDs");
    ExpectEveryTruncationFails(bytes, [](TStream& s) { T::LoadFromStream(s); });
    // The rebuilt device is destroyed on return while the drawing lives on, so its contact point
    // figures are given up first.
    rebuilt->SymbolFigure->FreeContactPointFigures();
}

// Places a device of the catalogue's ports on the sheet, turned and with a connector article.
template <class T>
T& Place(TListDispositivi& devices, TFakeDrawing& drawing, const TListPC& catalogue,
         const std::function<void(T&)>& article) {
    // The list owns the device; the returned reference is valid as long as the list keeps it.
    auto& device = static_cast<T&>(devices.Add(std::make_unique<T>(&devices)));
    article(device);
    device.Code = QStringLiteral("OPT");
    device.LibraryId = QStringLiteral("{LIB}");
    device.SetPoints(catalogue.Clone());
    PlaceDevice(drawing, device, 300, 500, 40, 40);
    // Turn and connector give the record something other than initial values, so a loss of either
    // on the way shows up as a difference in the bytes.
    device.Transform(stTurnLeft, true);
    device.Points->Item(0).SetConnectorCode(QStringLiteral("FC-1"));
    return device;
}

} // namespace

TEST(Ottici, RecordsRoundTripByteForByte) {
    // The global pointer leads to this local object, so it is set before any device exists and
    // cleared at the end of the test, when the devices have already gone.
    TListPuntatori registry;
    ListaPuntatori = &registry;
    // One set of ports serves all three classes: an input, a source output and an output with a
    // path to the input. Every device works on its own clone.
    TListPC catalogue;
    TPuntoContatto& in = catalogue.Add(std::make_unique<TPuntoContattoIngresso>());
    catalogue.Add(std::make_unique<TPuntoContattoUscitaSorgente>()).X = 40;
    auto& out = static_cast<TPuntoContattoUscita&>(catalogue.Add(std::make_unique<TPuntoContattoUscita>()));
    out.X = 40;
    out.Y = 20;
    out.Partner = &in;
    for (bool withUIDs : {false, true}) {
        TFakeSheet sheet;
        TListDispositivi devices;
        devices.Sheet = &sheet;
        TFakeDrawing& drawing = sheet.FakeDrawing;

        // Declared as std::function and not as a plain lambda, because Place and ExpectRoundTrip
        // deduce the device type from this argument and cannot do so from a lambda.
        const std::function<void(TTxOttico&)> txArticle = [](TTxOttico& d) { d.TxValues = {1, 2, 3, 4}; };
        TTxOttico& tx = Place(devices, drawing, catalogue, txArticle);
        // The transmitter's own part is just class name and version. Its four values are absent
        // from it, which is why the article function has to supply them again.
        ExpectRoundTrip(tx, catalogue, txArticle, drawing, withUIDs,
                        TRecordBytes().Text(1, "TTxOttico").Text(2, "1.0").Bytes());

        const std::function<void(TRxOttico&)> rxArticle = [](TRxOttico& d) { d.RxValues[0] = 5; };
        TRxOttico& rx = Place(devices, drawing, catalogue, rxArticle);
        // The three figures are different, so a swap would be noticed, and they are exact in
        // binary, so the bytes can be compared.
        rx.RxCso = 61.5;
        rx.RxCtb = 63.25;
        rx.RxCN = 47.125;
        ExpectRoundTrip(rx, catalogue, rxArticle, drawing, withUIDs,
                        TRecordBytes()
                            .Text(1, "TRxOttico")
                            .Text(2, "1.0")
                            .Real(3, 61.5)
                            .Real(4, 63.25)
                            .Real(5, 47.125)
                            .Bytes());

        const std::function<void(TSplitterOttico&)> splitterArticle = [](TSplitterOttico& d) {
            d.DualUse = true;
        };
        for (bool normal : {true, false}) {
            TSplitterOttico& splitter = Place(devices, drawing, catalogue, splitterArticle);
            splitter.NormalDirection = normal;
            // Called for both directions: it brings the ports into line with the flag that was
            // just set. The connector is entered again afterwards, so that the port now in first
            // place has it.
            splitter.Reverse();
            splitter.Points->Item(0).SetConnectorCode(QStringLiteral("FC-1"));
            ExpectRoundTrip(splitter, catalogue, splitterArticle, drawing, withUIDs,
                            TRecordBytes().Text(1, "TSplitterOttico").Text(2, "1.0").Bool(3, normal).Bytes());
        }
        // The devices leave the scope at the end of this pass, and their figures on the drawing
        // are released before that.
        for (const auto& device : devices)
            device->SymbolFigure->FreeContactPointFigures();
    }
    // The registry is about to go out of scope, and the global must not keep pointing to it.
    ListaPuntatori = nullptr;
}

TEST(Ottici, DeviceListReadsEveryOpticalClass) {
    TListDispositivi list;
    list.Add(std::make_unique<TTxOttico>());
    auto& rx = static_cast<TRxOttico&>(list.Add(std::make_unique<TRxOttico>()));
    rx.RxCN = 44;
    auto& splitter = static_cast<TSplitterOttico&>(list.Add(std::make_unique<TSplitterOttico>()));
    // Only the flag is set; the device has no ports to turn, and the record has to carry the flag
    // regardless.
    splitter.NormalDirection = false;
    TMemoryStream out;
    list.SaveToStream(out, true, false);
    const QByteArray bytes = out.Bytes();

    TMemoryStream in(bytes);
    std::unique_ptr<TListDispositivi> copy = TListDispositivi::LoadFromStream(in);
    ASSERT_EQ(copy->Count(), 3);
    // The list has to choose the class from the record itself. The casts below rely on that choice
    // having been right.
    EXPECT_EQ(copy->Item(0).ClassName(), QStringLiteral("TTxOttico"));
    EXPECT_DOUBLE_EQ(static_cast<TRxOttico&>(copy->Item(1)).RxCN, 44);
    EXPECT_FALSE(static_cast<TSplitterOttico&>(copy->Item(2)).NormalDirection);
    TMemoryStream again;
    copy->SaveToStream(again, true, false);
    // Saving the copy again covers all the fields that are not looked at one by one.
    EXPECT_EQ(again.Bytes(), bytes);
    ExpectEveryTruncationFails(bytes, [](TStream& s) { TListDispositivi::LoadFromStream(s); });
}

TEST(Ottici, RecordOfAnotherClassRaises) {
    using TLoad = std::unique_ptr<TDispositivo> (*)(TStream&);
    struct TCase {
        const char* Name;
        // A function, so the record is built inside the loop when its row is run.
        std::function<QByteArray()> Bytes;
        TLoad Load;
    };
    // Class names must match exactly: the RF splitter and the optical one refuse each other's
    // records in both directions, although both are splitters.
    const TCase cases[] = {
        {"transmitter read as receiver", [] { return DeviceRecord(TTxOttico(), false); },
         &TRxOttico::LoadFromStream},
        {"receiver read as transmitter", [] { return DeviceRecord(TRxOttico(), false); },
         &TTxOttico::LoadFromStream},
        {"splitter read as splitter of the RF kind", [] { return DeviceRecord(TSplitterOttico(), false); },
         &TPartitore::LoadFromStream},
        {"RF splitter read as optical splitter", [] { return DeviceRecord(TPartitore(), false); },
         &TSplitterOttico::LoadFromStream},
        {"receiver with a ratio under another tag",
         [] {
             QByteArray bytes = DeviceRecord(TRxOttico(), false);
             // RxCN is the last field and its tag stands ten bytes before the final byte. A field
             // added after it would shift that place, and the test would then alter some other
             // byte.
             bytes[bytes.size() - 11] = 6; // tag 5 of RxCN
             return bytes;
         },
         &TRxOttico::LoadFromStream},
    };
    for (const TCase& c : cases) {
        TMemoryStream in(c.Bytes());
        EXPECT_THROW(c.Load(in), EStreamError) << c.Name;
    }
}

// ---------------------------------------------------------------------------------------------
// A whole optical stretch

TEST(Ottici, ChainNeverImprovesTheSourcesCN) {
    // source -> 10 m coaxial -> transmitter -> 1000 m fibre [-> splitter -> 500 m fibre] ->
    // receiver -> terminator. The fibres lose 0.7 dB per 100 m of RF level and 0.7 x length / 200
    // of optical power.
    for (bool withSplitter : {false, true}) {
        TUIScope ui;
        TKitNetwork net;
        net.Sheet.FakeProject.Articles.insert(QStringLiteral("OPT"), Article);
        // The third channel lies outside the receiver's output bands and the fourth starts
        // switched off, so two active channels are left to compare at the end.
        TKitSource& source = net.AddSource({{471.25, 80}, {623.25, 75}, {1550, 70}, {175.25, 60, false}});

        auto txDevice = std::make_unique<TTxOttico>(&net.Devices);
        txDevice->TxValues[1] = 10;
        TPuntoContatto& txIn = AddPort<TPuntoContattoIngresso>(*txDevice);
        // Uses the full 40-3000 range, unlike the fixture, so the satellite channel gets through
        // the transmitter and is switched off by the receiver.
        TPuntoContatto& txOut = AddPort<TPuntoContattoUscitaSorgente>(*txDevice);
        net.Add(std::move(txDevice), QStringLiteral("OPT"));

        auto rxDevice = std::make_unique<TRxOttico>(&net.Devices);
        rxDevice->RxValues[0] = 20;
        rxDevice->RxCN = 48;
        rxDevice->RxCso = 65;
        TPuntoContatto& rxIn = AddPort<TPuntoContattoIngresso>(*rxDevice);
        TPuntoContatto& rxOut = AddPort<TPuntoContattoUscitaSorgente>(*rxDevice, 40, 862);
        TRxOttico& rx = net.Add(std::move(rxDevice), QStringLiteral("OPT"));

        // Ten metres at 2 dB per 100 m take 0.2 dB, the first term of the level sum below.
        net.Join(source.Points->Item(0), txIn, 10, 2);
        const QString fibre = QStringLiteral("TFibraOttica");
        if (withSplitter) {
            TSplitter s;
            TPuntoContatto& splitIn = *s.I;
            TPuntoContatto& splitA = *s.A;
            TPuntoContatto& splitC = *s.C;
            // Removes the user outlet B, index 2 in the fixture. C stays, and is joined to a
            // terminator below although it carries no channels.
            s.Device->Points->Extract(2); // outputs A and C
            net.Add(std::move(s.Device), QStringLiteral("OPT"));
            net.Join(txOut, splitIn, 1000, 0.7, true, fibre);
            net.Join(splitA, rxIn, 500, 0.7, true, fibre);
            net.Join(splitC, net.AddTerminator().Points->Item(0), 10, 0.7, true, fibre);
        } else {
            net.Join(txOut, rxIn, 1000, 0.7, true, fibre);
        }
        net.Join(rxOut, net.AddTerminator().Points->Item(0));

        TCalcoloDistribuzione driver(net.Project);
        ASSERT_TRUE(driver.Calculate()) << Lines(ui.Messages());
        EXPECT_TRUE(ui.Messages().isEmpty()) << Lines(ui.Messages());

        // The optical power: the splitter writes no optical record.
        EXPECT_TRUE(txOut.Optical->IsOptical);
        // The input after a splitter gets no optical record even though a fibre leads to it,
        // because the chain of records ends at the splitter's outputs.
        EXPECT_EQ(rxIn.Optical->IsOptical, !withSplitter);
        if (!withSplitter) {
            // The transmitter starts at 0, and 1000 m of fibre take 0.7 x 1000 / 200 = 3.5.
            EXPECT_DOUBLE_EQ(rxIn.Optical->OpticalPower, -3.5);
        }

        const TListCanaliTV& at = *source.Points->Item(0).Channels;
        const TListCanaliTV& after = *rxOut.Channels;
        ASSERT_EQ(after.Count(), at.Count());
        // Ratios combine as powers: 50 from the source and 48 from the receiver give about 45.88.
        // Gains, cables and the splitter act on level and noise alike and do not enter the sum, so
        // the value holds with and without the splitter.
        const double expectedCN = -10 * std::log10(std::pow(10, -50 / 10.0) + std::pow(10, -48 / 10.0));
        // The rows can be paired by index because every device in the chain keeps the order of its
        // input; the frequency check guards that.
        for (int k = 0; k < at.Count(); ++k) {
            const TCanaleTV& before = at.Item(k);
            const TCanaleTV& c = after.Item(k);
            ASSERT_DOUBLE_EQ(c.CalcFrequency(), before.CalcFrequency());
            if (!c.Active) continue;
            EXPECT_LE(c.CN, before.CN) << c.CalcFrequency();
            EXPECT_NEAR(c.CN, expectedCN, 1e-9) << c.CalcFrequency();
        }
        EXPECT_TRUE(after.Item(0).Active);
        EXPECT_FALSE(after.Item(2).Active) << "the satellite channel is outside the receiver's output bands";
        // Two separate losses of 3.5 dB: the path through output A and the additional 500 m of
        // fibre at 0.7 dB per 100 m.
        const double splitterLoss = withSplitter ? 3.5 + 3.5 : 0;
        // Coaxial 0.2, transmitter gain 10, first fibre 7 and receiver gain 20 bring 80 to 102.8,
        // or to 95.8 with the splitter.
        EXPECT_NEAR(after.Item(0).Level, 80 - 0.2 + 10 - 7 - splitterLoss + 20, 1e-9);
        EXPECT_DOUBLE_EQ(after.CsoTV, 65) << "the receiver's own CSO";
        EXPECT_TRUE(rx.HasResults);

        // Looks at every port in the network, so a mismatch is reported at the class where it
        // first arises and not just at the end of the chain. Ports without channels pass by
        // themselves.
        for (const auto& device : net.Devices)
            for (const auto& port : *device->Points)
                ExpectNoiseFollowsCN(*port->Channels, device->ClassName().toStdString());
    }
}
