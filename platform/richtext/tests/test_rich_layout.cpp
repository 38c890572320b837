// Rich text laid out as the rich-edit control lays it out: indents, spacing, tab stops, list
// texts, table rows and pictures, read from RTF, written back, and placed on a canvas; and the
// splitting of tables and pictures over areas.

#include "Canvas.h"
#include "JpegImage.h"
#include "RichDocumentLayout.h"
#include "RichLayout.h"
#include "RichTextFormat.h"
#include "Rtf.h"
#include "RtfPicture.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Draws into a picture and keeps what was drawn where.
class TRecordingCanvas : public TQtCanvas {
public:
    explicit TRecordingCanvas(QImage& image) : TQtCanvas(image) {}
    struct TText {
        int X, Y;
        QString Text;
        QString Font;
    };
    void TextOut(int x, int y, const QString& text) override {
        Texts.push_back(TText{x, y, text, Font().Name});
        TQtCanvas::TextOut(x, y, text);
    }
    void DrawImage(int left, int top, int right, int bottom, const QImage& image,
                   const TColor* transparentColor = nullptr) override {
        Images.push_back(QRect(QPoint(left, top), QSize(right - left, bottom - top)));
        TQtCanvas::DrawImage(left, top, right, bottom, image, transparentColor);
    }
    void Rectangle(int left, int top, int right, int bottom) override {
        Frames.push_back(QRect(QPoint(left, top), QSize(right - left, bottom - top)));
        TQtCanvas::Rectangle(left, top, right, bottom);
    }
    void Line(int x1, int y1, int x2, int y2) override {
        Lines.push_back(QLine(x1, y1, x2, y2));
        TQtCanvas::Line(x1, y1, x2, y2);
    }
    // The first text drawn that is word.
    const TText* Find(const QString& word) const {
        for (const TText& t : Texts)
            if (t.Text == word) return &t;
        return nullptr;
    }
    std::vector<TText> Texts;
    std::vector<QRect> Images, Frames;
    std::vector<QLine> Lines;
};

QByteArray Rtf(const QByteArray& body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 " + body + "}";
}

// The document's whole text laid out 8 inches wide and drawn at 72 pixels an inch: one pixel a point.
struct TDrawn {
    std::vector<TRecordingCanvas::TText> Texts;
    std::vector<QRect> Images, Frames;
    std::vector<QLine> Lines;
    const TRecordingCanvas::TText* Find(const QString& word) const {
        for (const TRecordingCanvas::TText& t : Texts)
            if (t.Text == word) return &t;
        return nullptr;
    }
};

TDrawn Draw(const QTextDocument& document, double height = 1e9) {
    QImage image(800, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    TDrawn drawn;
    {
        TRecordingCanvas canvas(image);
        const TRichLayout laid(document, 0, document.characterCount() - 2, 8 * 1440, height);
        laid.Draw(canvas, QPointF(0, 0), QPoint(72, 72));
        drawn.Texts = canvas.Texts;
        drawn.Images = canvas.Images;
        drawn.Frames = canvas.Frames;
        drawn.Lines = canvas.Lines;
    }
    return drawn;
}

TDrawn DrawRtf(const QByteArray& body) {
    QTextDocument document;
    ReadRtf(Rtf(body), document);
    return Draw(document);
}

// The width in points of a text in 10-point Arial, as the layout measures it.
double ArialWidth(const QString& text) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(200);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return QFontMetricsF(font).horizontalAdvance(text) / 20.0;
}

QByteArray Hex(const QByteArray& bytes) {
    return bytes.toHex();
}

QByteArray PngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(RichLayout, ParagraphsTabsAndListsStandWhereTheControlPutsThem) {
    const double x0 = DrawRtf("AA BB\\par").Find(QStringLiteral("AA"))->X;
    const TDrawn plain = DrawRtf("AA\\line CC\\par");
    const double single = plain.Find(QStringLiteral("CC"))->Y - plain.Find(QStringLiteral("AA"))->Y;
    // Word, its expected left in points from the plain paragraph's; for "BB" after a right
    // tab the expected right edge.
    struct TCase {
        const char* Body;
        const char* Word;
        double X;
        bool RightEdge = false;
    } cases[] = {
        {"\\li720 AA\\par", "AA", 36},
        {"\\fi720 AA\\par", "AA", 36},
        {"\\li1440\\fi-720 AA\\line BB\\par", "AA", 36},
        {"\\li1440\\fi-720 AA\\line BB\\par", "BB", 72},
        {"\\li1440\\fi-720 1.\\tab BB\\par", "BB", 72},
        {"AA\\tab BB\\par", "BB", 36},
        {"\\tx2880 AA\\tab BB\\par", "BB", 144},
        {"\\li720\\tx2880 AA\\tab BB\\par", "BB", 144},
        {"\\tqr\\tx2880 AA\\tab BB\\par", "BB", 144, true},
        {"\\tqc\\tx2880 AA\\tab BB\\par", "BB", 144 - ArialWidth(QStringLiteral("BB")) / 2},
        {"\\ri4320\\qr AA\\par", "AA", 8 * 72 - 216 - ArialWidth(QStringLiteral("AA"))},
        {"{\\listtext 1.\\tab}\\fi-360\\li720 Item\\par", "Item", 36},
        {"{\\listtext 1.\\tab}\\fi-360\\li720 Item\\par", "1.", 18},
        {"{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt}\\fi-360\\li720 Item\\par", "Item", 36},
        {"{\\*\\pn\\pnlvlbody\\pndec\\pnstart3}\\fi-360\\li720 Item\\par", "3.", 18},
    };
    for (const TCase& c : cases) {
        const TDrawn drawn = DrawRtf(c.Body);
        const auto* word = drawn.Find(QString::fromLatin1(c.Word));
        ASSERT_NE(word, nullptr) << c.Body << " " << c.Word;
        const double x = word->X - x0 + (c.RightEdge ? ArialWidth(QString::fromLatin1(c.Word)) : 0);
        EXPECT_NEAR(x, c.X, 1.0) << c.Body << " " << c.Word;
    }
    // Spacing: before and after a paragraph, and the line distance (from "AA" down to "CC").
    struct TSpacing {
        const char* Body;
        double Distance;
    } spacings[] = {
        {"AA\\par\\sb480 CC\\par", single + 24},
        {"\\sa480 AA\\par\\pard CC\\par", single + 24},
        {"\\sl480\\slmult1 AA\\line CC\\par", 2 * single},
        {"\\sl-480 AA\\line CC\\par", 24},
        {"\\sl100 AA\\line CC\\par", single},
    };
    for (const TSpacing& c : spacings) {
        const TDrawn drawn = DrawRtf(c.Body);
        ASSERT_TRUE(drawn.Find(QStringLiteral("AA")) && drawn.Find(QStringLiteral("CC"))) << c.Body;
        EXPECT_NEAR(drawn.Find(QStringLiteral("CC"))->Y - drawn.Find(QStringLiteral("AA"))->Y, c.Distance,
                    1.0)
            << c.Body;
    }
}

TEST(RichLayout, ItemsOfTheListTableGetTheirNumbers) {
    const QByteArray tables =
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00."
        ";}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'04\\'00."
        "\\'01);}}"
        "\\listid7}{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}}{\\listname Dots;}\\listid8}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}{"
        "\\listoverride\\listid8\\ls2}}";
    QTextDocument document;
    ReadRtf(Rtf(tables +
                "\\pard\\ls1\\fi-360\\li720 One\\par\\ls1 Two\\par\\ls1\\ilvl1 Sub\\par\\ls1\\ilvl1 Sub2\\par"
                "\\pard\\ls1 Three\\par\\pard\\ls2 Dot\\par\\pard\\ls9 Unknown\\par"
                "\\pard\\ls1{\\listtext 9)\\tab}Written\\par"),
            document);
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts << block.blockFormat().stringProperty(RichProp::ListText);
    EXPECT_EQ(texts, QStringList({"3.\t", "4.\t", "4.a)\t", "4.b)\t", "5.\t", "\u2022\t", "", "9)\t", ""}));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("One\nTwo\nSub\nSub2\nThree\nDot\nUnknown\nWritten\n"));
}

TEST(RichLayout, AListNumberShowsInItsOwnFontWhateverItsTextBeginsWith) {
    // An item that begins with hidden text shows its number; an item in a symbol font shows its
    // number in the number's font.
    const TDrawn drawn = DrawRtf(
        "{\\fonttbl{\\f1\\fnil\\fcharset2 Symbol;}{\\f2 Courier New;}}"
        "\\pard\\fi-360\\li720{\\pntext\\f0 1.\\tab}{\\v secret }visible\\par"
        "\\pard\\fi-360\\li720{\\pntext\\f2 \\'b7\\tab}\\f1 abc\\par");
    const auto* number = drawn.Find(QStringLiteral("1."));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->Font, QStringLiteral("Arial"));
    EXPECT_EQ(drawn.Find(QStringLiteral("secret")), nullptr);
    const auto* dot = drawn.Find(QStringLiteral("\u00b7"));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->Font, QStringLiteral("Courier New"));
    EXPECT_EQ(drawn.Find(QStringLiteral("abc"))->Font, QStringLiteral("Symbol"));
}

TEST(RichLayout, LeadersFillTheTabsGap) {
    const TDrawn dots = DrawRtf("\\tldot\\tx2880 AA\\tab BB\\par");
    bool sawDots = false;
    for (const auto& t : dots.Texts)
        sawDots = sawDots || (t.Text.size() > 5 && t.Text.count(QLatin1Char('.')) == t.Text.size());
    EXPECT_TRUE(sawDots);
    EXPECT_EQ(DrawRtf("\\tlul\\tx2880 AA\\tab BB\\par").Lines.size(), 1u);
    EXPECT_TRUE(DrawRtf("\\tx2880 AA\\tab BB\\par").Lines.empty());
}

TEST(RichLayout, TableRowsStandSideBySideAtTheirCells) {
    const QByteArray row =
        "\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx1440\\cellx2880"
        "\\clcbpat1\\cellx4320\\cellx5760 ";
    const TDrawn drawn = DrawRtf("{\\colortbl;\\red200\\green200\\blue200;}" + row +
                                 "\\pard\\intbl A\\cell B\\cell C\\cell D\\cell\\row " + row +
                                 "\\pard\\intbl E\\cell F\\cell G\\cell H\\cell\\row \\pard After\\par");
    const char* const first[] = {"A", "B", "C", "D"};
    const char* const second[] = {"E", "F", "G", "H"};
    const auto* a = drawn.Find(QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 4; ++i) {
        const auto* top = drawn.Find(QString::fromLatin1(first[i]));
        const auto* bottom = drawn.Find(QString::fromLatin1(second[i]));
        ASSERT_TRUE(top && bottom) << i;
        // Each cell's text stands the row's gap (108 twips) inside the cell's left edge, the first
        // cell's at the paragraph's left (the row begins a gap further left).
        EXPECT_NEAR(top->X - a->X, 72 * i + (i > 0 ? 5.4 : 0), 1.0) << i;
        EXPECT_EQ(top->Y, a->Y) << i;
        EXPECT_EQ(bottom->X, top->X) << i;
        EXPECT_GT(bottom->Y, top->Y) << i;
    }
    EXPECT_GT(drawn.Find(QStringLiteral("After"))->Y, drawn.Find(QStringLiteral("E"))->Y);
    // Top and bottom borders of the first cell (its border words precede its \\cellx) in both rows.
    EXPECT_EQ(drawn.Lines.size(), 4u);

    // A cell's paragraphs stack inside it; a cell taller than the others sets the row's height.
    const TDrawn tall =
        DrawRtf("\\trowd\\cellx1440\\cellx2880 \\pard\\intbl A\\par\\intbl AA\\cell B\\cell\\row "
                "\\trowd\\cellx1440\\cellx2880 \\pard\\intbl C\\cell D\\cell\\row");
    EXPECT_EQ(tall.Find(QStringLiteral("AA"))->X, tall.Find(QStringLiteral("A"))->X);
    EXPECT_GT(tall.Find(QStringLiteral("C"))->Y, tall.Find(QStringLiteral("AA"))->Y);
    EXPECT_EQ(tall.Find(QStringLiteral("B"))->Y, tall.Find(QStringLiteral("A"))->Y);
}

TEST(RichLayout, CellsBeyondTheRowDefinitionStayInsideTheRow) {
    // One \cellx and four cells: the defined cell (3 inches) is shared out between the four, each
    // cell's text at its place, the row's borders around them all. The row written back keeps them.
    const QByteArray body =
        "\\trowd\\trgaph0\\clbrdrt\\brdrs\\cellx4320 \\pard\\intbl A\\cell B\\cell C\\cell D\\cell\\row "
        "\\trowd\\trgaph0\\cellx1440\\cellx4320 \\pard\\intbl E\\cell F\\cell G\\cell\\row ";
    QTextDocument document;
    ReadRtf(Rtf(body), document);
    const TDrawn drawn = Draw(document);
    const char* const cells[] = {"A", "B", "C", "D"};
    const auto* a = drawn.Find(QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 4; ++i) {
        const auto* cell = drawn.Find(QString::fromLatin1(cells[i]));
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_NEAR(cell->X - a->X, 54 * i, 1.0) << i;
        EXPECT_EQ(cell->Y, a->Y) << i;
    }
    // A top border over each of the four.
    EXPECT_EQ(drawn.Lines.size(), 4u);
    // Two cells defined, three given: the first stays, the last is halved.
    const auto* e = drawn.Find(QStringLiteral("E"));
    ASSERT_TRUE(e && drawn.Find(QStringLiteral("F")) && drawn.Find(QStringLiteral("G")));
    EXPECT_NEAR(drawn.Find(QStringLiteral("F"))->X - e->X, 72, 1.0);
    EXPECT_NEAR(drawn.Find(QStringLiteral("G"))->X - e->X, 144, 1.0);

    QTextDocument back;
    ReadRtf(WriteRtf(document), back);
    const TDrawn again = Draw(back);
    for (const char* word : {"A", "B", "C", "D", "E", "F", "G"})
        EXPECT_EQ(again.Find(QString::fromLatin1(word))->X, drawn.Find(QString::fromLatin1(word))->X) << word;
}

TEST(RichLayout, PicturesAreDrawnAtTheirGoalSize) {
    QImage photo(8, 4, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    const QByteArray png =
        "{\\pict\\pngblip\\picw20\\pich10\\picwgoal1440\\pichgoal720 " + Hex(PngBytes(20, 10)) + "}";
    const QByteArray jpeg =
        "{\\*\\shppict{\\pict\\jpegblip\\picw8\\pich4\\picscalex50\\picscaley200\\picwgoal2880"
        "\\pichgoal720 " +
        Hex(Jpeg::Encode(photo)) + "}}";
    const TDrawn drawn = DrawRtf("Before\\par " + png + "\\par " + jpeg + "\\par After\\par");
    ASSERT_EQ(drawn.Images.size(), 2u);
    EXPECT_EQ(drawn.Images[0].size(), QSize(72, 36));
    EXPECT_EQ(drawn.Images[1].size(), QSize(72, 72));
    EXPECT_GT(drawn.Images[0].top(), drawn.Find(QStringLiteral("Before"))->Y);
    EXPECT_GE(drawn.Images[1].top(), drawn.Images[0].bottom());
    EXPECT_GE(drawn.Find(QStringLiteral("After"))->Y, drawn.Images[1].bottom());
    // A picture of another format, a damaged one, or one declared beyond the picture limits:
    // an empty frame of its size, its bytes kept as they were.
    const QByteArray others[] = {
        "{\\pict\\macpict\\picwgoal1440\\pichgoal720 0102}",
        "{\\pict\\pngblip\\picwgoal1440\\pichgoal720 0102030405}",
        "{\\pict\\pngblip\\picw100000\\pich100000\\picwgoal1440\\pichgoal720 " + Hex(PngBytes(2, 2)) + "}",
    };
    for (const QByteArray& other : others) {
        const TDrawn frame = DrawRtf(other + "\\par");
        EXPECT_TRUE(frame.Images.empty()) << other.left(40).constData();
        ASSERT_EQ(frame.Frames.size(), 1u) << other.left(40).constData();
        EXPECT_EQ(frame.Frames[0].size(), QSize(72, 36));
        QTextDocument document;
        ReadRtf(Rtf(other + "\\par"), document);
        EXPECT_TRUE(WriteRtf(document).contains(other)) << other.left(40).constData();
    }
    // Data that runs past the group's end is read only as far as the group goes.
    EXPECT_EQ(ReadRtfPicture("{\\pict\\pngblip\\bin2147483647 ab}", true).Data, QByteArray("ab}"));
}

TEST(RichLayout, ReadWrittenAndReadAgainLaysOutTheSame) {
    const QByteArray bodies[] = {
        "\\li720\\ri360\\fi-360\\sb120\\sa240\\sl360\\slmult1\\qj Justified text that runs over more than "
        "one "
        "line of the column so that the spacing shows\\par",
        "\\tqr\\tldot\\tx2880\\tqc\\tx4320\\tqdec\\tlhyph\\tx5760 A\\tab B\\tab C\\tab 1.5\\par",
        "{\\listtext\\'95\\tab}\\fi-360\\li720 One\\par{\\listtext 2)\\tab}\\fi-360\\li720 Two\\par",
        "\\trowd\\trgaph108\\trleft-108\\clbrdrl\\brdrs\\clbrdrr\\brdrs\\cellx1440\\clshdng2000\\cellx2880 "
        "\\pard\\intbl A\\par\\intbl A2\\cell B\\cell\\row\\pard After\\par",
        "\\trowd\\cellx1440\\cellx2880 \\pard\\intbl A\\cell B\\cell\\row",
        "{\\pict\\pngblip\\picwgoal720\\pichgoal720 " + Hex(PngBytes(2, 2)) + "} tail\\par",
        "\\deftab360 A\\tab B\\par",
        // A row that never ends its cells, and an empty paragraph after it.
        "\\trowd\\cellx1440 \\pard\\intbl A\\par\\intbl B\\par\\pard",
        // A picture inside the text; a nested row its writer never closed.
        "AA {\\pict\\pngblip\\picwgoal720\\pichgoal720 " + Hex(PngBytes(2, 2)) + "} BB\\par",
        "\\trowd\\cellx2880 \\pard\\intbl\\itap2 N1\\nestcell N2\\nestcell\\pard\\intbl\\itap1 X\\cell\\row",
    };
    for (const QByteArray& body : bodies) {
        QTextDocument first, second;
        ReadRtf(Rtf(body), first);
        const QByteArray written = WriteRtf(first);
        ReadRtf(written, second);
        ASSERT_EQ(second.blockCount(), first.blockCount()) << body.constData() << "\n" << written.constData();
        for (QTextBlock a = first.begin(), b = second.begin(); a.isValid(); a = a.next(), b = b.next()) {
            EXPECT_EQ(a.text(), b.text()) << body.constData();
            const QTextBlockFormat fa = a.blockFormat(), fb = b.blockFormat();
            for (int property = RichProp::LeftIndent; property <= RichProp::NestCellEnd; ++property)
                EXPECT_EQ(fa.property(property), fb.property(property))
                    << body.constData() << " " << property;
        }
        const TDrawn da = Draw(first), db = Draw(second);
        ASSERT_EQ(da.Texts.size(), db.Texts.size()) << body.constData();
        for (size_t i = 0; i < da.Texts.size(); ++i) {
            EXPECT_EQ(da.Texts[i].Text, db.Texts[i].Text) << body.constData();
            EXPECT_EQ(QPoint(da.Texts[i].X, da.Texts[i].Y), QPoint(db.Texts[i].X, db.Texts[i].Y))
                << body.constData();
        }
        EXPECT_EQ(da.Images, db.Images);
        EXPECT_EQ(WriteRtf(second), written) << body.constData();
    }
}

TEST(RichLayout, RowsAndPicturesMoveWholeToTheNextArea) {
    const QByteArray row = "\\trowd\\cellx1440\\cellx2880 \\pard\\intbl ";
    QTextDocument document;
    ReadRtf(Rtf("Top\\par " + row + "A\\cell B\\par\\intbl B2\\par\\intbl B3\\cell\\row " + row +
                "C\\cell D\\cell\\row"),
            document);
    const int last = document.characterCount() - 2;
    const int rowStart = document.toPlainText().indexOf(QLatin1Char('A'));
    // Room for "Top" and two lines: the row of four lines' height does not fit below "Top".
    const TRichLayout whole(document, 0, last, 8 * 1440, 700);
    EXPECT_EQ(whole.FirstNotFitting(), rowStart);
    EXPECT_EQ(whole.LineCount(), 1);
    // At the top of an area a row taller than the area is split between the lines of its cells.
    const TRichLayout split(document, rowStart, last, 8 * 1440, 500);
    EXPECT_GT(split.FirstNotFitting(), document.toPlainText().indexOf(QStringLiteral("B")));
    EXPECT_LT(split.FirstNotFitting(), document.toPlainText().indexOf(QStringLiteral("C")));
    const TRichLayout rest(document, split.FirstNotFitting(), last, 8 * 1440, 1e9);
    EXPECT_EQ(rest.FirstNotFitting(), last + 1);

    QTextDocument pictures;
    ReadRtf(Rtf("Top\\par {\\pict\\pngblip\\picwgoal1440\\pichgoal1440 " + Hex(PngBytes(2, 2)) + "}\\par"),
            pictures);
    const int picture = pictures.toPlainText().indexOf(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(TRichLayout(pictures, 0, pictures.characterCount() - 2, 8 * 1440, 1000).FirstNotFitting(),
              picture);
    // Alone in an area it stands there, whatever its height.
    EXPECT_EQ(TRichLayout(pictures, picture, pictures.characterCount() - 2, 8 * 1440, 1000).LineCount(), 1);
}

TEST(RichLayout, ALongParagraphBreaksOverAreasAsInOne) {
    // Long paragraphs are laid out a part at a time: area after area, each starting where the
    // last stopped, the lines are those of the whole paragraph laid out in one area.
    QByteArray words, tabs, word, list;
    for (int i = 0; i < 5000; ++i)
        words += (i % 7 == 3 ? "{\\b word" : "word") + QByteArray::number(i * 7919 % 1000) +
                 (i % 7 == 3 ? "} " : " ");
    for (int i = 0; i < 3000; ++i)
        tabs += i % 5 == 0 ? "x\\tab " : "\\tab ";
    word = QByteArray(9000, 'w');
    for (int i = 0; i < 400; ++i)
        list += "Item text " + QByteArray::number(i) + "\\tab ";
    const QByteArray cases[] = {
        "\\qj " + words + "\\par",
        "\\tx100\\tqr\\tldot\\tx3000 " + tabs + "\\par",
        word + "\\par Next\\par",
        "\\fi-360\\li720 {\\listtext 1.\\tab}" + list + "\\par",
    };
    for (const QByteArray& body : cases) {
        QTextDocument document;
        ReadRtf(Rtf(body), document);
        const int last = document.characterCount() - 2;
        const auto spans = [](const TRichLayout& laid) {
            std::vector<std::pair<int, int>> lines;
            for (const TRichLayout::TLineSpan& line : laid.Lines())
                lines.emplace_back(line.First, line.Length);
            return lines;
        };
        const TRichLayout whole(document, 0, last, 3 * 1440, 1e9);
        ASSERT_EQ(whole.FirstNotFitting(), last + 1) << body.left(40).toStdString();
        ASSERT_GT(whole.LineCount(), 20) << body.left(40).toStdString();
        for (const double height : {1000.0, 4321.0}) {
            std::vector<std::pair<int, int>> paged;
            for (int first = 0, areas = 0; first <= last; ++areas) {
                ASSERT_LT(areas, 10000);
                const TRichLayout area(document, first, last, 3 * 1440, height);
                ASSERT_GT(area.FirstNotFitting(), first);
                const auto lines = spans(area);
                paged.insert(paged.end(), lines.begin(), lines.end());
                first = area.FirstNotFitting();
            }
            EXPECT_EQ(paged, spans(whole)) << body.left(40).toStdString() << " " << height;
        }
    }
}

TEST(RichLayout, TablesBeyondTheBoundsAreRefused) {
    QByteArray cells = "\\trowd";
    for (int i = 1; i <= MaxTableCells + 1; ++i)
        cells += "\\cellx" + QByteArray::number(i * 100);
    QTextDocument document;
    ReadRtf(Rtf("kept\\par"), document);
    EXPECT_THROW(ReadRtf(Rtf(cells + " x\\cell\\row"), document), ERtfError);
    QByteArray many = "\\trowd\\cellx100 \\pard\\intbl ";
    for (int i = 0; i <= MaxTableCells; ++i)
        many += "x\\cell ";
    EXPECT_THROW(ReadRtf(Rtf(many + "\\row"), document), ERtfError);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("kept\n"));
    // 63 cells are a row.
    QByteArray full = "\\trowd";
    for (int i = 1; i <= MaxTableCells; ++i)
        full += "\\cellx" + QByteArray::number(i * 100);
    full += " \\pard\\intbl ";
    for (int i = 0; i < MaxTableCells; ++i)
        full += "x\\cell ";
    ReadRtf(Rtf(full + "\\row"), document);
    EXPECT_EQ(document.blockCount(), MaxTableCells);
    EXPECT_EQ(document.lastBlock().blockFormat().intProperty(RichProp::CellRight), MaxTableCells * 100);
}

TEST(RichLayout, PicturesStandInTheRunningText) {
    const QByteArray picture =
        "{\\pict\\pngblip\\picwgoal720\\pichgoal1440 " + Hex(PngBytes(2, 2)) + "}";
    const TDrawn drawn = DrawRtf("Before " + picture + " after\\par Next\\par");
    ASSERT_EQ(drawn.Images.size(), 1u);
    const auto* before = drawn.Find(QStringLiteral("Before"));
    const auto* after = drawn.Find(QStringLiteral("after"));
    ASSERT_TRUE(before && after);
    // On the text's line, after "Before ", at its goal size, standing on the baseline.
    const QRect image = drawn.Images[0];
    EXPECT_NEAR(image.left(), ArialWidth(QStringLiteral("Before ")), 1.0);
    EXPECT_EQ(image.size(), QSize(36, 72));
    EXPECT_NEAR(after->X, image.left() + 36 + ArialWidth(QStringLiteral(" ")), 1.0);
    EXPECT_EQ(before->Y, after->Y);
    EXPECT_GT(before->Y, image.top());
    EXPECT_LT(before->Y, image.bottom());
    // The line is as tall as the picture needs: the next line begins below it.
    EXPECT_GT(drawn.Find(QStringLiteral("Next"))->Y, image.bottom());

    // A picture wider than what is left of the line goes on to the next line.
    const QByteArray wide = "{\\pict\\pngblip\\picwgoal11200\\pichgoal360 " + Hex(PngBytes(2, 2)) + "}";
    const TDrawn wrapped = DrawRtf("Word " + wide + " tail\\par");
    ASSERT_EQ(wrapped.Images.size(), 1u);
    EXPECT_EQ(wrapped.Images[0].left(), 0);
    EXPECT_GT(wrapped.Images[0].top(), wrapped.Find(QStringLiteral("Word"))->Y);
    // Two pictures side by side.
    const TDrawn pair = DrawRtf(picture + picture + "\\par");
    ASSERT_EQ(pair.Images.size(), 2u);
    EXPECT_EQ(pair.Images[1].left(), pair.Images[0].left() + 36);
    EXPECT_EQ(pair.Images[1].top(), pair.Images[0].top());
}

// Every picture of a size stands where its line places its character, to the 64th of a twip
// (drawn at 64 pixels a twip), whether it stands alone or among others side by side, on lines
// centred, justified or reaching left of the column; pictures of no size (they decode to
// nothing) draw nothing.
TEST(RichLayout, PicturesStandWhereTheirLinePlacesThem) {
    const QByteArray none = "{\\pict\\pngblip\\bin3 abc}";
    const auto picture = [](int width, int height) {
        return "{\\pict\\pngblip\\picwgoal" + QByteArray::number(width) + "\\pichgoal" + QByteArray::number(height) +
               " " + Hex(PngBytes(2, 2)) + "}";
    };
    // Pictures of 1 to 1,000 twips side by side, a picture of no size after every third.
    const auto row = [&](int count) {
        QByteArray pictures;
        for (int i = 0; i < count; ++i)
            pictures += picture(std::vector<int>{1, 2, 3, 7, 11, 1000}[size_t(i % 6)], 40) + (i % 3 == 2 ? none : "");
        return pictures;
    };
    QByteArray words = "A" + none + none + picture(720, 720) + none.repeated(3) + " B " + picture(360, 1440) + none +
                       picture(720, 720) + "C\\par ";
    for (int i = 0; i < 10; ++i)
        words += picture(1440, 360) + none.repeated(50) + "w" + QByteArray::number(i) + " ";
    const struct {
        const char* What;
        QByteArray Body;
    } cases[] = {
        {"words among pictures", words + "\\par"},
        {"side by side over lines", "\\pard " + row(200) + "\\par"},
        {"centred", "\\pard\\qc " + row(100) + " x " + row(30) + "\\par"},
        {"justified", "\\pard\\qj " + row(200) + " a " + row(200) + "\\par"},
        {"reaching left of the column", "\\pard\\li-2000 " + row(150) + "\\par"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QTextDocument document;
        ReadRtf(Rtf(c.Body), document);
        QImage image(64, 64, QImage::Format_RGB32);
        TRecordingCanvas canvas(image);
        const TRichLayout laid(document, 0, document.characterCount() - 2, 8 * 1440, 1e9);
        const QPointF origin(30, 40);
        laid.Draw(canvas, origin, QPoint(64 * 1440, 64 * 1440));
        // Where the line places each picture's character.
        std::vector<int> placed;
        const QString text = document.toPlainText();
        QTextCursor cursor(&document);
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] != QChar::ObjectReplacementCharacter) continue;
            cursor.setPosition(i + 1);
            if (cursor.charFormat().intProperty(RichProp::PictureWidth) > 0)
                placed.push_back(int(std::lround(origin.x() + laid.CaretRect(i).left() * 64)));
        }
        EXPECT_GE(placed.size(), 7u);
        std::vector<int> drawn;
        for (const QRect& r : canvas.Images)
            drawn.push_back(r.left());
        EXPECT_EQ(drawn, placed);
        EXPECT_TRUE(canvas.Frames.empty());
    }
}

TEST(RichLayout, NestedTablesStandAsAGridInTheirCell) {
    const QByteArray nested =
        "\\trowd\\trgaph108\\trleft-108\\cellx2880\\cellx5760 \\pard\\intbl Outer\\par"
        "\\pard\\intbl\\itap2 N1\\nestcell N2\\nestcell"
        "{\\*\\nesttableprops\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\cellx1440\\cellx2880\\nestrow}"
        "{\\nonesttables\\par}"
        "\\pard\\intbl\\itap2 N3\\nestcell N4\\nestcell"
        "{\\*\\nesttableprops\\trowd\\trgaph108\\trleft-108\\cellx1440\\cellx2880\\nestrow}"
        "{\\nonesttables\\par}"
        "\\pard\\intbl Below\\cell Right\\cell"
        "\\trowd\\trgaph108\\trleft-108\\cellx2880\\cellx5760\\row\\pard After\\par";
    QTextDocument document;
    ReadRtf(Rtf(nested), document);
    const TDrawn drawn = Draw(document);
    const auto* outer = drawn.Find(QStringLiteral("Outer"));
    const auto* n1 = drawn.Find(QStringLiteral("N1"));
    const auto* n2 = drawn.Find(QStringLiteral("N2"));
    const auto* n3 = drawn.Find(QStringLiteral("N3"));
    const auto* n4 = drawn.Find(QStringLiteral("N4"));
    const auto* below = drawn.Find(QStringLiteral("Below"));
    const auto* right = drawn.Find(QStringLiteral("Right"));
    ASSERT_TRUE(outer && n1 && n2 && n3 && n4 && below && right);
    // Two nested rows of two cells, an inch apart (the second's text a gap inside it), below
    // the cell's first paragraph.
    EXPECT_EQ(n1->X, outer->X);
    EXPECT_NEAR(n2->X - n1->X, 72 + 5.4, 1.0);
    EXPECT_EQ(n2->Y, n1->Y);
    EXPECT_GT(n1->Y, outer->Y);
    EXPECT_EQ(n3->X, n1->X);
    EXPECT_EQ(n4->X, n2->X);
    EXPECT_GT(n3->Y, n1->Y);
    EXPECT_GT(below->Y, n3->Y);
    // The outer row's second cell beside the first, the outer table's rows unchanged.
    EXPECT_NEAR(right->X - outer->X, 144 + 5.4, 1.0);
    EXPECT_EQ(right->Y, outer->Y);
    EXPECT_GT(drawn.Find(QStringLiteral("After"))->Y, below->Y);
    // The first nested cell's top border, as wide as the cell (an inch and the gap before it).
    ASSERT_EQ(drawn.Lines.size(), 1u);
    EXPECT_NEAR(drawn.Lines[0].x2() - drawn.Lines[0].x1(), 72 + 5.4, 1.0);
    EXPECT_GT(drawn.Lines[0].y1(), outer->Y);

    // Read, written and read again: the same nested cells and the same places.
    QTextDocument again;
    ReadRtf(WriteRtf(document), again);
    const TDrawn redrawn = Draw(again);
    ASSERT_EQ(redrawn.Texts.size(), drawn.Texts.size());
    for (size_t i = 0; i < drawn.Texts.size(); ++i)
        EXPECT_EQ(QPoint(redrawn.Texts[i].X, redrawn.Texts[i].Y), QPoint(drawn.Texts[i].X, drawn.Texts[i].Y))
            << drawn.Texts[i].Text.toStdString();
    EXPECT_EQ(WriteRtf(again), WriteRtf(document));
    // Over areas: below other text the outer row moves whole; at an area's top, a row taller
    // than the area splits between the nested rows' lines, and the next area goes on from there.
    const int last = document.characterCount() - 2;
    const int rowStart = int(document.toPlainText().indexOf(QStringLiteral("Outer")));
    const int n3At = int(document.toPlainText().indexOf(QStringLiteral("N3")));
    QTextDocument above;
    ReadRtf(Rtf("Top\\par " + nested), above);
    EXPECT_EQ(TRichLayout(above, 0, above.characterCount() - 2, 8 * 1440, 700).FirstNotFitting(),
              rowStart + 4);
    const TRichLayout split(document, 0, last, 8 * 1440, 500);
    EXPECT_GT(split.FirstNotFitting(), rowStart);
    EXPECT_LE(split.FirstNotFitting(), n3At);
    const TRichLayout rest(document, split.FirstNotFitting(), last, 8 * 1440, 1e9);
    EXPECT_EQ(rest.FirstNotFitting(), last + 1);
    EXPECT_EQ(split.LineCount() + rest.LineCount(), TRichLayout(document, 0, last, 8 * 1440, 1e9).LineCount());
    // More nested cells than a row holds are refused as the outer ones are.
    QByteArray many = "\\trowd\\cellx1440 \\pard\\intbl\\itap2 ";
    for (int i = 0; i <= MaxTableCells; ++i)
        many += "x\\nestcell ";
    EXPECT_THROW(ReadRtf(Rtf(many), again), ERtfError);
}

TEST(RichLayout, PositionsAndCaretsFollowTheLayout) {
    QTextDocument document;
    const QByteArray picture = "{\\pict\\pngblip\\picwgoal720\\pichgoal720 " + Hex(PngBytes(2, 2)) + "}";
    ReadRtf(Rtf("{\\listtext 1.\\tab}\\li720\\fi-360 Item\\par\\pard "
                "\\trowd\\trgaph108\\cellx1440\\cellx2880 \\pard\\intbl A\\cell B\\cell\\row "
                "\\pard X" + picture + "Y\\par"),
            document);
    const QString text = document.toPlainText();
    const int item = int(text.indexOf(QStringLiteral("Item")));
    const int b = int(text.indexOf(QLatin1Char('B')));
    const int a = int(text.indexOf(QLatin1Char('A')));
    const int y = int(text.indexOf(QLatin1Char('Y')));
    const TRichLayout laid(document, 8 * 1440);
    const std::vector<TRichLayout::TLineSpan> lines = laid.Lines();
    // The item, the two cells, the picture's line and the empty last paragraph.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4].Length, 0);
    // The item's text stands after its number, at the left indent; its caret too.
    EXPECT_EQ(lines[0].First, item);
    EXPECT_NEAR(lines[0].TextLeft, 720, 1);
    EXPECT_NEAR(laid.CaretRect(item).left(), 720, 1);
    // A click on the number goes to the item's start.
    EXPECT_EQ(laid.PositionAt(QPointF(400, lines[0].Box.center().y())), item);
    // The second cell stands beside the first: a click there lands in it, its caret there.
    const QRectF caretB = laid.CaretRect(b);
    EXPECT_NEAR(caretB.left(), 1440 + 108, 2);
    EXPECT_EQ(caretB.top(), laid.CaretRect(a).top());
    EXPECT_EQ(laid.PositionAt(QPointF(1440 + 120, caretB.center().y())), b);
    EXPECT_EQ(laid.PositionAt(QPointF(20, caretB.center().y())), a);
    EXPECT_EQ(laid.PositionAt(QPointF(1000, caretB.center().y())), a + 1);
    // Past the picture, the caret stands the picture's width further on.
    EXPECT_NEAR(laid.CaretRect(y).left() - laid.CaretRect(y - 1).left(), 720, 1);
    EXPECT_EQ(laid.PositionAt(QPointF(laid.CaretRect(y).left() + 5, laid.CaretRect(y).center().y())), y);
    // Outside every line's text the exact test finds nothing; below the text, the last line.
    EXPECT_EQ(laid.PositionAt(QPointF(5000, caretB.center().y()), true), -1);
    EXPECT_EQ(laid.PositionAt(QPointF(1e6, 1e6)), document.characterCount() - 1);
    // A selection from A into the picture's line: a box on each line it reaches.
    EXPECT_EQ(laid.RangeRects(a, y).size(), 3u);
    EXPECT_TRUE(laid.RangeRects(a, a).empty());

    // An object that is no picture stands as a mark of no width in a line of the text's height.
    QTextDocument object;
    ReadRtf(Rtf("{\\object\\objemb{\\*\\objdata 01}}X\\par"), object);
    const TRichLayout objectLaid(object, 8 * 1440);
    EXPECT_GT(objectLaid.CaretRect(0).height(), 100);
    EXPECT_EQ(objectLaid.CaretRect(1).left(), objectLaid.CaretRect(0).left());
    EXPECT_GT(objectLaid.CaretRect(2).left(), objectLaid.CaretRect(1).left());
}

TEST(RichDocumentLayout, AnEditorsCursorMovesByTheLaidOutLines) {
    QTextDocument document;
    ReadRtf(Rtf("one two three four five six seven eight nine ten eleven twelve\\par "
                "\\trowd\\trgaph108\\cellx1440\\cellx2880 \\pard\\intbl A\\cell B\\cell\\row\\pard\\tab T\\par"),
            document);
    auto* layout = new TRichDocumentLayout(&document);
    document.setDocumentLayout(layout);
    document.setDocumentMargin(4);
    // Two inches at 96 pixels an inch, and the margins.
    document.setTextWidth(2 * 96 + 8);
    const QString text = document.toPlainText();
    const std::vector<TRichLayout::TLineSpan> lines = layout->Layout().Lines();
    ASSERT_GE(lines.size(), 4u);
    ASSERT_GT(lines[1].First, 0);
    EXPECT_LT(lines[1].First, text.indexOf(QLatin1Char('\n')));
    // The cursor's line ends where the layout broke the paragraph (before the space the line
    // ends with); down goes to the next line.
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::EndOfLine);
    EXPECT_EQ(cursor.position(), lines[0].First + lines[0].Length - 1);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::Down);
    EXPECT_GE(cursor.position(), lines[1].First);
    EXPECT_LE(cursor.position(), lines[1].First + lines[1].Length);
    // The second cell stands an inch and its gap to the right, in the first cell's line.
    const int b = int(text.indexOf(QLatin1Char('B')));
    const QTextBlock cellB = document.findBlock(b);
    const QRectF boxB = layout->blockBoundingRect(cellB);
    EXPECT_NEAR(layout->CaretRect(b).left(), 4 + (1440 + 108) / 15.0, 1.0);
    EXPECT_EQ(boxB.top(), layout->blockBoundingRect(cellB.previous()).top());
    EXPECT_EQ(layout->hitTest(QPointF(4 + 1560 / 15.0, layout->CaretRect(b).center().y()), Qt::FuzzyHit), b);
    // The tab reaches the first default stop, half an inch in (48 pixels).
    const int t = int(text.indexOf(QLatin1Char('T')));
    EXPECT_NEAR(layout->CaretRect(t).left(), 4 + 48, 1.0);
    // An edit lays the document out again: the size grows with a paragraph more.
    const double height = layout->documentSize().height();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\nmore"));
    EXPECT_GT(layout->documentSize().height(), height);
    EXPECT_EQ(layout->hitTest(QPointF(1e4, 1e4), Qt::FuzzyHit), document.characterCount() - 1);
}
