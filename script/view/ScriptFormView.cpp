/*
 * Builds a window from a form file's component tree, compiles the script beside it, and ties the
 * named event methods to script procedures. TScriptFormBuilder makes the widgets first, Load then
 * compiles the script with those widgets known by name, and only after that are events bound and
 * OnCreate fired. Each bound event is a TScriptFormEvent child of the window, named
 * "component.property", and that name is how the form and its drags find it later. Drags share the
 * window's FDragSource, FDropTarget and FDropPoint: BeginDrag sets the source and waits, while
 * TScriptFormDrag's event filter fills in the target. The last part chooses the window class and
 * hooks the whole into the script engine.
 */
#include "ScriptFormView.h"

#include "ScriptComp.h"
#include "ScriptFormControls.h"
#include "ScriptFormFile.h"
#include "ScriptLibraries.h"
#include "ScriptRegistry.h"

#include "FileAccess.h"
#include "OndaError.h"
#include "UIServices.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShowEvent>

#include <algorithm>
#include <optional>
#include <span>

namespace {

// A form's close action.
enum TFormCloseAction { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

// The script file beside a form file: its name with ".PAS" (or ".pas").
QString ScriptFileOfForm(const QString& formFile) {
    // Only the last extension is dropped, so "forms/Main.v2.dfm" looks for "forms/Main.v2.PAS"
    // first and then the other spellings. An empty result means the form has no script.
    const QFileInfo info(formFile);
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    for (const char* extension : {".PAS", ".pas", ".Pas"})
        if (QFileInfo(base + QLatin1String(extension)).isFile()) return base + QLatin1String(extension);
    return QString();
}

// A missing property and an empty one both give an empty text; Build asks Texts.contains where the
// two must differ.
QString FormText(const TFormComponent& c, const char* name) {
    return c.Texts.value(QLatin1String(name));
}

// What a drag between a script form's controls carries (the source's name).
const char* const ScriptDragFormat = "application/x-ondaschema-script-drag";

// The drag states a drop target's OnDragOver is told.
enum TScriptDragState { dsDragEnter = 0, dsDragLeave = 1, dsDragMove = 2 };

// Where a control meets the mouse: a scrolled control's viewport, or the control itself.
QWidget* MouseSurface(QWidget* control) {
    // A scroll area's mouse and drag events arrive at its viewport, so a filter on the list or
    // memo itself would miss them.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) return area->viewport();
    return control;
}

} // namespace

// Carries drags between a script form's controls: presses and moves on the sources, drag
// events on the targets (at their mouse surfaces).
class TScriptFormDrag : public QObject {
public:
    // The form owns this object as its QObject parent, because the filter must outlive the builder
    // that makes it.
    explicit TScriptFormDrag(TScriptFormWindow& form) : QObject(&form), FForm(form) {}

    void AddSource(QWidget* control) {
        QWidget* surface = MouseSurface(control);
        // Keyed by the surface, since that is what the filter is called with; the value is the
        // control whose object name the events are bound under.
        FControls.insert(surface, control);
        surface->installEventFilter(this);
    }
    void AddTarget(QWidget* control) {
        QWidget* surface = MouseSurface(control);
        FControls.insert(surface, control);
        control->setAcceptDrops(true);
        surface->setAcceptDrops(true);
        // A control may be added as source and target, or twice as target. Qt moves a filter that
        // is already installed instead of adding a second, and the map keeps one entry, so an
        // event is still handled once.
        surface->installEventFilter(this);
    }

    // Mouse events turn a held press into BeginDrag, and drag events ask OnDragOver and deliver
    // OnDragDrop. Presses and releases are passed on (false) so that ordinary clicks and selection
    // still work; drag events of this form's own drags are consumed, because the script decides
    // about them and not the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* control = FControls.value(watched);
        if (!control) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton) {
                FPressed = control;
                FPressAt = press->position().toPoint();
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            if (FPressed != control || !(move->buttons() & Qt::LeftButton)) return false;
            // The distance is the sum of both offsets: a press at (10, 10) moved to (14, 17)
            // counts 4 + 7 = 11, which begins a drag when the start distance is 10. Shorter moves
            // stay with the widget.
            if ((move->position().toPoint() - FPressAt).manhattanLength() < QApplication::startDragDistance())
                return false;
            // Cleared first because BeginDrag returns only when the drag is over, and the release
            // that ends it need not pass through this filter; a stale press would let a later move
            // start another drag.
            FPressed = nullptr;
            FForm.BeginDrag(control);
            return true;
        }
        case QEvent::MouseButtonRelease:
            FPressed = nullptr;
            return false;
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            // A foreign drag is left to the widget's own handling.
            if (!Ours(enter)) return false;
            // Entered always, so that the moves come; whether it may be dropped is the handler's.
            FAt = enter->position().toPoint();
            if (Over(control, dsDragEnter)) {
                enter->acceptProposedAction();
            } else {
                enter->setDropAction(Qt::IgnoreAction);
                enter->accept();
            }
            return true;
        }
        case QEvent::DragMove: {
            auto* move = static_cast<QDragMoveEvent*>(event);
            if (!Ours(move)) return false;
            // Stored before Over runs, which hands FAt to the script as X and Y. The answer to the
            // latest move stays in FAccepted for the drop.
            FAt = move->position().toPoint();
            if (Over(control, dsDragMove))
                move->acceptProposedAction();
            else
                move->ignore();
            return true;
        }
        case QEvent::DragLeave:
            // A leave event carries no position, so the handler is told the last one in FAt. Over
            // sets FOver again, which is why it is cleared afterwards.
            if (FOver == control && FForm.FDragSource) Over(control, dsDragLeave);
            FOver = nullptr;
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!Ours(drop)) return false;
            FAt = drop->position().toPoint();
            // The drop itself does not ask OnDragOver again: it counts only when the last control
            // asked was this one and its answer was yes.
            if (FOver != control || !FAccepted) {
                drop->ignore();
                return true;
            }
            // Recorded before OnDragDrop runs and even when there is no such handler, because
            // BeginDrag reads both for OnEndDrag once the drag has returned.
            FForm.FDropTarget = control;
            FForm.FDropPoint = FAt;
            FOver = nullptr;
            if (TScriptFormEvent* handler =
                    FForm.Event(control->objectName(), QStringLiteral("OnDragDrop"))) {
                std::vector<TScriptValue> args{TScriptValue::Object(control),
                                               TScriptValue::Object(FForm.FDragSource.data()),
                                               TScriptValue(FAt.x()), TScriptValue(FAt.y())};
                handler->Fire(args);
            }
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The format alone is not enough: another script form's drag carries it too, but then this
    // form has no FDragSource. The name stored in the data is not read; the source comes from
    // FDragSource.
    bool Ours(const QDropEvent* event) const {
        return FForm.FDragSource && event->mimeData() &&
               event->mimeData()->hasFormat(QLatin1String(ScriptDragFormat));
    }

    // Asks the target's OnDragOver whether the drag may be dropped there; without one it may not.
    bool Over(QWidget* control, int state) {
        FOver = control;
        // Refused until the handler has answered, so a missing handler or a failed run leaves no
        // earlier yes behind for the drop.
        FAccepted = false;
        TScriptFormEvent* handler = FForm.Event(control->objectName(), QStringLiteral("OnDragOver"));
        if (!handler) return false;
        std::vector<TScriptValue> args{
            TScriptValue::Object(control), TScriptValue::Object(FForm.FDragSource.data()),
            TScriptValue(FAt.x()),         TScriptValue(FAt.y()),
            TScriptValue(state),           TScriptValue(true)};
        // Accept goes in as true and is read back from args[5]. A handler that leaves it alone
        // therefore accepts, as does one that declares fewer than six parameters, since Fire
        // leaves the surplus arguments unchanged.
        FAccepted = handler->Fire(args) && args[5].ToBool();
        return FAccepted;
    }

    TScriptFormWindow& FForm;
    QHash<QObject*, QWidget*> FControls;
    // The control under the last left press, null when none is held; as a QPointer it also becomes
    // null if the control is destroyed meanwhile.
    QPointer<QWidget> FPressed;
    QPoint FPressAt;
    QPointer<QWidget> FOver;
    bool FAccepted = false;
    // The last drag position, in the coordinates of the mouse surface (the viewport for a scrolled
    // control).
    QPoint FAt;
};

// Makes the widgets and objects of a form's components and binds their events.
class TScriptFormBuilder {
public:
    explicit TScriptFormBuilder(TScriptFormWindow& form) : FForm(form) {}

    // Fills the window and makes all components below it, without events: no handler exists until
    // BindEvents, so values set while building run no script.
    void Build(const TFormComponent& root) {
        FForm.setObjectName(root.Name);
        if (root.Texts.contains(QStringLiteral("Caption"))) FForm.setWindowTitle(FormText(root, "Caption"));
        // The client size wins over the outer size, and 320 by 240 stands in for both: ClientWidth
        // 600 with Width 616 gives 600. The clamp below keeps each side between 1 and 4000, so 0
        // becomes 1 and 5000 becomes 4000.
        const int width = int(root.Integers.value(QStringLiteral("ClientWidth"),
                                                  root.Integers.value(QStringLiteral("Width"), 320)));
        const int height = int(root.Integers.value(QStringLiteral("ClientHeight"),
                                                   root.Integers.value(QStringLiteral("Height"), 240)));
        FForm.resize(std::clamp(width, 1, 4000), std::clamp(height, 1, 4000));
        // The form goes first in both lists, so Component finds it by its own name and BindEvents
        // binds its events before its children's.
        FForm.FComponents.push_back(&FForm);
        FMade.push_back({&FForm, &root});
        for (const TFormComponent& child : root.Children)
            Make(child, &FForm);
    }

    // Binds the events of every component made, the form's first; controls dragged
    // automatically become drag sources.
    void BindEvents() {
        // The descriptions are pointers into the tree given to Build, which must still be alive
        // here; Load keeps it in a local for that reason.
        for (const auto& [object, description] : FMade) {
            for (auto it = description->Events.begin(); it != description->Events.end(); ++it)
                Bind(object, *description, it.key(), it.value());
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && widget != &FForm &&
                FormText(*description, "DragMode") == QLatin1String("dmAutomatic"))
                Drag().AddSource(widget);
        }
    }

private:
    void Make(const TFormComponent& c, QWidget* parent) {
        // The reader lets in below the form only the classes that make an object of their own.
        const TFormControlClass* cls = FindFormControlClass(c.ClassName.toLatin1());
        // Checked before anything is made for this component. The throw leaves Load, and widgets
        // already made are freed with the form that is their ancestor.
        if (!cls || !cls->Make)
            throw EOndaError(
                QStringLiteral("The form's component %1 is a %2, which cannot stand inside a form")
                    .arg(c.Name, c.ClassName));
        QObject* made = cls->Make(c, parent, FForm);
        made->setObjectName(c.Name);
        // Load reads this property back to register the object with the script under its class.
        made->setProperty("scriptClass", c.ClassName);
        FForm.FComponents.push_back(made);
        FMade.push_back({made, &c});
        auto* widget = qobject_cast<QWidget*>(made);
        // Children of a component that is not a widget get the nearest widget above it as parent,
        // since a widget's parent must be a widget.
        for (const TFormComponent& child : c.Children)
            Make(child, widget ? widget : parent);
    }

    // Makes the event object and connects whatever should set it off: a widget signal, an event
    // filter or a drag target. Properties without a branch below need no wiring, because they are
    // looked up by name with Event when their moment comes.
    void Bind(QObject* object, const TFormComponent& c, const QString& property, const QString& method) {
        static const QStringList types = {"TNotifyEvent",   "TCloseEvent",   "TDragDropEvent",
                                          "TDragOverEvent", "TEndDragEvent", "TStartDragEvent",
                                          "TKeyPressEvent"};
        const QString type = FormEventType(c.ClassName, property);
        if (!types.contains(type)) return; // another event type: the property stays empty
        auto* event = new TScriptFormEvent(&FForm, type, method);
        // The key that Event searches for, such as "Button1.OnClick". Renaming a component after
        // this point would cut it off from its form and drag events.
        event->setObjectName(c.Name + QLatin1Char('.') + property);
        // The connections below use the event as context object, so deleting it also ends them;
        // the form's destructor relies on this.
        const auto notify = [event, object] {
            std::vector<TScriptValue> args{TScriptValue::Object(object)};
            event->Fire(args);
        };
        if (property == QLatin1String("OnClose")) {
            FForm.FOnClose = event;
        } else if (property == QLatin1String("OnClick")) {
            if (auto* b = qobject_cast<QAbstractButton*>(object))
                QObject::connect(b, &QAbstractButton::clicked, event, notify);
            if (auto* l = qobject_cast<QListWidget*>(object))
                QObject::connect(l, &QListWidget::itemClicked, event, notify);
        } else if (property == QLatin1String("OnDblClick")) {
            if (auto* l = qobject_cast<QListWidget*>(object))
                QObject::connect(l, &QListWidget::itemDoubleClicked, event, notify);
        } else if (property == QLatin1String("OnChange")) {
            // These change signals also come when code sets the value, not just when the user
            // types or picks.
            if (auto* e = qobject_cast<QLineEdit*>(object))
                QObject::connect(e, &QLineEdit::textChanged, event, notify);
            if (auto* m = qobject_cast<QPlainTextEdit*>(object))
                QObject::connect(m, &QPlainTextEdit::textChanged, event, notify);
            if (auto* b = qobject_cast<QComboBox*>(object))
                QObject::connect(b, &QComboBox::currentIndexChanged, event, notify);
            if (auto* l = qobject_cast<QListWidget*>(object))
                QObject::connect(l, &QListWidget::currentRowChanged, event, notify);
        } else if (property == QLatin1String("OnKeyPress") || property == QLatin1String("OnEnter") ||
                   property == QLatin1String("OnExit")) {
            // Entering, leaving and key presses have no signal here to connect to, so the event
            // object itself watches the control.
            object->installEventFilter(event);
        } else if (property == QLatin1String("OnDragOver") || property == QLatin1String("OnDragDrop")) {
            // Either property makes the control a target, but OnDragDrop alone is never reached:
            // without OnDragOver, Over refuses every drag.
            if (auto* widget = qobject_cast<QWidget*>(object); widget && widget != &FForm)
                Drag().AddTarget(widget);
        }
        // OnCreate, OnShow, OnActivate and OnDestroy the form fires itself, OnStartDrag and
        // OnEndDrag its drags.
    }

    // Made on first need, so a form without automatic sources or drop targets has no drag filter.
    TScriptFormDrag& Drag() {
        if (!FDrag) FDrag = new TScriptFormDrag(FForm);
        return *FDrag;
    }

    TScriptFormWindow& FForm;
    TScriptFormDrag* FDrag = nullptr;
    // Each object made with its description, parents before children; the pointers stay valid only
    // while the tree passed to Build does.
    std::vector<std::pair<QObject*, const TFormComponent*>> FMade;
};

// ---------------------------------------------------------------- TScriptFormEvent

namespace {

TScriptFormErrorSink& ScriptFormErrorSink() {
    static TScriptFormErrorSink sink;
    return sink;
}

// An event's error: to the sink when one is set, else as a message box of the kind (a plain
// message without one).
void ReportEventError(const QString& text, std::optional<TMsgKind> kind) {
    // An empty sink tests false, which is how setting one returns to the message box.
    if (const TScriptFormErrorSink& sink = ScriptFormErrorSink()) {
        sink(text);
    } else if (kind) {
        UIServices().MessageBox(*kind, QString(), text, TMsgButtons::Ok);
    } else {
        UIServices().ShowMessage(text);
    }
}

} // namespace

void SetScriptFormErrorSink(TScriptFormErrorSink sink) {
    ScriptFormErrorSink() = std::move(sink);
}

TScriptFormEvent::TScriptFormEvent(TScriptFormWindow* form, QString eventType, QString method)
    : QObject(form), FForm(form), FEventType(std::move(eventType)), FMethod(std::move(method)) {}

// Finds the procedure by its upper-case qualified name, writes the arguments into its hand-over
// slots, runs it from its label and copies the parameters back. For a form name that
// StripNameSuffix leaves as "Main" and a method "Go", the name is "TMAIN.GO". On false the
// caller's arguments are as it set them, unless reading them back failed midway.
bool TScriptFormEvent::Fire(std::vector<TScriptValue>& arguments) {
    TPCRuner* runner = FForm->Runner();
    const QString qualified =
        (QStringLiteral("T") + StripNameSuffix(FForm->objectName()) + QLatin1Char('.') + FMethod).toUpper();
    const TIdentListItem* item = runner ? runner->Identifiers().Find(qualified) : nullptr;
    // Also reached when the form has no script file: the runner is then null, yet its events are
    // bound.
    if (!item || !item->Routine || !runner->Program()) {
        // The handler runs nothing without its procedure; the user hears of it once.
        if (!FMissingShown) {
            // Set before reporting, because a message box runs its own event loop, in which the
            // same event could fire again and open another box.
            FMissingShown = true;
            ReportEventError(ScriptMessage(32, qualified), TMsgKind::Error);
        }
        return false;
    }
    TBinProg& program = *runner->Program();
    // Gives the storage of the i-th parameter, or nullptr. Too many arguments for the procedure is
    // normal and silent; a declared parameter whose identifier is not found is reported.
    const auto variable = [&](int i) -> TScriptValue* {
        if (i >= item->ParamNames.size()) return nullptr;
        const TIdentListItem* slot =
            runner->Identifiers().Find(qualified + QLatin1Char('.') + item->ParamNames[i].toUpper());
        if (!slot) {
            ReportEventError(ScriptMessage(59, qualified + QLatin1Char('.') + item->ParamNames[i]),
                             TMsgKind::Error);
            return nullptr;
        }
        return &program.Slot(slot->Value);
    };
    try {
        // The arguments go where a call puts them, the routine's hand-over slots; the routine
        // takes them into its parameters as it starts, and they are read back from there.
        for (size_t i = 0; i < arguments.size() && int(i) < item->ParamNames.size(); ++i)
            if (variable(int(i)) && i < item->ArgSlots.size()) program.Slot(item->ArgSlots[i]) = arguments[i];
        // The routine's Value is an index into the label table, and the table's entry is where the
        // run starts; an index outside it ends the call before anything runs.
        const std::vector<int32_t>& labels = program.Image().Labels;
        if (item->Value < 0 || size_t(item->Value) >= labels.size()) return false;
        program.RunFrom(labels[size_t(item->Value)]);
        // Every parameter is read back, not just var ones. Arguments beyond the declared
        // parameters keep the caller's value, so an OnClose procedure that takes only Sender
        // leaves args[1] at caHide.
        for (size_t i = 0; i < arguments.size() && int(i) < item->ParamNames.size(); ++i) {
            TScriptValue* slot = variable(int(i));
            arguments[i] = slot ? *slot : TScriptValue();
        }
    } catch (const EOndaError& e) {
        ReportEventError(e.Message(), std::nullopt);
        return false;
    }
    return true;
}

// Serves OnEnter, OnExit and OnKeyPress, each through its own event object. A control with all
// three has three filters installed, and each must pick out its own events and let the others
// through.
bool TScriptFormEvent::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool entering = event->type() == QEvent::FocusIn;
        // The object name's ending tells the two apart, as both have the type TNotifyEvent: an
        // event named "Edit1.OnEnter" ignores the control losing focus.
        if (objectName().endsWith(QLatin1String(entering ? ".OnEnter" : ".OnExit"))) {
            std::vector<TScriptValue> args{TScriptValue::Object(watched)};
            Fire(args);
        }
        // Passed on in any case, or the widget would not notice its own change of focus.
        return false;
    }
    if (event->type() != QEvent::KeyPress || FEventType != QLatin1String("TKeyPressEvent")) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift, the arrows and similar keys give no text, so the script has no character to see.
    if (key->text().isEmpty()) return false;
    std::vector<TScriptValue> args{TScriptValue::Object(watched), TScriptValue(key->text().left(1))};
    // After a missing or failed procedure the key works as if there were no handler.
    if (!Fire(args)) return false;
    const QString back = args[1].ToString();
    // An empty text hands back character 0: the key is swallowed.
    if (back.isEmpty()) return true;
    // Unchanged: the widget handles the key itself, with its own rules for keys such as Enter or
    // Backspace.
    if (back.left(1) == key->text().left(1)) return false;
    // The replacement is inserted directly and the key consumed, so a handler that turns "." into
    // "," types just the comma. As with typing, it takes the place of selected text.
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
        edit->insert(back.left(1));
        return true;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(watched)) {
        memo->insertPlainText(back.left(1));
        return true;
    }
    // Other controls have no text insertion here, so the original key goes through whatever the
    // script handed back.
    return false;
}

// ---------------------------------------------------------------- TScriptFormWindow

TScriptFormWindow::TScriptFormWindow(QWidget* parent) : QDialog(parent) {}

TScriptFormWindow::~TScriptFormWindow() {
    // OnDestroy while the widgets and the script are whole; then the events go before the
    // runner and the widgets, so that no widget going away fires one.
    FDestroying = true;
    // FDestroying is already set, so OnActivate, a new drag and the close action stay out while
    // this handler runs.
    FireFormEvent("OnDestroy");
    // The event it points to is deleted on the next line.
    FOnClose = nullptr;
    qDeleteAll(findChildren<TScriptFormEvent*>(Qt::FindDirectChildrenOnly));
}

void TScriptFormWindow::FireFormEvent(const char* property) {
    if (TScriptFormEvent* handler = Event(objectName(), QLatin1String(property))) {
        std::vector<TScriptValue> args{TScriptValue::Object(this)};
        handler->Fire(args);
    }
}

void TScriptFormWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; OnShow is for the program's own showing.
    if (!event->spontaneous()) FireFormEvent("OnShow");
}

bool TScriptFormWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !FDestroying) FireFormEvent("OnActivate");
    return QDialog::event(event);
}

// Runs one drag from start to end and returns when it is over. A second call meanwhile does
// nothing, since FDragSource marks the drag in progress and the filter's events rely on it.
void TScriptFormWindow::BeginDrag(QWidget* source) {
    if (!source || FDragSource || FDestroying) return;
    // Set before OnStartDrag and the drag itself: Ours refuses every drag event while it is null.
    FDragSource = source;
    FDropTarget = nullptr;
    FDropPoint = QPoint();
    const QString name = source->objectName();
    if (TScriptFormEvent* start = Event(name, QStringLiteral("OnStartDrag"))) {
        std::vector<TScriptValue> args{TScriptValue::Object(source), TScriptValue(0)};
        start->Fire(args);
    }
    // OnStartDrag may have destroyed the source; the QPointer is then null and the platform drag
    // is skipped.
    if (DragRunner) {
        DragRunner(*this, source);
    } else if (FDragSource) {
        auto* drag = new QDrag(source);
        auto* data = new QMimeData;
        data->setData(QLatin1String(ScriptDragFormat), name.toUtf8());
        drag->setMimeData(data);
        // Blocks until the drop or cancel; the enter, move and drop events reach TScriptFormDrag
        // from inside this call.
        drag->exec(Qt::MoveAction | Qt::CopyAction);
    }
    // The state moves into locals and is cleared before OnEndDrag, so that handler may begin a new
    // drag. A target destroyed during OnDragDrop reads as null here and is reported as no target,
    // with the place 0, 0.
    const QPointer<QWidget> target = FDropTarget;
    const QPointer<QWidget> alive = FDragSource;
    FDragSource = nullptr;
    FDropTarget = nullptr;
    if (!alive) return;
    if (TScriptFormEvent* end = Event(name, QStringLiteral("OnEndDrag"))) {
        std::vector<TScriptValue> args{TScriptValue::Object(alive.data()),
                                       target ? TScriptValue::Object(target.data()) : TScriptValue(0),
                                       TScriptValue(target ? FDropPoint.x() : 0),
                                       TScriptValue(target ? FDropPoint.y() : 0)};
        end->Fire(args);
    }
}

// Ignores case, as script names do, and gives the first match in the order made. Components
// destroyed since then read as null and are skipped.
QObject* TScriptFormWindow::Component(const QString& name) const {
    for (const QPointer<QObject>& c : FComponents)
        if (c && c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c.data();
    return nullptr;
}

// Unlike Component, this compares case exactly, so callers pass the object name itself. Only
// direct children are searched, because events are parented to the form and not to their controls.
TScriptFormEvent* TScriptFormWindow::Event(const QString& component, const QString& property) const {
    return findChild<TScriptFormEvent*>(component + QLatin1Char('.') + property, Qt::FindDirectChildrenOnly);
}

// The order matters: widgets first so that the script can name them, then the compile, then the
// events, then OnCreate. If the compile throws, no event has been bound yet, so destroying the
// half-built form runs no OnDestroy.
void TScriptFormWindow::Load(const QString& formFile) {
    const TFormComponent root = ReadFormFile(formFile);
    if (root.ClassName != QLatin1String("TForm"))
        throw EOndaError(
            QStringLiteral("The form file %1 holds a %2, not a form").arg(formFile, root.ClassName));
    TScriptFormBuilder builder(*this);
    builder.Build(root);
    const QString scriptFile = ScriptFileOfForm(formFile);
    if (!scriptFile.isEmpty()) {
        FRunner = std::make_unique<TPCRuner>(ScriptTextFromBytes(ReadWholeFile(scriptFile, MaxFormFileBytes)),
                                             this);
        // The form is left out here because it is added below under two names, "Self" and its own.
        for (const QPointer<QObject>& c : FComponents)
            if (c && c != this)
                FRunner->AddObjectOfClass(c->objectName(), c->property("scriptClass").toString(), c);
        FRunner->AddObjectOfClass(QStringLiteral("Self"), QStringLiteral("TForm"), this);
        FRunner->AddObjectOfClass(objectName(), QStringLiteral("TForm"), this);
        // Fire looks up procedures and parameters by name long after the compile, so the
        // identifiers must remain. Execute is used here to compile only; the code runs later, one
        // event at a time.
        FRunner->SetKeepIdentifiers(true);
        FRunner->SetCompileOnly(true);
        FRunner->Execute();
    }
    builder.BindEvents();
    FireFormEvent("OnCreate");
}

void TScriptFormWindow::closeEvent(QCloseEvent* event) {
    if (FDestroying) {
        event->accept();
        return;
    }
    int action = caFree;
    if (FOnClose) {
        // With a handler the starting action is hide, not free: an OnClose that leaves Action
        // alone, or whose run fails, only hides the form.
        action = caHide;
        std::vector<TScriptValue> args{TScriptValue::Object(this), TScriptValue(action)};
        if (FOnClose->Fire(args)) action = args[1].ToInt();
    }
    switch (action) {
    case caNone:
        event->ignore();
        return;
    case caMinimize:
        // The close is refused first, so the window is minimised and not hidden.
        event->ignore();
        showMinimized();
        return;
    case caHide:
        event->accept();
        return;
    // caFree and any number outside the four. The form frees itself only when nobody owns it;
    // otherwise accepting just hides it, and a modal form is left to its caller. Deletion is
    // deferred because this object's own event is still being handled.
    default:
        event->accept();
        if (FreeOnClose) deleteLater();
        return;
    }
}

namespace {

// Keys are upper-case, so "TForm" and "TFORM" are one entry and registering a name again replaces
// its factory.
QMap<QString, TScriptFormClass>& ScriptFormClassRegistry() {
    static QMap<QString, TScriptFormClass> classes;
    return classes;
}

} // namespace

void RegisterScriptFormClass(const QString& name, TScriptFormClass make) {
    ScriptFormClassRegistry().insert(name.toUpper(), std::move(make));
}

std::unique_ptr<TScriptFormWindow> CreateScriptFormClass(const QString& formFile) {
    QString parent;
    if (const QString scriptFile = ScriptFileOfForm(formFile); !scriptFile.isEmpty()) {
        // Compiled only for the parent of its (last) class; an error here is Load's to report,
        // and a class declared before it still counts.
        try {
            // This compiler is given none of the form's components, so a script that uses them may
            // well stop with an error. The inner catch lets LastClassParent still be read
            // afterwards; the outer one covers a file that cannot be read, which leaves the parent
            // empty.
            TPCCompiler compiler(ScriptTextFromBytes(ReadWholeFile(scriptFile, MaxFormFileBytes)));
            try {
                compiler.Compile();
            } catch (const EOndaError&) {
            }
            parent = compiler.LastClassParent();
        } catch (const EOndaError&) {
        }
    }
    const QMap<QString, TScriptFormClass>& classes = ScriptFormClassRegistry();
    auto it = classes.find(parent.toUpper());
    // No script, no parent class or an unregistered one all fall back to the entry for "TFORM".
    if (parent.isEmpty() || it == classes.end()) it = classes.find(QStringLiteral("TFORM"));
    if (it != classes.end() && it.value())
        if (std::unique_ptr<TScriptFormWindow> form = it.value()()) return form;
    // Reached when the registry is empty, as after RemoveScriptFormViews, or when the factory is
    // empty or returns null.
    return std::make_unique<TScriptFormWindow>();
}

std::unique_ptr<TScriptFormWindow> LoadScriptForm(const QString& formFile) {
    std::unique_ptr<TScriptFormWindow> form = CreateScriptFormClass(formFile);
    // If this throws, the unique_ptr destroys the partly built window.
    form->Load(formFile);
    return form;
}

// ---------------------------------------------------------------- registration

namespace {

// The script types of the form classes and their members, as the table of control classes
// gives them: "TBUTTON" a "TCONTROL", "TCONTROL.CAPTION" a property, "TFORM.CLOSE" a procedure.
void RegisterScriptFormTypes() {
    TFunList& f = FunList();
    const auto scriptName = [](const TFormControlClass& c, const TScriptMemberDef& m) {
        return (QLatin1String(c.Name) + QLatin1Char('.') + QLatin1String(m.Name)).toUpper();
    };
    const std::span<const TFormControlClass> classes = ScriptFormControlClasses();
    const auto first = std::find_if(classes.begin(), classes.end(),
                                    [](const TFormControlClass& c) { return !c.Members.empty(); });
    // The first member of the first class with members stands for the whole table: once it is
    // found, an earlier call has registered everything and a repeat adds nothing.
    if (first != classes.end() && f.Find(scriptName(*first, first->Members.front())) >= 0) return;
    for (const TFormControlClass& c : classes) {
        if (c.Parent) ObjectTypesList().Add(QString::fromLatin1(c.Name), QString::fromLatin1(c.Parent));
        for (const TScriptMemberDef& m : c.Members) {
            // A member with Run is a procedure, otherwise a property; one without Set is
            // registered with an empty setter.
            if (m.Run)
                f.Register(scriptName(c, m), {}, true, m.Run);
            else
                f.RegisterProperty(scriptName(c, m), m.Get, m.Set ? THostRoutine(m.Set) : THostRoutine());
        }
    }
}

} // namespace

void InstallScriptFormViews() {
    RegisterScriptFormTypes();
    RegisterScriptFormClass(QStringLiteral("TForm"), [] { return std::make_unique<TScriptFormWindow>(); });
    ScriptFormRunner() = [](const QString& formFile, bool modal) -> int {
        // Widgets need a QApplication; a console host with only a QCoreApplication gets this error
        // instead.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw ECompilerError(QStringLiteral("Script forms are not available here"));
        std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(formFile);
        // The window is destroyed as this returns, after its modal result has been taken.
        if (modal) return form->exec();
        // From here the window owns itself: it goes when closed with caFree, while a form closed
        // with caHide stays in memory, hidden. The pointer is released only after show has
        // returned.
        form->FreeOnClose = true;
        form->show();
        form.release();
        return 0;
    };
}

// Undoes the runner and the window classes only. The registered script types remain, which the
// check in RegisterScriptFormTypes allows for when the views are installed again.
void RemoveScriptFormViews() {
    ScriptFormRunner() = nullptr;
    ScriptFormClassRegistry().clear();
}
