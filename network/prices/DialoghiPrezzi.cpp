// The custom-products editor's lists as records, and the settings' own command over the
// general list.

#include "DialoghiPrezzi.h"

#include "FormFields.h"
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

// ---- the fields the forms offer

namespace {

void VisitProductFields(TFormFields& f, TProdottoAggiuntivo& p) {
    f.Field("Identity", p.Identity);
    f.Field("Code", p.Code);
    f.Field("Article", p.Article);
    f.Field("Description", p.Description);
    f.Field("ShortDescription", p.ShortDescription);
    f.Field("Maker", p.Maker);
    f.Field("ListPrice", p.ListPrice);
    f.Field("NetPurchasePrice", p.NetPurchasePrice);
    f.Field("NetSellingPrice", p.NetSellingPrice);
    f.Field("Margin", p.Margin);
    f.Field("ListDiscount", p.ListDiscount);
}

void VisitLabourFields(TFormFields& f, TManodopera& l) {
    f.Field("Identity", l.Identity);
    f.Field("Description", l.Description);
    f.Field("ShortDescription", l.ShortDescription);
    f.Field("HourlyRate", l.HourlyRate);
    f.Field("Margin", l.Margin);
}

} // namespace

void TCustomProductsForm::VisitFields(TFormFields& f) {
    f.Field("ServesGeneral", ServesGeneral);
    f.Field("OtherIdentities", OtherIdentities);
    VisitRecords(f, "Products", Products, &VisitProductFields);
    VisitRecords(f, "Labour", Labour, &VisitLabourFields);
    VisitRecords(f, "CopiedProducts", CopiedProducts, &VisitProductFields);
    VisitRecords(f, "CopiedLabour", CopiedLabour, &VisitLabourFields);
}

void TAdditionalProductForm::VisitFields(TFormFields& f) {
    VisitObject(f, "Product", Product, &VisitProductFields);
}

void TLabourForm::VisitFields(TFormFields& f) {
    VisitObject(f, "Labour", Labour, &VisitLabourFields);
}
