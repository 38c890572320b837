// Band settings that leave a band no room, or have the engine print a band again where it can
// never fit or never finish: every report ends, with its pages or with the engine's text. A
// run is watched so that a report without end fails its case instead of holding the test: a
// page cap and a time limit cancel it. The fixtures under data/ are reports that once ran
// without end.

#include "BandEngine.h"
#include "DescribedReport.h"
#include "DumpDevice.h"
#include "Engine.h"
#include "EngineTexts.h"
#include "FakePrinterList.h"
#include "FileAccess.h"
#include "FixedMetricsCanvas.h"
#include "Report.h"
#include "ReportDescription.h"
#include "ReportErrors.h"
#include "ReportModelKit.h"
#include "SubReport.h"
#include "UIServices.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A run that makes more pages than this, or takes longer than this, never ends.
constexpr int PageCap = 150;
constexpr qint64 TimeLimitMs = 60000;

struct TOutcome {
    QString Dump;
    QString Error;
    int PagesMade = 0; // the highest page made, drawn or only calculated
    bool Capped = false;
    // Where each caption was printed: "page:top" in millimetres.
    QStringList Placed(const QString& caption) const {
        QStringList placed;
        QString page;
        static const QRegularExpression text(QStringLiteral(R"re(^  text [0-9.]+,([0-9.]+) \S+ "(.*)")re"));
        for (const QString& line : Dump.split(u'\n')) {
            if (line.startsWith(QLatin1String("page "))) page = line.section(u' ', 1, 1);
            const QRegularExpressionMatch match = text.match(line);
            if (match.hasMatch() && match.captured(2) == caption) placed << page + u':' + match.captured(1);
        }
        return placed;
    }
};

class BandSettings : public ::testing::Test {
protected:
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }

    // Prints the description into a dump; a run past the page cap or the time limit is
    // cancelled and marked capped.
    TOutcome Run(const QByteArray& json, const QString& folder = QString()) {
        TOutcome outcome;
        TrpDescribedReport described(ReadReportDescription(json, folder), *Printers);
        TrpReport& report = described.Report();
        QElapsedTimer timer;
        timer.start();
        const auto watch = [&] {
            if (outcome.Capped) return;
            if (report.AbsolutePageNo() > PageCap || timer.elapsed() > TimeLimitMs) {
                outcome.Capped = true;
                report.Cancel();
            }
        };
        report.OnEndPage = [&](TrpCustomReport*) {
            outcome.PagesMade = std::max(outcome.PagesMade, report.AbsolutePageNo());
            watch();
        };
        report.ProcessMessagesHook = watch;
        TrpDumpDevice device;
        device.SetPublisher(&report.Publisher());
        try {
            device.RequestPages();
        } catch (const EPrintError& error) {
            outcome.Error = error.Message();
        }
        outcome.Dump = device.Text();
        return outcome;
    }

    // The outcome is the report's pages, complete, or the engine's text: not a cut run.
    static void ExpectEnded(const TOutcome& outcome, const std::string& what) {
        EXPECT_FALSE(outcome.Capped) << what << ": still making pages at page " << outcome.PagesMade;
        if (outcome.Capped) return;
        if (!outcome.Error.isEmpty()) {
            const QString prefix = GetEngineMessage(1023) + QStringLiteral("\r\n\r\n");
            const QStringList known{GetEngineMessage(44), TrpEngine::NoProgressText(),
                                    TrpBandEngine::NoProgressText(), GetEngineMessage(415) + u'.'};
            EXPECT_TRUE(outcome.Error.startsWith(prefix) && known.contains(outcome.Error.mid(prefix.size())))
                << what << ": " << outcome.Error.toStdString();
            return;
        }
        // The last page delivered is the last of the report.
        const QStringList pages =
            outcome.Dump.split(u'\n').filter(QRegularExpression(QStringLiteral("^page ")));
        ASSERT_FALSE(pages.isEmpty()) << what;
        const QStringList last = pages.back().split(u' ');
        EXPECT_EQ(last.value(1), last.value(3)) << what << ": " << pages.back().toStdString();
    }

    const TTestGuiApplication App;
    TFixedMetricsMeasuring Measuring;
    TScriptedUIServices Services;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
};

QJsonObject Label(const QString& caption, double top = 1) {
    return QJsonObject{{"class", "label"}, {"caption", caption}, {"left", 10},
                       {"top", top},       {"width", 60},        {"height", 5}};
}

// The caption of the label in the band of that kind.
QString Caption(const QString& kind) {
    static const QMap<QString, QString> captions{
        {"pageStyle", "Style"},        {"title", "Title"},
        {"header", "Header"},          {"columnHeader", "Column head"},
        {"groupHeader", "Group head"}, {"detail", "Row"},
        {"groupFooter", "Group foot"}, {"columnFooter", "Column foot"},
        {"summary", "Summary"},        {"footer", "Footer"}};
    return captions.value(kind);
}

// A band with its label; the group bands also show the category and the detail band the item,
// database texts that remember the page they first printed on.
QJsonObject Band(const QString& kind, double height) {
    QJsonArray components{Label(Caption(kind))};
    const bool group = kind.startsWith(QLatin1String("group"));
    if (group || kind == QLatin1String("detail"))
        components.append(QJsonObject{{"class", "dbText"},
                                      {"field", group ? "CAT" : "ITEM"},
                                      {"left", 80},
                                      {"top", 1},
                                      {"width", 40},
                                      {"height", 5}});
    QJsonObject band{{"kind", kind}, {"height", height}, {"components", components}};
    if (group) band.insert(QStringLiteral("group"), 0);
    return band;
}

// A price list of every band kind: A4, margins 6.35 mm, 40 rows in four categories.
QJsonObject PriceList(int columns, const QJsonObject& group) {
    QJsonArray rows;
    for (int i = 0; i < 40; ++i)
        rows.append(QJsonArray{QStringLiteral("C%1").arg(i / 10), QStringLiteral("Item %1").arg(i)});
    QJsonArray bands;
    for (const auto& [kind, height] : {std::pair("pageStyle", 10),
                                       {"title", 15},
                                       {"header", 20},
                                       {"columnHeader", 6},
                                       {"groupHeader", 8},
                                       {"detail", 8},
                                       {"groupFooter", 8},
                                       {"columnFooter", 6},
                                       {"summary", 10},
                                       {"footer", 10}})
        bands.append(Band(QLatin1String(kind), height));
    QJsonObject report{{"name", "Price list"},
                       {"paper", QJsonObject{{"width", 210}, {"height", 297}, {"margins", 6.35}}},
                       {"passes", 2},
                       {"data", QJsonObject{{"fields", QJsonArray{QJsonObject{{"name", "CAT"}},
                                                                  QJsonObject{{"name", "ITEM"}}}},
                                            {"rows", rows}}},
                       {"groups", QJsonArray{group}},
                       {"bands", bands}};
    if (columns > 1) report.insert(QStringLiteral("columns"), QJsonObject{{"count", columns}, {"width", 95}});
    return report;
}

// The report with one band's setting changed (the first band of that kind).
QByteArray WithSetting(QJsonObject report, const QString& kind, const QString& key, const QJsonValue& value) {
    QJsonArray bands = report.value(QStringLiteral("bands")).toArray();
    for (qsizetype i = 0; i < bands.size(); ++i) {
        QJsonObject band = bands[i].toObject();
        if (band.value(QStringLiteral("kind")).toString() != kind) continue;
        band.insert(key, value);
        bands[i] = band;
        break;
    }
    report.insert(QStringLiteral("bands"), bands);
    return QJsonDocument(report).toJson(QJsonDocument::Compact);
}

} // namespace

// Every band kind with each print position, print count, bottom offset and height (up to and
// past the page), in one column and in two, under each kind of group: each run ends.
TEST_F(BandSettings, EveryBandSettingEnds) {
    const QStringList kinds{"pageStyle", "title",       "header",       "columnHeader", "groupHeader",
                            "detail",    "groupFooter", "columnFooter", "summary",      "footer"};
    const std::pair<const char*, double> settings[] = {
        {"printPosition", 0.001}, {"printPosition", 0.005}, {"printPosition", 1},   {"printPosition", 5},
        {"printPosition", 20},    {"printPosition", 150},   {"printPosition", 280}, {"printPosition", 300},
        {"printCount", 2},        {"printCount", 3},        {"printCount", 150},    {"bottomOffset", 10},
        {"bottomOffset", 260},    {"height", 150},          {"height", 250},        {"height", 262},
        {"height", 270},          {"height", 284},          {"height", 290},        {"height", 400},
    };
    const QJsonObject groups[] = {
        QJsonObject{{"field", "CAT"}, {"reprintOnSubsequentPage", true}},
        QJsonObject{{"field", "CAT"}, {"newPage", true}, {"resetPageNo", true}},
        QJsonObject{{"field", "CAT"}, {"keepTogether", true}, {"headerForOrphanedFooter", false}},
    };
    int ended = 0, stopped = 0;
    for (int columns : {1, 2})
        for (const QJsonObject& group : groups) {
            const QJsonObject report = PriceList(columns, group);
            for (const QString& kind : kinds)
                for (const auto& [key, value] : settings) {
                    // Only the detail band has a print count (the others' is refused as read).
                    if (QLatin1String(key) == QLatin1String("printCount") && kind != QLatin1String("detail"))
                        continue;
                    const std::string what =
                        QStringLiteral("%1 columns, group %2, %3 %4 %5")
                            .arg(columns)
                            .arg(QString::fromUtf8(QJsonDocument(group).toJson(QJsonDocument::Compact)), kind,
                                 QLatin1String(key))
                            .arg(value)
                            .toStdString();
                    const TOutcome outcome = Run(WithSetting(report, kind, QLatin1String(key), value));
                    ExpectEnded(outcome, what);
                    ++(outcome.Error.isEmpty() ? ended : stopped);
                }
        }
    // Both ends are met: most settings print, some cannot.
    EXPECT_GT(ended, 0);
    EXPECT_GT(stopped, 0);
}

// Reports that once never ended: a group header with a print position above where it starts,
// a footer that leaves the header no room (too high for the page), a summary (holding a
// section) and a title told to print twice where they cannot. A print count is the detail band's
// alone: the last two are refused as they are read, and a definition, which stores no other
// band's, could never hold it.
TEST_F(BandSettings, ReportsThatOnceRanWithoutEnd) {
    const QString stopped = GetEngineMessage(1023) + QStringLiteral("\r\n\r\n");
    const QString tooHigh = stopped + GetEngineMessage(44);
    const struct {
        const char* File;
        QString Error;
    } cases[] = {
        {"report-group-header-print-position.json", QString()},
        {"report-footer-270mm.json", tooHigh},
    };
    for (const auto& c : cases) {
        const QString path = QStringLiteral(ONDA_TEST_DATA "/") + QLatin1String(c.File);
        const TOutcome outcome = Run(ReadWholeFile(path, MaxReportDescriptionBytes));
        ExpectEnded(outcome, c.File);
        EXPECT_EQ(outcome.Error, c.Error) << c.File;
    }
    const struct {
        const char* File;
        const char* Place;
    } refused[] = {
        {"report-summary-print-count-2.json", "bands[2].printCount"},
        {"report-title-print-count-2.json", "bands[0].printCount"},
    };
    for (const auto& c : refused) {
        const QString path = QStringLiteral(ONDA_TEST_DATA "/") + QLatin1String(c.File);
        try {
            ReadReportDescription(ReadWholeFile(path, MaxReportDescriptionBytes));
            ADD_FAILURE() << c.File << " was taken";
        } catch (const EOndaError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("The report description cannot be read: %1: only the detail "
                                                      "band has a print count")
                                           .arg(QLatin1String(c.Place)))
                << c.File;
        }
    }
}

// The examples with the band settings that once made them run without end (a title pushed off
// the page, group headers placed above or below where they start) and with their detail band
// printed many times over, under each kind of group.
TEST_F(BandSettings, TheExamplesEndWithEveryBandSetting) {
    const struct {
        const char* Example;
        const char* Kind;
        const char* Key;
        double Value;
    } cases[] = {
        {"subreports", "detail", "printCount", 2},
        {"barcodes", "detail", "printCount", 2},
        {"quote-demo", "detail", "printCount", 100},
        {"quote-demo", "detail", "printCount", 260},
        {"quote-demo", "title", "bottomOffset", 260},
        {"quote-demo", "groupHeader", "printPosition", 5},
        {"quote-demo", "groupHeader", "printPosition", 20},
        {"quote-demo", "groupHeader", "printPosition", 280},
        {"demo", "groupHeader", "printPosition", 5},
        {"demo", "title", "bottomOffset", 260},
    };
    const QString groupFlags[] = {QString(), "reprintOnSubsequentPage", "resetPageNo",
                                  "headerForOrphanedFooter"};
    const QString folder = QStringLiteral(ONDA_REPORTS_DIR);
    for (const auto& c : cases) {
        QJsonObject report = QJsonDocument::fromJson(ReadWholeFile(folder + u'/' + QLatin1String(c.Example) +
                                                                       QStringLiteral(".json"),
                                                                   MaxReportDescriptionBytes))
                                 .object();
        for (const QString& flag : groupFlags) {
            QJsonArray groups = report.value(QStringLiteral("groups")).toArray();
            if (groups.isEmpty() && !flag.isEmpty()) continue;
            for (qsizetype i = 0; i < groups.size(); ++i) {
                QJsonObject group = groups[i].toObject();
                if (flag == QLatin1String("resetPageNo")) group.insert(QStringLiteral("newPage"), true);
                if (!flag.isEmpty()) group.insert(flag, flag != QLatin1String("headerForOrphanedFooter"));
                groups[i] = group;
            }
            QJsonObject changed = report;
            changed.insert(QStringLiteral("groups"), groups);
            const std::string what = std::string(c.Example) + ", " + c.Kind + " " + c.Key + " " +
                                     std::to_string(c.Value) + ", " + flag.toStdString();
            ExpectEnded(
                Run(WithSetting(changed, QLatin1String(c.Kind), QLatin1String(c.Key), c.Value), folder),
                what);
        }
    }
}

// A band whose print position lies above where it would start breaks the page once and prints
// at the top of the next page; one whose position lies below prints there, on its page.
TEST_F(BandSettings, APrintPositionAboveTheBandBreaksThePageOnce) {
    // A page's body starts at 26.35 mm (margin 6.35 mm, header 20 mm), page 1's at 41.35 mm below
    // the title; a group of ten rows takes 96 mm; a band's label stands 1 mm into it.
    const struct {
        const char* Kind;
        double Position;
        QString Placed; // where the band's label printed, "page:top"
    } cases[] = {
        // Page 1 holds no more than the page style and the footer.
        {"title", 1, "2:7.35"},
        // Each group begins a page.
        {"groupHeader", 1, "2:27.35 3:27.35 4:27.35 5:27.35"},
        {"groupHeader", 100, "1:101 2:101 3:101 4:101"},
        {"groupFooter", 100, "2:101 3:101 4:101 5:101"},
        // After the last group footer, at 179.35 mm on page 2.
        {"summary", 100, "3:101"},
        {"summary", 1, "3:27.35"},
    };
    const QJsonObject group{{"field", "CAT"}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.Kind) + " at " + std::to_string(c.Position);
        const TOutcome outcome =
            Run(WithSetting(PriceList(1, group), QLatin1String(c.Kind), "printPosition", c.Position));
        ExpectEnded(outcome, what);
        ASSERT_TRUE(outcome.Error.isEmpty()) << what << ": " << outcome.Error.toStdString();
        EXPECT_EQ(outcome.Placed(Caption(QLatin1String(c.Kind))).join(u' '), c.Placed) << what;
    }
}

// A data table of one row of one value. (A list written QJsonArray{QJsonArray{...}} is the inner
// list itself to one compiler and a list holding it to another.)
namespace {
QJsonArray OneRow(const QString& value) {
    QJsonArray rows;
    rows.append(QJsonArray{value});
    return rows;
}
} // namespace

// Long reports whose pages go on while the report holding them stands still: a child or section
// subreport of many rows in a detail, title or summary band of a report of one row (the child
// subreport of 130 rows needs a fourth page), the example's first order with many items, a memo
// of many lines, a group kept together longer than a page. Each prints all its rows.
TEST_F(BandSettings, LongReportsPrintAllTheirRows) {
    // A report of one row whose band of that kind holds a subreport of n rows ("b0" ...).
    const auto subreport = [](const QString& kind, const QString& behavior, int n) {
        QJsonArray rows;
        for (int i = 0; i < n; ++i)
            rows.append(QJsonArray{QStringLiteral("b%1").arg(i)});
        QJsonArray childBands{QJsonObject{{"kind", "detail"},
                                          {"height", 6},
                                          {"components", QJsonArray{QJsonObject{{"class", "dbText"},
                                                                                {"field", "B"},
                                                                                {"left", 0},
                                                                                {"top", 0},
                                                                                {"width", 40},
                                                                                {"height", 5}}}}}};
        if (behavior == QLatin1String("section")) childBands.prepend(Band(QStringLiteral("header"), 8));
        const QJsonObject sub{
            {"class", "subReport"},
            {"printBehavior", behavior},
            {"left", 0},
            {"top", 6},
            {"width", 180},
            {"height", 10},
            {"report", QJsonObject{{"data", QJsonObject{{"fields", QJsonArray{QJsonObject{{"name", "B"}}}},
                                                        {"rows", rows}}},
                                   {"bands", childBands}}}};
        QJsonArray bands{Band(QStringLiteral("header"), 10), Band(QStringLiteral("detail"), 20),
                         Band(QStringLiteral("footer"), 10)};
        const qsizetype at = kind == QLatin1String("title") ? 1 : kind == QLatin1String("detail") ? 1 : 2;
        QJsonObject holder = kind == QLatin1String("detail") ? bands[1].toObject() : Band(kind, 20);
        QJsonArray components = holder.value(QStringLiteral("components")).toArray();
        components.append(sub);
        holder.insert(QStringLiteral("components"), components);
        if (kind == QLatin1String("detail"))
            bands[1] = holder;
        else
            bands.insert(at, holder);
        const QJsonObject report{{"paper", QJsonObject{{"width", 210}, {"height", 297}, {"margins", 10}}},
                                 {"data", QJsonObject{{"fields", QJsonArray{QJsonObject{{"name", "ITEM"}}}},
                                                      {"rows", OneRow(QStringLiteral("r0"))}}},
                                 {"bands", bands}};
        return QJsonDocument(report).toJson(QJsonDocument::Compact);
    };
    // The texts printed that match, each once.
    const auto printed = [](const TOutcome& outcome, const QRegularExpression& text) {
        QStringList found;
        static const QRegularExpression line(QStringLiteral(R"re(^  text \S+ \S+ "(.*)")re"));
        for (const QString& l : outcome.Dump.split(u'\n')) {
            const QRegularExpressionMatch match = line.match(l);
            if (match.hasMatch() && text.match(match.captured(1)).hasMatch()) found << match.captured(1);
        }
        return found;
    };
    const QRegularExpression item(QStringLiteral("^b[0-9]+$"));
    const auto expectAll = [&](const TOutcome& outcome, int n, const std::string& what) {
        ExpectEnded(outcome, what);
        EXPECT_TRUE(outcome.Error.isEmpty()) << what << ": " << outcome.Error.toStdString();
        QStringList rows = printed(outcome, item);
        EXPECT_EQ(rows.size(), n) << what;
        rows.removeDuplicates();
        EXPECT_EQ(rows.size(), n) << what;
    };
    for (const char* kind : {"detail", "title", "summary"})
        for (const char* behavior : {"child", "section"})
            for (int n : {130, 800}) {
                const std::string what = std::string(kind) + " " + behavior + " " + std::to_string(n);
                expectAll(Run(subreport(QLatin1String(kind), QLatin1String(behavior), n)), n, what);
            }
    // The reproduction as it was found.
    expectAll(Run(ReadWholeFile(QStringLiteral(ONDA_TEST_DATA "/report-child-subreport-130-rows.json"),
                                MaxReportDescriptionBytes)),
              130, "child subreport of 130 rows");

    // The example's first order with 150 items.
    const QString folder = QStringLiteral(ONDA_REPORTS_DIR);
    QJsonObject orders = QJsonDocument::fromJson(ReadWholeFile(folder + QStringLiteral("/subreports.json"),
                                                               MaxReportDescriptionBytes))
                             .object();
    QJsonArray bands = orders.value(QStringLiteral("bands")).toArray();
    QJsonObject detail = bands[1].toObject();
    QJsonArray components = detail.value(QStringLiteral("components")).toArray();
    QString firstCode;
    for (qsizetype i = 0; i < components.size(); ++i) {
        QJsonObject component = components[i].toObject();
        if (component.value(QStringLiteral("name")).toString() != QLatin1String("Items")) continue;
        QJsonObject child = component.value(QStringLiteral("report")).toObject();
        QJsonObject data = child.value(QStringLiteral("data")).toObject();
        QJsonArray rows = data.value(QStringLiteral("rows")).toArray();
        QJsonArray many;
        for (int r = 0; r < 150; ++r)
            many.append(rows[0]);
        firstCode = rows[0].toArray()[1].toString();
        for (qsizetype r = 1; r < rows.size(); ++r)
            many.append(rows[r]);
        data.insert(QStringLiteral("rows"), many);
        child.insert(QStringLiteral("data"), data);
        component.insert(QStringLiteral("report"), child);
        components[i] = component;
    }
    ASSERT_FALSE(firstCode.isEmpty());
    detail.insert(QStringLiteral("components"), components);
    bands[1] = detail;
    orders.insert(QStringLiteral("bands"), bands);
    const QRegularExpression code(QStringLiteral("^%1$").arg(QRegularExpression::escape(firstCode)));
    const int before =
        int(printed(Run(ReadWholeFile(folder + QStringLiteral("/subreports.json"), MaxReportDescriptionBytes),
                        folder),
                    code)
                .size());
    const TOutcome many = Run(QJsonDocument(orders).toJson(QJsonDocument::Compact), folder);
    ExpectEnded(many, "subreports example, 150 items");
    EXPECT_TRUE(many.Error.isEmpty()) << many.Error.toStdString();
    EXPECT_EQ(printed(many, code).size(), before + 149);

    // Groups of 100 rows kept together, each longer than a page.
    QJsonArray groupRows;
    for (int i = 0; i < 300; ++i)
        groupRows.append(QJsonArray{QStringLiteral("C%1").arg(i / 100), QStringLiteral("b%1").arg(i)});
    QJsonObject kept = PriceList(1, QJsonObject{{"field", "CAT"}, {"keepTogether", true}});
    kept.insert(QStringLiteral("data"), QJsonObject{{"fields", QJsonArray{QJsonObject{{"name", "CAT"}},
                                                                          QJsonObject{{"name", "ITEM"}}}},
                                                    {"rows", groupRows}});
    expectAll(Run(QJsonDocument(kept).toJson(QJsonDocument::Compact)), 300,
              "groups of 100 rows kept together");

    // A memo of 2,000 lines in the detail band.
    QJsonArray lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(QStringLiteral("m%1").arg(i));
    const QJsonObject memoReport{
        {"paper", QJsonObject{{"width", 210}, {"height", 297}, {"margins", 10}}},
        {"data", QJsonObject{{"fields", QJsonArray{QJsonObject{{"name", "ITEM"}}}},
                             {"rows", OneRow(QStringLiteral("r0"))}}},
        {"bands", QJsonArray{Band(QStringLiteral("header"), 10),
                             QJsonObject{{"kind", "detail"},
                                         {"height", 10},
                                         {"components", QJsonArray{QJsonObject{{"class", "memo"},
                                                                               {"lines", lines},
                                                                               {"stretch", true},
                                                                               {"left", 0},
                                                                               {"top", 0},
                                                                               {"width", 100},
                                                                               {"height", 5}}}}},
                             Band(QStringLiteral("footer"), 10)}}};
    const TOutcome memo = Run(QJsonDocument(memoReport).toJson(QJsonDocument::Compact));
    ExpectEnded(memo, "memo of 2,000 lines");
    EXPECT_TRUE(memo.Error.isEmpty()) << memo.Error.toStdString();
    // Each page's piece of the memo, its lines apart.
    QStringList memoLines;
    for (const QString& l : memo.Dump.split(u'\n'))
        if (l.startsWith(QLatin1String("  memo "))) {
            const qsizetype open = l.indexOf(u'"'), close = l.lastIndexOf(u'"');
            memoLines << l.mid(open + 1, close - open - 1).split(QStringLiteral("\\n"));
        }
    EXPECT_EQ(memoLines.size(), 2000);
    memoLines.removeDuplicates();
    EXPECT_EQ(memoLines.size(), 2000);
}

namespace {

// One level of a nested report: the behaviour of the subreport that prints it, its rows under
// each row of the level above ("L<level>-<row>"), a subreport kept together.
struct TLevel {
    const char* Behavior;
    int Rows;
    bool KeepTogether = false;
};

// A shape of nesting: the main report of one row ("L0-0") and its levels, the main report's
// columns and passes, a memo of that many lines ("M-<line>") in the summary band of the last
// level (or in the main report's title, as wide as a column), a bottom offset of the last
// level's detail band; or a main report of more rows in groups of that many kept together, on
// paper of that height.
struct TNesting {
    const char* Name;
    std::vector<TLevel> Levels;
    int Columns = 1;
    int Passes = 1;
    int MemoLines = 0;
    double BottomOffset = 0;
    bool MemoInTitle = false;
    int MainRows = 1;
    int KeptGroupRows = 0;
    double PaperHeight = 297;
};

// A stretching memo of the shape's lines.
QJsonObject NestedMemo(const TNesting& shape, double left, double width) {
    QJsonArray lines;
    for (int i = 0; i < shape.MemoLines; ++i)
        lines.append(QStringLiteral("M-%1").arg(i));
    return QJsonObject{{"class", "memo"}, {"left", left},      {"top", 0.5},        {"width", width},
                       {"height", 4},     {"stretch", true}, {"lines", lines}};
}

// The report of level k of the shape, with the levels below it in its detail band.
QJsonObject NestedLevel(const TNesting& shape, size_t level, double width) {
    const bool last = level == shape.Levels.size();
    const int rows = level == 0 ? shape.MainRows : shape.Levels[level - 1].Rows;
    const bool grouped = level == 0 && shape.KeptGroupRows > 0;
    QJsonArray data;
    for (int i = 0; i < rows; ++i) {
        QJsonArray row{QStringLiteral("L%1-%2").arg(level).arg(i)};
        if (grouped) row.append(QStringLiteral("G%1").arg(i / shape.KeptGroupRows));
        data.append(row);
    }
    QJsonArray fields{QJsonObject{{"name", "T"}}};
    if (grouped) fields.append(QJsonObject{{"name", "G"}});
    QJsonArray components{QJsonObject{{"class", "dbText"},
                                      {"field", "T"},
                                      {"left", 2 * double(level)},
                                      {"top", 0.5},
                                      {"width", 40},
                                      {"height", 4}}};
    if (!last) {
        const TLevel& inner = shape.Levels[level];
        components.append(QJsonObject{{"class", "subReport"},
                                      {"printBehavior", inner.Behavior},
                                      {"keepTogether", inner.KeepTogether},
                                      {"top", 5},
                                      {"width", width},
                                      {"height", 5},
                                      {"report", NestedLevel(shape, level + 1, width - 4)}});
    }
    QJsonObject detail{{"kind", "detail"}, {"height", last ? 5 : 10}, {"components", components}};
    if (last && shape.BottomOffset > 0) detail.insert(QStringLiteral("bottomOffset"), shape.BottomOffset);
    QJsonArray bands{detail};
    if (grouped)
        bands.prepend(QJsonObject{{"kind", "groupHeader"},
                                  {"group", 0},
                                  {"height", 6},
                                  {"components", QJsonArray{QJsonObject{{"class", "dbText"},
                                                                        {"field", "G"},
                                                                        {"left", 0},
                                                                        {"top", 0.5},
                                                                        {"width", 40},
                                                                        {"height", 4}}}}});
    if (shape.MemoLines > 0 && (shape.MemoInTitle ? level == 0 : last)) {
        const QString kind = shape.MemoInTitle ? QStringLiteral("title") : QStringLiteral("summary");
        const QJsonObject memo = shape.MemoInTitle ? NestedMemo(shape, 0, width) : NestedMemo(shape, 60, 100);
        const QJsonObject band{{"kind", kind}, {"height", 5}, {"dynamic", true}, {"components", QJsonArray{memo}}};
        if (shape.MemoInTitle)
            bands.prepend(band);
        else
            bands.append(band);
    }
    QJsonObject report{{"data", QJsonObject{{"fields", fields}, {"rows", data}}}, {"bands", bands}};
    if (grouped)
        report.insert(QStringLiteral("groups"), QJsonArray{QJsonObject{{"field", "G"}, {"keepTogether", true}}});
    return report;
}

QByteArray NestedReport(const TNesting& shape) {
    const double column = 190.0 / shape.Columns;
    QJsonObject report = NestedLevel(shape, 0, shape.Columns > 1 ? column - 10 : 190);
    report.insert(QStringLiteral("paper"),
                  QJsonObject{{"width", 210}, {"height", shape.PaperHeight}, {"margins", 10}});
    report.insert(QStringLiteral("passes"), shape.Passes);
    if (shape.Columns > 1)
        report.insert(QStringLiteral("columns"), QJsonObject{{"count", shape.Columns}, {"width", column}});
    return QJsonDocument(report).toJson(QJsonDocument::Compact);
}

// How often each text of a row or memo line printed.
QMap<QString, int> PrintedTexts(const TOutcome& outcome) {
    QMap<QString, int> printed;
    static const QRegularExpression text(QStringLiteral(R"re(^  (?:text|memo) \S+ \S+ "(.*)")re"));
    for (const QString& line : outcome.Dump.split(u'\n')) {
        const QRegularExpressionMatch match = text.match(line);
        if (!match.hasMatch()) continue;
        for (const QString& piece : match.captured(1).split(QStringLiteral("\\n")))
            if (piece.startsWith(u'L') || piece.startsWith(QLatin1String("M-"))) ++printed[piece];
    }
    return printed;
}

// What the shape prints: each row of a level once under each row of the level above it, the
// memo once a run of the last level.
QMap<QString, int> ExpectedTexts(const TNesting& shape) {
    QMap<QString, int> expected;
    for (int i = 0; i < shape.MainRows; ++i)
        expected[QStringLiteral("L0-%1").arg(i)] = 1;
    int runs = shape.MainRows;
    for (size_t level = 0; level < shape.Levels.size(); ++level) {
        for (int i = 0; i < shape.Levels[level].Rows; ++i)
            expected[QStringLiteral("L%1-%2").arg(level + 1).arg(i)] = runs;
        runs *= shape.Levels[level].Rows;
    }
    for (int i = 0; i < shape.MemoLines; ++i)
        expected[QStringLiteral("M-%1").arg(i)] = shape.MemoInTitle ? 1 : runs / shape.Levels.back().Rows;
    return expected;
}

} // namespace

// Subreports inside subreports and in columns: a section in a child (one and two child rows,
// sections of one page, of about two and of three), a section in a section, a child in a child,
// a child in two and three columns across the column break and onto a second page, a child kept
// together that is taller than the rest of its page in one pass and two, groups of the main report
// kept together that go on in the next column of their page. Every row prints once
// where the levels above it print it; a band that can print nowhere two levels deep ends the
// run with the engine's text.
TEST_F(BandSettings, NestedSubreportsPrintEveryRowOnce) {
    const std::vector<TNesting> shapes = {
        {"child in child", {{"child", 3}, {"child", 100}}},
        {"section of one page in a child", {{"child", 1}, {"section", 50}}},
        {"section of 110 rows in a child", {{"child", 1}, {"section", 110}}},
        {"section of three pages in a child", {{"child", 1}, {"section", 120}}},
        {"two child rows, sections of 52 rows", {{"child", 2}, {"section", 52}}},
        {"two child rows, sections of 56 rows", {{"child", 2}, {"section", 56}}},
        {"two child rows, sections of 80 rows", {{"child", 2}, {"section", 80}}},
        {"section in section", {{"section", 2}, {"section", 3}}},
        {"child in two columns across the break", {{"child", 60}}, 2},
        {"child in two columns onto a second page", {{"child", 130}}, 2},
        {"child in three columns", {{"child", 200}}, 3},
        {"child in a child in two columns", {{"child", 2}, {"child", 70}}, 2},
        {"child kept together, one pass", {{"child", 40, true}}, 1, 1, 60},
        {"child kept together, two passes", {{"child", 40, true}}, 1, 2, 60},
        {"section of three pages in two columns", {{"section", 120}}, 2},
        {"section in section in two columns", {{"section", 2}, {"section", 3}}, 2},
        {"section of three pages in a child in five columns", {{"child", 2}, {"section", 120}}, 5},
        {"title of two pages above two columns", {{"child", 3}}, 2, 1, 80, 0, true},
        {"title of two pages above five columns", {{"child", 3}}, 5, 1, 80, 0, true},
        {.Name = "groups kept together in three columns",
         .Levels = {{"child", 12}},
         .Columns = 3,
         .MainRows = 5,
         .KeptGroupRows = 2,
         .PaperHeight = 100},
        {.Name = "groups kept together in five columns",
         .Levels = {{"child", 12}},
         .Columns = 5,
         .MainRows = 5,
         .KeptGroupRows = 2,
         .PaperHeight = 100},
    };
    for (const TNesting& shape : shapes) {
        const TOutcome outcome = Run(NestedReport(shape));
        ExpectEnded(outcome, shape.Name);
        EXPECT_TRUE(outcome.Error.isEmpty()) << shape.Name << ": " << outcome.Error.toStdString();
        const QMap<QString, int> printed = PrintedTexts(outcome), expected = ExpectedTexts(shape);
        QStringList wrong;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (printed.value(it.key()) != it.value())
                wrong << QStringLiteral("%1 %2x").arg(it.key()).arg(printed.value(it.key()));
        for (auto it = printed.begin(); it != printed.end(); ++it)
            if (!expected.contains(it.key())) wrong << QStringLiteral("%1 %2x").arg(it.key()).arg(it.value());
        EXPECT_TRUE(wrong.isEmpty()) << shape.Name << ": " << wrong.mid(0, 8).join(u' ').toStdString() << " ("
                                     << wrong.size() << " texts wrong)";
    }

    // A detail band two levels deep that leaves itself no room on any page (one level up it
    // ends the same way).
    for (size_t depth : {1, 2}) {
        TNesting shape{"a band that cannot print", {{"child", 3}, {"child", 3}}};
        shape.Levels.resize(depth);
        shape.BottomOffset = 300;
        const TOutcome outcome = Run(NestedReport(shape));
        const std::string what = std::string(shape.Name) + ", " + std::to_string(depth) + " levels deep";
        ExpectEnded(outcome, what);
        EXPECT_FALSE(outcome.Error.isEmpty()) << what;
    }
}

// A subreport's run is heard while it makes its page: the application's events are processed
// through the main report, and a cancel there (the preview's Close or Escape) stops the child's
// page at once, not at its end.
TEST_F(BandSettings, ACancelStopsASubreportWhileItMakesItsPage) {
    TrpDescribedReport described(ReadReportDescription(NestedReport({"long child", {{"child", 3000}}})),
                                 *Printers);
    TrpReport& report = described.Report();
    TrpBand* detail = report.GetDetailBand();
    TrpSubReport* sub = nullptr;
    for (int i = 0; i < detail->ObjectCount() && !sub; ++i)
        sub = dynamic_cast<TrpSubReport*>(detail->Objects(i));
    ASSERT_TRUE(sub && sub->Report());
    TrpCustomEngine& child = *sub->Report()->Engine();
    int heard = 0, recordsAtCancel = -1, recordsAfter = -1;
    report.ProcessMessagesHook = [&] {
        // Only while the child's engine is at a band of its page.
        if (!child.GetCurrentBand()) return;
        if (++heard == 20) {
            recordsAtCancel = child.RecordCount;
            report.Cancel();
        } else if (recordsAtCancel >= 0) {
            recordsAfter = std::max(recordsAfter, child.RecordCount);
        }
    };
    TrpDumpDevice device;
    device.SetPublisher(&report.Publisher());
    try {
        device.RequestPages();
    } catch (const EPrintError&) {
        // A cancelled run may end with the engine's text; it ends either way.
    }
    EXPECT_GE(heard, 20);
    EXPECT_LE(recordsAfter - recordsAtCancel, 1) << "the child's page went on after the cancel";
    EXPECT_FALSE(device.Text().contains(QLatin1String("L1-100"))) << "the run went on after the cancel";
}
