#include "PageCache.h"

#include "EngineTexts.h"
#include "ReportErrors.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <utility>

namespace {

// An object whose state is one number; its record holds the number, a flag and a bookmark and
// is padded to the size asked for.
class TTestCacheable : public TrpCacheable {
public:
    explicit TTestCacheable(int recordSize) { CacheRecordSize = recordSize; }
    void SaveToCache(int page) override {
        TrpCacheRecord record(CacheRecordSize);
        record.PutInteger(Value);
        record.PutBoolean(Flag);
        record.PutBookmark(Bookmark);
        WriteRecord(page, record.Data());
    }
    void RestoreFromCache(int page) override {
        TrpCacheRecord record(CacheRecordSize);
        if (!ReadRecord(page, record.Data())) return;
        Value = record.GetInteger();
        Flag = record.GetBoolean();
        Bookmark = record.GetBookmark();
    }
    void DumpCache(int page) override { DumpedFrom = page; }

    int Value = 0;
    bool Flag = false;
    int64_t Bookmark = 0;
    int DumpedFrom = -2;
};

// An object that lets go of another of the manager when it saves.
class TRemovingCacheable : public TTestCacheable {
public:
    using TTestCacheable::TTestCacheable;
    void SaveToCache(int page) override {
        TTestCacheable::SaveToCache(page);
        if (Manager && Removed) Manager->RemoveCacheable(std::exchange(Removed, nullptr));
    }
    TrpCacheManager* Manager = nullptr;
    TrpCacheable* Removed = nullptr;
};

// A stream whose writes fail while the switch says so.
template <class TBase>
class TFailing : public TBase {
public:
    using TBase::TBase;
    const bool* Fail = nullptr;

protected:
    qint64 writeData(const char* data, qint64 length) override {
        if (Fail && *Fail) return -1;
        return TBase::writeData(data, length);
    }
};

class TTestFactory : public TrpCacheStreamFactory {
public:
    bool MemoryFails = false;
    bool FilesFail = false;
    std::unique_ptr<QIODevice> CreateMemoryStream() override {
        auto buffer = std::make_unique<TFailing<QBuffer>>();
        buffer->Fail = &MemoryFails;
        buffer->open(QIODevice::ReadWrite);
        return buffer;
    }
    std::unique_ptr<QIODevice> CreateFileStream(const QString& folder, QString& fileName) override {
        auto file = std::make_unique<TFailing<QTemporaryFile>>(QDir(folder).filePath("cchXXXXXX"));
        file->Fail = &FilesFail;
        if (!file->open()) return nullptr;
        fileName = file->fileName();
        return file;
    }
};

class TCacheTestReport : public TrpCacheReport {
public:
    std::vector<TrpCacheable*> Objects;
    bool Printing = false;
    int Stops = 0;
    void AddCacheables(std::vector<TrpCacheable*>& list) override { list.insert(list.end(), Objects.begin(), Objects.end()); }
    bool EnginePrinting() const override { return Printing; }
    void StopEngine() override { ++Stops; }
};

QStringList CacheFiles(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList({"cch*"}, QDir::Files);
}

// Three objects of record sizes 20, 24 and 20, in a manager over a test folder.
struct TCacheFixture : ::testing::Test {
    TCacheFixture() {
        auto owned = std::make_unique<TTestFactory>();
        Factory = owned.get();
        Report.Objects = {&A, &B, &C};
        Manager = std::make_unique<TrpCacheManager>(&Report, std::move(owned));
        Manager->SetTempFolder(Dir.path());
        Manager->Reset();
    }
    void SavePages(int from, int to) {
        for (int page = from; page <= to; ++page) {
            A.Value = 100 + page;
            B.Value = 200 + page;
            C.Value = 300 + page;
            C.Flag = page % 2 == 1;
            C.Bookmark = (int64_t(1) << 40) + page;
            Manager->SavePage(page);
        }
    }
    QTemporaryDir Dir;
    TCacheTestReport Report;
    TTestCacheable A{20}, B{24}, C{20};
    TTestFactory* Factory = nullptr;
    std::unique_ptr<TrpCacheManager> Manager;
};

TEST(CacheRecord, FieldsKeepTheirWidthsAndValues) {
    TrpCacheRecord record(4 + 1 + 8);
    record.PutInteger(-5);
    record.PutBoolean(true);
    record.PutBookmark(-(int64_t(1) << 35));
    EXPECT_THROW(record.PutBoolean(false), EPrintError);
    EXPECT_EQ(record.Data().left(4), QByteArray("\xFB\xFF\xFF\xFF", 4));
    record.Rewind();
    EXPECT_EQ(record.GetInteger(), -5);
    EXPECT_TRUE(record.GetBoolean());
    EXPECT_EQ(record.GetBookmark(), -(int64_t(1) << 35));
    EXPECT_THROW(record.GetBoolean(), EPrintError);
    // Past the integer and the flag to the bookmark; nothing is left to pass over then.
    record.Rewind();
    record.Skip(4 + 1);
    EXPECT_EQ(record.GetBookmark(), -(int64_t(1) << 35));
    EXPECT_THROW(record.Skip(1), EPrintError);
}

TEST_F(TCacheFixture, ObjectsOfOneSizeShareAStreamAndRecordsLieWherePageAndPositionSay) {
    EXPECT_EQ(Manager->StreamCount(), 2);
    EXPECT_EQ(A.CacheStream, C.CacheStream);
    EXPECT_NE(A.CacheStream, B.CacheStream);
    EXPECT_EQ(A.CachePosition, 0);
    EXPECT_EQ(C.CachePosition, 1);
    EXPECT_EQ(B.CachePosition, 0);
    EXPECT_EQ(A.CacheCount, 2);
    EXPECT_EQ(B.CacheCount, 1);

    SavePages(0, 4);
    EXPECT_EQ(Manager->PageCount(), 4);
    EXPECT_EQ(A.CacheStream->size(), 20 * 2 * 5);
    EXPECT_EQ(B.CacheStream->size(), 24 * 5);
    // The second object of size 20 keeps page 3 at 20 x (3 x 2 + 1) = 140.
    ASSERT_TRUE(C.CacheStream->seek(140));
    TrpCacheRecord record(20);
    record.Data() = C.CacheStream->read(20);
    EXPECT_EQ(record.GetInteger(), 303);
    EXPECT_TRUE(record.GetBoolean());
    EXPECT_EQ(record.GetBookmark(), (int64_t(1) << 40) + 3);

    Manager->RestorePage(1);
    EXPECT_EQ(A.Value, 101);
    EXPECT_EQ(B.Value, 201);
    EXPECT_EQ(C.Value, 301);
    EXPECT_EQ(C.Bookmark, (int64_t(1) << 40) + 1);
}

// In the plain memory streams a record saved over another (a keep-together group saves its
// page again at every break) is read back as last saved, the records around it untouched; a
// page past the streams' end restores nothing.
TEST_F(TCacheFixture, RecordsSavedOverInMemoryAreReadAsLastSaved) {
    TrpCacheManager plain(&Report);
    plain.Reset();
    for (int round = 0; round < 3; ++round)
        for (int page = 0; page <= 2; ++page) {
            A.Value = 100 * round + page;
            B.Value = 1000 * round + page;
            C.Value = -(10 * round + page);
            C.Flag = (round + page) % 2 == 1;
            C.Bookmark = (int64_t(round) << 36) + page;
            plain.SavePage(page);
        }
    EXPECT_EQ(A.CacheStream->size(), 20 * 2 * 3);
    EXPECT_EQ(B.CacheStream->size(), 24 * 3);
    // Page 1 again, only the first object's value another.
    A.Value = 77;
    B.Value = 2001;
    C.Value = -21;
    C.Flag = true;
    C.Bookmark = (int64_t(2) << 36) + 1;
    plain.SavePage(1);
    for (int page : {2, 0, 1}) {
        A.Value = B.Value = C.Value = 0;
        C.Flag = false;
        C.Bookmark = 0;
        plain.RestorePage(page);
        EXPECT_EQ(A.Value, page == 1 ? 77 : 200 + page) << page;
        EXPECT_EQ(B.Value, 2000 + page) << page;
        EXPECT_EQ(C.Value, -(20 + page)) << page;
        EXPECT_EQ(C.Flag, page % 2 == 1) << page;
        EXPECT_EQ(C.Bookmark, (int64_t(2) << 36) + page) << page;
    }
    A.Value = 5;
    plain.RestorePage(3);
    EXPECT_EQ(A.Value, 5);
}

// A keep-together group keeps its own cache of the same objects beside the report's: each
// manager saves and restores its pages whichever was built first.
TEST_F(TCacheFixture, TwoManagersOfTheSameObjectsKeepTheirOwnRecords) {
    TrpCacheManager second(&Report);
    second.Reset();
    Manager->Reset();
    for (TrpCacheManager* first : {Manager.get(), &second}) {
        TrpCacheManager* other = first == Manager.get() ? &second : Manager.get();
        first->Reset();
        A.Value = 1;
        B.Value = 2;
        first->SavePage(0);
        A.Value = 10;
        B.Value = 20;
        other->SavePage(0);
        A.Value = B.Value = 0;
        first->RestorePage(0);
        EXPECT_EQ(A.Value, 1);
        EXPECT_EQ(B.Value, 2);
        other->RestorePage(0);
        EXPECT_EQ(A.Value, 10);
        EXPECT_EQ(B.Value, 20);
    }
}

// A keep-together group saves page 0 again at every break: renewed, the manager dumps the
// records (the objects let go of what they hold) and keeps its streams while the report's
// objects stay the same, the next save writing over the last; an object more builds it again.
TEST_F(TCacheFixture, RenewKeepsTheStreamsWhileTheObjectsStayTheSame) {
    SavePages(0, 0);
    const QIODevice* streamOfA = A.CacheStream;
    const QIODevice* streamOfB = B.CacheStream;
    for (int round = 1; round <= 3; ++round) {
        A.DumpedFrom = B.DumpedFrom = C.DumpedFrom = -2;
        // Another manager of the same objects took them over in between.
        TrpCacheManager other(&Report);
        other.Reset();
        other.SavePage(0);
        Manager->Renew();
        EXPECT_EQ(A.DumpedFrom, 0);
        EXPECT_EQ(B.DumpedFrom, 0);
        EXPECT_EQ(C.DumpedFrom, 0);
        EXPECT_EQ(Manager->PageCount(), -1);
        EXPECT_EQ(A.CacheStream, streamOfA);
        EXPECT_EQ(B.CacheStream, streamOfB);
        EXPECT_EQ(C.CacheStream, streamOfA);
        SavePages(round, round);
        SavePages(0, 0);
        A.Value = B.Value = C.Value = 0;
        Manager->RestorePage(0);
        EXPECT_EQ(A.Value, 100);
        EXPECT_EQ(B.Value, 200);
        EXPECT_EQ(C.Value, 300);
        EXPECT_EQ(A.CacheStream->size(), 20 * 2 * (round + 1));
    }

    TTestCacheable D{24};
    Report.Objects.push_back(&D);
    Manager->Renew();
    EXPECT_EQ(Manager->CacheableCount(), 4);
    EXPECT_EQ(D.CachePosition, 1);
    EXPECT_EQ(A.CacheStream->size(), 0);
    Manager->RemoveCacheable(&D);
}

TEST_F(TCacheFixture, DumpCutsStreamsAndLaterPagesLeaveObjectsUnchanged) {
    SavePages(0, 4);
    Manager->Dump(2);
    EXPECT_EQ(A.CacheStream->size(), 80);
    EXPECT_EQ(B.CacheStream->size(), 48);
    EXPECT_EQ(Manager->PageCount(), 1);
    EXPECT_EQ(A.DumpedFrom, 2);
    EXPECT_EQ(C.CachePageCount, 1);

    A.Value = -1;
    Manager->RestorePage(3);
    EXPECT_EQ(A.Value, -1);
    Manager->RestorePage(1);
    EXPECT_EQ(A.Value, 101);

    // Without dump notification the streams are cut but objects are not told.
    A.DumpedFrom = -2;
    Manager->SetDumpNotification(false);
    Manager->Dump(1);
    EXPECT_EQ(A.DumpedFrom, -2);
    EXPECT_EQ(A.CacheStream->size(), 40);
    EXPECT_EQ(Manager->PageCount(), 0);
}

TEST_F(TCacheFixture, AWriteBeyondTheEndFillsTheGapWithZeros) {
    A.Value = 7;
    Manager->SavePage(2);
    EXPECT_EQ(A.CacheStream->size(), 20 * 2 * 3); // pages 0 and 1 are zeros
    A.Value = 9;
    Manager->RestorePage(0); // the gap reads as a record of zeros
    EXPECT_EQ(A.Value, 0);
    A.Value = 9;
    Manager->RestorePage(5); // beyond the stream: nothing read
    EXPECT_EQ(A.Value, 9);
}

TEST_F(TCacheFixture, AFailedWriteMovesToFilesThatRestoreTheSameRecordsAndAreRemoved) {
    SavePages(0, 2);
    Factory->MemoryFails = true;
    SavePages(3, 4);
    EXPECT_EQ(Manager->CacheType(), TrpCacheType::ctFile);
    EXPECT_EQ(CacheFiles(Dir).size(), 2);
    EXPECT_EQ(Manager->TempFileNames().size(), 2);

    for (int page : {1, 3, 4}) {
        Manager->RestorePage(page);
        EXPECT_EQ(A.Value, 100 + page);
        EXPECT_EQ(B.Value, 200 + page);
        EXPECT_EQ(C.Value, 300 + page);
    }
    Manager->Dump(4);
    EXPECT_EQ(A.CacheStream->size(), 160);

    Manager->ClearCache();
    EXPECT_TRUE(CacheFiles(Dir).isEmpty());
    EXPECT_EQ(Manager->CacheType(), TrpCacheType::ctFile);
    EXPECT_EQ(Manager->PageCount(), -1);
    EXPECT_EQ(Manager->CacheableCount(), 0);
    EXPECT_EQ(A.CacheStream, nullptr);

    // Once on files, new streams are files again; destruction removes them.
    Manager->Reset();
    EXPECT_EQ(CacheFiles(Dir).size(), 2);
    Manager.reset();
    EXPECT_TRUE(CacheFiles(Dir).isEmpty());
}

TEST_F(TCacheFixture, AWriteThatFailsAlsoOnFilesStopsTheEngineAndLeavesNoFile) {
    SavePages(0, 1);
    Report.Printing = true;
    Factory->MemoryFails = true;
    Factory->FilesFail = true;
    try {
        SavePages(2, 2);
        FAIL() << "no cache error";
    } catch (const EPrintError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), GetEngineMessage(284));
        EXPECT_FALSE(GetEngineMessage(284).isEmpty());
    }
    EXPECT_EQ(Report.Stops, 1);
    EXPECT_TRUE(CacheFiles(Dir).isEmpty());
    EXPECT_EQ(Manager->PageCount(), -1);
}

TEST_F(TCacheFixture, AFolderWhereNoFileCanBeMadeIsACacheError) {
    SavePages(0, 0);
    Manager->SetTempFolder(Dir.filePath("missing"));
    Factory->MemoryFails = true;
    EXPECT_THROW(SavePages(1, 1), EPrintError);
    EXPECT_TRUE(CacheFiles(Dir).isEmpty());
}

// An object removed while a page is saved was saved before it; the objects after the one
// that removed it are saved where their records lie and restore their own values.
TEST_F(TCacheFixture, ObjectsAfterOneWhoseSaveRemovesAnotherKeepTheirRecords) {
    TRemovingCacheable remover(24);
    Report.Objects = {&A, &remover, &B, &C};
    Manager->Reset();
    SavePages(0, 0);
    remover.Manager = Manager.get();
    remover.Removed = &A;
    remover.Value = 2;
    SavePages(1, 1);
    EXPECT_EQ(Manager->CacheableCount(), 3);
    EXPECT_EQ(A.CacheStream, nullptr);
    remover.Value = B.Value = C.Value = 0;
    Manager->RestorePage(1);
    EXPECT_EQ(remover.Value, 2);
    EXPECT_EQ(B.Value, 201);
    EXPECT_EQ(C.Value, 301);
    EXPECT_TRUE(C.Flag);
}

TEST_F(TCacheFixture, ObjectsLeaveTheCacheWhenRemovedOrFreed) {
    auto extra = std::make_unique<TTestCacheable>(24);
    Manager->BuildFromList({extra.get(), &A});
    EXPECT_EQ(Manager->CacheableCount(), 4);
    EXPECT_EQ(extra->CachePosition, 1);
    EXPECT_EQ(B.CacheCount, 2);
    extra.reset();
    EXPECT_EQ(Manager->CacheableCount(), 3);
    SavePages(0, 1); // nothing reaches the freed object

    Manager->RemoveCacheable(&B);
    EXPECT_EQ(B.CacheStream, nullptr);
    EXPECT_EQ(Manager->CacheableCount(), 2);
    B.Value = 5;
    Manager->RestorePage(0);
    EXPECT_EQ(B.Value, 5);
    EXPECT_EQ(A.Value, 100);
}

} // namespace
