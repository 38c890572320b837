#pragma once
// The just-in-time pipeline: a pipeline that owns no data. It is a numbered range of records
// (InitialIndex, RecordCount); the owner answers each field value for the current index through
// its handlers. The print forms keep their rows in their own lists, set RecordCount to the list
// size and answer OnGetFieldValue.
//
// Positioning to index i: the at-last flag becomes (i past the last index) and the index is
// clamped to the last one; the at-first flag becomes (index before InitialIndex) and the index
// is clamped up to InitialIndex. So a move past the end leaves the index on the last record.

#include "DataPipeline.h"

#include <functional>

class TrpJITPipeline : public TrpCustomDataPipeline {
public:
    explicit TrpJITPipeline(TrpOwner* owner = nullptr);
    // Closes the data set first.
    ~TrpJITPipeline() override;

    QString ClassName() const override { return QStringLiteral("TrpJITPipeline"); }

    int InitialIndex() const { return FInitialIndex; }
    void SetInitialIndex(int value) { FInitialIndex = value; }
    int RecordCount() const { return FRecordCount; }
    void SetRecordCount(int value) { FRecordCount = value; }
    // InitialIndex + RecordCount - 1.
    int LastIndex() const { return static_cast<int>(qint64(FInitialIndex) + FRecordCount - 1); }
    // The index the field value handlers read (-1 before the first opening).
    int CurrentIndex() const { return FCurrentIndex; }
    bool AtFirstFlag() const { return FAtFirst; }
    bool AtLastFlag() const { return FAtLast; }

    // ---- The data operations ----
    bool CheckBOF() override;
    bool CheckEOF() override;
    void OpenDataSet() override;
    void CloseDataSet() override;
    bool GetActive() const override;
    void GotoFirstRecord() override;
    void GotoLastRecord() override;
    int TraverseBy(int n) override;
    bool IsFieldNull(const QString& fieldName) override;
    TrpBookmark GetBookmark() override;
    void FreeBookmark(TrpBookmark bookmark) override;
    bool IsValidBookmark(TrpBookmark bookmark) const override;
    void GotoBookmark(TrpBookmark bookmark) override;
    QString GetDataSetName() const override;
    bool GetFieldNames(QStringList& names) const override;
    TrpVariant GetFieldValue(const QString& fieldName) override;
    double GetFieldAsDouble(const QString& fieldName) override;
    QString GetFieldAsString(const QString& fieldName) override;
    QByteArray GetFieldAsPicture(const QString& fieldName) override;
    // Written through the owner's handlers: without OnInsertRecord no record is added, without
    // OnSetFieldValue (OnSetFieldAsPicture for bytes) no field is set (EDataError). A record
    // added raises RecordCount and becomes the current one.
    void EditRecord() override;
    void InsertRecord() override;
    void SetFieldValue(const QString& fieldName, const TrpVariant& value) override;
    void SetFieldFromBytes(const QString& fieldName, const QByteArray& bytes) override;
    void PostRecord() override;
    std::function<void()> OnEditRecord, OnInsertRecord, OnPostRecord;
    std::function<void(const QString& fieldName, const TrpVariant& value)> OnSetFieldValue;
    std::function<void(const QString& fieldName, const QByteArray& bytes)> OnSetFieldAsPicture;

    // ---- Events (each answers or accompanies the data operation of the same name) ----
    std::function<bool()> OnCheckBOF;
    std::function<bool()> OnCheckEOF;
    std::function<void()> OnCloseDataSet;
    std::function<void(TrpBookmark)> OnFreeBookmark;
    std::function<bool()> OnGetActive;
    std::function<TrpBookmark()> OnGetBookmark;
    std::function<void(QString& name)> OnGetDataSetName;
    std::function<double(const QString& fieldName)> OnGetFieldAsDouble;
    // The bytes of a picture field (a picture file's content).
    std::function<QByteArray(const QString& fieldName)> OnGetFieldAsPicture;
    std::function<QString(const QString& fieldName)> OnGetFieldAsString;
    std::function<void(const QString& fieldName, TrpVariant& value)> OnGetFieldValue;
    // Hides the base's notice of the same name, which still fires after the move.
    std::function<void(TrpBookmark)> OnGotoBookmark;
    std::function<void()> OnGotoFirstRecord;
    std::function<void()> OnGotoLastRecord;
    std::function<void()> OnOpenDataSet;
    std::function<void(int n)> OnTraverseBy;

private:
    void PositionTo(qint64 index);

    bool FActive = false;
    bool FAtFirst = true;
    bool FAtLast = true;
    int FInitialIndex = 0;
    int FRecordCount = 99999999;
    int FCurrentIndex = -1;
};

// The same pipeline kept as a child of the component that contains it (a detail pipeline).
class TrpChildJITPipeline : public TrpJITPipeline {
public:
    using TrpJITPipeline::TrpJITPipeline;
    QString ClassName() const override { return QStringLiteral("TrpChildJITPipeline"); }
    bool HasParent() const { return true; }
    // Unlike a form's pipeline it accepts a parent.
    void SetParent(TrpRelative* parent) override { TrpRelative::SetParent(parent); }
    // It is the name space of its own fields and links.
    TrpOwner* ChildOwner() override { return this; }
};
