#pragma once
// The CAD component's own tagged encoding, in which every figure, layer and drawing section
// is kept: in drawing and block files, on the clipboard, in undo snapshots and in the figure
// blocks of device symbols. Unlike the application's tagged field stream, the tag alone fixes
// the width of the value:
//
//   0-19     no value            120-149  16-bit integer
//   20-89    32-bit integer      150-179  block: u32 byte count N, then N bytes
//   90-119   one byte            180-219  text: 8-bit (cp1252) bytes and a NUL
//   220-239  IEEE double         240-255  no value
//
// All integers are little-endian. Tag numbers are local to a record section.
//
// Also here: the figure-class registry through which a record's class name becomes a figure.

#include "Stream.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>

class TFigure;
class TLayer;
class TDrawingHost;

// Appends a 32-bit integer, little-endian, as the tables inside blocks hold them.
inline void PutI32(QByteArray& buffer, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        buffer.append(char((v >> (8 * i)) & 0xFF));
}

// How the value of a tag is encoded.
enum class TTagClass { None, Int32, Byte, Int16, Block, Text, Double };
TTagClass TagClassOf(uint8_t tag);

// One tagged field as it was read: the tag and the bytes of its value (a text without its
// NUL). Size follows the value's form: 4, 1, 2 for the integer classes, 8 for a double, the
// byte count for a block, 0 for a text and for a tag without value.
struct TFigureField {
    uint8_t Tag = 0;
    TTagClass Class = TTagClass::None;
    QByteArray Data;

    int Size() const;
    // The value read as the integer class of its tag (sign-extended for 32 bits, zero-extended
    // for bytes and 16-bit values); 0 for other classes.
    int32_t AsInt() const;
    uint8_t AsByte() const { return static_cast<uint8_t>(AsInt()); }
    double AsDouble() const;
    QString AsText() const;
};

// ---- Stream functions -------------------------------------------------------------------

// A little-endian 32-bit value.
uint32_t ReadU32(TStream& stream);
// Reads bytes up to a NUL (consumed, not stored). A stream that ends first yields the bytes
// read so far; the result tells whether the NUL was found.
bool ReadZString(TStream& stream, QString& text);
// Writes the text's cp1252 bytes and a NUL.
void WriteZString(TStream& stream, const QString& text);
// The tag byte and count bytes of the buffer (the fixed-width classes: 4, 1, 2 or 8 bytes).
void WriteTagBytes(uint8_t tag, TStream& stream, const void* buffer, int count);
void WriteTagInt(uint8_t tag, TStream& stream, int32_t value);
void WriteTagByte(uint8_t tag, TStream& stream, uint8_t value);
void WriteTagWord(uint8_t tag, TStream& stream, uint16_t value);
void WriteTagDouble(uint8_t tag, TStream& stream, double value);
// The tag byte, the text's cp1252 bytes and a NUL.
void WriteTagText(uint8_t tag, TStream& stream, const QString& text);
// The tag byte, count as u32 and count bytes.
void WriteTagBlock(uint8_t tag, TStream& stream, const void* buffer, uint32_t count);
// The tag byte, the memory stream's size as u32 and its whole content; the memory stream is
// left at its end.
void WriteTagStream(uint8_t tag, TStream& stream, TMemoryStream& block);
// Copies count bytes from the source's position; raises EStreamError when it ends first.
void CopyStreamBytes(TStream& source, TStream& destination, int64_t count);

// Puts the memory stream's whole content on the installed clipboard (Clipboard.h) as data of
// the format, which replaces what it held.
void StreamToClipboard(TMemoryStream& stream, const QString& format);
// Appends the clipboard's data of the format to the memory stream and rewinds it to 0.
// Nothing happens when the clipboard cannot be reached or holds no such data.
void ClipboardToStream(TMemoryStream& stream, const QString& format);

// Reads one tagged field from the stream's position. Returns false, having read nothing, at
// the end of the stream. A value that the stream does not hold whole (a block count past the
// end, a text without its NUL, a short integer) raises EStreamError; a block is never
// allocated beyond the bytes present.
bool ReadFigureField(TStream& stream, TFigureField& field);

// ---- Figure-class registry --------------------------------------------------------------

// A figure class as the registry knows it: its stored name and its class-level operations.
struct TFigureClass {
    QString Name;
    // A blank instance for the record reader (InitDefaults not yet called).
    std::unique_ptr<TFigure> (*Create)(TLayer* layer, TDrawingHost* drawing, bool finished) = nullptr;
    // 0 free, 1 line, 2 box, 3 centre and radius.
    int (*ShapeKind)() = nullptr;
    // True when the class is placed at the first click, without point clicks.
    bool (*SingleStepPlacement)() = nullptr;
    // The tool figure of a new figure of this class started at (x, y), or nullptr.
    std::unique_ptr<TFigure> (*RubberForPoint)(int32_t x, int32_t y) = nullptr;
    // The finished figure made from the tool figure, or nullptr.
    std::unique_ptr<TFigure> (*CompleteTool)(TDrawingHost* drawing, TLayer* layer, TFigure& tool) = nullptr;
};

// Describes a figure class T with a constructor (TLayer*, TDrawingHost*, bool finished) for
// blank instances and the static class operations.
template <class T> TFigureClass MakeFigureClass(const QString& name) {
    TFigureClass c;
    c.Name = name;
    c.Create = [](TLayer* layer, TDrawingHost* drawing, bool finished) -> std::unique_ptr<TFigure> {
        return std::make_unique<T>(layer, drawing, finished);
    };
    c.ShapeKind = &T::ClassShapeKind;
    c.SingleStepPlacement = &T::SingleStepPlacement;
    c.RubberForPoint = &T::RubberForPoint;
    c.CompleteTool = &T::CompleteTool;
    return c;
}

// The process-wide list of figure classes.
class TFigureClassRegistry {
public:
    // Appends the class unless one of that exact name is registered already; true when added.
    bool Add(const TFigureClass& figureClass);
    // The class of a stored name (exact, case-sensitive; the last of several), or nullptr.
    const TFigureClass* Find(const QString& name) const;
    // The class of a tool name (case ignored; the last of several), or nullptr.
    const TFigureClass* FindTool(const QString& name) const;
    int Count() const { return static_cast<int>(FClasses.size()); }
    const TFigureClass& At(int index) const { return FClasses.at(static_cast<size_t>(index)); }

private:
    std::deque<TFigureClass> FClasses; // stable addresses: Find results stay valid
};

TFigureClassRegistry& FigureClasses();
// Adds the standard figure classes of the CAD component (each only when not yet there).
void RegisterStandardFigureClasses();
