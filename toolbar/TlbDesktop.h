#pragma once
// What every part of the toolbar library shares: the library's exceptions, the rectangle of
// its geometry (right and bottom lie just outside, as the layouts count), the rounded
// multiply-divide of its scaling, accelerator texts, and the desktop's facts: the menu delay,
// keyboard cues, menu animation, the screens' work areas and the beep.

#include "OndaError.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <exception>

class QFontMetrics;
class QPainter;

// An error of the toolbar library, with its fixed English text.
class ETlbError : public EOndaError {
public:
    explicit ETlbError(const QString& message) : EOndaError(message) {}
};

// An operation the object's state does not allow (a dock's position changed while it holds
// windows, a dock placed inside a toolbar, a window sent to a form it does not have).
class ETlbInvalidOperation : public ETlbError {
public:
    using ETlbError::ETlbError;
};

// A rectangle whose Right and Bottom lie just outside it.
struct TTlbRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool Contains(QPoint p) const { return Contains(p.x(), p.y()); }
    bool Intersects(const TTlbRect& o) const {
        return !IsEmpty() && !o.IsEmpty() && Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    TTlbRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    TTlbRect Inflated(int d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
    QPoint TopLeft() const { return {Left, Top}; }
    QSize Size() const { return {Width(), Height()}; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static TTlbRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    static TTlbRect At(QPoint p, QSize s) { return {p.x(), p.y(), p.x() + s.width(), p.y() + s.height()}; }
    friend bool operator==(const TTlbRect&, const TTlbRect&) = default;
};

// number * numerator / denominator through a 64-bit product, rounded half away from zero;
// -1 for a zero denominator or a result beyond 32 bits.
int MulDiv(int number, int numerator, int denominator);

// The accelerator of a caption: the character after its last single "&" ("&&" is a literal
// ampersand); a null character when there is none.
QChar LastAccelChar(const QString& text);
// The caption without its accelerator marks: single "&" removed, "&&" made "&".
QString StripAccelerators(const QString& text);
// The width of the caption as drawn, without its accelerator marks.
int TextWidthNoPrefix(const QFontMetrics& metrics, const QString& text);

// The delay before a hovered submenu opens or an open one closes, in milliseconds: the
// style's submenu delay (negative counts as 0), 400 without a style.
int MenuDelay();
// True when accelerator underlines are always drawn, not only after the keyboard was used.
bool KeyboardCuesAlwaysShown();
// Menus are drawn flat: the style gives a menu's panel a frame of one pixel or none (a
// popup then draws a thin frame), else a raised edge. Flat without a style.
bool FlatMenus();
// Whether popups appear animated, and whether by fading (else by sliding).
bool MenuAnimationEnabled();
bool MenuFadeEnabled();
// True when the application has an active window.
bool AppHasActiveWindow();
// The work area (or, with workArea false, the whole geometry) of the screen holding the
// point, else of the nearest screen; an empty rectangle when there is no screen.
TTlbRect WorkAreaOf(QPoint point, bool workArea = true);
// The same for the screen that a rectangle overlaps most (nearest when it overlaps none).
TTlbRect WorkAreaOf(const TTlbRect& rect, bool workArea = true);
// The system's beep.
void TlbBeep();

// Text drawn turned by 270 degrees (reading downwards), centred in the rectangle; the
// accelerator marks are removed and the accelerator underlined unless hidePrefix.
void DrawVerticalText(QPainter& painter, const QString& text, const QRect& rect, bool hidePrefix);

// A failure that reached an event handler: shown as one error message through the UI
// services, so that no exception leaves the handler.
void ReportTlbException(const std::exception& error);
