/*
 * Runs the quick searches: gathers the catalogue items on offer, turns them into rows, shows the
 * form and translates the chosen row back into an object. Rows carry no pointer back that is used
 * here; the link is the position alone, so the item lists and form.Articles must keep the same
 * order and length from the moment the rows are made. Run handles the dialog and the index check
 * for both searches, and each search passes it a function that finds the object for a row.
 */
#include "SearchForms.h"

#include "CatalogoArticolo.h"
#include "FormFields.h"
#include "Libreria.h"
#include "Prezzi.h"

#include <QStringList>
#include <algorithm>

QString TAdvancedSearchForm::FormName() const {
    switch (Kind) {
    case skDevice:
        return FormNames::RicercaAvanzataDispositivo;
    case skCable:
        return FormNames::RicercaAvanzataCavo;
    default:
        return FormNames::RicercaAvanzataArticolo;
    }
}

void TAdvancedSearchForm::VisitFields(TFormFields& f) {
    VisitRecords(f, "Articles", Articles, &VisitArticleRowFields);
    VisitRecords(f, "Libraries", Libraries, &VisitLibraryRowFields);
    VisitObject(f, "Cable", Cable, &VisitCableNeedFields);
    f.Field("Chosen", Chosen);
}

QString TQuickSearchForm::FormName() const {
    return Kind == qsArticle ? FormNames::CercaArticoloLibreria : FormNames::CercaDispositivoLibreria;
}

void TQuickSearchForm::VisitFields(TFormFields& f) {
    VisitRecords(f, "Articles", Articles, &VisitArticleRowFields);
    VisitRecords(f, "Libraries", Libraries, &VisitLibraryRowFields);
    f.Field("Index", Index);
}

namespace {

bool IsExcluded(const TArticoloLibreria* item, const std::vector<TArticoloLibreria*>* excluded) {
    // A null list excludes nothing. Items are matched by address, not by code.
    return excluded && std::find(excluded->begin(), excluded->end(), item) != excluded->end();
}

template <class TItems> void DropExcluded(TItems& items, const std::vector<TArticoloLibreria*>* excluded) {
    // The remaining items keep their order. This has to happen before the rows are made, or row
    // and item positions would drift apart.
    std::erase_if(items, [excluded](const TArticoloLibreria* item) { return IsExcluded(item, excluded); });
}

// The texts of rows made apart, padded again over all of them: the first part (the article, a
// labour item's short description) to the longest, " - ", the second.
void PadTogether(std::vector<TArticleRow>& rows) {
    // Devices, cables and custom products are turned into rows by separate calls, so each group's
    // padding knows only its own longest article. Measuring all of them again lines up the second
    // column over the whole combo.
    QStringList firsts;
    QStringList seconds;
    for (const TArticleRow& row : rows) {
        firsts.append(row.RowKind == TArticleRow::rkLabour ? row.ShortDescription : row.Article);
        seconds.append(row.LibraryName);
    }
    const QStringList texts = ArticleComboTexts(firsts, seconds);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].Text = texts[static_cast<qsizetype>(i)];
}

// The article of the chosen row, with the row to remember; nothing after a cancel.
template <class TPick> TQuickSearchResult Run(TQuickSearchForm& form, size_t rowCount, TPick pick) {
    TQuickSearchResult result;
    if (UIServices().ShowForm(form) != ModalResultOk) return result;
    // The form may come back accepted with no row chosen, leaving -1, so the index is checked at
    // both ends before pick uses it. The result then stays empty with Index -1, as after a cancel.
    if (form.Index < 0 || static_cast<size_t>(form.Index) >= rowCount) return result;
    result.Index = form.Index;
    pick(static_cast<size_t>(form.Index), result);
    return result;
}

} // namespace

std::vector<TArticleRow> QuickSearchDeviceRows(const TListLibrerie& libraries,
                                               const std::vector<TArticoloLibreria*>* excluded,
                                               TDeviceItems* items) {
    TDeviceItems devices = libraries.GetAllDevices(true, false);
    DropExcluded(devices, excluded);
    std::vector<TArticleRow> rows = DeviceArticleRows(devices, libraries);
    // Moved out only after the rows are built from the list; items then matches the rows one to
    // one.
    if (items) *items = std::move(devices);
    return rows;
}

TQuickSearchResult SearchLibraryDevice(const TListLibrerie& libraries,
                                       const std::vector<TArticoloLibreria*>* excluded, int remembered) {
    TQuickSearchForm form;
    form.Kind = TQuickSearchForm::qsDevice;
    TDeviceItems devices;
    form.Articles = QuickSearchDeviceRows(libraries, excluded, &devices);
    form.Libraries = SearchLibraryRows(libraries);
    form.Index = remembered;
    return Run(form, devices.size(), [&](size_t i, TQuickSearchResult& result) {
        // The same position serves in devices and in form.Articles, since both come from one
        // QuickSearchDeviceRows call.
        result.Device = devices[i];
        result.Library = libraries.FindLibraryOfDevice(devices[i], true);
    });
}

TQuickSearchResult SearchLibraryArticle(TListProdottiPersonalizzati* custom, const TListLibrerie& libraries,
                                        const std::vector<TArticoloLibreria*>* excluded, int remembered) {
    std::vector<TLibreria*> searched;
    for (int i = 0; i < libraries.Count(); ++i)
        searched.push_back(&libraries.Item(i));
    if (TLibreria* own = libraries.GetProjectLibrary()) searched.push_back(own);
    // The project's library is appended before this filter, so it is subject to the same two
    // conditions as the loaded ones.
    std::erase_if(searched, [](const TLibreria* library) {
        return library->IsConversionLibrary || library->HasToolItems();
    });
    TDeviceItems devices;
    TCableItems cables;
    // All devices are collected before any cable, in two passes, because the index arithmetic
    // below expects whole groups and not a mix per library.
    for (const TLibreria* library : searched) {
        const TDeviceItems own = library->GetAllDeviceItems(true);
        devices.insert(devices.end(), own.begin(), own.end());
    }
    for (const TLibreria* library : searched) {
        const TCableItems own = library->GetAllCableItems();
        cables.insert(cables.end(), own.begin(), own.end());
    }
    DropExcluded(devices, excluded);
    DropExcluded(cables, excluded);

    TQuickSearchForm form;
    form.Kind = TQuickSearchForm::qsArticle;
    form.Articles = DeviceArticleRows(devices, libraries);
    const std::vector<TArticleRow> cableRows = CableArticleRows(cables, libraries);
    form.Articles.insert(form.Articles.end(), cableRows.begin(), cableRows.end());
    // Additional products must come before labour in these rows, since the lookup below counts
    // them in that order.
    if (custom) {
        const std::vector<TArticleRow> customRows = CustomProductRows(*custom);
        form.Articles.insert(form.Articles.end(), customRows.begin(), customRows.end());
    }
    PadTogether(form.Articles);
    form.Libraries = SearchLibraryRows(libraries);
    form.Index = remembered;
    // Without custom both counts are zero, so Run rejects any index past the cables and the lambda
    // does not reach custom.
    const size_t productCount = custom ? static_cast<size_t>(custom->AdditionalProducts.Count()) : 0;
    const size_t labourCount = custom ? static_cast<size_t>(custom->Labour.Count()) : 0;
    return Run(form, devices.size() + cables.size() + productCount + labourCount,
               [&](size_t i, TQuickSearchResult& result) {
                   // Each group's size is taken off in turn. With 3 devices, 2 cables and 4
                   // products, row 6 becomes 3, then 1, and is product 1; row 9 becomes 6, then 4,
                   // which is past the products, and is labour item 0.
                   if (i < devices.size()) {
                       result.Device = devices[i];
                       result.Library = libraries.FindLibraryOfDevice(devices[i], true);
                       return;
                   }
                   i -= devices.size();
                   if (i < cables.size()) {
                       result.Cable = cables[i];
                       result.Library = libraries.FindLibraryOfCable(cables[i], true);
                       return;
                   }
                   i -= cables.size();
                   if (i < productCount) {
                       result.Product = &custom->AdditionalProducts.Item(static_cast<int>(i));
                       return;
                   }
                   result.Labour = &custom->Labour.Item(static_cast<int>(i - productCount));
               });
}
