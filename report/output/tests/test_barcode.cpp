// Bar codes: check digits as the standards publish them, the bar tables of the symbologies a
// reader cannot check here, Code 128's symbols and automatic code sets, sizes at device
// resolutions, and codes drawn into pictures and a PDF that a bar code reader reads back.

#include "BarCode.h"
#include "EngineTexts.h"
#include "FakePrinterList.h"
#include "PrinterDevice.h"
#include "ReportOutputKit.h"

#include "UIServices.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <set>
#include <gtest/gtest.h>

namespace {

QString Encoded(TrpBarCodeType type, const QString& data, bool calc = true) {
    TrpBarCodeOptions options;
    options.Type = type;
    options.CalcCheckDigit = calc;
    const TrpBarCodePatterns patterns = BuildBarCodePatterns(data, options, 1.0);
    return patterns.CodeOK ? patterns.Data : QStringLiteral("(no code)");
}

std::string Pattern(TrpBarCodeType type, const QString& data, double module = 1.0, float ratio = 0) {
    TrpBarCodeOptions options;
    options.Type = type;
    options.WideBarRatio = ratio;
    return BuildBarCodePatterns(data, options, module).BarPattern;
}

TEST(BarCodeEncoding, CheckDigitsAsPublished) {
    EXPECT_EQ(Encoded(bcEAN_13, "400638133393"), "4006381333931");
    EXPECT_EQ(Encoded(bcEAN_13, "4006381333930"), "4006381333931"); // a 13th digit is replaced
    EXPECT_EQ(Encoded(bcUPC_A, "03600029145"), "036000291452");
    EXPECT_EQ(Encoded(bcEAN_8, "9638507"), "96385074");
    EXPECT_EQ(Encoded(bcUPC_E, "425261"), "4252614"); // of UPC-A 0 42100 00526
    EXPECT_EQ(ExpandUpcE("425261"), "04210000526");
    EXPECT_EQ(ExpandUpcE("123453"), "01230000045");
    EXPECT_EQ(ExpandUpcE("123454"), "01234000005");
    EXPECT_EQ(ExpandUpcE("123457"), "01234500007");
    EXPECT_EQ(MsiCheckDigit("1234567"), QChar(u'4'));
    EXPECT_EQ(PostnetCheckDigit("012345678"), QChar(u'4'));
    EXPECT_EQ(Mod10CheckDigit("12a"), QChar());

    // Without a computed digit the data must bring its own; wrong lengths and letters are no
    // code.
    EXPECT_EQ(Encoded(bcEAN_13, "4006381333939", false), "4006381333939");
    for (auto [type, data] : {std::pair(bcEAN_13, "40063813339"), std::pair(bcEAN_13, "40063813339312"),
                              std::pair(bcEAN_8, "96385A7"), std::pair(bcUPC_A, "0360002914"),
                              std::pair(bcInt2of5, "12 34"), std::pair(bcMSI, "-1"), std::pair(bcPostnet, "1a"),
                              std::pair(bcFIM, "E"), std::pair(bcCode39, "AB*C"), std::pair(bcCode39, "a_b"),
                              std::pair(bcCodabar, "1234"), std::pair(bcCodabar, "A12B34B")})
        EXPECT_EQ(Encoded(type, data), "(no code)") << BarCodeTypeName(type).toStdString() << " " << data;
}

TEST(BarCodeEncoding, BarTablesOfPostnetFimAndMsi) {
    // POSTNET 1 (half bars for 7, 4, 2, full for 1 and 0) and its correction digit 9 (full
    // bars for 7 and 2), between frame bars; spaces of 1.375 modules.
    EXPECT_EQ(Pattern(bcPostnet, "1"), "2" "0101010202" "0201020101" "02");
    // At 2 pixels a module spaces are 3 pixels.
    EXPECT_EQ(Pattern(bcPostnet, "1", 2.0), "22" "00011" "00011" "00011" "00022" "00022" "00022" "00011" "00022" "00011"
                                            "00011" "000" "22");
    EXPECT_EQ(Pattern(bcPostnet, "1-"), Pattern(bcPostnet, "1"));
    // FIM A: bars in places 1, 2, 5, 8 and 9, each place followed by a space.
    EXPECT_EQ(Pattern(bcFIM, "a"), "101000001000001010");
    EXPECT_EQ(Pattern(bcFIM, "C"), "101000100010001010");
    // MSI 1 and its check digit 8: a start bit, the digits' bits from the highest (1: wide
    // bar and narrow space; 0: narrow bar and wide space), the stop.
    EXPECT_EQ(Pattern(bcMSI, "1"), "110" "100100100110" "110100100100" "1001");
}

TEST(BarCodeEncoding, WidthsOfTwoOfFiveAndCode39) {
    // 2 of 5 "12": start, 1's bars (wide first and last) interleaved with 2's spaces (wide
    // second and last), stop; narrow 1, wide 3.
    EXPECT_EQ(Pattern(bcInt2of5, "12", 1.0, 3.0f), "1010" "1110" "1000" "1" "0" "1" "0" "111" "000" "11101");
    // An odd count without a check digit gets a leading zero.
    TrpBarCodeOptions options;
    options.Type = bcInt2of5;
    options.CalcCheckDigit = false;
    EXPECT_EQ(BuildBarCodePatterns("123", options, 1.0).BarPattern, Pattern(bcInt2of5, "0123"));
    EXPECT_EQ(Pattern(bcInt2of5, "12345"), Pattern(bcInt2of5, "123457")); // weights 3, 1 from the left

    // Code 39 at 2:1 written in modules: the published widths of *, 1, A, K, U and $, each
    // character followed by two modules of space.
    auto code39 = [](const QString& data) {
        std::string p = Pattern(bcCode39, data, 1.0, 2.0f);
        return p;
    };
    EXPECT_EQ(code39("1"), "100101101101" "00" "110100101011" "00" "100101101101");
    EXPECT_EQ(code39("*AK*").substr(14, 26), "110101001011" "00" "110101010011");
    EXPECT_EQ(code39("U$").substr(14, 26), "110010101011" "00" "100100100101");
    EXPECT_EQ(code39("a"), code39("*A*"));
}

TEST(BarCodeEncoding, Code128TableHoldsDistinctSymbolsOfElevenModules) {
    std::set<std::string> seen;
    for (int value = 0; value <= 105; ++value) {
        const std::string widths = Code128Widths(value);
        ASSERT_EQ(widths.size(), 6u) << value;
        int modules = 0, bars = 0;
        for (size_t i = 0; i < 6; ++i) {
            modules += widths[i] - '0';
            if (i % 2 == 0) bars += widths[i] - '0';
        }
        EXPECT_EQ(modules, 11) << value;
        EXPECT_EQ(bars % 2, 0) << value; // the symbology's parity rule
        EXPECT_TRUE(seen.insert(widths).second) << value;
    }
    EXPECT_STREQ(Code128Widths(106), "2331112");
}

TEST(BarCodeEncoding, Code128SymbolsAndCheckSymbol) {
    using namespace Code128;
    const TrpCode128Symbols b = EncodeCode128(QChar(StartB) + QStringLiteral("PJJ123C"));
    ASSERT_TRUE(b.CodeOK);
    EXPECT_EQ(b.Values, (std::vector<int>{104, 48, 42, 42, 17, 18, 19, 35, 55}));

    // Set C pairs, a change to A with a control character, FNC1.
    const TrpCode128Symbols c =
        EncodeCode128(QString(QChar(StartC)) + "1234" + QChar(Fnc1) + QChar(CodeA) + QChar(char16_t(FirstControl + 9)));
    EXPECT_EQ(c.Values, (std::vector<int>{105, 12, 34, 102, 101, 73, (105 + 12 * 1 + 34 * 2 + 102 * 3 + 101 * 4 + 73 * 5) % 103}));

    struct TFault {
        QString Data;
        int Message;
        bool CodeOK;
    };
    const QString a{QChar(StartA)}, bb{QChar(StartB)}, cc{QChar(StartC)};
    for (const TFault& f : {TFault{"ABC", 451, false}, TFault{a + "A" + QChar(StartB), 452, false},
                            TFault{a + "a", 453, false}, TFault{bb + QChar(char16_t(FirstControl)), 454, false},
                            TFault{cc + "123", 455, true}, TFault{cc + "1A", 456, false},
                            TFault{cc + QChar(Shift), 457, false}, TFault{bb + QChar(Shift) + QChar(Shift) + "A", 458, false},
                            TFault{bb + QChar(char16_t(0x20AC)), 453, false}}) {
        const TrpCode128Symbols s = EncodeCode128(f.Data);
        EXPECT_EQ(s.Message, f.Message) << f.Data.toStdString();
        EXPECT_EQ(s.CodeOK, f.CodeOK) << f.Data.toStdString();
    }
    // SHIFT takes one character from the other set.
    EXPECT_TRUE(EncodeCode128(a + "A" + QChar(Shift) + "a" + "B").CodeOK);
    EXPECT_FALSE(EncodeCode128(a + "A" + QChar(Shift) + "a" + "b").CodeOK);
}

TEST(BarCodeEncoding, Code128ChoosesItsSets) {
    using namespace Code128;
    struct TCase {
        QString Data;
        QString Expected;
    };
    const QString a{QChar(StartA)}, b{QChar(StartB)}, c{QChar(StartC)};
    const QString toC{QChar(CodeC)}, toA{QChar(CodeA)}, toB{QChar(CodeB)}, shift{QChar(Shift)};
    const QChar tab(char16_t(FirstControl + 9));
    for (const TCase& k : {TCase{"12345678", c + "12345678"}, TCase{"ABC", a + "ABC"}, TCase{"abc", b + "abc"},
                           TCase{"123", c + "12" + toA + "3"}, TCase{"ab1234", b + "ab" + toC + "1234"},
                           TCase{"ab12c", b + "ab12c"}, TCase{QString("A") + tab + "b", a + "A" + tab + toB + "b"},
                           TCase{QString("a") + tab + "b", b + "a" + shift + tab + "b"},
                           TCase{QString(QChar(StartA)) + "abc", b + "abc"}}) {
        const QString encoded = AutoEncodeCode128(k.Data);
        EXPECT_EQ(encoded, k.Expected) << k.Data.toStdString();
        EXPECT_TRUE(EncodeCode128(encoded).CodeOK) << k.Data.toStdString();
    }
}

TEST(BarCode, ModulesAndSizesFollowTheResolution) {
    TrpDrawBarCode code;
    code.BarWidth = 254; // 0.01 inch
    EXPECT_EQ(code.ModulePixels(600), 6);
    EXPECT_EQ(code.ModulePixels(96), 1);

    code.BarCodeType = bcEAN_13;
    code.Data = "4006381333930";
    code.PrintHumanReadable = false;
    code.CalcSize(nullptr);
    // 95 modules and 9 on each side at 1 pixel; bars 0.85 of the pattern.
    EXPECT_EQ(code.Length, 113);
    EXPECT_EQ(code.BarHeight, 81);
    EXPECT_EQ(code.Data, "4006381333931");
    code.CalcSize(nullptr);
    EXPECT_EQ(code.Data, "4006381333931");
    const int width = code.Width, height = code.Height;
    code.Orientation = orTopToBottom;
    code.CalcSize(nullptr);
    EXPECT_EQ(code.Width, height);
    EXPECT_EQ(code.Height, width);

    // Text makes the auto-sized code taller by a line.
    code.Orientation = orLeftToRight;
    code.PrintHumanReadable = true;
    code.CalcSize(nullptr);
    EXPECT_GT(code.BarHeight, 81);
    EXPECT_LT(code.Font.Size, 10);

    // A code longer than the limit has no bars.
    TrpDrawBarCode huge;
    huge.BarCodeType = bcCode128;
    huge.Data = QString(QChar(Code128::StartB)) + QString(200, u'A');
    huge.BarWidth = 2540; // 0.1 inch
    huge.CalcSize(nullptr);
    EXPECT_TRUE(huge.CodeOK);
    (void)huge.RenderImage(10);
    EXPECT_TRUE(huge.CodeOK);
    TImageCanvas canvas(1, 1);
    huge.CodeOK = true;
    huge.DrawBarCode(canvas, 0, 0, QPoint(600, 600), false);
    EXPECT_FALSE(huge.CodeOK);
    EXPECT_TRUE(huge.BarPattern.empty());
}

// Pixels of the bar colour (black) in a picture.
int BarPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == 0;
    return count;
}

TEST(BarCode, FaultsAreToldUnlessPrintingAndDrawNoBars) {
    TScriptedUIServices ui;
    SetUIServices(&ui);
    TrpDrawBarCode code;
    code.BarCodeType = bcCode128;
    code.BarWidth = 254;
    code.Color = clWhite;
    code.Data = "no start";
    EXPECT_EQ(BarPixels(code.RenderImage(96)), 0);
    EXPECT_FALSE(code.CodeOK);
    ASSERT_FALSE(ui.Requests().empty());
    EXPECT_EQ(ui.Requests().back().Text, GetEngineMessage(451));

    code.Data = QChar(Code128::StartB) + code.Data;
    code.CodeOK = true;
    EXPECT_GT(BarPixels(code.RenderImage(96)), 0);

    const size_t asked = ui.Requests().size();
    code.Data = "still no start";
    code.NoMessages = true;
    (void)code.RenderImage(96);
    EXPECT_FALSE(code.CodeOK);
    EXPECT_EQ(ui.Requests().size(), asked);
    SetUIServices(nullptr);
}

// The draw command checks the data as the component does before encoding: data the symbology
// cannot hold (none at all, blanks, a FIM that is more than its letter, POSTNET that is no ZIP
// code) draws no bars and is told with what the symbology accepts; data it holds draws its bars.
TEST(BarCode, DataTheSymbologyCannotHoldDrawsNoBars) {
    TScriptedUIServices ui;
    SetUIServices(&ui);
    const std::pair<TrpBarCodeType, const char*> holds[] = {
        {bcUPC_A, "01234567890"},
        {bcUPC_E, "012345"},
        {bcEAN_13, "400638133393"},
        {bcEAN_8, "9638507"},
        {bcInt2of5, "123456"},
        {bcCode128, "\xd1"
                    "Ab1"},
        {bcCode39, "CODE 39"},
        {bcPostnet, "12345-6789"},
        {bcFIM, "b"},
        {bcCodabar, "A123B"},
        {bcMSI, "1234567"},
    };
    struct TCase {
        TrpBarCodeType Type;
        QString Data;
        int Message;       // the engine text telling what the symbology accepts; 0 none
        bool Held = false; // data the symbology holds after all
    };
    std::vector<TCase> cases;
    for (const auto& [type, data] : holds) {
        cases.push_back({type, QString(), 0});
        cases.push_back({type, QStringLiteral("   "), 0});
    }
    cases.push_back({bcFIM, QStringLiteral("ABCxyz"), 651});
    cases.push_back({bcFIM, QStringLiteral(" A"), 651});
    cases.push_back({bcPostnet, QStringLiteral("-123"), 436});
    cases.push_back({bcPostnet, QStringLiteral("123"), 436});
    cases.push_back({bcPostnet, QStringLiteral("12345-"), 436});
    cases.push_back({bcPostnet, QStringLiteral("1234-56789"), 0, true}); // 9 digits
    cases.push_back({bcPostnet, QStringLiteral("12345--6789"), 436});
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << BarCodeTypeName(c.Type).toStdString() << " \"" << c.Data.toStdString() << '"');
        ui.Clear();
        TrpDrawBarCode code;
        code.BarCodeType = c.Type;
        code.BarWidth = 254;
        code.Color = clWhite;
        code.Data = c.Data;
        const int bars = BarPixels(code.RenderImage(96));
        if (c.Held) {
            EXPECT_TRUE(code.CodeOK);
            EXPECT_GT(bars, 0);
            continue;
        }
        EXPECT_FALSE(code.CodeOK);
        EXPECT_EQ(bars, 0);
        EXPECT_EQ(CheckBarCodeData(c.Type, c.Data, true).Valid, false);
        if (c.Message == 0) {
            EXPECT_TRUE(ui.Requests().empty());
            EXPECT_EQ(CheckBarCodeData(c.Type, c.Data, true).Reason(),
                      QStringLiteral("A bar code needs its data."));
        } else {
            ASSERT_EQ(ui.Requests().size(), 1);
            EXPECT_EQ(ui.Requests()[0].Text, GetEngineMessage(c.Message));
        }
    }
    for (const auto& [type, data] : holds) {
        SCOPED_TRACE(BarCodeTypeName(type).toStdString());
        TrpDrawBarCode code;
        code.BarCodeType = type;
        code.BarWidth = 254;
        code.Color = clWhite;
        code.Data = QString::fromLatin1(data);
        EXPECT_GT(BarPixels(code.RenderImage(96)), 0);
        EXPECT_TRUE(code.CodeOK);
    }
    SetUIServices(nullptr);
}

TEST(BarCode, BearerBarsCrossTheWholeCodeInsideTheBarArea) {
    TrpDrawBarCode code;
    code.BarCodeType = bcInt2of5;
    code.Data = "123456";
    code.BarWidth = 254;
    code.WideBarRatio = 3;
    code.Color = clWhite;
    code.BearerBars = true;
    code.PrintHumanReadable = false;
    const QImage image = code.RenderImage(300);
    ASSERT_GT(code.QuietZone, 0);
    // 3 modules of 3 pixels at the top and the bottom, from the first to the last column.
    for (int x : {0, code.QuietZone / 2, image.width() - 1}) {
        EXPECT_EQ(image.pixel(x, 0) & 0xFFFFFF, 0u) << x;
        EXPECT_EQ(image.pixel(x, 8) & 0xFFFFFF, 0u) << x;
        EXPECT_EQ(image.pixel(x, 9) & 0xFFFFFF, 0xFFFFFFu) << x;
        EXPECT_EQ(image.pixel(x, image.height() - 1) & 0xFFFFFF, 0u) << x;
    }
}

// ---- Read back by a bar code reader

QString ZbarImg() {
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

// What the reader finds in a picture: one line a code.
QString Read(const QString& file) {
    QProcess zbar;
    zbar.start(ZbarImg(), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    zbar.waitForFinished(30000);
    return QString::fromLatin1(zbar.readAllStandardOutput()).trimmed();
}

// The code on a white picture with a margin of a quarter inch.
QImage WithMargin(const QImage& code, int ppi) {
    QImage image(code.width() + ppi / 2, code.height() + ppi / 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(ppi / 4, ppi / 4, code);
    return image;
}

struct TReadCase {
    TrpBarCodeType Type;
    QString Data;
    QStringList Read; // what a reader may report
};

std::vector<TReadCase> ReadCases() {
    const QString startB{QChar(Code128::StartB)};
    return {{bcEAN_13, "400638133393", {"4006381333931"}},
            {bcEAN_8, "9638507", {"96385074"}},
            {bcUPC_A, "03600029145", {"036000291452", "0036000291452"}},
            {bcUPC_E, "425261", {"04252614", "0042100005264"}},
            {bcInt2of5, "12345670", {"12345670"}},
            {bcCode39, "CODE-39 TEST", {"CODE-39 TEST"}},
            {bcCode128, startB + "PJJ123C", {"PJJ123C"}},
            {bcCodabar, "A40156B", {"A40156B", "40156"}}};
}

std::unique_ptr<TrpDrawBarCode> MakeCode(const TReadCase& c) {
    auto code = std::make_unique<TrpDrawBarCode>();
    code->BarCodeType = c.Type;
    code->Data = c.Data;
    code->BarWidth = 254;
    code->WideBarRatio = 3;
    code->Color = clWhite;
    return code;
}

TEST(BarCodeReading, PicturesAt300PpiReadBack) {
    ONDA_SKIP_CHILD_PROCESSES();
    if (ZbarImg().isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    for (const TReadCase& c : ReadCases())
        for (TrpBarCodeOrientation orientation : {orLeftToRight, orBottomToTop}) {
            std::unique_ptr<TrpDrawBarCode> code = MakeCode(c);
            code->Orientation = orientation;
            const QString file = dir.filePath(BarCodeTypeName(c.Type) + QString::number(orientation) + ".png");
            ASSERT_TRUE(WithMargin(code->RenderImage(300), 300).save(file));
            EXPECT_TRUE(c.Read.contains(Read(file))) << BarCodeTypeName(c.Type).toStdString() << ": "
                                                     << Read(file).toStdString();
        }
}

TEST(BarCodeReading, CodesPrintedIntoAPdfReadBack) {
    ONDA_SKIP_CHILD_PROCESSES();
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (ZbarImg().isEmpty() || pdftoppm.isEmpty()) GTEST_SKIP() << "zbarimg or pdftoppm is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("codes.pdf");
    TrpPublisher publisher;
    TPagedReport report(publisher, 1);
    const std::vector<TReadCase> cases = ReadCases();
    report.ExtraCommand = [&](TrpPage& page) {
        for (size_t i = 0; i < cases.size(); ++i) {
            std::unique_ptr<TrpDrawBarCode> code = MakeCode(cases[i]);
            code->Left = 20000 + int(i % 2) * 90000;
            code->Top = 20000 + int(i / 2) * 60000;
            code.release()->SetPage(&page);
        }
    };
    PrintIntoPdf(publisher, pdf);
    ASSERT_TRUE(QFile::exists(pdf));

    QProcess render;
    render.start(pdftoppm, {"-r", "300", "-png", pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QStringList pages = QDir(dir.path()).entryList({"page*.png"});
    ASSERT_EQ(pages.size(), 1);
    QStringList read = Read(dir.filePath(pages.front())).split(u'\n');
    for (const TReadCase& c : cases)
        EXPECT_TRUE(std::any_of(c.Read.begin(), c.Read.end(), [&](const QString& r) { return read.contains(r); }))
            << BarCodeTypeName(c.Type).toStdString() << " not in: " << read.join(" | ").toStdString();
}

} // namespace
