// The source and the modulator forms: their channels picked from the built-in plans or entered
// free, the type rules at 950 MHz, the default channels, and what they hand back.

#include "ParamsModulatoreModel.h"
#include "ParamsSorgenteModel.h"

#include "ListaCanali.h"
#include "StandardTV.h"

#include <gtest/gtest.h>

namespace {

// Builds a form with the given bands, in MHz, and an empty channel list. Reset true stands for a
// new source, which gets default channels; with false the model keeps the list it is given, here
// an empty one.
TSourceParamsForm SourceForm(std::initializer_list<std::pair<double, double>> bands, bool reset) {
    TSourceParamsForm form;
    TListBande list;
    for (const auto& [low, high] : bands)
        list.Add(low, high);
    form.Bands = TCopyOf<TListBande>(list);
    form.Channels = TCopyOf<TListCanaliTV>(std::make_unique<TListCanaliTV>());
    form.Reset = reset;
    return form;
}

// Labels in row order, so a comparison with this list checks the order of the grid as well as its
// content.
QStringList Names(const TParamsSorgenteModel& model) {
    QStringList names;
    for (int row = 0; row < model.RowCount(); ++row)
        names.append(model.Row(row).Channel->Label());
    return names;
}

// The picker cell of a plan channel by name; false when the shown plan has none.
bool CellOf(const TPlanPicker& picker, const char* name, int& row, int& column) {
    // The output parameters are the loop counters themselves, so returning from inside leaves them
    // on the cell found. After a miss they are past the end, which is why callers wrap the call in
    // ASSERT_TRUE before using them. A cell without a channel gives a null pointer and is skipped.
    for (row = 0; row < TPlanPicker::Rows; ++row)
        for (column = 0; column < TPlanPicker::Columns; ++column)
            if (const TCanaleTV* channel = picker.CellChannel(row, column))
                if (channel->Name() == QLatin1String(name)) return true;
    return false;
}

TEST(SourceModel, ANewSourceOpensWithTwoDefaultChannels) {
    const TListStandardTV plans;
    // Plan mode: the first and the last plan channel inside the bands.
    TParamsSorgenteModel planned(SourceForm({{40, 2150}}, true), plans);
    EXPECT_TRUE(planned.PlanMode());
    EXPECT_EQ(planned.Picker().PlanName(), QStringLiteral("Test QM"));
    // The band 40-2150 takes in both ends of the shown plan, so its first channel, E2, and its
    // last, IF4, become the defaults. Each gets a type for its range: PAL for the low one, QPSK
    // for the one above 950 MHz.
    EXPECT_EQ(Names(planned), (QStringList{"E2", "IF4"}));
    EXPECT_EQ(planned.Row(0).Channel->GetModulationText(), QStringLiteral("PAL"));
    EXPECT_EQ(planned.Row(1).Channel->GetModulationText(), QStringLiteral("QPSK"));
    EXPECT_EQ(planned.Row(1).Channel->CalcFrequency(), 2132);
    EXPECT_EQ(planned.Row(0).Channel->Level, 80);
    EXPECT_EQ(planned.PlanType, QStringLiteral("PAL"));
    int row = 0, column = 0;
    ASSERT_TRUE(CellOf(planned.Picker(), "IF4", row, column));
    // A default channel is marked in the picker just as if it had been clicked.
    EXPECT_EQ(planned.CellState(row, column), TCellState::Marked);

    // No plan channel in the bands: "C1" and "C2" 4 MHz inside the first band's edges.
    TParamsSorgenteModel free(SourceForm({{3000, 3100}, {3200, 3300}}, true), plans);
    EXPECT_FALSE(free.PlanMode());
    EXPECT_EQ(free.FreeGroupCaption(),
              QStringLiteral(" Canali liberi (3000MHz <> 3100MHz) (3200MHz <> 3300MHz) "));
    // ASSERT because the loop below reads rows 0 and 1.
    ASSERT_EQ(Names(free), (QStringList{"C1", "C2"}));
    // Both channels come from the first band, each 8 MHz wide: 3000 + 4 = 3004 with edges 3000 and
    // 3008, and 3100 - 4 = 3096 with edges 3092 and 3100. The second band appears in the caption
    // but gets no channel.
    const struct { double Frequency, Lower, Upper; } expected[] = {{3004, 3000, 3008}, {3096, 3092, 3100}};
    for (int i = 0; i < 2; ++i) {
        const TCanaleTV& channel = *free.Row(i).Channel;
        EXPECT_EQ(channel.CalcFrequency(), expected[i].Frequency);
        // For a free channel the vision carrier is the entered frequency itself, with no offset
        // from the centre.
        EXPECT_EQ(channel.VisionCarrier(), expected[i].Frequency);
        EXPECT_EQ(channel.LowerEdge(), expected[i].Lower);
        EXPECT_EQ(channel.UpperEdge(), expected[i].Upper);
        EXPECT_EQ(channel.Level, 80);
        EXPECT_TRUE(channel.Active);
        EXPECT_EQ(channel.GetModulationText(), QStringLiteral("QPSK"));
    }
    // An existing source without channels opens empty.
    TParamsSorgenteModel existing(SourceForm({{40, 862}}, false), plans);
    EXPECT_EQ(existing.RowCount(), 0);
}

TEST(SourceModel, FreeChannelsAreCheckedInOrder) {
    const TListStandardTV plans;
    // Focus tells the outcomes apart: null means accepted, and then Message is not looked at. A
    // Focus with Message -1 is a refusal that shows no message and just moves the focus, as for
    // the frequency "abc".
    const struct {
        const char* Name;
        const char* Frequency;
        const char* Bandwidth;
        const char* Type;
        int Message;
        const char* Focus;
    } cases[] = {
        {"X", "960", "36", "QPSK", 282, "ComboTipoSat"}, // lower edge 942: terrestrial
        {"X", "970", "36", "PAL", 283, "ComboTipoSat"},  // lower edge 952: satellite
        {"X", "970", "36", "QPSK", -1, nullptr},         {"X", "970", "36", "Sat.An.", -1, nullptr},
        {"", "970", "36", "QPSK", 48, "EditNome"},       {"A", "970", "36", "QPSK", 49, "EditNome"},
        {"X", "970", "-2", "QPSK", 54, "EditLarghezza"}, {"X", "3000", "36", "QPSK", 58, "EditSegnale"},
        {"X", "500", "8", "COFDM", -1, nullptr}, // touches A (504-512) edge to edge
        {"X", "505", "8", "COFDM", 59, "EditFR"},        {"X", "abc", "8", "COFDM", -1, "EditFR"},
    };
    for (const auto& c : cases) {
        TParamsSorgenteModel model(SourceForm({{40, 2150}}, false), plans);
        // Channel A, 508 MHz and 8 wide, covers 504-512. It is there so that the second entry has
        // a name and a range to collide with.
        model.Name = QStringLiteral("A");
        model.Frequency = QStringLiteral("508");
        model.Bandwidth = QStringLiteral("8");
        model.FreeType = QStringLiteral("COFDM");
        // The setup has to succeed: without A the collision rows and the row counts below would
        // mean nothing.
        ASSERT_FALSE(model.AddButtonClick());
        model.Name = QLatin1String(c.Name);
        model.Frequency = QLatin1String(c.Frequency);
        model.Bandwidth = QLatin1String(c.Bandwidth);
        model.FreeType = QLatin1String(c.Type);
        // The edges are the frequency minus and plus half the bandwidth. 960 - 18 = 942 lies below
        // 950 and refuses QPSK; 970 - 18 = 952 lies above and refuses PAL. 500 at 8 wide ends at
        // 504, where A begins, and is accepted, while 505 covers 501-509 and overlaps.
        const TCheck refusal = model.AddButtonClick();
        if (!c.Focus) {
            EXPECT_FALSE(refusal) << c.Frequency << c.Type;
            EXPECT_EQ(model.RowCount(), 2) << c.Frequency << c.Type;
            EXPECT_TRUE(model.Row(1).Channel->Active);
            EXPECT_EQ(model.Row(1).Channel->GetModulationText(), QLatin1String(c.Type));
            continue;
        }
        ASSERT_TRUE(refusal) << c.Frequency << c.Type;
        EXPECT_EQ(refusal->Message, c.Message) << c.Frequency << c.Type;
        EXPECT_EQ(refusal->Focus, QLatin1String(c.Focus)) << c.Frequency << c.Type;
        // A refusal changes nothing in the list: A is still its single row.
        EXPECT_EQ(model.RowCount(), 1) << c.Frequency << c.Type;
    }
}

TEST(SourceModel, TheNextFreeNameFillsTheFirstGap) {
    const TListStandardTV plans;
    TParamsSorgenteModel model(SourceForm({{40, 862}}, false), plans);
    model.FreeType = QStringLiteral("COFDM");
    model.Bandwidth = QStringLiteral("8");
    // Each pair is the name entered and the name proposed after it. Once C1 is in, C2 is proposed;
    // entering C3 instead leaves the gap, so C2 is proposed again and not C4.
    const std::pair<const char*, const char*> added[] = {{"C1", "C2"}, {"C3", "C2"}};
    double f = 500;
    for (const auto& [name, proposed] : added) {
        model.Name = QLatin1String(name);
        // The increment happens inside the call, giving 520 and 540. At 8 MHz wide these are
        // 516-524 and 536-544, so the overlap check stays out of the way.
        model.Frequency = QString::number(f += 20);
        ASSERT_FALSE(model.AddButtonClick());
        EXPECT_EQ(model.Name, QLatin1String(proposed));
        // The frequency is emptied after an accepted entry, so each round has to set it again.
        EXPECT_TRUE(model.Frequency.isEmpty());
    }
    // The proposal follows the free type selected at the moment of the call: 8 for COFDM, then 6
    // once NTSC is chosen.
    model.ProposeBandwidth();
    EXPECT_EQ(model.Bandwidth, QStringLiteral("8"));
    model.FreeType = QStringLiteral("NTSC");
    model.ProposeBandwidth();
    EXPECT_EQ(model.Bandwidth, QStringLiteral("6"));
}

TEST(SourceModel, PickingMarksTheFormsOwnCopyAndNeverThePlans) {
    const TListStandardTV plans;
    TParamsSorgenteModel model(SourceForm({{40, 2150}}, false), plans);
    int row = 0, column = 0;
    ASSERT_TRUE(CellOf(model.Picker(), "IF1", row, column));
    // A terrestrial type is chosen on purpose for a channel at 950 MHz, so that picking has to
    // correct it.
    model.PlanType = QStringLiteral("PAL");
    EXPECT_FALSE(model.GridCanaliTVSelectCell(row, column));
    ASSERT_EQ(model.RowCount(), 1);
    // At 950 MHz a terrestrial type becomes QPSK, and the combos show it.
    EXPECT_EQ(model.Row(0).Channel->GetModulationText(), QStringLiteral("QPSK"));
    EXPECT_EQ(model.PlanType, QStringLiteral("QPSK"));
    // The row remembers the plan its channel came from.
    EXPECT_EQ(model.Row(0).Plan, QStringLiteral("Test QM"));
    EXPECT_TRUE(model.Row(0).Channel->Active);
    EXPECT_EQ(model.CellState(row, column), TCellState::Marked);
    // Every channel of every plan is looked at, since the pick set Active on the row's channel and
    // must have done so on a copy.
    for (int p = 0; p < plans.Count(); ++p)
        for (int i = 0; i < plans.Item(p).Count(); ++i)
            EXPECT_FALSE(plans.Item(p).Item(i).Active) << "the plans are never written";

    // Clicking the marked channel takes its row out; Delete takes the mark away.
    EXPECT_FALSE(model.GridCanaliTVSelectCell(row, column));
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_EQ(model.CellState(row, column), TCellState::Other);
    // Picked a third time to have a row again for DeleteRow, the second way of clearing the mark.
    model.GridCanaliTVSelectCell(row, column);
    model.DeleteRow(0);
    EXPECT_EQ(model.CellState(row, column), TCellState::Other);

    // A channel outside the bands cannot be picked; an overlapping one is refused (59).
    TParamsSorgenteModel low(SourceForm({{40, 230}}, false), plans);
    ASSERT_TRUE(CellOf(low.Picker(), "E21", row, column));
    EXPECT_EQ(low.CellState(row, column), TCellState::Outside);
    // Clicking a channel outside the bands is ignored rather than refused: no message comes back,
    // and the unchanged row count is the evidence.
    EXPECT_FALSE(low.GridCanaliTVSelectCell(row, column));
    EXPECT_EQ(low.RowCount(), 0);
    low.Name = QStringLiteral("F");
    // Entered at 178 MHz and 8 wide, F covers 174-182, which collides with the plan's E5.
    low.Frequency = QStringLiteral("178");
    low.Bandwidth = QStringLiteral("8");
    low.FreeType = QStringLiteral("PAL");
    ASSERT_FALSE(low.AddButtonClick());
    ASSERT_TRUE(CellOf(low.Picker(), "E5", row, column));
    EXPECT_EQ(low.GridCanaliTVSelectCell(row, column), Refuse(59));
    // The refused pick must leave no mark behind, or the picker would show a channel that has no
    // row.
    EXPECT_EQ(low.CellState(row, column), TCellState::Other);
    // A level that is no number puts the focus on it.
    low.LevelTV = QStringLiteral("alto");
    ASSERT_TRUE(CellOf(low.Picker(), "E12", row, column));
    // The level is read when a plan channel is picked. A text that is no number gives a refusal
    // without a message, only with the field to go to.
    EXPECT_EQ(low.GridCanaliTVSelectCell(row, column), RefuseFocus(QStringLiteral("EditSegnaleTV")));
}

TEST(SourceModel, TheGridRenamesOnlyToAFreeName) {
    const TListStandardTV plans;
    TParamsSorgenteModel model(SourceForm({{3000, 3100}}, true), plans);
    const struct {
        int Column;
        const char* Text;
        int Message;
        QStringList Names;
        double Level;
    } edits[] = {{0, "", 48, {"C1", "C2"}, 80},
                 {0, "C2", 49, {"C1", "C2"}, 80},
                 {0, "Ingresso", -1, {"Ingresso", "C2"}, 80},
                 {4, "75,5", -1, {"Ingresso", "C2"}, 75.5},
                 {4, "forte", -1, {"Ingresso", "C2"}, 75.5}};
    for (const auto& e : edits) {
        const TCheck refusal = model.SetCellText(0, e.Column, QLatin1String(e.Text));
        // An accepted edit has no message to read, so it is mapped to -1 to fit the table.
        EXPECT_EQ(refusal ? refusal->Message : -1, e.Message) << e.Text;
        EXPECT_EQ(Names(model), e.Names) << e.Text;
        EXPECT_EQ(model.Row(0).Channel->Level, e.Level) << e.Text;
    }
    EXPECT_FALSE(model.CellEditable(3));
}

TEST(SourceModel, TheListHandedBackIsSortedAndKeepsTheSourcesIntermodulation) {
    const TListStandardTV plans;
    TSourceParamsForm form = SourceForm({{40, 2150}}, false);
    // These two figures belong to the list and not to a channel. The model has to carry them
    // through although it hands back a list it has sorted anew.
    form.Channels->CsoTV = 66;
    form.Channels->CtbTV = 64;
    auto high = std::make_unique<TCanaleTV>();
    high->SetName(QStringLiteral("S1"));
    // The comparisons below read labels, and a channel built by hand needs its label set as well
    // as its name.
    high->SetLabel(high->Name());
    high->SetLowerEdge(1532);
    high->SetUpperEdge(1568);
    high->SetCalcFrequency(1550);
    // The list takes over the channel, so everything has to be set before this line; afterwards
    // the pointer is null.
    form.Channels->Add(std::move(high));
    TParamsSorgenteModel model(form, plans);
    model.Name = QStringLiteral("T1");
    model.Frequency = QStringLiteral("600");
    model.Bandwidth = QStringLiteral("8");
    model.FreeType = QStringLiteral("COFDM");
    // T1 at 600 MHz is added after S1 at 1550 MHz, so entry order and frequency order differ and
    // the sorting can be seen.
    ASSERT_FALSE(model.AddButtonClick());
    EXPECT_FALSE(model.OKButtonClick());
    model.Answer(form);
    // Checked first because the lines below go through the returned list.
    ASSERT_TRUE(form.Channels);
    ASSERT_EQ(form.Channels->Count(), 2);
    EXPECT_EQ(form.Channels->Item(0).Label(), QStringLiteral("T1"));
    EXPECT_EQ(form.Channels->Item(1).Label(), QStringLiteral("S1"));
    EXPECT_EQ(form.Channels->CsoTV, 66);
    EXPECT_EQ(form.Channels->CtbTV, 64);
    // The satellite figure was not set above, so it has to come back infinite and not as a copy of
    // the terrestrial 66.
    EXPECT_EQ(form.Channels->CsoSat, TCanaleTV::Infinite);
}

// ---- the modulator

TModulatorParamsForm ModulatorForm(int mode, double inMin, double inMax, double outMin, double outMax) {
    TModulatorParamsForm form;
    form.Mode = mode;
    form.InputFreqMin = inMin;
    form.InputFreqMax = inMax;
    form.OutputFreqMin = outMin;
    form.OutputFreqMax = outMax;
    // The value starts at 30, the upper end of its 20-30 window, so tests that leave it alone also
    // show that the bound is included.
    form.ValueMin = 20;
    form.ValueMax = 30;
    form.Value = 30;
    // Both sides get a blank channel, which the model treats as a side still to be filled: it
    // opens on a default channel inside that side's limits.
    form.InputChannel = TCopyOf<TCanaleTV>(std::make_unique<TCanaleTV>());
    form.OutputChannel = TCopyOf<TCanaleTV>(std::make_unique<TCanaleTV>());
    return form;
}

using TM = TParamsModulatoreModel;

TEST(ModulatorModel, KindsTypesAndWhatEachSideShows) {
    const TListStandardTV plans;
    // Kind 0, input 950-2150 without a fixed type: QPSK; output 40-862 with plans.
    TParamsModulatoreModel gain(ModulatorForm(0, 950, 2150, 40, 862), plans);
    EXPECT_TRUE(gain.InputShown());
    // The range decides the type when the catalogue fixes none: an input starting at 950 MHz opens
    // with QPSK, an output starting at 40 with PAL.
    EXPECT_EQ(gain.Side(TM::sdInput).PlanType, QStringLiteral("QPSK"));
    EXPECT_EQ(gain.Side(TM::sdOutput).PlanType, QStringLiteral("PAL"));
    EXPECT_EQ(gain.ValueLabel(), QStringLiteral("Guadagno (20 - 30)"));
    EXPECT_EQ(gain.ValueUnit(), QStringLiteral("dB"));
    EXPECT_TRUE(gain.AvanzateShown());
    // New sides open with the first plan channel inside their limits.
    EXPECT_EQ(gain.Side(TM::sdInput).Channel->Name(), QStringLiteral("IF1"));
    EXPECT_EQ(gain.Side(TM::sdOutput).Channel->Name(), QStringLiteral("E2"));
    EXPECT_EQ(gain.RowCells(TM::sdOutput).value(2), QStringLiteral("Test QM"));

    // Kind 2: the output only, a level, the output type fixed by the catalogue.
    TModulatorParamsForm form = ModulatorForm(2, 0, 0, 950, 2150);
    // Has to be set before the model is built from the form.
    form.OutputType = QStringLiteral("QPSK");
    TParamsModulatoreModel generator(form, plans);
    EXPECT_FALSE(generator.InputShown());
    EXPECT_EQ(generator.ValueUnit(), QStringLiteral("dB\u00B5V"));
    EXPECT_EQ(generator.Side(TM::sdOutput).Channel->GetModulationText(), QStringLiteral("QPSK"));
    // The bandwidth proposed follows the fixed type: 36 for QPSK, where a PAL side gets 8.
    EXPECT_EQ(generator.Side(TM::sdOutput).Bandwidth, QStringLiteral("36"));
    // The side opened with a default channel, and a side that holds one ignores a click on
    // another, so it is emptied before IF2 is picked.
    generator.DeleteChannel(TM::sdOutput);
    int row = 0, column = 0;
    ASSERT_TRUE(CellOf(generator.Side(TM::sdOutput).Picker, "IF2", row, column));
    EXPECT_FALSE(generator.GridCanaliTVSelectCell(TM::sdOutput, row, column));
    EXPECT_EQ(generator.Side(TM::sdOutput).Channel->GetModulationText(), QStringLiteral("QPSK"));
    EXPECT_FALSE(generator.OKButtonClick()) << "no input channel asked of kind 2";
    generator.Answer(form);
    EXPECT_EQ(form.OutputChannel->Name(), QStringLiteral("IF2"));
    // The channel handed back is active without a separate step by the user.
    EXPECT_TRUE(form.OutputChannel->Active);

    // No plan channel inside either side's limits: free groups only, "Opzioni" hidden.
    TParamsModulatoreModel bare(ModulatorForm(1, 3000, 3100, 3200, 3300), plans);
    EXPECT_FALSE(bare.PlanGroupShown(TM::sdInput));
    EXPECT_TRUE(bare.FreeGroupShown(TM::sdOutput));
    EXPECT_FALSE(bare.AvanzateShown());
    // A default at the bottom of the limits, as wide as the bandwidth proposed for the type shown
    // when the types were set (PAL, 8 MHz).
    EXPECT_EQ(bare.Side(TM::sdInput).Channel->LowerEdge(), 3000);
    EXPECT_EQ(bare.Side(TM::sdInput).Channel->UpperEdge(), 3008);
    // The type changes to QPSK because the range lies above 950 MHz, but the width was already
    // taken from PAL: 3000 + 8 = 3008 and not 3036.
    EXPECT_EQ(bare.Side(TM::sdInput).Channel->GetModulationText(), QStringLiteral("QPSK"));
}

TEST(ModulatorModel, AFixedValueIsShownAsTextAndTheValueMustLieInItsWindow) {
    const TListStandardTV plans;
    TModulatorParamsForm fixed = ModulatorForm(0, 40, 862, 40, 862);
    // Equal bounds make the value fixed. The current value is still 30, outside that window, and
    // the field shows 20 all the same.
    fixed.ValueMin = fixed.ValueMax = 20;
    TParamsModulatoreModel model(fixed, plans);
    EXPECT_TRUE(model.ValueFixed());
    EXPECT_EQ(model.ValueLabel(), QStringLiteral("Guadagno 20 dB"));
    EXPECT_EQ(model.ValueText, QStringLiteral("20"));

    const struct {
        const char* Text;
        bool Taken;
    } values[] = {{"25", true}, {"31", false}, {"abc", false}, {"20", true}};
    for (const auto& v : values) {
        TParamsModulatoreModel ranged(ModulatorForm(0, 40, 862, 40, 862), plans);
        EXPECT_EQ(ranged.ValueText, QStringLiteral("30"));
        ranged.ValueText = QLatin1String(v.Text);
        // Negating a TCheck gives true when there is no refusal, which makes it comparable with
        // Taken. Leaving the field and pressing OK must agree on each text.
        EXPECT_EQ(!ranged.ExitCheck(QStringLiteral("EditSegnale")), v.Taken) << v.Text;
        EXPECT_EQ(!ranged.OKButtonClick(), v.Taken) << v.Text;
    }
}

// The two windows of the value: each names its own caption and unit, whatever the kind; OK
// hands the field back through the kind's getter.
TEST(ModulatorModel, TheGainAndTheLevelWindowsEachShowTheirOwnLabel) {
    const TListStandardTV plans;
    // A current value outside the window is replaced by the minimum: 40 in 10-25 shows 10, and 70
    // in 80-110 shows 80. A minimum at or above the maximum counts as fixed at the minimum, so 100
    // with 90 shows 100.
    const struct {
        const char* Name;
        bool Level;
        double Min, Max, Current;
        const char* Label;
        const char* Unit;
        const char* Text;
    } cases[] = {
        {"gain window", false, 10, 25, 12, "Guadagno (10 - 25)", "dB", "12"},
        {"gain outside its window", false, 10, 25, 40, "Guadagno (10 - 25)", "dB", "10"},
        {"fixed gain", false, 18, 18, 40, "Guadagno 18 dB", "dB", "18"},
        {"level window", true, 80, 110, 95, "Segnale (80 - 110)", "dB\u00B5V", "95"},
        {"level below its window", true, 80, 110, 70, "Segnale (80 - 110)", "dB\u00B5V", "80"},
        {"fixed level", true, 100, 90, 95, "Segnale 100 dB\u00B5V", "dB\u00B5V", "100"},
    };
    for (const auto& c : cases)
        for (const int kind : {0, 1}) {
            // Each row runs with a gain kind and a level kind, because the label and unit must
            // follow the range set last and not the kind the model was built with.
            TParamsModulatoreModel model(ModulatorForm(kind, 40, 862, 40, 862), plans);
            if (c.Level) model.SetLevelRange(c.Min, c.Max, c.Current);
            else model.SetGainRange(c.Min, c.Max, c.Current);
            // Decoded as UTF-8 because of the micro sign, whose two bytes would come out as two
            // characters if read as Latin-1. The value text is plain digits and needs no such
            // care.
            EXPECT_EQ(model.ValueLabel(), QString::fromUtf8(c.Label)) << c.Name << " kind " << kind;
            EXPECT_EQ(model.ValueUnit(), QString::fromUtf8(c.Unit)) << c.Name;
            EXPECT_EQ(model.ValueText, QLatin1String(c.Text)) << c.Name;
            EXPECT_EQ(model.ValueFixed(), c.Min >= c.Max) << c.Name;
        }
    // The field read back: a number, 0 when it is none; OK gives the gain of kind 0 and the
    // level of kinds 1 and 2.
    for (const int kind : {0, 1, 2}) {
        TModulatorParamsForm form = ModulatorForm(kind, 40, 862, 40, 862);
        TParamsModulatoreModel model(form, plans);
        // Written with a decimal comma, and inside the 20-30 window so that OK accepts it.
        model.ValueText = QStringLiteral("22,5");
        EXPECT_EQ(kind == 0 ? model.GetGain() : model.GetLevel(), 22.5) << kind;
        ASSERT_FALSE(model.OKButtonClick()) << kind;
        model.Answer(form);
        EXPECT_EQ(form.Value, 22.5) << kind;
        model.ValueText = QStringLiteral("abc");
        // The getters do not refuse anything: a text that is no number simply reads as 0. Keeping
        // such a text out is the task of the exit and OK checks.
        EXPECT_EQ(model.GetLevel(), 0) << kind;
        EXPECT_EQ(model.GetGain(), 0) << kind;
    }
    // A new kind 1 modulator opens on its level window.
    TParamsModulatoreModel level(ModulatorForm(1, 40, 862, 40, 862), plans);
    EXPECT_EQ(level.ValueLabel(), QStringLiteral("Segnale (20 - 30)"));
}

TEST(ModulatorModel, EachSideHoldsOneChannel) {
    const TListStandardTV plans;
    TParamsModulatoreModel model(ModulatorForm(1, 40, 862, 40, 862), plans);
    // A reference into the model, so the fields set here are what AddButtonClick reads, and the
    // result of later calls shows through it.
    TM::TSideState& output = model.Side(TM::sdOutput);
    output.Frequency = QStringLiteral("600");
    output.Bandwidth = QStringLiteral("8");
    output.FreeType = QStringLiteral("COFDM");
    // The side already holds its default E2, so the entry is refused with 47 although the
    // frequency, bandwidth and type would do.
    EXPECT_EQ(model.AddButtonClick(TM::sdOutput), Refuse(47));
    // Another plan channel is refused while the side holds one; the held one is marked.
    int row = 0, column = 0;
    ASSERT_TRUE(CellOf(output.Picker, "E5", row, column));
    EXPECT_EQ(model.CellState(TM::sdOutput, row, column), TCellState::OtherHolding);
    // As in the source form, a click that cannot be taken returns no refusal; that E2 is still
    // held shows it was ignored.
    EXPECT_FALSE(model.GridCanaliTVSelectCell(TM::sdOutput, row, column));
    EXPECT_EQ(output.Channel->Name(), QStringLiteral("E2"));
    // Delete in the output grid empties the output side only.
    model.DeleteChannel(TM::sdOutput);
    EXPECT_TRUE(model.Side(TM::sdInput).Channel);
    // A kind 1 modulator needs a channel on both sides, and OK names the empty one: 254 for the
    // output, 253 for the input.
    EXPECT_EQ(model.OKButtonClick(), Refuse(254, QString(), TMsgKind::Error));
    const struct {
        const char* Frequency;
        const char* Bandwidth;
        const char* Type;
        int Message;
        const char* Focus;
    } cases[] = {{"900", "8", "PAL", 58, "EditFRUscita"},
                 {"600", "-8", "PAL", 54, "EditLarghezzaUscita"},
                 {"600", "8", "QPSK", 282, "ComboTipoSatUscita"},
                 {"?", "8", "PAL", -1, "EditFRUscita"},
                 {"600", "8", "COFDM", -1, nullptr}};
    for (const auto& c : cases) {
        output.Frequency = QLatin1String(c.Frequency);
        output.Bandwidth = QLatin1String(c.Bandwidth);
        output.FreeType = QLatin1String(c.Type);
        const TCheck refusal = model.AddButtonClick(TM::sdOutput);
        if (!c.Focus) {
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal) << c.Frequency;
        EXPECT_EQ(refusal->Message, c.Message) << c.Frequency;
        EXPECT_EQ(refusal->Focus, QLatin1String(c.Focus)) << c.Frequency;
    }
    // The accepted last row: 600 - 4 gives the lower edge 596, and the frequency field is emptied
    // as in the source form.
    EXPECT_EQ(output.Channel->CalcFrequency(), 600);
    EXPECT_EQ(output.Channel->LowerEdge(), 596);
    EXPECT_TRUE(output.Frequency.isEmpty());
    // The input side: outside its limits the focus goes to the value.
    model.DeleteChannel(TM::sdInput);
    TM::TSideState& input = model.Side(TM::sdInput);
    input.Frequency = QStringLiteral("900");
    input.Bandwidth = QStringLiteral("8");
    EXPECT_EQ(model.AddButtonClick(TM::sdInput), Refuse(58, QStringLiteral("EditSegnale")));
    // The output still holds its 600 MHz channel from the loop, so the missing input is what OK
    // reports.
    EXPECT_EQ(model.OKButtonClick(), Refuse(253, QString(), TMsgKind::Error));
}

} // namespace
