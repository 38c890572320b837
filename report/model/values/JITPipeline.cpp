/*
 * Runs a cursor over a numbered range of records and asks the owner's handlers for everything
 * else. Moves go through PositionTo, which keeps the index in range and sets both end flags; the
 * first and last moves then correct one flag by hand. FActive guards opening and closing, and
 * reading a value opens the pipeline when it is not active. Writing depends on handlers, with the
 * base class answering where one is missing.
 */
#include "JITPipeline.h"

#include <algorithm>

TrpJITPipeline::TrpJITPipeline(TrpOwner* owner) : TrpCustomDataPipeline(owner) {
    // The data set has no field names of its own: its field names are those of the fields
    // defined on it, which the automatic field creation would free.
    SetAutoCreateFields(false);
}

TrpJITPipeline::~TrpJITPipeline() {
    // The base classes can no longer reach this class's close once they run.
    CloseDataSet();
}

// With InitialIndex 0 and 3 records, index 3 gives the at-last flag and index 2, and index -1
// gives the at-first flag and index 0. With no records the last index is -1: asking for 0 sets the
// at-last flag, the clamp to -1 then sets the at-first flag, and the index ends at 0. The upper
// clamp must come first for that.
void TrpJITPipeline::PositionTo(qint64 index) {
    // Summed in 64 bits, since a high InitialIndex plus the record count can exceed an int.
    const qint64 last = qint64(FInitialIndex) + FRecordCount - 1;
    FAtLast = index > last;
    index = std::min(index, last);
    FAtFirst = index < FInitialIndex;
    index = std::max(index, qint64(FInitialIndex));
    FCurrentIndex = static_cast<int>(index);
}

bool TrpJITPipeline::CheckBOF() {
    // A handler replaces the built-in answer completely, the test for an empty range included.
    if (OnCheckBOF) return OnCheckBOF();
    return FRecordCount == 0 || FAtFirst;
}

bool TrpJITPipeline::CheckEOF() {
    if (OnCheckEOF) return OnCheckEOF();
    return FRecordCount == 0 || FAtLast;
}

void TrpJITPipeline::CloseDataSet() {
    if (!FActive) return;
    // The handler runs while the index and the active flag still describe the open data set.
    if (OnCloseDataSet) OnCloseDataSet();
    PositionTo(FInitialIndex);
    FActive = false;
    // PositionTo has just set both flags by the range, so the closed state is written after it.
    FAtFirst = true;
    FAtLast = true;
}

bool TrpJITPipeline::GetActive() const {
    // A handler changes what callers see; OpenDataSet and CloseDataSet still go by FActive.
    return OnGetActive ? OnGetActive() : FActive;
}

void TrpJITPipeline::GotoFirstRecord() {
    PositionTo(FInitialIndex);
    // PositionTo sets this flag for an index before the range only, and the first index is inside
    // it.
    FAtFirst = true;
    if (OnGotoFirstRecord) OnGotoFirstRecord();
    RecordPositionChanged();
}

void TrpJITPipeline::GotoLastRecord() {
    PositionTo(qint64(FInitialIndex) + FRecordCount - 1);
    // The last index is not past the end, so PositionTo leaves the flag off and it is set here.
    FAtLast = true;
    if (OnGotoLastRecord) OnGotoLastRecord();
    RecordPositionChanged();
}

void TrpJITPipeline::OpenDataSet() {
    if (FActive) return;
    // Called before the positioning, so a handler can still set InitialIndex and RecordCount for
    // this run.
    if (OnOpenDataSet) OnOpenDataSet();
    FActive = true;
    FAtLast = false;
    GotoFirstRecord();
}

int TrpJITPipeline::TraverseBy(int n) {
    const int old = FCurrentIndex;
    PositionTo(qint64(FCurrentIndex) + n);
    if (OnTraverseBy) OnTraverseBy(n);
    // The steps really made: from index 8 with last index 9, a move by 5 returns 1.
    return FCurrentIndex - old;
}

bool TrpJITPipeline::IsFieldNull(const QString& fieldName) {
    // Null means an empty text here, so a field holding an empty string counts as null too.
    return GetFieldAsString(fieldName).isEmpty();
}

TrpBookmark TrpJITPipeline::GetBookmark() {
    return OnGetBookmark ? OnGetBookmark() : TrpBookmark(FCurrentIndex);
}

void TrpJITPipeline::FreeBookmark(TrpBookmark bookmark) {
    if (OnFreeBookmark) OnFreeBookmark(bookmark);
}

bool TrpJITPipeline::IsValidBookmark(TrpBookmark bookmark) const {
    // With no records LastIndex is InitialIndex - 1, so no bookmark passes.
    return bookmark >= FInitialIndex && bookmark <= LastIndex();
}

void TrpJITPipeline::GotoBookmark(TrpBookmark bookmark) {
    // Positioning clamps in 64 bits: a foreign bookmark cannot wrap around.
    PositionTo(bookmark);
    if (OnGotoBookmark) OnGotoBookmark(bookmark);
    TrpCustomDataPipeline::GotoBookmark(bookmark);
}

QString TrpJITPipeline::GetDataSetName() const {
    QString name = Name();
    if (OnGetDataSetName) OnGetDataSetName(name);
    return name;
}

bool TrpJITPipeline::GetFieldNames(QStringList& names) const {
    names.clear();
    for (int i = 0; i < ChildCount(); ++i)
        if (const auto* field = dynamic_cast<const TrpField*>(GetChild(i))) names.append(field->FieldName());
    return !names.isEmpty();
}

TrpVariant TrpJITPipeline::GetFieldValue(const QString& fieldName) {
    // Opening comes first because the no-records state tested below depends on it.
    if (!GetActive()) Open();
    TrpVariant value;
    if (!HasState(psNoRecords) && OnGetFieldValue) OnGetFieldValue(fieldName, value);
    return value;
}

double TrpJITPipeline::GetFieldAsDouble(const QString& fieldName) {
    return OnGetFieldAsDouble ? OnGetFieldAsDouble(fieldName) : 0.0;
}

void TrpJITPipeline::EditRecord() {
    if (OnEditRecord) OnEditRecord();
}

void TrpJITPipeline::InsertRecord() {
    // Without a handler the base call must throw: going on would call an empty std::function. The
    // two setters below rely on the same.
    if (!OnInsertRecord) TrpCustomDataPipeline::InsertRecord();
    OnInsertRecord();
    // Counted after the handler, so an insertion that throws leaves the range as it was.
    ++FRecordCount;
    PositionTo(LastIndex());
}

void TrpJITPipeline::SetFieldValue(const QString& fieldName, const TrpVariant& value) {
    if (!OnSetFieldValue) TrpCustomDataPipeline::SetFieldValue(fieldName, value);
    OnSetFieldValue(fieldName, value);
}

void TrpJITPipeline::SetFieldFromBytes(const QString& fieldName, const QByteArray& bytes) {
    if (!OnSetFieldAsPicture) TrpCustomDataPipeline::SetFieldFromBytes(fieldName, bytes);
    OnSetFieldAsPicture(fieldName, bytes);
}

void TrpJITPipeline::PostRecord() {
    if (OnPostRecord) OnPostRecord();
    // A record added may end a list that had none.
    DataChanged();
}

QByteArray TrpJITPipeline::GetFieldAsPicture(const QString& fieldName) {
    return OnGetFieldAsPicture ? OnGetFieldAsPicture(fieldName) : QByteArray();
}

QString TrpJITPipeline::GetFieldAsString(const QString& fieldName) {
    // A text handler wins over the value handler; without it the text is made from GetFieldValue.
    if (OnGetFieldAsString) return OnGetFieldAsString(fieldName);
    const TrpVariant value = GetFieldValue(fieldName);
    if (value.IsString()) return value.AsString();
    // Other values print as the pipeline's field of that name declares them; without such a
    // field there is no type to format by and the text stays empty.
    QString text;
    if (TrpField* field = FindFieldByName(fieldName))
        TrpDisplayFormat::FormatValue(QString(), field->DataType(), value, text);
    return text;
}
