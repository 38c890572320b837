#pragma once
// The schematic's maker of undo actions (TSchematicUndoFactory): the sheet's editing
// operations get their actions through it (TUndoFactory). The actions themselves live in
// UndoDispositivi.h (devices and labels), UndoCavi.h (cables, segments and nodes) and
// UndoSelezione.h (the selection, test points and free figures); each of those files defines
// the makers of its group.

#include "UndoFactory.h"

class TListPuntatori;

class TSchematicUndoFactory : public TUndoFactory {
public:
    // The actions register their objects in registry.
    explicit TSchematicUndoFactory(TListPuntatori& registry) : FRegistry(registry) {}

    TListPuntatori& Registry() const { return FRegistry; }

    // ---- devices and labels (UndoDispositivi.cpp)
    std::unique_ptr<TAzioneUndo> MakeDeviceInserted(TFoglio& sheet, TDispositivo& device) override;
    std::unique_ptr<TAzioneUndo> MakeDeviceReplaced(TFoglio& sheet, TDispositivo& staying,
                                                    TDispositivo& replaced) override;
    std::unique_ptr<TAzioneUndo> MakeLabelInserted(TFoglio& sheet, TEtichetta& label) override;
    std::unique_ptr<TAzioneUndo> MakeLabelMoved(TFoglio& sheet, TEtichetta& label) override;
    std::unique_ptr<TAzioneUndo> MakeLabelChanged(TFoglio& sheet, TEtichetta& label) override;

    // ---- cables, segments and nodes (UndoCavi.cpp)
    std::unique_ptr<TAzioneUndo> MakeCableAdded(TFoglio& sheet, TCavo& cable) override;
    std::unique_ptr<TAzioneUndo> MakeSegmentAddedToCable(TFoglio& sheet, TCavo* cable2, TCavo& cable1,
                                                         TFigure& end, TFigure& start, TSegmentFigure& segment,
                                                         bool joinedAtFirst, int mode) override;
    std::unique_ptr<TAzioneUndo> MakeNodeMergedIntoPort(TFoglio& sheet, TNodeFigure& node,
                                                        TPortFigure& port) override;
    std::unique_ptr<TAzioneUndo> MakeNodesMerged(TFoglio& sheet, TNodeFigure& node2, TNodeFigure& node1) override;
    std::unique_ptr<TAzioneUndo> MakeSegmentsJoined(TFoglio& sheet, TCavo& cable) override;
    std::unique_ptr<TAzioneUndo> MakeNodeInserted(TFoglio& sheet, int position, TSegmentFigure& segment) override;
    std::unique_ptr<TAzioneUndo> MakeCableStyleChanged(TFoglio& sheet, TCavo& cable) override;
    std::unique_ptr<TAzioneUndo> MakeCableLengthChanged(TFoglio& sheet, TCavo& cable) override;
    std::unique_ptr<TAzioneUndo> MakeCableReplaced(TFoglio& sheet, TCavo& staying, TCavo& replaced) override;

    // ---- the selection, test points and free figures (UndoSelezione.cpp)
    std::unique_ptr<TAzioneUndo> MakeSelectionDeleted(TFoglio& sheet, TStream& affectedCables,
                                                      const QStringList& drawingOrder) override;
    std::unique_ptr<TAzioneUndo> MakeSelectionInserted(TFoglio& sheet) override;
    std::unique_ptr<TAzioneUndo> MakeSelectionOrdered(TFoglio& sheet) override;
    std::unique_ptr<TAzioneUndo> MakeSelectionTransformed(TFoglio& sheet, int code) override;
    std::unique_ptr<TAzioneUndo> MakeSelectionAligned(TFoglio& sheet, int first, int second) override;
    std::unique_ptr<TAzioneUndo> MakeTestPointDeleted(TFoglio& sheet, TTestPoint& testPoint) override;
    std::unique_ptr<TAzioneUndo> MakeTestPointAdded(TFoglio& sheet, TTestPoint& testPoint) override;
    std::unique_ptr<TAzioneUndo> MakeSelectionMoved(TFoglio& sheet, int32_t top, int32_t left) override;
    std::unique_ptr<TAzioneUndo> MakeFigureAdded(TFoglio& sheet, TFigure& figure) override;
    std::unique_ptr<TAzioneUndo> MakeFigureChanged(TFoglio& sheet, TFigure& figure) override;

private:
    TListPuntatori& FRegistry;
};
