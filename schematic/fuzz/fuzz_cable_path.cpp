// Arbitrary bytes read as a cable list whose paths are then drawn on a sheet with two devices.
// Damage must end in the stream exception or the sheet's "cable differs" failure, never in a
// crash, a hang or a huge allocation, and a refused path must leave the drawing as it was.

#include "CablePath.h"
#include "Cavi.h"
#include "Dispositivi.h"
#include "JCad.h"
#include "ListaCavi.h"
#include "PCSegmento.h"
#include "PuntiContatto.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Takes its code straight from the constructor, because FindPort matches a cable end by that code
// as well as by the device's index.
class TFuzzDevice : public TDispositivo {
public:
    explicit TFuzzDevice(const QString& code) : TDispositivo(nullptr) { Code = code; }
    QString ClassName() const override { return QStringLiteral("TFuzzDevice"); }
};

// A port circle that belongs to no device symbol, so the symbol, selection and joined-segment
// queries give fixed answers. The port and cable are plain pointers that it does not own; only the
// cable changes from input to input.
class TFuzzCircle : public TCircle, public TUIDCarrier, public TPortFigure {
public:
    TSchematicItem* SchematicItem() override { return this; }
    TFuzzCircle(int32_t x, int32_t y, TLayer* layer, TDrawingHost* drawing)
        : TCircle(x, y, 12, 1, psSolid, clFreePort, bsHorizontal, clFreePort, layer, true, drawing) {}
    QString ClassName() const override { return QStringLiteral("TFuzzCircle"); }
    TFigure& Figure() override { return *this; }
    void Redraw() override {}
    TPuntoContatto* Port() const override { return FPort; }
    void SetPort(TPuntoContatto* port) override { FPort = port; }
    TDeviceSymbol* DeviceSymbol() const override { return nullptr; }
    TCavo* Cable() const override { return FCable; }
    void SetCable(TCavo* cable) override { FCable = cable; }
    // Free means that no line is joined here; the cable pointer plays no part in the answer.
    bool IsFree() const override { return JoinedLines.empty(); }
    bool IsDeviceSelected() const override { return false; }
    TSegmentFigure* GetJoinedSegment(int) const override { return nullptr; }

private:
    TPuntoContatto* FPort = nullptr;
    TCavo* FCable = nullptr;
};

// The drawing and the two devices that every input shares. An input has to take its own figures
// away again, or the next one would start from a different drawing.
struct TCablePathSheet {
    TCablePathSheet() {
        // The platform is read when the application object is constructed, so it is set before
        // that; a value already in the environment wins.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
        // hence the statics.
        static int argc = 1;
        static char name[] = "fuzz_cable_path";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        RegisterCablePathFigureClasses();
        Cad = new TJCad(nullptr, nullptr, nullptr, nullptr);
        Cad->PaintEnabled = false;
        // "SRC" with an output at (20, 20), "TAP" with an input at (20, 20) and an outlet at
        // (60, 20), as in the tests' sheet whose cables seed the corpus.
        auto a = std::make_unique<TFuzzDevice>(QStringLiteral("SRC"));
        PlacePort(a->Points->Add(std::make_unique<TPuntoContattoUscita>()), 20);
        auto b = std::make_unique<TFuzzDevice>(QStringLiteral("TAP"));
        PlacePort(b->Points->Add(std::make_unique<TPuntoContattoIngresso>()), 20);
        PlacePort(b->Points->Add(std::make_unique<TPuntoContattoUscitaUtente>()), 60);
        Devices.Add(std::move(a));
        Devices.Add(std::move(b));
        // The list order gives the indices that FindPort checks: 0 is SRC, 1 is TAP. Three circles
        // result, one for SRC and two for TAP.
        for (const auto& device : Devices)
            for (const auto& port : *device->Points) {
                auto circle =
                    std::make_unique<TFuzzCircle>(port->X, port->Y, Cad->LayerAt(slPuntiContatto), Cad);
                circle->SetPort(port.get());
                // The raw pointer is taken before the circle is moved into the drawing; FindPort
                // later reaches the circle through it.
                port->Figure = circle.get();
                Cad->AppendFigure(std::move(circle));
            }
    }
    static void PlacePort(TPuntoContatto& port, int32_t x) {
        port.X = x;
        port.Y = 20;
    }
    // Index, code and contact point must all agree. Index 1 with code "TAP" goes on to the port
    // search, while index 1 with "SRC", or index 2, gives null. Ports are searched within one
    // device, so SRC and TAP can both have one at (20, 20).
    TPortFigure* FindPort(const TParamPuntoContatto& element) const {
        if (element.DeviceIndex < 0 || element.DeviceIndex >= Devices.Count() || !element.Point())
            return nullptr;
        TDispositivo& device = Devices.Item(element.DeviceIndex);
        if (device.Code != element.DeviceCode) return nullptr;
        TPuntoContatto* port = device.Points->FindByPositionAndKind(*element.Point());
        return port ? port->Figure : nullptr;
    }
    TJCad* Cad = nullptr;
    TListDispositivi Devices;
};

TCablePathSheet& CablePathSheet() {
    // Made on the first input and never deleted, so no drawing or application is torn down at
    // process exit.
    static TCablePathSheet* sheet = new TCablePathSheet;
    return *sheet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCablePathSheet& sheet = CablePathSheet();
    TJCad& cad = *sheet.Cad;
    const int before = cad.FigureCount();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The same bytes are read in both layouts, without and with UIDs, each pass from a new stream
    // at its start.
    for (const bool withUIDs : {false, true}) {
        std::unique_ptr<TListCavi> cables;
        try {
            TMemoryStream in(bytes);
            cables = TListCavi::LoadFromStream(in, withUIDs, sheet.Devices.Count());
        } catch (const EOndaError&) {
            // Nothing was drawn yet, so there is nothing to take down; the other layout still gets
            // its turn.
            continue;
        }
        for (const auto& cable : *cables) {
            const int figures = cad.FigureCount();
            try {
                BuildCablePath(
                    cable->PathRecords, *cable, cad,
                    [&sheet](int, const TParamPuntoContatto& element) { return sheet.FindPort(element); });
            } catch (const EOndaError&) {
                // A refusal must leave both the figure count and the cable's path as before the
                // call; the teardown below is skipped because of that.
                if (cad.FigureCount() != figures || !cable->Path.empty()) __builtin_trap();
                continue;
            }
            // Built: segments and nodes alternate with the junctions, each segment bound to both.
            for (size_t i = 1; i < cable->Path.size(); i += 2) {
                auto* segment = dynamic_cast<TPCSegmento*>(cable->Path[i]);
                if (!segment || !segment->StartFigure() || !segment->EndFigure()) __builtin_trap();
            }
            // Sorted out before anything is freed, since the casts need live figures. Port circles
            // stay in the drawing and only forget the cable, which is destroyed at the end of this
            // pass.
            std::vector<TPCSegmento*> segments;
            std::vector<TPCNodo*> nodes;
            for (TFigure* figure : cable->Path) {
                if (auto* segment = dynamic_cast<TPCSegmento*>(figure)) segments.push_back(segment);
                if (auto* node = dynamic_cast<TPCNodo*>(figure)) nodes.push_back(node);
                if (auto* port = dynamic_cast<TPortFigure*>(figure)) port->SetCable(nullptr);
            }
            // Segments go before nodes, so that the nodes a segment is bound to still exist when
            // it is removed.
            for (TPCSegmento* segment : segments)
                segment->RemoveAndFree();
            for (TPCNodo* node : nodes)
                node->RemoveAndFree();
            // Drops the pointers to the freed figures before the cable itself is destroyed.
            cable->Path.clear();
        }
    }
    // Checked once for both passes: whatever was built must be gone, leaving the count found on
    // entry.
    if (cad.FigureCount() != before) __builtin_trap();
    return 0;
}
