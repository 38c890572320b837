#pragma once
// The page cache. Pages are generated on request and in any order, so every report object
// whose state changes while pages are made (engine, groups, bands, components, variables,
// subreports) keeps a small fixed-size record of its state for each page. The record saved
// under page n is restored before page n + 1 is made again.
//
// A cache manager holds the records of its objects in one stream per record size: the record
// of an object for page p lies at RecordSize x (p x Count + Position), Count being the number
// of objects of that size and Position the object's index among them. Streams live in memory
// until a write fails; the manager then moves every stream into a temporary file ("cch..." in
// the system's temporary folder) and stays with files until it is freed. Temporary files are
// removed by ClearCache and by destruction, also when the switch itself fails.
//
// Events: a cacheable object sends 48 when a write failed (the manager moves to files and
// gives it its new stream) and 49 when the write failed again (the manager raises the cache
// error, EPrintError with engine text 284).

#include "Relative.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TrpCacheManager;

enum TrpCacheEvent : int {
    evCacheWriteFailed = 48,
    evCacheError = 49,
};

// A record being filled or read field by field, little-endian, at fixed widths. A class's
// record size is the sum of the widths of its layout.
class TrpCacheRecord {
public:
    static constexpr int IntegerSize = 4;
    static constexpr int BooleanSize = 1;
    static constexpr int BookmarkSize = 8;

    // Zeros of the size. The array comes from those of records gone before on the thread: a
    // kept-together group makes a record for every object at each of its breaks.
    explicit TrpCacheRecord(int size);
    ~TrpCacheRecord();
    TrpCacheRecord(const TrpCacheRecord&) = delete;
    TrpCacheRecord& operator=(const TrpCacheRecord&) = delete;
    QByteArray& Data() { return FData; }
    const QByteArray& Data() const { return FData; }
    void Rewind() { FPos = 0; }

    // The fields are written and read here, in line: a kept-together group saves every object's
    // record at each of its breaks, millions of fields in a long report.
    void PutInteger(int32_t value) { PutLittleEndian(uint32_t(value), IntegerSize); }
    void PutBoolean(bool value) { PutLittleEndian(value ? 1 : 0, BooleanSize); }
    void PutBookmark(int64_t value) { PutLittleEndian(uint64_t(value), BookmarkSize); }
    int32_t GetInteger() { return int32_t(uint32_t(GetLittleEndian(IntegerSize))); }
    bool GetBoolean() { return GetLittleEndian(BooleanSize) != 0; }
    int64_t GetBookmark() { return int64_t(GetLittleEndian(BookmarkSize)); }
    // Passes over count bytes that are not wanted.
    void Skip(int count);

private:
    void PutLittleEndian(uint64_t value, int count) {
        if (FPos + count > FData.size()) RecordFull();
        char* at = FData.data() + FPos;
        for (int i = 0; i < count; ++i)
            at[i] = char(static_cast<unsigned char>(value >> (8 * i)));
        FPos += count;
    }
    uint64_t GetLittleEndian(int count) {
        if (count <= 0 || count > 8 || FPos + count > FData.size()) RecordShort();
        const auto* b = reinterpret_cast<const unsigned char*>(FData.constData()) + FPos;
        FPos += count;
        uint64_t v = 0;
        for (int i = count - 1; i >= 0; --i)
            v = (v << 8) | b[i];
        return v;
    }
    [[noreturn]] static void RecordFull();
    [[noreturn]] static void RecordShort();
    QByteArray FData;
    int FPos = 0;
};

class TrpCacheable : public TrpRelative {
public:
    explicit TrpCacheable(TrpOwner* owner = nullptr);
    ~TrpCacheable() override;

    QString ClassName() const override { return QStringLiteral("TrpCacheable"); }

    // The records from this page on were discarded.
    virtual void DumpCache(int page) {}
    // Reads the record of the page and takes its values.
    virtual void RestoreFromCache(int page) {}
    // Writes the current values as the record of the page.
    virtual void SaveToCache(int page) {}

    // Reads the record of the page into record (sized CacheRecordSize); nothing is read, and
    // false returned, when the stream holds no whole record there. A read that fails on the way
    // (false too) may leave part of the record read.
    bool ReadRecord(int page, QByteArray& record);
    // Writes the record of the page; a stream shorter than the record's offset is filled with
    // zeros up to it. A failed write is retried once on the manager's file stream; a second
    // failure raises the manager's cache error.
    void WriteRecord(int page, const QByteArray& record);

    int CacheCount = 0;
    int CachePageCount = -1;
    int CachePosition = 0;
    int CacheRecordSize = 0;
    QIODevice* CacheStream = nullptr;

protected:
    qint64 RecordOffset(int page) const;

private:
    bool TryWrite(int page, const QByteArray& record);
};

// The streams a cache works on: memory, and new temporary files. Tests give their own.
class TrpCacheStreamFactory {
public:
    virtual ~TrpCacheStreamFactory() = default;
    // An empty stream in memory, open for reading and writing.
    virtual std::unique_ptr<QIODevice> CreateMemoryStream();
    // A new empty file in folder whose name begins with "cch", open for reading and writing,
    // its name in fileName; null when it cannot be made.
    virtual std::unique_ptr<QIODevice> CreateFileStream(const QString& folder, QString& fileName);
};

// What a cache manager needs of the report it serves.
class TrpCacheReport {
public:
    virtual ~TrpCacheReport() = default;
    // The report's cacheable objects in cache order: the engine, every group, every band
    // followed by its components, then the same for the report of every subreport.
    virtual void AddCacheables(std::vector<TrpCacheable*>& list) = 0;
    virtual void CacheManagerCreated(TrpCacheManager* manager) {}
    virtual void CacheManagerFreed(TrpCacheManager* manager) {}
    // Whether the report's engine is printing, and the order to stop it.
    virtual bool EnginePrinting() const { return false; }
    virtual void StopEngine() {}
};

enum class TrpCacheType { ctMemory, ctFile };

class TrpCacheManager : public TrpCommunicator {
public:
    // report may be null (a manager for an explicit list); factory null: the real streams.
    explicit TrpCacheManager(TrpCacheReport* report, std::unique_ptr<TrpCacheStreamFactory> factory = nullptr);
    ~TrpCacheManager() override;

    QString ClassName() const override { return QStringLiteral("TrpCacheManager"); }

    void Reset();
    // Reset for a manager that saves one page again and again (a keep-together group, at each
    // of its breaks): when the report's cacheable objects are still those of the list, in its
    // order, the records saved are dumped (the objects let go of what they hold) and the list and
    // its streams stay, the next save writing over them; otherwise as Reset.
    void Renew();
    void Build();
    void BuildFromList(const std::vector<TrpCacheable*>& objects);
    void AddCacheable(TrpCacheable* object);
    void RemoveCacheable(TrpCacheable* object);
    void SavePage(int page);
    void RestorePage(int page);
    void Dump(int page);
    void ClearCache();

    void Notify(TrpCommunicator* sender, int operation) override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;

    // The highest page saved, -1 when nothing is.
    int PageCount() const { return FPageCount; }
    TrpCacheType CacheType() const { return FCacheType; }
    void SetDumpNotification(bool value) { FDumpNotification = value; }
    // Where temporary files are made; the system's temporary folder unless told otherwise.
    const QString& TempFolder() const { return FTempFolder; }
    void SetTempFolder(const QString& folder) { FTempFolder = folder; }
    // The temporary files made and not yet removed.
    const QStringList& TempFileNames() const { return FTempFiles; }
    int StreamCount() const { return int(FStreams.size()); }
    int CacheableCount() const { return int(FObjects.size()); }
    TrpCacheReport* Report() const { return FReport; }

private:
    struct TStream {
        int RecordSize = 0;
        int LastPosition = 0; // objects of that size minus 1
        std::unique_ptr<QIODevice> Device;
    };
    TStream* FindStream(int recordSize);
    std::unique_ptr<QIODevice> NewStream();
    void GiveStreamInfo(TrpCacheable* object);
    void SwitchToFiles();
    void RemoveTempFiles();
    [[noreturn]] void RaiseCacheError();

    TrpCacheReport* FReport;
    std::unique_ptr<TrpCacheStreamFactory> FFactory;
    QStringList FTempFiles;
    std::vector<TStream> FStreams;
    // The objects' positions among those of their record size, worked out once after the list
    // changed rather than for every object on every page.
    void NumberObjects();

    std::vector<TrpCacheable*> FObjects;
    // Counts the changes of FObjects.
    uint64_t FListVersion = 0;
    void ListChanged();
    // Each object's stream, count and position, in the order of FObjects, worked out once after
    // the list or the streams changed: a keep-together group saves every object at each break.
    struct TInfo {
        QIODevice* Stream;
        int Count;
        int Position;
    };
    std::vector<TInfo> FInfo;
    bool FInfoKnown = false;
    void KnowStreamInfo();
    // Runs step for every object of the list as it stands (given its stream, count and position
    // first when asked), also for those a step removes.
    template <class Step> void ForEachObject(bool giveStreamInfo, Step step);
    std::vector<TrpCacheable*> FIterated;
    bool FIterating = false;
    // The report's objects at the last Renew.
    std::vector<TrpCacheable*> FListed;
    std::unordered_map<const TrpCacheable*, int> FPositions;
    std::unordered_map<int, int> FCountOfSize; // objects of each record size
    bool FPositionsKnown = false;
    int FPageCount = -1;
    QString FTempFolder;
    TrpCacheType FCacheType = TrpCacheType::ctMemory;
    bool FDumpNotification = true;
};

// Cuts a memory or file stream to a length; false for other streams or when it fails.
bool TruncateStream(QIODevice& stream, qint64 length);

// Registers the reflection of TrpCacheable: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterCacheableReflection();
