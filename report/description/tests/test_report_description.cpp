#include "ReportDescription.h"

#include "BandEngine.h"
#include "BmpImage.h"
#include "DescribedReport.h"
#include "DrawCommand.h"
#include "DumpDevice.h"
#include "Engine.h"
#include "FakePrinterList.h"
#include "FileAccess.h"
#include "FixedMetricsCanvas.h"
#include "OndaError.h"
#include "Page.h"
#include "PlainText.h"
#include "Printer.h"
#include "Report.h"
#include "ReportErrors.h"
#include "ReportModelKit.h"
#include "ReportRunKit.h"
#include "RichText.h"
#include "UIServices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* const Demo = R"({
  "name": "Groups", "paper": {"width": 210, "height": 297, "margins": 6.35}, "passes": 2,
  "noData": ["blankReport", "messageOnPage"],
  "data": {"fields": [{"name": "CODE"}, {"name": "QTY", "type": "dtInteger"}, {"name": "DAY", "type": "dtDate"},
                      {"name": "PRICE", "type": "dtCurrency"}],
           "rows": [["A", 1, "2026-12-13", 2.5], ["B", null, 46000, null]]},
  "groups": [{"field": "CODE", "newPage": true, "keepTogether": true}],
  "bands": [
    {"kind": "header", "height": 20, "components": [{"class": "label", "caption": "Title", "left": 10, "width": 50,
       "height": 5, "font": {"name": "Arial", "size": 14, "bold": true}, "alignment": "center"}]},
    {"kind": "groupHeader", "group": 0, "height": 8},
    {"kind": "detail", "height": 10, "dynamic": true, "bandsPerRecord": 2, "components": [
      {"class": "dbText", "field": "qty", "displayFormat": "#,0", "blankWhenZero": true, "resetGroup": 0},
      {"class": "memo", "name": "Memo1", "lines": ["one", "two"], "tabStops": [12.7, 25.4], "stretch": true},
      {"class": "dbMemo", "name": "Notes", "field": "CODE", "shiftRelativeTo": "Memo1"}]},
    {"kind": "footer", "height": 10, "printOnLastPage": false}]})";

TEST(ReportDescription, ReadsAWholeReport) {
    ASSERT_TRUE(IsReportDescription(Demo));
    const TrpReportDescription report = ReadReportDescription(Demo);
    EXPECT_EQ(report.Name, "Groups");
    EXPECT_TRUE(report.TwoPass);
    EXPECT_TRUE(report.BlankReport);
    EXPECT_TRUE(report.MessageOnPage);
    EXPECT_FALSE(report.MessageDialog);
    EXPECT_EQ(report.Setup->PageDef().mmMarginLeft, 6350);
    EXPECT_EQ(report.Setup->PageDef().mmHeight, 297000);
    ASSERT_EQ(report.Fields, QStringList({"CODE", "QTY", "DAY", "PRICE"}));
    ASSERT_EQ(report.Rows.size(), 2u);
    EXPECT_EQ(report.Rows[0][1], TrpVariant(int64_t(1)));
    EXPECT_TRUE(report.Rows[1][1].IsNull());
    EXPECT_DOUBLE_EQ(report.Rows[1][2].AsDateTime(), 46000);
    ASSERT_EQ(report.Groups.size(), 1u);
    EXPECT_TRUE(report.Groups[0].NewPage && report.Groups[0].KeepTogether && report.Groups[0].HeaderForOrphanedFooter);
    ASSERT_EQ(report.Bands.size(), 4u);
    EXPECT_EQ(report.Bands[0].Height, 20000);
    EXPECT_EQ(report.Bands[0].Components[0].Font.Name, "Arial");
    EXPECT_EQ(report.Bands[0].Components[0].Alignment, taCentered);
    EXPECT_EQ(report.Bands[1].Kind, dbkGroupHeader);
    const TrpBandDescription& detail = report.Bands[2];
    EXPECT_TRUE(detail.Dynamic);
    EXPECT_EQ(detail.BandsPerRecord, 2);
    EXPECT_EQ(detail.Components[0].ResetGroup, 0);
    EXPECT_EQ(detail.Components[1].Lines, QStringList({"one", "two"}));
    EXPECT_EQ(detail.Components[1].TabStops, QStringList({"12.7", "25.4"}));
    EXPECT_EQ(detail.Components[2].ShiftRelativeTo, "Memo1");
    EXPECT_FALSE(report.Bands[3].PrintOnLastPage);
}

TEST(ReportDescription, PagesAreNoReport) {
    EXPECT_FALSE(IsReportDescription(R"({"pages": []})"));
    EXPECT_FALSE(IsReportDescription("not json"));
}

// A subreport's own report: its rows linked to the holder's, its bands, and fields of the holder.
TEST(ReportDescription, ReadsSubreports) {
    const TrpReportDescription report = ReadReportDescription(R"({
      "data": {"fields": [{"name": "ORDER", "type": "dtInteger"}, {"name": "CUSTOMER"}], "rows": [[1, "Rossi"]]},
      "bands": [{"kind": "detail", "components": [
        {"class": "label", "name": "More"},
        {"class": "subReport", "name": "Items", "drillDown": "More", "keepTogether": true,
         "report": {"data": {"fields": [{"name": "ORDER_NO", "type": "dtInteger"}, {"name": "CODE"}],
                             "rows": [[1, "AMP"]], "masterField": "ORDER", "detailField": "ORDER_NO"},
                    "bands": [{"kind": "title", "components": [{"class": "dbText", "field": "CUSTOMER"}]},
                              {"kind": "detail", "components": [{"class": "dbText", "field": "CODE"}]}]}},
        {"class": "subReport", "printBehavior": "section", "resetPageNo": false, "newPrintJob": true,
         "report": {"bands": []}}]}]})");
    const auto& components = report.Bands[0].Components;
    ASSERT_EQ(components.size(), 3u);
    const TrpComponentDescription& items = components[1];
    EXPECT_EQ(items.Class, dccSubReport);
    EXPECT_EQ(items.PrintBehavior, 0);
    EXPECT_EQ(items.DrillDown, "More");
    EXPECT_TRUE(items.KeepTogether && items.ResetPageNo && items.ParentWidth && !items.ExpandAll);
    ASSERT_TRUE(items.SubReport);
    EXPECT_EQ(items.SubReport->Fields, QStringList({"ORDER_NO", "CODE"}));
    EXPECT_EQ(items.SubReport->LinkMasterField, "ORDER");
    EXPECT_EQ(items.SubReport->LinkField, "ORDER_NO");
    ASSERT_EQ(items.SubReport->Bands.size(), 2u);
    EXPECT_EQ(items.SubReport->Bands[0].Components[0].Field, "CUSTOMER");
    EXPECT_FALSE(items.SubReport->Setup);
    EXPECT_EQ(components[2].PrintBehavior, 1);
    EXPECT_TRUE(components[2].NewPrintJob);
    EXPECT_FALSE(components[2].ResetPageNo);
}

// Each damaged description is refused with the place of the fault in the message.
TEST(ReportDescription, RefusesWhatItCannotTake) {
    const struct {
        const char* Json;
        const char* Place;
    } cases[] = {
        {"[1]", "the description"},
        {"{\"bands\": 3}", "bands"},
        {"{\"preview\": {\"textSearch\": 1}, \"bands\": []}", "preview.textSearch"},
        {"{\"bands\": [{}]}", "bands[0].kind"},
        {"{\"bands\": [{\"kind\": \"middle\"}]}", "bands[0].kind"},
        {"{\"bands\": [{\"kind\": \"groupHeader\", \"group\": 0}]}", "bands[0].group"},
        {"{\"bands\": [{\"kind\": \"detail\", \"height\": -1}]}", "bands[0].height"},
        {"{\"bands\": [{\"kind\": \"detail\", \"save\": \"yes\"}]}", "bands[0].save"},
        // Only the detail band has a print count.
        {"{\"bands\": [{\"kind\": \"summary\", \"printCount\": 2}]}", "bands[0].printCount"},
        {"{\"bands\": [{\"kind\": \"detail\", \"printCount\": 2}, {\"kind\": \"title\", \"printCount\": 1}]}",
         "bands[1].printCount"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"label\", \"saveLength\": 40000}]}]}",
         "bands[0].components[0].saveLength"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"label\", \"saveOrder\": -2}]}]}",
         "bands[0].components[0].saveOrder"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"dbText\", \"field\": \"X\"}]}]}",
         "bands[0].components[0].field"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"label\", \"left\": 1e9}]}]}",
         "bands[0].components[0].left"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"memo\", \"name\": \"A\"}, "
         "{\"class\": \"label\", \"name\": \"a\"}]}]}",
         "bands[0].components[1].name"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"label\", \"name\": \"L\"}, "
         "{\"class\": \"memo\", \"shiftRelativeTo\": \"L\"}]}]}",
         "bands[0].components[1].shiftRelativeTo"},
        {"{\"data\": {\"fields\": [{\"name\": \"A\"}], \"rows\": [[1]]}, \"bands\": []}", "data.rows[0][0]"},
        {"{\"data\": {\"fields\": [{\"name\": \"A\"}], \"rows\": [[\"x\", \"y\"]]}, \"bands\": []}", "data.rows[0]"},
        {"{\"data\": {\"fields\": [{\"name\": \"D\", \"type\": \"dtDate\"}], \"rows\": [[\"soon\"]]}, \"bands\": []}",
         "data.rows[0][0]"},
        {"{\"data\": {\"fields\": [{\"name\": \"A\"}, {\"name\": \"a\"}]}, \"bands\": []}", "data.fields[1].name"},
        {"{\"data\": {\"fields\": [{\"name\": \"A\", \"type\": \"dtNothing\"}]}, \"bands\": []}", "data.fields[0].type"},
        {"{\"groups\": [{\"field\": \"NONE\"}], \"bands\": []}", "groups[0].field"},
        {"{\"data\": {\"fields\": [{\"name\": \"ID\"}]}, \"detailData\": {\"fields\": [{\"name\": \"OF\"}], "
         "\"masterField\": \"NONE\", \"detailField\": \"OF\"}, \"bands\": []}",
         "detailData.masterField"},
        {"{\"data\": {\"fields\": [{\"name\": \"ID\"}]}, \"detailData\": {\"fields\": [{\"name\": \"id\"}], "
         "\"masterField\": \"ID\", \"detailField\": \"id\"}, \"bands\": []}",
         "detailData.fields[0].name"},
        {"{\"passes\": 3, \"bands\": []}", "report.passes"},
        {"{\"noData\": [\"shout\"], \"bands\": []}", "noData[0]"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"variable\", \"calcType\": "
         "\"veGroupEnd\"}]}]}",
         "bands[0].components[0].calcGroup"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"variable\", \"dataType\": "
         "\"dtBLOB\"}]}]}",
         "bands[0].components[0].dataType"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"variable\", \"compute\": "
         "\"sum\", \"field\": \"X\"}]}]}",
         "bands[0].components[0].field"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"shape\", \"brush\": "
         "{\"style\": \"dotted\"}}]}]}",
         "bands[0].components[0].brush.style"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"systemVariable\", "
         "\"varType\": \"vtWeather\"}]}]}",
         "bands[0].components[0].varType"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"region\", \"components\": "
         "[{\"class\": \"region\"}]}]}]}",
         "bands[0].components[0].components[0].class"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"region\", \"components\": "
         "[{\"class\": \"label\", \"name\": \"A\"}]}, {\"class\": \"memo\", \"name\": \"a\"}]}]}",
         "bands[0].components[1].name"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"image\", \"data\": \"@@\"}]}]}",
         "bands[0].components[0].data"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"image\", \"data\": \"aGVsbG8=\"}]}]}",
         "bands[0].components[0].data"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"image\", \"file\": \"logo.bmp\"}]}]}",
         "bands[0].components[0].file"},
        {"{\"data\": {\"fields\": [{\"name\": \"P\", \"type\": \"dtBLOB\"}], \"rows\": [[\"!\"]]}, "
         "\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"dbImage\", \"field\": \"P\", "
         "\"graphicType\": \"GIF\"}]}]}",
         "data.rows[0][0]"},
        {"{\"data\": {\"fields\": [{\"name\": \"P\", \"type\": \"dtBLOB\"}]}, "
         "\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"dbImage\", \"field\": \"P\", "
         "\"graphicType\": \"GIF\"}]}]}",
         "bands[0].components[0].graphicType"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"dbCalc\", \"dbCalcType\": \"dcSum\"}]}]}",
         "bands[0].components[0].field"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"barCode\", \"barCodeType\": \"Code39\", "
         "\"data\": \"A*B\"}]}]}",
         "bands[0].components[0].data"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"barCode\", \"barCodeType\": \"QR\"}]}]}",
         "bands[0].components[0].barCodeType"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"barCode\", \"data\": \"A\", "
         "\"barWidth\": 0.003}]}]}",
         "bands[0].components[0].barWidth"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"label\", \"name\": \"L\"}, "
         "{\"class\": \"region\", \"name\": \"R\"}, {\"class\": \"label\", \"shiftRelativeTo\": \"R\"}]}]}",
         "bands[0].components[2].shiftRelativeTo"},
        // Subreports: their settings, their own report's data and components, the drill-down.
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"subReport\", \"printBehavior\": "
         "\"float\", \"report\": {\"bands\": []}}]}]}",
         "bands[0].components[0].printBehavior"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"subReport\"}]}]}",
         "bands[0].components[0].report"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"subReport\", \"report\": "
         "{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"dbText\", \"field\": \"X\"}]}]}}]}]}",
         "bands[0].components[0].report.bands[0].components[0].field"},
        {"{\"data\": {\"fields\": [{\"name\": \"ID\"}]}, \"bands\": [{\"kind\": \"detail\", \"components\": "
         "[{\"class\": \"subReport\", \"report\": {\"data\": {\"fields\": [{\"name\": \"OF\"}], \"masterField\": "
         "\"OF\", \"detailField\": \"OF\"}, \"bands\": []}}]}]}",
         "bands[0].components[0].report.data.masterField"},
        {"{\"data\": {\"fields\": [{\"name\": \"ID\"}]}, \"bands\": [{\"kind\": \"detail\", \"components\": "
         "[{\"class\": \"subReport\", \"report\": {\"data\": {\"fields\": [{\"name\": \"OF\"}], \"masterField\": "
         "\"ID\", \"detailField\": \"ID\"}, \"bands\": []}}]}]}",
         "bands[0].components[0].report.data.detailField"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"label\", \"name\": \"More\"}, "
         "{\"class\": \"subReport\", \"printBehavior\": \"section\", \"drillDown\": \"More\", \"report\": "
         "{\"bands\": []}}]}]}",
         "bands[0].components[1].drillDown"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"label\", \"name\": \"More\"}, "
         "{\"class\": \"subReport\", \"drillDown\": \"Less\", \"report\": {\"bands\": []}}]}]}",
         "bands[0].components[1].drillDown"},
        {"{\"bands\": [{\"kind\": \"detail\", \"components\": [{\"class\": \"subReport\", \"report\": {\"bands\": "
         "[{\"kind\": \"detail\", \"components\": [{\"class\": \"subReport\", \"report\": {\"bands\": "
         "[{\"kind\": \"detail\", \"components\": [{\"class\": \"subReport\", \"report\": {\"bands\": "
         "[{\"kind\": \"detail\", \"components\": [{\"class\": \"subReport\", \"report\": {\"bands\": "
         "[{\"kind\": \"detail\", \"components\": [{\"class\": \"subReport\", \"report\": {\"bands\": "
         "[]}}]}]}}]}]}}]}]}}]}]}}]}]}",
         "bands[0].components[0].report.bands[0].components[0].report.bands[0].components[0].report.bands[0]."
         "components[0].report.bands[0].components[0].report"},
    };
    for (const auto& c : cases) {
        try {
            ReadReportDescription(c.Json);
            ADD_FAILURE() << c.Json << " was taken";
        } catch (const EOndaError& error) {
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("The report description cannot be read: ") +
                                                   QLatin1String(c.Place) + u':'))
                << c.Json << " -> " << error.Message().toStdString();
        }
    }
}

// A description's files are read from its folder and never from outside it: not by an absolute
// name, not up through "..", not through a link that leads out (of a file or of a folder).
TEST(ReportDescription, FilesStayInTheDescriptionsFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("desc/sub"));
    const QString folder = root.filePath(QStringLiteral("desc"));
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    WriteWholeFile(folder + QStringLiteral("/logo.bmp"), Bmp::Encode(picture));
    WriteWholeFile(folder + QStringLiteral("/sub/letter.rtf"), "{\\rtf1 inside\\par}");
    const QString secret = root.filePath(QStringLiteral("secret.rtf"));
    WriteWholeFile(secret, "{\\rtf1 outside\\par}");
    ASSERT_TRUE(QFile::link(secret, folder + QStringLiteral("/link.rtf")));
    ASSERT_TRUE(QFile::link(root.path(), folder + QStringLiteral("/up")));
    const auto read = [&](const QString& component) {
        const QString json =
            QStringLiteral(R"({"bands": [{"kind": "detail", "components": [%1]}]})").arg(component);
        return ReadReportDescription(json.toUtf8(), folder);
    };
    const auto richText = [](const QString& file) {
        return QStringLiteral(R"({"class": "richText", "file": "%1"})").arg(file);
    };
    EXPECT_EQ(read(QStringLiteral(R"({"class": "image", "file": "sub/../logo.bmp"})"))
                  .Bands[0]
                  .Components[0]
                  .Picture.Width(),
              4);
    EXPECT_TRUE(read(richText(QStringLiteral("sub/letter.rtf")))
                    .Bands[0]
                    .Components[0]
                    .RichText.contains(QStringLiteral("inside")));

    const struct {
        QString File;
        QString Says;
    } refused[] = {
        {QStringLiteral("../secret.rtf"),
         QStringLiteral("\"../secret.rtf\" lies outside the description's folder")},
        {QStringLiteral("sub/../../secret.rtf"), QStringLiteral("lies outside the description's folder")},
        {secret, QStringLiteral("is not a name in the description's folder")},
        {QStringLiteral("/etc/passwd"),
         QStringLiteral("\"/etc/passwd\" is not a name in the description's folder")},
        {QStringLiteral("link.rtf"), QStringLiteral("\"link.rtf\" lies outside the description's folder")},
        {QStringLiteral("up/secret.rtf"), QStringLiteral("lies outside the description's folder")},
        {QStringLiteral("none.rtf"), QStringLiteral("\"none.rtf\" is no file")},
        {QStringLiteral("sub"), QStringLiteral("is a folder, not a regular file")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.File.toStdString());
        for (const QString& component :
             {richText(c.File), QStringLiteral(R"({"class": "image", "file": "%1"})").arg(c.File)}) {
            try {
                read(component);
                ADD_FAILURE() << "taken";
            } catch (const EOndaError& error) {
                EXPECT_TRUE(error.Message().startsWith(
                    QStringLiteral("The report description cannot be read: bands[0].components[0].file: ")))
                    << error.Message().toStdString();
                EXPECT_TRUE(error.Message().contains(c.Says)) << error.Message().toStdString();
            }
        }
    }
}

// RTF the rich-text reader refuses (nested deeper than its bound, a colour table larger than it
// holds) is refused with the reader's reason, inline or from a file; a component given it prints
// nothing rather than its source.
TEST(ReportDescription, RtfBeyondTheReadersBoundsIsRefusedWithItsReason) {
    const TTestGuiApplication app; // the rich-edit model lays its text out with fonts
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray deep =
        "{\\rtf1 " + QByteArray("{").repeated(300) + "x" + QByteArray("}").repeated(300) + "}";
    const QByteArray colours =
        "{\\rtf1{\\colortbl ;" + QByteArray("\\red1\\green2\\blue3;").repeated(100000) + "}x}";
    WriteWholeFile(folder.filePath(QStringLiteral("deep.rtf")), deep);
    const struct {
        QString Component;
        const char* Place;
        const char* Reason;
    } cases[] = {
        {QStringLiteral(R"({"class": "richText", "rtf": "%1"})")
             .arg(QString::fromLatin1(deep).replace(u'\\', QStringLiteral("\\\\"))),
         "rtf", "The RTF groups are nested too deeply"},
        {QStringLiteral(R"({"class": "richText", "file": "deep.rtf"})"), "file",
         "The RTF groups are nested too deeply"},
        {QStringLiteral(R"({"class": "richText", "rtf": "  %1"})") // RTF after blanks is RTF too
             .arg(QString::fromLatin1(deep).replace(u'\\', QStringLiteral("\\\\"))),
         "rtf", "The RTF groups are nested too deeply"},
        {QStringLiteral(R"({"class": "richText", "rtf": "%1"})")
             .arg(QString::fromLatin1(colours).replace(u'\\', QStringLiteral("\\\\"))),
         "rtf", "The RTF colour table has too many colours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        const QString json =
            QStringLiteral(R"({"bands": [{"kind": "detail", "components": [%1]}]})").arg(c.Component);
        try {
            ReadReportDescription(json.toUtf8(), folder.path());
            ADD_FAILURE() << "taken";
        } catch (const EOndaError& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("The report description cannot be read: bands[0].components[0].%1: %2")
                          .arg(QLatin1String(c.Place), QLatin1String(c.Reason)));
        }
    }
    EXPECT_EQ(RtfRefusal(deep), QStringLiteral("The RTF groups are nested too deeply"));
    EXPECT_EQ(RtfRefusal("{\\rtf1 fine\\par}"), QString());
    EXPECT_EQ(RtfRefusal("plain text"), QString());
    TrpRichText component;
    component.SetRichText(QString::fromLatin1(deep));
    EXPECT_EQ(component.PlainText(), QString());
    component.SetRichText(QStringLiteral("{\\rtf1 fine\\par}"));
    EXPECT_TRUE(component.PlainText().startsWith(QStringLiteral("fine")));
}

// Generates the described report into a dump device: the pages' first lines, or the error.
class DescribedReports : public ::testing::Test {
protected:
    void SetUp() override {
        SetUIServices(&Services);
    }
    void TearDown() override { SetUIServices(nullptr); }
    TFixedMetricsMeasuring Measuring;

    QString Generate(const QByteArray& json) {
        TrpDescribedReport report(ReadReportDescription(json), *Printers);
        TrpDumpDevice device;
        device.SetPublisher(&report.Report().Publisher());
        try {
            device.RequestPages();
        } catch (const EPrintError& error) {
            return error.Message();
        }
        QStringList pages;
        for (const QString& line : device.Text().split(u'\n'))
            if (line.startsWith(QLatin1String("page "))) pages << line.section(u' ', 0, 3);
        return pages.join(u'|');
    }

    TScriptedUIServices Services;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
};

// Pictures reach a described report inline, from a file beside the description, and per record
// from a blob field; a count needs no field.
TEST_F(DescribedReports, PicturesCountsAndRegions) {
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString bmp = QString::fromLatin1(Bmp::Encode(picture).toBase64());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteWholeFile(folder.filePath(QStringLiteral("logo.bmp")), Bmp::Encode(picture.scaled(16, 8)));
    const QString json = QStringLiteral(R"({"data": {"fields": [{"name": "PHOTO", "type": "dtBLOB"}], "rows": [["%1"], [null]]},
      "bands": [{"kind": "header", "components": [
                  {"class": "image", "data": "%1", "autoSize": true},
                  {"class": "image", "file": "logo.bmp", "autoSize": true, "left": 50}]},
                {"kind": "detail", "height": 20, "components": [
                  {"class": "region", "name": "Box", "width": 100, "height": 15, "components": [
                    {"class": "dbImage", "field": "PHOTO", "graphicType": "bitmap", "width": 10, "height": 10},
                    {"class": "dbCalc", "dbCalcType": "dcCount", "left": 20, "width": 10, "height": 5}]}]}]})")
                             .arg(bmp);
    const TrpReportDescription description = ReadReportDescription(json.toUtf8(), folder.path());
    EXPECT_EQ(description.Bands[0].Components[1].Picture.Width(), 16);
    EXPECT_EQ(description.Bands[1].Components[0].Children[0].GraphicType, "Bitmap");
    TrpDescribedReport report(ReadReportDescription(json.toUtf8(), folder.path()), *Printers);
    TrpDumpDevice device;
    device.SetPublisher(&report.Report().Publisher());
    device.RequestPages();
    const QString dump = device.Text();
    EXPECT_EQ(dump.count(QStringLiteral(" 8x4 ")), 2) << dump.toStdString(); // the inline picture, the first record's
    EXPECT_EQ(dump.count(QStringLiteral(" 16x8 ")), 1) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"1\"")) && dump.contains(QStringLiteral("\"2\""))) << dump.toStdString();
    EXPECT_EQ(dump.count(QStringLiteral("shape rectangle")), 2) << dump.toStdString(); // the region, once a record
}

// Rich texts of a description: their own RTF with the row's fields merged, plain lines, and a
// field's text; a rich text inside a region shifts with the text above it.
TEST_F(DescribedReports, RichTextsMergeTheirRowAndStretch) {
    const TTestGuiApplication app; // rich text is laid out with real fonts
    const QByteArray json = R"({"data": {"fields": [{"name": "NAME"}, {"name": "NOTE"}],
                                         "rows": [["Rossi", "first <NAME>"], ["Bianchi", "second"]]},
      "bands": [{"kind": "detail", "height": 30, "dynamic": true, "components": [
        {"class": "richText", "name": "Letter", "rtf": "{\\rtf1\\ansi Dear {\\b <NAME>},\\par <NOFIELD>\\par}",
         "mailMerge": true, "stretch": true, "width": 100, "height": 5},
        {"class": "dbRichText", "field": "NOTE", "top": 10, "width": 100, "height": 5},
        {"class": "region", "name": "Box", "top": 20, "width": 100, "height": 8, "shiftRelativeTo": "Letter",
         "components": [{"class": "richText", "lines": ["in the box"], "top": 21, "width": 90, "height": 5}]}]}]})";
    TrpDescribedReport report(ReadReportDescription(json), *Printers);
    TrpDumpDevice device;
    device.SetPublisher(&report.Report().Publisher());
    device.RequestPages();
    const QString dump = device.Text();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"Dear Rossi,\\n<NOFIELD>\\n\"")) && dump.contains(QStringLiteral("\"Dear Bianchi,")))
        << dump.toStdString();
    // A field's value is no rich text template: its marker stays.
    EXPECT_TRUE(dump.contains(QStringLiteral("\"first <NAME>\"")) && dump.contains(QStringLiteral("\"second\"")))
        << dump.toStdString();
    EXPECT_EQ(dump.count(QStringLiteral("\"in the box\"")), 2) << dump.toStdString();
}

// Search criteria keep the rows that match every criterion with a value.
TEST_F(DescribedReports, SearchCriteriaChooseTheRows) {
    const struct {
        const char* Criteria;
        const char* Rows;
    } cases[] = {
        {R"([{"field": "CAT", "value": "b", "showAllValues": false}])", "B1 B2"},
        {R"([{"field": "CAT", "value": "b", "showAllValues": true}])", "A1 B1 B2 C1 X"},
        {R"([{"field": "CAT", "value": ""}])", "A1 B1 B2 C1 X"},
        {R"([{"field": "CODE", "operator": "soLike", "value": "b%", "showAllValues": false}])", "B1 B2"},
        {R"([{"field": "CODE", "operator": "soNotLike", "value": "_1", "showAllValues": false}])", "B2 X"},
        {R"([{"field": "QTY", "operator": "soBetween", "value": "5,20", "showAllValues": false}])", "B1 B2"},
        {R"([{"field": "QTY", "operator": "soGreaterThan", "value": "9", "showAllValues": false}])", "B2 C1"},
        {R"([{"field": "CAT", "operator": "soInList", "value": "A,C", "showAllValues": false}])", "A1 C1"},
        {R"([{"field": "CAT", "operator": "soBlank", "showAllValues": false}])", "X"},
        {R"([{"field": "CAT", "operator": "soNotBlank", "showAllValues": false},
             {"field": "QTY", "operator": "soLessThan", "value": "10", "showAllValues": false}])", "A1 B1"},
    };
    for (const auto& c : cases) {
        const QByteArray json = QByteArray(R"({"data": {"fields": [{"name": "CAT"}, {"name": "CODE"},
              {"name": "QTY", "type": "dtInteger"}], "rows": [["A", "A1", 1], ["B", "B1", 5], ["B", "B2", 20],
              ["C", "C1", 30], [null, "X", null]]}, "search": {"criteria": )") + c.Criteria + R"(},
            "bands": [{"kind": "detail", "height": 6, "components": [{"class": "dbText", "field": "CODE", "width": 20,
              "height": 5}]}]})";
        TrpDescribedReport report(ReadReportDescription(json), *Printers);
        TrpDumpDevice device;
        device.SetPublisher(&report.Report().Publisher());
        device.RequestPages();
        QStringList printed;
        for (const QString& line : device.Text().split(u'\n'))
            if (line.contains(QLatin1String(" text "))) printed << line.section(u'"', 1, 1);
        EXPECT_EQ(printed.join(u' '), QLatin1String(c.Rows)) << c.Criteria << device.Text().toStdString();
    }
}

// A detail band that takes no room ends with its data; without data to move it would repeat
// for ever on one page, and the report stops with a text that says so.
TEST_F(DescribedReports, ABandThatCannotProgressStops) {
    const TTestGuiApplication app; // a rich text is laid out with real fonts
    const QString repeats =
        QStringLiteral("Cannot generate report.\r\n\r\n") + TrpBandEngine::NoProgressText();
    const QString rows = QStringLiteral(R"("data": {"fields": [{"name": "A"}], "rows": [["1"], ["2"], ["3"]]},)");
    const struct {
        QString Json;
        QString Pages;
    } cases[] = {
        {"{" + rows + R"("bands": [{"kind": "detail", "height": 0}]})", "page 1 of 1"},
        {"{" + rows + R"("bands": [{"kind": "detail", "height": 0, "bandsPerRecord": 3}]})", "page 1 of 1"},
        {"{" + rows + R"("bands": [{"kind": "detail", "height": 0, "dynamic": true}]})", "page 1 of 1"},
        {R"({"autoStop": false, "bands": [{"kind": "detail", "height": 0}]})", repeats},
        {R"({"autoStop": false, "passes": 2, "bands": [{"kind": "detail", "height": 0, "dynamic": true, "bandsPerRecord": 2}]})",
         repeats},
        {R"({"autoStop": true, "bands": [{"kind": "detail", "height": 0}]})", "page 1 of 1"},
        // Without data a report stops by itself, as a report without a pipeline does.
        {R"({"bands": [{"kind": "detail", "height": 0}]})", "page 1 of 1"},
        {R"({"passes": 2, "bands": [{"kind": "detail", "height": 0, "dynamic": true, "bandsPerRecord": 2}]})",
         "page 1 of 1"},
        {R"({"bands": [{"kind": "detail", "height": 10}, {"kind": "summary", "height": 20, "components": [)"
         R"({"class": "richText", "rtf": "{\\rtf1\\ansi Two words\\par}", "stretch": true, "width": 180, "height": 15}]}]})",
         "page 1 of 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Generate(c.Json.toUtf8()), c.Pages) << c.Json.toStdString();
}

// The subreports example: each order's items under it, the notes folded until their drill-down
// text is clicked, and the price list on pages of its own numbered afresh.
TEST_F(DescribedReports, SubreportsPrintTheirOwnReports) {
    const QString path = QStringLiteral(ONDA_REPORTS_DIR "/subreports.json");
    TrpDescribedReport described(ReadReportDescription(ReadWholeFile(path, MaxReportDescriptionBytes)), *Printers);
    TrpReport& report = described.Report();
    const auto texts = [&](int page) {
        QStringList printed;
        for (const QString& line : DumpReport(report, page).split(u'\n'))
            if (line.startsWith(QLatin1String("page ")) || line.contains(QLatin1String("numbered ")))
                printed << line.trimmed().section(u' ', 0, 3);
            else if (line.contains(QLatin1String(" text ")))
                printed << line.section(u'"', 1, 1);
        return printed;
    };
    const QStringList all = texts(0);
    const QString first = all.mid(0, all.indexOf(QStringLiteral("page 2 of 3"))).join(u'|');
    EXPECT_TRUE(first.contains(QStringLiteral("Order 2|Studio Rossi|Torino|MSW-508|1|OUT-201|8|Notes|Order 3")))
        << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Multiswitch in the office"))) << first.toStdString();
    // The price list's two pages carry their own numbers.
    EXPECT_EQ(all.filter(QRegularExpression(QStringLiteral("^(page|numbered|Page) "))),
              QStringList({"page 1 of 3", "Page 1 of 3", "page 2 of 3", "numbered 1 of 1", "Page 1", "page 3 of 3",
                           "numbered 2 of 2", "Page 2"}));
    EXPECT_EQ(all.count(QStringLiteral("Price list")), 2); // its header, on each of its pages
    EXPECT_TRUE(all.contains(QStringLiteral("MSW-159")));

    // Clicking the second order's "Notes" (on a copy of page 1, as the preview shows it) unfolds
    // that order's notes only.
    texts(1);
    TrpPage page;
    page.Assign(report.GetEngine()->Page());
    std::vector<TrpDrawCommand*> clickable;
    for (int i = 0; i < page.GetDrawCommandCount(); ++i)
        if (page.GetDrawCommand(i)->Clickable) clickable.push_back(page.GetDrawCommand(i));
    ASSERT_EQ(clickable.size(), 4u);
    clickable[1]->Click();
    const QString expanded = texts(1).join(u'|');
    EXPECT_TRUE(expanded.contains(QStringLiteral("OUT-201|8|Multiswitch in the office's cabinet.|Notes|Order 3")))
        << expanded.toStdString();
    EXPECT_FALSE(expanded.contains(QStringLiteral("Riser in the stairwell"))) << expanded.toStdString();
}

// The preview's switches: text search (on unless switched off), its toolbar and the page cache.
TEST_F(DescribedReports, PreviewSettingsReachTheReport) {
    for (const bool on : {false, true}) {
        const QByteArray json =
            QStringLiteral(R"({"preview": {"textSearch": %1, "findToolbar": %1, "cachePages": %1}, "bands": []})")
                                    .arg(on ? "true" : "false")
                                    .toUtf8();
        TrpDescribedReport described(ReadReportDescription(json), *Printers);
        EXPECT_EQ(described.Report().TextSearchSettings.Enabled, on);
        EXPECT_EQ(described.Report().TextSearchSettings.Visible(), on);
        EXPECT_EQ(described.Report().CachePages(), on);
    }
    TrpDescribedReport plain(ReadReportDescription(R"({"bands": []})"), *Printers);
    EXPECT_TRUE(plain.Report().TextSearchSettings.Enabled);
    EXPECT_FALSE(plain.Report().TextSearchSettings.Visible());
    EXPECT_FALSE(plain.Report().CachePages());
}

} // namespace

// A report printed into a text file: its type taken from the report, every field passing the
// report's save-text event (and event 9) on its way, the file in place when the job ends.
TEST_F(DescribedReports, TextFilesTakeTheReportsTypeAndItsSaveTextEvent) {
    TrpDescribedReport described(ReadReportDescription(R"({"passes": 1,
      "data": {"fields": [{"name": "CODE"}], "rows": [["a b"], ["c"]]},
      "bands": [{"kind": "header", "height": 8, "save": true, "components": [
                   {"class": "label", "caption": "Code", "save": true, "saveLength": 6, "width": 20, "height": 5},
                   {"class": "label", "caption": "Shown", "width": 20, "height": 5}]},
                {"kind": "detail", "height": 8, "save": true, "components": [
                   {"class": "dbText", "field": "CODE", "save": true, "saveLength": 4, "alignment": "right",
                    "width": 20, "height": 5},
                   {"class": "label", "caption": "x", "save": true, "saveOrder": 0, "saveLength": 1, "width": 5,
                    "height": 5}]}]})"),
                                 *Printers);
    TrpReport& report = described.Report();
    const QTemporaryDir folder;
    const QString path = folder.filePath("codes.txt");
    report.SetDeviceType(QStringLiteral("TextFile"));
    report.TextFileName = path;
    report.ShowPrintDialog = false;
    report.ShowCancelDialog = false;
    const auto print = [&](TrpFileType type) {
        report.SetTextFileType(type);
        report.Print();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    EXPECT_EQ(print(ftComma), "Code\r\nx,\"a b\"\r\nx,c");
    EXPECT_EQ(print(ftFixedLength), "Code  \r\nx a b\r\nx   c");

    struct TListener : TrpCommunicator {
        void EventNotify(TrpCommunicator*, int eventId, TrpParamList* params) override {
            if (eventId != evSaveText || !params) return;
            params->SetValue(QStringLiteral("Text"), TrpVariant(params->Value(QStringLiteral("Text")).AsString() + ";"));
        }
    } listener;
    listener.AcceptEvent(evSaveText);
    report.AddEventNotify(&listener);
    QStringList devices;
    report.OnSaveText = [&](TrpDevice* sender, QString& text) {
        devices << sender->DeviceName();
        text = text.toUpper();
    };
    EXPECT_EQ(print(ftTab), "CODE;\r\nX;\tA B;\r\nX;\tC;");
    EXPECT_EQ(devices.size(), 5);
    EXPECT_EQ(devices.front(), "TextFile");
    report.RemoveEventNotify(&listener);
}

// The report's parameters: made on first use under the report's owner and name space, a child
// of the report; another list given as a child takes its place; freed, it is forgotten.
TEST_F(DescribedReports, TheReportsParameterList) {
    TrpDescribedReport described(ReadReportDescription(R"({"bands": []})"), *Printers);
    TrpReport& report = described.Report();
    EXPECT_EQ(report.ParametersIfAny(), nullptr);
    TrpParameterList* list = report.GetParameters();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(report.GetParameters(), list);
    EXPECT_EQ(list->Parent(), &report);
    EXPECT_EQ(list->Owner(), report.Owner());
    EXPECT_FALSE(list->Name().isEmpty());
    EXPECT_EQ(report.Owner()->FindComponent(list->Name()), list);
    list->Add(QStringLiteral("Customer"), dtString, TrpVariant(QStringLiteral("ACME")));

    TrpParameterList source;
    source.Add(QStringLiteral("Year"), dtInteger, TrpVariant(2026));
    report.SetParameters(source);
    EXPECT_EQ(report.GetParameters(), list);
    EXPECT_TRUE(list->EqualTo(source));

    auto other = std::make_unique<TrpParameterList>();
    TrpParameterList* replacement = AdoptChild<TrpParameterList>(&report, std::move(other));
    EXPECT_EQ(report.GetParameters(), replacement);
    EXPECT_EQ(report.IndexOfChild(replacement) >= 0, true);
    delete replacement;
    EXPECT_EQ(report.ParametersIfAny(), nullptr);
}
