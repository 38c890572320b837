// The engine's rendering of figure content into a picture: rich text (its hidden text left
// out) and the placeholder of an embedded object.

#include "DrawEngine.h"
#include "RichLayout.h"
#include "RichTextFormat.h"

#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace {

TRect PictureRect(const TPCDrawEngine& engine, TRect rect, bool convert) {
    if (convert) {
        const TPoint a = engine.ToDevice(TPoint{rect.Left, rect.Top});
        const TPoint b = engine.ToDevice(TPoint{rect.Right, rect.Bottom});
        rect = TRect{a.X, a.Y, b.X, b.Y};
    }
    return rect.Normalized();
}

} // namespace

void TPCDrawEngine::RenderRichText(const QTextDocument* document, TRect rect, bool convert, QImage& picture) {
    rect = PictureRect(*this, rect, convert);
    // An empty document draws nothing (and Qt cannot copy one whose only paragraph is in a list).
    if (!document || document->isEmpty() || picture.isNull() || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // A copy without the hidden text, laid out as the report lays rich text out, at the
    // picture's resolution.
    std::unique_ptr<QTextDocument> copy(document->clone());
    RemoveHiddenText(*copy);
    const QPoint resolution(std::max(1, picture.logicalDpiX()), std::max(1, picture.logicalDpiY()));
    const TRichLayout laid(*copy, 0, copy->characterCount() - 2, rect.Width() * 1440.0 / resolution.x(),
                           rect.Height() * 1440.0 / resolution.y());
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TQtCanvas canvas(painter);
    laid.Draw(canvas, QPointF(rect.Left, rect.Top), resolution);
}

void TPCDrawEngine::RenderOleObject(const QByteArray* object, TRect rect, bool convert, QImage& picture) {
    rect = PictureRect(*this, rect, convert);
    if (picture.isNull() || rect.Width() <= 0 || rect.Height() <= 0) return;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect.Left, rect.Top, double(rect.Width()), double(rect.Height()));
    painter.fillRect(box, QColor(0xE0, 0xE0, 0xE0));
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString caption = QStringLiteral("Embedded object");
    const QRectF textBox = painter.boundingRect(box, Qt::AlignCenter, caption);
    painter.fillRect(textBox.adjusted(-2, -1, 2, 1), QColor(0xE0, 0xE0, 0xE0));
    painter.drawText(box, Qt::AlignCenter, caption);
}
