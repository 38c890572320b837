// The engine's own settings storage: the profile file in the user's configuration folder, the
// settings store, the typed values, and the process-wide choice of storage.

#include "IniFile.h"
#include "IniStorage.h"
#include "OndaError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Points the configuration folder at a temporary directory, so the tests neither read nor change
// the user's own profile, and puts the process-wide choices back after each test.
class IniStorageTest : public testing::Test {
protected:
    void SetUp() override {
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit());
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", FOldConfig);
        // Storage class and name outlive the fixture; without these two calls a test that picks
        // the registry would change what later tests create.
        SetStorageClass(TrpIniFile::GetStorageType());
        SetStorageName(TrpIniFile::GetDefaultStorageName());
    }
    QString ConfigFile(const QString& name) const { return FDir.path() + QStringLiteral("/ondaschema/") + name; }
    // A missing file and an empty one both give an empty array, so the tests compare against
    // contents that are not empty.
    static QByteArray Contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Each test has its own fixture and so its own folder, which is deleted with its files after
    // TearDown().
    QTemporaryDir FDir;
    QByteArray FOldConfig;
};

// Compares the whole file while the storage object is still alive, which fixes both the exact
// layout and that a write reaches the disk without a flush or a close.
TEST_F(IniStorageTest, DefaultsWriteZIreduvoIniInTheConfigurationFolder) {
    EXPECT_EQ(StorageClass(), "IniFile");
    const auto storage = CreateIniStorage();
    ASSERT_NE(dynamic_cast<TrpIniFile*>(storage.get()), nullptr);
    storage->WriteInteger("TextSearchSettingsDialog", "FormLeft", 312);
    EXPECT_EQ(Contents(ConfigFile("ZIreduvo.ini")), QByteArray("[TextSearchSettingsDialog]\nFormLeft=312\n"));
    // Another storage object reads what the first wrote.
    EXPECT_EQ(CreateIniStorage()->ReadInteger("TextSearchSettingsDialog", "FormLeft", -1), 312);
}

// The folder mark is matched in either case and dropped with its backslash, and a bare name lands
// in the same folder.
TEST_F(IniStorageTest, StorageNamesAndTheirFiles) {
    const QString folder = FDir.path() + QStringLiteral("/ondaschema/");
    EXPECT_EQ(TrpIniFile::FilePathOf("($WINSYS)\\ZIreduvo.ini"), folder + "ZIreduvo.ini");
    EXPECT_EQ(TrpIniFile::FilePathOf("($winsys)\\Other.ini"), folder + "Other.ini");
    EXPECT_EQ(TrpIniFile::FilePathOf("bare.ini"), folder + "bare.ini");
    // A name with a folder is used unchanged.
    EXPECT_EQ(TrpIniFile::FilePathOf("/tmp/x/engine.ini"), "/tmp/x/engine.ini");
}

TEST_F(IniStorageTest, TypedValuesRoundTripAndBadTextsGiveTheDefault) {
    TrpIniFile storage(FDir.filePath("typed.ini"));
    const QDate date(2026, 12, 13);
    const QTime time(23, 5, 7);
    storage.WriteBool("S", "B", true);
    storage.WriteInteger("S", "I", -42);
    storage.WriteFloat("S", "F", 2.5);
    storage.WriteDate("S", "D", date);
    storage.WriteTime("S", "T", time);
    storage.WriteDateTime("S", "DT", QDateTime(date, time));
    storage.WriteString("S", "Text", " padded ");
    EXPECT_TRUE(storage.ReadBool("S", "B", false));
    EXPECT_EQ(storage.ReadInteger("S", "I", 0), -42);
    EXPECT_DOUBLE_EQ(storage.ReadFloat("S", "F", 0), 2.5);
    EXPECT_EQ(storage.ReadDate("S", "D", QDate()), date);
    EXPECT_EQ(storage.ReadTime("S", "T", QTime()), time);
    EXPECT_EQ(storage.ReadDateTime("S", "DT", QDateTime()), QDateTime(date, time));
    EXPECT_EQ(storage.ReadString("S", "Text", QString()), " padded ");

    // Overwrites the keys that held -42 and a valid date, so getting the default shows that bad
    // text yields neither the old value nor 0.
    storage.WriteString("S", "I", "twelve");
    storage.WriteString("S", "D", "13/12/2026");
    EXPECT_EQ(storage.ReadInteger("S", "I", 7), 7);
    EXPECT_EQ(storage.ReadDate("S", "D", QDate(2000, 1, 1)), QDate(2000, 1, 1));
    EXPECT_EQ(storage.ReadFloat("S", "Missing", 1.5), 1.5);

    storage.EraseSection("S");
    EXPECT_EQ(storage.ReadInteger("S", "I", 9), 9);
}

TEST_F(IniStorageTest, DamagedOrUnreadableFilesReadAsDefaultsAndAreNotOverwritten) {
    const QString path = FDir.filePath("damaged.ini");
    // One byte over the limit, the smallest size that must be refused.
    QByteArray garbage(TIniFile::MaxFileSize + 1, '\xff');
    {
        // The inner block closes the file, and so flushes it, before the storage reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    TrpIniFile storage(path);
    EXPECT_EQ(storage.ReadInteger("TextSearchSettingsDialog", "FormTop", 55), 55);
    // Reading falls back quietly but writing must throw: saving one key would replace contents
    // that could not be loaded.
    EXPECT_THROW(storage.WriteInteger("TextSearchSettingsDialog", "FormTop", 1), EOndaError);
    EXPECT_EQ(Contents(path), garbage);

    // Binary bytes of a readable size are a profile without the key.
    TrpIniFile binary(FDir.filePath("binary.ini"));
    {
        QFile file(binary.FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the bytes include zeros, at which a plain C string would
        // end.
        file.write(QByteArray("\x00\x01[\xfe]=\x00\n\xff", 9));
    }
    EXPECT_EQ(binary.ReadString("TextSearchSettingsDialog", "FormTop", "d"), "d");
}

TEST_F(IniStorageTest, RegistryKeepsSectionsUnderItsKey) {
    const QString settings = FDir.filePath("settings.json");
    // The settings file is passed in, so the test works on its own store.
    TrpRegistry registry(TrpRegistry::GetDefaultStorageName(), settings);
    registry.WriteInteger("TextSearchSettingsDialog", "FormWidth", 420);
    registry.WriteBool("TextSearchSettingsDialog", "Maximized", true);
    registry.WriteString("TextSearchSettingsDialog", "Caption", "Find");
    // Written as text and read below as the integer 300: the reader converts numeric text whatever
    // call wrote it.
    registry.WriteString("TextSearchSettingsDialog", "Height", "300");

    // A second object on the same file shows that the values were saved, not just held by the
    // first.
    TrpRegistry again(TrpRegistry::GetDefaultStorageName(), settings);
    EXPECT_EQ(again.ReadInteger("TextSearchSettingsDialog", "FormWidth", 0), 420);
    EXPECT_TRUE(again.ReadBool("TextSearchSettingsDialog", "Maximized", false));
    EXPECT_EQ(again.ReadString("TextSearchSettingsDialog", "Caption", QString()), "Find");
    EXPECT_EQ(again.ReadInteger("TextSearchSettingsDialog", "Height", 0), 300);
    EXPECT_TRUE(Contents(settings).contains("ZIreduvo"));

    again.EraseSection("TextSearchSettingsDialog");
    // A third object reads the file afresh, so the erasure must have been saved too; -1 cannot be
    // confused with the stored 420.
    EXPECT_EQ(TrpRegistry("ZIreduvo", settings).ReadInteger("TextSearchSettingsDialog", "FormWidth", -1), -1);
}

TEST_F(IniStorageTest, TheChoiceOfStorageFollowsTheRegisteredKinds) {
    // Kinds are found whatever the case: this one is listed as "Registry".
    EXPECT_NE(TrpIniStoragePlugIns::Find("registry"), nullptr);
    SetStorageClass("Registry");
    SetStorageName("ZIreduvo");
    EXPECT_NE(dynamic_cast<TrpRegistry*>(CreateIniStorage().get()), nullptr);

    // A kind that is no longer registered falls back to the profile file.
    const TrpIniStorageClass registry = *TrpIniStoragePlugIns::Find("Registry");
    // The entry was copied by value beforehand, because a pointer from Find() should not be relied
    // on once its entry is removed.
    TrpIniStoragePlugIns::UnRegister("Registry");
    EXPECT_NE(dynamic_cast<TrpIniFile*>(CreateIniStorage().get()), nullptr);
    // The list is shared by the whole process, so the kind goes back for later tests; the count of
    // 2 shows that it returned exactly once.
    TrpIniStoragePlugIns::Register(registry);
    EXPECT_EQ(TrpIniStoragePlugIns::Classes().size(), 2u);
}

} // namespace
