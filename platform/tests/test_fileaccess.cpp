/*
 * Checks which paths may be read or written as whole files, the exact text of each refusal, and
 * what is left on disk afterwards. The refusal tests hold one expected text against both the
 * function that reports a problem beforehand and the exception thrown by the operation itself, so
 * the two cannot drift apart. Files are prepared with QFile and judged with stat, independent of
 * the functions under test. Replacing a file keeps its permission bits unless the caller passes
 * others.
 */
#include "FileAccess.h"
#include "Stream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Gives each test a folder of its own, which QTemporaryDir removes with its content when the
// fixture is destroyed.
class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    // The local QFile is flushed and closed on return, so callers may chmod or read the file at
    // once. A failed assertion leaves only this helper, not the calling test.
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Returns file kind and permission bits together: callers mask with 07777 or use the S_IS
    // macros. A failed stat gives 0, which matches no kind.
    static mode_t ModeOf(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
    }
    // A plain blocking open of a FIFO waits for a peer, so code that opened one before looking at
    // its kind would hang here instead of failing.
    static void MakeFifo(const QString& path) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    }

private:
    QTemporaryDir FDir;
};

// A name holding an unpaired surrogate: no file name in UTF-8.
const QString Unrepresentable = QStringLiteral("p") + QChar(0xD800) + QStringLiteral(".qmx");

std::string Text(const QString& text) {
    return text.toStdString();
}

} // namespace

// Any name can be escaped for display, valid or not: bytes outside ASCII become \xNN, and a
// backslash becomes \x5c so that it cannot be mistaken for the start of an escape. The name ending
// in 0xC3 is refused because that byte announces a second one that does not follow.
TEST(FileNames, BytesThatAreNoValidUtf8AreNoName) {
    const struct {
        QByteArray Raw;
        bool Representable;
        const char* Escaped;
    } cases[] = {
        {"plain.qmx", true, "plain.qmx"},
        {"citt\xc3\xa0.qmx", true, "citt\\xc3\\xa0.qmx"},
        {"p\xff\xfe.qmx", false, "p\\xff\\xfe.qmx"},
        {"cut\xc3", false, "cut\\xc3"},
        {"back\\slash", true, "back\\x5cslash"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRepresentableName(c.Raw), c.Representable) << c.Raw.toStdString();
        EXPECT_EQ(Text(EscapedName(c.Raw)), c.Escaped);
    }
}

TEST_F(FileAccessTest, ATargetThatIsNoRegularFileOrMayNotBeWrittenIsRefusedAndLeftAlone) {
    const QString fifo = Path("fifo");
    MakeFifo(fifo);
    const QString folder = Path("folder.qmx");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString readOnly = Path("read-only.csv");
    Write(readOnly, "kept");
    // Done after Write, because an ordinary user could no longer open the file for writing once
    // the bits are gone.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const struct {
        QString Target;
        QString Reason;
    } cases[] = {
        {fifo, "'" + fifo + "' is a FIFO (named pipe), not a regular file"},
        {"/dev/null", "'/dev/null' is a device, not a regular file"},
        {folder, "'" + folder + "' is a folder, not a regular file"},
        {readOnly, "'" + readOnly + "' is read-only"},
        {Path("none/a.qmx"),
         "'" + Path("none/a.qmx") + "' cannot be created: there is no folder '" + Path("none") + "'"},
        {Path("read-only.csv/a.qmx"),
         "'" + Path("read-only.csv/a.qmx") + "' cannot be created: '" + readOnly + "' is not a folder"},
        {Path(Unrepresentable), "the name '" + Path(Unrepresentable) +
                                    "' cannot be represented in the file system's encoding (UTF-8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.Target));
        EXPECT_EQ(Text(WriteProblem(c.Target)), Text(c.Reason));
        // A try block rather than EXPECT_THROW, because the message is compared too. Reaching
        // ADD_FAILURE means that the constructor accepted the target.
        try {
            TFileStream file(c.Target, TFileStream::TMode::Create);
            ADD_FAILURE() << "opened for writing";
        } catch (const EOndaError& e) {
            EXPECT_EQ(Text(e.Message()), Text(c.Reason));
        }
        EXPECT_THROW(WriteWholeFile(c.Target, "new"), EOndaError);
    }
    // Everything is as it was, and nothing was left beside it.
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    // Putting a new file in the target's place would turn the device, like the FIFO above, into a
    // regular file, which these kind checks would show.
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
    EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
    EXPECT_EQ(ModeOf(readOnly) & 07777, mode_t(0444));
    EXPECT_EQ(ReadWholeFile(readOnly, 100), QByteArray("kept"));
    // Hidden brings in leftover dot files, and System brings in FIFOs, which Qt otherwise leaves
    // out. The list comes sorted by name, so the expected names stand in that order.
    EXPECT_EQ(
        QDir(Path(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList({"fifo", "folder.qmx", "read-only.csv"}));
    EXPECT_TRUE(IsReadOnlyFile(readOnly));
    // The FIFO is refused for its kind, not its permissions: it was made with 0644, so its owner
    // may write to it.
    EXPECT_FALSE(IsReadOnlyFile(fifo));
}

TEST_F(FileAccessTest, AReplacedFileKeepsItsPermissionBitsExactly) {
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604), mode_t(0266), mode_t(0755)}) {
        const QString path = Path(QStringLiteral("file-%1").arg(mode, 0, 8));
        Write(path, "old");
        // chmod is not subject to the umask, unlike the mode given when a file is created, so the
        // file starts with exactly these bits.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        WriteWholeFile(path, "new");
        EXPECT_EQ(ModeOf(path) & 07777, mode) << std::oct << mode;
        EXPECT_EQ(ReadWholeFile(path, 100), QByteArray("new"));
    }
}

TEST_F(FileAccessTest, AFileWrittenWithGivenPermissionsTakesExactlyThem) {
    // Whatever the replaced file allowed (or the umask would give a new one), a file written for
    // the user only is readable by the user only from its first byte on.
    const QString fresh = Path("fresh");
    WriteWholeFile(fresh, "one", 0600);
    EXPECT_EQ(ModeOf(fresh) & 07777, mode_t(0600));
    const QString wide = Path("wide");
    Write(wide, "old");
    // Starts wider than the 0600 asked for below, so bits carried over from the old file would
    // show.
    ASSERT_EQ(::chmod(QFile::encodeName(wide).constData(), 0666), 0);
    WriteWholeFile(wide, "two", 0600);
    EXPECT_EQ(ModeOf(wide) & 07777, mode_t(0600));
    EXPECT_EQ(ReadWholeFile(wide, 100), QByteArray("two"));
    // A read-only file is refused as by the plain write, and stays as it was.
    const QString readOnly = Path("read-only");
    Write(readOnly, "kept");
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    // The permissions passed in apply to the new content only and do not lift the refusal of a
    // read-only target.
    EXPECT_THROW(WriteWholeFile(readOnly, "lost", 0600), EOndaError);
    EXPECT_EQ(ModeOf(readOnly) & 07777, mode_t(0444));
    EXPECT_EQ(ReadWholeFile(readOnly, 100), QByteArray("kept"));
}

TEST_F(FileAccessTest, ASourceThatIsNoRegularFileOrTooLargeIsRefusedBeforeItIsRead) {
    const QString fifo = Path("fifo");
    MakeFifo(fifo);
    const QString eleven = Path("eleven");
    Write(eleven, "eleven byte");
    const struct {
        QString Source;
        // In bytes and inclusive: the file of 11 bytes is refused at 10 and read at 11. The
        // messages show the limit in the largest fitting unit, so 64 << 20 reads as 64 MiB and
        // 2048 as 2 KiB.
        int64_t Limit;
        QString Reason;
    } cases[] = {
        // What is no regular file is never read; the refusal names the limit.
        {fifo, 100,
         "'" + fifo + "' is a FIFO (named pipe), not a regular file (only a regular file of at most 100 bytes is "
                      "read as a file of its kind)"},
        {"/dev/zero", 64 << 20,
         "'/dev/zero' is a device, not a regular file (only a regular file of at most 64 MiB is read as a file of "
         "its kind)"},
        {Path("."), 2048,
         "'" + Path(".") + "' is a folder, not a regular file (only a regular file of at most 2 KiB is read as a "
                           "file of its kind)"},
        {eleven, 10, "'" + eleven + "' has 11 bytes, more than the 10 a file of its kind may have (10 bytes)"},
        {Path("missing"), 100, "'" + Path("missing") + "' does not exist"},
        {Path("gone/missing"), 100,
         "'" + Path("gone/missing") + "' does not exist: there is no folder '" + Path("gone") + "'"},
        {Path(Unrepresentable), 100,
         "the name '" + Path(Unrepresentable) +
             "' cannot be represented in the file system's encoding (UTF-8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.Source));
        EXPECT_EQ(Text(ReadProblem(c.Source, c.Limit)), Text(c.Reason));
        try {
            ReadWholeFile(c.Source, c.Limit);
            ADD_FAILURE() << "read";
        } catch (const EOndaError& e) {
            EXPECT_EQ(Text(e.Message()), Text(c.Reason));
        }
        EXPECT_THROW(TFileStream(c.Source, TFileStream::TMode::Read, c.Limit), EOndaError);
    }
    EXPECT_EQ(ReadWholeFile(eleven, 11), QByteArray("eleven byte"));
    TFileStream exact(eleven, TFileStream::TMode::Read, 11);
    EXPECT_EQ(exact.Size(), 11);
}

TEST_F(FileAccessTest, AWholeFileIsReadWhateverItsSizeUpToTheLimit) {
    // Over a megabyte the room is readied before the read: an odd size, past a large page.
    const int limit = (3 << 20) + 4099;
    // Covers the empty file, both sides of 65536, and the limit of 3149827 bytes itself, which
    // must still be read.
    for (const int size : {0, 1, 65535, 65536, 65537, 200000, limit - 1, limit}) {
        QByteArray bytes(size, Qt::Uninitialized);
        // i * 7 alone would repeat every 256 bytes; adding i / 251 shifts the pattern, so byte 0
        // is 0 but byte 256 is 1. A block read twice or put in the wrong place therefore shows.
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 251);
        const QString path = Path(QStringLiteral("size-%1").arg(size));
        Write(path, bytes);
        EXPECT_EQ(ReadWholeFile(path, limit), bytes) << size;
    }
    // A file that tells no size (the system's own) is read to its end, and refused past the limit.
    const QByteArray status = ReadWholeFile(QStringLiteral("/proc/self/status"), 1 << 20);
    EXPECT_TRUE(status.startsWith("Name:"));
    EXPECT_TRUE(status.contains("\nPid:"));
    // stat reports a size of 0 for this file, so going past 16 bytes can be noticed only while
    // reading.
    EXPECT_THROW(ReadWholeFile(QStringLiteral("/proc/self/status"), 16), EOndaError);
}
