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

    struct TData;

private:
    std::unique_ptr<TData> FData;
};
