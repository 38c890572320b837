/*
 * Exercises a data pipeline that holds no records of its own: it keeps a position inside a range
 * set by InitialIndex and RecordCount, and gets its values from handlers. TJitRows plays the data
 * source by answering the field handler from a row list, and Walk steps a pipeline from its first
 * record to its end, collecting one field as text. The tests cover opening and closing, clamped
 * moves, formatting of values, bookmarks, handlers that replace the pipeline's own answers, and
 * the child kind that lives inside a parent.
 */
#include "JITPipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A form's rows answered through the pipeline's field handler, as the print forms do it.
struct TJitRows {
    // Indexed straight by CurrentIndex, so a test that attaches rows has to leave InitialIndex at
    // 0. Rows.at throws for an index outside the list.
    std::vector<std::pair<QString, int>> Rows;
    int Reads = 0;

    // The record count is taken once, here; rows added later need another Attach. The handler
    // keeps this object and the pipeline by reference, so both must be alive whenever a field is
    // read.
    void Attach(TrpJITPipeline& pipeline) {
        pipeline.SetRecordCount(static_cast<int>(Rows.size()));
        pipeline.OnGetFieldValue = [this, &pipeline](const QString& field, TrpVariant& value) {
            ++Reads;
            const auto& row = Rows.at(static_cast<size_t>(pipeline.CurrentIndex()));
            // The values go in untyped by field: Name as text, Count as a number. Another field
            // name leaves the value as it came in.
            if (field == QLatin1String("Name")) value = row.first;
            else if (field == QLatin1String("Count")) value = row.second;
        };
    }
};

// Reads first, moves second and tests for the end last, because the end shows up on a move that
// fails and not on arrival at the last record. With three rows the third Next stays on index 2 and
// turns AtEOF on, so the loop leaves with three values.
QStringList Walk(TrpDataPipeline& pipeline, const QString& field) {
    QStringList seen;
    pipeline.First();
    // An empty range has no record to read, so it is caught before the first read. The limit of
    // 100 ends the loop should a pipeline fail to report its end.
    while (!pipeline.HasState(psNoRecords) && seen.size() < 100) {
        seen.append(pipeline.GetFieldAsString(field));
        pipeline.Next();
        if (pipeline.AtEOF()) break;
    }
    return seen;
}

TEST(JITPipeline, StartsClosedBeforeItsFirstRecord) {
    TrpJITPipeline pipeline;
    EXPECT_FALSE(pipeline.GetActive());
    // Index -1 is one before InitialIndex, which tells a fresh pipeline from one standing on
    // record 0.
    EXPECT_EQ(pipeline.CurrentIndex(), -1);
    EXPECT_EQ(pipeline.InitialIndex(), 0);
    EXPECT_EQ(pipeline.RecordCount(), 99999999);
    EXPECT_TRUE(pipeline.CheckBOF());
    EXPECT_TRUE(pipeline.CheckEOF());
}

TEST(JITPipeline, PositionsWithinItsRange) {
    // InitialIndex 5, RecordCount 3: records 5, 6 and 7.
    TrpJITPipeline pipeline;
    pipeline.SetInitialIndex(5);
    pipeline.SetRecordCount(3);
    pipeline.Open();
    EXPECT_EQ(pipeline.CurrentIndex(), 5);
    EXPECT_TRUE(pipeline.CheckBOF());
    EXPECT_FALSE(pipeline.CheckEOF());

    struct TStep {
        int By;
        int Moved;
        int Index;
        bool AtFirst;
        bool AtLast;
    };
    // The steps build on each other, each starting where the one before left the index. TraverseBy
    // returns the distance really moved, with its sign: from 6, a step of -5 aims at 1, is clamped
    // to 5 and returns -1; from 5, a step of 100 stops at 7 and returns 2. A flag goes up when a
    // move was cut short, and the next full move takes it down again.
    const TStep steps[] = {
        {1, 1, 6, false, false},
        {1, 1, 7, false, false},
        {1, 0, 7, false, true},   // past the end: stays on the last record, after-last flag on
        {-1, -1, 6, false, false},
        {-5, -1, 5, true, false}, // before the start: clamped to the first record
        {100, 2, 7, false, true},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.By);
        EXPECT_EQ(pipeline.TraverseBy(step.By), step.Moved);
        EXPECT_EQ(pipeline.CurrentIndex(), step.Index);
        EXPECT_EQ(pipeline.AtFirstFlag(), step.AtFirst);
        EXPECT_EQ(pipeline.AtLastFlag(), step.AtLast);
    }

    pipeline.GotoFirstRecord();
    EXPECT_EQ(pipeline.CurrentIndex(), 5);
    pipeline.GotoLastRecord();
    EXPECT_EQ(pipeline.CurrentIndex(), 7);
    // A jump to the last record counts as the end at once, while stepping onto index 7 above left
    // the after-last flag down.
    EXPECT_TRUE(pipeline.CheckEOF());

    pipeline.Close();
    EXPECT_FALSE(pipeline.GetActive());
    // After Close the index is the start of the range, not the -1 of a fresh pipeline, and both
    // end flags are up.
    EXPECT_EQ(pipeline.CurrentIndex(), 5);
    EXPECT_TRUE(pipeline.AtFirstFlag());
    EXPECT_TRUE(pipeline.AtLastFlag());
}

TEST(JITPipeline, WalksAFormsRowsAndFormatsNonTexts) {
    TJitRows rows{{{"amplifier", 2}, {"splitter", 14}, {"tap", 7}}};
    TrpJITPipeline pipeline;
    rows.Attach(pipeline);
    EXPECT_EQ(Walk(pipeline, "Name"), QStringList({"amplifier", "splitter", "tap"}));

    // A number prints by the data type of the pipeline's field of that name; without such a
    // field there is nothing to format by.
    EXPECT_EQ(Walk(pipeline, "Count"), QStringList({"", "", ""}));
    // The definition takes effect on the next walk, without reopening or attaching again.
    pipeline.DefineField("Count", dtInteger, 5);
    EXPECT_EQ(Walk(pipeline, "Count"), QStringList({"2", "14", "7"}));
    QStringList names;
    EXPECT_TRUE(pipeline.GetFieldNames(names));
    // The names come from the defined fields; Name, which the handler alone knows, is not among
    // them.
    EXPECT_EQ(names, QStringList({"Count"}));

    // The text handler answers in place of the row: it sees the field name and returns it in
    // capitals, so "tap", where the last walk stopped, does not appear.
    pipeline.OnGetFieldAsString = [](const QString& field) { return field.toUpper(); };
    EXPECT_EQ(pipeline.GetFieldAsString("Name"), "NAME");
    EXPECT_FALSE(pipeline.IsFieldNull("Name"));
}

TEST(JITPipeline, EmptyRangeReadsNoRows) {
    TJitRows rows;
    TrpJITPipeline pipeline;
    rows.Attach(pipeline);
    // The field value opens the pipeline itself; with no records the handler is never asked.
    EXPECT_TRUE(pipeline.GetFieldValue("Name").IsEmpty());
    EXPECT_TRUE(pipeline.GetActive());
    EXPECT_TRUE(pipeline.CheckBOF());
    EXPECT_TRUE(pipeline.CheckEOF());
    EXPECT_TRUE(pipeline.HasState(psNoRecords));
    EXPECT_TRUE(Walk(pipeline, "Name").isEmpty());
    // Zero reads is more than a matter of speed: Rows.at would throw on the empty list if the
    // handler ran once.
    EXPECT_EQ(rows.Reads, 0);
    EXPECT_TRUE(pipeline.IsFieldNull("Name"));
}

// The default count is far beyond 50 steps, so each move goes its full distance and the end is not
// reached. An empty value converts to 0.0 as a number and to an empty picture.
TEST(JITPipeline, DefaultRangeWithoutHandlerGivesEmptyValues) {
    TrpJITPipeline pipeline;
    pipeline.Open();
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(pipeline.GetFieldValue("Any").IsEmpty());
        EXPECT_EQ(pipeline.TraverseBy(1), 1);
    }
    EXPECT_FALSE(pipeline.CheckEOF());
    EXPECT_EQ(pipeline.GetFieldAsDouble("Any"), 0.0);
    EXPECT_TRUE(pipeline.GetFieldAsPicture("Any").isEmpty());
}

TEST(JITPipeline, BookmarksAreIndexes) {
    TJitRows rows{{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}};
    TrpJITPipeline pipeline;
    rows.Attach(pipeline);
    pipeline.Open();
    pipeline.TraverseBy(2);
    const TrpBookmark mark = pipeline.GetBookmark();
    EXPECT_EQ(mark, 2);
    EXPECT_TRUE(pipeline.IsValidBookmark(mark));
    // Four rows give the valid marks 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(pipeline.IsValidBookmark(4));
    EXPECT_FALSE(pipeline.IsValidBookmark(-1));
    pipeline.GotoFirstRecord();
    int positionNotices = 0;
    // Set after the return to the first record, so the single notice counted below belongs to
    // GotoBookmark.
    pipeline.OnRecordPositionChange = [&](TrpDataPipeline&) { ++positionNotices; };
    pipeline.GotoBookmark(mark);
    EXPECT_EQ(pipeline.GetFieldValue("Name").AsString(), "c");
    EXPECT_EQ(positionNotices, 1);
    // A bookmark from elsewhere is clamped to the range, never wrapped.
    pipeline.GotoBookmark(TrpBookmark(1) << 40);
    // The low 32 bits of this bookmark are zero. Narrowing it to a 32-bit index before clamping
    // would land on record 0 instead of 3.
    EXPECT_EQ(pipeline.CurrentIndex(), 3);
    pipeline.GotoBookmark(-(TrpBookmark(1) << 40));
    EXPECT_EQ(pipeline.CurrentIndex(), 0);
}

TEST(JITPipeline, HandlersReplaceTheOwnAnswers) {
    TrpJITPipeline pipeline;
    pipeline.SetName("plParts");
    QStringList calls;
    pipeline.OnOpenDataSet = [&] { calls << "open"; };
    pipeline.OnGotoFirstRecord = [&] { calls << "first"; };
    pipeline.OnTraverseBy = [&](int n) { calls << QString("by %1").arg(n); };
    pipeline.OnGotoLastRecord = [&] { calls << "last"; };
    pipeline.OnCloseDataSet = [&] { calls << "close"; };
    pipeline.OpenDataSet();
    pipeline.OpenDataSet(); // already open: nothing
    pipeline.TraverseBy(3);
    pipeline.GotoLastRecord();
    pipeline.CloseDataSet();
    pipeline.CloseDataSet(); // already closed: nothing
    // One OpenDataSet gives two entries, since opening also goes to the first record. The repeated
    // open and close add none.
    EXPECT_EQ(calls, QStringList({"open", "first", "by 3", "last", "close"}));

    // With no handler the data set goes by the component's own name.
    EXPECT_EQ(pipeline.GetDataSetName(), "plParts");
    pipeline.OnGetDataSetName = [](QString& name) { name = "Parts list"; };
    EXPECT_EQ(pipeline.GetDataSetName(), "Parts list");
    pipeline.OnCheckBOF = [] { return false; };
    pipeline.OnCheckEOF = [] { return false; };
    // The pipeline was closed above, so the handler's answer overrides the real state.
    pipeline.OnGetActive = [] { return true; };
    pipeline.OnGetBookmark = [] { return TrpBookmark(42); };
    pipeline.OnGetFieldAsDouble = [](const QString&) { return 2.5; };
    EXPECT_FALSE(pipeline.CheckBOF());
    EXPECT_FALSE(pipeline.CheckEOF());
    EXPECT_TRUE(pipeline.GetActive());
    EXPECT_EQ(pipeline.GetBookmark(), 42);
    EXPECT_EQ(pipeline.GetFieldAsDouble("x"), 2.5);
}

TEST(JITPipeline, DestructionClosesAnOpenPipeline) {
    // Declared outside the block because the destructor runs the close handler, which still writes
    // to this counter.
    int closes = 0;
    {
        TrpJITPipeline pipeline;
        pipeline.OnCloseDataSet = [&] { ++closes; };
        pipeline.Open();
    }
    EXPECT_EQ(closes, 1);
}

TEST(JITPipeline, ChildPipelineLivesInsideItsParent) {
    TrpOwner form;
    TrpRelative holder(&form);
    holder.SetName("rpHolder");

    // A form's pipeline refuses a parent; the child kind takes one and names its own fields.
    auto plain = std::make_unique<TrpJITPipeline>(&form);
    plain->SetParent(&holder);
    EXPECT_EQ(plain->Parent(), nullptr);

    // AdoptChild takes over the unique_ptr and hands back a plain pointer for the checks below.
    auto* child = AdoptChild(&holder, std::make_unique<TrpChildJITPipeline>(&form));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Parent(), &holder);
    EXPECT_TRUE(child->HasParent());
    child->SetName("plDetail");
    child->DefineField("Name", dtString, 20);
    ASSERT_EQ(child->GetFieldCount(), 1);
    // The field belongs to the pipeline, not to the form, which is why the form cannot find it by
    // name.
    EXPECT_EQ(child->GetField(0)->Owner(), child);
    EXPECT_EQ(form.FindComponent(child->GetField(0)->Name()), nullptr);
}

} // namespace
