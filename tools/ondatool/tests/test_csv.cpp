// "ondatool csv" run as a process over the shipped catalogue, on a project file written here
// with the network model: the project of the file tests (the kit's articles, which the shipped
// catalogue does not hold and the project therefore keeps as its own, on two sheets, a frozen
// copy and bills of materials on every level) with an outlet of the shipped catalogue, a
// shipped cable added by hand, and double quotes in an article's and a product's texts. The
// output must equal the golden files of tests/data byte for byte.

#include "ProjectFileKit.h"
#include "ToolRun.h"

#include "Libreria.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString DataDir = QStringLiteral(ONDATOOL_DATA_DIR);
const QString GoldenDir = QStringLiteral(ONDA_CSV_GOLDEN_DIR);

using TRun = TToolRun;

// The tool in the C locale: a decimal point, so the comma separates the fields.
TRun RunTool(const QStringList& args) {
    return RunOndatool(QStringList{QStringLiteral("csv")} + args, DataDir,
                       {{QStringLiteral("LC_ALL"), QStringLiteral("C")}, {QStringLiteral("LANG"), QStringLiteral("C")}});
}

class CsvToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        const TStartupLibraries startup =
            LoadStartupLibraries(F.Libraries(), DataDir + QLatin1Char('/'), F.Env.Currencies, nullptr);
        ASSERT_FALSE(startup.Terminate);
        TLibreria& main = *F.Libraries().GetMainLibrary();
        TDispositivoLibreria& tap = F.Catalogue.DeviceItem(QStringLiteral("TAP"));
        tap.ShortDescription = QStringLiteral("Derivatore \"TAP\" 15 dB");
        tap.Description = QStringLiteral("Derivatore \"TAP\"\r\na una uscita");

        const std::unique_ptr<TProgettoFile> p = F.FilledProject();
        TFoglio& sheet = p->Groups().Item(0).Sheets().Item(0);
        sheet.Devices().Add(
            sheet.CreateDeviceFromItem(*main.FindDevice(QStringLiteral("PRS-T")), &main, 700, 300));
        p->Materials().AddLibraryArticle(QStringLiteral("CAV-5"), LibraryIds::MainCatalogue, bkCableArticle,
                                         25);
        p->CustomProducts().AdditionalProducts.Item(0).ShortDescription = QStringLiteral("Palo \"2 m\"");
        Path = F.Path(QStringLiteral("schema.qmx"));
        ASSERT_TRUE(p->SaveToFile(Path));
    }

    // The tool's output file, or an empty array.
    QByteArray Export(const QString& name, const QStringList& options) {
        const TRun run = RunTool(QStringList{Path, F.Path(name)} + options);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.startsWith(QStringLiteral("wrote "))) << run.Out.toStdString();
        return projfilekit::ReadFile(F.Path(name));
    }

    static QByteArray Golden(const char* name) {
        const QByteArray golden = projfilekit::ReadFile(GoldenDir + QLatin1Char('/') + QLatin1String(name));
        EXPECT_FALSE(golden.isEmpty()) << name;
        return golden;
    }

    projfilekit::TFileFixture F;
    QString Path;
};

} // namespace

TEST_F(CsvToolTest, TheExportEqualsTheGoldenFiles) {
    const QByteArray plain = Export(QStringLiteral("bom.csv"), {});
    EXPECT_EQ(plain, Golden("bom.csv"));
    EXPECT_TRUE(plain.contains(R"("Derivatore ""TAP"" 15 dB")"));

    const QByteArray priced = Export(QStringLiteral("bom-prices.csv"), {QStringLiteral("--prices")});
    EXPECT_EQ(priced, Golden("bom-prices.csv"));
    EXPECT_TRUE(priced.contains(R"("Palo ""2 m""")"));
}

TEST_F(CsvToolTest, ANameWithoutExtensionGetsCsvAndFailuresAreReported) {
    const TRun run = RunTool({Path, F.Path(QStringLiteral("quote"))});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(projfilekit::ReadFile(F.Path(QStringLiteral("quote.csv"))), Golden("bom.csv"));

    const TRun unwritable = RunTool({Path, F.Path(QStringLiteral("missing/quote.csv"))});
    EXPECT_EQ(unwritable.ExitCode, 1);
    EXPECT_TRUE(unwritable.Err.contains(QStringLiteral("cannot be written"))) << unwritable.Err.toStdString();

    const QString bad = F.Path(QStringLiteral("bad.qmx"));
    ASSERT_TRUE(projfilekit::WriteFile(bad, QByteArray("no project")));
    const TRun damaged = RunTool({bad, F.Path(QStringLiteral("bad.csv"))});
    EXPECT_EQ(damaged.ExitCode, 1);
    EXPECT_FALSE(QFile::exists(F.Path(QStringLiteral("bad.csv"))));

    EXPECT_EQ(RunTool({Path}).ExitCode, 2);
    EXPECT_EQ(RunTool({Path, F.Path(QStringLiteral("x.csv")), QStringLiteral("--cost")}).ExitCode, 2);
}

TEST_F(CsvToolTest, ThePrintedTotalIsRoundedToTheCurrencysDecimals) {
    // Two products whose prices add up to no double of two decimals: 0.1 + 0.2.
    const std::unique_ptr<TProgettoFile> p = F.NewProject();
    for (const char* price : {"0.1", "0.2"}) {
        auto product = std::make_unique<TProdottoAggiuntivo>();
        product->Code = QString::fromLatin1(price);
        product->ListPrice = QString::fromLatin1(price);
        product->NetSellingPrice = QString::fromLatin1(price);
        p->Materials().AddCustomProduct(product->Identity, bkAdditionalProduct, 1);
        p->CustomProducts().AdditionalProducts.Add(std::move(product));
    }
    const QString path = F.Path(QStringLiteral("tenths.qmx"));
    ASSERT_TRUE(p->SaveToFile(path));
    const TRun run = RunTool({path, F.Path(QStringLiteral("tenths.csv")), QStringLiteral("--prices")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out.toStdString(),
              "wrote " + F.Path(QStringLiteral("tenths.csv")).toStdString() + ": 2 articles, total 0.30\n");
    EXPECT_TRUE(projfilekit::ReadFile(F.Path(QStringLiteral("tenths.csv"))).endsWith("\"0.30\"\r\n"));
}
