#include "Stream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MemoryStream, ReadWriteSeek) {
    TMemoryStream s;
    EXPECT_EQ(s.Write("hello", 5), 5);
    EXPECT_EQ(s.Position(), 5);
    EXPECT_EQ(s.Size(), 5);
    s.SetPosition(1);
    s.WriteBuffer("EL", 2);
    EXPECT_EQ(s.Bytes(), QByteArray("hELlo"));
    s.SetPosition(3);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 2); // short read at the end
    EXPECT_EQ(QByteArray(buf, 2), QByteArray("lo"));
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_THROW(s.ReadBuffer(buf, 1), EStreamError);
    EXPECT_EQ(s.Seek(-2, TSeekOrigin::End), 3);
    EXPECT_EQ(s.Seek(-100, TSeekOrigin::Current), 0); // never before the start
    // Writing past the end after a seek grows the stream with zeros.
    s.Seek(7, TSeekOrigin::Beginning);
    s.WriteBuffer("!", 1);
    EXPECT_EQ(s.Bytes(), QByteArray("hELlo\0\0!", 8));
}

TEST(FileStream, CommitReplacesAndAbandonKeepsOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.bin");
    {
        TFileStream out(path, TFileStream::TMode::Create);
        out.WriteBuffer("first", 5);
        out.Commit();
    }
    {
        // A save that never commits (an exception on the way) leaves the old file whole
        // and no temporary file behind.
        TFileStream out(path, TFileStream::TMode::Create);
        out.WriteBuffer("second, longer", 14);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("first"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    TFileStream in(path, TFileStream::TMode::Read);
    EXPECT_EQ(in.Size(), 5);
    char buf[5];
    in.ReadBuffer(buf, 5);
    EXPECT_EQ(QByteArray(buf, 5), QByteArray("first"));
    EXPECT_EQ(in.Read(buf, 1), 0);
}

TEST(FileStream, MissingFileRaisesWithPath) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.bin");
    try {
        TFileStream in(path, TFileStream::TMode::Read);
        FAIL() << "opened a missing file";
    } catch (const EOndaError& e) {
        EXPECT_TRUE(e.Message().contains("missing.bin"));
    }
    EXPECT_THROW(TFileStream(dir.filePath("no/such/folder/x.bin"), TFileStream::TMode::Create), EOndaError);
}
