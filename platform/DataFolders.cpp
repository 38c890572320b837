#include "DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/auxv.h>

namespace {

// The absolute, cleaned form of a folder, ending in "/".
QString AsFolder(const QString& path) {
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString ExecutableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // Without an application object: the file the program was started from, as the system
    // handed its name to the program (relative names are taken from the current folder).
    const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (!started || !*started) return QDir::currentPath();
    return QFileInfo(QFileInfo(QString::fromLocal8Bit(started)).canonicalFilePath()).absolutePath();
}

} // namespace

QString ProgramFolder() {
    return AsFolder(ExecutableFolder());
}

QString ProgramDataFolder() {
    const QString fromEnvironment = qEnvironmentVariable("ONDASCHEMA_DATA");
    if (!fromEnvironment.isEmpty()) return AsFolder(fromEnvironment);
    return AsFolder(ExecutableFolder() + QStringLiteral("/data"));
}

QString UserDataFolder() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return AsFolder(base + QStringLiteral("/ondaschema"));
}

bool EnsureUserDataFolder() {
    return QDir().mkpath(UserDataFolder());
}

QString UserDataFileForReading(const QString& name) {
    const QString userFile = UserDataFolder() + name;
    if (QFileInfo(userFile).isFile()) return userFile;
    return ProgramDataFolder() + name;
}

QString TempFolder() {
    return AsFolder(QDir::tempPath());
}
