/*
 * Keeps a running aggregate over the records a report visits and turns it into printed text.
 * Compute folds the current record's field into Value and Divisor; GetValueText later derives the
 * shown result from those two, so an average exists only as a sum and a count until it is
 * formatted. ResetValue starts the next run, and the cache methods save and restore the pair by
 * page. With look-ahead on, Compute records its text under GetLookAheadKey, and the draw command
 * is filled under the same key, so both must reach the same break.
 */
#include "DBCalc.h"

#include "CustomReport.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ModelTables.h"
#include "ReportErrors.h"

#include <QtEndian>

#include <bit>

TrpDBCalc::TrpDBCalc(TrpOwner* owner) : TrpDBText(owner) {
    // The record size must equal the CacheSize that SaveToCache and RestoreFromCache allocate,
    // since both doubles lie in its second half.
    CacheRecordSize = CacheSize;
    DrawCommandClass = [] { return std::make_unique<TrpDrawVariable>(); };
}

TrpDBCalc::~TrpDBCalc() = default;

QString TrpDBCalc::KindName() const {
    // The message number follows the enum's order: dcCount gives 1028, dcAverage 1032. Reordering
    // TrpDBCalcType would change the names shown.
    return GetEngineMessage(1028 + int(FDBCalcType));
}

void TrpDBCalc::SetDBCalcType(TrpDBCalcType value) {
    FDBCalcType = value;
    if (IsDesigning()) {
        Notify(DataPipeline(), opDataChange);
        Changed();
    }
    NotifyBandOfChange();
}

void TrpDBCalc::SetLookAhead(bool value) {
    if (IsPrinting()) return;
    // While reading, only the wish is stored, and the main report's pass setting is left alone.
    // Turning look-ahead off later does not take the two-pass setting back.
    FLookAhead.Wanted = value;
    if (!IsReading()) {
        if (value)
            if (TrpCustomReport* main = GetMainReport()) main->SetPassSetting(psTwoPass);
        Changed();
        NotifyBandOfChange();
    }
}

QString TrpDBCalc::GetDescription() const {
    const QString field = DataField().isEmpty() ? (FDBCalcType == dcCount ? QStringLiteral("*") : QStringLiteral("?"))
                                                : DataField();
    return UserName() + QStringLiteral(": ") + KindName() + u'(' + field + u')';
}

// In the designer the reset group follows the band: a group header or footer makes its group the
// reset group, any other band clears it. Reading and a null band leave the reset group as it is.
void TrpDBCalc::SetBand(TrpBand* band) {
    TrpDBText::SetBand(band);
    if (IsReading() || !IsDesigning() || !band) return;
    const bool groupBand = band->BandType() == btGroupHeader || band->BandType() == btGroupFooter;
    SetResetGroup(groupBand ? band->Group() : nullptr);
}

// ---- Computing

double TrpDBCalc::GetFieldAsDouble() {
    // Raised before the field is read, and for a count too, because Compute calls this method for
    // every calculation type.
    if (ResetOnCompute() && OnGroupBreak) OnGroupBreak(this);
    const TrpVariant value = GetFieldValue();
    switch (value.Kind()) {
    case TrpVariantKind::SmallInt:
    case TrpVariantKind::Integer:
    case TrpVariantKind::Single:
    case TrpVariantKind::Double:
    case TrpVariantKind::Currency:
    case TrpVariantKind::ShortInt:
    case TrpVariantKind::Int64:
    case TrpVariantKind::Date:
        return value.AsDouble();
    default:
        // Bytes, words, long words, booleans and texts add nothing.
        return 0;
    }
}

void TrpDBCalc::Compute() {
    // An empty pipeline adds no record, and the return also skips OnCalc, the event and the
    // look-ahead record. Value is zeroed only when the report's own pipeline is missing or empty
    // as well; otherwise it keeps its last result.
    if (const TrpDataPipeline* pipeline = DataPipeline(); pipeline && pipeline->HasState(psNoRecords)) {
        const TrpCustomReport* report = GetReport();
        const TrpDataPipeline* main = report ? report->DataPipeline() : nullptr;
        if (!main || main->HasState(psNoRecords)) Value = 0;
        return;
    }
    const double x = GetFieldAsDouble();
    // Counts every computed record, including those whose value is no number, so such records
    // lower an average.
    Divisor += 1;
    switch (FDBCalcType) {
    case dcCount: Value = Divisor; break;
    case dcSum:
    case dcAverage: Value += x; break;
    case dcMinimum:
        // The first value after a reset is taken without comparing. Otherwise, for 5 and 8, the
        // minimum would stay at the 0 that ResetValue left.
        if (ResetOnCompute() || x < Value) Value = x;
        break;
    case dcMaximum:
        if (ResetOnCompute() || x > Value) Value = x;
        break;
    }
    TrpDBText::Compute();
    if (OnCalc) OnCalc(this);
    SendEventNotify(this, evTextComputed, nullptr);
    // Recorded last, after OnCalc and the event's handlers have run, each time replacing nothing
    // in Value or Divisor.
    if (FLookAhead.IsRecording())
        FLookAhead.List()->Record(GetLookAheadKey(), GetTraversalCount(), GetText());
}

void TrpDBCalc::ResetValue() {
    TrpDBText::ResetValue();
    Divisor = 0;
    Value = 0;
    // A footer already saved before this reset has the record of the current page written again,
    // now with zeros, so restoring that page does not bring back the old total.
    if (JustSaved && (BandType() == btFooter || BandType() == btColumnFooter)) {
        JustSaved = false;
        if (const TrpCustomReport* main = GetMainReport()) SaveToCache(main->AbsolutePageNo());
    }
}

// ---- Text

void TrpDBCalc::GetValueText(QString& text) const {
    text.clear();
    TrpDataPipeline* pipeline = DataPipeline();
    if (IsDesigning()) {
        if (DataField().isEmpty()) {
            text = KindName() + (FDBCalcType == dcCount ? QStringLiteral("(*)") : QStringLiteral("(?)"));
            return;
        }
        auto* custom = dynamic_cast<TrpCustomDataPipeline*>(pipeline);
        text = KindName() + u'(' + (custom ? custom->GetFieldAlias(DataField()) : DataField()) + u')';
        return;
    }
    double v = Value;
    // A sum of 30 over 4 records gives 7.5; with no records the result is 0 instead of a division
    // by zero.
    if (FDBCalcType == dcAverage) v = Divisor != 0 ? Value / Divisor : 0;
    // Leaves the text empty and does not call OnFormat.
    if (BlankWhenZero() && v == 0) return;
    TrpDataType type = dtDouble;
    if (FDBCalcType == dcCount) {
        type = dtInteger;
    } else if (pipeline && !DataField().isEmpty()) {
        // A date field's minimum or maximum is held as a day number and needs a date format. When
        // the field's type cannot be found, the value is formatted as a plain number.
        try {
            const TrpDataType fieldType = pipeline->GetFieldDataType(DataField());
            if (fieldType == dtDate || fieldType == dtTime || fieldType == dtDateTime) type = dtDateTime;
        } catch (const EOndaError&) {
            type = dtDouble;
        }
    }
    const TrpVariant value(v);
    // A zero date prints nothing, even without BlankWhenZero.
    if (type == dtDateTime && v == 0) return;
    try {
        TrpDisplayFormat::FormatValue(DisplayFormat(), type, value, text);
    } catch (const EConvertError&) {
        // A failed conversion leaves no partial text, but OnFormat still runs and may supply one.
        text.clear();
    }
    if (OnFormat) OnFormat(const_cast<TrpDBCalc*>(this), DisplayFormat(), type, value, text);
}

// ---- Look-ahead

QString TrpDBCalc::GetLookAheadKey() const {
    const TrpCustomReport* report = GetReport();
    // The reset group wins over the band. Without one, a column footer on page 3 in column 2 uses
    // 3 and 2, a page footer there 3 and 0, and a band of another type 0 and 0, one key for the
    // whole report.
    if (const TrpGroup* group = ResetGroup()) return LookAheadKey(group->BreakNo(), 0);
    int breakNo = 0, column = 0;
    switch (BandType()) {
    case btColumnHeader:
    case btColumnFooter:
        column = report ? report->CurrentColumn() : 0;
        [[fallthrough]];
    case btHeader:
    case btFooter:
        breakNo = report ? report->AbsolutePageNo() : 0;
        break;
    default:
        break;
    }
    return LookAheadKey(breakNo, column);
}

int TrpDBCalc::GetTraversalCount() const {
    // The calculation's own pipeline comes first, then the reset group's, and the band's count
    // only when neither exists.
    if (const TrpDataPipeline* pipeline = DataPipeline()) return pipeline->TraversalCount();
    if (const TrpGroup* group = ResetGroup())
        if (const TrpDataPipeline* pipeline = group->DataPipeline()) return pipeline->TraversalCount();
    return BandTraversalCount(*this);
}

void TrpDBCalc::ReportStarting() {
    TrpDBText::ReportStarting();
    FLookAhead.Start();
}

void TrpDBCalc::BandNotify() {
    TrpDBText::BandNotify();
    FLookAhead.Release();
}

void TrpDBCalc::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpDBText::PropertiesToDrawCommand(command);
    if (FLookAhead.List()) FLookAhead.FillDrawCommand(command, GetLookAheadKey());
}

// ---- Page cache

void TrpDBCalc::SaveToCache(int page) {
    TrpCacheRecord record(CacheSize);
    PutTextState(record);
    char* data = record.Data().data();
    // The doubles are stored as bit patterns, so a restored total is exact. The offsets must match
    // those in RestoreFromCache.
    qToLittleEndian(std::bit_cast<uint64_t>(Divisor), data + 16);
    qToLittleEndian(std::bit_cast<uint64_t>(Value), data + 24);
    WriteRecord(page, record.Data());
    JustSaved = true;
}

void TrpDBCalc::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheSize);
    // Without a record for the page, the current state stays untouched.
    if (!ReadRecord(page, record.Data())) return;
    GetTextState(record);
    const char* data = record.Data().constData();
    Divisor = std::bit_cast<double>(qFromLittleEndian<uint64_t>(data + 16));
    Value = std::bit_cast<double>(qFromLittleEndian<uint64_t>(data + 24));
}

// ---- designer menu

void TrpDBCalc::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpDBText::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"Calculations", 228}, {"LookAhead", 1131}});
}

void TrpDBCalc::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpDBText::UpdatePopupMenu(menu);
    menu.DisableItems({"Calculations"});
}

// ---- stored form

namespace {

void MmDBCalc(TrfClass& rtti) {
    TrfTable<TrpDBCalc>(rtti).Event(QStringLiteral("OnCalc"), evTextComputed);
}

} // namespace

void RegisterDBCalcReflection() {
    using Dc = TrpDBCalc;
    auto dbCalc =
        MakeCommunicatorRTTI<Dc>(QStringLiteral("TrpDBCalc"), RegisteredModelClass("TrpDBText"), true);
    {
        TrfTable<Dc> t(*dbCalc);
        MrProp(t, "DBCalcType", &Dc::DBCalcType, &Dc::SetDBCalcType, TrpVariant(int64_t(dcSum)),
               "TrpDBCalcType");
        MrProp(t, "LookAhead", &Dc::LookAhead, &Dc::SetLookAhead, TrpVariant(false));
        // Divisor and Value can be read and set by name at run time, but as running results they
        // are not stored with the report.
        t.Prop(
             QStringLiteral("Divisor"), rtDouble, [](const Dc& d) { return TrpVariant(d.Divisor); },
             [](Dc& d, const TrpVariant& v) { d.Divisor = v.AsDouble(); })
            .NotStored();
        t.Prop(
             QStringLiteral("Value"), rtVariant, [](const Dc& d) { return TrpVariant(d.Value); },
             [](Dc& d, const TrpVariant& v) { d.Value = v.AsDouble(); })
            .NotStored();
        dbCalc->ReadOnlyMarks = {QStringLiteral("Value")};
    }
    // Goes through ResetValue, so a saved footer's cache record is rewritten here too.
    dbCalc->Methods.push_back({QStringLiteral("Clear"), {}, QString(), [](void* o, TrpParamList&) {
                                   static_cast<Dc*>(o)->ResetValue();
                               }});
    dbCalc->Methods.push_back({QStringLiteral("GetLookAheadKey"),
                               {TrfParam(QStringLiteral("Result"), rtString)},
                               QString(),
                               [](void* o, TrpParamList& params) {
                                   params.SetResult(TrpVariant(static_cast<Dc*>(o)->GetLookAheadKey()));
                               }});
    // The text recorded under the key, "0" when none (or without look-ahead).
    dbCalc->Methods.push_back(
        {QStringLiteral("GetLookAheadValue"),
         {TrfParam(QStringLiteral("aLookAheadKey"), rtString), TrfParam(QStringLiteral("Result"), rtString)},
         QString(),
         [](void* o, TrpParamList& params) {
             TrpLookAheadList* list = static_cast<Dc*>(o)->LookAheadList();
             const QString key = params.Value(QStringLiteral("aLookAheadKey")).AsString();
             params.SetResult(TrpVariant(list ? list->Value(key, QStringLiteral("0")) : QStringLiteral("0")));
         }});
    // Ownership moves here, so dbCalc must be complete before this call and not used after it.
    MrRegisterComponentClass(std::move(dbCalc), MmDBCalc);
}
