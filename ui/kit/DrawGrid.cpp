/*
 * Keeps the column widths and row heights in two vectors and derives scroll ranges, cell
 * rectangles, painting and hit testing from them. The vertical scroll bar counts rows and the
 * horizontal one pixels, so TopRow adds a row offset while ColumnLeft subtracts a pixel offset.
 * Setters that alter the layout end in Changed, which renews the scroll ranges before asking for a
 * repaint. Painting and CellRect add up the same sizes and line widths separately; they must stay
 * in step, or a click would report another cell than the one drawn under it.
 */
#include "DrawGrid.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr QColor BodyLineColor{192, 192, 192};

// A negative count cast to size_t would become a huge size, so counts and sizes are raised to 0
// first.
int Clamped(int value) {
    return value < 0 ? 0 : value;
}

} // namespace

TDrawGrid::TDrawGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(8);
    setFrameShape(QFrame::StyledPanel);
    // There are no rows yet at this point; MaxRowOffset copes by returning 0 when there are no
    // body rows.
    SetColCount(5);
    SetRowCount(5);
}

void TDrawGrid::SetColCount(int count) {
    // Columns cut off lose their widths: going from 5 to 3 and back to 5 gives the last two the
    // default again.
    FColWidths.resize(static_cast<size_t>(Clamped(count)), FDefaultColWidth);
    Changed();
}

int TDrawGrid::ColWidth(int column) const {
    return column >= 0 && column < ColCount() ? FColWidths[static_cast<size_t>(column)] : 0;
}

void TDrawGrid::SetColWidth(int column, int width) {
    if (column < 0 || column >= ColCount()) return;
    FColWidths[static_cast<size_t>(column)] = Clamped(width);
    Changed();
}

void TDrawGrid::SetRowCount(int count) {
    FRowHeights.resize(static_cast<size_t>(Clamped(count)), FDefaultRowHeight);
    Changed();
}

int TDrawGrid::RowHeight(int row) const {
    return row >= 0 && row < RowCount() ? FRowHeights[static_cast<size_t>(row)] : 0;
}

void TDrawGrid::SetRowHeight(int row, int height) {
    if (row < 0 || row >= RowCount()) return;
    FRowHeights[static_cast<size_t>(row)] = Clamped(height);
    Changed();
}

// Overwrites the height of every existing row, fixed ones included, so heights for single rows
// must be set after it.
void TDrawGrid::SetDefaultRowHeight(int height) {
    FDefaultRowHeight = Clamped(height);
    std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
    Changed();
}

void TDrawGrid::SetFixedRows(int count) {
    // The count may exceed the rows there are; FixedHeight, MaxRowOffset and paintEvent cap it
    // with RowCount.
    FFixedRows = Clamped(count);
    Changed();
}

void TDrawGrid::SetColor(const QColor& color) {
    FColor = color;
    viewport()->update();
}

int TDrawGrid::TopRow() const {
    return FFixedRows + verticalScrollBar()->value();
}

int TDrawGrid::TotalWidth() const {
    int width = 0;
    for (int w : FColWidths)
        width += w + GridLineWidth;
    return width;
}

int TDrawGrid::TotalHeight() const {
    int height = 0;
    for (int h : FRowHeights)
        height += h + GridLineWidth;
    return height;
}

// Room for the vertical bar is reserved even while it is hidden. The starting 5 columns of 64 and
// 5 rows of 24 take 5 * 65 = 325 by 5 * 25 = 125 pixels before frame and bar are added.
QSize TDrawGrid::sizeHint() const {
    const int frame = 2 * frameWidth();
    return {TotalWidth() + frame + verticalScrollBar()->sizeHint().width(), TotalHeight() + frame};
}

int TDrawGrid::FixedHeight() const {
    int height = 0;
    for (int row = 0; row < std::min(FFixedRows, RowCount()); ++row)
        height += RowHeight(row) + GridLineWidth;
    return height;
}

// Counts from the last row upwards how many whole rows fit below the fixed ones. With 10 rows of
// 24, one of them fixed, and a viewport 125 high, 100 pixels are left: 4 rows of 25 fit, so the
// greatest offset is 9 - 4 = 5 and TopRow ends at 6.
int TDrawGrid::MaxRowOffset() const {
    const int bodyRows = RowCount() - std::min(FFixedRows, RowCount());
    if (bodyRows <= 0) return 0;
    const int available = viewport()->height() - FixedHeight();
    int used = 0;
    int fitting = 0;
    for (int row = RowCount() - 1; row >= FFixedRows; --row) {
        used += RowHeight(row) + GridLineWidth;
        if (used > available) break;
        ++fitting;
    }
    // A last row taller than the room left still counts as one, which keeps TopRow on an existing
    // row.
    return bodyRows - std::max(fitting, 1);
}

// Fixed rows use this too, so headings move sideways with their columns. Scrolled by 20 pixels,
// column 2 after two columns of 64 starts at -20 + 130 = 110.
int TDrawGrid::ColumnLeft(int column) const {
    int x = -horizontalScrollBar()->value();
    for (int c = 0; c < column; ++c)
        x += ColWidth(c) + GridLineWidth;
    return x;
}

std::optional<int> TDrawGrid::RowTop(int row) const {
    if (row < FFixedRows) {
        int y = 0;
        for (int r = 0; r < row; ++r)
            y += RowHeight(r) + GridLineWidth;
        return y;
    }
    if (row < TopRow()) return std::nullopt;
    int y = FixedHeight();
    for (int r = TopRow(); r < row; ++r)
        y += RowHeight(r) + GridLineWidth;
    return y;
}

QRect TDrawGrid::CellRect(int column, int row) const {
    if (column < 0 || column >= ColCount() || row < 0 || row >= RowCount()) return {};
    const std::optional<int> top = RowTop(row);
    if (!top) return {};
    const QRect rect(ColumnLeft(column), *top, ColWidth(column), RowHeight(row));
    // A body row scrolled under the fixed rows is out of view.
    if (row >= FFixedRows && rect.top() < FixedHeight()) return {};
    // A partly visible cell comes back whole, not cut to the viewport.
    return rect.intersects(viewport()->rect()) ? rect : QRect();
}

void TDrawGrid::Changed() {
    // Comes before the repaint because setRange pulls a scroll value beyond the new maximum back
    // into range, and TopRow reads that value.
    UpdateScrollBars();
    viewport()->update();
}

void TDrawGrid::UpdateScrollBars() {
    QScrollBar* vertical = verticalScrollBar();
    const int maxOffset = MaxRowOffset();
    vertical->setRange(0, maxOffset);
    // A page is the number of rows in view at the bottom end: 10 rows, one fixed and a greatest
    // offset of 5 give 4.
    vertical->setPageStep(std::max(1, RowCount() - FFixedRows - maxOffset));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, TotalWidth() - viewport()->width()));
    horizontal->setPageStep(std::max(1, viewport()->width()));
}

void TDrawGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// The vertical distance is in rows, not pixels, and the fixed rows must not move, so the viewport
// is repainted instead of shifted.
void TDrawGrid::scrollContentsBy(int, int) {
    viewport()->update();
}

void TDrawGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, FColor);
    const QColor fixedColor = palette().color(QPalette::Button);
    const QColor fixedLineColor = palette().color(QPalette::Dark);
    const int fixedHeight = FixedHeight();

    auto paintRow = [&](int row, int top) {
        const bool fixed = row < FFixedRows;
        const int height = RowHeight(row);
        const QColor lineColor = fixed ? fixedLineColor : BodyLineColor;
        for (int column = 0, left = ColumnLeft(0); column < ColCount(); ++column) {
            const int width = ColWidth(column);
            const QRect cell(left, top, width, height);
            if (left < area.width() && left + width > 0) {
                painter.save();
                // Intersecting keeps the body's clip below the fixed rows in force; the restore
                // after the cell painter also undoes any pen or font it set.
                painter.setClipRect(cell, Qt::IntersectClip);
                if (fixed) painter.fillRect(cell, fixedColor);
                if (FPainter) FPainter(painter, column, row, cell);
                painter.restore();
                // The line on the right is one pixel longer than the cell and so covers the
                // corner; the one below spans only the cell's width.
                painter.fillRect(QRect(left + width, top, GridLineWidth, height + GridLineWidth), lineColor);
                painter.fillRect(QRect(left, top + height, width, GridLineWidth), lineColor);
            }
            left += width + GridLineWidth;
        }
    };

    // The body first, clipped below the fixed rows, then the fixed rows over it.
    painter.save();
    painter.setClipRect(QRect(0, fixedHeight, area.width(), std::max(0, area.height() - fixedHeight)));
    // Stops at the first row that starts below the viewport, so the last row drawn may be cut off.
    for (int row = TopRow(), top = fixedHeight; row < RowCount() && top < area.height(); ++row) {
        paintRow(row, top);
        top += RowHeight(row) + GridLineWidth;
    }
    painter.restore();
    for (int row = 0, top = 0; row < std::min(FFixedRows, RowCount()); ++row) {
        paintRow(row, top);
        top += RowHeight(row) + GridLineWidth;
    }
}

bool TDrawGrid::MouseToCell(const QPoint& point, int& column, int& row) const {
    // Starting after the fixed rows leaves headings out. Cells out of view have empty rectangles
    // and match no point; column and row stay untouched when nothing is found.
    for (int r = FFixedRows; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (CellRect(c, r).contains(point)) {
                column = c;
                row = r;
                return true;
            }
    return false;
}

void TDrawGrid::mousePressEvent(QMouseEvent* event) {
    int column = -1;
    int row = -1;
    if (event->button() == Qt::LeftButton && MouseToCell(event->position().toPoint(), column, row))
        emit CellClicked(column, row);
    QAbstractScrollArea::mousePressEvent(event);
}
