#pragma once
// A script form's file: a resource header (the byte $FF, the resource type 10 as a 16-bit
// value, a zero-terminated name, 2 bytes of flags, 4 bytes of size), then one component stream
// record (ComponentStream.h) holding the form and its components. Read from untrusted bytes:
// every class and property must be one that script forms know (ScriptFormControls.h), with a
// value of the property's type, and every text and list within the limits below; anything else
// refuses the whole form, named.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

// The largest form file read.
constexpr int64_t MaxFormFileBytes = 16 * 1024 * 1024;
// The most components one form holds, the form included.
constexpr int MaxFormComponents = 1000;
// The most characters of one text (a caption, a line of a memo or a list) and the most lines of
// one list.
constexpr qsizetype MaxFormTextChars = qsizetype(1) << 20;
constexpr int MaxFormListLines = 100000;

// How a property's value is stored.
enum class TFormValueKind { Integer, Boolean, Text, Ident, IntegerOrIdent, Strings, Set, Event };

// One component as the form file describes it.
struct TFormComponent {
    QString ClassName; // as registered: "TForm", "TButton", ...
    QString Name;
    QMap<QString, qint64> Integers;   // Left, Top, Width, Height, ...
    QMap<QString, bool> Booleans;     // Enabled, Visible, Checked, ...
    QMap<QString, QString> Texts;     // Caption, Text, and identifier values (Position, Color ...)
    QMap<QString, QStringList> Lists; // Lines.Strings, Items.Strings, and sets (Font.Style)
    QMap<QString, QString> Events;    // OnClick ... -> the method's name
    std::vector<TFormComponent> Children;

    // The component and its children, depth first.
    int Count() const;
};

// The event type of an event property ("TNotifyEvent", "TCloseEvent", ...), "" for none.
QString FormEventType(const QString& className, const QString& property);

// Reads the form; EOndaError: "Invalid stream format" for a wrong header, the component
// stream's error for damaged bytes, or the unknown class, a form inside the form, the unknown
// property, the value of the wrong type, the count beyond MaxFormComponents or the text or list
// beyond its limit, named.
TFormComponent ReadFormBytes(const QByteArray& bytes);
// The same from a file (at most MaxFormFileBytes; the file's open error when it cannot be read).
TFormComponent ReadFormFile(const QString& fileName);
// The bytes of a form file holding the component record (the stream's bytes after "TPF0"
// included), under the resource name.
QByteArray FormFileBytes(const QByteArray& record, const QByteArray& resourceName);
