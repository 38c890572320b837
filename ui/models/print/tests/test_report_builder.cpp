// The print forms' reports loaded from their layouts, and the print environment.

#include "PrintFormsKit.h"
#include "QuotePrint.h"
#include "StampaSchemaModel.h"
#include "TestPointPrint.h"

#include "Band.h"
#include "Definition.h"
#include "DumpDevice.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "Formatting.h"
#include "Group.h"
#include "Image.h"
#include "JITPipeline.h"
#include "Memo.h"
#include "OndaError.h"
#include "PrintEnvironment.h"
#include "Report.h"
#include "ReportBuilder.h"
#include "TextComponents.h"
#include "UIServices.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <functional>

namespace {

struct TBuilderFixture : ::testing::Test {
    void SetUp() override {
        SetUIServices(&Services);
        ASSERT_TRUE(Folder.isValid());
    }
    void TearDown() override { SetUIServices(nullptr); }
    // A file of the folder holding the bytes.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString file = Folder.filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }
    TFixedMetricsMeasuring Measuring;
    TScriptedUIServices Services;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    QTemporaryDir Folder;
};

QString Dump(TrpReport& report) {
    TrpDumpDevice device;
    device.SetPublisher(&report.Publisher());
    device.RequestPages();
    device.SetPublisher(nullptr);
    return device.Text();
}

// A layout as the engine writes it: a title breaking a group round everything, a group on the
// field KEY with the field in its header and a label in its footer, the field NAME in the
// detail band and the page number and count in the footer.
const char* const RowsLayout = R"(object Rows: TrpReport
  PrinterSetup.PaperName = 'A4'
  PrinterSetup.mmPaperHeight = 297000
  PrinterSetup.mmPaperWidth = 210000
  PrinterSetup.mmMarginBottom = 6350
  PrinterSetup.mmMarginLeft = 6350
  PrinterSetup.mmMarginRight = 6350
  PrinterSetup.mmMarginTop = 6350
  Version = '7.04'
  DataPipelineName = 'Rows'
  Units = utMillimeters
  object rpHeaderBand1: TrpHeaderBand
    mmHeight = 20000
    object lbTitle: TrpLabel
      Caption = 'Title'
      Font.Name = 'Arial'
      Font.Size = 12
      Font.Style = [fsBold]
      mmLeft = 10000
      mmTop = 5000
    end
  end
  object rpDetailBand1: TrpDetailBand
    mmHeight = 5000
    object dbName: TrpDBText
      DataPipelineName = 'Rows'
      DataField = 'NAME'
      AutoSize = False
      Font.Name = 'Arial'
      Font.Size = 8
      mmLeft = 20000
      mmWidth = 30000
      mmHeight = 4000
    end
    object rpLine1: TrpLine
      Weight = 0.75s
      mmLeft = 10000
      mmWidth = 100000
      mmHeight = 1000
    end
  end
  object rpFooterBand1: TrpFooterBand
    mmHeight = 10000
    object rpPage: TrpSystemVariable
      VarType = vtPageNo
      Font.Name = 'Arial'
      Font.Size = 8
      mmLeft = 150000
      mmWidth = 10000
      mmHeight = 4000
    end
  end
  object rpGroup1: TrpGroup
    BreakType = btCustomField
    BreakName = 'lbTitle'
    object rpGroupHeaderBand1: TrpGroupHeaderBand
    end
    object rpGroupFooterBand1: TrpGroupFooterBand
      mmHeight = 6000
      object lbEnd: TrpLabel
        Caption = 'End'
        Font.Name = 'Arial'
        Font.Size = 8
        mmLeft = 10000
      end
    end
  end
  object rpGroup2: TrpGroup
    DataPipelineName = 'Rows'
    BreakName = 'KEY'
    KeepTogether = True
    object rpGroupHeaderBand2: TrpGroupHeaderBand
      mmHeight = 6000
      object dbKey: TrpDBText
        DataPipelineName = 'Rows'
        DataField = 'KEY'
        Font.Name = 'Arial'
        Font.Size = 8
        mmLeft = 10000
        mmWidth = 20000
        mmHeight = 4000
      end
    end
    object rpGroupFooterBand2: TrpGroupFooterBand
      mmHeight = 6000
      object lbLast: TrpLabel
        Font.Name = 'Arial'
        Font.Size = 8
        mmLeft = 10000
      end
    end
  end
end
)";

// The report over the rows (KEY, NAME) loaded from the layout.
struct TRowsReport {
    TRowsReport(const TrpPrinterList& printers, const QString& layout) : Builder(printers) {
        TrpJITPipeline& rows = Builder.AddPipeline(QStringLiteral("Rows"), {"KEY", "NAME"});
        rows.OnGetFieldValue = [this, &rows](const QString& field, TrpVariant& value) {
            const int row = rows.CurrentIndex();
            value = TrpVariant(field == QLatin1String("KEY") ? Keys[row] : Names[row]);
        };
        rows.SetRecordCount(int(Keys.size()));
        Builder.Load(layout, {TrpReportBuilder::Required<TrpLabel>("lbLast")}, {{"lbEnd", 224}});
    }
    const QStringList Keys{"A", "A", "B"};
    const QStringList Names{"one", "two", "three"};
    TrpReportBuilder Builder;
};

} // namespace

// The layout's bands, groups and components print the rows of the form's pipeline, a footer
// label filled from the pipeline's current row before the footer prints; the caption bound to a
// text number takes the program's text.
TEST_F(TBuilderFixture, ALoadedLayoutPrintsTheRowsOfTheFormsPipeline) {
    TRowsReport rows(*Printers, Write(QStringLiteral("rows.rtm"), RowsLayout));
    TrpReportBuilder& builder = rows.Builder;
    builder.GroupFooter(QStringLiteral("rpGroup2")).BeforePrint = [&](TrpBand*) {
        builder.Get<TrpLabel>(QStringLiteral("lbLast"))
            .SetCaption(QStringLiteral("last ") + rows.Names[builder.Pipeline()->CurrentIndex()]);
    };

    EXPECT_EQ(builder.Report().GroupCount(), 2);
    EXPECT_EQ(builder.Group(QStringLiteral("rpGroup1")).BreakType(), btCustomField);
    EXPECT_EQ(builder.Get<TrpLabel>(QStringLiteral("lbEnd")).Caption(), CaptionText(224));
    const QString dump = Dump(builder.Report());
    EXPECT_TRUE(dump.startsWith(QLatin1String("page 1 of 1 \"Report\" 210x297 mm portrait, margins 6.35 6.35 6.35 6.35")))
        << dump.toStdString();
    for (const char* text : {"\"Title\" Arial 12 bold", "\"one\"", "\"two\"", "\"three\"", "\"last two\"",
                             "\"last three\"", "\"1\" Arial 8"})
        EXPECT_TRUE(dump.contains(QLatin1String(text))) << text << '\n' << dump.toStdString();
    // The footer of A's group shows A's last row, before B's header; the title's group ends once.
    EXPECT_LT(dump.indexOf(QLatin1String("\"last two\"")), dump.indexOf(QLatin1String("\"B\"")));
    EXPECT_EQ(dump.count(QLatin1String("\"") + CaptionText(224) + QLatin1String("\"")), 1);
}

// A count of copies the layout stores is not the print's: the report prints one copy until the
// form gives it the application printer's.
TEST_F(TBuilderFixture, ALayoutsStoredCopiesAreNotTaken) {
    QByteArray layout(RowsLayout);
    layout.replace("  Version = '7.04'", "  PrinterSetup.Copies = 1000\n  Version = '7.04'");
    TRowsReport rows(*Printers, Write(QStringLiteral("copies.rtm"), layout));
    EXPECT_EQ(rows.Builder.Report().PrinterSetup().Copies(), 1);
    TrpReport stored(*Printers);
    LoadReportDefinitionFile(stored, Folder.filePath(QStringLiteral("copies.rtm")), {});
    EXPECT_EQ(stored.PrinterSetup().Copies(), 1000); // a definition of its own keeps its count
}

TEST_F(TBuilderFixture, ComponentsAndGroupsAreFoundByNameAndClass) {
    TRowsReport rows(*Printers, Write(QStringLiteral("rows.rtm"), RowsLayout));
    const TrpReportBuilder& builder = rows.Builder;
    EXPECT_TRUE(builder.Has(QStringLiteral("dbName")));
    EXPECT_FALSE(builder.Has(QStringLiteral("lbMissing")));
    EXPECT_EQ(builder.Get<TrpDBText>(QStringLiteral("dbName")).DataField(), QStringLiteral("NAME"));
    EXPECT_EQ(builder.Find(QStringLiteral("dbName")).mmLeft(), 20000);
    EXPECT_THROW(builder.Find(QStringLiteral("lbMissing")), EOndaError);
    EXPECT_THROW(builder.Get<TrpDBText>(QStringLiteral("lbTitle")), EOndaError);
    EXPECT_THROW(builder.Group(QStringLiteral("lbTitle")), EOndaError);
    EXPECT_THROW(builder.GroupHeader(QStringLiteral("rpGroup3")), EOndaError);
    EXPECT_EQ(rbMM(6.35), 6350);
    EXPECT_EQ(rbMM(-1.0005), -1001);
}

// A layout that cannot be used is refused with a message naming its file: the report is not
// left half loaded behind an error the form would meet while printing.
TEST_F(TBuilderFixture, ALayoutThatCannotBeUsedIsRefusedNamingItsFile) {
    const QByteArray layout(RowsLayout);
    QByteArray lacking = layout;
    lacking.replace("object lbLast: TrpLabel", "object lbOther: TrpLabel");
    QByteArray otherClass = layout;
    otherClass.replace("object lbLast: TrpLabel", "object lbLast: TrpShape");
    QByteArray unknown = layout;
    unknown.replace("KeepTogether = True", "KeepTogetherOften = True");
    QByteArray captionOfAShape = layout;
    captionOfAShape.replace("object lbEnd: TrpLabel", "object lbEnd: TrpShape")
        .replace("Caption = 'End'", "");
    const struct {
        const char* Name;
        std::function<QString()> File;
        const char* Says;
    } cases[] = {
        {"missing", [&] { return Folder.filePath(QStringLiteral("missing.rtm")); }, nullptr},
        {"a folder", [&] { return Folder.path(); }, nullptr},
        {"empty", [&] { return Write(QStringLiteral("empty.rtm"), QByteArray()); }, nullptr},
        {"not a definition", [&] { return Write(QStringLiteral("text.rtm"), "just some words\n"); },
         nullptr},
        {"cut short", [&] { return Write(QStringLiteral("cut.rtm"), layout.left(layout.size() / 2)); },
         nullptr},
        {"binary garbage after the signature",
         [&] { return Write(QStringLiteral("garbage.rtm"), QByteArray("TPF0\xff\xff\xff\x7f\x01\x02", 10)); },
         nullptr},
        {"an unknown property", [&] { return Write(QStringLiteral("unknown.rtm"), unknown); },
         nullptr},
        {"without a component the form fills in",
         [&] { return Write(QStringLiteral("lacking.rtm"), lacking); }, "lacks the component lbLast"},
        {"with that component of another class",
         [&] { return Write(QStringLiteral("other.rtm"), otherClass); }, "lacks the component lbLast"},
        {"with a caption's component of another class",
         [&] { return Write(QStringLiteral("shape.rtm"), captionOfAShape); }, "lbEnd of another class"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = c.File();
        try {
            TRowsReport rows(*Printers, file);
            ADD_FAILURE() << "loaded";
        } catch (const EOndaError& error) {
            EXPECT_TRUE(error.Message().contains(file)) << error.Message().toStdString();
            // The loader's refusals in the program's words, message 129 naming the file.
            const QString says = c.Says ? QLatin1String(c.Says) : MessageText(129) + QLatin1Char(' ') + file;
            EXPECT_TRUE(error.Message().contains(says)) << error.Message().toStdString();
        }
    }
}

// The program's layouts load alike whatever the user's decimal separator: a definition written
// with "." reads the same under a locale that writes ",".
TEST_F(TBuilderFixture, TheProgramsLayoutsLoadAlikeUnderEveryDecimalSeparator) {
    const auto loaded = [&](const char* name, const char* pipeline) {
        TrpReportBuilder builder(*Printers);
        builder.AddPipeline(QLatin1String(pipeline), {});
        builder.Load(PrintLayoutFile(QLatin1String(name)));
        return ReportDefinitionBytes(builder.Report(), true);
    };
    const std::pair<const char*, const char*> layouts[] = {
        {"schematic.rtm", "Connessione"}, {"testpoints.rtm", "Connessione"}, {"bom.rtm", "Connessione1"}};
    const TFormatSettings saved = CurrentFormatSettings();
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    bool weights = false;
    for (const auto& [name, pipeline] : layouts) {
        SCOPED_TRACE(name);
        const QByteArray withPoint = loaded(name, pipeline);
        weights = weights || withPoint.contains("Weight = 0.75s");
        TFormatSettings comma = FormatSettingsFor(QLocale(QStringLiteral("it_IT")));
        comma.DecimalSeparator = u',';
        SetCurrentFormatSettings(comma);
        std::setlocale(LC_ALL, "it_IT.UTF-8");
        const QByteArray withComma = loaded(name, pipeline);
        SetCurrentFormatSettings(saved);
        std::setlocale(LC_ALL, savedLocale.c_str());
        EXPECT_EQ(withComma, withPoint);
    }
    EXPECT_TRUE(weights) << "the lines keep their weights";
}

// Each form refuses to open without its layout, naming the file.
TEST_F(TBuilderFixture, EveryFormRefusesToOpenWithoutItsLayout) {
    TrpPrinter printer(*Printers);
    std::optional<TrpDevMode> saved;
    TPrintEnvironment environment(*Printers, &printer, &saved);
    environment.LayoutFolder = Folder.path() + QLatin1Char('/');
    TPrintForm contract;
    const std::pair<const char*, std::function<void()>> forms[] = {
        {"schematic.rtm", [&] { TStampaSchemaModel model(contract, environment); }},
        {"testpoints.rtm", [&] { TTestPointPrint print(environment); }},
        {"bom.rtm", [&] { TQuotePrint print(environment); }},
    };
    for (const auto& [name, open] : forms) {
        SCOPED_TRACE(name);
        try {
            open();
            ADD_FAILURE() << "opened";
        } catch (const EOndaError& error) {
            EXPECT_TRUE(error.Message().contains(Folder.filePath(QLatin1String(name))))
                << error.Message().toStdString();
        }
    }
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
