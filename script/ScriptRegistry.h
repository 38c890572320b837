#pragma once
// What a script can name without declaring it, in process-wide registries made by
// ScriptStartup and freed by ScriptShutdown: host routines, named constants, script units,
// object-type aliases, providers of dynamic variables and the store of internal variables;
// and the tables one compilation fills (identifiers, constants, labels, named objects).
// Every name is kept upper-cased, so script names are case-insensitive. Main thread only.

#include "ScriptValue.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// Compile errors, bad programs and failed runs.
class ECompilerError : public EOndaError {
public:
    using EOndaError::EOndaError;
};

// The engine's numbered texts ("%s" and "%S" stand for the name given).
QString ScriptMessage(int number);
QString ScriptMessage(int number, const QString& name);

// Most parameters a host routine takes; the argument area holds one more.
constexpr int MaxHostParams = 100;
constexpr int ArgumentAreaSize = MaxHostParams + 1;

// How a host routine takes each argument.
enum TParamKind : uint8_t {
    pkValue = 0,       // any expression
    pkVariable = 1,    // a script variable, written back after the call
    pkNoList = 2,      // no parameter list at all
    pkOpenArray = 3,   // a bracketed list, passed as one array value
    pkAssigned = 4     // ":=" expression after the closing bracket (indexed setters)
};

// A host routine: the current object, the arguments (highest index high) and the result.
using THostRoutine = std::function<void(QObject* self, TScriptValue* args, int high, TScriptValue& result)>;

struct TFunListItem {
    THostRoutine Entry;
    int ParamCount = 0;     // 0 for a routine without a parameter list
    bool NoParamList = false;
    bool Procedure = false;
    std::array<uint8_t, ArgumentAreaSize> Kinds{};
    bool Property = false;
    bool Setter = false;
};

// The routine registry, sorted by name: a routine's number is its position.
class TFunList {
public:
    // Registers a routine; kinds empty (or a single pkNoList) for one without a parameter list.
    // A name already registered raises EOndaError (message 55).
    void Register(const QString& name, const std::vector<uint8_t>& kinds, bool procedure, THostRoutine entry,
                  bool property = false, bool setter = false);
    // A property: NAME (getter, a function without parameter list) and NAME_SET (a procedure
    // of one value) when a setter is given.
    void RegisterProperty(const QString& name, THostRoutine getter, THostRoutine setter = {});
    int Find(const QString& name) const;
    const TFunListItem& At(int index) const { return *FItems[index].second; }
    int Count() const { return static_cast<int>(FItems.size()); }
    QString NameAt(int index) const { return FItems[index].first; }
    // Changes with every registration: a program read under one generation is run under it.
    int Generation() const { return FGeneration; }

private:
    std::vector<std::pair<QString, std::unique_ptr<TFunListItem>>> FItems;
    int FGeneration = 0;
};

// Named constants: the first registration of a name stays.
class TResConstList {
public:
    void Add(const QString& name, const TScriptValue& value);
    int Find(const QString& name) const;
    const TScriptValue& ValueAt(int index) const { return FItems[index].second; }

private:
    std::vector<std::pair<QString, TScriptValue>> FItems;
    QHash<QString, int> FIndex;
};

using TUnitInit = void (*)();

// Script units: libraries that register their routines when first asked for.
class TUnitList {
public:
    // A name already registered raises EOndaError (message 53).
    void Register(const QString& name, TUnitInit init);
    // Initialises the unit once; every unit of the same callback counts as initialised with it.
    // An unknown name does nothing.
    void Init(const QString& name);
    // The names registered (upper-cased), in name order.
    QStringList Names() const { return FItems.keys(); }

private:
    struct TItem {
        TUnitInit Init = nullptr;
        bool Initialised = false;
    };
    QMap<QString, TItem> FItems;
};

// Object types: a type name and the name of the type it stands for.
class TObjectTypesList {
public:
    void Add(const QString& name, const QString& parent);
    bool Contains(const QString& name) const { return FItems.contains(name.toUpper()); }
    QString Parent(const QString& name) const { return FItems.value(name.toUpper()); }

private:
    QMap<QString, QString> FItems;
};

// A provider of dynamic variables.
struct TDynaVarItem {
    QString Name;
    std::function<int(const QString& name)> NameToId; // -1 when the provider lacks the name
    std::function<TScriptValue(int id)> Read;
    std::function<void(int id, const TScriptValue& value)> Write;
    bool Scoped = false;
    QObject* Owner = nullptr; // the component that sees a scoped provider
};

// Providers in registration order. A removed provider leaves its position empty, so that the
// positions compiled into programs stay valid.
class TDynaVars {
public:
    int Add(TDynaVarItem item);
    void Remove(int position);
    int Count() const { return static_cast<int>(FItems.size()); }
    // The provider of name as a compilation of owner sees it, searching from the last
    // provider backwards; false when none has it.
    bool Find(const QString& name, const QObject* owner, int& provider, int& id) const;
    TScriptValue Read(int provider, int id) const;
    void Write(int provider, int id, const TScriptValue& value);

private:
    std::vector<std::unique_ptr<TDynaVarItem>> FItems;
};

// Internal variables shared by every script, with the internal "Result".
class TInternalVar {
public:
    int NameToId(const QString& name) const;
    TScriptValue Read(int id) const;
    void Write(int id, const TScriptValue& value);
    void Clear() { FItems.clear(); }
    TScriptValue Get(const QString& name) const;
    void Set(const QString& name, const TScriptValue& value);
    const TScriptValue& Result() const { return FResult; }
    void SetResult(const TScriptValue& value) { FResult = value; }

private:
    std::vector<std::pair<QString, TScriptValue>> FItems;
    TScriptValue FResult;
};

// One identifier of a compilation.
struct TIdentListItem {
    int Value = 0; // slot, or label number for a routine
    QString TypeName;
    bool Routine = false;
    int ParamCount = 0;
    std::vector<bool> VarFlags;
    QStringList ParamNames;
    // A routine's hand-over slots, outside its own slots: a caller puts the arguments into
    // ArgSlots and takes the result from ResultOut (and its var arguments back from ArgSlots).
    QStringList ParamTypes;
    std::vector<int> ArgSlots;
    int ResultOut = -1;
};

// Identifiers by upper-cased qualified name; the first of a name stays.
class TIdentList {
public:
    TIdentListItem* Find(const QString& name);
    const TIdentListItem* Find(const QString& name) const;
    TIdentListItem& Add(const QString& name);
    bool Contains(const QString& name) const { return FItems.contains(name); }
    const QMap<QString, TIdentListItem>& Items() const { return FItems; }

private:
    QMap<QString, TIdentListItem> FItems;
};

// One object a script may name directly; its handle is its position + 1.
struct TNamedObject {
    QString Name;      // upper-cased
    QString ClassName; // upper-cased
    QPointer<QObject> Object;
};
using TObjCollect = std::vector<TNamedObject>;

// Start-up and shut-down of the registries, in their fixed order. Start-up also registers the
// internal-variable routines and the standard units, and then, all units registered, initialises
// every one (InitRegisteredUnits).
void ScriptStartup();
void ScriptShutdown();
bool ScriptStarted();

TFunList& FunList();

// The standard units' shorthands for registering a function or a procedure in FunList().
namespace ScriptUnits {
inline void Fn(const char* name, std::vector<uint8_t> kinds, THostRoutine entry) {
    FunList().Register(QString::fromLatin1(name), kinds, false, std::move(entry));
}
inline void Proc(const char* name, std::vector<uint8_t> kinds, THostRoutine entry) {
    FunList().Register(QString::fromLatin1(name), kinds, true, std::move(entry));
}
} // namespace ScriptUnits
TResConstList& ResConstList();
TUnitList& UnitList();
TObjectTypesList& ObjectTypesList();
TDynaVars& DynaVars();
TInternalVar& InternalVar();
// The code of a reserved word or type name (upper-cased), 0 for none.
int KeywordCode(const QString& word);
// Initialises a script unit by name.
void InitScriptUnit(const QString& name);
// InitScriptUnit for every unit registered, in name order: once at start-up, after all units have
// registered. A unit initialised before (or with another's callback) is not initialised again.
void InitRegisteredUnits();

// An array argument as host routines receive it: element 0 the count, then the values.
std::vector<TScriptValue> ArrayArgument(const TScriptValue& value);
// "NAME_12" -> "NAME"; other names unchanged.
QString StripNameSuffix(const QString& name);
// "$1F" or "1F" -> 31; 0 when it is no hex number.
int HexToInt(const QString& text);
