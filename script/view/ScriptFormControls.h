#pragma once
// The control classes of script forms, one row a class: its name, the class it descends from,
// the properties a form file may give it, the maker of its widget (or object) and the members
// scripts reach it by. The form file's reader (ScriptFormFile.h), the builder of a form's
// widgets and the names the script engine knows ("TCONTROL.CAPTION", "TFORM.CLOSE") all read
// this one table.

#include "ScriptFormFile.h"
#include "ScriptValue.h"

#include <QByteArrayView>
#include <span>

class QObject;
class QPlainTextEdit;
class QWidget;
class TScriptFormWindow;

// One property a form file may give a class, and how its value is stored.
struct TFormPropertyDef {
    const char* Name;
    TFormValueKind Kind;
    // An event property's event type ("TNotifyEvent", ...); nullptr for the others.
    const char* EventType = nullptr;
};

// Makes the object of a component inside a form, owned by parent (a control) or by the form
// (a script component). A control's maker places it (PlaceFormControl) once it holds what its
// size depends on, and before what takes long to lay out at another size.
using TFormObjectMaker = QObject* (*)(const TFormComponent& description, QWidget* parent,
                                      TScriptFormWindow& form);

// A member scripts reach an object of the class by: a property (Get, and Set when scripts may
// write it) or a procedure without parameters (Run).
using TScriptMemberCall = void (*)(QObject* self, TScriptValue* args, int high, TScriptValue& result);
struct TScriptMemberDef {
    const char* Name;
    TScriptMemberCall Get = nullptr;
    TScriptMemberCall Set = nullptr;
    TScriptMemberCall Run = nullptr;
};

struct TFormControlClass {
    // As form files and scripts name it: "TButton".
    const char* Name;
    // The class it descends from: the properties and members of a parent in the table are this
    // class's too, and scripts see it as the parent's descendant. nullptr: a class the script
    // engine knows on its own (the script components).
    const char* Parent;
    // Whether a form file may hold it (the common base of the controls it may not).
    bool Stored;
    // Its own properties.
    std::span<const TFormPropertyDef> Properties;
    // nullptr: it makes no object inside a form (the form is the window itself).
    TFormObjectMaker Make;
    // Its own members.
    std::span<const TScriptMemberDef> Members;
};

std::span<const TFormControlClass> ScriptFormControlClasses();
// The class of that name (as it is written); nullptr when the table has none.
const TFormControlClass* FindFormControlClass(QByteArrayView name);
// The class's property of that name, its own or an ancestor's; nullptr when it has none.
const TFormPropertyDef* FindFormControlProperty(const TFormControlClass& c, QByteArrayView property);

// Places a control as its description says: its place and size (the control's own size where
// the description gives none, at most 4000 pixels), whether it is enabled and visible, its hint.
void PlaceFormControl(QWidget& control, const TFormComponent& description);

// A memo's text. It wraps at word boundaries, as a memo does, unless the text holds a word
// longer than any memo line (more than MaxWordWrappedChars without a place to break): then at
// any character, which lays out in time linear in the text, where breaking at word boundaries
// takes time growing with the square of the word.
constexpr qsizetype MaxWordWrappedChars = 256;
void SetMemoText(QPlainTextEdit& memo, const QString& text);
