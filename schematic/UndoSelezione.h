#pragma once
// The undo actions of the selection of a sheet's drawing (deleting, moving, turning and
// mirroring, stacking order, alignment), of test points and of the free figures of layers 7
// "TextDraw" and 8 "Draw". Selection actions record the UIDs of the figures selected when they
// are made; executing one selects those figures again, works on the selection through the
// drawing's own operations and deselects every layer at the end.
//
// The deletion snapshot (TUEliminaSelezione::Snapshot), tagged fields:
//   the device list of the devices whose symbol is selected (labels forced, with UIDs);
//   1 the number of cables the deletion cut (replaced mark); per cable 2 its UID, 3 the number
//     of its pieces, 4 each piece's UID;
//   5 a block: the record of the cut cables as they were (TFoglio::SaveAffectedCables);
//   6 the number of selected figures; per figure 7 "si" and the label record when it is the
//     text of a label whose owner stays (a device whose symbol is not selected, a cable the
//     deletion does not cut), else "no";
//   the selected figures of layer 7, then of layer 8, as figure blocks with UIDs.
// The cut-cables stream (TREliminaSelezione::CutCables): 1 the number of cut cables; per cable
// 2 its UID, 3 the number of its pieces; per piece 4 its UID, 5 the number of its path figures,
// 6 each path figure's UID.

#include "Geometry.h"
#include "Stream.h"
#include "Undo.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TFigure;
class TFoglio;
class TJCad;
class TTestPoint;

// The common part of the actions here: the sheet's drawing, and the recorded figures.
class TAzioneSelezione : public TAzioneUndo {
public:
    using TAzioneUndo::TAzioneUndo;

protected:
    // The sheet's drawing; message 119 without one.
    TJCad& Cad() const;
    // Records the UID of every selected figure that carries one, the selection's anchor first.
    void RecordSelection();
    // The figures of UIDs[from...]; an unknown UID raises message 117, one that names no
    // figure message 119.
    std::vector<TFigure*> RecordedFigures(int from = 0);
    // Those figures become the selection (every layer deselected first), the first the anchor.
    std::vector<TFigure*> SelectRecorded();
};

// Undo of a deletion of the selection: puts back the devices, the cut cables as they were (the
// pieces go), the labels deleted alone and the free figures, each with its UID, each device and
// cable at its place in the sheet's lists and each figure at its place in the drawing order.
class TUEliminaSelezione : public TAzioneSelezione {
public:
    // Made while the selection is deleted, after its cables were cut and before anything is
    // freed: affectedCables is the record of the cut cables as they were (read from its
    // position), drawingOrder the UIDs of every figure in drawing order before the cut. A
    // piece that a cut cable names and the sheet does not hold raises message 121.
    TUEliminaSelezione(TListPuntatori& registry, TStream& affectedCables, TFoglio* sheet,
                       const QStringList& drawingOrder);
    std::unique_ptr<TAzioneUndo> Execute() override;

    TMemoryStream Snapshot;
    // The selected figures' UIDs.
    QStringList FigureUIDs;
    QStringList DrawingOrder;
    // The UID and list position of each deleted device and each cut cable.
    std::vector<std::pair<QString, int>> DevicePlaces;
    std::vector<std::pair<QString, int>> CablePlaces;
};

// A deletion of recorded figures (again, or for the first time: undoing a paste or a template).
class TREliminaSelezione : public TAzioneSelezione {
public:
    // The figures selected now (just inserted).
    TREliminaSelezione(TListPuntatori& registry, TFoglio* sheet);
    // The inverse of a TUEliminaSelezione: the pieces of the cut cables take the UIDs that
    // cutCables records when the deletion is done again.
    TREliminaSelezione(TListPuntatori& registry, std::unique_ptr<TMemoryStream> cutCables, const QStringList& uids,
                       TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    std::unique_ptr<TMemoryStream> CutCables;

private:
    void RenamePieces(TFoglio& sheet);
};

// A move of the selection; its own inverse.
class TUSpostaSelezione : public TAzioneSelezione {
public:
    // Recorded before the selection moves; top and left are its bounds then.
    TUSpostaSelezione(TListPuntatori& registry, int32_t top, int32_t left, TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    int32_t OldLeft = 0;
    int32_t OldTop = 0;
};

// A turn or mirror of the selection (TJCad::TransformSelection codes 1-5); its own inverse.
class TUTrasformaSelezione : public TAzioneSelezione {
public:
    TUTrasformaSelezione(TListPuntatori& registry, uint8_t code, TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;
    // The code that undoes code: quarter turns 1 and 3 undo each other, 0, 2, 4 and 5 themselves.
    static uint8_t InverseOf(uint8_t code);

    uint8_t InverseCode = 0;
};

// The stacking order of figures; its own inverse. Each entry of UIDs is the figure's index in
// the drawing's figure list as six digits joined with its UID (JoinPairKey).
class TUOrdinaSelezione : public TAzioneSelezione {
public:
    // The selected figures.
    TUOrdinaSelezione(TListPuntatori& registry, TFoglio* sheet);
    TUOrdinaSelezione(TListPuntatori& registry, TFoglio* sheet, const std::vector<TFigure*>& figures);
    std::unique_ptr<TAzioneUndo> Execute() override;
};

// Undo of an alignment: each figure back to its recorded extent's top-left corner.
class TUAllineaSelezione : public TAzioneSelezione {
public:
    TUAllineaSelezione(TListPuntatori& registry, uint8_t second, uint8_t first, TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    uint8_t First = 0;
    uint8_t Second = 0;
    // The extent of each figure, in UIDs order.
    std::vector<TRect> Extents;
};

// Redo of an alignment.
class TRAllineaSelezione : public TAzioneSelezione {
public:
    TRAllineaSelezione(TListPuntatori& registry, uint8_t second, uint8_t first, TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    uint8_t First = 0;
    uint8_t Second = 0;
};

// Undo of adding a test point: the test point goes.
class TUAggiungiTestPoint : public TAzioneSelezione {
public:
    TUAggiungiTestPoint(TListPuntatori& registry, TTestPoint& testPoint, TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;
};

// A test point made again from its record on its port, with its UIDs and in its place in the
// drawing order. UIDs: the test point, its port, its figure, the figure's text block.
class TRAggiungiTestPoint : public TAzioneSelezione {
public:
    // Recorded before the test point is freed.
    TRAggiungiTestPoint(TListPuntatori& registry, TTestPoint& testPoint, TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    TMemoryStream Snapshot;
    int32_t FigurePosition = -1;
};

// Undo of adding a free figure: the figure goes.
class TUAggiungiFigura : public TAzioneSelezione {
public:
    TUAggiungiFigura(TListPuntatori& registry, TFigure& figure, TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;
};

// A free figure made again from its block on its layer (7 or 8), with its UID.
class TRAggiungiFigura : public TAzioneSelezione {
public:
    TRAggiungiFigura(TListPuntatori& registry, TFigure& figure, TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    TMemoryStream Snapshot;
    int32_t BlockLayer = 8;
};

// A change of a free figure; its own inverse: the figure is replaced by the recorded one (same
// UID, same place in the drawing order).
class TUModificaFigura : public TAzioneSelezione {
public:
    // Recorded before the figure changes.
    TUModificaFigura(TListPuntatori& registry, TFigure& figure, TFoglio* sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    TMemoryStream Snapshot;
    int32_t BlockLayer = 8;
};
