// The records of the DXF picture's first stage: header variables, tables, blocks and entities
// cut from the pairs.

#include "DxfBuilder.h"
#include "DxfFile.h"

#include <gtest/gtest.h>

namespace {

QStringList Names(const TDxfSection& s) {
    return s.RecordNames();
}

// The codes of a record's pairs.
QList<int> Codes(const TDxfFile& f, const TDxfRecord& r) {
    QList<int> codes;
    // End is one past the record's last pair, so a record with Begin equal to End gives no codes.
    for (int i = r.Begin; i < r.End; ++i)
        codes << f.Text()->CodeAt(i);
    return codes;
}

} // namespace

TEST(DxfRecords, SectionsAreCutIntoRecords) {
    TDxfBuilder b("\n", false);
    b.Section("HEADER")
        .Pair(9, "$ACADVER")
        .Pair(1, "AC1009")
        .Pair(9, "$EXTMIN")
        .Pair(10, 0.0)
        .Pair(20, 0.0)
        .EndSection();
    b.Section("TABLES")
        .Pair(0, "TABLE")
        .Pair(2, "LAYER")
        .Pair(70, 1)
        .Pair(0, "LAYER")
        .Pair(2, "A")
        .Pair(0, "ENDTAB");
    // Without a code 2 this table is recorded as DxfNoName, as is the second block below.
    b.Pair(0, "TABLE").Pair(70, 0).Pair(0, "ENDTAB").EndSection();
    b.Section("BLOCKS").Pair(0, "BLOCK").Pair(8, "0").Pair(2, "B1").Pair(10, 0.0).Line("0", 0, 0, 1, 1);
    b.Pair(0, "ENDBLK").Pair(0, "BLOCK").Pair(8, "0").Pair(0, "ENDBLK").EndSection();
    // The name is in lower case on purpose: its records must still land in Entities.
    b.Section("entities");
    b.Pair(0, "POLYLINE")
        .Pair(8, "0")
        .Pair(66, 1)
        .Pair(0, "VERTEX")
        .Pair(10, 1.0)
        .Pair(0, "VERTEX")
        .Pair(10, 2.0);
    b.Pair(0, "SEQEND").Pair(8, "0");
    b.Pair(0, "INSERT").Pair(66, 1).Pair(2, "B1").Pair(0, "ATTRIB").Pair(1, "v").Pair(0, "SEQEND");
    b.Pair(0, "INSERT").Pair(2, "B1").Pair(0, "LINE").Pair(8, "0");
    b.EndSection().Eof();
    TDxfFile f;
    f.LoadFromBytes(b.Bytes());
    EXPECT_EQ(Names(f.Header), (QStringList{"$ACADVER", "$EXTMIN"}));
    EXPECT_EQ(Codes(f, f.Header.GetRecord(1)), (QList<int>{10, 20})); // no code 0
    EXPECT_EQ(Names(f.Tables), (QStringList{"LAYER", "DxfNoName"}));
    // The record starts after its own 0 TABLE and stops before 0 ENDTAB; the 0 in the middle opens
    // the LAYER entry and the last 2 is that entry's name.
    EXPECT_EQ(Codes(f, f.Tables.GetRecord(0)), (QList<int>{2, 70, 0, 2}));
    EXPECT_EQ(Names(f.Blocks), (QStringList{"B1", "DxfNoName"}));
    EXPECT_EQ(Names(f.Entities), (QStringList{"POLYLINE", "INSERT", "INSERT", "LINE"}));
    // A polyline holds its vertices and its SEQEND with its fields; an insert with 66 its
    // attributes; one without stops at the next entity.
    EXPECT_EQ(Codes(f, f.Entities.GetRecord(0)), (QList<int>{8, 66, 0, 10, 0, 10, 0, 8}));
    // The codes run on through ATTRIB and its text and end with the 0 of SEQEND.
    EXPECT_EQ(Codes(f, f.Entities.GetRecord(1)), (QList<int>{66, 2, 0, 1, 0}));
    EXPECT_EQ(Codes(f, f.Entities.GetRecord(2)), (QList<int>{2}));
    try {
        // Four records have the indexes 0 to 3, so 4 is the first one out of range.
        f.Entities.GetRecord(4);
        ADD_FAILURE();
    } catch (const TDxfReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error! Index exceeds the number of elements (4)"));
    }
}

TEST(DxfRecords, MissingSectionsAreEmptyAndBadFilesRefused) {
    TDxfFile f;
    f.LoadFromBytes(TDxfBuilder().Section("ENTITIES").Line("0", 0, 0, 1, 1).EndSection().Eof().Bytes());
    EXPECT_EQ(f.Header.RecordCount(), 0);
    // -1 is the start of a section that the file does not have.
    EXPECT_EQ(f.Header.StartPair, -1);
    EXPECT_EQ(f.Entities.RecordCount(), 1);
    // The 21 bytes are 18 for the words, then CR, LF and 0x1A, without the terminating zero. The
    // object already holds a good file, so the checks below also show that a refused load drops
    // the earlier records.
    EXPECT_THROW(f.LoadFromBytes(QByteArray("AutoCAD Binary DXF\r\n\x1a", 21)), EOndaError);
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(f.Entities.RecordCount(), 0);
}
