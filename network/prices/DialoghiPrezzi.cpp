// The custom-products editor's lists as records, and the settings' own command over the
// general list.

#include "DialoghiPrezzi.h"

#include "Impostazioni.h"

void CustomProductsToForm(const TListProdottiPersonalizzati& list, TCustomProductsForm& form) {
    form.Products.clear();
    form.Labour.clear();
    for (const auto& product : list.AdditionalProducts) form.Products.push_back(*product);
    for (const auto& labour : list.Labour) form.Labour.push_back(*labour);
}

std::unique_ptr<TListProdottiPersonalizzati> CustomProductsFromForm(const TCustomProductsForm& form) {
    auto list = std::make_unique<TListProdottiPersonalizzati>();
    for (const TProdottoAggiuntivo& product : form.Products) list->AdditionalProducts.Add(product.Clone());
    for (const TManodopera& labour : form.Labour) list->Labour.Add(labour.Clone());
    return list;
}

int AppendCopied(const TCustomProductsForm& form, TListProdottiPersonalizzati& list) {
    int appended = 0;
    for (const TProdottoAggiuntivo& product : form.CopiedProducts)
        if (!list.FindAdditionalProduct(product.Identity)) {
            list.AdditionalProducts.Add(product.Clone());
            ++appended;
        }
    for (const TManodopera& labour : form.CopiedLabour)
        if (!list.FindLabour(labour.Identity)) {
            list.Labour.Add(labour.Clone());
            ++appended;
        }
    return appended;
}

// The identities of a list's items.
QStringList CustomProductIdentities(const TListProdottiPersonalizzati& list) {
    QStringList identities;
    for (const auto& product : list.AdditionalProducts) identities.append(product->Identity);
    for (const auto& labour : list.Labour) identities.append(labour->Identity);
    return identities;
}

bool TImpostazioniGenerali::EditCustomProducts(TListProdottiPersonalizzati* projectList,
                                               const std::function<void()>& projectChanged) {
    TCustomProductsForm form;
    form.ServesGeneral = true;
    if (projectList) form.OtherIdentities = CustomProductIdentities(*projectList);
    CustomProductsToForm(*FCustomProducts, form);
    const bool confirmed = UIServices().ShowForm(form) == ModalResultOk;
    // What "Copia" gave the project is the project's at once, whichever way the editor closed.
    if (projectList && AppendCopied(form, *projectList) > 0 && projectChanged) projectChanged();
    if (!confirmed) return false;
    SetCustomProducts(CustomProductsFromForm(form));
    SaveCustomProducts(TPriceFileSave::Confirmed);
    return true;
}
