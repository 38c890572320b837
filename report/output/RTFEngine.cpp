#include "RTFEngine.h"

#include "RichEdit.h"
#include "RichTextFormat.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int TwipsPerInch = 1440;
// The text stands this far (twips) inside the rectangle's left edge.
constexpr int LeftInset = 45;
// The size in points of a laid-out format, kept for drawing at the device's resolution.
constexpr int PointSizeProperty = QTextFormat::UserProperty + 100;

// The rectangle in twips, as device pixels at the resolution map to them.
struct TTwipsRect {
    int Left, Top, Right, Bottom;
    TTwipsRect(QRect rect, QPoint resolution)
        : Left(rect.left() * TwipsPerInch / resolution.x() + LeftInset),
          Top(rect.top() * TwipsPerInch / resolution.y()),
          Right((rect.left() + rect.width()) * TwipsPerInch / resolution.x()),
          Bottom((rect.top() + rect.height()) * TwipsPerInch / resolution.y()) {}
    int Width() const { return std::max(0, Right - Left); }
    int Height() const { return std::max(0, Bottom - Top); }
};

double PointSizeOf(const QTextCharFormat& format) {
    const double points = format.fontPointSize();
    if (points > 0) return points;
    const double fallback = format.font().pointSizeF();
    return fallback > 0 ? fallback : 10.0;
}

// The font of a format at 1440 pixels an inch, unhinted, so that its advances scale to every
// device alike.
QFont TwipsFont(const QTextCharFormat& format) {
    QFont font = format.font();
    font.setPixelSize(std::max(1, int(std::lround(PointSizeOf(format) * TwipsPerInch / 72.0))));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

Qt::Alignment AlignmentOf(const QTextBlockFormat& format) {
    const Qt::Alignment a = format.alignment();
    if (a & Qt::AlignJustify) return Qt::AlignJustify;
    if (a & Qt::AlignHCenter) return Qt::AlignHCenter;
    if (a & Qt::AlignRight) return Qt::AlignRight;
    return Qt::AlignLeft;
}

struct TLine {
    int Layout;
    int Index;
};

// A range laid out from its first character down a rectangle of twips.
struct TLaidOut {
    std::vector<std::unique_ptr<QTextLayout>> Layouts;
    std::vector<TLine> Lines;
    int FirstNotFitting = 0;
    double UsedTwips = 0;
};

TLaidOut LayOut(const QTextDocument& document, TrpCharRange range, double width, double height) {
    TLaidOut out;
    out.FirstNotFitting = range.Last + 1;
    range.First = std::max(0, range.First);
    range.Last = std::min(range.Last, document.characterCount() - 2);
    double y = 0;
    bool full = false;
    for (QTextBlock block = document.findBlock(range.First); !full && block.isValid() && block.position() <= range.Last;
         block = block.next()) {
        const int offset = std::max(0, range.First - block.position());
        const QString text = block.text().mid(offset);
        auto layout = std::make_unique<QTextLayout>(text, TwipsFont(block.charFormat()));
        QList<QTextLayout::FormatRange> formats;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(0, fragment.position() - block.position() - offset);
            const int end = fragment.position() - block.position() - offset + fragment.length();
            if (end <= start) continue;
            QTextCharFormat format = fragment.charFormat();
            const double points = PointSizeOf(format);
            format.setFont(TwipsFont(format));
            format.clearProperty(QTextFormat::FontPointSize);
            format.setProperty(PointSizeProperty, points);
            formats.append(QTextLayout::FormatRange{start, end - start, format});
        }
        layout->setFormats(formats);
        QTextOption option(AlignmentOf(block.blockFormat()));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        const int layoutIndex = int(out.Layouts.size());
        const int base = block.position() + offset;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            const int first = base + line.textStart();
            if (first > range.Last) {
                full = true;
                break;
            }
            if (y + line.height() > height) {
                out.FirstNotFitting = first;
                full = true;
                break;
            }
            line.setPosition(QPointF(0, y));
            y += line.height();
            out.Lines.push_back(TLine{layoutIndex, line.lineNumber()});
        }
        layout->endLayout();
        out.Layouts.push_back(std::move(layout));
    }
    out.UsedTwips = y;
    return out;
}

int ToPixels(double twips, int pixelsPerInch) {
    return int(std::ceil(twips * pixelsPerInch / TwipsPerInch - 1e-6));
}

TColor TextColorOf(const QTextCharFormat& format) {
    if (format.foreground().style() == Qt::NoBrush) return clBlack;
    return QColorToColor(format.foreground().color());
}

void DrawLaidOut(const TLaidOut& laid, TCanvas& canvas, QPoint resolution, QRect rect) {
    const double sx = double(resolution.x()) / TwipsPerInch;
    const double sy = double(resolution.y()) / TwipsPerInch;
    const double left = rect.left() + LeftInset * sx;
    const double top = rect.top();
    const TCanvasBrush savedBrush = canvas.Brush();
    const TCanvasFont savedFont = canvas.Font();
    for (const TLine& l : laid.Lines) {
        const QTextLayout& layout = *laid.Layouts[size_t(l.Layout)];
        const QTextLine line = layout.lineAt(l.Index);
        const QString& text = layout.text();
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        const double lineTop = top + line.y() * sy;
        const double lineBottom = top + (line.y() + line.height()) * sy;
        const double baseline = top + (line.y() + line.ascent()) * sy;
        for (const QTextLayout::FormatRange& range : layout.formats()) {
            const int start = std::max(range.start, lineStart);
            const int end = std::min(range.start + range.length, lineEnd);
            if (start >= end || range.format.boolProperty(RichProp::Hidden)) continue;
            if (range.format.hasProperty(QTextFormat::BackgroundBrush) &&
                range.format.background().style() != Qt::NoBrush) {
                canvas.SetBrush(TCanvasBrush{QColorToColor(range.format.background().color()), bsSolid});
                canvas.FillRect(int(std::lround(left + line.cursorToX(start) * sx)), int(std::lround(lineTop)),
                                int(std::lround(left + line.cursorToX(end) * sx)), int(std::lround(lineBottom)));
            }
            TCanvasFont font;
            const QFont qfont = range.format.font();
            font.Name = qfont.family();
            const double points = range.format.property(PointSizeProperty).toDouble();
            font.Height = std::max(1, int(std::lround(points * resolution.y() / 72.0)));
            font.Bold = qfont.weight() >= QFont::DemiBold;
            font.Italic = qfont.italic();
            font.Underline = qfont.underline() || range.format.underlineStyle() != QTextCharFormat::NoUnderline;
            font.StrikeOut = qfont.strikeOut();
            font.Color = TextColorOf(range.format);
            canvas.SetFont(font);
            QFont deviceFont(font.Name);
            deviceFont.setPixelSize(font.Height);
            deviceFont.setBold(font.Bold);
            deviceFont.setItalic(font.Italic);
            const int y = int(std::lround(baseline - QFontMetricsF(deviceFont).ascent()));
            // Word by word, each at its place in the line: justified and tabbed lines keep
            // their spacing whatever the device's own advances.
            for (int i = start; i < end;) {
                while (i < end && text[i].isSpace()) ++i;
                int j = i;
                while (j < end && !text[j].isSpace()) ++j;
                if (j > i)
                    canvas.TextOut(int(std::lround(left + line.cursorToX(i) * sx)), y, text.mid(i, j - i));
                i = j;
            }
        }
    }
    canvas.SetBrush(savedBrush);
    canvas.SetFont(savedFont);
}

bool ValidResolution(QPoint resolution) {
    return resolution.x() > 0 && resolution.y() > 0;
}

bool IsLineBreak(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n' || c == u'\r';
}

TrpRichEditClass& RichEditClass() {
    static TrpRichEditClass richEditClass;
    return richEditClass;
}

} // namespace

std::recursive_mutex& TrpRTFEngine::Lock() {
    static std::recursive_mutex lock;
    return lock;
}

int TrpRTFEngine::FormatRange(TRichEditEx& richEdit, TCanvas* canvas, QPoint resolution, TrpCharRange range,
                              QRect rect) {
    std::lock_guard guard(Lock());
    if (!ValidResolution(resolution)) return range.First;
    const TTwipsRect twips(rect, resolution);
    const TLaidOut laid = LayOut(richEdit.Document(), range, twips.Width(), twips.Height());
    if (canvas) DrawLaidOut(laid, *canvas, resolution, rect);
    return laid.FirstNotFitting;
}

int TrpRTFEngine::DrawRange(TRichEditEx& richEdit, TCanvas& canvas, QPoint resolution, TrpCharRange range,
                            QRect rect) {
    return FormatRange(richEdit, &canvas, resolution, range, rect);
}

bool TrpRTFEngine::MeasureRange(TRichEditEx& richEdit, QPoint resolution, int& lastChar, int& usedHeight,
                                QRect rect, TrpCharRange range) {
    std::lock_guard guard(Lock());
    if (!ValidResolution(resolution)) {
        lastChar = range.First - 1;
        usedHeight = rect.height();
        return false;
    }
    const TTwipsRect twips(rect, resolution);
    const TLaidOut laid = LayOut(richEdit.Document(), range, twips.Width(), twips.Height());
    lastChar = laid.FirstNotFitting;
    // Everything fits only when the first character left over lies beyond the range: one
    // that is the range's last character did not fit either.
    if (lastChar > range.Last) {
        usedHeight = ToPixels(laid.UsedTwips, resolution.y());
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
    const TLaidOut laid = LayOut(richEdit.Document(), range, twips.Width(), 1e12);
    return ToPixels(laid.UsedTwips, resolution.y());
}

int TrpRTFEngine::CalcTallestLineHeight(TRichEditEx& richEdit, QPoint resolution, TrpCharRange range) {
    std::lock_guard guard(Lock());
    const QTextDocument& document = richEdit.Document();
    double largest = 0;
    QTextCharFormat tallest;
    for (QTextBlock block = document.findBlock(std::max(0, range.First)); block.isValid() && block.position() <= range.Last;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= range.First || fragment.position() > range.Last) continue;
            const double points = PointSizeOf(fragment.charFormat());
            if (points > largest) {
                largest = points;
                tallest = fragment.charFormat();
            }
        }
    if (largest <= 0) return 0;
    const int size = int(std::lround(largest * resolution.y() / 72.0));
    QFont font = tallest.font();
    font.setPixelSize(std::max(1, size));
    return size + int(std::lround(QFontMetricsF(font).descent()));
}

TColor TrpRTFEngine::SetSelectionBackColor(TRichEditEx& richEdit, TColor color, bool& autoColor) {
    std::lock_guard guard(Lock());
    autoColor = true;
    TTextAttributes98& attributes = richEdit.SelAttributes();
    TColor former = attributes.BackColor();
    if (former == clNoColor || former == 0) {
        const TColor text = attributes.Color() == clWindowText ? clBlack : attributes.Color();
        former = text == clWhite ? clBlack : clWhite;
        if (text != clWhite && text != clBlack) autoColor = false;
    }
    // Colours that are no plain RGB (system colours, no colour) leave the former background.
    attributes.SetBackColor((color & 0xFF000000) ? former : color);
    return former;
}

void SetReportRichEditClass(TrpRichEditClass richEditClass) {
    std::lock_guard guard(TrpRTFEngine::Lock());
    RichEditClass() = std::move(richEditClass);
}

TrpRichEditClass GetReportRichEditClass() {
    std::lock_guard guard(TrpRTFEngine::Lock());
    return RichEditClass();
}

std::unique_ptr<TRichEditEx> CreateReportRichEdit() {
    const TrpRichEditClass richEditClass = GetReportRichEditClass();
    std::unique_ptr<TRichEditEx> richEdit = richEditClass ? richEditClass() : nullptr;
    return richEdit ? std::move(richEdit) : std::make_unique<TRichEditEx>();
}

std::unique_ptr<TRichEditEx> CreateHiddenReportRichEdit() {
    return CreateReportRichEdit();
}
