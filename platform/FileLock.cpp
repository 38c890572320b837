/*
 * Takes, converts and drops flock() locks through a file descriptor that the object owns. Acquire
 * first lets go of what was held, then opens the file, and stores the descriptor and path only
 * once the lock is granted, so a failed attempt leaves nothing held. Downgrade and Release work on
 * the stored descriptor, where -1 stands for no lock.
 */
#include "FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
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

bool TFileLock::Acquire(const QString& path, TMode mode, int waitMilliseconds) {
    Release();
    const bool exclusive = mode == TMode::Exclusive;
    const QByteArray name = QFile::encodeName(path);
    // Never blocks opening a FIFO or a device that is no file of ours.
    const int handle = Retrying(
        [&] { return ::open(name.constData(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK); });
    if (handle < 0) return false;
    const auto tryLock = [&] {
        return Retrying([&] { return ::flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); }) == 0;
    };
    bool locked = !exclusive || HasWritePermission(handle);
    if (locked) {
        QDeadlineTimer deadline(std::max(0, waitMilliseconds));
        // The lock is tried before the deadline is looked at, so a wait of 0 still makes one
        // attempt. An error other than EWOULDBLOCK ends the loop at once.
        while (!(locked = tryLock()) && errno == EWOULDBLOCK && !deadline.hasExpired())
            QThread::msleep(10);
    }
    if (!locked) {
        ::close(handle);
        return false;
    }
    FHandle = handle;
    FPath = path;
    return true;
}

bool TFileLock::Downgrade() {
    if (FHandle < 0) return false;
    // flock() drops the old lock before it takes the new one, so after a failure here the
    // exclusive lock is gone too.
    if (Retrying([&] { return ::flock(FHandle, LOCK_SH | LOCK_NB); }) == 0) return true;
    Release();
    return false;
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
