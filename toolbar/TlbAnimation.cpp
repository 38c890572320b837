/*
 * Brings a popup window in step by step, either by raising its opacity or by sliding a picture of
 * it under a growing mask. Start ends what runs, parents the new animation to the session and
 * gives it a fixed object name, by which Of finds it later. Each Tick asks AnimationTick whether
 * to draw a new level, wait or end, and re-arms the single-shot timer itself. Each way of ending
 * goes through Finish, which restores the full window and deletes the object later.
 */
#include "TlbAnimation.h"

#include "TlbGeometry.h"
#include "TlbSession.h"

#include <QPainter>
#include <QWidget>

namespace {

const char* const AnimationName = "TlbMenuAnimation";

} // namespace

TTlbMenuAnimation* TTlbMenuAnimation::Of(const QWidget* window) {
    auto* running = TTlbSession::Of().findChild<TTlbMenuAnimation*>(QLatin1String(AnimationName),
                                                                     Qt::FindDirectChildrenOnly);
    return running && (!window || running->FWindow == window) ? running : nullptr;
}

void TTlbMenuAnimation::Start(QWidget& window, int durationMs, bool fade, quint8 slide) {
    Stop(nullptr);
    TTlbSession& session = TTlbSession::Of();
    const quint64 generation = session.NextAnimationGeneration();
    auto* animation = new TTlbMenuAnimation(window, durationMs, fade, slide, generation);
    animation->setParent(&session);
    animation->setObjectName(QLatin1String(AnimationName));
    animation->ApplyLevel();
    animation->FTimer.start(1);
}

void TTlbMenuAnimation::Stop(QWidget* window) {
    if (TTlbMenuAnimation* running = Of(window)) running->Finish();
}

TTlbMenuAnimation::TTlbMenuAnimation(QWidget& window, int durationMs, bool fade, quint8 slide, quint64 generation)
    : FWindow(&window), FDuration(durationMs), FFade(fade), FSlide(slide), FGeneration(generation) {
    FLastPointer = TTlbSession::Of().PointerPos();
    FClientOnScreen = QRect(window.mapToGlobal(QPoint(0, 0)), window.size());
    // Grabbed while the object has no name yet, so Of cannot find this animation as the window
    // renders its full picture. Paint later shifts this one picture.
    FSnapshot = window.grab();
    FLevel = fade ? 32 : 0;
    FClock.start();
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this, generation] { Tick(generation); });
}

void TTlbMenuAnimation::Tick(quint64 generation) {
    if (generation != FGeneration || !FWindow) {
        Finish();
        return;
    }
    // The pointer moved into the popup: the user is already using it.
    const QPoint pointer = TTlbSession::Of().PointerPos();
    // Both tests are needed: a popup that opens under a resting pointer goes on animating until
    // the pointer moves.
    if (pointer != FLastPointer && FClientOnScreen.contains(pointer)) {
        Finish();
        return;
    }
    FLastPointer = pointer;
    const TTlbAnimationTick tick = AnimationTick(FLevel, FClock.elapsed(), FDuration);
    if (tick.Finished) {
        Finish();
        return;
    }
    if (tick.Draw) {
        FLevel = tick.Level;
        ApplyLevel();
        FTimer.start(1);
    } else {
        FTimer.start(tick.WaitMs);
    }
}

void TTlbMenuAnimation::ApplyLevel() {
    if (!FWindow) return;
    if (FFade) {
        FWindow->setWindowOpacity(FLevel / 255.0);
        FWindow->show();
        return;
    }
    // Nothing of a slide shows at its start: the window appears with the first step.
    const QRect visible = QRect(SlideOffset(FWindow->size(), FLevel, FSlide), FWindow->size()).intersected(FWindow->rect());
    if (visible.isEmpty()) return;
    FWindow->setMask(visible);
    FWindow->show();
    FWindow->update();
}

bool TTlbMenuAnimation::Paint(QPainter& painter) const {
    if (FFade || !FWindow) return false;
    painter.drawPixmap(SlideOffset(FWindow->size(), FLevel, FSlide), FSnapshot);
    return true;
}

void TTlbMenuAnimation::Finish() {
    FTimer.stop();
    FGeneration = 0;
    // deleteLater leaves the object a child of the session until the event loop runs. Without its
    // name Of no longer finds it, so Start can name a successor at once.
    setObjectName(QString());
    if (FWindow) {
        if (FFade)
            FWindow->setWindowOpacity(1.0);
        else
            FWindow->clearMask();
        FWindow->show();
        FWindow->update();
    }
    deleteLater();
}
