#pragma once
// What the network model asks of the schematic that shows it on a sheet: the sheet's drawing
// component, the symbol of a device, the circle of a port, the segments and nodes of a cable's
// path, the text figure of a label and the figure of a test point. The schematic items are
// figures of the drawing core (TFigure and its subclasses) that also implement one of these
// interfaces; the model reaches the figure through Figure() and, from a figure of a cable's
// path, the interface with a dynamic_cast (a port circle is a TPortFigure, a segment a
// TSegmentFigure, a node a TNodeFigure). A model without a schematic (built in a test or a
// headless tool) has no figures: every link below is then nullptr and nothing is drawn.
//
// Links both ways: a schematic item that is freed by its drawing first lets go of its model
// object (a port circle sets its port's Figure to nullptr, a symbol its device's SymbolFigure,
// a label's text figure calls the label's DetachFigure, a test point's figure the test
// point's); a model object that is freed first lets go of its figure (a port calls
// SetPort(nullptr), a device SetDevice(nullptr), a label and a test point free their figure
// through RemoveAndFree).

#include "Geometry.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class TCavo;
class TDispositivo;
class TEtichetta;
class TFigure;
class TListPC;
class TParamTestPoint;
class TPuntoContatto;
class TTestPoint;
struct TFontSpec;

// The layers of a sheet's drawing, by index.
enum TSheetLayer : int {
    slBase = 0,          // device symbols, cable segments
    slPuntiContatto = 1, // port circles
    slNodi = 2,          // cable nodes
    slText = 3,          // labels
    slProgressiveID = 4, // device numbers
    slTestPoint = 5,
    slSfondo = 6,        // background pictures and drawings
    slTextDraw = 7,      // free texts
    slDraw = 8           // free drawing
};
constexpr int SheetLayerCount = 9;

// The work modes of a sheet; its drawing knows the first five, the bill-of-materials view is the
// sheet's alone.
enum TSheetWorkMode : int {
    swmSelection = 0,
    swmCable = 1,
    swmDevice = 2,
    swmFreeLine = 3,
    swmCalculation = 4,
    swmList = 5
};

// Whether the sheet's drawing has a tool for the mode: every mode but the bill-of-materials view.
constexpr bool IsDrawingWorkMode(TSheetWorkMode mode) {
    return mode >= swmSelection && mode <= swmCalculation;
}

// The turns and mirrors of a selection or of the device ghost, as the drawing takes them.
enum TSheetTransform : int {
    stTurnLeft = 1,
    stTurnHalf = 2,
    stTurnRight = 3,
    stMirrorHorizontal = 4,
    stMirrorVertical = 5
};

// The stacking of a selection: to the front, to the back.
enum TSheetOrder : int { soToFront = 1, soToBack = 2 };

// The alignments of a selection (TFoglio::AlignmentValues gives the drawing's values): the
// first three line the figures up along a horizontal line, the next three along a vertical
// one, the last two space them evenly.
enum TSheetAlignment : int {
    saTop = 1,
    saBottom = 2,
    saMiddle = 3,
    saLeft = 4,
    saRight = 5,
    saCentre = 6,
    saSpaceHorizontally = 7,
    saSpaceVertically = 8
};

// The drawn path of a cable: a port circle first and last, segments and nodes between them.
// Not owned: the figures belong to the drawing. A cable (TCavo) keeps it in its field Path; the
// ports and devices read Path, Valid, GetConductorCount() and ClassName() of the cable at a
// port circle, and a device substitution puts another circle in the path.
using TCablePath = std::vector<TFigure*>;

class TPortFigure;
class TSegmentFigure;

// Common part of every schematic item.
class TSchematicItem {
public:
    virtual ~TSchematicItem() = default;
    // The item as a figure of its drawing: points, extent, style values, moving, turning.
    virtual TFigure& Figure() = 0;
    // Redraws the figure through its drawing's engine in the normal mode; nothing without one.
    virtual void Redraw() = 0;
    // The item as a port circle; nullptr for every other item.
    virtual TPortFigure* AsPortFigure() { return nullptr; }
};

// TPCDispositivo: the symbol of a device, a group figure whose members draw the article.
// Figure().MoveBy moves the port circles with the symbol, and the device's label too while the
// device's LabelFollows is set and the label is not itself selected; Figure().RotateBy and
// Figure().MirrorAbout turn only the symbol's own members (the device moves its ports).
class TDeviceSymbol : public TSchematicItem {
public:
    virtual TDispositivo* Device() const = 0;
    virtual void SetDevice(TDispositivo* device) = 0;
    // One port circle per port of the list on layer 1, at the symbol's left/top plus the port's
    // offset, added to the drawing and linked both ways (port.Figure and the circle's Port).
    virtual void CreateContactPointFigures(TListPC& ports) = 0;
    // Unlinks every port circle from its port (port.Figure := nullptr), removes it from the
    // drawing and frees it.
    virtual void FreeContactPointFigures() = 0;
    // Frees the port circles, removes the symbol from the figure list and frees it.
    virtual void RemoveAndFree() = 0;
};

// TPCPuntoContatto: the circle of a port. Its pen and fill are Figure()'s style values.
class TPortFigure : public TSchematicItem {
public:
    TPortFigure* AsPortFigure() final { return this; }
    virtual TPuntoContatto* Port() const = 0;
    virtual void SetPort(TPuntoContatto* port) = 0;
    // The symbol of the device that owns the port.
    virtual TDeviceSymbol* DeviceSymbol() const = 0;
    // The cable that ends at the circle; nullptr when it is free.
    virtual TCavo* Cable() const = 0;
    virtual void SetCable(TCavo* cable) = 0;
    // No line is joined to the circle.
    virtual bool IsFree() const = 0;
    // The owning symbol is selected.
    virtual bool IsDeviceSelected() const = 0;
    // The cable segment joined to the circle (index into its joined lines), nullptr when none.
    virtual TSegmentFigure* GetJoinedSegment(int index) const = 0;
};

// The port circle a figure is, or nullptr. A figure that names its schematic item answers
// without a cross-cast; any other one is asked through dynamic_cast.
TPortFigure* PortFigureOf(TFigure* figure);
const TPortFigure* PortFigureOf(const TFigure* figure);
// The figure a schematic item is, or nullptr.
TFigure* FigureOf(TSchematicItem* item);

// TPCSegmento: a straight piece of a cable. Its line style is Figure()'s pen.
class TSegmentFigure : public TSchematicItem {
public:
    virtual TCavo* Cable() const = 0;
    virtual void SetCable(TCavo* cable) = 0;
    // The figures its two ends are joined to (a port circle or a node), nullptr when free.
    virtual TFigure* StartFigure() const = 0;
    virtual TFigure* EndFigure() const = 0;
    // Binds one end to a figure (it enters that figure's joined lines); nullptr releases it.
    virtual void JoinStartTo(TFigure* figure) = 0;
    virtual void JoinEndTo(TFigure* figure) = 0;
    virtual void DetachStart() = 0;
    virtual void DetachEnd() = 0;
    // Its two points become the centres of its end figures.
    virtual void UpdateFromEnds() = 0;
    // Releases both ends, marks it, removes it from the figure list and frees it.
    virtual void RemoveAndFree() = 0;
};

// TPCNodo: a bend or junction of a cable path.
class TNodeFigure : public TSchematicItem {
public:
    virtual TCavo* Cable() const = 0;
    virtual void SetCable(TCavo* cable) = 0;
    virtual bool IsCableEnd() const = 0;
    virtual TSegmentFigure* GetJoinedSegment(int index) const = 0;
    virtual void RemoveAndFree() = 0;
};

// TPCText: the text figure of a label.
class TLabelFigure : public TSchematicItem {
public:
    virtual TEtichetta* Label() const = 0;
    virtual void SetLabel(TEtichetta* label) = 0;
    virtual void SetText(const QString& text) = 0;
    virtual void SetFontName(const QString& name) = 0;
    virtual void SetCharset(int charset) = 0;
    // Height of the text in drawing units (FontSizeToTextHeight of a point size).
    virtual void SetTextHeight(int height) = 0;
    virtual void SetColor(int color) = 0;
    // Recomputes the text frame from text and font and redraws the figure.
    virtual void UpdateFrame() = 0;
    // Marks the figure, removes it from the figure list and frees it.
    virtual void RemoveAndFree() = 0;
};

// TPCTestPoint: the figure of a test point on layer 5, a group of a leader line from the port's
// circle to a filled frame, the frame, and a block of text lines inside the frame. Figure()
// moves the frame and the text (the leader keeps its start on the port and is re-aimed); its
// extent is the frame's.
class TTestPointFigure : public TSchematicItem {
public:
    virtual TTestPoint* TestPoint() const = 0;
    virtual void SetTestPoint(TTestPoint* testPoint) = 0;
    // Lays the lines out from the text block's top-left corner (an empty list keeps one empty
    // line, so that the block keeps its place and font) and refits frame and leader.
    virtual void SetLines(const QStringList& lines) = 0;
    // The text block's font: its first line's font name, text height (as Size), character set
    // and colour; nothing when the block has no line.
    virtual std::optional<TFontSpec> GetFont() const = 0;
    // Colour, font name and character set to every line; the lines keep their text height.
    virtual void SetFont(const TFontSpec& font) = 0;
    virtual QString GetFontName() const = 0;
    virtual void SetFontName(const QString& name) = 0;
    // The extent of the text block (not of the frame).
    virtual TRect TextExtent() = 0;
    // The port's circle moved by (dx, dy): the leader's start follows, its end is re-aimed at
    // the frame, which stays.
    virtual void FollowContactPoint(int32_t dx, int32_t dy) = 0;
    // Marks the figure, removes it from the figure list and frees it.
    virtual void RemoveAndFree() = 0;
};

// TJCad as the network model sees it: the drawing component of one sheet.
class TSchematicDrawing {
public:
    virtual ~TSchematicDrawing() = default;
    // The read-only state of a frozen sheet's drawing.
    virtual bool IsReadOnly() const = 0;
    // Unless keepPosition, snaps the figure's top-left corner down to a multiple of 5; then
    // shifts the figure back inside the work area.
    virtual void KeepFigureInWorkArea(TFigure& figure, bool keepPosition) = 0;
    // A new text figure of a label at (x, y) on the layer with the font and the text, appended
    // to the drawing's figure list and drawn; the drawing owns it.
    virtual TLabelFigure* CreateLabelText(int layer, int32_t x, int32_t y, const TFontSpec& font,
                                          const QString& text) = 0;
    // A new test-point figure on layer 5 from the parameters (name, text block's left and top,
    // font) whose leader starts at (x, y), the centre of the port's circle; appended to the
    // figure list, the drawing owns it. nullptr from a drawing that shows no test points.
    virtual TTestPointFigure* CreateTestPointFigure(int32_t x, int32_t y, const TParamTestPoint& params) {
        return nullptr;
    }
    // The position of the figure in the figure list (0 drawn first), -1 when absent.
    virtual int IndexOfFigure(const TFigure* figure) const = 0;
    // Repaints the drawing's surface.
    virtual void RedrawSurface() = 0;
};

// The sheet's 5-unit grid: a value cut down to a multiple of 5 (integer division by 5, times
// 5, so towards zero), and a point with both values cut so.
inline int32_t Grid5(int32_t value) {
    return value / 5 * 5;
}
inline void SnapPointToGrid5(int32_t& x, int32_t& y) {
    x = Grid5(x);
    y = Grid5(y);
}
