// Arbitrary bytes as the figures on the clipboard: pasted whole, or refused with EOndaError
// with nothing pasted. No crash, hang or huge allocation.

#include "Clipboard.h"
#include "Drawing.h"
#include "DrawingFuzz.h"
#include "FigureTestHost.h"
#include "OndaError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TMemoryClipboard board;
    SetClipboard(&board);
    TPCDrawing* drawing = &HeadlessDrawing();
    board.Put(drawing->FigureClipboardFormat,
              QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        drawing->PasteFromClipBoard();
        for (const auto& figure : drawing->Figures())
            if (!figure->Selected) std::abort();
    } catch (const EOndaError&) {
        if (drawing->FigureCount() != 0) std::abort();
    }
    drawing->Clear(0);
    return 0;
}
