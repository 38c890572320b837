// Subreports whose rows are linked to the rows of the report that holds them, two and three
// levels deep: each row prints once, under the row it belongs to, whichever levels are linked,
// however the levels print (child or section), with groups, over pages and in two passes.

#include "DumpDevice.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "Band.h"
#include "Group.h"
#include "JITPipeline.h"
#include "Report.h"
#include "ReportRunKit.h"
#include "SubReport.h"
#include "TextComponents.h"
#include "UIServices.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A row of one level: the key of the holding row it belongs to, its own key (that of its
// details) and the tag it prints.
struct TLinkedRow {
    int Holder = 0;
    int Key = 0;
    QString Tag;
};

// The rows of one level as a pipeline of the fields HOLDER, KEY, GROUP (the key halved) and TAG.
class TLevelRows {
public:
    TLevelRows(TrpOwner& form, const QString& name, std::vector<TLinkedRow> rows) : Rows(std::move(rows)) {
        Owned = std::make_unique<TrpJITPipeline>(&form);
        Pipeline = Owned.get();
        Pipeline->SetName(name);
        Pipeline->SetRecordCount(int(Rows.size()));
        Pipeline->DefineField(QStringLiteral("HOLDER"), dtInteger, 10);
        Pipeline->DefineField(QStringLiteral("KEY"), dtInteger, 10);
        Pipeline->DefineField(QStringLiteral("GROUP"), dtInteger, 10);
        Pipeline->DefineField(QStringLiteral("TAG"), dtString, 20);
        Pipeline->OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
            const TLinkedRow& row = Rows.at(size_t(Pipeline->CurrentIndex()));
            if (field == QLatin1String("HOLDER")) value = TrpVariant(int64_t(row.Holder));
            else if (field == QLatin1String("KEY")) value = TrpVariant(int64_t(row.Key));
            else if (field == QLatin1String("GROUP")) value = TrpVariant(int64_t(row.Key / 2));
            else value = TrpVariant(row.Tag);
        };
    }
    // This level's rows follow the holding level's current row.
    void LinkTo(TLevelRows& holder) {
        Pipeline->SetMasterDataPipeline(holder.Pipeline);
        auto link = std::make_unique<TrpMasterFieldLink>(Pipeline->Owner());
        link->MasterFieldName = QStringLiteral("KEY");
        link->DetailFieldName = QStringLiteral("HOLDER");
        Pipeline->AddLink(std::move(link));
    }

    std::vector<TLinkedRow> Rows;
    // The form names its components but does not free them.
    std::unique_ptr<TrpJITPipeline> Owned;
    TrpJITPipeline* Pipeline = nullptr;
};

// How the levels below the main report are made, and their rows.
struct TShape {
    const char* Name;
    bool Linked1 = true, Linked2 = true; // the middle level to the main one, the inner to the middle
    TrpPrintBehaviorType Behavior1 = pbChild, Behavior2 = pbChild;
    bool Groups1 = false; // the middle level in groups of its key halved
    TrpPassSettingType Passes = psOnePass;
    int Depth = 3;
    // 0: the small rows below; n: n middle rows under each of three main rows, three inner rows
    // under each middle row (pages of them).
    int Many = 0;
    // The inner level's rows match no middle row.
    bool InnerEmpty = false;
};

// Main rows R1-0..R1-3; under R1-2 no middle row, under R2-1-1 no inner row.
std::vector<std::vector<TLinkedRow>> SmallRows() {
    return {{{0, 0, "R1-0"}, {0, 1, "R1-1"}, {0, 2, "R1-2"}, {0, 3, "R1-3"}},
            {{0, 0, "R2-0-0"}, {0, 1, "R2-0-1"}, {0, 2, "R2-0-2"}, {1, 10, "R2-1-0"}, {1, 11, "R2-1-1"},
             {3, 30, "R2-3-0"}, {3, 31, "R2-3-1"}},
            {{0, 0, "R3-0-0-a"}, {0, 0, "R3-0-0-b"}, {1, 0, "R3-0-1-a"}, {2, 0, "R3-0-2-a"}, {10, 0, "R3-1-0-a"},
             {30, 0, "R3-3-0-a"}, {31, 0, "R3-3-1-a"}, {31, 0, "R3-3-1-b"}, {31, 0, "R3-3-1-c"}}};
}

std::vector<std::vector<TLinkedRow>> ManyRows(int middle) {
    std::vector<std::vector<TLinkedRow>> rows(3);
    for (int i = 0; i < 3; ++i) {
        rows[0].push_back({0, i, QStringLiteral("R1-%1").arg(i)});
        for (int j = 0; j < middle; ++j) {
            const int key = i * 1000 + j;
            rows[1].push_back({i, key, QStringLiteral("R2-%1-%2").arg(i).arg(j)});
            for (int k = 0; k < 3; ++k) rows[2].push_back({key, 0, QStringLiteral("R3-%1-%2-%3").arg(i).arg(j).arg(k)});
        }
    }
    return rows;
}

// The tags in the order they print: under each row the rows of the level below that belong to
// it (all of them when that level is not linked). A row whose linked level below has none of its
// own is left out, as a master record without detail records is.
QStringList ExpectedTags(const TShape& shape, const std::vector<std::vector<TLinkedRow>>& rows) {
    const bool linked[] = {false, shape.Linked1, shape.Linked2};
    std::function<QStringList(size_t, const TLinkedRow*)> below = [&](size_t level, const TLinkedRow* holder) {
        QStringList tags;
        if (level >= size_t(shape.Depth)) return tags;
        for (const TLinkedRow& row : rows[level]) {
            if (linked[level] && row.Holder != holder->Key) continue;
            const QStringList details = below(level + 1, &row);
            if (details.isEmpty() && level + 1 < size_t(shape.Depth) && linked[level + 1]) continue;
            tags << row.Tag << details;
        }
        return tags;
    };
    return below(0, nullptr);
}

class LinkedSubreports : public ::testing::Test {
protected:
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }

    // The main report over the first level's rows; in its detail band the tag and a subreport
    // over the second level, whose detail band holds the tag and a subreport over the third.
    std::unique_ptr<TrpReport> Build(TrpOwner& form, const TShape& shape, std::vector<TLevelRows*> levels) {
        if (shape.Linked1) levels[1]->LinkTo(*levels[0]);
        if (shape.Depth == 3 && shape.Linked2) levels[2]->LinkTo(*levels[1]);
        auto report = std::make_unique<TrpReport>(*Printers, &form);
        report->SetPassSetting(shape.Passes);
        report->SetDataPipeline(levels[0]->Pipeline);
        TrpBand* band = report->GetDetailBand();
        band->SetmmHeight(10000);
        Tag(form, *band, *levels[0], 0);
        TrpSubReport* middle = Sub(form, *band, *levels[1], shape.Behavior1, 0);
        TrpBandedReport& middleReport = *middle->Report();
        if (shape.Groups1) {
            auto* group = new TrpGroup(&form);
            group->SetReport(&middleReport);
            group->SetBreakType(btDataField);
            group->SetDataPipeline(levels[1]->Pipeline);
            group->SetBreakName(QStringLiteral("GROUP"));
            middleReport.CreateBand(btGroupHeader, 0)->SetmmHeight(4000);
            middleReport.CreateBand(btGroupFooter, 0)->SetmmHeight(3000);
        }
        TrpBand* middleBand = middleReport.GetDetailBand();
        middleBand->SetmmHeight(shape.Depth == 3 ? 10000 : 5000);
        Tag(form, *middleBand, *levels[1], 10000);
        if (shape.Depth == 3) {
            TrpSubReport* inner = Sub(form, *middleBand, *levels[2], shape.Behavior2, 10000);
            TrpBand* innerBand = inner->Report()->GetDetailBand();
            innerBand->SetmmHeight(5000);
            Tag(form, *innerBand, *levels[2], 20000);
        }
        return report;
    }
    static TrpDBText* Tag(TrpOwner& form, TrpBand& band, TLevelRows& level, int left) {
        auto* text = new TrpDBText(&form);
        text->SetAutoSize(false);
        text->SetBounds(left, 0, 40000, 4000);
        text->SetBand(&band);
        text->SetDataPipeline(level.Pipeline);
        text->SetDataField(QStringLiteral("TAG"));
        return text;
    }
    static TrpSubReport* Sub(TrpOwner& form, TrpBand& band, TLevelRows& level, TrpPrintBehaviorType behavior,
                             int left) {
        auto* sub = new TrpSubReport(&form);
        sub->SetBounds(left, 5000, 150000, 5000);
        sub->SetBand(&band);
        sub->SetPrintBehavior(behavior);
        sub->SetDataPipeline(level.Pipeline);
        return sub;
    }

    // The tags the pages print, page by page, each page from its top down.
    static std::string PrintedTags(TrpReport& report) {
        static const QRegularExpression text(QStringLiteral(R"re(^\s+text ([-\d.]+),([-\d.]+) \S+ "(R[^"]*)")re"));
        QStringList tags;
        std::vector<std::pair<double, QString>> page;
        const auto endPage = [&] {
            std::stable_sort(page.begin(), page.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [top, tag] : page) tags << tag;
            page.clear();
        };
        for (const QString& line : DumpReport(report).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("page "))) endPage();
            const QRegularExpressionMatch match = text.match(line);
            if (match.hasMatch()) page.emplace_back(match.captured(2).toDouble(), match.captured(3));
        }
        endPage();
        return tags.join(u' ').toStdString();
    }

    TFixedMetricsMeasuring Measuring;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TScriptedUIServices Services;
};

TEST_F(LinkedSubreports, EveryRowPrintsOnceUnderTheRowItBelongsTo) {
    const TShape shapes[] = {
        {"both levels linked"},
        {"the inner level linked only", false},
        {"the middle level linked only", true, false},
        {"no level linked", false, false},
        {"two levels, linked", true, true, pbChild, pbChild, false, psOnePass, 2},
        {"both linked, two passes", true, true, pbChild, pbChild, false, psTwoPass},
        {"both linked, the middle level in groups", true, true, pbChild, pbChild, true},
        {"both linked, the middle level a section", true, true, pbSection},
        {"both linked, the inner level a section", true, true, pbChild, pbSection},
        {"both linked over pages", true, true, pbChild, pbChild, false, psOnePass, 3, 30},
        {"both linked over pages in groups, two passes", true, true, pbChild, pbChild, true, psTwoPass, 3, 30},
        {"the inner level linked only, over pages", false, true, pbChild, pbChild, false, psOnePass, 3, 12},
        {"both linked, no inner row matches: no main row has rows all the way down", true, true, pbChild, pbChild,
         false, psOnePass, 3, 0, true},
        {"the inner level linked only, no inner row matches", false, true, pbChild, pbChild, false, psOnePass, 3, 0,
         true},
    };
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        std::vector<std::vector<TLinkedRow>> rows = shape.Many ? ManyRows(shape.Many) : SmallRows();
        if (shape.InnerEmpty) rows[2] = {{99, 0, "none"}};
        TrpOwner form;
        std::vector<std::unique_ptr<TLevelRows>> levels;
        std::vector<TLevelRows*> pointers;
        for (size_t level = 0; level < rows.size(); ++level) {
            levels.push_back(std::make_unique<TLevelRows>(form, QStringLiteral("Level%1").arg(level), rows[level]));
            pointers.push_back(levels.back().get());
        }
        auto report = Build(form, shape, pointers);
        const std::string expected = ExpectedTags(shape, rows).join(u' ').toStdString();
        if (&shape == &shapes[0]) {
            ASSERT_EQ(expected, "R1-0 R2-0-0 R3-0-0-a R3-0-0-b R2-0-1 R3-0-1-a R2-0-2 R3-0-2-a R1-1 R2-1-0 R3-1-0-a "
                                "R1-3 R2-3-0 R3-3-0-a R2-3-1 R3-3-1-a R3-3-1-b R3-3-1-c");
        }
        EXPECT_EQ(PrintedTags(*report), expected);
        // A second run of the same report prints the same.
        EXPECT_EQ(PrintedTags(*report), expected);
    }
}

}  // namespace
