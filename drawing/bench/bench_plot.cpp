// The function plot's costs: evaluating a compiled expression of 15 operations a million
// times (target: under 100 ms), and one plot 2,000 device columns wide with its scale
// (target: under 5 ms); compiling the longest texts an expression may have.

#include "ExprParser.h"
#include "FigureTestHost.h"
#include "MathGraph.h"

#include <benchmark/benchmark.h>

namespace {

// 15 operations: 4 calls, 2 powers, a negation, 2 quotients, 2 products, 2 sums, 2 differences.
const QString Expression = QStringLiteral("SIN(X)*A+COS(X)/B-X^2*C+EXP(-X^3)/D-ABS(X)");

void BM_EvaluateMillionTimes(benchmark::State& state) {
    TParser parser;
    parser.A = 1.5;
    parser.B = 2;
    parser.C = 0.25;
    parser.D = 3;
    parser.SetExpression(Expression);
    if (parser.Operations().size() != 15) {
        state.SkipWithError("the expression does not compile to 15 operations");
        return;
    }
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 1000000; ++i) {
            parser.X = i * 1e-6;
            double value = 0;
            if (parser.TryValue(value)) sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EvaluateMillionTimes)->Unit(benchmark::kMillisecond);

// Texts of the most characters an expression takes: a chain of signs (refused) and a chain of
// differences (compiled), the worst the classification of pieces meets.
void BM_CompileLongestTexts(benchmark::State& state) {
    const QString signs = QString(MaxExpressionLength - 1, u'-') + u'A';
    QString differences = QStringLiteral("A");
    while (differences.size() + 2 <= MaxExpressionLength)
        differences += QStringLiteral("-A");
    for (auto _ : state) {
        for (const QString& text : {signs, differences}) {
            TParser parser;
            try {
                parser.SetExpression(text);
            } catch (const EMathParserError&) {
            }
            benchmark::DoNotOptimize(parser.Operations().size());
        }
    }
}
BENCHMARK(BM_CompileLongestTexts)->Unit(benchmark::kMillisecond);

void BM_PlotTwoThousandColumns(benchmark::State& state) {
    EnsureGuiApplication();
    TTestDrawing drawing(2000, 1000, false);
    TMathGraph plot(0, 0, 1999, 999, 1, psSolid, 0x0000FF, bsSolid, 0xFFFFFF, drawing.LayerAt(0), true, &drawing);
    plot.Source = Expression;
    plot.UnitSize = 100;
    for (auto _ : state)
        drawing.EngineObject.DrawFunctionPlot(plot.GetPoint(1), plot.GetPoint(3), plot.GetPoint(5), plot.UnitSize,
                                              plot.Source, psSolid, 1, 0x0000FF, 0xFF0000, 1, false, true, true);
}
BENCHMARK(BM_PlotTwoThousandColumns)->Unit(benchmark::kMillisecond);

} // namespace
