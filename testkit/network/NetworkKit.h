#pragma once
// A small network on a fake sheet for the cable and calculation tests and the benchmark:
// devices with their ports and circles, cables between the circles, and a project that hands
// the sheet's devices to the calculation driver and records which device it was asked to
// select. The signal source, the sheet links and the multi-cable comb are stand-ins with the
// stored class names the driver and the cables look for; they carry what those classes carry
// as far as the walk needs it.

#include "CableHelpers.h"
#include "Calcolo.h"
#include "Cavi.h"
#include "Collegamenti.h"
#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "ListaCavi.h"
#include "PuntiContatto.h"
#include "SchematicFakes.h"

#include <memory>
#include <vector>

// One channel of a source: calculation frequency, level and whether it is on.
struct TKitChannel {
    double Frequency = 0;
    double Level = 0;
    bool Active = true;
    bool operator==(const TKitChannel&) const = default;
};

inline std::unique_ptr<TCanaleTV> MakeChannel(const TKitChannel& c) {
    auto channel = std::make_unique<TCanaleTV>();
    channel->SetName(QStringLiteral("CH%1").arg(c.Frequency));
    channel->SetCalcFrequency(c.Frequency);
    channel->SetLowerEdge(c.Frequency - 4);
    channel->SetUpperEdge(c.Frequency + 4);
    channel->Level = c.Level;
    channel->Noise = c.Level - 50;
    channel->UpdateCN();
    channel->Active = c.Active;
    channel->SetModulationType(c.Frequency >= 950 ? TCanaleTV::ModQPSK : TCanaleTV::ModPAL);
    return channel;
}

inline std::unique_ptr<TListCanaliTV> MakeChannels(const std::vector<TKitChannel>& channels) {
    auto list = std::make_unique<TListCanaliTV>();
    for (const TKitChannel& c : channels)
        list->Add(MakeChannel(c));
    return list;
}

// The signal source: one source output that delivers its channels.
class TKitSource : public TDispositivo {
public:
    explicit TKitSource(TListDispositivi* owner = nullptr) : TDispositivo(owner) {
        Points->Add(std::make_unique<TPuntoContattoUscitaSorgente>()).Bands->Add(40, 3000);
    }
    QString ClassName() const override { return QStringLiteral("TSorgenteSegnale"); }
    int CheckConnections(bool interactive) override {
        const int result = TDispositivo::CheckConnections(interactive);
        if (result != crDone) return result;
        MarkAllConnected();
        return crDone;
    }
    // As the real source does, the output takes clones of channels made once (made again only
    // when Channels changed), so that a recalculation finds the parts its ports already share.
    int Calculate(bool interactive) override {
        if (!FMade || FMadeFrom != Channels) {
            FMade = MakeChannels(Channels);
            FMadeFrom = Channels;
        }
        TPuntoContatto& output = Points->Item(0);
        for (const TCanaleTV& c : *FMade)
            output.Channels.Write().AddClone(c);
        output.Channels.Write().UpdatePresence();
        output.Calculated = true;
        return crDone;
    }
    std::vector<TKitChannel> Channels;

private:
    std::unique_ptr<TListCanaliTV> FMade;
    std::vector<TKitChannel> FMadeFrom;
};

// A device that is not ready the first time each pass asks it, then passes what its inputs
// carry on to its one output (the last port).
class TKitSlow : public TDispositivo {
public:
    TKitSlow(TListDispositivi* owner, int inputs) : TDispositivo(owner), FInputs(inputs) {
        for (int i = 0; i < inputs; ++i)
            Points->Add(std::make_unique<TPuntoContattoIngresso>()).Bands->Add(40, 3000);
        Points->Add(std::make_unique<TPuntoContattoUscitaAmpli>()).Bands->Add(40, 3000);
    }
    QString ClassName() const override { return QStringLiteral("TKitSlow"); }
    int CheckConnections(bool interactive) override {
        if (++CheckCalls == 1) return crNotReady;
        int result = TDispositivo::CheckConnections(interactive);
        if (result == crDone) result = CheckInputsConnected(true, interactive);
        if (result == crDone) MarkAllConnected();
        return result;
    }
    int Calculate(bool interactive) override {
        if (++CalculateCalls == 1) return crNotReady;
        const int result = CheckInputsCalculated(true, interactive);
        if (result != crDone) return result;
        TPuntoContatto& output = Points->Item(FInputs);
        for (int i = 0; i < FInputs; ++i)
            for (const auto& channel : *Points->Item(i).Channels)
                output.Channels.Write().Add(channel.Clone());
        output.Calculated = true;
        return crDone;
    }
    int CheckCalls = 0;
    int CalculateCalls = 0;

private:
    int FInputs;
};

// A device of any stored class name with ports of the given kinds that checks and computes
// nothing (for the choice of start devices).
class TKitNamed : public TDispositivo {
public:
    TKitNamed(TListDispositivi* owner, const QString& className)
        : TDispositivo(owner), FClassName(className) {}
    QString ClassName() const override { return FClassName; }
    int CheckConnections(bool) override { return crDone; }
    int Calculate(bool) override { return crDone; }

private:
    QString FClassName;
};

// The outgoing sheet link: one input; the walk goes on at Partner.
class TKitLinkTo : public TDispositivo, public TLinkToPartner {
public:
    explicit TKitLinkTo(TListDispositivi* owner = nullptr) : TDispositivo(owner) {
        Points->Add(std::make_unique<TPuntoContattoIngresso>()).Bands->Add(40, 3000);
    }
    QString ClassName() const override { return QStringLiteral("TLinkTo"); }
    TDispositivo* FindLinkFrom() const override { return Partner; }
    // The walk never asks the link itself: it goes on at the partner.
    int CheckConnections(bool) override {
        ++Operations;
        return crError;
    }
    int Calculate(bool) override {
        ++Operations;
        return crError;
    }
    TDispositivo* Partner = nullptr;
    int Operations = 0;
};

// The incoming sheet link: takes over what reached its partner's input.
class TKitLinkFrom : public TDispositivo {
public:
    explicit TKitLinkFrom(TListDispositivi* owner = nullptr) : TDispositivo(owner) {
        Points->Add(std::make_unique<TPuntoContattoUscitaSorgente>()).Bands->Add(40, 3000);
    }
    QString ClassName() const override { return QStringLiteral("TLinkFrom"); }
    int CheckConnections(bool interactive) override {
        if (!From || !From->Points->Item(0).Connected) return crNotReady;
        const int result = TDispositivo::CheckConnections(interactive);
        if (result == crDone) MarkAllConnected();
        return result;
    }
    int Calculate(bool) override {
        const TPuntoContatto& input = From->Points->Item(0);
        if (!input.Calculated) return crNotReady;
        TPuntoContatto& output = Points->Item(0);
        for (const auto& channel : *input.Channels)
            output.Channels.Write().Add(channel.Clone());
        output.Calculated = true;
        return crDone;
    }
    TDispositivo* From = nullptr;
};

// A device holding one channel list per conductor of a multiple cable (the comb's and the
// links' part the bundles use), with one port for the bundle.
class TKitBundleEnd : public TDispositivo, public TConductorChannels {
public:
    TKitBundleEnd(const QString& className, bool output, bool keepsOptics)
        : TDispositivo(nullptr), FClassName(className), FKeepsOptics(keepsOptics) {
        if (output)
            Points->Add(std::make_unique<TPuntoContattoUscitaSorgente>()).Bands->Add(40, 3000);
        else
            Points->Add(std::make_unique<TPuntoContattoIngresso>()).Bands->Add(40, 3000);
    }
    QString ClassName() const override { return FClassName; }
    int GetConductorCount(const TPuntoContatto*) const override { return 4; }
    const std::vector<std::unique_ptr<TListCanaliTV>>& ConductorChannels() const override { return Lists; }
    void SetConductorChannels(std::vector<std::unique_ptr<TListCanaliTV>> lists) override {
        Lists = std::move(lists);
    }
    bool KeepsConductorOptics() const override { return FKeepsOptics; }
    const std::vector<std::unique_ptr<TCalcoloOttico>>& ConductorOptics() const override { return Optics; }
    void SetConductorOptics(std::vector<std::unique_ptr<TCalcoloOttico>> records) override {
        Optics = std::move(records);
    }
    std::vector<std::unique_ptr<TListCanaliTV>> Lists;
    std::vector<std::unique_ptr<TCalcoloOttico>> Optics;

private:
    QString FClassName;
    bool FKeepsOptics;
};

// The project of one sheet as the driver sees it.
class TKitProject : public TCalculationProject {
public:
    std::vector<TListDispositivi*> Lists;
    std::vector<TDispositivo*> Selected;
    std::vector<TListDispositivi*> CalculationDeviceLists() override { return Lists; }
    void SelectDeviceSymbol(TDispositivo& device) override { Selected.push_back(&device); }
};

// A sheet with its devices and cables; devices get a symbol and port circles when added.
class TKitNetwork {
public:
    TFakeSheet Sheet;
    TListDispositivi Devices;
    TListCavi Cables;
    TKitProject Project;

    TKitNetwork() {
        Devices.Sheet = &Sheet;
        Cables.Sheet = &Sheet;
        Project.Lists = {&Devices};
    }
    TFakeDrawing& Drawing() { return Sheet.FakeDrawing; }

    template <class T> T& Add(std::unique_ptr<T> device, const QString& code = QString()) {
        T& result = *device;
        result.Code = code;
        Devices.Add(std::move(device));
        PlaceDevice(Drawing(), result, FNextLeft, 100, 40, 40);
        FNextLeft += 60;
        return result;
    }

    TKitSource& AddSource(const std::vector<TKitChannel>& channels,
                          const QString& code = QStringLiteral("SRC")) {
        TKitSource& source = Add(std::make_unique<TKitSource>(&Devices), code);
        source.Channels = channels;
        return source;
    }

    // A splitter (normal direction): port 0 the input, then outputs each losing loss dB.
    TPartitore& AddSplitter(int outputs, double loss, const QString& code = QStringLiteral("SPL")) {
        auto splitter = std::make_unique<TPartitore>(&Devices);
        TPuntoContatto& input = splitter->Points->Add(std::make_unique<TPuntoContattoIngresso>());
        input.Bands->Add(40, 2400);
        for (int i = 0; i < outputs; ++i)
            AddPathOutput<TPuntoContattoUscita>(*splitter, input, loss, loss);
        return Add(std::move(splitter), code);
    }

    // A tap: port 0 the input, port 1 the through output, port 2 the user outlet.
    TDerivatore& AddTap(double throughLoss, double outletLoss, bool isOutlet = true,
                        const QString& code = QStringLiteral("TAP")) {
        auto tap = std::make_unique<TDerivatore>(&Devices);
        tap->IsOutlet = isOutlet;
        TPuntoContatto& input = tap->Points->Add(std::make_unique<TPuntoContattoIngresso>());
        input.Bands->Add(40, 2400);
        AddPathOutput<TPuntoContattoUscita>(*tap, input, throughLoss, throughLoss);
        AddPathOutput<TPuntoContattoUscitaUtente>(*tap, input, outletLoss, outletLoss);
        return Add(std::move(tap), code);
    }

    // A holder of ports of the given kinds: the connector leaves its ports alone during a
    // calculation.
    TConnettore& AddHolder(std::initializer_list<uint8_t> kinds,
                           const QString& code = QStringLiteral("HOLD")) {
        auto holder = std::make_unique<TConnettore>(&Devices);
        for (const uint8_t kind : kinds) {
            std::unique_ptr<TPuntoContatto> port = NewPortOfKind(kind);
            port->Bands->Add(40, 3000);
            holder->Points->Add(std::move(port));
        }
        return Add(std::move(holder), code);
    }

    // A terminator closing one input.
    TTerminatore& AddTerminator(const QString& code = QStringLiteral("TERM")) {
        auto terminator = std::make_unique<TTerminatore>(&Devices);
        terminator->Points->Add(std::make_unique<TPuntoContattoIngresso>()).Bands->Add(40, 2400);
        return Add(std::move(terminator), code);
    }

    // A cable of the class from one port to another with a flat loss per 100 m over 40-2400 MHz
    // (for the kinds with losses), drawn as one segment between the two circles.
    TCavo& Join(TPuntoContatto& from, TPuntoContatto& to, double length = 10, double lossPer100 = 20,
                bool valid = true, const QString& className = QStringLiteral("TCavoCoassiale")) {
        std::unique_ptr<TCavo> cable = NewCableOfClass(className);
        TFakePortFigure* a = Circle(from);
        TFakePortFigure* b = Circle(to);
        auto* segment = Drawing().Make<TFakeSegment>(a->Centre(), b->Centre());
        segment->Owner = &Drawing();
        segment->JoinStartTo(a);
        segment->JoinEndTo(b);
        segment->SetCable(cable.get());
        cable->Path = {a, segment, b};
        cable->Valid = valid;
        a->SetCable(cable.get());
        b->SetCable(cable.get());
        cable->Length = length;
        if (auto* lossy = dynamic_cast<TCavoConPerdite*>(cable.get())) {
            lossy->Bands->Add(40, 2400);
            lossy->LossTable->Add(40, lossPer100);
            lossy->LossTable->Add(2400, lossPer100);
        }
        return Cables.Add(std::move(cable));
    }

    static std::unique_ptr<TCavo> NewCableOfClass(const QString& className) {
        if (className == QLatin1String("TFibraOttica")) return std::make_unique<TFibraOttica>();
        if (className == QLatin1String("TCavoGrafico")) return std::make_unique<TCavoGrafico>();
        if (className == QLatin1String("TCavoCoassialeMultiplo"))
            return std::make_unique<TCavoCoassialeMultiplo>();
        if (className == QLatin1String("TFibraOtticaMultiplo"))
            return std::make_unique<TFibraOtticaMultiplo>();
        if (className == QLatin1String("TCavoGraficoMultiplo"))
            return std::make_unique<TCavoGraficoMultiplo>();
        return std::make_unique<TCavoCoassiale>();
    }

    static TFakePortFigure* Circle(TPuntoContatto& port) {
        return static_cast<TFakePortFigure*>(port.Figure);
    }

    // The path outputs' loss tables hold the loss at both ends of 40-2400 MHz.
    template <class TKind>
    static TPuntoContatto& AddPathOutput(TDispositivo& device, TPuntoContatto& partner, double lossLow,
                                         double lossHigh) {
        auto port = std::make_unique<TKind>();
        port->Bands->Add(40, 2400);
        port->PathTable->Add(40, lossLow);
        port->PathTable->Add(2400, lossHigh);
        port->Partner = &partner;
        return device.Points->Add(std::move(port));
    }

private:
    int32_t FNextLeft = 100;
};
