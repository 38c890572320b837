// Arbitrary bytes into the record readers: the sample record (every field kind, a nested
// block, a polymorphic list), read through a memory stream and through the buffered reader.
// Damaged input must end in EStreamError/EOndaError, never a crash, a hang or a huge
// allocation.

#include "BufferedStream.h"
#include "SampleRecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        TMemoryStream s(bytes);
        (void)TSampleRecord::Load(s);
    } catch (const EOndaError&) {
    }
    try {
        TMemoryStream raw(bytes);
        TReadBufferFilter buffered(raw);
        (void)TSampleRecord::Load(buffered);
    } catch (const EOndaError&) {
    }
    try {
        // A bare list, as the list readers meet it.
        TMemoryStream s(bytes);
        int n = 0;
        ReadPolymorphicList(s, QStringLiteral("TSampleShapeList"), SampleShapeRegistry(),
                            [&n](std::unique_ptr<TSampleShape>) { ++n; });
    } catch (const EOndaError&) {
    }
    return 0;
}
