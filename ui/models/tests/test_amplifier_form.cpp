// The amplifier form: the frames of the adjustable stages, the windows of their values, the
// plug-in pads, and what the form hands back.

#include "ParamsAmplificatoreModel.h"

#include <gtest/gtest.h>

namespace {

// The caller owns the new stage, fills in its values and moves it into a list. The fixed band 47
// to 862 is what the frame titles print later.
std::unique_ptr<TStadioAmplificatore> Stage(const char* name, uint8_t kind) {
    auto stage = std::make_unique<TStadioAmplificatore>();
    stage->StageName = QLatin1String(name);
    stage->StageKind = kind;
    stage->Band = std::make_unique<TBanda>(47, 862);
    return stage;
}

// "TV": gain 30 with range 10, tilt -6 with range 4, a +20 and a -10 gain pad; "SAT": output
// 110 dBµV fixed; "IS": interstage with attenuation 10 range 10, equalisation 5 no range.
TAmplifierParamsForm Form() {
    // The order of the Add calls below sets the data index the tests use with Item(): TV 0, SAT 1,
    // IS 2, the second TV 3. Frames are numbered differently, by name order.
    TListStadiAmplificatore stages;
    auto tv = Stage("TV", skAmplifier);
    tv->Gain = 30;
    tv->GainRange = 10;
    tv->Tilt = -6;
    tv->TiltRange = 4;
    tv->GainStep1Present = true;
    tv->GainStep1 = 20;
    tv->GainStep2Present = true;
    // The fraction matters for the pad's caption, which is expected as -10dB and so drops the .4.
    tv->GainStep2 = -10.4;
    tv->GainSet = 35; // outside its window
    tv->TiltSet = -4;
    auto sat = Stage("SAT", skOutput);
    sat->MaxOutput = 110;
    auto is = Stage("IS", skInterstage);
    is->Attenuation1 = 10;
    is->Attenuation1Range = 10;
    is->Attenuation1Set = 4;
    // No range is set for this equalisation, so its set value 2 shows as a fixed value with 2 at
    // both ends of its window.
    is->Equalisation1 = 5;
    is->Equalisation1Set = 2;
    is->Gain = 22;
    is->Gain2 = 18.5;
    auto twin = Stage("TV", skOutput); // a second "TV": not shown
    twin->MaxOutput = 100;
    twin->OutputRange = 10;
    stages.Add(std::move(tv));
    stages.Add(std::move(sat));
    stages.Add(std::move(is));
    stages.Add(std::move(twin));
    TAmplifierParamsForm form;
    form.Stages = TCopyOf<TListStadiAmplificatore>(stages);
    return form;
}

// A frame's name carries the stage's place in name order, while its Stage field holds the index in
// the data: TV is S2 but Stage 0. The fixed SAT uses up number 1 without getting a frame.
TEST(AmplifierModel, FramesInNameOrderForAdjustableStagesOnly) {
    TParamsAmplificatoreModel model(Form());
    // Name order: IS (0), SAT (1, fixed: no frame), TV (2); the second TV is not shown.
    const auto& frames = model.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Name, QStringLiteral("S0"));
    EXPECT_EQ(frames[0].Kind, QLatin1Char('I'));
    EXPECT_EQ(frames[0].ClassName, QStringLiteral("Tfm_frameStadioInterstage"));
    EXPECT_EQ(frames[0].Band, QStringLiteral("IS: Banda 47MHz <> 862MHz   G max1 = 22dB   G max2 = ") +
                                  ShortestText(18.5) + QStringLiteral("dB"));
    EXPECT_EQ(frames[1].Name, QStringLiteral("S2"));
    EXPECT_EQ(frames[1].Kind, QLatin1Char('A'));
    EXPECT_EQ(frames[1].Stage, 0);
    // The interstage's equalisation has no range, so its field is missing here although the frame
    // shows its value.
    EXPECT_EQ(model.ExitChecked(),
              (QStringList{"S0/EditAttenuazione1", "S2/EditGuadagno", "S2/EditEqualizzazione"}));
}

TEST(AmplifierModel, EveryValueHasItsWindowAndOpensInsideIt) {
    TParamsAmplificatoreModel model(Form());
    const auto& tv = model.Frames()[1].Values;
    const auto& is = model.Frames()[0].Values;
    // The range reaches down from the gain, 30 with range 10 giving 20 to 30, but up from the
    // negative tilt, -6 with range 4 giving -6 to -2. A fixed value has equal ends and no window
    // in its label.
    const struct {
        // This refers into the model's own frames, so the model must outlive the cases.
        const TParamsAmplificatoreModel::TValue& Value;
        bool Adjustable;
        double Min;
        double Max;
        const char* Text;
        const char* Label;
    } cases[] = {
        {tv[0], true, 20, 30, "30", "Guadagno: (20dB <> 30dB):"}, // 35 opened at the top
        {tv[1], true, -6, -2, "-4", "Equalizzazione: (-6dB <> -2dB):"},
        {is[0], true, 0, 10, "4", "Attenuazione (0dB <> 10dB):"},
        {is[1], false, 2, 2, "2", "Equalizzazione:"},
        {is[2], false, 0, 0, "0", "Attenuazione:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Value.Adjustable, c.Adjustable) << c.Label;
        EXPECT_EQ(c.Value.Min, c.Min) << c.Label;
        EXPECT_EQ(c.Value.Max, c.Max) << c.Label;
        EXPECT_EQ(c.Value.Text, QLatin1String(c.Text)) << c.Label;
        EXPECT_EQ(c.Value.LabelText, QString::fromUtf8(c.Label));
    }
    // Opening the form already changes the model's stage: the 35 it came with has become 30 before
    // any edit.
    EXPECT_EQ(model.Stages().Item(0).GainSet, 30);

    // An adjustable output stage: its level in dBµV.
    TListStadiAmplificatore one;
    auto out = Stage("OUT", skOutput);
    out->MaxOutput = 112;
    // The range makes this output adjustable, unlike SAT, so it gets a frame. 112 less 12 gives
    // the lower end 100 in the label.
    out->OutputRange = 12;
    out->OutputSet = 105;
    one.Add(std::move(out));
    TAmplifierParamsForm form;
    form.Stages = TCopyOf<TListStadiAmplificatore>(one);
    TParamsAmplificatoreModel output(form);
    ASSERT_EQ(output.Frames().size(), 1u);
    EXPECT_EQ(output.Frames()[0].Values[0].LabelText, QStringLiteral("Uscita: (100 <> 112 dB\u00B5V):"));
}

// The window is 20 to 30 with both ends allowed, so 20 is taken and 31 is not. A refused text
// leaves the stage at 30, the value the form opened with, and not at the 35 in the data.
TEST(AmplifierModel, AValueOutsideItsWindowOrNoNumberKeepsTheFocusAndTheStage) {
    const struct {
        const char* Text;
        bool Taken;
        double GainSet;
    } cases[] = {
        {"31", false, 30}, {"abc", false, 30}, {"19,9", false, 30}, {"20", true, 20}, {"25.5", true, 25.5}};
    for (const auto& c : cases) {
        // An accepted edit changes the model's stages, so each case starts from a new model.
        TParamsAmplificatoreModel model(Form());
        model.ValueEdited(1, 0, QLatin1String(c.Text));
        const TCheck exit = model.ExitCheck(QStringLiteral("S2/EditGuadagno"));
        // A TCheck that holds something is a refusal; an empty one lets the focus go.
        EXPECT_EQ(!exit, c.Taken) << c.Text;
        if (exit) {
            EXPECT_EQ(*exit, RefuseFocus(QStringLiteral("S2/EditGuadagno"))) << c.Text;
        }
        EXPECT_EQ(model.Stages().Item(0).GainSet, c.GainSet) << c.Text;
        // OK gives the same verdict even though the exit check has already run once for this
        // field.
        EXPECT_EQ(!model.OKButtonClick(), c.Taken) << c.Text << ": OK runs the exit checks";
    }
}

TEST(AmplifierModel, APadGroupHasOneButtonDownAtMost) {
    TParamsAmplificatoreModel model(Form());
    // The lambda reads the frames again at each call, so it sees the state after the latest click.
    const auto pads = [&model] {
        const auto& p = model.Frames()[1].PlugIns;
        return std::vector<bool>{p[0].Down, p[1].Down};
    };
    EXPECT_EQ(model.Frames()[1].PlugIns[0].Caption, QStringLiteral("+20dB"));
    EXPECT_EQ(model.Frames()[1].PlugIns[1].Caption, QStringLiteral("-10dB"));
    EXPECT_FALSE(model.Frames()[1].PlugIns[2].Present);
    EXPECT_FALSE(model.PlugInClick(1, 2)) << "an equalisation pad that is not there";
    // The clicks run in sequence on one model, each starting from the state the last one left.
    // Button 1 first takes over from button 0, then a second click releases it and a third presses
    // it again.
    const struct {
        int Button;
        std::vector<bool> Down;
    } clicks[] = {{0, {true, false}}, {1, {false, true}}, {1, {false, false}}, {1, {false, true}}};
    for (const auto& c : clicks) {
        // True means that the pad exists and the click was handled, so it is also returned when
        // the click releases the button.
        EXPECT_TRUE(model.PlugInClick(1, c.Button));
        EXPECT_EQ(pads(), c.Down) << c.Button;
        EXPECT_EQ(model.Stages().Item(0).GainStep1In, c.Down[0]);
        EXPECT_EQ(model.Stages().Item(0).GainStep2In, c.Down[1]);
    }
}

TEST(AmplifierModel, TheAnswerIsACopyOfTheEditedStages) {
    TAmplifierParamsForm form = Form();
    TParamsAmplificatoreModel model(form);
    // Frame 0 is the interstage, which stands at index 2 in the data; the 7 must come back there.
    model.ValueEdited(0, 0, QStringLiteral("7"));
    EXPECT_FALSE(model.OKButtonClick());
    model.Answer(form);
    ASSERT_TRUE(form.Stages);
    ASSERT_EQ(form.Stages->Count(), 4);
    EXPECT_EQ(form.Stages->Item(2).Attenuation1Set, 7);
    // The gain was not edited, yet the answer carries the 30 set on opening instead of the
    // original 35.
    EXPECT_EQ(form.Stages->Item(0).GainSet, 30);
    // Its window would be 90 to 100, so the 0 also shows that stages without a frame are not
    // pulled into their window.
    EXPECT_EQ(form.Stages->Item(3).OutputSet, 0) << "the stage not shown keeps its value";
}

} // namespace
