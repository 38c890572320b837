#pragma once
// What the commands of the main window's table act on. The main window's logic implements it
// whole; the developer tool's sheet window implements it for one sheet. A table entry's
// handler makes one call here, with the entry's own arguments (a transform, an alignment, a
// recent file's number) and what the control gave (a tick, a combo's item or text).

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
enum class TStyleCombo { PenColor, PenWidth, PenStyle, BrushColor, BrushStyle };

class TCommandTarget {
public:
    virtual ~TCommandTarget() = default;

    // ---- file
    virtual void NewProject() = 0;
    virtual void OpenProject() = 0;
    // Recent file number n (1-10).
    virtual void OpenRecent(int n) = 0;
    virtual void Save() = 0;
    virtual void SaveAs() = 0;
    virtual void SaveImage() = 0;
    virtual void SaveTemplate() = 0;
    virtual void InsertTemplate() = 0;
    virtual void PrinterSetup() = 0;
    virtual void PrintQuote() = 0;
    virtual void PrintSchema() = 0;
    virtual void PrintTestPoints() = 0;
    virtual void Exit() = 0;

    // ---- edit
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual void Delete() = 0;
    virtual void SelectAll() = 0;
    virtual void Order(TSheetOrder order) = 0;
    virtual void Align(TSheetAlignment alignment) = 0;
    virtual void Transform(TSheetTransform transform) = 0;
    // F3: the article search in the bill-of-materials view, the device search elsewhere.
    virtual void SearchLibrary() = 0;
    virtual void SubstituteDevices() = 0;
    virtual void SubstituteCables() = 0;
    virtual void Find() = 0;
    virtual void FindNext() = 0;

    // ---- view
    virtual void SetViewChoice(TViewChoice choice, bool checked) = 0;
    virtual void ShowToolbar(const QString& toolbar, bool shown) = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void ZoomSelection() = 0;
    virtual void FitPage() = 0;
    virtual void ActualSize() = 0;
    // A zoom text typed or chosen.
    virtual void ZoomText(const QString& text) = 0;
    virtual void Pan(bool down) = 0;

    // ---- tools
    virtual void SelectionTool() = 0;
    virtual void InsertionTool() = 0;
    virtual void ConnectionTool() = 0;
    virtual void DrawingTool(TDrawingTool tool) = 0;
    virtual void CalculationTool() = 0;
    virtual void RecalculateCableLengths() = 0;
    // The wizard that removes the project's modified articles.
    virtual void ObsoleteProducts() = 0;
    virtual void SheetProperties() = 0;
    virtual void ProjectProperties() = 0;
    virtual void Options() = 0;
    virtual void ProjectFinancialParameters() = 0;
    virtual void GeneralFinancialParameters() = 0;
    virtual void CustomProducts(TProductsScope scope) = 0;
    virtual void PriceList(TProductsScope scope) = 0;
    // The bill-of-materials view.
    virtual void ListTool() = 0;

    // ---- style controls
    // An item of a width or style list, or a colour (as an integer RGB value).
    virtual void StyleChosen(TStyleCombo combo, int itemOrColour) = 0;
    virtual void FontChosen(const QString& name, const QString& sizeText) = 0;

    // ---- help
    virtual void Help() = 0;
    virtual void OnlineUpdate() = 0;
    virtual void About() = 0;
};
