/*
 * Draws each style picture into a small pixmap with QPainter and returns it as an icon; the line
 * icons share LineIcon.
 */
#include "StyleIcons.h"

#include "Canvas.h"

#include <QPainter>
#include <QPixmap>

namespace {

QIcon LineIcon(int width, Qt::PenStyle style) {
    QPixmap line(60, 12);
    // A new pixmap has undefined content, so it is cleared before the line is drawn.
    line.fill(Qt::transparent);
    QPainter painter(&line);
    painter.setPen(QPen(Qt::black, width, style));
    painter.drawLine(2, 6, 58, 6);
    return QIcon(line);
}

} // namespace

QIcon ColourSwatch(const QColor& colour) {
    QPixmap swatch(24, 14);
    swatch.fill(colour);
    // A one-pixel outline covers one pixel more than the given size: 23 x 13 frames all of 24 x
    // 14.
    QPainter(&swatch).drawRect(0, 0, 23, 13);
    return QIcon(swatch);
}

QIcon LineWidthIcon(int width) {
    return LineIcon(width, Qt::SolidLine);
}

QIcon PenStyleIcon(int style) {
    static const Qt::PenStyle styles[PenStyleIconCount] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                                           Qt::DashDotLine, Qt::DashDotDotLine};
    // A style out of range gives a blank icon.
    return LineIcon(1, style >= 0 && style < PenStyleIconCount ? styles[style] : Qt::NoPen);
}

QIcon BrushStyleIcon(int style) {
    QPixmap patch(24, 14);
    patch.fill(Qt::white);
    QPainter painter(&patch);
    painter.setPen(Qt::black);
    painter.setBrush(QBrush(Qt::black, ToQtBrushStyle(TBrushStyle(style))));
    painter.drawRect(0, 0, 23, 13);
    return QIcon(patch);
}
