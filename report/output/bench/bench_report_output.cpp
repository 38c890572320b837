// The speed of report output: pages of 200 commands published to a device (target: under 1 ms
// a page), one such page drawn by the printer device at 600 pixels an inch into a PDF job
// (target: under 20 ms a page), and 1,000 Code 128 bar codes encoded and drawn at 600 pixels
// an inch (target: under 200 ms), and a memo of 100 KB wrapped page after page in Arial 10 on
// a printable width of A4 (target: under 50 ms). Rich text: an RTF of 100 KB split over pages
// of A4's printable area at 600 pixels an inch (target: under 200 ms), and a page of it drawn
// by the printer device at 600 pixels an inch into a PDF job (target: under 30 ms a page; the
// first page of a rich text reads its stream first); a 1 MB RTF with lists, tab stops and tables
// read, and split over such pages (target: laid out in under 300 ms). The screen device: a page of 500 texts
// drawn into the preview's image at 100 % (target: under 15 ms).
#include "BarCode.h"
#include "BenchApplication.h"
#include "DrawRichText.h"
#include "PlainText.h"
#include "PrinterDevice.h"
#include "Publisher.h"
#include "RTFEngine.h"
#include "RichEdit.h"
#include "ScreenDevice.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A list with one printer, so that a printer device can be made.
class TOnePrinter : public TrpPrinterList {
public:
    QStringList PrinterNames() const override { return {QStringLiteral("Bench")}; }
    QString DefaultPrinterName() const override { return QStringLiteral("Bench"); }
    std::vector<TrpPaper> Papers(const QString&) const override { return {TrpPaper{"A4", 2100, 2970}}; }
    std::optional<TrpPaper> DefaultPaper(const QString&) const override { return TrpPaper{"A4", 2100, 2970}; }
};

// 200 commands: texts, shapes and lines in a grid over an A4 page.
std::unique_ptr<TrpPage> MakePage() {
    auto page = std::make_unique<TrpPage>();
    page->PrinterSetup().SetPaperSizeTenths(2100, 2970);
    page->Final = true;
    for (int i = 0; i < 200; ++i) {
        const int left = 10000 + (i % 10) * 19000;
        const int top = 10000 + (i / 10) * 13000;
        std::unique_ptr<TrpDrawCommand> command;
        switch (i % 4) {
        case 0:
        case 1: {
            auto text = std::make_unique<TrpDrawText>();
            text->Text = QStringLiteral("Text %1").arg(i);
            text->Transparent = i % 2 == 0;
            command = std::move(text);
            break;
        }
        case 2: {
            auto shape = std::make_unique<TrpDrawShape>();
            shape->ShapeType = i % 8 == 2 ? stRectangle : stEllipse;
            command = std::move(shape);
            break;
        }
        default: {
            auto line = std::make_unique<TrpDrawLine>();
            line->Weight = 1;
            command = std::move(line);
            break;
        }
        }
        command->Left = left;
        command->Top = top;
        command->Width = 17000;
        command->Height = 10000;
        command->SetPage(page.get());
        command.release();
    }
    return page;
}

// Publishes the page once an iteration, numbered on.
void PublishEachIteration(benchmark::State& state, TrpPublisher& publisher, TrpPage& page) {
    publisher.StartJob();
    int number = 0;
    for (auto _ : state) {
        page.AbsolutePageNo = ++number;
        publisher.PublishPage(page);
    }
    state.SetItemsProcessed(state.iterations());
}

class TCountingDevice : public TrpDevice {
public:
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        Commands += page.GetDrawCommandCount();
    }
    int64_t Commands = 0;
};

void BM_PublishPageOf200Commands(benchmark::State& state) {
    const std::unique_ptr<TrpPage> page = MakePage();
    TrpPublisher publisher;
    TCountingDevice device;
    device.SetPublisher(&publisher);
    PublishEachIteration(state, publisher, *page);
    if (device.Commands != 200 * int64_t(state.iterations())) state.SkipWithError("pages lost");
}
BENCHMARK(BM_PublishPageOf200Commands)->Unit(benchmark::kMicrosecond);

void BM_DrawPageOf200CommandsAt600Ppi(benchmark::State& state) {
    int argc = 1;
    char name[] = "report_output_bench";
    char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const TOnePrinter printers;
    const std::unique_ptr<TrpPage> page = MakePage();
    TrpPublisher publisher;
    TrpPrinterDevice device(std::make_unique<TrpPrinter>(printers));
    // The drawing itself is timed: on this thread, not handed to the device's drawing thread.
    device.DrawAhead = false;
    device.Printer().OutputFileName = dir.filePath(QStringLiteral("bench.pdf"));
    device.SetPublisher(&publisher);
    PublishEachIteration(state, publisher, *page);
    if (device.Printer().PageCount() != int(state.iterations())) state.SkipWithError("pages not printed");
    device.Printer().AbortDoc();
}
BENCHMARK(BM_DrawPageOf200CommandsAt600Ppi)->Unit(benchmark::kMillisecond);

void BM_Draw1000Code128At600Ppi(benchmark::State& state) {
    EnsureGuiApplication();
    // Codes of 12 characters with a module of 0.01 inch: about 1,000 x 180 pixels each.
    TImageCanvas canvas(1200, 400);
    std::vector<std::unique_ptr<TrpDrawBarCode>> codes;
    for (int i = 0; i < 1000; ++i) {
        auto code = std::make_unique<TrpDrawBarCode>();
        code->BarCodeType = bcCode128;
        code->AutoEncode = true;
        code->BarWidth = 254;
        code->Color = clWhite;
        code->Data = QStringLiteral("ITEM-%1").arg(100000 + i);
        codes.push_back(std::move(code));
    }
    for (auto _ : state)
        for (const std::unique_ptr<TrpDrawBarCode>& code : codes) {
            code->Font.Size = 10; // the fitting starts over every time
            code->DrawBarCode(canvas, 0, 0, QPoint(600, 600), true);
        }
    for (const std::unique_ptr<TrpDrawBarCode>& code : codes)
        if (!code->CodeOK) state.SkipWithError("a code was refused");
}
BENCHMARK(BM_Draw1000Code128At600Ppi)->Unit(benchmark::kMillisecond);

void BM_Wrap100KBMemoAcrossPages(benchmark::State& state) {
    EnsureGuiApplication();
    QString text;
    for (int word = 0; text.size() < 100 * 1024; ++word) {
        text += QStringLiteral("word%1").arg(word * 7919 % 100000);
        text += word % 97 == 96 ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    TrpWrapRequest request;
    request.Text = text;
    request.Font.Name = QStringLiteral("Arial");
    request.Font.Size = 10;
    request.Rect = QRect(QPoint(6350, 26350), QPoint(203650, 280000));
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        QStringList lines;
        for (int start = 0; start < text.size(); ++pages) {
            lines.clear();
            TrpPlainText::Wrap(request, lines, start);
            if (lines.isEmpty()) break;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Wrap100KBMemoAcrossPages)->Unit(benchmark::kMillisecond);

// About 100 KB of RTF: paragraphs of words, some bold, italic and coloured, some larger in
// another face.
QByteArray HundredKBRtf() {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Serif;}}"
                     "{\\colortbl ;\\red200\\green0\\blue0;}\\pard\\f0\\fs20 ";
    for (int word = 0; rtf.size() < 100 * 1024; ++word) {
        const QByteArray text = "word" + QByteArray::number(word * 7919 % 100000);
        switch (word % 23) {
        case 5:
            rtf += "{\\b " + text + "} ";
            break;
        case 11:
            rtf += "{\\i\\cf1 " + text + "} ";
            break;
        case 17:
            rtf += "{\\f1\\fs28 " + text + "} ";
            break;
        default:
            rtf += text + " ";
            break;
        }
        if (word % 97 == 96) rtf += "\\par ";
    }
    return rtf + "}";
}

const QPoint Ppi600(600, 600);
// A4's printable area (7.75 x 10.5 inches) at 600 pixels an inch.
const QRect PrintableA4At600(0, 0, 4650, 6300);

// The last character of the page that starts at start.
int PageEnd(TRichEditEx& richEdit, int start) {
    int lastChar = 0, used = 0;
    const int last = richEdit.TextLength() - 1;
    TrpRTFEngine::MeasureRange(richEdit, Ppi600, lastChar, used, PrintableA4At600, {start, last});
    return std::min(lastChar, last);
}

void BM_Split100KBRichTextOverPages(benchmark::State& state) {
    EnsureGuiApplication();
    TRichEditEx richEdit;
    richEdit.SetRtf(HundredKBRtf());
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        for (int start = 0; start < richEdit.TextLength(); ++pages) {
            const int end = PageEnd(richEdit, start);
            if (end < start) break;
            start = end + 1;
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Split100KBRichTextOverPages)->Unit(benchmark::kMillisecond);

// About 1 MB of RTF as converters write it: paragraphs with indents and spacing, numbered and
// bulleted lists (\\listtext), tab stops with leaders, and a bordered table of four cells after
// every few paragraphs.
QByteArray OneMBStructuredRtf() {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Serif;}}"
                     "{\\colortbl ;\\red200\\green0\\blue0;\\red230\\green230\\blue230;}\\f0\\fs20 ";
    for (int block = 0; rtf.size() < 1024 * 1024; ++block) {
        rtf += "\\pard\\li360\\fi360\\sb120\\sa120\\qj ";
        for (int word = 0; word < 60; ++word)
            rtf += (word % 13 == 5 ? "{\\b word" : "word") +
                   QByteArray::number((block * 60 + word) * 7919 % 100000) + (word % 13 == 5 ? "} " : " ");
        rtf += "\\par ";
        for (int item = 1; item <= 3; ++item)
            rtf += "\\pard{\\listtext " + QByteArray::number(item) + ".\\tab}\\fi-360\\li720 Item " +
                   QByteArray::number(item) + " of list " + QByteArray::number(block) + "\\par ";
        rtf += "\\pard\\tqr\\tldot\\tx6000 Code " + QByteArray::number(block) + "\\tab 12.50\\par ";
        rtf +=
            "\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx2000\\clcbpat2\\cellx4000"
            "\\cellx6000\\cellx8000\\pard\\intbl Cell one\\cell Cell two with more words\\cell {\\i "
            "three}\\cell "
            "four\\cell\\row\\pard ";
    }
    return rtf + "}";
}

// The 1 MB text read once, then split over pages of A4's printable area at 600 pixels an inch.
void BM_Split1MBStructuredRichTextOverPages(benchmark::State& state) {
    EnsureGuiApplication();
    TRichEditEx richEdit;
    richEdit.SetRtf(OneMBStructuredRtf());
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        for (int start = 0; start < richEdit.TextLength(); ++pages) {
            const int end = PageEnd(richEdit, start);
            if (end < start) break;
            start = end + 1;
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Split1MBStructuredRichTextOverPages)->Unit(benchmark::kMillisecond);

void BM_Read1MBStructuredRtf(benchmark::State& state) {
    EnsureGuiApplication();
    const QByteArray rtf = OneMBStructuredRtf();
    for (auto _ : state) {
        TRichEditEx richEdit;
        richEdit.SetRtf(rtf);
    }
}
BENCHMARK(BM_Read1MBStructuredRtf)->Unit(benchmark::kMillisecond);

void BM_Read100KBRtf(benchmark::State& state) {
    EnsureGuiApplication();
    const QByteArray rtf = HundredKBRtf();
    for (auto _ : state) {
        TRichEditEx richEdit;
        richEdit.SetRtf(rtf);
    }
}
BENCHMARK(BM_Read100KBRtf)->Unit(benchmark::kMillisecond);

// Argument 0: the pages after the first, whose stream was read for the page before; 1: the
// first page of a rich text, its stream read first.
void BM_DrawRichTextPageAt600Ppi(benchmark::State& state) {
    EnsureGuiApplication();
    const QByteArray rtf = HundredKBRtf();
    // The same text, another stream.
    const QByteArray other = QByteArray(rtf).insert(rtf.size() - 1, ' ');
    TRichEditEx richEdit;
    richEdit.SetRtf(rtf);
    auto page = std::make_unique<TrpPage>();
    page->PrinterSetup().SetPaperSizeTenths(2100, 2970);
    page->Final = true;
    auto owned = std::make_unique<TrpDrawRichText>();
    TrpDrawRichText* command = owned.get();
    command->RichTextStream = rtf;
    command->StartCharPos = 0;
    command->EndCharPos = PageEnd(richEdit, 0);
    command->Left = 6350;
    command->Top = 6350;
    command->Width = 196850;
    command->Height = 266700;
    command->Color = clWhite;
    owned.release()->SetPage(page.get());
    QTemporaryDir dir;
    const TOnePrinter printers;
    TrpPublisher publisher;
    TrpPrinterDevice device(std::make_unique<TrpPrinter>(printers));
    device.DrawAhead = false; // the drawing itself is timed, on this thread
    device.Printer().OutputFileName = dir.filePath(QStringLiteral("rich.pdf"));
    device.SetPublisher(&publisher);
    publisher.StartJob();
    int number = 0;
    for (auto _ : state) {
        if (state.range(0) == 1) command->RichTextStream = number % 2 ? rtf : other;
        page->AbsolutePageNo = ++number;
        publisher.PublishPage(*page);
    }
    if (device.Printer().PageCount() != int(state.iterations())) state.SkipWithError("pages not printed");
    device.Printer().AbortDoc();
}
BENCHMARK(BM_DrawRichTextPageAt600Ppi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// The screen device draws an A4 page of 500 texts (a grid of 10 x 50 in Liberation Sans 8)
// into its image at 100 % and 96 pixels an inch.
void BM_ScreenPageOf500TextsAt100Percent(benchmark::State& state) {
    EnsureGuiApplication();
    rpSetScreenPixelsPerInch(96);
    TrpScreenDevice device;
    TrpPage& page = device.Page();
    page.PrinterSetup().SetPaperSizeTenths(2100, 2970);
    for (int i = 0; i < 500; ++i) {
        auto text = std::make_unique<TrpDrawText>();
        text->Text = QStringLiteral("Text %1").arg(i);
        text->Font.Size = 8;
        text->Transparent = i % 2 == 0;
        text->Left = 10000 + (i % 10) * 19000;
        text->Top = 10000 + (i / 10) * 5500;
        text->Width = 18000;
        text->Height = 5000;
        text->SetPage(&page);
        text.release();
    }
    for (auto _ : state)
        device.RenderPage();
    if (device.CalculatedZoom() != 100) state.SkipWithError("not drawn at 100 %");
    rpSetScreenPixelsPerInch(0);
}
BENCHMARK(BM_ScreenPageOf500TextsAt100Percent)->Unit(benchmark::kMillisecond);
