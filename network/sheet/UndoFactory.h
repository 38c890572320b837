#pragma once
// The makers of the schematic's undo actions, as the network model asks for them. The sheet's
// editing operations record what they change through the project (TProjectLink::UndoRecorder
// and AddUndo); the concrete actions know the drawing's figures and live with the schematic,
// which implements this interface (TSchematicUndoFactory). Each maker returns the action,
// or nothing when the schematic makes none for the objects given.
//
// The makers are grouped by what they record: devices and labels, cables and their topology,
// the selection, test points and free figures.

#include <QStringList>
#include <cstdint>
#include <memory>

class TAzioneUndo;
class TFoglio;
// devices and labels
class TDispositivo;
class TEtichetta;
// cables, segments and nodes
class TCavo;
class TFigure;
class TNodeFigure;
class TPortFigure;
class TSegmentFigure;
class TStream;
class TTestPoint;

class TUndoFactory {
public:
    virtual ~TUndoFactory() = default;

    // ---- devices and labels
    // A device just placed on the sheet (TUInsDispositivo).
    virtual std::unique_ptr<TAzioneUndo> MakeDeviceInserted(TFoglio& sheet, TDispositivo& device) = 0;
    // The replacement staying made for the device replaced, which still stands with its
    // figures and is about to be freed (TUSostituzioneDispositivo).
    virtual std::unique_ptr<TAzioneUndo> MakeDeviceReplaced(TFoglio& sheet, TDispositivo& staying,
                                                            TDispositivo& replaced) = 0;
    // A label just made for its device or cable (TUInsEtichetta).
    virtual std::unique_ptr<TAzioneUndo> MakeLabelInserted(TFoglio& sheet, TEtichetta& label) = 0;
    // The label is about to be moved or realigned (TUSpostaEtichetta).
    virtual std::unique_ptr<TAzioneUndo> MakeLabelMoved(TFoglio& sheet, TEtichetta& label) = 0;
    // The label's text and font are about to change (TUModificaEtichetta).
    virtual std::unique_ptr<TAzioneUndo> MakeLabelChanged(TFoglio& sheet, TEtichetta& label) = 0;

    // ---- cables, segments and nodes
    // A cable just drawn (TUAddCavo).
    virtual std::unique_ptr<TAzioneUndo> MakeCableAdded(TFoglio& sheet, TCavo& cable) = 0;
    // A segment just added to cable1 (TUAddSegmentoACavo): mode 1 it starts at an end of
    // cable1, 2 it ends at one, 3 it joins an end of cable1 (start) to an end of cable2 (end),
    // whose figures now belong to cable1 and which is still in the sheet's cable list;
    // joinedAtFirst: cable2 was joined at its first path figure.
    virtual std::unique_ptr<TAzioneUndo> MakeSegmentAddedToCable(TFoglio& sheet, TCavo* cable2, TCavo& cable1,
                                                                 TFigure& end, TFigure& start,
                                                                 TSegmentFigure& segment, bool joinedAtFirst,
                                                                 int mode) = 0;
    // A cable-end node just merged into the port circle, which took its place in the path
    // (TUFondiPCNodo); the node is still on the drawing.
    virtual std::unique_ptr<TAzioneUndo> MakeNodeMergedIntoPort(TFoglio& sheet, TNodeFigure& node,
                                                                TPortFigure& port) = 0;
    // The cable end node2 about to be merged into the cable end node1 (TUFondiNodi).
    virtual std::unique_ptr<TAzioneUndo> MakeNodesMerged(TFoglio& sheet, TNodeFigure& node2,
                                                         TNodeFigure& node1) = 0;
    // The selected run of the cable about to be joined into one segment (TUUnisciSegmenti).
    virtual std::unique_ptr<TAzioneUndo> MakeSegmentsJoined(TFoglio& sheet, TCavo& cable) = 0;
    // A node about to be inserted into the segment at the position (TUAggiungiNodoSegmento).
    virtual std::unique_ptr<TAzioneUndo> MakeNodeInserted(TFoglio& sheet, int position,
                                                          TSegmentFigure& segment) = 0;
    // The cable's line style or length about to change (TUCambioStileCavo,
    // TUCambioLunghezzaCavo).
    virtual std::unique_ptr<TAzioneUndo> MakeCableStyleChanged(TFoglio& sheet, TCavo& cable) = 0;
    virtual std::unique_ptr<TAzioneUndo> MakeCableLengthChanged(TFoglio& sheet, TCavo& cable) = 0;
    // The replacement staying made for the cable replaced, which is still in the sheet's
    // cable list (TUSostituzioneCavo).
    virtual std::unique_ptr<TAzioneUndo> MakeCableReplaced(TFoglio& sheet, TCavo& staying, TCavo& replaced) = 0;

    // ---- the selection, test points and free figures
    // The sheet's selection is being deleted, its cables are cut (TFoglio::CutAndDeleteSelection
    // hands over the record of the cut cables as they were and the drawing order before the
    // cut). Undoing puts back what the deletion took, each figure in its place in the drawing
    // order and each device and cable in its place in the sheet's lists (TUEliminaSelezione).
    virtual std::unique_ptr<TAzioneUndo> MakeSelectionDeleted(TFoglio& sheet, TStream& affectedCables,
                                                              const QStringList& drawingOrder) = 0;
    // The sheet's selection was just inserted (a paste, a template): undoing deletes it
    // (TREliminaSelezione).
    virtual std::unique_ptr<TAzioneUndo> MakeSelectionInserted(TFoglio& sheet) = 0;
    // The selection is about to be brought to the front or sent to the back
    // (TUOrdinaSelezione).
    virtual std::unique_ptr<TAzioneUndo> MakeSelectionOrdered(TFoglio& sheet) = 0;
    // The selection is about to be turned or mirrored (TJCad::TransformSelection code 1-5)
    // (TUTrasformaSelezione).
    virtual std::unique_ptr<TAzioneUndo> MakeSelectionTransformed(TFoglio& sheet, int code) = 0;
    // The selection is about to be aligned with the drawing's values (first vertical, second
    // horizontal) (TUAllineaSelezione).
    virtual std::unique_ptr<TAzioneUndo> MakeSelectionAligned(TFoglio& sheet, int first, int second) = 0;
    // The test point is about to be deleted (TRAggiungiTestPoint).
    virtual std::unique_ptr<TAzioneUndo> MakeTestPointDeleted(TFoglio& sheet, TTestPoint& testPoint) = 0;
    // A test point just made on its port (TUAggiungiTestPoint); nothing by default.
    virtual std::unique_ptr<TAzioneUndo> MakeTestPointAdded(TFoglio& sheet, TTestPoint& testPoint);
    // The selection, whose bounds' top-left corner is given, is about to be moved by the mouse
    // or the arrow keys (TUSpostaSelezione); nothing by default.
    virtual std::unique_ptr<TAzioneUndo> MakeSelectionMoved(TFoglio& sheet, int32_t top, int32_t left);
    // A free figure just drawn on the sheet (TUAggiungiFigura), and one about to be changed in
    // place: a grip dragged, a text edited (TUModificaFigura); nothing by default.
    virtual std::unique_ptr<TAzioneUndo> MakeFigureAdded(TFoglio& sheet, TFigure& figure);
    virtual std::unique_ptr<TAzioneUndo> MakeFigureChanged(TFoglio& sheet, TFigure& figure);
};
