// libFuzzer target: arbitrary bytes as the settings file, loaded into the toolbars of a form
// with the main window's docks, then saved again. Loading must never crash, hang or overflow:
// every toolbar ends in one of the form's docks, floating or on the form, with its row and
// floating width in range, and no dock thicker than its toolbars can make it.

#include "SettingsStore.h"
#include "TlbPositions.h"
#include "TlbSampleForm.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const QString Key = QStringLiteral("\\Software\\Veltrano\\Ondaschema\\ToolBar");

QTemporaryDir* Folder() {
    static QTemporaryDir folder;
    return &folder;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    Check(Folder()->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = Folder()->filePath(QStringLiteral("settings.json"));
    QFile::remove(path + QStringLiteral(".bad"));
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    TSettingsStore store(path);
    std::optional<TSettingsKey> key = store.OpenKey(Key, false);
    if (!key) return 0;

    TTlbSampleForm form;
    LoadDockablePositionsFromStore(form, *key);
    const std::vector<TTlbDock*> docks = form.Docks();
    for (TTlbCustomDockableWindow* window : form.DockableWindows()) {
        auto* toolbar = qobject_cast<TTlbToolbar*>(window);
        Check(toolbar != nullptr);
        Check(toolbar->DockRow() >= 0 && toolbar->DockRow() <= 1000);
        Check(toolbar->FloatingWidth() >= 0);
        Check(!toolbar->IsDocked() ||
              std::find(docks.begin(), docks.end(), toolbar->CurrentDock()) != docks.end());
        Check(toolbar->IsDocked() || toolbar->IsFloating() || toolbar->parentWidget() == &form);
    }
    for (const TTlbDock* dock : docks)
        Check(dock->Thickness() >= 0 && dock->Thickness() <= 8 * 200);
    // Saved again as the program saves at its end.
    SaveDockablePositionsToStore(form, *key);
    return 0;
}
