// Lengths and page definitions, the engine's texts with their language modules, and the
// shared text services (page ranges, padding, free numbers).

#include "EngineTexts.h"
#include "Printer.h"
#include "ReportUtils.h"
#include "Units.h"

#include "FakePrinterList.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A printer whose resolution differs by axis, as device contexts of printers may.
class TPrinterAt : public TrpPrinter {
public:
    // The list goes on to the base class and only the resolution is kept here, so a test can give
    // each axis its own value without a real device.
    TPrinterAt(const TrpPrinterList& list, QPoint ppi) : TrpPrinter(list), FPpi(ppi) {}
    QPoint GetPixelsPerInch() const override { return FPpi; }

private:
    QPoint FPpi;
};

// Each row runs one conversion and sets the result beside its expected number. The third argument
// is the axis: 0 takes the 600 of the printer below, 1 its 300. Not every row is exact arithmetic:
// 11 inches are 279400 thousandths of a millimetre on paper, yet 279401 is expected, so a change
// of the inch factor or of its precision shows up here.
TEST(Units, ConversionsFollowTheSinglePrecisionInch) {
    struct Case {
        const char* what;
        double got; // int results widen here
        double expected;
    };
    // Declared before the printer built on it, so it is destroyed after it.
    const auto list = OnePrinter({PaperA4});
    const TPrinterAt printer(*list, QPoint(600, 300));
    // Rounding differs by target unit: 2159 tenths are 215.9 mm and give 216, while 1.9
    // thousandths give 1. Inches to paper tenths go by screen pixels: 8.5 * 96 = 816 pixels, which
    // is 215.9 mm, hence 2159. Printer pixels without a printer fall back to 96 an inch. The fit
    // scale is the smaller ratio, here 50 / 200 = 0.25 rather than 100 / 200, and a zero width
    // gives 0 instead of a division by zero.
    const Case cases[] = {
        {"Letter width in inches", MMThousandthsToUnits(215900, utInches, 0, nullptr), 8.5},
        {"A4 width, four decimals", MMThousandthsToUnits(210000, utInches, 0, nullptr), 8.2677},
        {"11 inches", double(UnitsToMMThousandths(utInches, 0, nullptr, 11)), 279401},
        {"tenths to whole mm", PaperTenthsToUnits(2159, utMillimeters, 0, nullptr), 216},
        {"mm to tenths", double(UnitsToPaperTenths(utMillimeters, 0, nullptr, 215.9)), 2159},
        {"thousandths truncate", double(UnitsToMMThousandths(utMMThousandths, 0, nullptr, 1.9)), 1},
        {"25.4 mm on screen", MMThousandthsToUnits(25400, utScreenPixels, 0, nullptr), 96},
        {"printer x axis", MMThousandthsToUnits(25400, utPrinterPixels, 0, &printer), 600},
        {"printer y axis", MMThousandthsToUnits(25400, utPrinterPixels, 1, &printer), 300},
        {"printer pixels without printer", MMThousandthsToUnits(25400, utPrinterPixels, 1, nullptr), 96},
        {"mm value", MMThousandthsToUnits(12345, utMillimeters, 0, nullptr), 12.345},
        {"pixels back", double(UnitsToMMThousandths(utPrinterPixels, 1, &printer, 300)), 25400},
        {"tenths to thousandths", PaperTenthsToUnits(2970, utMMThousandths, 0, nullptr), 297000},
        {"thousandths to tenths", double(UnitsToPaperTenths(utMMThousandths, 0, nullptr, 297049)), 2970},
        {"inch paper through whole pixels", double(UnitsToPaperTenths(utInches, 0, nullptr, 8.5)), 2159},
        {"tenths in inches", PaperTenthsToUnits(2159, utInches, 0, nullptr), 8.5},
        {"screen pixels to tenths", double(UnitsToPaperTenths(utScreenPixels, 0, nullptr, 96)), 254},
        {"fit scale", ComputeFitScale(100, 50, 200, 200), 0.25},
        {"fit scale, zero width", ComputeFitScale(100, 50, 0, 200), 0},
    };
    // The tolerance absorbs floating-point noise in the fractions but still tells neighbouring
    // whole numbers apart, such as 279400 and 279401. The row's text names the case that failed.
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-4) << c.what;
}

// The lists are changed in place, and a line that is no number becomes "0" rather than being
// dropped, so line positions stay the same.
TEST(Units, ListsConvertLineByLine) {
    QStringList lines{"25400", "abc", "12700"};
    MMThousandthsListToUnits(lines, utInches, 0, nullptr);
    EXPECT_EQ(lines, QStringList({"1", "0", "0.5"}));
    // Not a round trip: the inch results are now read as millimetres, so "1" becomes 1000 and
    // "0.5" becomes 500.
    UnitsListToMMThousandths(lines, utMillimeters, 0, nullptr);
    EXPECT_EQ(lines, QStringList({"1000", "0", "500"}));
    QStringList points{"1.5.2", "3"};
    LocalizeDecimalPoints(points);
    // Only the first point of a line is replaced. The expected text is built from the current
    // locale, so the test holds whatever decimal sign that locale uses.
    EXPECT_EQ(points, QStringList({QStringLiteral("1") + QLocale().decimalPoint() + QStringLiteral("5.2"), "3"}));
}

TEST(PageDef, PrintableAreaMayBeNegative) {
    TrpPageDef page;
    page.mmWidth = 210000;
    page.mmHeight = 297000;
    page.mmMarginLeft = 10000;
    page.mmMarginRight = 20000;
    page.mmMarginTop = 5000;
    page.mmMarginBottom = 7000;
    // The rectangle is given by its corners: right is 210000 - 20000 = 190000 and bottom 297000 -
    // 7000 = 290000. QRect counts its last point as inside, so its own width() would be 180001;
    // the page's getters return the plain difference, 180000.
    EXPECT_EQ(page.GetPrintableRect(), QRect(QPoint(10000, 5000), QPoint(190000, 290000)));
    EXPECT_EQ(page.GetPrintableWidth(), 180000);
    EXPECT_EQ(page.GetPrintableHeight(), 285000);
    EXPECT_EQ(page.GetWidthPixels(), 794); // 210 mm at 96 pixels an inch
    TrpPageDef copy;
    copy.Assign(page);
    EXPECT_TRUE(copy.IsEqual(page));
    // One changed margin is enough to make the pages differ. The width is now 210000 - 200000 -
    // 20000 = -10000, and it is returned negative, not cut to zero.
    copy.mmMarginLeft = 200000;
    EXPECT_FALSE(copy.IsEqual(page));
    EXPECT_LT(copy.GetPrintableWidth(), 0);
}

// A manager of its own, over a folder of module files.
class EngineTextsTest : public ::testing::Test {
protected:
    // The folder starts empty, so a test that needs a module must call WriteModule before
    // SetLanguage.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FManager.SetModuleFolder(FDir.path());
        FManager.AddModule(EngineModuleName());
    }
    // The file is opened without text mode, so line ends and bytes such as 0xE8 arrive on disk
    // unchanged. It is closed when the function returns, before the manager reads it. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void WriteModule(const QString& fileName, const QByteArray& bytes) {
        QFile file(QDir(FDir.path()).filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The folder is deleted with this object. The manager is declared after it and so goes first,
    // while the folder still exists.
    QTemporaryDir FDir;
    TrpResourceManager FManager;
};

TEST_F(EngineTextsTest, ProgramTableServesWithoutModules) {
    // A language without a module file is refused and the previous one stays. The default language
    // needs no file, so the last call of this test succeeds in the same empty folder.
    EXPECT_FALSE(FManager.SetLanguage(lgItalian));
    EXPECT_EQ(FManager.Language(), lgDefault);
    EXPECT_EQ(FManager.LoadString(18), "Page");
    EXPECT_EQ(FManager.LoadString(1020), "Cannot print because of a problem with the current printer setup.");
    EXPECT_EQ(FManager.LoadString(21), QString()); // a number without text
    EXPECT_EQ(FManager.LoadString(-5), QString());
    EXPECT_TRUE(FManager.SetLanguage(lgDefault));
}

TEST_F(EngineTextsTest, ModuleOfTheLanguageWinsAndFallsBack) {
    // A damaged line is skipped; the sound ones count; cp1252 in the file.
    WriteModule("rpPrint.ita", "# Italian\nengine\t18\t\"Pagina\"\nengine\tx\t\"bad\"\nengine\t16\t\"di\"\n"
                               "engine\t22\t\"Stampa \xe8\"\r\nengine\t17\t\"\"\n");
    ASSERT_TRUE(FManager.SetLanguage(lgItalian));
    EXPECT_EQ(FManager.LoadedCount(), 1);
    EXPECT_EQ(FManager.LoadString(18), "Pagina");
    EXPECT_EQ(FManager.LoadString(22), QStringLiteral("Stampa \u00e8"));
    EXPECT_EQ(FManager.LoadString(17), "OK");      // empty in the module: the program's own
    EXPECT_EQ(FManager.LoadString(6), "Close");    // not in the module
    EXPECT_FALSE(FManager.SetLanguage(lgFrench));  // no rpPrint.fra: Italian stays
    EXPECT_EQ(FManager.Language(), lgItalian);
    EXPECT_EQ(FManager.LoadString(18), "Pagina");
    // Without its module the manager answers from the program's own table again, with no further
    // call to SetLanguage.
    FManager.RemoveModule(EngineModuleName());
    EXPECT_EQ(FManager.LoadedCount(), 0);
    EXPECT_EQ(FManager.LoadString(18), "Page");
}

// The Italian module the program ships: every text of the engine's table has its Italian
// text, with the same placeholders and the same count of key letters, and the engine speaks it.
TEST_F(EngineTextsTest, TheShippedItalianModuleCoversEveryTextOfTheEngine) {
    // EXPECT is used because a fatal ASSERT cannot return from a lambda that yields a value. If
    // the file does not open, the bytes are empty and the checks on the counts fail later.
    const auto read = [](const QString& name) {
        QFile file(QDir(QStringLiteral(ONDA_TEXTS_DIR)).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    };
    QStringList errors;
    const TrpTextTable italian = TrpTextTable::Parse(read(QStringLiteral("rpPrint.ita")), &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QByteArray english = read(QStringLiteral("engine.tsv"));
    const TrpTextTable own = TrpTextTable::Parse(english);
    static const QRegularExpression placeholder(QStringLiteral("<[a-z]+>"));
    const auto placeholders = [](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
            found << match.captured();
        // Sorted because a translation may put its placeholders in another order. Repeats are
        // kept, so a placeholder used twice must appear twice in the Italian text as well.
        found.sort();
        return found;
    };
    int checked = 0;
    // The bound must stay above the highest number in the table: a text numbered 2000 or more
    // would not be visited, and the comparison with own.Count() below would fail.
    for (int n = 0; n < 2000; ++n) {
        const QString text = own.Text(n);
        if (text.isEmpty()) continue;
        ++checked;
        const QString translated = italian.Text(n);
        EXPECT_FALSE(translated.isEmpty()) << "no Italian text " << n;
        EXPECT_EQ(placeholders(translated), placeholders(text)) << n;
        EXPECT_EQ(translated.count(u'&'), text.count(u'&')) << n;
    }
    EXPECT_EQ(checked, own.Count() - 1); // 374 is the empty text
    // With every checked text translated, equal counts mean the module holds no number that the
    // engine's table lacks.
    EXPECT_EQ(italian.Count(), checked);

    // Replaces the temporary folder of the fixture, and must come before SetLanguage, which looks
    // for the module there.
    FManager.SetModuleFolder(QStringLiteral(ONDA_TEXTS_DIR));
    ASSERT_TRUE(FManager.SetLanguage(lgItalian));
    EXPECT_EQ(FManager.LoadString(8), QStringLiteral("Nessuna stampante \u00e8 collegata al computer."));
    EXPECT_EQ(FManager.LoadString(19), "Intervallo di pagine");
    EXPECT_EQ(FManager.LoadString(1012), "Dove");
}

// The last case covers what is left alone: a placeholder without a value stays in the text, and so
// does a lone "<".
TEST(EngineTexts, PlaceholdersFillByName) {
    EXPECT_EQ(FormatEngineMessage(4, {{"page", "3"}, {"documentname", "Demo"}}),
              "Calculating page 3 for report Demo");
    // Given in any order, a page count no text 4 shows is left out.
    EXPECT_EQ(FormatEngineMessage(4, {{"documentname", "Demo"}, {"pagecount", "9"}, {"page", "3"}}),
              "Calculating page 3 for report Demo");
    EXPECT_EQ(FormatEngineMessage(27, {{"page", "3"}, {"documentname", "Report"}, {"printername", "Laser"}}),
              "Printing page 3 for report Report on the Laser");
    // Values are taken as they are, and not filled again.
    EXPECT_EQ(FillEnginePlaceholders("<a> <b> <c> x<", {{"a", "100%s"}, {"b", "<a>"}}), "100%s <a> <c> x<");
}

// Spaces, semicolons and commas all separate. A reversed range is turned round, an open one such
// as "3-" counts as its single page, and text without digits gives an empty list. Order is
// numeric, so 12 comes after 6.
TEST(PageRanges, ParseToSortedUniquePages) {
    struct Case {
        const char* text;
        QStringList pages;
    };
    const Case cases[] = {
        {"1,3,5-7", {"1", "3", "5", "6", "7"}},
        {"7-5", {"5", "7"}},
        {"3-", {"3"}},
        {"-3", {"3"}},
        {"1,1,2", {"1", "2"}},
        {"12 3;4-6,5", {"3", "4", "5", "6", "12"}},
        {"abc", {}},
        {"", {}},
        {"0", {"0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePageRangeText(c.text, true), c.pages) << c.text;
    // With false each number is padded with spaces to eight characters, which makes plain text
    // order agree with page order.
    EXPECT_EQ(ParsePageRangeText("10,2", false), QStringList({"       2", "      10"}));
}

// The limit is on how many pages are listed, not on their numbers: the long range keeps its lowest
// pages, while a single number too large for an int is clamped to 2147483647 and still accepted.
TEST(PageRanges, HugeRangesAreBounded) {
    const QStringList pages = ParsePageRangeText("1-99999999", true);
    EXPECT_EQ(pages.size(), MaxPageRangePages);
    EXPECT_EQ(pages.back(), QString::number(MaxPageRangePages));
    // Many overlapping ranges cost no more than their union.
    QString text;
    // Expanded one by one these would be 2000 * 60000 = 120 million entries, so the ranges must be
    // merged before they are listed.
    for (int i = 0; i < 2000; ++i) text += QStringLiteral("1-60000,");
    EXPECT_EQ(ParsePageRangeText(text, true).size(), 60000);
    EXPECT_EQ(ParsePageRangeText("99999999999999999999", true), QStringList({"2147483647"}));
}

TEST(ReportUtils, TextsAndNumbers) {
    // The last argument is the alignment: 0 left, 1 right, 2 centred. An odd rest goes to the
    // right when centring: 6 - 3 = 3 spaces, one before and two after. Text that is too long keeps
    // its beginning, even when aligned right.
    EXPECT_EQ(PadText("abc", 6, 2), " abc  ");
    EXPECT_EQ(PadText("abc", 5, 1), "  abc");
    EXPECT_EQ(PadText("abc", 5, 0), "abc  ");
    EXPECT_EQ(PadText("abcdef", 4, 1), "abcd");
    // An empty field between commas is kept, but a trailing comma adds none.
    EXPECT_EQ(SplitCommaText("a,,b,"), QStringList({"a", "", "b"}));
    EXPECT_EQ(GetLowestFreeNumber({"1", "2", "4"}), 3);
    EXPECT_EQ(GetLowestFreeNumber({"2"}), 1);
    EXPECT_EQ(GetLowestFreeNumber({}), 1);
    EXPECT_EQ(GetLowestFreeNumber({"10", "2", "1", "3"}), 4); // numeric, not text order
    EXPECT_EQ(GetLowestFreeNumber({"1", "1", "2"}), 3);
    EXPECT_EQ(CalcTypeToVarType(ctPageSetDesc), vtPageSetDesc);
    EXPECT_EQ(CalcTypeToVarType(ctCustom), vtDate);
}

// The current time is passed in, so the results do not depend on the clock. With the flag false
// the page count reads "1" although 5 is given.
TEST(ReportUtils, SystemVariableTexts) {
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 20));
    EXPECT_EQ(GetSystemVariableText(vtPageSet, 2, 5, true, {}, now), "2 of 5");
    EXPECT_EQ(GetSystemVariableText(vtPageSetDesc, 2, 5, true, {}, now), "Page 2 of 5");
    EXPECT_EQ(GetSystemVariableText(vtPageNoDesc, 2, 5, true, {}, now), "Page 2");
    EXPECT_EQ(GetSystemVariableText(vtPageCount, 2, 5, false, {}, now), "1");
    EXPECT_EQ(GetSystemVariableText(vtDocumentName, 2, 5, true, {}, now), QString());
    // The two moments lie in different years, so the check fails if the current time is used in
    // place of the print time.
    const QDateTime printed(QDate(2025, 1, 2), QTime(8, 0));
    EXPECT_EQ(GetSystemVariableText(vtPrintDateTime, 1, 1, true, printed, now),
              QLocale().toString(printed, QLocale::ShortFormat));
}

} // namespace
