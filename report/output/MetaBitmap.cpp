/*
 * Draws the engine's icons and dialog pictures pixel by pixel into a QImage. DrawToBitmap sizes
 * and fills the image, wraps it in a TrpIconCanvas and calls the picture's Draw, which paints in
 * layers, later shapes covering earlier ones. The canvas primitives take inclusive corner
 * coordinates and correct for the way QPainter draws outlines. Derived icons often call the Draw
 * of their base first and add to it, while the navigation icons supply one glyph that is drawn
 * twice.
 */
#include "MetaBitmap.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <vector>

namespace rpIconColors {

// The palette belongs to a QGuiApplication; without one a fixed light grey is used. Pictures ask
// when they are constructed, so a later palette change does not reach existing ones.
QColor ButtonFace() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QGuiApplication::palette().color(QPalette::Button);
    return QColor(0xF0, 0xF0, 0xF0);
}

QColor Window() {
    return White;
}

} // namespace rpIconColors

using namespace rpIconColors;

namespace {

// A painter that draws exact pixels in one colour.
class TPixelPainter : public QPainter {
public:
    TPixelPainter(QImage& image, QColor color) : QPainter(&image) {
        setRenderHint(QPainter::Antialiasing, false);
        // Width 0 is a cosmetic pen, one pixel wide under any transformation.
        setPen(QPen(color, 0));
        setBrush(color);
    }
};

} // namespace

void TrpIconCanvas::Line(QColor color, int x1, int y1, int x2, int y2) {
    TPixelPainter painter(FImage, color);
    painter.drawLine(x1, y1, x2, y2); // a cosmetic pen includes both ends
}

void TrpIconCanvas::FillBox(QColor color, int x1, int y1, int x2, int y2) {
    TPixelPainter painter(FImage, color);
    // A QRect made from two points includes both, so (2, 8) to (13, 12) fills 12 by 5 pixels.
    painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), color);
}

void TrpIconCanvas::FrameBox(QColor color, int x1, int y1, int x2, int y2) {
    TPixelPainter painter(FImage, color);
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height.
    // Taking one off puts the right and bottom edges exactly on x2 and y2.
    painter.drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).adjusted(0, 0, -1, -1));
}

void TrpIconCanvas::FillEllipse(QColor color, int x1, int y1, int x2, int y2) {
    TPixelPainter painter(FImage, color);
    // The outline adds a pixel here as well, hence the same correction.
    painter.drawEllipse(QRect(QPoint(x1, y1), QPoint(x2, y2)).adjusted(0, 0, -1, -1));
}

void TrpIconCanvas::Pixel(QColor color, int x, int y) {
    // Points outside the image are ignored.
    if (FImage.rect().contains(x, y)) FImage.setPixelColor(x, y, color);
}

void TrpIconCanvas::FillPolygon(QColor color, const std::vector<QPoint>& points) {
    {
        // The block ends this painter before Pixel writes to the image directly.
        TPixelPainter painter(FImage, color);
        painter.drawPolygon(QPolygon(QList<QPoint>(points.begin(), points.end())));
    }
    // The corners themselves belong to the polygon.
    for (const QPoint& point : points) Pixel(color, point.x(), point.y());
}

void TrpIconCanvas::FloodAt(QColor color, int x, int y) {
    if (!FImage.rect().contains(x, y)) return;
    const QRgb target = FImage.pixel(x, y);
    const QRgb fill = color.rgb();
    // Needed for the loop to end: filled pixels would still match the target and be queued for
    // ever. It happens with the local printer icon, whose sheet is already white from the
    // background.
    if (target == fill) return;
    std::vector<QPoint> pending{QPoint(x, y)};
    while (!pending.empty()) {
        const QPoint point = pending.back();
        pending.pop_back();
        // A point can be queued several times and may lie outside the image, so it is tested when
        // taken out, the bounds before the colour.
        if (!FImage.rect().contains(point) || FImage.pixel(point) != target) continue;
        FImage.setPixel(point, fill);
        // Only the four direct neighbours are followed, so a one-pixel frame holds the fill even
        // where its pixels touch diagonally.
        pending.insert(pending.end(), {point + QPoint(1, 0), point - QPoint(1, 0), point + QPoint(0, 1), point - QPoint(0, 1)});
    }
}

void TrpIconCanvas::Digit(QColor color, int x, int y, const QString& text) {
    TPixelPainter painter(FImage, color);
    // Where this font is not installed Qt picks another, and the digits look different.
    QFont font(QStringLiteral("Small Fonts"));
    font.setPixelSize(9); // 7 points on a 96 ppi screen
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.drawText(QRect(x - 1, y - 2, 16, 16), Qt::AlignLeft | Qt::AlignTop, text);
}

// ---- Pictures

void TrpMetaBitmap::DrawToBitmap(QImage& image) const {
    image = QImage(Width, Height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and FloodAt reads what it finds, so the background must
    // be there before Draw.
    image.fill(BackgroundColor);
    TrpIconCanvas canvas(image);
    Draw(canvas);
}

QImage CreateIconBitmap(const TrpMetaBitmap& picture) {
    QImage image;
    picture.DrawToBitmap(image);
    return image;
}

void TrpPrinterIcon::Draw(TrpIconCanvas& canvas) const {
    // The sheet standing out of the printer.
    canvas.FrameBox(Black, 4, 1, 11, 7);
    // Relies on the closed frame drawn just before; with a gap in it the white would run out over
    // the background.
    canvas.FloodAt(White, 7, 4);
    // The body with its sides and the slot.
    canvas.FrameBox(Black, 1, 7, 14, 13);
    // Fills exactly the inside of the body's frame, so the details in grey and yellow have to
    // follow it.
    canvas.FillBox(Silver, 2, 8, 13, 12);
    canvas.Line(Grey, 3, 11, 12, 11);
    canvas.Line(Yellow, 10, 9, 12, 9);
    canvas.Line(Black, 4, 7, 11, 7);
}

void TrpNetworkPrinterIcon::Draw(TrpIconCanvas& canvas) const {
    // The printer comes first: the cable starts on the bottom edge of its body, row 13, and ends
    // in the last row, 15.
    TrpPrinterIcon::Draw(canvas);
    // The cable to the network under the printer.
    canvas.Line(Navy, 7, 13, 7, 15);
    canvas.Line(Navy, 2, 15, 13, 15);
}

void TrpAutoSearchIcon::Draw(TrpIconCanvas& canvas) const {
    canvas.FillEllipse(Black, 0, 0, 11, 11);
    // One pixel smaller on each side than the black disc, which leaves a black ring.
    canvas.FillEllipse(Silver, 1, 1, 10, 10);
    for (const QPoint& p : {QPoint(3, 3), QPoint(4, 3), QPoint(3, 4)}) canvas.Pixel(White, p.x(), p.y());
    for (const QPoint& p : {QPoint(8, 7), QPoint(7, 8), QPoint(8, 8)}) canvas.Pixel(Grey, p.x(), p.y());
    // The handle.
    canvas.Line(Navy, 10, 10, 15, 15);
    // These two lines run beside the first diagonal and make the handle thicker.
    canvas.Line(Navy, 11, 10, 15, 14);
    canvas.Line(Navy, 10, 11, 14, 15);
}

void TrpZoomIcon::Draw(TrpIconCanvas& canvas) const {
    canvas.FillBox(Teal, 2, 2, 13, 13);
    // Frame and box share their corners, so the frame must come second to stay visible.
    canvas.FrameBox(Black, 2, 2, 13, 13);
    // Six dots down the left edge, and below six along the bottom edge, both outside the frame.
    for (int y = 3; y <= 13; y += 2) canvas.Pixel(Grey, 0, y);
    for (int x = 2; x <= 12; x += 2) canvas.Pixel(Grey, x, 15);
}

void TrpZoomPageWidthIcon::Draw(TrpIconCanvas& canvas) const {
    TrpZoomIcon::Draw(canvas);
    // The white reaches column 13 and so covers part of the frame's right edge.
    canvas.FillBox(White, 4, 5, 13, 11);
    canvas.Line(Black, 5, 6, 10, 6);
    canvas.Line(Black, 5, 8, 11, 8);
    canvas.Line(Black, 5, 10, 9, 10);
}

void TrpZoomWholePageIcon::Draw(TrpIconCanvas& canvas) const {
    TrpZoomIcon::Draw(canvas);
    // Stays within the frame on all sides, unlike the page of the page-width icon.
    canvas.FillBox(White, 5, 4, 11, 10);
    canvas.Line(Black, 6, 6, 10, 6);
    canvas.Line(Black, 6, 8, 9, 8);
}

void TrpZoom100PercentIcon::Draw(TrpIconCanvas& canvas) const {
    TrpZoomIcon::Draw(canvas);
    canvas.FillBox(White, 5, 5, 13, 13);
    // Four squares of 2 by 2 pixels, two pixels apart: columns 6-7 and 10-11, and the same rows.
    for (const QPoint& p : {QPoint(6, 6), QPoint(10, 6), QPoint(6, 10), QPoint(10, 10)})
        canvas.FillBox(Black, p.x(), p.y(), p.x() + 1, p.y() + 1);
}

// Each half is 16 pixels wide, so a glyph must keep within x 0 to 15 before it is moved.
void TrpDoubleGlyphIcon::Draw(TrpIconCanvas& canvas) const {
    DrawGlyph(canvas, EnabledColor(), 0);
    DrawGlyph(canvas, DisabledColor(), 16);
}

namespace {

// Shifts the points to the right only; the rows stay the same in both halves.
void Arrow(TrpIconCanvas& canvas, QColor color, int dx, std::initializer_list<QPoint> points) {
    std::vector<QPoint> moved;
    for (const QPoint& p : points) moved.push_back(p + QPoint(dx, 0));
    canvas.FillPolygon(color, moved);
}

} // namespace

void TrpFirstIcon::DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const {
    canvas.FillBox(color, 3 + dx, 1, 4 + dx, 13);
    // The tip is two pixels high, rows 7 and 8, which keeps the arrow symmetric between rows 2 and
    // 13.
    Arrow(canvas, color, dx, {{7, 7}, {12, 2}, {12, 13}, {7, 8}});
}

void TrpPriorIcon::DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const {
    // The arrow of TrpFirstIcon, three pixels further left and without the bar.
    Arrow(canvas, color, dx, {{4, 7}, {9, 2}, {9, 13}, {4, 8}});
}

void TrpNextIcon::DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const {
    // The arrow of TrpPriorIcon mirrored: each x becomes 14 - x, so 4 turns into 10 and 9 into 5.
    Arrow(canvas, color, dx, {{5, 2}, {10, 7}, {10, 8}, {5, 13}});
}

void TrpLastIcon::DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const {
    // TrpFirstIcon mirrored in the same way; its bar at 3-4 comes to 10-11.
    Arrow(canvas, color, dx, {{2, 2}, {7, 7}, {7, 8}, {2, 13}});
    canvas.FillBox(color, 10 + dx, 1, 11 + dx, 13);
}

namespace {

void Sheet(TrpIconCanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.FillBox(Window(), x1, y1, x2, y2);
    canvas.FrameBox(Black, x1, y1, x2, y2);
}

} // namespace

void TrpCollationBitmap::Draw(TrpIconCanvas& canvas) const {
    // Two equal stacks, 57 pixels apart. Each sheet lies 7 to the left of and 13 below the one
    // before and covers part of it; the last ends at row 51 of 53.
    for (const auto& [left, right] : {std::pair{18, 38}, std::pair{75, 95}})
        for (int i = 0; i < 3; ++i) Sheet(canvas, left - 7 * i, 13 * i, right - 7 * i, 13 * i + 25);
    for (const int dx : {0, 57}) {
        // The front sheet carries the 1. The 2 and 3 stand in the strips of the sheets behind that
        // stay uncovered on the right.
        canvas.Digit(Black, 18 + dx, 41, QStringLiteral("1"));
        canvas.Digit(Black, 26 + dx, 28, QStringLiteral("2"));
        canvas.Digit(Black, 33 + dx, 15, QStringLiteral("3"));
    }
}

void TrpNonCollationBitmap::Draw(TrpIconCanvas& canvas) const {
    for (int i = 0; i < 3; ++i) {
        const int a = 36 * i;
        // The back sheet first, then the front one over its lower left part. The pairs repeat
        // every 36 pixels, and the last reaches column 100 of 102.
        Sheet(canvas, a + 8, 7, a + 28, 32);
        Sheet(canvas, a + 1, 20, a + 21, 45);
    }
    const QString digits[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // Both sheets of a pair get the same digit, front place first. The places are listed because
    // they do not follow the step of 36 exactly: the front ones are at 15, 52 and 88.
    const QPoint places[][2] = {{{15, 35}, {23, 22}}, {{52, 35}, {59, 22}}, {{88, 35}, {95, 22}}};
    for (int i = 0; i < 3; ++i)
        for (const QPoint& p : places[i]) canvas.Digit(Black, p.x(), p.y(), digits[i]);
}
