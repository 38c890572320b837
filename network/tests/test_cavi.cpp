// Schematic cables: connection checks, the calculation of every kind, the connection rules
// and the parameter snapshots.

#include "NetworkKit.h"

#include "Localizzazione.h"
#include "ModelLinks.h"
#include "OndaError.h"
#include "ValuteNazioni.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A cable from the first port of a to the first port of b.
struct TTwoEnds {
    // Net is a member, so the raw pointers below stay valid as long as this struct does; they
    // borrow from the network and free nothing.
    TKitNetwork Net;
    TPuntoContatto* A = nullptr;
    TPuntoContatto* B = nullptr;
    TCavo* Cable = nullptr;

    // Each end sits on a holder of its own, so no case built here runs into the rule about two
    // ports of one device.
    TTwoEnds(uint8_t kindA, uint8_t kindB, const QString& className = QStringLiteral("TCavoCoassiale")) {
        A = &Net.AddHolder({kindA}).Points->Item(0);
        B = &Net.AddHolder({kindB}).Points->Item(0);
        // The two numbers are the length in metres and the loss figure. A case that needs another
        // length overwrites it after the join.
        Cable = &Net.Join(*A, *B, 10, 20, true, className);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection check

TEST(Cavo, CheckConnectionsTable) {
    // A row passes when one end is an output that its device has already flagged, the other is an
    // input still free, and the length is 0 or more. Success flags the input as well. In these
    // rows a refusal leaves both flags as they were.
    struct TCase {
        const char* Name;
        uint8_t KindA, KindB;
        bool AConnected, BConnected;
        double Length;
        int Expected;
        bool ExpectA, ExpectB; // Connected flags afterwards
    };
    // Traced example: with kinds output and input, flags true and false and length 10, the check
    // returns crDone and turns the input's flag to true. The same row with length -99 returns
    // crError and the input stays false.
    const TCase cases[] = {
        {"output to input", cpUscita, cpIngresso, true, false, 10, crDone, true, true},
        {"input to output", cpIngresso, cpUscitaSorgente, false, true, 10, crDone, true, true},
        {"length 0 is a length", cpUscita, cpIngresso, true, false, 0, crDone, true, true},
        {"length not entered", cpUscita, cpIngresso, true, false, -99, crError, true, false},
        {"output its device did not mark", cpUscita, cpIngresso, false, false, 10, crError, false, false},
        {"input already taken", cpUscita, cpIngresso, true, true, 10, crError, true, true},
        {"two inputs", cpIngresso, cpIngresso, false, false, 10, crError, false, false},
        {"two outputs", cpUscita, cpUscitaAmpli, true, true, 10, crError, true, true},
        {"passive end after an output", cpUscita, cpPassivo, true, false, 10, crError, true, false},
        {"passive end before an input", cpPassivo, cpIngresso, false, false, 10, crError, false, false},
        {"two passive ends", cpPassivo, cpPassivo, false, false, 10, crError, false, false},
        {"mixer input from a source output", cpUscitaSorgente, cpIngressoMiscelatore, true, false, 10, crDone,
         true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh network per row keeps a flag set by one check from deciding the next.
        TTwoEnds ends(c.KindA, c.KindB);
        // The flags are written after the join, so the check starts from exactly the values of the
        // row.
        ends.A->Connected = c.AConnected;
        ends.B->Connected = c.BConnected;
        ends.Cable->Length = c.Length;
        EXPECT_EQ(ends.Cable->CheckConnections(), c.Expected);
        EXPECT_EQ(ends.A->Connected, c.ExpectA);
        EXPECT_EQ(ends.B->Connected, c.ExpectB);
    }
}

// A cable that ends on a node is unfinished rather than wrong, hence crNotReady and not crError.
// The output is flagged and the length entered, so the open end is the one thing left to stop the
// check.
TEST(Cavo, CheckConnectionsWithAnOpenEndIsNotReady) {
    TKitNetwork net;
    TPuntoContatto& output = net.AddHolder({cpUscita}).Points->Item(0);
    output.Connected = true;
    std::unique_ptr<TCavo> cable = ConnectToNode(net.Drawing(), TKitNetwork::Circle(output));
    cable->Length = 5;
    EXPECT_EQ(cable->CheckConnections(), crNotReady);
    // The same with the open end first.
    std::reverse(cable->Path.begin(), cable->Path.end());
    EXPECT_EQ(cable->CheckConnections(), crNotReady);
    // With no figures there is no first or last end to look at; the check must answer crNotReady
    // before it touches either.
    cable->Path.clear();
    EXPECT_EQ(cable->CheckConnections(), crNotReady);
}

TEST(Cavo, MultipleCableNeedsCombsOrLinksAtItsEnds) {
    // A bundle's output end must be a comb or a link from, its input end a comb or a link to. Both
    // the device class and the port kind have to fit, and the two refusals differ in what they do
    // to the output's flag.
    struct TCase {
        const char* Name;
        QString OutClass, InClass;
        uint8_t OutKind, InKind;
        int Expected;
        bool OutStaysConnected; // false: a refused pair of devices takes the flags back
    };
    // The last column separates the refusals: a wrong device, such as TDerivatore, clears the
    // output's flag, while a wrong port kind, such as cpIngressoMiscelatore, leaves it set.
    const TCase cases[] = {
        {"comb to comb", "TPettineCavoMultiplo", "TPettineCavoMultiplo", cpUscitaSorgente, cpIngresso, crDone,
         true},
        {"link from to link to", "TLinkFrom", "TLinkTo", cpUscitaSorgente, cpIngresso, crDone, true},
        {"link to at the output end", "TLinkTo", "TPettineCavoMultiplo", cpUscitaSorgente, cpIngresso,
         crError, false},
        {"link from at the input end", "TPettineCavoMultiplo", "TLinkFrom", cpUscitaSorgente, cpIngresso,
         crError, false},
        {"plain device", "TPettineCavoMultiplo", "TDerivatore", cpUscitaSorgente, cpIngresso, crError, false},
        {"mixer input is no bundle end", "TPettineCavoMultiplo", "TPettineCavoMultiplo", cpUscitaSorgente,
         cpIngressoMiscelatore, crError, true},
        // A user outlet is an output by its kind, which a device may leave without a cable.
        {"user outlet is a bundle's output end", "TPettineCavoMultiplo", "TPettineCavoMultiplo",
         cpUscitaUtente, cpIngresso, crDone, true},
        {"in/out port is no bundle end", "TPettineCavoMultiplo", "TPettineCavoMultiplo", cpInOut, cpIngresso,
         crError, true},
    };
    // The device's one port of another kind.
    const auto replacePort = [](TKitBundleEnd& device, uint8_t kind) {
        // A port that already has the wanted kind is kept, together with its figure.
        if (device.Points->Item(0).Kind == kind) return;
        // The order matters: the figures go while their port still exists, then the port is
        // exchanged, then figures are made from the new list. Otherwise a figure would be left
        // standing for a port that is gone.
        device.SymbolFigure->FreeContactPointFigures();
        device.Points->Extract(0);
        device.Points->Add(NewPortOfKind(kind));
        device.SymbolFigure->CreateContactPointFigures(*device.Points);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKitNetwork net;
        // The second argument makes the device's port an output or an input; the third says
        // whether the device keeps optical records, which the connection check does not need.
        auto& from = net.Add(std::make_unique<TKitBundleEnd>(c.OutClass, true, false));
        auto& to = net.Add(std::make_unique<TKitBundleEnd>(c.InClass, false, false));
        replacePort(from, c.OutKind);
        replacePort(to, c.InKind);
        // The references are taken after replacePort, since that call may put another port object
        // in place of the first one.
        TPuntoContatto& out = from.Points->Item(0);
        TPuntoContatto& in = to.Points->Item(0);
        out.Connected = true;
        TCavo& cable = net.Join(out, in, 10, 20, true, QStringLiteral("TCavoCoassialeMultiplo"));
        EXPECT_EQ(cable.CheckConnections(), c.Expected);
        // The input ends up flagged when the connection is accepted and stays free after either
        // kind of refusal.
        EXPECT_EQ(in.Connected, c.Expected == crDone);
        EXPECT_EQ(out.Connected, c.OutStaysConnected);
    }
}

// ---------------------------------------------------------------------------------------------
// Calculation

namespace {

// A source port (calculated, holding the channels) joined to an input port by a cable.
struct TCarry {
    // The cable and both ports live in this network; the pointers below refer into it.
    TKitNetwork Net;
    TPuntoContatto* S = nullptr;
    TPuntoContatto* D = nullptr;
    TCavo* Cable = nullptr;

    explicit TCarry(const QString& className = QStringLiteral("TCavoCoassiale")) {
        S = &Net.AddHolder({cpUscita}).Points->Item(0);
        D = &Net.AddHolder({cpIngresso}).Points->Item(0);
        Cable = &Net.Join(*S, *D, 10, 20, true, className);
        // Calculate refuses a cable whose output end has not been worked out yet, so the source is
        // marked as done in advance. A test of that rule sets the flag back.
        S->Calculated = true;
    }
    // The cast is to a reference, so a cable class without losses throws std::bad_cast here
    // instead of handing back a null.
    TCavoConPerdite& Lossy() { return dynamic_cast<TCavoConPerdite&>(*Cable); }
    // The whole list is replaced. Totals such as CsoTV must therefore be written after this call,
    // or they are lost with the old list.
    void Feed(const std::vector<TKitChannel>& channels) { S->Channels = MakeChannels(channels); }
};

} // namespace

TEST(Cavo, CoaxialLossByLengthAndFrequency) {
    // The level that arrives is the source level minus the loss per 100 m times length / 100. A
    // channel outside the bands of the cable or of the destination port still arrives, but
    // inactive and with its level untouched.
    struct TCase {
        const char* Name;
        double Length;
        std::vector<std::pair<double, double>> Table; // frequency, dB per 100 m
        double CableLow, CableHigh, PortLow, PortHigh;
        TKitChannel Channel;
        bool ExpectActive;
        double ExpectLevel;
    };
    // Interpolation traced: 666 MHz is halfway between 470 and 862, so the loss is halfway between
    // 8 and 12, that is 10 dB per 100 m. Over 50 m this takes 5 dB, and 80 becomes 75. A band
    // includes its edge: 862 passes, 862.001 does not.
    const TCase cases[] = {
        {"20 m at 10 dB/100 m", 20, {{600, 10}}, 40, 2400, 40, 2400, {600, 80}, true, 78},
        {"interpolated between two points",
         50,
         {{470, 8}, {862, 12}},
         40,
         2400,
         40,
         2400,
         {666, 80},
         true,
         75},
        {"length 0 loses nothing", 0, {{600, 10}}, 40, 2400, 40, 2400, {600, 80}, true, 80},
        {"outside the cable's bands", 20, {{600, 10}}, 40, 862, 40, 2400, {1550, 80}, false, 80},
        {"outside the destination's bands", 20, {{600, 10}}, 40, 2400, 40, 470, {600, 80}, false, 80},
        {"exactly at the band edge", 100, {{862, 10}}, 40, 862, 40, 2400, {862, 80}, true, 70},
        {"just above the band edge", 100, {{862, 10}}, 40, 862, 40, 2400, {862.001, 80}, false, 80},
        {"inactive at the source", 20, {{600, 10}}, 40, 2400, 40, 2400, {600, 80, false}, false, 80},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCarry carry;
        carry.Cable->Length = c.Length;
        // The bands are emptied first so that the row's single range decides; a range already
        // present could let a channel through that the row expects to be off.
        carry.Lossy().Bands->Clear();
        carry.Lossy().Bands->Add(c.CableLow, c.CableHigh);
        carry.Lossy().LossTable->Clear();
        for (const auto& [f, v] : c.Table)
            carry.Lossy().LossTable->Add(f, v);
        carry.D->Bands->Clear();
        carry.D->Bands->Add(c.PortLow, c.PortHigh);
        carry.Feed({c.Channel});
        // Written after Feed, which would have replaced the list and this value with it. The check
        // further down expects 61 to reach the destination unchanged.
        carry.S->Channels.Write().CsoTV = 61;
        // A fatal check, because the lines below read item 0 of a list that a failed calculation
        // would leave empty.
        ASSERT_EQ(carry.Cable->Calculate(), crDone);
        ASSERT_EQ(carry.D->Channels->Count(), 1);
        const TCanaleTV& out = carry.D->Channels->Item(0);
        EXPECT_EQ(out.Active, c.ExpectActive);
        EXPECT_DOUBLE_EQ(out.Level, c.ExpectLevel);
        // Cable loss lowers the level but leaves the carrier-to-noise value as it was at the
        // source.
        EXPECT_DOUBLE_EQ(out.CN, carry.S->Channels->Item(0).CN);
        EXPECT_TRUE(carry.D->Calculated);
        EXPECT_EQ(carry.D->Channels->CsoTV, 61);
        // Presence is worked out anew at the destination: one active channel up to 862 MHz sets
        // HasTV, while a channel switched off on the way does not count, even at 600 MHz.
        EXPECT_EQ(carry.D->Channels->HasTV, c.ExpectActive && c.Channel.Frequency <= 862);
        // The source list is read, never changed.
        EXPECT_DOUBLE_EQ(carry.S->Channels->Item(0).Level, c.Channel.Level);
    }
}

TEST(Cavo, CalculateEndRulesTable) {
    // The calculation needs a finished output end and an input end not yet calculated. A second
    // cable therefore cannot overwrite what an input has already received.
    struct TCase {
        const char* Name;
        bool SourceCalculated, DestinationCalculated, Reverse, OpenEnd;
        int Expected;
    };
    const TCase cases[] = {
        {"output end calculated", true, false, false, false, crDone},
        {"path drawn from the input", true, false, true, false, crDone},
        {"output end not calculated yet", false, false, false, false, crError},
        {"input end already calculated", true, true, false, false, crError},
        {"an end on a node", true, false, false, true, crNotReady},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCarry carry;
        carry.Feed({{600, 80}});
        carry.S->Calculated = c.SourceCalculated;
        carry.D->Calculated = c.DestinationCalculated;
        // Signal direction follows from the port kinds and not from the order of the path, so a
        // cable drawn from input to output must give the same result.
        if (c.Reverse) std::reverse(carry.Cable->Path.begin(), carry.Cable->Path.end());
        // The node takes the place of the destination's figure, so the cable no longer reaches the
        // input port and answers crNotReady.
        if (c.OpenEnd) carry.Cable->Path.back() = carry.Net.Drawing().Make<TFakeNode>(0, 0);
        EXPECT_EQ(carry.Cable->Calculate(), c.Expected);
        // A refused calculation leaves the destination without channels, so nothing half done can
        // be mistaken for a result.
        EXPECT_EQ(carry.D->Channels->Count(), c.Expected == crDone ? 1 : 0);
    }
}

TEST(Cavo, GraphicCableSwitchesEveryChannelOff) {
    {
        TCarry carry(QStringLiteral("TCavoGrafico"));
        carry.Feed({{200, 70}, {600, 80}, {1550, 75}});
        carry.S->Channels.Write().CsoTV = 55;
        // The source's presence flags are brought up to date first. Without this HasTV might be
        // false at the source too, and its absence at the destination would prove nothing.
        carry.S->Channels.Write().UpdatePresence();
        ASSERT_EQ(carry.Cable->Calculate(), crDone);
        ASSERT_EQ(carry.D->Channels->Count(), 3);
        for (const auto& channel : *carry.D->Channels) {
            EXPECT_FALSE(channel.Active);
            EXPECT_NE(channel.Level, 0); // the clone keeps its level, only switched off
        }
        EXPECT_TRUE(carry.D->Calculated);
        // Neither intermodulation nor presence travels along a drawing-only cable.
        EXPECT_EQ(carry.D->Channels->CsoTV, TCanaleTV::Infinite);
        EXPECT_FALSE(carry.D->Channels->HasTV);
    }
}

TEST(Cavo, OpticalFibreCarriesOpticalPower) {
    // Optical power travels beside the channel list in a record of its own, and is lowered by the
    // fibre's loss table when the source record is marked optical.
    struct TCase {
        const char* Name;
        bool SourceOptical;
        std::vector<std::pair<double, double>> Table;
        int Expected;
        bool ExpectOptical;
        double ExpectPower;
    };
    // The first row uses the 1310 entry and not the 1550 one: 0.7 x 1000 / 100 = 7, of which half,
    // 3.5, is taken from the optical power, leaving 6.5.
    const TCase cases[] = {
        {"1000 m at 0.7", true, {{1310, 0.7}, {1550, 0.4}}, crDone, true, 10 - 3.5},
        {"no optical signal", false, {{1310, 0.7}}, crDone, false, 0},
        // A fibre without a loss table cannot say what arrives: an error, not a guess.
        {"empty loss table", true, {}, crError, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCarry carry(QStringLiteral("TFibraOttica"));
        carry.Cable->Length = 1000;
        carry.Lossy().LossTable->Clear();
        for (const auto& [f, v] : c.Table)
            carry.Lossy().LossTable->Add(f, v);
        carry.Feed({{600, 80}});
        carry.S->Optical.Write().IsOptical = c.SourceOptical;
        // The power is 10 in the second row too, where the record is not optical; the expected 0
        // shows that the number is not passed on without the flag.
        carry.S->Optical.Write().OpticalPower = 10;
        EXPECT_EQ(carry.Cable->Calculate(), c.Expected);
        EXPECT_EQ(carry.D->Optical->IsOptical, c.ExpectOptical);
        EXPECT_DOUBLE_EQ(carry.D->Optical->OpticalPower, c.ExpectPower);
        // The failed row must leave the destination uncalculated, so that later steps do not read
        // its empty optical record as a result.
        EXPECT_EQ(carry.D->Calculated, c.Expected == crDone);
    }
}

namespace {

// A bundle between two bundle ends.
struct TBundle {
    TKitNetwork Net;
    TKitBundleEnd* From = nullptr;
    TKitBundleEnd* To = nullptr;
    TCavo* Cable = nullptr;

    // The receiving end is a comb in all cases, while the class of the sending end can be chosen,
    // because a link there keeps no optical records.
    TBundle(const QString& className, const QString& fromClass, bool fromOptics, bool toOptics) {
        From = &Net.Add(std::make_unique<TKitBundleEnd>(fromClass, true, fromOptics));
        To = &Net.Add(
            std::make_unique<TKitBundleEnd>(QStringLiteral("TPettineCavoMultiplo"), false, toOptics));
        // The bundle starts at 1000 m with a loss of 10 dB per 100 m. The optical test keeps this
        // length; the channel test shortens it.
        Cable = &Net.Join(From->Points->Item(0), To->Points->Item(0), 1000, 10, true, className);
        From->Points->Item(0).Calculated = true;
        // One list stands for one conductor: the first carries two channels, the second carries
        // one, so a mix-up of conductors would show in the counts.
        From->Lists.push_back(MakeChannels({{600, 80}, {1550, 70}}));
        From->Lists.push_back(MakeChannels({{700, 60}}));
        From->Lists[0]->CtbTV = 58;
    }
};

} // namespace

TEST(Cavo, MultipleCablesCarryEveryConductor) {
    // The three kinds share the same path through the conductors; the graphic one differs in
    // delivering its channels switched off.
    struct TCase {
        QString ClassName;
        bool ExpectActive;
    };
    for (const TCase& c : {TCase{"TCavoCoassialeMultiplo", true}, TCase{"TFibraOtticaMultiplo", true},
                           TCase{"TCavoGraficoMultiplo", false}}) {
        SCOPED_TRACE(c.ClassName.toStdString());
        TBundle bundle(c.ClassName, QStringLiteral("TPettineCavoMultiplo"), false, false);
        // The graphic bundle has no bands or loss table, so the cast gives null for it and the
        // setup is skipped.
        if (auto* lossy = dynamic_cast<TCavoConPerdite*>(bundle.Cable)) {
            lossy->Bands->Clear();
            lossy->Bands->Add(40, 862);
            // At the original 1000 m the loss would be 100 dB; 20 m brings it down to 2 dB, so 80
            // becomes 78.
            bundle.Cable->Length = 20;
        }
        bundle.To->Lists.push_back(MakeChannels({{100, 1}})); // replaced, not extended
        ASSERT_EQ(bundle.Cable->Calculate(), crDone);
        // Two lists left the source, so two must arrive. Three would mean that the list put there
        // beforehand was kept.
        ASSERT_EQ(bundle.To->Lists.size(), 2u);
        const TListCanaliTV& first = *bundle.To->Lists[0];
        ASSERT_EQ(first.Count(), 2);
        EXPECT_EQ(first.Item(0).Active, c.ExpectActive);
        if (c.ExpectActive) {
            EXPECT_DOUBLE_EQ(first.Item(0).Level, 78); // 10 dB/100 m over 20 m
            // The intermodulation total set on the first conductor arrives with that conductor, as
            // it does on a single cable.
            EXPECT_EQ(first.CtbTV, 58);
            EXPECT_TRUE(first.HasTV);
        }
        EXPECT_FALSE(first.Item(1).Active); // 1550 MHz lies outside the bundle's bands
        EXPECT_EQ(bundle.To->Lists[1]->Count(), 1);
        EXPECT_TRUE(bundle.To->Points->Item(0).Calculated);
    }
}

TEST(Cavo, MultipleFibreHalvesTheOpticalLoss) {
    // Between two combs the optical records follow the conductors.
    TBundle bundle(QStringLiteral("TFibraOtticaMultiplo"), QStringLiteral("TPettineCavoMultiplo"), true,
                   true);
    auto* fibre = dynamic_cast<TCavoConPerdite*>(bundle.Cable);
    fibre->LossTable->Clear();
    fibre->LossTable->Add(1310, 0.7);
    // Optical records are matched to conductors by position: the first is optical with power 10,
    // the second stays a plain record.
    bundle.From->Optics.push_back(std::make_unique<TCalcoloOttico>());
    bundle.From->Optics.back()->IsOptical = true;
    bundle.From->Optics.back()->OpticalPower = 10;
    bundle.From->Optics.push_back(std::make_unique<TCalcoloOttico>());
    ASSERT_EQ(bundle.Cable->Calculate(), crDone);
    ASSERT_EQ(bundle.To->Optics.size(), 2u);
    EXPECT_TRUE(bundle.To->Optics[0]->IsOptical);
    // 0.7 x 1000 / 100 = 7, and a quarter of it, 1.75, is lost. A single fibre with the same table
    // and length loses 3.5.
    EXPECT_DOUBLE_EQ(bundle.To->Optics[0]->OpticalPower, 10 - 1.75);
    EXPECT_FALSE(bundle.To->Optics[1]->IsOptical);

    // An incoming sheet link keeps no records: the comb gets one plain record per conductor.
    TBundle fromLink(QStringLiteral("TFibraOtticaMultiplo"), QStringLiteral("TLinkFrom"), false, true);
    ASSERT_EQ(fromLink.Cable->Calculate(), crDone);
    // The number of records is taken from the channel lists here, as the source has none to count.
    // It keeps the comb's two collections the same size.
    ASSERT_EQ(fromLink.To->Optics.size(), fromLink.To->Lists.size());
    EXPECT_FALSE(fromLink.To->Optics[0]->IsOptical);

    // An optical conductor over a fibre without a loss table fails and changes nothing.
    TBundle broken(QStringLiteral("TFibraOtticaMultiplo"), QStringLiteral("TPettineCavoMultiplo"), true,
                   true);
    dynamic_cast<TCavoConPerdite*>(broken.Cable)->LossTable->Clear();
    broken.From->Optics.push_back(std::make_unique<TCalcoloOttico>());
    broken.From->Optics.back()->IsOptical = true;
    EXPECT_EQ(broken.Cable->Calculate(), crError);
    // The missing table has to be noticed before the first list is written, or the comb would hold
    // channels from a calculation that failed.
    EXPECT_TRUE(broken.To->Lists.empty());
    EXPECT_FALSE(broken.To->Points->Item(0).Calculated);
}

// The class of the cable alone does not make a bundle: plain holders have no conductor lists to
// read or fill. The source is marked calculated so that the error comes from the devices and not
// from the order of calculation.
TEST(Cavo, MultipleCableBetweenPlainDevicesIsAnError) {
    TKitNetwork net;
    TPuntoContatto& out = net.AddHolder({cpUscita}).Points->Item(0);
    TPuntoContatto& in = net.AddHolder({cpIngresso}).Points->Item(0);
    out.Calculated = true;
    TCavo& cable = net.Join(out, in, 10, 20, true, QStringLiteral("TCavoCoassialeMultiplo"));
    EXPECT_EQ(cable.Calculate(), crError);
    EXPECT_FALSE(in.Calculated);
}

// ---------------------------------------------------------------------------------------------
// Connection rules

namespace {

// A catalogue held in memory. The order of Items counts, since both searches return the first
// match.
class TKitCatalogue : public TCableCatalogue {
public:
    struct TItem {
        QString ClassName;
        int Conductors;
        TCableArticle Article;
    };
    std::vector<TItem> Items;
    // The any-type with a count of 0 accepts whatever item comes first; otherwise class and
    // conductor count must both match. An empty list gives nullopt in either case.
    std::optional<TCableArticle> FirstCable(const QString& className, int conductorCount) const override {
        for (const TItem& item : Items)
            if ((className == ConnectorAny && conductorCount == 0) ||
                (item.ClassName == className && item.Conductors == conductorCount))
                return item.Article;
        return std::nullopt;
    }
    // Code and library must agree together, so the same code in another library is not a match.
    std::optional<TCableArticle> FindCable(const QString& code, const QString& libraryId) const override {
        for (const TItem& item : Items)
            if (item.Article.Code == code && item.Article.LibraryId == libraryId) return item.Article;
        return std::nullopt;
    }
};

// The coaxial cable comes first, so it also answers the search for any cable. The bundle is listed
// for 4 conductors and is not found under another count.
TKitCatalogue StandardCatalogue() {
    TKitCatalogue catalogue;
    catalogue.Items = {{"TCavoCoassiale", 1, {"COAX", "LIB"}},
                       {"TFibraOttica", 1, {"FIBRE", "LIB"}},
                       {"TCavoGrafico", 1, {"DRAW", "LIB"}},
                       {"TCavoCoassialeMultiplo", 4, {"BUNDLE4", "LIB"}}};
    return catalogue;
}

} // namespace

TEST(Cavo, CanConnectToTable) {
    // The rules are tried in a fixed order and the first one broken gives the message. Two outputs
    // of the same device report 21, not 23, so the device is compared before the kinds.
    struct TCase {
        const char* Name;
        uint8_t KindA, KindB;
        QString TypeA, TypeB;
        bool SameDevice;
        bool EmptyCatalogue;
        int Message; // 0: allowed
    };
    // In the row without such a cable the catalogue does hold a coaxial bundle, but for 4
    // conductors. Plain holders do not lead to that count, so the search fails with message 26.
    const TCase cases[] = {
        {"output to input", cpUscita, cpIngresso, "qualsiasi", "qualsiasi", false, false, 0},
        {"same device first", cpUscita, cpUscita, "qualsiasi", "qualsiasi", true, false, 21},
        {"input to the same device", cpIngresso, cpUscita, "qualsiasi", "qualsiasi", true, false, 21},
        {"two in/out points", cpInOut, cpInOut, "qualsiasi", "qualsiasi", false, false, 22},
        {"two outputs", cpUscita, cpUscitaSorgente, "qualsiasi", "qualsiasi", false, false, 23},
        {"outlet and amplifier output", cpUscitaUtente, cpUscitaAmpli, "qualsiasi", "qualsiasi", false, false,
         23},
        {"two inputs", cpIngresso, cpIngresso, "qualsiasi", "qualsiasi", false, false, 24},
        {"different cable types", cpUscita, cpIngresso, "TCavoCoassiale", "TFibraOttica", false, false, 25},
        {"one side any", cpUscita, cpIngresso, "qualsiasi", "TFibraOttica", false, false, 0},
        {"no such cable", cpUscita, cpIngresso, "TCavoCoassialeMultiplo", "qualsiasi", false, false, 26},
        {"empty catalogue", cpUscita, cpIngresso, "qualsiasi", "qualsiasi", false, true, 26},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Created anew for each row, so the message count below belongs to this row alone.
        TUIScope ui;
        TKitNetwork net;
        TPuntoContatto* a = nullptr;
        TPuntoContatto* b = nullptr;
        if (c.SameDevice) {
            TConnettore& holder = net.AddHolder({c.KindA, c.KindB});
            a = &holder.Points->Item(0);
            b = &holder.Points->Item(1);
        } else {
            a = &net.AddHolder({c.KindA}).Points->Item(0);
            b = &net.AddHolder({c.KindB}).Points->Item(0);
        }
        a->ConnectorType = c.TypeA;
        b->ConnectorType = c.TypeB;
        const TKitCatalogue catalogue = c.EmptyCatalogue ? TKitCatalogue() : StandardCatalogue();
        EXPECT_EQ(TCavo::CanConnectTo(TKitNetwork::Circle(*a), TKitNetwork::Circle(*b), catalogue),
                  c.Message == 0);
        if (c.Message == 0) {
            EXPECT_TRUE(ui.Messages().isEmpty());
        } else {
            // One refusal gives exactly one message, even where a pair breaks two rules, such as
            // two outputs on the same device.
            ASSERT_EQ(ui.Messages().size(), 1);
            EXPECT_EQ(ui.Messages().front(), MessageText(c.Message));
            EXPECT_EQ(ui.UI.Requests().front().MsgKind, TMsgKind::Warning);
        }
    }
}

TEST(Cavo, CanConnectToFigureThatIsNoPort) {
    TUIScope ui;
    TKitNetwork net;
    TPuntoContatto& a = net.AddHolder({cpUscita}).Points->Item(0);
    TFakeNode* node = net.Drawing().Make<TFakeNode>(0, 0);
    // The port rules need two ports. With a node at one end they do not apply, and even an empty
    // catalogue does not block the connection.
    EXPECT_TRUE(TCavo::CanConnectTo(TKitNetwork::Circle(a), node, TKitCatalogue()));
    EXPECT_TRUE(ui.Messages().isEmpty());
}

TEST(Cavo, ConnectorClassForEndsTable) {
    // The class comes from the first end unless that end accepts any cable, in which case the
    // second end decides. The conductor count is 1 between plain ports and follows the comb when
    // there is one.
    struct TCase {
        QString TypeA, TypeB;
        bool CombA, CombB;
        QString ExpectClass;
        int ExpectCount;
    };
    // The fourth row has two different types: TCavoGrafico wins over TFibraOttica because it
    // stands at the first end. Whether such a pair may be joined at all is for CanConnectTo to
    // say.
    const TCase cases[] = {
        {"qualsiasi", "qualsiasi", false, false, "TCavoCoassiale", 1},
        {"qualsiasi", "TFibraOttica", false, false, "TFibraOttica", 1},
        {"TFibraOttica", "qualsiasi", false, false, "TFibraOttica", 1},
        {"TCavoGrafico", "TFibraOttica", false, false, "TCavoGrafico", 1},
        {"TCavoCoassialeMultiplo", "TCavoCoassialeMultiplo", false, true, "TCavoCoassialeMultiplo", 4},
        {"qualsiasi", "TCavoCoassialeMultiplo", false, true, "TCavoCoassialeMultiplo", 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.TypeA + " / " + c.TypeB).toStdString());
        TKitNetwork net;
        // The return type is written out because a lambda would otherwise return the port by
        // value, and the connector types set below would go to a copy.
        auto makeEnd = [&net](bool comb, bool output) -> TPuntoContatto& {
            if (comb)
                return net
                    .Add(std::make_unique<TKitBundleEnd>(QStringLiteral("TPettineCavoMultiplo"), output,
                                                         false))
                    .Points->Item(0);
            return net.AddHolder({output ? cpUscita : cpIngresso}).Points->Item(0);
        };
        TPuntoContatto& a = makeEnd(c.CombA, true);
        TPuntoContatto& b = makeEnd(c.CombB, false);
        a.ConnectorType = c.TypeA;
        b.ConnectorType = c.TypeB;
        const auto [className, count] =
            TCavo::ConnectorClassForEnds(TKitNetwork::Circle(a), TKitNetwork::Circle(b));
        EXPECT_EQ(className, c.ExpectClass);
        EXPECT_EQ(count, c.ExpectCount);
    }
    // Without any ends the answer is the same as for two ports that accept everything: one coaxial
    // cable.
    EXPECT_EQ(TCavo::ConnectorClassForEnds(nullptr, nullptr),
              std::make_pair(QStringLiteral("TCavoCoassiale"), 1));
}

TEST(Cavo, ChooseDefaultCable) {
    const TListValuta currencies;
    TImpostazioniGenerali settings(currencies);
    // The settings are reached through a global pointer. It is kept here and put back at the end,
    // because the local settings object dies with the test.
    TImpostazioniGenerali* saved = Impostazioni;
    Impostazioni = &settings;
    settings.DefaultCoaxialCable = {QStringLiteral("COAX"), QStringLiteral("LIB")};
    settings.DefaultFiberCable = {QStringLiteral("FIBRE"), QStringLiteral("LIB")};
    const TKitCatalogue catalogue = StandardCatalogue();

    TKitNetwork net;
    TPuntoContatto& out = net.AddHolder({cpUscita}).Points->Item(0);
    TPuntoContatto& in = net.AddHolder({cpIngresso}).Points->Item(0);
    // ChooseDefaultCable receives a segment and not two ports, so the segment is joined to both
    // circles to lead it to their connector types.
    auto* segment = net.Drawing().Make<TFakeSegment>(TPoint{0, 0}, TPoint{100, 0});
    segment->JoinStartTo(TKitNetwork::Circle(out));
    segment->JoinEndTo(TKitNetwork::Circle(in));

    struct TCase {
        const char* Name;
        QString TypeA, TypeB;
        TCableArticle Expected;
    };
    // In the graphic row the catalogue does contain the article DRAW, yet COAX is expected: the
    // fallback goes by the single coaxial class and not by the class of the ports.
    const TCase cases[] = {
        {"coaxial ports: the default coaxial cable", "qualsiasi", "qualsiasi", {"COAX", "LIB"}},
        {"fibre ports: the default fibre", "TFibraOttica", "qualsiasi", {"FIBRE", "LIB"}},
        // The graphic default is not set: the first single coaxial cable of the catalogue.
        {"graphic without a default", "TCavoGrafico", "TCavoGrafico", {"COAX", "LIB"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The same two ports serve all rows; changing their types is enough, as the segment stays
        // joined to them.
        out.ConnectorType = c.TypeA;
        in.ConnectorType = c.TypeB;
        EXPECT_EQ(TCavo::ChooseDefaultCable(catalogue, segment), c.Expected);
    }
    // A default that names no loaded cable falls back on the first single coaxial cable.
    settings.DefaultCoaxialCable = {QStringLiteral("GONE"), QStringLiteral("LIB")};
    TKitCatalogue other;
    other.Items = {{"TCavoCoassiale", 1, {"OTHER", "LIB2"}}};
    // A null segment is treated as coaxial. The default GONE is looked up and not found, so the
    // one coaxial cable of this catalogue is returned although its library is different.
    EXPECT_EQ(TCavo::ChooseDefaultCable(other, nullptr), (TCableArticle{"OTHER", "LIB2"}));
    // No coaxial cable at all: the operation raises.
    EXPECT_THROW(TCavo::ChooseDefaultCable(TKitCatalogue(), nullptr), EOndaError);
    Impostazioni = saved;
}

// ---------------------------------------------------------------------------------------------
// Snapshots, copies, UIDs

TEST(Cavo, ParamsCarryLengthLabelAndStyle) {
    TCavoCoassiale cable;
    cable.Length = 25;
    cable.PenColor = 255;
    cable.PenWidth = 3;
    cable.PenStyle = 2;
    cable.Label = std::make_unique<TEtichetta>();
    cable.Label->SetText(QStringLiteral("25m"));
    // The label knows the cable it belongs to, a link that has to be renewed when a snapshot hands
    // the label to another cable.
    cable.Label->SetOwner(&cable);
    // The snapshot gets its own copy of the label, so it stays usable when the cable's label is
    // changed or removed. Its class matches the class of the cable.
    std::unique_ptr<TParametriCavo> snapshot = cable.GetParams();
    EXPECT_NE(dynamic_cast<TParamCavoCoassiale*>(snapshot.get()), nullptr);
    ASSERT_TRUE(snapshot->Label);
    EXPECT_NE(snapshot->Label.get(), cable.Label.get());
    EXPECT_EQ(snapshot->Label->GetText(), QStringLiteral("25m"));

    TCavoCoassiale other;
    // The address is noted before SetParams moves the label out; afterwards the snapshot's pointer
    // is empty and could no longer be compared.
    const TEtichetta* label = snapshot->Label.get();
    // This empties the snapshot's label, so one snapshot can hand over its label a single time.
    // The plain values are copied.
    other.SetParams(*snapshot);
    EXPECT_EQ(other.Length, 25);
    EXPECT_EQ(other.PenColor, 255);
    EXPECT_EQ(other.PenWidth, 3);
    EXPECT_EQ(other.PenStyle, 2);
    EXPECT_EQ(other.Label.get(), label); // taken over, not copied
    EXPECT_EQ(other.Label->OwnerCable(), &other);
    EXPECT_FALSE(snapshot->Label);

    // A cable without a label gives a snapshot without one, and takes it so.
    TCavoGraficoMultiplo bare;
    std::unique_ptr<TParametriCavo> none = bare.GetParams();
    EXPECT_NE(dynamic_cast<TParamCavoGraficoMultiplo*>(none.get()), nullptr);
    EXPECT_FALSE(none->Label);
    // Applying a snapshot replaces the whole state: the missing label removes the one that other
    // had, and its length of 25 goes back to not entered.
    other.SetParams(*none);
    EXPECT_FALSE(other.Label);
    EXPECT_EQ(other.Length, TCavo::LengthNotEntered);
}

TEST(Cavo, CloneKeepsKindTablesAndArticle) {
    TListCavi list;
    auto bundle = std::make_unique<TFibraOtticaMultiplo>();
    bundle->ConductorCount = 8;
    bundle->Code = QStringLiteral("F8");
    bundle->LibraryId = QStringLiteral("{LIB}");
    bundle->Length = 12.5;
    bundle->PenColor = 7;
    bundle->Bands->Add(1260, 1620);
    bundle->LossTable->Add(1310, 0.35);
    bundle->Valid = true;
    // The list takes ownership and bundle is null from here on, so the test continues with the
    // reference.
    TCavo& original = list.Add(std::move(bundle));
    // The copy is made through the base class and must still come out as the concrete kind, with
    // its conductor count and tables.
    std::unique_ptr<TCavo> copy = original.Clone();
    auto* fibre = dynamic_cast<TFibraOtticaMultiplo*>(copy.get());
    ASSERT_NE(fibre, nullptr);
    // The clone knows the list of its original without being in it, so the caller owns it and
    // decides where it goes.
    EXPECT_EQ(fibre->Owner, &list);
    EXPECT_EQ(list.Count(), 1); // the clone is not appended
    EXPECT_EQ(fibre->ConductorCount, 8);
    EXPECT_EQ(fibre->Code, QStringLiteral("F8"));
    EXPECT_EQ(fibre->LibraryId, QStringLiteral("{LIB}"));
    EXPECT_EQ(fibre->Length, 12.5);
    EXPECT_EQ(fibre->PenColor, 7);
    // The original was marked valid, but validity is not inherited.
    EXPECT_FALSE(fibre->Valid);
    ASSERT_EQ(fibre->LossTable->Count(), 1);
    // The loss table is a separate object; with a shared one, a change to the clone would alter
    // the original too.
    EXPECT_NE(fibre->LossTable.get(), static_cast<TFibraOtticaMultiplo&>(original).LossTable.get());
    EXPECT_EQ(fibre->Bands->Count(), 1);
    // The UID identifies one object, so it is the one thing that must not be copied.
    EXPECT_NE(GetUID(*fibre), GetUID(original));
}

TEST(Cavo, ApplyStoredUIDs) {
    // A local registry takes the place of the global one, so the fixed UIDs below cannot meet
    // entries from elsewhere. The saved pointer goes back before this registry is destroyed.
    TListPuntatori registry;
    TListPuntatori* saved = ListaPuntatori;
    ListaPuntatori = &registry;
    TKitNetwork net;
    TPuntoContatto& out = net.AddHolder({cpUscita}).Points->Item(0);
    TPuntoContatto& in = net.AddHolder({cpIngresso}).Points->Item(0);
    TCavo& cable = net.Join(out, in);

    TCavoCoassiale source;
    // The UIDs are registered with a null object, as entries waiting for their owner. Applying
    // them later binds them to the cable and its figures.
    for (const char* uid : {"900", "901", "902", "903"})
        registry.Register(QString::fromLatin1(uid), nullptr);

    // Entries that do not fit the path leave everything as it was.
    const QString before = GetUID(cable);
    // The list needs one entry for the cable, one per figure of the path and two for the label: 1
    // + 3 + 2 = 6. Five entries do not fit.
    source.StoredUIDs = QStringList{"900", "901", "902", "903", ""};
    TCavo::ApplyStoredUIDs(source, cable);
    EXPECT_EQ(GetUID(cable), before);

    // Three figures and no label: six entries, the label's two left empty.
    source.StoredUIDs = QStringList{"900", "901", "902", "903", "", ""};
    cable.Path.push_back(cable.Path.back()); // four figures now: seven entries needed
    TCavo::ApplyStoredUIDs(source, cable);
    EXPECT_EQ(GetUID(cable), before);
    // The path is back to its three figures, so the same six entries that were refused a moment
    // ago now fit.
    cable.Path.pop_back();
    TCavo::ApplyStoredUIDs(source, cable);
    EXPECT_EQ(GetUID(cable), QStringLiteral("900"));
    // Entry 0 belongs to the cable, so figure i of the path takes entry i + 1: figure 1 gets 902
    // and figure 2 gets 903.
    EXPECT_EQ(GetUID(*cable.Path[1]), QStringLiteral("902"));
    // The registry must follow as well: the entry that held null now leads to the object that
    // carries the UID.
    EXPECT_EQ(registry.TryFind(QStringLiteral("900")), &cable);
    EXPECT_EQ(registry.TryFind(QStringLiteral("903")), cable.Path[2]);

    // A UID the registry does not hold raises its error.
    source.StoredUIDs = QStringList{"777", "901", "902", "903", "", ""};
    EXPECT_THROW(TCavo::ApplyStoredUIDs(source, cable), EOndaError);
    ListaPuntatori = saved;
}
