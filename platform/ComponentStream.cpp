/*
 * Writes and reads a tree of components as a compact binary stream: a value is a type byte
 * followed by its payload, numbers are little-endian, and lists end with a zero byte. An object is
 * stored as an optional prefix, class name, name, properties and children; a record puts the
 * signature in front. Writer and reader recurse in step and count nesting against the same
 * MaxNesting, so layout and depth counting have to change on both sides together. The reader works
 * on a byte array with one position, and Sync carries that position back to the stream it came
 * from.
 */
#include "ComponentStream.h"

#include "Cp1252.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

EComponentStreamError::EComponentStreamError(const QString& what, int64_t offset)
    : EOndaError(QStringLiteral("Damaged component stream at byte %1: %2").arg(offset).arg(what)) {}

QString ValueTypeName(int type) {
    // Indexed by the number of the type, so the order must follow TValueType and the table needs
    // an entry for each number up to LastValueType.
    static const char* const names[] = {"Null",    "List",  "Int8",       "Int16",  "Int32",    "Extended",
                                        "String",  "Ident", "False",      "True",   "Binary",   "Set",
                                        "LString", "Nil",   "Collection", "Single", "Currency", "Date",
                                        "WString", "Int64", "Utf8String"};
    if (type < 0 || type > LastValueType) return QStringLiteral("#%1").arg(type);
    return QString::fromLatin1(names[type]);
}

// ---- extended reals

double ExtendedToDouble(const unsigned char bytes[10]) {
    // Bytes 0 to 7 are the mantissa, lowest byte first, with its integer bit stored explicitly at
    // the top; bytes 8 and 9 hold the sign and a 15-bit exponent.
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | bytes[i];
    const unsigned signExponent = unsigned(bytes[8]) | (unsigned(bytes[9]) << 8);
    const bool negative = (signExponent & 0x8000u) != 0;
    const int exponent = int(signExponent & 0x7FFFu);
    double value = 0;
    // The top exponent marks infinity or NaN. The shift drops the integer bit, so only the
    // fraction decides between them. Otherwise the value is the mantissa times 2^(exponent - 16383
    // - 63): for 1.0 the mantissa is 2^63 and the exponent 16383, giving 2^63 * 2^-63. A value
    // beyond the range of double becomes infinity.
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::quiet_NaN();
    else if (mantissa != 0)
        value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

void DoubleToExtended(double value, unsigned char bytes[10]) {
    uint64_t mantissa = 0;
    unsigned exponent = 0;
    // signbit also sees the sign of -0.0, which a comparison with zero would miss; a zero keeps
    // mantissa and exponent 0 but not necessarily a clear sign bit.
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        mantissa = 0xC000000000000000ull;
        exponent = 0x7FFF;
    } else if (std::isinf(value)) {
        mantissa = 0x8000000000000000ull;
        exponent = 0x7FFF;
    } else if (value != 0) {
        int e = 0;
        // frexp normalises, so scaling by 2^64 always sets the top mantissa bit. For 1.0 it gives
        // 0.5 and e = 1: the mantissa is 2^63 and the exponent 1 + 16382 = 16383, as
        // ExtendedToDouble expects.
        const double fraction = std::frexp(std::fabs(value), &e); // [0.5, 1)
        // At most 53 significant bits: exact in 64.
        mantissa = uint64_t(std::ldexp(fraction, 64));
        exponent = unsigned(e + 16382);
    }
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(mantissa >> (8 * i));
    const unsigned signExponent = exponent | (negative ? 0x8000u : 0u);
    bytes[8] = static_cast<unsigned char>(signExponent & 0xFF);
    bytes[9] = static_cast<unsigned char>(signExponent >> 8);
}

// ---- values

TStreamValue TStreamValue::OfInteger(int64_t value) {
    // Takes the narrowest type that holds the number: 127 is an Int8, 128 an Int16, 40000 an
    // Int32. WriteInteger relies on this choice for the payload width.
    TStreamValue v;
    if (value >= INT8_MIN && value <= INT8_MAX)
        v.Type = TValueType::Int8;
    else if (value >= INT16_MIN && value <= INT16_MAX)
        v.Type = TValueType::Int16;
    else if (value >= INT32_MIN && value <= INT32_MAX)
        v.Type = TValueType::Int32;
    else
        v.Type = TValueType::Int64;
    v.Integer = value;
    return v;
}

TStreamValue TStreamValue::OfBoolean(bool value) {
    TStreamValue v;
    v.Type = value ? TValueType::True : TValueType::False;
    return v;
}

TStreamValue TStreamValue::OfReal(double value) {
    TStreamValue v;
    v.Type = TValueType::Extended;
    v.Real = value;
    return v;
}

namespace {

// The type a text is written with: cp1252 when its bytes give the text back.
TValueType ComponentTextType(const QString& text, QByteArray& bytes) {
    // The round trip through cp1252 shows whether any character was lost; if so, the text goes out
    // as UTF-8. A String has a one-byte length, so 255 bytes is its limit and 256 bytes make an
    // LString.
    bytes = Cp1252::Encode(text);
    if (bytes.size() != text.size() || Cp1252::Decode(bytes) != text) {
        bytes = text.toUtf8();
        return TValueType::Utf8String;
    }
    return bytes.size() <= 255 ? TValueType::String : TValueType::LString;
}

} // namespace

// Only the type is taken from the encoding; the encoded bytes are dropped, and WriteText encodes
// the text again.
TStreamValue TStreamValue::OfText(const QString& text) {
    TStreamValue v;
    QByteArray bytes;
    v.Type = ComponentTextType(text, bytes);
    v.Text = text;
    return v;
}

TStreamValue TStreamValue::OfIdent(const QByteArray& name) {
    TStreamValue v;
    v.Type = TValueType::Ident;
    v.Bytes = name;
    return v;
}

TStreamValue TStreamValue::OfBinary(const QByteArray& bytes) {
    TStreamValue v;
    v.Type = TValueType::Binary;
    v.Bytes = bytes;
    return v;
}

TStreamValue TStreamValue::OfSet(const QList<QByteArray>& names) {
    TStreamValue v;
    v.Type = TValueType::Set;
    v.Names = names;
    return v;
}

bool TStreamValue::IsInteger() const {
    return Type == TValueType::Int8 || Type == TValueType::Int16 || Type == TValueType::Int32 ||
           Type == TValueType::Int64;
}

bool TStreamValue::IsText() const {
    return Type == TValueType::String || Type == TValueType::LString || Type == TValueType::WString ||
           Type == TValueType::Utf8String;
}

// Currency counts neither as real nor as integer here, although its amount is held in Integer as
// ten-thousandths. Code that wants any number has to test for it separately.
bool TStreamValue::IsReal() const {
    return Type == TValueType::Extended || Type == TValueType::Single || Type == TValueType::Date;
}

// The type is part of the value, so an Int8 5 differs from an Int16 5. Reals compare by Real
// alone, and two NaNs count as equal, which plain == would deny.
bool TStreamValue::operator==(const TStreamValue& other) const {
    if (Type != other.Type) return false;
    if (IsReal()) return Real == other.Real || (std::isnan(Real) && std::isnan(other.Real));
    return Integer == other.Integer && Text == other.Text && Bytes == other.Bytes && Names == other.Names &&
           Items == other.Items && Records == other.Records;
}

// Compares names byte for byte, case included, and returns the first match. The pointer leads into
// Properties, so it is good only while that list is left unchanged.
const TStreamValue* TStreamObject::Property(const QByteArray& name) const {
    for (const TStreamProperty& p : Properties)
        if (p.Name == name) return &p.Value;
    return nullptr;
}

// ---- writer

namespace {

template <typename T> void ComponentPutLE(QByteArray& out, T value) {
    using U = std::make_unsigned_t<T>;
    // Working on the unsigned bits keeps the shifts free of sign extension: int16_t -2 becomes
    // 0xFFFE and is stored as FE FF.
    const U bits = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        out.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

} // namespace

void TComponentWriter::WriteType(TValueType type) {
    const auto byte = static_cast<uint8_t>(type);
    WriteBytes(&byte, 1);
}

// Lengths are signed 32-bit on the stream, so a longer value is refused rather than cut by the
// cast. A length of 300 is stored as 2C 01 00 00.
void TComponentWriter::WriteLength(int64_t length) {
    if (length > INT32_MAX)
        throw EComponentStreamError(
            QStringLiteral("A value of %1 bytes is too long to be stored").arg(length));
    QByteArray out;
    ComponentPutLE<int32_t>(out, int32_t(length));
    WriteBytes(out.constData(), out.size());
}

void TComponentWriter::WriteSignature() {
    WriteBytes(ComponentSignature, 4);
}

// Without flags nothing is written, as the reader takes a missing prefix for flags 0. Flags share
// a byte with the 0xF0 mark, so only the low four bits are available: flags 2 are written as 0xF2.
// The child position follows only when its flag is set.
void TComponentWriter::WritePrefix(uint8_t flags, int64_t childPos) {
    if (flags == 0) return;
    if (flags > 0x0F) throw EComponentStreamError(QStringLiteral("Unknown filer flags %1").arg(flags));
    const uint8_t byte = 0xF0 | flags;
    WriteBytes(&byte, 1);
    if (flags & ffChildPos) WriteInteger(childPos);
}

// One length byte and then the bytes, without a type byte. A length of 0 gives the single zero
// byte that also ends property lists and sets, so callers refuse empty names where those would be
// misread.
void TComponentWriter::WriteShortString(const QByteArray& bytes) {
    if (bytes.size() > 255)
        throw EComponentStreamError(QStringLiteral("The name \"%1...\" is longer than 255 bytes")
                                        .arg(QString::fromLatin1(bytes.left(20))));
    const auto length = static_cast<uint8_t>(bytes.size());
    WriteBytes(&length, 1);
    WriteBytes(bytes.constData(), bytes.size());
}

// Type byte and payload are gathered first and written together. The width comes from the value:
// 300 goes out as the Int16 type and the bytes 2C 01.
void TComponentWriter::WriteInteger(int64_t value) {
    const TStreamValue v = TStreamValue::OfInteger(value);
    QByteArray out;
    out.append(static_cast<char>(v.Type));
    switch (v.Type) {
    case TValueType::Int8:
        ComponentPutLE<int8_t>(out, int8_t(value));
        break;
    case TValueType::Int16:
        ComponentPutLE<int16_t>(out, int16_t(value));
        break;
    case TValueType::Int32:
        ComponentPutLE<int32_t>(out, int32_t(value));
        break;
    default:
        ComponentPutLE<int64_t>(out, value);
        break;
    }
    WriteBytes(out.constData(), out.size());
}

void TComponentWriter::WriteReal(double value) {
    unsigned char bytes[11];
    bytes[0] = static_cast<unsigned char>(TValueType::Extended);
    DoubleToExtended(value, bytes + 1);
    WriteBytes(bytes, 11);
}

void TComponentWriter::WriteSingle(float value) {
    QByteArray out;
    out.append(static_cast<char>(TValueType::Single));
    ComponentPutLE<int32_t>(out, std::bit_cast<int32_t>(value));
    WriteBytes(out.constData(), out.size());
}

// The amount is a whole number of ten-thousandths, so 12345 stands for 1.2345 and no rounding
// takes place.
void TComponentWriter::WriteCurrency(int64_t tenThousandths) {
    QByteArray out;
    out.append(static_cast<char>(TValueType::Currency));
    ComponentPutLE<int64_t>(out, tenThousandths);
    WriteBytes(out.constData(), out.size());
}

void TComponentWriter::WriteDate(double value) {
    QByteArray out;
    out.append(static_cast<char>(TValueType::Date));
    ComponentPutLE<int64_t>(out, std::bit_cast<int64_t>(value));
    WriteBytes(out.constData(), out.size());
}

void TComponentWriter::WriteText(const QString& text) {
    QByteArray bytes;
    const TValueType type = ComponentTextType(text, bytes);
    WriteType(type);
    // A String has a one-byte length; LString and Utf8String both have a four-byte one, counted in
    // encoded bytes and not in characters.
    if (type == TValueType::String) {
        const auto length = static_cast<uint8_t>(bytes.size());
        WriteBytes(&length, 1);
    } else {
        WriteLength(bytes.size());
    }
    WriteBytes(bytes.constData(), bytes.size());
}

void TComponentWriter::WriteWideText(const QString& text) {
    WriteType(TValueType::WString);
    // The length counts UTF-16 units, not bytes: three units are stored as the length 3 followed
    // by six bytes.
    WriteLength(text.size());
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text)
        ComponentPutLE<uint16_t>(out, c.unicode());
    WriteBytes(out.constData(), out.size());
}

void TComponentWriter::WriteIdent(const QByteArray& name) {
    if (name.isEmpty()) throw EComponentStreamError(QStringLiteral("An identifier cannot be empty"));
    WriteType(TValueType::Ident);
    WriteShortString(name);
}

void TComponentWriter::WriteBinary(const QByteArray& bytes) {
    WriteType(TValueType::Binary);
    WriteLength(bytes.size());
    WriteBytes(bytes.constData(), bytes.size());
}

void TComponentWriter::WriteSet(const QList<QByteArray>& names) {
    WriteType(TValueType::Set);
    for (const QByteArray& name : names) {
        // An empty name is what ends a set, so an unnamed element would cut the set short and
        // leave its other names to be read as something else.
        if (name.isEmpty()) throw EComponentStreamError(QStringLiteral("A set element cannot be unnamed"));
        WriteShortString(name);
    }
    WriteShortString(QByteArray());
}

void TComponentWriter::WriteValue(const TStreamValue& value) {
    WriteValueAt(value, 0);
}

// The name has no type byte, and an empty one would read as the end of the property list.
void TComponentWriter::WriteProperty(const QByteArray& name, const TStreamValue& value) {
    if (name.isEmpty()) throw EComponentStreamError(QStringLiteral("A property cannot be unnamed"));
    WriteShortString(name);
    WriteValue(value);
}

// Depth starts at 0 for a value written alone and at one more than the object's depth for a
// property. Each list level adds 1, and a value inside a collection's record adds 2, for the
// collection and the record. ReadValueAt counts the same way, so both sides accept the same
// nesting.
void TComponentWriter::WriteValueAt(const TStreamValue& value, int depth) {
    if (depth >= TComponentReader::MaxNesting)
        throw EComponentStreamError(
            QStringLiteral("Values nested deeper than %1 levels").arg(TComponentReader::MaxNesting));
    switch (value.Type) {
    case TValueType::Null:
        // A zero byte in the place of a value is read as the end of the enclosing list.
        throw EComponentStreamError(QStringLiteral("A Null value cannot be written on its own"));
    case TValueType::List:
        WriteListBegin();
        for (const TStreamValue& item : value.Items)
            WriteValueAt(item, depth + 1);
        WriteListEnd();
        return;
    case TValueType::Int8:
    case TValueType::Int16:
    case TValueType::Int32:
    case TValueType::Int64:
        // The width is chosen again from the number, so a value marked Int32 that holds 5 is
        // written as an Int8.
        WriteInteger(value.Integer);
        return;
    case TValueType::Extended:
        WriteReal(value.Real);
        return;
    case TValueType::String:
    case TValueType::LString:
    case TValueType::Utf8String:
        // Like integers, texts get their type afresh from the content; only WString keeps its own
        // form.
        WriteText(value.Text);
        return;
    case TValueType::WString:
        WriteWideText(value.Text);
        return;
    case TValueType::Ident:
        WriteIdent(value.Bytes);
        return;
    case TValueType::False:
    case TValueType::True:
    case TValueType::Nil:
        WriteType(value.Type);
        return;
    case TValueType::Binary:
        WriteBinary(value.Bytes);
        return;
    case TValueType::Set:
        WriteSet(value.Names);
        return;
    case TValueType::Collection:
        // A collection is its type byte, then for each record a list of name and value pairs with
        // its own end, then one more end for the collection itself. No order numbers are written
        // before the records.
        WriteType(TValueType::Collection);
        for (const std::vector<TStreamProperty>& record : value.Records) {
            // Checked here as well because a record without properties never reaches the check in
            // WriteValueAt.
            if (depth + 1 >= TComponentReader::MaxNesting)
                throw EComponentStreamError(
                    QStringLiteral("Values nested deeper than %1 levels").arg(TComponentReader::MaxNesting));
            WriteListBegin();
            for (const TStreamProperty& p : record) {
                if (p.Name.isEmpty())
                    throw EComponentStreamError(QStringLiteral("A property cannot be unnamed"));
                WriteShortString(p.Name);
                WriteValueAt(p.Value, depth + 2);
            }
            WriteListEnd();
        }
        WriteListEnd();
        return;
    case TValueType::Single:
        // A Single that came from the reader was widened from float, so narrowing it again gives
        // back the same number.
        WriteSingle(float(value.Real));
        return;
    case TValueType::Currency:
        WriteCurrency(value.Integer);
        return;
    case TValueType::Date:
        WriteDate(value.Real);
        return;
    }
    throw EComponentStreamError(QStringLiteral("Unknown value type %1").arg(int(value.Type)));
}

void TComponentWriter::WriteObject(const TStreamObject& object) {
    WriteObjectAt(object, 0);
}

// Fixed order: prefix, class name, name, properties, end, children, end. The name may be empty
// because its place is fixed; the class name may not, since a zero byte there would end the
// parent's list of children.
void TComponentWriter::WriteObjectAt(const TStreamObject& object, int depth) {
    if (depth >= TComponentReader::MaxNesting)
        throw EComponentStreamError(
            QStringLiteral("Objects nested deeper than %1 levels").arg(TComponentReader::MaxNesting));
    if (object.ClassName.isEmpty())
        throw EComponentStreamError(QStringLiteral("An object needs a class name"));
    WritePrefix(object.Flags, object.ChildPos);
    // A class name of 240 bytes or more begins like filer flags: an empty prefix before it says
    // that it is none.
    if (object.Flags == 0 && object.ClassName.size() >= 0xF0) {
        // A 240-byte class name has the length byte 0xF0, which ReadPrefix would consume as a
        // prefix. With this byte in front it takes that one instead and leaves the length alone.
        // Objects with flags already have a prefix.
        const uint8_t noFlags = 0xF0;
        WriteBytes(&noFlags, 1);
    }
    WriteShortString(object.ClassName);
    WriteShortString(object.Name);
    for (const TStreamProperty& p : object.Properties) {
        if (p.Name.isEmpty()) throw EComponentStreamError(QStringLiteral("A property cannot be unnamed"));
        WriteShortString(p.Name);
        WriteValueAt(p.Value, depth + 1);
    }
    WriteListEnd();
    // Children follow one another without a list mark. Each starts with a prefix or a class name
    // length, neither of which is zero, so the zero after the last one is unambiguous.
    for (const TStreamObject& child : object.Children)
        WriteObjectAt(child, depth + 1);
    WriteListEnd();
}

// The signature stands once before the root object; children are written by WriteObjectAt and
// carry none.
void TComponentWriter::WriteRecord(const TStreamObject& object) {
    WriteSignature();
    WriteObject(object);
}

// ---- reader

TComponentReader::TComponentReader(const QByteArray& bytes, qsizetype start)
    : FBytes(bytes), FData(FBytes.constData()), FPos(std::clamp<qsizetype>(start, 0, FBytes.size())),
      FEnd(FBytes.size()) {}

TComponentReader::TComponentReader(TStream& stream) : FStream(&stream) {
    // The two branches below give FPos different bases, and Sync has to undo the right one. With
    // held bytes FPos is the absolute place in the stream; otherwise FBytes starts at FStreamStart
    // and FPos counts from 0.
    FStreamStart = stream.Position();
    if (const QByteArray* held = stream.HeldBytes()) {
        FBytes = *held; // shared, not copied
        // A stream position beyond the end is brought back to the end, so the first read fails in
        // Need instead of looking outside the bytes.
        FPos = qsizetype(std::clamp<int64_t>(FStreamStart, 0, FBytes.size()));
    } else {
        const int64_t left = std::max<int64_t>(0, stream.Size() - FStreamStart);
        if (left > int64_t(std::numeric_limits<qsizetype>::max() / 2))
            throw EComponentStreamError(QStringLiteral("The stream is too large to be read"));
        FBytes.resize(qsizetype(left));
        // Shrinks the buffer to what was really read, so FEnd never covers bytes that did not
        // arrive.
        FBytes.resize(qsizetype(stream.Read(FBytes.data(), left)));
        FPos = 0;
    }
    FData = FBytes.constData();
    FEnd = FBytes.size();
}

// Reading moves only FPos, so the caller needs this to go on with the stream after the last value
// read. From position 100 with 20 bytes consumed, held bytes give FPos 120 and a copied rest gives
// 100 + 20. Without a stream there is nothing to do.
void TComponentReader::Sync() {
    if (!FStream) return;
    if (FStream->HeldBytes())
        FStream->SetPosition(FPos);
    else
        FStream->SetPosition(FStreamStart + FPos);
}

// Never returns: branches that end in it give no value back, and the Null case in ReadValueAt
// would otherwise run on into the List case. The offset is FPos, so in a copied rest it counts
// from where reading began.
void TComponentReader::Fail(const QString& what) const {
    throw EComponentStreamError(what, FPos);
}

void TComponentReader::Need(int64_t count) const {
    // Comparing with the bytes left, rather than adding count to FPos, cannot overflow however
    // large the count is.
    if (count < 0 || count > FEnd - FPos)
        Fail(QStringLiteral("%1 bytes needed, %2 left").arg(count).arg(FEnd - FPos));
}

uint8_t TComponentReader::Byte() {
    Need(1);
    return static_cast<uint8_t>(FData[FPos++]);
}

// Moves past the bytes only once they are known to be there. The pointer leads into FBytes and is
// no copy, so callers turn it into their own value.
const char* TComponentReader::Take(int64_t count) {
    Need(count);
    const char* at = FData + FPos;
    FPos += qsizetype(count);
    return at;
}

int32_t TComponentReader::Int32() {
    const auto* p = reinterpret_cast<const unsigned char*>(Take(4));
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}

uint64_t TComponentReader::Bits64() {
    const auto* p = reinterpret_cast<const unsigned char*>(Take(8));
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    return bits;
}

// Checks a stored length against the bytes left before anyone allocates or reads by it. On failure
// the position goes back to the length field, so that the error names its offset; the 4 in the
// message takes that field off again.
int64_t TComponentReader::Length() {
    const qsizetype at = FPos;
    const int64_t length = Int32();
    if (length < 0 || length > FEnd - FPos) {
        FPos = at;
        Fail(QStringLiteral("a length of %1 bytes, %2 left").arg(length).arg(FEnd - FPos - 4));
    }
    return length;
}

void TComponentReader::ReadSignature() {
    if (FEnd - FPos < 4 || std::memcmp(FData + FPos, ComponentSignature, 4) != 0)
        Fail(QStringLiteral("the record does not start with \"TPF0\""));
    FPos += 4;
}

// Looks at the byte without consuming it unless its high half is 0xF. 0xF2 is a prefix with flags
// 2; 0x07 is the length of a seven-byte class name and stays for the caller.
uint8_t TComponentReader::ReadPrefix(int64_t& childPos) {
    childPos = 0;
    Need(1);
    const auto byte = static_cast<uint8_t>(FData[FPos]);
    if ((byte & 0xF0) != 0xF0) return 0;
    ++FPos;
    const uint8_t flags = byte & 0x0F;
    if (flags & ffChildPos) childPos = ReadInteger();
    return flags;
}

QByteArray TComponentReader::ShortBytes() {
    const uint8_t length = Byte();
    const char* at = Take(length);
    return QByteArray(at, length);
}

QByteArray TComponentReader::ReadShortString() {
    return ShortBytes();
}

// Only looks; the caller steps over the zero itself. At the end of the data it raises instead of
// answering, so a list that is cut off cannot loop for ever or pass as complete.
bool TComponentReader::EndOfList() {
    Need(1);
    return FData[FPos] == 0;
}

// Leaves the type byte in place, so that a reader can choose by it and an error about a wrong type
// points at that byte. Callers advance only after accepting the type.
TValueType TComponentReader::NextValue() {
    Need(1);
    const auto byte = static_cast<uint8_t>(FData[FPos]);
    if (byte > LastValueType) Fail(QStringLiteral("unknown value type %1").arg(byte));
    return static_cast<TValueType>(byte);
}

void TComponentReader::ExpectType(TValueType type) {
    const TValueType found = NextValue();
    if (found != type)
        Fail(
            QStringLiteral("%1 expected, %2 found").arg(ValueTypeName(int(type)), ValueTypeName(int(found))));
    ++FPos;
}

// Accepts each of the four widths and extends the sign: an Int8 byte FF gives -1, an Int16 FE FF
// gives -2.
int64_t TComponentReader::ReadInteger() {
    const TValueType type = NextValue();
    switch (type) {
    case TValueType::Int8:
        ++FPos;
        return static_cast<int8_t>(Byte());
    case TValueType::Int16: {
        ++FPos;
        const auto* p = reinterpret_cast<const unsigned char*>(Take(2));
        return static_cast<int16_t>(uint16_t(p[0] | (p[1] << 8)));
    }
    case TValueType::Int32:
        ++FPos;
        return Int32();
    case TValueType::Int64: {
        ++FPos;
        const uint64_t bits = Bits64();
        return static_cast<int64_t>(bits);
    }
    default:
        Fail(QStringLiteral("an integer expected, %1 found").arg(ValueTypeName(int(type))));
    }
}

bool TComponentReader::ReadBoolean() {
    const TValueType type = NextValue();
    if (type != TValueType::False && type != TValueType::True)
        Fail(QStringLiteral("a Boolean expected, %1 found").arg(ValueTypeName(int(type))));
    ++FPos;
    return type == TValueType::True;
}

double TComponentReader::ReadReal() {
    const TValueType type = NextValue();
    switch (type) {
    case TValueType::Extended: {
        ++FPos;
        const auto* p = reinterpret_cast<const unsigned char*>(Take(10));
        return ExtendedToDouble(p);
    }
    case TValueType::Single: {
        ++FPos;
        return double(std::bit_cast<float>(Int32()));
    }
    case TValueType::Date:
    case TValueType::Currency: {
        ++FPos;
        const uint64_t bits = Bits64();
        // Currency and Date both take eight bytes but mean different things: a whole number of
        // ten-thousandths (12345 gives 1.2345) and the bits of a double.
        if (type == TValueType::Currency) return double(static_cast<int64_t>(bits)) / 10000.0;
        return std::bit_cast<double>(bits);
    }
    case TValueType::Int8:
    case TValueType::Int16:
    case TValueType::Int32:
    case TValueType::Int64:
        // FPos still stands on the type byte here, because ReadInteger reads the type itself.
        return double(ReadInteger());
    default:
        Fail(QStringLiteral("a number expected, %1 found").arg(ValueTypeName(int(type))));
    }
}

QString TComponentReader::ReadText() {
    const TValueType type = NextValue();
    switch (type) {
    case TValueType::String: {
        ++FPos;
        const uint8_t length = Byte();
        const char* at = Take(length);
        return Cp1252::Decode(at, length);
    }
    case TValueType::LString: {
        ++FPos;
        const int64_t length = Length();
        const char* at = Take(length);
        return Cp1252::Decode(at, qsizetype(length));
    }
    case TValueType::Utf8String: {
        ++FPos;
        const int64_t length = Length();
        const char* at = Take(length);
        return QString::fromUtf8(at, qsizetype(length));
    }
    case TValueType::WString: {
        ++FPos;
        const qsizetype at = FPos;
        const int64_t count = Int32();
        // Length cannot serve here, as this count is in two-byte units. Halving the bytes left
        // avoids doubling the count: with 7 bytes left at most 3 characters pass.
        if (count < 0 || count > (FEnd - FPos) / 2) {
            FPos = at;
            Fail(QStringLiteral("a text of %1 characters, %2 bytes left").arg(count).arg(FEnd - FPos - 4));
        }
        const auto* p = reinterpret_cast<const unsigned char*>(Take(count * 2));
        QString text(qsizetype(count), Qt::Uninitialized);
        for (qsizetype i = 0; i < qsizetype(count); ++i)
            text[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        return text;
    }
    default:
        Fail(QStringLiteral("a text expected, %1 found").arg(ValueTypeName(int(type))));
    }
}

QByteArray TComponentReader::ReadIdent() {
    const TValueType type = NextValue();
    switch (type) {
    case TValueType::Ident:
        ++FPos;
        return ShortBytes();
    // False, True and nil have type bytes of their own and no stored name, so they are given back
    // as the names they stand for. ReadValueAt does not come here for them and keeps their types.
    case TValueType::False:
        ++FPos;
        return QByteArrayLiteral("False");
    case TValueType::True:
        ++FPos;
        return QByteArrayLiteral("True");
    case TValueType::Nil:
        ++FPos;
        return QByteArrayLiteral("nil");
    default:
        Fail(QStringLiteral("an identifier expected, %1 found").arg(ValueTypeName(int(type))));
    }
}

QByteArray TComponentReader::ReadBinary() {
    ExpectType(TValueType::Binary);
    const int64_t length = Length();
    const char* at = Take(length);
    return QByteArray(at, qsizetype(length));
}

QList<QByteArray> TComponentReader::ReadSet() {
    ExpectType(TValueType::Set);
    QList<QByteArray> names;
    for (;;) {
        QByteArray name = ShortBytes();
        // The empty name is the end mark and is consumed with this read; a set without one runs
        // into the error in Need.
        if (name.isEmpty()) return names;
        names.append(std::move(name));
    }
}

TStreamValue TComponentReader::ReadValue() {
    return ReadValueAt(0);
}

std::vector<TStreamProperty> TComponentReader::ReadPropertiesAt(int depth) {
    // There is one scratch list for each depth, reused between calls to save allocations. A nested
    // call always uses a greater depth, so it cannot disturb a list still being filled.
    if (FScratch.size() <= size_t(depth)) FScratch.resize(size_t(depth) + 1);
    // Read into the depth's list (a value read may use deeper ones), then moved into one of the
    // right size.
    FScratch[size_t(depth)].clear();
    while (!EndOfList()) {
        TStreamProperty p;
        p.Name = ShortBytes();
        // This read may enlarge FScratch and so move its lists. That is why the list is indexed
        // anew for the push below, and a reference to it is taken only after the loop.
        p.Value = ReadValueAt(depth);
        FScratch[size_t(depth)].push_back(std::move(p));
    }
    ++FPos;
    std::vector<TStreamProperty>& read = FScratch[size_t(depth)];
    std::vector<TStreamProperty> properties(std::make_move_iterator(read.begin()),
                                            std::make_move_iterator(read.end()));
    // Empties the list of moved-from properties while its storage stays for the next call at this
    // depth.
    read.clear();
    return properties;
}

TStreamValue TComponentReader::ReadValueAt(int depth) {
    if (depth >= MaxNesting) Fail(QStringLiteral("values nested deeper than %1 levels").arg(MaxNesting));
    TStreamValue v;
    // The type is only looked at here. Branches that call a typed reader leave the byte for it to
    // check; the others step over it themselves.
    v.Type = NextValue();
    switch (v.Type) {
    case TValueType::Null:
        Fail(QStringLiteral("a value expected, the end of a list found"));
    case TValueType::List:
        ++FPos;
        while (!EndOfList())
            v.Items.push_back(ReadValueAt(depth + 1));
        ++FPos;
        break;
    case TValueType::Int8:
    case TValueType::Int16:
    case TValueType::Int32:
    case TValueType::Int64:
        v.Integer = ReadInteger();
        break;
    case TValueType::Extended:
    case TValueType::Single:
    case TValueType::Date:
        v.Real = ReadReal();
        break;
    case TValueType::Currency: {
        // Read directly and not through ReadReal, so the ten-thousandths stay exact and
        // WriteCurrency can store them unchanged.
        ++FPos;
        const uint64_t bits = Bits64();
        v.Integer = static_cast<int64_t>(bits);
        break;
    }
    case TValueType::String:
    case TValueType::LString:
    case TValueType::WString:
    case TValueType::Utf8String:
        v.Text = ReadText();
        break;
    case TValueType::Ident:
        v.Bytes = ReadIdent();
        break;
    case TValueType::False:
    case TValueType::True:
    case TValueType::Nil:
        ++FPos;
        break;
    case TValueType::Binary:
        v.Bytes = ReadBinary();
        break;
    case TValueType::Set:
        v.Names = ReadSet();
        break;
    case TValueType::Collection:
        ++FPos;
        while (!EndOfList()) {
            // An item may carry its order as an integer before it.
            const TValueType next = NextValue();
            // The order number is read and dropped, so a collection that is written again comes
            // out without it.
            if (next == TValueType::Int8 || next == TValueType::Int16 || next == TValueType::Int32)
                (void)ReadInteger();
            if (depth + 1 >= MaxNesting)
                Fail(QStringLiteral("values nested deeper than %1 levels").arg(MaxNesting));
            ReadListBegin();
            // Two levels deeper than the collection, matching the depth WriteValueAt gives to the
            // values of a record.
            v.Records.push_back(ReadPropertiesAt(depth + 2));
        }
        ++FPos;
        break;
    }
    return v;
}

TStreamObject TComponentReader::ReadObject() {
    return ReadObjectAt(0);
}

// Mirrors WriteObjectAt step by step. Property values count one level below the object, and so do
// its children, so an object at the last permitted depth can have neither.
TStreamObject TComponentReader::ReadObjectAt(int depth) {
    if (depth >= MaxNesting) Fail(QStringLiteral("objects nested deeper than %1 levels").arg(MaxNesting));
    TStreamObject object;
    object.Flags = ReadPrefix(object.ChildPos);
    object.ClassName = ShortBytes();
    if (object.ClassName.isEmpty()) Fail(QStringLiteral("an object without a class name"));
    object.Name = ShortBytes();
    object.Properties = ReadPropertiesAt(depth + 1);
    while (!EndOfList())
        object.Children.push_back(ReadObjectAt(depth + 1));
    // Steps over the zero that ends the children, leaving the position at the next sibling or at
    // whatever follows the object.
    ++FPos;
    return object;
}

TStreamObject TComponentReader::ReadRecord() {
    ReadSignature();
    return ReadObject();
}
