/*
 * Funnels the application's events through one filter, which first notes the pointer, action cues
 * and window activations, then offers input to the running loop, and leaves the rest to the hook
 * clients. UpdateFilter keeps the filter installed exactly while a loop runs or a hook is
 * registered, so nothing is noted at other times. Input offered to a loop does not reach the
 * hooks, whether the loop consumed it or not. Loops and hook clients are held as plain pointers,
 * so they must withdraw before they are freed.
 */
#include "TlbSession.h"

#include "TlbDesktop.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace {

const char* const SessionName = "TlbSession";

bool IsInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// The filter casts events of these types to QMouseEvent; wheel and context menu events are of
// other classes and must stay out.
bool IsMouseEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// What the application does after which its actions may have changed.
bool IsActionUpdateCue(QEvent::Type type) {
    // Pointer moves and wheel turns are left out, so merely passing over a window queues no pass.
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ApplicationActivate:
        return true;
    default:
        return false;
    }
}

// Grabbing the pointer is left to platforms with a real pointer.
bool PlatformGrabs() {
    // Without a grab a loop still gets its events, since the application filter sees those sent to
    // any of its widgets.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

TTlbSession::TTlbSession(QObject* application) : QObject(application) {
    // Of() finds the session by this name; under another name it would be missed and a second one
    // made.
    setObjectName(QLatin1String(SessionName));
}

TTlbSession& TTlbSession::Of() {
    QCoreApplication* application = QCoreApplication::instance();
    Q_ASSERT(application);
    if (auto* session = application->findChild<TTlbSession*>(QLatin1String(SessionName), Qt::FindDirectChildrenOnly))
        return *session;
    return *new TTlbSession(application);
}

void TTlbSession::UpdateFilter() {
    const bool wanted = FLoop || !FHooks.empty();
    // Qt moves a filter that is installed again to the front, so an unchanged state must not
    // reinstall it.
    if (wanted == FInstalled) return;
    if (wanted)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
    FInstalled = wanted;
}

void TTlbSession::BeginLoop(TTlbCaptureLoop& loop, QWidget* capture) {
    // The old loop is cancelled before the new one is stored, so its LoopCancelled finds no loop
    // running.
    if (FLoop && FLoop != &loop) CancelLoop();
    FLoop = &loop;
    FCapture = capture;
    // A null FCapture alone could mean a loop begun without a widget or a widget destroyed since;
    // this flag tells the two apart in eventFilter.
    FCaptureWasNull = capture == nullptr;
    FGrabbed = false;
    if (capture && capture->isVisible() && PlatformGrabs()) {
        capture->grabMouse();
        FGrabbed = true;
    }
    UpdateFilter();
}

void TTlbSession::EndLoop(TTlbCaptureLoop& loop) {
    if (FLoop != &loop) return;
    // The grab is given back only if the widget still holds it, as another widget may have taken
    // the mouse meanwhile.
    if (FGrabbed && FCapture && QWidget::mouseGrabber() == FCapture) FCapture->releaseMouse();
    FGrabbed = false;
    FLoop = nullptr;
    FCapture = nullptr;
    UpdateFilter();
}

void TTlbSession::CancelLoop(bool widgetGone) {
    TTlbCaptureLoop* loop = FLoop;
    if (!loop) return;
    if (widgetGone) FGrabbed = false; // a widget being destroyed gives its grab up itself
    // The session forgets the loop before telling it: the handler then sees LoopRunning() false,
    // and HandleCancel may free the loop, which must not be touched afterwards.
    EndLoop(*loop);
    loop->HandleCancel(widgetGone);
}

void TTlbSession::RegisterHook(ITlbHookClient* client, unsigned kinds) {
    for (THookRecord& record : FHooks)
        if (record.Client == client) {
            // The kinds of a repeated registration are dropped: a client registered with 1 and
            // then with 8 still hears only kind 0.
            ++record.Count;
            return;
        }
    FHooks.push_back({client, 1, kinds});
    UpdateFilter();
}

void TTlbSession::UnregisterHook(ITlbHookClient* client) {
    for (auto it = FHooks.begin(); it != FHooks.end(); ++it)
        if (it->Client == client) {
            // Erasing invalidates the iterator, so the search has to stop right after it.
            if (--it->Count == 0) FHooks.erase(it);
            break;
        }
    UpdateFilter();
}

bool TTlbSession::HookRegistered(const ITlbHookClient* client) const {
    return std::any_of(FHooks.begin(), FHooks.end(), [&](const THookRecord& r) { return r.Client == client; });
}

void TTlbSession::AddFloating(QWidget* window) {
    RemoveFloating(window);
    FFloating.emplace_back(window);
}

void TTlbSession::RemoveFloating(QWidget* window) {
    // Windows destroyed without being removed have left null pointers, which are swept out here as
    // well.
    std::erase_if(FFloating, [&](const QPointer<QWidget>& w) { return !w || w == window; });
}

std::vector<QWidget*> TTlbSession::WindowsByActivation() const {
    std::vector<QWidget*> windows;
    for (const QPointer<QWidget>& window : FActivated)
        if (window) windows.push_back(window);
    return windows;
}

bool TTlbSession::DispatchHook(TTlbHookKind kind, QWidget* window, QEvent* event) {
    const unsigned bit = 1u << unsigned(kind);
    // Callbacks may register or unregister clients, which would invalidate iterators into FHooks,
    // so the walk is over a copy. The kind selects a bit: Key is 3, so its bit is 8.
    const std::vector<THookRecord> hooks = FHooks;
    for (const THookRecord& record : hooks) {
        if (!(record.Kinds & bit)) continue;
        if (!HookRegistered(record.Client)) continue; // unregistered by an earlier callback
        try {
            // Only a key can be consumed and so kept from later clients; for the other kinds the
            // result is ignored and the walk goes on.
            if (record.Client->HookEvent(kind, window, event) && kind == TTlbHookKind::Key) return true;
        } catch (const std::exception&) {
            // A hook callback's failure is swallowed; the next one still runs.
        }
    }
    return false;
}

void TTlbSession::SetApplicationHint(const QString& hint) {
    if (hint == FApplicationHint) return;
    FApplicationHint = hint;
    emit ApplicationHintChanged(hint);
}

bool TTlbSession::UpdateAction(QAction& action) {
    return OnActionUpdate && OnActionUpdate(action);
}

void TTlbSession::RequestActionUpdate() {
    if (FActionUpdatePending) return;
    FActionUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a request made during the pass queues another one
            // instead of being lost.
            FActionUpdatePending = false;
            emit ActionUpdate();
        },
        Qt::QueuedConnection);
}

bool TTlbSession::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (IsMouseEvent(type)) FPointer = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    if (IsActionUpdateCue(type)) RequestActionUpdate();
    if (type == QEvent::WindowActivate && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        // The window is taken out before it goes in front, so it is listed once: with A, B in the
        // list, activating B gives B, A.
        std::erase_if(FActivated, [&](const QPointer<QWidget>& w) { return !w || w == watched; });
        FActivated.insert(FActivated.begin(), static_cast<QWidget*>(watched));
    }

    if (FLoop) {
        // The second test catches a capture widget that went without its Destroy event being
        // recognised here. Neither cancelling branch returns, so the hooks still get the event.
        if ((type == QEvent::Destroy && watched == FCapture) || (!FCapture && !FCaptureWasNull)) {
            CancelLoop(true);
        } else if (type == QEvent::ApplicationDeactivate) {
            CancelLoop();
        } else if (IsInputEvent(type)) {
            // The handler may end the loop or begin another, so the address is kept to compare
            // with FLoop later.
            TTlbCaptureLoop* loop = FLoop;
            bool consumed = false;
            try {
                consumed = loop->HandleEvent(watched, event);
            } catch (const std::exception& error) {
                if (FLoop == loop) CancelLoop();
                ReportTlbException(error);
                consumed = true;
            }
            // Accepting matters for ShortcutOverride: it makes Qt deliver the key as an ordinary
            // key press instead of matching it with shortcuts.
            if (consumed) event->accept();
            return consumed;
        }
    }

    if (FHooks.empty()) return false;
    switch (type) {
    case QEvent::ApplicationActivate:
    case QEvent::ApplicationDeactivate:
    case QEvent::ApplicationStateChange:
        if (watched == QCoreApplication::instance()) DispatchHook(TTlbHookKind::Activation, nullptr, event);
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            DispatchHook(TTlbHookKind::WindowChanged, static_cast<QWidget*>(watched), event);
        break;
    case QEvent::Destroy:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            DispatchHook(TTlbHookKind::WindowDestroyed, static_cast<QWidget*>(watched), event);
        break;
    case QEvent::KeyPress: {
        // A key nobody took is passed on to the parent of its receiver: it is offered once.
        QWidget* receiver = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
        // The receiver is stored even for a key passed on, so the test follows it from child to
        // parent to grandparent.
        const bool passedOn = event == FLastKey && receiver && FLastKeyReceiver && receiver == FLastKeyReceiver->parentWidget();
        FLastKey = event;
        FLastKeyReceiver = receiver;
        if (passedOn) break;
        QWidget* window = receiver ? receiver->window() : nullptr;
        if (DispatchHook(TTlbHookKind::Key, window, event)) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
