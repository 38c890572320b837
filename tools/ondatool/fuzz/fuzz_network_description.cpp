// Arbitrary bytes as the network description of `ondatool calc`, built into a new project over
// the shipped catalogue as the command builds it: refused with EOndaError (the description's
// fault named), or built. Never a crash, hang or unbounded allocation.

#include "DataFolders.h"
#include "HeadlessRun.h"
#include "Libreria.h"
#include "NetworkDescription.h"
#include "ProgettoFile.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct TWorld {
    THeadlessEnvironment Environment;
    TListLibrerie Libraries;
};

TWorld& World() {
    static TWorld* world = [] {
        auto* w = new TWorld;
        const TStartupLibraries loaded = LoadStartupLibraries(w->Libraries, QStringLiteral(ONDA_FUZZ_DATA_DIR),
                                                              w->Environment.Currencies(), nullptr);
        if (loaded.Terminate) std::abort(); // the build writes the catalogue beside the tool
        return w;
    }();
    return *world;
}

} // namespace

// Font look-ups keep fontconfig's caches for the life of the process: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TWorld& world = World();
    TDrawnSheetsHost host;
    const std::unique_ptr<TProgettoFile> project = NewDrawnProject(world.Libraries, host);
    try {
        BuildNetwork(*project, world.Environment.Settings(), ParseNetworkDescription(text));
    } catch (const EOndaError&) {
    }
    return 0;
}
