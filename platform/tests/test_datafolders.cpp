/*
 * Checks how the program data, user data and temporary folders are derived from environment
 * variables, and what is returned when those are unset, empty or relative. A fixture saves the
 * three variables before each test and restores them afterwards, so a test can point them into its
 * own temporary directory. The expected folder paths end in one slash, so a file name can be
 * appended directly.
 */
#include "DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Saves and restores the variables the folders depend on.
class DataFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // Whether the variable was set is kept apart from its value, because qgetenv gives an
        // empty array both for an unset variable and for an empty one.
        for (const char* name : {"ONDASCHEMA_DATA", "XDG_DATA_HOME", "TMPDIR"})
            FSaved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    void TearDown() override {
        // GoogleTest runs this also after a fatal failure in the test body; if SetUp stopped at
        // its assertion, FSaved is empty and nothing is touched.
        for (const TSaved& saved : FSaved) {
            if (saved.WasSet)
                qputenv(saved.Name, saved.Value);
            else
                qunsetenv(saved.Name);
        }
    }
    QString Temp() const { return FDir.path(); }

private:
    struct TSaved {
        const char* Name;
        bool WasSet;
        QByteArray Value;
    };
    QTemporaryDir FDir;
    QList<TSaved> FSaved;
};

} // namespace

TEST_F(DataFoldersTest, ProgramDataFromTheVariableOrBesideTheExecutable) {
    qputenv("ONDASCHEMA_DATA", Temp().toLocal8Bit());
    EXPECT_EQ(ProgramDataFolder(), Temp() + "/");
    qputenv("ONDASCHEMA_DATA", (Temp() + "//").toLocal8Bit());
    EXPECT_EQ(ProgramDataFolder(), Temp() + "/");
    qputenv("ONDASCHEMA_DATA", "relative/data");
    EXPECT_EQ(ProgramDataFolder(), QDir::currentPath() + "/relative/data/");

    // Unset or empty: "data" next to the executable, found with or without an application object.
    qputenv("ONDASCHEMA_DATA", "");
    // Taken while this test has no QCoreApplication and compared further down, since
    // applicationDirPath needs the application object.
    const QString withoutApplication = ProgramDataFolder();
    qunsetenv("ONDASCHEMA_DATA");
    EXPECT_EQ(ProgramDataFolder(), withoutApplication);
    int argc = 1;
    char name[] = "platform_services_tests";
    // QCoreApplication keeps references to argc and argv, so both are declared outside the block
    // and outlive the object.
    char* argv[] = {name, nullptr};
    {
        QCoreApplication application(argc, argv);
        EXPECT_EQ(ProgramDataFolder(), QCoreApplication::applicationDirPath() + "/data/");
        EXPECT_EQ(withoutApplication, QCoreApplication::applicationDirPath() + "/data/");
    }
}

TEST_F(DataFoldersTest, UserDataFolderAndTheFilesReadFromIt) {
    qputenv("XDG_DATA_HOME", (Temp() + "/share").toLocal8Bit());
    qputenv("ONDASCHEMA_DATA", (Temp() + "/program").toLocal8Bit());
    const QString user = Temp() + "/share/ondaschema/";
    EXPECT_EQ(UserDataFolder(), user);
    EXPECT_FALSE(QFileInfo::exists(user)); // not created by asking
    // Neither file exists yet: the path in the program folder is the fallback and is returned even
    // though nothing is there.
    EXPECT_EQ(UserDataFileForReading("QMPrProd.dat"), Temp() + "/program/QMPrProd.dat");

    ASSERT_TRUE(EnsureUserDataFolder());
    EXPECT_TRUE(QFileInfo(user).isDir());
    EXPECT_TRUE(EnsureUserDataFolder()); // again: nothing to do
    EXPECT_EQ(UserDataFileForReading("QMPrProd.dat"), Temp() + "/program/QMPrProd.dat");
    QFile file(user + "QMPrProd.dat");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(UserDataFileForReading("QMPrProd.dat"), user + "QMPrProd.dat");
    // A folder of that name is no file.
    ASSERT_TRUE(QDir(user).mkdir("QMPrPer.dat"));
    EXPECT_EQ(UserDataFileForReading("QMPrPer.dat"), Temp() + "/program/QMPrPer.dat");

    // Unset, empty or relative: the default under the home folder.
    const QString home = QDir::homePath() + "/.local/share/ondaschema/";
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDataFolder(), home);
    qputenv("XDG_DATA_HOME", "");
    EXPECT_EQ(UserDataFolder(), home);
    qputenv("XDG_DATA_HOME", "relative");
    EXPECT_EQ(UserDataFolder(), home);
}

TEST_F(DataFoldersTest, UserDataFolderThatCannotBeCreated) {
    // A plain file takes the place of the parent folder, so creating share/ondaschema fails
    // whatever rights the user running the test has.
    QFile blocker(Temp() + "/share");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", (Temp() + "/share").toLocal8Bit());
    EXPECT_FALSE(EnsureUserDataFolder());
}

TEST_F(DataFoldersTest, TempFolderEndsInASlash) {
    qputenv("TMPDIR", Temp().toLocal8Bit());
    EXPECT_EQ(TempFolder(), Temp() + "/");
    qunsetenv("TMPDIR");
    EXPECT_TRUE(TempFolder().endsWith('/'));
    EXPECT_EQ(TempFolder(), QDir::cleanPath(QDir::tempPath()) + "/");
}
