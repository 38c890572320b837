/*
 * Checks TNormativa, a set of signal limits kept as six arrays of seven values, one value per kind
 * of modulation. A channel's modulation type and frequency select the column, and the getters read
 * the limit from it or answer with an extreme number when no column fits. The tests cover that
 * choice, the figures of two presets, the flat index over the 42 values, and the independence of
 * copies.
 */
#include "Canali.h"
#include "Normativa.h"

#include <gtest/gtest.h>

namespace {
// This marks a minimum that is not required: it is so low that an ordinary measured value passes
// it. The matching open upper limit is the same number with a positive sign.
constexpr double None = -999999999.0;

std::unique_ptr<TCanaleTV> Channel(int type, double frequency) {
    auto c = std::make_unique<TCanaleTV>();
    c->SetModulationType(type);
    c->SetCalcFrequency(frequency);
    return c;
}
} // namespace

TEST(Normativa, ColumnSelection) {
    // Types 1 to 5 have a column below 950 and types 6 and 7 from 950 upwards. The limit belongs
    // to the upper range: type 6 at 950 gets a column, while type 7 at 949.999 gets -1. Types
    // outside 1 to 7 get -1 at either frequency.
    struct Case {
        int Type;
        double Frequency;
        int Column;
    } cases[] = {
        {1, 500, TNormativa::PAL},
        {2, 500, TNormativa::NTSC},
        {3, 30, TNormativa::SECAM},
        {4, 862, TNormativa::COFDM},
        {5, 949.999, TNormativa::QAM},
        {6, 950, TNormativa::AnalogSAT},
        {7, 2150, TNormativa::QPSK},
        {7, 949.999, -1},
        {6, 500, -1},
        {1, 950, -1},
        {5, 1200, -1},
        {0, 500, -1},
        {0, 1200, -1},
        {8, 500, -1},
        {-1, 1200, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TNormativa::ColumnOf(k.Type, k.Frequency), k.Column) << k.Type << " at " << k.Frequency;
}

TEST(Normativa, GettersWithoutColumnSetNoRequirement) {
    // A filled preset is used so that the open limits can come only from the missing column, not
    // from an empty set.
    const auto en = CreateEn50083Preset();
    const std::pair<int, double> cases[] = {{7, 900}, {6, 949}, {1, 950}, {0, 500}, {0, 1500}, {8, 500}};
    for (const auto& [type, frequency] : cases) {
        const auto channel = Channel(type, frequency);
        const TCanaleTV& c = *channel;
        EXPECT_EQ(en->GetLevelMin(c), None);
        EXPECT_EQ(en->GetLevelMax(c), 999999999.0);
        EXPECT_EQ(en->GetCNMin(c), None);
        EXPECT_EQ(en->GetCSOMin(c), None);
        EXPECT_EQ(en->GetCTBMin(c), None);
    }
}

TEST(Normativa, PresetValues) {
    const auto en = CreateEn50083Preset();
    const auto rec = CreateRecommendedPreset();
    struct Case {
        const char* Name;
        const TNormativa* Set;
        int Type;
        double Frequency;
        // None in a row means that the column exists but sets no such requirement. The getter then
        // returns the same number as for a channel without a column, so callers can treat both
        // alike.
        double LevelMin, LevelMax, CNMin, CSOMin, CTBMin;
    } cases[] = {
        {"EN PAL", en.get(), 1, 500, 57, 77, 44, 57, 57},
        {"EN NTSC", en.get(), 2, 500, 60, 70, 48, 53, 53},
        {"EN SECAM", en.get(), 3, 500, 57, 77, 44, 52, 52},
        {"EN COFDM", en.get(), 4, 500, 35, 70, 26, None, None},
        {"EN QAM", en.get(), 5, 500, 47, 67, 31, None, None},
        {"EN Sat.An.", en.get(), 6, 1500, 47, 77, 15, 33, 33},
        {"EN QPSK", en.get(), 7, 1500, 47, 77, 11, None, None},
        {"Rec PAL", rec.get(), 1, 500, 64, 74, 44, 57, 57},
        {"Rec NTSC", rec.get(), 2, 500, 64, 74, 44, 57, 57},
        {"Rec COFDM", rec.get(), 4, 500, 40, 70, 26, 39, 39},
        {"Rec QAM", rec.get(), 5, 500, 47, 67, 31, 44, 44},
        {"Rec Sat.An.", rec.get(), 6, 1500, 54, 73, 15, 33, 33},
        {"Rec QPSK", rec.get(), 7, 1500, 47, 77, 11, 29, 29},
    };
    for (const Case& k : cases) {
        const auto channel = Channel(k.Type, k.Frequency);
        const TCanaleTV& c = *channel;
        EXPECT_EQ(k.Set->GetLevelMin(c), k.LevelMin) << k.Name;
        EXPECT_EQ(k.Set->GetLevelMax(c), k.LevelMax) << k.Name;
        EXPECT_EQ(k.Set->GetCNMin(c), k.CNMin) << k.Name;
        EXPECT_EQ(k.Set->GetCSOMin(c), k.CSOMin) << k.Name;
        EXPECT_EQ(k.Set->GetCTBMin(c), k.CTBMin) << k.Name;
    }
    // No getter used here reads Diff, so the whole array is compared in column order. The presets
    // differ at index 1, with 10 against 12.
    EXPECT_EQ(en->Diff, (TNormativa::TValues{12, 10, 12, 12, 12, 15, 15}));
    EXPECT_EQ(rec->Diff, (TNormativa::TValues{12, 12, 12, 12, 12, 15, 15}));
}

TEST(Normativa, StorageOrderOfTheFortyTwoValues) {
    const auto rec = CreateRecommendedPreset();
    // The flat index is the array's place times seven plus the column, with the arrays in the
    // order LevelMin, LevelMax, Diff, CNMin, CSOMin, CTBMin. Index 24 is 3 * 7 + 3, the COFDM
    // entry of CNMin, which is 26.
    struct Case {
        int Index;
        double Value;
    } cases[] = {{0, 64},  {5, 54},  {6, 47},  {7, 74},  {13, 77}, {14, 12}, {20, 15},
                 {21, 44}, {24, 26}, {35, 57}, {34, 29}, {41, 29}, {40, 33}};
    for (const Case& k : cases)
        EXPECT_EQ(rec->ValueAt(k.Index), k.Value) << k.Index;
    TNormativa n;
    // Storing each index as its own value shows where it lands: LevelMax[0] must read 7 and
    // CTBMin[6] must read 41, the last valid index.
    for (int i = 0; i < TNormativa::ValueCount; ++i)
        n.SetValueAt(i, i);
    EXPECT_EQ(n.LevelMin[0], 0);
    EXPECT_EQ(n.LevelMax[0], 7);
    EXPECT_EQ(n.Diff[6], 20);
    EXPECT_EQ(n.CTBMin[6], 41);
    EXPECT_THROW(n.ValueAt(42), EOndaError);
    EXPECT_THROW(n.SetValueAt(-1, 0), EOndaError);
}

TEST(Normativa, CopiesAreIndependent) {
    const auto rec = CreateRecommendedPreset();
    TNormativa custom;
    rec->CopyTo(custom);
    EXPECT_EQ(custom, *rec);
    custom.LevelMin[TNormativa::PAL] = 50;
    custom.CTBMin[TNormativa::QPSK] = None;
    EXPECT_EQ(rec->LevelMin[TNormativa::PAL], 64);
    EXPECT_EQ(rec->CTBMin[TNormativa::QPSK], 29);
    // Each call builds a preset of its own, so the edits to the copy must not show up in a newly
    // created one either.
    EXPECT_EQ(*rec, *CreateRecommendedPreset());

    const auto clone = custom.Clone();
    EXPECT_EQ(*clone, custom);
    // Clone has to copy the values as CopyTo does: changing the clone's first Diff entry leaves 12
    // in the set it came from.
    clone->Diff[0] = 1;
    EXPECT_EQ(custom.Diff[0], 12);
    EXPECT_NE(*clone, custom);
}

TEST(Normativa, NewSetHoldsZeros) {
    // A new set holds 0 and not the marker for no requirement, so an unfilled minimum reads as a
    // real limit of 0.
    const TNormativa n;
    for (int i = 0; i < TNormativa::ValueCount; ++i)
        EXPECT_EQ(n.ValueAt(i), 0) << i;
}
