/*
 * Sets the captions of a two-page form and notes whether a page was left by cancelling.
 */
#include "ConversioneModel.h"

#include "Localizzazione.h"

void TConversioneModel::SetPage(int page) {
    // Every page but 0 counts as 1.
    FPage = page == 0 ? 0 : 1;
    FHeading = CaptionText(256);
    FTitle = CaptionText(FPage == 0 ? 257 : 259);
    FDescription = CaptionText(FPage == 0 ? 258 : 260);
}

void TConversioneModel::AvantiButtonClick() {
    FPageCancelled = false;
    OKButtonClick();
}

void TConversioneModel::AnnullaPageClick() {
    FPageCancelled = true;
    AnnullaButtonClick();
}
