// The one write path on a disk that fails: the last write or the sync refused as a full disk
// refuses them (the writer's test hook), and a real full file system where the test may mount
// one. Whatever fails, the old file stays byte for byte, nothing is left beside it, and the
// error names the file and the system's cause.

#include "FileAccess.h"
#include "SafeFile.h"
#include "Stream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string StdText(const QString& text) {
    return text.toStdString();
}

QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    void TearDown() override {
        SetWriteFault(TWriteFault::None);
        SetUnnamedTemporaryFiles(true);
    }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QStringList Entries() const {
        return QDir(FDir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

private:
    QTemporaryDir FDir;
};

// The ways a file is written: whole, whole with its own permission bits, and as a stream of
// small pieces (as the tagged-field writers write) with a piece larger than the writer's buffer.
const struct {
    const char* What;
    std::function<void(const QString&, const QByteArray&)> Write;
} Writers[] = {
    {"whole", [](const QString& path, const QByteArray& bytes) { WriteWholeFile(path, bytes); }},
    {"whole, user only",
     [](const QString& path, const QByteArray& bytes) { WriteWholeFile(path, bytes, 0600); }},
    {"pieces",
     [](const QString& path, const QByteArray& bytes) {
         TFileStream file(path, TFileStream::TMode::Create);
         const qsizetype half = bytes.size() / 2;
         for (qsizetype i = 0; i < half; i += 7)
             file.WriteBuffer(bytes.constData() + i, std::min<qsizetype>(7, half - i));
         file.WriteBuffer(bytes.constData() + half, bytes.size() - half);
         file.Commit();
     }},
};

} // namespace

TEST_F(SafeFileTest, AFailedLastWriteOrSyncLeavesTheOldFileByteForByteAndNothingBesideIt) {
    const QByteArray old = Pattern(13500);
    for (const bool unnamed : {true, false}) {
        SetUnnamedTemporaryFiles(unnamed);
        for (const TWriteFault fault : {TWriteFault::LastWrite, TWriteFault::Sync})
            for (const auto& writer : Writers)
                for (const qsizetype size : {qsizetype(0), qsizetype(100), qsizetype(300000)}) {
                    SCOPED_TRACE(std::string(writer.What) + (unnamed ? ", unnamed" : ", named") +
                                 (fault == TWriteFault::Sync ? ", sync" : ", last write") + ", " +
                                 std::to_string(size) + " bytes");
                    const QString existing = Path("project.qmx");
                    Write(existing, old);
                    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0640), 0);
                    const QString fresh = Path("new.csv");
                    const QStringList before = Entries();
                    SetWriteFault(fault);
                    for (const QString& target : {existing, fresh}) {
                        try {
                            writer.Write(target, Pattern(size));
                            ADD_FAILURE() << "written";
                        } catch (const EOndaError& e) {
                            EXPECT_EQ(StdText(e.Message()), StdText("'" + target + "': No space left on device"));
                        }
                    }
                    SetWriteFault(TWriteFault::None);
                    EXPECT_EQ(Bytes(existing), old);
                    struct stat info {};
                    ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &info), 0);
                    EXPECT_EQ(info.st_mode & 07777, mode_t(0640));
                    EXPECT_EQ(Entries(), before) << "no new file, no temporary file";
                    // The same write on a healthy disk takes the file's place.
                    writer.Write(existing, Pattern(size));
                    EXPECT_EQ(Bytes(existing), Pattern(size));
                    EXPECT_EQ(Entries(), before);
                }
    }
}

TEST_F(SafeFileTest, AWriteFailureIsToldAtOnceAndEveryLaterStepFailsAlike) {
    const QString target = Path("a.bin");
    Write(target, "old");
    // A folder that has gone while the file was being written: the rename fails, and the
    // temporary file goes with the failure.
    const QString folder = Path("gone");
    ASSERT_TRUE(QDir().mkdir(folder));
    {
        TFileStream file(QDir(folder).filePath("b.bin"), TFileStream::TMode::Create);
        file.WriteBuffer("new", 3);
        ASSERT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0)
            << "no name until it is whole";
        ASSERT_TRUE(QDir(folder).removeRecursively());
        try {
            file.Commit();
            ADD_FAILURE() << "committed into a folder that is gone";
        } catch (const EOndaError& e) {
            EXPECT_TRUE(e.Message().startsWith("'" + QDir(folder).filePath("b.bin") + "': "))
                << StdText(e.Message());
        }
    }
    // A stream whose last write failed refuses the commit with the same cause.
    SetWriteFault(TWriteFault::LastWrite);
    TFileStream file(target, TFileStream::TMode::Create);
    file.WriteBuffer("new", 3);
    EXPECT_THROW(file.Commit(), EOndaError);
    SetWriteFault(TWriteFault::None);
    try {
        file.Commit();
        ADD_FAILURE() << "a failed file committed";
    } catch (const EOndaError& e) {
        EXPECT_EQ(StdText(e.Message()), StdText("'" + target + "': No space left on device"));
    }
    EXPECT_EQ(Bytes(target), QByteArray("old"));
    EXPECT_EQ(Entries(), QStringList({"a.bin"}));
}

TEST_F(SafeFileTest, PiecesWrittenBackAndPastTheEndReadAsAMemoryStreamHoldsThem) {
    // A writer that writes a length after its block (the tagged-field blocks) seeks back over
    // bytes still in the buffer and over bytes already written.
    const QByteArray large = Pattern(100000);
    const auto script = [&](TStream& stream) {
        stream.WriteBuffer("head", 4);
        stream.WriteBuffer(large.constData(), large.size());
        const int64_t end = stream.Position();
        stream.SetPosition(2);
        stream.WriteBuffer("AD", 2);
        stream.Seek(0, TSeekOrigin::End);
        stream.WriteBuffer("tail", 4);
        stream.SetPosition(end + 4 + 10);
        stream.WriteBuffer("gap", 3);
        stream.SetPosition(50000);
        stream.WriteBuffer("middle", 6);
        EXPECT_EQ(stream.Size(), end + 4 + 13);
    };
    TMemoryStream expected;
    script(expected);
    for (const bool unnamed : {true, false}) {
        SetUnnamedTemporaryFiles(unnamed);
        const QString path = Path(unnamed ? "unnamed.bin" : "named.bin");
        TFileStream file(path, TFileStream::TMode::Create);
        script(file);
        file.Commit();
        EXPECT_EQ(Bytes(path), expected.Bytes()) << (unnamed ? "unnamed" : "named");
    }
}

TEST_F(SafeFileTest, AWriteThroughASymbolicLinkReplacesTheFileItLeadsToAndKeepsTheLink) {
    ASSERT_TRUE(QDir().mkdir(Path("real")));
    const QString real = Path("real/data.csv");
    Write(real, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0604), 0);
    const QString link = Path("link.csv");
    ASSERT_EQ(::symlink("real/data.csv", QFile::encodeName(link).constData()), 0);
    WriteWholeFile(link, "new");
    EXPECT_EQ(Bytes(real), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QDir(Path("real")).entryList(QDir::Files | QDir::Hidden), QStringList({"data.csv"}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0604));
    // A failure names the file written, the link's target.
    SetWriteFault(TWriteFault::Sync);
    try {
        WriteWholeFile(link, "lost");
        ADD_FAILURE() << "written";
    } catch (const EOndaError& e) {
        EXPECT_EQ(StdText(e.Message()),
                  StdText("'" + QFileInfo(real).canonicalFilePath() + "': No space left on device"));
    }
    EXPECT_EQ(Bytes(real), QByteArray("new"));
}

TEST_F(SafeFileTest, AFileOfTheLongestNameTheSystemTakesIsWrittenToo) {
    // Its temporary file beside it takes a shorter name.
    const QString name = QString(251, u'n') + QStringLiteral(".qmx");
    for (const bool unnamed : {true, false}) {
        SetUnnamedTemporaryFiles(unnamed);
        WriteWholeFile(Path(name), unnamed ? "unnamed" : "named");
        EXPECT_EQ(Bytes(Path(name)), QByteArray(unnamed ? "unnamed" : "named"));
        EXPECT_EQ(Entries(), QStringList({name}));
    }
}

namespace {

// In a child process with a mount namespace of its own (a user namespace where the system offers
// one, or the super-user's rights): a small file system, filled, holding the old file. The
// child's exit code: 0 as expected, 77 when no file system could be mounted, else the failed
// check.
int OnAFullFileSystem(const QString& folder, bool unnamed) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const auto writeFile = [](const char* path, const QByteArray& text) {
        const int handle = ::open(path, O_WRONLY | O_CLOEXEC);
        if (handle < 0) return false;
        const bool written = ::write(handle, text.constData(), size_t(text.size())) == text.size();
        ::close(handle);
        return written;
    };
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return 77;
    } else if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) {
        return 77;
    }
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const QByteArray disk = QFile::encodeName(folder);
    if (::mount("tmpfs", disk.constData(), "tmpfs", 0, "size=256k") != 0) return 77;
    SetUnnamedTemporaryFiles(unnamed);
    const QString target = folder + QStringLiteral("/project.qmx");
    const QByteArray old = Pattern(13500);
    {
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size() || !file.flush()) return 10;
    }
    // Filled to the last block.
    {
        QFile fill(folder + QStringLiteral("/fill"));
        if (!fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return 11;
        const QByteArray block(4096, '\0');
        while (fill.write(block) == block.size()) {
        }
        fill.write(QByteArray(1, '\0'));
    }
    for (const auto& writer : Writers)
        for (const QString& name : {QStringLiteral("project.qmx"), QStringLiteral("new.csv")}) {
            try {
                writer.Write(folder + u'/' + name, Pattern(1000));
                return 12;
            } catch (const EOndaError& e) {
                if (e.Message() != "'" + folder + u'/' + name + "': No space left on device") {
                    fprintf(stderr, "%s\n", qPrintable(e.Message()));
                    return 13;
                }
            }
        }
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != old) return 14;
    if (QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) !=
        QStringList({"fill", "project.qmx"}))
        return 15;
    return 0;
}

} // namespace

TEST_F(SafeFileTest, OnAFullFileSystemTheOldFileStaysAndTheDiskIsNamedAsFull) {
    const QString disk = Path("disk");
    ASSERT_TRUE(QDir().mkdir(disk));
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(OnAFullFileSystem(disk, unnamed));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no file system can be mounted here";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
