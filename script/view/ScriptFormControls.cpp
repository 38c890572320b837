/*
 * Describes the control classes of script forms as static tables: for each class, the properties a
 * form file may give, a maker and the members scripts call, joined in ControlClasses. The form
 * file's reader checks properties through the lookups at the end, which climb from a class to its
 * parent by name. A maker then reads the checked values from a TFormComponent by property name,
 * builds the Qt widget and places it with PlaceFormControl. Members work on a bare QObject and
 * find out by casting what it is, so one TControl row serves every control below it.
 */
#include "ScriptFormControls.h"

#include "ScriptComp.h"
#include "ScriptFormView.h"
#include "ScriptRegistry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

using FormKind = TFormValueKind;

// Identifiers are kept among the texts too, so this also reads properties such as Style and
// BevelOuter. A property the description lacks gives an empty string.
QString DescribedText(const TFormComponent& c, const char* name) {
    return c.Texts.value(QLatin1String(name));
}

// The value of otherwise comes back when the description lacks the property, so a caller whose
// default is true (Enabled, Visible) must pass it.
bool DescribedFlag(const TFormComponent& c, const char* name, bool otherwise = false) {
    return c.Booleans.value(QLatin1String(name), otherwise);
}

// Finds integers only: an IntegerOrIdent property given as an identifier lies among the texts, and
// this would return otherwise for it.
qint64 DescribedInteger(const TFormComponent& c, const char* name, qint64 otherwise = 0) {
    return c.Integers.value(QLatin1String(name), otherwise);
}

// ---------------------------------------------------------------- properties

// What every control has.
const TFormPropertyDef ControlProps[] = {
    {"Left", FormKind::Integer},
    {"Top", FormKind::Integer},
    {"Width", FormKind::Integer},
    {"Height", FormKind::Integer},
    {"TabOrder", FormKind::Integer},
    {"TabStop", FormKind::Boolean},
    {"Enabled", FormKind::Boolean},
    {"Visible", FormKind::Boolean},
    {"Hint", FormKind::Text},
    {"ShowHint", FormKind::Boolean},
    {"Color", FormKind::IntegerOrIdent},
    {"Font.Name", FormKind::Text},
    {"Font.Size", FormKind::Integer},
    {"Font.Height", FormKind::Integer},
    {"Font.Color", FormKind::IntegerOrIdent},
    {"Font.Charset", FormKind::IntegerOrIdent},
    {"Font.Style", FormKind::Set},
    {"ParentFont", FormKind::Boolean},
    {"ParentColor", FormKind::Boolean},
    {"Align", FormKind::Ident},
    {"Anchors", FormKind::Set},
    {"DragMode", FormKind::Ident},
    {"DragCursor", FormKind::IntegerOrIdent},
    {"OnClick", FormKind::Event, "TNotifyEvent"},
    {"OnDblClick", FormKind::Event, "TNotifyEvent"},
    {"OnEnter", FormKind::Event, "TNotifyEvent"},
    {"OnExit", FormKind::Event, "TNotifyEvent"},
    {"OnKeyPress", FormKind::Event, "TKeyPressEvent"},
    {"OnDragDrop", FormKind::Event, "TDragDropEvent"},
    {"OnDragOver", FormKind::Event, "TDragOverEvent"},
    {"OnEndDrag", FormKind::Event, "TEndDragEvent"},
    {"OnStartDrag", FormKind::Event, "TStartDragEvent"},
    {"OnMouseDown", FormKind::Event, "TMouseEvent"},
    {"OnMouseUp", FormKind::Event, "TMouseEvent"},
    {"OnMouseMove", FormKind::Event, "TMouseMoveEvent"},
};
// A class's own rows are searched before those of TControl, so a TForm accepts both ClientWidth
// from here and Width from ControlProps. A property must have a row even when no maker reads it,
// because the reader throws on a name it cannot find.
const TFormPropertyDef FormProps[] = {
    {"Caption", FormKind::Text},
    {"ClientWidth", FormKind::Integer},
    {"ClientHeight", FormKind::Integer},
    {"Position", FormKind::Ident},
    {"BorderStyle", FormKind::Ident},
    {"BorderIcons", FormKind::Set},
    {"FormStyle", FormKind::Ident},
    {"PixelsPerInch", FormKind::Integer},
    {"TextHeight", FormKind::Integer},
    {"OldCreateOrder", FormKind::Boolean},
    {"KeyPreview", FormKind::Boolean},
    {"OnCreate", FormKind::Event, "TNotifyEvent"},
    {"OnShow", FormKind::Event, "TNotifyEvent"},
    {"OnActivate", FormKind::Event, "TNotifyEvent"},
    {"OnDestroy", FormKind::Event, "TNotifyEvent"},
    {"OnClose", FormKind::Event, "TCloseEvent"},
};
const TFormPropertyDef ButtonProps[] = {
    {"Caption", FormKind::Text},
    {"Default", FormKind::Boolean},
    {"Cancel", FormKind::Boolean},
    {"ModalResult", FormKind::Integer},
};
const TFormPropertyDef LabelProps[] = {
    {"Caption", FormKind::Text},    {"AutoSize", FormKind::Boolean},    {"WordWrap", FormKind::Boolean},
    {"Alignment", FormKind::Ident}, {"Transparent", FormKind::Boolean}, {"FocusControl", FormKind::Ident},
};
const TFormPropertyDef EditProps[] = {
    {"Text", FormKind::Text},        {"MaxLength", FormKind::Integer},
    {"ReadOnly", FormKind::Boolean}, {"PasswordChar", FormKind::IntegerOrIdent},
    {"CharCase", FormKind::Ident},   {"OnChange", FormKind::Event, "TNotifyEvent"},
};
const TFormPropertyDef MemoProps[] = {
    {"Lines.Strings", FormKind::Strings}, {"ReadOnly", FormKind::Boolean},
    {"WordWrap", FormKind::Boolean},      {"ScrollBars", FormKind::Ident},
    {"MaxLength", FormKind::Integer},     {"OnChange", FormKind::Event, "TNotifyEvent"},
};
// Shared by TCheckBox and TRadioButton, so a row added here is accepted for both.
const TFormPropertyDef CheckProps[] = {
    {"Caption", FormKind::Text},        {"Checked", FormKind::Boolean}, {"State", FormKind::Ident},
    {"AllowGrayed", FormKind::Boolean}, {"Alignment", FormKind::Ident},
};
const TFormPropertyDef ListProps[] = {
    {"Items.Strings", FormKind::Strings}, {"ItemIndex", FormKind::Integer},
    {"Sorted", FormKind::Boolean},        {"ItemHeight", FormKind::Integer},
    {"MultiSelect", FormKind::Boolean},   {"OnChange", FormKind::Event, "TNotifyEvent"},
};
const TFormPropertyDef ComboProps[] = {
    {"Items.Strings", FormKind::Strings}, {"ItemIndex", FormKind::Integer},
    {"Sorted", FormKind::Boolean},        {"Text", FormKind::Text},
    {"Style", FormKind::Ident},           {"DropDownCount", FormKind::Integer},
    {"ItemHeight", FormKind::Integer},    {"OnChange", FormKind::Event, "TNotifyEvent"},
};
const TFormPropertyDef PanelProps[] = {
    {"Caption", FormKind::Text},      {"BevelOuter", FormKind::Ident},    {"BevelInner", FormKind::Ident},
    {"BorderStyle", FormKind::Ident}, {"BorderWidth", FormKind::Integer},
};
const TFormPropertyDef GroupProps[] = {
    {"Caption", FormKind::Text},
};
// The script components: not shown, no geometry but their place.
const TFormPropertyDef ScriptCompProps[] = {
    {"Left", FormKind::Integer},    {"Top", FormKind::Integer},       {"Script.Strings", FormKind::Strings},
    {"Expression", FormKind::Text}, {"ParamChar", FormKind::Text},    {"Options", FormKind::Set},
    {"Path", FormKind::Text},       {"ControlLink", FormKind::Ident}, {"EventLink", FormKind::Text},
};

// ---------------------------------------------------------------- makers

QObject* MakeButton(const TFormComponent& c, QWidget* parent, TScriptFormWindow& form) {
    auto* b = new QPushButton(DescribedText(c, "Caption"), parent);
    b->setDefault(DescribedFlag(c, "Default"));
    // A button with a result ends the form when clicked: ModalResult 2 calls done(2). With 0, or
    // none given, the click closes nothing. The form is the context object of the connection, so
    // Qt drops the connection when the form goes and the captured pointer is not used after that.
    if (const qint64 result = DescribedInteger(c, "ModalResult"); result != 0)
        QObject::connect(b, &QPushButton::clicked, &form,
                         [form = &form, result] { form->done(int(result)); });
    PlaceFormControl(*b, c);
    return b;
}

QObject* MakeLabel(const TFormComponent& c, QWidget* parent, TScriptFormWindow&) {
    auto* l = new QLabel(DescribedText(c, "Caption"), parent);
    // By default QLabel guesses whether its text is markup. A caption such as "<b>x</b>" must
    // appear as written.
    l->setTextFormat(Qt::PlainText);
    // Set before placing, since the size hint that stands in for a missing Width or Height depends
    // on wrapping.
    l->setWordWrap(DescribedFlag(c, "WordWrap"));
    PlaceFormControl(*l, c);
    return l;
}

QObject* MakeEdit(const TFormComponent& c, QWidget* parent, TScriptFormWindow&) {
    auto* e = new QLineEdit(DescribedText(c, "Text"), parent);
    e->setReadOnly(DescribedFlag(c, "ReadOnly"));
    // The upper bound keeps the value well within int. With 0, a negative or a larger number the
    // edit keeps Qt's own limit. The text is already in place here and gets cut to the limit:
    // "abcdef" with MaxLength 4 becomes "abcd".
    if (const qint64 max = DescribedInteger(c, "MaxLength"); max > 0 && max < 1000000)
        e->setMaxLength(int(max));
    PlaceFormControl(*e, c);
    return e;
}

QObject* MakeMemo(const TFormComponent& c, QWidget* parent, TScriptFormWindow&) {
    auto* m = new QPlainTextEdit(parent);
    m->setReadOnly(DescribedFlag(c, "ReadOnly"));
    // At its size before its text: a long text is laid out once, at the width it is shown at.
    PlaceFormControl(*m, c);
    // Each entry of the list becomes one line of the memo; a missing list gives an empty memo.
    SetMemoText(*m, c.Lists.value(QStringLiteral("Lines.Strings")).join(QLatin1Char('\n')));
    return m;
}

QObject* MakeCheckBox(const TFormComponent& c, QWidget* parent, TScriptFormWindow&) {
    auto* k = new QCheckBox(DescribedText(c, "Caption"), parent);
    k->setChecked(DescribedFlag(c, "Checked"));
    PlaceFormControl(*k, c);
    return k;
}

QObject* MakeRadioButton(const TFormComponent& c, QWidget* parent, TScriptFormWindow&) {
    auto* r = new QRadioButton(DescribedText(c, "Caption"), parent);
    // Radio buttons with the same parent exclude each other in Qt, so when several siblings are
    // described as checked, the one made last stays checked.
    r->setChecked(DescribedFlag(c, "Checked"));
    PlaceFormControl(*r, c);
    return r;
}

QObject* MakeListBox(const TFormComponent& c, QWidget* parent, TScriptFormWindow&) {
    auto* l = new QListWidget(parent);
    l->addItems(c.Lists.value(QStringLiteral("Items.Strings")));
    l->setSortingEnabled(DescribedFlag(c, "Sorted"));
    // Comes after the items, because a row set on an empty list selects nothing. The default -1
    // means no current row.
    l->setCurrentRow(int(DescribedInteger(c, "ItemIndex", -1)));
    PlaceFormControl(*l, c);
    return l;
}

QObject* MakeComboBox(const TFormComponent& c, QWidget* parent, TScriptFormWindow&) {
    auto* b = new QComboBox(parent);
    // Any style but csDropDownList, a missing one included, gives a box the user can type into.
    b->setEditable(DescribedText(c, "Style") != QLatin1String("csDropDownList"));
    b->addItems(c.Lists.value(QStringLiteral("Items.Strings")));
    // Qt makes the first item current when items are added to an empty box, so -1 has to be set
    // explicitly to start with none chosen.
    b->setCurrentIndex(int(DescribedInteger(c, "ItemIndex", -1)));
    // Must follow setCurrentIndex, which overwrites the edit text with the item's. The test for
    // contains matters as well: without it, a box with ItemIndex 1 and no Text would lose the text
    // of its item.
    if (b->isEditable() && c.Texts.contains(QStringLiteral("Text"))) b->setEditText(DescribedText(c, "Text"));
    PlaceFormControl(*b, c);
    return b;
}

QObject* MakePanel(const TFormComponent& c, QWidget* parent, TScriptFormWindow&) {
    auto* p = new QFrame(parent);
    // Only bvNone and bvLowered are told apart; any other value, or none, gives a raised panel.
    const QString bevel = DescribedText(c, "BevelOuter");
    p->setFrameShape(bevel == QLatin1String("bvNone") ? QFrame::NoFrame : QFrame::Panel);
    p->setFrameShadow(bevel == QLatin1String("bvLowered") ? QFrame::Sunken : QFrame::Raised);
    PlaceFormControl(*p, c);
    return p;
}

QObject* MakeGroupBox(const TFormComponent& c, QWidget* parent, TScriptFormWindow&) {
    auto* g = new QGroupBox(DescribedText(c, "Caption"), parent);
    PlaceFormControl(*g, c);
    return g;
}

// A script component: owned by the form, its script from the file.
template <class TComp>
QObject* MakeScriptComponent(const TFormComponent& c, QWidget*, TScriptFormWindow& form) {
    // The form is the owner whatever control the component was described under, which is why the
    // widget parameter goes unused. TComp needs a constructor taking the form and a SetScript that
    // accepts a list of lines.
    auto* comp = new TComp(&form);
    comp->SetScript(c.Lists.value(QStringLiteral("Script.Strings")));
    return comp;
}

// ---------------------------------------------------------------- members

template <class T> T* As(QObject* self) {
    // Gives nullptr for an object of another class and for a null self, so the functions below can
    // try one class after another.
    return qobject_cast<T*>(self);
}

QWidget& ControlOf(QObject* self) {
    // For members that make sense on any widget: these throw on a wrong object, where the caption
    // and text functions below quietly do nothing.
    auto* widget = As<QWidget>(self);
    if (!widget) throw ECompilerError(QStringLiteral("The object is no control of a script form"));
    return *widget;
}

// Push buttons, check boxes and radio buttons all derive from QAbstractButton, so the first test
// covers the three of them. The form is found as a QDialog. An object of none of these classes has
// an empty caption.
QString CaptionOf(QObject* self) {
    if (auto* b = As<QAbstractButton>(self)) return b->text();
    if (auto* l = As<QLabel>(self)) return l->text();
    if (auto* g = As<QGroupBox>(self)) return g->title();
    if (auto* f = As<QDialog>(self)) return f->windowTitle();
    return QString();
}

// Tries the same classes as CaptionOf and must be kept in step with it, or a caption could be
// written but not read back. An object without a caption ignores the write.
void SetCaptionOf(QObject* self, const QString& text) {
    if (auto* b = As<QAbstractButton>(self))
        b->setText(text);
    else if (auto* l = As<QLabel>(self))
        l->setText(text);
    else if (auto* g = As<QGroupBox>(self))
        g->setTitle(text);
    else if (auto* f = As<QDialog>(self))
        f->setWindowTitle(text);
}

// Falls back to the caption, so a script reading Text of a button gets what Caption would give.
QString TextOf(QObject* self) {
    if (auto* e = As<QLineEdit>(self)) return e->text();
    if (auto* m = As<QPlainTextEdit>(self)) return m->toPlainText();
    if (auto* c = As<QComboBox>(self)) return c->currentText();
    return CaptionOf(self);
}

// A memo goes through SetMemoText rather than setPlainText, so its wrap mode is chosen anew for
// each text a script assigns. On a combo box that is not editable, setEditText has no effect.
void SetTextOf(QObject* self, const QString& text) {
    if (auto* e = As<QLineEdit>(self))
        e->setText(text);
    else if (auto* m = As<QPlainTextEdit>(self))
        SetMemoText(*m, text);
    else if (auto* c = As<QComboBox>(self))
        c->setEditText(text);
    else
        SetCaptionOf(self, text);
}

// Each row gives a name, the call that reads and the call that writes; a written value arrives in
// a[0]. The lambdas must capture nothing, as they are stored as plain function pointers. Enabled
// and Visible report Qt's effective state: a control described as visible still reads false while
// its form is not shown, and one inside a disabled parent reads as disabled.
const TScriptMemberDef ControlMembers[] = {
    {"Caption", [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = CaptionOf(self); },
     [](QObject* self, TScriptValue* a, int, TScriptValue&) { SetCaptionOf(self, a[0].ToString()); }},
    {"Text", [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = TextOf(self); },
     [](QObject* self, TScriptValue* a, int, TScriptValue&) { SetTextOf(self, a[0].ToString()); }},
    {"Enabled", [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = ControlOf(self).isEnabled(); },
     [](QObject* self, TScriptValue* a, int, TScriptValue&) { ControlOf(self).setEnabled(a[0].ToBool()); }},
    {"Visible", [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = ControlOf(self).isVisible(); },
     [](QObject* self, TScriptValue* a, int, TScriptValue&) { ControlOf(self).setVisible(a[0].ToBool()); }},
    {"Checked",
     [](QObject* self, TScriptValue*, int, TScriptValue& r) {
         // A control that is no button reads as unchecked instead of raising an error.
         auto* b = As<QAbstractButton>(self);
         r = b && b->isChecked();
     },
     [](QObject* self, TScriptValue* a, int, TScriptValue&) {
         if (auto* b = As<QAbstractButton>(self)) b->setChecked(a[0].ToBool());
     }},
    {"ItemIndex",
     [](QObject* self, TScriptValue*, int, TScriptValue& r) {
         // The -1 has two meanings for a script: nothing is selected, or the control has no list
         // at all.
         if (auto* l = As<QListWidget>(self))
             r = l->currentRow();
         else if (auto* c = As<QComboBox>(self))
             r = c->currentIndex();
         else
             r = -1;
     },
     [](QObject* self, TScriptValue* a, int, TScriptValue&) {
         if (auto* l = As<QListWidget>(self))
             l->setCurrentRow(a[0].ToInt());
         else if (auto* c = As<QComboBox>(self))
             c->setCurrentIndex(a[0].ToInt());
     }},
};
// Close fills only the Run slot, so it is a procedure; ModalResult is a property with both Get and
// Set.
const TScriptMemberDef FormMembers[] = {
    {"Close", nullptr, nullptr,
     [](QObject* self, TScriptValue*, int, TScriptValue&) { ControlOf(self).close(); }},
    {"ModalResult",
     [](QObject* self, TScriptValue*, int, TScriptValue& r) {
         auto* d = As<QDialog>(self);
         r = d ? d->result() : 0;
     },
     [](QObject* self, TScriptValue* a, int, TScriptValue&) {
         // Writing does more than store a number: done hides the dialog and ends its modal loop
         // with that result, so assigning 1 closes the form.
         if (auto* d = As<QDialog>(self)) d->done(a[0].ToInt());
     }},
};

// ---------------------------------------------------------------- the table

const TFormControlClass ControlClasses[] = {
    {"TControl", "TComponent", false, ControlProps, nullptr, ControlMembers},
    {"TForm", "TControl", true, FormProps, nullptr, FormMembers},
    {"TButton", "TControl", true, ButtonProps, MakeButton, {}},
    {"TLabel", "TControl", true, LabelProps, MakeLabel, {}},
    {"TEdit", "TControl", true, EditProps, MakeEdit, {}},
    {"TMemo", "TControl", true, MemoProps, MakeMemo, {}},
    {"TCheckBox", "TControl", true, CheckProps, MakeCheckBox, {}},
    {"TRadioButton", "TControl", true, CheckProps, MakeRadioButton, {}},
    {"TListBox", "TControl", true, ListProps, MakeListBox, {}},
    {"TComboBox", "TControl", true, ComboProps, MakeComboBox, {}},
    {"TPanel", "TControl", true, PanelProps, MakePanel, {}},
    {"TGroupBox", "TControl", true, GroupProps, MakeGroupBox, {}},
    {"TPCComp", nullptr, true, ScriptCompProps, MakeScriptComponent<TPCComp>, {}},
    {"TParComp", nullptr, true, ScriptCompProps, MakeScriptComponent<TParComp>, {}},
};

} // namespace

// The span covers a static array and stays valid for the whole run. It includes TControl, whose
// Stored is false, so callers must check that flag where it matters.
std::span<const TFormControlClass> ScriptFormControlClasses() {
    return ControlClasses;
}

// Compares exactly, case included: "TButton" is found, "tbutton" is not. The pointer refers to the
// static table and is never to be freed.
const TFormControlClass* FindFormControlClass(QByteArrayView name) {
    for (const TFormControlClass& c : ControlClasses)
        if (name == QByteArrayView(c.Name)) return &c;
    return nullptr;
}

const TFormPropertyDef* FindFormControlProperty(const TFormControlClass& c, QByteArrayView property) {
    // Climbs until a class has no parent or names one outside the table. Left of a TButton is not
    // in ButtonProps, so the search moves on to TControl and finds it there. An unknown name goes
    // on to TComponent, which has no row, and the loop ends.
    for (const TFormControlClass* at = &c; at; at = at->Parent ? FindFormControlClass(at->Parent) : nullptr)
        for (const TFormPropertyDef& p : at->Properties)
            if (property == QByteArrayView(p.Name)) return &p;
    return nullptr;
}

void PlaceFormControl(QWidget& control, const TFormComponent& c) {
    // The size hint is asked for now, so a control relying on it must already hold its caption or
    // items. Sizes are forced into 0 to 4000: a Width of 5000 becomes 4000 and one of -10 becomes
    // 0. A missing Left or Top is 0.
    control.setGeometry(int(DescribedInteger(c, "Left")), int(DescribedInteger(c, "Top")),
                        std::clamp(int(DescribedInteger(c, "Width", control.sizeHint().width())), 0, 4000),
                        std::clamp(int(DescribedInteger(c, "Height", control.sizeHint().height())), 0, 4000));
    control.setEnabled(DescribedFlag(c, "Enabled", true));
    // Called even for true, because a child added to a window already on screen stays hidden until
    // it is shown. If the parent is not visible yet, the child appears along with it.
    control.setVisible(DescribedFlag(c, "Visible", true));
    if (c.Texts.contains(QStringLiteral("Hint"))) control.setToolTip(DescribedText(c, "Hint"));
}

namespace {

// Whether the text holds a word (what lies between two places where a line may break, the
// blanks after it left out) of more than MaxWordWrappedChars characters.
bool HoldsOverlongWord(const QString& text) {
    // A text this short cannot hold an overlong word, which spares most captions and short notes
    // the search for boundaries.
    if (text.size() <= MaxWordWrappedChars) return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    // The word from last up to a place to break; the end of the text is one.
    const auto overlong = [&](qsizetype at) {
        // In "ab  cd" the first place to break is 4; stepping back over the two blanks gives end 2
        // and a word of 2 characters. The test against last stops a stretch of blanks at length 0.
        qsizetype end = at;
        while (end > last && text.at(end - 1).isSpace())
            --end;
        // A word of exactly 256 characters still passes; 257 is overlong.
        return end - last > MaxWordWrappedChars;
    };
    // The finder starts at position 0 and returns -1 when no boundary is left.
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (overlong(at)) return true;
        last = at;
    }
    // Covers a rest that the loop did not close. If the last boundary was the end of the text,
    // last equals the size and the length is 0.
    return overlong(text.size());
}

} // namespace

void SetMemoText(QPlainTextEdit& memo, const QString& text) {
    // Never a text with an overlong word laid out at word boundaries, the old one included: the
    // mode that breaks anywhere comes before the text, the other after it.
    if (HoldsOverlongWord(text)) {
        // Changing the mode lays out the old text again, so it is skipped when the mode already
        // fits.
        if (memo.wordWrapMode() != QTextOption::WrapAnywhere) memo.setWordWrapMode(QTextOption::WrapAnywhere);
        // Replaces all blocks of the document, so the caching below has to be turned on after it
        // and again for each new text.
        memo.setPlainText(text);
        // Such a line is shaped once, not again for every paint and every place of the cursor.
        for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
    } else {
        // When a 300-character word gives way to "ok", the word is gone before the mode changes,
        // so only "ok" is laid out at word boundaries.
        memo.setPlainText(text);
        if (memo.wordWrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere)
            memo.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
}
