#include "TextFileDevice.h"

#include "DrawCommand.h"
#include "EngineTexts.h"
#include "FixedMetricsCanvas.h"
#include "PrintDialogModel.h"
#include "ReportErrors.h"
#include "ReportForms.h"
#include "Archive.h"
#include "CancelDialog.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TTextSpec {
    QString Text;
    int Band = 0, Component = 0;
    bool Save = true;
    TAlignment Alignment = taLeftJustify;
    int SaveLength = 0;
};

class TextFileTest : public ::testing::Test {
protected:
    static std::unique_ptr<TrpPage> Page(int n, bool last, const std::vector<TTextSpec>& texts) {
        auto page = std::make_unique<TrpPage>();
        page->AbsolutePageNo = n;
        page->Final = true;
        page->LastPage = last;
        for (const TTextSpec& spec : texts) {
            auto* text = new TrpDrawText;
            text->Text = spec.Text;
            text->BandSave = true;
            text->BandSaveNo = spec.Band;
            text->ComponentSave = spec.Save;
            text->ComponentSaveNo = spec.Component;
            text->SetAlignment(spec.Alignment);
            text->SaveLength = spec.SaveLength;
            page->AddDrawCommand(text);
        }
        return page;
    }

    // A placed text of the report text file (thousandths).
    static TrpDrawText* Placed(TrpPage& page, const QString& text, int left, int top, int width, bool autoSize = false) {
        auto* command = new TrpDrawText;
        command->Text = text;
        command->Left = left;
        command->Top = top;
        command->Width = width;
        command->Height = 4000;
        command->AutoSize = autoSize;
        page.AddDrawCommand(command);
        return command;
    }

    QString Path(const QString& name = QStringLiteral("out.txt")) const { return FDir.filePath(name); }

    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The pages written by a text file device of that type.
    QByteArray Written(TrpFileType type, const std::vector<std::unique_ptr<TrpPage>>& pages) {
        TrpTextFileDevice device;
        device.FileName = Path();
        device.SetFileType(type);
        device.StartJob();
        for (const auto& page : pages) device.ReceivePage(*page);
        device.EndJob();
        return Bytes(Path());
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(TextFileTest, FieldsAreQuotedAndPaddedByTheirType) {
    const struct {
        QString Text;
        QString Comma;
    } comma[] = {
        {"abc", "abc"},
        {"a,b", "\"a,b\""},
        {"two words", "\"two words\""},
        {"5\"", "5\""},                              // a quote alone: as it is
        {"say \"hi\", then", "\"say \"\"hi\"\", then\""}, // quoted: its quotes doubled
        {"line\r\nbreak", "\"line\r\nbreak\""},
        {"", ""},
    };
    for (const auto& c : comma) EXPECT_EQ(TrpTextFileDevice::CommaField(c.Text), c.Comma) << c.Text.toStdString();

    const struct {
        QString Text;
        TAlignment Alignment;
        QString Field;
    } fixed[] = {
        {"abc", taLeftJustify, "abc  "},  {"abc", taRightJustify, "  abc"}, {"abc", taCenter, " abc "},
        {"abcd", taCenter, "abcd "},      {"abcdefg", taLeftJustify, "abcde"}, {"abcdefg", taRightJustify, "abcde"},
        {"", taLeftJustify, "     "},
    };
    for (const auto& c : fixed)
        EXPECT_EQ(TrpTextFileDevice::FixedLengthField(c.Text, 5, c.Alignment), c.Field) << c.Text.toStdString();
    EXPECT_EQ(TrpTextFileDevice::FixedLengthField("abc", -3, taLeftJustify), "");
    EXPECT_THROW(TrpTextFileDevice::FixedLengthField("abc", MaxSaveLength + 1, taLeftJustify), EPrintError);
}

TEST_F(TextFileTest, LinesOfEachTypeInBandAndComponentOrder) {
    // Two bands on page 1 (components given 2 then 1), a page without marked texts, one band on
    // the last page.
    const auto pages = [] {
        std::vector<std::unique_ptr<TrpPage>> list;
        list.push_back(Page(1, false,
                            {{"B", 3, 2, true, taRightJustify, 4},
                             {"A,1", 3, 1, true, taLeftJustify, 5},
                             {"x", 4, 1, false},
                             {"C", 4, 1, true, taCenter, 3}}));
        list.push_back(Page(2, false, {{"unmarked", 5, 1, false}}));
        list.push_back(Page(3, true, {{"D", 10, 0, true, taLeftJustify, 2}, {"E F", 10, 1}}));
        return list;
    }();
    const struct {
        TrpFileType Type;
        QByteArray Expected;
    } cases[] = {
        {ftComma, "\"A,1\",B\r\nC\r\nD,\"E F\""},
        {ftTab, "A,1\tB\r\nC\r\nD\tE F"},
        {ftFixedLength, "A,1     B\r\n C \r\nD "},
        {ftCustom, "A,1BCDE F"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.Type, pages), c.Expected) << int(c.Type);
}

TEST_F(TextFileTest, TheFieldHandlerSeesTheStateAndChangesTheField) {
    std::vector<std::unique_ptr<TrpPage>> pages;
    pages.push_back(Page(1, false, {{"a", 1, 0}, {"b", 1, 1}, {"c", 2, 0}}));
    pages.push_back(Page(2, true, {{"d", 3, 0}}));
    TrpTextFileDevice device;
    device.FileName = Path();
    device.SetFileType(ftCustom);
    QStringList seen;
    device.OnSaveField = [&](TrpTextFileDevice* sender, TrpCommunicator*, QString& field) {
        seen << QStringLiteral("%1 f%2 l%3 first%4%5%6 last%7%8%9")
                    .arg(field)
                    .arg(sender->FieldCount)
                    .arg(sender->LineCount)
                    .arg(sender->FirstFieldOfPage)
                    .arg(sender->FirstFieldOfLine)
                    .arg(sender->FirstLineOfFile)
                    .arg(sender->LastFieldOfLine)
                    .arg(sender->LastLineOfPage)
                    .arg(sender->LastLineOfReport);
        field = u'<' + field + u'>';
        if (sender->LastFieldOfLine) field += QStringLiteral(";\n");
    };
    device.StartJob();
    for (const auto& page : pages) device.ReceivePage(*page);
    EXPECT_EQ(device.LineCount, 3);
    device.EndJob();
    EXPECT_EQ(device.LineCount, 0);
    EXPECT_EQ(seen, QStringList({"a f0 l0 first111 last000", "b f1 l0 first001 last100", "c f0 l1 first010 last110",
                                 "d f0 l2 first110 last111"}));
    EXPECT_EQ(Bytes(Path()), "<a><b>;\n<c>;\n<d>;\n");
}

TEST_F(TextFileTest, NoFileWithoutOpeningOneAndARefusedOrFailedFileLeavesTheOldOne) {
    std::vector<std::unique_ptr<TrpPage>> pages;
    pages.push_back(Page(1, true, {{"new", 1, 0}}));
    const QString path = Path();
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // OpenFileOnStart off: nothing is written, the old file stays.
    {
        TrpTextFileDevice device;
        device.FileName = path;
        device.OpenFileOnStart = false;
        device.StartJob();
        device.ReceivePage(*pages[0]);
        device.EndJob();
        EXPECT_FALSE(device.FileOpen());
    }
    EXPECT_EQ(Bytes(path), "old contents");
    // A target that cannot be written (a folder): the open error names the file.
    {
        TrpTextFileDevice device;
        device.FileName = FDir.path();
        try {
            device.StartJob();
            FAIL() << "a folder was opened";
        } catch (const EPrintError& error) {
            EXPECT_TRUE(error.Message().startsWith("Unable to open file: " + FDir.path())) << error.Message().toStdString();
        }
        EXPECT_FALSE(device.Busy());
    }
    // A cancelled job and a full disk at the end: no file, the old one whole, nothing beside.
    {
        TrpTextFileDevice device;
        device.FileName = path;
        device.StartJob();
        device.ReceivePage(*pages[0]);
        device.Cancel();
    }
    EXPECT_EQ(Bytes(path), "old contents");
    SetWriteFault(TWriteFault::LastWrite);
    {
        TrpReportTextFileDevice device;
        device.FileName = path;
        device.StartJob();
        device.ReceivePage(*pages[0]);
        EXPECT_THROW(device.EndJob(), EOndaError);
    }
    SetWriteFault(TWriteFault::None);
    EXPECT_EQ(Bytes(path), "old contents");
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
    // A report without marked texts, pages without texts, a job that received no page: each job
    // creates its file, empty, in place of an old one.
    std::vector<std::unique_ptr<TrpPage>> unmarked;
    unmarked.push_back(Page(1, true, {{"x", 1, 0, false}}));
    std::vector<std::unique_ptr<TrpPage>> blank;
    blank.push_back(Page(1, true, {}));
    for (const bool report : {false, true})
        for (const bool noPage : {false, true}) {
            SCOPED_TRACE(testing::Message() << "report text " << report << ", no page " << noPage);
            for (const QString& target : {Path(QStringLiteral("new.txt")), path}) {
                QFile::remove(Path(QStringLiteral("new.txt")));
                std::unique_ptr<TrpFileDevice> device;
                if (report)
                    device = std::make_unique<TrpReportTextFileDevice>();
                else
                    device = std::make_unique<TrpTextFileDevice>();
                device->FileName = target;
                device->StartJob();
                if (!noPage) device->ReceivePage(*(report ? blank : unmarked)[0]);
                device->EndJob();
                EXPECT_TRUE(QFile::exists(target));
                EXPECT_EQ(Bytes(target), QByteArray());
            }
        }
}

TEST_F(TextFileTest, ReportTextPagesHaveEveryLineOfTheGrid) {
    // 80 x 66 cells on the page: a cell is width / 80 by height / 66 thousandths.
    auto first = std::make_unique<TrpPage>();
    first->AbsolutePageNo = 1;
    first->Final = true;
    const TrpPageDef def = first->PageDef();
    const int cw = def.mmWidth / 80, ch = def.mmHeight / 66;
    Placed(*first, "Title", 10 * cw, 0, 9 * cw);
    // An auto-sized text longer than its cells keeps its length; another is cut to its cells.
    Placed(*first, "abcdefghij", 0, 2 * ch, 3 * cw, true);
    Placed(*first, "right", 20 * cw, 2 * ch, 9 * cw)->SetAlignment(taRightJustify);
    Placed(*first, "abcdefg", 0, 3 * ch, 3 * cw);
    // Above the page: skipped, the texts below still placed.
    Placed(*first, "lost", 0, -2 * ch, 4 * cw);
    Placed(*first, "cp1252 \u20ac \u4e2d", 0, 4 * ch, 20 * cw);
    // A damaged page's place and size: appended at the line's end, within the grid's bounds.
    Placed(*first, "far", INT32_MAX, 8 * ch, INT32_MAX);
    auto* memo = Placed(*first, QString(), 0, 5 * ch, 20 * cw);
    memo->WrappedText = QStringList{"memo one", "memo two"};
    auto last = std::make_unique<TrpPage>();
    last->AbsolutePageNo = 2;
    last->Final = true;
    last->LastPage = true;
    Placed(*last, "end", 0, 65 * ch + 10, 5 * cw);

    TFixedMetricsMeasuring fixed; // a memo's line is one "0" high: 20 pixels
    TrpReportTextFileDevice device;
    device.FileName = Path();
    device.GridFromFont = false;
    device.StartJob();
    device.ReceivePage(*first);
    device.ReceivePage(*last);
    device.EndJob();
    const QByteArray bytes = Bytes(Path());
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 132); // 66 lines a page, the last without its line end
    EXPECT_EQ(lines[0], "          Title\r");
    EXPECT_EQ(lines[1], "\r");
    EXPECT_EQ(lines[2], "abcdefghij" + QByteArray(15, ' ') + "right\r");
    EXPECT_EQ(lines[3], "abcd\r");
    EXPECT_EQ(lines[4], "cp1252 \x80 ?\r");
    // The memo's second line lies 20 pixels lower, within the same or the next row.
    const int memoRow2 = (5 * ch + UnitsToMMThousandths(utScreenPixels, 1, nullptr, 20)) / ch;
    ASSERT_GT(memoRow2, 5);
    EXPECT_EQ(lines[5], "memo one\r");
    EXPECT_EQ(lines[memoRow2], "memo two\r");
    EXPECT_EQ(lines[8], QByteArray(80, ' ') + "far\r");
    EXPECT_EQ(lines[65], "\r");
    EXPECT_EQ(lines[66], "\r");
    EXPECT_EQ(lines[131], "end");
    EXPECT_FALSE(bytes.contains("lost"));
}

// A line where the grid would print a number wrong keeps every text whole and in the order of its
// column: a text with digits is never cut (one wider than its field runs on from it by its
// alignment), nothing is written over another text or between the characters of one with
// digits, a text that moves keeps a blank from its neighbours and the texts after it move on. A
// line where no number would be wrong is placed as the grid places it: a word is cut to its
// field, an auto-sized word covers what lies to its right, fields share a cell.
TEST_F(TextFileTest, ReportTextKeepsEveryNumberWholeApartAndInOrder) {
    struct TPlaced {
        const char* Text;
        int Column, Cells; // 0-based column, cells of the field
        TAlignment Alignment;
        bool AutoSize = false;
    };
    struct TCase {
        const char* What;
        std::vector<TPlaced> Texts;
        const char* Line;
    } const cases[] = {
        {"right-aligned into the blanks before", {{"137", 10, 2, taRightJustify}}, "         137"},
        {"one blank kept after a label",
         {{"Totale IVA", 0, 12, taLeftJustify}, {"\u20ac 253,86", 12, 3, taRightJustify}},
         "Totale IVA \x80 253,86"},
        {"left-aligned on after it",
         {{"253,86", 0, 3, taLeftJustify}, {"X", 7, 1, taLeftJustify}},
         "253,86 X"},
        {"a word after it moves on",
         {{"52,06", 0, 2, taLeftJustify}, {"abc", 2, 3, taLeftJustify}},
         "52,06 abc"},
        {"and the texts after it",
         {{"123456", 0, 3, taLeftJustify}, {"m", 4, 2, taLeftJustify}, {"each", 8, 4, taLeftJustify}},
         "123456 m each"},
        {"two numbers apart", {{"12345", 0, 2, taLeftJustify}, {"678", 3, 3, taLeftJustify}}, "12345 678"},
        {"two right-aligned numbers keep their order",
         {{"12", 0, 4, taRightJustify}, {"3", 4, 1, taRightJustify}, {"1,234.5", 2, 2, taRightJustify}},
         "  12 1,234.5 3"},
        {"a number after a wide one",
         {{"10", 0, 3, taRightJustify}, {"1,244.5", 3, 3, taRightJustify}},
         " 10 1,244.5"},
        {"centred", {{"1234567", 4, 3, taCenter}}, "  1234567"},
        {"a code with digits", {{"CAV-5", 0, 3, taLeftJustify}}, "CAV-5"},
        {"the blank inside a text with digits stays",
         {{"Q.ta 482", 0, 8, taLeftJustify}, {"abcdefgh", 4, 1, taLeftJustify}},
         "Q.ta 482 a"},
        {"a word is cut", {{"abcdefg", 0, 3, taLeftJustify}}, "abc"},
        {"an auto-sized word covers a word",
         {{"abcdefg", 0, 3, taLeftJustify, true}, {"xyz", 4, 3, taLeftJustify}},
         "abcdxyz"},
        {"numbers that fit share a cell's blank",
         {{"12", 0, 4, taLeftJustify}, {"34", 3, 3, taRightJustify}},
         "12  34"},
        {"a word over a number's padding",
         {{"7", 0, 6, taRightJustify}, {"ab", 2, 2, taLeftJustify}},
         "  ab 7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto page = std::make_unique<TrpPage>();
        page->AbsolutePageNo = 1;
        page->Final = true;
        page->LastPage = true;
        const TrpPageDef def = page->PageDef();
        const int cw = def.mmWidth / 80;
        for (const TPlaced& t : c.Texts)
            Placed(*page, QString::fromUtf8(t.Text), t.Column * cw, 0, (t.Cells - 1) * cw, t.AutoSize)
                ->SetAlignment(t.Alignment);
        TrpReportTextFileDevice device;
        device.FileName = Path();
        device.GridFromFont = false;
        device.StartJob();
        device.ReceivePage(*page);
        device.EndJob();
        EXPECT_EQ(Bytes(Path()).split('\n').value(0), QByteArray(c.Line) + "\r");
    }
}

// The status text of a file device: data accessed at the start, then the page and the file (its
// count too when all pages of a two-pass report are asked for), shown in the cancel dialog.
TEST_F(TextFileTest, TheStatusNamesThePageAndTheFile) {
    TrpCancelDialog cancel;
    TrpTextFileDevice device;
    device.FileName = Path();
    device.CancelDialog = &cancel;
    device.StartJob();
    EXPECT_EQ(cancel.StatusText(), "Accessing data...");
    auto page = Page(2, false, {{"a", 1, 0}});
    page->DocumentName = "Listino";
    page->AbsolutePageCount = 5;
    device.ReceivePage(*page);
    EXPECT_EQ(cancel.StatusText(), "Printing page 2 for report Listino on the " + Path());
    page->PassSetting = psTwoPass;
    device.ReceivePage(*page);
    EXPECT_EQ(cancel.StatusText(), "Printing page 2 of 5 for report Listino on the " + Path());
    EXPECT_EQ(device.Status(), cancel.StatusText());
    device.PageRequest().PageSetting = psPageList;
    device.PageRequest().PageList = QStringList{"2"};
    device.ReceivePage(*page);
    EXPECT_EQ(cancel.StatusText(), "Printing page 2 for report Listino on the " + Path());
    device.Cancel();
}

namespace {

// Measures "0" half as wide as the font is high, so that the font sizes tell apart.
class TTextFileSizeCanvas : public TImageCanvas {
public:
    TTextFileSizeCanvas() : TImageCanvas(1, 1) {}
    QSize TextExtent(const QString& text) override { return {Font().Height / 2 * int(text.size()), Font().Height}; }
};

} // namespace

// The grid from the font: the cell is "0" of "Courier New" at 8, 10 or 12 points, chosen by the
// first text's font (or CharacterSize), and the page holds as many cells as fit.
TEST_F(TextFileTest, TheCharacterCellFollowsTheFirstTextsFont) {
    TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TTextFileSizeCanvas>(); };
    struct TRestore {
        ~TRestore() { TrpPlainText::MeasuringCanvasFactory() = nullptr; }
    } restore;
    const struct {
        int TextSize;
        bool Auto;
        int CharacterSize;
        int CellPoints; // the Courier New size the cell is measured in
    } cases[] = {
        {6, true, 12, 8},   // "0" no wider than Courier New 8's
        {9, true, 12, 10},  // wider than 8's, not than 10's
        {14, true, 8, 12},  // wider than 10's
        {6, false, 12, 12}, // the size given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TextSize);
        auto page = std::make_unique<TrpPage>();
        page->AbsolutePageNo = 1;
        page->Final = true;
        Placed(*page, "x", 0, 0, 1000)->Font.Size = c.TextSize;
        TrpReportTextFileDevice device;
        device.OpenFileOnStart = false;
        device.AutoCharacterSize = c.Auto;
        device.CharacterSize = c.CharacterSize;
        device.StartJob();
        device.ReceivePage(*page);
        device.EndJob();
        const int height = int(std::nearbyint(c.CellPoints * 96 / 72.0));
        const int cellWidth = UnitsToMMThousandths(utScreenPixels, 0, nullptr, height / 2);
        const int cellHeight = UnitsToMMThousandths(utScreenPixels, 1, nullptr, height);
        EXPECT_EQ(device.CharactersPerLine, page->PageDef().mmWidth / cellWidth);
        EXPECT_EQ(device.LinesPerPage, page->PageDef().mmHeight / cellHeight);
    }
}
