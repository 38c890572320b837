/*
 * Keeps script text with named parameters, compiles it and runs it against live Qt objects.
 * TParComp finds the parameters and puts their values into the text; TPCComp::Compile prepares a
 * TPCRuner for that text, and Run, which needs it, fills the runner's object table and executes.
 * The program itself is built in the runner's first Execute and reused until the text changes.
 * Runs may nest: RunningComponent names the innermost, and replaced runners live until the
 * outermost run ends. The last part registers all this with the script language.
 */
#include "ScriptComp.h"

#include "Cp1252.h"
#include "FileAccess.h"
#include "UIServices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaMethod>

namespace {

// A macro file larger than this is refused.
constexpr int64_t MaxMacroBytes = 16 * 1024 * 1024;

// The component of the innermost run. Run saves and restores it, and it serves as the owner of
// components that a script creates without naming one.
TPCComp* RunningComponent = nullptr;

// The lexer over a text, finding the parameters that follow the parameter character.
class TUpdParam : public TPCCompiler {
public:
    TUpdParam(QString source, QChar paramChar) : TPCCompiler(std::move(source)), FChar(paramChar) {}
    // Scan reads the tokens itself, so this scanner produces no program.
    QByteArray Compile() override { return QByteArray(); }

    struct TFound {
        QString Name;
        int Start = 0;
        int End = 0;
    };
    // Start is the place of the parameter character and End the place just behind the name, so the
    // pair covers everything a value has to replace. Repeated parameters are reported each time
    // they occur.
    std::vector<TFound> Scan() {
        std::vector<TFound> found;
        try {
            for (;;) {
                const TToken token = Read();
                if (token.Kind == tkEnd) break;
                // The comparison relies on a one-character token having that character's code as
                // its kind.
                if (token.Kind != FChar.unicode()) continue;
                const int start = Position() - 1;
                // Peek leaves a token that is not a name for the next round, so it can still open
                // a parameter itself.
                if (Peek().Kind != tkIdent) continue;
                const TToken name = Read();
                found.push_back(TFound{name.Text, start, Position()});
            }
        } catch (const ECompilerError&) {
            // A text the lexer cannot read further has the parameters found so far.
        }
        return found;
    }

private:
    QChar FChar;
};

QString JoinLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

// A null self fails the cast just like an object of another class, so the handlers below can use
// the reference without a check.
template <class T> T& SelfAs(QObject* self) {
    T* object = qobject_cast<T*>(self);
    if (!object) throw EVariantError(QStringLiteral("Invalid class typecast"));
    return *object;
}

// The owner given wins, then the running component; with neither, the call throws, so no component
// is made that nobody would delete.
QObject* OwnerOrRunning(const TScriptValue& value) {
    QObject* owner = value.ObjectValue();
    if (!owner) owner = TPCComp::Running();
    if (!owner) throw EOndaError(QStringLiteral("A component needs an owner"));
    return owner;
}

QString ParamsText(TParComp& comp) {
    QStringList lines;
    for (const TScriptParam& p : comp.Params()) lines << p.Name + QLatin1Char('=') + p.Value.ToString();
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

// ---------------------------------------------------------------- TPCRuner

TPCRuner::TPCRuner(QString source, QObject* owner) : FSource(std::move(source)), FOwner(owner) {}

// A null object is still entered, with an empty class name, so its name holds a position.
void TPCRuner::AddObject(const QString& name, QObject* object) {
    AddObjectOfClass(name, object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
                     object);
}

// FNamed and FObjectTable run in parallel, and compiled code refers to an object by its position.
// A known name is therefore overwritten in place and a new one goes to the end of both lists;
// reordering or removing entries would make a compiled program reach the wrong object. Names are
// compared in upper case.
void TPCRuner::AddObjectOfClass(const QString& name, const QString& className, QObject* object) {
    const QString key = name.toUpper();
    for (TNamedObject& named : FNamed)
        if (named.Name == key) {
            // The compiled handles stay: a name keeps its position.
            named.ClassName = className.toUpper();
            named.Object = object;
            // The distance from the first element is the entry's index, which is also its slot in
            // the object table.
            FObjectTable[&named - FNamed.data()] = object;
            return;
        }
    FNamed.push_back(TNamedObject{key, className.toUpper(), object});
    FObjectTable.emplace_back(object);
}

void TPCRuner::ClearObjects() {
    // Handles compiled into the program keep their positions: only the objects are let go.
    for (TNamedObject& named : FNamed)
        named.Object.clear();
    for (QPointer<QObject>& object : FObjectTable)
        object.clear();
    // Before the first compilation no handle exists, so the entries themselves can go. Afterwards
    // a name that is not added again stays in the lists with a null object.
    if (!FProgram) {
        FNamed.clear();
        FObjectTable.clear();
    }
}

// Compiles on the first call only. The program is given the address of FObjectTable, so later runs
// see the objects entered since then without a new compilation.
void TPCRuner::Execute() {
    if (!FProgram) {
        TPCCompiler compiler(FSource);
        compiler.SetOwner(FOwner);
        compiler.SetNamedObjects(&FNamed);
        QByteArray bytes = compiler.Compile();
        FLastClassParent = compiler.LastClassParent();
        if (FKeepIdents) FIdents = compiler.Identifiers();
        // FProgram is set only after Compile has returned: a compile error leaves it empty, and
        // the next call compiles again.
        FProgram = std::make_unique<TBinProg>(bytes);
        FCompiled = std::move(bytes);
        FProgram->SetObjects(&FObjectTable);
    }
    if (FCompileOnly) return;
    FProgram->SetBudget(FBudget);
    FProgram->SetHook(FHook);
    FProgram->Run();
}

void TPCRuner::Stop() {
    if (FProgram) FProgram->Stop();
}

// ---------------------------------------------------------------- TParComp

TParComp::TParComp(QObject* owner) : QObject(owner) {}

// Returns a reference to one shared function, so assigning to it changes the path translation for
// every component. By default a path passes through unchanged.
std::function<QString(const QString&)>& TParComp::PathHook() {
    static std::function<QString(const QString&)> hook = [](const QString& path) { return path; };
    return hook;
}

void TParComp::SetScript(const QStringList& lines) {
    FScript = lines;
    FChanged = true;
    ReadParams();
}

// Rescans the text on each call, which can replace the list; a reference kept from an earlier call
// may show other contents or hold dead elements.
std::vector<TScriptParam>& TParComp::Params() {
    ReadParams();
    return FParams;
}

// Stores the name in upper case. A name that the text does not contain is accepted here, but the
// next ReadParams drops it.
void TParComp::SetParam(const QString& name, const TScriptValue& value) {
    const QString key = name.toUpper();
    for (TScriptParam& p : FParams)
        if (p.Name == key) {
            p.Value = value;
            return;
        }
    FParams.push_back(TScriptParam{key, value});
}

// The character is checked before anything changes, so a refused one leaves the old character and
// the parameters as they were. An accepted one causes a rescan, and values whose names are no
// longer found are lost.
void TParComp::SetParamChar(QChar c) {
    static const QString delimiters = QStringLiteral("#$%&()*+,-./:;<=>@[]^|~");
    if (!delimiters.contains(c)) throw EOndaError(QString(c) + QStringLiteral(" - invalid ParamChar value"));
    FParamChar = c;
    ReadParams();
}

// Positions count in the lines joined by single newlines, the same text that SubstitutedText
// edits. Both must join in the same way or the replacements would land in the wrong place.
std::vector<TParComp::TFound> TParComp::FindParams() const {
    TUpdParam scanner(JoinLines(FScript), FParamChar);
    std::vector<TFound> found;
    for (const auto& f : scanner.Scan()) found.push_back(TFound{f.Name, f.Start, f.End});
    return found;
}

// Rebuilds the list in order of first appearance. A repeated name counts once, a known one keeps
// its value, a new one starts with a default value and one gone from the text is dropped. With A,
// B, A in the text and only B=2 and C=3 stored, the result is A without a value and B=2.
void TParComp::ReadParams() {
    const std::vector<TFound> found = FindParams();
    std::vector<TScriptParam> kept;
    for (const TFound& f : found) {
        bool known = false;
        for (const TScriptParam& p : kept) known = known || p.Name == f.Name;
        if (known) continue;
        TScriptParam param{f.Name, TScriptValue()};
        for (const TScriptParam& p : FParams)
            if (p.Name == f.Name) param = p;
        kept.push_back(param);
    }
    FParams = std::move(kept);
}

QString TParComp::SubstitutedText() {
    QString text = JoinLines(FScript);
    const std::vector<TFound> found = FindParams();
    // Goes from the last parameter to the first, so each replacement leaves the earlier positions
    // valid. In "x:=@A+@B", A covers 3 to 5 and B 6 to 8, ends excluded; putting "100" for A first
    // would move B to 7. A name without a stored value is replaced by nothing.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        QString value;
        for (const TScriptParam& p : FParams)
            if (p.Name == it->Name) value = p.Value.ToString();
        text.replace(it->Start, it->End - it->Start, value);
    }
    return text;
}

QStringList TParComp::ChangedScript() {
    FChangedScript = SubstitutedText().split(QLatin1Char('\n'));
    return FChangedScript;
}

void TParComp::Loaded() {
    // Reads the script from its file only with the autoload option and a path; otherwise the text
    // already set stays.
    if (!HasOption(poautoload) || FPath.isEmpty()) return;
    const QString path = PathHook()(FPath);
    SetScript(ScriptTextFromBytes(ReadWholeFile(path, MaxMacroBytes)).split(QLatin1Char('\n')));
}

// ---------------------------------------------------------------- TPCComp

TPCComp::TPCComp(QObject* owner) : TParComp(owner) {
    FParamChar = QLatin1Char('@');
    // The smallest complete program, so a component without a text of its own can still be
    // compiled and run. No change is marked, because Compile makes a runner anyway while there is
    // none.
    FScript = {QStringLiteral("begin"), QStringLiteral("end.")};
}

TPCComp::~TPCComp() {
    // The provider added by Loaded names this component as its owner, so it must not outlast it.
    if (FProvider >= 0 && ScriptStarted()) DynaVars().Remove(FProvider);
    if (RunningComponent == this) RunningComponent = nullptr;
}

TPCComp* TPCComp::Running() {
    return RunningComponent;
}

// Prepares the runner but compiles nothing yet, so syntax errors appear in Run. The name and
// object are only remembered here, and Run enters them among the script's objects.
void TPCComp::Compile(const QString& name, QObject* object) {
    if (FChanged) {
        FChanged = false;
        // During a run the old runner may be the one executing, and destroying it would free the
        // program under its own feet. It waits in FRetired until the last run ends.
        if (FRuns > 0 && FRunner) FRetired.push_back(std::move(FRunner));
        FRunner.reset();
    }
    if (!FRunner) {
        ReadParams();
        // Parameter values enter the source only when a runner is made; while the runner is kept,
        // a value set later does not reach the program.
        FSource = HasOption(pouseparams) ? SubstitutedText() : JoinLines(FScript);
        FRunner = std::make_unique<TPCRuner>(FSource, this);
    }
    FBoundName = name;
    FBoundObject = object;
}

void TPCComp::Run() {
    if (!FRunner) throw EOndaError(ScriptMessage(57));
    // The objects are entered afresh for each run, since they may have come or gone since the last
    // one. Order matters, because a later entry replaces an earlier one of the same name: a child
    // called "Self" gives way to the owner, and the bound object wins over all the others.
    FRunner->ClearObjects();
    if (QObject* owner = parent()) {
        for (QObject* child : owner->children())
            if (!child->objectName().isEmpty()) FRunner->AddObject(child->objectName(), child);
        FRunner->AddObject(QStringLiteral("Self"), owner);
    }
    if (QCoreApplication* app = QCoreApplication::instance()) FRunner->AddObject(QStringLiteral("Application"), app);
    if (FBoundObject && !FBoundName.isEmpty()) FRunner->AddObject(FBoundName, FBoundObject);
    FRunner->SetBudget(FBudget);
    FRunner->SetHook(FHook);
    TPCComp* const previous = RunningComponent;
    RunningComponent = this;
    // The runner of this run, which a change of text during it keeps until the runs end.
    TPCRuner* const runner = FRunner.get();
    ++FRuns;
    // Runs after success and after an exception alike. The class type is read through the saved
    // pointer, as FRunner may be another runner by now, and before FRetired is cleared, as that
    // list may own this one. In a nested run FRuns falls from 2 to 1 and the retired runners stay;
    // at 0 they go.
    const auto ended = [&] {
        RunningComponent = previous;
        FLastClassType = runner->LastClassParent();
        if (--FRuns == 0) FRetired.clear();
    };
    try {
        runner->Execute();
    } catch (...) {
        ended();
        throw;
    }
    ended();
}

void TPCComp::ExecuteWithSender(QObject* sender) {
    Compile(QStringLiteral("Sender"), sender);
    Run();
}

// The slot that BindNotifyEvent connects. QObject::sender is set only while a signal is being
// delivered, so a direct call runs the script with a null sender.
void TPCComp::ExecuteLinked() {
    ExecuteWithSender(sender());
}

// Each call runs the script again; no earlier result is reused. The value is taken from the shared
// InternalVar after the run.
TScriptValue TPCComp::GetResult() {
    Compile(QString(), nullptr);
    Run();
    return InternalVar().Result();
}

void TPCComp::Stop() {
    if (FRunner) FRunner->Stop();
}

// Wraps the expression in a program that assigns it to Result: "A+1" becomes "Result:=A+1;"
// between begin and end. A semicolon already at the end is not doubled, and an empty expression
// leaves the script as it was.
void TPCComp::SetExpression(const QString& expression) {
    FExpression = expression;
    if (expression.isEmpty()) return;
    FChanged = true;
    const bool ended = expression.trimmed().endsWith(QLatin1Char(';'));
    FScript = {QStringLiteral("begin"), QStringLiteral("Result:=") + expression + (ended ? QString() : QStringLiteral(";")),
               QStringLiteral("end.")};
}

void TPCComp::Loaded() {
    TParComp::Loaded();
    // The provider needs all three callbacks, and the test of FProvider keeps a repeated call from
    // adding it twice.
    if (VarNameToId && GetVar && SetVar && FProvider < 0) {
        TDynaVarItem item;
        item.Name = objectName();
        item.NameToId = VarNameToId;
        item.Read = GetVar;
        item.Write = SetVar;
        item.Scoped = true;
        item.Owner = this;
        FProvider = DynaVars().Add(std::move(item));
    }
    BindNotifyEvent(FControlLink, FEventLink, this);
}

// Connects the first signal whose name matches, ignoring case, with or without a leading "On":
// "OnClicked" finds a signal named clicked. A lone "On" is not shortened, and when nothing matches
// no connection is made and no error is raised.
void BindNotifyEvent(QObject* component, const QString& event, TPCComp* script) {
    if (!component || event.isEmpty() || !script) return;
    const QMetaObject* meta = component->metaObject();
    QString wanted = event;
    if (wanted.startsWith(QLatin1String("On"), Qt::CaseInsensitive) && wanted.size() > 2) wanted.remove(0, 2);
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal) continue;
        const QString name = QString::fromLatin1(method.name());
        if (name.compare(event, Qt::CaseInsensitive) != 0 && name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
        // The slot is looked up by its written signature, so renaming it must be followed here. It
        // takes no arguments, which lets a signal with any parameters be connected to it.
        const QMetaMethod slot = script->metaObject()->method(script->metaObject()->indexOfSlot("ExecuteLinked()"));
        QObject::connect(component, method, script, slot);
        return;
    }
}

QString ScriptTextFromBytes(const QByteArray& bytes) {
    return Cp1252::DecodeUtf8OrCp1252(bytes);
}

TScriptValue RunMacroFile(const QString& fileName, QObject* owner) {
    if (const QFileInfo info(fileName); !info.isFile()) {
        // A name of nothing is not found; a device, a FIFO or a folder is said to be what it is.
        UIServices().ShowMessage(info.exists() ? ReadProblem(fileName, MaxMacroBytes)
                                               : ScriptMessage(56, fileName));
        return TScriptValue();
    }
    // The owner decides what the macro can name: its named children, and itself as Self. The
    // component is local, so it leaves the owner again when the function returns or throws.
    TPCComp comp(owner);
    comp.SetScript(ScriptTextFromBytes(ReadWholeFile(fileName, MaxMacroBytes)).split(QLatin1Char('\n')));
    comp.SetScriptChanged(true);
    // The result is held outside the component, so a value left by an earlier script is cleared
    // before this one runs.
    InternalVar().SetResult(TScriptValue());
    return comp.GetResult();
}

// ---------------------------------------------------------------- unit "TPCCOMP"

void InitPCCompUnit() {
    // Each entry names a class and its parent, which gives the chain TPCCOMP, TPARCOMP,
    // TCOMPONENT.
    ObjectTypesList().Add(QStringLiteral("TPCCOMP"), QStringLiteral("TPARCOMP"));
    ObjectTypesList().Add(QStringLiteral("TPARCOMP"), QStringLiteral("TCOMPONENT"));
    ResConstList().Add(QStringLiteral("pouseparams"), TScriptValue(0));
    ResConstList().Add(QStringLiteral("poautoload"), TScriptValue(1));
    TFunList& f = FunList();
    // The handlers share one form: self, the arguments, their count and the result. A getter fills
    // the result and a setter reads a[0]. In the plain functions the flag is true where the
    // handler works on self and false for the creators and RUNMACROFRIEND, which ignore it.
    f.RegisterProperty(
        QStringLiteral("TPCCOMP.FLASTCLASSTYPE"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = SelfAs<TPCComp>(self).LastClassType(); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) { SelfAs<TPCComp>(self).SetLastClassType(a[0].ToString()); });
    f.Register(QStringLiteral("TPCCOMP.CREATE"), {pkValue}, false, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = TScriptValue::Object(new TPCComp(OwnerOrRunning(a[0])));
    });
    f.Register(QStringLiteral("TPCCOMP.RUN"), {}, true,
               [](QObject* self, TScriptValue*, int, TScriptValue&) { SelfAs<TPCComp>(self).Run(); });
    f.Register(QStringLiteral("TPCCOMP.COMPILE"), {pkValue, pkValue}, true,
               [](QObject* self, TScriptValue* a, int, TScriptValue&) {
                   SelfAs<TPCComp>(self).Compile(a[0].ToString(), a[1].ObjectValue());
               });
    // Reading this property compiles if needed and runs the script, side effects included.
    f.RegisterProperty(QStringLiteral("TPCCOMP.RESULT"),
                       [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = SelfAs<TPCComp>(self).GetResult(); });
    f.RegisterProperty(
        QStringLiteral("TPCCOMP.EXPRESSION"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = SelfAs<TPCComp>(self).Expression(); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) { SelfAs<TPCComp>(self).SetExpression(a[0].ToString()); });
    f.RegisterProperty(
        QStringLiteral("TPCCOMP.CONTROLLINK"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) {
            r = TScriptValue::Object(SelfAs<TPCComp>(self).ControlLink());
        },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) { SelfAs<TPCComp>(self).SetControlLink(a[0].ObjectValue()); });
    f.RegisterProperty(
        QStringLiteral("TPCCOMP.EVENTLINK"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = SelfAs<TPCComp>(self).EventLink(); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) { SelfAs<TPCComp>(self).SetEventLink(a[0].ToString()); });
    f.Register(QStringLiteral("RUNMACROFRIEND"), {pkValue, pkValue}, false,
               [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = RunMacroFile(a[0].ToString(), a[1].ObjectValue()); });
    f.RegisterProperty(
        QStringLiteral("TPARCOMP.FSCRIPTCHANGED"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = SelfAs<TParComp>(self).ScriptChanged(); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) { SelfAs<TParComp>(self).SetScriptChanged(a[0].ToBool()); });
    f.Register(QStringLiteral("TPARCOMP.CREATE"), {pkValue}, false, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = TScriptValue::Object(new TParComp(OwnerOrRunning(a[0])));
    });
    // The parameters, the text and the substituted text travel as text: "NAME=value" lines
    // and the lines of the script.
    f.RegisterProperty(
        QStringLiteral("TPARCOMP.PARAMS"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = ParamsText(SelfAs<TParComp>(self)); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            TParComp& comp = SelfAs<TParComp>(self);
            for (const QString& line : a[0].ToString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                // Splits at the first equals sign, so "A=B=1" gives A the text "B=1". A line
                // without the sign or without a name is skipped, parameters not listed keep their
                // values, and values set this way are text whatever they were before.
                if (eq > 0) comp.SetParam(line.left(eq), TScriptValue(line.mid(eq + 1)));
            }
        });
    f.RegisterProperty(
        QStringLiteral("TPARCOMP.SCRIPT"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) {
            r = SelfAs<TParComp>(self).Script().join(QStringLiteral("\r\n"));
        },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            // Dropping the carriage returns first lets text with either kind of line end split
            // into the same lines.
            SelfAs<TParComp>(self).SetScript(a[0].ToString().remove(QLatin1Char('\r')).split(QLatin1Char('\n')));
        });
    f.RegisterProperty(QStringLiteral("TPARCOMP.CHANGEDSCRIPT"), [](QObject* self, TScriptValue*, int, TScriptValue& r) {
        r = SelfAs<TParComp>(self).ChangedScript().join(QStringLiteral("\r\n"));
    });
    f.RegisterProperty(
        QStringLiteral("TPARCOMP.PARAMCHAR"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = QString(SelfAs<TParComp>(self).ParamChar()); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) {
            const QString text = a[0].ToString();
            // An empty text becomes the null character, which SetParamChar refuses with its usual
            // error.
            SelfAs<TParComp>(self).SetParamChar(text.isEmpty() ? QChar() : text[0]);
        });
    f.RegisterProperty(
        QStringLiteral("TPARCOMP.PATH"),
        [](QObject* self, TScriptValue*, int, TScriptValue& r) { r = SelfAs<TParComp>(self).Path(); },
        [](QObject* self, TScriptValue* a, int, TScriptValue&) { SelfAs<TParComp>(self).SetPath(a[0].ToString()); });
}
