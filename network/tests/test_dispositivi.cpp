/*
 * Exercises network devices, mostly TDerivatore, against fake sheets, drawings and UI, so that no
 * real project or window is needed. A usual case adds ports to a device, places it on a fake
 * drawing, which gives the ports their circles, perhaps joins circles with a cable, and then looks
 * at the result code, the geometry or the recorded messages. Channel lists and stream records are
 * tested on their own, the records byte by byte and through a rebuild that follows the sheet's
 * order of steps. Order matters throughout: ports come before placing, orientation after it, and
 * circles and labels are freed while their devices and drawing still exist. Two tests also set the
 * global ListaPuntatori to a local registry and must clear it again before they end.
 */
#include "CableHelpers.h"
#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "Localizzazione.h"
#include "RecordBytes.h"
#include "SchematicFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>

namespace {

// The device's Points list takes ownership of the port and the caller keeps a reference to it. X
// and Y are offsets from the symbol's top-left corner, not sheet coordinates. Call it before
// PlaceDevice, because the circles are made for the ports found at that moment.
template <class T> TPuntoContatto& AddPort(TDispositivo& device, int32_t x, int32_t y) {
    TPuntoContatto& port = device.Points->Add(std::make_unique<T>());
    port.X = x;
    port.Y = y;
    return port;
}

// A sheet with a device list, the project knowing article "A1" as "TAP-410".
struct TSheetFixture {
    // Declared before Devices on purpose: members are destroyed in reverse order, so the device
    // list goes first, while the sheet its Sheet pointer refers to still exists.
    TFakeSheet Sheet;
    TListDispositivi Devices;
    TSheetFixture() {
        Devices.Sheet = &Sheet;
        Sheet.FakeProject.Articles.insert(QStringLiteral("A1"), QStringLiteral("TAP-410"));
    }
    // The list is passed to the device's constructor as well as given ownership, so the device can
    // reach the sheet and draw its number from the project. The cast is valid because the object
    // added is exactly a T. Code "A1" makes GetArticle resolve to "TAP-410", the name that the
    // expected messages contain.
    template <class T = TDerivatore> T& NewDevice() {
        auto& device = static_cast<T&>(Devices.Add(std::make_unique<T>(&Devices)));
        device.Code = QStringLiteral("A1");
        return device;
    }
    TFakeDrawing& Drawing() { return Sheet.FakeDrawing; }
};

} // namespace

// Numbers are handed out when a device is constructed with a list that has a sheet: starting at
// 41, the first device gets 41 and the second 42. A device constructed without a list has no
// project to ask and stays at 0.
TEST(Dispositivo, CreationOnASheetTakesTheProjectsNextNumber) {
    TSheetFixture f;
    f.Sheet.FakeProject.NextNumber = 41;
    TDerivatore& a = f.NewDevice();
    TDerivatore& b = f.NewDevice();
    EXPECT_EQ(a.DeviceNumber, 41);
    EXPECT_EQ(b.DeviceNumber, 42);
    EXPECT_EQ(a.GetArticle(), QStringLiteral("TAP-410"));
    EXPECT_EQ(a.Points->Owner, &a);
    TDerivatore loose;
    EXPECT_EQ(loose.DeviceNumber, 0) << "not on a sheet";
    EXPECT_EQ(loose.GetArticle(), QString());
}

// Runs each row twice, interactive and silent. The result code must be the same both times; only
// the interactive run may leave a message.
TEST(Dispositivo, BaseConnectionCheckTable) {
    // What the port's circle leads to: no cable at all, another device's port, a bare node, or a
    // cable whose path does not touch this circle.
    enum TFar { None, Port, Node, Foreign };
    struct Case {
        const char* Name;
        uint8_t Kind;
        bool HasFigure;
        TFar Far;
        QString CableClass;
        bool Valid;
        QString ConnectorType;
        int Expected;
        int Message; // 0: none
    };
    const QString coax = QStringLiteral("TCavoCoassiale");
    const QString fibre = QStringLiteral("TFibraOttica");
    // The rows fall into four failures. Message 13 is for a port that has to be joined but reaches
    // no other port, where an invalid cable or one ending on a node counts like none; 14 is for a
    // port with no circle, or a circle that is not an end of its cable's path; 15 is for a cable
    // that the port's connector type does not take; 12 is for two in/out ports facing each other.
    // Outlets, inputs and passive points may stay free.
    const Case cases[] = {
        {"user outlet left free", cpUscitaUtente, true, None, coax, true, ConnectorAny, crDone, 0},
        {"input left free", cpIngresso, true, None, coax, true, ConnectorAny, crDone, 0},
        {"passive point left free", cpPassivo, true, None, coax, true, ConnectorAny, crDone, 0},
        {"output left free", cpUscita, true, None, coax, true, ConnectorAny, crError, 13},
        {"amplifier output left free", cpUscitaAmpli, true, None, coax, true, ConnectorAny, crError, 13},
        {"source output left free", cpUscitaSorgente, true, None, coax, true, ConnectorAny, crError, 13},
        {"output with an invalid cable", cpUscita, true, Port, coax, false, ConnectorAny, crError, 13},
        {"output joined", cpUscita, true, Port, coax, true, ConnectorAny, crDone, 0},
        {"port without circle", cpUscitaUtente, false, None, coax, true, ConnectorAny, crError, 14},
        {"coaxial port, fibre cable", cpUscita, true, Port, fibre, true, coax, crError, 15},
        {"coaxial port, coaxial cable", cpUscita, true, Port, coax, true, coax, crDone, 0},
        {"any cable, fibre", cpUscita, true, Port, fibre, true, ConnectorAny, crDone, 0},
        {"bundle port, bundle of another count", cpIngresso, true, Port,
         QStringLiteral("TCavoCoassialeMultiplo"), true, QStringLiteral("TCavoCoassialeMultiplo"), crError,
         15},
        {"output whose cable ends on a node", cpUscita, true, Node, coax, true, ConnectorAny, crError, 13},
        {"outlet whose cable ends on a node", cpUscitaUtente, true, Node, coax, true, ConnectorAny, crDone,
         0},
        {"circle not at an end of the path", cpUscitaUtente, true, Foreign, coax, true, ConnectorAny, crError,
         14},
        {"in/out left free", cpInOut, true, None, coax, true, ConnectorAny, crError, 13},
        {"in/out facing an in/out", cpInOut, true, Port, coax, true, ConnectorAny, crError, 12},
    };
    for (bool interactive : {true, false}) {
        for (const Case& c : cases) {
            // A new scope for each row, so the messages compared below come from this row alone.
            TUIScope ui;
            TSheetFixture f;
            TDerivatore& device = f.NewDevice();
            TPuntoContatto* port = nullptr;
            switch (c.Kind) {
            case cpUscitaUtente:
                port = &AddPort<TPuntoContattoUscitaUtente>(device, 40, 10);
                break;
            case cpIngresso:
                port = &AddPort<TPuntoContattoIngresso>(device, 40, 10);
                break;
            case cpPassivo:
                port = &AddPort<TPuntoContattoPassivo>(device, 40, 10);
                break;
            case cpUscita:
                port = &AddPort<TPuntoContattoUscita>(device, 40, 10);
                break;
            case cpUscitaAmpli:
                port = &AddPort<TPuntoContattoUscitaAmpli>(device, 40, 10);
                break;
            case cpUscitaSorgente:
                port = &AddPort<TPuntoContattoUscitaSorgente>(device, 40, 10);
                break;
            default:
                port = &AddPort<TPuntoContattoInOut>(device, 40, 10);
                break;
            }
            port->ConnectorType = c.ConnectorType;
            // Without this call the port has no circle, which is what the row "port without
            // circle" needs to reach message 14.
            if (c.HasFigure) PlaceDevice(f.Drawing(), device, 100, 100, 40, 20);
            TDerivatore& far = f.NewDevice();
            // The far port is an input except in the in/out rows, since message 12 depends on both
            // ends being in/out. In the rows without a cable to it, the far device merely stands
            // on the sheet.
            TPuntoContatto& farPort = c.Kind == cpInOut ? AddPort<TPuntoContattoInOut>(far, 0, 0)
                                                        : AddPort<TPuntoContattoIngresso>(far, 0, 0);
            PlaceDevice(f.Drawing(), far, 500, 100, 40, 20);
            // Declared after the fixture and therefore destroyed before it. The loop at the end of
            // the row frees the circles while the cable is still alive.
            std::unique_ptr<TCavo> cable;
            if (c.Far == Port) {
                cable = Connect(f.Drawing(), Circle(*port), Circle(farPort), c.CableClass, c.Valid, 4);
            } else if (c.Far == Node) {
                cable = ConnectToNode(f.Drawing(), Circle(*port), c.CableClass);
            } else if (c.Far == Foreign) {
                // The circle claims a cable whose path runs between two other circles.
                TDerivatore& other = f.NewDevice();
                TPuntoContatto& otherPort = AddPort<TPuntoContattoUscita>(other, 0, 0);
                PlaceDevice(f.Drawing(), other, 100, 500, 40, 20);
                cable = Connect(f.Drawing(), Circle(otherPort), Circle(farPort), c.CableClass);
                // Only the circle is told about the cable; the cable's path still runs from
                // otherPort to farPort. A check that trusted the circle alone would accept this
                // port, so the row forces a look at the ends of the path.
                Circle(*port)->SetCable(cable.get());
            }
            // The qualified name switches off virtual dispatch, so the base class check runs even
            // if the derived class has its own version.
            EXPECT_EQ(device.TDispositivo::CheckConnections(interactive), c.Expected) << c.Name;
            // A silent run expects an empty list even for rows that fail. Otherwise the list holds
            // exactly one message, with the article name filled in, so a second complaint about
            // the same port would fail too.
            const QStringList expected = interactive && c.Message
                                             ? QStringList{Message(c.Message, QStringLiteral("TAP-410"))}
                                             : QStringList{};
            EXPECT_EQ(ui.Messages(), expected) << c.Name << (interactive ? " (interactive)" : "");
            // Circles go before the devices that own their ports.
            for (const auto& d : f.Devices)
                if (d->SymbolFigure) d->SymbolFigure->FreeContactPointFigures();
        }
    }
    // With no ports there is nothing to object to, so the three checks report crDone, even though
    // the input checks are told that inputs must be connected.
    TDerivatore empty;
    EXPECT_EQ(empty.TDispositivo::CheckConnections(true), crDone) << "a device without ports";
    EXPECT_EQ(empty.CheckInputsConnected(true, true), crDone);
    EXPECT_EQ(empty.CheckInputsCalculated(true, true), crDone);
}

// One table serves both input checks, because they follow the same rule and differ only in the
// flag they read. If inputs must be connected, a missing or invalid cable is an error with message
// 11; after that a cleared flag gives crNotReady without a message. If inputs may stay free, the
// cable is ignored and the flag alone decides, so a set flag without a cable still gives crDone.
TEST(Dispositivo, InputTestsTable) {
    enum TCable { Free, Valid, Invalid };
    struct Case {
        const char* Name;
        TCable Cable;
        bool Flag; // Connected or Calculated
        bool MustConnect;
        int Expected;
        bool Message;
    };
    const Case cases[] = {
        {"free input, must connect", Free, false, true, crError, true},
        {"invalid cable, must connect", Invalid, false, true, crError, true},
        {"joined, not yet reached", Valid, false, true, crNotReady, false},
        {"joined and reached", Valid, true, true, crDone, false},
        {"free input, may stay free", Free, false, false, crNotReady, false},
        {"flag set without a cable, may stay free", Free, true, false, crDone, false},
    };
    // False runs the table on Connected through CheckInputsConnected, true runs it on Calculated
    // through CheckInputsCalculated.
    for (bool calculated : {false, true}) {
        for (const Case& c : cases) {
            TUIScope ui;
            TSheetFixture f;
            TDerivatore& device = f.NewDevice();
            TPuntoContatto& input = AddPort<TPuntoContattoIngresso>(device, 0, 10);
            AddPort<TPuntoContattoUscita>(device, 40, 10); // outputs take no part
            PlaceDevice(f.Drawing(), device, 100, 100, 40, 20);
            TDerivatore& source = f.NewDevice();
            TPuntoContatto& out = AddPort<TPuntoContattoUscita>(source, 40, 0);
            PlaceDevice(f.Drawing(), source, 0, 100, 40, 20);
            std::unique_ptr<TCavo> cable;
            if (c.Cable != Free)
                cable = Connect(f.Drawing(), Circle(out), Circle(input), "TCavoCoassiale", c.Cable == Valid);
            (calculated ? input.Calculated : input.Connected) = c.Flag;
            // The second argument is true in both calls, so a row that expects no message shows
            // that crNotReady is silent even when messages are allowed.
            const int result = calculated ? device.CheckInputsCalculated(c.MustConnect, true)
                                          : device.CheckInputsConnected(c.MustConnect, true);
            EXPECT_EQ(result, c.Expected) << c.Name;
            EXPECT_EQ(ui.Messages(), c.Message ? QStringList{Message(11, "TAP-410")} : QStringList{})
                << c.Name;
            for (const auto& d : f.Devices)
                d->SymbolFigure->FreeContactPointFigures();
        }
    }
}

// The loss is interpolated linearly between table points and subtracted from the level. At 666 MHz
// it is 10 + 2 * (666 - 470) / (862 - 470) = 11 dB, so 80 becomes 69. Band edges are inclusive; a
// channel outside the bands turns inactive and keeps its level of 80, as does one that was
// inactive from the start.
TEST(Dispositivo, CopyThroughPathTable) {
    struct Case {
        const char* Name;
        double Frequency;
        bool Active;
        bool ExpectedActive;
        double ExpectedLevel;
    };
    // Path table 10 dB at 470 MHz, 12 dB at 862 MHz; bands 470-862 MHz.
    const Case cases[] = {
        {"inside, interpolated", 666, true, true, 69},
        {"at the lower edge", 470, true, true, 70},
        {"at the upper edge", 862, true, true, 68},
        {"just above the upper edge", 862.001, true, false, 80},
        {"just below the lower edge", 469.999, true, false, 80},
        {"inactive inside", 666, false, false, 80},
    };
    TListCanaliTV source;
    // The channel's limits are set 4 MHz to either side, so the 470 MHz channel spans 466 to 474
    // and sticks out of the band. It is still expected to be active, which shows that the
    // calculation frequency decides and not the channel's limits.
    for (const Case& c : cases) {
        auto& ch =
            source.AddPlanRow("B", c.Name, c.Frequency - 4, c.Frequency + 4, c.Frequency, c.Frequency + 5.5);
        ch.Active = c.Active;
        ch.Level = 80;
        ch.Noise = 30;
        ch.CN = 50;
    }
    // These two belong to the list, not to a channel, and are expected at the output unchanged by
    // the loss.
    source.CsoTV = 61;
    source.CtbTV = 62;
    TListFrequenze table;
    table.Add(470, 10);
    table.Add(862, 12);
    TListBande bands;
    bands.Add(470, 862);
    TPuntoContattoUscita output;
    CopyThroughPath(output, source, table, bands);
    // Channels outside the bands are copied as inactive ones, not dropped. The loop below relies
    // on that when it uses the same index for the output and the table, and the assertion stops it
    // from reading past the end.
    ASSERT_EQ(output.Channels->Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < output.Channels->Count(); ++i) {
        const TCanaleTV& ch = output.Channels->Item(i);
        const Case& c = cases[i];
        EXPECT_EQ(ch.Name(), QString::fromLatin1(c.Name)) << "same order as at the source";
        EXPECT_EQ(ch.Active, c.ExpectedActive) << c.Name;
        EXPECT_DOUBLE_EQ(ch.Level, c.ExpectedLevel) << c.Name;
        EXPECT_DOUBLE_EQ(ch.CN, 50) << c.Name;
        // Noise has to fall by the same loss as the level: for the 666 MHz channel 80 and 30
        // become 69 and 19, and the difference stays 50.
        EXPECT_DOUBLE_EQ(ch.Level - ch.Noise, 50) << c.Name << ": the path keeps the C/N";
    }
    EXPECT_TRUE(output.Calculated);
    EXPECT_EQ(output.Channels->CsoTV, 61);
    EXPECT_EQ(output.Channels->CtbTV, 62);
    EXPECT_TRUE(output.Channels->HasTV);
    EXPECT_DOUBLE_EQ(source.Item(0).Level, 80) << "the source is untouched";

    // Outside the table the loss is 0 dB.
    TListFrequenze narrow;
    narrow.Add(600, 5);
    narrow.Add(700, 7);
    TPuntoContattoUscita second;
    CopyThroughPath(second, source, narrow, bands);
    // Item 1 is the 470 MHz channel, which is inside the band but below the table's first point at
    // 600. It is let through with no loss, so missing table data does not act like being out of
    // band.
    EXPECT_DOUBLE_EQ(second.Channels->Item(1).Level, 80);
}

// Two channels clash when their calculation frequencies are equal. If both are active the lower
// level wins, a tie keeps the one already there, and the duplicate flag is raised. If only one is
// active it wins whatever the levels, as with the new 70 over an inactive 90, and two inactive
// ones leave the list alone; neither case counts as a duplicate.
TEST(Dispositivo, MergeChannelTable) {
    struct Case {
        const char* Name;
        bool FoundActive;
        double FoundLevel;
        bool NewActive;
        double NewLevel;
        bool NewStays;
        bool Duplicate;
    };
    const Case cases[] = {
        {"both active, new lower", true, 80, true, 75, true, true},
        {"both active, new higher", true, 75, true, 80, false, true},
        {"both active, equal", true, 75, true, 75, false, true},
        {"new active over inactive", false, 90, true, 70, true, false},
        {"new inactive under active", true, 70, false, 60, false, false},
        {"both inactive", false, 70, false, 60, false, false},
    };
    for (const Case& c : cases) {
        TListCanaliTV list;
        // The entries before and after C21 make its index 1 meaningful: a winner that was
        // appended, or put in after a removal, would show up at another position or change the
        // count.
        list.AddPlanRow("B", "C5", 174, 181, 175.25, 180.75).Active = true;
        TCanaleTV& found = list.AddPlanRow("B", "C21", 470, 478, 471.25, 476.75);
        found.Active = c.FoundActive;
        found.Level = c.FoundLevel;
        list.AddPlanRow("B", "C40", 622, 630, 623.25, 628.75);
        TCanaleTV channel;
        channel.SetName(QStringLiteral("new"));
        // Equal to C21's calculation frequency, so this channel competes with that entry although
        // its name differs.
        channel.SetCalcFrequency(471.25);
        channel.Active = c.NewActive;
        channel.Level = c.NewLevel;
        // Passed by reference to report a clash, and set to false first so that rows without one
        // have a known starting value.
        bool duplicate = false;
        MergeChannel(list, std::move(channel), duplicate);
        ASSERT_EQ(list.Count(), 3) << c.Name;
        EXPECT_EQ(list.Item(1).Name() == QStringLiteral("new"), c.NewStays) << c.Name << ": at the found one's place";
        EXPECT_EQ(list.Item(1).CalcFrequency(), 471.25) << c.Name;
        EXPECT_EQ(duplicate, c.Duplicate) << c.Name;
    }
    TListCanaliTV list;
    list.AddPlanRow("B", "C5", 174, 181, 175.25, 180.75);
    TCanaleTV channel;
    channel.SetCalcFrequency(500);
    bool duplicate = false;
    MergeChannel(list, std::move(channel), duplicate);
    // No entry has 500 as its calculation frequency, so there is nothing to compete with and the
    // list grows by one at the end.
    EXPECT_EQ(list.Count(), 2) << "a new frequency is appended";
    EXPECT_EQ(list.Item(1).CalcFrequency(), 500);
}

// The scan in MergeChannel is the reference for TChannelMerger. The odd frequencies are there
// because of how == treats them: 0.0 equals -0.0 although their bits differ, and NaN is not even
// equal to itself. A lookup by bits or by sorted order has to reproduce both results.
TEST(Dispositivo, ChannelMergerMergesAsMergeChannel) {
    // Mixed sequences from a few frequencies (with 0, -0 and NaN among them), levels and
    // states, merged one by one by MergeChannel and by a merger into equal lists.
    const double frequencies[] = {471.25, 175.25, 0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                                  623.25, 1550.0};
    // The seed is the whole starting state of the generator, so the seed printed by a failing
    // check is enough to repeat the same sequence.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        uint32_t state = seed;
        // A small linear congruential generator whose unsigned arithmetic wraps around by
        // definition, so it gives the same numbers on any platform. The shift drops the low bits,
        // which repeat after short periods. The range must not be zero, as it is the divisor.
        const auto next = [&state](uint32_t range) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % range;
        };
        // Serial names make each channel recognisable. Comparing names at the end therefore shows
        // which of several equal channels survived and where it stands.
        int serial = 0;
        const auto channel = [&] {
            auto c = std::make_unique<TCanaleTV>();
            c->SetName(QString::number(serial++));
            c->SetCalcFrequency(frequencies[next(std::size(frequencies))]);
            c->Active = next(3) != 0;
            // Just four levels, 60 to 63, so that ties between active channels come up often and
            // the rule that the earlier one stays is exercised.
            c->Level = 60 + next(4);
            return c;
        };
        TListCanaliTV byScan;
        TListCanaliTV byMerger;
        // The lists start alike, duplicates of their own included.
        for (uint32_t i = next(5); i > 0; --i) {
            std::unique_ptr<TCanaleTV> c = channel();
            // The clone must be taken before the next line moves the channel away, since c is
            // empty afterwards.
            byMerger.Add(c->Clone());
            byScan.Add(std::move(c));
        }
        // Created only after the list has its starting channels, so the merger has to take entries
        // into account that it did not merge itself. From here on the list changes through the
        // merger alone.
        TChannelMerger merger(byMerger, 3);
        bool scanDuplicate = false;
        bool mergerDuplicate = false;
        for (uint32_t i = 0; i < 30; ++i) {
            std::unique_ptr<TCanaleTV> c = channel();
            // MergeChannel may move the contents out of *c, so the merger's copy is made first.
            std::unique_ptr<TCanaleTV> copy = c->Clone();
            MergeChannel(byScan, std::move(*c), scanDuplicate);
            merger.Merge(std::move(*copy), mergerDuplicate);
        }
        // Both flags are carried through all 30 merges, so this compares the outcome of the whole
        // sequence, not of one merge.
        EXPECT_EQ(mergerDuplicate, scanDuplicate) << "seed " << seed;
        ASSERT_EQ(byMerger.Count(), byScan.Count()) << "seed " << seed;
        for (int i = 0; i < byScan.Count(); ++i)
            EXPECT_EQ(byMerger.Item(i).Name(), byScan.Item(i).Name()) << "seed " << seed << " at " << i;
    }
}

// The symbol turns about its top-left corner (100, 200). With Y pointing down, a left turn takes
// an offset (x, y) to (y, -x), so the 40 by 20 box now spans Y from -40 to 0 and its corner moves
// up to (100, 160). The port goes from (40, 10) to (10, -40), which is (10, 0) from the new
// corner, and its circle lands on (110, 160).
TEST(Dispositivo, QuarterTurnOfASymbol) {
    TFakeDrawing drawing;
    TDerivatore device;
    AddPort<TPuntoContattoUscita>(device, 40, 10);
    TFakeSymbol* symbol = PlaceDevice(drawing, device, 100, 200, 40, 20);
    device.Transform(stTurnLeft, true);
    EXPECT_EQ(symbol->Size(), (TPoint{20, 40}));
    EXPECT_EQ(symbol->TopLeft(), (TPoint{100, 160}));
    EXPECT_EQ(device.Points->Item(0).X, 10);
    EXPECT_EQ(device.Points->Item(0).Y, 0);
    EXPECT_EQ(symbol->Circles[0]->Centre(), (TPoint{110, 160}));
    EXPECT_EQ(device.QuarterTurns, 1);
}

// Sequences that cancel out must restore the ports, the symbol's shape and the stored state. The
// others check only what has to hold after any step: circles match their ports and ports stay
// within the symbol.
TEST(Dispositivo, TurnsAndMirrorsKeepPortsOnTheSymbol) {
    struct Case {
        std::vector<int> Operations;
        bool Identity; // the sequence brings everything back
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, true}, {{2, 2}, true}, {{3, 1}, true}, {{4, 4}, true}, {{5, 5}, true},
        {{1, 4, 1, 4}, true}, {{1}, false},   {{3}, false},   {{4}, false},   {{5, 2}, false},
    };
    for (const Case& c : cases) {
        TFakeDrawing drawing;
        TDerivatore device;
        // The ports lie on the edges, on a corner and inside the symbol, so a swapped axis or an
        // offset from the wrong side moves at least one of them out of place.
        for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{
                 {0, 10}, {40, 10}, {20, 0}, {15, 20}, {40, 20}, {30, 5}})
            AddPort<TPuntoContattoUscita>(device, x, y);
        TFakeSymbol* symbol = PlaceDevice(drawing, device, 300, 300, 40, 20);
        std::vector<TPoint> before;
        for (const auto& p : *device.Points)
            before.push_back({p->X, p->Y});
        // Width and height swap with each quarter turn, so the size is kept here to compare once
        // the sequence is complete.
        const TPoint sizeBefore = symbol->Size();
        for (int op : c.Operations) {
            // Transform updates the symbol, the ports' offsets and the stored state together, so
            // the checks below are made after each single step and not only at the end.
            device.Transform(static_cast<TSheetTransform>(op), true);
            // Every circle stays at the symbol's corner plus its port's offset.
            const TPoint corner = symbol->TopLeft();
            const TPoint size = symbol->Size();
            for (int i = 0; i < device.Points->Count(); ++i) {
                const TPuntoContatto& p = device.Points->Item(i);
                EXPECT_EQ(symbol->Circles[i]->Centre(), (TPoint{corner.X + p.X, corner.Y + p.Y}))
                    << "op " << op;
                // The limits come from the current size, not the original one, because after a
                // quarter turn the 40 by 20 symbol is 20 wide and 40 high. Ports on an edge count
                // as inside.
                EXPECT_TRUE(p.X >= 0 && p.X <= size.X && p.Y >= 0 && p.Y <= size.Y) << "op " << op;
            }
        }
        if (c.Identity) {
            for (int i = 0; i < device.Points->Count(); ++i)
                EXPECT_EQ((TPoint{device.Points->Item(i).X, device.Points->Item(i).Y}), before[i]) << i;
            EXPECT_EQ(device.QuarterTurns, 0);
            EXPECT_EQ(device.Mirror, 0);
            // The shape too; the place is the sheet's business (each turn pivots about the
            // current top-left corner and the sheet puts the selection back afterwards).
            EXPECT_EQ(symbol->Size(), sizeBefore);
            EXPECT_EQ(symbol->GetPoint(1).X - symbol->TopLeft().X, 0);
            EXPECT_EQ(symbol->GetPoint(1).Y - symbol->TopLeft().Y, 0);
        }
    }
}

// Turns count modulo 4 and Mirror is either 0 or 4. Operations 1 and 3 add one and three turns to
// an unmirrored device, but the direction reverses once it is mirrored: operation 1 takes 0 turns
// to 3 instead of 1. Operation 2 adds two turns, 4 toggles the mirror, and 5 does both, so 2 turns
// with Mirror 4 become 0 and 0.
TEST(Dispositivo, TransformStateTable) {
    struct Case {
        int Operation;
        uint8_t Turns;
        uint8_t Mirror;
        uint8_t ExpectedTurns;
        uint8_t ExpectedMirror;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 0}, {1, 3, 0, 0, 0}, {1, 0, 4, 3, 4}, {2, 3, 0, 1, 0}, {2, 1, 4, 3, 4}, {3, 0, 0, 3, 0},
        {3, 3, 4, 0, 4}, {4, 1, 0, 1, 4}, {4, 1, 4, 1, 0}, {5, 1, 0, 3, 4}, {5, 2, 4, 0, 0},
    };
    for (const Case& c : cases) {
        TDerivatore device; // no symbol: only the state changes
        device.QuarterTurns = c.Turns;
        device.Mirror = c.Mirror;
        device.Transform(static_cast<TSheetTransform>(c.Operation), true);
        EXPECT_EQ(device.QuarterTurns, c.ExpectedTurns) << "operation " << c.Operation;
        EXPECT_EQ(device.Mirror, c.ExpectedMirror) << "operation " << c.Operation;
    }
}

TEST(Dispositivo, ApplyOrientationRebuildsTheStoredLook) {
    // Every state a user can reach: the device turned and mirrored on the sheet, and a fresh
    // symbol given the stored state, look the same and keep their top-left corner.
    const std::vector<std::vector<int>> edits = {{1},    {2},    {3},    {4},    {5},
                                                 {1, 4}, {4, 1}, {5, 1}, {2, 4}, {4, 3}};
    // Several sequences lead to the same state by different routes: 1 then 4, 5 then 1, and 4 then
    // 3 all end at one turn with Mirror 4. The stored pair has to be enough to rebuild the look
    // without knowing the steps.
    for (const auto& steps : edits) {
        TFakeDrawing drawing;
        TDerivatore edited;
        TDerivatore rebuilt;
        // Both devices start from the same unturned ports. The second is then given only the
        // stored state, so any difference comes from ApplyOrientation.
        for (TDerivatore* d : {&edited, &rebuilt}) {
            AddPort<TPuntoContattoIngresso>(*d, 0, 10);
            AddPort<TPuntoContattoUscita>(*d, 40, 10);
            AddPort<TPuntoContattoUscitaUtente>(*d, 25, 20);
        }
        TFakeSymbol* a = PlaceDevice(drawing, edited, 300, 300, 40, 20);
        for (int op : steps)
            edited.Transform(static_cast<TSheetTransform>(op), true);
        // Placed unturned at its own size. ApplyOrientation works from that position, so the
        // symbol and its ports have to be there before the state is applied.
        TFakeSymbol* b = PlaceDevice(drawing, rebuilt, 700, 700, 40, 20);
        rebuilt.QuarterTurns = edited.QuarterTurns;
        rebuilt.Mirror = edited.Mirror;
        rebuilt.ApplyOrientation();
        // Transform may shift the top-left corner, as the single left turn does, but
        // ApplyOrientation has to bring the symbol back to it. A device read from a record depends
        // on this, because its stored position is the corner of the turned symbol.
        EXPECT_EQ(b->TopLeft(), (TPoint{700, 700})) << "the corner stays";
        EXPECT_EQ(b->Size(), a->Size());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rebuilt.Points->Item(i).X, edited.Points->Item(i).X) << "port " << i;
            EXPECT_EQ(rebuilt.Points->Item(i).Y, edited.Points->Item(i).Y) << "port " << i;
        }
        // The rectangle's first corner shows which way the symbol was turned.
        const TPoint da{a->GetPoint(1).X - a->TopLeft().X, a->GetPoint(1).Y - a->TopLeft().Y};
        const TPoint db{b->GetPoint(1).X - b->TopLeft().X, b->GetPoint(1).Y - b->TopLeft().Y};
        EXPECT_EQ(da, db);
    }
}

// ApplyOrientation moves the symbol and its ports but leaves the label where it is, as a stored
// label has a position of its own. A state it does not know is reported and changes nothing.
TEST(Dispositivo, ApplyOrientationKeepsTheLabelAndRejectsUnknownStates) {
    TUIScope ui;
    TSheetFixture f;
    TDerivatore& device = f.NewDevice();
    AddPort<TPuntoContattoUscita>(device, 40, 10);
    TFakeSymbol* symbol = PlaceDevice(f.Drawing(), device, 300, 300, 40, 20);
    TFontSpec font;
    font.Size = 9;
    TLabelFigure* label = device.CreateLabel(font, slText, f.Drawing());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(static_cast<TFakeLabelFigure*>(label)->Text(), QStringLiteral("TAP-410"));
    // Taken before the orientation is applied, since the label has to end up with exactly this
    // extent although the symbol under it changes from 40 by 20 to 20 by 40.
    const TRect labelBefore = ExtentOf(label->Figure());
    device.QuarterTurns = 1;
    device.ApplyOrientation();
    EXPECT_EQ(ExtentOf(label->Figure()), labelBefore) << "the label keeps its place";
    EXPECT_TRUE(device.LabelFollows);
    EXPECT_EQ(symbol->Size(), (TPoint{20, 40}));

    // Mirror can be 0 or 4, so 2 is not a state that Transform produces. The call has to show the
    // message and leave the symbol's extent as it was.
    device.Mirror = 2;
    const TRect symbolBefore = ExtentOf(*symbol);
    device.ApplyOrientation();
    EXPECT_EQ(ui.Messages(), QStringList{QStringLiteral("accifenti")});
    EXPECT_EQ(ExtentOf(*symbol), symbolBefore);
    // The labels' figures stand on the fixture's drawing, so they are released here while the
    // drawing still exists.
    for (const auto& d : f.Devices)
        d->FreeLabel();
}

// Fixes the stored format byte by byte, so that a change in field order or numbering shows even
// when saving and loading still agree with each other. Loading yields a holder: it has the stored
// values and the connectors as strings, but no ports, because those come from the catalogue.
TEST(Dispositivo, RecordLayoutWithoutUIDs) {
    TDerivatore device;
    device.Code = QStringLiteral("A1");
    device.LibraryId = QStringLiteral("{L}");
    device.X = 120;
    device.Y = 340;
    device.QuarterTurns = 3;
    device.Mirror = 4;
    device.DeviceNumber = 7;
    TPuntoContatto& in = AddPort<TPuntoContattoIngresso>(device, 0, 10);
    in.SetConnectorCode(QStringLiteral("F"));
    in.SetConnectorLibrary(QStringLiteral("{C}"));
    AddPort<TPuntoContattoUscita>(device, 40, 10);
    TMemoryStream out;
    device.SaveToStream(out, true, false);
    // Field number 6 is used for the mirror, for the port count and for the two texts of each
    // port, so a reader has to go by order and not by number alone. The first "no" means there is
    // no label and the second that there are no UIDs; the class name and its version close the
    // record.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "A1")
                                    .Text(2, "{L}")
                                    .Int(3, 120)
                                    .Int(4, 340)
                                    .Int(5, 3)
                                    .Int(6, 4)
                                    .Int(6, 2)
                                    .Text(6, "F")
                                    .Text(6, "{C}")
                                    .Text(6, "")
                                    .Text(6, "")
                                    .Text(7, "no")
                                    .Text(8, "no")
                                    .Int(17, 7)
                                    .Text(1, "TDerivatore")
                                    .Text(2, "1.0")
                                    .Bytes();
    EXPECT_EQ(out.Bytes(), expected);
    TMemoryStream in2(expected);
    std::unique_ptr<TDispositivo> holder = TDerivatore::LoadFromStream(in2);
    EXPECT_EQ(holder->Code, QStringLiteral("A1"));
    EXPECT_EQ(holder->X, 120);
    EXPECT_EQ(holder->Y, 340);
    EXPECT_EQ(holder->QuarterTurns, 3);
    EXPECT_EQ(holder->Mirror, 4);
    EXPECT_EQ(holder->DeviceNumber, 7);
    // A connector is kept as its code, three bars and its library, so a port that names neither
    // becomes "|||" and the number of entries still equals the number of ports.
    EXPECT_EQ(holder->LoadedConnectors, (QStringList{"F|||{C}", "|||"}));
    EXPECT_FALSE(holder->LoadedUIDs.has_value());
    EXPECT_EQ(holder->Points->Count(), 0) << "a holder has no ports";
    ExpectEveryTruncationFails(expected, [](TStream& s) { TDerivatore::LoadFromStream(s); });

    // Holders whose ports name no connector read one shared list of keys; one that names a
    // connector reads its own, and a change of one holder's list is its own.
    const auto holderOf = [](const QString& code) {
        // Saves a device with two ports and reads it back; only the first port's connector code
        // varies between the calls.
        TDerivatore made;
        AddPort<TPuntoContattoIngresso>(made, 0, 10).SetConnectorCode(code);
        AddPort<TPuntoContattoUscita>(made, 40, 10);
        TMemoryStream record;
        made.SaveToStream(record, true, false);
        // Writing leaves the position at the end of the stream, so it has to go back to the start
        // before reading.
        record.SetPosition(0);
        return TDerivatore::LoadFromStream(record);
    };
    const auto first = holderOf(QString());
    const auto second = holderOf(QString());
    const auto named = holderOf(QStringLiteral("F"));
    EXPECT_EQ(first->LoadedConnectors, (QStringList{"|||", "|||"}));
    // Qt lists share their data until one of them is written to. Two holders without connectors
    // must point at the same data, not merely hold equal lists.
    EXPECT_TRUE(first->LoadedConnectors->isSharedWith(*second->LoadedConnectors));
    EXPECT_EQ(named->LoadedConnectors, (QStringList{"F|||", "|||"}));
    (*first->LoadedConnectors)[1] = QStringLiteral("G|||");
    // Writing through the non-const operator[] gave the first holder its own data. The second
    // holder, and one loaded afterwards, still have to see the untouched default.
    EXPECT_EQ(second->LoadedConnectors, (QStringList{"|||", "|||"}));
    EXPECT_EQ(holderOf(QString())->LoadedConnectors, (QStringList{"|||", "|||"}));
}

namespace {

// The sheet's way back from a record: a real device from the catalogue ports at the
// holder's place, given the holder's parameters, connectors, orientation, label and UIDs.
std::unique_ptr<TDispositivo> Rebuild(TFakeDrawing& drawing, const TDispositivo& holder,
                                      const TListPC& catalogue, bool withUIDs) {
    // The order of these steps matters. Ports are set before placing so they get circles, and
    // connectors need the ports they apply to. The orientation is applied to a placed symbol of
    // unturned size, and the label's figure is attached last, at its own stored place. SetParams
    // takes the label out of the snapshot, which is why the snapshot is a copy made for this
    // device.
    auto device = std::make_unique<TDerivatore>();
    device->Code = holder.Code;
    device->LibraryId = holder.LibraryId;
    device->SetPoints(catalogue.Clone());
    PlaceDevice(drawing, *device, holder.X, holder.Y, 40, 20);
    std::unique_ptr<TParamDispositivo> snapshot = holder.GetParams();
    device->SetParams(*snapshot);
    EXPECT_TRUE(device->ApplyLoadedConnectors());
    device->ApplyOrientation();
    device->AttachLabelFigure(slText, drawing);
    // The device was made without a sheet's list and so drew no number from a project; it is taken
    // from the holder.
    device->DeviceNumber = holder.DeviceNumber;
    if (withUIDs) device->RestoreUIDs(holder);
    return device;
}

} // namespace

// Saves a turned, mirrored device, reads it back as a holder, rebuilds a device from it and saves
// that one too. Equal bytes show that nothing the record contains was lost or applied twice on the
// way, with and without UIDs and a label.
TEST(Dispositivo, RecordRoundTripsThroughTheSheetsRebuild) {
    TListPuntatori registry;
    // A global pointer to a local object: it must be set before UIDs are used and cleared before
    // this function returns, or later code would reach a destroyed registry.
    ListaPuntatori = &registry;
    for (bool withUIDs : {false, true}) {
        for (bool label : {false, true}) {
            TSheetFixture f;
            TListPC catalogue;
            auto& in = catalogue.Add(std::make_unique<TPuntoContattoIngresso>());
            in.Y = 10;
            auto& out =
                static_cast<TPuntoContattoUscita&>(catalogue.Add(std::make_unique<TPuntoContattoUscita>()));
            out.X = 40;
            out.Y = 10;
            out.Partner = &in;
            TDerivatore& device = f.NewDevice();
            device.LibraryId = QStringLiteral("{L}");
            // The device gets a clone, so turning it leaves the catalogue's ports at their
            // original offsets. Rebuild needs those, since it applies the stored orientation to
            // unturned ports.
            device.SetPoints(catalogue.Clone());
            device.Points->Item(1).SetConnectorCode(QStringLiteral("F-56"));
            device.Points->Item(1).SetConnectorLibrary(QStringLiteral("{C}"));
            PlaceDevice(f.Drawing(), device, 400, 600, 40, 20);
            device.Transform(stTurnLeft, true);
            device.Transform(stMirrorHorizontal, true);
            if (label) {
                TFontSpec font;
                font.Name = QStringLiteral("Arial");
                device.CreateLabel(font, slText, f.Drawing());
                // Moves the label away from where CreateLabel put it and turns it, so its position
                // and orientation can only come out right if they are read from the record.
                device.DeviceLabel->TextFigure->Figure().MoveBy(25, -10);
                device.DeviceLabel->Transform(stTurnLeft, true);
            }
            TMemoryStream stream;
            device.SaveToStream(stream, true, withUIDs);
            const QByteArray bytes = stream.Bytes();
            if (withUIDs) {
                // Saving with UIDs also has to make the ports known to the registry, so that a
                // stored UID leads back to the object.
                EXPECT_EQ(registry.TryFind(GetUID(device.Points->Item(1))), &device.Points->Item(1));
            }

            TMemoryStream in2(bytes);
            std::unique_ptr<TDispositivo> holder = TDerivatore::LoadFromStream(in2);
            EXPECT_EQ(holder->LoadedUIDs.has_value(), withUIDs);
            if (withUIDs) {
                // Two entries for each of the two ports plus four more, which makes 8. RestoreUIDs
                // refuses a list whose length does not fit the port count.
                EXPECT_EQ(holder->LoadedUIDs->size(), 2 * 2 + 4);
            }
            std::unique_ptr<TDispositivo> rebuilt = Rebuild(f.Drawing(), *holder, catalogue, withUIDs);
            TMemoryStream again;
            rebuilt->SaveToStream(again, true, withUIDs);
            EXPECT_EQ(again.Bytes(), bytes)
                << (withUIDs ? "with UIDs" : "without UIDs") << (label ? ", with label" : "");
            if (withUIDs) {
                EXPECT_EQ(GetUID(*rebuilt), GetUID(device));
                // The original device is still alive and was registered under the same UID, so
                // this entry must have been moved to the rebuilt device and not just added.
                EXPECT_EQ(registry.TryFind(GetUID(device)), rebuilt.get())
                    << "the registry points at the rebuilt device";
                EXPECT_EQ(registry.TryFind(GetUID(rebuilt->Points->Item(1))), &rebuilt->Points->Item(1));
            }
            ExpectEveryTruncationFails(bytes, [](TStream& s) { TDerivatore::LoadFromStream(s); });
            // Both devices' labels and the rebuilt device's circles stand on the fixture's
            // drawing, so they are given up before the devices and the fixture are destroyed.
            rebuilt->FreeLabel();
            device.FreeLabel();
            rebuilt->SymbolFigure->FreeContactPointFigures();
        }
    }
    // Cleared while the registry still exists, so that no dangling pointer remains for the next
    // test.
    ListaPuntatori = nullptr;
}

// Each damaged record differs from a good one in a single respect and has to raise EStreamError,
// not give a device that is only partly filled.
TEST(Dispositivo, DamagedRecordsRaise) {
    // Builds a record whose announced counts can disagree with its contents. The marker is the
    // label field: "no" goes on to the UID section, while "si" starts a label.
    auto record = [](int32_t ports, int32_t uidPorts, const char* marker) {
        TRecordBytes r;
        r.Text(1, "A1").Text(2, "{L}").Int(3, 0).Int(4, 0).Int(5, 0).Int(6, 0).Int(6, ports);
        // At most four ports are written whatever the count says. A count of 1000000 therefore
        // promises far more than the stream holds, and a negative count writes none.
        for (int i = 0; i < std::max(ports, 0) && i < 4; ++i)
            r.Text(6, "c").Text(6, "l");
        r.Text(7, marker);
        if (QByteArray(marker) == "si") {
            // The label record breaks off after its third field, so what follows is not what a
            // label reader expects next.
            r.Text(1, "TEtichetta").Text(2, "1.0").Text(3, "x");
        } else {
            r.Text(8, "si").Text(9, "1").Text(10, "2").Int(11, uidPorts);
        }
        for (int i = 0; i < uidPorts && i < 4; ++i)
            r.Text(12, "u").Text(13, "v");
        r.Text(14, "no").Int(17, 0).Text(1, "TDerivatore").Text(2, "1.0");
        return r.Bytes();
    };
    {
        TMemoryStream ok(record(2, 2, "no"));
        // The same builder with matching counts has to load, otherwise the failures below could
        // come from a mistake in the builder itself. Two ports give 2 * 2 + 4 = 8 entries.
        EXPECT_EQ(TDerivatore::LoadFromStream(ok)->LoadedUIDs->size(), 8);
    }
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {"negative port count", record(-1, 0, "no")},
        {"port count beyond the record", record(1000000, 2, "no")},
        {"UID count other than the port count", record(2, 3, "no")},
        {"UID count smaller than the port count", record(2, 1, "no")},
        {"label record cut short", record(2, 2, "si")},
    };
    for (const Case& c : cases) {
        TMemoryStream in(c.Bytes);
        EXPECT_THROW(TDerivatore::LoadFromStream(in), EStreamError) << c.Name;
    }
    QByteArray otherClass = record(2, 2, "no");
    otherClass.replace("TDerivatore", "TPartitore");
    TMemoryStream in(otherClass);
    EXPECT_THROW(TDerivatore::LoadFromStream(in), EStreamError) << "another class name";
}

// Coordinates up to MaxCoordinate in either direction are accepted, and one step beyond is treated
// as a damaged record. The same limits hold for devices, ports and labels, so one loop covers all
// three.
TEST(Dispositivo, PositionsBeyondTheDrawingsRangeAreDamage) {
    // A device, a port and a label placed at a coordinate, written and read back.
    using TPlaced = std::function<void(int32_t coordinate)>;
    const struct {
        const char* What;
        TPlaced RoundTrip;
    } records[] = {
        {"device X",
         [](int32_t v) {
             TDerivatore device;
             // No symbol is placed, so the field itself goes into the record and can be given
             // values that a drawing would not hold.
             device.X = v;
             TMemoryStream s;
             device.SaveToStream(s, true, false);
             s.SetPosition(0);
             EXPECT_EQ(TDerivatore::LoadFromStream(s)->X, v);
         }},
        {"device Y",
         [](int32_t v) {
             TDerivatore device;
             device.Y = v;
             TMemoryStream s;
             device.SaveToStream(s, true, false);
             s.SetPosition(0);
             EXPECT_EQ(TDerivatore::LoadFromStream(s)->Y, v);
         }},
        {"port",
         [](int32_t v) {
             TPuntoContattoIngresso port;
             port.X = v;
             // Negated wide: the lowest int has no negative (it stays itself).
             port.Y = static_cast<int32_t>(-int64_t(v));
             TMemoryStream s;
             port.SaveToStream(s);
             s.SetPosition(0);
             // For a value out of range the load throws before there is anything to compare. Y has
             // the opposite sign, so a single call tries both ends of the range.
             EXPECT_EQ(TPuntoContattoIngresso::LoadFromStream(s)->X, v);
         }},
        {"label",
         [](int32_t v) {
             TEtichetta label;
             label.SetText(QStringLiteral("L"));
             label.X = 0;
             label.Y = v;
             TMemoryStream s;
             label.SaveToStream(s);
             s.SetPosition(0);
             EXPECT_EQ(TEtichetta::LoadFromStream(s)->Y, v);
         }},
    };
    for (const auto& r : records) {
        // The checks inside the functions do not know which kind of record they belong to; this
        // adds its name to their failure output.
        SCOPED_TRACE(r.What);
        for (const int32_t inside : {0, MaxCoordinate, -MaxCoordinate})
            EXPECT_NO_THROW(r.RoundTrip(inside)) << inside;
        for (const int32_t outside :
             {MaxCoordinate + 1, -MaxCoordinate - 1, std::numeric_limits<int32_t>::max(),
              std::numeric_limits<int32_t>::min()})
            EXPECT_THROW(r.RoundTrip(outside), EStreamError) << outside;
    }
}

// Both lists are applied whole or not at all: a length that does not match the device's ports
// leaves connectors and UIDs as they were.
TEST(Dispositivo, ConnectorsAndUIDsApplyOnlyWhenTheyFit) {
    TListPuntatori registry;
    ListaPuntatori = &registry;
    TDerivatore device;
    AddPort<TPuntoContattoIngresso>(device, 0, 10).SetConnectorCode(QStringLiteral("kept"));
    AddPort<TPuntoContattoUscita>(device, 40, 10);
    EXPECT_TRUE(device.ApplyLoadedConnectors()) << "nothing loaded";
    // One entry for two ports. The first port's "kept" must survive, so the length has to be
    // compared before any port is written to.
    device.LoadedConnectors = QStringList{"a|||b"};
    EXPECT_FALSE(device.ApplyLoadedConnectors());
    EXPECT_EQ(device.Points->Item(0).ConnectorCode(), QStringLiteral("kept"));
    EXPECT_TRUE(device.LoadedConnectors.has_value()) << "kept when it does not fit";
    device.LoadedConnectors = QStringList{"a|||b", "c|||"};
    EXPECT_TRUE(device.ApplyLoadedConnectors());
    EXPECT_EQ(device.Points->Item(0).ConnectorCode(), QStringLiteral("a"));
    EXPECT_EQ(device.Points->Item(0).ConnectorLibrary(), QStringLiteral("b"));
    EXPECT_EQ(device.Points->Item(1).ConnectorCode(), QStringLiteral("c"));
    EXPECT_EQ(device.Points->Item(1).ConnectorLibrary(), QString());
    EXPECT_FALSE(device.LoadedConnectors.has_value()) << "applied once, then dropped";

    const QString uid = GetUID(device);
    TDerivatore holder;
    // Two ports need 2 * 2 + 4 = 8 entries and this list has five, so it is ignored without an
    // exception.
    holder.LoadedUIDs = QStringList{"900", "", "901", "", "902"};
    device.RestoreUIDs(holder);
    EXPECT_EQ(GetUID(device), uid) << "a list of the wrong length changes nothing";
    TDerivatore old;
    // Only "900" is known so far. The list now has the right length but also names "901" and
    // "902", and a UID missing from the registry is an error, unlike a wrong length.
    registry.Register(QStringLiteral("900"), &old);
    holder.LoadedUIDs = QStringList{"900", "", "901", "", "902", "", "", ""};
    EXPECT_THROW(device.RestoreUIDs(holder), EOndaError) << "a UID the registry does not hold";
    registry.Register(QStringLiteral("901"), &old);
    registry.Register(QStringLiteral("902"), &old);
    // The failed attempt left the holder's list intact, so the same list works once the registry
    // knows the UIDs. Entry 0 belongs to the device and entries 2 and 4 to its two ports, which is
    // why the second port becomes "902".
    device.RestoreUIDs(holder);
    EXPECT_EQ(GetUID(device), QStringLiteral("900"));
    EXPECT_EQ(GetUID(device.Points->Item(1)), QStringLiteral("902"));
    // The entry pointed at another object before; restoring a UID also redirects the registry to
    // the object that now has it.
    EXPECT_EQ(registry.TryFind(QStringLiteral("902")), &device.Points->Item(1));
    ListaPuntatori = nullptr;
}

// GetParams copies the label, so the source keeps its own, whereas SetParams takes the snapshot's
// label over. A snapshot with a label therefore serves one device.
TEST(Dispositivo, ParamsCarryConnectorsTurnsAndLabel) {
    TFakeDrawing drawing;
    TDerivatore source;
    source.LoadedConnectors = QStringList{"a|||b"};
    source.QuarterTurns = 2;
    source.Mirror = 4;
    source.DeviceLabel = std::make_unique<TEtichetta>();
    source.DeviceLabel->SetText(QStringLiteral("x"));
    source.DeviceLabel->SetOwner(&source);
    std::unique_ptr<TParamDispositivo> snapshot = source.GetParams();
    ASSERT_NE(dynamic_cast<TParamDerivatore*>(snapshot.get()), nullptr);
    ASSERT_NE(snapshot->DeviceLabel, nullptr);
    EXPECT_NE(snapshot->DeviceLabel.get(), source.DeviceLabel.get()) << "a detached copy";
    // Remembered before SetParams, because the snapshot gives its label away and could not be
    // asked for the pointer afterwards.
    const TEtichetta* carried = snapshot->DeviceLabel.get();
    TDerivatore target;
    target.SetParams(*snapshot);
    EXPECT_EQ(target.DeviceLabel.get(), carried) << "the label passes to the device";
    // The label's owner was the source device, so handing it over must also set the owner, or it
    // would refer back to the wrong device.
    EXPECT_EQ(target.DeviceLabel->OwnerDevice(), &target);
    EXPECT_EQ(target.LoadedConnectors, source.LoadedConnectors);
    EXPECT_EQ(target.QuarterTurns, 2);
    EXPECT_EQ(target.Mirror, 4);

    TDerivatore bare;
    std::unique_ptr<TParamDispositivo> none = bare.GetParams();
    EXPECT_EQ(none->DeviceLabel, nullptr);
    // Values missing from the snapshot are cleared on the target, not skipped: the label and
    // connectors received from the first snapshot have to be gone.
    target.SetParams(*none);
    EXPECT_EQ(target.DeviceLabel, nullptr) << "a snapshot without label leaves none";
    EXPECT_FALSE(target.LoadedConnectors.has_value());
}

// The list is read back by class name, so five different classes are stored to show that each one
// returns as its own type and in the same place.
TEST(ListDispositivi, RecordRoundTripAndDamage) {
    TListDispositivi list;
    list.Add(std::make_unique<TDerivatore>());
    list.Add(std::make_unique<TMiscelatore>());
    list.Add(std::make_unique<TPartitore>());
    list.Add(std::make_unique<TConnettore>());
    list.Add(std::make_unique<TTerminatore>());
    // Changed on one device only. The TMiscelatore keeps its value of true, so the two checks
    // after loading can tell a restored value from a common default.
    static_cast<TPartitore&>(list.Item(2)).NormalDirection = false;
    for (int i = 0; i < list.Count(); ++i) {
        // Codes and numbers differ from one device to the next, so devices that changed places
        // would be noticed. The numbers are set by hand, as this list has no sheet to supply them.
        list.Item(i).Code = QStringLiteral("C%1").arg(i);
        list.Item(i).DeviceNumber = 10 + i;
    }
    TMemoryStream out;
    list.SaveToStream(out, true, false);
    const QByteArray bytes = out.Bytes();
    TMemoryStream in(bytes);
    std::unique_ptr<TListDispositivi> copy = TListDispositivi::LoadFromStream(in);
    ASSERT_EQ(copy->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(copy->Item(i).ClassName(), list.Item(i).ClassName());
        EXPECT_EQ(copy->Item(i).Code, list.Item(i).Code);
        EXPECT_EQ(copy->Item(i).DeviceNumber, 10 + i);
        // Loaded devices have to belong to the new list, not to the one they were saved from.
        EXPECT_EQ(copy->Item(i).Owner, copy.get());
    }
    EXPECT_FALSE(static_cast<TPartitore&>(copy->Item(2)).NormalDirection);
    EXPECT_TRUE(static_cast<TMiscelatore&>(copy->Item(1)).NormalDirection);
    TMemoryStream again;
    copy->SaveToStream(again, true, false);
    EXPECT_EQ(again.Bytes(), bytes) << "devices without ports round-trip as they are";
    ExpectEveryTruncationFails(bytes, [](TStream& s) { TListDispositivi::LoadFromStream(s); });

    QByteArray unknown = bytes;
    // An unknown class name must make the whole list fail, since a device that was silently
    // skipped would shift the positions of those after it.
    unknown.replace("TConnettore", "TConnettorX");
    TMemoryStream u(unknown);
    EXPECT_THROW(TListDispositivi::LoadFromStream(u), EStreamError);
    QByteArray lower = bytes;
    // Lower-cases the class name only where it follows this byte; other places where the name
    // stands in the record keep their spelling.
    lower.replace("\x04TConnettore", "\x04tconnettore");
    TMemoryStream l(lower);
    EXPECT_EQ(TListDispositivi::LoadFromStream(l)->Count(), 5)
        << "class names are found without regard to case";
    // A count of zero is a valid list, not damage.
    TMemoryStream empty(TRecordBytes().Text(1, "TListDispositivi").Text(2, "1.0").Int(3, 0).Bytes());
    EXPECT_EQ(TListDispositivi::LoadFromStream(empty)->Count(), 0);
    // Also has a count of zero, so the only thing wrong is the list's class name, and that alone
    // must be enough to refuse it.
    TMemoryStream wrong(TRecordBytes().Text(1, "TListCavi").Text(2, "1.0").Int(3, 0).Bytes());
    EXPECT_THROW(TListDispositivi::LoadFromStream(wrong), EStreamError);
}

// The UI scope records the request for a form instead of opening a window, so the values given to
// the form can be read afterwards. Code and library come from the device itself, while the article
// is looked up in the sheet's project.
TEST(Dispositivo, DataSheetShowsTheArticle) {
    TUIScope ui;
    TSheetFixture f;
    TDerivatore& device = f.NewDevice();
    device.LibraryId = QStringLiteral("{L}");
    device.ShowDataSheet(&f.Sheet);
    // Asserted, not just expected, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(ui.UI.Requests().size(), 1);
    const TUIRequest& r = ui.UI.Requests().front();
    EXPECT_EQ(r.Kind, TUIRequest::TKind::ModalForm);
    EXPECT_EQ(r.Text, QStringLiteral("Tfm_scheda_dispositivo"));
    EXPECT_EQ(r.FormAs<TDataSheetForm>().Code, QStringLiteral("A1"));
    EXPECT_EQ(r.FormAs<TDataSheetForm>().LibraryId, QStringLiteral("{L}"));
    EXPECT_EQ(r.FormAs<TDataSheetForm>().Article, QStringLiteral("TAP-410"));
}
