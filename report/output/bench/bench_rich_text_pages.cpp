// A stretching rich text page after page, as the rich text component and its draw commands do
// it: each page measures what fits from where the page before stopped (180 x 277 mm at 600
// pixels an inch), and the page's draw command gives its characters (what the dump device asks
// of it). Texts: N short paragraphs (5,000, 20,000 and 50,000; target: 50,000 within 12 times
// the time of 5,000, each page costing its own lines only), one paragraph of 8,000 tabs, and a
// table of 1,000 rows of 50 cells.
#include "BenchApplication.h"
#include "DrawRichText.h"
#include "RTFEngine.h"
#include "RichEdit.h"

#include <benchmark/benchmark.h>

namespace {

const QByteArray RichHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}";

QByteArray ParagraphsRtf(int count) {
    QByteArray rtf = RichHead + "\\pard ";
    for (int i = 0; i < count; ++i)
        rtf += "x\\par ";
    return rtf + "}";
}

QByteArray TabsRtf(int count) {
    QByteArray rtf = RichHead + "\\pard\\tx100 ";
    for (int i = 0; i < count; ++i)
        rtf += "\\tab";
    return rtf + " x\\par}";
}

QByteArray TableRtf(int rows, int cells) {
    QByteArray definition = "\\trowd\\trgaph20";
    for (int c = 1; c <= cells; ++c)
        definition += "\\cellx" + QByteArray::number(200 * c);
    QByteArray rtf = RichHead;
    for (int r = 0; r < rows; ++r) {
        rtf += definition + " \\pard\\intbl ";
        for (int c = 0; c < cells; ++c)
            rtf += "x\\cell ";
        rtf += "\\row ";
    }
    return rtf + "\\pard\\par}";
}

// 180 x 277 mm at 600 pixels an inch.
const QPoint PagesPpi(600, 600);
const QRect PagesArea(0, 0, 4252, 6543);

// Splits the text over pages and asks each page's command for its characters; the pages.
int PrintPages(TRichEditEx& richEdit, const QByteArray& stream) {
    const int last = richEdit.TextLength() - 1;
    int pages = 0;
    for (int start = 0; start <= last; ++pages) {
        int lastChar = 0, used = 0;
        TrpRTFEngine::MeasureRange(richEdit, PagesPpi, lastChar, used, PagesArea, {start, last});
        const int end = std::min(lastChar, last);
        if (end < start) break;
        TrpDrawRichText command;
        command.RichTextStream = stream;
        command.StartCharPos = start;
        command.EndCharPos = end;
        benchmark::DoNotOptimize(command.PlainText());
        start = end + 1;
    }
    return pages;
}

void RunPages(benchmark::State& state, const QByteArray& rtf) {
    EnsureGuiApplication();
    TRichEditEx richEdit;
    richEdit.SetRtf(rtf);
    const QByteArray stream = richEdit.Rtf();
    int pages = 0;
    for (auto _ : state)
        pages = PrintPages(richEdit, stream);
    state.counters["pages"] = pages;
}

void BM_RichTextPagesOfParagraphs(benchmark::State& state) {
    RunPages(state, ParagraphsRtf(int(state.range(0))));
}
BENCHMARK(BM_RichTextPagesOfParagraphs)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_RichTextPagesOfTabs(benchmark::State& state) {
    RunPages(state, TabsRtf(int(state.range(0))));
}
BENCHMARK(BM_RichTextPagesOfTabs)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_RichTextPagesOfTableRows(benchmark::State& state) {
    RunPages(state, TableRtf(int(state.range(0)), 50));
}
BENCHMARK(BM_RichTextPagesOfTableRows)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
