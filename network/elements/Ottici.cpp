#include "Ottici.h"

#include "StreamUtil.h"

#include <algorithm>
#include <cmath>

namespace {

// Where a class uses "the" port of a kind: the last port of that kind in list order.
TPuntoContatto* LastPortOfKind(const TListPC& ports, uint8_t kind) {
    TPuntoContatto* found = nullptr;
    for (const auto& port : ports)
        if (port->Kind == kind) found = port.get();
    return found;
}

// The class pattern of the connection check with every input required: the base check, the
// input test, then every port is marked connected.
int CheckEveryInput(TDispositivo& device, bool interactive) {
    int result = device.TDispositivo::CheckConnections(interactive);
    if (result != crDone) return result;
    result = device.CheckInputsConnected(true, interactive);
    if (result != crDone) return result;
    device.MarkAllConnected();
    return crDone;
}

// The start of every calculation: the base operation, then the compute test of the inputs.
int CalculateOpticalPattern(TDispositivo& device, bool mustConnect, bool interactive) {
    const int result = device.TDispositivo::Calculate(interactive);
    if (result != crDone) return result;
    return device.CheckInputsCalculated(mustConnect, interactive);
}

// The start the transmitter and the receiver share: the class pattern; then I, the input, and
// O, the source output; O takes I's intermodulation figures and a clone of each of I's
// channels: an active channel inside O's bands raised by gain, level and noise alike (its C/N
// stays), any other switched off, in its place. 0 without a message when I or O is missing.
int RaiseInputOntoOutput(TDispositivo& device, double gain, bool interactive, TPuntoContatto*& input,
                         TPuntoContatto*& output) {
    const int result = CalculateOpticalPattern(device, true, interactive);
    if (result != crDone) return result;
    input = LastPortOfKind(*device.Points, cpIngresso);
    output = LastPortOfKind(*device.Points, cpUscitaSorgente);
    if (!input || !output) return crError;
    TListCanaliTV& target = output->Channels.Write();
    input->Channels->CopyIntermodulationTo(target);
    target.Reserve(target.Count() + input->Channels->Count());
    for (const TCanaleTV& channel : *input->Channels) {
        TCanaleTV& copy = target.AddClone(channel);
        if (channel.Active && output->Bands->ContainsChannel(channel))
            copy.ApplyGain(channel.Level, gain);
        else
            copy.Active = false;
    }
    return crDone;
}

// The power sum of two noise levels in dBuV. Summing the powers in watts on 75 ohms gives the
// same value: the conversion shifts both terms and the sum alike. Formed from the larger term
// so that no power overflows; an infinitely small term adds nothing.
double NoisePowerSum(double a, double b) {
    const double high = std::max(a, b);
    const double low = std::min(a, b);
    return high + 10.0 * std::log10(1.0 + std::pow(10.0, (low - high) / 10.0));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TTxOttico

int TTxOttico::CheckConnections(bool interactive) {
    return CheckEveryInput(*this, interactive);
}

int TTxOttico::Calculate(bool interactive) {
    TPuntoContatto* input = nullptr;
    TPuntoContatto* optical = nullptr;
    const int result = RaiseInputOntoOutput(*this, TxValues[1], interactive, input, optical);
    if (result != crDone) return result;
    // The optical power stays the 0 dBm of the record the driver put on the port.
    optical->Optical.Write().IsOptical = true;
    optical->Calculated = true;
    optical->Channels.Write().UpdatePresence();
    // The RF output always takes the input, whatever its partner.
    if (TPuntoContatto* rf = LastPortOfKind(*Points, cpUscita))
        CopyThroughPath(*rf, *input->Channels, *rf->GetPathTable(), *rf->Bands);
    return crDone;
}

void TTxOttico::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
}

std::unique_ptr<TDispositivo> TTxOttico::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TTxOttico>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    return device;
}

std::unique_ptr<TParamDispositivo> TTxOttico::GetParams() const {
    auto snapshot = std::make_unique<TParamTxOttico>();
    FillParams(*snapshot);
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// TRxOttico

int TRxOttico::CheckConnections(bool interactive) {
    return CheckEveryInput(*this, interactive);
}

int TRxOttico::Calculate(bool interactive) {
    TPuntoContatto* input = nullptr;
    TPuntoContatto* output = nullptr;
    const int result = RaiseInputOntoOutput(*this, RxValues[0], interactive, input, output);
    if (result != crDone) return result;
    const TListCanaliTV& source = *input->Channels;
    TListCanaliTV& channels = output->Channels.Write();
    // The receiver's own noise lies RxCN below each channel's new level.
    for (TCanaleTV& channel : channels) {
        if (!channel.Active) continue;
        channel.Noise = NoisePowerSum(channel.Level - RxCN, channel.Noise);
        channel.UpdateCN();
    }
    channels.AddDeviceIntermodulation(source.CsoTV, source.CtbTV, source.CsoSat, source.CtbSat, RxCso, RxCtb);
    channels.UpdatePresence();

    if (TPuntoContatto* mixer = LastPortOfKind(*Points, cpIngressoMiscelatore)) {
        channels.MergeIntermodulation(*mixer->Channels);
        bool duplicate = false;
        MergeThroughPath(*mixer, *output, duplicate);
        if (duplicate) ShowWarning(17, interactive);
        channels.SortByFrequency();
    }
    output->Calculated = true;
    return crDone;
}

void TRxOttico::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
    StreamUtil::WriteTaggedDouble(3, stream, RxCso);
    StreamUtil::WriteTaggedDouble(4, stream, RxCtb);
    StreamUtil::WriteTaggedDouble(5, stream, RxCN);
}

std::unique_ptr<TDispositivo> TRxOttico::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TRxOttico>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    device->RxCso = StreamUtil::ReadTaggedDouble(3, stream);
    device->RxCtb = StreamUtil::ReadTaggedDouble(4, stream);
    device->RxCN = StreamUtil::ReadTaggedDouble(5, stream);
    return device;
}

void TRxOttico::SetParams(TParamDispositivo& snapshot) {
    TDispositivo::SetParams(snapshot);
    const auto* own = dynamic_cast<const TParamRxOttico*>(&snapshot);
    if (!own) return;
    RxCN = own->RxCN;
    RxCso = own->RxCso;
    RxCtb = own->RxCtb;
}

std::unique_ptr<TParamDispositivo> TRxOttico::GetParams() const {
    auto snapshot = std::make_unique<TParamRxOttico>();
    FillParams(*snapshot);
    snapshot->RxCN = RxCN;
    snapshot->RxCso = RxCso;
    snapshot->RxCtb = RxCtb;
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// TSplitterOttico

int TSplitterOttico::Calculate(bool interactive) {
    const int result = CalculateOpticalPattern(*this, NormalDirection, interactive);
    if (result != crDone) return result;

    if (NormalDirection) {
        for (const auto& port : *Points) {
            if (port->Kind != cpUscita && port->Kind != cpUscitaUtente) continue;
            // An output without partner has no source: it keeps the empty list.
            const TPuntoContatto* partner = port->GetPartner();
            if (partner && partner != port.get())
                CopyThroughPath(*port, *partner->Channels, *port->GetPathTable(), *port->Bands);
            port->Calculated = true;
        }
        return crDone;
    }

    // Combining: each output takes the worst figures and the presence flags of what feeds it.
    bool duplicate = false;
    bool merged = false;
    for (const auto& port : *Points) {
        if (port->Kind != cpIngressoMiscelatore) continue;
        TPuntoContatto* output = port->GetPartner();
        if (!output || output == port.get()) continue;
        output->Channels.Write().MergeIntermodulation(*port->Channels);
        MergeThroughPath(*port, *output, duplicate);
        output->Channels.Write().SortByFrequency();
        output->Calculated = true;
        merged = true;
    }
    if (duplicate) ShowWarning(17, interactive);
    return merged ? crDone : crError;
}

uint8_t TSplitterOttico::ReversedKind(uint8_t kind) const {
    if (kind == cpUscita) return cpIngressoMiscelatore;
    if (kind == cpIngresso) return cpUscitaSorgente;
    return 0xFF;
}

std::unique_ptr<TDispositivo> TSplitterOttico::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TSplitterOttico>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    LoadOwnFields(*device, stream);
    return device;
}

std::unique_ptr<TParamDispositivo> TSplitterOttico::GetParams() const {
    auto snapshot = std::make_unique<TParamSplitterOttico>();
    FillParams(*snapshot);
    snapshot->NormalDirection = NormalDirection;
    return snapshot;
}

void RegisterOpticalDeviceClasses(TClassRegistry<TDispositivo>& registry) {
    registry.Register(QStringLiteral("TTxOttico"), &TTxOttico::LoadFromStream);
    registry.Register(QStringLiteral("TRxOttico"), &TRxOttico::LoadFromStream);
    registry.Register(QStringLiteral("TSplitterOttico"), &TSplitterOttico::LoadFromStream);
}
