#pragma once
// The first stage of the DXF picture: the file's HEADER, TABLES, BLOCKS and ENTITIES sections
// cut into named records, each record the pairs of one header variable, one table, one block
// or one entity. Records are cut from the pairs of the one DXF text reader, so group codes are
// known whatever their padding. The second stage (TdiDXFConverter) reads the records.

#include "DxfText.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One record: a name and the pairs [Begin, End) that follow the pair that names it.
struct TDxfRecord {
    QString Name;
    int Begin = 0;
    int End = 0;
};

class TDxfReadError : public EOndaError {
public:
    explicit TDxfReadError(int index)
        : EOndaError(QStringLiteral("Error! Index exceeds the number of elements (%1)").arg(index)) {}
};

class TDxfSection {
public:
    explicit TDxfSection(const QString& name) : FName(name) {}
    const QString& SectionName() const { return FName; }
    int RecordCount() const { return int(FRecords.size()); }
    // TDxfReadError for an index outside the records.
    const TDxfRecord& GetRecord(int index) const;
    QStringList RecordNames() const;
    // The pair index of the section's name and of its ENDSEC; -1 when the file has none.
    int StartPair = -1;
    int EndPair = -1;
    void Clear();

private:
    friend class TDxfFile;
    QString FName;
    std::vector<TDxfRecord> FRecords;
};

class TDxfFile {
public:
    TDxfFile();
    // Reads the file; EOndaError (cannot be opened, binary, no DXF) leaves the file cleared.
    void LoadFromFile(const QString& fileName);
    void LoadFromBytes(QByteArray bytes);
    void Clear();
    bool Loaded() const { return FText != nullptr; }
    const QString& FileName() const { return FFileName; }
    // The text the records index; nullptr when nothing is loaded.
    const TDxfText* Text() const { return FText.get(); }

    TDxfSection Header{QStringLiteral("HEADER")};
    TDxfSection Tables{QStringLiteral("TABLES")};
    TDxfSection Blocks{QStringLiteral("BLOCKS")};
    TDxfSection Entities{QStringLiteral("ENTITIES")};

    // Called with (records cut, records in the file) while the sections are cut; may be empty.
    TDxfProgressSink Progress;

private:
    void Cut();
    void CutHeader(const TDxfSectionSpan& span);
    void CutTables(const TDxfSectionSpan& span);
    void CutBlocks(const TDxfSectionSpan& span);
    void CutEntities(const TDxfSectionSpan& span);
    // The first code-2 value in [begin, end), or "DxfNoName".
    QString NameIn(int begin, int end) const;

    std::unique_ptr<TDxfText> FText;
    QString FFileName;
};
