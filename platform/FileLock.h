#pragma once
// Advisory locks on files, so that two instances of the program do not both write one file.
//
// A reader holds a shared lock on the file while it reads it, and an open project holds one on
// its file: others may read the file and hold shared locks too, but nobody takes it
// exclusively while it is held. A writer holds the exclusive lock while it writes. Before a
// file is opened for editing, the program takes the exclusive lock for a moment: that fails
// while another instance holds the file, and for a file that may not be written.
//
// The locks are flock() locks: they belong to one open file, so two lock objects conflict
// even inside one process, and a lock goes away with its holder (closed, or the process ended).
// Programs that take no lock are not kept from the file.

#include <QString>

class TFileLock {
public:
    enum class TMode {
        // Held while a file is open: shared with other shared holders.
        Shared,
        // Conflicts with every other holder; the file must be writable.
        Exclusive
    };

    TFileLock() = default;
    // Releases the lock.
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Opens the file (for reading; for reading and writing with Exclusive) and takes the lock,
    // waiting up to waitMilliseconds while another holder's lock conflicts (0: not at all). A
    // lock held before is released first. False, with nothing held, when the file cannot be
    // opened so, when another holder's lock still conflicts, or, with Exclusive, when no write
    // permission at all is set on the file (a read-only file stays read-only even for a user
    // whom the system would let write it).
    bool Acquire(const QString& path, TMode mode, int waitMilliseconds = 0);
    // Turns the exclusive lock held into a shared one. The change is not atomic: false, with
    // nothing held, when another holder took the file in between.
    bool Downgrade();
    // Releases the lock and closes the file; true when a lock was held.
    bool Release();
    bool IsHeld() const { return FHandle >= 0; }
    // The file of the lock held; empty when none is held.
    const QString& Path() const { return FPath; }

    // Whether the file could be locked exclusively now; the lock taken for the test is released
    // at once.
    static bool CanLockExclusively(const QString& path);

private:
    int FHandle = -1;
    QString FPath;
};
