/*
 * Parses a profile once into nested hashes and answers look-ups from them. FromFile gets the
 * bytes, FromBytes picks the decoding and Parse fills FSections. Names go through NameKey both
 * when stored and when looked up, which is what makes them match. Values are cleaned before they
 * are stored, so a look-up returns them as they are.
 */
#include "IniFile.h"

#include "Cp1252.h"
#include "FileAccess.h"
#include "OndaError.h"

namespace {

bool IsBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\v' || u == u'\f';
}

// The result is a view into s, so the text behind s must outlive it; a text of blanks alone gives
// an empty view.
QStringView Trim(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

// The order of the steps matters: blanks go before the marks are looked for, and no second trim
// follows, so blanks inside the marks survive. The length is limited last and so counts neither
// marks nor outer blanks.
QString CleanValue(QStringView raw) {
    const qsizetype nul = raw.indexOf(QChar(u'\0'));
    if (nul >= 0) raw = raw.first(nul);
    raw = Trim(raw);
    // A lone mark is no pair and stays part of the value, as do two marks of different kinds.
    if (raw.size() >= 2) {
        const QChar first = raw.front();
        if ((first == u'"' || first == u'\'') && raw.back() == first) raw = raw.sliced(1, raw.size() - 2);
    }
    if (raw.size() > TIniFile::MaxValueLength) {
        qsizetype length = TIniFile::MaxValueLength;
        // Never keep half of a surrogate pair.
        if (raw[length - 1].isHighSurrogate()) --length;
        raw = raw.first(length);
    }
    return raw.toString();
}

} // namespace

QStringView TIniFile::TrimBlanks(QStringView line) {
    return Trim(line);
}

QString TIniFile::NameKey(QStringView name) {
    return Trim(name).toString().toCaseFolded();
}

TIniFile TIniFile::FromBytes(const QByteArray& bytes) {
    TIniFile ini;
    if (bytes.size() > MaxFileSize) return ini;
    static const QByteArray utf8Bom("\xEF\xBB\xBF", 3);
    if (bytes.startsWith(utf8Bom))
        ini.Parse(QString::fromUtf8(bytes.constData() + utf8Bom.size(), bytes.size() - utf8Bom.size()));
    else
        ini.Parse(Cp1252::Decode(bytes));
    return ini;
}

TIniFile TIniFile::FromFile(const QString& path) {
    // Only a regular file: a FIFO or a device could block or never end.
    try {
        return FromBytes(ReadWholeFile(path, MaxFileSize));
    } catch (const EOndaError&) {
        return TIniFile();
    }
}

void TIniFile::Parse(const QString& text) {
    QHash<QString, QString>* section = nullptr;
    const QStringView all(text);
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype end = pos;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        const QStringView line = TrimBlanks(all.sliced(pos, end - pos));
        // Step over the line end: CR LF, LF or CR.
        pos = end;
        if (pos < all.size() && all[pos] == u'\r') ++pos;
        if (pos < all.size() && all[pos] == u'\n') ++pos;

        if (line.isEmpty()) continue;
        if (line.front() == u'[') {
            QStringView name = line.sliced(1);
            // Without a closing bracket the rest of the line is the name; text after the bracket
            // is ignored.
            const qsizetype close = name.indexOf(u']');
            if (close >= 0) name = name.first(close);
            // Adding a section may move the hash's values and void the old pointer, which this
            // same statement replaces. A repeated name finds the existing section, so its keys are
            // merged.
            section = &FSections[NameKey(name)];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before the first section and lines without "=" give no value.
        if (section == nullptr || eq < 0) continue;
        const QString key = NameKey(line.first(eq));
        if (!section->contains(key)) section->insert(key, CleanValue(line.sliced(eq + 1)));
    }
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    return ReadString(FindSection(section), key, defaultValue);
}

// The pointer leads into this object's hash, so it must not be used after the TIniFile is gone or
// changed.
const TIniFile::TSection* TIniFile::FindSection(const QString& name) const {
    if (FSections.isEmpty()) return nullptr;
    const auto s = FSections.constFind(NameKey(name));
    return s == FSections.cend() ? nullptr : &*s;
}

QString TIniFile::ReadString(const TSection* section, const QString& key, const QString& defaultValue) {
    if (section == nullptr) return defaultValue;
    const auto k = section->constFind(NameKey(key));
    return k == section->cend() ? defaultValue : *k;
}
