#pragma once
// The opening animation of a popup, on a timer of the GUI thread: a fade from nearly
// transparent to opaque (by the window's opacity), or a slide in from a side (the window
// masked to a snapshot of itself taken once, moving in). The level rises in steps of 16 as
// time goes (AnimationTick); the animation ends at its duration, when the pointer moves into
// the popup, or when it is finished early (the popup repainted, hidden or destroyed). At
// most one runs at a time; a tick of an earlier animation does nothing.

#include <QElapsedTimer>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QPainter;
class QWidget;

class TTlbMenuAnimation : public QObject {
    Q_OBJECT
public:
    // Animates the window (which it shows, a slide with its first step) for duration ms;
    // fade requested, else a slide in the slide directions (TTlbSlide). Ends any animation
    // already running.
    static void Start(QWidget& window, int durationMs, bool fade, quint8 slide);
    // Ends the window's animation (any with nullptr) with the full picture in place.
    static void Stop(QWidget* window);
    // The animation of the window, if one runs.
    static TTlbMenuAnimation* Of(const QWidget* window);

    int Level() const { return FLevel; }
    bool Fading() const { return FFade; }
    // Draws a sliding window's current step; false when the window paints itself.
    bool Paint(QPainter& painter) const;

private:
    TTlbMenuAnimation(QWidget& window, int durationMs, bool fade, quint8 slide, quint64 generation);
    void Tick(quint64 generation);
    void ApplyLevel();
    void Finish();

    QPointer<QWidget> FWindow;
    int FDuration;
    bool FFade;
    quint8 FSlide;
    quint64 FGeneration;
    int FLevel = 0;
    QPixmap FSnapshot;
    QPoint FLastPointer;
    QRect FClientOnScreen;
    QElapsedTimer FClock;
    QTimer FTimer;
};
