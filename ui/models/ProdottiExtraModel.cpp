/*
 * Runs a wizard of three steps: an introduction, a list whose rows can be ticked, and an end page.
 * AvantiButtonClick moves FStep forward from 0 to 2, changing both texts on the way, and the ticks
 * made at step 1 become the rows that Answer hands over.
 */
#include "ProdottiExtraModel.h"

#include "Localizzazione.h"

QString ModifiedArticleKindText(const TModifiedArticleRow& row) {
    return CaptionText(row.Cable ? 639 : 640);
}

TUpgradeProdottiExtraModel::TUpgradeProdottiExtraModel(const TObsoleteProductsForm& form)
    : FRows(form.Articles), FTicked(form.Articles.size(), false), FDescription(CaptionText(646)),
      FDesc(CaptionText(647)) {}

QString TUpgradeProdottiExtraModel::AvantiText() const {
    return FStep < 2 ? CaptionText(497) + QStringLiteral(" >") : CaptionText(651);
}

void TUpgradeProdottiExtraModel::SetTicked(int row, bool ticked) {
    if (FStep == 1 && row >= 0 && row < int(FTicked.size())) FTicked[size_t(row)] = ticked;
}

bool TUpgradeProdottiExtraModel::Ticked(int row) const {
    return row >= 0 && row < int(FTicked.size()) && FTicked[size_t(row)];
}

bool TUpgradeProdottiExtraModel::AvantiButtonClick() {
    switch (FStep) {
    case 0:
        FDescription = CaptionText(648);
        FDesc = CaptionText(649);
        FStep = 1;
        return false;
    case 1: {
        std::vector<int> ticked;
        for (size_t row = 0; row < FTicked.size(); ++row)
            if (FTicked[row]) ticked.push_back(int(row));
        // With no row ticked, or without a Yes, FRemoved stays empty and the wizard still goes on
        // to the end page.
        if (!ticked.empty() && UIServices().MessageBox(TMsgKind::Warning, QString(), CaptionText(643),
                                                       TMsgButtons::YesNo) == TMsgResult::Yes)
            FRemoved = std::move(ticked);
        FDescription = CaptionText(650);
        FStep = 2;
        // From here only "Fine" closes the wizard.
        SetCancelAllowed(false);
        return false;
    }
    default:
        OKButtonClick();
        return true;
    }
}

void TUpgradeProdottiExtraModel::Answer(TObsoleteProductsForm& form) const {
    // The numbers are positions in the form's Articles, since FRows and FTicked keep that order.
    form.Removed = Cancelled() ? std::vector<int>() : FRemoved;
}
