// The frame both picture figures share, and the metafile picture.

#include "PictureFigures.h"

#include "UIServices.h"

#include <QFileInfo>

// ---- The frame -----------------------------------------------------------------------------

TFramePoints TPictureFigure::Frame() const {
    return TFramePoints{GetPoint(1), GetPoint(2), GetPoint(3), GetPoint(4)};
}

void TPictureFigure::PlaceFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Negating the lengths here lets one corner formula serve both axis directions. With w = 100
    // and h = 50 the third corner is (x + 100, y - 50); when VerticalZero is 1, h becomes -50 and
    // the same corner lands at y + 50.
    if (HorizontalZero == 1) w = -w; // vzRight
    if (VerticalZero == 1) h = -h;   // vzTop
    const TPoint corners[4] = {{x, y},
                               OffsetPoint({x, y}, w, 0),
                               OffsetPoint({x, y}, w, -int64_t(h)),
                               OffsetPoint({x, y}, 0, -int64_t(h))};
    // Points count from 1 and the array from 0. Both point sets get the same corners, so current
    // and reference points start out equal.
    for (int k = 1; k <= 4; ++k) {
        SetRefPoint(k, corners[k - 1]);
        SetPoint(k, corners[k - 1]);
    }
}

void TPictureFigure::PlacePicture(int32_t x, int32_t y, const QString& filePath, int32_t w, int32_t h) {
    FileName = QFileInfo(filePath).fileName();
    PlaceFrame(x, y, w, h);
    PenWidth = 1;
    PenColor = 0;
}

// The cached polygon has to go together with the base's region: CacheFrameRegion keeps an existing
// polygon, so a changed frame would otherwise still be hit at its former place.
void TPictureFigure::DropRegion() {
    TFigure::DropRegion();
    FFrameRegion.reset();
}

void TPictureFigure::CacheFrameRegion() {
    // Repeated drawings leave the polygon as it is; new corners count for hits after DropRegion
    // and the next Draw.
    if (FFrameRegion) return;
    QPolygon frame;
    for (const TPoint& p : Frame())
        frame << QPoint(p.X, p.Y);
    FFrameRegion = frame;
}

bool TPictureFigure::FrameHit(int32_t x, int32_t y) const {
    // The optional is tested first, so nothing is hit while no polygon is cached. The odd-even
    // rule does not depend on which way round the corners run, so a mirrored frame is hit like any
    // other.
    return FFrameRegion && FFrameRegion->containsPoint(QPoint(x, y), Qt::OddEvenFill);
}

bool TPictureFigure::HitTest(int32_t x, int32_t y) {
    return FrameHit(x, y);
}

QString TPictureFigure::AskPictureFile(const QString& filter, const QString& title) {
    TFileRequest request;
    request.Title = title;
    request.Filter = filter;
    // Cancelling gives an empty text, which CompleteTool takes as the sign to make no figure.
    return UIServices().OpenFileDialog(request) ? request.FileName : QString();
}

// ---- The metafile picture ------------------------------------------------------------------

TWMFObject::TWMFObject(int32_t x, TDrawingHost* drawing, bool finished, TLayer* layer,
                       const QString& filePath, int32_t y)
    : TPictureFigure(layer, finished, drawing) {
    TWMFObject::InitDefaults();
    // The frame starts collapsed into the placement point; an unfinished picture stays that way,
    // since a size comes from the loaded file.
    PlaceFrame(x, y, 0, 0);
    if (finished) {
        // The file is read into a local picture whose measures set the frame: an MMWidth of 21000
        // gives a width of 2100.
        auto picture = std::make_unique<TMetafile>();
        picture->LoadFromFile(filePath);
        // The natural size in tenths of a millimetre.
        PlacePicture(x, y, filePath, RoundToInt(picture->MMWidth() / 10.0),
                     RoundToInt(picture->MMHeight() / 10.0));
        // The move comes last because it empties the local pointer, which the size calculation
        // above still reads.
        Metafile = std::move(picture);
    }
    MakeDefaultName();
}

TWMFObject::TWMFObject(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TPictureFigure(layer, finished, drawing) {
    // InitDefaults is not run here; Clone calls it itself right after construction.
    MakeDefaultName();
}

void TWMFObject::InitDefaults() {
    PointCount = 4;
    // An existing picture is kept, so calling this again does not discard one already loaded.
    if (Drawing && !Metafile) Metafile = std::make_unique<TMetafile>();
    KeepAspect = true;
}

std::unique_ptr<TFigure> TWMFObject::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    const QString path = AskPictureFile(QStringLiteral("Windows Metafiles (*.emf;*.wmf)|*.emf;*.wmf"));
    if (path.isEmpty()) return nullptr;
    const TPoint p = tool.GetPoint(1);
    // Passing true for finished makes the constructor read the file at once. Its x comes first and
    // its y last, with the other arguments between them.
    return std::make_unique<TWMFObject>(p.X, drawing, true, layer, path, p.Y);
}

void TWMFObject::BuildInspector() {
    // The names given here are the keys by which RefreshInspector and ApplyInspectorChange find
    // the values, so a renamed property must change in all three. The pen is shown as the frame,
    // the brush as the background.
    if (!BeginInspector(QStringLiteral("Metafile"))) return;
    AddProperty<TLineStyleProperty>(QStringLiteral("FrameStyle"), PenStyle, false);
    AddProperty<TLineWidthProperty>(QStringLiteral("FrameWidth"), PenWidth, false);
    AddProperty<TColorProperty>(QStringLiteral("FrameColor"), static_cast<int32_t>(PenColor), false);
    AddProperty<TBrushStyleProperty>(QStringLiteral("BackStyle"), BrushStyle, false);
    AddProperty<TColorProperty>(QStringLiteral("BackColor"), static_cast<int32_t>(BrushColor), false);
}

void TWMFObject::RefreshInspector() {
    // Without an inspector there is nothing to update, and a property that is not found is passed
    // over. Styles and width travel as one byte, so values from 0 to 255 arrive unchanged.
    if (!InspectorObject) return;
    RefreshBaseInspector();
    if (auto* v = PropertyValue(QStringLiteral("FrameStyle"))) v->ByteValue = static_cast<uint8_t>(PenStyle);
    if (auto* v = PropertyValue(QStringLiteral("FrameWidth"))) v->ByteValue = static_cast<uint8_t>(PenWidth);
    if (auto* v = PropertyValue(QStringLiteral("FrameColor"))) v->IntValue = static_cast<int32_t>(PenColor);
    if (auto* v = PropertyValue(QStringLiteral("BackStyle"))) v->ByteValue = static_cast<uint8_t>(BrushStyle);
    if (auto* v = PropertyValue(QStringLiteral("BackColor"))) v->IntValue = static_cast<int32_t>(BrushColor);
}

void TWMFObject::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    if (propertyName == QLatin1String("FrameStyle"))
        PenStyle = value.ByteValue;
    else if (propertyName == QLatin1String("FrameWidth"))
        PenWidth = value.ByteValue;
    else if (propertyName == QLatin1String("FrameColor"))
        PenColor = static_cast<TColor>(value.IntValue);
    else if (propertyName == QLatin1String("BackStyle"))
        BrushStyle = value.ByteValue;
    else if (propertyName == QLatin1String("BackColor"))
        BrushColor = static_cast<TColor>(value.IntValue);
    else
        ApplyStyleProperty(propertyName, value);
    // The notice goes out after the value is stored, also for names handed on to
    // ApplyStyleProperty.
    NotifyPropertyApplied(propertyName, value);
}

std::unique_ptr<TFigure> TWMFObject::Clone() const {
    // The picture is copied, not read again; the pen and brush start afresh.
    auto copy = std::make_unique<TWMFObject>(Layer, Drawing, Finished);
    // Sets the point count the blank constructor leaves alone, and makes an empty picture if there
    // is a drawing; the source's picture replaces that one below.
    copy->InitDefaults();
    copy->FileName = FileName;
    copy->Angle = Angle;
    for (int k = 1; k <= 4; ++k) {
        copy->SetPoint(k, GetPoint(k));
        copy->SetRefPoint(k, GetRefPoint(k));
    }
    // A deep copy, so each figure owns its own picture and can outlive the other.
    if (Metafile) copy->Metafile = std::make_unique<TMetafile>(*Metafile);
    copy->PenWidth = 1;
    copy->PenColor = 0;
    return copy;
}

void TWMFObject::Draw(TPCDrawEngine& engine, bool) {
    SetDrawMode(engine);
    if (Drawing && Metafile) engine.DrawPictureInFrame(Frame(), true, Metafile.get(), psClear, 0, 0xFFFFFF);
    // Cached even when no picture was painted, so the frame can be hit after any drawing.
    CacheFrameRegion();
}

void TWMFObject::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    WriteTagText(180, stream, FileName);
    WriteTagByte(90, stream, static_cast<uint8_t>(BrushStyle));
    WriteTagInt(20, stream, static_cast<int32_t>(BrushColor));
    // A figure without a picture writes the bytes of an empty metafile, so the picture field is
    // present in each record.
    const QByteArray picture = Metafile ? Metafile->Bytes() : TMetafile().Bytes();
    WriteTagBlock(150, stream, picture.constData(), static_cast<uint32_t>(picture.size()));
}

void TWMFObject::LoadField(const TFigureField& field) {
    // The tags must stay those SaveToStream writes; other tags are passed over.
    switch (field.Tag) {
    case 20:
        BrushColor = static_cast<TColor>(field.AsInt());
        break;
    case 90:
        BrushStyle = StyleFromByte(field.AsByte());
        break;
    case 150: {
        // The bytes are decoded into a separate picture first, so an error leaves the present one
        // in place.
        auto picture = std::make_unique<TMetafile>();
        picture->LoadFromBytes(field.Data);
        Metafile = std::move(picture);
        break;
    }
    case 180:
        FileName = field.AsText();
        break;
    default:
        break;
    }
}
