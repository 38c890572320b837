// Arbitrary bytes into the drawing-file reader. A damaged file ends in EOndaError and leaves
// the drawing as it was; a file that is read writes itself out again, and that file reads
// into another drawing and writes the same bytes. No crash, hang or huge allocation.

#include "Drawing.h"
#include "FigureTestHost.h"
#include "OndaError.h"
#include "Rectangles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Saved(TPCDrawing& drawing) {
    TMemoryStream stream;
    drawing.SaveToStream(stream);
    return stream.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPCDrawing drawing;
    drawing.SetPaintDeferred(true);
    drawing.AddFigure(std::make_unique<TRectangle>(0, 0, 100, 100, 1, psSolid, 0, bsClear, 0,
                                                   drawing.LayerAt(0), true, &drawing));
    const QByteArray before = Saved(drawing);
    TMemoryStream in(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        drawing.LoadFromStream(in);
    } catch (const EOndaError&) {
        if (Saved(drawing) != before) std::abort();
        return 0;
    }
    const QByteArray file = Saved(drawing);
    TPCDrawing again;
    again.SetPaintDeferred(true);
    TMemoryStream second(file);
    again.LoadFromStream(second);
    if (Saved(again) != file) std::abort();
    return 0;
}
