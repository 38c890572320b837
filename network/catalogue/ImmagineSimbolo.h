#pragma once
// TMSImmagine: the symbol of a catalogue device item, kept by the catalogue item and placed on
// a sheet by the schematic (FigureBlocks.h). It holds one device-symbol figure record (the
// symbol's member figures as a block, opaque to the network model) and the symbol's bounding
// rectangle in the catalogue editor. Its record, written inline into the catalogue item's
// record:
//
//   tag 1 "TMSImmagine", tag 2 "1.0", tags 3-6 int32 left, top, right, bottom,
//   tag 7 u32 length and the stream's bytes
//
// The reader bounds the copied bytes by the bytes present; a damaged or foreign record raises
// EStreamError.

#include "Stream.h"

#include <QString>
#include <cstdint>
#include <memory>

class TMSImmagine : public TMemoryStream {
public:
    // Empty stream, rectangle (0, 0, 0, 0).
    TMSImmagine() = default;

    // A new image with the same rectangle and a copy of the bytes (at position 0).
    std::unique_ptr<TMSImmagine> Clone() const;
    static QString GetVersion() { return QStringLiteral("1.0"); }

    // The record above.
    void SaveToStream(TStream& stream);
    // Reads the record: a class name other than "TMSImmagine" raises EStreamError; any
    // version text is accepted. The new image is left at position 0.
    static std::unique_ptr<TMSImmagine> LoadFromStream(TStream& stream);

    // Right - Left and Bottom - Top (wrapping, never overflowing, for any stored values).
    int32_t Width() const {
        return static_cast<int32_t>(static_cast<uint32_t>(Right) - static_cast<uint32_t>(Left));
    }
    int32_t Height() const {
        return static_cast<int32_t>(static_cast<uint32_t>(Bottom) - static_cast<uint32_t>(Top));
    }

    // The symbol's bounding rectangle in the catalogue editor, drawing units.
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};
