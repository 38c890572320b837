/*
 * Edits a profile as a list of text lines, so that comments, blank lines and other lines it does
 * not touch keep their text and order. FromFile and FromBytes fill FLines and note the encoding in
 * FUtf8 or a failure in FReadProblem. WriteString and EraseSection then change the lines in
 * memory, and only SaveToFile writes to disk. Section and key lines are recognised by TIniFile's
 * own trimming and name keys, so both classes find the same entries.
 */
#include "IniFileWriter.h"

#include "Cp1252.h"
#include "FileAccess.h"
#include "OndaError.h"

#include <QFileInfo>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Asks the reader's own trimming, so that both sides agree on what a blank is.
bool IsTrimmedBlank(QChar c) {
    return TIniFile::TrimBlanks(QStringView(&c, 1)).isEmpty();
}

// Line ends and NUL characters cannot stand in a value line.
QString OneLine(const QString& text) {
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ').remove(QChar(u'\0'));
    return line;
}

// Adds marks only where the reader would take something away: blanks at either end or marks of the
// value's own. The value 'a' with its single marks is written as "'a'" and reads back with them; a
// plain a b is written as it is.
QString ValueText(const QString& value) {
    const QString line = OneLine(value);
    if (line.isEmpty()) return line;
    const QChar first = line.front();
    const QChar last = line.back();
    const bool needsQuotes = IsTrimmedBlank(first) || IsTrimmedBlank(last) || first == u'"' || first == u'\'' ||
                             last == u'"' || last == u'\'';
    // The reader takes one pair of enclosing marks away, whatever lies between them.
    return needsQuotes ? u'"' + line + u'"' : line;
}

} // namespace

TIniFileWriter TIniFileWriter::FromBytes(const QByteArray& bytes) {
    TIniFileWriter writer;
    if (bytes.size() > TIniFile::MaxFileSize) {
        // The writer stays empty but remembers why, which makes SaveToFile refuse to replace a
        // file whose content was not taken in.
        writer.FReadProblem = QStringLiteral("the profile has more than %1 bytes").arg(TIniFile::MaxFileSize);
        return writer;
    }
    QString text;
    if (bytes.startsWith(kUtf8Bom)) {
        writer.FUtf8 = true;
        text = QString::fromUtf8(bytes.constData() + kUtf8Bom.size(), bytes.size() - kUtf8Bom.size());
    } else {
        text = Cp1252::Decode(bytes);
    }
    // The reader's line ends: CR LF, LF or CR.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // ToBytes ends each line with LF; if the last line end stayed, every load and save would add
    // an empty line.
    if (text.endsWith(u'\n')) text.chop(1);
    if (!text.isEmpty()) writer.FLines = text.split(u'\n');
    return writer;
}

TIniFileWriter TIniFileWriter::FromFile(const QString& path) {
    // A missing file gives an empty profile without a problem noted, so saving can create it.
    if (!QFileInfo::exists(path)) return TIniFileWriter();
    try {
        return FromBytes(ReadWholeFile(path, TIniFile::MaxFileSize));
    } catch (const EOndaError& error) {
        TIniFileWriter writer;
        writer.FReadProblem = error.Message();
        return writer;
    }
}

bool TIniFileWriter::SectionOf(const QString& line, QString& name) {
    const QStringView trimmed = TIniFile::TrimBlanks(line);
    if (trimmed.isEmpty() || trimmed.front() != u'[') return false;
    QStringView inner = trimmed.sliced(1);
    const qsizetype close = inner.indexOf(u']');
    if (close >= 0) inner = inner.first(close);
    name = TIniFile::NameKey(inner);
    return true;
}

bool TIniFileWriter::KeyOf(const QString& line, QString& key) {
    const QStringView trimmed = TIniFile::TrimBlanks(line);
    const qsizetype eq = trimmed.indexOf(u'=');
    if (trimmed.isEmpty() || eq < 0) return false;
    key = TIniFile::NameKey(trimmed.first(eq));
    return true;
}

// Replaces the first line with this key in any occurrence of the section; failing that, inserts a
// line into the first occurrence, and failing that, appends a new section. The first match is the
// one to change because the reader takes the first value of a key.
void TIniFileWriter::WriteString(const QString& section, const QString& key, const QString& value) {
    const QStringView keyName = TIniFile::TrimBlanks(key);
    // A closing bracket would end the name early when read back, and a line end would split the
    // header line.
    if (section.contains(u']') || OneLine(section) != section)
        throw EOndaError(QStringLiteral("The section name \"%1\" cannot be written to a profile.").arg(section));
    // An equals sign would cut the key short, and a leading bracket would turn the line into a
    // section header.
    if (key.contains(u'=') || OneLine(key) != key || (!keyName.isEmpty() && keyName.front() == u'['))
        throw EOndaError(QStringLiteral("The key name \"%1\" cannot be written to a profile.").arg(key));
    const QString sectionKey = TIniFile::NameKey(section);
    const QString wantedKey = TIniFile::NameKey(key);
    const QString line = key + u'=' + ValueText(value);

    bool inSection = false;
    qsizetype insertAt = -1; // after the last value line of the section's first occurrence
    bool firstOccurrence = false;
    bool seenSection = false;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        QString name;
        if (SectionOf(FLines[i], name)) {
            inSection = name == sectionKey;
            firstOccurrence = inSection && !seenSection;
            if (firstOccurrence) {
                seenSection = true;
                // Until a value line follows, a new line goes directly below the header.
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        QString lineKey;
        if (KeyOf(FLines[i], lineKey)) {
            if (lineKey == wantedKey) {
                FLines[i] = line;
                return;
            }
            // Blank lines and comments without an equals sign do not move the point. With the
            // header at index 3, values at 4 and 5 and a blank line at 6, the new line goes in at
            // 6, before the blank one.
            if (firstOccurrence) insertAt = i + 1;
        }
    }
    if (insertAt >= 0) {
        FLines.insert(insertAt, line);
        return;
    }
    // Sets the new section off with one empty line, unless the text is empty or already ends with
    // a blank line.
    if (!FLines.isEmpty() && !TIniFile::TrimBlanks(FLines.back()).isEmpty()) FLines.append(QString());
    FLines.append(u'[' + section + u']');
    FLines.append(line);
}

// Removes every occurrence of the section, each from its header up to the next header, comments
// between them included. Lines before the first header are kept, since erasing starts as false.
void TIniFileWriter::EraseSection(const QString& section) {
    const QString sectionKey = TIniFile::NameKey(section);
    QStringList kept;
    bool erasing = false;
    for (const QString& line : std::as_const(FLines)) {
        QString name;
        if (SectionOf(line, name)) erasing = name == sectionKey;
        if (!erasing) kept.append(line);
    }
    FLines = std::move(kept);
}

QByteArray TIniFileWriter::ToBytes() const {
    QString text;
    for (const QString& line : FLines)
        text += line + u'\n';
    if (FUtf8) return kUtf8Bom + text.toUtf8();
    // Byte for byte as read: NUL characters of the lines kept stay (Cp1252::Encode drops them).
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = char(Cp1252::FromUnicode(text[i]));
    return bytes;
}

void TIniFileWriter::SaveToFile(const QString& path) const {
    if (!FReadProblem.isEmpty())
        throw EOndaError(QStringLiteral("The profile %1 was not changed: %2").arg(path, FReadProblem));
    WriteWholeFile(path, ToBytes());
}
