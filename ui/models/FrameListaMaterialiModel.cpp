/*
 * Shows the bill of materials of one node as priced rows, lets entries be added and deleted, and
 * keeps a merged total beside it. ShowNode comes first, since it sets the frozen sheet that prices
 * are asked with; SetNodeMaterials then gives the bill, and ShowTotal the sheets and lists of the
 * total. A Select method or CodeEntered makes an item pending, and Add writes it into the bill.
 * The bill and sheets are borrowed, so Release has to drop them before they are destroyed.
 */
#include "FrameListaMaterialiModel.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Foglio.h"
#include "Formatting.h"
#include "GruppoFogli.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "Progetto.h"
#include "QuantityLimits.h"
#include "SchedaArticolo.h"
#include "UIServices.h"
#include "ValuteNazioni.h"

#include <algorithm>

namespace {

constexpr int ListPrice = 1;
const QString QuantityEdit = QStringLiteral("edQuantita");

const TValuta& Currency(const TProgetto& project) {
    // Built once and kept until the program ends, so a reference into it stays valid after the
    // return.
    static const TListValuta currencies;
    return CatalogueCurrency(project.Libraries(), currencies);
}

} // namespace

TFrameListaMaterialiModel::TFrameListaMaterialiModel(TProgetto& project) : FProject(project) {}

QString TFrameListaMaterialiModel::CurrencySymbol() const {
    return Currency(FProject).Symbol;
}

QString TFrameListaMaterialiModel::Money(double value) const {
    return FormatFloat(Currency(FProject).FixedPattern, value);
}

void TFrameListaMaterialiModel::ShowNode(TGruppoFogli* group, TFoglio* sheet) {
    // Stays null for a sheet that is not frozen, a group or the project.
    FFrozen = sheet && sheet->IsFrozen() ? sheet : nullptr;
    FNodeName = sheet ? sheet->Name : group ? group->Name : FProject.Name;
    // 0 means nothing pending: Add and ShowDataSheet do nothing until an item is selected again.
    FPendingKind = 0;
    FCode.clear();
    FArticle.clear();
    FShortDescription.clear();
    FQuantity.clear();
}

void TFrameListaMaterialiModel::SetNodeMaterials(TListaMateriali& materials) {
    // Only the address is kept, so Add and Delete edit the caller's own bill.
    FMaterials = &materials;
    FillNodeRows();
}

void TFrameListaMaterialiModel::FillNodeRows() {
    FNodeRows.clear();
    if (FMaterials) FillRows(*FMaterials, FNodeRows);
}

// Looks each entry's item up again by code and library, or by identity, and prices it now. An
// entry whose item is not found, or of another kind, gives no row, so row numbers can differ from
// positions in the bill. The cells are code, article, description, quantity, price and amount.
void TFrameListaMaterialiModel::FillRows(const TListaMateriali& bill, std::vector<TRow>& rows) const {
    const QString quantityPattern = QStringLiteral("#######0.##");
    const auto add = [&](TRow row, double quantity, double price) {
        // The amount uses the unrounded values: a quantity of 0.125 at a price of 8 gives 1,
        // though the quantity cell shows at most two decimals.
        row.Cells << FormatFloat(quantityPattern, quantity) << Money(price) << Money(price * quantity);
        rows.push_back(std::move(row));
    };
    for (const auto& article : bill.LibraryArticles()) {
        TRow row;
        row.Article = article.get();
        double price = 0;
        if (article->Kind == bkCableArticle) {
            const TCavoLibreria* item = FProject.FindCableItem(article->Code, article->LibraryId);
            if (!item) continue;
            row.Cells << item->Code << item->Article << item->ShortDescription;
            price = FProject.GetItemPrice(FFrozen, *item, ListPrice);
        } else if (article->Kind == bkDeviceArticle) {
            const TDispositivoLibreria* item = FProject.FindDeviceItem(article->Code, article->LibraryId);
            if (!item) continue;
            row.Cells << item->Code << item->Article << item->ShortDescription;
            price = FProject.GetItemPrice(FFrozen, *item, ListPrice);
        } else {
            continue;
        }
        add(std::move(row), article->Quantity, price);
    }
    const TListProdottiPersonalizzati& custom = FProject.GetCustomProducts();
    for (const auto& product : bill.CustomProducts()) {
        TRow row;
        row.Custom = product.get();
        double price = 0;
        if (product->Kind == bkAdditionalProduct) {
            const TProdottoAggiuntivo* item = custom.FindAdditionalProduct(product->Identity);
            if (!item) continue;
            row.Cells << item->Code << item->Article << item->ShortDescription;
            price = FProject.GetItemPrice(FFrozen, *item, ListPrice);
        } else if (product->Kind == bkLabour) {
            const TManodopera* item = custom.FindLabour(product->Identity);
            if (!item) continue;
            // Labour has no code or article here; two empty cells keep the columns aligned.
            row.Cells << QString() << QString() << item->ShortDescription;
            price = FProject.GetItemPrice(FFrozen, *item, ListPrice);
        } else {
            continue;
        }
        add(std::move(row), product->Quantity, price);
    }
}

void TFrameListaMaterialiModel::ShowTotal(const std::vector<TFoglio*>& sheets,
                                          const std::vector<TListaMateriali*>& lists) {
    FSheets = sheets;
    if (!FMaterials) return;
    // A vector of TFoglio pointers does not convert to one of const TBillSheet pointers, so each
    // pointer is converted by copying the range.
    const std::vector<const TBillSheet*> billSheets(FSheets.begin(), FSheets.end());
    const std::vector<const TListaMateriali*> bills(lists.begin(), lists.end());
    FMaterials->CollectTotals(FProject, billSheets, bills);
    RefreshTotal();
}

void TFrameListaMaterialiModel::RefreshTotal() {
    FTotalRows.clear();
    FTotal.clear();
    if (!FMaterials) return;
    const std::unique_ptr<TListaMateriali> merged = FMaterials->CreateMergedCopy();
    FillRows(*merged, FTotalRows);
    FTotal = Money(merged->GetListValue(FFrozen, FProject));
}

// With FMaterials null, Add and Delete do nothing until SetNodeMaterials gives a bill again.
void TFrameListaMaterialiModel::Release() {
    FMaterials = nullptr;
    FSheets.clear();
    FFrozen = nullptr;
    FNodeRows.clear();
    FTotalRows.clear();
    FTotal.clear();
    FPendingKind = 0;
}

// Keeps the key of the item, not its address, so Add and ShowDataSheet look it up again and notice
// when it is gone.
void TFrameListaMaterialiModel::SelectArticle(const TArticoloLibreria& item, int kind) {
    FPendingKind = kind;
    FPendingCode = item.Code;
    FPendingLibrary = item.LibraryId;
    FCode = item.Code;
    FArticle = item.Article;
    FShortDescription = item.ShortDescription;
    FQuantity = QStringLiteral("1");
}

void TFrameListaMaterialiModel::SelectLibraryDevice(const TDispositivoLibreria& item) {
    SelectArticle(item, bkDeviceArticle);
}

void TFrameListaMaterialiModel::SelectLibraryCable(const TCavoLibreria& item) {
    SelectArticle(item, bkCableArticle);
}

void TFrameListaMaterialiModel::SelectAdditionalProduct(const TProdottoAggiuntivo& product) {
    FPendingKind = bkAdditionalProduct;
    FPendingIdentity = product.Identity;
    FCode = product.Code;
    FArticle = product.Article;
    FShortDescription = product.ShortDescription;
    FQuantity = QStringLiteral("1");
}

void TFrameListaMaterialiModel::SelectLabour(const TManodopera& labour) {
    FPendingKind = bkLabour;
    FPendingIdentity = labour.Identity;
    FCode.clear();
    FArticle.clear();
    FShortDescription = labour.ShortDescription;
    FQuantity = QStringLiteral("1");
}

// Searches devices, then cables, then additional products, and makes the first match pending with
// quantity 1. True also covers an empty text and the code already shown, where the selection stays
// as it is; false means no match.
bool TFrameListaMaterialiModel::CodeEntered(const QString& code) {
    const QString typed = code.trimmed();
    if (typed.isEmpty() || typed == FCode) return true;
    const auto same = [&typed](const QString& other) {
        return other.compare(typed, Qt::CaseInsensitive) == 0;
    };
    // A superseded item is passed over and the search goes on, so a current item with the same
    // code can still be found. A null list means nothing is superseded.
    const std::vector<TArticoloLibreria*>* superseded = FProject.GetSupersededItems();
    const auto current = [superseded](const TArticoloLibreria* item) {
        return !superseded || std::find(superseded->begin(), superseded->end(), item) == superseded->end();
    };
    if (const TListLibrerie* libraries = FProject.Libraries()) {
        for (TDispositivoLibreria* device : libraries->GetAllDevices(true, true))
            if (same(device->Code) && current(device)) {
                SelectLibraryDevice(*device);
                return true;
            }
        for (TCavoLibreria* cable : libraries->GetAllCables(true))
            if (same(cable->Code) && current(cable)) {
                SelectLibraryCable(*cable);
                return true;
            }
    }
    for (const auto& product : FProject.GetCustomProducts().AdditionalProducts)
        if (same(product->Code)) {
            SelectAdditionalProduct(*product);
            return true;
        }
    return false;
}

QString TFrameListaMaterialiModel::NotFoundText(const QString& code) {
    return FillPlaceholders(MessageText(293), {{QStringLiteral("<CODICE>"), code.trimmed()}});
}

// Returns no refusal both when the entry was added and when there was nothing to add; a quantity
// out of bounds puts the focus back to the edit without a message.
TCheck TFrameListaMaterialiModel::Add() {
    if (!FMaterials || !CanEdit() || FPendingKind == 0) return std::nullopt;
    const std::optional<double> quantity = FieldNumber(FQuantity);
    // Testing not greater than 0, instead of at most 0, refuses a NaN as well.
    if (!quantity || !(*quantity > 0) || !IsBillQuantity(*quantity)) return RefuseFocus(QuantityEdit);
    const TListProdottiPersonalizzati& custom = FProject.GetCustomProducts();
    bool found = false;
    switch (FPendingKind) {
    case bkDeviceArticle: found = FProject.FindDeviceItem(FPendingCode, FPendingLibrary) != nullptr; break;
    case bkCableArticle: found = FProject.FindCableItem(FPendingCode, FPendingLibrary) != nullptr; break;
    case bkAdditionalProduct: found = custom.FindAdditionalProduct(FPendingIdentity) != nullptr; break;
    case bkLabour: found = custom.FindLabour(FPendingIdentity) != nullptr; break;
    default: break;
    }
    // The item may have left its library or list since it was selected.
    if (!found) return std::nullopt;
    // An equal entry grows: the sum too must be a quantity the bill holds.
    double held = 0;
    if (FPendingKind == bkDeviceArticle || FPendingKind == bkCableArticle) {
        for (const auto& article : FMaterials->LibraryArticles())
            if (article->Code == FPendingCode && article->LibraryId == FPendingLibrary)
                held = article->Quantity;
    } else {
        for (const auto& product : FMaterials->CustomProducts())
            if (product->Identity == FPendingIdentity) held = product->Quantity;
    }
    // With 3 held and 2 typed, 5 is tested before the bill is touched, so a refusal leaves it
    // unchanged.
    if (!IsBillQuantity(held + *quantity)) return RefuseFocus(QuantityEdit);
    const auto kind = static_cast<uint8_t>(FPendingKind);
    if (FPendingKind == bkDeviceArticle || FPendingKind == bkCableArticle)
        FMaterials->AddLibraryArticle(FPendingCode, FPendingLibrary, kind, *quantity);
    else
        FMaterials->AddCustomProduct(FPendingIdentity, kind, *quantity);
    FillNodeRows();
    FProject.SetModified(true);
    RefreshTotal();
    return std::nullopt;
}

bool TFrameListaMaterialiModel::Delete(int row) {
    if (!FMaterials || !CanEdit() || row < 0 || row >= int(FNodeRows.size())) return false;
    // The row's pointer names the entry, because the index counts only the entries that have a
    // row.
    const TRow& shown = FNodeRows[size_t(row)];
    if (shown.Article)
        FMaterials->RemoveLibraryArticle(shown.Article);
    else if (shown.Custom)
        FMaterials->RemoveCustomProduct(shown.Custom);
    else
        return false;
    // Clears the vector that shown refers to, so shown is not valid after this.
    FillNodeRows();
    FProject.SetModified(true);
    RefreshTotal();
    return true;
}

// Works on the pending item, not on a row of the bill, and needs no bill. Returns false when
// nothing is pending or the item is no longer found; only device and cable sheets take the frozen
// sheet.
bool TFrameListaMaterialiModel::ShowDataSheet() {
    const TListProdottiPersonalizzati& custom = FProject.GetCustomProducts();
    TDataSheetForm form;
    switch (FPendingKind) {
    case bkDeviceArticle:
        if (const TDispositivoLibreria* item = FProject.FindDeviceItem(FPendingCode, FPendingLibrary)) {
            form = DataSheet::OfDeviceItem(&FProject, FFrozen, FProject.Libraries(), *item);
            break;
        }
        return false;
    case bkCableArticle:
        if (const TCavoLibreria* item = FProject.FindCableItem(FPendingCode, FPendingLibrary)) {
            form = DataSheet::OfCableItem(&FProject, FFrozen, FProject.Libraries(), *item);
            break;
        }
        return false;
    case bkAdditionalProduct:
        if (const TProdottoAggiuntivo* item = custom.FindAdditionalProduct(FPendingIdentity)) {
            form = DataSheet::OfAdditionalProduct(&FProject, FProject.Libraries(), *item);
            break;
        }
        return false;
    case bkLabour:
        if (const TManodopera* item = custom.FindLabour(FPendingIdentity)) {
            form = DataSheet::OfLabour(&FProject, FProject.Libraries(), *item);
            break;
        }
        return false;
    default: return false;
    }
    UIServices().ShowForm(form);
    return true;
}
