// Plain report text: the tokenizer, the word wrapper (breaks, continuations, full pages, the
// paragraph marker), tab stops, line heights and the justification of a line, measured on a
// canvas of fixed metrics (every character 10 pixels wide, 20 high).

#include "PlainText.h"
#include "Units.h"

#include "FixedMetricsCanvas.h"

#include <gtest/gtest.h>

namespace {

class PlainText : public ::testing::Test {
protected:
    TFixedMetricsMeasuring Measuring;

    // Thousandths of so many characters across / lines down.
    static int Chars(int n) { return UnitsToMMThousandths(utScreenPixels, 0, nullptr, 10 * n); }
    static int Lines(int n) { return UnitsToMMThousandths(utScreenPixels, 1, nullptr, 20 * n); }

    struct TResult {
        QStringList Lines;
        int Start = 0;
    };
    // Wraps into a rectangle so many characters wide and a little more than so many lines high.
    static TResult Wrap(const QString& text, int chars, int lines, int start = 0, bool charWrap = false,
                        TrpTextAlignment alignment = taLeftJustified) {
        TrpWrapRequest request;
        request.Text = text;
        request.Rect = QRect(QPoint(1000, 2000), QPoint(1000 + Chars(chars), 2000 + Lines(lines) + 10));
        request.CharWrap = charWrap;
        request.Alignment = alignment;
        TResult result;
        result.Start = start;
        TrpPlainText::Wrap(request, result.Lines, result.Start);
        return result;
    }
};

TEST_F(PlainText, TokenizerSplitsWordsSeparatorsAndLineBreaks) {
    const QString CRLF = QStringLiteral("\r\n");
    struct TCase {
        QString Text;
        QStringList Tokens;
    };
    const TCase cases[] = {
        {QStringLiteral("one two"), {"one", " ", "two"}},
        {QStringLiteral("a\r\nb"), {"a", CRLF, "b"}},
        {QStringLiteral("a\rb"), {"a", CRLF, "b"}},
        {QStringLiteral("\n\n"), {CRLF, CRLF}},
        {QStringLiteral("a$\u00b6b"), {"a", CRLF, "b"}},
        {QStringLiteral("$x 5$"), {"$x", " ", "5$"}},
        {QStringLiteral("a\t\tb"), {"a", "\t", "\t", "b"}},
        {QString::fromUtf16(u"ab\0cd", 5), {"ab"}},
        {QString(), {}},
    };
    for (const TCase& c : cases) {
        TrpPlainTextParser parser;
        parser.SetText(c.Text);
        QStringList tokens;
        for (QString token = parser.NextToken(); !token.isEmpty(); token = parser.NextToken()) tokens << token;
        EXPECT_EQ(tokens, c.Tokens) << c.Text.toStdString();
        EXPECT_TRUE(parser.EndOfText());
    }
    // A word longer than the limit comes in pieces, each but the last cut.
    TrpPlainTextParser parser;
    parser.SetText(QStringLiteral("abcdefg hi"));
    QStringList pieces;
    QList<bool> cut;
    for (QStringView token = parser.NextTokenView(3); !token.isEmpty(); token = parser.NextTokenView(3)) {
        pieces << token.toString();
        cut << parser.TokenCut();
    }
    EXPECT_EQ(pieces, QStringList({"abc", "def", "g", " ", "hi"}));
    EXPECT_EQ(cut, QList<bool>({true, true, false, false, false}));
}

TEST_F(PlainText, WrapsWordsIntoLines) {
    struct TCase {
        const char* Name;
        QString Text;
        int Chars;
        bool CharWrap;
        QStringList Lines;
    };
    const TCase cases[] = {
        // Room for "one " but not for both words: the trailing space goes.
        {"two words", QStringLiteral("one two"), 4, false, {"one", "two"}},
        {"a word wider than the line", QStringLiteral("abcdefghij"), 4, false, {"abcd", "efgh", "ij"}},
        {"a word moves whole", QStringLiteral("ab cdef"), 4, false, {"ab", "cdef"}},
        {"character wrap fills the line", QStringLiteral("ab cdef"), 4, true, {"ab c", "def"}},
        {"a word too wide for any line is cut", QStringLiteral("ab cdefgh"), 4, false, {"ab c", "defg", "h"}},
        {"paragraph marker as a line break", QStringLiteral("a$\u00b6b"), 10, false, {"a", "b"}},
        {"CR LF", QStringLiteral("a\r\nb"), 10, false, {"a", "b"}},
        {"an empty paragraph", QStringLiteral("a\r\n\r\nb"), 10, false, {"a", "", "b"}},
        {"character 0 ends the text", QString::fromUtf16(u"ab\0cd", 5), 10, false, {"ab"}},
        {"a line of one character", QStringLiteral("abc"), 0, false, {"a", "b", "c"}},
    };
    for (const TCase& c : cases) {
        const TResult result = Wrap(c.Text, c.Chars, 10, 0, c.CharWrap);
        EXPECT_EQ(result.Lines, c.Lines) << c.Name;
        EXPECT_EQ(result.Start, c.Text.size()) << c.Name;
    }
}

TEST_F(PlainText, FullJustificationMarksTheEndOfEveryParagraph) {
    const TResult result =
        Wrap(QStringLiteral("one two three\r\nfour"), 8, 10, 0, false, taFullJustified);
    EXPECT_EQ(result.Lines, QStringList({"one two", QStringLiteral("three$\u00b6"), QStringLiteral("four$\u00b6")}));
}

TEST_F(PlainText, FullPagesResumeWhereTheyStopped) {
    // Ten lines in room for four: four now, the fifth first on the next page.
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten << QStringLiteral("line%1").arg(i);
    const QString text = ten.join(QStringLiteral("\r\n"));
    TResult page = Wrap(text, 20, 4);
    EXPECT_EQ(page.Lines, ten.mid(0, 4));
    page = Wrap(text, 20, 4, page.Start);
    EXPECT_EQ(page.Lines, ten.mid(4, 4));
    page = Wrap(text, 20, 4, page.Start);
    EXPECT_EQ(page.Lines, ten.mid(8));
    EXPECT_EQ(page.Start, text.size());

    // A page ending between two words goes on with the next word, its space dropped.
    page = Wrap(QStringLiteral("aa bb cc dd"), 2, 2);
    EXPECT_EQ(page.Lines, QStringList({"aa", "bb"}));
    page = Wrap(QStringLiteral("aa bb cc dd"), 2, 2, page.Start);
    EXPECT_EQ(page.Lines, QStringList({"cc", "dd"}));

    // A word cut by the page goes on with its rest.
    page = Wrap(QStringLiteral("abcdefghij"), 4, 2);
    EXPECT_EQ(page.Lines, QStringList({"abcd", "efgh"}));
    EXPECT_EQ(page.Start, 8);
    page = Wrap(QStringLiteral("abcdefghij"), 4, 2, page.Start);
    EXPECT_EQ(page.Lines, QStringList({"ij"}));
}

// Where a space meets "x" the pair is 3 pixels narrower, where it meets "y" 3 wider: a line's
// width is then not the sum of its words', and the wrapper must decide as the whole line
// measures.
class TKernedCanvas : public TFixedMetricsCanvas {
public:
    QSize TextExtent(const QString& text) override {
        return {10 * int(text.size()) - 3 * int(text.count(QStringLiteral(" x"))) +
                    3 * int(text.count(QStringLiteral(" y"))),
                20};
    }
};

TEST_F(PlainText, LinesAreMeasuredWholeWhereWordsMeet) {
    TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TKernedCanvas>(); };
    const auto wrap = [](const QString& text, int pixels) {
        TrpWrapRequest request;
        request.Text = text;
        request.Rect = QRect(QPoint(0, 0), QPoint(UnitsToMMThousandths(utScreenPixels, 0, nullptr, pixels), Lines(5)));
        QStringList lines;
        int start = 0;
        TrpPlainText::Wrap(request, lines, start);
        return lines;
    };
    EXPECT_EQ(wrap(QStringLiteral("ab x"), 37), QStringList({"ab x"}));
    EXPECT_EQ(wrap(QStringLiteral("ab y"), 40), QStringList({"ab", "y"}));
    EXPECT_EQ(wrap(QStringLiteral("ab y"), 43), QStringList({"ab y"}));
    // Many words: each line as full as its whole measure allows.
    EXPECT_EQ(wrap(QStringLiteral("a x x x x x x x y y"), 129),
              QStringList({"a x x x x x x x", "y y"}));
}

// A canvas of fixed metrics that counts the characters it measures.
class TCountingCanvas : public TFixedMetricsCanvas {
public:
    static inline int64_t Measured = 0;
    QSize TextExtent(const QString& text) override {
        Measured += text.size();
        return TFixedMetricsCanvas::TextExtent(text);
    }
};

// A word far longer than a line is broken measuring beginnings of it, never the whole rest at
// each line: the characters measured stay within a small multiple of those placed, page after
// page, with character wrap too (measuring the rest at every line made printing a word of
// 200,000 letters take half a minute).
TEST_F(PlainText, ALongWordIsBrokenMeasuringOnlyWhatItsLinesHold) {
    TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TCountingCanvas>(); };
    QString word;
    for (int i = 0; i < 200000; ++i)
        word += QChar(u'a' + i % 26);
    for (const bool charWrap : {false, true}) {
        SCOPED_TRACE(charWrap ? "character wrap" : "word wrap");
        const QString text = QStringLiteral("start ") + word + QStringLiteral(" end");
        int start = 0;
        QStringList all;
        for (int page = 0; page < 3; ++page) {
            TCountingCanvas::Measured = 0;
            const TResult result = Wrap(text, 30, 60, start, charWrap);
            ASSERT_GE(result.Lines.size(), 50); // as many as the page holds
            qsizetype placed = 0;
            for (const QString& line : result.Lines)
                placed += line.size();
            EXPECT_LT(TCountingCanvas::Measured, 100 * placed) << "page " << page;
            all += result.Lines;
            start = result.Start;
        }
        // A word too wide for any line starts where the line stands; the pages go on at the
        // letter where the last one stopped.
        EXPECT_EQ(all[0], QStringLiteral("start ") + word.left(24));
        const qsizetype skipped = 24;
        for (int i = 1; i < all.size(); ++i)
            ASSERT_EQ(all[i], word.mid(skipped + (i - 1) * 30, 30)) << i;
        EXPECT_EQ(start, 6 + skipped + (all.size() - 1) * 30);
    }
}

TEST_F(PlainText, ContinuationsDropOneOrTwoLeadingSpacesOnly) {
    EXPECT_EQ(Wrap(QStringLiteral("one two"), 10, 3, 3).Lines, QStringList({"two"}));
    EXPECT_EQ(Wrap(QStringLiteral("one  two"), 10, 3, 3).Lines, QStringList({"two"}));
    EXPECT_EQ(Wrap(QStringLiteral("one   two"), 10, 3, 3).Lines, QStringList({"   two"}));
    // From the start nothing is dropped.
    EXPECT_EQ(Wrap(QStringLiteral(" one"), 10, 3).Lines, QStringList({" one"}));
}

TEST_F(PlainText, ARectangleOneLineHighReceivesNothing) {
    TrpWrapRequest request;
    request.Text = QStringLiteral("one");
    request.Rect = QRect(QPoint(0, 0), QPoint(Chars(10), Lines(1)));
    QStringList lines;
    int start = 1;
    TrpPlainText::Wrap(request, lines, start);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(start, 1);
    // One thousandth more takes the line.
    request.Rect.setBottom(Lines(1) + 1);
    start = 0;
    TrpPlainText::Wrap(request, lines, start);
    EXPECT_EQ(lines, QStringList({"one"}));
}

TEST_F(PlainText, LineHeightsAndTabStops) {
    int fit = 0;
    EXPECT_EQ(TrpPlainText::LineHeight(TrpFont{}, 0, nullptr, Lines(10) + 5, &fit), Lines(1));
    EXPECT_EQ(fit, 10);
    // Leading adds to the line.
    EXPECT_EQ(TrpPlainText::LineHeight(TrpFont{}, Lines(1), nullptr, Lines(10), &fit), Lines(2));
    EXPECT_EQ(fit, 5);

    TFixedMetricsCanvas canvas;
    // 12.7 and 25.4 mm are 48 and 96 screen pixels; entries that are not integers are skipped.
    const TrpTabStops tabs =
        TrpPlainText::TabStopPixels(canvas, {QStringLiteral("12700"), QStringLiteral("x"), QStringLiteral("25400")}, nullptr);
    EXPECT_EQ(tabs.Stops, (std::vector<int>{48, 96}));
    EXPECT_EQ(TrpPlainText::TabbedWidth(canvas, QStringLiteral("a\tb"), &tabs), 58);
    EXPECT_EQ(TrpPlainText::TabbedWidth(canvas, QStringLiteral("abcdefg\tb\tc"), &tabs), 170);
    // Beyond the last stop every eight average characters.
    EXPECT_EQ(TrpPlainText::TabbedWidth(canvas, QStringLiteral("\t\t\t"), &tabs), 160);

    QStringList many;
    for (int i = 1; i <= 150; ++i) many << QString::number(i * 1000);
    EXPECT_EQ(TrpPlainText::TabStopPixels(canvas, many, nullptr).Stops.size(), size_t(MaxTabStops));

    // A tab in a wrapped line measures to its stop.
    TrpWrapRequest request;
    const QStringList stops{QStringLiteral("25400")};
    request.TabStops = &stops;
    request.Text = QStringLiteral("a\tb c");
    request.Rect = QRect(QPoint(0, 0), QPoint(Chars(11), Lines(3)));
    QStringList lines;
    int start = 0;
    TrpPlainText::Wrap(request, lines, start);
    EXPECT_EQ(lines, QStringList({"a\tb", "c"}));
}

TEST_F(PlainText, JustifiedLinesSpreadOverTheirInnerSpaces) {
    TFixedMetricsCanvas canvas;
    struct TCase {
        QString Line;
        int Width;
        QString Text;
        int Spaces, Extra, Remainder;
    };
    const TCase cases[] = {
        {QStringLiteral("ab cd"), 100, QStringLiteral("ab cd"), 1, 50, 0},
        {QStringLiteral("  ab cd  "), 100, QStringLiteral("  ab cd  "), 1, 50, 0},
        {QStringLiteral("a b c"), 101, QStringLiteral("a b c"), 2, 25, 1},
        {QStringLiteral("abc"), 100, QStringLiteral("a b c"), 2, 25, 0},
        {QStringLiteral("a"), 100, QStringLiteral("a"), 0, 0, 0},
        {QString(), 100, QString(), 0, 0, 0},
        // Wider than the rectangle: the spaces close up.
        {QStringLiteral("abcdef gh"), 60, QStringLiteral("abcdef gh"), 1, -30, 0},
    };
    for (const TCase& c : cases) {
        const TrpPlainText::TJustified justified = TrpPlainText::JustifyLine(canvas, c.Width, nullptr, c.Line);
        EXPECT_EQ(justified.Text, c.Text) << c.Line.toStdString();
        EXPECT_EQ(justified.Spaces, c.Spaces) << c.Line.toStdString();
        EXPECT_EQ(justified.Extra, c.Extra) << c.Line.toStdString();
        EXPECT_EQ(justified.Remainder, c.Remainder) << c.Line.toStdString();
    }
    EXPECT_EQ(TrpPlainText::RemoveText(QStringLiteral("a$\u00b6b$\u00b6"), ParagraphEndMarker()), QStringLiteral("ab"));
}

// Where each run of a justified line is drawn.
class TRecordingCanvas : public TFixedMetricsCanvas {
public:
    std::vector<std::pair<int, QString>> Drawn;
    void TextOut(int x, int, const QString& text) override { Drawn.emplace_back(x, text); }
};

TEST_F(PlainText, JustifiedLinesEndAtTheRightEdge) {
    using TDrawn = std::vector<std::pair<int, QString>>;
    struct TCase {
        QString Line;
        int Width;
        TDrawn Drawn;
    };
    const TCase cases[] = {
        // 40 pixels of text and one space in 101: the space takes 61.
        {QStringLiteral("ab cd"), 101, {{100, "ab"}, {181, "cd"}}},
        // Two spaces share 51 more: 26 and 25.
        {QStringLiteral("a bb c"), 111, {{100, "a"}, {146, "bb"}, {201, "c"}}},
        // Leading blanks are not drawn; the first visible character stands at the left.
        {QStringLiteral("  a b"), 50, {{100, "a"}, {140, "b"}}},
        // One word: its letters spread.
        {QStringLiteral("abc"), 50, {{100, "a"}, {120, "b"}, {140, "c"}}},
    };
    for (const TCase& c : cases) {
        TRecordingCanvas canvas;
        TrpPlainText::DrawJustifiedLine(canvas, 100, 0, TrpPlainText::JustifyLine(canvas, c.Width, nullptr, c.Line), nullptr);
        EXPECT_EQ(canvas.Drawn, c.Drawn) << c.Line.toStdString();
        // The last character ends at the right edge.
        const auto& [x, text] = canvas.Drawn.back();
        EXPECT_EQ(x + 10 * text.size() - 100, c.Width) << c.Line.toStdString();
    }
    // A tab keeps its stop counted from the line's start.
    TRecordingCanvas canvas;
    const TrpTabStops tabs{{48}, 80};
    TrpPlainText::DrawJustifiedLine(canvas, 0, 0, TrpPlainText::JustifyLine(canvas, 100, &tabs, QStringLiteral("a\tb c")), &tabs);
    EXPECT_EQ(canvas.Drawn, (TDrawn{{0, "a"}, {48, "b"}, {90, "c"}}));
}

} // namespace
