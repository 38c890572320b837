#pragma once
// Data pipelines: the report engine's only view of data. The page engine walks a pipeline record
// by record within its range (RangeBegin, RangeEnd, RangeEndCount, MoveBy); components read
// field values by field name; a detail pipeline follows its master through master-field links.
//
// TrpDataPipeline is abstract: a concrete pipeline answers the data operations (open, close,
// go to the first or last record, move by n, BOF and EOF of its data set, field values,
// bookmarks). TrpCustomDataPipeline adds the fields (TrpField, owned children), the master-field
// links and the positioning of a linked detail. Bookmarks are 64-bit values that the concrete
// pipeline gives out and takes back; nothing dereferences one.

#include "DisplayFormat.h"
#include "Relative.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TrpDataPipeline;
class TrpField;
class TrpMasterFieldLink;

using TrpBookmark = int64_t;

enum TrpRangeBeginType { rbFirstRecord, rbLastRecord, rbCurrentRecord };
enum TrpRangeEndType { reFirstRecord, reLastRecord, reCurrentRecord, reCount };
enum TrpSortOrderType { soAscending, soDescending };
enum TrpCollationType { ctANSI, ctASCII };
enum TrpAlignment { taLeftJustify, taRightJustify, taCenter };

// The state flags of a pipeline.
enum TrpPipelineState : unsigned {
    psFirstRecord = 1,
    psLastRecord = 2,
    psNoRecords = 4,
};

// The record numbers of one master record's detail records (-1 not yet found; both -99: the
// master record has none).
struct TrpLinkRange {
    int Begin = -1;
    int End = -1;
};

// The detail record ranges found so far, by master record number.
class TrpLinkRangeIndex {
public:
    void Clear() { FRanges.clear(); }
    int Count() const { return static_cast<int>(FRanges.size()); }
    int IndexOfMasterRecord(int masterRecord) const;
    TrpLinkRange* Add(int masterRecord);
    TrpLinkRange* GetOrAdd(int masterRecord);
    TrpLinkRange* Find(int masterRecord);
    // True only when the range exists and its value is 0 or more.
    bool GetBegin(int masterRecord, int& recordNo) const;
    bool GetEnd(int masterRecord, int& recordNo) const;
    // Ignored for a negative master record number.
    void SetBegin(int masterRecord, int recordNo);
    void SetEnd(int masterRecord, int recordNo);
    void MarkEmpty(int masterRecord);
    bool IsEmpty(int masterRecord) const;

private:
    std::vector<std::pair<int, TrpLinkRange>> FRanges;
};

class TrpDataPipeline;
// Moves the pipeline (opened when it is not active) to its first record whose field holds the
// value as text, without regard to case; false, at the end of its records, when none does.
bool LocatePipelineRecord(TrpDataPipeline& pipeline, const QString& fieldName, const QString& value);

class TrpDataPipeline : public TrpRelative {
public:
    using THandler = std::function<void(TrpDataPipeline&)>;

    explicit TrpDataPipeline(TrpOwner* owner = nullptr);
    ~TrpDataPipeline() override;

    QString ClassName() const override { return QStringLiteral("TrpDataPipeline"); }
    bool HasDesignPosition() const override { return true; }

    // ---- The data operations a concrete pipeline answers ----
    virtual bool CheckBOF() = 0;
    virtual bool CheckEOF() = 0;
    virtual void OpenDataSet() = 0;
    virtual void CloseDataSet() = 0;
    virtual bool GetActive() const = 0;
    // Both end by RecordPositionChanged.
    virtual void GotoFirstRecord() = 0;
    virtual void GotoLastRecord() = 0;
    // Moves by n records; the number of records actually moved, signed.
    virtual int TraverseBy(int n) = 0;
    virtual bool IsFieldNull(const QString& fieldName) = 0;
    virtual TrpBookmark GetBookmark() = 0;
    virtual void FreeBookmark(TrpBookmark bookmark) {}
    virtual bool IsValidBookmark(TrpBookmark bookmark) const = 0;
    // Ends by the base GotoBookmark.
    virtual void GotoBookmark(TrpBookmark bookmark);
    virtual QString GetDataSetName() const = 0;
    virtual bool GetFieldNames(QStringList& names) const = 0;
    virtual TrpVariant GetFieldValue(const QString& fieldName) = 0;
    virtual double GetFieldAsDouble(const QString& fieldName);
    virtual QString GetFieldAsString(const QString& fieldName);
    // The bytes of a picture field (a picture file's content); none unless a pipeline answers.
    virtual QByteArray GetFieldAsPicture(const QString& fieldName) { return {}; }
    // Writing a record (a template saved into a pipeline's field): the current record edited, or
    // a new one added at the end and made current; a field set to a value or to bytes (a BLOB);
    // the record posted. A pipeline that cannot be written raises EDataError naming itself.
    virtual void EditRecord() {}
    virtual void InsertRecord();
    virtual void SetFieldValue(const QString& fieldName, const TrpVariant& value);
    virtual void SetFieldFromBytes(const QString& fieldName, const QByteArray& bytes);
    virtual void PostRecord() {}
    virtual TrpAlignment GetFieldAlignment(const QString& fieldName) const { return taLeftJustify; }
    virtual TrpDataType GetFieldDataType(const QString& fieldName) const { return dtString; }
    virtual int GetFieldDisplayWidth(const QString& fieldName) const { return 10; }
    virtual int GetFieldSize(const QString& fieldName) const { return 10; }

    // ---- Fields and links (answered by TrpCustomDataPipeline) ----
    virtual int GetFieldCount() { return 0; }
    virtual TrpField* GetField(int index) { return nullptr; }
    virtual int GetLinkCount() const { return 0; }
    virtual TrpMasterFieldLink* GetLink(int index) const { return nullptr; }
    virtual bool IsLinked() const { return false; }
    // The comparison of this detail's keys with its master's (below 0: the detail is behind).
    virtual int CompareKeys() { return 0; }
    virtual void LinkedFirst() {}
    virtual void LinkedLast() {}
    virtual void LinkedMoveBy(int n) {}
    virtual void FreeLinks() {}

    // ---- Navigation ----
    void Open();
    void Close();
    void First();
    void Next();
    void Prior();
    void Last();
    // The range's beginning and end as traversal sees them (EOF is the C library's macro).
    bool AtBOF();
    bool AtEOF();
    // The page engine counted the current record as traversed.
    void Traversed();
    void DataChanged();
    virtual void RecordPositionChanged();
    virtual void MasterRecordPositionChanged();
    // Gets the pipeline ready for a run over the report's pipelines.
    virtual void PrepareTraversal(const std::vector<TrpDataPipeline*>& pipelines);
    virtual void CollectDetailPipelines(const std::vector<TrpDataPipeline*>& pipelines);
    int CompareBookmarks(TrpBookmark a, TrpBookmark b) const { return a < b ? -1 : a > b ? 1 : 0; }
    // The index of the name among the field names, -1 when absent.
    int PositionOfFieldName(const QString& name) const;

    // ---- Range ----
    TrpRangeBeginType RangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(TrpRangeBeginType value);
    TrpRangeEndType RangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(TrpRangeEndType value);
    int RangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int value);
    int MoveBy() const { return FMoveBy; }
    void SetMoveBy(int value);
    bool SkipWhenNoRecords() const { return FSkipWhenNoRecords; }
    void SetSkipWhenNoRecords(bool value);
    TrpBookmark StartBookmark() const { return FStartBookmark; }
    void SetStartBookmark(TrpBookmark bookmark) {
        FStartBookmark = bookmark;
        FHasStartBookmark = true;
    }
    // When set and not empty, traversal follows these bookmarks instead of the data.
    void SetBookmarkList(std::vector<TrpBookmark> bookmarks);
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }

    // ---- State ----
    unsigned State() const { return FState; }
    bool HasState(TrpPipelineState flag) const { return (FState & flag) != 0; }
    bool DataTraversed() const { return FDataTraversed; }
    int TraversalCount() const { return FTraversalCount; }
    int RecordNo() const { return FRecordNo; }
    bool Active() const { return GetActive(); }
    // Takes back a traversal state kept earlier (the page engine's positions across pages):
    // the state flags, the traversal count and the record number; the data set does not move.
    void SetTraversalState(unsigned state, int traversalCount, int recordNo);

    // ---- Master ----
    TrpDataPipeline* MasterDataPipeline() const { return FMasterDataPipeline; }
    // Refused for this pipeline and for a pipeline whose chain of masters holds this one.
    void SetMasterDataPipeline(TrpDataPipeline* master);
    // The master's component name as read from a stream, resolved after loading.
    QString StoredMasterName() const { return FStoredMasterName; }
    void SetStoredMasterName(const QString& name) { FStoredMasterName = name; }
    QString RequestedUserName() const { return FRequestedUserName; }

    void Notify(TrpCommunicator* sender, int operation) override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;
    void SetUserName(const QString& name) override;
    // A pipeline is a component of its form, never a child: a parent is refused.
    void SetParent(TrpRelative* parent) override {}

    // The eleven events, each called before its numbered event.
    THandler OnClose, OnDataChange, OnFirst, OnGotoBookmark, OnLast, OnMasterRecordPositionChange, OnNext, OnOpen,
        OnPrior, OnRecordPositionChange, OnTraversal;

protected:
    void UpdateState();
    // Resets the state of the links for a run, or after the links changed.
    void ResetLinkState();
    void LinksChanged();
    bool HasDetailRecords();
    void SkipForward();
    void SkipBackward();
    // Moves n records (not linked); the records moved.
    int RelativeMove(int n);
    bool BeforeLinkRange();
    bool AfterLinkRange();
    void Fire(const THandler& handler, int eventId);
    // One record forward or back; the record number follows.
    void StepForward();
    void StepBackward();
    // A pipeline's field value read with its state flags cleared meanwhile.
    static TrpVariant ReadKeyValue(TrpDataPipeline* pipeline, const QString& fieldName);

    // State shared with the linked detail's positioning.
    bool FLinkEnd = false;
    bool FPositionNotices = false;
    int FRecordNo = 0;
    int FLastRecordNo = -1;
    int FCachedMasterRecordNo = -1;
    int FCachedDetailRecordNo = -1;
    int FKeyComparison = 0;
    bool FKeysAssigned = false;
    std::vector<TrpVariant> FDetailKeys;
    std::vector<TrpVariant> FMasterKeys;
    std::unique_ptr<TrpLinkRangeIndex> FLinkRangeIndex;
    unsigned FState = 0;

    bool FCreatingFields = false;

private:
    void RangeChanged();

    std::vector<TrpBookmark> FBookmarks;
    TrpBookmark FStartBookmark = 0;
    bool FHasStartBookmark = false;
    bool FDataTraversed = false;
    std::vector<TrpDataPipeline*> FDetails;
    bool FHasDetails = false;
    TrpDataPipeline* FMasterDataPipeline = nullptr;
    QString FStoredMasterName;
    int FMoveBy = 1;
    TrpRangeEndType FRangeEnd = reLastRecord;
    int FRangeEndCount = 0;
    TrpRangeBeginType FRangeBegin = rbFirstRecord;
    bool FSkipWhenNoRecords = true;
    int FTraversalCount = 0;
    bool FVisible = true;
    bool FMoving = false;
    QString FRequestedUserName;
};

// A field of a pipeline (its child).
class TrpField : public TrpRelative {
public:
    explicit TrpField(TrpOwner* owner = nullptr) : TrpRelative(owner) {}
    QString ClassName() const override { return QStringLiteral("TrpField"); }

    QString FieldName() const { return FFieldName; }
    // The alias follows the name when it equalled the old one.
    void SetFieldName(const QString& name);
    QString FieldAlias() const { return FFieldAlias; }
    void SetFieldAlias(const QString& alias) { FFieldAlias = alias; }
    TrpDataType DataType() const { return FDataType; }
    // EInvalidPropertyError when the owning pipeline does not support the type.
    void SetDataType(TrpDataType type);
    bool Mandatory() const { return FMandatory; }
    void SetMandatory(bool value);
    bool ShowAllValues() const { return FShowAllValues; }
    void SetShowAllValues(bool value);
    QString SearchExpression() const { return FSearchExpression; }
    void SetSearchExpression(const QString& expression);

    // The published values without logic of their own.
    struct TProperties {
        TrpAlignment Alignment = taLeftJustify;
        int FieldLength = 10;
        bool IsDetail = false;
        bool Linkable = true;
        int GroupOrder = -1;
        QString DisplayFormat;
        int DisplayWidth = 10;
        bool Selectable = true;
        int SelectOrder = -1;
        bool Searchable = true;
        bool Search = false;
        int SearchOrder = -1;
        bool Sortable = true;
        bool Sort = false;
        int SortOrder = -1;
        TrpSortOrderType SortType = soAscending;
        QString SortExpression;
        QString TableAlias;
        QString TableName;
        friend bool operator==(const TProperties&, const TProperties&) = default;
    };
    TProperties Properties;

    // Every published value and the position equal.
    bool IsEqual(const TrpField& other) const;
    // Copies every published value and the position.
    void Assign(const TrpField& other);

    TrpDataPipeline* DataPipeline() const;
    void SetDataPipeline(TrpDataPipeline* pipeline) { SetParent(pipeline); }
    double AsDouble() const;
    QString AsString() const;
    bool IsNull() const;
    TrpVariant Value() const;

private:
    QString FFieldName;
    QString FFieldAlias;
    TrpDataType FDataType = dtString;
    bool FMandatory = false;
    bool FShowAllValues = false;
    QString FSearchExpression;
};

// A link of a detail pipeline's field to its master's field.
class TrpMasterFieldLink : public TrpRelative {
public:
    explicit TrpMasterFieldLink(TrpOwner* owner = nullptr) : TrpRelative(owner) {}
    QString ClassName() const override { return QStringLiteral("TrpMasterFieldLink"); }

    QString MasterFieldName;
    QString DetailFieldName;
    TrpSortOrderType DetailSortOrder = soAscending;
    bool IsCaseSensitive = false;
    TrpCollationType CollationType = ctANSI;
};

// A pipeline with fields and master-field links.
class TrpCustomDataPipeline : public TrpDataPipeline {
public:
    explicit TrpCustomDataPipeline(TrpOwner* owner = nullptr);
    ~TrpCustomDataPipeline() override;
    QString ClassName() const override { return QStringLiteral("TrpCustomDataPipeline"); }

    // The name space of fields and links: the pipeline's owner, else the pipeline.
    virtual TrpOwner* ChildOwner() { return Owner() ? Owner() : this; }

    bool AutoCreateFields() const { return FAutoCreateFields; }
    void SetAutoCreateFields(bool value);
    bool IsCreatingFields() const { return FCreatingFields; }
    TrpField* CurrentField() const { return FCurrentField; }
    bool SetCurrentField(const QString& fieldName);

    int GetFieldCount() override;
    TrpField* GetField(int index) override;
    int GetLinkCount() const override { return static_cast<int>(FLinks.size()); }
    TrpMasterFieldLink* GetLink(int index) const override;
    bool IsLinked() const override { return MasterDataPipeline() && !FLinks.empty(); }

    // Field look-ups (by name and alias without regard to case).
    bool GetFieldAliases(QStringList& aliases);
    TrpAlignment GetFieldAlignment(const QString& fieldName) const override;
    TrpDataType GetFieldDataType(const QString& fieldName) const override;
    int GetFieldDisplayWidth(const QString& fieldName) const override;
    int GetFieldSize(const QString& fieldName) const override;
    QString GetFieldAlias(const QString& fieldName);
    QString GetFieldName(const QString& alias);
    TrpField* FindFieldByAlias(const QString& alias);
    TrpField* FindFieldByName(const QString& name);
    int IndexOfFieldName(const QString& name);
    int IndexOfField(const TrpField* field);
    virtual bool IsDataTypeSupported(TrpDataType type) const { return true; }

    void CreateDefaultFields();
    // A new field of the pipeline; its index.
    int DefineField(const QString& fieldName, TrpDataType dataType, int size);
    void FreeFields();

    // Links: the pipeline keeps them apart from its children.
    TrpMasterFieldLink* AddLink(std::unique_ptr<TrpMasterFieldLink> link);
    TrpMasterFieldLink* InsertLink(int index, std::unique_ptr<TrpMasterFieldLink> link);
    std::unique_ptr<TrpMasterFieldLink> RemoveLink(TrpMasterFieldLink* link);
    void FreeLinks() override;

    int CompareKeys() override;
    int CompareKeyValues();
    void LinkedFirst() override;
    void LinkedLast() override;
    void LinkedMoveBy(int n) override;
    void MasterRecordPositionChanged() override;
    void Loaded() override;

    void AddChild(TrpRelative* child) override;
    void InsertChild(int index, TrpRelative* child) override;
    int RemoveChild(TrpRelative* child) override;

private:
    void RefreshFieldsWhenDue();
    TrpField* NewField(const QString& fieldName);
    void AfterLinksChanged();

    bool FAutoCreateFields = true;
    TrpField* FCurrentField = nullptr;
    bool FFieldsNeedRefresh = true;
    // The fields found by name (null: none has it), kept while the children list and the
    // fields' names stand (ChildrenVersion): the components of a report ask for their fields
    // at every record.
    QHash<QString, TrpField*> FFoundFields;
    uint64_t FFoundVersion = 0;
    std::vector<std::unique_ptr<TrpMasterFieldLink>> FLinks;
};

// The pipelines of a report by user name: each visible pipeline once.
class TrpDataPipelineList {
public:
    void Clear() { FPipelines.clear(); }
    // Adds the visible pipelines among the name space's components.
    void AddPipelinesOf(const TrpOwner* owner);
    void Add(TrpDataPipeline* pipeline);
    int Count() const { return static_cast<int>(FPipelines.size()); }
    TrpDataPipeline* GetPipeline(int index) const { return FPipelines.at(static_cast<size_t>(index)); }
    QString UserName(int index) const { return GetPipeline(index)->UserName(); }
    // The pipeline of that component name (without regard to case), null for none.
    TrpDataPipeline* Find(const QString& componentName) const;
    // Gives each pipeline without a master but with a stored master name that pipeline.
    void ResolveStoredMasters();
    const std::vector<TrpDataPipeline*>& Pipelines() const { return FPipelines; }

private:
    std::vector<TrpDataPipeline*> FPipelines;
};
