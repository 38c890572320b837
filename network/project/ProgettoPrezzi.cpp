// The project's prices: the six price kinds of catalogue items, additional products and labour
// items from their list prices, the project's price overrides and its percentages; the prices
// a frozen copy keeps; the financial dialog and the currency.

#include "Progetto.h"

#include "CatalogoArticolo.h"
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "ElementiIncorporati.h"
#include "Foglio.h"
#include "SchedaArticolo.h"
#include "UIServices.h"
#include "ValuteNazioni.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

double Up(double value, double percent) {
    return value * (1 + percent / 100);
}

double Down(double value, double percent) {
    return value * (1 - percent / 100);
}

// A price text; not set (nullopt) when empty or no number.
std::optional<double> Price(const QString& text) {
    return ParseUserNumberText(text);
}

// What the price kinds of an article are made of: its list price and, where set, its own net
// purchase price, list discount, net selling price and margin.
struct TArticlePrices {
    double List = 0;
    std::optional<double> NetPurchase;
    std::optional<double> Discount;
    std::optional<double> NetSelling;
    std::optional<double> Margin;
};

// Kinds 1-6 of an article from its prices and the project's percentages (the same rule for a
// catalogue item with its override and for an additional product).
double ArticlePrice(const TArticlePrices& p, int kind, const TFinancialDefaults& f) {
    const double net =
        p.NetPurchase ? *p.NetPurchase : Down(p.List, p.Discount ? *p.Discount : f.ListDiscount);
    switch (kind) {
    case pkList:
        return p.List;
    case pkNetPurchase:
    case pkPurchase:
        return net;
    case pkTotalCost:
        return Up(Up(net, f.ExtraCostProducts), f.ExtraCostProject);
    case pkSellingCosts:
    case pkNetSelling: {
        // A selling price of the article's own is taken as it stands for both kinds.
        if (p.NetSelling) return *p.NetSelling;
        const double selling = Up(net, p.Margin ? *p.Margin : f.ProfitMargin);
        if (kind == pkNetSelling) return selling;
        return Up(Up(selling, f.ExtraCostProducts), f.ExtraCostProject);
    }
    default:
        return 0;
    }
}

// Kinds 1-6 of prices frozen on a sheet: kept list, purchase and selling price as they stand;
// kinds 3 and 4 add today's extra costs to the frozen purchase and selling price.
double FrozenPrice(const QString& list, const QString& purchase, const QString& selling, int kind,
                   const TFinancialDefaults& f) {
    const auto value = [](const QString& text) { return Price(text).value_or(0); };
    switch (kind) {
    case pkList:
        return value(list);
    case pkNetPurchase:
    case pkPurchase:
        return value(purchase);
    case pkTotalCost:
        return Up(Up(value(purchase), f.ExtraCostProducts), f.ExtraCostProject);
    case pkNetSelling:
        return value(selling);
    case pkSellingCosts:
        return Up(Up(value(selling), f.ExtraCostProducts), f.ExtraCostProject);
    default:
        return 0;
    }
}

TArticlePrices ProductPrices(const TProdottoAggiuntivo& product) {
    TArticlePrices p;
    p.List = Price(product.ListPrice).value_or(0);
    p.NetPurchase = Price(product.NetPurchasePrice);
    p.Discount = Price(product.ListDiscount);
    p.NetSelling = Price(product.NetSellingPrice);
    p.Margin = Price(product.Margin);
    return p;
}

// Kinds 1-6 of labour: the list price carries the item's own margin (the project's when it has
// none), the selling prices the project's margin, kinds 3 and 4 the extra costs on labour.
double LabourPrice(const TManodopera& labour, int kind, const TFinancialDefaults& f) {
    const double rate = Price(labour.HourlyRate).value_or(0);
    switch (kind) {
    case pkList:
        return Up(rate, Price(labour.Margin).value_or(f.ProfitMargin));
    case pkNetPurchase:
    case pkPurchase:
        return rate;
    case pkTotalCost:
        return Up(Up(rate, f.ExtraCostLabour), f.ExtraCostProject);
    case pkSellingCosts:
        return Up(Up(Up(rate, f.ProfitMargin), f.ExtraCostLabour), f.ExtraCostProject);
    case pkNetSelling:
        return Up(rate, f.ProfitMargin);
    default:
        return 0;
    }
}

// The sheet as a frozen copy; nullptr for no sheet or an unfrozen one.
const TFoglio* FrozenSheet(const TBillSheet* sheet) {
    const auto* foglio = dynamic_cast<const TFoglio*>(sheet);
    return foglio && foglio->IsFrozen() ? foglio : nullptr;
}

} // namespace

double TProgetto::GetItemPrice(const TBillSheet* sheet, const TArticoloLibreria& item, int kind) const {
    if (const TFoglio* frozen = FrozenSheet(sheet)) {
        const TPrezziProdotto* entry = frozen->Prices().FindPrice(item.Code, item.LibraryId);
        if (!entry) return 0;
        return FrozenPrice(entry->KeptListPrice, entry->NetPurchasePrice, entry->NetSellingPrice, kind,
                           Financial);
    }
    TArticlePrices p;
    p.List = item.ListPrice;
    if (const TPrezziProdotto* o = FPriceList->FindPrice(item.Code, item.LibraryId)) {
        p.List = Price(o->KeptListPrice).value_or(item.ListPrice);
        p.NetPurchase = Price(o->NetPurchasePrice);
        p.Discount = Price(o->ListDiscount);
        p.NetSelling = Price(o->NetSellingPrice);
        p.Margin = Price(o->Margin);
    }
    return ArticlePrice(p, kind, Financial);
}

double TProgetto::GetItemPrice(const TBillSheet* sheet, const TDispositivoLibreria& item, int kind) {
    return GetItemPrice(sheet, static_cast<const TArticoloLibreria&>(item), kind);
}

double TProgetto::GetItemPrice(const TBillSheet* sheet, const TCavoLibreria& item, int kind) {
    return GetItemPrice(sheet, static_cast<const TArticoloLibreria&>(item), kind);
}

double TProgetto::GetItemPrice(const TBillSheet* sheet, const TProdottoAggiuntivo& product, int kind) {
    return ProductPrice(sheet, product, kind);
}

double TProgetto::GetItemPrice(const TBillSheet* sheet, const TManodopera& labour, int kind) {
    return LabourItemPrice(sheet, labour, kind);
}

double TProgetto::ProductPrice(const TBillSheet* sheet, const TProdottoAggiuntivo& product, int kind) const {
    if (const TFoglio* frozen = FrozenSheet(sheet)) {
        const TProdottoAggiuntivo* own = frozen->CustomProducts().FindAdditionalProduct(product.Identity);
        if (!own) return 0;
        return FrozenPrice(own->ListPrice, own->NetPurchasePrice, own->NetSellingPrice, kind, Financial);
    }
    return ArticlePrice(ProductPrices(product), kind, Financial);
}

double TProgetto::LabourItemPrice(const TBillSheet* sheet, const TManodopera& labour, int kind) const {
    if (const TFoglio* frozen = FrozenSheet(sheet)) {
        const TManodopera* own = frozen->CustomProducts().FindLabour(labour.Identity);
        return own ? LabourPrice(*own, kind, Financial) : 0;
    }
    return LabourPrice(labour, kind, Financial);
}

std::unique_ptr<TPrezziProdotto> TProgetto::FrozenPrices(const TArticoloLibreria& item,
                                                         const QString& libraryId) const {
    auto entry = std::make_unique<TPrezziProdotto>();
    entry->Code = item.Code;
    entry->Library = libraryId;
    entry->KeptListPrice = FormatUserNumberText(GetItemPrice(nullptr, item, pkList));
    entry->NetPurchasePrice = FormatUserNumberText(GetItemPrice(nullptr, item, pkNetPurchase));
    entry->NetSellingPrice = FormatUserNumberText(GetItemPrice(nullptr, item, pkNetSelling));
    return entry;
}

std::unique_ptr<TProdottoAggiuntivo> TProgetto::FrozenProduct(const TProdottoAggiuntivo& product) const {
    std::unique_ptr<TProdottoAggiuntivo> copy = product.Clone();
    copy->ListPrice = FormatUserNumberText(ProductPrice(nullptr, product, pkList));
    copy->NetPurchasePrice = FormatUserNumberText(ProductPrice(nullptr, product, pkNetPurchase));
    copy->NetSellingPrice = FormatUserNumberText(ProductPrice(nullptr, product, pkNetSelling));
    return copy;
}

void TProgetto::SetCurrency(const QString& code, int decimals, const QString& symbol,
                            double conversionFactor) {
    ConversionFactor = conversionFactor;
    FCurrency = TValuta::CreateFromFields(code, symbol, decimals, code);
}

bool TProgetto::EditFinancialParameters() {
    TFinancialParamsForm form;
    form.CurrentCurrency = CatalogueCurrency(FLibraries, TListValuta()).Code;
    form.ConnectorCalculation = ConnectorCalculation;
    form.CurrencyCode = FCurrency->Code;
    form.CurrencySymbol = FCurrency->Symbol;
    form.CurrencyDecimals = FCurrency->Decimals;
    form.ConversionFactor = ConversionFactor;
    form.UseDefaultCurrency = UseDefaultCurrency;
    form.Financial = Financial;
    if (UIServices().ShowForm(form) != ModalResultOk) return false;

    if (!form.AnswerIsValid()) return false;

    ConnectorCalculation = form.ConnectorCalculation;
    SetCurrency(form.CurrencyCode, form.CurrencyDecimals, form.CurrencySymbol, form.ConversionFactor);
    UseDefaultCurrency = form.UseDefaultCurrency;
    Financial = form.Financial;
    SetModified(true);
    return true;
}

bool TProgetto::EditCustomProducts() {
    TCustomProductsForm form;
    if (Impostazioni) form.OtherIdentities = CustomProductIdentities(Impostazioni->CustomProducts());
    CustomProductsToForm(*FCustomProducts, form);
    const bool confirmed = UIServices().ShowForm(form) == ModalResultOk;
    if (Impostazioni && AppendCopied(form, Impostazioni->CustomProducts()) > 0)
        Impostazioni->SaveCustomProducts(TPriceFileSave::Confirmed);
    if (!confirmed) return false;
    SetCustomProducts(CustomProductsFromForm(form));
    SetModified(true);
    return true;
}

bool TProgetto::EditPriceList() {
    TProductPricesForm form;
    if (FLibraries) {
        FillPriceArticles(*FLibraries, form);
        // The project's articles: its catalogue items in use, the project's own items first.
        for (const TArticleKey& key : UsedArticleKeys(*this, false))
            if (TDispositivoLibreria* item = FindDeviceItem(key.Code, key.LibraryId))
                form.ProjectArticles.push_back({DeviceArticleRows({item}, *FLibraries).front(), item->ListPrice, {}});
        for (const TArticleKey& key : UsedArticleKeys(*this, true))
            if (TCavoLibreria* item = FindCableItem(key.Code, key.LibraryId))
                form.ProjectArticles.push_back({CableArticleRows({item}, *FLibraries).front(), item->ListPrice, {}});
        std::stable_sort(form.ProjectArticles.begin(), form.ProjectArticles.end(),
                         [](const TPriceArticleRow& a, const TPriceArticleRow& b) {
                             return a.Article.Article < b.Article.Article;
                         });
    }
    const TListValuta currencies;
    const TValuta& currency = CatalogueCurrency(FLibraries, currencies);
    form.CurrencySymbol = currency.Symbol;
    form.DisplayPattern = currency.DisplayPattern;
    form.Prices = PriceListToForm(*FPriceList);
    if (UIServices().ShowForm(form) != ModalResultOk) return false;
    SetPriceList(PriceListFromForm(form.Prices));
    // The change is the project's: it is saved with it (and asked about on close).
    SetModified(true);
    return true;
}
