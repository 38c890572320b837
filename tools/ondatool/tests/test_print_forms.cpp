// "ondatool print testpoints|bom|schematic" run as a process on the two-sheet example network calculated
// and saved by the tool: the PDF and its page count, the first page of each report's dump
// against its golden (the save date masked), each test point's footer against the
// calculation's own figures, the bill's total against the CSV export's, the columns without
// prices, the message of a project without test points, and the project file left as it was.

#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString DataDir = QStringLiteral(ONDATOOL_DATA_DIR);
const QString GoldenDir = QStringLiteral(ONDA_PRINT_GOLDEN_DIR);
const QString Networks = QStringLiteral(ONDA_NETWORKS_DIR);

// The tool in the C locale: a decimal point in the figures.
TToolRun Tool(const QStringList& args) {
    return RunOndatool(args, DataDir, {{QStringLiteral("LC_ALL"), QStringLiteral("C")}, {QStringLiteral("LANG"), QStringLiteral("C")}});
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first page of a dump, the dates of the last save masked.
QString FirstPage(const QString& dump) {
    const qsizetype second = dump.indexOf(QLatin1String("\npage 2 "));
    QString page = second < 0 ? dump : dump.left(second + 1);
    page.replace(QRegularExpression(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d")), QStringLiteral("<DATE>"));
    return page;
}

// The quoted texts of a dump, in order.
QStringList Texts(const QString& dump) {
    QStringList texts;
    for (const QString& line : dump.split(u'\n'))
        if (const qsizetype open = line.indexOf(u'"'), close = line.lastIndexOf(u'"'); open >= 0 && close > open)
            texts << line.mid(open + 1, close - open - 1);
    return texts;
}

// The left edge of the first text component of the dump with that text.
double LeftOf(const QString& dump, const QString& text) {
    const QRegularExpression line(QStringLiteral("^  text ([0-9.]+),.*\"") + QRegularExpression::escape(text) + u'"',
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(dump);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

class PrintToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        const TToolRun calc = Tool({"calc", Networks + "/two-sheets.json", "--save", Path("two.qmx")});
        ASSERT_EQ(calc.ExitCode, 0) << calc.Err.toStdString();
    }
    QString Path(const QString& name) const { return Folder.filePath(name); }
    // Prints and checks the PDF (of that many pages; any number for 0); the dump's text.
    QString Print(const QStringList& args, int pages) {
        const QString pdf = Path(args[0] + ".pdf");
        const TToolRun run = Tool(QStringList{"print", args[0], Path("two.qmx"), pdf, "--dump", Path("dump.txt")} + args.mid(1));
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QString written = QStringLiteral("wrote %1: ").arg(pdf);
        EXPECT_TRUE(run.Out.startsWith(pages ? written + QStringLiteral("%1 pages").arg(pages) : written))
            << run.Out.toStdString();
        EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF"));
        Out = run.Out;
        return QString::fromUtf8(ReadAll(Path("dump.txt")));
    }
    void ExpectGolden(const QString& dump, const QString& name) {
        const QString golden = QString::fromUtf8(ReadAll(GoldenDir + '/' + name));
        EXPECT_EQ(FirstPage(dump), golden) << "the first page differs from " << name.toStdString() << ":\n"
                                           << FirstPage(dump).toStdString();
    }
    QTemporaryDir Folder;
    QString Out;
};

// Each point's footer shows the figures the calculation gives its port.
TEST_F(PrintToolTest, TestPointsPrintWithEachFooterShowingItsPointsFigures) {
    const QString dump = Print({"testpoints"}, 2);
    ExpectGolden(dump, QStringLiteral("print-testpoints.txt"));

    const TToolRun calc = Tool({"project", "calc", Path("two.qmx"), "--json"});
    const QJsonObject results = QJsonDocument::fromJson(calc.Out.toUtf8()).object();
    // The ports by name ("D5.2") with their CTB TV figure.
    std::map<QString, double> ctbOfPort;
    for (const QJsonValue sheet : results["sheets"].toArray())
        for (const QJsonValue device : sheet["devices"].toArray())
            for (const QJsonValue port : device["ports"].toArray())
                ctbOfPort[device["id"].toString() + '.' + QString::number(port["number"].toInt())] = port["ctbTV"].toDouble();
    std::map<QString, QString> expected;
    for (const QJsonValue point : results["testPoints"].toArray())
        expected["Test Point: " + point["name"].toString()] =
            QString::number(ctbOfPort.at(point["port"].toString()), 'f', 2) + " dB";
    ASSERT_FALSE(expected.empty());

    const QStringList texts = Texts(dump);
    std::map<QString, QString> printed;
    QString point;
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        if (texts[i].startsWith(QLatin1String("Test Point: "))) point = texts[i];
        if (texts[i] == QLatin1String("CTB TV:")) printed[point] = texts[i + 1];
    }
    EXPECT_EQ(printed, expected);
}

TEST_F(PrintToolTest, TheBillsTotalIsTheExportsAndWithoutPricesTheQuantitiesMoveRight) {
    // Three pages: a category that does not fit below another goes to the next page whole.
    const QString dump = Print({"bom"}, 3);
    ExpectGolden(dump, QStringLiteral("print-bom.txt"));
    const TToolRun csv = Tool({"csv", Path("two.qmx"), Path("c.csv"), "--prices"});
    const QString total = csv.Out.mid(csv.Out.indexOf(QLatin1String("total ")) + 6).trimmed();
    ASSERT_FALSE(total.isEmpty());
    EXPECT_TRUE(Out.trimmed().endsWith(QStringLiteral(", total ") + total)) << Out.toStdString();
    EXPECT_TRUE(Texts(dump).contains(total));
    EXPECT_TRUE(dump.contains(QLatin1String("\"Totale IVA esclusa (")));

    const QString without = Print({"bom", "--no-prices"}, 0);
    for (const char* title : {"Tot.", "Agg.", "Foglio"})
        EXPECT_NEAR(LeftOf(without, QLatin1String(title)) - LeftOf(dump, QLatin1String(title)), 37.0, 1e-6) << title;
    EXPECT_FALSE(Texts(without).contains(QStringLiteral("Importo")));
    EXPECT_FALSE(without.contains(QLatin1String("Totale IVA esclusa")));
}

TEST_F(PrintToolTest, ThePrintsLeaveTheProjectFileAsItWas) {
    const QByteArray before = ReadAll(Path("two.qmx"));
    const TToolRun dumpBefore = Tool({"project", "dump", Path("two.qmx")});
    Print({"testpoints", "--all-points"}, 8);
    Print({"bom", "--long-descriptions"}, 0);
    EXPECT_EQ(ReadAll(Path("two.qmx")), before);
    EXPECT_EQ(Tool({"project", "dump", Path("two.qmx")}).Out, dumpBefore.Out);
}

// A project without test points: message 70 and no file.
TEST_F(PrintToolTest, WithoutTestPointsNothingIsPrinted) {
    QJsonObject network = QJsonDocument::fromJson(ReadAll(Networks + "/two-sheets.json")).object();
    QJsonArray sheets = network["sheets"].toArray();
    for (QJsonValueRef sheet : sheets) {
        QJsonObject object = sheet.toObject();
        object.remove(QStringLiteral("testPoints"));
        sheet = object;
    }
    network["sheets"] = sheets;
    QFile file(Path("plain.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(network).toJson());
    file.close();
    ASSERT_EQ(Tool({"calc", Path("plain.json"), "--save", Path("plain.qmx")}).ExitCode, 0);
    const TToolRun run = Tool({"print", "testpoints", Path("plain.qmx"), Path("t.pdf")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Nessun Test-Point presente nella selezione"))) << run.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("t.pdf")));
    EXPECT_EQ(Tool({"print", "bom", Path("plain.qmx"), Path("t.pdf"), "--tiled"}).ExitCode, 2);
}

// Every sheet on a page of its own, 15 mm from the paper's left and top edges, fitted above the
// title block or at real size; tiles of a sheet exactly one usable area large are one page.
TEST_F(PrintToolTest, TheSchematicPrintsEachSheetOnAPageWithItsTitleBlock) {
    const QByteArray before = ReadAll(Path("two.qmx"));
    QString dump = Print({"schematic"}, 2);
    dump.replace(QRegularExpression(QStringLiteral("Data: \\d\\d/\\d\\d/\\d{4}")), QStringLiteral("Data: <DATE>"));
    ExpectGolden(dump, QStringLiteral("print-schematic.txt"));
    EXPECT_EQ(dump.count(QLatin1String("  image 15,15 243.85x164.39 ")), 2);
    const QStringList texts = Texts(dump);
    EXPECT_TRUE(texts.contains(QStringLiteral("Stampa Foglio: Centrale (1/1)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Stampa Foglio: Scala B (1/1)")));
    // The title block starts 177.09 mm below the top margin.
    EXPECT_EQ(dump.count(QLatin1String("  shape rectangle 15,183.44 171.98x15.61 ")), 2);

    dump = Print({"schematic", "--real-size"}, 2);
    EXPECT_EQ(dump.count(QLatin1String("  image 15,15 267x164.39 ")), 2);
    dump = Print({"schematic", "--tiled", "--no-title"}, 2);
    EXPECT_EQ(dump.count(QLatin1String("  image 15,15 267x180 ")), 2);
    EXPECT_FALSE(dump.contains(QLatin1String("Stampa Foglio")));
    Print({"schematic", "--calc-values"}, 2);
    EXPECT_EQ(ReadAll(Path("two.qmx")), before);
}

} // namespace
