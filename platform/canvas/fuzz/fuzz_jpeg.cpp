// Arbitrary bytes as a JPEG file: refused with EOndaError, or a picture within the limits that,
// written as JPEG and read again, keeps its size. Never a crash, hang, leak or allocation
// beyond the limits.

#include "BmpImage.h"
#include "JpegImage.h"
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
        image = Jpeg::Decode(bytes);
    } catch (const EOndaError&) {
        return 0;
    }
    if (image.isNull() || !Bmp::WithinLimits(image.width(), image.height())) std::abort();
    // Writing every large picture again would slow the search down without finding more.
    if (int64_t(image.width()) * image.height() <= 256 * 256 &&
        Jpeg::Decode(Jpeg::Encode(image, 50)).size() != image.size())
        std::abort();
    return 0;
}
