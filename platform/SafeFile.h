#pragma once
// The one way a file is written (TFileStream in TMode::Create, WriteWholeFile): into a temporary
// file beside it, every write checked, the last bytes flushed, the file synced to the disk
// (fsync) and that checked too, and only then put in the file's place with one rename. A failure
// at any step leaves the old file byte for byte and nothing beside it, and raises EOndaError
// naming the file and the system's cause ("'/p/a.qmx': No space left on device").
//
// Where the system allows it the temporary file has no name until it is whole (O_TMPFILE), so
// that a program killed while it writes leaves nothing behind; elsewhere it is a hidden file
// beside the target, removed when the writing fails or is abandoned.

#include <QByteArray>
#include <QString>
#include <cstdint>

class TSafeFile {
public:
    // Opens the temporary file for path, or for the file a symbolic link at path leads to (the
    // link stays). The caller has checked the target (WriteProblem). Raises EOndaError.
    explicit TSafeFile(const QString& path);
    // An unfinished file is dropped.
    ~TSafeFile();
    TSafeFile(const TSafeFile&) = delete;
    TSafeFile& operator=(const TSafeFile&) = delete;

    // Raises EOndaError when the bytes cannot be written; every later call raises it again.
    void Write(const char* data, int64_t count);
    // Where the next bytes go; past the end leaves a gap of zeros once written.
    void Seek(int64_t position);
    int64_t Position() const { return FPosition; }
    int64_t Size() const { return FSize; }
    // The file takes exactly these permission bits (those of the file it replaces otherwise).
    void SetPermissions(unsigned permissions);
    // Flushes, syncs and puts the file in place; raises EOndaError, leaving the old file as it
    // was, when any step fails.
    void Commit();

private:
    void Flush();
    [[noreturn]] void Fail(int error);
    void Drop();

    QString FTarget;      // the file to replace
    QByteArray FTempName; // the temporary file's name once it has one
    int FHandle = -1;
    bool FUnnamed = false;
    bool FFailed = false;
    int FError = 0;
    QByteArray FBuffer;       // bytes not written yet
    int64_t FBufferStart = 0; // where they go
    int64_t FPosition = 0;
    int64_t FSize = 0;
};

// What tests may ask of the safe writer: the failure a full disk gives (ENOSPC) at the last
// write of every file it finishes, or at its fsync. A process also takes it from the
// environment variable ONDASCHEMA_TEST_WRITE_FAULT ("last-write" or "fsync") when it first
// writes a file, so that a test can ask it of a program it runs.
enum class TWriteFault { None, LastWrite, Sync };
void SetWriteFault(TWriteFault fault);
TWriteFault CurrentWriteFault();
// Whether the temporary file is made without a name where the system offers it (the default);
// tests turn it off to walk the way of a named temporary file that other systems take.
void SetUnnamedTemporaryFiles(bool use);
