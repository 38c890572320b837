#pragma once
// The metafile: a vector picture in the Enhanced Metafile format. TMetafile holds the bytes of
// one picture, checks them whole when they are loaded, tells its header and its records, and
// plays them onto any canvas into a box (mirrored when the box is reversed). Pictures are
// recorded with TMetafileCanvas (MetafileCanvas.h). A Windows metafile (the older 16-bit
// format) is read by turning its records into enhanced ones (WmfReader.cpp); TWmfCanvas
// (WmfCanvas.h) writes that format.
//
// Sizes: a picture's physical size is its header frame, in hundredths of a millimetre; its
// size in pixels is that size at the screen's resolution, ScreenPixelsPerInch.

#include "Canvas.h"
#include "EmfFormat.h"
#include "OndaError.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

class TStream;

// A rectangle as the format keeps it: four signed 32-bit edges, right and bottom inclusive.
struct TRectL {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = -1;
    int32_t Bottom = -1;
    bool operator==(const TRectL&) const = default;
};

// What the header record says.
struct TMetafileHeader {
    TRectL Bounds;        // what was drawn, in pixels of the reference device
    TRectL Frame;         // the picture's frame, in hundredths of a millimetre
    uint32_t Version = 0; // format version
    uint32_t Bytes = 0;   // size of the whole metafile
    uint32_t Records = 0; // number of records, the header and the end record included
    uint16_t Handles = 0; // size of the object table, index 0 included
    uint32_t PaletteEntries = 0;
    QSize Device;            // the reference device in pixels
    QSize Millimeters;       // the reference device in millimetres
    QSize Micrometers{0, 0}; // the same in micrometres; 0 x 0 when the header has no such field
    QString Description;     // the description text (its NUL separators as they stand)
    uint32_t HeaderSize = 0; // size of the header record
};

// One record of a metafile: its type, where it starts and how many bytes it has.
struct TMetafileRecord {
    uint32_t Type = 0;
    uint32_t Offset = 0;
    uint32_t Size = 0;
};

// The bytes of one record with checked little-endian reads: reading past the record raises
// EOndaError, so a caller that decodes records never reads beyond them.
class TMetafileRecordView {
public:
    TMetafileRecordView(const char* data, uint32_t size) : FData(data), FSize(size) {}
    uint32_t Type() const { return U32(0); }
    uint32_t Size() const { return FSize; }
    const char* Data() const { return FData; }
    // Whether count bytes from offset lie inside the record.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= FSize && count <= FSize - offset; }
    uint8_t U8(uint32_t offset) const;
    uint16_t U16(uint32_t offset) const;
    int16_t I16(uint32_t offset) const { return int16_t(U16(offset)); }
    uint32_t U32(uint32_t offset) const;
    int32_t I32(uint32_t offset) const { return int32_t(U32(offset)); }
    float F32(uint32_t offset) const;

private:
    void Check(uint32_t offset, uint32_t count) const;
    const char* FData;
    uint32_t FSize;
};

class TMetafile : public TGraphic {
public:
    // The resolution at which sizes in pixels are given (and recordings are made).
    static constexpr int ScreenPixelsPerInch = 96;
    // Limits of what is loaded: larger or longer metafiles are refused as damaged.
    static constexpr uint32_t MaxBytes = 256u << 20;
    static constexpr uint32_t MaxRecords = 1u << 22;

    // An empty picture, 0 x 0 (a valid metafile with a header and an end record only).
    TMetafile();

    // Loading checks the whole metafile first; damaged bytes raise EOndaError with the reason
    // and leave the picture as it was. Bytes after the metafile's own size are not read.
    // LoadFromBytes and LoadFromFile take Windows metafiles too, converted as they are read.
    void LoadFromBytes(const QByteArray& bytes);
    // Reads exactly one enhanced metafile from the stream's position (its header tells its
    // size).
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const QString& path);
    // Whether the bytes begin as an enhanced or a Windows metafile does (nothing more checked).
    static bool LooksLikeMetafile(const QByteArray& bytes);

    const QByteArray& Bytes() const { return FBytes; }
    QByteArray SaveToBytes() const { return FBytes; }
    void SaveToStream(TStream& stream) const;
    // Written through a temporary file: a failed save leaves the old file whole.
    void SaveToFile(const QString& path) const;

    // Makes the picture empty again.
    void Clear();

    const TMetafileHeader& Header() const { return FHeader; }
    // Every record in order, from the header to the end record.
    const std::vector<TMetafileRecord>& Records() const { return FRecords; }
    TMetafileRecordView RecordView(size_t index) const;
    // The format's name of a record type ("EMR_LINETO"), or "EMR_#" with its number.
    static QString RecordTypeName(uint32_t type);

    // The physical size (the frame) in hundredths of a millimetre. Setting it keeps what the
    // picture shows: the reference device's resolution changes with it, so the records play
    // into the new size.
    int MMWidth() const;
    int MMHeight() const;
    void SetMMWidth(int value);
    void SetMMHeight(int value);
    // The size in pixels at ScreenPixelsPerInch.
    int Width() const override;
    int Height() const override;
    void SetWidth(int value);
    void SetHeight(int value);
    static int PixelsToMM(int pixels);
    static int MMToPixels(int mm);

    // Plays the records into the box (left, top)-(right, bottom), right and bottom excluded,
    // under the canvas's current transform; left > right mirrors left to right, top > bottom
    // upside down. The frame fills the box. The canvas's pen, brush, font, fill mode and
    // transform are as before afterwards; a clip the records set is removed at the end.
    void Draw(TCanvas& canvas, int left, int top, int right, int bottom) const override;

private:
    friend class TMetafileCanvas;
    // Takes bytes that a recording produced (checked like any other).
    void Assign(QByteArray bytes);
    void RescaleAxis(bool horizontal, int value);

    QByteArray FBytes;
    TMetafileHeader FHeader;
    std::vector<TMetafileRecord> FRecords;
};
