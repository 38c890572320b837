#pragma once
// What the calculation results frame shows, without a window: which row of its channel grid
// shows which channel of the port on display, the thin separator row that sets the channels
// at or below 40 MHz apart, the height of every row, and each cell's text, alignment,
// background and font colour; the grid's headings; the hint of each state of the status
// light. The frame (ui/) paints its grid from this and asks the project for the next port
// to show through TResultsNavigator.
//
// Grid rows: row 0 is the header. Without the separator row r shows channel r - 1. With it
// (the list holds a channel at or below 40 MHz), the separator takes the row just above the
// first such channel: rows above it show channel r - 1, rows below it channel r - 2, and the
// separator row stays empty. An empty list gives one empty row.

#include <QString>

#include <array>
#include <memory>

class TCanaleTV;
class TListCanaliTV;
class TNormativa;
class TPuntoContatto;

// What the results frame asks its project for: the port to show after a click on one of
// its four buttons. The project runs the matching step of its calculation driver on the
// sheet shown (and marks the port on the drawing); nullptr leaves the display unchanged.
class TResultsNavigator {
public:
    virtual ~TResultsNavigator() = default;
    virtual TPuntoContatto* NextPoint() = 0;      // ">"
    virtual TPuntoContatto* PreviousPoint() = 0;  // "<"
    virtual TPuntoContatto* NextDevice() = 0;     // ">>"
    virtual TPuntoContatto* PreviousDevice() = 0; // "<<"
};

class TFrameCalcoloRows {
public:
    static constexpr int ColumnCount = 3;
    // Column widths and row heights of the channel grid, in pixels.
    static constexpr std::array<int, ColumnCount> ColumnWidths{40, 50, 50};
    static constexpr int RowHeight = 16;
    static constexpr int SeparatorHeight = 5;
    // Distance of a cell's text from the cell edge it is aligned to, in pixels.
    static constexpr int TextMargin = 5;
    // The states of the status light, 0 to 5.
    static constexpr int StateCount = 6;

    enum class TRowKind { Header, Channel, Separator, Empty };
    enum class TAlign { Left, Right };

    // One cell of the grid as it is drawn. Header and empty cells are not filled (the grid's
    // own background shows); a channel cell is filled with Background and its text is drawn
    // in Font. Colours are Windows colour values (blue in the high byte, red in the low byte).
    struct TCell {
        QString Text;
        TAlign Align = TAlign::Right;
        bool Filled = false;
        int Background = 0;
        int Font = 0;
    };

    // An empty display: the header and one empty row.
    TFrameCalcoloRows();
    ~TFrameCalcoloRows();
    TFrameCalcoloRows(const TFrameCalcoloRows&) = delete;
    TFrameCalcoloRows& operator=(const TFrameCalcoloRows&) = delete;

    // Shows a copy of the port's channels; the copy does not follow later changes of the port.
    void ShowPoint(const TPuntoContatto& port);
    // The same for a channel list; nullptr counts as an empty list.
    void ShowChannels(const TListCanaliTV* channels);
    // Frees the displayed copy. Until the next ShowPoint every row shows nothing.
    void ReleaseChannels();
    // The displayed copy; nullptr after ReleaseChannels.
    const TListCanaliTV* Channels() const { return FChannels.get(); }

    int RowCount() const { return FRowCount; }
    bool HasSeparator() const { return FSeparator; }
    // The separator row; -1 without one.
    int SeparatorRow() const { return FSeparator ? FSeparatorRow : -1; }
    // Height of a row in pixels (0 outside the grid).
    int RowHeightOf(int row) const;
    TRowKind KindOf(int row) const;
    // The index in the displayed list of the channel a row shows; -1 for the header, the
    // separator, an empty row and rows outside the grid.
    int ChannelIndexOf(int row) const;

    // The cell at column, row; channel levels are judged against limits (the active limits
    // when none are given). Cells outside the grid and the separator are empty.
    TCell Cell(int column, int row, const TNormativa& limits) const;
    TCell Cell(int column, int row) const;

    // The heading of a column: caption 589 "Canale", "MHz", "dBµV".
    static QString HeaderText(int column);
    // The font colour for text on a coloured background: white on red, dark green, blue and
    // fuchsia; black on everything else.
    static int TextColorFor(int background);
    // The hint of a state of the status light (captions 558, 585, 586, 587, 588, 625); the
    // empty text for a state outside 0-5.
    static QString StateHint(int state);

    // Where text of the given width and height starts in a cell: aligned 5 pixels in from the
    // left or right edge, and vertically at top + the rounded half of (cell height - text
    // height).
    static int TextLeft(int cellLeft, int cellWidth, int textWidth, TAlign align);
    static int TextTop(int cellTop, int cellHeight, int textHeight);

private:
    std::unique_ptr<TListCanaliTV> FChannels;
    int FRowCount = 2;
    bool FSeparator = false;
    int FSeparatorRow = 0;
};
