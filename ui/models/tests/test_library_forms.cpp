// The quick searches of the catalogue, the substitution forms and the library's data sheet: the
// rows shown sorted, the rows answered as they stand in the data, and the combo's rule for
// typed texts.

#include "CercaLibreriaModel.h"
#include "SchedaLibreriaModel.h"
#include "SostituzioneModel.h"

#include "DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A row whose text begins with the article's short name: code "RG6-01", article "Articolo RG6".
TArticleRow Row(const char* text) {
    TArticleRow row;
    // The first three characters give code and article: "TAP - Cat" has code "TAP-01" and article
    // "Articolo TAP". Two rows with one text therefore share their code as well.
    row.Code = QLatin1String(text).left(3) + QStringLiteral("-01");
    row.Article = QStringLiteral("Articolo ") + QLatin1String(text).left(3);
    row.Text = QLatin1String(text);
    return row;
}

// The data order differs from the sorted one, and AMP stands twice, at 1 and 3. This lets the
// tests tell a combo row from a data index and see which of two equal rows is answered.
TQuickSearchForm Search(int remembered) {
    TQuickSearchForm form;
    form.Kind = TQuickSearchForm::qsArticle;
    form.Articles = {Row("RG6 - Cat"), Row("AMP - Cat"), Row("TAP - Cat"), Row("AMP - Cat"), Row("FO1 - Cat")};
    form.Libraries = {{QStringLiteral("{L}"), QStringLiteral("Cat")}};
    form.Index = remembered;
    return form;
}

// OK comes before Answer, as in the running form. The index returned is a place in the form's
// Articles, not a combo row.
int Confirmed(TCercaLibreriaModel& model) {
    EXPECT_FALSE(model.OKButtonClick());
    TQuickSearchForm answer;
    model.Answer(answer);
    return answer.Index;
}

TEST(QuickSearch, RowsShowSortedAndAnswerTheirPlaceInTheData) {
    TCercaLibreriaModel model(Search(-1));
    EXPECT_EQ(model.ComboName(), QStringLiteral("ComboArticoli"));
    EXPECT_EQ(model.ComboItems(), QStringList({"AMP - Cat", "AMP - Cat", "FO1 - Cat", "RG6 - Cat", "TAP - Cat"}));
    // No remembered row: the first of the combo.
    EXPECT_EQ(model.ComboRow(), 0);
    EXPECT_EQ(model.ComboText(), QStringLiteral("AMP - Cat"));
    // Combo row 3 is RG6 in sorted order, which stands at 0 in the data.
    model.ComboSelected(3);
    EXPECT_EQ(Confirmed(model), 0);
}

// Equal texts give different rows by the way they are reached: opening without a valid remembered
// row takes the first AMP, data row 1, while typing its text or code takes the last, 3. A typed
// code may differ in case and have blanks around it but must be complete, so "TAP-0" gives -1.
TEST(QuickSearch, TheTextInTheFieldDecidesTheRow) {
    const struct {
        const char* Name;
        int Remembered;
        int Select;     // combo row picked; -2: none
        QString Typed;  // empty: nothing typed
        int Expected;   // data row
    } cases[] = {
        {"the remembered row", 2, -2, QString(), 2},
        {"a remembered row out of range", 9, -2, QString(), 1},
        {"the exact text of another row", 2, -2, QStringLiteral("FO1 - Cat"), 4},
        {"the text of two rows: the last", 2, -2, QStringLiteral("AMP - Cat"), 3},
        {"a text that is no row", 0, -2, QStringLiteral("FO1"), -1},
        {"a row picked, then its text typed again", 0, 4, QStringLiteral("TAP - Cat"), 2},
        {"a code", 0, -2, QStringLiteral("TAP-01"), 2},
        {"a code in other letters, with blanks", 0, -2, QStringLiteral(" fo1-01 "), 4},
        {"an article", 0, -2, QStringLiteral("Articolo RG6"), 0},
        {"the code of two rows: the last", 4, -2, QStringLiteral("AMP-01"), 3},
        {"part of a code", 0, -2, QStringLiteral("TAP-0"), -1},
    };
    for (const auto& c : cases) {
        TCercaLibreriaModel model(Search(c.Remembered));
        // Picking comes before typing, so in the case that does both the typed text has the last
        // word.
        if (c.Select != -2) model.ComboSelected(c.Select);
        if (!c.Typed.isEmpty()) model.ComboTyped(c.Typed);
        EXPECT_EQ(Confirmed(model), c.Expected) << c.Name;
    }
}

TEST(QuickSearch, CancelAnswersNoRowAndTheAdvancedSearchPicksOne) {
    TCercaLibreriaModel cancelled(Search(2));
    // Cancel gives up even the remembered row 2, so the caller can tell it from a confirmed choice
    // by the -1.
    cancelled.AnnullaButtonClick();
    TQuickSearchForm answer;
    cancelled.Answer(answer);
    EXPECT_EQ(answer.Index, -1);

    TCercaLibreriaModel model(Search(0));
    TAdvancedSearchForm advanced = model.SearchButtonClick();
    EXPECT_EQ(advanced.Kind, TAdvancedSearchForm::skArticle);
    EXPECT_EQ(advanced.Articles.size(), 5u);
    EXPECT_EQ(advanced.Libraries.size(), 1u);
    // Chosen counts in the articles handed to the search, which are in data order: 4 is FO1, shown
    // at row 2 of the sorted combo.
    advanced.Chosen = 4;
    model.SearchAnswered(advanced);
    EXPECT_EQ(model.ComboText(), QStringLiteral("FO1 - Cat"));
    advanced.Chosen = -1; // nothing picked there: the combo stays
    model.SearchAnswered(advanced);
    EXPECT_EQ(Confirmed(model), 4);

    TQuickSearchForm devices = Search(0);
    devices.Kind = TQuickSearchForm::qsDevice;
    EXPECT_EQ(TCercaLibreriaModel(devices).ComboName(), QStringLiteral("ComboDispositivi"));
    // The kind of the quick search decides the kind of the advanced one, so a device form must not
    // open the article search.
    EXPECT_EQ(TCercaLibreriaModel(devices).SearchButtonClick().Kind, TAdvancedSearchForm::skDevice);
}

TEST(QuickSearch, AnEmptyListChoosesNothing) {
    TQuickSearchForm form;
    // The remembered 0 points at no row in an empty list, so the combo has to open at -1 and stay
    // there when a text is typed.
    form.Index = 0;
    TCercaLibreriaModel model(form);
    EXPECT_TRUE(model.ComboItems().isEmpty());
    EXPECT_EQ(model.ComboRow(), -1);
    model.ComboTyped(QStringLiteral("RG6"));
    EXPECT_EQ(Confirmed(model), -1);
}

// ---- substitution

TSubstitutionForm Substitution() {
    TSubstitutionForm form;
    form.Form = FormNames::SostituzioneCavo;
    // Each article brings its own candidates. RG9 stands before RG1 in the data so that sorting
    // changes their order, and MC4 has none.
    form.Articles = {{Row("RG6 - Cat"), {Row("RG9 - Cat"), Row("RG1 - Cat")}},
                     {Row("FO2 - Cat"), {Row("FO1 - Cat")}},
                     {Row("MC4 - Cat"), {}}};
    return form;
}

// Article and Replacement in the answer are places in the data; the replacement is counted within
// the candidates of its article.
TSubstitutionForm Answered(TSostituzioneModel& model) {
    EXPECT_FALSE(model.OKButtonClick());
    TSubstitutionForm answer;
    model.Answer(answer);
    return answer;
}

// The form opens on the first article in sorted order, FO2, so its one candidate shows before
// anything is selected. Each change of article rebuilds the second list and selects its first row,
// if there is one.
TEST(Substitution, TheReplacementsFollowTheArticleChosen) {
    TSostituzioneModel model(Substitution());
    EXPECT_EQ(model.ArticleComboName(), QStringLiteral("ComboCavi"));
    EXPECT_EQ(model.ArticleItems(), QStringList({"FO2 - Cat", "MC4 - Cat", "RG6 - Cat"}));
    EXPECT_EQ(model.ReplacementItems(), QStringList({"FO1 - Cat"}));
    // Sorted row 2 is RG6, data row 0. Its candidates show as RG1, RG9, so row 1 below means RG9.
    model.ArticleSelected(2);
    EXPECT_EQ(model.ReplacementItems(), QStringList({"RG1 - Cat", "RG9 - Cat"}));
    EXPECT_EQ(model.ReplacementRow(), 0);
    model.ReplacementSelected(1);
    model.ScopeSelected(2);
    TSubstitutionForm answer = Answered(model);
    EXPECT_EQ(answer.Article, 0);
    EXPECT_EQ(answer.Replacement, 0); // RG9, first in the data
    EXPECT_EQ(answer.Scope, 2);

    // An article without candidates: nothing to replace it with.
    model.ArticleSelected(1);
    EXPECT_TRUE(model.ReplacementItems().isEmpty());
    EXPECT_EQ(model.ReplacementRow(), -1);
    answer = Answered(model);
    EXPECT_EQ(answer.Article, 2);
    EXPECT_EQ(answer.Replacement, -1);
}

// A replacement is looked up among the candidates of the chosen article only: RG9 is a row for RG6
// but gives -1 under FO2. When the article itself is no row, the replacement is -1 too.
TEST(Substitution, TypedTextsThatAreNoRowReplaceNothing) {
    const struct {
        const char* Name;
        QString Article;
        QString Replacement;
        int ExpectedArticle;
        int ExpectedReplacement;
    } cases[] = {
        {"both typed exactly", QStringLiteral("RG6 - Cat"), QStringLiteral("RG1 - Cat"), 0, 1},
        {"an article that is no row", QStringLiteral("RG6"), QString(), -1, -1},
        {"a replacement that is no row", QStringLiteral("RG6 - Cat"), QStringLiteral("RG1"), 0, -1},
        {"a replacement of another article", QStringLiteral("FO2 - Cat"), QStringLiteral("RG9 - Cat"), 1, -1},
    };
    for (const auto& c : cases) {
        TSostituzioneModel model(Substitution());
        model.ArticleTyped(c.Article);
        // A null text means that nothing is typed as replacement; the model keeps what the
        // article's text led to.
        if (!c.Replacement.isNull()) model.ReplacementTyped(c.Replacement);
        const TSubstitutionForm answer = Answered(model);
        EXPECT_EQ(answer.Article, c.ExpectedArticle) << c.Name;
        EXPECT_EQ(answer.Replacement, c.ExpectedReplacement) << c.Name;
    }
}

TEST(Substitution, TheDeviceFormAndACancel) {
    TSubstitutionForm form = Substitution();
    form.Form = FormNames::SostituzioneDispositivo;
    form.Scope = 7; // not a scope: the selection
    TSostituzioneModel model(form);
    EXPECT_EQ(model.ArticleComboName(), QStringLiteral("ComboDispositivi"));
    EXPECT_EQ(model.Scope(), 0);
    // Scope 3 is not accepted either and leaves 0 in place, where the earlier test could select 2.
    model.ScopeSelected(3);
    EXPECT_EQ(model.Scope(), 0);
    // Cancel answers -1 for both, although an article and a replacement were preselected on
    // opening.
    model.AnnullaButtonClick();
    TSubstitutionForm answer;
    model.Answer(answer);
    EXPECT_EQ(answer.Article, -1);
    EXPECT_EQ(answer.Replacement, -1);
}

// ---- the library's data sheet

TEST(LibrarySheet, ValuesAndTheRowsShown) {
    TLibrarySheetForm form;
    form.Guid = QStringLiteral("{G}");
    form.Name = QStringLiteral("Catalogo");
    form.Version = 42;
    form.Currency = QStringLiteral("EUR (Euro)");
    form.ShowNation = false;
    form.Created = DateTimeToNumber(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // NaN stands for a date that is not known; its row stays visible with an empty text.
    form.Modified = std::nan("");
    form.DeviceCount = 7;
    form.CableCount = 3;
    const TSchedaLibreriaModel model(form);
    QStringList shown;
    QStringList hidden;
    // Each value goes into one of two lists as "name=text", so one pass checks both the texts and
    // which rows are hidden.
    for (const auto& value : model.Values())
        (value.Shown ? shown : hidden).append(QLatin1String(value.Value) + QLatin1Char('=') + value.Text);
    // The comparison is with the whole list, so a further hidden row would fail the test too.
    EXPECT_EQ(hidden, QStringList({"Nazione="}));
    EXPECT_TRUE(shown.contains(QStringLiteral("lbGUID={G}")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Versione=42")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Valuta=EUR (Euro)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("NumeroDispositivi=7")));
    EXPECT_TRUE(shown.contains(QStringLiteral("NumeroCavi=3")));
    EXPECT_TRUE(shown.contains(QStringLiteral("lbDataUltimaModifica=")));
    // The expected date is built from the format settings in force, so the test does not depend on
    // the regional format of the machine.
    const TFormatSettings& settings = CurrentFormatSettings();
    EXPECT_TRUE(shown.contains(QStringLiteral("lbDataCreazione=") + FormatShortDate(QDate(2024, 3, 5)) +
                               QLatin1Char(' ') +
                               FormatDateTime(settings.LongTimeFormat, QDate(2024, 3, 5), QTime(14, 7, 9), settings)));
    // Only the minutes of 5 March 2024, 14:07:09 can supply "07", so this checks that they are
    // shown with their leading zero.
    EXPECT_TRUE(TSchedaLibreriaModel::DateTimeText(form.Created).contains(QStringLiteral("07")));
}

} // namespace
