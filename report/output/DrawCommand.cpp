/*
 * Holds the values of finished page pieces and implements copying, comparing, moving between pages
 * and late completion for each family. Draw only hands the command to the device. Clone builds a
 * default object of the same class and fills it through the virtual Assign, where each family
 * first lets its base copy the common values. Late values come by two routes: look-ahead texts are
 * pushed in by events through a receiver, while page variables are recomputed from the page the
 * command stands on, so they need a page first.
 */
#include "DrawCommand.h"

#include "Page.h"
#include "Publisher.h"
#include "ReportErrors.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

TCanvasFont CanvasFontOf(const TrpFont& font, int pixelsPerInch) {
    TCanvasFont result;
    result.Name = font.Name;
    // Points are 1/72 inch: size 10 at 96 pixels an inch gives 13.33, so 13. In the default
    // rounding mode halves go to the even number: size 9 at 100 gives 12.5, so 12.
    result.Height = std::max(1, int(std::nearbyint(font.Size * pixelsPerInch / 72.0)));
    result.Bold = font.Bold;
    result.Italic = font.Italic;
    result.Underline = font.Underline;
    result.StrikeOut = font.StrikeOut;
    result.Color = font.Color;
    return result;
}

// ---- TrpDrawCommand

TrpDrawCommand::TrpDrawCommand(TrpOwner* owner) : TrpRelative(owner) {}

TrpDrawCommand::~TrpDrawCommand() {
    // Takes the command off its page so that the page keeps no pointer to a destroyed object. With
    // a null page the outline test in SetPage, a virtual call, is not reached.
    SetPage(nullptr);
}

std::unique_ptr<TrpDrawCommand> TrpDrawCommand::Clone() const {
    // The new object starts with the defaults of its class, so what Assign leaves out (page,
    // ClipRect, RedrawPage) keeps its default in the copy.
    std::unique_ptr<TrpDrawCommand> copy = CreateSame();
    copy->Assign(*this);
    return copy;
}

bool TrpDrawCommand::Draw(TrpDevice& device) {
    return device.DrawCommand(*this);
}

bool TrpDrawCommand::IsEqual(const TrpDrawCommand& other) const {
    // Compares thousandths only; the device pixels in DrawLeft to DrawBottom depend on the device
    // and play no part.
    return Left == other.Left && Height == other.Height && Top == other.Top && Width == other.Width;
}

void TrpDrawCommand::Assign(const TrpDrawCommand& source) {
    Band = source.Band;
    Clickable = source.Clickable;
    DataType = source.DataType;
    DrawLeft = source.DrawLeft;
    DrawRight = source.DrawRight;
    DrawTop = source.DrawTop;
    DrawBottom = source.DrawBottom;
    ExpansionKey = source.ExpansionKey;
    Height = source.Height;
    Left = source.Left;
    // The handler is copied with whatever it captured, but Click passes the command clicked, so a
    // copy reports itself and not its source.
    OnClick = source.OnClick;
    Tag = source.Tag;
    Top = source.Top;
    Width = source.Width;
}

TrpPage* TrpDrawCommand::Page() const {
    // Null also when the parent is something other than a page.
    return dynamic_cast<TrpPage*>(Parent());
}

void TrpDrawCommand::SetPage(TrpPage* page) {
    TrpPage* current = Page();
    // Must come before the outline test: an outline command set again to its own page would
    // otherwise be refused because of itself.
    if (page == current) return;
    // Refused before it leaves its page, so that a refusal loses nothing.
    if (page && IsOutlineCommand() && page->GetOutlineDrawCommand())
        throw EOutlineError(
            QStringLiteral("TrpPage.AddDrawCommand: Cannot add more than one draw outline command per page."));
    if (current) current->RemoveDrawCommand(this);
    if (page) page->AddDrawCommand(this);
}

// ---- TrpDrawText

void TrpDrawText::Assign(const TrpDrawCommand& source) {
    TrpDrawCommand::Assign(source);
    const auto* text = dynamic_cast<const TrpDrawText*>(&source);
    // A source of another family has given its place and common values by now; the text values
    // then stay as they were.
    if (!text) return;
    // Both alignments are copied as fields, since each setter would derive the other one and full
    // justification has no TAlignment of its own.
    FAlignment = text->FAlignment;
    FTextAlignment = text->FTextAlignment;
    AutoSize = text->AutoSize;
    Color = text->Color;
    ForceJustifyLastLine = text->ForceJustifyLastLine;
    IsMemo = text->IsMemo;
    Leading = text->Leading;
    Text = text->Text;
    Transparent = text->Transparent;
    WordWrap = text->WordWrap;
    MeasuredFontHeight = text->MeasuredFontHeight;
    MeasuredLineHeight = text->MeasuredLineHeight;
    MeasuredTextWidth = text->MeasuredTextWidth;
    Font = text->Font;
    TabStopPositions = text->TabStopPositions;
    WrappedText = text->WrappedText;
    BandSave = text->BandSave;
    BandSaveNo = text->BandSaveNo;
    TextComponent = text->TextComponent;
    ComponentSave = text->ComponentSave;
    ComponentSaveNo = text->ComponentSaveNo;
    SaveLength = text->SaveLength;
}

bool TrpDrawText::TextEqual(const TrpDrawText& other) const {
    // The font's colour is not in the key, so texts that differ only in it count as equal. The
    // measured sizes and the save fields other than SaveLength are not compared either.
    const auto fontKey = [](const TrpFont& f) {
        return std::tuple(f.Name, f.Size, f.Bold, f.Italic, f.Underline, f.StrikeOut);
    };
    return TrpDrawCommand::IsEqual(other) && FAlignment == other.FAlignment &&
           FTextAlignment == other.FTextAlignment && ForceJustifyLastLine == other.ForceJustifyLastLine &&
           AutoSize == other.AutoSize && Color == other.Color && fontKey(Font) == fontKey(other.Font) &&
           IsMemo == other.IsMemo && Leading == other.Leading && SaveLength == other.SaveLength &&
           Text == other.Text && Transparent == other.Transparent && WordWrap == other.WordWrap &&
           TabStopPositions == other.TabStopPositions && WrappedText == other.WrappedText;
}

bool TrpDrawText::IsEqual(const TrpDrawCommand& other) const {
    const auto* text = dynamic_cast<const TrpDrawText*>(&other);
    return text && TextEqual(*text);
}

void TrpDrawText::SetAlignment(TAlignment value) {
    // Fully justified text carries taLeftJustify here, so setting taLeftJustify on it returns at
    // once and leaves it fully justified.
    if (value == FAlignment) return;
    FAlignment = value;
    FTextAlignment = value == taRightJustify ? taRightJustified : value == taCenter ? taCentered : taLeftJustified;
}

void TrpDrawText::SetTextAlignment(TrpTextAlignment value) {
    if (value == FTextAlignment) return;
    FTextAlignment = value;
    // Full justification falls to taLeftJustify, the nearest value TAlignment can hold.
    FAlignment = value == taRightJustified ? taRightJustify : value == taCentered ? taCenter : taLeftJustify;
}

void TrpDrawText::ReadAlignmentName(const QString& name) {
    if (name == QLatin1String("taLeftJustify")) SetAlignment(taLeftJustify);
    else if (name == QLatin1String("taCenter")) SetAlignment(taCenter);
    else if (name == QLatin1String("taRightJustify")) SetAlignment(taRightJustify);
}

QString TrpDrawText::GetSaveOrderKey() const {
    // Padding with blanks makes string order follow number order for non-negative numbers of up to
    // 8 digits: 9 sorts before 12 because a blank sorts before '1'.
    return QStringLiteral("%1%2").arg(BandSaveNo, 8).arg(ComponentSaveNo, 8);
}

// ---- TrpDrawVariable

TrpDrawVariable::~TrpDrawVariable() {
    FReceiver.reset();
}

void TrpDrawVariable::SetLookAhead(bool value) {
    if (!value) {
        FReceiver.reset();
        return;
    }
    // Switching on twice keeps the receiver, and with it the subscriptions already made; switching
    // off destroys it.
    if (FReceiver) return;
    FReceiver = std::make_unique<TrpCommunicator>();
    FReceiver->AcceptEvent(evLookAheadValue);
    // The callback captures this, which holds because the command owns the receiver. A copy
    // therefore needs a receiver of its own and cannot share this one.
    FReceiver->OnEventNotify = [this](TrpCommunicator*, int eventId, TrpParamList* params) {
        if (eventId == evLookAheadValue) ReceiveValue(params);
    };
}

void TrpDrawVariable::ReceiveValue(TrpParamList* params) {
    // The parameters are read by position, not by name: key, sequence number, value.
    if (!params || params->Count() < 3) return;
    const QString key = params->Value(params->Name(0)).AsString();
    if (key != LookAheadKey) {
        // The computation moved on: the value shown is final.
        FReceiver->AcceptEvent(evLookAheadValue, false);
        return;
    }
    int sequence = 0;
    try {
        sequence = int(params->Value(params->Name(1)).AsDouble());
    } catch (const EOndaError&) {
        return;
    }
    // Drops repeated and late values: after sequence 7, a 5 or another 7 changes nothing. As the
    // start is 0, the first value accepted needs at least 1.
    if (sequence <= LookAheadSequence) return;
    Text = params->Value(params->Name(2)).AsString();
    LookAheadSequence = sequence;
}

bool TrpDrawVariable::UpdateValue() {
    // Computes nothing, as ReceiveValue has already written Text; it reports true only once the
    // receiver has stopped accepting values.
    return FReceiver && !FReceiver->AcceptsEvent(evLookAheadValue);
}

void TrpDrawVariable::Assign(const TrpDrawCommand& source) {
    TrpDrawText::Assign(source);
    const auto* variable = dynamic_cast<const TrpDrawVariable*>(&source);
    if (!variable) return;
    LookAheadKey = variable->LookAheadKey;
    LookAheadSequence = variable->LookAheadSequence;
    // Creates or drops this command's receiver to match the source, and so has to run before the
    // subscriptions are copied below.
    SetLookAhead(variable->LookAhead());
    if (!FReceiver || !variable->FReceiver) return;
    // The copy listens to the same computing components.
    const TrpCommunicator& from = *variable->FReceiver;
    for (int i = 0; i < from.GetNotifyTargetCount(); ++i) from.GetNotifyTarget(i)->AddEventNotify(FReceiver.get());
    // Carries the final mark over: a copy of a completed value counts as completed and takes no
    // further values.
    FReceiver->AcceptEvent(evLookAheadValue, from.AcceptsEvent(evLookAheadValue));
}

// ---- TrpDrawVar

void TrpDrawVar::Assign(const TrpDrawCommand& source) {
    TrpDrawText::Assign(source);
    if (const auto* var = dynamic_cast<const TrpDrawVar*>(&source)) {
        VarType = var->VarType;
        DisplayFormat = var->DisplayFormat;
    }
}

namespace {

bool IsDateOrTime(TrpVarType type) {
    return type == vtDate || type == vtDateTime || type == vtPrintDateTime || type == vtTime;
}

bool IsPageVariable(TrpVarType type) {
    // Relies on the order of TrpVarType: a kind inserted between these two becomes a page
    // variable.
    return type >= vtPageCount && type <= vtPageNoDesc;
}

// The clock is read only for a kind that shows the moment: a cached page's numbers are made
// again as its counts grow, and reading the local time costs more than the text.
QString PageVariableText(TrpVarType type, const TrpPage& page) {
    return GetSystemVariableText(type, page.PageNo, page.PageCount, true, page.PrintDateTime,
                                 IsDateOrTime(type) ? QDateTime::currentDateTime() : QDateTime());
}

} // namespace

bool TrpDrawVar::IsEqual(const TrpDrawCommand& other) const {
    const auto* var = dynamic_cast<const TrpDrawVar*>(&other);
    if (!var) return false;
    // Place, text and format are ignored here, and the kinds may differ: a vtTime equals a vtDate,
    // but neither equals a page number.
    if (IsDateOrTime(VarType)) return IsDateOrTime(var->VarType);
    return TextEqual(*var) && VarType == var->VarType;
}

bool TrpDrawVar::IsUpdateable() const {
    return IsPageVariable(VarType);
}

bool TrpDrawVar::UpdateValue() {
    const TrpPage* page = Page();
    if (!page || !IsPageVariable(VarType)) return false;
    // The format applies only to the two plain numbers; the other page variables take the system
    // text.
    if (!DisplayFormat.isEmpty() && (VarType == vtPageCount || VarType == vtPageNo)) {
        const int value = VarType == vtPageCount ? page->PageCount : page->PageNo;
        try {
            TrpDisplayFormat::FormatValue(DisplayFormat, dtInteger, TrpVariant(value), Text);
            return true;
        } catch (const EOndaError&) {
            // A format that does not take the number: the plain number below.
        }
    }
    // Also replaces anything a failed FormatValue may have left in Text.
    Text = PageVariableText(VarType, *page);
    return true;
}

// ---- TrpDrawCalc

void TrpDrawCalc::Assign(const TrpDrawCommand& source) {
    TrpDrawText::Assign(source);
    if (const auto* calc = dynamic_cast<const TrpDrawCalc*>(&source)) CalcType = calc->CalcType;
}

bool TrpDrawCalc::UpdateValue() {
    const TrpPage* page = Page();
    // IsUpdateable is true for every calculation type, so this is where the types that do not
    // depend on the page are turned away with their text untouched.
    if (!page || (CalcType != ctPageCount && CalcType != ctPageSet && CalcType != ctPageSetDesc)) return false;
    Text = PageVariableText(CalcTypeToVarType(CalcType), *page);
    return true;
}

// ---- Shapes, lines, images

namespace {

bool PenEqual(const TCanvasPen& a, const TCanvasPen& b) {
    return a.Color == b.Color && a.Style == b.Style && a.Width == b.Width;
}

} // namespace

void TrpDrawShape::Assign(const TrpDrawCommand& source) {
    TrpDrawCommand::Assign(source);
    if (const auto* shape = dynamic_cast<const TrpDrawShape*>(&source)) {
        ShapeType = shape->ShapeType;
        XCornerRound = shape->XCornerRound;
        YCornerRound = shape->YCornerRound;
        Brush = shape->Brush;
        Pen = shape->Pen;
    }
}

bool TrpDrawShape::IsEqual(const TrpDrawCommand& other) const {
    const auto* shape = dynamic_cast<const TrpDrawShape*>(&other);
    // The brush and pen are compared by their listed fields, so a value added to either type has
    // to be added here or in PenEqual to count.
    return shape && TrpDrawCommand::IsEqual(other) && Brush.Color == shape->Brush.Color &&
           Brush.Style == shape->Brush.Style && PenEqual(Pen, shape->Pen) && ShapeType == shape->ShapeType &&
           XCornerRound == shape->XCornerRound && YCornerRound == shape->YCornerRound;
}

void TrpDrawLine::Assign(const TrpDrawCommand& source) {
    TrpDrawCommand::Assign(source);
    if (const auto* line = dynamic_cast<const TrpDrawLine*>(&source)) {
        LinePosition = line->LinePosition;
        LineStyle = line->LineStyle;
        Pen = line->Pen;
        Weight = line->Weight;
    }
}

bool TrpDrawLine::IsEqual(const TrpDrawCommand& other) const {
    const auto* line = dynamic_cast<const TrpDrawLine*>(&other);
    return line && TrpDrawCommand::IsEqual(other) && LinePosition == line->LinePosition &&
           LineStyle == line->LineStyle && PenEqual(Pen, line->Pen);
}

void TrpDrawImage::Assign(const TrpDrawCommand& source) {
    TrpDrawCommand::Assign(source);
    if (const auto* image = dynamic_cast<const TrpDrawImage*>(&source)) {
        Center = image->Center;
        DirectDraw = image->DirectDraw;
        MaintainAspectRatio = image->MaintainAspectRatio;
        Scale = image->Scale;
        Stretch = image->Stretch;
        Transparent = image->Transparent;
        ImageName = image->ImageName;
        // Source and copy share one graphic, so changing it in place would show in both commands.
        Picture = image->Picture;
    }
}
