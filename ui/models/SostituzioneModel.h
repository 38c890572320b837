#pragma once
// The two substitution forms, one model: Tfm_sostituzionecavo (ComboCavi) and
// Tfm_SostituzioneDispositivo (ComboDispositivi). The first combo lists the articles in use,
// ComboSostituti the replacements of the article the first combo chooses (refilled whenever
// that choice changes, by a pick or by typing), both sorted by text with their first row
// selected; TipoSostituzione says where: the selection, the sheet or the whole schema. A text
// typed that is no row chooses nothing, and then nothing is replaced.

#include "ComboChoice.h"
#include "DialoghiProgetto.h"
#include "FormModel.h"

class TSostituzioneModel : public TFormModel {
public:
    explicit TSostituzioneModel(const TSubstitutionForm& form);
    QString FormClass() const override { return FForm.FormName(); }
    bool Cables() const { return FForm.Form == FormNames::SostituzioneCavo; }
    // The first combo's name.
    QString ArticleComboName() const;

    QStringList ArticleItems() const { return FArticles.Items(); }
    int ArticleRow() const { return FArticles.CurrentRow(); }
    const QString& ArticleText() const { return FArticles.Text(); }
    void ArticleSelected(int row);
    void ArticleTyped(const QString& text);

    // ComboSostituti, for the article chosen above (empty when none is).
    QStringList ReplacementItems() const { return FReplacements.Items(); }
    int ReplacementRow() const { return FReplacements.CurrentRow(); }
    const QString& ReplacementText() const { return FReplacements.Text(); }
    void ReplacementSelected(int row) { FReplacements.Select(row); }
    void ReplacementTyped(const QString& text) { FReplacements.Typed(text); }

    int Scope() const { return FScope; }
    void ScopeSelected(int scope);

    // The rows chosen (GetSelectedArticle, GetReplacement): -1 for none.
    int GetSelectedArticle() const { return FArticles.Chosen(); }
    int GetReplacement() const;

    void Answer(TSubstitutionForm& form) const;

private:
    // The candidates of the article the first combo chooses.
    void RefillReplacements();

    TSubstitutionForm FForm;
    TComboChoice FArticles;
    TComboChoice FReplacements;
    int FReplacementsOf = -1; // the article whose candidates ComboSostituti holds
    int FScope = 0;
};
