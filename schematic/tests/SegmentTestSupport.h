#pragma once
// Shared by the cable-path tests: a sheet drawing holding devices whose ports have circles,
// cables drawn on it with real segments and nodes, and a recording stand-in for the sheet's
// cable-tool operations.

#include "Cavi.h"
#include "Dispositivi.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "ListaCavi.h"
#include "PCSegmento.h"
#include "PercorsoCavo.h"
#include "PuntiContatto.h"

#include <QGuiApplication>
#include <algorithm>
#include <memory>
#include <vector>

inline void EnsureSegmentTestApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "schematic_segments_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

// A port circle of radius 12 (red, hatched) on layer 1, linked both ways with its port.
class TTestPortCircle : public TCircle, public TUIDCarrier, public TPortFigure {
public:
    TSchematicItem* SchematicItem() override { return this; }
    TTestPortCircle(int32_t x, int32_t y, TLayer* layer, TDrawingHost* drawing)
        : TCircle(x, y, 12, 1, psSolid, clFreePort, bsHorizontal, clFreePort, layer, true, drawing) {
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return QStringLiteral("TTestPortCircle"); }
    TFigure& Figure() override { return *this; }
    void Redraw() override {}
    TPuntoContatto* Port() const override { return FPort; }
    void SetPort(TPuntoContatto* port) override { FPort = port; }
    TDeviceSymbol* DeviceSymbol() const override { return nullptr; }
    TCavo* Cable() const override { return FCable; }
    void SetCable(TCavo* cable) override { FCable = cable; }
    bool IsFree() const override { return JoinedLines.empty(); }
    bool IsDeviceSelected() const override { return false; }
    TSegmentFigure* GetJoinedSegment(int index) const override {
        if (index < 0 || index >= static_cast<int>(JoinedLines.size())) return nullptr;
        return dynamic_cast<TSegmentFigure*>(JoinedLines[static_cast<size_t>(index)]);
    }

private:
    TPuntoContatto* FPort = nullptr;
    TCavo* FCable = nullptr;
};

// A device with the ports given; it checks and computes nothing.
class TTestDevice : public TDispositivo {
public:
    TTestDevice(const QString& code, std::vector<std::unique_ptr<TPuntoContatto>> ports)
        : TDispositivo(nullptr) {
        Code = code;
        for (auto& port : ports)
            Points->Add(std::move(port));
    }
    QString ClassName() const override { return QStringLiteral("TTestDevice"); }
    int CheckConnections(bool) override { return crDone; }
};

inline std::unique_ptr<TPuntoContatto> PortAt(std::unique_ptr<TPuntoContatto> port, int32_t x, int32_t y) {
    port->X = x;
    port->Y = y;
    return port;
}

// A sheet drawing with devices on it; every port gets a circle at the device's place plus the
// port's offset.
class TSegmentSheet {
public:
    TSegmentSheet() {
        EnsureSegmentTestApp();
        RegisterCablePathFigureClasses();
        Cad = std::make_unique<TJCad>(nullptr, nullptr, nullptr, nullptr);
        Cad->SetVerticalZero(vzTop);
    }
    TDispositivo& AddDevice(const QString& code, int32_t left, int32_t top,
                            std::vector<std::unique_ptr<TPuntoContatto>> ports) {
        TDispositivo& device = Devices.Add(std::make_unique<TTestDevice>(code, std::move(ports)));
        for (const auto& port : *device.Points) {
            auto circle = std::make_unique<TTestPortCircle>(left + port->X, top + port->Y,
                                                            Cad->LayerAt(slPuntiContatto), Cad.get());
            circle->SetPort(port.get());
            port->Figure = circle.get();
            Cad->AppendFigure(std::move(circle));
        }
        return device;
    }

    static TTestPortCircle* Circle(TPuntoContatto& port) {
        return static_cast<TTestPortCircle*>(port.Figure);
    }

    // A coaxial cable through the points: from the first port's circle over nodes at the bends
    // to the last port's circle (or to a node there when last is nullptr). reversed lists the
    // segments (by their number from 0) drawn from their far end.
    TCavo& DrawCable(TPuntoContatto& first, const std::vector<TPoint>& bends, TPuntoContatto* last,
                     const std::vector<int>& reversed = {}, const TPoint& openEnd = {}) {
        auto cable = std::make_unique<TCavoCoassiale>();
        cable->Code = QStringLiteral("COAX");
        cable->LibraryId = QStringLiteral("{LIB}");
        cable->PenColor = 0x00AA00;
        cable->PenWidth = 2;
        cable->PenStyle = psDash;
        cable->Length = 25.5;
        TCavo& result = Cables->Add(std::move(cable));
        std::vector<TFigure*> junctions;
        junctions.push_back(Circle(first));
        for (const TPoint& bend : bends)
            junctions.push_back(AddNode(bend));
        junctions.push_back(last ? static_cast<TFigure*>(Circle(*last)) : AddNode(openEnd));
        for (TFigure* junction : junctions) {
            if (auto* port = dynamic_cast<TTestPortCircle*>(junction)) port->SetCable(&result);
            if (auto* node = dynamic_cast<TPCNodo*>(junction)) node->SetCable(&result);
        }
        result.Path.push_back(junctions.front());
        for (size_t k = 0; k + 1 < junctions.size(); ++k) {
            const bool back = std::find(reversed.begin(), reversed.end(), int(k)) != reversed.end();
            TFigure* from = back ? junctions[k + 1] : junctions[k];
            TFigure* to = back ? junctions[k] : junctions[k + 1];
            const TPoint a = from->GetPoint(1), b = to->GetPoint(1);
            std::unique_ptr<TPCSegmento> segment = TPCSegmento::CreateOnBaseLayer(a.X, a.Y, *Cad, b.Y, b.X);
            segment->PenColor = static_cast<TColor>(result.PenColor);
            segment->PenWidth = result.PenWidth;
            segment->PenStyle = result.PenStyle;
            segment->JoinStartTo(from);
            segment->JoinEndTo(to);
            segment->SetCable(&result);
            result.Path.push_back(segment.get());
            Cad->AppendFigure(std::move(segment));
            result.Path.push_back(junctions[k + 1]);
        }
        result.Valid = last != nullptr;
        return result;
    }

    TPCNodo* AddNode(TPoint at) {
        auto node = std::make_unique<TPCNodo>(at.X, at.Y, Cad->LayerAt(slNodi), Cad.get());
        TPCNodo* result = node.get();
        Cad->AppendFigure(std::move(node));
        return result;
    }

    // Frees the segments and nodes of every cable's path and lets the port circles go; the
    // cables stay.
    void EraseDrawnPaths() {
        for (const auto& cable : *Cables) {
            std::vector<TPCSegmento*> segments;
            std::vector<TPCNodo*> nodes;
            for (TFigure* figure : cable->Path) {
                if (auto* segment = dynamic_cast<TPCSegmento*>(figure)) segments.push_back(segment);
                if (auto* node = dynamic_cast<TPCNodo*>(figure)) nodes.push_back(node);
                if (auto* port = dynamic_cast<TPortFigure*>(figure)) port->SetCable(nullptr);
            }
            for (TPCSegmento* segment : segments)
                segment->RemoveAndFree();
            for (TPCNodo* node : nodes)
                node->RemoveAndFree();
            cable->Path.clear();
        }
    }

    // The sheet's look-up of a port element: the device by its index, the port by its place
    // and kind; nullptr when either is missing or the device's code differs.
    TPortFigure* FindPort(const TParamPuntoContatto& element) const {
        if (element.DeviceIndex < 0 || element.DeviceIndex >= Devices.Count()) return nullptr;
        TDispositivo& device = Devices.Item(element.DeviceIndex);
        if (device.Code != element.DeviceCode || !element.Point()) return nullptr;
        TPuntoContatto* port = device.Points->FindByPositionAndKind(*element.Point());
        return port ? port->Figure : nullptr;
    }

    QByteArray SaveCables(bool withUIDs) const {
        TMemoryStream out;
        Cables->SaveToStream(Devices, out, withUIDs, true);
        return out.Bytes();
    }

    // Freed in reverse: the devices (their ports let go of their circles), the cables, then
    // the drawing with every figure.
    std::unique_ptr<TJCad> Cad;
    std::unique_ptr<TListCavi> Cables = std::make_unique<TListCavi>();
    TListDispositivi Devices;
};

// The sheet's cable-tool operations, recorded; each answers with a new segment on the base
// layer unless told to refuse or to fail.
class TRecordingToolSheet : public TCableToolSheet {
public:
    explicit TRecordingToolSheet(TJCad& cad) : FCad(cad) {}

    struct TCall {
        int NodeCase = -1; // 0 a new cable, 1-3 an extension
        TPoint Start;
        TPoint End;
    };

    void BeginUndoGroup(const QString& caption) override {
        Undo.push_back(QStringLiteral("begin ") + caption);
    }
    void EndUndoGroup() override { Undo.push_back(QStringLiteral("end")); }
    void CancelUndoGroup() override { Undo.push_back(QStringLiteral("cancel")); }
    std::unique_ptr<TPCSegmento> CreateCableFromSegment(TPoint start, TPCSegmento& tool,
                                                        TPoint end) override {
        return Answer({0, start, end});
    }
    std::unique_ptr<TPCSegmento> AddSegmentToCable(int nodeCase, TPoint start, TPCSegmento& tool,
                                                   TPoint end) override {
        return Answer({nodeCase, start, end});
    }

    std::vector<TCall> Calls;
    QStringList Undo;
    bool Refuse = false;
    bool Fail = false;

private:
    std::unique_ptr<TPCSegmento> Answer(const TCall& call) {
        Calls.push_back(call);
        if (Fail) throw EOndaError(QStringLiteral("no cable in the catalogue"));
        if (Refuse) return nullptr;
        return TPCSegmento::CreateOnBaseLayer(call.Start.X, call.Start.Y, FCad, call.End.Y, call.End.X);
    }
    TJCad& FCad;
};
