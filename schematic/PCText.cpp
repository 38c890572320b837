/*
 * Measures, lays out, draws and edits the one-line and multi-line texts of a sheet. A text's size
 * comes from the drawing's engine through MeasureFrame, which turns it into four corner points,
 * and Draw later works back from those corners to an angle, an anchor and a character width. Two
 * pieces of state tie this together: a TextWidth of 0 means not measured yet, and Dirty means the
 * corners must be rebuilt at the next measurement. Label texts pass edits on to their label after
 * recording undo, while a block of lines takes its font from its first member.
 */
#include "PCText.h"

#include "Cavi.h"
#include "Dispositivi.h"
#include "Drawing.h"
#include "Etichette.h"
#include "JCad.h"
#include "ListaCavi.h"
#include "Localizzazione.h"
#include "ModelLinks.h"
#include "PCDispositivo.h"
#include "UIServices.h"
#include "Utils.h"

#include <cmath>

namespace {

// A figure without a layer counts as not hidden, and so does one on a greyed layer.
bool LayerHidden(const TFigure& figure) {
    return figure.Layer && figure.Layer->ViewState == vsUnVisible;
}

// v raised onto the 5-unit grid (unchanged when on it).
int32_t RaiseToGrid5(int32_t v) {
    // The remainder of a negative number is negative in C++, so 5 is added and the remainder taken
    // again. 12 gives r = 2 and becomes 15; -12 gives -2, then r = 3, and becomes -10.
    const int32_t r = ((v % 5) + 5) % 5;
    return r == 0 ? v : AddCoord(v, 5 - r);
}

// The owner of the label is a device that links two sheets.
bool OwnedBySheetLink(const TEtichetta& label) {
    // A label with no owning device gives false, because the cast of a null pointer is null.
    return dynamic_cast<TSheetLinkDevice*>(label.OwnerDevice()) != nullptr;
}

} // namespace

// ---- TJText ---------------------------------------------------------------------------------

TJText::TJText(int32_t x, int32_t y, int32_t height, const QString& text, const QString& fontName,
               int32_t charset, TColor color, TLayer* layer, bool finished, TDrawingHost* drawing)
    : TText(x, y, height, 1.0, text, fontName, charset, layer, finished, drawing) {
    Color = color;
    Font.Color = color;
    // The frame is measured at the first drawing, on the grid.
    TextWidth = 0;
    // Zero size marks the text as unmeasured, which DrawOnce and Draw test, and all four corners
    // wait at (x, y) until MeasureFrame spreads them.
    TextHeight = 0;
    for (int k = 1; k <= 4; ++k)
        SetPoint(k, TPoint{x, y});
    Dirty = true;
    MakeDefaultName();
}

TJText::TJText(TLayer* layer, TDrawingHost* drawing, bool finished) : TText(layer, drawing, finished) {
    TText::InitDefaults();
    MakeDefaultName();
}

// The size is refreshed at every call, but the corners are rebuilt only when Dirty, so a frame
// that was moved or turned since the last rebuild stays where it is.
void TJText::MeasureFrame(TPCDrawEngine& engine) {
    // At 0.4 pixels a unit, whatever the zoom.
    const int32_t pixels = std::max(1, RoundToInt(double(Height) * 0.4));
    int32_t width = 0, height = 0;
    engine.MeasureText(Text, Font, pixels, Angle, width, height);
    TextWidth = width;
    TextHeight = height;
    if (Dirty) {
        RecalcTextFrame();
        Dirty = false;
    }
}

void TJText::SetText(const QString& text) {
    Text = text;
    Dirty = true;
    // Without an engine only the text is stored, and Dirty stays set for a later MeasureFrame.
    if (!Drawing || !Drawing->Engine()) return;
    TPCDrawEngine& engine = *Drawing->Engine();
    MeasureFrame(engine);
    // The text is drawn as a finished figure even while it is still unfinished, and its own state
    // is put back afterwards.
    const bool finished = Finished;
    Finished = true;
    Draw(engine, false);
    Finished = finished;
}

void TJText::DrawOnce() {
    DrawOnPicture();
    // A text on a hidden layer is measured all the same.
    if (TextWidth == 0 && Drawing && Drawing->Engine()) MeasureFrame(*Drawing->Engine());
}

// The far corner is worked out from the point before it is snapped, in 64 bits so that the sum
// cannot overflow. With point 1 at (12, 23), a size of 31 by 18, Angle 0, HorizontalZero other
// than 1 and VerticalZero 1, the far corner (43, 41) rises to (45, 45) and point 1 goes to (10,
// 20). The frame is then 35 by 25, larger than the text.
void TJText::RecalcTextFrame() {
    const TPoint p = GetPoint(1);
    const int64_t farX = HorizontalZero == 1 ? int64_t(p.X) - TextWidth : int64_t(p.X) + TextWidth;
    const int64_t farY = VerticalZero == 1 ? int64_t(p.Y) + TextHeight : int64_t(p.Y) - TextHeight;
    const int32_t fx = RaiseToGrid5(AddCoord(0, farX));
    const int32_t fy = RaiseToGrid5(AddCoord(0, farY));
    const TPoint p1{p.X - p.X % 5, p.Y - p.Y % 5};
    SetPoint(1, p1);
    SetPoint(2, RotatePoint(Angle, p1, TPoint{fx, p1.Y}));
    SetPoint(3, RotatePoint(Angle, p1, TPoint{fx, fy}));
    SetPoint(4, RotatePoint(Angle, p1, TPoint{p1.X, fy}));
    // The new corners already contain the turn by Angle, so the reference points and turning
    // centre of the earlier frame are dropped.
    ClearRefPoints();
    RotationCentre = TPoint{-1000, -1000};
}

// The angle is read from the corners and not from the Angle field, which serves the measurement.
// Operations that turn or mirror the corners therefore turn the text, while its characters still
// read the right way round.
void TJText::Draw(TPCDrawEngine& engine, bool greyed) {
    double scale = 0;
    // Pixels per unit, taken over 100 units so that rounding weighs less. Without a length
    // conversion scale stays 0 and the characters keep their natural width.
    if (engine.WorldToDeviceLength) scale = engine.ToDeviceLength(100) / 100.0;
    // A refused drawing also skips the measurement at the end, which is why DrawOnce checks
    // TextWidth itself.
    if (!BeginDraw(engine, greyed)) return;
    // The angle keeps its sign while the device's y runs the way the drawing's does.
    const int32_t sign = engine.ToDevice(TPoint{0, 100}).Y < engine.ToDevice(TPoint{0, 200}).Y ? 1 : -1;
    const TPoint c1 = GetPoint(1), c2 = GetPoint(2), c3 = GetPoint(3);
    int32_t angle = 0;
    TPoint anchor = c1;
    const bool rowY = c1.Y == c2.Y, rowX = c1.X == c2.X;
    // Corners 1 and 2 give the direction of the text row and corner 3 the side the text lies on.
    // Corners (10, 20), (45, 20), (45, 45) give angle 0 at corner 1; mirrored left to right they
    // are (45, 20), (10, 20), (10, 45), still angle 0 but anchored at corner 2. A quarter turn is
    // 900. The comparisons are strict, so an unmeasured frame with all corners on one point
    // matches no case and keeps angle 0 at corner 1, as does a slanted frame.
    if (rowY && c1.X < c2.X && c1.Y < c3.Y)
        angle = 0, anchor = c1;
    else if (rowY && c2.X < c1.X && c1.Y < c3.Y)
        angle = 0, anchor = c2;
    else if (rowX && c1.Y < c2.Y && c3.X < c1.X)
        angle = -900, anchor = c1;
    else if (rowX && c2.Y < c1.Y && c3.X < c1.X)
        angle = -900, anchor = c2;
    else if (rowY && c2.X < c1.X && c3.Y < c1.Y)
        angle = 1800, anchor = c1;
    else if (rowY && c1.X < c2.X && c3.Y < c1.Y)
        angle = 1800, anchor = c2;
    else if (rowX && c2.Y < c1.Y && c1.X < c3.X)
        angle = 900, anchor = c1;
    else if (rowX && c1.Y < c2.Y && c1.X < c3.X)
        angle = 900, anchor = c2;
    angle *= sign;

    double factor = 1.0;
    // The width aimed at is the measured TextWidth, not the frame's width after raising to the
    // grid. With scale 0.5, a TextWidth of 31 should take 15.5 pixels; if the characters measure
    // 20, factor is 0.775. A measured width of 0 leaves factor at 1.0 and avoids dividing by zero.
    if (scale != 0 && TextWidth != 0) {
        int32_t width = 0, height = 0;
        engine.MeasureTextDevice(Text, Font, Height, 1.0, angle, width, height);
        if (width > 0) factor = scale * TextWidth / width;
    }
    engine.DrawRotatedText(anchor, Text, Font, Height, factor, angle);
    // The first drawing thus runs with the unspread corners and factor 1.0, and the frame is ready
    // from the next one on. A text that measures 0 wide is measured again at every drawing.
    if (TextWidth == 0) MeasureFrame(engine);
}

// Layer, Drawing and Finished are not copied, since the target got them from its constructor. Size
// and Dirty go along with the corners, so a copy of an unmeasured text is itself still unmeasured.
void TJText::CopyTextTo(TJText& target) const {
    target.PointCount = PointCount;
    target.ClearRefPoints();
    for (int k = 1; k <= 4; ++k) {
        target.SetPoint(k, GetPoint(k));
        // The count is the source's own; the target's old reference points were cleared above, so
        // none of them survives beyond it.
        if (k <= RefPointCount()) target.SetRefPoint(k, GetRefPoint(k));
    }
    target.Angle = Angle;
    target.RotationAngle = RotationAngle;
    target.RotationCentre = RotationCentre;
    target.Text = Text;
    target.Font = Font;
    target.Charset = Charset;
    target.Height = Height;
    target.WidthFactor = WidthFactor;
    target.Color = Color;
    target.TextWidth = TextWidth;
    target.TextHeight = TextHeight;
    target.PenWidth = PenWidth;
    target.Dirty = Dirty;
}

std::unique_ptr<TFigure> TJText::Clone() const {
    auto copy = std::make_unique<TJText>(Layer, Drawing, Finished);
    CopyTextTo(*copy);
    return copy;
}

// ---- TPCText --------------------------------------------------------------------------------

TPCText::TPCText(int32_t x, int32_t y, const QString& text, const TFontSpec& font, TLayer* layer,
                 bool finished, TDrawingHost* drawing)
    : TJText(x, y, FontSizeToTextHeight(font.Size), text, font.Name, font.Charset,
             static_cast<TColor>(font.Color), layer, finished, drawing) {
    SetStyle(TFontStyle{(font.Style & TFontSpec::Bold) != 0, (font.Style & TFontSpec::Italic) != 0,
                        (font.Style & TFontSpec::Underline) != 0, (font.Style & TFontSpec::StrikeOut) != 0});
    SetUID(*this, NewUID());
    MakeDefaultName();
}

TPCText::TPCText(TLayer* layer, TDrawingHost* drawing, bool finished) : TJText(layer, drawing, finished) {
    SetUID(*this, NewUID());
    MakeDefaultName();
}

TPCText::~TPCText() {
    // The label is detached only while it still points here; one that has taken another text
    // figure in the meantime must keep it.
    if (FLabel && FLabel->TextFigure == this) FLabel->DetachFigure();
}

void TPCText::Redraw() {
    DrawOnPicture();
}

// This setter and the two after it only mark the frame as out of date. UpdateFrame measures it
// again once the changes are made.
void TPCText::SetFontName(const QString& name) {
    Font.Name = name;
    Dirty = true;
}

void TPCText::SetCharset(int charset) {
    Charset = charset;
    Dirty = true;
}

void TPCText::SetTextHeight(int height) {
    Height = height;
    Font.Height = height;
    Dirty = true;
}

// Colour does not alter the size, so Dirty is left alone.
void TPCText::SetColor(int color) {
    Color = static_cast<TColor>(color);
    Font.Color = Color;
}

// Measuring has to come before the redraw, because Draw measures by itself only while TextWidth is
// 0 and would otherwise fit the characters to the old width.
void TPCText::UpdateFrame() {
    Dirty = true;
    if (Drawing && Drawing->Engine()) MeasureFrame(*Drawing->Engine());
    Redraw();
}

void TPCText::RemoveAndFree() {
    if (FLabel && FLabel->TextFigure == this) FLabel->DetachFigure();
    // Cleared so that the destructor does not reach for the label again. No member may be touched
    // after ExtractAndFree.
    FLabel = nullptr;
    ExtractAndFree();
}

// The device is asked first, then the cable. The result may be null, so callers must test it
// before using the project.
TSheetLink* TPCText::LabelSheet() const {
    if (!FLabel) return nullptr;
    if (TDispositivo* device = FLabel->OwnerDevice()) return device->Sheet();
    if (TCavo* cable = FLabel->OwnerCable()) return cable->Owner ? cable->Owner->Sheet : nullptr;
    return nullptr;
}

bool TPCText::EditContent() {
    if (FLabel && OwnedBySheetLink(*FLabel)) return false;
    if (auto* sheetDrawing = dynamic_cast<TSchematicDrawing*>(Drawing);
        sheetDrawing && sheetDrawing->IsReadOnly())
        return false;
    // The label's font is the starting point, so whatever the next four lines do not set is kept
    // from it; those four come from the text as it now stands on the sheet.
    TFontSpec font = FLabel ? FLabel->GetFontCopy() : TFontSpec{};
    font.Name = Font.Name;
    font.Size = TextHeightToFontSize(Height);
    font.Color = static_cast<int>(Color);
    font.Charset = Charset;

    TFmEditText form;
    form.SetMultiLine(false);
    form.SetCancelAllowed(true);
    form.SetTextFont(font);
    form.SetTextValue(FLabel ? FLabel->GetText() : Text);
    if (!form.ShowModal()) return false;

    if (FLabel) {
        TEtichetta* label = FLabel;
        // Recorded before the label changes, or undo would store the new text and font. With no
        // sheet or with undo switched off, the edit still goes through.
        if (TSheetLink* sheet = LabelSheet(); sheet && SettingsUndoEnabled())
            sheet->Project().RecordUndo(TUndoEdit::LabelChanged, *sheet, *label);
        label->SetText(form.GetTextValue());
        label->SetFont(form.GetTextFont());
    } else {
        // A text without a label takes the values itself. SetText comes last because it measures
        // and draws with the font and height set just before.
        const TFontSpec chosen = form.GetTextFont();
        SetFontName(chosen.Name);
        SetCharset(chosen.Charset);
        SetTextHeight(FontSizeToTextHeight(chosen.Size));
        SetColor(chosen.Color);
        TJText::SetText(form.GetTextValue());
    }
    Dirty = true;
    return true;
}

void TPCText::MoveBy(int32_t dx, int32_t dy) {
    TJText::MoveBy(dx, dy);
    // The offset is stored after the base class has moved the figure, and only for a selected
    // text; other moves leave the cable's stored offset as it was.
    if (FLabel && Selected)
        if (TCavo* cable = FLabel->OwnerCable()) StoreCableLabelOffset(*cable);
}

bool TPCText::HitTest(int32_t x, int32_t y) {
    return !LayerHidden(*this) && TJText::HitTest(x, y);
}

bool TPCText::OverlapsRect(const TRect& rect) {
    return !LayerHidden(*this) && TJText::OverlapsRect(rect);
}

void TPCText::Select() {
    // Stricter than LayerHidden: a text on a greyed layer can still be hit by HitTest but is not
    // selected.
    if (Layer && Layer->ViewState != vsVisible) return;
    Dirty = true;
    TJText::Select();
}

void TPCText::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TJText::DrawGrips(engine, greyed);
    const TRect e = ExtentOf(*this);
    const TPoint frame[4] = {{e.Left, e.Top}, {e.Right, e.Top}, {e.Right, e.Bottom}, {e.Left, e.Bottom}};
    std::unique_ptr<TRegion> scratch = std::make_unique<TRegion>();
    engine.SetPenMode(pmCopy);
    // The clear brush leaves the text visible inside the frame, and the region is discarded on
    // return.
    engine.DrawPolygon(frame, scratch, bsClear, 0, psDot, 1, 0);
}

void TPCText::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    if (FLabel && OwnedBySheetLink(*FLabel)) return;
    auto* cad = dynamic_cast<TJCad*>(Drawing);
    if (cad && cad->GetWorkMode() == swmCalculation) return;
    const bool readOnly = cad && cad->IsReadOnly();
    // PopupCommand compares against this base, so the order of the two entries must match it. With
    // next at 100, editing is 100, realigning is 101, and the following figure starts at 102, also
    // on a read-only drawing.
    PopupBase = next;
    menu.push_back(TPopupItem{MenuText(75) + QStringLiteral("\tF8"), readOnly ? -1 : next, false, {}});
    menu.push_back(TPopupItem{MenuText(73) + QStringLiteral("\tF9"), readOnly ? -1 : next + 1, false, {}});
    next += 2;
}

void TPCText::PopupCommand(int32_t command) {
    if (auto* sheetDrawing = dynamic_cast<TSchematicDrawing*>(Drawing);
        sheetDrawing && sheetDrawing->IsReadOnly())
        return;
    if (command == PopupBase) {
        EditContent();
    } else if (command == PopupBase + 1 && FLabel) {
        TEtichetta* label = FLabel;
        TSheetLink* sheet = LabelSheet();
        // Undo has to record the label before Realign moves it, and the project is marked as
        // changed after that.
        if (sheet && SettingsUndoEnabled()) sheet->Project().RecordUndo(TUndoEdit::LabelMoved, *sheet, *label);
        label->Realign();
        if (sheet) sheet->Project().MarkChanged(true, false);
    }
}

// The copy has a new UID from its constructor and no label; the label stays with the original.
std::unique_ptr<TFigure> TPCText::Clone() const {
    auto copy = std::make_unique<TPCText>(Layer, Drawing, Finished);
    CopyTextTo(*copy);
    return copy;
}

// ---- TPCProgressiveID -----------------------------------------------------------------------

TPCProgressiveID::TPCProgressiveID(int32_t x, int32_t y, const QString& text, const TFontSpec& font,
                                   TLayer* layer, bool finished, TDrawingHost* drawing)
    : TJText(x, y, FontSizeToTextHeight(font.Size), text, font.Name, font.Charset,
             static_cast<TColor>(font.Color), layer, finished, drawing) {
    // Measured now, so that the placements below find the frame.
    if (drawing && drawing->Engine()) MeasureFrame(*drawing->Engine());
    MakeDefaultName();
}

TPCProgressiveID::TPCProgressiveID(int32_t x, int32_t y, int placement, const QString& text,
                                   const TFontSpec& font, TLayer* layer, bool finished, TDrawingHost* drawing)
    : TPCProgressiveID(x, y, text, font, layer, finished, drawing) {
    // The delegated constructor has already measured the text, so the extent is its real frame
    // when the drawing has an engine.
    const TRect e = ExtentOf(*this);
    switch (placement) {
    case 1:
        // Moves the frame up by its own height: Top 20 and Bottom 45 give -25, which brings the
        // bottom edge to 20.
        ShiftBy(0, int64_t(e.Top) - e.Bottom);
        break;
    case 4:
        ShiftBy(int64_t(e.Left) - e.Right, 0);
        break;
    case 5:
        ShiftBy(-std::llrint((double(e.Right) - e.Left) / 2.0),
                -std::llrint((double(e.Bottom) - e.Top) / 2.0));
        break;
    default:
        break;
    }
}

TPCProgressiveID::TPCProgressiveID(int32_t x, int32_t y, int32_t right, int32_t bottom, const QString& text,
                                   const TFontSpec& font, TLayer* layer, bool finished, TDrawingHost* drawing)
    : TPCProgressiveID(x, y, text, font, layer, finished, drawing) {
    const TRect e = ExtentOf(*this);
    // The frame starts at the box's corner, so half the space left over centres it: a frame ending
    // at 45 in a box ending at 100 moves by 27.5, rounded to 28 before ShiftBy snaps it. A text
    // larger than the box gets a negative shift and overhangs both sides.
    ShiftBy(std::llrint((double(right) - e.Right) / 2.0), std::llrint((double(bottom) - e.Bottom) / 2.0));
}

TPCProgressiveID::TPCProgressiveID(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TJText(layer, drawing, finished) {
    MakeDefaultName();
}

// The offset is snapped rather than the position, so a frame that lies on the grid stays on it.
void TPCProgressiveID::ShiftBy(int64_t dx, int64_t dy) {
    int32_t x = AddCoord(0, dx), y = AddCoord(0, dy);
    SnapPointToGrid5(x, y);
    if (x != 0 || y != 0) MoveBy(x, y);
}

void TPCProgressiveID::RemoveAndFree() {
    ExtractAndFree();
}

// ---- TPCMultiLine ---------------------------------------------------------------------------

TPCMultiLine::TPCMultiLine(int32_t x, int32_t y, const QString& text, const TFontSpec& font, TLayer* layer,
                           bool finished, TDrawingHost* drawing)
    : TFigureGrp(layer, drawing, finished) {
    SetUID(*this, NewUID());
    auto line = std::make_unique<TJText>(x, y, font.Size, text, font.Name, font.Charset,
                                         static_cast<TColor>(font.Color), layer, finished, drawing);
    // Measured before it joins the group, so that the line already has its frame there.
    line->DrawOnce();
    AddFigure(std::move(line));
    MakeDefaultName();
}

TPCMultiLine::TPCMultiLine(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFigureGrp(layer, drawing, finished) {
    SetUID(*this, NewUID());
    MakeDefaultName();
}

// Only the very first member is looked at; if it is not a TJText there is no font, even when later
// members are. Size carries the line's Height unconverted, which SetLines hands back as a height.
std::optional<TFontSpec> TPCMultiLine::GetFont() const {
    const TMembersAtPlace members = MembersAtPlace();
    const auto* first = members.Figures.empty() ? nullptr : dynamic_cast<const TJText*>(members.Figures[0]);
    if (!first) return std::nullopt;
    TFontSpec font;
    font.Name = first->Font.Name;
    font.Size = first->Height;
    font.Charset = first->Charset;
    font.Color = static_cast<int>(first->Color);
    return font;
}

// Height and Dirty are untouched, so measured lines keep their frames and Draw fits the characters
// of the new font to the old TextWidth.
void TPCMultiLine::SetFont(const TFontSpec& font) {
    for (const auto& member : Members())
        if (auto* line = dynamic_cast<TJText*>(member.get())) {
            line->Color = static_cast<TColor>(font.Color);
            line->Font.Color = line->Color;
            line->Font.Name = font.Name;
            line->Charset = font.Charset;
            line->Font.Height = font.Size;
        }
}

QString TPCMultiLine::GetFontName() const {
    const TMembersAtPlace members = MembersAtPlace();
    const auto* first = members.Figures.empty() ? nullptr : dynamic_cast<const TJText*>(members.Figures[0]);
    return first ? first->Font.Name : QString();
}

void TPCMultiLine::SetFontName(const QString& name) {
    for (const auto& member : Members())
        if (auto* line = dynamic_cast<TJText*>(member.get())) line->Font.Name = name;
}

void TPCMultiLine::SetLines(const QStringList& lines) {
    // Position and font both come from the present lines, so they must be read before FreeFigures.
    // After an empty list a later call finds no font and leaves the group empty too.
    const TRect e = ExtentOf(*this);
    const std::optional<TFontSpec> font = GetFont();
    FreeFigures();
    // With no line to take the font from there is nothing to lay out.
    if (!font) return;
    int32_t y = e.Top;
    for (const QString& text : lines) {
        auto line = std::make_unique<TJText>(e.Left, y, font->Size, text, font->Name, font->Charset,
                                             static_cast<TColor>(font->Color), Layer, Finished, Drawing);
        // Drawing measures the line, and the next position depends on that: a line with Bottom 45
        // puts the following one at 50, still on the grid.
        line->DrawOnce();
        y = AddCoord(ExtentOf(*line).Bottom, 5);
        AddFigure(std::move(line));
    }
}

QStringList TPCMultiLine::Lines() const {
    QStringList lines;
    ReadMembers([&](const TFigure& member) {
        if (const auto* line = dynamic_cast<const TJText*>(&member)) lines.append(line->Text);
    });
    return lines;
}

// ---- TFmEditText ----------------------------------------------------------------------------

void TFmEditText::SetTextValue(const QString& text) {
    // Both forms are filled, so the editor works in either mode. An empty text gives one empty
    // line.
    FText = text;
    FLines = text.split(QLatin1Char('\n'));
}

void TFmEditText::SetLines(const QStringList& lines) {
    if (FMultiLine) FLines = lines;
}

// The form works on copies, and any result other than ModalResultOk counts as cancelled and leaves
// text, lines and font as they were.
bool TFmEditText::ShowModal() {
    TEditTextForm form;
    form.MultiLine = FMultiLine;
    form.CancelAllowed = FCancelAllowed;
    form.Text = FText;
    form.Lines = FLines;
    form.Font = FFont;
    FCancelled = UIServices().ShowForm(form) != ModalResultOk;
    if (FCancelled) return false;
    FText = form.Text;
    FLines = form.Lines;
    // Brings the two forms back into step: the lines decide in multi-line mode, the text
    // otherwise.
    if (FMultiLine)
        FText = FLines.join(QLatin1Char('\n'));
    else
        FLines = QStringList{FText};
    FFont = form.Font;
    return true;
}

QString TFmEditText::GetTextValue() const {
    return FMultiLine ? FLines.join(QLatin1Char('\n')) : FText;
}

QStringList TFmEditText::GetLines() const {
    return FMultiLine ? FLines : QStringList{FText};
}

// ---- registry -------------------------------------------------------------------------------

namespace {

// Texts of the sheet are made by the model, never drawn with a tool.
template <class T> TFigureClass SheetTextClass(const QString& name) {
    TFigureClass c = MakeFigureClass<T>(name);
    c.RubberForPoint = &TFigure::RubberForPoint;
    c.CompleteTool = &TFigure::CompleteTool;
    return c;
}

} // namespace

// Each name is the one the class returns from ClassName, so the two have to be changed together.
void RegisterTextFigureClasses() {
    FigureClasses().Add(SheetTextClass<TPCText>(QStringLiteral("TPCText")));
    FigureClasses().Add(SheetTextClass<TJText>(QStringLiteral("TJText")));
    FigureClasses().Add(SheetTextClass<TPCMultiLine>(QStringLiteral("TPCMultiLine")));
}
