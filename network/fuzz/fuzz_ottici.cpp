// Arbitrary bytes as an optical transmitter's, receiver's and splitter's record, and as a device
// list holding them: the readers must end in EStreamError on damage, never crash, hang or
// allocate beyond what the bytes hold. What was read is then given ports, put through its
// snapshot, its checks and its calculation, and written again, so that strange but well-formed
// values (NaN or huge ratios, either direction) are harmless too.

#include "Ottici.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class T> T& AddPort(TDispositivo& device) {
    auto& port = static_cast<T&>(device.Points->Add(std::make_unique<T>()));
    port.Bands->Add(40, 3000);
    return port;
}

void ExerciseOptical(TDispositivo& device) {
    TPuntoContatto& input = AddPort<TPuntoContattoIngresso>(device);
    TPuntoContatto& output = AddPort<TPuntoContattoUscitaSorgente>(device);
    auto& path = AddPort<TPuntoContattoUscita>(device);
    path.Partner = &input;
    path.PathTable->Add(40, 3);
    auto& mixer = AddPort<TPuntoContattoIngressoMiscelatore>(device);
    mixer.Partner = &output;
    if (auto* rx = dynamic_cast<TRxOttico*>(&device)) rx->RxValues[0] = rx->RxCN;
    if (auto* splitter = dynamic_cast<TSplitterOttico*>(&device)) splitter->DualUse = true;
    std::unique_ptr<TParamDispositivo> snapshot = device.GetParams();
    if (snapshot) device.SetParams(*snapshot);
    (void)device.CheckConnections(false);
    // Without cables nothing is connected: calculate as if the walk had reached every input,
    // each carrying one channel whose level and noise come from what was read.
    for (const auto& port : *device.Points) {
        port->Calculated = true;
        auto channel = std::make_unique<TCanaleTV>();
        channel->Active = true;
        channel->SetCalcFrequency(471.25);
        if (auto* rx = dynamic_cast<TRxOttico*>(&device)) {
            channel->Level = rx->RxCso;
            channel->Noise = rx->RxCtb;
        }
        port->Channels.Write().Add(std::move(channel));
    }
    (void)device.Calculate(false);
    TMemoryStream out;
    device.SaveToStream(out, true, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (auto* load :
         {&TTxOttico::LoadFromStream, &TRxOttico::LoadFromStream, &TSplitterOttico::LoadFromStream}) {
        try {
            TMemoryStream s(bytes);
            std::unique_ptr<TDispositivo> device = load(s);
            ExerciseOptical(*device);
        } catch (const EOndaError&) {
        }
    }
    try {
        TMemoryStream s(bytes);
        std::unique_ptr<TListDispositivi> list = TListDispositivi::LoadFromStream(s);
        for (const auto& device : *list)
            if (dynamic_cast<TTxOttico*>(device.get()) || dynamic_cast<TRxOttico*>(device.get()) ||
                dynamic_cast<TSplitterOttico*>(device.get()))
                ExerciseOptical(*device);
        TMemoryStream out;
        list->SaveToStream(out, true, false);
    } catch (const EOndaError&) {
    }
    return 0;
}
