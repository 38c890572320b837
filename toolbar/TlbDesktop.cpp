/*
 * Rounded scaling, accelerator captions and questions about the desktop, shared by the toolbar
 * code. The style and application queries go through ApplicationStyle, which gives null unless the
 * application object is a QApplication, and each has a fixed answer for that case. WorkAreaOf
 * chooses a screen by overlapping area and falls back to the nearest one.
 */
#include "TlbDesktop.h"

#include "Localizzazione.h"
#include "UIServices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <cstdlib>
#include <limits>

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const qint64 product = qint64(number) * numerator;
    qint64 quotient = product / denominator;
    const qint64 remainder = product % denominator;
    // Division truncates towards zero, so a remainder of half the denominator or more moves the
    // quotient one away from zero: 5 * 1 / 2 gives 2 remainder 1, then 3. The sign comes from the
    // operands because the quotient may be 0, as in -1 * 1 / 2, which gives -1.
    if (2 * std::llabs(remainder) >= std::llabs(qint64(denominator)))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) return -1;
    return int(quotient);
}

QChar LastAccelChar(const QString& text) {
    QChar found;
    // Stopping one short of the end ignores a trailing "&", which marks nothing. "&File && &Edit"
    // finds F, skips the pair and returns E.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        ++i; // the character after the mark; "&&" is a literal ampersand
        if (text[i] != u'&') found = text[i];
    }
    return found;
}

QString StripAccelerators(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after a mark is copied unseen, so "&Save && E&xit" becomes "Save & Exit";
        // a lone "&" at the end is dropped.
        if (text[i] == u'&') {
            if (i + 1 >= text.size()) break;
            ++i;
        }
        plain.append(text[i]);
    }
    return plain;
}

int TextWidthNoPrefix(const QFontMetrics& metrics, const QString& text) {
    return metrics.horizontalAdvance(StripAccelerators(text));
}

namespace {

QStyle* ApplicationStyle() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
}

qint64 Overlap(const TTlbRect& a, const TTlbRect& b) {
    const qint64 w = qint64(std::min(a.Right, b.Right)) - std::max(a.Left, b.Left);
    const qint64 h = qint64(std::min(a.Bottom, b.Bottom)) - std::max(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

qint64 Distance(const TTlbRect& a, const TTlbRect& b) {
    // The gap on an axis is 0 where the spans meet or overlap. The squared distance is enough for
    // comparing: a gap of 80 across and 0 down gives 6400.
    const qint64 dx = std::max<qint64>({0, qint64(b.Left) - a.Right, qint64(a.Left) - b.Right});
    const qint64 dy = std::max<qint64>({0, qint64(b.Top) - a.Bottom, qint64(a.Top) - b.Bottom});
    return dx * dx + dy * dy;
}

} // namespace

int MenuDelay() {
    const QStyle* style = ApplicationStyle();
    if (!style) return 400;
    return std::max(0, style->styleHint(QStyle::SH_Menu_SubMenuPopupDelay));
}

bool KeyboardCuesAlwaysShown() {
    const QStyle* style = ApplicationStyle();
    return !style || style->styleHint(QStyle::SH_UnderlineShortcut) != 0;
}

bool FlatMenus() {
    const QStyle* style = ApplicationStyle();
    return !style || style->pixelMetric(QStyle::PM_MenuPanelWidth) <= 1;
}

bool MenuAnimationEnabled() {
    return ApplicationStyle() && QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
}

bool MenuFadeEnabled() {
    return ApplicationStyle() && QApplication::isEffectEnabled(Qt::UI_FadeMenu);
}

bool AppHasActiveWindow() {
    return ApplicationStyle() && QApplication::activeWindow() != nullptr;
}

TTlbRect WorkAreaOf(const TTlbRect& rect, bool workArea) {
    const QScreen* best = nullptr;
    qint64 bestOverlap = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const TTlbRect area = TTlbRect::FromQRect(screen->geometry());
        const qint64 overlap = Overlap(area, rect);
        const qint64 distance = Distance(area, rect);
        // Distance counts only while no screen overlaps the rectangle; after that a larger overlap
        // is needed to win. The strict comparisons keep the earlier screen on a tie.
        if (overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && distance < bestDistance)) {
            best = screen;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    if (!best) return {};
    return TTlbRect::FromQRect(workArea ? best->availableGeometry() : best->geometry());
}

TTlbRect WorkAreaOf(QPoint point, bool workArea) {
    // One pixel wide and high, since Right and Bottom lie outside: an empty rectangle would
    // overlap no screen.
    return WorkAreaOf(TTlbRect{point.x(), point.y(), point.x() + 1, point.y() + 1}, workArea);
}

void TlbBeep() {
    if (ApplicationStyle()) QApplication::beep();
}

void DrawVerticalText(QPainter& painter, const QString& text, const QRect& rect, bool hidePrefix) {
    painter.save();
    painter.translate(rect.center().x() + 1, rect.center().y() + 1);
    painter.rotate(90);
    // The sides are swapped because the painter is turned about the centre: a rectangle 20 wide
    // and 100 high becomes (-50, -10, 100, 20).
    const QRect turned(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width());
    painter.drawText(turned, Qt::AlignCenter | (hidePrefix ? Qt::TextHideMnemonic : Qt::TextShowMnemonic), text);
    painter.restore();
}

void ReportTlbException(const std::exception& error) {
    const auto* onda = dynamic_cast<const EOndaError*>(&error);
    const QString text = onda ? onda->Message() : QString::fromUtf8(error.what());
    UIServices().MessageBox(TMsgKind::Error, QStringLiteral("Ondaschema ") + ProgramVersionText(), text,
                            TMsgButtons::Ok);
}
