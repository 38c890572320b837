/*
 * Computes and formats the changing texts of a report: system values such as page number and date,
 * variables calculated on events, and the older calculated text. A TrpVariable subscribes to one
 * component for calculating and one for resetting; EventNotify turns their events into ResetValue
 * and Compute, which run the handlers, write the page's cache record again where needed and feed
 * the look-ahead list. Values pass through FormattedText on their way to the page. System
 * variables and the older text share SystemValue, and CreateReplacement turns the older text into
 * one of the two newer classes.
 */
#include "Variables.h"

#include "CustomReport.h"
#include "DateTime.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ModelTables.h"
#include "ReportErrors.h"

#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The page set and page number descriptions are composed texts and count as strings, while the
// bare page number and page count are integers.
TrpDataType VarTypeDataType(TrpVarType kind) {
    switch (kind) {
    case vtDate: return dtDate;
    case vtDateTime:
    case vtPrintDateTime: return dtDateTime;
    case vtDocumentName:
    case vtPageSet:
    case vtPageSetDesc:
    case vtPageNoDesc: return dtString;
    case vtPageCount:
    case vtPageNo: return dtInteger;
    case vtTime: return dtTime;
    }
    // Reached by a number that is none of the enumerators.
    return dtNotKnown;
}

// The value a system variable of that kind shows now for the component: the report's page
// number, page count and print date while it prints, 1 and this moment otherwise.
TrpVariant SystemValue(const TrpComponent& component, TrpVarType kind) {
    TrpCustomReport* report = component.GetReport();
    // Outside printing the report may have no page state yet, so the cases below take 1 for the
    // page number and count.
    const bool printing = report && component.IsPrinting();
    // The clock only for the kinds that show the moment (reading the local time is no small cost
    // on every page).
    const bool moment = kind == vtDate || kind == vtDateTime || kind == vtTime || kind == vtPrintDateTime;
    const QDateTime now = moment ? QDateTime::currentDateTime() : QDateTime();
    switch (kind) {
    // The whole part of the number is the day and the fraction the time of day. For 45000.75 the
    // date case gives 45000 and the time case below 0.75, which is 18:00.
    case vtDate: return TrpVariant::OfDate(double(int64_t(DateTimeToNumber(QDateTime(now.date(), QTime(0, 0))))));
    case vtDateTime: return TrpVariant::OfDate(DateTimeToNumber(now));
    // Both terms use the same moment read above; reading the clock twice could pair the time of
    // one day with the date of the next around midnight.
    case vtTime: return TrpVariant::OfDate(DateTimeToNumber(now) - double(int64_t(DateTimeToNumber(now))));
    case vtPrintDateTime: {
        const QDateTime printed = printing ? report->PrintDateTime() : QDateTime();
        // A printing report without a valid print date falls back to the current moment.
        return TrpVariant::OfDate(DateTimeToNumber(printed.isValid() ? printed : now));
    }
    // The document name depends on the report alone and so also shows while designing.
    case vtDocumentName: return TrpVariant(report ? report->PrinterSetup().DocumentName() : QString());
    case vtPageCount: return TrpVariant(printing ? report->PageCount() : 1);
    case vtPageNo: return TrpVariant(printing ? report->PageNo() : 1);
    case vtPageSet:
    case vtPageSetDesc:
    case vtPageNoDesc:
        return TrpVariant(GetSystemVariableText(kind, printing ? report->PageNo() : 1,
                                                printing ? report->PageCount() : 1, true, QDateTime(), now));
    }
    return TrpVariant::Null();
}

// The value as printed: strings as they are, the rest by the display format (a value the
// format does not take prints empty).
QString FormattedText(const QString& format, TrpDataType type, const TrpVariant& value) {
    // Null is answered before the type is looked at, so it prints empty for every type.
    if (value.IsNull()) return QString();
    // Strings bypass the display format altogether.
    if (type == dtString) return value.AsString();
    QString text;
    try {
        TrpDisplayFormat::FormatValue(format, type, value, text);
    } catch (const EConvertError&) {
        // The formatter may have written part of the text before it threw.
        text.clear();
    }
    return text;
}

} // namespace

// ---- TrpCustomVariable

void TrpCustomVariable::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomText::PropertiesToDrawCommand(command);
    // GetDataType is asked after the base has filled the command, so the type of the actual
    // variable class replaces whatever the base put there.
    command.DataType = GetDataType();
}

// ---- TrpSystemVariable

TrpSystemVariable::TrpSystemVariable(TrpOwner* owner) : TrpCustomVariable(owner) {
    CacheRecordSize = CacheSize;
    DefaultPropName = QStringLiteral("VarType");
    DefaultPropEditType = TrpPropEditType(4);
    // PropertiesToDrawCommand below looks for this class; with another command class VarType and
    // DisplayFormat would not be passed on.
    DrawCommandClass = [] { return std::make_unique<TrpDrawVar>(); };
}

void TrpSystemVariable::SetVarType(TrpVarType value) {
    FVarType = value;
    // While reading, the kind is just stored: no pass setting and no caption is touched.
    if (IsReading()) return;
    // These texts contain the total number of pages, which is known only after a whole pass.
    // Choosing another kind later does not set the report back to one pass.
    if (value == vtPageSet || value == vtPageSetDesc)
        if (TrpCustomReport* main = GetMainReport()) main->SetPassSetting(psTwoPass);
    if (IsDesigning()) {
        // The caption is a copy of the shown text and has to be renewed when the kind changes; the
        // band is told afterwards.
        SetCaption(GetText());
        Changed();
        NotifyBandOfChange();
    }
}

void TrpSystemVariable::SetDisplayFormat(const QString& format) {
    TrpCustomVariable::SetDisplayFormat(format);
    // The caption holds formatted text, so a new format must renew it while designing.
    if (IsDesigning()) SetCaption(GetText());
}

TrpVariant TrpSystemVariable::Value() const {
    return SystemValue(*this, FVarType);
}

TrpDataType TrpSystemVariable::GetDataType() const {
    return VarTypeDataType(FVarType);
}

void TrpSystemVariable::GetValueText(QString& text) const {
    const TrpVariant value = Value();
    const TrpDataType type = GetDataType();
    // With an OnFormat handler the text is first made without the format; the handler then gets
    // the real format together with that text and may replace it.
    text = FormattedText(OnFormat ? QString() : DisplayFormat(), type, value);
    if (OnFormat) OnFormat(const_cast<TrpSystemVariable*>(this), DisplayFormat(), type, value, text);
}

void TrpSystemVariable::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomVariable::PropertiesToDrawCommand(command);
    if (auto* var = dynamic_cast<TrpDrawVar*>(&command)) {
        // The command carries the kind and the format besides the text, so it has what it needs to
        // make the text anew.
        var->VarType = FVarType;
        var->DisplayFormat = DisplayFormat();
    }
}

// ---- TrpVariable

int VarEventNumber(TrpVarEventType type) {
    // Maps the chosen moment to the event number that EventNotify compares with. A group's start
    // goes by the event before its break and its end by the one after it.
    switch (type) {
    case veTraversal: return evRecordsTraversed;
    case veDataPipelineTraversal: return evTraversal;
    case vePageStart: return evStartPage;
    case vePageEnd: return evEndPage;
    case veColumnStart: return evStartColumn;
    case veColumnEnd: return evEndColumn;
    case veReportStart: return evReportBegin;
    case veReportEnd: return evReportEnd;
    case veGroupStart: return evGroupBeforeBreak;
    case veGroupEnd: return evGroupAfterBreak;
    case veGroupBeforeHeader: return evGroupBeforeHeader;
    case veGroupBeforeFooter: return evGroupBeforeFooter;
    }
    // A number outside the enumerators acts like veTraversal.
    return evRecordsTraversed;
}

TrpVariable::TrpVariable(TrpOwner* owner) : TrpCustomVariable(owner), FAsDateTime(NowAsNumber()) {
    CacheRecordSize = CacheSize;
    DefaultPropName = QStringLiteral("DataType");
    DefaultPropEditType = TrpPropEditType(4);
    DrawCommandClass = [] { return std::make_unique<TrpDrawVariable>(); };
    // The events of the default calculation and reset types have to be accepted from the start;
    // otherwise a variable whose types are never set would receive neither.
    UpdateEvents();
}

TrpVariable::~TrpVariable() {
    // Both components hold a pointer to this variable as a subscriber, which must not outlive it.
    if (FCalcComponent) FCalcComponent->RemoveEventNotify(this);
    if (FResetComponent) FResetComponent->RemoveEventNotify(this);
}

// Shared end of the setters: the variable reports its change first and then has its band react.
void TrpVariable::ValueChanged() {
    Changed();
    NotifyBandOfChange();
}

template <class T>
void TrpVariable::Store(T& field, const T& value, TrpDataType type, bool notify) {
    // Writing a typed value also switches the variable to that type: setting AsDouble on an
    // integer variable makes it a double from then on. To keep the type, use SetValue, which
    // converts instead.
    field = value;
    FDataType = type;
    if (notify) ValueChanged();
}

void TrpVariable::SetDataType(TrpDataType value) {
    // A type that sorts after dtString is not taken over and the old one stays.
    if (value <= dtString) FDataType = value;
    ValueChanged();
}

void TrpVariable::SetAsBoolean(bool value) {
    Store(FAsBoolean, value, dtBoolean);
}

void TrpVariable::SetAsChar(char value) {
    Store(FAsChar, value, dtChar);
}

void TrpVariable::SetAsCurrency(int64_t value) {
    // The amount is held as an integer count of ten-thousandths: 12.34 is 123400.
    Store(FAsCurrency, value, dtCurrency);
}

void TrpVariable::SetAsDateTime(double value) {
    Store(FAsDateTime, value, dtDateTime);
}

void TrpVariable::SetAsDouble(double value) {
    Store(FAsDouble, value, dtDouble);
}

void TrpVariable::SetAsExtended(TrpExtended value) {
    Store(FAsExtended, value, dtExtended);
}

void TrpVariable::SetAsInteger(int value) {
    // While printing, an integer assignment stores the value without notifying the band; the other
    // typed setters notify in that state too.
    Store(FAsInteger, value, dtInteger, !IsPrinting());
}

void TrpVariable::SetAsSingle(float value) {
    Store(FAsSingle, value, dtSingle);
}

void TrpVariable::SetAsString(const QString& value) {
    Store(FAsString, value, dtString);
}

TrpVariant TrpVariable::Value() const {
    // Each type family has its own field and the type picks the one to read. Fields of other types
    // may hold older values, which do not show until the type is switched.
    switch (FDataType) {
    case dtBoolean: return TrpVariant(FAsBoolean);
    case dtInteger: return TrpVariant(FAsInteger);
    case dtSingle: return TrpVariant::OfSingle(FAsSingle);
    case dtDouble: return TrpVariant(FAsDouble);
    case dtExtended: return TrpVariant(double(FAsExtended));
    case dtCurrency: return TrpVariant::OfCurrency(double(FAsCurrency) / 10000);
    case dtChar: return TrpVariant(QString(QChar::fromLatin1(FAsChar)));
    case dtString: return TrpVariant(FAsString);
    // Date, time and date-time share one field.
    case dtDate:
    case dtTime:
    case dtDateTime: return TrpVariant::OfDate(FAsDateTime);
    default: return TrpVariant();
    }
}

void TrpVariable::SetValue(const TrpVariant& value) {
    // An empty value is no assignment: the old value stays and nobody is notified.
    if (value.IsEmpty()) return;
    // Numbers round half to even, as variant conversions do.
    auto integer = [&value] { return std::nearbyint(value.AsDouble()); };
    switch (FDataType) {
    case dtBoolean: FAsBoolean = value.AsBoolean(); break;
    case dtInteger: {
        const double number = integer();
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well. The test must precede the conversion, since converting a double outside the int
        // range is undefined.
        if (!(number >= INT32_MIN && number <= INT32_MAX))
            throw EConvertError(QStringLiteral("The value %1 is no integer.").arg(value.AsString()));
        FAsInteger = int(number);
        break;
    }
    case dtSingle: FAsSingle = float(value.AsDouble()); break;
    case dtDouble: FAsDouble = value.AsDouble(); break;
    case dtExtended: FAsExtended = TrpExtended(value.AsDouble()); break;
    case dtCurrency: {
        // 1.23456 becomes 12345.6 and is rounded to 12346, that is 1.2346.
        const double scaled = std::nearbyint(value.AsDouble() * 10000);
        // The limit lies a little below the largest 64-bit integer, about 9.22e18, so the cast
        // below cannot overflow; NaN is refused too.
        if (!(std::fabs(scaled) < 9.2e18))
            throw EConvertError(QStringLiteral("The value %1 is no currency amount.").arg(value.AsString()));
        FAsCurrency = int64_t(scaled);
        break;
    }
    case dtChar: {
        const QString text = value.AsString();
        // The first character counts. An empty text, or a character outside Latin-1, gives 0.
        FAsChar = text.isEmpty() ? char(0) : text.at(0).toLatin1();
        break;
    }
    case dtString: FAsString = value.AsString(); break;
    case dtDate:
    case dtTime:
    case dtDateTime: FAsDateTime = value.AsDateTime(); break;
    // Types without a field of their own store nothing and send no notice.
    default: return;
    }
    ValueChanged();
}

void TrpVariable::SetText(const QString& text) {
    // This also turns the variable into a string variable, before the base class takes the text.
    SetAsString(text);
    TrpCustomVariable::SetText(text);
}

void TrpVariable::UpdateEvents() {
    // Both old events are switched off before either new one is switched on. Handling them in turn
    // could switch off an event the other role has just asked for, for example when the new
    // calculation event equals the old reset event.
    AcceptEvent(FCalcEvent, false);
    AcceptEvent(FResetEvent, false);
    FCalcEvent = VarEventNumber(FCalcType);
    FResetEvent = VarEventNumber(FResetType);
    AcceptEvent(FCalcEvent, true);
    AcceptEvent(FResetEvent, true);
}

void TrpVariable::SetCalcType(TrpVarEventType value) {
    FCalcType = value;
    // The accepted events follow the type, so they are renewed before the change is announced.
    UpdateEvents();
    ValueChanged();
}

void TrpVariable::SetResetType(TrpVarEventType value) {
    FResetType = value;
    UpdateEvents();
    ValueChanged();
}

void TrpVariable::SetCalcComponent(TrpCommunicator* component) {
    // One subscription can serve both roles. If the old component is also the reset component it
    // must stay subscribed, or the resets would stop coming.
    if (FCalcComponent && FCalcComponent != FResetComponent) FCalcComponent->RemoveEventNotify(this);
    FCalcComponent = component;
    if (component) component->AddEventNotify(this);
    ValueChanged();
}

void TrpVariable::SetResetComponent(TrpCommunicator* component) {
    // The mirror of SetCalcComponent: a component still used for calculating keeps its
    // subscription.
    if (FResetComponent && FResetComponent != FCalcComponent) FResetComponent->RemoveEventNotify(this);
    FResetComponent = component;
    if (component) component->AddEventNotify(this);
    ValueChanged();
}

// The order is not kept in the variable: it is the position in the band's list of variables, and
// -1 without a band or when the band does not list it.
int TrpVariable::CalcOrder() const {
    const TrpBand* band = Band();
    if (!band) return -1;
    for (int index = 0; index < band->VariableCount(); ++index)
        if (band->Variables(index) == this) return index;
    return -1;
}

void TrpVariable::SetCalcOrder(int value) {
    // While reading, the number is only remembered and nothing in the band moves.
    if (IsReading()) {
        FStoredCalcOrder = value;
        return;
    }
    TrpBand* band = Band();
    const int current = CalcOrder();
    // Without a place in a band's list there is nothing to move.
    if (!band || current < 0) return;
    // Only the low 16 bits are an order; a negative one is the first place.
    int order = int16_t(value & 0xFFFF) < 0 ? 0 : value;
    // 40000 is negative as a 16-bit number and has become 0 above; 10 in a band of 4 variables
    // becomes 3.
    if (order >= band->VariableCount()) order = band->VariableCount() - 1;
    if (order != current) band->MoveVariable(current, order);
    ValueChanged();
}

QString TrpVariable::GetEventOrderKey() const {
    const TrpBand* band = Band();
    // The order is padded to 8 places so that comparing keys as text agrees with the numbers: 2
    // sorts before 10, because a space sorts before a digit.
    return (band ? band->GetSortKey() : QString()) + QStringLiteral("%1").arg(CalcOrder(), 8);
}

void TrpVariable::SetLookAhead(bool value) {
    // The choice is fixed during a run, since the list was or was not created when the report
    // started.
    if (IsPrinting()) return;
    FLookAhead.Wanted = value;
    // Values can be printed ahead only when an earlier pass has recorded them. Switching
    // look-ahead off leaves the pass setting as it is.
    if (!IsReading() && value)
        if (TrpCustomReport* main = GetMainReport()) main->SetPassSetting(psTwoPass);
    ValueChanged();
}

void TrpVariable::SetUserName(const QString& name) {
    TrpCustomVariable::SetUserName(name);
    // The name is read back after the base has set it, so caption and stored name agree.
    SetCaption(UserName());
}

void TrpVariable::SetDisplayFormat(const QString& format) {
    TrpCustomVariable::SetDisplayFormat(format);
    if (IsDesigning()) SetCaption(GetText());
}

void TrpVariable::GetValueText(QString& text) const {
    // In the designer a variable shows its name, for it has no calculated value yet.
    if (IsDesigning()) {
        text = UserName();
        return;
    }
    // Types that sort after dtString have no value field and print as an empty text.
    const TrpVariant value = FDataType > dtString ? TrpVariant(QString()) : Value();
    // As with system variables, a handler receives the text made without the format and the format
    // beside it.
    text = FormattedText(OnFormat ? QString() : DisplayFormat(), FDataType, value);
    if (OnFormat) OnFormat(const_cast<TrpVariable*>(this), DisplayFormat(), FDataType, value, text);
}

void TrpVariable::ResolveDataPipelineName(const std::vector<TrpDataPipeline*>& pipelines) {
    TrpCustomVariable::ResolveDataPipelineName(pipelines);
    // Finds the first pipeline of that name, case ignored. Null entries are skipped, and an empty
    // name never matches an unnamed pipeline.
    auto named = [&pipelines](const QString& name) -> TrpDataPipeline* {
        if (name.isEmpty()) return nullptr;
        for (TrpDataPipeline* pipeline : pipelines)
            if (pipeline && pipeline->Name().compare(name, Qt::CaseInsensitive) == 0) return pipeline;
        return nullptr;
    };
    // A component already set, such as a group reference, takes precedence over the stored
    // pipeline name. Binding goes through the setter so that the variable also subscribes.
    if (!FCalcComponent)
        if (TrpDataPipeline* pipeline = named(CalcDataPipelineName)) SetCalcComponent(pipeline);
    if (!FResetComponent)
        if (TrpDataPipeline* pipeline = named(ResetDataPipelineName)) SetResetComponent(pipeline);
}

void TrpVariable::Notify(TrpCommunicator* sender, int operation) {
    TrpCustomVariable::Notify(sender, operation);
    if (operation != opFreeing) return;
    // One object may be both: neither reference may outlive it.
    if (sender == FCalcComponent) FCalcComponent = nullptr;
    if (sender == FResetComponent) FResetComponent = nullptr;
}

void TrpVariable::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpCustomVariable::EventNotify(sender, eventId, params);
    // Reset comes before calculation. When both follow the same event of the same component, the
    // value is cleared and then computed anew; the other way round the fresh result would be wiped
    // out.
    if (sender == FResetComponent && eventId == FResetEvent) ResetValue();
    if (sender == FCalcComponent && eventId == FCalcEvent) Compute();
}

// Finds the component that sends the events of this type: the engine for record traversal and for
// the report's start and end, the report for pages and columns. Without a report the target is
// null, which ends the old link.
void TrpVariable::Retarget(TrpVarEventType type, bool calc) {
    TrpCustomReport* report = GetReport();
    TrpCommunicator* target = nullptr;
    switch (type) {
    case veTraversal:
    case veReportStart:
    case veReportEnd: target = report ? report->Engine() : nullptr; break;
    case vePageStart:
    case vePageEnd:
    case veColumnStart:
    case veColumnEnd: target = report; break;
    default: return; // a pipeline or a group stays as chosen
    }
    // An unchanged target is left alone, which spares a needless change notice.
    if (calc && target != FCalcComponent) SetCalcComponent(target);
    if (!calc && target != FResetComponent) SetResetComponent(target);
}

void TrpVariable::ClearValues() {
    FAsBoolean = false;
    FAsChar = 0;
    FAsCurrency = 0;
    // The date starts at the current moment, as in the constructor, and not at zero.
    FAsDateTime = NowAsNumber();
    FAsDouble = 0;
    FAsExtended = 0;
    FAsInteger = 0;
    FAsSingle = 0;
    FAsString.clear();
}

void TrpVariable::Reset() {
    TrpCustomVariable::Reset();
    // Events and components are brought in line with the two types before the values are cleared,
    // so a run starts with the right subscriptions even when the types were set while there was no
    // report.
    UpdateEvents();
    Retarget(FCalcType, true);
    Retarget(FResetType, false);
    ClearValues();
}

// Lets first the handler and then the subscribers of the event change the value through a variant.
void TrpVariable::RunHandler(const std::function<void(TrpVariable*, TrpVariant&)>& handler, int eventId,
                             const QString& name) {
    if (handler) {
        TrpVariant current = Value();
        const TrpVariant before = current;
        handler(this, current);
        // Written back only when the variant changed. A handler that assigns a typed value on the
        // variable itself leaves the variant alone, and storing the old copy would undo that
        // assignment.
        if (!(current == before)) SetValue(current);
    }
    // Read again, so that the subscribers start from what the handler left.
    TrpVariant current = Value();
    const TrpVariant before = current;
    TrpParamList params;
    // The parameter refers to the local variant, so a subscriber's assignment shows in the
    // comparison below.
    params.AddReference(name, &current);
    SendEventNotify(this, eventId, &params);
    if (!(current == before)) SetValue(current);
}

void TrpVariable::SaveAfterPageEnd(TrpVarEventType type) {
    // Needed when the page was saved before its end event changed the value: the record is then
    // written again. For other event types the saved record stands.
    if (!JustSaved || (type != vePageEnd && type != veColumnEnd)) return;
    JustSaved = false;
    if (TrpCustomReport* main = GetMainReport()) SaveToCache(main->AbsolutePageNo());
}

void TrpVariable::ResetValue() {
    TrpCustomVariable::ResetValue();
    // The fields are cleared first, so an OnReset handler that sets nothing leaves zero, and one
    // that sets 100 lets the next sum start at 100.
    ClearValues();
    RunHandler(OnReset, evVariableReset, QStringLiteral("Value"));
    SaveAfterPageEnd(FResetType);
}

void TrpVariable::Compute() {
    // Events arriving outside printing, for instance while designing, calculate nothing.
    if (!IsPrinting()) return;
    // The older handler gets no variant and has to assign through the variable. It runs only when
    // OnCalc is not set.
    if (!OnCalc && OldOnCalc) OldOnCalc(this);
    RunHandler(OnCalc, evVariableCalc, QStringLiteral("Value"));
    SaveAfterPageEnd(FCalcType);
    // Recorded last, so the list gets the text of the value just computed. A recording look-ahead
    // has a list, so List is not null here.
    if (FLookAhead.IsRecording())
        FLookAhead.List()->Record(GetLookAheadKey(), GetTraversalCount(), GetText());
}

// ---- Look-ahead

QString TrpVariable::GetLookAheadKey() const {
    // The key names the stretch between two resets, because a value grows within one such stretch.
    // For a total reset at group end in break 3, every value up to the next break goes under break
    // 3, column 0.
    const TrpCustomReport* report = GetReport();
    int breakNo = 0;
    switch (FResetType) {
    case veTraversal: breakNo = GetTraversalCount(); break;
    case veDataPipelineTraversal:
        // Another component than a pipeline leaves the break number at 0.
        if (const auto* pipeline = dynamic_cast<const TrpDataPipeline*>(FResetComponent))
            breakNo = pipeline->TraversalCount();
        break;
    case vePageStart:
    case vePageEnd:
    case veColumnStart:
    case veColumnEnd: breakNo = report ? report->AbsolutePageNo() : 0; break;
    case veReportStart:
    // A value reset per report has a single stretch and keeps break number 0.
    case veReportEnd: break;
    case veGroupStart:
    case veGroupEnd:
    case veGroupBeforeHeader:
    case veGroupBeforeFooter:
        if (const auto* group = dynamic_cast<const TrpGroup*>(FResetComponent)) breakNo = group->BreakNo();
        break;
    }
    // The column takes part for column resets alone: columns 1 and 2 of page 5 then get keys of
    // their own, while a page total keeps one key across its columns.
    const bool column = FResetType == veColumnStart || FResetType == veColumnEnd;
    return LookAheadKey(breakNo, column && report ? report->CurrentColumn() : 0);
}

int TrpVariable::GetTraversalCount() const {
    // The calculation's own pipeline gives the count where there is one, and the band's order is
    // the substitute.
    if (const auto* pipeline = dynamic_cast<const TrpDataPipeline*>(FCalcComponent)) return pipeline->TraversalCount();
    return BandTraversalCount(*this);
}

void TrpVariable::ReportStarting() {
    TrpCustomVariable::ReportStarting();
    // Start also drops the list of the previous run, so it has to be called even when look-ahead
    // is off.
    if (!FLookAhead.Start()) return;
    // An active look-ahead subscribes to the engine as well, whichever components the calculation
    // and the reset follow.
    if (TrpCustomReport* report = GetReport(); report && report->Engine()) report->Engine()->AddEventNotify(this);
}

void TrpVariable::BandNotify() {
    TrpCustomVariable::BandNotify();
    // Recorded texts stay in the list for the second pass, but later events no longer change them.
    FLookAhead.Release();
}

void TrpVariable::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomVariable::PropertiesToDrawCommand(command);
    // The key is taken at the moment of printing, so a header printed in break 3 asks for the
    // value of break 3. Without a list the command keeps the text the base gave it.
    if (FLookAhead.List()) FLookAhead.FillDrawCommand(command, GetLookAheadKey());
}

void TrpVariable::SaveToCache(int page) {
    // Zeros fill the gaps between the fixed offsets. The layout is four one-byte values from 0,
    // currency at 8, integer at 16, date at 24, double at 32, extended at 40 and single at 52;
    // RestoreFromCache reads the same places, so the two must change together.
    QByteArray record(CacheSize, '\0');
    char* data = record.data();
    data[0] = DrawComponent ? 1 : 0;
    data[1] = ResetOnCompute() ? 1 : 0;
    data[2] = FAsBoolean ? 1 : 0;
    data[3] = FAsChar;
    // The byte order is fixed and does not depend on the processor.
    qToLittleEndian(FAsCurrency, data + 8);
    qToLittleEndian(int32_t(FAsInteger), data + 16);
    // The bit pattern is stored and not a converted number, so the value comes back exactly.
    qToLittleEndian(std::bit_cast<uint64_t>(FAsDateTime), data + 24);
    qToLittleEndian(std::bit_cast<uint64_t>(FAsDouble), data + 32);
    // At most 10 bytes, 40 to 49, so the copy ends before the single at 52; a smaller type copies
    // its own size.
    std::memcpy(data + 40, &FAsExtended, std::min<size_t>(10, sizeof FAsExtended));
    qToLittleEndian(std::bit_cast<uint32_t>(FAsSingle), data + 52);
    WriteRecord(page, record);
    // Tells SaveAfterPageEnd that a page-end event arriving now comes after the save.
    JustSaved = true;
}

void TrpVariable::RestoreFromCache(int page) {
    QByteArray record(CacheSize, '\0');
    // Without a record for the page the current values stay as they are.
    if (!ReadRecord(page, record)) return;
    const char* data = record.constData();
    DrawComponent = data[0] != 0;
    SetResetOnCompute(data[1] != 0);
    // The fields are written directly and not through the setters, which would switch the data
    // type and notify the band.
    FAsBoolean = data[2] != 0;
    FAsChar = data[3];
    FAsCurrency = qFromLittleEndian<int64_t>(data + 8);
    FAsInteger = qFromLittleEndian<int32_t>(data + 16);
    FAsDateTime = std::bit_cast<double>(qFromLittleEndian<uint64_t>(data + 24));
    FAsDouble = std::bit_cast<double>(qFromLittleEndian<uint64_t>(data + 32));
    // Cleared first, because the copy may cover fewer bytes than the type has.
    FAsExtended = 0;
    std::memcpy(&FAsExtended, data + 40, std::min<size_t>(10, sizeof FAsExtended));
    FAsSingle = std::bit_cast<float>(qFromLittleEndian<uint32_t>(data + 52));
}

// ---- TrpCalc

namespace {

// Matches the table of the system variables, with custom texts counted as strings.
TrpDataType CalcTypeDataType(TrpCalcType kind) {
    switch (kind) {
    case ctDate: return dtDate;
    case ctDateTime:
    case ctPrintDateTime: return dtDateTime;
    case ctPageCount:
    case ctPageNo: return dtInteger;
    case ctPageSet:
    case ctPageSetDesc:
    case ctPageNoDesc:
    case ctCustom: return dtString;
    case ctTime: return dtTime;
    }
    // Unlike the table for system variables, an unlisted number counts as a string.
    return dtString;
}

} // namespace

TrpCalc::TrpCalc(TrpOwner* owner) : TrpCustomText(owner), AsDateTime(NowAsNumber()) {
    CacheRecordSize = CacheSize;
    DrawCommandClass = [] { return std::make_unique<TrpDrawCalc>(); };
    DefaultPropName = QStringLiteral("CalcType");
    DefaultPropEditType = TrpPropEditType(4);
}

void TrpCalc::SetCalcType(TrpCalcType value) {
    FCalcType = value;
    // While reading, the custom type is left alone, since it is a property of its own in the
    // definition; afterwards it follows the kind.
    if (IsReading()) return;
    FCustomType = CalcTypeDataType(value);
    if (IsDesigning()) {
        SetCaption(GetText());
        Changed();
    }
}

void TrpCalc::ConvertLegacyValues(int version) {
    TrpCustomText::ConvertLegacyValues(version);
    // For definitions below version 3000 the type is derived from the kind, whatever was read for
    // it.
    if (version < 3000) FCustomType = CalcTypeDataType(FCalcType);
}

void TrpCalc::SetCustomType(TrpDataType value) {
    // Outside reading, the type is free for custom texts alone; for the other kinds SetCalcType
    // has fixed it.
    if (IsReading() || FCalcType == ctCustom) FCustomType = value;
}

void TrpCalc::SetDisplayFormat(const QString& format) {
    TrpCustomText::SetDisplayFormat(format);
    if (IsDesigning()) SetCaption(GetText());
}

void TrpCalc::SetText(const QString& text) {
    // The text of a system kind is computed, so an assignment to it is ignored.
    if (FCalcType != ctCustom) return;
    AsString = text;
    // An assigned text makes this a string value, so Value reads AsString from now on.
    FCustomType = dtString;
    TrpCustomText::SetText(text);
}

TrpVariant TrpCalc::Value() const {
    // This test relies on ctCustom being the last kind; a number above it gives null.
    if (FCalcType > ctCustom) return TrpVariant::Null();
    // Translated to the kinds of TrpSystemVariable, so both classes show the same value.
    if (FCalcType != ctCustom) return SystemValue(*this, CalcTypeToVarType(FCalcType));
    switch (FCustomType) {
    case dtBoolean: return TrpVariant(AsBoolean);
    case dtDate:
    case dtTime:
    case dtDateTime: return TrpVariant::OfDate(AsDateTime);
    case dtInteger: return TrpVariant(AsInteger);
    case dtDouble: return TrpVariant(AsDouble);
    case dtString: return TrpVariant(AsString);
    // A type without a field here reads as an empty text.
    default: return TrpVariant(QString());
    }
}

void TrpCalc::GetValueText(QString& text) const {
    text.clear();
    if (FCalcType > ctCustom) return;
    if (FCalcType == ctCustom && IsDesigning()) {
        // A fixed placeholder for the designer, where nothing has been calculated.
        text = QStringLiteral("Custom");
        return;
    }
    const TrpVariant value = Value();
    // For the page texts the type is forced to string, because a definition that was read may
    // carry another type, and the display format must not be applied to a text.
    const bool pageText = FCalcType == ctPageSet || FCalcType == ctPageSetDesc || FCalcType == ctPageNoDesc;
    const TrpDataType type = pageText ? dtString : FCustomType;
    text = FormattedText(OnFormat ? QString() : DisplayFormat(), type, value);
    if (OnFormat) OnFormat(const_cast<TrpCalc*>(this), DisplayFormat(), FCustomType, value, text);
}

void TrpCalc::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomText::PropertiesToDrawCommand(command);
    if (auto* calc = dynamic_cast<TrpDrawCalc*>(&command)) {
        calc->CalcType = FCalcType;
        calc->DataType = FCustomType;
    }
}

void TrpCalc::Compute() {
    // The system kinds are computed when their value is read and need no step here.
    if (FCalcType != ctCustom || !IsPrinting()) return;
    // A pending reset is carried out once, before the handler, so that a running sum starts again
    // with the current record.
    if (ResetOnCompute()) {
        ResetValue();
        SetResetOnCompute(false);
    }
    if (OnCalc) OnCalc(this);
}

void TrpCalc::ResetValue() {
    TrpCustomText::ResetValue();
    AsBoolean = false;
    AsInteger = 0;
    AsDouble = 0;
    AsString.clear();
    AsDateTime = NowAsNumber();
}

void TrpCalc::SaveToCache(int page) {
    // The record is written in sequence, without offsets, so RestoreFromCache has to read the same
    // kinds in the same order.
    TrpCacheRecord record(CacheSize);
    record.PutBoolean(DrawComponent);
    record.PutBoolean(AsBoolean);
    record.PutBoolean(false); // padding up to byte 8
    record.PutBoolean(false);
    record.PutInteger(0);
    // The 64-bit slot carries the bit pattern of the double, and reading it back reverses the
    // cast.
    record.PutBookmark(std::bit_cast<int64_t>(AsDateTime));
    record.PutInteger(AsInteger);
    record.PutInteger(0); // padding
    record.PutBookmark(std::bit_cast<int64_t>(AsDouble));
    WriteRecord(page, record.Data());
}

void TrpCalc::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheSize);
    // A page without a record leaves the values untouched.
    if (!ReadRecord(page, record.Data())) return;
    DrawComponent = record.GetBoolean();
    AsBoolean = record.GetBoolean();
    // The filler values are read and dropped to move on to the next real one; leaving one out
    // would shift everything after it.
    record.GetBoolean();
    record.GetBoolean();
    record.GetInteger();
    AsDateTime = std::bit_cast<double>(record.GetBookmark());
    AsInteger = record.GetInteger();
    record.GetInteger();
    AsDouble = std::bit_cast<double>(record.GetBookmark());
}

// Builds the newer component that stands for this text and passes its ownership to the caller: a
// variable for custom texts, a system variable for the rest. The kind is set first and the common
// text settings follow.
std::unique_ptr<TrpComponent> TrpCalc::CreateReplacement(TrpOwner* owner) const {
    std::unique_ptr<TrpCustomText> made;
    if (FCalcType == ctCustom) {
        auto variable = std::make_unique<TrpVariable>(owner);
        // A type after dtString is refused by SetDataType, and the variable then keeps the type it
        // was created with.
        variable->SetDataType(FCustomType);
        made = std::move(variable);
    } else {
        auto system = std::make_unique<TrpSystemVariable>(owner);
        system->SetVarType(CalcTypeToVarType(FCalcType));
        made = std::move(system);
    }
    made->SetAlignment(Alignment());
    made->SetAutoSize(AutoSize());
    made->SetColor(Color());
    // An empty format is not copied, so the new component keeps its own.
    if (!DisplayFormat().isEmpty()) made->SetDisplayFormat(DisplayFormat());
    made->SetFont(Font());
    made->SetTransparent(Transparent());
    made->SetWordWrap(WordWrap());
    return made;
}

// ---- designer menu

void TrpCustomVariable::CreatePopupMenu(TrpPopupMenu& menu) {
    // The inherited items are created first and this class adds its own to the settings group; the
    // overrides below follow the same order.
    TrpCustomText::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"DisplayFormat", 230}, {"LookAhead", 1131}});
}

void TrpCustomVariable::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::UpdatePopupMenu(menu);
    menu.DisableItems({"DisplayFormat"});
    // The handler captures this component, so the menu must not call it after the component is
    // gone.
    menu.SetHandler(QStringLiteral("LookAhead"), [this] { ToggleLookAhead(); });
    // A class without look-ahead has no switch to show.
    if (TrpPopupItem* item = menu.FindItem(QStringLiteral("LookAhead")); item && !item->Checkable)
        item->Visible = false;
}

void TrpVariable::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomVariable::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"Calculations", 228}, {"Timing", 689}});
}

void TrpVariable::UpdatePopupMenu(TrpPopupMenu& menu) {
    // The base decides about the look-ahead item first; this class then settles its own two.
    TrpCustomVariable::UpdatePopupMenu(menu);
    // Shown only with a calculations dialog, which the engine's forms do not offer.
    if (TrpPopupItem* item = menu.FindItem(QStringLiteral("Calculations"))) item->Visible = false;
    menu.DisableItems({"Timing"});
}

void TrpCalc::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"DisplayFormat", 230}});
}

void TrpCalc::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomText::UpdatePopupMenu(menu);
    menu.DisableItems({"DisplayFormat"});
}

// ---- stored form

namespace {

// Adds events, further typed values and a method to the variable's class entry.
void MmVariable(TrfClass& rtti) {
    using V = TrpVariable;
    TrfTable<V> t(rtti);
    t.Event(QStringLiteral("OnCalc"), evVariableCalc, {MmVarParam("Value", rtVariant)})
        .Event(QStringLiteral("OnReset"), evVariableReset, {MmVarParam("Value", rtVariant)})
        .Event(QStringLiteral("OldOnCalc"), -1);
    // The typed values the table does not hold already; the date and the time read the same
    // date-time value.
    MmReadWrite<V>(
        t, "AsChar", rtChar,
        [](const V& v) {
            // Character 0 stands for no character and reads as an empty text; the setter below
            // turns an empty text back into 0.
            return TrpVariant(v.AsChar() ? QString(QChar::fromLatin1(v.AsChar())) : QString());
        },
        [](V& v, const TrpVariant& value) {
            const QString text = value.AsString();
            v.SetAsChar(text.isEmpty() ? char(0) : text.at(0).toLatin1());
        });
    // Writing here rounds halves away from zero: a scaled 2.5 becomes 3, where SetValue gives 2.
    MmReadWrite<V>(
        t, "AsCurrency", rtCurrency,
        [](const V& v) { return TrpVariant::OfCurrency(double(v.AsCurrency()) / 10000.0); },
        [](V& v, const TrpVariant& value) { v.SetAsCurrency(std::llround(value.AsDouble() * 10000.0)); });
    MmReadWrite<V>(
        t, "AsDate", rtDate, [](const V& v) { return TrpVariant::OfDate(v.AsDateTime()); },
        [](V& v, const TrpVariant& value) { v.SetAsDate(value.AsDateTime()); });
    MmReadWrite<V>(
        t, "AsTime", rtTime, [](const V& v) { return TrpVariant::OfDate(v.AsDateTime()); },
        [](V& v, const TrpVariant& value) { v.SetAsTime(value.AsDateTime()); });
    MmReadWrite<V>(
        t, "AsExtended", rtExtended, [](const V& v) { return TrpVariant(double(v.AsExtended())); },
        [](V& v, const TrpVariant& value) { v.SetAsExtended(TrpExtended(value.AsDouble())); });
    t.Method(QStringLiteral("SaveToCache"), {MmParam("aCachePageNo", rtInteger)},
             [](V& v, TrpParamList& params) {
                 // The number is checked as a double before it is cut to int: 3.5, -1 and NaN are
                 // refused, and the upper limit of 1e9 fits an int.
                 const double page = params.Value(QStringLiteral("aCachePageNo")).AsDouble();
                 if (page != std::trunc(page) || page < 0 || page > 1e9)
                     throw EConvertError(QStringLiteral("No page %1")
                                             .arg(params.Value(QStringLiteral("aCachePageNo")).AsString()));
                 v.SaveToCache(int(page));
             });
}

} // namespace

// Variables, system variables and the calculated text of older definitions.
void RegisterVariableReflection() {
    using Sv = TrpSystemVariable;
    // The text class must be registered already, as it is the parent of two of the entries below.
    const TrfClass* textClass = RegisteredModelClass("TrpCustomText");
    auto customVariable =
        MakeCommunicatorRTTI<TrpCustomVariable>(QStringLiteral("TrpCustomVariable"), textClass, false);
    // Registered before the two concrete classes, which need the returned entry as their parent.
    const TrfClass* customVariableClass = MrRegisterComponentClass(std::move(customVariable));
    auto systemVariable =
        MakeCommunicatorRTTI<Sv>(QStringLiteral("TrpSystemVariable"), customVariableClass, true);
    {
        TrfTable<Sv> t(*systemVariable);
        MrProp(t, "VarType", &Sv::VarType, &Sv::SetVarType, TrpVariant(), "TrpVarType");
        systemVariable->ReadOnlyMarks = {QStringLiteral("VarType")};
    }
    MrRegisterComponentClass(std::move(systemVariable));

    using Va = TrpVariable;
    auto variable = MakeCommunicatorRTTI<Va>(QStringLiteral("TrpVariable"), customVariableClass, true);
    {
        TrfTable<Va> t(*variable);
        // This and the following rows give the default that belongs to each property; CalcOrder
        // has none.
        MrProp(t, "DataType", &Va::DataType, &Va::SetDataType, TrpVariant(int64_t(dtString)), "TrpDataType");
        MrProp(t, "CalcOrder", &Va::CalcOrder, &Va::SetCalcOrder);
        MrProp(t, "CalcType", &Va::CalcType, &Va::SetCalcType, TrpVariant(int64_t(veTraversal)),
               "TrpVarEventType");
        MrProp(t, "ResetType", &Va::ResetType, &Va::SetResetType, TrpVariant(int64_t(veReportEnd)),
               "TrpVarEventType");
        MrProp(t, "LookAhead", &Va::LookAhead, &Va::SetLookAhead, TrpVariant(false));
        // A group is stored as a reference; a pipeline by its name.
        const auto component = [](const char* name, TrpCommunicator* (Va::*get)() const,
                                  void (Va::*set)(TrpCommunicator*), QString Va::*pipelineName,
                                  TrfClass& rtti) {
            // The reference getter hands out groups only: a pipeline answers null here and is
            // stored by the name property added below.
            MrReference<Va, TrpGroup>(
                rtti, name, "TrpCommunicator",
                [get](const Va& v) -> TrpCommunicator* { return dynamic_cast<TrpGroup*>((v.*get)()); },
                [set](Va& v, TrpGroup* g) { (v.*set)(g); });
            // By name: whatever component it follows, a group or a pipeline.
            rtti.Properties.back().GetObject = [get](const void* o) {
                return (static_cast<const Va*>(o)->*get)();
            };
            // Properties.back() still means the reference just added, so both replacements must be
            // made before the name property is appended.
            rtti.Properties.back().SetObject = [set](void* o, TrpCommunicator* c) {
                (static_cast<Va*>(o)->*set)(c);
            };
            // The second property of the pair, for example CalcComponentPipelineName.
            TrfProperty p;
            p.Name = QString::fromLatin1(name) + QStringLiteral("PipelineName");
            p.DataType = rtString;
            p.Default = TrpVariant(QString());
            p.Get = [get, pipelineName](const void* o) {
                const Va& v = *static_cast<const Va*>(o);
                const auto* pipeline = dynamic_cast<const TrpDataPipeline*>((v.*get)());
                // A pipeline already bound gives its present name, so a renamed pipeline is stored
                // correctly; otherwise the name that was read is kept.
                return TrpVariant(pipeline ? pipeline->Name() : v.*pipelineName);
            };
            // The name is just noted here, as the pipeline may not be known yet.
            // ResolveDataPipelineName binds it later.
            p.Set = [pipelineName](void* o, const TrpVariant& value) {
                static_cast<Va*>(o)->*pipelineName = value.AsString();
            };
            rtti.Properties.push_back(std::move(p));
        };
        component("CalcComponent", &Va::CalcComponent, &Va::SetCalcComponent, &Va::CalcDataPipelineName,
                  *variable);
        component("ResetComponent", &Va::ResetComponent, &Va::SetResetComponent, &Va::ResetDataPipelineName,
                  *variable);
        // The typed values are results of a run and stay out of the definition. Their setters also
        // switch DataType, so loading them would overrule the stored type.
        MrProp(t, "AsBoolean", &Va::AsBoolean, &Va::SetAsBoolean);
        t.NotStored();
        MrProp(t, "AsDateTime", &Va::AsDateTime, &Va::SetAsDateTime);
        t.NotStored();
        MrProp(t, "AsDouble", &Va::AsDouble, &Va::SetAsDouble);
        t.NotStored();
        MrProp(t, "AsInteger", &Va::AsInteger, &Va::SetAsInteger);
        t.NotStored();
        MrProp(t, "AsSingle", &Va::AsSingle, &Va::SetAsSingle);
        t.NotStored();
        MrProp(t, "AsString", &Va::AsString, &Va::SetAsString);
        t.NotStored();
        // Value converts to the variable's present type, whereas the typed properties above change
        // it.
        t.Prop(
             QStringLiteral("Value"), rtVariant, [](const Va& v) { return v.Value(); },
             [](Va& v, const TrpVariant& value) { v.SetValue(value); })
            .NotStored();
    }
    // MmVariable goes along to supply the events and the remaining typed values.
    MrRegisterComponentClass(std::move(variable), MmVariable);

    // The calculated text of older definitions: replaced by a variable when loading ends.
    using Ca = TrpCalc;
    // The parent is the plain text class and not the custom variable, as in the class hierarchy.
    auto calc = MakeCommunicatorRTTI<Ca>(QStringLiteral("TrpCalc"), textClass, true);
    {
        TrfTable<Ca> t(*calc);
        // The kind stands before the custom type: outside reading, setting the kind overwrites the
        // type, and the type is accepted only once the kind is custom.
        MrProp(t, "CalcType", &Ca::CalcType, &Ca::SetCalcType, TrpVariant(int64_t(ctDate)), "TrpCalcType");
        MrProp(t, "CustomType", &Ca::CustomType, &Ca::SetCustomType, TrpVariant(int64_t(dtDateTime)),
               "TrpDataType");
    }
    MrRegisterComponentClass(std::move(calc));
}
