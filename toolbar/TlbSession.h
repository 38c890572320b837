#pragma once
// The toolbar library's state for the whole application, kept by a hidden object that the
// application object owns: one application event filter, installed while it is needed, that
//  - runs the library's modal loops (the menu loop, dragging a window, resizing a floating
//    frame, tracking a close button) as modes that take every input event while they last,
//    with no nested event loop, so that tests drive them event by event;
//  - serves the registered hooks: application activation (kind 0), a top-level window moved,
//    resized, shown or hidden (kind 1), a top-level window destroyed (kind 2), a key pressed
//    (kind 3);
// the counted capture, the list of floating windows and the help handler; the order in which
// top-level windows were activated; the application's hint (the long hint of the item under
// the pointer or selected in a menu); and the application's action update, one pass after
// the input that may have changed the actions.

#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QEvent;
class QWidget;

// A modal loop run as a mode of the session's filter. Its owner keeps it; a handler called
// from inside the loop may free the owner, so the owner lets go through Release, and a loop
// freed while it handles an event frees itself once the event is done.
class TTlbCaptureLoop {
public:
    virtual ~TTlbCaptureLoop() = default;

    // What the session calls: an input event (mouse, key, wheel, context menu) for any object
    // while the loop runs (true consumes it), and the loop ended from outside.
    bool HandleEvent(QObject* target, QEvent* event) {
        ++FDispatching;
        const bool consumed = LoopEvent(target, event);
        return Done(consumed);
    }
    void HandleCancel(bool widgetGone) {
        ++FDispatching;
        LoopCancelled(widgetGone);
        Done(false);
    }
    bool Dispatching() const { return FDispatching > 0; }
    // Frees the owner's loop now, or when the event it handles is done.
    template <class TLoop> static void Release(std::unique_ptr<TLoop>& loop) {
        if (!loop) return;
        if (loop->Dispatching()) {
            loop->FOrphaned = true;
            (void)loop.release();
        } else {
            loop.reset();
        }
    }

protected:
    // The event; the loop may end itself (TTlbSession::EndLoop) from inside.
    virtual bool LoopEvent(QObject* target, QEvent* event) = 0;
    // The loop is ended from outside: its widget went (widgetGone: the widget is being
    // destroyed and must not be touched), the application lost the input, or another loop
    // began. It leaves its state without acting.
    virtual void LoopCancelled(bool widgetGone) = 0;

private:
    bool Done(bool result) {
        if (--FDispatching == 0 && FOrphaned) delete this;
        return result;
    }
    int FDispatching = 0;
    bool FOrphaned = false;
};

enum class TTlbHookKind { Activation = 0, WindowChanged = 1, WindowDestroyed = 2, Key = 3 };

// A client of the hooks.
class ITlbHookClient {
public:
    virtual ~ITlbHookClient() = default;
    // An event of a kind the client registered for; window is the top-level window concerned
    // (nullptr for activation). For a key, returning true consumes it.
    virtual bool HookEvent(TTlbHookKind kind, QWidget* window, QEvent* event) = 0;
};

class TTlbSession : public QObject {
    Q_OBJECT
public:
    // The application's session, made when first needed; the application must exist.
    static TTlbSession& Of();

    // ---- loops
    // Starts a loop capturing the input for the widget (its destruction ends the loop); a
    // loop already running is cancelled first.
    void BeginLoop(TTlbCaptureLoop& loop, QWidget* capture);
    // Ends the loop if it is the running one.
    void EndLoop(TTlbCaptureLoop& loop);
    bool LoopRunning() const { return FLoop != nullptr; }
    // The last pointer position seen in screen coordinates.
    QPoint PointerPos() const { return FPointer; }

    // ---- hooks
    // Registers the client for the kinds (a set of bits 1 << kind); registering it again only
    // counts it once more.
    void RegisterHook(ITlbHookClient* client, unsigned kinds);
    // Counts it once less; removed at zero.
    void UnregisterHook(ITlbHookClient* client);
    bool HookRegistered(const ITlbHookClient* client) const;

    // ---- floating windows
    void AddFloating(QWidget* window);
    void RemoveFloating(QWidget* window);

    // ---- the screen's window order
    // The top-level windows activated so far, the most recently activated first.
    std::vector<QWidget*> WindowsByActivation() const;

    // A new number for a popup animation: a tick of an earlier one is ignored.
    quint64 NextAnimationGeneration() { return ++FAnimationGeneration; }

    // Shows help for a help context chosen with F1 in a menu; set by the application.
    std::function<void(int helpContext)> OnHelp;

    // ---- the application's hint
    // The long hint of the item under the pointer on a toolbar or selected in a menu (empty
    // when there is none); the application shows it in its status line.
    const QString& ApplicationHint() const { return FApplicationHint; }
    void SetApplicationHint(const QString& hint);

    // ---- action updates
    // The application's action update: brings the action's state (enabled, checked...) in
    // line with the application's; true when it knew the action.
    std::function<bool(QAction& action)> OnActionUpdate;
    // Runs OnActionUpdate for the action; false without one.
    bool UpdateAction(QAction& action);
    // Asks for one pass of action updates (ActionUpdate) once the events now queued are
    // handled; the session asks after every key and mouse button and when the application
    // is activated, as the application's idle time.
    void RequestActionUpdate();

signals:
    // The pass of action updates: every shown form updates the actions of its toolbars.
    void ActionUpdate();
    void ApplicationHintChanged(const QString& hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TTlbSession(QObject* application);
    void UpdateFilter();
    void CancelLoop(bool widgetGone = false);
    bool DispatchHook(TTlbHookKind kind, QWidget* window, QEvent* event);

    struct THookRecord {
        ITlbHookClient* Client;
        int Count;
        unsigned Kinds;
    };

    TTlbCaptureLoop* FLoop = nullptr;
    QPointer<QWidget> FCapture;
    bool FCaptureWasNull = false;
    bool FGrabbed = false;
    QPoint FPointer;
    std::vector<THookRecord> FHooks;
    std::vector<QPointer<QWidget>> FFloating;
    std::vector<QPointer<QWidget>> FActivated; // the most recent first
    bool FInstalled = false;
    const QEvent* FLastKey = nullptr;
    QPointer<QWidget> FLastKeyReceiver;
    quint64 FAnimationGeneration = 0;
    bool FActionUpdatePending = false;
    QString FApplicationHint;
};
