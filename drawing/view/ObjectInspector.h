#pragma once
// The object inspector: a floating, always-on-top tool window that lists the properties of one
// inspected object (a figure, a layer or the drawing) as rows of name and value, opens a row's
// in-place editor on a click and reports each accepted edit back through the property window
// interface of the drawing (OnPropertyChange, then the object's OnChange).
//
// Layout and editing cycle: a header naming the object, a name column and a value column of
// rows 19 pixels apart, property 0 first and the others sorted by name; clicking a row first
// accepts the row opened before (a refused value keeps that row's editor open and opens
// nothing), then opens the clicked one. Leaving the window accepts the open editor as well.
// The row stays current after its acceptance, so the next click accepts it again and raises
// the events again; an editor that is no longer open then takes nothing, and the property's
// current value (the owner may have changed it since) is what is applied.
//
// The same file holds the controls the rows and editors are made of: the panel with a paint
// handler, the hover button, the owner-drawn style combos, and the painting of the values that
// are shown as symbols (colours, pen styles and widths, brush styles, line ends). The painting
// goes through our canvas, so it can be checked on an image.

#include "Properties.h"
#include "PropertyWindow.h"

#include "Canvas.h"

#include <QComboBox>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QPushButton;
class QScrollArea;
class TPropertyEditor;

// ---- Painting of values ----------------------------------------------------------------------

// The line-ends symbol of a style (0 none .. 6 both open) in the box (left, top)-(right,
// bottom): the box filled with the canvas brush, a black line across at mid height, arrowheads
// 10 long and 10 wide at the ends the style names. Any other style draws the line alone.
void DrawRowSymbol(TCanvas& canvas, int style, int left, int top, int right, int bottom);

// Paints the value of a custom-drawn property (colour, pen style, pen width, brush style, line
// ends) on a surface of that width, as the value column shows it. False, painting nothing,
// for a property that is shown as text.
bool PaintPropertyValue(TCanvas& canvas, const TProperty& property, int width);

// ---- Controls --------------------------------------------------------------------------------

// A panel with a caption (left-justified, vertically centred), a paint handler run after its
// own painting, a click handler and the property whose value it shows.
class TPanelExt : public QWidget {
    Q_OBJECT
public:
    explicit TPanelExt(QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

    std::function<void(TPanelExt& panel, TCanvas& canvas)> OnPaint;
    std::function<void(TPanelExt& panel)> OnClick;
    TProperty* ShownProperty = nullptr;
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString FCaption;
    bool FPressed = false;
};

// A speed button that is flat until the mouse is over it; while flat it draws a raised inner
// edge along its right and bottom sides.
class TSuperButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSuperButton(QWidget* parent = nullptr);
    bool Flat() const { return FFlat; }
    void SetFlat(bool flat);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool FFlat = true;
};

// A drop-down list whose items are painted symbols. The closed box and the list both paint an
// item through DrawItem; FillItems puts the kind's items in and selects the first.
class TStyleCombo : public QComboBox {
    Q_OBJECT
public:
    // Paints item index into the box r (r's right and bottom excluded); the box is first filled
    // with the highlight colour when selected, else with the list's background.
    void DrawItem(TCanvas& canvas, int index, const QRect& r, bool selected) const;
    void FillItems();

protected:
    explicit TStyleCombo(QWidget* parent);
    virtual QStringList ItemTexts() const = 0;
    virtual void DrawSymbol(TCanvas& canvas, int index, const QRect& r) const = 0;
    void paintEvent(QPaintEvent* event) override;
};

// Pen styles 0 solid .. 5 clear.
class TPenStyleCombo : public TStyleCombo {
    Q_OBJECT
public:
    explicit TPenStyleCombo(QWidget* parent = nullptr);

protected:
    QStringList ItemTexts() const override;
    void DrawSymbol(TCanvas& canvas, int index, const QRect& r) const override;
};

// Line ends 0 none .. 6 both open.
class TRowCombo : public TStyleCombo {
    Q_OBJECT
public:
    explicit TRowCombo(QWidget* parent = nullptr);

protected:
    QStringList ItemTexts() const override;
    void DrawSymbol(TCanvas& canvas, int index, const QRect& r) const override;
};

// Brush styles 0 solid .. 7 diagonal cross.
class TBrushStyleCombo : public TStyleCombo {
    Q_OBJECT
public:
    explicit TBrushStyleCombo(QWidget* parent = nullptr);

protected:
    QStringList ItemTexts() const override;
    void DrawSymbol(TCanvas& canvas, int index, const QRect& r) const override;
};

// Pen widths "1" .. "10": item i is width i + 1, a line of that width and its number.
class TPenWidthCombo : public TStyleCombo {
    Q_OBJECT
public:
    explicit TPenWidthCombo(QWidget* parent = nullptr);

protected:
    QStringList ItemTexts() const override;
    void DrawSymbol(TCanvas& canvas, int index, const QRect& r) const override;
};

// ---- The window ------------------------------------------------------------------------------

// The dialogs the colour and file-name editors open; the Qt dialogs unless replaced.
struct TInspectorDialogs {
    // Asks for a colour, starting on the dialog's own default; false when cancelled.
    std::function<bool(QWidget* parent, TColor& color)> ChooseColor;
    // Asks for a file to open, no filter; false when cancelled.
    std::function<bool(QWidget* parent, QString& fileName)> ChooseFile;
};

// The window of the inspector. Rows are numbered from 1; there are 40 at first and more are
// made when an object has more properties.
class TInsForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int InitialRows = 40;
    static constexpr int RowPitch = 19;
    static constexpr int NameColumnWidth = 97;
    static constexpr int ScrollBarWidth = 18;

    explicit TInsForm(QWidget* parent = nullptr);
    ~TInsForm() override;

    // The object shown. Showing another object drops the editors of the previous one; the rows
    // are not redrawn here (drawproperties does that).
    TMyObject* ShownObject() const { return FShownObject; }
    void SetShownObject(TMyObject* object);

    // Rebuilds the rows from the shown object.
    void drawproperties();
    // Opens row (1-based), accepting the current row first.
    void whenbutclick(int row);
    // A click on the name label or value panel of a row.
    void whenlabclick(int row);
    // The window lost activation: accepts the open editor of the current row.
    void FormDeactivate();
    void SplitterMoved();
    void AttrValPanelResize();
    void AttrBoxResize();

    // Raised for each accepted edit, after the clicked row was opened.
    std::function<void(TProperty& property)> OnAccept;
    TInspectorDialogs Dialogs;

    int RowCount() const { return FRowCount; }
    // The row whose editor was opened last (0 for none).
    int CurrentRow() const { return FCurrentRow; }
    // The control of the last opened editor, nullptr when none is open since the last redraw.
    QWidget* ActiveEditor() const { return FActiveEditor; }
    // The row (1-based) that shows the property, 0 when none does.
    int RowOfProperty(const TProperty* property) const;
    // The property shown in a row, nullptr for a row not in use.
    TProperty* PropertyOfRow(int row) const;
    // The editor control of a property, nullptr when it was never opened.
    QWidget* EditorOf(const TProperty* property) const;
    // Whether the box scrolls vertically.
    bool Scrolls() const { return FScrolls; }
    // Run the editors' dialogs; leaving the window for them accepts nothing.
    bool RunColorDialog(QWidget* parent, TColor& color);
    bool RunFileDialog(QWidget* parent, QString& fileName);

    // Controls, by their names in the layout.
    QWidget* ObjPanel = nullptr;
    TPanelExt* lbObj = nullptr;
    QScrollArea* AttrBox = nullptr;
    QWidget* AttrPanel = nullptr;
    QWidget* Splitter1 = nullptr; // the 1-pixel bar between the columns
    QWidget* AttrButPanel = nullptr;
    QWidget* AttrValPanel = nullptr;
    QPushButton* Filler = nullptr;

    struct TRow {
        QPushButton* NameCell = nullptr;
        TPanelExt* NameLabel = nullptr;
        QPushButton* ValueCell = nullptr;
        TPanelExt* ValuePanel = nullptr;
        int PropertyIndex = -1; // the link back to the property of the shown object
    };
    // Row (1-based); the row must exist.
    const TRow& Row(int row) const { return FRows[size_t(row - 1)]; }
    int RowsMade() const { return int(FRows.size()); }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void MakeRow();
    void ShowRowCells(int row, bool shown);
    void ShowValue(int row);
    // The client width of the box without a scroll bar, and its client height.
    int BoxWidth() const;
    int BoxHeight() const;
    void LayOutForm();
    void LayOutBox();
    void LayOutColumns();
    // Takes the open editor's value into the property; false when the value is refused.
    bool AcceptEditorOf(TProperty& property);
    TPropertyEditor* Editor(TProperty& property);
    void DropEditors();

    std::vector<TRow> FRows;
    int FRowCount = 0;
    int FCurrentRow = 0;
    QPointer<QWidget> FActiveEditor;
    TMyObject* FShownObject = nullptr;
    QWidget* FBoxContent = nullptr;
    int FNameWidth = NameColumnWidth;
    bool FScrolls = false;
    bool FAccepting = false;
    bool FInDialog = false;
    std::unordered_map<const TProperty*, std::unique_ptr<TPropertyEditor>> FEditors;
};

// The property window of a drawing shown on screen: owns its window (hidden at first).
class TObjectInspector : public TPropertyWindow {
public:
    TObjectInspector();
    ~TObjectInspector() override;

    void ShowInspector() override;
    void RefreshProperties() override;
    TMyObject* ActiveObject() const override;
    void SetActiveObject(TMyObject* object) override;
    bool Visible() const override;
    void SetVisible(bool visible) override;

    TInsForm& Form() const { return *FForm; }

private:
    std::unique_ptr<TInsForm> FForm;
};
