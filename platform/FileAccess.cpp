#include "FileAccess.h"

#include "OndaError.h"
#include "Stream.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

QString Quoted(const QString& path) {
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// Readies the room a large file is about to be read into: its whole pages are asked for as large
// pages where the system gives them on request, and made present in one call. Each small page
// would otherwise come with a fault of its own as the read first writes it, which costs more
// than the copy (a project of 17 MB: 4,300 faults, about 50 ms, against 5-10). Where the calls
// are missing or refused the pages come at their first touch, as before.
void ReadyRoom(char* room, qsizetype size) {
    constexpr std::uintptr_t Page = 4096;
    constexpr qsizetype WorthIt = qsizetype(1) << 20;
    if (size < WorthIt) return;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(room) + Page - 1) & ~(Page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(room) + std::uintptr_t(size)) & ~(Page - 1);
    if (to <= from) return;
    void* const start = reinterpret_cast<void*>(from);
#ifdef MADV_HUGEPAGE
    madvise(start, to - from, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(start, to - from, MADV_POPULATE_WRITE);
#endif
}

// Why the name cannot be given to the file system: text that the file system's encoding
// cannot hold (an unpaired surrogate) comes back as another name.
QString NameProblem(const QString& path) {
    if (path.isEmpty()) return QStringLiteral("no file name was given");
    if (QFile::decodeName(QFile::encodeName(path)) != path)
        return QStringLiteral("the name %1 cannot be represented in the file system's encoding (UTF-8)")
            .arg(Quoted(path));
    if (path.contains(QChar(0))) return QStringLiteral("the name %1 holds a NUL character").arg(Quoted(path));
    return {};
}

// The kind of a file that is no regular file, as words after "is".
QString KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO (named pipe)");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

QString NotRegular(const QString& path, mode_t mode) {
    return QStringLiteral("%1 is %2, not a regular file").arg(Quoted(path), KindOf(mode));
}

// stat() of the path (following links); errno is kept on failure.
bool StatOf(const QString& path, struct stat& info) {
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

QString SystemReason(const QString& path, int error) {
    return QStringLiteral("%1: %2").arg(Quoted(path), QString::fromLocal8Bit(std::strerror(error)));
}

// Why the folder of a file that is not there cannot hold it: there is no such folder, or it is
// no folder; empty when the folder is there.
QString FolderProblem(const QString& path) {
    const QString folder = QFileInfo(path).path();
    struct stat info {};
    if (!StatOf(folder, info))
        return errno == ENOENT || errno == ENOTDIR
                   ? QStringLiteral("there is no folder %1").arg(Quoted(folder))
                   : SystemReason(folder, errno);
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("%1 is not a folder").arg(Quoted(folder));
    return {};
}

constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// A size for a message: bytes, with the mebibytes or kibibytes where it is a whole number of them.
QString SizeText(int64_t bytes) {
    if (bytes >= (int64_t(1) << 20) && bytes % (int64_t(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// What a reader of files of at most maxBytes reads, for a refusal.
QString ReadLimit(int64_t maxBytes) {
    return QStringLiteral("only a regular file of at most %1 is read as a file of its kind").arg(SizeText(maxBytes));
}

} // namespace

bool IsRepresentableName(const QByteArray& raw) {
    return QFile::encodeName(QFile::decodeName(raw)) == raw;
}

QString EscapedName(const QByteArray& raw) {
    QString text;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return text;
}

QString UnrepresentableName(const QByteArray& raw) {
    if (IsRepresentableName(raw)) return {};
    return QStringLiteral("'%1' is not valid UTF-8, the file system's encoding: as a file name it would name "
                          "another file")
        .arg(EscapedName(raw));
}

QString ReadProblem(const QString& path, int64_t maxBytes) {
    if (QString name = NameProblem(path); !name.isEmpty()) return name;
    struct stat info {};
    if (!StatOf(path, info)) {
        if (errno != ENOENT && errno != ENOTDIR) return SystemReason(path, errno);
        const QString folder = FolderProblem(path);
        return QStringLiteral("%1 does not exist").arg(Quoted(path)) +
               (folder.isEmpty() ? QString() : QStringLiteral(": ") + folder);
    }
    // A stream without end (a device, a FIFO) is never read: the refusal names the limit.
    if (!S_ISREG(info.st_mode))
        return NotRegular(path, info.st_mode) +
               (maxBytes < std::numeric_limits<int64_t>::max() ? QStringLiteral(" (") + ReadLimit(maxBytes) + QLatin1Char(')')
                                                               : QString());
    if (int64_t(info.st_size) > maxBytes)
        return QStringLiteral("%1 has %2 bytes, more than the %3 a file of its kind may have (%4)")
            .arg(Quoted(path))
            .arg(int64_t(info.st_size))
            .arg(maxBytes)
            .arg(SizeText(maxBytes));
    return {};
}

QString WriteProblem(const QString& path) {
    if (QString name = NameProblem(path); !name.isEmpty()) return name;
    struct stat info {};
    if (!StatOf(path, info)) {
        // A new file: its folder must be there (other failures are the opening's to tell).
        if (errno != ENOENT && errno != ENOTDIR) return {};
        const QString folder = FolderProblem(path);
        return folder.isEmpty() ? QString()
                                : QStringLiteral("%1 cannot be created: %2").arg(Quoted(path), folder);
    }
    if (!S_ISREG(info.st_mode)) return NotRegular(path, info.st_mode);
    if ((info.st_mode & AnyWriteBit) == 0) return QStringLiteral("%1 is read-only").arg(Quoted(path));
    return {};
}

bool IsReadOnlyFile(const QString& path) {
    struct stat info {};
    return NameProblem(path).isEmpty() && StatOf(path, info) && S_ISREG(info.st_mode) &&
           (info.st_mode & AnyWriteBit) == 0;
}

QByteArray ReadWholeFile(const QString& path, int64_t maxBytes) {
    if (const QString problem = ReadProblem(path, maxBytes); !problem.isEmpty()) throw EOndaError(problem);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EOndaError(Quoted(path) + QStringLiteral(": ") + file.errorString());
    const auto tooLarge = [&] {
        return EOndaError(QStringLiteral("%1 has more than the %2 bytes a file of its kind may have")
                              .arg(Quoted(path))
                              .arg(maxBytes));
    };
    // Read straight into the array, sized as the file is; a file that grows meanwhile gets more
    // room as it is read, within the limit.
    QByteArray bytes;
    qsizetype size = 0;
    qsizetype room = qsizetype(std::clamp<int64_t>(file.size(), 0, maxBytes)) + 1;
    for (;;) {
        if (bytes.size() < room) {
            bytes.resize(room);
            ReadyRoom(bytes.data() + size, room - size);
        }
        const qint64 n = file.read(bytes.data() + size, room - size);
        if (n < 0) throw EOndaError(Quoted(path) + QStringLiteral(": ") + file.errorString());
        if (n == 0) break;
        size += qsizetype(n);
        if (int64_t(size) > maxBytes) throw tooLarge();
        if (size == room) room = qsizetype(std::min<int64_t>(int64_t(room) * 2, maxBytes + 1));
    }
    bytes.truncate(size);
    return bytes;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
    TFileStream file(path, TFileStream::TMode::Create);
    file.WriteBuffer(bytes.constData(), bytes.size());
    file.Commit();
}

void WriteWholeFile(const QString& path, const QByteArray& bytes, unsigned permissions) {
    TFileStream file(path, TFileStream::TMode::Create);
    file.SetPermissions(permissions);
    file.WriteBuffer(bytes.constData(), bytes.size());
    file.Commit();
}
