/*
 * Tests frequency tables, band lists and the faster lookups built from them, taking the tables and
 * lists themselves as the reference for the lookups. Helpers turn literal pairs into tables or
 * lists, which the tests then query, clone, change or save. Saved records are compared byte for
 * byte with records put together by hand, then loaded and saved again. Clones can share storage,
 * so those tests change one side and look at the others. Band labels follow the global format
 * settings, so the separator is set before a band is built.
 */
#include "Canali.h"
#include "Formatting.h"
#include "Frequenze.h"
#include "ListaCanali.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Points go in exactly in the order written, so a case can hand over unsorted or repeated
// frequencies.
std::unique_ptr<TListFrequenze> Table(std::initializer_list<std::pair<double, double>> points) {
    auto t = std::make_unique<TListFrequenze>();
    for (const auto& [f, v] : points)
        t->Add(f, v);
    return t;
}

// Sets the decimal separator for one test and restores the previous settings.
class TSeparatorScope {
public:
    // FSaved is filled in the initialiser, before the global settings change. The thousand
    // separator takes the other sign, '.' beside a decimal ',' and ',' beside a decimal '.',
    // because with equal signs a number text could be read two ways.
    explicit TSeparatorScope(QChar decimal) : FSaved(CurrentFormatSettings()) {
        TFormatSettings s = FSaved;
        s.DecimalSeparator = decimal;
        s.ThousandSeparator = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        SetCurrentFormatSettings(s);
    }
    // Runs even when a failed ASSERT leaves the test early, so the next test finds the settings as
    // they were.
    ~TSeparatorScope() { SetCurrentFormatSettings(FSaved); }

private:
    TFormatSettings FSaved;
};

} // namespace

// The reading interpolates linearly between the nearest points below and above, wherever they
// stand in the table. At 250, with 2 at 50 and 6 at 450, it is 2 + 4 * 200 / 400 = 4; at 656 it is
// 6 + 3 * 206 / 412 = 7.5. Outside the points the answer is 0, without extrapolation.
TEST(ListFrequenze, GetValueAt) {
    struct Case {
        const char* Name;
        std::unique_ptr<TListFrequenze> Points;
        double F;
        double Expected;
    };
    // In the duplicate cases the wrong point would show: at 275 the first value 6 gives 1 + 5 *
    // 175 / 350 = 3.5, the later 7 would give 4. At 650 they give 8 and 8.5. A point at 0 answers
    // only for 0 itself, so 50 reads 0 and not 2.
    Case cases[] = {
        {"at a point", Table({{50, 2}, {450, 6}, {862, 9}}), 450, 6},
        {"between", Table({{50, 2}, {450, 6}, {862, 9}}), 250, 4},
        {"between, upper part", Table({{50, 2}, {450, 6}, {862, 9}}), 656, 7.5},
        {"first point", Table({{50, 2}, {450, 6}, {862, 9}}), 50, 2},
        {"below the table", Table({{50, 2}, {450, 6}, {862, 9}}), 40, 0},
        {"above the table", Table({{50, 2}, {450, 6}, {862, 9}}), 900, 0},
        {"unordered", Table({{862, 9}, {50, 2}, {450, 6}}), 250, 4},
        {"duplicate: the first stays", Table({{100, 1}, {450, 6}, {450, 7}}), 450, 6},
        {"duplicate as upper neighbour", Table({{100, 1}, {450, 6}, {450, 7}}), 275, 3.5},
        {"duplicate as lower neighbour", Table({{450, 6}, {450, 7}, {850, 10}}), 650, 8},
        {"0 MHz is never a lower neighbour", Table({{0, 1}, {100, 3}}), 50, 0},
        {"0 MHz exact match", Table({{0, 1}, {100, 3}}), 0, 1},
        {"single point at it", Table({{100, 5}}), 100, 5},
        {"single point elsewhere", Table({{100, 5}}), 99, 0},
        {"empty", Table({}), 100, 0},
        {"negative value", Table({{950, -2}, {2150, 4}}), 1550, 1},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(k.Points->GetValueAt(k.F), k.Expected) << k.Name;
}

// No expected numbers stand here: the table's own GetValueAt is the reference, so a change to its
// rules has to be made in the lookup as well.
TEST(FrequencyLookup, AnswersExactlyAsGetValueAt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last entry starts empty because the loop further down fills it through tables.back(); a
    // new table has to go before it. There i - i / 7 is 6 for both i = 6 and i = 7, which puts two
    // points at 1940 MHz, with values 3 and 3.5.
    std::vector<std::pair<const char*, std::vector<std::pair<double, double>>>> tables = {
        {"empty", {}},
        {"single point", {{100, 5}}},
        {"two points", {{40, 0.5}, {2400, 3.25}}},
        {"unordered", {{862, 9}, {50, 2}, {450, 6}, {47, 1.1}}},
        {"duplicates keep the first", {{450, 7}, {100, 1}, {450, 6}, {850, 10}, {100, 3}}},
        {"0 and negative frequencies", {{0, 1}, {-20, 4}, {100, 3}, {300, 2}}},
        {"minus zero beside zero", {{-0.0, 8}, {0.0, 9}, {200, 1}}},
        {"points at and beyond the upper limit", {{100, 1}, {99999999, 5}, {1e12, 7}, {inf, 2}}},
        {"NaN points match nothing", {{nan, 4}, {100, 1}, {nan, 9}, {300, 5}}},
        {"NaN and infinite values", {{100, nan}, {200, 4}, {300, inf}, {400, -inf}}},
        {"many points",
         {{47, 1.5},
          {2150, 12.5},
          {862, 6.25},
          {470, 4.5},
          {1000, 7},
          {230, 3.2},
          {120, 2.4},
          {1750, 11.1},
          {600, 5.1},
          {1450, 9.9}}},
        {"more points than the lookup keeps in itself", {}},
    };
    // The same bits; any NaN stands for any other.
    const auto same = [](double a, double b) {
        // Comparing with == would take 0.0 and -0.0 as equal and a NaN as unequal to itself. The
        // bit pattern tells the zeros apart, and the first half accepts two NaNs whatever their
        // payload.
        return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    // Sixty points from 2150 MHz down, every seventh one a repeat of its frequency.
    for (int i = 0; i < 60; ++i)
        tables.back().second.push_back({2150.0 - 35.0 * (i - i / 7), 0.5 * i});
    for (const auto& [name, points] : tables) {
        TListFrequenze table;
        for (const auto& [f, v] : points)
            table.Add(f, v);
        // Every point, just beside it, half way to every other point, and the far ends: in that
        // order, then ascending as a list's channels ask, then descending.
        std::vector<double> probes = {nan, -inf, inf, 0.0, -0.0, 1, 40, 99999998.5, 99999999, 1e300};
        // A table of n points adds 4 * n * n probes, 14400 for the sixty-point one. With an
        // infinite point the half-way sum can become NaN, which is a valid question too: both
        // sides must answer it alike.
        for (const auto& [f, v] : points)
            for (const auto& [g, w] : points)
                probes.insert(probes.end(), {f, f - 0.5, f + 0.5, f + (g - f) / 2});
        std::vector<double> ascending = probes;
        std::sort(ascending.begin(), ascending.end());
        std::vector<double> descending(ascending.rbegin(), ascending.rend());
        for (const std::vector<double>* order : {&probes, &ascending, &descending}) {
            // A new lookup for each order, so none of them starts with one that has already
            // answered other questions.
            const TFrequencyLookup lookup(table);
            for (const double f : *order)
                EXPECT_TRUE(same(lookup.ValueAt(f), table.GetValueAt(f)))
                    << name << " at " << f << ": " << lookup.ValueAt(f) << " for " << table.GetValueAt(f);
        }
    }
}

// The edges of one list, and of two lists together, answer as the lists themselves: bands that
// overlap, touch, lie apart, hold nothing (an edge not a number, the low above the high) or are
// more than the edges keep in themselves.
TEST(BandEdges, AnswerAsTheirLists) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using TBands = std::vector<std::pair<double, double>>;
    TBands many;
    // Gives 0 to 60, 100 to 160 and so on up to 1100 to 1160, with gaps of 40 in which a frequency
    // such as 80.5 must be refused.
    for (int i = 0; i < 12; ++i)
        many.push_back({100.0 * i, 100.0 * i + 60});
    const std::vector<std::pair<const char*, TBands>> lists = {
        {"none", {}},
        {"terrestrial", {{47, 862}}},
        {"two apart", {{47, 862}, {950, 2150}}},
        {"overlapping and touching", {{40, 500}, {300, 900}, {900, 950}}},
        {"a point", {{470, 470}}},
        {"holding nothing", {{nan, 500}, {100, nan}, {600, 500}}},
        {"infinite edges", {{-inf, 100}, {2000, inf}}},
        {"more than kept inside", many},
    };
    const auto make = [](const TBands& edges) {
        auto bands = std::make_unique<TListBande>();
        for (const auto& [low, high] : edges)
            bands->Add(low, high);
        return bands;
    };
    // The exact edges are listed by hand, with neighbours such as 46.999 just outside. The loop
    // below shifts its steps by quarters: 5 % 3 = 2 gives 5.5, 15 stays 15, and -20 gives -20.5
    // because the remainder keeps the sign.
    std::vector<double> probes = {nan, -inf, inf, 0, -0.0, 46.999, 47, 862, 862.0001, 900, 950, 2150, 2150.5};
    for (int f = -20; f <= 2400; f += 5)
        probes.push_back(f + 0.25 * (f % 3));
    for (const auto& [firstName, first] : lists) {
        const auto a = make(first);
        const TBandEdges one(*a);
        for (const double f : probes)
            EXPECT_EQ(one.Contains(f), a->ContainsFrequency(f)) << firstName << " at " << f;
        for (const auto& [secondName, second] : lists) {
            const auto b = make(second);
            // Built from two lists, the edges answer for what both hold. With 47-862 as the first
            // and 47-862 plus 950-2150 as the second, 862 is inside and 950 is not, since the
            // first list lacks it.
            const TBandEdges both(*a, *b);
            for (const double f : probes)
                EXPECT_EQ(both.Contains(f), a->ContainsFrequency(f) && b->ContainsFrequency(f))
                    << firstName << " and " << secondName << " at " << f;
        }
    }
}

TEST(ListFrequenze, CloneAndRecord) {
    auto t = std::make_unique<TListFrequenze>();
    t->Add(47, 1.5, QStringLiteral("47MHz"), true);
    t->Add(862, 0.1, QStringLiteral("862MHz"), false);
    const auto c = t->Clone();
    ASSERT_EQ(c->Count(), 2);
    EXPECT_EQ(c->Item(1).Label, QStringLiteral("862MHz"));
    EXPECT_EQ(c->Item(0).Flag, true);
    // Changed before the clone is saved, so the record further down would show 99 instead of 1.5
    // if the clone still followed its source.
    t->Item(0).Value = 99;
    EXPECT_EQ(c->Item(0).Value, 1.5);

    // The number before each value is its tag. Class name, version and count come once under 1 to
    // 3, then every point repeats 4 to 7 for label, frequency, flag and value, in table order.
    // Moving a tag changes the stored format, not just this test.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "TListFrequenze")
                                    .Text(2, "1.0")
                                    .Int(3, 2)
                                    .Text(4, "47MHz")
                                    .Real(5, 47)
                                    .Bool(6, true)
                                    .Real(7, 1.5)
                                    .Text(4, "862MHz")
                                    .Real(5, 862)
                                    .Bool(6, false)
                                    .Real(7, 0.1)
                                    .Bytes();
    TMemoryStream out;
    c->SaveToStream(out);
    EXPECT_EQ(out.Bytes().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    TMemoryStream in(out.Bytes());
    const auto loaded = TListFrequenze::LoadFromStream(in);
    TMemoryStream again;
    loaded->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());

    ExpectEveryTruncationFails(expected, [](TStream& s) { TListFrequenze::LoadFromStream(s); });
    TMemoryStream negative(TRecordBytes().Text(1, "TListFrequenze").Text(2, "1.0").Int(3, -1).Bytes());
    EXPECT_THROW(TListFrequenze::LoadFromStream(negative), EStreamError);
    // A huge count fails at the end of the bytes, without reserving for it.
    TMemoryStream huge(TRecordBytes().Text(1, "TListFrequenze").Text(2, "1.0").Int(3, 0x7FFFFFFF).Bytes());
    EXPECT_THROW(TListFrequenze::LoadFromStream(huge), EStreamError);
    // The count is 0 and the rest is well formed, so the foreign class name alone must cause the
    // exception.
    TMemoryStream wrongClass(TRecordBytes().Text(1, "TListBande").Text(2, "1.0").Int(3, 0).Bytes());
    EXPECT_THROW(TListFrequenze::LoadFromStream(wrongClass), EStreamError);
}

// A clone reads its source's points until either changes; every kind of change, on either side,
// leaves the other as it was.
TEST(ListFrequenze, ClonesShareUntilOneChanges) {
    using TChange = void (*)(TListFrequenze&);
    const std::pair<const char*, TChange> changes[] = {
        {"value", [](TListFrequenze& t) { t.Item(1).Value = 99; }},
        {"label", [](TListFrequenze& t) { t.Item(0).Label = QStringLiteral("x"); }},
        {"add", [](TListFrequenze& t) { t.Add(600, 3); }},
        {"delete", [](TListFrequenze& t) { t.Delete(0); }},
        {"clear", [](TListFrequenze& t) { t.Clear(); }},
    };
    const auto bytes = [](const TListFrequenze& t) {
        TMemoryStream out;
        t.SaveToStream(out);
        return out.Bytes();
    };
    for (const auto& [name, change] : changes)
        for (const bool changeSource : {false, true}) {
            auto source = std::make_unique<TListFrequenze>();
            source->Add(47, 1.5, QStringLiteral("47MHz"), true);
            source->Add(862, 0.1, QStringLiteral("862MHz"));
            const auto clone = source->Clone();
            // The bystander: it is never changed itself, and afterwards it must still share with
            // whichever of the other two was left alone.
            const auto second = source->Clone();
            EXPECT_TRUE(clone->SharesPointsWith(*source));
            EXPECT_TRUE(second->SharesPointsWith(*clone));
            const QByteArray before = bytes(*source);
            // Reading a table through a const reference copies nothing.
            EXPECT_EQ(std::as_const(*clone).Item(1).Value, 0.1);
            EXPECT_TRUE(clone->SharesPointsWith(*source));

            TListFrequenze& changed = changeSource ? *source : *clone;
            const TListFrequenze& kept = changeSource ? *clone : *source;
            change(changed);
            // Makes sure the change did something; the comparisons below would also hold for a
            // change without effect.
            EXPECT_NE(bytes(changed), before) << name;
            EXPECT_EQ(bytes(kept), before) << name;
            EXPECT_EQ(bytes(*second), before) << name;
            EXPECT_FALSE(changed.SharesPointsWith(kept)) << name;
            // Only the changed table leaves the common block. If both sides made a copy, the
            // contents would still be right, but this line would fail.
            EXPECT_EQ(kept.SharesPointsWith(*second), true) << name;
        }
    // A table that never had a point shares nothing and still reads as empty.
    const TListFrequenze empty;
    EXPECT_EQ(empty.Clone()->Count(), 0);
    // SharesPointsWith asks for a common block and not for equal content, so two empty tables do
    // not share.
    EXPECT_FALSE(empty.Clone()->SharesPointsWith(empty));
}

TEST(Banda, EdgesLabelsAndContainment) {
    // Must stand before the bands: the labels are stored texts, made with the separator in force
    // when the band is created.
    const TSeparatorScope comma(QLatin1Char(','));
    const TBanda b(47, 862);
    EXPECT_EQ(b.Label, QStringLiteral("47 - 862MHz"));
    EXPECT_EQ(b.Low.Label, QStringLiteral("47MHz"));
    EXPECT_TRUE(b.Low.Flag);
    EXPECT_EQ(b.Low.Value, 0);
    EXPECT_EQ(b.High.Frequency, 862);
    const TBanda d(174.75, 2150.125);
    // The band label rounds to two decimals, 2150.125 to 2150,13, while the edge labels below keep
    // the third.
    EXPECT_EQ(d.Label, QStringLiteral("174,75 - 2150,13MHz"));
    EXPECT_EQ(d.Low.Label, QStringLiteral("174,75MHz"));
    EXPECT_EQ(d.High.Label, QStringLiteral("2150,125MHz"));
    EXPECT_EQ(MakeEdgePoint(0.1).Label, QStringLiteral("0,1MHz"));

    for (double f : {47.0, 862.0, 500.0})
        EXPECT_TRUE(b.Contains(f)) << f;
    for (double f : {46.999, 862.001})
        EXPECT_FALSE(b.Contains(f)) << f;

    const auto clone = d.Clone();
    // Cloning a band drops its own label but keeps those of its edges. SameAs still holds for the
    // pair, so it does not look at the band label.
    EXPECT_TRUE(clone->Label.isEmpty());
    EXPECT_EQ(clone->Low.Label, d.Low.Label);
    EXPECT_EQ(clone->High.Frequency, d.High.Frequency);
    EXPECT_TRUE(clone->SameAs(d));
    EXPECT_FALSE(b.SameAs(d));
    const TBanda sameEdges(47, 862);
    EXPECT_TRUE(b.SameAs(sameEdges));
}

TEST(ListBande, RangesChannelsAndTables) {
    TListBande bands;
    bands.Add(47, 862);
    bands.Add(950, 2150);

    // A range has to fit into one band: 800 to 1000 fails although each end lies in a band,
    // because the gap from 862 to 950 is in between. A reversed range is refused, while 500 to 500
    // counts as a single frequency.
    struct RangeCase {
        double Lower, Upper;
        bool Expected;
    } ranges[] = {{40, 100, false},   {100, 50, false},  {47, 862, true},     {100, 200, true},
                  {800, 1000, false}, {950, 2150, true}, {2100, 2151, false}, {500, 500, true}};
    for (const RangeCase& k : ranges)
        EXPECT_EQ(bands.ContainsRange(k.Lower, k.Upper), k.Expected) << k.Lower << "-" << k.Upper;

    TCanaleTV inactive;
    inactive.SetCalcFrequency(500);
    TCanaleTV active;
    active.SetCalcFrequency(900);
    active.Active = true;
    EXPECT_FALSE(bands.ContainsChannel(inactive));
    EXPECT_FALSE(bands.ContainsChannel(active)); // 900 lies between the bands
    active.SetCalcFrequency(2150);
    EXPECT_TRUE(bands.ContainsChannel(active));

    TListCanaliTV channels;
    EXPECT_TRUE(bands.ContainsAllChannels(channels));
    channels.Add(inactive.Clone());
    channels.Add(active.Clone());
    EXPECT_TRUE(bands.ContainsAllChannels(channels)); // the inactive one counts too
    // Activity matters to ContainsChannel but not to ContainsAllChannels: moving the inactive
    // channel to 30, below 47, is enough to fail the whole list.
    channels.Item(0).SetCalcFrequency(30);
    EXPECT_FALSE(bands.ContainsAllChannels(channels));

    struct TableCase {
        const char* Name;
        std::unique_ptr<TListFrequenze> Points;
        bool Covers;
    };
    // A table covers the bands when every band edge has a point and no point lies outside the
    // bands. Values are 0 throughout, so frequencies alone decide. An edge needs an exact match:
    // 2149.99 does not stand in for 2150.
    TableCase tables[] = {
        {"edges only", Table({{47, 0}, {862, 0}, {950, 0}, {2150, 0}}), true},
        {"edges and inner points", Table({{2150, 0}, {47, 0}, {470, 0}, {862, 0}, {950, 0}, {1500, 0}}),
         true},
        {"2150 edge missing", Table({{47, 0}, {862, 0}, {950, 0}, {2149.99, 0}}), false},
        {"a point between the bands", Table({{47, 0}, {862, 0}, {900, 0}, {950, 0}, {2150, 0}}), false},
        {"a point above the bands", Table({{47, 0}, {862, 0}, {950, 0}, {2150, 0}, {2400, 0}}), false},
        {"empty table", Table({}), false},
    };
    for (const TableCase& k : tables)
        EXPECT_EQ(bands.CoversTable(*k.Points), k.Covers) << k.Name;
    EXPECT_TRUE(TListBande().CoversTable(*Table({})));
    EXPECT_FALSE(TListBande().CoversTable(*Table({{100, 0}})));

    EXPECT_TRUE(bands.HasTerrestrialBand());
    TListBande sat;
    sat.Add(950, 2150);
    EXPECT_FALSE(sat.HasTerrestrialBand());
    // The low edge decides: a band from 950 is not terrestrial, one from 949.5 is, even though it
    // reaches up to 960.
    sat.Add(949.5, 960);
    EXPECT_TRUE(sat.HasTerrestrialBand());
}

// The clones of a list read one block of bands without labels until one changes; a change of
// the source is seen by the clones made after it, never by those made before.
TEST(ListBande, ClonesShareTheirBandsUntilOneChanges) {
    const auto edges = [](const TListBande& bands) {
        std::vector<std::pair<double, double>> list;
        for (int i = 0; i < bands.Count(); ++i)
            list.emplace_back(bands.Item(i).Low.Frequency, bands.Item(i).High.Frequency);
        return list;
    };
    using TEdges = std::vector<std::pair<double, double>>;
    TListBande labelled;
    labelled.Add(47, 862);
    labelled.Add(950, 2150);
    // Without a label on the source, the empty labels of the clones below would prove nothing.
    ASSERT_FALSE(labelled.Item(0).Label.isEmpty());
    const auto first = labelled.Clone();
    const auto second = labelled.Clone();
    EXPECT_TRUE(first->SharesBandsWith(*second));
    // The source keeps its labels and so cannot share the block without labels that its clones
    // read.
    EXPECT_FALSE(first->SharesBandsWith(labelled));
    for (const TListBande* clone : {first.get(), second.get()}) {
        EXPECT_EQ(edges(*clone), edges(labelled));
        EXPECT_TRUE(clone->Item(0).Label.isEmpty());
        EXPECT_TRUE(clone->Item(1).Label.isEmpty());
    }
    // A clone of a clone (no labels) shares its block too.
    EXPECT_TRUE(first->Clone()->SharesBandsWith(*first));

    // Both an edge written through Item and an added band must reach the next clone; reusing the
    // block made for the earlier clones would return 862 and only two bands.
    labelled.Item(0).High.Frequency = 790;
    labelled.Add(3000, 3100);
    const auto after = labelled.Clone();
    EXPECT_EQ(edges(*after), (TEdges{{47, 790}, {950, 2150}, {3000, 3100}}));
    EXPECT_EQ(edges(*first), (TEdges{{47, 862}, {950, 2150}}));

    // Two changes in a row on one clone: after Delete(0) the edited band moves to index 0 and
    // stands alone.
    first->Item(1).Low.Frequency = 1000;
    first->Delete(0);
    EXPECT_EQ(edges(*first), (TEdges{{1000, 2150}}));
    EXPECT_EQ(edges(*second), (TEdges{{47, 862}, {950, 2150}}));
    EXPECT_FALSE(first->SharesBandsWith(*second));
    second->Clear();
    EXPECT_EQ(second->Count(), 0);
    EXPECT_EQ(edges(*after), (TEdges{{47, 790}, {950, 2150}, {3000, 3100}}));
}

TEST(ListBande, RecordRoundTripsByteForByte) {
    const TSeparatorScope dot(QLatin1Char('.'));
    TListBande bands;
    bands.Add(47, 862);
    // Add returns the stored band, so the edge can be set in place. 0.25 differs from the 0 of the
    // other edges, so a mixed-up edge value shows in the record.
    bands.Add(950, 2150).High.Value = 0.25;
    // The list writes its name, version and count, then each band follows as a complete record
    // that starts again at tag 1. Tags 4 to 7 hold the low edge and 8 to 11 the high one.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "TListBande")
                                    .Text(2, "1.0")
                                    .Int(3, 2)
                                    .Text(1, "TBanda")
                                    .Text(2, "1.0")
                                    .Text(3, "47 - 862MHz")
                                    .Text(4, "47MHz")
                                    .Real(5, 47)
                                    .Bool(6, true)
                                    .Real(7, 0)
                                    .Text(8, "862MHz")
                                    .Real(9, 862)
                                    .Bool(10, true)
                                    .Real(11, 0)
                                    .Text(1, "TBanda")
                                    .Text(2, "1.0")
                                    .Text(3, "950 - 2150MHz")
                                    .Text(4, "950MHz")
                                    .Real(5, 950)
                                    .Bool(6, true)
                                    .Real(7, 0)
                                    .Text(8, "2150MHz")
                                    .Real(9, 2150)
                                    .Bool(10, true)
                                    .Real(11, 0.25)
                                    .Bytes();
    TMemoryStream out;
    bands.SaveToStream(out);
    EXPECT_EQ(out.Bytes().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    TMemoryStream in(out.Bytes());
    const auto loaded = TListBande::LoadFromStream(in);
    ASSERT_EQ(loaded->Count(), 2);
    // The label comes back from the record, whereas Clone further down leaves it empty.
    EXPECT_EQ(loaded->Item(1).Label, QStringLiteral("950 - 2150MHz"));
    TMemoryStream again;
    loaded->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());

    const auto clone = bands.Clone();
    ASSERT_EQ(clone->Count(), 2);
    EXPECT_TRUE(clone->Item(0).Label.isEmpty());
    EXPECT_TRUE(clone->Item(1).SameAs(bands.Item(1)));

    ExpectEveryTruncationFails(expected, [](TStream& s) { TListBande::LoadFromStream(s); });
    TMemoryStream negative(TRecordBytes().Text(1, "TListBande").Text(2, "1.0").Int(3, -5).Bytes());
    EXPECT_THROW(TListBande::LoadFromStream(negative), EStreamError);
    // A huge count fails at the end of the bytes, without reserving for it.
    TMemoryStream huge(TRecordBytes().Text(1, "TListBande").Text(2, "1.0").Int(3, 0x7FFFFFFF).Bytes());
    EXPECT_THROW(TListBande::LoadFromStream(huge), EStreamError);
}
