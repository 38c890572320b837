/*
 * Turns the bytes of a form resource into a tree of TFormComponent, accepting only the classes and
 * properties listed in constant tables. Data runs from the file bytes through a header and
 * signature check to TComponentReader, whose record is then walked object by object, each stored
 * value being checked against its table row and filed by kind. The first mismatch throws
 * EOndaError, so a caller gets a complete form or none. The lookups by class and property name
 * answer from the same tables, so they agree with what reading accepts. Writing is the reverse
 * wrapper: it puts a resource header before a finished record.
 */
#include "ScriptFormFile.h"

#include "ComponentStream.h"
#include "FileAccess.h"
#include "OndaError.h"

#include <span>

namespace {

// One table row. A dotted name such as Font.Size is matched as one whole string, not as a path.
// EventType is given on Event rows and stays null on the others.
struct TFormPropertyDef {
    const char* Name;
    TFormValueKind Kind;
    const char* EventType = nullptr;
};

using FormKind = TFormValueKind;

// What every visible control has.
const TFormPropertyDef FormControlProps[] = {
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
const TFormPropertyDef FormFormProps[] = {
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
const TFormPropertyDef FormButtonProps[] = {
    {"Caption", FormKind::Text},
    {"Default", FormKind::Boolean},
    {"Cancel", FormKind::Boolean},
    {"ModalResult", FormKind::Integer},
};
const TFormPropertyDef FormLabelProps[] = {
    {"Caption", FormKind::Text},    {"AutoSize", FormKind::Boolean},    {"WordWrap", FormKind::Boolean},
    {"Alignment", FormKind::Ident}, {"Transparent", FormKind::Boolean}, {"FocusControl", FormKind::Ident},
};
const TFormPropertyDef FormEditProps[] = {
    {"Text", FormKind::Text},        {"MaxLength", FormKind::Integer},
    {"ReadOnly", FormKind::Boolean}, {"PasswordChar", FormKind::IntegerOrIdent},
    {"CharCase", FormKind::Ident},   {"OnChange", FormKind::Event, "TNotifyEvent"},
};
const TFormPropertyDef FormMemoProps[] = {
    {"Lines.Strings", FormKind::Strings}, {"ReadOnly", FormKind::Boolean},
    {"WordWrap", FormKind::Boolean},      {"ScrollBars", FormKind::Ident},
    {"MaxLength", FormKind::Integer},     {"OnChange", FormKind::Event, "TNotifyEvent"},
};
// Shared by TCheckBox and TRadioButton, so a row added here is accepted for both.
const TFormPropertyDef FormCheckProps[] = {
    {"Caption", FormKind::Text},        {"Checked", FormKind::Boolean}, {"State", FormKind::Ident},
    {"AllowGrayed", FormKind::Boolean}, {"Alignment", FormKind::Ident},
};
const TFormPropertyDef FormListProps[] = {
    {"Items.Strings", FormKind::Strings}, {"ItemIndex", FormKind::Integer},
    {"Sorted", FormKind::Boolean},        {"ItemHeight", FormKind::Integer},
    {"MultiSelect", FormKind::Boolean},   {"OnChange", FormKind::Event, "TNotifyEvent"},
};
const TFormPropertyDef FormComboProps[] = {
    {"Items.Strings", FormKind::Strings}, {"ItemIndex", FormKind::Integer},
    {"Sorted", FormKind::Boolean},        {"Text", FormKind::Text},
    {"Style", FormKind::Ident},           {"DropDownCount", FormKind::Integer},
    {"ItemHeight", FormKind::Integer},    {"OnChange", FormKind::Event, "TNotifyEvent"},
};
const TFormPropertyDef FormPanelProps[] = {
    {"Caption", FormKind::Text},      {"BevelOuter", FormKind::Ident},    {"BevelInner", FormKind::Ident},
    {"BorderStyle", FormKind::Ident}, {"BorderWidth", FormKind::Integer},
};
const TFormPropertyDef FormGroupProps[] = {
    {"Caption", FormKind::Text},
};
// The script components: not shown, no geometry but their place.
const TFormPropertyDef FormScriptProps[] = {
    {"Left", FormKind::Integer},    {"Top", FormKind::Integer},       {"Script.Strings", FormKind::Strings},
    {"Expression", FormKind::Text}, {"ParamChar", FormKind::Text},    {"Options", FormKind::Set},
    {"Path", FormKind::Text},       {"ControlLink", FormKind::Ident}, {"EventLink", FormKind::Text},
};

// Control decides whether the FormControlProps rows apply besides Own. Own is only a view, so the
// array it refers to must have static storage like the ones above.
struct TFormClassDef {
    const char* Name;
    bool Control;
    std::span<const TFormPropertyDef> Own;
};

// A class missing here makes reading a form that uses it fail. TPCComp and TParComp are not
// controls: Left is accepted for them because FormScriptProps lists it itself, while Width is
// refused.
const TFormClassDef FormClasses[] = {
    {"TForm", true, FormFormProps},         {"TButton", true, FormButtonProps},
    {"TLabel", true, FormLabelProps},       {"TEdit", true, FormEditProps},
    {"TMemo", true, FormMemoProps},         {"TCheckBox", true, FormCheckProps},
    {"TRadioButton", true, FormCheckProps}, {"TListBox", true, FormListProps},
    {"TComboBox", true, FormComboProps},    {"TPanel", true, FormPanelProps},
    {"TGroupBox", true, FormGroupProps},    {"TPCComp", false, FormScriptProps},
    {"TParComp", false, FormScriptProps},
};

// The comparison is exact, including case: TButton is found, tbutton gives null. The result points
// into the static table and stays valid for the whole run.
const TFormClassDef* FindFormClass(const QByteArray& name) {
    for (const TFormClassDef& c : FormClasses)
        if (name == c.Name) return &c;
    return nullptr;
}

// The class's own rows are searched before the common ones, so an own row would win over a common
// row of the same name. For TButton, Caption comes from FormButtonProps, and Left is found only in
// the second loop.
const TFormPropertyDef* FindFormPropertyDef(const TFormClassDef& c, const QByteArray& property) {
    for (const TFormPropertyDef& p : c.Own)
        if (property == p.Name) return &p;
    if (c.Control)
        for (const TFormPropertyDef& p : FormControlProps)
            if (property == p.Name) return &p;
    return nullptr;
}

// The article is part of each text because it is set straight into the message "where %3 is
// expected". A new kind needs a case here, or the message shows an empty gap.
QString FormKindName(TFormValueKind kind) {
    switch (kind) {
    case FormKind::Integer:
        return QStringLiteral("an integer");
    case FormKind::Boolean:
        return QStringLiteral("a boolean");
    case FormKind::Text:
        return QStringLiteral("a text");
    case FormKind::Ident:
        return QStringLiteral("an identifier");
    case FormKind::IntegerOrIdent:
        return QStringLiteral("an integer or an identifier");
    case FormKind::Strings:
        return QStringLiteral("a list of texts");
    case FormKind::Set:
        return QStringLiteral("a set");
    case FormKind::Event:
        return QStringLiteral("a method name");
    }
    return QString();
}

// Checks one stored property and keeps its value in the component.
void TakeFormProperty(const TFormClassDef& c, const TStreamProperty& p, TFormComponent& out) {
    const TFormPropertyDef* def = FindFormPropertyDef(c, p.Name);
    const QString where = QString::fromLatin1(c.Name) + QLatin1Char('.') + QString::fromLatin1(p.Name);
    if (!def) throw EOndaError(QStringLiteral("Unknown property %1 in the form").arg(where));
    const TStreamValue& v = p.Value;
    const QString name = QString::fromLatin1(p.Name);
    // Only builds the exception; the cases below throw it. It reads def->Kind, so it may be called
    // only after the null check above.
    const auto wrong = [&] {
        return EOndaError(QStringLiteral("The property %1 holds %2 value where %3 is expected")
                              .arg(where, ValueTypeName(static_cast<int>(v.Type)), FormKindName(def->Kind)));
    };
    switch (def->Kind) {
    case FormKind::Integer:
        if (!v.IsInteger()) throw wrong();
        out.Integers.insert(name, v.Integer);
        return;
    // The value lies in the type tag itself, True or False. A stored integer 1 is refused, not
    // converted.
    case FormKind::Boolean:
        if (v.Type != TValueType::True && v.Type != TValueType::False) throw wrong();
        out.Booleans.insert(name, v.Type == TValueType::True);
        return;
    case FormKind::Text:
        if (!v.IsText()) throw wrong();
        out.Texts.insert(name, v.Text);
        return;
    // The stored form picks the map: a Color held as a number goes to Integers, one held as a name
    // goes to Texts under the same key. Whoever reads such a property has to look in both.
    case FormKind::IntegerOrIdent:
        if (v.IsInteger()) {
            out.Integers.insert(name, v.Integer);
            return;
        }
        [[fallthrough]];
    case FormKind::Ident:
        if (v.Type != TValueType::Ident) throw wrong();
        out.Texts.insert(name, QString::fromLatin1(v.Bytes));
        return;
    // Stored like an identifier, but kept apart in Events so that method names do not mix with the
    // identifiers in Texts.
    case FormKind::Event:
        if (v.Type != TValueType::Ident) throw wrong();
        out.Events.insert(name, QString::fromLatin1(v.Bytes));
        return;
    // An empty set still inserts an empty list, which keeps it distinct from a property the form
    // does not store.
    case FormKind::Set: {
        if (v.Type != TValueType::Set) throw wrong();
        QStringList names;
        for (const QByteArray& n : v.Names)
            names << QString::fromLatin1(n);
        out.Lists.insert(name, names);
        return;
    }
    // The lines are collected locally and inserted after the last one has passed, so one item that
    // is not a text rejects the whole list.
    case FormKind::Strings: {
        if (v.Type != TValueType::List) throw wrong();
        QStringList lines;
        for (const TStreamValue& item : v.Items) {
            if (!item.IsText())
                throw EOndaError(QStringLiteral("The list %1 holds %2 value where a text is expected")
                                     .arg(where, ValueTypeName(static_cast<int>(item.Type))));
            lines << item.Text;
        }
        out.Lists.insert(name, lines);
        return;
    }
    }
}

// Fills out from one object, then from its children, depth first. The count is shared by reference
// through the whole recursion, so the limit applies to the entire tree with the form included:
// exactly MaxFormComponents components pass and the next one throws. Since every level adds one,
// the limit also bounds the depth of this recursion.
void TakeFormObject(const TStreamObject& object, TFormComponent& out, int& count) {
    if (++count > MaxFormComponents)
        throw EOndaError(QStringLiteral("The form holds more than %1 components").arg(MaxFormComponents));
    const TFormClassDef* c = FindFormClass(object.ClassName);
    if (!c)
        throw EOndaError(QStringLiteral("Unknown class %1 of the form's component %2")
                             .arg(QString::fromLatin1(object.ClassName), QString::fromLatin1(object.Name)));
    out.ClassName = QString::fromLatin1(c->Name);
    out.Name = QString::fromLatin1(object.Name);
    for (const TStreamProperty& p : object.Properties)
        TakeFormProperty(*c, p, out);
    out.Children.reserve(object.Children.size());
    // The child is created in place and filled through back(). The reference holds during the call
    // because the recursion appends to the child's own Children, not to this list. Stream order is
    // kept.
    for (const TStreamObject& child : object.Children) {
        out.Children.emplace_back();
        TakeFormObject(child, out.Children.back(), count);
    }
}

[[noreturn]] void InvalidFormStream() {
    throw EOndaError(QStringLiteral("Invalid stream format"));
}

} // namespace

// Counts this component and everything below it: a panel holding two buttons gives 1 + 1 + 1 = 3.
int TFormComponent::Count() const {
    int count = 1;
    for (const TFormComponent& child : Children)
        count += child.Count();
    return count;
}

// The names come in table order, with TForm first.
QStringList ScriptFormClasses() {
    QStringList names;
    for (const TFormClassDef& c : FormClasses)
        names << QString::fromLatin1(c.Name);
    return names;
}

// Sets kind only on success; for an unknown class or property it returns false and leaves the
// caller's value as it was. Characters outside Latin-1 are converted to a replacement that matches
// no table name.
bool FindFormProperty(const QString& className, const QString& property, TFormValueKind& kind) {
    const TFormClassDef* c = FindFormClass(className.toLatin1());
    const TFormPropertyDef* p = c ? FindFormPropertyDef(*c, property.toLatin1()) : nullptr;
    if (p) kind = p->Kind;
    return p != nullptr;
}

// Gives an empty string in three cases alike: unknown class, unknown property, or a property that
// is not an event.
QString FormEventType(const QString& className, const QString& property) {
    const TFormClassDef* c = FindFormClass(className.toLatin1());
    const TFormPropertyDef* p = c ? FindFormPropertyDef(*c, property.toLatin1()) : nullptr;
    return p && p->EventType ? QString::fromLatin1(p->EventType) : QString();
}

// Takes the whole file content. With the six-letter name TFORM1 the name fills bytes 3 to 8 and
// its terminator is byte 9, so the record has to begin at 9 + 7 = 16.
TFormComponent ReadFormBytes(const QByteArray& bytes) {
    // The resource header.
    qsizetype pos = 0;
    const qsizetype size = bytes.size();
    // The size test comes first and guards the three index reads. The casts matter where char is
    // signed: 0xFF would otherwise compare as -1 and never match.
    if (size < 3 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 10 || uint8_t(bytes[2]) != 0)
        InvalidFormStream();
    pos = 3;
    while (pos < size && bytes[pos] != '\0')
        ++pos;
    if (pos >= size) InvalidFormStream();
    // The flags and the size are stepped over unread. This may move past the end when the header
    // is cut short, hence the check before the reader is placed there.
    pos += 1 + 2 + 4; // the name's terminator, the flags, the size
    if (pos > size) InvalidFormStream();
    TComponentReader reader(bytes, pos);
    // The signature is only looked at in bytes, so the reader still stands on it when ReadRecord
    // starts.
    if (reader.BytesLeft() < 4 || bytes.mid(pos, 4) != QByteArray(ComponentSignature, 4)) InvalidFormStream();
    const TStreamObject root = reader.ReadRecord();
    TFormComponent form;
    int count = 0;
    TakeFormObject(root, form, count);
    return form;
}

TFormComponent ReadFormFile(const QString& fileName) {
    return ReadFormBytes(ReadWholeFile(fileName, MaxFormFileBytes));
}

// Builds the header that ReadFormBytes expects and appends the record unchanged. The record must
// already start with the component signature, as none is added here.
QByteArray FormFileBytes(const QByteArray& record, const QByteArray& resourceName) {
    QByteArray bytes;
    bytes.append(char(0xFF));
    bytes.append(char(10));
    bytes.append(char(0));
    bytes.append(resourceName.toUpper());
    bytes.append(char(0));
    bytes.append(char(0x30));
    bytes.append(char(0x10));
    const quint32 length = static_cast<quint32>(record.size());
    // The length goes out lowest byte first, whatever the machine's byte order: 300 is 0x12C and
    // becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.append(char((length >> (8 * i)) & 0xFF));
    bytes.append(record);
    return bytes;
}
