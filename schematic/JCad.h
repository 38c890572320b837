#pragma once
// The drawing of one schematic sheet: a drawing component with the nine fixed layers of a
// sheet, five working modes (selection, cable, device, free line, calculation view), a
// read-only state for frozen sheets, and the small grid, work-area, selection and scrolling
// operations that the schematic figures and the network model call.
//
// Layers, by number (the schematic refers to them by number, never by name):
//   0 "Base Layer"     device symbols and cable segments
//   1 "PuntiContatto"  port circles; shown only in the cable mode and the calculation view
//   2 "Nodi"           cable nodes
//   3 "Text"           device and cable labels
//   4 "ProgressiveID"  device numbers
//   5 "TestPoint"      test points
//   6 "Sfondo"         background figures
//   7 "TextDraw"       free texts
//   8 "Draw"           free drawing
//
// The same class serves as a hidden renderer of device symbols: made without a sheet and
// without status panels, it never reports to a sheet or a project.
//
// It is the drawing a sheet asks for (TSheetDrawing); the sheet-facing operations that only
// forward to the figure blocks, symbols and cable paths are in SheetDrawing.cpp. The mouse and
// the keys go to the current tool of tools/ (SheetTool.h), which the working mode, the
// drawing-tool choice, panning and the area zoom choose.

#include "Drawing.h"
#include "FoglioDrawing.h"
#include "ModelLinks.h"
#include "PCSegmento.h"
#include "SchematicLinks.h"
#include "SheetLinks.h"
#include "PCDispositivo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TSheetTool;
class TSheetToolContext;
class TSheetTools;

// The pointer shows nothing: in the device mode the ghost is the pointer.
constexpr TCursor crNoPointer = -1;

// Drag states.
constexpr uint8_t dsIdle = 15;
constexpr uint8_t dsRubberBand = 2;

// Tags of the context menu's common items; the selected figure's own items start at
// ctFirstFigureCommand.
enum TSheetMenuTag : int32_t {
    ctCut = 0,
    ctCopy = 1,
    ctPaste = 2,
    ctDelete = 3,
    ctTurnRight = 4, // TransformSelection (3)
    ctTurnLeft = 5,  // (1)
    ctTurnHalf = 6,  // (2)
    ctMirrorHorizontal = 7,
    ctMirrorVertical = 8,
    ctToFront = 9,
    ctToBack = 10,
    ctAlignFirst = 11, // 11 to 18: the sheet's align codes 1 to 8
    ctJoinSegments = 21,
    ctSubstituteCable = 23,
    ctSubstituteDevice = 24,
    ctFirstFigureCommand = 27
};

// Redraw states of the XOR images.
enum TRedrawState : int32_t {
    rdNormal = 0,    // erase the previous image, then draw
    rdRepainted = 1, // the surface was just repainted or scrolled
    rdNoErase = 2    // draw the next image without erasing
};

// The figure classes of the schematic items (device symbols and ports, cable segments and
// nodes, texts, test points), added to the figure-class registry once; every sheet drawing
// calls it.
void RegisterSheetFigureClasses();

class TJCad : public TPCDrawing, public TSheetDrawing, public TCableToolSheet, public TProjectDrawingView {
    Q_OBJECT
public:
    // The y panel and the x panel (either may be nullptr) are the main window's fields that
    // show the mouse position; sheet is nullptr for the hidden renderer. None is owned.
    // shown: whether the new drawing starts shown (see SetShown); a hidden one is not painted
    // while it is set up.
    TJCad(QObject* parent, TStatusPanel* yPanel, TStatusPanel* xPanel, TSheetLink* sheet, bool shown = true);
    ~TJCad() override;

    TSheetLink* Sheet() const { return FSheet; }
    // The sheet's project; nullptr without a sheet.
    TProjectLink* Project() const { return FSheet ? &FSheet->Project() : nullptr; }

    // ---- working modes ----------------------------------------------------------------------
    // Clears every selection, resets the tool and applies the mode:
    //   mode            mouse mode  tool             cursor      port layer  active layer
    //   swmSelection    0           "None"           cross       hidden      0
    //   swmCable        4           "TPCSegmento"    cross       shown       0
    //   swmDevice       4           "TPCDispositivo" none        hidden      0 (new ghost)
    //   swmFreeLine     4           "TPCLine"        cross       hidden      8
    //   swmCalculation  0           "None"           cross       shown       1
    // A read-only drawing refuses every mode but the selection and the calculation view: it
    // sends the sheet to the selection, tells the project and keeps its mode. The list view,
    // which has no tool, is ignored. A damaged device symbol raises EStreamError with the
    // drawing left in its mode. The mode's tool becomes current.
    void SetWorkMode(TSheetWorkMode mode) override;
    TSheetWorkMode GetWorkMode() const { return FWorkMode; }
    // The figure class that the free-drawing mode (swmFreeLine) draws and the layer it draws
    // on; the free line on layer 8 until another is chosen. Applied at once in that mode; a
    // class that is not registered or a layer that does not exist is ignored.
    void SetDrawingTool(const QString& figureClass, int layer);
    const QString& DrawingToolClass() const;
    // Hand panning: on, the mouse scrolls the surface (select mouse mode, no tool, the
    // panning cursor); off, the working mode's settings apply again.
    void SetPanMode(bool on) override;
    bool PanMode() const { return FPanMode; }
    // The frozen-sheet flag; setting it sends the sheet to mode 0 and tells the project.
    void SetReadOnly(bool flag) override;
    bool IsReadOnly() const override { return FReadOnly; }

    // ---- layer visibility: each clears the selection on every layer first ----------------
    void SetNodeLayerVisible(bool visible);
    void SetTextLayerVisible(bool visible);
    void SetTestPointLayerVisible(bool visible);
    void SetBackgroundLayerVisible(bool visible);
    void SetTextDrawLayerVisible(bool visible);
    void SetDrawLayerVisible(bool visible);
    // Grid and rulers, when they differ from the flag.
    // A sheet's drawing as the factory makes it: the vertical origin at the top, hidden, grid
    // and ruler hidden.
    void SetUpAsSheetDrawing();
    void SetGridShown(bool flag) override;
    void SetRulerShown(bool flag) override;

    // ---- grid and work area -----------------------------------------------------------------
    // Snaps (unless noSnap), then clamps into 0..WorkWidth x 0..WorkHeight.
    void ClampPointToWorkArea(int32_t& x, int32_t& y, bool noSnap);
    // Pictures stay as they are. Unless keepPosition, the figure's top-left corner goes onto
    // the 5-unit grid; then the figure is moved back inside the work area (an edge beyond the
    // far side wins over one before 0).
    void KeepFigureInWorkArea(TFigure& figure, bool keepPosition) override;
    // True when the selection is one picture, or its bounds moved by (dx, dy) lie inside the
    // work area.
    bool CanMoveSelection(int32_t dx, int32_t dy);
    // Corrects the target (x, y) of a move of the selection that started at (startX, startY)
    // so that the moved bounds stay inside the work area; snaps first unless noSnap. Nothing
    // for a single selected picture.
    void ClampSelectionMove(int32_t& x, int32_t& y, bool noSnap, int32_t startY, int32_t startX);
    // The same for one figure's extent.
    void ClampFigureMove(TFigure& figure, int32_t& x, int32_t& y, bool noSnap, int32_t startY,
                         int32_t startX);
    // The bounds of every figure together with the origin: right and bottom the greatest x and
    // y, top and left the least.
    void GetDrawingBounds(int32_t& right, int32_t& bottom, int32_t& top, int32_t& left);

    // ---- selection and view -----------------------------------------------------------------
    // Replaces the selection of the active layer by the figure when the active layer is 0 or
    // the figure lies on it. Nothing on a read-only drawing.
    void SelectFigure(TFigure* figure);
    void SelectFigure(TFigure& figure) override { SelectFigure(&figure); }
    // Selects a device symbol with its frame in the highlight style until the selection
    // changes; another figure is selected plainly.
    void SelectHighlighted(TFigure& symbol) override;
    void SelectFigures(const std::vector<TFigure*>& figures) override;
    void DeselectAllLayers() override;
    // Every figure of a layer that is not hidden; nothing on a read-only drawing.
    void SelectAllVisible();
    // Scrolls an axis on which the figure's extent leaves the visible surface so that the
    // figure's centre comes to the centre of the view.
    void ScrollToFigure(TFigure& figure) override;
    // The figures on layer n, in drawing order (none for a number outside the layers).
    std::vector<TFigure*> FiguresOfLayer(int n) const override;
    // Into the client panel of the own status bar.
    void SetStatusText(const QString& text) override;
    // " x: " and " y: " with the position (inches with two decimals in the inch system) into
    // the main window's panels, when there are any.
    void ShowPositionStatus(int32_t x, int32_t y);
    void ClearPositionStatus();
    // The work area becomes the paper (custom sizes for plCustom) in the orientation, less the
    // margins: 1 and 2 off the height, 3 and 4 off the width. Refused (false, nothing changes)
    // on a read-only drawing, for an unknown paper or orientation, negative margins, a custom
    // size below 1, or margins that leave no work area.
    bool ApplyPageSetup(int32_t paper, int32_t orientation, int32_t margin1, int32_t margin2, int32_t margin3,
                        int32_t margin4, int32_t customHeight, int32_t customWidth) override;

    // ---- the own button bar -----------------------------------------------------------------
    // The ruler button (tag 1) and the grid button (tag 2) of the drawing's button bar: down
    // while rulers and grid are shown; a click toggles them.
    bool RulerButtonDown() const { return FRulerButtonDown; }
    bool GridButtonDown() const { return FGridButtonDown; }
    void ToolButtonClick(int tag);
    // The three fields of the own status bar (two of 100 pixels, then the client field).
    TStatusPanel& StatusField(int index) { return FStatusFields.at(size_t(index)); }

    // ---- the device ghost -------------------------------------------------------------------
    // The device tool's ghost of the next device; nullptr without a chosen item.
    TFigure* Ghost() const;
    bool GhostShown = false;
    // Quarter turns (0..3) and mirror state (0 or 4) of the next inserted device.
    uint8_t GhostTurns = 0;
    uint8_t GhostMirror = 0;
    // The rotate and mirror commands while the device tool is active: 1, 2, 3 quarter turns
    // about the ghost's top-left corner, 4 a mirror about the vertical line through its left
    // edge, 5 about the horizontal line through its top edge. The ghost keeps its top-left
    // corner; turns and mirror state follow (a turn of a mirrored ghost counts the other
    // way; 5 is a mirror and a half turn). Kinds outside 1..5 change nothing; without a ghost
    // only the counters change. A shown ghost is erased first and drawn again after.
    void TransformGhost(TSheetTransform kind);

    // ---- the drawing as the network model sees it ----------------------------------------
    // A new label text (TPCText) at (x, y) on the layer with the font and the text, appended
    // to the figure list and drawn once, which measures its frame.
    TLabelFigure* CreateLabelText(int layer, int32_t x, int32_t y, const TFontSpec& font,
                                  const QString& text) override;
    // A new test-point figure (TPCTestPoint) on layer 5, appended to the figure list.
    TTestPointFigure* CreateTestPointFigure(int32_t x, int32_t y, const TParamTestPoint& params) override;
    int IndexOfFigure(const TFigure* figure) const override { return TPCDrawing::IndexOfFigure(figure); }
    void RedrawSurface() override { TPCDrawing::RedrawSurface(); }

    // ---- the drawing as its sheet sees it (SheetDrawing.cpp) -------------------------------
    // Whether the host shows the drawing (only the current sheet's drawing is shown); a new
    // drawing is shown until its sheet hides it. A hidden drawing does not keep its picture
    // up to date (its painting is deferred); showing it paints the picture when it is out of
    // date.
    void SetShown(bool shown) override;
    bool IsShown() const { return FShown; }
    // Clears every selection, then shows or hides layer n (a number outside the layers changes
    // nothing).
    void SetLayerShown(int n, bool shown) override;
    int FigureCount() const override { return TPCDrawing::FigureCount(); }
    TFigure* FigureAt(int index) const override { return TPCDrawing::FigureAt(index); }
    void ExchangeFigures(int a, int b) override { TPCDrawing::ExchangeFigures(a, b); }
    // The selected figures in drawing order.
    std::vector<TFigure*> SelectedFigures() const override;
    QByteArray StoreLayerBlock(int n) override;
    std::vector<TFigure*> LoadLayerBlock(int n, const QByteArray& block) override;
    // The background command, and a sheet's load of its background block: the figures that are
    // free figures of the sheet (TSheetFreeFigure) and not yet background figures become
    // background figures on layer 6, the others are left alone; with toBack the free figures
    // then go to the start of the figure list, keeping their order. Nothing on a read-only
    // drawing.
    void SetFiguresAsBackground(const std::vector<TFigure*>& figures, bool toBack) override;
    // SetFiguresAsBackground in place.
    void MarkBackgroundFigures(const std::vector<TFigure*>& figures);
    TDeviceSymbol* PlaceSymbol(const TMSImmagine& image, int32_t x, int32_t y) override;
    void ReuseReadSymbols(bool on) override;
    void BuildCablePath(const std::vector<std::unique_ptr<TParamCavo>>& elements, TCavo& cable,
                        const TSheetPortResolver& portFor) override;
    // OrderFigures of the selection (0 to the back of the foreground, 1 to the front).
    void OrderSelection(uint8_t mode) override;
    // With more than one figure selected: vertical 1 tops, 2 bottoms, 3 centres to the
    // selection's bounds, 4 distribute vertically (more than two figures); horizontal 1 left
    // edges, 2 right, 3 centres, 4 distribute horizontally. Each target corner goes onto the
    // 5-unit grid; cable segments are not moved (they follow their ends), nor ports (they go
    // with their device).
    void AlignSelection(uint8_t vertical, uint8_t horizontal) override;
    // The font families of the font database; none without a GUI application.
    QStringList InstalledFontNames() const override;
    // Over the multi-line drawing texts ("TPCMultiLineDraw", a TPCMultiLine).
    bool ReplaceMissingDrawingTextFonts(const QStringList& installed, const QString& substitute) override;

    // ---- object templates --------------------------------------------------------------------
    // The drawing component's picture of the selection (hidden layers left out, 4 pixels a
    // millimetre), which the sheet's templates carry.
    std::unique_ptr<TMetafile> GetSelectionMetafile() override;

    // ---- printing ----------------------------------------------------------------------------
    // The work area recorded in the look the recording asks for (the drawing's output look:
    // nothing of the drawing changes); the port circles in their results' pen and fill take
    // them from their ports (TPuntoContatto::LevelDisplayStyle).
    std::unique_ptr<TMetafile> RecordSheet(const TSheetRecording& recording) override;

    // ---- cable topology as its sheet asks for it (JCadTopologia.cpp) ------------------------
    // A TPCNodo on layer 2 / a TPCSegmento on layer 0, appended to the figure list.
    TNodeFigure* NewCableNode(int32_t x, int32_t y) override;
    TSegmentFigure* NewCableSegment(TPoint a, TPoint b) override;
    // TPCSegmento::TakeStartJunction / TakeEndJunction on this drawing; both must be segments
    // of the schematic (TPCSegmento), else nullptr and nothing changes.
    TFigure* TakeStartJunction(TSegmentFigure& target, TSegmentFigure& source) override;
    TFigure* TakeEndJunction(TSegmentFigure& target, TSegmentFigure& source) override;
    // Each figure is selected (whatever the active layer); nothing on a read-only drawing.
    void AddToSelection(const std::vector<TFigure*>& figures) override;
    void MoveFigureTo(TFigure& figure, int index) override;
    // ConnectBeep.
    void SoundConnect() override;
    // The cable tool on the drawing of a sheet (TFoglio): the project's undo groups and the
    // sheet's CreateCableFromSegment and ExtendCableWithSegment, the new segment taken out of
    // the figure list for the tool to hand back. Without a sheet the drawn line is detached
    // and nothing is made.
    void BeginUndoGroup(const QString& caption) override;
    void EndUndoGroup() override;
    void CancelUndoGroup() override;
    std::unique_ptr<TPCSegmento> CreateCableFromSegment(TPoint start, TPCSegmento& tool, TPoint end) override;
    std::unique_ptr<TPCSegmento> AddSegmentToCable(int nodeCase, TPoint start, TPCSegmento& tool,
                                                   TPoint end) override;

    // ---- the clipboard, paste and delete as its sheet asks for them (JCadClipboard.cpp) ----
    // MoveSelection (a selected cable segment is not moved itself: its ends follow the figures
    // they are bound to), GetSelectionBounds and the work area of the drawing; the selection's
    // figures of a layer as a figure block (TMSBlock::StoreSelection).
    void MoveSelectionBy(int32_t dx, int32_t dy) override;
    TRect SelectionBounds() override;
    int32_t WorkAreaWidth() const override { return WorkWidth(); }
    int32_t WorkAreaHeight() const override { return WorkHeight(); }
    QByteArray StoreSelectionBlock(int n, bool withUIDs) override;
    // Marks the figure deleted, takes it out of the figure list and frees it (a schematic
    // item's destructor lets go of its model object).
    void DeleteFigure(TFigure* figure) override;
    // Turns (1, 2, 3 quarter turns) or mirrors (4 left-right, 5 top-bottom) the selection as a
    // block inside its bounds, recording the undo; a quarter turn that would not fit the work
    // area is refused. Devices and labels turn through their model (their state follows), free
    // figures about their own top-left corner; port circles go with their device, segments
    // with their ends. Nothing on a read-only drawing or for another kind.
    void TransformSelection(TSheetTransform kind);
    // A free figure turned (1-3) about the top-left corner of its extent, or mirrored about its
    // left (4) or top (5) edge.
    void TransformFreeFigure(TFigure& figure, TSheetTransform kind);

    // ---- state shared with the mouse handling ----------------------------------------------
    uint8_t DragState = dsIdle;
    int32_t RedrawState = rdNormal;
    // A zoom step is in progress: figures whose text depends on the scale rebuild it.
    bool Zooming = false;

    // ---- overrides --------------------------------------------------------------------------
    // The inherited, then the ruler and grid buttons follow RulerVisible and Grids.
    void PropertiesChanged() override;
    // The inherited; the repaint wiped the ghost, which must not be erased again.
    void Refresh() override;
    // The current tool drops what it builds (a cable's rubber line); drag state idle, click
    // count 0.
    void ResetAction() override;
    // Mouse mode 1 makes the area zoom the current tool until another mode is set (it goes
    // back to the tool it was chosen from).
    void SetMouseMode(uint8_t mode) override;

    // ---- mouse and keyboard (JCadMouse.cpp) -------------------------------------------------
    // The draw box's surface events, the point in drawing units; each handler first puts the
    // point on the 5-unit grid and does nothing while MouseCommands is off, then hands the
    // event to the current tool.
    void SurfacePush(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x,
                     int32_t y) override;
    void SurfaceTrace(QObject* sender, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void SurfacePull(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x,
                     int32_t y) override;
    // Moving the selection (drag kind 1) and dragging a grip (drag kind 2).
    void SurfaceDragStart(QObject* sender, QObject*& dragObject) override;
    void SurfaceDragOver(QObject* sender, QObject* source, int32_t x, int32_t y, TDragState state,
                         bool& accept) override;
    void SurfaceDragDrop(QObject* sender, QObject* source, int32_t x, int32_t y) override;
    void SurfaceDragEnd(QObject* sender, QObject* target, int32_t x, int32_t y) override;
    // Edits the selected figure hit at the last press; on empty space toggles panning.
    void SurfaceDblClick(QObject* sender) override;
    void SurfaceLeave(QObject* sender) override;
    // The current tool's keys (Esc drops the cable rubber), then the arrows (move the selection
    // by 5, with Ctrl by 25), F8 (edit the one selected figure) and F9 (its label); Esc is
    // always taken. Nothing on a read-only drawing or with KeyCommands off.
    bool HandleKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    // Drops a cable tool's rubber line: both ends are detached (the port or node they were
    // joined to gets its free colour back), the tool figure is freed, click count 0, drag
    // state idle. Every way of abandoning a cable goes through it. Nothing when the tool
    // figure is not a rubber line.
    void DropCableRubber();
    // The current tool's drag: 0 none, 1 moving the selection, 2 dragging a grip.
    int DragKind() const;
    // The selection moved by (dx, dy) as one edit: the sheet extends the selection for the
    // move, the move is recorded ("Sposta Selezione") and free ports and nodes that meet are
    // joined. Refused (false, nothing recorded) when the moved selection would leave the work
    // area.
    bool MoveSelectionAsEdit(int32_t dx, int32_t dy);
    // The draw box shows the rectangle (corners in any order); the XOR images are gone after.
    void ZoomToRectangle(TRect rect);

    // ---- what the sheet's tools use (tools/) ----------------------------------------------
    TSheetToolContext& ToolContext() const { return *FToolContext; }
    TSheetTool& CurrentTool() const { return *FTool; }
    // Draws the figure in XOR on the surface overlay (drawing it again erases it).
    void DrawOnOverlay(TFigure& figure);
    // Near or past the view's edge the view scrolls towards the pointer: a band so that its
    // edge comes back into view (only while the pointer moves that way), the pointer of a tool
    // by a fixed step. The point is remembered as the last move's either way.
    enum class TAutoScroll { None, Band, Pointer };
    void AutoScroll(int32_t x, int32_t y, TAutoScroll what);
    // Scrolls so that the drawing moves by (dx, dy) drawing units on the screen's axes.
    void ScrollByDrawingUnits(int32_t dx, int32_t dy);
    // Tells the project the style of the selection: the one styled figure's, else kind 0.
    void NotifySelectionStyle();
    // Drops a tool figure under construction, then ResetAction.
    void ResetTool();
    // The common items of the context menu (left out over a background figure with nothing
    // selected), then the one selected figure's items from ctFirstFigureCommand and, over a port
    // of the one device selected, that port's items.
    TPopupMenu SheetMenu(int32_t x, int32_t y);
    // The port circle under (x, y) of the one device selected; nullptr when there is none.
    TPCPuntoContatto* SelectedDevicePortAt(int32_t x, int32_t y) const;
    // The undo group of an edit: opened when undo is on; cancelled when the edit leaves by an
    // exception, closed by Close().
    class TEditGroup {
    public:
        TEditGroup(TJCad& cad, const QString& caption);
        ~TEditGroup();
        TEditGroup(const TEditGroup&) = delete;
        TEditGroup& operator=(const TEditGroup&) = delete;
        void Close();

    private:
        TJCad& FCad;
        bool FOpen = false;
    };
    bool UndoOn() const;

    // ---- menus, commands and zoom (JCadCommands.cpp) ---------------------------------------
    // The context menu at (x, y) as data, as the current tool builds it: SheetMenu, or in the
    // calculation view only the one selected port's or test point's items. show is cleared when
    // no menu is to be shown (the calculation view with a selection other than one port or test
    // point: the tool is reset and the project told to return to the selection tool). The point
    // is kept for the command chosen (PopupMenuClick).
    TPopupMenu BuildContextMenu(int32_t x, int32_t y, bool& show);
    // Builds the menu at the point, has the host pop it up and runs the chosen command.
    void ShowContextMenu(int32_t x, int32_t y);
    // The menu last built and the drawing point it was built at.
    const TPopupMenu& ContextMenu() const { return FPopupMenu; }
    // Runs a command of the context menu (TSheetMenuTag, or a figure command); on a read-only
    // drawing only the figure commands run.
    void PopupMenuClick(int32_t tag);
    // The visible part of the work area in drawing units.
    TRect VisibleRectangle() const;
    // 10 % in at each side (nothing above scale 2000), out (nothing below scale 10).
    void ZoomIn() override;
    void ZoomOut() override;
    // A zoom step that keeps the drawing point under the surface point in place.
    void ZoomAt(QPoint surfacePoint, bool in);
    // The wheel at a panel point: a zoom step there, the project told the new zoom.
    void MouseWheel(bool up, QPoint panelPoint, bool& handled);
    // The drawing component's toolbar commands, restricted on a sheet to those that neither add,
    // remove, regroup nor reorder figures outside the sheet's model (the others would leave
    // figures without model objects or the reverse): 9 the sheet as a bitmap, 12 the selection
    // tool, 68 the property window, 73 to 81 the fixed scales (100, fit, 50, 75, 25, 150, 200,
    // 125, 175), 82 and 83 zoom in and out, 112 and 113 select and deselect all. Other codes
    // do nothing and give false.
    bool ExecuteTBCommand(int32_t command) override;
    // Asks for a file name (".bmp" appended when the name does not end so) and saves the
    // work area as a bitmap; the name written, empty when cancelled.
    QString SaveSheetAsBitmap();

    // ---- styles, stacking order and background (JCadStyles.cpp) ---------------------------
    // 1 for cable segments, nodes and free lines, 2 for free circles, rectangles and ellipses,
    // 3 for free drawing texts and label texts, 0 for any other figure.
    static int StyleKindOf(const TFigure& figure);
    // The one selected figure when it is of a styled kind (StyleKindOf not 0), else nullptr.
    TFigure* SingleStyledSelection() const;
    // Exactly one figure is selected and it is of a styled kind: the style commands act on it.
    bool IsSingleStyledSelection() const { return SingleStyledSelection() != nullptr; }
    // Tells the project's listeners the style of the figure: a segment or node its cable's pen
    // (kind 1); a label or drawing text its font name and point size (kind 3); another figure
    // its pen and brush under its StyleKindOf.
    void NotifyFigureStyle(TFigure& figure);
    // The style controls applied to the one styled selected figure, as one undoable edit: a
    // segment or node restyles its cable's pen ("Cambio stile a Cavo"), another figure takes
    // the value itself ("Modifica Figura"); brushes never go to a cable. The figure is
    // selected again, which reports its style. Nothing on a read-only drawing or without such
    // a selection.
    void SetSelectedPenStyle(int32_t style);
    void SetSelectedPenWidth(int32_t width);
    void SetSelectedPenColor(TColor color);
    void SetSelectedBrushStyle(int32_t style);
    void SetSelectedBrushColor(TColor color);
    // A label text's label ("Modifica Etichetta") or a drawing text ("Modifica Figura") takes
    // the font name and the size in points; nothing for other figures.
    void SetSelectedTextFont(const QString& fontName, int size);
    // Code 1 brings the figures to the front in list order; code 0 sends them behind every
    // other foreground figure (in front of the background figures), keeping their order. A
    // device takes its unselected ports and label along, right after it.
    void OrderFigures(const std::vector<TFigure*>& figures, int code);
    // The index of the first figure that is not a background figure; -1 when there is none.
    int FirstForegroundIndex() const;
    // The figures with the unselected ports and label of each device among them: what an
    // ordering moves (and its undo records).
    std::vector<TFigure*> FiguresToOrder(const std::vector<TFigure*>& figures) const;

protected:
    // The outline of the project's current device symbol, or nullptr.
    virtual std::unique_ptr<TFigure> CreateInsertGhost();

private:
    // What the surface's events keep for the tools: a double click swallows the press that
    // comes with it (any other event of the surface ends that); the last press (for the double
    // click) and the last move (for auto-scroll).
    struct TSurfaceInput {
        bool SkipNextPress = false;
        TPoint LastPressPoint;
        TPoint LastMovePoint{-1, -1};
    };
    // Makes the tool current.
    void UseTool(TSheetTool& tool);
    // Scrolls so that the drawing moves by (dx, dy) drawing units right and down on the screen;
    // true when a scroll bar moved.
    bool ScrollOnScreen(int64_t dx, int64_t dy);
    enum class TStyleValue { PenStyle, PenWidth, PenColor, BrushStyle, BrushColor };
    void ApplySelectedStyle(int value, TStyleValue which);
    // The unselected ports and label of a device's symbol; none for other figures.
    std::vector<TFigure*> CompanionsOf(TFigure& figure) const;
    void MoveFiguresInOrder(TFigure& figure, int index);
    TSurfaceInput FInput;
    TPopupMenu FPopupMenu;
    TPoint FPopupPoint;
    void ZoomBy(int sign);

    // Mouse mode, tool, cursor, port layer and active layer of a mode; ghost is the device
    // mode's new ghost.
    void ApplyModeSettings(TSheetWorkMode mode, std::unique_ptr<TFigure> ghost);
    // Clears every selection, then shows or hides the port layer when it is not so already.
    void SetPortLayerShown(bool shown);
    void SetLayerVisible(int n, bool visible);
    void RefuseWorkMode();
    // A single selected picture.
    bool SelectionIsOnePicture() const;
    // Moves the target so that bounds moved by (target - start) stay inside the work area.
    void ClampBoundsMove(int32_t maxX, int32_t maxY, int32_t minX, int32_t minY, int32_t& x, int32_t& y,
                         bool noSnap, int32_t startY, int32_t startX);

    // Takes the highlight style off the symbol that has it, when it is still one of the drawing's.
    void ClearHighlight();

    // While symbols are reused: the figure read from each image, by the image's bytes (nullptr
    // where it has no exact copy: that image is read for every placement).
    struct TBytesHash {
        size_t operator()(const QByteArray& bytes) const { return qHash(bytes); }
    };
    std::optional<std::unordered_map<QByteArray, std::unique_ptr<TFigure>, TBytesHash>> FReadSymbols;

    TSheetLink* FSheet = nullptr;
    // The device symbol selected with its frame highlighted; compared only, never followed
    // unless it is still in the figure list.
    TFigure* FHighlighted = nullptr;
    TStatusPanel* FXPanel = nullptr;
    TStatusPanel* FYPanel = nullptr;
    std::array<TStatusPanel, 3> FStatusFields;
    bool FPanMode = false;
    bool FReadOnly = false;
    bool FShown = true;
    TSheetWorkMode FWorkMode = swmSelection;
    bool FRulerButtonDown = false;
    bool FGridButtonDown = false;
    // What the tools ask of the sheet and the project, the tools, and the current one.
    std::unique_ptr<TSheetToolContext> FToolContext;
    std::unique_ptr<TSheetTools> FTools;
    TSheetTool* FTool = nullptr;
};

// True for the picture figures of a sheet, which the work-area rules leave alone.
bool IsSheetPicture(const TFigure& figure);
