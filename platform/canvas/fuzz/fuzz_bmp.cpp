// Arbitrary bytes as a BMP file read from disk: refused with EOndaError, or a picture within
// the limits that, written as BMP and read again, keeps its size. Never a crash, hang or
// allocation beyond the limits.

#include "BmpImage.h"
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
        image = Bmp::Decode(bytes);
    } catch (const EOndaError&) {
        return 0;
    }
    if (image.isNull() || !Bmp::WithinLimits(image.width(), image.height())) std::abort();
    const QImage again = Bmp::Decode(Bmp::Encode(image));
    if (again.size() != image.size()) std::abort();
    return 0;
}
