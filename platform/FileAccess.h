#pragma once
// Checks made on a file before the program reads or writes it, each answering with its reason
// in words, and whole-file reads and writes built on them.
//
// A file is read only when it is a regular file no larger than what a file of its kind may
// hold (each format states its limit), so that a device, a FIFO or a huge file is refused
// before a byte is read. A file is written only where a regular file may take its place: an
// existing target that is a device, a FIFO, a socket or a folder, or a file without any write
// permission bit (a read-only file stays read-only even for the super-user), is refused and
// left untouched, as is a name in a folder that does not exist.
//
// Reasons name what they speak of ("'/tmp/a' is a FIFO, not a regular file"); they are empty
// when nothing is in the way.

#include <QByteArray>
#include <QString>
#include <cstdint>

// Whether the bytes of a name given to the program (a command-line argument) name the same
// file once decoded into text: false for bytes that are not valid in the file system's
// encoding (UTF-8), which Qt would turn into U+FFFD, a different name.
bool IsRepresentableName(const QByteArray& raw);
// The bytes of a name as text for a message: printable ASCII as it stands, every other byte
// as \xHH.
QString EscapedName(const QByteArray& raw);
// Why a name given to the program cannot be used as a file name: its bytes are not valid in the
// file system's encoding ("'p\xff' is not valid UTF-8, ..."); empty when it can.
QString UnrepresentableName(const QByteArray& raw);

// Why the file cannot be read as a file of at most maxBytes bytes.
QString ReadProblem(const QString& path, int64_t maxBytes);
// Why a file cannot be written at path.
QString WriteProblem(const QString& path);
// Whether the reason of WriteProblem is a read-only file (rather than a missing folder, a
// special file or a name that cannot be represented).
bool IsReadOnlyFile(const QString& path);

// The whole file; raises EOndaError with the reason (ReadProblem, or what went wrong while
// reading) when it cannot be read. Never more than maxBytes are read, even from a file that
// grows meanwhile.
QByteArray ReadWholeFile(const QString& path, int64_t maxBytes);
// Writes the bytes as the file, through a temporary file that takes its place only when
// whole (TFileStream); raises EOndaError with the reason when it cannot.
void WriteWholeFile(const QString& path, const QByteArray& bytes);
// The same, the file taking exactly these permission bits (0600: readable by the user only)
// whatever those of the file it replaces.
void WriteWholeFile(const QString& path, const QByteArray& bytes, unsigned permissions);
