// Bar code components: the data each symbology takes, the settings refused with a message
// (and kept out), a change of type taking the type's needs in one go, auto sizing to the code,
// a database bar code reading its field, and the codes a report prints on a real page.

#include "BarCodeComponent.h"
#include "Report.h"

#include "EngineTexts.h"
#include "FakePrinterList.h"
#include "JITPipeline.h"
#include "ReportModelKit.h"
#include "UIServices.h"
#include "Units.h"

#include "Canvas.h"
#include "ReportOutputKit.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// ---- The symbologies' rules

TEST(BarCodeData, EachSymbologyTakesItsOwnData) {
    // Calc says that the check digit is to be computed, so the data must come without it: eleven
    // digits of UPC-A are valid with Calc and give 439 without it, where the twelfth digit has to
    // be there. Two Message numbers are handled apart below: 654 stands for two engine texts, and
    // 1 for a fixed text that is no engine message.
    struct Case {
        TrpBarCodeType Type;
        const char* Data;
        bool Calc;
        int Message; // 0 valid, -1 invalid without a message
    } cases[] = {
        {bcUPC_A, "01234567890", true, 0},
        {bcUPC_A, "01234567890", false, 439},
        {bcUPC_A, "012345678905", false, 0},
        {bcUPC_A, "0123456789A", true, 440},
        {bcUPC_A, "0123456789A", false, 439},
        {bcUPC_A, "0123456789", true, 438},
        {bcUPC_E, "012345", true, 0},
        {bcUPC_E, "012345", false, 649},
        {bcUPC_E, "01234X7", false, 650},
        {bcUPC_E, "01234", true, 648},
        {bcEAN_13, "001234567890", true, 0},
        {bcEAN_13, "001234567890", false, 432},
        {bcEAN_13, "00123456789012", true, 431},
        {bcEAN_13, "0012345-78905", true, 433},
        {bcEAN_8, "2012345", true, 0},
        {bcEAN_8, "2012345", false, 646},
        {bcEAN_8, "201234", true, 645},
        {bcEAN_8, "2012 451", true, 647},
        {bcInt2of5, "12345", true, 0},
        {bcInt2of5, "12345", false, 435},
        {bcInt2of5, "1234", false, 0},
        {bcInt2of5, "12 34", true, 434},
        {bcCode128, "anything \x01 at all", false, 0},
        {bcCode39, "*CODE 39*", true, 0},
        {bcCode39, "code-39 $%+./", true, 0},
        {bcCode39, "AB*CD", true, 430},
        {bcCode39, "AB_CD", true, 430},
        {bcPostnet, "12345-6789", true, 0},
        {bcPostnet, "12345 6789", true, 436},
        {bcFIM, "c", true, 0},
        {bcFIM, "D", true, 651},
        {bcFIM, "AB", true, 651},
        {bcCodabar, "A123B", true, 0},
        {bcCodabar, "d$+-./:0c", true, 0},
        {bcCodabar, "A1B3B", true, 654},
        {bcCodabar, "A12E3B", true, 652},
        {bcCodabar, "1234B", true, 653},
        {bcMSI, "0139725", true, 0},
        {bcMSI, "01397A5", true, 1},
        {bcCode39, "", true, -1},
        {bcMSI, "", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << BarCodeTypeName(c.Type).toStdString() << " \"" << c.Data << "\" calc " << c.Calc);
        // fromLatin1 turns each byte into one character, so the control character in the Code 128
        // row reaches the check as it is.
        const TrpBarCodeCheck check = CheckBarCodeData(c.Type, QString::fromLatin1(c.Data), c.Calc);
        // Both the positive numbers and -1 mean refused data; -1 is the empty string, which is
        // invalid but gets no text.
        EXPECT_EQ(check.Valid, c.Message == 0);
        QString expected;
        // Codabar's stop character in the middle ("A1B3B") is answered with texts 654 and 655
        // joined by one space. For 0 and -1 no branch applies and the expected text stays empty.
        if (c.Message == 654) expected = GetEngineMessage(654) + " " + GetEngineMessage(655);
        else if (c.Message == 1) expected = QStringLiteral("MSI Barcodes must be numeric");
        else if (c.Message > 0) expected = GetEngineMessage(c.Message);
        EXPECT_EQ(check.Message, expected);
        // Every message names its rule.
        EXPECT_EQ(check.Message.isEmpty(), c.Message <= 0);
    }
}

TEST(BarCodeData, EverySampleIsValidForItsType) {
    // Counting through the types relies on their enum values having no gaps between bcUPC_A and
    // bcMSI. A type added after bcMSI is left out until the upper end is moved.
    for (int t = bcUPC_A; t <= bcMSI; ++t) {
        const auto type = TrpBarCodeType(t);
        // The sample depends on calc, because data with its check digit is refused where the digit
        // is to be computed, and the other way round. Both forms are therefore asked for and
        // checked with the same flag.
        for (bool calc : {true, false}) {
            SCOPED_TRACE(testing::Message() << BarCodeTypeName(type).toStdString() << " calc " << calc);
            EXPECT_TRUE(CheckBarCodeData(type, BarCodeSampleData(type, calc), calc).Valid);
            EXPECT_TRUE(CheckBarCodeData(type, BarCodeSampleData(type, calc, true), calc).Valid);
        }
    }
}

// ---- The component

class BarCodes : public ::testing::Test {
protected:
    // The components show their messages through the global UI services, so the scripted ones are
    // put in place before a test's body runs. TearDown takes the pointer out again while the
    // Services member still exists.
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }

    // The texts of the information boxes shown since the last call.
    QStringList Messages() {
        // Each box is checked to be an information box with only an Ok button, so a call whose
        // result is dropped still checks the kind of the boxes. EXPECT is used as ASSERT cannot
        // return from a function with a result.
        QStringList texts;
        for (const TUIRequest& request : Services.Requests()) {
            EXPECT_EQ(request.Kind, TUIRequest::TKind::MessageBox);
            EXPECT_EQ(request.MsgKind, TMsgKind::Information);
            EXPECT_EQ(request.Buttons, TMsgButtons::Ok);
            texts << request.Text;
        }
        // Clearing makes each call report only what is new. The tests also use this to discard the
        // messages of their preparation.
        Services.Clear();
        return texts;
    }

    // The order of the members matters: the application is built first and destroyed last, and
    // Form, declared last, goes first while the services and the application are still there.
    const TTestGuiApplication App;
    TScriptedUIServices Services;
    TrpOwner Form;
};

TEST_F(BarCodes, StartsAsACode39OfItsOwnSize) {
    TrpBarCode code(&Form);
    EXPECT_EQ(code.BarCodeType(), bcCode39);
    EXPECT_EQ(code.Data(), "Barcode");
    EXPECT_EQ(code.Caption(), "Barcode");
    EXPECT_TRUE(code.AutoSize());
    EXPECT_TRUE(code.CalcCheckDigit());
    EXPECT_TRUE(code.PrintHumanReadable());
    EXPECT_FLOAT_EQ(code.BarWidth(), 0.01f);
    EXPECT_FLOAT_EQ(code.WideBarRatio(), 3.0f);
    // The size is held in thousandths of a millimetre: 1.53 inches are 38.862 mm, so a width of
    // 38862. The second argument is 0 for the width and 1 for the height.
    EXPECT_EQ(code.mmWidth(), UnitsToMMThousandths(utInches, 0, nullptr, 1.53));
    EXPECT_EQ(code.mmHeight(), UnitsToMMThousandths(utInches, 1, nullptr, 0.5083));
    EXPECT_EQ(code.Color(), clWhite);
    EXPECT_EQ(code.Font().Name, "Courier New");
    EXPECT_EQ(code.DefaultPropName, "Data");
    EXPECT_FALSE(code.GetDefaultPropHint().isEmpty());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(BarCodes, SettingsTheTypeDoesNotTakeAreRefusedWithTheirMessage) {
    // Set makes the change on a fresh component of the type and Taken asks whether it stuck.
    // Message is above 0 for a refusal with that text and -1 for a silent one, as with the zero
    // ratio. A 3-digit add-on gives 424 on EAN-13 but 423 on Code 39: whether the type takes
    // add-ons at all is decided before their length. The auto encoding row switches it off first
    // because a change to Code 128 already turns it on.
    struct Case {
        TrpBarCodeType Type;
        const char* Setting;
        std::function<void(TrpBarCode&)> Set;
        std::function<bool(const TrpBarCode&)> Taken;
        int Message; // 0: taken without a message
    } cases[] = {
        {bcEAN_13, "2-digit add-on", [](TrpBarCode& c) { c.SetAddOnCode("12"); }, [](const TrpBarCode& c) { return c.AddOnCode() == "12"; }, 0},
        {bcUPC_A, "5-digit add-on", [](TrpBarCode& c) { c.SetAddOnCode("12345"); }, [](const TrpBarCode& c) { return c.AddOnCode() == "12345"; }, 0},
        {bcCode39, "2-digit add-on", [](TrpBarCode& c) { c.SetAddOnCode("12"); }, [](const TrpBarCode& c) { return c.AddOnCode() == "12"; }, 423},
        {bcEAN_13, "3-digit add-on", [](TrpBarCode& c) { c.SetAddOnCode("123"); }, [](const TrpBarCode& c) { return c.AddOnCode() == "123"; }, 424},
        {bcEAN_8, "3-digit add-on", [](TrpBarCode& c) { c.SetAddOnCode("123"); }, [](const TrpBarCode& c) { return c.AddOnCode() == "123"; }, 424},
        {bcCode39, "3-digit add-on", [](TrpBarCode& c) { c.SetAddOnCode("123"); }, [](const TrpBarCode& c) { return c.AddOnCode() == "123"; }, 423},
        {bcInt2of5, "bearer bars", [](TrpBarCode& c) { c.SetBearerBars(true); }, [](const TrpBarCode& c) { return c.BearerBars(); }, 0},
        {bcCode128, "bearer bars", [](TrpBarCode& c) { c.SetBearerBars(true); }, [](const TrpBarCode& c) { return c.BearerBars(); }, 429},
        {bcEAN_8, "no font sizing", [](TrpBarCode& c) { c.SetAutoSizeFont(false); }, [](const TrpBarCode& c) { return !c.AutoSizeFont(); }, 426},
        {bcCode39, "no font sizing", [](TrpBarCode& c) { c.SetAutoSizeFont(false); }, [](const TrpBarCode& c) { return !c.AutoSizeFont(); }, 0},
        {bcFIM, "no auto size", [](TrpBarCode& c) { c.SetAutoSize(false); }, [](const TrpBarCode& c) { return !c.AutoSize(); }, 425},
        {bcMSI, "no auto size", [](TrpBarCode& c) { c.SetAutoSize(false); }, [](const TrpBarCode& c) { return !c.AutoSize(); }, 0},
        {bcCode128, "auto encoding", [](TrpBarCode& c) { c.SetAutoEncode(false); c.SetAutoEncode(true); }, [](const TrpBarCode& c) { return c.AutoEncode(); }, 0},
        {bcCode39, "a zero ratio", [](TrpBarCode& c) { c.SetWideBarRatio(0); }, [](const TrpBarCode& c) { return c.WideBarRatio() == 0; }, -1},
        {bcCode39, "a ratio of 2.5", [](TrpBarCode& c) { c.SetWideBarRatio(2.5); }, [](const TrpBarCode& c) { return c.WideBarRatio() == 2.5f; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << BarCodeTypeName(c.Type).toStdString() << ": " << c.Setting);
        TrpBarCode code(&Form);
        code.SetBarCodeType(c.Type);
        // Drops anything the change of type may have shown, so the list read after Set holds the
        // setting's own message alone.
        Messages();
        c.Set(code);
        EXPECT_EQ(c.Taken(code), c.Message == 0);
        const QStringList messages = Messages();
        // Whole lists are compared, so a second box for the same refusal fails the test as well.
        EXPECT_EQ(messages, c.Message > 0 ? QStringList{GetEngineMessage(c.Message)} : QStringList());
    }
    // Turning encoding on for another type is ignored without a word.
    TrpBarCode code(&Form);
    // This component still has its starting type, Code 39. Unlike the refusals with a number
    // above, the request leaves no box behind.
    code.SetAutoEncode(true);
    EXPECT_FALSE(code.AutoEncode());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(BarCodes, BarWidthLimitsAreToldInTheComponentsUnits) {
    // Limit is the text the message must show, in the component's own units. The lower limit of
    // 0.004 inches is 0.1016 mm, shown as 0.102, and the upper one of 0.1 inches is 2.54 mm. Both
    // limits themselves are still taken.
    struct Case {
        TrpUnitType Units;
        double Width;
        int Message;
        const char* Limit;
    } cases[] = {
        {utInches, 0.003, 427, "0.004"},
        {utInches, 0.004, 0, ""},
        {utInches, 0.1, 0, ""},
        {utInches, 0.101, 428, "0.1"},
        {utMillimeters, 0.05, 427, "0.102"},
        {utMillimeters, 0.5, 0, ""},
        {utMillimeters, 3, 428, "2.54"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " in units " << int(c.Units));
        TrpBarCode code(&Form);
        // The units come before the width, since SetBarWidth reads its number in the units set at
        // that moment.
        code.SetUnits(c.Units);
        // Kept to show that a refused width leaves the old one in place instead of being cut to
        // the limit.
        const int before = code.mmBarWidth();
        code.SetBarWidth(c.Width);
        const QStringList messages = Messages();
        if (c.Message == 0) {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(code.mmBarWidth(), UnitsToMMThousandths(c.Units, 0, nullptr, c.Width));
            EXPECT_NEAR(code.BarWidth(), c.Width, 1e-3);
        } else {
            EXPECT_EQ(code.mmBarWidth(), before);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], FormatEngineMessage(c.Message, {{"width", c.Limit}}));
            // The line before builds its expected text with the same formatter, so it would still
            // pass if the engine text had no place for the width. This one makes sure that the
            // limit really appears.
            EXPECT_TRUE(messages[0].contains(QLatin1String(c.Limit))) << messages[0].toStdString();
        }
    }
}

TEST_F(BarCodes, ChangingTheTypeTakesTheTypesSampleAndNeeds) {
    TrpBarCode code(&Form);
    // AutoSize off and readable text on are both taken by Code 39, and both are the opposite of
    // what Postnet needs. The change of type below has to turn them round itself.
    code.SetAutoSize(false);
    code.SetPrintHumanReadable(true);
    code.SetBarCodeType(bcPostnet);
    EXPECT_EQ(code.Data(), "012345678");
    EXPECT_TRUE(code.AutoSize());
    EXPECT_FALSE(code.PrintHumanReadable());
    EXPECT_FLOAT_EQ(code.BarWidth(), 0.02f);
    // The same call was taken silently under Code 39; Postnet refuses it. The single message
    // expected below also shows that the change of type told nothing.
    code.SetAutoSize(false);
    EXPECT_TRUE(code.AutoSize());
    EXPECT_EQ(Messages(), QStringList{GetEngineMessage(425)});

    // Postnet takes this without a message, while the UPC and EAN family needs the font sized with
    // the code, so the next change of type must switch it on again.
    code.SetAutoSizeFont(false);
    code.SetBarCodeType(bcUPC_A);
    EXPECT_TRUE(code.AutoSizeFont());
    // Eleven digits, because computing the check digit is still on from the start; with it off the
    // sample would need the twelfth.
    EXPECT_EQ(code.Data(), "01234567890");
    EXPECT_FLOAT_EQ(code.BarWidth(), 0.013f);
    EXPECT_TRUE(code.CodeValid());
    code.SetBarCodeType(bcCode128);
    EXPECT_TRUE(code.AutoEncode());
    // With auto encoding the data holds the encoded form, so it begins with a start character
    // instead of the sample's first readable one.
    EXPECT_EQ(code.Data().front(), QChar(Code128::StartC));
    EXPECT_TRUE(Messages().isEmpty());

    // The check digit decides over the validity of the data as it stands.
    code.SetBarCodeType(bcUPC_A);
    // The data is left alone: the eleven digits that were complete a moment ago now lack their
    // check digit (439), and switching the computing on again makes them valid.
    code.SetCalcCheckDigit(false);
    EXPECT_FALSE(code.CodeValid());
    EXPECT_EQ(Messages(), QStringList{GetEngineMessage(439)});
    code.SetCalcCheckDigit(true);
    EXPECT_TRUE(code.CodeValid());
    code.SetData("0123456789A");
    EXPECT_FALSE(code.CodeValid());
    EXPECT_EQ(Messages(), QStringList{GetEngineMessage(440)});
    EXPECT_EQ(code.Data(), "0123456789A"); // invalid data is kept, and printed as invalid

    code.SetBarCodeType(bcCode39);
    // SetCaption writes the same value as SetData and goes through the same check. In Code 39 an
    // asterisk may stand only at both ends, so "AB*CD" is kept but marked invalid.
    code.SetCaption("AB*CD");
    EXPECT_EQ(code.Data(), "AB*CD");
    EXPECT_FALSE(code.CodeValid());
    EXPECT_EQ(Messages(), QStringList{GetEngineMessage(430)});
}

TEST_F(BarCodes, NothingIsToldOrRefusedWhileReading) {
    TrpBarCode code(&Form);
    // While reading, properties arrive one by one in the stream's order, and a check against the
    // type of the moment would refuse values that fit the final type.
    code.SetReading(true);
    // A stream names the add-on and the bearer bars before the type.
    code.SetAddOnCode("12");
    code.SetBearerBars(true);
    code.SetBarCodeType(bcInt2of5);
    code.SetData("123");
    // Without a computed check digit, Interleaved 2 of 5 refuses an odd count of digits such as
    // these three, and the width below is under the limit of 0.004 inches. Outside reading both
    // would bring a message.
    code.SetCalcCheckDigit(false);
    code.SetBarWidth(0.001);
    // The end of reading must not catch up on the checks: the values below stay as they were read
    // and no box appears.
    code.SetReading(false);
    EXPECT_EQ(code.AddOnCode(), "12");
    EXPECT_TRUE(code.BearerBars());
    EXPECT_EQ(code.BarCodeType(), bcInt2of5);
    EXPECT_EQ(code.Data(), "123"); // no sample data while reading
    EXPECT_EQ(code.mmBarWidth(), UnitsToMMThousandths(utInches, 0, nullptr, 0.001));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(BarCodes, AutoSizeTakesTheCodesSizeTurnedWithItsOrientation) {
    TrpBarCode code(&Form);
    // A size far from the code's own, so that a size that fits later can only come from the data.
    // The position is to stay when the size changes.
    code.SetBounds(1000, 2000, 50000, 50000);
    code.SetData("AB");
    const int shortWidth = code.mmWidth();
    const int height = code.mmHeight();
    code.SetData("ABCDEFGH");
    EXPECT_GT(code.mmWidth(), shortWidth);
    EXPECT_EQ(code.mmWidth(), code.AutoWidth());
    EXPECT_EQ(code.mmHeight(), code.AutoHeight());
    EXPECT_EQ(code.mmLeft(), 1000);
    EXPECT_EQ(code.mmTop(), 2000);
    EXPECT_GT(height, 0);

    const int width = code.mmWidth();
    const int across = code.mmHeight();
    // A quarter turn exchanges the two sides: the length of the code becomes the height, and its
    // former height the width.
    code.SetOrientation(orTopToBottom);
    EXPECT_EQ(code.mmWidth(), across);
    EXPECT_EQ(code.mmHeight(), width);

    // Wider bars make a longer code; invalid data keeps the size it had.
    code.SetOrientation(orLeftToRight);
    // Twice the starting width of 0.01 inches, with the same eight characters.
    code.SetBarWidth(0.02);
    EXPECT_GT(code.mmWidth(), width);
    const int sized = code.mmWidth();
    // An asterisk in the middle is invalid in Code 39, so there is no code to measure and the
    // width found just before has to remain.
    code.SetData("A*B");
    Messages();
    EXPECT_EQ(code.mmWidth(), sized);

    // Without AutoSize the size stays as set.
    code.SetAutoSize(false);
    code.SetBounds(0, 0, 30000, 10000);
    code.SetData("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(code.mmWidth(), 30000);
}

TEST_F(BarCodes, ABulkChangeSizesOnceAtItsEnd) {
    TrpBarCode code(&Form);
    // SetBounds alone does not fit the size to the code, even with AutoSize on; the width of 1000
    // checked below depends on that.
    code.SetBounds(0, 0, 1000, 1000);
    // Until EndUpdate, changes of data and bar width are taken but the size is not worked out.
    // Each BeginUpdate needs its EndUpdate, or the component keeps its old size.
    code.BeginUpdate();
    code.SetData("ABCDEFGH");
    code.SetBarWidth(0.02);
    EXPECT_EQ(code.mmWidth(), 1000);
    code.EndUpdate();
    const int width = code.mmWidth();
    EXPECT_GT(width, 1000);

    // The configuration form's settings come as one change.
    TrpCustomBarCode::TSettings settings = code.Settings();
    EXPECT_EQ(settings.BarCodeType, bcCode39);
    EXPECT_NEAR(settings.BarWidth, 0.02, 1e-6);
    // Set one after the other on a Code 39, the add-on would be refused with 423. ApplySettings
    // takes type, check digit and add-on together, so nothing is told.
    settings.BarCodeType = bcEAN_13;
    settings.CalcCheckDigit = false;
    settings.AddOnCode = "12345";
    settings.BarWidth = 0.015;
    code.ApplySettings(settings);
    EXPECT_EQ(code.BarCodeType(), bcEAN_13);
    EXPECT_FALSE(code.CalcCheckDigit());
    EXPECT_EQ(code.AddOnCode(), "12345");
    EXPECT_FLOAT_EQ(code.BarWidth(), 0.015f);
    // The new type brings its sample, here with the check digit because computing it is off. For
    // 001234567890 the odd places add up to 25 and the even ones to 20, which count three times:
    // 25 + 60 = 85, and 5 is missing to 90.
    EXPECT_EQ(code.Data(), "0012345678905");
    EXPECT_EQ(code.mmWidth(), code.AutoWidth());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(BarCodes, BarColourAndFontColourFollowEachOther) {
    TrpBarCode code(&Form);
    code.SetBarColor(0x0000FF);
    EXPECT_EQ(code.Font().Color, 0x0000FFu);
    // The font is changed as a copy and handed back whole, so SetFont is where the bar colour has
    // to follow.
    TrpFont font = code.Font();
    font.Color = 0x00FF00;
    code.SetFont(font);
    EXPECT_EQ(code.BarColor(), 0x00FF00u);
    // A designer setting fonts on its whole selection leaves the code's font alone.
    code.AddDesignState(dsKeepBarCodeFont);
    font.Size = 30;
    // With the state set, SetFont has no effect on the size, which stays at 10 although 30 is
    // asked for.
    code.SetFont(font);
    EXPECT_EQ(code.Font().Size, 10);
    code.RemoveDesignState(dsKeepBarCodeFont);

    // The first answer is for an opaque code with coloured bars; the second for one that is
    // transparent and has white bars.
    EXPECT_TRUE(code.UsesDesignImage());
    code.SetTransparent(true);
    code.SetBarColor(clWhite);
    EXPECT_FALSE(code.UsesDesignImage());
}

TEST_F(BarCodes, ADatabaseCodeReadsItsFieldOrShowsTheSample) {
    TrpJITPipeline pipeline;
    pipeline.SetName("Items");
    pipeline.SetRecordCount(2);
    pipeline.DefineField("CODE", dtString, 20);
    pipeline.DefineField("NUMBER", dtInteger, 10);
    const QStringList codes{"A123B", QString()};
    // Records count from 0, so NUMBER gives 1200 for the first and 1201 for the second. The second
    // record's empty CODE is handed over as Null, not as an empty string.
    pipeline.OnGetFieldValue = [&](const QString& field, TrpVariant& value) {
        if (field == "NUMBER") value = TrpVariant(1200 + pipeline.CurrentIndex());
        else if (codes.value(pipeline.CurrentIndex()).isEmpty()) value = TrpVariant::Null();
        else value = codes.value(pipeline.CurrentIndex());
    };
    TrpDBBarCode code(&Form);
    EXPECT_EQ(code.Data(), "DBBarCode");
    code.SetBarCodeType(bcCodabar);
    code.SetDataPipeline(&pipeline);
    code.SetDataField("CODE");
    EXPECT_EQ(code.Data(), "A01234B"); // closed pipeline: the sample
    pipeline.Open();
    pipeline.First();
    EXPECT_EQ(code.Data(), "A123B");
    pipeline.Next();
    EXPECT_EQ(code.Data(), ""); // a Null value
    code.SetBarCodeType(bcInt2of5);
    code.SetDataField("NUMBER");
    // The pipeline is still on its second record: 1200 + 1. The number is turned into text before
    // it is used as data.
    EXPECT_EQ(code.Data(), "1201");
    EXPECT_TRUE(Messages().isEmpty());

    // A designer showing data checks a new field's value at once.
    code.AddDesignState(dsDesigning | dsDisplayData);
    pipeline.First();
    code.SetDataField("CODE");
    EXPECT_FALSE(code.CodeValid());
    EXPECT_EQ(Messages(), QStringList{GetEngineMessage(434)});
    code.SetDataField("NUMBER");
    EXPECT_TRUE(code.CodeValid());
    pipeline.Close();
}

// How many pixels of the box are dark (below mid grey) and how many light.
struct TInk {
    int Dark = 0;  // pixels darker than mid grey
    int Light = 0; // the others
};
// QRect's bottom and right are the last row and column inside the box, hence the <= in both loops:
// a box of height 1 is one row. The box must lie within the image, as pixel() needs valid
// coordinates.
TInk InkIn(const QImage& image, const QRect& box) {
    TInk ink;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            (qGray(image.pixel(x, y)) < 128 ? ink.Dark : ink.Light)++;
    return ink;
}

TEST_F(BarCodes, ADesignerSeesTheCodeOrADashedFrameForInvalidData) {
    TrpBarCode code(&Form);
    code.SetData("CODE39");
    code.AddDesignState(dsDesigning);
    const int width = code.spWidth(), height = code.spHeight();
    // The checks below divide the size and cut 3 pixels off each side; on a tiny component they
    // would look at empty boxes and prove nothing.
    ASSERT_GT(width, 20);
    ASSERT_GT(height, 10);
    {
        // Ten pixels more than the component each way, so that bars drawn too far land on the
        // canvas and can be counted.
        TImageCanvas canvas(width + 10, height + 10, clWhite);
        code.PaintDesignControl(canvas);
        // Bars and spaces across the middle; nothing beyond the component.
        const TInk middle = InkIn(canvas.Image(), QRect(0, height / 3, width, 1));
        EXPECT_GT(middle.Dark, width / 4);
        EXPECT_GT(middle.Light, width / 4);
        EXPECT_EQ(InkIn(canvas.Image(), QRect(width + 2, 0, 8, height + 10)).Dark, 0);
    }
    // Invalid data keeps the size the component had, so width and height taken above still
    // describe it.
    code.SetData("CO*DE");
    Messages();
    TImageCanvas canvas(width + 10, height + 10, clWhite);
    code.PaintDesignControl(canvas);
    // A dashed frame (some of its edge inked, not all), no bars inside.
    const TInk top = InkIn(canvas.Image(), QRect(0, 0, width, 1));
    EXPECT_GT(top.Dark, 0);
    EXPECT_GT(top.Light, 0);
    // The box leaves out 3 pixels on each side, where the frame is, and looks only at the inside.
    EXPECT_EQ(InkIn(canvas.Image(), QRect(3, 3, width - 6, height - 6)).Dark, 0);

    // Outside a designer the invalid code is only its background.
    code.RemoveDesignState(dsDesigning);
    // The canvas starts black here: no dark pixel left in the box means that the white background
    // was really painted over all of it. A white canvas would pass without any painting.
    TImageCanvas plain(width + 10, height + 10, clBlack);
    code.PaintDesignControl(plain);
    EXPECT_EQ(InkIn(plain.Image(), QRect(0, 0, width, height)).Dark, 0);
}

// ---- Bar codes on a real page

// Keeps a copy of each bar code command of the pages it receives.
class TBarCodeRecorder : public TrpDevice {
public:
    QString ClassName() const override { return QStringLiteral("TBarCodeRecorder"); }
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        // Pages that were not asked for and message pages are passed on to the base class but not
        // recorded, so the count of codes matches the report's records.
        if (!IsRequestedPage() || IsMessagePage()) return;
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (auto* code = dynamic_cast<TrpDrawBarCode*>(page.GetDrawCommand(i))) {
                // The codes are looked at after printing has ended, so copies are kept instead of
                // pointers to commands that belong to the page. They stay in the order of the
                // page's commands, which the test uses to match them with the rows.
                Codes.push_back(std::make_unique<TrpDrawBarCode>());
                Codes.back()->Assign(*code);
            }
    }
    std::vector<std::unique_ptr<TrpDrawBarCode>> Codes;
};

TEST_F(BarCodes, AReportPrintsEachRecordsCodeAndMarksInvalidDataSilently) {
    const QStringList rows{"036000291452", "03600029145", "0360002914X", "012345678905"};
    TrpJITPipeline pipeline;
    pipeline.SetName("Rows");
    pipeline.SetRecordCount(int(rows.size()));
    pipeline.DefineField("CODE", dtString, 20);
    // The only field is CODE, so its name is not asked for. QStringList::value gives an empty
    // string for an index outside the list, where the [] operator would not be allowed.
    pipeline.OnGetFieldValue = [&](const QString&, TrpVariant& value) { value = rows.value(pipeline.CurrentIndex()); };

    std::unique_ptr<TFakePrinterList> printers = OnePrinter({PaperA4});
    TrpReport report(*printers, &Form);
    report.SetDataPipeline(&pipeline);
    TrpBand* detail = report.GetDetailBand();
    // Four records of 30 mm take 120 mm and fit one A4 page, so the top of each code can be
    // computed from its record's index alone.
    detail->SetmmHeight(30000);
    auto* code = new TrpDBBarCode(&Form);
    code->SetBarCodeType(bcUPC_A);
    code->SetCalcCheckDigit(false);
    code->SetBand(detail);
    code->SetDataPipeline(&pipeline);
    code->SetDataField("CODE");
    code->SetmmLeft(10000);
    code->SetmmTop(5000);
    // Drops what the preparation may have shown, so that the last check of the test speaks only of
    // printing.
    Messages();

    TBarCodeRecorder device;
    device.SetPublisher(&report.Publisher());
    device.RequestPages();
    // The device is taken off the report's publisher as soon as the pages are in; its recorded
    // copies do not depend on it.
    device.SetPublisher(nullptr);

    // ASSERT, since the loop below indexes Codes by row. It also shows that invalid rows still
    // give a draw command, only marked as not OK.
    ASSERT_EQ(device.Codes.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TrpDrawBarCode& drawn = *device.Codes[size_t(i)];
        SCOPED_TRACE(rows[i].toStdString());
        EXPECT_EQ(drawn.BarCodeType, bcUPC_A);
        EXPECT_FALSE(drawn.CalcCheckDigit);
        // Twelve digits are a code, eleven without the check digit and a letter are not.
        EXPECT_EQ(drawn.CodeOK, i == 0 || i == 3);
        EXPECT_EQ(drawn.Left, 6350 + 10000);
        // Each band starts 30000 below the one before, and the page adds 6350 to the component's
        // own position: the fourth code is at 6350 + 5000 + 90000 = 101350.
        EXPECT_EQ(drawn.Top, 6350 + 5000 + int(i) * 30000);
        EXPECT_EQ(drawn.BarWidth, UnitsToMMThousandths(utInches, 0, nullptr, 0.013));
        EXPECT_TRUE(drawn.AutoSize);
        // Data and size are checked only for valid codes; of an invalid one just the mark, the
        // position and the settings count.
        if (drawn.CodeOK) {
            EXPECT_EQ(drawn.Data, rows[i]);
            EXPECT_GT(drawn.Width, 0);
            EXPECT_GT(drawn.Height, 0);
        }
    }
    // A printing report shows no message for invalid data.
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(BarCodes, CodesOfAPrintedReportReadBackFromItsPdf) {
    ONDA_SKIP_CHILD_PROCESSES();
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // Both programs are outside tools, so a machine without them skips the test instead of failing
    // it.
    if (zbarimg.isEmpty() || pdftoppm.isEmpty()) GTEST_SKIP() << "zbarimg or pdftoppm is not installed";
    // Read is what a scanner gives back, with the computed check digit: 400638133393 gets a 1 (20
    // + 3 * 23 = 89, 1 short of 90) and 9638507 gets a 4 (86, 4 short of 90). The other codes read
    // back as their data.
    struct Case {
        TrpBarCodeType Type;
        const char* Data;
        TrpBarCodeOrientation Orientation;
        const char* Read;
    } cases[] = {
        {bcEAN_13, "400638133393", orLeftToRight, "4006381333931"},
        {bcCode39, "CODE-39", orLeftToRight, "CODE-39"},
        {bcInt2of5, "12345670", orBottomToTop, "12345670"},
        {bcCodabar, "A40156B", orLeftToRight, "A40156B"},
        {bcEAN_8, "9638507", orTopToBottom, "96385074"},
    };
    TrpJITPipeline pipeline;
    pipeline.SetRecordCount(1);
    std::unique_ptr<TFakePrinterList> printers = OnePrinter({PaperA4});
    TrpReport report(*printers, &Form);
    report.SetDataPipeline(&pipeline);
    TrpBand* detail = report.GetDetailBand();
    detail->SetmmHeight(250000);
    int top = 5000;
    for (const Case& c : cases) {
        auto* code = new TrpBarCode(&Form);
        code->SetBand(detail);
        // The type goes first because changing it replaces the data with a sample. Data and
        // orientation then settle the size, and SetBounds afterwards only moves the code, handing
        // back the width and height it already has.
        code->SetBarCodeType(c.Type);
        code->SetData(c.Data);
        code->SetOrientation(c.Orientation);
        code->SetBounds(20000, top, code->mmWidth(), code->mmHeight());
        // The next code starts 10 mm below this one, whatever its height, so that the codes do not
        // touch and the scanner finds each by itself.
        top += code->mmHeight() + 10000;
    }
    EXPECT_TRUE(Messages().isEmpty());

    QTemporaryDir dir;
    const QString pdf = dir.filePath("codes.pdf");
    PrintIntoPdf(report.Publisher(), pdf);
    QProcess render;
    render.start(pdftoppm, {"-r", "300", "-png", pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    // pdftoppm adds the page number to the given prefix, so the name is looked up by pattern. One
    // file also proves that all the codes stood on a single page.
    const QStringList pages = QDir(dir.path()).entryList({"page*.png"});
    ASSERT_EQ(pages.size(), 1);
    QProcess zbar;
    // With --raw the scanner prints the bare data, one code to a line, without the name of the
    // symbology in front.
    zbar.start(zbarimg, {"--raw", "-q", dir.filePath(pages.front())});
    ASSERT_TRUE(zbar.waitForFinished(30000));
    // trimmed() removes the last line break, which would otherwise leave an empty entry. The order
    // in which the scanner finds the codes is open, so each is only looked for in the list.
    const QStringList read = QString::fromLatin1(zbar.readAllStandardOutput()).trimmed().split(u'\n');
    for (const Case& c : cases)
        EXPECT_TRUE(read.contains(QLatin1String(c.Read))) << c.Read << " not in: " << read.join(" | ").toStdString();
}

} // namespace
