// The test-point and bill-of-materials dialogs offscreen: their names and texts, the hidden
// panels, the tree without frozen copies, the scope buttons, the price options and the export.

#include "FmStampaReports.h"
#include "FormRegistry.h"
#include "RegisterPrintForms.h"
#include "NetworkKit.h"
#include "PrintFormsKit.h"
#include "WidgetEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace printkit;

namespace {

// One project serves two contracts. TPrintForm is used for more than one print, so it has to name
// its form; TQuotePrintForm is opened below without a name being set.
class FmStampaReports : public ::testing::Test {
protected:
    FmStampaReports() {
        TestPointForm.Form = FormNames::StampaTestPoint;
        TestPointForm.Project = &Kit.P();
        QuoteForm.Project = &Kit.P();
        // The article list is asked for through a callback, so it is built from the project at the
        // time of the call. The lambda captures the fixture, which outlives the forms made in a
        // test body.
        QuoteForm.ArticleList = [this](const TBillHolder* scope, int priceKind) {
            return Kit.P().BuildPrintArticleList(scope, priceKind);
        };
        QuoteForm.Quote = Kit.P().Quote;
    }
    TPrinterKit Printer;
    TProjectKit Kit;
    TPrintForm TestPointForm;
    TQuotePrintForm QuoteForm;
};

TEST_F(FmStampaReports, TheTestPointDialogListsNoFrozenCopyAndKeepsItsScopeHidden) {
    // The frozen copy is made before the model, so that it is there to be left out when the tree
    // is filled.
    ASSERT_NE(Kit.P().CreateFrozenCopy(*Kit.Sheet), nullptr);
    TStampaTestPointModel model(TestPointForm, Printer.Environment);
    Tfm_stampa_testpoint form(model);
    EXPECT_EQ(form.objectName(), "Tfm_stampa_testpoint");
    EXPECT_EQ(form.findChild<QLabel*>("lbTitolo")->text(), "Stampa Risultati Calcoli");
    EXPECT_EQ(form.rbTestPoint()->text(), "Stampa valori solo sui Test-Point");
    EXPECT_EQ(form.rbAll()->text(), "Stampa tutti i punti dello schema");
    EXPECT_FALSE(form.UserPanel()->isVisibleTo(&form));
    EXPECT_TRUE(form.rbTestPoint()->isChecked());
    // Project, group and the one sheet: the frozen copy is not in the tree.
    QTreeWidget* tree = form.ProgettoTreeView();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->childCount(), 1);
    // click works on a button that is not on screen. The radio buttons exclude each other, so
    // choosing one clears the other.
    form.rbAll()->click();
    EXPECT_TRUE(model.rbAll());
    EXPECT_FALSE(form.rbTestPoint()->isChecked());
    // No test point: message 70, the form stays.
    form.show();
    form.StampaButton()->click();
    ASSERT_FALSE(Kit.Env.UI.UI.Requests().empty());
    EXPECT_EQ(Kit.Env.UI.UI.Requests().back().Text, MessageText(70));
}

TEST_F(FmStampaReports, TheQuoteDialogShowsThePrinterBoxAndItsOptionsFollowThePrices) {
    TStampaPreventiviModel model(QuoteForm, Printer.Environment);
    Tfm_stampa_preventivi form(model);
    EXPECT_EQ(form.objectName(), "Tfm_stampa_preventivi");
    EXPECT_EQ(form.findChild<QLabel*>("lbTitolo")->text(), "Stampa Distinta Materiali");
    EXPECT_EQ(form.SalvaButton()->text(), "Export");
    EXPECT_FALSE(form.ProgettoTreeView()->isVisibleTo(&form));
    EXPECT_FALSE(form.grSelezione()->isVisibleTo(&form));
    EXPECT_TRUE(form.grStampante()->isVisibleTo(&form));
    EXPECT_FALSE(form.UserPanel()->isVisibleTo(&form));
    // No empty band where the hidden options would stand: the buttons come right under the
    // printer box, and the form keeps that size.
    form.show();
    // The layout settles while pending events run; positions read before that could be stale.
    QApplication::processEvents();
    QWidget* buttons = form.findChild<QWidget*>("Panel1");
    ASSERT_TRUE(buttons);
    // Both edges are mapped into the form's coordinates before they are subtracted. A box from 40
    // to 140 and buttons at 150 give a gap of 10, inside the accepted 0 to 29; an empty band of 80
    // between them would fail.
    const int boxBottom = form.grStampante()->mapTo(&form, QPoint(0, form.grStampante()->height())).y();
    const int gap = buttons->mapTo(&form, QPoint(0, 0)).y() - boxBottom;
    EXPECT_GE(gap, 0);
    EXPECT_LT(gap, 30);
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    form.hide();
    auto* prices = form.findChild<QCheckBox*>("CkPrezzi");
    ASSERT_TRUE(prices);
    EXPECT_TRUE(prices->isChecked());
    EXPECT_TRUE(prices->text().startsWith(QStringLiteral("Visualizza Prezzi (")));
    // The options depend on each other in a chain: cbIVA is enabled once ckIVA is ticked, and
    // ckIVA and cbPrezzi are disabled when the prices are switched off.
    EXPECT_FALSE(form.findChild<QComboBox*>("cbIVA")->isEnabled());
    form.findChild<QCheckBox*>("ckIVA")->click();
    EXPECT_TRUE(form.findChild<QComboBox*>("cbIVA")->isEnabled());
    prices->click();
    EXPECT_FALSE(form.findChild<QCheckBox*>("ckIVA")->isEnabled());
    EXPECT_FALSE(form.findChild<QComboBox*>("cbPrezzi")->isEnabled());
    // The quote goes back to the project's command.
    model.Answer(QuoteForm);
    // The tick set before the prices were switched off survives: disabling ckIVA does not clear it
    // in the answer.
    EXPECT_TRUE(QuoteForm.Quote.ShowVat);
}

TEST_F(FmStampaReports, ExportWritesTheChosenFileWithTheCsvExtension) {
    TStampaPreventiviModel model(QuoteForm, Printer.Environment);
    Tfm_stampa_preventivi form(model);
    QTemporaryDir folder;
    // The scripted file choice has no extension, so the file found below must be the one the
    // export named by adding .csv.
    Kit.Env.UI.UI.AnswerFile(true, folder.filePath(QStringLiteral("distinta")));
    form.SalvaButton()->click();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("distinta.csv"))));
    // A file that cannot be written: its error is shown.
    Kit.Env.UI.UI.AnswerFile(true, folder.filePath(QStringLiteral("missing/distinta.csv")));
    const size_t before = Kit.Env.UI.UI.Requests().size();
    form.SalvaButton()->click();
    ASSERT_GT(Kit.Env.UI.UI.Requests().size(), before);
    // The last request has to be the error box, since the file choice is answered before the write
    // fails.
    EXPECT_EQ(Kit.Env.UI.UI.Requests().back().MsgKind, TMsgKind::Error);
}

TEST_F(FmStampaReports, BothPrintsAreRegisteredOverTheirContracts) {
    TFormRegistry registry;
    RegisterPrintForms(registry, Printer.Environment);
    std::unique_ptr<TFormSession> testPoints = registry.Open(TestPointForm);
    ASSERT_TRUE(testPoints);
    EXPECT_EQ(testPoints->Dialog().objectName(), "Tfm_stampa_testpoint");
    std::unique_ptr<TFormSession> quote = registry.Open(QuoteForm);
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->Dialog().objectName(), "Tfm_stampa_preventivi");
    // Closed with Chiudi, the quote goes back as the options left it.
    QuoteForm.Quote.ShowVat = true;
    QTimer::singleShot(0, [&] { quote->Dialog().findChild<QPushButton*>("ChiudiButton")->click(); });
    EXPECT_EQ(quote->Exec(), ModalResultOk);
    // ShowVat was set on the contract after the form had been opened from it. Exec ends by writing
    // the form's own options back, which overwrites that true, so the contract equals the
    // project's quote again.
    EXPECT_EQ(QuoteForm.Quote, Kit.P().Quote);
}

} // namespace
