/*
 * Stores settings as texts by section and key, in a profile file or in the settings store, and
 * creates whichever kind is currently chosen. The base class builds its typed reads and writes on
 * the virtual ReadString and WriteString, so a new kind need only supply those two and
 * EraseSection. No file or store stays open between calls: each call opens its own, and each
 * change is saved before it returns. The list of kinds and the choice are shared by the whole
 * process, and changing them affects only storages created afterwards.
 */
#include "IniStorage.h"

#include "IniFile.h"
#include "IniFileWriter.h"
#include "OndaError.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

// ---- Typed values as texts ----

namespace {

// Reading and writing share these patterns, so a change makes values already stored unreadable,
// and they then give the default. Fractions of a second are not kept.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss");

} // namespace

// Any integer other than 0 counts as true. A word such as "true" does not convert and gives the
// default.
bool TrpIniStorage::ReadBool(const QString& section, const QString& key, bool defaultValue) {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// The inner read defaults to an empty text, which does not convert, so a missing key and a bad
// value end in the same way. " 42 " gives 42; "4x" and "3000000000", too large for an int, give
// the default.
int TrpIniStorage::ReadInteger(const QString& section, const QString& key, int defaultValue) {
    bool ok = false;
    const int value = ReadString(section, key, QString()).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

double TrpIniStorage::ReadFloat(const QString& section, const QString& key, double defaultValue) {
    bool ok = false;
    // The C locale keeps the file independent of the user's decimal sign, and must match the one
    // in WriteFloat.
    const double value = QLocale::c().toDouble(ReadString(section, key, QString()).trimmed(), &ok);
    return ok ? value : defaultValue;
}

QDate TrpIniStorage::ReadDate(const QString& section, const QString& key, const QDate& defaultValue) {
    const QDate value = QDate::fromString(ReadString(section, key, QString()).trimmed(), kDateFormat);
    // A well-formed text can still be no date: "2026-02-30" gives the default.
    return value.isValid() ? value : defaultValue;
}

QDateTime TrpIniStorage::ReadDateTime(const QString& section, const QString& key, const QDateTime& defaultValue) {
    const QDateTime value = QDateTime::fromString(ReadString(section, key, QString()).trimmed(), kDateTimeFormat);
    return value.isValid() ? value : defaultValue;
}

QTime TrpIniStorage::ReadTime(const QString& section, const QString& key, const QTime& defaultValue) {
    const QTime value = QTime::fromString(ReadString(section, key, QString()).trimmed(), kTimeFormat);
    return value.isValid() ? value : defaultValue;
}

void TrpIniStorage::WriteBool(const QString& section, const QString& key, bool value) {
    WriteInteger(section, key, value ? 1 : 0);
}

void TrpIniStorage::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TrpIniStorage::WriteFloat(const QString& section, const QString& key, double value) {
    // Seventeen significant digits are enough to read back exactly the same double, at the price
    // of texts such as 0.10000000000000001 for 0.1.
    WriteString(section, key, QLocale::c().toString(value, 'g', 17));
}

void TrpIniStorage::WriteDate(const QString& section, const QString& key, const QDate& value) {
    // An invalid date becomes an empty text, which later reads as the default of whoever asks.
    // Date-times and times behave alike.
    WriteString(section, key, value.toString(kDateFormat));
}

void TrpIniStorage::WriteDateTime(const QString& section, const QString& key, const QDateTime& value) {
    WriteString(section, key, value.toString(kDateTimeFormat));
}

void TrpIniStorage::WriteTime(const QString& section, const QString& key, const QTime& value) {
    WriteString(section, key, value.toString(kTimeFormat));
}

// ---- The profile file ----

TrpIniFile::TrpIniFile(const QString& storageName) : TrpIniStorage(storageName), FFilePath(FilePathOf(storageName)) {}

// "($WINSYS)\ZIreduvo.ini" loses its marker, has no slash left and lands beside the settings file.
// "/tmp/a.ini" has slashes and is returned as it stands.
QString TrpIniFile::FilePathOf(const QString& storageName) {
    QString name = storageName;
    name.remove(QStringLiteral("($WINSYS)\\"), Qt::CaseInsensitive);
    if (name.contains(u'/')) return name;
    return QFileInfo(TSettingsStore::DefaultFilePath()).absolutePath() + u'/' + name;
}

QString TrpIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
    // Read afresh: another storage object may have written meanwhile.
    return TIniFile::FromFile(FFilePath).ReadString(section, key, defaultValue);
}

void TrpIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // Starts from the present content of the file, so the other sections and keys survive the
    // save.
    TIniFileWriter writer = TIniFileWriter::FromFile(FFilePath);
    writer.WriteString(section, key, value);
    const QString folder = QFileInfo(FFilePath).absolutePath();
    // The folder may not exist before the first save. mkpath also succeeds when it is already
    // there, so only a real failure throws, and it does so before the file is touched.
    if (!QDir().mkpath(folder))
        throw EOndaError(QStringLiteral("The folder %1 cannot be created.").arg(folder));
    writer.SaveToFile(FFilePath);
}

void TrpIniFile::EraseSection(const QString& section) {
    // Without this, erasing from a file that does not exist would go on to save one.
    if (!QFileInfo::exists(FFilePath)) return;
    TIniFileWriter writer = TIniFileWriter::FromFile(FFilePath);
    writer.EraseSection(section);
    writer.SaveToFile(FFilePath);
}

// ---- The settings store ----

namespace {

// The store of the file given, or the user's.
std::unique_ptr<TSettingsStore> OpenStore(const QString& file) {
    return file.isEmpty() ? std::make_unique<TSettingsStore>() : std::make_unique<TSettingsStore>(file);
}

} // namespace

TrpRegistry::TrpRegistry(const QString& storageName, const QString& settingsFile)
    : TrpIniStorage(storageName), FSettingsFile(settingsFile) {}

TrpRegistry::~TrpRegistry() = default;

// Storage name "ZIreduvo" and section "Search" give "\ZIreduvo\Search". StorageName() is the
// member here, not the process-wide function of that name.
QString TrpRegistry::SectionPath(const QString& section) const {
    return u'\\' + StorageName() + u'\\' + section;
}

QString TrpRegistry::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
    const auto store = OpenStore(FSettingsFile);
    QString value;
    // Both a missing key and a missing value fall through to the default. The key is declared
    // inside the condition, so it is released before the store it came from.
    if (const auto k = store->OpenKeyReadOnly(SectionPath(section)); k && k->TryReadText(key, value)) return value;
    return defaultValue;
}

// Tries the store's integer value first. The qualified call to the base class then goes through
// ReadString, which opens the store once more; without the qualification the method would call
// itself endlessly.
int TrpRegistry::ReadInteger(const QString& section, const QString& key, int defaultValue) {
    const auto store = OpenStore(FSettingsFile);
    int value = 0;
    if (const auto k = store->OpenKeyReadOnly(SectionPath(section)); k && k->TryReadInteger(key, value)) return value;
    // A text written by WriteString converts as in a file.
    return TrpIniStorage::ReadInteger(section, key, defaultValue);
}

bool TrpRegistry::ReadBool(const QString& section, const QString& key, bool defaultValue) {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TrpRegistry::WriteString(const QString& section, const QString& key, const QString& value) {
    const auto store = OpenStore(FSettingsFile);
    store->OpenKey(SectionPath(section), true)->WriteText(key, value);
    // The store is local and the next call opens a new one, so the change has to be saved here.
    store->Flush();
}

void TrpRegistry::WriteInteger(const QString& section, const QString& key, int value) {
    const auto store = OpenStore(FSettingsFile);
    store->OpenKey(SectionPath(section), true)->WriteInteger(key, value);
    store->Flush();
}

void TrpRegistry::WriteBool(const QString& section, const QString& key, bool value) {
    WriteInteger(section, key, value ? 1 : 0);
}

void TrpRegistry::EraseSection(const QString& section) {
    const auto store = OpenStore(FSettingsFile);
    // Nothing is saved when no key was deleted.
    if (store->DeleteKey(SectionPath(section))) store->Flush();
}

// ---- The registered kinds and the process-wide choice ----

namespace {

// Built on first use, so Register also works while other static objects are still being set up.
// The second entry passes no settings file, so registry storages created through it use the user's
// store.
std::vector<TrpIniStorageClass>& Registered() {
    static std::vector<TrpIniStorageClass> classes{
        {TrpIniFile::GetStorageType(), TrpIniFile::GetDefaultStorageName(),
         [](const QString& name) { return std::make_unique<TrpIniFile>(name); }},
        {TrpRegistry::GetStorageType(), TrpRegistry::GetDefaultStorageName(),
         [](const QString& name) { return std::make_unique<TrpRegistry>(name); }},
    };
    return classes;
}

QString& ChosenClass() {
    static QString type = TrpIniFile::GetStorageType();
    return type;
}

QString& ChosenName() {
    static QString name = TrpIniFile::GetDefaultStorageName();
    return name;
}

} // namespace

void TrpIniStoragePlugIns::Register(const TrpIniStorageClass& storageClass) {
    // Removing first keeps type names unique without regard to case; the new entry goes to the
    // end. The argument must not be an element of Classes(), since it could be erased before it is
    // copied.
    UnRegister(storageClass.StorageType);
    Registered().push_back(storageClass);
}

void TrpIniStoragePlugIns::UnRegister(const QString& storageType) {
    auto& classes = Registered();
    std::erase_if(classes, [&](const TrpIniStorageClass& c) {
        return c.StorageType.compare(storageType, Qt::CaseInsensitive) == 0;
    });
}

const std::vector<TrpIniStorageClass>& TrpIniStoragePlugIns::Classes() {
    return Registered();
}

// The pointer leads into the shared vector and is good only until the next Register or UnRegister.
const TrpIniStorageClass* TrpIniStoragePlugIns::Find(const QString& storageType) {
    for (const TrpIniStorageClass& c : Registered())
        if (c.StorageType.compare(storageType, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QString StorageClass() {
    return ChosenClass();
}

// The storage name does not follow. After a switch to "Registry" alone, the new storage would
// still be opened on the profile file's name, so set the name as well, for instance to the
// DefaultStorageName of the kind.
void SetStorageClass(const QString& storageType) {
    ChosenClass() = storageType;
}

QString StorageName() {
    return ChosenName();
}

void SetStorageName(const QString& storageName) {
    ChosenName() = storageName;
}

// An entry whose Create is empty is treated like an unknown type, as calling an empty
// std::function would throw. The fallback keeps the chosen name.
std::unique_ptr<TrpIniStorage> CreateIniStorage() {
    if (const TrpIniStorageClass* c = TrpIniStoragePlugIns::Find(StorageClass()); c && c->Create)
        return c->Create(StorageName());
    return std::make_unique<TrpIniFile>(StorageName());
}

// Each value falls back alone: with a current place of 100, 100, 400 x 300 and only FormLeft
// stored as 20, the result is 20, 100, 400 x 300.
QRect ReadFormPlace(TrpIniStorage& storage, const QString& section, const QRect& current) {
    const int left = storage.ReadInteger(section, QStringLiteral("FormLeft"), current.left());
    const int top = storage.ReadInteger(section, QStringLiteral("FormTop"), current.top());
    const int width = storage.ReadInteger(section, QStringLiteral("FormWidth"), current.width());
    const int height = storage.ReadInteger(section, QStringLiteral("FormHeight"), current.height());
    return QRect(left, top, width, height);
}

// Four separate writes, each saved at once, so if one throws, those before it stay stored. Width
// and height are kept rather than right and bottom, which in QRect lie one less than left + width
// and top + height.
void WriteFormPlace(TrpIniStorage& storage, const QString& section, const QRect& geometry) {
    storage.WriteInteger(section, QStringLiteral("FormTop"), geometry.top());
    storage.WriteInteger(section, QStringLiteral("FormLeft"), geometry.left());
    storage.WriteInteger(section, QStringLiteral("FormWidth"), geometry.width());
    storage.WriteInteger(section, QStringLiteral("FormHeight"), geometry.height());
}
