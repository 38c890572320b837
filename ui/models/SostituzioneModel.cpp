/*
 * Keeps two dependent combos in step: each change of the article refills the replacements from
 * that article's own rows. Answer turns the choices into row numbers for the caller, with -1 for
 * nothing chosen.
 */
#include "SostituzioneModel.h"

TSostituzioneModel::TSostituzioneModel(const TSubstitutionForm& form) : FForm(form) {
    QStringList texts;
    for (const TSubstitutionRow& row : FForm.Articles)
        texts.append(row.Article.Text);
    FArticles.SetTexts(texts);
    // A scope outside 0 to 2 is ignored, which leaves the initial 0.
    ScopeSelected(form.Scope);
    RefillReplacements();
}

QString TSostituzioneModel::ArticleComboName() const {
    return Cables() ? QStringLiteral("ComboCavi") : QStringLiteral("ComboDispositivi");
}

void TSostituzioneModel::ArticleSelected(int row) {
    FArticles.Select(row);
    RefillReplacements();
}

void TSostituzioneModel::ArticleTyped(const QString& text) {
    FArticles.Typed(text);
    RefillReplacements();
}

void TSostituzioneModel::ScopeSelected(int scope) {
    if (scope >= 0 && scope <= 2) FScope = scope;
}

void TSostituzioneModel::RefillReplacements() {
    const int article = FArticles.Chosen();
    // Remembers whose candidates are listed, because a replacement row number means nothing for
    // another article.
    FReplacementsOf = article;
    QStringList texts;
    if (article >= 0)
        for (const TArticleRow& row : FForm.Articles[static_cast<size_t>(article)].Replacements)
            texts.append(row.Text);
    FReplacements.SetTexts(texts);
}

int TSostituzioneModel::GetReplacement() const {
    return FReplacementsOf >= 0 ? FReplacements.Chosen() : -1;
}

void TSostituzioneModel::Answer(TSubstitutionForm& form) const {
    form.Article = Cancelled() ? -1 : GetSelectedArticle();
    // Uses the article just written above, so a cancelled form or a list filled for another
    // article yields -1.
    form.Replacement = Cancelled() || form.Article != FReplacementsOf ? -1 : GetReplacement();
    form.Scope = FScope;
}
