#pragma once
// The data sheet of an article: shown only. The general page holds its kind, article, code,
// descriptions, maker and list price (a labour item has no article, code nor maker: their rows
// are hidden); the technical page its technical text, and is hidden when there is none. Only
// OK closes it.

#include "ElementForms.h"
#include "FormModel.h"

class TSchedaDispositivoModel : public TFormModel {
public:
    explicit TSchedaDispositivoModel(const TDataSheetForm& form) : FForm(form) {}
    QString FormClass() const override { return FormNames::SchedaDispositivo; }

    const TDataSheetForm& Sheet() const { return FForm; }
    // labArticolo, lbArticolo, labCodice, lbCodice, labProduttore, lbProduttore shown.
    bool ArticleRowsShown() const { return !FForm.Labour; }
    bool TechnicalPageShown() const { return !FForm.TechnicalText.isEmpty(); }

    void Answer(TDataSheetForm&) const {}

private:
    TDataSheetForm FForm;
};
