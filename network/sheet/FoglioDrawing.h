#pragma once
// What a sheet (TFoglio) asks of its drawing component beyond what the devices, cables and
// labels ask of it (TSchematicDrawing), and the factory through which the sheet gets one. The
// sheet's drawing is the schematic's TJCad; the network model never names it: the schematic
// or ui side implements TSheetDrawing over TJCad and hands the sheet a TSheetDrawingFactory
// (the control that hosts the drawings). A sheet made without a factory has no drawing: it
// keeps its devices, cables, labels and test points without figures and saves and loads them
// all the same (a headless tool, a test).
//
// Layers are addressed by number (SheetLayer in SchematicLinks.h).

#include "SchematicLinks.h"

#include <QByteArray>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCavo;
class TFigure;
class TFoglio;
class TMetafile;
class TMSImmagine;
class TParamCavo;
class TParamPuntoContatto;
class TPortFigure;
class TStatusPanel;

// The port circle that a port element of a cable's stored path (at elementIndex in the path)
// names; nullptr when the sheet has no such port.
using TSheetPortResolver = std::function<TPortFigure*(int elementIndex, const TParamPuntoContatto& element)>;

// What a sheet's picture for printing shows, whatever its drawing shows on the screen: the
// layers drawn (by TSheetLayer; the others are left out) and the pen and fill of the port
// circles, recorded at Scale times the screen's resolution.
struct TSheetRecording {
    std::array<bool, SheetLayerCount> Layers{};
    // The port circles in the pen and fill of their calculation's results, as the calculation
    // view shows them (TPuntoContatto::LevelDisplayStyle, no port chosen for the results
    // list); false: in their own.
    bool PortResults = false;
    double Scale = 1;
};

class TSheetDrawing : public TSchematicDrawing {
public:
    // ---- set-up and state ----------------------------------------------------------------
    // The work area becomes the paper (0 A0 ... 10 Letter, 11 the custom size) in the
    // orientation (0 landscape, 1 portrait) less the margins (tenths of a millimetre). false,
    // and nothing changes, when the drawing refuses the set-up (read-only, an unknown paper or
    // orientation, negative margins, margins that leave no work area).
    virtual bool ApplyPageSetup(int32_t paper, int32_t orientation, int32_t bottomMargin, int32_t topMargin,
                                int32_t leftMargin, int32_t rightMargin, int32_t customHeight,
                                int32_t customWidth) = 0;
    // The read-only state of a frozen sheet's drawing.
    virtual void SetReadOnly(bool flag) = 0;
    // The drawing's tool for the mode; the drawing has none for the bill-of-materials view
    // (IsDrawingWorkMode).
    virtual void SetWorkMode(TSheetWorkMode mode) = 0;
    // The panning cursor on or off.
    virtual void SetPanMode(bool on) = 0;
    // Shows or hides the drawing's control (the project shows the current sheet's drawing).
    virtual void SetShown(bool shown) = 0;
    // Shows or hides layer n.
    virtual void SetLayerShown(int n, bool shown) = 0;
    // Deselects the figures of every layer.
    virtual void DeselectAllLayers() = 0;
    // Repaints the drawing and reports the selection change.
    virtual void Refresh() = 0;

    // ---- the figure list (position 0 drawn first) ------------------------------------------
    virtual int FigureCount() const = 0;
    virtual TFigure* FigureAt(int index) const = 0;
    // Exchanges the figures at two positions of the figure list.
    virtual void ExchangeFigures(int a, int b) = 0;
    // The figures on layer n, in drawing order.
    virtual std::vector<TFigure*> FiguresOfLayer(int n) const = 0;
    // The selected figures, in selection order.
    virtual std::vector<TFigure*> SelectedFigures() const = 0;

    // ---- blocks, symbols and cable paths -------------------------------------------------
    // The content of a figure block (the tagged block of the schematic) holding every figure of
    // layer n in drawing order, without UIDs; empty when the layer has no figure.
    virtual QByteArray StoreLayerBlock(int n) = 0;
    // Re-creates the figures of such a block content on layer n, appended to the figure list
    // in stored order, with new UIDs, none selected; returns them, one for each figure record
    // in record order. A record of a class the drawing cannot make is kept as it was read, in
    // its place on layer n, and StoreLayerBlock writes it back; it is never drawn or selected.
    // Nothing for an empty block. A damaged block raises EStreamError with the drawing
    // unchanged.
    virtual std::vector<TFigure*> LoadLayerBlock(int n, const QByteArray& block) = 0;
    // The background command, which a sheet's load gives its background block: nothing on a
    // read-only drawing; every picture, free line, circle, rectangle, multi-line text and
    // ellipse of the list that is not yet a background figure becomes one (on layer 6); with
    // toBack they then open the figure list, in their order.
    virtual void SetFiguresAsBackground(const std::vector<TFigure*>& figures, bool toBack) = 0;
    // A device symbol of the catalogue image on layer 0, its top-left corner at (x, y),
    // appended to the figure list with a new UID and showing no device yet; nullptr when the
    // image holds no device symbol. Damaged bytes raise EStreamError with the drawing unchanged.
    virtual TDeviceSymbol* PlaceSymbol(const TMSImmagine& image, int32_t x, int32_t y) = 0;
    // While on, PlaceSymbol may read each image once and place exact copies of what it read
    // (many devices of one article are being placed); off forgets what was read.
    virtual void ReuseReadSymbols(bool on) {}
    // Builds cable.Path (empty before) from its stored path elements: port circles found by
    // portFor, new nodes and segments in the cable's line style, each segment joined to its
    // neighbours as stored. Every check comes before the drawing is touched: a path that does
    // not alternate junction and segment raises EStreamError, a port portFor does not find
    // raises EOndaError with message 112.
    virtual void BuildCablePath(const std::vector<std::unique_ptr<TParamCavo>>& elements, TCavo& cable,
                                const TSheetPortResolver& portFor) = 0;

    // ---- commands on the selection -------------------------------------------------------
    // Changes the drawing order of the selected figures: 1 to the front, 0 to the back.
    virtual void OrderSelection(uint8_t mode) = 0;
    // Aligns the selected figures: first vertically (1-3 an alignment, 4 even spacing), second
    // horizontally (the same values); 0 leaves a direction alone.
    virtual void AlignSelection(uint8_t first, uint8_t second) = 0;

    // ---- cable topology ------------------------------------------------------------------
    // A new cable node (blue, radius 10) centred at (x, y) on layer 2, appended to the figure
    // list, in no cable.
    virtual TNodeFigure* NewCableNode(int32_t x, int32_t y) = 0;
    // A new cable segment from a to b on layer 0 (solid black, width 1, no line ends), both
    // ends open, appended to the figure list, in no cable.
    virtual TSegmentFigure* NewCableSegment(TPoint a, TPoint b) = 0;
    // The target's start takes over the source's start junction (target may be the source):
    // a joined figure is detached from the source and joined to the target (with the connect
    // sound); an open start gets a new node at the source's first point, appended to the
    // figure list. The figure the target's start is now joined to.
    virtual TFigure* TakeStartJunction(TSegmentFigure& target, TSegmentFigure& source) = 0;
    // The same for the end and the second point.
    virtual TFigure* TakeEndJunction(TSegmentFigure& target, TSegmentFigure& source) = 0;
    // The figures become the selection (replacing it); nothing on a read-only drawing.
    virtual void SelectFigures(const std::vector<TFigure*>& figures) = 0;
    // The figures join the selection.
    virtual void AddToSelection(const std::vector<TFigure*>& figures) = 0;
    // Puts the figure at that position of the figure list (the others keep their order);
    // nothing for a figure that is not in the list, a position beyond the end means the end.
    virtual void MoveFigureTo(TFigure& figure, int index) = 0;
    // The sound of a cable end joined to a port or node, when the settings ask for it.
    virtual void SoundConnect() = 0;

    // ---- clipboard, paste and delete -----------------------------------------------------
    // Moves every selected figure by (dx, dy) (bound cable ends follow); no repaint.
    virtual void MoveSelectionBy(int32_t dx, int32_t dy) = 0;
    // The extent of the selected figures: Left and Top the least x and y, Right and Bottom the
    // greatest; all 0 without a selection.
    virtual TRect SelectionBounds() = 0;
    // The work area, drawing units.
    virtual int32_t WorkAreaWidth() const = 0;
    virtual int32_t WorkAreaHeight() const = 0;
    // The content of a figure block holding the selected figures of layer n in drawing order,
    // with their UIDs when asked; empty when none of them lies on that layer.
    virtual QByteArray StoreSelectionBlock(int n, bool withUIDs) = 0;
    // Marks the figure deleted, takes it out of the figure list and frees it.
    virtual void DeleteFigure(TFigure* figure) = 0;

    // ---- fonts ---------------------------------------------------------------------------
    // The face names of the fonts installed for the drawing, every character set.
    virtual QStringList InstalledFontNames() const = 0;
    // Every multi-line drawing text whose font name is not among installed (letter case
    // ignored) takes the substitute; true when none had to.
    virtual bool ReplaceMissingDrawingTextFonts(const QStringList& installed, const QString& substitute) = 0;

    // ---- object templates ----------------------------------------------------------------
    // A new picture of the selected figures at 4 pixels per millimetre, cut to their extent
    // (the selection's top-left corner at the picture's origin); the caller owns it. An empty
    // selection gives an empty picture.
    virtual std::unique_ptr<TMetafile> GetSelectionMetafile() = 0;

    // ---- printing --------------------------------------------------------------------------
    // A new picture of the whole work area with the layers and the port circles as the
    // recording gives them, recorded at its scale times the screen's resolution (its physical
    // size is the work area times the scale); the caller owns it. The drawing only reads: its
    // layers, figures, selection, mode and view stay as they are, also when it fails.
    virtual std::unique_ptr<TMetafile> RecordSheet(const TSheetRecording& recording) = 0;
};

// What the project asks of a sheet's drawing beyond TSheetDrawing. The schematic's sheet
// drawing implements it too; a drawing that does not keeps its grid, ruler and view.
class TProjectDrawingView {
public:
    virtual ~TProjectDrawingView() = default;
    virtual void SetGridShown(bool shown) = 0;
    virtual void SetRulerShown(bool shown) = 0;
    // Selects the figure as the drawing's selection tool does, without changing the sheet shown.
    virtual void SelectFigure(TFigure& figure) = 0;
    // Scrolls so that a figure outside the visible part comes into the middle of the view.
    virtual void ScrollToFigure(TFigure& figure) = 0;
    // Selects the figures as SelectFigure selects one, the earlier selection going once before
    // the first; by default each in turn through SelectFigure.
    virtual void SelectFigures(const std::vector<TFigure*>& figures) {
        for (TFigure* figure : figures)
            if (figure) SelectFigure(*figure);
    }
    // Selects a device symbol as SelectFigure does, with its frame drawn in the highlight style
    // for the time of the selection; by default as SelectFigure.
    virtual void SelectHighlighted(TFigure& symbol) { SelectFigure(symbol); }
};

// The control that hosts the sheets' drawings: it makes the drawing of a sheet, hidden, with
// the vertical origin at the top, grid and ruler hidden, filling the control. The two status
// panels (either may be nullptr) show the mouse position. The sheet owns the drawing.
class TSheetDrawingFactory {
public:
    virtual ~TSheetDrawingFactory() = default;
    virtual std::unique_ptr<TSheetDrawing> CreateSheetDrawing(TFoglio& sheet, TStatusPanel* panel1,
                                                              TStatusPanel* panel2) = 0;
    // The control the drawings are shown on. It is hidden while a project is opened, so that
    // nothing is shown half made.
    virtual bool DrawingAreaVisible() const { return true; }
    virtual void SetDrawingAreaVisible(bool visible) {}
};
