#include "FileLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Retries a system call interrupted by a signal.
template <class TCall> int Retrying(TCall&& call) {
    int result = 0;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

bool HasWritePermission(int handle) {
    struct stat info {};
    if (fstat(handle, &info) != 0) return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

TFileLock::~TFileLock() {
    Release();
}

bool TFileLock::Acquire(const QString& path, TMode mode) {
    Release();
    const bool exclusive = mode == TMode::Exclusive;
    const QByteArray name = QFile::encodeName(path);
    const int handle =
        Retrying([&] { return ::open(name.constData(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC); });
    if (handle < 0) return false;
    const bool locked =
        (!exclusive || HasWritePermission(handle)) &&
        Retrying([&] { return ::flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); }) == 0;
    if (!locked) {
        ::close(handle);
        return false;
    }
    FHandle = handle;
    FPath = path;
    return true;
}

bool TFileLock::Release() {
    if (FHandle < 0) return false;
    // Closing the file drops its lock.
    ::close(FHandle);
    FHandle = -1;
    FPath.clear();
    return true;
}

bool TFileLock::CanLockExclusively(const QString& path) {
    TFileLock test;
    return test.Acquire(path, TMode::Exclusive);
}
