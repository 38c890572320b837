// The print dialogs offscreen: the shared dialog's controls, texts, tree and printer box, its
// printer set-up cancelled or confirmed, and its close.

#include "FmStampa.h"
#include "PrintFormsKit.h"
#include "WidgetEnvironment.h"

#include <QGroupBox>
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
    // FinishStampa runs once the base constructor is done, so a test gets a finished form from the
    // declaration alone.
    explicit TPlainStampa(TStampaModel& model) : Tfm_stampa(model) { FinishStampa(); }
};

// A label that is not found yields a text of its own, so the comparison fails with a message
// instead of following a null pointer.
QString LabelText(QWidget& form, const char* name) {
    auto* label = form.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(none)");
}

// The dialog over the kit's project.
class FmStampa : public ::testing::Test {
protected:
    // Members are built in order of declaration and destroyed in reverse, so Printer and Kit
    // outlive the model that uses them.
    FmStampa() { Model.SetProject(&Kit.P()); }
    TPrinterKit Printer;
    TProjectKit Kit;
    TStampaModel Model{Printer.Environment};
};

TEST_F(FmStampa, ControlsCarryTheirNamesAndTexts) {
    TPlainStampa form(Model);
    EXPECT_EQ(form.objectName(), "Tfm_stampa");
    // Ten letters and the space make up the 11 characters compared; the rest of the title is left
    // open.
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
    // The form is not shown in this test, so isVisible would be false for its children;
    // isVisibleTo tells whether a child would appear along with the form.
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
    // Two levels below the root: its single child, then that child's first, which is null if there
    // is none.
    QTreeWidgetItem* sheet = root->child(0)->child(0);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(root->child(0)->isExpanded());
    // The click below lands by viewport coordinates, so the row is scrolled into view first.
    tree->scrollToItem(sheet);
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
    // The function object is shared through a static accessor, so it is replaced here and cleared
    // again after the second click. Both lambdas turn the page to landscape and differ just in
    // their result, so the first click shows that a false result discards the change.
    std::function<bool(QPrinter&)>& dialog = TrpCustomPrinter::PropertiesDialog();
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
    // This model has no project set; the request to close comes from the model, not from a button.
    TStampaModel second(Printer.Environment);
    TPlainStampa form(second);
    form.show();
    second.RequestClose();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

} // namespace
