// Arbitrary bytes as a signal source's and a modulator's record, and as a device list holding
// them: the readers must end in EStreamError on damage, never crash, hang or allocate beyond
// what the bytes hold. What was read is then given a source output and a mixer input, put
// through its snapshot, its checks and its calculation, and written again, so that strange but
// well-formed values (any mode, NaN levels, odd windows) are harmless too.

#include "DispositiviPassivi.h"
#include "Sorgenti.h"

#include <cstddef>
#include <cstdint>

namespace {

void ExerciseSource(TDispositivo& device) {
    auto* source = device.Points->Add(std::make_unique<TPuntoContattoUscitaSorgente>()).Bands.get();
    source->Add(40, 3000);
    if (auto* mod = dynamic_cast<TModulatore*>(&device)) {
        mod->Mode = static_cast<uint8_t>(mod->GainSet);
        mod->OutputFreqMax = 3000;
        mod->InputFreqMax = 3000;
        mod->GainMax = mod->OutputSet;
    }
    std::unique_ptr<TParamDispositivo> snapshot = device.GetParams();
    if (snapshot) device.SetParams(*snapshot);
    (void)device.CheckConnections(false);
    // Without a cable the output is not connected: calculate as if the walk had reached it.
    for (const auto& port : *device.Points)
        port->Calculated = true;
    (void)device.Calculate(false);
    TMemoryStream out;
    device.SaveToStream(out, true, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (auto* load : {&TSorgenteSegnale::LoadFromStream, &TModulatore::LoadFromStream}) {
        try {
            TMemoryStream s(bytes);
            std::unique_ptr<TDispositivo> device = load(s);
            ExerciseSource(*device);
        } catch (const EOndaError&) {
        }
    }
    try {
        static const TClassRegistry<TDispositivo> classes = [] {
            TClassRegistry<TDispositivo> r;
            RegisterPassiveDeviceClasses(r);
            RegisterSourceDeviceClasses(r);
            return r;
        }();
        TMemoryStream s(bytes);
        TListDispositivi list;
        ReadPolymorphicList(s, QStringLiteral("TListDispositivi"), classes,
                            [&list](std::unique_ptr<TDispositivo> device) { list.Add(std::move(device)); });
        for (const auto& device : list)
            if (dynamic_cast<TSorgenteSegnale*>(device.get()) || dynamic_cast<TModulatore*>(device.get()))
                ExerciseSource(*device);
        TMemoryStream out;
        list.SaveToStream(out, true, false);
    } catch (const EOndaError&) {
    }
    return 0;
}
