#include "ScriptProgram.h"

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------- TBinProg

namespace {

// The calls open on this thread in the runs that are calling out of the script: a host routine
// called at depth d runs what it runs at depth d + 1.
thread_local int OpenCalls = 0;

// The open calls while a run calls out of the script (a host routine, a dynamic variable, the
// host's hook), back to what they were when the call returns or raises.
class TCallingOut {
public:
    explicit TCallingOut(int depth) : FSaved(std::exchange(OpenCalls, depth)) {}
    ~TCallingOut() { OpenCalls = FSaved; }
    TCallingOut(const TCallingOut&) = delete;
    TCallingOut& operator=(const TCallingOut&) = delete;

private:
    int FSaved;
};

qsizetype ScriptTextLength(const TScriptValue& value) {
    return value.IsString() ? value.StringValue().size() : 0;
}

// The inline paths of the interpreter: integers and reals (the kinds of most arithmetic in
// loops) handled where the instruction runs, without a value made for the result; every other
// kind, and every error, through the general operators of ScriptValue.h, which give the same
// results for these kinds.
[[gnu::always_inline]] inline bool IsIntOrReal(const TScriptValue& v) {
    return v.Kind() == TValueKind::Int || v.Kind() == TValueKind::Double;
}

[[gnu::always_inline]] inline bool BothInts(const TScriptValue& a, const TScriptValue& b) {
    return a.Kind() == TValueKind::Int && b.Kind() == TValueKind::Int;
}

[[gnu::always_inline]] inline bool BothIntsOrReals(const TScriptValue& a, const TScriptValue& b) {
    return IsIntOrReal(a) && IsIntOrReal(b);
}

[[gnu::always_inline]] inline double RealOf(const TScriptValue& v) {
    return v.Kind() == TValueKind::Int ? static_cast<double>(v.IntValue()) : v.DoubleValue();
}

[[gnu::always_inline]] inline void Add(TScriptValue& a, const TScriptValue& b) {
    if (BothInts(a, b))
        a.SetWhole(int64_t{a.IntValue()} + b.IntValue());
    else if (BothIntsOrReals(a, b))
        a.SetDouble(RealOf(a) + RealOf(b));
    else
        ValueAdd(a, b);
}

[[gnu::always_inline]] inline void Subtract(TScriptValue& a, const TScriptValue& b) {
    if (BothInts(a, b))
        a.SetWhole(int64_t{a.IntValue()} - b.IntValue());
    else if (BothIntsOrReals(a, b))
        a.SetDouble(RealOf(a) - RealOf(b));
    else
        ValueSubtract(a, b);
}

[[gnu::always_inline]] inline void Multiply(TScriptValue& a, const TScriptValue& b) {
    if (BothInts(a, b))
        a.SetWhole(int64_t{a.IntValue()} * b.IntValue());
    else if (BothIntsOrReals(a, b))
        a.SetDouble(RealOf(a) * RealOf(b));
    else
        ValueMultiply(a, b);
}

[[gnu::always_inline]] inline void Divide(TScriptValue& a, const TScriptValue& b) {
    if (BothIntsOrReals(a, b) && RealOf(b) != 0)
        a.SetDouble(RealOf(a) / RealOf(b));
    else
        ValueDivide(a, b);
}

[[gnu::always_inline]] inline void IntDivide(TScriptValue& a, const TScriptValue& b) {
    if (BothInts(a, b) && b.IntValue() != 0)
        a.SetWhole(int64_t{a.IntValue()} / b.IntValue());
    else
        ValueIntDivide(a, b);
}

[[gnu::always_inline]] inline void Modulo(TScriptValue& a, const TScriptValue& b) {
    if (BothInts(a, b) && b.IntValue() != 0)
        a.SetWhole(int64_t{a.IntValue()} % b.IntValue());
    else
        ValueModulo(a, b);
}

// An operation on two integers, or two booleans for the logical ones; else the general one.
template <class TIntOp, class TBoolOp>
[[gnu::always_inline]] inline void Bitwise(TScriptValue& a, const TScriptValue& b, TIntOp intOp,
                                           TBoolOp boolOp,
                                           void (*general)(TScriptValue&, const TScriptValue&)) {
    if (BothInts(a, b))
        a.SetInt(intOp(a.IntValue(), b.IntValue()));
    else if (a.Kind() == TValueKind::Bool && b.Kind() == TValueKind::Bool)
        a.SetBool(boolOp(a.BoolValue(), b.BoolValue()));
    else
        general(a, b);
}

[[gnu::always_inline]] inline void Step(TScriptValue& v, int by) {
    if (v.Kind() == TValueKind::Int)
        v.SetWhole(int64_t{v.IntValue()} + by);
    else if (v.Kind() == TValueKind::Double)
        v.SetDouble(v.DoubleValue() + by);
    else if (by > 0)
        ValueAdd(v, TScriptValue(by));
    else
        ValueSubtract(v, TScriptValue(-by));
}

[[gnu::always_inline]] inline void Negate(TScriptValue& v) {
    if (v.Kind() == TValueKind::Int)
        v.SetWhole(-int64_t{v.IntValue()});
    else if (v.Kind() == TValueKind::Double)
        v.SetDouble(-v.DoubleValue());
    else
        ValueNegate(v);
}

[[gnu::always_inline]] inline void Not(TScriptValue& v) {
    if (v.Kind() == TValueKind::Int)
        v.SetInt(~v.IntValue());
    else if (v.Kind() == TValueKind::Bool)
        v.SetBool(!v.BoolValue());
    else
        ValueNot(v);
}

[[gnu::always_inline]] inline bool Truth(const TScriptValue& v) {
    if (v.Kind() == TValueKind::Bool) return v.BoolValue();
    if (v.Kind() == TValueKind::Int) return v.IntValue() != 0;
    return v.IsTrue();
}

// The truth of a comparison from the order of its operands (negative, 0, positive).
template <int Op> bool Ordered(int order) {
    if constexpr (Op == opGreaterEqual) return order >= 0;
    if constexpr (Op == opLessEqual) return order <= 0;
    if constexpr (Op == opGreater) return order > 0;
    return order < 0;
}

template <class T> int OrderOf(T x, T y) {
    return x < y ? -1 : x > y ? 1 : 0;
}

// Sets a to the truth of the comparison when both are integers or reals (for "=" and "<>" both of
// one kind); false, a unchanged, for other kinds.
template <int Op> [[gnu::always_inline]] inline bool CompareNumbers(TScriptValue& a, const TScriptValue& b) {
    if constexpr (Op == opEqual || Op == opNotEqual) {
        if (BothInts(a, b)) {
            a.SetBool((a.IntValue() == b.IntValue()) == (Op == opEqual));
            return true;
        }
        if (a.Kind() == TValueKind::Double && b.Kind() == TValueKind::Double) {
            a.SetBool((a.DoubleValue() == b.DoubleValue()) == (Op == opEqual));
            return true;
        }
        return false;
    } else {
        if (BothInts(a, b)) {
            a.SetBool(Ordered<Op>(OrderOf(a.IntValue(), b.IntValue())));
            return true;
        }
        if (BothIntsOrReals(a, b)) {
            a.SetBool(Ordered<Op>(OrderOf(RealOf(a), RealOf(b))));
            return true;
        }
        return false;
    }
}

// A comparison instruction's truth.
bool ScriptComparison(int op, const TScriptValue& a, const TScriptValue& b) {
    switch (op) {
    case opEqual:
        return ValueEquals(a, b);
    case opNotEqual:
        return !ValueEquals(a, b);
    case opGreaterEqual:
        return ValueCompare(a, b) >= 0;
    case opLessEqual:
        return ValueCompare(a, b) <= 0;
    case opGreater:
        return ValueCompare(a, b) > 0;
    default:
        return ValueCompare(a, b) < 0;
    }
}

} // namespace

int TBinProg::ThreadCallDepth() {
    return OpenCalls;
}

TBinProg::TBinProg(const QByteArray& bytes) : TBinProg(ReadProgram(bytes)) {}

TBinProg::TBinProg(TProgramImage image)
    : FImage(std::move(image)), FSlots(SlotCount), FReturnStack(ReturnStackSize), FActive(SlotCount),
      FArgs(ArgumentAreaSize) {
    FIsCode = CheckProgram(FImage);
    FFunGeneration = FunList().Generation();
    const size_t n = FImage.Code.size();
    FNextReturn.assign(n + 1, -1);
    for (size_t i = n; i-- > 0;)
        FNextReturn[i] =
            FIsCode[i] && FImage.Code[i].Op == opReturn ? static_cast<int32_t>(i) : FNextReturn[i + 1];
    Decode();
}

void TBinProg::Decode() {
    // CheckProgram has found every operand in range for its operation.
    const std::vector<TInstruction>& code = FImage.Code;
    const size_t n = code.size();
    FSteps.assign(n, TStep{});
    const auto slot = [&](int32_t index) { return &FSlots[static_cast<size_t>(index)]; };
    const auto label = [&](int32_t number) { return FImage.Labels[static_cast<size_t>(number)]; };
    // The slots of a list of count that follows instruction i, three to an instruction.
    const auto list = [&](size_t i, int count, TStep& step) {
        step.M = static_cast<int32_t>(FOperands.size());
        step.Skip = static_cast<uint16_t>((count + 2) / 3);
        for (int k = 0; k < count; ++k) {
            const TInstruction& data = code[i + 1 + static_cast<size_t>(k / 3)];
            FOperands.push_back(slot(k % 3 == 0 ? data.Op : k % 3 == 1 ? data.First : data.Second));
        }
    };
    for (size_t i = 0; i < n; ++i) {
        if (!FIsCode[i]) continue;
        const TInstruction& in = code[i];
        TStep& step = FSteps[i];
        step.Op = static_cast<uint8_t>(in.Op);
        switch (in.Op) {
        case opAdd:
        case opSub:
        case opMul:
        case opIntDiv:
        case opMod:
        case opDiv:
        case opShl:
        case opShr:
        case opOr:
        case opXor:
        case opAnd:
        case opMove:
            step.A = slot(in.First);
            step.B = slot(in.Second);
            break;
        case opGreaterEqual:
        case opEqual:
        case opLessEqual:
        case opNotEqual:
        case opGreater:
        case opLess:
            step.A = slot(in.First);
            step.B = slot(in.Second);
            // A branch on the comparison's own slot right after it.
            if (i + 1 < n && FIsCode[i + 1] && code[i + 1].Op == opJumpIfFalse &&
                code[i + 1].First == in.First)
                step.Op = static_cast<uint8_t>(stBranchAfterCompare + (in.Op - opGreaterEqual));
            break;
        case opNot:
        case opNegate:
        case opIncrement:
        case opDecrement:
            step.A = slot(in.First);
            break;
        case opSetObjectFromSlot:
            step.B = slot(in.First);
            break;
        case opJump:
            step.Target = label(in.First);
            step.Back = static_cast<size_t>(step.Target) <= i;
            break;
        case opJumpIfFalse:
            step.A = slot(in.First);
            step.Target = label(in.Second);
            step.Back = static_cast<size_t>(step.Target) <= i;
            break;
        case opLoadConst:
            step.A = slot(in.First);
            step.B = &FImage.Constants[static_cast<size_t>(in.Second)];
            break;
        case opCallScript: {
            step.Target = label(in.First);
            const TFrame frame = FrameAt(step.Target);
            step.N = frame.First;
            step.M = frame.End;
            break;
        }
        case opCallHost: {
            step.A = slot(in.First);
            step.N = in.Second;
            const TFunListItem& item = FunList().At(in.Second);
            list(i, item.NoParamList ? 0 : item.ParamCount, step);
            break;
        }
        case opAppend:
            step.A = slot(in.First);
            step.N = in.Second;
            list(i, in.Second, step);
            // A single term's slot is the step's own.
            if (in.Second == 1) step.B = FOperands.back();
            break;
        case opReadDyna:
        case opWriteDyna:
            if (in.Op == opReadDyna)
                step.A = slot(code[i + 1].First);
            else
                step.B = slot(code[i + 1].First);
            step.N = in.First;
            step.M = in.Second;
            step.Skip = 1;
            break;
        case opSetObject:
            step.N = in.First;
            break;
        case opNewArray:
            step.A = slot(in.First);
            step.N = in.Second;
            break;
        case opStoreElement:
            step.A = slot(code[i + 1].First);
            step.B = slot(in.Second);
            step.N = in.First;
            step.Skip = 1;
            break;
        default:
            break;
        }
    }
}

TBinProg::TFrame TBinProg::FrameAt(int instruction) const {
    // CheckProgram keeps a return's operands a range of slots.
    const int32_t at = instruction >= 0 && static_cast<size_t>(instruction) < FNextReturn.size()
                           ? FNextReturn[static_cast<size_t>(instruction)]
                           : -1;
    if (at < 0) return TFrame{};
    const TInstruction& ret = FImage.Code[static_cast<size_t>(at)];
    return TFrame{ret.First, ret.Second};
}

void TBinProg::EnterFrame(TReturn& entry, TFrame frame) {
    entry.Frame = frame;
    entry.Saved = false;
    if (frame.End <= frame.First) return;
    if (FActive[static_cast<size_t>(frame.First)]++ > 0) {
        FSavedSlots.insert(FSavedSlots.end(), FSlots.begin() + frame.First, FSlots.begin() + frame.End);
        entry.Saved = true;
    }
}

void TBinProg::LeaveFrame(const TReturn& entry) {
    const TFrame frame = entry.Frame;
    if (frame.End <= frame.First) return;
    --FActive[static_cast<size_t>(frame.First)];
    if (!entry.Saved) return;
    const auto saved = FSavedSlots.end() - (frame.End - frame.First);
    std::move(saved, FSavedSlots.end(), FSlots.begin() + frame.First);
    FSavedSlots.erase(saved, FSavedSlots.end());
}

void TBinProg::Stopped() {
    throw ECompilerError(QStringLiteral("Script stopped"));
}

QObject* TBinProg::ObjectOfHandle(const TScriptValue& value) const {
    if (value.Kind() == TValueKind::Object) return value.ObjectValue();
    if (value.Kind() != TValueKind::Int || !FObjects) return nullptr;
    const int handle = value.IntValue();
    if (handle < 1 || handle > static_cast<int>(FObjects->size())) return nullptr;
    return (*FObjects)[handle - 1].data();
}

void TBinProg::RunFrom(int instruction) {
    if (instruction < 0 || instruction >= static_cast<int>(FImage.Code.size()) || !FIsCode[instruction])
        throw ECompilerError(QStringLiteral("Bad program"));
    if (FFunGeneration != FunList().Generation() || FImage.Code.empty())
        throw ECompilerError(QStringLiteral("Unknown user Function"));
    // A run started from a host routine is one more nested call of the run that called it.
    if (OpenCalls > ReturnStackSize) throw ECompilerError(QStringLiteral("Stack overflow"));
    // A program run again while it runs gives its place back once the inner run ends.
    struct TPlace {
        int Pc = 0, Depth = 0, Base = 0;
        uint64_t Executed = 0;
        std::vector<TReturn> Returns;
        TReturn RunEntry;
        std::vector<TScriptValue> Args;
        QPointer<QObject> Current;
    };
    const bool nested = FRunning > 0;
    TPlace place;
    if (nested) place = TPlace{FPc, FDepth, FBase, FExecuted, FReturnStack, FRunEntry, FArgs, FCurrent};
    const auto restore = [&] {
        // The calls left open (a run that ended by an error, or at a stop inside a routine)
        // give their slots back, the innermost first, and then the routine the run began in.
        while (FDepth > 0)
            LeaveFrame(FReturnStack[static_cast<size_t>(--FDepth)]);
        LeaveFrame(FRunEntry);
        --FRunning;
        if (!nested) return;
        FPc = place.Pc;
        FDepth = place.Depth;
        FBase = place.Base;
        FExecuted += place.Executed;
        FReturnStack = std::move(place.Returns);
        FRunEntry = place.RunEntry;
        FArgs = std::move(place.Args);
        FCurrent = place.Current;
    };
    FStop.store(false, std::memory_order_relaxed);
    FDepth = 0;
    FBase = OpenCalls;
    FExecuted = 0;
    FPc = instruction;
    // A run from a routine's start (an event handler) enters the routine as a call does.
    EnterFrame(FRunEntry, instruction > 0 ? FrameAt(instruction) : TFrame{});
    ++FRunning;
    try {
        Execute();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

qsizetype TBinProg::CallHost(const TStep& step) {
    // A registry changed since the program was read has other routines at its positions.
    if (FFunGeneration != FunList().Generation())
        throw ECompilerError(QStringLiteral("Unknown user Function"));
    const TFunListItem& item = FunList().At(step.N);
    const TCallingOut out(FBase + FDepth + 1);
    TScriptValue result;
    TScriptValue* args = FArgs.data();
    if (item.NoParamList) {
        for (TScriptValue& a : FArgs)
            a.Clear();
        item.Entry(FCurrent.data(), args, MaxHostParams, result);
        *step.A = std::move(result);
        return ScriptTextLength(*step.A);
    }
    const int count = item.ParamCount;
    TScriptValue* const* argSlots = FOperands.data() + step.M;
    // The texts a routine is given and gives back measure its work.
    qsizetype characters = 0;
    for (int i = 0; i < count; ++i) {
        args[i] = *argSlots[i];
        characters += ScriptTextLength(args[i]);
    }
    item.Entry(FCurrent.data(), args, count - 1, result);
    characters += ScriptTextLength(result);
    *step.A = std::move(result);
    for (int i = 0; i < count; ++i)
        if (item.Kinds[i] == pkVariable) *argSlots[i] = args[i];
    for (int i = 0; i < count; ++i)
        args[i].Clear();
    return characters;
}

void TBinProg::Execute() {
    // The code of each step by its operation: every operation's code ends by going to the next
    // step's code itself (a jump of its own, which the processor foresees from the operation it
    // follows). A comparison whose truth the next instruction branches on goes on to that branch
    // without a look-up.
    // clang-format off
    static const void* const handlers[StepOperations] = {
        /*  0 */ &&add, &&subtract, &&multiply, &&intDivide, &&modulo, &&divide, &&shiftLeft, &&shiftRight,
        /*  8 */ &&logicalNot, &&logicalOr, &&logicalXor, &&logicalAnd, &&greaterEqual, &&equal, &&lessEqual,
                 &&notEqual,
        /* 16 */ &&greater, &&less, &&negate, &&jump, &&jumpIfFalse, &&invalid, &&invalid, &&loadConst,
        /* 24 */ &&invalid, &&invalid, &&stop, &&invalid, &&invalid, &&increment, &&decrement, &&invalid,
        /* 32 */ &&invalid, &&invalid, &&invalid, &&invalid, &&invalid, &&invalid, &&invalid, &&invalid,
        /* 40 */ &&invalid, &&invalid, &&callHost, &&invalid, &&setObject, &&readDyna, &&writeDyna,
                 &&setObjectFromSlot,
        /* 48 */ &&move, &&callScript, &&scriptReturn, &&newArray, &&storeElement, &&append,
                 &&greaterEqualBranch, &&equalBranch,
        /* 56 */ &&lessEqualBranch, &&notEqualBranch, &&greaterBranch, &&lessBranch, &&invalid, &&invalid,
                 &&invalid, &&invalid};
    // clang-format on
    static_assert(opShr == 7 && opNotEqual == 15 && opNegate == 18 && opJump == 19 && opJumpIfFalse == 20 &&
                  opLoadConst == 23 && opStop == 26 && opIncrement == 29 && opDecrement == 30 &&
                  opCallHost == 42 && opSetObject == 44 && opReadDyna == 45 && opWriteDyna == 46 &&
                  opSetObjectFromSlot == 47 && opMove == 48 && opCallScript == 49 && opReturn == 50 &&
                  opNewArray == 51 && opStoreElement == 52 && opAppend == 53 && stBranchAfterCompare == 54 &&
                  stData == 63 && StepOperations == 64);

    const TStep* const steps = FSteps.data();
    const TStep* next = steps + FPc;
    const TStep* step = next;
    // The count lives here while the run is inside (the lambdas take it by value, so that it
    // stays in a register); FPc and FExecuted are brought up to date whenever the run calls out
    // (a host routine, a dynamic variable and the hook may run this program again) and when it
    // ends, and the count is taken back after a call out.
    uint64_t executed = FExecuted;
    const auto out = [this, steps](const TStep* at, uint64_t done) {
        FPc = static_cast<int>(at - steps);
        FExecuted = done;
    };
    uint64_t budget = FBudget ? FBudget : UINT64_MAX;
    // Work on long texts is charged against the budget as it is done, so that a budget bounds
    // the time of a run whose instructions each copy, compare or convert millions of characters.
    const auto charge = [this, &budget](qsizetype characters, uint64_t done) {
        if (!FBudget || characters < StringCharsPerInstruction) return;
        const uint64_t work = static_cast<uint64_t>(characters) / StringCharsPerInstruction;
        budget -= std::min(budget, work);
        if (done >= budget) Stopped();
    };
    const auto spent = [this, &budget](uint64_t done) {
        return FStop.load(std::memory_order_relaxed) || done >= budget;
    };
    // A comparison of other kinds than integers and reals, with the characters compared charged.
    const auto compare = [&charge](int op, const TStep& at, uint64_t done) {
        const qsizetype compared = std::min(ScriptTextLength(*at.A), ScriptTextLength(*at.B));
        at.A->SetBool(ScriptComparison(op, *at.A, *at.B));
        charge(compared, done);
    };

// The next instruction: counted (the host's hook every 65,536), then its operation's code.
#define ONDA_NEXT_STEP                                                                                       \
    do {                                                                                                     \
        step = next++;                                                                                       \
        if ((++executed & 0xFFFF) == 0 && FHook) goto hook;                                                  \
        goto* handlers[step->Op];                                                                            \
    } while (false)
// After a comparison, the branch on its truth: counted as its own instruction, then taken at once.
#define ONDA_BRANCH_STEP                                                                                     \
    do {                                                                                                     \
        step = next++;                                                                                       \
        if ((++executed & 0xFFFF) == 0 && FHook) goto hook;                                                  \
        goto jumpIfFalse;                                                                                    \
    } while (false)
// The comparison of a step, inline for integers and reals.
#define ONDA_COMPARE(OP)                                                                                     \
    if (!CompareNumbers<OP>(*step->A, *step->B)) compare(OP, *step, executed)

    try {
        ONDA_NEXT_STEP;
    hook:
        out(next, executed);
        {
            const TCallingOut calling(FBase + FDepth + 1);
            FHook();
        }
        executed = FExecuted;
        goto* handlers[step->Op];
    add:
        Add(*step->A, *step->B);
        charge(ScriptTextLength(*step->A), executed);
        ONDA_NEXT_STEP;
    append:
        // A single term of a number onto a number.
        if (step->B && BothIntsOrReals(*step->A, *step->B))
            Add(*step->A, *step->B);
        else
            charge(ValueAppend(*step->A, FOperands.data() + step->M, step->N), executed);
        next += step->Skip;
        ONDA_NEXT_STEP;
    subtract:
        Subtract(*step->A, *step->B);
        ONDA_NEXT_STEP;
    multiply:
        Multiply(*step->A, *step->B);
        ONDA_NEXT_STEP;
    intDivide:
        IntDivide(*step->A, *step->B);
        ONDA_NEXT_STEP;
    modulo:
        Modulo(*step->A, *step->B);
        ONDA_NEXT_STEP;
    divide:
        Divide(*step->A, *step->B);
        ONDA_NEXT_STEP;
    shiftLeft:
        if (BothInts(*step->A, *step->B))
            step->A->SetInt(
                static_cast<int>(static_cast<uint32_t>(step->A->IntValue()) << (step->B->IntValue() & 31)));
        else
            ValueShiftLeft(*step->A, *step->B);
        ONDA_NEXT_STEP;
    shiftRight:
        if (BothInts(*step->A, *step->B))
            step->A->SetInt(
                static_cast<int>(static_cast<uint32_t>(step->A->IntValue()) >> (step->B->IntValue() & 31)));
        else
            ValueShiftRight(*step->A, *step->B);
        ONDA_NEXT_STEP;
    logicalNot:
        Not(*step->A);
        ONDA_NEXT_STEP;
    logicalOr:
        Bitwise(
            *step->A, *step->B, [](int x, int y) { return x | y; }, [](bool x, bool y) { return x || y; },
            ValueOr);
        ONDA_NEXT_STEP;
    logicalXor:
        Bitwise(
            *step->A, *step->B, [](int x, int y) { return x ^ y; }, [](bool x, bool y) { return x != y; },
            ValueXor);
        ONDA_NEXT_STEP;
    logicalAnd:
        Bitwise(
            *step->A, *step->B, [](int x, int y) { return x & y; }, [](bool x, bool y) { return x && y; },
            ValueAnd);
        ONDA_NEXT_STEP;
    greaterEqual:
        ONDA_COMPARE(opGreaterEqual);
        ONDA_NEXT_STEP;
    equal:
        ONDA_COMPARE(opEqual);
        ONDA_NEXT_STEP;
    lessEqual:
        ONDA_COMPARE(opLessEqual);
        ONDA_NEXT_STEP;
    notEqual:
        ONDA_COMPARE(opNotEqual);
        ONDA_NEXT_STEP;
    greater:
        ONDA_COMPARE(opGreater);
        ONDA_NEXT_STEP;
    less:
        ONDA_COMPARE(opLess);
        ONDA_NEXT_STEP;
    greaterEqualBranch:
        ONDA_COMPARE(opGreaterEqual);
        ONDA_BRANCH_STEP;
    equalBranch:
        ONDA_COMPARE(opEqual);
        ONDA_BRANCH_STEP;
    lessEqualBranch:
        ONDA_COMPARE(opLessEqual);
        ONDA_BRANCH_STEP;
    notEqualBranch:
        ONDA_COMPARE(opNotEqual);
        ONDA_BRANCH_STEP;
    greaterBranch:
        ONDA_COMPARE(opGreater);
        ONDA_BRANCH_STEP;
    lessBranch:
        ONDA_COMPARE(opLess);
        ONDA_BRANCH_STEP;
    negate:
        Negate(*step->A);
        ONDA_NEXT_STEP;
    jump:
        if (step->Back && spent(executed)) Stopped();
        next = steps + step->Target;
        ONDA_NEXT_STEP;
    jumpIfFalse:
        if (!Truth(*step->A)) {
            if (step->Back && spent(executed)) Stopped();
            next = steps + step->Target;
        }
        ONDA_NEXT_STEP;
    loadConst:
    move:
        *step->A = *step->B;
        ONDA_NEXT_STEP;
    stop:
        out(next, executed);
        return;
    increment:
        Step(*step->A, 1);
        ONDA_NEXT_STEP;
    decrement:
        Step(*step->A, -1);
        ONDA_NEXT_STEP;
    callHost:
        if (spent(executed)) Stopped();
        next += step->Skip;
        out(next, executed);
        {
            const qsizetype characters = CallHost(*step);
            executed = FExecuted;
            charge(characters, executed);
        }
        ONDA_NEXT_STEP;
    setObject:
        FCurrent = FObjects && step->N >= 1 && step->N <= static_cast<int>(FObjects->size())
                       ? (*FObjects)[static_cast<size_t>(step->N - 1)].data()
                       : nullptr;
        ONDA_NEXT_STEP;
    readDyna:
        next += step->Skip;
        out(next, executed);
        {
            const TCallingOut calling(FBase + FDepth + 1);
            *step->A = DynaVars().Read(step->M, step->N);
        }
        executed = FExecuted;
        ONDA_NEXT_STEP;
    writeDyna:
        next += step->Skip;
        out(next, executed);
        {
            const TCallingOut calling(FBase + FDepth + 1);
            DynaVars().Write(step->M, step->N, *step->B);
        }
        executed = FExecuted;
        ONDA_NEXT_STEP;
    setObjectFromSlot:
        FCurrent = ObjectOfHandle(*step->B);
        ONDA_NEXT_STEP;
    callScript : {
        if (spent(executed)) Stopped();
        if (FBase + FDepth >= ReturnStackSize) throw ECompilerError(QStringLiteral("Stack overflow"));
        TReturn& entry = FReturnStack[static_cast<size_t>(FDepth++)];
        entry.Pc = static_cast<int32_t>(next - steps);
        EnterFrame(entry, TFrame{step->N, step->M});
        next = steps + step->Target;
        // Putting a frame aside and back is work too: one instruction a slot.
        if (entry.Saved) charge(qsizetype(step->M - step->N) * StringCharsPerInstruction, executed);
        ONDA_NEXT_STEP;
    }
    scriptReturn : {
        if (FDepth == 0) {
            out(next, executed);
            return;
        }
        const TReturn& entry = FReturnStack[static_cast<size_t>(--FDepth)];
        LeaveFrame(entry);
        next = steps + entry.Pc;
        ONDA_NEXT_STEP;
    }
    newArray:
        *step->A = TScriptValue::NewArray(step->N);
        ONDA_NEXT_STEP;
    storeElement : {
        next += step->Skip;
        TScriptValue& array = *step->A;
        if (!array.IsArray() || step->N >= static_cast<int>(array.Elements().size()))
            throw EVariantError(QStringLiteral("Variant array index out of bounds"));
        {
            // The value first: an array stored into itself keeps its former elements, never a
            // reference to itself.
            const TScriptValue value = *step->B;
            array.MutableElements()[static_cast<size_t>(step->N)] = value;
        }
        ONDA_NEXT_STEP;
    }
    invalid:
        throw ECompilerError(QStringLiteral("Invalid opcode"));
    } catch (...) {
        out(next, executed);
        throw;
    }
#undef ONDA_NEXT_STEP
#undef ONDA_BRANCH_STEP
#undef ONDA_COMPARE
}
