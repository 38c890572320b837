// Arbitrary bytes as the catalogue's source data (`ondatool lib build`): refused with
// EOndaError naming the fault, or a library whose every item passes the catalogue's checks.
// Never a crash, hang or unbounded allocation.

#include "CatalogueSource.h"
#include "Drawing.h"
#include "Libreria.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TPCDrawing drawing;
    drawing.SetPaintDeferred(true);
    try {
        const std::unique_ptr<TLibreria> library = ReadCatalogueSource(text, QStringLiteral("fuzz.json"), drawing);
        if (!library) std::abort();
        CheckCatalogue(*library, QStringLiteral("fuzz.json"));
    } catch (const EOndaError&) {
    }
    return 0;
}
