#pragma once
// The figures of a cable's drawn path: TPCSegmento, one straight piece of a cable on the base
// layer, and TPCNodo, a bend, a junction or an open end of a cable on the "Nodi" layer. A path
// runs port circle or node, segment, node, segment, ..., port circle or node; every segment
// has its two ends bound to the junction figures beside it (a bound end follows its figure
// when that figure moves), and a node keeps the segments that end on it in its joined lines.
//
// Also here: the completion of the cable tool (a line drawn with the mouse becomes a new
// cable or extends one), which reaches the sheet through TCableToolSheet.
//
// Colours are $00BBGGRR: a free port circle is red (255), a node blue ($FF0000).

#include "Ellipses.h"
#include "Lines.h"
#include "SchematicLinks.h"
#include "UID.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TCavo;
class TParamNodo;
class TParamSegmento;
class TPCSegmento;
struct TCoordinate;

// Colours of unconnected ports and of nodes.
constexpr TColor clFreePort = 0x0000FF;
constexpr TColor clNode = 0xFF0000;
// The rubber line of the cable tool.
constexpr TColor clCableRubber = 4473924;
// A drawn line shorter than this (drawing units) makes no cable.
constexpr double MinCableToolLength = 15.0;
// Radius of a node.
constexpr int32_t NodeRadius = 10;

// What the cable tool asks of the sheet it draws on. The sheet implements it next to its
// link to the drawing; TPCSegmento::CompleteTool finds it through the drawing's sheet.
class TCableToolSheet {
public:
    virtual ~TCableToolSheet() = default;
    // The project's undo groups.
    virtual void BeginUndoGroup(const QString& caption) = 0;
    virtual void EndUndoGroup() = 0;
    virtual void CancelUndoGroup() = 0;
    // A new cable from the drawn line between start and end (the centres of the figures the
    // tool's ends are joined to, or its own points): the sheet chooses the cable, refuses
    // incompatible ends (the tool is then detached at both ends), makes the cable with one
    // real segment that takes the tool's junctions over, and returns that segment, not yet in
    // the drawing's figure list; nullptr when refused.
    virtual std::unique_ptr<TPCSegmento> CreateCableFromSegment(TPoint start, TPCSegmento& tool,
                                                                TPoint end) = 0;
    // Extends the cable of the node at the start (nodeCase 1) or at the end (2) by a new
    // segment, or joins the two cables of the nodes at both ends (3); the new segment, not
    // yet in the figure list, or nullptr.
    virtual std::unique_ptr<TPCSegmento> AddSegmentToCable(int nodeCase, TPoint start, TPCSegmento& tool,
                                                           TPoint end) = 0;
};

// The sound made when a cable end is joined to an existing port or node while the setting
// "BeepOnConnect" is on. The application installs the system's beep; with none installed
// nothing sounds.
void SetConnectSound(std::function<void()> sound);
// Sounds it when the setting is on.
void ConnectBeep();

class TPCNodo : public TCircle, public TUIDCarrier, public TNodeFigure {
public:
    // A blank node for the figure-record reader; a new UID.
    TPCNodo(TLayer* layer, TDrawingHost* drawing, bool finished);
    // A node at (x, y): radius 10, pen and brush $FF0000, pen width 1, solid pen, horizontal
    // hatch; a new UID, no cable.
    TPCNodo(int32_t x, int32_t y, TLayer* layer, TDrawingHost* drawing);
    ~TPCNodo() override;

    QString ClassName() const override { return QStringLiteral("TPCNodo"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t, int32_t) { return nullptr; }
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost*, TLayer*, TFigure&) { return nullptr; }

    // A node at the record's centre on layer 2 of the drawing (not yet in its figure list).
    static std::unique_ptr<TPCNodo> CreateFromParam(const TParamNodo& record, TDrawingHost& drawing);
    // The record of the node's centre.
    std::unique_ptr<TParamNodo> MakeParamRecord();

    // The segment leaves the node (its end on the node is released); pen and brush colour
    // become $FF0000 again. Nothing for a segment not joined to the node.
    void RemoveJoinedSegment(TPCSegmento& segment);
    // One record per joined segment that is not selected, for a drag of the selection: the
    // end on the node's centre moves, the far end stays.
    void CollectCableEnds(std::vector<TCoordinate>& list) const;

    // ---- TNodeFigure
    TFigure& Figure() override { return *this; }
    TSchematicItem* SchematicItem() override { return this; }
    void Redraw() override;
    TCavo* Cable() const override { return FCable; }
    void SetCable(TCavo* cable) override { FCable = cable; }
    // Fewer than two segments end on the node.
    bool IsCableEnd() const override { return JoinedLines.size() < 2; }
    // The index-th segment that ends on the node; nullptr out of range.
    TSegmentFigure* GetJoinedSegment(int index) const override;
    // Marks the node, removes it from its drawing's figure list and frees it (the segments
    // bound to it let go of it). A node that is in no figure list is only marked: its owner
    // frees it.
    void RemoveAndFree() override;

    // ---- figure operations
    // A node has no grips.
    void AddGripHandles(std::vector<TModPoint*>&) override {}
    // The plain grips, then a dotted blue square 1 unit outside the node's extent.
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
    // Only the pen mode: a node shows no join marks.
    void DrawJoinMarks(TPCDrawEngine& engine) override { SetDrawMode(engine); }
    // The joined segment ends follow. When the node's cable has a shown label that is not
    // itself selected, the label keeps its offset from the cable's anchor.
    void MoveBy(int32_t dx, int32_t dy) override;

private:
    TCavo* FCable = nullptr;
};

class TPCSegmento : public TLine, public TUIDCarrier, public TSegmentFigure {
public:
    // A blank segment for the figure-record reader; a new UID.
    TPCSegmento(TLayer* layer, TDrawingHost* drawing, bool finished);
    // The line from (x1, y1) to (x2, y2) with the pen and line ends given; a new UID, no
    // cable, both ends open.
    TPCSegmento(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
                TColor penColor, int32_t rowStyle, TLayer* layer, TDrawingHost* drawing);
    ~TPCSegmento() override;

    QString ClassName() const override { return QStringLiteral("TPCSegmento"); }

    // A segment from (x1, y1) to (x2, y2) on layer 0 of the drawing: solid black, width 1, no
    // line ends (not yet in the drawing's figure list). Mind the order: y2 comes before x2.
    static std::unique_ptr<TPCSegmento> CreateOnBaseLayer(int32_t x1, int32_t y1, TDrawingHost& drawing,
                                                          int32_t y2, int32_t x2);
    // CreateOnBaseLayer with the record's two points.
    static std::unique_ptr<TPCSegmento> CreateFromParam(const TParamSegmento& record, TDrawingHost& drawing);
    // The record of the two points; the cable's writer adds the path positions of the ends.
    std::unique_ptr<TParamSegmento> MakeParamRecord();

    // The tool's rubber line: from (x, y) to (x, y), dark grey, width 1, no layer, no drawing.
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    // Ends the cable tool with the drawn line (tool must be a TPCSegmento whose ends the
    // drawing joined to the port or node under each click): the new real segment for the
    // drawing to append, or nullptr when no cable was made (too short, a cable closed on
    // itself, no sheet, refused by the sheet).
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);
    // The same with the sheet given.
    static std::unique_ptr<TPCSegmento> CompleteCable(TCableToolSheet& sheet, TPCSegmento& tool);

    // The target's start takes over the source's start junction: a joined figure is detached
    // from the source and joined to the target (with the connect beep); an open start gets a
    // new node at the source's first point on layer 2, appended to the drawing's figure list.
    // Returns the figure the target's start is joined to.
    static TFigure* TakeStartJunction(TPCSegmento& target, TPCSegmento& source, TDrawingHost& drawing);
    // The same for the end and the second point.
    static TFigure* TakeEndJunction(TPCSegmento& target, TPCSegmento& source, TDrawingHost& drawing);

    // A node with fewer than two segments, or a port circle with none.
    static bool IsFreeJunction(const TFigure* figure);

    // Moves each joined end onto the centre (point 1) of the figure it is joined to.
    void SnapEndsToJoins();

    // ---- TSegmentFigure
    TFigure& Figure() override { return *this; }
    TSchematicItem* SchematicItem() override { return this; }
    void Redraw() override;
    TCavo* Cable() const override { return FCable; }
    void SetCable(TCavo* cable) override { FCable = cable; }
    TFigure* StartFigure() const override { return TLine::StartFigure(); }
    TFigure* EndFigure() const override { return TLine::EndFigure(); }
    void JoinStartTo(TFigure* figure) override { TLine::JoinStartTo(figure); }
    void JoinEndTo(TFigure* figure) override { TLine::JoinEndTo(figure); }
    // Releases the start: a port circle it was joined to turns red again (pen and brush 255),
    // a node blue ($FF0000).
    void DetachStart() override;
    void DetachEnd() override;
    void UpdateFromEnds() override { SnapEndsToJoins(); }
    // Detaches each end whose figure is still in the drawing's figure list, marks the segment,
    // removes it from the figure list and frees it. A segment that is in no figure list is
    // detached and marked only: its owner frees it.
    void RemoveAndFree() override;

    // ---- figure operations
    // A grip (kind 2, size 5, $FF0000) at each open end only: index 1 at the first point,
    // index 2 at the second.
    void AddGripHandles(std::vector<TModPoint*>& list) override;
    // False on a node at either end (the node takes the click), else the line test.
    bool HitTest(int32_t x, int32_t y) override;
    // The plain grips, then the segment once solid white and once dotted in its colour.
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
    void DrawJoinMarks(TPCDrawEngine& engine) override { SetDrawMode(engine); }
    // A segment moves only with the figures its ends are joined to.
    void MoveBy(int32_t, int32_t) override {}
    bool MovesByItself() const override { return false; }

private:
    // Detaches the end (1 start, 2 end) and restyles the figure it leaves.
    void DetachEndAt(int end);
    static TFigure* TakeJunction(TPCSegmento& target, TPCSegmento& source, TDrawingHost& drawing, int end);
    TCavo* FCable = nullptr;
};

// Adds the two classes to the figure-class registry (once each).
void RegisterCablePathFigureClasses();
