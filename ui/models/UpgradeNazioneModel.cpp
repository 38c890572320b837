/*
 * Steps through pages 0 to 6 on a single counter, from which the text, the rows and the button
 * caption are derived. The price rows are copied from the form at the start and are only displayed
 * here.
 */
#include "UpgradeNazioneModel.h"

#include "Localizzazione.h"

TUpgradeNazioneModel::TUpgradeNazioneModel(const TNationUpgradeForm& form)
    : FKeptPrices(form.KeptPrices), FOwnArticles(form.OwnArticles), FCustomProducts(form.CustomProducts) {}

QString TUpgradeNazioneModel::Description() const {
    // The text of each page: 506 to 510, then "Fine" and "Aggiornamento completato".
    static const int captions[] = {506, 507, 508, 509, 510, 499, 498};
    // Indexed by the step without a check, so the table needs one entry for each of the seven
    // pages.
    return CaptionText(captions[FStep]);
}

const std::vector<TNationPriceRow>* TUpgradeNazioneModel::PageRows() const {
    switch (FStep) {
    case 1:
        return &FKeptPrices;
    case 2:
        return &FOwnArticles;
    case 3:
        return &FCustomProducts;
    default:
        // On a page without a list both GridVisible and EmptyVisible are false, since each needs a
        // non-null result.
        return nullptr;
    }
}

bool TUpgradeNazioneModel::GridVisible() const {
    const std::vector<TNationPriceRow>* rows = PageRows();
    return rows && !rows->empty();
}

bool TUpgradeNazioneModel::EmptyVisible() const {
    const std::vector<TNationPriceRow>* rows = PageRows();
    return rows && rows->empty();
}

std::vector<QStringList> TUpgradeNazioneModel::GridRows() const {
    std::vector<QStringList> grid;
    if (const std::vector<TNationPriceRow>* rows = PageRows())
        for (const TNationPriceRow& row : *rows)
            grid.push_back({row.Code, row.Article, row.Description, row.Library, row.OldPrice, row.NewPrice});
    return grid;
}

QString TUpgradeNazioneModel::AvantiText() const {
    return FStep < 6 ? CaptionText(497) + QStringLiteral(" >") : CaptionText(499);
}

bool TUpgradeNazioneModel::AvantiButtonClick() {
    // Six clicks lead from step 0 to step 6 and the seventh confirms. The step never passes 6,
    // which keeps the caption index in range.
    if (FStep < 6) {
        ++FStep;
        return false;
    }
    OKButtonClick();
    return true;
}
