/*
 * Implements the shared stream helpers and two streams, one over a byte array and one over a file.
 * The helpers are built on Read, Write, Seek and Position, and the Buffer variants turn a short
 * transfer into an exception. A file stream has either a QFile for reading or a TSafeFile for
 * writing, and its methods choose by which one is set. Written bytes replace the target only
 * through Commit().
 */
#include "Stream.h"

#include "FileAccess.h"
#include "SafeFile.h"

#include <QFile>
#include <algorithm>
#include <cstring>

// Finds the zero-terminated text at the current position without copying it or moving the stream.
// With the bytes "ab\0cd", position 1 gives length 1 and true, position 3 gives length 2 and
// false. The pointer leads into the held bytes, so it is valid only while they stay unchanged.
std::optional<THeldText> HeldTextAt(TStream& stream) {
    const QByteArray* held = stream.HeldBytes();
    if (!held) return std::nullopt;
    const int64_t size = held->size();
    const int64_t at = std::clamp<int64_t>(stream.Position(), 0, size);
    const char* start = held->constData() + at;
    const auto* end = static_cast<const char*>(std::memchr(start, '\0', size_t(size - at)));
    return THeldText{at, start, qsizetype(end ? end - start : size - at), end != nullptr};
}

// Reads byte by byte so that the stream stops right after the zero, which is consumed but not
// appended. On false, the bytes up to the end have been appended already.
bool TStream::ReadUpToZero(QByteArray& bytes) {
    char c = 0;
    while (Read(&c, 1) == 1) {
        if (c == '\0') return true;
        bytes.append(c);
    }
    return false;
}

int64_t TStream::Size() {
    const int64_t here = Position();
    const int64_t end = Seek(0, TSeekOrigin::End);
    // Measuring moves the position, so it has to be put back.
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
    // Only the lower end is limited: offset -25 from position 10 gives 0, while a target past the
    // end is allowed.
    return std::max<int64_t>(0, base + offset);
}

} // namespace

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // The position may lie past the end after a Seek; the difference is then negative and counts
    // as nothing to read.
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
    // With 4 bytes held, position 6 and count 3, the gap fill makes 6 bytes and this makes 9; the
    // copy then covers all the bytes that resize added without setting them.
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
    // Growing goes through append because resize would leave the new bytes undefined.
    if (size > FData.size()) FData.append(size - FData.size(), '\0');
    else FData.resize(size);
    FPosition = std::min<int64_t>(FPosition, FData.size());
}

// ---- TFileStream

TFileStream::TFileStream(const QString& path, TMode mode, int64_t maxBytes) : FPath(path) {
    // (A constructor that raises leaves nothing behind: an unfinished file is dropped.)
    const QString problem = mode == TMode::Read ? ReadProblem(path, maxBytes) : WriteProblem(path);
    // Checked before anything is opened; TSafeFile relies on its caller having done so.
    if (!problem.isEmpty()) throw EOndaError(problem);
    if (mode == TMode::Read) {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            throw EOndaError(path + QStringLiteral(": ") + file->errorString());
        FFile = std::move(file);
        return;
    }
    FWriter = std::make_unique<TSafeFile>(path);
}

// Without a Commit() the writer is destroyed unfinished and drops its temporary file, so the old
// file stays.
TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || !FFile) return 0;
    const qint64 n = FFile->read(static_cast<char*>(buffer), count);
    // QFile reports an error as -1; it becomes 0 here, which ReadBuffer turns into an exception.
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || !FWriter) return 0;
    // Raises when it fails, so the full count can be returned. Without a writer the result is 0,
    // which makes WriteBuffer raise.
    FWriter->Write(static_cast<const char*>(buffer), count);
    return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (FWriter) {
        FWriter->Seek(SeekTarget(offset, origin, FWriter->Position(), FWriter->Size()));
        return FWriter->Position();
    }
    // The size matters only when seeking from the end, so it is not asked for otherwise.
    const int64_t target =
        SeekTarget(offset, origin, FFile->pos(), origin == TSeekOrigin::End ? FFile->size() : 0);
    if (target != FFile->pos() && !FFile->seek(target))
        throw EOndaError(FPath + QStringLiteral(": ") + FFile->errorString());
    return target;
}

int64_t TFileStream::Size() {
    return FWriter ? FWriter->Size() : FFile->size();
}

void TFileStream::SetPermissions(unsigned permissions) {
    if (FWriter) FWriter->SetPermissions(permissions);
}

void TFileStream::Commit() {
    if (!FWriter) return;
    // When this raises, the writer is kept and the destructor drops it. After success it is gone,
    // so a second Commit() does nothing.
    FWriter->Commit();
    FWriter.reset(); // nothing left to drop
}
