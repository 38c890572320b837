#pragma once
// A grid whose cells its owner paints: columns of given widths, rows of given heights, fixed
// rows on top that stay in place when the grid scrolls, a one-pixel line after every column
// and row, and scroll bars when the cells do not fit (vertically by whole rows, horizontally
// by pixels). The grid fills its fixed cells with the button colour and the rest of its area
// with its own colour, then hands every visible cell to the cell painter.

#include <QAbstractScrollArea>
#include <QColor>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class TDrawGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int GridLineWidth = 1;

    // Paints one cell; rect is the cell's area in the viewport, without its lines.
    using TCellPainter = std::function<void(QPainter& painter, int column, int row, const QRect& rect)>;

    explicit TDrawGrid(QWidget* parent = nullptr);

    int ColCount() const { return static_cast<int>(FColWidths.size()); }
    // New columns take the default width.
    void SetColCount(int count);
    int ColWidth(int column) const;
    void SetColWidth(int column, int width);

    int RowCount() const { return static_cast<int>(FRowHeights.size()); }
    // New rows take the default row height; rows that stay keep theirs.
    void SetRowCount(int count);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int height);
    void SetDefaultRowHeight(int height);

    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int count);

    // The background of the cells that are not fixed and of the area beyond them.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);

    void SetCellPainter(TCellPainter painter) { FPainter = std::move(painter); }

    // The first row shown below the fixed rows.
    int TopRow() const;

    // A cell's area in the viewport; an empty rectangle when the cell is out of view.
    QRect CellRect(int column, int row) const;
    // The width and height all cells and lines take.
    int TotalWidth() const;
    int TotalHeight() const;

    QSize sizeHint() const override;

    // The cell under a point of the viewport; false where there is none (lines, beyond the
    // cells, the fixed rows).
    bool MouseToCell(const QPoint& point, int& column, int& row) const;

signals:
    // A click on a cell that is not fixed.
    void CellClicked(int column, int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Changed();
    void UpdateScrollBars();
    int FixedHeight() const;
    // The greatest row offset below the fixed rows at which the last row is still in view.
    int MaxRowOffset() const;
    int ColumnLeft(int column) const;
    // Top of a row in the viewport; none while it is scrolled out above.
    std::optional<int> RowTop(int row) const;

    std::vector<int> FColWidths;
    std::vector<int> FRowHeights;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FFixedRows = 1;
    QColor FColor = Qt::white;
    TCellPainter FPainter;
};
