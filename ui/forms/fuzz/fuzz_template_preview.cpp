// Arbitrary bytes as a picture file the object template dialog previews: no picture, or one no
// larger than a preview is drawn. Never a crash, hang or unbounded allocation.

#include "OpenTemplate.h"

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QImage picture = PreviewPicture(bytes);
    if (!picture.isNull() && (picture.width() > 4096 || picture.height() > 4096)) std::abort();
    return 0;
}
