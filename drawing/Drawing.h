#pragma once
// The drawing component: a draw box that owns a drawing made of layers and figures. It keeps
// the layer list (whose first entry, the "Base Layer", cannot be deleted), the figure list in
// drawing order (index 0 drawn first), the selection and the grips of the selected figures,
// the records of its editing operations, the drawing engine every figure paints through and
// the property window that shows the drawing, its layers and its figures. It is the drawing
// its figures see (TDrawingHost).
//
// The component takes no mouse input of its own: the sheet editor derives from it and turns
// mouse and keyboard actions into the operations below. Nearly every operation ends with
// Refresh, which repaints (while PaintEnabled), rebuilds the selection list and fires
// OnSelectionChange, so that event is also the general "the drawing changed" notification.
//
// Layer numbers are indexes into the layer list; where an operation takes a layer number, 0
// also means "every layer" as stated, and numbers outside the list are ignored. Visibility of
// a layer affects painting and grips only: hit tests, selection and editing reach figures of
// hidden layers too.
//
// Editing operations (DrawingEdit.cpp) work either on the figures whose Selected flag is set,
// in drawing order, or on Selection, the list collected at the last repaint; both agree after
// every Refresh.

#include "DrawBox.h"
#include "Figure.h"
#include "FigureHost.h"
#include "Layers.h"
#include "OndaError.h"
#include "PropertyWindow.h"
#include "ScriptHook.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class TFigureGrp;
class TMetafile;
struct TDxfImportReport;
class TPrintJob;

// The drawing's font: what SetFontAttribute changes (kinds 7 name, 8 size, 9 character set,
// 10 colour, 11 style).
struct TDrawingFont {
    QString Name = QStringLiteral("Liberation Sans");
    int32_t Size = 8;
    int32_t Charset = 0;
    TColor Color = clBlack;
    TFontStyle Style;
};

// The drawing's layers in order: a double-ended list, so that a layer taken out moves the layers
// on its shorter side only (deleting the lowest of many one by one moved all the others each time).
using TLayerList = std::deque<std::unique_ptr<TLayer>>;
using TFigureEvent = std::function<void(TFigure* figure)>;
using TMoveEvent = std::function<void(TFigure* figure, int32_t dx, int32_t dy)>;
using TPropChangeEvent =
    std::function<void(TFigure* figure, const QString& propertyName, const TPropertyValue& data)>;
// Asked for a figure near the point whose own points are not close enough; may change x and
// y; true ends the search with (x, y) as the snapped point.
using TSnapEvent = std::function<bool(QObject* sender, TFigure* snapFigure, int32_t& x, int32_t& y)>;

// The most records the drawing keeps of its editing operations; the oldest go first (with the
// figures a removal record keeps).
constexpr int MaxUndoRecords = 100;
// The most figures one array operation may add.
constexpr int64_t MaxArrayCopies = 100000;
// The most points the lines-to-polyline join collects.
constexpr int MaxJoinedPoints = 1000;
// Grips are found within this many drawing units.
constexpr int32_t GripTolerance = 5;
// A figure point snaps within this many drawing units on each axis.
constexpr int32_t FigureSnapDistance = 30;
// On the screen, figures lying farther than this many pixels (plus the length of a line end)
// outside the surface are not drawn.
constexpr int32_t CullMarginPixels = 64;

// A value the drawing refuses, as its command line refuses it ("Nonvalid parameter entered"):
// a figure or a move that would leave the drawing's coordinate range, a negative radius, a page
// size outside 1 to MaxCoordinate. Nothing was made or changed.
class ENonvalidParameter : public EOndaError {
public:
    ENonvalidParameter() : EOndaError(QStringLiteral("Nonvalid parameter entered")) {}
};

// Whether a page size (WorkWidth, WorkHeight) is one a drawing takes: 1 to MaxCoordinate.
constexpr bool WorkSizeInRange(int32_t value) {
    return value >= 1 && value <= MaxCoordinate;
}

class TPCDrawing : public TPCDrawBox, public TDrawingHost {
    Q_OBJECT
public:
    explicit TPCDrawing(QObject* parent = nullptr);
    ~TPCDrawing() override;

    // ---- the drawing as its figures see it ------------------------------------------------
    TPCDrawEngine* Engine() override { return &FEngine; }
    bool PictureCurrent() const override { return TPCDrawBox::PictureCurrent(); }
    TInspectorLink* Inspector() override { return &FInspectorLink; }
    int LayerCount() const override { return static_cast<int>(FLayers.size()); }
    TLayer* LayerAt(int index) const override;
    int IndexOfLayer(const TLayer* layer) const override;
    int32_t VerticalZero() const override { return TPCPanel::VerticalZero(); }
    int32_t HorizontalZero() const override { return TPCPanel::HorizontalZero(); }
    TFigureDefaults Defaults() const override;
    // Makes a grip and appends it to Grips (which owns it).
    TModPoint* AddModPoint(TFigure* figure, uint8_t kind, uint8_t style, TColor colour, int32_t size,
                           int32_t x, int32_t y, int32_t index) override;
    void FreeModPoint(TModPoint* grip) override { RemoveModPoint(grip); }
    // Binds end k of a line (1 start, 2 end) or polyline (1 start, PointCount end) to the figure
    // under the point: Figures are scanned from the top down, skipping the line, and every hit
    // figure in turn becomes the binding, so the end stays bound to the lowest hit figure.
    // Figures call it in the middle of a grip drag, so it does not repaint: callers Refresh.
    void BoundLinePoint(TFigure* line, int32_t k, TPoint point) override;
    void FirePropertyChanged(TFigure* figure, const QString& propertyName,
                             const TPropertyValue& value) override;
    const std::vector<std::unique_ptr<TProperty>>*
    FindBlockPropertyTemplates(const QString& blockName) override;
    // Takes the figure out of Figures (nullptr when it is not there); the caller owns it. The
    // figure leaves the selection, the property window and the records.
    std::unique_ptr<TFigure> ExtractFigure(TFigure* figure) override;
    // Appends the figure on top of the drawing.
    void AppendFigure(std::unique_ptr<TFigure> figure) override;

    // ---- published properties --------------------------------------------------------------
    // The default style of new figures; each setter stores the value and, with a selection,
    // restyles the selected figures (ModifySelection), then PropertiesChanged.
    TColor DefaultPenColor() const { return FDefaultPenColor; }
    void SetDefaultPenColor(TColor value);
    TColor DefaultBrushColor() const { return FDefaultBrushColor; }
    void SetDefaultBrushColor(TColor value);
    int32_t DefaultPenWidth() const { return FDefaultPenWidth; }
    void SetDefaultPenWidth(int32_t value);
    int32_t DefaultPenStyle() const { return FDefaultPenStyle; }
    void SetDefaultPenStyle(int32_t value);
    int32_t DefaultBrushStyle() const { return FDefaultBrushStyle; }
    void SetDefaultBrushStyle(int32_t value);
    int32_t DefaultRowStyle() const { return FDefaultRowStyle; }
    void SetDefaultRowStyle(int32_t value);
    // Drawing units per real-world unit of the command line; setting it repaints.
    int32_t MapScale() const override { return FMapScale; }
    void SetMapScale(int32_t value);
    int GetLayerCount() const { return LayerCount(); }

    QString BlockDirectory;
    QString PluginDirectory;
    // The command line and the sheet editor select new figures when set.
    bool AutoSelect = false;

    // ---- command line and macros (DrawingCommands.cpp) --------------------------------------
    // Interprets one command line ("LINE 0,0,10,10"): a command word and at most
    // MaxSplitParts parameters, numbers converted to drawing units (x 100, or in real mode
    // x 100 / MapScale), ">" and "<" adding to and subtracting from the last point. Wrong
    // parameter counts are told through a message and make nothing, and so are values the
    // drawing refuses ("Nonvalid parameter entered", the last point left where it stood); then
    // Refresh. An empty line does nothing. True when the line's command was carried out; false
    // for an empty line, a line told through a message and an unknown command word.
    bool ExecuteCommand(const QString& line);
    // Runs the lines as a script of the script component, with "Self" bound to it. Without a
    // script engine (no component) it raises EOndaError and runs nothing; compile and run
    // errors reach the caller.
    void RunMacro(const QStringList& lines);
    // The last point a command line gave (drawing units).
    TPoint LastCommandPoint;
    // Numbers of the command line are real-world measures at 1 : MapScale when set.
    bool RealMode = false;
    // Made through the script engine's factory; nullptr while none is installed.
    std::unique_ptr<IDrawingScript> ScriptComponent;
    bool KeyCommands = true;
    TDrawingFont Font;

    // ---- state the sheet editor's tools share with the drawing ------------------------------
    // The class name of the figure tool ("None" for none), the tool figure under construction
    // and the clicks it has had; mouse input is ignored while MouseCommands is off.
    QString ToolClassName = QStringLiteral("None");
    std::unique_ptr<TFigure> ToolFigure;
    int32_t ClickCount = 0;
    bool MouseCommands = true;

    // Set when an operation selects something, cleared when a deselection leaves nothing
    // selected; the editing operations that need a selection test it first.
    bool HasSelection = false;
    // Position in the records; 0 whenever a record is added.
    int32_t UndoPosition = 0;
    // Records of the editing operations are kept while set.
    bool RecordUndo = true;
    // Block property templates by block name (none are registered by the drawing itself).
    std::map<QString, std::vector<std::unique_ptr<TProperty>>> BlockTemplates;
    // The clipboard format of figures ("ZazivUza Figure").
    uint16_t FigureClipboardFormat = 0;

    // ---- events -----------------------------------------------------------------------------
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnObjectInserted;
    TMoveEvent OnFigureMoved;
    TFigureEvent OnBeforeDelete;
    TPropChangeEvent OnPropertyChanged;
    TSnapEvent OnSnapToFigure;
    TNotifyEvent OnSurfacePaint;

    // ---- painting ---------------------------------------------------------------------------
    // Points the engine at a canvas with the four conversions (world <-> device lengths and
    // points), the printing flag and the background of transparent bitmaps.
    void AttachEngine(TCanvas* canvas, bool printing, std::unique_ptr<QImage> background,
                      TLengthConverter deviceToWorldLength, TLengthConverter worldToDeviceLength,
                      TPointConverter deviceToWorldPoint, TPointConverter worldToDevicePoint);
    // The engine on the off-screen bitmap with the box's conversions.
    void AttachScreenEngine();
    // Every figure that reaches the surface onto the off-screen bitmap.
    void Draw();
    // Every figure of a layer that is not hidden (groups always), greyed on a greyed layer,
    // through the engine as attached.
    void DrawFigures();
    // The same for the selected figures only.
    void DrawSelectedFigures();
    // The grips of every selected figure of a layer that is not hidden.
    void DrawSelectionPoints();
    // The join marks of every figure of a layer that is not hidden.
    void DrawFigureGuides();
    // Surround, page, grid, guides, figures, grips and join marks into the off-screen bitmap;
    // rebuilds Selection; shows the bitmap when a window shows the drawing; OnSurfacePaint.
    void PaintSurface(QObject* sender) override;
    // Repaints while PaintEnabled, then OnSelectionChange and an empty status text.
    void Refresh() override;
    void RedrawSurface() { PaintSurface(&Surface()); }
    // Every figure drops its cached hit region (the pixel geometry changed).
    void DropRegions() override;

    // ---- layers -----------------------------------------------------------------------------
    const TLayerList& Layers() const { return FLayers; }
    // Appends a layer (name cut to 20 characters) with no inspector object; returns its number.
    int NewLayer(const QString& name);
    // Appends layers of the names as NewLayer does, the properties refreshed once for all
    // (an import may bring a hundred thousand); returns the number of the first.
    int NewLayers(const QStringList& names);
    // The first layer with exactly that name (letter case counts), -1 when none; looked up, not
    // searched.
    int GetLayerNbr(const QString& name) const;
    int ActiveLayer() const { return FActiveLayer; }
    // A number outside the layers shows "Invalid Layer Number" and changes nothing; otherwise
    // the layer becomes active and the property window shows it.
    void SetActiveLayer(int n);
    void ShowLayer(int n);
    void HideLayer(int n);
    // Greys layer n unless it is hidden.
    void FlueLayer(int n);
    void ShowAllLayers();
    void HideAllLayers();
    // Every visible layer greyed (hidden), then layer n visible.
    void ExFlueLayer(int n);
    void ExHideLayer(int n);
    // Frees the figures of layer n and the layer; group members and kept figures of the layer
    // move to the "Base Layer". False for layer 0 and numbers outside the list.
    bool DeleteLayerWithNbr(int n);
    bool DeleteLayer(const QString& name);
    void DeleteAllUserLayers();
    // Every figure (group members and kept figures too) onto layer 0; the other layers go.
    void MergeAllLayers();
    // Every figure of a layer that is not hidden onto the first such layer; the layers kept are
    // that one and the hidden ones.
    void MergeVisibleLayers();
    // Frees the figures of layer n (every figure for 0), topmost first; the layers stay.
    void Clear(int n);

    // ---- figures ----------------------------------------------------------------------------
    const std::vector<std::unique_ptr<TFigure>>& Figures() const { return FFigures; }
    int FigureCount() const { return static_cast<int>(FFigures.size()); }
    TFigure* FigureAt(int index) const;
    // -1 when the figure is not in Figures.
    int IndexOfFigure(const TFigure* figure) const;
    // Exchanges the figures at two positions of Figures; positions outside it change nothing.
    void ExchangeFigures(int a, int b);
    // Appends the figure on top and returns it.
    template <class T> T* AddFigure(std::unique_ptr<T> figure) {
        T* raw = figure.get();
        AppendFigure(std::move(figure));
        return raw;
    }
    TFigure* FindFigureByName(const QString& name) const;
    // The figure of the drawing (not a group's member) with that handle; nullptr when none.
    TFigure* FigureByHandle(int32_t handle) const;
    // Blocks of that name among the figures and, recursively, inside groups that are not blocks.
    int CountBlock(const QString& name) const;
    // Adds a figure class to the process-wide registry (once per name).
    static void RegisterFigureClass(const TFigureClass& figureClass);

    // ---- selection and grips ----------------------------------------------------------------
    const std::vector<TFigure*>& Selection() const { return FSelection; }
    // Selects the figure under the point on the layer (any layer for 0); without add a click
    // replaces the selection of that layer, with add it toggles the figure. True when a figure
    // ends up selected by the call (or already was and add is false).
    bool SelectByPoint(int layer, int32_t x, int32_t y, bool add);
    // The topmost figure of the layer (any for 0) that the point hits; nullptr when none.
    TFigure* CheckByPoint(int layer, int32_t x, int32_t y);
    // Selects every figure of the layer whose extent touches the rectangle; the first figure
    // selected into an empty selection becomes the anchor. True when something was selected.
    bool SelectWithInArea(int layer, const TRect& rect, bool add);
    void SelectAll(int layer);
    void DeSelectAll(int layer);
    // Appends the selected figures, in drawing order (nothing for nullptr).
    void CollectSelectedFigures(std::vector<TFigure*>* list) const;
    // Rebuilds the grips of every selected figure (keeping its anchor mark).
    void Reselect();
    // Rebuilds Selection from the flags, draws the grips and points the visible property window
    // at the last selected figure (the drawing when nothing is selected).
    void RefreshSelection();
    // From Selection: Left least min x, Top greatest max y, Right greatest max x, Bottom least
    // min y; all 0 when Selection is empty.
    void GetSelectionExtent(TRect& rect);
    // The same four values from the selected figures collected afresh.
    void GetSelectionBounds(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY);
    // The handles of the figures of Selection, in order.
    std::vector<int32_t> GetSelectionHandles() const;
    // The grips of the selected figures, in the order they were made.
    std::vector<TModPoint*> Grips() const;
    int GripCount() const { return static_cast<int>(FGrips.size()); }
    // Takes the grip out of Grips and frees it.
    void RemoveModPoint(TModPoint* grip);
    // The first grip within GripTolerance of the point; nullptr when none.
    TModPoint* FindModPointAt(int32_t x, int32_t y) const;

    // ---- property window --------------------------------------------------------------------
    TPropertyWindow& PropertyWindow() const { return *FPropertyWindow; }
    // Gives the drawing another property window (a headless one for nullptr) and returns the
    // previous one; the new window shows what the previous one showed.
    std::unique_ptr<TPropertyWindow> SetPropertyWindow(std::unique_ptr<TPropertyWindow> window);
    // The drawing's own entry in the property window ("Drawing", 15 properties).
    TMyObject& DrawingObject() const { return *FDrawingObject; }
    void ShowPropertyWindow();
    // Copies the drawing's values into its object, refreshes every layer's and figure's object
    // and redraws the window.
    virtual void UpdatePropertyWindow();
    void PropertiesChanged() override;
    // The drawing object's change handler: an edited property goes to its setter.
    void ApplyDrawingProperty(const QString& propertyName, const TPropertyValue& data);
    // An inspected layer or figure applied a changed property.
    void PropertyWindowChanged(const QString& objectName);
    // The property window accepted an edit of the owner's property.
    void InspectorPropertyChange(void* owner, const QString& propertyName);

    // ---- view notifications -----------------------------------------------------------------
    // The zero corner changed: every figure takes it over.
    void ZeroChanged() override;
    // Snaps (x, y) to the first point of a figure within FigureSnapDistance on both axes,
    // looking at figures whose bounds grown by that distance hold the point; asks
    // OnSnapToFigure for a figure near the point whose points are all farther.
    bool NearestFigurePoint(int32_t& x, int32_t& y) override;

    // ---- virtual operations of the drawing --------------------------------------------------
    // Changes the drawing order of the selected figures: 0 to the back, 1 to the front, 2 one
    // step back, 3 one step forward.
    virtual void OrderSelection(uint8_t mode);
    // Aligns (1 tops, 2 bottoms, 3 centres on a line) or distributes (4) the selected figures
    // vertically by first and horizontally by second (1 left, 2 right, 3 centres, 4
    // distribute), to the anchor figure.
    virtual void AlignSelection(uint8_t first, uint8_t second);
    // The sheet editor's toolbar commands; true when the command is one the drawing knows (the
    // drawing itself knows none).
    virtual bool ExecuteTBCommand(int32_t command) { return false; }
    // The sheet editor shows a status text.
    virtual void SetStatusText(const QString& text) {}

    // ---- editing operations (DrawingEdit.cpp) -----------------------------------------------
    // The records are kept but never replayed: undo and redo do nothing.
    void Undo() {}
    void Redo() {}
    void EmptyCommand() {}
    // The records of the editing operations, newest first.
    const std::deque<std::unique_ptr<TUndoAction>>& UndoRecords() const { return FUndoRecords; }
    // Moves every selected figure and fires OnFigureMoved for each; no repaint.
    void MoveSelection(int32_t dx, int32_t dy);
    // Whether every selected figure, moved by (dx, dy), stays within the drawing's coordinate
    // range (its extent and its points).
    bool SelectionFitsMovedBy(int64_t dx, int64_t dy) const;
    // MoveSelection and DuplicateSelection as the command line, the scripts and the plug-ins
    // ask for them: ENonvalidParameter, and nothing changes, when the selection would leave the
    // drawing's coordinate range.
    void MoveSelectionInRange(int32_t dx, int32_t dy);
    void DuplicateSelectionInRange(int32_t dx, int32_t dy);
    void RotateSelection(int32_t angle, TPoint centre);
    // Reflection in the line through p1 and p2; with copy the selection is duplicated first,
    // so that the copies are reflected.
    void MirrorSelection(TPoint p1, TPoint p2, bool copy);
    void ScaleSelection(int32_t percentX, int32_t percentY, TPoint origin);
    // Copies of the selected figures moved by (dx, dy) become the selection.
    void DuplicateSelection(int32_t dx, int32_t dy);
    // Copies of the selection at (dx x column, dy x row) for every cell but (0, 0); the
    // selection stays. False (nothing made) when the array would exceed MaxArrayCopies or a
    // copy would leave the drawing's coordinate range.
    bool ArrayRectSelection(int32_t dx, int32_t dy, int32_t columns, int32_t rows);
    // Copies of the selection turned about the centre in equal steps around the full turn:
    // 3600 div |angleStep| - 1 copies; a negative step turns the other way. False (nothing
    // made) for a step of 0, too many copies, or a copy that could leave the drawing's
    // coordinate range (the selection's box turned to any angle about its place).
    bool ArrayPolarSelection(TPoint centre, int32_t angleStep);
    // The selected figures become one group on top of the drawing; its handle, 0 when nothing
    // is selected.
    int32_t GroupSelection();
    // Every selected group hands its members to the drawing.
    void UnGroupSelection();
    // Binds the line ends of the selected lines and polylines to the figures under them.
    void BoundSelectedLines();
    // Binds the start and the end of a line or polyline to the two figures (nullptr releases).
    void BoundLineToFigures(TFigure* line, TFigure* startFigure, TFigure* endFigure);
    // Releases both ends of every selected line and polyline.
    void UnBoundLine();
    // Style kind 0 pen colour, 1 pen width, 2 brush colour, 3 pen style, 4 brush style, 5 line
    // ends, on every selected figure.
    void ModifySelection(int32_t kind, int32_t value);
    // Changes the drawing's font, then the selected figures' text attribute.
    void SetFontAttribute(int32_t kind, int32_t value, const QString& name, TFontStyle style);
    // Takes the selected figures out of the drawing (releasing their bindings); a record keeps
    // them until it is dropped.
    void RemoveSelection();

    // ---- figure creators (DrawingCreate.cpp) ------------------------------------------------
    // Each adds one finished figure on top of the drawing, on the layer of the number (layer 0
    // for a number outside the list), selects it when select is
    // set, fires OnObjectInserted and returns its handle. Only InsertBitmap and InsertWMF
    // repaint. Angles are tenths of a degree unless stated. A figure the drawing cannot hold -
    // a point beyond the drawing's coordinate range, a round figure whose box reaches beyond
    // it, a negative radius - raises ENonvalidParameter and nothing is made, as the
    // command line refuses it.
    int32_t Line(int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth,
                 int32_t penStyle, TColor penColor, int32_t rowStyle, bool select);
    int32_t Vertex(int layer, int32_t x, int32_t y, bool select);
    // A polyline of the first count points; -1 (nothing made) for fewer than 2.
    int32_t PolyLine(int layer, std::span<const TPoint> points, int count, int32_t penWidth, int32_t penStyle,
                     TColor penColor, int32_t rowStyle, int32_t brushStyle, TColor brushColor, bool closed,
                     bool select);
    int32_t Polygon(int layer, std::span<const TPoint> points, int count, int32_t penWidth, int32_t penStyle,
                    TColor penColor, int32_t brushStyle, TColor brushColor, bool select);
    // An ellipse from its centre and the ends of its two semi-axes.
    int32_t EllipseByPoints(int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                            int32_t penWidth, int32_t penStyle, TColor penColor, int32_t brushStyle,
                            TColor brushColor, bool select);
    int32_t Ellipse(int layer, int32_t cx, int32_t cy, int32_t radiusX, int32_t radiusY, int32_t angle,
                    int32_t penWidth, int32_t penStyle, TColor penColor, int32_t brushStyle,
                    TColor brushColor, bool select);
    int32_t Circle(int layer, int32_t cx, int32_t cy, int32_t radius, int32_t penWidth, int32_t penStyle,
                   TColor penColor, int32_t brushStyle, TColor brushColor, bool select);
    // An arc between two angles in whole degrees.
    int32_t Arc(int layer, int32_t cx, int32_t cy, int32_t radius, int32_t startAngle, int32_t endAngle,
                int32_t penWidth, int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor,
                int32_t arcStyle, bool select);
    // Corners (x1, y1), (x2, y1), (x2, y2), (x1, y2).
    int32_t Rectangle(int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth,
                      int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor, bool select);
    int32_t TextOut(int layer, int32_t x, int32_t y, int32_t angle, int32_t height, double hwRatio,
                    const QString& text, const QString& fontName, int32_t charset, bool select);
    // A picture from a file; its reader's error reaches the caller and nothing is added.
    int32_t InsertBitmap(int layer, int32_t x, int32_t y, const QString& fileName, bool transparent,
                         bool select);
    int32_t InsertWMF(int layer, int32_t x, int32_t y, const QString& fileName, bool select);

    // ---- figure-specific operations (DrawingCreate.cpp) -------------------------------------
    // On the selected polylines: closed / open; every segment a curve / straight.
    void CloseSelectedPolylines();
    void OpenSelectedPolylines();
    void ConvertToBezier();
    void ConvertToPolyline();
    // The selected plain lines (no subclass of a line) joined in drawing order into one open
    // polyline with the first line's layer and style; a line that does not start where the
    // previous one ended is joined by a straight segment. The lines go (OnBeforeDelete first,
    // their bindings released). Returns the polyline's handle; 0, changing nothing, when fewer
    // than 3 or more than MaxJoinedPoints points would result.
    int32_t MakeSelectedLinesPolyline();
    // With a selection: every selected arc inverted / given the arc style (1 pie, 2 chord,
    // others open).
    void InvertArcsOfSelection();
    void ArrangeArcStyleOfSelection(int32_t style);
    // With a selection: every selected bitmap picture flipped left to right (1) or top to
    // bottom (other values) / made transparent or not.
    void FlipImagesOfSelection(int32_t direction);
    void SetTransparentOfSelection(bool value);
    // With exactly a bitmap picture and a closed figure of the drawing core (rectangle,
    // circle, ellipse, closed polyline) selected, the figure leaves the drawing (its bindings
    // released) and becomes the picture's clip figure; otherwise "Select a BitmapObj and a
    // Closed Figure for Clipping" and nothing changes. True when the clip was made.
    bool ClipSelBitmapToSelFigure();
    // Every selected bitmap picture gives its clip figure back to the drawing, selected.
    void UnclipSelectedBitmaps();

    // ---- output (DrawingOutput.cpp) ---------------------------------------------------------
    // Figures on a hidden layer are left out (groups too); those on a greyed layer are greyed.
    // The work area's top-left corner (as the screen shows it) is the output's origin.
    //
    // Metafiles are recorded at MetafileScale times their resolution, so that their integer
    // records keep the drawing's precision; they play back at their own size.
    double MetafileScale = 100.0;
    // Device pixels a millimetre of the output being produced.
    double OutputScale = DefaultBasePixelsPerMM;
    // One page at the job's resolution, nothing scaled to fit. A transparent bitmap picture is
    // printed over a bitmap of the figures below it.
    void PrintDrawing(TPrintJob& job, const QString& title);
    // The work area over pages of tiles tileWidth x tileHeight millimetres that overlap by 20
    // mm (a tile the work size exactly gives one page). EOndaError, printing nothing, for tiles
    // of 20 mm or less.
    void PrintByTiling(TPrintJob& job, const QString& title, int32_t tileWidth, int32_t tileHeight);
    // The work area as an enhanced metafile of physical size WorkWidth x 10 x MetafileScale by
    // WorkHeight x 10 x MetafileScale hundredths of a millimetre (the caller owns it).
    std::unique_ptr<TMetafile> BuildDrawingMetafile();
    // The same with MetafileScale set to scale for the call, in the look given (the layers and
    // figures it names drawn as it says); the drawing, its layers, figures and MetafileScale
    // stay as they are.
    std::unique_ptr<TMetafile> GetDrawingMetafileAtScale(double scale, const TOutputLook& look = {});
    // The work area written as an enhanced metafile, or a Windows metafile whose physical size
    // is the work size (in tenths of a millimetre: at most 3276.7 mm a side, EOndaError
    // beyond). Written through a temporary file.
    void WriteDrawingMetafile(const QString& fileName, bool enhanced);
    // The work area as a Windows metafile at 1:1.
    void ExportAsWmf(const QString& fileName);
    // The selected figures as an enhanced metafile cut to their extent, at 4 pixels a
    // millimetre (0 x 0 for no selection). Virtual: the sheet's drawing serves it as its own.
    virtual std::unique_ptr<TMetafile> GetSelectionMetafile();
    // The work area at 4 pixels a millimetre on the background colour, saved as a BMP file.
    // EOndaError when the bitmap would be too large or the file cannot be written.
    void SaveAsBitmap(const QString& fileName);
    // The figure at the index alone, at its place, on a bitmap from the work area's origin to
    // the figure's far corner (and 3 pixels more) on the background colour; a null image for
    // an index outside Figures.
    QImage RenderFigureToBitmap(int index);
    // Every figure onto the canvas at scale per cent of 4 pixels a millimetre, moved by the
    // offset in pixels.
    void DrawToDC(TCanvas& canvas, int32_t offsetX, int32_t offsetY, int32_t scale);
    // The work area as SaveAsBitmap renders it, stretched into the canvas's box.
    void StretchToDC(TCanvas& canvas, int left, int top, int right, int bottom);

    // ---- files and the clipboard (DrawingFiles.cpp) ------------------------------------------
    // The drawing file (see DrawingFiles.cpp) from the stream's position. Before it is written,
    // figure names that repeat or hold a comma are made unique and comma-free, so that every
    // binding of a line end reads back. A figure whose record the reader would refuse (a
    // position or a radius beyond the drawing's coordinate range, groups nested deeper than
    // TFigure::MaxRecordNesting) raises EOndaError naming it, before anything is written.
    void SaveToStream(TStream& stream);
    // Written through a temporary file: a failed save leaves the old file whole. A drawing
    // whose file would exceed MaxFileBytes, which the reader refuses, is not saved (EOndaError).
    void SaveToFile(const QString& fileName);
    // Reads a whole drawing file and only then puts it in the drawing's place (the former
    // figures go with OnBeforeDelete, the records of the editing operations with them; the
    // file's guides are added to the drawing's). A wrong magic raises EOndaError "Not a Valid
    // Stram Format", a damaged file the reason: the drawing stays as it was. A file without
    // layers gets a "Base Layer". A figure record of a class the drawing cannot make is kept
    // whole in its place (TKeptFigure) and written back as it was read. No repaint.
    void LoadFromStream(TStream& stream);
    // The largest drawing file read. Read, a file takes at most about 3.7 times its size in
    // memory (its figures, each of its own name: the file is read as its figures are made, not
    // held whole, and a figure's inspector object is made only when it is first shown), so that
    // the largest file accepted stays within 2 GB.
    static constexpr int64_t MaxFileBytes = int64_t(512) << 20;
    // The largest block file read: it is read whole, and its members are copied once more while
    // they are read, which takes twice its size beside what a drawing file of that size takes.
    static constexpr int64_t MaxBlockFileBytes = int64_t(256) << 20;
    // The same from a file (a regular file of at most MaxFileBytes), then a repaint.
    void LoadFromFile(const QString& fileName);
    // Inserts the figure of a block file (one that begins with "TBlock", of at most
    // MaxBlockFileBytes) centred on (x, y); the figure, or nullptr for another file. Repaints
    // in either case.
    TFigure* InsertBlockwithFileName(int layer, const QString& fileName, int32_t x, int32_t y);
    // Reads one figure record (to the stream's end) onto the layer (layer 0 for a number
    // outside the list), moves the middle of its extent to (x, y), names it after its block
    // name and handle (another figure by its default name), selects it and fires
    // OnObjectInserted; nullptr for an unknown class. A damaged record raises EStreamError; a
    // place that would carry the figure beyond the drawing's coordinate range raises
    // ENonvalidParameter, and nothing is inserted.
    TFigure* InsertBlockFromStream(int layer, TStream& stream, int32_t x, int32_t y);
    // Writes the one selected figure (a group's members, or the figure itself) as a block
    // named after the file (without folder and extension) into a block file that
    // InsertBlockwithFileName reads; the figures stay in the drawing. More than one figure
    // selected: "UnGrouped figures can not form a block". True when the file was written. A
    // figure whose record the reader would refuse raises EOndaError naming it, as does a block
    // larger than MaxBlockFileBytes; nothing is written.
    bool MakeSelectionBlock(const QString& fileName);
    // The selected figures' records under "ZazivUza Figure", with their picture as an
    // enhanced metafile and a PNG image for other programs. A figure whose record the paste
    // would refuse raises EOndaError naming it, and the clipboard stays as it was.
    void CopyToClipBoard();
    void CutToClipBoard();
    // Our records (all read before any is added: damaged ones raise EOndaError and add
    // nothing), pasted at their places and on their layers, selected, under new names; else
    // an enhanced metafile of another program, imported as one group at (0, 0).
    void PasteFromClipBoard();

    // ---- metafile import (MetafileImport.cpp) -----------------------------------------------
    // The drawing records of the metafile (enhanced, or Windows converted as it is read)
    // become figures on the layer (layer 0 for a number outside the list), grouped into one
    // selected group centred on (x, y); its handle, 0 when nothing was made (a metafile with
    // empty bounds makes nothing).
    int32_t ImportMetafile(int layer, int32_t x, int32_t y, const TMetafile& metafile);
    // The same from a file, centred on (0, 0); the file's error reaches the caller.
    int32_t ImportWMF(int layer, const QString& fileName);

    // ---- DXF import (DxfImport.cpp, DxfModel.h) --------------------------------------------
    // The entities of a DXF file become figures: without oneLayerPerDxfLayer one selected group
    // on a new layer "DXFLayer", with it one new layer per DXF layer; points become vertices
    // when pointsAsVertices is set. A file that cannot be opened, is binary or holds no DXF
    // shows "DXF Read Error" with the reason and adds nothing; a read error that ends the
    // reading shows its box and the entities read before it are still converted. False in both
    // cases. The report, when given, feeds progress and receives what was passed over.
    bool ImportDXF(const QString& fileName, bool oneLayerPerDxfLayer, bool pointsAsVertices,
                   TDxfImportReport* report = nullptr);

private:
    // The property window's side of the drawing, handed to layers and figures.
    class TLink : public TInspectorLink {
    public:
        explicit TLink(TPCDrawing& drawing) : FDrawing(drawing) {}
        std::unique_ptr<TMyObject> CreateObject(const QString& name, const QString& typeName,
                                                void* owner) override;
        void PropertyChange(void* owner, const QString& propertyName) override;
        void PropertyApplied(const QString& objectName) override;

    private:
        TPCDrawing& FDrawing;
    };

    void BuildDrawingObject();
    // The drawing units the surface shows, grown by the culling margin.
    TRect VisibleWorldRect() const;
    // The figure's extent meets FVisibleWorld.
    bool OnScreen(TFigure& figure) const;
    void WireWindow();
    bool LayerInRange(int n) const { return n >= 0 && n < LayerCount(); }
    // The figure lies on layer n (any figure for n = 0).
    bool OnLayer(const TFigure& figure, int n) const;
    bool AnySelected() const;
    // The window stops showing the figure's (and its members') inspector objects.
    void ForgetShownFigure(TFigure* figure);
    // The figure (and its members) leave Selection.
    void DropFromSelection(TFigure* figure);
    // Every binding of the figure and of its members is released.
    static void ReleaseBindings(TFigure* figure);
    // Calls fn on the figure and, inside groups, on every member, depth first.
    static void ForEachFigure(TFigure* figure, const std::function<void(TFigure*)>& fn);
    // Frees figures that have left the drawing, after every reference to them is dropped.
    void FreeDetached(std::vector<std::unique_ptr<TFigure>> figures);
    // Takes out and frees, topmost first, every figure the test picks; OnBeforeDelete for each.
    void FreeFiguresWhere(const std::function<bool(const TFigure&)>& pick);
    // Every layer pointer (figures, group members, kept figures) through the map; a layer not
    // in the map stays.
    void RehomeLayers(const std::function<TLayer*(TLayer*)>& map);
    // Keeps the layers the test picks, in order, and frees the others; the active layer follows
    // its layer, or goes to fallback when its layer is freed.
    void KeepLayers(const std::function<bool(const TLayer*)>& keep, TLayer* fallback);
    // The layer list changed otherwise than by NewLayers: the names are looked up afresh, and
    // the layers with an inspector object listed afresh.
    void LayersReplaced() {
        FLayerNamesKept = false;
        FInspectedLayersKept = false;
    }
    // The layers that have an inspector object, in layer order.
    const std::vector<TLayer*>& InspectedLayers() const;
    bool LayerNamesCurrent() const;
    // The number of a layer of the list: its entry in FLayerIndexes when that still holds, else
    // searched (a deletion moves the layers above it down without making the map again).
    int NumberOfListedLayer(const TLayer* layer) const;
    void ForgetShownLayer(const TLayer* layer);
    // Stores a record with the figures it keeps (freed when the record is dropped); an empty
    // record, or any record while RecordUndo is off, is dropped at once.
    void AddUndoRecord(std::unique_ptr<TUndoAction> record, std::vector<std::unique_ptr<TFigure>> kept = {});
    // Figures freed elsewhere leave every record.
    void ForgetInRecords(const std::vector<const TFigure*>& freed);
    std::vector<TFigure*> SelectedFigures() const;
    // A copy of the figure; nullptr when it cannot be copied.
    std::unique_ptr<TFigure> CopyOf(const TFigure& figure);
    // How an output maps drawing units to device pixels: a point is flipped to the work
    // area's top-left corner, moved by minus the tile offset (drawing units), scaled and moved
    // by the device offset; a length is scaled by Length.
    struct TOutputMap {
        double ScaleX = 1;
        double ScaleY = 1;
        double Length = 1;
        double OffsetX = 0;
        double OffsetY = 0;
        double TileX = 0;
        double TileY = 0;
    };
    class TOutputScope;
    class TImport;
    struct TLoadedDocument;
    void ReadDocumentSection(TStream& data, TLoadedDocument& document);
    void ReadLayersSection(TStream& data, TLoadedDocument& document);
    void ReadFiguresSection(TStream& data, TLoadedDocument& document);
    void ReadJoinsSection(TStream& data, TLoadedDocument& document);
    // The read file takes the drawing's place.
    void TakeDocument(TLoadedDocument& document);
    void ApplyDocumentValue(uint8_t tag, int32_t value);
    void MakeNamesBindable();
    // A map scaling points and lengths alike at pixelsPerMM.
    static TOutputMap UniformMap(double pixelsPerMM);
    void AttachOutput(TCanvas* canvas, bool printing, std::unique_ptr<QImage> background,
                      const TOutputMap& map);
    std::unique_ptr<TMetafile> RecordWorkArea(const TOutputLook* look = nullptr);
    QImage RenderWorkArea();
    // The layer a creator's number stands for: layer 0 outside the list.
    TLayer* CreatorLayer(int n) const;
    // Appends a made figure as the creators do; its handle.
    int32_t AddCreated(std::unique_ptr<TFigure> figure, bool select);

    TPCDrawEngine FEngine;
    TLink FInspectorLink{*this};
    std::unique_ptr<TPropertyWindow> FPropertyWindow;
    std::unique_ptr<TMyObject> FDrawingObject;
    TLayerList FLayers;
    // The layers' numbers by layer, for IndexOfLayer: an entry is trusted only while FLayers
    // holds the layer at that number, else the map is made again.
    mutable std::unordered_map<const TLayer*, int> FLayerIndexes;
    // The first layer of each name and how many layers bear it, for GetLayerNbr: kept up to date
    // as NewLayers appends layers and DeleteLayerWithNbr takes one out, and made again after the
    // list changes otherwise (LayersReplaced) or a layer is renamed (TLayer::NameRevision).
    struct TLayerName {
        TLayer* First = nullptr;
        int Count = 0;
    };
    mutable QHash<QString, TLayerName> FLayerNames;
    mutable bool FLayerNamesKept = false;
    mutable uint64_t FLayerNamesRevision = 0;
    // Set while NewLayers tells of its layers: nothing an inspector object shows has changed.
    bool FOnlyLayersAppended = false;
    // The layers that have an inspector object (the "Base Layer" and the layers read from a
    // file; NewLayers makes layers without one), whose inspectors UpdatePropertyWindow refreshes:
    // a refresh costs the inspectors there are, not every layer. Kept as DeleteLayerWithNbr
    // takes a layer out and NewLayers appends some, made again after LayersReplaced.
    mutable std::vector<TLayer*> FInspectedLayers;
    mutable bool FInspectedLayersKept = false;
    std::list<std::unique_ptr<TModPoint>> FGrips;
    std::unordered_map<const TModPoint*, std::list<std::unique_ptr<TModPoint>>::iterator> FGripIndex;
    std::vector<std::unique_ptr<TFigure>> FFigures;
    std::vector<TFigure*> FSelection;
    std::deque<std::unique_ptr<TUndoAction>> FUndoRecords;
    // Per record (same order): the figures it keeps alive.
    std::deque<std::vector<std::unique_ptr<TFigure>>> FUndoKept;
    int FActiveLayer = 0;
    TColor FDefaultPenColor = 0;
    TColor FDefaultBrushColor = clNoColor;
    int32_t FDefaultPenWidth = 1;
    int32_t FDefaultPenStyle = psSolid;
    int32_t FDefaultBrushStyle = bsClear;
    int32_t FDefaultRowStyle = rsNone;
    int32_t FMapScale = 50;
    bool FDestroying = false;
    bool FCulling = false;
    TRect FVisibleWorld;
};
