// The bitmap picture: a raster picture in a four-corner frame, flipped, transparent, and
// clipped by a figure it owns.

#include "BmpImage.h"
#include "PictureFigures.h"
#include "Rectangles.h"
#include "UIServices.h"

#include <QFileInfo>
#include <cmath>
#include <numbers>

namespace {

// A picture's natural size: its pixels at 180 dots an inch, in tenths of a millimetre.
int32_t NaturalLength(int pixels) {
    // For example, 90 pixels give 127, which is 12.7 mm.
    return RoundToInt(double(pixels) * 254.0 / 180.0);
}

// Percentage of a scale that moves an edge by offset across an extent (100 for either 0).
int32_t ScalePercent(int64_t offset, int64_t extent) {
    // The early return also prevents a division by zero. An offset of 50 across 200 gives 125.
    // Offset and extent may both be negative, as the vertical case in GripDragEnd makes use of:
    // only their quotient matters.
    if (offset == 0 || extent == 0) return 100;
    return RoundToInt(100.0 + double(offset) * 100.0 / double(extent));
}

} // namespace

// The file is read only for a finished figure, so a rubber figure never touches the disk. Loading
// happens while the arguments are evaluated, before any part of the figure is constructed.
TBMPObject::TBMPObject(int32_t x, int32_t y, const QString& fileName, TLayer* layer, bool finished,
                       TDrawingHost* drawing)
    : TBMPObject(x, y, finished ? Bmp::LoadFile(fileName) : QImage(), fileName, layer, finished, drawing) {}

TBMPObject::TBMPObject(int32_t x, int32_t y, const QImage& picture, const QString& fileName, TLayer* layer,
                       bool finished, TDrawingHost* drawing)
    : TPictureFigure(layer, finished, drawing) {
    // InitDefaults empties Bitmap on a finished figure, so it has to run before the picture is
    // stored. The frame starts with no size, and PlacePicture then gives a finished figure its
    // natural one.
    TBMPObject::InitDefaults();
    PlaceFrame(x, y, 0, 0);
    if (finished) {
        Bitmap.Image = picture;
        PlacePicture(x, y, fileName, NaturalLength(picture.width()), NaturalLength(picture.height()));
    }
    MakeDefaultName();
}

// Makes a figure without placing a frame or a picture, and does not itself call InitDefaults.
// LoadField can fill in the picture, the flags and the clip figure afterwards.
TBMPObject::TBMPObject(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TPictureFigure(layer, finished, drawing) {
    MakeDefaultName();
}

TBMPObject::~TBMPObject() = default;

// The rubber figure is an unfinished bitmap figure with no picture, layer or host; Draw shows it
// as a dashed frame.
std::unique_ptr<TFigure> TBMPObject::RubberForPoint(int32_t x, int32_t y) {
    return std::make_unique<TBMPObject>(x, y, QImage(), QString(), nullptr, false, nullptr);
}

// Asks for a file and builds the finished figure at the tool's first point. The caller owns the
// result; null means that no file was chosen.
std::unique_ptr<TFigure> TBMPObject::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    const QString path =
        AskPictureFile(QStringLiteral("Picture Files (*.bmp;*.emf;*.wmf)|*.bmp;*.emf;*.wmf"));
    if (path.isEmpty()) return nullptr;
    const TPoint p = tool.GetPoint(1);
    // The suffix is compared in upper case, so "bmp" and "BMP" are alike. Every other suffix goes
    // to TWMFObject, whose constructor takes x first and y last.
    if (QFileInfo(path).suffix().toUpper() != QLatin1String("BMP"))
        return std::make_unique<TWMFObject>(p.X, drawing, true, layer, path, p.Y);
    return std::make_unique<TBMPObject>(p.X, p.Y, path, layer, true, drawing);
}

// ---- The picture ---------------------------------------------------------------------------

void TBMPObject::InitDefaults() {
    // ClipMode says what the user works on: 0 the picture, 1 the clip figure, 2 both as a group.
    // The same values come from the three Select items of the popup menu. An unfinished figure
    // keeps its picture fields untouched.
    PointCount = 4;
    FClipFigure.reset();
    ClipMode = 2;
    if (Finished) {
        Bitmap = TBitmapGraphic();
        WorkBitmap = TBitmapGraphic();
        FlipVertical = false;
        FlipHorizontal = false;
        Dirty = true;
    }
}

void TBMPObject::SetTransparent(bool value) {
    // Dirty tells the next Draw that the prepared picture in WorkBitmap no longer matches the
    // settings. Code that changes the pixels or how they are shown has to set it.
    Transparent = value;
    Dirty = true;
}

void TBMPObject::DoFlipHorizontal() {
    // The stored pixels themselves are flipped, and the flag only records that they were. Code
    // that copies or loads flipped pixels must therefore set the flag directly and not flip again.
    Bitmap.Image = Bitmap.Image.mirrored(true, false);
    FlipHorizontal = !FlipHorizontal;
    Dirty = true;
}

void TBMPObject::DoFlipVertical() {
    Bitmap.Image = Bitmap.Image.mirrored(false, true);
    FlipVertical = !FlipVertical;
    Dirty = true;
}

void TBMPObject::LoadPicture(const QString& path) {
    // Loading comes first: if it throws, picture, name and Dirty stay as they were. The name is
    // kept without its directory, and the frame keeps its corners, so the new picture is drawn in
    // the old frame.
    Bitmap.Image = Bmp::LoadFile(path);
    FileName = QFileInfo(path).fileName();
    Dirty = true;
}

// Takes ownership of the new clip figure, or removes the clip when given null. The former one is
// handed back, and it is destroyed if the caller drops the result.
std::unique_ptr<TFigure> TBMPObject::SetClipFigure(std::unique_ptr<TFigure> figure) {
    std::unique_ptr<TFigure> former = std::move(FClipFigure);
    FClipFigure = std::move(figure);
    DropRegion();
    Dirty = true;
    return former;
}

// ---- Geometry ------------------------------------------------------------------------------

std::array<TPoint, 4> TBMPObject::BoundsCorners() {
    // The corners run from top left by way of top right and bottom right to bottom left, the same
    // order as points 1 to 4, so they can stand in for the frame's own corners in the grips and
    // the ghost.
    const TRect b = GetBoundsRect();
    return {TPoint{b.Left, b.Top}, TPoint{b.Right, b.Top}, TPoint{b.Right, b.Bottom},
            TPoint{b.Left, b.Bottom}};
}

void TBMPObject::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    // FClipFigure is used here without a null test, so ActsOnClip may hold only while there is a
    // clip figure. The other methods that ask it rely on the same rule.
    if (ActsOnClip())
        FClipFigure->GetExtent(maxX, maxY, minX, minY);
    else
        TPictureFigure::GetExtent(maxX, maxY, minX, minY);
}

void TBMPObject::MoveBy(int32_t dx, int32_t dy) {
    // The two tests are independent, so in a group both parts move. Unlike RotateBy and ScaleBy,
    // this leaves Dirty alone: a shift changes neither the size nor the angle of the picture.
    if (ActsOnPicture()) TPictureFigure::MoveBy(dx, dy);
    if (ActsOnClip()) FClipFigure->MoveBy(dx, dy);
}

void TBMPObject::RotateBy(int32_t angle, TPoint centre) {
    // Set whichever part is turned, since the prepared picture depends on the clip as well as on
    // the frame.
    Dirty = true;
    if (ActsOnPicture()) TPictureFigure::RotateBy(angle, centre);
    if (ActsOnClip()) FClipFigure->RotateBy(angle, centre);
}

void TBMPObject::ScaleBy(int32_t percentX, int32_t percentY, TPoint origin) {
    Dirty = true;
    if (ActsOnPicture()) TPictureFigure::ScaleBy(percentX, percentY, origin);
    if (ActsOnClip()) FClipFigure->ScaleBy(percentX, percentY, origin);
}

void TBMPObject::MirrorAbout(TPoint p1, TPoint p2) {
    // The frame is mirrored with its corners; the bitmap routine draws the pixels upright in
    // any frame, so the pixels are flipped: top to bottom about a line nearer the horizontal,
    // else left to right with the corners exchanged so that the frame keeps its sense.
    TPictureFigure::MirrorAbout(p1, p2);
    // Converting to double before subtracting keeps far-apart coordinates from overflowing. The
    // angle lies in 0..pi / 2, and a vertical line is handled apart to avoid dividing by zero. A
    // line from (0, 0) to (100, 50) has an angle of about 0.46, below pi / 4, so the pixels flip
    // top to bottom; exactly 45 degrees does the same.
    const double dx = std::fabs(double(p2.X) - p1.X), dy = std::fabs(double(p2.Y) - p1.Y);
    const double a = dx == 0 ? std::numbers::pi / 2 : std::atan(dy / dx);
    if (a <= std::numbers::pi / 4) {
        DoFlipVertical();
    } else {
        DoFlipHorizontal();
        // Exchanges corners 1 with 2 and 3 with 4. The reference points follow the same exchange
        // where they exist, so that both sets keep describing the same corners.
        for (const auto& [a1, a2] : {std::pair{1, 2}, std::pair{3, 4}}) {
            const TPoint p = GetPoint(a1);
            SetPoint(a1, GetPoint(a2));
            SetPoint(a2, p);
            if (RefPointCount() >= a2) {
                const TPoint r = GetRefPoint(a1);
                SetRefPoint(a1, GetRefPoint(a2));
                SetRefPoint(a2, r);
            }
        }
    }
    Dirty = true;
}

bool TBMPObject::HitTest(int32_t x, int32_t y) {
    // With the clip figure active, its own hit test decides alone, and the picture's frame is not
    // consulted.
    if (ActsOnClip()) return FClipFigure->HitTest(x, y);
    return FrameHit(x, y);
}

std::unique_ptr<TFigure> TBMPObject::Clone() const {
    // The picture is copied from memory: no file is read again.
    const TPoint origin = GetRefPoint(1);
    // QImage shares its pixels between copies until one of them is changed, so this costs little
    // memory. The constructor places a frame of natural size, which the loop below replaces with
    // the real corners and reference points.
    auto copy =
        std::make_unique<TBMPObject>(origin.X, origin.Y, Bitmap.Image, FileName, Layer, Finished, Drawing);
    copy->Angle = Angle;
    for (int k = 1; k <= 4; ++k) {
        copy->SetPoint(k, GetPoint(k));
        copy->SetRefPoint(k, GetRefPoint(k));
    }
    copy->RotationCentre = RotationCentre;
    // The image passed on is already flipped, so only the flags are copied; calling DoFlipVertical
    // or DoFlipHorizontal here would undo the flips.
    copy->FlipVertical = FlipVertical;
    copy->FlipHorizontal = FlipHorizontal;
    copy->SetTransparent(Transparent);
    // The clip figure is cloned too, because each figure owns its clip alone.
    if (FClipFigure) copy->FClipFigure = FClipFigure->Clone();
    return copy;
}

// ---- Drawing -------------------------------------------------------------------------------

void TBMPObject::Draw(TPCDrawEngine& engine, bool greyed) {
    SetDrawMode(engine);
    const TFramePoints f = Frame();
    if (greyed || !Finished) {
        // The frame only: dashed grey for a tool, grey with its diagonals on a greyed layer.
        const TColor colour = Finished ? clGreyed : clToolColor;
        const int32_t style = Finished ? psSolid : psDash;
        // The index modulo 4 joins the last corner back to the first.
        for (size_t i = 0; i < 4; ++i)
            engine.DrawLine(f[i].X, f[i].Y, f[(i + 1) % 4].X, f[(i + 1) % 4].Y, colour, 1, style, rsNone);
        if (Finished) {
            engine.DrawLine(f[0].X, f[0].Y, f[2].X, f[2].Y, colour, 1, style, rsNone);
            engine.DrawLine(f[1].X, f[1].Y, f[3].X, f[3].Y, colour, 1, style, rsNone);
        }
    } else {
        // A zoom change rebuilds the prepared picture.
        const double scale = engine.ToDeviceLength(10);
        // The device length of a fixed 10 units stands for the zoom, so any change in it shows
        // that the picture was prepared for another scale.
        if (scale != DrawnScale) {
            Dirty = true;
            DrawnScale = scale;
        }
        const TRegion* clip = nullptr;
        if (FClipFigure) {
            // The clip figure takes over this figure's pen and brush colour and draws first. Its
            // old region is dropped beforehand and Region is read only after its Draw, so the clip
            // belongs to the current drawing. The pointer is borrowed and stays owned by the clip
            // figure.
            FClipFigure->BrushStyle = bsSolid;
            FClipFigure->DropRegion();
            FClipFigure->PenColor = PenColor;
            FClipFigure->PenWidth = PenWidth;
            FClipFigure->PenStyle = PenStyle;
            FClipFigure->BrushColor = BrushColor;
            FClipFigure->Draw(engine, false);
            clip = FClipFigure->Region.get();
        }
        // A null picture pointer stands for an empty image. With a clip figure the frame's pen is
        // psClear, because the clip figure has already drawn the outline with this pen.
        engine.DrawBitmap(f, clip, WorkBitmap, Bitmap.Image.isNull() ? nullptr : &Bitmap, Dirty, Transparent,
                          FClipFigure ? int32_t(psClear) : PenStyle, PenWidth, PenColor);
    }
    CacheFrameRegion();
}

// ---- Selection and grips -------------------------------------------------------------------

void TBMPObject::Select() {
    TPictureFigure::Select();
    // The clip figure follows the selection in each ClipMode, so a later change of mode finds both
    // parts in the same state.
    if (FClipFigure) FClipFigure->Select();
}

void TBMPObject::Deselect() {
    TPictureFigure::Deselect();
    if (FClipFigure) FClipFigure->Deselect();
}

void TBMPObject::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    // Only when the clip figure alone is being edited do its own grips appear; otherwise the grips
    // of the whole picture are drawn.
    if (FClipFigure && ClipMode == 1)
        FClipFigure->DrawGrips(engine, greyed);
    else
        TPictureFigure::DrawGrips(engine, greyed);
}

void TBMPObject::AddGripHandles(std::vector<TModPoint*>& list) {
    const TColor colour = ClipMode == 2 ? 0x0000FF : 0xFF0000;
    std::array<TPoint, 4> corners = {GetPoint(1), GetPoint(2), GetPoint(3), GetPoint(4)};
    // A group shows its grips on the upright bounds and not on the frame, which may be turned.
    if (FClipFigure && ClipMode == 2) corners = BoundsCorners();
    for (int i = 0; i < 4; ++i) {
        const TPoint c = corners[size_t(i)], next = corners[size_t((i + 1) % 4)];
        // The sum is formed in 64 bits, since two large coordinates could overflow 32.
        const TPoint middle{int32_t((int64_t(c.X) + next.X) / 2), int32_t((int64_t(c.Y) + next.Y) / 2)};
        // Corners get the odd indexes 1, 3, 5, 7 and the side middles the even ones after them.
        // Index 8 is thus the middle between corners 4 and 1, that is, the left side of an upright
        // box. GripDragFeedback and GripDragEnd depend on this numbering.
        AddGrip(list, gkBox, gsSquare, colour, 5, c.X, c.Y, 2 * i + 1);
        AddGrip(list, gkBox, gsSquare, colour, 5, middle.X, middle.Y, 2 * i + 2);
    }
}

std::unique_ptr<TFigure> TBMPObject::MakeGhost() const {
    // Being unfinished, the ghost is drawn as a dashed frame only. The caller owns it.
    auto ghost = std::make_unique<TBMPObject>(0, 0, QImage(), QString(), nullptr, false, nullptr);
    std::array<TPoint, 4> corners = {GetPoint(1), GetPoint(2), GetPoint(3), GetPoint(4)};
    // BoundsCorners is not const, hence the cast in this const method.
    if (ActsOnClip()) corners = const_cast<TBMPObject*>(this)->BoundsCorners();
    for (int k = 1; k <= 4; ++k)
        ghost->SetPoint(k, corners[size_t(k - 1)]);
    return ghost;
}

void TBMPObject::GripDragFeedback(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                                  Qt::KeyboardModifiers) {
    if (!ghost) return;
    if (!ActsOnClip()) {
        TRectangle::ResizeByGrip(*this, *ghost, grip.Index, x, y);
        return;
    }
    // An upright box: the dragged sides move.
    const int g = grip.Index;
    const auto setX = [ghost](int k, int32_t v) { ghost->SetPoint(k, TPoint{v, ghost->GetPoint(k).Y}); };
    const auto setY = [ghost](int k, int32_t v) { ghost->SetPoint(k, TPoint{ghost->GetPoint(k).X, v}); };
    // Each test moves one side. A corner grip passes two of them: index 3 sets x of corners 2 and
    // 3 and y of corners 1 and 2, while index 4 passes only this one and leaves the height alone.
    if (g >= 3 && g <= 5) {
        setX(2, x);
        setX(3, x);
    }
    if (g == 1 || g == 7 || g == 8) {
        setX(1, x);
        setX(4, x);
    }
    if (g >= 1 && g <= 3) {
        setY(1, y);
        setY(2, y);
    }
    if (g >= 5 && g <= 7) {
        setY(3, y);
        setY(4, y);
    }
}

void TBMPObject::GripDragEnd(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                             Qt::KeyboardModifiers) {
    // Without an active clip the ghost already holds the result, so its corners are copied;
    // without a ghost the corners stay put.
    if (!ActsOnClip()) {
        if (ghost)
            for (int k = 1; k <= 4; ++k)
                SetPoint(k, ghost->GetPoint(k));
    } else {
        // The clip figure (and the picture with it) is scaled about the opposite side.
        const TRect b = GetBoundsRect();
        const int g = grip.Index;
        // Offsets count as positive when the box grows to the right or left, and the origin is the
        // side that stays fixed. An axis the grip does not touch keeps offset 0 and so 100
        // percent. With Left 0 and Right 200, dragging grip 4 to x = 250 gives dx = 50 and 125
        // percent about x = 0.
        int64_t dx = 0, dy = 0;
        TPoint origin{b.Left, b.Top};
        if (g >= 3 && g <= 5) {
            dx = int64_t(x) - b.Right;
            origin.X = b.Left;
        } else if (g == 1 || g == 7 || g == 8) {
            dx = int64_t(b.Left) - x;
            origin.X = b.Right;
        }
        if (g >= 1 && g <= 3) {
            dy = int64_t(y) - b.Top;
            origin.Y = b.Bottom;
        } else if (g >= 5 && g <= 7) {
            dy = int64_t(b.Bottom) - y;
            origin.Y = b.Top;
        }
        // Vertical offsets are negative when the box grows, and so is the extent Top - Bottom.
        // With Top 0 and Bottom 100, dragging grip 2 to y = -50 gives -50 over -100, which is 150
        // percent about the bottom.
        ScaleBy(ScalePercent(dx, int64_t(b.Right) - b.Left), ScalePercent(dy, int64_t(b.Top) - b.Bottom),
                origin);
    }
    DropRegion();
    Dirty = true;
}

// ---- Popup menu ----------------------------------------------------------------------------

void TBMPObject::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    // PopupCommand subtracts this base to recognise its items, so the menu has to be filled before
    // a command is handled.
    PopupBase = next;
    const int32_t t = next;
    const bool pictureItems = !FClipFigure || ClipMode == 0;
    if (pictureItems) {
        menu.push_back(TPopupItem{QStringLiteral("Transparent"), t, Transparent, {}});
        menu.push_back(TPopupItem{QStringLiteral("Flip Vertical"), t + 1, false, {}});
        menu.push_back(TPopupItem{QStringLiteral("Flip Horizontal"), t + 2, false, {}});
    }
    // Six command numbers are reserved even when some items are left out, which keeps the offsets
    // in PopupCommand fixed. The clip figure's items start after them, and it advances next
    // itself.
    next = t + 6;
    if (!FClipFigure) return;
    if (pictureItems) menu.push_back(TPopupItem{QStringLiteral("-"), -1, false, {}});
    menu.push_back(TPopupItem{QStringLiteral("Select Bitmap"), t + 3, ClipMode == 0, {}});
    menu.push_back(TPopupItem{QStringLiteral("Select Clip Figure"), t + 4, ClipMode == 1, {}});
    menu.push_back(TPopupItem{QStringLiteral("Select Group"), t + 5, ClipMode == 2, {}});
    if (ClipMode == 1) {
        menu.push_back(TPopupItem{QStringLiteral("-"), -1, false, {}});
        FClipFigure->FillPopupMenu(menu, next);
    }
}

void TBMPObject::PopupCommand(int32_t command) {
    // The difference is taken in 64 bits so that it cannot overflow. With PopupBase 100, command
    // 104 is case 4 and sets ClipMode to 1.
    switch (int64_t(command) - PopupBase) {
    case 0:
        SetTransparent(!Transparent);
        break;
    case 1:
        DoFlipVertical();
        break;
    case 2:
        DoFlipHorizontal();
        break;
    case 3:
    case 4:
    case 5:
        ClipMode = uint8_t(command - PopupBase - 3);
        break;
    default:
        // Other commands belong to the items the clip figure added to the menu.
        if (FClipFigure) FClipFigure->PopupCommand(command);
        break;
    }
}

// ---- Inspector -----------------------------------------------------------------------------

void TBMPObject::BuildInspector() {
    // The property names are keys: RefreshInspector and ApplyInspectorChange look values up by the
    // same texts, so a renamed property must change in all three.
    if (!BeginInspector(QStringLiteral("Bitmap"))) return;
    AddProperty<TLineStyleProperty>(QStringLiteral("PenStyle"), PenStyle, false);
    AddProperty<TLineWidthProperty>(QStringLiteral("PenWidth"), PenWidth, false);
    AddProperty<TColorProperty>(QStringLiteral("PenColor"), static_cast<int32_t>(PenColor), false);
    AddProperty<TFileNameProperty>(QStringLiteral("Picture"), FileName, true);
    AddProperty<TBoolProperty>(QStringLiteral("Transparent"), Transparent, false);
    AddProperty<TBoolProperty>(QStringLiteral("FlipVertical"), FlipVertical, false);
    AddProperty<TBoolProperty>(QStringLiteral("FlipHorizontal"), FlipHorizontal, false);
}

void TBMPObject::RefreshInspector() {
    // Nothing to refresh before an inspector has been built. Each value is looked up by name, and
    // one that is not found is skipped.
    if (!InspectorObject) return;
    RefreshBaseInspector();
    RefreshShapeStyleValues();
    if (auto* v = PropertyValue(QStringLiteral("Picture"))) v->StrValue = FileName.left(MaxPropertyText);
    if (auto* v = PropertyValue(QStringLiteral("Transparent"))) v->ByteValue = Transparent ? 1 : 0;
    if (auto* v = PropertyValue(QStringLiteral("FlipVertical"))) v->ByteValue = FlipVertical ? 1 : 0;
    if (auto* v = PropertyValue(QStringLiteral("FlipHorizontal"))) v->ByteValue = FlipHorizontal ? 1 : 0;
}

void TBMPObject::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    const bool flag = value.ByteValue != 0;
    if (propertyName == QLatin1String("Transparent")) {
        SetTransparent(flag);
    } else if (propertyName == QLatin1String("FlipVertical")) {
        // The pixels flip only when the value shown differs from the state.
        if (flag != FlipVertical) DoFlipVertical();
    } else if (propertyName == QLatin1String("FlipHorizontal")) {
        if (flag != FlipHorizontal) DoFlipHorizontal();
    } else if (propertyName == QLatin1String("Picture")) {
        try {
            // A new picture replaces the old one only once it has loaded. An EOndaError is shown
            // to the user and goes no further, and the old picture stays.
            LoadPicture(value.StrValue);
        } catch (const EOndaError& e) {
            UIServices().MessageBox(TMsgKind::Error, QStringLiteral("Error"), e.Message(), TMsgButtons::Ok);
        }
    } else {
        ApplyStyleProperty(propertyName, value);
    }
    NotifyPropertyApplied(propertyName, value);
}

// ---- Record --------------------------------------------------------------------------------

void TBMPObject::SaveToStream(TStream& stream) const {
    // The base record comes first, then the fields whose tags LoadField reads back. The image is
    // saved as it stands, with its flips already applied, next to the flags.
    TFigure::SaveToStream(stream);
    WriteTagText(180, stream, FileName);
    WriteTagByte(90, stream, FlipVertical ? 1 : 0);
    WriteTagByte(91, stream, FlipHorizontal ? 1 : 0);
    WriteTagByte(92, stream, Transparent ? 1 : 0);
    const QByteArray picture = Bitmap.Image.isNull() ? QByteArray() : Bmp::Encode(Bitmap.Image);
    // Written even for an empty picture, with a length of 0, which LoadField turns back into a
    // null image.
    WriteTagBlock(150, stream, picture.constData(), static_cast<uint32_t>(picture.size()));
    if (FClipFigure) {
        // The clip figure's whole record goes into a stream of its own and is stored as a single
        // field, so its tags cannot mix with this figure's.
        TMemoryStream record;
        FClipFigure->SaveToStream(record);
        WriteTagStream(151, stream, record);
    }
}

void TBMPObject::LoadField(const TFigureField& field) {
    // Called for one field at a time; tags not listed are ignored. The flip flags are only
    // assigned, because the pixels of tag 150 are already flipped. For the three flags, only a
    // byte of 1 counts as set.
    switch (field.Tag) {
    case 90:
        FlipVertical = field.AsByte() == 1;
        break;
    case 91:
        FlipHorizontal = field.AsByte() == 1;
        break;
    case 92:
        Transparent = field.AsByte() == 1;
        break;
    case 150:
        Bitmap.Image = field.Data.isEmpty() ? QImage() : Bmp::Decode(field.Data);
        Dirty = true;
        break;
    case 151: {
        TMemoryStream record(field.Data);
        // Reads the nested record with this figure's layer, host and finished state. A clip figure
        // set earlier is returned by SetClipFigure and destroyed here.
        SetClipFigure(ReadFigure(record, Layer, Drawing, Finished));
        break;
    }
    case 180:
        FileName = field.AsText();
        break;
    default:
        break;
    }
}
