/*
 * Turns a kind of system value first into a typed value and then into text, for both text classes
 * here. SystemValue yields the value, a data type is looked up beside it, and FormattedText
 * applies the display format unless an OnFormat handler is to do so. TrpCalc also holds a custom
 * value, which Compute lets OnCalc fill during printing and whose boolean, date and numbers the
 * cache functions save and restore by page. Both classes pass their kind to a draw command.
 */
#include "Variables.h"

#include "CustomReport.h"
#include "DateTime.h"
#include "EngineTexts.h"
#include "ReportErrors.h"

#include <bit>

namespace {

// The type must match what SystemValue builds for the same kind, because FormattedText formats the
// value by it. A kind outside the list falls through to dtNotKnown.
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
    return dtNotKnown;
}

// The value a system variable of that kind shows now for the component: the report's page
// number, page count and print date while it prints, 1 and this moment otherwise.
TrpVariant SystemValue(const TrpComponent& component, TrpVarType kind) {
    TrpCustomReport* report = component.GetReport();
    const bool printing = report && component.IsPrinting();
    const QDateTime now = QDateTime::currentDateTime();
    switch (kind) {
    case vtDate: return TrpVariant::OfDate(double(int64_t(DateTimeToNumber(QDateTime(now.date(), QTime(0, 0))))));
    case vtDateTime: return TrpVariant::OfDate(DateTimeToNumber(now));
    // Taking off the whole part leaves the time of day: 45000.75 gives 0.75.
    case vtTime: return TrpVariant::OfDate(DateTimeToNumber(now) - double(int64_t(DateTimeToNumber(now))));
    case vtPrintDateTime: {
        // A default QDateTime is invalid, so outside a run, or when the report has no valid print
        // date, the next line falls back to this moment.
        const QDateTime printed = printing ? report->PrintDateTime() : QDateTime();
        return TrpVariant::OfDate(DateTimeToNumber(printed.isValid() ? printed : now));
    }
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
    if (value.IsNull()) return QString();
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
    command.DataType = GetDataType();
}

// ---- TrpSystemVariable

TrpSystemVariable::TrpSystemVariable(TrpOwner* owner) : TrpCustomVariable(owner) {
    CacheRecordSize = CacheSize;
    DefaultPropName = QStringLiteral("VarType");
    DefaultPropEditType = TrpPropEditType(4);
    DrawCommandClass = [] { return std::make_unique<TrpDrawVar>(); };
}

// Reading stops after the kind is stored, so loading changes neither the pass setting nor the
// caption here. Moving from a page-set kind to another leaves the main report at two passes.
void TrpSystemVariable::SetVarType(TrpVarType value) {
    FVarType = value;
    if (IsReading()) return;
    if (value == vtPageSet || value == vtPageSetDesc)
        if (TrpCustomReport* main = GetMainReport()) main->SetPassSetting(psTwoPass);
    if (IsDesigning()) {
        SetCaption(GetText());
        Changed();
        NotifyBandOfChange();
    }
}

void TrpSystemVariable::SetDisplayFormat(const QString& format) {
    TrpCustomVariable::SetDisplayFormat(format);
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
    // With a handler the text is first made with an empty format; the handler then gets the real
    // format and the value and has the last word on the text.
    text = FormattedText(OnFormat ? QString() : DisplayFormat(), type, value);
    if (OnFormat) OnFormat(const_cast<TrpSystemVariable*>(this), DisplayFormat(), type, value, text);
}

void TrpSystemVariable::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomVariable::PropertiesToDrawCommand(command);
    if (auto* var = dynamic_cast<TrpDrawVar*>(&command)) {
        var->VarType = FVarType;
        var->DisplayFormat = DisplayFormat();
    }
}

// ---- TrpCalc

namespace {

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
    return dtString;
}

} // namespace

TrpCalc::TrpCalc(TrpOwner* owner) : TrpCustomText(owner), AsDateTime(NowAsNumber()) {
    CacheRecordSize = CacheSize;
    DrawCommandClass = [] { return std::make_unique<TrpDrawCalc>(); };
    DefaultPropName = QStringLiteral("CalcType");
    DefaultPropEditType = TrpPropEditType(4);
}

// While reading, FCustomType is left alone, so a custom type already loaded is not overwritten
// when the kind arrives after it.
void TrpCalc::SetCalcType(TrpCalcType value) {
    FCalcType = value;
    if (IsReading()) return;
    FCustomType = CalcTypeDataType(value);
    if (IsDesigning()) {
        SetCaption(GetText());
        Changed();
    }
}

void TrpCalc::SetCustomType(TrpDataType value) {
    if (IsReading() || FCalcType == ctCustom) FCustomType = value;
}

void TrpCalc::SetDisplayFormat(const QString& format) {
    TrpCustomText::SetDisplayFormat(format);
    if (IsDesigning()) SetCaption(GetText());
}

// A text also turns the custom type to string: a ctCustom value that showed AsInteger before shows
// AsString from then on.
void TrpCalc::SetText(const QString& text) {
    if (FCalcType != ctCustom) return;
    AsString = text;
    FCustomType = dtString;
    TrpCustomText::SetText(text);
}

TrpVariant TrpCalc::Value() const {
    // The comparison relies on ctCustom being the highest valid kind; the lower ones are mapped to
    // system kinds in the next line.
    if (FCalcType > ctCustom) return TrpVariant::Null();
    if (FCalcType != ctCustom) return SystemValue(*this, CalcTypeToVarType(FCalcType));
    switch (FCustomType) {
    case dtBoolean: return TrpVariant(AsBoolean);
    case dtDate:
    case dtTime:
    case dtDateTime: return TrpVariant::OfDate(AsDateTime);
    case dtInteger: return TrpVariant(AsInteger);
    case dtDouble: return TrpVariant(AsDouble);
    case dtString: return TrpVariant(AsString);
    default: return TrpVariant(QString());
    }
}

void TrpCalc::GetValueText(QString& text) const {
    text.clear();
    if (FCalcType > ctCustom) return;
    if (FCalcType == ctCustom && IsDesigning()) {
        text = QStringLiteral("Custom");
        return;
    }
    const TrpVariant value = Value();
    // Page texts are strings whatever FCustomType says, which may differ after loading, since
    // SetCalcType does not derive it then.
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

// A pending reset is carried out here, just before OnCalc, and its flag cleared. A total of 30
// marked for reset stays readable until the next call, then starts from 0 before the handler adds
// to it.
void TrpCalc::Compute() {
    if (FCalcType != ctCustom || !IsPrinting()) return;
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

// The layout is fixed at 32 bytes: four booleans and an integer fill bytes 0 to 7, the date 8 to
// 15, AsInteger and its padding 16 to 23, AsDouble 24 to 31. RestoreFromCache must read in this
// same order.
void TrpCalc::SaveToCache(int page) {
    TrpCacheRecord record(CacheSize);
    record.PutBoolean(DrawComponent);
    record.PutBoolean(AsBoolean);
    record.PutBoolean(false); // padding up to byte 8
    record.PutBoolean(false);
    record.PutInteger(0);
    // bit_cast carries the double's exact 64 bits through the integer slot, with no rounding.
    record.PutBookmark(std::bit_cast<int64_t>(AsDateTime));
    record.PutInteger(AsInteger);
    record.PutInteger(0); // padding
    record.PutBookmark(std::bit_cast<int64_t>(AsDouble));
    WriteRecord(page, record.Data());
}

void TrpCalc::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheSize);
    // A failed read leaves the members as they were.
    if (!ReadRecord(page, record.Data())) return;
    DrawComponent = record.GetBoolean();
    AsBoolean = record.GetBoolean();
    // These reads step over the padding so that the date is taken from its own slot.
    record.GetBoolean();
    record.GetBoolean();
    record.GetInteger();
    AsDateTime = std::bit_cast<double>(record.GetBookmark());
    AsInteger = record.GetInteger();
    record.GetInteger();
    AsDouble = std::bit_cast<double>(record.GetBookmark());
}
