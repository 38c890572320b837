/*
 * Fills a combo from the rows of a quick search form and hands the same rows to the advanced
 * search. A row is known by its index in the form's Articles, so the advanced search's pick can be
 * selected here directly.
 */
#include "CercaLibreriaModel.h"

TCercaLibreriaModel::TCercaLibreriaModel(const TQuickSearchForm& form) : FForm(form) {
    QStringList texts;
    std::vector<QStringList> keys;
    for (const TArticleRow& row : FForm.Articles) {
        texts.append(row.Text);
        keys.push_back({row.Code, row.Article});
    }
    FChoice.SetTexts(texts);
    FChoice.SetKeys(keys);
    // Comes after SetTexts, which builds the order and selects the first row; an index outside the
    // rows leaves that selection.
    FChoice.SelectData(FForm.Index);
}

QString TCercaLibreriaModel::ComboName() const {
    return FForm.Kind == TQuickSearchForm::qsArticle ? QStringLiteral("ComboArticoli")
                                                     : QStringLiteral("ComboDispositivi");
}

TAdvancedSearchForm TCercaLibreriaModel::SearchButtonClick() const {
    TAdvancedSearchForm search;
    search.Kind = FForm.Kind == TQuickSearchForm::qsArticle ? TAdvancedSearchForm::skArticle
                                                            : TAdvancedSearchForm::skDevice;
    search.Articles = FForm.Articles;
    search.Libraries = FForm.Libraries;
    return search;
}

void TCercaLibreriaModel::SearchAnswered(const TAdvancedSearchForm& search) {
    FChoice.SelectData(search.Chosen);
}
