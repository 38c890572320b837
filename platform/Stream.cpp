#include "Stream.h"

#include "FileAccess.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::optional<THeldText> HeldTextAt(TStream& stream) {
    const QByteArray* held = stream.HeldBytes();
    if (!held) return std::nullopt;
    const int64_t size = held->size();
    const int64_t at = std::clamp<int64_t>(stream.Position(), 0, size);
    const char* start = held->constData() + at;
    const auto* end = static_cast<const char*>(std::memchr(start, '\0', size_t(size - at)));
    return THeldText{at, start, qsizetype(end ? end - start : size - at), end != nullptr};
}

int64_t TStream::Size() {
    const int64_t here = Position();
    const int64_t end = Seek(0, TSeekOrigin::End);
    Seek(here, TSeekOrigin::Beginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count <= 0) return;
    if (Read(buffer, count) != count) throw EStreamError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count <= 0) return;
    if (Write(buffer, count) != count) throw EOndaError(QStringLiteral("Stream write error"));
}

namespace {

// The position a seek asks for, never before the start.
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t current, int64_t size) {
    int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::Beginning:
        base = 0;
        break;
    case TSeekOrigin::Current:
        base = current;
        break;
    case TSeekOrigin::End:
        base = size;
        break;
    }
    return std::max<int64_t>(0, base + offset);
}

} // namespace

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t available = std::max<int64_t>(0, FData.size() - FPosition);
    const int64_t n = std::clamp<int64_t>(count, 0, available);
    if (n > 0) {
        std::memcpy(buffer, FData.constData() + FPosition, static_cast<size_t>(n));
        FPosition += n;
    }
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (FPosition > FData.size()) FData.append(FPosition - FData.size(), '\0'); // a gap reads as zeros
    const int64_t end = FPosition + count;
    if (end > FData.size()) FData.resize(end);
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = SeekTarget(offset, origin, FPosition, FData.size());
    return FPosition;
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::SetSize(int64_t size) {
    size = std::max<int64_t>(0, size);
    if (size > FData.size()) FData.append(size - FData.size(), '\0');
    else FData.resize(size);
    FPosition = std::min<int64_t>(FPosition, FData.size());
}

// ---- TFileStream

TFileStream::TFileStream(const QString& path, TMode mode, int64_t maxBytes) : FPath(path), FMode(mode) {
    // (A constructor that raises leaves nothing behind: an unfinished QSaveFile is discarded.)
    const QString problem = mode == TMode::Read ? ReadProblem(path, maxBytes) : WriteProblem(path);
    if (!problem.isEmpty()) throw EOndaError(problem);
    if (mode == TMode::Read) {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            throw EOndaError(path + QStringLiteral(": ") + file->errorString());
        FFile = std::move(file);
        return;
    }
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        throw EOndaError(path + QStringLiteral(": ") + file->errorString());
    // The new file takes the permission bits of the one it replaces, exactly (Qt would add the
    // owner's write bit wherever the user may write anyway).
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) == 0 &&
        ::fchmod(file->handle(), old.st_mode & 07777) != 0)
        throw EOndaError(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    FFile = std::move(file);
}

TFileStream::~TFileStream() {
    if (FMode == TMode::Create && FFile) static_cast<QSaveFile*>(FFile.get())->cancelWriting();
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const qint64 n = FFile->read(static_cast<char*>(buffer), count);
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const qint64 n = FFile->write(static_cast<const char*>(buffer), count);
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t target =
        SeekTarget(offset, origin, FFile->pos(), origin == TSeekOrigin::End ? FFile->size() : 0);
    if (target != FFile->pos() && !FFile->seek(target))
        throw EOndaError(FPath + QStringLiteral(": ") + FFile->errorString());
    return target;
}

int64_t TFileStream::Size() {
    return FFile->size();
}

void TFileStream::SetPermissions(unsigned permissions) {
    if (FMode != TMode::Create) return;
    if (::fchmod(FFile->handle(), permissions & 07777) != 0)
        throw EOndaError(FPath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

void TFileStream::Commit() {
    if (FMode != TMode::Create) return;
    auto* file = static_cast<QSaveFile*>(FFile.get());
    if (!file->commit()) throw EOndaError(FPath + QStringLiteral(": ") + file->errorString());
    FMode = TMode::Read; // nothing left to cancel
}
