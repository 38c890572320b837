// Arbitrary bytes as an icon file: refused with EOndaError, or a picture within the limits with
// its transparency. Never a crash, hang or allocation beyond the limits.

#include "BmpImage.h"
#include "IcoImage.h"
#include "OndaError.h"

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
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QImage image;
    try {
        image = Ico::Decode(bytes);
    } catch (const EOndaError&) {
        return 0;
    }
    if (image.isNull() || image.format() != QImage::Format_ARGB32 ||
        !Bmp::WithinLimits(image.width(), image.height()))
        std::abort();
    return 0;
}
