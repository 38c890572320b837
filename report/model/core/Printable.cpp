/*
 * Stores the settings of a printable report item, turns them into draw commands on a page and
 * paints the item in a designer. Most setters store a value and then repaint the design control,
 * report through Changed or tell the band, as far as the value concerns them. For printing, a
 * component is marked with MarkForDrawing, and DrawToPage then has CreateDrawCommand place a
 * command on the page. For design, CreateDesignControl must run first, because BoundsChanged and
 * InvalidateDesignControl do nothing without a control and the dsDesigning flag. ValidImage is
 * shared by the design methods: it is cleared on a visual change and set again when PaintDesign
 * has redrawn the cached image. While a stream is read, geometry is stored raw, and
 * ConvertLegacyValues maps old values afterwards.
 */
#include "Printable.h"

#include "Canvas.h"
#include "EngineTexts.h"
#include "ModelTables.h"
#include "Page.h"

#include <algorithm>
#include <cmath>

// The size fields are written directly. The virtual setters would not reach a derived class's
// override from a constructor, and there is no design control to update yet.
TrpPrintable::TrpPrintable(TrpOwner* owner) : TrpCacheable(owner) {
    // A new component is 65 x 17 pixels of the screen.
    FmmWidth = UnitsToMMThousandths(utScreenPixels, 0, nullptr, 65);
    FmmHeight = UnitsToMMThousandths(utScreenPixels, 1, nullptr, 17);
}

TrpPrintable::~TrpPrintable() = default;

// ---- Geometry

float TrpPrintable::ToUnits(int value, int axis) const {
    return MMThousandthsToUnits(value, FUnits, axis, GetPrinter());
}

// The cast cuts toward zero, so 64.9 pixels become 64 and -0.9 becomes 0.
int TrpPrintable::ToScreenPixels(int value, int axis) const {
    return int(MMThousandthsToUnits(value, utScreenPixels, axis, nullptr));
}

// Outside reading, a value in FUnits is converted: 0.5 with inches gives 12700. While reading,
// 65.9 becomes 65, and the clamp keeps the number within the int range, since casting a larger
// double to int is undefined.
int TrpPrintable::FromUnits(double value, int axis) const {
    // While read from a stream the value is taken as it stands.
    if (IsReading()) return int(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
    return UnitsToMMThousandths(FUnits, axis, GetPrinter(), value);
}

// Reading writes the field itself and so skips the virtual setter, the design update and the band
// notice. Otherwise the value goes through SetmmLeft, where derived classes can step in. The other
// three unit setters follow the same pattern.
void TrpPrintable::SetLeft(double value) {
    if (IsReading()) FmmLeft = FromUnits(value, 0);
    else SetmmLeft(FromUnits(value, 0));
}

void TrpPrintable::SetTop(double value) {
    if (IsReading()) FmmTop = FromUnits(value, 1);
    else SetmmTop(FromUnits(value, 1));
}

void TrpPrintable::SetWidth(double value) {
    if (IsReading()) FmmWidth = FromUnits(value, 0);
    else SetmmWidth(FromUnits(value, 0));
}

void TrpPrintable::SetHeight(double value) {
    if (IsReading()) FmmHeight = FromUnits(value, 1);
    else SetmmHeight(FromUnits(value, 1));
}

// No equality check is made here, so storing the same value again still updates the control and
// notifies the band. Changed is reached through BoundsChanged, and so just when a design control
// is showing outside printing.
void TrpPrintable::SetmmLeft(int value) {
    FmmLeft = value;
    BoundsChanged();
    NotifyBandOfChange();
}

void TrpPrintable::SetmmTop(int value) {
    FmmTop = value;
    BoundsChanged();
    NotifyBandOfChange();
}

void TrpPrintable::SetmmWidth(int value) {
    FmmWidth = value;
    BoundsChanged();
    NotifyBandOfChange();
}

void TrpPrintable::SetmmHeight(int value) {
    FmmHeight = value;
    BoundsChanged();
    NotifyBandOfChange();
}

// All four fields are stored before the single BoundsChanged, so the control never sees a
// half-updated rectangle. The virtual SetmmLeft and its siblings are not called, so a class that
// overrides them to react to geometry must override this method as well.
void TrpPrintable::SetBounds(int left, int top, int width, int height) {
    FmmLeft = left;
    FmmTop = top;
    FmmWidth = width;
    FmmHeight = height;
    BoundsChanged();
    NotifyBandOfChange();
}

// The right and bottom edges are converted from the sum, not from spLeft + spWidth, because each
// conversion cuts a fraction. A left of 0.75 pixels and a width of 0.75 each cut to 0, while their
// sum of 1.5 cuts to 1.
QRect TrpPrintable::GetScreenRect() const {
    return QRect(QPoint(spLeft(), spTop()),
                 QPoint(ToScreenPixels(FmmLeft + FmmWidth, 0), ToScreenPixels(FmmTop + FmmHeight, 1)));
}

// Read this rectangle through left, top, right and bottom. A QRect built from two points counts
// both as inside, so with spWidth 65 right() is 65 but width() is 66.
QRect TrpPrintable::GetDesignClientRect() const {
    return QRect(QPoint(0, 0), QPoint(spWidth(), spHeight()));
}

// ---- Appearance

void TrpPrintable::SetAlignment(TAlignment value) {
    if (value == FAlignment) return;
    FAlignment = value;
    FTextAlignment = value == taRightJustify ? taRightJustified : value == taCenter ? taCentered : taLeftJustified;
    InvalidateDesignControl();
    Changed();
}

void TrpPrintable::SetTextAlignment(TrpTextAlignment value) {
    if (value == FTextAlignment) return;
    // A class must return true from CanFullJustify to accept this value; otherwise the call leaves
    // everything as it was.
    if (value == taFullJustified && !CanFullJustify()) return;
    FTextAlignment = value;
    // TAlignment gets no full-justified value here, so taFullJustified is recorded as
    // taLeftJustify.
    FAlignment = value == taRightJustified ? taRightJustify : value == taCentered ? taCenter : taLeftJustify;
    InvalidateDesignControl();
    Changed();
}

void TrpPrintable::SetAutoSize(bool value) {
    if (value == FAutoSize) return;
    FAutoSize = value;
    // The base AdjustBounds just repaints the control. Classes that fit themselves to their text
    // do so by overriding it.
    AdjustBounds();
    Changed();
}

void TrpPrintable::SetWordWrap(bool value) {
    if (value == FWordWrap) return;
    FWordWrap = value;
    AdjustBounds();
    Changed();
    NotifyBandOfChange();
}

// This getter can write: an empty caption in a designer is filled once and then kept in FCaption
// until SetCaption replaces it. That is why it is not const. For a bound component whose data
// can't be read, the field's alias takes the place of the text, or the bare field name if the
// pipeline is not a TrpCustomDataPipeline.
QString TrpPrintable::Caption() {
    if (FCaption.isEmpty() && (DesignState() & dsDesigning) && !IsPrinting()) {
        FCaption = GetText();
        if (IsDataAware() && !IsDataAvailable()) {
            auto* pipeline = dynamic_cast<TrpCustomDataPipeline*>(FDataPipeline);
            FCaption = pipeline ? pipeline->GetFieldAlias(FDataField) : FDataField;
        }
    }
    return FCaption;
}

// There is no early return for an equal caption, because SetText may have changed FText on its own
// and it must be brought back in line. The comparison is made before the assignment, since
// AdjustBounds is wanted just for a real difference.
void TrpPrintable::SetCaption(const QString& value) {
    const bool differs = value != FCaption;
    FCaption = value;
    FText = value;
    if (FAutoSize && differs) AdjustBounds();
    InvalidateDesignControl();
    // A data-aware component does not report here. SetDataField sends its own designer message
    // after setting the caption.
    if (!IsDataAware()) Changed();
}

void TrpPrintable::SetColor(TColor value) {
    if (!HasColor() || value == FColor) return;
    FColor = value;
    InvalidateDesignControl();
    Changed();
    NotifyBandOfChange();
}

void TrpPrintable::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    InvalidateDesignControl();
    Changed();
    NotifyBandOfChange();
}

// The control is not repainted, as the design picture does not depend on FVisible.
void TrpPrintable::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    Changed();
    NotifyBandOfChange();
}

void TrpPrintable::SetFont(const TrpFont& font) {
    if (font == FFont) return;
    FFont = font;
    FontChanged();
    Changed();
}

void TrpPrintable::SetForceJustifyLastLine(bool value) {
    if (value == FForceJustifyLastLine) return;
    FForceJustifyLastLine = value;
    InvalidateDesignControl();
    Changed();
}

// Changes FText alone. The caption and the design picture stay as they are, unlike with
// SetCaption.
void TrpPrintable::SetText(const QString& text) {
    FText = text;
    if (!IsDataAware()) Changed();
}

// ---- Layout flags

void TrpPrintable::SetReprintOnOverFlow(bool value) {
    if (value == FReprintOnOverFlow) return;
    FReprintOnOverFlow = value;
    Changed();
    NotifyBandOfChange();
}

void TrpPrintable::SetShiftWithParent(bool value) {
    if (value == FShiftWithParent) return;
    Changed();
    NotifyBandOfChange();
    FShiftWithParent = value;
    // Shifting and stretching exclude each other. With FStretchWithParent true,
    // SetShiftWithParent(true) leaves shift true and stretch false. The other flag is written
    // directly, so its setter does not send a second round of notices.
    if (value) FStretchWithParent = false;
}

void TrpPrintable::SetStretchWithParent(bool value) {
    if (value == FStretchWithParent) return;
    Changed();
    NotifyBandOfChange();
    FStretchWithParent = value;
    if (value) FShiftWithParent = false;
}

// ---- Data

void TrpPrintable::SetDataPipeline(TrpDataPipeline* pipeline) {
    // The old pipeline is unhooked while the member still points to it.
    if (FDataPipeline) RemoveNotifyTarget(FDataPipeline);
    FDataPipeline = pipeline;
    if (pipeline) AddNotifyTarget(pipeline);
    // Runs for a null pipeline and during loading too, so overrides of Notify must accept a null
    // sender.
    Notify(pipeline, opDataChange);
    if (IsLoading()) return;
    SendDesignerMessage(dmPipelineChanged, false);
    NotifyBandOfChange();
}

// A component that is not data-aware just stores the name. For the others, an empty field puts the
// component's name in the caption, an unreadable field puts its alias there, and a readable one
// leaves the caption alone.
void TrpPrintable::SetDataField(const QString& field) {
    FDataField = field;
    if (!IsDataAware()) return;
    if (field.isEmpty()) {
        SetCaption(Name());
    } else if (!IsDataAvailable()) {
        auto* pipeline = dynamic_cast<TrpCustomDataPipeline*>(FDataPipeline);
        SetCaption(pipeline ? pipeline->GetFieldAlias(field) : field);
    }
    NotifyBandOfChange();
    if (!IsLoading()) SendDesignerMessage(dmComponentChanged, true);
}

// Outside a designer an active pipeline is enough. While designing, the designer must also be
// showing data or the report must be printing. With the base IsDataAware the answer is false.
bool TrpPrintable::IsDataAvailable() {
    if (!IsDataAware() || FDataField.isEmpty() || !FDataPipeline) return false;
    try {
        if (!FDataPipeline->GetActive()) return false;
        return !(DesignState() & dsDesigning) || (DesignState() & dsDisplayData) || IsPrinting();
    } catch (...) {
        // An error raised while asking the pipeline counts as no data, so callers can use this as
        // a plain test.
        return false;
    }
}

QString TrpPrintable::GetDefaultPropHint() const {
    if (IsDataAware()) return GetEngineMessage(203);
    if (DefaultPropName == QLatin1String("Caption")) return GetEngineMessage(154);
    return QString();
}

// Field names match without regard to case, but the pipeline must be the very same object. The
// null check keeps an unbound component from matching a null pipeline. Going through SetDataField
// lets the caption follow the new name.
void TrpPrintable::FollowFieldRename(TrpDataPipeline* pipeline, const QString& oldName, const QString& newName) {
    if (IsDataAware() && pipeline && pipeline == FDataPipeline &&
        FDataField.compare(oldName, Qt::CaseInsensitive) == 0)
        SetDataField(newName);
}

// The match is made on the user name of the pipeline still bound, case included, so that object
// must be alive during the call. Passing a null pipeline unbinds the component.
void TrpPrintable::ReplaceDataPipeline(TrpDataPipeline* pipeline, const QString& oldUserName) {
    if (IsDataAware() && FDataPipeline && FDataPipeline->UserName() == oldUserName) SetDataPipeline(pipeline);
}

// The search keeps each pipeline in the list once when several components share it.
void TrpPrintable::AddDataPipelines(std::vector<TrpDataPipeline*>& list) const {
    if (IsDataAware() && FDataPipeline && std::find(list.begin(), list.end(), FDataPipeline) == list.end())
        list.push_back(FDataPipeline);
}

// Binds by the stored name after the pipelines exist. An existing binding is kept, and the first
// match wins, so with two names differing in case alone the earlier one in the list is taken.
void TrpPrintable::ResolveDataPipelineName(const std::vector<TrpDataPipeline*>& pipelines) {
    if (!IsDataAware() || FDataPipeline || DataPipelineName.isEmpty()) return;
    for (TrpDataPipeline* pipeline : pipelines)
        if (pipeline && pipeline->Name().compare(DataPipelineName, Qt::CaseInsensitive) == 0) {
            SetDataPipeline(pipeline);
            return;
        }
}

void TrpPrintable::Notify(TrpCommunicator* sender, int operation) {
    if (operation == opFreeing && sender && sender == FDataPipeline) {
        // The pipeline is not owned here, so the pointer must be dropped when the pipeline
        // announces its end. It is cleared before the band is told, so that nothing called from
        // there reads the dying object.
        FDataPipeline = nullptr;
        NotifyBandOfChange();
    }
    TrpCacheable::Notify(sender, operation);
}

// ---- Page layout

void TrpPrintable::AdjustBounds() {
    InvalidateDesignControl();
}

// Geometry changes reach the designer through here; while printing, or without a control, they
// cost nothing more than the check.
void TrpPrintable::BoundsChanged() {
    if (!(DesignState() & dsDesigning) || IsPrinting() || !HasDesignControl()) return;
    UpdateDesignControlBounds();
    if (FSelectionObject) FSelectionObject->Refresh();
    Changed();
    // A move leaves the cached image valid. It is repainted when the width or height differs from
    // the last size seen, which SaveWidth and SaveHeight remember.
    if (FmmHeight != SaveHeight || FmmWidth != SaveWidth) {
        SaveHeight = FmmHeight;
        SaveWidth = FmmWidth;
        InvalidateDesignControl();
    }
}

void TrpPrintable::FontChanged() {
    AdjustBounds();
    InvalidateDesignControl();
}

void TrpPrintable::MarkForDrawing() {
    // A hidden component is not marked, but an earlier mark is not removed either, so DrawToPage
    // tests FVisible again.
    if (FVisible) DrawComponent = true;
}

void TrpPrintable::UpdateDrawState() {
    // The mark stays while generation is unfinished, so a component that continues on a further
    // page is still drawn there.
    if (GenerationComplete) DrawComponent = false;
}

// Prepares a new round of generation. OverFlow is left alone here and is cleared by Reset.
void TrpPrintable::Init() {
    GenerationComplete = false;
    FSpaceUsed = 0;
    OutOfSpace = false;
}

void TrpPrintable::Reset() {
    OverFlow = false;
    // The base ResetValue sets FResetOnCompute, which concerns the classes that compare with a
    // prior value.
    if (TracksPriorValue()) ResetValue();
}

void TrpPrintable::DoOnPrint() {
    // Calling an empty std::function throws std::bad_function_call, hence the test before the
    // call.
    if (OnPrint) OnPrint(this);
    SendEventNotify(this, evComponentPrint, nullptr);
}

// ---- Drawing

TrpDrawCommand* TrpPrintable::CreateDrawCommand(TrpPage& page) {
    if (!DrawCommandClass) return nullptr;
    std::unique_ptr<TrpDrawCommand> command = DrawCommandClass();
    if (!command) return nullptr;
    PropertiesToDrawCommand(*command);
    // Decided when the command is made: a click handler or subscriber added later does not make an
    // existing command clickable.
    command->Clickable = bool(OnDrawCommandClick) || HasEventSubscriber(evDrawCommandClick);
    // The lambda holds a plain pointer to this component, so the component must still exist when
    // the command is clicked.
    if (command->Clickable) command->OnClick = [this](TrpDrawCommand* clicked) { DrawCommandClick(clicked); };
    command->ClipRect = page.PageDef().GetPrintableRect();
    // The handler runs after the properties are filled in, so what it changes is kept, and before
    // the command has its page.
    if (OnDrawCommandCreate) OnDrawCommandCreate(this, command.get());
    command->SetPage(&page);
    // The page owns the command from SetPage on, so the unique_ptr has to let go or the command
    // would be freed twice. Event subscribers, unlike the handler above, see a command already on
    // its page.
    TrpDrawCommand* placed = command.release();
    TrpParamList params;
    params.AddObject(QStringLiteral("aDrawCommand"), placed);
    SendEventNotify(this, evDrawCommandCreate, &params);
    return placed;
}

void TrpPrintable::PropertiesToDrawCommand(TrpDrawCommand& command) {
    command.Tag = Tag;
    // The base IsDataAvailable is true just for a bound pipeline and a non-empty field, which
    // makes the dereference valid.
    if (IsDataAvailable()) command.DataType = FDataPipeline->GetFieldDataType(FDataField);
}

void TrpPrintable::DrawToPage(TrpPage& page) {
    if (DrawComponent && FVisible) CreateDrawCommand(page);
}

void TrpPrintable::DrawCommandClick(TrpCommunicator* command) {
    // The cast gives null for a null pointer or another kind of object, and such calls are
    // ignored.
    auto* drawCommand = dynamic_cast<TrpDrawCommand*>(command);
    if (!drawCommand) return;
    if (OnDrawCommandClick) OnDrawCommandClick(this, drawCommand);
    TrpParamList params;
    params.AddObject(QStringLiteral("aDrawCommand"), drawCommand);
    SendEventNotify(this, evDrawCommandClick, &params);
}

// Without a colour, the color argument keeps whatever the caller had in it, so transparent must be
// looked at first. GetForegroundColor works the same way for the font.
void TrpPrintable::GetBackgroundColor(TColor& color, bool& transparent) const {
    if (HasColor()) {
        color = FColor;
        transparent = FTransparent;
    } else {
        transparent = true;
    }
}

void TrpPrintable::GetForegroundColor(TColor& color, bool& transparent) const {
    if (HasFont()) {
        color = FFont.Color;
        transparent = FTransparent;
    } else {
        transparent = true;
    }
}

void TrpPrintable::SetBackgroundColor(TColor color, bool transparent) {
    SetTransparent(transparent);
    // Turning transparent keeps the stored colour, so it is there again when the background
    // becomes opaque.
    if (!transparent) SetColor(color);
}

void TrpPrintable::SetForegroundColor(TColor color, bool transparent) {
    if (!HasFont()) return;
    // The change is made on a copy. If FFont were altered in place, SetFont would compare it with
    // itself, find no difference and skip FontChanged and Changed.
    TrpFont font = FFont;
    font.Color = color;
    SetFont(font);
}

// ---- Design

void TrpPrintable::CreateDesignControl() {
    if (IsPrinting() || HasDesignControl()) return;
    // The flag is set before the message, since everything below that updates or repaints depends
    // on it.
    AddDesignState(dsDesigning);
    // Sent for immediate handling, not queued, so a designer that answers through SetDesignControl
    // has supplied the control by the next line. Without an answer the component stays in the
    // designing state with no control.
    SendDesignerMessage(dmCreateDesignControl, false);
    if (FDesignControl) {
        FDesignControl->Tag = Tag;
        FDesignControl->UserData = this;
        FDesignControl->OnPaint = [this](TCanvas& canvas) { PaintDesign(canvas); };
    }
    if (IsDataAware()) Notify(FDataPipeline, opDataChange);
    BoundsChanged();
    NotifyBandOfChange();
    InvalidateDesignControl();
}

void TrpPrintable::SetDesignControl(std::unique_ptr<TrpDesignControl> control) {
    // The selection refers to the old control, so it is freed before the assignment destroys that
    // control.
    FSelectionObject.reset();
    FDesignControl = std::move(control);
    ValidImage = false;
}

void TrpPrintable::SetSelectionObject(std::unique_ptr<TrpSelectionObject> selection) {
    FSelectionObject = std::move(selection);
}

void TrpPrintable::DestroyDesignControl() {
    // With dsDesigning gone first, BoundsChanged and InvalidateDesignControl do nothing while the
    // parts are being freed.
    RemoveDesignState(dsDesigning | dsDisplayData);
    FSelectionObject.reset();
    FDesignImage = QImage();
    FDesignControl.reset();
    ValidImage = false;
}

void TrpPrintable::InvalidateDesignControl() {
    if (!HasDesignControl() || !(DesignState() & dsDesigning) || IsPrinting()) return;
    ValidImage = false;
    // The control takes the component's colour (which the handles stand out against).
    FDesignControl->Color = FColor;
    FDesignControl->Invalidate();
}

void TrpPrintable::PaintDesign(TCanvas& canvas) {
    if (!UsesDesignImage()) {
        PaintDesignControl(canvas);
        return;
    }
    // At least one pixel each way, because a QImage with a zero side is a null image that can't be
    // painted on.
    const QSize size(std::max(spWidth(), 1), std::max(spHeight(), 1));
    if (FDesignImage.size() != size) {
        const QSize fitted = FitRenderSize(size.width(), size.height());
        FDesignImage = QImage(fitted, QImage::Format_RGB32);
        ValidImage = false;
    }
    if (!ValidImage) {
        // A new QImage holds undefined pixels, and PaintDesignText paints no background for a
        // transparent component. The RGB32 format has no alpha, so white has to stand for the
        // see-through parts.
        FDesignImage.fill(Qt::white);
        TQtCanvas image(FDesignImage);
        PaintDesignControl(image);
        ValidImage = true;
    }
    // Transparent: the image's white leaves what lies below.
    const TColor white = clWhite;
    canvas.DrawImage(0, 0, FDesignImage.width(), FDesignImage.height(), FDesignImage,
                     Transparent() ? &white : nullptr);
}

void TrpPrintable::PaintDesignControl(TCanvas& canvas) {
    PaintDesignText(canvas, {Caption()});
}

// The brush is put back at the end; the font and the pen stay changed on the canvas.
void TrpPrintable::PaintDesignText(TCanvas& canvas, const QStringList& lines, TPenStyle frame) {
    const QRect client = GetDesignClientRect();
    const TCanvasBrush saved = canvas.Brush();
    if (!FTransparent) {
        canvas.SetBrush(TCanvasBrush{FColor, bsSolid});
        canvas.FillRect(client.left(), client.top(), client.right(), client.bottom());
    }
    canvas.SetFont(CanvasFontOf(FFont, canvas.PixelsPerInch()));
    const TRegion clip = TRegion::FromRect(client.left(), client.top(), client.right(), client.bottom());
    canvas.SetClipRegion(&clip);
    int top = client.top();
    for (qsizetype i = 0; i < lines.size() && top < client.bottom(); ++i) {
        canvas.TextOut(client.left(), top, lines[i]);
        // (Measured only where a line follows.)
        if (i + 1 < lines.size()) top += std::max(canvas.TextExtent(lines[i] + QLatin1Char(' ')).height(), 1);
    }
    canvas.SetClipRegion(nullptr);
    PaintDesignFrame(canvas, frame);
    canvas.SetBrush(saved);
}

void TrpPrintable::PaintDesignFrame(TCanvas& canvas, TPenStyle style) const {
    const QRect client = GetDesignClientRect();
    canvas.SetPen(TCanvasPen{clBlack, 1, style, pmCopy});
    // A clear brush keeps Rectangle from filling over the text painted before it.
    canvas.SetBrushStyle(bsClear);
    canvas.Rectangle(client.left(), client.top(), client.right(), client.bottom());
}

// ---- Reading and reporting

void TrpPrintable::ConvertLegacyValues(int version) {
    if (version < 1270) SetDataField(ReportField);
    if (version < 2097) {
        // Here the fields still hold the raw pixel numbers taken over during reading. They are
        // converted in place, without the setters, so no design update or band notice follows.
        FmmLeft = UnitsToMMThousandths(utScreenPixels, 0, nullptr, FmmLeft);
        FmmWidth = UnitsToMMThousandths(utScreenPixels, 0, nullptr, FmmWidth);
        FmmTop = UnitsToMMThousandths(utScreenPixels, 1, nullptr, FmmTop);
        FmmHeight = UnitsToMMThousandths(utScreenPixels, 1, nullptr, FmmHeight);
    }
    if (version < 3530 && !Name().isEmpty()) SetUserName(Name());
}

void TrpPrintable::SendDesignerMessage(int message, bool posted) {
    if (TrpDesigner* designer = GetDesigner()) designer->DesignerMessage(message, this, posted);
}

void TrpPrintable::Changed() {
    // The designer is left out while printing, loading or locked, but the inherited Changed runs
    // in each case.
    if (!IsPrinting() && !IsLoading() && !(DesignState() & dsDesignLocked))
        SendDesignerMessage(dmComponentChanged, false);
    TrpCacheable::Changed();
}

void TrpPrintable::SetUserName(const QString& name) {
    // The stored names before and after are compared, not the argument, so the outcome of the
    // inherited setter decides whether anything is repainted or reported.
    const QString before = UserName();
    TrpCacheable::SetUserName(name);
    if (UserName() == before) return;
    InvalidateDesignControl();
    SendDesignerMessage(dmNameChanged, true);
}

// ---- stored form

namespace {

// Handed to MrRegisterComponentClass below as a function. It lists the events under their numbers
// and the pipeline as an object reference, which is assigned through SetDataPipeline so that the
// notification links are kept up.
void MmPrintable(TrfClass& rtti) {
    using P = TrpPrintable;
    TrfTable<P> t(rtti);
    t.Event(QStringLiteral("OnPrint"), evComponentPrint)
        .Event(QStringLiteral("OnDrawCommandCreate"), evDrawCommandCreate,
               {MmParam("aDrawCommand", rtClass, "TObject")})
        .Event(QStringLiteral("OnDrawCommandClick"), evDrawCommandClick,
               {MmParam("aDrawCommand", rtClass, "TObject")});
    MmObject<P>(
        t, "DataPipeline", "TrpDataPipeline", [](const P& p) -> TrpCommunicator* { return p.DataPipeline(); },
        [](P& p, TrpCommunicator* c) { p.SetDataPipeline(MmTarget<TrpDataPipeline>(c, "DataPipeline")); });
}

} // namespace

// TrpCacheable and TrpFont are looked up by name here, so both have to be registered before this
// runs.
void RegisterPrintableReflection() {
    using P = TrpPrintable;
    auto printable =
        MakeCommunicatorRTTI<P>(QStringLiteral("TrpPrintable"), RegisteredModelClass("TrpCacheable"), false);
    {
        TrfTable<P> t(*printable);
        t.Prop(
            QStringLiteral("UserName"), rtString, [](const P& p) { return TrpVariant(p.UserName()); },
            [](P& p, const TrpVariant& v) { p.SetUserName(v.AsString()); });
        MrPipelineName<P>(
            t, "DataPipelineName", [](const P& p) { return p.DataPipeline(); }, &P::DataPipelineName);
        MrMM<P>(*printable, "mmHeight", &P::mmHeight, &P::SetmmHeight);
        MrMM<P>(*printable, "mmLeft", &P::mmLeft, &P::SetmmLeft);
        MrMM<P>(*printable, "mmTop", &P::mmTop, &P::SetmmTop);
        MrMM<P>(*printable, "mmWidth", &P::mmWidth, &P::SetmmWidth);
        MrProp(t, "Alignment", &P::Alignment, &P::SetAlignment, TrpVariant(int64_t(taLeftJustify)),
               "TAlignment");
        MrProp(t, "AutoSize", &P::AutoSize, &P::SetAutoSize);
        // Reading Caption may fill FCaption, so the accessor has to cast const away.
        t.Prop(
            QStringLiteral("Caption"), rtString,
            [](const P& p) { return TrpVariant(const_cast<P&>(p).Caption()); },
            [](P& p, const TrpVariant& v) { p.SetCaption(v.AsString()); });
        MrProp(t, "Color", &P::Color, &P::SetColor);
        MrProp(t, "DataField", &P::DataField, &P::SetDataField, TrpVariant(QString()));
        // Hands out a pointer to the component's own font. Writes through it do not pass SetFont,
        // so FontChanged is not called for them.
        t.Owned<TrpFont>(QStringLiteral("Font"), RegisteredModelClass("TrpFont"),
                         [](P& p) { return const_cast<TrpFont*>(&p.Font()); });
        MrProp(t, "ForceJustifyLastLine", &P::ForceJustifyLastLine, &P::SetForceJustifyLastLine,
               TrpVariant(false));
        MrProp(t, "ParentHeight", &P::ParentHeight, &P::SetParentHeight, TrpVariant(false));
        MrProp(t, "ParentWidth", &P::ParentWidth, &P::SetParentWidth);
        MrProp(t, "ReprintOnOverFlow", &P::ReprintOnOverFlow, &P::SetReprintOnOverFlow, TrpVariant(false));
        MrProp(t, "ShiftWithParent", &P::ShiftWithParent, &P::SetShiftWithParent, TrpVariant(false));
        MrProp(t, "StretchWithParent", &P::StretchWithParent, &P::SetStretchWithParent, TrpVariant(false));
        t.Field(QStringLiteral("Tag"), &P::Tag, TrpVariant(0));
        MrProp(t, "TextAlignment", &P::TextAlignment, &P::SetTextAlignment, TrpVariant(), "TrpTextAlignment");
        MrProp(t, "Transparent", &P::Transparent, &P::SetTransparent);
        MrProp(t, "Visible", &P::Visible, &P::SetVisible, TrpVariant(true));
        MrProp(t, "WordWrap", &P::WordWrap, &P::SetWordWrap, TrpVariant(false));
        // Reached by name only.
        MrUnits(t, "Height", &P::Height, &P::SetHeight);
        MrUnits(t, "Left", &P::Left, &P::SetLeft);
        MrUnits(t, "Top", &P::Top, &P::SetTop);
        MrUnits(t, "Width", &P::Width, &P::SetWidth);
        MrRead(t, "spHeight", &P::spHeight);
        MrRead(t, "spLeft", &P::spLeft);
        MrRead(t, "spTop", &P::spTop);
        MrRead(t, "spWidth", &P::spWidth);
        t.Prop(
             QStringLiteral("Text"), rtString, [](const P& p) { return TrpVariant(p.GetText()); },
             [](P& p, const TrpVariant& v) { p.SetText(v.AsString()); })
            .NotStored();
        MrProp(t, "Units", &P::Units, &P::SetUnits, TrpVariant(), "TrpUnitType");
        t.NotStored();
        MrRead(t, "Description", &P::GetDescription);
        MrValue<P>(t, "DefaultPropName", rtString, [](const P& p) { return TrpVariant(p.DefaultPropName); });
        MrValue<P>(t, "DrawComponent", rtBoolean, [](const P& p) { return TrpVariant(p.DrawComponent); });
        MrValue<P>(t, "GenerationComplete", rtBoolean,
                   [](const P& p) { return TrpVariant(p.GenerationComplete); });
        MrValue<P>(t, "LookupPipeline", rtBoolean, [](const P& p) { return TrpVariant(p.LookupPipeline); });
        MrValue<P>(t, "OutOfSpace", rtBoolean, [](const P& p) { return TrpVariant(p.OutOfSpace); });
        MrValue<P>(t, "OverFlow", rtBoolean, [](const P& p) { return TrpVariant(p.OverFlow); });
        MrRead(t, "ResetOnCompute", &P::ResetOnCompute);
        MrRead(t, "SpaceUsed", &P::SpaceUsed);
        MrValue<P>(t, "ZOrder", rtInteger, [](const P& p) { return TrpVariant(p.ZOrder); });
        // Entries of older definitions.
        t.Custom(QStringLiteral("DataSource"), nullptr, [](P& p, const TStreamValue& v) {
            // An identifier is required here, while ReportField below takes a text. Either entry
            // raises EConvertError for another kind of value.
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            p.DataSource = QString::fromLatin1(v.Bytes);
        });
        t.Custom(QStringLiteral("ReportField"), nullptr, [](P& p, const TStreamValue& v) {
            if (!v.IsText()) throw EConvertError(QStringLiteral("a text expected"));
            // Kept aside until ConvertLegacyValues passes it to SetDataField for streams before
            // version 1270.
            p.ReportField = v.Text;
        });
        MrDropped(t, "OnFormatText");
        MrDropped(t, "Region");
        MrDropped(t, "ParentDataSource");
    }
    // The table above works on a reference to this object, so its scope is closed before ownership
    // moves away.
    MrRegisterComponentClass(std::move(printable), MmPrintable);
}
