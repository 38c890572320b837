/*
 * Holds a drawing's figures and layers and keeps the screen, the selection and the property window
 * in step with them. Figures are owned in stacking order: painting runs from the first to the
 * last, hit testing from the last to the first. Figures refer to their layers by raw pointer, so a
 * layer may go only after its figures are freed or moved to another one. Most changes end in
 * Refresh, which repaints and rebuilds grips and selection list, and PropertiesChanged, which
 * copies current values into the inspector objects. Lookups of layers by pointer or name go
 * through caches that are checked on use and rebuilt when stale.
 */
#include "Drawing.h"

#include "ScriptHook.h"

#include "Clipboard.h"
#include "Groups.h"
#include "Lines.h"
#include "Polylines.h"
#include "UIServices.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace {

// The figure's layer as the engine draws it now (an output may show other layers than the
// screen).
bool Hidden(const TPCDrawEngine& engine, const TFigure& figure) {
    return engine.LayerState(figure.Layer) == vsUnVisible;
}

// A greyed layer is still drawn: the answer goes to the figure's Draw as a flag, while Hidden
// keeps a figure from being drawn at all.
bool Greyed(const TPCDrawEngine& engine, const TFigure& figure) {
    return engine.LayerState(figure.Layer) == vsFlue;
}

} // namespace

// ---- The property window's link ----------------------------------------------------------

std::unique_ptr<TMyObject> TPCDrawing::TLink::CreateObject(const QString& name, const QString& typeName,
                                                           void* owner) {
    // The window is looked up through the drawing at each call, so layers can keep the same link
    // after SetPropertyWindow has put another window in place.
    return FDrawing.FPropertyWindow->CreateObject(name, typeName, owner);
}

// The owner comes as an untyped pointer, so it is recognised by comparing its address with those
// of the layers. An owner that is no layer causes no repaint here.
void TPCDrawing::TLink::PropertyChange(void* owner, const QString& propertyName) {
    FDrawing.InspectorPropertyChange(owner, propertyName);
    // A layer reports here after it has taken an edit (its name or view state), so the drawing
    // shows the change at once.
    for (const auto& layer : FDrawing.FLayers)
        if (static_cast<void*>(layer.get()) == owner) {
            FDrawing.Refresh();
            FDrawing.PropertiesChanged();
            return;
        }
}

void TPCDrawing::TLink::PropertyApplied(const QString& objectName) {
    FDrawing.PropertyWindowChanged(objectName);
}

// ---- Construction ------------------------------------------------------------------------

TPCDrawing::TPCDrawing(QObject* parent) : TPCDrawBox(parent) {
    // The window has to exist first: WireWindow sets its callbacks and BuildDrawingObject creates
    // the inspector object through it.
    FPropertyWindow = std::make_unique<THeadlessPropertyWindow>();
    WireWindow();
    PaintEnabled = true;
    AttachScreenEngine();
    RegisterStandardFigureClasses();
    BuildDrawingObject();
    // The base layer takes number 0. DeleteLayerWithNbr refuses that number and both merges keep a
    // layer in that place, so later code can use FLayers[0] without a check.
    auto base = std::make_unique<TLayer>(BaseLayerName, &FInspectorLink);
    base->Engine = &FEngine;
    base->BuildInspector();
    FLayers.push_back(std::move(base));
    FigureClipboardFormat = RegisterClipboardFormat(QStringLiteral("ZazivUza Figure"));
    ScriptComponent = CreateScriptComponent();
    SetScriptDrawing(this);
}

TPCDrawing::~TPCDrawing() {
    // Set before anything is taken down: from here on PropertiesChanged no longer updates the
    // inspector, and ForgetShownFigure leaves the window empty instead of showing the drawing's
    // object.
    FDestroying = true;
    if (ScriptDrawing() == this) SetScriptDrawing(nullptr);
    ScriptComponent.reset();
    // The window holds a plain pointer to the shown object, which belongs to the drawing, a layer
    // or a figure. It is let go before those owners are destroyed.
    FPropertyWindow->SetActiveObject(nullptr);
    FSelection.clear();
    ToolFigure.reset();
    FUndoRecords.clear();
    FUndoKept.clear();
    // Figures go before the grips and the layers, because they point to their layers and do not
    // own them.
    while (!FFigures.empty())
        FFigures.pop_back();
    FGripIndex.clear();
    FGrips.clear();
    FLayers.clear();
}

// Runs for each window the drawing takes over, in the constructor and in SetPropertyWindow. The
// callback captures the drawing, so it has to be cleared on a window that outlives this link.
void TPCDrawing::WireWindow() {
    FPropertyWindow->AttrCaption = QStringLiteral("Properties");
    FPropertyWindow->FuncPageVisible = false;
    FPropertyWindow->OnPropertyChange = [this](void* owner, const QString& name) {
        InspectorPropertyChange(owner, name);
    };
}

// The property names are the keys by which UpdatePropertyWindow finds a value and
// ApplyDrawingProperty recognises an edit. A new editable property needs its entry here and a
// matching one in both of those; "Name" has no branch in ApplyDrawingProperty, so an edit of it
// changes nothing there.
void TPCDrawing::BuildDrawingObject() {
    FDrawingObject = FPropertyWindow->CreateObject(QStringLiteral("Drawing"), QStringLiteral("ZazivUZA"),
                                                   static_cast<void*>(this));
    TMyObject& o = *FDrawingObject;
    o.AddProperty(std::make_unique<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Drawing"), true));
    o.AddProperty(std::make_unique<TIntegerProperty>(QStringLiteral("Width"), WorkWidth()));
    o.AddProperty(std::make_unique<TIntegerProperty>(QStringLiteral("Height"), WorkHeight()));
    o.AddProperty(std::make_unique<TColorProperty>(QStringLiteral("BackGround"), int32_t(BackGround())));
    o.AddProperty(std::make_unique<TColorProperty>(QStringLiteral("GridColor"), int32_t(GridColor())));
    o.AddProperty(std::make_unique<TColorProperty>(QStringLiteral("GuideColor"), int32_t(GuideColor())));
    o.AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("ShowGrids"), Grids()));
    o.AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("ShowGuides"), GuidesVisible()));
    o.AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("ShowPanel"), PanelVisible()));
    o.AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("ShowRuler"), RulerVisible()));
    o.AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("ShowScrolls"), ScrollBars()));
    o.AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("SnapToGrids"), SnapToGrids()));
    o.AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("SnapToGuides"), SnapToGuides()));
    o.AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("SnapToNearPoint"), SnapToNearPoint()));
    o.AddProperty(std::make_unique<TBoolProperty>(QStringLiteral("AutoSelect"), AutoSelect));
    o.OnChange = [this](const QString& name, TPropertyValue& value) { ApplyDrawingProperty(name, value); };
}

// ---- The drawing as its figures see it ---------------------------------------------------

TLayer* TPCDrawing::LayerAt(int index) const {
    // Gives null for a number out of range, so callers can pass an unchecked number and test the
    // result.
    return LayerInRange(index) ? FLayers[size_t(index)].get() : nullptr;
}

int TPCDrawing::IndexOfLayer(const TLayer* layer) const {
    // Every figure written asks for its layer's number: looked up, not searched, so that a
    // drawing of many layers is written in time proportional to its size.
    const auto valid = [this, layer](int index) {
        // A remembered number counts only if that slot still holds this very layer.
        // DeleteLayerWithNbr moves the layers above the gap down without renumbering the map: with
        // layer 2 gone, the one remembered as 3 stands at 2, and this test rejects the old number.
        return index >= 0 && size_t(index) < FLayers.size() && FLayers[size_t(index)].get() == layer;
    };
    if (const auto it = FLayerIndexes.find(layer); it != FLayerIndexes.end() && valid(it->second))
        return it->second;
    if (!layer) return -1;
    // One stale number suggests that others have moved as well, so the whole map is rebuilt in one
    // pass and the following lookups succeed at once. A layer not in the list ends as -1.
    FLayerIndexes.clear();
    FLayerIndexes.reserve(FLayers.size());
    for (size_t i = 0; i < FLayers.size(); ++i)
        FLayerIndexes.emplace(FLayers[i].get(), int(i));
    const auto it = FLayerIndexes.find(layer);
    return it != FLayerIndexes.end() ? it->second : -1;
}

TFigureDefaults TPCDrawing::Defaults() const {
    TFigureDefaults d;
    d.PenWidth = FDefaultPenWidth;
    d.PenStyle = FDefaultPenStyle;
    d.PenColor = FDefaultPenColor;
    d.BrushStyle = FDefaultBrushStyle;
    d.BrushColor = FDefaultBrushColor;
    d.RowStyle = FDefaultRowStyle;
    d.FontName = Font.Name;
    d.FontCharset = Font.Charset;
    return d;
}

// The drawing owns the grip and the figure gets a plain pointer. The index keeps an iterator to
// each grip so that RemoveModPoint needs no search; this relies on FGrips being a container whose
// iterators survive insertion and removal of other elements, which a vector's would not.
TModPoint* TPCDrawing::AddModPoint(TFigure* figure, uint8_t kind, uint8_t style, TColor colour, int32_t size,
                                   int32_t x, int32_t y, int32_t index) {
    FGrips.push_back(std::make_unique<TModPoint>(figure, kind, style, colour, size, x, y, index));
    auto it = std::prev(FGrips.end());
    FGripIndex.emplace(it->get(), it);
    return it->get();
}

// Destroys the grip. A pointer that is not in the index is ignored without being dereferenced, so
// removing the same grip twice does no harm.
void TPCDrawing::RemoveModPoint(TModPoint* grip) {
    const auto found = FGripIndex.find(grip);
    if (found == FGripIndex.end()) return;
    // Copied out first, because erasing the index entry invalidates "found" while the list
    // position is still needed.
    const auto it = found->second;
    FGripIndex.erase(found);
    FGrips.erase(it);
}

std::vector<TModPoint*> TPCDrawing::Grips() const {
    std::vector<TModPoint*> grips;
    grips.reserve(FGrips.size());
    for (const auto& grip : FGrips)
        grips.push_back(grip.get());
    return grips;
}

// Where grips overlap, the one created first wins.
TModPoint* TPCDrawing::FindModPointAt(int32_t x, int32_t y) const {
    for (const auto& grip : FGrips)
        if (grip->Contains(x, y, GripTolerance)) return grip.get();
    return nullptr;
}

void TPCDrawing::FirePropertyChanged(TFigure* figure, const QString& propertyName,
                                     const TPropertyValue& value) {
    if (OnPropertyChanged) OnPropertyChanged(figure, propertyName, value);
}

// The result points into BlockTemplates and is good only while that entry stays; null means that
// no templates are known under the name.
const std::vector<std::unique_ptr<TProperty>>*
TPCDrawing::FindBlockPropertyTemplates(const QString& blockName) {
    const auto it = BlockTemplates.find(blockName);
    return it == BlockTemplates.end() ? nullptr : &it->second;
}

// Hands ownership to the caller, or returns null when the figure is not directly in the drawing; a
// member of a group is not found. Selection, property window and records are told to forget the
// figure while it is still alive, since each of them is searched with its members. Its joins stay
// as they are, and OnBeforeDelete is not raised.
std::unique_ptr<TFigure> TPCDrawing::ExtractFigure(TFigure* figure) {
    const auto it = std::find_if(FFigures.begin(), FFigures.end(),
                                 [figure](const std::unique_ptr<TFigure>& f) { return f.get() == figure; });
    if (it == FFigures.end()) return nullptr;
    std::unique_ptr<TFigure> taken = std::move(*it);
    FFigures.erase(it);
    DropFromSelection(taken.get());
    ForgetShownFigure(taken.get());
    // The records speak of the drawing's figures: one that leaves is no longer among them.
    std::vector<const TFigure*> leaving;
    ForEachFigure(taken.get(), [&leaving](TFigure* f) { leaving.push_back(f); });
    ForgetInRecords(leaving);
    return taken;
}

// The new figure goes to the end of the list and so lies on top of the others. A null figure is
// ignored.
void TPCDrawing::AppendFigure(std::unique_ptr<TFigure> figure) {
    if (figure) FFigures.push_back(std::move(figure));
}

// ---- Published properties ----------------------------------------------------------------

void TPCDrawing::SetDefaultPenColor(TColor value) {
    FDefaultPenColor = value;
    // A new default also goes to the selected figures. The number names the attribute: these
    // setters pass 0 for pen colour, 1 for pen width, 2 for brush colour, 3 for pen style, 4 for
    // brush style and 5 for row style.
    ModifySelection(0, int32_t(value));
    PropertiesChanged();
}

void TPCDrawing::SetDefaultBrushColor(TColor value) {
    FDefaultBrushColor = value;
    ModifySelection(2, int32_t(value));
    PropertiesChanged();
}

void TPCDrawing::SetDefaultPenWidth(int32_t value) {
    FDefaultPenWidth = value;
    ModifySelection(1, value);
    PropertiesChanged();
}

void TPCDrawing::SetDefaultPenStyle(int32_t value) {
    FDefaultPenStyle = value;
    ModifySelection(3, value);
    PropertiesChanged();
}

void TPCDrawing::SetDefaultBrushStyle(int32_t value) {
    FDefaultBrushStyle = value;
    ModifySelection(4, value);
    PropertiesChanged();
}

void TPCDrawing::SetDefaultRowStyle(int32_t value) {
    FDefaultRowStyle = value;
    ModifySelection(5, value);
    PropertiesChanged();
}

void TPCDrawing::SetMapScale(int32_t value) {
    FMapScale = value;
    Refresh();
    PropertiesChanged();
}

// ---- Painting ----------------------------------------------------------------------------

void TPCDrawing::AttachEngine(TCanvas* canvas, bool printing, std::unique_ptr<QImage> background,
                              TLengthConverter deviceToWorldLength, TLengthConverter worldToDeviceLength,
                              TPointConverter deviceToWorldPoint, TPointConverter worldToDevicePoint) {
    FEngine.Attach(canvas, printing, std::move(background), std::move(deviceToWorldLength),
                   std::move(worldToDeviceLength), std::move(deviceToWorldPoint),
                   std::move(worldToDevicePoint));
}

// Points the shared engine at the screen bitmap with converters that change their arguments in
// place. The screen painting steps call this again before they draw, because AttachEngine can have
// set the engine to another canvas in the meantime.
void TPCDrawing::AttachScreenEngine() {
    AttachEngine(
        &BitmapCanvas(), false, nullptr, [this](int32_t& v) { PixelsToDrawing(v); },
        [this](int32_t& v) { DrawingToPixels(v); }, [this](int32_t& x, int32_t& y) { ScreenToDrawing(x, y); },
        [this](int32_t& x, int32_t& y) { DrawingToScreen(x, y); });
}

void TPCDrawing::Draw() {
    AttachScreenEngine();
    // OnScreen compares with FVisibleWorld, so the rectangle is set before the figures are drawn.
    // Culling is on only for this pass; DrawFigures called from elsewhere leaves out no figure for
    // its position.
    FCulling = true;
    FVisibleWorld = VisibleWorldRect();
    DrawFigures();
    FCulling = false;
}

TRect TPCDrawing::VisibleWorldRect() const {
    const QSize size = SurfaceSize();
    int32_t x1 = 0, y1 = 0, x2 = size.width(), y2 = size.height();
    ScreenToDrawing(x1, y1);
    ScreenToDrawing(x2, y2);
    // Pens, line ends and text run a little beyond a figure's extent.
    int32_t margin = CullMarginPixels;
    PixelsToDrawing(margin);
    margin = AddCoord(margin, ArrowLength);
    // The conversion may turn the vertical axis over, so the second corner can have the smaller y.
    // OnScreen needs the edges in ascending order, and the margin must be added outward on both
    // sides.
    const TRect r = TRect{x1, y1, x2, y2}.Normalized();
    return TRect{AddCoord(r.Left, -int64_t(margin)), AddCoord(r.Top, -int64_t(margin)),
                 AddCoord(r.Right, margin), AddCoord(r.Bottom, margin)};
}

bool TPCDrawing::OnScreen(TFigure& figure) const {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    // A figure with no extent yet (a text not measured so far) is always drawn.
    if (maxX == minX && maxY == minY && maxX == 0 && maxY == 0) return true;
    // A figure is skipped only when it lies wholly beyond one edge; touching counts as visible.
    // With a visible range of 0 to 1000 in x, a figure starting at 1000 is drawn and one starting
    // at 1001 is not.
    return !(maxX < FVisibleWorld.Left || minX > FVisibleWorld.Right || maxY < FVisibleWorld.Top ||
             minY > FVisibleWorld.Bottom);
}

// Later figures cover earlier ones. A group is drawn even if its own layer is hidden, since its
// members may lie on other layers.
void TPCDrawing::DrawFigures() {
    for (const auto& figure : FFigures)
        if ((!Hidden(FEngine, *figure) || dynamic_cast<TFigureGrp*>(figure.get())) &&
            (!FCulling || OnScreen(*figure)))
            figure->Draw(FEngine, Greyed(FEngine, *figure));
}

// Goes by each figure's Selected flag, not by FSelection, and takes no account of what the screen
// shows, so selected figures outside the window are drawn too.
void TPCDrawing::DrawSelectedFigures() {
    for (const auto& figure : FFigures)
        if (figure->Selected && (!Hidden(FEngine, *figure) || dynamic_cast<TFigureGrp*>(figure.get())))
            figure->Draw(FEngine, Greyed(FEngine, *figure));
}

void TPCDrawing::DrawSelectionPoints() {
    AttachScreenEngine();
    FEngine.SetPenMode(pmCopy);
    // OnScreen is asked here whatever FCulling says, so the rectangle must be current. Unlike in
    // DrawFigures, a group on a hidden layer is passed over and gets no grips.
    FVisibleWorld = VisibleWorldRect();
    for (const auto& figure : FFigures)
        if (figure->Selected && !Hidden(FEngine, *figure) && OnScreen(*figure))
            figure->DrawGrips(FEngine, Greyed(FEngine, *figure));
}

void TPCDrawing::DrawFigureGuides() {
    AttachScreenEngine();
    FVisibleWorld = VisibleWorldRect();
    for (const auto& figure : FFigures)
        if (!Hidden(FEngine, *figure) && OnScreen(*figure)) figure->DrawJoinMarks(FEngine);
}

// Builds the picture from the bottom up: the base class's surface first, then the figures, the
// grips, which RefreshSelection rebuilds and draws, and the join marks. The figures, grips and
// marks go to the bitmap, which is copied to the surface last and only if there is a parent, so a
// drawing without one can still be painted.
void TPCDrawing::PaintSurface(QObject* sender) {
    if (SkipDeferredPaint()) return;
    TPCDrawBox::PaintSurface(sender);
    Draw();
    RefreshSelection();
    DrawFigureGuides();
    if (HasParent()) CopyBitmapToSurface();
    if (OnSurfacePaint) OnSurfacePaint(this);
}

// With PaintEnabled off only the painting is left out: the selection event is still raised and the
// status text cleared. Handlers of OnSelectionChange must therefore expect calls where the
// selection is the same as before.
void TPCDrawing::Refresh() {
    if (PaintEnabled) PaintSurface(&Surface());
    if (OnSelectionChange) OnSelectionChange(this);
    SetStatusText(QString());
}

void TPCDrawing::DropRegions() {
    for (const auto& figure : FFigures)
        figure->DropRegion();
}

// ---- Layers ------------------------------------------------------------------------------

int TPCDrawing::NewLayer(const QString& name) {
    return NewLayers({name});
}

// Returns the number of the first new layer; the rest follow in order. Adding "A", "B", "A" to
// three layers gives 3, 4 and 5 and returns 3; if "A" was unknown, its name entry then points to
// layer 3 with a count of 2. The properties are updated once for the whole batch.
int TPCDrawing::NewLayers(const QStringList& names) {
    const int first = LayerCount();
    const bool namesKept = LayerNamesCurrent();
    for (const QString& name : names) {
        auto layer = std::make_unique<TLayer>(name, &FInspectorLink);
        layer->Engine = &FEngine;
        const int number = LayerCount();
        FLayerIndexes.insert_or_assign(layer.get(), number);
        // A name already taken keeps its first layer.
        if (namesKept) {
            TLayerName& entry = FLayerNames[layer->Name()];
            if (!entry.First) entry.First = layer.get();
            ++entry.Count;
        }
        FLayers.push_back(std::move(layer));
    }
    // The new layers have no inspector objects, and no other object's values changed.
    FOnlyLayersAppended = true;
    // Clears the flag when the function is left, also by an exception. If it stayed set,
    // UpdatePropertyWindow would go on skipping the layers and figures.
    const struct TAppended {
        bool& Flag;
        ~TAppended() { Flag = false; }
    } appended{FOnlyLayersAppended};
    PropertiesChanged();
    return first;
}

// The name table is good only while the revision noted when it was built equals the current one of
// the TLayer class. Code that relies on FLayerNames has to ask here first.
bool TPCDrawing::LayerNamesCurrent() const {
    return FLayerNamesKept && FLayerNamesRevision == TLayer::NameRevision();
}

// Finds the same number as IndexOfLayer, but a stale entry is corrected alone, by one search of
// the list, and the rest of the map is left as it is.
int TPCDrawing::NumberOfListedLayer(const TLayer* layer) const {
    if (const auto it = FLayerIndexes.find(layer);
        it != FLayerIndexes.end() && size_t(it->second) < FLayers.size() && FLayers[size_t(it->second)].get() == layer)
        return it->second;
    const auto found = std::find_if(FLayers.begin(), FLayers.end(),
                                    [layer](const std::unique_ptr<TLayer>& l) { return l.get() == layer; });
    if (found == FLayers.end()) return -1;
    const int number = int(found - FLayers.begin());
    FLayerIndexes.insert_or_assign(layer, number);
    return number;
}

// Returns -1 for an unknown name. When several layers share a name, the lowest number wins: for
// "Base Layer", "A", "B", "A" the entry of "A" points to layer 1 with a count of 2. The count
// tells DeleteLayerWithNbr whether another layer of that name is left.
int TPCDrawing::GetLayerNbr(const QString& name) const {
    if (!LayerNamesCurrent()) {
        FLayerNames.clear();
        FLayerNames.reserve(qsizetype(FLayers.size()));
        for (const auto& layer : FLayers) {
            TLayerName& entry = FLayerNames[layer->Name()];
            if (!entry.First) entry.First = layer.get();
            ++entry.Count;
        }
        FLayerNamesKept = true;
        FLayerNamesRevision = TLayer::NameRevision();
    }
    const auto it = FLayerNames.constFind(name);
    return it == FLayerNames.cend() ? -1 : NumberOfListedLayer(it->First);
}

// A number out of range is reported to the user and changes nothing. A valid one also brings the
// layer's object into the property window.
void TPCDrawing::SetActiveLayer(int n) {
    if (!LayerInRange(n)) {
        UIServices().MessageBox(TMsgKind::Error, QStringLiteral("Error"),
                                QStringLiteral("Invalid Layer Number"), TMsgButtons::Ok);
        return;
    }
    FActiveLayer = n;
    FPropertyWindow->SetActiveObject(FLayers[size_t(n)]->InspectorObject());
}

void TPCDrawing::ShowLayer(int n) {
    if (!LayerInRange(n)) return;
    FLayers[size_t(n)]->ViewState = vsVisible;
    Refresh();
    PropertiesChanged();
}

void TPCDrawing::HideLayer(int n) {
    if (!LayerInRange(n)) return;
    FLayers[size_t(n)]->ViewState = vsUnVisible;
    Refresh();
    PropertiesChanged();
}

// A hidden layer is left alone, because greying it would bring it back into view.
void TPCDrawing::FlueLayer(int n) {
    if (!LayerInRange(n) || FLayers[size_t(n)]->ViewState == vsUnVisible) return;
    FLayers[size_t(n)]->ViewState = vsFlue;
    Refresh();
    PropertiesChanged();
}

void TPCDrawing::ShowAllLayers() {
    for (const auto& layer : FLayers)
        layer->ViewState = vsVisible;
    Refresh();
    PropertiesChanged();
}

void TPCDrawing::HideAllLayers() {
    for (const auto& layer : FLayers)
        layer->ViewState = vsUnVisible;
    Refresh();
    PropertiesChanged();
}

void TPCDrawing::ExFlueLayer(int n) {
    if (!LayerInRange(n)) return;
    // Only fully visible layers are greyed, so hidden ones stay hidden. Layer n may be greyed in
    // this pass as well, which is why it is made visible afterwards; it is shown even if it was
    // hidden before.
    for (const auto& layer : FLayers)
        if (layer->ViewState == vsVisible) layer->ViewState = vsFlue;
    FLayers[size_t(n)]->ViewState = vsVisible;
    Refresh();
    PropertiesChanged();
}

void TPCDrawing::ExHideLayer(int n) {
    if (!LayerInRange(n)) return;
    // Layers that are already greyed keep that state, since only the fully visible ones are
    // hidden. Layer n is set last so that this pass cannot hide it.
    for (const auto& layer : FLayers)
        if (layer->ViewState == vsVisible) layer->ViewState = vsUnVisible;
    FLayers[size_t(n)]->ViewState = vsVisible;
    Refresh();
    PropertiesChanged();
}

// Number 0 stands for the whole drawing here, not just for the base layer: Clear(0) or
// SelectAll(0) reaches figures on any layer. Other numbers match only figures directly on that
// layer, and an invalid number matches none.
bool TPCDrawing::OnLayer(const TFigure& figure, int n) const {
    return n == 0 || (LayerInRange(n) && figure.Layer == FLayers[size_t(n)].get());
}

// To be called while the layer still exists: the window would otherwise keep a pointer to an
// inspector object destroyed with its layer. A layer without such an object is ruled out first, so
// that it does not match a window showing nothing.
void TPCDrawing::ForgetShownLayer(const TLayer* layer) {
    if (layer->InspectorObject() && FPropertyWindow->ActiveObject() == layer->InspectorObject())
        FPropertyWindow->SetActiveObject(FDrawingObject.get());
}

// Visits the figures of the drawing, those kept for undo and the one held by the tool, each with
// the members of its groups. This has to happen before a layer is destroyed; a figure missed here
// would be left with a pointer to freed memory.
void TPCDrawing::RehomeLayers(const std::function<TLayer*(TLayer*)>& map) {
    const auto apply = [&map](TFigure* f) { f->Layer = map(f->Layer); };
    for (const auto& figure : FFigures)
        ForEachFigure(figure.get(), apply);
    for (const auto& kept : FUndoKept)
        for (const auto& figure : kept)
            ForEachFigure(figure.get(), apply);
    if (ToolFigure) ForEachFigure(ToolFigure.get(), apply);
}

// The layers kept stay in their order but get new numbers, so the active layer is remembered by
// pointer. With layers 0 and 3 kept and 3 active, the active number becomes 1; if the active layer
// is dropped, the fallback's number is taken, or else 0. The dropped layers live until the end of
// this method, which lets ForgetShownLayer still read them. Figures must have been moved off them
// beforehand.
void TPCDrawing::KeepLayers(const std::function<bool(const TLayer*)>& keep, TLayer* fallback) {
    const TLayer* active = LayerAt(FActiveLayer);
    TLayerList kept, dropped;
    for (auto& layer : FLayers)
        (keep(layer.get()) ? kept : dropped).push_back(std::move(layer));
    FLayers = std::move(kept);
    LayersReplaced();
    int n = IndexOfLayer(active);
    if (n < 0) n = std::max(IndexOfLayer(fallback), 0);
    FActiveLayer = n;
    for (const auto& layer : dropped)
        ForgetShownLayer(layer.get());
}

// Deletes the layer together with the figures lying directly on it; false for the base layer or an
// invalid number. The base layer is made active first, so the active number cannot refer to the
// layer being removed.
bool TPCDrawing::DeleteLayerWithNbr(int n) {
    if (n == 0 || !LayerInRange(n)) return false;
    if (n == FActiveLayer) SetActiveLayer(0);
    TLayer* doomed = FLayers[size_t(n)].get();
    FreeFiguresWhere([doomed](const TFigure& f) { return f.Layer == doomed; });
    // Members of groups on other layers, and figures kept by the records, must not keep the
    // layer: they go to the "Base Layer".
    TLayer* base = FLayers[0].get();
    RehomeLayers([doomed, base](TLayer* l) { return l == doomed ? base : l; });
    // The layer leaves the list where it stands; the layers above move down by one, and so does
    // the active layer when it is one of them (the doomed one is no longer active).
    std::unique_ptr<TLayer> gone = std::move(FLayers[size_t(n)]);
    // The layer is still alive in "gone", because its name and inspector object are needed for the
    // caches below.
    FLayers.erase(FLayers.begin() + n);
    // With layer 4 active and layer 2 deleted, the active layer now stands at 3.
    if (FActiveLayer > n) --FActiveLayer;
    FLayerIndexes.erase(doomed);
    // The list of inspected layers is corrected in place to save a rebuild. If the layer ought to
    // be in it but is not, the list no longer fits and is marked to be built again.
    if (FInspectedLayersKept && doomed->InspectorObject()) {
        const auto listed = std::find(FInspectedLayers.begin(), FInspectedLayers.end(), doomed);
        if (listed != FInspectedLayers.end())
            FInspectedLayers.erase(listed);
        else
            FInspectedLayersKept = false;
    }
    if (LayerNamesCurrent()) {
        const auto entry = FLayerNames.find(doomed->Name());
        // The count goes down in this condition, so the branch below already sees the reduced
        // number. With "A" at 1 and 3, deleting layer 1 leaves a count of 1, and the entry moves
        // to the second "A", which now stands at 2. The search can start at n, as that slot now
        // holds the layer that followed.
        if (entry != FLayerNames.end() && --entry->Count == 0) {
            FLayerNames.erase(entry);
        } else if (entry != FLayerNames.end() && entry->First == doomed) {
            // The next layer of that name, above where the doomed one stood.
            const auto next = std::find_if(FLayers.begin() + n, FLayers.end(), [doomed](const auto& l) {
                return l->Name() == doomed->Name();
            });
            if (next != FLayers.end())
                entry->First = next->get();
            else
                LayersReplaced();
        }
    }
    ForgetShownLayer(doomed);
    // Freed before the repaint, and only after the caches and the property window have let go of
    // it.
    gone.reset();
    Refresh();
    PropertiesChanged();
    return true;
}

// Of several layers with the same name only the first is deleted. The result is false for an
// unknown name and when the name leads to layer 0.
bool TPCDrawing::DeleteLayer(const QString& name) {
    const int n = GetLayerNbr(name);
    if (n < 0) return false;
    const bool result = DeleteLayerWithNbr(n);
    PropertiesChanged();
    return result;
}

void TPCDrawing::DeleteAllUserLayers() {
    // Counting down means that no layer still to be deleted changes its number. The figures
    // directly on these layers are freed with them; MergeAllLayers is the way to keep them.
    for (int n = LayerCount() - 1; n >= 1; --n)
        DeleteLayerWithNbr(n);
}

void TPCDrawing::MergeAllLayers() {
    TLayer* base = FLayers[0].get();
    // Figures move first and layers go second, so none of them points to a layer that KeepLayers
    // destroys. The same order holds in MergeVisibleLayers.
    RehomeLayers([base](TLayer*) { return base; });
    KeepLayers([base](const TLayer* l) { return l == base; }, base);
    Refresh();
    PropertiesChanged();
}

// Greyed layers count as visible, and the lowest layer that is not hidden takes in the others.
// With the states hidden, visible, greyed, hidden, layer 2 is merged into layer 1 and three layers
// remain. If every layer is hidden, nothing happens.
void TPCDrawing::MergeVisibleLayers() {
    TLayer* target = nullptr;
    for (const auto& layer : FLayers)
        if (layer->ViewState != vsUnVisible) {
            target = layer.get();
            break;
        }
    if (!target) return;
    RehomeLayers([target](TLayer* l) { return l && l->ViewState != vsUnVisible ? target : l; });
    KeepLayers([target](const TLayer* l) { return l == target || l->ViewState == vsUnVisible; }, target);
    Refresh();
    PropertiesChanged();
}

void TPCDrawing::Clear(int n) {
    if (!LayerInRange(n)) return;
    FreeFiguresWhere([this, n](const TFigure& f) { return OnLayer(f, n); });
    Refresh();
}

// ---- Freeing figures ---------------------------------------------------------------------

void TPCDrawing::ForgetShownFigure(TFigure* figure) {
    // The shown object may belong to a member deep inside a group, so the figure's whole tree is
    // compared. On a match the window goes back to the drawing's own object, or to none while the
    // drawing is being destroyed.
    TMyObject* shown = FPropertyWindow->ActiveObject();
    if (!shown) return;
    bool found = false;
    ForEachFigure(figure, [&](TFigure* f) {
        found = found || (f->InspectorObject && f->InspectorObject.get() == shown);
    });
    if (found) FPropertyWindow->SetActiveObject(FDestroying ? nullptr : FDrawingObject.get());
}

void TPCDrawing::DropFromSelection(TFigure* figure) {
    if (FSelection.empty()) return;
    // The figure and its members are gathered in a set first, so the selection needs only one pass
    // however large the group is.
    std::unordered_set<const TFigure*> gone;
    ForEachFigure(figure, [&gone](TFigure* f) { gone.insert(f); });
    std::erase_if(FSelection, [&gone](TFigure* f) { return gone.count(f) != 0; });
}

void TPCDrawing::ReleaseBindings(TFigure* figure) {
    // Joins are undone in both directions: those that a line or polyline holds itself, and those
    // that other figures hold to it. This is repeated for each member of a group.
    ForEachFigure(figure, [](TFigure* f) {
        if (auto* line = dynamic_cast<TLine*>(f)) line->ReleaseJoins();
        if (auto* polyline = dynamic_cast<TPolyline*>(f)) polyline->ClearJoins();
        // A copy is walked, so that the loop does not depend on JoinedLines while the joins are
        // being released.
        const std::vector<TFigure*> joined = f->JoinedLines.ToVector();
        for (TFigure* other : joined)
            other->ReleaseJoinsTo(f);
    });
}

// Visits a group before its members and goes down through nested groups. The function passed in
// must not add or remove members, because the member list is being walked at that time.
void TPCDrawing::ForEachFigure(TFigure* figure, const std::function<void(TFigure*)>& fn) {
    if (!figure) return;
    fn(figure);
    if (auto* group = dynamic_cast<TFigureGrp*>(figure))
        for (const auto& member : group->Members())
            ForEachFigure(member.get(), fn);
}

void TPCDrawing::FreeFiguresWhere(const std::function<bool(const TFigure&)>& pick) {
    // Topmost first: each picked figure is announced and taken out; then all are freed.
    std::vector<std::unique_ptr<TFigure>> taken;
    for (size_t i = FFigures.size(); i-- > 0;) {
        if (!FFigures[i] || !pick(*FFigures[i])) continue;
        if (OnBeforeDelete) OnBeforeDelete(FFigures[i].get());
        // Moving the figure out leaves an empty slot instead of shifting the others, so the index
        // stays right and the slots are closed up in one pass afterwards. Only figures directly in
        // the list are offered to "pick", not the members of groups.
        taken.push_back(std::move(FFigures[i]));
    }
    std::erase_if(FFigures, [](const std::unique_ptr<TFigure>& f) { return !f; });
    FreeDetached(std::move(taken));
    // Deleting can end a selection but not begin one, so the figures are asked only if the flag
    // was set.
    HasSelection = HasSelection && AnySelected();
}

// ---- Figures -----------------------------------------------------------------------------

TFigure* TPCDrawing::FigureAt(int index) const {
    return index >= 0 && index < FigureCount() ? FFigures[size_t(index)].get() : nullptr;
}

int TPCDrawing::IndexOfFigure(const TFigure* figure) const {
    for (size_t i = 0; i < FFigures.size(); ++i)
        if (FFigures[i].get() == figure) return int(i);
    return -1;
}

void TPCDrawing::ExchangeFigures(int a, int b) {
    if (a < 0 || b < 0 || a >= FigureCount() || b >= FigureCount()) return;
    // Swaps the places in the stacking order, and with them which figure covers the other.
    // Pointers to the figures stay valid, as only the owning pointers change places.
    std::swap(FFigures[size_t(a)], FFigures[size_t(b)]);
}

TFigure* TPCDrawing::FindFigureByName(const QString& name) const {
    for (const auto& figure : FFigures)
        if (figure->HasName(name)) return figure.get();
    return nullptr;
}

TFigure* TPCDrawing::FigureByHandle(int32_t handle) const {
    // Handle 0 means no figure, so it is not searched for.
    if (handle == 0) return nullptr;
    for (const auto& figure : FFigures)
        if (figure->Handle() == handle) return figure.get();
    return nullptr;
}

// Blocks inside groups are counted too, by way of TFigureGrp::CountBlocks.
int TPCDrawing::CountBlock(const QString& name) const {
    int count = 0;
    for (const auto& figure : FFigures) {
        if (const auto* block = dynamic_cast<const TBlock*>(figure.get())) {
            if (block->BlockName == name) ++count;
        } else if (const auto* group = dynamic_cast<const TFigureGrp*>(figure.get())) {
            count += TFigureGrp::CountBlocks(*group, name);
        }
    }
    return count;
}

void TPCDrawing::RegisterFigureClass(const TFigureClass& figureClass) {
    FigureClasses().Add(figureClass);
}

// ---- Selection ---------------------------------------------------------------------------

bool TPCDrawing::AnySelected() const {
    // Reads the figures' own flags. HasSelection is only a remembered answer, which the methods
    // that deselect or free figures correct with this one.
    return std::any_of(FFigures.begin(), FFigures.end(),
                       [](const std::unique_ptr<TFigure>& f) { return f->Selected; });
}

std::vector<TFigure*> TPCDrawing::SelectedFigures() const {
    std::vector<TFigure*> list;
    CollectSelectedFigures(&list);
    return list;
}

void TPCDrawing::CollectSelectedFigures(std::vector<TFigure*>* list) const {
    if (!list) return;
    for (const auto& figure : FFigures)
        if (figure->Selected) list->push_back(figure.get());
}

TFigure* TPCDrawing::CheckByPoint(int layer, int32_t x, int32_t y) {
    if (!LayerInRange(layer)) return nullptr;
    // Searches from the top down, so where figures overlap the one drawn last is found.
    for (size_t i = FFigures.size(); i-- > 0;) {
        TFigure* figure = FFigures[i].get();
        if (!OnLayer(*figure, layer)) continue;
        if (figure->HitTest(x, y)) return figure;
    }
    return nullptr;
}

// Returns true only if the figure at the point is selected afterwards. Without "add", a hit on a
// selected figure changes nothing, a hit on another figure replaces the selection, and a miss
// clears it. With "add", a hit on a selected figure takes it out and returns false, and a miss
// leaves the selection alone.
bool TPCDrawing::SelectByPoint(int layer, int32_t x, int32_t y, bool add) {
    if (!LayerInRange(layer)) return false;
    TFigure* figure = CheckByPoint(layer, x, y);
    if (figure && figure->Selected) {
        if (!add) return true;
        figure->Deselect();
        if (!AnySelected()) HasSelection = false;
        Refresh();
        PropertiesChanged();
        if (OnSelectionChange) OnSelectionChange(this);
        return false;
    }
    if (figure) {
        if (!add && HasSelection) DeSelectAll(layer);
        figure->Select();
        // Select may leave the figure unselected, so the flag is read back instead of being
        // assumed. In that case HasSelection is worked out again, since the earlier selection may
        // already have been cleared.
        if (figure->Selected) {
            HasSelection = true;
            RefreshSelection();
            PropertiesChanged();
            if (OnSelectionChange) OnSelectionChange(this);
            return true;
        }
        if (!AnySelected()) HasSelection = false;
        Refresh();
        PropertiesChanged();
        if (OnSelectionChange) OnSelectionChange(this);
        return false;
    }
    if (!add && HasSelection) {
        DeSelectAll(layer);
        Refresh();
        if (OnSelectionChange) OnSelectionChange(this);
    }
    return false;
}

bool TPCDrawing::SelectWithInArea(int layer, const TRect& rect, bool add) {
    if (!add && HasSelection) {
        DeSelectAll(layer);
        Refresh();
        PropertiesChanged();
        if (OnSelectionChange) OnSelectionChange(this);
    }
    if (!LayerInRange(layer)) return false;
    bool result = false;
    for (const auto& figure : FFigures) {
        if (!OnLayer(*figure, layer) || !figure->OverlapsRect(rect)) continue;
        // A figure already selected makes the result true but is not selected anew, which also
        // leaves its anchor mark as it was.
        if (figure->Selected) {
            result = true;
            continue;
        }
        figure->Select();
        if (!figure->Selected) continue;
        // Only the first figure to start a selection becomes the anchor: HasSelection is set on
        // the next line, so later ones fail this test. As the list is walked from the bottom, that
        // is the lowest figure that could be selected.
        if (!HasSelection) figure->Anchor = true;
        HasSelection = true;
        result = true;
    }
    if (result) {
        PropertiesChanged();
        Refresh();
        if (OnSelectionChange) OnSelectionChange(this);
    }
    return result;
}

void TPCDrawing::SelectAll(int layer) {
    if (!LayerInRange(layer)) return;
    for (const auto& figure : FFigures) {
        if (!OnLayer(*figure, layer) || figure->Selected) continue;
        figure->Select();
        if (figure->Selected) HasSelection = true;
    }
    Refresh();
    PropertiesChanged();
}

void TPCDrawing::DeSelectAll(int layer) {
    if (!HasSelection || !LayerInRange(layer)) return;
    // Cleared in advance and set again as soon as a selected figure on another layer turns up.
    // Deselecting layer 2 while a figure on layer 3 is selected therefore leaves HasSelection
    // true.
    HasSelection = false;
    for (const auto& figure : FFigures) {
        if (!figure->Selected) continue;
        if (OnLayer(*figure, layer))
            figure->Deselect();
        else
            HasSelection = true;
    }
    Refresh();
    PropertiesChanged();
}

void TPCDrawing::Reselect() {
    for (const auto& figure : FFigures) {
        if (!figure->Selected) continue;
        // The anchor is a mark of the selection, not of the grips: it survives the rebuild.
        const bool anchor = figure->Anchor;
        figure->Deselect();
        figure->Select();
        // If the figure could not be selected again, the mark is dropped with the selection.
        figure->Anchor = anchor && figure->Selected;
    }
}

// Runs at each paint, so the grips follow the figures' present shape and the view. FSelection
// holds plain pointers and is filled only after Reselect, because a figure may have dropped out of
// the selection there.
void TPCDrawing::RefreshSelection() {
    FSelection.clear();
    AttachScreenEngine();
    Reselect();
    DrawSelectionPoints();
    CollectSelectedFigures(&FSelection);
    if (FPropertyWindow->Visible()) {
        TMyObject* object = FDrawingObject.get();
        // The list follows the stacking order, so its last entry is the topmost selected figure,
        // and that one is inspected. The drawing's own object is shown when nothing is selected or
        // the figure yields no inspector object.
        if (!FSelection.empty())
            if (TMyObject* inspected = FSelection.back()->EnsureInspector()) object = inspected;
        FPropertyWindow->SetActiveObject(object);
    }
}

// Top receives the largest y and Bottom the smallest. Figures spanning 0 to 10 by 0 to 5 and 20 to
// 30 by -5 to 2 give Left 0, Top 5, Right 30, Bottom -5. An empty selection gives a zero
// rectangle. It reads FSelection, which is as recent as the last RefreshSelection.
void TPCDrawing::GetSelectionExtent(TRect& rect) {
    rect = TRect{};
    bool first = true;
    for (TFigure* figure : FSelection) {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        figure->GetExtent(maxX, maxY, minX, minY);
        if (first) {
            rect = TRect{minX, maxY, maxX, minY};
            first = false;
            continue;
        }
        rect.Left = std::min(rect.Left, minX);
        rect.Top = std::max(rect.Top, maxY);
        rect.Right = std::max(rect.Right, maxX);
        rect.Bottom = std::min(rect.Bottom, minY);
    }
}

// Collects the selected figures afresh from their flags, so it is right even before a repaint has
// renewed FSelection. Four zeros mean that nothing is selected; the first figure sets the start
// values, so that those zeros do not widen the result.
void TPCDrawing::GetSelectionBounds(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    maxX = maxY = minX = minY = 0;
    bool first = true;
    for (TFigure* figure : SelectedFigures()) {
        int32_t fMaxX = 0, fMaxY = 0, fMinX = 0, fMinY = 0;
        figure->GetExtent(fMaxX, fMaxY, fMinX, fMinY);
        if (first) {
            maxX = fMaxX;
            maxY = fMaxY;
            minX = fMinX;
            minY = fMinY;
            first = false;
            continue;
        }
        maxX = std::max(maxX, fMaxX);
        maxY = std::max(maxY, fMaxY);
        minX = std::min(minX, fMinX);
        minY = std::min(minY, fMinY);
    }
}

std::vector<int32_t> TPCDrawing::GetSelectionHandles() const {
    std::vector<int32_t> handles;
    handles.reserve(FSelection.size());
    for (const TFigure* figure : FSelection)
        handles.push_back(figure->Handle());
    return handles;
}

// ---- Property window ---------------------------------------------------------------------

std::unique_ptr<TPropertyWindow> TPCDrawing::SetPropertyWindow(std::unique_ptr<TPropertyWindow> window) {
    // A null window is replaced by the headless one, so the rest of the class can use
    // FPropertyWindow without a check. The old window is returned and belongs to the caller.
    if (!window) window = std::make_unique<THeadlessPropertyWindow>();
    TMyObject* shown = FPropertyWindow->ActiveObject();
    const bool visible = FPropertyWindow->Visible();
    std::unique_ptr<TPropertyWindow> old = std::move(FPropertyWindow);
    // The callback captures this drawing and the caller may keep the old window longer than the
    // drawing, so the link is cut. The shown object is taken away for the same reason; it belongs
    // to the drawing's side and moves to the new window.
    old->OnPropertyChange = nullptr;
    old->SetActiveObject(nullptr);
    FPropertyWindow = std::move(window);
    WireWindow();
    FPropertyWindow->SetActiveObject(shown);
    if (visible) FPropertyWindow->ShowInspector();
    return old;
}

void TPCDrawing::ShowPropertyWindow() {
    FPropertyWindow->ShowInspector();
}

void TPCDrawing::UpdatePropertyWindow() {
    // Colours and sizes are written as IntValue and switches as a ByteValue of 0 or 1, the same
    // fields that ApplyDrawingProperty reads. A name without a property is passed over.
    auto set = [this](const char* name, auto apply) {
        if (TProperty* p = FDrawingObject->Find(QLatin1String(name))) apply(*p->Value);
    };
    set("Name", [](TPropertyValue& v) { v.StrValue = QStringLiteral("Drawing"); });
    set("Width", [this](TPropertyValue& v) { v.IntValue = WorkWidth(); });
    set("Height", [this](TPropertyValue& v) { v.IntValue = WorkHeight(); });
    set("BackGround", [this](TPropertyValue& v) { v.IntValue = int32_t(BackGround()); });
    set("GridColor", [this](TPropertyValue& v) { v.IntValue = int32_t(GridColor()); });
    set("GuideColor", [this](TPropertyValue& v) { v.IntValue = int32_t(GuideColor()); });
    set("ShowGrids", [this](TPropertyValue& v) { v.ByteValue = Grids() ? 1 : 0; });
    set("ShowGuides", [this](TPropertyValue& v) { v.ByteValue = GuidesVisible() ? 1 : 0; });
    set("ShowPanel", [this](TPropertyValue& v) { v.ByteValue = PanelVisible() ? 1 : 0; });
    set("ShowRuler", [this](TPropertyValue& v) { v.ByteValue = RulerVisible() ? 1 : 0; });
    set("ShowScrolls", [this](TPropertyValue& v) { v.ByteValue = ScrollBars() ? 1 : 0; });
    set("SnapToGrids", [this](TPropertyValue& v) { v.ByteValue = SnapToGrids() ? 1 : 0; });
    set("SnapToGuides", [this](TPropertyValue& v) { v.ByteValue = SnapToGuides() ? 1 : 0; });
    set("SnapToNearPoint", [this](TPropertyValue& v) { v.ByteValue = SnapToNearPoint() ? 1 : 0; });
    set("AutoSelect", [this](TPropertyValue& v) { v.ByteValue = AutoSelect ? 1 : 0; });
    // Refreshing each inspector object takes time in proportion to the drawing, so it is left out
    // while NewLayers reports layers that have none.
    if (!FOnlyLayersAppended) {
        for (TLayer* layer : InspectedLayers())
            layer->RefreshInspector();
        for (const auto& figure : FFigures)
            figure->RefreshInspector();
    }
    FPropertyWindow->RefreshProperties();
}

// Built on first use and kept until FInspectedLayersKept is cleared. A layer that gains or loses
// its inspector object makes the list out of date, so the flag has to be cleared then.
const std::vector<TLayer*>& TPCDrawing::InspectedLayers() const {
    if (!FInspectedLayersKept) {
        FInspectedLayers.clear();
        for (const auto& layer : FLayers)
            if (layer->InspectorObject()) FInspectedLayers.push_back(layer.get());
        FInspectedLayersKept = true;
    }
    return FInspectedLayers;
}

void TPCDrawing::PropertiesChanged() {
    TPCDrawBox::PropertiesChanged();
    // The object is still null during the early part of construction, and during destruction the
    // figures and layers to be refreshed are going away.
    if (!FDestroying && FDrawingObject) UpdatePropertyWindow();
}

void TPCDrawing::ApplyDrawingProperty(const QString& propertyName, const TPropertyValue& data) {
    // Worked out for any property but used only by the switches; sizes and colours read IntValue
    // instead. A name without a branch below is ignored.
    const bool flag = data.ByteValue != 0;
    if (propertyName == QLatin1String("Width")) {
        // A page needs a positive size within the coordinate range: anything else is refused
        // and the value shown again.
        if (WorkSizeInRange(data.IntValue))
            SetWorkWidth(data.IntValue);
        else
            UpdatePropertyWindow();
    } else if (propertyName == QLatin1String("Height")) {
        if (WorkSizeInRange(data.IntValue))
            SetWorkHeight(data.IntValue);
        else
            UpdatePropertyWindow();
    } else if (propertyName == QLatin1String("BackGround")) {
        SetBackGround(TColor(data.IntValue));
    } else if (propertyName == QLatin1String("GridColor")) {
        SetGridColor(TColor(data.IntValue));
    } else if (propertyName == QLatin1String("GuideColor")) {
        SetGuideColor(TColor(data.IntValue));
    } else if (propertyName == QLatin1String("ShowGrids")) {
        SetGrids(flag);
    } else if (propertyName == QLatin1String("ShowGuides")) {
        SetGuidesVisible(flag);
    } else if (propertyName == QLatin1String("ShowPanel")) {
        SetPanelVisible(flag);
    } else if (propertyName == QLatin1String("ShowRuler")) {
        SetRulerVisible(flag);
    } else if (propertyName == QLatin1String("ShowScrolls")) {
        SetScrollBars(flag);
    } else if (propertyName == QLatin1String("SnapToGrids")) {
        SetSnapToGrids(flag);
    } else if (propertyName == QLatin1String("SnapToGuides")) {
        SetSnapToGuides(flag);
    } else if (propertyName == QLatin1String("SnapToNearPoint")) {
        SetSnapToNearPoint(flag);
    } else if (propertyName == QLatin1String("AutoSelect")) {
        // A plain member without a setter, so unlike the other switches it is just stored here.
        AutoSelect = flag;
    }
}

// The object's name is not used: whichever object took the edit, the whole drawing is repainted
// and the inspector values are read again.
void TPCDrawing::PropertyWindowChanged(const QString&) {
    Refresh();
    PropertiesChanged();
}

void TPCDrawing::InspectorPropertyChange(void*, const QString&) {
    // Raised before the owner applies the edit: a figure's change would be a step of the
    // figure's own undo, which keeps none; nothing is to be done yet.
}

// ---- View notifications ------------------------------------------------------------------

void TPCDrawing::ZeroChanged() {
    // Each figure keeps its own copy of the zero point, so a change has to be handed to the
    // figures one by one, members of groups included.
    const int32_t vertical = VerticalZero(), horizontal = HorizontalZero();
    const auto apply = [vertical, horizontal](TFigure* f) {
        f->VerticalZero = vertical;
        f->HorizontalZero = horizontal;
    };
    for (const auto& figure : FFigures)
        ForEachFigure(figure.get(), apply);
}

// Moves x and y onto a figure's point and returns true; they are not changed here otherwise. The
// first point within reach in stacking order is taken, even if a later one lies closer.
bool TPCDrawing::NearestFigurePoint(int32_t& x, int32_t& y) {
    for (const auto& figure : FFigures) {
        const TRect b = figure->GetBoundsRect().Normalized();
        // Widened to 64 bits because the margin could overflow for bounds near the ends of the
        // 32-bit range. The box only rules out distant figures cheaply: with a distance of 10 and
        // bounds from 100 to 200, x from 90 to 209 goes on to the test of the points.
        const int64_t left = int64_t(b.Left) - FigureSnapDistance,
                      right = int64_t(b.Right) + FigureSnapDistance;
        const int64_t top = int64_t(b.Top) - FigureSnapDistance,
                      bottom = int64_t(b.Bottom) + FigureSnapDistance;
        if (x < left || x >= right || y < top || y >= bottom) continue;
        // Points are numbered from 1, so PointCount itself is a valid number. The reach is
        // measured separately in x and y, which makes it a square around the point.
        for (int k = 1; k <= figure->PointCount; ++k) {
            const TPoint p = figure->GetPoint(k);
            if (std::llabs(int64_t(p.X) - x) <= FigureSnapDistance &&
                std::llabs(int64_t(p.Y) - y) <= FigureSnapDistance) {
                x = p.X;
                y = p.Y;
                return true;
            }
        }
        // The handler is asked only if none of this figure's own points was in reach; its true
        // ends the search before later figures are tried.
        if (OnSnapToFigure && OnSnapToFigure(this, figure.get(), x, y)) return true;
    }
    return false;
}
