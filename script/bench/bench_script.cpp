// The interpreter's speed over loops of integer, real and text work and of calls (script routines
// and host routines), over a text built by additions, and the compiler's over a generated script
// of 10,000 lines.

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

// Runs a script's program once an iteration; the instructions a second, and the check of the
// variable's value after the last run.
void RunLoop(benchmark::State& state, const char* text, const char* variable, const char* expected) {
    EnsureStarted();
    TPCCompiler compiler(QString::fromUtf8(text));
    TBinProg program(compiler.Compile());
    const TIdentListItem* item = compiler.Identifiers().Find(QString::fromUtf8(variable));
    if (!item) {
        state.SkipWithError("no such variable");
        return;
    }
    const int slot = item->Value;
    uint64_t instructions = 0;
    for (auto _ : state) {
        program.Run();
        instructions += program.Executed();
    }
    if (program.Slot(slot).ToString() != QString::fromUtf8(expected)) state.SkipWithError("wrong result");
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

// 10 million integer additions (80 million instructions).
void BM_CountingLoop(benchmark::State& state) {
    RunLoop(state, "var i, x: Integer; begin x := 0; for i := 1 to 10000000 do x := x + 1; end.", "X",
            "10000000");
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);

// 10 million real additions and a real comparison a pass.
void BM_RealLoop(benchmark::State& state) {
    RunLoop(
        state,
        "var i: Integer; x, y: Double; begin x := 0; y := 0; for i := 1 to 10000000 do begin x := x + 0.5; "
        "if x > y then y := x - 0.25; end; end.",
        "Y", "4999999.75");
}
BENCHMARK(BM_RealLoop)->Unit(benchmark::kMillisecond);

// A million passes of short texts: a constant copied, appended to and compared.
void BM_StringLoop(benchmark::State& state) {
    RunLoop(state,
            "var i, n: Integer; s: String; begin n := 0; for i := 1 to 1000000 do begin s := 'ab'; "
            "s := s + 'cd'; if s = 'abcd' then n := n + 1; end; end.",
            "N", "1000000");
}
BENCHMARK(BM_StringLoop)->Unit(benchmark::kMillisecond);

// A million calls of a script function of one parameter.
void BM_ScriptCalls(benchmark::State& state) {
    RunLoop(state,
            "function Next(v: Integer): Integer; begin Result := v + 1; end;\n"
            "var i, x: Integer; begin x := 0; for i := 1 to 1000000 do x := Next(x); end.",
            "X", "1000000");
}
BENCHMARK(BM_ScriptCalls)->Unit(benchmark::kMillisecond);

// A million calls of a host function with a text argument.
void BM_HostCalls(benchmark::State& state) {
    RunLoop(state,
            "var i, x: Integer; s: String; begin x := 0; s := 'abc'; for i := 1 to 1000000 do x := x + "
            "Length(s); end.",
            "X", "3000000");
}
BENCHMARK(BM_HostCalls)->Unit(benchmark::kMillisecond);

QString GeneratedScript(int lines) {
    QString text =
        QStringLiteral("var a, b, c, i: Integer; s: String;\n"
                       "function Twice(v: Integer): Integer; begin Result := v * 2; end;\nbegin\n");
    for (int i = 0; i < lines; ++i) {
        switch (i % 5) {
        case 0:
            text += QStringLiteral("a := a + %1 * (b - 3) div 2;\n").arg(i);
            break;
        case 1:
            text += QStringLiteral("if a > %1 then b := b + 1 else c := c - 1;\n").arg(i);
            break;
        case 2:
            text += QStringLiteral("s := 'line ' + IntToStr(%1);\n").arg(i);
            break;
        case 3:
            text += QStringLiteral("for i := 1 to 3 do c := c + Twice(i);\n");
            break;
        default:
            text += QStringLiteral("while b > %1 do b := b - 1;\n").arg(i);
            break;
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
    TPCCompiler compiler(
        QStringLiteral("var i: Integer; s: String;\n"
                       "begin s := ''; for i := 1 to 100000 do s := s + IntToStr(i) + ','; end."));
    TBinProg program(compiler.Compile());
    for (auto _ : state)
        program.Run();
    // The digits of 1 to 100,000 with a comma after each: 588,895 characters.
    if (program.Slot(1).ToString().size() != 588895) state.SkipWithError("wrong text");
}
BENCHMARK(BM_TextBuiltBy100000Appends)->Unit(benchmark::kMillisecond);

} // namespace
