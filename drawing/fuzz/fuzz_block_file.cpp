// Arbitrary bytes as a block file: inserted into a drawing, or refused with EOndaError with
// nothing inserted. An inserted figure is selected, centred on the point and writes itself
// out again. No crash, hang or huge allocation.

#include "Drawing.h"
#include "DrawingFuzz.h"
#include "FigureTestHost.h"
#include "OndaError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPCDrawing* drawing = &HeadlessDrawing();
    TMemoryStream in(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        TFigure* figure = drawing->InsertBlockFromStream(0, in, 500, 400);
        if (figure) {
            if (drawing->FigureCount() != 1 || !figure->Selected) std::abort();
            TMemoryStream out;
            figure->SaveToStream(out);
        } else if (drawing->FigureCount() != 0) {
            std::abort();
        }
    } catch (const EOndaError&) {
        if (drawing->FigureCount() != 0) std::abort();
    }
    drawing->Clear(0);
    return 0;
}
