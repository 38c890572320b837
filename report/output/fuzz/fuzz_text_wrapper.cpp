// The word wrapper with any text, rectangle and flags, page after page as a stretching memo
// goes on: every page takes at least one line and moves on (only the text's end leaves a page
// empty), so the text ends within as many pages as it has characters; every line fits the
// width measured whole; nothing is lost or printed twice (the visible characters of all pages,
// paragraph markers taken out, are those of the text up to a character 0). The first bytes
// choose the width (up to 223 pixels), the lines a page holds, character wrap, auto-size, full
// justification and a tab stop; the rest is the text, two bytes a character. Characters
// measure 0 to 12 pixels wide, so words of no width occur, and pairs kern where words meet.
#include "Canvas.h"
#include "PlainText.h"
#include "Units.h"
#include "GuiFuzzStart.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

class TFuzzCanvas : public TImageCanvas {
public:
    TFuzzCanvas() : TImageCanvas(1, 1) {}
    QSize TextExtent(const QString& text) override {
        int width = 0;
        for (QChar c : text)
            width += c.unicode() % 13;
        // Kerning where words meet, so that a line is not the sum of its words.
        width += 3 * int(text.count(QStringLiteral(" y"))) - 3 * int(text.count(QStringLiteral(" x")));
        return {width, 16};
    }
    int AverageCharWidth() override { return 6; }
};

QString Visible(const QString& text) {
    QString result;
    const QString unmarked = TrpPlainText::RemoveText(text, ParagraphEndMarker());
    for (QChar c : unmarked)
        if (c.unicode() > u' ') result += c;
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TFuzzCanvas>(); };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 20000) return 0;
    TrpWrapRequest request;
    const int width = UnitsToMMThousandths(utScreenPixels, 0, nullptr, data[0] * 14 / 16);
    const int lines = 1 + data[1] % 6;
    request.CharWrap = data[2] & 1;
    request.AutoSize = data[2] & 2;
    request.Alignment = data[2] & 4 ? taFullJustified : taLeftJustified;
    const QStringList stops{QString::number(int(data[3]) * 500)};
    if (data[2] & 8) request.TabStops = &stops;
    request.Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data + 4), qsizetype((size - 4) / 2));
    const int lineHeight = UnitsToMMThousandths(utScreenPixels, 1, nullptr, 16);
    request.Rect = QRect(QPoint(500, 700), QPoint(500 + width, 700 + lines * lineHeight + 1));

    const qsizetype nul = request.Text.indexOf(QChar(0));
    const QString expected = Visible(nul < 0 ? request.Text : request.Text.left(nul));
    // Every line fits the width measured whole, unless it is the one character a line takes
    // when nothing fits.
    TFuzzCanvas canvas;
    const TrpTabStops tabs =
        TrpPlainText::TabStopPixels(canvas, request.TabStops ? stops : QStringList(), nullptr);
    const int allowance = request.AutoSize
                              ? int(std::lround(0.3 * UnitsToMMThousandths(utScreenPixels, 0, nullptr,
                                                                           canvas.TextExtent(" ").width())))
                              : 0;
    const auto fits = [&](QString line) {
        line = TrpPlainText::RemoveText(line, ParagraphEndMarker());
        if (line.size() <= 1) return true;
        const int pixels = TrpPlainText::TabbedWidth(canvas, line, &tabs);
        return UnitsToMMThousandths(utScreenPixels, 0, nullptr, pixels) <= width + allowance;
    };
    QString printed;
    int start = 0;
    const int length = int(request.Text.size());
    for (int page = 0; start < length; ++page) {
        if (page > length) std::abort(); // pages without end
        QStringList out;
        const int before = start;
        TrpPlainText::Wrap(request, out, start);
        // Only the end of the text (a character 0 or nothing left) leaves a page empty.
        if ((out.isEmpty() && start != length) || out.size() > lines || start <= before || start > length)
            std::abort();
        for (const QString& line : out) {
            if (!fits(line)) std::abort();
            printed += Visible(line);
        }
    }
    if (printed != expected) std::abort();
    return 0;
}
