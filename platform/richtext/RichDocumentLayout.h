#pragma once
// TRichDocumentLayout: a document layout over TRichLayout, so that an editing widget shows its
// document exactly as it prints (indents, tab stops and leaders, list texts, table cells side
// by side, pictures in the text) while it keeps the widget's own cursor and selection. The
// document is laid out whole in the text width less its margins, at the paint device's
// resolution (96 pixels an inch without one); a change lays it out again when next needed.
// Each block's own text layout gets lines that mirror the laid-out lines, so that moving the
// cursor by lines, to a line's start or end, and keeping it in view follow the layout.

#include "RichLayout.h"

#include <QAbstractTextDocumentLayout>
#include <memory>
#include <vector>

class TRichDocumentLayout : public QAbstractTextDocumentLayout {
public:
    explicit TRichDocumentLayout(QTextDocument* document);
    ~TRichDocumentLayout() override;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // The caret at a position, in the document's pixels.
    QRectF CaretRect(int position) const;
    // The layout as it stands now (laid out again first when the document changed).
    const TRichLayout& Layout() const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void EnsureLaidOut() const;
    QPoint Resolution() const;
    QPointF ToPixels(QPointF twips) const;
    QRectF ToPixels(const QRectF& twips) const;
    QPointF ToTwips(QPointF pixels) const;

    mutable std::unique_ptr<TRichLayout> FLayout;
    mutable std::vector<QRectF> FBlockRects; // pixels, by block number
    mutable QSizeF FSize;
    mutable bool FDirty = true;
    bool FPosted = false;
};
