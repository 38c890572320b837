// The pages and wizards of opening and converting a project on real widgets: the older-schema
// conversion page and its three ways out; the notice of modified articles; the obsolete products
// wizard ticked and stepped to "Fine"; the nation wizard walked through its pages.

#include "FormDriver.h"

#include "ConversionPageForm.h"
#include "DialoghiProgetto.h"
#include "Localizzazione.h"

#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace formtests;

namespace {

// One form of the application's registry, shown.
class TShownForm {
public:
    // Opens the form bound to the caller's contract, which must outlive this object. If Open gives
    // no session, nothing is shown and the later accessors would dereference null, so each test
    // asserts Opened() before it calls Dialog(), Label() or Button().
    explicit TShownForm(TFormData& contract) {
        RegisterApplicationForms(FRegistry);
        FSession = FRegistry.Open(contract);
        if (FSession) FSession->Dialog().show();
    }
    bool Opened() const { return FSession != nullptr; }
    TFormDialog& Dialog() const { return FSession->Dialog(); }
    QString Label(const char* name) const {
        const auto* label = Dialog().findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    QPushButton* Button(const char* name) const { return Dialog().findChild<QPushButton*>(QLatin1String(name)); }
    // The assertion leaves only this function, so after a missing button the calling test carries
    // on with its next expectation. Pending events are run before returning, so that visibility
    // and texts are settled when the test reads them.
    void Click(const char* name) const {
        QPushButton* button = Button(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        QApplication::processEvents();
    }
    void WriteAnswer() const { FSession->WriteAnswer(); }

private:
    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the session came from this registry.
    TFormRegistry FRegistry;
    std::unique_ptr<TFormSession> FSession;
};

TEST(ConversionPage, ShowsItsPageAndOnlyAnnullaStopsTheConversion) {
    TScriptedScope ui;
    // Both pages are left in three ways. Annulla and the title bar both end as Rejected, so the
    // result code can't tell them apart; the Cancelled flag does, and it is true for Annulla
    // alone.
    const struct {
        int Page;
        const char* Way; // the button clicked, or "" for the title bar
        bool Cancelled;
        int Result;
    } cases[] = {{0, "AvantiButton", false, QDialog::Accepted},
                 {0, "AnnullaButton", true, QDialog::Rejected},
                 {0, "", false, QDialog::Rejected},
                 {1, "AvantiButton", false, QDialog::Accepted},
                 {1, "AnnullaButton", true, QDialog::Rejected},
                 {1, "", false, QDialog::Rejected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("page %1 by '%2'").arg(c.Page).arg(QLatin1String(c.Way)).toStdString());
        TConversionPageForm contract;
        contract.Page = c.Page;
        contract.Cancelled = !c.Cancelled; // the answer must overwrite it
        TShownForm form(contract);
        ASSERT_TRUE(form.Opened());
        TFormDialog& dialog = form.Dialog();
        EXPECT_EQ(dialog.objectName(), "Tfm_conversione_qmcad1");
        EXPECT_EQ(dialog.windowTitle(), "Ondaschema 1.0");
        EXPECT_EQ(form.Label("lbAggiornamento"), CaptionText(256));
        // Each page has its own pair of captions: page 0 takes 257 as title and 258 as
        // description, page 1 takes 259 and 260.
        EXPECT_EQ(form.Label("lbTitolo"), CaptionText(c.Page == 0 ? 257 : 259));
        EXPECT_EQ(form.Label("lbDescrizione"), CaptionText(c.Page == 0 ? 258 : 260));
        EXPECT_EQ(form.Button("AvantiButton")->text(), "Avanti >");
        EXPECT_EQ(form.Button("AnnullaButton")->text(), "Annulla");
        EXPECT_FALSE(form.Button("OKButton")->isVisible());
        if (*c.Way)
            form.Click(c.Way);
        else
            dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.Result);
        // The contract is read only after this call, and the call is made for the rejected cases
        // too, since they also have to deliver a Cancelled value.
        form.WriteAnswer();
        EXPECT_EQ(contract.Cancelled, c.Cancelled);
    }
}

// The order matters to both tests that use these rows: RG6 is looked up as item 1, and the ticked
// row is expected back as index 1. The closing flag differs so that both captions of the last
// column occur, 639 for true and 640 for false.
std::vector<TModifiedArticleRow> TwoArticles() {
    return {{"TAP", "Derivatore", "", "Kit", false}, {"RG6", "Cavo RG6", "", "", true}};
}

TEST(ModifiedArticlesNotice, ListsTheArticlesUnderItsMessage) {
    TScriptedScope ui;
    TModifiedArticlesForm contract;
    contract.Articles = TwoArticles();
    TShownForm form(contract);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().objectName(), "Tfm_prodotti_extra");
    EXPECT_EQ(form.Label("lbMessaggio"),
              QString(CaptionText(641) + CaptionText(642)).replace(QStringLiteral("<NEWLINE>"), QStringLiteral("\n")));
    // The comparison above would also hold if neither caption contained the marker, as the
    // replacement would then change nothing. This makes sure a line break really was put in.
    EXPECT_TRUE(form.Label("lbMessaggio").contains(u'\n'));
    auto* list = form.Dialog().findChild<QTreeWidget*>(QStringLiteral("ListProdotti"));
    ASSERT_NE(list, nullptr);
    // Columns 0 to 3 take the consecutive captions 635 to 638.
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(list->headerItem()->text(column), CaptionText(635 + column)) << column;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const QTreeWidgetItem* cable = list->topLevelItem(1);
    // The list puts the description before the code, the reverse of the row's first two fields:
    // {"RG6", "Cavo RG6"} shows as "Cavo RG6", "RG6".
    EXPECT_EQ((QStringList{cable->text(0), cable->text(1), cable->text(2), cable->text(3)}),
              (QStringList{"Cavo RG6", "RG6", "", CaptionText(639)}));
    EXPECT_EQ(list->topLevelItem(0)->text(3), CaptionText(640));
    EXPECT_FALSE(cable->icon(0).isNull());
    EXPECT_FALSE(form.Button("AnnullaButton")->isVisible());
    form.Click("OKButton");
    EXPECT_FALSE(form.Dialog().isVisible());
}

TEST(ObsoleteProductsWizardDialog, TheTickedRowIsConfirmedAndOnlyFineCloses) {
    TScriptedScope ui;
    // The reply has to be in place before the clicks, because the confirmation is raised while the
    // wizard is being stepped.
    ui.UI.AnswerMessage(TMsgResult::Yes);
    TObsoleteProductsForm contract;
    contract.Articles = TwoArticles();
    TShownForm form(contract);
    ASSERT_TRUE(form.Opened());
    TFormDialog& dialog = form.Dialog();
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("ListProdotti"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(form.Label("lbTitolo"), CaptionText(644));
    EXPECT_EQ(form.Label("lbAggiornamento"), CaptionText(645));
    EXPECT_EQ(form.Label("lbDescrizione"), CaptionText(646));
    EXPECT_FALSE(list->isVisible());
    form.Click("AvantiButton");
    EXPECT_EQ(form.Label("lbDescrizione"), CaptionText(648));
    ASSERT_TRUE(list->isVisible());
    // Row 0 stays unticked, so the answer {1} at the end shows that just the ticked row is
    // reported, by its position and not by its code.
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    form.Click("AvantiButton");
    // The whole list of messages is compared, so a second question or an extra notice would fail
    // as well.
    EXPECT_EQ(ui.Messages(), QStringList{CaptionText(643)});
    EXPECT_EQ(form.Label("lbDescrizione"), CaptionText(650));
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("lbDesc"))->isVisible());
    EXPECT_EQ(form.Button("AvantiButton")->text(), CaptionText(651));
    // With Annulla disabled and the title bar refused below, the last page can be left only
    // through the Avanti button, which now carries caption 651.
    EXPECT_FALSE(form.Button("AnnullaButton")->isEnabled());
    // The title bar no longer closes it.
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    form.Click("AvantiButton");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    form.WriteAnswer();
    EXPECT_EQ(contract.Removed, std::vector<int>{1});
}

TEST(NationWizardDialog, WalksItsPagesToFineAndCancelsByTheTitleBar) {
    TScriptedScope ui;
    TNationUpgradeForm contract;
    // One kept price against two custom products: the row count tells which list the grid is
    // showing. The list of the project's own articles is left unfilled, which brings up the note
    // on the page between them.
    contract.KeptPrices = {{"TAP", "Derivatore", "Derivatore 1 uscita", "Kit", "12,5", "14,75"}};
    contract.CustomProducts = {{"", "", "Posa", "", "25", "0"}, {"", "", "Collaudo", "", "30", "0"}};
    // Both rounds open a new form over the same contract. WriteAnswer isn't called here, as this
    // test checks the pages and the dialog result only.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled on the third page" : "to Fine");
        TShownForm form(contract);
        ASSERT_TRUE(form.Opened());
        TFormDialog& dialog = form.Dialog();
        // One grid and one note serve several pages, which refill, show or hide them, so a single
        // lookup lasts for the whole round.
        auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("sgPrezzi"));
        auto* empty = dialog.findChild<QLabel*>(QStringLiteral("lbProdotto"));
        ASSERT_TRUE(grid && empty);
        EXPECT_EQ(form.Label("lbTitolo"), CaptionText(504));
        EXPECT_EQ(form.Label("lbDescrizione"), CaptionText(506));
        EXPECT_EQ(form.Label("lbDesc"), CaptionText(513));
        EXPECT_FALSE(grid->isVisible());
        EXPECT_FALSE(empty->isVisible());
        form.Click("AvantiButton");
        EXPECT_EQ(form.Label("lbDescrizione"), CaptionText(507));
        ASSERT_TRUE(grid->isVisible());
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), CaptionText(511));
        EXPECT_EQ(grid->horizontalHeaderItem(5)->text(), CaptionText(492));
        ASSERT_EQ(grid->rowCount(), 1);
        // The prices are texts and must appear exactly as given, decimal comma included; fields
        // five and six land in columns 4 and 5.
        EXPECT_EQ(grid->item(0, 4)->text(), "12,5");
        EXPECT_EQ(grid->item(0, 5)->text(), "14,75");
        form.Click("AvantiButton");
        // No article of the project's own: the note in the grid's place.
        EXPECT_FALSE(grid->isVisible());
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->text(), CaptionText(514));
        form.Click("AvantiButton");
        EXPECT_TRUE(grid->isVisible());
        EXPECT_FALSE(empty->isVisible());
        // Two rows, not three: the kept price from the earlier page has been replaced, not added
        // to.
        EXPECT_EQ(grid->rowCount(), 2);
        // Counting the first page as 0, three clicks have led to page 3. Here the title bar still
        // closes the wizard, and the result is Rejected.
        if (cancel) {
            dialog.close();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            continue;
        }
        // Three more clicks lead through pages 4 and 5 to page 6, the last. Only the page reached
        // is checked, so adding or removing a page means changing these bounds. The seventh click
        // of the round then closes the wizard as Accepted.
        for (int page = 4; page <= 6; ++page)
            form.Click("AvantiButton");
        EXPECT_EQ(form.Label("lbDescrizione"), CaptionText(498));
        EXPECT_EQ(form.Button("AvantiButton")->text(), CaptionText(499));
        EXPECT_FALSE(form.Button("AnnullaButton")->isEnabled());
        form.Click("AvantiButton");
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

} // namespace
