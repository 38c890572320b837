// The drawing routines and constants of the scripts: each converts its arguments, calls one
// operation or property of the scripts' drawing and converts the result back. They are
// registered without a unit, so every script sees them. What the drawing refuses as its command
// line refuses it (a figure or a move beyond the coordinate range, a page size out of range)
// ends the script with the command line's message, "Nonvalid parameter entered".

#include "DrawingScripts.h"

#include "Drawing.h"
#include "Metafile.h"
#include "PrintJob.h"
#include "ScriptRegistry.h"

#include <QFileInfo>
#include <array>
#include <span>

namespace {

using ScriptUnits::Fn;
using ScriptUnits::Proc;

// Arguments taken by value, count of them.
std::vector<uint8_t> BindingArgs(int count) {
    // The length of the vector is the number of parameters declared, so it has to exceed the
    // highest index the routine reads: one that uses a[4] needs at least 5. The lambdas index the
    // argument array without looking at the count they are handed.
    return std::vector<uint8_t>(static_cast<size_t>(count), pkValue);
}

// Looked up at each call and not captured at registration, so a routine works on whichever drawing
// is attached when the script reaches it. With none attached, ScriptsDrawing throws EOndaError.
// The reference should not be kept beyond the call.
TPCDrawing& BoundDrawing() {
    return ScriptsDrawing();
}

// Keeps the low eight bits and refuses nothing: 3 stays 3, 256 becomes 0 and -1 becomes 255. A
// range test made on the result sees the reduced number, not the one the script wrote.
uint8_t BindingByte(const TScriptValue& value) {
    return static_cast<uint8_t>(value.ToInt());
}

// A page size the drawing takes; else, as the command line refuses a value, "Nonvalid parameter
// entered" ends the script.
int32_t BindingWorkSize(const TScriptValue& value) {
    // The throw comes while the setter's argument is still being evaluated, so a refused size
    // leaves the drawing's width or height as it was.
    const int32_t size = value.ToInt();
    if (!WorkSizeInRange(size)) throw ENonvalidParameter();
    return size;
}

// An array the drawing made; a refused one (too many copies, a copy beyond the coordinate
// range, a step of 0) ends the script.
void BindingArray(bool made) {
    // The array routines are procedures, with no result for a script to test, so a false from the
    // drawing has to become an exception or the script would run on as if the copies existed.
    if (!made) throw ENonvalidParameter();
}

// One table serves all scripts and lives as long as the program. SetPointArray writes it,
// PointTableFigure reads it and nothing clears it in between, so points from an earlier figure or
// run stay until overwritten. A script that wants a figure of 4 points should set entries 0 to 3
// first.
std::array<TPoint, ScriptPointTableSize>& ScriptPointTable() {
    static std::array<TPoint, ScriptPointTableSize> points{};
    return points;
}

// A procedure without a parameter list.
void BindingAction(const char* name, void (*action)(TPCDrawing&)) {
    // The action is a plain function pointer, so a lambda passed in must capture nothing. The
    // wrapper copies the pointer and needs nothing local to this function when a script calls it
    // later.
    Proc(name, {}, [action](QObject*, TScriptValue*, int, TScriptValue&) { action(BoundDrawing()); });
}

// A boolean property's three routines: hide, show and read.
void BindingFlag(const char* hide, const char* show, const char* read, bool (TPCDrawing::*getter)() const,
                 void (TPCDrawing::*setter)(bool)) {
    // Hide and show write fixed values through the same setter, and the third routine reads the
    // property back through the getter, so the two member pointers must belong to the same
    // property.
    Proc(hide, {},
         [setter](QObject*, TScriptValue*, int, TScriptValue&) { (BoundDrawing().*setter)(false); });
    Proc(show, {}, [setter](QObject*, TScriptValue*, int, TScriptValue&) { (BoundDrawing().*setter)(true); });
    Fn(read, {}, [getter](QObject*, TScriptValue*, int, TScriptValue& r) { r = (BoundDrawing().*getter)(); });
}

// A setting: its setter procedure (one argument) and its getter function.
void BindingSetting(const char* set, const char* get, void (*setter)(TPCDrawing&, const TScriptValue&),
                    TScriptValue (*getter)(TPCDrawing&)) {
    // The argument stays a TScriptValue up to the setter, which picks its own conversion: ToInt,
    // ToString, BindingByte or BindingWorkSize. Checks belong there too, since this wrapper passes
    // on whatever came in.
    Proc(set, BindingArgs(1),
         [setter](QObject*, TScriptValue* a, int, TScriptValue&) { setter(BoundDrawing(), a[0]); });
    Fn(get, {}, [getter](QObject*, TScriptValue*, int, TScriptValue& r) { r = getter(BoundDrawing()); });
}

// A procedure taking one integer (a layer's number, mostly).
void BindingNumberProc(const char* name, void (*action)(TPCDrawing&, int)) {
    Proc(name, BindingArgs(1),
         [action](QObject*, TScriptValue* a, int, TScriptValue&) { action(BoundDrawing(), a[0].ToInt()); });
}

// One bit of the drawing font's style.
void BindingFontBit(const char* set, const char* get, bool TFontStyle::*bit) {
    // The member pointer picks the field, so one wrapper serves each style. The field is written
    // in place and the other bits keep their values: bold set after italic leaves both on.
    Proc(set, BindingArgs(1), [bit](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().Font.Style.*bit = a[0].ToBool();
    });
    Fn(get, {}, [bit](QObject*, TScriptValue*, int, TScriptValue& r) { r = BoundDrawing().Font.Style.*bit; });
}

// Takes the selection's extent from the drawing and returns one side: 0 top, 1 bottom, 2 left, any
// other number right. The extent is asked for anew on each call, so a script that moves the
// selection between two reads gets sides of different rectangles.
int SelectionSide(int side) {
    TRect rect;
    BoundDrawing().GetSelectionExtent(rect);
    switch (side) {
    case 0:
        return rect.Top;
    case 1:
        return rect.Bottom;
    case 2:
        return rect.Left;
    default:
        return rect.Right;
    }
}

// A polyline or polygon from the first count points of the point table; -1, making nothing,
// for a count below 2 or beyond the table.
int PointTableFigure(int layer, int count, bool closed) {
    // Tested while the count is still signed, since the cast to size_t below would turn a negative
    // into a huge length. A count equal to the table's size passes. The test comes ahead of
    // BoundDrawing, so a bad count answers -1 even when no drawing is attached.
    if (count < 2 || count > ScriptPointTableSize) return -1;
    TPCDrawing& d = BoundDrawing();
    // A view of the table, not a copy, and it starts at entry 0 for every figure: a count of 3
    // covers entries 0, 1 and 2.
    const std::span<const TPoint> points(ScriptPointTable().data(), static_cast<size_t>(count));
    if (closed)
        return d.Polygon(layer, points, count, d.DefaultPenWidth(), d.DefaultPenStyle(), d.DefaultPenColor(),
                         d.DefaultBrushStyle(), d.DefaultBrushColor(), false);
    return d.PolyLine(layer, points, count, d.DefaultPenWidth(), d.DefaultPenStyle(), d.DefaultPenColor(),
                      d.DefaultRowStyle(), d.DefaultBrushStyle(), d.DefaultBrushColor(), false, false);
}

// The strings are what scripts write to call a routine, so renaming one breaks the scripts that
// use it. The drawing's own method may be spelled differently, as with Panel and PanelVisible.
void RegisterDrawingViewRoutines() {
    BindingFlag("HideGrids", "ShowGrids", "Grids", &TPCDrawing::Grids, &TPCDrawing::SetGrids);
    BindingFlag("HidePanel", "ShowPanel", "Panel", &TPCDrawing::PanelVisible, &TPCDrawing::SetPanelVisible);
    BindingFlag("HideRulers", "ShowRulers", "Rulers", &TPCDrawing::RulerVisible,
                &TPCDrawing::SetRulerVisible);
    BindingFlag("HideGuides", "ShowGuides", "Guides", &TPCDrawing::GuidesVisible,
                &TPCDrawing::SetGuidesVisible);
    Proc("SetScale", BindingArgs(1),
         [](QObject*, TScriptValue* a, int, TScriptValue&) { BoundDrawing().SetScale(a[0].ToInt()); });
    Fn("GetScale", {}, [](QObject*, TScriptValue*, int, TScriptValue& r) { r = BoundDrawing().Scale(); });
    BindingSetting(
        "SetBackground", "GetBackground",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetBackGround(v.ToInt()); },
        [](TPCDrawing& d) { return TScriptValue(static_cast<int>(d.BackGround())); });
    BindingSetting(
        "SetGridColor", "GetGridColor",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetGridColor(v.ToInt()); },
        [](TPCDrawing& d) { return TScriptValue(static_cast<int>(d.GridColor())); });
    BindingSetting(
        "SetGridStep", "GetGridStep", [](TPCDrawing& d, const TScriptValue& v) { d.SetGridStep(v.ToInt()); },
        [](TPCDrawing& d) { return TScriptValue(d.GridStep()); });
    BindingSetting(
        "SetWorkWidth", "GetWorkWidth",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetWorkWidth(BindingWorkSize(v)); },
        [](TPCDrawing& d) { return TScriptValue(d.WorkWidth()); });
    BindingSetting(
        "SetWorkHeight", "GetWorkHeight",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetWorkHeight(BindingWorkSize(v)); },
        [](TPCDrawing& d) { return TScriptValue(d.WorkHeight()); });
    BindingSetting(
        "SetPageLayout", "GetPageLayout",
        [](TPCDrawing& d, const TScriptValue& v) {
            // An unknown layout is dropped without an error and the page keeps the one it had,
            // whereas a bad work size ends the script. The test runs on the reduced byte: 12 lies
            // beyond plCustom, which scripts know as 11, and is ignored, while 256 arrives as 0
            // and is taken as plA0. It must stay ahead of the cast, which checks nothing itself.
            const uint8_t layout = BindingByte(v);
            if (layout <= plCustom) d.SetPageLayout(static_cast<TPageLayout>(layout));
        },
        [](TPCDrawing& d) { return TScriptValue(static_cast<int>(d.PageLayout())); });
    BindingSetting(
        "SetPageOrient", "GetPageOrient",
        [](TPCDrawing& d, const TScriptValue& v) {
            // Zero gives landscape and any other byte portrait, so no value is refused: 1 and 7
            // both mean portrait.
            d.SetPageOrient(BindingByte(v) == 0 ? poLandscape : poPortrait);
        },
        [](TPCDrawing& d) { return TScriptValue(static_cast<int>(d.PageOrient())); });
    BindingSetting(
        "SetGuideTrace", "GetGuideTrace",
        [](TPCDrawing& d, const TScriptValue& v) {
            // As with the page layout, a byte above gtSixty changes nothing, and a script can tell
            // only by reading GetGuideTrace back.
            const uint8_t trace = BindingByte(v);
            if (trace <= gtSixty) d.SetGuideTrace(static_cast<TGuideTraces>(trace));
        },
        [](TPCDrawing& d) { return TScriptValue(static_cast<int>(d.GuideTrace())); });
    BindingSetting(
        "SetToolIdx", "GetToolIdx",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetMouseMode(BindingByte(v)); },
        [](TPCDrawing& d) { return TScriptValue(static_cast<int>(d.MouseMode())); });
    BindingAction("Draw", [](TPCDrawing& d) { d.Draw(); });
    BindingAction("RefreshSelection", [](TPCDrawing& d) { d.RefreshSelection(); });
    BindingAction("Refresh", [](TPCDrawing& d) { d.Refresh(); });
    BindingAction("FitToWindow", [](TPCDrawing& d) { d.FitToWindow(); });
    BindingAction("UnDo", [](TPCDrawing& d) { d.Undo(); });
}

void RegisterDrawingLayerRoutines() {
    // NewLayer, DeleteLayer and GetLayerNbr address a layer by its name, the other routines for a
    // single layer by its number. The functions hand the drawing's answer to the script unchanged.
    Fn("NewLayer", BindingArgs(1),
       [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = BoundDrawing().NewLayer(a[0].ToString()); });
    Fn("DeleteLayer", BindingArgs(1), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = BoundDrawing().DeleteLayer(a[0].ToString());
    });
    Fn("DeleteLayerWithNbr", BindingArgs(1), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = BoundDrawing().DeleteLayerWithNbr(a[0].ToInt());
    });
    BindingNumberProc("ShowLayer", [](TPCDrawing& d, int n) { d.ShowLayer(n); });
    BindingNumberProc("HideLayer", [](TPCDrawing& d, int n) { d.HideLayer(n); });
    BindingNumberProc("FlueLayer", [](TPCDrawing& d, int n) { d.FlueLayer(n); });
    BindingNumberProc("ExHideLayer", [](TPCDrawing& d, int n) { d.ExHideLayer(n); });
    BindingNumberProc("ExFlueLayer", [](TPCDrawing& d, int n) { d.ExFlueLayer(n); });
    BindingAction("ShowAllLayers", [](TPCDrawing& d) { d.ShowAllLayers(); });
    BindingAction("DeleteAllUserLayers", [](TPCDrawing& d) { d.DeleteAllUserLayers(); });
    BindingAction("MergeAllLayers", [](TPCDrawing& d) { d.MergeAllLayers(); });
    BindingAction("MergeVisibleLayers", [](TPCDrawing& d) { d.MergeVisibleLayers(); });
    Fn("ActiveLayer", {},
       [](QObject*, TScriptValue*, int, TScriptValue& r) { r = BoundDrawing().ActiveLayer(); });
    Fn("GetLayerNbr", BindingArgs(1), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = BoundDrawing().GetLayerNbr(a[0].ToString());
    });
    Fn("LayerCount", {},
       [](QObject*, TScriptValue*, int, TScriptValue& r) { r = BoundDrawing().LayerCount(); });
    BindingNumberProc("Clear", [](TPCDrawing& d, int n) { d.Clear(n); });
}

void RegisterDrawingSelectionRoutines() {
    BindingNumberProc("SelectAll", [](TPCDrawing& d, int n) { d.SelectAll(n); });
    BindingNumberProc("DeSelectAll", [](TPCDrawing& d, int n) { d.DeSelectAll(n); });
    BindingAction("GroupSelection", [](TPCDrawing& d) { d.GroupSelection(); });
    BindingAction("UnGroupSelection", [](TPCDrawing& d) { d.UnGroupSelection(); });
    BindingAction("RemoveSelection", [](TPCDrawing& d) { d.RemoveSelection(); });
    BindingAction("InvertArcsOfSelection", [](TPCDrawing& d) { d.InvertArcsOfSelection(); });
    // The code is reduced to a byte and goes on without a range test here; osBack, osFront,
    // osBward and osFWard supply 0 to 3.
    Proc("OrderSelection", BindingArgs(1), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().OrderSelection(BindingByte(a[0]));
    });
    Proc("RotateSelection", BindingArgs(4), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().RotateSelection(a[0].ToInt(), TPoint{a[1].ToInt(), a[2].ToInt()});
    });
    Proc("MirrorSelection", BindingArgs(6), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().MirrorSelection(TPoint{a[0].ToInt(), a[1].ToInt()}, TPoint{a[2].ToInt(), a[3].ToInt()},
                                       a[4].ToBool());
    });
    BindingNumberProc("FlipImagesOfSelection", [](TPCDrawing& d, int n) { d.FlipImagesOfSelection(n); });
    Proc("ScaleSelection", BindingArgs(5), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().ScaleSelection(a[0].ToInt(), a[1].ToInt(), TPoint{a[2].ToInt(), a[3].ToInt()});
    });
    Proc("ModifySelection", BindingArgs(2), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().ModifySelection(a[0].ToInt(), a[1].ToInt());
    });
    Proc("ModifyTextAndFont", BindingArgs(7), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        // The kind is one of the mm constants. The number and the text are forwarded whatever it
        // is, but the four flags are read only for 11, mmFontStyle; any other kind sends a default
        // TFontStyle. A call beginning 7, 0, 'Arial' passes mmFontName with that text and ignores
        // its flags. The flags fill TFontStyle in the order of its fields, so reordering those
        // would change what the script's arguments mean.
        const int kind = a[0].ToInt();
        TFontStyle style;
        if (kind == 11) style = TFontStyle{a[3].ToBool(), a[4].ToBool(), a[5].ToBool(), a[6].ToBool()};
        BoundDrawing().SetFontAttribute(kind, a[1].ToInt(), a[2].ToString(), style);
    });
    // The position of a name is the number SelectionSide switches on, so the two must change
    // together: GetSelectionRectLeft sits at index 2, and case 2 returns the left side.
    static const char* const sides[] = {"GetSelectionRectTop", "GetSelectionRectBottom",
                                        "GetSelectionRectLeft", "GetSelectionRectRight"};
    // The side is captured by value, which gives each function its own number; a reference would
    // point at a loop variable long gone when a script calls.
    for (int side = 0; side < 4; ++side)
        Fn(sides[side], BindingArgs(1),
           [side](QObject*, TScriptValue*, int, TScriptValue& r) { r = SelectionSide(side); });
    Proc("AlignSelection", BindingArgs(3), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().AlignSelection(BindingByte(a[0]), BindingByte(a[1]));
    });
    Fn("SelectByPoint", BindingArgs(4), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = BoundDrawing().SelectByPoint(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToBool());
    });
    Fn("SelectWithInArea", BindingArgs(6), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = BoundDrawing().SelectWithInArea(
            a[0].ToInt(), TRect{a[1].ToInt(), a[2].ToInt(), a[3].ToInt(), a[4].ToInt()}, a[5].ToBool());
    });
    Proc("MoveSelection", BindingArgs(2), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().MoveSelectionInRange(a[0].ToInt(), a[1].ToInt());
    });
    Proc("DuplicateSelection", BindingArgs(2), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().DuplicateSelectionInRange(a[0].ToInt(), a[1].ToInt());
    });
    Proc("ArrayRectSelection", BindingArgs(5), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BindingArray(
            BoundDrawing().ArrayRectSelection(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToInt()));
    });
    Proc("ArrayPolarSelection", BindingArgs(4), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BindingArray(BoundDrawing().ArrayPolarSelection(TPoint{a[0].ToInt(), a[1].ToInt()}, a[2].ToInt()));
    });
    Proc("MakeSelectionBlock", BindingArgs(2), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().MakeSelectionBlock(a[0].ToString());
    });
}

void RegisterDrawingFileRoutines() {
    Proc("SaveToFile", BindingArgs(2),
         [](QObject*, TScriptValue* a, int, TScriptValue&) { BoundDrawing().SaveToFile(a[1].ToString()); });
    Proc("LoadFromFile", BindingArgs(1),
         [](QObject*, TScriptValue* a, int, TScriptValue&) { BoundDrawing().LoadFromFile(a[0].ToString()); });
    Proc("InsertBlock", BindingArgs(4), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        TPCDrawing& d = BoundDrawing();
        QString fileName = a[1].ToString();
        // The name is tried as given first, so a relative one is looked for from the current
        // directory before the block directory. The two parts are joined by plain concatenation,
        // and BlockDirectory therefore has to end in a separator: "blocks/" and "door.blk" give
        // "blocks/door.blk".
        if (!QFileInfo(fileName).isFile()) fileName = d.BlockDirectory + fileName;
        // A name found in neither place is passed over quietly and the script runs on without a
        // block. isFile is false for a directory too, so an empty name, which has become the block
        // directory itself by now, also stops here.
        if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return;
        d.InsertBlockwithFileName(a[0].ToInt(), fileName, a[2].ToInt(), a[3].ToInt());
    });
    // The metafile is built and let go: the routine checks that the drawing can be recorded.
    Proc("ExportAsWmf", BindingArgs(1), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        BoundDrawing().GetDrawingMetafileAtScale(a[0].ToDouble());
    });
    Proc("PrintDrawing", BindingArgs(1), [](QObject*, TScriptValue* a, int, TScriptValue&) {
        TPCDrawing& d = BoundDrawing();
        // Each call gets its own job, freed when the routine ends, also when printing throws. The
        // drawing is fetched first, so without one no job is made. The job is dereferenced
        // untested below, so the factory must not return null.
        std::unique_ptr<TPrintJob> job = MakeScriptPrintJob();
        d.PrintDrawing(*job, a[0].ToString());
    });
    BindingAction("CopyToClipBoard", [](TPCDrawing& d) { d.CopyToClipBoard(); });
    BindingAction("CutToClipBoard", [](TPCDrawing& d) { d.CutToClipBoard(); });
    Proc("PasteFromClipBoard", BindingArgs(1),
         [](QObject*, TScriptValue*, int, TScriptValue&) { BoundDrawing().PasteFromClipBoard(); });
}

// Where a figure has a pen, a brush or a row style, these come from the drawing's defaults as they
// stand at the call, not from the script's arguments. SetPenColor and its like must therefore run
// before the figure they are meant for.
void RegisterDrawingFigureRoutines() {
    // Indices outside the table, negative ones too, change nothing.
    Fn("SetPointArray", BindingArgs(3), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        const int index = a[0].ToInt();
        const TPoint point{a[1].ToInt(), a[2].ToInt()};
        // Both bounds are tested on the signed index: -1 cast to size_t would be huge, and the
        // array's operator[] does not check.
        if (index >= 0 && index < ScriptPointTableSize)
            ScriptPointTable()[static_cast<size_t>(index)] = point;
        r = TScriptValue();
    });
    Fn("Line", BindingArgs(5), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        TPCDrawing& d = BoundDrawing();
        r = d.Line(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToInt(), a[4].ToInt(), d.DefaultPenWidth(),
                   d.DefaultPenStyle(), d.DefaultPenColor(), d.DefaultRowStyle(), false);
    });
    // A refused count reaches the script as -1 and does not end it, so the script has to look at
    // the result.
    Fn("PolyLine", BindingArgs(2), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = PointTableFigure(a[0].ToInt(), a[1].ToInt(), false);
    });
    Fn("Polygon", BindingArgs(2), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = PointTableFigure(a[0].ToInt(), a[1].ToInt(), true);
    });
    Fn("Vertex", BindingArgs(3), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        r = BoundDrawing().Vertex(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), false);
    });
    Fn("Rectangle", BindingArgs(5), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        TPCDrawing& d = BoundDrawing();
        r = d.Rectangle(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToInt(), a[4].ToInt(),
                        d.DefaultPenWidth(), d.DefaultPenStyle(), d.DefaultPenColor(), d.DefaultBrushStyle(),
                        d.DefaultBrushColor(), false);
    });
    // Circle, Arc, InsertBitmap and TextOut pass the drawing's AutoSelect as their last argument,
    // while Line, PolyLine, Polygon, Vertex, Rectangle, Ellipse and Ellipse3P pass false. Changing
    // AutoSelect thus reaches only the first group through these calls.
    Fn("Circle", BindingArgs(4), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        TPCDrawing& d = BoundDrawing();
        r = d.Circle(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToInt(), d.DefaultPenWidth(),
                     d.DefaultPenStyle(), d.DefaultPenColor(), d.DefaultBrushStyle(), d.DefaultBrushColor(),
                     d.AutoSelect);
    });
    Fn("Ellipse", BindingArgs(6), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        TPCDrawing& d = BoundDrawing();
        r = d.Ellipse(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToInt(), a[4].ToInt(), a[5].ToInt(),
                      d.DefaultPenWidth(), d.DefaultPenStyle(), d.DefaultPenColor(), d.DefaultBrushStyle(),
                      d.DefaultBrushColor(), false);
    });
    Fn("Ellipse3P", BindingArgs(7), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        TPCDrawing& d = BoundDrawing();
        r = d.EllipseByPoints(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToInt(), a[4].ToInt(),
                              a[5].ToInt(), a[6].ToInt(), d.DefaultPenWidth(), d.DefaultPenStyle(),
                              d.DefaultPenColor(), d.DefaultBrushStyle(), d.DefaultBrushColor(), false);
    });
    Fn("Arc", BindingArgs(8), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        TPCDrawing& d = BoundDrawing();
        r = d.Arc(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToInt(), a[4].ToInt(), a[5].ToInt(),
                  d.DefaultPenWidth(), d.DefaultPenStyle(), d.DefaultPenColor(), d.DefaultBrushStyle(),
                  d.DefaultBrushColor(), 0, d.AutoSelect);
    });
    Fn("Bezier", BindingArgs(9), [](QObject*, TScriptValue*, int, TScriptValue& r) {
        BoundDrawing();
        r = TScriptValue();
    });
    Fn("InsertBitmap", BindingArgs(5), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        TPCDrawing& d = BoundDrawing();
        r = d.InsertBitmap(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToString(), a[4].ToBool(),
                           d.AutoSelect);
    });
    // The font's name and character set are taken from the drawing's Font at the call, so
    // SetFontName and SetFontCharset have to come before the text. The sixth argument is the one
    // read as a floating-point number; the numbers before it lose any fraction to ToInt or are
    // refused by it.
    Fn("TextOut", BindingArgs(7), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        TPCDrawing& d = BoundDrawing();
        r = d.TextOut(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToInt(), a[4].ToInt(), a[5].ToDouble(),
                      a[6].ToString(), d.Font.Name, d.Font.Charset, d.AutoSelect);
    });
    // The message goes to the drawing's status text, not to a printer, and the script gets an
    // empty value back.
    Fn("PrintMessage", BindingArgs(1), [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        BoundDrawing().SetStatusText(a[0].ToString());
        r = TScriptValue();
    });
}

void RegisterDrawingStyleRoutines() {
    BindingSetting(
        "SetPenColor", "PenColor",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetDefaultPenColor(v.ToInt()); },
        [](TPCDrawing& d) { return TScriptValue(static_cast<int>(d.DefaultPenColor())); });
    BindingSetting(
        "SetPenWidth", "PenWidth",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetDefaultPenWidth(v.ToInt()); },
        [](TPCDrawing& d) { return TScriptValue(d.DefaultPenWidth()); });
    BindingSetting(
        "SetPenStyle", "PenStyle",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetDefaultPenStyle(BindingByte(v)); },
        [](TPCDrawing& d) { return TScriptValue(d.DefaultPenStyle()); });
    BindingSetting(
        "SetRowStyle", "RowStyle",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetDefaultRowStyle(BindingByte(v)); },
        [](TPCDrawing& d) { return TScriptValue(d.DefaultRowStyle()); });
    BindingSetting(
        "SetBrushColor", "BrushColor",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetDefaultBrushColor(v.ToInt()); },
        [](TPCDrawing& d) { return TScriptValue(static_cast<int>(d.DefaultBrushColor())); });
    BindingSetting(
        "SetBrushStyle", "BrushStyle",
        [](TPCDrawing& d, const TScriptValue& v) { d.SetDefaultBrushStyle(BindingByte(v)); },
        [](TPCDrawing& d) { return TScriptValue(d.DefaultBrushStyle()); });
    // The name, size and character set are assigned straight to the drawing's Font, with no
    // drawing method in between that could refuse a value.
    BindingSetting(
        "SetFontName", "FontName", [](TPCDrawing& d, const TScriptValue& v) { d.Font.Name = v.ToString(); },
        [](TPCDrawing& d) { return TScriptValue(d.Font.Name); });
    BindingSetting(
        "SetFontSize", "FontSize", [](TPCDrawing& d, const TScriptValue& v) { d.Font.Size = v.ToInt(); },
        [](TPCDrawing& d) { return TScriptValue(d.Font.Size); });
    // The character set needs the whole range of a byte, as OEM_CHARSET is 255, so there is no
    // upper limit to test.
    BindingSetting(
        "SetFontCharset", "FontCharset",
        [](TPCDrawing& d, const TScriptValue& v) { d.Font.Charset = BindingByte(v); },
        [](TPCDrawing& d) { return TScriptValue(d.Font.Charset); });
    BindingFontBit("SetFontBold", "FontBold", &TFontStyle::Bold);
    BindingFontBit("SetFontItalic", "FontItalic", &TFontStyle::Italic);
    BindingFontBit("SetFontUnderline", "FontUnderline", &TFontStyle::Underline);
    BindingFontBit("SetFontStrike", "FontStrike", &TFontStyle::StrikeOut);
}

// Scripts hand these numbers back to the routines above, which compare them or cast them to the
// drawing's enums, so each must equal the value the drawing uses. mmFontStyle, for one, has to
// stay 11, the literal ModifyTextAndFont tests. The lists overlap: gtNone, plA0 and toSelect are
// all 0, and nothing stops a script from passing a constant of the wrong list.
void RegisterDrawingConstants() {
    struct TConstant {
        const char* Name;
        int Value;
    };
    static const TConstant constants[] = {
        {"gtNone", 0},
        {"gtNinty", 1},
        {"gtThirty", 2},
        {"gtFortyFive", 3},
        {"gtSixty", 4},
        {"plA0", 0},
        {"plA1", 1},
        {"plA2", 2},
        {"plA3", 3},
        {"plA4", 4},
        {"plA5", 5},
        {"plA6", 6},
        {"plB4", 7},
        {"plB5", 8},
        {"plTabloid", 9},
        {"plLetter", 10},
        {"plCustom", 11},
        {"poLandscape", 0},
        {"poPortrait", 1},
        {"toSelect", 0},
        {"toZoom", 1},
        {"toInsertBlock", 2},
        {"toOperation", 5},
        {"osBack", 0},
        {"osFront", 1},
        {"osBward", 2},
        {"osFWard", 3},
        {"fmVert", 0},
        {"fmHorz", 1},
        {"mmPenColor", 0},
        {"mmPenWidth", 1},
        {"mmBrushColor", 2},
        {"mmPenStyle", 3},
        {"mmRowStyle", 5},
        {"mmText", 6},
        {"mmFontName", 7},
        {"mmFontSize", 8},
        {"mmFontCs", 9},
        {"mmFontColor", 10},
        {"mmFontStyle", 11},
        {"haNoChange", 0},
        {"haTop", 1},
        {"haBottom", 2},
        {"haCenter", 3},
        {"haDistHorz", 4},
        {"vaNoChange", 0},
        {"vaLeft", 1},
        {"vaRight", 2},
        {"vaCenter", 3},
        {"vaDistVert", 4},
        {"psSolid", 0},
        {"psDash", 1},
        {"psDot", 2},
        {"psDashDot", 3},
        {"psDashDotDot", 4},
        {"psClear", 5},
        {"bsSolid", 0},
        {"bsClear", 1},
        {"bsHorizontal", 2},
        {"bsVertical", 3},
        {"bsFDiagonal", 4},
        {"bsBDiagonal", 5},
        {"bsCross", 6},
        {"bsDiagCross", 7},
        {"rsNone", 0},
        {"rsRightSolid", 1},
        {"rsLeftSolid", 2},
        {"rsBothSolid", 3},
        {"rsRightLight", 4},
        {"rsLeftLight", 5},
        {"rsBothLight", 6},
        {"ANSI_CHARSET", 0},
        {"DEFAULT_CHARSET", 1},
        {"SYMBOL_CHARSET", 2},
        {"MAC_CHARSET", 77},
        {"SHIFTJIS_CHARSET", 128},
        {"HANGEUL_CHARSET", 129},
        {"JOHAB_CHARSET", 130},
        {"GB2312_CHARSET", 134},
        {"CHINESEBIG5_CHARSET", 136},
        {"GREEK_CHARSET", 161},
        {"TURKISH_CHARSET", 162},
        {"VIETNAMESE_CHARSET", 163},
        {"HEBREW_CHARSET", 177},
        {"ARABIC_CHARSET", 178},
        {"BALTIC_CHARSET", 186},
        {"RUSSIAN_CHARSET", 204},
        {"THAI_CHARSET", 222},
        {"EASTEUROPE_CHARSET", 238},
        {"OEM_CHARSET", 255},
    };
    // Scripts see each constant as a plain integer value under its name; the number is fixed at
    // registration.
    for (const TConstant& c : constants)
        ResConstList().Add(QString::fromLatin1(c.Name), TScriptValue(c.Value));
}

} // namespace

// InstallDrawingScripts looks for SetPointArray to learn whether this has already run. That name
// must stay among the routines registered here, or a second install would register everything
// again.
void RegisterDrawingBindings() {
    RegisterDrawingViewRoutines();
    RegisterDrawingLayerRoutines();
    RegisterDrawingSelectionRoutines();
    RegisterDrawingFileRoutines();
    RegisterDrawingFigureRoutines();
    RegisterDrawingStyleRoutines();
    RegisterDrawingConstants();
}
