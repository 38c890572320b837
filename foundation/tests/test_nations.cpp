/*
 * Pins down the built-in tables of countries and currencies and the rules for a single currency
 * record. Both lists are filled by their default constructors; the tests read them by position
 * with Item, search them with FindByCode, and compare the returned pointers to prove that a search
 * hands out the list's own entry. The currency tests build records with CreateFromFields, which
 * derives two number patterns from the decimal count, and check that IsValid notices when the
 * fields and patterns no longer agree.
 */
#include "ValuteNazioni.h"

#include "Cp1252.h"

#include <QMap>

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(TListNazione, FixedOrderAndFirstMatchLookUp) {
    const TListNazione nazioni;
    // The valid positions are therefore 0 to 44, which is why 45 serves below as the first index
    // past the end.
    ASSERT_EQ(nazioni.Count(), 45);

    struct TCase {
        int Index;
        const char* Code;
        const char* Name;
    };
    // Positions matter as much as contents: entries 33 and 36 share the code SE, so only their
    // order decides which one a search returns.
    const TCase positions[] = {
        {0, "AL", "Albania"},  {6, "BA", "Bosnia-Herz."},  {15, "FRA", "France"},
        {17, "ITA", "Italy"},  {19, "KO", "Kosovo"},       {28, "CZ", "CzechRepublic"},
        {31, "RO", "Rumania"}, {33, "SE", "Serbia"},       {35, "ESP", "Spain"},
        {36, "SE", "Sweden"},  {38, "TJ", "Tadzhikistan"}, {42, "GB", "UnitedKingdom"},
        {44, "HU", "Hungary"},
    };
    for (const auto& c : positions) {
        const TNazione* n = nazioni.Item(c.Index);
        // ASSERT stops the test here because the next two lines dereference the pointer.
        ASSERT_NE(n, nullptr) << c.Index;
        EXPECT_EQ(n->Code, c.Code) << c.Index;
        EXPECT_EQ(n->Name, c.Name) << c.Index;
    }
    // An index outside the list gives null on either side instead of raising, so callers have to
    // test the result.
    EXPECT_EQ(nazioni.Item(-1), nullptr);
    EXPECT_EQ(nazioni.Item(45), nullptr);

    // "SE" is the only code that stands twice; every other code finds its own entry.
    QMap<QString, int> seen;
    // QMap's operator[] inserts a zero for a new key, so the increment counts occurrences. The 45
    // entries end up as 44 keys, with SE at 2.
    for (int i = 0; i < nazioni.Count(); ++i)
        ++seen[nazioni.Item(i)->Code];
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        EXPECT_EQ(it.value(), it.key() == "SE" ? 2 : 1) << it.key().toStdString();
    for (int i = 0; i < nazioni.Count(); ++i) {
        // Entry 36 would fail this comparison, because searching for its code returns entry 33.
        if (nazioni.Item(i)->Code != "SE") {
            EXPECT_EQ(nazioni.FindByCode(nazioni.Item(i)->Code), nazioni.Item(i)) << i;
        }
    }

    struct TFind {
        const char* Code;
        const char* Name; // nullptr: not found
    };
    // The match is exact: "se" differs in case, "IT" is only the start of "ITA", and "SE " has a
    // trailing space, so none of them is found.
    const TFind finds[] = {
        {"SE", "Serbia"}, {"ITA", "Italy"}, {"KO", "Kosovo"}, {"DE", "Germany"}, {"se", nullptr},
        {"IT", nullptr},  {"ita", nullptr}, {"", nullptr},    {"SE ", nullptr},  {"XX", nullptr},
    };
    for (const auto& f : finds) {
        const TNazione* n = nazioni.FindByCode(f.Code);
        if (f.Name == nullptr) {
            EXPECT_EQ(n, nullptr) << f.Code;
        } else {
            ASSERT_NE(n, nullptr) << f.Code;
            EXPECT_EQ(n->Name, f.Name) << f.Code;
        }
    }
    // Comparing with the entry itself shows that the first SE in list order wins; moving Sweden
    // ahead of Serbia would change what a stored SE means.
    EXPECT_EQ(nazioni.FindByCode("SE"), nazioni.Item(33));
}

TEST(TListValuta, FiveCurrenciesEuroFirst) {
    const TListValuta valute;
    ASSERT_EQ(valute.Count(), 5);

    struct TCase {
        const char* Code;
        const char* Name;
        QString Symbol;
        int Decimals;
    };
    // The euro symbol is given by code point, so the expected value does not depend on the
    // encoding of this source file.
    const TCase expected[] = {
        {"EUR", "Euro", QString(QChar(0x20AC)), 2}, {"USD", "U.S. Dollar", "$", 2},
        {"ATS", "Austrian Schilling", "sc", 0},     {"AUD", "Australian Dollar", "$", 2},
        {"BRL", "Brazilian Real", "br", 4},
    };
    for (int i = 0; i < 5; ++i) {
        const TValuta* v = valute.Item(i);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(v->Code, expected[i].Code) << i;
        EXPECT_EQ(v->Name, expected[i].Name) << i;
        EXPECT_EQ(v->Symbol, expected[i].Symbol) << i;
        EXPECT_EQ(v->Decimals, expected[i].Decimals) << i;
        // The patterns are compared with the builders' output here; their literal text is fixed by
        // the PatternsFromDecimals test.
        EXPECT_EQ(v->DisplayPattern, TValuta::BuildDisplayPattern(expected[i].Decimals)) << i;
        EXPECT_EQ(v->FixedPattern, TValuta::BuildFixedPattern(expected[i].Decimals)) << i;
        EXPECT_TRUE(v->IsValid()) << i;
        EXPECT_EQ(valute.FindByCode(expected[i].Code), v) << i;
    }
    EXPECT_EQ(valute.Item(5), nullptr);
    // The euro sign is the byte 128 in our files.
    EXPECT_EQ(Cp1252::Encode(valute.Item(0)->Symbol), QByteArray("\x80"));

    EXPECT_EQ(valute.GetNameByCode("USD"), "U.S. Dollar");
    EXPECT_EQ(valute.GetNameByCode("BRL"), "Brazilian Real");
    // An unknown code, or one in the wrong case, yields an empty name, not an error.
    EXPECT_EQ(valute.GetNameByCode("GBP"), "");
    EXPECT_EQ(valute.GetNameByCode("usd"), "");
    EXPECT_EQ(valute.GetNameByCode(""), "");
    EXPECT_EQ(valute.FindByCode("eur"), nullptr);
}

TEST(TValuta, PatternsFromDecimals) {
    struct TCase {
        int Decimals;
        const char* Display;
        const char* Fixed;
    };
    // Each decimal adds a # to the display pattern and a 0 to the fixed one, so 2 gives ".##" and
    // ".00". The point remains with no decimals, and a negative count such as -3 builds the same
    // pattern as 0.
    const TCase cases[] = {
        {0, "#,###,###,##0.", "#,###,###,##0."},
        {1, "#,###,###,##0.#", "#,###,###,##0.0"},
        {2, "#,###,###,##0.##", "#,###,###,##0.00"},
        {4, "#,###,###,##0.####", "#,###,###,##0.0000"},
        {5, "#,###,###,##0.#####", "#,###,###,##0.00000"},
        {6, "#,###,###,##0.######", "#,###,###,##0.000000"},
        {-3, "#,###,###,##0.", "#,###,###,##0."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TValuta::BuildDisplayPattern(c.Decimals), c.Display) << c.Decimals;
        EXPECT_EQ(TValuta::BuildFixedPattern(c.Decimals), c.Fixed) << c.Decimals;
        const auto v = TValuta::CreateFromFields("XYZ", "x", c.Decimals, "Xyz");
        EXPECT_EQ(v->DisplayPattern, c.Display) << c.Decimals;
        EXPECT_EQ(v->FixedPattern, c.Fixed) << c.Decimals;
    }
    // A damaged decimal count read from a file cannot make a pattern grow without bound.
    const auto huge = TValuta::CreateFromFields("XYZ", "x", INT_MAX, "Xyz");
    // The part up to and including the point takes 14 characters, so staying under 40 allows at
    // most 25 decimal places however large the count is.
    EXPECT_LT(huge->DisplayPattern.size(), 40);
    EXPECT_LT(huge->FixedPattern.size(), 40);
    EXPECT_FALSE(huge->IsValid());
}

TEST(TValuta, Validity) {
    using TChange = void (*)(TValuta&);
    struct TCase {
        const char* What;
        TChange Change;
        bool Valid;
    };
    // Rebuilding through CreateFromFields keeps the patterns in step with the count, so those
    // cases test only the range: 0 to 5 pass, -1 and 6 fail. The last case leaves the patterns for
    // 2 decimals beside a count of 3, and that mismatch alone makes the record invalid.
    const TCase cases[] = {
        {"as built", [](TValuta&) {}, true},
        {"0 decimals", [](TValuta& v) { v = *TValuta::CreateFromFields(v.Code, v.Symbol, 0, v.Name); }, true},
        {"5 decimals", [](TValuta& v) { v = *TValuta::CreateFromFields(v.Code, v.Symbol, 5, v.Name); }, true},
        {"6 decimals", [](TValuta& v) { v = *TValuta::CreateFromFields(v.Code, v.Symbol, 6, v.Name); },
         false},
        {"-1 decimals", [](TValuta& v) { v = *TValuta::CreateFromFields(v.Code, v.Symbol, -1, v.Name); },
         false},
        {"empty symbol", [](TValuta& v) { v.Symbol.clear(); }, false},
        {"empty code", [](TValuta& v) { v.Code.clear(); }, false},
        {"empty name", [](TValuta& v) { v.Name.clear(); }, false},
        {"display pattern edited", [](TValuta& v) { v.DisplayPattern = "#,##0.##"; }, false},
        {"fixed pattern edited", [](TValuta& v) { v.FixedPattern += "0"; }, false},
        {"decimals changed, patterns kept", [](TValuta& v) { v.Decimals = 3; }, false},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh valid record, so one change cannot affect the next case.
        auto v = TValuta::CreateFromFields("CHF", "Fr", 2, "Swiss Franc");
        c.Change(*v);
        EXPECT_EQ(v->IsValid(), c.Valid) << c.What;
    }
    EXPECT_FALSE(TValuta().IsValid());
}

TEST(TValuta, CloneCopiesThePatternsAsTheyStand) {
    auto original = TValuta::CreateFromFields("BRL", "br", 4, "Brazilian Real");
    // The edited pattern tells copying from rebuilding: a clone rebuilt from 4 decimals would show
    // "#,###,###,##0.####" instead of "0.0". The clone is therefore just as invalid as its
    // original.
    original->DisplayPattern = "0.0";
    const auto clone = original->Clone();
    ASSERT_NE(clone.get(), original.get());
    EXPECT_EQ(clone->Code, "BRL");
    EXPECT_EQ(clone->Name, "Brazilian Real");
    EXPECT_EQ(clone->Symbol, "br");
    EXPECT_EQ(clone->Decimals, 4);
    EXPECT_EQ(clone->DisplayPattern, "0.0");
    EXPECT_EQ(clone->FixedPattern, "#,###,###,##0.0000");
    EXPECT_FALSE(clone->IsValid());
    // The clone is independent of the original.
    original->Symbol = "R$";
    EXPECT_EQ(clone->Symbol, "br");
}

} // namespace
