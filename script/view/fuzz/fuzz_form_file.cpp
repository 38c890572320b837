// libFuzzer target: arbitrary bytes read as a script form's file. Every failure must be an
// EOndaError (a wrong header, a damaged stream, an unknown class or property, a value of the
// wrong type, too many components): never a crash, a hang or a huge allocation.

#include "ScriptFormFile.h"

#include "OndaError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TFormComponent form =
            ReadFormBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        (void)form.Count();
    } catch (const EOndaError&) {
    }
    return 0;
}
