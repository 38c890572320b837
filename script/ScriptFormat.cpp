// The binary program format: the writer, the checking reader and the dump.

#include "ScriptFormat.h"

#include "ScriptRegistry.h"

#include <QtEndian>
#include <cstring>

namespace {

// Turns a program image into bytes and back, and decides whether an image may run. WriteProgram
// puts out the header, constants, labels and instructions in that order, and ReadProgram takes
// them back in the same order through a TReader whose position only moves forward. ReadProgram
// ends with CheckProgram, which walks the instructions once, tests their operands against the slot
// limits, tables and registries, and marks which are code. Reading and checking fail by raising
// ECompilerError, while the writer fails by returning an empty array. DumpProgram lists an image
// without checking it.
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
        // The cast keeps a byte above 127 positive where char is signed, so a string length of 200
        // stays 200.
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
        // The byte order is settled on an integer first, then the bits are copied into the double
        // unchanged.
        const quint64 bits = qFromLittleEndian<quint64>(FBytes.constData() + FPos);
        FPos += 8;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QByteArray Bytes(qsizetype count) {
        // A negative count must be refused here, because mid takes a length of -1 as "up to the
        // end".
        if (count < 0 || Left() < count) BadProgram();
        const QByteArray value = FBytes.mid(FPos, count);
        FPos += count;
        return value;
    }
    // A count of items of at least itemSize bytes each, bounded by the bytes left.
    int Count(qsizetype itemSize) {
        const int32_t count = Int();
        // The product is taken in qsizetype, wider than the count on 64-bit platforms. With 24
        // bytes left and items of 12, a count of 2 passes and 3 fails, so callers reserve no more
        // items than the input could hold.
        if (count < 0 || static_cast<qsizetype>(count) * itemSize > Left()) BadProgram();
        return count;
    }

private:
    // Only a reference is held, so the byte array must outlive the reader.
    const QByteArray& FBytes;
    qsizetype FPos = 0;
};

bool IsSlot(int32_t value) {
    return value >= 0 && value < SlotCount;
}

} // namespace

std::vector<uint8_t> CheckProgram(const TProgramImage& image) {
    const int n = static_cast<int>(image.Code.size());
    const int constants = static_cast<int>(image.Constants.size());
    const int labels = static_cast<int>(image.Labels.size());
    const TFunList& funs = FunList();
    const int providers = DynaVars().Count();
    // Starts as all data; the walk marks only the instructions it lands on.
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
        case opLoadConst:
            need(IsSlot(in.First) && in.Second >= 0 && in.Second < constants);
            break;
        case opReturn:
            // The routine's own slots, as a range (empty in programs that name none).
            need(in.First >= 0 && in.First <= in.Second && in.Second <= SlotCount);
            break;
        case opStop:
        case opSetObject: break;
        case opCallHost: {
            need(IsSlot(in.First) && in.Second >= 0 && in.Second < funs.Count());
            const int params = funs.At(in.Second).ParamCount;
            // Three slots fit in one instruction, rounded up: 4 parameters take (4 + 2) / 3 = 2
            // instructions, and none take 0.
            data = (params + 2) / 3;
            // The whole list must lie inside the program before the loop reads it.
            need(i + data < n);
            for (int k = 1; k <= data; ++k) {
                const TInstruction& arg = image.Code[i + k];
                // All three fields must be slots, even those beyond the last parameter: with 4
                // parameters, the two spare fields are checked too.
                need(IsSlot(arg.Op) && IsSlot(arg.First) && IsSlot(arg.Second));
            }
            break;
        }
        case opAppend:
            need(IsSlot(in.First) && in.Second >= 1 && in.Second <= MaxAppendTerms);
            data = (in.Second + 2) / 3;
            need(i + data < n);
            for (int k = 0; k < in.Second; ++k) {
                const TInstruction& term = image.Code[i + 1 + k / 3];
                // Slots are taken in the order Op, First, Second. Term k = 4 is in the second data
                // instruction (4 / 3 = 1) and in its First (4 % 3 = 1). Unlike a host call's list,
                // spare fields are not looked at.
                need(IsSlot(k % 3 == 0 ? term.Op : k % 3 == 1 ? term.First : term.Second));
            }
            break;
        case opReadDyna:
        case opWriteDyna:
            // Second picks the provider, and the First of the instruction after it names the slot
            // read into or written from.
            need(in.Second >= 0 && in.Second < providers && i + 1 < n && IsSlot(image.Code[i + 1].First));
            data = 1;
            break;
        case opNewArray: need(IsSlot(in.First) && in.Second >= 0 && in.Second <= MaxArrayElements); break;
        case opStoreElement:
            // First is the element's index. The array itself is known only when the step runs, and
            // the interpreter then compares the index with its size.
            need(in.First >= 0 && in.First <= MaxArrayElements && IsSlot(in.Second) && i + 1 < n &&
                 IsSlot(image.Code[i + 1].First));
            data = 1;
            break;
        default: BadProgram();
        }
        // Stepping over the data keeps a slot number held in its Op from being taken for an
        // operation.
        i += 1 + data;
    }
    // The last instruction must be code, not data whose Op happens to equal opStop, so that
    // execution cannot run past the end.
    need(n > 0 && isCode[n - 1] && (image.Code[n - 1].Op == opStop || image.Code[n - 1].Op == opReturn));
    // Done after the walk, since a label may point forward and isCode is complete only now.
    for (int32_t address : image.Labels) need(address >= 0 && address < n && isCode[address]);
    return isCode;
}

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
            // The size counts UTF-8 bytes, not characters: 200 characters of two bytes each make
            // 400 and take the long form.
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
            // What was written so far is dropped. An empty result can only mean failure, as a
            // written program has at least its header.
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
    // The length is tested first, so input too short for the header raises "Bad header" and not
    // the reader's "Bad program".
    if (reader.Left() < 1 + Header.size() || reader.Byte() != Header.size() || reader.Bytes(Header.size()) != Header)
        throw ECompilerError(QStringLiteral("Bad header"));
    TProgramImage image;
    // The smallest constant takes two bytes: a kind byte and a boolean, or a kind byte and the
    // zero length of an empty string.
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
    // Needs all three tables in place, since operands refer to constants and labels. The code map
    // it returns is not kept here.
    CheckProgram(image);
    return image;
}

QString DumpProgram(const TProgramImage& image) {
    QString out;
    out += QStringLiteral("constants %1\n").arg(image.Constants.size());
    for (size_t i = 0; i < image.Constants.size(); ++i) {
        const TScriptValue& v = image.Constants[i];
        // The kind and the text are filled in by one call, so a "%1" inside a script's string is
        // not taken as a place to fill.
        out += QStringLiteral("  K%1 %2 %3\n").arg(i).arg(TScriptValue::KindName(v.Kind()), v.ToString());
    }
    out += QStringLiteral("labels %1\n").arg(image.Labels.size());
    for (size_t i = 0; i < image.Labels.size(); ++i) out += QStringLiteral("  L%1 -> %2\n").arg(i).arg(image.Labels[i]);
    out += QStringLiteral("instructions %1\n").arg(image.Code.size());
    // Data instructions are listed like the others, so their operation column may show a slot
    // number.
    for (size_t i = 0; i < image.Code.size(); ++i) {
        const TInstruction& in = image.Code[i];
        out += QStringLiteral("  %1: %2 %3 %4\n").arg(i, 4).arg(in.Op, 3).arg(in.First).arg(in.Second);
    }
    return out;
}
