#include "RichLayout.h"

#include "Canvas.h"
#include "RichTextFormat.h"
#include "RtfPicture.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr double LayoutTwipsPerInch = 1440;
// The size in points of a laid-out format, kept for drawing at the device's resolution.
constexpr int LayoutPointSize = QTextFormat::UserProperty + 100;
// A column never gets narrower than this (twips), so that every line holds a character.
constexpr double LayoutMinWidth = 15;
// The most default tab stops a line gets.
constexpr int LayoutMaxDefaultTabs = 400;
// How many characters of a paragraph are laid out at once, at first: an area takes the lines it
// has room for from a window of the paragraph's text, not from all that is left of it, so that
// a paragraph over many pages costs each page its own lines only. A window too small for one
// whole line grows.
constexpr int LayoutWindow = 4096;
// A window ends after this many of its characters' worth of tabs, at the latest: the text
// layout measures what follows each tab to the end of its text, so that a window's cost grows
// with its tabs times its length.
constexpr int LayoutCharsPerTab = 32;
// What stands for a picture in a layout's text: a character of the primary fonts that lines may
// break before and after (the object character itself has no width outside a document).
constexpr QChar LayoutPictureMark(0x263A);

// The font of a format at 1440 pixels an inch, unhinted, so that its advances scale to every
// device alike.
QFont LayoutTwipsFont(const QTextCharFormat& format) {
    QFont font = format.font();
    font.setPixelSize(std::max(1, int(std::lround(RichPointSize(format) * LayoutTwipsPerInch / 72.0))));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

QTextCharFormat LayoutFormat(QTextCharFormat format) {
    const double points = RichPointSize(format);
    format.setFont(LayoutTwipsFont(format));
    format.clearProperty(QTextFormat::FontPointSize);
    format.setProperty(LayoutPointSize, points);
    return format;
}

Qt::Alignment LayoutAlignmentOf(const QTextBlockFormat& format) {
    const Qt::Alignment a = format.alignment();
    if (a & Qt::AlignJustify) return Qt::AlignJustify;
    if (a & Qt::AlignHCenter) return Qt::AlignHCenter;
    if (a & Qt::AlignRight) return Qt::AlignRight;
    return Qt::AlignLeft;
}

bool IsLayoutPicture(const QTextCharFormat& format) {
    return format.hasProperty(RichProp::ObjectGroup) && format.hasProperty(RichProp::PictureKind);
}

// The number or bullet that stands before a list item's text; empty for other paragraphs.
QString LayoutListText(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    if (format.hasProperty(RichProp::ListText)) return format.stringProperty(RichProp::ListText);
    const QTextList* list = block.textList();
    if (!list || format.intProperty(RichProp::Numbering) == nbNone) return {};
    if (format.intProperty(RichProp::Numbering) == nbBullets) return QStringLiteral("\u2022\t");
    QString text = list->itemText(block);
    const int start =
        format.hasProperty(RichProp::NumberingStart) ? format.intProperty(RichProp::NumberingStart) : 1;
    // Qt counts from 1: the start number shifts the item's number.
    if (start != 1 && format.intProperty(RichProp::Numbering) == nbNumbers)
        text = QString::number(list->itemNumber(block) + start) + QLatin1Char('.');
    return text + QLatin1Char('\t');
}

} // namespace

double RichPointSize(const QTextCharFormat& format) {
    const double points = format.fontPointSize();
    if (points > 0) return points;
    const double fallback = format.font().pointSizeF();
    return fallback > 0 ? fallback : 10.0;
}

// ---- Layout data

struct TRichLayout::TData {
    // A picture in a layout's text: the index of its mark, its size in twips, its RTF group
    // (none for an object that is no picture: it stands as a mark of no size).
    struct TPicture {
        int Index = 0;
        double Width = 0, Height = 0;
        QByteArray Group;
        int Mark = 0; // its mark's format, in the text's Marks
    };
    struct TText {
        std::unique_ptr<QTextLayout> Layout;
        // The model position of the layout's first character after the prefix (a list text).
        int Base = 0;
        int Prefix = 0;
        // The tab stops (absolute twips) for the leaders.
        std::vector<TTabStop> Stops;
        std::vector<TPicture> Pictures; // in the order of their marks
        // The formats of the pictures' marks, and the advance of each as the layout shapes it
        // (measured when first asked for; NaN until then).
        std::vector<QTextCharFormat> Marks;
        mutable std::vector<double> MarkAdvances;
        // No character of the text runs right to left: its lines stand in the text's order.
        bool LeftToRight = true;
        // The first picture at or after index.
        std::vector<TPicture>::const_iterator PictureFrom(int index) const {
            return std::lower_bound(Pictures.begin(), Pictures.end(), index,
                                    [](const TPicture& p, int i) { return p.Index < i; });
        }
        bool IsPicture(int index) const {
            const auto p = PictureFrom(index);
            return p != Pictures.end() && p->Index == index;
        }
    };
    struct TLine {
        int Text = 0; // index into Texts
        int Line = 0;
        // The line's box (twips): from the column's left to its right, as tall as the spacing
        // makes the line.
        QRectF Box;
    };
    struct TCellBox {
        QRectF Rect; // twips
        int Borders = 0;
        std::optional<QRgb> Shading;
    };

    const QTextDocument& Document;
    int First, Last;
    double Width, Height;
    std::vector<TText> Texts;
    std::vector<TLine> Lines;
    std::vector<TCellBox> Boxes;
    int FirstNotFitting;
    double Used = 0;
    bool Full = false;
    // The whole document, its last paragraph (perhaps empty) included, as an editor shows it.
    bool Whole = false;

    TData(const QTextDocument& document, int first, int last, double width, double height)
        : Document(document), First(first), Last(last), Width(width), Height(height),
          FirstNotFitting(last + 1) {}

    void Run();
    // Lays the block out from offset in the column; y moves down. False when the area is full
    // (FirstNotFitting then says where it stopped, unless the range ended).
    bool Paragraph(const QTextBlock& block, int offset, double columnLeft, double columnRight, double& y,
                   bool anythingAbove);
    // Lays the table row that begins at block out (cells placed by keys from columnLeft);
    // answers the block after it.
    QTextBlock Row(QTextBlock block, int offset, double& y, const TTableKeys& keys, double columnLeft);
    std::vector<TTabStop> TabsFor(const QTextBlockFormat& format, double columnLeft, double columnWidth,
                                  double lineLeft, bool firstLine) const;
    TLineSpan Span(const TLine& line) const;
    void Stop(int position) {
        FirstNotFitting = std::min(FirstNotFitting, position);
        Full = true;
    }
    void DrawText(const TText& text, int lineIndex, TCanvas& canvas, QPointF origin, QPointF scale,
                  QPoint resolution) const;
    // The advance of a picture's mark in the text's layout (twips).
    static double MarkAdvance(const TText& text, int mark);
};

double TRichLayout::TData::MarkAdvance(const TText& laid, int mark) {
    double& advance = laid.MarkAdvances[size_t(mark)];
    if (std::isnan(advance)) {
        // The mark alone, shaped as the layout shapes it: with the layout's font and options,
        // in a line that nothing cuts off.
        QTextLayout alone(QString(LayoutPictureMark), laid.Layout->font());
        alone.setFormats({QTextLayout::FormatRange{0, 1, laid.Marks[size_t(mark)]}});
        QTextOption option = laid.Layout->textOption();
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft);
        option.setTabs({});
        alone.setTextOption(option);
        alone.beginLayout();
        const QTextLine line = alone.createLine();
        alone.endLayout();
        advance = line.isValid() ? line.cursorToX(1) - line.cursorToX(0) : 0;
    }
    return advance;
}

std::vector<TTabStop> TRichLayout::TData::TabsFor(const QTextBlockFormat& format, double columnLeft,
                                                  double columnWidth, double lineLeft, bool firstLine) const {
    std::vector<TTabStop> stops = DecodeTabStops(format.stringProperty(RichProp::TabStops));
    std::sort(stops.begin(), stops.end(),
              [](const TTabStop& a, const TTabStop& b) { return a.Position < b.Position; });
    // A hanging indent stops the first line's first tab at the left indent.
    const int left = format.intProperty(RichProp::LeftIndent);
    if (firstLine && format.intProperty(RichProp::FirstIndent) < 0 &&
        std::none_of(stops.begin(), stops.end(), [left](const TTabStop& s) { return s.Position == left; })) {
        stops.push_back(TTabStop{left, TTabStop::Left, TTabStop::None});
        std::sort(stops.begin(), stops.end(),
                  [](const TTabStop& a, const TTabStop& b) { return a.Position < b.Position; });
    }
    const int step = format.hasProperty(RichProp::DefaultTab)
                         ? std::max(1, format.intProperty(RichProp::DefaultTab))
                         : 720;
    const double lineStart = lineLeft - columnLeft;
    double from = std::max(stops.empty() ? 0.0 : double(stops.back().Position), lineStart);
    int k = int(std::floor(from / step)) + 1;
    for (int n = 0; n < LayoutMaxDefaultTabs && double(k) * step <= columnWidth + step; ++n, ++k)
        stops.push_back(TTabStop{k * step, TTabStop::Left, TTabStop::None});
    return stops;
}

bool TRichLayout::TData::Paragraph(const QTextBlock& block, int offset, double columnLeft, double columnRight,
                                   double& y, bool anythingAbove) {
    const QTextBlockFormat bf = block.blockFormat();
    const bool start = offset == 0;
    const double left = bf.intProperty(RichProp::LeftIndent);
    const double right = bf.intProperty(RichProp::RightIndent);
    const double firstIndent = bf.intProperty(RichProp::FirstIndent);
    const int spacing = bf.intProperty(RichProp::LineSpacing);
    const bool multiple = bf.boolProperty(RichProp::LineMultiple);
    const Qt::Alignment alignment = LayoutAlignmentOf(bf);
    if (start) y += bf.intProperty(RichProp::SpaceBefore);
    const QString blockText = block.text();
    const int blockPosition = block.position();
    // The formats of the block's fragments, with their places in the block's text.
    struct TPiece {
        int Start, End;
        QTextCharFormat Format;
    };
    std::vector<TPiece> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        pieces.push_back(TPiece{fragment.position() - blockPosition,
                                fragment.position() - blockPosition + fragment.length(),
                                fragment.charFormat()});
    }
    bool firstLine = start;
    bool placed = false;
    const double columnWidth = columnRight - columnLeft;
    // The lines' height as the paragraph's spacing makes it.
    const auto lineHeight = [&](double natural) {
        if (spacing == 0) return natural;
        if (multiple) return natural * std::max(spacing, 1) / 240.0;
        return spacing > 0 ? std::max(natural, double(spacing)) : double(-spacing);
    };
    int index = offset;
    const int lastIndex = int(blockText.size());
    // An empty paragraph still has its one line.
    bool emptyLine = start && blockText.isEmpty();
    int window = LayoutWindow, windowTabs = LayoutWindow / LayoutCharsPerTab;
    while (index < lastIndex || std::exchange(emptyLine, false)) {
        if (blockPosition + index > Last) {
            Full = true;
            return false;
        }
        // The text to the paragraph's end, or a window of it, in one layout; a first line whose
        // indent differs from the others' gets a layout of its own when it holds tabs (they
        // count from the line's start). Pictures stand in the text as characters as wide as
        // they are. Where a window ends before the paragraph, the line that reaches its end is
        // not known yet: the next layout begins with it.
        int end = lastIndex - index > window ? index + window : lastIndex;
        for (int k = index, tabs = 0; k < end; ++k)
            if (blockText[k] == QLatin1Char('\t') && ++tabs > windowTabs) end = k;
        const bool cut = end < lastIndex;
        const QString prefix = firstLine && start ? LayoutListText(block) : QString();
        QString text = prefix + blockText.mid(index, end - index);
        const bool separateFirst = firstLine && firstIndent != 0 && text.contains(QLatin1Char('\t'));
        TText laid;
        laid.Base = blockPosition + index;
        laid.Prefix = int(prefix.size());
        const QTextCharFormat startFormat = pieces.empty() ? block.charFormat() : pieces.front().Format;
        QList<QTextLayout::FormatRange> formats;
        if (!prefix.isEmpty())
            formats.append(QTextLayout::FormatRange{0, laid.Prefix, LayoutFormat(ListNumberFormat(block))});
        for (const TPiece& piece : pieces) {
            int from = std::max(piece.Start, index);
            const int to = std::min(piece.End, end);
            if (to <= from) continue;
            const QTextCharFormat format = LayoutFormat(piece.Format);
            if (!QStringView(blockText).mid(from, to - from).contains(QChar::ObjectReplacementCharacter)) {
                formats.append(QTextLayout::FormatRange{from - index + laid.Prefix, to - from, format});
                continue;
            }
            // Each picture character becomes a mark that the line breaker may break before and
            // after, spaced out to the picture's width; an object that is no picture, a mark of
            // no width (the object character itself has no size outside a document).
            const bool picture = IsLayoutPicture(piece.Format);
            const double width = picture ? piece.Format.intProperty(RichProp::PictureWidth) : 0;
            const double height = picture ? piece.Format.intProperty(RichProp::PictureHeight) : 0;
            QFont unspaced = format.font();
            unspaced.setLetterSpacing(QFont::AbsoluteSpacing, 0);
            QTextCharFormat mark = format;
            mark.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            mark.setFontLetterSpacing(width - QFontMetricsF(unspaced).horizontalAdvance(LayoutPictureMark));
            const QByteArray group = picture ? piece.Format.property(RichProp::ObjectGroup).toByteArray() : QByteArray();
            const int markIndex = int(laid.Marks.size());
            laid.Marks.push_back(mark);
            for (; from < to; ++from) {
                const int at = from - index + laid.Prefix;
                if (blockText[from] != QChar::ObjectReplacementCharacter) {
                    formats.append(QTextLayout::FormatRange{at, 1, format});
                    continue;
                }
                text[at] = LayoutPictureMark;
                formats.append(QTextLayout::FormatRange{at, 1, mark});
                laid.Pictures.push_back(TPicture{at, width, height, group, markIndex});
            }
        }
        laid.MarkAdvances.assign(laid.Marks.size(), std::numeric_limits<double>::quiet_NaN());
        if (!laid.Pictures.empty())
            laid.LeftToRight = std::none_of(text.begin(), text.end(), [](QChar c) {
                const QChar::Direction d = c.direction();
                return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN || d == QChar::DirRLE ||
                       d == QChar::DirRLO || d == QChar::DirRLI;
            });
        laid.Layout = std::make_unique<QTextLayout>(text, LayoutTwipsFont(startFormat));
        laid.Layout->setFormats(formats);
        const double lineLeftFirst = columnLeft + left + (firstLine ? firstIndent : 0);
        const double lineLeftRest = columnLeft + left;
        const double tabLeft = firstLine ? lineLeftFirst : lineLeftRest;
        laid.Stops = TabsFor(bf, columnLeft, columnWidth, tabLeft, firstLine);
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QList<QTextOption::Tab> tabs;
        for (const TTabStop& stop : laid.Stops) {
            const double at = columnLeft + stop.Position - tabLeft;
            if (at <= 0) continue;
            switch (stop.Kind) {
            case TTabStop::Right:
                tabs.append(QTextOption::Tab(at, QTextOption::RightTab));
                break;
            case TTabStop::Center:
                tabs.append(QTextOption::Tab(at, QTextOption::CenterTab));
                break;
            case TTabStop::Decimal:
                tabs.append(QTextOption::Tab(at, QTextOption::DelimiterTab, QLatin1Char('.')));
                break;
            default:
                tabs.append(QTextOption::Tab(at, QTextOption::LeftTab));
                break;
            }
        }
        for (TTabStop& stop : laid.Stops)
            stop.Position += int(std::lround(columnLeft));
        option.setTabs(tabs);
        laid.Layout->setTextOption(option);
        const int textIndex = int(Texts.size());
        int consumed = end - index;
        bool grow = false;
        laid.Layout->beginLayout();
        for (QTextLine line = laid.Layout->createLine(); line.isValid(); line = laid.Layout->createLine()) {
            const double lineLeft = firstLine ? lineLeftFirst : lineLeftRest;
            line.setLineWidth(std::max(LayoutMinWidth, columnRight - right - lineLeft));
            const int firstChar = laid.Base + std::max(0, line.textStart() - laid.Prefix);
            if (firstChar > Last && placed) {
                laid.Layout->endLayout();
                Texts.push_back(std::move(laid));
                Full = true;
                return false;
            }
            if (cut && line.textStart() + line.textLength() >= text.size()) {
                // The line reaches the window's end: laid out again from its start, with what
                // follows; a window that holds not one whole line grows.
                grow = line.lineNumber() == 0;
                consumed = std::max(0, line.textStart() - laid.Prefix);
                break;
            }
            // A picture stands on the baseline and makes its line as tall as it needs.
            double pictureHeight = 0;
            for (auto p = laid.PictureFrom(line.textStart());
                 p != laid.Pictures.end() && p->Index < line.textStart() + line.textLength(); ++p)
                pictureHeight = std::max(pictureHeight, p->Height);
            const double height =
                lineHeight(line.height() + std::max(0.0, pictureHeight - line.ascent()));
            // Alone in an area, a line of pictures stands there whatever its height.
            if (y + height > Height && !(pictureHeight > 0 && !placed && !anythingAbove)) {
                laid.Layout->endLayout();
                Texts.push_back(std::move(laid));
                Stop(firstChar);
                return false;
            }
            // Extra spacing stands above the text, as the control places it.
            line.setPosition(QPointF(lineLeft, y + std::max(0.0, height - line.height())));
            y += height;
            Lines.push_back(TLine{textIndex, line.lineNumber(),
                                  QRectF(lineLeft, y - height, std::max(0.0, columnRight - right - lineLeft), height)});
            placed = true;
            if (separateFirst && firstLine) {
                consumed = std::max(0, line.textStart() + line.textLength() - laid.Prefix);
                firstLine = false;
                break;
            }
            firstLine = false;
        }
        laid.Layout->endLayout();
        if (grow) {
            window = window > lastIndex / 2 ? lastIndex : window * 2;
            windowTabs = windowTabs > lastIndex / 2 ? lastIndex : windowTabs * 2;
            continue;
        }
        Texts.push_back(std::move(laid));
        index += consumed;
    }
    if (blockPosition + blockText.size() > Last) {
        // The range ends inside this paragraph.
        Full = true;
        return false;
    }
    y += bf.intProperty(RichProp::SpaceAfter);
    return true;
}

QTextBlock TRichLayout::TData::Row(QTextBlock block, int offset, double& y, const TTableKeys& keys,
                                   double columnLeft) {
    const int row = block.blockFormat().intProperty(keys.Row);
    const size_t linesBefore = Lines.size(), textsBefore = Texts.size(), boxesBefore = Boxes.size();
    const bool anythingAbove = !Lines.empty();
    const int rowStart = block.position() + offset;
    const double top = y;
    double bottom = top;
    std::vector<TCellBox> cells;
    bool stopped = false;
    const auto inRow = [&](const QTextBlock& b) {
        return b.isValid() && b.blockFormat().hasProperty(keys.Row) && b.blockFormat().intProperty(keys.Row) == row &&
               b.position() <= Last;
    };
    const bool outer = keys.Row == OuterTableKeys.Row;
    while (inRow(block)) {
        const QTextBlockFormat bf = block.blockFormat();
        const int cell = bf.intProperty(keys.Cell);
        const double cellLeft = columnLeft + bf.intProperty(keys.Left);
        const double cellRight =
            std::max(cellLeft + LayoutMinWidth, columnLeft + double(bf.intProperty(keys.Right)));
        const double gap = std::min<double>(bf.intProperty(keys.Gap), (cellRight - cellLeft) / 2);
        double cy = top;
        QTextBlock next = block;
        // The paragraphs of the cell, and the rows of a table nested in it.
        while (inRow(next) && next.blockFormat().intProperty(keys.Cell) == cell) {
            const int from = next == block ? offset : 0;
            offset = 0;
            if (outer && next.blockFormat().hasProperty(RichProp::NestRow)) {
                next = Row(next, from, cy, NestedTableKeys, cellLeft + gap);
                if (Full) {
                    stopped = true;
                    break;
                }
                continue;
            }
            if (!stopped &&
                !Paragraph(next, from, cellLeft + gap, cellRight - gap, cy, anythingAbove || cy > top)) {
                stopped = true;
                break;
            }
            next = next.next();
        }
        cells.push_back(TCellBox{QRectF(cellLeft, top, cellRight - cellLeft, 0), bf.intProperty(keys.Borders),
                                 bf.hasProperty(keys.Shading)
                                     ? std::optional<QRgb>(QRgb(bf.property(keys.Shading).toUInt()))
                                     : std::nullopt});
        bottom = std::max(bottom, cy);
        if (stopped) break;
        block = next;
    }
    const bool outOfSpace = stopped && FirstNotFitting <= Last;
    if (outOfSpace && anythingAbove) {
        // The row moves whole to the next area.
        Lines.resize(linesBefore);
        Texts.resize(textsBefore);
        Boxes.resize(boxesBefore);
        FirstNotFitting = rowStart;
        Full = true;
        return {};
    }
    if (outOfSpace) bottom = std::max(bottom, Height);
    for (TCellBox& cell : cells) {
        cell.Rect.setHeight(std::min(bottom, Height) - top);
        Boxes.push_back(cell);
    }
    y = bottom;
    return stopped ? QTextBlock() : block;
}

void TRichLayout::TData::Run() {
    const int first = std::max(0, First);
    Last = std::min(Last, Document.characterCount() - (Whole ? 1 : 2));
    if (Last < first) {
        Used = 0;
        return;
    }
    double y = 0;
    QTextBlock block = Document.findBlock(first);
    int offset = first - block.position();
    while (!Full && block.isValid() && block.position() <= Last) {
        if (block.blockFormat().hasProperty(RichProp::TableRow)) {
            block = Row(block, offset, y, OuterTableKeys, 0);
        } else {
            if (!Paragraph(block, offset, 0, Width, y, !Lines.empty())) break;
            block = block.next();
        }
        offset = 0;
    }
    Used = std::min(y, Height);
}

// ---- Drawing

namespace {

TColor LayoutTextColorOf(const QTextCharFormat& format) {
    if (format.foreground().style() == Qt::NoBrush) return clBlack;
    return QColorToColor(format.foreground().color());
}

TCanvasFont LayoutCanvasFont(const QTextCharFormat& format, QPoint resolution) {
    TCanvasFont font;
    const QFont qfont = format.font();
    font.Name = qfont.family();
    const double points = format.property(LayoutPointSize).toDouble();
    font.Height = std::max(1, int(std::lround(points * resolution.y() / 72.0)));
    font.Bold = qfont.weight() >= QFont::DemiBold;
    font.Italic = qfont.italic();
    font.Underline = qfont.underline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
    font.StrikeOut = qfont.strikeOut();
    font.Color = LayoutTextColorOf(format);
    return font;
}

} // namespace

void TRichLayout::TData::DrawText(const TText& laid, int lineIndex, TCanvas& canvas, QPointF origin,
                                  QPointF scale, QPoint resolution) const {
    const QTextLayout& layout = *laid.Layout;
    const QTextLine line = layout.lineAt(lineIndex);
    const QString& text = layout.text();
    const int lineStart = line.textStart();
    const int lineEnd = lineStart + line.textLength();
    const double lineTop = origin.y() + line.y() * scale.y();
    const double lineBottom = origin.y() + (line.y() + line.height()) * scale.y();
    const double baseline = origin.y() + (line.y() + line.ascent()) * scale.y();
    const auto deviceX = [&](int cursor) {
        return int(std::lround(origin.x() + line.cursorToX(cursor) * scale.x()));
    };
    // The pictures first, standing on the baseline. The line is asked where a picture stands
    // only for the first of pictures side by side: each answer shapes the whole line again, so
    // that asking at every picture cost a line of many pictures its pictures times its pictures.
    // The next one stands the advance of the one before further on, as the line adds it up (a
    // justified line spreads its room over its characters: there every picture is asked for).
    // One of no size shows nothing and is not placed.
    const bool sideBySide = laid.LeftToRight && !(layout.textOption().alignment() & Qt::AlignJustify);
    const double lineRight = line.x() + line.width();
    double runX = 0;  // where the picture at runNext stands, unless the line cuts it off
    int runNext = -1; // none
    for (auto p = laid.PictureFrom(lineStart); p != laid.Pictures.end() && p->Index < lineEnd; ++p) {
        const TPicture& picture = *p;
        const bool inRun = sideBySide && runNext == picture.Index;
        if (picture.Group.isEmpty() || picture.Width <= 0 || picture.Height <= 0) {
            if (inRun) {
                runX += MarkAdvance(laid, picture.Mark);
                ++runNext;
            } else {
                runNext = -1;
            }
            continue;
        }
        double x = 0;
        if (inRun) {
            // As the line answers: never beyond its end nor before 0.
            x = std::max(0.0, std::min(runX, lineRight));
        } else {
            x = line.cursorToX(picture.Index);
            runNext = -1;
        }
        // A place the line cut off is no start for those that follow.
        if (inRun || (x > 0 && x < lineRight)) {
            runX = (inRun ? runX : x) + MarkAdvance(laid, picture.Mark);
            runNext = picture.Index + 1;
        }
        const double left = origin.x() + x * scale.x();
        const QRect r(QPoint(int(std::lround(left)), int(std::lround(baseline - picture.Height * scale.y()))),
                      QPoint(int(std::lround(left + picture.Width * scale.x())), int(std::lround(baseline))));
        DrawRtfPicture(picture.Group, canvas, QRect(r.topLeft(), QSize(r.right() - r.left(), r.bottom() - r.top())));
    }
    const auto isPicture = [&laid](int index) { return laid.IsPicture(index); };
    // Where a tab ends is asked only of stops with a leader: each answer shapes the whole line
    // again, its tabs measured one by one, so that asking at every tab cost a line of many tabs
    // its tabs times its tabs.
    const bool leaders = std::any_of(laid.Stops.begin(), laid.Stops.end(),
                                     [](const TTabStop& s) { return s.Leader != TTabStop::None; });
    for (const QTextLayout::FormatRange& range : layout.formats()) {
        const int start = std::max(range.start, lineStart);
        const int end = std::min(range.start + range.length, lineEnd);
        if (start >= end || range.format.boolProperty(RichProp::Hidden)) continue;
        if (range.format.hasProperty(QTextFormat::BackgroundBrush) &&
            range.format.background().style() != Qt::NoBrush) {
            canvas.SetBrush(TCanvasBrush{QColorToColor(range.format.background().color()), bsSolid});
            canvas.FillRect(deviceX(start), int(std::lround(lineTop)), deviceX(end),
                            int(std::lround(lineBottom)));
        }
        const TCanvasFont font = LayoutCanvasFont(range.format, resolution);
        canvas.SetFont(font);
        QFont deviceFont(font.Name);
        deviceFont.setPixelSize(font.Height);
        deviceFont.setBold(font.Bold);
        deviceFont.setItalic(font.Italic);
        const int y = int(std::lround(baseline - QFontMetricsF(deviceFont).ascent()));
        // Word by word, each at its place in the line: justified and tabbed lines keep their
        // spacing whatever the device's own advances.
        for (int i = start; i < end;) {
            if (text[i] == QLatin1Char('\t')) {
                if (!leaders) {
                    ++i;
                    continue;
                }
                // The leader of the stop the tab reached.
                const double reached = line.cursorToX(i + 1);
                const auto stop =
                    std::find_if(laid.Stops.begin(), laid.Stops.end(),
                                 [reached](const TTabStop& s) { return s.Position >= reached - 1; });
                if (stop != laid.Stops.end() && stop->Leader != TTabStop::None) {
                    const int x1 = deviceX(i), x2 = deviceX(i + 1);
                    if (stop->Leader == TTabStop::Underline) {
                        const int underY = int(std::lround(baseline));
                        const TCanvasPen pen = canvas.Pen();
                        canvas.SetPen(TCanvasPen{font.Color, 1, psSolid});
                        canvas.Line(x1, underY, x2, underY);
                        canvas.SetPen(pen);
                    } else {
                        const QString mark =
                            stop->Leader == TTabStop::Dots ? QStringLiteral(".") : QStringLiteral("-");
                        const double markWidth =
                            std::max(1.0, QFontMetricsF(deviceFont).horizontalAdvance(mark));
                        const int count = std::clamp(int((x2 - x1) / markWidth) - 1, 0, 1000);
                        if (count > 0) canvas.TextOut(x1 + int(markWidth / 2), y, mark.repeated(count));
                    }
                }
                ++i;
                continue;
            }
            while (i < end && (text[i].isSpace() || isPicture(i)))
                ++i;
            int j = i;
            while (j < end && !text[j].isSpace() && !isPicture(j))
                ++j;
            if (j > i) canvas.TextOut(deviceX(i), y, text.mid(i, j - i));
            i = j;
        }
    }
}

void TRichLayout::Draw(TCanvas& canvas, QPointF origin, QPoint resolution) const {
    Draw(canvas, origin, resolution, QRectF());
}

void TRichLayout::Draw(TCanvas& canvas, QPointF origin, QPoint resolution, const QRectF& visible) const {
    if (resolution.x() <= 0 || resolution.y() <= 0) return;
    const TData& d = *FData;
    const QPointF scale(resolution.x() / LayoutTwipsPerInch, resolution.y() / LayoutTwipsPerInch);
    const auto device = [&](const QRectF& r) {
        return QRect(QPoint(int(std::lround(origin.x() + r.left() * scale.x())),
                            int(std::lround(origin.y() + r.top() * scale.y()))),
                     QPoint(int(std::lround(origin.x() + r.right() * scale.x())),
                            int(std::lround(origin.y() + r.bottom() * scale.y()))));
    };
    const TCanvasBrush savedBrush = canvas.Brush();
    const TCanvasFont savedFont = canvas.Font();
    const TCanvasPen savedPen = canvas.Pen();
    for (const TData::TCellBox& box : d.Boxes) {
        const QRect r = device(box.Rect);
        if (box.Shading) {
            canvas.SetBrush(TCanvasBrush{QColorToColor(QColor::fromRgb(*box.Shading)), bsSolid});
            canvas.FillRect(r.left(), r.top(), r.right(), r.bottom());
        }
        canvas.SetPen(TCanvasPen{clBlack, std::max(1, int(std::lround(15 * scale.y()))), psSolid});
        if (box.Borders & cbLeft) canvas.Line(r.left(), r.top(), r.left(), r.bottom());
        if (box.Borders & cbTop) canvas.Line(r.left(), r.top(), r.right(), r.top());
        if (box.Borders & cbRight) canvas.Line(r.right(), r.top(), r.right(), r.bottom());
        if (box.Borders & cbBottom) canvas.Line(r.left(), r.bottom(), r.right(), r.bottom());
    }
    canvas.SetPen(savedPen);
    for (const TData::TLine& line : d.Lines) {
        if (!visible.isNull()) {
            const double top = origin.y() + line.Box.top() * scale.y();
            const double bottom = origin.y() + line.Box.bottom() * scale.y();
            if (bottom < visible.top() || top > visible.bottom()) continue;
        }
        d.DrawText(d.Texts[size_t(line.Text)], line.Line, canvas, origin, scale, resolution);
    }
    canvas.SetBrush(savedBrush);
    canvas.SetFont(savedFont);
    canvas.SetPen(savedPen);
}

// ---- Places of characters

TRichLayout::TLineSpan TRichLayout::TData::Span(const TLine& line) const {
    const TData::TText& text = Texts[size_t(line.Text)];
    const QTextLine l = text.Layout->lineAt(line.Line);
    const int from = std::max(l.textStart(), text.Prefix);
    const int to = std::max(from, l.textStart() + l.textLength());
    TLineSpan span;
    span.First = text.Base + from - text.Prefix;
    span.Length = to - from;
    span.Box = line.Box;
    span.TextLeft = l.cursorToX(from);
    span.Baseline = l.y() + l.ascent();
    return span;
}

std::vector<TRichLayout::TLineSpan> TRichLayout::Lines() const {
    std::vector<TLineSpan> spans;
    spans.reserve(FData->Lines.size());
    for (const TData::TLine& line : FData->Lines)
        spans.push_back(FData->Span(line));
    return spans;
}

int TRichLayout::PositionAt(QPointF point, bool exact) const {
    const TData& d = *FData;
    // The line whose box holds the point; else the nearest (rows first, then columns).
    const TData::TLine* best = nullptr;
    double bestY = 0, bestX = 0;
    for (const TData::TLine& line : d.Lines) {
        const QRectF& box = line.Box;
        const double dy = point.y() < box.top() ? box.top() - point.y()
                          : point.y() >= box.bottom() ? point.y() - box.bottom() + 1e-6
                                                      : 0;
        const double dx = point.x() < box.left() ? box.left() - point.x()
                          : point.x() > box.right() ? point.x() - box.right()
                                                    : 0;
        if (!best || dy < bestY || (dy == bestY && dx < bestX)) {
            best = &line;
            bestY = dy;
            bestX = dx;
        }
    }
    if (!best || (exact && (bestY > 0 || bestX > 0))) return -1;
    const TData::TText& text = d.Texts[size_t(best->Text)];
    const QTextLine l = text.Layout->lineAt(best->Line);
    const TLineSpan span = d.Span(*best);
    if (exact && (point.x() < l.cursorToX(l.textStart()) ||
                  point.x() > l.cursorToX(l.textStart() + l.textLength())))
        return -1;
    int index = l.xToCursor(point.x());
    // A wrapped line's end is the next line's start: a point past the text stays on this line.
    const bool lastOfText = best->Line == text.Layout->lineCount() - 1;
    const int lineEnd = l.textStart() + l.textLength();
    if (!lastOfText && index >= lineEnd && l.textLength() > 0) index = lineEnd - 1;
    index = std::clamp(index - text.Prefix, span.First - text.Base, span.First - text.Base + span.Length);
    return text.Base + index;
}

QRectF TRichLayout::CaretRect(int position) const {
    const TData& d = *FData;
    for (const TData::TLine& line : d.Lines) {
        const TData::TText& text = d.Texts[size_t(line.Text)];
        const TLineSpan span = d.Span(line);
        const bool lastOfText = line.Line == text.Layout->lineCount() - 1;
        // A position at a wrapped line's end belongs to the next line.
        if (position < span.First || position > span.First + span.Length ||
            (position == span.First + span.Length && !lastOfText && span.Length > 0))
            continue;
        const QTextLine l = text.Layout->lineAt(line.Line);
        return QRectF(l.cursorToX(position - text.Base + text.Prefix), line.Box.top(), 0, line.Box.height());
    }
    return {};
}

std::vector<QRectF> TRichLayout::RangeRects(int from, int to) const {
    std::vector<QRectF> rects;
    const TData& d = *FData;
    for (const TData::TLine& line : d.Lines) {
        const TData::TText& text = d.Texts[size_t(line.Text)];
        const TLineSpan span = d.Span(line);
        const int a = std::max(from, span.First), b = std::min(to, span.First + span.Length);
        // A range that goes on past the line's end takes in the paragraph end's place too.
        const bool pastEnd = to > span.First + span.Length && from <= span.First + span.Length;
        if (a > b || (a == b && !pastEnd)) continue;
        const QTextLine l = text.Layout->lineAt(line.Line);
        const double x1 = l.cursorToX(a - text.Base + text.Prefix);
        double x2 = l.cursorToX(b - text.Base + text.Prefix);
        if (pastEnd) x2 = std::max(x2, x1) + 60;
        rects.emplace_back(x1, line.Box.top(), std::max(0.0, x2 - x1), line.Box.height());
    }
    return rects;
}

// ---- TRichLayout

TRichLayout::TRichLayout(const QTextDocument& document, int first, int last, double width, double height)
    : FData(std::make_unique<TData>(document, first, last, std::max(LayoutMinWidth, width), height)) {
    FData->Run();
}

TRichLayout::TRichLayout(const QTextDocument& document, double width)
    : FData(std::make_unique<TData>(document, 0, std::numeric_limits<int>::max() - 1, std::max(LayoutMinWidth, width),
                                    std::numeric_limits<double>::max())) {
    FData->Whole = true;
    FData->Run();
}

TRichLayout::~TRichLayout() = default;

int TRichLayout::FirstNotFitting() const {
    return FData->FirstNotFitting;
}

double TRichLayout::UsedHeight() const {
    return FData->Used;
}

int TRichLayout::LineCount() const {
    return int(FData->Lines.size());
}
