#pragma once
// Script forms on the screen: a form file (ScriptFormFile.h) made into a window of widgets,
// its script (the form file's name with ".PAS", beside it) compiled with the form's components
// visible by name, and each event property that names a method bound to the script procedure
// "T" + the form's name + "." + the method, which runs with the event's arguments as its
// parameters. The seven event types: TNotifyEvent, TCloseEvent, TDragDropEvent,
// TDragOverEvent, TEndDragEvent, TStartDragEvent, TKeyPressEvent; an event of another type is
// left empty.

#include "ScriptValue.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TPCRuner;
class TScriptFormEvent;
struct TFormComponent;

// The window of a script form (its class "TForm").
class TScriptFormWindow : public QDialog {
    Q_OBJECT
public:
    explicit TScriptFormWindow(QWidget* parent = nullptr);
    ~TScriptFormWindow() override;

    // The script's runner (nullptr without a script file).
    TPCRuner* Runner() const { return FRunner.get(); }
    // The component of that name (the form itself for its own name); nullptr when none.
    QObject* Component(const QString& name) const;
    // The event object bound to the component's event property; nullptr when the property
    // names no method or its type is none of the seven.
    TScriptFormEvent* Event(const QString& component, const QString& property) const;
    // Closes as a script form closes: with an OnClose handler its Action decides (caNone 0
    // keeps the form, caHide 1 hides it, caFree 2 frees it, caMinimize 3 minimises it);
    // without one the form is freed, unless it is shown modally (then only hidden).
    void closeEvent(QCloseEvent* event) override;
    // Set for a form that nobody owns (RunForm): freed when it closes with caFree.
    bool FreeOnClose = false;

    // Builds the window from the form file and its script; EOndaError for a form file that
    // cannot be read and for errors compiling the script (nothing is shown then).
    void Load(const QString& formFile);

    // Dragging between the form's controls. A control whose DragMode is dmAutomatic starts a
    // drag when the mouse moves with the left button held (OnStartDrag first); a control with
    // an OnDragOver handler is offered it (State 0 entering, 2 moving, 1 leaving; its Accept
    // decides whether it may be dropped there), and the one it is dropped on gets OnDragDrop;
    // the source gets OnEndDrag with that control as Target (nil when dropped nowhere) and the
    // place in it.
    void BeginDrag(QWidget* source);
    // What carries a drag between the controls (by default the platform's drag and drop);
    // it returns when the drag ends, dropped or not.
    std::function<void(TScriptFormWindow& form, QWidget* source)> DragRunner;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TScriptFormBuilder;
    friend class TScriptFormDrag;
    void FireFormEvent(const char* property);
    std::unique_ptr<TPCRuner> FRunner;
    std::vector<QPointer<QObject>> FComponents;
    TScriptFormEvent* FOnClose = nullptr;
    bool FDestroying = false;
    // The drag in progress: its source, and where it was dropped.
    QPointer<QWidget> FDragSource;
    QPointer<QWidget> FDropTarget;
    QPoint FDropPoint;
};

// A window class that script forms may be made of: the class a form's script names as its
// class's parent ("TForm1 = class(TForm)") when it is registered here. "TForm" is.
using TScriptFormClass = std::function<std::unique_ptr<TScriptFormWindow>()>;
void RegisterScriptFormClass(const QString& name, TScriptFormClass make);
// The window for a form file: of the class its script's class descends from when that is a
// registered form class, else a plain form ("TForm"); a plain form too without a script file.
// Errors compiling the script are left for Load to report.
std::unique_ptr<TScriptFormWindow> CreateScriptFormClass(const QString& formFile);

// Where the errors of script forms' events go (a handler's procedure or parameter missing, a
// run that failed): by default a message box through the UI services, which waits for its
// user; a host where no one may answer a window sets a sink of its own, and an empty one goes
// back to the message box. Main thread only.
using TScriptFormErrorSink = std::function<void(const QString& message)>;
void SetScriptFormErrorSink(TScriptFormErrorSink sink);

// One bound event: runs its procedure with the arguments; the var arguments come back.
class TScriptFormEvent : public QObject {
    Q_OBJECT
public:
    TScriptFormEvent(TScriptFormWindow* form, QString eventType, QString method);
    const QString& EventType() const { return FEventType; }
    const QString& Method() const { return FMethod; }
    // Runs the procedure: false when it is not in the script (message 32 reported the first
    // time) or the run failed (its message reported), as SetScriptFormErrorSink says.
    bool Fire(std::vector<TScriptValue>& arguments);
    // Key presses of the control a TKeyPressEvent is bound to: the script sees the key's
    // character and hands one back; an empty text (character 0) swallows the key, another
    // character is typed in its place.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TScriptFormWindow* FForm;
    QString FEventType;
    QString FMethod;
    bool FMissingShown = false;
};

// Makes the window of a form file (not shown, of the class CreateScriptFormClass chooses); the
// caller owns it.
std::unique_ptr<TScriptFormWindow> LoadScriptForm(const QString& formFile);
// Registers the script forms' object types and properties with the script engine and makes
// "RunForm" (shown, freed when closed) and "RunFormModal" (its modal result) show script
// forms. After ScriptStartup.
void InstallScriptFormViews();
void RemoveScriptFormViews();
