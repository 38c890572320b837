/*
 * Checks the built-in list of TV channel plans: their number and order, what their rows hold, how
 * a plan sorts by frequency, and how the list fills a combo box. Each test builds its own
 * TListStandardTV and only reads it; the one test that changes rows works on a clone. The tables
 * address plans by index, so they depend on the order that the first test checks. A fake combo box
 * records what the filling does to it.
 */
#include "StandardTV.h"

#include <gtest/gtest.h>

namespace {

// Linear search by exact name; the first match wins. The result points into the plan, so it must
// not outlive the list that holds it, and nullptr means that no row has the name.
const TCanaleTV* FindRow(const TListCanaliTV& plan, const QString& name) {
    for (int i = 0; i < plan.Count(); ++i)
        if (plan.Item(i).Name() == name) return &plan.Item(i);
    return nullptr;
}

class TFakeCombo : public IPlanComboBox {
public:
    void Clear() override {
        Texts.clear();
        Plans.clear();
        ++Clears;
    }
    void AddItem(const QString& text, const TListCanaliTV* plan) override {
        Texts.append(text);
        Plans.push_back(plan);
    }
    void SetItemIndex(int index) override { Index = index; }

    QStringList Texts;
    std::vector<const TListCanaliTV*> Plans;
    // Starts at -2, which is neither a row nor the -1 for no selection, so a filling that sets no
    // index fails even where -1 is expected.
    int Index = -2;
    int Clears = 0;
};

} // namespace

TEST(StandardTV, NinePlansWithTheirRowCounts) {
    const TListStandardTV plans;
    struct Case {
        const char* Name;
        int Rows;
    } cases[] = {
        {"Test QM", 20},
        {"Standard B + G Europe", 95},
        {"Standard B Italy", 10},
        {"Standard D Russia - OIRT", 12},
        {"Standard I Ireland", 10},
        {"Standard L France", 6},
        {"Standard I Great Britain - South Africa", 10},
        {"Standard Ki French oversea territories", 6},
        {"Standard H Australia", 42},
    };
    // Stops the test before the loop can ask for a plan that is not there.
    ASSERT_EQ(plans.Count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(plans.Item(i).PlanName, QString::fromLatin1(cases[i].Name)) << i;
        EXPECT_EQ(plans.Item(i).Count(), cases[i].Rows) << cases[i].Name;
    }
    // The sum of the rows above: 20 + 95 + 10 + 12 + 10 + 6 + 10 + 6 + 42.
    EXPECT_EQ(plans.RowCount(), 211);
}

TEST(StandardTV, EveryRowIsAnInactivePalRowOfItsPlan) {
    const TListStandardTV plans;
    for (int p = 0; p < plans.Count(); ++p) {
        const TListCanaliTV& plan = plans.Item(p);
        QStringList names;
        for (int i = 0; i < plan.Count(); ++i) {
            const TCanaleTV& c = plan.Item(i);
            EXPECT_FALSE(c.Active) << c.Name().toStdString();
            EXPECT_EQ(c.ModulationType(), TCanaleTV::ModPAL);
            EXPECT_EQ(c.Level, 0);
            EXPECT_EQ(c.Noise, 0);
            EXPECT_EQ(c.CN, 9999999.0);
            EXPECT_EQ(c.Label(), c.Name());
            EXPECT_EQ(c.PlanName(), plan.PlanName);
            EXPECT_EQ(c.CalcFrequency(), c.VisionCarrier());
            EXPECT_LT(c.LowerEdge(), c.UpperEdge()) << c.Name().toStdString();
            EXPECT_FALSE(names.contains(c.Name())) << "duplicate " << c.Name().toStdString();
            names.append(c.Name());
            // Lower edges may be equal but must not fall; the first row has nothing before it to
            // compare with.
            if (i > 0) {
                EXPECT_LE(plan.Item(i - 1).LowerEdge(), c.LowerEdge()) << c.Name().toStdString() << ": rows ascend";
            }
        }
    }
}

TEST(StandardTV, SelectedRows) {
    const TListStandardTV plans;
    struct Case {
        // Index in the order of the first test: 5 is Standard L France.
        int Plan;
        const char* Name;
        const char* Band;
        // Compared exactly, without a tolerance. E2 has its vision carrier at 47 + 1.25 = 48.25
        // and sound at 48.25 + 5.5 = 53.75; FM holds 98, the middle of 88 to 108, for both; I(12)
        // has edges but 0 for both carriers.
        double Lower, Upper, Vision, Sound;
    } cases[] = {
        {0, "E2", "I", 47, 54, 48.25, 53.75},          {0, "FM", "I", 88, 108, 98, 98},
        {0, "S38", "S", 438, 446, 439.25, 439.25},     {0, "IF1", "V", 950, 986, 968, 968},
        {0, "IF4", "V", 2114, 2150, 2132, 2132},       {1, "E2", "I", 47, 54, 48.25, 53.75},
        {1, "E4", "I", 61, 68, 62.25, 67.75},          {1, "S3", "S", 118, 125, 119.25, 124.75},
        {1, "S10", "S", 167, 174, 168.25, 173.75},     {1, "E12", "III", 223, 230, 224.25, 229.75},
        {1, "S20", "S", 293, 300, 294.25, 299.75},     {1, "S21", "S", 302, 310, 303.25, 308.75},
        {1, "S37", "S", 430, 438, 431.25, 436.75},     {1, "E21", "IV", 470, 478, 471.25, 476.75},
        {1, "E37", "IV", 598, 606, 599.25, 604.75},    {1, "E38", "V", 606, 614, 607.25, 612.75},
        {1, "E69", "V", 854, 862, 855.25, 860.75},     {2, "A", "I", 52.5, 59.5, 53.75, 59.25},
        {2, "C", "II", 81, 88, 82.25, 87.75},          {2, "H2", "III", 223, 230, 224.25, 229.75},
        {3, "R1", "I", 48.5, 56.5, 49.75, 56.25},      {3, "R5", "II", 92, 100, 93.25, 99.75},
        {3, "R12", "III", 222, 230, 223.25, 229.75},   {4, "AI", "I", 44.5, 52.5, 45.75, 51.75},
        {4, "JI", "III", 222, 230, 223.25, 229.25},    {5, "L05", "III", 174.75, 182.75, 176, 182.5},
        {5, "L10", "III", 214.75, 222.75, 216, 222.5}, {6, "I4", "III", 174, 182, 175.25, 181.25},
        {6, "I11", "III", 230, 238, 231.25, 237.25},   {6, "I(12)", "III", 238, 246, 0, 0},
        {6, "I13", "III", 246, 254, 247.43, 253.43},   {7, "K4", "III", 174, 182, 175.25, 181.75},
        {7, "K9", "III", 214, 222, 215.25, 221.75},    {8, "H28", "IV", 526, 533, 527.25, 532.75},
        {8, "H38", "IV", 596, 603, 597.25, 602.75},    {8, "H39", "V", 603, 610, 604.25, 609.75},
        {8, "H69", "V", 813, 820, 814.25, 819.75},
    };
    for (const Case& k : cases) {
        const TCanaleTV* c = FindRow(plans.Item(k.Plan), QString::fromLatin1(k.Name));
        ASSERT_NE(c, nullptr) << k.Name;
        EXPECT_EQ(c->Band(), QString::fromLatin1(k.Band)) << k.Name;
        EXPECT_EQ(c->LowerEdge(), k.Lower) << k.Name;
        EXPECT_EQ(c->UpperEdge(), k.Upper) << k.Name;
        EXPECT_EQ(c->VisionCarrier(), k.Vision) << k.Name;
        EXPECT_EQ(c->SoundCarrier(), k.Sound) << k.Name;
    }
    // FindRow ignores the position, so two places are checked here: L05 opens its plan, and I13 is
    // the tenth and last row of its own.
    EXPECT_EQ(plans.Item(5).Item(0).Name(), QStringLiteral("L05"));
    EXPECT_EQ(plans.Item(6).Item(9).Name(), QStringLiteral("I13"));
}

TEST(StandardTV, ChannelWithoutCarriersIsAbsentAndSortsLast) {
    const TListStandardTV plans;
    const TListCanaliTV* gb = plans.FindByName(QStringLiteral("Standard I Great Britain - South Africa"));
    ASSERT_NE(gb, nullptr);
    // The plans are const, so activating and sorting need a copy. By its edges I(12) stands
    // between I11 and I13; without carriers it must move behind I13, to index 9 of 10 rows, as the
    // only absent one.
    const auto copy = gb->Clone();
    for (int i = 0; i < copy->Count(); ++i)
        copy->Item(i).Active = true;
    copy->SortByFrequency();
    EXPECT_EQ(copy->Item(copy->Count() - 1).Name(), QStringLiteral("I(12)"));
    EXPECT_EQ(copy->IndexOfFirstAbsent(), copy->Count() - 1);
    EXPECT_EQ(copy->Item(copy->Count() - 1).CheckLevel(), TCanaleTV::CheckCorrect);
    EXPECT_EQ(copy->Item(copy->Count() - 1).LevelColor(), 16777215);
    // Names match by case: the plan is spelled with a capital S.
    EXPECT_EQ(plans.FindByName(QStringLiteral("standard L France")), nullptr);
}

TEST(StandardTV, FillComboBox) {
    const TListStandardTV plans;
    struct Case {
        const char* Name;
        int Index;
    } cases[] = {
        {"Standard L France", 5},   {"Test QM", 0}, {"", -1}, {"Standard L", -1}, {"standard l france", -1},
        {"Standard H Australia", 8}};
    for (const Case& k : cases) {
        TFakeCombo combo;
        // A leftover item must be gone after the filling, or Texts would differ from the plan
        // names.
        combo.Texts.append(QStringLiteral("old item"));
        plans.FillComboBox(combo, QString::fromLatin1(k.Name));
        EXPECT_EQ(combo.Clears, 1);
        EXPECT_EQ(combo.Texts, plans.PlanNames());
        ASSERT_EQ(combo.Plans.size(), 9u);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(combo.Plans[static_cast<size_t>(i)], &plans.Item(i));
        // Only an exact name selects a row; an empty name, a part of a name or another case gives
        // -1.
        EXPECT_EQ(combo.Index, k.Index) << k.Name;
    }
}
