/*
 * Holds an enhanced metafile as its raw bytes, together with a parsed header and an index of its
 * records. Loading ends in Assign, which has Parse check the whole structure before a member
 * changes, so bad input throws and leaves the previous picture in place. Windows metafiles are
 * converted to the enhanced form first and then take the same path. Size changes patch header
 * fields in the bytes and parse them again, which keeps bytes, header and index in step. Saving
 * writes the bytes as they are, and drawing passes the object to the player.
 */
#include "Metafile.h"

#include "EmfBytes.h"
#include "MetafileInternal.h"
#include "Stream.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Emf;
using EmfBytes::GetU16;
using EmfBytes::GetU32;

// ---- TMetafileRecordView -------------------------------------------------------------------

void TMetafileRecordView::Check(uint32_t offset, uint32_t count) const {
    // The accessors below call this before they touch the data, so a field past the record's end
    // becomes an exception. The type is read for the message when at least its four bytes are
    // there, otherwise 0 is shown.
    if (!Has(offset, count))
        throw EOndaError(
            QStringLiteral("The metafile record (type %1) is too short: %2 bytes, a field at %3 needed.")
                .arg(FSize >= 4 ? GetU32(FData) : 0)
                .arg(FSize)
                .arg(offset));
}

uint8_t TMetafileRecordView::U8(uint32_t offset) const {
    Check(offset, 1);
    return uint8_t(FData[offset]);
}

uint16_t TMetafileRecordView::U16(uint32_t offset) const {
    Check(offset, 2);
    return GetU16(FData + offset);
}

uint32_t TMetafileRecordView::U32(uint32_t offset) const {
    Check(offset, 4);
    return GetU32(FData + offset);
}

float TMetafileRecordView::F32(uint32_t offset) const {
    // The bits are copied into the float rather than read through a cast pointer, which would
    // break the aliasing rules. U32 has already checked the range and put the bytes in order.
    const uint32_t bits = U32(offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// ---- Shared pieces -------------------------------------------------------------------------

namespace MetafileInternal {

// Writes the long header form of 108 bytes; the order of the calls fixes the offsets that Parse
// and RescaleAxis use. The caller supplies totals for the whole metafile, this header and the end
// record included, since Parse compares both with what it finds.
QByteArray BuildHeader(const TRectL& bounds, const TRectL& frame, uint32_t bytes, uint32_t records,
                       uint16_t handles) {
    EmfBytes::TRecordWriter w(EMR_HEADER);
    w.Rect(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
    w.Rect(frame.Left, frame.Top, frame.Right, frame.Bottom);
    // These four fields land at offsets 40, 44, 48 and 52, after 8 bytes of type and size and two
    // rectangles of 16 bytes.
    w.U32(HeaderSignature).U32(HeaderVersion).U32(bytes).U32(records);
    w.U16(handles).U16(0);
    w.U32(0).U32(0); // no description
    w.U32(0);        // no palette
    w.I32(ReferenceWidthPixels).I32(ReferenceHeightPixels);
    w.I32(ReferenceWidthMM).I32(ReferenceHeightMM);
    w.U32(0).U32(0).U32(0); // no pixel format, no OpenGL
    // The same reference size once more in micrometres, at offsets 100 and 104; it must agree with
    // the millimetres above.
    w.I32(ReferenceWidthMM * 1000).I32(ReferenceHeightMM * 1000);
    return w.End();
}

QByteArray BuildEof() {
    EmfBytes::TRecordWriter w(EMR_EOF);
    // With the 8 bytes of type and size these three fields make 20 bytes. The last one repeats the
    // record's size, so it has to equal what End() fills in at offset 4.
    w.U32(0).U32(16).U32(SizeEof); // no palette entries; where they would start; this size
    return w.End();
}

namespace {

// Index 0 is reserved for the metafile itself and counts among the handles, so a table of 3
// handles offers objects 1 and 2, and a table of 1 offers none.
bool IsObjectIndex(uint32_t index, uint16_t handles) {
    return index >= 1 && index < handles;
}

// A set top bit marks a stock object, which needs no place in the table; other values must be
// indexes of created objects.
bool IsSelectable(uint32_t index, uint16_t handles) {
    return (index & StockObjectFlag) ? index <= DC_PEN : IsObjectIndex(index, handles);
}

// A bitmap's header and bits [offBmi, cbBmi, offBits, cbBits] at the given place.
bool BitmapInside(const TMetafileRecordView& r, uint32_t at) {
    // An empty header or empty bits pass whatever their offset says, as block records may carry no
    // bitmap. The caller must have checked that the four fields themselves are inside the record,
    // otherwise these reads throw.
    const uint64_t offBmi = r.U32(at), cbBmi = r.U32(at + 4), offBits = r.U32(at + 8),
                   cbBits = r.U32(at + 12);
    return (cbBmi == 0 || r.Has(offBmi, cbBmi)) && (cbBits == 0 || r.Has(offBits, cbBits));
}

} // namespace

// Returns an empty string for a record that passes, or a phrase that Parse appends to the record's
// position and name. It checks that fixed fields, counted arrays and object numbers stay within
// the record and the object table; it does not judge drawing values. In each case the minimum size
// is tested before the fields are read, so a short record is reported by phrase instead of by an
// exception from the view. A type not listed passes.
QString CheckRecord(const TMetafileRecordView& r, uint16_t handles) {
    const uint32_t size = r.Size();
    auto need = [&](uint32_t minimum) { return size >= minimum; };
    const QString tooShort = QStringLiteral("is too short");
    switch (r.Type()) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: {
        if (!need(28)) return tooShort;
        // The 16-bit variants have the higher type numbers, so comparing with the first of them
        // tells 8-byte points from 4-byte ones. The points start at 28, after the bounds and the
        // count: three points need 52 bytes wide or 40 narrow.
        const bool wide = r.Type() < EMR_POLYBEZIER16;
        // Multiplied in 64 bits: a count of 0x20000001 times 8 would wrap to 8 in 32 bits and
        // pass.
        if (!r.Has(28, uint64_t(r.U32(24)) * (wide ? 8 : 4)))
            return QStringLiteral("has more points than bytes");
        return {};
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
        if (!need(32)) return tooShort;
        const bool wide = r.Type() < EMR_POLYPOLYLINE16;
        const uint64_t polys = r.U32(24), points = r.U32(28);
        // One count per polygon comes first, then the points of all polygons together. This must
        // precede the loop, which reads as many counts as the record claims.
        if (!r.Has(32, polys * 4 + points * (wide ? 8 : 4)))
            return QStringLiteral("has more points than bytes");
        uint64_t sum = 0;
        for (uint64_t i = 0; i < polys; ++i)
            sum += r.U32(uint32_t(32 + i * 4));
        // The separate counts have to fit in the total, or walking the polygons would run past the
        // points. Counts of 3 and 4 pass with a total of 7 but not 6; a smaller sum is accepted.
        if (sum > points) return QStringLiteral("counts more points than it holds");
        return {};
    }
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETBRUSHORGEX:
    case EMR_MOVETOEX:
    case EMR_LINETO:
    case EMR_OFFSETCLIPRGN:
        return need(16) ? QString() : tooShort;
    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_RESTOREDC:
    case EMR_SELECTCLIPPATH:
    case EMR_SETMITERLIMIT:
        return need(12) ? QString() : tooShort;
    case EMR_EOF: {
        if (!need(20)) return tooShort;
        const uint64_t entries = r.U32(8), offset = r.U32(12);
        // The palette offset matters only when there are entries; BuildEof writes none.
        if (entries > 0 && !r.Has(offset, entries * 4)) return QStringLiteral("has its palette outside");
        return {};
    }
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT:
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH:
        return need(24) ? QString() : tooShort;
    case EMR_ROUNDRECT:
        return need(32) ? QString() : tooShort;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO:
        return need(40) ? QString() : tooShort;
    case EMR_SETWORLDTRANSFORM:
        return need(32) ? QString() : tooShort;
    case EMR_MODIFYWORLDTRANSFORM:
        return need(36) ? QString() : tooShort;
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SELECTPALETTE:
        if (!need(12)) return tooShort;
        // Deleting needs an object of the table, while selecting may also name a stock object.
        if (r.Type() == EMR_DELETEOBJECT ? !IsObjectIndex(r.U32(8), handles)
                                         : !IsSelectable(r.U32(8), handles))
            return QStringLiteral("names object %1 outside the object table of %2")
                .arg(r.U32(8))
                .arg(handles);
        return {};
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEPALETTE: {
        // The size of the fixed part for each type, up to where its variable data can start. The
        // final 32 serves the two bitmap brushes: index, usage, then the four bitmap fields from
        // 16 to 31.
        const uint32_t minimum = r.Type() == EMR_CREATEPEN                ? 28
                                 : r.Type() == EMR_CREATEBRUSHINDIRECT    ? 24
                                 : r.Type() == EMR_EXTCREATEFONTINDIRECTW ? 12 + SizeLogFontW
                                 : r.Type() == EMR_EXTCREATEPEN           ? 52
                                 : r.Type() == EMR_CREATEPALETTE          ? 16
                                                                          : 32;
        if (!need(minimum)) return tooShort;
        // Creating stores into a table slot, so stock numbers and slot 0 are refused here.
        if (!IsObjectIndex(r.U32(8), handles))
            return QStringLiteral("creates object %1 outside the object table of %2")
                .arg(r.U32(8))
                .arg(handles);
        if (r.Type() == EMR_EXTCREATEPEN) {
            // The dash lengths follow the fixed part at 52, four bytes each, and their count is
            // the last fixed field.
            if (!r.Has(52, uint64_t(r.U32(48)) * 4)) return QStringLiteral("has more dashes than bytes");
            if (!BitmapInside(r, 12)) return QStringLiteral("has its bitmap outside");
        }
        if ((r.Type() == EMR_CREATEMONOBRUSH || r.Type() == EMR_CREATEDIBPATTERNBRUSHPT) &&
            !BitmapInside(r, 16))
            return QStringLiteral("has its bitmap outside");
        // The count of colours is a 16-bit field at 14, and the colours start right behind it.
        if (r.Type() == EMR_CREATEPALETTE && !r.Has(16, uint64_t(r.U16(14)) * 4))
            return QStringLiteral("has more colours than bytes");
        return {};
    }
    case EMR_EXTSELECTCLIPRGN: {
        if (!need(16)) return tooShort;
        const uint32_t bytes = r.U32(8);
        if (!r.Has(16, bytes)) return QStringLiteral("has its region outside");
        // A region has a 32-byte header with its rectangle count at offset 8, then 16 bytes per
        // rectangle; two rectangles need 64 bytes. The test for 32 comes first because bytes - 32
        // is unsigned and would wrap. A size of 0 means that no region is given.
        if (bytes > 0 && (bytes < 32 || uint64_t(r.U32(16 + 8)) * 16 > bytes - 32))
            return QStringLiteral("has more rectangles than bytes");
        return {};
    }
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN: {
        // The region data follows the bounds and its size, and the brush (and the frame's
        // stroke size) where the record has them.
        const uint32_t at = r.Type() == EMR_FILLRGN ? 32 : r.Type() == EMR_FRAMERGN ? 40 : 28;
        if (!need(at)) return tooShort;
        const uint32_t bytes = r.U32(24);
        if (!r.Has(at, bytes)) return QStringLiteral("has its region outside");
        if (bytes > 0 && (bytes < 32 || uint64_t(r.U32(at + 8)) * 16 > bytes - 32))
            return QStringLiteral("has more rectangles than bytes");
        // Start offsets of 32 and 40 belong to the two types that name a brush, which sits at 28;
        // in the others the region data itself starts there.
        if (at >= 32 && !IsSelectable(r.U32(28), handles))
            return QStringLiteral("names object %1 outside the object table of %2")
                .arg(r.U32(28))
                .arg(handles);
        return {};
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
        if (!need(76)) return tooShort;
        // The offset counts from the start of the record. It is tested only for text that has
        // characters, each two bytes in the W form and one in the A form.
        const uint64_t chars = r.U32(44), offset = r.U32(48);
        if (chars > 0 && !r.Has(offset, chars * (r.Type() == EMR_EXTTEXTOUTW ? 2 : 1)))
            return QStringLiteral("has its text outside");
        return {};
    }
    case EMR_BITBLT:
        if (!need(100)) return tooShort;
        // The four bitmap fields end exactly at the minimum size of 100. The stretching forms
        // below keep them at the same place and add the source's extent behind them.
        return BitmapInside(r, 84) ? QString() : QStringLiteral("has its bitmap outside");
    case EMR_STRETCHBLT:
    case EMR_TRANSPARENTBLT:
    case EMR_ALPHABLEND:
        if (!need(108)) return tooShort;
        return BitmapInside(r, 84) ? QString() : QStringLiteral("has its bitmap outside");
    case EMR_STRETCHDIBITS:
        if (!need(80)) return tooShort;
        return BitmapInside(r, 48) ? QString() : QStringLiteral("has its bitmap outside");
    case EMR_SETDIBITSTODEVICE:
        if (!need(76)) return tooShort;
        return BitmapInside(r, 48) ? QString() : QStringLiteral("has its bitmap outside");
    case EMR_GDICOMMENT:
        if (!need(12)) return tooShort;
        return r.Has(12, r.U32(8)) ? QString() : QStringLiteral("has its data outside");
    default:
        return {};
    }
}

} // namespace MetafileInternal

// ---- Loading -------------------------------------------------------------------------------

namespace {

// Collects the result of a parse apart from the object, so that Assign can take it over once
// nothing can fail any more.
struct TParsed {
    TMetafileHeader Header;
    std::vector<TMetafileRecord> Records;
};

// Marked as not returning, so callers can use it as a guard and rely on the condition afterwards.
[[noreturn]] void Damaged(const QString& reason) {
    throw EOndaError(QStringLiteral("The metafile is damaged: %1.").arg(reason));
}

// The fields are signed, so the unsigned reads are cast back: 0xFFFFFFFF becomes -1.
TRectL ReadRect(const char* p) {
    return TRectL{int32_t(GetU32(p)), int32_t(GetU32(p + 4)), int32_t(GetU32(p + 8)),
                  int32_t(GetU32(p + 12))};
}

// The metafile's size from its first bytes (at least 88), after the header's own checks.
uint32_t CheckedSize(const char* p, qint64 available) {
    // Has to be the first test, since LoadFromStream passes a buffer that a short read leaves
    // partly unfilled.
    if (available < qint64(HeaderSizeBase)) Damaged(QStringLiteral("it is shorter than a header"));
    if (GetU32(p) != EMR_HEADER || GetU32(p + 40) != HeaderSignature)
        throw EOndaError(QStringLiteral("This is not an enhanced metafile."));
    const uint32_t headerSize = GetU32(p + 4);
    const uint32_t bytes = GetU32(p + 48);
    if (headerSize < HeaderSizeBase || headerSize % 4 != 0)
        Damaged(QStringLiteral("its header has a wrong size (%1)").arg(headerSize));
    // The smallest metafile is a base header and an end record, 88 + 20 = 108 bytes.
    if (bytes % 4 != 0 || bytes < headerSize + SizeEof)
        Damaged(QStringLiteral("it gives a wrong total size (%1)").arg(bytes));
    // Refused here, before LoadFromStream allocates a buffer of the claimed size.
    if (bytes > TMetafile::MaxBytes)
        Damaged(QStringLiteral("it is larger (%1 bytes) than a picture can be").arg(bytes));
    return bytes;
}

// Reads the header, then walks the records from its end to the total size it gives. It throws at
// the first contradiction, so a returned result has contiguous records, one end record in last
// place and a count that matches the header. Bytes beyond the stated total are ignored here and
// cut off by Assign.
TParsed Parse(const QByteArray& data) {
    const char* p = data.constData();
    const uint32_t bytes = CheckedSize(p, data.size());
    if (qint64(bytes) > data.size())
        Damaged(QStringLiteral("it is cut short (%1 of %2 bytes)").arg(data.size()).arg(bytes));

    TParsed result;
    TMetafileHeader& h = result.Header;
    h.HeaderSize = GetU32(p + 4);
    h.Bounds = ReadRect(p + 8);
    h.Frame = ReadRect(p + 24);
    h.Version = GetU32(p + 44);
    h.Bytes = bytes;
    h.Records = GetU32(p + 52);
    h.Handles = GetU16(p + 56);
    const uint32_t descriptionChars = GetU32(p + 60);
    const uint32_t descriptionOffset = GetU32(p + 64);
    h.PaletteEntries = GetU32(p + 68);
    h.Device = QSize(int32_t(GetU32(p + 72)), int32_t(GetU32(p + 76)));
    h.Millimeters = QSize(int32_t(GetU32(p + 80)), int32_t(GetU32(p + 84)));
    // Two is the least possible number: the header counts as a record, and so does the end record.
    if (h.Records < 2 || h.Records > TMetafile::MaxRecords)
        Damaged(QStringLiteral("it gives a wrong number of records (%1)").arg(h.Records));
    // Must come before the description and the extended fields are read, because their places are
    // checked against the header size alone.
    if (h.HeaderSize > bytes) Damaged(QStringLiteral("its header runs past its end"));
    if (descriptionChars > 0) {
        // Bounds the text by the header, which also limits how far the string is resized below.
        // The length counts 16-bit characters, hence the factor of 2.
        if (descriptionOffset < HeaderSizeBase ||
            uint64_t(descriptionOffset) + uint64_t(descriptionChars) * 2 > h.HeaderSize)
            Damaged(QStringLiteral("its description lies outside its header"));
        // Read character by character: the text need not be aligned in memory.
        h.Description.resize(qsizetype(descriptionChars));
        for (uint32_t i = 0; i < descriptionChars; ++i)
            h.Description[i] = QChar(GetU16(p + descriptionOffset + 2 * i));
    }
    // The extended fields are there when the header is long enough for them and the
    // description does not start where they would be.
    const bool descriptionBelow100 = descriptionChars > 0 && descriptionOffset < HeaderSizeExt1;
    bool pixelFormatBelow108 = false;
    if (h.HeaderSize >= HeaderSizeExt1 && !descriptionBelow100) {
        const uint32_t cbPixelFormat = GetU32(p + 88), offPixelFormat = GetU32(p + 92);
        if (cbPixelFormat > 0) {
            if (offPixelFormat < HeaderSizeBase || uint64_t(offPixelFormat) + cbPixelFormat > h.HeaderSize)
                Damaged(QStringLiteral("its pixel format lies outside its header"));
            // Remembers that the pixel format's data occupies the place of the micrometre fields,
            // which must then not be read as sizes.
            pixelFormatBelow108 = offPixelFormat < HeaderSizeExt2;
        }
    }
    const bool descriptionBelow108 = descriptionChars > 0 && descriptionOffset < HeaderSizeExt2;
    // A description at offset 100 in a header of 120 bytes, for example, still allows the
    // pixel-format fields but rules out these two. Micrometers then keeps its default value.
    if (h.HeaderSize >= HeaderSizeExt2 && !descriptionBelow108 && !pixelFormatBelow108)
        h.Micrometers = QSize(int32_t(GetU32(p + 100)), int32_t(GetU32(p + 104)));

    // The header becomes record 0 at offset 0, so positions in this list match the count the
    // header gives.
    result.Records.push_back(TMetafileRecord{EMR_HEADER, 0, h.HeaderSize});
    uint32_t pos = h.HeaderSize;
    bool ended = false;
    // pos stays on a multiple of 4 and does not pass bytes, since each accepted size is a multiple
    // of 4 and no larger than what is left; the subtractions below therefore cannot wrap.
    while (pos < bytes) {
        if (ended) Damaged(QStringLiteral("there are bytes after its end record"));
        if (bytes - pos < 8) Damaged(QStringLiteral("a record is cut short at byte %1").arg(pos));
        const uint32_t type = GetU32(p + pos);
        const uint32_t size = GetU32(p + pos + 4);
        // The minimum of 8 also guarantees progress: a size of 0 would keep the loop at the same
        // byte.
        if (size < 8 || size % 4 != 0)
            Damaged(QStringLiteral("the record at byte %1 has a wrong size (%2)").arg(pos).arg(size));
        // Compared with the bytes left rather than by adding to pos, a sum that could overflow for
        // a huge size.
        if (size > bytes - pos) Damaged(QStringLiteral("the record at byte %1 runs past the end").arg(pos));
        // Stops before the list outgrows the header's count, which was itself limited above.
        if (result.Records.size() >= h.Records)
            Damaged(QStringLiteral("it holds more records than its header counts (%1)").arg(h.Records));
        // Called once the record is known to lie in the data, because the view takes the size it
        // is given.
        const QString problem = MetafileInternal::CheckRecord(TMetafileRecordView(p + pos, size), h.Handles);
        if (!problem.isEmpty())
            Damaged(QStringLiteral("the record at byte %1 (%2) %3")
                        .arg(pos)
                        .arg(TMetafile::RecordTypeName(type), problem));
        result.Records.push_back(TMetafileRecord{type, pos, size});
        // Set after the push, so the end record is counted; a further turn of the loop then finds
        // it set and throws.
        ended = type == EMR_EOF;
        pos += size;
    }
    if (!ended) Damaged(QStringLiteral("it has no end record"));
    if (result.Records.size() != h.Records)
        Damaged(QStringLiteral("its header counts %1 records, it holds %2")
                    .arg(h.Records)
                    .arg(result.Records.size()));
    return result;
}

// The smallest picture the parser accepts: 108 bytes of header and 20 of end record, 2 records,
// and 1 handle for the reserved slot. The bounds of 0 to -1 are empty because their edges are
// inclusive, and the zero frame gives a size of 0.
QByteArray BlankMetafile() {
    const QByteArray eof = MetafileInternal::BuildEof();
    const uint32_t total = Emf::HeaderSizeExt2 + uint32_t(eof.size());
    return MetafileInternal::BuildHeader(TRectL{0, 0, -1, -1}, TRectL{0, 0, 0, 0}, total, 2, 1) + eof;
}

} // namespace

// Even an empty object holds a complete metafile, so saving, drawing and the size methods need no
// special case.
TMetafile::TMetafile() {
    Assign(BlankMetafile());
}

// The one place where bytes, header and record index are replaced together. The record offsets
// refer to these bytes, so changing one without the others would make RecordView return wrong
// data. Parse runs first and may throw, which leaves the members as they were.
void TMetafile::Assign(QByteArray bytes) {
    TParsed parsed = Parse(bytes);
    // Drops whatever followed the metafile in the buffer, so that saving writes exactly the size
    // the header states.
    bytes.truncate(parsed.Header.Bytes);
    FBytes = std::move(bytes);
    FHeader = std::move(parsed.Header);
    FRecords = std::move(parsed.Records);
}

void TMetafile::Clear() {
    Assign(BlankMetafile());
}

// Converted Windows metafiles go through the same checks as loaded ones. If the conversion or the
// parse throws, the current picture stays.
void TMetafile::LoadFromBytes(const QByteArray& bytes) {
    if (MetafileInternal::IsWindowsMetafile(bytes))
        Assign(MetafileInternal::WmfToEmf(bytes));
    else
        Assign(bytes);
}

// A quick look at the first bytes: record type at 0 and signature at 40, which need 44 bytes. A
// true result does not promise that loading succeeds, as sizes and records are not examined.
bool TMetafile::LooksLikeMetafile(const QByteArray& bytes) {
    if (MetafileInternal::IsWindowsMetafile(bytes)) return true;
    return bytes.size() >= 44 && GetU32(bytes.constData()) == EMR_HEADER && GetU32(bytes.constData() + 40) == HeaderSignature;
}

// Reads one enhanced metafile from the current position and takes no more than its stated size, so
// other data may follow it in the stream. The header is read first to learn that size. Windows
// metafiles are not recognised here; LoadFromBytes and LoadFromFile do that.
void TMetafile::LoadFromStream(TStream& stream) {
    char head[HeaderSizeBase];
    const int64_t got = stream.Read(head, HeaderSizeBase);
    const int64_t remaining = stream.Size() - stream.Position();
    const uint32_t bytes = CheckedSize(head, got);
    // Tested before the allocation: a header that claims 50 MB in a short stream fails here
    // without reserving that memory. remaining was taken after the header was read, so the
    // header's 88 bytes are subtracted from the claim.
    if (int64_t(bytes) - int64_t(HeaderSizeBase) > remaining)
        Damaged(QStringLiteral("it is cut short (%1 of %2 bytes)").arg(remaining + got).arg(bytes));
    QByteArray data(qsizetype(bytes), Qt::Uninitialized);
    std::memcpy(data.data(), head, HeaderSizeBase);
    stream.ReadBuffer(data.data() + HeaderSizeBase, bytes - HeaderSizeBase);
    Assign(std::move(data));
}

void TMetafile::LoadFromFile(const QString& path) {
    // Read whole, so that a Windows metafile is recognised as well as an enhanced one.
    TFileStream stream(path, TFileStream::TMode::Read, MaxBytes);
    QByteArray data(qsizetype(stream.Size()), Qt::Uninitialized);
    stream.ReadBuffer(data.data(), data.size());
    LoadFromBytes(data);
}

// Writes the stored bytes unchanged, including records that CheckRecord lets through unexamined.
void TMetafile::SaveToStream(TStream& stream) const {
    stream.WriteBuffer(FBytes.constData(), FBytes.size());
}

void TMetafile::SaveToFile(const QString& path) const {
    TFileStream stream(path, TFileStream::TMode::Create);
    SaveToStream(stream);
    // Reached only when the write did not throw.
    stream.Commit();
}

// The view points into this object's bytes and owns nothing. It must not outlive the object, nor
// be used after a load, Clear or a change of size, since those replace the bytes.
TMetafileRecordView TMetafile::RecordView(size_t index) const {
    if (index >= FRecords.size()) throw EOndaError(QStringLiteral("No metafile record %1.").arg(index));
    const TMetafileRecord& r = FRecords[index];
    return TMetafileRecordView(FBytes.constData() + r.Offset, r.Size);
}

// ---- Sizes ---------------------------------------------------------------------------------

int TMetafile::PixelsToMM(int pixels) {
    // The unit is a hundredth of a millimetre, 2540 to the inch, so ScreenPixelsPerInch pixels
    // give 2540. The clamp matters because large pixel counts exceed an int once scaled.
    const double mm = std::nearbyint(double(pixels) * 2540.0 / ScreenPixelsPerInch);
    return int(std::clamp(mm, double(std::numeric_limits<int32_t>::min()),
                          double(std::numeric_limits<int32_t>::max())));
}

// The inverse of PixelsToMM, from hundredths of a millimetre to the nearest pixel.
int TMetafile::MMToPixels(int mm) {
    return int(std::nearbyint(double(mm) * ScreenPixelsPerInch / 2540.0));
}

namespace {

// right - left of a frame, within the range of an int.
int Extent(int32_t low, int32_t high) {
    // Subtracted in 64 bits, since a frame from -2000000000 to 2000000000 is wider than an int can
    // hold. A frame with its edges reversed gives a negative extent.
    return int(std::clamp<int64_t>(int64_t(high) - low, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()));
}

} // namespace

int TMetafile::MMWidth() const {
    return Extent(FHeader.Frame.Left, FHeader.Frame.Right);
}

int TMetafile::MMHeight() const {
    return Extent(FHeader.Frame.Top, FHeader.Frame.Bottom);
}

// Derived from the frame on each call, so it follows SetMMWidth and is rounded to whole pixels.
int TMetafile::Width() const {
    return MMToPixels(MMWidth());
}

int TMetafile::Height() const {
    return MMToPixels(MMHeight());
}

// Negative widths count as 0. The pixels are turned into frame units first, so both setters of an
// axis share RescaleAxis.
void TMetafile::SetWidth(int value) {
    SetMMWidth(PixelsToMM(std::max(0, value)));
}

void TMetafile::SetHeight(int value) {
    SetMMHeight(PixelsToMM(std::max(0, value)));
}

void TMetafile::SetMMWidth(int value) {
    RescaleAxis(true, value);
}

void TMetafile::SetMMHeight(int value) {
    RescaleAxis(false, value);
}

// The frame's extent on one axis becomes value; the reference device's pixels per millimetre
// change by the same ratio (the larger of its two numbers grows, for precision), so that the
// frame still covers the same device pixels and the picture plays as before.
void TMetafile::RescaleAxis(bool horizontal, int value) {
    value = std::max(0, value);
    const int old = horizontal ? MMWidth() : MMHeight();
    // An unchanged extent leaves the bytes alone and avoids parsing them again.
    if (value == old) return;
    // The non-const access detaches the array, so a copy that shares its data is not altered by
    // the writes below.
    char* p = FBytes.data();
    // Offsets in the header record: left, top, right and bottom of the frame lie at 24, 28, 32 and
    // 36.
    const uint32_t frameLow = horizontal ? 24 : 28, frameHigh = horizontal ? 32 : 36;
    const int32_t low = int32_t(GetU32(p + frameLow));
    const int64_t high = int64_t(low) + value;
    // The low edge stays where it is and the high edge moves. If it would leave the 32-bit range,
    // the request is dropped without a change or an error.
    if (high > std::numeric_limits<int32_t>::max()) return;

    const uint32_t deviceAt = horizontal ? 72 : 76, mmAt = horizontal ? 80 : 84,
                   umAt = horizontal ? 100 : 104;
    const double device = int32_t(GetU32(p + deviceAt)), mm = int32_t(GetU32(p + mmAt));
    const bool hasMicrometers =
        horizontal ? FHeader.Micrometers.width() > 0 : FHeader.Micrometers.height() > 0;
    // A ratio needs two positive extents and a usable device size. When growing from or shrinking
    // to 0, only the frame is changed.
    if (old > 0 && value > 0 && device > 0 && mm > 0) {
        const double ratio = double(old) / value; // new device pixels per millimetre / old
        auto fits = [](double v) { return v >= 1 && v <= double(std::numeric_limits<int32_t>::max()); };
        // Halving an extent of 1000 gives a ratio of 2: 1920 device pixels become 3840 over the
        // same millimetres, and the frame still covers as many pixels. The micrometres need no
        // change, as the pixel count applies to both units.
        if (ratio >= 1) {
            const double newDevice = std::nearbyint(device * ratio);
            if (!fits(newDevice)) return;
            EmfBytes::PutU32(p + deviceAt, uint32_t(int32_t(newDevice)));
        } else {
            // Doubling gives a ratio of 0.5: the pixels stay and 320 millimetres become 640. The
            // micrometres must grow alike, or the two statements of the device's size would
            // disagree.
            const double newMM = std::nearbyint(mm / ratio);
            // The read stays inside the data even for a short header, because a metafile has at
            // least 108 bytes; the value is used only if the header really has micrometres.
            const double newUM = std::nearbyint(double(int32_t(GetU32(p + umAt))) / ratio);
            // Both results are tested before either is written, so a refusal leaves the header as
            // it was.
            if (!fits(newMM) || (hasMicrometers && !fits(newUM))) return;
            EmfBytes::PutU32(p + mmAt, uint32_t(int32_t(newMM)));
            if (hasMicrometers) EmfBytes::PutU32(p + umAt, uint32_t(int32_t(newUM)));
        }
    }
    EmfBytes::PutU32(p + frameHigh, uint32_t(int32_t(high)));
    // The bytes were patched directly, so FHeader is out of date until this parse. Sizes, counts
    // and records were not touched, so the structure still passes.
    Assign(FBytes);
}

// ---- Names ---------------------------------------------------------------------------------

QString TMetafile::RecordTypeName(uint32_t type) {
    // The position in the table is the type number, so an entry must not be added or removed in
    // the middle. Null entries hold the places of numbers without a name: 0, 69, 107 and 117.
    static const char* const names[] = {nullptr,
                                        "HEADER",
                                        "POLYBEZIER",
                                        "POLYGON",
                                        "POLYLINE",
                                        "POLYBEZIERTO",
                                        "POLYLINETO",
                                        "POLYPOLYLINE",
                                        "POLYPOLYGON",
                                        "SETWINDOWEXTEX",
                                        "SETWINDOWORGEX",
                                        "SETVIEWPORTEXTEX",
                                        "SETVIEWPORTORGEX",
                                        "SETBRUSHORGEX",
                                        "EOF",
                                        "SETPIXELV",
                                        "SETMAPPERFLAGS",
                                        "SETMAPMODE",
                                        "SETBKMODE",
                                        "SETPOLYFILLMODE",
                                        "SETROP2",
                                        "SETSTRETCHBLTMODE",
                                        "SETTEXTALIGN",
                                        "SETCOLORADJUSTMENT",
                                        "SETTEXTCOLOR",
                                        "SETBKCOLOR",
                                        "OFFSETCLIPRGN",
                                        "MOVETOEX",
                                        "SETMETARGN",
                                        "EXCLUDECLIPRECT",
                                        "INTERSECTCLIPRECT",
                                        "SCALEVIEWPORTEXTEX",
                                        "SCALEWINDOWEXTEX",
                                        "SAVEDC",
                                        "RESTOREDC",
                                        "SETWORLDTRANSFORM",
                                        "MODIFYWORLDTRANSFORM",
                                        "SELECTOBJECT",
                                        "CREATEPEN",
                                        "CREATEBRUSHINDIRECT",
                                        "DELETEOBJECT",
                                        "ANGLEARC",
                                        "ELLIPSE",
                                        "RECTANGLE",
                                        "ROUNDRECT",
                                        "ARC",
                                        "CHORD",
                                        "PIE",
                                        "SELECTPALETTE",
                                        "CREATEPALETTE",
                                        "SETPALETTEENTRIES",
                                        "RESIZEPALETTE",
                                        "REALIZEPALETTE",
                                        "EXTFLOODFILL",
                                        "LINETO",
                                        "ARCTO",
                                        "POLYDRAW",
                                        "SETARCDIRECTION",
                                        "SETMITERLIMIT",
                                        "BEGINPATH",
                                        "ENDPATH",
                                        "CLOSEFIGURE",
                                        "FILLPATH",
                                        "STROKEANDFILLPATH",
                                        "STROKEPATH",
                                        "FLATTENPATH",
                                        "WIDENPATH",
                                        "SELECTCLIPPATH",
                                        "ABORTPATH",
                                        nullptr,
                                        "GDICOMMENT",
                                        "FILLRGN",
                                        "FRAMERGN",
                                        "INVERTRGN",
                                        "PAINTRGN",
                                        "EXTSELECTCLIPRGN",
                                        "BITBLT",
                                        "STRETCHBLT",
                                        "MASKBLT",
                                        "PLGBLT",
                                        "SETDIBITSTODEVICE",
                                        "STRETCHDIBITS",
                                        "EXTCREATEFONTINDIRECTW",
                                        "EXTTEXTOUTA",
                                        "EXTTEXTOUTW",
                                        "POLYBEZIER16",
                                        "POLYGON16",
                                        "POLYLINE16",
                                        "POLYBEZIERTO16",
                                        "POLYLINETO16",
                                        "POLYPOLYLINE16",
                                        "POLYPOLYGON16",
                                        "POLYDRAW16",
                                        "CREATEMONOBRUSH",
                                        "CREATEDIBPATTERNBRUSHPT",
                                        "EXTCREATEPEN",
                                        "POLYTEXTOUTA",
                                        "POLYTEXTOUTW",
                                        "SETICMMODE",
                                        "CREATECOLORSPACE",
                                        "SETCOLORSPACE",
                                        "DELETECOLORSPACE",
                                        "GLSRECORD",
                                        "GLSBOUNDEDRECORD",
                                        "PIXELFORMAT",
                                        "DRAWESCAPE",
                                        "EXTESCAPE",
                                        nullptr,
                                        "SMALLTEXTOUT",
                                        "FORCEUFIMAPPING",
                                        "NAMEDESCAPE",
                                        "COLORCORRECTPALETTE",
                                        "SETICMPROFILEA",
                                        "SETICMPROFILEW",
                                        "ALPHABLEND",
                                        "SETLAYOUT",
                                        "TRANSPARENTBLT",
                                        nullptr,
                                        "GRADIENTFILL",
                                        "SETLINKEDUFIS",
                                        "SETTEXTJUSTIFICATION",
                                        "COLORMATCHTOTARGETW",
                                        "CREATECOLORSPACEW"};
    constexpr uint32_t count = sizeof(names) / sizeof(names[0]);
    if (type < count && names[type]) return QStringLiteral("EMR_") + QLatin1String(names[type]);
    // Unnamed and out-of-range types still give readable text for the error messages: type 69
    // becomes EMR_#69.
    return QStringLiteral("EMR_#%1").arg(type);
}

// ---- Playing -------------------------------------------------------------------------------

void TMetafile::Draw(TCanvas& canvas, int left, int top, int right, int bottom) const {
    // The player gets the whole object, and with it the checked records, along with the target
    // rectangle. The metafile is const here, so one picture can be drawn repeatedly at different
    // sizes.
    MetafileInternal::Play(*this, canvas, left, top, right, bottom);
}
