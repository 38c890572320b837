// The six price kinds of catalogue items, additional products and labour items; the prices a
// frozen copy keeps; the financial dialog and the currency; the price form over the project's
// overrides.

#include "ProjectKit.h"

#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "DispositiviPassivi.h"
#include "Formatting.h"
#include "SchedaArticolo.h"
#include "ValuteNazioni.h"

#include <gtest/gtest.h>

using namespace projectkit;

namespace {

// A catalogue item of list price 100 with D = 10 %, M = 20 %, CB = 5 %, CP = 2 % and CL = 10 %.
class PriceTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the same item and percentages. Item is a
    // free-standing object, not the catalogue's own TAP; it shares the code and the library id,
    // the two keys an override is matched by.
    void SetUp() override {
        Item.Code = QStringLiteral("TAP");
        Item.LibraryId = sheetkit::LibraryGuid;
        Item.ListPrice = 100;
        // The values are positional: margin 20 comes first and list discount 10 second, while the
        // last three are CP 2, CB 5 and CL 10. Swapping two of them would still compile and shift
        // the expected prices below.
        P().Financial = TFinancialDefaults{20, 10, 22, 4, 2, 5, 10};
    }
    TProgetto& P() { return F.P(); }
    // The override of the item, with the texts given (empty: not set).
    void Override(const char* kept, const char* purchase, const char* selling, const char* margin,
                  const char* discount) {
        // The entry carries the item's code and library, since an override is found by both. The
        // texts are stored as given, unparsed, and the price list takes ownership of the entry.
        auto entry = std::make_unique<TPrezziProdotto>();
        entry->Code = Item.Code;
        entry->Library = Item.LibraryId;
        entry->KeptListPrice = QLatin1String(kept);
        entry->NetPurchasePrice = QLatin1String(purchase);
        entry->NetSellingPrice = QLatin1String(selling);
        entry->Margin = QLatin1String(margin);
        entry->ListDiscount = QLatin1String(discount);
        P().PriceList().AddPrice(std::move(entry));
    }
    // Asks for the six real kinds and for 0 and 7 on either side of them, which must price at 0. A
    // null sheet means the project's current prices; a frozen sheet answers from its own.
    std::vector<double> Kinds(const TArticoloLibreria& item, const TFoglio* sheet = nullptr) {
        std::vector<double> prices;
        for (int kind = 0; kind <= 7; ++kind)
            prices.push_back(P().GetItemPrice(sheet, item, kind));
        return prices;
    }

    TProjectFixture F;
    TDerivatoreLibreria Item;
};

void ExpectPrices(const std::vector<double>& actual, const std::vector<double>& expected) {
    // The size check protects the indexing below. A failed ASSERT leaves only this helper, so the
    // calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t kind = 0; kind < actual.size(); ++kind)
        EXPECT_NEAR(actual[kind], expected[kind], 1e-9) << "kind " << kind;
}

// Each row sets one override and expects the prices to follow from it. Without one, N = 100 less
// 10 % = 90, with costs 90 x 1.05 x 1.02 = 96.39, with margin 96.39 x 1.2 = 115.668, and the
// selling price without costs is 90 x 1.2 = 108.
TEST_F(PriceTest, CatalogueItemsTakeTheirOverridesAndTheProjectPercentages) {
    struct TCase {
        const char* Name;
        const char* Kept;
        const char* Purchase;
        const char* Selling;
        const char* Margin;
        const char* Discount;
        // Kinds 0 to 7.
        std::vector<double> Prices;
    };
    // Without override: B 100, N = 90, S = 108.
    const std::vector<double> plain = {0, 100, 90, 96.39, 115.668, 108, 90, 0};
    // The rows also fix precedence. A selling price of 150 answers kinds 4 and 5 alike, with no
    // costs on top. A purchase price of 80 beats the discount of 30 %, which alone would give 70.
    // A kept list price of 200 replaces the item's 100 before the discount, giving 180. A text
    // that is no number counts as not set.
    const TCase cases[] = {
        {"no override", nullptr, "", "", "", "", plain},
        {"an empty override", "", "", "", "", "", plain},
        {"selling price", "", "", "150", "", "", {0, 100, 90, 96.39, 150, 150, 90, 0}},
        {"list discount", "", "", "", "", "30", {0, 100, 70, 74.97, 89.964, 84, 70, 0}},
        {"purchase price", "", "80", "", "", "30", {0, 100, 80, 85.68, 102.816, 96, 80, 0}},
        {"margin", "", "", "", "50", "", {0, 100, 90, 96.39, 144.585, 135, 90, 0}},
        {"kept list price", "200", "", "", "", "", {0, 200, 180, 192.78, 231.336, 216, 180, 0}},
        {"comma decimals", "", "80,5", "", "", "", {0, 100, 80.5, 86.2155, 103.4586, 96.6, 80.5, 0}},
        {"no number", "", "abc", "", "", "", plain},
    };
    for (const TCase& c : cases) {
        // A fresh list for each case keeps the override of the case before from pricing this one.
        P().SetPriceList(std::make_unique<TListPrezziProdotto>());
        // A null kept price means no entry at all, while an empty text still adds an entry with
        // nothing set. Both must price alike, but they take different paths through the lookup.
        if (c.Kept) Override(c.Kept, c.Purchase, c.Selling, c.Margin, c.Discount);
        SCOPED_TRACE(c.Name);
        ExpectPrices(Kinds(Item), c.Prices);
    }
}

TEST_F(PriceTest, AnOverrideOfAnotherLibraryOrLetterCaseIsNotTheItems) {
    auto other = std::make_unique<TPrezziProdotto>();
    // Same library, and a code that differs from TAP only in case. If it matched, its 150 would
    // come back instead of the computed 108.
    other->Code = QStringLiteral("tap");
    other->Library = Item.LibraryId;
    other->NetSellingPrice = QStringLiteral("150");
    P().PriceList().AddPrice(std::move(other));
    EXPECT_NEAR(P().GetItemPrice(nullptr, Item, pkNetSelling), 108, 1e-9);
}

TEST_F(PriceTest, AdditionalProductsAndLabourTakeTheirOwnTexts) {
    // The product belongs to no list of the project. Without a frozen sheet its price comes from
    // the fields of the object passed in.
    TProdottoAggiuntivo product;
    product.ListPrice = QStringLiteral("100");
    // The list starts at kind 1, so a failure message from ExpectPrices names a kind one lower
    // than the one that failed.
    ExpectPrices({P().GetItemPrice(nullptr, product, 1), P().GetItemPrice(nullptr, product, 2),
                  P().GetItemPrice(nullptr, product, 3), P().GetItemPrice(nullptr, product, 4),
                  P().GetItemPrice(nullptr, product, 5), P().GetItemPrice(nullptr, product, 6)},
                 {100, 90, 96.39, 115.668, 108, 90});
    // The product's own discount and margin replace the project's 10 % and 20 %: 100 less 30 % is
    // 70, and 70 x 1.5 is 105.
    product.ListDiscount = QStringLiteral("30");
    product.Margin = QStringLiteral("50");
    EXPECT_NEAR(P().GetItemPrice(nullptr, product, pkNetPurchase), 70, 1e-9);
    EXPECT_NEAR(P().GetItemPrice(nullptr, product, pkNetSelling), 105, 1e-9);
    // A purchase price of its own beats the discount, which is still set to 30.
    product.NetPurchasePrice = QStringLiteral("60");
    EXPECT_NEAR(P().GetItemPrice(nullptr, product, pkNetPurchase), 60, 1e-9);
    product.NetSellingPrice = QStringLiteral("75");
    EXPECT_EQ(P().GetItemPrice(nullptr, product, pkNetSelling), 75);
    // As with catalogue items, a fixed selling price is also the answer for the kind with costs;
    // nothing is added to it.
    EXPECT_EQ(P().GetItemPrice(nullptr, product, pkSellingCosts), 75);
    EXPECT_EQ(P().GetItemPrice(nullptr, product, 7), 0);

    // Labour at 40 an hour, no margin of its own, M = 25, CL = 10, CP = 2.
    P().Financial.ProfitMargin = 25;
    TManodopera labour;
    labour.HourlyRate = QStringLiteral("40");
    // The hourly rate is the purchase price, and CL takes the place of CB: 40 x 1.10 x 1.02 =
    // 44.88, and 44.88 x 1.25 = 56.1. The list price is not a given figure here but the rate plus
    // margin, 40 x 1.25 = 50.
    const double expected[] = {0, 50, 40, 44.88, 56.1, 50, 40, 0};
    for (int kind = 0; kind <= 7; ++kind)
        EXPECT_NEAR(P().GetItemPrice(nullptr, labour, kind), expected[kind], 1e-9) << kind;
    // The item's own margin moves the list price alone: 40 x 1.1 = 44. The net selling price stays
    // at 50, still on the project's 25 %.
    labour.Margin = QStringLiteral("10");
    EXPECT_NEAR(P().GetItemPrice(nullptr, labour, pkList), 44, 1e-9);
    EXPECT_NEAR(P().GetItemPrice(nullptr, labour, pkNetSelling), 50, 1e-9);
}

TEST_F(PriceTest, AFrozenSheetAnswersFromItsOwnPricesWithTodaysCosts) {
    TFoglio& frozen = *F.Sheet;
    // The sheet is marked frozen directly, not made by CreateFrozenCopy, so its own price list is
    // still empty. A missing entry gives 0 and does not fall back to the project's prices.
    frozen.SetFrozen(true, false);
    // No entry: nothing for any kind.
    ExpectPrices(Kinds(Item, &frozen), {0, 0, 0, 0, 0, 0, 0, 0});

    auto entry = std::make_unique<TPrezziProdotto>();
    entry->Code = Item.Code;
    entry->Library = Item.LibraryId;
    // An entry of a frozen sheet holds three prices. The two kinds with costs are not stored; they
    // amount to 90 and 108 raised by 5 % and 2 %, so 96.39 and 115.668.
    entry->KeptListPrice = QStringLiteral("100");
    entry->NetPurchasePrice = QStringLiteral("90");
    entry->NetSellingPrice = QStringLiteral("108");
    frozen.Prices().AddPrice(std::move(entry));
    ExpectPrices(Kinds(Item, &frozen), {0, 100, 90, 96.39, 115.668, 108, 90, 0});
    // The project's own override does not reach the frozen sheet.
    Override("", "", "150", "", "");
    EXPECT_EQ(P().GetItemPrice(&frozen, Item, pkNetSelling), 108);

    // Additional products and labour items by identity in the sheet's own custom products.
    TProdottoAggiuntivo product;
    product.ListPrice = QStringLiteral("500");
    // The sheet does not hold this product yet, so the 500 on the object passed in is ignored.
    EXPECT_EQ(P().GetItemPrice(&frozen, product, pkList), 0);
    // The clone has the same identity as the product, and that is what the frozen sheet looks up.
    // With the clone at 100 and the original at 500, the answer shows which of the two was read.
    std::unique_ptr<TProdottoAggiuntivo> own = product.Clone();
    own->ListPrice = QStringLiteral("100");
    own->NetPurchasePrice = QStringLiteral("90");
    own->NetSellingPrice = QStringLiteral("108");
    frozen.CustomProducts().AdditionalProducts.Add(std::move(own));
    EXPECT_EQ(P().GetItemPrice(&frozen, product, pkList), 100);
    EXPECT_NEAR(P().GetItemPrice(&frozen, product, pkSellingCosts), 115.668, 1e-9);

    TManodopera labour;
    labour.HourlyRate = QStringLiteral("40");
    EXPECT_EQ(P().GetItemPrice(&frozen, labour, pkList), 0);
    // The clone goes in before the margin changes to 25. The 50 expected below shows that the
    // margin is read when the price is asked for, not when the item was added.
    frozen.CustomProducts().Labour.Add(labour.Clone());
    P().Financial.ProfitMargin = 25;
    // The frozen labour item without a margin of its own takes the project's, as unfrozen.
    EXPECT_NEAR(P().GetItemPrice(&frozen, labour, pkList), 50, 1e-9);
    // Costs are today's as well: 40 x 1.10 x 1.02 x 1.25 = 56.1.
    EXPECT_NEAR(P().GetItemPrice(&frozen, labour, pkSellingCosts), 56.1, 1e-9);
}

// Freezing turns computed prices into stored ones, so the copy must answer like its source as long
// as nothing has changed since. The test covers a catalogue item, an additional product and a
// labour item.
TEST_F(PriceTest, OnTheDayOfFreezingAFrozenCopyPricesAsItsSheet) {
    TDispositivoLibreria& tap = F.Catalogue.DeviceItem(QStringLiteral("TAP"));
    tap.ListPrice = 100;
    F.Place(*F.Sheet, QStringLiteral("TAP"));
    TProdottoAggiuntivo& product =
        P().CustomProducts().AdditionalProducts.Add(std::make_unique<TProdottoAggiuntivo>());
    // An awkward figure on purpose: 33.3 less 10 % is 29.97, and with 15 % margin 34.4655. A copy
    // that kept prices rounded to two decimals would miss the tolerance of 1e-9.
    product.ListPrice = QStringLiteral("33,3");
    product.Margin = QStringLiteral("15");
    TManodopera& labour = P().CustomProducts().Labour.Add(std::make_unique<TManodopera>());
    labour.HourlyRate = QStringLiteral("40");
    // Both go into the sheet's materials before it is frozen. A frozen sheet answers 0 for a
    // custom product it does not hold, which would break the comparison below.
    F.Sheet->Materials().AddCustomProduct(product.Identity, bkAdditionalProduct, 2);
    F.Sheet->Materials().AddCustomProduct(labour.Identity, bkLabour, 3);
    TFoglio* frozen = P().CreateFrozenCopy(*F.Sheet);
    ASSERT_NE(frozen, nullptr);
    // Kinds 0 and 7 are left out, as they are 0 with or without freezing.
    for (int kind = 1; kind <= 6; ++kind) {
        EXPECT_NEAR(P().GetItemPrice(frozen, tap, kind), P().GetItemPrice(F.Sheet, tap, kind), 1e-9) << kind;
        EXPECT_NEAR(P().GetItemPrice(frozen, product, kind), P().GetItemPrice(F.Sheet, product, kind), 1e-9)
            << kind;
        EXPECT_NEAR(P().GetItemPrice(frozen, labour, kind), P().GetItemPrice(F.Sheet, labour, kind), 1e-9)
            << kind;
    }
    // What was kept: list, purchase and selling price without the extra costs.
    const TPrezziProdotto* kept = frozen->Prices().FindPrice(tap.Code, tap.LibraryId);
    ASSERT_NE(kept, nullptr);
    // The price is kept as text, so the comparison is with the formatted number. It is the selling
    // price without costs, here 108, not the 115.668 with them.
    EXPECT_EQ(kept->NetSellingPrice, FormatUserNumberText(P().GetItemPrice(nullptr, tap, pkNetSelling)));
}

TEST_F(PriceTest, TheFinancialDialogTakesItsValuesOnlyWhenConfirmed) {
    // Clears the flag so that the checks below see only what the dialog does to it.
    P().SetModified(false);
    // The answer has to be registered before the dialog opens. The callback changes the form and
    // the result is then cancel, so the 99 must not reach the project.
    F.Env.UI.UI.AnswerForm<TFinancialParamsForm>(
        ModalResultCancel, [](TFinancialParamsForm& f) { f.Financial.ProfitMargin = 99; });
    EXPECT_FALSE(P().EditFinancialParameters());
    EXPECT_EQ(P().Financial.ProfitMargin, 20);
    EXPECT_FALSE(P().IsModified());
    const TFinancialParamsForm& shown = F.Env.UI.UI.FormRequest<TFinancialParamsForm>();
    EXPECT_EQ(F.Env.UI.UI.Requests().back().Text, QStringLiteral("Tfm_params_finanziari"));
    EXPECT_EQ(shown.Financial.ListDiscount, 10);
    // The form opens with the project's current currency and percentages, not with blanks.
    EXPECT_EQ(shown.CurrencyCode, P().Currency().Code);

    F.Env.UI.UI.AnswerForm<TFinancialParamsForm>(ModalResultOk, [](TFinancialParamsForm& f) {
        f.Financial.ProfitMargin = 30;
        f.Financial.ExtraCostLabour = 12.5;
        f.ConnectorCalculation = false;
        f.CurrencyCode = QStringLiteral("USD");
        f.CurrencySymbol = QStringLiteral("$");
        f.CurrencyDecimals = 2;
        f.ConversionFactor = 1.1;
        f.UseDefaultCurrency = false;
    });
    EXPECT_TRUE(P().EditFinancialParameters());
    EXPECT_EQ(P().Financial.ProfitMargin, 30);
    EXPECT_EQ(P().Financial.ExtraCostLabour, 12.5);
    // The callback left the discount alone, so it must come back from the form unchanged.
    EXPECT_EQ(P().Financial.ListDiscount, 10);
    EXPECT_FALSE(P().ConnectorCalculation);
    EXPECT_EQ(P().Currency().Code, QStringLiteral("USD"));
    // The callback sets code, symbol and decimals but no name; the name then equals the code.
    EXPECT_EQ(P().Currency().Name, QStringLiteral("USD"));
    EXPECT_EQ(P().Currency().Symbol, QStringLiteral("$"));
    EXPECT_TRUE(P().Currency().IsValid());
    EXPECT_EQ(P().ConversionFactor, 1.1);
    EXPECT_FALSE(P().UseDefaultCurrency);
    EXPECT_TRUE(P().IsModified());
}

// The form works on a copy of the overrides. Cancel leaves the project untouched, while OK
// replaces the whole list with the form's entries, dropping those without a value.
TEST_F(PriceTest, ThePriceFormOffersTheArticlesAndReplacesTheListOnlyWhenConfirmed) {
    // A tools library beside the kit: its articles are left out, and it is no search library.
    auto tools = sheetkit::MakeLibrary();
    tools->ShortDescription = QStringLiteral("Strumenti");
    tools->SetLibraryId(LibraryIds::Tools, true);
    F.Catalogue.Catalogue.Add(std::move(tools));
    // Two different articles are placed, which gives the two rows expected in ProjectArticles.
    F.Place(*F.Sheet, QStringLiteral("TAP"));
    F.Place(*F.Sheet, QStringLiteral("SPL"));
    Override("", "5", "", "", "");
    P().SetModified(false);

    F.Env.UI.UI.AnswerForm<TProductPricesForm>(ModalResultCancel);
    EXPECT_FALSE(P().EditPriceList());
    EXPECT_FALSE(P().IsModified());
    const TProductPricesForm& shown = F.Env.UI.UI.FormRequest<TProductPricesForm>();
    EXPECT_EQ(F.Env.UI.UI.Requests().back().Text, QStringLiteral("Tfm_prezzi_prodotto"));
    // Code and category are joined into one text per row, so a single comparison checks content,
    // order and grouping. The library check in the loop shows that no tools article slipped in.
    QStringList codes;
    for (const TPriceArticleRow& row : shown.Articles) {
        EXPECT_EQ(row.Article.LibraryId, sheetkit::LibraryGuid);
        codes.append(row.Article.Code + QLatin1Char('/') + row.Category);
    }
    // The kit's devices (its link group's too), then its cables, each with its top-level group.
    EXPECT_EQ(codes, QStringList({"SRC/Kit", "TAP/Kit", "SPL/Kit", "END/Kit", "LTO/Link", "LFROM/Link", "RG6/Cavi",
                                  "RG11/Cavi", "LINE/Cavi"}));
    // The project's articles in use, by article name.
    ASSERT_EQ(shown.ProjectArticles.size(), 2u);
    // Less or equal, as two articles may share a name. The size was asserted first, so both
    // indexes exist.
    EXPECT_LE(shown.ProjectArticles[0].Article.Article, shown.ProjectArticles[1].Article.Article);
    ASSERT_EQ(shown.Prices.size(), 1u);
    EXPECT_EQ(shown.Prices[0].NetPurchasePrice, QStringLiteral("5"));

    F.Env.UI.UI.AnswerForm<TProductPricesForm>(ModalResultOk, [](TProductPricesForm& f) {
        TPrezziProdotto added;
        added.Code = QStringLiteral("SPL");
        added.Library = sheetkit::LibraryGuid;
        added.NetSellingPrice = QStringLiteral("9");
        // The form already holds the tap's entry at index 0, so the list grows to three: the tap,
        // SPL and a blank one. After the tap's price is cleared, SPL alone has a value and the
        // count below is 1.
        f.Prices.push_back(added);
        f.Prices.push_back(TPrezziProdotto()); // no value: left out
        f.Prices[0].NetPurchasePrice.clear();  // emptied: left out
    });
    EXPECT_TRUE(P().EditPriceList());
    EXPECT_TRUE(P().IsModified());
    ASSERT_EQ(P().PriceList().Count(), 1);
    EXPECT_EQ(P().PriceList().Item(0).Code, QStringLiteral("SPL"));
    // The override of the kit's tap went with its value: the tap is priced from its list again.
    EXPECT_NEAR(P().GetItemPrice(nullptr, Item, pkNetPurchase), 90, 1e-9);
}

} // namespace

// Checks the texts of the data sheet and that its price depends on the sheet the device stands on,
// live or frozen. Fixture and helpers are in the unnamed namespace above but remain visible
// throughout this source file.
TEST_F(PriceTest, TheDataSheetShowsTheKindAndThePriceOfTheSheetItStandsOn) {
    // Samples of the kind numbers, not the full range. Two kinds may share a text, as 14 and 15
    // do, and numbers outside the known ones, such as 17 and -1, give an empty text.
    const std::pair<int, const char*> deviceKinds[] = {{0, "Derivatore"},
                                                       {4, "Miscelatore"},
                                                       {5, "Partitore"},
                                                       {8, "Connettore"},
                                                       {11, "Ricevitore Ottico"},
                                                       {13, "Multiswitch"},
                                                       {14, "Collegamento"},
                                                       {15, "Collegamento"},
                                                       {16, "Pettine per cavi multipli"},
                                                       {17, ""},
                                                       {-1, ""}};
    for (const auto& [kind, text] : deviceKinds)
        EXPECT_EQ(DataSheet::DeviceKindText(kind), QString::fromUtf8(text)) << kind;
    const std::pair<int, const char*> cableKinds[] = {{0, "Cavo Coassiale"},
                                                      {1, "Fibra Ottica mono modale"},
                                                      {3, "Fibra Ottica mono modale Multiplo"},
                                                      {5, "Cavo Grafico Multiplo"},
                                                      {6, ""}};
    for (const auto& [kind, text] : cableKinds)
        EXPECT_EQ(DataSheet::CableKindText(kind), QString::fromUtf8(text)) << kind;

    // The price of the sheet: a frozen copy keeps what its article cost the day it was made.
    TDispositivoLibreria& tap = F.Catalogue.DeviceItem(QStringLiteral("TAP"));
    tap.ListPrice = 100;
    tap.Maker = QStringLiteral("Veltrano");
    TDispositivo& placed = F.Place(*F.Sheet, QStringLiteral("TAP"));
    TFoglio* frozen = P().CreateFrozenCopy(*F.Sheet);
    ASSERT_NE(frozen, nullptr);
    // Set after the copy was made, and found because Item has the same code and library as the
    // catalogue's tap. The live sheet moves to 150 while the frozen one stays at 100.
    Override("150", "", "", "", "");
    const TListValuta currencies;
    const TValuta& currency = CatalogueCurrency(P().Libraries(), currencies);
    // Builds the expected text from the same currency the data sheet should use, so the test does
    // not depend on a particular symbol or number of decimals.
    const auto price = [&currency](double value) {
        return currency.Symbol + QLatin1Char(' ') + FormatFloat(currency.FixedPattern, value);
    };
    const TDataSheetForm live = DataSheet::OfDevice(F.Sheet, placed);
    EXPECT_EQ(live.KindText, QStringLiteral("Derivatore"));
    EXPECT_EQ(live.Code, QStringLiteral("TAP"));
    EXPECT_EQ(live.Article, tap.Article);
    EXPECT_EQ(live.Maker, QStringLiteral("Veltrano"));
    EXPECT_EQ(live.Price, price(150));
    // The tap is the one device placed before freezing, so it is item 0 of the copy. The splitter
    // below is added to the live sheet afterwards.
    EXPECT_EQ(DataSheet::OfDevice(frozen, frozen->Devices().Item(0)).Price, price(100));

    // A splitter placed as a coupler says so; its catalogue item does not.
    auto& splitter = dynamic_cast<TPartitore&>(F.Place(*F.Sheet, QStringLiteral("SPL"), 400, 100));
    splitter.NormalDirection = false;
    EXPECT_EQ(DataSheet::OfDevice(F.Sheet, splitter).KindText,
              QStringLiteral("Partitore, utilizzato come Accoppiatore"));
    EXPECT_EQ(
        DataSheet::OfDeviceItem(&P(), nullptr, P().Libraries(), F.Catalogue.DeviceItem(QStringLiteral("SPL")))
            .KindText,
        QStringLiteral("Partitore"));

    // A labour item: its texts and price, no article.
    TManodopera labour;
    labour.ShortDescription = QStringLiteral("Posa");
    labour.HourlyRate = QStringLiteral("40");
    const TDataSheetForm work = DataSheet::OfLabour(&P(), P().Libraries(), labour);
    EXPECT_TRUE(work.Labour);
    EXPECT_EQ(work.KindText, QStringLiteral("Manodopera"));
    EXPECT_EQ(work.ShortDescription, QStringLiteral("Posa"));
    EXPECT_TRUE(work.Article.isEmpty());
    // Labour is shown at its list price, the rate plus the project's margin: 40 x 1.2 = 48.
    EXPECT_EQ(work.Price, price(P().GetItemPrice(nullptr, labour, pkList)));
}
