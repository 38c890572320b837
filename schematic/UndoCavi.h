#pragma once
// The undo actions of a sheet's cable topology: drawing a cable, adding a segment to a cable
// (also joining two cables), joining segments and inserting a node, merging cable ends into
// ports or into each other, replacing a cable's article and changing its style or length.
//
// Each action keeps the UIDs of its objects (never pointers) and finds them through the UID
// registry when it runs; objects it makes again take the UIDs of those they stand for. An
// action that puts figures or cables back also puts them back where they stood in the
// drawing's figure list and the sheet's cable list, so that an undone edit leaves the sheet
// exactly as it was, and a redone one exactly as the edit left it.
//
// TU... classes undo an edit and return the TR... action that redoes it, and the other way
// round; TUSostituzioneCavo, TUCambioStileCavo and TUCambioLunghezzaCavo are their own
// inverses.

#include "Undo.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TCavo;
class TFigure;
class TFoglio;
class TNodeFigure;
class TPortFigure;
class TSegmentFigure;

// What the cable actions share: the sheet, and their objects by UID.
class TAzioneCavo : public TAzioneUndo {
public:
    TAzioneCavo(TListPuntatori& registry, TFoglio& sheet, int caption);

protected:
    TFoglio& SheetOf() const;
    // The cable of the i-th UID; message 121 when it names no cable.
    TCavo& CableAt(int i);
    // The figure of the i-th UID as the schematic item T; message 119 when it is none.
    template <class T> T& FigureAt(int i);
    // The object takes the i-th UID and the registry points the UID at it.
    void Reassign(int i, TOndaObject& object);
};

// What an action keeps of a cable it may have to make again: its article, length, label
// offsets, valid flag and place in the sheet's cable list.
struct TCableState {
    QString Code;
    QString Library;
    double Length = -99.0;
    int32_t LabelOffsetX = 0;
    int32_t LabelOffsetY = 0;
    bool Valid = false;
    int Index = -1;
    // The state of a cable of the sheet.
    static TCableState Of(const TCavo& cable, TFoglio& sheet);
    // Gives a cable made again of the article its length, offsets, valid flag and place.
    void ApplyTo(TCavo& cable) const;
};

// Merging a cable-end node into a port circle, undone: the cable end leaves the port on a new
// node with the old node's UID, where the old node stood. UIDs: port circle, node.
class TUFondiPCNodo : public TAzioneCavo {
public:
    // Recorded after the port took the node's place in the path, while the node is still on
    // the drawing.
    TUFondiPCNodo(TListPuntatori& registry, TNodeFigure& node, TPortFigure& port, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    int NodeIndex = -1;      // the node's place in the figure list
    bool CableValid = false; // the cable's valid flag before the merge
};

// The merge done again. UIDs: port circle, node.
class TRFondiPCNodo : public TAzioneCavo {
public:
    TRFondiPCNodo(TListPuntatori& registry, TNodeFigure& node, TPortFigure& port, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;
};

// Merging two cable ends, undone: node 1's cable is split at node 1 and the part on node 2's
// side becomes node 2's cable again (its article, length, offsets and place in the cable list)
// with a node 2 where it was. UIDs: node 1, node 2, node 1's cable, node 2's cable.
class TUFondiNodi : public TAzioneCavo {
public:
    // Recorded before node 2's cable end is merged into node 1.
    TUFondiNodi(TListPuntatori& registry, TNodeFigure& node2, TNodeFigure& node1, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    bool FirstIsHead = false;  // node 1 is the first figure of its cable's path
    bool SecondIsHead = false; // node 2 is the first figure of its cable's path
    int Node2Index = -1;
    bool Cable1Valid = false;
    TCableState Cable2;
    int32_t Cable2PenColor = 0;
    int32_t Cable2PenWidth = 1;
    int32_t Cable2PenStyle = 0;
};

// The merge of two cable ends done again. UIDs: node 1, node 2.
class TRFondiNodi : public TAzioneCavo {
public:
    TRFondiNodi(TListPuntatori& registry, TNodeFigure& node2, TNodeFigure& node1, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;
};

// A cable replaced by one of another article: the replaced article comes back in its place,
// taking over path, label, length and style. UIDs: the staying cable, the replaced one.
class TUSostituzioneCavo : public TAzioneCavo {
public:
    // Recorded while the replaced cable is still in the sheet's cable list.
    TUSostituzioneCavo(TListPuntatori& registry, TCavo& staying, TCavo& replaced, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    QString ItemCode;
    QString ItemLibrary;
    int ReplacedIndex = -1; // the replaced cable's place in the cable list
};

// A drawn cable, undone: the cable goes with its segments and nodes. UIDs: the cable (its path
// figures are registered too).
class TUAddCavo : public TAzioneCavo {
public:
    TUAddCavo(TListPuntatori& registry, TCavo& cable, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;
};

// The cable drawn again from its record. UIDs: the cable, then every path figure in order.
class TRAddCavo : public TAzioneCavo {
public:
    TRAddCavo(TListPuntatori& registry, TCavo& cable, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    QByteArray Snapshot;            // a cable list record of the one cable
    std::vector<int> FigureIndexes; // each path figure's place in the figure list
    int CableIndex = -1;
};

// A segment added to a cable, undone (mode 1: at the cable's start end, 2: at its end end,
// 3: joining two cables, cable 2 made again with its article, length, offsets and place; its
// style comes back with the TUCambioStileCavo recorded before).
// UIDs: segment, cable 1, start junction, end junction, in mode 3 cable 2.
class TUAddSegmentoACavo : public TAzioneCavo {
public:
    TUAddSegmentoACavo(TListPuntatori& registry, TCavo* cable2, TCavo& cable1, TFigure& end, TFigure& start,
                       TSegmentFigure& segment, bool joinedAtFirst, int mode, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    uint8_t Mode = 1;
    bool JoinedAtFirst = true;
    bool StartIsNode = false; // mode 2: the start junction is a node made for the segment
    bool EndIsNode = false;   // mode 1: the end junction is a node made for the segment
    bool Cable1Valid = false;
    TCableState Cable2; // mode 3
};

// The segment added again. UIDs: those of the TUAddSegmentoACavo.
class TRAddSegmentoACavo : public TAzioneCavo {
public:
    TRAddSegmentoACavo(TListPuntatori& registry, bool endIsNode, bool startIsNode, uint8_t mode,
                       const QStringList& uids, TSegmentFigure& segment, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    uint8_t Mode = 1;
    bool StartIsNode = false;
    bool EndIsNode = false;
    int SegmentIndex = -1;  // the segment's place in the figure list
    int JunctionIndex = -1; // the made node's place, when one is made
};

// One recorded figure of a cable's path.
class TElementoCavo {
public:
    QString ClassName; // "TPCSegmento", "TPCNodo" or the port circle's class
    QString UID;
    int32_t X1 = 0, Y1 = 0; // point 1 (a node's centre)
    int32_t X2 = 0, Y2 = 0; // point 2 (segments only)
    // Segments: the start is joined to the figure before it in the path.
    bool Forward = true;
    int FigureIndex = -1; // the place in the figure list
};
using TElementiCavo = std::vector<TElementoCavo>;

// Segments joined into one, undone: the joined segment goes and the recorded segments and
// nodes come back between the two junctions. UIDs: the cable.
class TUUnisciSegmenti : public TAzioneCavo {
public:
    // Records the selected run of the cable's path (a port counts as selected when its device
    // is), before the join.
    TUUnisciSegmenti(TListPuntatori& registry, TCavo& cable, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    TElementiCavo Elements;
};

// The join done again. UIDs: the cable, the joined segment, then the elements' UIDs.
class TRUnisciSegmenti : public TAzioneCavo {
public:
    TRUnisciSegmenti(TListPuntatori& registry, const TElementiCavo& elements, int pathIndex, TCavo& cable,
                     TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;
};

// A cable's line style put back. UIDs: the cable.
class TUCambioStileCavo : public TAzioneCavo {
public:
    TUCambioStileCavo(TListPuntatori& registry, TCavo& cable, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    int32_t OldPenColor = 0;
    int32_t OldPenWidth = 1;
    int32_t OldPenStyle = 0;
};

// A cable's length put back. UIDs: the cable.
class TUCambioLunghezzaCavo : public TAzioneCavo {
public:
    TUCambioLunghezzaCavo(TListPuntatori& registry, TCavo& cable, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    double OldLength = -99.0;
};

// A node inserted into a segment, undone: the two segments on either side of the node are
// joined again into one with the old segment's UID, where it stood. UIDs: segment, its start
// junction, its end junction.
class TUAggiungiNodoSegmento : public TAzioneCavo {
public:
    TUAggiungiNodoSegmento(TListPuntatori& registry, int position, TSegmentFigure& segment, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    int32_t NodePosition = 0; // 0 the middle, 1 at 20 %, 2 at 80 %
    int SegmentIndex = -1;
};

// The node inserted again. UIDs: the cable, then the path figures strictly between Low and
// High.
class TRAggiungiNodoSegmento : public TAzioneCavo {
public:
    TRAggiungiNodoSegmento(TListPuntatori& registry, int position, int high, int low, TCavo& cable,
                           TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;

    int32_t NodePosition = 0;
    int32_t Low = 0;
    int32_t High = 0;
};
