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

qsizetype TBinProg::CallHost(int resultSlot, int routine) {
    const TFunListItem& item = FunList().At(routine);
    const TCallingOut out(FBase + FDepth + 1);
    TScriptValue result;
    TScriptValue* args = FArgs.data();
    if (item.NoParamList) {
        for (TScriptValue& a : FArgs) a.Clear();
        item.Entry(FCurrent.data(), args, MaxHostParams, result);
        FSlots[resultSlot] = std::move(result);
        return ScriptTextLength(FSlots[resultSlot]);
    }
    const int count = item.ParamCount;
    const TInstruction* data = &FImage.Code[FPc];
    for (int i = 0; i < count; ++i) {
        const TInstruction& in = data[i / 3];
        const int slot = i % 3 == 0 ? in.Op : i % 3 == 1 ? in.First : in.Second;
        args[i] = FSlots[slot];
    }
    FPc += (count + 2) / 3;
    // The texts a routine is given and gives back measure its work.
    qsizetype characters = 0;
    for (int i = 0; i < count; ++i)
        characters += ScriptTextLength(args[i]);
    item.Entry(FCurrent.data(), args, count - 1, result);
    characters += ScriptTextLength(result);
    FSlots[resultSlot] = std::move(result);
    for (int i = 0; i < count; ++i) {
        if (item.Kinds[i] != pkVariable) continue;
        const TInstruction& in = data[i / 3];
        FSlots[i % 3 == 0 ? in.Op : i % 3 == 1 ? in.First : in.Second] = args[i];
    }
    for (int i = 0; i < count; ++i) args[i].Clear();
    return characters;
}

void TBinProg::Execute() {
    const TInstruction* code = FImage.Code.data();
    TScriptValue* s = FSlots.data();
    const int32_t* labels = FImage.Labels.data();
    const TScriptValue* constants = FImage.Constants.data();
    uint64_t budget = FBudget ? FBudget : UINT64_MAX;
    // Work on long texts is charged against the budget as it is done, so that a budget bounds
    // the time of a run whose instructions each copy, compare or convert millions of characters.
    const auto charge = [&](qsizetype characters) {
        if (!FBudget || characters < StringCharsPerInstruction) return;
        const uint64_t work = static_cast<uint64_t>(characters) / StringCharsPerInstruction;
        budget -= std::min(budget, work);
        if (FExecuted >= budget) Stopped();
    };
    for (;;) {
        const TInstruction& in = code[FPc++];
        if ((++FExecuted & 0xFFFF) == 0 && FHook) {
            const TCallingOut out(FBase + FDepth + 1);
            FHook();
        }
        switch (in.Op) {
        case opAdd:
            ValueAdd(s[in.First], s[in.Second]);
            charge(ScriptTextLength(s[in.First]));
            break;
        case opAppend: {
            const int count = in.Second;
            const TScriptValue* terms[MaxAppendTerms];
            for (int i = 0; i < count; ++i) {
                const TInstruction& data = code[FPc + i / 3];
                terms[i] = &s[i % 3 == 0 ? data.Op : i % 3 == 1 ? data.First : data.Second];
            }
            FPc += (count + 2) / 3;
            charge(ValueAppend(s[in.First], terms, count));
            break;
        }
        case opSub: ValueSubtract(s[in.First], s[in.Second]); break;
        case opMul: ValueMultiply(s[in.First], s[in.Second]); break;
        case opIntDiv: ValueIntDivide(s[in.First], s[in.Second]); break;
        case opMod: ValueModulo(s[in.First], s[in.Second]); break;
        case opDiv: ValueDivide(s[in.First], s[in.Second]); break;
        case opShl: ValueShiftLeft(s[in.First], s[in.Second]); break;
        case opShr: ValueShiftRight(s[in.First], s[in.Second]); break;
        case opNot: ValueNot(s[in.First]); break;
        case opOr: ValueOr(s[in.First], s[in.Second]); break;
        case opXor: ValueXor(s[in.First], s[in.Second]); break;
        case opAnd: ValueAnd(s[in.First], s[in.Second]); break;
        case opGreaterEqual:
        case opEqual:
        case opLessEqual:
        case opNotEqual:
        case opGreater:
        case opLess: {
            const qsizetype compared =
                std::min(ScriptTextLength(s[in.First]), ScriptTextLength(s[in.Second]));
            s[in.First] = TScriptValue(ScriptComparison(in.Op, s[in.First], s[in.Second]));
            charge(compared);
            break;
        }
        case opNegate: ValueNegate(s[in.First]); break;
        case opJump: {
            const int target = labels[in.First];
            if (target < FPc && (FStop.load(std::memory_order_relaxed) || FExecuted >= budget)) Stopped();
            FPc = target;
            break;
        }
        case opJumpIfFalse:
            if (!s[in.First].IsTrue()) {
                const int target = labels[in.Second];
                if (target < FPc && (FStop.load(std::memory_order_relaxed) || FExecuted >= budget)) Stopped();
                FPc = target;
            }
            break;
        case opLoadConst: s[in.First] = constants[in.Second]; break;
        case opStop: return;
        case opIncrement: {
            TScriptValue& v = s[in.First];
            if (v.Kind() == TValueKind::Int && v.IntValue() < INT32_MAX)
                v = TScriptValue(v.IntValue() + 1);
            else
                ValueAdd(v, TScriptValue(1));
            break;
        }
        case opDecrement: ValueSubtract(s[in.First], TScriptValue(1)); break;
        case opCallHost:
            if (FStop.load(std::memory_order_relaxed) || FExecuted >= budget) Stopped();
            charge(CallHost(in.First, in.Second));
            break;
        case opSetObject: {
            const int handle = in.First;
            FCurrent = FObjects && handle >= 1 && handle <= static_cast<int>(FObjects->size())
                           ? (*FObjects)[handle - 1].data()
                           : nullptr;
            break;
        }
        case opReadDyna: {
            const TCallingOut out(FBase + FDepth + 1);
            s[code[FPc].First] = DynaVars().Read(in.Second, in.First);
            ++FPc;
            break;
        }
        case opWriteDyna: {
            const TCallingOut out(FBase + FDepth + 1);
            DynaVars().Write(in.Second, in.First, s[code[FPc].First]);
            ++FPc;
            break;
        }
        case opSetObjectFromSlot: FCurrent = ObjectOfHandle(s[in.First]); break;
        case opMove: s[in.First] = s[in.Second]; break;
        case opCallScript: {
            if (FStop.load(std::memory_order_relaxed) || FExecuted >= budget) Stopped();
            if (FBase + FDepth >= ReturnStackSize) throw ECompilerError(QStringLiteral("Stack overflow"));
            const int target = labels[in.First];
            TReturn& entry = FReturnStack[static_cast<size_t>(FDepth++)];
            entry.Pc = FPc;
            EnterFrame(entry, FrameAt(target));
            FPc = target;
            // Putting a frame aside and back is work too: one instruction a slot.
            if (entry.Saved)
                charge(qsizetype(entry.Frame.End - entry.Frame.First) * StringCharsPerInstruction);
            break;
        }
        case opReturn: {
            if (FDepth == 0) return;
            const TReturn& entry = FReturnStack[static_cast<size_t>(--FDepth)];
            LeaveFrame(entry);
            FPc = entry.Pc;
            break;
        }
        case opNewArray: s[in.First] = TScriptValue::NewArray(in.Second); break;
        case opStoreElement: {
            TScriptValue& array = s[code[FPc].First];
            ++FPc;
            if (!array.IsArray() || in.First >= static_cast<int>(array.Elements().size()))
                throw EVariantError(QStringLiteral("Variant array index out of bounds"));
            // The value first: an array stored into itself keeps its former elements, never a
            // reference to itself.
            const TScriptValue value = s[in.Second];
            array.MutableElements()[in.First] = value;
            break;
        }
        default: throw ECompilerError(QStringLiteral("Invalid opcode"));
        }
    }
}
