#pragma once
// Byte streams: the interface every reader and writer of our files works on, with a memory
// stream and a file stream. Positions and sizes are 64-bit.

#include "OndaError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QFileDevice;
class TSafeFile;

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to count bytes; returns how many were read (fewer only at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes count bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position; returns the new position. Raises EOndaError where not allowed.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    // Reads up to and past the next zero byte, appending the bytes before it to bytes; false when
    // the stream ends first (what was there appended). Streams that hold a buffer look for the
    // zero in it instead of reading a byte at a time.
    virtual bool ReadUpToZero(QByteArray& bytes);

    // The stream's bytes when it holds them all in memory (its position indexes them), so that
    // a reader may look ahead without reading; nullptr for other streams.
    virtual const QByteArray* HeldBytes() const { return nullptr; }

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
    virtual int64_t Size();

    // Reads exactly count bytes or raises EStreamError.
    void ReadBuffer(void* buffer, int64_t count);
    // Writes exactly count bytes or raises EOndaError.
    void WriteBuffer(const void* buffer, int64_t count);
};

// The zero-ended text at the position of a stream that holds its bytes (HeldBytes): where it
// starts (a position past the end counts as the end), its first byte, its length without the
// zero, and whether a zero ends it before the stream does. The stream does not move.
struct THeldText {
    int64_t At = 0;
    const char* Start = nullptr;
    qsizetype Length = 0;
    bool Terminated = false;
};
// Nothing for a stream that does not hold its bytes.
std::optional<THeldText> HeldTextAt(TStream& stream);

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray bytes) : FData(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FData.size(); }
    const QByteArray* HeldBytes() const override { return &FData; }

    void Clear();
    void SetSize(int64_t size);
    const QByteArray& Bytes() const { return FData; }
    QByteArray& Bytes() { return FData; }
    const char* Memory() const { return FData.constData(); }

private:
    QByteArray FData;
    int64_t FPosition = 0;
};

// A stream over a file. Files opened for writing are written to a temporary file in the
// same folder and take the place of the original only on Commit(), once every byte was
// written and synced to the disk: a failed or abandoned save leaves the old file whole, byte
// for byte, and nothing beside it; a file replaced keeps its permission bits (TSafeFile,
// SafeFile.h).
class TFileStream : public TStream {
public:
    enum class TMode { Read, Create };
    // No limit on the size of a file read (for files read piece by piece).
    static constexpr int64_t AnySize = INT64_MAX;
    // Raises EOndaError (with the path and the reason) when the file cannot be opened: read,
    // anything but a regular file of at most maxBytes bytes (a reader of a file format gives
    // the format's limit); created, a target that WriteProblem (FileAccess.h) refuses.
    TFileStream(const QString& path, TMode mode, int64_t maxBytes = AnySize);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    // Raises EOndaError naming the file and the system's cause ("No space left on device") when
    // the bytes cannot be written.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;

    // Gives a file opened with TMode::Create exactly these permission bits (0600 for a file only
    // the user may read) instead of those of the file it replaces; raises EOndaError when the
    // system refuses.
    void SetPermissions(unsigned permissions);
    // Finishes a file opened with TMode::Create: the last bytes written and synced to the disk,
    // then the file put in place. Raises EOndaError naming the file and the system's cause when
    // any step fails; the old file is then as it was and the temporary file gone.
    void Commit();
    const QString& FileName() const { return FPath; }

private:
    QString FPath;
    std::unique_ptr<QFileDevice> FFile; // read
    std::unique_ptr<TSafeFile> FWriter; // created
};
