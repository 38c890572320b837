#pragma once
// The contracts of the forms that edit the commercial lists of a project or of the settings:
// the custom products (additional products and labour items) and the one-item forms the list
// editor opens. The lists travel as their records.

#include "Prezzi.h"
#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String PrezziProdotto{"Tfm_prezzi_prodotto"};
inline constexpr QLatin1String CercaProdotti{"Tfm_cerca_prodotti"};
inline constexpr QLatin1String ProdottiPersonalizzati{"Tfm_prodotti_personalizzati"};
inline constexpr QLatin1String ProdottoAggiuntivo{"Tfm_prodottoAggiuntivo"};
inline constexpr QLatin1String Manodopera{"Tfm_manodopera"};
} // namespace FormNames

// The custom-products editor over a copy of one list (the project's or the general one).
struct TCustomProductsForm : TFormContract<TCustomProductsForm> {
    QString FormName() const override { return FormNames::ProdottiPersonalizzati; }
    void VisitFields(TFormFields& fields) override;
    // Shown: whether the editor serves the general list (its "Copia" then copies into the
    // project's), and the identities the other list holds (a copy skips them).
    bool ServesGeneral = false;
    QStringList OtherIdentities;
    // Edited: the list as the grids hold it on OK.
    std::vector<TProdottoAggiuntivo> Products;
    std::vector<TManodopera> Labour;
    // Answered however the editor closed: the items "Copia" gave the other list, in order,
    // none of an identity the other list held.
    std::vector<TProdottoAggiuntivo> CopiedProducts;
    std::vector<TManodopera> CopiedLabour;
};

// One additional product: shown as it stands (a new one with a fresh identity), edited.
struct TAdditionalProductForm : TFormContract<TAdditionalProductForm> {
    QString FormName() const override { return FormNames::ProdottoAggiuntivo; }
    void VisitFields(TFormFields& fields) override;
    TProdottoAggiuntivo Product;
};

// One labour item.
struct TLabourForm : TFormContract<TLabourForm> {
    QString FormName() const override { return FormNames::Manodopera; }
    void VisitFields(TFormFields& fields) override;
    TManodopera Labour;
};

// The lists of a TListProdottiPersonalizzati as records, and back.
void CustomProductsToForm(const TListProdottiPersonalizzati& list, TCustomProductsForm& form);
std::unique_ptr<TListProdottiPersonalizzati> CustomProductsFromForm(const TCustomProductsForm& form);
// Appends to the list the copies whose identity it lacks; the number appended.
int AppendCopied(const TCustomProductsForm& form, TListProdottiPersonalizzati& list);
// The identities of the list's additional products, then of its labour items.
QStringList CustomProductIdentities(const TListProdottiPersonalizzati& list);
