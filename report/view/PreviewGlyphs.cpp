/*
 * Turns the engine's pictures into button icons, either by masking out the background colour or by
 * cutting a double picture into its enabled and disabled halves, and measures the toolbar's
 * fields.
 */
#include "PreviewGlyphs.h"

#include "MetaBitmap.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QPixmap>
#include <QWidget>

QIcon PreviewIcon(const TrpMetaBitmap& picture) {
    QPixmap pixmap = QPixmap::fromImage(CreateIconBitmap(picture));
    pixmap.setMask(pixmap.createMaskFromColor(rpIconColors::Green));
    return QIcon(pixmap);
}

QIcon DoubleGlyphIcon(const TrpDoubleGlyphIcon& picture) {
    const QImage image = CreateIconBitmap(picture);
    QIcon icon;
    // Columns 0 to 15 hold the enabled glyph, columns 16 to 31 the disabled one.
    icon.addPixmap(QPixmap::fromImage(image.copy(0, 0, 16, image.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(image.copy(16, 0, 16, image.height())), QIcon::Disabled);
    return icon;
}

int PreviewFieldWidth(const QWidget& field) {
    return field.fontMetrics().horizontalAdvance(QStringLiteral("00000 %")) + 12;
}
