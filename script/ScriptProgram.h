#pragma once
// The interpreter: a compiled program (ScriptFormat.h) with its variable area, run one
// instruction at a time, calling the host's routines and dynamic variables of the registries
// (ScriptRegistry.h) and the script's own routines on a return stack.

#include "ScriptFormat.h"
#include "ScriptRegistry.h"

#include <QByteArray>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// A program with its variable area, executing one instruction at a time.
class TBinProg {
public:
    explicit TBinProg(const QByteArray& bytes);
    explicit TBinProg(TProgramImage image);
    TBinProg(const TBinProg&) = delete;
    TBinProg& operator=(const TBinProg&) = delete;

    // Runs from instruction 0; RunFrom from an instruction (an event handler's routine, whose
    // last return ends the run; its arguments go into the routine's hand-over slots). The call depth starts
    // at 0. ECompilerError "Script stopped" after Stop or when the budget is spent, "Stack overflow" past
    // 1001 nested calls; errors of host routines and of values propagate. The slots keep their values across
    // runs.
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
    // Most instructions a run may execute (tools, tests); 0 for no limit. Work on texts counts
    // too, one instruction for every StringCharsPerInstruction characters an instruction
    // appends, compares or hands to and gets back from a host routine, and so does a routine
    // frame put aside, one instruction a slot; a run past its budget
    // ends at once after such an instruction, else at its next backward jump or call.
    void SetBudget(uint64_t instructions) { FBudget = instructions; }
    // Called every 65,536 instructions while a program runs (the host's events).
    void SetHook(std::function<void()> hook) { FHook = std::move(hook); }
    // The objects that compiled handles stand for (handle h is element h - 1); not owned.
    void SetObjects(const std::vector<QPointer<QObject>>* objects) { FObjects = objects; }

    TScriptValue& Slot(int index) { return FSlots[index]; }
    const TProgramImage& Image() const { return FImage; }
    uint64_t Executed() const { return FExecuted; }
    // The nested calls open on this thread: those of every run in progress on it.
    static int ThreadCallDepth();

    // Routine frames: a routine's own slots are the range its return names (First to Second,
    // the compiler's layout; an empty range for programs that name none). A call into a
    // routine that is already active puts that range aside as it enters and back as it
    // returns, so that recursion, direct or through others, leaves each activation its own
    // parameters, result, locals and temporaries; results and var arguments travel through
    // hand-over slots outside the range.

private:
    // An instruction as a run executes it, decoded once when the program is read: its slots and
    // constant as addresses, a label as the instruction it stands for, the slots of an argument
    // list or a sum's terms gathered, the data instructions after it counted. Data instructions
    // themselves never run.
    // The operations of steps: those of the instruction set, then a comparison followed by a
    // branch on its truth (stBranchAfterCompare + the comparison's place from opGreaterEqual);
    // stData for data instructions.
    static constexpr uint8_t stBranchAfterCompare = 54;
    static constexpr uint8_t stData = 63;
    static constexpr int StepOperations = 64;
    struct TStep {
        uint8_t Op = stData;
        // A jump or a jump if false to its own instruction or an earlier one.
        bool Back = false;
        // The data instructions that follow.
        uint16_t Skip = 0;
        // A literal operand: a count, an element index, a routine, a handle, a dynamic variable's
        // identifier; a call's frame (its first slot).
        int32_t N = 0;
        // A second: a dynamic variable's provider, where an argument list or a sum's terms begin
        // in FOperands; a call's frame (its end).
        int32_t M = 0;
        // The instruction a jump or a call goes to.
        int32_t Target = 0;
        // The slot an instruction writes (or the array it stores into).
        TScriptValue* A = nullptr;
        // The slot or constant it reads.
        const TScriptValue* B = nullptr;
    };
    struct TFrame {
        int32_t First = 0;
        int32_t End = 0;
    };
    struct TReturn {
        int32_t Pc = 0;
        TFrame Frame;
        bool Saved = false;
    };
    TFrame FrameAt(int instruction) const;
    void Decode();
    // Enters a routine's frame (putting the slots of an activation already open aside) and
    // leaves it (putting them back).
    void EnterFrame(TReturn& entry, TFrame frame);
    void LeaveFrame(const TReturn& entry);
    void Check();
    void Execute();
    QObject* ObjectOfHandle(const TScriptValue& value) const;
    // Calls a host routine; the characters of the texts it was given and gave back.
    qsizetype CallHost(const TStep& step);
    [[noreturn]] void Stopped();

    TProgramImage FImage;
    std::vector<uint8_t> FIsCode;
    std::vector<TStep> FSteps;
    // The slots of host routines' arguments and of sums' terms, in the order of their steps.
    std::vector<TScriptValue*> FOperands;
    int FFunGeneration = 0;
    std::vector<TScriptValue> FSlots;
    std::vector<TReturn> FReturnStack;
    // For each instruction, the first return at or after it (-1: none): a routine's frame.
    std::vector<int32_t> FNextReturn;
    // Open activations by the first slot of their frame; the slots put aside, stacked.
    std::vector<int32_t> FActive;
    std::vector<TScriptValue> FSavedSlots;
    // The routine a run started in (RunFrom), entered as a call is.
    TReturn FRunEntry;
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
