/*
 * Text components turn a caption or a pipeline field into the text of a draw command. GetValueText
 * supplies the raw text, GetText lets the handler and event subscribers change it, and
 * PropertiesToDrawCommand copies the result with its geometry and wrapped lines. The database text
 * also compares each text with the prior one: UpdateValue keeps the comparison, DecideDraw uses it
 * to hide repeats, and NewPageStarted reopens the choice on a new page. That state goes into a
 * cache record for each page, so a page made again decides as before. The reflection at the end
 * registers the custom text first, because labels and database texts take it as their parent
 * class.
 */
#include "TextComponents.h"

#include "CustomEngine.h"
#include "CustomReport.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ModelTables.h"
#include "PlainText.h"
#include "Printer.h"
#include "ReportErrors.h"

#include "Canvas.h"

#include <algorithm>
#include <climits>

// ---- TrpCustomText

TrpCustomText::TrpCustomText(TrpOwner* owner) : TrpCustomComponent(owner) {
    // TrpDBText turns auto-size off again in its own constructor. The factory makes a TrpDrawText,
    // the only kind of command that PropertiesToDrawCommand fills with text.
    SetAutoSize(true);
    SetColor(clWhite);
    DrawCommandClass = [] { return std::make_unique<TrpDrawText>(); };
}

// Groups refer to this component by name and not by pointer, so the name is cleared in each of
// them before the component goes; otherwise they would keep breaking on a name that no longer has
// an owner.
TrpCustomText::~TrpCustomText() {
    for (TrpGroup* group : BreakGroups()) group->SetBreakName(QString());
}

// The overridable source of the text: TrpDBText replaces it with the formatted field value, and
// GetText adds the handlers on top.
void TrpCustomText::GetValueText(QString& text) const {
    text = Text();
}

// Handlers run only outside reading and, in the designer, only while printing; in the other cases
// the raw text comes back. OnGetText goes first, so event subscribers receive the text it has
// already changed.
QString TrpCustomText::GetText() const {
    QString text;
    GetValueText(text);
    if (IsReading()) return text;
    if ((DesignState() & dsDesigning) && !IsPrinting()) return text;
    auto* self = const_cast<TrpCustomText*>(this);
    if (OnGetText) OnGetText(self, text);
    // The event's parameters are made only for a subscriber that takes it.
    if (!HasEventSubscriber(evGetText)) return text;
    // The parameter list refers to this local variant, so what a subscriber writes to "Text" is
    // read back from it after the call.
    TrpVariant value(text);
    TrpParamList params;
    params.AddReference(QStringLiteral("Text"), &value);
    self->SendEventNotify(self, evGetText, &params);
    return value.AsString();
}

void TrpCustomText::SetDisplayFormat(const QString& format) {
    if (format == FDisplayFormat) return;
    FDisplayFormat = format;
    Changed();
}

// Ignored while printing, so that the wrapping cannot change in the middle of a run.
void TrpCustomText::SetCharWrap(bool value) {
    if (IsPrinting()) return;
    FCharWrap = value;
    InvalidateDesignControl();
    Changed();
    NotifyBandOfChange();
}

// The band keeps the list of saved objects, and SaveOrder and SetSaveOrder work on that list. It
// is left alone during reading, when only the flag is taken.
void TrpCustomText::SetSave(bool value) {
    if (value == FSave) return;
    FSave = value;
    if (!IsReading() && Band()) Band()->SetObjectSaved(this, value);
    if (DesignState() & dsDesigning) Changed();
    NotifyBandOfChange();
}

// The order is not a field but the position in the band's save list; it is -1 without a band or
// when the component is not in the list.
int TrpCustomText::SaveOrder() const {
    const TrpBand* band = Band();
    if (!band) return -1;
    for (int index = 0; index < band->SaveCount(); ++index)
        if (band->Saves(index) == this) return index;
    return -1;
}

// During reading the band's list may be incomplete, so the value is only stored. Later it moves
// the component in the list, and only when it is marked as saved and has a band.
void TrpCustomText::SetSaveOrder(int value) {
    if (IsReading()) {
        FStoredSaveOrder = value;
        return;
    }
    TrpBand* band = Band();
    if (!FSave || !band) return;
    // Only the low 16 bits are an order; a negative one is the first place.
    int order = int16_t(value & 0xFFFF) < 0 ? 0 : value;
    // An order past the end means the last place: with 3 saved objects, 7 becomes 2. A value such
    // as 40000 is negative as 16 bits and has already become 0.
    if (order >= band->SaveCount()) order = band->SaveCount() - 1;
    if (order != SaveOrder()) band->MoveSave(this, order);
    NotifyBandOfChange();
}

void TrpCustomText::SetSaveLength(int value) {
    if (value == FSaveLength) return;
    FSaveLength = value;
    NotifyBandOfChange();
}

// Finds the groups that break on this component: those of type btCustomField whose break name
// equals its name, ignoring case. An unnamed component matches none, which keeps groups with an
// empty break name out of the result.
std::vector<TrpGroup*> TrpCustomText::BreakGroups() const {
    std::vector<TrpGroup*> groups;
    const TrpCustomReport* report = GetReport();
    if (!report || Name().isEmpty()) return groups;
    for (int index = 0; index < report->GroupCount(); ++index) {
        TrpGroup* group = report->Groups(index);
        if (group->BreakType() == btCustomField && group->BreakName().compare(Name(), Qt::CaseInsensitive) == 0)
            groups.push_back(group);
    }
    return groups;
}

// The groups must be collected before the rename, because BreakGroups matches on the current name
// and would no longer find them afterwards. When the base class refuses the name, the groups stay
// as they were.
bool TrpCustomText::SetName(const QString& name) {
    const QString old = Name();
    const std::vector<TrpGroup*> groups = BreakGroups();
    if (!TrpCustomComponent::SetName(name)) return false;
    if (!IsReading())
        for (TrpGroup* group : groups) group->ChangeBreakName(old, Name());
    return true;
}

// Fits the rectangle to the caption. With auto-size both width and height follow the text, though
// under word wrap the width is kept; without auto-size or word wrap only the height follows. With
// word wrap alone the bounds are left as they are, as they are during reading and printing.
void TrpCustomText::AdjustBounds() {
    TrpCustomComponent::AdjustBounds();
    if (IsReading() || IsPrinting() || (!AutoSize() && WordWrap())) return;
    const TrpCustomPrinter* printer = GetPrinter();
    const TrpUnitType unit = printer ? utPrinterPixels : utScreenPixels;
    std::unique_ptr<TCanvas> canvas = TrpPlainText::NewMeasuringCanvas();
    canvas->SetFont(CanvasFontOf(Font(), printer ? printer->GetPixelsPerInch().y() : ScreenPixelsPerInch));
    // One "W" gives the height of every line; the minimum of 1 keeps a font that measures as
    // nothing from producing a zero height.
    const int lineHeight = std::max(1, canvas->TextExtent(QStringLiteral("W")).height());
    const QString caption = Caption();

    int right = 0;
    int lines = 0;
    if (WordWrap()) {
        // The rectangle keeps its width; its bottom grows to the last line.
        right = int(MMThousandthsToUnits(mmWidth(), unit, 0, printer));
        TrpWrapRequest request;
        request.Text = caption;
        // The rectangle is practically bottomless, so that every line is wrapped and counted. Half
        // of INT_MAX leaves room for sums on the coordinate without overflow.
        request.Rect = QRect(QPoint(0, 0), QPoint(mmWidth(), INT_MAX / 2));
        request.Printer = printer;
        request.Font = Font();
        QStringList wrapped;
        int start = 0;
        TrpPlainText::Wrap(request, wrapped, start);
        lines = int(wrapped.size());
    } else {
        TrpTabStops tabs;
        tabs.Default = 8 * std::max(1, canvas->AverageCharWidth());
        // The pair must be replaced before the single carriage return: "a\r\nb" then gives 2
        // lines, where the other order would turn the pair into two breaks and give 3.
        const QStringList paragraphs = QString(caption).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                           .replace(u'\r', u'\n')
                                           .split(u'\n');
        for (const QString& line : paragraphs) right = std::max(right, TrpPlainText::TabbedWidth(*canvas, line, &tabs));
        lines = int(paragraphs.size());
    }
    const int measuredWidth = UnitsToMMThousandths(unit, 0, printer, right);
    // No lines at all still count as one, so an empty text keeps a height. Three lines of 16
    // pixels give 48 pixels, which are then converted to thousandths of a millimetre.
    const int measuredHeight = UnitsToMMThousandths(unit, 1, printer, double(std::max(lines, 1)) * lineHeight);
    if (!AutoSize()) {
        SetBounds(mmLeft(), mmTop(), mmWidth(), measuredHeight);
        return;
    }
    int left = mmLeft();
    // The edge or centre that the alignment names stays in place while the width changes. With
    // left 1000, width 5000 and a measured width of 3000, right alignment gives left 3000 and
    // centring gives 2000.
    switch (Alignment()) {
    case taLeftJustify:
        break;
    case taRightJustify:
        left = mmLeft() + (mmWidth() - measuredWidth);
        break;
    case taCenter:
        left = mmLeft() + (mmWidth() - measuredWidth) / 2;
        break;
    default:
        throw EDesignError(QStringLiteral("TrpCustomText.AdjustBounds: Unknown alignment type."));
    }
    SetBounds(left, mmTop(), measuredWidth, measuredHeight);
}

// A request for full justification is dropped silently and the present alignment stays; a caller
// that needs to know must read the property back.
void TrpCustomText::SetTextAlignment(TrpTextAlignment value) {
    if (value == taFullJustified) return;
    TrpCustomComponent::SetTextAlignment(value);
}

// Line height and text width depend on the font, so the bounds are measured again.
void TrpCustomText::SetFont(const TrpFont& font) {
    TrpCustomComponent::SetFont(font);
    AdjustBounds();
}

bool TrpCustomText::UsesDesignImage() const {
    return !(Transparent() && Font().Color == clWhite);
}

QString TrpCustomText::GetDescription() const {
    return UserName() + QStringLiteral(": ") + const_cast<TrpCustomText*>(this)->Caption();
}

// Fills the command at the moment of printing. A command of another class gets only the base
// properties.
void TrpCustomText::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomComponent::PropertiesToDrawCommand(command);
    auto* text = dynamic_cast<TrpDrawText*>(&command);
    if (!text) return;
    text->SetAlignment(Alignment());
    text->AutoSize = AutoSize();
    text->Color = Color();
    text->ForceJustifyLastLine = ForceJustifyLastLine();
    text->Left = PrintPosRect.left();
    text->Top = PrintPosRect.top();
    text->Width = PrintPosRect.right() - PrintPosRect.left();
    text->Height = PrintPosRect.bottom() - PrintPosRect.top();
    // GetText runs the handlers, so it is called once here, and the wrapping below uses the stored
    // result. A second call could run their side effects again or return another text.
    text->Text = GetText();
    text->SetTextAlignment(TextAlignment());
    text->Transparent = Transparent();
    text->WordWrap = WordWrap();
    text->Font = Font();
    if (WordWrap()) {
        // Wrapping works on the print position and not on the design bounds, because a band may
        // have moved or stretched the component by now.
        TrpWrapRequest request;
        request.Text = text->Text;
        request.Rect = PrintPosRect;
        request.Printer = GetPrinter();
        request.CharWrap = FCharWrap;
        request.Font = Font();
        request.AutoSize = AutoSize();
        request.Alignment = TextAlignment();
        int start = 0;
        text->WrappedText.clear();
        TrpPlainText::Wrap(request, text->WrappedText, start);
    }
    if (const TrpBand* band = Band()) text->BandSave = band->Save();
    const TrpCustomReport* report = GetReport();
    text->BandSaveNo = report ? report->ReportBandCount() : 0;
    text->TextComponent = this;
    text->ComponentSave = FSave;
    // This is -1 when the component is not in the band's save list.
    text->ComponentSaveNo = SaveOrder();
    text->SaveLength = FSaveLength;
}

// ---- TrpLabel

TrpLabel::TrpLabel(TrpOwner* owner) : TrpCustomText(owner) {
    DefaultPropName = QStringLiteral("Caption");
    DefaultPropEditType = TrpPropEditType(0);
}

QString TrpLabel::GetDefaultPropHint() const {
    return GetEngineMessage(119);
}

// The caption follows the user name only while the two are still equal: renaming Label1 to Title
// changes the caption "Label1" but leaves "Total" alone. Both old values are therefore read before
// the base class takes the new name, and the name is read back in case it was not accepted.
void TrpLabel::SetUserName(const QString& name) {
    const QString before = UserName();
    const QString caption = Caption();
    TrpCustomText::SetUserName(name);
    if (UserName() == before || IsReading()) return;
    if (caption == before) SetCaption(UserName());
}

// ---- TrpDBText

TrpDBText::TrpDBText(TrpOwner* owner) : TrpCustomText(owner) {
    SetAutoSize(false);
    CacheRecordSize = CacheSize;
    // Without this the engine's evRecordsTraversed would not be taken, and EventNotify calls
    // Compute on that event.
    AcceptEvent(evRecordsTraversed, true);
}

TrpDBText::~TrpDBText() = default;

QString TrpDBText::GetDescription() const {
    if (DataField().isEmpty()) return UserName();
    return UserName() + QStringLiteral(": ") + DataField();
}

namespace {

// True only for numeric and date kinds whose value is 0. Null, booleans and strings fall to the
// default, so the string "0" is not blanked.
bool IsZeroNumberOrDate(const TrpVariant& value) {
    switch (value.Kind()) {
    case TrpVariantKind::Byte:
    case TrpVariantKind::Word:
    case TrpVariantKind::LongWord:
    case TrpVariantKind::ShortInt:
    case TrpVariantKind::SmallInt:
    case TrpVariantKind::Integer:
    case TrpVariantKind::Int64:
    case TrpVariantKind::Single:
    case TrpVariantKind::Double:
    case TrpVariantKind::Currency:
    case TrpVariantKind::Date:
        return value.AsDouble() == 0;
    default:
        return false;
    }
}

} // namespace

// Without data the printed text is empty, while outside printing a placeholder stands in: the
// field's alias or name, or the user name when no field is set. With data, the value is read, the
// blank cases are sorted out, and the rest is formatted.
void TrpDBText::GetValueText(QString& text) const {
    auto* self = const_cast<TrpDBText*>(this);
    text.clear();
    TrpDataPipeline* pipeline = DataPipeline();
    if (!self->IsDataAvailable()) {
        if (IsPrinting()) return;
        if (DataField().isEmpty()) {
            text = UserName();
            return;
        }
        auto* custom = dynamic_cast<TrpCustomDataPipeline*>(pipeline);
        text = custom ? custom->GetFieldAlias(DataField()) : DataField();
        return;
    }
    TrpDataType type = dtString;
    // A field whose type cannot be found is treated as a string, so a missing field does not stop
    // the designer or the print.
    try {
        type = pipeline->GetFieldDataType(DataField());
    } catch (...) {
        type = dtString;
    }
    // With an OnFormat handler the default formatting runs without the display format; the handler
    // then gets the real format, the raw value and that plain text to change.
    const QString format = OnFormat ? QString() : DisplayFormat();
    TrpVariant value = TrpVariant::Null();
    try {
        value = pipeline->GetFieldValue(DataField());
    } catch (const EDataError&) {
        value = TrpVariant::Null();
    } catch (const EConvertError&) {
        value = TrpVariant::Null();
    }
    // These three cases leave the text empty and return before OnFormat, so the handler is not
    // called for them. A null number is not among them and goes on to the formatter.
    if (FBlankWhenZero && IsZeroNumberOrDate(value)) return;
    if (value.IsString() && value.AsString().isEmpty()) return;
    if ((type == dtDate || type == dtDateTime) && value.IsNull()) return;
    try {
        TrpDisplayFormat::FormatValue(format, type, value, text);
    } catch (const EConvertError&) {
        text.clear();
    }
    if (OnFormat) OnFormat(self, DisplayFormat(), type, value, text);
}

// The raw value for calculations, neither formatted nor passed through handlers. It starts as 0
// and stays so without a pipeline or field, or when the read fails.
TrpVariant TrpDBText::GetFieldValue() {
    TrpVariant value(0);
    TrpDataPipeline* pipeline = DataPipeline();
    if (!pipeline || DataField().isEmpty()) return value;
    try {
        value = pipeline->GetFieldValue(DataField());
    } catch (const EZovovuZadaruvError& error) {
        // The base error is caught, but only data errors are dealt with here; others travel on.
        // During printing the report handles the error, and outside printing the result is simply
        // 0.
        if (!dynamic_cast<const EDataError*>(&error)) throw;
        if (TrpCustomReport* report = GetReport(); report && report->Engine() && report->Engine()->Printing)
            report->HandlePrintException(error);
    } catch (const EConvertError& error) {
        if (TrpCustomReport* report = GetReport(); report && report->Engine() && report->Engine()->Printing)
            report->HandlePrintException(error);
    }
    return value;
}

// The stored caption follows what the text shows only while it is designed: outside, what it
// shows depends on the data and the locale, and a definition loaded and saved again must keep
// its bytes.
void TrpDBText::SetDisplayFormat(const QString& format) {
    TrpCustomText::SetDisplayFormat(format);
    if (IsDesigning()) SetCaption(GetText());
}

void TrpDBText::SetDataField(const QString& field) {
    // The text notifies itself of a data change, which in the designer makes Notify refresh the
    // caption for the new field.
    TrpCustomText::SetDataField(field);
    Notify(DataPipeline(), opDataChange);
}

void TrpDBText::SetUserName(const QString& name) {
    TrpCustomText::SetUserName(name);
    if (!IsReading() && IsDesigning()) SetCaption(GetText());
}

void TrpDBText::Notify(TrpCommunicator* sender, int operation) {
    TrpCustomText::Notify(sender, operation);
    if (IsDestroying() || (operation != opFreeing && operation != opDataChange)) return;
    // Only the designer shows the text as its caption; the type is asked last, a print sends
    // this at every record.
    if (!IsDesigning() || (sender && dynamic_cast<TrpDrawVariable*>(sender))) return;
    SetCaption(GetText());
}

void TrpDBText::SetBlankWhenZero(bool value) {
    if (value == FBlankWhenZero) return;
    FBlankWhenZero = value;
    Changed();
}

void TrpDBText::SetReprintOnSubsequent(bool value) {
    if (value == FReprintOnSubsequent) return;
    FReprintOnSubsequent = value;
    NotifyBandOfChange();
    Changed();
}

void TrpDBText::SetSuppressRepeatedValues(bool value) {
    if (value == FSuppressRepeatedValues) return;
    FSuppressRepeatedValues = value;
    NotifyBandOfChange();
    Changed();
}

// A break of the reset group starts the comparison afresh, so the first row of the next group
// counts as new even when its value repeats. The null check on the sender matters because
// ResetGroup may itself be null. Traversed records count only when they come from this report's
// own engine.
void TrpDBText::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpCustomText::EventNotify(sender, eventId, params);
    if (eventId == evAfterGroupBreak && sender && sender == ResetGroup()) {
        ResetValue();
        return;
    }
    if (eventId == evRecordsTraversed) {
        TrpCustomReport* report = GetReport();
        if (report && sender == report->Engine()) Compute();
    }
}

void TrpDBText::Reset() {
    TrpCustomText::Reset();
    AlreadyPrinted = false;
    // A FirstPage of -1 means that no value has been taken yet; NewPageStarted leaves the print
    // flag alone in that state.
    FirstPage = -1;
    PriorValue.clear();
    PriorValueSame = false;
    if (TrpCustomReport* report = GetReport(); report && report->Engine()) report->Engine()->AddEventNotify(this);
}

// Clears the same state as Reset but does not register with the engine again, since it happens
// within a run.
void TrpDBText::ResetValue() {
    TrpCustomText::ResetValue();
    AlreadyPrinted = false;
    FirstPage = -1;
    PriorValue.clear();
    PriorValueSame = false;
}

// UpdateValue reads the reset flag to force a change, so the flag may be cleared only afterwards.
void TrpDBText::Compute() {
    UpdateValue();
    SetResetOnCompute(false);
}

// Compares the present text with the prior one: the values A, A, B set PriorValueSame to false,
// true, false. FirstPage records the absolute page on which the present value first appeared.
void TrpDBText::UpdateValue() {
    FieldValue = GetText();
    const TrpGroup* group = ResetGroup();
    const bool keep = FSuppressRepeatedValues && !FReprintOnSubsequent && group && !group->KeptTogether();
    // GetTextState leaves "Ignore" because the cache record does not hold the prior text. Nothing
    // in this branch replaces it, so every value counts as a repeat until Reset or ResetValue
    // clears it, or the conditions above stop holding.
    if (keep && PriorValue == QLatin1String("Ignore")) {
        PriorValueSame = true;
    } else if (ResetOnCompute() || PriorValue != FieldValue) {
        PriorValue = FieldValue;
        PriorValueSame = false;
        const TrpCustomReport* report = GetReport();
        FirstPage = report ? report->AbsolutePageNo() : 0;
    } else {
        PriorValueSame = true;
    }
}

// The first matching case decides: a new value prints, as does a first record not yet printed. A
// repeat under suppression prints only with reprinting, on a page after FirstPage and once there;
// without suppression the earlier DrawComponent stands. A value first seen on page 3 thus prints
// again on page 4 once and is hidden for the following rows.
void TrpDBText::DecideDraw() {
    const TrpDataPipeline* pipeline = DataPipeline();
    const bool atFirstRecord = pipeline && pipeline->HasState(psFirstRecord);
    bool draw = false;
    if (!PriorValueSame) {
        draw = true;
    } else if (atFirstRecord && !AlreadyPrinted) {
        draw = true;
    } else if (FSuppressRepeatedValues) {
        const TrpCustomReport* report = GetReport();
        const int page = report ? report->AbsolutePageNo() : 0;
        draw = FReprintOnSubsequent && page > FirstPage && !AlreadyPrinted;
    } else {
        draw = DrawComponent;
    }
    if (draw) {
        AlreadyPrinted = true;
    } else {
        // A hidden text must also give up its space, or it would still count in the height of the
        // band.
        SetSpaceUsed(0);
        DrawComponent = false;
    }
    // Must follow the decision, which uses the old comparison. Updating now turns a value just
    // printed into a repeat for the next call.
    UpdateValue();
}

// With reprinting, the flag is cleared so that DecideDraw can show the repeated value once on the
// new page; without it, the flag is set and the repeat stays hidden.
void TrpDBText::NewPageStarted() {
    if (FirstPage != -1) AlreadyPrinted = !FReprintOnSubsequent;
}

// GetTextState must read the same fields in the same order, the two padding values included, or
// everything after them shifts. PriorValue is not stored, which is why the restore needs a marker
// in its place.
void TrpDBText::PutTextState(TrpCacheRecord& record) const {
    record.PutBoolean(DrawComponent);
    record.PutBoolean(AlreadyPrinted);
    record.PutBoolean(false); // padding
    record.PutBoolean(false);
    record.PutInteger(FirstPage);
    record.PutBoolean(PriorValueSame);
    record.PutBoolean(ResetOnCompute());
}

void TrpDBText::GetTextState(TrpCacheRecord& record) {
    DrawComponent = record.GetBoolean();
    AlreadyPrinted = record.GetBoolean();
    record.GetBoolean();
    record.GetBoolean();
    FirstPage = record.GetInteger();
    PriorValueSame = record.GetBoolean();
    SetResetOnCompute(record.GetBoolean());
    // A repeat hidden before the page was cached must stay hidden when that page is made again,
    // although the prior text is unknown. The marker makes UpdateValue treat the value as
    // unchanged.
    if (FSuppressRepeatedValues && !FReprintOnSubsequent && ResetGroup()) PriorValue = QStringLiteral("Ignore");
}

void TrpDBText::SaveToCache(int page) {
    TrpCacheRecord record(CacheSize);
    PutTextState(record);
    WriteRecord(page, record.Data());
}

void TrpDBText::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheSize);
    // Without a record for the page the present state stays untouched.
    if (ReadRecord(page, record.Data())) GetTextState(record);
}

// ---- designer menu

void TrpCustomText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomComponent::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"AutoSize", 226},
                                      {"ReprintOnOverFlow", 238},
                                      {"ShiftWithParent", 240},
                                      {"Transparent", 246},
                                      {"WordWrap", 248}});
}

void TrpDBText::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"BlankWhenZero", 227},
                                      {"DisplayFormat", 230},
                                      {"ReprintOnSubsequent", 239},
                                      {"ResetGroup", 1132},
                                      {"SuppressRepeatedValues", 245}});
}

void TrpDBText::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::UpdatePopupMenu(menu);
    menu.DisableItems({"DisplayFormat", "ResetGroup"});
}

// ---- stored form

namespace {

void MmCustomText(TrfClass& rtti) {
    TrfTable<TrpCustomText> t(rtti);
    // The parameter is declared under the same name, "Text", that GetText uses when it sends the
    // event.
    t.Event(QStringLiteral("OnGetText"), evGetText, {MmVarParam("Text", rtString)})
        .Event(QStringLiteral("OnFormat"), -1);
}

} // namespace

// Labels and database texts over their custom text.
void RegisterTextReflection() {
    using Tx = TrpCustomText;
    // The class of TrpCustomComponent is looked up by name, so it has to be registered before this
    // function runs.
    auto text = MakeCommunicatorRTTI<Tx>(QStringLiteral("TrpCustomText"),
                                         RegisteredModelClass("TrpCustomComponent"), false);
    {
        TrfTable<Tx> t(*text);
        MrProp(t, "CharWrap", &Tx::CharWrap, &Tx::SetCharWrap, TrpVariant(false));
        MrProp(t, "DisplayFormat", &Tx::DisplayFormat, &Tx::SetDisplayFormat, TrpVariant(QString()));
        MrProp(t, "Save", &Tx::Save, &Tx::SetSave, TrpVariant(false));
        MrProp(t, "SaveLength", &Tx::SaveLength, &Tx::SetSaveLength, TrpVariant(0));
        // Written from 16 bits and read sign-extended.
        t.Prop(
            QStringLiteral("SaveOrder"), rtInteger,
            [](const Tx& x) { return TrpVariant(int64_t(int16_t(x.SaveOrder()))); },
            [](Tx& x, const TrpVariant& v) { x.SetSaveOrder(int16_t(int64_t(v.AsDouble()))); },
            TrpVariant(-1));
        // Only an identifier is accepted, and it is kept as a name in OnSaveName; other value
        // types raise a conversion error.
        t.Custom(QStringLiteral("OnSave"), nullptr, [](Tx& x, const TStreamValue& v) {
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            x.OnSaveName = QString::fromLatin1(v.Bytes);
        });
    }
    // This has to come before the registration below, which moves the class out of this pointer.
    text->ReadOnlyMarks = {QStringLiteral("AutoSize")};
    const TrfClass* textClass = MrRegisterComponentClass(std::move(text), MmCustomText);
    MrRegisterComponentClass(MakeCommunicatorRTTI<TrpLabel>(QStringLiteral("TrpLabel"), textClass, true));

    using Db = TrpDBText;
    auto dbText = MakeCommunicatorRTTI<Db>(QStringLiteral("TrpDBText"), textClass, true);
    {
        TrfTable<Db> t(*dbText);
        MrProp(t, "BlankWhenZero", &Db::BlankWhenZero, &Db::SetBlankWhenZero, TrpVariant(false));
        MrProp(t, "ReprintOnSubsequent", &Db::ReprintOnSubsequent, &Db::SetReprintOnSubsequent,
               TrpVariant(false));
        MrProp(t, "SuppressRepeatedValues", &Db::SuppressRepeatedValues, &Db::SetSuppressRepeatedValues,
               TrpVariant(false));
        // The run state is given with getters only, so it can be read through reflection but not
        // set.
        MrValue<Db>(t, "AlreadyPrinted", rtBoolean, [](const Db& d) { return TrpVariant(d.AlreadyPrinted); });
        MrValue<Db>(t, "FieldValue", rtVariant, [](const Db& d) { return TrpVariant(d.FieldValue); });
        MrValue<Db>(t, "FirstPage", rtInteger, [](const Db& d) { return TrpVariant(d.FirstPage); });
        MrValue<Db>(t, "PriorValue", rtString, [](const Db& d) { return TrpVariant(d.PriorValue); });
        MrValue<Db>(t, "PriorValueSame", rtBoolean, [](const Db& d) { return TrpVariant(d.PriorValueSame); });
    }
    MrRegisterComponentClass(std::move(dbText));
}
