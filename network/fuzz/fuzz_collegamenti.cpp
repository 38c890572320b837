// Arbitrary bytes as the records of the two links, the comb and the graphic device, and as a
// device list holding them: the readers must end in EStreamError on damage, never crash, hang
// or allocate beyond what the bytes hold. What was read then gives its snapshot to a device of
// the same class built as its catalogue item makes it (the comb builds its layout from the read
// count and direction), is checked and calculated, and written again.

#include "Collegamenti.h"

#include <cstddef>
#include <cstdint>

namespace {

// A device of the read one's class with the ports of its catalogue item.
std::unique_ptr<TDispositivo> CatalogueDevice(const TDispositivo& read) {
    std::unique_ptr<TDispositivo> device;
    if (dynamic_cast<const TPettineCavoMultiplo*>(&read)) {
        device = std::make_unique<TPettineCavoMultiplo>();
        device->Points->Add(std::make_unique<TPuntoContattoPassivo>()).ConnectorType =
            QStringLiteral("TCavoCoassiale");
        device->Points->Add(std::make_unique<TPuntoContattoPassivo>()).ConnectorType =
            QStringLiteral("TCavoCoassialeMultiplo");
    } else if (dynamic_cast<const TLinkTo*>(&read)) {
        device = std::make_unique<TLinkTo>();
        device->Points->Add(std::make_unique<TPuntoContattoIngresso>());
    } else if (dynamic_cast<const TLinkFrom*>(&read)) {
        device = std::make_unique<TLinkFrom>();
        device->Points->Add(std::make_unique<TPuntoContattoUscitaSorgente>());
    } else {
        device = std::make_unique<TDispGrafico>();
    }
    return device;
}

void ExerciseLinked(const TDispositivo& read) {
    std::unique_ptr<TDispositivo> device = CatalogueDevice(read);
    std::unique_ptr<TParamDispositivo> snapshot = read.GetParams();
    if (snapshot) device->SetParams(*snapshot);
    (void)device->ApplyLoadedConnectors();
    (void)device->CheckConnections(false);
    for (const auto& port : *device->Points)
        port->Calculated = true;
    (void)device->Calculate(false);
    TMemoryStream out;
    device->SaveToStream(out, true, false);
    read.SaveToStream(out, true, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (auto* load : {&TLinkTo::LoadFromStream, &TLinkFrom::LoadFromStream,
                       &TPettineCavoMultiplo::LoadFromStream, &TDispGrafico::LoadFromStream}) {
        try {
            TMemoryStream s(bytes);
            std::unique_ptr<TDispositivo> device = load(s);
            ExerciseLinked(*device);
        } catch (const EOndaError&) {
        }
    }
    try {
        static const TClassRegistry<TDispositivo> classes = [] {
            TClassRegistry<TDispositivo> r;
            RegisterLinkDeviceClasses(r);
            return r;
        }();
        TMemoryStream s(bytes);
        TListDispositivi list;
        ReadPolymorphicList(s, QStringLiteral("TListDispositivi"), classes,
                            [&list](std::unique_ptr<TDispositivo> device) { list.Add(std::move(device)); });
        for (const auto& device : list)
            ExerciseLinked(*device);
        TMemoryStream out;
        list.SaveToStream(out, true, false);
    } catch (const EOndaError&) {
    }
    return 0;
}
