// Arbitrary bytes read as a device list, as a cable list, and as the two one after the other
// the way a sheet stores them (the cables' port ends bounded by the devices read). Every
// failure must be the stream error or another of our errors; nothing may crash, hang or
// allocate without bound.

#include "Dispositivi.h"
#include "ListaCavi.h"
#include "OndaError.h"
#include "Stream.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        TMemoryStream in(bytes);
        TListDispositivi::LoadFromStream(in);
    } catch (const EOndaError&) {
    }
    for (const bool withUIDs : {false, true}) {
        try {
            TMemoryStream in(bytes);
            TListCavi::LoadFromStream(in, withUIDs);
        } catch (const EOndaError&) {
        }
    }
    try {
        TMemoryStream in(bytes);
        std::unique_ptr<TListDispositivi> devices = TListDispositivi::LoadFromStream(in);
        std::unique_ptr<TListCavi> cables = TListCavi::LoadFromStream(in, false, devices->Count());
        // What was read writes again.
        TMemoryStream out;
        devices->SaveToStream(out, true, false);
        cables->SaveToStream(*devices, out, false, true);
    } catch (const EOndaError&) {
    }
    return 0;
}
