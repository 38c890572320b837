// A stretching rich text page after page, as the rich text component and its draw commands do
// it: each page measures what fits from where the page before stopped (180 x 277 mm at 600
// pixels an inch), and the page's draw command gives its characters (what the dump device asks
// of it). Texts: N short paragraphs (5,000, 20,000 and 50,000; target: 50,000 within 12 times
// the time of 5,000, each page costing its own lines only), one paragraph of 8,000 tabs, and a
// table of 1,000 rows of 50 cells. Printed: the page's command draws itself as on a printer's
// page (a paragraph of 20,000 tabs, one of 40,000 pictures a pixel wide; target: within a few
// times the time of splitting and dumping the same pages); one line of 10,000 and 40,000
// pictures that decode to nothing and take no room (target: printed within a few times the time
// of the split).
#include "BenchApplication.h"
#include "Canvas.h"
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

QByteArray PicturesRtf(int count) {
    // A PNG of one red pixel, in hex digits.
    const QByteArray png = "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
                           "9c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082";
    const QByteArray picture = "{\\pict\\pngblip\\picw1\\pich1\\picwgoal15\\pichgoal15 " + png + "}";
    QByteArray rtf = RichHead + "\\pard ";
    for (int i = 0; i < count; ++i)
        rtf += picture;
    return rtf + "\\par}";
}

// Pictures that decode to nothing: of no size, they all stand on one line.
QByteArray EmptyPicturesRtf(int count) {
    QByteArray rtf = RichHead + "\\pard ";
    for (int i = 0; i < count; ++i)
        rtf += "{\\pict\\pngblip\\bin3 abc}";
    return rtf + "\\par}";
}

// Splits the text over pages and asks each page's command for its characters, or has it draw
// itself (onto a small picture: what falls outside is cut, as it costs the same to lay out and
// draw); the pages.
int PrintPages(TRichEditEx& richEdit, const QByteArray& stream, TCanvas* canvas = nullptr) {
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
        if (canvas)
            command.DrawOnCanvas(*canvas, PagesArea, PagesPpi);
        else
            benchmark::DoNotOptimize(command.PlainText());
        start = end + 1;
    }
    return pages;
}

void RunPages(benchmark::State& state, const QByteArray& rtf, bool draw = false) {
    EnsureGuiApplication();
    TRichEditEx richEdit;
    richEdit.SetRtf(rtf);
    const QByteArray stream = richEdit.Rtf();
    QImage picture(64, 64, QImage::Format_RGB32);
    TQtCanvas canvas(picture);
    int pages = 0;
    for (auto _ : state)
        pages = PrintPages(richEdit, stream, draw ? &canvas : nullptr);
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

// A paragraph of 20,000 tabs and one of 40,000 pictures, split over pages (argument 0) and
// printed (1).
void BM_RichTextPagesOfTabsPrinted(benchmark::State& state) {
    RunPages(state, TabsRtf(20000), state.range(0) != 0);
}
BENCHMARK(BM_RichTextPagesOfTabsPrinted)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RichTextPagesOfPicturesPrinted(benchmark::State& state) {
    RunPages(state, PicturesRtf(40000), state.range(0) != 0);
}
BENCHMARK(BM_RichTextPagesOfPicturesPrinted)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// One line of pictures of no size (argument 0: how many), split (argument 1: 0) and printed (1).
void BM_RichTextOneLineOfEmptyPictures(benchmark::State& state) {
    RunPages(state, EmptyPicturesRtf(int(state.range(0))), state.range(1) != 0);
}
BENCHMARK(BM_RichTextOneLineOfEmptyPictures)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({40000, 0})
    ->Args({40000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
