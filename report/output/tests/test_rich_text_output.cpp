// Rich text on pages: the RTF engine's layout (what fits a rectangle, how high it stands, where
// it is cut), a long text split over pages, the draw command's drawing (colours, backgrounds,
// transparency, the same line breaks at every resolution), its stored stream and its printing
// into a PDF.

#include "DrawRichText.h"
#include "DumpDevice.h"
#include "FakePrinterList.h"
#include "PrinterDevice.h"
#include "RTFEngine.h"
#include "ReportOutputKit.h"
#include "RichEdit.h"
#include "Rtf.h"
#include "Stream.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Liberation Mono at 10 points: every character 120 twips wide, so that a rectangle of known
// width holds a known number of characters a line.
QByteArray MonoRtf(const QByteArray& body) {
    // The body lands inside the RTF group, with the font and colours already set. \fs20 counts
    // half points, so it gives 10 points. The colour table starts with an empty entry, so \cf1 is
    // red and \highlight2 is yellow in every body passed in.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Liberation Mono;}}"
           "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\\pard\\f0\\fs20 " +
           body + "}";
}

// At 1440 pixels an inch a pixel is a twip: 20 characters a line (45 twips inset, some slack).
constexpr int Twips = 1440;
const QPoint TwipsResolution(Twips, Twips);
// The width is 45 + 2400 + 60 = 2505 twips. A 21st character would need 45 + 2520 = 2565, so the
// 60 twips of slack absorb rounding without letting another column in.
QRect Columns20(int height) {
    return QRect(0, 0, 45 + 20 * 120 + 60, height);
}

std::unique_ptr<TRichEditEx> Loaded(const QByteArray& rtf) {
    auto richEdit = std::make_unique<TRichEditEx>();
    richEdit->SetRtf(rtf);
    return richEdit;
}

// Five lines of 20 characters in one paragraph, then a second paragraph of one line.
const QByteArray FiveLines = MonoRtf("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo "
                                     "pppp qqqq rrrr ssss tttt\\par second");

// The expected numbers rest on the fixed pitch: each line of the first paragraph takes four words
// with their blanks, 20 characters, so cut positions are multiples of 20.
TEST(RichTextLayout, MeasuringAnswersWhatFitsAndHowHigh) {
    const std::unique_ptr<TRichEditEx> richEdit = Loaded(FiveLines);
    const int length = richEdit->TextLength();
    // 20 words of four letters with 19 blanks make 99 characters, the paragraph end is one more at
    // index 99, and "second" takes indexes 100 to 105.
    ASSERT_EQ(length, 99 + 1 + 6);
    // Both ends of a range are inclusive, so the whole text ends at length - 1.
    const TrpCharRange all{0, length - 1};
    // Characters 0 to 5 lie on the first line, so this height is that of one line and serves as
    // the unit for all heights below. The rectangle is far higher than the text, so it cuts
    // nothing.
    const int lineHeight = TrpRTFEngine::CalcRangeHeight(*richEdit, TwipsResolution, Columns20(100000), {0, 5});
    ASSERT_GT(lineHeight, 200);
    EXPECT_EQ(TrpRTFEngine::CalcRangeHeight(*richEdit, TwipsResolution, Columns20(100000), all), 6 * lineHeight);

    struct TCase {
        const char* name;
        int heightInLines; // and a half line more
        bool expected;
        // When everything fits, the answer is the text length, one past the range's last index.
        // Otherwise it is the index of the last character that fits: two lines hold characters 0
        // to 39, five lines end with the paragraph end at 99. With no room for a line it is -1,
        // one before the range's start.
        int lastChar;
        int usedLines;     // -1: the rectangle's height
    };
    const TCase cases[] = {
        {"everything fits", 6, true, length, 6},
        {"cut inside the paragraph", 2, false, 39, -1},
        {"cut after the first paragraph's end", 5, true, 99, -1},
        {"nothing fits", 0, false, -1, -1},
    };
    for (const TCase& c : cases) {
        // The half line on top shows that a line that fits only in part is not counted, and keeps
        // the cases clear of rounding at an exact line boundary.
        const QRect rect = Columns20(c.heightInLines * lineHeight + lineHeight / 2);
        // -2 is no valid answer, so a result left unset cannot pass for the -1 of "nothing fits".
        int lastChar = -2, used = -2;
        EXPECT_EQ(TrpRTFEngine::MeasureRange(*richEdit, TwipsResolution, lastChar, used, rect, all), c.expected)
            << c.name;
        EXPECT_EQ(lastChar, c.lastChar) << c.name;
        // The height used is the text's own only when all of it fits; a cut range takes up the
        // full rectangle, including the unused half line.
        EXPECT_EQ(used, c.usedLines < 0 ? rect.height() : c.usedLines * lineHeight) << c.name;
    }
    // A range from the middle goes on where the last one stopped.
    EXPECT_EQ(TrpRTFEngine::FormatRange(*richEdit, nullptr, TwipsResolution, {40, length - 1},
                                        Columns20(2 * lineHeight + 10)),
              80);
    // The tallest line of text in 10 and 20 points.
    const std::unique_ptr<TRichEditEx> mixed = Loaded(MonoRtf("small {\\fs40 large} small"));
    // At 72 pixels an inch a pixel is a point, so the 20-point word must give at least 20 pixels;
    // the upper bound leaves room for the font's line spacing but not for a second line.
    const int tallest = TrpRTFEngine::CalcTallestLineHeight(*mixed, QPoint(72, 72), {0, mixed->TextLength() - 1});
    EXPECT_GE(tallest, 20);
    EXPECT_LE(tallest, 26);
}

// Highlighting must be reversible: the call answers the colour to put back later. Text without a
// background of its own answers white, unless the text itself is white, when it answers black.
TEST(RichTextLayout, SearchHighlightGivesTheFormerBackground) {
    struct TCase {
        const char* body; // the word "found" at characters 9 to 13
        TColor former;
        bool autoColor;
    };
    const TCase cases[] = {
        {"text and found here", clWhite, true},
        {"text and {\\cf1 found} here", clWhite, false},           // red text
        {"text and {\\cf3 found} here", clBlack, true},            // white text
        {"text and {\\highlight2 found} here", 0x00FFFF, true},    // yellow behind it already
    };
    for (const TCase& c : cases) {
        // Adds white as the third colour for \cf3. The pattern with the closing brace matches only
        // the end of the colour table, since the red entry's \blue0; is followed by another
        // colour.
        const std::unique_ptr<TRichEditEx> richEdit =
            Loaded(MonoRtf(c.body).replace("\\blue0;}", "\\blue0;\\red255\\green255\\blue255;}"));
        richEdit->SetSelection(9, 5);
        ASSERT_EQ(richEdit->SelText(), QStringLiteral("found")) << c.body;
        bool autoColor = false;
        EXPECT_EQ(TrpRTFEngine::SetSelectionBackColor(*richEdit, 0xFF8000, autoColor), c.former) << c.body;
        EXPECT_EQ(autoColor, c.autoColor) << c.body;
        EXPECT_EQ(richEdit->SelAttributes().BackColor(), 0xFF8000u) << c.body;
        // Erased with the former colour.
        TrpRTFEngine::SetSelectionBackColor(*richEdit, c.former, autoColor);
        EXPECT_EQ(richEdit->SelAttributes().BackColor(), c.former) << c.body;
        // Character 8 is the blank just before the word.
        richEdit->SetSelection(8, 1);
        EXPECT_NE(richEdit->SelAttributes().BackColor(), 0xFF8000u) << "only the selection changes";
    }
}

// Splits the whole text over pages of the rectangle as a stretching component does; answers
// the ranges, one a page.
std::vector<TrpCharRange> SplitOverPages(TRichEditEx& richEdit, QPoint resolution, QRect page) {
    // MeasureRange may answer the text length, one past the last index, when the rest fits, so the
    // end is clamped to keep each range within the text. The next page starts right behind that
    // end.
    std::vector<TrpCharRange> pages;
    const int last = richEdit.TextLength() - 1;
    for (int start = 0; start <= last && pages.size() < 100;) {
        int lastChar = 0, used = 0;
        TrpRTFEngine::MeasureRange(richEdit, resolution, lastChar, used, page, {start, last});
        const int end = std::min(lastChar, last);
        // Not even one line fits the page. Without this stop the same start would be measured
        // again and again; the limit of 100 pages bounds the loop as well.
        if (end < start) break;
        pages.push_back({start, end});
        start = end + 1;
    }
    return pages;
}

TEST(RichTextLayout, ThreePagesLoseAndRepeatNothing) {
    QByteArray body;
    for (int paragraph = 0; paragraph < 12; ++paragraph) {
        body += "{\\b Paragraph " + QByteArray::number(paragraph) + ".} ";
        for (int word = 0; word < 25; ++word) body += "word" + QByteArray::number(word) + " ";
        // Every third paragraph ends in a 20-point word, so line heights differ and pages cannot
        // be cut by a constant number of lines.
        body += paragraph % 3 == 2 ? "{\\fs40 big}\\par " : "\\par ";
    }
    const std::unique_ptr<TRichEditEx> richEdit = Loaded(MonoRtf(body));
    for (const QPoint resolution : {QPoint(96, 96), QPoint(600, 600)}) {
        // Three inches wide, three high.
        const QRect page(0, 0, 3 * resolution.x(), 3 * resolution.y());
        const std::vector<TrpCharRange> pages = SplitOverPages(*richEdit, resolution, page);
        ASSERT_GE(pages.size(), 3u) << resolution.x();
        QString joined;
        // Ranges are inclusive, hence the + 1. The joined pages equal the whole text only if no
        // character is skipped or repeated at a page boundary.
        for (const TrpCharRange& range : pages) joined += richEdit->CharRange(range.First, range.Last - range.First + 1);
        EXPECT_EQ(joined, richEdit->CharRange(0, richEdit->TextLength())) << resolution.x();
    }
}

// Records each word drawn: where, with which font.
class TWordRecorder : public TImageCanvas {
public:
    TWordRecorder(int width, int height, int ppi) : TImageCanvas(width, height), FPpi(ppi) {}
    // Records first and then really draws, so tests can look up a word's place and count the
    // pixels there.
    void TextOut(int x, int y, const QString& text) override {
        Words.push_back({x, y, text, Font()});
        TImageCanvas::TextOut(x, y, text);
    }
    // Reported in place of the image's own resolution, so one class can stand for a screen and a
    // printer.
    int PixelsPerInch() const override { return FPpi; }
    struct TWord {
        int X, Y;
        QString Text;
        TCanvasFont Font;
    };
    std::vector<TWord> Words;
    // The words of each line. Words come line by line; those of one line stand on one
    // baseline, so the bottoms of their cells lie close together whatever their sizes.
    QStringList WordLines() const {
        // Compares each word's bottom with that of the line's first word. A word at Y 20, 16 high,
        // and one at Y 14, 22 high, both end at 36 and share a line; a word at Y 42, 16 high, ends
        // at 58, more than 8 away, and starts a new one.
        QStringList lines;
        int lineBottom = 0;
        for (const TWord& w : Words) {
            const int bottom = w.Y + w.Font.Height;
            if (lines.isEmpty() || std::abs(bottom - lineBottom) > w.Font.Height / 2) {
                lines << w.Text;
                lineBottom = bottom;
            } else {
                lines.back() += u' ' + w.Text;
            }
        }
        return lines;
    }

private:
    int FPpi;
};

// Both positions are inclusive. Tests that want the whole text pass an end well beyond it. White
// is the background drawn unless the command is made transparent.
std::unique_ptr<TrpDrawRichText> MakeCommand(const QByteArray& rtf, int first, int last) {
    auto command = std::make_unique<TrpDrawRichText>();
    command->RichTextStream = rtf;
    command->StartCharPos = first;
    command->EndCharPos = last;
    command->Color = clWhite;
    return command;
}

TEST(RichTextDrawing, ScreenAndPrinterBreakTheSameLines) {
    QByteArray body = "{\\b Amplifiers} and {\\i splitters} feed the {\\cf1 outlets} of every flat. ";
    for (int i = 0; i < 8; ++i) body += "Levels of {\\fs28 channel " + QByteArray::number(21 + i) + "} are checked at each tap. ";
    body += "\\par\\qc Centred closing words of the report.\\par\\qr right";
    // A proportional font in mixed sizes makes the test strict: its character widths round
    // differently at 96 and 600 pixels an inch, which could move a line break.
    const auto command = MakeCommand(MonoRtf(body).replace("Liberation Mono", "Liberation Serif"), 0, 10000);
    QStringList lines[2];
    const int ppis[] = {96, 600};
    for (int i = 0; i < 2; ++i) {
        const int ppi = ppis[i];
        TWordRecorder canvas(4 * ppi, 5 * ppi, ppi);
        // All measures scale with the resolution, so both canvases get the same rectangle in
        // inches and only the words of each line are compared, not their pixel positions.
        command->DrawOnCanvas(canvas, QRect(ppi / 4, ppi / 4, 3 * ppi, 4 * ppi), QPoint(ppi, ppi));
        lines[i] = canvas.WordLines();
    }
    ASSERT_GE(lines[0].size(), 8) << lines[0].join(u'|').toStdString();
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(lines[0].back(), QStringLiteral("right"));
}

// Puts the command on the page at place (thousandths of a millimetre); the page owns it.
void PutOnPage(std::unique_ptr<TrpDrawCommand> command, TrpPage& page, QRect place) {
    command->Left = place.left();
    command->Top = place.top();
    command->Width = place.width();
    command->Height = place.height();
    command.release()->SetPage(&page);
}

// QRect's right and bottom are the last pixels inside, hence <=. Only exact matches count, so
// blended pixels at the edges of letters are left out.
int CountPixels(const TImageCanvas& canvas, QRect area, TColor colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += canvas.Pixel(x, y) == colour;
    return count;
}

TEST(RichTextDrawing, ColoursBackgroundsAndTransparency) {
    const QByteArray rtf = MonoRtf("black {\\cf1 red} {\\highlight2 yellow} black");
    // TColor keeps red in the lowest byte, so 0x0000FF is red and 0x00FFFF yellow.
    const TColor red = 0x0000FF, yellow = 0x00FFFF, grey = 0x808080;
    const int ppi = 96;
    for (const bool transparent : {false, true}) {
        TWordRecorder canvas(400, 100, ppi);
        canvas.SetBrush(TCanvasBrush{grey, bsSolid});
        canvas.FillRect(0, 0, 400, 100);
        const auto command = MakeCommand(rtf, 0, 100);
        command->Transparent = transparent;
        command->DrawOnCanvas(canvas, QRect(10, 10, 380, 80), QPoint(ppi, ppi));
        ASSERT_EQ(canvas.Words.size(), 4u);
        const TWordRecorder::TWord& redWord = canvas.Words[1];
        EXPECT_EQ(redWord.Font.Color, red);
        // A 10-point character is 120 twips wide, which is 8 pixels at 96 an inch, so the box
        // spans exactly the three letters.
        const QRect redBox(redWord.X, redWord.Y, 3 * 8, redWord.Font.Height);
        EXPECT_GT(CountPixels(canvas, redBox, red), 5);
        EXPECT_EQ(CountPixels(canvas, redBox, 0x000000), 0);
        const TWordRecorder::TWord& yellowWord = canvas.Words[2];
        EXPECT_GT(CountPixels(canvas, QRect(yellowWord.X, yellowWord.Y, 6 * 8, yellowWord.Font.Height), yellow), 100);
        // Between the letters of the first word: the page's grey, or the command's white.
        const TWordRecorder::TWord& first = canvas.Words[0];
        const QRect firstBox(first.X, first.Y, 5 * 8, first.Font.Height);
        EXPECT_GT(CountPixels(canvas, firstBox, transparent ? grey : clWhite), 50) << transparent;
        EXPECT_EQ(CountPixels(canvas, firstBox, transparent ? clWhite : grey), 0) << transparent;
    }
}

TEST(RichTextDrawing, AStreamTheModelCannotReadDrawsOnlyItsBackground) {
    // Beyond what the model reads; RTF it cannot parse is read as text instead (below).
    const QByteArray tooLong(RtfLimits::MaxBytes + 1, 'x');
    TWordRecorder canvas(100, 100, 96);
    const auto command = MakeCommand(tooLong, 0, 10);
    command->Color = 0x00FF00;
    command->DrawOnCanvas(canvas, QRect(0, 0, 50, 50), QPoint(96, 96));
    EXPECT_TRUE(canvas.Words.empty());
    EXPECT_EQ(canvas.Pixel(20, 20), 0x00FF00u);
    EXPECT_EQ(command->PlainText(), QString());
    // Text that is no RTF is read as plain text.
    EXPECT_EQ(MakeCommand("plain words", 0, 4)->PlainText(), QStringLiteral("plain"));
    // The opening brace and MaxDepth more nest one level too deep, so the source itself becomes
    // the text, and characters 0 to 6 are its first seven.
    EXPECT_EQ(MakeCommand("{\\rtf1 " + QByteArray(RtfLimits::MaxDepth, '{') + "x}", 0, 6)->PlainText(),
              QStringLiteral("{\\rtf1 "));
}

TEST(RichTextDrawing, CopyCompareAndStoredStream) {
    const auto source = MakeCommand(FiveLines, 20, 39);
    TrpDrawRichText& command = *source;
    command.Left = 1000;
    command.Transparent = true;
    TrpDrawRichText copy;
    copy.Assign(command);
    EXPECT_TRUE(copy.IsEqual(command));
    // Characters 20 to 39 are the second line, including its closing blank.
    EXPECT_EQ(copy.PlainText(), QStringLiteral("eeee ffff gggg hhhh "));
    copy.EndCharPos = 40;
    EXPECT_FALSE(copy.IsEqual(command));

    TMemoryStream stream;
    command.WriteRTFStream(stream);
    // The stored form is a four-byte count followed by the RTF bytes.
    EXPECT_EQ(stream.Size(), 4 + FiveLines.size());
    stream.SetPosition(0);
    TrpDrawRichText read;
    // Reading appends to what the command already holds instead of replacing it.
    read.RichTextStream = "kept ";
    read.ReadRTFStream(stream);
    EXPECT_EQ(read.RichTextStream, "kept " + FiveLines);
    // A count beyond the bytes there are: nothing is read.
    TMemoryStream damaged(QByteArray("\xff\xff\x00\x00{\\rtf1 x}", 13));
    // The count asks for far more than the nine bytes behind it. The length 13 is given above
    // because the count contains zero bytes, at which a plain C string would end.
    TrpDrawRichText none;
    EXPECT_THROW(none.ReadRTFStream(damaged), EStreamError);
    EXPECT_TRUE(none.RichTextStream.isEmpty());
}

TEST(RichTextDrawing, PrintedIntoAPdfInOrder) {
    ONDA_SKIP_CHILD_PROCESSES();
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("rich.pdf");
    TrpPublisher publisher;
    TPagedReport report(publisher, 2);
    report.ExtraCommand = [&](TrpPage& page) {
        auto command = MakeCommand(FiveLines, 0, 200);
        // The first page takes characters 0 to 39, up to "hhhh ", and the second goes on at 40
        // with "iiii", replacing the range given to MakeCommand.
        command->StartCharPos = page.AbsolutePageNo == 1 ? 0 : 40;
        command->EndCharPos = page.AbsolutePageNo == 1 ? 39 : 105;
        PutOnPage(std::move(command), page, QRect(20000, 30000, 80000, 60000));
    };
    PrintIntoPdf(publisher, pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start(pdftotext, {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    // Collapses line and page breaks into single blanks, so word pairs are found however pdftotext
    // lays out its lines.
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    const int first = int(out.indexOf(QStringLiteral("aaaa bbbb")));
    const int pageBreak = int(out.indexOf(QStringLiteral("hhhh")));
    const int second = int(out.indexOf(QStringLiteral("iiii jjjj")));
    const int last = int(out.indexOf(QStringLiteral("second")));
    // indexOf answers -1 for missing text; first >= 0 and the rising chain together prove that all
    // four were found, in order.
    EXPECT_TRUE(first >= 0 && first < pageBreak && pageBreak < second && second < last) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("eeee")), 1);
}

TEST(RichTextDrawing, PdfShowsColoursInItsRectangleOverTheGreyBehindIt) {
    ONDA_SKIP_CHILD_PROCESSES();
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("colours.pdf");
    TrpPublisher publisher;
    TPagedReport report(publisher, 1);
    const QRect place(40000, 50000, 100000, 30000); // thousandths of a millimetre
    report.ExtraCommand = [&](TrpPage& page) {
        // The grey shape goes onto the page before the text so that it lies behind it; its pen is
        // grey too, so no outline of another colour enters the count.
        auto grey = std::make_unique<TrpDrawShape>();
        grey->Brush = TCanvasBrush{0x808080, bsSolid};
        grey->Pen.Color = 0x808080;
        PutOnPage(std::move(grey), page, place);
        auto command = MakeCommand(MonoRtf("{\\fs48 black {\\cf1 red} {\\highlight2 yellow}}"), 0, 100);
        command->Transparent = true;
        PutOnPage(std::move(command), page, place);
    };
    PrintIntoPdf(publisher, pdf);
    QProcess render;
    render.start(pdftoppm, {"-r", "100", "-png", pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QStringList pages = QDir(dir.path()).entryList({"page*.png"});
    ASSERT_EQ(pages.size(), 1);
    const QImage image(dir.filePath(pages.front()));
    // An inch is 25400 thousandths of a millimetre and the page is rendered at 100 pixels an inch:
    // 40000 gives 157.
    const auto pixels = [](int thousandths) { return int(thousandths / 25400.0 * 100); };
    // One pixel is taken off each side, because edge pixels can blend with the white paper and
    // upset the count of white, which must be zero.
    const QRect box(QPoint(pixels(place.left()) + 1, pixels(place.top()) + 1),
                    QPoint(pixels(place.right()) - 1, pixels(place.bottom()) - 1));
    int red = 0, yellow = 0, grey = 0, white = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The thresholds tolerate slight shifts from rendering; black letters and blended
            // edges fall into none of the four counts.
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 60;
            grey += std::abs(c.red() - 128) < 8 && std::abs(c.green() - 128) < 8 && std::abs(c.blue() - 128) < 8;
            white += c.red() > 245 && c.green() > 245 && c.blue() > 245;
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(yellow, 100);
    EXPECT_GT(grey, box.width() * box.height() / 2) << "the grey stays between the letters";
    EXPECT_EQ(white, 0);
}

TEST(RichTextDrawing, DumpLineShowsRangeAndText) {
    TrpDumpDevice device;
    const auto command = MakeCommand(FiveLines, 100, 105);
    command->Left = 20000;
    command->Top = 10500;
    command->Width = 80000;
    command->Height = 40000;
    ASSERT_TRUE(device.DrawCommand(*command));
    // Places and sizes are dumped in millimetres, so 10500 thousandths read 10.5. The range skips
    // the paragraph end at 99 and shows the second paragraph alone.
    EXPECT_EQ(device.Text(), QStringLiteral("  richtext 20,10.5 80x40 chars 100-105 \"second\" back #FFFFFF\n"));
}

} // namespace
