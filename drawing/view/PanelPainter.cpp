/*
 * Paints a draw box's panel into whatever QPainter it is given, back to front: face colour,
 * rulers, button bar, surface, corner square and, on request, flat scroll bars. RenderPanel runs
 * the same painting on a fresh image. The helpers work in panel coordinates, and images are cut to
 * the dirty rectangle by shifting it into the image's own coordinates. The box's pending surface
 * painting is done before its bitmap and overlay are read.
 */
#include "PanelPainter.h"

#include <QPainterPath>
#include <algorithm>

namespace {

const QColor FaceColor(0xF0, 0xF0, 0xF0);
const QColor ShadowColor(0xA0, 0xA0, 0xA0);
const QColor DarkColor(0x40, 0x40, 0x40);

// Copies pixels one to one, without scaling. With bounds starting at x = 30 and dirty at x = 100,
// the copy starts at column 70 of the image.
void PaintImageAt(QPainter& painter, const QImage& image, const QRect& bounds, const QRect& dirty) {
    const QRect part = bounds.intersected(dirty);
    if (part.isEmpty()) return;
    painter.drawImage(part.topLeft(), image, part.translated(-bounds.topLeft()));
}

// A magnifying glass in the box, with a sign inside: '+', '-' or none.
void DrawLens(QPainter& painter, const QRect& box, char sign) {
    const int d = std::min(box.width(), box.height()) * 6 / 10;
    const QRect lens(box.x() + 3, box.y() + 2, d, d);
    painter.setPen(QPen(DarkColor, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(lens);
    painter.setPen(QPen(DarkColor, 2.5));
    painter.drawLine(lens.bottomRight() - QPoint(1, 1), box.bottomRight() - QPoint(3, 2));
    painter.setPen(QPen(DarkColor, 1.5));
    const QPoint c = lens.center();
    if (sign == '+' || sign == '-') painter.drawLine(c.x() - 3, c.y(), c.x() + 3, c.y());
    if (sign == '+') painter.drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
}

void DrawButton(QPainter& painter, const TZoomButton& button) {
    const QRect r = button.Bounds;
    if (r.isEmpty()) return;
    // Keeps the antialiasing, pen, brush and font set here from reaching the next button.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (button.Down) {
        painter.fillRect(r.adjusted(1, 1, -1, -1), QColor(0xD8, 0xD8, 0xD8));
        painter.setPen(ShadowColor);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(1, 1, -2, -2));
    }
    const QRect g = r.adjusted(2, 1, -2, -1);
    switch (button.Tag) {
    case 1:
        DrawLens(painter, g, '+');
        break;
    case 2:
        DrawLens(painter, g, '-');
        break;
    case 3: {
        painter.setPen(QPen(DarkColor, 1, Qt::DotLine));
        painter.drawRect(g.adjusted(1, 2, -2, -3));
        // Sign 0 matches neither test in DrawLens, so the lens stays empty.
        DrawLens(painter, g.adjusted(5, 4, 0, 0), 0);
        break;
    }
    case 4: {
        QFont font = painter.font();
        // A size in pixels keeps the text fitting the button whatever the device's resolution.
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(DarkColor);
        painter.drawText(g, Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case 5: {
        painter.setPen(QPen(DarkColor, 1.2));
        const QRect f = g.adjusted(3, 3, -3, -3);
        painter.drawRect(f);
        const QPoint c = f.center();
        painter.drawLine(c.x() - 3, c.y(), c.x() + 3, c.y());
        painter.drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
        break;
    }
    default:
        break;
    }
    painter.restore();
}

void DrawPlainBar(QPainter& painter, TPCScrollBar& bar) {
    const QRect r = bar.Bounds();
    if (!bar.Shown() || r.isEmpty()) return;
    painter.fillRect(r, QColor(0xE6, 0xE6, 0xE6));
    const bool horizontal = bar.Kind() == sbHorizontal;
    const double length = horizontal ? r.width() : r.height();
    // Max is inclusive: 0 to 99 is a range of 100. Converting to double first avoids integer
    // overflow.
    const double range = double(bar.Max()) - bar.Min() + 1;
    if (range <= 0 || length <= 0) return;
    const double page = std::max<double>(1, bar.PageSize());
    const double thumb = std::max(8.0, length * std::min(1.0, page / range));
    const double room = std::max(1.0, range - page);
    // With length 200, range 100 and page 25, the thumb is 50 long and room is 75; position 30
    // above Min gives 150 * 0.4 = 60, and position 75 puts the thumb flush with the end.
    const double at = (length - thumb) * std::clamp((bar.Position() - bar.Min()) / room, 0.0, 1.0);
    const QRectF t = horizontal ? QRectF(r.x() + at, r.y() + 3, thumb, r.height() - 6)
                                : QRectF(r.x() + 3, r.y() + at, r.width() - 6, thumb);
    painter.fillRect(t, QColor(0xA8, 0xA8, 0xA8));
}

} // namespace

void PaintPanel(QPainter& painter, TPCDrawBox& box, const QRect& dirtyArea, bool drawScrollBars) {
    const QRect all(QPoint(0, 0), box.ClientSize());
    // Emptiness is tested before intersecting, so an area wholly outside the panel paints nothing
    // instead of counting as "all".
    const QRect dirty = dirtyArea.isEmpty() ? all : dirtyArea.intersected(all);
    if (dirty.isEmpty()) return;
    box.PaintIfNeeded();
    painter.save();
    // Buttons and bars are drawn whole and rely on this clip to stay inside dirty. It replaces a
    // clip set by the caller, which the final restore brings back.
    painter.setClipRect(dirty);
    painter.fillRect(dirty, FaceColor);

    for (TRulerPanel* ruler : {&box.TopRuler(), &box.LeftRuler()})
        if (ruler->Shown()) PaintImageAt(painter, ruler->Image(), ruler->Bounds(), dirty);

    if (box.ButtonBarShown()) {
        const QRect bar = box.ButtonBarBounds();
        if (bar.intersects(dirty)) {
            painter.setPen(ShadowColor);
            painter.drawLine(bar.topLeft(), bar.topRight());
            for (const TZoomButton& button : box.ZoomButtons())
                DrawButton(painter, button);
        }
    }

    // The surface: the bitmap with the overlay laid over it by exclusive-or.
    const QRect surface = box.Surface().Bounds();
    const QRect part = surface.intersected(dirty);
    if (!part.isEmpty()) {
        const QRect local = part.translated(-surface.topLeft());
        // An empty overlay (the view at rest) changes nothing: the bitmap is drawn as it is,
        // and the overlay's image is not made.
        if (box.OverlayEmpty() && box.Bitmap().rect().contains(local)) {
            painter.drawImage(part.topLeft(), box.Bitmap(), local);
        } else {
            // The copy keeps the exclusive-or out of the box's own bitmap, has the full size of
            // local even where that passes the bitmap's edge, and gives the 32-bit pixels the
            // casts below need.
            QImage piece = box.Bitmap().copy(local).convertToFormat(QImage::Format_RGB32);
            const QImage& overlay = box.Overlay();
            // Limits the loops to pixels both images have; with no common area they do not run.
            const QRect overlayPart = local.intersected(overlay.rect());
            for (int y = overlayPart.top(); y <= overlayPart.bottom(); ++y) {
                const auto* src = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
                auto* dst = reinterpret_cast<QRgb*>(piece.scanLine(y - local.top()));
                // If local starts at (40, 10), overlay pixel (45, 12) changes index 5 of row 2 in
                // piece. The mask leaves the top byte alone: white under 0x808080 becomes
                // 0x7F7F7F.
                for (int x = overlayPart.left(); x <= overlayPart.right(); ++x)
                    dst[x - local.left()] ^= src[x] & 0x00FFFFFF;
            }
            painter.drawImage(part.topLeft(), piece);
        }
    }

    const QRect corner = box.CornerBounds();
    if (!corner.isEmpty()) painter.fillRect(corner, FaceColor);
    if (drawScrollBars) {
        DrawPlainBar(painter, box.HorizontalBar());
        DrawPlainBar(painter, box.VerticalBar());
    }
    painter.restore();
}

QImage RenderPanel(TPCDrawBox& box) {
    // A QImage of zero size is null and cannot be painted on, hence at least one pixel.
    QImage image(box.ClientSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // For an empty client size PaintPanel returns early, and this fill alone sets the pixel.
    image.fill(FaceColor);
    QPainter painter(&image);
    PaintPanel(painter, box, QRect(), true);
    painter.end();
    return image;
}
