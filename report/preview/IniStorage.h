#pragma once
// Where the report engine keeps the few user settings of its own (the place of the text
// search settings dialog): an exchangeable storage with typed reads and writes by section and
// key. Two kinds are registered:
//   "IniFile"  a profile file, by default ZIreduvo.ini in the user's configuration folder
//              ($XDG_CONFIG_HOME/ondaschema, ~/.config/ondaschema without the variable): read
//              through TIniFile, changed through TIniFileWriter, each write saved at once;
//   "Registry" the program's settings store, a key per section under the key "ZIreduvo".
// One process-wide choice (StorageClass, StorageName) says which kind CreateIniStorage opens.
// A missing, damaged or unreadable store reads as defaults; a value that does not convert
// gives the default too. A write that cannot be saved raises EOndaError.

#include <QDate>
#include <QDateTime>
#include <QRect>
#include <QString>
#include <QTime>
#include <functional>
#include <memory>
#include <vector>

class TrpIniStorage {
public:
    explicit TrpIniStorage(const QString& storageName) : FStorageName(storageName) {}
    virtual ~TrpIniStorage() = default;
    TrpIniStorage(const TrpIniStorage&) = delete;
    TrpIniStorage& operator=(const TrpIniStorage&) = delete;

    const QString& StorageName() const { return FStorageName; }

    virtual void EraseSection(const QString& section) = 0;
    virtual QString ReadString(const QString& section, const QString& key, const QString& defaultValue) = 0;
    virtual void WriteString(const QString& section, const QString& key, const QString& value) = 0;
    // The typed values are texts: integers in decimal, booleans "1" and "0", reals with a
    // point, dates "yyyy-MM-dd", times "hh:mm:ss", date-times both joined by a "T".
    virtual bool ReadBool(const QString& section, const QString& key, bool defaultValue);
    virtual int ReadInteger(const QString& section, const QString& key, int defaultValue);
    virtual double ReadFloat(const QString& section, const QString& key, double defaultValue);
    virtual QDate ReadDate(const QString& section, const QString& key, const QDate& defaultValue);
    virtual QDateTime ReadDateTime(const QString& section, const QString& key, const QDateTime& defaultValue);
    virtual QTime ReadTime(const QString& section, const QString& key, const QTime& defaultValue);
    virtual void WriteBool(const QString& section, const QString& key, bool value);
    virtual void WriteInteger(const QString& section, const QString& key, int value);
    virtual void WriteFloat(const QString& section, const QString& key, double value);
    virtual void WriteDate(const QString& section, const QString& key, const QDate& value);
    virtual void WriteDateTime(const QString& section, const QString& key, const QDateTime& value);
    virtual void WriteTime(const QString& section, const QString& key, const QTime& value);

private:
    QString FStorageName;
};

// The profile file: a storage name of the form "($WINSYS)\NAME" (the marker in any case) or a
// bare file name lies in the user's configuration folder; any other name is a path, used
// unchanged.
class TrpIniFile : public TrpIniStorage {
public:
    explicit TrpIniFile(const QString& storageName);
    static QString GetStorageType() { return QStringLiteral("IniFile"); }
    static QString GetDefaultStorageName() { return QStringLiteral("($WINSYS)\\ZIreduvo.ini"); }
    // The file a storage name stands for.
    static QString FilePathOf(const QString& storageName);
    const QString& FilePath() const { return FFilePath; }

    void EraseSection(const QString& section) override;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;

private:
    QString FFilePath;
};

// The settings store (TSettingsStore's file, or the one given for tests): sections are
// subkeys of "\NAME"; integers and booleans are the store's integer values.
class TrpRegistry : public TrpIniStorage {
public:
    explicit TrpRegistry(const QString& storageName, const QString& settingsFile = QString());
    ~TrpRegistry() override;
    static QString GetStorageType() { return QStringLiteral("Registry"); }
    static QString GetDefaultStorageName() { return QStringLiteral("ZIreduvo"); }

    void EraseSection(const QString& section) override;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) override;
    void WriteInteger(const QString& section, const QString& key, int value) override;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) override;
    void WriteBool(const QString& section, const QString& key, bool value) override;

private:
    QString SectionPath(const QString& section) const;
    QString FSettingsFile;
};

// A kind of storage: its type name, its default storage name and how to open one.
struct TrpIniStorageClass {
    QString StorageType;
    QString DefaultStorageName;
    std::function<std::unique_ptr<TrpIniStorage>(const QString& storageName)> Create;
};

// The registered kinds ("IniFile" and "Registry" from the start).
class TrpIniStoragePlugIns {
public:
    // Adds the kind, replacing one of the same type name.
    static void Register(const TrpIniStorageClass& storageClass);
    static void UnRegister(const QString& storageType);
    static const std::vector<TrpIniStorageClass>& Classes();
    // The kind of that type name (without regard to case); nullptr when none is registered.
    static const TrpIniStorageClass* Find(const QString& storageType);
};

// The process-wide choice: the type name and the storage name CreateIniStorage opens
// ("IniFile" and "($WINSYS)\ZIreduvo.ini" unless changed).
QString StorageClass();
void SetStorageClass(const QString& storageType);
QString StorageName();
void SetStorageName(const QString& storageName);
// A new storage of StorageClass on StorageName (an "IniFile" one when that type is no longer
// registered).
std::unique_ptr<TrpIniStorage> CreateIniStorage();

// A window's place in a section (FormLeft, FormTop, FormWidth, FormHeight), each value
// defaulting to the one given.
QRect ReadFormPlace(TrpIniStorage& storage, const QString& section, const QRect& current);
void WriteFormPlace(TrpIniStorage& storage, const QString& section, const QRect& geometry);
