/*
 * Builds the channel picker as a fixed, non-scrolling grid that holds no channel data of its own.
 * While painting, each cell asks the caller's state and channel functions what to show, and
 * CellColour() turns the state into the background. A click goes back through the third function,
 * after which the whole grid is painted again from the same two sources.
 */
#include "ChannelPickerView.h"

#include "DrawGrid.h"

#include <QPainter>

// TCellState::Other leaves the switch and gets the white at the end, as would a value outside the
// enumeration.
QColor CellColour(TCellState state) {
    switch (state) {
    case TCellState::NoChannel:
        return QColor(128, 128, 128);
    case TCellState::Outside:
        return QColor(192, 192, 192);
    case TCellState::Marked:
        return QColor(255, 255, 0);
    case TCellState::OtherHolding:
        return QColor(238, 238, 238);
    case TCellState::Other:
        break;
    }
    return QColor(255, 255, 255);
}

TDrawGrid* NewChannelPicker(QWidget* parent, const char* name, std::function<TCellState(int, int)> state,
                            std::function<const TCanaleTV*(int, int)> channel,
                            std::function<void(int, int)> clicked) {
    auto* grid = new TDrawGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->SetFixedRows(0);
    QFont font(QStringLiteral("Arial"), 8);
    grid->setFont(font);
    grid->SetDefaultRowHeight(std::max(16, QFontMetrics(font).height() + 2));
    grid->SetColCount(TPlanPicker::Columns);
    grid->SetRowCount(TPlanPicker::Rows);
    for (int column = 0; column < TPlanPicker::Columns; ++column)
        grid->SetColWidth(column,
                          std::max(21, QFontMetrics(font).horizontalAdvance(QStringLiteral("E69")) + 4));
    // The grid speaks of (column, row) but the callbacks of (row, column): column 3 of row 1
    // becomes state(1, 3). The functions are captured by copy, yet whatever they refer to must
    // live as long as the grid can paint.
    grid->SetCellPainter([state, channel](QPainter& painter, int column, int row, const QRect& rect) {
        const TCellState cell = state(row, column);
        painter.fillRect(rect, CellColour(cell));
        if (cell == TCellState::NoChannel) return;
        if (const TCanaleTV* shown = channel(row, column)) {
            painter.setPen(Qt::black);
            painter.drawText(rect, Qt::AlignCenter, shown->Name());
        }
    });
    QObject::connect(grid, &TDrawGrid::CellClicked, grid, [grid, clicked](int column, int row) {
        clicked(row, column);
        grid->viewport()->update();
    });
    // All cells in view: no scrolling.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame lies on both sides, hence twice its width; without it the last column and row
    // would be cut off.
    const int frame = 2 * grid->frameWidth();
    grid->setFixedSize(grid->TotalWidth() + frame, grid->TotalHeight() + frame);
    return grid;
}
