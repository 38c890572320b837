// libFuzzer target: arbitrary UTF-8 as the text form of the component stream. Reading either
// refuses it with the stream's error or gives an object tree; a tree read is written as text
// again and reads back to the same tree.

#include "ComponentText.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TStreamObject object;
    try {
        object = ComponentObjectFromText(text);
    } catch (const EComponentStreamError&) {
        return 0;
    }
    const QString again = ComponentObjectToText(object);
    const TStreamObject back = ComponentObjectFromText(again);
    if (ComponentObjectToText(back) != again) std::abort();
    return 0;
}
