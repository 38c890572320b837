/*
 * Puts a TRichLayout, which measures in twips, behind Qt's document layout interface, which works
 * in pixels. A change only marks the layout as dirty; drawing, hit tests and the size and
 * rectangle queries pass through EnsureLaidOut first, which rebuilds the layout, the block
 * rectangles and the document size together. The const queries can do this because those fields
 * are mutable. ToPixels and ToTwips convert between the two measures and must stay each other's
 * inverse.
 */
#include "RichDocumentLayout.h"

#include "Canvas.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace {

constexpr double DocumentTwipsPerInch = 1440;
// The width laid out into when the document has none (pixels at 96 an inch: 8 inches).
constexpr double DocumentDefaultWidth = 768;
// The caret where nothing was laid out: its height in pixels.
constexpr double DocumentCaretHeight = 16;

} // namespace

TRichDocumentLayout::TRichDocumentLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}

TRichDocumentLayout::~TRichDocumentLayout() = default;

QPoint TRichDocumentLayout::Resolution() const {
    const QPaintDevice* device = paintDevice();
    // A device that reports no usable resolution is treated as none; the values returned are thus
    // above zero, and ToTwips can divide by them.
    if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
        return QPoint(device->logicalDpiX(), device->logicalDpiY());
    return QPoint(96, 96);
}

// Twips count from the inner corner of the margin, pixels from the document's corner. With a
// margin of 4 at 96 per inch, 1440 twips become 4 + 96 = 100 pixels.
QPointF TRichDocumentLayout::ToPixels(QPointF twips) const {
    const QPoint resolution = Resolution();
    const double margin = document()->documentMargin();
    return QPointF(margin + twips.x() * resolution.x() / DocumentTwipsPerInch,
                   margin + twips.y() * resolution.y() / DocumentTwipsPerInch);
}

QRectF TRichDocumentLayout::ToPixels(const QRectF& twips) const {
    return QRectF(ToPixels(twips.topLeft()), ToPixels(twips.bottomRight()));
}

QPointF TRichDocumentLayout::ToTwips(QPointF pixels) const {
    const QPoint resolution = Resolution();
    const double margin = document()->documentMargin();
    return QPointF((pixels.x() - margin) * DocumentTwipsPerInch / resolution.x(),
                   (pixels.y() - margin) * DocumentTwipsPerInch / resolution.y());
}

void TRichDocumentLayout::documentChanged(int, int, int) {
    // Laid out again when next asked or drawn: a reader filling the document paragraph by
    // paragraph costs nothing here.
    FDirty = true;
    // The new extent is unknown until the next layout, so an area larger than any real document is
    // reported for repainting.
    emit update(QRectF(0, 0, 1e9, 1e9));
}

void TRichDocumentLayout::EnsureLaidOut() const {
    if (!FDirty) return;
    // Cleared before the work, so that a slot of documentSizeChanged asking for the size gets the
    // stored one and does not start the layout again.
    FDirty = false;
    QTextDocument* doc = document();
    const QPoint resolution = Resolution();
    const double margin = doc->documentMargin();
    const double width = doc->textWidth() > 0 ? doc->textWidth() : DocumentDefaultWidth;
    // The text width is what the two margins leave: 768 pixels with margins of 4 at 96 per inch
    // give 760 * 1440 / 96 = 11400 twips.
    FLayout = std::make_unique<TRichLayout>(*doc, (width - 2 * margin) * DocumentTwipsPerInch / resolution.x());

    // The blocks' own layouts mirror the laid-out lines.
    const std::vector<TRichLayout::TLineSpan> spans = FLayout->Lines();
    FBlockRects.assign(size_t(doc->blockCount()), QRectF());
    double bottom = 0;
    // Runs on through the spans across all blocks, so each span is looked at once; this relies on
    // the spans coming in order of their first position.
    size_t next = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const int start = block.position();
        // The block's length includes its separator, so this is the separator's position, the last
        // one belonging to the block.
        const int end = start + block.length() - 1;
        std::vector<const TRichLayout::TLineSpan*> lines;
        for (; next < spans.size() && spans[next].First <= end; ++next)
            if (spans[next].First >= start) lines.push_back(&spans[next]);
        QRectF rect;
        for (const TRichLayout::TLineSpan* line : lines)
            rect |= ToPixels(line->Box);
        bottom = std::max(bottom, rect.bottom());
        if (size_t(block.blockNumber()) < FBlockRects.size()) FBlockRects[size_t(block.blockNumber())] = rect;
        QTextLayout* layout = block.layout();
        layout->beginLayout();
        int consumed = 0;
        for (const TRichLayout::TLineSpan* span : lines) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) break;
            // Columns run from what earlier lines took up to the span's end. In a block starting
            // at 10, a span at 10 of length 5 gets 5 columns; the next, at 15 of length 4, gets 15
            // + 4 - 10 - 5 = 4.
            line.setNumColumns(std::max(0, span->First + span->Length - start - consumed));
            consumed += line.textLength();
            // Line positions are relative to the block's rectangle, so its corner is taken off the
            // document position.
            line.setPosition(ToPixels(QPointF(span->TextLeft, span->Box.top())) - rect.topLeft());
        }
        layout->endLayout();
    }
    // The bottom already includes the top margin, so one more is added; an empty document is as
    // high as its two margins.
    const QSizeF size(width, std::max(bottom + margin, 2 * margin));
    if (size != FSize) {
        FSize = size;
        emit const_cast<TRichDocumentLayout*>(this)->documentSizeChanged(size);
    }
}

// The reference holds only until the next layout after a change, which replaces the object.
const TRichLayout& TRichDocumentLayout::Layout() const {
    EnsureLaidOut();
    return *FLayout;
}

void TRichDocumentLayout::draw(QPainter* painter, const PaintContext& context) {
    EnsureLaidOut();
    painter->save();
    // Selections are filled first so that the text is drawn over them; one without a background of
    // its own takes the palette's highlight.
    for (const Selection& selection : context.selections) {
        const int from = selection.cursor.selectionStart(), to = selection.cursor.selectionEnd();
        if (from == to) continue;
        const QBrush brush = selection.format.background().style() != Qt::NoBrush
                                 ? selection.format.background()
                                 : context.palette.highlight();
        for (const QRectF& rect : FLayout->RangeRects(from, to))
            painter->fillRect(ToPixels(rect), brush);
    }
    {
        // The inner scope ends the canvas before the painter's state is restored.
        TQtCanvas canvas(*painter);
        const double margin = document()->documentMargin();
        FLayout->Draw(canvas, QPointF(margin, margin), Resolution(), context.clip);
    }
    painter->restore();
    // A negative position means that no caret is to be drawn. It comes last, over the text, one
    // unit wide whatever the width of its rectangle.
    if (context.cursorPosition >= 0) {
        const QRectF caret = CaretRect(context.cursorPosition);
        painter->fillRect(QRectF(caret.left(), caret.top(), 1, caret.height()), context.palette.text());
    }
}

int TRichDocumentLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    EnsureLaidOut();
    return FLayout->PositionAt(ToTwips(point), accuracy == Qt::ExactHit);
}

QRectF TRichDocumentLayout::CaretRect(int position) const {
    EnsureLaidOut();
    const QRectF caret = FLayout->CaretRect(position);
    // A caret without width but with a height is not null and passes; only a wholly empty one is
    // replaced, by a bar at the inner corner of the margins.
    if (caret.isNull() && caret.height() <= 0) {
        const double margin = document()->documentMargin();
        return QRectF(margin, margin, 0, DocumentCaretHeight);
    }
    return ToPixels(caret);
}

int TRichDocumentLayout::pageCount() const {
    return 1;
}

QSizeF TRichDocumentLayout::documentSize() const {
    EnsureLaidOut();
    return FSize;
}

QRectF TRichDocumentLayout::frameBoundingRect(QTextFrame*) const {
    EnsureLaidOut();
    return QRectF(QPointF(0, 0), FSize);
}

QRectF TRichDocumentLayout::blockBoundingRect(const QTextBlock& block) const {
    EnsureLaidOut();
    const size_t number = size_t(block.blockNumber());
    // Blocks that are invalid, or numbered beyond the last layout, give an empty rectangle.
    return block.isValid() && number < FBlockRects.size() ? FBlockRects[number] : QRectF();
}
