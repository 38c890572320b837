#pragma once
// The front end of the script engine: the runner, which ties a script text to its program
// (compiled by ScriptCompiler.h, run by the interpreter of ScriptProgram.h), and the script
// component over it: a script text (with named parameters substituted into it when asked),
// compiled on demand through a runner and run with the objects of its owner visible by name;
// it can run on a control's signal, provide dynamic variables to its scripts and evaluate
// single expressions. Macro files run through it.

#include "ScriptCompiler.h"
#include "ScriptProgram.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A script text and its program: compiles on the first Execute, then runs.
class TPCRuner {
public:
    explicit TPCRuner(QString source, QObject* owner = nullptr);

    // Objects the script may name; registered before the first Execute.
    void AddObject(const QString& name, QObject* object);
    void AddObjectOfClass(const QString& name, const QString& className, QObject* object);
    void ClearObjects();

    void SetKeepIdentifiers(bool keep) { FKeepIdents = keep; }
    void SetCompileOnly(bool only) { FCompileOnly = only; }
    void SetBudget(uint64_t instructions) { FBudget = instructions; }
    void SetHook(std::function<void()> hook) { FHook = std::move(hook); }

    // Compiles when not yet compiled (a compile error leaves it uncompiled), then runs.
    void Execute();
    // Stops the running program (thread-safe while the program exists).
    void Stop();

    bool Compiled() const { return FProgram != nullptr; }
    TBinProg* Program() const { return FProgram.get(); }
    const QByteArray& CompiledBytes() const { return FCompiled; }
    const TIdentList& Identifiers() const { return FIdents; }
    const QString& LastClassParent() const { return FLastClassParent; }

private:
    QString FSource;
    QObject* FOwner;
    TObjCollect FNamed;
    std::vector<QPointer<QObject>> FObjectTable;
    QByteArray FCompiled;
    std::unique_ptr<TBinProg> FProgram;
    bool FKeepIdents = false;
    bool FCompileOnly = false;
    TIdentList FIdents;
    QString FLastClassParent;
    uint64_t FBudget = 0;
    std::function<void()> FHook;
};

// One named parameter of a script and its value.
struct TScriptParam {
    QString Name; // upper-cased
    TScriptValue Value;
    int DataType = 0;
    int ParamType = 0;
};

enum TParOption { pouseparams = 0, poautoload = 1 };

class TParComp : public QObject {
    Q_OBJECT
public:
    explicit TParComp(QObject* owner = nullptr);

    unsigned Options() const { return FOptions; }
    void SetOptions(unsigned options) { FOptions = options; }
    bool HasOption(TParOption option) const { return FOptions & (1u << option); }

    const QStringList& Script() const { return FScript; }
    // Copies the lines, marks the text changed and reads its parameters again.
    void SetScript(const QStringList& lines);
    // The parameters of the text (read again first).
    std::vector<TScriptParam>& Params();
    // Gives the parameter of that name a value (added when the text lacks it).
    void SetParam(const QString& name, const TScriptValue& value);
    // The text with the parameters substituted.
    QStringList ChangedScript();

    QChar ParamChar() const { return FParamChar; }
    // Only a delimiter of the language is taken: EOndaError "<c> - invalid ParamChar value".
    void SetParamChar(QChar c);

    const QString& Path() const { return FPath; }
    void SetPath(const QString& path) { FPath = path; }
    // With poautoload and a path: loads the text from the file the path hook names.
    virtual void Loaded();

    bool ScriptChanged() const { return FChanged; }
    void SetScriptChanged(bool changed) { FChanged = changed; }

    // Maps a stored path to the path to open (by default the path itself).
    static std::function<QString(const QString&)>& PathHook();

protected:
    // The parameters found: name and the range from the parameter character to the name's end.
    struct TFound {
        QString Name;
        int Start = 0;
        int End = 0;
    };
    std::vector<TFound> FindParams() const;
    void ReadParams();
    QString SubstitutedText();

    unsigned FOptions = 0;
    QString FPath;
    QChar FParamChar = QLatin1Char(':');
    std::vector<TScriptParam> FParams;
    QStringList FChangedScript;
    QStringList FScript;
    bool FChanged = true;
};

class TPCComp : public TParComp {
    Q_OBJECT
public:
    explicit TPCComp(QObject* owner = nullptr);
    ~TPCComp() override;

    // Makes the runner over the (changed) text and binds one more named object for the run.
    void Compile(const QString& name, QObject* object);
    // Runs with the owner's children by name, the owner as "Self", "Application" and the bound
    // object visible; ECompilerError on compile and run errors; message 57 before Compile.
    void Run();
    // Compile("Sender", sender), then Run.
    void ExecuteWithSender(QObject* sender);
    // Runs and returns the internal "Result".
    TScriptValue GetResult();
    // Stops the running script (thread-safe).
    void Stop();

    const QString& Expression() const { return FExpression; }
    // A non-empty expression replaces the text by "begin", "Result:=" expression, "end.".
    void SetExpression(const QString& expression);

    QObject* ControlLink() const { return FControlLink.data(); }
    void SetControlLink(QObject* control) { FControlLink = control; }
    const QString& EventLink() const { return FEventLink; }
    void SetEventLink(const QString& event) { FEventLink = event; }

    // Dynamic variables of this component's own scripts, registered by Loaded when all three
    // are set.
    std::function<int(const QString&)> VarNameToId;
    std::function<TScriptValue(int)> GetVar;
    std::function<void(int, const TScriptValue&)> SetVar;

    // Registers the provider and binds the control's signal.
    void Loaded() override;

    const QString& LastClassType() const { return FLastClassType; }
    void SetLastClassType(const QString& type) { FLastClassType = type; }
    // Instructions a run may execute (0: no limit) and the hook run every 65,536 of them.
    void SetBudget(uint64_t instructions) { FBudget = instructions; }
    void SetHook(std::function<void()> hook) { FHook = std::move(hook); }
    TPCRuner* Runner() const { return FRunner.get(); }

    // The component whose script is running (the owner of what scripts create), or none.
    static TPCComp* Running();

public slots:
    void ExecuteLinked();

private:
    QString FExpression;
    QString FBoundName;
    QPointer<QObject> FBoundObject;
    QString FSource;
    QPointer<QObject> FControlLink;
    QString FEventLink;
    int FProvider = -1;
    std::unique_ptr<TPCRuner> FRunner;
    QString FLastClassType;
    uint64_t FBudget = 0;
    std::function<void()> FHook;
    // Runs in progress, and the runners a change of text replaced meanwhile: a script that
    // changes and compiles its own component goes on in its program, freed when the runs end.
    int FRuns = 0;
    std::vector<std::unique_ptr<TPCRuner>> FRetired;
};

// Sets the event property (a signal) of the component to run the script component; nothing
// when the component has no such signal.
void BindNotifyEvent(QObject* component, const QString& event, TPCComp* script);

// A script file's text: UTF-8 when the bytes are valid UTF-8, else cp1252.
QString ScriptTextFromBytes(const QByteArray& bytes);

// Runs a macro file (UTF-8 when valid, else cp1252) and gives its internal "Result"; a missing
// file shows message 56 and gives empty.
TScriptValue RunMacroFile(const QString& fileName, QObject* owner);

// The unit "TPCCOMP": the component's routines for scripts.
void InitPCCompUnit();
