// Every command of the tool that writes a file, on a disk that cannot take it: the last write
// or the sync to the disk refused as a full disk refuses them (the safe writer's test hook, set
// through the environment), and a real small file system filled to the last block where the
// test may mount one. Each writer exits with code 1 naming the file and "No space left on
// device", and leaves the files it would have replaced byte for byte, with nothing beside them.
//
// The commands come from the tool's own help: each command (and each of its verbs) is either a
// writer with its cases here or a command that writes no file the user names, so that a new
// writer cannot go unchecked.

#include "FakeUpdateServer.h"
#include "ToolRun.h"
#include "ToolSampleInputs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace {

const QString Full = QStringLiteral("No space left on device");

std::string Text(const QString& text) {
    return text.toStdString();
}

// Where a case runs: its folder (the targets' names are relative to it), the project and form
// data it may read, and the address of the update page.
struct TPlace {
    QString Folder;
    QString Project;
    QString FormData;
    QString UpdatePage;
    QString In(const QString& name) const { return Folder + u'/' + name; }
};

// One way a command writes: its arguments, the files it writes (the first named when the disk
// is full), the environment it runs in.
struct TWriterCase {
    QString Key; // the command, and its verb where it has verbs
    QString What;
    std::function<QStringList(const TPlace&)> Args;
    QStringList Targets;
    std::function<std::vector<std::pair<QString, QString>>(const TPlace&)> Environment = {};
    // The command reads the files it replaces (the settings store and the price files): they
    // stay as its first run wrote them rather than stand-ins.
    bool ReadsItsTargets = false;
};

QStringList Args(std::initializer_list<QString> args) {
    return QStringList(args);
}

const std::vector<TWriterCase>& Writers() {
    static const std::vector<TWriterCase> writers = {
        {"barcode",
         "PNG",
         [](const TPlace& p) {
             return Args({"barcode", "EAN_13", "400638133393", p.In("code.png")});
         },
         {"code.png"}},
        {"barcode",
         "--pdf",
         [](const TPlace& p) {
             return Args({"barcode", "Code128", "Onda", p.In("code.pdf"), "--pdf"});
         },
         {"code.pdf"}},
        {"calc",
         "--save",
         [](const TPlace& p) {
             return Args({"calc", House, "--save", p.In("house.qmx")});
         },
         {"house.qmx"}},
        {"convert",
         "",
         [](const TPlace& p) {
             return Args({"convert", Schema, p.In("basic.qmx"), "--conversion-library", ConversionLibrary});
         },
         {"basic.qmx"}},
        {"csv",
         "",
         [](const TPlace& p) {
             return Args({"csv", p.Project, p.In("bom.csv")});
         },
         {"bom.csv"}},
        {"demo-sheet",
         "",
         [](const TPlace& p) {
             return Args({"demo-sheet", p.In("demo.png")});
         },
         {"demo.png"}},
        {"drawing new",
         "",
         [](const TPlace& p) {
             return Args({"drawing", "new", p.In("new.pwd")});
         },
         {"new.pwd"}},
        {"drawing cmd",
         "",
         [](const TPlace& p) {
             return Args({"drawing", "cmd", p.In("lines.pwd"), "LINE 0,0,10,10"});
         },
         {"lines.pwd"}},
        {"drawing print",
         "",
         [](const TPlace& p) {
             return Args({"drawing", "print", GoldenDrawing, p.In("drawing.pdf")});
         },
         {"drawing.pdf"}},
        {"drawing export-bmp",
         "",
         [](const TPlace& p) {
             return Args({"drawing", "export-bmp", GoldenDrawing, p.In("drawing.bmp")});
         },
         {"drawing.bmp"}},
        {"drawing export-wmf",
         "",
         [](const TPlace& p) {
             return Args({"drawing", "export-wmf", GoldenDrawing, p.In("drawing.wmf")});
         },
         {"drawing.wmf"}},
        {"dxf import",
         "",
         [](const TPlace& p) {
             return Args({"dxf", "import", SampleDxf, p.In("dxf.pwd")});
         },
         {"dxf.pwd"}},
        {"dxf picture",
         "",
         [](const TPlace& p) {
             return Args({"dxf", "picture", SampleDxf, p.In("dxf.emf")});
         },
         {"dxf.emf"}},
        {"dxf render",
         "",
         [](const TPlace& p) {
             return Args({"dxf", "render", SampleDxf, p.In("dxf.png")});
         },
         {"dxf.png"}},
        {"emf-render",
         "",
         [](const TPlace& p) {
             return Args({"emf-render", SampleEmf, p.In("emf.png")});
         },
         {"emf.png"}},
        // (form --save needs a user to confirm the form: the form tool's test fills the disk
        // in the test's own process.)
        {"form",
         "--shot",
         [](const TPlace& p) {
             return Args({"form", "Tfm_params_rxottico", "--data", p.FormData, "--shot", p.In("form.png")});
         },
         {"form.png"}},
        {"lib build",
         "",
         [](const TPlace& p) {
             return Args({"lib", "build", Catalogue, p.Folder});
         },
         {"QMLib2.dat", "QMTools.dat"}},
        {"print",
         "testpoints",
         [](const TPlace& p) {
             return Args({"print", "testpoints", p.Project, p.In("testpoints.pdf")});
         },
         {"testpoints.pdf"}},
        {"print",
         "bom --dump",
         [](const TPlace& p) {
             return Args({"print", "bom", p.Project, p.In("bom.pdf"), "--dump", p.In("bom.txt")});
         },
         {"bom.txt", "bom.pdf"}},
        {"project roundtrip",
         "",
         [](const TPlace& p) {
             return Args({"project", "roundtrip", p.Project, p.In("again.qmx")});
         },
         {"again.qmx"}},
        {"render-figures",
         "",
         [](const TPlace& p) {
             return Args({"render-figures", p.In("figures.png")});
         },
         {"figures.png"}},
        {"render-rich-text",
         "",
         [](const TPlace& p) {
             return Args({"render-rich-text", SampleRtf, p.In("rich.png")});
         },
         {"rich.png"}},
        {"rtf-rewrite",
         "",
         [](const TPlace& p) {
             return Args({"rtf-rewrite", SampleRtf, p.In("rewritten.rtf")});
         },
         {"rewritten.rtf"}},
        {"report print",
         "--pdf",
         [](const TPlace& p) {
             return Args({"report", "print", Report, "--pdf", p.In("pages.pdf")});
         },
         {"pages.pdf"}},
        {"report print",
         "--text",
         [](const TPlace& p) {
             return Args({"report", "print", TextReport, "--text", p.In("fields.txt"), "--text-type", "fixed"});
         },
         {"fields.txt"}},
        {"report print",
         "--report-text",
         [](const TPlace& p) {
             return Args({"report", "print", TextReport, "--report-text", p.In("pages.txt")});
         },
         {"pages.txt"}},
        {"report design",
         "--shot --save",
         [](const TPlace& p) {
             return Args({"report", "design", Definition, "--shot", p.In("design.png"), "--save", p.In("design.rtm")});
         },
         {"design.png", "design.rtm"}},
        {"report save",
         "",
         [](const TPlace& p) {
             return Args({"report", "save", TextReport, p.In("report.rtm")});
         },
         {"report.rtm"}},
        {"script compile",
         "",
         [](const TPlace& p) {
             return Args({"script", "compile", Script, "-o", p.In("empty.bin")});
         },
         {"empty.bin"}},
        {"script run",
         "--drawing --save",
         [](const TPlace& p) {
             return Args({"script", "run", PolyScript, "--drawing", "new", "--save", p.In("poly.pwd")});
         },
         {"poly.pwd"}},
        {"script run",
         "--drawing --shot",
         [](const TPlace& p) {
             return Args({"script", "run", PolyScript, "--drawing", "new", "--shot", p.In("poly.png")});
         },
         {"poly.png"}},
        {"script form",
         "--shot",
         [](const TPlace& p) {
             return Args({"script", "form", DemoForm, "--shot", p.In("form.png")});
         },
         {"form.png"}},
        {"plugin run",
         "--save",
         [](const TPlace& p) {
             return Args({"plugin", "run", "testplugin", "--plugin-dir", PluginDir, "--drawing", "new", "--save",
                          p.In("plugin.pwd")});
         },
         {"plugin.pwd"}},
        {"startup",
         "--exit",
         [](const TPlace&) {
             return Args({"startup", "--exit"});
         },
         {"config/ondaschema/settings.json", "share/ondaschema/QMPrProd.dat", "share/ondaschema/QMPrPer.dat"},
         [](const TPlace& p) {
             return std::vector<std::pair<QString, QString>>{{"XDG_CONFIG_HOME", p.In("config")},
                                                             {"XDG_DATA_HOME", p.In("share")}};
         },
         true},
        {"toolbar-shot",
         "",
         [](const TPlace& p) {
             return Args({"toolbar-shot", p.In("toolbar.png")});
         },
         {"toolbar.png"}},
        {"update-shot",
         "",
         [](const TPlace& p) {
             return Args({"update-shot", p.UpdatePage, p.Folder});
         },
         {"page-0-0.png"}},
        {"view-shot",
         "",
         [](const TPlace& p) {
             return Args({"view-shot", p.In("view.png")});
         },
         {"view.png"}},
    };
    return writers;
}

// The commands and verbs that write no file a user names, and why.
const std::map<QString, const char*>& NonWriters() {
    static const std::map<QString, const char*> commands = {
        {"chdb", "prints a value"},
        {"currency", "prints a currency"},
        {"demo", "writes only into a temporary folder of its own, which it removes"},
        {"drawing dump", "prints a drawing file"},
        {"dxf dump", "prints a DXF file"},
        {"emf-dump", "prints a metafile"},
        {"lib dump", "prints a library file"},
        {"nation", "prints a nation"},
        {"plan", "prints a channel plan"},
        {"plans", "prints the channel plans"},
        {"printers", "prints the printers"},
        {"project calc", "prints the calculation"},
        {"project dump", "prints a project"},
        {"report dump", "prints the pages as text"},
        {"report raf-dump", "prints an archive's header, index and pages as text"},
        {"report rtm-dump", "prints a definition's objects and properties"},
        {"report format", "prints a value"},
        {"report get", "prints a property"},
        {"report set", "sets a property of the report read and prints it; the file is never written"},
        {"report model-demo", "prints a report model"},
        {"report preview", "shows the preview window"},
        {"report-templates", "shows the template dialogs and prints the choice; the templates are never written"},
        {"script dump", "prints a program"},
        {"script -e", "runs an expression (its output printed)"},
        {"sheet-view",
         "an interactive window: what the user saves there (Ctrl+S the project, B the image) goes "
         "through the program's own writers, the project's save and the drawing's export"},
        {"stream-dump", "prints a tagged-field file"},
        {"text cap", "prints a caption"},
        {"text menu", "prints a menu text"},
        {"text msg", "prints a message"},
        {"text vari", "prints the values of a section"},
        {"update-check", "keeps the note in a temporary folder of its own, which goes with the command"},
        {"update-server", "serves pages"},
    };
    return commands;
}

// The commands and verbs of the tool's help: the command name, and each verb (a first word in
// lower case of an alternative of its usage, "print|dump" giving both).
std::set<QString> HelpKeys(const QString& help) {
    std::set<QString> keys;
    static const QRegularExpression line(QStringLiteral("^  (\\S+) ?(.*)$"));
    static const QRegularExpression verb(QStringLiteral("^[a-z][a-z0-9|-]*$|^-[a-z]$"));
    for (const QString& text : help.split(u'\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch()) continue;
        const QString command = m.captured(1);
        bool verbs = false;
        for (const QString& alternative : m.captured(2).split(QStringLiteral(" | "))) {
            const QString first = alternative.section(u' ', 0, 0);
            if (!verb.match(first).hasMatch()) continue;
            for (const QString& word : first.split(u'|')) {
                keys.insert(command + u' ' + word);
                verbs = true;
            }
        }
        if (!verbs) keys.insert(command);
    }
    return keys;
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList Entries(const QString& folder) {
    QStringList all;
    QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        all.append(name);
        if (QFileInfo(dir.filePath(name)).isDir())
            for (const QString& inner : Entries(dir.filePath(name)))
                all.append(name + u'/' + inner);
    }
    return all;
}

// The tool as a process while this process's event loop runs (the fake update page answers).
TToolRun RunPumping(const QStringList& args, const std::vector<std::pair<QString, QString>>& environment) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ONDASCHEMA_DATA"), DataDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ONDATOOL_PATH), args);
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(10) && clock.elapsed() < 120000)
        QCoreApplication::processEvents();
    EXPECT_EQ(process.state(), QProcess::NotRunning) << "ended within two minutes";
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A folder's files and folders copied into another that exists.
void CopyFolder(const QString& from, const QString& to) {
    for (const QString& name : Entries(from)) {
        const QFileInfo info(from + u'/' + name);
        if (info.isDir())
            ASSERT_TRUE(QDir().mkpath(to + u'/' + name)) << Text(name);
        else
            ASSERT_TRUE(QFile::copy(info.filePath(), to + u'/' + name)) << Text(name);
    }
}

// The folder, the project, the form data and the update page are made once for the program's
// tests; so is each case's run on a healthy disk, which both full-disk tests start from.
class WriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Shared = new TShared;
        ASSERT_TRUE(Shared->Dir.isValid());
        ASSERT_TRUE(Shared->Server.Listen());
        Shared->Project = Shared->Dir.filePath(QStringLiteral("house.qmx"));
        const TToolRun saved = RunOndatool({"calc", House, "--save", Shared->Project}, DataDir);
        ASSERT_EQ(saved.ExitCode, 0) << Text(saved.Err);
        Shared->FormData = Shared->Dir.filePath(QStringLiteral("rx.json"));
        QFile data(Shared->FormData);
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(R"({"Cso": 60})");
    }
    static void TearDownTestSuite() {
        delete Shared;
        Shared = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(Shared && !Shared->Project.isEmpty() && QFileInfo(Shared->FormData).isFile())
            << "the shared set-up failed";
    }
    // A fresh folder for a case.
    static TPlace PlaceFor(const QString& name) {
        TPlace place{Shared->Dir.filePath(name), Shared->Project, Shared->FormData,
                     Shared->Server.Address(QStringLiteral("/vidadovevo/update.html"))};
        EXPECT_TRUE(QDir().mkpath(place.Folder));
        return place;
    }
    static TToolRun Run(const TWriterCase& c, const TPlace& place, const QString& fault = QString()) {
        std::vector<std::pair<QString, QString>> environment;
        if (c.Environment) environment = c.Environment(place);
        if (!fault.isEmpty()) environment.emplace_back(QStringLiteral("ONDASCHEMA_TEST_WRITE_FAULT"), fault);
        return RunPumping(c.Args(place), environment);
    }
    // The folder of the case (its number, from 1) as the command left it on a healthy disk, where
    // it wrote every file it names; empty when it did not.
    static QString Healthy(int number, const TWriterCase& c) {
        const auto known = Shared->Healthy.find(number);
        if (known != Shared->Healthy.end()) return known->second;
        const TPlace healthy = PlaceFor(QStringLiteral("healthy-%1").arg(number));
        const TToolRun written = Run(c, healthy);
        QString folder = healthy.Folder;
        EXPECT_EQ(written.ExitCode, 0) << Text(written.Err);
        if (written.ExitCode != 0) folder.clear();
        for (const QString& target : c.Targets)
            if (!QFileInfo(healthy.In(target)).isFile()) {
                ADD_FAILURE() << Text(target) << " not written";
                folder.clear();
            }
        Shared->Healthy[number] = folder;
        return folder;
    }

    struct TShared {
        QTemporaryDir Dir;
        TFakeHttpServer Server{UpdatePageHandler(TUpdateScript())};
        QString Project;
        QString FormData;
        std::map<int, QString> Healthy;
        std::optional<bool> CanMount; // a small file system can be mounted, once asked
    };
    static inline TShared* Shared = nullptr;
};

// One case of Writers() (the parameter: its place there).
class WriterCaseTest : public WriterTest, public ::testing::WithParamInterface<size_t> {};

} // namespace

TEST_F(WriterTest, EveryCommandOfTheToolIsAWriterWithItsCasesOrWritesNoFileAUserNames) {
    const TToolRun help = RunOndatool({"help"}, DataDir);
    ASSERT_EQ(help.ExitCode, 0);
    const std::set<QString> keys = HelpKeys(help.Out);
    ASSERT_GT(keys.size(), 30u) << Text(help.Out);
    std::set<QString> classified;
    for (const TWriterCase& c : Writers())
        classified.insert(c.Key);
    for (const auto& [key, reason] : NonWriters()) {
        EXPECT_EQ(classified.count(key), 0u) << Text(key) << " is both a writer and not";
        classified.insert(key);
    }
    for (const QString& key : keys)
        EXPECT_EQ(classified.count(key), 1u)
            << "'ondatool " << Text(key)
            << "' is new: a writer joins the table of writers with its cases, any other command the list of "
               "those that write no file";
    for (const QString& key : classified)
        EXPECT_EQ(keys.count(key), 1u) << "'ondatool " << Text(key) << "' is no longer in the tool's help";
}

TEST_P(WriterCaseTest, OnAFullDiskLeavesItsFilesByteForByteAndNamesTheFileAndTheCause) {
    const int number = int(GetParam()) + 1;
    const TWriterCase& c = Writers().at(GetParam());
    SCOPED_TRACE(Text(c.Key + u' ' + c.What));
    // On a healthy disk the command writes its files.
    const QString healthy = Healthy(number, c);
    ASSERT_FALSE(healthy.isEmpty());
    const TPlace place = PlaceFor(QStringLiteral("case-%1").arg(number));
    ASSERT_NO_FATAL_FAILURE(CopyFolder(healthy, place.Folder));
    // The files it replaces: what it wrote, where it reads them again; else stand-ins that
    // it would not write itself.
    std::map<QString, QByteArray> old;
    for (const QString& target : c.Targets) {
        if (!c.ReadsItsTargets) {
            QFile file(place.In(target));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("the old " + target.toUtf8());
        }
        old[target] = Bytes(place.In(target));
    }
    const QStringList before = Entries(place.Folder);
    for (const QString& fault : {QStringLiteral("last-write"), QStringLiteral("fsync")}) {
        SCOPED_TRACE(Text(fault));
        const TToolRun run = Run(c, place, fault);
        EXPECT_EQ(run.ExitCode, 1) << Text(run.Out);
        EXPECT_TRUE(run.Err.contains("'" + place.In(c.Targets.first()) + "': " + Full)) << Text(run.Err);
        for (const QString& target : c.Targets)
            EXPECT_EQ(Bytes(place.In(target)), old[target]) << Text(target);
        EXPECT_EQ(Entries(place.Folder), before) << "nothing written beside the files";
    }
}

TEST_P(WriterCaseTest, OnARealFullFileSystemLeavesItsFilesByteForByte) {
    const int number = int(GetParam()) + 1;
    const TWriterCase& c = Writers().at(GetParam());
    // Each case in a mount namespace of its own (a user namespace where the system offers one,
    // or the super-user's rights) over a small file system filled to the last block, holding
    // the old files.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) GTEST_SKIP() << "no unshare";
    const QString probeDisk = Shared->Dir.filePath(QStringLiteral("probe"));
    ASSERT_TRUE(QDir().mkpath(probeDisk));
    const auto mountArgs = [&](const QString& script) {
        return QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script};
    };
    if (!Shared->CanMount) {
        QProcess probe;
        probe.start(unshare, mountArgs("mount -t tmpfs -o size=64k tmpfs '" + probeDisk + "'"));
        Shared->CanMount = probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
                           probe.exitCode() == 0;
    }
    if (!*Shared->CanMount) GTEST_SKIP() << "no file system can be mounted here";
    SCOPED_TRACE(Text(c.Key + u' ' + c.What));
    // The old files, made on a healthy disk, kept aside.
    const QString healthyFolder = Healthy(number, c);
    ASSERT_FALSE(healthyFolder.isEmpty());
    const TPlace healthy = PlaceFor(QStringLiteral("healthy-%1").arg(number));
    const TPlace place = PlaceFor(QStringLiteral("full-%1").arg(number));
    const QString results = Shared->Dir.filePath(QStringLiteral("results-%1").arg(number));
    ASSERT_TRUE(QDir().mkpath(results + QStringLiteral("/after")));
    // Room for the old files, then filled.
    qint64 room = 512 * 1024;
    for (const QString& name : Entries(healthy.Folder))
        room += QFileInfo(healthy.In(name)).isFile() ? QFileInfo(healthy.In(name)).size() + 4096 : 4096;
    QString environment;
    std::vector<std::pair<QString, QString>> variables = {
        {"ONDASCHEMA_DATA", DataDir}, {"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "C"}};
    if (c.Environment)
        for (const auto& variable : c.Environment(place))
            variables.push_back(variable);
    for (const auto& [name, value] : variables)
        environment += u'\'' + name + u'=' + value + QStringLiteral("' ");
    // In the namespace: the small file system over the case's folder, the old files copied in,
    // the rest filled; the tool run; then what is left copied out with the tool's outputs.
    const QString script =
        QStringLiteral("disk=\"$1\"; old=\"$2\"; tool=\"$3\"; out=\"$4\"; shift 4; set -e; "
                       "mount -t tmpfs -o size=%1k tmpfs \"$disk\"; cp -a \"$old\"/. \"$disk\"/; "
                       "dd if=/dev/zero of=\"$disk\"/fill bs=4k 2>/dev/null || true; "
                       "dd if=/dev/zero of=\"$disk\"/fill2 bs=512 2>/dev/null || true; set +e; env %2"
                       "\"$tool\" \"$@\" >\"$out\"/out 2>\"$out\"/err; echo $? >\"$out\"/code; "
                       "rm -f \"$disk\"/fill \"$disk\"/fill2; cp -a \"$disk\"/. \"$out\"/after/")
            .arg(room / 1024)
            .arg(environment);
    const QStringList args = QStringList{QStringLiteral("-rm"),
                                         QStringLiteral("sh"),
                                         QStringLiteral("-c"),
                                         script,
                                         QStringLiteral("sh"),
                                         place.Folder,
                                         healthy.Folder,
                                         QStringLiteral(ONDATOOL_PATH),
                                         results} +
                             c.Args(place);
    QProcess run;
    run.start(unshare, args);
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QString err = QString::fromUtf8(Bytes(results + QStringLiteral("/err")));
    EXPECT_EQ(Bytes(results + QStringLiteral("/code")).trimmed(), QByteArray("1"))
        << Text(QString::fromUtf8(Bytes(results + QStringLiteral("/out"))));
    EXPECT_TRUE(err.contains("': " + Full)) << Text(err);
    EXPECT_TRUE(err.contains(place.In(c.Targets.first()))) << Text(err);
    // The old files byte for byte, and nothing else.
    EXPECT_EQ(Entries(results + QStringLiteral("/after")), Entries(healthy.Folder));
    for (const QString& target : c.Targets)
        EXPECT_EQ(Bytes(results + QStringLiteral("/after/") + target), Bytes(healthy.In(target)))
            << Text(target);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriterCaseTest, ::testing::Range<size_t>(0, Writers().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             const TWriterCase& c = Writers().at(info.param);
                             return CaseName(info.param, Text(c.Key + u' ' + c.What));
                         });

TEST_F(WriterTest, TheUpdateCheckTakesItsNoteFolderAwayWhenItEnds) {
    const QString temporary = Shared->Dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    // A program is offered: its note is downloaded into the check's own folder.
    const TToolRun run =
        RunPumping({"update-check", "--update-page", Shared->Server.Address("/vidadovevo/update.html")},
                   {{QStringLiteral("TMPDIR"), temporary}});
    ASSERT_EQ(run.ExitCode, 0) << Text(run.Err);
    EXPECT_TRUE(run.Out.contains(QStringLiteral(" note=1 "))) << Text(run.Out);
    EXPECT_EQ(
        QDir(temporary).entryList({QStringLiteral("ondaschema-update-*")}, QDir::AllEntries | QDir::Hidden),
        QStringList());
}
