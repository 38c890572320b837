#pragma once
// Rich text laid out as a rich-edit control lays it out: paragraphs with their indents (left,
// right, first line), spacing before and after and between lines, tab stops with their kinds
// and leaders, list numbers and bullets, table rows with their cells side by side, and
// pictures at their size. Layout is done once in twips (1440 an inch, fonts unhinted), so that
// every device that draws the result breaks the lines at the same characters and places them
// alike; drawing scales the twips to the device's resolution, rounding each value once.
//
// Positions count characters as the rich-edit model's selection does: one a character, one a
// paragraph end. A table row that does not fit below what stands above it moves whole to the
// next area; only a row taller than a whole area is split, between lines of its cells. A
// picture taller than the space left moves on the same way.

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <vector>

class QTextCharFormat;
class QTextDocument;
class TCanvas;

// The size in points a format's text is laid out at (10 when the format names none).
double RichPointSize(const QTextCharFormat& format);

class TRichLayout {
public:
    // Lays out the characters first to last (both included) of the document in an area width
    // twips wide and height twips high.
    TRichLayout(const QTextDocument& document, int first, int last, double width, double height);
    // Lays out the whole document, its last paragraph (perhaps empty) included, in a column
    // width twips wide, as an editor shows it.
    TRichLayout(const QTextDocument& document, double width);
    ~TRichLayout();
    TRichLayout(const TRichLayout&) = delete;
    TRichLayout& operator=(const TRichLayout&) = delete;

    // The first character that did not fit; last + 1 when everything did.
    int FirstNotFitting() const;
    // The height the laid-out part needs, in twips (at most the area's height).
    double UsedHeight() const;
    // How many lines (of text or pictures) were placed.
    int LineCount() const;
    // Draws what was laid out with the area's top-left corner at origin (device pixels), at a
    // resolution in pixels an inch (x and y). Text marked hidden is not drawn.
    void Draw(TCanvas& canvas, QPointF origin, QPoint resolution) const;
    // The same, drawing only the lines that reach into visible (device pixels).
    void Draw(TCanvas& canvas, QPointF origin, QPoint resolution, const QRectF& visible) const;

    // For an editor over the layout; places in twips from the area's top-left corner.
    // A line: its first character, how many it shows (its paragraph end not counted), its box
    // (the column's width, the height the spacing gives it), where its text begins and its
    // baseline.
    struct TLineSpan {
        int First = 0;
        int Length = 0;
        QRectF Box;
        double TextLeft = 0;
        double Baseline = 0;
    };
    std::vector<TLineSpan> Lines() const;
    // The position nearest to point, in the line that holds it or the nearest line; with
    // exact, -1 unless the point is on a line's text.
    int PositionAt(QPointF point, bool exact = false) const;
    // The caret at a position: its left, and top and height of its line (empty when the
    // position was not laid out). A position at a wrapped line's end stands at the next line's start.
    QRectF CaretRect(int position) const;
    // The boxes that show the characters from to to - 1 as selected, one a line.
    std::vector<QRectF> RangeRects(int from, int to) const;

    struct TData;

private:
    std::unique_ptr<TData> FData;
};
