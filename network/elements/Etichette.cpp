/*
 * Implements the text label that belongs to a cable or a device, and the turning and mirroring of
 * figures on the sheet. A label with a figure takes its position from the figure's extent; one
 * without, just loaded or cloned, relies on the stored X and Y until AttachFigure draws it. The
 * Create functions make the figure first, then place it by its measured extent and store the
 * result. Orientation is kept as a number of quarter turns plus a mirror flag: StepOrientation
 * updates the pair, and OrientationSteps turns it back into operations for a figure drawn upright.
 */
#include "Etichette.h"

#include "Cavi.h"
#include "Dispositivi.h"
#include "Figure.h"
#include "Geometry.h"
#include "OndaError.h"
#include "UIServices.h"
#include "Utils.h"

TEtichetta::TEtichetta() {
    // Loading and cloning also come through this constructor and copy no UID, so each such label
    // gets a new one.
    AssignUID(NewUID());
}

// The label takes its figure off the drawing with it. Both links are cut before the figure is
// freed, so nothing run during the removal can reach this half-destroyed label through the figure,
// or the figure through the label.
TEtichetta::~TEtichetta() {
    if (TextFigure) {
        TLabelFigure* figure = TextFigure;
        TextFigure = nullptr;
        figure->SetLabel(nullptr);
        figure->RemoveAndFree();
    }
}

void TEtichetta::MakeFigure(int layer, TSchematicDrawing& drawing, int32_t x, int32_t y) {
    // The drawing is kept as a bare pointer for later placing and for CloneDetached, so it must
    // live as long as the label may use it.
    FDrawing = &drawing;
    TextFigure = drawing.CreateLabelText(layer, x, y, FFont, FText);
    if (TextFigure) TextFigure->SetLabel(this);
}

// Needs a figure: it does not test for one, and its callers do so first. GetExtent delivers the
// maxima before the minima, while the rectangle takes left and top first.
TRect TEtichetta::FigureExtent() const {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    TextFigure->Figure().GetExtent(maxX, maxY, minX, minY);
    return TRect{minX, minY, maxX, maxY};
}

void TEtichetta::MoveFigure(int32_t dx, int32_t dy) {
    TextFigure->Figure().MoveBy(dx, dy);
}

std::unique_ptr<TEtichetta> TEtichetta::CreateForCable(TCavo* cable, TSchematicDrawing& drawing, int layer,
                                                       TPoint point, const TFontSpec& font,
                                                       const QString& text) {
    auto label = std::make_unique<TEtichetta>();
    label->SetOwner(cable);
    label->FText = text;
    label->FFont = font;
    label->MakeFigure(layer, drawing, point.X, point.Y);
    // The text's size is known only once the figure exists, so it is first made at the point and
    // then shifted to be centred on it.
    label->CentreOn(point.X, point.Y);
    // Stored last, so that X and Y include whatever the work-area step did to the figure.
    label->StorePosition();
    return label;
}

std::unique_ptr<TEtichetta> TEtichetta::CreateForDevice(TDispositivo* device, TSchematicDrawing& drawing,
                                                        int layer, const TRect& symbolRect,
                                                        const TFontSpec& font, const QString& text) {
    auto label = std::make_unique<TEtichetta>();
    label->SetOwner(device);
    label->FText = text;
    label->FFont = font;
    int32_t left = symbolRect.Left;
    int32_t top = symbolRect.Top;
    // Only the left and top edges are snapped; the right edge passed on below is the symbol's own.
    SnapPointToGrid5(left, top);
    label->MakeFigure(layer, drawing, left, top);
    label->PlaceAboveSymbol(symbolRect.Right, left, top);
    label->StorePosition();
    return label;
}

void TEtichetta::CentreOn(int32_t x, int32_t y) {
    if (!TextFigure) return;
    const TRect e = FigureExtent();
    // The sums are done in double so that far-apart coordinates cannot overflow int32. With an
    // extent from 10 to 50 and x = 100, the centre is 30 and the shift 70.
    const int32_t dx = RoundToInt(double(x) - (double(e.Left) + (double(e.Right) - e.Left) / 2.0));
    const int32_t dy = RoundToInt(double(y) - (double(e.Top) + (double(e.Bottom) - e.Top) / 2.0));
    MoveFigure(dx, dy);
    if (FDrawing) FDrawing->KeepFigureInWorkArea(TextFigure->Figure(), false);
}

void TEtichetta::PlaceAboveSymbol(int32_t right, int32_t left, int32_t top) {
    if (!TextFigure) return;
    const TRect e = FigureExtent();
    // Lines up the two centres: for a symbol from 100 to 140 and a text from 0 to 60, dx = 100 -
    // (30 - 20) = 90, so the text spans 90 to 150 and both centres are at 120.
    int32_t dx = RoundToInt((double(left) - e.Left) -
                            ((double(e.Right) - e.Left) / 2.0 - (double(right) - left) / 2.0));
    // Puts the text's bottom 15 units above the symbol's top: with top 200 and bottom 20 the shift
    // is 165 and the bottom lands at 185. The 64-bit operand keeps the subtraction from
    // overflowing.
    int32_t dy = static_cast<int32_t>(int64_t(top) - e.Bottom - 15);
    // The shift is snapped, not the final place, so the text keeps the offset from the grid it had
    // before.
    SnapPointToGrid5(dx, dy);
    MoveFigure(dx, dy);
    if (FDrawing) FDrawing->KeepFigureInWorkArea(TextFigure->Figure(), false);
}

// Puts the label back in its default place after its owner has changed; a device takes precedence
// over a cable, and a device without a symbol leaves the label alone. X and Y are not refreshed,
// but saving, cloning and GetPosition measure the figure themselves.
void TEtichetta::Realign() {
    if (FDevice) {
        if (!FDevice->SymbolFigure) return;
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        FDevice->SymbolFigure->Figure().GetExtent(maxX, maxY, minX, minY);
        PlaceAboveSymbol(maxX, minX, minY);
    } else if (FCable) {
        const TPoint anchor = GetCableAnchor(FCable->Path);
        CentreOn(anchor.X, anchor.Y);
    }
}

// Finds the point halfway along the cable by length. A first pass adds up the segments; a second
// walks them until the running length passes half. The path must list its figures in order from
// one end to the other.
TPoint TEtichetta::GetCableAnchor(const TCablePath& path) {
    if (path.empty()) return TPoint{};
    double total = 0;
    for (TFigure* figure : path)
        if (dynamic_cast<TSegmentFigure*>(figure)) {
            const TPoint a = figure->GetPoint(1);
            const TPoint b = figure->GetPoint(2);
            total += PointDistance(a.X, a.Y, b.X, b.Y);
        }
    // Without any length there is no middle, so the first figure's point is the answer.
    if (total == 0) return path.front()->GetPoint(1);
    const double half = total / 2;
    double run = 0;
    TPoint remembered = path.front()->GetPoint(1);
    for (TFigure* figure : path) {
        if (!dynamic_cast<TSegmentFigure*>(figure)) {
            remembered = figure->GetPoint(1); // a port or node: its centre
            continue;
        }
        const TPoint p1 = figure->GetPoint(1);
        const TPoint p2 = figure->GetPoint(2);
        // A segment may be drawn against the direction of the path. The end equal to the last
        // point reached is where the path enters; if neither end matches, the second one is taken.
        const TPoint from = p1 == remembered ? p1 : p2;
        const TPoint to = p1 == remembered ? p2 : p1;
        const double c = PointDistance(p1.X, p1.Y, p2.X, p2.Y);
        // Zero-length segments are passed over, which also avoids dividing by zero. Example:
        // segments of 30 and 50 give half = 40; in the second, run is 30 and t = 10 / 50 = 0.2, a
        // fifth of the way along it.
        if (c > 0 && run + c > half) {
            const double t = (half - run) / c;
            return TPoint{RoundToInt(from.X + t * (double(to.X) - from.X)),
                          RoundToInt(from.Y + t * (double(to.Y) - from.Y))};
        }
        run += c;
        remembered = to;
    }
    return remembered;
}

void TEtichetta::SaveToStream(TStream& stream) const {
    int32_t x = X;
    int32_t y = Y;
    // The figure may have been moved since X and Y were stored, so its present corner is written;
    // the members stay as they are in this const method.
    if (TextFigure) {
        const TRect e = FigureExtent();
        x = e.Left;
        y = e.Top;
    }
    StreamUtil::WriteHeader(stream, ClassName());
    // The tags and their order must match LoadFromStream. The owner and the UID are not part of
    // the record.
    StreamUtil::WriteTaggedString(3, stream, FText);
    StreamUtil::WriteTaggedString(4, stream, FFont.Name);
    StreamUtil::WriteTaggedInt(5, stream, FFont.Size);
    StreamUtil::WriteTaggedInt(6, stream, FFont.Charset);
    StreamUtil::WriteTaggedInt(7, stream, FFont.Color);
    StreamUtil::WriteTaggedInt(12, stream, x);
    StreamUtil::WriteTaggedInt(13, stream, y);
    StreamUtil::WriteTaggedInt(14, stream, QuarterTurns);
    StreamUtil::WriteTaggedInt(15, stream, Mirror);
}

std::unique_ptr<TEtichetta> TEtichetta::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, QStringLiteral("TEtichetta"));
    auto label = std::make_unique<TEtichetta>();
    label->FText = StreamUtil::ReadTaggedString(3, stream);
    label->FFont.Name = StreamUtil::ReadTaggedString(4, stream);
    label->FFont.Size = StreamUtil::ReadTaggedInt(5, stream);
    label->FFont.Charset = StreamUtil::ReadTaggedInt(6, stream);
    // A charset must fit in one byte; anything else ends the load with an exception, and the
    // unique_ptr frees the unfinished label.
    if (label->FFont.Charset < 0 || label->FFont.Charset > 255) throw EStreamError();
    label->FFont.Color = StreamUtil::ReadTaggedInt(7, stream);
    label->X = CheckedCoordinate(StreamUtil::ReadTaggedInt(12, stream));
    label->Y = CheckedCoordinate(StreamUtil::ReadTaggedInt(13, stream));
    // The orientation is not checked here: a value such as 7 quarter turns is kept and only
    // refused when ApplyOrientation asks OrientationSteps for it.
    label->QuarterTurns = static_cast<uint8_t>(StreamUtil::ReadTaggedInt(14, stream));
    label->Mirror = static_cast<uint8_t>(StreamUtil::ReadTaggedInt(15, stream));
    return label;
}

void TEtichetta::AttachFigure(int layer, TSchematicDrawing& drawing) {
    // A label that already has a figure is left alone, so a second call neither draws the text
    // twice nor turns it again.
    if (TextFigure) return;
    MakeFigure(layer, drawing, X, Y);
    ApplyOrientation();
}

// The text is kept even without a figure, for MakeFigure to use later. The label is not placed
// again here; that takes a call to Realign.
void TEtichetta::SetText(const QString& text) {
    FText = text;
    if (TextFigure) {
        TextFigure->SetText(text);
        TextFigure->UpdateFrame();
    }
}

void TEtichetta::SetFont(const TFontSpec& font) {
    FFont = font;
    if (TextFigure) {
        TextFigure->SetFontName(font.Name);
        TextFigure->SetCharset(font.Charset);
        // The figure works with a text height, not a font size, hence the conversion. The frame is
        // updated once, after all the font's properties are set.
        TextFigure->SetTextHeight(FontSizeToTextHeight(font.Size));
        TextFigure->SetColor(font.Color);
        TextFigure->UpdateFrame();
    }
}

void TEtichetta::SetFontName(const QString& name) {
    FFont.Name = name;
    if (TextFigure) TextFigure->SetFontName(name);
}

// The copy has no owner and no figure and can outlive the original's. It also notes whether the
// figure was selected and its index in the drawing, -1 when the label knows no drawing.
std::unique_ptr<TEtichetta> TEtichetta::CloneDetached() const {
    auto copy = std::make_unique<TEtichetta>();
    copy->FText = FText;
    copy->FFont.Name = FFont.Name;
    copy->FFont.Size = FFont.Size;
    copy->FFont.Charset = FFont.Charset;
    copy->FFont.Color = FFont.Color;
    copy->X = X;
    copy->Y = Y;
    copy->QuarterTurns = QuarterTurns;
    copy->Mirror = Mirror;
    if (TextFigure) {
        // The place the label shows now, as its record would store it.
        const TRect e = FigureExtent();
        copy->X = e.Left;
        copy->Y = e.Top;
        copy->FigureSelected = TextFigure->Figure().Selected ? 1 : 0;
        copy->FigurePosition = FDrawing ? FDrawing->IndexOfFigure(&TextFigure->Figure()) : -1;
    }
    return copy;
}

void TEtichetta::StorePosition() {
    if (!TextFigure) return;
    const TRect e = FigureExtent();
    X = e.Left;
    Y = e.Top;
}

void TEtichetta::GetPosition(int32_t& x, int32_t& y) {
    StorePosition();
    x = X;
    y = Y;
}

// Turns or mirrors a figure about the corner of its extent with the smallest coordinates. Angles
// are in tenths of a degree, so 900 is a quarter turn. The corner stays fixed, but the figure may
// swing to the other side of it, so the extent can have a new corner afterwards.
void TransformAboutCorner(TFigure& figure, TSheetTransform transform) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    const TPoint corner{minX, minY};
    switch (transform) {
    case stTurnLeft:
        figure.RotateBy(900, corner);
        break;
    case stTurnHalf:
        figure.RotateBy(1800, corner);
        break;
    case stTurnRight:
        figure.RotateBy(2700, corner);
        break;
    case stMirrorHorizontal:
        // The axis runs through two points: the corner and one a unit away in y give a vertical
        // axis, which swaps left and right. The other mirror uses a unit in x.
        figure.MirrorAbout(corner, TPoint{minX, AddCoord(minY, 1)});
        break;
    case stMirrorVertical:
        figure.MirrorAbout(corner, TPoint{AddCoord(minX, 1), minY});
        break;
    }
}

// The pair means: quarter turns to the left first, then a horizontal mirror if mirror is 4. A turn
// added after a mirror counts backwards, so left adds 3 instead of 1. Example: one turn, mirrored,
// then turned left gives 1 + 3 = 4, reduced to 0, which leaves just the mirror.
void StepOrientation(uint8_t& quarterTurns, uint8_t& mirror, TSheetTransform transform) {
    int t = quarterTurns;
    const bool mirrored = mirror == 4;
    switch (transform) {
    case stTurnLeft:
        t += mirrored ? 3 : 1;
        break;
    case stTurnHalf:
        t += 2;
        break;
    case stTurnRight:
        t += mirrored ? 1 : 3;
        break;
    case stMirrorHorizontal:
        mirror = mirrored ? 0 : 4;
        break;
    case stMirrorVertical:
        // A vertical mirror equals a half turn followed by a horizontal one, hence both changes.
        t += 2;
        mirror = mirrored ? 0 : 4;
        break;
    }
    quarterTurns = static_cast<uint8_t>(t % 4);
}

// Gives the operations that bring an upright figure to the stored orientation, two at the most, or
// nothing when the pair is not one StepOrientation can produce.
std::optional<TOrientationSteps> OrientationSteps(uint8_t quarterTurns, uint8_t mirror) {
    if (quarterTurns > 3 || (mirror != 0 && mirror != 4)) return std::nullopt;
    TOrientationSteps steps;
    const auto add = [&steps](TSheetTransform transform) { steps.Operations[size_t(steps.Count++)] = transform; };
    if (mirror == 0) {
        // The cast relies on the enum giving the left, half and right turns the values 1, 2 and 3;
        // renumbering it would break this.
        if (quarterTurns > 0) add(static_cast<TSheetTransform>(quarterTurns)); // 1-3: the turns
        return steps;
    }
    switch (quarterTurns) {
    case 0:
        add(stMirrorHorizontal);
        break;
    case 1:
        add(stTurnLeft);
        add(stMirrorHorizontal);
        break;
    case 2:
        add(stMirrorVertical);
        break;
    case 3:
        // Three left turns and a horizontal mirror come to the same as one left turn and a
        // vertical mirror, since the vertical mirror contains the other half turn.
        add(stTurnLeft);
        add(stMirrorVertical);
        break;
    }
    return steps;
}

// Acts on the figure, if there is one, and on the stored orientation, which is also stepped for a
// label not yet drawn. An unknown transform changes neither.
void TEtichetta::Transform(TSheetTransform transform, bool updateState) {
    if (!IsSheetTransform(transform)) return;
    if (TextFigure) TransformAboutCorner(TextFigure->Figure(), transform);
    if (!updateState) return;
    StepOrientation(QuarterTurns, Mirror, transform);
}

// Expects a figure just drawn upright, as AttachFigure supplies it; on a figure already turned it
// would add the orientation a second time.
void TEtichetta::ApplyOrientation() {
    if (!TextFigure) return;
    TextFigure->Redraw();
    const TRect before = FigureExtent();
    const std::optional<TOrientationSteps> steps = OrientationSteps(QuarterTurns, Mirror);
    if (!steps) {
        // An impossible orientation is reported and the figure stays upright in its place.
        UIServices().ShowMessage(QStringLiteral("accifenti"));
        return;
    }
    // The state must not be stepped here: it already describes the result, and a stored quarter
    // turn would otherwise become two.
    for (int i = 0; i < steps->Count; ++i)
        Transform(steps->Operations[size_t(i)], false);
    const TRect after = FigureExtent();
    // Turning about the corner can move the extent away from it; this shift brings its top left
    // corner back to where X and Y placed it.
    MoveFigure(CoordDelta(before.Left, after.Left), CoordDelta(before.Top, after.Top));
}
