/*
 * Runs a plug-in from start to end: the name becomes a path in the host's folder, the library is
 * loaded, its entry is called and the library is unloaded. The drawing travels beside the call, in
 * one static pointer that Run sets before the entry and the exported functions read through
 * PluginDrawing.
 */
#include "PlugInHost.h"

#include "DataFolders.h"
#include "Drawing.h"
#include "OndaError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <dlfcn.h>

namespace {

TPCDrawing*& PluginDrawingSlot() {
    static TPCDrawing* drawing = nullptr;
    return drawing;
}

} // namespace

void SetPluginDrawing(TPCDrawing* drawing) {
    PluginDrawingSlot() = drawing;
}

TPCDrawing* PluginDrawing() {
    return PluginDrawingSlot();
}

QString TPlugInHost::FileOf(const QString& name) const {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || name.contains(QChar(0)))
        throw EOndaError(QStringLiteral("The plug-in name \"%1\" is refused: give a plain name").arg(name));
    return QDir(FFolder).filePath(name + QStringLiteral(".so"));
}

int TPlugInHost::Run(const QString& name, TPCDrawing& drawing) const {
    const QString file = FileOf(name);
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        throw EOndaError(QStringLiteral("The plug-in \"%1\" runs on the main thread only").arg(name));
    if (!QFileInfo(file).isFile())
        throw EOndaError(QStringLiteral("The plug-in \"%1\" is not in %2").arg(name, FFolder));
    // RTLD_NOW makes an unresolved symbol fail here, with a message, rather than in the middle of
    // the run.
    void* library = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        throw EOndaError(QStringLiteral("The plug-in \"%1\" cannot be loaded: %2")
                             .arg(name, reason ? QString::fromLocal8Bit(reason) : QString()));
    }
    // Runs on the missing entry's exception as well as after the entry's result is taken; the
    // drawing is detached while the library is still mapped.
    struct TUnload {
        void* Library;
        ~TUnload() {
            SetPluginDrawing(nullptr);
            dlclose(Library);
        }
    } unload{library};
    using TEntry = int (*)();
    auto entry = reinterpret_cast<TEntry>(dlsym(library, "OndaschemaPluginRun"));
    if (!entry)
        throw EOndaError(QStringLiteral("The plug-in \"%1\" has no entry OndaschemaPluginRun").arg(name));
    SetPluginDrawing(&drawing);
    return entry();
}
