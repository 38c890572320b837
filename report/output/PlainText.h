#pragma once
// Plain text in reports: the characters that structure it, the tokenizer, the word wrapper that
// fills a rectangle (and says where the next page goes on), the line-height measure, widths with
// tab stops and the justification of a full-justified line. Memos and word-wrapped texts wrap
// with them; the output devices draw tabbed and justified lines with them.
//
// Lengths are thousandths of a millimetre unless a name says pixels. Measuring happens on a
// canvas: widths in the report printer's pixels when a printer is given, else in screen pixels
// (96 an inch).

#include "DrawCommand.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class TCanvas;
class TrpCustomPrinter;

// The characters of plain report text.
struct TrpTextMarkups {
    static constexpr char16_t Tab = u'\t';
    static constexpr char16_t CarriageReturn = u'\r';
    static constexpr char16_t LineFeed = u'\n';
    static constexpr char16_t EndOfText = u'\0';
    static constexpr char16_t WordSeparator = u' ';
    static QString LineBreak() { return QStringLiteral("\r\n"); }
    // "$" and the pilcrow: ends a paragraph wherever it stands, as a line break does.
    static QString ParagraphEnd() { return ParagraphEndMarker(); }
};

// Splits text into tokens: words, single spaces, single tabs and line breaks (CR LF, CR, LF and
// "$¶" all give the CR LF token). A character 0 ends the text.
class TrpPlainTextParser {
public:
    void SetText(const QString& text);
    // The index of the next character; setting it past the text's end ends the text.
    int Position() const { return FPosition; }
    void SetPosition(int position);
    bool EndOfText() const { return FEndOfText; }
    // The next token; empty at the end of the text.
    QString NextToken() { return NextTokenView().toString(); }
    // The same as a view of the text (a line break as the CR LF token), valid while the text
    // set is: a long word is not copied for every line or page it is wrapped over. A word longer
    // than limit gives its first limit characters, TokenCut says so, and the next call goes
    // on in it: a page of a long word need not look for its end.
    QStringView NextTokenView(qsizetype limit = std::numeric_limits<qsizetype>::max());
    bool TokenCut() const { return FTokenCut; }
    // Where the token NextToken returned last begins in the text.
    int TokenStart() const { return FTokenStart; }

private:
    QString FText;
    int FLength = 0;
    int FPosition = 0;
    int FTokenStart = 0;
    bool FEndOfText = false;
    bool FTokenCut = false;
};

// Tab stops in pixels from the line's start, in order; beyond the last every Default pixels.
struct TrpTabStops {
    std::vector<int> Stops;
    int Default = 64;
    int Next(int offset) const;
};

// At most this many tab stops are taken from a list.
constexpr int MaxTabStops = 100;

// What a wrap fills a rectangle with.
struct TrpWrapRequest {
    QString Text;
    QRect Rect;                      // thousandths: left, top, right, bottom
    const TrpCustomPrinter* Printer = nullptr;
    const QStringList* TabStops = nullptr; // thousandths, one a line; none without
    int Leading = 0;                 // thousandths between lines
    bool CharWrap = false;           // break inside words wherever the line is full
    TrpFont Font;
    bool AutoSize = false;           // allow 0.3 of a space beyond the right edge
    TrpTextAlignment Alignment = taLeftJustified;
};

class TrpPlainText {
public:
    // Wraps the text from start into the rectangle: the lines that fit go to lines (in full
    // justification the last line of each paragraph ends with "$¶"); start comes back as the
    // position the next rectangle goes on from (the text's length when all of it was placed).
    // A rectangle not higher than one line receives nothing and leaves start unchanged.
    static void Wrap(const TrpWrapRequest& request, QStringList& lines, int& start);

    // The height of a line of the font plus leading, in thousandths, and how many such lines
    // fit in availableHeight (thousandths).
    static int LineHeight(const TrpFont& font, int leading, const TrpCustomPrinter* printer,
                          int availableHeight, int* linesThatFit = nullptr);

    // Tab stops (thousandths) in pixels of the measuring canvas: integers only, at most
    // MaxTabStops; the default spacing eight average characters of the canvas's font.
    static TrpTabStops TabStopPixels(TCanvas& canvas, const QStringList& stops, const TrpCustomPrinter* printer);
    // The width in pixels of a line with tabs on the canvas's font.
    static int TabbedWidth(TCanvas& canvas, const QString& line, const TrpTabStops* tabs);
    // Draws a line with tabs, its cell's top-left corner at (x, y); offset is how far from the
    // line's start x lies (tab stops count from the start). Answers the offset after the line.
    static int TabbedTextOut(TCanvas& canvas, int x, int y, const QString& line, const TrpTabStops& tabs,
                             int offset = 0);
    // The same where nothing follows on the line: its last piece is drawn without being measured.
    static void TabbedLineOut(TCanvas& canvas, int x, int y, const QString& line, const TrpTabStops& tabs);

    // A full-justified line: the text to draw (a line without inner spaces gets one between
    // every two characters) and the pixels to add at each of its inner spaces, as many as
    // Spaces, the first Remainder of them one more. An empty line draws as it is.
    struct TJustified {
        QString Text;
        int Spaces = 0;
        int Extra = 0;
        int Remainder = 0;
    };
    static TJustified JustifyLine(TCanvas& canvas, int width, const TrpTabStops* tabs, const QString& line);
    // Draws a justified line from its first visible character at left: every inner space
    // widened as JustifyLine says, so that the last visible character ends at the width given
    // there.
    static void DrawJustifiedLine(TCanvas& canvas, int left, int y, const TJustified& line, const TrpTabStops* tabs);

    // The text without any occurrence of what.
    static QString RemoveText(const QString& text, const QString& what);

    // Makes the canvas text is measured on without a printer's page (96 pixels an inch). Tests
    // install canvases of fixed metrics; none installed gives an image canvas.
    using TMeasuringCanvasFactory = std::function<std::unique_ptr<TCanvas>()>;
    static TMeasuringCanvasFactory& MeasuringCanvasFactory();
    static std::unique_ptr<TCanvas> NewMeasuringCanvas();
};
