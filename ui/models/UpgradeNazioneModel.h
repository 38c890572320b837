#pragma once
// The nation wizard (Tfm_upgrade_nazione): seven pages walking through the price changes a
// project of another nation or currency takes - the kept list prices, the project's own
// articles, the additional products and labour, the price overrides, the frozen sheets - each
// listing the rows the project computed. The project applies the changes once the last "Fine"
// confirmed the wizard; "Annulla" or the title bar at any page cancels it.

#include "DialoghiProgetto.h"
#include "FormModel.h"

class TUpgradeNazioneModel : public TFormModel {
public:
    explicit TUpgradeNazioneModel(const TNationUpgradeForm& form);
    QString FormClass() const override { return FormNames::UpgradeNazione; }

    int Step() const { return FStep; }
    // What the page shows.
    QString Description() const;                             // lbDescrizione
    bool DescVisible() const { return FStep < 6; }           // lbDesc
    bool GridVisible() const;                                // sgPrezzi
    bool EmptyVisible() const;                               // lbProdotto, in the grid's place
    // The grid's rows: code, article, description, library, old price, new price.
    std::vector<QStringList> GridRows() const;
    QString AvantiText() const;
    bool AnnullaEnabled() const { return FStep < 6; }

    // "Avanti": the next page; at the last one the wizard is confirmed. True when it closes.
    bool AvantiButtonClick();

    void Answer(TNationUpgradeForm&) const {}

private:
    // The rows the page lists; nullptr on a page without a list.
    const std::vector<TNationPriceRow>* PageRows() const;

    std::vector<TNationPriceRow> FKeptPrices;
    std::vector<TNationPriceRow> FOwnArticles;
    std::vector<TNationPriceRow> FCustomProducts;
    int FStep = 0;
};
