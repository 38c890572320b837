#include "ScriptProgram.h"

#include <QtEndian>
#include <cstring>

namespace {

const QByteArray Header = QByteArrayLiteral("KS1.0");

void PutInt(QByteArray& out, int32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

[[noreturn]] void BadProgram() {
    throw ECompilerError(QStringLiteral("Bad program"));
}

// Untrusted bytes read from the front; running out is a bad program.
class TReader {
public:
    explicit TReader(const QByteArray& bytes) : FBytes(bytes) {}
    qsizetype Left() const { return FBytes.size() - FPos; }
    uint8_t Byte() {
        if (Left() < 1) BadProgram();
        return static_cast<uint8_t>(FBytes[FPos++]);
    }
    int32_t Int() {
        if (Left() < 4) BadProgram();
        const int32_t value = qFromLittleEndian<int32_t>(FBytes.constData() + FPos);
        FPos += 4;
        return value;
    }
    double Double() {
        if (Left() < 8) BadProgram();
        const quint64 bits = qFromLittleEndian<quint64>(FBytes.constData() + FPos);
        FPos += 8;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QByteArray Bytes(qsizetype count) {
        if (count < 0 || Left() < count) BadProgram();
        const QByteArray value = FBytes.mid(FPos, count);
        FPos += count;
        return value;
    }
    // A count of items of at least itemSize bytes each, bounded by the bytes left.
    int Count(qsizetype itemSize) {
        const int32_t count = Int();
        if (count < 0 || static_cast<qsizetype>(count) * itemSize > Left()) BadProgram();
        return count;
    }

private:
    const QByteArray& FBytes;
    qsizetype FPos = 0;
};

bool IsSlot(int32_t value) {
    return value >= 0 && value < SlotCount;
}

// Checks every instruction's operands and marks which instructions are code (the others are
// carriers and argument lists, read by the instruction before them).
std::vector<uint8_t> CheckCode(const TProgramImage& image) {
    const int n = static_cast<int>(image.Code.size());
    const int constants = static_cast<int>(image.Constants.size());
    const int labels = static_cast<int>(image.Labels.size());
    const TFunList& funs = FunList();
    const int providers = DynaVars().Count();
    std::vector<uint8_t> isCode(static_cast<size_t>(n), 0);
    const auto need = [](bool ok) {
        if (!ok) BadProgram();
    };
    const auto isLabel = [&](int32_t v) { return v >= 0 && v < labels; };
    for (int i = 0; i < n;) {
        const TInstruction& in = image.Code[i];
        isCode[i] = 1;
        int data = 0; // instructions that follow as data
        switch (in.Op) {
        case opAdd: case opSub: case opMul: case opIntDiv: case opMod: case opDiv: case opShl: case opShr:
        case opOr: case opXor: case opAnd: case opGreaterEqual: case opEqual: case opLessEqual:
        case opNotEqual: case opGreater: case opLess: case opMove:
            need(IsSlot(in.First) && IsSlot(in.Second));
            break;
        case opNot: case opNegate: case opIncrement: case opDecrement: case opSetObjectFromSlot:
            need(IsSlot(in.First));
            break;
        case opJump:
        case opCallScript: need(isLabel(in.First)); break;
        case opJumpIfFalse: need(IsSlot(in.First) && isLabel(in.Second)); break;
        case opLoadConst: need(IsSlot(in.First) && in.Second >= 0 && in.Second < constants); break;
        case opStop:
        case opReturn:
        case opSetObject: break;
        case opCallHost: {
            need(IsSlot(in.First) && in.Second >= 0 && in.Second < funs.Count());
            const int params = funs.At(in.Second).ParamCount;
            data = (params + 2) / 3;
            need(i + data < n);
            for (int k = 1; k <= data; ++k) {
                const TInstruction& arg = image.Code[i + k];
                need(IsSlot(arg.Op) && IsSlot(arg.First) && IsSlot(arg.Second));
            }
            break;
        }
        case opReadDyna:
        case opWriteDyna:
            need(in.Second >= 0 && in.Second < providers && i + 1 < n && IsSlot(image.Code[i + 1].First));
            data = 1;
            break;
        case opNewArray: need(IsSlot(in.First) && in.Second >= 0 && in.Second <= MaxArrayElements); break;
        case opStoreElement:
            need(in.First >= 0 && in.First <= MaxArrayElements && IsSlot(in.Second) && i + 1 < n &&
                 IsSlot(image.Code[i + 1].First));
            data = 1;
            break;
        default: BadProgram();
        }
        i += 1 + data;
    }
    need(n > 0 && isCode[n - 1] && (image.Code[n - 1].Op == opStop || image.Code[n - 1].Op == opReturn));
    for (int32_t address : image.Labels) need(address >= 0 && address < n && isCode[address]);
    return isCode;
}

} // namespace

QByteArray WriteProgram(const TProgramImage& image, QString* problem) {
    QByteArray out;
    out.append(static_cast<char>(Header.size()));
    out.append(Header);
    PutInt(out, static_cast<int32_t>(image.Constants.size()));
    for (const TScriptValue& value : image.Constants) {
        switch (value.Kind()) {
        case TValueKind::Int:
            out.append(char(1));
            PutInt(out, value.IntValue());
            break;
        case TValueKind::Double: {
            out.append(char(2));
            char bytes[8];
            quint64 bits = 0;
            const double d = value.DoubleValue();
            std::memcpy(&bits, &d, sizeof bits);
            qToLittleEndian(bits, bytes);
            out.append(bytes, 8);
            break;
        }
        case TValueKind::String: {
            const QByteArray text = value.StringValue().toUtf8();
            if (text.size() <= 255) {
                out.append(char(3));
                out.append(static_cast<char>(text.size()));
            } else {
                out.append(char(5));
                PutInt(out, static_cast<int32_t>(text.size()));
            }
            out.append(text);
            break;
        }
        case TValueKind::Bool:
            out.append(char(4));
            out.append(value.BoolValue() ? char(1) : char(0));
            break;
        default:
            if (problem) *problem = QStringLiteral("Unknown variable type");
            return QByteArray();
        }
    }
    PutInt(out, static_cast<int32_t>(image.Labels.size()));
    for (int32_t address : image.Labels) PutInt(out, address);
    PutInt(out, static_cast<int32_t>(image.Code.size()));
    for (const TInstruction& in : image.Code) {
        PutInt(out, in.First);
        PutInt(out, in.Second);
        PutInt(out, in.Op);
    }
    return out;
}

TProgramImage ReadProgram(const QByteArray& bytes) {
    TReader reader(bytes);
    if (reader.Left() < 1 + Header.size() || reader.Byte() != Header.size() || reader.Bytes(Header.size()) != Header)
        throw ECompilerError(QStringLiteral("Bad header"));
    TProgramImage image;
    const int constants = reader.Count(2);
    image.Constants.reserve(static_cast<size_t>(constants));
    for (int i = 0; i < constants; ++i) {
        switch (reader.Byte()) {
        case 1: image.Constants.emplace_back(static_cast<int>(reader.Int())); break;
        case 2: image.Constants.emplace_back(reader.Double()); break;
        case 3: image.Constants.emplace_back(QString::fromUtf8(reader.Bytes(reader.Byte()))); break;
        case 4: image.Constants.emplace_back(reader.Byte() != 0); break;
        case 5: image.Constants.emplace_back(QString::fromUtf8(reader.Bytes(reader.Int()))); break;
        default: throw ECompilerError(QStringLiteral("Unknown reader type"));
        }
    }
    const int labels = reader.Count(4);
    image.Labels.reserve(static_cast<size_t>(labels));
    for (int i = 0; i < labels; ++i) image.Labels.push_back(reader.Int());
    const int count = reader.Count(12);
    image.Code.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TInstruction in;
        in.First = reader.Int();
        in.Second = reader.Int();
        in.Op = reader.Int();
        image.Code.push_back(in);
    }
    CheckCode(image);
    return image;
}

QString DumpProgram(const TProgramImage& image) {
    QString out;
    out += QStringLiteral("constants %1\n").arg(image.Constants.size());
    for (size_t i = 0; i < image.Constants.size(); ++i) {
        const TScriptValue& v = image.Constants[i];
        out += QStringLiteral("  K%1 %2 %3\n").arg(i).arg(TScriptValue::KindName(v.Kind()), v.ToString());
    }
    out += QStringLiteral("labels %1\n").arg(image.Labels.size());
    for (size_t i = 0; i < image.Labels.size(); ++i) out += QStringLiteral("  L%1 -> %2\n").arg(i).arg(image.Labels[i]);
    out += QStringLiteral("instructions %1\n").arg(image.Code.size());
    for (size_t i = 0; i < image.Code.size(); ++i) {
        const TInstruction& in = image.Code[i];
        out += QStringLiteral("  %1: %2 %3 %4\n").arg(i, 4).arg(in.Op, 3).arg(in.First).arg(in.Second);
    }
    return out;
}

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

} // namespace

int TBinProg::ThreadCallDepth() {
    return OpenCalls;
}

TBinProg::TBinProg(const QByteArray& bytes) : TBinProg(ReadProgram(bytes)) {}

TBinProg::TBinProg(TProgramImage image)
    : FImage(std::move(image)), FSlots(SlotCount), FReturnStack(ReturnStackSize), FArgs(ArgumentAreaSize) {
    FIsCode = CheckCode(FImage);
    FFunGeneration = FunList().Generation();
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
        std::vector<int32_t> Returns;
        std::vector<TScriptValue> Args;
        QPointer<QObject> Current;
    };
    const bool nested = FRunning > 0;
    TPlace place;
    if (nested) place = TPlace{FPc, FDepth, FBase, FExecuted, FReturnStack, FArgs, FCurrent};
    const auto restore = [&] {
        --FRunning;
        if (!nested) return;
        FPc = place.Pc;
        FDepth = place.Depth;
        FBase = place.Base;
        FExecuted += place.Executed;
        FReturnStack = std::move(place.Returns);
        FArgs = std::move(place.Args);
        FCurrent = place.Current;
    };
    FStop.store(false, std::memory_order_relaxed);
    FDepth = 0;
    FBase = OpenCalls;
    FExecuted = 0;
    FPc = instruction;
    ++FRunning;
    try {
        Execute();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TBinProg::CallHost(int resultSlot, int routine) {
    const TFunListItem& item = FunList().At(routine);
    const TCallingOut out(FBase + FDepth + 1);
    TScriptValue result;
    TScriptValue* args = FArgs.data();
    if (item.NoParamList) {
        for (TScriptValue& a : FArgs) a.Clear();
        item.Entry(FCurrent.data(), args, MaxHostParams, result);
        FSlots[resultSlot] = std::move(result);
        return;
    }
    const int count = item.ParamCount;
    const TInstruction* data = &FImage.Code[FPc];
    for (int i = 0; i < count; ++i) {
        const TInstruction& in = data[i / 3];
        const int slot = i % 3 == 0 ? in.Op : i % 3 == 1 ? in.First : in.Second;
        args[i] = FSlots[slot];
    }
    FPc += (count + 2) / 3;
    item.Entry(FCurrent.data(), args, count - 1, result);
    FSlots[resultSlot] = std::move(result);
    for (int i = 0; i < count; ++i) {
        if (item.Kinds[i] != pkVariable) continue;
        const TInstruction& in = data[i / 3];
        FSlots[i % 3 == 0 ? in.Op : i % 3 == 1 ? in.First : in.Second] = args[i];
    }
    for (int i = 0; i < count; ++i) args[i].Clear();
}

void TBinProg::Execute() {
    const TInstruction* code = FImage.Code.data();
    TScriptValue* s = FSlots.data();
    const int32_t* labels = FImage.Labels.data();
    const TScriptValue* constants = FImage.Constants.data();
    const uint64_t budget = FBudget ? FBudget : UINT64_MAX;
    for (;;) {
        const TInstruction& in = code[FPc++];
        if ((++FExecuted & 0xFFFF) == 0 && FHook) {
            const TCallingOut out(FBase + FDepth + 1);
            FHook();
        }
        switch (in.Op) {
        case opAdd: ValueAdd(s[in.First], s[in.Second]); break;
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
        case opGreaterEqual: s[in.First] = TScriptValue(ValueCompare(s[in.First], s[in.Second]) >= 0); break;
        case opEqual: s[in.First] = TScriptValue(ValueEquals(s[in.First], s[in.Second])); break;
        case opLessEqual: s[in.First] = TScriptValue(ValueCompare(s[in.First], s[in.Second]) <= 0); break;
        case opNotEqual: s[in.First] = TScriptValue(!ValueEquals(s[in.First], s[in.Second])); break;
        case opGreater: s[in.First] = TScriptValue(ValueCompare(s[in.First], s[in.Second]) > 0); break;
        case opLess: s[in.First] = TScriptValue(ValueCompare(s[in.First], s[in.Second]) < 0); break;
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
            CallHost(in.First, in.Second);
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
        case opCallScript:
            if (FStop.load(std::memory_order_relaxed) || FExecuted >= budget) Stopped();
            if (FBase + FDepth >= ReturnStackSize) throw ECompilerError(QStringLiteral("Stack overflow"));
            FReturnStack[FDepth++] = FPc;
            FPc = labels[in.First];
            break;
        case opReturn:
            if (FDepth == 0) return;
            FPc = FReturnStack[--FDepth];
            break;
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

// ---------------------------------------------------------------- TPCRuner

TPCRuner::TPCRuner(QString source, QObject* owner) : FSource(std::move(source)), FOwner(owner) {}

void TPCRuner::AddObject(const QString& name, QObject* object) {
    AddObjectOfClass(name, object ? QString::fromLatin1(object->metaObject()->className()) : QString(), object);
}

void TPCRuner::AddObjectOfClass(const QString& name, const QString& className, QObject* object) {
    const QString key = name.toUpper();
    for (TNamedObject& named : FNamed)
        if (named.Name == key) {
            // The compiled handles stay: a name keeps its position.
            named.ClassName = className.toUpper();
            named.Object = object;
            FObjectTable[&named - FNamed.data()] = object;
            return;
        }
    FNamed.push_back(TNamedObject{key, className.toUpper(), object});
    FObjectTable.emplace_back(object);
}

void TPCRuner::ClearObjects() {
    // Handles compiled into the program keep their positions: only the objects are let go.
    for (TNamedObject& named : FNamed) named.Object.clear();
    for (QPointer<QObject>& object : FObjectTable) object.clear();
    if (!FProgram) {
        FNamed.clear();
        FObjectTable.clear();
    }
}

void TPCRuner::Execute() {
    if (!FProgram) {
        TPCCompiler compiler(FSource);
        compiler.SetOwner(FOwner);
        compiler.SetNamedObjects(&FNamed);
        QByteArray bytes = compiler.Compile();
        FLastClassParent = compiler.LastClassParent();
        if (FKeepIdents) FIdents = compiler.Identifiers();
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
