// Arbitrary bytes as a device's symbol image and as a device label's record, taken the whole
// way a sheet takes them: the symbol is placed, gets the circles of a tap's three ports, a
// ghost, every turn and mirror, and is painted; the label is shown on the drawing, turned to
// its stored orientation and written again. Damage must end in EStreamError (or place
// nothing), never a crash, a hang or a huge allocation, and leave the drawing as it was.

#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "Etichette.h"
#include "FigureBlocks.h"
#include "JCad.h"
#include "PCDispositivo.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

namespace {

TJCad& DeviceSymbolDrawing() {
    static TJCad* drawing = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_device_symbol";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        auto* cad = new TJCad(nullptr, nullptr, nullptr, nullptr);
        cad->SetClientSize(QSize(200, 150));
        cad->PaintEnabled = true;
        return cad;
    }();
    return *drawing;
}

std::unique_ptr<TDispositivo> Tap() {
    auto tap = std::make_unique<TDerivatore>();
    for (int i = 0; i < 3; ++i) {
        TPuntoContatto& port = tap->Points->Add(std::make_unique<TPuntoContattoPassivo>());
        port.X = 40 * i;
        port.Y = 30;
    }
    return tap;
}

} // namespace

// Font look-ups (a label's text) keep fontconfig's caches for the life of the process: not leaks
// of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TJCad& drawing = DeviceSymbolDrawing();
    try {
        TMSImmagine image;
        image.Bytes() = bytes;
        auto* symbol = dynamic_cast<TPCDispositivo*>(PlaceSymbolBlock(image, slBase, drawing, 100, 100));
        if (symbol) {
            std::unique_ptr<TDispositivo> tap = Tap();
            tap->SymbolFigure = symbol;
            symbol->SetDevice(tap.get());
            symbol->CreateContactPointFigures(*tap->Points);
            (void)symbol->MakeGhost();
            for (int kind = 1; kind <= 5; ++kind)
                tap->Transform(static_cast<TSheetTransform>(kind), true);
            drawing.Refresh();
            symbol->RemoveAndFree();
            if (drawing.FigureCount() != 0) __builtin_trap();
        }
    } catch (const EOndaError&) {
        if (drawing.FigureCount() != 0) __builtin_trap();
    }
    drawing.Clear(0);

    try {
        TMemoryStream stream(bytes);
        std::unique_ptr<TEtichetta> label = TEtichetta::LoadFromStream(stream);
        label->AttachFigure(slText, drawing);
        TMemoryStream again;
        label->SaveToStream(again);
        label.reset();
        if (drawing.FigureCount() != 0) __builtin_trap();
    } catch (const EOndaError&) {
    }
    drawing.Clear(0);
    return 0;
}
