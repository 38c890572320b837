#pragma once
// Report objects for the tests: a label-like relative and a pipeline over rows of values.

#include "DataPipeline.h"
#include "ReportErrors.h"

#include <vector>

class TrpTestLabel : public TrpRelative {
public:
    using TrpRelative::TrpRelative;
    QString ClassName() const override { return QStringLiteral("TrpLabel"); }
};

// A pipeline over rows held in memory, with the BOF and EOF of a data set: BOF after going to
// the first record or failing to move before it, EOF after going to the last record or failing
// to move past it.
class TrpTestPipeline : public TrpCustomDataPipeline {
public:
    TrpTestPipeline(TrpOwner* owner, QStringList fieldNames, std::vector<std::vector<TrpVariant>> rows)
        : TrpCustomDataPipeline(owner), FFieldNames(std::move(fieldNames)), FRows(std::move(rows)) {}
    QString ClassName() const override { return QStringLiteral("TrpTestPipeline"); }

    int CurrentIndex() const { return FIndex; }
    std::vector<TrpDataType> FieldTypes;

    bool CheckBOF() override { return FBof; }
    bool CheckEOF() override { return FEof; }
    void OpenDataSet() override {
        FOpen = true;
        FIndex = 0;
        FBof = true;
        FEof = FRows.empty();
    }
    void CloseDataSet() override { FOpen = false; }
    bool GetActive() const override { return FOpen; }
    void GotoFirstRecord() override {
        FIndex = 0;
        FBof = true;
        FEof = FRows.empty();
        RecordPositionChanged();
    }
    void GotoLastRecord() override {
        FIndex = FRows.empty() ? 0 : static_cast<int>(FRows.size()) - 1;
        FEof = true;
        FBof = FRows.empty();
        RecordPositionChanged();
    }
    int TraverseBy(int n) override {
        int moved = 0;
        for (int k = 0; k < (n < 0 ? -n : n); ++k) {
            if (n > 0 && FIndex + 1 < static_cast<int>(FRows.size())) {
                ++FIndex;
                ++moved;
                FBof = FEof = false;
            } else if (n < 0 && FIndex > 0 && !FRows.empty()) {
                --FIndex;
                --moved;
                FBof = FEof = false;
            } else {
                (n > 0 ? FEof : FBof) = true;
                break;
            }
        }
        return moved;
    }
    bool IsFieldNull(const QString& fieldName) override { return GetFieldValue(fieldName).IsEmpty(); }
    TrpBookmark GetBookmark() override { return FIndex; }
    bool IsValidBookmark(TrpBookmark bookmark) const override {
        return bookmark >= 0 && bookmark < static_cast<TrpBookmark>(FRows.size());
    }
    void GotoBookmark(TrpBookmark bookmark) override {
        // A record found by its bookmark is neither before the first nor past the last.
        if (IsValidBookmark(bookmark)) {
            FIndex = static_cast<int>(bookmark);
            FBof = FEof = false;
        }
        TrpCustomDataPipeline::GotoBookmark(bookmark);
    }
    QString GetDataSetName() const override { return QStringLiteral("rows"); }
    bool GetFieldNames(QStringList& names) const override {
        names = FFieldNames;
        return !names.isEmpty();
    }
    TrpDataType GetFieldDataType(const QString& fieldName) const override {
        const qsizetype column = FFieldNames.indexOf(fieldName);
        return column >= 0 && column < static_cast<qsizetype>(FieldTypes.size()) ? FieldTypes[size_t(column)] : dtString;
    }
    TrpVariant GetFieldValue(const QString& fieldName) override {
        const qsizetype column = FFieldNames.indexOf(fieldName);
        if (!FOpen || FRows.empty() || column < 0) return TrpVariant::Null();
        return FRows[size_t(FIndex)][size_t(column)];
    }

private:
    QStringList FFieldNames;
    std::vector<std::vector<TrpVariant>> FRows;
    int FIndex = 0;
    bool FOpen = false;
    bool FBof = true;
    bool FEof = true;
};

// A pipeline whose field cannot be read.
class TFailingPipeline : public TrpTestPipeline {
public:
    using TrpTestPipeline::TrpTestPipeline;
    TrpVariant GetFieldValue(const QString&) override { throw EDataError(QStringLiteral("field unreadable")); }
};
