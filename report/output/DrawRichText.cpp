/*
 * Draws a range of characters from a stored RTF stream, gives that range as plain text, and saves
 * and loads the stream with a length in front. A printer device is drawn on directly through its
 * canvas; other devices get the command through DrawCommand. Drawing and PlainText share one
 * cached model of the last stream, which may be used only while the engine's lock is held.
 */
#include "DrawRichText.h"

#include "OndaError.h"
#include "PrinterDevice.h"
#include "RTFEngine.h"
#include "RichEdit.h"
#include "Stream.h"

#include <QtEndian>

namespace {

// The model holding the stream; null when the stream cannot be read.
std::unique_ptr<TRichEditEx> LoadStream(const QByteArray& stream) {
    std::unique_ptr<TRichEditEx> richEdit = CreateReportRichEdit();
    try {
        richEdit->SetRtf(stream);
    } catch (const EOndaError&) {
        return nullptr;
    }
    return richEdit;
}

// The model of the stream last drawn (or dumped): the pages of one rich text carry the same stream, and
// reading it costs more than drawing a page. Used under the engine's lock.
struct TLastDrawn {
    QByteArray Stream;
    std::unique_ptr<TRichEditEx> RichEdit;
    // Tells "nothing loaded yet" from a stream that failed: a failure is kept as a null RichEdit,
    // so the same unreadable stream is not parsed again.
    bool Loaded = false;
};

// The pointer belongs to the cache and dies when another stream is loaded, so callers hold the
// lock until they are done with it.
TRichEditEx* LoadForDrawing(const QByteArray& stream) {
    static TLastDrawn last;
    if (!last.Loaded || last.Stream != stream) {
        last.RichEdit = LoadStream(stream);
        last.Stream = stream;
        last.Loaded = true;
    }
    return last.RichEdit.get();
}

} // namespace

void TrpDrawRichText::Assign(const TrpDrawCommand& source) {
    TrpDrawCommand::Assign(source);
    if (const auto* rich = dynamic_cast<const TrpDrawRichText*>(&source)) {
        Color = rich->Color;
        EndCharPos = rich->EndCharPos;
        StartCharPos = rich->StartCharPos;
        Transparent = rich->Transparent;
        RichTextStream = rich->RichTextStream;
    }
}

bool TrpDrawRichText::IsEqual(const TrpDrawCommand& other) const {
    const auto* rich = dynamic_cast<const TrpDrawRichText*>(&other);
    return rich && TrpDrawCommand::IsEqual(other) && Color == rich->Color && EndCharPos == rich->EndCharPos &&
           StartCharPos == rich->StartCharPos && Transparent == rich->Transparent &&
           RichTextStream == rich->RichTextStream;
}

bool TrpDrawRichText::Draw(TrpDevice& device) {
    if (auto* printer = dynamic_cast<TrpPrinterDevice*>(&device)) return DrawOnPrinter(*printer);
    return device.DrawCommand(*this);
}

bool TrpDrawRichText::DrawOnPrinter(TrpPrinterDevice& device) {
    TCanvas* canvas = device.Printer().GetCanvas();
    if (!canvas) return false;
    // Has to precede GetDrawRect, which only returns the pixel fields set for the device.
    device.CalcDrawRect(*this);
    DrawOnCanvas(*canvas, GetDrawRect(), device.Printer().GetPixelsPerInch());
    return true;
}

void TrpDrawRichText::DrawOnCanvas(TCanvas& canvas, QRect rect, QPoint resolution) const {
    if (!Transparent) {
        const TCanvasBrush saved = canvas.Brush();
        canvas.SetBrush(TCanvasBrush{Color, bsSolid});
        // QRect's right() is left + width - 1, so the edges are built from the width: pixels 10 to
        // 109 give width 100 and edge 110.
        canvas.FillRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
        canvas.SetBrush(saved);
    }
    // Covers both loading and drawing. When the stream cannot be read, only the background above
    // appears.
    std::lock_guard guard(TrpRTFEngine::Lock());
    if (TRichEditEx* richEdit = LoadForDrawing(RichTextStream))
        TrpRTFEngine::DrawRange(*richEdit, canvas, resolution, TrpCharRange{StartCharPos, EndCharPos}, rect);
}

QString TrpDrawRichText::PlainText() const {
    std::lock_guard guard(TrpRTFEngine::Lock());
    const TRichEditEx* richEdit = LoadForDrawing(RichTextStream);
    if (!richEdit || EndCharPos < StartCharPos) return {};
    // EndCharPos is inclusive: 0 to 4 gives 5 characters, and equal positions give one.
    QString text = richEdit->CharRange(StartCharPos, EndCharPos - StartCharPos + 1);
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return text;
}

void TrpDrawRichText::WriteRTFStream(TStream& stream) const {
    // The length is a 4-byte little-endian number on every platform; 300 is written as 2C 01 00
    // 00.
    const qint32 count = qToLittleEndian(qint32(RichTextStream.size()));
    stream.WriteBuffer(&count, sizeof count);
    stream.WriteBuffer(RichTextStream.constData(), RichTextStream.size());
}

void TrpDrawRichText::ReadRTFStream(TStream& stream) {
    qint32 count = 0;
    stream.ReadBuffer(&count, sizeof count);
    count = qFromLittleEndian(count);
    // Checked before the buffer is allocated, so a damaged length raises an error instead of
    // claiming memory for bytes the stream does not have.
    if (count < 0 || count > stream.Size() - stream.Position())
        throw EStreamError();
    QByteArray bytes(count, Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), count);
    RichTextStream += bytes;
}
