/*
 * Checks a settings store that keeps a tree of keys with text, integer and boolean values in a
 * JSON file. Values are reached through key handles opened from a store, and changes go to disk
 * when the store is flushed or destroyed. Several tests therefore keep a first store in an inner
 * block: the end of the block forces the write, and a second store built afterwards has to get the
 * values back from the file. The fixture points XDG_CONFIG_HOME at a temporary folder before a
 * test builds its store, so the default path resolves there and files can be planted by hand to
 * see how loading treats them.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace {

// The permission bits of a file.
unsigned ModeOf(const QString& path) {
    struct stat info {};
    // 0xFFFF has bits outside the 07777 mask, so a failed stat can never equal a real mode and the
    // comparison in the test fails.
    if (stat(QFile::encodeName(path).constData(), &info) != 0) return 0xFFFF;
    return info.st_mode & 07777;
}

// Each doubled backslash is one separator, so this is a path of four names below the root.
const QString General = QStringLiteral("\\Software\\Veltrano\\Ondaschema\\General");

// Every test gets its own XDG_CONFIG_HOME, restored afterwards.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FSaved = qgetenv("XDG_CONFIG_HOME");
        // qgetenv gives an empty array both for an unset and for an empty variable, so whether it
        // was set is kept apart. Both reads must come before qputenv replaces the value.
        FHadSaved = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit());
    }
    // Runs after the test body, when the stores local to it are destroyed and have done their last
    // write in the temporary folder. Restoring the variable earlier would send such a write to the
    // user's real settings.
    void TearDown() override {
        if (FHadSaved)
            qputenv("XDG_CONFIG_HOME", FSaved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString ConfigHome() const { return FDir.path(); }
    // Spelled out here rather than asked of the store, so that DefaultFilePath has something
    // independent to be compared with.
    QString SettingsFile() const { return FDir.path() + "/ondaschema/settings.json"; }
    // Makes the folder itself because it may run before a store has saved anything. The file is
    // closed on return, so a store built next sees all the bytes.
    void WriteFile(const QByteArray& bytes) {
        QDir().mkpath(FDir.path() + "/ondaschema");
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir FDir;
    QByteArray FSaved;
    bool FHadSaved = false;
};

} // namespace

TEST_F(SettingsStoreTest, DefaultFileFollowsXdgConfigHome) {
    EXPECT_EQ(TSettingsStore::DefaultFilePath(), SettingsFile());
    // A relative value counts as no value: the result is the same path below the home folder as
    // after the variable is unset.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(TSettingsStore::DefaultFilePath(), QDir::homePath() + "/.config/ondaschema/settings.json");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TSettingsStore::DefaultFilePath(), QDir::homePath() + "/.config/ondaschema/settings.json");
}

TEST_F(SettingsStoreTest, TypedValuesSurviveASaveReadableByTheUserOnly) {
    // Characters outside ASCII, quotes, backslashes and a line break all need encoding or escaping
    // in JSON, so a slip in either direction changes the text.
    const QString text = QString::fromUtf8("€ àèìòù \"quoted\" \\back\\ \n second line");
    {
        TSettingsStore store;
        auto key = store.OpenKey(General, true);
        ASSERT_TRUE(key);
        key->WriteText("Imprise", text);
        key->WriteText("Empty", "");
        // The two ends of the int range show that no digit is lost on the way through a JSON
        // number.
        key->WriteInteger("Min", std::numeric_limits<int>::min());
        key->WriteInteger("Max", std::numeric_limits<int>::max());
        key->WriteBool("ConfirmDelete", true);
        key->WriteBool("BeepOnConnect", false);
        store.Flush();
        EXPECT_FALSE(store.IsModified());
    }
    const QFileInfo file(SettingsFile());
    ASSERT_TRUE(file.isFile());
    EXPECT_EQ(ModeOf(SettingsFile()), 0600);
    EXPECT_EQ(ModeOf(ConfigHome() + "/ondaschema"), 0700);

    TSettingsStore store;
    EXPECT_FALSE(store.WasDamaged());
    const auto key = store.OpenKeyReadOnly(General);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadText("Imprise"), text);
    EXPECT_EQ(key->ReadText("Empty"), "");
    EXPECT_EQ(key->ReadInteger("Min"), std::numeric_limits<int>::min());
    EXPECT_EQ(key->ReadInteger("Max"), std::numeric_limits<int>::max());
    EXPECT_TRUE(key->ReadBool("ConfirmDelete"));
    EXPECT_FALSE(key->ReadBool("BeepOnConnect"));
    EXPECT_EQ(key->ReadInteger("ConfirmDelete"), 1); // booleans are the integers 1 and 0
    EXPECT_EQ(key->ReadInteger("BeepOnConnect"), 0);
}

TEST_F(SettingsStoreTest, MissingValuesAndOtherTypesAreReadFailures) {
    TSettingsStore store;
    auto key = store.OpenKey(General, true);
    ASSERT_TRUE(key);
    key->WriteText("Text", "12");
    key->WriteInteger("Number", 7);

    // Start values that no read below would produce: a failed Try call must leave its output
    // variable as it was, which is checked after the five calls.
    int number = -1;
    QString text = "unchanged";
    bool flag = true;
    EXPECT_FALSE(key->TryReadInteger("Missing", number));
    EXPECT_FALSE(key->TryReadInteger("Text", number)); // a text that looks like a number is still a text
    EXPECT_FALSE(key->TryReadBool("Text", flag));
    EXPECT_FALSE(key->TryReadText("Number", text));
    EXPECT_FALSE(key->TryReadText("Missing", text));
    EXPECT_EQ(number, -1);
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(flag);
    // The Read forms throw in the cases where the Try forms return false, for a wrong type as well
    // as for a missing value.
    EXPECT_THROW(key->ReadInteger("Text"), EOndaError);
    EXPECT_THROW(key->ReadBool("Missing"), EOndaError);
    EXPECT_THROW(key->ReadText("Number"), EOndaError);
    // Any integer other than 0 reads as true.
    key->WriteInteger("Number", -3);
    EXPECT_TRUE(key->TryReadBool("Number", flag));
    EXPECT_TRUE(flag);
    // A value written again with another type takes the new type.
    key->WriteInteger("Text", 12);
    EXPECT_EQ(key->ReadInteger("Text"), 12);
    EXPECT_FALSE(key->TryReadText("Text", text));
}

TEST_F(SettingsStoreTest, NamesCompareWithoutCaseAndKeepTheirCase) {
    {
        TSettingsStore store;
        auto key = store.OpenKey(General, true);
        ASSERT_TRUE(key);
        key->WriteBool("ConfirmDelete", true);
        // Replaces the value but not the spelling: after the reload the value is false and the
        // name is still listed as ConfirmDelete.
        key->WriteBool("CONFIRMDELETE", false); // the same value
        key->WriteText("PathLogo", "a");
        ASSERT_TRUE(store.OpenKey("\\Software\\Veltrano\\Ondaschema\\Fonts", true));
    }
    TSettingsStore store;
    const auto key = store.OpenKeyReadOnly("\\software\\VELTRANO\\ondaschema\\general");
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->ReadBool("confirmdelete"));
    EXPECT_TRUE(key->ValueExists("pathlogo"));
    EXPECT_EQ(key->ValueNames(), QStringList({"ConfirmDelete", "PathLogo"}));
    const auto product = store.OpenKeyReadOnly("Software\\Veltrano\\Ondaschema\\"); // empty parts ignored
    ASSERT_TRUE(product);
    // Fonts was created after General yet comes first, so the list does not follow the order of
    // creation.
    EXPECT_EQ(product->SubKeyNames(), QStringList({"Fonts", "General"}));
    // Path gives the normal form: the missing leading backslash is added and the trailing one
    // dropped.
    EXPECT_EQ(product->Path(), "\\Software\\Veltrano\\Ondaschema");
}

TEST_F(SettingsStoreTest, KeysOpenCreateAndDelete) {
    TSettingsStore store;
    EXPECT_FALSE(store.OpenKeyReadOnly(General));
    EXPECT_FALSE(store.OpenKey(General, false));
    EXPECT_FALSE(store.KeyExists(General));
    // Looking for a missing key yields an empty handle and does not count as a change.
    EXPECT_FALSE(store.IsModified());

    auto general = store.OpenKey(General, true);
    ASSERT_TRUE(general);
    // Creating a key is a change in itself, before a value is written, and the missing parents are
    // made with it.
    EXPECT_TRUE(store.IsModified());
    EXPECT_TRUE(store.KeyExists("\\Software\\Veltrano"));
    general->WriteInteger("Left", 10);
    auto toolBar = store.OpenKey("\\Software\\Veltrano\\Ondaschema\\ToolBar\\Zoom", true);
    ASSERT_TRUE(toolBar);
    toolBar->WriteInteger("Row", 0);
    EXPECT_TRUE(general->DeleteValue("LEFT"));
    EXPECT_FALSE(general->DeleteValue("Left"));
    EXPECT_FALSE(general->ValueExists("Left"));

    // Subkeys open below a key: found without regard to case, made on request, read-only
    // below a read-only key.
    auto parent = store.OpenKey("\\Software\\Veltrano\\Ondaschema\\ToolBar", false);
    ASSERT_TRUE(parent);
    auto zoom = parent->OpenSubKey("zoom", false);
    ASSERT_TRUE(zoom);
    // The handle's path keeps the spelling it was opened with, while SubKeyNames below still lists
    // the stored name, Zoom.
    EXPECT_EQ(zoom->Path(), "\\Software\\Veltrano\\Ondaschema\\ToolBar\\zoom");
    EXPECT_EQ(zoom->ReadInteger("Row"), 0);
    EXPECT_FALSE(parent->OpenSubKey("Grid", false));
    auto grid = parent->OpenSubKey("Grid", true);
    ASSERT_TRUE(grid);
    grid->WriteText("Rev", "2000");
    EXPECT_EQ(parent->SubKeyNames(), QStringList({"Grid", "Zoom"}));

    // A read-only key refuses every change.
    auto readOnly = store.OpenKeyReadOnly(General);
    ASSERT_TRUE(readOnly);
    EXPECT_THROW(readOnly->WriteInteger("Left", 1), EOndaError);
    // Left was deleted above, where a writable key returned false for it. Here the call throws, so
    // the refusal does not depend on the value being there.
    EXPECT_THROW(readOnly->DeleteValue("Left"), EOndaError);
    EXPECT_THROW(readOnly->OpenSubKey("New", true), EOndaError);
    EXPECT_FALSE(store.KeyExists(General + "\\New"));
    auto readOnlyGrid = store.OpenKeyReadOnly("\\Software\\Veltrano\\Ondaschema\\ToolBar")->OpenSubKey("GRID", false);
    ASSERT_TRUE(readOnlyGrid);
    EXPECT_EQ(readOnlyGrid->ReadText("Rev"), "2000");
    EXPECT_THROW(readOnlyGrid->WriteText("Rev", "1"), EOndaError);

    // Deleting a key takes its subkeys along; handles to them then fail.
    EXPECT_TRUE(store.DeleteKey("\\software\\veltrano"));
    EXPECT_FALSE(store.KeyExists(General));
    EXPECT_FALSE(store.KeyExists("\\Software\\Veltrano\\Ondaschema\\ToolBar\\Zoom"));
    EXPECT_TRUE(store.KeyExists("\\Software"));
    int row = -1;
    // On a handle whose key is gone, Try reads return false and lists are empty, while writes
    // throw.
    EXPECT_FALSE(toolBar->TryReadInteger("Row", row));
    EXPECT_THROW(toolBar->WriteInteger("Row", 1), EOndaError);
    EXPECT_TRUE(toolBar->SubKeyNames().isEmpty());
    EXPECT_FALSE(store.DeleteKey("\\Software\\Veltrano"));
    // The root cannot be deleted; the call reports false instead of throwing.
    EXPECT_FALSE(store.DeleteKey("\\"));

    // A closed key fails like a deleted one.
    auto software = store.OpenKey("\\Software", false);
    ASSERT_TRUE(software);
    software->Close();
    EXPECT_FALSE(software->IsOpen());
    EXPECT_THROW(software->WriteText("x", "y"), EOndaError);
}

TEST_F(SettingsStoreTest, WritesOnDestructionAndOnlyWhenChanged) {
    {
        TSettingsStore store;
        EXPECT_TRUE(store.OpenKeyReadOnly("\\")); // the root always exists
        EXPECT_FALSE(store.OpenKey(General, false));
    }
    EXPECT_FALSE(QFile::exists(SettingsFile())); // nothing changed: nothing written
    {
        TSettingsStore store;
        // No Flush here: the end of the block destroys the store, and that alone must write the
        // file.
        store.OpenKey(General, true)->WriteInteger("Top", 3);
    }
    TSettingsStore store;
    EXPECT_EQ(store.OpenKeyReadOnly(General)->ReadInteger("Top"), 3);
}

TEST_F(SettingsStoreTest, SaveResetsLooserPermissionsOfAnOldFile) {
    {
        TSettingsStore store;
        store.OpenKey(General, true)->WriteInteger("Top", 3);
    }
    // Sets 0644, readable by group and others. The next store must really change something, since
    // an unchanged store writes nothing and would leave these bits alone.
    ASSERT_TRUE(QFile::setPermissions(SettingsFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ReadGroup | QFile::ReadOther));
    {
        TSettingsStore store;
        store.OpenKey(General, true)->WriteText("HttpProxyPass", "secret");
    }
    EXPECT_EQ(ModeOf(SettingsFile()), 0600);
}

TEST_F(SettingsStoreTest, DamagedOrForeignFilesReadAsEmptyAndAreSetAside) {
    // One bad entry condemns the whole file; nothing is read in part. The binary case gives its
    // length, 3 + 7 = 10 bytes, because it starts with a null byte that would otherwise end it.
    // 1e12 is whole but above the int maximum of 2147483647. "A" and "a", like "K" and "k",
    // collide because names compare without case, and K\\L is JSON for a name holding one
    // backslash, the path separator.
    const QByteArray cases[] = {
        "",
        "{not json",
        QByteArray("\x00\xff\xfe binary", 10),
        R"({"a": 1})", // foreign JSON
        R"([1, 2, 3])",
        R"({"format": "Ondaschema settings", "version": 2, "root": {}})", // a newer version
        R"({"format": "Ondaschema settings", "version": 1})",             // no root
        R"({"format": "Ondaschema settings", "version": 1, "root": {"values": {"A": {"integer": 1.5}}}})",
        R"({"format": "Ondaschema settings", "version": 1, "root": {"values": {"A": {"integer": 1e12}}}})",
        R"({"format": "Ondaschema settings", "version": 1, "root": {"values": {"A": {"text": 5}}}})",
        R"({"format": "Ondaschema settings", "version": 1, "root": {"values": {"A": {"text": "x", "integer": 1}}}})",
        R"({"format": "Ondaschema settings", "version": 1, "root": {"values": {"A": {"binary": "x"}}}})",
        R"({"format": "Ondaschema settings", "version": 1, "root": {"values": {"A": {"text": "x"}, "a": {"text": "y"}}}})",
        R"({"format": "Ondaschema settings", "version": 1, "root": {"keys": {"K": {}, "k": {}}}})",
        R"({"format": "Ondaschema settings", "version": 1, "root": {"keys": {"K\\L": {}}}})",
        R"({"format": "Ondaschema settings", "version": 1, "root": {"keys": {"K": []}}})",
        QByteArray(100000, '[') // nesting far too deep
    };
    for (const QByteArray& bytes : cases) {
        // Clears the copy set aside in the previous round, so the check below can only find this
        // round's bytes.
        QFile::remove(SettingsFile() + ".bad");
        WriteFile(bytes);
        {
            TSettingsStore store;
            EXPECT_TRUE(store.WasDamaged()) << bytes.left(120).toStdString();
            EXPECT_FALSE(store.KeyExists("\\Software"));
            EXPECT_FALSE(QFile::exists(SettingsFile()));
            EXPECT_EQ(ReadFile(SettingsFile() + ".bad"), bytes); // kept, not destroyed
            // A store that found a damaged file stays usable, and its save puts a sound file at
            // the old path, as the second store confirms.
            store.OpenKey(General, true)->WriteInteger("Top", 1);
        }
        TSettingsStore reread;
        EXPECT_FALSE(reread.WasDamaged());
        EXPECT_EQ(reread.OpenKeyReadOnly(General)->ReadInteger("Top"), 1);
    }
}

TEST_F(SettingsStoreTest, OversizedFileIsNotLoaded) {
    WriteFile("{}");
    // Grows the file to 17 * 1024 * 1024 = 17825792 bytes without writing them out by hand.
    ASSERT_TRUE(QFile::resize(SettingsFile(), 17 * 1024 * 1024));
    TSettingsStore store;
    EXPECT_TRUE(store.WasDamaged());
    EXPECT_TRUE(QFile::exists(SettingsFile() + ".bad"));
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenRaisesOnFlushOnly) {
    // The settings folder is taken by a plain file: the store cannot save.
    WriteFile("");
    // The file has to go first, because rmdir removes only an empty folder, and the folder's name
    // must be free for the plain file.
    QFile::remove(SettingsFile());
    QDir(ConfigHome()).rmdir("ondaschema");
    QFile blocker(ConfigHome() + "/ondaschema");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        TSettingsStore store;
        store.OpenKey(General, true)->WriteInteger("Top", 1);
        EXPECT_THROW(store.Flush(), EOndaError);
        // A failed save keeps the changes pending, so a later Flush can try again.
        EXPECT_TRUE(store.IsModified());
    } // the destructor swallows the same failure
    EXPECT_TRUE(QFileInfo(ConfigHome() + "/ondaschema").isFile());
}

TEST_F(SettingsStoreTest, ExplicitFilePath) {
    // The folder does not exist yet, so the store has to create it when saving.
    const QString path = ConfigHome() + "/elsewhere/test-settings.json";
    {
        TSettingsStore store(path);
        EXPECT_EQ(store.FilePath(), path);
        store.OpenKey("\\A", true)->WriteText("B", "c");
    }
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    TSettingsStore store(path);
    EXPECT_EQ(store.OpenKeyReadOnly("\\a")->ReadText("b"), "c");
}
