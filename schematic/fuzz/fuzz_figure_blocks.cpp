// Arbitrary bytes into the figure-block reader, the tag-7 field reader and the symbol-image
// record reader. Damage must end in EStreamError (or load nothing), never a crash, a hang or
// a huge allocation, and a refused block must leave the drawing as it was.

#include "FigureBlocks.h"
#include "JCad.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

TJCad& FigureBlocksDrawing() {
    static TJCad* drawing = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_figure_blocks";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        auto* cad = new TJCad(nullptr, nullptr, nullptr, nullptr);
        cad->PaintEnabled = false;
        return cad;
    }();
    return *drawing;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TJCad& drawing = FigureBlocksDrawing();
    const int before = drawing.FigureCount();
    try {
        TMSBlock block;
        block.Bytes() = bytes;
        const std::vector<TFigure*> loaded = block.LoadIntoDrawing(slDraw, drawing);
        if (drawing.FigureCount() != before + int(loaded.size())) __builtin_trap();
    } catch (const EOndaError&) {
        if (drawing.FigureCount() != before) __builtin_trap();
    }
    drawing.Clear(0);
    try {
        TMemoryStream stream(bytes);
        (void)TMSBlock::LoadFromTaggedStream(stream);
    } catch (const EOndaError&) {
    }
    try {
        TMemoryStream stream(bytes);
        std::unique_ptr<TMSImmagine> image = TMSImmagine::LoadFromStream(stream);
        (void)PlaceSymbolBlock(*image, slBase, drawing, 10, 20);
    } catch (const EOndaError&) {
    }
    drawing.Clear(0);
    return 0;
}
