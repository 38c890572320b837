// The print dialogs offscreen: the shared dialog's controls, texts, tree and printer box, its
// printer set-up cancelled or confirmed, and its close; the schematic print's dialog and its
// registration.

#include "FmPrintPreview.h"
#include "FmStampa.h"
#include "FmStampaSchema.h"
#include "FormRegistry.h"
#include "PrintFormsKit.h"
#include "RegisterPrintForms.h"
#include "WidgetEnvironment.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTimer>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace printkit;

namespace {

// The shared dialog as a derived form finishes it.
class TPlainStampa : public Tfm_stampa {
public:
    // FinishStampa is left to the derived class and runs once the shared dialog's own constructor
    // has returned. This subclass adds nothing else, so the tests see the shared controls without
    // a particular print's changes.
    explicit TPlainStampa(TStampaModel& model) : Tfm_stampa(model) { FinishStampa(); }
};

// The search covers the whole widget tree and wants both the name and the QLabel class. A wrong
// name yields "(none)", so the comparison fails with readable text and no null pointer is
// followed.
QString LabelText(QWidget& form, const char* name) {
    auto* label = form.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(none)");
}

// The dialog over the kit's project.
class FmStampa : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the printer environment and the project
    // exist before the model that takes them, and go after it. A form in a test body is destroyed
    // before all three.
    FmStampa() { Model.SetProject(&Kit.P()); }
    TPrinterKit Printer;
    TProjectKit Kit;
    TStampaModel Model{Printer.Environment};
};

// The form is not shown in this test, so isVisible would be false for every control; isVisibleTo
// asks whether each would be seen if the form were.
TEST_F(FmStampa, ControlsCarryTheirNamesAndTexts) {
    TPlainStampa form(Model);
    EXPECT_EQ(form.objectName(), "Tfm_stampa");
    // Eleven characters are the name's ten letters and the space after it; the rest of the title
    // is left unchecked.
    EXPECT_EQ(form.windowTitle().left(11), "Ondaschema ");
    EXPECT_EQ(form.StampaButton()->text(), "Stampa...");
    EXPECT_EQ(form.AnteprimaButton()->text(), "Anteprima");
    EXPECT_EQ(form.ChiudiButton()->text(), "Chiudi");
    EXPECT_EQ(form.grSelezione()->title(), " Selezione ");
    EXPECT_EQ(form.grStampante()->title(), " Stampante ");
    EXPECT_EQ(LabelText(form, "lbTitolo"), "Stampa");
    EXPECT_EQ(LabelText(form, "labCategoria"), "Categoria");
    EXPECT_EQ(LabelText(form, "lbCategoria"), "Schema");
    EXPECT_EQ(LabelText(form, "lbNome"), "Impianto");
    EXPECT_EQ(LabelText(form, "lbStampante"), "Office");
    EXPECT_EQ(LabelText(form, "lbFoglio"), "A4");
    EXPECT_FALSE(form.findChild<QLabel*>("ImageOrizzontale")->isVisibleTo(&form));
    EXPECT_TRUE(form.findChild<QLabel*>("ImageVerticale")->isVisibleTo(&form));
    EXPECT_FALSE(form.OKButton()->isVisibleTo(&form));
    EXPECT_FALSE(form.AnnullaButton()->isVisibleTo(&form));
}

TEST_F(FmStampa, AClickedNodeShowsItsObject) {
    TPlainStampa form(Model);
    form.show();
    QTreeWidget* tree = form.ProgettoTreeView();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(tree->currentItem(), root);
    ASSERT_EQ(root->childCount(), 1);
    // The path is project, group, sheet. child returns null for an index out of range, which the
    // assertion below turns into a stop before the click.
    QTreeWidgetItem* sheet = root->child(0)->child(0);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(root->child(0)->isExpanded());
    tree->scrollToItem(sheet);
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // tree. The row has a rectangle only while its parents are expanded, hence the check of the
    // group before.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(sheet).center());
    EXPECT_EQ(LabelText(form, "lbCategoria"), "Foglio");
    EXPECT_EQ(LabelText(form, "lbNome"), "Foglio1");
    EXPECT_EQ(LabelText(form, "lbDescrizione"), "Piano terra");
}

TEST_F(FmStampa, ImpostaCancelledKeepsTheSettingsConfirmedShowsThem) {
    TPlainStampa form(Model);
    const std::optional<TrpDevMode> before = Printer.Saved;
    auto* imposta = form.findChild<QPushButton*>("ImpostaButton");
    ASSERT_TRUE(imposta);
    // PropertiesDialog is static, so the function behind this reference outlives the form. It is
    // replaced twice here and set back to null after the last click, so that later tests do not
    // meet it.
    std::function<bool(QPrinter&)>& dialog = TrpCustomPrinter::PropertiesDialog();
    // Both replacements turn the page to landscape and differ in the returned value alone. With
    // false, the change made on the QPrinter must reach neither the saved settings nor the form.
    dialog = [](QPrinter& qprinter) {
        qprinter.setPageOrientation(QPageLayout::Landscape);
        return false;
    };
    imposta->click();
    EXPECT_EQ(Printer.Saved, before);
    EXPECT_TRUE(form.findChild<QLabel*>("ImageVerticale")->isVisibleTo(&form));
    dialog = [](QPrinter& qprinter) {
        qprinter.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    imposta->click();
    dialog = nullptr;
    EXPECT_NE(Printer.Saved, before);
    EXPECT_TRUE(form.findChild<QLabel*>("ImageOrizzontale")->isVisibleTo(&form));
    EXPECT_FALSE(form.findChild<QLabel*>("ImageVerticale")->isVisibleTo(&form));
}

TEST_F(FmStampa, ChiudiAndAFinishedPrintCloseTheFormConfirmed) {
    {
        TPlainStampa form(Model);
        form.show();
        form.ChiudiButton()->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // No project is set on this model. The close is asked through the model, not through a button,
    // and must still end the dialog as Accepted.
    TStampaModel second(Printer.Environment);
    TPlainStampa form(second);
    form.show();
    second.RequestClose();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

} // namespace

// ---- the schematic print's dialog ----------------------------------------------------------

TEST_F(FmStampa, TheSchematicDialogOffersFitAndRealSizeWithTitleAndValues) {
    TPrintForm contract;
    contract.Project = &Kit.P();
    TStampaSchemaModel model(contract, Printer.Environment);
    Tfm_stampa_schema form(model);
    EXPECT_EQ(form.objectName(), "Tfm_stampa_schema");
    EXPECT_EQ(LabelText(form, "lbTitolo"), "Stampa Foglio");
    EXPECT_EQ(form.StampaButton()->text(), "Stampa...");
    auto* fit = form.findChild<QRadioButton*>("TipoStampa0");
    auto* real = form.findChild<QRadioButton*>("TipoStampa1");
    ASSERT_TRUE(fit && real);
    EXPECT_EQ(fit->text(), "Adatta alla pagina");
    EXPECT_EQ(real->text(), "Dimensioni reali");
    EXPECT_EQ(form.findChild<QGroupBox*>("TipoStampa")->findChildren<QRadioButton*>().size(), 2);
    EXPECT_TRUE(fit->isChecked());
    for (const char* shown : {"ckNodiCalcolo", "ckCartiglio"})
        EXPECT_TRUE(form.findChild<QCheckBox*>(shown)->isVisibleTo(&form)) << shown;
    // Each hidden box must still exist under its name, since the lookup is dereferenced: the
    // options not offered are hidden, not left out.
    for (const char* hidden : {"ckTestPoint", "ckEtichetta", "ckText", "ckGrafica", "ckSfondo", "ckProgressiveID"})
        EXPECT_FALSE(form.findChild<QCheckBox*>(hidden)->isVisibleTo(&form)) << hidden;
    EXPECT_FALSE(form.ProgettoTreeView()->isVisibleTo(&form));
    EXPECT_FALSE(form.grSelezione()->isVisibleTo(&form));
    EXPECT_TRUE(form.grStampante()->isVisibleTo(&form));
    EXPECT_TRUE(form.findChild<QCheckBox*>("ckCartiglio")->isChecked());
    EXPECT_EQ(form.findChild<QCheckBox*>("ckCartiglio")->text(), "Visualizza Dati");

    // The clicks reach the model at once, with no confirmation in between. ckCartiglio starts
    // checked, so its click ends in false; ckNodiCalcolo ends in true.
    real->click();
    EXPECT_EQ(model.TipoStampa, TTipoStampa::RealSize);
    form.findChild<QCheckBox*>("ckCartiglio")->click();
    form.findChild<QCheckBox*>("ckNodiCalcolo")->click();
    EXPECT_FALSE(model.ckCartiglio);
    EXPECT_TRUE(model.ckNodiCalcolo);
}

TEST_F(FmStampa, TheSchematicPrintIsRegisteredOverItsContract) {
    TFormRegistry registry;
    RegisterPrintForms(registry, Printer.Environment);
    EXPECT_TRUE(registry.Has(FormNames::StampaSchema));
    TPrintForm contract;
    contract.Form = FormNames::StampaSchema;
    contract.Project = &Kit.P();
    std::unique_ptr<TFormSession> session = registry.Open(contract);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->Dialog().objectName(), "Tfm_stampa_schema");
    // Chiudi ends the showing confirmed; the project is only read.
    QTimer::singleShot(0, [&] { session->Dialog().findChild<QPushButton*>("ChiudiButton")->click(); });
    // Exec blocks in its own event loop, where the click queued above is delivered. The timer has
    // to be set before this call, or nothing would close the dialog.
    EXPECT_EQ(session->Exec(), ModalResultOk);
    // The previewer registered beside it goes with the environment.
    UnregisterPrintPreview();
}
