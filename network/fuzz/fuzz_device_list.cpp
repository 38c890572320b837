// Arbitrary bytes as a sheet's device list, as a port list and as a label: the readers must end
// in EStreamError on damage, never crash, hang or allocate beyond what the bytes hold. What was
// read is then written again and, for a port list, put through the symbol geometry, so that
// strange but well-formed records (odd partners, odd turns) are harmless too.

#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "Etichette.h"
#include "PuntiContatto.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        TMemoryStream s(bytes);
        std::unique_ptr<TListDispositivi> devices = TListDispositivi::LoadFromStream(s);
        for (const auto& device : *devices) {
            device->ApplyLoadedConnectors();
            device->Transform(stTurnLeft, true);
            std::unique_ptr<TParamDispositivo> snapshot = device->GetParams();
            if (snapshot) device->SetParams(*snapshot);
        }
        TMemoryStream out;
        devices->SaveToStream(out, true, false);
    } catch (const EOndaError&) {
    }
    try {
        TMemoryStream s(bytes);
        std::unique_ptr<TListPC> points = TListPC::LoadFromStream(s);
        const int32_t w = points->MaxX();
        const int32_t h = points->MaxY();
        std::unique_ptr<TListPC> copy = points->Clone();
        (void)points->SameAs(*copy);
        (void)points->IsValid();
        (void)points->SameLayout(w, h, *copy, w, h);
        (void)points->CorrespondenceForResize(w, h, w, h, *copy);
        (void)points->GetPointsInNumberingOrder();
        for (const auto& point : *points)
            (void)point->IsInputRole();
        TMemoryStream out;
        points->SaveToStream(out);
    } catch (const EOndaError&) {
    }
    try {
        TMemoryStream s(bytes);
        std::unique_ptr<TEtichetta> label = TEtichetta::LoadFromStream(s);
        label->Transform(stMirrorVertical, true);
        TMemoryStream out;
        label->SaveToStream(out);
    } catch (const EOndaError&) {
    }
    return 0;
}
