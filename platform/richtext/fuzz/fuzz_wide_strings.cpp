// Arbitrary bytes as a stream of wide strings: they load as lines (any byte order mark, odd
// lengths), save and load back to the same lines; as a form property they load or are refused
// with a clear error, leaving the list as it was.

#include "Stream.h"
#include "WideStrings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TWideStringList list;
    TMemoryStream stream;
    stream.WriteBuffer(data, int64_t(size));
    stream.SetPosition(0);
    list.LoadFromStream(stream);

    TMemoryStream saved;
    list.SaveToStream(saved);
    saved.SetPosition(0);
    TWideStringList back;
    back.LoadFromStream(saved);
    if (!back.Equals(list)) std::abort();

    const QString hex = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        back.ReadWideStringsProperty(hex);
    } catch (const EOndaError&) {
        if (!back.Equals(list)) std::abort();
    }
    return 0;
}
