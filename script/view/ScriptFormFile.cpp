/*
 * Turns the bytes of a form file into a tree of TFormComponent, and wraps a record in the header
 * such a file starts with. ReadFormBytes checks the header, lets TComponentReader parse the
 * record, and passes the root to TakeFormObject, which walks the children recursively and hands
 * each property to TakeFormProperty. Classes, properties and expected kinds come from the table in
 * ScriptFormControls, so a control added there is readable here without changes. Whatever does not
 * fit the table or the limits ends the reading with an EOndaError.
 */
#include "ScriptFormFile.h"

#include "ScriptFormControls.h"

#include "ComponentStream.h"
#include "FileAccess.h"
#include "OndaError.h"

namespace {

using FormKind = TFormValueKind;

// The phrases carry their article because they are set straight into the message "... where %3 is
// expected". The switch has no default, so compilers can warn when a new kind lacks its phrase.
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

// A text as long as a form may hold; the error names where it stands otherwise.
const QString& CheckedText(const QString& text, const QString& where) {
    if (text.size() > MaxFormTextChars)
        throw EOndaError(
            QStringLiteral("The text of %1 holds %2 characters, more than the %3 a form's text may hold")
                .arg(where)
                .arg(text.size())
                .arg(MaxFormTextChars));
    // Hands back the reference it was given, so the result must not outlive the text passed in.
    return text;
}

// Checks one stored property and keeps its value in the component.
void TakeFormProperty(const TFormControlClass& c, const TStreamProperty& p, TFormComponent& out) {
    const TFormPropertyDef* def = FindFormControlProperty(c, p.Name);
    const QString where = QString::fromLatin1(c.Name) + QLatin1Char('.') + QString::fromLatin1(p.Name);
    if (!def) throw EOndaError(QStringLiteral("Unknown property %1 in the form").arg(where));
    const TStreamValue& v = p.Value;
    const QString name = QString::fromLatin1(p.Name);
    // Builds the error but leaves the throwing to the caller. It reads def->Kind, so it may be
    // called only after the null check above.
    const auto wrong = [&] {
        return EOndaError(QStringLiteral("The property %1 holds %2 value where %3 is expected")
                              .arg(where, ValueTypeName(static_cast<int>(v.Type)), FormKindName(def->Kind)));
    };
    switch (def->Kind) {
    case FormKind::Integer:
        if (!v.IsInteger()) throw wrong();
        out.Integers.insert(name, v.Integer);
        return;
    case FormKind::Boolean:
        // The boolean has no separate payload: the type of the value is itself true or false.
        if (v.Type != TValueType::True && v.Type != TValueType::False) throw wrong();
        out.Booleans.insert(name, v.Type == TValueType::True);
        return;
    case FormKind::Text:
        if (!v.IsText()) throw wrong();
        out.Texts.insert(name, CheckedText(v.Text, where));
        return;
    case FormKind::IntegerOrIdent:
        // The two forms end up in different maps: Color given as 255 goes to Integers, given as
        // clRed it falls through to Texts. Code that uses such a property has to look in both.
        if (v.IsInteger()) {
            out.Integers.insert(name, v.Integer);
            return;
        }
        [[fallthrough]];
    case FormKind::Ident:
        if (v.Type != TValueType::Ident) throw wrong();
        out.Texts.insert(name, QString::fromLatin1(v.Bytes));
        return;
    case FormKind::Event:
        if (v.Type != TValueType::Ident) throw wrong();
        out.Events.insert(name, QString::fromLatin1(v.Bytes));
        return;
    case FormKind::Set: {
        // Set names share the Lists map with string lists; the property name as key keeps them
        // apart.
        if (v.Type != TValueType::Set) throw wrong();
        QStringList names;
        for (const QByteArray& n : v.Names)
            names << QString::fromLatin1(n);
        out.Lists.insert(name, names);
        return;
    }
    case FormKind::Strings: {
        if (v.Type != TValueType::List) throw wrong();
        // Checked before the reserve below, so an excessive list is refused before memory is set
        // aside for it.
        if (v.Items.size() > size_t(MaxFormListLines))
            throw EOndaError(
                QStringLiteral("The list %1 holds %2 lines, more than the %3 a form's list may hold")
                    .arg(where)
                    .arg(v.Items.size())
                    .arg(MaxFormListLines));
        QStringList lines;
        lines.reserve(qsizetype(v.Items.size()));
        for (const TStreamValue& item : v.Items) {
            if (!item.IsText())
                throw EOndaError(QStringLiteral("The list %1 holds %2 value where a text is expected")
                                     .arg(where, ValueTypeName(static_cast<int>(item.Type))));
            lines << CheckedText(item.Text, where);
        }
        out.Lists.insert(name, lines);
        return;
    }
    }
}

void TakeFormObject(const TStreamObject& object, TFormComponent& out, int& count, bool inside) {
    // The count is one reference passed through the whole recursion, so the limit applies to the
    // complete tree, root included, and not to each level. It also bounds how deep this function
    // can recurse.
    if (++count > MaxFormComponents)
        throw EOndaError(QStringLiteral("The form holds more than %1 components").arg(MaxFormComponents));
    const TFormControlClass* c = FindFormControlClass(object.ClassName);
    if (!c || !c->Stored)
        throw EOndaError(QStringLiteral("Unknown class %1 of the form's component %2")
                             .arg(QString::fromLatin1(object.ClassName), QString::fromLatin1(object.Name)));
    // Only what makes an object of its own stands inside a form (a form does not).
    if (inside && !c->Make)
        throw EOndaError(QStringLiteral("The form's component %2 is a %1, which cannot stand inside a form")
                             .arg(QString::fromLatin1(object.ClassName), QString::fromLatin1(object.Name)));
    out.ClassName = QString::fromLatin1(c->Name);
    out.Name = QString::fromLatin1(object.Name);
    for (const TStreamProperty& p : object.Properties)
        TakeFormProperty(*c, p, out);
    out.Children.reserve(object.Children.size());
    for (const TStreamObject& child : object.Children) {
        // The child is added empty and then filled in place, which saves copying a finished
        // subtree. The recursive call appends only to the child's own Children, so the reference
        // from back() stays valid.
        out.Children.emplace_back();
        TakeFormObject(child, out.Children.back(), count, true);
    }
}

[[noreturn]] void InvalidFormStream() {
    throw EOndaError(QStringLiteral("Invalid stream format"));
}

} // namespace

int TFormComponent::Count() const {
    // Starts at 1 for the component itself: a form with two buttons counts 3.
    int count = 1;
    for (const TFormComponent& child : Children)
        count += child.Count();
    return count;
}

// OnClick of a TButton is found through TControl and gives "TNotifyEvent". An unknown class, an
// unknown property and one that is no event all give an empty string.
QString FormEventType(const QString& className, const QString& property) {
    const TFormControlClass* c = FindFormControlClass(className.toLatin1());
    const TFormPropertyDef* p = c ? FindFormControlProperty(*c, property.toLatin1()) : nullptr;
    return p && p->EventType ? QString::fromLatin1(p->EventType) : QString();
}

TFormComponent ReadFormBytes(const QByteArray& bytes) {
    // The resource header.
    qsizetype pos = 0;
    const qsizetype size = bytes.size();
    // The size test comes first to guard the indexing. The casts are needed because char may be
    // signed, and 0xFF would then compare as -1.
    if (size < 3 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 10 || uint8_t(bytes[2]) != 0)
        InvalidFormStream();
    pos = 3;
    while (pos < size && bytes[pos] != '\0')
        ++pos;
    if (pos >= size) InvalidFormStream();
    // With the name "FORM" the terminator is at 7, so the record begins at 7 + 7 = 14.
    pos += 1 + 2 + 4; // the name's terminator, the flags, the size
    if (pos > size) InvalidFormStream();
    TComponentReader reader(bytes, pos);
    // This only looks at the signature; the reader still stands at pos, so ReadRecord starts with
    // it.
    if (reader.BytesLeft() < 4 || bytes.mid(pos, 4) != QByteArray(ComponentSignature, 4)) InvalidFormStream();
    const TStreamObject root = reader.ReadRecord();
    TFormComponent form;
    int count = 0;
    // Passing false for inside lets the root be a TForm, which has no maker and is refused
    // anywhere deeper.
    TakeFormObject(root, form, count, false);
    return form;
}

TFormComponent ReadFormFile(const QString& fileName) {
    return ReadFormBytes(ReadWholeFile(fileName, MaxFormFileBytes));
}

// Writes the layout ReadFormBytes expects. The resource name must hold no zero byte, since the
// reader takes the first one as its end.
QByteArray FormFileBytes(const QByteArray& record, const QByteArray& resourceName) {
    QByteArray bytes;
    bytes.append(char(0xFF));
    bytes.append(char(10));
    bytes.append(char(0));
    bytes.append(resourceName.toUpper());
    bytes.append(char(0));
    bytes.append(char(0x30));
    bytes.append(char(0x10));
    // The length is written in four bytes, lowest first: a record of 300 bytes (0x12C) gives 2C 01
    // 00 00.
    const quint32 length = static_cast<quint32>(record.size());
    for (int i = 0; i < 4; ++i)
        bytes.append(char((length >> (8 * i)) & 0xFF));
    bytes.append(record);
    return bytes;
}
