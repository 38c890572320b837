// Fields, master-field links and the positioning of a linked detail pipeline.
#include "DataPipeline.h"

#include "ReportErrors.h"

#include <QCollator>
#include <algorithm>

namespace {

// The text comparisons promise only the sign of their result, not its size; this brings it to -1,
// 0 or 1.
int Sign(int value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Two key texts compared as a link asks: by the locale's collation (ANSI) or by character codes
// (ASCII), with or without regard to case.
int CompareKeyTexts(const QString& detail, const QString& master, const TrpMasterFieldLink& link) {
    // Without regard to case both texts are raised to upper case, which decides where signs lying
    // between the two alphabets sort: "a" comes before "_" here (65 against 95), but after it when
    // case counts (97 against 95). The detail's records must be sorted the same way for the link
    // to find them.
    if (link.CollationType == ctASCII)
        return link.IsCaseSensitive ? Sign(detail.compare(master, Qt::CaseSensitive))
                                    : Sign(detail.toUpper().compare(master.toUpper(), Qt::CaseSensitive));
    // The two collators are built at the first comparison and kept, since this runs for many
    // records during a search. They keep the locale that was the default at that moment.
    static QCollator sensitive = [] {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        return collator;
    }();
    static QCollator insensitive = [] {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator;
    }();
    return Sign((link.IsCaseSensitive ? sensitive : insensitive).compare(detail, master));
}

// Negative means that the detail's key sorts before the master's, positive after. Empty keys sort
// before values, and two empty keys are equal, so a master with a null key is matched with details
// whose key is null.
int CompareKeyPair(const TrpVariant& detail, const TrpVariant& master, const TrpMasterFieldLink& link) {
    if (detail.IsEmpty() && master.IsEmpty()) return 0;
    if (detail.IsEmpty()) return -1;
    if (master.IsEmpty()) return 1;
    if (detail.IsString() && master.IsString()) return CompareKeyTexts(detail.AsString(), master.AsString(), link);
    if (detail.IsNumeric() && master.IsNumeric()) {
        const double a = detail.AsDouble();
        const double b = master.AsDouble();
        return a == b ? 0 : a > b ? 1 : -1;
    }
    // A number and a text: as texts.
    return CompareKeyTexts(detail.AsString(), master.AsString(), link);
}

} // namespace

// ---- TrpLinkRangeIndex ----

int TrpLinkRangeIndex::IndexOfMasterRecord(int masterRecord) const {
    // A linear search by master record number; the position in FRanges is just the order in which
    // the records were first noted.
    for (size_t i = 0; i < FRanges.size(); ++i)
        if (FRanges[i].first == masterRecord) return static_cast<int>(i);
    return -1;
}

// Does not look for an existing entry, and a second one for the same record would stay hidden
// behind the first; GetOrAdd does that check. The pointer returned holds until the next Add, which
// may move the vector's elements.
TrpLinkRange* TrpLinkRangeIndex::Add(int masterRecord) {
    FRanges.emplace_back(masterRecord, TrpLinkRange());
    return &FRanges.back().second;
}

TrpLinkRange* TrpLinkRangeIndex::Find(int masterRecord) {
    const int index = IndexOfMasterRecord(masterRecord);
    return index < 0 ? nullptr : &FRanges[size_t(index)].second;
}

TrpLinkRange* TrpLinkRangeIndex::GetOrAdd(int masterRecord) {
    TrpLinkRange* range = Find(masterRecord);
    return range ? range : Add(masterRecord);
}

// False means that no usable start is stored: there is no entry, or Begin is negative, as
// MarkEmpty leaves it. recordNo is then untouched. A caller that must tell "unknown" from "known
// to be empty" asks IsEmpty as well, as LinkedFirst does.
bool TrpLinkRangeIndex::GetBegin(int masterRecord, int& recordNo) const {
    const int index = IndexOfMasterRecord(masterRecord);
    if (index < 0 || FRanges[size_t(index)].second.Begin < 0) return false;
    recordNo = FRanges[size_t(index)].second.Begin;
    return true;
}

bool TrpLinkRangeIndex::GetEnd(int masterRecord, int& recordNo) const {
    const int index = IndexOfMasterRecord(masterRecord);
    if (index < 0 || FRanges[size_t(index)].second.End < 0) return false;
    recordNo = FRanges[size_t(index)].second.End;
    return true;
}

void TrpLinkRangeIndex::SetBegin(int masterRecord, int recordNo) {
    // A negative master record is ignored. LinkedMoveBy passes -1 when there is no master.
    if (masterRecord >= 0) GetOrAdd(masterRecord)->Begin = recordNo;
}

void TrpLinkRangeIndex::SetEnd(int masterRecord, int recordNo) {
    if (masterRecord >= 0) GetOrAdd(masterRecord)->End = recordNo;
}

void TrpLinkRangeIndex::MarkEmpty(int masterRecord) {
    if (masterRecord < 0) return;
    TrpLinkRange* range = GetOrAdd(masterRecord);
    // The mark is negative, so GetBegin and GetEnd report no position for an empty range. IsEmpty
    // compares with the same number, and the two must be changed together.
    range->Begin = range->End = -99;
}

bool TrpLinkRangeIndex::IsEmpty(int masterRecord) const {
    const int index = IndexOfMasterRecord(masterRecord);
    // Both ends must carry the mark, so a range of which one end has been found so far does not
    // count as empty.
    return index >= 0 && FRanges[size_t(index)].second.Begin == -99 && FRanges[size_t(index)].second.End == -99;
}

// ---- TrpField ----

void TrpField::SetFieldName(const QString& name) {
    // The alias follows the name as long as the two are equal, which must be tested before the
    // name changes. With both "Qty", renaming to "Amount" changes both; an alias "Quantity" stays.
    if (FFieldAlias == FFieldName) FFieldAlias = name;
    FFieldName = name;
    // The parent's fields found by name may change with it.
    if (TrpRelative* parent = Parent()) parent->ChildrenChanged();
    Changed();
}

void TrpField::SetDataType(TrpDataType type) {
    // The check needs a TrpCustomDataPipeline as parent. A field standing alone takes the type
    // unchecked, so the type is set after the field has joined its pipeline, as NewField's callers
    // do.
    if (const auto* pipeline = dynamic_cast<const TrpCustomDataPipeline*>(Parent());
        pipeline && !pipeline->IsDataTypeSupported(type))
        throw EInvalidPropertyError(QStringLiteral("DataType not supported by ") + pipeline->ClassName());
    FDataType = type;
}

// Mandatory and ShowAllValues exclude each other: switching one on switches the other off.
// Switching one off leaves the other alone, so both may be off.
void TrpField::SetMandatory(bool value) {
    FMandatory = value;
    if (value) FShowAllValues = false;
}

void TrpField::SetShowAllValues(bool value) {
    FShowAllValues = value;
    if (value) FMandatory = false;
}

void TrpField::SetSearchExpression(const QString& expression) {
    FSearchExpression = expression;
    Changed();
}

// The position among the siblings counts too, so two otherwise identical fields at different
// places are unequal.
bool TrpField::IsEqual(const TrpField& other) const {
    return Properties == other.Properties && FFieldName == other.FFieldName && FFieldAlias == other.FFieldAlias &&
           FDataType == other.FDataType && FMandatory == other.FMandatory && FShowAllValues == other.FShowAllValues &&
           FSearchExpression == other.FSearchExpression && Position() == other.Position();
}

// Writes the members directly, so the type is not checked against the pipeline and the alias is
// copied as it is instead of following the name.
void TrpField::Assign(const TrpField& other) {
    Properties = other.Properties;
    FFieldName = other.FFieldName;
    FFieldAlias = other.FFieldAlias;
    FDataType = other.FDataType;
    FMandatory = other.FMandatory;
    FShowAllValues = other.FShowAllValues;
    FSearchExpression = other.FSearchExpression;
    if (Parent()) Parent()->ChildrenChanged(); // the name may be another
    // The field moves to the source's place when both have one; a source without a position leaves
    // it where it is.
    if (Parent() && other.Position() >= 0) SetPosition(other.Position());
}

// Null while the field has no data pipeline as parent. The readers below then answer 0, an empty
// text, null and an unassigned value instead of failing. They ask the pipeline by field name, so
// the values are those of its current record.
TrpDataPipeline* TrpField::DataPipeline() const {
    return dynamic_cast<TrpDataPipeline*>(Parent());
}

double TrpField::AsDouble() const {
    TrpDataPipeline* pipeline = DataPipeline();
    return pipeline ? pipeline->GetFieldAsDouble(FFieldName) : 0;
}

QString TrpField::AsString() const {
    TrpDataPipeline* pipeline = DataPipeline();
    return pipeline ? pipeline->GetFieldAsString(FFieldName) : QString();
}

bool TrpField::IsNull() const {
    TrpDataPipeline* pipeline = DataPipeline();
    return pipeline ? pipeline->IsFieldNull(FFieldName) : true;
}

TrpVariant TrpField::Value() const {
    TrpDataPipeline* pipeline = DataPipeline();
    return pipeline ? pipeline->GetFieldValue(FFieldName) : TrpVariant();
}

// ---- TrpCustomDataPipeline: fields ----

TrpCustomDataPipeline::TrpCustomDataPipeline(TrpOwner* owner) : TrpDataPipeline(owner) {
    SetOrderedChildren(true);
}

TrpCustomDataPipeline::~TrpCustomDataPipeline() {
    FreeLinks();
    // Points at one of the children freed next.
    FCurrentField = nullptr;
    FreeChildren();
}

void TrpCustomDataPipeline::SetAutoCreateFields(bool value) {
    if (value == FAutoCreateFields) return;
    FAutoCreateFields = value;
    // While reading, just the switch is taken; Loaded decides afterwards whether the stored fields
    // stand.
    if (IsReading()) return;
    // Switching on replaces the present fields by default ones. Switching off keeps them, and the
    // refresh noted here stays without effect until the switch is on again.
    FFieldsNeedRefresh = true;
    if (value) CreateDefaultFields();
}

// Brings automatic fields up to date at the moment they are asked for. A call made while they are
// being created comes back at once through the guard in CreateDefaultFields.
void TrpCustomDataPipeline::RefreshFieldsWhenDue() {
    if (FAutoCreateFields && FFieldsNeedRefresh) CreateDefaultFields();
}

int TrpCustomDataPipeline::GetFieldCount() {
    RefreshFieldsWhenDue();
    return ChildCount();
}

TrpField* TrpCustomDataPipeline::GetField(int index) {
    RefreshFieldsWhenDue();
    return dynamic_cast<TrpField*>(GetChild(index));
}

TrpMasterFieldLink* TrpCustomDataPipeline::GetLink(int index) const {
    // An index out of range raises std::out_of_range.
    return FLinks.at(static_cast<size_t>(index)).get();
}

// An unknown name clears the current field and does not keep the previous one.
bool TrpCustomDataPipeline::SetCurrentField(const QString& fieldName) {
    FCurrentField = FindFieldByName(fieldName);
    return FCurrentField;
}

bool TrpCustomDataPipeline::GetFieldAliases(QStringList& aliases) {
    aliases.clear();
    for (int i = 0; i < GetFieldCount(); ++i)
        if (TrpField* field = GetField(i)) aliases.append(field->FieldAlias());
    return !aliases.isEmpty();
}

// Keeps the answers in FFoundFields, since fields are looked up by name again and again. The key
// is the name as spelled by the caller, so "qty" and "QTY" take two entries that lead to the same
// field.
TrpField* TrpCustomDataPipeline::FindFieldByName(const QString& name) {
    // The fields are brought up to date once, before the names found are trusted.
    const int count = GetFieldCount();
    // The version changes with the children. That is why SetFieldName and Assign of a field report
    // to the parent: without it a renamed field would still be found under its old name.
    if (FFoundVersion != ChildrenVersion()) {
        FFoundFields.clear();
        FFoundVersion = ChildrenVersion();
    }
    // The stored pointer may be null, which is the remembered answer for a name that no field has.
    if (const auto known = FFoundFields.constFind(name); known != FFoundFields.cend()) return *known;
    // Names of other lengths differ in any case (case is folded letter by letter).
    TrpField* found = nullptr;
    for (int i = 0; i < count && !found; ++i)
        if (auto* field = dynamic_cast<TrpField*>(GetChild(i));
            field && field->FieldName().size() == name.size() && field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            found = field;
    // A bound on the names kept: a script may ask for any number of names.
    constexpr qsizetype MaxFoundNames = 256;
    // A full store is emptied as a whole; the names still in use are simply searched again.
    if (FFoundFields.size() >= MaxFoundNames) FFoundFields.clear();
    FFoundFields.insert(name, found);
    return found;
}

// Aliases are compared afresh on each call and the first match wins, so changing an alias needs no
// notice to the parent.
TrpField* TrpCustomDataPipeline::FindFieldByAlias(const QString& alias) {
    for (int i = 0; i < GetFieldCount(); ++i)
        if (TrpField* field = GetField(i); field && field->FieldAlias().compare(alias, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TrpAlignment TrpCustomDataPipeline::GetFieldAlignment(const QString& fieldName) const {
    // The search may create fields that are due and fills the store of names, which a const method
    // could not do. The three getters below do the same, and each has a neutral answer for an
    // unknown name.
    const auto* field = const_cast<TrpCustomDataPipeline*>(this)->FindFieldByName(fieldName);
    return field ? field->Properties.Alignment : taLeftJustify;
}

TrpDataType TrpCustomDataPipeline::GetFieldDataType(const QString& fieldName) const {
    const auto* field = const_cast<TrpCustomDataPipeline*>(this)->FindFieldByName(fieldName);
    return field ? field->DataType() : dtNotKnown;
}

int TrpCustomDataPipeline::GetFieldDisplayWidth(const QString& fieldName) const {
    const auto* field = const_cast<TrpCustomDataPipeline*>(this)->FindFieldByName(fieldName);
    return field ? field->Properties.DisplayWidth : 0;
}

int TrpCustomDataPipeline::GetFieldSize(const QString& fieldName) const {
    const auto* field = const_cast<TrpCustomDataPipeline*>(this)->FindFieldByName(fieldName);
    return field ? field->Properties.FieldLength : 0;
}

QString TrpCustomDataPipeline::GetFieldAlias(const QString& fieldName) {
    const TrpField* field = FindFieldByName(fieldName);
    // An unknown name is handed back as it came, so the caller has something to show. The same
    // goes for a closed pipeline with automatic fields, even where a field was found.
    if (!field || (!GetActive() && FAutoCreateFields)) return fieldName;
    return field->FieldAlias();
}

// Unlike GetFieldAlias, an unknown alias gives an empty text and not the text passed in.
QString TrpCustomDataPipeline::GetFieldName(const QString& alias) {
    const TrpField* field = FindFieldByAlias(alias);
    return field ? field->FieldName() : QString();
}

int TrpCustomDataPipeline::IndexOfFieldName(const QString& name) {
    return IndexOfField(FindFieldByName(name));
}

int TrpCustomDataPipeline::IndexOfField(const TrpField* field) {
    return field ? IndexOfChild(field) : -1;
}

TrpField* TrpCustomDataPipeline::NewField(const QString& fieldName) {
    auto field = std::make_unique<TrpField>(ChildOwner());
    // Component names must be unique within the owner. Where the fields belong to someone other
    // than the pipeline, the pipeline's name goes in front: pipeline "Orders" gives names starting
    // with "OrdersField".
    field->SetName(ChildOwner() == this ? field->MakeComponentName(field.get())
                                        : MakeUniqueComponentName(ChildOwner(), Name() + QStringLiteral("Field"), field.get()));
    // Set before the field has a parent, so naming it does not notify the pipeline.
    field->SetFieldName(fieldName);
    return AdoptChild(this, std::move(field));
}

void TrpCustomDataPipeline::CreateDefaultFields() {
    // FCreatingFields stops the recursion: the calls below ask for fields themselves and would
    // come back here through RefreshFieldsWhenDue.
    if (FCreatingFields || !FAutoCreateFields || !FFieldsNeedRefresh || IsReading() || IsDestroying()) return;
    FCreatingFields = true;
    try {
        // Also marks the refresh as due, and the mark is taken back only at the end. When no names
        // are available or an error occurs, the next request for fields starts over and frees
        // whatever was made so far.
        FreeFields();
        QStringList names;
        GetFieldNames(names);
        if (names.isEmpty()) {
            FCreatingFields = false;
            return;
        }
        for (qsizetype i = 0; i < names.size(); ++i) {
            const TrpDataType type = GetFieldDataType(names[i]);
            if (!IsDataTypeSupported(type))
                throw EInvalidPropertyError(QStringLiteral("DataType not supported by ") + ClassName());
            TrpField* field = NewField(names[i]);
            field->Properties.FieldLength = GetFieldSize(names[i]);
            field->Properties.DisplayWidth = GetFieldDisplayWidth(names[i]);
            field->SetDataType(type);
            field->Properties.Alignment =
                type == dtInteger || type == dtDouble || type == dtLongint ? taRightJustify : taLeftJustify;
            // Fields of these types, and those of unknown type, are not offered for searching or
            // sorting.
            const bool plain = type != dtBLOB && type != dtMemo && type != dtGraphic && type != dtNotKnown;
            field->Properties.Searchable = plain;
            field->Properties.Sortable = plain;
        }
    } catch (...) {
        // The guard must be lifted on this way out too, or fields would not be created again for
        // the life of the pipeline.
        FCreatingFields = false;
        throw;
    }
    FFieldsNeedRefresh = false;
    FCreatingFields = false;
    // Sent once the flags are settled, so a listener that asks for the fields gets the finished
    // set.
    DataChanged();
}

// The type is checked before the field is made, so a refusal adds nothing. With automatic fields
// on and a refresh due, the next count or lookup would free the field again, so AutoCreateFields
// has to be off for defined fields to last.
int TrpCustomDataPipeline::DefineField(const QString& fieldName, TrpDataType dataType, int size) {
    if (!IsDataTypeSupported(dataType))
        throw EInvalidPropertyError(QStringLiteral("DataType not supported by ") + ClassName());
    TrpField* field = NewField(fieldName);
    field->SetDataType(dataType);
    field->Properties.FieldLength = size;
    field->Properties.DisplayWidth = size;
    field->Properties.Alignment =
        dataType == dtInteger || dataType == dtDouble || dataType == dtLongint ? taRightJustify : taLeftJustify;
    return IndexOfChild(field);
}

void TrpCustomDataPipeline::FreeFields() {
    // Cleared first because it points at one of the fields about to be freed.
    FCurrentField = nullptr;
    FreeChildren();
    FFieldsNeedRefresh = true;
}

void TrpCustomDataPipeline::Loaded() {
    TrpDataPipeline::Loaded();
    // Fields that came with the stored pipeline count as up to date. Otherwise the first request
    // would replace them and lose their stored aliases and settings.
    if (FAutoCreateFields && ChildCount() > 0) FFieldsNeedRefresh = false;
}

// ---- TrpCustomDataPipeline: links ----

void TrpCustomDataPipeline::AddChild(TrpRelative* child) {
    // Links are children by their parent pointer but are kept in FLinks, apart from the fields, so
    // ChildCount and the field indexes count no links. From here on FLinks owns the link.
    if (auto* link = dynamic_cast<TrpMasterFieldLink*>(child)) {
        FLinks.emplace_back(link);
        if (link->Owner() != ChildOwner()) link->SetOwnerComponent(ChildOwner());
        AfterLinksChanged();
        return;
    }
    TrpDataPipeline::AddChild(child);
}

void TrpCustomDataPipeline::InsertChild(int index, TrpRelative* child) {
    // The index counts places among the fields, so a link ignores it and goes to the end;
    // InsertLink is the way to place one.
    if (dynamic_cast<TrpMasterFieldLink*>(child)) {
        AddChild(child);
        return;
    }
    TrpDataPipeline::InsertChild(index, child);
}

int TrpCustomDataPipeline::RemoveChild(TrpRelative* child) {
    // The index returned belongs to the list the child was in: 0 may mean the first link or the
    // first field.
    for (size_t i = 0; i < FLinks.size(); ++i)
        if (FLinks[i].get() == child) {
            FLinks[i].release(); // the caller takes it over
            FLinks.erase(FLinks.begin() + static_cast<std::ptrdiff_t>(i));
            AfterLinksChanged();
            return static_cast<int>(i);
        }
    if (child == FCurrentField) FCurrentField = nullptr;
    return TrpDataPipeline::RemoveChild(child);
}

void TrpCustomDataPipeline::AfterLinksChanged() {
    // No notices during destruction, when an override of LinksChanged or a listener could reach
    // parts already gone.
    if (IsDestroying()) return;
    LinksChanged();
    DataChanged();
}

TrpMasterFieldLink* TrpCustomDataPipeline::AddLink(std::unique_ptr<TrpMasterFieldLink> link) {
    return AdoptChild(this, std::move(link));
}

// The link is adopted in the usual way, which puts it at the end, and then moved to its place.
// With links a, b and index 0 the order goes from a, b, new to new, a, b.
TrpMasterFieldLink* TrpCustomDataPipeline::InsertLink(int index, std::unique_ptr<TrpMasterFieldLink> link) {
    TrpMasterFieldLink* added = AdoptChild(this, std::move(link));
    if (!added) return nullptr;
    // The count already includes the new link, so the largest index leaves it at the end; a
    // negative one puts it first.
    index = std::clamp(index, 0, GetLinkCount() - 1);
    std::unique_ptr<TrpMasterFieldLink> moving = std::move(FLinks.back());
    FLinks.pop_back();
    FLinks.insert(FLinks.begin() + index, std::move(moving));
    return added;
}

std::unique_ptr<TrpMasterFieldLink> TrpCustomDataPipeline::RemoveLink(TrpMasterFieldLink* link) {
    if (!link || link->Parent() != this) return nullptr;
    // Leaving the parent makes RemoveChild release the link from FLinks, and the caller becomes
    // its owner. A link of another pipeline is refused above, with null as the answer.
    link->SetParent(nullptr);
    return std::unique_ptr<TrpMasterFieldLink>(link);
}

void TrpCustomDataPipeline::FreeLinks() {
    if (IsReading()) return;
    while (!FLinks.empty()) {
        // Taken out of FLinks before it is destroyed, so a RemoveChild coming from its destructor
        // would not find it there and release it a second time.
        std::unique_ptr<TrpMasterFieldLink> link = std::move(FLinks.back());
        FLinks.pop_back();
        link.reset();
    }
    LinksChanged();
}

// ---- TrpCustomDataPipeline: positioning a linked detail ----

int TrpCustomDataPipeline::CompareKeys() {
    TrpDataPipeline* master = MasterDataPipeline();
    if (!master || !GetActive() || !master->GetActive() || !FKeysAssigned || master->RecordNo() == -1) return 0;
    bool read = false;
    // Keys are read again only when the record number has changed, as the searches below call this
    // several times per record. Record 0 is read each time, its number being no proof that the
    // record is the same.
    if (FRecordNo != FCachedDetailRecordNo || FRecordNo == 0) {
        FCachedDetailRecordNo = FRecordNo;
        for (size_t i = 0; i < FLinks.size() && i < FDetailKeys.size(); ++i)
            FDetailKeys[i] = ReadKeyValue(this, FLinks[i]->DetailFieldName);
        read = true;
    }
    if (master->RecordNo() != FCachedMasterRecordNo || master->RecordNo() == 0) {
        FCachedMasterRecordNo = master->RecordNo();
        for (size_t i = 0; i < FLinks.size() && i < FMasterKeys.size(); ++i)
            FMasterKeys[i] = ReadKeyValue(master, FLinks[i]->MasterFieldName);
        read = true;
    }
    // With neither side read again, the last result still holds.
    if (read) FKeyComparison = CompareKeyValues();
    return FKeyComparison;
}

int TrpCustomDataPipeline::CompareKeyValues() {
    TrpDataPipeline* master = MasterDataPipeline();
    if (!master || !GetActive() || !master->GetActive()) return 0;
    int result = 0;
    // The first pair that differs decides, in the order of the links, as in a sort by several
    // fields. The vectors are bounded together, so keys not yet set up for a link are left out.
    for (size_t i = 0; result == 0 && i < FLinks.size() && i < FDetailKeys.size() && i < FMasterKeys.size(); ++i) {
        result = CompareKeyPair(FDetailKeys[i], FMasterKeys[i], *FLinks[i]);
        // With a descending detail the records run the other way. Detail key 5 against master key
        // 8 gives -1, turned into 1: the 8 lies before the 5, and the search must go backward.
        if (FLinks[i]->DetailSortOrder == soDescending) result = -result;
    }
    return result;
}

// Goes to the first detail record that matches the master's current one, taking the known start
// from the range index or searching from the present position. It expects a master to be set and
// the detail to be sorted by the linked fields.
void TrpCustomDataPipeline::LinkedFirst() {
    if (!FPositionNotices) return;
    // Keeps the single steps of the search from being announced, and makes a nested call return at
    // once.
    FPositionNotices = false;
    TrpDataPipeline* master = MasterDataPipeline();
    const int masterRecord = master->RecordNo();
    if (!master->HasState(psNoRecords)) {
        int begin = 0;
        if (FLinkRangeIndex && FLinkRangeIndex->GetBegin(masterRecord, begin)) {
            // Moves by the distance from here: from record 7 to a start at 3 it asks for -4, and
            // FRecordNo follows by what TraverseBy returns.
            FRecordNo += TraverseBy(begin - FRecordNo);
        } else if (!(FLinkRangeIndex && FLinkRangeIndex->IsEmpty(masterRecord))) {
            // The cursor is before the range, so it steps forward to the first record not before
            // it. With detail keys 1, 1, 2, 2, 4 and master key 2 it stops on the third record;
            // with master key 3 it stops on the 4, which does not match.
            if (CompareKeys() < 0) {
                while (!CheckEOF() && CompareKeys() < 0)
                    StepForward();
            } else {
                // On or after the range: step back until the record before it, or the start of the
                // data, is reached. From the 4 with master key 2 this stops on the second 1.
                while (!CheckBOF() && CompareKeys() >= 0)
                    StepBackward();
                // One step forward then lands on the first match, the third record of the example.
                // With master key 3 the way back ends on the second 2 and this step lands on the
                // 4, past the gap; the next line returns to the 2, and the range is empty.
                if (CompareKeys() < 0) StepForward();
                if (CompareKeys() > 0) StepBackward();
            }
            // The outcome is kept, an empty range included, so a later visit to the same master
            // record needs no search.
            if (FLinkRangeIndex) {
                if (CompareKeys() != 0) FLinkRangeIndex->MarkEmpty(masterRecord);
                else FLinkRangeIndex->SetBegin(masterRecord, FRecordNo);
            }
        }
    }
    // No match means that the link is at its end. This also covers a range known to be empty, for
    // which the cursor was not moved at all.
    FLinkEnd = CompareKeys() != 0 || master->HasState(psNoRecords);
    UpdateState();
    // Notices are on again before the one that stands for the whole search.
    FPositionNotices = true;
    RecordPositionChanged();
}

// The mirror of LinkedFirst: goes to the last matching record and notes it as the end of the
// range. The same conditions apply, a master set and the detail sorted by the linked fields.
void TrpCustomDataPipeline::LinkedLast() {
    if (!FPositionNotices) return;
    FPositionNotices = false;
    TrpDataPipeline* master = MasterDataPipeline();
    const int masterRecord = master->RecordNo();
    if (!master->HasState(psNoRecords)) {
        int end = 0;
        if (FLinkRangeIndex && FLinkRangeIndex->GetEnd(masterRecord, end)) {
            FRecordNo += TraverseBy(end - FRecordNo);
        } else if (!(FLinkRangeIndex && FLinkRangeIndex->IsEmpty(masterRecord))) {
            // The cursor is after the range; going back, the first record not after it is the last
            // match, if there is one.
            if (CompareKeys() > 0) {
                while (!CheckBOF() && CompareKeys() > 0)
                    StepBackward();
            } else {
                // Runs past the range and then takes one step back. With detail keys 1, 1, 2, 2, 4
                // and master key 2 it stops on the 4 and returns to the fourth record.
                while (!CheckEOF() && CompareKeys() <= 0)
                    StepForward();
                if (CompareKeys() > 0) StepBackward();
                // That record was before the key after all, so nothing matches, and the cursor
                // goes forward again to the record after the gap.
                if (CompareKeys() < 0) StepForward();
            }
            if (FLinkRangeIndex) {
                if (CompareKeys() != 0) FLinkRangeIndex->MarkEmpty(masterRecord);
                else FLinkRangeIndex->SetEnd(masterRecord, FRecordNo);
            }
        }
    }
    FLinkEnd = CompareKeys() != 0 || master->HasState(psNoRecords);
    UpdateState();
    FPositionNotices = true;
    // Unlike LinkedFirst, an empty range sends no notice here.
    if (!FLinkEnd) RecordPositionChanged();
}

// Moves record by record, so that the range's limits are seen on the way and noted in the index.
// It stops at a limit even when n asks for more.
void TrpCustomDataPipeline::LinkedMoveBy(int n) {
    TrpDataPipeline* master = MasterDataPipeline();
    const int masterRecord = master ? master->RecordNo() : -1;
    const int before = FRecordNo;
    for (int k = 0; k < std::abs(n); ++k) {
        if (n > 0) {
            if (AtEOF()) break;
            StepForward();
            // Leaving the range puts the cursor one record too far, so the end is the record
            // before: stepping from 4 to 5 notes 4. At the end of the data itself the cursor stays
            // on the last record, and its own number is the end.
            if (AtEOF() && FLinkRangeIndex) FLinkRangeIndex->SetEnd(masterRecord, CheckEOF() ? FRecordNo : FRecordNo - 1);
        } else {
            if (AtBOF()) break;
            StepBackward();
            // The same at the front: stepping back from 3 to 2 notes 3 as the beginning, unless
            // the data starts here.
            if (AtBOF() && FLinkRangeIndex) FLinkRangeIndex->SetBegin(masterRecord, CheckBOF() ? FRecordNo : FRecordNo + 1);
        }
    }
    // A move within the range is a new record for this pipeline's own details, as a relative
    // move is: they take their records for it before anyone asks whether it has some.
    if (FRecordNo != before) RecordPositionChanged();
}

void TrpCustomDataPipeline::MasterRecordPositionChanged() {
    TrpDataPipeline::MasterRecordPositionChanged();
    if (IsLinked() && GetActive()) {
        // State and link end belong to the previous master record. They are cleared before First
        // looks for the records of the new one.
        FState = 0;
        FLinkEnd = false;
        First();
    } else if (MasterDataPipeline() && GetActive()) {
        // A pipeline that has a master but no links keeps its position; just its state is worked
        // out again.
        UpdateState();
    }
}

// ---- TrpDataPipelineList ----

void TrpDataPipelineList::Add(TrpDataPipeline* pipeline) {
    // Null, invisible and already listed pipelines are passed over silently, which lets callers
    // add without checking.
    if (pipeline && pipeline->Visible() && std::find(FPipelines.begin(), FPipelines.end(), pipeline) == FPipelines.end())
        FPipelines.push_back(pipeline);
}

void TrpDataPipelineList::AddPipelinesOf(const TrpOwner* owner) {
    if (!owner) return;
    // The cast gives null for components that are no pipelines, and Add ignores those.
    for (int i = 0; i < owner->ComponentCount(); ++i)
        Add(dynamic_cast<TrpDataPipeline*>(owner->Component(i)));
}

TrpDataPipeline* TrpDataPipelineList::Find(const QString& componentName) const {
    for (TrpDataPipeline* pipeline : FPipelines)
        if (pipeline->Name().compare(componentName, Qt::CaseInsensitive) == 0) return pipeline;
    return nullptr;
}

// Turns stored master names into real connections once the pipelines are in the list. A master
// already set is left alone. A name not found here is passed over, so the call can be repeated
// after more pipelines have been added.
void TrpDataPipelineList::ResolveStoredMasters() {
    for (TrpDataPipeline* pipeline : FPipelines)
        if (!pipeline->MasterDataPipeline() && !pipeline->StoredMasterName().isEmpty())
            if (TrpDataPipeline* master = Find(pipeline->StoredMasterName())) pipeline->SetMasterDataPipeline(master);
}
