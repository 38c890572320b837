#pragma once
// The component stream: the binary form in which objects and their properties are stored (report
// archives, script forms). A record starts with the signature "TPF0"; an object is its class name
// and its name as short strings (a length byte, then the bytes), its properties (a name as a short
// string and one value each) up to a 0 byte, its child objects up to a 0 byte. A value is a type
// byte (TValueType) and its data. Integers are little-endian.
//
// This level knows bytes and value types only, no classes: TComponentWriter and TComponentReader
// write and read single items, TStreamObject and TStreamValue hold a whole object tree read from
// untrusted bytes. The reader checks every length and count against the bytes left and the
// nesting against MaxNesting, and raises EComponentStreamError (with the offset) for anything
// damaged: it never allocates more than the bytes it was given can hold.

#include "OndaError.h"
#include "Stream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

// The value types, by their byte.
enum class TValueType : uint8_t {
    Null = 0,        // end of a list
    List = 1,        // values up to a Null
    Int8 = 2,        // 8-bit signed integer
    Int16 = 3,       // 16-bit signed integer
    Int32 = 4,       // 32-bit signed integer
    Extended = 5,    // 80-bit extended real
    String = 6,      // a length byte, then cp1252 bytes
    Ident = 7,       // a length byte, then the name
    False = 8,       //
    True = 9,        //
    Binary = 10,     // a 32-bit length, then the bytes
    Set = 11,        // element names as short strings, ended by an empty one
    LString = 12,    // a 32-bit length, then cp1252 bytes
    Nil = 13,        //
    Collection = 14, // items (List, properties, Null), then Null
    Single = 15,     // 32-bit real
    Currency = 16,   // 64-bit integer of ten-thousandths
    Date = 17,       // 64-bit real (a date-time number)
    WString = 18,    // a 32-bit count of UTF-16 code units, then the units
    Int64 = 19,      // 64-bit signed integer
    Utf8String = 20, // a 32-bit length, then UTF-8 bytes
};
constexpr int LastValueType = 20;

// A damaged or unexpected component stream; the message says what and where.
class EComponentStreamError : public EOndaError {
public:
    EComponentStreamError(const QString& what, int64_t offset);
    explicit EComponentStreamError(const QString& message) : EOndaError(message) {}
};

// The signature at the start of every record.
inline constexpr char ComponentSignature[4] = {'T', 'P', 'F', '0'};

// Filer flags of an object (written as one byte 0xF0 | flags before its class name when not 0).
enum TFilerFlag : uint8_t {
    ffInherited = 1,
    ffChildPos = 2, // an integer, the child's position, follows the flags
    ffInline = 4,
};

// 80-bit extended reals to and from doubles: a value beyond the double's range becomes an
// infinity, one below its precision the nearest double (or zero); NaNs stay NaNs.
double ExtendedToDouble(const unsigned char bytes[10]);
void DoubleToExtended(double value, unsigned char bytes[10]);

struct TStreamProperty;

// One value of any type, as read or to be written.
struct TStreamValue {
    TValueType Type = TValueType::Nil;
    int64_t Integer = 0;             // Int8..Int64 (as written: the smallest type that holds it), Currency
    double Real = 0;                 // Extended, Single, Date
    QString Text;                    // String, LString, WString, Utf8String
    QByteArray Bytes;                // Ident (the name), Binary
    QList<QByteArray> Names;         // Set: its elements' names
    std::vector<TStreamValue> Items; // List: its values
    std::vector<std::vector<TStreamProperty>> Records; // Collection: each item's properties

    static TStreamValue OfInteger(int64_t value);
    static TStreamValue OfBoolean(bool value);
    static TStreamValue OfReal(double value); // Extended
    // String, LString or Utf8String, as the writer chooses them for this text.
    static TStreamValue OfText(const QString& text);
    static TStreamValue OfIdent(const QByteArray& name);
    static TStreamValue OfBinary(const QByteArray& bytes);
    static TStreamValue OfSet(const QList<QByteArray>& names);

    bool IsInteger() const;
    bool IsText() const;
    bool IsReal() const;
    bool operator==(const TStreamValue& other) const;
};

struct TStreamProperty {
    QByteArray Name;
    TStreamValue Value;
    bool operator==(const TStreamProperty& other) const = default;
};

// One object with its stored properties and its children, in stream order.
struct TStreamObject {
    uint8_t Flags = 0;    // TFilerFlag bits
    int64_t ChildPos = 0; // with ffChildPos
    QByteArray ClassName; // never empty
    QByteArray Name;      // may be empty
    std::vector<TStreamProperty> Properties;
    std::vector<TStreamObject> Children;

    const TStreamValue* Property(const QByteArray& name) const;
    bool operator==(const TStreamObject& other) const = default;
};

// Writes items to a stream. Raises EOndaError when the stream refuses bytes, and
// EComponentStreamError for what the format cannot hold (a short string beyond 255 bytes, an
// empty class name, an object nested deeper than MaxNesting).
class TComponentWriter {
public:
    explicit TComponentWriter(TStream& stream) : FStream(stream) {}

    void WriteSignature();
    void WritePrefix(uint8_t flags, int64_t childPos = 0);
    void WriteShortString(const QByteArray& bytes);
    void WriteListBegin() { WriteType(TValueType::List); }
    void WriteListEnd() { WriteType(TValueType::Null); }

    // The smallest of Int8, Int16, Int32 that holds the value; Int64 beyond them.
    void WriteInteger(int64_t value);
    void WriteReal(double value); // Extended
    void WriteSingle(float value);
    void WriteCurrency(int64_t tenThousandths);
    void WriteDate(double value);
    // String up to 255 cp1252 bytes, LString beyond; Utf8String when cp1252 cannot hold the
    // text (it would come back different).
    void WriteText(const QString& text);
    void WriteWideText(const QString& text);
    void WriteIdent(const QByteArray& name);
    void WriteBinary(const QByteArray& bytes);
    void WriteSet(const QList<QByteArray>& names);
    void WriteValue(const TStreamValue& value);
    void WriteProperty(const QByteArray& name, const TStreamValue& value);

    // A whole object: prefix, class name, name, properties, 0, children, 0.
    void WriteObject(const TStreamObject& object);
    // The signature, then the object.
    void WriteRecord(const TStreamObject& object);

private:
    void WriteType(TValueType type);
    void WriteBytes(const void* data, int64_t count) { FStream.WriteBuffer(data, count); }
    void WriteLength(int64_t length);
    void WriteValueAt(const TStreamValue& value, int depth);
    void WriteObjectAt(const TStreamObject& object, int depth);

    TStream& FStream;
};

// Reads items from bytes. A reader over a stream takes the bytes from the stream's position to
// its end (those it holds, or read once); Sync() moves the stream to where reading stopped.
class TComponentReader {
public:
    // Lists, collections and objects nested deeper than this are refused.
    static constexpr int MaxNesting = 32;

    explicit TComponentReader(const QByteArray& bytes, qsizetype start = 0);
    explicit TComponentReader(TStream& stream);

    qsizetype Position() const { return FPos; }
    qsizetype BytesLeft() const { return FEnd - FPos; }
    void Sync();

    // Raises unless the next four bytes are "TPF0".
    void ReadSignature();
    // The filer flags before an object (0 when there are none), and the child position.
    uint8_t ReadPrefix(int64_t& childPos);
    QByteArray ReadShortString();
    // True when the next byte is 0 (it is not consumed).
    bool EndOfList();
    void ReadListBegin() { ExpectType(TValueType::List); }

    // The next value's type, not consumed; raises for a byte beyond LastValueType.
    TValueType NextValue();
    int64_t ReadInteger();  // Int8, Int16, Int32, Int64
    bool ReadBoolean();     // False, True
    double ReadReal();      // Extended, Single, Date, Currency and the integers
    QString ReadText();     // String, LString, WString, Utf8String
    QByteArray ReadIdent(); // Ident, and False, True, Nil as their names
    QByteArray ReadBinary();
    QList<QByteArray> ReadSet();
    // Any value, whole (lists and collections with their items).
    TStreamValue ReadValue();
    void SkipValue() { (void)ReadValue(); }

    // A whole object and its children.
    TStreamObject ReadObject();
    // The signature, then the object.
    TStreamObject ReadRecord();

    [[noreturn]] void Fail(const QString& what) const;

private:
    void Need(int64_t count) const;
    uint8_t Byte();
    const char* Take(int64_t count);
    int32_t Int32();
    uint64_t Bits64();
    int64_t Length();
    void ExpectType(TValueType type);
    QByteArray ShortBytes();
    TStreamValue ReadValueAt(int depth);
    TStreamObject ReadObjectAt(int depth);
    std::vector<TStreamProperty> ReadPropertiesAt(int depth);

    QByteArray FBytes;
    const char* FData = nullptr;
    qsizetype FPos = 0;
    qsizetype FEnd = 0;
    TStream* FStream = nullptr;
    int64_t FStreamStart = 0;
    // The properties of an object being read, a list for each depth, reused from object to
    // object: each object's list is then made at its size at once.
    std::vector<std::vector<TStreamProperty>> FScratch;
};

// A value type's name, for messages ("Int32", "String", ...), "#N" beyond the last.
QString ValueTypeName(int type);
