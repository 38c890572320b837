#include "PageCache.h"

#include "EngineTexts.h"
#include "ModelTables.h"
#include "ReportErrors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <typeinfo>

// ---- TrpCacheRecord

namespace {

// The arrays of the records gone on this thread, for the next ones; room for all of them is
// taken once, so that a record given back never asks for memory (nor throws while the stack
// unwinds).
constexpr size_t KeptRecordArrays = 8;

std::vector<QByteArray>& KeptArrays() {
    thread_local std::vector<QByteArray> kept = [] {
        std::vector<QByteArray> arrays;
        arrays.reserve(KeptRecordArrays);
        return arrays;
    }();
    return kept;
}

} // namespace

TrpCacheRecord::TrpCacheRecord(int size) {
    std::vector<QByteArray>& kept = KeptArrays();
    if (!kept.empty()) {
        FData = std::move(kept.back());
        kept.pop_back();
    }
    const qsizetype bytes = std::max(size, 0);
    FData.resize(bytes);
    if (bytes > 0) std::memset(FData.data(), 0, size_t(bytes));
}

TrpCacheRecord::~TrpCacheRecord() {
    std::vector<QByteArray>& kept = KeptArrays();
    if (kept.size() < KeptRecordArrays && FData.capacity() > 0) kept.push_back(std::move(FData));
}

void TrpCacheRecord::RecordFull() {
    throw EPrintError(QStringLiteral("TrpCacheRecord.Put: the record is full."));
}

void TrpCacheRecord::RecordShort() {
    throw EPrintError(QStringLiteral("TrpCacheRecord.Get: the record is shorter."));
}

void TrpCacheRecord::Skip(int count) {
    if (count < 0 || FPos + count > FData.size()) RecordShort();
    FPos += count;
}

// ---- Streams

bool TruncateStream(QIODevice& stream, qint64 length) {
    if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
        if (length < buffer->size()) {
            if (buffer->pos() > length) buffer->seek(length);
            buffer->buffer().resize(length);
        }
        return true;
    }
    if (auto* file = qobject_cast<QFileDevice*>(&stream)) return length >= file->size() || file->resize(length);
    return false;
}

std::unique_ptr<QIODevice> TrpCacheStreamFactory::CreateMemoryStream() {
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    return buffer;
}

std::unique_ptr<QIODevice> TrpCacheStreamFactory::CreateFileStream(const QString& folder, QString& fileName) {
    auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("cchXXXXXX")));
    if (!file->open()) return nullptr;
    fileName = file->fileName();
    return file;
}

// ---- TrpCacheable

namespace {

// The stream when it is a plain buffer in memory open for the access, whose bytes are then read
// and written in place; null for any other stream (a file, a buffer of a derived kind). Every
// record read and written seeks first: the buffer's position is left as it stood.
QBuffer* PlainBuffer(QIODevice* stream, QIODevice::OpenModeFlag access) {
    if (!stream || typeid(*stream) != typeid(QBuffer) || !(stream->openMode() & access)) return nullptr;
    return static_cast<QBuffer*>(stream);
}

} // namespace

TrpCacheable::TrpCacheable(TrpOwner* owner) : TrpRelative(owner) {}

TrpCacheable::~TrpCacheable() = default;

qint64 TrpCacheable::RecordOffset(int page) const {
    return qint64(CacheRecordSize) * (qint64(page) * CacheCount + CachePosition);
}

bool TrpCacheable::ReadRecord(int page, QByteArray& record) {
    if (!CacheStream || CacheRecordSize <= 0 || page < 0) return false;
    const qint64 offset = RecordOffset(page);
    if (CacheStream->size() < offset + CacheRecordSize) return false;
    if (const QBuffer* buffer = PlainBuffer(CacheStream, QIODevice::ReadOnly)) {
        const char* bytes = buffer->buffer().constData() + offset;
        if (record.size() == CacheRecordSize)
            std::memcpy(record.data(), bytes, size_t(CacheRecordSize));
        else
            record = QByteArray(bytes, CacheRecordSize);
        return true;
    }
    if (!CacheStream->seek(offset)) return false;
    // Into the record itself when it has the size (a failed read is not taken by any caller).
    if (record.size() == CacheRecordSize)
        return CacheStream->read(record.data(), CacheRecordSize) == CacheRecordSize;
    QByteArray bytes(CacheRecordSize, '\0');
    if (CacheStream->read(bytes.data(), CacheRecordSize) != CacheRecordSize) return false;
    record = bytes;
    return true;
}

bool TrpCacheable::TryWrite(int page, const QByteArray& record) {
    const qint64 offset = RecordOffset(page);
    const qint64 size = CacheStream->size();
    // A record over one in memory is written in place: a keep-together group writes its page
    // again at every break.
    if (QBuffer* buffer = PlainBuffer(CacheStream, QIODevice::WriteOnly);
        buffer && record.size() == CacheRecordSize && offset + CacheRecordSize <= size) {
        std::memcpy(buffer->buffer().data() + offset, record.constData(), size_t(CacheRecordSize));
        return true;
    }
    if (size < offset) {
        // The records between are zeros: a record never written reads as such.
        if (!CacheStream->seek(size)) return false;
        static const QByteArray zeros(4096, '\0');
        for (qint64 left = offset - size; left > 0;) {
            const qint64 chunk = std::min<qint64>(left, zeros.size());
            if (CacheStream->write(zeros.constData(), chunk) != chunk) return false;
            left -= chunk;
        }
    } else if (!CacheStream->seek(offset)) {
        return false;
    }
    if (record.size() == CacheRecordSize) {
        if (CacheStream->write(record.constData(), CacheRecordSize) != CacheRecordSize) return false;
    } else {
        QByteArray bytes = record;
        bytes.resize(CacheRecordSize, '\0');
        if (CacheStream->write(bytes) != CacheRecordSize) return false;
    }
    // A file's write fails only when its buffer reaches the disk: it is made to, here.
    auto* file = qobject_cast<QFileDevice*>(CacheStream);
    return !file || file->flush();
}

void TrpCacheable::WriteRecord(int page, const QByteArray& record) {
    if (!CacheStream || CacheRecordSize <= 0 || page < 0) return;
    if (TryWrite(page, record)) return;
    SendEventNotify(this, evCacheWriteFailed, nullptr);
    if (CacheStream && TryWrite(page, record)) return;
    SendEventNotify(this, evCacheError, nullptr);
}

// ---- TrpCacheManager

TrpCacheManager::TrpCacheManager(TrpCacheReport* report, std::unique_ptr<TrpCacheStreamFactory> factory)
    : FReport(report), FFactory(factory ? std::move(factory) : std::make_unique<TrpCacheStreamFactory>()),
      FTempFolder(QDir::tempPath()) {
    AcceptEvent(evCacheWriteFailed);
    AcceptEvent(evCacheError);
    if (FReport) FReport->CacheManagerCreated(this);
}

TrpCacheManager::~TrpCacheManager() {
    if (FReport) FReport->CacheManagerFreed(this);
    ClearCache();
}

void TrpCacheManager::Reset() {
    ClearCache();
    Build();
}

void TrpCacheManager::Renew() {
    // The list of the last renewal is filled again: its room stays.
    FListed.clear();
    if (FReport) FReport->AddCacheables(FListed);
    if (FStreams.empty() || FListed != FObjects) {
        Reset();
        return;
    }
    // As ClearCache, then Build, would leave them, but for the streams' bytes: each object told
    // its stream, count and position here, its records let go of, no page cached.
    ForEachObject(true, [](TrpCacheable* object) {
        object->DumpCache(0);
        object->CachePageCount = -1;
    });
    FPageCount = -1;
}

void TrpCacheManager::Build() {
    std::vector<TrpCacheable*> objects;
    if (FReport) FReport->AddCacheables(objects);
    BuildFromList(objects);
}

void TrpCacheManager::BuildFromList(const std::vector<TrpCacheable*>& objects) {
    for (TrpCacheable* object : objects)
        AddCacheable(object);
    // One stream of this manager per record size, its positions counted here: an object may
    // also be cached by another manager (a keep-together group's), whose stream it holds now.
    for (TrpCacheable* object : FObjects)
        if (!FindStream(object->CacheRecordSize)) {
            TStream stream;
            stream.RecordSize = object->CacheRecordSize;
            stream.Device = NewStream();
            FStreams.push_back(std::move(stream));
        }
    FInfoKnown = false;
    for (TStream& stream : FStreams)
        stream.LastPosition = int(std::count_if(FObjects.begin(), FObjects.end(), [&stream](const TrpCacheable* o) {
                                  return o->CacheRecordSize == stream.RecordSize;
                              })) - 1;
    for (TrpCacheable* object : FObjects)
        GiveStreamInfo(object);
}

void TrpCacheManager::AddCacheable(TrpCacheable* object) {
    if (!object) return;
    if (FPositionsKnown ? FPositions.count(object) > 0
                        : std::find(FObjects.begin(), FObjects.end(), object) != FObjects.end())
        return;
    FObjects.push_back(object);
    ListChanged();
    // Last in the list, it changes no other position.
    if (FPositionsKnown) FPositions.try_emplace(object, FCountOfSize[object->CacheRecordSize]++);
    object->AddEventNotify(this);
}

void TrpCacheManager::RemoveCacheable(TrpCacheable* object) {
    // From the end: the cache is emptied last to first.
    const auto it = std::find(FObjects.rbegin(), FObjects.rend(), object);
    if (it == FObjects.rend()) return;
    object->CacheStream = nullptr;
    FObjects.erase(std::next(it).base());
    FPositionsKnown = false;
    ListChanged();
    object->RemoveEventNotify(this);
}

void TrpCacheManager::Notify(TrpCommunicator* sender, int operation) {
    if (operation == opFreeing) {
        const auto it = std::find(FObjects.begin(), FObjects.end(), sender);
        if (it != FObjects.end()) {
            FObjects.erase(it);
            FPositionsKnown = false;
            ListChanged();
        }
    }
    TrpCommunicator::Notify(sender, operation);
}

void TrpCacheManager::NumberObjects() {
    if (FPositionsKnown) return;
    FPositions.clear();
    FCountOfSize.clear();
    for (const TrpCacheable* object : FObjects)
        FPositions.try_emplace(object, FCountOfSize[object->CacheRecordSize]++);
    FPositionsKnown = true;
}

TrpCacheManager::TStream* TrpCacheManager::FindStream(int recordSize) {
    for (TStream& stream : FStreams)
        if (stream.RecordSize == recordSize) return &stream;
    return nullptr;
}

std::unique_ptr<QIODevice> TrpCacheManager::NewStream() {
    if (FCacheType == TrpCacheType::ctMemory) return FFactory->CreateMemoryStream();
    QString name;
    std::unique_ptr<QIODevice> file = FFactory->CreateFileStream(FTempFolder, name);
    if (!file) RaiseCacheError();
    FTempFiles << name;
    return file;
}

void TrpCacheManager::GiveStreamInfo(TrpCacheable* object) {
    TStream* stream = FindStream(object->CacheRecordSize);
    object->CacheStream = stream ? stream->Device.get() : nullptr;
    object->CachePageCount = FPageCount;
    object->CacheCount = stream ? stream->LastPosition + 1 : 0;
    // Among the objects of its record size before it; one not in the list comes after them all.
    NumberObjects();
    const auto known = FPositions.find(object);
    object->CachePosition = known != FPositions.end() ? known->second : FCountOfSize[object->CacheRecordSize];
}

void TrpCacheManager::ListChanged() {
    ++FListVersion;
    FInfoKnown = false;
}

void TrpCacheManager::KnowStreamInfo() {
    if (FInfoKnown) return;
    NumberObjects();
    FInfo.clear();
    FInfo.reserve(FObjects.size());
    for (const TrpCacheable* object : FObjects) {
        const TStream* stream = FindStream(object->CacheRecordSize);
        FInfo.push_back({stream ? stream->Device.get() : nullptr, stream ? stream->LastPosition + 1 : 0,
                         FPositions.at(object)});
    }
    FInfoKnown = true;
}

template <class Step> void TrpCacheManager::ForEachObject(bool giveStreamInfo, Step step) {
    // The objects as they stand now are all told, whichever of them a step lets go of; the
    // manager's own room for them serves unless a step comes back here.
    std::vector<TrpCacheable*> nested;
    std::vector<TrpCacheable*>& objects = FIterating ? nested : FIterated;
    objects.assign(FObjects.begin(), FObjects.end());
    struct TGuard {
        bool& Flag;
        bool Was;
        ~TGuard() { Flag = Was; }
    } guard{FIterating, FIterating};
    FIterating = true;
    const uint64_t version = FListVersion;
    for (size_t i = 0; i < objects.size(); ++i) {
        TrpCacheable* object = objects[i];
        if (giveStreamInfo) {
            if (FListVersion == version) {
                // The list as it was: the object's stream, count and position as worked out.
                KnowStreamInfo();
                const TInfo& info = FInfo[i];
                object->CacheStream = info.Stream;
                object->CachePageCount = FPageCount;
                object->CacheCount = info.Count;
                object->CachePosition = info.Position;
            } else {
                GiveStreamInfo(object);
            }
        }
        step(object);
    }
}

void TrpCacheManager::SavePage(int page) {
    ForEachObject(true, [page](TrpCacheable* object) { object->SaveToCache(page); });
    FPageCount = std::max(FPageCount, page);
}

void TrpCacheManager::RestorePage(int page) {
    ForEachObject(true, [page](TrpCacheable* object) { object->RestoreFromCache(page); });
}

void TrpCacheManager::Dump(int page) {
    if (FPageCount == -1) return;
    page = std::max(page, 0);
    if (FDumpNotification)
        ForEachObject(true, [page](TrpCacheable* object) {
            object->DumpCache(page);
            object->CachePageCount = page - 1;
        });
    for (TStream& stream : FStreams)
        TruncateStream(*stream.Device, qint64(stream.RecordSize) * (stream.LastPosition + 1) * page);
    FPageCount = page - 1;
}

void TrpCacheManager::ClearCache() {
    // Each object lets go of its records in this manager's streams, which it is told first: it
    // may stand in another manager's streams since (the report's pages and a kept-together
    // group's moment cache the same objects), whose records are not this manager's to let go.
    ForEachObject(true, [](TrpCacheable* object) {
        object->DumpCache(0);
        object->CachePageCount = -1;
    });
    FPageCount = -1;
    while (!FObjects.empty())
        RemoveCacheable(FObjects.back());
    FStreams.clear();
    FInfoKnown = false;
    RemoveTempFiles();
}

void TrpCacheManager::RemoveTempFiles() {
    for (const QString& name : FTempFiles)
        if (QFile::exists(name)) QFile::remove(name);
    FTempFiles.clear();
}

void TrpCacheManager::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpCommunicator::EventNotify(sender, eventId, params);
    if (eventId == evCacheWriteFailed) SwitchToFiles();
    else if (eventId == evCacheError) RaiseCacheError();
}

void TrpCacheManager::SwitchToFiles() {
    if (FCacheType == TrpCacheType::ctFile) RaiseCacheError();
    FCacheType = TrpCacheType::ctFile;
    // Every file is made and filled before any memory stream is given up, so that a failure
    // loses nothing and leaves no file behind.
    std::vector<std::unique_ptr<QIODevice>> files;
    for (TStream& stream : FStreams) {
        std::unique_ptr<QIODevice> file = NewStream();
        const QByteArray bytes = [&] {
            stream.Device->seek(0);
            return stream.Device->readAll();
        }();
        if (file->write(bytes) != bytes.size()) RaiseCacheError();
        files.push_back(std::move(file));
    }
    for (size_t i = 0; i < FStreams.size(); ++i) {
        FStreams[i].Device = std::move(files[i]);
        FStreams[i].Device->seek(FStreams[i].Device->size());
    }
    FInfoKnown = false;
    for (TrpCacheable* object : FObjects)
        GiveStreamInfo(object);
}

void TrpCacheManager::RaiseCacheError() {
    if (FReport && FReport->EnginePrinting()) FReport->StopEngine();
    // The engine stops: the cache is emptied (and its files removed) so that nothing stays in
    // the temporary folder; the next run builds it again.
    ClearCache();
    throw EPrintError(GetEngineMessage(284));
}

// ---- stored form

namespace {

void MmCacheable(TrfClass& rtti) {
    TrfTable<TrpCacheable>(rtti).Foreign<QIODevice*>(QStringLiteral("CacheStream"), QStringLiteral("TStream"),
                                                     [](const TrpCacheable& c) { return c.CacheStream; });
}

} // namespace

// The page cache's values of a cacheable object, read by name.
void RegisterCacheableReflection() {
    auto cacheable = MakeCommunicatorRTTI<TrpCacheable>(QStringLiteral("TrpCacheable"),
                                                        RegisteredModelClass("TrpRelative"), false);
    {
        TrfTable<TrpCacheable> t(*cacheable);
        MrValue<TrpCacheable>(t, "CacheCount", rtInteger,
                              [](const TrpCacheable& c) { return TrpVariant(c.CacheCount); });
        MrValue<TrpCacheable>(t, "CachePageCount", rtInteger,
                              [](const TrpCacheable& c) { return TrpVariant(c.CachePageCount); });
        MrValue<TrpCacheable>(t, "CachePosition", rtInteger,
                              [](const TrpCacheable& c) { return TrpVariant(c.CachePosition); });
        MrValue<TrpCacheable>(t, "CacheRecordSize", rtInteger,
                              [](const TrpCacheable& c) { return TrpVariant(c.CacheRecordSize); });
    }
    MrRegisterComponentClass(std::move(cacheable), MmCacheable);
}
