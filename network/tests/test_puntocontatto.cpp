/*
 * Checks the contact points of a distribution drawing: how an in/out port works out its direction
 * from its cable and its partner's cable, which ports may be joined, and when a definition is
 * valid, equal or compatible. It also covers copying, freeing, the saved record and the style of
 * the port's circle. The direction and connection tests build ports through TPorts and cable them
 * with Attach, giving each case new lists so that no cable or partner carries over. The display
 * tests run in a fixture, because they need the global Impostazioni to point at live settings.
 */
#include "CableHelpers.h"
#include "DispositiviPassivi.h"
#include "Impostazioni.h"
#include "PuntiContatto.h"
#include "RecordBytes.h"
#include "SchematicFakes.h"
#include "ValuteNazioni.h"

#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace {

// Ports of one list, each drawn by its own circle.
struct TPorts {
    // Declared before List so that the ports are destroyed first, while the circles they point to
    // still exist.
    TFakeDrawing Drawing;
    TListPC List;

    // The list takes ownership of the port, and the cast relies on List.Add returning the very
    // object it was handed. Port and circle are linked both ways, since a cable is attached to the
    // circle while the direction is asked of the port.
    template <class T> T& Add(int32_t x = 0, int32_t y = 0) {
        auto& port = static_cast<T&>(List.Add(std::make_unique<T>()));
        port.X = x;
        port.Y = y;
        auto* circle = Drawing.Make<TFakePortFigure>(x, y);
        circle->SetPort(&port);
        port.Figure = circle;
        return port;
    }
    // Turns a kind value from a case table into a port of the matching class. cpInOut has no case
    // of its own and is built by the default branch, as any unlisted value would be.
    TPuntoContatto& AddKind(uint8_t kind) {
        switch (kind) {
        case cpPassivo:
            return Add<TPuntoContattoPassivo>();
        case cpIngresso:
            return Add<TPuntoContattoIngresso>();
        case cpUscita:
            return Add<TPuntoContattoUscita>();
        case cpUscitaUtente:
            return Add<TPuntoContattoUscitaUtente>();
        case cpUscitaSorgente:
            return Add<TPuntoContattoUscitaSorgente>();
        case cpIngressoMiscelatore:
            return Add<TPuntoContattoIngressoMiscelatore>();
        case cpUscitaAmpli:
            return Add<TPuntoContattoUscitaAmpli>();
        default:
            return Add<TPuntoContattoInOut>();
        }
    }
    // The cast holds only for ports made by Add, which gives them a TFakePortFigure.
    static TFakePortFigure* Circle(TPuntoContatto& port) {
        return static_cast<TFakePortFigure*>(port.Figure);
    }
};

// The far end of a cable at a port: a port of that kind, a loose node, or no cable at all.
constexpr int NoCable = -1;
// Both markers are negative, so they can't collide with a kind, which is a uint8_t. That lets one
// int field carry either a kind or a marker.
constexpr int NodeEnd = -2;

// The far port goes into the separate list others, so ports holds only the port under test and its
// partner. The new cable is handed to the caller's vector, which must outlive the checks because
// the port is questioned through it.
void Attach(TPorts& ports, TPorts& others, TPuntoContatto& port, int far,
            std::vector<std::unique_ptr<TCavo>>& cables) {
    // Nothing is added to cables here, so the vector may hold fewer cables than there were calls.
    if (far == NoCable) return;
    if (far == NodeEnd) {
        cables.push_back(ConnectToNode(ports.Drawing, TPorts::Circle(port)));
        return;
    }
    TPuntoContatto& other = others.AddKind(static_cast<uint8_t>(far));
    // The cable is made in the drawing of ports, although its far circle comes from the drawing of
    // others.
    cables.push_back(Connect(ports.Drawing, TPorts::Circle(port), TPorts::Circle(other)));
}

// One row describes the surroundings of an in/out port and the direction it should resolve to.
struct TDirectionCase {
    const char* Name;
    // A kind value, NoCable or NodeEnd, as Attach expects.
    int OwnFar;
    bool HasPartner;
    // Read only when HasPartner is true; the rows without a partner fill it with NoCable.
    int PartnerFar;
    int Expected;
};

// Returns a list with a single band from low to high, owned by the caller.
std::unique_ptr<TListBande> Bands(double low, double high) {
    auto bands = std::make_unique<TListBande>();
    bands->Add(low, high);
    return bands;
}

} // namespace

// The port takes the role opposite to its cable's far end: fed from an output it acts as an input.
// A partner's cable counts the other way round, so a partner fed from an output makes this port an
// output. Two cables that agree keep the role, as with an output here and an input at the partner;
// two outputs or two inputs conflict. Passive ends, loose nodes and missing cables say nothing,
// while another in/out port at the far end is a conflict even if the partner's cable would settle
// the matter.
TEST(PuntoContatto, ResolveDirectionTable) {
    const TDirectionCase cases[] = {
        {"no partner, cable from an output", cpUscita, false, NoCable, ioActsAsInput},
        {"no partner, cable to an input", cpIngresso, false, NoCable, ioActsAsOutput},
        {"no partner, mixer input at the far end", cpIngressoMiscelatore, false, NoCable, ioActsAsOutput},
        {"no partner, source output at the far end", cpUscitaSorgente, false, NoCable, ioActsAsInput},
        {"no partner, passive far end", cpPassivo, false, NoCable, ioUndetermined},
        {"no partner, no cable", NoCable, false, NoCable, ioUndetermined},
        {"no partner, cable ending on a node", NodeEnd, false, NoCable, ioUndetermined},
        {"far end in/out", cpInOut, false, NoCable, ioConflict},
        {"far end in/out, with partner", cpInOut, true, cpIngresso, ioConflict},
        {"from an output, partner to an input", cpUscita, true, cpIngresso, ioActsAsInput},
        {"to an input, partner from an output", cpIngresso, true, cpUscita, ioActsAsOutput},
        {"both from outputs", cpUscita, true, cpUscitaAmpli, ioConflict},
        {"both to inputs", cpIngresso, true, cpIngresso, ioConflict},
        {"from an output, partner free", cpUscita, true, NoCable, ioActsAsInput},
        {"free, partner from an output", NoCable, true, cpUscita, ioActsAsOutput},
        {"free, partner to an input", NoCable, true, cpIngresso, ioActsAsInput},
        {"free, partner free", NoCable, true, NoCable, ioUndetermined},
        {"passive far end, partner passive", cpPassivo, true, cpPassivo, ioUndetermined},
    };
    for (const TDirectionCase& c : cases) {
        TPorts ports;
        TPorts others;
        // Declared after both lists so that the cables are destroyed before the ports and circles
        // they join.
        std::vector<std::unique_ptr<TCavo>> cables;
        auto& p = ports.Add<TPuntoContattoInOut>();
        Attach(ports, others, p, c.OwnFar, cables);
        if (c.HasPartner) {
            auto& q = ports.Add<TPuntoContattoInOut>();
            // The pair is linked by hand in both directions, since adding two ports to one list
            // doesn't make them partners.
            p.Partner = &q;
            q.Partner = &p;
            Attach(ports, others, q, c.PartnerFar, cables);
        }
        EXPECT_EQ(p.ResolveDirection(), c.Expected) << c.Name;
        // Both role checks must be false for ioUndetermined and ioConflict; an undecided port is
        // not treated as an input or an output by default.
        EXPECT_EQ(p.IsInputRole(), c.Expected == ioActsAsInput) << c.Name;
        EXPECT_EQ(p.IsOutputRole(), c.Expected == ioActsAsOutput) << c.Name;
    }
}

// Asks both ports of a pair, where the table above asks only the first. It shows that the answers
// mirror each other when the cables agree, and that a conflict is reported from either side.
TEST(PuntoContatto, PartnersFacingEachOther) {
    // A's cable comes from an output, B's cable goes to an input: A receives, B sends. When B's
    // cable also comes from an output, both are in conflict.
    TPorts ports;
    TPorts others;
    std::vector<std::unique_ptr<TCavo>> cables;
    auto& a = ports.Add<TPuntoContattoInOut>();
    auto& b = ports.Add<TPuntoContattoInOut>();
    a.Partner = &b;
    b.Partner = &a;
    Attach(ports, others, a, cpUscita, cables);
    Attach(ports, others, b, cpIngresso, cables);
    EXPECT_EQ(a.ResolveDirection(), ioActsAsInput);
    EXPECT_EQ(b.ResolveDirection(), ioActsAsOutput);

    // The conflicting pair gets its own lists, leaving the cables of the first pair out of the
    // result.
    TPorts ports2;
    TPorts others2;
    std::vector<std::unique_ptr<TCavo>> cables2;
    auto& c = ports2.Add<TPuntoContattoInOut>();
    auto& d = ports2.Add<TPuntoContattoInOut>();
    c.Partner = &d;
    d.Partner = &c;
    Attach(ports2, others2, c, cpUscita, cables2);
    Attach(ports2, others2, d, cpUscita, cables2);
    EXPECT_EQ(c.ResolveDirection(), ioConflict);
    EXPECT_EQ(d.ResolveDirection(), ioConflict);
}

// Asks whether a cable could be drawn to another port, given what the partner's cable already
// fixes. If the partner is fed from an output, this port must send, so another output is refused
// and an input accepted. If the partner feeds an input, the reverse holds. A passive port is
// accepted even then, a partner without a cable restricts nothing, and a second in/out port is
// refused with or without a partner.
TEST(PuntoContatto, CanConnectInOutTable) {
    struct Case {
        uint8_t OtherKind;
        bool HasPartner;
        // Far end of the partner's cable; not used when HasPartner is false.
        int PartnerFar;
        bool Expected;
    };
    const Case cases[] = {
        {cpInOut, false, NoCable, false},
        {cpInOut, true, cpIngresso, false},
        {cpUscita, false, NoCable, true},
        {cpIngresso, false, NoCable, true},
        {cpPassivo, false, NoCable, true},
        {cpUscita, true, cpUscita, false},
        {cpUscitaSorgente, true, cpUscitaAmpli, false},
        {cpUscita, true, cpIngresso, true},
        {cpIngresso, true, cpIngresso, false},
        {cpIngressoMiscelatore, true, cpIngresso, false},
        {cpIngresso, true, cpUscita, true},
        {cpPassivo, true, cpUscita, true},
        {cpUscita, true, NoCable, true},
        {cpIngresso, true, NoCable, true},
    };
    for (const Case& c : cases) {
        TPorts ports;
        TPorts others;
        std::vector<std::unique_ptr<TCavo>> cables;
        auto& p = ports.Add<TPuntoContattoInOut>();
        if (c.HasPartner) {
            auto& q = ports.Add<TPuntoContattoInOut>();
            p.Partner = &q;
            Attach(ports, others, q, c.PartnerFar, cables);
        }
        // The candidate is created but not cabled, because the question is asked before the
        // connection exists.
        TPuntoContatto& other = others.AddKind(c.OtherKind);
        EXPECT_EQ(p.CanConnectInOut(other), c.Expected)
            << "other kind " << int(c.OtherKind) << ", partner far end " << c.PartnerFar;
    }
}

// Shows what each kind needs to be valid. Plain outputs need a partner and a path table reaching
// the band edges; an amplifier output needs the table but no partner; an in/out port needs the
// table only once it has a partner. A mixer input fails without a partner. An empty connector type
// is refused for inputs and outputs but accepted for a passive port.
TEST(PuntoContatto, IsValidTable) {
    struct Case {
        const char* Name;
        uint8_t Kind;
        bool Partner;
        bool EdgePoints; // the path table has points exactly at the band edges
        QString ConnectorType;
        bool Expected;
    };
    const Case cases[] = {
        {"output, full table", cpUscita, true, true, ConnectorAny, true},
        {"output, no point at a band edge", cpUscita, true, false, ConnectorAny, false},
        {"output without partner", cpUscita, false, true, ConnectorAny, false},
        {"user outlet, full table", cpUscitaUtente, true, true, ConnectorAny, true},
        {"mixer input without partner", cpIngressoMiscelatore, false, true, ConnectorAny, false},
        {"output, empty connector type", cpUscita, true, true, QString(), false},
        {"amplifier output, full table", cpUscitaAmpli, false, true, ConnectorAny, true},
        {"amplifier output, table short", cpUscitaAmpli, false, false, ConnectorAny, false},
        {"in/out alone, table short", cpInOut, false, false, ConnectorAny, true},
        {"in/out with partner, table short", cpInOut, true, false, ConnectorAny, false},
        {"in/out with partner, full table", cpInOut, true, true, ConnectorAny, true},
        {"passive, empty connector type", cpPassivo, false, false, QString(), true},
        {"input", cpIngresso, false, false, QStringLiteral("TCavoCoassiale"), true},
        {"input, empty connector type", cpIngresso, false, false, QString(), false},
        {"source output", cpUscitaSorgente, false, false, ConnectorAny, true},
    };
    for (const Case& c : cases) {
        TPorts ports;
        TPuntoContatto& input = ports.Add<TPuntoContattoIngresso>();
        TPuntoContatto& p = ports.AddKind(c.Kind);
        p.ConnectorType = c.ConnectorType;
        // The edges of this band, 47 and 862, are the frequencies at which the path table is
        // expected to have points.
        p.Bands = Bands(47, 862);
        // Kinds without a path table return null here, so EdgePoints has no effect on them.
        if (TListFrequenze* table = p.GetPathTable()) {
            // With 50 as the first point, the lower edge at 47 has no point of its own. The upper
            // edge at 862 is present in both variants, so a short table fails on the lower edge
            // alone.
            table->Add(c.EdgePoints ? 47 : 50, 3);
            table->Add(470, 4);
            table->Add(862, 5);
        }
        // The cast is valid only for kinds derived from TPuntoContattoConPartner, so a row may set
        // Partner only for such a kind. The link is one-way: the input does not point back.
        if (c.Partner) static_cast<TPuntoContattoConPartner&>(p).Partner = &input;
        EXPECT_EQ(p.IsValid(), c.Expected) << c.Name;
    }
}

// Separates two comparisons. SameAs includes the position, while IsCompatible ignores it, so a
// moved port is different yet still compatible. Connector type, input flag and input text matter
// to both, and multiplicity matters to neither.
TEST(PuntoContatto, SameAsAndIsCompatible) {
    struct Case {
        const char* Name;
        // Applied to the second port only. The casts inside the lambdas rely on both ports being
        // TPuntoContattoIngresso.
        std::function<void(TPuntoContatto&)> Change;
        bool SameAs;
        bool Compatible;
    };
    const Case cases[] = {
        {"identical", [](TPuntoContatto&) {}, true, true},
        {"moved", [](TPuntoContatto& p) { p.X += 10; }, false, true},
        {"other connector type", [](TPuntoContatto& p) { p.ConnectorType = "TFibraOttica"; }, false, false},
        {"other input flag",
         [](TPuntoContatto& p) { static_cast<TPuntoContattoIngresso&>(p).InputFlag = true; }, false, false},
        {"other input text",
         [](TPuntoContatto& p) { static_cast<TPuntoContattoIngresso&>(p).InputText = "LNB"; }, false, false},
        {"other multiplicity", [](TPuntoContatto& p) { p.Multiplicity = 2; }, true, true},
    };
    for (const Case& c : cases) {
        TListPC list;
        auto& a = static_cast<TPuntoContattoIngresso&>(list.Add(std::make_unique<TPuntoContattoIngresso>()));
        auto& b = static_cast<TPuntoContattoIngresso&>(list.Add(std::make_unique<TPuntoContattoIngresso>()));
        // Both ports start at the same place, so a difference can only come from the change made
        // next.
        a.X = b.X = 20;
        a.Y = b.Y = 5;
        c.Change(b);
        EXPECT_EQ(a.SameAs(b), c.SameAs) << c.Name;
        EXPECT_EQ(a.IsCompatible(b), c.Compatible) << c.Name;
    }
    TListPC list;
    auto& out1 =
        static_cast<TPuntoContattoUscitaAmpli&>(list.Add(std::make_unique<TPuntoContattoUscitaAmpli>()));
    auto& out2 =
        static_cast<TPuntoContattoUscitaAmpli&>(list.Add(std::make_unique<TPuntoContattoUscitaAmpli>()));
    EXPECT_TRUE(out1.SameAs(out2));
    // The flag that only the amplifier output is given here counts in both comparisons, just as
    // the input flag does in the table.
    out2.OutputFlag = true;
    EXPECT_FALSE(out1.SameAs(out2));
    EXPECT_FALSE(out1.IsCompatible(out2));
    TPuntoContattoUscita plain;
    EXPECT_FALSE(out1.IsCompatible(plain)) << "kinds differ";
}

// The source has its Connected and Calculated flags set and the target has a channel and an
// identifier of its own, so anything copied that should stay behind shows up in the checks.
TEST(PuntoContatto, AssignToCopiesDefinitionNotState) {
    TListPC list;
    auto& input = list.Add(std::make_unique<TPuntoContattoIngresso>());
    auto& source = static_cast<TPuntoContattoUscita&>(list.Add(std::make_unique<TPuntoContattoUscita>()));
    source.X = 40;
    source.Y = 10;
    source.ConnectorType = QStringLiteral("TCavoCoassiale");
    source.Multiplicity = 3;
    source.Bands = Bands(47, 862);
    source.PathTable->Add(47, 1);
    source.Partner = &input;
    source.Connected = true;
    source.Calculated = true;

    TPuntoContattoUscita target;
    // The source has no channels, so if AssignTo copied them the count of 1 checked below would
    // drop to 0.
    target.Channels.Write().AddPlanRow("B", "C21", 470, 478, 471.25, 476.75);
    // Taken before the assignment, to show that the target keeps its own identity.
    const QString targetUid = GetUID(target);
    source.AssignTo(target);
    EXPECT_EQ(target.X, 40);
    EXPECT_EQ(target.Y, 10);
    EXPECT_EQ(target.ConnectorType, QStringLiteral("TCavoCoassiale"));
    EXPECT_EQ(target.Multiplicity, 3);
    ASSERT_EQ(target.Bands->Count(), 1);
    // Counts alone would not reveal a shared list, in which a later edit of one port would change
    // the other; hence the comparison of addresses.
    EXPECT_NE(target.Bands.get(), source.Bands.get()) << "a clone";
    EXPECT_NE(target.PathTable.get(), source.PathTable.get());
    EXPECT_EQ(target.PathTable->Count(), 1);
    EXPECT_EQ(target.Partner, &input) << "the same reference; a list clone re-points it";
    EXPECT_EQ(target.Channels->Count(), 1) << "channels untouched";
    EXPECT_FALSE(target.Connected);
    EXPECT_FALSE(target.Calculated);
    EXPECT_EQ(GetUID(target), targetUid);
    target.Partner = nullptr;
}

// Partner is a plain reference to a port owned by the list, so destroying that port must reset the
// references to it. Both a one-way reference, from an output to an input, and a mutual pair of
// in/out ports are tried.
TEST(PuntoContatto, FreeingAPointClearsThePartnersNamingIt) {
    TListPC list;
    auto& output = static_cast<TPuntoContattoUscita&>(list.Add(std::make_unique<TPuntoContattoUscita>()));
    auto& a = static_cast<TPuntoContattoInOut&>(list.Add(std::make_unique<TPuntoContattoInOut>()));
    auto& b = static_cast<TPuntoContattoInOut&>(list.Add(std::make_unique<TPuntoContattoInOut>()));
    list.Add(std::make_unique<TPuntoContattoIngresso>());
    output.Partner = &list.Item(3);
    a.Partner = &b;
    b.Partner = &a;
    // Extract hands over ownership and reset destroys the port at once. Working from the back
    // keeps the indices right: the list is output, a, b, input, so b is still at 2 after 3 has
    // gone.
    list.Extract(3).reset();
    EXPECT_EQ(output.Partner, nullptr);
    list.Extract(2).reset(); // an in/out point: its partner must not dangle either
    EXPECT_EQ(a.Partner, nullptr);
}

// Fixes the exact bytes of a saved port, which a round trip can't do: if writer and reader changed
// together, the round trip would still pass while older records became unreadable.
TEST(PuntoContatto, KindRecordLayout) {
    // An output with an empty band list and an empty path table, partnered with the point
    // before it.
    TListPC list;
    list.Add(std::make_unique<TPuntoContattoIngresso>());
    auto& output = static_cast<TPuntoContattoUscita&>(list.Add(std::make_unique<TPuntoContattoUscita>()));
    output.X = -5;
    output.Y = 300;
    output.ConnectorType = QStringLiteral("TCavoCoassiale");
    output.Multiplicity = 2;
    output.Partner = &list.Item(0);
    TMemoryStream out;
    output.SaveToStream(out);
    // Field numbers start again at 1 in each part. The common fields come first (X -5, Y 300,
    // connector type, multiplicity 2), then the band list with its name, version and count 0.
    // After them comes the part for the class itself, whose field 3 is 0, the partner being
    // Item(0), and last the path table with count 0.
    const QByteArray expected = TRecordBytes()
                                    .Int(1, -5)
                                    .Int(2, 300)
                                    .Text(3, "TCavoCoassiale")
                                    .Int(4, 2)
                                    .Text(1, "TListBande")
                                    .Text(2, "1.0")
                                    .Int(3, 0)
                                    .Text(1, "TPuntoContattoUscita")
                                    .Text(2, "1.0")
                                    .Int(3, 0)
                                    .Text(1, "TListFrequenze")
                                    .Text(2, "1.0")
                                    .Int(3, 0)
                                    .Bytes();
    EXPECT_EQ(out.Bytes(), expected);

    // Position, connector type and multiplicity are left alone, so the expected bytes also fix
    // their defaults: 0, 0, "qualsiasi" and 1. An input writes no path table; its flag and text
    // follow the class name and version as fields 3 and 4.
    TPuntoContattoIngresso input;
    input.InputFlag = true;
    input.InputText = QStringLiteral("Sat");
    TMemoryStream in;
    input.SaveToStream(in);
    const QByteArray inputExpected = TRecordBytes()
                                         .Int(1, 0)
                                         .Int(2, 0)
                                         .Text(3, "qualsiasi")
                                         .Int(4, 1)
                                         .Text(1, "TListBande")
                                         .Text(2, "1.0")
                                         .Int(3, 0)
                                         .Text(1, "TPuntoContattoIngresso")
                                         .Text(2, "1.0")
                                         .Bool(3, true)
                                         .Text(4, "Sat")
                                         .Bytes();
    EXPECT_EQ(in.Bytes(), inputExpected);
}

// Saves a port of each kind, loads it through the registry and compares it, then tries shortened
// records and a wrong class name.
TEST(PuntoContatto, EveryKindRoundTripsAndRejectsDamage) {
    const auto& registry = ContactPointClasses();
    // The loop bound and the wrap-around below use 8 as well, so a new kind means changing all
    // three, along with TPorts::AddKind.
    ASSERT_EQ(registry.Count(), 8);
    for (int kind = 0; kind < 8; ++kind) {
        TPorts ports;
        TPuntoContatto& p = ports.AddKind(static_cast<uint8_t>(kind));
        // Shows that AddKind built the class asked for. A kind that fell through to its default
        // branch would otherwise be tested as an in/out port.
        ASSERT_EQ(p.Kind, kind);
        EXPECT_EQ(registry.Names().at(kind), p.ClassName()) << "registry order";
        p.X = 17 * kind;
        p.Y = 3;
        p.Multiplicity = kind + 1;
        p.Bands = Bands(950, 2150);
        // Gives the optional parts some content where the kind has them, so that their contents
        // have to survive the round trip too.
        if (TListFrequenze* table = p.GetPathTable()) table->Add(950, 1.5);
        if (auto* input = dynamic_cast<TPuntoContattoIngresso*>(&p)) input->InputText = "x";
        if (auto* amp = dynamic_cast<TPuntoContattoUscitaAmpli*>(&p)) amp->OutputFlag = true;
        TMemoryStream out;
        p.SaveToStream(out);
        const QByteArray bytes = out.Bytes();
        // The registry picks the class by name and then reads the record, so the caller must know
        // the class before reading.
        auto read = [&](TStream& s) { return registry.Load(p.ClassName(), s); };
        TMemoryStream in(bytes);
        std::unique_ptr<TPuntoContatto> copy = read(in);
        EXPECT_TRUE(copy->SameAs(p)) << p.ClassName().toStdString();
        // Checked separately because SameAs does not look at the multiplicity.
        EXPECT_EQ(copy->Multiplicity, kind + 1);
        TMemoryStream again;
        copy->SaveToStream(again);
        // Saving the copy again catches saved fields that SameAs passes over, since a lost value
        // would change the bytes.
        EXPECT_EQ(again.Bytes(), bytes) << p.ClassName().toStdString();
        ExpectEveryTruncationFails(bytes, [&](TStream& s) { read(s); });
        // Read as another kind: the class name inside the record differs.
        const QString other = registry.Names().at((kind + 1) % 8);
        // The next kind is taken modulo 8, so kind 7 is read as kind 0. The bytes are complete
        // here, which leaves the class name as the reason for the failure.
        TMemoryStream wrong(bytes);
        EXPECT_THROW(registry.Load(other, wrong), EStreamError) << other.toStdString();
    }
}

// Supplies the global settings that the display code is tested with. Impostazioni only borrows the
// object; the fixture owns it.
class PuntoContattoDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        FSettings = std::make_unique<TImpostazioniGenerali>(FCurrencies);
        Impostazioni = FSettings.get();
    }
    // Runs before the members are destroyed, so the global pointer never refers to settings that
    // are already gone.
    void TearDown() override { Impostazioni = nullptr; }

    // Must stay above FSettings: the settings are constructed with this list, and members are
    // destroyed in reverse order.
    TListValuta FCurrencies;
    std::unique_ptr<TImpostazioniGenerali> FSettings;
};

// A port holds no channel list or optical record until a calculation writes one: it reads as a
// port with an empty list and no optical signal, and what one port is given no other port reads.
TEST_F(PuntoContattoDisplay, APortWithoutResultsReadsAsAnEmptyOne) {
    TDerivatore tap;
    TListPC& list = *tap.Points;
    auto& fresh = static_cast<TPuntoContattoUscita&>(list.Add(std::make_unique<TPuntoContattoUscita>()));
    auto& written = static_cast<TPuntoContattoUscita&>(list.Add(std::make_unique<TPuntoContattoUscita>()));
    // Reads go through a const reference, so that looking at the port can't be mistaken for
    // writing to it; Made() must still be false afterwards.
    const TPuntoContatto& reading = fresh;
    EXPECT_FALSE(reading.Channels.Made());
    EXPECT_FALSE(reading.Optical.Made());
    EXPECT_TRUE(reading.Channels->IsEmpty());
    EXPECT_EQ(reading.Channels->CsoTV, TCanaleTV::Infinite);
    EXPECT_FALSE(reading.Optical->IsOptical);
    EXPECT_EQ(reading.Optical->OpticalPower, 0.0);
    // An unwritten port reads one shared default object. That is why a write must create a
    // separate record: writing to the default would change what the other unwritten ports read.
    EXPECT_EQ(reading.Channels.get(), &TMadeOnDemand<TListCanaliTV>::Default()) << "read, not made";
    EXPECT_FALSE(reading.Channels.Made());

    // The first Write() makes the port's own list.
    written.Channels.Write().AddPlanRow("B", "C21", 470, 478, 471.25, 476.75).Level = 70;
    written.Optical.Write().IsOptical = true;
    written.Optical.Write().OpticalPower = -3.5;
    EXPECT_TRUE(written.Channels.Made());
    EXPECT_EQ(std::as_const(written).Channels->Count(), 1);
    EXPECT_TRUE(reading.Channels->IsEmpty()) << "the shared empty list was not written";
    EXPECT_FALSE(reading.Optical->IsOptical);
    // Checks the shared optical default itself, beyond what the other port reads from it.
    EXPECT_TRUE(TMadeOnDemand<TCalcoloOttico>::Default().OpticalPower == 0.0);

    // A clone is a definition: it takes no results and makes none.
    const std::unique_ptr<TListPC> clone = list.Clone();
    // Item(1) is the clone of the port written above, the one that had results to carry over.
    EXPECT_FALSE(clone->Item(1).Channels.Made());
    EXPECT_FALSE(clone->Item(1).Optical.Made());

    // A made list emptied again and no list at all give the circle the same style.
    written.Channels = std::make_unique<TListCanaliTV>();
    written.Optical = std::make_unique<TCalcoloOttico>();
    for (const bool calculated : {false, true})
        for (const bool shown : {false, true}) {
            fresh.Calculated = written.Calculated = calculated;
            // Both calls start from the same style, so a difference can only come from the state
            // of the two ports.
            const TPenBrush start{1, 7, psSolid, 9, bsSolid};
            const TPenBrush made = written.LevelDisplayStyle(shown, false, start);
            const TPenBrush none = reading.LevelDisplayStyle(shown, false, start);
            EXPECT_TRUE(none == made) << calculated << shown;
        }
    // Working out the style is a read as well and must not make a list.
    EXPECT_FALSE(reading.Channels.Made());

    // The connector article: either part set alone keeps the other.
    fresh.SetConnectorCode(QStringLiteral("F-56"));
    EXPECT_EQ(reading.ConnectorCode(), QStringLiteral("F-56"));
    EXPECT_TRUE(reading.ConnectorLibrary().isEmpty());
    fresh.SetConnectorLibrary(QStringLiteral("{LIB}"));
    EXPECT_EQ(reading.ConnectorCode(), QStringLiteral("F-56"));
    EXPECT_EQ(reading.ConnectorLibrary(), QStringLiteral("{LIB}"));
    // SetConnector replaces both parts at once, so an empty code clears the stored one, unlike the
    // single setters above.
    fresh.SetConnector(QString(), QStringLiteral("{LIB}"));
    EXPECT_TRUE(reading.ConnectorCode().isEmpty());
    EXPECT_EQ(reading.ConnectorLibrary(), QStringLiteral("{LIB}"));
    fresh.SetConnector(QString(), QString());
    EXPECT_TRUE(reading.ConnectorCode().isEmpty());
    EXPECT_TRUE(reading.ConnectorLibrary().isEmpty());
}

// Not being shown comes first: neither selection nor OnlyOutlet changes that style. For a shown
// port, OnlyOutlet clears the circle unless it is a user outlet on an outlet tap. Otherwise a
// calculated port takes its channel colour, with a solid brush if selected, and an uncalculated
// one is cleared unless it is optical.
TEST_F(PuntoContattoDisplay, CircleStyleTable) {
    struct Case {
        const char* Name;
        bool Shown;
        bool Selected;
        bool OnlyOutlet;
        uint8_t Kind;
        bool OutletTap;
        bool Calculated;
        bool Optical;
        int BrushStyle;
        int PenStyle;
        TColor Colour; // pen colour when drawn
        // The rows with a clear pen hold -1, but their colour and width are not compared.
        int PenWidth;
    };
    const TColor green = ChannelColors::Green;
    const Case cases[] = {
        {"not shown", false, false, false, cpUscita, false, true, false, bsHorizontal, psSolid, 255, 1},
        {"not shown, selected", false, true, false, cpUscita, false, true, false, bsHorizontal, psSolid, 255,
         1},
        {"calculated", true, false, false, cpUscita, false, true, false, bsHorizontal, psSolid, green, 2},
        {"calculated, selected for results", true, true, false, cpUscita, false, true, false, bsSolid,
         psSolid, green, 2},
        {"not calculated", true, false, false, cpUscita, false, false, false, bsClear, psClear, 0, -1},
        {"optical, not calculated: black", true, false, false, cpUscita, false, false, true, bsHorizontal,
         psSolid, 0, 2},
        {"only outlets: outlet of an outlet tap", true, false, true, cpUscitaUtente, true, true, false,
         bsHorizontal, psSolid, green, 2},
        {"only outlets: outlet of a through tap", true, false, true, cpUscitaUtente, false, true, false,
         bsClear, psClear, 0, -1},
        {"only outlets: output of an outlet tap", true, false, true, cpUscita, true, true, false, bsClear,
         psClear, 0, -1},
        {"only outlets, not shown", false, false, true, cpUscita, false, true, false, bsHorizontal, psSolid,
         255, 1},
    };
    for (const Case& c : cases) {
        // The settings object is shared by all the rows, so the option is set again for each one.
        FSettings->OnlyOutlet = c.OnlyOutlet;
        // The port has to sit in a tap's list, because the outlet rows depend on the tap's
        // IsOutlet as well as on the port's kind.
        TDerivatore tap;
        tap.IsOutlet = c.OutletTap;
        TPuntoContatto& port = c.Kind == cpUscitaUtente
                                   ? tap.Points->Add(std::make_unique<TPuntoContattoUscitaUtente>())
                                   : tap.Points->Add(std::make_unique<TPuntoContattoUscita>());
        TFakePortFigure circle(0, 0);
        // An impossible starting width, so an update that forgot to set it would fail against the
        // expected 1 or 2.
        circle.PenWidth = -1;
        port.Figure = &circle;
        circle.SetPort(&port);
        port.Calculated = c.Calculated;
        port.Optical.Write().IsOptical = c.Optical;
        // One active PAL channel at level 70 gives the calculated rows their green. The
        // uncalculated rows have the same channel, which shows that a level alone does not colour
        // the circle.
        auto& channel = port.Channels.Write().AddPlanRow("B", "C21", 470, 478, 471.25, 476.75);
        channel.Active = true;
        channel.SetModulationType(TCanaleTV::ModPAL);
        channel.Level = 70;
        port.UpdateLevelDisplay(c.Shown, c.Selected);
        EXPECT_EQ(circle.BrushStyle, c.BrushStyle) << c.Name;
        EXPECT_EQ(circle.PenStyle, c.PenStyle) << c.Name;
        if (c.PenStyle != psClear) {
            EXPECT_EQ(circle.PenColor, c.Colour) << c.Name;
            EXPECT_EQ(circle.BrushColor, c.Colour) << c.Name;
            EXPECT_EQ(circle.PenWidth, c.PenWidth) << c.Name;
        }
        // One update must cause exactly one redraw, even when the circle ends up cleared.
        EXPECT_EQ(circle.Redraws, 1) << c.Name;
        // The circle is a local declared after the tap, so it is destroyed first. Unlinking both
        // sides keeps the port from holding a pointer to a dead circle while the tap is being
        // destroyed.
        port.Figure = nullptr;
        circle.SetPort(nullptr);
    }
}
