#pragma once
// Where windows sit, as the settings remember them: plain rectangles in screen pixels, the
// work areas of the screens, and the small interfaces through which the settings object reads
// and sets a form's placement and the main window's layout. The forms implement the
// interfaces over their widgets (ui/); tests use fakes.
//
// Store layout, below the settings' KeyPath:
//   \General      the main window: Maximized (boolean), Left, Top, Width, Height (its normal
//                 bounds), LibraryWidth, CalcoloHeight, CalcoloFrameHeight (integers),
//                 ViewNode, ViewProductLabel (booleans)
//   \ToolBar      the main window's tool bars, as the window stores them
//   \<form name>  any other form: Maximized (boolean), Left, Top, Width, Height
// Restored bounds are kept inside the screens: a window that would lie off every screen, or
// that is larger than its screen, is moved and shrunk into the work area it overlaps most.

#include <QList>
#include <QString>

class TSettingsKey;

// A rectangle in screen pixels. Right and Bottom lie just outside it.
struct TWindowRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    qint64 Right() const { return qint64(Left) + Width; }
    qint64 Bottom() const { return qint64(Top) + Height; }
    bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    friend bool operator==(const TWindowRect&, const TWindowRect&) = default;
};

// A form's remembered place: its normal (restored) bounds and whether it is maximized.
struct TFormPlacement {
    TWindowRect Bounds;
    bool Maximized = false;
    friend bool operator==(const TFormPlacement&, const TFormPlacement&) = default;
};

// The bounds moved, and shrunk where they are wider or taller than it, into the work area
// they overlap most; into the nearest one when they overlap none (the first on a tie). An
// empty list of work areas, or only empty ones, leaves the bounds as they are.
TWindowRect ClampToWorkAreas(const TWindowRect& bounds, const QList<TWindowRect>& workAreas);

// A rectangle of that size centred in the work area, half pixels rounded to even.
TWindowRect CentreInWorkArea(const TWindowRect& workArea, int width, int height);

// A form whose place the settings remember.
class TPlacementWindow {
public:
    virtual ~TPlacementWindow() = default;
    // The bounds the form has when it is not maximized (its current bounds when it is not).
    virtual TWindowRect NormalBounds() const = 0;
    virtual bool IsMaximized() const = 0;
    // Sets the form's bounds, which also become its normal bounds.
    virtual void SetNormalBounds(const TWindowRect& bounds) = 0;
    virtual void SetMaximized(bool maximized) = 0;
    // The work areas of the screens (each screen without its panels), the primary one first;
    // empty when there is no screen.
    virtual QList<TWindowRect> WorkAreas() const = 0;

    TFormPlacement Placement() const { return {NormalBounds(), IsMaximized()}; }
};

// The docks of the main window's tool bars.
enum class TToolBarDockSide { Top, Bottom, Left, Right };

// Where a tool bar goes: its dock, its row within the dock and its position within the row.
struct TToolBarDock {
    QString Name; // the tool bar's name, e.g. "ToolBarZoom"
    TToolBarDockSide Dock = TToolBarDockSide::Top;
    int Position = 0;
    int Row = 0;
    friend bool operator==(const TToolBarDock&, const TToolBarDock&) = default;
};

// The tool bars' docks when no layout has been stored; the tool bars not named keep the
// place the window gave them.
const QList<TToolBarDock>& DefaultToolBarDocks();

// The main window as its placement code sees it.
class TMainPlacementWindow : public TPlacementWindow {
public:
    // Width of the library panel and height of the calculation panel.
    virtual int LibraryWidth() const = 0;
    virtual void SetLibraryWidth(int width) = 0;
    virtual int CalcoloHeight() const = 0;
    virtual void SetCalcoloHeight(int height) = 0;
    // Check state of the commands that show the schematic's nodes and the device and cable
    // labels.
    virtual bool ViewNode() const = 0;
    virtual void SetViewNode(bool checked) = 0;
    virtual bool ViewProductLabel() const = 0;
    virtual void SetViewProductLabel(bool checked) = 0;
    // Checks every view command (nodes, coloured connected nodes, texts, test points,
    // graphics, background, labels, progressive numbers, grid, ruler) and presses the grid
    // and ruler buttons.
    virtual void ShowEveryView() = 0;

    // Writes the tool bars' layout into the key (raising EOndaError as the key's writers do).
    virtual void SaveToolBars(TSettingsKey& key) const = 0;
    // Restores the tool bars from the key; false, with nothing changed, when the key holds no
    // layout the window can use.
    virtual bool LoadToolBars(const TSettingsKey& key) = 0;
    // Puts the named tool bars into their docks, rows and positions.
    virtual void DockToolBars(const QList<TToolBarDock>& docks) = 0;
};
