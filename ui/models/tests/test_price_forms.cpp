// The commercial forms as tables of cases: the additional product and labour forms, the
// custom-products editor, the price overrides and their product search.

#include "PrezziProdottoModel.h"
#include "ProdottiPersonalizzatiModel.h"

#include "Formatting.h"
#include "Impostazioni.h"
#include "Localizzazione.h"

#include <gtest/gtest.h>

namespace {

using TScripted = TScriptedUIScope;

// Each case types four texts into a fresh model and presses OK. The result converts to false when
// the form is accepted, and equals RefuseFocus of one control when it is refused. Each refused
// case has a single bad field, so the table fixes which control answers for which field, not the
// order in which fields are checked.
TEST(LabourForm, RequiredFieldsAndAmountsDecideOK) {
    const struct {
        const char* Short;
        const char* Description;
        const char* Rate;
        const char* Margin;
        const char* Refused; // the control that takes the focus; "" accepted
    } cases[] = {
        {"Posa", "Posa cavi", "30", "", ""},
        {"Posa", "", "30", "", "edDescrizione"},
        {"", "Posa cavi", "30", "", "edDescSint"},
        {"Posa", "Posa cavi", "", "", "edTariffa"},
        {"Posa", "Posa cavi", "-1", "", "edTariffa"},
        {"Posa", "Posa cavi", "x", "", "edTariffa"},
        {"Posa", "Posa cavi", "30", "-2", "edMargineGuadagno"},
        {"Posa", "Posa cavi", "30", "12,5", ""},
    };
    for (const auto& c : cases) {
        TLabourForm form;
        TManodoperaModel model(form);
        model.TextEdited(QStringLiteral("edDescSint"), QLatin1String(c.Short));
        model.TextEdited(QStringLiteral("edDescrizione"), QLatin1String(c.Description));
        model.TextEdited(QStringLiteral("edTariffa"), QLatin1String(c.Rate));
        model.TextEdited(QStringLiteral("edMargineGuadagno"), QLatin1String(c.Margin));
        const TCheck ok = model.OKButtonClick();
        // The first character of the name selects the branch: an empty string starts with the
        // terminating zero, so it means the case must be accepted.
        if (*c.Refused) {
            EXPECT_EQ(ok, RefuseFocus(QLatin1String(c.Refused))) << c.Refused;
        } else {
            EXPECT_FALSE(ok);
        }
    }
    // Marks follow the empty required fields; an empty margin stays empty, a number is written
    // as the program writes numbers; the identity stays.
    TLabourForm form;
    // Taken before the model exists, so the later comparison with the answer shows that the
    // identity went through the model unchanged.
    const QString identity = form.Labour.Identity;
    TManodoperaModel model(form);
    // Nothing has been typed yet and the rate of a default form is empty, so its required field is
    // marked. The margin is just as empty but optional, so it is not.
    EXPECT_TRUE(model.Marked(QStringLiteral("edTariffa")));
    EXPECT_FALSE(model.Marked(QStringLiteral("edMargineGuadagno")));
    model.TextEdited(QStringLiteral("edDescSint"), QStringLiteral("Posa"));
    model.TextEdited(QStringLiteral("edDescrizione"), QStringLiteral("Posa cavi"));
    // The blanks around the number and the trailing zero are deliberate. The text is read as
    // 1234.5 and written again by FormatUserNumberText, so the answer does not carry back what was
    // typed.
    model.TextEdited(QStringLiteral("edTariffa"), QStringLiteral(" 1234.50 "));
    EXPECT_FALSE(model.Marked(QStringLiteral("edTariffa")));
    ASSERT_FALSE(model.OKButtonClick());
    // A separate form receives the answer, so the checks read what Answer put there and not the
    // form the model was built from.
    TLabourForm answer;
    model.Answer(answer);
    EXPECT_EQ(answer.Labour.Identity, identity);
    EXPECT_EQ(answer.Labour.HourlyRate, FormatUserNumberText(1234.5));
    EXPECT_EQ(answer.Labour.Margin, QString());
}

// One model goes through three presses of OK. A refusal leaves the typed texts in place, so the
// next edits correct the same form instead of starting a new one.
TEST(AdditionalProductForm, TheListPriceIsRequiredAndTheFirstBadAmountTakesTheFocus) {
    TAdditionalProductForm form;
    form.Product.Article = QStringLiteral("Staffa");
    form.Product.ShortDescription = QStringLiteral("Staffa");
    form.Product.Description = QStringLiteral("Staffa a muro");
    TProdottoAggiuntivoModel model(form);
    // The three texts are filled in and only the list price is missing, so this refusal can come
    // from nothing else.
    EXPECT_EQ(model.OKButtonClick(), RefuseFocus(QStringLiteral("edPrezzoListino")));
    model.TextEdited(QStringLiteral("edPrezzoListino"), QStringLiteral("12"));
    // Two bad amounts stand at the same time, "abc" as discount and "-1" as margin. The refusal
    // below names the discount, which fixes that it is checked before the margin.
    model.TextEdited(QStringLiteral("edScontoListino"), QStringLiteral("abc"));
    model.TextEdited(QStringLiteral("edMargineGuadagno"), QStringLiteral("-1"));
    EXPECT_EQ(model.OKButtonClick(), RefuseFocus(QStringLiteral("edScontoListino")));
    // Emptying the discount is enough to repair it, because only the list price is required. The
    // answer then holds an empty discount, not a zero.
    model.TextEdited(QStringLiteral("edScontoListino"), QString());
    model.TextEdited(QStringLiteral("edMargineGuadagno"), QStringLiteral("5"));
    ASSERT_FALSE(model.OKButtonClick());
    TAdditionalProductForm answer;
    model.Answer(answer);
    EXPECT_EQ(answer.Product.Identity, form.Product.Identity);
    EXPECT_EQ(answer.Product.ListPrice, QStringLiteral("12"));
    EXPECT_EQ(answer.Product.ListDiscount, QString());
    EXPECT_EQ(answer.Product.Margin, QStringLiteral("5"));
    EXPECT_EQ(answer.Product.Article, QStringLiteral("Staffa"));
}

// The code doubles as the article name, so a test can recognise a product by either. No identity
// is set here, yet the copy test needs the products to differ in it: were they equal, skipping A2
// would skip A1 and A3 as well.
TProdottoAggiuntivo Product(const char* code) {
    TProdottoAggiuntivo product;
    product.Code = QLatin1String(code);
    product.Article = QLatin1String(code);
    product.ListPrice = QStringLiteral("10");
    return product;
}

// Builds the editor's input with three products and one labour item. The flag only sets
// ServesGeneral, which decides the wording of the copy question.
TCustomProductsForm ProductsForm(bool general) {
    TCustomProductsForm form;
    form.ServesGeneral = general;
    form.Products = {Product("A1"), Product("A2"), Product("A3")};
    form.Labour = {TManodopera()};
    // The other list already holds A2, so copying rows 0, 1 and 2 yields two products, A1 and A3.
    // The line reads form.Products and must stay below its assignment.
    form.OtherIdentities = {form.Products[1].Identity};
    return form;
}

// The four cases cross the kind of list with the page, because each combination has a question of
// its own. A copy is reported twice, through the returned count and through the copied lists of
// the answer.
TEST(CustomProductsEditor, CopySkipsWhatTheOtherListHoldsAndAsksTheRightQuestion) {
    const struct {
        bool General;
        TProdottiPersonalizzatiModel::TPage Page;
        int Question;
    } cases[] = {
        {true, TProdottiPersonalizzatiModel::cpProducts, 266},
        {false, TProdottiPersonalizzatiModel::cpProducts, 267},
        {true, TProdottiPersonalizzatiModel::cpLabour, 268},
        {false, TProdottiPersonalizzatiModel::cpLabour, 269},
    };
    for (const auto& c : cases) {
        TScripted ui;
        const TCustomProductsForm form = ProductsForm(c.General);
        TProdottiPersonalizzatiModel model(form);
        // The reply has to be queued before Copy, which puts its question during the call.
        ui.UI.AnswerMessage(TMsgResult::Yes);
        // The same three rows are passed for both pages. The labour page has a single item, so
        // rows 1 and 2 lie outside it and are ignored, and the count is 1.
        const int copied = model.Copy(c.Page, {0, 1, 2});
        // A confirmed copy shows two messages in this order: the question of the case, then
        // message 270. The assertion is fatal because the next lines index both requests.
        ASSERT_EQ(ui.UI.Requests().size(), 2);
        EXPECT_EQ(ui.UI.Requests()[0].Text, MessageText(c.Question));
        EXPECT_EQ(ui.UI.Requests()[1].Text, MessageText(270));
        // Annulla after "Copia": the copies are in the answer all the same.
        model.AnnullaButtonClick();
        TCustomProductsForm answer;
        model.Answer(answer);
        if (c.Page == TProdottiPersonalizzatiModel::cpProducts) {
            EXPECT_EQ(copied, 2);
            ASSERT_EQ(answer.CopiedProducts.size(), 2u);
            // The copies keep the identities of their originals and the order of the rows. A1
            // comes first and A3 second, with A2 left out between them.
            EXPECT_EQ(answer.CopiedProducts[0].Identity, form.Products[0].Identity);
            EXPECT_EQ(answer.CopiedProducts[1].Identity, form.Products[2].Identity);
        } else {
            EXPECT_EQ(copied, 1);
            EXPECT_EQ(answer.CopiedLabour.size(), 1u);
        }
    }
    // No rows: no question; No: nothing copied; the same row twice is copied once.
    TScripted ui;
    TProdottiPersonalizzatiModel model(ProductsForm(true));
    // No reply is queued at this point, and the request list is checked at once, before later
    // calls can add to it.
    EXPECT_EQ(model.Copy(TProdottiPersonalizzatiModel::cpProducts, {}), 0);
    EXPECT_TRUE(ui.UI.Requests().isEmpty());
    ui.UI.AnswerMessage(TMsgResult::No);
    EXPECT_EQ(model.Copy(TProdottiPersonalizzatiModel::cpProducts, {0}), 0);
    ui.UI.AnswerMessage(TMsgResult::Yes);
    // The earlier No left no trace, so row 0 still counts as new and is copied. The model then
    // remembers it, and the next call returns 0 although the answer is Yes again.
    EXPECT_EQ(model.Copy(TProdottiPersonalizzatiModel::cpProducts, {0}), 1);
    ui.UI.AnswerMessage(TMsgResult::Yes);
    EXPECT_EQ(model.Copy(TProdottiPersonalizzatiModel::cpProducts, {0}), 0);
}

// The three operations run on one model and are judged together through the answer. Their order
// matters for the indexes: Modify addresses A3 as row 2, and the deletion of row 0 afterwards
// moves it to row 1.
TEST(CustomProductsEditor, NewModifyAndDeleteWorkOnTheEditorsCopies) {
    TScripted ui;
    const TCustomProductsForm form = ProductsForm(false);
    TProdottiPersonalizzatiModel model(form);
    // A row has eight cells. For a product with only code, article and list price, the first two
    // and the fourth are filled, and unset values show as empty text, not as zero.
    EXPECT_EQ(model.Row(TProdottiPersonalizzatiModel::cpProducts, 0),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A1"), QString(), QStringLiteral("10"), QString(),
                           QString(), QString(), QString()}));
    // A new labour item has an identity of its own.
    ui.UI.AnswerForm<TLabourForm>(ModalResultOk, [](TLabourForm& f) { f.Labour.ShortDescription = QStringLiteral("Posa"); });
    // New opens the labour form, which the scripted reply fills and accepts. The item is appended,
    // so it is found at index 1 of the answer, behind the one the form came with.
    ASSERT_TRUE(model.New(TProdottiPersonalizzatiModel::cpLabour));
    ui.UI.AnswerForm<TAdditionalProductForm>(ModalResultOk,
                                             [](TAdditionalProductForm& f) { f.Product.ListPrice = QStringLiteral("99"); });
    ASSERT_TRUE(model.Modify(TProdottiPersonalizzatiModel::cpProducts, 2));
    // Looks at the form as Modify opened it: the dialog was handed the product of the requested
    // row, A3.
    EXPECT_EQ(ui.UI.FormRequest<TAdditionalProductForm>().Product.Code, QStringLiteral("A3"));
    // Row 3 is one past the last of three products. The call returns false, and no form reply was
    // queued for it.
    EXPECT_FALSE(model.Modify(TProdottiPersonalizzatiModel::cpProducts, 3));
    ASSERT_TRUE(model.Delete(TProdottiPersonalizzatiModel::cpProducts, 0));
    ASSERT_FALSE(model.OKButtonClick());
    TCustomProductsForm answer;
    model.Answer(answer);
    ASSERT_EQ(answer.Labour.size(), 2u);
    EXPECT_NE(answer.Labour[1].Identity, answer.Labour[0].Identity);
    ASSERT_EQ(answer.Products.size(), 2u);
    // Row 1 is the former row 2, moved up by the deletion. The new price and the old identity
    // together show that Modify changed the product in place and did not replace it with a new
    // one.
    EXPECT_EQ(answer.Products[1].ListPrice, QStringLiteral("99"));
    EXPECT_EQ(answer.Products[1].Identity, form.Products[2].Identity);
    // The contract's lists stay as they were.
    EXPECT_EQ(form.Products.size(), 3u);
    EXPECT_EQ(form.Products[2].ListPrice, QStringLiteral("10"));
}

} // namespace

// ---- the price form and its search

namespace {

// The library code fills both LibraryId and Library, while the visible name gets the prefix
// "Libreria ". Overrides below refer to the code, as in "L1", and the search to the name, as in
// "Libreria L1". The description serves as short and long text alike.
TPriceArticleRow PriceRow(const char* code, const char* library, const char* article, double listPrice,
                          const char* category = "", const char* maker = "", const char* description = "") {
    TPriceArticleRow row;
    row.Article.Code = QLatin1String(code);
    row.Article.LibraryId = QLatin1String(library);
    row.Article.Library = QLatin1String(library);
    row.Article.LibraryName = QStringLiteral("Libreria ") + QLatin1String(library);
    row.Article.Article = QLatin1String(article);
    row.Article.ShortDescription = QLatin1String(description);
    row.Article.Description = QLatin1String(description);
    row.Article.Maker = QLatin1String(maker);
    row.ListPrice = listPrice;
    row.Category = QLatin1String(category);
    return row;
}

// Code and library together say which article the override belongs to. The four values are texts,
// and an empty one means that this value is not overridden.
TPrezziProdotto Override(const char* code, const char* library, const char* purchase, const char* discount = "",
                         const char* selling = "", const char* margin = "") {
    TPrezziProdotto price;
    price.Code = QLatin1String(code);
    price.Library = QLatin1String(library);
    price.NetPurchasePrice = QLatin1String(purchase);
    price.ListDiscount = QLatin1String(discount);
    price.NetSellingPrice = QLatin1String(selling);
    price.Margin = QLatin1String(margin);
    return price;
}

// Three articles in two libraries, with texts chosen so that the searches can tell them apart. C1
// carries its category in lower case while the category list writes "Cavi coassiali", so finding
// it depends on a comparison that ignores case.
TProductPricesForm PricesForm() {
    TProductPricesForm form;
    form.Articles = {PriceRow("A1", "L1", "Amplificatore", 120.5, "Amplificatori", "Acme", "Amplificatore da palo"),
                     PriceRow("D1", "L1", "Derivatore", 8, "Passivi", "Acme", "Derivatore 2 vie"),
                     PriceRow("C1", "L2", "Cavo 5mm", 0.75, "cavi coassiali", "Filo", "Cavo coassiale")};
    form.Libraries = {{QStringLiteral("L1"), QStringLiteral("Libreria L1")}, {QStringLiteral("L2"), QStringLiteral("Libreria L2")}};
    form.Categories = {QStringLiteral("Amplificatori"), QStringLiteral("Passivi"), QStringLiteral("Cavi coassiali")};
    form.DisplayPattern = QStringLiteral(",0.00");
    form.CurrencySymbol = QStringLiteral("EUR");
    return form;
}

// Formats with the same pattern that PricesForm hands to the model. The two patterns must be
// changed together, or the expected cells no longer match.
QString Amount(double value) {
    return FormatFloat(QStringLiteral(",0.00"), value);
}

} // namespace

// D1 has an override with purchase price 6, discount 10 and margin 25, and its cells read 9, 10,
// 6, 25 and empty. The columns after the description are therefore list price, discount, purchase
// price, margin and selling price, which is not the parameter order of Override.
TEST(PriceForm, RowsShowTheListPriceAndTheOverrideValuesAsAmounts) {
    TProductPricesForm form = PricesForm();
    TPrezziProdotto kept = Override("D1", "L1", "6", "10", "", "25");
    // A kept list price takes the place of the article's own: D1 costs 8 in the article row, but
    // the grid shows 9.
    kept.KeptListPrice = QStringLiteral("9");
    form.Prices = {kept};
    TPrezziProdottoModel model(form);
    ASSERT_EQ(model.RowCount(), 3);
    // Without an override the list price is written by ShortestText and not by the display
    // pattern, and the four override cells stay empty.
    EXPECT_EQ(model.Cells(0), QStringList({"A1", "Amplificatore", "Amplificatore da palo", ShortestText(120.5), "", "",
                                           "", ""}));
    EXPECT_EQ(model.Cells(1), QStringList({"D1", "Derivatore", "Derivatore 2 vie", Amount(9), Amount(10), Amount(6),
                                           Amount(25), ""}));
    EXPECT_FALSE(model.ProjectOnlyEnabled()); // no article of the project
    EXPECT_FALSE(model.ImpostaEnabled());      // nothing selected
}

// The steps build on each other through one model: the selection of the first step stays in force,
// and texts typed in one step remain in the edits until they are replaced.
TEST(PriceForm, ApplicaSetsTheSelectedRowsAndEmptyEditsClearOverrides) {
    TScripted ui;
    TProductPricesForm form = PricesForm();
    form.Prices = {Override("D1", "L1", "5", "", "", "")};
    TPrezziProdottoModel model(form);

    // Purchase price 10 on two rows: a new override for A1, the existing one of D1 updated.
    model.SelectRows({1, 0, 7});
    // The selection comes back sorted and without row 7, which the grid of three rows does not
    // have.
    EXPECT_EQ(model.SelectedRows(), (std::vector<int>{0, 1}));
    model.TextEdited(QStringLiteral("edPrezzoAcquisto"), QStringLiteral("10"));
    ui.UI.AnswerMessage(TMsgResult::Yes);
    EXPECT_FALSE(model.ImpostaButtonClick());
    EXPECT_EQ(ui.UI.Requests().back().Text, QStringLiteral("Impostare i valori finanziari nei prodotti selezionati ?"));
    EXPECT_EQ(model.Cells(0)[5], Amount(10));
    EXPECT_EQ(model.Cells(1)[5], Amount(10));
    TProductPricesForm answer;
    model.Answer(answer);
    // Two overrides and not three: D1 already had one, which was updated, and only A1 received a
    // new one. Cell 5, checked above, is the purchase price column.
    ASSERT_EQ(answer.Prices.size(), 2u);
    for (const TPrezziProdotto& price : answer.Prices) EXPECT_EQ(price.NetPurchasePrice, FormatUserNumberText(10));

    // Answered No: nothing changes.
    model.TextEdited(QStringLiteral("edPrezzoAcquisto"), QStringLiteral("3"));
    ui.UI.AnswerMessage(TMsgResult::No);
    model.ImpostaButtonClick();
    EXPECT_EQ(model.Cells(0)[5], Amount(10));

    // A value that is no amount keeps the focus and asks nothing.
    const qsizetype asked = ui.UI.Requests().size();
    model.TextEdited(QStringLiteral("edScontoListino"), QStringLiteral("-4"));
    EXPECT_EQ(model.ImpostaButtonClick(), RefuseFocus(QStringLiteral("edScontoListino")));
    EXPECT_EQ(ui.UI.Requests().size(), asked);

    // Four empty edits empty both overrides, which the answer then leaves out.
    for (const char* edit : {"edPrezzoAcquisto", "edScontoListino", "edPrezzoVendita", "edMargineGuadagno"})
        model.TextEdited(QLatin1String(edit), QString());
    // The loop above had to clear all four edits, since the purchase price still held "3" and the
    // discount "-4". An empty edit is applied as a value too: it removes what the override had.
    ui.UI.AnswerMessage(TMsgResult::Yes);
    EXPECT_FALSE(model.ImpostaButtonClick());
    EXPECT_EQ(model.Cells(0)[5], QString());
    // The answer form still holds the two overrides of the first step, so the empty list also
    // shows that Answer replaces the prices and does not add to them.
    model.Answer(answer);
    EXPECT_TRUE(answer.Prices.empty());
}

TEST(PriceForm, ApplicaSkipsARowWithoutArticleAndIsOffWithoutSelection) {
    TScripted ui;
    TProductPricesForm form = PricesForm();
    form.Articles.clear(); // an empty grid
    TPrezziProdottoModel model(form);
    // Row 0 does not exist in an empty grid, so the selection stays empty and the button stays
    // off.
    model.SelectRows({0});
    EXPECT_FALSE(model.ImpostaEnabled());
    model.TextEdited(QStringLiteral("edPrezzoAcquisto"), QStringLiteral("10"));
    // Called although the button is off. With no rows to set, it returns without refusal and
    // without a question, even though the purchase price is a valid amount.
    EXPECT_FALSE(model.ImpostaButtonClick());
    EXPECT_TRUE(ui.UI.Requests().isEmpty());
    TProductPricesForm answer;
    model.Answer(answer);
    EXPECT_TRUE(answer.Prices.empty());
}

// An amount may use a comma or a point for the decimals, but only one separator, so "12,5" and
// "12.5" pass and "1,2,3" does not. Blanks alone count as empty, and zero is allowed.
TEST(PriceForm, EditsAcceptEmptyOrAnAmount) {
    const struct {
        const char* Text;
        bool Accepted;
    } cases[] = {{"", true}, {"  ", true}, {"0", true}, {"12,5", true}, {"12.5", true},
                 {"-0,1", false}, {"x", false}, {"1,2,3", false}};
    TPrezziProdottoModel model(PricesForm());
    for (const auto& c : cases)
        for (const QString& edit : model.ExitChecked()) {
            // The names come from the model's own ExitChecked list, so each case is tried in each
            // edit it checks on leaving. ExitCheck converts to true on a refusal, hence the
            // negation below.
            model.TextEdited(edit, QLatin1String(c.Text));
            EXPECT_EQ(!model.ExitCheck(edit), c.Accepted) << c.Text << " in " << edit.toStdString();
        }
}

// Filled fields must hold together: "cavi coassiali" alone finds C1, but with "Libreria L1"
// nothing, because C1 is in L2. Letter case is ignored. A description matches on a part, "2 VIE"
// within "Derivatore 2 vie", whereas a category must match whole, so "Cavi" finds nothing.
TEST(PriceForm, TheSearchNarrowsTheListAndTheProjectTickShowsItsOwn) {
    const struct {
        const char* Library;
        const char* Code;
        const char* Article;
        const char* Description;
        const char* Maker;
        const char* Category;
        std::vector<const char*> Codes;
    } cases[] = {
        {"", "", "", "", "", "", {"A1", "D1", "C1"}},
        {"Libreria L2", "", "", "", "", "", {"C1"}},
        {"", "a", "", "", "", "", {"A1"}},
        {"", "", "", "2 VIE", "", "", {"D1"}},
        {"", "", "", "", "acme", "", {"A1", "D1"}},
        {"", "", "", "", "", "CAVI COASSIALI", {"C1"}},
        {"", "", "", "", "", "Cavi", {}},
        {"Libreria L1", "", "", "", "", "cavi coassiali", {}},
    };
    for (const auto& c : cases) {
        TScripted ui;
        TPrezziProdottoModel model(PricesForm());
        ui.UI.AnswerForm<TProductSearchForm>(ModalResultOk, [&c](TProductSearchForm& f) {
            f.Library = QLatin1String(c.Library);
            f.Code = QLatin1String(c.Code);
            f.Article = QLatin1String(c.Article);
            f.Description = QLatin1String(c.Description);
            f.Maker = QLatin1String(c.Maker);
            f.Category = QLatin1String(c.Category);
        });
        // True means that the search form was accepted, not that something was found: the cases
        // with no expected codes pass here too.
        ASSERT_TRUE(model.CercaButtonClick());
        QStringList codes;
        for (int row = 0; row < model.RowCount(); ++row) codes.append(model.Cells(row)[0]);
        QStringList expected;
        for (const char* code : c.Codes) expected.append(QLatin1String(code));
        EXPECT_EQ(codes, expected) << c.Library << "/" << c.Code << "/" << c.Category;
        // The search was offered the libraries and categories of the form.
        EXPECT_EQ(ui.UI.Requests().front().FormAs<TProductSearchForm>().Categories.size(), 3);
    }

    TScripted ui;
    TProductPricesForm form = PricesForm();
    // One project article is enough to enable the tick, which was off in the earlier test without
    // any.
    form.ProjectArticles = {PriceRow("D1", "L1", "Derivatore", 8)};
    TPrezziProdottoModel model(form);
    ASSERT_TRUE(model.ProjectOnlyEnabled());
    model.ckArticoliProgettoClick(true);
    EXPECT_EQ(model.RowCount(), 1);
    EXPECT_FALSE(model.CercaEnabled());
    // The search is off while the project's articles are shown, so the click returns false. No
    // reply for the search form has been queued at this point.
    EXPECT_FALSE(model.CercaButtonClick());
    model.ckArticoliProgettoClick(false);
    EXPECT_EQ(model.RowCount(), 3);
    // Annulla on the search keeps the list.
    ui.UI.AnswerForm<TProductSearchForm>(ModalResultCancel);
    EXPECT_FALSE(model.CercaButtonClick());
    EXPECT_EQ(model.RowCount(), 3);
}

// The empty row in front shifts the indexes by one: "Libreria L2" is the second library and has
// index 2, and index 0 stands for no choice.
TEST(ProductSearchForm, TheCombosOfferEveryLibraryAndCategoryAfterAnEmptyRow) {
    TProductSearchForm form;
    form.Libraries = PricesForm().Libraries;
    // The category is given twice on purpose: the combo takes over the list as it is, without
    // merging equal entries.
    form.Categories = {QStringLiteral("Amplificatori"), QStringLiteral("Amplificatori")};
    form.Library = QStringLiteral("Libreria L2");
    form.Category = QStringLiteral("Nessuna");
    form.Code = QStringLiteral("A");
    TCercaProdottiModel model(form);
    EXPECT_EQ(model.LibraryItems(), QStringList({"", "Libreria L1", "Libreria L2"}));
    EXPECT_EQ(model.CategoryItems(), QStringList({"", "Amplificatori", "Amplificatori"}));
    EXPECT_EQ(model.LibraryIndex(), 2);
    EXPECT_EQ(model.CategoryIndex(), 0); // a category no row shows is not kept
    // Choosing the empty row clears the library the form came with, and the answer returns an
    // empty text.
    model.LibrarySelected(0);
    model.TextEdited(QStringLiteral("edProduttore"), QStringLiteral("Acme"));
    model.CategoryEdited(QStringLiteral("amplificatori"));
    TProductSearchForm answer;
    model.Answer(answer);
    EXPECT_EQ(answer.Library, QString());
    EXPECT_EQ(answer.Code, QStringLiteral("A"));
    EXPECT_EQ(answer.Maker, QStringLiteral("Acme"));
    // A typed category is returned as typed, in lower case, and is not replaced by the matching
    // entry of the list. The code was never edited and keeps its first value.
    EXPECT_EQ(answer.Category, QStringLiteral("amplificatori"));
}
