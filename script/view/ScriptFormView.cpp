#include "ScriptFormView.h"

#include "ScriptComp.h"
#include "ScriptFormFile.h"
#include "ScriptLibraries.h"
#include "ScriptRegistry.h"

#include "FileAccess.h"
#include "OndaError.h"
#include "UIServices.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

namespace {

// A form's close action.
enum TFormCloseAction { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

// The script file beside a form file: its name with ".PAS" (or ".pas").
QString ScriptFileOfForm(const QString& formFile) {
    const QFileInfo info(formFile);
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    for (const char* extension : {".PAS", ".pas", ".Pas"})
        if (QFileInfo(base + QLatin1String(extension)).isFile()) return base + QLatin1String(extension);
    return QString();
}

QString FormText(const TFormComponent& c, const char* name) {
    return c.Texts.value(QLatin1String(name));
}

// What a drag between a script form's controls carries (the source's name).
const char* const ScriptDragFormat = "application/x-ondaschema-script-drag";

// The drag states a drop target's OnDragOver is told.
enum TScriptDragState { dsDragEnter = 0, dsDragLeave = 1, dsDragMove = 2 };

// Where a control meets the mouse: a scrolled control's viewport, or the control itself.
QWidget* MouseSurface(QWidget* control) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) return area->viewport();
    return control;
}

} // namespace

// Carries drags between a script form's controls: presses and moves on the sources, drag
// events on the targets (at their mouse surfaces).
class TScriptFormDrag : public QObject {
public:
    explicit TScriptFormDrag(TScriptFormWindow& form) : QObject(&form), FForm(form) {}

    void AddSource(QWidget* control) {
        QWidget* surface = MouseSurface(control);
        FControls.insert(surface, control);
        surface->installEventFilter(this);
    }
    void AddTarget(QWidget* control) {
        QWidget* surface = MouseSurface(control);
        FControls.insert(surface, control);
        control->setAcceptDrops(true);
        surface->setAcceptDrops(true);
        surface->installEventFilter(this);
    }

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
            if ((move->position().toPoint() - FPressAt).manhattanLength() < QApplication::startDragDistance())
                return false;
            FPressed = nullptr;
            FForm.BeginDrag(control);
            return true;
        }
        case QEvent::MouseButtonRelease:
            FPressed = nullptr;
            return false;
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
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
            FAt = move->position().toPoint();
            if (Over(control, dsDragMove))
                move->acceptProposedAction();
            else
                move->ignore();
            return true;
        }
        case QEvent::DragLeave:
            if (FOver == control && FForm.FDragSource) Over(control, dsDragLeave);
            FOver = nullptr;
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!Ours(drop)) return false;
            FAt = drop->position().toPoint();
            if (FOver != control || !FAccepted) {
                drop->ignore();
                return true;
            }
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
    bool Ours(const QDropEvent* event) const {
        return FForm.FDragSource && event->mimeData() &&
               event->mimeData()->hasFormat(QLatin1String(ScriptDragFormat));
    }

    // Asks the target's OnDragOver whether the drag may be dropped there; without one it may not.
    bool Over(QWidget* control, int state) {
        FOver = control;
        FAccepted = false;
        TScriptFormEvent* handler = FForm.Event(control->objectName(), QStringLiteral("OnDragOver"));
        if (!handler) return false;
        std::vector<TScriptValue> args{
            TScriptValue::Object(control), TScriptValue::Object(FForm.FDragSource.data()),
            TScriptValue(FAt.x()),         TScriptValue(FAt.y()),
            TScriptValue(state),           TScriptValue(true)};
        FAccepted = handler->Fire(args) && args[5].ToBool();
        return FAccepted;
    }

    TScriptFormWindow& FForm;
    QHash<QObject*, QWidget*> FControls;
    QPointer<QWidget> FPressed;
    QPoint FPressAt;
    QPointer<QWidget> FOver;
    bool FAccepted = false;
    QPoint FAt;
};

// Makes the widgets and objects of a form's components and binds their events.
class TScriptFormBuilder {
public:
    explicit TScriptFormBuilder(TScriptFormWindow& form) : FForm(form) {}

    void Build(const TFormComponent& root) {
        FForm.setObjectName(root.Name);
        if (root.Texts.contains(QStringLiteral("Caption"))) FForm.setWindowTitle(FormText(root, "Caption"));
        const int width = int(root.Integers.value(QStringLiteral("ClientWidth"),
                                                  root.Integers.value(QStringLiteral("Width"), 320)));
        const int height = int(root.Integers.value(QStringLiteral("ClientHeight"),
                                                   root.Integers.value(QStringLiteral("Height"), 240)));
        FForm.resize(std::clamp(width, 1, 4000), std::clamp(height, 1, 4000));
        FForm.FComponents.push_back(&FForm);
        FMade.push_back({&FForm, &root});
        for (const TFormComponent& child : root.Children)
            Make(child, &FForm);
    }

    // Binds the events of every component made, the form's first; controls dragged
    // automatically become drag sources.
    void BindEvents() {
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
        QObject* made = nullptr;
        QWidget* widget = nullptr;
        const QString& cls = c.ClassName;
        if (cls == QLatin1String("TButton")) {
            auto* b = new QPushButton(FormText(c, "Caption"), parent);
            b->setDefault(c.Booleans.value(QStringLiteral("Default")));
            if (const qint64 result = c.Integers.value(QStringLiteral("ModalResult")); result != 0)
                QObject::connect(b, &QPushButton::clicked, &FForm,
                                 [form = &FForm, result] { form->done(int(result)); });
            widget = b;
        } else if (cls == QLatin1String("TLabel")) {
            auto* l = new QLabel(FormText(c, "Caption"), parent);
            l->setTextFormat(Qt::PlainText);
            l->setWordWrap(c.Booleans.value(QStringLiteral("WordWrap")));
            widget = l;
        } else if (cls == QLatin1String("TEdit")) {
            auto* e = new QLineEdit(FormText(c, "Text"), parent);
            e->setReadOnly(c.Booleans.value(QStringLiteral("ReadOnly")));
            if (const qint64 max = c.Integers.value(QStringLiteral("MaxLength")); max > 0 && max < 1000000)
                e->setMaxLength(int(max));
            widget = e;
        } else if (cls == QLatin1String("TMemo")) {
            auto* m = new QPlainTextEdit(parent);
            m->setPlainText(c.Lists.value(QStringLiteral("Lines.Strings")).join(QLatin1Char('\n')));
            m->setReadOnly(c.Booleans.value(QStringLiteral("ReadOnly")));
            widget = m;
        } else if (cls == QLatin1String("TCheckBox")) {
            auto* k = new QCheckBox(FormText(c, "Caption"), parent);
            k->setChecked(c.Booleans.value(QStringLiteral("Checked")));
            widget = k;
        } else if (cls == QLatin1String("TRadioButton")) {
            auto* r = new QRadioButton(FormText(c, "Caption"), parent);
            r->setChecked(c.Booleans.value(QStringLiteral("Checked")));
            widget = r;
        } else if (cls == QLatin1String("TListBox")) {
            auto* l = new QListWidget(parent);
            l->addItems(c.Lists.value(QStringLiteral("Items.Strings")));
            l->setSortingEnabled(c.Booleans.value(QStringLiteral("Sorted")));
            l->setCurrentRow(int(c.Integers.value(QStringLiteral("ItemIndex"), -1)));
            widget = l;
        } else if (cls == QLatin1String("TComboBox")) {
            auto* b = new QComboBox(parent);
            b->setEditable(FormText(c, "Style") != QLatin1String("csDropDownList"));
            b->addItems(c.Lists.value(QStringLiteral("Items.Strings")));
            b->setCurrentIndex(int(c.Integers.value(QStringLiteral("ItemIndex"), -1)));
            if (b->isEditable() && c.Texts.contains(QStringLiteral("Text")))
                b->setEditText(FormText(c, "Text"));
            widget = b;
        } else if (cls == QLatin1String("TPanel")) {
            auto* p = new QFrame(parent);
            p->setFrameShape(FormText(c, "BevelOuter") == QLatin1String("bvNone") ? QFrame::NoFrame
                                                                                  : QFrame::Panel);
            p->setFrameShadow(FormText(c, "BevelOuter") == QLatin1String("bvLowered") ? QFrame::Sunken
                                                                                      : QFrame::Raised);
            widget = p;
        } else if (cls == QLatin1String("TGroupBox")) {
            widget = new QGroupBox(FormText(c, "Caption"), parent);
        } else {
            // A script component: owned by the form, its script from the file.
            auto* comp = cls == QLatin1String("TPCComp") ? new TPCComp(&FForm) : new TParComp(&FForm);
            comp->SetScript(c.Lists.value(QStringLiteral("Script.Strings")));
            made = comp;
        }
        if (widget) {
            widget->setGeometry(
                int(c.Integers.value(QStringLiteral("Left"))), int(c.Integers.value(QStringLiteral("Top"))),
                std::clamp(int(c.Integers.value(QStringLiteral("Width"), widget->sizeHint().width())), 0,
                           4000),
                std::clamp(int(c.Integers.value(QStringLiteral("Height"), widget->sizeHint().height())), 0,
                           4000));
            widget->setEnabled(c.Booleans.value(QStringLiteral("Enabled"), true));
            widget->setVisible(c.Booleans.value(QStringLiteral("Visible"), true));
            if (c.Texts.contains(QStringLiteral("Hint"))) widget->setToolTip(FormText(c, "Hint"));
            made = widget;
        }
        made->setObjectName(c.Name);
        made->setProperty("scriptClass", c.ClassName);
        FForm.FComponents.push_back(made);
        FMade.push_back({made, &c});
        for (const TFormComponent& child : c.Children)
            Make(child, widget ? widget : parent);
    }

    void Bind(QObject* object, const TFormComponent& c, const QString& property, const QString& method) {
        static const QStringList types = {"TNotifyEvent",   "TCloseEvent",   "TDragDropEvent",
                                          "TDragOverEvent", "TEndDragEvent", "TStartDragEvent",
                                          "TKeyPressEvent"};
        const QString type = FormEventType(c.ClassName, property);
        if (!types.contains(type)) return; // another event type: the property stays empty
        auto* event = new TScriptFormEvent(&FForm, type, method);
        event->setObjectName(c.Name + QLatin1Char('.') + property);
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
            object->installEventFilter(event);
        } else if (property == QLatin1String("OnDragOver") || property == QLatin1String("OnDragDrop")) {
            if (auto* widget = qobject_cast<QWidget*>(object); widget && widget != &FForm)
                Drag().AddTarget(widget);
        }
        // OnCreate, OnShow, OnActivate and OnDestroy the form fires itself, OnStartDrag and
        // OnEndDrag its drags.
    }

    TScriptFormDrag& Drag() {
        if (!FDrag) FDrag = new TScriptFormDrag(FForm);
        return *FDrag;
    }

    TScriptFormWindow& FForm;
    TScriptFormDrag* FDrag = nullptr;
    std::vector<std::pair<QObject*, const TFormComponent*>> FMade;
};

// ---------------------------------------------------------------- TScriptFormEvent

TScriptFormEvent::TScriptFormEvent(TScriptFormWindow* form, QString eventType, QString method)
    : QObject(form), FForm(form), FEventType(std::move(eventType)), FMethod(std::move(method)) {}

bool TScriptFormEvent::Fire(std::vector<TScriptValue>& arguments) {
    TPCRuner* runner = FForm->Runner();
    const QString qualified =
        (QStringLiteral("T") + StripNameSuffix(FForm->objectName()) + QLatin1Char('.') + FMethod).toUpper();
    const TIdentListItem* item = runner ? runner->Identifiers().Find(qualified) : nullptr;
    if (!item || !item->Routine || !runner->Program()) {
        // The handler runs nothing without its procedure; the user hears of it once.
        if (!FMissingShown) {
            FMissingShown = true;
            UIServices().MessageBox(TMsgKind::Error, QString(), ScriptMessage(32, qualified),
                                    TMsgButtons::Ok);
        }
        return false;
    }
    TBinProg& program = *runner->Program();
    const auto variable = [&](int i) -> TScriptValue* {
        if (i >= item->ParamNames.size()) return nullptr;
        const TIdentListItem* slot =
            runner->Identifiers().Find(qualified + QLatin1Char('.') + item->ParamNames[i].toUpper());
        if (!slot) {
            UIServices().MessageBox(TMsgKind::Error, QString(),
                                    ScriptMessage(59, qualified + QLatin1Char('.') + item->ParamNames[i]),
                                    TMsgButtons::Ok);
            return nullptr;
        }
        return &program.Slot(slot->Value);
    };
    try {
        // The arguments go where a call puts them, the routine's hand-over slots; the routine
        // takes them into its parameters as it starts, and they are read back from there.
        for (size_t i = 0; i < arguments.size() && int(i) < item->ParamNames.size(); ++i)
            if (variable(int(i)) && i < item->ArgSlots.size()) program.Slot(item->ArgSlots[i]) = arguments[i];
        const std::vector<int32_t>& labels = program.Image().Labels;
        if (item->Value < 0 || size_t(item->Value) >= labels.size()) return false;
        program.RunFrom(labels[size_t(item->Value)]);
        for (size_t i = 0; i < arguments.size() && int(i) < item->ParamNames.size(); ++i) {
            TScriptValue* slot = variable(int(i));
            arguments[i] = slot ? *slot : TScriptValue();
        }
    } catch (const EOndaError& e) {
        UIServices().ShowMessage(e.Message());
        return false;
    }
    return true;
}

bool TScriptFormEvent::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool entering = event->type() == QEvent::FocusIn;
        if (objectName().endsWith(QLatin1String(entering ? ".OnEnter" : ".OnExit"))) {
            std::vector<TScriptValue> args{TScriptValue::Object(watched)};
            Fire(args);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || FEventType != QLatin1String("TKeyPressEvent")) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().isEmpty()) return false;
    std::vector<TScriptValue> args{TScriptValue::Object(watched), TScriptValue(key->text().left(1))};
    if (!Fire(args)) return false;
    const QString back = args[1].ToString();
    // An empty text hands back character 0: the key is swallowed.
    if (back.isEmpty()) return true;
    if (back.left(1) == key->text().left(1)) return false;
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
        edit->insert(back.left(1));
        return true;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(watched)) {
        memo->insertPlainText(back.left(1));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- TScriptFormWindow

TScriptFormWindow::TScriptFormWindow(QWidget* parent) : QDialog(parent) {}

TScriptFormWindow::~TScriptFormWindow() {
    // OnDestroy while the widgets and the script are whole; then the events go before the
    // runner and the widgets, so that no widget going away fires one.
    FDestroying = true;
    FireFormEvent("OnDestroy");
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
    if (!event->spontaneous()) FireFormEvent("OnShow");
}

bool TScriptFormWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !FDestroying) FireFormEvent("OnActivate");
    return QDialog::event(event);
}

void TScriptFormWindow::BeginDrag(QWidget* source) {
    if (!source || FDragSource || FDestroying) return;
    FDragSource = source;
    FDropTarget = nullptr;
    FDropPoint = QPoint();
    const QString name = source->objectName();
    if (TScriptFormEvent* start = Event(name, QStringLiteral("OnStartDrag"))) {
        std::vector<TScriptValue> args{TScriptValue::Object(source), TScriptValue(0)};
        start->Fire(args);
    }
    if (DragRunner) {
        DragRunner(*this, source);
    } else if (FDragSource) {
        auto* drag = new QDrag(source);
        auto* data = new QMimeData;
        data->setData(QLatin1String(ScriptDragFormat), name.toUtf8());
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction | Qt::CopyAction);
    }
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

QObject* TScriptFormWindow::Component(const QString& name) const {
    for (const QPointer<QObject>& c : FComponents)
        if (c && c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c.data();
    return nullptr;
}

TScriptFormEvent* TScriptFormWindow::Event(const QString& component, const QString& property) const {
    return findChild<TScriptFormEvent*>(component + QLatin1Char('.') + property, Qt::FindDirectChildrenOnly);
}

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
        for (const QPointer<QObject>& c : FComponents)
            if (c && c != this)
                FRunner->AddObjectOfClass(c->objectName(), c->property("scriptClass").toString(), c);
        FRunner->AddObjectOfClass(QStringLiteral("Self"), QStringLiteral("TForm"), this);
        FRunner->AddObjectOfClass(objectName(), QStringLiteral("TForm"), this);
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
        action = caHide;
        std::vector<TScriptValue> args{TScriptValue::Object(this), TScriptValue(action)};
        if (FOnClose->Fire(args)) action = args[1].ToInt();
    }
    switch (action) {
    case caNone:
        event->ignore();
        return;
    case caMinimize:
        event->ignore();
        showMinimized();
        return;
    case caHide:
        event->accept();
        return;
    default:
        event->accept();
        if (FreeOnClose) deleteLater();
        return;
    }
}

namespace {

QMap<QString, TScriptFormClass>& ScriptFormClassRegistry() {
    static QMap<QString, TScriptFormClass> classes;
    return classes;
}

} // namespace

void RegisterScriptFormClass(const QString& name, TScriptFormClass make) {
    ScriptFormClassRegistry().insert(name.toUpper(), std::move(make));
}

void UnregisterScriptFormClass(const QString& name) {
    ScriptFormClassRegistry().remove(name.toUpper());
}

std::unique_ptr<TScriptFormWindow> CreateScriptFormClass(const QString& formFile) {
    QString parent;
    if (const QString scriptFile = ScriptFileOfForm(formFile); !scriptFile.isEmpty()) {
        // Compiled only for the parent of its (last) class; an error here is Load's to report,
        // and a class declared before it still counts.
        try {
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
    if (parent.isEmpty() || it == classes.end()) it = classes.find(QStringLiteral("TFORM"));
    if (it != classes.end() && it.value())
        if (std::unique_ptr<TScriptFormWindow> form = it.value()()) return form;
    return std::make_unique<TScriptFormWindow>();
}

std::unique_ptr<TScriptFormWindow> LoadScriptForm(const QString& formFile) {
    std::unique_ptr<TScriptFormWindow> form = CreateScriptFormClass(formFile);
    form->Load(formFile);
    return form;
}

// ---------------------------------------------------------------- registration

namespace {

template <class T> T* ScriptFormWidget(QObject* self) {
    return qobject_cast<T*>(self);
}

QString ScriptControlCaption(QObject* self) {
    if (auto* b = ScriptFormWidget<QAbstractButton>(self)) return b->text();
    if (auto* l = ScriptFormWidget<QLabel>(self)) return l->text();
    if (auto* g = ScriptFormWidget<QGroupBox>(self)) return g->title();
    if (auto* f = ScriptFormWidget<QDialog>(self)) return f->windowTitle();
    return QString();
}

void SetScriptControlCaption(QObject* self, const QString& text) {
    if (auto* b = ScriptFormWidget<QAbstractButton>(self))
        b->setText(text);
    else if (auto* l = ScriptFormWidget<QLabel>(self))
        l->setText(text);
    else if (auto* g = ScriptFormWidget<QGroupBox>(self))
        g->setTitle(text);
    else if (auto* f = ScriptFormWidget<QDialog>(self))
        f->setWindowTitle(text);
}

QString ScriptControlText(QObject* self) {
    if (auto* e = ScriptFormWidget<QLineEdit>(self)) return e->text();
    if (auto* m = ScriptFormWidget<QPlainTextEdit>(self)) return m->toPlainText();
    if (auto* c = ScriptFormWidget<QComboBox>(self)) return c->currentText();
    return ScriptControlCaption(self);
}

void SetScriptControlText(QObject* self, const QString& text) {
    if (auto* e = ScriptFormWidget<QLineEdit>(self))
        e->setText(text);
    else if (auto* m = ScriptFormWidget<QPlainTextEdit>(self))
        m->setPlainText(text);
    else if (auto* c = ScriptFormWidget<QComboBox>(self))
        c->setEditText(text);
    else
        SetScriptControlCaption(self, text);
}

QWidget& ScriptControl(QObject* self) {
    auto* widget = ScriptFormWidget<QWidget>(self);
    if (!widget) throw ECompilerError(QStringLiteral("The object is no control of a script form"));
    return *widget;
}

void RegisterScriptFormTypes() {
    TFunList& f = FunList();
    if (f.Find(QStringLiteral("TCONTROL.CAPTION")) >= 0) return;
    for (const QString& name : ScriptFormClasses())
        if (name != QLatin1String("TPCComp") && name != QLatin1String("TParComp"))
            ObjectTypesList().Add(name.toUpper(), QStringLiteral("TCONTROL"));
    ObjectTypesList().Add(QStringLiteral("TCONTROL"), QStringLiteral("TCOMPONENT"));
    f.RegisterProperty(
        QStringLiteral("TCONTROL.CAPTION"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = ScriptControlCaption(self); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            SetScriptControlCaption(self, a[0].ToString());
        });
    f.RegisterProperty(
        QStringLiteral("TCONTROL.TEXT"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = ScriptControlText(self); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            SetScriptControlText(self, a[0].ToString());
        });
    f.RegisterProperty(
        QStringLiteral("TCONTROL.ENABLED"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = ScriptControl(self).isEnabled(); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            ScriptControl(self).setEnabled(a[0].ToBool());
        });
    f.RegisterProperty(
        QStringLiteral("TCONTROL.VISIBLE"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = ScriptControl(self).isVisible(); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            ScriptControl(self).setVisible(a[0].ToBool());
        });
    f.RegisterProperty(
        QStringLiteral("TCONTROL.CHECKED"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) {
            auto* b = ScriptFormWidget<QAbstractButton>(self);
            r = b && b->isChecked();
        },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            if (auto* b = ScriptFormWidget<QAbstractButton>(self)) b->setChecked(a[0].ToBool());
        });
    f.RegisterProperty(
        QStringLiteral("TCONTROL.ITEMINDEX"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) {
            if (auto* l = ScriptFormWidget<QListWidget>(self))
                r = l->currentRow();
            else if (auto* c = ScriptFormWidget<QComboBox>(self))
                r = c->currentIndex();
            else
                r = -1;
        },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            if (auto* l = ScriptFormWidget<QListWidget>(self))
                l->setCurrentRow(a[0].ToInt());
            else if (auto* c = ScriptFormWidget<QComboBox>(self))
                c->setCurrentIndex(a[0].ToInt());
        });
    f.Register(QStringLiteral("TFORM.CLOSE"), {}, true,
               [](QObject* self, TScriptValue*, int, TScriptValue&) { ScriptControl(self).close(); });
    f.RegisterProperty(
        QStringLiteral("TFORM.MODALRESULT"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) {
            auto* d = ScriptFormWidget<QDialog>(self);
            r = d ? d->result() : 0;
        },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            if (auto* d = ScriptFormWidget<QDialog>(self)) d->done(a[0].ToInt());
        });
}

} // namespace

void InstallScriptFormViews() {
    RegisterScriptFormTypes();
    RegisterScriptFormClass(QStringLiteral("TForm"), [] { return std::make_unique<TScriptFormWindow>(); });
    ScriptFormRunner() = [](const QString& formFile, bool modal) -> int {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw ECompilerError(QStringLiteral("Script forms are not available here"));
        std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(formFile);
        if (modal) return form->exec();
        form->FreeOnClose = true;
        form->show();
        form.release();
        return 0;
    };
}

void RemoveScriptFormViews() {
    ScriptFormRunner() = nullptr;
    ScriptFormClassRegistry().clear();
}
