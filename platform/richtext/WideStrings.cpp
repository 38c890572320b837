/*
 * Builds the shared list operations from a few primitives that a descendant supplies, so an edit
 * here comes down to Insert, Delete, Clear and PutObject. Loading runs from bytes through
 * DecodeWideText to SetTextStr, which splits the text and adds line by line; saving goes the other
 * way through GetTextStr and WideBytes. Compound edits open an update block, and because blocks
 * nest by a count, SetUpdateState is told only of the outermost one. The in-memory list keeps
 * strings and objects in two parallel lists that must stay equally long.
 */
#include "WideStrings.h"

#include "CodePages.h"
#include "FileAccess.h"
#include "Stream.h"

#include <QCollator>

TWideStrings::TWideStrings() : FLanguage(uint16_t(UserDefaultLocaleId())) {}

// With PutObject below, which drops its argument, this lets a descendant without objects use
// AddObject, Put and Move unchanged.
void* TWideStrings::GetObject(int) const {
    return nullptr;
}

// The last string gets its CR LF too. That keeps an empty list (no text) apart from a list of one
// empty string (a lone CR LF). A string that itself holds a line break reads back as several
// lines.
QString TWideStrings::GetTextStr() const {
    QString text;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        text += Get(i);
        text += QLatin1String("\r\n");
    }
    return text;
}

void TWideStrings::Put(int index, const QString& s) {
    TWideUpdateBlock block(*this);
    // Fetched first, since Delete takes the object away with the string.
    void* object = GetObject(index);
    Delete(index);
    Insert(index, s);
    PutObject(index, object);
}

void TWideStrings::PutObject(int, void*) {}

void TWideStrings::SetCapacity(int) {}

void TWideStrings::SetTextStr(const QString& text) {
    TWideUpdateBlock block(*this);
    Clear();
    for (const QString& line : SplitWideText(text))
        Add(line);
}

void TWideStrings::SetUpdateState(bool) {}

void TWideStrings::SetLanguage(uint16_t value) {
    FLanguage = value;
}

uint16_t TWideStrings::GetLanguage() const {
    return FLanguage;
}

// The new string's index is the count before the insertion.
int TWideStrings::Add(const QString& s) {
    const int index = GetCount();
    Insert(index, s);
    return index;
}

int TWideStrings::AddObject(const QString& s, void* object) {
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

void TWideStrings::AddStrings(const TWideStrings& source) {
    TWideUpdateBlock block(*this);
    // A list added to itself adds what it held before.
    const int count = source.GetCount();
    for (int i = 0; i < count; ++i)
        AddObject(source.Get(i), source.GetObject(i));
}

// Both strings and both objects are copied out before anything changes. Put leaves the object at
// its index alone, so the objects are exchanged separately.
void TWideStrings::Exchange(int a, int b) {
    TWideUpdateBlock block(*this);
    const QString sa = Get(a), sb = Get(b);
    void* oa = GetObject(a);
    void* ob = GetObject(b);
    Put(a, sb);
    PutObject(a, ob);
    Put(b, sa);
    PutObject(b, oa);
}

// A linear search in which the collator of Language decides equality, so it may match strings that
// Equals tells apart, such as "abc" and "ABC".
int TWideStrings::IndexOf(const QString& s) const {
    const int count = GetCount();
    if (count == 0) return -1;
    QCollator collator(LocaleFromId(GetLanguage()));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (int i = 0; i < count; ++i)
        if (collator.compare(Get(i), s) == 0) return i;
    return -1;
}

void TWideStrings::LoadFromFile(const QString& path) {
    // Read before the list is touched, so a file that cannot be read leaves the list as it was.
    const QByteArray bytes = ReadWholeFile(path, MaxStreamBytes);
    TWideUpdateBlock block(*this);
    SetTextStr(DecodeWideText(bytes));
}

void TWideStrings::LoadFromStream(TStream& stream) {
    TWideUpdateBlock block(*this);
    const int64_t rest = stream.Size() - stream.Position();
    // Tested before the buffer is allocated and before the list is cleared.
    if (rest > MaxStreamBytes) throw EOndaError(QStringLiteral("The text is too long"));
    QByteArray bytes;
    if (rest > 0) {
        bytes.resize(qsizetype(rest));
        // Cuts the buffer to what Read delivered, so a short read adds no zero characters.
        bytes.resize(qsizetype(stream.Read(bytes.data(), rest)));
    }
    SetTextStr(DecodeWideText(bytes));
}

// The target index counts in the list after the removal: moving 0 to 2 in a, b, c gives b, c, a.
void TWideStrings::Move(int from, int to) {
    if (from == to) return;
    TWideUpdateBlock block(*this);
    const QString s = Get(from);
    void* object = GetObject(from);
    Delete(from);
    Insert(to, s);
    PutObject(to, object);
}

namespace {

// Low byte first by arithmetic, whatever the machine's byte order: "A" becomes FF FE 41 00. Empty
// text still gets its mark.
QByteArray WideBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append(char(0xFF)).append(char(0xFE));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return bytes;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

} // namespace

void TWideStrings::SaveToFile(const QString& path) const {
    WriteWholeFile(path, WideBytes(GetTextStr()));
}

void TWideStrings::SaveToStream(TStream& stream) const {
    const QByteArray bytes = WideBytes(GetTextStr());
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TWideStrings::Assign(const TWideStrings& source) {
    // Clearing would otherwise empty the source before it is copied.
    if (&source == this) return;
    TWideUpdateBlock block(*this);
    Clear();
    AddStrings(source);
}

void TWideStrings::Assign(const QByteArrayList& source) {
    TWideUpdateBlock block(*this);
    const int codePage = LocaleCodePage(GetLanguage());
    for (const QByteArray& s : source)
        Add(StringToWideCP(s, codePage));
}

// Objects and languages are not compared.
bool TWideStrings::Equals(const TWideStrings& other) const {
    const int count = GetCount();
    if (count != other.GetCount()) return false;
    for (int i = 0; i < count; ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

QStringList TWideStrings::Strings() const {
    QStringList list;
    const int count = GetCount();
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list << Get(i);
    return list;
}

// SetUpdateState runs before the count rises here and after it has dropped in EndUpdate, so a
// descendant sees UpdateCount() as 0 in both calls.
void TWideStrings::BeginUpdate() {
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TWideStrings::EndUpdate() {
    // An EndUpdate without its BeginUpdate does nothing, which keeps the count from going
    // negative.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

// Units are padded to four digits, so the reader can cut the text by length alone: a list holding
// just "A" gives 0041000D000A.
QString TWideStrings::WideStringsProperty() const {
    const QString text = GetTextStr();
    QString hex;
    hex.reserve(text.size() * 4);
    for (QChar c : text)
        hex += QStringLiteral("%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
    return hex;
}

// The digits are all decoded before the list changes, so an invalid property leaves it as it was.
// An empty property empties the list.
void TWideStrings::ReadWideStringsProperty(const QString& hex) {
    if (hex.size() % 4 != 0) throw EOndaError(QStringLiteral("Invalid WideStrings property"));
    QString text;
    text.reserve(hex.size() / 4);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        int unit = 0;
        for (qsizetype k = i; k < i + 4; ++k) {
            const int digit = HexDigit(hex[k]);
            if (digit < 0) throw EOndaError(QStringLiteral("Invalid WideStrings property"));
            unit = unit * 16 + digit;
        }
        text += QChar(char16_t(unit));
    }
    TWideUpdateBlock block(*this);
    Clear();
    SetTextStr(text);
}

void TWideStrings::CheckIndex(int index, int limit) {
    if (index < 0 || index >= limit)
        throw EOndaError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// ---- TWideStringList -----------------------------------------------------------------------

QString TWideStringList::Get(int index) const {
    CheckIndex(index, GetCount());
    return FStrings[index];
}

void* TWideStringList::GetObject(int index) const {
    CheckIndex(index, GetCount());
    return FObjects[index];
}

void TWideStringList::PutObject(int index, void* object) {
    CheckIndex(index, GetCount());
    FObjects[index] = object;
}

void TWideStringList::Clear() {
    // The objects are only forgotten, not freed, as the list does not own them.
    FStrings.clear();
    FObjects.clear();
}

void TWideStringList::Delete(int index) {
    CheckIndex(index, GetCount());
    FStrings.removeAt(index);
    FObjects.removeAt(index);
}

void TWideStringList::Insert(int index, const QString& s) {
    // One more than the count, because inserting at the end is allowed; Add relies on it.
    CheckIndex(index, GetCount() + 1);
    FStrings.insert(index, s);
    FObjects.insert(index, nullptr);
}

// ---- Text ----------------------------------------------------------------------------------

QStringList SplitWideText(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines << text.mid(start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line. Two
        // pairs in a row still give an empty line between them.
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // Text that ends with a line break adds no empty line here, so what GetTextStr wrote splits
    // into the same number of strings.
    if (start < n) lines << text.mid(start);
    return lines;
}

// The mark only sets the byte order and is left out of the text. Fewer than two bytes give an
// empty text.
QString DecodeWideText(const QByteArray& bytes) {
    bool bigEndian = false;
    qsizetype at = 0;
    if (bytes.size() >= 2) {
        const uint8_t b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) at = 2;
        else if (b0 == 0xFE && b1 == 0xFF) {
            at = 2;
            bigEndian = true;
        }
    }
    QString text;
    text.reserve((bytes.size() - at) / 2);
    // Needs two bytes for a unit: 41 00 in little-endian order and 00 41 in big-endian order both
    // give "A".
    for (; at + 1 < bytes.size(); at += 2) {
        const uint8_t lo = uint8_t(bytes[at + (bigEndian ? 1 : 0)]);
        const uint8_t hi = uint8_t(bytes[at + (bigEndian ? 0 : 1)]);
        text += QChar(char16_t(lo | (hi << 8)));
    }
    return text;
}
