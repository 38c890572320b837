// Reading Windows metafiles: their drawing records become the enhanced records that say the
// same, so that a picture kept from such a file is an enhanced metafile like any other.
//
// The picture's size is its placeable header's bounding box at its units per inch; a file
// without that header takes the window its records set (or, when they set none, the box of
// the points they draw), at 96 units an inch. The converted picture starts by mapping that
// window onto its frame; the records' own window settings follow, their viewport settings
// (which belong to the device that plays them) are left out.

#include "Cp1252.h"
#include "EmfBytes.h"
#include "EmfFormat.h"
#include "MetafileInternal.h"
#include "WmfFormat.h"

#include <QRect>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace Emf;
using EmfBytes::GetU16;
using EmfBytes::GetU32;
using EmfBytes::TRecordWriter;

namespace MetafileInternal {

namespace {

// Raised while Convert reads the headers or steps through the records, this ends the conversion.
// Raised inside Record, as SplitDib and PolyPolygon do, it is caught by Convert's loop and costs
// just that one record.
[[noreturn]] void Damaged(const QString& reason) {
    throw EOndaError(QStringLiteral("The Windows metafile is damaged: %1.").arg(reason));
}

// The most objects a converted picture may hold (the enhanced object table counts in 16 bits).
constexpr uint32_t MaxObjects = 0xFFFE;
// Logical units per inch of a file without a placeable header.
constexpr int PlainUnitsPerInch = 96;

// The logical area a picture covers: its corner and its extent (negative where an axis runs
// the other way).
struct TWindow {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// The parameters of one record, read with checks: a read past them raises EOndaError.
class TParams {
public:
    // Keeps a bare pointer into the caller's bytes, so an instance must not outlive the array
    // Convert was given. Word parameters are indexed in 16-bit words and byte parameters in bytes,
    // both from just after the record's head.
    TParams(uint16_t function, const char* data, uint32_t size)
        : Function(function), FData(data), FSize(size) {}
    uint32_t Size() const { return FSize; }
    uint32_t Words() const { return FSize / 2; }
    // The count is compared with what is left after the offset instead of adding the two, so a
    // huge count cannot wrap round and pass.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= FSize && count <= FSize - offset; }
    uint16_t U16(uint32_t word) const {
        Need(uint64_t(word) * 2, 2);
        return GetU16(FData + 2 * word);
    }
    int16_t I16(uint32_t word) const { return int16_t(U16(word)); }
    // The low word comes first. Both halves go through U16, so a value that is half outside the
    // record raises too.
    uint32_t U32(uint32_t word) const { return uint32_t(U16(word)) | uint32_t(U16(word + 1)) << 16; }
    uint8_t Byte(uint32_t offset) const {
        Need(offset, 1);
        return uint8_t(FData[offset]);
    }
    // Makes a copy, so the result may be kept after the record has been left behind.
    QByteArray Bytes(uint32_t offset, uint32_t count) const {
        Need(offset, count);
        return QByteArray(FData + offset, qsizetype(count));
    }

    const uint16_t Function;

private:
    void Need(uint64_t offset, uint64_t count) const {
        if (!Has(offset, count))
            throw EOndaError(QStringLiteral("The Windows metafile record %1 is too short.")
                                 .arg(Function, 4, 16, QLatin1Char('0')));
    }
    const char* FData;
    uint32_t FSize;
};

// Converts one metafile per instance: Record appends to FRecords and gathers the object table, the
// origins and the drawn box as it goes, and Assemble reads them once the loop has ended. Nothing
// resets these fields, so a second Convert on the same instance would start with the first
// picture's state.
class TConverter {
public:
    QByteArray Convert(const QByteArray& wmf) {
        const char* p = wmf.constData();
        const uint32_t size = uint32_t(std::min<qsizetype>(wmf.size(), TMetafile::MaxBytes));
        uint32_t at = 0;
        std::optional<TWindow> window;
        int unitsPerInch = PlainUnitsPerInch;
        if (size >= 4 && GetU32(p) == Wmf::PlaceableKey) {
            if (size < Wmf::PlaceableSize) Damaged(QStringLiteral("its placeable header is cut short"));
            // The corners are signed and may come in either order; the window is normalised to its
            // upper left corner and positive extents. With left 100 and right 20 it gets Left 20
            // and Width 80.
            const int left = int16_t(GetU16(p + 6)), top = int16_t(GetU16(p + 8));
            const int right = int16_t(GetU16(p + 10)), bottom = int16_t(GetU16(p + 12));
            unitsPerInch = GetU16(p + 14);
            if (unitsPerInch == 0) Damaged(QStringLiteral("its placeable header gives no units per inch"));
            window = TWindow{std::min(left, right), std::min(top, bottom), std::abs(right - left),
                             std::abs(bottom - top)};
            at = Wmf::PlaceableSize;
        }
        // The subtraction cannot wrap: the offset is either 0 or PlaceableSize, and in the second
        // case the size has been checked against it.
        if (size - at < Wmf::HeaderSize) Damaged(QStringLiteral("it is shorter than its header"));
        const uint16_t type = GetU16(p + at), headerWords = GetU16(p + at + 2);
        if ((type != 1 && type != 2) || headerWords != Wmf::HeaderWords)
            throw EOndaError(QStringLiteral("This is not a Windows metafile."));
        // The header gives the size of the metafile in words: a file cut short of it is
        // damaged, whatever records it still holds.
        const uint64_t claimed = uint64_t(GetU32(p + at + 6)) * 2;
        // The offset still points at the header here, so the placeable header is not counted in
        // the claimed size. Bytes beyond the claim are accepted, and the loop below goes by the
        // end record or the end of the data, not by the claim.
        if (claimed > uint64_t(wmf.size()) - at)
            Damaged(QStringLiteral("it has %1 bytes where its header says %2")
                        .arg(uint64_t(wmf.size()) - at)
                        .arg(claimed));
        at += Wmf::HeaderSize;

        bool ended = false;
        // A file whose records simply stop, without an end record, is still converted; what
        // follows an end record is not read.
        while (!ended && at < size) {
            if (size - at < Wmf::RecordHead)
                Damaged(QStringLiteral("a record is cut short at byte %1").arg(at));
            // Doubled in 64 bits, because a word count of 0x80000000 or more would wrap in 32 and
            // could look like a small record.
            const uint64_t bytes = uint64_t(GetU32(p + at)) * 2;
            const uint16_t function = GetU16(p + at + 4);
            // A record must at least cover its own head. A size of 0 would otherwise leave the
            // position where it is and the loop would never end, and a size of 1 or 2 words would
            // make the parameter size below wrap.
            if (bytes < Wmf::RecordHead)
                Damaged(QStringLiteral("the record at byte %1 has a wrong size (%2 words)")
                            .arg(at)
                            .arg(bytes / 2));
            if (bytes > size - at) Damaged(QStringLiteral("the record at byte %1 runs past the end").arg(at));
            if (function == Wmf::META_EOF) {
                ended = true;
            } else {
                try {
                    Record(TParams(function, p + at + Wmf::RecordHead, uint32_t(bytes - Wmf::RecordHead)));
                } catch (const EOndaError&) {
                    // A record too short for what its function says draws nothing.
                }
            }
            at += uint32_t(bytes);
        }

        // Without a placeable header, the first window extent wins, with the first window origin
        // or (0, 0) if none was set. The drawn box is the last resort.
        if (!window) {
            if (FWindowExt) {
                const QPoint org = FWindowOrg.value_or(QPoint(0, 0));
                window = TWindow{org.x(), org.y(), FWindowExt->width(), FWindowExt->height()};
            } else if (!FDrawn.isNull()) {
                // FDrawn is built from rectangles one unit wide, so its width is one more than the
                // distance between its outermost points: points at x 10 and 50 give a width of 41,
                // and 40 goes into the window.
                window = TWindow{FDrawn.left(), FDrawn.top(), FDrawn.width() - 1, FDrawn.height() - 1};
            }
        }
        // With no source for a window at all the picture gets a zero size; Assemble still writes
        // valid mappings for it.
        return Assemble(window.value_or(TWindow{}), unitsPerInch);
    }

private:
    void Emit(const QByteArray& record) {
        // The 1024 bytes and 8 records held back are room for this record's place in the count and
        // for what Assemble adds around the records: the header, five mapping records and the end
        // record, 7 in all.
        if (uint64_t(FRecords.size()) + uint64_t(record.size()) + 1024 > TMetafile::MaxBytes ||
            FRecordCount + 8 > TMetafile::MaxRecords)
            throw EOndaError(QStringLiteral("The Windows metafile is too large to convert."));
        FRecords += record;
        ++FRecordCount;
    }

    // The points drawn, for a file that says nothing of its size.
    void Touch(int x, int y) {
        // A rectangle of one unit, not an empty one, since QRect's union ignores a null rectangle
        // and isNull marks the state before the first point.
        const QRect point(x, y, 1, 1);
        FDrawn = FDrawn.isNull() ? point : FDrawn.united(point);
    }
    // The word numbers are given y first because drawing parameters are stored that way; point
    // arrays hold x first, so Poly and PolyPolygon pass the higher word for y. Both are read
    // before Touch, so a missing coordinate does not widen the drawn box.
    QPoint Point(const TParams& r, uint32_t yWord, uint32_t xWord) {
        const QPoint p(r.I16(xWord), r.I16(yWord));
        Touch(p.x(), p.y());
        return p;
    }
    // A box given as bottom, right, top, left from the word.
    QRect Box(const TParams& r, uint32_t word) {
        const int bottom = r.I16(word), right = r.I16(word + 1), top = r.I16(word + 2),
                  left = r.I16(word + 3);
        Touch(left, top);
        Touch(right, bottom);
        // Built from two corners, so right() and bottom() give back the stored numbers unchanged,
        // which is what BoxFields writes. For left 10 and right 50, right() is 50 although width()
        // is 41; do not compute the edge from the width.
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
    // An inverted rectangle stands for empty bounds, for records whose bounds are not worked out
    // here.
    static TRecordWriter& NoBounds(TRecordWriter& w) { return w.Rect(0, 0, -1, -1); }
    static TRecordWriter& BoxFields(TRecordWriter& w, const QRect& box) {
        return w.Rect(box.left(), box.top(), box.right(), box.bottom());
    }

    // ---- Objects -----------------------------------------------------------------------------

    // The lowest free place of the object table, as an enhanced index (the table's place + 1).
    uint32_t NewObject() {
        auto free = std::find(FUsed.begin(), FUsed.end(), false);
        if (free == FUsed.end()) {
            if (FUsed.size() >= MaxObjects)
                throw EOndaError(QStringLiteral("The Windows metafile has too many objects."));
            FUsed.push_back(false);
            free = std::prev(FUsed.end());
        }
        *free = true;
        // The high-water mark does not fall when objects are deleted, because the header must
        // state a table large enough for the fullest moment.
        FHighest = std::max<uint32_t>(FHighest, uint32_t(free - FUsed.begin()) + 1);
        return uint32_t(free - FUsed.begin()) + 1;
    }
    bool Exists(uint32_t place) const { return place < FUsed.size() && FUsed[place]; }
    // A null brush keeps the place occupied. Without it the objects created afterwards would move
    // down by one and later selections would pick the wrong ones.
    void Placeholder() {
        Emit(TRecordWriter(EMR_CREATEBRUSHINDIRECT).U32(NewObject()).U32(BS_NULL).U32(0).U32(0).End());
    }

    void Font(const TParams& r) {
        // Every field is read before the font takes its place in the table.
        TRecordWriter fields;
        // Height, width, escapement, orientation and weight are signed words here and widen to 32
        // bits with their sign; a negative height must stay negative, as it asks for a character
        // height.
        for (uint32_t word = 0; word < 5; ++word)
            fields.I32(r.I16(word));
        // The eight one-byte fields, from the italic flag to the pitch and family, have the same
        // order in both formats and are copied as they are.
        for (uint32_t offset = 10; offset < 18; ++offset)
            fields.U8(r.Byte(offset));
        // The face: up to 32 bytes and a NUL, as many as the record holds.
        QByteArray face;
        for (uint32_t offset = 18; offset < 18 + 32 && r.Has(offset, 1) && r.Byte(offset) != 0; ++offset)
            face.append(char(r.Byte(offset)));
        // Cut to 31 characters so that the 32-unit field written below ends with at least one NUL.
        const QString name = Cp1252::Decode(face).left(31);
        for (int i = 0; i < 32; ++i)
            fields.U16(i < name.size() ? name[i].unicode() : 0);
        Emit(TRecordWriter(EMR_EXTCREATEFONTINDIRECTW).U32(NewObject()).Bytes(fields.Data()).End());
    }

    // ---- Bitmaps -----------------------------------------------------------------------------

    // A bitmap from the byte offset on: its header with its colours, and its bits.
    struct TDib {
        QByteArray Info;
        QByteArray Bits;
    };
    // Finds where the colour table ends, since the enhanced record needs header and bits as
    // separate parts. A 40-byte header with 4 bits a pixel and no colour count has 16 entries of 4
    // bytes, so Info is 40 + 64 = 104 bytes; with usage 1 the entries are 2-byte palette indexes
    // and Info is 72.
    static TDib SplitDib(const TParams& r, uint32_t offset, uint32_t usage) {
        const uint32_t headerSize = uint32_t(r.Byte(offset)) | uint32_t(r.Byte(offset + 1)) << 8 |
                                    uint32_t(r.Byte(offset + 2)) << 16 | uint32_t(r.Byte(offset + 3)) << 24;
        // Offsets count from the start of the bitmap, not of the record, and each byte is checked
        // on the way, so a header cut short raises instead of reading beyond the record.
        const auto u16 = [&](uint32_t at) {
            return uint32_t(r.Byte(offset + at)) | uint32_t(r.Byte(offset + at + 1)) << 8;
        };
        const auto u32 = [&](uint32_t at) { return u16(at) | u16(at + 2) << 16; };
        uint64_t colours = 0, entry = 4, extra = 0;
        // The old core header keeps its bit count at byte 10 and has three-byte colours, with no
        // field for how many are used.
        if (headerSize == 12) {
            const uint32_t bits = u16(10);
            colours = bits <= 8 ? (1u << bits) : 0;
            entry = 3;
        } else if (headerSize >= 40) {
            const uint32_t bits = u16(14), compression = u32(16), used = u32(32);
            // A stated colour count wins, even above 8 bits a pixel, where a table is optional.
            // Otherwise it follows from the depth, and deeper bitmaps have no table.
            colours = used != 0 ? used : (bits <= 8 ? (1u << bits) : 0);
            if (usage == 1) entry = 2;
            // With a plain 40-byte header the three colour masks follow it as 12 extra bytes;
            // longer headers hold the masks within themselves.
            if (compression == BI_BITFIELDS && headerSize == 40) extra = 12;
        } else {
            Damaged(QStringLiteral("a bitmap has a header of %1 bytes").arg(headerSize));
        }
        // Worked out in 64 bits, since the colour count comes straight from the file and four
        // times it may not fit in 32. The check that follows also keeps the subtraction for Bits
        // from wrapping.
        const uint64_t infoSize = headerSize + extra + colours * entry;
        if (!r.Has(offset, infoSize)) Damaged(QStringLiteral("a bitmap's colours run past its record"));
        TDib dib;
        dib.Info = r.Bytes(offset, uint32_t(infoSize));
        dib.Bits = r.Bytes(offset + uint32_t(infoSize), r.Size() - offset - uint32_t(infoSize));
        return dib;
    }

    void StretchDib(int xDest, int yDest, int cxDest, int cyDest, int xSrc, int ySrc, int cxSrc, int cySrc,
                    uint32_t rop, uint32_t usage, const TDib& dib) {
        Touch(xDest, yDest);
        Touch(xDest + cxDest, yDest + cyDest);
        // The fixed part of the record is 80 bytes: 8 of head, 16 of bounds and 14 fields of 4.
        // The bitmap's header follows directly and then its bits, so 104 bytes of Info put the
        // bits at 184. A change to the fields written below must change this number.
        const uint32_t offInfo = 80, offBits = offInfo + uint32_t(dib.Info.size());
        TRecordWriter w(EMR_STRETCHDIBITS);
        NoBounds(w);
        // The enhanced record puts the source rectangle between the destination's corner and its
        // extent, which comes last, after the raster operation.
        w.I32(xDest).I32(yDest).I32(xSrc).I32(ySrc).I32(cxSrc).I32(cySrc);
        w.U32(offInfo).U32(uint32_t(dib.Info.size())).U32(offBits).U32(uint32_t(dib.Bits.size()));
        w.U32(usage).U32(rop).I32(cxDest).I32(cyDest);
        w.Bytes(dib.Info).Bytes(dib.Bits);
        Emit(w.End());
    }

    // A block transfer of the brush alone.
    void PatternBlock(int x, int y, int width, int height, uint32_t rop) {
        Touch(x, y);
        Touch(x + width, y + height);
        TRecordWriter w(EMR_BITBLT);
        NoBounds(w);
        w.I32(x).I32(y).I32(width).I32(height).U32(rop).I32(0).I32(0);
        // The source transform is the identity, and the zero offsets and sizes after it tell the
        // player that there is no source bitmap.
        w.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0);
        w.U32(0).U32(DIB_RGB_COLORS).U32(0).U32(0).U32(0).U32(0);
        Emit(w.End());
    }

    // ---- Text --------------------------------------------------------------------------------

    void Text(const QPoint& at, const QByteArray& bytes, uint16_t options, const QRect* rect) {
        const QString text = Cp1252::Decode(bytes);
        const qsizetype count = text.size();
        // The size of everything before the string: 8 of head, 16 of bounds, 12 for the mode and
        // scales, 8 for the point, 12 for count, offset and options, 16 for the rectangle and 4
        // for the advances' offset.
        const uint32_t offString = 76;
        TRecordWriter w(EMR_EXTTEXTOUTW);
        NoBounds(w);
        w.U32(GM_COMPATIBLE).F32(0).F32(0);
        w.I32(at.x()).I32(at.y()).U32(uint32_t(count)).U32(offString);
        // Other option bits are dropped, and without a rectangle there is nothing to fill or clip
        // to, so the options are 0.
        w.U32(rect ? uint32_t(options & (Wmf::ETO_OPAQUE | Wmf::ETO_CLIPPED)) : 0);
        if (rect)
            BoxFields(w, *rect);
        else
            w.Rect(0, 0, -1, -1);
        w.U32(0); // no advances: the font's own
        for (qsizetype i = 0; i < count; ++i)
            w.U16(text[i].unicode());
        Emit(w.End());
    }

    // ---- Records -----------------------------------------------------------------------------

    void Simple(uint32_t type, uint32_t value) { Emit(TRecordWriter(type).U32(value).End()); }
    void PointRecord(uint32_t type, const QPoint& p) {
        Emit(TRecordWriter(type).I32(p.x()).I32(p.y()).End());
    }
    void BoxRecord(uint32_t type, const QRect& box) {
        TRecordWriter w(type);
        Emit(BoxFields(w, box).End());
    }

    // The record is emitted after the last point has been read, so a count larger than the record
    // can hold raises in Point and leaves no half-written polygon behind.
    void Poly(uint32_t type, const TParams& r) {
        const uint32_t count = r.U16(0);
        TRecordWriter w(type);
        NoBounds(w).U32(count);
        for (uint32_t i = 0; i < count; ++i) {
            const QPoint p = Point(r, 2 + 2 * i, 1 + 2 * i);
            w.I16(int16_t(p.x())).I16(int16_t(p.y()));
        }
        Emit(w.End());
    }

    void PolyPolygon(const TParams& r) {
        const uint32_t polygons = r.U16(0);
        uint64_t total = 0;
        for (uint32_t i = 0; i < polygons; ++i)
            total += r.U16(1 + i);
        // Checked before anything is written or looped over, so the total is bounded by the
        // record's size. Two polygons of 3 and 4 points have their points from byte 6 on and need
        // 7 * 4 = 28 bytes there.
        if (!r.Has(2 + 2 * uint64_t(polygons), total * 4))
            Damaged(QStringLiteral("a polygon set has more points than bytes"));
        TRecordWriter w(EMR_POLYPOLYGON16);
        NoBounds(w).U32(polygons).U32(uint32_t(total));
        for (uint32_t i = 0; i < polygons; ++i)
            w.U32(r.U16(1 + i));
        const uint32_t first = 1 + polygons;
        for (uint32_t i = 0; i < total; ++i) {
            const QPoint p = Point(r, first + 2 * i + 1, first + 2 * i);
            w.I16(int16_t(p.x())).I16(int16_t(p.y()));
        }
        Emit(w.End());
    }

    // Translates one record, or ignores a function it has no case for. Windows metafiles store a
    // call's parameters last one first, so the word numbers below mostly run backwards: y before
    // x, height before width.
    void Record(const TParams& r) {
        switch (r.Function) {
        case Wmf::META_SETMAPMODE: {
            // The picture's window maps onto its frame only in the scaling modes: a file that
            // draws in device pixels is played in them too.
            const uint32_t mode = r.U16(0);
            Simple(EMR_SETMAPMODE, mode == MM_TEXT ? MM_ANISOTROPIC : mode);
            break;
        }
        case Wmf::META_SETBKMODE:
            Simple(EMR_SETBKMODE, r.U16(0));
            break;
        case Wmf::META_SETROP2:
            Simple(EMR_SETROP2, r.U16(0));
            break;
        case Wmf::META_SETPOLYFILLMODE:
            Simple(EMR_SETPOLYFILLMODE, r.U16(0));
            break;
        case Wmf::META_SETSTRETCHBLTMODE:
            Simple(EMR_SETSTRETCHBLTMODE, r.U16(0));
            break;
        case Wmf::META_SETTEXTALIGN:
            Simple(EMR_SETTEXTALIGN, r.U16(0));
            break;
        case Wmf::META_SETBKCOLOR:
            // The top byte of a stored colour is not part of its red, green and blue, so it is
            // masked off here and in the other colour records.
            Simple(EMR_SETBKCOLOR, r.U32(0) & 0xFFFFFF);
            break;
        case Wmf::META_SETTEXTCOLOR:
            Simple(EMR_SETTEXTCOLOR, r.U32(0) & 0xFFFFFF);
            break;
        case Wmf::META_SETWINDOWORG: {
            FOrg = QPoint(r.I16(1), r.I16(0));
            // The first origin alone counts for the picture's size; FOrg goes on following the
            // current one.
            if (!FWindowOrg) FWindowOrg = FOrg;
            PointRecord(EMR_SETWINDOWORGEX, FOrg);
            break;
        }
        case Wmf::META_OFFSETWINDOWORG:
            // The move is added to the tracked origin and written as an absolute one: from (100,
            // 50), a move by (-20, 10) gives (80, 60).
            FOrg += QPoint(r.I16(1), r.I16(0));
            PointRecord(EMR_SETWINDOWORGEX, FOrg);
            break;
        case Wmf::META_SETWINDOWEXT: {
            const QSize ext(r.I16(1), r.I16(0));
            if (!FWindowExt) FWindowExt = ext;
            Emit(TRecordWriter(EMR_SETWINDOWEXTEX).I32(ext.width()).I32(ext.height()).End());
            break;
        }
        case Wmf::META_SCALEWINDOWEXT:
            Emit(TRecordWriter(EMR_SCALEWINDOWEXTEX)
                     .I32(r.I16(3))
                     .I32(r.I16(2))
                     .I32(r.I16(1))
                     .I32(r.I16(0))
                     .End());
            break;
        case Wmf::META_SAVEDC:
            // The tracked origin is saved alongside the device context, so that a later relative
            // move starts from the origin that the restore brought back.
            FSavedOrgs.push_back(FOrg);
            Emit(TRecordWriter(EMR_SAVEDC).End());
            break;
        case Wmf::META_RESTOREDC: {
            const int16_t which = r.I16(0);
            // A negative number counts back from the latest save, a positive one names a save from
            // 1 upwards. With three saves, -1 gives 1 step back, and 2 gives 3 - 2 + 1 = 2 steps,
            // which restores the second saved origin and leaves one. Zero gives one step more than
            // there are saves, so the tracked origin stays as it is.
            const qsizetype back = which < 0 ? qsizetype(-which) : qsizetype(FSavedOrgs.size()) - which + 1;
            if (back >= 1 && back <= qsizetype(FSavedOrgs.size())) {
                FOrg = FSavedOrgs[size_t(qsizetype(FSavedOrgs.size()) - back)];
                FSavedOrgs.resize(size_t(qsizetype(FSavedOrgs.size()) - back));
            }
            Emit(TRecordWriter(EMR_RESTOREDC).I32(which).End());
            break;
        }
        case Wmf::META_MOVETO:
            PointRecord(EMR_MOVETOEX, Point(r, 0, 1));
            break;
        case Wmf::META_LINETO:
            PointRecord(EMR_LINETO, Point(r, 0, 1));
            break;
        case Wmf::META_SETPIXEL: {
            // The colour takes words 0 and 1, so the point comes after it.
            const QPoint p = Point(r, 2, 3);
            Emit(TRecordWriter(EMR_SETPIXELV).I32(p.x()).I32(p.y()).U32(r.U32(0) & 0xFFFFFF).End());
            break;
        }
        case Wmf::META_RECTANGLE:
            BoxRecord(EMR_RECTANGLE, Box(r, 0));
            break;
        case Wmf::META_ELLIPSE:
            BoxRecord(EMR_ELLIPSE, Box(r, 0));
            break;
        case Wmf::META_ROUNDRECT: {
            TRecordWriter w(EMR_ROUNDRECT);
            // The box starts at word 2 because the corner ellipse's height and width come before
            // it; they are written width first.
            BoxFields(w, Box(r, 2)).I32(r.I16(1)).I32(r.I16(0));
            Emit(w.End());
            break;
        }
        case Wmf::META_ARC:
        case Wmf::META_PIE:
        case Wmf::META_CHORD: {
            const uint32_t type = r.Function == Wmf::META_ARC   ? EMR_ARC
                                  : r.Function == Wmf::META_PIE ? EMR_PIE
                                                                : EMR_CHORD;
            const QRect box = Box(r, 4);
            TRecordWriter w(type);
            // Words 3 to 0, read backwards, are the start point's x and y and the end point's x
            // and y. These points just give directions from the centre and may lie far outside the
            // shape, so they are not touched.
            BoxFields(w, box).I32(r.I16(3)).I32(r.I16(2)).I32(r.I16(1)).I32(r.I16(0));
            Emit(w.End());
            break;
        }
        case Wmf::META_POLYGON:
            Poly(EMR_POLYGON16, r);
            break;
        case Wmf::META_POLYLINE:
            Poly(EMR_POLYLINE16, r);
            break;
        case Wmf::META_POLYPOLYGON:
            PolyPolygon(r);
            break;
        case Wmf::META_INTERSECTCLIPRECT:
            BoxRecord(EMR_INTERSECTCLIPRECT, Box(r, 0));
            break;
        case Wmf::META_EXCLUDECLIPRECT:
            BoxRecord(EMR_EXCLUDECLIPRECT, Box(r, 0));
            break;
        case Wmf::META_OFFSETCLIPRGN:
            // A plain QPoint instead of Point: this is a distance, not a place drawn at, and must
            // not widen the drawn box.
            PointRecord(EMR_OFFSETCLIPRGN, QPoint(r.I16(1), r.I16(0)));
            break;
        case Wmf::META_CREATEPENINDIRECT: {
            // The parameters are read before NewObject is called, so a record that is too short
            // takes no place. Word 2, the unused y part of the pen's width, is skipped and written
            // as 0.
            const uint32_t style = r.U16(0), colour = r.U32(3) & 0xFFFFFF;
            const int width = r.I16(1);
            Emit(
                TRecordWriter(EMR_CREATEPEN).U32(NewObject()).U32(style).I32(width).I32(0).U32(colour).End());
            break;
        }
        case Wmf::META_CREATEBRUSHINDIRECT: {
            const uint32_t style = r.U16(0), colour = r.U32(1) & 0xFFFFFF, hatch = r.U16(3);
            Emit(TRecordWriter(EMR_CREATEBRUSHINDIRECT)
                     .U32(NewObject())
                     .U32(style)
                     .U32(colour)
                     .U32(hatch)
                     .End());
            break;
        }
        case Wmf::META_CREATEFONTINDIRECT:
            Font(r);
            break;
        case Wmf::META_CREATEPALETTE:
        case Wmf::META_CREATEPATTERNBRUSH:
        case Wmf::META_DIBCREATEPATTERNBRUSH:
        case Wmf::META_CREATEREGION:
            // Objects that nothing here draws with still take their place in the table.
            Placeholder();
            break;
        case Wmf::META_SELECTOBJECT: {
            const uint32_t place = r.U16(0);
            // Selecting a place that holds nothing is dropped, so no enhanced index is written
            // that has no object behind it.
            if (Exists(place)) Simple(EMR_SELECTOBJECT, place + 1);
            break;
        }
        case Wmf::META_DELETEOBJECT: {
            const uint32_t place = r.U16(0);
            if (!Exists(place)) break;
            Simple(EMR_DELETEOBJECT, place + 1);
            // Freed for NewObject to hand out again, matching the deletion just written to the
            // enhanced records.
            FUsed[place] = false;
            break;
        }
        case Wmf::META_TEXTOUT: {
            const uint32_t count = uint32_t(std::max<int16_t>(0, r.I16(0)));
            const QByteArray bytes = r.Bytes(2, count);
            // The string starts at byte 2 and is padded to a whole word, and the position follows
            // it. Five characters end at byte 7, so the position begins at word (2 + 5 + 1) / 2 =
            // 4; four characters put it at word 3.
            const uint32_t after = (2 + count + 1) / 2;
            Text(Point(r, after, after + 1), bytes, 0, nullptr);
            break;
        }
        case Wmf::META_EXTTEXTOUT: {
            const QPoint at = Point(r, 0, 1);
            const uint32_t count = uint32_t(std::max<int16_t>(0, r.I16(2)));
            const uint16_t options = r.U16(3);
            const bool withRect = (options & (Wmf::ETO_OPAQUE | Wmf::ETO_CLIPPED)) != 0;
            QRect rect;
            // Unlike the boxes of the drawing records, this rectangle is stored left, top, right,
            // bottom. It is there only when one of the two options asks for it, and it moves the
            // string from byte 8 to byte 16.
            if (withRect) rect = QRect(QPoint(r.I16(4), r.I16(5)), QPoint(r.I16(6), r.I16(7)));
            const QByteArray bytes = r.Bytes(withRect ? 16 : 8, count);
            Text(at, bytes, options, withRect ? &rect : nullptr);
            break;
        }
        case Wmf::META_PATBLT:
            PatternBlock(r.I16(5), r.I16(4), r.I16(3), r.I16(2), r.U32(0));
            break;
        case Wmf::META_STRETCHDIB:
            // The bitmap begins after 11 words of parameters, at byte 22. Word 2 says whether its
            // colour table holds colours or palette indexes, which SplitDib needs to find the
            // table's length.
            StretchDib(r.I16(10), r.I16(9), r.I16(8), r.I16(7), r.I16(6), r.I16(5), r.I16(4), r.I16(3),
                       r.U32(0), r.U16(2), SplitDib(r, 22, r.U16(2)));
            break;
        case Wmf::META_DIBSTRETCHBLT:
            // Without a bitmap the record holds one more word and no bitmap: a transfer of the
            // brush.
            if (r.Words() <= uint32_t(r.Function >> 8))
                PatternBlock(r.I16(10), r.I16(9), r.I16(8), r.I16(7), r.U32(0));
            else
                StretchDib(r.I16(9), r.I16(8), r.I16(7), r.I16(6), r.I16(5), r.I16(4), r.I16(3), r.I16(2),
                           r.U32(0), DIB_RGB_COLORS, SplitDib(r, 20, DIB_RGB_COLORS));
            break;
        // The high byte of the function number is its nominal count of parameter words, so a
        // record no longer than that has no bitmap. With a bitmap, the destination's extent is
        // passed as the source's too, since this transfer does not scale.
        case Wmf::META_DIBBITBLT:
            if (r.Words() <= uint32_t(r.Function >> 8))
                PatternBlock(r.I16(8), r.I16(7), r.I16(6), r.I16(5), r.U32(0));
            else
                StretchDib(r.I16(7), r.I16(6), r.I16(5), r.I16(4), r.I16(3), r.I16(2), r.I16(5), r.I16(4),
                           r.U32(0), DIB_RGB_COLORS, SplitDib(r, 16, DIB_RGB_COLORS));
            break;
        default:
            break;
        }
    }

    // The header, the mapping of the window onto the frame, the records and the end record.
    QByteArray Assemble(const TWindow& window, int unitsPerInch) {
        // Sizes are in hundredths of a millimetre and lose their sign, while the window extent
        // written below keeps it, so a picture with a reversed axis still has a positive frame.
        const int mmWidth = RoundSize(window.Width, unitsPerInch),
                  mmHeight = RoundSize(window.Height, unitsPerInch);
        const int pixelWidth = TMetafile::MMToPixels(mmWidth), pixelHeight = TMetafile::MMToPixels(mmHeight);
        QByteArray prefix;
        // The mapping mode has to come first: the extents set after it have no effect in a mode
        // with fixed scales.
        prefix += TRecordWriter(EMR_SETMAPMODE).U32(MM_ANISOTROPIC).End();
        prefix += TRecordWriter(EMR_SETWINDOWORGEX).I32(window.Left).I32(window.Top).End();
        // An extent of 0 would leave the scale undefined, so it becomes 1.
        prefix += TRecordWriter(EMR_SETWINDOWEXTEX)
                      .I32(window.Width == 0 ? 1 : window.Width)
                      .I32(window.Height == 0 ? 1 : window.Height)
                      .End();
        prefix += TRecordWriter(EMR_SETVIEWPORTORGEX).I32(0).I32(0).End();
        prefix += TRecordWriter(EMR_SETVIEWPORTEXTEX)
                      .I32(std::max(1, pixelWidth))
                      .I32(std::max(1, pixelHeight))
                      .End();
        const QByteArray eof = BuildEof();
        // The total is needed before the header is built, because the header at the front states
        // the size of the whole file.
        const uint64_t total = uint64_t(HeaderSizeExt2) + uint64_t(prefix.size()) +
                               uint64_t(FRecords.size()) + uint64_t(eof.size());
        if (total > TMetafile::MaxBytes)
            throw EOndaError(QStringLiteral("The Windows metafile is too large to convert."));
        // Bounds include their last pixel, hence the subtraction; a picture that rounds to no
        // pixels in either direction gets the empty rectangle.
        const TRectL bounds = pixelWidth > 0 && pixelHeight > 0
                                  ? TRectL{0, 0, pixelWidth - 1, pixelHeight - 1}
                                  : TRectL{0, 0, -1, -1};
        // The 7 are the header, the five mapping records above and the end record; adding a record
        // to the prefix means changing it. The object count is one above the highest index because
        // index 0 counts as well.
        QByteArray bytes = BuildHeader(bounds, TRectL{0, 0, mmWidth, mmHeight}, uint32_t(total),
                                       FRecordCount + 7, uint16_t(FHighest + 1));
        bytes += prefix;
        bytes += FRecords;
        bytes += eof;
        return bytes;
    }

    // Logical units at the units per inch, in hundredths of a millimetre.
    static int RoundSize(int units, int unitsPerInch) {
        return int(std::clamp(std::nearbyint(std::abs(double(units)) * 2540.0 / unitsPerInch), 0.0,
                              double(1 << 30)));
    }

    // The converted records alone; Assemble puts the header and mapping in front of them.
    QByteArray FRecords;
    uint32_t FRecordCount = 0;
    // Indexed by the Windows metafile's own object place, one less than the enhanced index.
    std::vector<bool> FUsed;
    uint32_t FHighest = 0;
    QRect FDrawn;
    QPoint FOrg;
    std::vector<QPoint> FSavedOrgs;
    std::optional<QPoint> FWindowOrg;
    std::optional<QSize> FWindowExt;
};

} // namespace

// Looks at the first bytes alone, so a true answer does not mean that the file converts: four
// bytes holding the placeable key pass here, and Convert then refuses them as cut short.
bool IsWindowsMetafile(const QByteArray& bytes) {
    if (bytes.size() >= 4 && GetU32(bytes.constData()) == Wmf::PlaceableKey) return true;
    if (bytes.size() < qsizetype(Wmf::HeaderSize)) return false;
    const uint16_t type = GetU16(bytes.constData()), words = GetU16(bytes.constData() + 2);
    return (type == 1 || type == 2) && words == Wmf::HeaderWords;
}

// A fresh converter for each call, since its state builds up over a conversion. Damage to the
// headers or the chain of records leaves here as EOndaError.
QByteArray WmfToEmf(const QByteArray& wmf) {
    return TConverter().Convert(wmf);
}

} // namespace MetafileInternal
