/*
 * Turns canvas drawing calls into enhanced metafile records. A drawing call first records whatever
 * pen, brush, font or mode has changed since it was last recorded, then widens the bounds and
 * appends its own record. FRecords grows until Close wraps it in a header and an end record and
 * hands the bytes to the target metafile. A one-pixel shadow canvas measures text and follows
 * paths and transforms, so that a region can be made from a path. FPathState steers all this:
 * while a path is recorded, its shapes need no pen or brush, and their bounds wait until the path
 * is stroked or filled.
 */
#include "MetafileCanvas.h"

#include "Dib.h"
#include "EmfBytes.h"
#include "EmfFormat.h"
#include "MetafileInternal.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Emf;
using EmfBytes::TRecordWriter;

namespace {

// Our object table: two indexes each for pens, brushes and fonts, and index 0.
constexpr uint16_t HandleCount = 7;

// NaN fails the comparison with itself and becomes 0, since std::clamp would let it through and
// the cast would be undefined. Values out of range, infinities included, stop at the nearest
// 32-bit limit.
int32_t Clamp32(double v) {
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

bool Fits16(const QPolygon& points) {
    return std::all_of(points.begin(), points.end(), [](const QPoint& p) {
        return p.x() >= INT16_MIN && p.x() <= INT16_MAX && p.y() >= INT16_MIN && p.y() <= INT16_MAX;
    });
}

// The corners become floating point before a width is taken, so far apart edges cannot overflow an
// int. Reversed edges are allowed: Touch takes the bounding rectangle.
QPolygonF BoxPolygon(int left, int top, int right, int bottom) {
    return QPolygonF(QRectF(QPointF(left, top), QPointF(right, bottom)));
}

// An empty box is written as 0, 0, -1, -1, because edges are inclusive here: a box from 0 to 0
// would still hold one pixel. QRect's right() and bottom() are inclusive too, so they go out
// unchanged.
TRecordWriter& Bounds(TRecordWriter& w, const QRect& box) {
    if (box.isNull()) return w.Rect(0, 0, -1, -1);
    return w.Rect(box.left(), box.top(), box.right(), box.bottom());
}

// Mode is left out because SyncMix records it separately; a change of mode alone needs no new pen.
// Colours are compared in the 24 bits that get recorded.
bool SamePen(const TCanvasPen& a, const TCanvasPen& b) {
    return (a.Color & 0xFFFFFF) == (b.Color & 0xFFFFFF) && a.Width == b.Width && a.Style == b.Style;
}

bool SameBrush(const TCanvasBrush& a, const TCanvasBrush& b) {
    return (a.Color & 0xFFFFFF) == (b.Color & 0xFFFFFF) && a.Style == b.Style;
}

// The font's colour is not compared: it travels in its own record, see SyncTextColor.
bool SameFont(const TCanvasFont& a, const TCanvasFont& b) {
    return a.Name == b.Name && a.Height == b.Height && a.Width == b.Width && a.Escapement == b.Escapement &&
           a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline &&
           a.StrikeOut == b.StrikeOut;
}

} // namespace

// The limit of 1 << 26 pixels keeps the frame within a signed 32-bit number: at 96 pixels per inch
// it is 67108864 * 2540 / 96, about 1.78 billion hundredths of a millimetre.
TMetafileCanvas::TMetafileCanvas(TMetafile& target, int width, int height)
    : FTarget(&target), FWidth(std::clamp(width, 0, 1 << 26)), FHeight(std::clamp(height, 0, 1 << 26)),
      FShadow(std::make_unique<TImageCanvas>(1, 1)) {
    // Text cells are drawn without a background, and from their top-left corner.
    Emit(TRecordWriter(EMR_SETBKMODE).U32(TRANSPARENT).End());
    Emit(TRecordWriter(EMR_SETTEXTALIGN).U32(0).End());
}

// Finishes the recording if Close was not called, so the target must outlive the canvas. An
// exception must not leave a destructor; call Close directly to learn of a failure.
TMetafileCanvas::~TMetafileCanvas() {
    try {
        Close();
    } catch (...) {
        // The metafile keeps what it had.
    }
}

void TMetafileCanvas::Close() {
    if (FClosed) return;
    // Set before anything can throw, so a failed Close is not tried again by the destructor.
    FClosed = true;
    const QByteArray eof = MetafileInternal::BuildEof();
    // The header stores the size of the whole metafile, so the total must be known before the
    // header is built. The spare bytes that Emit demands leave room for the header and the end
    // record.
    const uint32_t total = HeaderSizeExt2 + uint32_t(FRecords.size()) + uint32_t(eof.size());
    const TRectL bounds = FBounds.isNull()
                              ? TRectL{0, 0, -1, -1}
                              : TRectL{FBounds.left(), FBounds.top(), FBounds.right(), FBounds.bottom()};
    // The frame comes from the size given to the constructor, not from what was drawn: 96 pixels
    // give 2540, one inch. Drawing outside it widens the bounds but not the picture.
    const TRectL frame{0, 0, TMetafile::PixelsToMM(FWidth), TMetafile::PixelsToMM(FHeight)};
    // The two extra records are the header and the end record, which Emit does not count.
    QByteArray bytes = MetafileInternal::BuildHeader(bounds, frame, total, FRecordCount + 2, HandleCount);
    bytes += FRecords;
    bytes += eof;
    FRecords.clear();
    FTarget->Assign(std::move(bytes));
}

// Appends one finished record, or drops it without a word after Close. The limits are tested
// before appending, so a refused record leaves the earlier ones as they were. The 3 stands for
// this record, the header and the end record.
void TMetafileCanvas::Emit(const QByteArray& record) {
    if (FClosed) return;
    if (uint64_t(FRecords.size()) + uint64_t(record.size()) + 1024 > TMetafile::MaxBytes ||
        FRecordCount + 3 > TMetafile::MaxRecords)
        throw EOndaError(QStringLiteral("The picture is too large to record as a metafile."));
    FRecords += record;
    ++FRecordCount;
}

// ---- State ---------------------------------------------------------------------------------

void TMetafileCanvas::SelectNew(TObjectSlot& slot, const QByteArray& createRecord) {
    const uint32_t old = slot.Current;
    // The slot's two indexes take turns, so the new object can be created and selected while the
    // old one still exists; a selected object should not be deleted. With Base 1 the indexes run
    // 1, 2, 1, 2.
    const uint32_t index = old == slot.Base ? slot.Base + 1 : slot.Base;
    QByteArray record = createRecord;
    // The callers write 0 as the object index; the real one is patched in here, after the 4-byte
    // type and the 4-byte size.
    EmfBytes::PutU32(record.data() + 8, index);
    Emit(record);
    Emit(TRecordWriter(EMR_SELECTOBJECT).U32(index).End());
    // Current is 0 until the slot's first object is made, and index 0 is not ours to delete.
    if (old != 0) Emit(TRecordWriter(EMR_DELETEOBJECT).U32(old).End());
    slot.Current = index;
}

// Records a new pen if the last recorded one differs or there is none yet. FPenSet is updated
// after the records are in, so if Emit throws, the next call tries again. The other Sync methods
// keep the same order.
void TMetafileCanvas::SyncPen() {
    const TCanvasPen& pen = Pen();
    if (FPenSet && SamePen(*FPenSet, pen)) return;
    TRecordWriter w(EMR_CREATEPEN);
    // Styles are written by their own numbers, held within psSolid to psInsideFrame. The width is
    // a point in this record, with y left at 0.
    w.U32(0).U32(uint32_t(std::clamp<int>(pen.Style, psSolid, psInsideFrame)));
    w.I32(pen.Width).I32(0).U32(pen.Color & 0xFFFFFF);
    SelectNew(FPenSlot, w.End());
    FPenSet = pen;
}

void TMetafileCanvas::SyncBrush() {
    const TCanvasBrush& brush = Brush();
    if (FBrushSet && SameBrush(*FBrushSet, brush)) return;
    // A style that is neither clear nor a hatch stays solid.
    uint32_t style = BS_SOLID, hatch = 0;
    if (brush.Style == bsClear) {
        style = BS_NULL;
    } else if (brush.Style >= bsHorizontal && brush.Style <= bsDiagCross) {
        style = BS_HATCHED;
        // Relies on the hatch styles being declared in the same order as the format's hatch
        // numbers, starting at bsHorizontal.
        hatch = uint32_t(brush.Style - bsHorizontal) + HS_HORIZONTAL;
    }
    TRecordWriter w(EMR_CREATEBRUSHINDIRECT);
    w.U32(0).U32(style).U32(brush.Color & 0xFFFFFF).U32(hatch);
    SelectNew(FBrushSlot, w.End());
    FBrushSet = brush;
}

// Records a new font if anything but its colour changed. A height below 1 becomes 1, since a
// height of 0 would ask for a default size instead.
void TMetafileCanvas::SyncFont() {
    const TCanvasFont& font = Font();
    if (FFontSet && SameFont(*FFontSet, font)) return;
    TRecordWriter w(EMR_EXTCREATEFONTINDIRECTW);
    w.U32(0);
    // The font: a character height (negative), the width, the escapement (the orientation
    // follows it), the weight, the style bytes, the character set, precisions, quality, pitch.
    w.I32(-std::max(1, font.Height)).I32(font.Width).I32(font.Escapement).I32(font.Escapement);
    w.I32(font.Bold ? 700 : 400);
    w.U8(font.Italic).U8(font.Underline).U8(font.StrikeOut).U8(1 /* default set */);
    w.U8(0).U8(0).U8(0).U8(0);
    // The face name field has 32 units, and the last must stay NUL, so 31 are left for the name.
    // The loop pads a shorter name with NULs.
    const QString face = font.Name.left(31);
    for (int i = 0; i < 32; ++i)
        w.U16(i < face.size() ? face[i].unicode() : 0);
    // Full name, style, version, style size, match, reserved, vendor, culture and panose
    // bytes stay zero.
    w.Zeros(int(SizeLogFontPanose - SizeLogFontW));
    SelectNew(FFontSlot, w.End());
    FFontSet = font;
}

void TMetafileCanvas::SyncTextColor() {
    const TColor color = Font().Color & 0xFFFFFF;
    if (FTextColorSet && *FTextColorSet == color) return;
    Emit(TRecordWriter(EMR_SETTEXTCOLOR).U32(color).End());
    FTextColorSet = color;
}

// Modes other than pmXor are recorded as a plain copy.
void TMetafileCanvas::SyncMix() {
    const TPenMode mode = Pen().Mode;
    if (FMixSet && *FMixSet == mode) return;
    Emit(TRecordWriter(EMR_SETROP2).U32(mode == pmXor ? R2_XORPEN : R2_COPYPEN).End());
    FMixSet = mode;
}

void TMetafileCanvas::SyncFillMode() {
    const TFillMode mode = FillMode();
    if (FFillModeSet && *FFillModeSet == mode) return;
    Emit(TRecordWriter(EMR_SETPOLYFILLMODE).U32(mode == fmWinding ? WINDING : ALTERNATE).End());
    FFillModeSet = mode;
}

// ---- Bounds --------------------------------------------------------------------------------

QRect TMetafileCanvas::Touch(const QPolygonF& worldShape, bool withPen) {
    // The bounds are in device pixels, so the shape goes through the current transform first.
    // Callers pass untransformed coordinates.
    const QRectF device = FTransform.map(worldShape).boundingRect();
    double margin = 0;
    if (withPen && Pen().Style != psClear) {
        // The square root of the determinant turns an area scale into a length scale. Under a
        // doubling transform the determinant is 4 and the scale 2, so a pen of width 4 gets a
        // margin of 4 * 2 / 2 + 1 = 5.
        const double scale = std::sqrt(std::abs(FTransform.determinant()));
        margin = std::max(1.0, std::max(1, Pen().Width) * scale) / 2 + 1;
    }
    // Rounds outward, so that pixels touched in part are inside the box.
    const QRect box(
        QPoint(Clamp32(std::floor(device.left() - margin)), Clamp32(std::floor(device.top() - margin))),
        QPoint(Clamp32(std::ceil(device.right() + margin)), Clamp32(std::ceil(device.bottom() + margin))));
    // Shapes of an open path are gathered apart, because nothing of them shows until the path is
    // stroked or filled; an aborted path then leaves the picture's bounds alone.
    QRect& target = FPathState == TPathState::Recording ? FPathBounds : FBounds;
    target = target.isNull() ? box : target.united(box);
    return box;
}

// ---- Shapes --------------------------------------------------------------------------------

void TMetafileCanvas::EmitPoly(uint32_t type16, uint32_t type32, const QPolygon& points, bool withBrush) {
    // Inside a path the pen and brush do not matter yet: EmitPathOperation records those in force
    // when the path is drawn. Outside, they must come before the shape, as records play in order.
    const bool inPath = FPathState == TPathState::Recording;
    if (!inPath) {
        SyncMix();
        SyncPen();
        if (withBrush) {
            SyncBrush();
            SyncFillMode();
        }
    }
    const QRect box = Touch(QPolygonF(points), !inPath);
    // One point out of the 16-bit range, such as x = 40000, moves the whole record to the 32-bit
    // type. Otherwise a point takes 4 bytes instead of 8.
    const bool narrow = Fits16(points);
    TRecordWriter w(narrow ? type16 : type32);
    Bounds(w, box).U32(uint32_t(points.size()));
    for (const QPoint& p : points) {
        if (narrow)
            w.I16(int16_t(p.x())).I16(int16_t(p.y()));
        else
            w.I32(p.x()).I32(p.y());
    }
    Emit(w.End());
}

// Sorts the corners, so reversed boxes are recorded upright. These records hold the shape's box
// and no separate bounds, so Touch's result is not needed. The fill mode is not synced, as a
// single box or ellipse has no overlaps.
void TMetafileCanvas::EmitBox(uint32_t type, int left, int top, int right, int bottom) {
    const int l = std::min(left, right), r = std::max(left, right);
    const int t = std::min(top, bottom), b = std::max(top, bottom);
    if (FPathState != TPathState::Recording) {
        SyncMix();
        SyncPen();
        SyncBrush();
    }
    Touch(BoxPolygon(l, t, r, b), FPathState != TPathState::Recording);
    Emit(TRecordWriter(type).Rect(l, t, r, b).End());
}

void TMetafileCanvas::Line(int x1, int y1, int x2, int y2) {
    if (!Recording()) return;
    if (FPathState == TPathState::Recording) {
        // The shadow gets the same shape, so that PathToRegion can build its region from it; the
        // other shape methods do likewise.
        FShadow->Line(x1, y1, x2, y2);
    } else {
        SyncMix();
        SyncPen();
    }
    Touch(QPolygonF(QList<QPointF>{QPointF(x1, y1), QPointF(x2, y2)}), FPathState != TPathState::Recording);
    // The start is recorded with each line, so the line does not depend on where an earlier one
    // ended.
    Emit(TRecordWriter(EMR_MOVETOEX).I32(x1).I32(y1).End());
    Emit(TRecordWriter(EMR_LINETO).I32(x2).I32(y2).End());
}

void TMetafileCanvas::Polyline(const QPolygon& points) {
    if (!Recording() || points.isEmpty()) return;
    if (FPathState == TPathState::Recording) FShadow->Polyline(points);
    EmitPoly(EMR_POLYLINE16, EMR_POLYLINE, points, false);
}

void TMetafileCanvas::Polygon(const QPolygon& points) {
    if (!Recording() || points.isEmpty()) return;
    if (FPathState == TPathState::Recording) FShadow->Polygon(points);
    EmitPoly(EMR_POLYGON16, EMR_POLYGON, points, true);
}

// Fewer than four points make no curve and record nothing. Points that do not complete a curve are
// cut off: of 9 points, 1 + 8 / 3 * 3 = 7 are kept.
void TMetafileCanvas::PolyBezier(const QPolygon& points) {
    if (!Recording() || points.size() < 4) return;
    // The first point and whole curves of three points each.
    const QPolygon curves = points.mid(0, 1 + (points.size() - 1) / 3 * 3);
    if (FPathState == TPathState::Recording) FShadow->PolyBezier(curves);
    EmitPoly(EMR_POLYBEZIER16, EMR_POLYBEZIER, curves, false);
}

void TMetafileCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (!Recording()) return;
    if (FPathState == TPathState::Recording) FShadow->Rectangle(left, top, right, bottom);
    EmitBox(EMR_RECTANGLE, left, top, right, bottom);
}

void TMetafileCanvas::Ellipse(int left, int top, int right, int bottom) {
    if (!Recording()) return;
    if (FPathState == TPathState::Recording) FShadow->Ellipse(left, top, right, bottom);
    EmitBox(EMR_ELLIPSE, left, top, right, bottom);
}

// A fill of the brush with no outline: the pattern block transfer, which draws even while a
// path is being recorded (as the canvas does).
void TMetafileCanvas::FillRect(int left, int top, int right, int bottom) {
    if (!Recording()) return;
    const int l = std::min(left, right), r = std::max(left, right);
    const int t = std::min(top, bottom), b = std::max(top, bottom);
    // The mix mode is not synced, because the transfer carries its own raster operation, chosen
    // from the pen's mode below.
    SyncBrush();
    // The path state is set aside during Touch, which would otherwise add this box to the open
    // path's bounds although it is drawn at once.
    const TPathState saved = FPathState;
    FPathState = TPathState::None; // the bounds are the picture's
    const QRect box = Touch(BoxPolygon(l, t, r, b), false);
    FPathState = saved;
    TRecordWriter w(EMR_BITBLT);
    Bounds(w, box);
    // The sizes are computed as doubles, since the difference of two far apart ints can overflow.
    w.I32(l).I32(t).I32(Clamp32(double(r) - l)).I32(Clamp32(double(b) - t));
    w.U32(Pen().Mode == pmXor ? PATINVERT : PATCOPY);
    w.I32(0).I32(0);
    w.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0); // source transform
    // Zero offsets and sizes say that there is no source bitmap; the pattern operations need the
    // brush alone.
    w.U32(0).U32(DIB_RGB_COLORS).U32(0).U32(0).U32(0).U32(0);
    Emit(w.End());
}

// ---- Text ----------------------------------------------------------------------------------

QSize TMetafileCanvas::TextExtent(const QString& text) {
    // The shadow's font is set before each measurement, as Font() may have changed since. One
    // pixel of canvas is enough, because nothing has to be drawn to measure.
    FShadow->SetFont(Font());
    return FShadow->TextExtent(text);
}

int TMetafileCanvas::AverageCharWidth() {
    FShadow->SetFont(Font());
    return FShadow->AverageCharWidth();
}

void TMetafileCanvas::TextOut(int x, int y, const QString& text) {
    if (!Recording() || text.isEmpty()) return;
    const bool inPath = FPathState == TPathState::Recording;
    FShadow->SetFont(Font());
    if (inPath) {
        FShadow->TextOut(x, y, text);
    } else {
        SyncMix();
        SyncTextColor();
    }
    // Needed inside a path too: the outlines that the text adds to the path come from the selected
    // font. Colour and mix have no part in an outline.
    SyncFont();

    // The text cell, turned about its top-left corner, gives the bounds.
    const QSize extent = FShadow->TextExtent(text);
    // The last call acts first on a point: the cell is turned about its own corner, then moved to
    // (x, y). Escapement is in tenths of a degree counterclockwise, while Qt turns clockwise with
    // y pointing down, hence the minus; 900 becomes -90 and the text runs upward.
    QTransform placement;
    placement.translate(x, y);
    placement.rotate(-Font().Escapement / 10.0);
    const QRect box = Touch(placement.map(QPolygonF(QRectF(0, 0, extent.width(), extent.height()))), false);

    // Advances of the characters (a surrogate pair's on its first half).
    const qsizetype count = text.size();
    // Starts at zero, which is what the second half of a surrogate pair keeps. The record needs
    // one advance per 16-bit unit, not per character.
    std::vector<int32_t> advances(size_t(count), 0);
    for (qsizetype i = 0; i < count;) {
        const qsizetype n =
            (text[i].isHighSurrogate() && i + 1 < count && text[i + 1].isLowSurrogate()) ? 2 : 1;
        advances[size_t(i)] = FShadow->TextExtent(text.mid(i, n)).width();
        i += n;
    }

    // The text follows the fixed part of 76 bytes, counted from the start of the record, type and
    // size included.
    const uint32_t offString = 76;
    // The advances must start on a multiple of 4. Three characters take 6 bytes, rounded up to 8,
    // so the advances begin at 76 + 8 = 84.
    const uint32_t offDx = offString + uint32_t((count * 2 + 3) / 4 * 4);
    TRecordWriter w(EMR_EXTTEXTOUTW);
    Bounds(w, box);
    w.U32(FTransform.isIdentity() ? GM_COMPATIBLE : GM_ADVANCED).F32(0).F32(0);
    // The position is untransformed, unlike the bounds above, which are in device pixels; playing
    // applies the recorded transform to it.
    w.I32(x).I32(y).U32(uint32_t(count)).U32(offString).U32(0);
    w.Rect(0, 0, -1, -1).U32(offDx);
    for (qsizetype i = 0; i < count; ++i)
        w.U16(text[i].unicode());
    // Writes the padding that offDx already counts; without it the advances would not be where the
    // record says.
    w.Align();
    for (int32_t advance : advances)
        w.I32(advance);
    Emit(w.End());
}

// ---- Images --------------------------------------------------------------------------------

void TMetafileCanvas::DrawImage(int left, int top, int right, int bottom, const QImage& image,
                                const TColor* transparentColor) {
    // A box without width or height draws nothing, and leaves the bounds as they are. Reversed
    // edges pass, and mean a mirrored image.
    if (!Recording() || image.isNull() || left == right || top == bottom) return;
    // As in FillRect, an image is drawn at once even while a path is open, so its box belongs to
    // the picture's bounds.
    const TPathState saved = FPathState;
    FPathState = TPathState::None;
    const QRect box = Touch(BoxPolygon(left, top, right, bottom), false);
    FPathState = saved;

    if (!transparentColor) {
        const Dib::TEncoded dib = Dib::Encode(image);
        // The fixed part of this record is 80 bytes; the bitmap's header follows it, then the
        // pixels, in the order they are appended below.
        const uint32_t offInfo = 80, offBits = offInfo + uint32_t(dib.Info.size());
        TRecordWriter w(EMR_STRETCHDIBITS);
        Bounds(w, box);
        w.I32(left).I32(top).I32(0).I32(0).I32(image.width()).I32(image.height());
        w.U32(offInfo).U32(uint32_t(dib.Info.size())).U32(offBits).U32(uint32_t(dib.Bits.size()));
        w.U32(DIB_RGB_COLORS).U32(Pen().Mode == pmXor ? SRCINVERT : SRCCOPY);
        // The signs are kept, as they carry the mirroring: left 100 and right 20 give a width of
        // -80.
        w.I32(Clamp32(double(right) - left)).I32(Clamp32(double(bottom) - top));
        w.Bytes(dib.Info).Bytes(dib.Bits);
        Emit(w.End());
        return;
    }
    // The transparent transfer does not mirror: the pixels are mirrored here instead.
    const Dib::TEncoded dib = Dib::Encode(image.mirrored(left > right, top > bottom));
    const int l = std::min(left, right), t = std::min(top, bottom);
    // This record's fixed part is longer, 108 bytes, as it also holds a source transform and the
    // source size at its end.
    const uint32_t offInfo = 108, offBits = offInfo + uint32_t(dib.Info.size());
    TRecordWriter w(EMR_TRANSPARENTBLT);
    Bounds(w, box);
    // The mirroring is already in the pixels, so the corner is the upper left one and the sizes
    // are positive.
    w.I32(l).I32(t).I32(Clamp32(std::abs(double(right) - left))).I32(Clamp32(std::abs(double(bottom) - top)));
    w.U32(*transparentColor & 0xFFFFFF);
    w.I32(0).I32(0);
    w.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0);
    w.U32(0).U32(DIB_RGB_COLORS);
    w.U32(offInfo).U32(uint32_t(dib.Info.size())).U32(offBits).U32(uint32_t(dib.Bits.size()));
    w.I32(image.width()).I32(image.height());
    w.Bytes(dib.Info).Bytes(dib.Bits);
    Emit(w.End());
}

// ---- Paths ---------------------------------------------------------------------------------

void TMetafileCanvas::BeginPath() {
    if (!Recording()) return;
    FShadow->BeginPath();
    FPathState = TPathState::Recording;
    // A new path starts with empty bounds, whatever an earlier one left here.
    FPathBounds = QRect();
    Emit(TRecordWriter(EMR_BEGINPATH).End());
}

void TMetafileCanvas::EndPath() {
    if (!Recording() || FPathState != TPathState::Recording) return;
    FShadow->EndPath();
    FPathState = TPathState::Closed;
    Emit(TRecordWriter(EMR_ENDPATH).End());
}

void TMetafileCanvas::AbortPath() {
    // Drops a path that is still open as well as one that is closed but not yet used.
    if (!Recording() || FPathState == TPathState::None) return;
    FShadow->AbortPath();
    FPathState = TPathState::None;
    Emit(TRecordWriter(EMR_ABORTPATH).End());
}

// Lets a path be stroked, filled or made a region without a call to EndPath first; the missing end
// record is added here.
void TMetafileCanvas::EnsurePathClosed() {
    if (FPathState == TPathState::Recording) EndPath();
}

void TMetafileCanvas::EmitPathOperation(uint32_t type, bool withPen, bool withBrush) {
    if (!Recording()) return;
    EnsurePathClosed();
    // Without a path there is nothing to draw, so no record is made.
    if (FPathState != TPathState::Closed) return;
    SyncMix();
    if (withPen) SyncPen();
    if (withBrush) {
        SyncBrush();
        SyncFillMode();
    }
    // Drawing uses up the path, so the shadow drops its copy and another stroke or fill needs a
    // new path.
    FShadow->AbortPath();
    FPathState = TPathState::None;
    QRect box = FPathBounds;
    // The path's shapes were measured without a pen, so its margin is added now, with the pen and
    // transform in force at this point. A pen of width 3 without scaling gives ceil(1.5) + 1 = 3
    // pixels a side.
    if (!box.isNull() && withPen && Pen().Style != psClear) {
        const int margin =
            int(std::ceil(std::max(1, Pen().Width) * std::sqrt(std::abs(FTransform.determinant())) / 2)) + 1;
        box.adjust(-margin, -margin, margin, margin);
    }
    if (!box.isNull()) FBounds = FBounds.isNull() ? box : FBounds.united(box);
    TRecordWriter w(type);
    Bounds(w, box);
    Emit(w.End());
}

void TMetafileCanvas::StrokePath() {
    EmitPathOperation(EMR_STROKEPATH, true, false);
}

void TMetafileCanvas::FillPath() {
    EmitPathOperation(EMR_FILLPATH, false, true);
}

void TMetafileCanvas::StrokeAndFillPath() {
    EmitPathOperation(EMR_STROKEANDFILLPATH, true, true);
}

// The region is made here, from the path's geometry; the records only drop the path, and
// a clip made from the region is recorded as a region.
TRegion TMetafileCanvas::PathToRegion() {
    if (!Recording()) return TRegion();
    EnsurePathClosed();
    if (FPathState != TPathState::Closed) return TRegion();
    // The fill mode decides which overlapping parts belong to the region, and the shadow is not
    // told of it elsewhere.
    FShadow->SetFillMode(FillMode());
    TRegion region = FShadow->PathToRegion();
    FPathState = TPathState::None;
    Emit(TRecordWriter(EMR_ABORTPATH).End());
    return region;
}

// ---- Clip and transform --------------------------------------------------------------------

void TMetafileCanvas::SetClipRegion(const TRegion* region) {
    if (!Recording()) return;
    TRecordWriter w(EMR_EXTSELECTCLIPRGN);
    // No region means no clip: a copy with zero bytes of region data removes the clip. An empty
    // region is different: it is written with a count of 0 and leaves nothing visible.
    if (!region) {
        w.U32(0).U32(RGN_COPY);
        Emit(w.End());
        return;
    }
    const QRegion& data = region->Data();
    const QRect box = data.boundingRect();
    const uint32_t count = uint32_t(data.rectCount());
    // The region data is a 32-byte header and 16 bytes per rectangle, so two rectangles take 64
    // bytes.
    w.U32(32 + 16 * count).U32(RGN_COPY);
    w.U32(32).U32(1 /* rectangles */).U32(count).U32(16 * count);
    // Region rectangles exclude their right and bottom edges, unlike record bounds. Left plus
    // width is used because QRect's right() is one less: left 0 and width 10 give 10, not 9.
    w.Rect(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
    for (const QRect& r : data)
        w.Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    Emit(w.End());
}

void TMetafileCanvas::SetWorldTransform(const QTransform& transform) {
    if (!Recording() || transform == FTransform) return;
    FTransform = transform;
    // The shadow must follow, or a region made from a path would lie elsewhere than the recorded
    // shapes.
    FShadow->SetWorldTransform(transform);
    TRecordWriter w(EMR_SETWORLDTRANSFORM);
    w.F32(float(transform.m11())).F32(float(transform.m12()));
    w.F32(float(transform.m21())).F32(float(transform.m22()));
    w.F32(float(transform.dx())).F32(float(transform.dy()));
    Emit(w.End());
}

void TMetafileCanvas::ResetWorldTransform() {
    if (!Recording() || FTransform.isIdentity()) return;
    FTransform = QTransform();
    FShadow->ResetWorldTransform();
    TRecordWriter w(EMR_MODIFYWORLDTRANSFORM);
    // With MWT_IDENTITY the player ignores the matrix, but the record still has to hold one.
    w.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(MWT_IDENTITY);
    Emit(w.End());
}
