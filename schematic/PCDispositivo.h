#pragma once
// The symbol of a device on a sheet and the circles of its ports.
//
// TPCDispositivo is a block figure whose members draw the catalogue article (read from the
// item's symbol image, FigureBlocks.h). It shows one device of the network model and owns no
// port circle: the circles are figures of the drawing on layer 1 that the symbol keeps in its
// own list, in the order of the device's ports, and moves with itself. A symbol has no grips;
// it is moved, turned and mirrored as a whole. Its figure record is the block record under
// the class name "TPCDispositivo" (the device, the UID and the highlight are not stored).
//
// TPCPuntoContatto is the circle of one port: centre at the symbol's top-left corner plus the
// port's offset, radius 12, red pen of width 1, red horizontal hatch. Cable segments end on it
// (its joined lines); after a calculation the network model restyles it in the port's status
// colours (TPuntoContatto::UpdateLevelDisplay) and it draws itself with a pen that grows with
// the zoom.
//
// Both link to their model object both ways; whichever is freed first lets go of the other.

#include "Ellipses.h"
#include "Groups.h"
#include "SchematicLinks.h"
#include "UID.h"

#include <cstdint>
#include <memory>
#include <vector>

class TFoglio;
class TJCad;
class TPCPuntoContatto;

// A cable end that moves while the selection is dragged: the end lying on a moving figure and
// the far end, which stays.
struct TCoordinate {
    int32_t MovingX = 0;
    int32_t MovingY = 0;
    int32_t FixedX = 0;
    int32_t FixedY = 0;
};

// For each unselected line joined to a junction (a port circle or a node), once: its end on
// the junction's centre, which moves with it, and its other end.
void CollectCableEndsAt(const TFigure& junction, std::vector<TCoordinate>& list);

// Offsets of the device commands from the first command number of the popup menu.
enum TDeviceCommand : int32_t {
    dcEditParameters = 0,
    dcDataSheet = 1,
    dcLabel = 2,
    dcShowLink = 4,
    dcCommandCount = 5 // command numbers a device reserves
};

class TPCDispositivo : public TBlock, public TDeviceSymbol, public TUIDCarrier {
public:
    // An empty symbol with a new UID, no device, not highlighted.
    TPCDispositivo(TLayer* layer, TDrawingHost* drawing);
    // The blank instance of the figure-record reader.
    TPCDispositivo(TLayer* layer, TDrawingHost* drawing, bool finished);
    // The port circles stay in the drawing, unlinked; the device forgets its symbol.
    ~TPCDispositivo() override;

    QString ClassName() const override { return QStringLiteral("TPCDispositivo"); }

    // ---- class operations
    static bool SingleStepPlacement() { return true; }
    // A circle of radius 10 at (x, y): black solid pen of width 1, clear brush.
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);

    // The completion of the device tool, at the tool figure's first point (snapped and inside
    // the work area): the project's insertion item is asked for its parameters (Cancel ends
    // the insertion with nothing made or recorded), then in one undo group (message 79) the
    // sheet makes the device at the point, the device takes the parameters and the ghost's
    // turns and mirror (a mixer or splitter used reversed is turned by a further half turn),
    // is kept inside the work area on the 5-unit grid, gets its label when the settings ask
    // for one, and its ports are joined to free cable ends at their centres. Returns the new
    // symbol (a figure of the drawing), nullptr when nothing was made. Without a sheet, or on
    // a read-only drawing, nothing happens.
    static TPCDispositivo* CompleteTool(TJCad& drawing, TFigure& tool);

    // ---- links
    TFigure& Figure() override { return *this; }
    TSchematicItem* SchematicItem() override { return this; }
    void Redraw() override;
    TDispositivo* Device() const override { return FDevice; }
    void SetDevice(TDispositivo* device) override { FDevice = device; }
    // The circles of the device's ports, in port order (not owned).
    const TPointerList<TPCPuntoContatto>& ContactPoints() const { return FContactPoints; }

    // One circle per port of the list, in order, on layer 1 at the symbol's left/top plus
    // the port's offset, appended to the drawing and linked both ways. Nothing without a
    // drawing.
    void CreateContactPointFigures(TListPC& ports) override;
    // From the last to the first: unlinks each circle from its port, takes it out of the
    // drawing and frees it. The cables ending at the circles must have been moved to other
    // circles or freed first (a cable's path does not learn of it).
    void FreeContactPointFigures() override;
    // Frees the port circles, takes the symbol out of the drawing and frees it: the symbol
    // must not be used after.
    void RemoveAndFree() override;

    // An exact copy of the symbol as its record reads: members, block name and properties, the
    // highlight; with a new UID, no device and no port circles.
    std::unique_ptr<TFigure> Copy() const override;

    // A member is a text figure.
    bool HasTextMember() const;
    // The moving-end records of every port circle.
    void CollectCableEnds(std::vector<TCoordinate>& list) const;

    // ---- figure operations
    void AddGripHandles(std::vector<TModPoint*>& list) override {}
    // Inside the symbol's extent, edges included.
    bool HitTest(int32_t x, int32_t y) override;
    bool OverlapsRect(const TRect& rect) override { return TFigure::OverlapsRect(rect); }
    // The grips, then a frame over the extent with a clear brush: highlighted a solid red pen
    // of width 2, otherwise a dotted black pen of width 1; then the bounding-box marks at its
    // four corners (drawn as bounding-box grips are, in grey when greyed).
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
    // The members, the port circles (with the cable ends joined to them), and the device's
    // label while it follows the device and is not itself selected (kept inside the work area
    // where it stands).
    void MoveBy(int32_t dx, int32_t dy) override;
    // Opens the device's parameter form for its sheet when it has parameters; false.
    bool EditContent() override;
    // A symbol with no layer and no drawing, drawn in XOR: the ghosts of all members but the
    // last, and a clear rectangle over the extent of the last.
    std::unique_ptr<TFigure> MakeGhost() const override;
    // The device commands (TDeviceCommand offsets); in the calculation view only the link
    // command, at offset 0. Items that cannot be chosen carry command -1.
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    void PopupCommand(int32_t command) override;

    // The project draws the found device's frame in the highlight style.
    bool Highlight = false;

private:
    friend class TPCPuntoContatto;
    void LabelCommand();
    TJCad* SheetDrawing() const;

    TDispositivo* FDevice = nullptr;
    TPointerList<TPCPuntoContatto> FContactPoints;
};

class TPCPuntoContatto : public TCircle, public TPortFigure, public TUIDCarrier {
public:
    static constexpr int32_t CircleRadius = 12;
    static constexpr TColor UnconnectedColor = 255;

    // The circle of a port at (x, y): radius 12, red pen of width 1, red horizontal hatch; a
    // new UID; no device, cable or port.
    TPCPuntoContatto(int32_t x, int32_t y, TLayer* layer, TDrawingHost* drawing);
    // The blank instance of the figure-record reader.
    TPCPuntoContatto(TLayer* layer, TDrawingHost* drawing, bool finished);
    // The port and the symbol forget the circle (the cable ending here is not told).
    ~TPCPuntoContatto() override;

    QString ClassName() const override { return QStringLiteral("TPCPuntoContatto"); }

    // ---- links
    TFigure& Figure() override { return *this; }
    TSchematicItem* SchematicItem() override { return this; }
    void Redraw() override;
    TPuntoContatto* Port() const override { return FPort; }
    void SetPort(TPuntoContatto* port) override { FPort = port; }
    TDeviceSymbol* DeviceSymbol() const override { return FDevice; }
    TPCDispositivo* Device() const { return FDevice; }
    TCavo* Cable() const override { return FCable; }
    void SetCable(TCavo* cable) override { FCable = cable; }
    bool IsFree() const override { return JoinedLines.empty(); }
    bool IsDeviceSelected() const override { return FDevice && FDevice->Selected; }
    // The i-th joined line as a cable segment; nullptr when out of range or not a segment.
    TSegmentFigure* GetJoinedSegment(int index) const override;

    // The segment leaves the joined lines (the segment clears its own end) and the circle
    // turns red.
    void UnjoinSegment(TFigure* segment);
    // The i-th joined line lets go of the circle, which turns red.
    void MarkUnconnected(int index);
    // One record per joined line that is not selected: the end on the centre moves, the far
    // end stays.
    void CollectCableEnds(std::vector<TCoordinate>& list) const;

    // ---- figure operations
    void AddGripHandles(std::vector<TModPoint*>& list) override {}
    // On the port layer the circle itself, elsewhere its device's symbol.
    void Select() override;
    void Deselect() override;
    // Never while the device's symbol is selected (the click goes to the device).
    bool HitTest(int32_t x, int32_t y) override;
    // With the cable ending here: the cable's label keeps its offset from the cable. The
    // leader of the port's test point follows.
    void MoveBy(int32_t dx, int32_t dy) override;
    // Copy mode when finished, XOR while dragged; greyed in $C0C0C0; the pen width grows with
    // the sheet drawing's zoom. The pen and fill are the circle's own, or those the output's
    // look gives it (TPCDrawEngine::Restyled).
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void DrawJoinMarks(TPCDrawEngine& engine) override { SetDrawMode(engine); }
    // The port's test-point command: "Aggiungi Test-Point" (menu 64) while the port has none,
    // else "Elimina Test-Point" (65); nothing on a frozen sheet or without a port on a sheet.
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    void PopupCommand(int32_t command) override;
    // The point lies inside the circle, whether its device is selected or not.
    bool Covers(int32_t x, int32_t y) const;

private:
    friend class TPCDispositivo;
    TPCDispositivo* FDevice = nullptr;
    TCavo* FCable = nullptr;
    TPuntoContatto* FPort = nullptr;
};

// The sheet of the port's device when it may be edited (not frozen); nullptr otherwise.
TFoglio* EditableSheetOf(const TPuntoContatto* port);

// The device figure classes (TPCDispositivo, TPCPuntoContatto) in the figure-class registry.
void RegisterDeviceFigureClasses();

// How a cable's length label follows the cable when one of its ends moves. Both do nothing
// unless the cable runs from port to port and its label is shown.
// The offset of the centre of the label's frame from the cable's anchor (half its drawn
// length) into LabelOffsetX/Y: offsets of at most 5 units become 0, the others are cut down to
// the 5-unit grid.
void StoreCableLabelOffset(TCavo& cable);
// The label's centre back to the anchor plus the stored offset.
void RepositionCableLabel(TCavo& cable);
// Moves a junction of the cable (a port circle or a node) as a circle moves; the cable's label,
// unless it is selected itself (it then moves on its own), keeps its place beside the cable.
void MoveKeepingCableLabel(TCavo* cable, TCircle& junction, int32_t dx, int32_t dy);
