/*
 * Checks that a file can be held shared by several lock objects or exclusively by one, within a
 * process and between two. A hold ends with Release, with the lock object, or with the process
 * that owns it, and Downgrade turns an exclusive hold into a shared one. CanLockExclusively serves
 * as the outside view of whether a holder is still in the way.
 */
#include "FileLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class FileLockTest : public ::testing::Test {
protected:
    // The file must exist before a test locks it, as a missing one is refused; its content plays
    // no part.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Path = FDir.filePath(QStringLiteral("schema.qmx"));
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("project");
    }
    QString Path;

private:
    QTemporaryDir FDir;
};

using TMode = TFileLock::TMode;

} // namespace

TEST_F(FileLockTest, SharedHoldersKeepOthersFromTheExclusiveLockUntilTheyRelease) {
    // Two lock objects of one process conflict as two processes would.
    TFileLock first;
    TFileLock second;
    ASSERT_TRUE(first.Acquire(Path, TMode::Shared));
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(first.Path(), Path);
    EXPECT_TRUE(second.Acquire(Path, TMode::Shared)) << "readers share the file";
    EXPECT_FALSE(TFileLock::CanLockExclusively(Path));
    EXPECT_TRUE(second.Release());
    // Release reports whether there was a hold to give up, so a repeated call is harmless and
    // returns false.
    EXPECT_FALSE(second.Release()) << "nothing held any more";
    EXPECT_FALSE(TFileLock::CanLockExclusively(Path)) << "the first holder still has it";
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(first.Path().isEmpty());
    EXPECT_TRUE(TFileLock::CanLockExclusively(Path));

    // An exclusive holder keeps out the shared holders; a lock object freed lets go.
    {
        // No Release is called on this object: its destructor at the end of the block must free
        // the file, or the shared lock taken after it would fail.
        TFileLock writer;
        ASSERT_TRUE(writer.Acquire(Path, TMode::Exclusive));
        EXPECT_FALSE(first.Acquire(Path, TMode::Shared));
        EXPECT_FALSE(first.IsHeld());
    }
    EXPECT_TRUE(first.Acquire(Path, TMode::Shared));
    // Acquiring again moves the lock (the old one is released first).
    EXPECT_TRUE(first.Acquire(Path, TMode::Exclusive));
}

TEST_F(FileLockTest, AMissingOrReadOnlyFileIsNotLockedExclusively) {
    TFileLock lock;
    EXPECT_FALSE(lock.Acquire(Path + QStringLiteral(".missing"), TMode::Shared));
    EXPECT_FALSE(TFileLock::CanLockExclusively(Path + QStringLiteral(".missing")));
    // Leaves only the read bits, which are enough for a shared hold but not for an exclusive one.
    ASSERT_TRUE(QFile::setPermissions(Path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(TFileLock::CanLockExclusively(Path));
    EXPECT_TRUE(lock.Acquire(Path, TMode::Shared)) << "a read-only file can be held for reading";
}

TEST_F(FileLockTest, ALockHeldByAnotherProcessConflictsUntilThatProcessEnds) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it never runs the fixture's destructors, which would
    // delete the folder the parent still uses.
    if (child == 0) {
        // Holds the file until it is ended, without releasing: the lock goes with the process.
        TFileLock held;
        if (!held.Acquire(Path, TMode::Shared)) _exit(1);
        // Stopping itself tells the parent that the lock is taken, so no timed wait is needed.
        raise(SIGSTOP);
        _exit(0);
    }
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child too. A child that got no lock exits with
    // 1 instead and fails the next assertion.
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the child took the lock";
    EXPECT_FALSE(TFileLock::CanLockExclusively(Path));
    TFileLock reader;
    EXPECT_TRUE(reader.Acquire(Path, TMode::Shared));
    // Without this the reader's own shared hold would make the last check fail.
    reader.Release();
    kill(child, SIGKILL);
    // Waits until the killed child is really gone; checking straight after kill could still find
    // its lock.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(TFileLock::CanLockExclusively(Path));
}

TEST_F(FileLockTest, AReaderWaitsForAWriterToLetGoAndAnEditorKeepsTheFileShared) {
    TFileLock writer;
    ASSERT_TRUE(writer.Acquire(Path, TMode::Exclusive));
    TFileLock reader;
    EXPECT_FALSE(reader.Acquire(Path, TMode::Shared, 50)) << "the writer holds on past the wait";
    // The writer lets go while the reader waits.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writer.Release();
    });
    // The writer lets go after about 100 ms, well within the wait allowed here, so the call must
    // notice the release while it is waiting.
    EXPECT_TRUE(reader.Acquire(Path, TMode::Shared, 5000));
    // The thread uses writer by reference and must be finished before the test goes on.
    release.join();
    reader.Release();

    // An editor takes the file exclusively for a moment, then shares it with readers.
    TFileLock editor;
    ASSERT_TRUE(editor.Acquire(Path, TMode::Exclusive));
    EXPECT_TRUE(editor.Downgrade());
    EXPECT_TRUE(editor.IsHeld());
    EXPECT_TRUE(reader.Acquire(Path, TMode::Shared)) << "readers share the file with the editor";
    EXPECT_FALSE(TFileLock::CanLockExclusively(Path)) << "no other editor takes it";
    EXPECT_FALSE(TFileLock().Downgrade()) << "nothing held, nothing to turn";
}
