/*
 * Runs the passive network devices (tap, mixer, splitter, terminator, connector) through
 * connection check, level calculation, reversal, parameter dialog and stream record, without real
 * windows or files. A test builds a device in a TNet, adds its ports, places it on the fake
 * drawing and then joins neighbours by cables, because a cable is attached to the port circles.
 * Feed stands in for an upstream calculation by writing channels straight into an input, and Load
 * gives an output something to drive. The device's Calculate then turns input channels into output
 * channels through each port's partner and path table. TUIScope catches the messages and forms
 * that the interactive calls raise.
 */
#include "CableHelpers.h"
#include "DispositiviPassivi.h"
#include "Localizzazione.h"
#include "RecordBytes.h"
#include "SchematicFakes.h"

#include <gtest/gtest.h>

namespace {

// The device's point list owns the new port and the caller gets a reference to it. The order of
// the calls fixes the port indexes, on which the reversal tests rely. The default band is 40 to
// 862, so a channel at 1550 lies outside it.
template <class T>
T& AddBandedPort(TDispositivo& device, int32_t x, int32_t y, double low = 40, double high = 862) {
    auto& port = static_cast<T&>(device.Points->Add(std::make_unique<T>()));
    port.X = x;
    port.Y = y;
    port.Bands->Add(low, high);
    return port;
}

// A channel row at a calculation frequency, active at a level.
TCanaleTV& AddChannel(TListCanaliTV& list, const char* name, double f, double level, bool active = true) {
    // For C21 at 471.25 the row gets 467.25, 475.25, 471.25 and 476.75, so the calculation
    // frequency lies inside the channel's own limits.
    TCanaleTV& ch = list.AddPlanRow("B", name, f - 4, f + 4, f, f + 5.5);
    ch.Active = active;
    ch.Level = level;
    // Noise is derived from the level so that Level - Noise equals CN from the start: 80 gives a
    // noise of 35. A loss that lowers both alike must leave the 45 intact.
    ch.Noise = level - 45;
    ch.CN = 45;
    return ch;
}

// A small sheet: devices on a fake drawing, joined by valid cables; sources feed inputs.
struct TNet {
    // Members are destroyed in reverse order, so the sheet, declared first, outlives the devices
    // and cables that refer to it.
    TFakeSheet Sheet;
    TListDispositivi Devices;
    std::vector<std::unique_ptr<TCavo>> Cables;
    // Left edge of the next placed device. It grows by 200 while a device is 40 wide, so
    // neighbours do not overlap.
    int32_t NextLeft = 100;

    TNet() {
        Devices.Sheet = &Sheet;
        // Article text for the code MIX. The message tests expect this MX-2, not the code, as the
        // argument of the message.
        Sheet.FakeProject.Articles.insert(QStringLiteral("MIX"), QStringLiteral("MX-2"));
    }
    // The body runs before the members are destroyed, so the cables go first, while the circles
    // they join still exist, and the contact point figures go next, while their symbols and ports
    // still exist.
    ~TNet() {
        Cables.clear();
        for (const auto& d : Devices)
            if (d->SymbolFigure) d->SymbolFigure->FreeContactPointFigures();
    }
    template <class T> T& NewDevice(const QString& code = QStringLiteral("MIX")) {
        // The device is built with the list as its owner and then handed over to it. The returned
        // reference stays usable because the list holds the device by pointer.
        auto& device = static_cast<T&>(Devices.Add(std::make_unique<T>(&Devices)));
        device.Code = code;
        return device;
    }
    void Place(TDispositivo& device) {
        // Call this after the ports are added and before Join, Feed or Load, since those look up
        // the circles of the ports.
        PlaceDevice(Sheet.FakeDrawing, device, NextLeft, 100, 40, 40);
        NextLeft += 200;
    }
    // A cable from an output to an input; both marked connected as a cable's check does.
    void Join(TPuntoContatto& from, TPuntoContatto& to) {
        // Both ports need a circle here, so both devices must have been placed.
        Cables.push_back(Connect(Sheet.FakeDrawing, Circle(from), Circle(to)));
        from.Connected = true;
        to.Connected = true;
    }
    // A source device joined to the input, which has received the channels.
    void Feed(TPuntoContatto& input, const std::function<void(TListCanaliTV&)>& fill) {
        // The source is there only to give the cable a far end. It is not calculated itself; its
        // channels are written directly into the input.
        auto& source = NewDevice<TConnettore>(QStringLiteral("SRC"));
        auto& out = AddBandedPort<TPuntoContattoUscitaSorgente>(source, 40, 20);
        Place(source);
        Join(out, input);
        fill(input.Channels.Write());
        // Comes after the fill, because presence has to reflect the rows just added.
        input.Channels.Write().UpdatePresence();
        // Marks the input as finished, as if the device before it had already been calculated, so
        // that the device under test can go on.
        input.Calculated = true;
    }
    // A device after the output, so that the output counts as joined.
    void Load(TPuntoContatto& output) {
        auto& sink = NewDevice<TTerminatore>(QStringLiteral("TERM"));
        auto& in = AddBandedPort<TPuntoContattoIngresso>(sink, 0, 20);
        Place(sink);
        Join(output, in);
    }
};

// A two-input mixer: two mixer inputs partnered with the common output.
struct TMixer {
    // Plain pointers into the net, which owns the device and its ports. A reversal replaces the
    // ports, so In1, In2 and Out are meant for use before SetParams changes the direction.
    TMiscelatore* Device;
    TPuntoContattoIngressoMiscelatore* In1;
    TPuntoContattoIngressoMiscelatore* In2;
    TPuntoContattoUscitaSorgente* Out;
};

// The ports get the indexes 0 and 1 for the inputs and 2 for the common output. Both ends of the
// path table carry the same loss, so it is flat from 40 to 862: with a loss of 2, a level of 72
// leaves as 70 at whatever frequency in that range.
TMixer MakeMixer(TNet& net, double loss1, double loss2, bool dualUse = true) {
    auto& mixer = net.NewDevice<TMiscelatore>();
    mixer.DualUse = dualUse;
    auto& in1 = AddBandedPort<TPuntoContattoIngressoMiscelatore>(mixer, 0, 10);
    auto& in2 = AddBandedPort<TPuntoContattoIngressoMiscelatore>(mixer, 0, 30);
    auto& out = AddBandedPort<TPuntoContattoUscitaSorgente>(mixer, 40, 20);
    for (auto* in : {&in1, &in2}) {
        // The partner link sits on the input side in a combiner, whereas in the tap and the
        // splitter the outputs point to their input.
        in->Partner = &out;
        in->PathTable->Add(40, in == &in1 ? loss1 : loss2);
        in->PathTable->Add(862, in == &in1 ? loss1 : loss2);
    }
    return TMixer{&mixer, &in1, &in2, &out};
}

} // namespace

// Checks interpolation in the path table. The outlet's table runs from 10 at 470 to 12 at 862, and
// 666 is exactly halfway (196 of 392), so the loss is 11 and 80 becomes 69.
TEST(Derivatore, OutletLevelFromThePathTable) {
    TUIScope ui;
    TNet net;
    auto& tap = net.NewDevice<TDerivatore>();
    auto& in = AddBandedPort<TPuntoContattoIngresso>(tap, 0, 20);
    auto& through = AddBandedPort<TPuntoContattoUscita>(tap, 40, 20);
    auto& outlet = AddBandedPort<TPuntoContattoUscitaUtente>(tap, 20, 40);
    through.Partner = &in;
    through.PathTable->Add(40, 1);
    through.PathTable->Add(862, 2);
    outlet.Partner = &in;
    outlet.PathTable->Add(470, 10);
    outlet.PathTable->Add(862, 12);
    net.Place(tap);
    net.Feed(in, [](TListCanaliTV& l) {
        AddChannel(l, "C45", 666, 80);
        // Chosen above the 862 limit of the outlet's band, so the row must still be listed at the
        // outlet but switched off.
        AddChannel(l, "SAT", 1550, 75);
        l.CsoTV = 58;
    });
    net.Load(through);
    EXPECT_EQ(tap.CheckConnections(true), crDone);
    // The outlet has no cable in this test, unlike the through port, yet the check is expected to
    // mark it connected.
    EXPECT_TRUE(outlet.Connected) << "the class pattern marks every port";
    EXPECT_EQ(tap.Calculate(true), crDone);
    ASSERT_EQ(outlet.Channels->Count(), 2);
    const TCanaleTV& tv = outlet.Channels->Item(0);
    EXPECT_DOUBLE_EQ(tv.Level, 69) << "80 - 11 dB at 666 MHz";
    EXPECT_DOUBLE_EQ(tv.CN, 45);
    // The noise must drop with the level: 35 - 11 = 24, and 69 - 24 is still 45.
    EXPECT_DOUBLE_EQ(tv.Level - tv.Noise, 45);
    const TCanaleTV& sat = outlet.Channels->Item(1);
    EXPECT_EQ(sat.Name(), QStringLiteral("SAT")) << "present at the output";
    EXPECT_FALSE(sat.Active) << "outside the outlet's 40-862 MHz band";
    // The through port has its own table, 1 at 40 and 2 at 862, which gives a loss of about 1.76
    // at 666 and a level of about 78.24.
    EXPECT_DOUBLE_EQ(through.Channels->Item(0).Level, 80 - (1 + (666.0 - 40) / (862 - 40)));
    EXPECT_TRUE(outlet.Calculated);
    EXPECT_TRUE(through.Calculated);
    EXPECT_EQ(outlet.Channels->CsoTV, 58) << "intermodulation copied";
    EXPECT_TRUE(ui.Messages().isEmpty());
}

// An in/out port takes its role from what its cable leads to. Both ports here are joined to plain
// inputs, so both act as outputs, and only the partnered one has a source to take channels from.
TEST(Derivatore, InOutPortsFollowTheirDirection) {
    TNet net;
    auto& tap = net.NewDevice<TDerivatore>();
    auto& in = AddBandedPort<TPuntoContattoIngresso>(tap, 0, 20);
    auto& sending = AddBandedPort<TPuntoContattoInOut>(tap, 40, 10);
    auto& alone = AddBandedPort<TPuntoContattoInOut>(tap, 40, 30);
    sending.Partner = &in;
    sending.PathTable->Add(40, 4);
    sending.PathTable->Add(862, 4);
    net.Place(tap);
    net.Feed(in, [](TListCanaliTV& l) { AddChannel(l, "C21", 471.25, 70); });
    net.Load(sending);
    net.Load(alone);
    ASSERT_EQ(sending.ResolveDirection(), ioActsAsOutput);
    ASSERT_EQ(alone.ResolveDirection(), ioActsAsOutput);
    EXPECT_EQ(tap.CheckConnections(false), crDone);
    EXPECT_EQ(tap.Calculate(false), crDone);
    ASSERT_EQ(sending.Channels->Count(), 1);
    // The flat loss of 4 turns 70 into 66.
    EXPECT_DOUBLE_EQ(sending.Channels->Item(0).Level, 66);
    EXPECT_EQ(alone.Channels->Count(), 0) << "no partner, no source: the list stays empty";
    EXPECT_TRUE(alone.Calculated);
}

// C21 and C40 reach both inputs, while C5 reaches only the second. Two channels clash but a single
// message is expected, and only in interactive mode; the merged levels must be the same in both
// modes.
TEST(Miscelatore, DuplicatesMergeToTheLowerLevelWithOneMessage) {
    for (bool interactive : {true, false}) {
        TUIScope ui;
        TNet net;
        // Unequal losses make equal input levels differ at the output: 72 - 2 = 70 from the first
        // input and 72 - 6 = 66 from the second.
        TMixer m = MakeMixer(net, 2, 6);
        net.Place(*m.Device);
        net.Feed(*m.In1, [](TListCanaliTV& l) {
            AddChannel(l, "C21", 471.25, 72);
            AddChannel(l, "C40", 623.25, 72);
            l.CsoTV = 60;
        });
        net.Feed(*m.In2, [](TListCanaliTV& l) {
            AddChannel(l, "C5", 175.25, 72);
            AddChannel(l, "C21", 471.25, 72);
            AddChannel(l, "C40", 623.25, 72);
            l.CsoTV = 55;
        });
        net.Load(*m.Out);
        EXPECT_EQ(m.Device->CheckConnections(interactive), crDone);
        EXPECT_EQ(m.Device->Calculate(interactive), crDone);
        const TListCanaliTV& out = *m.Out->Channels;
        ASSERT_EQ(out.Count(), 3);
        // C5 comes from the second input but has the lowest frequency, so its first place shows
        // that the merged list is sorted rather than appended.
        EXPECT_EQ(out.Item(0).Name(), QStringLiteral("C5")) << "sorted by frequency";
        EXPECT_DOUBLE_EQ(out.Item(0).Level, 66);
        EXPECT_DOUBLE_EQ(out.Item(1).Level, 66) << "70 and 66 after the paths: the lower stays";
        EXPECT_DOUBLE_EQ(out.Item(2).Level, 66);
        EXPECT_TRUE(m.Out->Calculated);
        EXPECT_EQ(out.CsoTV, 55) << "the inputs' figures are merged: the worst stays";
        // The silent run must leave the message list empty even though the same duplicates were
        // merged.
        EXPECT_EQ(ui.Messages(), interactive ? QStringList{Message(17, "MX-2")} : QStringList{});
    }
}

TEST(Miscelatore, ActiveChannelWinsOverInactiveWithoutMessage) {
    TUIScope ui;
    TNet net;
    TMixer m = MakeMixer(net, 2, 2);
    net.Place(*m.Device);
    net.Feed(*m.In1, [](TListCanaliTV& l) { AddChannel(l, "C21", 471.25, 72); });
    // The inactive copy would arrive at 58, below the active one's 70. If the lower-level rule
    // were applied to it, the channel would come out at 58, so this row proves that activity is
    // weighed before level.
    net.Feed(*m.In2, [](TListCanaliTV& l) { AddChannel(l, "C21", 471.25, 60, false); });
    net.Load(*m.Out);
    EXPECT_EQ(m.Device->Calculate(true), crDone);
    ASSERT_EQ(m.Out->Channels->Count(), 1);
    EXPECT_TRUE(m.Out->Channels->Item(0).Active);
    EXPECT_DOUBLE_EQ(m.Out->Channels->Item(0).Level, 70);
    EXPECT_TRUE(ui.Messages().isEmpty());

    // A channel outside the common output's bands arrives switched off.
    TNet net2;
    TMixer m2 = MakeMixer(net2, 2, 2);
    // Replaces the default 40 to 862 band of the output, which leaves C21 at 471.25 outside and
    // SAT at 1550 inside.
    m2.Out->Bands->Clear();
    m2.Out->Bands->Add(950, 2150);
    // Extends the table past 862 so that 1550 falls between two points with a loss of 2, giving 72
    // - 2 = 70.
    m2.In2->PathTable->Add(2150, 2);
    net2.Place(*m2.Device);
    net2.Feed(*m2.In1, [](TListCanaliTV& l) { AddChannel(l, "C21", 471.25, 72); });
    net2.Feed(*m2.In2, [](TListCanaliTV& l) { AddChannel(l, "SAT", 1550, 72); });
    EXPECT_EQ(m2.Device->Calculate(true), crDone);
    ASSERT_EQ(m2.Out->Channels->Count(), 2);
    EXPECT_FALSE(m2.Out->Channels->Item(0).Active);
    // The second input still has its 40 to 862 band, so it is the output's band, not the input's,
    // that decides whether SAT stays active.
    EXPECT_TRUE(m2.Out->Channels->Item(1).Active);
    EXPECT_DOUBLE_EQ(m2.Out->Channels->Item(1).Level, 70);
}

// The expected result follows the current use, not the class: a mixer turned round is treated as a
// splitter and the other way about. A combiner's free input gives crNotReady without a message, a
// splitter's gives crError with message 11.
TEST(Passivi, WhichInputsMustBeConnected) {
    // One input of two left free: a combiner waits for it, a splitter reports it.
    struct Case {
        const char* Name;
        bool Mixer;
        bool Normal;
        int Expected;
        bool Message;
    };
    const Case cases[] = {
        {"mixer", true, true, crNotReady, false},
        {"mixer used as splitter", true, false, crError, true},
        {"splitter", false, true, crError, true},
        {"splitter used as combiner", false, false, crNotReady, false},
    };
    for (const Case& c : cases) {
        TUIScope ui;
        TNet net;
        TDispositivoReversibile* device = nullptr;
        if (c.Mixer) {
            TMixer m = MakeMixer(net, 1, 1);
            // In normal direction this is just one more output and gets a load. After the reversal
            // it becomes an input beside the former common output, and it is the one left free.
            AddBandedPort<TPuntoContattoUscitaSorgente>(*m.Device, 40, 30); // a second input when reversed
            device = m.Device;
        } else {
            auto& splitter = net.NewDevice<TPartitore>();
            auto& in = AddBandedPort<TPuntoContattoIngresso>(splitter, 0, 20);
            for (int32_t y : {10, 30}) {
                auto& out = AddBandedPort<TPuntoContattoUscita>(splitter, 40, y);
                out.Partner = &in;
            }
            // Index 3, the input that stays free when the splitter is used normally, since only
            // the first input found is fed.
            AddBandedPort<TPuntoContattoIngresso>(splitter, 20, 0);
            // Moves the partners of outputs 1 and 2 from the first input to this free one, so the
            // outputs depend on a port without a cable.
            for (int i = 1; i < 3; ++i)
                static_cast<TPuntoContattoUscita&>(splitter.Points->Item(i)).Partner =
                    &splitter.Points->Item(3);
            device = &splitter;
        }
        // Must be set before SetParams, because without dual use the direction stays normal.
        device->DualUse = true;
        // The direction is changed as the program's parameters are: take a snapshot, alter it and
        // apply it. SetParams is the step that rebuilds the ports.
        auto snapshot = device->GetParams();
        static_cast<TParamDirezione&>(*snapshot).NormalDirection = c.Normal;
        device->SetParams(*snapshot);
        // Placed only after the reversal, so the circles belong to the ports now in the list.
        net.Place(*device);
        // Feed the first input of the current layout and load every output.
        bool fed = false;
        // Feed and Load add devices to the net, not ports to this device, so the list being walked
        // does not change.
        for (const auto& port : *device->Points) {
            if (port->IsInputRole() || port->Kind == cpIngresso || port->Kind == cpIngressoMiscelatore) {
                // Only the first input is fed; later ones fall through this branch without a
                // cable, which is the situation under test.
                if (!fed) net.Feed(*port, [](TListCanaliTV& l) { AddChannel(l, "C21", 471.25, 70); });
                fed = true;
            } else {
                net.Load(*port);
            }
        }
        EXPECT_EQ(device->CheckConnections(true), c.Expected) << c.Name;
        EXPECT_EQ(ui.Messages(), c.Message ? QStringList{Message(11, "MX-2")} : QStringList{}) << c.Name;
    }
}

// Follows one mixer through the reversal: port classes, indexes, partners, geometry, path tables
// and circles, and then a calculation in the new direction. The second half turns a splitter the
// other way.
TEST(Passivi, ReversalOfMixerAndSplitter) {
    TNet net;
    TMixer m = MakeMixer(net, 3, 5);
    // Set on one input only, to see that a reversal carries the connector type over to the port
    // that replaces it.
    m.In1->ConnectorType = QStringLiteral("TCavoCoassiale");
    // Placed before the reversal this time, so that SetParams has existing circles to replace.
    net.Place(*m.Device);
    // Read now, because the port behind In1 is replaced by SetParams.
    const QString oldUid = GetUID(*m.In1);
    auto snapshot = m.Device->GetParams();
    static_cast<TParamMiscelatore&>(*snapshot).NormalDirection = false;
    m.Device->SetParams(*snapshot);
    EXPECT_FALSE(m.Device->NormalDirection);
    const TListPC& ports = *m.Device->Points;
    ASSERT_EQ(ports.Count(), 3);
    EXPECT_EQ(ports.Item(0).ClassName(), QStringLiteral("TPuntoContattoUscita"));
    EXPECT_EQ(ports.Item(1).ClassName(), QStringLiteral("TPuntoContattoUscita"));
    EXPECT_EQ(ports.Item(2).ClassName(), QStringLiteral("TPuntoContattoIngresso"));
    EXPECT_EQ(ports.Item(0).GetPartner(), &ports.Item(2)) << "partnered with the former common output";
    EXPECT_EQ(ports.Item(1).GetPartner(), &ports.Item(2));
    EXPECT_EQ(ports.Item(0).ConnectorType, QStringLiteral("TCavoCoassiale"));
    EXPECT_EQ(ports.Item(1).Y, 30);
    // The second input's flat loss of 5 has moved to the output that takes its place, which keeps
    // index 1 and the same Y.
    EXPECT_DOUBLE_EQ(ports.Item(1).GetPathTable()->GetValueAt(470), 5);
    EXPECT_EQ(ports.Item(2).Bands->Count(), 1);
    EXPECT_NE(GetUID(ports.Item(0)), oldUid) << "new ports";
    EXPECT_EQ(ports.Owner, m.Device);
    auto* symbol = static_cast<TFakeSymbol*>(m.Device->SymbolFigure);
    ASSERT_EQ(symbol->Circles.size(), 3u) << "new circles for the new ports";
    for (int i = 0; i < 3; ++i) {
        // The link is checked both ways: each port knows its circle and each circle its port, in
        // the same order.
        EXPECT_EQ(ports.Item(i).Figure, symbol->Circles[i]);
        EXPECT_EQ(symbol->Circles[i]->Port(), &ports.Item(i));
    }
    EXPECT_TRUE(ports.IsValid());

    // Used as a splitter it now splits.
    net.Feed(ports.Item(2), [](TListCanaliTV& l) { AddChannel(l, "C21", 471.25, 70); });
    net.Load(ports.Item(0));
    net.Load(ports.Item(1));
    EXPECT_EQ(m.Device->CheckConnections(true), crDone);
    EXPECT_EQ(m.Device->Calculate(true), crDone);
    // The losses now act from the common input outwards: 70 - 3 = 67 here and 70 - 5 = 65 at the
    // second output.
    EXPECT_DOUBLE_EQ(ports.Item(0).Channels->Item(0).Level, 67);
    EXPECT_DOUBLE_EQ(ports.Item(1).Channels->Item(0).Level, 65);

    // A splitter reversed into a combiner; a port of another kind moves over as it is.
    TPartitore splitter;
    // This splitter has no sheet, list or symbol, so the reversal must also work on a device that
    // is not on a drawing.
    splitter.DualUse = true;
    auto& in = AddBandedPort<TPuntoContattoIngresso>(splitter, 0, 20);
    auto& out = AddBandedPort<TPuntoContattoUscita>(splitter, 40, 20);
    out.Partner = &in;
    TPuntoContatto& passive = AddBandedPort<TPuntoContattoPassivo>(splitter, 20, 0);
    auto splitSnapshot = splitter.GetParams();
    static_cast<TParamPartitore&>(*splitSnapshot).NormalDirection = false;
    splitter.SetParams(*splitSnapshot);
    ASSERT_EQ(splitter.Points->Count(), 3);
    EXPECT_EQ(splitter.Points->Item(0).ClassName(), QStringLiteral("TPuntoContattoUscitaSorgente"));
    EXPECT_EQ(splitter.Points->Item(1).ClassName(), QStringLiteral("TPuntoContattoIngressoMiscelatore"));
    EXPECT_EQ(splitter.Points->Item(1).GetPartner(), &splitter.Points->Item(0));
    // Compares addresses: the passive port must be the same object, whereas the input and the
    // output are replaced by ports of other classes.
    EXPECT_EQ(&splitter.Points->Item(2), &passive);
    EXPECT_TRUE(splitter.Combines());
}

// DualUse is left at its default, so a snapshot asking for the reversed direction must be ignored,
// leaving both the flag and the class of the port as they were.
TEST(Passivi, DirectionStaysNormalWithoutDualUse) {
    for (bool mixer : {true, false}) {
        std::unique_ptr<TDispositivoReversibile> device;
        if (mixer)
            device = std::make_unique<TMiscelatore>();
        else
            device = std::make_unique<TPartitore>();
        AddBandedPort<TPuntoContattoIngresso>(*device, 0, 0);
        auto snapshot = device->GetParams();
        static_cast<TParamDirezione&>(*snapshot).NormalDirection = false;
        device->SetParams(*snapshot);
        EXPECT_TRUE(device->NormalDirection);
        EXPECT_EQ(device->Points->Item(0).ClassName(), QStringLiteral("TPuntoContattoIngresso"));
    }
}

// These devices have nothing to write: Calculate only marks the ports finished, and an empty
// channel list is not an error.
TEST(Passivi, TerminatorAndConnectorWriteNoChannels) {
    TNet net;
    auto& terminator = net.NewDevice<TTerminatore>();
    auto& closed = AddBandedPort<TPuntoContattoIngresso>(terminator, 0, 0);
    net.Place(terminator);
    net.Feed(closed, [](TListCanaliTV& l) { AddChannel(l, "C21", 471.25, 70); });
    closed.Channels.Write().Clear(); // what the driver left: the cable has not written yet
    EXPECT_EQ(terminator.CheckConnections(true), crDone);
    EXPECT_EQ(terminator.Calculate(true), crDone);
    EXPECT_TRUE(closed.Calculated);
    EXPECT_EQ(closed.Channels->Count(), 0);

    // A terminator as a start device: its only port an in/out port feeding an input.
    auto& start = net.NewDevice<TTerminatore>();
    // With its only port feeding an input, the device has no input to wait for and must still
    // finish with crDone.
    auto& inout = AddBandedPort<TPuntoContattoInOut>(start, 0, 0);
    net.Place(start);
    net.Load(inout);
    EXPECT_EQ(start.CheckConnections(true), crDone);
    EXPECT_EQ(start.Calculate(true), crDone);
    EXPECT_TRUE(inout.Calculated);
    EXPECT_EQ(inout.Channels->Count(), 0);

    TConnettore connector;
    AddBandedPort<TPuntoContattoIngresso>(connector, 0, 0); // no circle, no cable: nothing is checked
    AddBandedPort<TPuntoContattoUscita>(connector, 10, 0);
    EXPECT_EQ(connector.CheckConnections(true), crDone);
    EXPECT_EQ(connector.Calculate(true), crDone);
    // Success without a cable must not set any flag: both ports stay unconnected and uncalculated.
    for (const auto& port : *connector.Points) {
        EXPECT_FALSE(port->Connected);
        EXPECT_FALSE(port->Calculated);
        EXPECT_EQ(port->Channels->Count(), 0);
    }
}

// EditParameters is expected to ask only when Reset and DualUse are both set. The direction
// changes only if the form is accepted on a sheet that can be written.
TEST(Passivi, DirectionDialog) {
    struct Case {
        const char* Name;
        bool Reset;
        bool DualUse;
        bool ReadOnly;
        // FormResult and Answer script the user: the button that closes the form and the direction
        // chosen in it. The last three fields are what must come out.
        int FormResult;
        bool Answer;
        bool Result;
        bool FormShown;
        bool Direction;
    };
    const Case cases[] = {
        {"opening the symbol asks nothing", false, true, false, ModalResultOk, false, false, false, true},
        {"no dual use", true, false, false, ModalResultOk, false, true, false, true},
        {"confirmed as reversed", true, true, false, ModalResultOk, false, true, true, false},
        {"confirmed as normal", true, true, false, ModalResultOk, true, true, true, true},
        {"cancelled", true, true, false, ModalResultCancel, false, false, true, true},
        {"read-only sheet", true, true, true, ModalResultOk, false, false, true, true},
    };
    for (bool mixer : {true, false}) {
        for (const Case& c : cases) {
            TUIScope ui;
            TNet net;
            net.Sheet.FakeDrawing.ReadOnly = c.ReadOnly;
            net.Sheet.FakeProject.Symbol = QByteArray("symbol");
            TDispositivoReversibile& device =
                mixer ? static_cast<TDispositivoReversibile&>(net.NewDevice<TMiscelatore>())
                      : net.NewDevice<TPartitore>();
            device.DualUse = c.DualUse;
            // The answer is registered before EditParameters runs, since the form is answered
            // during that call.
            ui.UI.AnswerForm<TDirectionForm>(c.FormResult,
                                             [&c](TDirectionForm& f) { f.NormalDirection = c.Answer; });
            EXPECT_EQ(device.EditParameters(&net.Sheet, true, c.Reset), c.Result) << c.Name;
            EXPECT_EQ(device.NormalDirection, c.Direction) << c.Name;
            EXPECT_EQ(ui.UI.Requests().size(), c.FormShown ? 1 : 0) << c.Name;
            if (c.FormShown) {
                const TUIRequest& r = ui.UI.Requests().front();
                EXPECT_EQ(r.Text, mixer ? QStringLiteral("Tfm_params_miscelatore")
                                        : QStringLiteral("Tfm_params_partitore"));
                EXPECT_EQ(r.FormAs<TDirectionForm>().Symbol, QByteArray("symbol"));
                EXPECT_EQ(r.FormAs<TDirectionForm>().ReadOnly, c.ReadOnly);
                // True even in the row answered with reversed, so the request shows the form as it
                // was opened, with the device's own direction, before the answer was filled in.
                EXPECT_TRUE(r.FormAs<TDirectionForm>().NormalDirection);
            }
            // A change is counted when the form is accepted, even if the direction stays normal.
            // Without dual use the call succeeds but no form was shown, so the project stays
            // unchanged.
            EXPECT_EQ(net.Sheet.FakeProject.ChangedCalls, c.Result && c.FormShown ? 1 : 0) << c.Name;
        }
    }
}

// Fixes the layout of the record's end, its reading back, and its refusal when a tag or the class
// name does not fit.
TEST(Passivi, DirectionRecord) {
    TMiscelatore mixer;
    mixer.NormalDirection = false;
    TMemoryStream out;
    mixer.SaveToStream(out, false, false);
    const QByteArray bytes = out.Bytes();
    // Only the tail is compared, so whatever is written ahead of these three tagged fields is left
    // open.
    EXPECT_TRUE(bytes.endsWith(TRecordBytes().Text(1, "TMiscelatore").Text(2, "1.0").Bool(3, false).Bytes()));
    TMemoryStream in(bytes);
    auto copy = TMiscelatore::LoadFromStream(in);
    EXPECT_FALSE(static_cast<TMiscelatore&>(*copy).NormalDirection);
    QByteArray wrongTag = bytes;
    // The record ends with the tag and the value of the direction field, so the last byte but one
    // is tag 3; making it 4 must stop the loading.
    wrongTag[wrongTag.size() - 2] = 4;
    TMemoryStream bad(wrongTag);
    EXPECT_THROW(TMiscelatore::LoadFromStream(bad), EStreamError);
    // Uses the intact bytes: the record names TMiscelatore, so reading it as a splitter must fail
    // on the class alone.
    TMemoryStream asSplitter(bytes);
    EXPECT_THROW(TPartitore::LoadFromStream(asSplitter), EStreamError);
}
