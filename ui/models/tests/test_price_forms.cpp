// The commercial forms as tables of cases: the additional product and labour forms, the
// custom-products editor.

#include "ProdottiPersonalizzatiModel.h"

#include "Impostazioni.h"
#include "Localizzazione.h"

#include <gtest/gtest.h>

namespace {

struct TScripted {
    TScripted() : Saved(&UIServices()) { SetUIServices(&UI); }
    ~TScripted() { SetUIServices(Saved == &UI ? nullptr : Saved); }
    TScriptedUIServices UI;
    TUIServices* Saved;
};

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
        if (*c.Refused) {
            EXPECT_EQ(ok, RefuseFocus(QLatin1String(c.Refused))) << c.Refused;
        } else {
            EXPECT_FALSE(ok);
        }
    }
    // Marks follow the empty required fields; an empty margin stays empty, a number is written
    // as the program writes numbers; the identity stays.
    TLabourForm form;
    const QString identity = form.Labour.Identity;
    TManodoperaModel model(form);
    EXPECT_TRUE(model.Marked(QStringLiteral("edTariffa")));
    EXPECT_FALSE(model.Marked(QStringLiteral("edMargineGuadagno")));
    model.TextEdited(QStringLiteral("edDescSint"), QStringLiteral("Posa"));
    model.TextEdited(QStringLiteral("edDescrizione"), QStringLiteral("Posa cavi"));
    model.TextEdited(QStringLiteral("edTariffa"), QStringLiteral(" 1234.50 "));
    EXPECT_FALSE(model.Marked(QStringLiteral("edTariffa")));
    ASSERT_FALSE(model.OKButtonClick());
    TLabourForm answer;
    model.Answer(answer);
    EXPECT_EQ(answer.Labour.Identity, identity);
    EXPECT_EQ(answer.Labour.HourlyRate, FormatUserNumberText(1234.5));
    EXPECT_EQ(answer.Labour.Margin, QString());
}

TEST(AdditionalProductForm, TheListPriceIsRequiredAndTheFirstBadAmountTakesTheFocus) {
    TAdditionalProductForm form;
    form.Product.Article = QStringLiteral("Staffa");
    form.Product.ShortDescription = QStringLiteral("Staffa");
    form.Product.Description = QStringLiteral("Staffa a muro");
    TProdottoAggiuntivoModel model(form);
    EXPECT_EQ(model.OKButtonClick(), RefuseFocus(QStringLiteral("edPrezzoListino")));
    model.TextEdited(QStringLiteral("edPrezzoListino"), QStringLiteral("12"));
    model.TextEdited(QStringLiteral("edScontoListino"), QStringLiteral("abc"));
    model.TextEdited(QStringLiteral("edMargineGuadagno"), QStringLiteral("-1"));
    EXPECT_EQ(model.OKButtonClick(), RefuseFocus(QStringLiteral("edScontoListino")));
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

TProdottoAggiuntivo Product(const char* code) {
    TProdottoAggiuntivo product;
    product.Code = QLatin1String(code);
    product.Article = QLatin1String(code);
    product.ListPrice = QStringLiteral("10");
    return product;
}

TCustomProductsForm ProductsForm(bool general) {
    TCustomProductsForm form;
    form.ServesGeneral = general;
    form.Products = {Product("A1"), Product("A2"), Product("A3")};
    form.Labour = {TManodopera()};
    form.OtherIdentities = {form.Products[1].Identity};
    return form;
}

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
        ui.UI.AnswerMessage(TMsgResult::Yes);
        const int copied = model.Copy(c.Page, {0, 1, 2});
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
    EXPECT_EQ(model.Copy(TProdottiPersonalizzatiModel::cpProducts, {}), 0);
    EXPECT_TRUE(ui.UI.Requests().isEmpty());
    ui.UI.AnswerMessage(TMsgResult::No);
    EXPECT_EQ(model.Copy(TProdottiPersonalizzatiModel::cpProducts, {0}), 0);
    ui.UI.AnswerMessage(TMsgResult::Yes);
    EXPECT_EQ(model.Copy(TProdottiPersonalizzatiModel::cpProducts, {0}), 1);
    ui.UI.AnswerMessage(TMsgResult::Yes);
    EXPECT_EQ(model.Copy(TProdottiPersonalizzatiModel::cpProducts, {0}), 0);
}

TEST(CustomProductsEditor, NewModifyAndDeleteWorkOnTheEditorsCopies) {
    TScripted ui;
    const TCustomProductsForm form = ProductsForm(false);
    TProdottiPersonalizzatiModel model(form);
    EXPECT_EQ(model.Row(TProdottiPersonalizzatiModel::cpProducts, 0),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A1"), QString(), QStringLiteral("10"), QString(),
                           QString(), QString(), QString()}));
    // A new labour item has an identity of its own.
    ui.UI.AnswerForm<TLabourForm>(ModalResultOk, [](TLabourForm& f) { f.Labour.ShortDescription = QStringLiteral("Posa"); });
    ASSERT_TRUE(model.New(TProdottiPersonalizzatiModel::cpLabour));
    ui.UI.AnswerForm<TAdditionalProductForm>(ModalResultOk,
                                             [](TAdditionalProductForm& f) { f.Product.ListPrice = QStringLiteral("99"); });
    ASSERT_TRUE(model.Modify(TProdottiPersonalizzatiModel::cpProducts, 2));
    EXPECT_EQ(ui.UI.FormRequest<TAdditionalProductForm>().Product.Code, QStringLiteral("A3"));
    EXPECT_FALSE(model.Modify(TProdottiPersonalizzatiModel::cpProducts, 3));
    ASSERT_TRUE(model.Delete(TProdottiPersonalizzatiModel::cpProducts, 0));
    ASSERT_FALSE(model.OKButtonClick());
    TCustomProductsForm answer;
    model.Answer(answer);
    ASSERT_EQ(answer.Labour.size(), 2u);
    EXPECT_NE(answer.Labour[1].Identity, answer.Labour[0].Identity);
    ASSERT_EQ(answer.Products.size(), 2u);
    EXPECT_EQ(answer.Products[1].ListPrice, QStringLiteral("99"));
    EXPECT_EQ(answer.Products[1].Identity, form.Products[2].Identity);
    // The contract's lists stay as they were.
    EXPECT_EQ(form.Products.size(), 3u);
    EXPECT_EQ(form.Products[2].ListPrice, QStringLiteral("10"));
}

} // namespace
