/*
 * Implements frames whose content, rich text or an embedded object, is rendered into a picture and
 * drawn inside four corners. TContentFrame holds the shared part: Draw keeps the rendered picture
 * until its size or the content revision changes, and builds the region that HitTest reads. The
 * derived classes render, edit, clone and save their own content, which is stored as tag block 150
 * after the rectangle's fields. Rich text lives in an editor when the figure has a drawing and as
 * plain bytes otherwise.
 */
#include "RichTextFigures.h"

#include "DrawEngine.h"
#include "FigureStream.h"
#include "RichTextForms.h"
#include "Stream.h"

#include <cmath>

namespace {

// Each picture pixel is rendered as this many pixels a side, at most.
constexpr double Oversample = 3;
// The most pixels a content picture takes (the frame's size beyond it lowers the sampling).
constexpr double MaxPicturePixels = 4.0 * 1024 * 1024;

} // namespace

// ---- The content frame ------------------------------------------------------------------------

QSize TContentFrame::PictureSize() const {
    const double w = std::fabs(double(GetPoint(1).X) - GetPoint(2).X);
    const double h = std::fabs(double(GetPoint(1).Y) - GetPoint(4).Y);
    // The scale is 0.4 pixels a world unit plus one pixel: 1000 units give 401. A frame of no
    // width still gets 1, so Draw can divide by the size. The sides are measured along the axes.
    return QSize(int(std::min(std::nearbyint(w / 10 * 4) + 1, double(MaxRenderSide))),
                 int(std::min(std::nearbyint(h / 10 * 4) + 1, double(MaxRenderSide))));
}

void TContentFrame::DropRegion() {
    TFigure::DropRegion();
    FFrameRegion.reset();
}

bool TContentFrame::HitTest(int32_t x, int32_t y) {
    // There is no frame region before the first finished Draw or after DropRegion, so nothing is
    // hit until the next Draw.
    return FFrameRegion && FFrameRegion->containsPoint(QPoint(x, y), Qt::OddEvenFill);
}

void TContentFrame::Draw(TPCDrawEngine& engine, bool greyed) {
    SetDrawMode(engine);
    const TFramePoints corners = {GetPoint(1), GetPoint(2), GetPoint(3), GetPoint(4)};
    if (!Finished) {
        engine.DrawPolygon(corners, Region, BrushStyle, DrawColor(BrushColor, greyed), PenStyle, PenWidth,
                           DrawColor(PenColor, greyed));
        return;
    }
    if (Drawing && HasContent()) {
        const QSize size = PictureSize();
        const quint64 revision = ContentRevision();
        if (FPicture.isNull() || size != FPictureSize || revision != FPictureRevision) {
            const double pixels = double(size.width()) * size.height();
            // A 401 x 201 size is rendered at ratio 3, as 1203 x 603. Beyond about 466,000 pixels
            // (the limit divided by 3 x 3) the ratio falls below 3 and the picture stays near
            // MaxPicturePixels.
            const double ratio = std::min(Oversample, std::sqrt(MaxPicturePixels / pixels));
            QImage picture(std::max(1, int(std::lround(size.width() * ratio))),
                           std::max(1, int(std::lround(size.height() * ratio))), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            // 0.4 pixels a world unit: 4 pixels a millimetre.
            picture.setDotsPerMeterX(4000);
            picture.setDotsPerMeterY(4000);
            // With this ratio RenderContent can work in PictureSize units whatever the sampling.
            // It goes back to 1 afterwards, so that the kept picture counts as plain pixels when
            // it is fitted into the frame.
            picture.setDevicePixelRatio(double(picture.width()) / size.width());
            RenderContent(engine, TRect{1, 1, size.width() - 3, size.height() - 3}, picture);
            picture.setDevicePixelRatio(1);
            FPicture = picture;
            FPictureSize = size;
            FPictureRevision = revision;
        }
        const TBitmapGraphic graphic(FPicture);
        engine.DrawPictureInFrame(corners, true, &graphic, psClear, 0, 0xFFFFFF);
    }
    // Built only when missing, so code that moves the corners has to call DropRegion, or hits are
    // tested against the old frame. It does not depend on the content, so an empty frame can be
    // hit too.
    if (!FFrameRegion) {
        QPolygon frame;
        for (const TPoint& p : corners)
            frame << QPoint(p.X, p.Y);
        FFrameRegion = frame;
    }
}

void TContentFrame::DrawJoinMarks(TPCDrawEngine& engine) {
    if (!Finished) return;
    const TFramePoints corners = {GetPoint(1), GetPoint(2), GetPoint(3), GetPoint(4)};
    engine.SetPenMode(pmCopy);
    std::unique_ptr<TRegion> outline;
    engine.DrawPolygon(corners, outline, bsClear, clWhite, psDash, 1, 0x0000FF);
}

void TContentFrame::RefreshInspector() {
    if (InspectorObject) RefreshBaseInspector();
}

void TContentFrame::BuildContentInspector(const QString& caption) {
    BeginInspector(caption);
}

void TContentFrame::CopyFrameTo(TContentFrame& copy) const {
    copy.Angle = Angle;
    for (int k = 1; k <= 4; ++k) {
        copy.SetPoint(k, GetPoint(k));
        copy.SetRefPoint(k, GetRefPoint(k));
    }
    copy.RotationCentre = RotationCentre;
    copy.KeepAspect = KeepAspect;
}

// ---- Rich text -------------------------------------------------------------------------------

TRichText::TRichText(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
                     TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished,
                     TDrawingHost* drawing)
    : TContentFrame(x1, y1, x2, y2, penWidth, penStyle, penColor, brushStyle, brushColor, layer, finished, drawing) {
    // While the base constructors run, a virtual call cannot reach this override, so it is called
    // here, where the Editor member exists and can be filled.
    TRichText::InitDefaults();
}

TRichText::TRichText(TLayer* layer, TDrawingHost* drawing, bool finished) : TContentFrame(layer, drawing, finished) {
    TRichText::InitDefaults();
}

void TRichText::InitDefaults() {
    PointCount = 4;
    // Only a figure with a drawing gets an editor; without one the content stays in
    // FDetachedContent. A repeated call keeps the existing editor and its text.
    if (!Drawing || Editor) return;
    Editor = std::make_unique<TRichEditEx>();
    Editor->IncludeOLE = true;
    Editor->DefAttributes().SetSize(8);
    Editor->SetText(InitialText());
}

QByteArray TRichText::Content() const {
    return Editor ? Editor->Rtf() : FDetachedContent;
}

bool TRichText::EditContent() {
    if (!Editor || !Drawing) return false;
    TRichEditForm form;
    form.Content = Editor->Rtf();
    form.ReadOnly = Editor->ReadOnly;
    const QByteArray before = form.Content;
    // The form always closes with OK: whatever it hands back is the content.
    UIServices().ShowForm(form);
    // The result tells the caller whether the content changed; with equal RTF the editor and the
    // frame region are left alone.
    if (form.Content == before) return false;
    Editor->SetRtf(form.Content);
    DropRegion();
    return true;
}

void TRichText::BuildInspector() {
    BuildContentInspector(QStringLiteral("RichText"));
}

std::unique_ptr<TFigure> TRichText::Clone() const {
    const TPoint a = GetRefPoint(1), c = GetRefPoint(3);
    auto copy = std::make_unique<TRichText>(a.X, a.Y, c.X, c.Y, PenWidth, PenStyle, PenColor, BrushStyle, BrushColor,
                                            Layer, Finished, Drawing);
    CopyFrameTo(*copy);
    // The constructor gives the copy an editor only if there is a drawing, so the content goes
    // into the store that the copy's own Content() will read.
    if (copy->Editor) copy->Editor->SetRtf(Content());
    else copy->FDetachedContent = Content();
    return copy;
}

void TRichText::SaveToStream(TStream& stream) const {
    TRectangle::SaveToStream(stream);
    const QByteArray content = Content();
    WriteTagBlock(150, stream, content.constData(), uint32_t(content.size()));
}

void TRichText::LoadField(const TFigureField& field) {
    if (field.Tag != 150) return;
    if (Editor) Editor->SetRtf(field.Data);
    else FDetachedContent = field.Data;
}

void TRichText::RenderContent(TPCDrawEngine& engine, const TRect& rect, QImage& picture) {
    engine.RenderRichText(&Editor->Document(), rect, false, picture);
}

quint64 TRichText::ContentRevision() const {
    // Adding 1 keeps 0 for a figure without an editor, so that an editor at revision 0 still
    // differs from none.
    return Editor ? Editor->Revision() + 1 : 0;
}

// ---- Embedded object -------------------------------------------------------------------------

TOLEObject::TOLEObject(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
                       TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished,
                       TDrawingHost* drawing)
    : TContentFrame(x1, y1, x2, y2, penWidth, penStyle, penColor, brushStyle, brushColor, layer, finished, drawing) {
    TOLEObject::InitDefaults();
}

TOLEObject::TOLEObject(TLayer* layer, TDrawingHost* drawing, bool finished) : TContentFrame(layer, drawing, finished) {
    TOLEObject::InitDefaults();
}

void TOLEObject::InitDefaults() {
    PointCount = 4;
}

bool TOLEObject::EditContent() {
    if (!Drawing) return false;
    UIServices().ShowMessage(QStringLiteral("Embedded objects cannot be created or opened on this system"));
    return false;
}

void TOLEObject::BuildInspector() {
    BuildContentInspector(QStringLiteral("OLEObject"));
}

void TOLEObject::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    if (propertyName != QLatin1String("Name")) return;
    SetName(value.StrValue);
    // The name is read back from the figure, so the inspector object carries what SetName kept and
    // not necessarily the text entered.
    if (InspectorObject) InspectorObject->Name = Name();
}

std::unique_ptr<TFigure> TOLEObject::Clone() const {
    const TPoint a = GetRefPoint(1), c = GetRefPoint(3);
    auto copy = std::make_unique<TOLEObject>(a.X, a.Y, c.X, c.Y, PenWidth, PenStyle, PenColor, BrushStyle,
                                             BrushColor, Layer, Finished, Drawing);
    CopyFrameTo(*copy);
    copy->ObjectData = ObjectData;
    return copy;
}

void TOLEObject::SaveToStream(TStream& stream) const {
    TRectangle::SaveToStream(stream);
    // Without data no block is written, whereas TRichText calls WriteTagBlock even for empty
    // content.
    if (!ObjectData.isEmpty()) WriteTagBlock(150, stream, ObjectData.constData(), uint32_t(ObjectData.size()));
}

void TOLEObject::LoadField(const TFigureField& field) {
    if (field.Tag == 150) ObjectData = field.Data;
}

void TOLEObject::RenderContent(TPCDrawEngine& engine, const TRect& rect, QImage& picture) {
    engine.RenderOleObject(&ObjectData, rect, false, picture);
}
