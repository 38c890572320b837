// libFuzzer target: arbitrary text compiled as a script, and what compiles run under a budget.
// Every failure must be an ECompilerError or a value's error: never a crash, a hang or a huge
// allocation.

#include "FuzzScriptKit.h"

#include "ScriptCompiler.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartFuzzedEngine();
    try {
        TPCCompiler compiler(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        RunFuzzedProgram(compiler.Compile());
    } catch (const EOndaError&) {
    }
    return 0;
}
