// Arbitrary bytes into the drawing-file reader. A damaged file ends in EOndaError and leaves
// the drawing as it was; a file that is read writes itself out again, and that file reads
// into another drawing and writes the same bytes. Read from a stream that does not hold them
// (as a file is read, record by record), the bytes give the same figures or the same refusal.
// No crash, hang or huge allocation.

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

// The figures' own records in their order, their names as read (the drawing's writer makes
// repeated names unique, each drawing in its own way), each with the count of line ends bound
// to it.
QByteArray Records(const TPCDrawing& drawing) {
    TMemoryStream stream;
    for (const auto& figure : drawing.Figures()) {
        figure->SaveToStream(stream);
        const uint32_t bound = uint32_t(figure->JoinedLines.size());
        stream.WriteBuffer(&bound, sizeof bound);
    }
    return stream.Bytes();
}

// Bytes in memory that the stream does not show as held, so that the reader takes them as it
// takes a file's.
class TUnheldStream : public TStream {
public:
    explicit TUnheldStream(QByteArray bytes) : FBytes(std::move(bytes)) {}
    int64_t Read(void* buffer, int64_t count) override { return FBytes.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override { return FBytes.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FBytes.Seek(offset, origin); }
    int64_t Size() override { return FBytes.Size(); }

private:
    TMemoryStream FBytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPCDrawing drawing;
    drawing.SetPaintDeferred(true);
    drawing.AddFigure(std::make_unique<TRectangle>(0, 0, 100, 100, 1, psSolid, 0, bsClear, 0,
                                                   drawing.LayerAt(0), true, &drawing));
    const QByteArray before = Saved(drawing);
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TMemoryStream in(input);
    TPCDrawing unheld;
    unheld.SetPaintDeferred(true);
    TUnheldStream unheldIn(input);
    try {
        drawing.LoadFromStream(in);
    } catch (const EOndaError& e) {
        if (Saved(drawing) != before) std::abort();
        try {
            unheld.LoadFromStream(unheldIn);
        } catch (const EOndaError& same) {
            if (same.Message() != e.Message()) std::abort();
            return 0;
        }
        std::abort();
    }
    unheld.LoadFromStream(unheldIn);
    if (Records(unheld) != Records(drawing) || unheld.LayerCount() != drawing.LayerCount()) std::abort();
    const QByteArray file = Saved(drawing);
    TPCDrawing again;
    again.SetPaintDeferred(true);
    TMemoryStream second(file);
    again.LoadFromStream(second);
    if (Saved(again) != file) std::abort();
    return 0;
}
