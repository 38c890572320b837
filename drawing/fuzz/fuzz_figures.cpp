// Arbitrary bytes into the figure record reader and the layer record reader. A damaged
// record must end in EStreamError (or read as nothing), never a crash, a hang or a huge
// allocation; whatever is read (every registered class: the picture figures with their
// metafile and bitmap readers too) must write itself out again, read back the same, answer
// for its extent and a hit test, and draw.

#include "FigureTestHost.h"
#include "Layers.h"

#include <cstddef>
#include <cstdint>

namespace {

TTestDrawing& Drawing() {
    static TTestDrawing* drawing = [] {
        auto* d = new TTestDrawing(64, 64, false);
        d->AddLayer(QStringLiteral("Draw"));
        return d;
    }();
    return *drawing;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TTestDrawing& drawing = Drawing();
    try {
        const auto figure = ReadRecord(bytes, &drawing);
        if (figure) {
            const QByteArray again = RecordOf(*figure);
            const auto back = ReadRecord(again, &drawing);
            if (!back || RecordOf(*back) != again) __builtin_trap();
            int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
            back->GetExtent(maxX, maxY, minX, minY);
            (void)back->HitTest(minX, maxY);
            back->Draw(*drawing.Engine(), false);
        }
    } catch (const EOndaError&) {
    }
    try {
        TMemoryStream stream(bytes);
        (void)TLayer::LoadFromStream(stream, drawing.Engine(), nullptr);
    } catch (const EOndaError&) {
    }
    return 0;
}
