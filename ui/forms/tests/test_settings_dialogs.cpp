// The dialogs of the settings and of the project's data on real widgets: each opened by its
// contract, its title and a caption by number, an edit confirmed into the answer; the limits
// form's refusal when the custom set is left, the update-only options page, the currency row
// picked, the diary's activity added through the activity form, the installation memo's
// third line; the custom products' editor, its copy and its item forms; the price form's
// "Applica" and the product search.

#include "FormDriver.h"

#include "AppForms.h"
#include "DialoghiImpostazioni.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "Formatting.h"
#include "Localizzazione.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace formtests;

namespace {

// Runs the settings, project and price dialogs on real widgets and checks what they write back.
// Each test opens a scripted scope, prepares a contract (the struct holding the form's input and
// answer), opens a driven form on it and works the controls by object name. Confirm gives false
// while the form refuses to close; once it succeeds, the edits are read from the same contract,
// which must therefore outlive the form. Answers to nested forms and questions are queued before
// the click that raises them. RangeForm supplies the limits test with three filled sets, the
// custom one selected.
TCalculationRangeForm RangeForm() {
    TCalculationRangeForm form;
    form.StandardLimits = *CreateEn50083Preset();
    form.MakerLimits = *CreateRecommendedPreset();
    form.CustomLimits = *CreateRecommendedPreset();
    form.SelectedLimits = 2;
    return form;
}

// Leaving the custom set is what triggers the check: the emptied cell itself raises nothing until
// another radio button is clicked. The form then shows its message and puts the choice back on the
// custom set.
TEST(SettingsDialogs, TheLimitsFormRefusesToLeaveAnEmptiedCustomCell) {
    TScriptedScope ui;
    TCalculationRangeForm contract = RangeForm();
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().objectName(), QStringLiteral("Tfm_rangecalcolo"));
    EXPECT_EQ(form.Dialog().windowTitle(), QStringLiteral("Ondaschema 1.0"));
    EXPECT_EQ(form.Control<QRadioButton>(QStringLiteral("rbCustom"))->text(), CaptionText(562));
    EXPECT_TRUE(form.Control(QStringLiteral("Edit1"))->isEnabled());
    form.Type(QStringLiteral("Edit8"), QString());
    form.Click(QStringLiteral("rbStandard"));
    // Compares the whole list, so a second message raised while the choice is put back would fail
    // here too.
    EXPECT_EQ(ui.Messages(), QStringList{MessageText(264)});
    EXPECT_TRUE(form.Control<QRadioButton>(QStringLiteral("rbCustom"))->isChecked());
    // Typed again, the preset can be chosen: its cells are disabled.
    form.Type(QStringLiteral("Edit8"), QStringLiteral("77"));
    form.Click(QStringLiteral("rbQM"));
    EXPECT_FALSE(form.Control(QStringLiteral("Edit8"))->isEnabled());
    ASSERT_TRUE(form.Confirm());
    // Choice 1 is the rbQM preset; the contract started at 2, the custom set.
    EXPECT_EQ(contract.SelectedLimits, 1);
    // The cells are named from 1 and the values indexed from 0, so Edit8 is ValueAt(7). The typed
    // 77 is kept although a preset is the one selected in the end.
    EXPECT_EQ(contract.CustomLimits.ValueAt(7), 77);
}

// Pages decides which tabs exist, and StartPage has to name one of them. The proxy fields can be
// edited only while ckProxy is ticked, so the box is clicked before the host and port are typed.
TEST(SettingsDialogs, TheUpdateOnlyOptionsShowOnePageAndTheProxyFollowsItsBox) {
    TScriptedScope ui;
    TOptionsForm contract;
    contract.Pages = {QStringLiteral("tbAggiornamento")};
    contract.StartPage = QStringLiteral("tbAggiornamento");
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    auto* pages = form.Control<QTabWidget>(QStringLiteral("PageControl1"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->tabText(0), CaptionText(96));
    EXPECT_FALSE(form.Control(QStringLiteral("edProxyHost"))->isEnabled());
    form.Click(QStringLiteral("ckProxy"));
    EXPECT_TRUE(form.Control(QStringLiteral("edProxyHost"))->isEnabled());
    form.Type(QStringLiteral("edProxyHost"), QStringLiteral("proxy.lan"));
    form.Type(QStringLiteral("edProxyPort"), QStringLiteral("3128"));
    ASSERT_TRUE(form.Confirm());
    EXPECT_TRUE(contract.Update.HttpUsaProxy);
    EXPECT_EQ(contract.Update.HttpProxy, QStringLiteral("proxy.lan"));
    // The port is typed as text and comes back as a number.
    EXPECT_EQ(contract.Update.HttpProxyPort, 3128);
    // Editor is an optional that was left empty, and confirming must not create it for a page that
    // was not shown.
    EXPECT_FALSE(contract.Editor.has_value());
}

TEST(SettingsDialogs, TheFullOptionsPickAFontThroughThePicker) {
    TScriptedScope ui;
    TOptionsForm contract;
    contract.Pages = {QStringLiteral("tbEditor"), QStringLiteral("tbDatiUtente"), QStringLiteral("tbCavi"),
                      QStringLiteral("tbAggiornamento")};
    // The editor, user data and cable settings are optionals, so each is given a value before its
    // page is opened. Update is a plain member and needs none.
    contract.Editor.emplace();
    contract.Editor->FontLabelCable = TFontSpec{QStringLiteral("Arial"), 1, 0, 8, 0};
    contract.UserData.emplace();
    contract.Cables.emplace();
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Control<QTabWidget>(QStringLiteral("PageControl1"))->count(), 4);
    EXPECT_EQ(form.Control<QLabel>(QStringLiteral("lbEtichettaCavo"))->text(), CaptionText(77));
    // Queued before the click, because BtnFontCavi opens the picker and needs its answer at that
    // moment. The lambda fills the picker's contract as a user would, and ModalResultOk closes it.
    // Name and size differ from the label's starting font, so the later checks prove that the
    // picked font was taken over.
    ui.UI.AnswerForm<TFontDialogForm>(ModalResultOk, [](TFontDialogForm& f) {
        f.Name = QStringLiteral("Courier");
        f.Size = 14;
        f.Valid = true;
    });
    form.Click(QStringLiteral("BtnFontCavi"));
    // The company name is on the second tab, which is brought forward before its field is typed
    // into.
    form.Control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    form.Type(QStringLiteral("edRagioneSociale"), QStringLiteral("Antenne Srl"));
    ASSERT_TRUE(form.Confirm());
    EXPECT_EQ(contract.Editor->FontLabelCable.Name, QStringLiteral("Courier"));
    EXPECT_EQ(contract.Editor->FontLabelCable.Size, 14);
    EXPECT_EQ(contract.UserData->Imprise, QStringLiteral("Antenne Srl"));
}

// Picking a row of the currency list fills in the code and symbol, and the conversion label is
// rebuilt as the factor is typed. The list stays disabled until the custom currency is chosen.
TEST(SettingsDialogs, TheFinancialFormTakesThePickedRowsCode) {
    TScriptedScope ui;
    TFinancialParamsForm contract;
    contract.CurrentCurrency = QStringLiteral("EUR");
    contract.CurrencyCode = QStringLiteral("EUR");
    contract.CurrencySymbol = QStringLiteral("E");
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().objectName(), QStringLiteral("Tfm_params_finanziari"));
    EXPECT_EQ(form.Control<QLabel>(QStringLiteral("lbIVA1"))->text(), CaptionText(447));
    EXPECT_FALSE(form.Control(QStringLiteral("cbValute"))->isEnabled());
    auto* pages = form.Control<QTabWidget>(QStringLiteral("PageControl1"));
    pages->setCurrentIndex(1);
    form.Click(QStringLiteral("rbDivisaPersonalizzata"));
    auto* currencies = form.Control<QComboBox>(QStringLiteral("cbValute"));
    ASSERT_TRUE(currencies->isEnabled());
    // Looked up by its text, so the test does not depend on the order of the list; findText gives
    // -1 when the row is absent.
    const int usd = currencies->findText(QStringLiteral("USD (U.S. Dollar)"));
    ASSERT_GE(usd, 0);
    currencies->setCurrentIndex(usd);
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the signal
    // is sent by hand to make the form take the row.
    emit currencies->activated(usd);
    EXPECT_EQ(form.Control<QLineEdit>(QStringLiteral("edSimboloDivisa"))->text(), QStringLiteral("$"));
    form.Type(QStringLiteral("edFattoreConversione"), QStringLiteral("2"));
    // Built from the picked code, the contract's CurrentCurrency and the typed factor: USD, EUR
    // and 2.
    EXPECT_EQ(form.Control<QLabel>(QStringLiteral("lbConverti"))->text(), QStringLiteral("(1 USD = 1 EUR x 2)"));
    pages->setCurrentIndex(0);
    // An emptied VAT rate does not block OK; it is written as 0.
    form.Type(QStringLiteral("edIVA2"), QString());
    ASSERT_TRUE(form.Confirm());
    EXPECT_EQ(contract.CurrencyCode, QStringLiteral("USD"));
    EXPECT_EQ(contract.CurrencyDecimals, 2);
    EXPECT_EQ(contract.ConversionFactor, 2);
    EXPECT_FALSE(contract.UseDefaultCurrency);
    EXPECT_EQ(contract.Financial.VatRate2, 0);
}

TEST(SettingsDialogs, TheProjectFormAddsAnActivityAndKeepsThreeInstallationLines) {
    TScriptedScope ui;
    TProjectParamsForm contract;
    contract.Name = QStringLiteral("Condominio");
    // Already three lines, the most the memo takes, so the Return pressed at its end must add
    // nothing.
    contract.Installation = QStringLiteral("uno\ndue\ntre");
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().objectName(), QStringLiteral("Tfm_params_progetto"));
    EXPECT_EQ(form.Control<QLabel>(QStringLiteral("lbNome"))->text(), CaptionText(113));
    auto* memo = form.Control<QPlainTextEdit>(QStringLiteral("MemoImpianto"));
    ASSERT_NE(memo, nullptr);
    form.Focus(QStringLiteral("MemoImpianto"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("uno\ndue\ntre"));
    // An emptied name keeps OK from closing.
    form.Type(QStringLiteral("EditNome"), QString());
    // The refused form stays open, so the same one is corrected and confirmed further down.
    EXPECT_FALSE(form.Confirm());
    form.Type(QStringLiteral("EditNome"), QStringLiteral("Villa"));
    form.Control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
    auto* grid = form.Control<QTableWidget>(QStringLiteral("GridAttivita"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), CaptionText(607));
    // With no activities the grid still has one row, a blank one. The first activity takes its
    // place, so the count is 1 before and after the click; the text of the cell is what shows that
    // it was added.
    EXPECT_EQ(grid->rowCount(), 1);
    ui.UI.AnswerForm<TActivityForm>(ModalResultOk, [](TActivityForm& f) {
        f.DateTime = 45000.5;
        f.Description = QStringLiteral("Sopralluogo");
    });
    form.Click(QStringLiteral("AddButton"));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Sopralluogo"));
    ASSERT_TRUE(form.Confirm());
    EXPECT_EQ(contract.Name, QStringLiteral("Villa"));
    ASSERT_EQ(contract.Activities.size(), 1u);
    EXPECT_EQ(contract.Activities[0].DateTime, 45000.5);
}

// The date and time are left as loaded, so the value must survive being split over the controls
// and joined again. It has both a whole part and a fraction, so losing either would show, while
// the comparison allows for the last bits of rounding.
TEST(SettingsDialogs, TheActivityFormJoinsItsDateAndTime) {
    TScriptedScope ui;
    TActivityForm contract;
    contract.DateTime = 45000.25;
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Control<QLabel>(QStringLiteral("lbData"))->text(), CaptionText(606));
    auto* text = form.Control<QPlainTextEdit>(QStringLiteral("mmDescrizione"));
    ASSERT_NE(text, nullptr);
    text->setPlainText(QStringLiteral("Collaudo"));
    ASSERT_TRUE(form.Confirm());
    EXPECT_DOUBLE_EQ(contract.DateTime, 45000.25);
    EXPECT_EQ(contract.Description, QStringLiteral("Collaudo"));
}

TEST(SettingsDialogs, TheLabourFormMarksItsRequiredFieldsAndWritesTheRateAsANumber) {
    TScriptedScope ui;
    TLabourForm contract;
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().objectName(), QStringLiteral("Tfm_manodopera"));
    EXPECT_EQ(form.Control<QLabel>(QStringLiteral("lbTariffa"))->text(), CaptionText(440));
    // Nothing has been filled in yet, so the form refuses; the same form closes once the two
    // descriptions and the rate are given.
    EXPECT_FALSE(form.Confirm());
    form.Type(QStringLiteral("edDescSint"), QStringLiteral("Posa"));
    form.Control<QPlainTextEdit>(QStringLiteral("edDescrizione"))->setPlainText(QStringLiteral("Posa cavi"));
    form.Type(QStringLiteral("edTariffa"), QStringLiteral("30.5"));
    ASSERT_TRUE(form.Confirm());
    EXPECT_EQ(contract.Labour.ShortDescription, QStringLiteral("Posa"));
    // The rate is kept as text. The expected value goes through the same formatter, so the check
    // holds whatever decimal separator that writes.
    EXPECT_EQ(contract.Labour.HourlyRate, FormatUserNumberText(30.5));
}

// A product made in its own item form lands in the grid, and the selected row is then copied. The
// copy is handed back separately, in CopiedProducts.
TEST(SettingsDialogs, TheCustomProductsEditorAddsAProductAndCopiesIt) {
    TScriptedScope ui;
    TCustomProductsForm contract;
    contract.ServesGeneral = false;
    contract.Labour = {TManodopera()};
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().objectName(), QStringLiteral("Tfm_prodotti_personalizzati"));
    EXPECT_EQ(form.Control<QPushButton>(QStringLiteral("AggiungiGeneraleButton"))->text(), CaptionText(592));
    auto* grid = form.Control<QTableWidget>(QStringLiteral("sgProdottiAggiuntivi"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), CaptionText(459));
    ui.UI.AnswerForm<TAdditionalProductForm>(ModalResultOk, [](TAdditionalProductForm& f) {
        f.Product.Code = QStringLiteral("ST1");
        f.Product.ListPrice = QStringLiteral("12");
    });
    form.Click(QStringLiteral("NuovoButton"));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("ST1"));
    grid->selectRow(0);
    ui.UI.AnswerMessage(TMsgResult::Yes);
    form.Click(QStringLiteral("AggiungiGeneraleButton"));
    // Two messages in this order, though only one answer was queued. The extra parentheses keep
    // the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(ui.Messages(), (QStringList{MessageText(267), MessageText(270)}));
    // Closed directly instead of through Confirm, so the answer has to be written by an explicit
    // call before the contract is read.
    form.Dialog().close();
    form.WriteAnswer();
    ASSERT_EQ(contract.CopiedProducts.size(), 1u);
    EXPECT_EQ(contract.CopiedProducts[0].Code, QStringLiteral("ST1"));
}

// One price typed once goes to all selected rows after a question. The button stays disabled while
// no row is selected.
TEST(SettingsDialogs, ThePriceFormAppliesAPurchasePriceToTheSelectedRows) {
    TScriptedScope ui;
    TProductPricesForm contract;
    for (const char* code : {"A1", "D1"}) {
        TPriceArticleRow row;
        row.Article.Code = QLatin1String(code);
        row.Article.LibraryId = QStringLiteral("{L}");
        row.Article.Article = QStringLiteral("Articolo ") + QLatin1String(code);
        row.ListPrice = 10;
        contract.Articles.push_back(row);
    }
    contract.DisplayPattern = QStringLiteral(",0.00");
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().objectName(), QStringLiteral("Tfm_prezzi_prodotto"));
    EXPECT_EQ(form.Control<QPushButton>(QStringLiteral("ImpostaButton"))->text(), CaptionText(458));
    EXPECT_FALSE(form.Control(QStringLiteral("ImpostaButton"))->isEnabled());
    EXPECT_FALSE(form.Control(QStringLiteral("ckArticoliProgetto"))->isEnabled());
    auto* grid = form.Control<QTableWidget>(QStringLiteral("sgPrezzi"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), CaptionText(459));
    ASSERT_EQ(grid->rowCount(), 2);
    grid->selectAll();
    EXPECT_TRUE(form.Control(QStringLiteral("ImpostaButton"))->isEnabled());
    // With every row selected each heading is drawn as before, whole in its column.
    const QHeaderView* header = grid->horizontalHeader();
    // Many styles draw the headings of selected columns in bold, wider than the plain font
    // measured below, so a heading that fits could be cut off once its column is selected.
    EXPECT_FALSE(header->highlightSections());
    for (int c = 0; c < grid->columnCount(); ++c)
        EXPECT_GT(header->sectionSize(c),
                  header->fontMetrics().horizontalAdvance(grid->horizontalHeaderItem(c)->text()))
            << c;
    // Typed with a comma and read as 7.5; the labour form's rate is typed with a point.
    form.Type(QStringLiteral("edPrezzoAcquisto"), QStringLiteral("7,5"));
    ui.UI.AnswerMessage(TMsgResult::Yes);
    form.Click(QStringLiteral("ImpostaButton"));
    EXPECT_EQ(ui.Messages(), QStringList{CaptionText(467)});
    // If caption 467 had no text, both sides of the comparison above could be empty and still
    // match.
    EXPECT_FALSE(ui.Messages().front().isEmpty());
    // The second row is checked, since a price applied to the first row alone would otherwise
    // pass. The grid shows it through the contract's display pattern, while the answer holds it as
    // user number text.
    EXPECT_EQ(grid->item(1, 5)->text(), FormatFloat(QStringLiteral(",0.00"), 7.5));
    ASSERT_TRUE(form.Confirm());
    ASSERT_EQ(contract.Prices.size(), 2u);
    EXPECT_EQ(contract.Prices[1].Code, QStringLiteral("D1"));
    EXPECT_EQ(contract.Prices[1].NetPurchasePrice, FormatUserNumberText(7.5));
}

TEST(SettingsDialogs, TheProductSearchTakesItsCriteria) {
    TScriptedScope ui;
    TProductSearchForm contract;
    contract.Libraries = {{QStringLiteral("{L}"), QStringLiteral("Catalogo")}};
    contract.Categories = {QStringLiteral("Amplificatori")};
    TDrivenForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().objectName(), QStringLiteral("Tfm_cerca_prodotti"));
    EXPECT_EQ(form.Control<QPushButton>(QStringLiteral("OKButton"))->text(), CaptionText(28));
    // One library and one category are offered, yet each is picked at index 1: entry 0 of both
    // lists is not one of the contract's own.
    form.Control<QComboBox>(QStringLiteral("cbLibreria"))->setCurrentIndex(1);
    form.Type(QStringLiteral("edCodice"), QStringLiteral("A"));
    form.Control<QComboBox>(QStringLiteral("cbCategorie"))->setCurrentIndex(1);
    ASSERT_TRUE(form.Confirm());
    // The answer carries the library's name, not its identifier.
    EXPECT_EQ(contract.Library, QStringLiteral("Catalogo"));
    EXPECT_EQ(contract.Code, QStringLiteral("A"));
    EXPECT_EQ(contract.Category, QStringLiteral("Amplificatori"));
}

} // namespace
