#pragma once
// The project library's modified articles: the notice shown after opening a project that
// keeps its own versions of them (Tfm_prodotti_extra) and the wizard that removes them from the
// project (Tfm_upgrade_prodotti_extra). Both list the articles with their code, library and
// kind, devices first.

#include "DialoghiProgetto.h"
#include "FormModel.h"

// The "Tipo" column of a row: caption 639 "Cavo" or 640 "Dispositivo".
QString ModifiedArticleKindText(const TModifiedArticleRow& row);

class TProdottiExtraModel : public TFormModel {
public:
    explicit TProdottiExtraModel(const TModifiedArticlesForm& form) : FRows(form.Articles) {}
    QString FormClass() const override { return FormNames::ProdottiExtra; }
    const std::vector<TModifiedArticleRow>& Rows() const { return FRows; }
    void Answer(TModifiedArticlesForm&) const {}

private:
    std::vector<TModifiedArticleRow> FRows;
};

class TUpgradeProdottiExtraModel : public TFormModel {
public:
    explicit TUpgradeProdottiExtraModel(const TObsoleteProductsForm& form);
    QString FormClass() const override { return FormNames::UpgradeProdottiExtra; }

    const std::vector<TModifiedArticleRow>& Rows() const { return FRows; }
    int Step() const { return FStep; }
    // What the wizard shows at its step.
    const QString& Description() const { return FDescription; } // lbDescrizione
    const QString& Desc() const { return FDesc; }               // lbDesc
    bool DescVisible() const { return FStep < 2; }
    bool ListVisible() const { return FStep == 1; }
    QString AvantiText() const;
    bool AnnullaEnabled() const { return FStep < 2; }

    // The tick of a row (ignored outside the rows or the ticking step).
    void SetTicked(int row, bool ticked);
    bool Ticked(int row) const;
    // "Avanti": 0 shows the list; 1 asks caption 643 when a row is ticked and keeps the ticked
    // rows on Yes, then shows the end; 2 ("Fine") confirms the wizard. True when the wizard
    // closes.
    bool AvantiButtonClick();
    // The rows to remove once the wizard ended with "Fine".
    const std::vector<int>& Removed() const { return FRemoved; }

    void Answer(TObsoleteProductsForm& form) const;

private:
    std::vector<TModifiedArticleRow> FRows;
    std::vector<bool> FTicked;
    std::vector<int> FRemoved;
    int FStep = 0;
    QString FDescription;
    QString FDesc;
};
