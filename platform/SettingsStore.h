#pragma once
// The user's settings store: a tree of keys, each with subkeys and typed values (text and
// 32-bit integer; booleans are integers 1 and 0), kept in one file per user.
//
// Keys are addressed by paths such as "\Software\Veltrano\Ondaschema\General" (empty parts
// are ignored; the empty path is the root). Key and value names compare without regard to
// case and keep the case they were created with. Reading a value that is missing or of
// another type is a read failure: the Try... readers return false, the others raise
// EOndaError.
//
// The file, by default $XDG_CONFIG_HOME/ondaschema/settings.json (~/.config when the variable
// is not set), is JSON that we read and write ourselves. It is read once by the constructor;
// changes stay in memory until Flush() or the destructor writes them, through a temporary
// file renamed over the old one, readable by the user only (0600) in a folder created 0700.
// A file that cannot be read, is no valid settings file or is larger than 16 MB gives empty
// settings and is renamed to settings.json.bad (replacing an older one) so that the next save
// does not destroy it (should the rename fail, the next save replaces it). Not thread-safe:
// use it from one thread.

#include "OndaError.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TSettingsStore;
struct TSettingsNode;

// An open key: a handle that names a key of its store. It must not outlive the store. When
// its key is deleted behind it, reads fail and writes raise EOndaError.
class TSettingsKey {
public:
    // The key's path, its parts joined by "\" after a leading "\".
    QString Path() const;
    // True until Close().
    bool IsOpen() const { return FStore != nullptr; }
    // Forgets the key; every later operation fails.
    void Close() { FStore = nullptr; }

    // True when the key holds a value of that name.
    bool ValueExists(const QString& name) const;
    // Reads a text value; false when missing or not a text.
    bool TryReadText(const QString& name, QString& value) const;
    // Reads an integer value; false when missing or not an integer.
    bool TryReadInteger(const QString& name, int& value) const;
    // Reads a boolean (an integer value, true when not 0); false when missing or not an integer.
    bool TryReadBool(const QString& name, bool& value) const;
    // Reads a text value; raises EOndaError when missing or not a text.
    QString ReadText(const QString& name) const;
    // Reads an integer value; raises EOndaError when missing or not an integer.
    int ReadInteger(const QString& name) const;
    // Reads a boolean value; raises EOndaError when missing or not an integer.
    bool ReadBool(const QString& name) const;

    // Writes a text value, replacing any value of that name; raises EOndaError on a read-only,
    // closed or deleted key (so do the other writers).
    void WriteText(const QString& name, const QString& value);
    // Writes an integer value.
    void WriteInteger(const QString& name, int value);
    // Writes a boolean as the integer 1 or 0.
    void WriteBool(const QString& name, bool value);
    // Deletes a value; false when there was none. Raises EOndaError like the writers.
    bool DeleteValue(const QString& name);

    // Names of the subkeys, sorted without regard to case.
    QStringList SubKeyNames() const;
    // Opens a subkey (a path below this key), creating it when create is true; read-only when
    // this key is. Nothing when it does not exist and create is false; creating one below a
    // read-only, closed or deleted key raises EOndaError like the writers.
    std::optional<TSettingsKey> OpenSubKey(const QString& name, bool create) const;
    // Names of the values, sorted without regard to case.
    QStringList ValueNames() const;

private:
    friend class TSettingsStore;
    TSettingsKey(TSettingsStore* store, QStringList path, bool readOnly)
        : FStore(store), FPath(std::move(path)), FReadOnly(readOnly) {}
    const TSettingsNode* Node() const;
    TSettingsNode& WritableNode();

    TSettingsStore* FStore;
    QStringList FPath;
    bool FReadOnly;
};

class TSettingsStore {
public:
    // The store of the user's settings file.
    TSettingsStore();
    // The store of the given file (tests, tools).
    explicit TSettingsStore(const QString& filePath);
    // Writes pending changes; a failure is ignored, as settings failures never stop the program.
    ~TSettingsStore();
    TSettingsStore(const TSettingsStore&) = delete;
    TSettingsStore& operator=(const TSettingsStore&) = delete;

    // $XDG_CONFIG_HOME/ondaschema/settings.json, or ~/.config/ondaschema/settings.json.
    static QString DefaultFilePath();
    // The file this store reads and writes.
    const QString& FilePath() const { return FFilePath; }
    // True when the file existed but could not be used (and was set aside as ".bad").
    bool WasDamaged() const { return FWasDamaged; }
    // True when there are changes not yet written.
    bool IsModified() const { return FModified; }

    // True when the key exists.
    bool KeyExists(const QString& path) const;
    // Opens a key for reading and writing, creating it and its parents when create is true;
    // nothing when it does not exist and create is false.
    std::optional<TSettingsKey> OpenKey(const QString& path, bool create);
    // Opens an existing key for reading only; nothing when it does not exist.
    std::optional<TSettingsKey> OpenKeyReadOnly(const QString& path) const;
    // Deletes a key with all its subkeys and values; false when it did not exist or is the root.
    bool DeleteKey(const QString& path);

    // Writes the settings to the file when changed; raises EOndaError when it cannot.
    void Flush();

private:
    friend class TSettingsKey;
    void Load();
    void SetDamagedFileAside();
    TSettingsNode* FindNode(const QStringList& path) const;

    QString FFilePath;
    std::unique_ptr<TSettingsNode> FRoot;
    bool FModified = false;
    bool FWasDamaged = false;
};
