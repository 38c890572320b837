// Amplifier stages: the gain and the attenuations across the band, the three rules on a channel
// with their checks, the reset and the adjustment windows, the section rating, the
// intermodulation folds, comparisons, the default names and the records.

#include "RecordBytes.h"
#include "Stadi.h"

#include "ChannelCount.h"
#include "OndaError.h"
#include "StreamUtil.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <functional>

namespace {

// An active PAL channel at f with a level and a C/N (Noise = Level - CN).
std::unique_ptr<TCanaleTV> At(double f, double level, double cn = 50) {
    auto c = std::make_unique<TCanaleTV>();
    c->SetName(QStringLiteral("C%1").arg(f));
    c->SetCalcFrequency(f);
    // The channel is centred on f and 8 MHz wide. The calculation frequency, the edges and the
    // vision carrier all derive from the same f, so a test has one frequency to think about
    // whichever of them the stage reads.
    c->SetLowerEdge(f - 4);
    c->SetUpperEdge(f + 4);
    c->SetVisionCarrier(f);
    c->SetModulationType(TCanaleTV::ModPAL);
    c->Active = true;
    c->Level = level;
    c->Noise = level - cn;
    c->CN = cn;
    return c;
}

// Leaves everything except the kind and the band at the constructor's values. The tests count on
// those defaults being neutral: AdjustableTable expects a bare stage of any of the three kinds to
// have nothing to adjust, and RulesTable never sets a tilt.
std::unique_ptr<TStadioAmplificatore> Stage(uint8_t kind, double low, double high) {
    auto s = std::make_unique<TStadioAmplificatore>();
    s->StageKind = kind;
    s->Band = std::make_unique<TBanda>(low, high);
    return s;
}

// Saved bytes serve as the equality test for whole stages: two stages with the same record agree
// in every stored field, including the working values and the name that SameAs leaves out.
QByteArray StageRecord(const TStadioAmplificatore& stage) {
    TMemoryStream out;
    stage.SaveToStream(out);
    return out.Bytes();
}

QByteArray ListRecord(const TListStadiAmplificatore& list) {
    TMemoryStream out;
    list.SaveToStream(out);
    return out.Bytes();
}

// The stream is dropped after loading, so bytes left over behind the list go unnoticed here; the
// zero-count check in DamagedListRecordsRaise depends on that.
std::unique_ptr<TListStadiAmplificatore> ReadList(const QByteArray& bytes) {
    TMemoryStream in(bytes);
    return TListStadiAmplificatore::LoadFromStream(in);
}

// A stage of every kind with every field set to a value of its own.
std::unique_ptr<TStadioAmplificatore> FullStage() {
    // The values below are repeated as literals in the reset, window, comparison and record tests,
    // so changing one here means changing the expectations there.
    auto s = Stage(skInterstage, 47, 862);
    // The label is part of the band's record but is not carried over by Clone, and SameAs ignores
    // it. A non-empty one is needed to tell these behaviours apart.
    s->Band->Label = QStringLiteral("VHF/UHF");
    // RecordRoundTripsAndRejectsDamage searches the saved bytes for this text to find the kind
    // field behind it, so the text must not turn up earlier in the record.
    s->StageName = QStringLiteral("Ingresso UHF");
    s->Gain = 30.5;
    s->GainRange = 10;
    s->Tilt = 6;
    s->TiltRange = 12;
    s->GainStep1Present = true;
    s->GainStep1 = -6;
    // An absent step still holds a value of its own, which shows that the record stores the value
    // whatever the presence flag says.
    s->GainStep2Present = false;
    s->GainStep2 = 3;
    s->TiltStep1Present = true;
    s->TiltStep1 = -5;
    s->TiltStep2Present = true;
    s->TiltStep2 = 2.25;
    s->NoiseFigure = 7.5;
    s->CtbRating = 118;
    s->CsoRating = 121;
    s->MaxOutput = 112;
    // The working values lie inside their adjustment windows: gain 27 in [20.5, 30.5] and tilt -3
    // in [-6, 6]. The window tests can therefore push one value out and know that the others were
    // valid.
    s->GainSet = 27;
    s->TiltSet = -3;
    s->GainStep1In = true;
    s->GainStep2In = false;
    s->TiltStep1In = true;
    s->TiltStep2In = false;
    s->OutputRange = 8;
    s->MaxInput = 90;
    // 104 is the bottom edge of the output window, 112 - 8, so it also serves as the value that
    // must survive as "inside".
    s->OutputSet = 104;
    s->Attenuation1 = 20;
    s->Equalisation1 = 15;
    s->Equalisation1Range = 15;
    s->Attenuation1Set = 4;
    s->Equalisation1Set = 7;
    s->Attenuation2 = 18;
    // A negative nominal value puts its window above itself: -12 with a range of 12 gives [-12,
    // 0], and the set value -2 lies within it.
    s->Equalisation2 = -12;
    s->Equalisation2Range = 12;
    s->Attenuation2Set = 9;
    s->Equalisation2Set = -2;
    s->Attenuation1Range = 20;
    s->Attenuation2Range = 18;
    s->Gain2 = 16;
    s->MaxOutput2 = 117;
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Values across the band

TEST(Stadio, GainAcrossTheBandTable) {
    // The expected gain follows one line. The effective tilt T is TiltSet plus the tilt steps that
    // are both present and switched in. The low edge gets the gain less T when T is positive and
    // the full gain otherwise; from there the gain changes by T over the band width. With gain 30
    // and T = 10 on 40-860 MHz, 450 MHz gives 20 + 10 * 410 / 820 = 25. So the higher end always
    // keeps the set gain and tilt takes away from the other.
    struct TCase {
        const char* Name;
        double Low, High, GainSet, TiltSet;
        double F, Expected;
        std::function<void(TStadioAmplificatore&)> Steps;
    };
    // The loop calls Steps for every row, and calling an empty std::function throws, so rows
    // without steps need this function that does nothing.
    const auto none = [](TStadioAmplificatore&) {};
    const TCase cases[] = {
        {"flat, low edge", 47, 862, 30, 0, 47, 30, none},
        {"flat, middle", 47, 862, 30, 0, 450, 30, none},
        {"flat, high edge", 47, 862, 30, 0, 862, 30, none},
        {"tilt 10, low edge", 40, 860, 30, 10, 40, 20, none},
        {"tilt 10, middle", 40, 860, 30, 10, 450, 25, none},
        {"tilt 10, high edge", 40, 860, 30, 10, 860, 30, none},
        {"tilt -10, low edge", 40, 860, 30, -10, 40, 30, none},
        {"tilt -10, middle", 40, 860, 30, -10, 450, 25, none},
        {"tilt -10, high edge", 40, 860, 30, -10, 860, 20, none},
        // The line goes on outside the band: 10 dB over 820 MHz, 410 MHz further.
        {"tilt 10, above the band", 40, 860, 30, 10, 1270, 35, none},
        {"tilt 10, below the band", 40, 860, 30, 10, 0, 20 - 10.0 * 40 / 820, none},
        // A switched-in tilt step of -5 with TiltSet 3 is an effective tilt of -2.
        {"tilt step in, low edge", 40, 860, 30, 3, 40, 30,
         [](TStadioAmplificatore& s) {
             // TiltSet 3 with the step of -5 turns the slope over: the effective tilt is -2, so
             // the low edge keeps the full 30 and the high edge drops to 28.
             s.TiltStep1Present = true;
             s.TiltStep1 = -5;
             s.TiltStep1In = true;
         }},
        {"tilt step in, high edge", 40, 860, 30, 3, 860, 28,
         [](TStadioAmplificatore& s) {
             // The high edge case goes through the second step, so both tilt steps are shown to
             // enter the sum in the same way.
             s.TiltStep2Present = true;
             s.TiltStep2 = -5;
             s.TiltStep2In = true;
         }},
        {"tilt step present but out", 40, 860, 30, 3, 40, 27,
         [](TStadioAmplificatore& s) {
             // Without the switch the step has no effect: the tilt stays 3 and the low edge is 30
             // - 3 = 27.
             s.TiltStep1Present = true;
             s.TiltStep1 = -5;
         }},
        {"tilt step switched in but not present", 40, 860, 30, 3, 40, 27,
         [](TStadioAmplificatore& s) {
             // The switch alone is not enough either. A stale flag on a step the stage does not
             // have must not alter the gain.
             s.TiltStep1 = -5;
             s.TiltStep1In = true;
         }},
        {"both gain steps in", 47, 862, 30, 0, 600, 30 - 6 + 2.5,
         [](TStadioAmplificatore& s) {
             // Gain steps add up with their signs and shift the whole line: 30 - 6 + 2.5 = 26.5 at
             // any frequency when the tilt is 0.
             s.GainStep1Present = s.GainStep1In = true;
             s.GainStep1 = -6;
             s.GainStep2Present = s.GainStep2In = true;
             s.GainStep2 = 2.5;
         }},
        {"gain step present but out", 47, 862, 30, 0, 600, 30,
         [](TStadioAmplificatore& s) {
             s.GainStep1Present = true;
             s.GainStep1 = -6;
         }},
        {"a band without width", 600, 600, 30, 10, 100, 30, none},
    };
    for (const TCase& c : cases) {
        // A band whose edges coincide has no slope to divide by its width. The last row expects
        // the plain gain of 30 there, with the tilt ignored.
        auto s = Stage(skAmplifier, c.Low, c.High);
        s->GainSet = c.GainSet;
        s->TiltSet = c.TiltSet;
        // The steps are applied after the set values, so a row may override either of them.
        c.Steps(*s);
        EXPECT_NEAR(s->GainAt(c.F), c.Expected, 1e-12) << c.Name;
    }
}

// An equaliser adds to the set attenuation at one end of the band. A positive one adds its full
// value at the low edge and nothing at the high edge, a negative one the other way round. For -8
// at 1300 MHz the line runs on past the edge: 6 + 8 * 1200 / 800 = 18.
TEST(Stadio, AttenuationsAcrossTheBandTable) {
    struct TCase {
        const char* Name;
        double Set, Equalisation, F, Expected;
    };
    // Band 100-900 MHz.
    const TCase cases[] = {
        {"no equaliser", 6, 0, 500, 6},
        {"equaliser 8, low edge", 6, 8, 100, 14},
        {"equaliser 8, middle", 6, 8, 500, 10},
        {"equaliser 8, high edge", 6, 8, 900, 6},
        {"equaliser -8, low edge", 6, -8, 100, 6},
        {"equaliser -8, high edge", 6, -8, 900, 14},
        {"equaliser -8, above the band", 6, -8, 1300, 18},
    };
    for (const TCase& c : cases) {
        auto s = Stage(skInterstage, 100, 900);
        s->Attenuation1Set = c.Set;
        s->Equalisation1Set = c.Equalisation;
        // The second section gets one dB more than the first, so reading the wrong section's
        // attenuator would show up as an error of exactly 1 dB.
        s->Attenuation2Set = c.Set + 1;
        s->Equalisation2Set = c.Equalisation;
        EXPECT_DOUBLE_EQ(s->Attenuation1At(c.F), c.Expected) << c.Name;
        EXPECT_DOUBLE_EQ(s->Attenuation2At(c.F), c.Expected + 1) << c.Name << " (second section)";
    }
}

// ---------------------------------------------------------------------------------------------
// The rules

TEST(Stadio, RulesTable) {
    // Message is what ApplyRule returns: 0 when the channel passes, 176 for a level above the
    // highest output, 132 and 133 for an AGC input below and above its window. The limits
    // themselves still pass.
    struct TCase {
        const char* Name;
        uint8_t Kind;
        double Input;
        int Message;
        double Level;      // after the rule, when it passed
        double StageLevel; // likewise
    };
    // Kind 0: gain 30 flat, highest output 110.
    // Kind 1: AGC window [90 - 20, 90], output 100.
    // Kind 2: at 475 MHz the first attenuator gives 5 dB (3 + equaliser 4 sloped half way) and
    // the second 3 dB; gains 20 and 15; 95 after the first section, 107 after the second.
    const TCase cases[] = {
        {"amplifier", skAmplifier, 70, 0, 100, 0},
        {"amplifier exactly at its highest output", skAmplifier, 80, 0, 110, 0},
        {"amplifier above its highest output", skAmplifier, 80.01, 176, 0, 0},
        {"AGC bottom of the window", skOutput, 70, 0, 100, 0},
        {"AGC just below the window", skOutput, 69.9, 132, 0, 0},
        {"AGC top of the window", skOutput, 90, 0, 100, 0},
        {"AGC just above the window", skOutput, 90.1, 133, 0, 0},
        {"AGC from the middle", skOutput, 83.5, 0, 100, 0},
        {"interstage", skInterstage, 80, 0, 107, 95},
        {"interstage first section exactly at its highest", skInterstage, 79, 0, 106, 94},
        {"interstage first section above its highest", skInterstage, 80.5, 176, 0, 0},
        {"interstage second section above its highest", skInterstage, 78.5, 176, 0, 0},
    };
    // The interstage row with input 80 runs 80 - 5 + 20 = 95 after the first section, then 95 - 3
    // + 15 = 107 after the second. Both results equal their limits and pass.
    for (const TCase& c : cases) {
        auto s = Stage(c.Kind, 50, 900);
        s->GainSet = 30;
        // The first section's limit for an interstage stage is this same field. The AGC rows pass
        // with an output of 100 while it stands at 95, so that rule takes its level from OutputSet
        // without comparing the two.
        s->MaxOutput = c.Kind == skAmplifier ? 110 : 95;
        s->MaxInput = 90;
        s->OutputSet = 100;
        // For an AGC stage Gain is not added to the level; it is the width of the input window
        // below MaxInput, here 90 - 20 = 70 at the bottom.
        if (c.Kind == skOutput) s->Gain = 20;
        if (c.Kind == skInterstage) {
            s->Gain = 20;
            s->Gain2 = 15;
            s->Attenuation1Set = 3;
            s->Equalisation1Set = 4;
            s->Attenuation2Set = 3;
            // Input 78.5 gives 93.5 after the first section, which is within 95, and 105.5 after
            // the second. Lowering the second limit to 105 for that row makes the second section
            // the one that refuses the channel.
            s->MaxOutput2 = c.Input == 78.5 ? 105 : 107;
        }
        // 475 MHz is the middle of the 50-900 MHz band, so an equaliser of 4 contributes exactly 2
        // dB. The C/N of 44 differs from the helper's default of 50.
        auto channel = At(475, c.Input, 44);
        // Starts at a value no row expects, so the 0 of the one-section kinds proves that the rule
        // writes the stage level rather than leaving it alone.
        double stageLevel = -1;
        EXPECT_EQ(s->ApplyRule(c.Kind, *channel, stageLevel), c.Message) << c.Name;
        // A refused channel has no promised contents, so its level and noise are not looked at.
        if (c.Message != 0) continue;
        EXPECT_NEAR(channel->Level, c.Level, 1e-12) << c.Name;
        EXPECT_NEAR(stageLevel, c.StageLevel, 1e-12) << c.Name;
        // The noise moves with the level: the C/N is what it was at the input.
        EXPECT_DOUBLE_EQ(channel->CN, 44) << c.Name;
        EXPECT_NEAR(channel->Noise, channel->Level - 44, 1e-12) << c.Name;
    }
}

// A kind outside the three known ones is no error for ApplyRule: it reports 0, sets the stage
// level to 0 and does not apply the gain of 30.
TEST(Stadio, UnknownKindPassesTheChannelUnchanged) {
    auto s = Stage(skAmplifier, 50, 900);
    s->GainSet = 30;
    auto channel = At(475, 70);
    double stageLevel = -1;
    EXPECT_EQ(s->ApplyRule(7, *channel, stageLevel), 0);
    EXPECT_EQ(stageLevel, 0);
    EXPECT_DOUBLE_EQ(channel->Level, 70);
}

// ---------------------------------------------------------------------------------------------
// Working values

TEST(Stadio, ResetValueTable) {
    // A reset moves the nominal value through its whole range towards and possibly past zero. A
    // negative value has the range added, -6 + 10 = 4; others have it subtracted, 6 - 10 = -4.
    // Zero counts with the positive ones, so 0 with range 5 gives -5. With no range the value
    // stays.
    struct TCase {
        double Value, Range, Expected;
    };
    const TCase cases[] = {
        {6, 10, -4}, {-6, 10, 4}, {15, 0, 15}, {0, 5, -5}, {-0.5, 0, -0.5}, {20, 20, 0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(TStadioAmplificatore::ResetValue(c.Value, c.Range), c.Expected)
            << c.Value << " with range " << c.Range;
}

TEST(Stadio, ResetWorkingValuesByKind) {
    // FullStage is an interstage stage with all fields filled, so changing the kind shows which
    // fields a reset touches and which it leaves.
    auto zero = FullStage();
    zero->StageKind = skAmplifier;
    zero->ResetWorkingValues();
    // The gain goes back to its nominal value, not to the end of its range as the tilt does:
    // ResetValue would give 30.5 - 10 = 20.5.
    EXPECT_DOUBLE_EQ(zero->GainSet, 30.5) << "the nominal gain";
    EXPECT_DOUBLE_EQ(zero->TiltSet, 6 - 12);
    EXPECT_FALSE(zero->GainStep1In);
    EXPECT_FALSE(zero->TiltStep1In);
    EXPECT_FALSE(zero->TiltStep2In);
    // Other kinds' values stay.
    EXPECT_DOUBLE_EQ(zero->OutputSet, 104);
    EXPECT_DOUBLE_EQ(zero->Attenuation1Set, 4);

    auto absent = FullStage();
    absent->StageKind = skAmplifier;
    absent->GainStep2In = true; // the step is not present: its flag is left alone
    absent->ResetWorkingValues();
    EXPECT_TRUE(absent->GainStep2In);

    auto one = FullStage();
    one->StageKind = skOutput;
    one->ResetWorkingValues();
    // Like the gain, the output returns to the nominal 112 and not to the bottom of its window,
    // 104.
    EXPECT_DOUBLE_EQ(one->OutputSet, 112) << "the nominal output";
    EXPECT_DOUBLE_EQ(one->GainSet, 27);
    EXPECT_TRUE(one->GainStep1In);

    auto two = FullStage();
    two->ResetWorkingValues();
    EXPECT_DOUBLE_EQ(two->Attenuation1Set, 0);  // 20 - 20
    EXPECT_DOUBLE_EQ(two->Attenuation2Set, 0);  // 18 - 18
    EXPECT_DOUBLE_EQ(two->Equalisation1Set, 0); // 15 - 15
    EXPECT_DOUBLE_EQ(two->Equalisation2Set, 0); // -12 + 12
    // The second pass checks that a reset starts from the nominal values and not from the previous
    // result: without a range the attenuator returns to 20, and the equaliser goes from -12 by 5
    // to -7.
    two->Attenuation1Range = 0;
    two->Equalisation2Range = 5;
    two->ResetWorkingValues();
    EXPECT_DOUBLE_EQ(two->Attenuation1Set, 20);
    EXPECT_DOUBLE_EQ(two->Equalisation2Set, -7);
    EXPECT_DOUBLE_EQ(two->OutputSet, 104);
}

// A window spans the range from the nominal value: downwards for a positive one, upwards for a
// negative one. A value outside goes to the window's top end rather than to the nearest edge. Tilt
// 6 with range 12 gives [-6, 6], so -7 becomes 6; tilt -6 with range 12 gives the same window, and
// -7 again becomes 6, not the nominal -6.
TEST(Stadio, AdjustmentWindowsTable) {
    struct TCase {
        const char* Name;
        uint8_t Kind;
        std::function<void(TStadioAmplificatore&)> Set;
        std::function<double(const TStadioAmplificatore&)> Get;
        double Expected;
    };
    // FullStage: gain 30.5 range 10, tilt 6 range 12, output 112 range 8, attenuations 20/20
    // and 18/18, equalisers 15/15 and -12/12.
    const TCase cases[] = {
        {"gain inside", skAmplifier, [](auto& s) { s.GainSet = 20.5; }, [](auto& s) { return s.GainSet; },
         20.5},
        {"gain below", skAmplifier, [](auto& s) { s.GainSet = 20; }, [](auto& s) { return s.GainSet; }, 30.5},
        {"gain above", skAmplifier, [](auto& s) { s.GainSet = 31; }, [](auto& s) { return s.GainSet; }, 30.5},
        {"gain without range", skAmplifier,
         [](auto& s) {
             // A range of 0 means there is no window to enforce, so even a gain of 3 against a
             // nominal 30.5 is left as it is.
             s.GainRange = 0;
             s.GainSet = 3;
         },
         [](auto& s) { return s.GainSet; }, 3},
        {"tilt inside", skAmplifier, [](auto& s) { s.TiltSet = -6; }, [](auto& s) { return s.TiltSet; }, -6},
        {"tilt below", skAmplifier, [](auto& s) { s.TiltSet = -7; }, [](auto& s) { return s.TiltSet; }, 6},
        {"negative tilt: window above it", skAmplifier,
         [](auto& s) {
             // With the nominal tilt at -6 the window reaches up to 6, so the upper edge itself
             // must be kept.
             s.Tilt = -6;
             s.TiltSet = 6;
         },
         [](auto& s) { return s.TiltSet; }, 6},
        {"negative tilt: below the window", skAmplifier,
         [](auto& s) {
             s.Tilt = -6;
             s.TiltSet = -7;
         },
         [](auto& s) { return s.TiltSet; }, 6},
        {"output below", skOutput, [](auto& s) { s.OutputSet = 103; }, [](auto& s) { return s.OutputSet; },
         112},
        {"output inside", skOutput, [](auto& s) { s.OutputSet = 104; }, [](auto& s) { return s.OutputSet; },
         104},
        {"attenuation above", skInterstage, [](auto& s) { s.Attenuation2Set = 19; },
         [](auto& s) { return s.Attenuation2Set; }, 18},
        {"equaliser below", skInterstage, [](auto& s) { s.Equalisation1Set = -1; },
         [](auto& s) { return s.Equalisation1Set; }, 15},
        {"negative equaliser inside", skInterstage, [](auto& s) { s.Equalisation2Set = -2; },
         [](auto& s) { return s.Equalisation2Set; }, -2},
        {"negative equaliser above", skInterstage, [](auto& s) { s.Equalisation2Set = 0.5; },
         [](auto& s) { return s.Equalisation2Set; }, 0},
        {"other kinds' values stay", skOutput, [](auto& s) { s.GainSet = 99; },
         [](auto& s) { return s.GainSet; }, 99},
    };
    for (const TCase& c : cases) {
        auto s = FullStage();
        // The kind is set before the fit because it selects which working values are examined; the
        // last row keeps a gain of 99 on an AGC stage for that reason.
        s->StageKind = c.Kind;
        c.Set(*s);
        s->FitWorkingValuesToWindows();
        EXPECT_DOUBLE_EQ(c.Get(*s), c.Expected) << c.Name;
    }
}

// Whether a stage can be adjusted depends on the ranges of its own kind, plus the presence of a
// step for an amplifier. Ranges and steps belonging to another kind do not count. A range of -1
// counts as well, so the test is for a value other than 0 and not for a positive one.
TEST(Stadio, AdjustableTable) {
    struct TCase {
        const char* Name;
        uint8_t Kind;
        std::function<void(TStadioAmplificatore&)> Set;
        bool Expected;
    };
    const auto none = [](TStadioAmplificatore&) {};
    const TCase cases[] = {
        {"amplifier, nothing", skAmplifier, none, false},
        {"amplifier, gain range", skAmplifier, [](auto& s) { s.GainRange = 1; }, true},
        {"amplifier, tilt range", skAmplifier, [](auto& s) { s.TiltRange = -1; }, true},
        {"amplifier, a step", skAmplifier, [](auto& s) { s.TiltStep2Present = true; }, true},
        {"amplifier, an output range does not count", skAmplifier, [](auto& s) { s.OutputRange = 5; }, false},
        {"AGC, nothing", skOutput, [](auto& s) { s.GainRange = 5; }, false},
        {"AGC, output range", skOutput, [](auto& s) { s.OutputRange = 5; }, true},
        {"interstage, nothing", skInterstage, [](auto& s) { s.GainStep1Present = true; }, false},
        {"interstage, second equaliser", skInterstage, [](auto& s) { s.Equalisation2Range = 3; }, true},
        {"interstage, first attenuator", skInterstage, [](auto& s) { s.Attenuation1Range = 3; }, true},
    };
    for (const TCase& c : cases) {
        auto s = Stage(c.Kind, 47, 862);
        c.Set(*s);
        EXPECT_EQ(s->IsAdjustable(), c.Expected) << c.Name;
    }
}

// ---------------------------------------------------------------------------------------------
// Intermodulation

TEST(Stadio, SectionRatingTable) {
    // A positive rating is raised by 10 log10(1 + 10^(-gain / 10)), so the correction fades as the
    // gain grows: 3.01 dB at gain 0 but 0.04 dB at gain 20. Ratings of 0 and below come back
    // unchanged, because they carry the meanings "adds nothing" and "not declared" into the fold.
    struct TCase {
        double Rating, Gain, Expected;
    };
    const TCase cases[] = {
        {120, 20, 120.04321373782642}, // 120 + 10 log10(1.01)
        {120, 0, 123.01029995663981},  // 120 + 10 log10(2)
        {-1, 20, -1},
        {0, 20, 0},
        {118, 15, 118.13520922108039}, // 118 + 10 log10(1 + 10^-1.5)
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(TStadioAmplificatore::SectionRating(c.Rating, c.Gain), c.Expected, 1e-9)
            << c.Rating << " with gain " << c.Gain;
}

TEST(Stadio, AmplifierFold) {
    // Output channels up to 105 dBuV terrestrial and 95 satellite; 12 channels: 5.5 dB.
    auto s = Stage(skAmplifier, 47, 2150);
    // An amplifier uses its ratings as they are; the SectionRating correction appears in the
    // interstage sums but not in these.
    s->CsoRating = 120;
    s->CtbRating = 118;
    s->TiltSet = 8;
    // The tilt term of the CTB figure is 0.6 times the effective tilt, so the step has to be
    // counted: 0.6 * 10 = 6, against 4.8 for TiltSet alone.
    s->TiltStep1Present = s->TiltStep1In = true;
    s->TiltStep1 = 2; // effective tilt 10
    TListCanaliTV input;
    // Just one input figure is set. CSO therefore tests the summing with an earlier contribution,
    // while CTB shows that an input without one leaves the stage's own figure intact.
    input.CsoTV = 72;
    TListCanaliTV output;
    // The 101 dBuV channel must not matter: the terrestrial figures use the highest level in their
    // range, 105, and the satellite channel is judged separately with its own 95.
    output.Add(At(470, 105));
    output.Add(At(600, 101));
    output.Add(At(1550, 95));
    s->AddIntermodulation(skAmplifier, output, input, ChannelCountDb(12));
    // CSO: 60 + 120 - 105 - 5.5 = 69.5 power-summed with the input's 72:
    // -10 log10(10^-7.2 + 10^-6.95).
    EXPECT_NEAR(output.CsoTV, 67.56224079643751, 1e-9);
    // CTB: 60 + 236 - 210 - 11 + 6 = 81; the input had none.
    EXPECT_NEAR(output.CtbTV, 81, 1e-9);
    // Satellite: 35 + 120 - 95 - 5.5 = 54.5 and 35 + 236 - 190 - 11 + 6 = 76.
    EXPECT_NEAR(output.CsoSat, 54.5, 1e-9);
    // CTB counts rating, level and channel correction twice, where CSO counts them once: 35 + 2 *
    // 118 - 2 * 95 - 2 * 5.5 + 6 = 76.
    EXPECT_NEAR(output.CtbSat, 76, 1e-9);
    EXPECT_TRUE(output.HasTV);
    EXPECT_TRUE(output.HasSat);
    EXPECT_TRUE(output.CsoKnown);
}

TEST(Stadio, InterstageFold) {
    // Gains 20 and 15, ratings 120 (CSO) and 118 (CTB), equalisers 2 and 4; the highest level
    // after the first section is 95 and after the second 107; correction 5.5 dB.
    auto s = Stage(skInterstage, 47, 862);
    // Each section has its own gain, which goes into SectionRating, while the two declared ratings
    // are shared by both sections.
    s->Gain = 20;
    s->Gain2 = 15;
    s->CsoRating = 120;
    s->CtbRating = 118;
    // The equalisers take the place of the tilt in the CTB term, each for its own section: 0.6 * 2
    // = 1.2 and 0.6 * 4 = 2.4.
    s->Equalisation1Set = 2;
    s->Equalisation2Set = 4;
    TListCanaliTV input;
    TListCanaliTV output;
    output.Add(At(470, 107));
    output.Add(At(600, 100));
    // Stage levels are stored by channel index, so they can be set once the channels are in the
    // list. The fold needs them because the first section is judged by the level after it, not by
    // the final one held in the channel.
    output.SetStageLevel(0, 95);
    output.SetStageLevel(1, 90);
    s->AddIntermodulation(skInterstage, output, input, 5.5);
    // First section, ratings 120.0432 and 118.0432:
    //   CSO 60 + 120.0432 - 95 - 5.5 = 79.5432; CTB 60 + 236.0864 - 190 - 11 + 1.2 = 96.2864.
    // Second section, ratings 120.1352 and 118.1352:
    //   CSO 60 + 120.1352 - 107 - 5.5 = 67.6352; CTB 60 + 236.2704 - 214 - 11 + 2.4 = 73.6704.
    // Summed: CSO -10 log10(10^-7.95432 + 10^-6.76352) = 67.3640,
    //         CTB -20 log10(10^-4.81432 + 10^-3.68352) = 73.0504.
    EXPECT_NEAR(output.CsoTV, 67.36397070969747, 1e-9);
    // CTB contributions are summed with a divisor of 20 and CSO with 10, so equal CTB figures
    // would cost 6 dB together and equal CSO figures 3 dB.
    EXPECT_NEAR(output.CtbTV, 73.05037714639683, 1e-9);
    EXPECT_FALSE(output.HasSat);
    // With no satellite channel in the output there is nothing to rate, and the figure keeps its
    // "no intermodulation" value.
    EXPECT_EQ(output.CsoSat, TCanaleTV::Infinite);
}

TEST(Stadio, UndeclaredRatingMarksTheFiguresUnknown) {
    auto s = Stage(skInterstage, 47, 862);
    // The two special ratings behave differently: -1 clears the known flag for that figure, while
    // 0 keeps the figure known and passes the input's value through.
    s->CsoRating = -1;
    s->CtbRating = 0;
    TListCanaliTV input;
    input.CtbTV = 66;
    TListCanaliTV output;
    output.Add(At(470, 100));
    output.SetStageLevel(0, 90);
    s->AddIntermodulation(skInterstage, output, input, 0);
    EXPECT_FALSE(output.CsoKnown);
    EXPECT_TRUE(output.CtbKnown);
    EXPECT_DOUBLE_EQ(output.CtbTV, 66) << "a rating of 0 adds nothing";
}

// ---------------------------------------------------------------------------------------------
// Comparisons and names

TEST(Stadio, SameAsTable) {
    // SameAs compares the kind, the band edges and the nominal data that matter to that kind.
    // Names, band labels and working values are left out, so two stages that differ just in how
    // they are adjusted count as the same.
    struct TCase {
        const char* Name;
        uint8_t Kind;
        std::function<void(TStadioAmplificatore&)> Change;
        bool Same;
    };
    const TCase cases[] = {
        {"identical", skAmplifier, [](auto&) {}, true},
        {"name and working values", skAmplifier,
         [](auto& s) {
             s.StageName = QStringLiteral("other");
             s.GainSet = 1;
             s.TiltSet = 2;
             s.OutputSet = 3;
             s.GainStep1In = false;
             s.Attenuation1Set = 5;
             s.Equalisation2Set = 6;
         },
         true},
        {"MaxInput, ratings, noise figure, second section", skAmplifier,
         [](auto& s) {
             // These values are not compared for an amplifier even though they affect its
             // calculated figures or belong to another kind.
             s.MaxInput = 1;
             s.CsoRating = 2;
             s.CtbRating = 3;
             s.NoiseFigure = 4;
             s.Gain2 = 5;
             s.MaxOutput2 = 6;
         },
         true},
        {"kind", skAmplifier, [](auto& s) { s.StageKind = skOutput; }, false},
        {"band edge", skOutput, [](auto& s) { s.Band->High.Frequency = 863; }, false},
        {"band label", skOutput, [](auto& s) { s.Band->Label = QStringLiteral("x"); }, true},
        {"amplifier gain range", skAmplifier, [](auto& s) { s.GainRange = 9; }, false},
        {"amplifier tilt", skAmplifier, [](auto& s) { s.Tilt = 5; }, false},
        {"amplifier step presence", skAmplifier, [](auto& s) { s.GainStep2Present = true; }, false},
        {"amplifier step value", skAmplifier, [](auto& s) { s.TiltStep2 = 2; }, false},
        {"amplifier ignores the AGC values", skAmplifier, [](auto& s) { s.OutputRange = 1; }, true},
        {"AGC nominal output", skOutput, [](auto& s) { s.MaxOutput = 111; }, false},
        {"AGC output range", skOutput, [](auto& s) { s.OutputRange = 7; }, false},
        {"AGC ignores its input window width", skOutput, [](auto& s) { s.Gain = 1; }, true},
        {"interstage attenuator range", skInterstage, [](auto& s) { s.Attenuation2Range = 1; }, false},
        {"interstage equaliser", skInterstage, [](auto& s) { s.Equalisation1 = 1; }, false},
        {"interstage ignores its gains", skInterstage,
         [](auto& s) {
             // MaxOutput is compared for an AGC stage, where it is the nominal output, but not for
             // an interstage stage, where it is a limit.
             s.Gain = 1;
             s.MaxOutput = 2;
         },
         true},
    };
    for (const TCase& c : cases) {
        auto a = FullStage();
        a->StageKind = c.Kind;
        // Cloned after the kind is set, so the two start out alike and the row's change is the
        // sole difference.
        auto b = a->Clone();
        c.Change(*b);
        EXPECT_EQ(a->SameAs(*b), c.Same) << c.Name;
        // Asked from both sides, because with different kinds the answer could otherwise depend on
        // whose kind selects the fields.
        EXPECT_EQ(b->SameAs(*a), c.Same) << c.Name;
    }
}

TEST(Stadio, CloneCopiesEveryFieldButTheBandLabel) {
    auto s = FullStage();
    auto c = s->Clone();
    EXPECT_NE(c->Band.get(), s->Band.get());
    EXPECT_TRUE(c->Band->Label.isEmpty());
    // The label is put back first, since it is in the record and would otherwise be the one
    // difference; the byte comparison then covers all the other stored fields.
    c->Band->Label = s->Band->Label;
    EXPECT_EQ(StageRecord(*c), StageRecord(*s));
}

TEST(ListaStadi, ComparisonsAndClone) {
    TListStadiAmplificatore a;
    a.Add(FullStage());
    a.Add(Stage(skAmplifier, 950, 2150));
    auto b = a.Clone();
    EXPECT_TRUE(a.SameAs(*b));
    EXPECT_TRUE(a.SameKindsAs(*b));
    // A change of range breaks SameAs but not SameKindsAs, which still holds as long as the stage
    // count and the kinds in order agree.
    b->Item(1).GainRange = 3;
    EXPECT_FALSE(a.SameAs(*b));
    EXPECT_TRUE(a.SameKindsAs(*b));
    b->Item(1).StageKind = skOutput;
    EXPECT_FALSE(a.SameKindsAs(*b));
    // Lists of different length are unequal under both comparisons, even though the remaining
    // stage still matches the first one of the other list.
    b->Delete(1);
    EXPECT_FALSE(a.SameAs(*b));
    EXPECT_FALSE(a.SameKindsAs(*b));
    // The clone is deep.
    a.Item(0).GainSet = -50;
    EXPECT_DOUBLE_EQ(b->Item(0).GainSet, 27);
    // One stage is left at this point, so index 5 is out of range and Delete raises an error
    // instead of ignoring the call.
    EXPECT_THROW(b->Delete(5), EOndaError);
}

// The name takes the lowest free number from 1 up, so gaps are filled and the order of the stages
// is irrelevant. Matching is exact: "stage1", "Stage01" and " Stage1" do not occupy number 1.
TEST(ListaStadi, NextDefaultNameTable) {
    struct TCase {
        QStringList Names;
        const char* Expected;
    };
    const TCase cases[] = {
        {{}, "Stage1"},
        {{"Stage1"}, "Stage2"},
        {{"Stage2", "Stage3"}, "Stage1"},
        {{"Stage1", "Stage3"}, "Stage2"},
        {{"stage1", "Stage01", " Stage1"}, "Stage1"},
        {{"Stage2", "Stage1", "Stage3"}, "Stage4"},
    };
    for (const TCase& c : cases) {
        TListStadiAmplificatore list;
        for (const QString& name : c.Names)
            list.Add(Stage(skAmplifier, 47, 862)).StageName = name;
        EXPECT_EQ(list.NextDefaultName(), QString::fromLatin1(c.Expected)) << c.Names.join(",").toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(Stadio, RecordLayout) {
    auto s = FullStage();
    const QByteArray bytes = StageRecord(*s);
    // The band is written as a complete record of its own between tags 14 and 15, without a tag in
    // front. Saving it separately keeps this layout independent of the band's own fields.
    TMemoryStream band;
    s->Band->SaveToStream(band);
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "TStadioAmplificatore")
                                    .Text(2, "1.0")
                                    .Real(3, 30.5)
                                    .Real(4, 10)
                                    .Real(5, 6)
                                    .Real(6, 12)
                                    .Bool(7, true)
                                    .Real(8, -6)
                                    .Bool(9, false)
                                    .Real(10, 3)
                                    .Bool(11, true)
                                    .Real(12, -5)
                                    .Bool(13, true)
                                    .Real(14, 2.25)
                                    .Raw(band.Bytes())
                                    .Real(15, 7.5)
                                    .Real(16, 118)
                                    .Real(17, 121)
                                    .Real(18, 112)
                                    .Real(19, 27)
                                    .Real(20, -3)
                                    .Bool(21, true)
                                    .Bool(22, false)
                                    .Bool(23, true)
                                    .Bool(24, false)
                                    .Text(25, "Ingresso UHF")
                                    .Int(26, 2)
                                    .Real(27, 8)
                                    .Real(28, 90)
                                    .Real(29, 104)
                                    .Real(30, 20)
                                    .Real(31, 15)
                                    .Real(32, 15)
                                    .Real(33, 4)
                                    .Real(34, 7)
                                    .Real(35, 18)
                                    .Real(36, -12)
                                    .Real(37, 12)
                                    .Real(38, 9)
                                    .Real(39, -2)
                                    .Real(41, 20)
                                    .Real(42, 18)
                                    .Real(43, 16)
                                    .Real(44, 117)
                                    .Bytes();
    // The order is part of the format: the fields follow their tags upwards, the name and the kind
    // come after the band, and the numbering goes from 39 straight to 41.
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(band.Bytes().startsWith(TRecordBytes().Text(1, "TBanda").Bytes()));
}

TEST(Stadio, RecordRoundTripsAndRejectsDamage) {
    for (uint8_t kind : {skAmplifier, skOutput, skInterstage}) {
        auto s = FullStage();
        s->StageKind = kind;
        const QByteArray bytes = StageRecord(*s);
        TMemoryStream in(bytes);
        std::unique_ptr<TStadioAmplificatore> read = TStadioAmplificatore::LoadFromStream(in);
        // Reading must stop exactly at the end of the record, because a list stores its stages one
        // after another with nothing between them.
        EXPECT_EQ(in.Position(), bytes.size());
        EXPECT_EQ(StageRecord(*read), bytes) << int(kind);
        EXPECT_EQ(read->Band->Label, QStringLiteral("VHF/UHF"));
        ExpectEveryTruncationFails(bytes, [](TStream& s) { TStadioAmplificatore::LoadFromStream(s); });
    }
    const QByteArray good = StageRecord(*FullStage());
    // One byte follows the characters of a text, so the next field's tag stands at the text's
    // start plus its length plus 1. The assertion below confirms that this is tag 26, the kind.
    const int kindAt = good.indexOf(QByteArray("Ingresso UHF")) + int(qstrlen("Ingresso UHF")) + 1;
    ASSERT_EQ(good[kindAt], char(26));
    // Changes one byte in a copy, so the record keeps its length and a failure to load comes from
    // the value and not from a shifted field.
    const auto patched = [&good](int at, char value) {
        QByteArray bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    // The kind is a four-byte integer with the low byte first: offset 1 behind the tag changes its
    // value to 3 or 255, and offset 4 holds the sign bit. The class names are replaced by ones of
    // equal length to keep the later fields in place.
    const TCase cases[] = {
        {"another class name", QByteArray(good).replace("TStadioAmplificatore", "TStadioAmplificatorX")},
        {"a band of another class", QByteArray(good).replace("TBanda", "TBandX")},
        {"kind 3", patched(kindAt + 1, 3)},
        {"kind 255", patched(kindAt + 1, char(0xFF))},
        {"negative kind", patched(kindAt + 4, char(0x80))},
        {"a tag 40 in place of 41", QByteArray(good).replace(good.size() - 44, 1, QByteArray(1, 40))},
        {"the kind under another tag", patched(kindAt, 27)},
    };
    // The last four reals, tags 41 to 44, take 11 bytes each with their tags, so tag 41 stands 44
    // bytes before the end. This guards the offset used in the table.
    ASSERT_EQ(good[good.size() - 44], char(41));
    for (const TCase& c : cases) {
        TMemoryStream in(c.Bytes);
        EXPECT_THROW(TStadioAmplificatore::LoadFromStream(in), EStreamError) << c.Name;
    }
}

TEST(ListaStadi, RecordRoundTripsAndNamesUnnamedStages) {
    TListStadiAmplificatore list;
    list.Add(FullStage());
    list.Add(Stage(skOutput, 950, 2150)).StageName = QStringLiteral("SAT");
    const QByteArray bytes = ListRecord(list);
    TMemoryStream stages;
    for (const auto& s : list)
        s->SaveToStream(stages);
    EXPECT_EQ(bytes, TRecordBytes()
                         .Text(1, "TListStadiAmplificatore")
                         .Text(2, "1.0")
                         .Int(3, 2)
                         .Raw(stages.Bytes())
                         .Bytes());
    // Both stages have names, so nothing is filled in on reading and the bytes come back
    // identical. A list with unnamed stages would not pass this comparison.
    EXPECT_EQ(ListRecord(*ReadList(bytes)), bytes);
    ExpectEveryTruncationFails(bytes, [](TStream& s) { TListStadiAmplificatore::LoadFromStream(s); });

    // Unnamed stages are named on reading, in list order, without taking a name that is stored
    // anywhere in the list. In the third row the first stage becomes Stage2 because the one behind
    // it already holds Stage1, so the stored names have to be known before the first default is
    // given.
    struct TCase {
        QStringList Stored;
        QStringList Read;
    };
    const TCase cases[] = {
        {{"", "", ""}, {"Stage1", "Stage2", "Stage3"}},
        {{"Stage1", ""}, {"Stage1", "Stage2"}},
        {{"", "Stage1"}, {"Stage2", "Stage1"}},
        {{"VHF", "", "Stage2", ""}, {"VHF", "Stage1", "Stage2", "Stage3"}},
    };
    for (const TCase& c : cases) {
        TListStadiAmplificatore stored;
        for (const QString& name : c.Stored)
            stored.Add(Stage(skAmplifier, 47, 862)).StageName = name;
        std::unique_ptr<TListStadiAmplificatore> read = ReadList(ListRecord(stored));
        QStringList names;
        for (const auto& s : *read)
            names.append(s->StageName);
        EXPECT_EQ(names, c.Read) << c.Stored.join(",").toStdString();
    }
}

TEST(ListaStadi, DamagedListRecordsRaise) {
    TListStadiAmplificatore list;
    list.Add(FullStage());
    const QByteArray good = ListRecord(list);
    // A text field takes its characters plus two bytes. The class name and then the version, 3 + 2
    // = 5, precede the count, and this offset is that of its tag.
    const int countAt = int(qstrlen("TListStadiAmplificatore")) + 2 + 5;
    ASSERT_EQ(good[countAt], char(3));
    const auto withCount = [&good, countAt](uint32_t count) {
        QByteArray bytes = good;
        // The count is written low byte first, in the four bytes behind its tag.
        for (int i = 0; i < 4; ++i)
            bytes[countAt + 1 + i] = char((count >> (8 * i)) & 0xFF);
        return bytes;
    };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    const TCase cases[] = {
        {"another list class",
         QByteArray(good).replace("TListStadiAmplificatore", "TListStadiAmplificatorX")},
        {"negative count", withCount(0xFFFFFFFFu)},
        {"count far beyond the record", withCount(0x7FFFFFFFu)},
        {"one stage more than present", withCount(2)},
    };
    for (const TCase& c : cases) {
        TMemoryStream in(c.Bytes);
        // The huge count has to end in the same stream error as the others, so the loader cannot
        // let a memory failure from such a count reach the caller.
        EXPECT_THROW(TListStadiAmplificatore::LoadFromStream(in), EStreamError) << c.Name;
    }
    // The stage's bytes still follow the zero count. The loader reads as many stages as the count
    // says and does not insist on reaching the end of the stream.
    EXPECT_EQ(ReadList(withCount(0))->Count(), 0) << "an empty list reads";
}
