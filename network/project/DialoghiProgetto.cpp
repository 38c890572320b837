/*
 * Names the fields through which the project forms exchange their values with TFormFields. Each
 * VisitFields passes plain values to Field, nested groups to VisitObject and lists to
 * VisitRecords, with small row visitors shared where forms show the same columns. Nothing is
 * checked or converted here, so judging an answer is left to the caller. The strings identify the
 * fields and must agree with what the form uses, even if a member is renamed.
 */
#include "DialoghiProgetto.h"

#include "ConversionPageForm.h"

#include "FormFields.h"

namespace {

void VisitCompanyFields(TFormFields& f, TCompanyTexts& t) {
    f.Field("Company", t.Company);
    f.Field("Address", t.Address);
    f.Field("VATNumber", t.VATNumber);
    f.Field("Phone1", t.Phone1);
    f.Field("Phone2", t.Phone2);
    f.Field("Fax", t.Fax);
    f.Field("EMail", t.EMail);
}

void VisitCustomerFields(TFormFields& f, TCustomerTexts& t) {
    // The company's fields are visited on the same object, so they lie beside the references and
    // not in a nested group.
    VisitCompanyFields(f, t);
    f.Field("Reference1", t.Reference1);
    f.Field("Reference1Phone", t.Reference1Phone);
    f.Field("Reference1EMail", t.Reference1EMail);
    f.Field("Reference2", t.Reference2);
    f.Field("Reference2Phone", t.Reference2Phone);
    f.Field("Reference2EMail", t.Reference2EMail);
}

} // namespace

void TSubstitutionForm::VisitFields(TFormFields& f) {
    // Each article carries its own list of replacements, so Replacement counts within the chosen
    // article's list: Article 2 with Replacement 0 means the third article and its first
    // replacement.
    VisitRecords(f, "Articles", Articles, [](TFormFields& row, TSubstitutionRow& article) {
        VisitObject(row, "Article", article.Article, &VisitArticleRowFields);
        VisitRecords(row, "Replacements", article.Replacements, &VisitArticleRowFields);
    });
    f.Field("Article", Article);
    f.Field("Replacement", Replacement);
    f.Field("Scope", Scope);
}

void TProjectParamsForm::VisitFields(TFormFields& f) {
    f.Field("CreationDate", CreationDate);
    f.Field("SaveDate", SaveDate);
    f.Field("CreationDateText", CreationDateText);
    f.Field("SaveDateText", SaveDateText);
    f.Field("Name", Name);
    f.Field("Author", Author);
    f.Field("Description", Description);
    f.Field("Release", Release);
    f.Field("OfferNumber", OfferNumber);
    f.Field("OfferDate", OfferDate);
    f.Field("OrderNumber", OrderNumber);
    f.Field("OrderDate", OrderDate);
    f.Field("Installation", Installation);
    VisitObject(f, "Customer", Customer, &VisitCustomerFields);
    VisitObject(f, "Installer", Installer, &VisitCompanyFields);
    VisitRecords(f, "Activities", Activities, [](TFormFields& activity, TActivityRow& a) {
        activity.Field("DateTime", a.DateTime);
        activity.Field("Description", a.Description);
    });
}

namespace {

// Shared by the modified and the obsolete articles' forms, so a field added here appears in both.
void VisitModifiedRow(TFormFields& f, TModifiedArticleRow& row) {
    f.Field("Code", row.Code);
    f.Field("Article", row.Article);
    f.Field("Description", row.Description);
    f.Field("Library", row.Library);
    f.Field("Cable", row.Cable);
}

void VisitNationRow(TFormFields& f, TNationPriceRow& row) {
    f.Field("Code", row.Code);
    f.Field("Article", row.Article);
    f.Field("Description", row.Description);
    f.Field("Library", row.Library);
    f.Field("OldPrice", row.OldPrice);
    f.Field("NewPrice", row.NewPrice);
}

} // namespace

void TModifiedArticlesForm::VisitFields(TFormFields& f) {
    VisitRecords(f, "Articles", Articles, &VisitModifiedRow);
}

void TObsoleteProductsForm::VisitFields(TFormFields& f) {
    VisitRecords(f, "Articles", Articles, &VisitModifiedRow);
    // The removed rows are plain integers, so each is wrapped in a record with the single field
    // Row.
    VisitRecords(f, "Removed", Removed, [](TFormFields& row, int& index) { row.Field("Row", index); });
}

void TNationUpgradeForm::VisitFields(TFormFields& f) {
    f.Field("InstallationCurrency", InstallationCurrency);
    f.Field("InstallationNation", InstallationNation);
    VisitRecords(f, "KeptPrices", KeptPrices, &VisitNationRow);
    VisitRecords(f, "OwnArticles", OwnArticles, &VisitNationRow);
    VisitRecords(f, "CustomProducts", CustomProducts, &VisitNationRow);
}

void TConversionPageForm::VisitFields(TFormFields& f) {
    f.Field("Page", Page);
    f.Field("Cancelled", Cancelled);
}
