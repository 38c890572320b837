#pragma once
// Changes a profile (INI) file that TIniFile reads: sets a key's value, removes a section, and
// writes the file back whole through an atomic save. Every other line (comments, blank lines,
// keys it was not asked to change) stays as it stood, and the names are matched by TIniFile's
// rules, so that what is written is what TIniFile reads back:
//   - a key is set where TIniFile finds it (its first occurrence in the section, which may
//     appear more than once); a new key goes after the section's last value line, a new
//     section at the end of the file;
//   - a value that begins or ends with a blank or a quotation mark is written in double
//     quotation marks; line ends inside a value become blanks;
//   - section names holding "]" and key names holding "=" cannot be written (EOndaError).
// The file keeps its encoding: UTF-8 when it began with the UTF-8 byte-order mark, else
// Windows-1252.

#include "IniFile.h"

#include <QString>
#include <QStringList>

class TIniFileWriter {
public:
    // An empty profile.
    TIniFileWriter() = default;
    static TIniFileWriter FromBytes(const QByteArray& bytes);
    // The file's profile; a missing file gives an empty one. A file that exists but cannot be
    // read (or is larger than TIniFile::MaxFileSize) also gives an empty one, which SaveToFile
    // then refuses to write over it.
    static TIniFileWriter FromFile(const QString& path);

    void WriteString(const QString& section, const QString& key, const QString& value);
    // Removes every line of the section (all its occurrences) and its header.
    void EraseSection(const QString& section);

    QByteArray ToBytes() const;
    // What TIniFile reads of the profile as it now stands.
    TIniFile Reader() const { return TIniFile::FromBytes(ToBytes()); }
    // Writes the profile as the file (atomically); raises EOndaError when it cannot, or when
    // the file it was read from could not be read (writing would destroy it).
    void SaveToFile(const QString& path) const;

private:
    // The line's section name key when it opens a section.
    static bool SectionOf(const QString& line, QString& name);
    // The line's key name key when it holds a value.
    static bool KeyOf(const QString& line, QString& key);

    QStringList FLines;
    bool FUtf8 = false;
    QString FReadProblem;
};
