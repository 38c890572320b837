// Arbitrary bytes as a DXF picture: refused with EOndaError, or loaded; a picture with
// something to draw is recorded as the project's metafile and drawn on a small image. No
// crash, hang or huge allocation.

#include "DxfImage.h"
#include "OndaError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TdiDXFImage image;
    try {
        image.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const EOndaError&) {
        if (!image.Empty()) std::abort();
        return 0;
    }
    if (image.Empty()) return 0;
    if (image.Width() < 1 || image.Height() < 1) std::abort();
    const std::unique_ptr<TMetafile> metafile = image.ToMetafile(500000);
    if (metafile->MMWidth() != 500000 && metafile->MMHeight() != 500000) std::abort();
    TImageCanvas canvas(64, 48);
    image.Draw(canvas, 0, 0, 64, 48);
    return 0;
}
