#pragma once
// The folders a start-up works in, made for a test inside a temporary folder: the settings
// store below config/, the user's data folder below share/, the program's data folder
// program/; and the reading and writing of their files.

#include "SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

inline const QString ProductKey = QStringLiteral("\\Software\\Veltrano\\Ondaschema");

class TStartupFolders {
public:
    TStartupFolders() { QDir().mkpath(ProgramData()); }

    bool IsValid() const { return FDir.isValid() && QFileInfo(ProgramData()).isDir(); }
    QString Root() const { return FDir.path(); }
    // The values of XDG_CONFIG_HOME, XDG_DATA_HOME and ONDASCHEMA_DATA.
    QString ConfigHome() const { return Root() + "/config"; }
    QString DataHome() const { return Root() + "/share"; }
    QString ProgramData() const { return Root() + "/program/"; }
    // The files in them.
    QString SettingsFile() const { return ConfigHome() + "/ondaschema/settings.json"; }
    QString UserFile(const QString& name) const { return DataHome() + "/ondaschema/" + name; }

private:
    QTemporaryDir FDir;
};

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folder and writes the file; false when that fails.
inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A text value of the store file; "<missing>" when there is none.
inline QString StoreText(const QString& file, const QString& key, const QString& name) {
    const TSettingsStore store(file);
    const std::optional<TSettingsKey> k = store.OpenKeyReadOnly(key);
    QString value;
    return k && k->TryReadText(name, value) ? value : QStringLiteral("<missing>");
}
