// System variables and calculated values: the page texts a page footer prints (page n of m,
// with and without the word "Page"), the switch to two passes that the page-set kinds need,
// display formats and OnFormat, the draw commands they fill, and the older calculated value
// with its custom value set from code and its page-cache record.

#include "DateTime.h"
#include "EngineTexts.h"
#include "Formatting.h"
#include "ReportModelKit.h"
#include "ReportTestKit.h"
#include "Variables.h"

#include "FixedMetricsCanvas.h"

#include <gtest/gtest.h>

namespace {

// Fixture with a detail band on a form, attached to a report whose fake engine lets a test set the
// page numbers and the printing state by hand. Variables placed on the band reach that state
// through the report.
class Variables : public ::testing::Test {
protected:
    TFixedMetricsMeasuring Measuring;

    // The printer list must exist before the report that is built on it, and the band is attached
    // last, once the report has its engine.
    void SetUp() override {
        Band = std::make_unique<TrpDetailBand>(&Form);
        Band->StartRun();
        Report = std::make_unique<TTestReport>(*Printers, &Form);
        Engine = Report->UseFakeEngine();
        Band->SetReport(Report.get());
    }
    // The band lets go of the report and is freed before it, so it is not left pointing at a freed
    // report.
    void TearDown() override {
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

    // Report and engine each carry a printing flag. They are switched together, so code that asks
    // either one gets the same answer.
    void SetPrinting(bool printing) {
        Report->Printing = printing;
        Engine->Printing = printing;
    }

    // The kind is set after placing, when the variable can reach the report through its band; the
    // page-set kinds change the report's passes. Each call adds another variable, and those from
    // earlier loop turns stay on the band.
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

    // Declared before the members built on it, and therefore destroyed after them.
    TrpOwner Form;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    std::unique_ptr<TTestReport> Report;
    std::unique_ptr<TrpDetailBand> Band;
    // Not owned here: it comes from the report's UseFakeEngine and is of no use once the report is
    // gone.
    TFakeEngine* Engine = nullptr;
};

TEST_F(Variables, PageTextsShowThePageOfTheRunAndOneOutsideIt) {
    const QString of = GetEngineMessage(16), page = GetEngineMessage(18);
    // The expected texts below are spelled with these two words, so a different message table
    // stops the test here instead of failing in case after case.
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
        // These kinds sit one place lower in TrpCalcType than in TrpVarType. The check that
        // follows stops the test if the two enumerations ever drift apart.
        auto* calc = Calc(TrpCalcType(int(c.Kind) - 1)); // ctPageCount ... ctPageNoDesc
        ASSERT_EQ(CalcTypeToVarType(calc->CalcType()), c.Kind);
        // From the second case on, the engine still holds page 3 of 10 from the turn before, so
        // the 1 shown outside a run depends on the printing flag and not on cleared numbers.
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
        // Set back for each kind; otherwise the two passes asked for by one page-set kind would
        // still stand when the next kind is checked.
        Report->SetPassSetting(psOnePass);
        SystemVariable(kind);
        EXPECT_EQ(Report->PassSetting(), passes) << kind;
    }
}

TEST_F(Variables, PageNumbersTakeTheDisplayFormatOrOnFormat) {
    TrpSystemVariable* variable = SystemVariable(vtPageNo);
    // Three zeros pad the number to three digits, so page 7 prints as 007.
    variable->SetDisplayFormat(QStringLiteral("000"));
    PrintingPage(7, 12);
    EXPECT_EQ(variable->GetText(), QStringLiteral("007"));

    // A handler gets the raw value and the format, and has the last word.
    QString seenFormat;
    TrpDataType seenType = dtNotKnown;
    TrpVariant seenValue;
    QString textBefore;
    // With a handler in place the format is passed along but not applied: the text arrives as "7",
    // not "007", and what the handler leaves in it is printed.
    variable->OnFormat = [&](TrpCustomText*, const QString& format, TrpDataType type, const TrpVariant& value,
                             QString& text) {
        seenFormat = format;
        seenType = type;
        seenValue = value;
        textBefore = text;
        text = QStringLiteral("p. ") + text;
    };
    EXPECT_EQ(variable->GetText(), QStringLiteral("p. 7"));
    EXPECT_EQ(seenFormat, QStringLiteral("000"));
    EXPECT_EQ(seenType, dtInteger);
    EXPECT_EQ(seenValue, TrpVariant(7));
    EXPECT_EQ(textBefore, QStringLiteral("7")) << "the format is left to the handler";
}

TEST_F(Variables, DatesAndTimesAreValuesOfTheirOwnType) {
    const double before = NowAsNumber();
    // A date-time is a count of days with the time of day as its fraction, so cutting off the
    // fraction leaves today's date.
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
            // A time alone is just the fraction of a day, from 0 up to but not including 1.
            EXPECT_TRUE(value >= 0 && value < 1) << value;
        } else {
            // Both readings come from the running clock, so the value cannot be earlier than the
            // one taken at the start. The slack of 1e-6 day, about 0.09 seconds, allows for
            // rounding.
            EXPECT_GE(value, before - 1e-6) << c.Kind;
        }
        // The text is the value in the display format of its type.
        variable->SetDisplayFormat(QStringLiteral("yyyy"));
        // A time has no date part, so a year format would not show the current year.
        if (c.Kind != vtTime) {
            EXPECT_EQ(variable->GetText(), QString::number(QDate::currentDate().year())) << c.Kind;
        }
    }
    // While printing the print date is the report's.
    TrpSystemVariable* printed = SystemVariable(vtPrintDateTime);
    // In this format mm is the month and nn the minutes, which is how February and five past come
    // out as 02 and 05.
    printed->SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    Engine->PrintDateTime = QDateTime(QDate(2024, 2, 29), QTime(13, 5));
    PrintingPage(1, 1);
    EXPECT_EQ(printed->GetText(), QStringLiteral("29/02/2024 13:05"));
}

TEST_F(Variables, DocumentNameIsThePrinterSetupsName) {
    Report->PrinterSetup().SetDocumentName(QStringLiteral("Quote 17"));
    TrpSystemVariable* variable = SystemVariable(vtDocumentName);
    // No printing state is set, so the name is available outside a run too.
    EXPECT_EQ(variable->GetText(), QStringLiteral("Quote 17"));
    EXPECT_EQ(variable->GetDataType(), dtString);
}

TEST_F(Variables, DrawCommandsCarryTheKindTypeAndText) {
    PrintingPage(3, 10);
    TrpSystemVariable* variable = SystemVariable(vtPageNo);
    variable->SetDisplayFormat(QStringLiteral("00"));
    std::unique_ptr<TrpDrawCommand> command = variable->DrawCommandClass();
    // DrawCommandClass makes an empty command of the right type and PropertiesToDrawCommand fills
    // it, so the two are called as a pair.
    variable->PropertiesToDrawCommand(*command);
    auto* var = dynamic_cast<TrpDrawVar*>(command.get());
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->VarType, vtPageNo);
    EXPECT_EQ(var->DataType, dtInteger);
    EXPECT_EQ(var->DisplayFormat, QStringLiteral("00"));
    // The command carries the finished text beside the format: page 3 under "00" is already "03".
    EXPECT_EQ(var->Text, QStringLiteral("03"));
    EXPECT_TRUE(var->IsUpdateable()) << "the page number is completed on the final page";

    TrpCalc* calc = Calc(ctPageSetDesc);
    // Assigning the new command frees the previous one, so var must not be used from here on.
    command = calc->DrawCommandClass();
    calc->PropertiesToDrawCommand(*command);
    auto* drawCalc = dynamic_cast<TrpDrawCalc*>(command.get());
    ASSERT_NE(drawCalc, nullptr);
    EXPECT_EQ(drawCalc->CalcType, ctPageSetDesc);
    EXPECT_EQ(drawCalc->DataType, dtString);
    EXPECT_EQ(drawCalc->Text, QStringLiteral("Page 3 of 10"));

    auto* typed = Place<TrpVariable>(Band.get());
    // Storing a double also makes dtDouble the variable's data type, which the command then
    // carries.
    typed->SetAsDouble(2.5);
    typed->SetDisplayFormat(QStringLiteral("0.00"));
    command = typed->DrawCommandClass();
    typed->PropertiesToDrawCommand(*command);
    auto* drawVariable = dynamic_cast<TrpDrawVariable*>(command.get());
    ASSERT_NE(drawVariable, nullptr);
    EXPECT_EQ(drawVariable->DataType, dtDouble);
    // The expected text is made by the same formatting function, so the check holds whatever the
    // decimal separator is.
    EXPECT_EQ(drawVariable->Text, FormatFloat(QStringLiteral("0.00"), 2.5));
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
        calc->SetCustomType(dtBoolean);
        // Asking for dtBoolean changes the custom kind alone; for the other kinds the type follows
        // from the kind and the request is dropped.
        EXPECT_EQ(calc->CustomType(), kind == ctCustom ? dtBoolean : type) << kind;
    }

    TrpCalc* dated = Calc(ctDate);
    const QString before = dated->GetText();
    dated->SetText(QStringLiteral("hello"));
    EXPECT_EQ(dated->GetText(), before);
    EXPECT_EQ(dated->CustomType(), dtDate);

    TrpCalc* custom = Calc(ctCustom);
    custom->SetCustomType(dtInteger);
    // Setting text turns the custom type back to string, even though an integer was asked for just
    // before.
    custom->SetText(QStringLiteral("hello"));
    EXPECT_EQ(custom->CustomType(), dtString);
    EXPECT_EQ(custom->GetText(), QStringLiteral("hello"));

    // One past the last kind, a value the enumeration does not name.
    TrpCalc* beyond = Calc(TrpCalcType(ctCustom + 1));
    EXPECT_EQ(beyond->GetText(), QString()) << "an unknown kind prints nothing";
}

TEST_F(Variables, CustomCalcComputesFromCodeOnlyWhilePrintingAndStartsAfreshAfterAReset) {
    TrpCalc* calc = Calc(ctCustom);
    calc->SetCustomType(dtInteger);
    // Adds to the stored value instead of replacing it, so the result shows how often it ran since
    // the last reset.
    calc->OnCalc = [](TrpCalc* self) { self->AsInteger += 5; };
    calc->Compute();
    EXPECT_EQ(calc->AsInteger, 0) << "no computing outside a run";
    PrintingPage(1, 1);
    calc->ResetValue();
    calc->Compute();
    calc->Compute();
    // Two computations after a reset give 5 + 5 = 10; after the next reset a single one gives 5.
    EXPECT_EQ(calc->GetText(), QStringLiteral("10"));
    calc->ResetValue();
    calc->Compute();
    EXPECT_EQ(calc->GetText(), QStringLiteral("5"));

    // Each custom type shows its own stored value.
    calc->AsBoolean = true;
    calc->AsDouble = 2.5;
    calc->AsString = QStringLiteral("text");
    // The custom type only selects which stored value is shown. The integer is still the 5 of the
    // last computation, untouched by the other assignments, and currency, with no value behind it,
    // gives an empty text.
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
    calc->AsDateTime = 45351.5;
    calc->AsInteger = -123456;
    calc->AsDouble = 3.25;
    TrpCacheManager manager(nullptr);
    // The manager has to know its components before a page is saved. The page number given to
    // SavePage is the key for reading the record and for restoring it.
    manager.BuildFromList({calc});
    manager.SavePage(2);

    QByteArray record(TrpCalc::CacheSize, '\0');
    ASSERT_TRUE(calc->ReadRecord(2, record));
    // DrawComponent, the boolean, padding, the date-time at 8, the integer at 16, the float at 24
    // (all little-endian).
    auto bytesOf = [](auto value) { return QByteArray(reinterpret_cast<const char*>(&value), sizeof value); };
    // Two flag bytes of 01, then six zero bytes that bring the 8-byte date-time to offset 8.
    EXPECT_EQ(record.left(8).toHex(), QByteArray("0101000000000000"));
    EXPECT_EQ(record.mid(8, 8), bytesOf(45351.5));
    EXPECT_EQ(record.mid(16, 4), bytesOf(int32_t(-123456)));
    // The integer ends at byte 20; the next 8-byte value starts at 24.
    EXPECT_EQ(record.mid(24, 8), bytesOf(3.25));

    // The live values are cleared first, so what is found afterwards can only have come from the
    // saved page.
    calc->DrawComponent = false;
    calc->ResetValue();
    calc->RestoreFromCache(2);
    EXPECT_TRUE(calc->DrawComponent);
    EXPECT_TRUE(calc->AsBoolean);
    EXPECT_EQ(calc->AsDateTime, 45351.5);
    EXPECT_EQ(calc->AsInteger, -123456);
    EXPECT_EQ(calc->AsDouble, 3.25);
}

// ---- Variables

// Sets every "Value" it is sent to 7.
class TSevenSetter : public TrpCommunicator {
public:
    // Neither sender nor event number is looked at, so the events it reacts to are chosen with
    // AcceptEvent by whoever sets it up.
    void EventNotify(TrpCommunicator*, int, TrpParamList* params) override {
        params->SetValue(QStringLiteral("Value"), TrpVariant(7));
    }
};

// A variable that counts: OnCalc adds 1 to its integer value.
TrpVariable* Counter(TrpBand* band) {
    auto* variable = Place<TrpVariable>(band);
    variable->SetDataType(dtInteger);
    // The value comes in holding the current count, and what the handler leaves there is stored as
    // the new one.
    variable->OnCalc = [](TrpVariable*, TrpVariant& value) { value = TrpVariant(int(value.AsDouble()) + 1); };
    return variable;
}

TEST_F(Variables, EachTimingTypeListensToItsOwnEventNumbers) {
    // The last entry is a timing type beyond the named ones; it falls back to the number of
    // veTraversal, 35.
    const std::pair<TrpVarEventType, int> cases[] = {
        {veTraversal, 35},   {veDataPipelineTraversal, 39}, {vePageStart, 21},      {vePageEnd, 17},
        {veColumnStart, 19}, {veColumnEnd, 15},             {veReportStart, 13},    {veReportEnd, 14},
        {veGroupStart, 28},  {veGroupEnd, 27},              {veGroupBeforeHeader, 29}, {veGroupBeforeFooter, 30},
        {TrpVarEventType(12), 35},
    };
    auto* variable = Place<TrpVariable>(Band.get());
    for (const auto& [type, number] : cases) {
        variable->SetCalcType(type);
        // The reset stays on event 14 throughout. Two events are therefore accepted, or one when
        // the calc event is 14 as well.
        variable->SetResetType(veReportEnd);
        EXPECT_EQ(variable->CalcEventNumber(), number) << int(type);
        int accepted = 0;
        // The same variable runs through the cases, so scanning the numbers 0 to 255 also shows
        // that the calc event of the case before was dropped.
        for (int event = 0; event < 256; ++event) accepted += variable->AcceptsEvent(event) ? 1 : 0;
        EXPECT_EQ(accepted, number == 14 ? 1 : 2) << "exactly the calc and reset events, " << int(type);
        EXPECT_TRUE(variable->AcceptsEvent(number));
        EXPECT_TRUE(variable->AcceptsEvent(14));
    }
}

TEST_F(Variables, ACountPerRecordRestartsAfterEachBreakOfItsGroup) {
    TrpGroup* group = AddGroup(*Report);
    TrpVariable* count = Counter(Band.get());
    // Only the reset side is set up by hand; the calc side finds the engine by itself.
    count->SetResetType(veGroupEnd);
    count->SetResetComponent(group);
    count->Reset();
    EXPECT_EQ(count->CalcComponent(), Engine) << "records are counted on the engine's event";
    PrintingPage(1, 1);

    // Groups A (2 rows), B (3 rows), C (1 row); the break comes before a group's first row.
    const char* rows = "AABBBC";
    QStringList shown;
    for (int row = 0; rows[row]; ++row) {
        if (row > 0 && rows[row] != rows[row - 1]) {
            // The count is read before the break is announced, because DoAfterGroupBreak sets it
            // back. At the first B it reads 2, and the B row itself is counted after the reset.
            shown << count->GetText();
            group->DoAfterGroupBreak();
        }
        Engine->SendEventNotify(Engine, evRecordsTraversed, nullptr);
    }
    // No break follows the last group, so its count is picked up after the loop.
    shown << count->GetText();
    EXPECT_EQ(shown, QStringList({"2", "3", "1"}));
    EXPECT_EQ(count->DataType(), dtInteger);
}

TEST_F(Variables, OneEventForBothResetsBeforeItComputes) {
    TrpVariable* count = Counter(Band.get());
    // Records traversed now drives both the computation and the reset.
    count->SetResetType(veTraversal);
    count->Reset();
    PrintingPage(1, 1);
    QStringList order;
    count->OnReset = [&](TrpVariable*, TrpVariant&) { order << "reset"; };
    // The counting handler is copied out first, so the recording handler can wrap it and the count
    // goes on.
    auto calc = count->OnCalc;
    count->OnCalc = [&](TrpVariable* self, TrpVariant& value) {
        order << "calc";
        calc(self, value);
    };
    for (int row = 0; row < 3; ++row) Engine->SendEventNotify(Engine, evRecordsTraversed, nullptr);
    // Each of the three events sets the value to 0 and then adds 1. With the order reversed, the
    // value left after an event would be 0.
    EXPECT_EQ(count->AsInteger(), 1);
    EXPECT_EQ(order, QStringList({"reset", "calc", "reset", "calc", "reset", "calc"}));
}

TEST_F(Variables, HandlerValuesAreStoredInTheVariablesOwnType) {
    auto* variable = Place<TrpVariable>(Band.get());
    variable->SetDataType(dtInteger);
    variable->Reset();
    PrintingPage(1, 1);
    struct Case {
        TrpVariant Assigned;
        int Stored;
    };
    // Halves go to the even neighbour: 2.5 is stored as 2 and 3.5 as 4. Null gives 1 because the
    // value of the case before it stays, so the order of the cases matters.
    for (const Case& c : {Case{TrpVariant("42"), 42}, Case{TrpVariant(2.5), 2}, Case{TrpVariant(3.5), 4},
                          Case{TrpVariant(true), 1}, Case{TrpVariant::Null(), 1}}) {
        // The handler refers to the case of this turn and is replaced before that case is gone.
        variable->OnCalc = [&](TrpVariable*, TrpVariant& value) { value = c.Assigned; };
        variable->Compute();
        EXPECT_EQ(variable->AsInteger(), c.Stored) << c.Assigned.AsString().toStdString();
        EXPECT_EQ(variable->DataType(), dtInteger);
    }
    // A value that is no number is refused with a conversion error, the value kept.
    variable->OnCalc = [](TrpVariable*, TrpVariant& value) { value = TrpVariant("x"); };
    EXPECT_THROW(variable->Compute(), EConvertError);
    EXPECT_EQ(variable->AsInteger(), 1);

    // Without OnCalc the legacy handler runs; subscribers of event 33 may change the value.
    variable->OnCalc = nullptr;
    int legacy = 0;
    // The legacy handler is given the variable but no value to fill in, so the 7 stored below is
    // the listener's.
    variable->OldOnCalc = [&](TrpVariable*) { ++legacy; };
    TSevenSetter listener;
    // Limits the listener, which would set a value on whatever it is sent, to the calc event.
    listener.AcceptEvent(evVariableCalc);
    variable->AddEventNotify(&listener);
    variable->Compute();
    EXPECT_EQ(legacy, 1);
    EXPECT_EQ(variable->AsInteger(), 7);
    // The listener is a local object while the variable stays on the band until the fixture is
    // torn down, so it is taken off before it goes out of scope.
    variable->RemoveEventNotify(&listener);
}

TEST_F(Variables, AccessorsSetTheirTypeAndUnknownTypesAreIgnored) {
    auto* variable = Place<TrpVariable>(Band.get());
    // An empty Text means that only the data type is checked for that accessor.
    struct Case {
        std::function<void(TrpVariable*)> Set;
        TrpDataType Type;
        QString Text;
    };
    const Case cases[] = {
        {[](TrpVariable* v) { v->SetAsBoolean(true); }, dtBoolean, "True"},
        {[](TrpVariable* v) { v->SetAsChar('x'); }, dtChar, "x"},
        {[](TrpVariable* v) { v->SetAsCurrency(12345); }, dtCurrency, ""},
        {[](TrpVariable* v) { v->SetAsDate(45351); }, dtDateTime, ""},
        {[](TrpVariable* v) { v->SetAsTime(0.5); }, dtDateTime, ""},
        {[](TrpVariable* v) { v->SetAsDateTime(45351.5); }, dtDateTime, ""},
        {[](TrpVariable* v) { v->SetAsDouble(1.5); }, dtDouble, "1.5"},
        {[](TrpVariable* v) { v->SetAsExtended(2.25); }, dtExtended, "2.25"},
        {[](TrpVariable* v) { v->SetAsInteger(-7); }, dtInteger, "-7"},
        {[](TrpVariable* v) { v->SetAsSingle(0.25f); }, dtSingle, "0.25"},
        {[](TrpVariable* v) { v->SetText(QStringLiteral("abc")); }, dtString, "abc"},
    };
    // The format settings are shared by the whole program. The point is forced so that texts such
    // as "1.5" do not depend on the machine's locale, and the old settings are put back after the
    // loop.
    const TFormatSettings saved = CurrentFormatSettings();
    TFormatSettings dot = saved;
    dot.DecimalSeparator = u'.';
    SetCurrentFormatSettings(dot);
    PrintingPage(1, 1);
    for (const Case& c : cases) {
        // The accessor decides the type: a date alone and a time alone both become dtDateTime.
        c.Set(variable);
        EXPECT_EQ(variable->DataType(), c.Type) << c.Type;
        if (!c.Text.isEmpty()) {
            EXPECT_EQ(variable->GetText(), c.Text) << c.Type;
        }
        variable->SetDataType(dtNotKnown);
        EXPECT_EQ(variable->DataType(), c.Type) << "a type beyond dtString is ignored";
    }
    SetCurrentFormatSettings(saved);
    // The last case left the text "abc" in the variable, which is what an empty value has to leave
    // in place.
    variable->SetValue(TrpVariant());
    EXPECT_EQ(variable->AsString(), QStringLiteral("abc")) << "an empty value changes nothing";
}

TEST_F(Variables, VariablesOfABandComputeInCalcOrder) {
    TrpVariable* first = Counter(Band.get());
    auto* second = Place<TrpVariable>(Band.get());
    second->SetDataType(dtInteger);
    // The second copies the first: it sees the first's new value only when it computes later.
    second->OnCalc = [first](TrpVariable*, TrpVariant& value) { value = TrpVariant(first->AsInteger()); };
    // Places are handed out in the order in which the variables were put on the band.
    EXPECT_EQ(first->CalcOrder(), 0);
    EXPECT_EQ(second->CalcOrder(), 1);
    // Moving one variable to the front pushes the other back, so the places stay 0 and 1 without a
    // gap or a duplicate.
    second->SetCalcOrder(-5);
    EXPECT_EQ(second->CalcOrder(), 0) << "a negative order is the first place";
    EXPECT_EQ(first->CalcOrder(), 1);
    first->Reset();
    second->Reset();
    PrintingPage(1, 1);
    // One event computes both variables in calc order: the copy reads the count while it is still
    // 0, and only then does the count go to 1.
    Engine->SendEventNotify(Engine, evRecordsTraversed, nullptr);
    EXPECT_EQ(second->AsInteger(), 0) << "the copy ran before the count";
    second->SetCalcOrder(99);
    EXPECT_EQ(second->CalcOrder(), 1) << "an order past the end is the last place";
}

TEST_F(Variables, LookAheadSwitchesToTwoPassesOutsideARun) {
    auto* variable = Place<TrpVariable>(Band.get());
    PrintingPage(1, 1);
    // The refusal covers both effects: neither the property nor the report's passes change during
    // a run.
    variable->SetLookAhead(true);
    EXPECT_FALSE(variable->LookAhead()) << "ignored while printing";
    EXPECT_EQ(Report->PassSetting(), psOnePass);
    SetPrinting(false);
    variable->ToggleLookAhead();
    EXPECT_TRUE(variable->LookAhead());
    EXPECT_EQ(Report->PassSetting(), psTwoPass);
}

TEST_F(Variables, AFreedComponentLeavesNoReferenceBehind) {
    auto* group = AddGroup(*Report);
    auto* variable = Place<TrpVariable>(Band.get());
    // The group timings come before the components, since it is with these types that a group is
    // the source of the event.
    variable->SetCalcType(veGroupEnd);
    variable->SetResetType(veGroupEnd);
    variable->SetCalcComponent(group);
    variable->SetResetComponent(group);
    // The group is taken out of the report before it is freed. The variable is not told by hand;
    // it has to drop both of its pointers when the group goes.
    group->SetReport(nullptr);
    delete group;
    EXPECT_EQ(variable->CalcComponent(), nullptr);
    EXPECT_EQ(variable->ResetComponent(), nullptr);
    variable->Reset(); // nothing left to reach
}

TEST_F(Variables, VariableValuesSurviveThePageCache) {
    auto* variable = Place<TrpVariable>(Band.get());
    variable->DrawComponent = true;
    variable->SetResetOnCompute(true);
    // Each setter changes the data type but writes to a place of its own, so all the values exist
    // side by side and the record can be checked for every one of them.
    variable->SetAsBoolean(true);
    variable->SetAsChar('Z');
    variable->SetAsCurrency(-25000);
    // Four different bytes make the byte order visible: the record holds them as 04 03 02 01.
    variable->SetAsInteger(0x01020304);
    variable->SetAsDateTime(45351.5);
    variable->SetAsDouble(3.25);
    variable->SetAsExtended(1.5);
    variable->SetAsSingle(0.75f);
    TrpCacheManager manager(nullptr);
    manager.BuildFromList({variable});
    manager.SavePage(0);
    EXPECT_TRUE(variable->JustSaved);

    QByteArray record(TrpVariable::CacheSize, '\0');
    ASSERT_TRUE(variable->ReadRecord(0, record));
    auto bytesOf = [](auto value) { return QByteArray(reinterpret_cast<const char*>(&value), sizeof value); };
    // The first three bytes are the flags set to true above, and the fourth is the character.
    EXPECT_EQ(record.left(4), QByteArray("\x01\x01\x01Z", 4));
    // The currency is kept as a 64-bit whole number, so -25000 is found in the record exactly as
    // it was set.
    EXPECT_EQ(record.mid(8, 8), bytesOf(int64_t(-25000)));
    EXPECT_EQ(record.mid(16, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(record.mid(24, 8), bytesOf(45351.5));
    EXPECT_EQ(record.mid(32, 8), bytesOf(3.25));
    // The extended value is not compared byte by byte; it is checked through the restore below.
    EXPECT_EQ(record.mid(52, 4), bytesOf(0.75f));

    // Clears the current value, so that the restore has something to bring back.
    variable->Reset();
    variable->RestoreFromCache(0);
    EXPECT_TRUE(variable->DrawComponent);
    EXPECT_TRUE(variable->ResetOnCompute());
    EXPECT_TRUE(variable->AsBoolean());
    EXPECT_EQ(variable->AsChar(), 'Z');
    EXPECT_EQ(variable->AsCurrency(), -25000);
    EXPECT_EQ(variable->AsInteger(), 0x01020304);
    EXPECT_EQ(variable->AsDateTime(), 45351.5);
    EXPECT_EQ(variable->AsDouble(), 3.25);
    EXPECT_EQ(variable->AsExtended(), TrpExtended(1.5));
    EXPECT_EQ(variable->AsSingle(), 0.75f);
}

TEST_F(Variables, APipelineNamedAfterLoadingCountsItsTraversals) {
    TrpTestPipeline rows(&Form, {"V"}, {{1}, {2}, {3}});
    rows.SetName(QStringLiteral("Rows"));
    TrpTestPipeline other(&Form, {"V"}, {{1}});
    other.SetName(QStringLiteral("Other"));
    TrpVariable* count = Counter(Band.get());
    count->SetCalcType(veDataPipelineTraversal);
    // Differs from the pipeline's name in case, so the match must ignore case.
    count->CalcDataPipelineName = QStringLiteral("rows");
    count->ResetDataPipelineName = QStringLiteral("Missing");
    // The names take effect with this call. The other pipeline comes first in the list, so simply
    // taking the first entry would fail.
    count->ResolveDataPipelineName({&other, &rows});
    EXPECT_EQ(count->CalcComponent(), &rows);
    EXPECT_EQ(count->ResetComponent(), nullptr) << "no pipeline of that name";
    count->Reset();
    EXPECT_EQ(count->CalcComponent(), &rows) << "a pipeline stays as chosen";
    PrintingPage(1, 1);
    rows.Traversed();
    other.Traversed();
    rows.Traversed();
    // Two traversals of the chosen pipeline count; the one of the other pipeline does not reach
    // the variable.
    EXPECT_EQ(count->AsInteger(), 2);
}

TEST_F(Variables, AResetAtPageEndAfterThePageWasCachedSavesItAgain) {
    TrpVariable* count = Counter(Band.get());
    count->SetResetType(vePageEnd);
    count->Reset();
    EXPECT_EQ(count->ResetComponent(), Report.get()) << "page events come from the report";
    TrpCacheManager manager(nullptr);
    manager.BuildFromList({count});
    // The engine's page is 2, the same page that is saved below, so the later reset concerns the
    // record that is read back.
    PrintingPage(2, 2);
    for (int row = 0; row < 3; ++row) Engine->SendEventNotify(Engine, evRecordsTraversed, nullptr);
    manager.SavePage(2);
    QByteArray record(TrpVariable::CacheSize, '\0');
    ASSERT_TRUE(count->ReadRecord(2, record));
    // Three records were counted, and the integer sits at byte 16 of the record, lowest byte
    // first.
    EXPECT_EQ(record.mid(16, 4), QByteArray("\x03\0\0\0", 4));

    // The page end arrives after the page was saved, so resetting the live value alone would leave
    // the old 3 in the cache.
    Report->SendEventNotify(Report.get(), evEndPage, nullptr);
    EXPECT_EQ(count->AsInteger(), 0);
    // The buffer still holds the 3 read earlier, so the zeros found next come from this second
    // read.
    ASSERT_TRUE(count->ReadRecord(2, record));
    EXPECT_EQ(record.mid(16, 4), QByteArray(4, '\0')) << "the page's record holds the value after the reset";
}

} // namespace
