// "ondatool project" run as a process over the shipped catalogue, on a project file written
// here with the network model (a head end feeding an outlet, with a test point): its dump, its
// calculation, saving it again byte for byte, and a file that is no project.

#include "ProjectFileKit.h"
#include "ToolRun.h"

#include "DataFolders.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "Sorgenti.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The fixture builds a small project in this process through the model's own classes and saves it
// to a temporary folder. The tests then start the tool as a separate process on that file and
// judge it by exit code and printed text. The expected strings and levels rest on what SetUp
// places: the order of the devices, the ports joined, the cable's length and the channels. A
// change there has to be followed in the tests' expectations.
const QString DataDir = QStringLiteral(ONDATOOL_DATA_DIR);

using TRun = TToolRun;

// Puts "project" before the arguments, so that {"dump", Path} runs as "project dump" on the saved
// file.
TRun RunTool(const QStringList& args) {
    return RunOndatool(QStringList{QStringLiteral("project")} + args, DataDir);
}

// A head end (two channels at 85 and 80 dBuV) joined by 10 m of coaxial cable to an outlet
// whose user port carries the test point "Camera", drawn with the tests' drawings over the
// shipped catalogue and saved as schema.qmx.
class ProjectToolTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp and keeps the test's body from running, so no test starts
    // the tool on a file that was not saved. The project object lives only until SetUp returns and
    // is gone before the tool opens the file.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        const TStartupLibraries startup =
            LoadStartupLibraries(Libraries, DataDir + QLatin1Char('/'), Env.Currencies, nullptr);
        ASSERT_FALSE(startup.Terminate);
        TLibreria& main = *Libraries.GetMainLibrary();
        const std::unique_ptr<TProgettoFile> p = TProgettoFile::NewOrRecover({.Libraries = &Libraries, .Host = &Host});
        p->Name = QStringLiteral("Casa");
        TFoglio& sheet = p->Groups().Item(0).Sheets().Item(0);
        sheet.Name = QStringLiteral("Piano terra");
        // Devices are numbered in the order they are placed: the source becomes #1 and the outlet
        // #2, as the dump and the calculation name them.
        auto place = [&](const char* code, int32_t x, int32_t y) -> TDispositivo& {
            const TDispositivoLibreria* item = main.FindDevice(QString::fromLatin1(code));
            EXPECT_NE(item, nullptr) << code;
            return sheet.Devices().Add(sheet.CreateDeviceFromItem(*item, &main, x, y));
        };
        // The cast holds because the item SRC-TS1 creates a TSorgenteSegnale, the class the dump
        // test expects for device #1.
        auto& source = static_cast<TSorgenteSegnale&>(place("SRC-TS1", 150, 150));
        source.SourceChannels = MakeChannels({{503.25, 85}, {1100, 80}});
        TDispositivo& outlet = place("PRS-T", 600, 150);
        // Points are counted from 0 here and from 1 in the tool's output: the two Item(0) print as
        // #1.1 and #2.1, and the test point's Item(1) as #2.2.
        Join(sheet, *main.FindCable(QStringLiteral("CAV-5")), source.Points->Item(0), outlet.Points->Item(0),
             10);
        TParamTestPoint params;
        params.Name = QStringLiteral("Camera");
        params.ShowValues = true;
        TTestPoint::Create(outlet.Points->Item(1), params);
        Path = Dir.filePath(QStringLiteral("schema.qmx"));
        ASSERT_TRUE(p->SaveToFile(Path));
    }

    // A valid cable of the item from a to b, drawn as the cable tool leaves it.
    void Join(TFoglio& sheet, const TCavoLibreria& item, TPuntoContatto& a, TPuntoContatto& b,
              double length) {
        auto& drawing = sheetkit::DrawingOf(sheet);
        TCavo& cable = sheet.Cables().Add(item.CreateCable(&sheet.Cables()));
        // CreateCable is not given a library, as CreateDeviceFromItem is, so the cable's origin is
        // set by hand.
        cable.LibraryId = LibraryIds::MainCatalogue;
        cable.Length = length;
        TFakeSegment* segment =
            drawing.AddSegment(a.Figure->Figure().GetPoint(1), b.Figure->Figure().GetPoint(1));
        // Drawing and cable are linked both ways: the segment is joined to both figures, the
        // segment and the figures are given the cable, and the cable's Path lists the three from a
        // to b. SetValid comes last, when length, path and both ends are in place.
        segment->JoinStartTo(&a.Figure->Figure());
        segment->JoinEndTo(&b.Figure->Figure());
        segment->UpdateFromEnds();
        segment->SetCable(&cable);
        cable.Path = {&a.Figure->Figure(), segment, &b.Figure->Figure()};
        a.Figure->SetCable(&cable);
        b.Figure->SetCable(&cable);
        cable.SetValid();
    }

    // Members are destroyed in reverse order, so Env, whose currencies the libraries are loaded
    // with, outlives Libraries. Dir removes its folder with every file the test wrote there.
    sheetkit::TSheetEnvironment Env;
    TListLibrerie Libraries;
    projectkit::TKitHost Host;
    QTemporaryDir Dir;
    QString Path;
};

} // namespace

TEST_F(ProjectToolTest, DumpPrintsTheTreeTheBillsAndTheEmbeddedItems) {
    const TRun run = RunTool({QStringLiteral("dump"), Path});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Each fragment is looked for anywhere in the output, so their order is not checked.
    for (const char* line :
         {"project 'Casa'", "groups and sheets:", "sheet 'Piano terra': 2 devices, 1 cables",
          "device #1 SRC-TS1 'Centrale di testa CT TS' (TSorgenteSegnale) at 150,150", "device #2 PRS-T",
          "cable CAV-5 (TCavoCoassiale) #1.1 - #2.1, 10 m", "test point 'Camera' on #2.2, showing values",
          "embedded items:", "device PRS-T {C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4} TDerivatoreLibreria",
          "cable CAV-5 {C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4} TCavoCoassialeLibreria"})
        EXPECT_TRUE(run.Out.contains(QString::fromUtf8(line))) << line << "\n" << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("installed in"))) << run.Out.toStdString();
}

TEST_F(ProjectToolTest, CalcCalculatesTheSheetsAndPrintsThemAsCalcDoes) {
    const TRun text = RunTool({QStringLiteral("calc"), Path});
    ASSERT_EQ(text.ExitCode, 0) << text.Err.toStdString() << text.Out.toStdString();
    EXPECT_TRUE(
        text.Out.startsWith(QStringLiteral("Network 'Casa': 1 sheet, 2 devices, 1 cables; calculated")))
        << text.Out.toStdString();
    EXPECT_TRUE(text.Out.contains(QStringLiteral("Piano terra  D2.2"))) << text.Out.toStdString();
    EXPECT_TRUE(text.Out.contains(QStringLiteral("Test points:"))) << text.Out.toStdString();

    const TRun json = RunTool({QStringLiteral("calc"), Path, QStringLiteral("--json")});
    ASSERT_EQ(json.ExitCode, 0) << json.Err.toStdString();
    const QJsonObject results = QJsonDocument::fromJson(json.Out.toUtf8()).object();
    EXPECT_TRUE(results.value(QStringLiteral("calculated")).toBool());
    const QJsonArray devices =
        results.value(QStringLiteral("sheets")).toArray().at(0).toObject().value("devices").toArray();
    ASSERT_EQ(devices.size(), 2);
    // Second device, second port: the outlet's user port, which the text output calls D2.2.
    const QJsonObject outletPort = devices.at(1).toObject().value("ports").toArray().at(1).toObject();
    EXPECT_TRUE(outletPort.value(QStringLiteral("calculated")).toBool());
    // The head end's levels, less the cable's and the outlet's losses.
    const QJsonArray channels = outletPort.value(QStringLiteral("channels")).toArray();
    ASSERT_EQ(channels.size(), 2);
    // The bounds leave room for the exact losses but not for none: the 85 channel must arrive
    // between 65 and 84.5, the 80 channel between 60 and 79.5.
    for (const auto& [index, source] : {std::pair{0, 85.0}, std::pair{1, 80.0}}) {
        const double level = channels.at(index).toObject().value(QStringLiteral("level")).toDouble();
        EXPECT_LT(level, source - 0.5);
        EXPECT_GT(level, source - 20);
    }
    EXPECT_EQ(results.value(QStringLiteral("testPoints")).toArray().at(0).toObject().value("name").toString(),
              QStringLiteral("Camera"));
}

// The exit code carries the comparison's result: 0 when the files match but for the save time, 1
// when they differ.
TEST_F(ProjectToolTest, RoundtripKeepsAFileByteForByteButForTheSaveTime) {
    // The file was saved with drawings; read without them it keeps their drawing order. Saved
    // again by the tool, it stays as it is.
    const QString first = Dir.filePath(QStringLiteral("first.qmx"));
    const QString second = Dir.filePath(QStringLiteral("second.qmx"));
    const TRun once = RunTool({QStringLiteral("roundtrip"), Path, first});
    EXPECT_EQ(once.ExitCode, 0) << once.Out.toStdString() << once.Err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(first)) << once.Err.toStdString();
    const TRun twice = RunTool({QStringLiteral("roundtrip"), first, second});
    EXPECT_EQ(twice.ExitCode, 0) << twice.Out.toStdString() << twice.Err.toStdString();
    EXPECT_TRUE(twice.Out.contains(QStringLiteral("but for the save time"))) << twice.Out.toStdString();
    // After two savings the calculation must still print the same text as for the original file.
    EXPECT_EQ(RunTool({QStringLiteral("calc"), second}).Out, RunTool({QStringLiteral("calc"), Path}).Out);

    // A project the opening changes (its currency cannot be kept) is told apart.
    const std::unique_ptr<TProgettoFile> p = TProgettoFile::NewOrRecover({.Libraries = &Libraries, .Host = &Host});
    p->SetCurrency(QStringLiteral("EUR"), 2, QStringLiteral("€"), -1);
    const QString negative = Dir.filePath(QStringLiteral("negative.qmx"));
    ASSERT_TRUE(p->SaveToFile(negative));
    // Here p lives on to the end of the test, so it gives up the file before the tool opens it.
    p->ReleaseProjectFile();
    const TRun changed =
        RunTool({QStringLiteral("roundtrip"), negative, Dir.filePath(QStringLiteral("fixed.qmx"))});
    EXPECT_EQ(changed.ExitCode, 1);
    EXPECT_TRUE(changed.Out.contains(QStringLiteral("differs from"))) << changed.Out.toStdString();
}

TEST_F(ProjectToolTest, AFileThatIsNoProjectIsRefusedWithMessage8) {
    const QString bad = Dir.filePath(QStringLiteral("bad.qmx"));
    // The length is given because the bytes hold zeros, at the first of which QByteArray would
    // otherwise stop: 1 + 7 + 1 + 1 + 3 + 1 = 14. The literal is split after \x02 because the
    // escape would otherwise take the following "1" as another hex digit.
    ASSERT_TRUE(projfilekit::WriteFile(bad, QByteArray("\x01TFoglio\0\x02"
                                                       "1.0\0",
                                                       14)));
    for (const char* sub : {"dump", "calc"}) {
        const TRun run = RunTool({QString::fromLatin1(sub), bad});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Err.contains(QStringLiteral("Formato del file non valido"))) << run.Err.toStdString();
    }
    // Wrong usage gives 2, not 1: roundtrip lacks its target, which counts before the file's bad
    // contents do. The next call names a good project, so only the unknown subcommand can be the
    // cause.
    EXPECT_EQ(RunTool({QStringLiteral("roundtrip"), bad}).ExitCode, 2);
    EXPECT_EQ(RunTool({QStringLiteral("open"), Path}).ExitCode, 2);
}
