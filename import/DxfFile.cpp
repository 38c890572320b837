/*
 * Loads a DXF text and cuts four of its sections into records, each just a name and a range of
 * pair indices. A load clears the old state, builds the text, then has Cut find each section and
 * pass its span to the cutter for that kind. The records index the text held by the same object,
 * so they mean nothing after Clear or another load. A section that is not found keeps no records
 * and pair indices of -1.
 */
#include "DxfFile.h"

const TDxfRecord& TDxfSection::GetRecord(int index) const {
    if (index < 0 || index >= RecordCount()) throw TDxfReadError(index);
    return FRecords[size_t(index)];
}

QStringList TDxfSection::RecordNames() const {
    QStringList names;
    for (const TDxfRecord& r : FRecords)
        names << r.Name;
    return names;
}

void TDxfSection::Clear() {
    FRecords.clear();
    StartPair = EndPair = -1;
}

TDxfFile::TDxfFile() = default;

void TDxfFile::Clear() {
    FText.reset();
    Header.Clear();
    Tables.Clear();
    Blocks.Clear();
    Entities.Clear();
}

void TDxfFile::LoadFromFile(const QString& fileName) {
    Clear();
    FFileName.clear();
    // The name is stored only once the text exists: if reading throws, FText stays null, the
    // sections stay empty and the file name stays blank.
    FText = std::make_unique<TDxfText>(TDxfText::FromFile(fileName));
    FFileName = fileName;
    Cut();
}

void TDxfFile::LoadFromBytes(QByteArray bytes) {
    Clear();
    FFileName.clear();
    FText = std::make_unique<TDxfText>(std::move(bytes));
    Cut();
}

void TDxfFile::Cut() {
    struct TCutter {
        TDxfSection& Section;
        void (TDxfFile::*Cut)(const TDxfSectionSpan&);
    };
    const TCutter cutters[] = {{Header, &TDxfFile::CutHeader},
                               {Tables, &TDxfFile::CutTables},
                               {Blocks, &TDxfFile::CutBlocks},
                               {Entities, &TDxfFile::CutEntities}};
    // Sections are visited in the order of this array, not of the file, so the pair index given to
    // Progress can go down between calls.
    for (const TCutter& c : cutters) {
        const TDxfSectionSpan* span = FText->FindSection(c.Section.SectionName());
        if (!span) continue;
        c.Section.StartPair = span->Begin - 1;
        c.Section.EndPair = span->End < FText->PairCount() ? span->End : -1;
        (this->*c.Cut)(*span);
        if (Progress) Progress(span->End, FText->PairCount());
    }
}

QString TDxfFile::NameIn(int begin, int end) const {
    for (int i = begin; i < end; ++i)
        if (FText->CodeAt(i) == 2) return FText->TextAt(i).trimmed();
    // Only a missing code 2 gets this name; a code 2 with a blank value gives an empty one.
    return QStringLiteral("DxfNoName");
}

void TDxfFile::CutHeader(const TDxfSectionSpan& span) {
    // Each variable: its code-9 name, then its pairs up to the next code 9 (code-0 pairs left out
    // by the reader of the records, which stops at them).
    int i = span.Begin;
    while (i < span.End && FText->CodeAt(i) != 9)
        ++i;
    while (i < span.End) {
        // The range starts after the name: a name at pair 10 with the next code 9 at 13 gives [11,
        // 13).
        TDxfRecord r{QString::fromLatin1(FText->TrimmedAt(i)), i + 1, i + 1};
        int j = i + 1;
        while (j < span.End && FText->CodeAt(j) != 9)
            ++j;
        r.End = j;
        Header.FRecords.push_back(r);
        i = j;
    }
}

void TDxfFile::CutTables(const TDxfSectionSpan& span) {
    int i = span.Begin;
    while (i < span.End) {
        if (!(FText->CodeAt(i) == 0 && FText->TrimmedAt(i) == QByteArrayView("TABLE"))) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < span.End && !(FText->CodeAt(j) == 0 && FText->TrimmedAt(j) == QByteArrayView("ENDTAB")))
            ++j;
        // The table's name is its first code 2, before its first entry.
        int nameEnd = i + 1;
        while (nameEnd < j && FText->CodeAt(nameEnd) != 0)
            ++nameEnd;
        // The range leaves out both TABLE and ENDTAB; without an ENDTAB it runs to the end of the
        // section.
        Tables.FRecords.push_back({NameIn(i + 1, nameEnd), i + 1, j});
        i = j + 1;
    }
}

void TDxfFile::CutBlocks(const TDxfSectionSpan& span) {
    int i = span.Begin;
    while (i < span.End) {
        if (!(FText->CodeAt(i) == 0 && FText->TrimmedAt(i) == QByteArrayView("BLOCK"))) {
            ++i;
            continue;
        }
        int j = i + 1;
        // A new BLOCK ends the current one too, so a block without its ENDBLK does not swallow the
        // next.
        while (j < span.End && !(FText->CodeAt(j) == 0 && (FText->TrimmedAt(j) == QByteArrayView("ENDBLK") ||
                                                           FText->TrimmedAt(j) == QByteArrayView("BLOCK"))))
            ++j;
        int nameEnd = i + 1;
        // The search stops at the block's first entity, whose own code 2 (the block name of an
        // INSERT, say) would otherwise pass for this block's name.
        while (nameEnd < j && FText->CodeAt(nameEnd) != 0)
            ++nameEnd;
        Blocks.FRecords.push_back({NameIn(i + 1, nameEnd), i + 1, j});
        // A BLOCK found at j starts the next record and must be looked at again; an ENDBLK is
        // stepped over.
        i = (j < span.End && FText->TrimmedAt(j) == QByteArrayView("BLOCK")) ? j : j + 1;
    }
}

void TDxfFile::CutEntities(const TDxfSectionSpan& span) {
    auto nextZero = [&](int from) {
        while (from < span.End && FText->CodeAt(from) != 0)
            ++from;
        return from;
    };
    int i = nextZero(span.Begin);
    while (i < span.End) {
        const QString type = QString::fromLatin1(FText->TrimmedAt(i));
        int end = nextZero(i + 1);
        bool withChildren = type == QLatin1String("POLYLINE") || type == QLatin1String("ATTRIB");
        if (!withChildren)
            for (int k = i + 1; k < end; ++k)
                if (FText->CodeAt(k) == 66) {
                    int64_t v = 0;
                    // A value that is no integer counts as no children; of several 66 pairs the
                    // last decides.
                    withChildren = TDxfText::ToInteger(FText->TrimmedAt(k), v) && v != 0;
                }
        if (withChildren) {
            // Up to the SEQEND and on to the pair that starts the next entity.
            int k = end;
            while (k < span.End &&
                   !(FText->CodeAt(k) == 0 && FText->TrimmedAt(k) == QByteArrayView("SEQEND")))
                ++k;
            // With POLYLINE at 100, SEQEND at 130 and the next code 0 at 133, the record is [101,
            // 133), vertices included. Without a SEQEND it keeps only its own pairs, and what
            // follows is cut into separate records.
            end = k < span.End ? nextZero(k + 1) : end;
        }
        Entities.FRecords.push_back({type, i + 1, end});
        i = end;
    }
}
