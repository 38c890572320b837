// The wizards of opening and updating a project as tables: the obsolete products wizard's steps,
// its question and what it answers; the nation wizard's pages.

#include "ProdottiExtraModel.h"
#include "UpgradeNazioneModel.h"

#include "Localizzazione.h"

#include <gtest/gtest.h>

namespace {

// The scripted UI services installed for the life of the object.
struct TScriptedScope {
    // The services are handed over as a pointer to a member, so the object must stay where it was
    // created. Scopes must not overlap either, because the end of one removes the services for
    // all.
    TScriptedScope() { SetUIServices(&UI); }
    // The body runs before the members are destroyed, so the pointer is withdrawn while UI still
    // exists.
    ~TScriptedScope() { SetUIServices(nullptr); }
    // Forms that were opened are recorded as requests as well. Only message boxes are kept here,
    // in the order they appeared.
    QStringList Messages() const {
        QStringList texts;
        for (const TUIRequest& r : UI.Requests())
            if (r.Kind == TUIRequest::TKind::MessageBox) texts.append(r.Text);
        return texts;
    }
    TScriptedUIServices UI;
};

TObsoleteProductsForm ThreeArticles() {
    TObsoleteProductsForm form;
    // The last value of an article selects its kind text: caption 640 for false, as in TAP, and
    // 639 for true, as in RG6.
    form.Articles = {{"TAP", "Derivatore", "", "Kit", false},
                     {"SPL", "Partitore", "", "", false},
                     {"RG6", "Cavo RG6", "", "Kit", true}};
    form.Removed = {2}; // whatever the caller left there is overwritten
    return form;
}

// Goes through the three steps without ticking anything, so the last page is reached without a
// question.
TEST(ObsoleteProductsWizard, StepsThroughItsTextsToFine) {
    TScriptedScope ui;
    TObsoleteProductsForm form = ThreeArticles();
    TUpgradeProdottiExtraModel model(form);
    const struct {
        int Step;
        int Description, Desc; // caption numbers; -1: hidden
        bool List;
        QString Avanti;
        bool Annulla;
    } pages[] = {{0, 646, 647, false, CaptionText(497) + " >", true},
                 {1, 648, 649, true, CaptionText(497) + " >", true},
                 {2, 650, -1, false, CaptionText(651), false}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.Step);
        // Fatal on purpose: if the wizard is on another step, the remaining checks would compare
        // the wrong page.
        ASSERT_EQ(model.Step(), page.Step);
        EXPECT_EQ(model.Description(), CaptionText(page.Description));
        EXPECT_EQ(model.DescVisible(), page.Desc >= 0);
        if (page.Desc >= 0) {
            EXPECT_EQ(model.Desc(), CaptionText(page.Desc));
        }
        EXPECT_EQ(model.ListVisible(), page.List);
        EXPECT_EQ(model.AvantiText(), page.Avanti);
        EXPECT_EQ(model.AnnullaEnabled(), page.Annulla);
        // This call both checks and moves on, so it has to be the last one for its page. It
        // returns true only on the final step, where the button closes the wizard.
        EXPECT_EQ(model.AvantiButtonClick(), page.Step == 2);
    }
    EXPECT_EQ(ModifiedArticleKindText(form.Articles[0]), CaptionText(640));
    EXPECT_EQ(ModifiedArticleKindText(form.Articles[2]), CaptionText(639));
    EXPECT_FALSE(model.Cancelled());
    EXPECT_TRUE(ui.Messages().isEmpty()) << "nothing ticked asks nothing";
    model.Answer(form);
    EXPECT_TRUE(form.Removed.empty());
}

// Ticks are collected on the list step and settled when it is left. The rows come back sorted and
// without unknown indexes: 2, 0, 9 with a Yes gives 0, 2. A tick taken back leaves nothing to
// confirm.
TEST(ObsoleteProductsWizard, TheTickedRowsAreRemovedOnlyWhenConfirmed) {
    const struct {
        const char* Name;
        std::vector<int> Ticks; // ticked at the list step (an index outside the rows is ignored)
        std::vector<int> Unticks;
        TMsgResult Reply;
        bool Asked; // caption 643
        std::vector<int> Removed;
    } cases[] = {{"yes", {2, 0, 9}, {}, TMsgResult::Yes, true, {0, 2}},
                 {"no", {1}, {}, TMsgResult::No, true, {}},
                 {"ticked and unticked", {1, -1}, {1}, TMsgResult::Yes, false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedScope ui;
        // Queued before the wizard runs, as the question appears inside AvantiButtonClick. The
        // third case never uses its reply.
        ui.UI.AnswerMessage(c.Reply);
        TObsoleteProductsForm form = ThreeArticles();
        TUpgradeProdottiExtraModel model(form);
        model.SetTicked(1, true); // before the list shows: ignored
        EXPECT_FALSE(model.Ticked(1));
        model.AvantiButtonClick();
        for (int row : c.Ticks)
            model.SetTicked(row, true);
        for (int row : c.Unticks)
            model.SetTicked(row, false);
        // Leaves the list and asks, if anything is ticked. A No drops the removals but does not
        // hold the wizard back, since the next click already ends it.
        model.AvantiButtonClick();
        EXPECT_EQ(ui.Messages(), c.Asked ? QStringList{CaptionText(643)} : QStringList());
        EXPECT_EQ(model.Removed(), c.Removed);
        // The end: the title bar no longer closes it, only "Fine" does.
        model.AnnullaButtonClick();
        // On the last step Annulla has no effect and the form refuses to close. It may close only
        // after the final click of the Avanti button.
        EXPECT_FALSE(model.FormClose());
        EXPECT_TRUE(model.AvantiButtonClick());
        EXPECT_TRUE(model.FormClose());
        model.Answer(form);
        EXPECT_EQ(form.Removed, c.Removed);
    }
    // Cancelled at the list: nothing is removed.
    TScriptedScope ui;
    TObsoleteProductsForm form = ThreeArticles();
    TUpgradeProdottiExtraModel model(form);
    model.AvantiButtonClick();
    model.SetTicked(0, true);
    model.AnnullaButtonClick();
    EXPECT_TRUE(model.FormClose());
    // The tick on row 0 was never confirmed, so the answer is empty, and the index the form came
    // with is gone as well.
    model.Answer(form);
    EXPECT_TRUE(form.Removed.empty());
}

// Seven pages in a fixed order. Pages 1 to 3 each show a list or the empty note, and the others
// show neither. Only kept prices and custom products are filled in, so page 2 is the empty one.
TEST(NationWizard, ShowsEachPagesRowsOrItsEmptyNoteAndEndsWithFine) {
    TNationUpgradeForm form;
    form.KeptPrices = {{"TAP", "Derivatore", "Derivatore 1 uscita", "Kit", "12,5", "14,75"}};
    form.CustomProducts = {{"PALO", "Palo", "Palo 3 m", "", "40", "0"},
                           {"", "", "Posa", "", "25", "0"},
                           {"", "", "Collaudo", "", "30", "0"}};
    TUpgradeNazioneModel model(form);
    const QString avanti = CaptionText(497) + " >";
    const struct {
        int Description;
        bool Grid, Empty;
        int Rows;
        bool Desc;
        QString Avanti;
        bool Annulla;
    } pages[] = {{506, false, false, 0, true, avanti, true}, {507, true, false, 1, true, avanti, true},
                 // No article of the project's own: "Nessun prodotto da aggiornare" instead.
                 {508, false, true, 0, true, avanti, true},  {509, true, false, 3, true, avanti, true},
                 {510, false, false, 0, true, avanti, true}, {499, false, false, 0, true, avanti, true},
                 {498, false, false, 0, false, CaptionText(499), false}};
    // The step number is also the index into the table, so a row added or removed there needs the
    // same change in this bound and in the last step compared below.
    for (int step = 0; step < 7; ++step) {
        SCOPED_TRACE(step);
        const auto& page = pages[step];
        ASSERT_EQ(model.Step(), step);
        EXPECT_EQ(model.Description(), CaptionText(page.Description));
        EXPECT_EQ(model.GridVisible(), page.Grid);
        EXPECT_EQ(model.EmptyVisible(), page.Empty);
        EXPECT_EQ(int(model.GridRows().size()), page.Rows);
        EXPECT_EQ(model.DescVisible(), page.Desc);
        EXPECT_EQ(model.AvantiText(), page.Avanti);
        EXPECT_EQ(model.AnnullaEnabled(), page.Annulla);
        // Holds on the last page too: the wizard counts as cancelled until its final button has
        // been pressed.
        EXPECT_TRUE(model.Cancelled());
        EXPECT_EQ(model.AvantiButtonClick(), step == 6);
    }
    EXPECT_FALSE(model.Cancelled());
}

TEST(NationWizard, TheGridShowsCodeArticleDescriptionLibraryAndBothPrices) {
    TNationUpgradeForm form;
    form.KeptPrices = {{"TAP", "Derivatore", "Derivatore 1 uscita", "Kit", "12,5", "14,75"}};
    TUpgradeNazioneModel model(form);
    // One click leads from the introduction to page 1, the one with the kept prices.
    model.AvantiButtonClick();
    ASSERT_EQ(model.GridRows().size(), 1u);
    // The cells follow the field order of the kept price, and both prices appear with the text
    // they were given.
    EXPECT_EQ(model.GridRows()[0], (QStringList{"TAP", "Derivatore", "Derivatore 1 uscita", "Kit", "12,5", "14,75"}));
}

} // namespace
