// The sheet form and the sheet-scale form: the page set-up shown for the orientation, the size
// check on leaving an edit and on a paper or orientation change, the values read back.

#include "Formatting.h"
#include "ParamsFoglioModel.h"

#include <gtest/gtest.h>

namespace {

// Millimetres written with a decimal comma, as the user's settings give them.
class SheetFormTest : public ::testing::Test {
protected:
    // The settings in force are saved before they are replaced, and the copy keeps the user's
    // other settings. Sizes such as "300,5" below depend on the comma set here.
    SheetFormTest() : FSaved(CurrentFormatSettings()) {
        TFormatSettings comma = FSaved;
        comma.DecimalSeparator = QLatin1Char(',');
        comma.ThousandSeparator = QLatin1Char('.');
        SetCurrentFormatSettings(comma);
    }
    // Runs after each test, also when an ASSERT has ended it early, so the changed separators do
    // not leak into tests that follow.
    ~SheetFormTest() override { SetCurrentFormatSettings(FSaved); }

    // An A4 portrait sheet with margins of 15 mm and nothing drawn.
    static TSheetParamsForm A4Portrait() {
        // Lengths in the form are tenths of a millimetre: the minimum of 500 is 50 mm. The paper
        // is given by its code, where 4 shows as 210 x 297, and orientation 1 is portrait.
        TSheetParamsForm form;
        form.Name = QStringLiteral("Piano terra");
        form.Paper = 4;
        form.Orientation = 1;
        form.MinimumWidth = 500;
        form.MinimumHeight = 500;
        return form;
    }
    // Width and height are in tenths, so 1000 x 3005 is 100 x 300,5 mm. They are stored exactly as
    // given, even when they contradict the orientation; one test uses that on purpose.
    static TSheetParamsForm Custom(int32_t width, int32_t height, bool portrait) {
        TSheetParamsForm form = A4Portrait();
        form.Paper = spCustom;
        form.CustomWidth = width;
        form.CustomHeight = height;
        form.Orientation = portrait ? 1 : 0;
        return form;
    }

private:
    // Holds the settings from before the test until the destructor puts them back.
    TFormatSettings FSaved;
};

TEST_F(SheetFormTest, ThePageSetUpShowsTheSizesForTheOrientation) {
    // Item is the position in the paper list and not the paper's code: code 3 sits at item 5 and
    // code 10 at item 0, while code 4 happens to be item 4. A custom page has no item, hence -1.
    const struct {
        const char* What;
        TSheetParamsForm Form;
        const char* Width;
        const char* Height;
        bool Custom;
        int Item;
    } cases[] = {
        {"A4 portrait", A4Portrait(), "210", "297", false, 4},
        {"paper 4 landscape",
         [] {
             // A lambda called on the spot lets a case vary the common A4 form inside the table.
             TSheetParamsForm f = A4Portrait();
             f.Orientation = 0;
             return f;
         }(),
         "297", "210", false, 4},
        {"A3 landscape",
         [] {
             TSheetParamsForm f = A4Portrait();
             f.Paper = 3;
             f.Orientation = 0;
             return f;
         }(),
         "421", "297", false, 5},
        {"letter portrait",
         [] {
             TSheetParamsForm f = A4Portrait();
             f.Paper = 10;
             return f;
         }(),
         "215", "279", false, 0},
        // A custom size stored the other way round is turned to the orientation.
        {"custom portrait", Custom(3005, 1000, true), "100", "300,5", true, -1},
        {"custom landscape", Custom(1000, 3005, false), "300,5", "100", true, -1},
    };
    for (const auto& c : cases) {
        const TParamsFoglioModel model(c.Form);
        EXPECT_EQ(model.Text(QStringLiteral("Larghezza")), QLatin1String(c.Width)) << c.What;
        EXPECT_EQ(model.Text(QStringLiteral("Altezza")), QLatin1String(c.Height)) << c.What;
        EXPECT_EQ(model.Custom(), c.Custom) << c.What;
        EXPECT_EQ(model.PaperItem(), c.Item) << c.What;
        EXPECT_EQ(model.Text(QStringLiteral("EdSinistro")), QStringLiteral("15")) << c.What;
    }
    // Every paper item names its code once, the custom code none.
    for (int code = 0; code <= 10; ++code) {
        // Going from code to item and back must give the same code for 0 to 10, so no two papers
        // can share an item. The lower bound is asserted first because item serves as an index on
        // the next line.
        const int item = TParamsFoglioModel::PaperItemOf(code);
        ASSERT_GE(item, 0) << code;
        EXPECT_EQ(TParamsFoglioModel::PaperItems()[size_t(item)].Code, code);
    }
    EXPECT_EQ(TParamsFoglioModel::PaperItemOf(spCustom), -1);
}

// What counts is the page less both margins of that direction. A4 with 15 mm left and 10 mm right
// leaves 185 mm, too little for figures 190 mm wide; with 5 mm left it leaves 195 mm and passes.
TEST_F(SheetFormTest, LeavingASizeOrMarginEditChecksThePageAgainstTheFigures) {
    // Each edit has its own message: 41 height, 42 width, 43 to 46 the left, right, top and bottom
    // margin. A refusal for size puts the opening value back, while a text that is no valid number
    // stays as typed so that it can be corrected.
    const struct {
        const char* What;
        TSheetParamsForm Form;
        int32_t MinWidth, MinHeight;
        const char* Control;
        const char* Typed;
        int Message; // -1 accepted, -2 only the focus back
        const char* Shown; // the text after leaving
    } cases[] = {
        {"custom 100 x 100 under figures reaching 120 mm", Custom(1000, 1000, true), 1200, 500, "Larghezza", "100",
         42, "140"},
        {"a wider page is taken", Custom(1000, 1000, true), 1200, 500, "Larghezza", "160", -1, "160"},
        {"a height too small", Custom(1500, 1500, true), 500, 1300, "Altezza", "120", 41, "150"},
        {"15 mm left on A4 portrait under 190 mm", A4Portrait(), 1900, 500, "EdSinistro", "15", 43, "10"},
        {"5 mm left fits", A4Portrait(), 1900, 500, "EdSinistro", "5", -1, "5"},
        {"right margin", A4Portrait(), 1900, 500, "EdDestro", "25", 44, "10"},
        {"top margin", A4Portrait(), 500, 2800, "EdSuperiore", "20", 45, "10"},
        {"bottom margin", A4Portrait(), 500, 2800, "EdInferiore", "20", 46, "10"},
        {"no number", A4Portrait(), 500, 500, "EdSinistro", "1x", -2, "1x"},
        {"a negative margin", A4Portrait(), 500, 500, "EdDestro", "-1", -2, "-1"},
        {"a margin with a decimal point", A4Portrait(), 500, 500, "EdDestro", "12.5", -1, "12.5"},
    };
    for (const auto& c : cases) {
        // Works on a copy because the cases are const, and the minimum and the margins differ from
        // what the table's form holds.
        TSheetParamsForm form = c.Form;
        form.MinimumWidth = c.MinWidth;
        form.MinimumHeight = c.MinHeight;
        // Margins that leave the opening page acceptable: 10 mm, or the form's own.
        form.LeftMargin = form.RightMargin = form.TopMargin = form.BottomMargin = 100;
        // The width cases open at 140 mm, since the 100 mm of the table would not hold the figures
        // to begin with. Less the two margins of 10 mm this leaves exactly the 120 mm needed, and
        // 140 is the text that a refusal brings back.
        if (QLatin1String(c.Control) == QLatin1String("Larghezza")) {
            form.CustomWidth = 1400;
            form.CustomHeight = 1500;
        }
        TParamsFoglioModel model(form);
        const QString control = QLatin1String(c.Control);
        model.TextEdited(control, QLatin1String(c.Typed));
        // TextEdited just stores the text; the check and any return to the old value happen on
        // leaving the edit.
        const TCheck refusal = model.ExitCheck(control);
        if (c.Message == -1) {
            EXPECT_FALSE(refusal) << c.What;
        } else if (c.Message == -2) {
            ASSERT_TRUE(refusal) << c.What;
            EXPECT_EQ(*refusal, RefuseFocus(control)) << c.What;
        } else {
            // An accepted value has nothing to dereference, so ASSERT ends the test here before
            // the comparison.
            ASSERT_TRUE(refusal) << c.What;
            EXPECT_EQ(*refusal, Refuse(c.Message, control)) << c.What;
        }
        // Accepted text is not rewritten either: "12.5" keeps its point although the settings use
        // a comma.
        EXPECT_EQ(model.Text(control), QLatin1String(c.Shown)) << c.What;
    }
}

TEST_F(SheetFormTest, TheMinimumIsAtLeast500AndTheMultiplierAtLeast1) {
    TParamsFoglioModel model(A4Portrait());
    // Both figures lie below 500 tenths, that is 50 mm, and are raised to it separately.
    model.SetMinimumSize(200, 300);
    EXPECT_EQ(model.MinimumWidth(), 500);
    EXPECT_EQ(model.MinimumHeight(), 500);
    model.SetMultiplier(3);
    // The result tells whether the multiplier was taken. A refused 0 or -4 leaves the 3 in place
    // and is not raised to 1.
    EXPECT_FALSE(model.MultiplierChanged(0));
    EXPECT_FALSE(model.MultiplierChanged(-4));
    EXPECT_EQ(model.GetMultiplier(), 3);
    EXPECT_TRUE(model.MultiplierChanged(1));
    EXPECT_EQ(model.GetMultiplier(), 1);
}

// Choices that change the page size run the same check as the edits. A refusal must undo the whole
// choice: paper, orientation and the sizes shown.
TEST_F(SheetFormTest, PaperAndOrientationChoicesRunTheSizeCheck) {
    // A custom 100 x 200 mm portrait page under a drawing 150 mm high: landscape is refused.
    TSheetParamsForm custom = Custom(1000, 2000, true);
    custom.MinimumHeight = 1500;
    // Without margins the page size alone decides, which keeps the figures easy to follow.
    custom.LeftMargin = custom.RightMargin = custom.TopMargin = custom.BottomMargin = 0;
    TParamsFoglioModel model(custom);
    // Turned to landscape the page would be 100 mm high, under the 150 mm needed. The focus goes
    // to the button of the orientation that stays.
    EXPECT_EQ(model.OrientationChosen(false), Refuse(40, QStringLiteral("RadioVerticale")));
    EXPECT_TRUE(model.Portrait());
    EXPECT_EQ(model.Text(QStringLiteral("Larghezza")), QStringLiteral("100"));
    EXPECT_EQ(model.Text(QStringLiteral("Altezza")), QStringLiteral("200"));

    // A custom 100 x 300 mm page under a drawing 290 mm high: the standard paper (Letter,
    // 279 mm) is refused with message 40 and the custom page stays.
    TSheetParamsForm tall = Custom(1000, 3000, true);
    tall.MinimumHeight = 2900;
    tall.LeftMargin = tall.RightMargin = tall.TopMargin = tall.BottomMargin = 0;
    TParamsFoglioModel tallModel(tall);
    EXPECT_EQ(tallModel.StandardChosen(), Refuse(40, QStringLiteral("RadioCustom")));
    EXPECT_TRUE(tallModel.Custom());
    // The code must return to custom as well; otherwise the answer would name a paper that the
    // form does not show.
    EXPECT_EQ(tallModel.GetPaperCode(), spCustom);
    EXPECT_EQ(tallModel.Text(QStringLiteral("Altezza")), QStringLiteral("300"));

    // The standard paper after a custom size shows the paper's size again.
    TSheetParamsForm a4 = A4Portrait();
    a4.MinimumHeight = 1500;
    TParamsFoglioModel page(a4);
    page.CustomChosen();
    page.TextEdited(QStringLiteral("Larghezza"), QStringLiteral("250"));
    // 250 mm less two margins of 15 leaves 220 mm, well above the minimum of 50 mm, so the custom
    // width is taken before the standard paper is chosen again.
    EXPECT_FALSE(page.ExitCheck(QStringLiteral("Larghezza")));
    EXPECT_FALSE(page.StandardChosen());
    // The 250 typed for the custom page must not alter the standard paper, which still shows 210.
    EXPECT_EQ(page.Text(QStringLiteral("Larghezza")), QStringLiteral("210"));
    EXPECT_EQ(page.GetPaperCode(), 4);
    // Landscape A4 holds 150 mm: the sizes exchange.
    EXPECT_FALSE(page.OrientationChosen(false));
    EXPECT_EQ(page.Text(QStringLiteral("Larghezza")), QStringLiteral("297"));
    EXPECT_EQ(page.Text(QStringLiteral("Altezza")), QStringLiteral("210"));
    // A6 landscape is 74 mm high: refused, A4 and its sizes return.
    EXPECT_EQ(page.PaperChosen(2), Refuse(40, QStringLiteral("ComboLayout")));
    // PaperChosen takes an item of the list, so the 2 above is a position. After the refusal the
    // list is back at item 4 and the page is still landscape.
    EXPECT_EQ(page.PaperItem(), 4);
    EXPECT_EQ(page.Text(QStringLiteral("Altezza")), QStringLiteral("210"));
    EXPECT_FALSE(page.PaperChosen(5));
    // Item 5 is the paper with code 3. In landscape it is 297 mm high, 267 mm inside the margins,
    // which holds the 150 mm needed.
    EXPECT_EQ(page.GetPaperCode(), 3);
    EXPECT_EQ(page.Text(QStringLiteral("Larghezza")), QStringLiteral("421"));
}

TEST_F(SheetFormTest, TheAnswerReadsMillimetresBackInTenthsWithTheFallbacks) {
    // Millimetres times ten are rounded to whole tenths, and an exact half goes to the even
    // neighbour: 12,25 gives 122.5 and so 122, while 12,75 gives 127.5 and so 128. The margin 0,25
    // becomes 2 and 1.75 becomes 18.
    const struct {
        const char* Width;
        const char* Margin;
        const char* Scale;
        int32_t WidthTenths, MarginTenths, Scale_;
    } cases[] = {
        {"150", "15", "50", 1500, 150, 50},
        {"12,25", "0,25", "7", 122, 2, 7},  // halves to even
        {"12,75", "1.75", "7", 128, 18, 7}, // either separator
        {"abc", "?", "x", 0, 150, 1},       // no number: 0, 150, 1
    };
    for (const auto& c : cases) {
        // A custom page is needed here, as the typed width is what has to come back in
        // CustomWidth.
        TSheetParamsForm form = Custom(2000, 3000, true);
        TParamsFoglioModel model(form);
        model.TextEdited(QStringLiteral("Larghezza"), QLatin1String(c.Width));
        model.TextEdited(QStringLiteral("EdSinistro"), QLatin1String(c.Margin));
        model.TextEdited(QStringLiteral("EditScala"), QLatin1String(c.Scale));
        model.TextEdited(QStringLiteral("EditNome"), QStringLiteral("Primo piano"));
        model.DescriptionEdited(QStringLiteral("due\nrighe"));
        // Choosing the orientation already set is accepted even when the width is "abc" or far
        // below the minimum, so it does not disturb the edits before they are read.
        ASSERT_TRUE(model.OrientationChosen(true) == std::nullopt);
        // Answer is called without OK, which is how texts that are no numbers reach it and their
        // fallback values are used.
        model.Answer(form);
        EXPECT_EQ(form.CustomWidth, c.WidthTenths) << c.Width;
        EXPECT_EQ(form.LeftMargin, c.MarginTenths) << c.Margin;
        EXPECT_EQ(form.Scale, c.Scale_) << c.Scale;
        EXPECT_EQ(form.CustomHeight, 3000);
        EXPECT_EQ(form.Paper, spCustom);
        EXPECT_EQ(form.Orientation, 1);
        EXPECT_EQ(form.Name, QStringLiteral("Primo piano"));
        EXPECT_EQ(form.Description, QStringLiteral("due\nrighe"));
    }
    // The scale and the name keep the focus while they are not valid.
    TParamsFoglioModel model(A4Portrait());
    // The scale must be a whole number of at least 1, so a fraction and an empty text are refused
    // along with 0 and -3.
    for (const char* scale : {"0", "-3", "1,5", ""}) {
        model.TextEdited(QStringLiteral("EditScala"), QLatin1String(scale));
        EXPECT_EQ(model.ExitCheck(QStringLiteral("EditScala")), RefuseFocus(QStringLiteral("EditScala"))) << scale;
    }
    model.TextEdited(QStringLiteral("EditScala"), QStringLiteral("1"));
    EXPECT_FALSE(model.ExitCheck(QStringLiteral("EditScala")));
    model.TextEdited(QStringLiteral("EditNome"), QString());
    // The scale was set back to a valid 1 first, so the empty name is the reason for this refusal.
    EXPECT_EQ(model.OKButtonClick(), RefuseFocus(QStringLiteral("EditNome")));
    EXPECT_TRUE(model.Cancelled());
}

TEST(SheetScaleForm, ProposesTheCurrentScaleAndTakesOnlyAWholeNumberOf1OrMore) {
    TSheetScaleForm form;
    form.CurrentScale = 200;
    form.Scale = 200;
    // Reads the scale in two forms: the current one as a ratio for display, the proposed one as a
    // bare number for editing.
    TImpostaScalaModel model(form);
    EXPECT_EQ(model.CurrentText(), QStringLiteral("1:200"));
    EXPECT_EQ(model.ScaleText(), QStringLiteral("200"));
    const struct {
        const char* Typed;
        bool Taken;
    } cases[] = {{"150", true}, {" 75 ", true}, {"0", false}, {"-5", false}, {"1,5", false}, {"", false}};
    // A fresh model for each text keeps a refused entry from influencing the next case.
    for (const auto& c : cases) {
        TImpostaScalaModel edited(form);
        edited.ScaleEdited(QLatin1String(c.Typed));
        const TCheck refusal = edited.OKButtonClick();
        EXPECT_EQ(!refusal, c.Taken) << c.Typed;
        if (refusal) {
            EXPECT_EQ(*refusal, RefuseFocus(QStringLiteral("edNuovaScala"))) << c.Typed;
            // A refused entry has no answer to compare, so the rest of the loop is for accepted
            // texts.
            continue;
        }
        // Starts as a copy holding 200, which differs from each accepted value, so Answer must
        // have written the new scale.
        TSheetScaleForm answer = form;
        edited.Answer(answer);
        // Blanks around the number are allowed: " 75 " is accepted and comes back as 75.
        EXPECT_EQ(answer.Scale, QString::fromLatin1(c.Typed).trimmed().toInt()) << c.Typed;
    }
}

} // namespace
