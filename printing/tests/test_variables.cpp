// System variables and calculated values: the page texts a page footer prints (page n of m,
// with and without the word "Page"), the switch to two passes that the page-set kinds need,
// display formats and OnFormat, the draw commands they fill, and the older calculated value
// with its custom value set from code and its page-cache record.

#include "DateTime.h"
#include "EngineTexts.h"
#include "ReportModelKit.h"
#include "ReportTestKit.h"
#include "Variables.h"

#include "FixedMetricsCanvas.h"

#include <gtest/gtest.h>

namespace {

// Fixture with one detail band on a test report whose engine is a fake, so that a test sets page
// numbers, print date and printing state directly instead of running a report. Engine is a plain
// pointer obtained from Report and may be used only while Report lives.
class Variables : public ::testing::Test {
protected:
    TFixedMetricsMeasuring Measuring;

    void SetUp() override {
        Band = std::make_unique<TrpDetailBand>(&Form);
        Band->StartRun();
        Report = std::make_unique<TTestReport>(*Printers, &Form);
        Engine = Report->UseFakeEngine();
        Band->SetReport(Report.get());
    }
    void TearDown() override {
        // The band leaves the report before either is destroyed, so neither destructor runs while
        // the two are still linked.
        Band->SetReport(nullptr);
        Band.reset();
        Report.reset();
    }

    // The report prints page `page` of `count`.
    void PrintingPage(int page, int count) {
        SetPrinting(true);
        Engine->AbsolutePageNo = page;
        Engine->AbsolutePageCount = count;
    }

    // The printing state is held by the report and by the engine; setting both here keeps them
    // from disagreeing about whether a run is on.
    void SetPrinting(bool printing) {
        Report->Printing = printing;
        Engine->Printing = printing;
    }

    // The variable is placed in the band first and gets its kind second. The test of the pass
    // setting relies on a variable made here reaching the report through its band.
    TrpSystemVariable* SystemVariable(TrpVarType kind) {
        auto* variable = Place<TrpSystemVariable>(Band.get());
        variable->SetVarType(kind);
        return variable;
    }
    TrpCalc* Calc(TrpCalcType kind) {
        auto* calc = Place<TrpCalc>(Band.get());
        calc->SetCalcType(kind);
        return calc;
    }

    TrpOwner Form;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    std::unique_ptr<TTestReport> Report;
    std::unique_ptr<TrpDetailBand> Band;
    TFakeEngine* Engine = nullptr;
};

TEST_F(Variables, PageTextsShowThePageOfTheRunAndOneOutsideIt) {
    // The expected texts below are spelled with these two words, so the test stops here if the
    // messages differ, rather than failing once per case.
    const QString of = GetEngineMessage(16), page = GetEngineMessage(18);
    ASSERT_EQ(of, QStringLiteral("of"));
    ASSERT_EQ(page, QStringLiteral("Page"));
    struct Case {
        TrpVarType Kind;
        QString OnPage3Of10, OutsideARun;
    };
    const Case cases[] = {
        {vtPageNo, "3", "1"},
        {vtPageCount, "10", "1"},
        {vtPageSet, "3 of 10", "1 of 1"},
        {vtPageSetDesc, "Page 3 of 10", "Page 1 of 1"},
        {vtPageNoDesc, "Page 3", "Page 1"},
    };
    for (const Case& c : cases) {
        TrpSystemVariable* variable = SystemVariable(c.Kind);
        // For these five kinds the calc enumeration runs one position below the variable
        // enumeration, so subtracting one gives the counterpart. The assertion that follows stops
        // the test if the two drift apart.
        auto* calc = Calc(TrpCalcType(int(c.Kind) - 1)); // ctPageCount ... ctPageNoDesc
        ASSERT_EQ(CalcTypeToVarType(calc->CalcType()), c.Kind);
        // From the second case on the engine still holds page 3 of 10, so getting page 1 of 1 here
        // shows that the printing state decides, and not the stored numbers.
        SetPrinting(false);
        EXPECT_EQ(variable->GetText(), c.OutsideARun) << c.Kind;
        EXPECT_EQ(calc->GetText(), c.OutsideARun) << c.Kind;
        PrintingPage(3, 10);
        EXPECT_EQ(variable->GetText(), c.OnPage3Of10) << c.Kind;
        EXPECT_EQ(calc->GetText(), c.OnPage3Of10) << "a calc prints as the system variable " << c.Kind;
        SetPrinting(false);
    }
}

TEST_F(Variables, OnlyThePageSetKindsSwitchTheReportToTwoPasses) {
    const std::pair<TrpVarType, TrpPassSettingType> cases[] = {
        {vtPageCount, psOnePass}, {vtPageNo, psOnePass}, {vtPageNoDesc, psOnePass},
        {vtPageSet, psTwoPass},   {vtPageSetDesc, psTwoPass},
    };
    for (const auto& [kind, passes] : cases) {
        // Back to one pass in each round: otherwise the two passes set for vtPageSet would still
        // stand when vtPageSetDesc is tried, and that case would succeed without switching
        // anything.
        Report->SetPassSetting(psOnePass);
        SystemVariable(kind);
        EXPECT_EQ(Report->PassSetting(), passes) << kind;
    }
}

TEST_F(Variables, PageNumbersTakeTheDisplayFormatOrOnFormat) {
    TrpSystemVariable* variable = SystemVariable(vtPageNo);
    variable->SetDisplayFormat(QStringLiteral("000"));
    PrintingPage(7, 12);
    EXPECT_EQ(variable->GetText(), QStringLiteral("007"));

    // A handler gets the raw value and the format, and has the last word.
    QString seenFormat;
    TrpDataType seenType = dtNotKnown;
    TrpVariant seenValue;
    QString textBefore;
    variable->OnFormat = [&](TrpCustomText*, const QString& format, TrpDataType type, const TrpVariant& value,
                             QString& text) {
        seenFormat = format;
        seenType = type;
        seenValue = value;
        textBefore = text;
        text = QStringLiteral("p. ") + text;
    };
    // The result is "p. 7" and not "p. 007": the display format is still set, but an assigned
    // OnFormat takes over the formatting and starts from the plain text of the number.
    EXPECT_EQ(variable->GetText(), QStringLiteral("p. 7"));
    EXPECT_EQ(seenFormat, QStringLiteral("000"));
    EXPECT_EQ(seenType, dtInteger);
    EXPECT_EQ(seenValue, TrpVariant(7));
    EXPECT_EQ(textBefore, QStringLiteral("7")) << "the format is left to the handler";
}

TEST_F(Variables, DatesAndTimesAreValuesOfTheirOwnType) {
    const double before = NowAsNumber();
    // The whole part of the number counts days and the fraction is the time of day, so dropping
    // the fraction leaves today at midnight: 45351.5 would become 45351.
    const double today = double(int64_t(before));
    struct Case {
        TrpVarType Kind;
        TrpDataType Type;
    };
    for (const Case& c : {Case{vtDate, dtDate}, Case{vtDateTime, dtDateTime}, Case{vtTime, dtTime},
                          Case{vtPrintDateTime, dtDateTime}}) {
        TrpSystemVariable* variable = SystemVariable(c.Kind);
        EXPECT_EQ(variable->GetDataType(), c.Type) << c.Kind;
        const double value = variable->Value().AsDateTime();
        if (c.Kind == vtDate) {
            EXPECT_EQ(value, today);
        } else if (c.Kind == vtTime) {
            // A time alone is the fraction of a day without any days, hence at least 0 and below
            // 1; 0.5 is noon.
            EXPECT_TRUE(value >= 0 && value < 1) << value;
        } else {
            // The tolerance of 1e-6 day is roughly 0.09 seconds. The print date is checked here
            // too, since before the run below it gives the current time.
            EXPECT_GE(value, before - 1e-6) << c.Kind;
        }
        // The text is the value in the display format of its type.
        variable->SetDisplayFormat(QStringLiteral("yyyy"));
        // A time has no day part, so the year format cannot show the current year and is not
        // checked for it.
        if (c.Kind != vtTime) {
            EXPECT_EQ(variable->GetText(), QString::number(QDate::currentDate().year())) << c.Kind;
        }
    }
    // While printing the print date is the report's.
    TrpSystemVariable* printed = SystemVariable(vtPrintDateTime);
    printed->SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    // A fixed date far from the clock makes a variable that reads the current time fail. In the
    // format, mm is the month and nn the minutes, so 13:05 needs "hh:nn".
    Engine->PrintDateTime = QDateTime(QDate(2024, 2, 29), QTime(13, 5));
    PrintingPage(1, 1);
    EXPECT_EQ(printed->GetText(), QStringLiteral("29/02/2024 13:05"));
}

TEST_F(Variables, DocumentNameIsThePrinterSetupsName) {
    Report->PrinterSetup().SetDocumentName(QStringLiteral("Quote 17"));
    TrpSystemVariable* variable = SystemVariable(vtDocumentName);
    EXPECT_EQ(variable->GetText(), QStringLiteral("Quote 17"));
    EXPECT_EQ(variable->GetDataType(), dtString);
}

TEST_F(Variables, DrawCommandsCarryTheKindTypeAndText) {
    PrintingPage(3, 10);
    TrpSystemVariable* variable = SystemVariable(vtPageNo);
    variable->SetDisplayFormat(QStringLiteral("00"));
    // DrawCommandClass creates a command of the matching type and PropertiesToDrawCommand fills it
    // from the component's present state. Page and format must therefore be set beforehand: page 3
    // with "00" arrives as "03".
    std::unique_ptr<TrpDrawCommand> command = variable->DrawCommandClass();
    variable->PropertiesToDrawCommand(*command);
    auto* var = dynamic_cast<TrpDrawVar*>(command.get());
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->VarType, vtPageNo);
    EXPECT_EQ(var->DataType, dtInteger);
    EXPECT_EQ(var->DisplayFormat, QStringLiteral("00"));
    EXPECT_EQ(var->Text, QStringLiteral("03"));
    EXPECT_TRUE(var->IsUpdateable()) << "the page number is completed on the final page";

    TrpCalc* calc = Calc(ctPageSetDesc);
    // This assignment destroys the first command, so var points to nothing valid from here on.
    command = calc->DrawCommandClass();
    calc->PropertiesToDrawCommand(*command);
    auto* drawCalc = dynamic_cast<TrpDrawCalc*>(command.get());
    ASSERT_NE(drawCalc, nullptr);
    EXPECT_EQ(drawCalc->CalcType, ctPageSetDesc);
    EXPECT_EQ(drawCalc->DataType, dtString);
    EXPECT_EQ(drawCalc->Text, QStringLiteral("Page 3 of 10"));
}

TEST_F(Variables, CalcCustomTypeFollowsTheKindAndOnlyTheCustomKindTakesText) {
    const std::pair<TrpCalcType, TrpDataType> cases[] = {
        {ctDate, dtDate},           {ctDateTime, dtDateTime}, {ctPrintDateTime, dtDateTime},
        {ctPageCount, dtInteger},   {ctPageNo, dtInteger},    {ctPageSet, dtString},
        {ctPageSetDesc, dtString}, {ctPageNoDesc, dtString}, {ctTime, dtTime},
        {ctCustom, dtString},
    };
    for (const auto& [kind, type] : cases) {
        TrpCalc* calc = Calc(kind);
        EXPECT_EQ(calc->CustomType(), type) << kind;
        // No kind in the table has dtBoolean as its own type, so a kind that wrongly accepted the
        // change would show it.
        calc->SetCustomType(dtBoolean);
        EXPECT_EQ(calc->CustomType(), kind == ctCustom ? dtBoolean : type) << kind;
    }

    TrpCalc* dated = Calc(ctDate);
    const QString before = dated->GetText();
    // A kind that works out its own value ignores a text set from code: neither the text nor the
    // type changes.
    dated->SetText(QStringLiteral("hello"));
    EXPECT_EQ(dated->GetText(), before);
    EXPECT_EQ(dated->CustomType(), dtDate);

    TrpCalc* custom = Calc(ctCustom);
    custom->SetCustomType(dtInteger);
    // Setting a text also turns the custom type from dtInteger into dtString; with the integer
    // type still in force GetText would not show the stored string.
    custom->SetText(QStringLiteral("hello"));
    EXPECT_EQ(custom->CustomType(), dtString);
    EXPECT_EQ(custom->GetText(), QStringLiteral("hello"));

    TrpCalc* beyond = Calc(TrpCalcType(ctCustom + 1));
    EXPECT_EQ(beyond->GetText(), QString()) << "an unknown kind prints nothing";
}

TEST_F(Variables, CustomCalcComputesFromCodeOnlyWhilePrintingAndStartsAfreshAfterAReset) {
    TrpCalc* calc = Calc(ctCustom);
    calc->SetCustomType(dtInteger);
    // The handler adds 5 per call, so the value tells how often it ran: 0 after the call outside a
    // run, 10 after two calls while printing, 5 after a reset and one call.
    calc->OnCalc = [](TrpCalc* self) { self->AsInteger += 5; };
    calc->Compute();
    EXPECT_EQ(calc->AsInteger, 0) << "no computing outside a run";
    PrintingPage(1, 1);
    calc->ResetValue();
    calc->Compute();
    calc->Compute();
    EXPECT_EQ(calc->GetText(), QStringLiteral("10"));
    calc->ResetValue();
    calc->Compute();
    EXPECT_EQ(calc->GetText(), QStringLiteral("5"));

    // Each custom type shows its own stored value.
    calc->AsBoolean = true;
    calc->AsDouble = 2.5;
    calc->AsString = QStringLiteral("text");
    // The type only selects which stored value is returned and leaves the others alone, so the 5
    // from the last Compute is still there for dtInteger. For dtCurrency the result is an empty
    // text.
    const std::pair<TrpDataType, TrpVariant> values[] = {
        {dtBoolean, TrpVariant(true)}, {dtInteger, TrpVariant(5)}, {dtDouble, TrpVariant(2.5)},
        {dtString, TrpVariant("text")}, {dtCurrency, TrpVariant(QString())},
    };
    for (const auto& [type, value] : values) {
        calc->SetCustomType(type);
        EXPECT_EQ(calc->Value(), value) << type;
    }
}

TEST_F(Variables, CalcValuesSurviveThePageCache) {
    TrpCalc* calc = Calc(ctCustom);
    calc->DrawComponent = true;
    calc->AsBoolean = true;
    // 45351.5 and 3.25 are exact in binary, so the comparisons after the round trip need no
    // tolerance. The negative integer shows that the sign is kept.
    calc->AsDateTime = 45351.5;
    calc->AsInteger = -123456;
    calc->AsDouble = 3.25;
    TrpCacheManager manager(nullptr);
    manager.BuildFromList({calc});
    manager.SavePage(2);

    QByteArray record(TrpCalc::CacheSize, '\0');
    ASSERT_TRUE(calc->ReadRecord(2, record));
    // DrawComponent, the boolean, padding, the date-time at 8, the integer at 16, the float at 24
    // (all little-endian).
    auto bytesOf = [](auto value) { return QByteArray(reinterpret_cast<const char*>(&value), sizeof value); };
    // The two 01 bytes are the flags, and six zero bytes fill up to the date-time at 8. The
    // integer ends at 20, and the gap before the float at 24 is not checked.
    EXPECT_EQ(record.left(8).toHex(), QByteArray("0101000000000000"));
    EXPECT_EQ(record.mid(8, 8), bytesOf(45351.5));
    EXPECT_EQ(record.mid(16, 4), bytesOf(int32_t(-123456)));
    EXPECT_EQ(record.mid(24, 8), bytesOf(3.25));

    // The live values are cleared first, so that what is checked below comes from the record of
    // page 2 and not from values left in the calc.
    calc->DrawComponent = false;
    calc->ResetValue();
    calc->RestoreFromCache(2);
    EXPECT_TRUE(calc->DrawComponent);
    EXPECT_TRUE(calc->AsBoolean);
    EXPECT_EQ(calc->AsDateTime, 45351.5);
    EXPECT_EQ(calc->AsInteger, -123456);
    EXPECT_EQ(calc->AsDouble, 3.25);
}

} // namespace
