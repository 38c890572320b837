/*
 * Lays out a character range of a rich edit's document in a rectangle given in device pixels, then
 * draws it, reports where it must be cut or returns its height. The rectangle is converted to
 * twips, a TRichLayout is built from the document for that one call, and the results are turned
 * back into pixels. Drawing and measuring share this conversion, so the same rectangle, range and
 * resolution give both the same cut. One process-wide lock covers this work and the replaceable
 * factory that creates the report's rich edits.
 */
#include "RTFEngine.h"

#include "RichEdit.h"
#include "RichLayout.h"
#include "RichTextFormat.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int TwipsPerInch = 1440;
// The text stands this far (twips) inside the rectangle's left edge.
constexpr int LeftInset = 45;

// The rectangle in twips, as device pixels at the resolution map to them.
struct TTwipsRect {
    int Left, Top, Right, Bottom;
    // Right and Bottom come from left plus width and top plus height, because QRect's own right()
    // and bottom() lie one pixel short. At 600 pixels per inch, a rectangle at 0 that is 600 wide
    // gives Left 45, Right 1440 and so a text width of 1395.
    TTwipsRect(QRect rect, QPoint resolution)
        : Left(rect.left() * TwipsPerInch / resolution.x() + LeftInset),
          Top(rect.top() * TwipsPerInch / resolution.y()),
          Right((rect.left() + rect.width()) * TwipsPerInch / resolution.x()),
          Bottom((rect.top() + rect.height()) * TwipsPerInch / resolution.y()) {}
    int Width() const { return std::max(0, Right - Left); }
    int Height() const { return std::max(0, Bottom - Top); }
};

int ToPixels(double twips, int pixelsPerInch) {
    // Rounds up so that the last partial pixel row still counts: at 600 per inch, 240 twips give
    // 100 and 241 give 101. The small subtraction keeps floating-point noise from pushing an exact
    // result up by one.
    return int(std::ceil(twips * pixelsPerInch / TwipsPerInch - 1e-6));
}

void DrawLaidOut(const TRichLayout& laid, TCanvas& canvas, QPoint resolution, QRect rect) {
    laid.Draw(canvas, QPointF(rect.left() + LeftInset * double(resolution.x()) / TwipsPerInch, rect.top()),
              resolution);
}

bool ValidResolution(QPoint resolution) {
    return resolution.x() > 0 && resolution.y() > 0;
}

bool IsLineBreak(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n' || c == u'\r';
}

// Callers hold the engine's lock while they use the returned reference.
TrpRichEditClass& RichEditClass() {
    static TrpRichEditClass richEditClass;
    return richEditClass;
}

} // namespace

// Recursive, so a thread that already holds it can still call the engine's methods.
std::recursive_mutex& TrpRTFEngine::Lock() {
    static std::recursive_mutex lock;
    return lock;
}

int TrpRTFEngine::FormatRange(TRichEditEx& richEdit, TCanvas* canvas, QPoint resolution, TrpCharRange range,
                              QRect rect) {
    std::lock_guard guard(Lock());
    if (!ValidResolution(resolution)) return range.First;
    const TTwipsRect twips(rect, resolution);
    const TRichLayout laid(richEdit.Document(), range.First, range.Last, twips.Width(), twips.Height());
    if (canvas) DrawLaidOut(laid, *canvas, resolution, rect);
    return laid.FirstNotFitting();
}

int TrpRTFEngine::DrawRange(TRichEditEx& richEdit, TCanvas& canvas, QPoint resolution, TrpCharRange range,
                            QRect rect) {
    return FormatRange(richEdit, &canvas, resolution, range, rect);
}

// For the range 0 to 99, a first left-over character of 100 means all fits, and lastChar stays
// 100. If it is 40, lastChar becomes 39, usedHeight is the full rectangle height, and the result
// tells whether character 39 is a line break.
bool TrpRTFEngine::MeasureRange(TRichEditEx& richEdit, QPoint resolution, int& lastChar, int& usedHeight,
                                QRect rect, TrpCharRange range) {
    std::lock_guard guard(Lock());
    if (!ValidResolution(resolution)) {
        lastChar = range.First - 1;
        usedHeight = rect.height();
        return false;
    }
    const TTwipsRect twips(rect, resolution);
    const TRichLayout laid(richEdit.Document(), range.First, range.Last, twips.Width(), twips.Height());
    lastChar = laid.FirstNotFitting();
    // Everything fits only when the first character left over lies beyond the range: one
    // that is the range's last character did not fit either.
    if (lastChar > range.Last) {
        usedHeight = ToPixels(laid.UsedHeight(), resolution.y());
        return true;
    }
    --lastChar;
    usedHeight = rect.height();
    const QString cut = richEdit.CharRange(lastChar, 2);
    return !cut.isEmpty() && IsLineBreak(cut[0]);
}

int TrpRTFEngine::CalcRangeHeight(TRichEditEx& richEdit, QPoint resolution, QRect rect, TrpCharRange range) {
    std::lock_guard guard(Lock());
    if (!ValidResolution(resolution)) return 0;
    const TTwipsRect twips(rect, resolution);
    // The huge height removes the vertical limit, so the rectangle's own height has no influence
    // on the result.
    const TRichLayout laid(richEdit.Document(), range.First, range.Last, twips.Width(), 1e12);
    return ToPixels(laid.UsedHeight(), resolution.y());
}

int TrpRTFEngine::CalcTallestLineHeight(TRichEditEx& richEdit, QPoint resolution, TrpCharRange range) {
    std::lock_guard guard(Lock());
    const QTextDocument& document = richEdit.Document();
    double largest = 0;
    QTextCharFormat tallest;
    for (QTextBlock block = document.findBlock(std::max(0, range.First));
         block.isValid() && block.position() <= range.Last; block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The first and last blocks can reach beyond the range, so fragments wholly outside it
            // are skipped.
            if (fragment.position() + fragment.length() <= range.First || fragment.position() > range.Last)
                continue;
            const double points = RichPointSize(fragment.charFormat());
            if (points > largest) {
                largest = points;
                tallest = fragment.charFormat();
            }
        }
    if (largest <= 0) return 0;
    const int size = int(std::lround(largest * resolution.y() / 72.0));
    QFont font = tallest.font();
    // A pixel size makes the descent come out in the same device pixels as size: 12 points at 600
    // per inch are 100 pixels, plus that font's descent. QFont needs a size above zero.
    font.setPixelSize(std::max(1, size));
    return size + int(std::lround(QFontMetricsF(font).descent()));
}

TColor TrpRTFEngine::SetSelectionBackColor(TRichEditEx& richEdit, TColor color, bool& autoColor) {
    std::lock_guard guard(Lock());
    autoColor = true;
    TTextAttributes98& attributes = richEdit.SelAttributes();
    TColor former = attributes.BackColor();
    // Without a background, a contrasting one stands in as the former colour: black behind white
    // text, otherwise white. A background of 0 counts as none too. autoColor turns false only
    // here, for text neither black nor white.
    if (former == clNoColor || former == 0) {
        const TColor text = attributes.Color() == clWindowText ? clBlack : attributes.Color();
        former = text == clWhite ? clBlack : clWhite;
        if (text != clWhite && text != clBlack) autoColor = false;
    }
    // Colours that are no plain RGB (system colours, no colour) leave the former background.
    attributes.SetBackColor((color & 0xFF000000) ? former : color);
    return former;
}

// An empty class brings back the plain TRichEditEx.
void SetReportRichEditClass(TrpRichEditClass richEditClass) {
    std::lock_guard guard(TrpRTFEngine::Lock());
    RichEditClass() = std::move(richEditClass);
}

TrpRichEditClass GetReportRichEditClass() {
    std::lock_guard guard(TrpRTFEngine::Lock());
    return RichEditClass();
}

std::unique_ptr<TRichEditEx> CreateReportRichEdit() {
    // Works on a copy, so the factory runs after the lock is released.
    const TrpRichEditClass richEditClass = GetReportRichEditClass();
    std::unique_ptr<TRichEditEx> richEdit = richEditClass ? richEditClass() : nullptr;
    return richEdit ? std::move(richEdit) : std::make_unique<TRichEditEx>();
}

std::unique_ptr<TRichEditEx> CreateHiddenReportRichEdit() {
    return CreateReportRichEdit();
}
