#pragma once
// The report's rich-text engine: lays a range of a rich-edit model's characters out in a
// rectangle of a device, answers how much fitted and how high it stands, and draws it line by
// line through a canvas's text output (so that it reaches the printer, a PDF, a picture and the
// screen's recorder alike).
//
// Positions count characters as the model's selection does: one a character, one a paragraph
// end. Layout is done once in twips (1440 an inch, fonts unhinted) and then scaled to the
// device, so that every resolution breaks the lines at the same characters. One lock serialises
// every function of the engine, so that a background print and the screen never interleave.
//
// The report's rich-edit class: the factory that makes the models the report measures and
// draws with (tests may replace it).

#include "Canvas.h"

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <mutex>

class TRichEditEx;

// A range of characters, first and last included.
struct TrpCharRange {
    int First = 0;
    int Last = -1;
};

class TrpRTFEngine {
public:
    // Lays the range out in rect (device pixels at resolution, pixels an inch x and y) and,
    // with canvas, draws it there. Answers the first character that did not fit; Last + 1 when
    // the whole range fitted.
    static int FormatRange(TRichEditEx& richEdit, TCanvas* canvas, QPoint resolution, TrpCharRange range,
                           QRect rect);
    static int DrawRange(TRichEditEx& richEdit, TCanvas& canvas, QPoint resolution, TrpCharRange range, QRect rect);
    // How much of the range fits rect. When all of it fits: lastChar is FormatRange's answer
    // (beyond the range), usedHeight the height the range needs, and the answer True. When it is
    // cut: lastChar is the last character that fits (First - 1 when none does), usedHeight the
    // rectangle's height, and the answer True only when the cut falls at a line break.
    static bool MeasureRange(TRichEditEx& richEdit, QPoint resolution, int& lastChar, int& usedHeight, QRect rect,
                             TrpCharRange range);
    // The height in device pixels that the range needs at the rectangle's width.
    static int CalcRangeHeight(TRichEditEx& richEdit, QPoint resolution, QRect rect, TrpCharRange range);
    // The height of the range's largest font (its size plus its descent) in device pixels.
    static int CalcTallestLineHeight(TRichEditEx& richEdit, QPoint resolution, TrpCharRange range);
    // The highlight of a text search: sets the selection's background and answers the former
    // one (for no background: black behind white text, else white). autoColor turns False
    // when that former background was guessed for text neither white nor black.
    static TColor SetSelectionBackColor(TRichEditEx& richEdit, TColor color, bool& autoColor);

    // The engine's lock.
    static std::recursive_mutex& Lock();
};

// Makes the rich-edit models of the report.
using TrpRichEditClass = std::function<std::unique_ptr<TRichEditEx>()>;
// An empty class sets back the plain model.
void SetReportRichEditClass(TrpRichEditClass richEditClass);
TrpRichEditClass GetReportRichEditClass();
std::unique_ptr<TRichEditEx> CreateReportRichEdit();
// The model has no window: a hidden one is the same model.
std::unique_ptr<TRichEditEx> CreateHiddenReportRichEdit();
