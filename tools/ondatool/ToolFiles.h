#pragma once
// What the tool's commands share over files: the largest file of each kind the tool reads
// itself (the program's formats state their own limits beside their readers; the catalogue
// source's is in CatalogueSource.h), whole-file
// reads and PNG writes that print one line naming the cause when they fail.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextStream>
#include <cstdint>

// A network description (calc).
constexpr int64_t MaxNetworkDescriptionBytes = int64_t(16) << 20;
// The JSON data that fills a form (form --data).
constexpr int64_t MaxFormDataBytes = int64_t(1) << 20;
// A tagged-field file dumped field by field (stream-dump).
constexpr int64_t MaxDumpedBytes = int64_t(64) << 20;

// The file's bytes, at most maxBytes; false, with "COMMAND: cannot read PATH: REASON" on err,
// when it cannot be read.
bool ReadToolFile(const QString& command, const QString& path, int64_t maxBytes, QByteArray& bytes,
                  QTextStream& err);
// Writes the image as a PNG file through the one safe write path (WriteWholeFile), replacing a
// file there whole; raises EOndaError with the reason when it cannot.
void WritePng(const QString& path, const QImage& image);
// Writes the image as a PNG file, replacing a file there whole; false, with
// "COMMAND: cannot write PATH: REASON" on err, when it cannot.
bool WritePngFile(const QString& command, const QString& path, const QImage& image, QTextStream& err);
