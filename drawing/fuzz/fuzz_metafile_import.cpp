// Arbitrary bytes as a metafile (enhanced or Windows) imported into a drawing: refused by the
// metafile's reader, or turned into at most one group of figures centred on the point. No
// crash, hang or huge allocation.

#include "Drawing.h"
#include "DrawingFuzz.h"
#include "FigureTestHost.h"
#include "Groups.h"
#include "Metafile.h"
#include "OndaError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPCDrawing* drawing = &HeadlessDrawing();
    TMetafile metafile;
    try {
        metafile.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const EOndaError&) {
        return 0;
    }
    const int32_t handle = drawing->ImportMetafile(0, 1000, 1000, metafile);
    if (handle == 0 ? drawing->FigureCount() != 0 : drawing->FigureCount() != 1) std::abort();
    if (handle != 0 && !dynamic_cast<TFigureGrp*>(drawing->FigureAt(0))) std::abort();
    drawing->Clear(0);
    return 0;
}
