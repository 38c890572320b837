// libFuzzer target: arbitrary bytes as a compiled program. Reading must end in ECompilerError or
// give a program that runs under a budget to its end or to a clean error: never a crash, a hang
// or a huge allocation.

#include "FuzzScriptKit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartFuzzedEngine();
    try {
        RunFuzzedProgram(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const EOndaError&) {
    }
    return 0;
}
