// Arbitrary bytes as the clipboard's selection record, read into a sheet with the schematic's
// drawing that already holds devices, a cable, labels and a free text. Reading must end in a
// whole paste or in EOndaError with the sheet exactly as it was: no crash, no hang, no huge
// allocation. What a whole record pasted is deleted again, so that the sheet stays small.

#include "FoglioKit.h"

#include "Foglio.h"
#include "JCad.h"
#include "PCDispositivo.h"
#include "PCText.h"
#include "SheetDrawing.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A device symbol image of width x height: a box with a line across. (The schematic's test
// kits that make one cannot be used beside the sheet's kit.)
std::unique_ptr<TMSImmagine> DeviceSymbol(TPCDrawing& drawing, int32_t width, int32_t height) {
    TPCDispositivo symbol(drawing.LayerAt(slBase), &drawing);
    symbol.AddFigure(std::make_unique<TRectangle>(0, 0, width, height, 1, psSolid, 0, bsClear, 0,
                                                  drawing.LayerAt(slBase), true, &drawing));
    symbol.AddFigure(std::make_unique<TLine>(0, height / 2, width, height / 2, 1, psSolid, 0, rsNone,
                                             drawing.LayerAt(slBase), true, &drawing));
    auto image = std::make_unique<TMSImmagine>();
    symbol.SaveToStream(*image);
    image->SetPosition(0);
    image->Right = width;
    image->Bottom = height;
    return image;
}

// The kit's catalogue with symbols, and one sheet drawn on with a source and a tap joined by a
// cable with a node, labels and a free text.
struct TClipboardSheet {
    TClipboardSheet() {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_clipboard";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        Env = std::make_unique<sheetkit::TSheetEnvironment>();
        Env->Settings.UndoEnabled = false;
        Catalogue = std::make_unique<sheetkit::TSheetProject>();
        TJCad renderer(nullptr, nullptr, nullptr, nullptr);
        for (const char* code : {"SRC", "TAP", "SPL", "END"})
            if (TDispositivoLibreria* item = Catalogue->FindDeviceItem(QString::fromLatin1(code), sheetkit::LibraryGuid))
                item->Symbol = DeviceSymbol(renderer, 60, 40);
        Sheet = std::make_unique<TFoglio>(*Catalogue, nullptr, nullptr, &Cads);
        auto& cad = dynamic_cast<TJCad&>(*Sheet->SheetDrawing());
        cad.PaintEnabled = false;
        TDispositivo& source = sheetkit::Place(*Catalogue, *Sheet, QStringLiteral("SRC"), 100, 100);
        TDispositivo& tap = sheetkit::Place(*Catalogue, *Sheet, QStringLiteral("TAP"), 400, 100);
        // A cable made as the sheet makes one between two ports, with a node in its middle.
        Sheet->ConnectPorts(*source.Points->Item(0).Figure, *tap.Points->Item(0).Figure);
        if (Sheet->Cables().Count() != 1) __builtin_trap();
        Sheet->InsertNodeInSegment(true, *dynamic_cast<TSegmentFigure*>(Sheet->Cables().Item(0).Path[1]), 0);
        TFontSpec font;
        font.Name = QStringLiteral("DejaVu Sans");
        cad.AddFigure(std::make_unique<TPCMultiLine>(100, 400, QStringLiteral("note"), font,
                                                     cad.LayerAt(slTextDraw), true, &cad));
    }
    std::string Dump() const {
        TMemoryStream out;
        Sheet->SaveToStream(out);
        return out.Bytes().toStdString() + std::to_string(Sheet->SheetDrawing()->FigureCount());
    }

    std::unique_ptr<sheetkit::TSheetEnvironment> Env;
    std::unique_ptr<sheetkit::TSheetProject> Catalogue;
    TSheetCadFactory Cads;
    std::unique_ptr<TFoglio> Sheet;
};

TClipboardSheet& ClipboardFixture() {
    static TClipboardSheet* fixture = new TClipboardSheet;
    return *fixture;
}

} // namespace

// Font look-ups keep fontconfig's caches for the life of the process: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TClipboardSheet& f = ClipboardFixture();
    f.Env->UI.UI.Clear();
    TMemoryStream record(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const std::string before = f.Dump();
    try {
        const TFoglio::TPastedSelection pasted = f.Sheet->ReadSelectionRecord(record, false, true);
        if (record.Position() != record.Size()) __builtin_trap();
        f.Sheet->SheetDrawing()->SelectFigures(pasted.Figures);
        f.Sheet->DeleteSelection(false);
        f.Sheet->SheetDrawing()->DeselectAllLayers();
    } catch (const EOndaError&) {
        if (f.Dump() != before) __builtin_trap();
    }
    return 0;
}
