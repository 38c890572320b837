// libFuzzer target: arbitrary bytes as a component stream record. Reading either refuses them
// with the stream's error or gives an object tree; a tree read is written again and reads back
// equal, and the second writing gives the same bytes (the writer's choice of types is stable).

#include "ComponentStream.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TStreamObject object;
    try {
        TComponentReader reader(bytes);
        object = reader.ReadRecord();
        if (reader.Position() > bytes.size()) std::abort();
    } catch (const EComponentStreamError&) {
        return 0;
    }
    TMemoryStream first;
    try {
        TComponentWriter(first).WriteRecord(object);
    } catch (const EComponentStreamError&) {
        // Read but not writable: an identifier, set element or property name the writer refuses
        // (empty), or a value type that stands for itself only in a list (none read here).
        return 0;
    }
    TComponentReader again(first.Bytes());
    const TStreamObject back = again.ReadRecord();
    TMemoryStream second;
    TComponentWriter(second).WriteRecord(back);
    if (second.Bytes() != first.Bytes()) std::abort();
    return 0;
}
