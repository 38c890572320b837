// The wizards a project runs to be brought up to date: the nation wizard of a project made
// under another nation or currency, and the removal of the project library's modified
// articles (with the rows of the notice that lists them).

#include "ProgettoFile.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "DialoghiProgetto.h"
#include "Foglio.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "UIServices.h"

#include <algorithm>

namespace {

// The short name of the loaded library with the identifier; empty when none is loaded.
QString LoadedLibraryName(const TListLibrerie* libraries, const QString& libraryId) {
    // The first match in list order wins. A null list and an unmatched identifier both give the
    // empty string, so the caller needs no check of its own.
    if (libraries)
        for (int i = 0; i < libraries->Count(); ++i)
            if (libraries->Item(i).Guid == libraryId) return libraries->Item(i).ShortDescription;
    return QString();
}

// Null when the library has too few groups to reach plgModified, or when the group there is not a
// TGroup. The count is tested first because Item would otherwise be asked for an index past the
// end.
template <class TGroup> const TGroup* ModifiedGroup(const TListGruppiLibreria& groups) {
    return groups.Count() > plgModified ? dynamic_cast<const TGroup*>(&groups.Item(plgModified)) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Modified articles

std::vector<TModifiedArticleRow> TProgettoFile::ModifiedArticleRows(std::vector<TArticoloLibreria*>* items) const {
    std::vector<TModifiedArticleRow> rows;
    const TLibreria* own = ProjectLibrary();
    if (!own) return rows;
    auto row = [&](TArticoloLibreria& item, bool cable) {
        rows.push_back({item.Code, item.Article, item.Description, LoadedLibraryName(Libraries(), item.LibraryId),
                        cable});
        // Both lists grow together, devices first and then cables, so items[i] is the article of
        // rows[i]. RemoveObsoleteProducts relies on this to turn row numbers into articles. The
        // pointers stay owned by the project library.
        if (items) items->push_back(&item);
    };
    if (const auto* devices = ModifiedGroup<TGruppoDispositivi>(*own->DeviceGroups))
        for (const auto& item : *devices->Items)
            row(*item, false);
    if (const auto* cables = ModifiedGroup<TGruppoCavi>(*own->CableGroups))
        for (const auto& item : *cables->Items)
            row(*item, true);
    return rows;
}

// Shown stays false when there is nothing to list, and Finished stays false when the form is left
// without OK. Finished without Removed means that no valid row was chosen or that the library did
// not shrink.
TObsoleteProductsOutcome TProgettoFile::RemoveObsoleteProducts() {
    TObsoleteProductsOutcome outcome;
    const auto* superseded = GetSupersededItems();
    if (!ProjectLibrary() || !superseded || superseded->empty()) return outcome;
    TObsoleteProductsForm form;
    std::vector<TArticoloLibreria*> items;
    form.Articles = ModifiedArticleRows(&items);
    outcome.Shown = true;
    if (UIServices().ShowForm(form) != ModalResultOk) return outcome;
    outcome.Finished = true;
    std::vector<TArticoloLibreria*> removed;
    // Row numbers outside the list are skipped and repeated ones count once. With three articles,
    // the rows 1, 1 and 5 give just the article at index 1.
    for (int row : form.Removed)
        if (row >= 0 && row < int(items.size()) &&
            std::find(removed.begin(), removed.end(), items[size_t(row)]) == removed.end())
            removed.push_back(items[size_t(row)]);
    if (removed.empty()) return outcome;
    // The sheets go first, while the articles the pointers refer to still exist. Frozen sheets are
    // left as they are.
    for (TFoglio* sheet : GetUnfrozenSheets())
        sheet->DeleteObjectsOfItems(removed);
    const int before = ProjectLibrary()->CountDevices() + ProjectLibrary()->CountCables();
    DeleteProjectArticles(removed);
    // The library is fetched again because it may be gone after the deletion, which also counts as
    // removed. Otherwise the total must have fallen: 10 before and 8 after gives true, 10 and 10
    // gives false.
    const TLibreria* own = ProjectLibrary();
    outcome.Removed = !own || own->CountDevices() + own->CountCables() < before;
    return outcome;
}

// ---------------------------------------------------------------------------------------------
// The nation wizard

bool TProgettoFile::RunNationWizard() {
    // The form is filled with copies, so the project stays unchanged until the wizard ends with
    // OK. InstallationCurrency and InstallationNation still hold the project's own codes here;
    // ReadProject replaces them after a true result.
    TNationUpgradeForm form;
    form.InstallationCurrency = InstallationCurrency;
    form.InstallationNation = InstallationNation;
    // The overrides keeping a list price of their own, with the article's current one.
    const TListPrezziProdotto& prices = PriceList();
    for (int i = 0; i < prices.Count(); ++i) {
        const TPrezziProdotto& price = prices.Item(i);
        if (price.KeptListPrice.isEmpty()) continue;
        TLibreria* library = nullptr;
        TArticoloLibreria* item = nullptr;
        TDispositivoLibreria* device = nullptr;
        TCavoLibreria* cable = nullptr;
        // A cable is looked up only when no device matches. An override that matches neither gets
        // no row.
        if (FindDeviceItem(price.Code, price.Library, true, library, device))
            item = device;
        else if (FindCableItem(price.Code, price.Library, true, library, cable))
            item = cable;
        if (!item) continue;
        form.KeptPrices.push_back({item->Code, item->Article, item->ShortDescription,
                                   library ? library->ShortDescription : QString(), price.KeptListPrice,
                                   FormatUserNumberText(item->ListPrice)});
    }
    // The last column of the rows below is the price that the second half of this method will set.
    const QString zero = QStringLiteral("0");
    if (const TLibreria* own = ProjectLibrary()) {
        const auto row = [&](const TArticoloLibreria& item) {
            form.OwnArticles.push_back({item.Code, item.Article, item.ShortDescription, QString(),
                                        FormatUserNumberText(item.ListPrice), zero});
            return true;
        };
        own->ForEachDevice(row);
        own->ForEachCable(row);
    }
    for (const auto& product : CustomProducts().AdditionalProducts)
        form.CustomProducts.push_back({product->Code, product->Article, product->ShortDescription, QString(),
                                       product->ListPrice, zero});
    // Labour has no code or article, so its hourly rate takes the place of the list price.
    for (const auto& labour : CustomProducts().Labour)
        form.CustomProducts.push_back({QString(), QString(), labour->ShortDescription, QString(), labour->HourlyRate,
                                       zero});

    // On false, ReadProject warns and gives up the project, so nothing may be changed before this
    // point.
    if (UIServices().ShowForm(form) != ModalResultOk) return false;

    // Ended with "Fine": the changes the pages announced, in their order.
    PriceList().ClearKeptListPrices();
    if (TLibreria* own = ProjectLibrary()) {
        own->ForEachDevice([](TDispositivoLibreria& item) {
            item.ListPrice = 0;
            return true;
        });
        own->ForEachCable([](TCavoLibreria& item) {
            item.ListPrice = 0;
            return true;
        });
    }
    // Custom products and labour keep their prices as text, unlike the numeric ones of library
    // articles, hence the string zero.
    for (const auto& product : CustomProducts().AdditionalProducts)
        product->ListPrice = zero;
    for (const auto& labour : CustomProducts().Labour)
        labour->HourlyRate = zero;
    // The reference prices taken at the top belongs to the list replaced here and must not be used
    // from now on.
    SetPriceList(std::make_unique<TListPrezziProdotto>());
    for (TFoglio* sheet : GetFrozenSheets())
        sheet->ClearFrozenPrices();
    // ReadProject calls MarkChanged before it runs the wizard, so this flag is set after that
    // call.
    SetModified(true);
    return true;
}
