/*
 * Turns drawing calls into records of a 16-bit Windows metafile, gathered in FRecords until Finish
 * puts the headers before them. A drawing call first syncs the settings it depends on: FState
 * mirrors what the player's device context will hold, and records are written when the canvas
 * differs from it. Points then go through the transform, are rounded and limited to 16 bits, and
 * reach Emit. While a path is being recorded, outlines collect in FPath in device units instead,
 * for a later stroke, fill or region. FPlaces mirrors the player's object table, and a clip is a
 * saved state that EndClip undoes.
 */
#include "WmfCanvas.h"

#include "Cp1252.h"
#include "Dib.h"
#include "EmfBytes.h"
#include "EmfFormat.h"
#include "Metafile.h"
#include "OndaError.h"
#include "WmfFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using EmfBytes::TRecordWriter;

namespace {

// The most points one poly record holds (its count is a signed 16-bit number).
constexpr int MaxPolyPoints = 32767;

// Rounds before limiting, so 40000 gives 32767 and -40000 gives -32768. NaN and infinities give 0,
// because converting them to an integer is undefined.
int16_t Clamp16(double v) {
    if (!std::isfinite(v)) return 0;
    return int16_t(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

// The casts drop high bits, so the points must already be within 16 bits, as Map and MapPolygon
// leave them.
TRecordWriter& WritePoints(TRecordWriter& w, const QPolygon& points) {
    for (const QPoint& p : points)
        w.I16(int16_t(p.x())).I16(int16_t(p.y()));
    return w;
}

} // namespace

TWmfCanvas::TWmfCanvas(int width, int height, int unitsPerInch)
    : FWidth(std::clamp(width, 1, MaxSide)), FHeight(std::clamp(height, 1, MaxSide)),
      FUnitsPerInch(std::clamp(unitsPerInch, 1, 65535)), FShadow(std::make_unique<TImageCanvas>(1, 1)) {
    // The picture's logical units map onto whatever box it is played into.
    Emit(Wmf::META_SETMAPMODE, TRecordWriter().U16(Emf::MM_ANISOTROPIC).Data());
    // The window records take y before x, which is why the height precedes the width. The mapping
    // mode has to come first: window extents count only in the scalable modes.
    Emit(Wmf::META_SETWINDOWORG, TRecordWriter().I16(0).I16(0).Data());
    Emit(Wmf::META_SETWINDOWEXT, TRecordWriter().I16(int16_t(FHeight)).I16(int16_t(FWidth)).Data());
    // Text cells are drawn without a background, and from their top-left corner.
    Emit(Wmf::META_SETBKMODE, TRecordWriter().U16(Emf::TRANSPARENT).Data());
    Emit(Wmf::META_SETTEXTALIGN, TRecordWriter().U16(0).Data());
}

TWmfCanvas::~TWmfCanvas() = default;

// Adds one record: size in words, function, parameters. The size covers its own three words of
// head, so two bytes of parameters make 3 + 1 = 4 words. Throws before FRecords is touched when
// the picture would grow too large.
void TWmfCanvas::Emit(uint16_t function, const QByteArray& parameters) {
    if (FFinished) return;
    QByteArray params = parameters;
    // Sizes are counted in 16-bit words, so odd parameters (text, for example) get a zero byte to
    // keep the next record aligned.
    if (params.size() % 2 != 0) params.append('\0');
    const uint64_t words = 3 + uint64_t(params.size()) / 2;
    // The spare 1024 bytes more than cover the 40 bytes of the two headers that Finish adds.
    if (uint64_t(FRecords.size()) + words * 2 + 1024 > TMetafile::MaxBytes)
        throw EOndaError(QStringLiteral("The picture is too large to record as a Windows metafile."));
    TRecordWriter w;
    w.U32(uint32_t(words)).U16(function).Bytes(params);
    FRecords += w.Data();
    FLargestRecord = std::max(FLargestRecord, uint32_t(words));
}

// Works once: a second call returns an empty array, since the records have been handed over.
QByteArray TWmfCanvas::Finish() {
    if (FFinished) return QByteArray();
    // The open clip must be undone and the end record written before FFinished is set, because
    // Emit ignores everything after that.
    if (FClipSaved) EndClip();
    Emit(Wmf::META_EOF, QByteArray());
    FFinished = true;
    // Counts the file header and the records, including the end record, but not the placeable
    // header. The division is exact because Emit pads each record to whole words.
    const uint32_t totalWords = (Wmf::HeaderSize + uint32_t(FRecords.size())) / 2;

    TRecordWriter placeable;
    placeable.U32(Wmf::PlaceableKey).U16(0).I16(0).I16(0).I16(int16_t(FWidth)).I16(int16_t(FHeight));
    placeable.U16(uint16_t(FUnitsPerInch)).U32(0);
    QByteArray head = placeable.Data();
    uint16_t checksum = 0;
    // The checksum is the XOR of the ten words written so far: 4 + 2 + 8 + 2 + 4 = 20 bytes.
    for (int i = 0; i < 10; ++i)
        checksum ^= EmfBytes::GetU16(head.constData() + 2 * i);
    head += TRecordWriter().U16(checksum).Data();

    TRecordWriter header;
    header.U16(1).U16(Wmf::HeaderWords).U16(Wmf::Version3).U32(totalWords);
    header.U16(uint16_t(FPlaces.size())).U32(FLargestRecord).U16(0);
    QByteArray bytes = head + header.Data() + FRecords;
    FRecords.clear();
    return bytes;
}

// ---- Objects -------------------------------------------------------------------------------

int TWmfCanvas::NewPlace() {
    // The player of the file puts a new object in the lowest free place, as here.
    auto free = std::find(FPlaces.begin(), FPlaces.end(), false);
    // The table grows when no place is free and never shrinks, so its final size is the object
    // count for the header. With 0 to 2 taken a new object gets 3; once 0 is freed, the next gets
    // 0.
    if (free == FPlaces.end()) {
        FPlaces.push_back(false);
        free = std::prev(FPlaces.end());
    }
    *free = true;
    return int(free - FPlaces.begin());
}

// The place may be reused at once, so the object must no longer be selected or needed by a saved
// state.
void TWmfCanvas::FreePlace(int place) {
    if (place < 0 || size_t(place) >= FPlaces.size()) return;
    Emit(Wmf::META_DELETEOBJECT, TRecordWriter().U16(uint16_t(place)).Data());
    FPlaces[size_t(place)] = false;
}

// Makes an object the current one of its kind, or does nothing when the same record is already
// selected. The creating record carries no place number, so NewPlace has to be called for each
// creation to stay in step with the player.
void TWmfCanvas::Select(TSelected& slot, uint16_t function, const QByteArray& record) {
    if (slot.Place >= 0 && slot.Record == record) return;
    const int place = NewPlace();
    Emit(function, record);
    Emit(Wmf::META_SELECTOBJECT, TRecordWriter().U16(uint16_t(place)).Data());
    // The old object goes only after the new one is selected, as a selected object must not be
    // deleted. A pen at place 0 is thus replaced by one at, say, 3, and then 0 becomes free.
    const int old = slot.Place;
    slot = TSelected{place, record};
    // An object the saved state will select again lives until the state is brought back.
    const bool kept = FClipSaved && (old == FClipSaved->Pen.Place || old == FClipSaved->Brush.Place ||
                                     old == FClipSaved->Font.Place);
    if (old >= 0 && !kept) FreePlace(old);
}

void TWmfCanvas::SyncPen(bool clear) {
    const TCanvasPen& pen = Pen();
    // The root of the determinant is the mean scale of both axes: stretching by 2 and 8 gives 4,
    // so a pen 3 wide becomes 12. A turn leaves the width as it is.
    const double scale = std::sqrt(std::abs(FTransform.determinant()));
    const int width = std::clamp(int(std::nearbyint(std::max(1, pen.Width) * scale)), 1, 32767);
    TRecordWriter w;
    w.U16(uint16_t(clear ? Emf::PS_NULL : uint32_t(std::clamp<int>(pen.Style, psSolid, psInsideFrame))));
    w.I16(int16_t(width)).I16(0).U32(pen.Color & 0xFFFFFF);
    Select(FState.Pen, Wmf::META_CREATEPENINDIRECT, w.Data());
}

void TWmfCanvas::SyncBrush() {
    const TCanvasBrush& brush = Brush();
    uint16_t style = Emf::BS_SOLID, hatch = 0;
    if (brush.Style == bsClear) {
        style = Emf::BS_NULL;
    } else if (brush.Style >= bsHorizontal && brush.Style <= bsDiagCross) {
        style = Emf::BS_HATCHED;
        // Hatches are numbered from 0 in the order of the canvas styles, starting at bsHorizontal.
        hatch = uint16_t(brush.Style - bsHorizontal);
    }
    Select(FState.Brush, Wmf::META_CREATEBRUSHINDIRECT,
           TRecordWriter().U16(style).U32(brush.Color & 0xFFFFFF).U16(hatch).Data());
}

void TWmfCanvas::SyncFont() {
    const TCanvasFont& font = Font();
    const double scale = std::sqrt(std::abs(FTransform.determinant()));
    // A turning transform turns the text as far (counter-clockwise on the picture).
    const double turn = std::atan2(-FTransform.m12(), FTransform.m11()) * 1800.0 / std::numbers::pi;
    // Angles are tenths of a degree, brought into -1800 to 1800 so that they fit 16 bits. An
    // escapement of 900 under a QTransform rotated by 30 degrees has a turn of -300 and gives 600.
    const int16_t escapement = Clamp16(std::remainder(font.Escapement + turn, 3600.0));
    TRecordWriter w;
    // A negative height asks for the height of the characters rather than of the cell, and keeps
    // the sign apart from the limits 1 to 32767.
    w.I16(int16_t(-std::clamp(int(std::nearbyint(std::max(1, font.Height) * scale)), 1, 32767)));
    w.I16(Clamp16(font.Width * scale)).I16(escapement).I16(escapement);
    w.I16(font.Bold ? 700 : 400);
    w.U8(font.Italic).U8(font.Underline).U8(font.StrikeOut).U8(0 /* ANSI */);
    w.U8(0).U8(0).U8(0).U8(0);
    // The face name fills a fixed field of 32 bytes; cutting it at 31 leaves at least one zero to
    // end it.
    QByteArray face = Cp1252::Encode(font.Name).left(31);
    face.append(QByteArray(32 - face.size(), '\0'));
    w.Bytes(face);
    Select(FState.Font, Wmf::META_CREATEFONTINDIRECT, w.Data());
}

void TWmfCanvas::SyncTextColor() {
    const TColor color = Font().Color & 0xFFFFFF;
    // An empty optional equals no colour, so the first text writes the record whatever the colour
    // is. The mix and fill mode below rely on the same.
    if (FState.TextColor == color) return;
    Emit(Wmf::META_SETTEXTCOLOR, TRecordWriter().U32(color).Data());
    FState.TextColor = color;
}

void TWmfCanvas::SyncMix() {
    const TPenMode mode = Pen().Mode;
    if (FState.Mix == mode) return;
    Emit(Wmf::META_SETROP2,
         TRecordWriter().U16(uint16_t(mode == pmXor ? Emf::R2_XORPEN : Emf::R2_COPYPEN)).Data());
    FState.Mix = mode;
}

void TWmfCanvas::SyncFillMode() {
    const TFillMode mode = FillMode();
    if (FState.FillMode == mode) return;
    Emit(Wmf::META_SETPOLYFILLMODE,
         TRecordWriter().U16(uint16_t(mode == fmWinding ? Emf::WINDING : Emf::ALTERNATE)).Data());
    FState.FillMode = mode;
}

// ---- Geometry ------------------------------------------------------------------------------

QPoint TWmfCanvas::Map(double x, double y) const {
    const QPointF p = FTransform.map(QPointF(x, y));
    return QPoint(Clamp16(p.x()), Clamp16(p.y()));
}

// Rounds and limits only: callers pass points that have been through the transform, and applying
// it here would do so twice.
QPolygon TWmfCanvas::MapPolygon(const QPolygonF& polygon) const {
    QPolygon result;
    result.reserve(polygon.size());
    for (const QPointF& p : polygon)
        result.append(QPoint(Clamp16(p.x()), Clamp16(p.y())));
    return result;
}

// Holds for scaling, mirroring and shifting. A quarter turn fails too, since it moves the scale
// into m12 and m21.
bool TWmfCanvas::AxisAligned() const {
    return FTransform.m12() == 0 && FTransform.m21() == 0;
}

void TWmfCanvas::EmitPolyline(const QPolygon& points) {
    // A longer line goes in pieces that share their ends.
    for (qsizetype start = 0; start + 1 < points.size(); start += MaxPolyPoints - 1) {
        // With 40000 points the first piece holds 0 to 32766 and the second 32766 to 39999, so no
        // segment is lost at the joint. A single point yields no record.
        const QPolygon piece = points.mid(start, MaxPolyPoints);
        TRecordWriter w;
        w.I16(int16_t(piece.size()));
        Emit(Wmf::META_POLYLINE, WritePoints(w, piece).Data());
    }
}

void TWmfCanvas::EmitPolygon(const QPolygon& points) {
    // Too many points for one polygon record: the outline is drawn as a closed polyline, without a
    // fill.
    if (points.size() > MaxPolyPoints) {
        QPolygon outline = points;
        outline.append(points.front());
        EmitPolyline(outline);
        return;
    }
    TRecordWriter w;
    w.I16(int16_t(points.size()));
    Emit(Wmf::META_POLYGON, WritePoints(w, points).Data());
}

void TWmfCanvas::Shape(const QPainterPath& path, bool closed, bool filled) {
    if (FFinished) return;
    if (FPathState == TPathState::Recording) {
        // The transform is applied now, so changing it later in the path does not move what was
        // already added.
        FPath.addPath(FTransform.map(path));
        return;
    }
    SyncMix();
    SyncPen();
    if (filled) {
        SyncBrush();
        SyncFillMode();
    }
    // Curves are flattened to line segments here, and each subpath becomes a record of its own.
    for (const QPolygonF& polygon : path.toSubpathPolygons(FTransform)) {
        QPolygon points = MapPolygon(polygon);
        if (closed) {
            // The polygon record closes itself, so the repeated first point that closeSubpath
            // leaves is dropped.
            if (points.size() > 1 && points.front() == points.back()) points.removeLast();
            if (!points.isEmpty()) EmitPolygon(points);
        } else {
            EmitPolyline(points);
        }
    }
}

// ---- Shapes --------------------------------------------------------------------------------

void TWmfCanvas::Line(int x1, int y1, int x2, int y2) {
    if (FFinished) return;
    if (FPathState == TPathState::Recording) {
        QPainterPath path(QPointF(x1, y1));
        path.lineTo(x2, y2);
        Shape(path, false, false);
        return;
    }
    SyncMix();
    SyncPen();
    const QPoint a = Map(x1, y1), b = Map(x2, y2);
    Emit(Wmf::META_MOVETO, TRecordWriter().I16(int16_t(a.y())).I16(int16_t(a.x())).Data());
    Emit(Wmf::META_LINETO, TRecordWriter().I16(int16_t(b.y())).I16(int16_t(b.x())).Data());
}

void TWmfCanvas::Polyline(const QPolygon& points) {
    if (points.isEmpty()) return;
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    Shape(path, false, false);
}

void TWmfCanvas::Polygon(const QPolygon& points) {
    if (points.isEmpty()) return;
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    Shape(path, true, true);
}

void TWmfCanvas::BoxShape(uint16_t function, int left, int top, int right, int bottom) {
    const QRectF box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    // The box records can describe only upright shapes, and a path needs an outline, so both cases
    // go through Shape, which checks for a finished recording itself.
    if (FPathState == TPathState::Recording || !AxisAligned()) {
        QPainterPath path;
        if (function == Wmf::META_ELLIPSE)
            path.addEllipse(box);
        else
            path.addRect(box);
        Shape(path, true, true);
        return;
    }
    if (FFinished) return;
    SyncMix();
    SyncPen();
    SyncBrush();
    const QRect mapped = QRect(Map(box.left(), box.top()), Map(box.right(), box.bottom())).normalized();
    // The record lists its sides backwards: bottom, right, top, left.
    Emit(function, TRecordWriter()
                       .I16(int16_t(mapped.bottom()))
                       .I16(int16_t(mapped.right()))
                       .I16(int16_t(mapped.top()))
                       .I16(int16_t(mapped.left()))
                       .Data());
}

void TWmfCanvas::Rectangle(int left, int top, int right, int bottom) {
    BoxShape(Wmf::META_RECTANGLE, left, top, right, bottom);
}

void TWmfCanvas::Ellipse(int left, int top, int right, int bottom) {
    BoxShape(Wmf::META_ELLIPSE, left, top, right, bottom);
}

void TWmfCanvas::PolyBezier(const QPolygon& points) {
    if (points.size() < 4) return;
    QPainterPath path(points[0]);
    // One start point, then three points per curve. Points left over are ignored: with six, the
    // first four make a curve and the last two are unused.
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    Shape(path, false, false);
}

void TWmfCanvas::FillRect(int left, int top, int right, int bottom) {
    if (FFinished) return;
    // No pen or mix is synced: the box has no outline, and the raster operation in the record
    // carries the XOR mode.
    SyncBrush();
    // All four corners are mapped and the upright box around them is filled, so a turned rectangle
    // covers more than its own area.
    const QRect box =
        MapPolygon(FTransform.map(QPolygonF(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized())))
            .boundingRect();
    // QRect includes its last column and row, hence the - 1: corners at x 10 and 110 give a width
    // of 101, and 100 is written.
    Emit(Wmf::META_PATBLT, TRecordWriter()
                               .U32(Pen().Mode == pmXor ? Emf::PATINVERT : Emf::PATCOPY)
                               .I16(int16_t(box.height() - 1))
                               .I16(int16_t(box.width() - 1))
                               .I16(int16_t(box.top()))
                               .I16(int16_t(box.left()))
                               .Data());
}

// ---- Text ----------------------------------------------------------------------------------

QSize TWmfCanvas::TextExtent(const QString& text) {
    // FShadow is a 1 x 1 image canvas used just for measuring, as a record list has no font
    // metrics. It is not given the transform.
    FShadow->SetFont(Font());
    return FShadow->TextExtent(text);
}

int TWmfCanvas::AverageCharWidth() {
    FShadow->SetFont(Font());
    return FShadow->AverageCharWidth();
}

void TWmfCanvas::TextOut(int x, int y, const QString& text) {
    // The format keeps no text in a path.
    if (FFinished || text.isEmpty() || FPathState == TPathState::Recording) return;
    SyncMix();
    SyncTextColor();
    SyncFont();
    const QPoint at = Map(x, y);
    const QByteArray bytes = Cp1252::Encode(text).left(MaxPolyPoints);
    TRecordWriter w;
    // Position with y first, byte count, then options; with options of 0 no rectangle follows and
    // the text comes next.
    w.I16(int16_t(at.y())).I16(int16_t(at.x())).I16(int16_t(bytes.size())).U16(0).Bytes(bytes);
    Emit(Wmf::META_EXTTEXTOUT, w.Data());
}

// ---- Images --------------------------------------------------------------------------------

void TWmfCanvas::DrawImage(int left, int top, int right, int bottom, const QImage& image, const TColor*) {
    if (FFinished || image.isNull() || left == right || top == bottom) return;
    const QPoint a = Map(left, top), b = Map(right, bottom);
    const Dib::TEncoded dib = Dib::Encode(image);
    TRecordWriter w;
    w.U32(Pen().Mode == pmXor ? Emf::SRCINVERT : Emf::SRCCOPY).U16(uint16_t(Emf::DIB_RGB_COLORS));
    w.I16(int16_t(image.height())).I16(int16_t(image.width())).I16(0).I16(0);
    // Extents keep their sign, so a mirrored image stays mirrored. The difference can exceed 16
    // bits even though both corners fit: from -30000 to 30000 is 60000, cut to 32767.
    w.I16(Clamp16(double(b.y()) - a.y())).I16(Clamp16(double(b.x()) - a.x()));
    w.I16(int16_t(a.y())).I16(int16_t(a.x()));
    w.Bytes(dib.Info).Bytes(dib.Bits);
    Emit(Wmf::META_STRETCHDIB, w.Data());
}

// ---- Paths ---------------------------------------------------------------------------------

void TWmfCanvas::BeginPath() {
    FPath = QPainterPath();
    FPathState = TPathState::Recording;
}

void TWmfCanvas::EndPath() {
    if (FPathState == TPathState::Recording) FPathState = TPathState::Closed;
}

void TWmfCanvas::AbortPath() {
    FPath = QPainterPath();
    FPathState = TPathState::None;
}

void TWmfCanvas::StrokePath() {
    if (FPathState == TPathState::None) return;
    // Copied first, because AbortPath empties FPath. Using a path ends it, even after Finish.
    const QPainterPath path = FPath;
    AbortPath();
    if (FFinished) return;
    SyncMix();
    SyncPen();
    // No transform is passed: the points took theirs when they were recorded.
    for (const QPolygonF& polygon : path.toSubpathPolygons())
        EmitPolyline(MapPolygon(polygon));
}

void TWmfCanvas::FillPath() {
    if (FPathState == TPathState::None) return;
    const QPainterPath path = FPath;
    AbortPath();
    if (FFinished) return;
    // Filled without an outline: a clear pen for the polygons.
    SyncMix();
    // The next ordinary SyncPen sees a different record and selects the real pen again.
    SyncPen(true);
    SyncBrush();
    SyncFillMode();
    std::vector<QPolygon> polygons;
    for (const QPolygonF& polygon : path.toFillPolygons())
        polygons.push_back(MapPolygon(polygon));
    // One record holds all polygons, so that the fill mode works across them and holes stay open.
    // Counts come before points: two triangles write 2, then 3 and 3, then six points. Polygons
    // too long for a count are left out.
    TRecordWriter w;
    std::vector<QPolygon> kept;
    for (const QPolygon& polygon : polygons)
        if (!polygon.isEmpty() && polygon.size() <= MaxPolyPoints && kept.size() < size_t(MaxPolyPoints))
            kept.push_back(polygon);
    if (kept.empty()) return;
    w.U16(uint16_t(kept.size()));
    for (const QPolygon& polygon : kept)
        w.U16(uint16_t(polygon.size()));
    for (const QPolygon& polygon : kept)
        WritePoints(w, polygon);
    Emit(Wmf::META_POLYPOLYGON, w.Data());
}

void TWmfCanvas::StrokeAndFillPath() {
    if (FPathState == TPathState::None) return;
    const QPainterPath path = FPath;
    // FillPath consumes the path, so it is put back for the stroke. Filling comes first to keep
    // the outline on top.
    FillPath();
    FPath = path;
    FPathState = TPathState::Closed;
    StrokePath();
}

// Consumes the path like the strokes and fills, but writes no record. The fill rule is taken from
// the canvas at this moment, not from when the path was begun.
TRegion TWmfCanvas::PathToRegion() {
    if (FPathState == TPathState::None) return TRegion();
    QPainterPath path = FPath;
    path.setFillRule(FillMode() == fmWinding ? Qt::WindingFill : Qt::OddEvenFill);
    AbortPath();
    return TRegion::FromPath(path);
}

// ---- Clip ----------------------------------------------------------------------------------

void TWmfCanvas::EndClip() {
    // Requires FClipSaved to be set. The -1 restores the latest saved state, and this must precede
    // the deletions below, which would otherwise hit selected objects.
    Emit(Wmf::META_RESTOREDC, TRecordWriter().I16(-1).Data());
    // The saved objects are selected again; those made since are now free to go.
    const TDcState saved = *FClipSaved;
    FClipSaved.reset();
    for (const auto& [current, before] :
         {std::pair{FState.Pen, saved.Pen}, std::pair{FState.Brush, saved.Brush},
          std::pair{FState.Font, saved.Font}})
        if (current.Place >= 0 && current.Place != before.Place) FreePlace(current.Place);
    // Colour, mix and fill mode return as well, matching what the player restored, so the next
    // sync compares against the right values.
    FState = saved;
}

void TWmfCanvas::SetClipRegion(const TRegion* region) {
    if (FFinished) return;
    // Intersecting can only narrow a clip, so the previous one is undone first; this also keeps at
    // most one state saved. A null region stops here, leaving no clip.
    if (FClipSaved) EndClip();
    if (!region) return;
    FClipSaved = FState;
    Emit(Wmf::META_SAVEDC, QByteArray());
    // Regions are device units already; the box around the region stands for it.
    const QRect box = region->BoundingBox();
    // The record excludes its right and bottom edges while QRect includes them: a box over 0 to 99
    // is written as 0 to 100.
    Emit(Wmf::META_INTERSECTCLIPRECT, TRecordWriter()
                                          .I16(Clamp16(double(box.bottom()) + 1))
                                          .I16(Clamp16(double(box.right()) + 1))
                                          .I16(Clamp16(box.top()))
                                          .I16(Clamp16(box.left()))
                                          .Data());
}
