// "ondatool startup --exit" end to end: the tool run as a process over a settings folder, a
// user data folder and a program data folder of its own, the latter holding the shipped
// library files.

#include "StartupFolders.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the tool as a child process and checks what it leaves behind: its exit code, its output
// lines, the settings store and the list files. The fixture gives a test its own folders and puts
// the two shipped libraries in place before the body runs. Run() points the process at those
// folders and hands back a TRun, and the helpers then read the same folders from outside. State
// passes between two runs of one test only through the files on disk, so several tests make a
// plain first run to create them and then alter them before the run they examine.
struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
    // Compares whole lines, so a line with extra text before or after does not match. Lines with a
    // varying tail are looked up with Out.contains() instead.
    bool Has(const QString& line) const { return Out.split('\n').contains(line); }
};

class OndatoolStartup : public testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs against a
    // half-filled program data folder. The folder's path must end with a slash, as the file name
    // is appended directly.
    void SetUp() override {
        ASSERT_TRUE(Folders.IsValid());
        for (const char* name : {"QMLib2.dat", "QMTools.dat"})
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(ONDA_SHIPPED_DATA "/") + name, Folders.ProgramData() + name))
                << name;
    }
    // Blocks until the tool ends, for at most 60 seconds. The wait is checked with EXPECT because
    // ASSERT needs a function returning void.
    TRun Run(const QStringList& args) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Added on top of the inherited environment, these three values direct the run to the
        // fixture's folders.
        env.insert("XDG_CONFIG_HOME", Folders.ConfigHome());
        env.insert("XDG_DATA_HOME", Folders.DataHome());
        env.insert("ONDASCHEMA_DATA", Folders.ProgramData());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ONDATOOL_PATH), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        // A crash is reported as -1, which matches none of the codes the tests expect (0, 1 and
        // 2).
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    QString SettingsFile() const { return Folders.SettingsFile(); }
    QString UserFile(const QString& name) const { return Folders.UserFile(name); }
    QString ProgramData() const { return Folders.ProgramData(); }
    QString StoreText(const QString& key, const QString& name) const {
        // The leading :: is needed: inside the class the member of the same name hides the free
        // function with three parameters.
        return ::StoreText(SettingsFile(), key, name);
    }

    // GoogleTest builds a new fixture object for each test, so no test sees files left by another.
    TStartupFolders Folders;
};

TEST_F(OndatoolStartup, FirstRunWritesTheStoreAndTheFiles) {
    const TRun run = Run({"startup", "--exit"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out.toStdString() << run.Err.toStdString();
    // absolutePath() gives no trailing slash, while the stored path is expected to have one.
    const QString toolFolder = QFileInfo(QStringLiteral(ONDATOOL_PATH)).absolutePath() + '/';
    // Order is not checked, only presence. The line with the three product values is listed
    // without its "product values: " prefix, which the second lookup adds.
    for (const QString& line : {
             QStringLiteral("version: 1.0, build 060"),
             QStringLiteral("class registries: library groups 2, catalogue devices 17, schematic devices 17, "
                            "contact points 8, catalogue cables 6, schematic cables 6, cable path records 3"),
             QStringLiteral("channel plans: 9"),
             QStringLiteral("scripts: engine started, drawing scripts installed"),
             QStringLiteral("currencies: 5, nations: 45"),
             "settings store: " + SettingsFile(),
             "price list: " + ProgramData() + "QMPrProd.dat: missing, the list stays empty",
             "custom products: " + ProgramData() + "QMPrPer.dat: missing, the list stays empty",
             ProductKey +
                 ": Ondaschema Version = 1.0, Ondaschema Build = 060, Ondaschema Path = " + toolFolder,
             QStringLiteral("settings: saved"),
             QStringLiteral("price list: written"),
             QStringLiteral("custom products: written"),
             QStringLiteral("done"),
         })
        EXPECT_TRUE(run.Has(line) || run.Has("product values: " + line)) << line.toStdString() << "\n"
                                                                         << run.Out.toStdString();
    // Only the start of the line is fixed here; what follows the identifier is left open.
    EXPECT_TRUE(run.Out.contains("library: QMLib2.dat {C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4}, "));
    EXPECT_TRUE(run.Out.contains("library: QMTools.dat {99D3A052-C0A9-4C3F-A278-E68E7659EA39}, "));
    EXPECT_TRUE(run.Out.contains("\nprinter: "));

    EXPECT_EQ(StoreText(ProductKey, "Ondaschema Version"), "1.0");
    EXPECT_EQ(StoreText(ProductKey, "Ondaschema Build"), "060");
    EXPECT_EQ(StoreText(ProductKey, "Ondaschema Path"), toolFolder);
    EXPECT_EQ(StoreText(ProductKey + "\\UserData", "Imprise"), ""); // the settings were saved
    // Masks out the two read bits: the result is 0 only if neither the group nor others may read
    // the store.
    EXPECT_EQ(QFileInfo(SettingsFile()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // Empty lists: one record each.
    EXPECT_EQ(ReadAll(UserFile("QMPrProd.dat")).size(), 31);
    EXPECT_EQ(ReadAll(UserFile("QMPrPer.dat")).size(), 44);
}

TEST_F(OndatoolStartup, ADamagedPriceFileIsKeptAndReported) {
    ASSERT_EQ(Run({"startup", "--exit"}).ExitCode, 0);
    // The first run wrote an empty list of 31 bytes; keeping 20 cuts its single record short.
    const QByteArray damaged = ReadAll(UserFile("QMPrProd.dat")).left(20);
    ASSERT_TRUE(WriteAll(UserFile("QMPrProd.dat"), damaged));
    const TRun run = Run({"startup", "--exit"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Has("price list: " + UserFile("QMPrProd.dat") +
                        ": damaged, kept as it is; the list stays empty (copied to " +
                        UserFile("QMPrProd.dat.damaged") + ")"))
        << run.Out.toStdString();
    // Damage to one list must not affect the other, which is still loaded and written back.
    EXPECT_TRUE(run.Has("custom products: " + UserFile("QMPrPer.dat") + ": loaded, 0 entries"));
    EXPECT_TRUE(run.Has("price list: not written, the file is left as it was"));
    EXPECT_TRUE(run.Has("custom products: written"));
    // The original must survive byte for byte although the run goes through its saving step, and
    // the copy must equal it.
    EXPECT_EQ(ReadAll(UserFile("QMPrProd.dat")), damaged);
    EXPECT_EQ(ReadAll(UserFile("QMPrProd.dat.damaged")), damaged);
}

TEST_F(OndatoolStartup, SkipSavingLeavesStoreAndFilesAlone) {
    ASSERT_EQ(Run({"startup", "--exit"}).ExitCode, 0);
    // Take away what a save would write again.
    {
        // The inner scope ends this store object before the tool opens the same file, and Flush()
        // puts the deletion on disk before the snapshot below is taken.
        TSettingsStore store(SettingsFile());
        ASSERT_TRUE(store.DeleteKey(ProductKey + "\\General"));
        store.Flush();
    }
    ASSERT_TRUE(QFile::remove(UserFile("QMPrPer.dat")));
    // Taken after the removals, so a run that saved anyway would bring the key back and differ
    // from this snapshot.
    const QByteArray store = ReadAll(SettingsFile());
    const QByteArray prices = ReadAll(UserFile("QMPrProd.dat"));

    const TRun run = Run({"startup", "--exit", "--skip-saving"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Has("saving skipped: the settings store and the files are left as they were"));
    EXPECT_EQ(ReadAll(SettingsFile()), store);
    EXPECT_EQ(ReadAll(UserFile("QMPrProd.dat")), prices);
    EXPECT_FALSE(QFileInfo::exists(UserFile("QMPrPer.dat")));

    // Saved, they come back.
    ASSERT_EQ(Run({"startup", "--exit"}).ExitCode, 0);
    // Shows that the checks above mean something: the same run without the switch does restore
    // both the key and the file.
    EXPECT_TRUE(TSettingsStore(SettingsFile()).KeyExists(ProductKey + "\\General"));
    EXPECT_TRUE(QFileInfo::exists(UserFile("QMPrPer.dat")));
}

TEST_F(OndatoolStartup, MissingLibrariesEndTheRunAfterAFullShutDown) {
    // One of the two libraries is enough to fail the start.
    ASSERT_TRUE(QFile::remove(ProgramData() + "QMTools.dat"));
    const TRun run = Run({"startup", "--exit"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Has("libraries: a required library is missing or wrong; the program ends"));
    EXPECT_TRUE(run.Has("settings: saved"));
    EXPECT_TRUE(run.Has("done"));
    // No earlier run made this file, so it proves that the failing run itself still saved on its
    // way out.
    EXPECT_TRUE(QFileInfo::exists(UserFile("QMPrPer.dat")));
}

TEST_F(OndatoolStartup, WrongUsage) {
    // In turn: no --exit, --skip-saving without it, an unknown switch, and a surplus argument
    // after a valid command.
    for (const QStringList& args : {QStringList{"startup"}, QStringList{"startup", "--skip-saving"},
                                    QStringList{"startup", "--exit", "--bogus"},
                                    QStringList{"startup", "--exit", "--skip-saving", "x"}}) {
        const TRun run = Run(args);
        EXPECT_EQ(run.ExitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
        // No valid run comes before these, so a store file here would mean that the arguments were
        // rejected too late, after something had been written.
        EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
    }
}

} // namespace
