// The print forms' report builder and print environment.

#include "Band.h"
#include "DumpDevice.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "Group.h"
#include "JITPipeline.h"
#include "OndaError.h"
#include "PrintEnvironment.h"
#include "Report.h"
#include "ReportBuilder.h"
#include "TextComponents.h"
#include "UIServices.h"

#include <gtest/gtest.h>

namespace {

struct TBuilderFixture : ::testing::Test {
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }
    TFixedMetricsMeasuring Measuring;
    TScriptedUIServices Services;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
};

QString Dump(TrpReport& report) {
    TrpDumpDevice device;
    device.SetPublisher(&report.Publisher());
    device.RequestPages();
    device.SetPublisher(nullptr);
    return device.Text();
}

} // namespace

// A table-built report: a one-group custom break round a group on a field, a detail text, page
// numbers in the footer, and a footer label filled from the pipeline's current row before the
// footer prints.
TEST_F(TBuilderFixture, TablesBuildAReportThatPrintsItsRows) {
    TrpReportBuilder builder(*Printers);
    const QStringList keys{"A", "A", "B"};
    const QStringList names{"one", "two", "three"};
    TrpJITPipeline& rows = builder.AddPipeline(QStringLiteral("Rows"), {"KEY", "NAME"});
    rows.OnGetFieldValue = [&](const QString& field, TrpVariant& value) {
        const int row = rows.CurrentIndex();
        value = TrpVariant(field == QLatin1String("KEY") ? keys[row] : names[row]);
    };
    rows.SetRecordCount(3);
    const int all = builder.AddCustomGroup(QStringLiteral("lbTitle"));
    const int byKey = builder.AddGroup(QStringLiteral("KEY"), true);
    builder.Add(builder.Band(btHeader, 20), {{.Name = "lbTitle", .Text = "Title", .Left = 10, .Top = 5, .FontSize = 12, .Bold = true}});
    builder.Add(builder.Band(btDetail, 5),
                {{.Kind = rbDBText, .Name = "dbName", .Text = "NAME", .Left = 20, .Width = 30, .Height = 4, .AutoSize = false},
                 {.Kind = rbLine, .Left = 10, .Width = 100, .Height = 1}});
    builder.Add(builder.Band(btGroupHeader, 6, byKey), {{.Kind = rbDBText, .Text = "KEY", .Left = 10, .Width = 20, .Height = 4}});
    builder.Add(builder.Band(btGroupFooter, 6, byKey), {{.Name = "lbLast", .Left = 10}});
    builder.Add(builder.Band(btGroupFooter, 6, all), {{.Name = "lbEnd", .Text = "End", .Left = 10}});
    builder.Add(builder.Band(btFooter, 10),
                {{.Kind = rbPageNo, .Name = "rpPage", .Left = 150, .Width = 10, .Height = 4},
                 {.Kind = rbPageCount, .Name = "rpPages", .Left = 170, .Width = 10, .Height = 4}});
    builder.Finish();
    builder.Report().GetGroupFooterBand(byKey)->BeforePrint = [&](TrpBand*) {
        builder.Get<TrpLabel>(QStringLiteral("lbLast")).SetCaption(QStringLiteral("last ") + names[rows.CurrentIndex()]);
    };

    EXPECT_EQ(builder.Report().GroupCount(), 2);
    EXPECT_EQ(builder.Group(all).BreakType(), btCustomField);
    const QString dump = Dump(builder.Report());
    EXPECT_TRUE(dump.startsWith(QLatin1String("page 1 of 1 \"Report\" 210x297 mm portrait, margins 6.35 6.35 6.35 6.35")))
        << dump.toStdString();
    for (const char* text : {"\"Title\" Arial 12 bold", "\"one\"", "\"two\"", "\"three\"", "\"last two\"", "\"last three\"",
                             "\"End\"", "\"1\" Arial 8"})
        EXPECT_TRUE(dump.contains(QLatin1String(text))) << text << '\n' << dump.toStdString();
    // The footer of A's group shows A's last row, before B's header.
    EXPECT_LT(dump.indexOf(QLatin1String("\"last two\"")), dump.indexOf(QLatin1String("\"B\"")));
    EXPECT_EQ(dump.count(QLatin1String("\"End\"")), 1);
}

TEST_F(TBuilderFixture, ComponentsAreFoundByNameAndClass) {
    TrpReportBuilder builder(*Printers);
    TrpBand& header = builder.Band(btHeader, 20);
    builder.Add(header, {{.Kind = rbRegion, .Name = "rpRegion", .Left = 100, .Width = 80, .Height = 10, .Brush = 0xC0C0C0},
                         {.Name = "lbInside", .Text = "in", .Left = 101, .Top = 1, .Region = "rpRegion"}});
    EXPECT_TRUE(builder.Has(QStringLiteral("lbInside")));
    EXPECT_FALSE(builder.Has(QStringLiteral("lbMissing")));
    EXPECT_EQ(builder.Get<TrpLabel>(QStringLiteral("lbInside")).Caption(), QStringLiteral("in"));
    EXPECT_EQ(builder.Find(QStringLiteral("lbInside")).mmLeft(), 101000);
    EXPECT_NE(builder.Find(QStringLiteral("lbInside")).Region(), nullptr);
    EXPECT_THROW(builder.Find(QStringLiteral("lbMissing")), EOndaError);
    EXPECT_THROW(builder.Get<TrpDBText>(QStringLiteral("lbInside")), EOndaError);
    // A second component of a name already taken is refused.
    EXPECT_THROW(builder.Add(header, {.Name = "lbInside"}), EOndaError);
    EXPECT_EQ(rbMM(6.35), 6350);
    EXPECT_EQ(rbMM(-1.0005), -1001);
}

TEST_F(TBuilderFixture, TheEnvironmentKeepsTheSavedDeviceMode) {
    TrpPrinter printer(*Printers);
    std::optional<TrpDevMode> saved;
    TPrintEnvironment environment(*Printers, &printer, &saved);
    printer.GetPrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
    environment.SetPortraitAndSave();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->Orientation, TPrinterOrientation::poPortrait);
    EXPECT_EQ(saved->PrinterName, QStringLiteral("Office"));

    // A report's printer takes it; a printer changed and saved renews it.
    TrpPrinter other(*Printers);
    other.GetPrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
    environment.ApplySavedSetup(other);
    EXPECT_EQ(other.GetDevModeCopy()->Orientation, TPrinterOrientation::poPortrait);
    other.GetPrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
    environment.SaveSetupOf(other);
    EXPECT_EQ(environment.SavedSetup()->Orientation, TPrinterOrientation::poLandscape);

    // Without a printer or a saved mode nothing changes.
    TPrintEnvironment bare(*Printers, nullptr, nullptr);
    bare.SetPortraitAndSave();
    bare.SaveSetupOf(other);
    EXPECT_FALSE(bare.SavedSetup().has_value());
}
