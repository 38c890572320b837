#pragma once
// Compiled programs: the binary program format, the interpreter that runs a program over its
// value slots, and the runner that ties a script text to its program.
//
// Format (little-endian): the short string "KS1.0"; the constant count and the constants, each
// a kind byte (1 int32, 2 double, 3 string of up to 255 bytes of UTF-8 after a length byte,
// 4 boolean byte, 5 string of an int32 length and its bytes); the label count and each
// label's instruction number; the instruction count and the instructions, each its first
// operand, second operand and operation as int32.

#include "ScriptCompiler.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TProgramImage {
    std::vector<TScriptValue> Constants;
    std::vector<int32_t> Labels;
    std::vector<TInstruction> Code;
};

// The bytes of a program; a constant of a kind the format has no place for sets problem.
QByteArray WriteProgram(const TProgramImage& image, QString* problem = nullptr);
// Reads and checks untrusted bytes against the registries as they stand: counts within the
// bytes, every operand in range for its operation, label addresses on instructions, carriers
// and argument instructions present, a stop or return last. ECompilerError "Bad header",
// "Unknown reader type" or "Bad program".
TProgramImage ReadProgram(const QByteArray& bytes);
// A readable listing of a program (one instruction a line).
QString DumpProgram(const TProgramImage& image);

// A program with its variable area, executing one instruction at a time.
class TBinProg {
public:
    explicit TBinProg(const QByteArray& bytes);
    explicit TBinProg(TProgramImage image);

    // Runs from instruction 0; RunFrom from an instruction (an event handler's routine, whose
    // last return ends the run). The call depth starts at 0. ECompilerError "Script stopped"
    // after Stop or when the budget is spent, "Stack overflow" past 1001 nested calls; errors
    // of host routines and of values propagate. The slots keep their values across runs.
    //
    // Programs run from a host routine (a macro file, a script component run by a script) are
    // nested calls of the run that called it: they share one count of nested calls with it,
    // each nested run counting as one call, so that macros calling themselves or each other end
    // with "Stack overflow" as a script's own recursion does. A program run again while it runs
    // (a component running its own script) goes on where it stood once the inner run ends.
    void Run() { RunFrom(0); }
    void RunFrom(int instruction);

    // Thread-safe: the running program ends at its next backward jump or call.
    void Stop() { FStop.store(true, std::memory_order_relaxed); }
    // Most instructions a run may execute (tools, tests); 0 for no limit.
    void SetBudget(uint64_t instructions) { FBudget = instructions; }
    // Called every 65,536 instructions while a program runs (the host's events).
    void SetHook(std::function<void()> hook) { FHook = std::move(hook); }
    // The objects that compiled handles stand for (handle h is element h - 1); not owned.
    void SetObjects(const std::vector<QPointer<QObject>>* objects) { FObjects = objects; }

    TScriptValue& Slot(int index) { return FSlots[index]; }
    const TProgramImage& Image() const { return FImage; }
    uint64_t Executed() const { return FExecuted; }
    int CallDepth() const { return FDepth; }
    // The nested calls open on this thread: those of every run in progress on it.
    static int ThreadCallDepth();

private:
    void Check();
    void Execute();
    QObject* ObjectOfHandle(const TScriptValue& value) const;
    void CallHost(int resultSlot, int routine);
    [[noreturn]] void Stopped();

    TProgramImage FImage;
    std::vector<uint8_t> FIsCode;
    int FFunGeneration = 0;
    std::vector<TScriptValue> FSlots;
    std::vector<int32_t> FReturnStack;
    int FDepth = 0;
    // The calls open in the runs that called this one when it began (0 for an outermost run).
    int FBase = 0;
    // Runs of this program in progress (more than one when it runs again from inside).
    int FRunning = 0;
    int FPc = 0;
    QPointer<QObject> FCurrent;
    const std::vector<QPointer<QObject>>* FObjects = nullptr;
    std::atomic<bool> FStop{false};
    uint64_t FBudget = 0;
    uint64_t FExecuted = 0;
    std::function<void()> FHook;
    std::vector<TScriptValue> FArgs;
};

constexpr int ReturnStackSize = 1001;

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
