// The interpreter's speed over a counting loop (about 100 million instructions) and over a text
// built by additions, and the compiler's over a generated script of 10,000 lines.

#include "ScriptCompiler.h"
#include "ScriptProgram.h"

#include <benchmark/benchmark.h>

namespace {

struct TStarted {
    TStarted() { ScriptStartup(); }
};

void EnsureStarted() {
    static TStarted started;
}

void BM_CountingLoop(benchmark::State& state) {
    EnsureStarted();
    TPCCompiler compiler(QStringLiteral("var i, x: Integer; begin x := 0; for i := 1 to 10000000 do x := x + 1; end."));
    TBinProg program(compiler.Compile());
    uint64_t instructions = 0;
    for (auto _ : state) {
        program.Run();
        instructions += program.Executed();
    }
    if (program.Slot(1).ToInt() != 10000000) state.SkipWithError("wrong count");
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);

QString GeneratedScript(int lines) {
    QString text = QStringLiteral("var a, b, c, i: Integer; s: String;\n"
                                  "function Twice(v: Integer): Integer; begin Result := v * 2; end;\nbegin\n");
    for (int i = 0; i < lines; ++i) {
        switch (i % 5) {
        case 0: text += QStringLiteral("a := a + %1 * (b - 3) div 2;\n").arg(i); break;
        case 1: text += QStringLiteral("if a > %1 then b := b + 1 else c := c - 1;\n").arg(i); break;
        case 2: text += QStringLiteral("s := 'line ' + IntToStr(%1);\n").arg(i); break;
        case 3: text += QStringLiteral("for i := 1 to 3 do c := c + Twice(i);\n"); break;
        default: text += QStringLiteral("while b > %1 do b := b - 1;\n").arg(i); break;
        }
    }
    return text + QStringLiteral("end.\n");
}

void BM_Compile10000Lines(benchmark::State& state) {
    EnsureStarted();
    const QString text = GeneratedScript(10000);
    for (auto _ : state) {
        TPCCompiler compiler(text);
        benchmark::DoNotOptimize(compiler.Compile());
    }
}
BENCHMARK(BM_Compile10000Lines)->Unit(benchmark::kMillisecond);

// A text built by 100,000 additions onto its own variable, "s := s + IntToStr(i) + ','" (target:
// under 50 ms): each addition appends in place, so the time grows with the text, not its square.
void BM_TextBuiltBy100000Appends(benchmark::State& state) {
    EnsureStarted();
    TPCCompiler compiler(QStringLiteral("var i: Integer; s: String;\n"
                                        "begin s := ''; for i := 1 to 100000 do s := s + IntToStr(i) + ','; end."));
    TBinProg program(compiler.Compile());
    for (auto _ : state)
        program.Run();
    // The digits of 1 to 100,000 with a comma after each: 588,895 characters.
    if (program.Slot(1).ToString().size() != 588895) state.SkipWithError("wrong text");
}
BENCHMARK(BM_TextBuiltBy100000Appends)->Unit(benchmark::kMillisecond);

} // namespace
