// Arbitrary bytes as a DXF file imported into a drawing: refused with EOndaError and nothing
// added, or read (its read errors answered OK, as far as the reading goes) and converted into
// figures. No crash, hang or huge allocation; an import that succeeds writes a drawing file
// that the drawing's own reader reads back.

#include "Drawing.h"
#include "DrawingFuzz.h"
#include "DxfModel.h"
#include "OndaError.h"
#include "Stream.h"
#include "UIServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPCDrawing* drawing = &HeadlessDrawing();
    TScriptedUIServices ui;
    SetUIServices(&ui);
    try {
        TDxfText text(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        TDxfImportReport report;
        DXF_Object document(QStringLiteral("fuzz.dxf"), text, &report);
        const int64_t figures =
            ImportDxfIntoDrawing(document, *drawing, size % 2 == 0, size % 3 == 0, &report);
        if (figures < 0) std::abort();
        TMemoryStream saved;
        drawing->SaveToStream(saved);
        saved.Seek(0, TSeekOrigin::Beginning);
        static TPCDrawing* const back = [] {
            auto* d = new TPCDrawing;
            d->SetPaintDeferred(true);
            return d;
        }();
        try {
            back->LoadFromStream(saved);
        } catch (const EOndaError&) {
            std::abort(); // the import wrote what the reader refuses
        }
    } catch (const EOndaError&) {
        if (drawing->FigureCount() != 0) std::abort();
    }
    SetUIServices(nullptr);
    drawing->Clear(0);
    drawing->DeleteAllUserLayers();
    return 0;
}
