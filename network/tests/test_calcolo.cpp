// The calculation driver: a whole network calculated, the failure paths with their messages,
// devices that wait for each other, the start devices, the status light and the results
// navigation.

#include "NetworkKit.h"

#include "Localizzazione.h"
#include "OndaError.h"
#include "StreamUtil.h"
#include "ValuteNazioni.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// The message as a device or the driver shows it, "<ARTICOLO>" filled.
QString Msg(int n, const QString& article = QString()) {
    return FillPlaceholders(MessageText(n), {{QStringLiteral("<ARTICOLO>"), article}});
}

// Settings of their own for a test (only outlets, colours by quality, the active limits).
class TSettingsScope {
public:
    // While the object lives, the global Impostazioni points to its settings, and code under test
    // reads them there. Scopes may be nested but must end in the reverse order of their making, as
    // each puts back the pointer it found.
    TSettingsScope() : Settings(FCurrencies), FSaved(Impostazioni) { Impostazioni = &Settings; }
    ~TSettingsScope() { Impostazioni = FSaved; }

private:
    // Members are initialised in the order of their declaration, whatever the constructor's list
    // says. Settings is built from the currencies, so they must stay above it, even though this
    // makes private and public parts alternate.
    const TListValuta FCurrencies;

public:
    TImpostazioniGenerali Settings;

private:
    TImpostazioniGenerali* FSaved;
};

class TRecordingProgress : public TProgressDisplay {
public:
    QStringList Events;
    int Steps = 0;
    void Show() override { Events.append(QStringLiteral("show")); }
    void Hide() override { Events.append(QStringLiteral("hide")); }
    void BeginProgress(int count, const QString& caption) override {
        Events.append(QStringLiteral("begin %1 %2").arg(count).arg(caption));
    }
    void StepProgress() override { ++Steps; }
};

// Passes the connection check, but never gets ready to compute.
class TKitStuck : public TKitNamed {
public:
    // The input port lets the device through the first pass; crNotReady from Calculate then holds
    // up the second one, which is how the failure table reaches message 66 in pass 2.
    explicit TKitStuck(TListDispositivi* owner) : TKitNamed(owner, QStringLiteral("TKitStuck")) {
        Points->Add(std::make_unique<TPuntoContattoIngresso>()).Bands->Add(40, 3000);
    }
    int Calculate(bool) override { return crNotReady; }
};

// Scripted UI services that also note, for each message box, the device the driver was
// working on when it was shown.
class TAtWorkUI : public TScriptedUIServices {
public:
    const TCalcoloDistribuzione* Driver = nullptr;
    std::vector<const TDispositivo*> AtWork;
    TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override {
        // The device is noted before the box is answered, one entry for each box, null included,
        // so entries and messages match in number and order. The test must set Driver first, or
        // the entries are null whatever the driver is doing.
        AtWork.push_back(Driver ? Driver->DeviceAtWork() : nullptr);
        return TScriptedUIServices::MessageBox(kind, caption, text, buttons);
    }
};

// Frequency in MHz and level in dBuV. The last channel lies above the 2400 MHz at which the
// outlets' band ends, so the demo has a channel that arrives at them but is not active.
const std::vector<TKitChannel> SourceChannels = {{200, 80}, {600, 80}, {1550, 75}, {2600, 70}};

// Source, cable, 2-way splitter, a cable to each of two outlet taps; each tap's through
// output is closed by a terminator, its outlet left free.
struct TDemo {
    TKitNetwork Net;
    TKitSource* Source;
    TPartitore* Splitter;
    TDerivatore* Taps[2];

    TDemo() {
        Source = &Net.AddSource(SourceChannels);
        Splitter = &Net.AddSplitter(2, 4);
        Net.Join(Source->Points->Item(0), Splitter->Points->Item(0), 10, 20); // 2 dB
        for (int i = 0; i < 2; ++i) {
            Taps[i] = &Net.AddTap(1, 12, true, QStringLiteral("TAP%1").arg(i));
            // Length 10 at 20 loses 2 dB, so the last number is the loss per 100 of length. These
            // cables are 10 and 20 long and lose 2 and 4 dB.
            Net.Join(Splitter->Points->Item(1 + i), Taps[i]->Points->Item(0), 10 * (i + 1), 20);
            // Tap ports are numbered 0 for the input, 1 for the through output and 2 for the
            // outlet; the tests below pick them by these numbers.
            TTerminatore& end = Net.AddTerminator();
            Net.Join(Taps[i]->Points->Item(1), end.Points->Item(0), 1, 20);
        }
        Net.Sheet.FakeProject.Articles.insert(QStringLiteral("SRC"), QStringLiteral("Sorgente 1"));
    }
};

// Every port's channels as text, to compare two calculations.
QStringList Snapshot(const TListDispositivi& devices) {
    // Levels go in as rounded text, which is readable when a test fails but lets tiny differences
    // pass; Results further down compares to the bit.
    QStringList lines;
    for (const auto& device : devices)
        for (const auto& port : *device->Points) {
            QString line = QStringLiteral("%1/%2 c%3 k%4:")
                               .arg(devices.IndexOf(device.get()))
                               .arg(device->Points->IndexOf(port.get()))
                               .arg(port->Calculated)
                               .arg(port->Connected);
            for (const auto& channel : *port->Channels)
                line += QStringLiteral(" %1=%2/%3/%4")
                            .arg(channel.CalcFrequency())
                            .arg(channel.Level)
                            .arg(channel.CN)
                            .arg(channel.Active);
            lines.append(line);
        }
    return lines;
}

} // namespace

TEST(Calcolo, DemoNetworkCalculates) {
    TUIScope ui;
    TDemo demo;
    TCalcoloDistribuzione driver(demo.Net.Project);
    TRecordingProgress progress;
    driver.SetProgressDisplay(&progress);
    ASSERT_TRUE(driver.Calculate());
    EXPECT_TRUE(ui.Messages().isEmpty()) << ui.Messages().join("\n").toStdString();
    EXPECT_TRUE(demo.Net.Project.Selected.empty());
    EXPECT_FALSE(driver.LastFailure().has_value());
    // Every port of every device was reached.
    for (const auto& device : demo.Net.Devices) {
        EXPECT_TRUE(device->HasResults);
        for (const auto& port : *device->Points)
            EXPECT_TRUE(port->Calculated) << device->ClassName().toStdString();
    }
    // At each outlet: source 80, cable 2, splitter 4, cable 2 or 4, outlet path 12.
    for (int i = 0; i < 2; ++i) {
        const TListCanaliTV& outlet = *demo.Taps[i]->Points->Item(2).Channels;
        ASSERT_EQ(outlet.Count(), 4);
        // Item 1 is the 600 MHz channel. For the first tap this is 80 - 2 - 4 - 2 - 12 = 60, for
        // the second, with its longer cable, 58.
        EXPECT_DOUBLE_EQ(outlet.Item(1).Level, 80 - 2 - 4 - 2 * (i + 1) - 12);
        EXPECT_TRUE(outlet.Item(1).Active);
        EXPECT_DOUBLE_EQ(outlet.Item(1).CN, 50);
        EXPECT_TRUE(outlet.Item(2).Active);  // 1550 MHz lies within 40-2400
        EXPECT_FALSE(outlet.Item(3).Active); // 2600 MHz does not
    }
    // Progress: shown, both passes begun with their captions, one step per device and pass.
    const int devices = demo.Net.Devices.Count();
    // Message 61 is the caption of the pass that runs first and 60 that of the second; the numbers
    // run against the order.
    EXPECT_EQ(progress.Events,
              QStringList({"show", QStringLiteral("begin %1 %2").arg(devices).arg(MessageText(61)),
                           QStringLiteral("begin %1 %2").arg(devices).arg(MessageText(60)), "hide"}));
    EXPECT_EQ(progress.Steps, 2 * devices);

    // Calculating again gives the same ports.
    const QStringList first = Snapshot(demo.Net.Devices);
    // The second run starts on ports still full from the first. Were they not emptied, the
    // channels would be appended once more and the snapshots would differ.
    ASSERT_TRUE(driver.Calculate());
    EXPECT_EQ(Snapshot(demo.Net.Devices), first);
}

namespace {

// Every port's results to the bit: its flags, its list's record and presence flags, and per
// channel CN and stage level.
QByteArray Results(const TListDispositivi& devices) {
    TMemoryStream out;
    for (const auto& device : devices)
        for (const auto& port : *device->Points) {
            const TListCanaliTV& list = *port->Channels;
            for (const bool flag : {port->Calculated, port->Connected, list.HasTV, list.HasSat, list.CsoKnown,
                                    list.CtbKnown, port->Optical->IsOptical})
                StreamUtil::WriteTaggedBool(1, out, flag);
            list.SaveToStream(out);
            for (int i = 0; i < list.Count(); ++i) {
                StreamUtil::WriteTaggedDouble(2, out, list.Item(i).CN);
                StreamUtil::WriteTaggedDouble(3, out, list.StageLevel(i));
            }
        }
    return out.Bytes();
}

// The channel objects the devices' ports hold; the source makes its channels anew.
std::set<const TCanaleTV*> ChannelObjects(const TListDispositivi& devices, const TDispositivo& source) {
    // Collects addresses and not values: two equal sets mean that the ports hold channels at the
    // same places as before. The source has to be left out, or its newly made channels would make
    // the sets differ.
    std::set<const TCanaleTV*> objects;
    for (const auto& device : devices) {
        if (device.get() == &source) continue;
        for (const auto& port : *device->Points)
            for (const auto& channel : *port->Channels)
                objects.insert(&channel);
    }
    return objects;
}

} // namespace

TEST(Calcolo, RecalculationReusesChannelObjectsAndMatchesAFreshNetwork) {
    TUIScope ui;
    TDemo demo;
    TCalcoloDistribuzione driver(demo.Net.Project);
    ASSERT_TRUE(driver.Calculate());
    const QByteArray first = Results(demo.Net.Devices);
    const std::set<const TCanaleTV*> objects = ChannelObjects(demo.Net.Devices, *demo.Source);
    ASSERT_TRUE(driver.Calculate());
    EXPECT_EQ(Results(demo.Net.Devices), first);
    EXPECT_EQ(ChannelObjects(demo.Net.Devices, *demo.Source), objects)
        << "the results are built in the last ones' objects";

    // Changed between calculations: fewer channels, then more, and other cable lengths. Each
    // result is that of a network built that way from the start.
    const auto change = [](TDemo& d, size_t channels, double length) {
        // The four usual channels are followed by two more, and the first ones are taken up to the
        // count asked for, which must not exceed 6. The list is not in order of frequency: 2000
        // and 800 come after 2600.
        std::vector<TKitChannel> all = SourceChannels;
        all.insert(all.end(), {{2000, 60}, {800, 65, false}});
        d.Source->Channels.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(channels));
        // In the order in which TDemo joins them, cable 0 runs from the source to the splitter and
        // cable 2 from the first tap to its terminator. The first affects the level in both
        // branches, the second that of one terminator.
        d.Net.Cables.Item(0).Length = length;
        d.Net.Cables.Item(2).Length = length / 2;
    };
    // From the four channels of the last run the count goes to 2, 6, 6, 1 and 5, so the lists
    // shrink, grow, and keep their size with another length, always on the same network. Anything
    // left over from one round would show in the next.
    for (const auto& [channels, length] :
         {std::pair<size_t, double>{2, 30}, {6, 5}, {6, 12}, {1, 10}, {5, 10}}) {
        change(demo, channels, length);
        ASSERT_TRUE(driver.Calculate());
        TDemo fresh;
        change(fresh, channels, length);
        TCalcoloDistribuzione freshDriver(fresh.Net.Project);
        ASSERT_TRUE(freshDriver.Calculate());
        EXPECT_EQ(Results(demo.Net.Devices), Results(fresh.Net.Devices))
            << channels << " channels, " << length;
    }

    // A calculation that fails leaves every port without channels.
    demo.Net.Cables.Item(0).Length = TCavo::LengthNotEntered;
    // The missing length is found in the first pass, before a level is computed. The results of
    // the last good run must be gone nevertheless, so that old levels are not taken for current
    // ones.
    EXPECT_FALSE(driver.Calculate());
    for (const auto& device : demo.Net.Devices)
        for (const auto& port : *device->Points)
            EXPECT_EQ(port->Channels->Count(), 0);
}

TEST(Calcolo, FailurePaths) {
    // Build answers the device expected to be selected; the driver names it as the failing
    // device, and every message is about it (none where no device is selected).
    struct TCase {
        const char* Name;
        std::function<TDispositivo*(TKitNetwork&)> Build;
        std::function<QStringList()> Messages;
        int Pass; // of the failure: 1 the connection check, 2 the computation
        // Counts the rounds of the walk from 1; 0 means that the calculation ended before the
        // first one, which happens here when there is no source.
        int Sweep;
    };
    const QString source = QStringLiteral("Sorgente 1");
    const QString connector = QStringLiteral("Connettore 9");
    // Where a device is selected, message 65 comes last, after whatever was said about the cause;
    // the cable without a port at its far end adds nothing of its own. A failure behind the source
    // can still belong to sweep 1, as the walk follows the cables from device to device within one
    // sweep.
    const TCase cases[] = {
        {"no source",
         [](TKitNetwork& net) -> TDispositivo* {
             net.AddTap(1, 12);
             return nullptr;
         },
         [] { return QStringList{MessageText(64)}; }, 1, 0},
        {"a source without a cable",
         [](TKitNetwork& net) -> TDispositivo* { return &net.AddSource(SourceChannels); },
         [&] {
             return QStringList{Msg(13, source), Msg(65, source)};
         },
         1, 1},
        {"a cable whose length was never entered",
         [](TKitNetwork& net) -> TDispositivo* {
             // It is the cable that lacks a length, but the device it leaves from, here the
             // source, is the one selected. Message 63 names no article.
             TKitSource& s = net.AddSource(SourceChannels);
             TTerminatore& end = net.AddTerminator();
             net.Join(s.Points->Item(0), end.Points->Item(0)).Length = TCavo::LengthNotEntered;
             return &s;
         },
         [&] {
             return QStringList{MessageText(63), Msg(65, source)};
         },
         1, 1},
        {"an output whose cable is not valid",
         [](TKitNetwork& net) -> TDispositivo* {
             TKitSource& s = net.AddSource(SourceChannels);
             TConnettore& c = net.AddHolder({cpIngresso, cpUscita}, QStringLiteral("CON"));
             TTerminatore& end = net.AddTerminator();
             net.Join(s.Points->Item(0), c.Points->Item(0));
             net.Join(c.Points->Item(1), end.Points->Item(0), 10, 20, false);
             return &c;
         },
         [&] {
             return QStringList{Msg(62, connector), Msg(65, connector)};
         },
         1, 1},
        {"a cable whose far end is no port",
         [](TKitNetwork& net) -> TDispositivo* {
             TKitSource& s = net.AddSource(SourceChannels);
             TConnettore& c = net.AddHolder({cpIngresso, cpUscita}, QStringLiteral("CON"));
             net.Join(s.Points->Item(0), c.Points->Item(0));
             // Join takes a port for both ends, so this cable is made with one end on the
             // connector and added to the network by hand.
             std::unique_ptr<TCavo> loose =
                 ConnectToNode(net.Drawing(), TKitNetwork::Circle(c.Points->Item(1)));
             loose->Length = 5;
             // Drawn from the loose end: the cable's check finds no port there first.
             std::reverse(loose->Path.begin(), loose->Path.end());
             net.Cables.Add(std::move(loose));
             return &c;
         },
         [&] { return QStringList{Msg(65, connector)}; }, 1, 1},
        {"devices waiting for each other",
         [](TKitNetwork& net) -> TDispositivo* {
             TKitSource& s = net.AddSource(SourceChannels);
             // The number is that of the inputs, and the output comes after them: A has inputs 0
             // and 1 and output 2, B has input 0 and output 1. A waits for B's signal at its input
             // 1, and B gets its signal from A.
             TKitSlow& a = net.Add(std::make_unique<TKitSlow>(&net.Devices, 2));
             TKitSlow& b = net.Add(std::make_unique<TKitSlow>(&net.Devices, 1));
             net.Join(s.Points->Item(0), a.Points->Item(0));
             net.Join(a.Points->Item(2), b.Points->Item(0));
             net.Join(b.Points->Item(1), a.Points->Item(1));
             a.CheckCalls = 1; // ready from the start: the loop itself must stop the walk
             b.CheckCalls = 1;
             // No single device is the cause of a loop, so none is selected and message 65 is left
             // out.
             return nullptr;
         },
         [] { return QStringList{MessageText(66)}; }, 1, 2},
        {"a device never ready to compute",
         [](TKitNetwork& net) -> TDispositivo* {
             TKitSource& s = net.AddSource(SourceChannels);
             TKitStuck& stuck = net.Add(std::make_unique<TKitStuck>(&net.Devices));
             net.Join(s.Points->Item(0), stuck.Points->Item(0));
             return nullptr;
         },
         [] { return QStringList{MessageText(66)}; }, 2, 2},
        {"a sheet link without partner",
         [](TKitNetwork& net) -> TDispositivo* {
             TKitSource& s = net.AddSource(SourceChannels);
             TKitLinkTo& link = net.Add(std::make_unique<TKitLinkTo>(&net.Devices), QStringLiteral("LNK"));
             net.Join(s.Points->Item(0), link.Points->Item(0));
             return &link;
         },
         [] {
             return QStringList{Msg(180, "Link A"), Msg(65, "Link A")};
         },
         1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both modes must fail alike, with the same device, pass, sweep and selection; the flag
        // decides about message boxes and progress. The network is built anew for each, so the
        // second run does not find the marks of the first.
        for (const bool interactive : {true, false}) {
            TUIScope ui;
            TKitNetwork net;
            net.Sheet.FakeProject.Articles.insert(QStringLiteral("SRC"), source);
            net.Sheet.FakeProject.Articles.insert(QStringLiteral("CON"), connector);
            net.Sheet.FakeProject.Articles.insert(QStringLiteral("LNK"), QStringLiteral("Link A"));
            TDispositivo* expectSelected = c.Build(net);
            TCalcoloDistribuzione driver(net.Project);
            TAtWorkUI atWork;
            atWork.Driver = &driver;
            // These services take the place of the ones TUIScope installed, just for the run:
            // atWork is a local of this round, so the pointer must be set back before it goes out
            // of scope.
            SetUIServices(&atWork);
            TRecordingProgress progress;
            driver.SetProgressDisplay(&progress);
            driver.SetInteractive(interactive);
            EXPECT_FALSE(driver.Calculate());
            SetUIServices(&ui.UI);
            ASSERT_TRUE(driver.LastFailure().has_value());
            EXPECT_EQ(driver.LastFailure()->Device, expectSelected);
            EXPECT_EQ(driver.LastFailure()->Pass, c.Pass);
            EXPECT_EQ(driver.LastFailure()->Sweep, c.Sweep);
            EXPECT_EQ(atWork.AtWork, std::vector<const TDispositivo*>(interactive ? c.Messages().size() : 0,
                                                                      expectSelected));
            EXPECT_EQ(driver.DeviceAtWork(), nullptr);
            // Without the interactive flag nothing is shown, but the device is still selected.
            QStringList shown;
            for (const TUIRequest& r : atWork.Requests())
                if (r.Kind == TUIRequest::TKind::MessageBox || r.Kind == TUIRequest::TKind::ShowMessage)
                    shown.append(r.Text);
            EXPECT_EQ(shown, interactive ? c.Messages() : QStringList());
            EXPECT_EQ(progress.Events.isEmpty(), !interactive);
            if (expectSelected) {
                EXPECT_EQ(net.Project.Selected, std::vector<TDispositivo*>{expectSelected});
            } else {
                EXPECT_TRUE(net.Project.Selected.empty());
            }
            for (const TUIRequest& r : atWork.Requests())
                EXPECT_EQ(r.Buttons, TMsgButtons::Ok);
            // A failed calculation leaves no device marked with results.
            for (const auto& device : net.Devices)
                EXPECT_FALSE(device->HasResults);
        }
    }
}

TEST(Calcolo, MessageKinds) {
    // 64, 65, 62 and 63 are errors; 66 and 180 warnings.
    TUIScope ui;
    TKitNetwork net;
    net.AddTap(1, 12);
    TCalcoloDistribuzione driver(net.Project);
    EXPECT_FALSE(driver.Calculate());
    ASSERT_EQ(ui.UI.Requests().size(), 1);
    EXPECT_EQ(ui.UI.Requests().front().MsgKind, TMsgKind::Error);

    TUIScope loopUI;
    TKitNetwork loop;
    TKitSource& s = loop.AddSource(SourceChannels);
    // The smallest loop: the output of the device feeds its own second input, so it waits for
    // itself.
    TKitSlow& a = loop.Add(std::make_unique<TKitSlow>(&loop.Devices, 2));
    loop.Join(s.Points->Item(0), a.Points->Item(0));
    loop.Join(a.Points->Item(2), a.Points->Item(1));
    TCalcoloDistribuzione loopDriver(loop.Project);
    EXPECT_FALSE(loopDriver.Calculate());
    ASSERT_EQ(loopUI.UI.Requests().size(), 1);
    EXPECT_EQ(loopUI.UI.Requests().front().MsgKind, TMsgKind::Warning);
    EXPECT_EQ(loopUI.UI.Requests().front().Text, MessageText(66));
}

TEST(Calcolo, DeviceFedByTwoSourcesWaitsThenGoesOn) {
    TUIScope ui;
    TKitNetwork net;
    TKitSource& first = net.AddSource({{200, 80}});
    TKitSource& second = net.AddSource({{600, 70}});
    // Port 0 is the common output, ports 1 and 2 are the inputs, each with a path loss of 3 dB to
    // the common port. The mixer cannot go on when the first source reaches it and has to wait for
    // the second.
    auto mixer = std::make_unique<TMiscelatore>(&net.Devices);
    TPuntoContatto& common = mixer->Points->Add(std::make_unique<TPuntoContattoUscitaSorgente>());
    common.Bands->Add(40, 2400);
    TKitNetwork::AddPathOutput<TPuntoContattoIngressoMiscelatore>(*mixer, common, 3, 3);
    TKitNetwork::AddPathOutput<TPuntoContattoIngressoMiscelatore>(*mixer, common, 3, 3);
    TMiscelatore& m = net.Add(std::move(mixer));
    net.Join(first.Points->Item(0), m.Points->Item(1));
    net.Join(second.Points->Item(0), m.Points->Item(2));
    TDerivatore& tap = net.AddTap(1, 10);
    net.Join(m.Points->Item(0), tap.Points->Item(0));
    TTerminatore& end = net.AddTerminator();
    net.Join(tap.Points->Item(1), end.Points->Item(0));

    TCalcoloDistribuzione driver(net.Project);
    ASSERT_TRUE(driver.Calculate());
    EXPECT_TRUE(ui.Messages().isEmpty());
    const TListCanaliTV& outlet = *tap.Points->Item(2).Channels;
    ASSERT_EQ(outlet.Count(), 2);
    // 80 less 2 for the cable, 3 for the mixer, 2 for the next cable and 10 for the tap is 63; the
    // other source arrives with 53. The losses are the same on both ways, so the difference of 10
    // stays.
    EXPECT_DOUBLE_EQ(outlet.Item(0).Level, 80 - 2 - 3 - 2 - 10);
    EXPECT_DOUBLE_EQ(outlet.Item(1).Level, 70 - 2 - 3 - 2 - 10);
}

TEST(Calcolo, DeviceDoneByAnotherBranchIsNotTakenAgain) {
    // Sweep 2 starts with [A, B]: A gets ready and its cable brings B its last input, so B is
    // done before the sweep comes to it. Taking it again would append its channels twice (and
    // find its output cable already carried).
    TUIScope ui;
    TKitNetwork net;
    TKitSource& s1 = net.AddSource({{200, 80}});
    TKitSource& s2 = net.AddSource({{600, 70}, {700, 70}});
    TKitSlow& a = net.Add(std::make_unique<TKitSlow>(&net.Devices, 1));
    TKitSlow& b = net.Add(std::make_unique<TKitSlow>(&net.Devices, 2));
    TTerminatore& end = net.AddTerminator();
    net.Join(s1.Points->Item(0), a.Points->Item(0));
    net.Join(s2.Points->Item(0), b.Points->Item(0));
    net.Join(a.Points->Item(1), b.Points->Item(1));
    net.Join(b.Points->Item(2), end.Points->Item(0));

    TCalcoloDistribuzione driver(net.Project);
    ASSERT_TRUE(driver.Calculate()) << ui.Messages().join("\n").toStdString();
    // The first call finds just the signal of S2, the second comes when A has passed on its own; a
    // third would mean that the sweep took B again.
    EXPECT_EQ(b.CheckCalls, 2);
    EXPECT_EQ(b.CalculateCalls, 2);
    // One channel from S1 by way of A and two from S2 make 3; a second round through B would make
    // 6.
    EXPECT_EQ(b.Points->Item(2).Channels->Count(), 3);
    EXPECT_EQ(end.Points->Item(0).Channels->Count(), 3);
}

TEST(Calcolo, SheetLinkHandsTheWalkToItsPartner) {
    TUIScope ui;
    TKitNetwork net;
    TKitSource& s = net.AddSource(SourceChannels);
    TKitLinkTo& to = net.Add(std::make_unique<TKitLinkTo>(&net.Devices));
    net.Join(s.Points->Item(0), to.Points->Item(0));
    // The partner stands on another sheet.
    TKitNetwork other;
    TKitLinkFrom& from = other.Add(std::make_unique<TKitLinkFrom>(&other.Devices));
    // The link is tied in both directions: Partner tells the sending side where the walk goes on,
    // From tells the receiving side where its signal comes from. The second sheet's devices must
    // also be added to the project's lists, so that they are part of the calculation.
    from.From = &to;
    to.Partner = &from;
    TTerminatore& end = other.AddTerminator();
    other.Join(from.Points->Item(0), end.Points->Item(0), 10, 20);
    net.Project.Lists.push_back(&other.Devices);

    TCalcoloDistribuzione driver(net.Project);
    ASSERT_TRUE(driver.Calculate()) << ui.Messages().join("\n").toStdString();
    EXPECT_EQ(to.Operations, 0);
    const TListCanaliTV& arrived = *end.Points->Item(0).Channels;
    ASSERT_EQ(arrived.Count(), 4);
    // The cable before the link and the one after it lose 2 dB each, 80 - 4 = 76; the link itself
    // takes nothing away.
    EXPECT_DOUBLE_EQ(arrived.Item(0).Level, 80 - 2 - 2);
    EXPECT_TRUE(end.HasResults);
}

TEST(Calcolo, StartDevices) {
    struct TCase {
        const char* Name;
        QString ClassName;
        std::vector<uint8_t> Kinds;
        int CabledPort; // -1: none; the cable runs to the input of a terminator
        bool CableValid;
        bool Expected;
    };
    // A signal source starts a walk by its class. A modulator does if it has a single source
    // output, no plain input or output, and no valid cable at a mixer input; an invalid cable
    // counts as none. A terminator does if its in/out port is cabled. Another class does not, even
    // with a source output.
    const TCase cases[] = {
        {"signal source", "TSorgenteSegnale", {cpUscitaSorgente}, -1, true, true},
        {"modulator", "TModulatore", {cpUscitaSorgente}, -1, true, true},
        {"modulator with a free mixer input",
         "TModulatore",
         {cpUscitaSorgente, cpIngressoMiscelatore},
         -1,
         true,
         true},
        {"modulator fed at its mixer input",
         "TModulatore",
         {cpUscitaSorgente, cpIngressoMiscelatore},
         1,
         true,
         false},
        {"modulator with an invalid cable there",
         "TModulatore",
         {cpUscitaSorgente, cpIngressoMiscelatore},
         1,
         false,
         true},
        {"modulator with two source outputs",
         "TModulatore",
         {cpUscitaSorgente, cpUscitaSorgente},
         -1,
         true,
         false},
        {"modulator with a plain output", "TModulatore", {cpUscitaSorgente, cpUscita}, -1, true, false},
        {"modulator with an input", "TModulatore", {cpUscitaSorgente, cpIngresso}, -1, true, false},
        {"terminator sending through its in/out port", "TTerminatore", {cpInOut}, 0, true, true},
        {"terminator with a free in/out port", "TTerminatore", {cpInOut}, -1, true, false},
        {"terminator closing an input", "TTerminatore", {cpIngresso}, -1, true, false},
        {"any other device", "TAmplificatore", {cpUscitaSorgente}, -1, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKitNetwork net;
        std::unique_ptr<TDispositivo> device;
        // TKitNamed takes the class name it is to have, so one kit class can stand for sources,
        // modulators and amplifiers; the terminator is a real one.
        if (c.ClassName == QLatin1String("TTerminatore"))
            device = std::make_unique<TTerminatore>(&net.Devices);
        else
            device = std::make_unique<TKitNamed>(&net.Devices, c.ClassName);
        for (const uint8_t kind : c.Kinds)
            device->Points->Add(NewPortOfKind(kind)).Bands->Add(40, 2400);
        TDispositivo& placed = net.Add(std::move(device));
        if (c.CabledPort >= 0) {
            TTerminatore& end = net.AddTerminator();
            // A mixer input receives, so the terminator is put at the sending end of the cable;
            // for the other ports the device under test sends.
            if (c.Kinds[static_cast<size_t>(c.CabledPort)] == cpIngressoMiscelatore)
                net.Join(end.Points->Item(0), placed.Points->Item(c.CabledPort), 1, 1, c.CableValid);
            else
                net.Join(placed.Points->Item(c.CabledPort), end.Points->Item(0), 1, 1, c.CableValid);
        }
        TCalcoloDistribuzione driver(net.Project);
        driver.SetInteractive(false);
        // The outcome is ignored: some of these networks are too incomplete to be calculated, and
        // the start devices can be read after a failure as well.
        driver.Calculate();
        const std::vector<TDispositivo*> start = driver.GetStartDevices();
        EXPECT_EQ(std::find(start.begin(), start.end(), &placed) != start.end(), c.Expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Status light

TEST(Calcolo, WorstOutletStateByLevel) {
    TSettingsScope scope;
    TNormativa& limits = scope.Settings.CustomLimits();
    limits.LevelMin.fill(60);
    limits.LevelMax.fill(80);
    scope.Settings.SelectLimits(TLimitsChoice::Custom);

    struct TCase {
        const char* Name;
        double OutletLevel[2];
        bool SecondOptical;
        int Expected;
    };
    // 0 is correct, 1 too low, 2 too high, and a level that is too low outweighs one that is too
    // high: 55 and 85 against the window 60 to 80 give 1. The last case has 50 at an optical port,
    // which would give 1 if it counted.
    const TCase cases[] = {
        {"all correct", {70, 70}, false, 0},
        {"one too high", {70, 85}, false, 2},
        {"one too high and one too low", {55, 85}, false, 1},
        {"an optical port is not counted", {70, 50}, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKitNetwork net;
        TKitSource& s = net.AddSource({{600, 70}});
        TConnettore& a = net.AddHolder({cpUscitaUtente});
        TConnettore& b = net.AddHolder({cpUscitaUtente});
        TCalcoloDistribuzione driver(net.Project);
        driver.SetInteractive(false);
        driver.Calculate(); // fails (the source has no cable) but takes the devices in
        // The source's own port must not enter the result; the two holders filled by hand below
        // are the ones to be judged.
        s.HasResults = false;
        TConnettore* holders[] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            TPuntoContatto& port = holders[i]->Points->Item(0);
            port.Channels = MakeChannels({{600, c.OutletLevel[i]}});
            port.Calculated = true;
            holders[i]->HasResults = true;
        }
        b.Points->Item(0).Optical.Write().IsOptical = c.SecondOptical;
        a.Points->Item(0).Optical.reset(); // reads as no optical signal
        EXPECT_EQ(driver.WorstOutletState(), c.Expected);
        EXPECT_FALSE(a.Points->Item(0).Optical.Made()) << "the state is read, nothing is written";
    }
}

TEST(Calcolo, WorstOutletStateWithOnlyOutlets) {
    TSettingsScope scope;
    TNormativa& limits = scope.Settings.CustomLimits();
    limits.LevelMin.fill(60);
    limits.LevelMax.fill(80);
    scope.Settings.SelectLimits(TLimitsChoice::Custom);
    TDemo demo;
    TCalcoloDistribuzione driver(demo.Net.Project);
    driver.SetInteractive(false);
    ASSERT_TRUE(driver.Calculate());
    // The source's port (80 dBuV) and the splitter's are in the window; the outlets (about
    // 60 and 58 dBuV at 600 MHz) are not all.
    EXPECT_EQ(driver.WorstOutletState(), 1);
    // The reference leads into the settings in force, so the state follows the changed window at
    // once, without a new calculation.
    limits.LevelMin.fill(50);
    EXPECT_EQ(driver.WorstOutletState(), 0);
    // Only the outlets count: the source's 80 dBuV stays out of it once the window drops.
    limits.LevelMax.fill(75);
    EXPECT_EQ(driver.WorstOutletState(), 2);
    scope.Settings.OnlyOutlet = true;
    EXPECT_EQ(driver.WorstOutletState(), 0);
}

// ---------------------------------------------------------------------------------------------
// Navigation

namespace {

// Devices with results set by hand: HasResults and the Calculated ports as given.
struct TNavigation {
    // Declared first, so the settings are in force before the network and the driver are built,
    // and are put back after both are gone.
    TSettingsScope Scope;
    TKitNetwork Net;
    TCalcoloDistribuzione Driver{Net.Project};

    void Build(const std::vector<std::vector<bool>>& calculated, bool taps = false) {
        for (const auto& ports : calculated) {
            if (taps) {
                // A tap brings its own three ports, so the inner list then holds the flags for
                // input, through output and outlet and must not be longer.
                Net.AddTap(1, 12);
                continue;
            }
            auto holder = std::make_unique<TConnettore>(&Net.Devices);
            for (size_t i = 0; i < ports.size(); ++i)
                holder->Points->Add(NewPortOfKind(cpUscitaUtente));
            Net.Add(std::move(holder));
        }
        Driver.SetInteractive(false);
        // This run makes the driver take in the devices; its results are then overwritten by hand.
        // Setting the flags before it would be useless, as a failed calculation leaves no device
        // marked with results.
        Driver.Calculate();
        for (size_t d = 0; d < calculated.size(); ++d) {
            TDispositivo& device = Net.Devices.Item(static_cast<int>(d));
            bool any = false;
            for (size_t p = 0; p < calculated[d].size(); ++p) {
                device.Points->Item(static_cast<int>(p)).Calculated = calculated[d][p];
                any = any || calculated[d][p];
            }
            device.HasResults = any;
        }
        Driver.ResetNavigation();
    }
    // "device.port" of a shown port, "-" for none.
    std::string Name(const TPuntoContatto* port) const {
        if (!port) return "-";
        const TDispositivo* device = port->GetDevice();
        return std::to_string(Net.Devices.IndexOf(device)) + "." +
               std::to_string(device->Points->IndexOf(port));
    }
    // One character for one step: > and < go through the ports, N and P through the devices. The
    // position is kept in the driver, so a second Walk goes on from where the last one stopped.
    std::string Walk(std::initializer_list<char> keys) {
        std::string shown;
        for (const char key : keys) {
            TPuntoContatto* port = nullptr;
            switch (key) {
            case '>':
                port = Driver.NextPoint(&Net.Devices);
                break;
            case '<':
                port = Driver.PreviousPoint(&Net.Devices);
                break;
            case 'N':
                port = Driver.NextDevice(&Net.Devices);
                break;
            case 'P':
                port = Driver.PreviousDevice(&Net.Devices);
                break;
            }
            shown += (shown.empty() ? "" : " ") + Name(port);
        }
        return shown;
    }
};

} // namespace

TEST(Calcolo, NavigationThroughPortsAndDevices) {
    struct TCase {
        const char* Name;
        std::vector<std::vector<bool>> Calculated;
        std::initializer_list<char> Keys;
        const char* Expected;
    };
    // In the first case port 1.0 is not calculated, so the step from 0.2 lands on 1.1, and the one
    // after it starts round again at 0.0. Going backwards, a device is entered at its last
    // calculated port, 1.2, and 1.1 is then skipped on the way to 1.0.
    const TCase cases[] = {
        {"the ports of one device, then the next device",
         {{true, true, true}, {false, true}},
         {'N', '>', '>', '>', '>', '>'},
         "0.0 0.1 0.2 1.1 0.0 0.1"},
        {"the only device starts its ports again",
         {{true, true, true}},
         {'N', '>', '>', '>'},
         "0.0 0.1 0.2 0.0"},
        {"a device without results is passed over",
         {{true}, {false, false}, {true}},
         {'N', 'N', 'N'},
         "0.0 2.0 0.0"},
        {"backwards: the last eligible port of the last device first",
         {{true, true}, {true, false, true}},
         {'P', '<', '<', '<'},
         "1.2 1.0 0.1 0.0"},
        {"the point step from no current device enters the first", {{false, true}}, {'>', '>'}, "0.1 0.1"},
        {"nothing calculated", {{false}, {false}}, {'N', '>', 'P', '<'}, "- - - -"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNavigation nav;
        nav.Build(c.Calculated);
        EXPECT_EQ(nav.Walk(c.Keys), c.Expected);
    }
}

TEST(Calcolo, NavigationWithOnlyOutletsEnds) {
    // Outlet taps with results but no calculated outlet: each is eligible as a device and
    // offers no port. The steps fall back on each other once round the list, then give up.
    TNavigation nav;
    // With only outlets counted, port 2 of a tap is the one that may be shown, and its flag is
    // false in both taps. If the device step and the point step kept handing over to each other,
    // this walk would not end.
    nav.Build({{true, true, false}, {true, true, false}}, true);
    nav.Scope.Settings.OnlyOutlet = true;
    EXPECT_EQ(nav.Walk({'N', '>', 'P', '<'}), "- - - -");
    // With one outlet calculated, only that port is ever shown.
    nav.Net.Devices.Item(1).Points->Item(2).Calculated = true;
    EXPECT_EQ(nav.Walk({'N', '>', '>', 'P'}), "1.2 1.2 1.2 1.2");
    // A tap that is no outlet does not count.
    static_cast<TDerivatore&>(nav.Net.Devices.Item(1)).IsOutlet = false;
    EXPECT_EQ(nav.Walk({'N', '<'}), "- -");
}

TEST(Calcolo, NavigationStaysOnTheShownSheet) {
    TNavigation nav;
    nav.Build({{true}, {true}});
    // An empty list stands for another sheet: the driver's calculated devices are not on it, so
    // neither direction has anything to show there.
    TListDispositivi otherSheet;
    EXPECT_EQ(nav.Driver.NextDevice(&otherSheet), nullptr);
    EXPECT_EQ(nav.Driver.PreviousDevice(&otherSheet), nullptr);

    // A clicked port becomes the current position; the next step goes on from it.
    nav.Driver.SelectPoint(&nav.Net.Devices.Item(1).Points->Item(0));
    EXPECT_EQ(nav.Driver.CurrentDeviceIndex(), 1);
    EXPECT_EQ(nav.Driver.CurrentPointIndex(), 0);
    EXPECT_EQ(nav.Walk({'>'}), "0.0");
    // Once the results are invalid nothing of the last calculation is offered any more.
    TNavigation invalid;
    invalid.Build({{true, true}});
    invalid.Driver.InvalidateResults();
    EXPECT_EQ(invalid.Walk({'N', '>', 'P', '<'}), "- - - -");
    EXPECT_EQ(invalid.Driver.WorstOutletState(), 0);
    // A port of a device that was not calculated (a frozen sheet) leaves no position.
    TKitNetwork frozen;
    TConnettore& holder = frozen.AddHolder({cpUscita});
    // The driver has not taken this device in, so there is no index to give; the old position is
    // dropped rather than kept.
    nav.Driver.SelectPoint(&holder.Points->Item(0));
    EXPECT_EQ(nav.Driver.CurrentDeviceIndex(), -1);
    EXPECT_EQ(nav.Driver.CurrentPointIndex(), -1);
}

TEST(Calcolo, ExceptionsPassThroughAfterTheProgressIsHidden) {
    class TThrowing : public TKitSource {
    public:
        using TKitSource::TKitSource;
        // Calculate belongs to the second pass, so the connection check is over and the progress
        // display is already shown when the exception comes.
        int Calculate(bool) override { throw EOndaError(QStringLiteral("inconsistent")); }
    };
    TUIScope ui;
    TKitNetwork net;
    TThrowing& s = net.Add(std::make_unique<TThrowing>(&net.Devices), QStringLiteral("SRC"));
    TTerminatore& end = net.AddTerminator();
    net.Join(s.Points->Item(0), end.Points->Item(0));
    TCalcoloDistribuzione driver(net.Project);
    TRecordingProgress progress;
    driver.SetProgressDisplay(&progress);
    EXPECT_THROW(driver.Calculate(), EOndaError);
    ASSERT_FALSE(progress.Events.isEmpty());
    // The exception goes on to the caller, but not before the display is closed; otherwise it
    // would stay on the screen with nobody left to hide it.
    EXPECT_EQ(progress.Events.back(), QStringLiteral("hide"));
}
