#include "PCFreeFigures.h"

#include "Foglio.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "SheetToolContext.h"
#include "Localizzazione.h"
#include "Metafile.h"
#include "Progetto.h"
#include "SchematicUndo.h"
#include "UIServices.h"
#include "UndoSelezione.h"
#include "Utils.h"

#include <algorithm>
#include <climits>

namespace {

// Record tags of the fields the free figures add after their base's.
constexpr uint8_t BackgroundTag = 100;

const QString PictureFilter = QStringLiteral("Image file (*.dxf;*.emf;*.wmf)|*.DXF;*.EMF;*.WMF");

TJCad* SheetCad(TDrawingHost* drawing) {
    return dynamic_cast<TJCad*>(drawing);
}

TProgetto* ProjectOf(TDrawingHost* drawing) {
    TJCad* cad = SheetCad(drawing);
    return cad ? cad->ToolContext().Project() : nullptr;
}

bool ReadOnly(TDrawingHost* drawing) {
    const TJCad* cad = SheetCad(drawing);
    return cad && cad->IsReadOnly();
}

// The pen and brush of a new free figure.
struct TShapeStyle {
    int32_t PenWidth = 1;
    int32_t PenStyle = psSolid;
    TColor PenColor = clBlack;
    int32_t BrushStyle = bsClear;
    TColor BrushColor = clWhite;
};

// The project's default figure style; without a project a black pen of width 1, solid, and a
// clear white brush.
TShapeStyle DefaultStyle(TDrawingHost* drawing) {
    TShapeStyle style;
    if (const TProgetto* project = ProjectOf(drawing)) {
        const TFigureStyle& values = project->DefaultFigureStyle();
        style.PenColor = static_cast<TColor>(values.Values[fsPenColor]);
        style.BrushColor = static_cast<TColor>(values.Values[fsBrushColor]);
        style.PenWidth = values.Values[fsPenWidth];
        style.PenStyle = values.Values[fsPenStyle];
        style.BrushStyle = values.Values[fsBrushStyle];
    }
    return style;
}

// A clear brush has no colour.
TColor BrushColorFor(int32_t brushStyle, TColor brushColor) {
    return brushStyle == bsClear ? 0 : brushColor;
}

// The point clamped into the work area of a sheet drawing (not snapped); as it is on another
// drawing.
TPoint ClampedToWorkArea(TDrawingHost* drawing, TPoint p) {
    if (TJCad* cad = SheetCad(drawing)) cad->ClampPointToWorkArea(p.X, p.Y, true);
    return p;
}

// The tool figure's point k clamped into the work area and written back.
TPoint ClampToolPoint(TDrawingHost* drawing, TFigure& tool, int k) {
    const TPoint p = ClampedToWorkArea(drawing, tool.GetPoint(k));
    tool.SetPoint(k, p);
    return p;
}

// The radius cut to the centre's distances to the edges of a sheet drawing's work area, so that
// the circle stays inside it (0 or less for a centre on or beyond an edge).
int64_t CutRadius(TDrawingHost* drawing, TPoint centre, int64_t radius) {
    const TJCad* cad = SheetCad(drawing);
    if (!cad) return radius;
    return std::min({radius, int64_t(centre.X), int64_t(centre.Y), int64_t(cad->WorkWidth()) - centre.X,
                     int64_t(cad->WorkHeight()) - centre.Y});
}

// A picture's corner coordinate kept 100 units inside the far edge of the work area (and not
// below 0); as it is on a drawing without a work area.
int32_t PictureCoordinate(TDrawingHost* drawing, int32_t v, bool horizontal) {
    const TJCad* cad = SheetCad(drawing);
    if (!cad) return v;
    const int32_t extent = horizontal ? cad->WorkWidth() : cad->WorkHeight();
    return std::clamp<int32_t>(v, 0, std::max<int32_t>(0, extent - 100));
}

// Nothing but blanks, or no line at all.
bool BlankText(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).trimmed().isEmpty();
}

// The selection mark of a line or an outline: drawn solid white in the figure's own pen width,
// then dotted in its pen colour with width 1.
template <class TDrawOutline> void DrawDoubleOutline(const TFigure& figure, TDrawOutline drawOutline) {
    drawOutline(clWhite, figure.PenWidth, psSolid);
    drawOutline(figure.PenColor, 1, psDot);
}

// The undo caption of a completion names what the tool inserted, as the drawing tool's button
// does: captions 15-18 "Inserimento Linea", "Cerchio", "Rettangolo", "Testo"; a picture's is
// message 108 "Inserimento Immagine", the figure the tools have no button for "Aggiungi Figura"
// (message 97).
enum TInsertedCaption { icLine = 15, icCircle = 16, icRectangle = 17, icText = 18 };

// One tool completion: the undo group of the sheet's project under the caption, opened when
// undo is on and closed when the completion ends (by the guard when it ends by an exception);
// the figure made marks the project modified and has its insertion recorded.
class TCompletion {
public:
    TCompletion(TDrawingHost* drawing, const QString& caption) : Cad(SheetCad(drawing)) {
        FProject = Cad ? Cad->Project() : nullptr;
        if (FProject && SettingsUndoEnabled()) {
            FProject->BeginUndoGroup(caption, *Cad->Sheet());
            FOpen = true;
        }
    }
    ~TCompletion() {
        if (!FOpen) return;
        try {
            FProject->EndUndoGroup();
        } catch (...) {
            // Leaving by an exception already: that one is reported.
        }
    }
    TCompletion(const TCompletion&) = delete;
    TCompletion& operator=(const TCompletion&) = delete;

    // Records the figure (when there is one), closes the group and hands the figure on.
    std::unique_ptr<TFigure> Finish(std::unique_ptr<TFigure> figure) {
        if (figure && FProject) {
            FProject->SetModified(true);
            if (SettingsUndoEnabled()) Cad->ToolContext().RecordFigureAdded(*figure);
        }
        if (FOpen) {
            FOpen = false;
            FProject->EndUndoGroup();
        }
        return figure;
    }

    TJCad* const Cad;

private:
    TProjectLink* FProject = nullptr;
    bool FOpen = false;
};

// The sheet drawing ignores the mouse while it lives.
class TMouseOff {
public:
    explicit TMouseOff(TJCad* cad) : FCad(cad) {
        if (!FCad) return;
        FWas = FCad->MouseCommands;
        FCad->MouseCommands = false;
    }
    ~TMouseOff() {
        if (FCad) FCad->MouseCommands = FWas;
    }
    TMouseOff(const TMouseOff&) = delete;
    TMouseOff& operator=(const TMouseOff&) = delete;

private:
    TJCad* FCad;
    bool FWas = true;
};

// The picture of a file: a DXF file converted by the project, an enhanced or Windows metafile
// read as it is. EOndaError with the reason when it cannot be.
std::unique_ptr<TMetafile> LoadPictureFile(const QString& path, TDrawingHost* drawing) {
    const QString extension = path.right(4).toLower();
    if (extension == QLatin1String(".dxf")) {
        TProgetto* project = ProjectOf(drawing);
        if (!project)
            throw EOndaError(QStringLiteral("DXF pictures are converted by a project; there is none"));
        std::unique_ptr<TMetafile> picture = project->LoadDXFPicture(path);
        if (!picture) throw EOndaError(QStringLiteral("the drawing holds nothing to show"));
        return picture;
    }
    if (extension == QLatin1String(".emf") || extension == QLatin1String(".wmf")) {
        auto picture = std::make_unique<TMetafile>();
        picture->LoadFromFile(path);
        return picture;
    }
    throw EOndaError(QStringLiteral("only DXF, EMF and WMF files (.dxf, .emf, .wmf) can be inserted"));
}

void ShowPictureError(const QString& path, const QString& reason) {
    const QString text = QStringLiteral("The picture %1 cannot be inserted:").arg(path) + LineBreak +
                         (reason.isEmpty() ? QStringLiteral("the file is damaged") : reason);
    UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
}

} // namespace

// ---- what every free figure shares ------------------------------------------------------------

template <class TBase> void TFreeFigure<TBase>::MakeBackground() {
    FBackground = true;
    if (this->Drawing && slSfondo < this->Drawing->LayerCount())
        this->Layer = this->Drawing->LayerAt(slSfondo);
}

template <class TBase> bool TFreeFigure<TBase>::HitTest(int32_t x, int32_t y) {
    return !LayerHidden() && TBase::HitTest(x, y);
}

template <class TBase> bool TFreeFigure<TBase>::OverlapsRect(const TRect& rect) {
    return !LayerHidden() && TBase::OverlapsRect(rect);
}

template <class TBase> void TFreeFigure<TBase>::Draw(TPCDrawEngine& engine, bool greyed) {
    // The layer as the engine draws it: a print may show a layer the screen hides.
    if (engine.LayerState(this->Layer) != vsUnVisible) TBase::Draw(engine, greyed);
}

template <class TBase> void TFreeFigure<TBase>::Select() {
    if (Selectable()) TBase::Select();
}

template <class TBase> std::unique_ptr<TFigure> TFreeFigure<TBase>::Clone() const {
    TMemoryStream record;
    SaveToStream(record);
    record.SetPosition(0);
    std::unique_ptr<TFigure> copy = TFigure::ReadFigure(record, this->Layer, this->Drawing, this->Finished);
    if (copy) SetUID(*copy, NewUID());
    return copy;
}

template <class TBase> void TFreeFigure<TBase>::SaveToStream(TStream& stream) const {
    TBase::SaveToStream(stream);
    // The UID is not part of the record: a figure block carries the UIDs of its figures when
    // they are to come back (undo), as for every schematic figure.
    WriteTagByte(BackgroundTag, stream, FBackground ? 1 : 0);
}

template <class TBase> void TFreeFigure<TBase>::LoadField(const TFigureField& field) {
    if (field.Tag == BackgroundTag)
        FBackground = field.AsByte() != 0;
    else
        TBase::LoadField(field);
}

template <class TBase> bool TFreeFigure<TBase>::LayerHidden() const {
    return this->Layer && this->Layer->ViewState == vsUnVisible;
}

template <class TBase> bool TFreeFigure<TBase>::Selectable() const {
    return (!this->Layer || this->Layer->ViewState == vsVisible) && !FBackground;
}

template <class TBase> bool TFreeFigure<TBase>::InsideExtent(int32_t x, int32_t y) {
    const TRect e = this->GetBoundsRect();
    return e.Left <= x && x <= e.Right && e.Top <= y && y <= e.Bottom;
}

template <class TBase> void TFreeFigure<TBase>::DrawExtentFrame(TPCDrawEngine& engine) {
    const TRect e = this->GetBoundsRect();
    const TPoint frame[4] = {{e.Left, e.Top}, {e.Right, e.Top}, {e.Right, e.Bottom}, {e.Left, e.Bottom}};
    auto scratch = std::make_unique<TRegion>();
    engine.SetPenMode(pmCopy);
    engine.DrawPolygon(frame, scratch, bsClear, 0, psDot, 1, clBlack);
}

template <class TBase>
void TWorkAreaGrips<TBase>::GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost,
                                             int32_t x, int32_t y, Qt::KeyboardModifiers shift) {
    const TPoint p = ClampedToWorkArea(this->Drawing, TPoint{x, y});
    TFreeFigure<TBase>::GripDragFeedback(drawing, grip, ghost, p.X, p.Y, shift);
}

template <class TBase>
void TWorkAreaGrips<TBase>::GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost,
                                        int32_t x, int32_t y, Qt::KeyboardModifiers shift) {
    const TPoint p = ClampedToWorkArea(this->Drawing, TPoint{x, y});
    TFreeFigure<TBase>::GripDragEnd(drawing, grip, ghost, p.X, p.Y, shift);
}

template class TFreeFigure<TWithUID<TWMFObject>>;
template class TFreeFigure<TWithUID<TLine>>;
template class TFreeFigure<TWithUID<TCircle>>;
template class TFreeFigure<TWithUID<TRectangle>>;
template class TFreeFigure<TWithUID<TEllipse>>;
template class TFreeFigure<TPCMultiLine>;
template class TWorkAreaGrips<TWithUID<TLine>>;
template class TWorkAreaGrips<TWithUID<TRectangle>>;

// ---- TPCImmagineWMF ---------------------------------------------------------------------------

TPCImmagineWMF::TPCImmagineWMF(int32_t x, int32_t y, const TMetafile* metafile, TLayer* layer, bool finished,
                               TDrawingHost* drawing)
    : TFreeFigure(PictureCoordinate(drawing, x, true), drawing, false, layer, QString(),
                  PictureCoordinate(drawing, y, false)) {
    Finished = finished;
    if (finished) {
        Metafile = metafile ? std::make_unique<TMetafile>(*metafile) : std::make_unique<TMetafile>();
        const TPoint corner = GetPoint(1);
        int width = Metafile->MMWidth();
        int height = Metafile->MMHeight();
        if (const TJCad* cad = SheetCad(drawing)) {
            // The box to the right of and below the corner, in hundredths of a millimetre.
            const auto box = [](int64_t units) { return int(std::clamp<int64_t>(units * 10, 0, INT_MAX)); };
            ScaleSizeToFitInt(width, height, box(int64_t(cad->WorkWidth()) - corner.X),
                              box(int64_t(cad->WorkHeight()) - corner.Y));
        }
        Metafile->SetMMWidth(width);
        Metafile->SetMMHeight(height);
        PlacePicture(corner.X, corner.Y, QString(), RoundToInt(width / 10.0), RoundToInt(height / 10.0));
    }
    MakeDefaultName();
}

TPCImmagineWMF::TPCImmagineWMF(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFreeFigure(layer, drawing, finished) {
    MakeDefaultName();
}

std::unique_ptr<TFigure> TPCImmagineWMF::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    TCompletion completion(drawing, MessageText(108));
    // Titled like the command that asks for it ("Inserimento Immagine").
    const QString path = AskPictureFile(PictureFilter, CaptionText(19));
    if (path.isEmpty()) return completion.Finish(nullptr);
    const TMouseOff mouseOff(completion.Cad);
    std::unique_ptr<TMetafile> picture;
    try {
        picture = LoadPictureFile(path, drawing);
    } catch (const EOndaError& error) {
        ShowPictureError(path, error.Message());
        return completion.Finish(nullptr);
    }
    const TPoint p = tool.GetPoint(1);
    return completion.Finish(std::make_unique<TPCImmagineWMF>(p.X, p.Y, picture.get(), layer, true, drawing));
}

bool TPCImmagineWMF::HitTest(int32_t x, int32_t y) {
    return !LayerHidden() && InsideExtent(x, y);
}

void TPCImmagineWMF::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TFreeFigure::DrawGrips(engine, greyed);
    DrawExtentFrame(engine);
}

// ---- TPCLine ----------------------------------------------------------------------------------

TPCLine::TPCLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
                 TColor penColor, int32_t rowStyle, TLayer* layer, bool finished, TDrawingHost* drawing)
    : TWorkAreaGrips(x1, y1, x2, y2, penWidth, penStyle, penColor, rowStyle, layer, finished, drawing) {
    MakeDefaultName();
}

TPCLine::TPCLine(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TWorkAreaGrips(layer, drawing, finished) {
    MakeDefaultName();
}

std::unique_ptr<TFigure> TPCLine::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    TCompletion completion(drawing, CaptionText(icLine));
    const TPoint a = ClampToolPoint(drawing, tool, 1);
    const TPoint b = ClampToolPoint(drawing, tool, 2);
    const TShapeStyle style = DefaultStyle(drawing);
    const int32_t rowStyle = drawing ? drawing->Defaults().RowStyle : rsNone;
    return completion.Finish(std::make_unique<TPCLine>(a.X, a.Y, b.X, b.Y, style.PenWidth, style.PenStyle,
                                                       style.PenColor, rowStyle, layer, true, drawing));
}

void TPCLine::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TWorkAreaGrips::DrawGrips(engine, greyed);
    SetDrawMode(engine);
    const TPoint a = GetPoint(1), b = GetPoint(2);
    DrawDoubleOutline(*this, [&](TColor color, int32_t width, int32_t penStyle) {
        engine.DrawLine(a.X, a.Y, b.X, b.Y, color, width, penStyle, rsNone);
    });
}

// ---- TPCCircle --------------------------------------------------------------------------------

TPCCircle::TPCCircle(int32_t x, int32_t y, int32_t radius, int32_t penWidth, int32_t penStyle,
                     TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished,
                     TDrawingHost* drawing)
    : TFreeFigure(x, y, radius, penWidth, penStyle, penColor, brushStyle,
                  BrushColorFor(brushStyle, brushColor), layer, finished, drawing) {
    MakeDefaultName();
}

TPCCircle::TPCCircle(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFreeFigure(layer, drawing, finished) {
    MakeDefaultName();
}

std::unique_ptr<TFigure> TPCCircle::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    TCompletion completion(drawing, CaptionText(icCircle));
    const TPoint centre = tool.GetPoint(1);
    const int64_t radius = CutRadius(drawing, centre, tool.Radius == 0 ? 10 : tool.Radius);
    if (radius <= 0) return completion.Finish(nullptr);
    const TShapeStyle style = DefaultStyle(drawing);
    return completion.Finish(std::make_unique<TPCCircle>(centre.X, centre.Y, int32_t(radius), style.PenWidth,
                                                         style.PenStyle, style.PenColor, style.BrushStyle,
                                                         style.BrushColor, layer, true, drawing));
}

void TPCCircle::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TFreeFigure::DrawGrips(engine, greyed);
    SetDrawMode(engine);
    DrawDoubleOutline(*this, [&](TColor color, int32_t width, int32_t penStyle) {
        auto scratch = std::make_unique<TRegion>();
        engine.DrawCircle(GetPoint(1), Radius, scratch, bsClear, 0, penStyle, width, color);
    });
}

void TPCCircle::GripDragFeedback(TDrawingHost*, const TModPoint&, TFigure* ghost, int32_t x, int32_t y,
                                 Qt::KeyboardModifiers) {
    if (!ghost) return;
    const TPoint centre = ghost->GetPoint(1);
    const int64_t radius = CutRadius(Drawing, centre, RoundToInt(PointDistanceF(centre, TPoint{x, y})));
    ghost->Radius = int32_t(std::max<int64_t>(0, radius));
}

// ---- TPCRectangle -----------------------------------------------------------------------------

TPCRectangle::TPCRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
                           TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer,
                           bool finished, TDrawingHost* drawing)
    : TWorkAreaGrips(x1, y1, x2, y2, penWidth, penStyle, penColor, brushStyle,
                     BrushColorFor(brushStyle, brushColor), layer, finished, drawing) {
    MakeDefaultName();
}

TPCRectangle::TPCRectangle(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TWorkAreaGrips(layer, drawing, finished) {
    MakeDefaultName();
}

std::unique_ptr<TFigure> TPCRectangle::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    TCompletion completion(drawing, CaptionText(icRectangle));
    const TPoint a = ClampToolPoint(drawing, tool, 1);
    const TPoint c = ClampToolPoint(drawing, tool, 3);
    const TShapeStyle style = DefaultStyle(drawing);
    return completion.Finish(std::make_unique<TPCRectangle>(a.X, a.Y, c.X, c.Y, style.PenWidth,
                                                            style.PenStyle, style.PenColor, style.BrushStyle,
                                                            style.BrushColor, layer, true, drawing));
}

void TPCRectangle::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TWorkAreaGrips::DrawGrips(engine, greyed);
    SetDrawMode(engine);
    const TRect e = this->GetBoundsRect();
    const TPoint corners[4] = {{e.Left, e.Top}, {e.Right, e.Top}, {e.Right, e.Bottom}, {e.Left, e.Bottom}};
    DrawDoubleOutline(*this, [&](TColor color, int32_t width, int32_t penStyle) {
        auto scratch = std::make_unique<TRegion>();
        engine.DrawPolygon(corners, scratch, bsClear, 0, penStyle, width, color);
    });
}

// ---- TPCEllipse -------------------------------------------------------------------------------

TPCEllipse::TPCEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                       int32_t penWidth, int32_t penStyle, TColor penColor, int32_t brushStyle,
                       TColor brushColor, TLayer* layer, bool finished, TDrawingHost* drawing)
    : TFreeFigure(layer, drawing, finished) {
    // The drawing core's ellipse of three points lends its points and pen.
    const std::unique_ptr<TEllipse> shape =
        TEllipse::CreateByPoints({x1, y1}, {x2, y2}, {x3, y3}, penWidth, penStyle, penColor, brushStyle,
                                 BrushColorFor(brushStyle, brushColor), layer, finished, nullptr);
    shape->CopyBaseTo(*this);
    BrushStyle = shape->BrushStyle;
    BrushColor = shape->BrushColor;
    DeriveAxes();
    MakeDefaultName();
}

TPCEllipse::TPCEllipse(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFreeFigure(layer, drawing, finished) {
    MakeDefaultName();
}

std::unique_ptr<TFigure> TPCEllipse::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    TCompletion completion(drawing, MessageText(97));
    const TPoint p1 = tool.GetPoint(1), p2 = tool.GetPoint(2), p3 = tool.GetPoint(3);
    const TShapeStyle style = DefaultStyle(drawing);
    return completion.Finish(std::make_unique<TPCEllipse>(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, style.PenWidth,
                                                          style.PenStyle, style.PenColor, style.BrushStyle,
                                                          style.BrushColor, layer, true, drawing));
}

void TPCEllipse::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TFreeFigure::DrawGrips(engine, greyed);
    DrawExtentFrame(engine);
}

// ---- TPCMultiLineDraw -------------------------------------------------------------------------

TPCMultiLineDraw::TPCMultiLineDraw(int32_t x, int32_t y, const QString& text, const TFontSpec& font,
                                   TLayer* layer, bool finished, TDrawingHost* drawing)
    : TFreeFigure(x, y, text, font, layer, finished, drawing) {
    MakeDefaultName();
}

TPCMultiLineDraw::TPCMultiLineDraw(int32_t x, int32_t y, const QStringList& lines, const TFontSpec& font,
                                   TLayer* layer, bool finished, TDrawingHost* drawing)
    : TPCMultiLineDraw(x, y, lines.value(0), font, layer, finished, drawing) {
    // The first line fixes the place and the font; the block's layout sets the lines under it.
    if (lines.size() != 1) SetLines(lines);
}

TPCMultiLineDraw::TPCMultiLineDraw(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFreeFigure(layer, drawing, finished) {
    MakeDefaultName();
}

std::unique_ptr<TFigure> TPCMultiLineDraw::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    TCompletion completion(drawing, CaptionText(icText));
    TFmEditText form;
    form.SetMultiLine(true);
    form.SetCancelAllowed(true);
    form.SetTextFont(Impostazioni ? Impostazioni->FontLabelDispositivi : TFontSpec{});
    form.SetTextValue(QString());
    if (!form.ShowModal() || BlankText(form.GetLines())) return completion.Finish(nullptr);
    TFontSpec font = form.GetTextFont();
    font.Size = FontSizeToTextHeight(font.Size);
    const TPoint p = tool.GetPoint(1);
    auto text = std::make_unique<TPCMultiLineDraw>(p.X, p.Y, form.GetLines(), font, layer, true, drawing);
    if (TJCad* cad = completion.Cad) cad->KeepFigureInWorkArea(*text, false);
    return completion.Finish(std::move(text));
}

void TPCMultiLineDraw::SetFont(const TFontSpec& font) {
    // Colour, name and character set as a block of lines takes them; the height converted.
    TPCMultiLine::SetFont(font);
    const int32_t height = FontSizeToTextHeight(font.Size);
    for (const auto& member : Members())
        if (auto* line = dynamic_cast<TJText*>(member.get())) {
            line->Height = height;
            line->Font.Height = height;
            line->Dirty = true;
        }
    Dirty = true;
}

void TPCMultiLineDraw::SetFontName(const QString& name) {
    for (const auto& member : Members())
        if (auto* line = dynamic_cast<TJText*>(member.get())) {
            line->Font.Name = name;
            line->Dirty = true;
        }
    Dirty = true;
}

void TPCMultiLineDraw::MakeBackground() {
    TFreeFigure::MakeBackground();
    for (const auto& member : Members())
        member->Layer = Layer;
}

bool TPCMultiLineDraw::HitTest(int32_t x, int32_t y) {
    return !LayerHidden() && InsideExtent(x, y);
}

void TPCMultiLineDraw::Draw(TPCDrawEngine& engine, bool greyed) {
    if (engine.LayerState(Layer) == vsUnVisible) return;
    Dirty = true;
    TFreeFigure::Draw(engine, greyed);
}

void TPCMultiLineDraw::Select() {
    Dirty = true;
    TFreeFigure::Select();
}

void TPCMultiLineDraw::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TFreeFigure::DrawGrips(engine, greyed);
    DrawExtentFrame(engine);
}

void TPCMultiLineDraw::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    const TJCad* cad = SheetCad(Drawing);
    if (cad && cad->GetWorkMode() == swmCalculation) return;
    TPopupItem item(MenuText(66), next);
    item.Enabled = !ReadOnly(Drawing);
    item.Shortcut = QStringLiteral("F8");
    menu.push_back(item);
    PopupBase = next++;
}

void TPCMultiLineDraw::PopupCommand(int32_t command) {
    if (command == PopupBase) EditContent();
}

bool TPCMultiLineDraw::EditContent() {
    if (ReadOnly(Drawing)) return false;
    TFontSpec font;
    if (const auto* first = MemberCount() > 0 ? dynamic_cast<const TJText*>(Member(0)) : nullptr) {
        font.Name = first->Font.Name;
        font.Size = TextHeightToFontSize(first->Height);
        // The colour the text is drawn in (the block's own pen colour follows no change of it).
        font.Color = static_cast<int>(first->Color);
        font.Charset = first->Charset;
    }
    TFmEditText form;
    form.SetMultiLine(true);
    form.SetCancelAllowed(true);
    form.SetTextFont(font);
    form.SetLines(Lines());
    // A blank text would leave an empty block that can neither be seen nor edited again.
    if (!form.ShowModal() || BlankText(form.GetLines())) return false;

    TJCad* cad = SheetCad(Drawing);
    TProjectLink* project = cad ? cad->Project() : nullptr;
    if (project && SettingsUndoEnabled()) cad->ToolContext().RecordFigureChange(*this);
    SetFont(form.GetTextFont());
    SetLines(form.GetLines());
    if (project) project->SetModified(true);
    Dirty = true;
    if (cad) cad->KeepFigureInWorkArea(*this, false);
    return true;
}

// ---- registry ---------------------------------------------------------------------------------

void RegisterFreeFigureClasses() {
    FigureClasses().Add(MakeFigureClass<TPCImmagineWMF>(QStringLiteral("TPCImmagineWMF")));
    FigureClasses().Add(MakeFigureClass<TPCMultiLineDraw>(QStringLiteral("TPCMultiLineDraw")));
    FigureClasses().Add(MakeFigureClass<TPCLine>(QStringLiteral("TPCLine")));
    FigureClasses().Add(MakeFigureClass<TPCCircle>(QStringLiteral("TPCCircle")));
    FigureClasses().Add(MakeFigureClass<TPCEllipse>(QStringLiteral("TPCEllipse")));
    FigureClasses().Add(MakeFigureClass<TPCRectangle>(QStringLiteral("TPCRectangle")));
}
