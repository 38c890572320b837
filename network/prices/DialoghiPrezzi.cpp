// The custom-products editor's lists and the price form's overrides as records, the articles
// the price form lists, and the settings' own commands over the general lists.

#include "DialoghiPrezzi.h"

#include "FormFields.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "SchedaArticolo.h"
#include "ValuteNazioni.h"

#include <map>

// Copies each record by value, so edits in the form don't reach the list until
// CustomProductsFromForm builds a new one. Products and Labour are emptied first and can be
// refilled; the other fields of the form, CopiedProducts and CopiedLabour among them, keep what
// they held.
void CustomProductsToForm(const TListProdottiPersonalizzati& list, TCustomProductsForm& form) {
    form.Products.clear();
    form.Labour.clear();
    for (const auto& product : list.AdditionalProducts) form.Products.push_back(*product);
    for (const auto& labour : list.Labour) form.Labour.push_back(*labour);
}

// Builds a new list from clones of the edited records and leaves the form unchanged. The copied
// items are not looked at here: they belong to the other list and go through AppendCopied.
std::unique_ptr<TListProdottiPersonalizzati> CustomProductsFromForm(const TCustomProductsForm& form) {
    auto list = std::make_unique<TListProdottiPersonalizzati>();
    for (const TProdottoAggiuntivo& product : form.Products) list->AdditionalProducts.Add(product.Clone());
    for (const TManodopera& labour : form.Labour) list->Labour.Add(labour.Clone());
    return list;
}

int AppendCopied(const TCustomProductsForm& form, TListProdottiPersonalizzati& list) {
    int appended = 0;
    // The lookup runs against the list as it grows, so an identity that comes twice among the
    // copies is added once: two copies of "A" into a list without it append one and count 1.
    for (const TProdottoAggiuntivo& product : form.CopiedProducts)
        if (!list.FindAdditionalProduct(product.Identity)) {
            list.AdditionalProducts.Add(product.Clone());
            ++appended;
        }
    // Labour is looked up among labour items, apart from the products, so a product with the same
    // identity does not stop a labour item from being added.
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

// Edits the general list through a form holding copies. Both projectList and projectChanged may be
// empty: without a project there are no other identities to show and no copies to append. The
// callback runs when at least one copy was really appended, not merely when the user asked for
// one.
bool TImpostazioniGenerali::EditCustomProducts(TListProdottiPersonalizzati* projectList,
                                               const std::function<void()>& projectChanged) {
    TCustomProductsForm form;
    form.ServesGeneral = true;
    if (projectList) form.OtherIdentities = CustomProductIdentities(*projectList);
    CustomProductsToForm(*FCustomProducts, form);
    // The answer is kept rather than acted on at once, because the copies made for the project
    // have to be taken over before a cancelled editor returns.
    const bool confirmed = UIServices().ShowForm(form) == ModalResultOk;
    // What "Copia" gave the project is the project's at once, whichever way the editor closed.
    if (projectList && AppendCopied(form, *projectList) > 0 && projectChanged) projectChanged();
    // Cancelling drops the edits to the general list and writes no file; copies already appended
    // to the project stay there.
    if (!confirmed) return false;
    // The list is set before it is saved because SaveCustomProducts writes the list the settings
    // hold. Confirmed makes a failed write show a message; the new list stays in memory and the
    // result is still true.
    SetCustomProducts(CustomProductsFromForm(form));
    SaveCustomProducts(TPriceFileSave::Confirmed);
    return true;
}

// ---- the price overrides

bool ProductSearchMatches(const TPriceArticleRow& row, const TProductSearchForm& criteria) {
    const TArticleRow& a = row.Article;
    // The library's name must be equal to the letter, while the category below ignores case:
    // "relays" finds a row of category "Relays". A row with an empty category fails as soon as a
    // category is asked for.
    if (!criteria.Library.isEmpty() && a.LibraryName != criteria.Library) return false;
    if (!criteria.Category.isEmpty() && QString::compare(row.Category, criteria.Category, Qt::CaseInsensitive) != 0)
        return false;
    return TextFilterMatches(criteria.Code, a.Code) && TextFilterMatches(criteria.Article, a.Article) &&
           (TextFilterMatches(criteria.Description, a.Description) ||
            TextFilterMatches(criteria.Description, a.ShortDescription)) &&
           TextFilterMatches(criteria.Maker, a.Maker);
}

// The records are copies in the list's order, so the form can change or drop them while the
// settings keep their own list until OK.
std::vector<TPrezziProdotto> PriceListToForm(const TListPrezziProdotto& list) {
    std::vector<TPrezziProdotto> prices;
    for (int i = 0; i < list.Count(); ++i) prices.push_back(list.Item(i));
    return prices;
}

// Records for which HasNoValues is true are skipped, which is how clearing an override in the form
// removes it from the list: of three records with one cleared, two reach AddPrice.
std::unique_ptr<TListPrezziProdotto> PriceListFromForm(const std::vector<TPrezziProdotto>& prices) {
    auto list = std::make_unique<TListPrezziProdotto>();
    for (const TPrezziProdotto& price : prices)
        if (!price.HasNoValues()) list->AddPrice(price.Clone());
    return list;
}

namespace {

// The name of the first top-level group of the library that holds each item, device groups
// before cable groups.
std::map<const TArticoloLibreria*, QString> TopLevelGroups(const TLibreria& library) {
    // Keyed by the address of the item, so the map serves lookups with pointers to the same
    // objects and must not outlive the library.
    std::map<const TArticoloLibreria*, QString> groups;
    // The order of the two lists decides the name, since try_emplace leaves an existing entry
    // alone: an item found first in group "A" and later in group "B" stays with "A".
    for (const TListGruppiLibreria* list : {library.DeviceGroups.get(), library.CableGroups.get()})
        for (const auto& group : *list)
            for (const TArticoloLibreria* item : library.GetGroupArticles(group->Name))
                groups.try_emplace(item, group->Name);
    return groups;
}

// Joins each item with the row at the same index, so rows must have been made from these very
// items, in the same order and with none left out; otherwise prices and categories land on the
// wrong article.
template <class TItems>
void AppendPriceRows(const TItems& items, const std::vector<TArticleRow>& rows,
                     const std::map<const TArticoloLibreria*, QString>& groups, std::vector<TPriceArticleRow>& out) {
    // The shorter of the two ends the loop, so neither is read past its end: five items with four
    // rows give four entries.
    for (size_t i = 0; i < items.size() && i < rows.size(); ++i) {
        // An item that no top-level group holds is still listed, with an empty category.
        const auto group = groups.find(items[i]);
        out.push_back({rows[i], items[i]->ListPrice, group == groups.end() ? QString() : group->second});
    }
}

} // namespace

// Appends to Libraries, Categories and Articles without clearing them, so it expects a form not
// yet filled; a second call would list everything twice.
void FillPriceArticles(const TListLibrerie& libraries, TProductPricesForm& form) {
    for (int i = 0; i < libraries.Count(); ++i) {
        const TLibreria& library = libraries.Item(i);
        // This test governs what the search offers, not what is listed: a library with tool items
        // is left out of Libraries and Categories, yet its articles are added below unless it is
        // the tools library itself.
        if (!library.HasToolItems()) {
            form.Libraries.push_back({library.Guid, library.ShortDescription});
            for (const TListGruppiLibreria* list : {library.DeviceGroups.get(), library.CableGroups.get()})
                for (const auto& group : *list) form.Categories.append(group->Name);
        }
        // Skips the tools library by its identity before the group map and the item lists are
        // built for it.
        if (library.Guid == LibraryIds::Tools) continue;
        const std::map<const TArticoloLibreria*, QString> groups = TopLevelGroups(library);
        const TDeviceItems devices = library.GetAllDeviceItems(true);
        AppendPriceRows(devices, DeviceArticleRows(devices, libraries), groups, form.Articles);
        const TCableItems cables = library.GetAllCableItems();
        AppendPriceRows(cables, CableArticleRows(cables, libraries), groups, form.Articles);
    }
}

// Edits the general price list over copies. With null libraries the form lists no articles, but
// the existing overrides can still be edited. ProjectArticles stays empty because no project takes
// part.
bool TImpostazioniGenerali::EditPriceList(const TListLibrerie* libraries) {
    TProductPricesForm form;
    if (libraries) FillPriceArticles(*libraries, form);
    // Kept as a named local because the currency reference may point into it; the symbol and the
    // pattern are copied into the form while it is still alive.
    const TListValuta currencies;
    const TValuta& currency = CatalogueCurrency(libraries, currencies);
    form.CurrencySymbol = currency.Symbol;
    form.DisplayPattern = currency.DisplayPattern;
    form.Prices = PriceListToForm(*FPriceList);
    // Anything but OK leaves both the list in memory and its file as they were.
    if (UIServices().ShowForm(form) != ModalResultOk) return false;
    // Set comes before save, since SavePriceList writes the list held by the settings, and
    // Confirmed lets the write go ahead and report a failure.
    SetPriceList(PriceListFromForm(form.Prices));
    SavePriceList(TPriceFileSave::Confirmed);
    return true;
}


// ---- the fields the forms offer

namespace {

// Shared by the edited products, the copied products and the one-product form, so a field added or
// renamed here changes all three.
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

// Serves the edited labour, the copied labour and the one-item labour form alike.
void VisitLabourFields(TFormFields& f, TManodopera& l) {
    f.Field("Identity", l.Identity);
    f.Field("Description", l.Description);
    f.Field("ShortDescription", l.ShortDescription);
    f.Field("HourlyRate", l.HourlyRate);
    f.Field("Margin", l.Margin);
}

} // namespace

// The copied lists go through the same field functions as the edited ones. EditCustomProducts
// reads them after the form closes, even when it was cancelled.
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

namespace {

void VisitPriceFields(TFormFields& f, TPrezziProdotto& p) {
    f.Field("Code", p.Code);
    f.Field("Library", p.Library);
    f.Field("KeptListPrice", p.KeptListPrice);
    f.Field("NetPurchasePrice", p.NetPurchasePrice);
    f.Field("NetSellingPrice", p.NetSellingPrice);
    f.Field("Margin", p.Margin);
    f.Field("ListDiscount", p.ListDiscount);
}

// The article's row is visited as a nested object through VisitArticleRowFields; the price and
// category that AppendPriceRows joined to it follow as fields of their own.
void VisitPriceArticleFields(TFormFields& f, TPriceArticleRow& r) {
    VisitObject(f, "Article", r.Article, &VisitArticleRowFields);
    f.Field("ListPrice", r.ListPrice);
    f.Field("Category", r.Category);
}

} // namespace

// Articles and ProjectArticles share one record layout. Prices is the part EditPriceList takes
// back on OK.
void TProductPricesForm::VisitFields(TFormFields& f) {
    VisitRecords(f, "Articles", Articles, &VisitPriceArticleFields);
    VisitRecords(f, "ProjectArticles", ProjectArticles, &VisitPriceArticleFields);
    VisitRecords(f, "Libraries", Libraries, &VisitLibraryRowFields);
    f.Field("Categories", Categories);
    f.Field("CurrencySymbol", CurrencySymbol);
    f.Field("DisplayPattern", DisplayPattern);
    VisitRecords(f, "Prices", Prices, &VisitPriceFields);
}

// Libraries and Categories are the choices offered; the six texts after them are the criteria
// ProductSearchMatches reads.
void TProductSearchForm::VisitFields(TFormFields& f) {
    VisitRecords(f, "Libraries", Libraries, &VisitLibraryRowFields);
    f.Field("Categories", Categories);
    f.Field("Library", Library);
    f.Field("Code", Code);
    f.Field("Article", Article);
    f.Field("Description", Description);
    f.Field("Maker", Maker);
    f.Field("Category", Category);
}
