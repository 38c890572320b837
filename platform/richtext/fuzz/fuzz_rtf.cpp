// Arbitrary bytes as RTF: they read into a document or are refused with ERtfError, leaving
// the document as it was; what was read writes as RTF that reads back to the same text and
// writes again the same (a figure's rich text must not change on every save), and
// lays out (paragraphs, tables, pictures) and draws into a small picture, stopping within the
// range, and lays out whole as an editor shows it, answering positions and carets. No crash,
// hang or huge allocation.

#include "Canvas.h"
#include "RichLayout.h"
#include "Rtf.h"
#include "GuiFuzzStart.h"

#include <QImage>
#include <algorithm>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    document.setPlainText(QStringLiteral("before"));
    try {
        ReadRtf(bytes, document);
    } catch (const ERtfError&) {
        if (document.toPlainText() != QStringLiteral("before")) std::abort();
        return 0;
    }
    const QByteArray written = WriteRtf(document);
    QTextDocument back;
    ReadRtf(written, back);
    if (back.toPlainText() != document.toPlainText() || WriteRtf(back) != written) std::abort();
    // Two inches wide, three high, drawn at 48 pixels an inch.
    const int last = document.characterCount() - 2;
    const TRichLayout laid(document, 0, last, 2880, 4320);
    if (laid.FirstNotFitting() < 0 || laid.FirstNotFitting() > last + 1 || laid.UsedHeight() > 4320)
        std::abort();
    QImage picture(96, 144, QImage::Format_RGB32);
    TQtCanvas canvas(picture);
    laid.Draw(canvas, QPointF(0, 0), QPoint(48, 48));
    // As an editor lays it out: every place answers a position of the document, every position
    // a caret, a selection of all a box a line.
    const TRichLayout whole(document, 2880);
    const int end = document.characterCount() - 1;
    for (const QPointF at : {QPointF(-100, -100), QPointF(700, 300), QPointF(1e6, 1e6)}) {
        const int position = whole.PositionAt(at);
        if (position < 0 || position > end) std::abort();
    }
    for (int position = 0; position <= std::min(end, 64); ++position)
        if (whole.CaretRect(position).height() <= 0) std::abort();
    if (whole.RangeRects(0, end).size() > whole.Lines().size()) std::abort();
    return 0;
}
