/*
 * Keeps a tree of named keys and typed values in memory and mirrors it in one JSON file. The
 * constructor loads the file into a fresh tree, and a file that does not fit the format leaves an
 * empty tree and is moved aside. Key handles hold a store pointer and a path rather than a node,
 * so each operation looks its node up again and notices a deleted key. Writes through handles, and
 * keys created or deleted, set the store's modified flag. Flush() turns the tree back into JSON
 * only when that flag is set.
 */
#include "SettingsStore.h"

#include "FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <map>

// ---- The tree in memory

enum class TSettingsValueType { Text, Integer };

// One setting. Type says which of Text and Integer counts; the writers reset the other one, so
// that no stale content stays behind when a value changes its type.
struct TSettingsValue {
    QString Name;
    TSettingsValueType Type = TSettingsValueType::Text;
    QString Text;
    int Integer = 0;
};

// A key. Subkeys and values are kept under their case-folded names.
struct TSettingsNode {
    // The name in the case it was created with, which is what gets listed and saved; the map key
    // beside it is the folded form. The root's name stays empty.
    QString Name;
    // The node owns its subkeys, so erasing one entry frees the whole branch below it.
    std::map<QString, std::unique_ptr<TSettingsNode>> Keys;
    std::map<QString, TSettingsValue> Values;
};

namespace {

const QString FileFormatName = QStringLiteral("Ondaschema settings");
constexpr int FileFormatVersion = 1;
// 16 * 1024 * 1024 = 16777216 bytes, the limit handed to ReadWholeFile.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Every lookup and insertion in the maps must go through this: "General" and "GENERAL" both become
// "general" and so meet in one entry. The maps are ordered by this form, which gives the name
// lists their order.
QString Folded(const QString& name) {
    return name.toCaseFolded();
}

// Empty parts vanish, so "\A\\B\" gives A and B, and both "" and "\" give an empty list, which
// FindNode takes as the root.
QStringList SplitPath(const QString& path) {
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The reverse of SplitPath for parts that are not empty and hold no backslash; an empty list gives
// "\".
QString JoinPath(const QStringList& parts) {
    return QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
}

// ---- JSON form: {"keys": {name: node, ...}, "values": {name: {"text": s} | {"integer": n}, ...}}

QJsonObject NodeToJson(const TSettingsNode& node) {
    QJsonObject result;
    // Empty groups are left out, and NodeFromJson takes a missing group as empty. A key with
    // neither subkeys nor values is written as {} and so survives a save and load.
    if (!node.Keys.empty()) {
        QJsonObject keys;
        for (const auto& [folded, child] : node.Keys)
            keys.insert(child->Name, NodeToJson(*child));
        result.insert(QStringLiteral("keys"), keys);
    }
    if (!node.Values.empty()) {
        QJsonObject values;
        for (const auto& [folded, value] : node.Values) {
            QJsonObject typed;
            if (value.Type == TSettingsValueType::Text)
                typed.insert(QStringLiteral("text"), value.Text);
            else
                typed.insert(QStringLiteral("integer"), value.Integer);
            values.insert(value.Name, typed);
        }
        result.insert(QStringLiteral("values"), values);
    }
    return result;
}

bool ValueFromJson(const QString& name, const QJsonValue& json, TSettingsValue& value) {
    if (!json.isObject()) return false;
    const QJsonObject object = json.toObject();
    // Exactly one member is allowed, so a value with both "text" and "integer", or with an extra
    // member, is refused.
    if (object.size() != 1) return false;
    value.Name = name;
    if (object.contains(QStringLiteral("text"))) {
        const QJsonValue text = object.value(QStringLiteral("text"));
        if (!text.isString()) return false;
        value.Type = TSettingsValueType::Text;
        value.Text = text.toString();
        return true;
    }
    const QJsonValue integer = object.value(QStringLiteral("integer"));
    if (!integer.isDouble()) return false;
    const double number = integer.toDouble();
    // JSON numbers arrive as doubles. 2.5 fails the first test and 3000000000 the last, being
    // above 2147483647. The range must be checked before the cast, since converting a double that
    // does not fit an int is undefined.
    if (number != std::trunc(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return false;
    value.Type = TSettingsValueType::Integer;
    value.Integer = static_cast<int>(number);
    return true;
}

// Fills node from its JSON form; false when the form is not one we write.
bool NodeFromJson(const QJsonValue& json, TSettingsNode& node) {
    // A missing "root" arrives here as an undefined value and is refused too. On false the node
    // may be partly filled, so the caller has to discard it.
    if (!json.isObject()) return false;
    const QJsonObject object = json.toObject();
    const QJsonValue keys = object.value(QStringLiteral("keys"));
    if (!keys.isUndefined()) {
        if (!keys.isObject()) return false;
        const QJsonObject keyObject = keys.toObject();
        for (auto it = keyObject.begin(); it != keyObject.end(); ++it) {
            const QString name = it.key();
            // An empty name or one with a backslash could never be reached through SplitPath.
            // Names that differ only in case, such as "General" and "general", would share one map
            // entry, so the second one makes the whole file invalid instead of being lost
            // silently.
            if (name.isEmpty() || name.contains(QLatin1Char('\\')) || node.Keys.count(Folded(name)))
                return false;
            auto child = std::make_unique<TSettingsNode>();
            child->Name = name;
            if (!NodeFromJson(it.value(), *child)) return false;
            node.Keys.emplace(Folded(name), std::move(child));
        }
    }
    const QJsonValue values = object.value(QStringLiteral("values"));
    if (!values.isUndefined()) {
        if (!values.isObject()) return false;
        const QJsonObject valueObject = values.toObject();
        for (auto it = valueObject.begin(); it != valueObject.end(); ++it) {
            TSettingsValue value;
            if (node.Values.count(Folded(it.key())) || !ValueFromJson(it.key(), it.value(), value))
                return false;
            node.Values.emplace(Folded(it.key()), std::move(value));
        }
    }
    return true;
}

// The value of that name, made when missing; an existing value keeps the case of its name.
TSettingsValue& WritableValue(TSettingsNode& node, const QString& name) {
    // operator[] makes an entry with an empty name when there is none, and that empty name is how
    // the next line tells a new value from an existing one.
    TSettingsValue& value = node.Values[Folded(name)];
    if (value.Name.isEmpty()) value.Name = name;
    return value;
}

QString ValueError(const TSettingsKey& key, const QString& name) {
    return QStringLiteral("Cannot read the setting \"%1\" of \"%2\"").arg(name, key.Path());
}

} // namespace

// ---- TSettingsKey

QString TSettingsKey::Path() const {
    return JoinPath(FPath);
}

// Looked up afresh on each call, so that a deleted key yields null rather than a dangling pointer.
// A closed handle yields null as well.
const TSettingsNode* TSettingsKey::Node() const {
    return FStore ? FStore->FindNode(FPath) : nullptr;
}

// The single gate for changes through a handle: closed, read-only and deleted keys all end in the
// same error. The store is marked as modified before the caller makes its change, so call this
// only when about to write.
TSettingsNode& TSettingsKey::WritableNode() {
    TSettingsNode* node = FStore && !FReadOnly ? FStore->FindNode(FPath) : nullptr;
    if (!node) throw EOndaError(QStringLiteral("Cannot write the settings key \"%1\"").arg(Path()));
    FStore->FModified = true;
    return *node;
}

bool TSettingsKey::ValueExists(const QString& name) const {
    const TSettingsNode* node = Node();
    return node && node->Values.count(Folded(name));
}

bool TSettingsKey::TryReadText(const QString& name, QString& value) const {
    const TSettingsNode* node = Node();
    if (!node) return false;
    const auto it = node->Values.find(Folded(name));
    // A value of another type counts as missing, without conversion, and the caller's variable
    // keeps its old content.
    if (it == node->Values.end() || it->second.Type != TSettingsValueType::Text) return false;
    value = it->second.Text;
    return true;
}

bool TSettingsKey::TryReadInteger(const QString& name, int& value) const {
    const TSettingsNode* node = Node();
    if (!node) return false;
    const auto it = node->Values.find(Folded(name));
    if (it == node->Values.end() || it->second.Type != TSettingsValueType::Integer) return false;
    value = it->second.Integer;
    return true;
}

bool TSettingsKey::TryReadBool(const QString& name, bool& value) const {
    int number = 0;
    if (!TryReadInteger(name, number)) return false;
    // Only 0 is false; a stored 5 reads as true, although WriteBool itself stores 1 or 0.
    value = number != 0;
    return true;
}

QString TSettingsKey::ReadText(const QString& name) const {
    QString value;
    if (!TryReadText(name, value)) throw EOndaError(ValueError(*this, name));
    return value;
}

int TSettingsKey::ReadInteger(const QString& name) const {
    int value = 0;
    if (!TryReadInteger(name, value)) throw EOndaError(ValueError(*this, name));
    return value;
}

bool TSettingsKey::ReadBool(const QString& name) const {
    bool value = false;
    if (!TryReadBool(name, value)) throw EOndaError(ValueError(*this, name));
    return value;
}

void TSettingsKey::WriteText(const QString& name, const QString& value) {
    TSettingsValue& entry = WritableValue(WritableNode(), name);
    entry.Type = TSettingsValueType::Text;
    entry.Text = value;
    entry.Integer = 0;
}

void TSettingsKey::WriteInteger(const QString& name, int value) {
    TSettingsValue& entry = WritableValue(WritableNode(), name);
    entry.Type = TSettingsValueType::Integer;
    entry.Text.clear();
    entry.Integer = value;
}

void TSettingsKey::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

bool TSettingsKey::DeleteValue(const QString& name) {
    return WritableNode().Values.erase(Folded(name)) > 0;
}

QStringList TSettingsKey::SubKeyNames() const {
    QStringList names;
    if (const TSettingsNode* node = Node())
        for (const auto& [folded, child] : node->Keys)
            names.append(child->Name);
    return names;
}

std::optional<TSettingsKey> TSettingsKey::OpenSubKey(const QString& name, bool create) const {
    // The name may itself be a path: "A\B" below "\X" leads to "\X\A\B".
    const QStringList path = FPath + SplitPath(name);
    if (FStore && FStore->FindNode(path)) return TSettingsKey(FStore, path, FReadOnly);
    if (!create) return std::nullopt;
    // Node() is checked because OpenKey creates missing parents as well; without the check, a
    // handle to a deleted key would bring that key back.
    if (!FStore || FReadOnly || !Node())
        throw EOndaError(QStringLiteral("Cannot write the settings key \"%1\"").arg(JoinPath(path)));
    return FStore->OpenKey(JoinPath(path), true);
}

QStringList TSettingsKey::ValueNames() const {
    QStringList names;
    if (const TSettingsNode* node = Node())
        for (const auto& [folded, value] : node->Values)
            names.append(value.Name);
    return names;
}

// ---- TSettingsStore

TSettingsStore::TSettingsStore() : TSettingsStore(DefaultFilePath()) {}

TSettingsStore::TSettingsStore(const QString& filePath)
    : FFilePath(filePath), FRoot(std::make_unique<TSettingsNode>()) {
    Load();
}

TSettingsStore::~TSettingsStore() {
    // Flush() may raise, and an exception leaving a destructor would end the program.
    try {
        Flush();
    } catch (const EOndaError&) {
        // Settings that cannot be written are given up, as when the program ends otherwise.
    }
}

QString TSettingsStore::DefaultFilePath() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // cleanPath below removes doubled slashes, so a base of "/cfg/" gives
    // "/cfg/ondaschema/settings.json".
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/ondaschema/settings.json"));
}

void TSettingsStore::Load() {
    // No file yet is the normal first start: the root stays empty and the store does not count as
    // damaged.
    if (!QFileInfo::exists(FFilePath)) return;
    // A file that is no regular file, or larger than any store, counts as damaged.
    QByteArray bytes;
    bool ok = true;
    try {
        bytes = ReadWholeFile(FFilePath, MaxFileSize);
    } catch (const EOndaError&) {
        ok = false;
    }
    QJsonObject document;
    if (ok) {
        QJsonParseError error{};
        const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
        document = json.object();
        // A version that is missing or not a whole number becomes -1 and fails the comparison.
        ok = error.error == QJsonParseError::NoError && json.isObject() &&
             document.value(QStringLiteral("format")).toString() == FileFormatName &&
             document.value(QStringLiteral("version")).toInt(-1) == FileFormatVersion;
    }
    // The file is read into a separate tree that replaces FRoot only once all of it was accepted,
    // so a file that fails halfway contributes nothing.
    auto root = std::make_unique<TSettingsNode>();
    if (ok) ok = NodeFromJson(document.value(QStringLiteral("root")), *root);
    if (ok) {
        FRoot = std::move(root);
        return;
    }
    FWasDamaged = true;
    SetDamagedFileAside();
}

void TSettingsStore::SetDamagedFileAside() {
    const QString aside = FFilePath + QStringLiteral(".bad");
    // QFile::rename does not overwrite an existing file, so an older ".bad" must go first.
    QFile::remove(aside);
    QFile::rename(FFilePath, aside); // when this fails too, the next save replaces the file
}

// Walks down one part at a time. The empty path gives the root, so null always means that some
// part is missing.
TSettingsNode* TSettingsStore::FindNode(const QStringList& path) const {
    TSettingsNode* node = FRoot.get();
    for (const QString& part : path) {
        const auto it = node->Keys.find(Folded(part));
        if (it == node->Keys.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

bool TSettingsStore::KeyExists(const QString& path) const {
    return FindNode(SplitPath(path)) != nullptr;
}

std::optional<TSettingsKey> TSettingsStore::OpenKey(const QString& path, bool create) {
    const QStringList parts = SplitPath(path);
    if (FindNode(parts)) return TSettingsKey(this, parts, false);
    if (!create) return std::nullopt;
    // Existing keys on the way are reused and keep the case of their names; only the missing ones
    // are created, with the case given here.
    TSettingsNode* node = FRoot.get();
    for (const QString& part : parts) {
        auto& child = node->Keys[Folded(part)];
        if (!child) {
            child = std::make_unique<TSettingsNode>();
            child->Name = part;
        }
        node = child.get();
    }
    FModified = true;
    return TSettingsKey(this, parts, false);
}

std::optional<TSettingsKey> TSettingsStore::OpenKeyReadOnly(const QString& path) const {
    const QStringList parts = SplitPath(path);
    if (!FindNode(parts)) return std::nullopt;
    // The cast is needed because a handle holds a non-const store. The read-only flag makes up for
    // it: WritableNode() refuses such a handle, and OpenSubKey() passes the flag on.
    return TSettingsKey(const_cast<TSettingsStore*>(this), parts, true);
}

bool TSettingsStore::DeleteKey(const QString& path) {
    QStringList parts = SplitPath(path);
    // The root has no parent to be erased from, so it cannot be deleted.
    if (parts.isEmpty()) return false;
    const QString last = parts.takeLast();
    TSettingsNode* parent = FindNode(parts);
    if (!parent || parent->Keys.erase(Folded(last)) == 0) return false;
    FModified = true;
    return true;
}

void TSettingsStore::Flush() {
    if (!FModified) return;
    const QFileInfo info(FFilePath);
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        // The parents get default permissions and only the last folder is limited to its owner:
        // for "/cfg/ondaschema/settings.json", mkpath makes "/cfg" and mkdir makes
        // "/cfg/ondaschema".
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QJsonObject document;
    document.insert(QStringLiteral("format"), FileFormatName);
    document.insert(QStringLiteral("version"), FileFormatVersion);
    document.insert(QStringLiteral("root"), NodeToJson(*FRoot));
    WriteWholeFile(FFilePath, QJsonDocument(document).toJson(QJsonDocument::Indented), 0600);
    // Reached only when the write succeeded; after an error the changes stay pending and the next
    // Flush() tries again.
    FModified = false;
}
