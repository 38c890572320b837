#pragma once
// What the commands of the main window's table act on, in parts by topic: files, editing, view
// and modes, printing and prices, help and update. A target is a TCommandTarget that offers the
// parts it implements by deriving from them: the main window's logic offers every part, the
// developer tool's sheet window only the parts that act on one sheet (saving, the sheet's
// editing, its view and modes). A table entry's handler makes one call on the part that holds
// its operation, with the entry's own arguments (a transform, an alignment, a recent file's
// number) and what the control gave (a tick, a combo's item or text); on a target without that
// part it does nothing.

#include "SchematicLinks.h"

#include <QString>

// What a control gives its command: the tick of a checkable item or button, the item or colour
// a combo chose, the texts typed into a combo (the zoom, the font's name and size).
struct TCommandInput {
    bool Checked = false;
    int Item = -1;
    QString Text;
    QString SizeText;
};

// The input of a checkable control: its tick.
inline TCommandInput TickInput(bool checked) {
    TCommandInput input;
    input.Checked = checked;
    return input;
}

// The view choices of the View menu.
enum class TViewChoice {
    Nodes,
    ColourConnectedNodes,
    Labels,
    TextDraw,
    Draw,
    Background,
    TestPoints,
    DeviceNumbers,
    Grid,
    Ruler
};

// The drawing tools: the figure each draws.
enum class TDrawingTool { Line, Circle, Rectangle, Text, Image };

// What a drawing tool draws: the button that shows it, the style controls it shows (0 none,
// 1 line, 2 closed figure, 3 text), the figure class and the sheet layer.
struct TDrawingToolInfo {
    const char* Button;
    int StyleKind;
    const char* FigureClass;
    int Layer;
};
const TDrawingToolInfo& DrawingToolInfo(TDrawingTool tool);

// Whose custom products an editor shows: the program's or the open project's.
enum class TProductsScope { General, Project };

// The style values a style combo sets.
enum class TStyleComboKind { PenColor, PenWidth, PenStyle, BrushColor, BrushStyle };

class TCommandTarget {
public:
    virtual ~TCommandTarget() = default;
};

// ---- files

// Saving what is open: the project to its file, the current sheet as a picture.
class TSaveCommands {
public:
    virtual ~TSaveCommands() = default;
    virtual void Save() = 0;
    virtual void SaveImage() = 0;
};

// The project's files: a new project, another opened, the project saved under another name,
// object templates saved and inserted, and the end of the program.
class TFileCommands : public TSaveCommands {
public:
    virtual void NewProject() = 0;
    virtual void OpenProject() = 0;
    // Recent file number n (1-10).
    virtual void OpenRecent(int n) = 0;
    virtual void SaveAs() = 0;
    virtual void SaveTemplate() = 0;
    virtual void InsertTemplate() = 0;
    virtual void Exit() = 0;
};

// ---- editing

// Editing the current sheet: undo and redo, the clipboard, select all, the turns.
class TSheetEditCommands {
public:
    virtual ~TSheetEditCommands() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual void Delete() = 0;
    virtual void SelectAll() = 0;
    virtual void Transform(TSheetTransform transform) = 0;
};

// Editing the project: the order and alignment of the selection, the searches, the
// substitutions, the cable lengths, the obsolete products, the sheet's and the project's
// properties.
class TEditCommands : public TSheetEditCommands {
public:
    virtual void Order(TSheetOrder order) = 0;
    virtual void Align(TSheetAlignment alignment) = 0;
    // F3: the article search in the bill-of-materials view, the device search elsewhere.
    virtual void SearchLibrary() = 0;
    virtual void SubstituteDevices() = 0;
    virtual void SubstituteCables() = 0;
    virtual void Find() = 0;
    virtual void FindNext() = 0;
    virtual void RecalculateCableLengths() = 0;
    // The wizard that removes the project's modified articles.
    virtual void ObsoleteProducts() = 0;
    virtual void SheetProperties() = 0;
    virtual void ProjectProperties() = 0;
};

// ---- view and modes

// The current sheet's view and working modes: zoom and pan, the tools.
class TSheetViewCommands {
public:
    virtual ~TSheetViewCommands() = default;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void ZoomSelection() = 0;
    virtual void FitPage() = 0;
    virtual void ActualSize() = 0;
    virtual void Pan(bool down) = 0;
    virtual void SelectionTool() = 0;
    virtual void InsertionTool() = 0;
    virtual void ConnectionTool() = 0;
    virtual void DrawingTool(TDrawingTool tool) = 0;
    virtual void CalculationTool() = 0;
};

// The window's view: the view choices, the toolbars, the zoom typed, the bill-of-materials
// view and the style controls.
class TViewCommands : public TSheetViewCommands {
public:
    virtual void SetViewChoice(TViewChoice choice, bool checked) = 0;
    virtual void ShowToolbar(const QString& toolbar, bool shown) = 0;
    // A zoom text typed or chosen.
    virtual void ZoomText(const QString& text) = 0;
    // The bill-of-materials view.
    virtual void ListTool() = 0;
    // An item of a width or style list, or a colour (as an integer RGB value).
    virtual void StyleChosen(TStyleComboKind combo, int itemOrColour) = 0;
    virtual void FontChosen(const QString& name, const QString& sizeText) = 0;
};

// ---- printing and prices

// The printer set-up, the three prints, the program's options, and the financial parameters,
// price lists and custom products of the program and of the project.
class TPrintCommands {
public:
    virtual ~TPrintCommands() = default;
    virtual void PrinterSetup() = 0;
    virtual void PrintQuote() = 0;
    virtual void PrintSchema() = 0;
    virtual void PrintTestPoints() = 0;
    virtual void Options() = 0;
    virtual void ProjectFinancialParameters() = 0;
    virtual void GeneralFinancialParameters() = 0;
    virtual void CustomProducts(TProductsScope scope) = 0;
    virtual void PriceList(TProductsScope scope) = 0;
};

// ---- help and update

class THelpCommands {
public:
    virtual ~THelpCommands() = default;
    virtual void Help() = 0;
    virtual void OnlineUpdate() = 0;
    virtual void About() = 0;
};

// The part of a target that holds TPart's operations; nullptr when the target does not offer
// it.
template <class TPart> TPart* PartOf(TCommandTarget& target) {
    return dynamic_cast<TPart*>(&target);
}
