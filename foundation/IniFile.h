#pragma once
// A read-only profile (INI) file: "[section]" lines open a section, "key=value" lines give
// values. Read by the classic profile rules:
//   - section and key names match without regard to case and to blanks around them;
//   - the value is the text after the first "=", with the blanks around it removed and one
//     pair of enclosing double or single quotation marks removed, cut at 2047 characters
//     (and at a NUL character, as a C string would be);
//   - a missing section or key gives the caller's default; a key present with an empty value
//     gives the empty text.
// A section that appears more than once is one section; the first value of a key wins.
// The bytes are Windows-1252, or UTF-8 when the file starts with the UTF-8 byte-order mark.
// A file that is missing, not a regular file, unreadable or larger than MaxFileSize reads as
// an empty profile, so every look-up gives its default.

#include <QByteArray>
#include <QHash>
#include <QString>

class TIniFile {
public:
    // Longest value returned, in characters.
    static constexpr qsizetype MaxValueLength = 2047;
    // Largest file (in bytes) that is read at all; a larger one is taken as missing.
    static constexpr qsizetype MaxFileSize = 1024 * 1024;

    // An empty profile: every look-up gives its default.
    TIniFile() = default;

    static TIniFile FromBytes(const QByteArray& bytes);
    static TIniFile FromFile(const QString& path);

    // The value of key in section, or defaultValue when the section or the key is missing.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;

    // For reading many keys of one section: the section looked up once (nullptr when the file
    // has none of that name), then its keys.
    using TSection = QHash<QString, QString>;
    const TSection* FindSection(const QString& name) const;
    static QString ReadString(const TSection* section, const QString& key, const QString& defaultValue);

    // Number of distinct sections read.
    qsizetype SectionCount() const { return FSections.size(); }

    // The line without the blanks (space, tab, vertical tab, form feed) around it.
    static QStringView TrimBlanks(QStringView line);
    // What a section or key name is matched by.
    static QString NameKey(QStringView name);

private:
    void Parse(const QString& text);

    // Section name key -> (key name key -> value).
    QHash<QString, QHash<QString, QString>> FSections;
};
