// Signal sources and modulators: what they deliver, their checks, the modulator's three modes
// with their messages, the mixer input and the loop-through, the parameter forms and
// snapshots, the records, and both classes inside a whole calculation.

#include "NetworkKit.h"
#include "RecordBytes.h"
#include "Sorgenti.h"

#include "Impostazioni.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "ValuteNazioni.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

// Codes the benches register as the article of their device. The messages quote the article and
// not the device code, so expected texts have to be built with these same strings.
const QString ModArticle = QStringLiteral("MOD-TV");
const QString SourceArticle = QStringLiteral("ANT-1");

// Takes the wording from the program's own message table and fills in the placeholders, so the
// tests pin the message number and the article and not the phrasing. The stage is fixed to Stage1.
QString Msg(int n, const QString& article) {
    return FillPlaceholders(MessageText(n), {{QStringLiteral("<ARTICOLO>"), article},
                                             {QStringLiteral("<STADIO>"), QStringLiteral("Stage1")}});
}

// Message texts one a line, for readable comparisons.
std::string Lines(const QStringList& texts) {
    // An empty list gives an empty string, which is how the cases without a message are compared.
    return texts.join(QLatin1Char('\n')).toStdString();
}

// Settings of their own for a test.
class TSettingsScope {
public:
    // Puts this object's settings in place of the global ones. The old pointer is taken in the
    // initialiser list, before the body overwrites the global.
    TSettingsScope() : Settings(FCurrencies), FSaved(Impostazioni) { Impostazioni = &Settings; }
    // The destructor body runs before the members are destroyed, so the global pointer has left
    // Settings by the time Settings goes away.
    ~TSettingsScope() { Impostazioni = FSaved; }

private:
    // Must stay declared above Settings: members are initialised in declaration order and Settings
    // is constructed from this list. That is why the access sections alternate.
    const TListValuta FCurrencies;

public:
    // Public so that a test can change the defaults after the scope is in place.
    TImpostazioniGenerali Settings;

private:
    // The settings that were in force before, possibly null; not owned, only put back.
    TImpostazioniGenerali* FSaved;
};

// A channel 8 MHz wide around its calculation frequency with a level and a C/N.
std::unique_ptr<TCanaleTV> Channel(double f, double level, double cn, bool active = true,
                                   int type = TCanaleTV::ModPAL) {
    // The edges are f - 4 and f + 4, so Channel(474, 80, 50) spans 470 to 478 MHz. The callers use
    // a level and C/N of 0 where only the frequencies and the type matter, as in a modulator's
    // input and output channels.
    auto c = std::make_unique<TCanaleTV>();
    c->SetName(QStringLiteral("F%1").arg(f));
    c->SetBand(QStringLiteral("B"));
    c->SetLowerEdge(f - 4);
    c->SetUpperEdge(f + 4);
    c->SetVisionCarrier(f);
    c->SetCalcFrequency(f);
    c->Level = level;
    // Noise is derived so that Noise = Level - CN holds from the start: level 80 and C/N 50 give
    // noise 30. Tests that change one of the three afterwards break the relation on purpose.
    c->Noise = level - cn;
    c->CN = cn;
    c->Active = active;
    c->SetModulationType(type);
    return c;
}

// Adds a port of kind T with a single band to the device. The device owns the port; the returned
// reference serves for wiring. The cast is valid because the object was created as a T in the same
// expression. The default band of 40 to 2400 MHz takes in the terrestrial and satellite
// frequencies used here.
template <class T> T& AddPort(TDispositivo& device, double low = 40, double high = 2400) {
    auto& port = static_cast<T&>(device.Points->Add(std::make_unique<T>()));
    port.Bands->Add(low, high);
    return port;
}

// Puts a port in the state a calculation upstream would leave: a new channel list in place of the
// old one and the port marked as calculated. An empty vector gives a calculated port without
// channels, which is how the mixer input is kept out of a test.
void Fill(TPuntoContatto& port, std::vector<std::unique_ptr<TCanaleTV>> channels) {
    port.Channels = std::make_unique<TListCanaliTV>();
    for (auto& c : channels)
        port.Channels.Write().Add(std::move(c));
    // Comes after the last Add so that the presence flags take in all the channels.
    port.Channels.Write().UpdatePresence();
    port.Calculated = true;
}

// Collects up to three channels into a vector. An initialiser list cannot do this, because its
// elements can only be copied and unique_ptr can only be moved. A fourth channel has to be added
// to the port afterwards.
std::vector<std::unique_ptr<TCanaleTV>> Channels(std::unique_ptr<TCanaleTV> a,
                                                 std::unique_ptr<TCanaleTV> b = nullptr,
                                                 std::unique_ptr<TCanaleTV> c = nullptr) {
    std::vector<std::unique_ptr<TCanaleTV>> list;
    // Goes through the addresses of the parameters so that each one can be moved from. The order
    // of the arguments is kept and null ones are left out.
    for (auto* p : {&a, &b, &c})
        if (*p) list.push_back(std::move(*p));
    return list;
}

// The index of the channel at a calculation frequency, -1 when none.
int Find(const TListCanaliTV& list, double f) {
    // Compares the doubles exactly, which works because the tests look for a frequency that was
    // set as a literal and is handed on unchanged. With duplicates the first one wins.
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i).CalcFrequency() == f) return i;
    return -1;
}

// A modulator on a sheet: input I with the loop-through U partnered to it, mixer input M and
// source output O. The inputs are fed by cables from holders; the outputs go to terminators.
// Article: input and output windows 470-862 MHz, PAL in, COFDM out.
struct TModBench {
    // Net owns the devices and through them the ports; the pointers below only refer into it.
    TKitNetwork Net;
    TModulatore* Mod = nullptr;
    TPuntoContatto* I = nullptr;
    TPuntoContattoUscita* U = nullptr;
    TPuntoContattoIngressoMiscelatore* M = nullptr;
    TPuntoContatto* O = nullptr;

    // With joinMixer false the mixer input is left without a cable, for the connection check.
    explicit TModBench(bool joinMixer = true) {
        Net.Sheet.FakeProject.Articles.insert(QStringLiteral("MOD"), ModArticle);
        // The modulator is built up completely before Net takes it over. Moving the unique_ptr
        // leaves the object where it is, so the port pointers taken here stay valid.
        auto mod = std::make_unique<TModulatore>(&Net.Devices);
        I = &AddPort<TPuntoContattoIngresso>(*mod);
        U = &AddPort<TPuntoContattoUscita>(*mod, 40, 862);
        U->Partner = I;
        // The loop-through loses 1 dB at 40 MHz and 3 dB at 862 MHz, with straight-line values
        // between: at 610 MHz 1 + 2 * 570 / 822, about 2.39 dB.
        U->PathTable->Add(40, 1);
        U->PathTable->Add(862, 3);
        M = &AddPort<TPuntoContattoIngressoMiscelatore>(*mod, 40, 862);
        O = &AddPort<TPuntoContattoUscitaSorgente>(*mod);
        // The mixer input leads to the source output with a flat loss of 2 dB, so a channel of 75
        // at M reaches O with 73.
        M->Partner = O;
        M->PathTable->Add(40, 2);
        M->PathTable->Add(862, 2);
        mod->InputFreqMin = 470;
        mod->InputFreqMax = 862;
        mod->OutputFreqMin = 470;
        mod->OutputFreqMax = 862;
        mod->InputType = QStringLiteral("PAL");
        mod->OutputType = QStringLiteral("COFDM");
        // Both channels are inactive with level 0: they only describe what to look for at the
        // input and what to produce. The input channel spans 606 to 614 MHz, the output channel
        // 750 to 758 MHz.
        mod->InputChannel = Channel(610, 0, 0, false);
        mod->OutputChannel = Channel(754, 0, 0, false, TCanaleTV::ModCOFDM);
        Mod = &Net.Add(std::move(mod), QStringLiteral("MOD"));
        Net.Join(Net.AddHolder({cpUscitaSorgente}).Points->Item(0), *I);
        if (joinMixer) Net.Join(Net.AddHolder({cpUscitaSorgente}).Points->Item(0), *M);
        Net.Join(*U, Net.AddTerminator().Points->Item(0));
        Net.Join(*O, Net.AddTerminator().Points->Item(0));
        // As the cables' own checks leave them.
        I->Connected = true;
        // Follows the cabling, so that without a cable the modulator's own check finds the mixer
        // input unconnected.
        M->Connected = joinMixer;
    }
};

// A source on a sheet with two source outputs and a passive port; bands 47-862 MHz.
struct TSourceBench {
    // Net owns the source; Source only refers to it.
    TKitNetwork Net;
    TSorgenteSegnale* Source = nullptr;

    explicit TSourceBench(bool joinOutputs = true) {
        Net.Sheet.FakeProject.Articles.insert(QStringLiteral("ANT"), SourceArticle);
        auto source = std::make_unique<TSorgenteSegnale>(&Net.Devices);
        // The passive port sits between the two outputs, at index 1. Code that picked the outputs
        // by position and not by kind would show up in the tests, which look at 0 and 2.
        AddPort<TPuntoContattoUscitaSorgente>(*source);
        AddPort<TPuntoContattoPassivo>(*source);
        AddPort<TPuntoContattoUscitaSorgente>(*source);
        source->Bands->Add(47, 862);
        Source = &Net.Add(std::move(source), QStringLiteral("ANT"));
        // Only the two source outputs get a cable. The passive port stays without one, and the
        // connection check is still expected to pass.
        if (joinOutputs) {
            Net.Join(Source->Points->Item(0), Net.AddTerminator().Points->Item(0));
            Net.Join(Source->Points->Item(2), Net.AddTerminator().Points->Item(0));
        }
    }
};

// The bytes an object writes for itself, used to build the expected end of a device record from
// its parts.
template <class T> QByteArray Record(const T& object) {
    TMemoryStream out;
    object.SaveToStream(out);
    return out.Bytes();
}

// As Record, for a whole device; withUIDs decides whether the identifiers go into the record.
QByteArray DeviceRecord(const TDispositivo& device, bool withUIDs) {
    TMemoryStream out;
    device.SaveToStream(out, true, withUIDs);
    return out.Bytes();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sources

TEST(Sorgente, DeliversEveryChannelActiveWithItsCN) {
    // Collects the messages of this test, so that their absence can be checked as well.
    TUIScope ui;
    TSourceBench b;
    TListCanaliTV& own = *b.Source->SourceChannels;
    // Channel() first sets noise 80; the 30 put in its place means that the delivered C/N has to
    // be worked out as 80 - 30 = 50. The infinite value in the list must not be passed on.
    own.Add(Channel(474, 80, 0)).Noise = 30; // C/N not yet computed: infinite below
    own.Item(0).CN = TCanaleTV::Infinite;
    own.Add(Channel(610, 70, 45, false));
    // Level 60 and noise 50 would give a C/N of 10. The infinite value has to survive, because at
    // or below 40 MHz the C/N is not computed.
    own.Add(Channel(30, 60, 10)); // an absent channel keeps its C/N
    own.Item(2).CN = TCanaleTV::Infinite;
    own.CsoTV = 61;
    own.CtbTV = 57;
    // Takes in the 30 MHz channel. With the bench's 47 to 862 MHz alone the connection check would
    // refuse the list and the calculation would not be reached.
    b.Source->Bands->Add(20, 40);
    ASSERT_EQ(b.Source->CheckConnections(true), crDone);
    // A passed check marks the passive port as connected too, although it has no cable.
    for (const auto& port : *b.Source->Points)
        EXPECT_TRUE(port->Connected);
    ASSERT_EQ(b.Source->Calculate(true), crDone);
    EXPECT_TRUE(ui.Messages().isEmpty());
    // Both outputs have to carry the full result, not only the first one found.
    for (int index : {0, 2}) {
        const TPuntoContatto& out = b.Source->Points->Item(index);
        EXPECT_TRUE(out.Calculated);
        const TListCanaliTV& list = *out.Channels;
        ASSERT_EQ(list.Count(), 3);
        EXPECT_TRUE(list.Item(0).Active);
        EXPECT_DOUBLE_EQ(list.Item(0).CN, 50);
        EXPECT_TRUE(list.Item(1).Active) << "an inactive channel of the source leaves active";
        EXPECT_DOUBLE_EQ(list.Item(1).CN, 45);
        EXPECT_EQ(list.Item(2).CN, TCanaleTV::Infinite) << "no C/N at or below 40 MHz";
        EXPECT_DOUBLE_EQ(list.CsoTV, 61);
        EXPECT_DOUBLE_EQ(list.CtbTV, 57);
        // All three channels lie in the television range, so the satellite flag has to stay off.
        EXPECT_TRUE(list.HasTV);
        EXPECT_FALSE(list.HasSat);
    }
    // Two separate list objects: what happens to the channels at one output cannot reach the
    // other.
    EXPECT_NE(b.Source->Points->Item(0).Channels.get(), b.Source->Points->Item(2).Channels.get());
    EXPECT_FALSE(b.Source->Points->Item(1).Calculated) << "the passive port gets nothing";
    EXPECT_EQ(b.Source->Points->Item(1).Channels->Count(), 0);
    // Activating the channels and computing the C/N takes place on the delivered copies. Were the
    // source's own list changed, the next record or snapshot would differ from what the user
    // entered.
    EXPECT_FALSE(own.Item(1).Active) << "the source's own list stays as it was";
    EXPECT_EQ(own.Item(0).CN, TCanaleTV::Infinite);
}

TEST(Sorgente, ConnectionCheckTable) {
    // One row of the table. Result crError with Message -1 stands for a check that fails without
    // saying anything.
    struct TCase {
        const char* Name;
        std::vector<std::pair<double, bool>> Channels; // frequency, active
        bool JoinOutputs;
        int Result;
        int Message; // -1 none
    };
    // The band edges count as inside: 47 and 862 pass, 862.001 does not. Inactive channels are
    // checked like active ones, and a single channel outside fails the whole source. An
    // out-of-band channel gives no message; a missing cable gives message 13.
    const TCase cases[] = {
        {"inside the bands", {{474, true}, {610, false}}, true, crDone, -1},
        {"empty list", {}, true, crDone, -1},
        {"exactly at the upper band edge", {{862, true}}, true, crDone, -1},
        {"exactly at the lower band edge", {{47, true}}, true, crDone, -1},
        {"a satellite channel outside 47-862", {{474, true}, {1550, true}}, true, crError, -1},
        {"an inactive channel outside the bands", {{1550, false}}, true, crError, -1},
        {"just above the band", {{862.001, true}}, true, crError, -1},
        {"an output without cable", {{474, true}}, false, crError, 13},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        // Each row gets a new bench, since a passed check leaves its ports marked as connected.
        TSourceBench b(c.JoinOutputs);
        for (const auto& [f, active] : c.Channels)
            b.Source->SourceChannels->Add(Channel(f, 70, 40, active));
        EXPECT_EQ(b.Source->CheckConnections(true), c.Result) << c.Name;
        // Ports are marked only when the check as a whole succeeds, so the first output tells both
        // outcomes apart.
        EXPECT_EQ(b.Source->Points->Item(0).Connected, c.Result == crDone) << c.Name;
        const QStringList expected =
            c.Message < 0 ? QStringList() : QStringList{Msg(c.Message, SourceArticle)};
        EXPECT_EQ(Lines(ui.Messages()), Lines(expected)) << c.Name;
    }
}

// Copying parameters to another source goes through GetParams and SetParams. The snapshot takes
// the list as it is, and the receiver drops what it cannot use. Of the four channels here 474 and
// 862 MHz remain; 1550 MHz is outside 47 to 862, and 610 MHz is inactive.
TEST(Sorgente, SnapshotKeepsOnlyActiveChannelsInsideTheBands) {
    TSourceBench b;
    TSorgenteSegnale other;
    other.SourceFlag = true;
    other.QuarterTurns = 3;
    other.SourceChannels->Add(Channel(474, 80, 50));
    other.SourceChannels->Add(Channel(1550, 75, 20));       // outside 47-862
    other.SourceChannels->Add(Channel(610, 78, 40, false)); // inactive
    other.SourceChannels->Add(Channel(862, 70, 44));        // at the edge
    other.SourceChannels->CsoTV = 59;
    std::unique_ptr<TParamDispositivo> snapshot = other.GetParams();
    ASSERT_NE(dynamic_cast<TParamSorgenteSegnale*>(snapshot.get()), nullptr);
    // Emptying the original after the snapshot shows that the two do not share a list.
    other.SourceChannels->Clear();
    EXPECT_EQ(static_cast<TParamSorgenteSegnale&>(*snapshot).SourceChannels->Count(), 4)
        << "the snapshot holds its own copy";
    b.Source->SetParams(*snapshot);
    const TListCanaliTV& list = *b.Source->SourceChannels;
    ASSERT_EQ(list.Count(), 2);
    EXPECT_DOUBLE_EQ(list.Item(0).CalcFrequency(), 474);
    EXPECT_DOUBLE_EQ(list.Item(1).CalcFrequency(), 862);
    // The distortion figures belong to the list and not to a channel, so dropping channels leaves
    // them as they were.
    EXPECT_DOUBLE_EQ(list.CsoTV, 59);
    EXPECT_TRUE(b.Source->SourceFlag);
    EXPECT_EQ(b.Source->QuarterTurns, 3);
    // The receiver keeps the same band edges as the connection check, so what it accepts passes
    // that check, 862 MHz included.
    EXPECT_EQ(b.Source->CheckConnections(false), crDone) << "the snapshot cured the failing check";
}

// Goes through the ways the form can end. The source's channels and the project's changed mark
// must move together: either both or neither.
TEST(Sorgente, ParameterForm) {
    // Result is what EditParameters returns; it is not looked at in the Damaged row, where the
    // call throws. Taken tells whether the form's channels end up in the source.
    struct TCase {
        const char* Name;
        bool HasBands;
        bool ReadOnly;
        int FormResult;
        bool Damaged;
        bool Result;
        bool FormShown;
        bool Taken;
    };
    // A source without bands counts as a success although no form is shown and nothing changes. A
    // read-only sheet still shows the form, but even a confirmed answer is not taken.
    const TCase cases[] = {
        {"no bands: nothing to ask", false, false, ModalResultOk, false, true, false, false},
        {"confirmed", true, false, ModalResultOk, false, true, true, true},
        {"cancelled", true, false, ModalResultCancel, false, false, true, false},
        {"read-only sheet", true, true, ModalResultOk, false, false, true, false},
        {"no list from the form", true, false, ModalResultOk, true, false, true, false},
    };
    // For a source, reset only reaches the form as a flag; the outcome of the rows is the same
    // with and without it.
    for (bool reset : {false, true}) {
        for (const TCase& c : cases) {
            TUIScope ui;
            TSourceBench b;
            b.Net.Drawing().ReadOnly = c.ReadOnly;
            if (!c.HasBands) b.Source->Bands->Clear();
            b.Source->SourceChannels->Add(Channel(474, 80, 50));
            b.Source->SourceChannels->CsoTV = 66;
            b.Source->SourceChannels->CtbTV = 64;
            // Two channels against the source's one, at other frequencies, so that the count and
            // the first frequency show which list is in place.
            TListCanaliTV answer;
            answer.CsoTV = 40; // the form hands figures of its own: the source keeps its
            answer.Add(Channel(610, 77, 48));
            answer.Add(Channel(754, 76, 47));
            // A default-constructed TCopyOf holds no list and plays the form that confirms without
            // handing one back.
            const TCopyOf<TListCanaliTV> answered = c.Damaged ? TCopyOf<TListCanaliTV>() : TCopyOf(answer);
            // Has to be set before EditParameters, which shows the form during the call. The
            // lambda refers to answered, which lives until the end of the row.
            ui.UI.AnswerForm<TSourceParamsForm>(c.FormResult,
                                                [&answered](TSourceParamsForm& f) { f.Channels = answered; });
            if (c.Damaged) {
                // A confirmed form without a list is an error and not a cancel. The checks below
                // also run after the throw and find the source unchanged.
                EXPECT_THROW(b.Source->EditParameters(&b.Net.Sheet, true, reset), EStreamError) << c.Name;
            } else {
                EXPECT_EQ(b.Source->EditParameters(&b.Net.Sheet, true, reset), c.Result) << c.Name;
            }
            const TListCanaliTV& now = *b.Source->SourceChannels;
            ASSERT_EQ(now.Count(), c.Taken ? 2 : 1) << c.Name;
            EXPECT_DOUBLE_EQ(now.Item(0).CalcFrequency(), c.Taken ? 610 : 474) << c.Name;
            // The project is told of a change once when the answer is taken and not at all
            // otherwise, including the success without bands.
            EXPECT_EQ(b.Net.Sheet.FakeProject.ChangedCalls, c.Taken ? 1 : 0) << c.Name;
            EXPECT_EQ(now.CsoTV, 66) << c.Name;
            EXPECT_EQ(now.CtbTV, 64) << c.Name;
            // Nobody set the satellite figure, so it still has to read infinite; it shows that a
            // figure not entered is not filled in along the way.
            EXPECT_EQ(now.CsoSat, TCanaleTV::Infinite) << c.Name;
            ASSERT_EQ(ui.UI.Requests().size(), c.FormShown ? 1 : 0) << c.Name;
            // Without a form there is no request to look into, and front() on the empty list would
            // not be valid.
            if (!c.FormShown) continue;
            const TUIRequest& r = ui.UI.Requests().front();
            EXPECT_EQ(r.Text, QStringLiteral("Tfm_params_sorgente"));
            const TSourceParamsForm& shown = r.FormAs<TSourceParamsForm>();
            EXPECT_EQ(shown.Reset, reset);
            EXPECT_EQ(shown.ReadOnly, c.ReadOnly);
            ASSERT_TRUE(shown.Bands);
            const TListBande* given = shown.Bands.Get();
            ASSERT_EQ(given->Count(), 1);
            EXPECT_DOUBLE_EQ(given->Item(0).High.Frequency, 862);
            ASSERT_TRUE(shown.Channels);
            EXPECT_EQ(shown.Channels->Count(), 1);
            // Editing the form's list must not touch the source before the user confirms;
            // otherwise a cancel could not leave it as it was.
            EXPECT_NE(shown.Channels.Get(), b.Source->SourceChannels.get()) << "the form is handed a copy";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Modulators: the calculation

TEST(Modulatore, ModesTable) {
    // One row: the settings of the modulator, the state of its input channel and what has to come
    // out. Level and CN are not looked at when Result is crError.
    struct TCase {
        const char* Name;
        uint8_t Mode;
        double InputLevel; // the input channel at 610 MHz, C/N 45
        bool InputActive;
        int InputType;
        bool FixedCN;
        double OutputLevelMax;
        int Result;
        int Message; // -1 none
        double Level;
        double CN;
    };
    const int pal = TCanaleTV::ModPAL;
    // Mode 0 adds the gain: 60 + 20 = 80, which passes a limit of 80 and fails one of 79 with
    // message 247. Mode 1 accepts inputs from 80 - 20 = 60 up to 80, ends included, and puts out
    // OutputSet whatever the input level. Mode 2 puts out OutputSet and OutputCN without looking
    // at the input. The limit of 0 in modes 1 and 2 shows that OutputLevelMax is not applied
    // there.
    const TCase cases[] = {
        {"mode 0 adds the gain", 0, 60, true, pal, false, 100, crDone, -1, 80, 45},
        {"mode 0 exactly at the highest output", 0, 60, true, pal, false, 80, crDone, -1, 80, 45},
        {"mode 0 above the highest output", 0, 60, true, pal, false, 79, crError, 247, 0, 0},
        {"mode 0 takes an inactive input channel", 0, 60, false, pal, false, 100, crDone, -1, 80, 45},
        {"mode 0 input of another type", 0, 60, true, TCanaleTV::ModCOFDM, false, 100, crError, 248, 0, 0},
        {"mode 1 bottom of the input window", 1, 60, true, pal, false, 0, crDone, -1, 95, 45},
        {"mode 1 top of the input window", 1, 80, true, pal, false, 0, crDone, -1, 95, 45},
        {"mode 1 input too low", 1, 59.9, true, pal, false, 0, crError, 132, 0, 0},
        {"mode 1 input too high", 1, 80.5, true, pal, false, 0, crError, 133, 0, 0},
        {"mode 1 with a fixed C/N", 1, 70, true, pal, true, 0, crDone, -1, 95, 52},
        {"mode 2 generates", 2, 60, true, pal, false, 0, crDone, -1, 90, 50},
        {"mode 2 needs no input channel", 2, 60, true, TCanaleTV::ModQAM, false, 0, crDone, -1, 90, 50},
    };
    for (bool interactive : {true, false}) {
        for (const TCase& c : cases) {
            TUIScope ui;
            TModBench b;
            TModulatore& m = *b.Mod;
            m.Mode = c.Mode;
            m.GainSet = 20;
            m.OutputLevelMax = c.OutputLevelMax;
            m.AgcInputMax = 80;
            m.AgcInputRange = 20;
            m.FixedOutputCN = c.FixedCN;
            // In modes 0 and 1 the 52 may only appear with FixedOutputCN; otherwise the C/N of 45
            // from the input channel has to come out.
            m.OutputCN = c.Mode == 2 ? 50 : 52;
            m.OutputSet = c.Mode == 2 ? 90 : 95;
            // The 474 MHz channel is a decoy. Taken by mistake in mode 0 it would give 66 + 20 =
            // 86 and not 80.
            Fill(*b.I,
                 Channels(Channel(474, 66, 40), Channel(610, c.InputLevel, 45, c.InputActive, c.InputType)));
            // With nothing at the mixer input the output holds the produced channel alone, so the
            // count of 1 below is exact.
            Fill(*b.M, {});
            const std::string name = std::string(c.Name) + (interactive ? "" : ", not interactive");
            // All rows pass the connection check, so a failure below comes from the calculation
            // itself.
            ASSERT_EQ(m.CheckConnections(interactive), crDone) << name;
            EXPECT_EQ(m.Calculate(interactive), c.Result) << name;
            // Without interaction the result code stays the same and only the message is dropped.
            const QStringList expected =
                c.Message < 0 || !interactive ? QStringList() : QStringList{Msg(c.Message, ModArticle)};
            EXPECT_EQ(Lines(ui.Messages()), Lines(expected)) << name;
            if (c.Message >= 0 && interactive && !ui.UI.Requests().isEmpty()) {
                EXPECT_EQ(ui.UI.Requests().front().MsgKind, TMsgKind::Error) << name;
            }
            // After a failure the table says nothing about the output, so there is nothing more to
            // compare.
            if (c.Result != crDone) continue;
            const TListCanaliTV& out = *b.O->Channels;
            EXPECT_TRUE(b.O->Calculated) << name;
            ASSERT_EQ(out.Count(), 1) << name;
            const TCanaleTV& produced = out.Item(0);
            // Frequency and type come from the modulator's OutputChannel and not from the input;
            // the produced channel is active although OutputChannel is not.
            EXPECT_DOUBLE_EQ(produced.CalcFrequency(), 754) << name;
            EXPECT_EQ(produced.ModulationType(), TCanaleTV::ModCOFDM) << name;
            EXPECT_TRUE(produced.Active) << name;
            EXPECT_DOUBLE_EQ(produced.Level, c.Level) << name;
            EXPECT_DOUBLE_EQ(produced.CN, c.CN) << name;
            EXPECT_DOUBLE_EQ(produced.Noise, c.Level - c.CN) << name << ": Noise = Level - CN";
            EXPECT_TRUE(out.HasTV) << name;
        }
    }
}

// All rows end in message 248: a modulator that needs an input gives the same answer for a missing
// channel, a channel with other edges and a missing port.
TEST(Modulatore, MissingInputChannelOrInput) {
    // Change alters a bench that is already filled, so that one row differs from a working set-up
    // in one point.
    struct TCase {
        const char* Name;
        std::function<void(TModBench&)> Change;
    };
    const TCase cases[] = {
        {"no channel at the input frequency", [](TModBench& b) { b.Mod->InputChannel = Channel(626, 0, 0); }},
        {"same centre, other edges",
         [](TModBench& b) {
             b.Mod->InputChannel = Channel(610, 0, 0);
             // The port delivers 606 to 614 MHz, and the modulator now looks for 606 to 617. The
             // same calculation frequency is not enough; the edges have to agree too.
             b.Mod->InputChannel->SetUpperEdge(617);
         }},
        {"no input port at all",
         [](TModBench& b) {
             // Without an input kind the loop-through has nothing to copy either.
             b.Mod->Points->Extract(b.Mod->Points->IndexOf(b.I));
             // The port has left the device, so the bench must not keep pointing at it.
             b.I = nullptr;
         }},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TModBench b;
        b.Mod->GainSet = 10;
        b.Mod->OutputLevelMax = 120;
        Fill(*b.I, Channels(Channel(610, 60, 45)));
        Fill(*b.M, {});
        // Runs after Fill, because the last row clears b.I and Fill needs the port.
        c.Change(b);
        // Calls the calculation directly, without the connection check before it, so the missing
        // input has to be noticed here.
        EXPECT_EQ(b.Mod->Calculate(true), crError) << c.Name;
        EXPECT_EQ(Lines(ui.Messages()), Lines(QStringList{Msg(248, ModArticle)})) << c.Name;
    }
}

TEST(Modulatore, MixerInputAndLoopThrough) {
    for (bool interactive : {true, false}) {
        TUIScope ui;
        TModBench b;
        // At the input 70 + 10 = 80 for the produced channel, well under the limit of 100, so the
        // only message left is the one about the clash at 754 MHz.
        b.Mod->Mode = TModulatore::mdGain;
        b.Mod->GainSet = 10;
        b.Mod->OutputLevelMax = 100;
        // One channel for each path of the loop-through: one it passes, one beyond its 862 MHz and
        // one that arrives inactive.
        Fill(*b.I, Channels(Channel(610, 70, 45), Channel(1550, 70, 20), Channel(474, 60, 44, false)));
        // The mixer input carries the produced channel (754 MHz), a channel beyond its bands,
        // an inactive one and one below the produced channel.
        Fill(*b.M, Channels(Channel(754, 75, 41), Channel(2000, 70, 30), Channel(698, 72, 43, false)));
        // The fourth channel, which Channels() has no room for. It is added last although its
        // frequency is the lowest, so the output can only be in order if it is sorted.
        b.M->Channels.Write().Add(Channel(490, 69, 42));
        // The distortion figures of the mixer input have to turn up at the output unchanged.
        b.M->Channels.Write().CsoTV = 62;
        b.M->Channels.Write().CtbTV = 58;
        ASSERT_EQ(b.Mod->Calculate(interactive), crDone);
        // The produced channel is 80 dBuV; the mixer's copy of 754 MHz is 75 - 2 = 73: the
        // lower one stays, reported once.
        const QStringList expected = interactive ? QStringList{Msg(17, ModArticle)} : QStringList();
        EXPECT_EQ(Lines(ui.Messages()), Lines(expected));
        if (interactive && !ui.UI.Requests().isEmpty()) {
            EXPECT_EQ(ui.UI.Requests().front().MsgKind, TMsgKind::Warning);
        }
        const TListCanaliTV& out = *b.O->Channels;
        // Four mixer channels and the produced one make four and not five, because the two at 754
        // MHz are merged into one.
        ASSERT_EQ(out.Count(), 4);
        // Sorted by frequency.
        EXPECT_DOUBLE_EQ(out.Item(0).CalcFrequency(), 490);
        EXPECT_DOUBLE_EQ(out.Item(1).CalcFrequency(), 698);
        EXPECT_DOUBLE_EQ(out.Item(2).CalcFrequency(), 754);
        EXPECT_DOUBLE_EQ(out.Item(3).CalcFrequency(), 2000);
        // 69 less the 2 dB of the mixer path. The C/N of 42 stays, since the path lowers signal
        // and noise alike.
        EXPECT_DOUBLE_EQ(out.Item(0).Level, 67);
        EXPECT_DOUBLE_EQ(out.Item(0).CN, 42);
        // The inactive channel keeps its place in the list and is not dropped.
        EXPECT_FALSE(out.Item(1).Active);
        // The weaker channel stays as a whole: with level 73 comes its C/N of 41, not the 45 of
        // the produced channel at 80.
        EXPECT_DOUBLE_EQ(out.Item(2).Level, 73);
        EXPECT_DOUBLE_EQ(out.Item(2).CN, 41);
        EXPECT_FALSE(out.Item(3).Active) << "beyond the mixer input's bands";
        EXPECT_DOUBLE_EQ(out.CsoTV, 62);
        EXPECT_DOUBLE_EQ(out.CtbTV, 58);
        EXPECT_TRUE(b.O->Calculated);
        // The loop-through passes the input on through its path.
        const TListCanaliTV& through = *b.U->Channels;
        // The loop-through keeps the input's order of 610, 1550 and 474 MHz, and the channels it
        // cannot pass stay in the list as inactive.
        ASSERT_EQ(through.Count(), 3);
        EXPECT_TRUE(b.U->Calculated);
        EXPECT_TRUE(through.Item(0).Active);
        // 570 of the 822 MHz between the two table points: 70 - 2.387 gives about 67.613. The
        // interpolation is the reason for a tolerance in place of an exact comparison.
        EXPECT_NEAR(through.Item(0).Level, 70 - (1 + 2.0 * (610 - 40) / (862 - 40)), 1e-9);
        EXPECT_DOUBLE_EQ(through.Item(0).CN, 45);
        EXPECT_FALSE(through.Item(1).Active) << "1550 MHz lies beyond the loop-through's bands";
        EXPECT_FALSE(through.Item(2).Active);
    }
}

// Works on the frequencies and the cabling only; levels and channel lists play no part in this
// check.
TEST(Modulatore, ConnectionCheckTable) {
    struct TCase {
        const char* Name;
        uint8_t Mode;
        double InputFrequency;
        double OutputFrequency;
        bool JoinMixer;
        int Result;
        int Message;
    };
    // The window edges are inside: 470 and 862 pass, 469.99 and 862.01 do not. The output window
    // holds in all modes, the input window only in modes 0 and 1, because a generator has no use
    // for its input channel. Mode 3 is refused outright. Only the missing cable has a message.
    const TCase cases[] = {
        {"both inside", 0, 610, 754, true, crDone, -1},
        {"input at the lower edge", 1, 470, 754, true, crDone, -1},
        {"input below the window", 0, 469.99, 754, true, crError, -1},
        {"input above the window", 1, 862.01, 754, true, crError, -1},
        {"a generator ignores the input window", 2, 100, 754, true, crDone, -1},
        {"output at the upper edge", 2, 610, 862, true, crDone, -1},
        {"output above the window", 2, 610, 862.01, true, crError, -1},
        {"output below the window", 0, 610, 469, true, crError, -1},
        {"a mode the article cannot have", 3, 610, 754, true, crError, -1},
        {"mixer input without cable", 0, 610, 754, false, crError, 11},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TModBench b(c.JoinMixer);
        b.Mod->Mode = c.Mode;
        // Moves the calculation frequency alone. The edges stay at 606 and 614 MHz, which shows
        // that this check goes by the calculation frequency and not by the edges.
        b.Mod->InputChannel->SetCalcFrequency(c.InputFrequency);
        b.Mod->OutputChannel->SetCalcFrequency(c.OutputFrequency);
        EXPECT_EQ(b.Mod->CheckConnections(true), c.Result) << c.Name;
        EXPECT_EQ(b.O->Connected, c.Result == crDone) << c.Name;
        const QStringList expected = c.Message < 0 ? QStringList() : QStringList{Msg(c.Message, ModArticle)};
        EXPECT_EQ(Lines(ui.Messages()), Lines(expected)) << c.Name;
    }
}

// ---------------------------------------------------------------------------------------------
// Modulators: parameters

namespace {

// The article of the parameter tests: gain 10-20 dB, automatic gain output 85-100 dBuV,
// generator 80-110 dBuV; input window 470-862, output window 470-862 in COFDM.
void SetArticle(TModulatore& m, uint8_t mode) {
    // Sets the article data but not the working values, so a test can set GainSet and OutputSet
    // before or after the call.
    m.Mode = mode;
    m.GainMax = 20;
    // For the gain and the automatic level the lower bound is the maximum less the range: 20 - 10
    // = 10 and 100 - 15 = 85. The generator's lower bound is stored directly in OutputLevelMin.
    m.GainRange = 10;
    m.AgcOutputMax = 100;
    m.AgcOutputRange = 15;
    m.OutputLevelMax = 110;
    m.OutputLevelMin = 80;
    m.InputFreqMin = 470;
    m.InputFreqMax = 862;
    m.OutputFreqMin = 470;
    m.OutputFreqMax = 862;
    m.OutputType = QStringLiteral("COFDM");
}

} // namespace

// Modes 0, 1 and 2 use different windows, and mode 0 also uses another field: GainSet there,
// OutputSet in the other two.
TEST(Modulatore, SnapshotWorkingValueTable) {
    struct TCase {
        const char* Name;
        uint8_t Mode;
        double Value;
        double Expected;
    };
    // A value outside the window becomes the maximum and not the nearest bound: 9.9 gives 20 and
    // not 10, 84.9 gives 100, 79 gives 110. Both ends belong to the window.
    const TCase cases[] = {
        {"gain inside", 0, 15, 15},
        {"gain at the bottom", 0, 10, 10},
        {"gain below", 0, 9.9, 20},
        {"gain above", 0, 20.1, 20},
        {"AGC output inside", 1, 90, 90},
        {"AGC output below", 1, 84.9, 100},
        {"AGC output at the top", 1, 100, 100},
        {"generator inside", 2, 80, 80},
        {"generator below", 2, 79, 110},
        {"generator above", 2, 111, 110},
    };
    for (const TCase& c : cases) {
        TModulatore source;
        SetArticle(source, c.Mode);
        (c.Mode == 0 ? source.GainSet : source.OutputSet) = c.Value;
        TModulatore target;
        SetArticle(target, c.Mode);
        // -1 lies outside all the windows and matches no expected value, so it shows which of the
        // two fields SetParams wrote.
        target.GainSet = -1;
        target.OutputSet = -1;
        std::unique_ptr<TParamDispositivo> snapshot = source.GetParams();
        target.SetParams(*snapshot);
        EXPECT_DOUBLE_EQ(c.Mode == 0 ? target.GainSet : target.OutputSet, c.Expected) << c.Name;
        EXPECT_DOUBLE_EQ(c.Mode == 0 ? target.OutputSet : target.GainSet, -1)
            << c.Name << ": the other value is left alone";
    }
}

// Each channel is judged by itself: one that does not fit is replaced by a default, while the
// other is still taken over.
TEST(Modulatore, SnapshotChannelsTable) {
    struct TCase {
        const char* Name;
        uint8_t Mode;
        double InputLow;  // the snapshot's input channel: edges InputLow .. InputLow + 8
        double OutputLow; // and its output channel
        bool InputKept;
        bool OutputKept;
    };
    // Both edges have to lie in the window, unlike the connection check. The input from 466 to 474
    // MHz is refused although its middle, 470, is inside, and so is the output from 858 to 866.
    // Exactly 470 to 478 and 854 to 862 still fit.
    const TCase cases[] = {
        {"both inside", 0, 606, 750, true, true},
        {"input touching both ends is inside", 1, 470, 854, true, true},
        {"input reaching below", 0, 466, 750, false, true},
        {"output reaching above", 1, 606, 858, true, false},
        {"a generator leaves its input channel", 2, 466, 750, false, true},
    };
    for (const TCase& c : cases) {
        TModulatore source;
        SetArticle(source, c.Mode);
        source.InputChannel = Channel(c.InputLow + 4, 61, 40);
        source.OutputChannel = Channel(c.OutputLow + 4, 62, 40, true, TCanaleTV::ModCOFDM);
        TModulatore target;
        SetArticle(target, c.Mode);
        // Marks the target's own channel, so that a generator which leaves it alone can be told
        // from one that copies or replaces it.
        target.InputChannel->SetName(QStringLiteral("own"));
        std::unique_ptr<TParamDispositivo> snapshot = source.GetParams();
        target.SetParams(*snapshot);
        const TCanaleTV& in = *target.InputChannel;
        if (c.Mode == 2) {
            EXPECT_EQ(in.Name(), QStringLiteral("own")) << c.Name;
        } else if (c.InputKept) {
            EXPECT_TRUE(in.SameAs(*source.InputChannel)) << c.Name;
            // The level is compared separately, so that a channel rebuilt from its frequencies
            // alone would be noticed.
            EXPECT_DOUBLE_EQ(in.Level, 61) << c.Name;
        } else {
            // The default for the input window: empty type, below 950 MHz, the built-in PAL.
            EXPECT_EQ(in.ModulationType(), TCanaleTV::ModPAL) << c.Name;
            EXPECT_DOUBLE_EQ(in.LowerEdge(), 470) << c.Name;
            EXPECT_DOUBLE_EQ(in.UpperEdge(), 478) << c.Name;
            EXPECT_DOUBLE_EQ(in.CalcFrequency(), 474) << c.Name;
            EXPECT_DOUBLE_EQ(in.VisionCarrier(), 474) << c.Name;
        }
        const TCanaleTV& out = *target.OutputChannel;
        if (c.OutputKept) {
            EXPECT_TRUE(out.SameAs(*source.OutputChannel)) << c.Name;
        } else {
            // The replacement takes its type from the article's OutputType, and starts at the
            // lower end of the output window: 470 to 478 MHz, middle 474.
            EXPECT_EQ(out.ModulationType(), TCanaleTV::ModCOFDM) << c.Name;
            EXPECT_DOUBLE_EQ(out.LowerEdge(), 470) << c.Name;
            EXPECT_DOUBLE_EQ(out.UpperEdge(), 478) << c.Name;
            EXPECT_DOUBLE_EQ(out.CalcFrequency(), 474) << c.Name;
        }
        // The two devices must not share a channel object, whichever way the target came by its
        // own.
        EXPECT_NE(&out, source.OutputChannel.get());
    }
}

// DefaultChannel builds the channel that stands in when nothing usable is given: it starts at the
// low frequency, its middle serves as calculation frequency and vision carrier, and it is
// inactive.
TEST(Modulatore, DefaultChannelTable) {
    struct TCase {
        const char* Name;
        double Low;
        const char* Type;
        bool WithSettings;
        int Expected;
        double Width;
    };
    // An empty type is decided by the frequency: satellite from 950 MHz up, terrestrial below, so
    // 949.9 still gives PAL. The width goes with the type and not with the frequency: QAM at 950
    // MHz is 8 MHz wide, QPSK 36. A satellite default at 950 therefore ends at 986 with its middle
    // at 968.
    const TCase cases[] = {
        {"given type", 950, "QAM", false, TCanaleTV::ModQAM, 8},
        {"terrestrial, built-in default", 470, "", false, TCanaleTV::ModPAL, 8},
        {"satellite, built-in default", 950, "", false, TCanaleTV::ModQPSK, 36},
        {"just below the satellite range", 949.9, "", false, TCanaleTV::ModPAL, 8},
        {"terrestrial from the settings", 470, "SECAM", true, TCanaleTV::ModSECAM, 8},
        {"satellite from the settings", 1000, "Sat.An.", true, TCanaleTV::ModSatAnalog, 36},
    };
    for (const TCase& c : cases) {
        // Made only for the rows that need it and released at the end of the row, so the settings
        // of one row do not reach the next.
        std::unique_ptr<TSettingsScope> settings;
        QString type = QString::fromLatin1(c.Type);
        if (c.WithSettings) {
            settings = std::make_unique<TSettingsScope>();
            // The same limit as in DefaultChannel decides which of the two defaults is set.
            if (c.Low >= 950)
                settings->Settings.DefaultSatModulationText = type;
            else
                settings->Settings.DefaultTerrModulationText = type;
            // The type is now in the settings only; with an empty argument the function has to
            // fetch it from there.
            type.clear();
        }
        std::unique_ptr<TCanaleTV> ch = TModulatore::DefaultChannel(c.Low, type);
        EXPECT_EQ(ch->ModulationType(), c.Expected) << c.Name;
        EXPECT_DOUBLE_EQ(ch->LowerEdge(), c.Low) << c.Name;
        EXPECT_DOUBLE_EQ(ch->UpperEdge(), c.Low + c.Width) << c.Name;
        EXPECT_DOUBLE_EQ(ch->CalcFrequency(), c.Low + c.Width / 2) << c.Name;
        EXPECT_DOUBLE_EQ(ch->VisionCarrier(), ch->CalcFrequency()) << c.Name;
        EXPECT_FALSE(ch->Active) << c.Name;
    }
}

// Covers opening the form on an existing modulator and at insertion, where Reset first puts the
// values and channels back to their starting state.
TEST(Modulatore, ParameterForm) {
    struct TCase {
        const char* Name;
        uint8_t Mode;
        bool Reset;
        bool ReadOnly;
        int FormResult;
        double Answer; // the working value the form hands back
        bool Result;
        double Value;      // the working value afterwards
        bool InputTaken;   // the form's input channel was taken
        double ShownValue; // handed to the form
        double ShownMin;
    };
    // Reset sets the working value to its maximum before the form opens, 20 dB or 110 dBuV, and a
    // cancel afterwards leaves it there. Without Reset a cancel, a read-only sheet or a refused
    // answer leaves the old 13, 88 or 95. The answer is held against the window with both ends
    // included: 100 is taken in mode 1, 21 dB and 79.5 dBuV are not.
    const TCase cases[] = {
        {"mode 0 at insertion", 0, true, false, ModalResultOk, 12, true, 12, true, 20, 10},
        {"mode 1 opened", 1, false, false, ModalResultOk, 90, true, 90, true, 88, 85},
        {"mode 2 at insertion takes no input channel", 2, true, false, ModalResultOk, 82, true, 82, false,
         110, 80},
        {"window bounds are inside", 1, false, false, ModalResultOk, 100, true, 100, true, 88, 85},
        {"cancelled after a reset keeps the reset value", 0, true, false, ModalResultCancel, 12, false, 20,
         false, 20, 10},
        {"cancelled when opened", 1, false, false, ModalResultCancel, 90, false, 88, false, 88, 85},
        {"read-only", 2, false, true, ModalResultOk, 82, false, 95, false, 95, 80},
        {"a gain above its window is refused", 0, false, false, ModalResultOk, 21, false, 13, false, 13, 10},
        {"a level below its window is refused", 2, false, false, ModalResultOk, 79.5, false, 95, false, 95,
         80},
    };
    for (const TCase& c : cases) {
        TUIScope ui;
        TModBench b;
        TModulatore& m = *b.Mod;
        // Replaces the article values of the bench, among them the limits the form is handed.
        SetArticle(m, c.Mode);
        m.GainSet = 13;
        // A starting value inside the window of its mode, 85 to 100 or 80 to 110, and different
        // from the maximum, so that a reset is visible.
        m.OutputSet = c.Mode == 1 ? 88 : 95;
        b.Net.Drawing().ReadOnly = c.ReadOnly;
        // Both copies are made outside the lambda and live until the end of the row, since the
        // lambda holds them by reference.
        const TCopyOf<TCanaleTV> input(Channel(610, 0, 0));
        const TCopyOf<TCanaleTV> output(Channel(786, 0, 0, true, TCanaleTV::ModCOFDM));
        ui.UI.AnswerForm<TModulatorParamsForm>(c.FormResult, [&](TModulatorParamsForm& f) {
            f.Value = c.Answer;
            f.InputChannel = input;
            f.OutputChannel = output;
        });
        EXPECT_EQ(m.EditParameters(&b.Net.Sheet, true, c.Reset), c.Result) << c.Name;
        EXPECT_DOUBLE_EQ(c.Mode == 0 ? m.GainSet : m.OutputSet, c.Value) << c.Name;
        EXPECT_EQ(b.Net.Sheet.FakeProject.ChangedCalls, c.Result ? 1 : 0) << c.Name;
        // The output channel is taken together with the working value in all modes, so it follows
        // the result and needs no column of its own.
        const bool outputTaken = c.Result;
        // A reset puts an empty channel in place, whose calculation frequency is 0. If the answer
        // is not taken, that empty channel stays; without a reset the bench's 754 MHz stays.
        EXPECT_DOUBLE_EQ(m.OutputChannel->CalcFrequency(), outputTaken ? 786 : (c.Reset ? 0 : 754)) << c.Name;
        // The bench's input channel is at 610 MHz like the form's. The 0 is expected only after a
        // cancelled reset in a mode that uses its input; a generator keeps the channel it had.
        EXPECT_DOUBLE_EQ(m.InputChannel->CalcFrequency(),
                         c.InputTaken ? 610 : (c.Reset && c.Mode != 2 ? 0 : 610))
            << c.Name;
        ASSERT_EQ(ui.UI.Requests().size(), 1) << c.Name;
        const TUIRequest& r = ui.UI.Requests().front();
        EXPECT_EQ(r.Text, QStringLiteral("Tfm_params_modulatore"));
        const TModulatorParamsForm& shown = r.FormAs<TModulatorParamsForm>();
        EXPECT_EQ(shown.Mode, c.Mode) << c.Name;
        EXPECT_DOUBLE_EQ(shown.Value, c.ShownValue) << c.Name;
        // The lower bound handed over is 20 - 10 = 10, 100 - 15 = 85 or the stored 80, depending
        // on the mode.
        EXPECT_DOUBLE_EQ(shown.ValueMin, c.ShownMin) << c.Name;
        EXPECT_EQ(shown.ReadOnly, c.ReadOnly) << c.Name;
        EXPECT_TRUE(shown.CancelAllowed) << c.Name;
        EXPECT_EQ(shown.OutputType, QStringLiteral("COFDM")) << c.Name;
        EXPECT_DOUBLE_EQ(shown.OutputFreqMax, 862) << c.Name;
        ASSERT_TRUE(shown.OutputChannel) << c.Name;
        EXPECT_DOUBLE_EQ(shown.OutputChannel->CalcFrequency(), c.Reset ? 0 : 754)
            << c.Name << ": a reset hands the form new empty channels";
    }
}

// An answer that no working form could give raises an error, unlike a value that merely lies
// outside its window, which is refused with false.
TEST(Modulatore, DamagedFormAnswerChangesNothing) {
    struct TCase {
        const char* Name;
        double Value;
        bool Input;
        bool Output;
    };
    // The 12 lies inside the gain window of 10 to 20, so in the first two rows the missing channel
    // is the only reason to fail. NaN and infinity come with two good channels.
    const TCase cases[] = {
        {"no input channel", 12.0, false, true},
        {"no output channel", 12.0, true, false},
        {"value that is no number", std::numeric_limits<double>::quiet_NaN(), true, true},
        {"infinite value", std::numeric_limits<double>::infinity(), true, true},
    };
    // 786 MHz differs from both channels of the bench, so a channel taken before the error would
    // be noticed.
    const TCopyOf<TCanaleTV> good(Channel(786, 0, 0));
    for (const TCase& c : cases) {
        TUIScope ui;
        TModBench b;
        SetArticle(*b.Mod, 0);
        b.Mod->GainSet = 13;
        ui.UI.AnswerForm<TModulatorParamsForm>(ModalResultOk, [&](TModulatorParamsForm& f) {
            f.Value = c.Value;
            f.InputChannel = c.Input ? good : TCopyOf<TCanaleTV>();
            f.OutputChannel = c.Output ? good : TCopyOf<TCanaleTV>();
        });
        EXPECT_THROW(b.Mod->EditParameters(&b.Net.Sheet, true, false), EStreamError) << c.Name;
        // The whole answer has to be examined before the first field is written; otherwise a bad
        // output channel would leave a new gain behind.
        EXPECT_DOUBLE_EQ(b.Mod->GainSet, 13) << c.Name;
        EXPECT_DOUBLE_EQ(b.Mod->InputChannel->CalcFrequency(), 610) << c.Name;
        EXPECT_DOUBLE_EQ(b.Mod->OutputChannel->CalcFrequency(), 754) << c.Name;
        EXPECT_EQ(b.Net.Sheet.FakeProject.ChangedCalls, 0) << c.Name;
    }
}

// ---------------------------------------------------------------------------------------------
// Records

namespace {

// The sheet's way back from a record: a real device of the same article at the holder's place,
// given the holder's parameters, connectors, orientation and UIDs.
template <class T>
std::unique_ptr<T> Rebuild(TFakeDrawing& drawing, const TDispositivo& holder, const TListPC& catalogue,
                           const std::function<void(T&)>& article, bool withUIDs) {
    // Starts from a blank device, so that whatever the record does not bring back through the
    // holder is missing in the comparison.
    auto device = std::make_unique<T>();
    // Comes before SetParams, which holds the parameters against the article's windows and bands.
    // On a device without them channels would be dropped or replaced and the record would differ.
    article(*device);
    device->Code = holder.Code;
    device->LibraryId = holder.LibraryId;
    // The ports come from the catalogue and not from the record; ApplyLoadedConnectors below then
    // puts the loaded data on them.
    device->SetPoints(catalogue.Clone());
    PlaceDevice(drawing, *device, holder.X, holder.Y, 40, 40);
    std::unique_ptr<TParamDispositivo> snapshot = holder.GetParams();
    device->SetParams(*snapshot);
    EXPECT_TRUE(device->ApplyLoadedConnectors());
    // Follows the parameters, which carry the orientation, and the connectors it has to act on.
    device->ApplyOrientation();
    device->DeviceNumber = holder.DeviceNumber;
    // Only a record written with identifiers has any to hand over, so this step depends on the
    // same flag as the saving.
    if (withUIDs) device->RestoreUIDs(holder);
    return device;
}

// Saves a placed device, reads it back as a holder and rebuilds it: the record comes back
// byte for byte.
template <class T>
QByteArray ExpectRoundTrip(T& device, const TListPC& catalogue, const std::function<void(T&)>& article,
                           TFakeDrawing& drawing, bool withUIDs) {
    // The bytes are also the return value, so that the callers can check the end of the record and
    // cut it short.
    const QByteArray bytes = DeviceRecord(device, withUIDs);
    TMemoryStream in(bytes);
    std::unique_ptr<TDispositivo> holder = T::LoadFromStream(in);
    // A reader that stopped early would leave the next device in a list starting at the wrong
    // place.
    EXPECT_EQ(in.Position(), bytes.size()) << "the whole record is read";
    EXPECT_EQ(holder->ClassName(), device.ClassName());
    EXPECT_EQ(holder->LoadedUIDs.has_value(), withUIDs);
    std::unique_ptr<T> rebuilt = Rebuild<T>(drawing, *holder, catalogue, article, withUIDs);
    // Comparing the bytes covers all the saved fields at once, including those that have no check
    // of their own here.
    EXPECT_EQ(DeviceRecord(*rebuilt, withUIDs), bytes) << (withUIDs ? "with UIDs" : "without UIDs");
    if (withUIDs) {
        EXPECT_EQ(GetUID(*rebuilt), GetUID(device));
    }
    rebuilt->SymbolFigure->FreeContactPointFigures();
    return bytes;
}

} // namespace

TEST(Sorgente, RecordRoundTripsWithAndWithoutUIDs) {
    TListPuntatori registry;
    // The global points at a local object and has to be cleared again at the end of the test.
    ListaPuntatori = &registry;
    for (bool withUIDs : {false, true}) {
        // Declared before the device list that refers to it, so that it is destroyed after the
        // list.
        TFakeSheet sheet;
        TListDispositivi devices;
        devices.Sheet = &sheet;
        TListPC catalogue;
        catalogue.Add(std::make_unique<TPuntoContattoUscitaSorgente>()).X = 40;
        // The same function equips the original and the rebuilt device. The bands have to reach
        // past 1550 MHz, or SetParams would drop the satellite channel and the records would
        // differ.
        const auto article = [](TSorgenteSegnale& s) { s.Bands->Add(47, 2150); };
        auto& source =
            static_cast<TSorgenteSegnale&>(devices.Add(std::make_unique<TSorgenteSegnale>(&devices)));
        article(source);
        source.Code = QStringLiteral("ANT");
        source.LibraryId = QStringLiteral("{L}");
        source.SetPoints(catalogue.Clone());
        PlaceDevice(sheet.FakeDrawing, source, 300, 500, 40, 40);
        // Turned before saving, so that the orientation has to come back from the record as well.
        source.Transform(stTurnHalf, true);
        source.SourceFlag = true;
        source.SourceChannels->Add(Channel(474, 80, 50));
        source.SourceChannels->Add(Channel(1550, 75.5, 18, true, TCanaleTV::ModQPSK));
        source.SourceChannels->CsoTV = 60;
        source.SourceChannels->CtbSat = 33;
        const QByteArray bytes =
            ExpectRoundTrip<TSorgenteSegnale>(source, catalogue, article, sheet.FakeDrawing, withUIDs);
        // The class's own part closes the record.
        const QByteArray tail = TRecordBytes()
                                    .Text(1, "TSorgenteSegnale")
                                    .Text(2, "1.0")
                                    .Bool(3, true)
                                    .Raw(Record(*source.SourceChannels))
                                    .Bytes();
        EXPECT_TRUE(bytes.endsWith(tail));
        // Cuts the record at all lengths short of the full one; a reader that accepted one of them
        // would hand on a half-filled device.
        ExpectEveryTruncationFails(bytes, [](TStream& s) { TSorgenteSegnale::LoadFromStream(s); });
        // The record is intact but belongs to another class, and the reader has to notice that by
        // itself.
        TMemoryStream asModulator(bytes);
        EXPECT_THROW(TModulatore::LoadFromStream(asModulator), EStreamError);
        source.SymbolFigure->FreeContactPointFigures();
    }
    // The registry ends with this function, so the global must not go on pointing at it.
    ListaPuntatori = nullptr;
}

TEST(Modulatore, RecordRoundTripsWithAndWithoutUIDs) {
    TListPuntatori registry;
    ListaPuntatori = &registry;
    // The mode decides which working value and which channels the way back takes over, so all
    // three are saved and read.
    for (uint8_t mode : {0, 1, 2}) {
        for (bool withUIDs : {false, true}) {
            TFakeSheet sheet;
            TListDispositivi devices;
            devices.Sheet = &sheet;
            TListPC catalogue;
            catalogue.Add(std::make_unique<TPuntoContattoIngresso>());
            catalogue.Add(std::make_unique<TPuntoContattoUscitaSorgente>()).X = 40;
            const auto article = [mode](TModulatore& m) { SetArticle(m, mode); };
            auto& mod = static_cast<TModulatore&>(devices.Add(std::make_unique<TModulatore>(&devices)));
            article(mod);
            mod.Code = QStringLiteral("MOD");
            mod.SetPoints(catalogue.Clone());
            PlaceDevice(sheet.FakeDrawing, mod, 300, 500, 40, 40);
            mod.Transform(stMirrorHorizontal, true);
            // Only the value the mode uses differs from 0. SetParams leaves the other one alone,
            // so a figure there would be in the first record and missing from the rebuilt
            // device's.
            mod.GainSet = mode == 0 ? 14.5 : 0;
            mod.OutputSet = mode == 0 ? 0 : 96.25;
            // A generator does not take over the input channel from a snapshot. It is left empty
            // here, as on a newly made device, or the two records would differ.
            mod.InputChannel = mode == 2 ? std::make_unique<TCanaleTV>() : Channel(610, 0, 0);
            mod.OutputChannel = Channel(754, 0, 0, false, TCanaleTV::ModCOFDM);
            mod.OutputChannel->CN = TCanaleTV::Infinite; // as every loaded channel reads it
            const QByteArray bytes =
                ExpectRoundTrip<TModulatore>(mod, catalogue, article, sheet.FakeDrawing, withUIDs);
            // Both working values are written whatever the mode, under tags 3 and 4, followed by
            // the complete records of the input and the output channel in this order.
            const QByteArray tail = TRecordBytes()
                                        .Text(1, "TModulatore")
                                        .Text(2, "1.0")
                                        .Real(3, mod.GainSet)
                                        .Real(4, mod.OutputSet)
                                        .Raw(Record(*mod.InputChannel))
                                        .Raw(Record(*mod.OutputChannel))
                                        .Bytes();
            EXPECT_TRUE(bytes.endsWith(tail)) << int(mode);
            ExpectEveryTruncationFails(bytes, [](TStream& s) { TModulatore::LoadFromStream(s); });
            TMemoryStream asSource(bytes);
            EXPECT_THROW(TSorgenteSegnale::LoadFromStream(asSource), EStreamError);
            mod.SymbolFigure->FreeContactPointFigures();
        }
    }
    ListaPuntatori = nullptr;
}

TEST(Sorgenti, DeviceListWithSourcesAndModulators) {
    // Maps the class names in the record to their loaders. The list below mixes passive devices
    // with sources, so both groups have to be registered.
    TClassRegistry<TDispositivo> classes;
    RegisterPassiveDeviceClasses(classes);
    RegisterSourceDeviceClasses(classes);
    TListDispositivi list;
    auto& source = static_cast<TSorgenteSegnale&>(list.Add(std::make_unique<TSorgenteSegnale>()));
    source.SourceChannels->Add(Channel(474, 80, 50));
    list.Add(std::make_unique<TPartitore>());
    auto& mod = static_cast<TModulatore&>(list.Add(std::make_unique<TModulatore>()));
    mod.GainSet = 7;
    mod.OutputChannel = Channel(754, 0, 0);
    TMemoryStream out;
    list.SaveToStream(out, true, false);
    const QByteArray bytes = out.Bytes();

    // Reads a device list into a new object. The round trip and the truncation check share it, so
    // both go through the same reader.
    const auto read = [&classes](TStream& s) {
        auto copy = std::make_unique<TListDispositivi>();
        ReadPolymorphicList(s, QStringLiteral("TListDispositivi"), classes,
                            [&copy](std::unique_ptr<TDispositivo> d) { copy->Add(std::move(d)); });
        return copy;
    };
    TMemoryStream in(bytes);
    std::unique_ptr<TListDispositivi> copy = read(in);
    ASSERT_EQ(copy->Count(), 3);
    // Looks at one field of each signal class, at its old position, to show that order and class
    // survive the common list.
    EXPECT_EQ(static_cast<TSorgenteSegnale&>(copy->Item(0)).SourceChannels->Count(), 1);
    EXPECT_DOUBLE_EQ(static_cast<TModulatore&>(copy->Item(2)).GainSet, 7);
    // Saving the copy again covers the rest: the second record has to equal the first.
    TMemoryStream again;
    copy->SaveToStream(again, true, false);
    EXPECT_EQ(again.Bytes(), bytes);
    ExpectEveryTruncationFails(bytes, [&read](TStream& s) { read(s); });
}

TEST(Sorgenti, DamagedOwnFieldsRaise) {
    TSorgenteSegnale source;
    source.SourceChannels->Add(Channel(474, 80, 50));
    const QByteArray sourceBytes = DeviceRecord(source, false);
    TModulatore mod;
    const QByteArray modBytes = DeviceRecord(mod, false);
    // The class name opens the part of the record the class writes itself, after the common device
    // part, so its position has to be above 0. A result of -1 would make all the offsets below
    // meaningless.
    const int sourceOwn = sourceBytes.indexOf("TSorgenteSegnale");
    const int modOwn = modBytes.indexOf("TModulatore");
    ASSERT_GT(sourceOwn, 0);
    ASSERT_GT(modOwn, 0);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        bool Source;
    };
    // Takes the bytes by value, so each case damages a copy of its own and the good record stays
    // for the next.
    const auto patched = [](QByteArray bytes, int at, char value) {
        bytes[at] = value;
        return bytes;
    };
    // Offsets after the class name: its zero, tag 2 "1.0" and its zero, then tag 3.
    const int sourceTag3 = sourceOwn + int(qstrlen("TSorgenteSegnale")) + 1 + 5;
    // For the modulator that is 11 characters, 1 zero and 5 bytes for the version, so tag 3 lies
    // 17 bytes after the start of the name.
    const int modTag3 = modOwn + int(qstrlen("TModulatore")) + 1 + 5;
    QByteArray hugeCount = sourceBytes;
    // tag 3 of the channel list: the count, made far larger than the record.
    const int listCount = sourceBytes.indexOf("TListCanaliTV") + int(qstrlen("TListCanaliTV")) + 1 + 5;
    // Four bytes follow the tag. Read lowest first they now make 2147483647, a positive number, so
    // a test for a negative count alone would let it through.
    hugeCount[listCount + 1] = char(0xFF);
    hugeCount[listCount + 2] = char(0xFF);
    hugeCount[listCount + 3] = char(0xFF);
    hugeCount[listCount + 4] = char(0x7F);
    // The false class names are as long as the real ones, so nothing in the record shifts and the
    // name is the only thing wrong. The rows with a wrong tag likewise change a single byte.
    const TCase cases[] = {
        {"source flag under another tag", patched(sourceBytes, sourceTag3, 4), true},
        {"channel list of another class", QByteArray(sourceBytes).replace("TListCanaliTV", "TListCanaliTX"),
         true},
        {"channel count beyond the record", hugeCount, true},
        {"gain under another tag", patched(modBytes, modTag3, 5), false},
        {"input channel of another class", QByteArray(modBytes).replace("TCanaleTV", "TCanaleTX"), false},
    };
    // Confirms that the computed offsets really hit tag 3. If the layout changed, the cases would
    // damage some other byte and could fail for the wrong reason.
    ASSERT_EQ(sourceBytes[sourceTag3], char(3));
    ASSERT_EQ(modBytes[modTag3], char(3));
    ASSERT_EQ(sourceBytes[listCount], char(3));
    for (const TCase& c : cases) {
        TMemoryStream in(c.Bytes);
        if (c.Source) {
            EXPECT_THROW(TSorgenteSegnale::LoadFromStream(in), EStreamError) << c.Name;
        } else {
            EXPECT_THROW(TModulatore::LoadFromStream(in), EStreamError) << c.Name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Inside a whole calculation

namespace {

// A source (474, 626 and a satellite channel) feeds modulator A (mode 0, +10 dB, 626 MHz ->
// 754 MHz COFDM) through a 2 dB cable; a generator B (90 dBuV, C/N 50 at 786 MHz) feeds A's
// mixer input. A's loop-through and its output each feed an outlet tap.
struct TChain {
    // Owns all the devices; the pointers below refer into it.
    TKitNetwork Net;
    TSorgenteSegnale* Source;
    TModulatore* A;
    TModulatore* B;
    TDerivatore* LoopTap;
    TDerivatore* OutTap;

    TChain() {
        auto source = std::make_unique<TSorgenteSegnale>(&Net.Devices);
        AddPort<TPuntoContattoUscitaSorgente>(*source);
        // Wide enough for the satellite channel at 1550 MHz, without which the source would fail
        // its connection check.
        source->Bands->Add(47, 2150);
        source->SourceChannels->Add(Channel(474, 80, 50));
        // The channel A needs is inactive in the source. The chain only works because a source
        // delivers its channels active.
        source->SourceChannels->Add(Channel(626, 78, 48, false));
        source->SourceChannels->Add(Channel(1550, 75, 17, true, TCanaleTV::ModQPSK));
        source->SourceChannels->CsoTV = 65;
        Source = &Net.Add(std::move(source), QStringLiteral("ANT"));

        auto a = std::make_unique<TModulatore>(&Net.Devices);
        SetArticle(*a, 0);
        a->GainSet = 10;
        // Overrides the 110 from SetArticle; the 86 that A puts out stays below it.
        a->OutputLevelMax = 100;
        // The edges of 622 and 630 MHz equal those of the source's channel, as the search at the
        // input requires.
        a->InputChannel = Channel(626, 0, 0);
        a->OutputChannel = Channel(754, 0, 0, false, TCanaleTV::ModCOFDM);
        auto& input = AddPort<TPuntoContattoIngresso>(*a);
        auto& loop = AddPort<TPuntoContattoUscita>(*a);
        // The loop-through is tied to the input with a flat loss of 1 dB, so the expected levels
        // need no interpolation.
        loop.Partner = &input;
        loop.PathTable->Add(40, 1);
        loop.PathTable->Add(2400, 1);
        auto& mixer = AddPort<TPuntoContattoIngressoMiscelatore>(*a);
        auto& output = AddPort<TPuntoContattoUscitaSorgente>(*a);
        // The mixer input leads to the output with a flat loss of 3 dB.
        mixer.Partner = &output;
        mixer.PathTable->Add(40, 3);
        mixer.PathTable->Add(2400, 3);
        A = &Net.Add(std::move(a), QStringLiteral("MODA"));

        auto b = std::make_unique<TModulatore>(&Net.Devices);
        SetArticle(*b, 2);
        b->OutputSet = 90;
        b->OutputCN = 50;
        b->OutputChannel = Channel(786, 0, 0, false, TCanaleTV::ModCOFDM);
        // B has the one output and no input, so nothing has to be calculated before it.
        AddPort<TPuntoContattoUscitaSorgente>(*b);
        B = &Net.Add(std::move(b), QStringLiteral("MODB"));

        // The two figures give the cable loss as their product over 100: 10 and 20 make 2 dB, 5
        // and 20 make 1 dB. The reference to the port stays valid after A was handed to Net,
        // because only its owner changed.
        Net.Join(Source->Points->Item(0), input, 10, 20);
        Net.Join(B->Points->Item(0), mixer, 5, 20);
        LoopTap = &Net.AddTap(1, 12);
        OutTap = &Net.AddTap(1, 12);
        Net.Join(loop, LoopTap->Points->Item(0), 5, 20);
        Net.Join(output, OutTap->Points->Item(0), 5, 20);
        // Closes the tap's port 1, so it is not left open. The levels are read at port 2, the
        // outlet.
        for (TDerivatore* tap : {LoopTap, OutTap})
            Net.Join(tap->Points->Item(1), Net.AddTerminator().Points->Item(0), 1, 20);
    }
};

// Writes the state of all ports as text, one line per port with the frequency, level, noise, C/N
// and active flag of its channels. Comparing two such lists compares two whole calculations, and a
// difference names the device and port by index.
QStringList PortsAsText(const TListDispositivi& devices) {
    QStringList lines;
    for (const auto& device : devices)
        for (const auto& port : *device->Points) {
            QString line = QStringLiteral("%1/%2:")
                               .arg(devices.IndexOf(device.get()))
                               .arg(device->Points->IndexOf(port.get()));
            for (const auto& c : *port->Channels)
                line += QStringLiteral(" %1=%2/%3/%4/%5")
                            .arg(c.CalcFrequency())
                            .arg(c.Level)
                            .arg(c.Noise)
                            .arg(c.CN)
                            .arg(c.Active);
            lines.append(line);
        }
    return lines;
}

} // namespace

TEST(Sorgenti, WholeCalculation) {
    TUIScope ui;
    TChain chain;
    TCalcoloDistribuzione driver(chain.Net.Project);
    // Lets messages through, so that their absence below means something.
    driver.SetInteractive(true);
    const std::vector<TDispositivo*> start = driver.GetStartDevices();
    ASSERT_TRUE(driver.Calculate()) << ui.Messages().join("\n").toStdString();
    EXPECT_TRUE(ui.Messages().isEmpty()) << ui.Messages().join("\n").toStdString();
    // A is not among them: its input and mixer input are cabled, so it has to wait for the source
    // and for B.
    const std::vector<TDispositivo*> expectedStart = {chain.Source, chain.B};
    EXPECT_EQ(driver.GetStartDevices(), expectedStart) << "the source and the stand-alone generator";

    // A's output: the generator's channel through 1 dB of cable and 3 dB of mixer path, and
    // the produced channel: 78 - 2 dB of cable + 10 dB of gain, with the source's C/N.
    const TListCanaliTV& out = *chain.A->Points->Item(3).Channels;
    // The produced channel and the generator's. The source's other channels go to the loop-through
    // and do not reach the output.
    ASSERT_EQ(out.Count(), 2);
    EXPECT_DOUBLE_EQ(out.Item(0).CalcFrequency(), 754);
    EXPECT_DOUBLE_EQ(out.Item(0).Level, 86);
    EXPECT_DOUBLE_EQ(out.Item(0).CN, 48);
    EXPECT_DOUBLE_EQ(out.Item(1).CalcFrequency(), 786);
    // 90 - 1 - 3 = 86, by chance the same as the produced channel, so the frequencies above are
    // what tells the two apart.
    EXPECT_DOUBLE_EQ(out.Item(1).Level, 86);
    EXPECT_DOUBLE_EQ(out.Item(1).CN, 50);
    // The outlets: 1 dB of cable and 12 dB of outlet path more.
    const TListCanaliTV& outlet = *chain.OutTap->Points->Item(2).Channels;
    ASSERT_EQ(outlet.Count(), 2);
    // 86 - 1 - 12 = 73.
    EXPECT_DOUBLE_EQ(outlet.Item(0).Level, 73);
    const TListCanaliTV& loopOutlet = *chain.LoopTap->Points->Item(2).Channels;
    ASSERT_EQ(loopOutlet.Count(), 3);
    // The 626 MHz channel loses 2 dB of cable, 1 dB in the loop-through, 1 dB of cable and 12 dB
    // in the tap, which leaves 62. It does not pass through the gain.
    EXPECT_DOUBLE_EQ(loopOutlet.Item(1).Level, 78 - 2 - 1 - 1 - 12);
    EXPECT_TRUE(loopOutlet.Item(1).Active) << "the source delivered its inactive channel active";
    EXPECT_DOUBLE_EQ(loopOutlet.CsoTV, 65);
    // Noise = Level - CN at every port for every channel that was computed.
    for (const auto& device : chain.Net.Devices)
        for (const auto& port : *device->Points)
            for (const auto& c : *port->Channels)
                if (c.Active) {
                    // Inactive channels are left out, since their noise and C/N need not have been
                    // computed.
                    EXPECT_NEAR(c.Noise, c.Level - c.CN, 1e-9) << device->ClassName().toStdString();
                }

    // A second run starts from ports that are already filled. Channels added to the old lists, or
    // losses applied twice, would show up as a difference.
    const QStringList first = PortsAsText(chain.Net.Devices);
    ASSERT_TRUE(driver.Calculate());
    EXPECT_EQ(PortsAsText(chain.Net.Devices), first) << "calculating twice gives identical ports";
}

TEST(Sorgenti, LoadedModulatorCarriesTheInputsCN) {
    // After a load the output channel's C/N reads infinite (it is not stored); the produced
    // channel still carries the C/N of the input channel it came from.
    for (uint8_t mode : {0, 1}) {
        // Mode 0 and mode 1 both take the C/N from the input. The channel arrives with 78 - 2 =
        // 76, which gives 86 in mode 0 and lies inside the window of 60 to 80 in mode 1, where 95
        // comes out.
        TUIScope ui;
        TChain chain;
        TModulatore& a = *chain.A;
        a.Mode = mode;
        a.AgcInputMax = 80;
        a.AgcInputRange = 20;
        a.OutputSet = 95;
        TMemoryStream out;
        a.SaveToStream(out, true, false);
        TMemoryStream in(out.Bytes());
        std::unique_ptr<TDispositivo> holder = TModulatore::LoadFromStream(in);
        const TCanaleTV& loaded = *static_cast<TModulatore&>(*holder).OutputChannel;
        EXPECT_EQ(loaded.CN, TCanaleTV::Infinite);
        // Only the loaded output channel goes into the wired modulator; the device read from the
        // record has no place in the chain.
        a.OutputChannel = loaded.Clone();
        // With noise 0 and an infinite C/N the loaded channel offers two wrong figures. The
        // produced noise has to be worked out anew: 86 - 48 = 38 in mode 0, 95 - 48 = 47 in mode
        // 1.
        a.OutputChannel->Noise = 0;
        TCalcoloDistribuzione driver(chain.Net.Project);
        ASSERT_TRUE(driver.Calculate()) << ui.Messages().join("\n").toStdString();
        const TListCanaliTV& produced = *a.Points->Item(3).Channels;
        // Looked up by frequency, since the generator's channel shares the output. The check for
        // -1 comes before the index is used.
        const int i = Find(produced, 754);
        ASSERT_GE(i, 0);
        EXPECT_DOUBLE_EQ(produced.Item(i).CN, 48) << int(mode);
        EXPECT_DOUBLE_EQ(produced.Item(i).Level - produced.Item(i).Noise, 48) << int(mode);
        // Never better than where it came from.
        EXPECT_LE(produced.Item(i).CN, chain.Source->Points->Item(0).Channels->Item(1).CN);
    }
}

TEST(Sorgenti, ModulatorFailureStopsTheCalculation) {
    TUIScope ui;
    TChain chain;
    // Without an entry under this device code the message could not quote the article that the
    // expected text contains.
    chain.Net.Sheet.FakeProject.Articles.insert(QStringLiteral("MODA"), ModArticle);
    // 78 - 2 + 10 = 86 is 1 dB above the new limit, so A fails while the source and B are in
    // order.
    chain.A->OutputLevelMax = 85; // 86 would leave
    TCalcoloDistribuzione driver(chain.Net.Project);
    EXPECT_FALSE(driver.Calculate());
    EXPECT_EQ(Lines(ui.Messages()), Lines(QStringList{Msg(247, ModArticle)}));
    // The failing device is left selected on the sheet and it is the only one, so the user is led
    // to the modulator the message is about.
    EXPECT_EQ(chain.Net.Project.Selected, std::vector<TDispositivo*>{chain.A});
}
