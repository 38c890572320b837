#pragma once
// Cables between port circles of the fake drawing, made the way the sheet joins two ports:
// the path runs circle, segment(s) and nodes, circle, and each end circle knows the cable.

#include "Cavi.h"
#include "SchematicFakes.h"

#include <memory>

// A cable of the named class (coaxial, fibre, graphic or a coaxial bundle).
inline std::unique_ptr<TCavo> NewCable(const QString& className, int conductors = 1) {
    if (className == QLatin1String("TFibraOttica")) return std::make_unique<TFibraOttica>();
    if (className == QLatin1String("TCavoGrafico")) return std::make_unique<TCavoGrafico>();
    if (className == QLatin1String("TCavoCoassialeMultiplo")) {
        auto bundle = std::make_unique<TCavoCoassialeMultiplo>();
        bundle->ConductorCount = conductors;
        return bundle;
    }
    return std::make_unique<TCavoCoassiale>();
}

// Joins a to b with one segment; the cable is valid unless told otherwise.
inline std::unique_ptr<TCavo> Connect(TFakeDrawing& drawing, TFakePortFigure* a, TFakePortFigure* b,
                                      const QString& className = QStringLiteral("TCavoCoassiale"),
                                      bool valid = true, int conductors = 1) {
    std::unique_ptr<TCavo> cable = NewCable(className, conductors);
    auto* segment = drawing.Make<TFakeSegment>(a->Centre(), b->Centre());
    segment->Owner = &drawing;
    segment->JoinStartTo(a);
    segment->JoinEndTo(b);
    segment->SetCable(cable.get());
    cable->Path = {a, segment, b};
    cable->Valid = valid;
    a->SetCable(cable.get());
    b->SetCable(cable.get());
    return cable;
}

// A cable from a circle to a loose node (its other end is no port).
inline std::unique_ptr<TCavo> ConnectToNode(TFakeDrawing& drawing, TFakePortFigure* a,
                                            const QString& className = QStringLiteral("TCavoCoassiale")) {
    std::unique_ptr<TCavo> cable = NewCable(className);
    auto* node = drawing.Make<TFakeNode>(a->Centre().X + 100, a->Centre().Y);
    node->Owner = &drawing;
    auto* segment = drawing.Make<TFakeSegment>(a->Centre(), node->GetPoint(1));
    segment->Owner = &drawing;
    segment->JoinStartTo(a);
    segment->JoinEndTo(node);
    cable->Path = {a, segment, node};
    cable->Valid = true;
    a->SetCable(cable.get());
    node->SetCable(cable.get());
    return cable;
}
