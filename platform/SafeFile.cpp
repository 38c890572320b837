#include "SafeFile.h"

#include "OndaError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Bytes gathered before they are written.
constexpr qsizetype BufferBytes = 64 * 1024;

std::atomic<int> Fault{-1}; // -1: not yet read from the environment
std::atomic<bool> UnnamedFiles{true};

TWriteFault FaultFromEnvironment() {
    const QByteArray asked = qgetenv("ONDASCHEMA_TEST_WRITE_FAULT");
    if (asked == "last-write") return TWriteFault::LastWrite;
    if (asked == "fsync") return TWriteFault::Sync;
    return TWriteFault::None;
}

// The file a write to path replaces: the one a symbolic link leads to, the link itself staying.
QString TargetOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

QByteArray FolderOf(const QString& path) {
    return QFile::encodeName(QFileInfo(path).path());
}

// A name for the temporary file beside the target that no file has yet (the target's own name
// cut where it would make the name too long for the file system).
QByteArray TempNameFor(const QString& target) {
    const QFileInfo info(target);
    return QFile::encodeName(info.path()) + "/." + QFile::encodeName(info.fileName()).left(200) + '.' +
           QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36) + ".part";
}

// Whether the system can give a file a name after it was made without one: linking it through
// its descriptor's entry under /proc.
bool CanNameUnnamedFiles() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

int OpenUnnamed(const QByteArray& folder) {
#ifdef O_TMPFILE
    if (!UnnamedFiles || !CanNameUnnamedFiles()) return -1;
    int handle = -1;
    do
        handle = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    while (handle < 0 && errno == EINTR);
    return handle;
#else
    Q_UNUSED(folder);
    errno = EOPNOTSUPP;
    return -1;
#endif
}

} // namespace

void SetWriteFault(TWriteFault fault) {
    Fault = int(fault);
}

void SetUnnamedTemporaryFiles(bool use) {
    UnnamedFiles = use;
}

TWriteFault CurrentWriteFault() {
    int fault = Fault.load();
    if (fault < 0) {
        fault = int(FaultFromEnvironment());
        int unread = -1;
        if (!Fault.compare_exchange_strong(unread, fault)) fault = unread;
    }
    return TWriteFault(fault);
}

TSafeFile::TSafeFile(const QString& path) : FTarget(TargetOf(path)) {
    FHandle = OpenUnnamed(FolderOf(FTarget));
    FUnnamed = FHandle >= 0;
    // Where the file system offers no unnamed files, a named one; it tells the cause of any
    // other failure again.
    if (!FUnnamed) {
        for (int attempt = 0; attempt < 100 && FHandle < 0; ++attempt) {
            FTempName = TempNameFor(FTarget);
            FHandle = ::open(FTempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FHandle < 0 && errno != EEXIST && errno != EINTR) break;
        }
        if (FHandle < 0) FTempName.clear();
    }
    if (FHandle < 0) Fail(errno);
    // The new file takes the permission bits of the one it replaces, exactly.
    struct stat old {};
    if (::stat(QFile::encodeName(FTarget).constData(), &old) == 0 &&
        ::fchmod(FHandle, old.st_mode & 07777) != 0)
        Fail(errno);
    FBuffer.reserve(BufferBytes);
}

TSafeFile::~TSafeFile() {
    Drop();
}

void TSafeFile::Drop() {
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    if (!FTempName.isEmpty()) {
        ::unlink(FTempName.constData());
        FTempName.clear();
    }
    FBuffer.clear();
}

void TSafeFile::Fail(int error) {
    if (!FFailed) {
        FFailed = true;
        FError = error != 0 ? error : EIO;
        Drop();
    }
    throw EOndaError(QStringLiteral("'%1': %2").arg(FTarget, QString::fromLocal8Bit(std::strerror(FError))));
}

void TSafeFile::Flush() {
    const char* data = FBuffer.constData();
    int64_t left = FBuffer.size();
    int64_t at = FBufferStart;
    while (left > 0) {
        const ssize_t n = ::pwrite(FHandle, data, size_t(left), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        // A regular file takes at least one byte or says why not; nothing taken is a full disk.
        if (n <= 0) Fail(n == 0 ? ENOSPC : errno);
        data += n;
        at += n;
        left -= n;
    }
    FBuffer.clear();
    FBufferStart = at;
}

void TSafeFile::Write(const char* data, int64_t count) {
    if (FFailed) Fail(FError);
    if (count <= 0) return;
    if (FPosition != FBufferStart + FBuffer.size()) {
        Flush();
        FBufferStart = FPosition;
    }
    if (FBuffer.size() + count > BufferBytes) {
        Flush();
        if (count >= BufferBytes) {
            // A large piece goes straight to the file.
            FBuffer = QByteArray::fromRawData(data, qsizetype(count));
            Flush();
            FBuffer = QByteArray();
            FBuffer.reserve(BufferBytes);
            FPosition += count;
            FBufferStart = FPosition;
            FSize = std::max(FSize, FPosition);
            return;
        }
    }
    FBuffer.append(data, qsizetype(count));
    FPosition += count;
    FSize = std::max(FSize, FPosition);
}

void TSafeFile::Seek(int64_t position) {
    if (FFailed) Fail(FError);
    FPosition = std::max<int64_t>(0, position);
}

void TSafeFile::SetPermissions(unsigned permissions) {
    if (FFailed) Fail(FError);
    if (::fchmod(FHandle, permissions & 07777) != 0) Fail(errno);
}

void TSafeFile::Commit() {
    if (FFailed) Fail(FError);
    const TWriteFault fault = CurrentWriteFault();
    if (fault == TWriteFault::LastWrite) Fail(ENOSPC);
    Flush();
    if (fault == TWriteFault::Sync) Fail(ENOSPC);
    int synced = -1;
    do
        synced = ::fsync(FHandle);
    while (synced != 0 && errno == EINTR);
    if (synced != 0) Fail(errno);
    if (FUnnamed) {
        // The whole file gets a name beside the target, then takes its place.
        const QByteArray entry = "/proc/self/fd/" + QByteArray::number(FHandle);
        for (int attempt = 0; attempt < 100 && FTempName.isEmpty(); ++attempt) {
            const QByteArray name = TempNameFor(FTarget);
            if (::linkat(AT_FDCWD, entry.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                FTempName = name;
            else if (errno != EEXIST)
                Fail(errno);
        }
        if (FTempName.isEmpty()) Fail(EEXIST);
    }
    const int handle = std::exchange(FHandle, -1);
    if (::close(handle) != 0 && errno != EINTR) Fail(errno);
    if (::rename(FTempName.constData(), QFile::encodeName(FTarget).constData()) != 0) Fail(errno);
    FTempName.clear();
    // The new name on the disk too, where the folder lets itself be synced.
    const int folder = ::open(FolderOf(FTarget).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
