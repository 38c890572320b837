// Data pipelines over rows: ranges, state flags, events, master-detail links, fields.
#include "ReportErrors.h"
#include "ReportTestKit.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

std::vector<std::vector<TrpVariant>> Rows(std::initializer_list<TrpVariant> values) {
    std::vector<std::vector<TrpVariant>> rows;
    for (const TrpVariant& v : values)
        rows.push_back({v});
    return rows;
}

std::vector<std::vector<TrpVariant>> Pairs(std::initializer_list<std::pair<TrpVariant, TrpVariant>> values) {
    std::vector<std::vector<TrpVariant>> rows;
    for (const auto& [a, b] : values)
        rows.push_back({a, b});
    return rows;
}

// The records of a run, as the page engine walks them.
QStringList Walk(TrpDataPipeline& pipeline, const QString& field) {
    QStringList seen;
    pipeline.First();
    while (!pipeline.HasState(psNoRecords) && seen.size() < 100) {
        seen.append(pipeline.GetFieldValue(field).AsString());
        pipeline.Next();
        if (pipeline.AtEOF()) break;
    }
    return seen;
}

// Counts the numbered events of a pipeline.
class TrpEventCounter : public TrpCommunicator {
public:
    explicit TrpEventCounter(TrpCommunicator& sender) {
        for (int id = evRecordsTraversed; id <= evPipelineClosing; ++id)
            AcceptEvent(id);
        sender.AddEventNotify(this);
    }
    void EventNotify(TrpCommunicator*, int eventId, TrpParamList*) override { Events.push_back(eventId); }
    int Count(int id) const { return static_cast<int>(std::count(Events.begin(), Events.end(), id)); }
    std::vector<int> Events;
};

// A master with keys 1..4 and a detail whose rows carry the master key and a text.
struct TMasterDetail {
    TrpOwner Form;
    TrpTestPipeline Master{&Form, {"Id"}, Rows({1, 2, 3, 4})};
    TrpTestPipeline Detail{&Form, {"MasterId", "Text"},
                           Pairs({{1, "1a"}, {1, "1b"}, {3, "3a"}, {3, "3b"}, {3, "3c"}})};

    TMasterDetail() {
        Detail.SetMasterDataPipeline(&Master);
        auto link = std::make_unique<TrpMasterFieldLink>(&Form);
        link->MasterFieldName = "Id";
        link->DetailFieldName = "MasterId";
        Detail.AddLink(std::move(link));
    }
    void Prepare() {
        Master.Open();
        Detail.Open();
        const std::vector<TrpDataPipeline*> all{&Master, &Detail};
        Master.PrepareTraversal(all);
        Detail.PrepareTraversal(all);
    }
    // Each master record with the texts of its detail records.
    QStringList Run() {
        QStringList out;
        Master.First();
        for (int guard = 0; !Master.HasState(psNoRecords) && guard < 20; ++guard) {
            out.append(Master.GetFieldValue("Id").AsString() + ":" + Walk(Detail, "Text").join(","));
            Master.Next();
            if (Master.AtEOF()) break;
        }
        return out;
    }
};

} // namespace

TEST(Pipeline, NoRecordsStopsFirstAtOnce) {
    TrpOwner form;
    TrpTestPipeline empty(&form, {"Id"}, {});
    TrpEventCounter counter(empty);
    // First finds no records and says so once; a further First returns at once.
    empty.First();
    EXPECT_TRUE(empty.HasState(psNoRecords));
    EXPECT_EQ(counter.Count(evFirst), 1);
    empty.First();
    EXPECT_EQ(counter.Count(evFirst), 1);
    // Opened, the state says the same.
    empty.Open();
    EXPECT_TRUE(empty.HasState(psNoRecords));
    EXPECT_EQ(counter.Count(evOpen), 1);
    empty.Close();
    EXPECT_EQ(counter.Count(evPipelineClosing), 1);
    EXPECT_EQ(counter.Count(evClose), 1);
    EXPECT_EQ(empty.State(), 0u);
}

TEST(Pipeline, RangesAndTheirWalks) {
    TrpOwner form;
    TrpTestPipeline pipeline(&form, {"N"}, Rows({1, 2, 3, 4, 5}));
    pipeline.Open();
    EXPECT_EQ(Walk(pipeline, "N"), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(pipeline.TraversalCount(), 5);

    // A counted range: three records; Last stands on the third.
    pipeline.SetRangeEnd(reCount);
    pipeline.SetRangeEndCount(3);
    EXPECT_EQ(Walk(pipeline, "N"), QStringList({"1", "2", "3"}));
    pipeline.Last();
    EXPECT_EQ(pipeline.GetFieldValue("N").AsString(), "3");
    EXPECT_EQ(pipeline.TraversalCount(), 3);
    EXPECT_TRUE(pipeline.HasState(psLastRecord));
    // ... never past the data.
    pipeline.SetRangeEndCount(9);
    pipeline.Last();
    EXPECT_EQ(pipeline.GetFieldValue("N").AsString(), "5");

    // From the last record to the first: MoveBy becomes -1 and the walk runs backwards.
    pipeline.SetRangeBegin(rbLastRecord);
    pipeline.SetRangeEnd(reFirstRecord);
    EXPECT_EQ(pipeline.MoveBy(), -1);
    EXPECT_EQ(Walk(pipeline, "N"), QStringList({"5", "4", "3", "2", "1"}));
    pipeline.SetRangeBegin(rbFirstRecord);
    pipeline.SetRangeEnd(reLastRecord);
    EXPECT_EQ(pipeline.MoveBy(), 1);
    // While the form is read the stored MoveBy stays.
    pipeline.SetReading(true);
    pipeline.SetMoveBy(2);
    pipeline.SetRangeEnd(reFirstRecord);
    EXPECT_EQ(pipeline.MoveBy(), 2);
    pipeline.SetReading(false);
}

TEST(Pipeline, EventsOfAWalk) {
    TrpOwner form;
    TrpTestPipeline pipeline(&form, {"N"}, Rows({1, 2, 3}));
    TrpEventCounter counter(pipeline);
    int handled = 0;
    pipeline.OnNext = [&](TrpDataPipeline& p) {
        EXPECT_EQ(&p, &pipeline);
        ++handled;
    };
    pipeline.Open();
    Walk(pipeline, "N");
    pipeline.Traversed();
    EXPECT_EQ(counter.Count(evFirst), 1);
    EXPECT_EQ(counter.Count(evNext), 3);
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(counter.Count(evTraversal), 1);
    EXPECT_GE(counter.Count(evRecordPositionChange), 3);
    pipeline.Prior();
    EXPECT_EQ(counter.Count(evPrior), 1);
    EXPECT_EQ(pipeline.GetFieldValue("N").AsString(), "2");
}

TEST(Pipeline, MasterRecordsWithoutDetailsAreSkipped) {
    TMasterDetail data;
    data.Prepare();
    EXPECT_EQ(data.Run(), QStringList({"1:1a,1b", "3:3a,3b,3c"}));
    // A second run finds the ranges it learnt.
    EXPECT_EQ(data.Run(), QStringList({"1:1a,1b", "3:3a,3b,3c"}));

    // A detail that does not skip: every master record.
    TMasterDetail all;
    all.Detail.SetSkipWhenNoRecords(false);
    all.Prepare();
    EXPECT_EQ(all.Run(), QStringList({"1:1a,1b", "2:", "3:3a,3b,3c", "4:"}));
}

// A detail that is itself the master of a detail (three levels): each of its records is looked
// at with its own details, walking forward and stepping back, so no record with details is
// skipped as one without.
TEST(Pipeline, AMiddleLevelKeepsEveryRecordWithDetailsOfItsOwn) {
    TrpOwner form;
    TrpTestPipeline outer(&form, {"Id"}, Rows({1, 2, 3}));
    TrpTestPipeline middle(&form, {"OuterId", "Id"}, Pairs({{1, 10}, {1, 11}, {1, 12}, {2, 20}, {3, 30}, {3, 31}}));
    TrpTestPipeline inner(&form, {"MiddleId", "Text"},
                          Pairs({{10, "10a"}, {10, "10b"}, {11, "11a"}, {12, "12a"}, {20, "20a"}, {31, "31a"}}));
    const auto link = [&form](TrpTestPipeline& detail, TrpTestPipeline& master, const char* field) {
        detail.SetMasterDataPipeline(&master);
        auto added = std::make_unique<TrpMasterFieldLink>(&form);
        added->MasterFieldName = "Id";
        added->DetailFieldName = field;
        detail.AddLink(std::move(added));
    };
    link(middle, outer, "OuterId");
    link(inner, middle, "MiddleId");
    const std::vector<TrpDataPipeline*> all{&outer, &middle, &inner};
    for (TrpDataPipeline* pipeline : all) pipeline->Open();
    for (TrpDataPipeline* pipeline : all) pipeline->PrepareTraversal(all);

    QStringList out;
    outer.First();
    for (int guard = 0; !outer.HasState(psNoRecords) && guard < 10; ++guard) {
        QStringList middles;
        middle.First();
        for (int m = 0; !middle.HasState(psNoRecords) && m < 10; ++m) {
            middles.append(middle.GetFieldValue("Id").AsString() + "(" + Walk(inner, "Text").join(",") + ")");
            middle.Next();
            if (middle.AtEOF()) break;
        }
        out.append(outer.GetFieldValue("Id").AsString() + ":" + middles.join(" "));
        outer.Next();
        if (outer.AtEOF()) break;
    }
    // 30 has no inner record: left out; so is nothing else.
    EXPECT_EQ(out, QStringList({"1:10(10a,10b) 11(11a) 12(12a)", "2:20(20a)", "3:31(31a)"}));

    // Stepping back from the end of the first outer record's middle records finds its last
    // middle record, and the inner records follow it.
    outer.First();
    middle.First();
    Walk(inner, "Text");
    middle.Next();
    middle.Next();
    middle.Next();
    ASSERT_TRUE(middle.AtEOF());
    middle.Prior();
    EXPECT_EQ(middle.GetFieldValue("Id").AsString(), "12");
    EXPECT_EQ(inner.CompareKeys(), 0);
    EXPECT_EQ(inner.GetFieldValue("Text").AsString(), "12a");
}

TEST(Pipeline, KeyComparisonsOfALink) {
    const auto run = [](std::vector<std::vector<TrpVariant>> masterRows, std::vector<std::vector<TrpVariant>> detailRows,
                        bool caseSensitive, TrpCollationType collation, TrpSortOrderType order) {
        TrpOwner form;
        TrpTestPipeline master(&form, {"Key"}, std::move(masterRows));
        TrpTestPipeline detail(&form, {"Key", "Text"}, std::move(detailRows));
        detail.SetMasterDataPipeline(&master);
        auto link = std::make_unique<TrpMasterFieldLink>(&form);
        link->MasterFieldName = "Key";
        link->DetailFieldName = "Key";
        link->IsCaseSensitive = caseSensitive;
        link->CollationType = collation;
        link->DetailSortOrder = order;
        detail.AddLink(std::move(link));
        detail.SetSkipWhenNoRecords(false);
        master.Open();
        detail.Open();
        const std::vector<TrpDataPipeline*> pipelines{&master, &detail};
        master.PrepareTraversal(pipelines);
        detail.PrepareTraversal(pipelines);
        QStringList out;
        master.First();
        for (int guard = 0; guard < 10; ++guard) {
            out.append(master.GetFieldValue("Key").AsString() + ":" + Walk(detail, "Text").join(","));
            master.Next();
            if (master.AtEOF()) break;
        }
        return out;
    };
    // Without regard to case, by character codes: "abc" joins "ABC".
    EXPECT_EQ(run(Rows({"abc", "xyz"}), Pairs({{"ABC", "1"}, {"XYZ", "2"}}), false, ctASCII, soAscending),
              QStringList({"abc:1", "xyz:2"}));
    EXPECT_EQ(run(Rows({"ABC", "XYZ"}), Pairs({{"ABC", "1"}, {"abc", "2"}}), true, ctASCII, soAscending),
              QStringList({"ABC:1", "XYZ:"}));
    // By the locale's collation without regard to case.
    EXPECT_EQ(run(Rows({"abc", "xyz"}), Pairs({{"ABC", "1"}, {"XYZ", "2"}}), false, ctANSI, soAscending),
              QStringList({"abc:1", "xyz:2"}));
    // Detail keys in descending order.
    EXPECT_EQ(run(Rows({1, 2, 3}), Pairs({{3, "3a"}, {3, "3b"}, {2, "2a"}, {1, "1a"}}), false, ctANSI, soDescending),
              QStringList({"1:1a", "2:2a", "3:3a,3b"}));
    // Null keys come before every value.
    EXPECT_EQ(run(Rows({1}), Pairs({{TrpVariant::Null(), "n"}, {1, "1a"}}), false, ctANSI, soAscending),
              QStringList({"1:1a"}));
}

TEST(Pipeline, MasterLinksRefuseCyclesAndForgetFreedMasters) {
    TrpOwner form;
    TrpTestPipeline a(&form, {"N"}, {}), b(&form, {"N"}, {}), c(&form, {"N"}, {});
    a.SetMasterDataPipeline(&a);
    EXPECT_EQ(a.MasterDataPipeline(), nullptr);
    b.SetMasterDataPipeline(&a);
    c.SetMasterDataPipeline(&b);
    a.SetMasterDataPipeline(&c); // a <- b <- c <- a: refused
    EXPECT_EQ(a.MasterDataPipeline(), nullptr);
    a.SetMasterDataPipeline(&b);
    EXPECT_EQ(a.MasterDataPipeline(), nullptr);
    {
        TrpTestPipeline master(&form, {"N"}, {});
        c.SetMasterDataPipeline(&master);
        c.AddLink(std::make_unique<TrpMasterFieldLink>(&form));
        EXPECT_TRUE(c.IsLinked());
    }
    EXPECT_EQ(c.MasterDataPipeline(), nullptr);
    EXPECT_EQ(c.GetLinkCount(), 0);
    EXPECT_FALSE(c.IsLinked());

    // Stored master names are resolved through the report's pipeline list.
    c.SetName("plDetail");
    b.SetName("plMaster");
    c.SetStoredMasterName("PLMASTER");
    TrpDataPipelineList list;
    list.AddPipelinesOf(&form);
    list.AddPipelinesOf(&form);
    EXPECT_EQ(list.Count(), 3);
    b.SetMasterDataPipeline(nullptr);
    list.ResolveStoredMasters();
    EXPECT_EQ(c.MasterDataPipeline(), &b);
}

TEST(Pipeline, FieldsMadeFromTheData) {
    TrpOwner form;
    TrpTestPipeline pipeline(&form, {"Name", "Amount", "Photo"}, Pairs({}));
    pipeline.SetName("plRows");
    pipeline.FieldTypes = {dtString, dtInteger, dtGraphic};
    ASSERT_EQ(pipeline.GetFieldCount(), 3);
    const TrpField* amount = pipeline.GetField(1);
    EXPECT_EQ(amount->FieldName(), "Amount");
    EXPECT_EQ(amount->FieldAlias(), "Amount");
    EXPECT_EQ(amount->DataType(), dtInteger);
    EXPECT_EQ(amount->Properties.Alignment, taRightJustify);
    EXPECT_FALSE(pipeline.GetField(2)->Properties.Sortable);
    EXPECT_EQ(amount->Position(), 1);
    EXPECT_EQ(pipeline.FindFieldByName("AMOUNT"), amount);
    EXPECT_EQ(pipeline.PositionOfFieldName("Photo"), 2);
    EXPECT_EQ(amount->Name(), "plRowsField2");
    EXPECT_EQ(amount->UserName(), "plRowsField2");

    // Renaming a field renames an alias that followed it; an alias set apart stays.
    TrpField* name = pipeline.GetField(0);
    name->SetFieldName("Customer");
    EXPECT_EQ(name->FieldAlias(), "Customer");
    name->SetFieldAlias("Client");
    name->SetFieldName("Buyer");
    EXPECT_EQ(name->FieldAlias(), "Client");
    EXPECT_EQ(pipeline.GetFieldName("client"), "Buyer");

    // Mandatory and ShowAllValues exclude each other.
    name->SetShowAllValues(true);
    name->SetMandatory(true);
    EXPECT_FALSE(name->ShowAllValues());
    name->SetShowAllValues(true);
    EXPECT_FALSE(name->Mandatory());

    // Copies compare equal, position included.
    TrpField copy;
    copy.Assign(*amount);
    EXPECT_FALSE(copy.IsEqual(*amount)); // no pipeline: no position
    EXPECT_EQ(copy.FieldName(), "Amount");
    EXPECT_EQ(copy.Value(), TrpVariant());
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(copy.AsDouble(), 0);
}

// Names found once are kept; a field added, removed, renamed or copied over is found as it
// stands after it, the first field of a name winning.
TEST(Pipeline, FieldsFoundByNameFollowTheirChanges) {
    TrpOwner form;
    TrpTestPipeline pipeline(&form, {"Name", "Amount", "Photo"}, Pairs({}));
    pipeline.FieldTypes = {dtString, dtInteger, dtGraphic};
    ASSERT_EQ(pipeline.GetFieldCount(), 3);
    TrpField* name = pipeline.GetField(0);
    TrpField* amount = pipeline.GetField(1);
    TrpField* photo = pipeline.GetField(2);
    // Each asked twice: the second answer comes from what the first found.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(pipeline.FindFieldByName("Amount"), amount);
        EXPECT_EQ(pipeline.FindFieldByName("amount"), amount);
        EXPECT_EQ(pipeline.FindFieldByName("Price"), nullptr);
        EXPECT_EQ(pipeline.TrpCustomDataPipeline::GetFieldDataType("Photo"), dtGraphic);
    }

    amount->SetFieldName("Price");
    EXPECT_EQ(pipeline.FindFieldByName("Amount"), nullptr);
    EXPECT_EQ(pipeline.FindFieldByName("Price"), amount);

    // An earlier field renamed to a later one's name is the one found.
    pipeline.FindFieldByName("Photo");
    name->SetFieldName("PHOTO");
    EXPECT_EQ(pipeline.FindFieldByName("Photo"), name);

    TrpField source;
    source.SetFieldName("Amount");
    photo->Assign(source);
    EXPECT_EQ(pipeline.FindFieldByName("Amount"), photo);

    const int total = pipeline.DefineField("Total", dtDouble, 8);
    EXPECT_EQ(pipeline.FindFieldByName("total"), pipeline.GetField(total));
    EXPECT_EQ(pipeline.TrpCustomDataPipeline::GetFieldDataType("Total"), dtDouble);

    pipeline.RemoveChild(amount);
    delete amount;
    EXPECT_EQ(pipeline.FindFieldByName("Price"), nullptr);

    // Fields made again from the data: the new ones are found, not the freed ones.
    pipeline.FreeFields();
    TrpField* again = pipeline.FindFieldByName("Amount");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, pipeline.GetField(1));
    EXPECT_EQ(pipeline.FindFieldByName("Total"), nullptr);
}

TEST(Pipeline, UnsupportedFieldTypesAreRefused) {
    class TNoGraphics : public TrpTestPipeline {
    public:
        using TrpTestPipeline::TrpTestPipeline;
        bool IsDataTypeSupported(TrpDataType type) const override { return type != dtGraphic; }
    };
    TrpOwner form;
    TNoGraphics pipeline(&form, {"N"}, Rows({1}));
    pipeline.SetAutoCreateFields(false);
    EXPECT_EQ(pipeline.DefineField("N", dtInteger, 8), 0);
    try {
        pipeline.DefineField("P", dtGraphic, 8);
        FAIL() << "no exception";
    } catch (const EInvalidPropertyError& e) {
        EXPECT_EQ(e.Message(), "DataType not supported by TrpTestPipeline");
    }
    EXPECT_THROW(pipeline.GetField(0)->SetDataType(dtGraphic), EInvalidPropertyError);
    EXPECT_EQ(pipeline.GetField(0)->DataType(), dtInteger);
    EXPECT_EQ(pipeline.GetField(0)->Properties.DisplayWidth, 8);
    pipeline.Open();
    pipeline.First();
    EXPECT_EQ(pipeline.GetField(0)->AsDouble(), 1);
}

TEST(Pipeline, UserNameAskedWhileReading) {
    TrpOwner form;
    TrpTestPipeline first(&form, {"N"}, {}), second(&form, {"N"}, {});
    first.SetUserName("Orders");
    second.SetReading(true);
    second.SetUserName("Orders");
    EXPECT_EQ(second.UserName(), "Orders1");
    EXPECT_EQ(second.RequestedUserName(), "Orders");
}
