#include "PlainText.h"

#include "Printer.h"
#include "Units.h"

#include "Canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

// ---- TrpPlainTextParser

void TrpPlainTextParser::SetText(const QString& text) {
    FText = text;
    FLength = int(text.size());
    FPosition = 0;
    FTokenStart = 0;
    FEndOfText = false;
}

void TrpPlainTextParser::SetPosition(int position) {
    FPosition = std::max(0, position);
    FEndOfText = FPosition >= FLength;
}

QStringView TrpPlainTextParser::NextTokenView(qsizetype limit) {
    static constexpr QStringView LineBreak = u"\r\n";
    // Read through a view: the text is shared with whoever set it and is not copied.
    const QStringView text(FText);
    FTokenStart = FPosition;
    FTokenCut = false;
    // A word: every character up to a separator, a paragraph end, a character 0 or the end, taken
    // in one piece (or the limit's worth of it).
    int end = FPosition;
    while (end < FLength) {
        const char16_t c = text[end].unicode();
        const bool separator = c == TrpTextMarkups::WordSeparator || c == TrpTextMarkups::Tab ||
                               c == TrpTextMarkups::CarriageReturn || c == TrpTextMarkups::LineFeed;
        const bool paragraphEnd = c == u'$' && end + 1 < FLength && text[end + 1] == u'\u00b6';
        if (c == TrpTextMarkups::EndOfText || separator || paragraphEnd) break;
        if (end - FPosition >= limit) {
            FTokenCut = true;
            break;
        }
        ++end;
    }
    const QStringView word = text.mid(FPosition, end - FPosition);
    if (FTokenCut) {
        FPosition = end; // the rest of the word is the next call's
        return word;
    }
    if (end >= FLength || text[end] == TrpTextMarkups::EndOfText) {
        // A character 0 ends the text where it stands.
        FPosition = FLength;
        FEndOfText = true;
        return word;
    }
    if (!word.isEmpty()) {
        FPosition = end; // the separator is the next call's
        return word;
    }
    const char16_t c = text[FPosition].unicode();
    if (c == u'$') {
        FPosition += 2;
        return LineBreak;
    }
    ++FPosition;
    if (c == TrpTextMarkups::CarriageReturn) {
        if (FPosition < FLength && text[FPosition] == TrpTextMarkups::LineFeed) ++FPosition;
        return LineBreak;
    }
    if (c == TrpTextMarkups::LineFeed) return LineBreak;
    return text.mid(FPosition - 1, 1);
}

// ---- Tabs

int TrpTabStops::Next(int offset) const {
    for (int stop : Stops)
        if (stop > offset) return stop;
    return Default > 0 ? (offset / Default + 1) * Default : offset;
}

TrpTabStops TrpPlainText::TabStopPixels(TCanvas& canvas, const QStringList& stops, const TrpCustomPrinter* printer) {
    TrpTabStops tabs;
    tabs.Default = 8 * std::max(1, canvas.AverageCharWidth());
    const TrpUnitType unit = printer ? utPrinterPixels : utScreenPixels;
    for (const QString& entry : stops) {
        if (int(tabs.Stops.size()) >= MaxTabStops) break;
        bool ok = false;
        const int stop = entry.trimmed().toInt(&ok);
        if (!ok) continue;
        tabs.Stops.push_back(int(MMThousandthsToUnits(stop, unit, 0, printer)));
    }
    return tabs;
}

int TrpPlainText::TabbedWidth(TCanvas& canvas, const QString& line, const TrpTabStops* tabs) {
    if (!tabs || !line.contains(u'\t')) return canvas.TextExtent(line).width();
    int x = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype tab = line.indexOf(u'\t', from);
        x += canvas.TextExtent(line.mid(from, tab < 0 ? -1 : tab - from)).width();
        if (tab < 0) return x;
        x = tabs->Next(x);
        from = tab + 1;
    }
}

namespace {

// Draws the pieces of a line between its tabs; the last is measured only when asked for the end.
int DrawTabbedPieces(TCanvas& canvas, int x, int y, const QString& line, const TrpTabStops& tabs, int offset,
                     bool measureEnd) {
    const int start = offset;
    qsizetype from = 0;
    while (true) {
        const qsizetype tab = line.indexOf(u'\t', from);
        const QString piece = line.mid(from, tab < 0 ? -1 : tab - from);
        if (!piece.isEmpty()) canvas.TextOut(x + offset - start, y, piece);
        if (tab < 0 && !measureEnd) return offset;
        offset += canvas.TextExtent(piece).width();
        if (tab < 0) return offset;
        offset = tabs.Next(offset);
        from = tab + 1;
    }
}

} // namespace

int TrpPlainText::TabbedTextOut(TCanvas& canvas, int x, int y, const QString& line, const TrpTabStops& tabs,
                                int offset) {
    return DrawTabbedPieces(canvas, x, y, line, tabs, offset, true);
}

void TrpPlainText::TabbedLineOut(TCanvas& canvas, int x, int y, const QString& line, const TrpTabStops& tabs) {
    DrawTabbedPieces(canvas, x, y, line, tabs, 0, false);
}

// ---- Measuring

TrpPlainText::TMeasuringCanvasFactory& TrpPlainText::MeasuringCanvasFactory() {
    static TMeasuringCanvasFactory factory;
    return factory;
}

std::unique_ptr<TCanvas> TrpPlainText::NewMeasuringCanvas() {
    if (const TMeasuringCanvasFactory& factory = MeasuringCanvasFactory()) return factory();
    return std::make_unique<TImageCanvas>(1, 1);
}

namespace {

// Measuring canvases kept for the thread, one for each measure alive at once: making a canvas
// (its image and painter) cost more than most measures, and a report measures every text it
// lays out. A change of the measuring factory (fixed metrics) starts the pool afresh.
class TMeasuringCanvasPool {
public:
    static std::unique_ptr<TCanvas> Borrow() {
        TMeasuringCanvasPool& pool = Thread();
        const std::type_info* kind = FactoryKind();
        if (kind != pool.FKind) {
            pool.FFree.clear();
            pool.FKind = kind;
        }
        if (pool.FFree.empty()) return TrpPlainText::NewMeasuringCanvas();
        std::unique_ptr<TCanvas> canvas = std::move(pool.FFree.back());
        pool.FFree.pop_back();
        return canvas;
    }
    static void GiveBack(std::unique_ptr<TCanvas> canvas) {
        TMeasuringCanvasPool& pool = Thread();
        if (canvas && FactoryKind() == pool.FKind && pool.FFree.size() < MaxKept) pool.FFree.push_back(std::move(canvas));
    }

private:
    static constexpr size_t MaxKept = 8;
    static TMeasuringCanvasPool& Thread() {
        thread_local TMeasuringCanvasPool pool;
        return pool;
    }
    static const std::type_info* FactoryKind() {
        const TrpPlainText::TMeasuringCanvasFactory& factory = TrpPlainText::MeasuringCanvasFactory();
        return factory ? &factory.target_type() : nullptr;
    }
    const std::type_info* FKind = nullptr;
    std::vector<std::unique_ptr<TCanvas>> FFree;
};

// The canvas a text is measured on, with the font at the resolution of the measure, and the
// conversions of its pixels into thousandths.
struct TMeasure {
    const TrpCustomPrinter* Printer;
    std::unique_ptr<TCanvas> Canvas;

    TMeasure(const TrpFont& font, const TrpCustomPrinter* printer)
        : Printer(printer), Canvas(TMeasuringCanvasPool::Borrow()) {
        const int ppi = printer ? printer->GetPixelsPerInch().y() : ScreenPixelsPerInch;
        Canvas->SetFont(CanvasFontOf(font, ppi));
    }
    ~TMeasure() { TMeasuringCanvasPool::GiveBack(std::move(Canvas)); }
    TMeasure(const TMeasure&) = delete;
    TMeasure& operator=(const TMeasure&) = delete;
    TrpUnitType Unit() const { return Printer ? utPrinterPixels : utScreenPixels; }
    int ToThousandths(int pixels, int axis) const { return UnitsToMMThousandths(Unit(), axis, Printer, pixels); }
    int ToPixels(int thousandths, int axis) const {
        return int(MMThousandthsToUnits(thousandths, Unit(), axis, Printer));
    }
};

bool IsBlankOrControl(QChar c) {
    return c.unicode() <= u' ';
}

} // namespace

int TrpPlainText::LineHeight(const TrpFont& font, int leading, const TrpCustomPrinter* printer, int availableHeight,
                             int* linesThatFit) {
    const TMeasure measure(font, printer);
    int height = measure.Canvas->TextExtent(QStringLiteral("W")).height();
    if (leading != 0) height += measure.ToPixels(leading, 1);
    height = std::max(1, height);
    if (linesThatFit) *linesThatFit = std::max(0, measure.ToPixels(availableHeight, 1)) / height;
    return measure.ToThousandths(height, 1);
}

// ---- The wrapper

namespace {

class TTextWrapper {
public:
    TTextWrapper(const TrpWrapRequest& request, QStringList& lines)
        : FRequest(request), FLines(lines), FMeasure(request.Font, request.Printer) {
        FTabs = TrpPlainText::TabStopPixels(*FMeasure.Canvas, request.TabStops ? *request.TabStops : QStringList(),
                                            request.Printer);
        const int height = FMeasure.Canvas->TextExtent(QStringLiteral("W")).height();
        FLineHeight = std::max(1, FMeasure.ToThousandths(height, 1) + request.Leading);
        FJoinError = 2 + std::max(0, height) / 4;
        int allowance = 0;
        if (request.AutoSize)
            allowance = int(std::lround(0.3 * FMeasure.ToThousandths(FMeasure.Canvas->TextExtent(QStringLiteral(" ")).width(), 0)));
        FAvailable = qint64(allowance) + request.Rect.right() - request.Rect.left();
    }

    void Run(int& start) {
        const QRect& rect = FRequest.Rect;
        if (qint64(rect.top()) + FLineHeight >= rect.bottom()) return;
        FParser.SetText(FRequest.Text);
        FParser.SetPosition(start);
        FDropping = start != 0;
        const bool fullJustify = FRequest.Alignment == taFullJustified;
        const int firstLine = int(FLines.size());

        QString line;
        QStringView token = FParser.NextTokenView(FScanLimit);
        int tokenStart = FParser.TokenStart();
        // How much of the token earlier lines took: a word broken over lines goes on from there
        // (never copied again, so that breaking a long word stays linear).
        qsizetype from = 0;
        while (!token.isEmpty() && !Full(firstLine)) {
            QStringView rest = token.mid(from);
            // Whether the token goes on to the next line, when this one is finished in it.
            bool carried = false;
            bool finished = false;
            // CR and LF are separators, so no word holds them: this is a line break.
            if (token == QStringView(u"\r\n")) {
                AddLine(line);
                if (fullJustify) FLines.last() += TrpTextMarkups::ParagraphEnd();
                start = FParser.Position();
                ClearLine(line);
                FDropping = false;
                finished = true;
            } else {
                if (FDropping) {
                    if (rest == QLatin1String(" ")) {
                        if (++FSpaces == 3) FDropping = false;
                    } else {
                        line.remove(0, std::min<qsizetype>(FSpaces, line.size()));
                        FLineKnown = false;
                        FDropping = false;
                    }
                }
                // A piece of a longer word stands for the word while it decides the line as the
                // word would; else the word is read again from where the line goes on, and a
                // whole piece that does not decide it is read twice as long.
                while (FParser.TokenCut() && !PieceDecides(line, rest)) {
                    if (from == 0) FScanLimit *= 2;
                    FParser.SetPosition(tokenStart + int(from));
                    token = rest = FParser.NextTokenView(FScanLimit);
                    tokenStart = FParser.TokenStart();
                    from = 0;
                }
                if (!Fits(line, rest)) {
                    const qsizetype placed = BreakLine(line, rest, tokenStart + int(from), start);
                    carried = placed < rest.size();
                    from += placed;
                    finished = true;
                } else {
                    line += rest;
                }
            }
            if (finished && Full(firstLine)) {
                if (carried) start = tokenStart + int(from);
                return;
            }
            if (!carried) {
                token = FParser.NextTokenView(FScanLimit);
                tokenStart = FParser.TokenStart();
                from = 0;
            }
        }
        if (token.isEmpty()) {
            if (!line.isEmpty()) {
                AddLine(line);
                if (fullJustify) FLines.last() += TrpTextMarkups::ParagraphEnd();
            }
            start = FParser.Position();
        }
        if (int(FLines.size()) == firstLine) start = FParser.Position();
    }

private:
    bool Full(int firstLine) const {
        return qint64(FRequest.Rect.top()) + qint64(FLines.size() - firstLine + 1) * FLineHeight > FRequest.Rect.bottom();
    }
    int PixelWidth(const QString& text) const {
        return text.contains(u'\t') ? TrpPlainText::TabbedWidth(*FMeasure.Canvas, text, &FTabs)
                                    : FMeasure.Canvas->TextExtent(text).width();
    }
    qint64 Width(const QString& text) const { return FMeasure.ToThousandths(PixelWidth(text), 0); }

    // Whether line and token together fit the width, as measuring them together says. Shaping
    // a growing line again for every word is slow; so the line's width is carried along as the
    // sum of its words' widths with a bound on how far that sum can be from the line measured
    // whole (kerning and rounding where two words meet, FJoinError pixels at most each time),
    // and only a decision within that bound is measured whole. Tabs are always measured whole
    // (their width depends on where they stand). The result is the whole measure's every time.
    // A long token is first measured by growing beginnings: one that is already too wide ends
    // the question without measuring the whole (widths grow with the length).
    bool Fits(const QString& line, QStringView token) {
        if (token.size() > LongToken && BeginningOverflows(line, token)) return false;
        if (!line.isEmpty() && FLineKnown && !token.contains(u'\t') && !line.contains(u'\t')) {
            const qint64 estimate = FLinePixels + PixelWidth(token.toString());
            const qint64 error = FLineError + FJoinError;
            if (FMeasure.ToThousandths(int(std::min<qint64>(estimate + error, INT_MAX)), 0) <= FAvailable) {
                FLinePixels = estimate;
                FLineError = error;
                return true;
            }
            if (FMeasure.ToThousandths(int(std::max<qint64>(estimate - error, 0)), 0) > FAvailable) return false;
        }
        const int exact = PixelWidth(Joined(line, token));
        if (FMeasure.ToThousandths(exact, 0) > FAvailable) return false;
        FLinePixels = exact;
        FLineError = 0;
        FLineKnown = true;
        return true;
    }
    static QString Joined(const QString& line, QStringView token) {
        QString joined;
        joined.reserve(line.size() + token.size());
        joined += line;
        joined += token;
        return joined;
    }
    // The first beginning of the token (LongToken characters, then twice as many, ... short of
    // the whole) that already overflows the line; 0 when none does.
    qsizetype OverflowingBeginning(const QString& line, QStringView token) const {
        for (qsizetype length = LongToken; length < token.size(); length *= 2)
            if (Width(Joined(line, token.left(length))) > FAvailable) return length;
        return 0;
    }
    bool BeginningOverflows(const QString& line, QStringView token) const {
        return OverflowingBeginning(line, token) != 0;
    }
    // Whether a piece of a longer word decides the line as the whole word: the first of its
    // beginnings that overflows the line, after the line and alone, lies inside the piece. Then
    // the word does not fit, nor goes whole to the next line, and the longest beginning that
    // fits is searched among the same lengths (widths grow with the length).
    bool PieceDecides(const QString& line, QStringView piece) const {
        return BeginningOverflows(line, piece) && (line.isEmpty() || BeginningOverflows(QString(), piece));
    }
    void ClearLine(QString& line) {
        line.clear();
        FLinePixels = 0;
        FLineError = 0;
        FLineKnown = true;
    }
    void AddLine(QString line) {
        if (!line.isEmpty() && line.back() == u' ') {
            qsizetype end = line.size();
            while (end > 0 && IsBlankOrControl(line[end - 1])) --end;
            line.truncate(end);
        }
        FLines.append(line);
        FDropping = true;
        FSpaces = 0;
    }
    // The token does not fit on the line: the line ends, whole before the token or with as much
    // of the token as fits; what is left of the token starts the next line. Answers how many of
    // the token's characters the line took; start comes back as where the next line begins.
    qsizetype BreakLine(QString& line, QStringView token, int tokenStart, int& start) {
        if (!FRequest.CharWrap && !line.isEmpty() &&
            !(token.size() > LongToken && BeginningOverflows(QString(), token)) &&
            Width(token.toString()) <= FAvailable) {
            AddLine(line);
            ClearLine(line);
            start = tokenStart;
            return 0;
        }
        // The longest beginning of the token that still fits (widths grow with the length).
        qsizetype low = 0, high = token.size();
        if (token.size() > LongToken) {
            low = LongestFittingBeginning(line, token);
        } else {
            while (low < high) {
                const qsizetype middle = (low + high + 1) / 2;
                if (Width(Joined(line, token.left(middle))) <= FAvailable)
                    low = middle;
                else
                    high = middle - 1;
            }
        }
        qsizetype fits = low;
        if (fits == 0 && line.isEmpty()) fits = 1;
        line += token.left(fits);
        start = fits == token.size() ? FParser.Position() : tokenStart + int(fits);
        AddLine(line);
        ClearLine(line);
        return fits;
    }

    // The longest beginning of a long token that fits after the line, which the whole token
    // does not: beginnings of LongToken characters and twice as many ... bound it, then the
    // widths measured place the next guess between a length that fits and one that does not
    // (halving instead when a guess did not halve the range), so that a line costs a few
    // measures of what it holds.
    qsizetype LongestFittingBeginning(const QString& line, QStringView token) const {
        qsizetype low = 0, high = token.size(); // low fits, high does not
        qint64 lowWidth = line.isEmpty() ? 0 : Width(line);
        qint64 highWidth = -1; // not measured yet
        bool halve = false;
        while (high - low > 1) {
            qsizetype guess = 0;
            if (highWidth < 0)
                guess = low == 0 ? LongToken : 2 * low;
            else if (halve || highWidth <= lowWidth)
                guess = low + (high - low) / 2;
            else
                guess = low + qsizetype(double(FAvailable - lowWidth) * double(high - low) /
                                        double(highWidth - lowWidth));
            guess = std::clamp(guess, low + 1, high - 1);
            const qsizetype range = high - low;
            const qint64 width = Width(Joined(line, token.left(guess)));
            if (width <= FAvailable) {
                low = guess;
                lowWidth = width;
            } else {
                high = guess;
                highWidth = width;
            }
            // A guess that left more than half of the range is followed by a halving.
            halve = highWidth >= 0 && !halve && 2 * (high - low) > range;
        }
        return low;
    }

    // Tokens longer than this are measured by their beginnings first.
    static constexpr qsizetype LongToken = 64;
    // How much of a word is read at once, at first: a long word's page reads its own lines'
    // worth of it, not all that is left of it.
    qsizetype FScanLimit = 64 * LongToken;

    const TrpWrapRequest& FRequest;
    QStringList& FLines;
    TMeasure FMeasure;
    TrpTabStops FTabs;
    TrpPlainTextParser FParser;
    qint64 FLineHeight = 1;
    qint64 FAvailable = 0;
    // The current line's width in pixels as far as it is known, and how far off it may be.
    qint64 FLinePixels = 0;
    qint64 FLineError = 0;
    bool FLineKnown = true;
    int FJoinError = 2;
    bool FDropping = false;
    int FSpaces = 0;
};

} // namespace

void TrpPlainText::Wrap(const TrpWrapRequest& request, QStringList& lines, int& start) {
    TTextWrapper(request, lines).Run(start);
}

// ---- Justification

TrpPlainText::TJustified TrpPlainText::JustifyLine(TCanvas& canvas, int width, const TrpTabStops* tabs,
                                                   const QString& line) {
    TJustified result;
    result.Text = line;
    if (line.isEmpty()) return result;
    qsizetype first = 0, last = line.size() - 1;
    while (first <= last && line[first] == u' ') ++first;
    while (last >= first && line[last] == u' ') --last;
    if (first > last) return result;
    const auto innerSpaces = [&] {
        return int(std::count(result.Text.begin() + first, result.Text.begin() + last + 1, u' '));
    };
    result.Spaces = innerSpaces();
    if (result.Spaces == 0 && last > first) {
        QString spread = line.left(first);
        for (qsizetype i = first; i <= last; ++i) {
            if (i > first) spread += u' ';
            spread += line[i];
        }
        spread += line.mid(last + 1);
        result.Text = spread;
        last = first + 2 * (last - first);
        result.Spaces = innerSpaces();
    }
    if (result.Spaces == 0) return result;
    const int used = TabbedWidth(canvas, result.Text.mid(first, last - first + 1), tabs);
    // Spread evenly, the remainder one pixel each to the first spaces (a line wider than the
    // rectangle closes up the same way).
    const int extra = width - used;
    result.Extra = int(std::floor(double(extra) / result.Spaces));
    result.Remainder = extra - result.Extra * result.Spaces;
    return result;
}

void TrpPlainText::DrawJustifiedLine(TCanvas& canvas, int left, int y, const TJustified& line, const TrpTabStops* tabs) {
    const QString& text = line.Text;
    qsizetype first = 0, last = text.size() - 1;
    while (first <= last && text[first] == u' ') ++first;
    while (last >= first && text[last] == u' ') --last;
    const int spaceWidth = canvas.TextExtent(QStringLiteral(" ")).width();
    int offset = 0;
    int space = 0;
    for (qsizetype i = first; i <= last;) {
        if (text[i] == u' ') {
            offset += spaceWidth + line.Extra + (space++ < line.Remainder ? 1 : 0);
            ++i;
            continue;
        }
        qsizetype end = text.indexOf(u' ', i);
        if (end < 0 || end > last) end = last + 1;
        const QString run = text.mid(i, end - i);
        if (tabs) {
            offset = TabbedTextOut(canvas, left + offset, y, run, *tabs, offset);
        } else {
            canvas.TextOut(left + offset, y, run);
            offset += canvas.TextExtent(run).width();
        }
        i = end;
    }
}

QString TrpPlainText::RemoveText(const QString& text, const QString& what) {
    if (what.isEmpty()) return text;
    QString result = text;
    result.remove(what);
    return result;
}
