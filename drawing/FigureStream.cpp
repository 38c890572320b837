/*
 * Turns figure data into tagged byte fields and back, and looks up figure classes by name. Each
 * field starts with a one-byte tag whose numeric range alone decides how the value after it is
 * laid out, so the writers and ReadFigureField must agree on TagClassOf. ReadFigureField loads the
 * raw bytes into a TFigureField, and the As functions decode them later, on request. Numbers are
 * stored low byte first whatever the machine. The class registry is one shared object that has to
 * be filled before lookups can find anything.
 */
#include "FigureStream.h"

#include "Clipboard.h"
#include "Cp1252.h"
#include "OndaError.h"

#include <algorithm>
#include <cstring>

// ---- Tag classes -------------------------------------------------------------------------

TTagClass TagClassOf(uint8_t tag) {
    // The tests run in ascending order, so each needs only its upper bound: tag 119 is a Byte and
    // tag 120 an Int16. Tags below 20 and from 240 up carry no value.
    if (tag < 20) return TTagClass::None;
    if (tag < 90) return TTagClass::Int32;
    if (tag < 120) return TTagClass::Byte;
    if (tag < 150) return TTagClass::Int16;
    if (tag < 180) return TTagClass::Block;
    if (tag < 220) return TTagClass::Text;
    if (tag < 240) return TTagClass::Double;
    return TTagClass::None;
}

// For the fixed-width classes the answer depends on Class alone, which lets ReadFigureField size
// Data before anything is in it. A Block reports what it holds, and Text reports 0 rather than its
// length.
int TFigureField::Size() const {
    switch (Class) {
    case TTagClass::Int32:
        return 4;
    case TTagClass::Byte:
        return 1;
    case TTagClass::Int16:
        return 2;
    case TTagClass::Double:
        return 8;
    case TTagClass::Block:
        return static_cast<int>(Data.size());
    case TTagClass::Text:
    case TTagClass::None:
        return 0;
    }
    return 0;
}

// Int16 is widened without a sign: bytes FF FF give 65535, not -1, matching the unsigned value
// WriteTagWord takes. Data too short for its class, and classes that hold no integer, give 0.
int32_t TFigureField::AsInt() const {
    const auto* b = reinterpret_cast<const uint8_t*>(Data.constData());
    switch (Class) {
    case TTagClass::Int32:
        if (Data.size() < 4) return 0;
        return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                    uint32_t(b[3]) << 24);
    case TTagClass::Byte:
        return Data.isEmpty() ? 0 : b[0];
    case TTagClass::Int16:
        return Data.size() < 2 ? 0 : int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8);
    default:
        return 0;
    }
}

double TFigureField::AsDouble() const {
    if (Class != TTagClass::Double || Data.size() < 8) return 0;
    uint64_t bits = 0;
    // Starts at the last byte because the lowest one is stored first; each shift moves the earlier
    // bytes up.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | static_cast<uint8_t>(Data[i]);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString TFigureField::AsText() const {
    return Class == TTagClass::Text ? Cp1252::Decode(Data) : QString();
}

// ---- Stream functions --------------------------------------------------------------------

bool ReadZString(TStream& stream, QString& text) {
    // A stream in memory gives the text at once.
    if (const std::optional<THeldText> held = HeldTextAt(stream)) {
        text = Cp1252::DecodeShared(held->Start, held->Length);
        // The zero is stepped over only when there is one: 5 bytes of text at position 10 leave
        // the stream at 16 with a terminator and at 15 without. The text is set in both cases; the
        // result tells them apart.
        stream.SetPosition(held->At + held->Length + (held->Terminated ? 1 : 0));
        return held->Terminated;
    }
    QByteArray bytes;
    const bool terminated = stream.ReadUpToZero(bytes);
    text = Cp1252::DecodeShared(bytes.constData(), bytes.size());
    return terminated;
}

// No length is stored, so the closing zero is the only thing that tells a reader where the text
// ends.
void WriteZString(TStream& stream, const QString& text) {
    const QByteArray bytes = Cp1252::Encode(text);
    stream.WriteBuffer(bytes.constData(), bytes.size());
    const char nul = 0;
    stream.WriteBuffer(&nul, 1);
}

// No count goes into the stream, so count must equal the width TagClassOf implies for this tag.
// One byte written under tag 120 would make the reader take the next field's tag as the second
// half of the number.
void WriteTagBytes(uint8_t tag, TStream& stream, const void* buffer, int count) {
    stream.WriteBuffer(&tag, 1);
    stream.WriteBuffer(buffer, count);
}

// Going through unsigned keeps the shifts well defined for negative values. 258 is written as 02
// 01 00 00 and -1 as four FF bytes.
void WriteTagInt(uint8_t tag, TStream& stream, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteTagBytes(tag, stream, b, 4);
}

void WriteTagByte(uint8_t tag, TStream& stream, uint8_t value) {
    WriteTagBytes(tag, stream, &value, 1);
}

void WriteTagWord(uint8_t tag, TStream& stream, uint16_t value) {
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    WriteTagBytes(tag, stream, b, 2);
}

void WriteTagDouble(uint8_t tag, TStream& stream, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(bits >> (8 * i));
    WriteTagBytes(tag, stream, b, 8);
}

void WriteTagText(uint8_t tag, TStream& stream, const QString& text) {
    stream.WriteBuffer(&tag, 1);
    WriteZString(stream, text);
}

namespace {

void WriteU32(TStream& stream, uint32_t value) {
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    stream.WriteBuffer(b, 4);
}

} // namespace

// Each byte is widened to 32 unsigned bits before shifting; as a plain int, a high byte of 80 or
// more in hex would run into the sign bit.
uint32_t ReadU32(TStream& stream) {
    uint8_t b[4];
    stream.ReadBuffer(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The count lets a reader take bytes of any value, zeros included. A 3-byte block occupies 8
// bytes: tag, four for the count, then the data.
void WriteTagBlock(uint8_t tag, TStream& stream, const void* buffer, uint32_t count) {
    stream.WriteBuffer(&tag, 1);
    WriteU32(stream, count);
    stream.WriteBuffer(buffer, count);
}

// Writes the whole block wherever its position stands, and leaves that position at the end.
void WriteTagStream(uint8_t tag, TStream& stream, TMemoryStream& block) {
    const QByteArray& bytes = block.Bytes();
    WriteTagBlock(tag, stream, bytes.constData(), static_cast<uint32_t>(bytes.size()));
    block.Seek(0, TSeekOrigin::End);
}

void CopyStreamBytes(TStream& source, TStream& destination, int64_t count) {
    // Copied in bounded pieces: a damaged count never allocates more than one piece.
    constexpr int64_t Piece = 64 * 1024;
    QByteArray buffer;
    // 150000 bytes go as 65536, 65536 and 18928. A zero or negative count copies nothing.
    while (count > 0) {
        const int64_t n = std::min(count, Piece);
        buffer.resize(n);
        source.ReadBuffer(buffer.data(), n);
        destination.WriteBuffer(buffer.constData(), n);
        count -= n;
    }
}

void StreamToClipboard(TMemoryStream& stream, const QString& format) {
    Clipboard().Put(RegisterClipboardFormat(format), stream.Bytes());
}

void ClipboardToStream(TMemoryStream& stream, const QString& format) {
    const std::optional<QByteArray> bytes = Clipboard().Take(RegisterClipboardFormat(format));
    // Without data in this format the stream keeps both its contents and its position.
    if (!bytes) return;
    // Clipboard bytes go after whatever the stream already holds, and the rewind below then puts
    // the reader at the very start, before any older contents.
    stream.Seek(0, TSeekOrigin::End);
    stream.WriteBuffer(bytes->constData(), bytes->size());
    stream.SetPosition(0);
}

bool ReadFigureField(TStream& stream, TFigureField& field) {
    uint8_t tag = 0;
    // Running out of bytes where a tag would start is the normal end and leaves field untouched;
    // damage inside a block or text throws instead.
    if (stream.Read(&tag, 1) != 1) return false;
    field.Tag = tag;
    field.Class = TagClassOf(tag);
    field.Data.clear();
    switch (field.Class) {
    case TTagClass::None:
        break;
    case TTagClass::Int32:
    case TTagClass::Byte:
    case TTagClass::Int16:
    case TTagClass::Double: {
        // Size works here because Class has just been set.
        const int width = field.Size();
        field.Data.resize(width);
        stream.ReadBuffer(field.Data.data(), width);
        break;
    }
    case TTagClass::Block: {
        const uint32_t count = ReadU32(stream);
        // Checked before the resize, so a damaged count cannot ask for up to 4 GB. A block ending
        // exactly at the end of the stream passes.
        if (int64_t(count) > stream.Size() - stream.Position()) throw EStreamError();
        field.Data.resize(count);
        stream.ReadBuffer(field.Data.data(), count);
        break;
    }
    case TTagClass::Text:
        // Unlike ReadZString, which returns what it found, a missing terminator is an error here.
        if (!stream.ReadUpToZero(field.Data)) throw EStreamError();
        break;
    }
    return true;
}

// ---- Figure-class registry ---------------------------------------------------------------

bool TFigureClassRegistry::Add(const TFigureClass& figureClass) {
    // The comparison is case-sensitive and the first registration wins; a repeat changes nothing
    // and returns false.
    for (const TFigureClass& c : FClasses)
        if (c.Name == figureClass.Name) return false;
    FClasses.push_back(figureClass);
    return true;
}

const TFigureClass* TFigureClassRegistry::Find(const QString& name) const {
    for (auto it = FClasses.rbegin(); it != FClasses.rend(); ++it)
        if (it->Name == name) return &*it;
    return nullptr;
}

// Ignores case, unlike Find. Add accepts names that differ only in case, and searching from the
// back then picks the one added last.
const TFigureClass* TFigureClassRegistry::FindTool(const QString& name) const {
    for (auto it = FClasses.rbegin(); it != FClasses.rend(); ++it)
        if (it->Name.compare(name, Qt::CaseInsensitive) == 0) return &*it;
    return nullptr;
}

TFigureClassRegistry& FigureClasses() {
    // Built on the first call, so it can be used even while other static objects are being
    // initialised.
    static TFigureClassRegistry registry;
    return registry;
}

// ---- Standard classes --------------------------------------------------------------------

#include "EditTools.h"
#include "DimLines.h"
#include "Ellipses.h"
#include "Groups.h"
#include "Lines.h"
#include "MathGraph.h"
#include "PictureFigures.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "RichTextFigures.h"
#include "TextFigure.h"

// Calling this again is harmless, since Add refuses names already present; for the same reason a
// class registered earlier under one of these names stays in place. The strings are the lookup
// keys, so they must keep matching the names callers pass to Find, letter case included.
void RegisterStandardFigureClasses() {
    TFigureClassRegistry& registry = FigureClasses();
    registry.Add(MakeFigureClass<TLine>(QStringLiteral("TLine")));
    registry.Add(MakeFigureClass<TPolyline>(QStringLiteral("TPolyline")));
    registry.Add(MakeFigureClass<TEllipse>(QStringLiteral("TEllipse")));
    registry.Add(MakeFigureClass<TArc>(QStringLiteral("TArc")));
    registry.Add(MakeFigureClass<TCircle>(QStringLiteral("TCircle")));
    registry.Add(MakeFigureClass<TRectangle>(QStringLiteral("TRectangle")));
    registry.Add(MakeFigureClass<TVertex>(QStringLiteral("TVertex")));
    registry.Add(MakeFigureClass<TBMPObject>(QStringLiteral("TBMPObject")));
    registry.Add(MakeFigureClass<TText>(QStringLiteral("TText")));
    registry.Add(MakeFigureClass<TFigureGrp>(QStringLiteral("TFigureGrp")));
    registry.Add(MakeFigureClass<TBlock>(QStringLiteral("TBlock")));
    registry.Add(MakeFigureClass<TRotate>(QStringLiteral("TRotate")));
    registry.Add(MakeFigureClass<TMove>(QStringLiteral("TMove")));
    registry.Add(MakeFigureClass<TDuplicate>(QStringLiteral("TDuplicate")));
    registry.Add(MakeFigureClass<TMirror>(QStringLiteral("TMirror")));
    registry.Add(MakeFigureClass<TArrayPol>(QStringLiteral("TArrayPol")));
    registry.Add(MakeFigureClass<TArrayRect>(QStringLiteral("TArrayRect")));
    registry.Add(MakeFigureClass<TRichText>(QStringLiteral("TRichText")));
    registry.Add(MakeFigureClass<TOLEObject>(QStringLiteral("TOLEObject")));
    registry.Add(MakeFigureClass<TMathGraph>(QStringLiteral("TMathGraph")));
    registry.Add(MakeFigureClass<TWMFObject>(QStringLiteral("TWMFObject")));
    registry.Add(MakeFigureClass<THDimLine>(QStringLiteral("THDimLine")));
    registry.Add(MakeFigureClass<TVDimLine>(QStringLiteral("TVDimLine")));
    registry.Add(MakeFigureClass<TADimLine>(QStringLiteral("TADimLine")));
}
